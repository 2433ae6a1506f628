// The font requesters run on the host without a display, driven by input
// queued when each one first draws: the collection editor's rows and toggles and
// its name check, the collection list, the font setup with its folders and
// settings, and a new collection made from a font menu.
#include "fontreq_fixture.h"

namespace fonttest {
namespace {

// ------------------------------------------------------------------ editor

TEST_F(FontReqTest, EditorRowsGiveFamiliesOfSeveralFacesARowAndIndentTheirFaces) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_FontCollection *work = AddCollection(display, "Work");
  // The last argument chooses where the name goes: 2 files it among the collection's families, 1
  // among its single faces.
  AddMemberToCollection(work, "DejaVu Sans", 2);
  AddMemberToCollection(work, "DejaVu Sans Bold", 1);
  std::vector<std::string> rows;
  std::vector<uintptr_t> kinds;
  std::vector<uint16_t> shown;
  // Steps are queued before the editor exists, because edit_collection below does not return until
  // the requester ends. Capturing locals by reference is sound for the same reason: they outlive
  // the call that runs the step.
  then([&](WindowHandle *editor) {
    List *list = reinterpret_cast<List *>(TV_GetReqObjAttr(editor, 100, CTRLATTR_List));
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      const NodeRecord *record = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
      std::string name;
      // The name is the text item of width zero. Rows also hold an icon and, for a face under a
      // family, a text item of fixed width that serves as the indent.
      for (const NodeRecord *item = record; item->type != NRTYPE_END; ++item)
        if (item->type == NRTYPE_TEXT && item->width == 0) name = reinterpret_cast<const char *>(item->value);
      // A row whose first item is a text 17 wide is an indented face. Two spaces in front record
      // that, so "DejaVu Sans" is the family row and "  DejaVu Sans" its face of the same name.
      rows.push_back((record->type == NRTYPE_TEXT && record->width == 17 ? "  " : "") + name);
    }
    // One icon id per row, in row order, so an index into rows also serves for shown: 100 is in
    // the collection, 101 is out, 102 is out itself but under a family that is in.
    shown = icons(editor);
    EXPECT_NE(TV_GetReqObjAttr(editor, 11, CTRLATTR_Hidden), 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqObjAttr(editor, 10, CTRLATTR_String)), "Work");
    click(editor, 2);
  });
  // Control 2 cancels, which answers 0.
  EXPECT_EQ(edit_collection(display, nullptr, work), 0);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "DejaVuMathTeXGyre-Regular") << "a family of one face has no family row";
  EXPECT_EQ(rows[1], "DejaVu Sans");
  // Row 0 is the lone face and row 1 the family, so its faces start at row 2. The count stops at
  // the first row without the indent: nine faces fill rows 2 to 10.
  size_t faces = 0;
  while (2 + faces < rows.size() && rows[2 + faces].rfind("  ", 0) == 0) ++faces;
  EXPECT_EQ(faces, 9u) << "indented under their family";
  // 22 faces plus a row for each of the 3 families that have several; the Math face adds no family
  // row.
  EXPECT_EQ(rows.size(), 22u + 3u);
  EXPECT_EQ(shown[1], 100) << "the family is in";
  // The face is looked up by its indented name, since its place among the nine is not what is
  // tested.
  const auto bold = std::find(rows.begin(), rows.end(), "  DejaVu Sans Bold") - rows.begin();
  // Bold was added as a face and its family as a family. Its own membership decides the icon, 100,
  // where its sibling in row 2 gets 102.
  EXPECT_EQ(shown[static_cast<size_t>(bold)], 100);
  EXPECT_EQ(shown[2], 102) << "a face out of the collection under a family in it";
  // The Math face was added neither by itself nor through a family.
  EXPECT_EQ(shown[0], 101);
}

