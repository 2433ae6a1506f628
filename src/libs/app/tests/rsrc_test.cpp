// Resource files: words and lines, menus, string tables, icons, handles and
// the string look-up with its language fallback. Resource files are outside
// input: bad lines are passed over with a debug line and the rest loads.
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "rsrc_fixture.h"

namespace {

using Nodes = std::vector<RsrcMenuNode *>;

// ------------------------------------------------------------------ words

struct Word {
  // `parseseg` leaves the separator at the end of the key, so `L:Open` gives the key `L:` and the
  // value `Open`; a plain word has an empty value.
  std::string key, value;
  bool operator==(const Word &) const = default;
};

// GoogleTest uses this to print a mismatch readably; the bar shows where the key ends when a value
// begins with blanks.
std::ostream &operator<<(std::ostream &out, const Word &w) { return out << '{' << w.key << '|' << w.value << '}'; }

// The words of a text up to its first line end, and what follows them.
std::vector<Word> words(const char *text, std::string *rest = nullptr) {
  static RsrcParser parser;  // large: not on the stack
  // The parser is static, so it is cleared here to keep the words of an earlier text out of this
  // one.
  parser = {};
  const char *cursor = text;
  std::vector<Word> out;
  while (parseseg(&cursor, &parser)) out.push_back({parser.key, parser.value});
  // `parseseg` stops in front of the line end without consuming it, so the rest still begins with
  // `\r\n` or `\n`.
  if (rest) *rest = cursor;
  return out;
}

// The first ':' of a word splits it, so `a:b:c` becomes `a:` and `b:c`. A ':' standing alone takes
// the rest of the line with its blanks, unless a quote follows: then the value ends at the closing
// quote and reading goes on with the next word. A quote that is not closed ends at the line end,
// and the other kind of quote may stand inside, as in `"It's"`.
TEST(RsrcWords, KeysSeparatorsQuotesAndTheRestOfTheLine) {
  struct Case {
    const char *text;
    std::vector<Word> words;
    std::string rest;
  } cases[] = {
      {"MITEM #12 L:Open File", {{"MITEM", ""}, {"#", "12"}, {"L:", "Open"}, {"File", ""}}, ""},
      {"L:'Open File' x", {{"L:", "Open File"}, {"x", ""}}, ""},
      {"L:\"It's\" :\"Done\"", {{"L:", "It's"}, {":", "Done"}}, ""},
      {"L:'unterminated\r\nNEXT", {{"L:", "unterminated"}}, "\r\nNEXT"},
      {"#-3 a:b:c", {{"#", "-3"}, {"a:", "b:c"}}, ""},
      {": the rest  stays  ", {{":", " the rest  stays  "}}, ""},
      {":'Done' x", {{":", "Done"}, {"x", ""}}, ""},
      {"  \tMENU  #5 \t\nMITEM", {{"MENU", ""}, {"#", "5"}}, "\nMITEM"},
      {"K:<menu>S =", {{"K:", "<menu>S"}, {"=", ""}}, ""},
      {"   \r\n", {}, "\r\n"},
      {"", {}, ""},
  };
  for (const Case &c : cases) {
    std::string rest;
    // This call also fills `rest`, so it has to come before the check of `rest`.
    EXPECT_EQ(words(c.text, &rest), c.words) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

// The surplus of a cut word must be read over as well. Otherwise the remaining 1,905 of the 6,000
// v's would come back as a word of their own before `next`.
TEST(RsrcWords, OverlongWordsAreCutAndReadToTheirEnd) {
  const std::string longKey(3000, 'K'), longValue(6000, 'v');
  const std::string text = longKey + ":" + longValue + " next";
  testing::internal::CaptureStdout();
  const std::vector<Word> got = words(text.c_str());
  const std::string debug = testing::internal::GetCapturedStdout();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, std::string(1022, 'K') + ":");  // 1,023 bytes with the ':'
  EXPECT_EQ(got[0].value, std::string(4095, 'v'));
  EXPECT_EQ(got[1], (Word{"next", ""}));
  EXPECT_NE(debug.find("word cut to fit"), std::string::npos);
}

// `parsearg` takes blank-separated arguments in either kind of quote and stops at the line end.
// `parseline` then moves on to the next line that has text, passing `\r\n\r\n\n` in one call; on a
// last line without a line end it stops at the closing zero byte.
TEST(RsrcWords, ArgumentsAndLines) {
  static RsrcParser parser;
  const char *text = "  \"Open file\" 'Datei \"x\"'\tlast\r\n\r\n\nNEXT";
  const char *cursor = text;
  std::vector<std::string> args;
  while (parsearg(&cursor, &parser)) args.emplace_back(parser.value);
  EXPECT_EQ(args, (std::vector<std::string>{"Open file", "Datei \"x\"", "last"}));
  parseline(&cursor);
  EXPECT_STREQ(cursor, "NEXT");
  parseline(&cursor);
  EXPECT_STREQ(cursor, "");
}

TEST(RsrcWords, HexDigits) {
  const std::pair<char, int32_t> cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'f', 15}, {'G', 0}, {' ', 0}, {'\xFF', 0}};
  // The cast matters where `char` is signed: `\xFF` would otherwise arrive as -1 instead of 255. A
  // character that is no hexadecimal digit gives 0, the same as '0', so the result alone cannot
  // tell a caller that a digit was bad.
  for (auto [c, value] : cases) EXPECT_EQ(readhex(static_cast<unsigned char>(c)), value) << c;
}

