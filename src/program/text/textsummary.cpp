// Text attribute summaries and selection queries: one readable line for the
// attributes a record defines and for a paint record, the type size a record
// really sets, the caret box of a selection, and the text under a box.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// A number written by one of the system's writers into scratch space.
template <class Writer>
std::string written(Writer write) {
  char scratch[TV_NUMBER_MAXCHARS + 64] = {};
  write(scratch);
  return scratch;
}

std::string size(COORD value) {
  return written([value](char *buffer) { VLM_TCtoA(value, buffer); });
}
std::string horizontal(COORD value) {
  return written([value](char *buffer) { VLM_HCtoA(value, buffer); });
}
std::string scaled(int32_t value, uint16_t scale, const char *suffix) {
  return written([=](char *buffer) { TV_DtoA(value, scale, suffix, buffer); });
}
// The value is passed with a scale of 100, so 2500 stands for 25 percent.
std::string percent(int32_t value) { return scaled(value, 100, "%"); }
std::string label(ProgramStringId id) { return programText(id); }
std::string onOff(bool on) { return label(on ? STR_SUM_ON : STR_SUM_OFF); }

std::string native(const uint8_t *text, uint32_t length) {
  char buffer[1024];
  // A failed conversion gives an empty string, so the entry built from it shows its label without
  // a value.
  if (!TV_UnicodeToNativeBuffer(vlmApp, buffer, sizeof buffer, text, static_cast<int32_t>(length), 0)) return {};
  return buffer;
}
// The stored length is capped at VSTR_NAMESIZE, so a larger count does not read past the name's
// array.
std::string native(const VStr64 &name) { return native(name.text, std::min<uint32_t>(name.length, VSTR_NAMESIZE)); }

// Tells whether the record defines an attribute at all, which is separate from its value. A field
// whose bit is clear holds nothing the summary may show, so the callers test the bit before they
// read the field.
bool has(const FormatAttributes &record, int bit) { return record.definedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit); }

// The line: entries joined by ", ", grouped parts by a blank.
class Summary {
 public:
  // The lead goes straight into the line and is not counted as an entry, so the first entry
  // follows it without a comma.
  explicit Summary(ProgramStringId lead) : line_(label(lead)) {}

  void entry(ProgramStringId id, const std::string &value) { entry(label(id) + value); }
  void entry(const std::string &text) {
    // The counter decides on the comma, not the length of the line, because the lead has already
    // made the line non-empty. An entry with empty text still counts.
    if (entries_++) line_ += ", ";
    line_ += text;
  }

  // The buffer must have room for TEXT_SUMMARYSIZE bytes. A longer line is cut at TEXT_SUMMARYSIZE
  // - 1 bytes so that the closing zero still fits.
  void copyTo(char *buffer) const {
    const size_t length = std::min<size_t>(line_.size(), TEXT_SUMMARYSIZE - 1);
    std::memcpy(buffer, line_.data(), length);
    buffer[length] = 0;
  }

 private:
  std::string line_;
  int entries_ = 0;
};