TEST_F(FontReqTest, ToggleAFamilyReiconsItsFacesAndConfirmingWritesTheMembers) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  TVD_FontCollection *work = AddCollection(display, "Work");
  AddMemberToCollection(work, "DejaVu Serif Bold", 1);
  std::vector<std::vector<uint16_t>> shown;
  // Each look is a step of its own after a click, so it sees the rows as that click left them:
  // shown[0] after the family's icon, shown[1] after the face's icon, shown[2] after the click on
  // a name.
  const auto look = [&](WindowHandle *editor) { shown.push_back(icons(editor)); };
  // Row 0 the lone Math face, 1 DejaVu Sans, 2 its first face; the icon
  // column follows the indent.
  then([&](WindowHandle *editor) { clickRow(editor, 100, 1, 7); });
  then(look);
  // A face's icon begins after the 17 pixels of indent, so 7 pixels into it is x = 24. Down the
  // list, row 2 is hit at 2 + 2 * 16 + 8 = 42 pixels below the frame's top.
  then([&](WindowHandle *editor) { clickRow(editor, 100, 2, 17 + 7); });
  then(look);
  then([&](WindowHandle *editor) { clickRow(editor, 100, 3, 60); });  // on the name: no toggle
  then(look);
  then([&](WindowHandle *editor) { click(editor, 1); });
  // The collection is examined only after the editor was confirmed with control 1, which answers
  // 1.
  ASSERT_EQ(edit_collection(display, nullptr, work), 1);
  EXPECT_EQ(FamilyIsInCollection(work, "DejaVu Sans"), 1);
  EXPECT_EQ(FontIsInCollection(work, "DejaVu Serif Bold"), 1);
  // A face toggled under a checked family is entered as a member in its own right, although the
  // family already covers it. That makes two faces, and the family is counted separately below.
  EXPECT_EQ(TV_CountNodes(work->faces), 2) << "Serif Bold and the face toggled under Sans";
  EXPECT_EQ(TV_CountNodes(work->families), 1);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0][1], 100) << "the family checked";
  EXPECT_EQ(shown[0][2], 102) << "its faces re-iconed";
  EXPECT_EQ(shown[1][2], 100);
  EXPECT_EQ(shown[2], shown[1]);
}

TEST_F(FontReqTest, TheEditorRefusesANameTakenOrEmptyAndWritesARename) {
  AddCollection(display, "Other");
  TVD_FontCollection *work = AddCollection(display, "Work");
  // The host keeps a running count of beeps, so only the difference from here on belongs to this
  // test.
  const uint32_t beeps = driver::BeepCount();
  // Three tries on one editor: the first two names are refused with a beep and leave it open for
  // the next pair of steps, the third closes it. If a refused name closed the editor, the steps
  // left over would have nothing to run on.
  for (const char *name : {"Other", "", "Renamed"}) {
    // The name is captured by value, because the loop variable is gone by the time the queued step
    // runs.
    then([name](WindowHandle *editor) { typeInto(editor, 10, name); });
    then([](WindowHandle *editor) { click(editor, 1); });
  }
  ASSERT_EQ(edit_collection(display, nullptr, work), 1);
  EXPECT_EQ(driver::BeepCount() - beeps, 2u);
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites", "Other", "Renamed"}));
  restartSelection();
  // The rename has to be in the stored file as well as in memory; the names are then compared once
  // more after the restart.
  EXPECT_EQ(readFile(preference("FontCollections")).find("COLLECTION Renamed\n") != std::string::npos, true);
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites", "Other", "Renamed"}));
}

TEST_F(FontReqTest, FavoritesKeepsItsNameInTheEditor) {
  // The reverse of an ordinary collection: the name field, 10, is hidden and control 11 is shown
  // in its place. Confirming must then pass without the name check standing in the way.
  then([&](WindowHandle *editor) {
    EXPECT_NE(TV_GetReqObjAttr(editor, 10, CTRLATTR_Hidden), 0u);
    EXPECT_EQ(TV_GetReqObjAttr(editor, 11, CTRLATTR_Hidden), 0u);
    click(editor, 1);
  });
  EXPECT_EQ(edit_collection(display, nullptr, collection("Favorites")), 1);
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites"}));
}

