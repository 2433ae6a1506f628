// PDF text: each text line the display library sends becomes one text
// object: the font and size, the horizontal scaling, the paint, the
// position or text matrix, the character and word spacing most of the
// line's characters have, and the string, with a TJ array for the spacing
// that differs. Font, size, scaling and spacing are written only when they
// change.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "pdf/pdf.h"
#include "text/text.h"

namespace {

using talvenor::vlm::nextTextItem;
using talvenor::vlm::TextItem;

constexpr uint32_t kRunSize = 256;       // characters of one line
constexpr size_t kFontNameSize = 64;     // of a line's font name, its end included
constexpr int32_t kItalicSlant = 10000;  // italic mode 2 slants by 10 degrees
constexpr double kUnitsPerPoint = 25400.0;
constexpr uint32_t kBlank = 0x20;
constexpr uint16_t kCIDType2 = 6, kCIDType0 = 7;

// Where each spacing counted for one line sits in its list, found by a
// hash of the value and of the list: a line of kerned characters has
// dozens of spacings, which a search of the list would go through for
// every character. A slot is valid for the line whose stamp it holds.
struct SpacingSlot {
  uint32_t stamp;
  int32_t value;
  uint16_t at;  // in its list
  bool blanks;  // of the list of blanks
};
constexpr size_t kSpacingSlots = 1024;  // a power of two, over twice a line's characters

struct RunCharacter {
  uint32_t unicode;
  int32_t spacing;  // extra space after it, COORD
};

// A line's attributes as its commands give them.
struct RunAttributes {
  char fontname[kFontNameSize] = {};
  int32_t size = 0;
  int32_t width = 10000;
  int32_t angle1 = 0, angle2 = 0;
  uint32_t bold = 0, italic = 0;
  int32_t italicangle = 0;
  uint32_t smallcaps = 0, smallcapsmode = 0;
  uint32_t smallcapssizes[2] = {0, 0};
};

// A line's attributes and characters.
struct TextRun {
  RunAttributes a;
  uint32_t count = 0;
  RunCharacter characters[kRunSize];
};

}  // namespace

// What the commands before a line's first character left: the run's
// attributes and the paint records, for a line whose commands up to its
// first character are these same bytes, read with the same kind of paint
// in the same layout element; and the buffers of the line being written.
struct PDFLineStart {
  bool valid = false;
  bool filled = false;
  LayoutElement *element = nullptr;
  std::vector<uint8_t> bytes;
  RunAttributes attributes;
  FillStrokeEdit fsedit;
  FillEdit textfill;
  std::vector<PDFSpacing> characterList, wordList;
  std::array<SpacingSlot, kSpacingSlots> spacingSlots{};
  uint32_t spacingStamp = 0;
  std::string text;
  // Most lines are filled as the line before: its operators are kept.
  talvenor::vlm::pdfpaint::RepeatedFill fill;
};

namespace {

// The index-th number of a command's payload, read by `get` (unsigned or
// signed); 0, and `found` false, when the payload has fewer.
template <class T>
T readValue(const TextItem &item, size_t index, int32_t (*get)(const uint8_t **, int32_t *, T *), bool *found) {
  const uint8_t *cursor = item.payload;
  auto left = static_cast<int32_t>(item.length);
  T value = 0;
  bool read = true;
  for (size_t i = 0; read && i <= index; ++i) read = get(&cursor, &left, &value) > 0;
  if (found) *found = read;
  return read ? value : 0;
}

uint32_t readNumber(const TextItem &item, size_t index, bool *found = nullptr) {
  return readValue<uint32_t>(item, index, TV_GetVNumL, found);
}

int32_t readSigned(const TextItem &item, size_t index, bool *found = nullptr) {
  return readValue<int32_t>(item, index, TV_GetSVNumL, found);
}

// A character of one byte: most of a line.
bool plainCharacter(uint8_t byte) { return static_cast<uint8_t>(byte - 1) < 0x7F; }

// A kern command of the usual form (value 1, an amount of at most five
// bytes) read at the cursor: the bytes it took, 0 for any other item. A
// line has one after most of its characters.
int32_t kernCommand(const uint8_t *at, int32_t left, TextRun &run) {
  constexpr uint8_t kMore = 0x80, kSign = 0x40, kFirstBits = 0x3F, kBits = 0x7F;
  if (left < 5 || at[0] != 0 || at[1] != TEXT_KERN || at[2] != 1) return 0;
  const int32_t length = at[3];
  if (length < 1 || length > VNUM_MAXBYTES || length > left - 4) return 0;
  // The amount as the signed-number reader takes it: a number whose
  // continuation runs past the payload ends with it.
  uint32_t bits = 0;
  uint8_t mask = kFirstBits;
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t byte = at[4 + i];
    bits = bits << 7 | (byte & mask);
    mask = kBits;
    if (!(byte & kMore)) break;
  }
  const auto amount = static_cast<int32_t>(at[4] & kSign ? 0u - bits : bits);
  if (run.count > 0) run.characters[run.count - 1].spacing += amount;
  return 4 + length;
}

