// The drawing tools on the desktop, with the pointer the X server moves and
// the tools chosen from the toolbox: a box, an ellipse, a line and a pen
// path drawn, each rubber band seen on the screen and gone after its
// release, the page then shown as the page walk draws the document saved
// and opened again; everything selected and moved, undone step by step
// and redone.
#include <filesystem>
#include <string>
#include <utility>

#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "screen_fixture.h"
#include "tests/drawing_job.h"
#include "windows/windows.h"

namespace {

using screen::differ;
using screen::ScreenTest;
using talvenor::vlm::windows::maintoolboxWindow;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint32_t kWhite = 0xFFFFFF;

class GtkDrawTools : public ScreenTest {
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

  // A button chooses its tool by a click; a click on a fly-out opens its
  // list on this desktop, and its tool is then chosen as the list's
  // entry does it, by its command.
  bool chooseTool(int32_t mode) {
    settle();
    if (!drawing_job::clickToolboxButton(mode)) return false;
    settle();
    if (!runUntil([&] { return window->toolmode == mode; }, 1000)) {
      driver::PressKey(screenWindow(), 0, drawing_job::kEscape, 0);
      settle();
      if (run("SETTOOLMODE " + drawing_job::toolName(mode)) != 1) return false;
      settle();
    }
    return window->toolmode == mode && CurDWindow == window;
  }

  // Whether the window shows ink within a pixel of the point; the screen
  // is saved under `name` to look at.
  bool inkNear(std::pair<int32_t, int32_t> at, const std::string &name) {
    settle();
    const auto picture = shot(window->window, name + ".png");
    if (!picture) {
      ADD_FAILURE() << name << ": no picture";
      return false;
    }
    for (int32_t y = at.second - 1; y <= at.second + 1; ++y)
      for (int32_t x = at.first - 1; x <= at.first + 1; ++x)
        if (x >= 0 && y >= 0 && x < picture->width() && y < picture->height() &&
            differ(picture->pixel(x, y), kWhite, 64))
          return true;
    return false;
  }

  // The page as drawn, against the page walk of the document saved to a
  // file and opened again in a window of the same size and zoom.
  void drawnAsSaved() {
    if (!TV_QueryModule(gd->filtermodules, "iff-doc", MODCMD_Save)) {
      expectPageWalk(window, "drawing_drawn");
      return;
    }
    const std::string file = path("drawn.vlm");
    ASSERT_EQ(run("SaveDocument FILE \"" + file + "\" FILTER iff-doc FORCE NOSTATUS"), 1) << errorText();
    ASSERT_EQ(run("OpenDocument FILE \"" + file + "\" FILTER iff-doc NOSTATUS"), 1) << errorText();
    Document *opened = CurDocument;
    ASSERT_NE(opened, window->document);
    DWindow *copy = VLM_TestOpenDWindow(opened, 900, 720, 1000);
    ASSERT_NE(copy, nullptr);
    copy->flags = window->flags;
    expectPageWalk(window, "drawing_drawn", copy);
    VLM_TestCloseDWindow(copy);
    CurDocument = opened;
    EXPECT_EQ(run("CloseDocument FORCE"), 1) << errorText();
    CurDocument = window->document;
    CurDWindow = window;
    VLM_ActivateCurDWindow(0);
    settle();
  }

  // The fixture as the start-to-end job drives it.
  struct Job {
    GtkDrawTools &t;
    int32_t run(const std::string &line) { return t.run(line); }
    static const MacroVar *entry(const std::string &array, const std::string &key) {
      return GtkDrawTools::entry(array, key);
    }
    std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) { return t.pixelOf(x, y); }
    bool chooseTool(int32_t mode) { return t.chooseTool(mode); }
    // Each press a second after the last: none is a double click's second.
    void press(std::pair<int32_t, int32_t> at) {
      driver::AdvanceClock(1000);
      driver::PressButton(t.screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
      settle();
    }
    void moveTo(std::pair<int32_t, int32_t> at) {
      driver::MoveMouse(t.screenWindow(), at.first, at.second, 0);
      settle();
    }
    void release(std::pair<int32_t, int32_t> at) {
      driver::ReleaseButton(t.screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
      settle();
      runUntil([&] { return t.window->dragcallback == nullptr; }, 2000);
    }
    void key(uint32_t code) {
      driver::PressKey(t.screenWindow(), 0, code, 0);
      driver::ReleaseKey(t.screenWindow(), 0, code, 0);
      settle();
    }
    static void holdForDragDelay() { driver::AdvanceClock(600); }
    bool chooseEdit(int32_t id) { return choose(t.window, drawing_job::kEditMenu, id); }
    int32_t objectsOnPage() const {
      const Page *page = VLM_FindPage(&t.window->document->le, 1);
      return page ? TV_CountNodes(page->objects) : -1;
    }
    bool inkNear(std::pair<int32_t, int32_t> at, const std::string &name) { return t.inkNear(at, name); }
    void drawn() { t.drawnAsSaved(); }
  };

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(GtkDrawTools, DrawSelectAllMoveUndoAndRedo) {
  ASSERT_NE(maintoolboxWindow(), nullptr) << "the toolbox is open";
  gd->dragdelay = 2;
  Job job{*this};
  drawing_job::runJob(job, window);
}

}  // namespace
