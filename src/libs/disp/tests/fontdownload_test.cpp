// Font download to vector outputs: the characters a job records in each
// face, the offer of faces to the tests' PDF callback and PostScript
// driver, the PostScript programs of every kind (rendered by Ghostscript
// where it is installed) and the PDF programs with their descriptions.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorOS_testing.h"
#include "glyph_fixture.h"
#include "output_fixture.h"

namespace {

using namespace fonttest;

// Sizes count 25,400 to the point.
constexpr int32_t kTwelvePoints = 304800;
// One typeface in three wrappings. The plain and the PFB file hold the same three parts, of 896,
// 102,573 and 532 bytes, so tests can expect the same lengths from both; the OpenType file carries
// CFF outlines.
const fs::path kNimbusT1 = kType1 / "NimbusSans-Regular.t1";
const fs::path kNimbusPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";  // fonts-urw-base35
const fs::path kNimbusOtf = kOpenType / "NimbusSans-Regular.otf";
const fs::path kDejaVuSans = kDejaVu / "DejaVuSans.ttf";

// The tests' PDF writer: it logs every command, answers DownloadFontQ as
// told and keeps what the last DownloadFont brought, whose program is
// freed when the call returns.
struct Receiver {
  // With 1 the question is followed by DownloadFont; with 0 the offer ends there, although the
  // characters have been named by then.
  int16_t answer = 1;
  std::vector<std::string> log;
  std::string program;
  // The raw tag values of the last DownloadFont. Pointers among them may be compared after the
  // call, but not followed. Reading a missing tag with [] adds it as 0, so tests ask count when a
  // tag must be absent.
  std::map<uint32_t, uintptr_t> tags;
  // Filled only when a download brings a box, so after one without it the numbers of an earlier
  // download are still here.
  std::vector<int16_t> box;
  std::vector<uint32_t> commands;
  std::string text;  // the command string of the last FillText
};

int16_t receive(TVD_Output *output, void *user, uint32_t command, const TagItem *tags) {
  auto &receiver = *static_cast<Receiver *>(user);
  receiver.log.push_back(joblog::line(output->app, command, "pdf", tags));
  receiver.commands.push_back(command);
  // The command string is copied by its length, as nothing here relies on a zero at its end.
  if (command == TVD_CMD_FILLTEXT)
    if (const auto *line = reinterpret_cast<const TVD_TextCommand *>(joblog::tagValue(tags, DRVTAG_TextLine)))
      receiver.text.assign(reinterpret_cast<const char *>(line->string), size_t(line->length));
  // Only the question is answered as the test wishes; every other command reports success, so that
  // a refusal stays a refusal of the font.
  if (command == TVD_CMD_DOWNLOADFONTQ) return receiver.answer;
  if (command != TVD_CMD_DOWNLOADFONT) return 1;
  // Emptied first, so that a tag of the previous download cannot pass for one of this download.
  receiver.tags.clear();
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) receiver.tags[item->ti_Tag] = item->ti_Data;
  const auto *record = reinterpret_cast<const TVD_FontDownload *>(receiver.tags[DRVTAG_FontDownload]);
  // The program is copied by its length, since font programs contain zero bytes.
  receiver.program.assign(reinterpret_cast<const char *>(record->program), record->length);
  if (receiver.tags.count(DRVTAG_PDFFontBox)) {
    const auto *box = reinterpret_cast<const int16_t *>(receiver.tags[DRVTAG_PDFFontBox]);
    receiver.box.assign(box, box + 4);
  }
  return 1;
}

// Each byte goes through uint8_t before it is shifted. A plain char can be negative, and 0x80
// would then fill all the higher bits. The caller must make sure that four bytes follow the
// position.
uint32_t bigEndian32(std::string_view bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}
uint16_t bigEndian16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]));
}

// What the directory of an sfnt file says.
struct Directory {
  // The three search fields follow from the number of tables. For nine, the greatest power of two
  // within it is 8, so searchRange is 8 x 16 = 128, entrySelector is 3 and rangeShift is 9 x 16 -
  // 128 = 16.
  uint16_t tables, searchRange, entrySelector, rangeShift;
  std::vector<std::string> tags;
  bool operator==(const Directory &) const = default;
};

Directory directoryOf(std::string_view file) {
  Directory d{bigEndian16(file, 4), bigEndian16(file, 6), bigEndian16(file, 8), bigEndian16(file, 10), {}};
  // Table records are 16 bytes long and start at byte 12, behind the header. Each begins with its
  // four-byte tag.
  for (uint16_t i = 0; i < d.tables; ++i) d.tags.emplace_back(file.substr(12 + 16 * i, 4));
  return d;
}

// Adds the file's big-endian words and lets the sum wrap at 32 bits. A font file whose checksum
// adjustment is right comes to 0xB1B0AFBA, so one number checks all tables at once. Bytes left
// over after the last whole word are not counted.
uint32_t fileSum(std::string_view file) {
  uint32_t sum = 0;
  for (size_t at = 0; at + 4 <= file.size(); at += 4) sum += bigEndian32(file, at);
  return sum;
}

// The glyph count of a font file in memory; -1 when FreeType cannot open it.
long glyphsOf(const std::string &file) {
  FT_Library library;
  if (FT_Init_FreeType(&library)) return -1;
  FT_Face face;
  long glyphs = -1;
  // FreeType reads from the string's own memory and does not copy it, so the face has to be closed
  // before the string goes away.
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(file.data()), FT_Long(file.size()), 0, &face) ==
      0) {
    glyphs = face->num_glyphs;
    FT_Done_Face(face);
  }
  // The library goes last, after the face it opened.
  FT_Done_FreeType(library);
  return glyphs;
}

// The strings of a Type 42 program's /sfnts array, each without the zero
// byte that ends it.
std::vector<std::string> sfntStrings(std::string_view program) {
  std::vector<std::string> strings;
  size_t at = program.find("/sfnts [");
  const size_t end = program.find("] def", at);
  // A missing bracket gives the greatest size_t, which is not below end, so the loop also stops
  // when the program has no array or no further string.
  while ((at = program.find('<', at)) < end) {
    const size_t close = program.find('>', at);
    std::string bytes;
    // Holds the first digit of a byte until the second arrives; -1 means that none is waiting.
    // Line breaks between the digits do not disturb the pairing.
    int high = -1;
    for (char c : program.substr(at + 1, close - at - 1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
      // Clearing bit 0x20 turns a small letter into its capital, so both spellings of a digit
      // count: a becomes A and gives 10.
      const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c & ~0x20) - 'A' + 10;
      if (high < 0) {
        high = v;
      } else {
        bytes += static_cast<char>(high << 4 | v);
        high = -1;
      }
    }
    if (!bytes.empty()) bytes.pop_back();
    strings.push_back(bytes);
    at = close;
  }
  return strings;
}

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  // A line break at the very end does not produce an empty last line, so the number of lines
  // equals the number of written rows.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The kind of a PostScript program by its first line.
std::string kindOf(std::string_view program) {
  // A Type 3 program is known by its opening definition, since it has no %! header line like the
  // others.
  if (program.starts_with("%!PS-TrueTypeFont")) return "Type 42";
  if (program.starts_with("/BuildCharDict")) return "Type 3";
  if (program.starts_with("%!PS-AdobeFont") || program.starts_with("%!FontType1")) return "Type 1";
  return program.empty() ? "none" : "other";
}

