// PDF fonts and text: the font resources a download writes (standard
// fonts, simple and composite fonts, encodings, ToUnicode), the text
// objects a line writes (font, spacing, kerns, slant, escapes, two-byte
// codes), and composed text drawn through the display library's PDF
// output into a file that qpdf, pdffonts and pdftotext read, where they
// are installed; and the fill each page's text is painted with in an
// exported document, read back through qpdf.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/global.h"
#include "compose/compose.h"
#include "memoryfile_fixture.h"
#include "objects/objects.h"
#include "pdf/pdf.h"
#include "tests/command_tools.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace pdftext_test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kPt = 25400;  // document units in a point

// A character of a character list: its Unicode, glyph and glyph name.
struct Char {
  uint32_t unicode, glyph;
  std::string name;
};

// The list as the display library hands it over: 12-byte entries, an
// all-zero one, then the names, whose offsets count from the start.
std::vector<uint8_t> characterList(const std::vector<Char> &chars) {
  std::vector<uint8_t> bytes((chars.size() + 1) * 12, 0);
  for (size_t i = 0; i < chars.size(); ++i) {
    uint32_t values[3] = {chars[i].unicode, chars[i].glyph, 0};
    if (!chars[i].name.empty()) {
      values[2] = static_cast<uint32_t>(bytes.size());
      bytes.insert(bytes.end(), chars[i].name.begin(), chars[i].name.end());
      bytes.push_back(0);
    }
    std::memcpy(&bytes[i * 12], values, sizeof values);
  }
  return bytes;
}

// The WinAnsi letters A to Z, glyphs 36 on.
std::vector<Char> letters() {
  std::vector<Char> chars;
  for (uint32_t c = 'A'; c <= 'Z'; ++c) chars.push_back({c, c - 'A' + 36, ""});
  return chars;
}

// A text line's characters, each with the gap the composer left before it.
struct Glyph {
  uint32_t unicode;
  int32_t gap;
};
std::vector<Glyph> glyphs(const std::u32string &text, int32_t gap = 0, int32_t blankGap = 0) {
  std::vector<Glyph> out;
  for (size_t i = 0; i < text.size(); ++i)
    out.push_back({static_cast<uint32_t>(text[i]), i == 0 ? 0 : text[i - 1] == U' ' ? blankGap : gap});
  return out;
}