std::string joined(const std::vector<std::string> &parts) {
  std::string text;
  for (const std::string &part : parts) {
    // Empty parts are skipped so that they leave no double blank in the result.
    if (part.empty()) continue;
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// Lists the styles that are both defined and switched on. A style that is defined as off adds no
// word, so a record that only turns bold off gives an empty string here.
std::string styleParts(const TextAttributes &r) {
  struct Part {
    int bit;
    uint32_t style;
    ProgramStringId id;
  };
  const Part parts[] = {{TABIT_BOLD, TEXTSTYLE_BOLD, STR_SUM_BOLD},
                        {TABIT_ITALIC, TEXTSTYLE_ITALIC, STR_SUM_ITALIC},
                        {TABIT_UNDERLINE, TEXTSTYLE_UNDERLINE, STR_SUM_UNDERLINE},
                        {TABIT_OUTLINE, TEXTSTYLE_OUTLINE, STR_SUM_OUTLINE},
                        {TABIT_REVERSE, TEXTSTYLE_REVERSE, STR_SUM_REVERSE},
                        {TABIT_SHADOW, TEXTSTYLE_SHADOW, STR_SUM_SHADOW},
                        {TABIT_SMALLCAPS, TEXTSTYLE_SMALLCAPS, STR_SUM_SMALLCAPS}};
  std::vector<std::string> words;
  for (const Part &part : parts)
    if (has(r, part.bit) && (r.styleBits & part.style)) words.push_back(label(part.id));
  // One defined bit covers both scripts. If both style flags are set, superscript wins, in the
  // same order as in VLM_GetTAFontSize.
  if (has(r, TABIT_SCRIPT)) {
    if (r.styleBits & TEXTSTYLE_SUPERSCRIPT)
      words.push_back(label(STR_SUM_SUPERSCRIPT));
    else if (r.styleBits & TEXTSTYLE_SUBSCRIPT)
      words.push_back(label(STR_SUM_SUBSCRIPT));
  }
  if (has(r, TABIT_CASE) && (r.styleBits & TEXTSTYLE_CASE)) {
    const ProgramStringId modes[] = {STR_SUM_OFF, STR_SUM_UPPER, STR_SUM_LOWER, STR_SUM_CAPITALISED};
    // caseMode indexes the table directly: 0 gives the "off" label, 1 upper, 2 lower and 3
    // capitalised. A larger value adds no word.
    if (r.caseMode < std::size(modes)) words.push_back(label(modes[r.caseMode]));
  }
  return joined(words);
}

// Builds up to four parts, one for each defined tracking attribute, and joins them with blanks.
// The numbers inside the range and stretch parts follow their label with no separator but the
// percent sign.
std::string trackingParts(const TextAttributes &r) {
  std::vector<std::string> words;
  if (has(r, TABIT_TRACKTABLE)) {
    // Five table numbers have a name. Another number adds no word, though the entry itself still
    // appears.
    switch (r.trackTable) {
      case 10: words.push_back(label(STR_SUM_VERYLOOSE)); break;
      case 15: words.push_back(label(STR_SUM_LOOSE)); break;
      case 20: words.push_back(label(STR_SUM_NORMAL)); break;
      case 25: words.push_back(label(STR_SUM_TIGHT)); break;
      case 30: words.push_back(label(STR_SUM_VERYTIGHT)); break;
      default: break;
    }
  }
  if (has(r, TABIT_TRACKING)) words.push_back(percent(r.tracking));
  if (has(r, TABIT_TRACKRANGE)) {
    std::string range = label(STR_SUM_RANGE);
    for (int16_t value : r.trackRange.spacing) range += percent(value);
    for (uint16_t value : r.trackRange.scale) range += percent(value);
    words.push_back(range);
  }
  if (has(r, TABIT_TRACKSTRETCH)) {
    std::string stretch = label(STR_SUM_STRETCH);
    for (uint16_t value : r.trackStretch) stretch += percent(value);
    words.push_back(stretch);
  }
  return joined(words);
}

// Joins the leading value, the maintain switch and the baseline lead, as far as each is defined.
std::string leadingParts(const TextAttributes &r) {
  std::vector<std::string> words;
  if (has(r, TABIT_LEADINGMODE)) {
    // The mode decides the unit of r.leading: a size in modes 1, 2 and 4, a percentage in mode 3.
    // Mode 5 shows the grid label without a number, and an unknown mode adds nothing.
    switch (r.leadingMode) {
      case 1: words.push_back(size(r.leading) + label(STR_SUM_AUTOMATIC)); break;
      case 2: words.push_back(size(r.leading) + label(STR_SUM_FIXED)); break;
      case 3: words.push_back(percent(r.leading) + label(STR_SUM_RELATIVE)); break;
      case 4: words.push_back(size(r.leading) + label(STR_SUM_GRID)); break;
      case 5: words.push_back(label(STR_SUM_GRID)); break;
      default: break;
    }
  }
  if (has(r, TABIT_MAINTAINLEAD)) words.push_back(label(STR_SUM_MAINTAIN) + " " + onOff(r.maintainLeading == 1));
  if (has(r, TABIT_BASELINELEADMODE)) {
    std::string lead = label(STR_SUM_BASELINELEAD) + " ";
    // baselineLead is a percentage in mode 2 and a size in mode 1, hence the two casts. In another
    // mode the part is the label alone.
    if (r.baselineLeadMode == 2) lead += percent(static_cast<int32_t>(r.baselineLead)) + label(STR_SUM_BASERELATIVE);
    if (r.baselineLeadMode == 1) lead += size(static_cast<COORD>(r.baselineLead)) + label(STR_SUM_BASEFIXED);
    words.push_back(lead);
  }
  return joined(words);
}

// Formats the space before or after a paragraph. As with leading, the mode picks the unit: value
// is a percentage in mode 2, a size in modes 1 and 3, and unused in modes 0 and 4. An unknown mode
// gives an empty string.
std::string spacing(uint8_t mode, int32_t value) {
  switch (mode) {
    case 0: return label(STR_SUM_NONE);
    case 1: return size(value) + label(STR_SUM_FIXED);
    case 2: return percent(value) + label(STR_SUM_RELATIVE);
    case 3: return size(value) + label(STR_SUM_GRID);
    case 4: return label(STR_SUM_GRID);
    default: return {};
  }
}

std::string tabs(const TextAttributes &r) {
  std::string text;
  // The loop stops at TEXT_TABSTOPS even when tabCount is larger, because the array holds no more
  // stops than that. A count of 0 gives an empty string.
  for (uint16_t i = 0; i < std::min<uint16_t>(r.tabCount, TEXT_TABSTOPS); ++i) {
    if (i) text += ", ";
    text += horizontal(r.tabStops[i].position);
  }
  return text;
}

std::string alignmentName(uint8_t value) {
  const ProgramStringId names[] = {STR_SUM_LEFT, STR_SUM_CENTRED, STR_SUM_RIGHT, STR_SUM_JUSTIFIED};
  // A value past the last name gives an empty string, so the alignment entry then shows its label
  // alone.
  return value < std::size(names) ? label(names[value]) : std::string();
}

// Adds the paragraph's entries to a line the caller has already begun, so the commas carry on from
// the entries before. The order of the tests is the order in the text.
void paragraphEntries(const TextAttributes &r, Summary &line) {
  // Both indents share one entry written as left, comma, right. An undefined side is left blank
  // but the comma stays, so a record with just a right indent reads as a comma followed by the
  // value.
  if (has(r, TABIT_LEFTINDENT) || has(r, TABIT_RIGHTINDENT))
    line.entry(STR_SUM_INDENTS, (has(r, TABIT_LEFTINDENT) ? horizontal(static_cast<COORD>(r.leftIndent)) : "") + "," +
                                    (has(r, TABIT_RIGHTINDENT) ? horizontal(static_cast<COORD>(r.rightIndent)) : ""));
  if (has(r, TABIT_FIRSTLINE)) line.entry(STR_SUM_FIRSTLINE, horizontal(r.firstLineIndent));
  if (has(r, TABIT_MINLINELENGTH)) line.entry(STR_SUM_MINLINE, horizontal(static_cast<COORD>(r.minLineLength)));
  if (has(r, TABIT_WIDOWORPHAN)) {
    std::string value;
    // Mode 2 shows the two line counts, for example 2 and 3 as "2,3" after the label. Mode 1 shows
    // the keep-together label, and other modes show "none".
    if (r.widowOrphanMode == 2)
      value = label(STR_SUM_KEEPLINES) + std::to_string(r.widowOrphanLines[0]) + "," +
              std::to_string(r.widowOrphanLines[1]);
    else
      value = label(r.widowOrphanMode == 1 ? STR_SUM_KEEPTOGETHER : STR_SUM_NONE);
    line.entry(STR_SUM_WIDOWORPHAN, value);
  }
  if (has(r, TABIT_DROPCAP)) line.entry(STR_SUM_DROPCAP, onOff(r.dropCapChars != 0));
  if (has(r, TABIT_BULLET)) line.entry(STR_SUM_BULLET, onOff(r.bulletChar != 0));
  if (has(r, TABIT_NUMBERED)) line.entry(STR_SUM_NUMBERING, onOff(r.numbering != 0));
  if (has(r, TABIT_RULEABOVEMODE)) line.entry(STR_SUM_RULEABOVE, onOff(r.ruleAboveMode != 0));
  if (has(r, TABIT_RULEBELOWMODE)) line.entry(STR_SUM_RULEBELOW, onOff(r.ruleBelowMode != 0));
  // These switches count as on when the field is exactly 1, while the drop cap, bullet, numbering
  // and rule fields above count as on for a value other than 0.
  if (has(r, TABIT_AHYPHEN)) line.entry(STR_SUM_HYPHENATION, onOff(r.autoHyphenate == 1));
  if (has(r, TABIT_AKERN)) line.entry(STR_SUM_KERNING, onOff(r.kernAuto == 1));
  if (has(r, TABIT_HANGINGPUNC)) line.entry(STR_SUM_HANGING, onOff(r.hangingPunctuation == 1));
  if (has(r, TABIT_OPTICALALIGN)) line.entry(STR_SUM_OPTICAL, onOff(r.opticalAlign == 1));
  if (has(r, TABIT_ALIGATURE)) line.entry(STR_SUM_LIGATURES, onOff(r.ligatures == 1));
  if (has(r, TABIT_DIRECTION)) {
    const ProgramStringId names[] = {STR_SUM_LEFT, STR_SUM_RIGHT, STR_SUM_UP, STR_SUM_DOWN};
    // Directions count from 1, so 1 maps to the first name and 4 to the last. Outside that range
    // the whole entry is dropped, label included.
    if (r.direction >= 1 && r.direction <= 4) line.entry(STR_SUM_DIRECTION, label(names[r.direction - 1]));
  }
  // A defined language with an empty name is shown as the fixed word DEFAULT, which does not come
  // from the program's text table.
  if (has(r, TABIT_LANGUAGE)) line.entry(STR_SUM_LANGUAGE, r.language.length ? native(r.language) : "DEFAULT");
  if (has(r, TABIT_TABRULER)) line.entry(STR_SUM_TABS, tabs(r));
}

}  // namespace

// Writes the lead and then one entry for each group of attributes the record defines. A null
// record still gives a valid line holding the lead alone; a null buffer is left alone.
void VLM_GetTextAttributesString(const TextAttributes *record, char *buffer) {
  if (!buffer) return;
  Summary line(STR_SUM_ATTRIBUTES);
  if (record) {
    const TextAttributes &r = *record;
    if (has(r, TABIT_PARAGRAPHTAG)) line.entry(STR_SUM_PARAGRAPHTAG, native(r.paragraphTag));
    if (has(r, TABIT_CHARACTERTAG)) line.entry(STR_SUM_CHARACTERTAG, native(r.characterTag));
    // strnlen bounds the read at TEXT_NAMESIZE, so a font name that fills its array without a
    // closing zero is still read correctly.
    if (has(r, TABIT_FONT)) line.entry(STR_SUM_FONT, std::string(r.fontName, strnlen(r.fontName, TEXT_NAMESIZE)));
    // The mask tests bits 6 to 15 of the first word in one go, in place of one has() call per
    // style. The entry appears even when the defined styles are all off, with nothing after its
    // label.
    if (r.definedBits[0] & 0xFFC0u) line.entry(STR_SUM_STYLE, styleParts(r));
    if (has(r, TABIT_SIZE)) line.entry(STR_SUM_SIZE, size(r.typeSize));
    if (has(r, TABIT_WIDTH)) line.entry(STR_SUM_WIDTH, percent(r.typeWidth));
    if (has(r, TABIT_ANGLE)) {
      std::string angle = scaled(r.typeAngle, 1000, programText(STR_DEGREES));
      // The slant is written only when it differs from the type angle. With both at 12000 one
      // angle appears; with the slant at 0 a second one follows after a comma.
      if (r.slantAngle != r.typeAngle) angle.append(",").append(scaled(r.slantAngle, 1000, programText(STR_DEGREES)));
      line.entry(STR_SUM_ANGLE, angle);
    }
    if (has(r, TABIT_BASELINE)) line.entry(STR_SUM_BASELINE, size(r.baselineShift));
    if (has(r, TABIT_ALIGNMENT)) line.entry(STR_SUM_ALIGNMENT, alignmentName(r.alignment));
    if (has(r, TABIT_LASTLINEFLUSH)) line.entry(STR_SUM_LASTLINE, horizontal(static_cast<COORD>(r.lastLineFlush)));
    if (has(r, TABIT_TRACKTABLE) || has(r, TABIT_TRACKING) || has(r, TABIT_TRACKRANGE) || has(r, TABIT_TRACKSTRETCH))
      line.entry(STR_SUM_TRACKING, trackingParts(r));
    if (has(r, TABIT_LEADINGMODE) || has(r, TABIT_MAINTAINLEAD) || has(r, TABIT_BASELINELEADMODE))
      line.entry(STR_SUM_LEADING, leadingParts(r));
    // The two spacings run together with no separator. An undefined side adds nothing, so a single
    // value does not tell which side it belongs to.
    if (has(r, TABIT_SPACEBEFOREMODE) || has(r, TABIT_SPACEAFTERMODE))
      line.entry(STR_SUM_SPACING, (has(r, TABIT_SPACEBEFOREMODE) ? spacing(r.spaceBeforeMode, r.spaceBefore) : "") +
                                      (has(r, TABIT_SPACEAFTERMODE) ? spacing(r.spaceAfterMode, r.spaceAfter) : ""));
    paragraphEntries(r, line);
  }
  line.copyTo(buffer);
}

// Writes the colour's text at end and returns the address of its closing zero, so a caller can go
// on appending there. At most 256 bytes are written, the zero included. With a null colour nothing
// is written and end comes back unchanged.
char *GetColorEditString(char *end, const ColorEdit *color) {
  if (!end || !color) return end;
  std::string text;
  // Appends the first count components as percentages, one directly after another.
  const auto components = [&](int count) {
    for (int i = 0; i < count; ++i) text += percent(color->values.components[i]);
  };
  // A named colour shows its name alone; its model and components are not looked at.
  if (color->flags & FSCOLOR_NAMED) {
    text = native(color->name);
  } else {
    // The model fixes how many components are read: none for 1 and 2, one for 3, three for 4 to 6,
    // four for 7. Model 8 reads the library's id and name instead, both bounded because they may
    // fill their arrays. An unknown model gives an empty text.
    switch (color->model) {
      case 1: text = label(STR_SUM_COLOR1); break;
      case 2: text = label(STR_SUM_COLOR2); break;
      case 3:
        text = label(STR_SUM_COLOR3);
        components(1);
        break;
      case 4:
        text = label(STR_SUM_COLOR4);
        components(3);
        break;
      case 5:
        text = label(STR_SUM_COLOR5);
        components(3);
        break;
      case 6:
        text = label(STR_SUM_COLOR6);
        components(3);
        break;
      case 7:
        text = label(STR_SUM_COLOR7);
        components(4);
        break;
      case 8:
        text = label(STR_SUM_COLOR8) +
               std::string(color->values.library.id, strnlen(color->values.library.id, FS_LIBRARYID)) +
               std::string(color->values.library.name, strnlen(color->values.library.name, FS_LIBRARYNAME));
        break;
      default: break;
    }
  }
  // The caller's buffer holds a summary line; a colour never takes more
  // than a name's worth of it.
  const size_t length = std::min<size_t>(text.size(), 255);
  std::memcpy(end, text.data(), length);
  end[length] = 0;
  return end + length;
}

// Works like VLM_GetTextAttributesString for paint: contentflags says which fields count, and a
// null record gives the lead alone.
void VLM_GetFillStrokeEditString(const FillStrokeEdit *record, char *buffer) {
  if (!buffer) return;
  Summary line(STR_SUM_ATTRIBUTES);
  const auto colour = [](const ColorEdit &color) {
    // GetColorEditString writes at most 255 characters and a zero, which fits here.
    char text[256 + 1];
    GetColorEditString(text, &color);
    return std::string(text);
  };
  if (record) {
    const FillStrokeEdit &r = *record;
    if (r.contentflags & FSEDIT_OBJECTSTYLE) line.entry(STR_SUM_OBJECTSTYLE, native(r.objectstyle));
    if (r.contentflags & FSEDIT_STROKED) {
      line.entry(STR_SUM_STROKED, onOff(r.stroked == 1));
      // Only the first stroke and its first colour are described, and strokecount is checked
      // before that stroke is read.
      if (r.stroked == 1 && r.strokecount)
        line.entry(STR_SUM_STROKE,
                   size(r.strokes[0].weight) + " " + label(STR_SUM_COLOURIS) + colour(r.strokes[0].fill.colors[0]));
    }
    if (r.contentflags & FSEDIT_FILLED) {
      line.entry(STR_SUM_FILLED, onOff(r.filled == 1));
      if (r.filled == 1) {
        const FillEdit &fill = r.fill;
        // Styles 2 to 4 are shown with a start and an end colour. The kind is found at style - 2,
        // so style 3 takes the second label. Other styles fall through to the single-colour form
        // below.
        if (fill.style >= 2 && fill.style <= 4) {
          const ProgramStringId kinds[] = {STR_SUM_LINEAR, STR_SUM_RADIAL, STR_SUM_SHAPE};
          line.entry(label(kinds[fill.style - 2]) + label(STR_SUM_FROM) + colour(fill.colors[0]) + " " +
                     label(STR_SUM_TO) + colour(fill.colors[1]));
        } else {
          line.entry(label(STR_SUM_FILL) + label(STR_SUM_COLOURIS) + colour(fill.colors[0]));
        }
      }
    }
  }
  line.copyTo(buffer);
}

// Returns the size the type is drawn at: typeSize reduced by the script ratio, which is counted in
// ten-thousandths. A typeSize of 2400 with a superscriptSize of 5000 gives 1200. It reads
// styleBits without asking definedBits, so the caller must pass a record whose styles are filled
// in. A null record gives 0.
COORD VLM_GetTAFontSize(const TextAttributes *record) {
  if (!record) return 0;
  if (record->styleBits & TEXTSTYLE_SUPERSCRIPT)
    return TV_MuluDivuCOORD(record->typeSize, record->superscriptSize, 10000);
  if (record->styleBits & TEXTSTYLE_SUBSCRIPT) return TV_MuluDivuCOORD(record->typeSize, record->subscriptSize, 10000);
  return record->typeSize;
}

// Turns a selection's start into a caret box. The event fills in the box of the start's line and
// the x of the start; both sides are then set to that x, so the box has no width and keeps the
// line's top and bottom.
int32_t VLM_GetCursorLocation(TextSelect *select, CBBox *box) {
  if (!select || !box) return 0;
  COORD x = 0;
  VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_StartLineBox, box, TSETAG_StartX, &x, TAG_END);
  box->left = box->right = x;
  return 1;
}

