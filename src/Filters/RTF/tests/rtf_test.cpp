// The RTF filter through the module loader, as the program calls it, with a
// host function table of the test's own that records the text delivered and
// the style tags made, and answers a stored text and tags for export.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TextFrame.h"
#include "host.h"
#include "textfilter_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace talvenor::textfilter::test;

// ------------------------------------------------------------ the data

Data vnum(uint32_t value) {
  uint8_t buffer[VNUM_MAXBYTES];
  // TV_MakeVNUM answers how many bytes it used, so only that part of the buffer becomes the
  // result. The Data is built with an explicit length because the encoded bytes can hold zeros.
  return Data(reinterpret_cast<const char *>(buffer), static_cast<size_t>(TV_MakeVNUM(buffer, value)));
}

// Signed counterpart of vnum, for values that may fall below zero, such as the -457200 of a
// first-line indent. The two encodings are separate calls, so an expected command has to use the
// one its field is written with.
Data svnum(int32_t value) {
  uint8_t buffer[VNUM_MAXBYTES];
  return Data(reinterpret_cast<const char *>(buffer), static_cast<size_t>(TV_MakeSVNUM(buffer, value)));
}

// The length in front counts encoded bytes, not characters. An empty content still gives its
// length of 0, which is how the field commands below spell their unused parts.
Data block(const Data &content) { return vnum(static_cast<uint32_t>(content.size())) + content; }

// Builds one command of the text stream: a zero where a character would stand, then code, flags,
// payload length and payload. The zero is what render() tells a command from a character by.
// cmd(12, 5) has no payload but still carries the length 0.
Data cmd(uint32_t code, uint32_t flags, const Data &payload = {}) {
  return Data(1, '\0') + vnum(code) + vnum(flags) + block(payload);
}

// Each code point becomes one VNUM with no terminator, so results can be joined with + to commands
// and other text. This overload is the one for letters outside ASCII.
Data chars(const std::u32string &text) {
  Data out;
  for (char32_t c : text) out += vnum(static_cast<uint32_t>(c));
  return out;
}
// Takes one character per byte, so a UTF-8 literal with accents would come out as several
// characters. The cast to uint8_t keeps a byte above 127 from being widened as a negative number.
Data chars(const char *text) {
  Data out;
  for (const char *c = text; *c; ++c) out += vnum(static_cast<uint8_t>(*c));
  return out;
}

// Command 100 wraps three commands in its payload, and the last, 102, holds a further
// length-prefixed command 4 that names the colour tag. Each level's length is computed by cmd and
// block from the finished inner bytes, so the nesting stays consistent when a name's length
// changes.
Data colorFill(const Data &name) {
  return cmd(100, 0, cmd(103, 0, vnum(1)) + cmd(104, 0, vnum(1)) + cmd(102, 0, vnum(1) + block(cmd(4, 0, name))));
}

// The values are laid one after the other without a count, so the number of values given decides
// the payload's length.
Data colorStyle(std::initializer_list<uint32_t> values) {
  Data payload;
  for (uint32_t v : values) payload += vnum(v);
  return cmd(111, 0, payload);
}

// A ruler with one tab stop; the leading 1 is the number of stops, and clearing is written
// elsewhere as a count of 0. Positions are 1270 units to the twip: \tx2880 is 2880 * 1270 =
// 3657600. A leader of 0 gives an empty block rather than a character.
Data ruler(uint32_t kind, uint32_t position, char leader) {
  Data data = leader ? vnum(1) + block(vnum(static_cast<uint8_t>(leader))) : Data();
  return cmd(86, 0, vnum(1) + vnum(kind) + vnum(position) + block(data));
}

// ------------------------------------------------------------ the host

// A style tag of the host: its name kept as a VStr, as the program keeps it.
struct Tag {
  // Kind 4 is a colour and kind 1 a paragraph style in the tests below. The data member holds the
  // tag's content in the same encoding cmd() builds.
  uint16_t kind;
  Data name, next, data;
  std::vector<uint8_t> nameStore, nextStore;
  // Lays a length and the text bytes into the caller's store and answers a pointer into it. The
  // pointer holds only as long as the store lives and is not assigned again, which is why each tag
  // keeps one store for its name and another for its next style.
  VStr *vstr(std::vector<uint8_t> &store, const Data &text) {
    store.assign(sizeof(uint32_t) + text.size(), 0);
    auto *v = reinterpret_cast<VStr *>(store.data());
    v->length = static_cast<uint32_t>(text.size());
    std::memcpy(v->text, text.data(), text.size());
    return v;
  }
};

struct Host : TextHost {
  // A deque, because newTag and getChild hand out addresses of its elements as tag handles:
  // push_back on a deque leaves those addresses valid, where a vector could move its elements.
  std::deque<Tag> tags;  // made on import, or the document's for export
  Data title;            // the article's name, empty for none
};

// The functions of the host table are plain functions, so they reach the running test's Host
// through this pointer. SetUp sets it and TearDown clears it; only one test's host can be in place
// at a time.
Host *host = nullptr;

// Static storage for the title's VStr, since the pointer getAttr gives out has to stay valid after
// it returns.
std::vector<uint8_t> titleStore;
// Each tag's data is the address of a VStr pointer to fill in. Attributes this host does not know,
// and an empty title, are answered with null while the call as a whole still succeeds.
int32_t getAttr(void *node, const TagItem *tags) {
  if (node != &host->article) return 0;
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) {
    auto **where = reinterpret_cast<VStr **>(item->ti_Data);
    *where = nullptr;
    // The temporary Tag only lends its vstr function; the bytes go into titleStore, so nothing
    // points into the temporary once the line is done.
    if (item->ti_Tag == ARTATTR_Name && !host->title.empty()) *where = Tag{}.vstr(titleStore, host->title);
  }
  return 1;
}

// Names are made unique as the program makes them: a number after a blank.
void *newTag(void *node, uint16_t kind, uint32_t, const VStr *name, const VStr *, const uint8_t *data,
             uint32_t length) {
  // A name is required and only the article can own tags; the refusal is a null handle.
  if (node != &host->article || !name) return nullptr;
  // The name is copied with its given length, as it is VNUM text without a terminator.
  Data wanted(reinterpret_cast<const char *>(name->text), name->length);
  Data unique = wanted;
  // The search starts at 2 and stops at the first free name: a second "RTF Color" becomes "RTF
  // Color 2", a third "RTF Color 3". The suffix is encoded through chars() like the name itself,
  // and tags of every kind share one set of names.
  for (int n = 2; std::any_of(host->tags.begin(), host->tags.end(), [&](const Tag &t) { return t.name == unique; });
       ++n)
    unique = wanted + chars((" " + std::to_string(n)).c_str());
  // The data is copied here, so the caller's buffer need not outlive the call.
  host->tags.push_back({kind, unique, {}, Data(reinterpret_cast<const char *>(data), length), {}, {}});
  return &host->tags.back();
}