// A writer on a memory file, on a letter page, with its content buffer.
class PDFFonts : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    writer_.app = vlmApp;
    writer_.file = memory_.file();
    ASSERT_EQ(pdf_init(&writer_), 1);
    writer_.compression = PDFCOMPRESS_NONE;  // the streams stay readable
    writer_.fontembedding = 1;
    writer_.pagerect = writer_.pagebox = {0, 0, 612 * kPt, 792 * kPt};
    writer_.hascontent = true;
  }
  void TearDown() override {
    pdf_cleanup(&writer_);
    ProgramTest::TearDown();
  }

  // Offers a face as the display library does: the question, then, when
  // asked for, the program. The question's answer.
  int16_t offer(const char *name, uint16_t format, const std::vector<Char> &chars,
                const std::string &program = "PROG") {
    TVD_FontDownload record{};
    std::strncpy(record.name, name, sizeof record.name - 1);
    record.one = 1;
    const std::vector<uint8_t> list = characterList(chars);
    const TagItem question[] = {{DRVTAG_FontDownload, reinterpret_cast<uintptr_t>(&record)},
                                {DRVTAG_CharSet, reinterpret_cast<uintptr_t>(list.data())},
                                {TAG_END, 0}};
    const int16_t asked = pdf_downloadfontq(nullptr, &writer_, question);
    if (!asked) return asked;
    std::string bytes = program;
    record.program = reinterpret_cast<uint8_t *>(bytes.data());
    record.length = static_cast<uint32_t>(bytes.size());
    const TagItem download[] = {{DRVTAG_FontDownload, reinterpret_cast<uintptr_t>(&record)},
                                {DRVTAG_CharSet, reinterpret_cast<uintptr_t>(list.data())},
                                {DRVTAG_PDFFontKind, format},
                                {DRVTAG_PDFFontLength1, 1},
                                {DRVTAG_PDFFontLength2, 2},
                                {DRVTAG_PDFFontLength3, 1},
                                {TAG_END, 0}};
    EXPECT_EQ(pdf_downloadfont(nullptr, &writer_, download), 1);
    return asked;
  }

  // Sends a filled line as the display library does; the callback's answer.
  int16_t line(const char *font, int32_t size, const std::vector<Glyph> &chars, uint32_t width = 10000,
               uint32_t italic = 0, uint32_t smallcaps = 0, int32_t angle = 0, bool fill = true,
               const TVD_FillAttr *paint = nullptr) {
    CommandStringBuilder *builder = TV_BeginCommandString();
    auto number = [&](uint32_t code, uint32_t value, uint32_t n) {
      TV_StartCommand(builder, code, value);
      TV_AddCommandVNUM(builder, n);
      TV_EndCommand(builder);
    };
    TV_StartCommand(builder, TEXT_TYPEFONT, 0);
    TV_AddCommandDATA(builder, font, static_cast<uint32_t>(std::strlen(font)));
    TV_EndCommand(builder);
    number(TEXT_TYPESIZE, 0, static_cast<uint32_t>(size));
    number(TEXT_TYPEWIDTH, 0, width);
    number(TEXT_ITALIC, 16, italic);
    TV_StartCommand(builder, TEXT_ROTATE, 0);
    TV_AddCommandSVNUM(builder, angle);
    TV_EndCommand(builder);
    if (smallcaps) {
      TV_StartCommand(builder, TEXT_SMALLCAPS, 16);
      for (uint32_t n : {1u, 10000u, 8000u, smallcaps - 1}) TV_AddCommandVNUM(builder, n);
      TV_EndCommand(builder);
    }
    if (paint) tvd_buildfill(nullptr, builder, paint);
    for (const Glyph &g : chars) {
      if (g.gap) {
        TV_StartCommand(builder, TEXT_KERN, 1);
        TV_AddCommandSVNUM(builder, g.gap);
        TV_EndCommand(builder);
      }
      TV_AddCommandVNUM(builder, g.unicode);
    }
    uint32_t length = 0;
    uint8_t *string = TV_EndCommandString(builder, &length);
    const TVD_TextCommand record{72 * kPt, 720 * kPt, 0, static_cast<int32_t>(length), string};
    const TagItem tags[] = {{DRVTAG_TextLine, reinterpret_cast<uintptr_t>(&record)}, {TAG_END, 0}};
    const int16_t answer = fill ? pdf_filltext(nullptr, &writer_, tags) : pdf_stroketext(nullptr, &writer_, tags);
    TV_MFree(string);
    return answer;
  }

  // The object of the file that holds a needle, from its header on.
  std::string object(const std::string &needle) const {
    const std::string text = memory_.text();
    const size_t at = text.find(needle);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind(" obj\r\n", at);
    return text.substr(start, text.find("endobj", at) - start);
  }

  // The data of the stream object that the reference after a key names.
  std::string streamAfter(const std::string &key) const {
    const std::string text = memory_.text();
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    const std::string number = text.substr(at + key.size(), text.find(' ', at + key.size()) - at - key.size());
    const size_t header = text.find("\n" + number + " 0 obj\r\n");
    const size_t data = text.find("stream\r\n", header);
    if (header == std::string::npos || data == std::string::npos) return "";
    return text.substr(data + 8, text.find("endstream", data) - data - 8);
  }

  PDFWriter writer_{};
  MemoryFile memory_;
};

// --------------------------------------------------------------- fonts

TEST_F(PDFFonts, AStandardNameIsNotEmbeddedAndNamesItsStandardFont) {
  EXPECT_EQ(offer("Arial", TVD_PDFFONT_TRUETYPE, letters()), 1);
  EXPECT_EQ(offer("Arial", TVD_PDFFONT_TRUETYPE, letters()), 0) << "a font is written once";
  const std::string file = memory_.text();
  EXPECT_NE(file.find("/Type /Font\r\n/Subtype /Type1\r\n/BaseFont /Arial\r\n/Encoding /WinAnsiEncoding\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("/FontName /Helvetica\r\n"), std::string::npos);
  EXPECT_EQ(file.find("/FontFile"), std::string::npos);
  EXPECT_EQ(file.find("/ToUnicode"), std::string::npos) << "WinAnsi needs none";
  ASSERT_EQ(writer_.fonts.size(), 1u);
  EXPECT_EQ(writer_.fonts[0].number, 1u);
  EXPECT_EQ(writer_.fonts[0].used, 1);
  EXPECT_EQ(writer_.fonts[0].object->number, 1u);

  writer_.fontembedding = 2;  // FONTEMBEDDING ALL
  offer("Courier New", TVD_PDFFONT_TRUETYPE, letters());
  EXPECT_NE(object("/BaseFont /Courier#20New").find("/Subtype /TrueType"), std::string::npos);
  EXPECT_NE(object("/FontName /Courier").find("/FontFile2 "), std::string::npos);
  EXPECT_NE(memory_.text().find("/Length1 "), std::string::npos);
}

TEST_F(PDFFonts, ACharacterOutsideWinAnsiTakesTheFirstFreeCodeInAComposite) {
  std::vector<Char> chars = letters();
  chars.push_back({0x0100, 100, "Amacron"});
  ASSERT_EQ(offer("Foo Bar", TVD_PDFFONT_TRUETYPE, chars), 1);
  const std::string file = memory_.text();
  const std::string dictionary = object("/BaseFont /Foo#20Bar");
  EXPECT_NE(dictionary.find("/Subtype /Type0"), std::string::npos) << file;
  EXPECT_NE(dictionary.find("/DescendantFonts ["), std::string::npos);
  EXPECT_NE(file.find("/Subtype /CIDFontType2\r\n"), std::string::npos);
  EXPECT_NE(file.find("/CIDToGIDMap "), std::string::npos);
  EXPECT_NE(file.find("/Type /CMap\r\n/CMapName /Foo#20Bar+I\r\n"), std::string::npos);
  EXPECT_NE(file.find("<00> <FF> 0\r\n"), std::string::npos) << "one-byte codes";
  // Codes 1 to 255 less the five WinAnsi leaves undefined: 250 codes, in
  // blocks of 100, 100 and 50.
  EXPECT_NE(file.find("100 beginbfchar\r\n<01> <0100>\r\n"), std::string::npos);
  EXPECT_NE(file.find("endbfchar\r\n50 beginbfchar\r\n"), std::string::npos);
  // The map gives code 1 the glyph of U+0100, and code 0x41 that of A.
  const std::string bytes = streamAfter("/CIDToGIDMap ");
  ASSERT_GE(bytes.size(), 0x42u * 2) << file;
  EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 100);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x41 * 2 + 1]), 36);

  ASSERT_EQ(line("Foo Bar", 12 * kPt, glyphs(U"A\u0100")), 1);
  EXPECT_NE(writer_.content.find("(A\\001)Tj"), std::string::npos) << writer_.content;
}