// Modifier names are matched in any case and an unknown one such as `<foo>` is dropped. The key is
// the last character, so `ab` gives 'b', and `<menu>` with nothing after it gives '>' and no
// modifier. An unclosed `<menu` gives no key at all. The key is sign-extended: the byte 0xE9 is
// 233, and 233 - 256 = -23.
TEST(RsrcWords, KeyEquivalents) {
  struct Case {
    const char *text;
    uint16_t modifiers;
    int16_t key;
  } cases[] = {
      {"<menu><shift>S", RSRCKEY_MENU | RSRCKEY_SHIFT, 'S'},
      {"<Alt><CONTROL>q", RSRCKEY_ALT | RSRCKEY_CONTROL, 'q'},
      {"<menu>", 0, '>'},
      {"<foo>x", 0, 'x'},
      {"<menu", 0, 0},
      {"ab", 0, 'b'},
      {"\xE9", 0, -23},
      {"", 0, 0},
  };
  for (const Case &c : cases) {
    // Both outputs start with values that no case expects, so the cases expecting 0 show that
    // `parse_kbe` writes them even for an empty text.
    uint16_t modifiers = 0xFFFF;
    int16_t key = 0x7FFF;
    parse_kbe(c.text, &modifiers, &key);
    EXPECT_EQ(modifiers, c.modifiers) << c.text;
    EXPECT_EQ(key, c.key) << c.text;
  }
}

// ------------------------------------------------------------------ menus

class RsrcMenuTest : public RsrcTest {
 protected:
  // `RSRC_GetRsrc` answers an untyped pointer whose real type depends on the kind asked for; this
  // cast fits menu bars. The result is null for an id without a bar.
  RsrcMenuBar *bar(uint16_t id) { return static_cast<RsrcMenuBar *>(RSRC_GetRsrc(handle, RSRC_KIND_MENUBAR, id)); }
  static Nodes nodes(List *list) { return records<RsrcMenuNode>(list); }
  // Separators have no id and show up as 0 in the list.
  static std::vector<uint16_t> ids(List *list) {
    std::vector<uint16_t> out;
    for (RsrcMenuNode *node : nodes(list)) out.push_back(node->id);
    return out;
  }
};

// The expected values are those of a GTK build: lines marked GTK, -WIN or -OSX are kept, those
// marked WIN or -GTK are left out. Lines attach to the latest record that was really made, so a
// line that makes nothing leaves the previous title or item as the target for what follows.
TEST_F(RsrcMenuTest, MenuBarWithTitlesItemsSubItemsAndPlatforms) {
  ASSERT_NE(load("MENU #1\n"
                 "MITEM #9 L:Early\n"
                 "MTITLE #10 L:File :File commands\n"
                 "MITEM #11 L:'Open...' K:<menu>O :Opens a file\n"
                 "MITEM\n"
                 "MITEM #12 L:Recent SUBITEMS\n"
                 "MITEM #13 L:Mode\n"
                 "MSUB #14 L:Fast RADIO\n"
                 "MSUB\n"
                 "MSUB #15 L:Slow RADIO K:<menu><shift>S\n"
                 "MITEM WIN\n"
                 "MITEM -WIN\n"
                 "MITEM #16 L:WinOnly WIN\n"
                 "MITEM #17 L:GtkOnly GTK CHECK\n"
                 "MITEM #18 L:NotGtk -GTK\n"
                 "MITEM #19 L:NotOsx -OSX\n"
                 "MTITLE #20 L:Windows WIN\n"
                 "MITEM #21 L:GoesToFile\n"
                 "MITEM #22\n"
                 "MSUB #23 L:UnderGoesToFile\n"),
            nullptr);
  RsrcMenuBar *menu = bar(1);
  ASSERT_NE(menu, nullptr);
  const Nodes top = nodes(menu->nodes);
  // `MTITLE #20` is marked WIN and makes no title, which leaves the early item and File at the top
  // level.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]->type, RSRCMENU_ITEM);
  EXPECT_EQ(autoText(top[0]->label), "Early");
  RsrcMenuNode *file = top[1];
  EXPECT_EQ(file->type, RSRCMENU_TITLE);
  EXPECT_EQ(autoText(file->label), "File");
  EXPECT_EQ(autoText(file->hint), "File commands");
  // The first 0 is the bare `MITEM`, the second the one marked -WIN. Item 21 is here because its
  // own title was left out and File was still the current one. Item 22 is missing: an id without a
  // label makes neither an item nor a separator.
  EXPECT_EQ(ids(file->children), (std::vector<uint16_t>{11, 0, 12, 13, 0, 17, 19, 21}));

  const Nodes items = nodes(file->children);
  EXPECT_EQ(autoText(items[0]->label), "Open...");
  EXPECT_EQ(autoText(items[0]->hint), "Opens a file");
  EXPECT_EQ(items[0]->modifiers, RSRCKEY_MENU);
  EXPECT_EQ(items[0]->key, 'O');
  EXPECT_EQ(items[1]->type, RSRCMENU_ITEM);
  EXPECT_EQ(items[1]->label, 0);
  EXPECT_EQ(items[2]->type, RSRCMENU_SUBMENU);
  ASSERT_NE(items[2]->children, nullptr);
  // SUBITEMS alone makes a submenu, so code walking the tree must expect an empty list of
  // children.
  EXPECT_TRUE(TV_IsListEmpty(items[2]->children));
  // This line had no SUBITEMS; the `MSUB` after it turned the item into a submenu.
  EXPECT_EQ(items[3]->type, RSRCMENU_SUBMENU);
  EXPECT_EQ(ids(items[3]->children), (std::vector<uint16_t>{14, 0, 15}));
  const Nodes subs = nodes(items[3]->children);
  EXPECT_EQ(subs[0]->flags, RSRCMENU_RADIO);
  EXPECT_EQ(subs[2]->modifiers, RSRCKEY_MENU | RSRCKEY_SHIFT);
  EXPECT_EQ(subs[2]->key, 'S');
  EXPECT_EQ(items[5]->flags, RSRCMENU_CHECK);
  EXPECT_EQ(items[7]->type, RSRCMENU_SUBMENU);  // MITEM #22 had no label: the sub-item went to #21
  EXPECT_EQ(ids(items[7]->children), (std::vector<uint16_t>{23}));
  // Lines left out for their platform and the item without a label are not treated as bad lines,
  // so they leave no debug line.
  EXPECT_EQ(debug, "");
}

