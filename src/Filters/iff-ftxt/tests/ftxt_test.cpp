// The IFF FTXT filter's functions straight from its module information,
// with a host function table of the test's own that records the text and
// the information texts delivered and answers a stored text and stored
// information texts for export. Fixtures come from make-fixtures.py.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TextFrame.h"
#include "host.h"
#include "textfilter_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace talvenor::textfilter::test;
using talvenor::textfilter::command;
using talvenor::textfilter::vnum;

// Builds a command without payload. Expected texts are compared with the recorded text as a whole,
// so the default flags must equal those the filter gives its tab, paragraph and page commands.
Data cmd(uint32_t code, uint32_t flags = 5) { return command(code, flags, {}); }
const Data kTab = cmd(10), kPara = cmd(12), kPage = cmd(15);

// Most significant byte first, as IFF stores numbers: 300 gives 00 00 01 2C. The braces make a
// string of exactly four characters, whereas a C string would end at the first zero.
std::string be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
// The size counts the data alone, and the pad byte that keeps chunks at even offsets is left out
// of it: three bytes of data state 3 and take 12 bytes in the file. The id must have four
// characters.
Data chunk(const std::string &id, const Data &data) {
  return id + be32(static_cast<uint32_t>(data.size())) + data + (data.size() % 2 ? Data(1, '\0') : "");
}
// The size takes in the four bytes of the type: a form holding one CHRS of "x" has 10 bytes of
// parts and states 14. Parts made by chunk() are already even, so the form needs no pad byte
// itself.
Data form(const std::string &kind, const std::string &type, const Data &parts) {
  return kind + be32(static_cast<uint32_t>(parts.size() + 4)) + type + parts;
}
Data ftxt(const Data &parts) { return form("FORM", "FTXT", parts); }
// The set's number followed by 28 zero bytes, 32 in all. The export tests compare whole files, so
// the filter has to write the same zeros.
Data cset(uint32_t id) { return chunk("CSET", be32(id) + Data(28, '\0')); }
Data chrs(const Data &text) { return chunk("CHRS", text); }

// Adds the information texts to the shared text host, keyed by attribute tag: one map for what an
// import delivered, one for what an export may ask.
struct Host : TextHost {
  std::map<uint32_t, Data> info;    // set by the import
  std::map<uint32_t, Data> source;  // answered to the export
  // Keeps every answered text alive, because the filter receives a bare pointer. When the outer
  // vector grows, the inner ones are moved and their buffers stay where they are, so earlier
  // answers remain valid.
  std::vector<std::vector<uint32_t>> vstrs;
};

// The host functions are plain functions without a context argument, so they reach the running
// test's host through this pointer. It is set only between SetUp and TearDown.
Host *host = nullptr;

// Refuses any node but the article, so an attribute set on the wrong target never reaches the map.
int32_t setAttr(void *node, const TagItem *tags) {
  if (node != &host->article) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    // The tag's data is a pointer to a counted text. It is copied by its length, so no terminator
    // is needed, and a tag set twice keeps the later text.
    const auto *text = reinterpret_cast<const VStr *>(item->ti_Data);
    host->info[item->ti_Tag] = Data(reinterpret_cast<const char *>(text->text), text->length);
  }
  return 1;
}

// Here a tag's data is the address of a pointer to fill. A tag with no stored text gets a null
// pointer and the call still succeeds, which is how a test leaves an information text out of an
// export.
int32_t getAttr(void *node, const TagItem *tags) {
  if (node != &host->article) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    VStr *answer = nullptr;
    if (auto found = host->source.find(item->ti_Tag); found != host->source.end()) {
      // Counted for a four-byte length ahead of the text and at least one zero byte behind it: 3
      // bytes of text take 2 words, 4 take 3. Elements of uint32_t also keep the length field
      // aligned.
      std::vector<uint32_t> &block = host->vstrs.emplace_back(2 + found->second.size() / 4);
      answer = reinterpret_cast<VStr *>(block.data());
      answer->length = static_cast<uint32_t>(found->second.size());
      std::memcpy(answer->text, found->second.data(), found->second.size());
    }
    *reinterpret_cast<VStr **>(item->ti_Data) = answer;
  }
  return 1;
}