// Reads the items of a stretch of a line into the run; paint commands go
// to the writer's edit record (filled text into the text fill).
void readItems(PDFWriter *writer, const uint8_t *cursor, int32_t left, int32_t fill, TextRun &run) {
  RunAttributes &a = run.a;
  TextItem item;
  for (;;) {
    if (left > 0 && plainCharacter(*cursor)) {
      if (run.count < kRunSize) run.characters[run.count++] = {*cursor, 0};
      ++cursor;
      --left;
      continue;
    }
    if (const int32_t taken = kernCommand(cursor, left, run); taken > 0) {
      cursor += taken;
      left -= taken;
      continue;
    }
    const uint8_t *start = cursor;
    if (!nextTextItem(cursor, left, item)) break;
    if (item.character) {
      if (run.count < kRunSize) run.characters[run.count++] = {item.character, 0};
      continue;
    }
    switch (item.code) {
      case TEXT_TYPEFONT: {
        const size_t length = std::min<size_t>(item.length, kFontNameSize - 1);
        std::memcpy(a.fontname, item.payload, length);
        a.fontname[length] = '\0';
        break;
      }
      case TEXT_TYPEWIDTH: a.width = static_cast<int32_t>(readNumber(item, 0)); break;
      case TEXT_TYPESIZE: a.size = static_cast<int32_t>(readNumber(item, 0)); break;
      case TEXT_ROTATE: {
        bool second = false;
        a.angle1 = readSigned(item, 0);
        a.angle2 = readSigned(item, 1, &second);
        if (!second) a.angle2 = a.angle1;
        break;
      }
      case TEXT_BOLD: a.bold = readNumber(item, 0); break;
      case TEXT_ITALIC: {
        bool found = false;
        a.italic = readNumber(item, 0);
        const int32_t angle = static_cast<int32_t>(readNumber(item, 1, &found));
        if (found) a.italicangle = angle;
        break;
      }
      case TEXT_SMALLCAPS:
        a.smallcaps = readNumber(item, 0);
        if (a.smallcaps) {
          a.smallcapssizes[0] = readNumber(item, 1);
          a.smallcapssizes[1] = readNumber(item, 2);
          a.smallcapsmode = readNumber(item, 3);
        }
        break;
      case TEXT_KERN:
        if (run.count > 0) run.characters[run.count - 1].spacing += readSigned(item, 0);
        break;
      default: {
        const auto length = static_cast<uint32_t>(cursor - start);
        StrokeEdit &stroke = writer->fsedit.strokes[0];
        if (fill)
          VLM_ParseFillStrokeEdit(writer->layoutelement, nullptr, nullptr, &writer->fsedit, nullptr, &writer->textfill,
                                  &writer->textfill.colors[0], start, length);
        else
          VLM_ParseFillStrokeEdit(writer->layoutelement, nullptr, nullptr, &writer->fsedit, &stroke, &stroke.fill,
                                  &stroke.fill.colors[0], start, length);
        break;
      }
    }
  }
}

// Where the commands before a line's first character end.
const uint8_t *firstCharacter(const uint8_t *cursor, int32_t left) {
  TextItem item;
  for (;;) {
    const uint8_t *at = cursor;
    if (!nextTextItem(cursor, left, item) || item.character) return at;
  }
}

// Where the known commands end, when the line starts with their bytes and a
// character or the line's end follows them: the same bytes read as the same
// commands, so the line's first character stands there. NULL otherwise.
// Most lines repeat the last one's commands, which are spared a reading.
const uint8_t *afterKnownCommands(const PDFLineStart &known, const TVD_TextCommand &line) {
  const size_t size = known.bytes.size();
  if (!known.valid || static_cast<size_t>(line.length) < size ||
      std::memcmp(known.bytes.data(), line.string, size) != 0)
    return nullptr;
  const uint8_t *at = line.string + size;
  const uint8_t *next = at;
  auto left = static_cast<int32_t>(static_cast<size_t>(line.length) - size);
  TextItem item;
  return !nextTextItem(next, left, item) || item.character ? at : nullptr;
}