// Gives a tag's description back to the filter. The name and next pointers lead into the tag's own
// stores, so they last until getTag is called for the same tag again or the tag is destroyed.
int32_t getTag(void *tag, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next, MHandle data, uint32_t *length) {
  auto *t = static_cast<Tag *>(tag);
  *kind = t->kind;
  *flags = 0;
  *name = t->vstr(t->nameStore, t->name);
  *next = t->vstr(t->nextStore, t->next);
  // The data handle is optional: without it the caller still learns the length. With it, the
  // handle is resized to the exact size first, and a failed resize fails the whole call before any
  // byte is copied.
  if (data) {
    if (!TV_MHRealloc(data, t->data.size())) return 0;
    if (!t->data.empty()) std::memcpy(data->data, t->data.data(), t->data.size());
  }
  *length = static_cast<uint32_t>(t->data.size());
  return 1;
}

// Starts the walk over the tags that getNext continues. Only kind 7 below the article has children
// here, and an empty list gives null.
void *getChild(void *node, uint16_t kind) {
  return node == &host->article && kind == 7 && !host->tags.empty() ? &host->tags.front() : nullptr;
}

// Finds the tag by its address and answers the one after it, in the order the tags were made and
// without regard to kind. Writing the bound as i + 1 < size keeps an empty list from wrapping
// below zero.
void *getNext(void *tag) {
  for (size_t i = 0; i + 1 < host->tags.size(); ++i)
    if (&host->tags[i] == tag) return &host->tags[i + 1];
  return nullptr;
}

// The functions the filter may call back, each under its host number and ended by a row with a
// null function. The article's text functions come from the shared fixture, the attribute and tag
// functions from above.
const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolveArticle),
    row(VLMHOST_WriteText, writeArticleText),
    row(VLMHOST_ReadText, readArticleText),
    row(VLMHOST_GetAttr, getAttr),
    row(VLMHOST_NewTag, newTag),
    row(VLMHOST_GetTag, getTag),
    row(VLMHOST_GetChild, getChild),
    row(VLMHOST_GetNext, getNext),
    {0, nullptr},
};

// ------------------------------------------------------------ the fixture

// A resources folder of the test's own holding the filter alone.
class RtfTest : public TextFilterTest {
 protected:
  void SetUp() override {
    openFolder(TALVENOR_RUN_DIR, "RTF", true);
    // A fatal assertion inside openFolder only leaves openFolder, so its failure has to be asked
    // for here before the module is opened.
    if (HasFatalFailure()) return;
    filter_ = TV_OpenModule(app_, MODTYPE_FILTER, MODSUB_FILTER_TEXT, MODINFO_Name, "RTF", TAG_END);
    ASSERT_NE(filter_, nullptr);
    // Two pointers to the same object: host serves the tag functions above, textHost the article
    // functions of the shared fixture.
    host = &host_;
    textHost = &host_;
  }

  void TearDown() override {
    // The module is closed before the base fixture, whose app_ it was opened with, is taken down.
    TV_CloseModule(filter_);
    TextFilterTest::TearDown();
    host = nullptr;
  }

  fs::path write(const Data &bytes) {
    const fs::path path = root_ / "text.rtf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before load() opens it. Binary mode keeps line feeds and \bin data byte for byte.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  // Runs one import and answers the filter's result; 0 also stands for a file that could not be
  // opened. What was imported is found in host_ afterwards. The optional tags are chained behind
  // the standard ones.
  uintptr_t load(const Data &bytes, const TagItem *more = nullptr) {
    FileHandle *file = TV_OpenFile(app_, write(bytes).c_str(), OSFILE_MODE_READ, TAG_END);
    if (!file) return 0;
    return call(MODCMD_Load, file, more);
  }

  // Saves the host's stored text; the file's bytes, or "failed".
  Data save(const TagItem *more = nullptr) {
    const fs::path path = root_ / "saved.rtf";
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!file) return "failed";
    // The file is read only after call() has closed it, so all output is on disk by then. The word
    // "failed" cannot be mistaken for a result, as the exported files begin with a brace.
    return call(MODCMD_Save, file, more) ? readFile(path) : "failed";
  }