TEST_F(PDFFonts, AOneByteCharacterOutsideWinAnsiIsWrittenInTheLowestCodeItWasGiven) {
  // U+0081 has no WinAnsi code: listed twice, it takes the first two free
  // codes, and text shows it in the first.
  std::vector<Char> chars = letters();
  chars.push_back({0x0081, 100, "uni0081"});
  chars.push_back({0x0081, 101, "uni0081.alt"});
  ASSERT_EQ(offer("Low", TVD_PDFFONT_TRUETYPE, chars), 1);
  ASSERT_EQ(line("Low", 12 * kPt, glyphs(U"A\u0081B")), 1);
  EXPECT_NE(writer_.content.find("(A\\001B)Tj"), std::string::npos) << writer_.content;
}

TEST_F(PDFFonts, NamesAndEncodingsOfSimpleAndTwoByteFonts) {
  char out[64];
  const struct {
    const char *name, *escaped;
  } names[] = {{"Foo Bar", "Foo#20Bar"},
               {"Caf\xE9", "Caf#E9"},
               {"a(b)/c%[x]", "a#28b#29#2Fc#25#5Bx#5D"},
               {"Plain-Name_1", "Plain-Name_1"}};
  for (const auto &row : names) EXPECT_STREQ(pdf_convertstring(out, sizeof out, row.name), row.escaped);
  EXPECT_STREQ(pdf_convertstring(out, 6, "Foo Bar"), "Foo") << "cut, never overrun";

  // A Type 1 font names its character outside WinAnsi in its differences.
  std::vector<Char> chars = letters();
  chars.push_back({0x0100, 100, "Amacron"});
  chars.push_back({0x0101, 101, "amacron"});
  offer("Serif", TVD_PDFFONT_TYPE1, chars);
  EXPECT_NE(memory_.text().find("/Differences [1 /Amacron /amacron]"), std::string::npos) << memory_.text();
  EXPECT_NE(object("/BaseFont /Serif").find("/Subtype /Type1"), std::string::npos);
  EXPECT_NE(memory_.text().find("/Length2 "), std::string::npos);

  // 300 characters outside WinAnsi need codes past 255: two bytes a code.
  std::vector<Char> many = letters();
  for (uint32_t i = 0; i < 300; ++i) many.push_back({0x0400 + i, 200 + i, "g" + std::to_string(i)});
  offer("Wide", TVD_PDFFONT_TRUETYPE, many);
  const std::string file = memory_.text();
  EXPECT_NE(object("/BaseFont /Wide").find("/Subtype /Type0"), std::string::npos);
  EXPECT_NE(file.find("<0000> <FFFF> 0\r\n"), std::string::npos);
  EXPECT_NE(file.find("<0041> <0041>"), std::string::npos) << "ToUnicode of two-byte codes";
  // Tw reaches no blank of two-byte codes: a wide blank is an adjustment.
  ASSERT_EQ(line("Wide", 12 * kPt, glyphs(U"A B", 0, kPt / 5)), 1);
  EXPECT_NE(writer_.content.find("0 Tc 0 Tw [<00410020>-16.66<0042>]TJ"), std::string::npos) << writer_.content;
}