// Texts are numbered from 1 in the order they are read, and each keeps the ids of its menu, title,
// item and sub-item, with 0 for a level that does not apply. `Early` has title 0 because no title
// came before it. The title marked WIN makes no node, yet its text is stored as number 6, so
// leaving a line out does not shift the numbers of later texts.
TEST_F(RsrcMenuTest, TextsOfMenuLinesAreNumberedWithTheirContexts) {
  ASSERT_NE(load("MENU #1\nMITEM #9 L:Early\nMTITLE #10 L:File :Hint\nMITEM #11 L:Open\nMSUB #14 L:Fast\n"
                 "MTITLE #20 L:Skipped WIN\n"),
            nullptr);
  struct Expected {
    uint16_t id;
    const char *text;
    uint16_t context;
    std::array<uint16_t, 4> numbers;
  } expected[] = {
      {1, "Early", 0x11, {1, 0, 9, 0}},  {2, "File", 0x11, {1, 10, 0, 0}},   {3, "Hint", 0x13, {1, 10, 0, 0}},
      {4, "Open", 0x11, {1, 10, 11, 0}}, {5, "Fast", 0x11, {1, 10, 11, 14}}, {6, "Skipped", 0x11, {1, 20, 0, 0}},
  };
  auto *table = static_cast<RsrcStringTable *>(TV_FirstNode(handle->stringtables));
  ASSERT_EQ(table->id, RSRC_TABLE_AUTO);
  auto strings = records<RsrcString>(static_cast<RsrcStringLanguage *>(TV_FirstNode(table->languages))->strings);
  ASSERT_EQ(strings.size(), std::size(expected));
  for (size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(strings[i]->id, expected[i].id);
    EXPECT_STREQ(strings[i]->text, expected[i].text);
    EXPECT_EQ(strings[i]->context, expected[i].context) << expected[i].text;
    EXPECT_TRUE(std::ranges::equal(strings[i]->numbers, expected[i].numbers)) << expected[i].text;
  }
  // The same four numbers that are stored with a text find it again: `Fast` was the fifth text
  // read. Asking for the hint of that line gives 0, as it had none.
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_MENU, 1, 10, 11, 14, RSRC_CONTEXT_LABEL), 5);
  EXPECT_EQ(findstringcontextid(handle, RSRC_CONTEXT_MENU, 1, 10, 11, 14, RSRC_CONTEXT_HINT), 0);
}

TEST_F(RsrcMenuTest, KeywordsAndKeysInAnyCase) {
  ASSERT_NE(load("menu #1\nmtitle #2 l:File\nMItem #3 L:Open k:<MENU>o check\nmItEm #4 l:Close\n"), nullptr);
  RsrcMenuBar *menu = bar(1);
  ASSERT_NE(menu, nullptr);
  auto *title = static_cast<RsrcMenuNode *>(TV_FirstNode(menu->nodes));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(ids(title->children), (std::vector<uint16_t>{3, 4}));
  auto *open = static_cast<RsrcMenuNode *>(TV_FirstNode(title->children));
  EXPECT_EQ(open->flags, RSRCMENU_CHECK);
  EXPECT_EQ(open->modifiers, RSRCKEY_MENU);
}

// A bar needs an id other than 0, and a title needs both an id and a label. Titles without a bar
// and sub-items without an item are dropped instead of being kept for a later parent. The second
// `MENU #2` goes back to the existing bar, hence the count of 1.
TEST_F(RsrcMenuTest, LinesWithoutTheirRecordOrIdChangeNothing) {
  ASSERT_NE(load("MTITLE #1 L:NoBar\n"
                 "MSUB #1 L:NoItem\n"
                 "MENU\n"
                 "MENU #0\n"
                 "MENU #2\n"
                 "MTITLE L:NoId\n"
                 "MTITLE #3\n"
                 "MSUB #4 L:NoItemYet\n"
                 "MENU #2\n"),
            nullptr);
  EXPECT_EQ(bar(0), nullptr);
  ASSERT_NE(bar(2), nullptr);
  EXPECT_TRUE(TV_IsListEmpty(bar(2)->nodes));
  EXPECT_EQ(TV_CountNodes(handle->menubars), 1);
}

// ------------------------------------------------------------ string tables