// What the filter finds behind MODTAG_HostFunctions; the row of zeros ends the table.
const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolveArticle),
    row(VLMHOST_WriteText, writeArticleText),
    row(VLMHOST_ReadText, readArticleText),
    row(VLMHOST_SetAttr, setAttr),
    row(VLMHOST_GetAttr, getAttr),
    {0, nullptr},
};

const fs::path kFixtures = fs::path(TALVENOR_SOURCE_DIR) / "src/Filters/iff-ftxt/tests/fixtures";

// Opens the filter's library for each test and runs its load and save functions on files in the
// test's folder. Both go through call(), and their results are left in host_ and recorded_.
class FtxtTest : public TextFilterTest {
 protected:
  void SetUp() override {
    openFolder(TALVENOR_RUN_DIR, "iff-ftxt", false);
    // A failed ASSERT inside a helper returns from that helper only, so SetUp has to stop here
    // itself.
    if (HasFatalFailure()) return;
    openLibrary("iff-ftxt");
    if (HasFatalFailure()) return;
    ASSERT_NE(loadcheck_, nullptr);
    // One host behind two pointers: this one serves the attribute functions above, textHost the
    // shared fixture's text functions.
    host = &host_;
    textHost = &host_;
  }

  // The base goes first, while host still points at the test's host; cleared earlier, it would
  // leave the attribute functions a null pointer should anything still call them.
  void TearDown() override {
    TextFilterTest::TearDown();
    host = nullptr;
  }

  // Runs one module function with the script words and tags given and answers its result. It takes
  // over the file and closes it whatever the outcome, so callers must not close it again.
  uintptr_t call(TV_ModuleCommandFunc function, FileHandle *file, std::vector<const char *> words,
                 std::vector<TagItem> more = {}) {
    more.insert(more.end(), {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                             {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
                             {MODTAG_Object, 1},
                             {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)}});
    words.insert(words.begin(), "InsertText");
    // The tags belong to this object, which therefore has to live until the function has returned.
    Words script(app_, words, more);
    const uintptr_t done = function(app_, script.tags.data());
    // Read after the call, because the filter completes the line with the options it used: an
    // import without words still records all three of its switches.
    recorded_ = script.line();
    // Closed before returning, so that save() can read the finished file.
    TV_CloseFile(file);
    return done;
  }

  // Answers the filter's own result, or 0 when the file cannot be opened.
  uintptr_t load(const Data &bytes, std::vector<const char *> words = {}, std::vector<TagItem> more = {}) {
    const fs::path path = root_ / "in.ftx";
    // The stream is a temporary, flushed and closed at the end of this statement, so the bytes are
    // on disk before the file is opened again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_READ, TAG_END);
    // Tests load several times in a row; clearing the records makes them speak of this import
    // alone.
    host_.text.clear();
    host_.writes = 0;
    host_.info.clear();
    return file ? call(load_, file, std::move(words), std::move(more)) : 0;
  }
  // The word "failed" stands for an import that answered 0, which keeps it apart from one that
  // succeeded with an empty text.
  Data imported(const Data &bytes, std::vector<const char *> words = {}) {
    return load(bytes, std::move(words)) ? host_.text : "failed";
  }

  // Only the text is set here. Information texts come from host_.source, which keeps what the test
  // put there from one save to the next.
  Data save(const Data &text, std::vector<const char *> words = {}) {
    host_.stored = text;
    const fs::path path = root_ / "out.ftx";
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!file) return "failed";
    return call(save_, file, std::move(words)) ? readFile(path) : "failed";
  }

  Host host_;
  std::string recorded_;
};

