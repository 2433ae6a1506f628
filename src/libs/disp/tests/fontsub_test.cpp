// Font substitution: the tables and their file, the fonts of a document
// being opened with and without the requester, the replacement drawn for a
// missing font, and the substitution requester driven on the host without a
// display.
#include <cstring>

#include "TalvenorOS_testing.h"
#include "fontreq_fixture.h"

namespace fonttest {
namespace {

// One name serves two places: the user's preference, written by the tests, and the shipped table
// under the resources' Defaults folder.
constexpr char kFile[] = "FontSubstitutionData";

// The entry starts zeroed. Mode 0 displays with the replacement and is written D in the file, mode
// 1 converts the font and is written C.
TVD_FontSubstitution substitution(const char *missing, const char *replacement, uint16_t mode = TVD_FONTSUB_DISPLAY) {
  TVD_FontSubstitution entry{};
  entry.mode = mode;
  TV_strcpy(entry.missing, missing);
  TV_strcpy(entry.replacement, replacement);
  return entry;
}

// The strings are copies, so rows stay valid after the table they came from is changed or
// destroyed, as reload() does. The defaulted comparison lets whole vectors be checked at once.
struct Row {
  std::string missing, replacement;
  uint16_t mode;
  bool operator==(const Row &) const = default;
};

// GoogleTest prints a row with this when a comparison fails, instead of its raw bytes.
std::ostream &operator<<(std::ostream &out, const Row &row) {
  return out << '{' << row.missing << ", " << row.replacement << ", " << row.mode << '}';
}

// A text of any bytes, zeros included.
template <size_t N>
std::string bytes(const char (&text)[N]) {
  // N counts the literal's closing zero, so N - 1 drops that one and keeps the zeros inside. A
  // string made from the bare pointer would end at the first zero byte.
  return std::string(text, N - 1);
}

// A null table gives no rows. That matters after reload(), whose assertion leaves only reload()
// itself, so a failed load still reaches this call.
std::vector<Row> rowsOf(const TVD_FontSubstitutionHandle *table) {
  std::vector<Row> rows;
  for (uint32_t at = 0; table && at < table->count; ++at)
    rows.push_back({table->entries[at].missing, table->entries[at].replacement, table->entries[at].mode});
  return rows;
}

// The fonts of a document as the program hands them over: each with a
// buffer for its replacement, of `size` bytes.
struct FontList {
  // The node is itself the replacement buffer, `size` bytes long. The size is also kept as the
  // node's user data, which tells the opening how much room it has.
  FontList(apphandle app, const std::vector<std::string> &names, uint32_t size = TVD_FONTSUB_NAME_SIZE)
      : list(TV_CreateList(app, TAG_END)) {
    for (const std::string &name : names)
      TV_CreateNode(app, size, NODEATTR_Name, name.c_str(), NODEATTR_UserData, size, NODEATTR_AddTail, list, TAG_END);
  }
  ~FontList() { TV_FreeList(list); }

  // Name and buffer of each font left.
  std::vector<std::pair<std::string, std::string>> left() const {
    std::vector<std::pair<std::string, std::string>> fonts;
    // The node's address is the address of its buffer, so the replacement is read straight from
    // it. A buffer of size 0 has no byte to read and gives an empty text.
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
      fonts.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)),
                         TV_GetNodeAttr(node, NODEATTR_UserData) ? static_cast<const char *>(node) : "");
    return fonts;
  }

  List *list;
};

// Two tables are at work in each test: the display's global one, which has a file, and a
// document's own, which starts empty and has none.
class FontSubTest : public FontReqTest {
 protected:
  void SetUp() override {
    FontReqTest::SetUp();
    document = TVD_CreateFontSubstitutionHandle(display);
    ASSERT_NE(document, nullptr);
  }
  void TearDown() override {
    // The document's table was made from the display, so it goes before the base class tears down.
    TVD_DestroyFontSubstitutionHandle(document);
    FontReqTest::TearDown();
  }

  TVD_FontSubstitutionHandle *global() const { return display->fontsubstitution; }