  // Shared by load and save. It takes over the open file and closes it whatever the module
  // answers, so callers must not use the handle again. The last tag either ends the list or, as
  // TAG_MORE, continues it in the caller's own tags.
  uintptr_t call(uint32_t command, FileHandle *file, const TagItem *more) {
    const TagItem tags[] = {
        {MODINFO_Name, reinterpret_cast<uintptr_t>("RTF")},
        {MODTAG_NoInteraction, 1},
        {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
        {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
        {more ? static_cast<uint32_t>(TAG_MORE) : static_cast<uint32_t>(TAG_END), reinterpret_cast<uintptr_t>(more)}};
    const uintptr_t done = TV_DoModuleA(filter_, command, MODSUB_FILTER_TEXT, nullptr, tags);
    TV_CloseFile(file);
    return done;
  }

  List *filter_ = nullptr;
  // Tests start afresh with host_ = Host{}, which assigns in place, so the pointers set in SetUp
  // stay right.
  Host host_;
};

// One row of a table-driven import test. The damaged-file test uses the same struct but looks only
// at what and rtf, as no text may arrive there.
struct ImportCase {
  const char *what;
  Data rtf;
  Data text;  // what reaches the article
};

// \fs counts half points and a point is 25400 units, so \fs20 is 10 points, 254000. The size
// command comes paired with command 26, and both are expected.
const Data kSize20 = cmd(27, 0, vnum(254000)) + cmd(26, 0, vnum(10000));
// Named by points, unlike kSize20: 12 points are 12 * 25400 = 304800, the result of \fs24 and of
// \fs without a number.
const Data kSize12 = cmd(27, 0, vnum(304800)) + cmd(26, 0, vnum(10000));

TEST_F(RtfTest, ControlWordsBecomeTextAndCommands) {
  const ImportCase cases[] = {
      {"plain text and a paragraph", "{\\rtf1\\ansi Hello\\par}", chars("Hello") + cmd(12, 5)},
      {"bold on and off; \\b2 changes nothing", "{\\rtf1 \\b bold\\b0 and \\b2 x}",
       cmd(29, 16, vnum(1)) + chars("bold") + cmd(29, 16, vnum(0)) + chars("and x")},
      {"half points, and \\fs alone is 12 points", "{\\rtf1 \\fs20 a\\fs b}",
       kSize20 + chars("a") + kSize12 + chars("b")},
      {"a negative left indent is 0; a negative first line stays", "{\\rtf1 \\li-200\\fi-360 a}",
       cmd(65, 0, svnum(-457200)) + chars("a")},
      {"\\u with one fallback byte", "{\\rtf1 \\u8364 ?x}", chars(U"\u20ACx")},
      {"\\uc0: nothing passed over", "{\\rtf1 \\uc0\\u8364 ?}", chars(U"\u20AC?")},
      {"\\uc2: two bytes passed over", "{\\rtf1 \\uc2\\u8364 abc}", chars(U"\u20ACc")},
      {"a negative \\u is RTF's signed form", "{\\rtf1 \\u-4064 ?}", chars(U"\uF020")},
      {"the fallback is counted in RTF units: one \\'hh", "{\\rtf1 Caf\\u233\\'e9 x}", chars(U"Caf\u00E9 x")},
      {"a control word as the fallback", "{\\rtf1 \\u233\\emdash x}", chars(U"\u00E9x")},
      {"\\'e9 in the default set", "{\\rtf1 \\'e9}", chars(U"\u00E9")},
      {"\\'80 in the default set is the euro", "{\\rtf1 \\'80}", chars(U"\u20AC")},
      {"\\mac switches the set", "{\\rtf1\\mac \\'8e}", chars(U"\u00E9")},
      {"\\ansicpg names a CP set", "{\\rtf1\\ansi\\ansicpg1251 \\'c0}", chars(U"\u0410")},
      {"tab stops, then \\pard clears them", "{\\rtf1 \\tqr\\tldot\\tx2880 A\\pard B}",
       ruler(3, 3657600, '.') + chars("A") + cmd(86, 0, vnum(0)) + chars("B")},
      {"the \\tlul leader", "{\\rtf1 \\tlul\\tx1440 A}", ruler(1, 1828800, '_') + chars("A")},
      {"\\bullet in the font table goes to the text, \\emdash does not",
       "{\\rtf1{\\fonttbl{\\f0 Times\\bullet\\emdash;}}x}", chars(U"\u2022x")},
      {"the font of the table", "{\\rtf1{\\fonttbl{\\f3 Times;}}\\f3 x}", cmd(25, 0, "Times") + chars("x")},
      {"\\* groups, \\pict and \\bin are skipped whole",
       "{\\rtf1 a{\\*\\unknown skipped}b{\\pict 0a0b}c{\\bin4 {}\\x}d}", chars("abcd")},
      {"special characters", "{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote\\endash\\~\\{\\}\\\\}",
       chars(U"\u2018\u2019\u201C\u201D\u2013\u00A0{}\\")},
      {"a soft hyphen", "{\\rtf1 a\\-b}", chars("a") + cmd(80, 1, vnum(0) + block(vnum(45))) + chars("b")},
      {"fields", "{\\rtf1 \\chpgn\\chdpl\\chtime}",
       cmd(16, 9, vnum(1) + block({}) + vnum(0) + block({})) +
           cmd(18, 9, vnum(4) + block({}) + block("Wwww, Mmmmm d, yyyy") + block({})) +
           cmd(19, 9, vnum(4) + block({}) + block("h:mm AMPM") + block({}))},
      {"a group's formatting ends with it", "{\\rtf1 {\\i a}b}",
       cmd(30, 16, vnum(2)) + chars("a") + cmd(30, 16, vnum(0)) + chars("b")},
      {"super and sub", "{\\rtf1 \\super a\\sub b\\nosupersub c}",
       cmd(35, 16, vnum(2)) + chars("a") + cmd(35, 16, vnum(4)) + chars("b") + cmd(35, 16, vnum(0)) + chars("c")},
      {"\\hyphpar and \\hyphpar0", "{\\rtf1 \\hyphpar a\\hyphpar0 b}",
       cmd(78, 0, vnum(1)) + chars("a") + cmd(78, 0, vnum(0)) + chars("b")},
      {"unknown words are ignored, their text kept", "{\\rtf1 \\zzz a}", chars("a")},
      {"a keyword of 40 letters is passed over", "{\\rtf1 \\" + Data(40, 'b') + " a}", chars("a")},
      {"unbalanced groups at the end are accepted", "{\\rtf1 {a", chars("a")},
      {"a \\bin count beyond the file reads to its end", "{\\rtf1 a{\\bin99999999 ab}}", chars("a")},
      {"a backslash and a line feed is a paragraph", "{\\rtf1 a\\\nb}", chars("a") + cmd(12, 5) + chars("b")},
  };
  for (const ImportCase &c : cases) {
    // Clears text, tags and counters, so a row cannot pass on what an earlier one left behind.
    host_ = Host{};
    // EXPECT rather than ASSERT, so one failing row does not hide the results of those after it.
    EXPECT_EQ(load(c.rtf), 1u) << c.what;
    EXPECT_EQ(host_.text, c.text) << c.what;
  }
}

TEST_F(RtfTest, TheColourTableMakesColourTagsAtFirstUse) {
  // The semicolon right after \colortbl makes an empty entry 0, which puts red at index 1. Index 1
  // is used twice, to show that a colour already made is used again.
  ASSERT_EQ(load("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 R\\cf0 B\\cf1 C}"), 1u);
  // Three uses of two colours give two tags, in order of first use: red comes first although it is
  // the later entry of the table.
  ASSERT_EQ(host_.tags.size(), 2u);
  EXPECT_EQ(host_.tags[0].kind, 4u);
  EXPECT_EQ(host_.tags[0].name, chars("RTF Color"));
  EXPECT_EQ(host_.tags[0].data, colorStyle({0, 0, 10000, 10000, 0, 10000, 4, 10000, 0, 0}));
  // \cf0 names the table's first, empty entry: black.
  EXPECT_EQ(host_.tags[1].name, chars("RTF Color 2"));
  EXPECT_EQ(host_.tags[1].data, colorStyle({0, 0, 0, 0, 10000, 10000, 4, 0, 0, 0}));
  // The text has to name the tags as the host finally called them: the second fill refers to "RTF
  // Color 2", not to the name the filter asked for.
  EXPECT_EQ(host_.text, colorFill(chars("RTF Color")) + chars("R") + colorFill(chars("RTF Color 2")) + chars("B") +
                            colorFill(chars("RTF Color")) + chars("C"));
}

TEST_F(RtfTest, StylesBecomeTagsAfterTheStyleTheyAreBasedOn) {
  // Two is listed before Five, the style it builds on, so making tags in file order would leave
  // its base undefined. A and B are each based on the other, which would never end if the chain
  // were followed without a stop.
  const Data rtf =
      "{\\rtf1{\\stylesheet{\\s2\\sbasedon5\\b Two;}{\\s5\\fs24 Five;}{\\s7\\sbasedon8 A;}{\\s8\\sbasedon7 B;}}"
      "\\s2 x\\par\\pard y}";
  ASSERT_EQ(load(rtf), 1u);
  ASSERT_EQ(host_.tags.size(), 4u);
  EXPECT_EQ(host_.tags[0].name, chars("Five"));
  EXPECT_EQ(host_.tags[0].data, kSize12);
  EXPECT_EQ(host_.tags[1].name, chars("Two"));
  // A dependent style begins with command 1 naming its base and then holds only its own
  // formatting. Five's size is not repeated in Two.
  EXPECT_EQ(host_.tags[1].data, cmd(1, 0, chars("Five")) + cmd(29, 16, vnum(1)));
  // A chain that loops is broken, and each of its styles made once.
  EXPECT_EQ(host_.tags[2].name, chars("A"));
  EXPECT_EQ(host_.tags[3].name, chars("B"));
  // \pard takes the paragraph out of its style, which shows as a style command with an empty name
  // before the y.
  EXPECT_EQ(host_.text, cmd(1, 0, chars("Two")) + chars("x") + cmd(12, 5) + cmd(1, 0, {}) + chars("y"));
}

TEST_F(RtfTest, DamagedFilesDeliverNothing) {
  // Most rows have a good "a" before the damage, so they also prove that text is held back until
  // the file has been read to its end. A missing closing brace is not in this list: the test above
  // accepts "{\rtf1 {a".
  const ImportCase cases[] = {
      {"a \"}\" with no group open", "{\\rtf1 a}}", ""},
      {"\\' before a byte that is no hex digit", "{\\rtf1 a\\'zz}", ""},
      {"end of file inside a control word", "{\\rtf1 a\\par", ""},
      {"end of file after a backslash", "{\\rtf1 a\\", ""},
      {"no text at all", "{\\rtf1 {\\*\\x y}}", ""},
      {"an empty file", "", ""},
      {"the 512th group", "{\\rtf1" + Data(511, '{') + "x", ""},
  };
  for (const ImportCase &c : cases) {
    host_ = Host{};
    EXPECT_EQ(load(c.rtf), 0u) << c.what;
    // The return value alone would not show a partial delivery, so the number of writes is checked
    // too.
    EXPECT_EQ(host_.writes, 0) << c.what;
  }
  host_ = Host{};
  // The nesting limit from its good side: the brace of \rtf1 and 510 more make 511 open groups,
  // closed by 511 braces. The row above opens one more and is refused.
  EXPECT_EQ(load("{\\rtf1" + Data(510, '{') + "x" + Data(511, '}')), 1u) << "511 groups";
  EXPECT_EQ(host_.text, chars("x"));
}

// The check function straight from the module's information, as the loader
// finds it.
TEST_F(RtfTest, LoadcheckKnowsTheHeader) {
  // Opened directly rather than through TV_OpenModule, so the check function can be called with
  // headers of the test's choosing and without a file.
  void *library = dlopen((root_ / "Filters" / "RTF.tfl").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr);
  const auto *info = static_cast<const TagItem *>(dlsym(library, "mi"));
  ASSERT_NE(info, nullptr);
  const auto *checks = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_CheckFunctions, 0));
  const auto loadcheck = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Load));
  ASSERT_NE(loadcheck, nullptr);
  // A digit after \rtf is needed: the five bytes "{\rtf" give 0, one byte more gives 2. Case
  // counts as well, so "{\RTF1" is not recognised.
  const std::pair<Data, uintptr_t> cases[] = {
      {"{", 0}, {"{\\rt", 0}, {"{\\rtf", 0}, {"{\\rtf1", 2}, {"{\\rtf1\\ansi", 2}, {"{\\RTF1", 0}, {"<html>", 0}};
  for (const auto &[header, answer] : cases) {
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(header.data())},
                            {MODTAG_HeaderLength, header.size()},
                            {TAG_END, 0}};
    EXPECT_EQ(loadcheck(app_, tags), answer) << header;
  }
  dlclose(library);
}