TEST_F(FtxtTest, CharactersOfTheFormBecomeTextAndCommands) {
  struct Case {
    const char *what;
    Data file;
    std::vector<const char *> words;
    Data text;
  };
  // Switches both conversions off, so that the cases on control sequences depend on nothing else.
  const std::vector<const char *> plain = {"CONVERTQUOTE", "FALSE", "CONVERTDASH", "FALSE"};
  // The bytes C3 A9 show which set read them: one character in UTF-8, two in Latin-1. C2 9B, C2 9C
  // and C2 9D are the UTF-8 forms of 8-bit controls, hence the CSET 106 before them. Literals are
  // split where the next letter would be taken as a further digit of a hex escape, as the b after
  // \x7f would.
  const Case cases[] = {
      {"two hyphens: an en dash", ftxt(chrs("a--b")), {}, chars(U"a\u2013b")},
      {"three: an em dash", ftxt(chrs("a---b")), {}, chars(U"a\u2014b")},
      {"four: four hyphens", ftxt(chrs("a----b")), {}, chars(U"a----b")},
      {"two at the end of a chunk", ftxt(chrs("a--") + chrs("b")), {}, chars(U"a\u2013b")},
      {"CONVERTDASH off", ftxt(chrs("a--b")), {"CONVERTDASH", "FALSE"}, chars(U"a--b")},
      {"a run longer than the staging buffer",
       ftxt(chrs("a" + Data(300, '-') + "b")),
       {},
       chars(U"a" + std::u32string(300, U'-') + U"b")},
      {"quotes open at the start of a chunk and after a space",
       ftxt(chrs("\"a\" 'b'")),
       {},
       chars(U"\u201Ca\u201D \u2018b\u2019")},
      {"after a tab too", ftxt(chrs("a\t\"b\"")), {}, chars(U"a") + kTab + chars(U"\u201Cb\u201D")},
      {"after a letter, a digit or a parenthesis they close",
       ftxt(chrs("it's 5' (\"x\")")),
       {},
       chars(U"it\u2019s 5\u2019 (\u201Dx\u201D)")},
      {"a hyphen closes them", ftxt(chrs("-\"")), {"CONVERTDASH", "TRUE"}, chars(U"-\u201D")},
      {"LINEHASLF: one, two, an empty line, three",
       ftxt(chrs("one\ntwo\n\nthree")),
       {"LINEHASLF", "TRUE"},
       chars(U"one two ") + kPara + chars(U"three")},
      {"without it each line feed ends a paragraph",
       ftxt(chrs("one\ntwo\n\nthree")),
       {},
       chars(U"one") + kPara + chars(U"two") + kPara + kPara + chars(U"three")},
      {"a form feed is a page break", ftxt(chrs("a\fb")), {}, chars(U"a") + kPage + chars(U"b")},
      {"ESC ( B is dropped whole", ftxt(chrs("a\x1b(Bb")), plain, chars(U"ab")},
      {"ESC [ 1 m drops ESC and the bracket", ftxt(chrs("a\x1b[1mb")), plain, chars(U"a1mb")},
      {"CSI 1 ; 2 m is dropped whole",
       ftxt(cset(106) + chrs("a\xC2\x9B"
                             "1;2mb")),
       plain, chars(U"ab")},
      {"an OSC string to its terminator",
       ftxt(cset(106) + chrs("a\xC2\x9D"
                             "\xC2\xA0\xC2\x9C"
                             "b")),
       plain, chars(U"ab")},
      {"other control characters are dropped",
       ftxt(chrs(Data("a\x01\r\x7f"
                      "b",
                      5))),
       plain, chars(U"ab")},
      {"CHRS, UTF8, CHRS: the UTF8 chunk alone",
       readFile(kFixtures / "chrs-utf8-chrs.ftx"),
       {},
       chars(U"\u00E9t\u00E9")},
      {"CSET 106 is UTF-8", readFile(kFixtures / "utf8.ftx"), {}, chars(U"\u0100 \u20AC \u2014!")},
      {"CSET 1 is UTF-8 too", ftxt(cset(1) + chrs("\xC3\xA9")), {}, chars(U"\u00E9")},
      {"a CSET no set carries keeps the set", ftxt(cset(4242) + chrs("\xC3\xA9")), {}, chars(U"\u00C3\u00A9")},
      {"and so after UTF-8", ftxt(cset(106) + cset(4242) + chrs("\xC3\xA9")), {}, chars(U"\u00E9")},
      {"CSET 0 is Amiga", ftxt(cset(106) + cset(0) + chrs("\xC3\xA9")), {}, chars(U"\u00C3\u00A9")},
      {"a broken UTF-8 sequence ends its chunk", ftxt(chunk("UTF8", "ab\xC3(cd")), {}, chars(U"ab")},
      {"a CAT of two forms: the first, past a nested form", readFile(kFixtures / "cat.ftx"), {}, chars(U"first")},
      {"no FTXT form: nothing, successfully", form("FORM", "ILBM", chunk("BMHD", Data(20, '\0'))), {}, ""},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide those after it.
  for (const Case &c : cases) EXPECT_EQ(imported(c.file, c.words), c.text) << c.what;
}

TEST_F(FtxtTest, InformationChunksAreSetOnTheTarget) {
  ASSERT_EQ(load(readFile(kFixtures / "amiga.ftx")), 1u);
  // Indexing the map adds an empty text for a tag that was never set, so a missing attribute shows
  // as a plain mismatch.
  EXPECT_EQ(host_.info[0x80000029u], "Fixture");
  EXPECT_EQ(host_.info[0x8000002Au], "Made from the layout");
  EXPECT_EQ(host_.info[0x8000002Bu], "Vellumet5");
  EXPECT_EQ(host_.info[0x8000002Cu], "2026");
  EXPECT_EQ(host_.text, chars(U"Caf\u00E9 \u201Cquoted\u201D \u2013 and \u2014 dash") + kPara + kTab + chars(U"Tab") +
                            kPage + chars(U"Page"));
  // No words were given, so these are the defaults.
  EXPECT_EQ(recorded_, "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE LINEHASLF FALSE");
}

// A disk that fills up fails the export, wherever the writes stop.
TEST_F(FtxtTest, AFailedWriteFailsTheExport) {
  // With no information texts the export takes 360 bytes: 12 for the form's head, 40 for CSET, 8
  // for the CHRS head and 300 of text. The rooms below thus end before the first byte, inside
  // CSET, and twice inside the text.
  host_.stored = chars(std::u32string(300, U'w'));
  for (uint32_t room : {0u, 30u, 80u, 200u}) {
    // One byte more than the room, since an empty vector may have a null data pointer. The
    // capacity passed below is still the room itself.
    std::vector<uint8_t> memory(room + 1);
    FileHandle *file = TV_OpenMemoryFile(app_, memory.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, room, TAG_END);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(call(save_, file, {}), 0u) << room << " bytes of room";
  }
  std::vector<uint8_t> memory(400);
  // More than the 360 bytes needed, which shows that the failures above came from the lack of
  // room.
  FileHandle *file = TV_OpenMemoryFile(app_, memory.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, 400, TAG_END);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(call(save_, file, {}), 1u) << "room enough";
}

// A walk that fails imports nothing and fails the import; a file without
// the form is not a failure.
TEST_F(FtxtTest, AFailedWalkFailsTheImportAndWritesNothing) {
  struct Case {
    const char *what;
    Data file;
  };
  // A valid text ahead of the bad chunk: a filter that wrote while it walked would be caught by
  // the count of writes.
  const Data good = chrs("text");
  // The form cut short has 36 bytes, a head of 12 and two chunks of 12; cutting at 30 ends it
  // inside the second chunk's head. The chunk larger than its form needs 48 bytes where a size of
  // 20 leaves 16 after the type.
  const Case cases[] = {
      {"a CSET shorter than 4 bytes", ftxt(good + chunk("CSET", "ab"))},
      {"a CHRS longer than the file", "FORM" + be32(2000) + "FTXT" + "CHRS" + be32(1000) + "x"},
      {"a form cut short", ftxt(good + chrs("more")).substr(0, 30)},
      {"a chunk larger than its form", "FORM" + be32(20) + "FTXT" + chrs(Data(40, 'x'))},
      {"a container cut short before any form", "CAT " + be32(400) + "    " + form("FORM", "ILBM", "")},
      {"a name, then a failing chunk", ftxt(chunk("NAME", "Doc") + good + chunk("CSET", ""))},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(load(c.file), 0u) << c.what;
    EXPECT_EQ(host_.writes, 0) << c.what;
    // The last case reads a complete NAME before it fails, so information texts too must wait
    // until the walk has succeeded.
    EXPECT_TRUE(host_.info.empty()) << c.what;
  }
}

// The progress requester's Stop is seen while the chunks are read.
TEST_F(FtxtTest, ACancelledImportFails) {
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  // The resource file has to be in place before initapprsrc opens the application's resources.
  fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "TalvenorApp.rsc", root_ / "TalvenorApp.rsc");
  const TagItem own[] = {{RSRCINIT_OwnFile, 0}, {TAG_END, 0}};
  ASSERT_EQ(initapprsrc(app_, own), 1);
  void *progress = TV_CreateProgressRequester(app_, PROGREQ_Delayed, 0, TAG_END);
  ASSERT_NE(progress, nullptr);
  const Data file = ftxt(chrs(Data(500, 'x')));
  // The same file and requester succeed first, so the failure below can only come from the
  // cancelling.
  EXPECT_EQ(load(file, {}, {{MODTAG_Progress, reinterpret_cast<uintptr_t>(progress)}}), 1u);
  EXPECT_EQ(host_.text, chars(std::u32string(500, U'x')));
  TV_SetProgressRequesterAttr(progress, PROGREQ_Cancelled, 1, TAG_END);
  EXPECT_EQ(load(file, {}, {{MODTAG_Progress, reinterpret_cast<uintptr_t>(progress)}}), 0u);
  // load() reset the count, so this covers the second import alone.
  EXPECT_EQ(host_.writes, 0);
  // Taken down in the reverse order of the setup: requester, resources, host.
  TV_DestroyProgressRequester(progress);
  cleanupapprsrc(app_);
  talvenor::host::Stop();
}