TEST_F(PDFFonts, CIDKeyedFontsWriteGlyphIndicesAndMapThemBack) {
  std::vector<Char> chars = {{'A', 36, ""}, {'B', 37, ""}};
  offer("Kana", 6, chars);
  const std::string file = memory_.text();
  EXPECT_NE(object("/BaseFont /Kana").find("/Encoding /Identity-H"), std::string::npos) << file;
  EXPECT_NE(file.find("/W [36 [0 0]]"), std::string::npos);
  EXPECT_NE(file.find("<0024> <0041>\r\n<0025> <0042>\r\n"), std::string::npos) << "keyed by glyph";
  ASSERT_EQ(line("Kana", 12 * kPt, glyphs(U"AB")), 1);
  EXPECT_NE(writer_.content.find("<00240025>Tj"), std::string::npos) << writer_.content;
}

TEST_F(PDFFonts, AFontStreamThatCannotBeBuiltFailsTheExport) {
  OS_TestFailAllocationsAfter(0);
  offer("Broken", TVD_PDFFONT_TRUETYPE, letters(), std::string(4000, 'x'));
  OS_TestFailAllocationsAfter(-1);
  EXPECT_TRUE(writer_.failed);
}

// ---------------------------------------------------------------- text

// Each row: the lines sent (all in "Serif" at 12 pt unless said), and
// what the content must hold and lack.
struct TextCase {
  const char *what;
  std::vector<std::vector<Glyph>> lines;
  std::vector<std::string> holds, lacks;
  uint32_t width = 10000, italic = 0, smallcaps = 0;
  int32_t angle = 0;
  bool fill = true;
};

TEST_F(PDFFonts, LinesWriteTheirStateOnceAndSpacingAsLittleAsTheyCan) {
  std::vector<Char> chars = letters();
  for (uint32_t c : {U' ', U'(', U')', U'\\', U'\u00E9', U'a', U'f', U'i'}) chars.push_back({c, c, ""});
  offer("Serif", TVD_PDFFONT_TYPE1, chars);
  const int32_t tenth = kPt / 10;
  // -0.12 pt between A and V, nothing elsewhere.
  const std::vector<Glyph> kerned = {{'A', 0}, {'V', -3 * kPt / 25}, {'A', 0}, {'B', 0}};
  const TextCase cases[] = {
      {"same font twice",
       {glyphs(U"AB"), glyphs(U"CD")},
       {"BT\r\n/F1 12 Tf\r\n100 Tz\r\n0 Tr\r\n/Fs1 gs\r\n/DeviceGray cs 0 g\r\n72 72 Td\r\n0 Tc 0 Tw (AB)Tj\r\nET\r\n"
        "BT\r\n0 Tr\r\n/Fs1 gs\r\n0 g\r\n72 72 Td\r\n(CD)Tj\r\nET\r\n"},
       {}},
      {"uniform spacing",
       {glyphs(U"ABC", tenth), glyphs(U"ABC", tenth)},
       {"0.1 Tc 0 Tw (ABC)Tj\r\n", "72 72 Td\r\n(ABC)Tj"},
       {"TJ"}},
      {"justified blanks", {glyphs(U"A B", 0, 2 * tenth)}, {"0 Tc 0.2 Tw (A B)Tj\r\n"}, {"TJ"}},
      {"one kern", {kerned}, {"0 Tc 0 Tw [(A)10(VAB)]TJ\r\n"}, {}},
      {"kern at half width", {kerned}, {"50 Tz", "[(A)20(VAB)]TJ\r\n"}, {}, 5000},
      {"italic slant", {glyphs(U"A")}, {"1 0 0.17365 0.98481 72 72 Tm\r\n"}, {"Td"}, 10000, 2},
      {"escapes", {glyphs(U"(\\)\u00E9")}, {"(\\050\\134\\051\\351)Tj"}, {}},
      {"ligature without code", {glyphs(U"\uFB01")}, {"(fi)Tj"}, {}},
      {"small capitals", {glyphs(U"aB")}, {"(AB)Tj"}, {}, 10000, 0, 1},
      {"rotated", {glyphs(U"A")}, {"0.86603 0.5 -0.5 0.86603 72 72 Tm\r\n"}, {}, 10000, 0, 0, 30000},
      {"outlined", {glyphs(U"A")}, {"1 Tr\r\n"}, {"0 Tr"}, 10000, 0, 0, 0, false},
  };
  for (const TextCase &c : cases) {
    writer_.content.clear();
    writer_.textcache.clear();
    for (const auto &chars : c.lines)
      ASSERT_EQ(line("Serif", 12 * kPt, chars, c.width, c.italic, c.smallcaps, c.angle, c.fill), 1);
    for (const std::string &text : c.holds)
      EXPECT_NE(writer_.content.find(text), std::string::npos) << c.what << ": " << text << "\n" << writer_.content;
    for (const std::string &text : c.lacks)
      EXPECT_EQ(writer_.content.find(text), std::string::npos) << c.what << ": " << text << "\n" << writer_.content;
  }
  EXPECT_EQ(writer_.procset, PDFPROCSET_PDF | PDFPROCSET_TEXT);
  ASSERT_EQ(line("Serif", 12 * kPt, glyphs(U"AB")), 1);
}