  // The global table read again from the file.
  void reload() {
    // The old table is destroyed first, so a pointer taken from global() before this call must not
    // be used after it.
    TVD_DestroyFontSubstitutionHandle(display->fontsubstitution);
    display->fontsubstitution = loadfontsubstitutefile(display);
    ASSERT_NE(display->fontsubstitution, nullptr);
  }

  std::vector<Row> readBack(const std::string &text) {
    writePreference(kFile, text);
    reload();
    return rowsOf(global());
  }

  // The words are taken by value because "OPEN" is put before them. A caller that passes two words
  // hands over a count of three.
  int32_t openDocument(FontList &fonts, std::vector<const char *> words = {}) {
    words.insert(words.begin(), "OPEN");
    // The address of the words is taken after the insertion, which may have moved them. They live
    // until the call returns.
    const TagItem tags[] = {{FONTSUBTAG_ArgCount, words.size()},
                            {FONTSUBTAG_ArgWords, reinterpret_cast<uintptr_t>(words.data())},
                            {TAG_END, 0}};
    return TVD_SubstituteFontList(document, fonts.list, tags);
  }

  TVD_FontSubstitutionHandle *document = nullptr;
};

// ------------------------------------------------------------------ tables

TEST_F(FontSubTest, EntriesInsertedInAnyOrderAreWrittenInOrderOfMissingName) {
  // Byte order would put Beta and Zeta before alpha. Beta and beta are equal without case, so the
  // order in which they were added decides between them.
  for (const auto &entry : {substitution("Zeta", "DejaVu Sans"), substitution("alpha", "DejaVu Serif", 1),
                            substitution("Beta", "One"), substitution("beta", "Two")})
    ASSERT_NE(addfontsubentry(global(), &entry), nullptr);
  ASSERT_EQ(savefontsubstitutefile(global()), 1);
  EXPECT_EQ(readFile(preference(kFile)), "alpha\tDejaVu Serif\tC\nBeta\tOne\tD\nbeta\tTwo\tD\nZeta\tDejaVu Sans\tD\n")
      << "without case, an equal name after those before it";
}

TEST_F(FontSubTest, ATableGrowsBeyondItsFirstFiftyEntries) {
  // Counting down makes each new name sort before those already in the table. Adding 1000 gives
  // every name four digits, so the order of the text is also the order of the numbers.
  for (int at = 119; at >= 0; --at) {
    const std::string name = "Font " + std::to_string(1000 + at);
    const auto entry = substitution(name.c_str(), "DejaVu Sans");
    ASSERT_NE(addfontsubentry(document, &entry), nullptr) << at;
  }
  ASSERT_EQ(document->count, 120u);
  // 120 entries need three steps of fifty, which leaves 30 spare.
  EXPECT_EQ(document->count + document->spare, 150u) << "grown by fifty at a time";
  const std::vector<Row> rows = rowsOf(document);
  EXPECT_TRUE(
      std::is_sorted(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.missing < b.missing; }));
}