// Each case goes to the check both as header bytes and as an open file. In the nested case the
// outer type is WRAP, so looking at the first twelve bytes is not enough.
TEST_F(FtxtTest, TheCheckFindsTheFormInTheHeaderOrNested) {
  struct Case {
    const char *what;
    Data file;
    uintptr_t answer;
  };
  const Case cases[] = {
      {"FORM FTXT", ftxt(chrs("x")), MODCHECK_YES},
      {"CAT FTXT", readFile(kFixtures / "cat.ftx"), MODCHECK_YES},
      {"nested in another form", form("FORM", "WRAP", ftxt(chrs("x"))), MODCHECK_YES},
      {"another form alone", form("FORM", "ILBM", chunk("BMHD", "x")), MODCHECK_NO},
      {"not IFF", "plain text, long enough", MODCHECK_NO},
  };
  for (const Case &c : cases) {
    const fs::path path = root_ / "check.ftx";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_READ, TAG_END);
    ASSERT_NE(file, nullptr);
    // The header here is the whole file, and the tag points into the case's own string, which
    // outlives the call.
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(c.file.data())},
                            {MODTAG_HeaderLength, c.file.size()},
                            {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                            {TAG_END, 0}};
    EXPECT_EQ(loadcheck_(app_, tags), c.answer) << c.what;
    TV_CloseFile(file);
  }
}