struct ExportCase {
  const char *what;
  Data text;  // the container's
  Data rtf;   // the file
};

// Every expected export starts with this, line feed included; tables, if there are any, follow it
// and come before the text.
const Data kHeader = "{\\rtf1\\ansi\n";

TEST_F(RtfTest, TextAndCommandsBecomeControlWords) {
  // Control words follow each other directly, and a blank is written only when text or the closing
  // brace comes next, as in "\hyphpar\hyphpar0" against "\sub }". Lengths are divided by 1270 to
  // give twips, so a stop at 1270 is \tx1, while the font size 254000 is divided by 12700 and
  // gives \fs20.
  const ExportCase cases[] = {
      {"two letters alone", chars("AB"), kHeader + "AB}"},
      {"an empty text still makes a file RTF readers take", "", kHeader + "}"},
      {"a blank after \\b and \\lquote, none after \\'85", cmd(29, 16, vnum(1)) + chars(U"x\u2018y\u2026z"),
       kHeader + "\\b x\\lquote y\\'85z}"},
      {"braces and backslashes", chars("{a}\\"), kHeader + "\\{a\\}\\\\}"},
      {"a letter above 127", chars(U"\u00E9"), kHeader + "\\u233 ?}"},
      {"the ruler as one piece per stop, leaders by their words",
       ruler(3, 3657600, '.') + ruler(1, 1828800, '_') + ruler(2, 1270, '-'),
       kHeader + "\\tqr\\tldot\\tx2880\\tlul\\tx1440\\tqc\\tlhyph\\tx1 }"},
      {"super and sub as the importer writes them", cmd(35, 16, vnum(2)) + chars("a") + cmd(35, 16, vnum(4)),
       kHeader + "\\super a\\sub }"},
      {"hyphenation and dates in words the importer knows",
       cmd(78, 0, vnum(1)) + cmd(78, 0, vnum(0)) +
           cmd(18, 9, vnum(4) + block({}) + block("Wwww, Mmmmm d, yyyy") + block({})) +
           cmd(18, 9, vnum(4) + block({}) + block("Www, Mmm d, yyyy") + block({})) +
           cmd(18, 9, vnum(4) + block({}) + block("m/d/yy") + block({})),
       kHeader + "\\hyphpar\\hyphpar0\\chdpl\\chdpa\\chdate }"},
      {"indents, spacing and sizes by their units",
       cmd(65, 0, svnum(-457200)) + cmd(64, 0, vnum(254000)) + cmd(60, 0, vnum(1) + svnum(127000)) +
           cmd(93, 0, vnum(0)) + cmd(27, 0, vnum(254000)) + cmd(53, 0, vnum(3)),
       kHeader + "\\fi-360\\li200\\sb100\\sa0\\fs20\\qj }"},
      {"paragraphs, tabs and breaks", chars("a") + cmd(10, 5) + chars("b") + cmd(13, 5) + cmd(12, 5),
       kHeader + "a\\tab b\\line\\par }"},
  };
  for (const ExportCase &c : cases) {
    host_ = Host{};
    // Export reads stored, import writes text; keeping them apart lets the round-trip tests
    // compare the two.
    host_.stored = c.text;
    EXPECT_EQ(save(), c.rtf) << c.what;
  }
}