// Lines of one font in turn in two colours (grey levels on this writer),
// filled and outlined: each takes its own paint, whatever the line before
// it had.
TEST_F(PDFFonts, EachLineTakesItsOwnPaint) {
  offer("Serif", TVD_PDFFONT_TYPE1, letters());
  auto solid = [](uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
    TVD_FillAttr fill{};
    fill.style = TVD_FILL_SOLID;
    TVD_ColorAttr &colour = fill.colors[0];
    colour.model = TVD_MODEL_CMYK;
    colour.model_values.values[0] = colour.c = c;
    colour.model_values.values[1] = colour.m = m;
    colour.model_values.values[2] = colour.y = y;
    colour.model_values.values[3] = colour.k = k;
    colour.tint = colour.definitiontint = 10000;
    return fill;
  };
  const TVD_FillAttr red = solid(0, 10000, 10000, 0), grey = solid(0, 0, 0, 5000);
  const struct {
    const TVD_FillAttr *paint;
    bool fill;
    const char *colour;
  } lines[] = {{&red, true, "0.3 g\r\n"}, {&red, true, "0.3 g\r\n"},  {&grey, true, "0.5 g\r\n"},
               {&red, true, "0.3 g\r\n"}, {&red, false, "0.3 G\r\n"}, {&grey, false, "0.5 G\r\n"},
               {&grey, true, "0.5 g\r\n"}};
  for (const auto &l : lines) {
    writer_.content.clear();
    ASSERT_EQ(line("Serif", 12 * kPt, glyphs(U"AB"), 10000, 0, 0, 0, l.fill, l.paint), 1);
    EXPECT_NE(writer_.content.find(l.colour), std::string::npos) << l.colour << "\n" << writer_.content;
  }
}

TEST_F(PDFFonts, ALineWithoutAWrittenFontFailsTheExportNamingTheFace) {
  EXPECT_EQ(line("Lost Face", 12 * kPt, glyphs(U"AB")), 0);
  EXPECT_TRUE(writer_.failed);
  ASSERT_NE(writer_.errortext, nullptr);
  EXPECT_NE(std::string(writer_.errortext).find("Lost Face"), std::string::npos) << writer_.errortext;
  EXPECT_EQ(writer_.content, "") << "nothing of the line is written";

  // Once a font is written, a line of another face falls back to it.
  writer_.failed = false;
  offer("Serif", TVD_PDFFONT_TYPE1, letters());
  EXPECT_EQ(line("Lost Face", 12 * kPt, glyphs(U"AB")), 1);
  EXPECT_NE(writer_.content.find("/F1 12 Tf"), std::string::npos);
}

// -------------------------------------------------- through the display

// What the PDF output sends, routed to the font and text handlers.
int16_t route(TVD_Output *output, void *data, uint32_t command, const TagItem *tags) {
  auto *writer = static_cast<PDFWriter *>(data);
  switch (command) {
    case TVD_CMD_DOWNLOADFONTQ: return pdf_downloadfontq(output, writer, tags);
    case TVD_CMD_DOWNLOADFONT: return pdf_downloadfont(output, writer, tags);
    case TVD_CMD_FILLTEXT: return pdf_filltext(output, writer, tags);
    case TVD_CMD_STROKETEXT: return pdf_stroketext(output, writer, tags);
    default: return 1;
  }
}

