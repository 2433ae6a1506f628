// The HTML filter's functions straight from its module information, with
// a host function table of the test's own that records the text delivered
// and answers a stored text for export.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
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
using talvenor::textfilter::block;
using talvenor::textfilter::command;
using talvenor::textfilter::vnum;

// Runs the HTML filter's load, save, check and panel functions through the tables in its module
// information and compares exact bytes. The small builders here spell out the encoded text: a
// command code with flags and payload, or plain characters. The fixture opens the filter and
// points the host functions at its own TextHost, whose text member receives what an import
// delivers and whose stored member feeds an export. Import cases go from page to text, export
// cases from text to page, and later tests join the two. Pages are also given to xmllint where
// that tool can be run.
Data cmd(uint32_t code, uint32_t flags, const Data &payload = {}) { return command(code, flags, payload); }

// Widens the name byte by byte, so it suits ASCII names only.
Data style(const char *name) { return cmd(1, 0, chars(std::u32string(name, name + std::strlen(name)))); }
// Both commands carry the same value. In the BLOCKQUOTE case below it grows by 914400 a level:
// 914400, then 1828800, and 0 outside.
Data indents(uint32_t value) { return cmd(64, 0, vnum(value)) + cmd(92, 0, vnum(value)); }

// The record the options panels answer: the switch, then fifteen names.
struct StyleName {
  // Has to keep the memory layout of the filter's own style name, because records are passed
  // between test and filter by plain pointer casts. The text is not terminated; length says how
  // much of it counts.
  uint32_t length;
  uint8_t text[64];
};
// Stands for the record that readGui allocates and that a call takes under MODTAG_Options; a
// change to that record's fields or their order must be repeated here.
struct Params {
  uint32_t retainFormat;
  StyleName names[15];
};

const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolveArticle),
    row(VLMHOST_WriteText, writeArticleText),
    row(VLMHOST_ReadText, readArticleText),
    {0, nullptr},
};

// The pages are borrowed from the RTF filter's fixtures, so a change there can break the tests
// here.
const fs::path kFixtures = fs::path(TALVENOR_SOURCE_DIR) / "src/Filters/RTF/tests/fixtures";

class HtmlTest : public TextFilterTest {
 protected:
  // A fatal failure inside a helper only leaves that helper, so each step asks for it before going
  // on with a folder or library that did not open.
  void SetUp() override {
    openFolder(TALVENOR_RUN_DIR, "HTML", true);
    if (HasFatalFailure()) return;
    openLibrary("HTML");
    if (HasFatalFailure()) return;
    // The host functions work on whatever textHost points to. Tests reset the host by assigning a
    // new TextHost to host_, which keeps its address, so this pointer stays good.
    textHost = &host_;
  }

  // Adds the tags a call needs to the test's own, which are chained on with TAG_MORE; with none
  // given the same slot becomes TAG_END. The object is a mere 1, enough for save(), which looks
  // only for the tag's presence.
  uintptr_t call(TV_ModuleCommandFunc function, FileHandle *file, const TagItem *more) {
    const TagItem tags[] = {
        {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
        {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
        {MODTAG_Object, 1},
        {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)},
        {more ? static_cast<uint32_t>(TAG_MORE) : static_cast<uint32_t>(TAG_END), reinterpret_cast<uintptr_t>(more)}};
    const uintptr_t done = function(app_, tags);
    // Closed before returning, so that save() in this fixture can read the finished file back from
    // disk.
    TV_CloseFile(file);
    return done;
  }

  uintptr_t load(const Data &bytes, const TagItem *more = nullptr) {
    const fs::path path = root_ / "page.html";
    // The stream is a temporary and closes at the end of this statement, so all bytes are on disk
    // before the file is opened again. Binary mode keeps CR and LF as the case gives them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_READ, TAG_END);
    return file ? call(load_, file, more) : 0;
  }

  // The page of the host's stored text, or "failed".
  Data save(const TagItem *more = nullptr) {
    // A file that cannot be created and a filter that answers 0 both end as "failed", which no
    // real page equals, since a page begins with <HTML>.
    const fs::path path = root_ / "saved.html";
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!file) return "failed";
    return call(save_, file, more) ? readFile(path) : "failed";
  }