TEST_F(FontSubTest, TheFileReadsLineByLine) {
  // 127 bytes is the longest name kept, in either field. A line with a name of 128 is dropped
  // whole, not cut.
  const std::string name127(127, 'n'), name128(128, 'n');
  // Only a capital C as the third field gives mode 1 in these cases; D, c, x and an odd byte give
  // 0. A line without a line end, or with an empty or absent field, adds no row and does not
  // disturb its neighbours.
  const struct {
    const char *what;
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"LF", "A\tB\tC\nC\tD\tD\n", {{"A", "B", 1}, {"C", "D", 0}}},
      {"CR", "A\tB\tC\rC\tD\tD\r", {{"A", "B", 1}, {"C", "D", 0}}},
      {"CR LF", "A\tB\tc\r\nC\tD\tx\r\n", {{"A", "B", 1}, {"C", "D", 0}}},
      {"no last line end", "A\tB\tC\nC\tD\tD", {{"A", "B", 1}}},
      {"an empty field", "A\t\tC\nC\tD\tD\n", {{"C", "D", 0}}},
      {"two fields", "A\tB\nC\tD\tD\n", {{"C", "D", 0}}},
      {"a fourth field", "A\tB\tC\textra\n", {{"A", "B", 1}}},
      {"empty lines", "\n\r\n\nA\tB\tD\n", {{"A", "B", 0}}},
      {"a zero byte", bytes("A\0x\tB\tC\nC\tD\tD\n"), {{"C", "D", 0}}},
      {"names of 127 and 128 bytes",
       name127 + "\tB\tD\n" + name128 + "\tB\tD\nA\t" + name128 + "\tD\n",
       {{name127, "B", 0}}},
      {"out of order", "Zeta\tB\tD\nalpha\tB\tD\nMid\tB\tD\n", {{"alpha", "B", 0}, {"Mid", "B", 0}, {"Zeta", "B", 0}}},
      {"binary", bytes("\xff\xfe\x01\t\x80\t\x7f\n\t\t\t\n"), {{"\xff\xfe\x01", "\x80", 0}}},
      {"empty", "", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(readBack(c.text), c.rows) << c.what;
}

TEST_F(FontSubTest, WithoutAFileOfTheUsersTheShippedOneIsRead) {
  // The environment variable must be set by now, since a path cannot be made from a null pointer.
  const fs::path defaults = fs::path(getenv("TALVENOR_RESOURCES")) / "Defaults";
  fs::create_directories(defaults);
  writeFile(defaults / kFile, "Helvetica\tNimbus Sans\tD\n");
  reload();
  EXPECT_EQ(rowsOf(global()), (std::vector<Row>{{"Helvetica", "Nimbus Sans", 0}}));
  // The user's file replaces the shipped one and is not merged with it: Helvetica is gone from the
  // rows below.
  writePreference(kFile, "Times\tNimbus Roman\tD\n");
  reload();
  EXPECT_EQ(rowsOf(global()), (std::vector<Row>{{"Times", "Nimbus Roman", 0}}));
}

// Reports failure as rename() does, without touching either file.
int failRename(const char *, const char *) { return -1; }

TEST_F(FontSubTest, AFailedWriteIsReportedAndLeavesTheOldFile) {
  writePreference(kFile, "Old\tDejaVu Sans\tD\n");
  reload();
  const auto entry = substitution("New", "DejaVu Sans");
  addfontsubentry(global(), &entry);
  // Only the rename is replaced here; the other entries are null.
  const OSTestFileCalls failing{nullptr, nullptr, failRename, nullptr};
  OS_TestSetFileCalls(&failing);
  EXPECT_EQ(savefontsubstitutefile(global()), 0);
  OS_TestSetFileCalls(nullptr);
  // The table in memory has two rows by now, but the file still holds the one it had.
  EXPECT_EQ(readFile(preference(kFile)), "Old\tDejaVu Sans\tD\n");
  EXPECT_EQ(savefontsubstitutefile(nullptr), 1) << "no table, nothing to write";
}

// ------------------------------------------------------------------ opening

TEST_F(FontSubTest, FontsTheCatalogueHasNeedNoRequester) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  // The second name is in lower case, so this also shows that the catalogue is searched without
  // regard to case.
  FontList fonts(app, {"DejaVu Sans", "dejavu serif"});
  EXPECT_EQ(openDocument(fonts), 1);
  EXPECT_TRUE(fonts.left().empty());
  EXPECT_EQ(document->count, 0u);
  EXPECT_EQ(TVD_SubstituteFontList(document, nullptr, nullptr), 1) << "no list";
}