TEST_F(RsrcTest, StringItemsTakeTheFirstIdAndTheFirstTextOfAnId) {
  // The first id other than 0 counts: `#0 #7` gives 7, and `#8 #9` gives 8 and leaves 9 unset. An
  // empty text stores nothing. `STRINGTABLE #0` is ignored, so table 5 stays current and takes
  // string 13. In texts `\t`, `\n` and `\\` are translated, while an unknown escape such as `\x`
  // keeps its backslash.
  ASSERT_NE(load("STRINGITEM #1 :BeforeAnyTable\n"
                 "STRINGTABLE #5\n"
                 "STRINGITEM #0 #7 :Text\n"
                 "STRINGITEM #7 :Other\n"
                 "STRINGITEM #8 #9 :Eight\n"
                 "STRINGITEM #10 :\n"
                 "STRINGITEM :NoId\n"
                 "STRINGITEM #11 'Quoted' :'Tab\\there'\n"
                 "STRINGITEM #12 :Line\\nbreak, \\\\ and \\x\n"
                 "STRINGTABLE #0\n"
                 "STRINGITEM #13 :'  kept  '\n"),
            nullptr);
  const std::pair<uint16_t, const char *> cases[] = {
      {7, "Text"},      {8, "Eight"}, {9, "<none>"}, {10, "<none>"}, {11, "Tab\there"}, {12, "Line\nbreak, \\ and \\x"},
      {13, "  kept  "},
  };
  for (auto [id, expected] : cases) EXPECT_EQ(text(5, id), expected) << id;
  // The item in front of the first table was dropped, not put into some default table.
  EXPECT_EQ(text(1, 1), "<none>");
  EXPECT_EQ(text(6, 7), "<none>");
}

// Every id of a full table, written from the highest down and then once more,
// and again in an overlay of the same language: the first text of each id stays.
TEST_F(RsrcTest, AFullStringTableKeepsTheFirstTextOfEachId) {
  std::string content = "STRINGTABLE #4\n";
  for (int round = 0; round < 2; ++round)
    for (int id = 65535; id >= 1; --id)
      content += "STRINGITEM #" + std::to_string(id) + " :" + (round ? "Again" : "S") + std::to_string(id) + "\n";
  ASSERT_NE(load(content), nullptr);
  // The overlay is accepted and answers 1 although neither of its strings replaces one: the
  // language is the same, so the ids are already taken.
  ASSERT_EQ(overlay(RSRC_LANG_ENUS, "en_US", "STRINGTABLE #4\nSTRINGITEM #1 :Changed\nSTRINGITEM #65535 :Changed\n"),
            1);

  // The `addrsrc_` functions answer the existing record when there is one, so they serve as a
  // look-up here and add nothing.
  RsrcStringLanguage *strings = addrsrc_stringlanguage(handle, addrsrc_stringtable(handle, 4), RSRC_LANG_ENUS);
  ASSERT_NE(strings, nullptr);
  const auto stored = records<RsrcString>(strings->strings);
  ASSERT_EQ(stored.size(), 65535u);
  for (size_t at = 0; at < stored.size(); ++at) {
    // The list keeps the order of the file, not the order of ids: position 0 holds 65535 and
    // position 65534 holds 1.
    const uint16_t id = static_cast<uint16_t>(65535 - at);
    ASSERT_EQ(stored[at]->id, id);
    ASSERT_STREQ(stored[at]->text, ("S" + std::to_string(id)).c_str());
  }
  EXPECT_EQ(text(4, 1), "S1");
}

TEST_F(RsrcTest, ZeroByteEndsTheText) {
  // The zero byte is joined on as a character, because inside the literal it would end the
  // conversion to `std::string` and the second item would not reach the file.
  const std::string content = std::string("STRINGTABLE #1\nSTRINGITEM #1 :One") + '\0' + "STRINGITEM #2 :Two\n";
  ASSERT_NE(load(content), nullptr);
  EXPECT_EQ(text(1, 1), "One");
  EXPECT_EQ(text(1, 2), "<none>");
}

TEST_F(RsrcTest, CarriageReturnsEmptyLinesAndBlankLines) {
  // A lone `\r`, a lone `\n` and `\r\n` each end a line. Lines of blanks must not be reported as
  // unknown keywords, and the last line loads without a line end.
  ASSERT_NE(load("\r\n  \t \r\rSTRINGTABLE #1\r\r\n\nSTRINGITEM #1 :One\r   \rSTRINGITEM #2 :Two"), nullptr);
  EXPECT_EQ(text(1, 1), "One");
  EXPECT_EQ(text(1, 2), "Two");
  EXPECT_EQ(debug, "");
}

// ------------------------------------------------------------- bad lines

TEST_F(RsrcTest, BadLinesArePassedOverWithADebugLineAndTheRestLoads) {
  // `STRINGTABLE #-4` is refused and leaves table 1 current, which is why strings 2 and 3 are
  // found there. The remark beginning with '#' and the LANGUAGE line are passed over silently.
  ASSERT_NE(load("STRINGTABLE #1\n"
                 "FROBNICATE #1\n"
                 "STRINGITEM #70000 :OutOfRange\n"
                 "STRINGTABLE #-4\n"
                 "STRINGITEM #2 :Two\n"
                 "# a remark, as the #DEFAULT lines of language files\n"
                 "LANGUAGE de\n"
                 "MENU #99999\n"
                 "ICON #65536\n"
                 "STRINGITEM #3 :Three\n"),
            nullptr);
  EXPECT_EQ(text(1, 2), "Two");
  EXPECT_EQ(text(1, 3), "Three");
  // 70000 - 65536 = 4464, the id that a plain cast to `uint16_t` would have stored.
  EXPECT_EQ(text(1, 4464), "<none>");  // 70000 is not cut to 16 bits
  EXPECT_EQ(TV_CountNodes(handle->menubars), 0);
  EXPECT_EQ(TV_CountNodes(handle->icons), 0);
  EXPECT_EQ(count("unknown keyword FROBNICATE"), 1);
  EXPECT_EQ(count("number out of range"), 4);
  EXPECT_NE(debug.find("Sample.rsc line 2: unknown keyword"), std::string::npos) << debug;
  EXPECT_NE(debug.find("line 3: number out of range 70000"), std::string::npos) << debug;
  // One debug line for each bad line: one unknown keyword and four numbers out of range.
  EXPECT_EQ(count("\n"), 5);
}

// ------------------------------------------------------------------- icons

