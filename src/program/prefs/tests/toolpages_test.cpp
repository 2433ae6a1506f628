// The toolbox and tool-bar pages of the preferences dialog, driven through
// their makers and event functions with a requester of the test's own as
// the parent: what each page shows, what it reads back, how the tool-bar
// editor's buttons change its list, and the lines an accepted page issues
// (recorded, and run: they set the preferences they name).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "prefs/prefs_internal.h"
#include "shell/shell.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"

namespace toolpages_test {
namespace {

// The tool-bar page's controls.
constexpr uint16_t kAdd = 110, kRemove = 111, kAddSpace = 112, kMoveUp = 113, kMoveDown = 114, kReset = 115,
                   kItemList = 120, kCurrentList = 121, kScripts = 122, kDisplayMode = 123;
// The toolbox page's controls.
constexpr uint16_t kOrientation = 111, kMagnify = 120, kDragZoom = 141, kColumnsOpaque = 121, kGutter = 123,
                   kCornerX = 125, kCornerY = 126, kArcStart = 128, kArcEnd = 129, kSides = 131, kOffsetAngle = 132,
                   kDeflection = 133, kAngleDeflection = 134;
// Any requester serves as the parent: the pages only lend it their trees.
constexpr uint16_t kParent = 3068;

// One row of a tool-bar list as its control shows it: the label and
// whether it carries the flag of an item already on the tool bar.
struct Row {
  std::string label;
  bool flagged;
};

class ToolPages : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    parent_ = TV_CreateRequester(vlmApp, kParent);
    ASSERT_NE(parent_, nullptr);
  }

  void TearDown() override {
    if (page_) page_->event(PREFPAGE_FREE, page_, nullptr);
    if (parent_) TV_FreeRequester(parent_);
    ProgramTest::TearDown();
  }

  // The page made from the current preferences and installed.
  void open(PreferencePage *(*maker)(WindowHandle *)) {
    if (page_) page_->event(PREFPAGE_FREE, page_, nullptr);
    page_ = maker(parent_);
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->subrequester, nullptr);
    EXPECT_EQ(page_->parent, parent_);
    EXPECT_EQ(page_->event(PREFPAGE_INSTALL, page_, nullptr), 1);
  }

  void removePage() { EXPECT_EQ(page_->event(PREFPAGE_REMOVE, page_, nullptr), 1); }

  WindowHandle *controls() const { return page_->subrequester; }

  // A control event as the dialog hands it on.
  int32_t click(uint16_t id) {
    WinMsg message{};
    message.type = WINMSG_CONTROL;
    message.id = id;
    const TagItem tags[] = {{PREFPAGE_TAG, reinterpret_cast<uintptr_t>(&message)}, {TAG_END, 0}};
    return page_->event(PREFPAGE_CALLBACK, page_, tags);
  }

  // A row chosen in a list or pop-up: the control's current, then its event.
  void choose(uint16_t id, int32_t row) {
    TV_SetReqObjAttr(controls(), id, CTRLATTR_Current, static_cast<intptr_t>(row), TAG_END);
    click(id);
  }

  int32_t current(uint16_t id) const {
    return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(controls(), id, CTRLATTR_Current)));
  }
  bool disabled(uint16_t id) const { return TV_GetReqObjAttr(controls(), id, CTRLATTR_Disabled) != 0; }
  std::string text(uint16_t id) const { return talvenor::vlm::fieldText(controls(), id); }
  void type(uint16_t id, const char *text) {
    TV_SetReqObjAttr(controls(), id, CTRLATTR_String, reinterpret_cast<uintptr_t>(text), TAG_END);
  }

  // The lines the accepted page issued; the accept's answer in `answer`.
  std::vector<std::string> accept(bool save, int32_t *answer = nullptr) {
    EXPECT_EQ(run("StartRecording"), 1);
    const TagItem tags[] = {{PREFPAGE_TAG, save ? 1u : 0u}, {TAG_END, 0}};
    const int32_t answered = page_->event(PREFPAGE_ACCEPT, page_, tags);
    if (answer) *answer = answered;
    return recordedCommands();
  }

  // The rows of a list control, as the control holds them.
  std::vector<Row> rows(uint16_t id) const {
    std::vector<Row> shown;
    auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(controls(), id, CTRLATTR_List));
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      const auto *record = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
      Row row{"", TV_GetNodeAttr(node, NODEATTR_Flag1) != 0};
      int items = 0;
      for (const NodeRecord *part = record; part && part->type != NRTYPE_END; ++part, ++items)
        if (part->type == NRTYPE_TEXT && part->value) row.label = reinterpret_cast<const char *>(part->value);
      EXPECT_EQ(items, 3) << "a row's record holds its icon, the fixed mark and its label";
      shown.push_back(row);
    }
    return shown;
  }
  std::vector<std::string> labels(uint16_t id) const {
    std::vector<std::string> shown;
    for (const Row &row : rows(id)) shown.push_back(row.label);
    return shown;
  }

  // The program's tool bar set to these items.
  static void setToolbar(std::initializer_list<ToolbarItem> items) {
    gd->toolbarcount = 0;
    for (const ToolbarItem &item : items) gd->toolbaritems[gd->toolbarcount++] = item;
  }
  static ToolbarItem script(uint16_t slot, const char *name) {
    ToolbarItem item{TOOLBAR_SCRIPT, slot, {}};
    std::strncpy(item.name, name, sizeof item.name - 1);
    return item;
  }

  static ScriptRecord *addScript(const char *name) {
    ScriptRecord *script = talvenor::vlm::newScript("Beep");
    if (!script) return nullptr;
    talvenor::vlm::setName(script->name, name);
    TV_AddNodeTail(gd->scripts, script);
    return script;
  }

  static std::string relativeText(COORD value) {
    vlmApp->flags |= APPFLAG_RESULTS;
    VLM_SetCmdResultRCOORD(vlmApp, value);
    return vlmApp->resultkind == CMDRESULT_TEXT ? reinterpret_cast<const char *>(vlmApp->cmdresult) : "";
  }

  WindowHandle *parent_ = nullptr;
  PreferencePage *page_ = nullptr;
};

