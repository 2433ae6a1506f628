// The pen on the desktop, with the pointer the X server moves: a path of
// two lines and a curve drawn click by click and drag, undone and redone
// in one step each way, and the window then showing what the page walk
// draws.
#include <string>
#include <utility>

#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

class GtkPenTool : public ScreenTest {
 protected:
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
  void moveTo(std::pair<int32_t, int32_t> at) {
    driver::MoveMouse(screenWindow(), at.first, at.second, 0);
    settle();
  }
  // Each press a second after the last: none is a double click's second.
  void press(std::pair<int32_t, int32_t> at) {
    driver::AdvanceClock(1000);
    moveTo(at);
    driver::PressButton(screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
    settle();
  }
  void release(std::pair<int32_t, int32_t> at) {
    driver::ReleaseButton(screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
    settle();
  }
  void click(std::pair<int32_t, int32_t> at) {
    press(at);
    release(at);
  }
  size_t pathsOnPage() {
    const Page *page = VLM_FindPage(&document->le, 1);
    size_t paths = 0;
    for (void *node = page ? TV_FirstNode(page->objects) : nullptr; node; node = TV_NextNode(node))
      paths += static_cast<Object *>(node)->kind == KIND_PATH;
    return paths;
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(GtkPenTool, APathOfTwoLinesAndACurveIsOneStepAndShowsAsThePageWalkDrawsIt) {
  ASSERT_EQ(run("SetToolMode PEN"), 1) << errorText();
  const auto a = pixelOf(kInch, kInch), b = pixelOf(4 * kInch, kInch), c = pixelOf(4 * kInch, 3 * kInch);
  const auto handle = pixelOf(5 * kInch, 4 * kInch), d = pixelOf(kInch, 4 * kInch);
  click(a);
  moveTo(b);
  click(b);
  moveTo(c);
  // The press at c ends the second line there; the drag pulls its
  // outgoing handle, and the click at d ends the curve.
  press(c);
  moveTo({(c.first + handle.first) / 2, (c.second + handle.second) / 2});
  moveTo(handle);
  release(handle);
  moveTo(d);
  click(d);
  // Escape finishes the drawing.
  WinMsg escape{};
  escape.window = window->window;
  escape.type = WINMSG_SYSKEY;
  escape.data = 0x8000001Bu;
  dwindow_event(&escape);
  settle();
  ASSERT_EQ(pathsOnPage(), 1u);
  const Page *page = VLM_FindPage(&document->le, 1);
  auto *path = static_cast<Object *>(TV_LastNode(page->objects));
  ASSERT_NE(path, nullptr);
  std::string shape;
  const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(reinterpret_cast<PathObj *>(path)->path);
  for (const uint8_t *at = span.begin; at && at < span.end && wholePathElement(at, span.end);
       at = nextPathElement(at, span.end))
    shape += "?MLC??ZQ"[pathElementType(at) & 7];
  EXPECT_EQ(shape, "MLLC");

  ASSERT_TRUE(choose(window, 200, 201)) << "Edit › Undo";
  EXPECT_EQ(pathsOnPage(), 0u) << "one undo takes the whole path";
  ASSERT_TRUE(choose(window, 200, 202)) << "Edit › Redo";
  ASSERT_EQ(pathsOnPage(), 1u);
  path = static_cast<Object *>(TV_LastNode(page->objects));
  ASSERT_EQ(run("SetStrokeWeight 3pt OBJECTID " + std::to_string(path->id)), 1) << errorText();
  ASSERT_EQ(run("SelectObject NONE"), 1);
  ASSERT_EQ(run("SetToolMode OBJECT"), 1);
  expectPageWalk(window, "pentool_path");
}

}  // namespace