// ------------------------------------------------------------------ list

TEST_F(FontReqTest, TheCollectionListMakesEditsAndRemovesCollections) {
  AddCollection(display, "Zebra");
  std::string made;
  // The first step runs in the list requester. Control 5 opens the editor on top of it, so the
  // steps that follow must say which of the two they are meant for.
  then([&](WindowHandle *list) {
    EXPECT_EQ(TV_GetReqObjAttr(list, 6, CTRLATTR_Disabled), 1u) << "nothing chosen";
    EXPECT_EQ(TV_GetReqObjAttr(list, 7, CTRLATTR_Disabled), 1u);
    click(list, 5);
  });
  // Until requester 3133 is on top, on() puts the step back at the front of the queue, so the
  // click queued behind it cannot overtake it and land in the list.
  then(on(3133, [](WindowHandle *editor) { typeInto(editor, 10, "Alpha"); }));
  then([](WindowHandle *editor) { click(editor, 1); });
  // Once the editor has closed, the list is the last requester still open and gets the steps
  // again.
  then(on(3134, [&](WindowHandle *list) {
    const char *current = reinterpret_cast<const char *>(TV_GetReqObjAttr(list, 10, CTRLATTR_String));
    // The text is copied before the click below removes the collection it names. A null string
    // becomes empty, which fails the comparison with "Alpha" instead of crashing.
    made = current ? current : "";
    // The new collection is chosen in the list, so control 7, disabled at the start, can now
    // remove it.
    EXPECT_EQ(TV_GetReqObjAttr(list, 7, CTRLATTR_Disabled), 0u);
    click(list, 7);
  }));
  then(on(3134, [](WindowHandle *list) { click(list, 1); }));
  EXPECT_EQ(define_collections(display, nullptr, nullptr), 1);
  EXPECT_EQ(made, "Alpha") << "the new collection is the current entry";
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites", "Zebra"})) << "and was removed";
}

// ------------------------------------------------------------------ font menus

TEST_F(FontReqTest, ANewCollectionFromTheMenuBecomesTheViewAndACancelledOneGoes) {
  REQUIRE_FOLDER(kDejaVu);
  addFolder(kDejaVu);
  writeFile(scratch / "Fonts.rsc", "REQUESTER #1 L:Fonts NOCENTER\nVBOX\n FONTPOPUP #5 L:Font\nEND\n");
  RsrcHandle *resources = RSRC_CreateRsrcHandle(app, (scratch / "Fonts.rsc").c_str());
  // The requester is created but not opened here, so it never draws and does not count as a
  // requester on top: the steps below reach the editor that the menu item opens.
  WindowHandle *requester = TV_CreateRequesterRH(app, resources, 1);
  ASSERT_NE(requester, nullptr);
  TVD_SetFontList(display, requester, 5, 0);
  // Setting the font list enters a record for the control in the display's list. With one such
  // control, the first node is the one wanted.
  auto *record = static_cast<TVD_FontListControl *>(TV_FirstNode(display->fontlistcontrols));
  then([&](WindowHandle *editor) { click(editor, 2); });
  // The callback opens the editor for the collection it has just made and returns when the editor
  // ends, so the cancelling click has to be queued first.
  EXPECT_EQ(itemselect_callback(record, TVD_FONTITEM_NEWCOLLECTION), 0);
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites"})) << "cancelled: taken away again";
  // A lone face has no indent, so its icon is hit at 7 pixels, as a family's is.
  then([](WindowHandle *editor) { clickRow(editor, 100, 0, 7); });  // the lone Math face
  then([](WindowHandle *editor) { click(editor, 1); });
  EXPECT_EQ(itemselect_callback(record, TVD_FONTITEM_NEWCOLLECTION), 0);
  EXPECT_EQ(collectionNames(), (std::vector<std::string>{"Favorites", "New collection"}));
  // Collection views are numbered from TVD_FONTVIEW_COLLECTION in the order of the collections:
  // Favorites is + 0, the new one + 1.
  EXPECT_EQ(record->view, TVD_FONTVIEW_COLLECTION + 1);
  std::vector<std::string> fonts;
  // The menu also holds items that are not fonts. Those with ids from TVD_FONTITEM_FONT up are the
  // fonts of the view, here just the one face clicked in the editor.
  for (void *node = TV_FirstNode(record->items); node; node = TV_NextNode(node))
    if (static_cast<TVD_FontMenuItem *>(node)->id >= TVD_FONTITEM_FONT)
      fonts.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  EXPECT_EQ(fonts, (std::vector<std::string>{"DejaVuMathTeXGyre-Regular"}));
  // Taken down in the reverse of the order it was set up: font list, requester, resources.
  TVD_ClearFontList(display, requester, 5);
  TV_FreeRequester(requester);
  RSRC_DestroyRsrcHandle(resources);
}