  TextHost host_;
};

struct ImportCase {
  const char *what;
  Data page;
  Data text;
};

TEST_F(HtmlTest, TagsAndEntitiesBecomeTextAndCommands) {
  // The expected texts use the same codes as the writer: 1 names a style, 12 ends a paragraph, 13
  // breaks a line, 29 and 30 switch bold and italic, 53 aligns. Two LI in a UL, for example, give
  // the style UL, "one", a 13, "two" and a single 12 at the end of the list.
  const ImportCase cases[] = {
      {"no HTML tag: nothing but a form feed's page break", "plain words\fmore", cmd(15, 5)},
      {"a P inside an open H1 is ignored, and so is its /P", "<HTML><BODY><H1>Head<P>x</P>y</H1></BODY></HTML>",
       style("H1") + chars(U"Headxy") + cmd(12, 5)},
      {"entities", "<html>a &amp; b &#233; &nosuch; &copy x&#0;&#x41;&euro;</html>",
       chars(U"a & b \u00E9 &copy x\u20AC")},
      {"PRE with CR LF", "<HTML><PRE>x\r\ny</PRE></HTML>", style("PRE") + chars(U"x") + cmd(13, 5) + chars(U"y")},
      {"PRE after a first line feed drops carriage returns", "<HTML><PRE>a\nb</PRE><PRE>c\rd</PRE></HTML>",
       style("PRE") + chars(U"a") + cmd(13, 5) + chars(U"b") + style("PRE") + chars(U"cd")},
      {"UL with two LI", "<HTML><UL><LI>one<LI>two</UL></HTML>",
       style("UL") + chars(U"one") + cmd(13, 5) + chars(U"two") + cmd(12, 5)},
      {"nested BLOCKQUOTE", "<HTML><BLOCKQUOTE>a<BLOCKQUOTE>b</BLOCKQUOTE>c</BLOCKQUOTE>d</BLOCKQUOTE></HTML>",
       indents(914400) + chars(U"a") + indents(1828800) + chars(U"b") + indents(914400) + chars(U"c") + indents(0) +
           chars(U"d")},
      {"white space collapses and is dropped after a paragraph end",
       "<HTML><BODY>  a \n\t b<P>c</P>  \n d<BR>  e</BODY></HTML>",
       chars(U"a b") + style("P") + chars(U"c") + cmd(12, 5) + chars(U"d") + cmd(12, 5) + chars(U"e")},
      {"title, head and script text are dropped",
       "<HTML><HEAD><TITLE>t</TITLE><STYLE>css</STYLE></HEAD><BODY>x<SCRIPT>s</SCRIPT>y</BODY></HTML>", chars(U"xy")},
      {"bold, italic, centring, fonts and P alignment",
       "<HTML><B>b</B><I>i</I><CENTER>c</CENTER><FONT FACE=\"Serif,Sans\">f</FONT><P ALIGN=right>r</P></HTML>",
       cmd(29, 16, vnum(1)) + chars(U"b") + cmd(29, 16, vnum(0)) + cmd(30, 16, vnum(2)) + chars(U"i") +
           cmd(30, 16, vnum(0)) + cmd(53, 0, vnum(1)) + chars(U"c") + cmd(53, 0, vnum(0)) + cmd(25, 0, "Serif") +
           chars(U"f") + style("P") + cmd(53, 0, vnum(2)) + chars(U"r") + cmd(12, 5)},
      {"a link split at \"#\", and an anchor's name",
       "<HTML><A HREF=\"page.html#part\">l</A><A NAME=\"here\">n</A></HTML>",
       cmd(99, 2, block(chars(U"page.html")) + block(chars(U"part"))) + chars(U"l") + cmd(99, 2) +
           cmd(96, 1, block(chars(U"here"))) + chars(U"n")},
      {"a self-closing P ends its paragraph", "<HTML><P />a</HTML>", style("P") + cmd(12, 5) + chars(U"a")},
      {"an HR", "<HTML>a<HR>b</HTML>", chars(U"a") + cmd(12, 5) + chars(U"---") + cmd(12, 5) + chars(U"b")},
      {"META's own CHARSET", "<HTML><HEAD><META CHARSET=\"utf-8\"></HEAD><BODY>Caf\xC3\xA9</BODY></HTML>",
       chars(U"Caf\u00E9")},
      {"META's CONTENT", "<HTML><HEAD><META CONTENT=\"text/html; charset=utf-8\"></HEAD>Caf\xC3\xA9</HTML>",
       chars(U"Caf\u00E9")},
      {"ISO-8859-1 when nothing is said", "<HTML>Caf\xE9</HTML>", chars(U"Caf\u00E9")},
      {"an incomplete UTF-8 sequence is dropped, never looped on", "<HTML><META CHARSET=utf-8>a\xC3<B>b\xE2\x82</HTML>",
       chars(U"a") + cmd(29, 16, vnum(1)) + chars(U"b")},
      // A part of a link over 128 bytes is left out; its empty anchor stays.
      {"endless values and a tag cut by the end of the file", "<HTML>a<A HREF=\"" + Data(5000, 'x'),
       chars(U"a") + cmd(99, 2, block({}))},
      {"a byte UTF-8 cannot take is dropped alone",
       "<HTML><META CHARSET=utf-8>a\xFF\xC3\xA9"
       "b</HTML>",
       chars(U"a\u00E9b")},
      {"an entity cut by the end of the file", "<HTML>a&am", chars(U"a&am")},
  };
  for (const ImportCase &c : cases) {
    // A fresh host for each case, so that the text compared comes from this page alone.
    host_ = TextHost{};
    EXPECT_EQ(load(c.page), 1u) << c.what;
    EXPECT_EQ(host_.text, c.text) << c.what;
  }
}

