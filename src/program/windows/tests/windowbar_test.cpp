// The bars around document views: the window bar's scale and page
// controls as the view changes, and the application's tool bar built from
// the tool-bar items, shown, hidden and clicked.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "pages/pages.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace windowbar_test {
namespace {

namespace driver = talvenor::host::test;

// The tests change the window's state, by a command or by writing its fields, then have the bar
// refreshed and read its controls back by id through the helpers below.
class WindowBar : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(4, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
  }

  std::string text(uint16_t id) const {
    const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(window->window, id, CTRLATTR_String));
    return shown ? shown : "<none>";
  }
  // Entries count from 0: 100% is entry 0 and the entry for free scales is 11.
  int32_t selected(uint16_t id) const {
    return static_cast<int32_t>(TV_GetReqObjAttr(window->window, id, CTRLATTR_Current));
  }
  bool disabled(uint16_t id) const { return TV_GetReqObjAttr(window->window, id, CTRLATTR_Disabled) != 0; }

  talvenor::host::Window *host() const { return static_cast<talvenor::host::Window *>(window->window->hostwindow); }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

// The helpers find the bar's controls by these ids, so they have to agree with the ids the bar is
// built with.
constexpr uint16_t kScaleText = 50, kScalePopup = 52, kPrevious = 60, kNext = 61, kPageText = 62;

TEST_F(WindowBar, ShowsTheScaleAndThePageAndGreysTheStepsAtTheEnds) {
  // The lines are commands run in order before the checks. An empty scale means that the scale
  // text is not compared, and a page text of "1/-" is the first page with no count.
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    std::string scale;
    int32_t index;
    std::string page;
    bool previousOff, nextOff;
  };
  // The rows share one window and build on each other: the last one has to set the scale back to
  // 100 because the row before it leaves a fit mode on.
  const Case cases[] = {
      {"the first page at 100 %", {}, "100%", 0, "1/-", true, false},
      {"a fixed scale of the pop-up", {"Display SCALE 25"}, "25%", 5, "1/-", true, false},
      {"a free scale is Other", {"Display SCALE 33"}, "33%", 11, "1/-", true, false},
      {"a fit mode picks its own entry", {"Display SCALE FULLPAGEWIDTH"}, "", 3, "1/-", true, false},
      {"the next page", {"Display SCALE 100", "Display PAGE NEXT"}, "100%", 0, "2/-", false, false},
  };
  // The first row runs no command, so the bar has to be brought up to date here.
  refresh_dwindowbar(window);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The display command rebuilds the bar itself.
    for (const std::string &line : c.lines) ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    if (!c.scale.empty()) {
      EXPECT_EQ(text(kScaleText), c.scale);
    }
    EXPECT_EQ(selected(kScalePopup), c.index);
    EXPECT_EQ(text(kPageText), c.page);
    EXPECT_EQ(disabled(kPrevious), c.previousOff);
    EXPECT_EQ(disabled(kNext), c.nextOff);
  }
}

TEST_F(WindowBar, AScaleInTenthsKeepsItsTenthAndNamesTheOtherEntry) {
  // Zoom counts tenths of a percent, so 1234 reads as 123.4%. No fixed entry matches it, so entry
  // 11 is chosen and its name changes from the plain one.
  window->zoom = 1234;
  refresh_dwindowbar(window);
  EXPECT_EQ(text(kScaleText), "123.4%");
  EXPECT_EQ(selected(kScalePopup), 11);
  const auto *other = reinterpret_cast<const char *>(TV_GetNodeAttr(gd->scaleother, NODEATTR_Name));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(std::string(other), talvenor::vlm::programText(STR_OTHERSIZE)) << "not the entry of a fixed scale";

  // 500 is 50%, a fixed scale, and the refresh has to give the free entry its plain name back.
  window->zoom = 500;
  refresh_dwindowbar(window);
  EXPECT_EQ(text(kScaleText), "50%");
  other = reinterpret_cast<const char *>(TV_GetNodeAttr(gd->scaleother, NODEATTR_Name));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(std::string(other), talvenor::vlm::programText(STR_OTHERSIZE));
}