// The three parts of NimbusSans-Regular as its PFB file's segments or its
// plain file hold them.
std::string type1Payloads(const fs::path &file) {
  const std::string bytes = readFile(file);
  if (file != kNimbusPfb) return bytes;
  // Each segment has a header of six bytes. The text starts at 6 and ends at 902, the binary part
  // starts at 908 and ends at 103,481, and the last part starts at 103,487.
  return bytes.substr(6, 896) + bytes.substr(908, 102573) + bytes.substr(103487, 532);
}

class FontDownloadTest : public GlyphTest {
 protected:
  FontDownloadTest() : GlyphTest(kTestPrinters) {}

  void SetUp() override {
    GlyphTest::SetUp();
    // The pointer is looked up in the current display context, so restart has to look it up again.
    postscript = driverNamed(display, "PostScript");
    ASSERT_NE(postscript, nullptr);
  }

  // The entry of a font file read from a folder of its own.
  TVD_FontEntry *faceOf(const fs::path &file) {
    // The folder carries the whole file name with its extension. By the stem alone, the three
    // NimbusSans-Regular files would end up in one folder.
    const fs::path folder = folderOf(file.filename().string(), {file});
    addFolder(folder);
    return byFile(folder / file.filename());
  }

  // A measuring output whose current font is the face of `file`; NULL
  // when there is none.
  TVD_Output *measuring(const fs::path &file) {
    TVD_Output *o = special();
    TVD_FontEntry *entry = faceOf(file);
    EXPECT_NE(entry, nullptr) << file;
    if (!o || !entry) return nullptr;
    font(o, entry->name);
    // currentfont does the actual selecting; font only states the wish. A caller that gets an
    // output may therefore use its glyphdata at once.
    return currentfont(o) ? o : nullptr;
  }

  // A new display context with nothing of the last one's catalogue.
  void restart() {
    // Entries, font data and the driver pointer of the old context must not be used after this.
    // Tests call it between cases, so that recorded characters and stored programs do not carry
    // over.
    TVD_DisplayExit(display);
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
    postscript = driverNamed(display, "PostScript");
  }

  TVD_Output *openPDF(Receiver &receiver) {
    // The output keeps the receiver's address as its user data, so the receiver must be alive
    // whenever a command goes out.
    TVD_Output *o =
        TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, receive, OUTATTR_PDFUserData, &receiver, TAG_END);
    EXPECT_NE(o, nullptr);
    return o;
  }

  // A PostScript printer writing its own file, whose driver takes the font
  // formats given.
  TVD_Output *openPostScript(uint32_t formats) {
    display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
    TV_strcpy(display->printsetup.drivername, "PostScript");
    // The driver's prepared answers. answerCount must cover exactly the slots filled here, and all
    // of this has to stand before the output is opened.
    postscript->answers[0] = {DRVTAG_OwnFile, 1};
    postscript->answers[1] = {DRVTAG_PaperWidth, 11906000};
    postscript->answers[2] = {DRVTAG_PaperHeight, 16838000};
    postscript->answerCount = 3;
    postscript->fontFormats = formats;
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
    EXPECT_NE(o, nullptr);
    return o;
  }

  // A job's two passes over a text in a face: the collecting pass records
  // its characters, the drawing pass selects the face again and offers it.
  glyphdata *offer(TVD_Output *o, const TVD_FontEntry *entry, std::u32string_view text) {
    // While the output is disabled, selecting a face offers nothing, so the characters can be
    // gathered before a program is built from them.
    o->enabled = 0;
    font(o, entry->name, kTwelvePoints);
    if (!currentfont(o)) return nullptr;
    for (char32_t c : text) usescharacter(o, o->glyphdata->fontdata, c);
    o->enabled = 1;
    // Without this the face would still be the current one, and the next currentfont would have no
    // reason to select it again and make the offer.
    closecurrentfont(o);
    return currentfont(o) ? o->glyphdata : nullptr;
  }

  // The PostScript program the face's font data keeps for the job.
  static std::string storedProgram(const glyphdata *data) {
    const fontdata &tables = *data->fontdata;
    return tables.fontprogram
               ? std::string(reinterpret_cast<const char *>(tables.fontprogram), tables.fontprogramlength)
               : std::string();
  }

  TestPrinter *postscript = nullptr;
};

// The lines of DownloadFontQ and DownloadFont a driver logged since the
// last call.
std::vector<std::string> downloadLines(const fs::path &log) {
  std::vector<std::string> lines;
  for (const std::string &line : linesOf(readFile(log)))
    if (line.starts_with("DownloadFont")) lines.push_back(line);
  // Removing the log is what makes the next call see only newer lines.
  fs::remove(log);
  return lines;
}

// The codes and names of a font data's csetarray, and its bytes in use.
struct Recorded {
  // Both lists run side by side; a character that has no name yet has an empty string.
  std::vector<uint32_t> codes;
  std::vector<std::string> names;
};

Recorded recordedOf(const fontdata &data) {
  Recorded out;
  if (!data.csetarray) return out;
  const auto *bytes = static_cast<const uint8_t *>(TV_MHLock(data.csetarray));
  // Runs one step past the count on purpose, to look at the zero entry that ends the array.
  for (uint32_t i = 0; i <= data.csetarraycount; ++i) {
    TVD_CSetEntry entry;
    // Copied out byte by byte, so the read does not depend on how the block is aligned.
    std::memcpy(&entry, bytes + i * sizeof entry, sizeof entry);
    if (i == data.csetarraycount) {
      EXPECT_EQ(entry.code | entry.glyph | int32_t(entry.name), 0) << "the entries end with a zero entry";
      break;
    }
    out.codes.push_back(static_cast<uint32_t>(entry.code));
    // The name is an offset from the start of the block, not a pointer, so it stays right when the
    // block moves. Offset 0 is where the first entry lies, so 0 can mean that there is no name.
    out.names.emplace_back(entry.name ? reinterpret_cast<const char *>(bytes + entry.name) : "");
  }
  TV_MHUnlock(data.csetarray);
  return out;
}

// ============================================================ used characters

TEST_F(FontDownloadTest, UsedCharactersAreRecordedOnceInCodeOrderThroughTheSymbolOverlay) {
  REQUIRE_FOLDER(kType1);
  TVD_Output *o = special();
  TVD_FontEntry *symbol = faceOf(kType1 / "StandardSymbolsPS.t1");
  ASSERT_NE(symbol, nullptr);
  ASSERT_STREQ(symbol->name, "Standard Symbols PS");
  font(o, symbol->name);
  ASSERT_TRUE(currentfont(o));
  fontdata &data = *o->glyphdata->fontdata;
  EXPECT_EQ(usescharacter(o, &data, 0x61), 1);
  // The one-byte code is not what is recorded: 0x61 goes through the symbol overlay and is held as
  // alpha, 0x03B1.
  EXPECT_EQ(recordedOf(data).codes, std::vector<uint32_t>{0x03B1});
  // An entry takes 12 bytes, so this is one entry and the closing zero entry.
  EXPECT_EQ(data.csetarraybytes, 24u);
  // Repeats add nothing, whether or not they follow directly on each other. The flagged glyph
  // index passes the overlay unchanged and sorts behind the characters.
  for (uint32_t code : {0x62u, 0x61u, TVD_GINDEXCODE | 7, 0x62u}) usescharacter(o, &data, code);
  EXPECT_EQ(recordedOf(data).codes, (std::vector<uint32_t>{0x03B1, 0x03B2, TVD_GINDEXCODE | 7}));
  EXPECT_EQ(data.csetarraycount, 3u);
  EXPECT_EQ(data.csetarraybytes, 48u);  // three entries and the zero entry
  // A call without font data has nothing to record and still counts as success.
  EXPECT_EQ(usescharacter(o, nullptr, 0x41), 1);
}