TEST_F(HtmlTest, WithTheSwitchOffOnlyBreaksRemain) {
  // This tag, given by number, stands for the switch when no panel record is passed. With it,
  // styles, bold, indents, links and anchors leave no commands: the heading's end and the BR each
  // give a 12, and "c" and "d" run together.
  const TagItem plain[] = {{TAG_USER + 0xEA, 1}, {TAG_END, 0}};
  ASSERT_EQ(load("<HTML><H1>a</H1><B>b</B><BR>c<BLOCKQUOTE><A HREF=\"x\" NAME=\"y\">d</A></HTML>", plain), 1u);
  EXPECT_EQ(host_.text, chars(U"a") + cmd(12, 5) + chars(U"b") + cmd(12, 5) + chars(U"cd"));
}

// The panel's record: the switch and the fifteen names.
TEST_F(HtmlTest, TheNameGivenForIndexSixStylesParagraphs) {
  // Allocated with TV_MAlloc, as readGui does for its record. The test hands it over with the call
  // and does not free it itself.
  auto *chosen = static_cast<Params *>(TV_MAlloc(app_, sizeof(Params)));
  ASSERT_NE(chosen, nullptr);
  // Starts from the instance's names, so the fourteen others keep their default words. The offset
  // assumes that the names follow one pointer-sized field at the front of the instance.
  std::memcpy(chosen->names, static_cast<const uint8_t *>(instance_) + sizeof(uintptr_t), sizeof chosen->names);
  chosen->retainFormat = 1;
  // Index 6 is the name for P, so the paragraph arrives as "Body", while H2, at index 1, keeps its
  // own name.
  chosen->names[6].length = 4;
  std::memcpy(chosen->names[6].text, "Body", 4);
  const TagItem tags[] = {{MODTAG_Options, reinterpret_cast<uintptr_t>(chosen)}, {TAG_END, 0}};
  ASSERT_EQ(load("<HTML><P>x</P><H2>y</H2></HTML>", tags), 1u);
  EXPECT_EQ(host_.text, style("Body") + chars(U"x") + cmd(12, 5) + style("H2") + chars(U"y") + cmd(12, 5));
}