const char *const kDefaultToolbar =
    "SETTOOLBAR NEW OPEN SAVEDOC PRINT SPACE CUT COPY PASTE DELETE SPACE UNDO REDO SPACE LINKTEXT BREAKTEXTROUTING "
    "SPACE INDENTLEFT INDENTRIGHT HANGINGINDENT SPACE EXECUTE PREFERENCES SPACE LINEFILL INFORMATION";

// ------------------------------------------------------------ tool bar

// The page lists every item a tool bar can hold, copies the program's tool
// bar without the items no table knows, and writes it back as it was.
TEST_F(ToolPages, ToolbarOpensWithoutUnknownItemsAndWritesTheRest) {
  setToolbar({{TOOLBAR_MENU, 101, {}},
              {TOOLBAR_MENU, 9999, {}},
              {TOOLBAR_SPACE, 0, {}},
              {TOOLBAR_TOOL, 1, {}},
              {7, 1, {}},
              script(2, "Find")});
  gd->toolbarshown = 1;
  gd->toolbarstyle = 2;
  gd->toolbarx = 12;
  gd->toolbary = 34;
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
  EXPECT_STREQ(page_->title, "Tool bar");

  const std::vector<Row> shown = rows(kCurrentList);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].label, "NEW");
  EXPECT_EQ(shown[1].label, "Space") << "a space copied from the tool bar";
  EXPECT_EQ(shown[2].label, "Object");
  EXPECT_EQ(shown[3].label, "Script: Find");
  EXPECT_EQ(current(kDisplayMode), 2);

  size_t menus = 0, tools = 0, slots = 0;
  while (_toolbarmenu[menus].keyword) ++menus;
  while (_toolbartool[tools].keyword) ++tools;
  while (_toolbarscript[slots].name) ++slots;
  const std::vector<Row> items = rows(kItemList);
  ASSERT_EQ(items.size(), menus + tools + slots);
  EXPECT_EQ(items[menus].label, "Object");
  EXPECT_EQ(items[menus + tools].label, "Script: Go to Master Page");
  EXPECT_EQ(items.back().label, "Script") << "a slot without a name";

  removePage();
  for (bool save : {false, true}) {
    SCOPED_TRACE(save);
    const std::string end = save ? " SAVE" : "";
    EXPECT_EQ(joinedLines(accept(save)),
              "TOOLBAR SHOW AT 12 34 TEXTONLY" + end + "\nSETTOOLBAR NEW SPACE OBJECTTOOL SCRIPT Find 2" + end + "\n");
  }
  EXPECT_EQ(gd->toolbarcount, 4);
  EXPECT_EQ(gd->toolbaritems[3].kind, TOOLBAR_SCRIPT);
  EXPECT_STREQ(gd->toolbaritems[3].name, "Find");
}