// ------------------------------------------------------------------ font setup

struct FolderAnswer {
  std::vector<std::string> folders;  // answered in turn; an empty one cancels
  // The folder each request was to start in, noted before the answer is chosen, so that cancelled
  // requests are recorded too.
  std::vector<std::string> starts;
};

// Plays the user of the folder dialog: returns 1 with the next folder in path, or 0 for a cancel.
// With no folders left it cancels. An empty entry is not taken off, so requests after it are
// cancelled as well. size counts the closing zero and must be at least 1.
int32_t answerFolder(const char *start, char *path, int32_t size, void *data) {
  auto &answer = *static_cast<FolderAnswer *>(data);
  answer.starts.emplace_back(start ? start : "");
  if (answer.folders.empty() || answer.folders.front().empty()) return 0;
  // Room is left for the closing zero: a size of 8 passes on at most 7 characters.
  TV_strcpy(path, answer.folders.front().substr(0, static_cast<size_t>(size) - 1).c_str());
  answer.folders.erase(answer.folders.begin());
  return 1;
}

// In the font setup, control 4 adds a folder, 1 saves, 2 confirms for this run and 3 cancels.
class FontSetupTest : public FontReqTest {
 protected:
  // Joins the text of the .prefs files found at any depth below XDG_CONFIG_HOME, so a test can
  // look for a setting without knowing its file. The variable must be set and its folder must
  // exist. The files come in no fixed order, so search the result for single lines only.
  std::string settingsText() const {
    std::string settings;
    for (const auto &file : fs::recursive_directory_iterator(getenv("XDG_CONFIG_HOME")))
      if (file.is_regular_file() && file.path().extension() == ".prefs") settings += readFile(file.path());
    return settings;
  }
  // Passed by address to the folder hook. The fixture's TearDown removes the hook while this
  // member is still alive.
  FolderAnswer answer;
};

TEST_F(FontSetupTest, ConfirmingForTheRunCataloguesAnAddedFolderButStoresNothing) {
  REQUIRE_FOLDER(kDejaVu);
  const fs::path folder = folderOf("user", {kDejaVu / "DejaVuSans.ttf", kDejaVu / "DejaVuSerif.ttf"});
  answer.folders = {folder.string()};
  TVD_TestSetFolderAnswer(answerFolder, &answer);
  // The display owns its font folder, so the old path is freed before a duplicate takes its place.
  TV_FreePath(display->fontfolder);
  display->fontfolder = TV_DuplicatePath(app, scratch.c_str());
  then([&](WindowHandle *setup) {
    EXPECT_EQ(TV_GetReqObjAttr(setup, 11, CTRLATTR_Number), 200u);
    EXPECT_EQ(TV_GetReqObjAttr(setup, 5, CTRLATTR_Disabled), 1u);
    click(setup, 4);
  });
  // The number is set in one step and confirmed in the next, after the setup has seen the change.
  then([&](WindowHandle *setup) { TV_SetReqObjAttr(setup, 11, CTRLATTR_Number, 300, TAG_END); });
  then([&](WindowHandle *setup) { click(setup, 2); });
  EXPECT_EQ(TVD_FontSetup(display), 1);
  EXPECT_EQ(answer.starts, (std::vector<std::string>{scratch.string()})) << "starts in the font path";
  EXPECT_NE(entry("DejaVu Serif"), nullptr);
  // The field counts in units of 1024 bytes: 300 * 1024 = 307200.
  EXPECT_EQ(display->glyphcachebudget, 307200u);
  // The new folder and budget count for the running display, yet neither the settings nor the user
  // cache may reach the disk.
  EXPECT_EQ(settingsText().find("SETFONTCACHE"), std::string::npos) << "the settings file is not written";
  EXPECT_FALSE(fs::exists(preference("DisplayTests User Fonts.cache")));
}