TEST_F(FontSubTest, ByDefaultKnownSubstitutionsApplyAndNewOnesJoinTheDocumentAsDisplayAs) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  // Both known entries convert, one from each table. Their fonts must therefore stay in the list,
  // while fonts that are present or merely displayed with another leave it.
  const auto shared = substitution("Shared Missing", "DejaVu Serif", TVD_FONTSUB_CONVERT);
  const auto own = substitution("Own Missing", "DejaVu Sans Mono", TVD_FONTSUB_CONVERT);
  addfontsubentry(global(), &shared);
  addfontsubentry(document, &own);
  FontList fonts(app, {"Shared Missing", "DejaVuSans-Bold", "Unknown Font", "DejaVu Sans", "Own Missing"});
  // The word that suppresses the requester is given here in lower case and behind another word;
  // other tests give it in capitals and first.
  EXPECT_EQ(openDocument(fonts, {"FILE", "defaultfontsubstitution"}), 1);
  EXPECT_EQ(fonts.left(), (std::vector<std::pair<std::string, std::string>>{{"Own Missing", "DejaVu Sans Mono"},
                                                                            {"Shared Missing", "DejaVu Serif"}}))
      << "the converted fonts, sorted, their buffers holding the replacement";
  // Without blanks, hyphens and case, both DejaVuSans-Bold and DejaVu Sans Bold read
  // dejavusansbold. Unknown Font matches nothing in that way and gets the display's default font.
  EXPECT_EQ(rowsOf(document), (std::vector<Row>{{"DejaVuSans-Bold", "DejaVu Sans Bold", 0},
                                                {"Own Missing", "DejaVu Sans Mono", 1},
                                                {"Unknown Font", display->defaultfont, 0}}))
      << "blanks, hyphens and case ignored for the look-alike, else the default font";
  EXPECT_EQ(rowsOf(global()), (std::vector<Row>{{"Shared Missing", "DejaVu Serif", 1}}));
  EXPECT_FALSE(fs::exists(preference(kFile))) << "the global table did not change";
}

TEST_F(FontSubTest, AReplacementTooLongForItsBufferLeavesTheFontUnconverted) {
  const auto entry = substitution("Missing", "A Replacement Of Thirty Bytes!", TVD_FONTSUB_CONVERT);
  addfontsubentry(document, &entry);
  // The replacement has 30 bytes and needs 31 with its closing zero, so 30 falls one short. The
  // list is made anew for each size because the opening takes fonts out of it. The opening itself
  // succeeds in all four cases.
  for (uint32_t size : {0u, 1u, 30u, 31u}) {
    FontList fonts(app, {"Missing"}, size);
    std::string debug = debugOutput([&] { EXPECT_EQ(openDocument(fonts, {"DEFAULTFONTSUBSTITUTION"}), 1); });
    if (size == 31) {
      EXPECT_EQ(fonts.left(),
                (std::vector<std::pair<std::string, std::string>>{{"Missing", "A Replacement Of Thirty Bytes!"}}));
    } else {
      EXPECT_TRUE(fonts.left().empty()) << size;
      EXPECT_NE(debug.find("not converted"), std::string::npos) << size;
    }
  }
}

TEST_F(FontSubTest, ANameTooLongForAnEntryIsLeftAlone) {
  // 128 bytes is one more than an entry holds. The opening still succeeds and goes on to the next
  // font.
  FontList fonts(app, {std::string(128, 'x'), "Short"});
  EXPECT_EQ(openDocument(fonts, {"DEFAULTFONTSUBSTITUTION"}), 1);
  EXPECT_EQ(rowsOf(document).size(), 1u);
  EXPECT_EQ(rowsOf(document)[0].missing, "Short");
}

// ------------------------------------------------------------------ drawing

TEST_F(FontSubTest, AMissingFontIsDrawnWithItsReplacementAndKeepsItsName) {
  REQUIRE_FOLDER(kType1);
  REQUIRE_FOLDER(kDejaVu);
  addFolder(folderOf("urw", {kType1 / "NimbusSans-Regular.t1", kType1 / "NimbusSans-Regular.afm"}));
  addFolder(kDejaVu);
  const fs::path defaults = fs::path(getenv("TALVENOR_RESOURCES")) / "Defaults";
  fs::create_directories(defaults);
  // The replacements expected below for Helvetica and LucidaGrande are rows of this shipped file.
  // A change to those rows needs a change here.
  fs::copy_file(fs::path(TALVENOR_RUN_DIR) / "Defaults" / kFile, defaults / kFile);
  reload();
  TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(output, nullptr);
  const auto drawnWith = [&](const char *name) {
    TV_strcpy(output->gstate.fontname, name);
    output->gstate.typesize = 304800;
    // The font in use is closed first, so that currentfont() has to choose again by the new name
    // and not keep the font of the call before.
    closecurrentfont(output);
    EXPECT_EQ(currentfont(output), 1);
    return std::string(output->glyphdata ? output->glyphdata->entry->name : "");
  };
  EXPECT_EQ(drawnWith("Helvetica"), "Nimbus Sans");
  EXPECT_STREQ(output->gstate.fontname, "Helvetica") << "the text keeps its font";
  EXPECT_EQ(drawnWith("LucidaGrande"), "DejaVu Sans") << "the palettes' rows and labels";
  // The global table also has a row for Helvetica, so the result shows which of the two tables
  // wins.
  const auto own = substitution("Helvetica", "DejaVu Serif");
  addfontsubentry(document, &own);
  TVD_SetOutputAttr(output, OUTATTR_FontSubstitution, document, TAG_END);
  EXPECT_EQ(drawnWith("Helvetica"), "DejaVu Serif") << "the document's table first";
  EXPECT_STREQ(getsubstitutefont(output, "HELVETICA"), "DejaVu Serif");
  // The whole name has to match; beginning with a known name is not enough.
  EXPECT_EQ(getsubstitutefont(output, "Helvetica Condensed"), nullptr);
  // The output was given the document's table, so it is closed before TearDown destroys that
  // table.
  TVD_CloseOutput(output);
}