// Rows of the item list already on the tool bar carry the flag, and lose
// it when the last of them leaves.
TEST_F(ToolPages, ItemListFlagsWhatTheToolbarHolds) {
  setToolbar({{TOOLBAR_MENU, 102, {}}, {TOOLBAR_TOOL, 4, {}}, {TOOLBAR_TOOL, 4, {}}});
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
  auto flagged = [&] {
    std::vector<std::string> names;
    for (const Row &row : rows(kItemList))
      if (row.flagged) names.push_back(row.label);
    return names;
  };
  EXPECT_EQ(flagged(), (std::vector<std::string>{"OPEN", "Text"}));
  choose(kCurrentList, 1);
  click(kRemove);
  EXPECT_EQ(flagged(), (std::vector<std::string>{"OPEN", "Text"})) << "one text tool is left";
  choose(kCurrentList, 1);
  click(kRemove);
  EXPECT_EQ(flagged(), (std::vector<std::string>{"OPEN"}));
  choose(kItemList, 0);
  click(kAdd);
  EXPECT_EQ(flagged(), (std::vector<std::string>{"NEW", "OPEN"}));
}

// Remove keeps the position, or the new last row when the last went; an
// emptied list has no current row and disables what needs one.
TEST_F(ToolPages, RemoveKeepsThePositionOrTakesTheNewLast) {
  struct Case {
    int32_t selected;
    std::vector<std::string> left;
    int32_t current;
  } cases[] = {
      {1, {"NEW", "SAVEAS"}, 1},
      {2, {"NEW", "OPEN"}, 1},
      {0, {"OPEN", "SAVEAS"}, 0},
      {-1, {"NEW", "OPEN", "SAVEAS"}, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selected);
    setToolbar({{TOOLBAR_MENU, 101, {}}, {TOOLBAR_MENU, 102, {}}, {TOOLBAR_MENU, 112, {}}});
    ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
    choose(kCurrentList, c.selected);
    EXPECT_EQ(disabled(kRemove), c.selected < 0);
    click(kRemove);
    EXPECT_EQ(labels(kCurrentList), c.left);
    EXPECT_EQ(current(kCurrentList), c.current);
  }
  setToolbar({{TOOLBAR_MENU, 101, {}}});
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
  choose(kCurrentList, 0);
  click(kRemove);
  EXPECT_TRUE(labels(kCurrentList).empty());
  click(kRemove);
  click(kMoveUp);
  click(kMoveDown);
  for (uint16_t id : {kRemove, kMoveUp, kMoveDown, kScripts}) EXPECT_TRUE(disabled(id)) << id;
  EXPECT_EQ(accept(false).back(), "SETTOOLBAR");
}

// Add and add space go after the current row and become current; with no
// current row they go at the end. Add needs a row of the item list.
TEST_F(ToolPages, AddGoesAfterTheSelectionOrAtTheEnd) {
  setToolbar({{TOOLBAR_MENU, 101, {}}, {TOOLBAR_MENU, 102, {}}});
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
  EXPECT_TRUE(disabled(kAdd)) << "nothing chosen in the item list";
  click(kAdd);
  EXPECT_EQ(labels(kCurrentList).size(), 2u);

  int32_t save = 0;  // SAVEDOC's row
  while (_toolbarmenu[save].keyword && _toolbarmenu[save].id != 111) ++save;
  ASSERT_EQ(rows(kItemList)[static_cast<size_t>(save)].label, "SAVEDOC");
  choose(kItemList, save);
  EXPECT_FALSE(disabled(kAdd));
  click(kAdd);
  EXPECT_EQ(labels(kCurrentList), (std::vector<std::string>{"NEW", "OPEN", "SAVEDOC"})) << "appended";
  EXPECT_EQ(current(kCurrentList), 2);

  choose(kCurrentList, 0);
  click(kAdd);
  EXPECT_EQ(labels(kCurrentList), (std::vector<std::string>{"NEW", "SAVEDOC", "OPEN", "SAVEDOC"}));
  EXPECT_EQ(current(kCurrentList), 1);
  click(kAddSpace);
  EXPECT_EQ(labels(kCurrentList), (std::vector<std::string>{"NEW", "SAVEDOC", "<space>", "OPEN", "SAVEDOC"}));
  EXPECT_EQ(current(kCurrentList), 2);
  EXPECT_EQ(accept(false).back(), "SETTOOLBAR NEW SAVEDOC SPACE OPEN SAVEDOC");
}