TEST_F(RtfTest, LinesStopBeforeColumnEighty) {
  Data text;
  // The flag alternates between 0 and 1, so each word needs a control word of its own. A pair such
  // as "\b0 word\b word" takes 15 characters, and 30 pairs make 450, enough for several lines.
  for (int i = 0; i < 60; ++i) text += cmd(29, 16, vnum(i & 1)) + chars("word");
  host_.stored = text;
  const Data rtf = save();
  // Has to stop the test: "failed" is itself a short line and would pass the length check below.
  ASSERT_NE(rtf, "failed");
  std::istringstream lines(rtf);
  int count = 0;
  // getline drops the line feed, so 79 is the limit for the visible characters of a line.
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 79u) << line;
  // Shows that the text was really broken up and that the length check saw more than a few lines.
  EXPECT_GT(count, 5);
  EXPECT_EQ(rtf.find("\\b0word"), std::string::npos) << "a blank always follows the word";
}

TEST_F(RtfTest, TablesListWhatTheTextUses) {
  const Data red = colorStyle({0, 0, 10000, 10000, 0});
  host_.title = chars("My {story}");
  host_.tags.push_back({4, chars("Red"), {}, red, {}, {}});
  // Body refers to two other styles, Base through its data and Next as its following style, and
  // the text names neither of them. Both have to be found by following Body.
  host_.tags.push_back({1, chars("Body"), chars("Next"), cmd(27, 0, vnum(304800)) + cmd(1, 0, chars("Base")), {}, {}});
  // Next is its own following style, so the exporter must notice that it is already listed instead
  // of going round again.
  host_.tags.push_back({1, chars("Next"), chars("Next"), cmd(29, 16, vnum(1)), {}, {}});
  host_.tags.push_back({1, chars("Base"), {}, cmd(25, 0, "Serif"), {}, {}});
  // Sans and sans share font number 2, so font names are matched without regard to case. The
  // colour is used once as a fill and once by command 4, and both become \cf0, as red is the first
  // entry of a table without an empty one. The closing empty style name becomes \s222.
  host_.stored = cmd(1, 0, chars("Body")) + cmd(25, 0, "Sans") + colorFill(chars("Red")) + chars("x") +
                 cmd(4, 0, chars("Red")) + cmd(25, 0, "sans") + cmd(1, 0, {});
  // A style's data is listed before its next style: Base before Next, and
  // Base's font before the text's own.
  EXPECT_EQ(save(), kHeader +
                        "{\\info {\\title My \\{story\\}}}\n"
                        "{\\colortbl\n\\red255\\green0\\blue0;\n}\n"
                        "{\\fonttbl\n{\\f1 Serif;}\n{\\f2 Sans;}\n}\n"
                        "{\\stylesheet\n"
                        "{\\s1\\fs24\\sbasedon2\\snext3 Body;}\n"
                        "{\\s2\\f1 Base;}\n"
                        "{\\s3\\b\\snext3 Next;}\n"
                        "}\n"
                        "\\s1\\f2\\cf0 x\\cf0\\f2\\s222 }");
}

// What the exporter writes the importer reads back as it was, the words
// the mend gave hyphenation, long dates and leaders included.
TEST_F(RtfTest, AnExportedTextImportsAsItWas) {
  // Mixes escaped braces, letters above 127, a ruler, a tab, a paragraph, a date and switches that
  // are turned off again. The comparison below is byte for byte, so flags and payloads have to
  // survive as well as codes.
  const Data text = cmd(29, 16, vnum(1)) + chars(U"Caf\u00E9 {x}\\ \u2026\u2014") + cmd(29, 16, vnum(0)) +
                    cmd(78, 0, vnum(1)) + ruler(3, 3657600, '_') + chars("a") + cmd(10, 5) + chars("b") + cmd(12, 5) +
                    cmd(18, 9, vnum(4) + block({}) + block("Wwww, Mmmmm d, yyyy") + block({})) + cmd(35, 16, vnum(2)) +
                    chars("s") + cmd(35, 16, vnum(0));
  host_.stored = text;
  const Data rtf = save();
  ASSERT_NE(rtf, "failed");
  // Takes away the stored text, so what is compared below can only come from the import.
  host_ = Host{};
  ASSERT_EQ(load(rtf), 1u) << rtf;
  EXPECT_EQ(host_.text, text) << rtf;
}

// ------------------------------------------------------------ options

const Data kFormatted = "{\\rtf1 \\b x\\par}";