TEST_F(WindowBar, MasterPageSidesNameTheSideAndStopAtTheOuterOnes) {
  MasterPage *masterpage = document->currentmasterpage;
  ASSERT_NE(masterpage, nullptr);
  struct Case {
    uint16_t side;
    ProgramStringId name;
    bool previousOff, nextOff;
  };
  // The left side is the first stop and the right side the last, so each greys one of the two step
  // buttons.
  for (const Case &c : {Case{SIDE_LEFT, STR_SIDE_LEFT, true, false}, Case{SIDE_RIGHT, STR_SIDE_RIGHT, false, true}}) {
    MPG *page = VLM_SearchMPG(masterpage, c.side);
    ASSERT_NE(page, nullptr);
    // These four fields together put the window in the master page view and have to agree before
    // the refresh. The page number then holds the view flag combined with the side instead of a
    // count.
    window->masterpage = masterpage;
    window->currentpage = window->toppage = page;
    window->pagenumber = DW_MPGVIEW | c.side;
    refresh_dwindowbar(window);
    EXPECT_EQ(text(kPageText), talvenor::vlm::programText(c.name));
    EXPECT_EQ(disabled(kPrevious), c.previousOff) << c.side;
    EXPECT_EQ(disabled(kNext), c.nextOff) << c.side;
  }
}

// The pages of the test document hold nothing, so their element counts
// none ("-" above); counted pages show their count, and their range when
// the numbering starts elsewhere than 1.
TEST_F(WindowBar, PagesOfAnElementNumberedFromElsewhereShowTheirRange) {
  document->le.pagenumbering.length = 4;
  ASSERT_EQ(run("Display PAGE NEXT"), 1);
  EXPECT_EQ(text(kPageText), "2/4");
  // The second page now reads 7 + 2 - 1 = 8, and the range runs from 7 to 7 + 4 - 1 = 10.
  document->le.pagenumbering.start = 7;
  refresh_dwindowbar(window);
  EXPECT_EQ(text(kPageText), "8/7-10");
  // With no length there is no range to show, but the page is still numbered from 7.
  document->le.pagenumbering.length = 0;
  refresh_dwindowbar(window);
  EXPECT_EQ(text(kPageText), "8/-");
}

TEST_F(WindowBar, TheRefreshWordRebuildsTheBarOfTheCurrentWindow) {
  refresh_dwindowbar(window);
  window->zoom = 2000;
  // With no request pending, the refresh must leave the bar at 100% although the zoom has already
  // changed.
  RefreshFlags = 0;
  refresh_interface();
  EXPECT_EQ(text(kScaleText), "100%") << "nothing asked for";
  // The bit asks for one rebuild: the refresh shows 2000 as 200%, picks entry 9 and clears the bit
  // again.
  RefreshFlags = REFRESH_WINDOWBAR;
  refresh_interface();
  EXPECT_EQ(text(kScaleText), "200%");
  EXPECT_EQ(selected(kScalePopup), 9);
  EXPECT_EQ(RefreshFlags & REFRESH_WINDOWBAR, 0u);
}

// ------------------------------------------------------------ the tool bar

class TheToolBar : public WindowBar {
 protected:
  // Overwrites the program's item table from its start; the list has to fit in that table. The
  // framework bar does not change until it is refreshed.
  void setItems(const std::vector<ToolbarItem> &items) {
    gd->toolbarcount = 0;
    for (const ToolbarItem &item : items) gd->toolbaritems[gd->toolbarcount++] = item;
  }

  // The commands the framework tool bar was given, 0 for separators.
  static std::vector<uint32_t> commands() {
    // Walks the framework bar's own item list in order, so the result shows what was really built
    // and not what the table asked for. The bar has to exist.
    std::vector<uint32_t> found;
    for (void *node = TV_FirstNode(gd->toolbar->allowed); node; node = TV_NextNode(node))
      found.push_back(static_cast<ToolBarItem *>(node)->command);
    return found;
  }
};

TEST_F(TheToolBar, IsMadeAtStartUpAndShownByDefault) {
  ASSERT_NE(gd->toolbar, nullptr);
  refresh_interface();
  EXPECT_EQ(gd->toolbarshown, 1);
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible), 1u);
}

// Separators take no number; an item that makes no button still takes
// its number, so the numbers stay those the clicks are read by.
TEST_F(TheToolBar, ButtonsAreNumberedFrom100PastSeparators) {
  ToolbarItem space{TOOLBAR_SPACE, 0, {}}, noIcon{TOOLBAR_MENU, 101, {}}, objectTool{TOOLBAR_TOOL, TOOL_OBJECT, {}},
      script{TOOLBAR_SCRIPT, 0, "Fancy"}, textTool{TOOLBAR_TOOL, TOOL_TEXT, {}};
  // Numbers run over the items that are not separators: noIcon uses up 100 without a button,
  // objectTool gets 101, script 102 and textTool 103. The 101 inside noIcon is item data and has
  // no part in this.
  setItems({space, noIcon, objectTool, space, script, textTool});
  gd->toolbarshown = 1;
  refresh_toolbar();
  EXPECT_EQ(commands(), (std::vector<uint32_t>{0, 101, 0, 102, 103}));
}