namespace {

// Takes an object's page offset off the box. A box from 1000 to 1200 with an offset of 800 becomes
// 200 to 400 in the object's own space.
CBBox movedBack(const CBBox &box, COORD x, COORD y) {
  return {TV_DiffCOORD(box.left, x), TV_DiffCOORD(box.top, y), TV_DiffCOORD(box.right, x), TV_DiffCOORD(box.bottom, y)};
}

bool inRange(TVD_Output *output, Object *object, const CBBox *box) {
  const uintptr_t hit =
      VLM_ObjectEvent(object, OBJEVENT_INRANGE, OBJTAG_Box, box, OBJTAG_Mode, 1, OBJTAG_Output, output, TAG_END);
  return hit != 0;
}

// A caret in the text, linked into no list: the caller links or frees it.
TextSelect *looseSelection(TextEdit *edit, const int32_t *container) {
  // The event adds its new selection to a list, so a temporary one is supplied. The node is taken
  // out before the list is freed, which leaves the caller as its owner.
  List *scratch = TV_CreateList(vlmApp, TAG_END);
  if (!scratch) return nullptr;
  auto *select = reinterpret_cast<TextSelect *>(
      container ? VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Offset, *container, TEETAG_List, scratch, TAG_END)
                : VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_List, scratch, TAG_END));
  if (select) TV_RemoveNode(select);
  TV_FreeList(scratch);
  return select;
}

