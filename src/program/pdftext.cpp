// PDF text: each text line the display library sends becomes one text
// object: the font and size, the horizontal scaling, the paint, the
// position or text matrix, the character and word spacing most of the
// line's characters have, and the string, with a TJ array for the spacing
// that differs. Font, size, scaling and spacing are written only when they
// change.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "vellumet_internal.h"

namespace {

using talvenor::vlm::nextTextItem;
using talvenor::vlm::TextItem;

constexpr uint32_t kRunSize = 256;       // characters of one line
constexpr size_t kFontNameSize = 64;     // of a line's font name, its end included
constexpr int32_t kItalicSlant = 10000;  // italic mode 2 slants by 10 degrees
constexpr double kUnitsPerPoint = 25400.0;
constexpr uint32_t kBlank = 0x20;
constexpr uint16_t kCIDType2 = 6, kCIDType0 = 7;

struct RunCharacter {
  uint32_t unicode;
  int32_t spacing;  // extra space after it, COORD
};

// A line's attributes and characters as its commands give them.
struct TextRun {
  char fontname[kFontNameSize] = {};
  int32_t size = 0;
  int32_t width = 10000;
  int32_t angle1 = 0, angle2 = 0;
  uint32_t bold = 0, italic = 0;
  int32_t italicangle = 0;
  uint32_t smallcaps = 0, smallcapsmode = 0;
  uint32_t smallcapssizes[2] = {0, 0};
  std::vector<RunCharacter> characters;
};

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

// Reads the line's commands and characters; paint commands go to the
// writer's edit record (filled text into the text fill).
bool readRun(PDFWriter *writer, const TVD_TextCommand &line, int32_t fill, TextRun &run) {
  // The defaults name the black colour by the program's string: looked
  // up once, not twice a line.
  if (!writer->paintdefaultsmade) {
    VLM_DefaultFillStrokeEdit(&writer->defaultfsedit);
    VLM_DefaultFillEdit(&writer->defaulttextfill);
    writer->paintdefaultsmade = true;
  }
  writer->fsedit = writer->defaultfsedit;
  writer->textfill = writer->defaulttextfill;
  run.characters.reserve(kRunSize);
  const uint8_t *cursor = line.string;
  int32_t left = line.length;
  TextItem item;
  for (;;) {
    const uint8_t *start = cursor;
    if (!nextTextItem(cursor, left, item)) break;
    if (item.character) {
      if (run.characters.size() < kRunSize) run.characters.push_back({item.character, 0});
      continue;
    }
    switch (item.code) {
      case TEXT_TYPEFONT: {
        const size_t length = std::min<size_t>(item.length, kFontNameSize - 1);
        std::memcpy(run.fontname, item.payload, length);
        run.fontname[length] = '\0';
        break;
      }
      case TEXT_TYPEWIDTH: run.width = static_cast<int32_t>(readNumber(item, 0)); break;
      case TEXT_TYPESIZE: run.size = static_cast<int32_t>(readNumber(item, 0)); break;
      case TEXT_ROTATE: {
        bool second = false;
        run.angle1 = readSigned(item, 0);
        run.angle2 = readSigned(item, 1, &second);
        if (!second) run.angle2 = run.angle1;
        break;
      }
      case TEXT_BOLD: run.bold = readNumber(item, 0); break;
      case TEXT_ITALIC: {
        bool found = false;
        run.italic = readNumber(item, 0);
        const int32_t angle = static_cast<int32_t>(readNumber(item, 1, &found));
        if (found) run.italicangle = angle;
        break;
      }
      case TEXT_SMALLCAPS:
        run.smallcaps = readNumber(item, 0);
        if (run.smallcaps) {
          run.smallcapssizes[0] = readNumber(item, 1);
          run.smallcapssizes[1] = readNumber(item, 2);
          run.smallcapsmode = readNumber(item, 3);
        }
        break;
      case TEXT_KERN:
        if (!run.characters.empty()) run.characters.back().spacing += readSigned(item, 0);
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
  return true;
}

std::string real(double value) {
  char buffer[32];
  return pdf_realtoa(buffer, value);
}

double radians(int32_t thousandths) { return thousandths / 1000.0 * std::numbers::pi / 180.0; }

// Counts each distinct value, then orders them most frequent first; ties
// keep the order the values came in.
void count(std::vector<PDFSpacing> &list, int32_t value) {
  for (PDFSpacing &entry : list)
    if (entry.value == value) {
      if (entry.count < UINT16_MAX) ++entry.count;
      return;
    }
  list.push_back({value, 1});
}

void sortFalling(std::vector<PDFSpacing> &list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const PDFSpacing &a, const PDFSpacing &b) { return pdf_cwsort(&a, &b) < 0; });
}

// A spacing in text space, where the horizontal scaling applies to it.
int32_t unscaled(int32_t spacing, int32_t width) {
  return width ? static_cast<int32_t>(int64_t{spacing} * 10000 / width) : spacing;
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

}  // namespace

int32_t showtext(PDFWriter *writer, const TagItem *tags, int32_t fill) {
  const TagItem *tag = TV_FindTagItem(DRVTAG_TextLine, tags);
  if (!writer || !tag || !tag->ti_Data) return 0;
  const auto &line = *reinterpret_cast<const TVD_TextCommand *>(tag->ti_Data);
  if (!line.string || line.length <= 0) return 0;
  TextRun run;
  try {
    readRun(writer, line, fill, run);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  PDFTextCache &cache = writer->textcache;

  // The font first: a line without one fails the export rather than show
  // its text in a face it does not have.
  const bool newFont = !cache.fontset || cache.fontname != run.fontname || cache.size != run.size;
  PDFFont *font = newFont ? pdf_setfont(writer, run.fontname) : cache.font;
  if (!font) {
    writer->errortext = noFontError(run.fontname);
    writer->failed = true;
    return 0;
  }
  const int32_t yangle = run.angle1 - (run.italic == 2 ? kItalicSlant : run.italic ? run.italicangle : 0);
  const int32_t xangle = run.angle2;

  pdf_bufferline(writer, "BT");
  if (newFont) {
    cache.font = font;
    cache.fontname = run.fontname;
    cache.size = run.size;
    cache.fontset = true;
    pdf_bufferline(writer,
                   ("/F" + std::to_string(font->number) + " " + real(run.size / kUnitsPerPoint) + " Tf").c_str());
  }
  if (!cache.widthset || cache.width != run.width) {
    cache.width = run.width;
    cache.widthset = true;
    pdf_bufferline(writer, (real(run.width / 100.0) + " Tz").c_str());
  }
  if (fill) {
    pdf_bufferline(writer, "0 Tr");
    pdf_outputfill(writer, &writer->textfill, nullptr);
  } else {
    pdf_bufferline(writer, "1 Tr");
    pdf_outputstroke(writer, nullptr, 0);
  }

  int32_t x = 0, y = 0;
  pdf_convertxy(writer, line.x, line.y, &x, &y);
  const std::string position = real(x / kUnitsPerPoint) + " " + real(y / kUnitsPerPoint);
  if (xangle == 0 && yangle == 0) {
    pdf_bufferline(writer, (position + " Td").c_str());
  } else {
    const double a = radians(xangle), b = radians(yangle);
    pdf_bufferlinef(writer, "%f %f %f %f %s Tm", std::cos(a), std::sin(a), -std::sin(b), std::cos(b), position.c_str());
  }

  // Word spacing applies to the one-byte code 32 alone: in a font of
  // two-byte codes a blank spaces like any other character.
  const bool wordSpacing = !font->twobyte;
  std::vector<PDFSpacing> characterList, wordList;
  const size_t count_ = run.characters.size();
  for (size_t i = 0; i + 1 < count_; ++i) {
    const RunCharacter &c = run.characters[i];
    count(wordSpacing && c.unicode == kBlank ? wordList : characterList, c.spacing);
  }
  sortFalling(characterList);
  sortFalling(wordList);
  // After a "Q" the spacing in force is not known: 0 is set and written.
  const int32_t tc = characterList.empty() ? (cache.charspacingset ? cache.charspacing : 0)
                                           : unscaled(characterList[0].value, run.width);
  if (!cache.charspacingset || cache.charspacing != tc) {
    pdf_bufferstring(writer, (real(tc / kUnitsPerPoint) + " Tc ").c_str());
    cache.charspacing = tc;
    cache.charspacingset = true;
  }
  const int32_t tw =
      wordList.empty() ? (cache.wordspacingset ? cache.wordspacing : 0) : unscaled(wordList[0].value, run.width) - tc;
  if (!cache.wordspacingset || cache.wordspacing != tw) {
    pdf_bufferstring(writer, (real(tw / kUnitsPerPoint) + " Tw ").c_str());
    cache.wordspacing = tw;
    cache.wordspacingset = true;
  }

  const bool hex = font->twobyte != 0;
  const bool upper = run.smallcaps && (run.smallcapsmode <= 1 || run.smallcapsmode == 4);
  auto character = [&](uint32_t unicode) { pdf_bufferunicode(writer, upper ? TV_MakeUnicodeUpper(unicode) : unicode); };
  if (characterList.size() <= 1 && wordList.size() < 2) {
    pdf_bufferstring(writer, hex ? "<" : "(");
    for (const RunCharacter &c : run.characters) character(c.unicode);
    pdf_bufferline(writer, hex ? ">Tj" : ")Tj");
  } else {
    pdf_bufferstring(writer, hex ? "[<" : "[(");
    for (size_t i = 0; i < count_; ++i) {
      const RunCharacter &c = run.characters[i];
      character(c.unicode);
      if (i + 1 == count_) break;
      const int32_t s = unscaled(c.spacing, run.width);
      const int64_t d = wordSpacing && c.unicode == kBlank ? int64_t{tw} - (int64_t{s} - tc) : int64_t{tc} - s;
      if (d == 0 || run.size == 0) continue;
      // Thousandths of the em, in text space like Tc: the scaling that
      // applies to the adjustment must not be applied to it twice.
      const double n = std::trunc(static_cast<double>(d) * 100000.0 / run.size) / 100.0;
      pdf_bufferstring(writer, ((hex ? ">" : ")") + real(n) + (hex ? "<" : "(")).c_str());
    }
    pdf_bufferline(writer, hex ? ">]TJ" : ")]TJ");
  }
  pdf_bufferline(writer, "ET");
  return 1;
}

int32_t pdf_bufferunicode(PDFWriter *writer, uint32_t unicode) {
  const PDFFont *font = writer->textcache.font;
  uint32_t code = unicode;
  bool coded = false;
  if (font && !font->codes.empty()) {
    if (const auto found = font->byunicode.find(unicode); found != font->byunicode.end()) {
      const PDFFontCode &entry = font->codes[found->second];
      code = (font->format == kCIDType2 || font->format == kCIDType0) && font->twobyte ? entry.glyph : entry.code;
      coded = true;
    }
  }
  if (font && font->twobyte) {
    if (code > 0xFFFF) return 1;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[4] = {kDigits[(code >> 12) & 15], kDigits[(code >> 8) & 15], kDigits[(code >> 4) & 15],
                          kDigits[code & 15]};
    return pdf_bufferdata(writer, text, 4);
  }
  if (code < 256) {
    if (code >= 32 && code < 128 && code != '(' && code != ')' && code != '\\') {
      const char byte = static_cast<char>(code);
      return pdf_bufferdata(writer, &byte, 1);
    }
    char text[5] = {'\\', static_cast<char>('0' + ((code >> 6) & 7)), static_cast<char>('0' + ((code >> 3) & 7)),
                    static_cast<char>('0' + (code & 7)), '\0'};
    return pdf_bufferdata(writer, text, 4);
  }
  // Ligatures the font has no code for are spelt out.
  static constexpr const char *kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "ft", "st"};
  if (!coded && unicode >= 0xFB00 && unicode <= 0xFB06) {
    for (const char *letter = kLigatures[unicode - 0xFB00]; *letter; ++letter)
      if (!pdf_bufferunicode(writer, static_cast<uint8_t>(*letter))) return 0;
  }
  return 1;
}

int16_t pdf_filltext(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  writer->procset |= PDFPROCSET_PDF | PDFPROCSET_TEXT;
  return static_cast<int16_t>(showtext(writer, tags, 1));
}

int16_t pdf_stroketext(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  writer->procset |= PDFPROCSET_PDF | PDFPROCSET_TEXT;
  return static_cast<int16_t>(showtext(writer, tags, 0));
}