struct Pixel {
  // The order of the members is the byte order of the decoded pixels, four bytes each.
  uint8_t r, g, b, a;
  bool operator==(const Pixel &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Pixel &p) {
  // Without the casts the stream would print the `uint8_t` values as characters.
  return out << '(' << int(p.r) << ',' << int(p.g) << ',' << int(p.b) << ',' << int(p.a) << ')';
}

// Takes a colour as 0xRRGGBB: 0x123456 becomes r 0x12, g 0x34 and b 0x56.
constexpr Pixel rgb(uint32_t colour, uint8_t alpha = 255) {
  return {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour), alpha};
}
constexpr Pixel kClear = {0, 0, 0, 0};

class RsrcIconTest : public RsrcTest {
 protected:
  std::vector<RsrcIconImage *> images(uint16_t id) {
    auto *icon = TV_GetIconRH(app, handle, id);
    // A missing icon gives an empty list, so a test fails at its size check instead of following a
    // null pointer.
    return icon ? records<RsrcIconImage>(icon->images) : std::vector<RsrcIconImage *>{};
  }
  static std::vector<Pixel> row(const RsrcIconImage *image, uint16_t y) {
    std::vector<Pixel> out;
    // Rows follow each other without padding: in an image 8 pixels wide, row 2 begins at byte 2 *
    // 8 * 4 = 64.
    const uint8_t *p = image->pixels + size_t{y} * image->width * 4;
    for (uint16_t x = 0; x < image->width; ++x, p += 4) out.push_back({p[0], p[1], p[2], p[3]});
    return out;
  }
};

TEST_F(RsrcIconTest, EveryDepthDecodesItsRows) {
  ASSERT_NE(load("ICON #1\n"
                 "ICONPART 1 8 1\nA5\n"
                 "ICONPART 2 4 1\n1B\n"
                 "ICONPART 4 2 1\n9f\n"
                 "ICONPART 8 7 1\n00010B151F29FF\n"
                 "ICONPART 8 2 1\n2E28\n"
                 "ICONPART 12 2 1\nF800A5\n"
                 "ICONPART 24 2 1\n123456ABCDEF\n"
                 "ICONPART 16 1 1\nFFFF\n"),
            nullptr);
  const Pixel w = rgb(0xFFFFFF), k = rgb(0);
  // At depth 1 a set bit is black: A5 is 10100101. At depth 2 the values 0 to 3 are greys in steps
  // of 0x55, so 1B, which is 00 01 10 11, runs from black to white. Depths 4 and 8 look their
  // values up as palette colours. At depth 12 each digit is doubled: F80 becomes FF8800. Depth 24
  // is taken as it stands. Depth 16 is not decoded, but the part is still made and its pixel stays
  // clear.
  const std::vector<std::vector<Pixel>> expected = {
      {k, w, k, w, w, k, w, k},
      {rgb(0), rgb(0x555555), rgb(0xAAAAAA), rgb(0xFFFFFF)},
      {rgb(0xFF0000), rgb(0xFFFFFF)},
      {rgb(0), rgb(0x111111), rgb(0x000011), rgb(0x001100), rgb(0x110000), rgb(0x000033), rgb(0xFFFFFF)},
      {rgb(0x003300), rgb(0xEE0000)},
      {rgb(0xFF8800), rgb(0x00AA55)},
      {rgb(0x123456), rgb(0xABCDEF)},
      {kClear},
  };
  const auto parts = images(1);
  ASSERT_EQ(parts.size(), expected.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    // The part lines give just depth, width and height, so the kind and both resolutions are the
    // reader's defaults.
    EXPECT_EQ(parts[i]->kind, 1);
    EXPECT_EQ(parts[i]->xres, 72);
    EXPECT_EQ(parts[i]->yres, 72);
    EXPECT_EQ(row(parts[i], 0), expected[i]) << "part " << i;
  }
}

TEST_F(RsrcIconTest, MasksMakeClearPixelsForImagesOfTheirSize) {
  ASSERT_NE(load("ICON #2\n"
                 "ICONMASK 4 2\nA0\n50\n"
                 "ICONPART 1 4 2\nF0\n00\n"
                 "ICONPART 24 4 1\nFF0000FF0000FF0000FF0000\n"  // another size: the mask is dropped
                 "ICONPART 1 4 2\nF0\n00\n"
                 "ICONMASK 4 1 WIN\nF0\n"  // not used here: its row is passed over
                 "ICONPART 1 4 1\n00\n"
                 "ICON #3\n"
                 "ICONMASK 4 1\n80\n"
                 "ICON #3\n"  // ICON drops a pending mask
                 "ICONPART 1 4 1\n00\n"),
            nullptr);
  // A masked pixel loses its alpha and keeps its colour, so masked white differs from `kClear`.
  const Pixel k = rgb(0), w = rgb(0xFFFFFF), kc = rgb(0, 0), wc = rgb(0xFFFFFF, 0);
  const auto parts = images(2);
  ASSERT_EQ(parts.size(), 4u);
  // A set mask bit keeps the pixel opaque. The row A0 is 1010 for the four pixels, so the second
  // and fourth become clear; 50 is 0101 and does the opposite in the next row. A row fills whole
  // bytes, so the second digit is padding.
  EXPECT_EQ(row(parts[0], 0), (std::vector<Pixel>{k, kc, k, kc}));
  EXPECT_EQ(row(parts[0], 1), (std::vector<Pixel>{wc, w, wc, w}));
  EXPECT_EQ(row(parts[1], 0), std::vector<Pixel>(4, rgb(0xFF0000)));
  // This part has the size of the mask again but stays opaque, because the part of another size
  // before it ended the mask.
  EXPECT_EQ(row(parts[2], 0), std::vector<Pixel>(4, k));
  EXPECT_EQ(row(parts[3], 0), std::vector<Pixel>(4, w));
  ASSERT_EQ(images(3).size(), 1u);
  // The mask 80 would have cleared the last three pixels if naming the icon again had not dropped
  // it.
  EXPECT_EQ(row(images(3)[0], 0), std::vector<Pixel>(4, w));
  // An unused mask row that was not consumed would be read as a line and reported as an unknown
  // keyword.
  EXPECT_EQ(debug, "");
}