// Reads the line's commands and characters. The commands before its first
// character (font, size, paint, screens) are read only when they differ
// from the last line's: the paint's colour names are looked up in the
// layout each time they are read.
void readRun(PDFWriter *writer, const TVD_TextCommand &line, int32_t fill, TextRun &run) {
  // The defaults name the black colour by the program's string: looked
  // up once, not twice a line.
  if (!writer->paintdefaultsmade) {
    VLM_DefaultFillStrokeEdit(&writer->defaultfsedit);
    VLM_DefaultFillEdit(&writer->defaulttextfill);
    writer->paintdefaultsmade = true;
  }
  if (!writer->linestart) writer->linestart = std::make_shared<PDFLineStart>();
  PDFLineStart &known = *writer->linestart;
  const uint8_t *first = afterKnownCommands(known, line);
  if (!first) first = firstCharacter(line.string, line.length);
  const auto prefix = static_cast<int32_t>(first - line.string);
  const bool same = known.valid && known.filled == (fill != 0) && known.element == writer->layoutelement &&
                    known.bytes.size() == static_cast<size_t>(prefix) &&
                    std::memcmp(known.bytes.data(), line.string, known.bytes.size()) == 0;
  if (same) {
    run.a = known.attributes;
    writer->fsedit = known.fsedit;
    writer->textfill = known.textfill;
  } else {
    known.valid = false;
    writer->fsedit = writer->defaultfsedit;
    writer->textfill = writer->defaulttextfill;
    readItems(writer, line.string, prefix, fill, run);
    known.bytes.assign(line.string, first);
    known.attributes = run.a;
    known.fsedit = writer->fsedit;
    known.textfill = writer->textfill;
    known.filled = fill != 0;
    known.element = writer->layoutelement;
    known.valid = true;
  }
  readItems(writer, first, line.length - prefix, fill, run);
}

// Text of one content line at most: the pieces of a text object's lines.
class Piece {
 public:
  Piece &operator<<(std::string_view text) {
    const size_t n = std::min(text.size(), sizeof text_ - length_);
    std::memcpy(text_ + length_, text.data(), n);
    length_ += n;
    return *this;
  }
  Piece &real(double value) {
    char buffer[32];
    return *this << pdf_realtoa(buffer, value);
  }
  Piece &whole(uint32_t value) {
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return *this << std::string_view(buffer, static_cast<size_t>(end - buffer));
  }
  void put(PDFWriter *writer) const { pdf_bufferdata(writer, text_, static_cast<uint32_t>(length_)); }

 private:
  char text_[128];
  size_t length_ = 0;
};

constexpr std::string_view kNewline = "\r\n";

void realText(std::string &out, double value) {
  char buffer[32];
  out += pdf_realtoa(buffer, value);
}

double radians(int32_t thousandths) { return thousandths / 1000.0 * std::numbers::pi / 180.0; }

// Counts each distinct value of a line in its list, in the order the
// values first came, the lists and their index emptied first; then
// sortFalling orders them most frequent first, ties in that order.
class SpacingCounter {
 public:
  explicit SpacingCounter(PDFLineStart &scratch) : scratch_(scratch) {
    scratch.characterList.clear();
    scratch.wordList.clear();
    // A new stamp empties every slot; when the stamps wrap the slots are
    // emptied once.
    if (++scratch.spacingStamp == 0) {
      scratch.spacingSlots.fill({});
      scratch.spacingStamp = 1;
    }
  }

  void count(bool blank, int32_t value) {
    std::vector<PDFSpacing> &list = blank ? scratch_.wordList : scratch_.characterList;
    const uint32_t stamp = scratch_.spacingStamp;
    size_t slot = (static_cast<uint32_t>(value) * 0x9E3779B1u ^ (blank ? 0x85EBCA77u : 0)) >> 22;
    for (;; slot = (slot + 1) & (kSpacingSlots - 1)) {
      SpacingSlot &s = scratch_.spacingSlots[slot];
      if (s.stamp != stamp) {
        s = {stamp, value, static_cast<uint16_t>(list.size()), blank};
        list.push_back({value, 1});
        return;
      }
      if (s.value == value && s.blanks == blank) {
        PDFSpacing &entry = list[s.at];
        if (entry.count < UINT16_MAX) ++entry.count;
        return;
      }
    }
  }