// The objects of a list in the walk's direction: front-most first for
// direction 1. Each is tried with the box in its own page's space, on a
// tile that carries that page's offset.
TextSelect *searchObjects(void *reference, Object *first, const CBBox &box, int16_t direction) {
  TVD_Output *output = gd ? gd->compositionoutput : nullptr;
  if (!output) return nullptr;
  for (Object *object = first; object;
       object = static_cast<Object *>(direction ? TV_PrevNode(object) : TV_NextNode(object))) {
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(reference, object, &x, &y);
    // An object whose tile cannot be opened is skipped and the search goes on. Past this point the
    // tile has to be ended before the loop continues or returns.
    if (!TVD_BeginTileOutput(output, BRKTAG_Left, x, BRKTAG_Top, y, TAG_END)) continue;
    const CBBox moved = movedBack(box, x, y);
    TextSelect *found = VLM_GetTextSelectContainerInRange(output, object, &moved);
    TVD_EndTileOutput(output);
    if (found) return found;
  }
  return nullptr;
}

// The starting node has to match the walk in searchObjects: the last one when that steps
// backwards, the first when it steps forwards.
Object *firstOf(List *list, int16_t direction) {
  return static_cast<Object *>(direction ? TV_LastNode(list) : TV_FirstNode(list));
}

}  // namespace