// One set is chosen for the whole text: next to U+0100 even the e acute, a single byte E9 in the
// first case, is written as C3 A9.
TEST_F(FtxtTest, ExportChoosesTheSetAndFallsBackForWhatItLacks) {
  struct Case {
    const char *what;
    Data text;
    std::vector<const char *> words;
    Data form;
  };
  // In the last case command 13 becomes a line feed, command 14 and the page break each a form
  // feed, and command 99 disappears together with its payload.
  const Case cases[] = {
      {"Latin-1 text: CSET 0 and the Amiga bytes",
       chars(U"Caf\u00E9") + kTab + chars(U"x") + kPara,
       {},
       ftxt(cset(0) + chrs("Caf\xE9\tx\n"))},
      {"U+0100: CSET 106 and UTF-8 bytes in CHRS",
       chars(U"\u0100\u00E9"),
       {},
       ftxt(cset(106) + chrs("\xC4\x80\xC3\xA9"))},
      {"an em dash makes the form UTF-8",
       chars(U"a\u2014b"),
       {},
       ftxt(cset(106) + chrs("a\xE2\x80\x94"
                             "b"))},
      {"commands as control characters, the others dropped",
       cmd(13) + cmd(14) + kPage + command(99, 0, "payload") + chars(U"z"),
       {},
       ftxt(cset(0) + chrs("\n\f\fz"))},
  };
  // Whole files are compared, so sizes, pad bytes and the order of the chunks count as well as the
  // text.
  for (const Case &c : cases) EXPECT_EQ(save(c.text, c.words), c.form) << c.what;
  EXPECT_EQ(recorded_, "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE");

  // The writer lays the form out as the fixture script does.
  host_.source[0x80000029u] = "Doc";
  // The name is stored only after the cases above, whose expected forms hold no information chunk.
  EXPECT_EQ(save(chars(U"Hello") + kPara), readFile(kFixtures / "written.ftx"));
}