// Without a test's folder answer the setup asks the framework's folder
// dialog, which starts in the font path.
TEST_F(FontSetupTest, AddingAFolderAsksTheDesktopsFolderDialog) {
  REQUIRE_FOLDER(kDejaVu);
  namespace host = talvenor::host;
  // The answerer captures nothing and reaches this through its data pointer. The mode starts as
  // Open, so finding Folder afterwards proves that the dialog was really asked.
  struct Asked {
    std::string folder, chosen;
    host::FileDialogMode mode = host::FileDialogMode::Open;
  } asked;
  asked.chosen = folderOf("user", {kDejaVu / "DejaVuSans.ttf", kDejaVu / "DejaVuSerif.ttf"}).string();
  host::test::SetFileDialogAnswerer(
      [](const host::FileDialogRequest &request, void *data) {
        auto &asked = *static_cast<Asked *>(data);
        asked.folder = request.folder;
        asked.mode = request.mode;
        host::FileDialogAnswer answer;
        answer.chosen = true;
        answer.paths = {asked.chosen};
        return answer;
      },
      &asked);
  TV_FreePath(display->fontfolder);
  display->fontfolder = TV_DuplicatePath(app, scratch.c_str());
  then([&](WindowHandle *setup) { click(setup, 4); });
  then([&](WindowHandle *setup) { click(setup, 2); });
  EXPECT_EQ(TVD_FontSetup(display), 1);
  // The answerer holds a pointer to a local of this test, so it is removed before that goes out of
  // scope.
  host::test::SetFileDialogAnswerer(nullptr, nullptr);
  EXPECT_EQ(asked.mode, host::FileDialogMode::Folder);
  EXPECT_EQ(fs::path(asked.folder), scratch);
  EXPECT_NE(entry("DejaVu Serif"), nullptr);
}

TEST_F(FontSetupTest, SavingWritesTheSettingsAndTheUserCache) {
  REQUIRE_FOLDER(kDejaVu);
  answer.folders = {folderOf("user", {kDejaVu / "DejaVuSans.ttf"}).string()};
  TVD_TestSetFolderAnswer(answerFolder, &answer);
  then([&](WindowHandle *setup) { click(setup, 4); });
  // Switching control 14 off is what appears as USESYSTEMFONTS FALSE in the saved settings.
  then([&](WindowHandle *setup) { TV_SetReqObjAttr(setup, 14, CTRLATTR_State, 0, TAG_END); });
  then([&](WindowHandle *setup) { click(setup, 1); });
  EXPECT_EQ(TVD_FontSetup(display), 1);
  EXPECT_NE(settingsText().find("USESYSTEMFONTS FALSE"), std::string::npos) << settingsText();
  // The cache field was not touched, so the 200 it opens with is what gets written.
  EXPECT_NE(settingsText().find("SETFONTCACHE 200 100 OPENFONTS 10"), std::string::npos);
  EXPECT_TRUE(fs::exists(preference("DisplayTests User Fonts.cache")));
}