TEST_F(RsrcIconTest, RowsOfBlanksShortRowsBadDigitsAndSkippedParts) {
  ASSERT_NE(load("ICONPART 1 8 1\nFF\n"  // before any ICON: its row is a line of no keyword
                 "ICON #4\n"
                 "ICONPART 1 8 4\nFF\n   \n\n\nF\nZZ\n"
                 "ICONPART 24 2 1\n123456\n"
                 "ICONPART 1 8 1 WIN\nFF\n"
                 "ICONPART 0 8 1\nFF\n"
                 "ICONPART 1 9999 1\nFF\n"
                 "ICONPART 1 8 1 -OSX\n0F\n"),
            nullptr);
  const Pixel k = rgb(0), w = rgb(0xFFFFFF);
  const auto parts = images(4);
  ASSERT_EQ(parts.size(), 3u);
  // In the first part a line of blanks counts as a row and stays clear, while the two empty lines
  // after it do not count. The single digit F therefore belongs to row 2 and fills half of it, and
  // ZZ is row 3, left clear with a debug line.
  EXPECT_EQ(row(parts[0], 0), std::vector<Pixel>(8, k));
  EXPECT_EQ(row(parts[0], 1), std::vector<Pixel>(8, kClear));
  EXPECT_EQ(row(parts[0], 2), (std::vector<Pixel>{k, k, k, k, kClear, kClear, kClear, kClear}));
  EXPECT_EQ(row(parts[0], 3), std::vector<Pixel>(8, kClear));
  EXPECT_EQ(row(parts[1], 0), (std::vector<Pixel>{rgb(0x123456), kClear}));
  EXPECT_EQ(row(parts[2], 0), (std::vector<Pixel>{w, w, w, w, k, k, k, k}));
  // This one comes from the part before any ICON. The parts refused for platform, depth or size
  // still have their rows consumed; otherwise the count would be higher.
  EXPECT_EQ(count("unknown keyword FF"), 1);
  EXPECT_EQ(count("bad hexadecimal in icon row ZZ"), 1);
  EXPECT_EQ(count("icon larger than the largest icon"), 1);
}

TEST_F(RsrcIconTest, TextEndingInsideTheRowsKeepsWhatWasRead) {
  ASSERT_NE(load("ICON #5\nICONPART 1 8 3\nFF\n"), nullptr);
  const auto parts = images(5);
  ASSERT_EQ(parts.size(), 1u);
  // The image is kept with the row that was read; rows the text did not reach stay clear.
  EXPECT_EQ(row(parts[0], 0), std::vector<Pixel>(8, rgb(0)));
  EXPECT_EQ(row(parts[0], 2), std::vector<Pixel>(8, kClear));
  EXPECT_EQ(count("text ends inside the rows of an icon"), 1);
}

TEST_F(RsrcIconTest, BestFitTakesTheDeepestNotAboveTheScreenElseTheShallowest) {
  struct Case {
    std::vector<uint16_t> depths;
    uint32_t screen;
    size_t chosen;
  } cases[] = {
      {{1, 8, 24}, 24, 2}, {{32, 48}, 24, 0},     {{48, 32, 8}, 24, 2}, {{8, 32, 16}, 24, 2},
      {{16, 8}, 24, 0},    {{32, 16, 24}, 24, 2}, {{24, 24}, 24, 0},    {{4, 4}, 1, 0},
  };
  // Any text will do, but an empty file would give no handle.
  ASSERT_NE(load("MENU #1\n"), nullptr);
  for (const Case &c : cases) {
    // Each case gets the same icon 900 back, so its images are taken off the list and destroyed at
    // the end of the pass.
    RsrcIcon *icon = addrsrc_icon(handle, 900);
    ASSERT_NE(icon, nullptr);
    std::vector<RsrcIconImage *> made;
    for (uint16_t depth : c.depths) made.push_back(addrsrc_iconitem(handle, icon, depth, 1, 1, 72, 72, nullptr));
    // With depths 8, 32 and 16 on a 24-bit screen the result is 16. With 32 and 48 nothing fits
    // and the shallower 32 is taken. Equal depths give the first image.
    EXPECT_EQ(get_best_fit_iconitem(icon, nullptr, c.screen), made[c.chosen]) << c.screen;
    while (auto *image = static_cast<RsrcIconImage *>(TV_RemoveNodeHead(icon->images))) destroy_iconitem(image);
  }
  // `TV_GetIconItem` takes the depth from the application record, so at 24 the deeper image of 32
  // is passed over.
  app->screendepth = 24;
  RsrcIcon *icon = TV_GetIconRH(app, handle, 900);
  RsrcIconImage *deep = addrsrc_iconitem(handle, icon, 24, 2, 3, 72, 72, nullptr);
  addrsrc_iconitem(handle, icon, 32, 2, 3, 72, 72, nullptr);
  EXPECT_EQ(TV_GetIconItem(app, icon), deep);
  EXPECT_EQ(TV_GetIconItemAttr(deep, ICONITEMATTR_Width), 2u);
  EXPECT_EQ(TV_GetIconItemAttr(deep, ICONITEMATTR_Height), 3u);
  EXPECT_EQ(TV_GetIconItemAttr(deep, ICONITEMATTR_Pixels), reinterpret_cast<uintptr_t>(deep->pixels));
  // An unknown attribute answers 0, which a caller cannot tell from a real value of 0.
  EXPECT_EQ(TV_GetIconItemAttr(deep, ICONITEMATTR_Pixels + 1), 0u);
  EXPECT_EQ(TV_GetIconItem(app, nullptr), nullptr);
  EXPECT_EQ(TV_GetIconItem(app, addrsrc_icon(handle, 901)), nullptr);
}