// The text holds no typewriter hyphens or quotes, so the conversions that are on by default at
// import have nothing to alter.
TEST_F(FtxtTest, AnExportReadsBackAsTheTextButForWhatFtxtCannotHold) {
  host_.source = {{0x80000029u, "Name"}, {0x8000002Au, "Note"}, {0x8000002Bu, "Me"}, {0x8000002Cu, "(c) 2026"}};
  const Data text = chars(U"\u201CQuoted\u201D \u2013 en, \u2014 em, caf\u00E9") + kTab + chars(U"x") + kPara +
                    chars(U"line") + cmd(13) + chars(U"col") + cmd(14) + chars(U"page") + kPage +
                    command(29, 16, vnum(1)) + chars(U"bold");
  const Data written = save(text);
  // Without this stop the word "failed" would itself be loaded as a file.
  ASSERT_NE(written, "failed");
  ASSERT_EQ(load(written), 1u);
  EXPECT_EQ(host_.text, chars(U"\u201CQuoted\u201D \u2013 en, \u2014 em, caf\u00E9") + kTab + chars(U"x") + kPara +
                            chars(U"line") + kPara + chars(U"col") + kPage + chars(U"page") + kPage + chars(U"bold"))
      << "line ends become paragraph ends, column breaks page breaks, formatting is lost";
  // Comparing the maps also catches an attribute that was set without being in the source.
  EXPECT_EQ(host_.info, host_.source);
}

// The set is chosen from the source's text; a codec's text in it falls
// back to typewriter dashes and quotes where the set lacks them.
TEST_F(FtxtTest, ACodecsTextFallsBackInTheSetChosen) {
  fs::create_directory(root_ / "Engines");
  fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Engines" / "ftxtdashes.cod",
                root_ / "Engines" / "ftxtdashes.cod");
  // The instance made by SetUp is older than the copied codec, so the filter is initialised again
  // to find it. The new instance replaces the old one in the fixture, where later calls take it
  // from.
  cleanup_(app_, instance_);
  instance_ = init_(app_, nullptr);
  ASSERT_NE(instance_, nullptr);
  struct Case {
    const char *what;
    std::vector<const char *> words;
    Data form;
  };
  // The codec's answer is the same each time. With the conversions on, its en dash comes out as
  // two hyphens, its em dash as three, and its curly quotes as straight ones.
  const Case cases[] = {
      {"dashes and quotes into Amiga", {"TEXTCODE", "dashes"}, ftxt(cset(0) + chrs("a--b---c \"q\" 's'"))},
      {"without CONVERTDASH the dashes are dropped",
       {"TEXTCODE", "dashes", "CONVERTDASH", "FALSE"},
       ftxt(cset(0) + chrs("abc \"q\" 's'"))},
      {"without CONVERTQUOTE the quotes",
       {"TEXTCODE", "dashes", "CONVERTQUOTE", "FALSE"},
       ftxt(cset(0) + chrs("a--b---c q s"))},
  };
  // The source fits Latin-1, which settles on CSET 0 before the codec's text arrives.
  for (const Case &c : cases) EXPECT_EQ(save(chars(U"Latin-1 \u00E9"), c.words), c.form) << c.what;
  // The line has an order of its own: TEXTCODE was given first and is recorded last.
  EXPECT_EQ(recorded_, "InsertText CONVERTQUOTE FALSE CONVERTDASH TRUE TEXTCODE dashes");
}