// Searches depth first: the children of a node, then the node's own objects, then the pasteboard.
// The first hit ends the search. The result is in no list, so the caller must link or free it.
TextSelect *recursive_gettextselect(void *page, void *node, const CBBox *box, int16_t direction) {
  if (!page || !node || !box) return nullptr;
  // Child pages are walked forwards whichever direction is given; the direction governs the
  // objects alone.
  for (void *child = VLM_GetChildPG(node); child; child = TV_NextNode(child))
    if (TextSelect *found = recursive_gettextselect(page, child, box, direction)) return found;
  Object *first = direction ? VLM_GetLastChildOB(node) : VLM_GetChildOB(node);
  if (TextSelect *found = searchObjects(page, first, *box, direction)) return found;
  // The pasteboard belongs to the outermost call, where node is the page itself. Inner calls stop
  // here, and so does a search that started from a container other than the page.
  if (node != page) return nullptr;
  LayoutElement *element = VLM_ParentLE(page);
  return element ? searchObjects(page, firstOf(element->pasteboard, direction), *box, direction) : nullptr;
}

TextSelect *VLM_GetTextSelectContainerInRange(TVD_Output *output, Object *object, const CBBox *box) {
  if (!output || !object || !box) return nullptr;
  if (object->flags & OBFLAG_TEXTFRAME) {
    Article *article = nullptr;
    int32_t container = 0;
    // The range test comes first, so the article is looked up only for a frame the box really
    // touches.
    if (!inRange(output, object, box) || !VLM_FindArticle(object, &article, &container) || !article) return nullptr;
    TextEdit *edit = createtextedit_ARTICLE(article);
    if (!edit) return nullptr;
    TextSelect *select = looseSelection(edit, &container);
    // The TextEdit is needed only to make the selection and is freed whether or not that worked.
    TV_MFree(edit);
    return select;
  }
  // A table answers the cell under the box; objects without text none.
  auto *edit = reinterpret_cast<TextEdit *>(
      VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, OBJTAG_Box, box, OBJTAG_Output, output, TAG_END));
  if (!edit) return nullptr;
  // The range is tested after the TextEdit was obtained, so a miss must still reach the free
  // below. No container offset is passed here, unlike for a text frame.
  TextSelect *select = inRange(output, object, box) ? looseSelection(edit, nullptr) : nullptr;
  TV_MFree(edit);
  return select;
}