 private:
  PDFLineStart &scratch_;
};

void sortFalling(std::vector<PDFSpacing> &list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const PDFSpacing &a, const PDFSpacing &b) { return pdf_cwsort(&a, &b) < 0; });
}

// A spacing in text space, where the horizontal scaling applies to it.
// Most lines are not scaled: asked for each of their characters, they are
// spared the division.
int32_t unscaled(int32_t spacing, int32_t width) {
  constexpr int32_t kUnscaled = 10000;
  if (width == kUnscaled || !width) return spacing;
  return static_cast<int32_t>(int64_t{spacing} * kUnscaled / width);
}

// The error of a line whose face has no font in the file. It outlives the
// export, as the script error that names it does.
const char *noFontError(const char *face) {
  static char message[256];
  const char *pattern = talvenor::vlm::programText(STR_PDFNOFONT);
  TV_sprintf(message, sizeof message,
             pattern ? pattern : "No font of the face \"%s\" could be written to the PDF file.", face);
  return message;
}

// Appends a character in the font's codes: four hexadecimal digits in a
// font of two-byte codes, else a byte, escaped outside printable ASCII and
// for the string delimiters.
// The entry of the lowest code the font gives the character; NULL for none.
const PDFFontCode *entryOf(const PDFFont &font, uint32_t unicode) {
  if (unicode < font.lowunicode.size()) {
    const uint32_t at = font.lowunicode[unicode];
    return at && at <= font.codes.size() ? &font.codes[at - 1] : nullptr;
  }
  const auto found = font.byunicode.find(unicode);
  return found != font.byunicode.end() ? &font.codes[found->second] : nullptr;
}

void appendUnicode(const PDFFont *font, uint32_t unicode, std::string &out) {
  uint32_t code = unicode;
  bool coded = false;
  if (font && !font->codes.empty()) {
    if (const PDFFontCode *entry = entryOf(*font, unicode)) {
      code = (font->format == kCIDType2 || font->format == kCIDType0) && font->twobyte ? entry->glyph : entry->code;
      coded = true;
    }
  }
  if (font && font->twobyte) {
    if (code > 0xFFFF) return;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[4] = {kDigits[(code >> 12) & 15], kDigits[(code >> 8) & 15], kDigits[(code >> 4) & 15],
                          kDigits[code & 15]};
    out.append(text, 4);
    return;
  }
  if (code < 256) {
    if (code >= 32 && code < 128 && code != '(' && code != ')' && code != '\\') {
      out += static_cast<char>(code);
      return;
    }
    const char text[4] = {'\\', static_cast<char>('0' + ((code >> 6) & 7)), static_cast<char>('0' + ((code >> 3) & 7)),
                          static_cast<char>('0' + (code & 7))};
    out.append(text, 4);
    return;
  }
  // Ligatures the font has no code for are spelt out.
  static constexpr const char *kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "ft", "st"};
  if (!coded && unicode >= 0xFB00 && unicode <= 0xFB06) {
    for (const char *letter = kLigatures[unicode - 0xFB00]; *letter; ++letter)
      appendUnicode(font, static_cast<uint8_t>(*letter), out);
  }
}

// A character of a line: most are one byte of a simple font whose code is
// printable ASCII, written here, the rest through appendUnicode. Called
// once a character, it is kept inline.
inline void appendCharacter(const PDFFont &font, uint32_t unicode, std::string &out) {
  if (!font.twobyte && unicode < font.lowunicode.size()) {
    const uint32_t at = font.lowunicode[unicode];
    if (at && at <= font.codes.size()) {
      const uint32_t code = font.codes[at - 1].code;
      if (code >= 32 && code < 128 && code != '(' && code != ')' && code != '\\') {
        out += static_cast<char>(code);
        return;
      }
    }
  }
  appendUnicode(&font, unicode, out);
}

// An adjustment of `hundredths` hundredths as pdf_realtoa writes their
// quotient (two decimals at most, trailing zeros and a bare point dropped,
// no sign on zero), made from the whole number: a TJ array has one after
// most characters of a justified line. Past 2^31 hundredths, where the
// quotient's rounding could tell, pdf_realtoa writes it itself.
void adjustmentText(std::string &out, int64_t hundredths) {
  constexpr int64_t kExact = int64_t{1} << 31;
  if (hundredths <= -kExact || hundredths >= kExact) return realText(out, static_cast<double>(hundredths) / 100.0);
  if (hundredths == 0) {
    out += '0';
    return;
  }
  char buffer[24];
  char *end = buffer;
  if (hundredths < 0) *end++ = '-';
  const auto magnitude = static_cast<uint64_t>(hundredths < 0 ? -hundredths : hundredths);
  end = std::to_chars(end, buffer + sizeof buffer, magnitude / 100).ptr;
  if (const auto rest = static_cast<uint32_t>(magnitude % 100); rest != 0) {
    *end++ = '.';
    *end++ = static_cast<char>('0' + rest / 10);
    if (rest % 10) *end++ = static_cast<char>('0' + rest % 10);
  }
  out.append(buffer, end);
}