TEST_F(RtfTest, ScriptWordsAndTheHostChooseFormattingAndRecordIt) {
  struct Case {
    const char *what;
    std::vector<const char *> words;
    std::vector<TagItem> more;
    Data text;
    std::string recorded;
  };
  // The paragraph command stays in the plain version: turning formatting off drops the bold switch
  // but not the paragraph break.
  const Data plain = chars("x") + cmd(12, 5);
  const Data formatted = cmd(29, 16, vnum(1)) + plain;
  // The order of precedence, weakest first: the default keeps formatting, RETAINFORMAT in the
  // words changes it, and the host's tag beats the words in both directions, 1 for plain and 0 for
  // formatted. The recorded line shows the choice that won, not the words given.
  const Case cases[] = {
      {"no words: formatting kept", {"InsertText"}, {}, formatted, "InsertText RETAINFORMAT TRUE"},
      {"RETAINFORMAT FALSE", {"InsertText", "RETAINFORMAT", "FALSE"}, {}, plain, "InsertText RETAINFORMAT FALSE"},
      {"the host's plain-text tag overrides the words",
       {"InsertText", "RETAINFORMAT", "TRUE"},
       {{TAG_USER + 0xEA, 1}},
       plain,
       "InsertText RETAINFORMAT FALSE"},
      {"the host's tag of 0 keeps formatting",
       {"InsertText", "RETAINFORMAT", "FALSE"},
       {{TAG_USER + 0xEA, 0}},
       formatted,
       "InsertText RETAINFORMAT TRUE"},
      {"a codec named without a codec family: the text goes to the host",
       {"InsertText", "TEXTCODE", "alpha"},
       {},
       formatted,
       "InsertText RETAINFORMAT TRUE TEXTCODE alpha"},
  };
  for (const Case &c : cases) {
    host_ = Host{};
    // Owns the tag list load() reads and takes what the filter records, so it has to live until
    // line() has been compared.
    Words words(app_, c.words, c.more);
    EXPECT_EQ(load(kFormatted, words.tags.data()), 1u) << c.what;
    EXPECT_EQ(host_.text, c.text) << c.what;
    EXPECT_EQ(words.line(), c.recorded) << c.what;
  }
}

// The options panel's record, read once by the call that receives it.
TEST_F(RtfTest, APanelRecordIsOverriddenByTheScriptsWords) {
  auto *chosen = static_cast<talvenor::textfilter::TextLoadParams *>(
      TV_MAlloc(app_, sizeof(talvenor::textfilter::TextLoadParams)));
  ASSERT_NE(chosen, nullptr);
  // Only the panel speaks about formatting here, so its 0 stands. Both name a codec, and there the
  // script's alpha has to win over the panel's Zeta.
  chosen->retainFormat = 0;
  std::strcpy(chosen->textcode, "Zeta");
  // The record's address is passed as a tag value; from here on the test neither reads nor frees
  // it.
  Words words(app_, {"InsertText", "TEXTCODE", "alpha"}, {{MODTAG_Options, reinterpret_cast<uintptr_t>(chosen)}});
  ASSERT_EQ(load(kFormatted, words.tags.data()), 1u);
  EXPECT_EQ(host_.text, chars("x") + cmd(12, 5)) << "formatting off from the panel";
  EXPECT_EQ(words.line(), "InsertText RETAINFORMAT FALSE TEXTCODE alpha");
}

// With the codec engines installed: the text goes through the one named,
// and a name no engine has fails the call.
class RtfCodecTest : public RtfTest {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the finished name over the X
    // characters.
    char pattern[] = "/tmp/talvenor-rtfcodec-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    engines_ = pattern;
    RtfTest::SetUp();
    // The base fixture opened the filter in a folder without engines. It is closed and opened
    // again after the copies are in place, so that it starts with the codecs there to be found.
    TV_CloseModule(filter_);
    fs::create_directory(root_ / "Engines");
    for (const char *codec : {"testcodecZeta.cod", "testcodecalpha.cod"})
      fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Engines" / codec, root_ / "Engines" / codec);
    filter_ = TV_OpenModule(app_, MODTYPE_FILTER, MODSUB_FILTER_TEXT, MODINFO_Name, "RTF", TAG_END);
    ASSERT_NE(filter_, nullptr);
  }
  void TearDown() override {
    RtfTest::TearDown();
    // With an error code, remove_all reports a failure instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(engines_, ignored);
  }
  fs::path engines_;
};

TEST_F(RtfCodecTest, TheNamedCodecTakesTheText) {
  {
    // The test codec writes its bracketed name as plain bytes before the text it received, so the
    // result shows both that alpha ran and that it was given the converted x.
    Words words(app_, {"InsertText", "TEXTCODE", "alpha"});
    ASSERT_EQ(load("{\\rtf1 x}", words.tags.data()), 1u);
    EXPECT_EQ(host_.text, "[alpha]" + chars("x"));
  }
  {
    host_ = Host{};
    // The codec replaces the text with its own name on export, so none of this may appear in the
    // file.
    host_.stored = chars("ignored");
    Words words(app_, {"ExportText", "TEXTCODE", "Zeta"});
    EXPECT_EQ(save(words.tags.data()), kHeader + "Zeta}");
    EXPECT_EQ(words.line(), "InsertText TEXTCODE Zeta");
  }
  {
    // With codec engines installed an unknown name is an error in both directions, and nothing may
    // reach the host. Without them, RtfTest expects a codec name to leave the import working.
    host_ = Host{};
    Words words(app_, {"InsertText", "TEXTCODE", "nosuch"});
    EXPECT_EQ(load("{\\rtf1 x}", words.tags.data()), 0u);
    EXPECT_EQ(host_.writes, 0);
    EXPECT_EQ(save(words.tags.data()), "failed");
  }
}

// ------------------------------------------------------------ panels