TEST_F(FontSetupTest, ASystemFolderOrOneChosenTwiceIsAddedNoFurther) {
  REQUIRE_FOLDER(kDejaVu);
  const fs::path system = folderOf("system", {kDejaVu / "DejaVuSans.ttf"});
  // Enters the folder as a system one before the setup opens, so that choosing it there meets a
  // folder already known.
  fontpath_update(display, fontpath_add(display, system.c_str(), TVD_FONTPATH_SYSTEM), TVD_RESCAN_ALL);
  const fs::path user = folderOf("user", {kDejaVu / "DejaVuSerif.ttf"});
  // One answer for each of the three clicks below: a folder known as a system one, a new one, and
  // the same new one again.
  answer.folders = {system.string(), user.string(), user.string()};
  TVD_TestSetFolderAnswer(answerFolder, &answer);
  then([&](WindowHandle *setup) { click(setup, 4); });
  then([&](WindowHandle *setup) { click(setup, 4); });
  then([&](WindowHandle *setup) { click(setup, 4); });
  then([&](WindowHandle *setup) { click(setup, 2); });
  EXPECT_EQ(TVD_FontSetup(display), 1);
  std::vector<std::pair<std::string, uint16_t>> paths;
  for (void *node = TV_FirstNode(display->fontpaths); node; node = TV_NextNode(node))
    paths.emplace_back(static_cast<TVD_FontPath *>(node)->folder, static_cast<TVD_FontPath *>(node)->flags);
  // Two entries remain of three choices, and the first keeps its system flag instead of becoming a
  // user folder.
  EXPECT_EQ(paths, (std::vector<std::pair<std::string, uint16_t>>{{system.string(), TVD_FONTPATH_SYSTEM},
                                                                  {user.string(), TVD_FONTPATH_USER}}));
}

TEST_F(FontSetupTest, CancellingChangesNothing) {
  REQUIRE_FOLDER(kDejaVu);
  answer.folders = {folderOf("user", {kDejaVu / "DejaVuSerif.ttf"}).string()};
  TVD_TestSetFolderAnswer(answerFolder, &answer);
  then([&](WindowHandle *setup) { click(setup, 4); });
  then([&](WindowHandle *setup) { TV_SetReqObjAttr(setup, 11, CTRLATTR_Number, 300, TAG_END); });
  // By now a folder has been added and 300 entered, so cancelling has something to undo: the
  // budget stays at 200 * 1024 = 204800.
  then([&](WindowHandle *setup) { click(setup, 3); });
  EXPECT_EQ(TVD_FontSetup(display), 0);
  EXPECT_EQ(entry("DejaVu Serif"), nullptr);
  EXPECT_EQ(display->glyphcachebudget, 204800u);
}

TEST_F(FontSetupTest, UpdatingAnUnchangedFolderMakesItsFacesAnew) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_FontPath *path = addFolder(folderOf("user", {kDejaVu / "DejaVuSans.ttf", kDejaVu / "DejaVuSerif.ttf"}));
  ASSERT_NE(path, nullptr);
  const std::vector<std::string> before = namesOf(display->fonts);
  entry("DejaVu Sans")->checkcount = 7;  // a mark that a new entry lacks
  // Control 6 works on the chosen folder and is disabled until there is one, so the row is clicked
  // a step ahead of the button.
  then([&](WindowHandle *setup) {
    EXPECT_EQ(TV_GetReqObjAttr(setup, 6, CTRLATTR_Disabled), 1u) << "no folder chosen";
    clickRow(setup, 10, 0, 20);
  });
  then([&](WindowHandle *setup) { click(setup, 6); });
  then([&](WindowHandle *setup) { click(setup, 2); });
  EXPECT_EQ(TVD_FontSetup(display), 1);
  // The same names in the same order; only the mark set above tells the new entries from the old.
  EXPECT_EQ(namesOf(display->fonts), before);
  EXPECT_EQ(entry("DejaVu Sans")->checkcount, 0) << "made anew";
}

TEST_F(FontSetupTest, NothingAddedOrRemovedAnswersZero) {
  // Confirmed, yet the answer is 0, the same as for a cancel: a caller cannot tell the two apart
  // by it.
  then([&](WindowHandle *setup) { click(setup, 2); });
  EXPECT_EQ(TVD_FontSetup(display), 0);
}

}  // namespace
}  // namespace fonttest