// The state of a line's text object, each part written when it changes:
// the font (a line without one fails the export rather than show its text
// in a face it does not have), the horizontal scaling, the paint and the
// place of the line. The line's font; NULL when it has none.
PDFFont *beginText(PDFWriter *writer, const TVD_TextCommand &line, const RunAttributes &a, int32_t fill) {
  PDFTextCache &cache = writer->textcache;
  const bool newFont = !cache.fontset || cache.fontname != a.fontname || cache.size != a.size;
  PDFFont *font = newFont ? pdf_setfont(writer, a.fontname) : cache.font;
  if (!font) {
    writer->errortext = noFontError(a.fontname);
    writer->failed = true;
    return nullptr;
  }
  const int32_t yangle = a.angle1 - (a.italic == 2 ? kItalicSlant : a.italic ? a.italicangle : 0);
  const int32_t xangle = a.angle2;

  pdf_bufferline(writer, "BT");
  if (newFont) {
    cache.font = font;
    cache.fontname = a.fontname;
    cache.size = a.size;
    cache.fontset = true;
    Piece piece;
    piece << "/F";
    piece.whole(font->number) << " ";
    piece.real(a.size / kUnitsPerPoint) << " Tf" << kNewline;
    piece.put(writer);
  }
  if (!cache.widthset || cache.width != a.width) {
    cache.width = a.width;
    cache.widthset = true;
    (Piece().real(a.width / 100.0) << " Tz" << kNewline).put(writer);
  }
  if (fill) {
    pdf_bufferline(writer, "0 Tr");
    talvenor::vlm::pdfpaint::outputRepeatedFill(writer, writer->textfill, writer->linestart->fill);
  } else {
    pdf_bufferline(writer, "1 Tr");
    pdf_outputstroke(writer, nullptr, 0);
  }

  int32_t x = 0, y = 0;
  pdf_convertxy(writer, line.x, line.y, &x, &y);
  if (xangle == 0 && yangle == 0) {
    Piece piece;
    piece.real(x / kUnitsPerPoint) << " ";
    piece.real(y / kUnitsPerPoint) << " Td" << kNewline;
    piece.put(writer);
  } else {
    char px[32], py[32];
    const std::string position =
        std::string(pdf_realtoa(px, x / kUnitsPerPoint)) + " " + pdf_realtoa(py, y / kUnitsPerPoint);
    const double ax = radians(xangle), by = radians(yangle);
    pdf_bufferlinef(writer, "%f %f %f %f %s Tm", std::cos(ax), std::sin(ax), -std::sin(by), std::cos(by),
                    position.c_str());
  }
  return font;
}

// The spacing of a line: Tc and Tw as most of its characters and blanks
// have them; the rest are adjustments in the string.
struct LineSpacing {
  int32_t tc = 0, tw = 0;
  bool words = false;     // blanks space by Tw
  bool adjusted = false;  // some characters need adjustments
};