// The options panels as the choice requester drives them, on the
// no-display backend: the functions straight from the module's information.
class RtfPanelTest : public RtfCodecTest {
 protected:
  void SetUp() override {
    RtfCodecTest::SetUp();
    library_ = dlopen((root_ / "Filters" / "RTF.tfl").c_str(), RTLD_NOW);
    ASSERT_NE(library_, nullptr);
    const auto *info = static_cast<const TagItem *>(dlsym(library_, "mi"));
    ASSERT_NE(info, nullptr);
    const auto *panels = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_OptionsFunctions, 0));
    loadgui_ = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Load));
    savegui_ = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Save));
    ASSERT_TRUE(loadgui_ && savegui_);
    // The panels create windows, so the host layer has to run before the first MODOPT_CREATE, and
    // the exact backend is checked to be sure that no display is used.
    ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the host layer stops first, then the library goes,
    // then the folder it was loaded from. The test for null covers a SetUp that ended early.
    talvenor::host::Stop();
    if (library_) dlclose(library_);
    RtfCodecTest::TearDown();
  }
  // Sends one action to a panel function. What data means depends on the action: the panel for
  // MODOPT_READ and MODOPT_DESTROY, the record for MODOPT_DISCARD, 0 for MODOPT_CREATE. It is
  // passed under both tags, so each action finds it. The answer is likewise a window, a record or
  // a status.
  uintptr_t call(TV_ModuleOptionsFunc gui, void *instance, uint32_t action, uintptr_t data) {
    const TagItem tags[] = {{MODOPT_Action, action},
                            {MODOPT_Data, data},
                            {MODTAG_Options, data},
                            {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance)},
                            {TAG_END, 0}};
    return gui(app_, tags);
  }
  // Collects the names shown in the codec list, which is control 111 of both panels, in list order
  // and with blank entries kept.
  static std::vector<std::string> entries(WindowHandle *panel) {
    std::vector<std::string> names;
    auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(panel, 111, CTRLATTR_List));
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
      names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    return names;
  }
  void *library_ = nullptr;
  TV_ModuleOptionsFunc loadgui_ = nullptr, savegui_ = nullptr;
};

TEST_F(RtfPanelTest, TheCodecListHoldsNoneThenTheCodecsByName) {
  talvenor::textfilter::TextFilterInstance *instance = talvenor::textfilter::initInstance(app_);
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->codecs, nullptr);
  const uintptr_t panel = call(loadgui_, instance, MODOPT_CREATE, 0);
  ASSERT_NE(panel, 0u);
  auto *window = reinterpret_cast<WindowHandle *>(panel);
  // Sorted without regard to case: by byte value Zeta would come before alpha. The blank entry
  // divides <None> from the codecs.
  EXPECT_EQ(entries(window), (std::vector<std::string>{"<None>", "", "alpha", "Zeta"}));
  EXPECT_EQ(TV_GetReqObjAttr(window, 111, CTRLATTR_Disabled), 0u);
  EXPECT_EQ(TV_GetReqObjAttr(window, 103, CTRLATTR_State), 1u);
  struct Pick {
    int32_t entry;
    const char *codec;
  };
  // Entry 1 is the blank divider and must read as no codec, just like <None>. Because of these two
  // leading entries Zeta, the second codec, is entry 3.
  for (const Pick pick : {Pick{0, ""}, Pick{1, ""}, Pick{3, "Zeta"}}) {
    TV_SetReqObjAttr(window, 111, CTRLATTR_Current, pick.entry, TAG_END);
    auto *read = reinterpret_cast<talvenor::textfilter::TextLoadParams *>(call(loadgui_, instance, MODOPT_READ, panel));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->textcode, pick.codec) << pick.entry;
    EXPECT_EQ(read->retainFormat, 1);
    // Each MODOPT_READ makes a record that has to be handed back, so it is discarded inside the
    // loop, after the last look at its fields.
    EXPECT_EQ(call(loadgui_, instance, MODOPT_DISCARD, reinterpret_cast<uintptr_t>(read)), 0u);
  }
  EXPECT_EQ(call(loadgui_, instance, MODOPT_DESTROY, panel), 1u);
  EXPECT_EQ(call(loadgui_, instance, 0x80000009u, 0), 0u) << "an unknown action";
  // Comes after the panel is destroyed, as the panel's list was filled from this instance's
  // codecs.
  talvenor::textfilter::cleanupInstance(instance);
}

TEST_F(RtfPanelTest, WithoutACodecFamilyTheListIsEmptyAndDisabled) {
  // An instance made by hand with no codec list, although engines are installed, so the case can
  // be tested without another folder.
  talvenor::textfilter::TextFilterInstance instance{nullptr};
  for (TV_ModuleOptionsFunc gui : {loadgui_, savegui_}) {
    const uintptr_t panel = call(gui, &instance, MODOPT_CREATE, 0);
    ASSERT_NE(panel, 0u);
    auto *window = reinterpret_cast<WindowHandle *>(panel);
    EXPECT_TRUE(entries(window).empty());
    EXPECT_EQ(TV_GetReqObjAttr(window, 111, CTRLATTR_Disabled), 1u);
    // A disabled list must still give a complete record, with the codec name empty.
    auto *read = reinterpret_cast<talvenor::textfilter::TextLoadParams *>(call(gui, &instance, MODOPT_READ, panel));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->textcode, "");
    call(gui, &instance, MODOPT_DISCARD, reinterpret_cast<uintptr_t>(read));
    EXPECT_EQ(call(gui, &instance, MODOPT_DESTROY, panel), 1u);
  }
}

// ------------------------------------------------------------ real files

const fs::path kFixtures = fs::path(TALVENOR_SOURCE_DIR) / "src/Filters/RTF/tests/fixtures";

// A CommandString for reading: characters in UTF-8, each command as its
// code in angle brackets.
std::string render(const Data &text) {
  std::string out;
  const auto *cursor = reinterpret_cast<const uint8_t *>(text.data());
  auto remaining = static_cast<int32_t>(text.size());
  uint32_t item[4];
  // One call reads one item and moves cursor and remaining past it. A character fills item[0]; for
  // a command item[0] is 0 and code, flags and payload length follow, leaving the cursor on the
  // payload.
  while (remaining > 0 && TV_GetVNumArray(&cursor, &remaining, item)) {
    if (item[0]) {
      const uint32_t c = item[0];
      // UTF-8 by size of the code point: U+00E9 takes two bytes, C3 A9, and U+2022 three, E2 80
      // A2. The three-byte form reaches to U+FFFF, which covers the characters of the fixtures.
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    } else {
      out += "<" + std::to_string(item[1]) + ">";
      // Limits the payload length to what is left, so a wrong length ends the loop instead of
      // moving the cursor past the text. Payloads are not rendered, so commands nested in them do
      // not show.
      const auto skip = static_cast<int32_t>(std::min<uint32_t>(item[3], static_cast<uint32_t>(remaining)));
      cursor += skip;
      remaining -= skip;
    }
  }
  return out;
}