// Moving stops at the ends; the moved row stays current.
TEST_F(ToolPages, MoveUpAndDownStopAtTheEnds) {
  struct Case {
    int32_t selected;
    uint16_t button;
    std::vector<std::string> order;
    int32_t current;
  } cases[] = {
      {0, kMoveUp, {"NEW", "OPEN", "SAVEAS"}, 0}, {2, kMoveDown, {"NEW", "OPEN", "SAVEAS"}, 2},
      {1, kMoveUp, {"OPEN", "NEW", "SAVEAS"}, 0}, {1, kMoveDown, {"NEW", "SAVEAS", "OPEN"}, 2},
      {2, kMoveUp, {"NEW", "SAVEAS", "OPEN"}, 1}, {0, kMoveDown, {"OPEN", "NEW", "SAVEAS"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << " " << c.button);
    setToolbar({{TOOLBAR_MENU, 101, {}}, {TOOLBAR_MENU, 102, {}}, {TOOLBAR_MENU, 112, {}}});
    ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
    choose(kCurrentList, c.selected);
    click(c.button);
    EXPECT_EQ(labels(kCurrentList), c.order);
    EXPECT_EQ(current(kCurrentList), c.current);
  }
}

// Defaults refill the list from the default tool bar; accepted, that is
// the tool bar.
TEST_F(ToolPages, ResetThenAcceptIssuesTheDefaultToolbar) {
  setToolbar({{TOOLBAR_TOOL, 4, {}}});
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
  click(kReset);
  EXPECT_EQ(labels(kCurrentList)[4], "<space>");
  EXPECT_EQ(current(kCurrentList), -1);
  EXPECT_TRUE(disabled(kRemove));
  removePage();
  const std::vector<std::string> lines = accept(false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], kDefaultToolbar);
  EXPECT_EQ(gd->toolbarcount, 25);
}

// The script pop-up shows a script item's stored script and binds another
// to it; a name longer than an item holds is refused, the item keeps its
// script and the pop-up shows it again.
TEST_F(ToolPages, ScriptPopupBindsAStoredScript) {
  ASSERT_NE(addScript("Beta"), nullptr);
  ASSERT_NE(addScript("alpha"), nullptr);
  // 36 bytes: more than a tool-bar item holds.
  const std::string longName = std::string(30, 'x') + "\xC3\xA9" + "tail";
  ASSERT_NE(addScript(longName.c_str()), nullptr);
  setToolbar({{TOOLBAR_MENU, 101, {}}, script(3, "Beta"), script(4, "Gone")});
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));

  choose(kCurrentList, 0);
  EXPECT_TRUE(disabled(kScripts)) << "not a script item";
  choose(kCurrentList, 1);
  EXPECT_FALSE(disabled(kScripts));
  EXPECT_EQ(current(kScripts), 1) << "sorted without case: alpha, Beta, x...";
  choose(kCurrentList, 2);
  EXPECT_EQ(current(kScripts), -1) << "no stored script of that name";

  choose(kScripts, 0);
  EXPECT_EQ(rows(kCurrentList)[2].label, "Script: alpha");
  EXPECT_EQ(current(kCurrentList), 2);
  choose(kCurrentList, 1);
  choose(kScripts, 2);
  EXPECT_EQ(rows(kCurrentList)[1].label, "Script: Beta") << "a name over 31 bytes is refused";
  EXPECT_EQ(current(kScripts), 1) << "the pop-up shows the item's script again";
  choose(kCurrentList, 0);
  choose(kScripts, 0);
  EXPECT_EQ(rows(kCurrentList)[0].label, "NEW") << "a menu item takes no script";
  EXPECT_EQ(accept(false).back(), "SETTOOLBAR NEW SCRIPT Beta 3 SCRIPT alpha 4");
}

