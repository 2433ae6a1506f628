// The fill and stroke issuers: an edited fill/stroke record turned back
// into script commands, one line per attribute, each ending in the
// caller's words (the target: nothing for the selection, TEXT, a cell word,
// STYLETAG ...). Replaying them is what changes the document, records the
// macro and makes the undo step, so dialogs never write paint data.
#include <cstring>
#include <string>
#include <vector>

#include "paint/fscmd_internal.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

// A pattern byte with all eight pixels set; noPattern compares each byte of a fill's pattern with
// it.
constexpr int32_t kAllPatternBits = 0xFF;

// The result holds the caller's pointers rather than copies of the text, so the strings must
// outlive every line issued with them. A null array gives an empty list whatever the count says.
IssueWords wordsOf(int32_t count, char **words) {
  IssueWords out;
  for (int32_t i = 0; i < count && words; ++i) out.push_back(words[i]);
  return out;
}

// The array reference fixes the length at eight bytes, so the result is always 16 lowercase
// digits, high nibble first: a byte of 0x3C becomes "3c".
std::string hexdigits(const uint8_t (&pattern)[8]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : pattern) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

// Writes the highest bit of each byte first, so 0xA0 comes out as "10100000".
std::string bitsOf(const uint8_t *bytes, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i)
    for (int32_t bit = 7; bit >= 0; --bit) out.push_back(bytes[i] >> bit & 1 ? '1' : '0');
  return out;
}

// A bit-pattern stroke keeps its bit count before the two pattern bytes.
std::string patternBits(const StrokeEdit &stroke) {
  const uint8_t *cursor = stroke.dash;
  // The clamp is done unsigned, before the cast, so an oversized length can neither turn negative
  // nor carry the read past the dash buffer.
  auto remaining = static_cast<int32_t>(std::min<uint32_t>(stroke.dashlength, FS_DASHSIZE));
  // Starting from zero keeps the result at 16 digits: whatever the data doesn't supply is written
  // as 0 bits.
  uint8_t bytes[2] = {0, 0};
  if (TV_SkipVNum(&cursor, &remaining) > 0)
    for (int32_t i = 0; i < 2 && i < remaining; ++i) bytes[i] = cursor[i];
  return bitsOf(bytes, 2);
}

// Only a pattern with every bit set counts as none. An all-zero pattern is still a pattern, and
// issueFill writes it out as 16 zeros.
bool noPattern(const uint8_t (&pattern)[8]) {
  for (uint8_t byte : pattern)
    if (byte != kAllPatternBits) return false;
  return true;
}

// The values of a colour model, as the SETCOLOR line writes them.
void modelWords(IssueLine &line, const ColorEdit &color) {
  // Percentages are scaled by 100 and hue angles by 1000, so a component of 2500 is written as 25
  // percent and a hue of 90000 as 90 degrees in the issued unit.
  const int32_t *v = color.values.components;
  const auto percent = [&](int32_t value) { line.decimal(value, 100, "%"); };
  const auto hue = [&](int32_t value) { line.decimal(value, 1000, issuedAngleUnit()); };
  switch (color.model) {
    case FSMODEL_BLACK: line.word("BLACK"); break;
    case FSMODEL_WHITE: line.word("WHITE"); break;
    case FSMODEL_GRAY:
      // Gray measures ink, not light: 0 is WHITE and 10000, the full 100 percent, is BLACK. Only
      // values other than these two ends need the GRAY word and a number.
      if (v[0] == 0)
        line.word("WHITE");
      else if (v[0] == 10000)
        line.word("BLACK");
      else {
        line.word("GRAY");
        percent(v[0]);
      }
      break;
    case FSMODEL_RGB:
      line.word("RGB");
      for (int32_t i = 0; i < 3; ++i) percent(v[i]);
      break;
    case FSMODEL_HLS:
    case FSMODEL_HSV:
      line.word(color.model == FSMODEL_HLS ? "HLS" : "HSV");
      hue(v[0]);
      percent(v[1]);
      percent(v[2]);
      break;
    case FSMODEL_CMYK:
      line.word("CMYK");
      for (int32_t i = 0; i < 4; ++i) percent(v[i]);
      break;
    case FSMODEL_LIBRARY:
      // The id and name sit in fixed-size arrays that may be filled to the last byte without a
      // terminator, so strnlen bounds each read.
      line.word("LIBRARY")
          .word(std::string(color.values.library.id, strnlen(color.values.library.id, FS_LIBRARYID)))
          .word(std::string(color.values.library.name, strnlen(color.values.library.name, FS_LIBRARYNAME)));
      break;
    default: break;
  }
}