// ------------------------------------------------------------------ requester

// Where the columns of the requester's rows lie, from the list's left edge.
struct Columns {
  int32_t mode, icon;
};

// This repeats the requester's own column arithmetic and has to change along with it. A list 510
// wide gives names of 200 each, the mode at 245 and the icon at 500.
Columns columnsOf(WindowHandle *requester) {
  const auto width = static_cast<int32_t>(TV_GetReqObjAttr(requester, 10, CTRLATTR_ViewWidth));
  const int32_t names = (width - 110) / 2;
  return {names + 45, 2 * names + 90 + 10};
}

bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

TEST_F(FontSubTest, TheRequesterTogglesTheCurrentRowsColumnsAndStoresTheRowsWhenConfirmed) {
  // The fonts are given out of order, but the requester shows them sorted: row 0 is Alpha, row 1
  // is Beta.
  FontList fonts(app, {"Beta Missing", "Alpha Missing"});
  std::vector<bool> disabledBefore, disabledAfter;
  std::vector<uintptr_t> mode, shared;
  // The steps are queued before the opening, since openDocument() returns only once the requester
  // has been closed. Each step reads what the click of the step before it brought about.
  then([&](WindowHandle *requester) {
    for (uint16_t id = 20; id <= 23; ++id) disabledBefore.push_back(disabled(requester, id));
    clickRow(requester, 10, 0, 5);
  });
  then([&](WindowHandle *requester) {
    for (uint16_t id = 20; id <= 23; ++id) disabledAfter.push_back(disabled(requester, id));
    // Control 20 counts the opposite way from an entry's mode: 1 is display and 0 is convert.
    mode.push_back(TV_GetReqObjAttr(requester, 20, CTRLATTR_Current));
    shared.push_back(TV_GetReqObjAttr(requester, 22, CTRLATTR_State));
    clickRow(requester, 10, 0, columnsOf(requester).icon);
  });
  then([&](WindowHandle *requester) {
    shared.push_back(TV_GetReqObjAttr(requester, 22, CTRLATTR_State));
    clickRow(requester, 10, 0, columnsOf(requester).mode);
  });
  then([&](WindowHandle *requester) {
    mode.push_back(TV_GetReqObjAttr(requester, 20, CTRLATTR_Current));
    clickRow(requester, 10, 1, columnsOf(requester).mode);  // another row: made current, not toggled
  });
  then([&](WindowHandle *requester) {
    mode.push_back(TV_GetReqObjAttr(requester, 20, CTRLATTR_Current));
    click(requester, 1);
  });
  EXPECT_EQ(openDocument(fonts), 1);
  EXPECT_EQ(disabledBefore, (std::vector<bool>{true, true, true, true})) << "no row current";
  EXPECT_EQ(disabledAfter, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(shared, (std::vector<uintptr_t>{0, 1}));
  EXPECT_EQ(mode, (std::vector<uintptr_t>{1, 0, 1})) << "display, then convert; the second row displays";
  // Alpha was made shared and set to convert, so it goes to the global table and stays in the
  // list. Beta was left as it was and joins the document.
  EXPECT_EQ(rowsOf(global()), (std::vector<Row>{{"Alpha Missing", display->defaultfont, 1}}));
  EXPECT_EQ(rowsOf(document), (std::vector<Row>{{"Beta Missing", display->defaultfont, 0}}));
  EXPECT_EQ(fonts.left(), (std::vector<std::pair<std::string, std::string>>{{"Alpha Missing", display->defaultfont}}));
  EXPECT_EQ(readFile(preference(kFile)), std::string("Alpha Missing\t") + display->defaultfont + "\tC\n");
}

TEST_F(FontSubTest, CancellingTheRequesterStoresNothing) {
  FontList fonts(app, {"Alpha Missing"});
  then([](WindowHandle *requester) { clickRow(requester, 10, 0, 5); });
  // The row is made shared first, so that there is a change for the cancelling to discard.
  then([](WindowHandle *requester) { clickRow(requester, 10, 0, columnsOf(requester).icon); });
  then([](WindowHandle *requester) { click(requester, 2); });
  EXPECT_EQ(openDocument(fonts), 0);
  EXPECT_EQ(global()->count, 0u);
  EXPECT_EQ(document->count, 0u);
  EXPECT_FALSE(fs::exists(preference(kFile)));
}

TEST_F(FontSubTest, TheEditorMovesAnEntryFromGlobalToTheDocumentOutOfTheFile) {
  writePreference(kFile, "Alpha\tDejaVu Sans\tD\nBeta\tDejaVu Sans\tC\n");
  reload();
  std::vector<std::string> rows;
  then([&](WindowHandle *editor) {
    List *shown = reinterpret_cast<List *>(TV_GetReqObjAttr(editor, 10, CTRLATTR_List));
    for (void *node = TV_FirstNode(shown); node; node = TV_NextNode(node))
      rows.emplace_back(reinterpret_cast<const char *>(
          reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record))[0].value));
    clickRow(editor, 10, 1, 5);
  });
  then([](WindowHandle *editor) {
    // The state is set and the control's message is then sent by hand, so that the editor acts on
    // it as on a change made by the user.
    TV_SetReqObjAttr(editor, 22, CTRLATTR_State, 0, TAG_END);
    sendwinmsg(editor, WINMSG_CONTROL, 22, 0, 0);
  });
  then([](WindowHandle *editor) { click(editor, 1); });
  const TagItem none[] = {{TAG_END, 0}};
  EXPECT_EQ(TVD_EditFontSubstitutionHandle(display, document, none), 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "Beta"}));
  // Beta keeps its replacement and its convert mode on the way from one table to the other.
  EXPECT_EQ(rowsOf(document), (std::vector<Row>{{"Beta", "DejaVu Sans", 1}}));
  EXPECT_EQ(readFile(preference(kFile)), "Alpha\tDejaVu Sans\tD\n");
}

TEST_F(FontSubTest, TheEditorOfTheGlobalTableAloneDropsARowMadeLocal) {
  writePreference(kFile, "Alpha\tDejaVu Sans\tD\nBeta\tDejaVu Sans\tC\n");
  reload();
  then([](WindowHandle *editor) { clickRow(editor, 10, 0, 5); });
  // Clicking the icon makes Alpha local, but the editor was opened without a document, so the row
  // has no table to go to and is lost.
  then([](WindowHandle *editor) { clickRow(editor, 10, 0, columnsOf(editor).icon); });
  then([](WindowHandle *editor) { click(editor, 1); });
  EXPECT_EQ(TVD_EditFontSubstitutionHandle(display, nullptr, nullptr), 1);
  EXPECT_EQ(readFile(preference(kFile)), "Beta\tDejaVu Sans\tC\n");
  TVD_DestroyFontSubstitutionHandle(display->fontsubstitution);
  // The pointer is cleared because the table is gone. No step is queued for the next call, which
  // has to return 0 without waiting for a requester.
  display->fontsubstitution = nullptr;
  EXPECT_EQ(TVD_EditFontSubstitutionHandle(display, document, nullptr), 0) << "no global table";
}

}  // namespace
}  // namespace fonttest