TEST_F(HtmlTest, LoadcheckKnowsPagesByTheirFirstTag) {
  const auto *checks = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info_, MODINFO_CheckFunctions, 0));
  const auto loadcheck = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Load));
  const auto savecheck = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Save));
  ASSERT_TRUE(loadcheck && savecheck);
  // The answers are 2 for a page and 0 for anything else. In the last case 30 spaces and 12
  // characters make 42 bytes; skipping stops when 20 remain, after 22 spaces, so 8 spaces still
  // stand before the tag and it does not match.
  const std::pair<Data, uintptr_t> cases[] = {
      {"<html><body>x</body></html>", 2},
      {"\n\n  <!doctype html><html>", 2},
      {"<HTML>", 0} /* under 20 bytes */,
      {"<?xml version=\"1.0\"?><html>", 0},
      {Data(30, ' ') + "<HTML><BODY>", 0} /* white space stops 20 bytes before the end */,
  };
  for (const auto &[header, answer] : cases) {
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(header.data())},
                            {MODTAG_HeaderLength, header.size()},
                            {TAG_END, 0}};
    EXPECT_EQ(loadcheck(app_, tags), answer) << header;
  }
  // A null tag list is fine here because savecheck does not look at its tags.
  EXPECT_EQ(savecheck(app_, nullptr), 2u);
}

// pandoc's pages, HTML 4 and HTML 5, in UTF-8.
TEST_F(HtmlTest, PandocsPagesImportWithTheirStructure) {
  for (const char *page : {"pandoc4.html", "pandoc5.html"}) {
    host_ = TextHost{};
    ASSERT_EQ(load(readFile(kFixtures / page)), 1u) << page;
    const Data &text = host_.text;
    // Searches for a whole run of style, text and paragraph end, so a heading with the wrong style
    // or a missing end fails even though its words are there.
    EXPECT_NE(text.find(style("H1") + chars(U"Heading One") + cmd(12, 5)), Data::npos) << page;
    EXPECT_NE(text.find(style("H2") + chars(U"Heading Two") + cmd(12, 5)), Data::npos) << page;
    EXPECT_NE(text.find(chars(U"in a Caf\u00E9.")), Data::npos) << page;
    EXPECT_NE(text.find(chars(U"first item ") + cmd(13, 5) + chars(U"second item")), Data::npos) << page;
    EXPECT_NE(text.find(style("PRE") + chars(U"code line one") + cmd(13, 5) + chars(U"code line two")), Data::npos)
        << page;
    // The link opens with two blocks, the address up to "#" and the part after it, and is closed
    // by the same command with an empty payload.
    EXPECT_NE(text.find(cmd(99, 2, block(chars(U"https://example.org/page")) + block(chars(U"part"))) + chars(U"link") +
                        cmd(99, 2)),
              Data::npos)
        << page;
    // Equal only if the first "Fixture" in the text follows directly on an H1 style. A title let
    // through would come earlier and break the match; if the word is missing altogether, the two
    // sides differ as well, because the style's size is added to npos.
    EXPECT_EQ(text.find(chars(U"Fixture")), text.find(style("H1") + chars(U"Fixture")) + style("H1").size())
        << "the title is dropped; the page's own heading stays";
    EXPECT_EQ(text.find(chars(U"margin")), Data::npos) << "the head's CSS is dropped";
  }
}

// ------------------------------------------------------------ export

const Data kHead =
    "<HTML>\r<HEAD>\r <META NAME=\"GENERATOR\" CONTENT=\"Vellumet\">\r <TITLE>Untitled </TITLE>\r</HEAD>\r<BODY>\r";
// Together with kHead, all that save() writes around the body. A change to the fixed lines or to
// the bare CR that ends them must be made in both places.
const Data kTail = "</BODY>\r</HTML>\r";

// Answers nothing when the tool could not be run, an empty string when it accepts the page
// silently, and otherwise its output, headed by the exit status if that is not 0. A warning with
// status 0 therefore still counts as a complaint.
std::optional<std::string> xmllint(const fs::path &page) {
  const std::string line = "xmllint --html --noout " + page.string() + " 2>&1";
  FILE *pipe = popen(line.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  // 127 is the shell's status for a command it cannot find; it means that nothing was checked, not
  // that the page is bad.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return std::nullopt;
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "exit " + std::to_string(WEXITSTATUS(status)) + ": ") +
         out;
}