// One colour of a fill: by its style's name or by definition, then its
// tint and blend, each addressed by its number.
void issueColor(const ColorEdit &color, const char *number, const IssueWords &words) {
  // The colour's address goes in front of the caller's words, so colour 1 of an object's fill ends
  // its lines in COLORNUMBER 1 FILL and then the target.
  IssueWords addressed = {"COLORNUMBER", number};
  addressed.insert(addressed.end(), words.begin(), words.end());
  // The low two bits of the flags tell a named colour from a defined one; the mask keeps the other
  // flags out of the comparison.
  if ((color.flags & 0x3u) == FSCOLOR_NAMED) {
    IssueLine line("SETCOLORSTYLE", addressed);
    line.word(issuedName(color.name.text, color.name.length)).run();
  } else {
    // Rsetcolor takes a mutable record and mutable words but only reads them, which is what makes
    // the copy and the const_cast harmless. It puts the addressed words on the end of its own
    // line.
    ColorEdit copy = color;
    std::vector<char *> tail;
    for (const char *each : addressed) tail.push_back(const_cast<char *>(each));
    Rsetcolor(&copy, static_cast<int32_t>(tail.size()), tail.data());
  }
  // This tint belongs to the use of the colour and is issued for named and defined colours alike.
  // The definition's own tint is a separate field, written by Rsetcolor inside SETCOLOR.
  IssueLine("SETCOLORTINT", addressed).decimal(color.tint, 100, "%").run();
  IssueLine blend("SETCOLORBLEND", addressed);
  if (color.blend == 2)
    blend.word("SOLID").decimal(color.blendamount, 100, "%");
  else
    blend.word("NONE");
  blend.run();
}

// The ramp's words, as gradient fills and masks read them back.
std::string rampWord(const FillEdit &fill) {
  // Indexed by the ramp value, so the order matters: 0 to 2 all give LINEAR, 3 gives INVLINEAR and
  // 4 gives LOG. A named ramp is handled before the lookup, and a value beyond the table falls
  // back to LINEAR.
  static const char *const kRamps[] = {"LINEAR", "LINEAR", "LINEAR", "INVLINEAR", "LOG",
                                       "INVLOG", "SIN",    "INVSIN", "SAW",       "INVSAW"};
  if (fill.ramp == FSRAMP_NAMED) return issuedName(fill.rampname, fill.rampnamelength);
  return fill.ramp < std::size(kRamps) ? kRamps[fill.ramp] : "LINEAR";
}

void rampWords(IssueLine &line, const FillEdit &fill) { line.word("RAMP").word(rampWord(fill)); }

// Issues the fill, its pattern, its colours and its trapping in that order, all with the same
// ending words. The return value is that of the SETTRAPPING line alone.
int32_t issueFill(const FillEdit &fill, const IssueWords &words) {
  {
    IssueLine line("SETFILL", words);
    // Gradient, radial and shape fills each put their geometry before the ramp words. An unlisted
    // style still issues SETFILL, with no style words.
    switch (fill.style) {
      case 1: line.word("BASIC"); break;
      case 2:
        line.word("GRADIENT").decimal(fill.angle, 1000, issuedAngleUnit());
        rampWords(line, fill);
        break;
      case 3:
        line.word("RADIAL").across(fill.geometry[0]).down(fill.geometry[1]);
        rampWords(line, fill);
        break;
      case 4:
        line.word("SHAPE").text(fill.geometry[0]);
        rampWords(line, fill);
        break;
      default: break;
    }
    line.run();
  }
  if (noPattern(fill.pattern))
    IssueLine("SETFPATTERN", words).word("NONE").run();
  else
    IssueLine("SETFPATTERN", words).word("PATTERN").word(hexdigits(fill.pattern)).run();
  // A basic fill has one colour and styles 2 to 4 have two, one for each end of the ramp. Any
  // other style gives 0, which skips both the count and the colours.
  const int32_t colors = fill.style == 1 ? 1 : fill.style >= 2 && fill.style <= 4 ? 2 : 0;
  if (colors) {
    IssueLine("SETCOLORCOUNT", words).number(colors).run();
    static const char *const kNumbers[] = {"0", "1"};
    for (int32_t i = 0; i < colors; ++i) issueColor(fill.colors[i], kNumbers[i], words);
  }
  IssueLine trapping("SETTRAPPING", words);
  switch (fill.trapping) {
    case 1: trapping.word("KNOCKOUT"); break;
    case 2: trapping.word("OVERPRINT"); break;
    case 3: trapping.word("CHOKE").text(fill.trappingamount); break;
    case 4: trapping.word("SPREAD").text(fill.trappingamount); break;
    default: trapping.word("DEFAULT"); break;
  }
  return trapping.run();
}