class PDFTextPath : public ComposeTest {
 protected:
  // Composes the text in a frame and writes page 1 as a PDF file: the
  // frame drawn through a PDF output twice, gathering and then drawing, as
  // the export draws every page.
  bool writeFile(const std::string &name, const std::u32string &text) {
    article = VLM_CreateArticle(&document->le, nullptr);
    Object *frame = article ? this->frame("1 1 6 3") : nullptr;
    if (!frame) return false;
    setText(TextStream().size(12 * kPt).chars(text));
    if (VLM_FormatTextContainer(page1, article, nullptr) != 1) return false;
    Container *container = containerOf(frame);
    if (!container) return false;
    ContainerView view = viewOf(frame, *container);

    MemoryFile memory;
    PDFWriter writer{};
    writer.app = vlmApp;
    writer.file = memory.file();
    writer.fontembedding = 1;
    writer.compression = PDFCOMPRESS_FLATE;
    pdf_init(&writer);
    VLM_GetPageDimensions(page1, &writer.pagerect);
    writer.pagebox = writer.pagerect;
    writer.layoutelement = &document->le;
    pdf_writestring(&writer, "%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n");
    PDFObjectRef *catalog = pdf_createobj(&writer), *pages = pdf_createobj(&writer), *page = pdf_createobj(&writer),
                 *contents = pdf_createobj(&writer);
    TVD_Output *pdf =
        TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, route, OUTATTR_PDFUserData, &writer, TAG_END);
    if (!pdf) return false;
    const CBBox &r = writer.pagerect;
    for (int32_t disabled : {1, 0}) {
      TVD_SetOutputAttr(pdf, OUTATTR_Disabled, disabled, TAG_END);
      writer.hascontent = !disabled;
      TVD_BeginTileOutput(pdf, BRKTAG_Left, r.left, BRKTAG_Top, r.top, BRKTAG_Right, r.right, BRKTAG_Bottom, r.bottom,
                          TAG_END);
      PositionStruct *p = VLM_CreatePositionStruct(pdf, &view);
      if (p) RefreshLTable(p);
      VLM_FreePositionStruct(p);
      TVD_EndTileOutput(pdf);
    }
    TVD_CloseOutput(pdf);
    content = writer.content;

    auto ref = [](const PDFObjectRef *o) { return std::to_string(o->number) + " 0 R"; };
    pdf_beginobj(&writer, catalog, PDFOBJ_DICTIONARY);
    pdf_writeline(&writer, ("/Type /Catalog /Pages " + ref(pages)).c_str());
    pdf_endobj(&writer, catalog, PDFOBJ_DICTIONARY);
    pdf_beginobj(&writer, pages, PDFOBJ_DICTIONARY);
    pdf_writeline(&writer, ("/Type /Pages /Kids [" + ref(page) + "] /Count 1").c_str());
    pdf_endobj(&writer, pages, PDFOBJ_DICTIONARY);
    std::string fonts;
    for (const PDFResource &font : writer.fonts)
      if (font.used && font.object) fonts += "/F" + std::to_string(font.number) + " " + ref(font.object) + " ";
    pdf_beginobj(&writer, page, PDFOBJ_DICTIONARY);
    pdf_writeline(&writer, ("/Type /Page /Parent " + ref(pages) + " /Resources << /Font << " + fonts +
                            ">> >> /MediaBox [0 0 " + std::to_string((r.right - r.left) / kPt) + " " +
                            std::to_string((r.bottom - r.top) / kPt) + "] /Contents " + ref(contents))
                               .c_str());
    pdf_endobj(&writer, page, PDFOBJ_DICTIONARY);
    pdf_beginobj(&writer, contents, PDFOBJ_DICTIONARY);
    pdf_endobj_stringstream(&writer, contents, writer.content.c_str());
    const uint32_t xref = TV_GetFilePos(writer.file);
    pdf_writeline(&writer, "xref");
    pdf_writeline(&writer, ("0 " + std::to_string(writer.counter + 1)).c_str());
    pdf_writeline(&writer, "0000000000 65535 f");
    for (const PDFObjectRef &o : writer.objects) pdf_writelinef(&writer, "%010u 00000 n", o.offset);
    pdf_writeline(
        &writer, ("trailer << /Size " + std::to_string(writer.counter + 1) + " /Root " + ref(catalog) + " >>").c_str());
    pdf_writeline(&writer, ("startxref\r\n" + std::to_string(xref) + "\r\n%%EOF").c_str());
    const bool ok = !writer.failed;
    pdf_cleanup(&writer);
    std::ofstream(path(name), std::ios::binary) << memory.text();
    return ok;
  }

  std::string content;
};