TEST_F(HtmlTest, TextsBecomeSimplePages) {
  struct ExportCase {
    const char *what;
    Data text, body;
  };
  // Each body is what belongs between head and tail. For the line breaks case, "a" opens the P,
  // the first 13 gives <BR>, the second finds an empty line and puts &nbsp; before its <BR>, and
  // "b" then continues in the same paragraph.
  const ExportCase cases[] = {
      {"H i in a style of no listed name", style("Body") + chars(U"Hi") + cmd(12, 5), "<P>Hi</P>\r"},
      {"an empty text", "", ""},
      {"an empty paragraph", cmd(12, 5), "<P>&nbsp;</P>\r"},
      {"alignment stays until changed", cmd(53, 0, vnum(1)) + chars(U"a") + cmd(12, 5) + chars(U"b") + cmd(12, 5),
       "<P align=center>a</P>\r<P align=center>b</P>\r"},
      {"a bold paragraph, bold again in the next",
       cmd(29, 16, vnum(1)) + chars(U"ab") + cmd(12, 5) + chars(U"c") + cmd(29, 16, vnum(0)) + cmd(12, 5),
       "<P><B>ab</B></P>\r<P><B>c</B></P>\r"},
      {"bold and italic close innermost first", cmd(29, 16, vnum(1)) + cmd(30, 16, vnum(2)) + chars(U"x") + cmd(12, 5),
       "<P><B><I>x</I></B></P>\r"},
      {"UL with a line break", style("UL") + chars(U"a") + cmd(13, 5) + chars(U"b") + cmd(12, 5),
       "<UL>\r<LI>a\r\r<LI>b</UL>\r"},
      {"headings and PRE", style("H2") + chars(U"h") + cmd(12, 5) + style("PRE") + chars(U"p") + cmd(12, 5),
       "<H2>h</H2>\r<PRE>p</PRE>\r"},
      {"entities", chars(U"<\u00E9\u20AC\u4E2D-\"&>") + cmd(12, 5),
       "<P>&lt;&eacute;&euro;&#20013;-&quot;&amp;&gt;</P>\r"},
      {"line breaks", chars(U"a") + cmd(13, 5) + cmd(13, 5) + chars(U"b") + cmd(12, 5),
       "<P>a<BR>\r&nbsp;<BR>\rb</P>\r"},
      {"non-breaking text", cmd(81, 0, chars(U"a b")) + cmd(12, 5), "<P>a&nbsp;b</P>\r"},
  };
  // Counts the cases xmllint really looked at, so that its absence can be told apart from its
  // approval.
  int checked = 0;
  for (const ExportCase &c : cases) {
    host_ = TextHost{};
    host_.stored = c.text;
    const Data page = save();
    EXPECT_EQ(page, kHead + c.body + kTail) << c.what;
    const fs::path file = root_ / "check.html";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << page;
    if (const std::optional<std::string> said = xmllint(file)) {
      ++checked;
      EXPECT_EQ(*said, "") << c.what;
    }
  }
  // Comes after the loop, so the comparisons with the expected pages have all run; a failure among
  // them still fails the test in spite of the skip.
  if (!checked) GTEST_SKIP() << "xmllint is not installed";
}

// A page written reads back as the text it was made of.
TEST_F(HtmlTest, AnExportedPageImportsAsItWas) {
  // Chosen to pass through an entity, a space before a tag, and bold switched on and off in
  // mid-line: the body becomes <H1>Title &eacute;</H1> and <P>a <B>b</B></P>.
  host_.stored = style("H1") + chars(U"Title \u00E9") + cmd(12, 5) + style("P") + chars(U"a ") + cmd(29, 16, vnum(1)) +
                 chars(U"b") + cmd(29, 16, vnum(0)) + cmd(12, 5);
  const Data page = save();
  ASSERT_NE(page, "failed");
  // Kept aside because the next line replaces the whole host, stored text included. The comparison
  // also shows that the head's "Untitled" title does not come back as text.
  const Data stored = host_.stored;
  host_ = TextHost{};
  ASSERT_EQ(load(page), 1u);
  EXPECT_EQ(host_.text, stored);
}

