// The table tool on the desktop, with the pointer the X server moves: a
// table drawn with the tool from the toolbox, its last row and column
// deleted with the buttons of the cell page of the edit palette, leaving
// a 3 x 3 table; the page then shows what the page walk draws, and the
// cell page shows its controls whole and apart.
#include <string>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "screen_fixture.h"
#include "tests/drawing_job.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr int32_t kTableTool = 32;
constexpr uint16_t kCellPage = 3165, kDeleteColumn = 61, kDeleteRow = 63;

class GtkTableTool : public ScreenTest {
 protected:
  // An empty page in a window at 100 %, with nothing that snaps and
  // neither rulers, grid nor guides.
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 900, 720, 1000);
    ASSERT_NE(window, nullptr);
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    VLM_DamageDWindow(window);
    settle();
  }

  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }
  host::Window *screenWindow() { return hostOf(window->window); }

  // The toolbox's button where it shows one, else the tool by its name.
  bool chooseTool(int32_t mode) {
    settle();
    if (drawing_job::clickToolboxButton(mode)) settle();
    if (window->toolmode != mode && run("SETTOOLMODE " + drawing_job::toolName(mode)) != 1) return false;
    settle();
    return window->toolmode == mode && CurDWindow == window;
  }

  void press(std::pair<int32_t, int32_t> at) {
    driver::AdvanceClock(1000);
    driver::PressButton(screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
    settle();
  }
  void moveTo(std::pair<int32_t, int32_t> at) {
    driver::MoveMouse(screenWindow(), at.first, at.second, 0);
    settle();
  }
  void release(std::pair<int32_t, int32_t> at) {
    driver::ReleaseButton(screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
    settle();
  }
  // A button of the edit palette clicked where it shows.
  // A button of the edit palette clicked where the desktop placed it in
  // the palette's window (the page's controls sit in a view of their own).
  void clickPalette(uint16_t id) {
    WindowHandle *edit = editpaletteWindow();
    const auto *control = edit ? getcontrol(static_cast<CtrlHandle *>(edit->maintree), id) : nullptr;
    driver::ControlState state;
    ASSERT_TRUE(control && driver::ReadControl(static_cast<host::View *>(control->view), state)) << id;
    driver::Click(hostOf(edit), state.placed.x + state.placed.width / 2, state.placed.y + state.placed.height / 2,
                  host::kButtonPrimary, 1, 0);
    settle();
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(GtkTableTool, ATableDrawnWithTheToolAndCutToThreeByThreeOnTheCellPage) {
  ASSERT_TRUE(chooseTool(kTableTool));
  const auto from = pixelOf(drawing_job::inches(1), drawing_job::inches(1));
  const auto to = pixelOf(drawing_job::inches(4), drawing_job::inches(3));
  press(from);
  moveTo({(from.first + to.first) / 2, (from.second + to.second) / 2});
  moveTo(to);
  release(to);
  ASSERT_TRUE(runUntil([&] { return window->dragstate == 0; }, 2000));
  const Page *page = VLM_FindPage(&document->le, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(TV_CountNodes(page->objects), 1u);
  auto *object = static_cast<Object *>(TV_FirstNode(page->objects));
  ASSERT_EQ(object->kind, KIND_TABLE);
  Table &table = *talvenor::vlm::table::of(object);
  EXPECT_EQ(table.columns, 4);
  EXPECT_EQ(table.rows, 4);

  // The last cell chosen under the reshape tool; its page deletes its row
  // and its column.
  ASSERT_EQ(run("SETTOOLMODE RESHAPE"), 1) << errorText();
  VLM_ClearSelection(document);
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(object);
  OBPart part{};
  part.kind = OBPART_CELL;
  part.cell[0] = part.cell[1] = 3;
  VLM_AddPartToSelection(object, &part);
  VLM_EndObjectSelection(document);
  refresh_editpalette();
  settle();
  WindowHandle *edit = editpaletteWindow();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(editpalettePage(), kCellPage);
  // The page is wider than the palette was: the palette is moved to the
  // screen's left edge, below the document window, for all of it to show
  // and take the pointer's clicks.
  const int32_t below = host::WindowFrame(screenWindow()).bottom + 40;
  TV_SetReqWinAttr(edit, WINATTR_Left, 0, WINATTR_Top, below, TAG_END);
  runUntil([&] { return host::WindowFrame(hostOf(edit)).left == 0; });
  for (int i = 0; i < 3; ++i) settle();
  clickPalette(kDeleteRow);
  EXPECT_EQ(table.rows, 3);
  // The row went with its cell: the column's next cell is chosen again.
  part.cell[1] = 2;
  VLM_AddPartToSelection(object, &part);
  refresh_editpalette();
  settle();
  clickPalette(kDeleteColumn);
  EXPECT_EQ(table.columns, 3);
  EXPECT_EQ(table.rows, 3);

  // The cell page for a single cell, its controls whole and apart.
  VLM_ClearSelection(document);
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(object);
  part.cell[0] = part.cell[1] = 1;
  VLM_AddPartToSelection(object, &part);
  VLM_EndObjectSelection(document);
  refresh_editpalette();
  settle();
  ASSERT_EQ(editpalettePage(), kCellPage);
  for (int i = 0; i < 3; ++i) settle();
  // The page's own controls, whole and apart (the palette's own, 1 to 5,
  // hold the page).
  screen::Layout layout = layoutOf(edit);
  std::erase_if(layout.controls, [](const auto &entry) { return entry.first < 10; });
  EXPECT_EQ(layout.controls.size(), 17u);
  for (const std::string &fault : screen::faultsOf(layout)) ADD_FAILURE() << fault;
  const auto picture = shot(edit, "table_cellpage.png");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width(), layout.size.width);
  EXPECT_EQ(talvenor::vlm::fieldText(edit, 10), "B2");

  // The page shows the 3 x 3 table as the page walk draws it.
  ASSERT_EQ(run("SETTOOLMODE OBJECT"), 1);
  VLM_ClearSelection(document);
  settle();
  expectPageWalk(window, "table_drawn");
}

}  // namespace