TEST_F(PDFTextPath, ComposedTextReachesTheFileWithItsFontEmbedded) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";               // fonts-dejavu-core
  const std::string nimbus = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";  // fonts-urw-base35
  // Each row: the font file, the text, what pdffonts lists of the font
  // (PostScript name and kind), and what the content holds (the font's own
  // kerns may split the string into a TJ array).
  const struct {
    std::string file;
    std::u32string text;
    const char *postscript, *kind, *content;
  } rows[] = {
      {dejavu, U"Hello, world. (\u00C9t\u00E9)", "DejaVuSans", "TrueType", "\\050\\311t\\351\\051)"},
      {dejavu, U"Tab \u0100", "DejaVuSans", "CID TrueType", "Tab \\001)"},
      {nimbus, U"Hello, world. \u0100", "NimbusRoman-Regular", "Type 1C", ". \\001)"},
  };
  const bool tools = haveCommand("qpdf") && haveCommand("pdffonts") && haveCommand("pdftotext");
  int checked = 0;
  for (const auto &row : rows) {
    const std::string face = addFont(row.file);
    if (face.empty()) continue;
    fontName = face;
    const std::string name = "row" + std::to_string(checked) + ".pdf";
    ASSERT_TRUE(writeFile(name, row.text)) << row.file;
    EXPECT_NE(content.find("/F1 12 Tf"), std::string::npos) << content;
    EXPECT_NE(content.find(row.content), std::string::npos) << content;
    ++checked;
    if (!tools) continue;
    const std::string file = path(name);
    EXPECT_EQ(std::system(("qpdf --check \"" + file + "\" >/dev/null 2>&1").c_str()), 0) << row.file;
    const std::string fonts = commandOutput("pdffonts \"" + file + "\" 2>&1");
    EXPECT_NE(fonts.find(std::string(row.postscript) + " "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(std::string(" ") + row.kind + " "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" yes "), std::string::npos) << "embedded: " << fonts;
    std::string utf8;
    for (char32_t c : row.text) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    EXPECT_NE(commandOutput("pdftotext \"" + file + "\" - 2>&1").find(utf8), std::string::npos) << utf8;
  }
  if (checked == 0) GTEST_SKIP() << "neither DejaVu Sans nor Nimbus Roman is installed";
  if (!tools) GTEST_SKIP() << "qpdf, pdffonts or pdftotext is missing: the files were not read back";
}

// ------------------------------------------------------ through ExportPDF

// What a page's content shows of its text: each text-showing operator's
// characters with the fill and the graphics state in force, as the page's
// own content sets them: a reader starts every page from the defaults.
struct Shown {
  std::string text, fill, state;
};

std::vector<Shown> shownText(const std::string &content) {
  struct Paint {
    std::string space = "/DeviceGray", fill = "0 g", state;
  };
  std::vector<Shown> shown;
  std::vector<Paint> saved;
  Paint now;
  std::vector<std::string> operands;
  std::string characters;  // of the string operands since the last operator
  const auto delimiter = [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || std::strchr("()[]<>/%", c) != nullptr;
  };
  size_t at = 0;
  while (at < content.size()) {
    const char c = content[at];
    if (std::isspace(static_cast<unsigned char>(c)) || c == '[' || c == ']') {
      ++at;
    } else if (c == '%') {
      at = std::min(content.find('\n', at), content.size());
    } else if (c == '(') {
      for (int depth = 0; ++at < content.size();) {
        const char d = content[at];
        if (d == '\\' && at + 1 < content.size()) {
          size_t digits = 0;
          int value = 0;
          for (; digits < 3 && at + 1 < content.size() && content[at + 1] >= '0' && content[at + 1] <= '7'; ++digits)
            value = value * 8 + (content[++at] - '0');
          characters += digits ? static_cast<char>(value) : content[++at];
        } else if (d == ')' && depth-- == 0) {
          break;
        } else {
          depth += d == '(';
          characters += d;
        }
      }
      ++at;
    } else {
      size_t end = at + 1;
      while (end < content.size() && !delimiter(content[end])) ++end;
      const std::string word = content.substr(at, end - at);
      at = end;
      if (word[0] == '/' || word[0] == '-' || word[0] == '.' || std::isdigit(static_cast<unsigned char>(word[0]))) {
        operands.push_back(word);
        continue;
      }
      std::string values;
      for (const std::string &operand : operands) values += operand + " ";
      if (word == "q") {
        saved.push_back(now);
      } else if (word == "Q" && !saved.empty()) {
        now = saved.back();
        saved.pop_back();
      } else if (word == "cs" && !operands.empty()) {
        now.space = operands.back();
      } else if (word == "g" || word == "rg" || word == "k") {
        now.space = word == "g" ? "/DeviceGray" : word == "rg" ? "/DeviceRGB" : "/DeviceCMYK";
        now.fill = values + word;
      } else if (word == "sc" || word == "scn") {
        now.fill = now.space + " " + values + word;
      } else if (word == "gs" && !operands.empty()) {
        now.state = operands.back();
      } else if (word == "Tj" || word == "TJ" || word == "'" || word == "\"") {
        shown.push_back({characters, now.fill, now.state});
      }
      operands.clear();
      characters.clear();
    }
  }
  return shown;
}

// One page of qpdf's QDF form of a file: its content, and the names of
// the graphics states its resources list.
struct PageRead {
  std::string content;
  std::set<std::string> states;
};