// The options panels on the no-display backend: the names of the instance
// shown, and those read back kept as the instance's for the next call.
TEST_F(HtmlTest, ThePanelsShowAndKeepTheStyleNames) {
  // The panel functions create real windows, so the host must be running first; the backend
  // without a display lets this work on a machine that has none.
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  const auto *panels = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info_, MODINFO_OptionsFunctions, 0));
  const auto loadgui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Load));
  const auto savegui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Save));
  ASSERT_TRUE(loadgui && savegui);
  // Hides the fixture's call(), since a panel function takes no file. The one value goes in under
  // two tags because reading and destroying look for the panel in MODOPT_Data, while discarding
  // looks for the record in MODTAG_Options.
  auto call = [&](TV_ModuleOptionsFunc gui, uint32_t action, uintptr_t data) {
    const TagItem tags[] = {{MODOPT_Action, action},
                            {MODOPT_Data, data},
                            {MODTAG_Options, data},
                            {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)},
                            {TAG_END, 0}};
    return gui(app_, tags);
  };
  const uintptr_t panel = call(loadgui, MODOPT_CREATE, 0);
  ASSERT_NE(panel, 0u);
  auto *window = reinterpret_cast<WindowHandle *>(panel);
  // 130 is the load panel's switch, on when the panel opens. Controls 112 and 126 hold the names
  // at index 6 and 14, so both the out-of-order and the last entry of the control table are tried.
  EXPECT_EQ(TV_GetReqObjAttr(window, 130, CTRLATTR_State), 1u);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqObjAttr(window, 112, CTRLATTR_String)), "P");
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqObjAttr(window, 126, CTRLATTR_String)), "DLDT");
  TV_SetReqObjAttr(window, 112, CTRLATTR_String, "Body", TAG_END);
  TV_SetReqObjAttr(window, 130, CTRLATTR_State, 0, TAG_END);
  // Reading does two things that are checked apart: the record answered here has the switch off
  // and "Body" at index 6, and the instance's names change, which the save panel further down
  // shows.
  auto *read = reinterpret_cast<Params *>(call(loadgui, MODOPT_READ, panel));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->retainFormat, 0u);
  EXPECT_EQ(Data(reinterpret_cast<const char *>(read->names[6].text), read->names[6].length), "Body");
  // Frees the record, so it must not be looked at after this line. Discarding answers 0 even when
  // it works, whereas destroying a panel answers 1.
  EXPECT_EQ(call(loadgui, MODOPT_DISCARD, reinterpret_cast<uintptr_t>(read)), 0u);
  EXPECT_EQ(call(loadgui, MODOPT_DESTROY, panel), 1u);
  // The save panel starts from the names read last; a load without a
  // panel's record takes the words themselves.
  const uintptr_t again = call(savegui, MODOPT_CREATE, 0);
  ASSERT_NE(again, 0u);
  EXPECT_STREQ(
      reinterpret_cast<const char *>(TV_GetReqObjAttr(reinterpret_cast<WindowHandle *>(again), 112, CTRLATTR_String)),
      "Body");
  EXPECT_EQ(call(savegui, MODOPT_DESTROY, again), 1u);
  // The load that follows needs no panel and runs after the host has stopped. It expects "P" and
  // not "Body", although the instance still holds the changed name.
  talvenor::host::Stop();
  ASSERT_EQ(load("<HTML><P>x</P></HTML>"), 1u);
  EXPECT_EQ(host_.text, style("P") + chars(U"x") + cmd(12, 5));
}

// Pages written from pandoc's pages as read: every one passes xmllint.
TEST_F(HtmlTest, PagesWrittenFromRealPagesAreValid) {
  int checked = 0;
  for (const char *name : {"pandoc4.html", "pandoc5.html"}) {
    host_ = TextHost{};
    ASSERT_EQ(load(readFile(kFixtures / name)), 1u) << name;
    // What the import delivered becomes the source of the export, so the writer meets commands it
    // has no case for, such as links, and has to pass over them without harming the page.
    host_.stored = host_.text;
    const Data page = save();
    ASSERT_NE(page, "failed");
    // Checked apart from xmllint, so that lost headings or accents are noticed even where the tool
    // is not installed.
    EXPECT_NE(page.find("<H1>Heading One</H1>\r"), Data::npos) << page;
    EXPECT_NE(page.find("Caf&eacute;."), Data::npos) << page;
    const fs::path file = root_ / "written.html";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << page;
    if (const std::optional<std::string> said = xmllint(file)) {
      ++checked;
      EXPECT_EQ(*said, "") << name;
    }
  }
  if (!checked) GTEST_SKIP() << "xmllint is not installed";
}

}  // namespace