// Counts the spacings of the run and writes Tc and Tw when they change;
// false when memory runs out.
bool writeSpacing(PDFWriter *writer, const TextRun &run, const PDFFont &font, LineSpacing &spacing) {
  PDFLineStart &scratch = *writer->linestart;
  PDFTextCache &cache = writer->textcache;
  // Word spacing applies to the one-byte code 32 alone: in a font of
  // two-byte codes a blank spaces like any other character.
  spacing.words = !font.twobyte;
  std::vector<PDFSpacing> &characterList = scratch.characterList, &wordList = scratch.wordList;
  try {
    SpacingCounter counter(scratch);
    for (size_t i = 0; i + 1 < run.count; ++i) {
      const RunCharacter &c = run.characters[i];
      counter.count(spacing.words && c.unicode == kBlank, c.spacing);
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  sortFalling(characterList);
  sortFalling(wordList);
  spacing.adjusted = characterList.size() > 1 || wordList.size() >= 2;
  // After a "Q" the spacing in force is not known: 0 is set and written.
  const int32_t width = run.a.width;
  const int32_t tc =
      characterList.empty() ? (cache.charspacingset ? cache.charspacing : 0) : unscaled(characterList[0].value, width);
  if (!cache.charspacingset || cache.charspacing != tc) {
    (Piece().real(tc / kUnitsPerPoint) << " Tc ").put(writer);
    cache.charspacing = tc;
    cache.charspacingset = true;
  }
  const int32_t tw =
      wordList.empty() ? (cache.wordspacingset ? cache.wordspacing : 0) : unscaled(wordList[0].value, width) - tc;
  if (!cache.wordspacingset || cache.wordspacing != tw) {
    (Piece().real(tw / kUnitsPerPoint) << " Tw ").put(writer);
    cache.wordspacing = tw;
    cache.wordspacingset = true;
  }
  spacing.tc = tc;
  spacing.tw = tw;
  return true;
}

// The string of the run in the font's codes, hexadecimal in a font of
// two-byte codes and literal otherwise: shown whole (Tj), or as a TJ array
// with the adjustments of the characters Tc and Tw do not space; then the
// end of the text object, appended to the content at once. False when
// memory runs out.
bool writeString(PDFWriter *writer, const TextRun &run, const PDFFont &font, const LineSpacing &spacing) {
  const RunAttributes &a = run.a;
  const bool hex = font.twobyte != 0;
  const bool upper = a.smallcaps && (a.smallcapsmode <= 1 || a.smallcapsmode == 4);
  std::string &text = writer->linestart->text;
  try {
    text.clear();
    auto character = [&](uint32_t unicode) {
      appendCharacter(font, upper ? TV_MakeUnicodeUpper(unicode) : unicode, text);
    };
    if (!spacing.adjusted) {
      text += hex ? "<" : "(";
      for (size_t i = 0; i < run.count; ++i) character(run.characters[i].unicode);
      text += hex ? ">Tj" : ")Tj";
    } else {
      text += hex ? "[<" : "[(";
      for (size_t i = 0; i < run.count; ++i) {
        const RunCharacter &c = run.characters[i];
        character(c.unicode);
        if (i + 1 == run.count) break;
        const int32_t s = unscaled(c.spacing, a.width);
        const int64_t d = spacing.words && c.unicode == kBlank ? int64_t{spacing.tw} - (int64_t{s} - spacing.tc)
                                                               : int64_t{spacing.tc} - s;
        if (d == 0 || a.size == 0) continue;
        // Thousandths of the em, in text space like Tc: the scaling that
        // applies to the adjustment must not be applied to it twice.
        const double hundredths = std::trunc(static_cast<double>(d) * 100000.0 / a.size);
        text += hex ? ">" : ")";
        adjustmentText(text, static_cast<int64_t>(hundredths));
        text += hex ? "<" : "(";
      }
      text += hex ? ">]TJ" : ")]TJ";
    }
    text += kNewline;
    text += "ET";
    text += kNewline;
  } catch (const std::bad_alloc &) {
    return false;
  }
  pdf_bufferdata(writer, text.data(), static_cast<uint32_t>(text.size()));
  return true;
}

}  // namespace

int32_t showtext(PDFWriter *writer, const TagItem *tags, int32_t fill) {
  const auto *line = talvenor::vlm::tagValue<const TVD_TextCommand *>(tags, DRVTAG_TextLine);
  if (!writer || !line || !line->string || line->length <= 0) return 0;
  TextRun run;
  try {
    readRun(writer, *line, fill, run);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  const PDFFont *font = beginText(writer, *line, run.a, fill);
  if (!font) return 0;
  LineSpacing spacing;
  return writeSpacing(writer, run, *font, spacing) && writeString(writer, run, *font, spacing) ? 1 : 0;
}

int32_t pdf_bufferunicode(PDFWriter *writer, uint32_t unicode) {
  std::string text;
  try {
    appendUnicode(writer->textcache.font, unicode, text);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return text.empty() ? 1 : pdf_bufferdata(writer, text.data(), static_cast<uint32_t>(text.size()));
}

int16_t pdf_filltext(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  writer->procset |= PDFPROCSET_PDF | PDFPROCSET_TEXT;
  return static_cast<int16_t>(showtext(writer, tags, 1));
}

int16_t pdf_stroketext(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  writer->procset |= PDFPROCSET_PDF | PDFPROCSET_TEXT;
  return static_cast<int16_t>(showtext(writer, tags, 0));
}