// All the screens share one line: the number of screens, then frequency, angle and spot for each.
// An unset value is written as DEFAULT rather than left out, so the values after it keep their
// places.
int32_t issueScreens(const ScreenEdit *screens, const IssueWords &words) {
  IssueLine line("SETSCREEN", words);
  line.number(FS_SCREENS);
  for (int32_t i = 0; i < FS_SCREENS; ++i) {
    const ScreenEdit &screen = screens[i];
    if (screen.frequency == FS_UNSET)
      line.word("DEFAULT");
    else
      line.decimal(screen.frequency, 100, "lpi");
    if (screen.angle == FS_UNSET)
      line.word("DEFAULT");
    else
      line.decimal(screen.angle, 1000, issuedAngleUnit());
    switch (screen.spotkind) {
      case 1: line.word(issuedName(screen.spotname, screen.spotnamelength)); break;
      case 2: line.word("DOT"); break;
      case 3: line.word("LINE"); break;
      default: line.word("DEFAULT"); break;
    }
  }
  return line.run();
}

// A kind outside 1 to 4 adds no word, so the begin or end line goes out with only its ending
// words.
void lineEndWords(IssueLine &line, uint16_t kind, const uint8_t *name, uint32_t length) {
  switch (kind) {
    case 1: line.word(issuedName(name, length)); break;
    case 2: line.word("FLAT"); break;
    case 3: line.word("ROUND"); break;
    case 4: line.word("ARROW"); break;
    default: break;
  }
}

// A dash list's first length and count, then that many lengths; false
// when the data holds less than the first two.
bool dashWords(IssueLine &line, const StrokeEdit &stroke) {
  const uint8_t *cursor = stroke.dash;
  auto remaining = static_cast<int32_t>(std::min<uint32_t>(stroke.dashlength, FS_DASHSIZE));
  uint32_t first = 0, count = 0;
  // Both numbers are read before anything is written, so a false return leaves the line as it was.
  if (!TV_GetVNumL(&cursor, &remaining, &first) || !TV_GetVNumL(&cursor, &remaining, &count)) return false;
  line.word("DASH").text(static_cast<COORD>(first)).number(static_cast<int32_t>(count));
  // The count comes from the data, so the loop also stops as soon as the bytes run out.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!TV_GetVNumL(&cursor, &remaining, &length)) break;
    line.text(static_cast<COORD>(length));
  }
  return true;
}

// The stroke's own attributes go first, then its fill under the same ending words, with no FILL
// word added. The result is the one issueFill returns.
int32_t issueStroke(const StrokeEdit &stroke, const IssueWords &words) {
  {
    IssueLine line("SETSTROKE", words);
    // Styles 3 and 2 decode the same dash buffer in different layouts, a list of lengths or a
    // count followed by pattern bytes, so the style must match the stored data.
    if (stroke.style == 3)
      dashWords(line, stroke);
    else if (stroke.style == 2)
      line.word("PATTERN").word(patternBits(stroke));
    else if (stroke.style == 1)
      line.word("SOLID");
    line.run();
  }
  IssueLine("SETSTROKEOFFSET", words).text(stroke.offset).run();
  IssueLine("SETSTROKEWEIGHT", words).text(stroke.weight).run();
  {
    IssueLine join("SETSTROKEJOIN", words);
    // MITER is the fallback for every value but 2 and 3, and the only join that carries a limit,
    // written as an angle.
    if (stroke.join == 3)
      join.word("BEVEL");
    else if (stroke.join == 2)
      join.word("ROUND");
    else
      join.word("MITER").decimal(stroke.miterlimit, 1000, issuedAngleUnit());
    join.run();
  }
  {
    IssueLine begin("SETSTROKEBEGIN", words);
    lineEndWords(begin, stroke.linestart, stroke.linestartname, stroke.linestartnamelength);
    begin.run();
    IssueLine end("SETSTROKEEND", words);
    lineEndWords(end, stroke.lineend, stroke.lineendname, stroke.lineendnamelength);
    end.run();
  }
  IssueLine cap("SETSTROKECAP", words);
  cap.word(stroke.cap == 3 ? "SQUARE" : stroke.cap == 2 ? "ROUND" : "BUTT").run();
  return issueFill(stroke.fill, words);
}

}  // namespace

