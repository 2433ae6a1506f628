// The object palettes' job from start to end (tests/objects_job.h) on the
// desktop, with the pointer and keys the X server delivers: the tools from
// the toolbox, the menus from the menu bar, the edit palette beside the
// document window. After the steps, with nothing selected, the page shows
// what the page walk draws of it.
#include <string>
#include <utility>

#include "../objects_job.h"
#include "border_screen.h"
#include "tests/gtk/screen_fixture.h"

namespace borders_job_gtk_test {
namespace {

using screen::ScreenTest;
using talvenor::vlm::windows::editpaletteWindow;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// A control of a window, wherever the window holds it (a page lent to
// the palette in its lent tree).
CtrlHandle *controlIn(WindowHandle *place, uint16_t id) {
  for (void *tree : {place->maintree, place->lenttree, place->bottompaneltree, place->sidepaneltree, place->topbartree})
    if (CtrlHandle *found = tree ? getcontrol(static_cast<CtrlHandle *>(tree), id) : nullptr) return found;
  return nullptr;
}

// A control's frame in its window as the desktop placed it.
host::Rect placed(CtrlHandle *control) {
  driver::ControlState state;
  if (!control || !driver::ReadControl(static_cast<host::View *>(control->view), state)) return {};
  return state.placed;
}

class GtkObjectsJob : public BorderScreenTest {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    TV_TestSetAlertAnswer(nullptr, nullptr);
    ScreenTest::TearDown();
  }

 public:
  struct Hands {
    GtkObjectsJob &t;
    DWindow *window() const { return t.window; }
    host::Window *screenWindow() const { return hostOf(t.window->window); }
    int32_t run(const std::string &line) { return t.run(line); }
    static const MacroVar *entry(const std::string &array, const std::string &key) {
      return ScreenTest::entry(array, key);
    }
    static const MacroVar *variable(const std::string &name) { return ScreenTest::variable(name); }
    std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) { return t.pixelOf(x, y); }
    void press(std::pair<int32_t, int32_t> at, uint16_t qualifiers) {
      driver::AdvanceClock(1000);
      driver::PressButton(screenWindow(), at.first, at.second, host::kButtonPrimary, qualifiers);
      settle();
    }
    void moveTo(std::pair<int32_t, int32_t> at) {
      driver::MoveMouse(screenWindow(), at.first, at.second, 0);
      settle();
    }
    void release(std::pair<int32_t, int32_t> at) {
      driver::ReleaseButton(screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
      settle();
      runUntil([&] { return t.window->dragstate == 0 && t.window->dragcallback == nullptr; }, 2000);
    }
    void key(uint32_t code, uint16_t qualifiers) {
      driver::PressKey(screenWindow(), 0, code, qualifiers);
      driver::ReleaseKey(screenWindow(), 0, code, qualifiers);
      settle();
    }
    bool chooseTool(int32_t mode) {
      settle();
      if (!talvenor::vlm::windows::maintoolboxWindow()) chooseMenu(objects_job::kViewMenu, objects_job::kToolbox);
      // The toolbox to the right of the document window, where no other
      // window covers it.
      if (WindowHandle *toolbox = talvenor::vlm::windows::maintoolboxWindow()) {
        const int32_t left = host::WindowFrame(screenWindow()).right + 20;
        if (host::WindowFrame(hostOf(toolbox)).left != left) {
          TV_SetReqWinAttr(toolbox, WINATTR_Left, left, WINATTR_Top, 40, TAG_END);
          runUntil([&] { return host::WindowFrame(hostOf(toolbox)).left == left; });
          settle();
        }
      }
      if (objects_job::pickTool(mode, placed)) settle();
      return t.window->toolmode == mode;
    }
    int32_t borderTool() const {
      for (uint16_t i = 0; i < gd->maintoolcount; ++i)
        if (std::string(gd->maintoolitems[i].toolmodename) == "Borders") return gd->maintoolitems[i].toolid;
      return -1;
    }
    bool chooseMenu(int32_t title, int32_t id) { return choose(t.window, title, id); }
    // The palette at the screen's left edge below the document window,
    // where the pointer reaches all of it.
    WindowHandle *palette() {
      if (!editpaletteWindow()) chooseMenu(objects_job::kViewMenu, objects_job::kEditPalette);
      WindowHandle *edit = editpaletteWindow();
      if (!edit) return nullptr;
      const int32_t below = host::WindowFrame(screenWindow()).bottom + 40;
      if (host::WindowFrame(hostOf(edit)).top != below) {
        TV_SetReqWinAttr(edit, WINATTR_Left, 0, WINATTR_Top, below, TAG_END);
        runUntil([&] { return host::WindowFrame(hostOf(edit)).top == below; });
      }
      for (int i = 0; i < 3; ++i) settle();
      return edit;
    }
    // A control clicked where the desktop placed it in its window.
    void click(WindowHandle *place, uint16_t id) {
      CtrlHandle *control = controlIn(place, id);
      const host::Rect frame = placed(control);
      ASSERT_GT(frame.width, 0) << "control " << id;
      // A page lent to the palette shows in the palette's window.
      driver::Click(host::ViewWindow(static_cast<host::View *>(control->view)), frame.x + frame.width / 2,
                    frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
      settle();
    }
    void typeInto(WindowHandle *place, uint16_t id, const std::string &text) {
      ASSERT_NE(controlIn(place, id), nullptr) << "field " << id;
      TV_SetReqObjAttr(place, id, CTRLATTR_String, "", TAG_END);
      click(place, id);
      runUntil([&] { return TV_GetReqWinAttr(place, WINATTR_FocusControl) == id; }, 2000);
      driver::TypeText(hostOf(place), text.c_str(), 0);
      settle();
    }
    // The page after the steps, nothing selected (a click of the object
    // tool on the paper), as the page walk draws it.
    void jobDone(std::pair<int32_t, int32_t> paper) {
      ASSERT_TRUE(chooseTool(TOOL_OBJECT));
      press(paper, 0);
      release(paper);
      ASSERT_EQ(VLM_OBListCount(t.document->selection), 0u);
      t.expectPageWalk(t.window, "objects_job");
    }
  };
};

TEST_F(GtkObjectsJob, PlaceHalveDrawATableAndABorderThenUndoEachStep) {
  Hands hands{*this};
  objects_job::runJob(hands);
}

}  // namespace
}  // namespace borders_job_gtk_test