// ----------------------------------------------------------------- handles

TEST_F(RsrcTest, HandlesNeedAReadableFileWithText) {
  EXPECT_EQ(load(""), nullptr);
  EXPECT_EQ(RSRC_CreateRsrcHandle(app, nullptr), nullptr);
  EXPECT_EQ(RSRC_CreateRsrcHandle(app, ""), nullptr);
  EXPECT_EQ(RSRC_CreateRsrcHandle(app, path("missing.rsc").c_str()), nullptr);
  EXPECT_EQ(RSRC_CreateRsrcHandle(app, root().c_str()), nullptr);  // a folder

  // A name of 250 characters is still allowed by common file systems, so the file does get written
  // and the refusal comes from the length of the whole path.
  const std::string deep = write(std::string(250, 'd') + "/Sample.rsc", "MENU #1\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(RSRC_CreateRsrcHandle(app, deep.c_str()), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("resource file path too long"), std::string::npos);

  ASSERT_NE(load("MENU #1\n"), nullptr);
  EXPECT_EQ(std::string(handle->path), resourceFile());
  // The text of the file is not kept once the records are built.
  EXPECT_EQ(handle->text, nullptr);
  EXPECT_EQ(handle->language, RSRC_LANG_ENUS);
  EXPECT_EQ(handle->defaultlanguage, RSRC_LANG_ENUS);
  EXPECT_NE(RSRC_GetRsrc(handle, RSRC_KIND_MENUBAR, 1), nullptr);
  EXPECT_NE(RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, RSRC_TABLE_AUTO), nullptr);  // every handle has table 100
  EXPECT_EQ(RSRC_GetRsrc(handle, 5, 1), nullptr);
  EXPECT_EQ(RSRC_GetRsrc(handle, RSRC_KIND_MENUBAR, 2), nullptr);
  EXPECT_EQ(RSRC_GetRsrc(nullptr, RSRC_KIND_MENUBAR, 1), nullptr);
  // Destroying null must do nothing: the fixture does it in `load` before the first handle exists
  // and in `TearDown` when none was made.
  RSRC_DestroyRsrcHandle(nullptr);
}

TEST_F(RsrcTest, HandlesThatCannotBeAllocatedAreNotMade) {
  const std::string file = write("Sample.rsc", "STRINGTABLE #1\nSTRINGITEM #1 :One\nICON #2\nICONPART 1 8 1\nFF\n");
  int failures = 0;
  testing::internal::CaptureStdout();  // records left out make lines of no keyword
  // Each pass lets one more allocation succeed before the failures begin, so every step of
  // building the handle gets its turn to fail, until one pass comes out complete.
  for (int32_t allowed = 0;; ++allowed) {
    // Ends the loop if no number of allocations ever gives a complete handle.
    ASSERT_LT(allowed, 100);
    OS_TestFailAllocationsAfter(allowed);
    RsrcHandle *made = RSRC_CreateRsrcHandle(app, file.c_str());
    // Failing is switched off before the look-ups below, which would otherwise fail for reasons of
    // their own.
    OS_TestFailAllocationsAfter(-1);
    // A handle alone does not prove success, since a record that could not be allocated is left
    // out while the rest loads.
    const bool complete = made && TV_GetStringRH(app, made, 1, 1) && TV_GetIconItem(app, TV_GetIconRH(app, made, 2));
    RSRC_DestroyRsrcHandle(made);
    if (complete) break;
    ++failures;
  }
  testing::internal::GetCapturedStdout();
  // Guards against the test passing without any allocation having failed.
  EXPECT_GT(failures, 5);
}

// ---------------------------------------------------- string look-up

TEST_F(RsrcTest, OverlayStringsStandInAndOthersFallBack) {
  ASSERT_NE(load("STRINGTABLE #3\nSTRINGITEM #1 :One\nSTRINGITEM #5 :Five\nSTRINGITEM #2 :Two\n"), nullptr);
  // This look-up comes before the overlay on purpose: the German text must still appear after the
  // table has already been used once.
  EXPECT_EQ(text(3, 1), "One");
  ASSERT_EQ(overlay(RSRC_LANG_DE, "de", "STRINGTABLE #3\nSTRINGITEM #1 :Eins\nSTRINGITEM #9 :Neun\n"), 1);
  EXPECT_EQ(handle->language, RSRC_LANG_DE);
  EXPECT_EQ(text(3, 1), "Eins");
  EXPECT_EQ(text(3, 2), "Two");
  EXPECT_EQ(text(3, 5), "Five");
  // An overlay replaces strings but adds none: id 9 exists in German alone and is not found.
  EXPECT_EQ(text(3, 9), "<none>");

  // For string tables `RSRC_GetRsrc` answers the look-up cache, not the `RsrcStringTable`, so the
  // cast has to name this type.
  auto *cache = static_cast<RsrcStringCache *>(RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, 3));
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->language, RSRC_LANG_DE);
  ASSERT_EQ(cache->count, 3);
  // The entries are ordered by id although the file lists 1, 5, 2.
  EXPECT_EQ(cache->entries[0]->id, 1);
  EXPECT_EQ(cache->entries[1]->id, 2);
  EXPECT_EQ(cache->entries[2]->id, 5);

  // A cache is made once: strings added afterwards do not reach it.
  RsrcStringTable *table = addrsrc_stringtable(handle, 3);
  addrsrc_string(handle, addrsrc_stringlanguage(handle, table, RSRC_LANG_ENUS), 7, "Seven");
  EXPECT_EQ(text(3, 7), "<none>");
  EXPECT_EQ(RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, 3), cache);
}