// The display mode is read back on remove; accept without its tag issues
// nothing.
TEST_F(ToolPages, ToolbarDisplayModeAndMissingTag) {
  gd->toolbarshown = 0;
  ASSERT_NO_FATAL_FAILURE(open(create_toolbar_prefs));
  TV_SetReqObjAttr(controls(), kDisplayMode, CTRLATTR_Current, intptr_t{1}, TAG_END);
  removePage();
  EXPECT_EQ(run("StartRecording"), 1);
  EXPECT_EQ(page_->event(PREFPAGE_ACCEPT, page_, nullptr), 0);
  EXPECT_TRUE(recordedCommands().empty());
  const std::vector<std::string> lines = accept(true);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("TOOLBAR HIDE AT ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" ICONONLY SAVE"), std::string::npos) << lines[0];
  EXPECT_EQ(gd->toolbarstyle, 1);
}

// ------------------------------------------------------------ toolbox

// The page shows the preferences, and an untouched page issues them as
// they were, with and without SAVE.
TEST_F(ToolPages, ToolboxShowsAndIssuesThePreferences) {
  ASSERT_EQ(run("SETPOLYGONDEFAULTS SIDES 6 OFFSETANGLE 15 DEFLECTION 25% ANGLEDEFLECTION 50%"), 1);
  ASSERT_EQ(run("SETMAGNIFYINCREMENT 150% DRAGZOOM CENTER"), 1);
  ASSERT_EQ(run("MAINTOOLBOX HIDE AT 40 50 HBLOCK SMALL"), 1);
  ASSERT_EQ(run("SETARCDEFAULTS ANGLES 45 270"), 1);
  gd->columnopaque = 0;
  // Hidden, the toolbox's stored place is the one written.
  gd->toolboxx = 40;
  gd->toolboxy = 50;
  ASSERT_NO_FATAL_FAILURE(open(create_toolbox_prefs));
  EXPECT_STREQ(page_->title, "Toolbox");
  EXPECT_EQ(current(kOrientation), 3);
  EXPECT_EQ(text(kMagnify), "150%");
  EXPECT_EQ(current(kDragZoom), 0);
  EXPECT_EQ(current(kColumnsOpaque), 0);
  EXPECT_EQ(text(kSides), "6");
  EXPECT_EQ(text(kDeflection), "25%");
  EXPECT_EQ(text(kAngleDeflection), "50%");
  EXPECT_EQ(text(kArcStart).rfind("45", 0), 0u) << text(kArcStart);
  removePage();

  const std::string h = coordText(gd->boxcornerx, false);
  for (bool save : {false, true}) {
    SCOPED_TRACE(save);
    const std::string end = save ? " SAVE" : "";
    const std::vector<std::string> lines = accept(save);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "MAINTOOLBOX HIDE AT 40 50 HBLOCK SMALL" + end);
    EXPECT_EQ(lines[1], "SETMAGNIFYINCREMENT 150% DRAGZOOM CENTER" + end);
    EXPECT_EQ(lines[2], "SETCOLUMNDEFAULTS TRANSPARENT GUTTER " + coordText(gd->columngutter, false) + end);
    EXPECT_EQ(lines[3], "SETBOXDEFAULTS CORNER " + relativeText(gd->boxcornerx) + end);
    EXPECT_EQ(lines[4].rfind("SETARCDEFAULTS ANGLES 45", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("SETPOLYGONDEFAULTS SIDES 6 OFFSETANGLE 15", 0), 0u) << lines[5];
    EXPECT_NE(lines[5].find(" DEFLECTION 25% ANGLEDEFLECTION 50%" + end), std::string::npos) << lines[5];
    EXPECT_EQ(lines[5].size() - lines[5].rfind(end.empty() ? "%" : "SAVE"), end.empty() ? 1u : 4u);
  }
}

// What is typed into the page is read back on remove and issued; the lines
// run set the preferences they name.
TEST_F(ToolPages, ToolboxReadsBackWhatIsTyped) {
  struct Case {
    const char *cornerx, *cornery, *sides;
    const char *box;  // the start of the box line, "" for the previous radii
    bool withSides;
  } cases[] = {
      {"0.5", "0.5", "2", "SETBOXDEFAULTS CORNER ", false},
      {"0.5", "0.25", "1000", "SETBOXDEFAULTS ECORNER ", false},
      {"-1", "0.25", "3", "SETBOXDEFAULTS ECORNER ", true},
      {"-1", "-2", "999", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cornerx << " " << c.cornery << " " << c.sides);
    ASSERT_EQ(run("SETBOXDEFAULTS ECORNER 0.125 0.375"), 1);
    const COORD beforex = gd->boxcornerx, beforey = gd->boxcornery;
    ASSERT_NO_FATAL_FAILURE(open(create_toolbox_prefs));
    type(kCornerX, c.cornerx);
    type(kCornerY, c.cornery);
    type(kSides, c.sides);
    type(kMagnify, "0.5%");
    TV_SetReqObjAttr(controls(), kOrientation, CTRLATTR_Current, intptr_t{1}, TAG_END);
    TV_SetReqObjAttr(controls(), kDragZoom, CTRLATTR_Current, intptr_t{1}, TAG_END);
    removePage();
    const std::vector<std::string> lines = accept(false);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find(" HORIZONTAL"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "SETMAGNIFYINCREMENT 1% DRAGZOOM CORNER") << "held at 1 %";
    if (*c.box) {
      EXPECT_EQ(lines[3].rfind(c.box, 0), 0u) << lines[3];
    } else {
      EXPECT_EQ(lines[3], "SETBOXDEFAULTS ECORNER " + coordText(beforex, false) + " " + coordText(beforey, true));
    }
    EXPECT_EQ(lines[5].find(" SIDES ") != std::string::npos, c.withSides) << lines[5];
    const COORD typedx = VLM_AtoHC(c.cornerx, nullptr, nullptr), typedy = VLM_AtoVC(c.cornery, nullptr, nullptr);
    EXPECT_EQ(gd->boxcornerx, typedx < 0 ? beforex : typedx);
    EXPECT_EQ(gd->boxcornery, typedy < 0 ? beforey : typedy);
    EXPECT_EQ(gd->magnifystep, 10);
    EXPECT_EQ(gd->dragzoomcenter, 0);
    EXPECT_EQ(gd->toolboxlayout & 0xFu, 1u);
    if (c.withSides) {
      EXPECT_EQ(gd->polygonsides, std::stoi(c.sides));
    }
  }
}

// The lines of both pages, recorded and run again over other values, set
// the preferences back.
TEST_F(ToolPages, AcceptedLinesRunAgainSetThePreferences) {
  ASSERT_EQ(run("SETBOXDEFAULTS ECORNER 0.5 0.25"), 1);
  ASSERT_EQ(run("SETCOLUMNDEFAULTS OPAQUE GUTTER 0.3"), 1);
  setToolbar({{TOOLBAR_MENU, 102, {}}, {TOOLBAR_SPACE, 0, {}}, {TOOLBAR_TOOL, 15, {}}});
  const GlobalData before = *gd;
  std::vector<std::string> lines;
  for (auto maker : {create_toolbox_prefs, create_toolbar_prefs}) {
    ASSERT_NO_FATAL_FAILURE(open(maker));
    removePage();
    const std::vector<std::string> page = accept(false);
    lines.insert(lines.end(), page.begin(), page.end());
  }
  ASSERT_EQ(lines.size(), 8u);
  ASSERT_EQ(run("SETBOXDEFAULTS CORNER 1"), 1);
  ASSERT_EQ(run("SETCOLUMNDEFAULTS TRANSPARENT GUTTER 1"), 1);
  ASSERT_EQ(run("SETPOLYGONDEFAULTS SIDES 9 OFFSETANGLE 3"), 1);
  ASSERT_EQ(run("SETTOOLBAR CUT"), 1);
  for (const std::string &line : lines) EXPECT_EQ(run(line), 1) << line;
  EXPECT_EQ(gd->boxcornerx, before.boxcornerx);
  EXPECT_EQ(gd->boxcornery, before.boxcornery);
  EXPECT_EQ(gd->columnopaque, before.columnopaque);
  EXPECT_EQ(gd->columngutter, before.columngutter);
  EXPECT_EQ(gd->polygonsides, before.polygonsides);
  EXPECT_EQ(gd->polygonoffsetangle, before.polygonoffsetangle);
  EXPECT_EQ(gd->magnifystep, before.magnifystep);
  EXPECT_EQ(gd->arcstart, before.arcstart);
  EXPECT_EQ(gd->arcend, before.arcend);
  EXPECT_EQ(gd->toolboxlayout, before.toolboxlayout);
  ASSERT_EQ(gd->toolbarcount, 3);
  for (uint16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gd->toolbaritems[i].kind, before.toolbaritems[i].kind) << i;
    EXPECT_EQ(gd->toolbaritems[i].id, before.toolbaritems[i].id) << i;
  }
}

}  // namespace
}  // namespace toolpages_test