PageRead pageOf(const std::string &qdf, int number) {
  PageRead page;
  const std::string n = std::to_string(number);
  const size_t object = qdf.find("%% Page " + n + "\n");
  const size_t states = qdf.find("/ExtGState <<", object);
  if (object != std::string::npos && states < qdf.find("endobj", object)) {
    std::istringstream names(qdf.substr(states + 13, qdf.find(">>", states) - states - 13));
    for (std::string word; names >> word;)
      if (word[0] == '/') page.states.insert(word);
  }
  const size_t contents = qdf.find("%% Contents for page " + n + "\n");
  const size_t stream = qdf.find("stream\n", contents);
  if (contents != std::string::npos && stream != std::string::npos)
    page.content = qdf.substr(stream + 7, qdf.find("endstream", stream) - stream - 7);
  return page;
}

class PDFTextExport : public ComposeTest {};

// Text in two colours, a run of one of them crossing from page 1 to page 2
// behind which page 2 first fills a half-opaque box: every line of either
// page shows its text in its own colour, as that page's content sets it,
// through a graphics state of that page's resources. A line filled as the
// line before writes the same fill again, and a new page sets it afresh.
TEST_F(PDFTextExport, EachPageSetsTheFillItsTextIsPaintedWith) {
  Object *first = frame("1 1 3 1.5");
  ASSERT_NE(first, nullptr);
  Object *under = drawBox("1 1 3 2 PAGE 2");
  Object *second = drawBox("1 1 3 2 PAGE 2");
  ASSERT_TRUE(under && second);
  ASSERT_TRUE(VLM_AddContainer(article, second, nullptr, nullptr));
  setText(TextStream()
              .size(12 * kPoint)
              .chars(U"red red red red red red")
              .paragraph()
              .chars(U"blue blue blue blue blue blue blue blue blue blue blue blue blue blue blue blue")
              .paragraph()
              .chars(U"red red"));
  const std::string frameId = std::to_string(first->id), box = " OBJECTID " + std::to_string(under->id);
  const std::string file = path("two colours.pdf");
  const std::string red = "0 1 1 0 k", blue = "1 1 0 0 k";
  // All red, then the second paragraph (the caret a line down, the
  // selection to the paragraph's end) blue.
  for (const std::string &line : {"Filled ON" + box,
                                  "SetColor CMYK 0 0 100 0 FILL" + box,
                                  "SetColorBlend SOLID 50" + box,
                                  "SelectText INOBJECT " + frameId,
                                  std::string("SelectText ALL"),
                                  std::string("BeginCommandCapture"),
                                  std::string("SetColor CMYK 0 100 100 0 FILL TEXT"),
                                  std::string("EndCommandCapture"),
                                  "SelectText INOBJECT " + frameId,
                                  std::string("TextCursor DOWN"),
                                  std::string("TextCursor EOP EXTEND"),
                                  std::string("BeginCommandCapture"),
                                  std::string("SetColor CMYK 100 100 0 0 FILL TEXT"),
                                  std::string("EndCommandCapture"),
                                  "SelectText INOBJECT " + frameId,
                                  std::string("TextCursor EOA"),
                                  std::string("TextCursor BOP EXTEND"),
                                  std::string("BeginCommandCapture"),
                                  std::string("SetColorBlend SOLID 50 FILL TEXT"),
                                  std::string("EndCommandCapture"),
                                  "ExportPDF FILE \"" + file + "\""})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  if (!haveCommand("qpdf")) GTEST_SKIP() << "qpdf is not installed: the file was not read back";
  EXPECT_EQ(std::system(("qpdf --check \"" + file + "\" >/dev/null 2>&1").c_str()), 0);
  const std::string qdf = commandOutput("qpdf --qdf --object-streams=disable \"" + file + "\" - 2>/dev/null");
  std::vector<std::string> colours[2];  // of each page's lines in turn
  for (int number : {1, 2}) {
    SCOPED_TRACE("page " + std::to_string(number));
    const PageRead page = pageOf(qdf, number);
    const std::vector<Shown> shown = shownText(page.content);
    EXPECT_FALSE(shown.empty()) << page.content;
    for (const Shown &line : shown) {
      const bool isRed = line.text.find("red") != std::string::npos;
      const bool isBlue = line.text.find("blue") != std::string::npos;
      ASSERT_NE(isRed, isBlue) << "one colour a line: " << line.text;
      EXPECT_EQ(line.fill, isRed ? red : blue) << line.text << "\n" << page.content;
      EXPECT_EQ(page.states.count(line.state), 1u) << line.state << " is not among the page's resources";
      colours[number - 1].push_back(isRed ? "red" : "blue");
    }
  }
  ASSERT_FALSE(colours[0].empty() || colours[1].empty());
  EXPECT_EQ(colours[0].front(), "red");
  EXPECT_EQ(colours[0].back(), "blue") << "the blue run ends page 1";
  EXPECT_EQ(colours[1].front(), "blue") << "and goes on on page 2";
  EXPECT_EQ(colours[1].back(), "red");
}

}  // namespace
}  // namespace pdftext_test