// A job's set is cleared for the next job: what the last one recorded is
// recorded anew, even where the new set takes the old one's place.
TEST_F(FontDownloadTest, ACharacterOfAClearedSetIsRecordedAgain) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_Output *o = measuring(kDejaVuSans);
  ASSERT_NE(o, nullptr);
  fontdata &data = *o->glyphdata->fontdata;
  usescharacter(o, &data, 'A');
  EXPECT_EQ(recordedOf(data).codes, std::vector<uint32_t>{'A'});
  // The set goes, but the font data stays selected. Anything remembered about A being recorded has
  // to go with the set.
  clearpsfontdata(&data);
  EXPECT_EQ(recordedOf(data).codes, std::vector<uint32_t>{});
  // B comes first, so that A has to be put in front of it, and the second B must not be added
  // again.
  for (uint32_t code : {'B', 'A', 'B'}) usescharacter(o, &data, code);
  EXPECT_EQ(recordedOf(data).codes, (std::vector<uint32_t>{'A', 'B'}));
}

TEST_F(FontDownloadTest, ACharacterRecordedAfterNamingKeepsEveryName) {
  Receiver receiver;
  TVD_Output *o = openPDF(receiver);
  TVD_FontEntry *dejavu = faceOf(kDejaVuSans);
  glyphdata *data = offer(o, dejavu, U"BD");
  ASSERT_NE(data, nullptr);
  fontdata &tables = *data->fontdata;
  EXPECT_EQ(recordedOf(tables).names, (std::vector<std::string>{"B", "D"}));
  // A goes in front of B. The names lie in the same block behind the entries, so every new entry
  // shifts them, and the offsets of B and D have to follow.
  usescharacter(o, &tables, 'A');
  usescharacter(o, &tables, 'C');
  const Recorded after = recordedOf(tables);
  EXPECT_EQ(after.codes, (std::vector<uint32_t>{'A', 'B', 'C', 'D'}));
  // The new characters wait for a name, while the old names have moved along with their entries.
  EXPECT_EQ(after.names, (std::vector<std::string>{"", "B", "", "D"}));
  closecurrentfont(o);
  ASSERT_TRUE(currentfont(o));  // the next offer names the new ones
  EXPECT_EQ(recordedOf(tables).names, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(FontDownloadTest, ACharacterSetThatCannotGrowKeepsWhatItHas) {
  Receiver receiver;
  // The receiver refuses the font, so the offer stops after naming and no program takes part in
  // what follows.
  receiver.answer = 0;
  TVD_Output *o = openPDF(receiver);
  glyphdata *data = offer(o, faceOf(kDejaVuSans), U"B");
  ASSERT_NE(data, nullptr);
  fontdata &tables = *data->fontdata;
  OS_TestFailAllocationsAfter(0);
  // Failing to grow the set is not reported as an error; the character is merely absent from it.
  EXPECT_EQ(usescharacter(o, &tables, 'A'), 1);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(recordedOf(tables).codes, std::vector<uint32_t>{'B'});
  // The same character is accepted once there is memory. The failed attempt must not be remembered
  // as done, or A would be missing for the rest of the job.
  usescharacter(o, &tables, 'A');
  // The name cannot be added: the entry stays unnamed and the offer goes on.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(downloadfont(o, data), 1);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(recordedOf(tables).names, (std::vector<std::string>{"", "B"}));
  // The log writes a dash for a character without a name, so the receiver still learns that 41 is
  // used.
  EXPECT_NE(receiver.log.back().find("=[41=- 42=B]"), std::string::npos) << receiver.log.back();
}

// ============================================================ the offer

TEST_F(FontDownloadTest, APDFCallbackIsAskedAndGivenTheProgramWithTheUsedGlyphNames) {
  Receiver receiver;
  TVD_Output *o = openPDF(receiver);
  TVD_FontEntry *foo = faceOf(kFixtures / "FooBold.ttf");
  ASSERT_NE(offer(o, foo, U"AB"), nullptr);
  // The question comes first and the program only after a yes.
  ASSERT_EQ(receiver.log.size(), 2u);
  EXPECT_NE(receiver.log[0].find("DownloadFontQ pdf"), std::string::npos);
  EXPECT_NE(receiver.log[0].find("=record(\"Foo-Bold\",0,none,1)"), std::string::npos) << receiver.log[0];
  EXPECT_NE(receiver.log[0].find("=[41=uni0041 42=uni0042]"), std::string::npos) << receiver.log[0];
  EXPECT_NE(receiver.log[1].find("DownloadFont pdf"), std::string::npos);
  EXPECT_EQ(receiver.tags[DRVTAG_PDFFontKind], uintptr_t{TVD_PDFFONT_TRUETYPE});
  EXPECT_EQ(receiver.tags[DRVTAG_FontCounter], uintptr_t{o->fontcounter});
  EXPECT_EQ(receiver.tags[DRVTAG_GlyphData], reinterpret_cast<uintptr_t>(o->glyphdata));
  EXPECT_EQ(receiver.tags[DRVTAG_Table], reinterpret_cast<uintptr_t>(fontdownfunctbl));
  // Only A and B were used, yet the program has all 53 glyphs: the used characters decide what is
  // named, not what is left in the file.
  EXPECT_EQ(glyphsOf(receiver.program), 53);

  // Every selection asks again; a receiver answering 0 gets nothing more.
  receiver.answer = 0;
  receiver.log.clear();
  closecurrentfont(o);
  ASSERT_TRUE(currentfont(o));
  ASSERT_EQ(receiver.log.size(), 1u);
  EXPECT_NE(receiver.log[0].find("DownloadFontQ"), std::string::npos);

  // Nothing is offered while the job only collects.
  receiver.log.clear();
  o->enabled = 0;
  closecurrentfont(o);
  ASSERT_TRUE(currentfont(o));
  EXPECT_TRUE(receiver.log.empty());

  // The end of the job forgets what it used.
  fontdata *tables = o->glyphdata->fontdata;
  TVD_CloseOutput(o);
  EXPECT_EQ(tables->csetarray, nullptr);
  EXPECT_EQ(tables->csetarraycount, 0u);
}

// A PDF job of one line of text, as composition shows it: a collecting pass
// on the disabled output records its characters, the drawing pass offers
// the face with their glyph names before the line goes out.
TEST_F(FontDownloadTest, TextLinesRecordTheCharactersAJobsDrawingPassOffers) {
  Receiver receiver;
  TVD_Output *o = openPDF(receiver);
  TVD_FontEntry *dejavu = faceOf(kDejaVuSans);
  ASSERT_NE(dejavu, nullptr);
  // One pass of composition over a line: it sets the state, starts the line, puts out each
  // character with its advance and ends the line. Both passes call it with the same text, so the
  // enabled flag makes the only difference.
  auto show = [&](const char *text) {
    TV_strcpy(o->gstate.fontname, dejavu->name);
    o->gstate.typesize = kTwelvePoints;
    // The state was changed behind the output's back, so the change is marked and the current face
    // closed. Otherwise the drawing pass would go on with the face of the first pass and offer
    // nothing.
    o->textchanged = 1;
    closecurrentfont(o);
    TVD_BeginTextLine(o);
    COORD x = 0;
    for (const char *c = text; *c; ++c) {
      // The width is in ten-thousandths of the size, so it is multiplied by the size and divided
      // by 10,000. The product needs 64 bits: a width of 9,887 times 304,800 is over three
      // thousand million, more than 32 signed bits hold.
      const COORD advance = TVD_GetCharWidth(o, static_cast<uint8_t>(*c)) * int64_t{kTwelvePoints} / 10000;
      TVD_OutputChar(o, x, 3657600, static_cast<uint8_t>(*c), advance);
      x += advance;
    }
    TVD_EndTextLine(o);
  };
  o->enabled = 0;
  show("Hi!");
  EXPECT_TRUE(receiver.log.empty());
  ASSERT_NE(dejavu->fontdata, nullptr);
  // The collecting pass sent nothing, but left the characters in the font data in the order of
  // their codes, not of the text.
  EXPECT_EQ(recordedOf(*dejavu->fontdata).codes, (std::vector<uint32_t>{'!', 'H', 'i'}));
  o->enabled = 1;
  show("Hi!");
  // The face must arrive before the line that uses it, and the whole line goes out as one command.
  EXPECT_EQ(receiver.commands, (std::vector<uint32_t>{TVD_CMD_DOWNLOADFONTQ, TVD_CMD_DOWNLOADFONT, TVD_CMD_FILLTEXT}));
  EXPECT_NE(receiver.log[0].find("=[21=exclam 48=H 69=i]"), std::string::npos) << receiver.log[0];
  EXPECT_EQ(receiver.tags[DRVTAG_PDFFontKind], uintptr_t{TVD_PDFFONT_TRUETYPE});
  // The line names the face as the download record does.
  EXPECT_NE(receiver.text.find("DejaVuSans"), std::string::npos);
}

TEST_F(FontDownloadTest, DownloadNamesComeFromThePostScriptNameOrTheEntryAndFitTheRecord) {
  Receiver receiver;
  TVD_Output *o = openPDF(receiver);
  receiver.answer = 0;
  ASSERT_NE(offer(o, faceOf(kDejaVuSans), U"A"), nullptr);
  EXPECT_STREQ(o->glyphdata->fontdata->downloadname, "DejaVuSans");
  EXPECT_NE(receiver.log.back().find("record(\"DejaVuSans\""), std::string::npos);

  // A name the record cannot hold keeps its head and a hash of the whole.
  const std::string longName(70, 'N');
  std::vector<std::string> recorded;
  // The first two names differ only in their 70th character, long after the part that is kept, so
  // only the hash can tell them apart. The third has exactly the 63 bytes that fit.
  for (const std::string &name : {longName, longName.substr(0, 69) + "M", longName.substr(0, 63)}) {
    // The name is written straight into the font data, and the next selection makes its record
    // from it.
    TV_strcpy(o->glyphdata->fontdata->downloadname, name.c_str());
    closecurrentfont(o);
    ASSERT_TRUE(currentfont(o));
    const std::string &line = receiver.log.back();
    // The text searched for is eight characters long, so this is the first character of the name.
    const size_t at = line.find("record(\"") + 8;
    recorded.push_back(line.substr(at, line.find('"', at) - at));
  }
  // 54 letters and a dash leave eight characters for the hash, which makes 63 in all.
  EXPECT_EQ(recorded[0].substr(0, 55), std::string(54, 'N') + "-");
  EXPECT_EQ(recorded[0].size(), 63u);
  EXPECT_EQ(recorded[1].size(), 63u);
  EXPECT_NE(recorded[0], recorded[1]) << "two names, one record name";
  EXPECT_EQ(recorded[2], longName.substr(0, 63)) << "63 bytes fit";
}

TEST_F(FontDownloadTest, APostScriptDriverGetsTheKindItsFormatsAndTheUsedCharactersChoose) {
  REQUIRE_FOLDER(kType1);
  struct Case {
    fs::path file;
    uint32_t formats;
    std::u32string text;
    std::string kind;
  };
  // All characters within each text differ, and the sets differ by one. With nine used characters
  // the outlines are sent as Type 3; with ten the face's own program is, if the driver can take
  // it.
  const std::u32string nine = U"Helo Wrd!", ten = U"Helo Wrd!?";
  // Two rows give Type 3 in spite of ten characters: DejaVu Sans when the driver does not take
  // Type 42, and the OpenType CFF face, which is neither wrapped nor copied even when Type 42 is
  // among the formats.
  const Case cases[] = {
      {kDejaVuSans, TVD_DOWNLOAD_TYPE42, nine, "Type 3"},   {kDejaVuSans, TVD_DOWNLOAD_TYPE42, ten, "Type 42"},
      {kDejaVuSans, TVD_DOWNLOAD_DEFAULT, ten, "Type 3"},   {kNimbusT1, TVD_DOWNLOAD_DEFAULT, nine, "Type 3"},
      {kNimbusT1, TVD_DOWNLOAD_DEFAULT, ten, "Type 1"},     {kNimbusPfb, TVD_DOWNLOAD_DEFAULT, ten, "Type 1"},
      {kNimbusOtf, TVD_DOWNLOAD_TYPE42 | 5, ten, "Type 3"},
  };
  for (const Case &c : cases) {
    // Characters and programs are kept with the face, so each case needs a fresh catalogue for its
    // count of used characters to be right.
    restart();
    TVD_Output *o = openPostScript(c.formats);
    const fs::path jobLog = scratch / "job.log";
    TV_strcpy(postscript->log, jobLog.c_str());
    TVD_FontEntry *entry = faceOf(c.file);
    ASSERT_NE(entry, nullptr) << c.file;
    glyphdata *data = offer(o, entry, c.text);
    ASSERT_NE(data, nullptr) << c.file;
    const std::string program = storedProgram(data);
    EXPECT_EQ(kindOf(program), c.kind) << c.file << " " << c.text.size() << " characters, formats " << c.formats;
    const std::vector<std::string> log = downloadLines(jobLog);
    ASSERT_EQ(log.size(), 2u) << c.file;
    EXPECT_TRUE(log[0].starts_with("DownloadFontQ 4 ")) << log[0];
    const std::string sent = "record(\"" + std::string(data->fontdata->downloadname) + "\"," +
                             std::to_string(program.size()) + ",program,1)";
    EXPECT_NE(log[1].find(sent), std::string::npos) << log[1];
    // A second selection sends the program built for the job.
    const uint8_t *built = data->fontdata->fontprogram;
    closecurrentfont(o);
    ASSERT_TRUE(currentfont(o));
    EXPECT_EQ(data->fontdata->fontprogram, built);
    // The earlier lines are gone with the removed log, so these two are the second question and
    // the second download.
    EXPECT_EQ(downloadLines(jobLog).size(), 2u);
    TVD_CloseOutput(o);
  }
}

TEST_F(FontDownloadTest, TheDriversTableWritesTheProgramIntoItsFile) {
  Receiver receiver;
  // The refusal leaves the characters recorded and named but no program built, which is the state
  // a driver's own call starts from.
  receiver.answer = 0;
  TVD_Output *o = openPDF(receiver);
  glyphdata *data = offer(o, faceOf(kDejaVuSans), U"Helo Wrd!?");
  ASSERT_NE(data, nullptr);
  const fs::path path = scratch / "job.ps";
  // Calls the download function as a driver does, through the function table, with a file of the
  // driver's own. The tags come by value, so each call can add its end mark, and the file is read
  // only after it is closed.
  auto written = [&](std::vector<TagItem> tags) {
    FileHandle *file = TV_OpenFile(app, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    EXPECT_NE(file, nullptr);
    tags.push_back({TAG_END, 0});
    const auto download =
        reinterpret_cast<TVD_FontDownloadFunc>(TV_FindModuleFunc(fontdownfunctbl, TVD_FONTFUNC_DOWNLOAD));
    const int32_t result = download ? download(o, file, tags.data()) : -1;
    TV_CloseFile(file);
    return std::pair(result, readFile(path));
  };
  TVD_FontDownload record{};
  const TagItem recordTag{DRVTAG_FontDownload, reinterpret_cast<uintptr_t>(&record)},
      glyphs{DRVTAG_GlyphData, reinterpret_cast<uintptr_t>(data)};
  EXPECT_EQ(kindOf(written({recordTag, glyphs}).second), "Type 3");  // formats 5
  EXPECT_EQ(kindOf(written({recordTag, glyphs, {DRVTAG_DownloadFlags, TVD_DOWNLOAD_TYPE42}}).second), "Type 42");
  EXPECT_EQ(data->fontdata->fontprogram, nullptr) << "a program written into a file is not kept";
  // The record and the glyph data are both needed; with either missing the function returns 0.
  EXPECT_EQ(written({glyphs}).first, 0);
  EXPECT_EQ(written({recordTag}).first, 0);
}

// ============================================================ PostScript programs

// The program of a face built for the job on a measuring output, with its
// characters recorded as a collecting pass does.
class ProgramTest : public FontDownloadTest {
 protected:
  // Selects the face, records the text, names the characters and then builds. The naming has to
  // come before the building, as the programs refer to glyphs by these names.
  std::string build(const fs::path &file, std::u32string_view text, uint32_t formats) {
    TVD_Output *o = special();
    TVD_FontEntry *entry = faceOf(file);
    EXPECT_NE(entry, nullptr) << file;
    if (!entry) return {};
    font(o, entry->name);
    if (!currentfont(o)) return {};
    data = o->glyphdata;
    for (char32_t c : text) usescharacter(o, data->fontdata, c);
    nameUsed(o);
    // No file is given, so the program stays in the font data, where storedProgram reads it.
    EXPECT_EQ(buildpsfont(o, data, formats, nullptr), 1);
    return storedProgram(data);
  }

  // Names the recorded characters as an offer does, on a PDF output that
  // wants nothing.
  void nameUsed(TVD_Output *measuring) {
    Receiver refusing;
    refusing.answer = 0;
    TVD_Output *pdf = openPDF(refusing);
    // Closing the output would end the job and forget the characters.
    downloadfont(pdf, measuring->glyphdata);
  }

  glyphdata *data = nullptr;
};

TEST_F(ProgramTest, AType1ProgramCopiesTheTextAndWritesTheBinaryAsHexLines) {
  REQUIRE_FOLDER(kType1);
  for (const fs::path &file : {kNimbusPfb, kNimbusT1}) {
    restart();
    const std::string program = build(file, U"Helo Wrd!?", TVD_DOWNLOAD_DEFAULT);
    const std::string original = type1Payloads(file);
    ASSERT_EQ(kindOf(program), "Type 1") << file;
    // The clear text in front and the 532 bytes at the end pass unchanged; only the encrypted part
    // between them is rewritten as hex.
    EXPECT_EQ(program.substr(0, 896), original.substr(0, 896)) << file;
    EXPECT_EQ(program.substr(program.size() - 532), original.substr(original.size() - 532)) << file;
    const std::vector<std::string> hex = linesOf(program.substr(896, program.size() - 896 - 532));
    // 64 bytes make a line of 128 digits. 102,573 bytes fill 1,602 lines and leave 45 bytes, so
    // there are 1,603 lines and the last has 90 digits.
    ASSERT_EQ(hex.size(), 1603u) << file;
    EXPECT_EQ(hex[0].size(), 128u);
    EXPECT_EQ(hex.back().size(), 2 * (102573u % 64));
  }
}

TEST_F(ProgramTest, AProgramThatCannotBeCopiedOrWrappedIsSentAsType3) {
  REQUIRE_FOLDER(kType1);
  // A Type 1 face whose file turned into something else once it was open.
  TVD_Output *o = measuring(kNimbusT1);
  ASSERT_NE(o, nullptr);
  const TVD_FontEntry *nimbus = o->glyphdata->entry;
  // The new content is put in place by a rename. The open face keeps reading the old file, while
  // the builder, opening the path anew, meets text without an encrypted part. Writing over the
  // file itself would change it under FreeType.
  const fs::path replacement = fs::path(nimbus->fontfile).concat(".new");
  writeFile(replacement, "%!PS-AdobeFont-1.0: cut before its encrypted part\n");
  fs::rename(replacement, nimbus->fontfile);
  for (char32_t c : std::u32string_view(U"Helo Wrd!?")) usescharacter(o, o->glyphdata->fontdata, c);
  nameUsed(o);
  ASSERT_EQ(buildpsfont(o, o->glyphdata, TVD_DOWNLOAD_DEFAULT, nullptr), 1);
  // Ten characters would normally choose Type 1. The fallback to outlines works because the open
  // face can still deliver them.
  EXPECT_EQ(kindOf(storedProgram(o->glyphdata)), "Type 3");

  // A TrueType face whose 'loca' points past its 'glyf'.
  std::string foo = readFile(kFixtures / "FooBold.ttf");
  for (uint16_t i = 0; i < bigEndian16(foo, 4); ++i) {
    if (foo.substr(12 + 16 * i, 4) != "loca") continue;
    // The table's offset in the file is the third field of its record, eight bytes in.
    const uint32_t loca = bigEndian32(foo, 12 + 16 * i + 8);
    // These four bytes are the second and third offsets of a short table, or halves of the first
    // two of a long one. In either form an offset becomes far too large.
    foo[loca + 2] = foo[loca + 3] = foo[loca + 4] = foo[loca + 5] = '\x7F';
  }
  const fs::path broken = scratch / "broken" / "FooBroken.ttf";
  fs::create_directories(broken.parent_path());
  writeFile(broken, foo);
  EXPECT_EQ(kindOf(build(broken, U"ABCDEFGHIJ", TVD_DOWNLOAD_TYPE42)), "Type 3");
}

TEST_F(ProgramTest, AType42ProgramHoldsTheTrueTypeTablesInStringsCutAtGlyphBoundaries) {
  const std::string program = build(kDejaVuSans, U"Helo Wrd!?", TVD_DOWNLOAD_TYPE42);
  ASSERT_EQ(kindOf(program), "Type 42");
  EXPECT_NE(program.find("/FontName /DejaVuSans def\n"), std::string::npos);
  EXPECT_NE(program.find("/FontType 42 def\n"), std::string::npos);
  EXPECT_NE(program.find("\n/CharStrings 6253 dict dup begin\n"), std::string::npos);
  EXPECT_NE(program.find("\n/A 36 def\n"), std::string::npos);
  // The glyph of U+1F63F lies past the character map's 5,918 entries.
  FT_Face face = static_cast<FT_Face>(getftface(display, data->entry));
  const FT_UInt cat = FT_Get_Char_Index(face, 0x1F63F);
  char name[64] = {};
  FT_Get_Glyph_Name(face, cat, name, sizeof name);
  EXPECT_GT(cat, 5917u);
  EXPECT_NE(program.find("\n/" + std::string(name) + " " + std::to_string(cat) + " def\n"), std::string::npos) << name;
  const std::vector<std::string> strings = sfntStrings(program);
  ASSERT_GT(strings.size(), 2u);
  const Directory directory = directoryOf(strings[0]);
  // The file in the strings has no cmap, since a Type 42 program finds its glyphs through
  // CharStrings. The PDF program of the same face has ten tables with it.
  EXPECT_EQ(directory,
            (Directory{9, 128, 3, 16, {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}}));
  std::string file;
  size_t glyfStrings = 0;
  for (const std::string &s : strings) {
    EXPECT_LE(s.size(), 65536u);
    file += s;
  }
  // 'glyf' (557,508 bytes) takes the strings after 'cvt ' and 'fpgm'.
  for (size_t i = 3, sum = 0; i < strings.size() && sum < 557508; ++i, ++glyfStrings) sum += strings[i].size();
  // Nine is the least possible: eight strings of 65,534 bytes hold 524,272, less than the table.
  // Cutting at glyph boundaries can only make more.
  EXPECT_GE(glyfStrings, 9u);
  // The strings joined together must form a complete font file. The sum shows that no byte was
  // lost or added at the cuts.
  EXPECT_EQ(fileSum(file), 0xB1B0AFBAu);
  EXPECT_EQ(glyphsOf(file), 6253);
}

TEST_F(ProgramTest, TableStringsEndWithAZeroAndLinesHold32Bytes) {
  TVD_Output *o = special();
  auto *state = static_cast<buildps_state *>(TV_MAlloc(app, sizeof(buildps_state)));
  ASSERT_NE(state, nullptr);
  const fs::path path = scratch / "table";
  state->app = app;
  state->output = o;
  // What a table comes to: the buffer, and what reached the file.
  auto written = [&](const std::vector<uint8_t> &bytes, int32_t split) {
    state->file = TV_OpenFile(app, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    // The state is used again for each table, so the buffer has to start empty every time.
    state->count = 0;
    EXPECT_EQ(buildps_write_table(state, bytes.data(), uint32_t(bytes.size()), split, 0, 0), 1);
    // The table writer leaves its last bytes in the buffer, so the test writes them out before it
    // closes the file.
    TV_WriteFile(state->file, state->buffer, state->count);
    TV_CloseFile(state->file);
    return readFile(path);
  };
  EXPECT_EQ(written({}, 1), "\n <\n  00\n >");
  // Two bytes are filled up to four, and the zero that ends the string follows: AB CD 00 00 00.
  EXPECT_EQ(written({0xAB, 0xCD}, 1), "\n <\n  ABCD000000\n >");
  // 32 bytes fill the line exactly, so the closing zero starts a new one.
  EXPECT_EQ(written(std::vector<uint8_t>(32, 0x11), 1), "\n <\n  " + std::string(64, '1') + "\n  00\n >");
  // Tables are cut every 65,534 bytes; a 'glyf' table past that needs the
  // face's glyph boundaries, and there is no face here.
  EXPECT_EQ(countOf(written(std::vector<uint8_t>(65534, 1), 1), "<"), 1u);
  EXPECT_EQ(countOf(written(std::vector<uint8_t>(65535, 1), 0), "<"), 2u);
  const std::string two = written(std::vector<uint8_t>(65535, 1), 0);
  std::string lastLine;
  // The first string holds 65,534 bytes: 2,047 full lines of 32 and 30 bytes more. Its closing
  // zero joins them on the last line. The one byte left over makes the second string, filled up
  // and closed with a zero each.
  for (int i = 0; i < 30; ++i) lastLine += "01";
  EXPECT_NE(two.find(lastLine + "00\n >\n <\n  010000\n >"), std::string::npos);
  const std::vector<uint8_t> glyf(65535, 1);
  // One byte past the limit with splitting at glyphs asked for: the boundaries cannot be had, and
  // the result is 0 instead of a table cut in the middle of a glyph.
  EXPECT_EQ(buildps_write_table(state, glyf.data(), 65535, 1, 54, 100), 0);
  TV_MFree(state);
}

TEST_F(FontDownloadTest, ALWFNFileIsNamedByItsFamilysPostScriptName) {
  // A font family resource: two faces, the first a bitmap size, and a
  // style-mapping table naming Helvetica, -Bold and Oblique.
  std::vector<uint8_t> fond(200, 0);
  // Resource numbers are big-endian, so the high byte goes first.
  auto u16 = [&](size_t at, uint16_t v) { fond[at] = uint8_t(v >> 8), fond[at + 1] = uint8_t(v); };
  u16(24, 0), u16(26, 100);  // the style-mapping table at 100
  // The field holds the number of faces less one.
  u16(52, 1);                // two faces
  // Each face takes six bytes: size, style and resource number. The first is a 12 point size under
  // number 100; the second has size 0, which stands for an outline font, under number 128.
  u16(54, 12), u16(58, 100);
  u16(60, 0), u16(64, 128);
  fond[110] = 2;  // the plain style's suffixes: string 2
  u16(158, 4);
  // Each string starts with its length. The second one is no text but two numbers: the plain
  // style's name is the family name followed by strings 3 and 4.
  const std::string names = std::string("\x09Helvetica") + "\x02\x03\x04" + "\x05-Bold" + "\x07Oblique";
  std::copy(names.begin(), names.end(), fond.begin() + 160);
  int32_t hassfnt = -1;
  int16_t id = -1;
  char lwfn[64];
  ASSERT_EQ(parse_fond(fond.data(), uint32_t(fond.size()), 0, &hassfnt, &id, lwfn, sizeof lwfn), 1);
  // The file name takes five letters of the first part and three of each further one, each part
  // beginning at a capital: Helve, Bol, Obl.
  EXPECT_STREQ(lwfn, "HelveBolObl");
  EXPECT_EQ(hassfnt, 0);
  ASSERT_EQ(parse_fond(fond.data(), uint32_t(fond.size()), 1, &hassfnt, &id, lwfn, sizeof lwfn), 1);
  EXPECT_EQ(hassfnt, 1);
  EXPECT_EQ(id, 128);
  const std::string suitcase = (scratch / "Helvetica").string();
  char path[512];
  // The path is made beside the suitcase even when no such file exists; the result then is 1. It
  // becomes 0 once the file is there, and a buffer of 8 bytes gives 6.
  EXPECT_EQ(lookup_lwfn_by_fond(lwfn, suitcase.c_str(), path, sizeof path), 1);
  EXPECT_EQ(path, (scratch / "HelveBolObl").string());
  writeFile(scratch / "HelveBolObl", "");
  EXPECT_EQ(lookup_lwfn_by_fond(lwfn, suitcase.c_str(), path, sizeof path), 0);
  EXPECT_EQ(lookup_lwfn_by_fond(lwfn, suitcase.c_str(), path, 8), 6);
  EXPECT_EQ(parse_fond(fond.data(), 56, 0, &hassfnt, &id, lwfn, sizeof lwfn), 0) << "a cut resource";
}

TEST_F(ProgramTest, AType3ProgramDrawsTheUsedCharactersOutlines) {
  const std::string program = build(kDejaVuSans, U"Hello\u0100", TVD_DOWNLOAD_TYPE42);
  ASSERT_EQ(kindOf(program), "Type 3");
  // The l counts once although the text has it twice, and .notdef is there without being used.
  EXPECT_EQ(countOf(program, "CharacterDefs /"), 6u);  // .notdef, H, e, l, o and A macron
  // Widths in the program are in thousandths of the em, so the ten-thousandths of the font data
  // are divided by ten: 6,840 would give 684.
  EXPECT_NE(program.find("Mx /H " + std::to_string(getcharwidth(data, 'H', nullptr) / 10) + " put\n"),
            std::string::npos);
  EXPECT_NE(program.find("Encoding 72 /H put\n"), std::string::npos);
  EXPECT_NE(program.find("Mx /Amacron "), std::string::npos);
  EXPECT_EQ(program.find("/Amacron put"), std::string::npos) << "a code above 255 has no encoding slot";
  EXPECT_NE(program.find("CharacterDefs /H\n{ \nn\n"), std::string::npos);
  EXPECT_TRUE(program.ends_with("/DejaVuSans VornFont definefont pop\n"));
}

TEST_F(ProgramTest, AGlyphThatDoesNotLoadGetsAnEmptyProcedure) {
  // This first build only serves to open the face and set data; what it recorded is cleared again
  // before the real case.
  build(kDejaVuSans, U"AB", TVD_DOWNLOAD_DEFAULT);
  ASSERT_NE(data, nullptr);
  clearpsfontdata(data->fontdata);
  usescharacter(nullptr, data->fontdata, 'A');
  // DejaVu Sans has 6,253 glyphs, so this index cannot load. The program must still be complete,
  // with a procedure that draws nothing.
  usescharacter(nullptr, data->fontdata, TVD_GINDEXCODE | 60000);  // past the face's glyphs
  TVD_Output *o = special();
  font(o, data->entry->name);
  ASSERT_TRUE(currentfont(o));
  nameUsed(o);
  // Without any formats the outlines are the only kind left.
  ASSERT_EQ(buildpsfont(o, data, 0, nullptr), 1);
  const std::string program = storedProgram(data);
  EXPECT_NE(program.find("{ \n} put\n"), std::string::npos) << program.substr(0, 2000);
  EXPECT_NE(program.find("CharacterDefs /A\n{ \nn\n"), std::string::npos);
}

// ============================================================ Ghostscript

// Ghostscript's exit status and grey page of a PostScript file at 72 dpi,
// 300 by 100 points; nothing when it is not installed.
std::optional<std::pair<int, std::string>> render(const fs::path &file) {
  if (std::system("gs --version >/dev/null 2>&1") != 0) return std::nullopt;
  const fs::path page = fs::path(file).replace_extension(".pgm");
  const std::string command =
      "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r72 -g300x100 -sOutputFile=" + page.string() + " " +
      file.string() + " >" + file.string() + ".log 2>&1";
  // At 72 dpi a pixel is a point, so the page has 300 by 100 pixels and text positions can be used
  // as pixel positions.
  const int status = std::system(command.c_str());
  return std::pair(status, readFile(page));
}

TEST_F(ProgramTest, GhostscriptRendersTextInEveryKind) {
  REQUIRE_FOLDER(kType1);
  if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript: install scripts/packages.txt";
  struct Case {
    fs::path file;
    uint32_t formats;
    std::u32string text;
    std::string kind;
  };
  const Case cases[] = {{kDejaVuSans, TVD_DOWNLOAD_TYPE42, U"Helo Wrd", "Type 3"},
                        {kDejaVuSans, TVD_DOWNLOAD_TYPE42, U"Helo Wrd!?", "Type 42"},
                        {kNimbusPfb, TVD_DOWNLOAD_DEFAULT, U"Helo Wrd!?", "Type 1"},
                        {kNimbusT1, TVD_DOWNLOAD_DEFAULT, U"Helo Wrd!?", "Type 1"}};
  for (const Case &c : cases) {
    restart();
    const std::string program = build(c.file, c.text, c.formats);
    ASSERT_EQ(kindOf(program), c.kind) << c.file;
    const fs::path job = scratch / "page.ps";
    // The program is followed by a small page that looks the font up under its download name, so a
    // wrong name in definefont would show as well.
    writeFile(job, "%!PS\n" + program + "\n/" + data->fontdata->downloadname +
                       " findfont 40 scalefont setfont\n100 30 moveto (Hello) show\nshowpage\n");
    const auto rendered = render(job);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->first, 0) << c.kind << ": " << readFile(job.string() + ".log");
    // A binary PGM: its header, then 300 by 100 grey bytes.
    const std::string &pgm = rendered->second;
    ASSERT_GT(pgm.size(), 30000u);
    // Taken from the end, so that the header, whose length varies, need not be read.
    const std::string_view pixels = std::string_view(pgm).substr(pgm.size() - 30000);
    size_t ink = 0, stray = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (uint8_t(pixels[i]) >= 128) continue;
      // Rows count from the top. The baseline 30 points above the bottom is therefore row 70, and
      // the 40 point letters stand above it, within rows 20 to 79 and from column 95 on.
      const size_t x = i % 300, y = i / 300;
      (x >= 95 && y >= 20 && y < 80 ? ink : stray) += 1;
    }
    EXPECT_GT(ink, 300u) << c.kind;
    // Dark pixels outside that window would mean a wrong scale or a misplaced outline, which the
    // amount of ink alone would not show.
    EXPECT_EQ(stray, 0u) << c.kind;
  }
}

// ============================================================ PDF programs

class PDFProgramTest : public FontDownloadTest {
 protected:
  // The face offered with a few used characters on a PDF output.
  Receiver &offerTo(const fs::path &file) {
    TVD_Output *o = openPDF(receiver);
    TVD_FontEntry *entry = faceOf(file);
    EXPECT_NE(entry, nullptr) << file;
    if (entry) offer(o, entry, U"AB");
    return receiver;
  }

  // A member and not a local, because the output opened in offerTo goes on pointing to it after
  // that function returns.
  Receiver receiver;
};

TEST_F(PDFProgramTest, ATrueTypeFaceGivesAFileOfItsTenTables) {
  offerTo(kDejaVuSans);
  EXPECT_EQ(receiver.tags[DRVTAG_PDFFontKind], uintptr_t{TVD_PDFFONT_TRUETYPE});
  EXPECT_EQ(receiver.tags[DRVTAG_PDFFontWeight], 80u);
  // Asked with count, as reading the tag would add it to the map.
  EXPECT_EQ(receiver.tags.count(DRVTAG_PDFFontAscent), 0u);
  EXPECT_EQ(receiver.tags[DRVTAG_PDFFontAngle], 0u);
  EXPECT_EQ(receiver.box, (std::vector<int16_t>{-1020, -462, 1793, 1232}));
  EXPECT_EQ(
      directoryOf(receiver.program),
      (Directory{10, 128, 3, 32, {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"}}));
  EXPECT_EQ(fileSum(receiver.program), 0xB1B0AFBAu);
  EXPECT_EQ(glyphsOf(receiver.program), 6253);
}

TEST_F(PDFProgramTest, AnObliqueFaceGivesItsAngle) {
  offerTo(kDejaVu / "DejaVuSans-Oblique.ttf");
  // Tag values are unsigned, so the angle has to be turned back into a signed number to show that
  // the slant is negative.
  EXPECT_EQ(static_cast<int32_t>(receiver.tags[DRVTAG_PDFFontAngle]), -11);
}

TEST_F(PDFProgramTest, AFaceOfFewerTablesKeepsThoseItHas) {
  offerTo(kFixtures / "FooBold.ttf");
  const Directory directory = directoryOf(receiver.program);
  // Missing tables are left out of the directory, not listed as empty. For seven, the search
  // fields come from 4: 64, 2 and 7 x 16 - 64 = 48.
  EXPECT_EQ(directory, (Directory{7, 64, 2, 48, {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"}}));
  EXPECT_EQ(fileSum(receiver.program), 0xB1B0AFBAu);
}

TEST_F(PDFProgramTest, AnOpenTypeCFFFaceGivesItsCFFTableAlone) {
  REQUIRE_FOLDER(kOpenType);
  offerTo(kNimbusOtf);
  EXPECT_EQ(receiver.tags[DRVTAG_PDFFontKind], uintptr_t{TVD_PDFFONT_CFF});
  EXPECT_EQ(receiver.tags.count(DRVTAG_PDFFontBox), 0u) << receiver.log.back();
  EXPECT_EQ(receiver.tags.count(DRVTAG_PDFFontAngle), 0u);
  // The length is given because the second byte is zero and would otherwise end the string.
  EXPECT_EQ(receiver.program.substr(0, 3), std::string("\x01\x00\x04", 3));  // a CFF header
}

TEST_F(PDFProgramTest, Type1FilesGiveTheirThreePartsWithoutHeaders) {
  REQUIRE_FOLDER(kType1);
  for (const fs::path &file : {kNimbusPfb, kNimbusT1}) {
    restart();
    // Cleared between the files, so that a second download that fails to arrive cannot pass on the
    // values of the first.
    receiver = {};
    offerTo(file);
    EXPECT_EQ(receiver.tags[DRVTAG_PDFFontKind], uintptr_t{TVD_PDFFONT_TYPE1}) << file;
    EXPECT_EQ(receiver.tags[DRVTAG_PDFFontLength1], 896u) << file;
    EXPECT_EQ(receiver.tags[DRVTAG_PDFFontLength2], 102573u) << file;
    EXPECT_EQ(receiver.tags[DRVTAG_PDFFontLength3], 532u) << file;
    // 104,001 bytes; the PFB file's three headers of six bytes are not among them.
    EXPECT_EQ(receiver.program.size(), 896u + 102573 + 532) << file;
    // The segments' payloads, or the plain file whole.
    EXPECT_TRUE(receiver.program == type1Payloads(file)) << file;
  }
}

// A PFB file of the segments given, each of its length in bytes of its own.
std::string pfbOf(std::initializer_list<std::pair<uint8_t, uint32_t>> segments) {
  std::string file;
  char fill = 'a';
  for (const auto &[type, length] : segments) {
    file += {'\x80', static_cast<char>(type)};
    // The segment's length is stored with its lowest byte first.
    for (int i = 0; i < 4; ++i) file += static_cast<char>(length >> (8 * i));
    // Each segment is filled with the next letter, so that a byte of the joined program tells
    // which segment it came from.
    file += std::string(length, fill++);
  }
  return file;
}

TEST_F(PDFProgramTest, APFBFileIsWalkedSegmentBySegment) {
  Receiver unused;
  TVD_Output *o = openPDF(unused);
  struct Case {
    std::string name, file;
    uint32_t length1, length2, length3;
  };
  const std::string whole = pfbOf({{1, 1000}, {2, 20000}, {1, 532}});
  // A trailer that is cut short is left out and the program is still given. A cut in the binary
  // part, or no binary part at all, gives nothing. Binary segments in a row count as one part: 5 +
  // 6 = 11.
  const Case cases[] = {
      {"text, binary, text", whole, 1000, 20000, 532},
      {"ended by marker 3", whole + "\x80\x03", 1000, 20000, 532},
      {"two binary segments", pfbOf({{1, 10}, {2, 5}, {2, 6}, {1, 7}}), 10, 11, 7},
      {"cut in the trailer", whole.substr(0, whole.size() - 1), 1000, 20000, 0},
      {"cut in the binary segment", whole.substr(0, 12000), 0, 0, 0},
      {"cut in a header", whole.substr(0, 3), 0, 0, 0},
      {"text alone", pfbOf({{1, 40}}), 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Starts at a value that no case expects, so a call that fails without setting the length is
    // noticed.
    uint32_t length = 7;
    TVD_PDFFontInfo info;
    uint8_t *program = buildpdffont_pfb(o, nullptr, reinterpret_cast<const uint8_t *>(c.file.data()),
                                        uint32_t(c.file.size()), &length, &info);
    EXPECT_EQ(info.length1, c.length1) << c.name;
    EXPECT_EQ(info.length2, c.length2) << c.name;
    EXPECT_EQ(info.length3, c.length3) << c.name;
    EXPECT_EQ(length, c.length1 + c.length2 + c.length3) << c.name;
    EXPECT_EQ(program != nullptr, c.length2 != 0) << c.name;
    if (program && c.length3 == 532) {
      EXPECT_EQ(program[0], 'a');
      // Byte 1,000 is the first of the binary part and byte 21,000 the first of the trailer, so a
      // header left in between would shift both.
      EXPECT_EQ(program[1000], 'b');
      EXPECT_EQ(program[21000], 'c');
    }
    TV_MFree(program);
  }
}

TEST_F(PDFProgramTest, Type1TextFilesCutAnywhereGiveNoBrokenProgram) {
  REQUIRE_FOLDER(kType1);
  Receiver unused;
  TVD_Output *o = openPDF(unused);
  const std::string file = readFile(kNimbusT1);
  // The clear text ends at 896. A cut at 890 falls inside it and gives nothing, while 897 has one
  // byte of the encrypted part, which is enough for a program of all the bytes given.
  for (size_t cut : {size_t{0}, size_t{2}, size_t{890}, size_t{897}, size_t{50000}, file.size() - 100}) {
    uint32_t length = 0;
    TVD_PDFFontInfo info;
    uint8_t *program =
        buildpdffont_pfb(o, nullptr, reinterpret_cast<const uint8_t *>(file.data()), uint32_t(cut), &length, &info);
    EXPECT_EQ(program != nullptr, cut > 896) << cut;
    EXPECT_EQ(length, program ? cut : 0) << cut;
    TV_MFree(program);
  }
}

TEST_F(PDFProgramTest, ResourceFileFacesGiveNoProgram) {
  Receiver unused;
  TVD_Output *o = openPDF(unused);
  uint32_t length = 0;
  TVD_PDFFontInfo info;
  const std::string path = (scratch / "Suitcase").string();
  writeFile(path, "");
  EXPECT_EQ(buildpdffont_fromsuitcase(o, nullptr, path.c_str(), 0, &length, &info), nullptr);
  EXPECT_EQ(buildpdffont_fromlfwn(o, path.c_str(), &length, &info), nullptr);
  EXPECT_EQ(buildpdffont_fromsfnt(o, nullptr, nullptr, 128, &length, &info), nullptr);
  // Sixty zero bytes: a resource long enough to be looked into, but with nothing in it that leads
  // to a font.
  std::vector<uint8_t> bytes(60, 0);
  TVD_Resource fond{0x464F4E44, 128, bytes.data(), uint32_t(bytes.size()), nullptr};  // 'FOND'

  EXPECT_EQ(buildpdffont_fromfond(o, nullptr, &fond, 0, &length, &info), nullptr);
  EXPECT_EQ(length, 0u);
}

}  // namespace