// Appends the same two words rampWords writes, but to a command that is already being built. It
// stops at the first append that fails and returns 0, by which time RAMP may already be in the
// command.
int32_t makerampmacro(MacroCmd *cmd, const FillEdit *fill) {
  return cmd && fill && TV_AddCmdStr(cmd, "RAMP") && TV_AddCmdStr(cmd, rampWord(*fill).c_str()) ? 1 : 0;
}

// Issues the whole definition as one SETCOLOR line: model and values, spot or process, overprint
// or knockout, then the definition's tint. issueColor also comes through here for colours without
// a style name.
int32_t Rsetcolor(ColorEdit *color, int32_t count, char **words) {
  if (!color) return 0;
  const IssueWords tail = wordsOf(count, words);
  IssueLine line("SETCOLOR", tail);
  modelWords(line, *color);
  line.word(color->spot ? "SPOT" : "PROCESS").word(color->overprint ? "OVERPRINT" : "KNOCKOUT");
  line.word("TINT").decimal(color->definitiontint, 100, "%");
  return line.run();
}

int32_t Rsetfill(FillEdit *fill, int32_t count, char **words) {
  return fill ? issueFill(*fill, wordsOf(count, words)) : 0;
}

// The count is the number of words, not of screens: the pointer must lead to FS_SCREENS entries,
// since that many are read.
int32_t Rsetscreen(ScreenEdit *screens, int32_t count, char **words) {
  return screens ? issueScreens(screens, wordsOf(count, words)) : 0;
}

int32_t Rsetstroke(StrokeEdit *stroke, int32_t count, char **words) {
  return stroke ? issueStroke(*stroke, wordsOf(count, words)) : 0;
}

// Only a filled value of exactly 1 is written as ON. The fill's attributes are issued even when it
// is OFF, and FILL is put before the target for those lines only; FILLED and the screens use the
// target as given.
int32_t Rsetfsfill(FillStrokeEdit *record, int32_t count, char **words) {
  if (!record) return 0;
  const IssueWords tail = wordsOf(count, words);
  IssueLine("FILLED", tail).word(record->filled == 1 ? "ON" : "OFF").run();
  IssueWords fill = {"FILL"};
  fill.insert(fill.end(), tail.begin(), tail.end());
  issueFill(record->fill, fill);
  return issueScreens(record->screens, tail);
}

// An object style mixed among the objects read is left as each has it.
int32_t Rsetobjectstyle(FillStrokeEdit *record, int32_t count, char **words) {
  if (!record || (record->mixedflags & FSEDIT_OBJECTSTYLE)) return 0;
  const IssueWords tail = wordsOf(count, words);
  IssueLine line("SETOBJECTSTYLE", tail);
  return line.word(issuedName(record->objectstyle.text, record->objectstyle.length)).run();
}

// Issues the switch, the stroke count, each stroke and then the screens, whose result is returned.
// As in Rsetfsfill, the details go out even when the switch is OFF.
int32_t Rsetfsstroke(FillStrokeEdit *record, int32_t count, char **words) {
  if (!record) return 0;
  const IssueWords tail = wordsOf(count, words);
  IssueLine("STROKED", tail).word(record->stroked == 1 ? "ON" : "OFF").run();
  IssueLine("SETSTROKECOUNT", tail).number(record->strokecount).run();
  // One word for each stroke index, so FS_STROKES must not exceed four unless this table grows
  // with it.
  static const char *const kNumbers[] = {"0", "1", "2", "3"};
  for (int32_t j = 0; j < record->strokecount && j < FS_STROKES; ++j) {
    // Addresses nest from the inside out: the second colour of stroke 2 ends its lines in
    // COLORNUMBER 1 STROKENUMBER 2 and then the target.
    IssueWords addressed = {"STROKENUMBER", kNumbers[j]};
    addressed.insert(addressed.end(), tail.begin(), tail.end());
    issueStroke(record->strokes[j], addressed);
  }
  return issueScreens(record->screens, tail);
}