// Without a set named "Amiga" the application's own set reads and writes.
TEST_F(FtxtTest, WithoutTheAmigaSetTheApplicationsSetServes) {
  void *amiga = TV_FindNodeName(app_->charactersets, "Amiga", 0, nullptr);
  ASSERT_NE(amiga, nullptr);
  // Taken out of the list but not freed, so the same node can go back at the end. The checks in
  // between are EXPECTs, as an ASSERT would return before that.
  TV_RemoveNode(amiga);
  // With the Amiga set present these two bytes would be read as two characters.
  EXPECT_EQ(imported(ftxt(chrs("\xC3\xA9"))), chars(U"\u00E9")) << "UTF-8, the application's set";
  // Only a form without a CSET falls back; one that asks for set 0 by number fails.
  EXPECT_EQ(imported(ftxt(cset(0) + chrs("x"))), "failed") << "CSET 0 names a set that is not there";
  EXPECT_EQ(save(chars(U"\u00E9")), ftxt(cset(0) + chrs("\xC3\xA9")));
  TV_AddNodeTail(app_->charactersets, amiga);
}

TEST_F(FtxtTest, ThePanelsRecordTheirChoiceWithoutFormatting) {
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  const auto *panels = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info_, MODINFO_OptionsFunctions, 0));
  const auto loadgui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Load));
  const auto savegui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Save));
  ASSERT_TRUE(loadgui && savegui);
  // One entry point serves every action, and the meaning of its answer depends on the action: a
  // window for CREATE, an options record for READ, 1 for a successful DESTROY.
  const auto act = [&](TV_ModuleOptionsFunc gui, uint32_t action, void *panel) {
    const TagItem tags[] = {{MODOPT_Action, action},
                            {MODOPT_Data, reinterpret_cast<uintptr_t>(panel)},
                            {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)},
                            {TAG_END, 0}};
    return gui(app_, tags);
  };
  auto *panel = reinterpret_cast<WindowHandle *>(act(loadgui, MODOPT_CREATE, nullptr));
  ASSERT_NE(panel, nullptr);
  for (uint16_t control : {100, 101, 103}) EXPECT_EQ(TV_GetReqObjAttr(panel, control, CTRLATTR_State), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(panel, 102, CTRLATTR_State), 0u);
  // Both switches are turned against their defaults, so the recorded line can show that the
  // panel's state was read: 101 comes back as CONVERTDASH and 102 as LINEHASLF.
  TV_SetReqObjAttr(panel, 101, CTRLATTR_State, 0, TAG_END);
  TV_SetReqObjAttr(panel, 102, CTRLATTR_State, 1, TAG_END);
  // Read while the panel still exists. The record is used after the panel is gone and the host
  // stopped, so it must not depend on either.
  const uintptr_t record = act(loadgui, MODOPT_READ, panel);
  ASSERT_NE(record, 0u);
  EXPECT_EQ(act(loadgui, MODOPT_DESTROY, panel), 1u);
  auto *savePanel = reinterpret_cast<WindowHandle *>(act(savegui, MODOPT_CREATE, nullptr));
  ASSERT_NE(savePanel, nullptr);
  EXPECT_EQ(act(savegui, MODOPT_DESTROY, savePanel), 1u);
  talvenor::host::Stop();

  // No words are given, so the options come from the record: the two hyphens stay as they are, and
  // the single line feed becomes a space.
  ASSERT_EQ(load(ftxt(chrs("a--b\nc")), {}, {{MODTAG_Options, record}}), 1u);
  EXPECT_EQ(host_.text, chars(U"a--b c"));
  EXPECT_EQ(recorded_, "InsertText CONVERTQUOTE TRUE CONVERTDASH FALSE LINEHASLF TRUE");
}

}  // namespace