TEST_F(RsrcTest, LanguageOverlaysNeedAReadableFileOfAKnownLanguage) {
  ASSERT_NE(load("STRINGTABLE #3\nSTRINGITEM #1 :One\n"), nullptr);
  // The handle's own language and language 0 both answer 1 and change nothing.
  EXPECT_EQ(overlay(RSRC_LANG_ENUS, "en_US", "STRINGTABLE #3\nSTRINGITEM #1 :Changed\n"), 1);
  EXPECT_EQ(overlay(0, "x", ""), 1);
  // The file written is Sample_fx.rsc, while the look-up builds the name from the language and
  // finds nothing.
  EXPECT_EQ(overlay(RSRC_LANG_FR, "fx", "STRINGTABLE #3\nSTRINGITEM #1 :Un\n"), 0);  // no Sample_fr.rsc
  EXPECT_EQ(overlay(0x41424344, "AB_CD", "STRINGTABLE #3\nSTRINGITEM #1 :Bad\n"), 0);
  // `debug` holds the output of the latest `overlay` call, so this check must come before the next
  // one.
  EXPECT_EQ(count("unknown language"), 1);
  EXPECT_EQ(overlay(RSRC_LANG_IT, "it", ""), 0);  // empty
  // Failed overlays leave the language of the handle as it was.
  EXPECT_EQ(handle->language, RSRC_LANG_ENUS);
  EXPECT_EQ(text(3, 1), "One");

  // A folder Locale beside the resource file is searched too.
  write("Locale/Sample_fr.rsc", "STRINGTABLE #3\nSTRINGITEM #1 :Un\n");
  EXPECT_EQ(RSRC_AppendLanguage(handle, resourceFile().c_str(), RSRC_LANG_FR), 1);
  EXPECT_EQ(text(3, 1), "Un");
  EXPECT_EQ(RSRC_AppendLanguage(nullptr, resourceFile().c_str(), RSRC_LANG_FR), 0);
}

TEST_F(RsrcTest, NativeCopiesInAnotherCharacterSetEndAfterAWholeCharacter) {
  ASSERT_EQ(InitCharacterSets(app), 1);
  app->currentcharset = TV_FindCharacterSet(app, "Windows");
  ASSERT_NE(app->currentcharset, nullptr);
  std::string eAcute, ideograph;
  for (int i = 0; i < 1100; ++i) eAcute += "\xC3\xA9";
  for (int i = 0; i < 200; ++i) ideograph += "\xE4\xB8\x80";  // U+4E00, escaped in the native text
  ASSERT_NE(load("STRINGTABLE #1\nSTRINGITEM #1 :Caf\xC3\xA9\nSTRINGITEM #2 :" + eAcute +
                 "\nSTRINGITEM #3 :" + ideograph + "\n"),
            nullptr);
  EXPECT_EQ(text(1, 1), "Caf\xE9");
  // Each é takes two bytes in UTF-8 and one in this character set, so 1,100 of them are cut at the
  // limit of 1,023 bytes.
  EXPECT_EQ(text(1, 2), std::string(1023, '\xE9'));
  std::string escapes;
  // U+4E00 is 19968 in decimal, six bytes with the backslash. 1023 / 6 gives 170 whole escapes, or
  // 1,020 bytes; a further one would not fit and is left out entirely rather than cut.
  for (int i = 0; i < 1023 / 6; ++i) escapes += "\\19968";
  EXPECT_EQ(text(1, 3), escapes);
}

TEST_F(RsrcTest, TextsStayUtf8WhenTheApplicationUsesUtf8) {
  ASSERT_EQ(InitCharacterSets(app), 1);
  ASSERT_NE(load("STRINGTABLE #1\nSTRINGITEM #1 :Caf\xC3\xA9\n"), nullptr);
  EXPECT_EQ(text(1, 1), "Caf\xC3\xA9");
  auto *cache = static_cast<RsrcStringCache *>(RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, 1));
  // With no conversion needed there is no native copy, and the look-up answers the UTF-8 text
  // itself.
  EXPECT_EQ(cache->localise, 0);
  EXPECT_EQ(cache->entries[0]->native, nullptr);
}

TEST_F(RsrcTest, StringsOfTheApplicationHandle) {
  ASSERT_NE(load("STRINGTABLE #2\nSTRINGITEM #4 :Four\nICON #6\n"), nullptr);
  // Without a resource handle in the application record the look-up answers null.
  EXPECT_EQ(TV_GetString(app, 2, 4), nullptr);
  app->rsrc = handle;
  EXPECT_STREQ(TV_GetString(app, 2, 4), "Four");
  EXPECT_NE(TV_GetIcon(app, 6), nullptr);
  EXPECT_EQ(TV_GetIcon(app, 7), nullptr);
  // The fixture destroys the handle itself before it frees the application record, so the record
  // must not still point to it by then.
  app->rsrc = nullptr;
  EXPECT_EQ(TV_GetString(nullptr, 2, 4), nullptr);
  EXPECT_EQ(TV_GetStringRH(app, nullptr, 2, 4), nullptr);
}

}  // namespace