TEST_F(TheToolBar, HidingAndRevealingReachTheFrameworkBarThroughTheRefresh) {
  ASSERT_NE(gd->toolbar, nullptr);
  refresh_interface();
  // Cleared so that the next comparison sees exactly the bits that hiding the bar sets.
  RefreshFlags = 0;
  hide_toolbar();
  EXPECT_EQ(RefreshFlags, REFRESH_MENUS | REFRESH_TOOLBAR);
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible), 1u) << "nothing changes before the refresh";
  refresh_interface();
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible), 0u);
  reveal_toolbar();
  refresh_interface();
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible), 1u);
  // Position 0 hides the bar as well, and the command below has to bring it back, with display
  // mode 1 for icons only.
  position_toolbar(0);
  refresh_interface();
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible), 0u);
  ASSERT_EQ(run("Toolbar SHOW ICONONLY"), 1);
  refresh_interface();
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible), 1u);
  EXPECT_EQ(TV_GetToolBarAttr(gd->toolbar, TOOLBARATTR_DisplayMode), 1u);
}

TEST_F(TheToolBar, AClickOnAToolButtonChangesTheWindowsTool) {
  if (!host()) GTEST_SKIP() << "the test window has no host window";
  // The host counts places from 0 and includes the separator, so place 2 is the text tool although
  // its command number is 101.
  setItems({{TOOLBAR_TOOL, TOOL_OBJECT, {}}, {TOOLBAR_SPACE, 0, {}}, {TOOLBAR_TOOL, TOOL_TEXT, {}}});
  // Revealing the bar also requests its refresh, which is how the new items reach the framework
  // bar.
  reveal_toolbar();
  refresh_interface();
  TV_RevealWindow(window->window);
  // The host has to work through its pending events before the bar's state can be read; the same
  // holds after the click.
  driver::RunUntilIdle();
  driver::ToolBarState state;
  ASSERT_TRUE(driver::ReadToolBar(host(), state));
  EXPECT_TRUE(state.shown);
  ASSERT_EQ(state.labels.size(), 3u);
  ASSERT_EQ(window->toolmode, TOOL_OBJECT);
  ASSERT_TRUE(driver::ClickToolItem(host(), 2));
  driver::RunUntilIdle();
  EXPECT_EQ(window->toolmode, TOOL_TEXT);
  EXPECT_FALSE(driver::ClickToolItem(host(), 1)) << "a separator";
}

// Without any font (the program's tests name no font folder) pango shows
// interface text as boxes of its own, each line as high as a box, and the
// window bar stays a bar: its controls are a line high and the view keeps
// the height the window was opened with.
TEST_F(WindowBar, TextWithoutAnyFontMeasuresALineABoxHigh) {
  constexpr double kBoxHeight = 14;  // pango's box for a character that no font shows
  const char *config = std::getenv("FONTCONFIG_FILE");
  // The box sizes hold only under the configuration without fonts, so the test is skipped under
  // any other. The null check comes first because the variable may be unset.
  if (!config || !std::string(config).ends_with("no-fonts.conf"))
    GTEST_SKIP() << "fontconfig names fonts here: the texts measure by them";
  const talvenor::host::TextFont font{nullptr, talvenor::host::kControlTextSize};
  for (const char *shown : {"2", "Tool", "Scale", "Actual Size", "1/4"}) {
    const talvenor::host::TextExtent one = talvenor::host::MeasureText(font, shown, std::strlen(shown));
    EXPECT_EQ(one.height, kBoxHeight) << shown;
    EXPECT_GT(one.width, 0) << shown;
  }
  // Two words that fit a line each: two lines.
  const char *words = "Actual Size";
  // A width of 70 takes either word but not both side by side, so the text breaks at the space and
  // measures 2 * 14 = 28.
  const talvenor::host::TextExtent wrapped = talvenor::host::MeasureWrappedText(font, words, std::strlen(words), 70);
  EXPECT_EQ(wrapped.height, 2 * kBoxHeight);
  TV_RevealWindow(window->window);
  driver::RunUntilIdle();
  EXPECT_EQ(window->viewheight, 600);
  for (void *view : driver::WindowViews(host())) {
    driver::ControlState control;
    // Views that cannot be read as controls and controls that are not visible have no place to
    // check.
    if (!driver::ReadControl(static_cast<talvenor::host::View *>(view), control) || !control.visible) continue;
    EXPECT_LE(control.placed.height, 40) << control.text;
    // The view takes up the first 600 pixels of height, so a control of the bar has to start at
    // 600 or beyond.
    EXPECT_GE(control.placed.y, window->viewheight) << control.text;
  }
}

}  // namespace
}  // namespace windowbar_test