size_t occurrences(const std::string &text, const std::string &part) {
  size_t count = 0;
  // The search goes on one byte after each match, so overlapping matches would count separately.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What a command prints, or nothing when the tool is missing.
std::optional<std::string> output(const std::string &line) {
  // The shell reports a missing program as a failed exit status, so popen itself still succeeds;
  // error output is dropped to keep the test log readable.
  FILE *pipe = popen((line + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose has to run in any case, and a status other than 0 discards the output. A tool that
  // starts but fails is thus treated like one that is missing.
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

TEST_F(RtfTest, PandocsRtfInsertsWithItsFormatting) {
  ASSERT_EQ(load(readFile(kFixtures / "pandoc.rtf")), 1u);
  const std::string text = render(host_.text);
  // \fs36 is 36 half points at 12700 units each, 457200 or 18 points.
  EXPECT_NE(host_.text.find(cmd(27, 0, vnum(36 * 12700))), std::string::npos) << "the first heading's size";
  EXPECT_NE(text.find("Heading One<12>"), std::string::npos) << text;
  EXPECT_NE(text.find("<29>bold<29>"), std::string::npos) << text;
  EXPECT_NE(text.find("<30>italic<30>"), std::string::npos) << text;
  // Exactly once, and with the full stop right after the letter: a fallback character left in the
  // text would stand between them.
  EXPECT_EQ(occurrences(text, "Café."), 1u) << text;
  EXPECT_EQ(occurrences(text, "•"), 2u) << text;
  EXPECT_NE(text.find("<10>first item"), std::string::npos) << text;
  EXPECT_NE(text.find("code line one<13>code line two"), std::string::npos) << text;
  EXPECT_EQ(text.find("HYPERLINK"), std::string::npos) << "the field's instruction is skipped";
  EXPECT_NE(text.find("link"), std::string::npos) << text;
  EXPECT_NE(host_.text.find(cmd(25, 0, "Courier")), std::string::npos) << "the code block's font";
}

// The exported fixture: other readers find the same words in it, and the
// importer reads back the same text and commands.
TEST_F(RtfTest, AnExportedFixtureReadsAlikeEverywhere) {
  ASSERT_EQ(load(readFile(kFixtures / "pandoc.rtf")), 1u);
  // A copy, since host_ is reset twice before the comparison.
  const Data imported = host_.text;
  host_ = Host{};
  host_.stored = imported;
  const Data rtf = save();
  ASSERT_NE(rtf, "failed");
  const fs::path file = root_ / "exported.rtf";
  std::ofstream(file, std::ios::binary) << rtf;
  host_ = Host{};
  ASSERT_EQ(load(rtf), 1u);
  // An emptied tab ruler has no word of its own in RTF: it is lost.
  auto withoutEmptyRulers = [](std::string text) {
    for (size_t at; (at = text.find(cmd(86, 0, vnum(0)))) != std::string::npos;)
      text.erase(at, cmd(86, 0, vnum(0)).size());
    return text;
  };
  // Compared through render(), so the characters and the order of command codes must agree while
  // payloads are left out of it.
  EXPECT_EQ(render(withoutEmptyRulers(host_.text)), render(withoutEmptyRulers(imported)));
  int readers = 0;
  // unrtf 0.21 writes the one-character alternative of \u: "Caf?".
  for (const auto &[line, cafe] : {std::pair<std::string, const char *>{"unrtf --text ", "Caf?"},
                                   std::pair<std::string, const char *>{"pandoc -f rtf -t plain ", "Café"}}) {
    const std::optional<std::string> words = output(line + file.string());
    // A reader that is not installed is passed over. The test is marked as skipped only if both
    // are, and by then the comparison with the importer has already been made.
    if (!words) continue;
    ++readers;
    for (const char *word : {"Heading One", "bold", "italic", cafe, "first item", "code line two", "the end"})
      EXPECT_NE(words->find(word), std::string::npos) << line << " misses " << word << ":\n" << *words;
  }
  if (!readers) GTEST_SKIP() << "neither unrtf nor pandoc is installed";
}

// LibreOffice's RTF: a real style sheet, listed with styles before those
// they are based on, and "Café" with its one-byte alternative.
TEST_F(RtfTest, LibreOfficesStyleSheetBecomesParagraphStyles) {
  ASSERT_EQ(load(readFile(kFixtures / "libreoffice.rtf")), 1u);
  std::vector<Data> names;
  for (const Tag &tag : host_.tags) {
    // Colour tags are mixed in with the styles; only paragraph styles take part in the order
    // check.
    if (tag.kind != 1) continue;
    // The based-on style's tag was made before this one.
    const size_t at = tag.data.find(Data(1, '\0') + vnum(1) + vnum(0));
    if (at == 0) {
      const auto *cursor = reinterpret_cast<const uint8_t *>(tag.data.data());
      auto remaining = static_cast<int32_t>(tag.data.size());
      uint32_t item[4];
      ASSERT_TRUE(TV_GetVNumArray(&cursor, &remaining, item));
      // The cursor now stands on the payload, and item[3] is its length in bytes, so this is the
      // base's name as the host stored it.
      const Data base(reinterpret_cast<const char *>(cursor), item[3]);
      EXPECT_NE(std::find(names.begin(), names.end(), base), names.end()) << render(tag.name) << " before its base";
    }
    // Added only after the check, so a style that named itself as its base would be reported.
    names.push_back(tag.name);
  }
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), chars("Normal"));
  for (const char *style : {"Heading 1", "Heading 2", "Heading"})
    EXPECT_NE(std::find(names.begin(), names.end(), chars(style)), names.end()) << style;
  EXPECT_NE(host_.text.find(cmd(1, 0, chars("Heading 1"))), std::string::npos);
  EXPECT_NE(host_.text.find(cmd(1, 0, chars("Heading 2"))), std::string::npos);
  const std::string text = render(host_.text);
  // Searching for the part before the accent finds the word however the letter was read; the next
  // check then asks for the right letter with no fallback after it.
  EXPECT_EQ(occurrences(text, "Caf"), 1u) << text;
  EXPECT_NE(text.find("Café."), std::string::npos) << text;
  EXPECT_NE(text.find("Heading One"), std::string::npos) << text;
  EXPECT_NE(text.find("code line one<25><12>"), std::string::npos) << text;
}

}  // namespace
