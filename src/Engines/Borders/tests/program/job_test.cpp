// The object palettes' job from start to end (tests/objects_job.h) on a
// document window without a display: the tools chosen from the toolbox,
// the menus from the menu bar, the palette's controls clicked and typed
// into where they lie.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host_testing.h"

#include "../objects_job.h"
#include "tests/objecttool_fixture.h"

namespace borders_job_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;
using talvenor::vlm::windows::editpaletteWindow;

// A control of a window, wherever the window holds it (a page lent to
// the palette in its lent tree).
CtrlHandle *controlIn(WindowHandle *place, uint16_t id) {
  // The trees are tried in this order and the first match wins, so an id present in both the main
  // and the lent tree resolves to the main one. A tree the window lacks is null and is passed
  // over.
  for (void *tree : {place->maintree, place->lenttree, place->bottompaneltree, place->sidepaneltree, place->topbartree})
    if (CtrlHandle *found = tree ? getcontrol(static_cast<CtrlHandle *>(tree), id) : nullptr) return found;
  return nullptr;
}

// Readies a window large enough for the shared job, then hands the job a `Hands` object that turns
// its requests into pointer, key and menu events on that window. Setup must finish first, because
// `Hands` reads the fixture's current `window` and `hostWindow` on each call. Teardown unhooks the
// answerers the job installed, even when the job stopped early.
class ObjectsJob : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    // A fatal assertion or skip in the base setup returns from that function only, so it has to be
    // checked here before the window is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr), nullptr) << "the run tree's extension";
    // Room for the page's upper seven inches.
    VLM_TestCloseDWindow(window);
    window = VLM_TestOpenDWindow(document, 900, 720, 1000);
    ASSERT_NE(window, nullptr);
    // The reopened window has its own host window; the pointer held from the closed one must be
    // replaced before any event is sent.
    hostWindow = static_cast<host::Window *>(window->window->hostwindow);
    ASSERT_NE(hostWindow, nullptr);
    // With snapping on, a drag could end away from the point the job computed, and its drawn
    // frames would shift.
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
    CurDWindow = window;
    CurDocument = document;
    driver::RunUntilIdle();
  }
  void TearDown() override {
    // `runJob` registers answerers that point at its own local variables. When one of its
    // assertions returns early they stay registered, so they are cleared before the base teardown
    // can set one off.
    TV_TestSetRequesterHook(nullptr, nullptr);
    TV_TestSetAlertAnswer(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    ObjectTool::TearDown();
  }

 public:
  // The job's hands on this window.
  struct Hands {
    ObjectsJob &t;
    DWindow *window() const { return t.window; }
    int32_t run(const std::string &line) { return t.run(line); }
    static const MacroVar *entry(const std::string &array, const std::string &key) {
      return ObjectTool::entry(array, key);
    }
    static const MacroVar *variable(const std::string &name) { return ObjectTool::variable(name); }
    std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) { return t.pixelOf(x, y); }
    void press(std::pair<int32_t, int32_t> at, uint16_t qualifiers) { t.press(at.first, at.second, qualifiers); }
    void moveTo(std::pair<int32_t, int32_t> at) { t.moveTo(at.first, at.second); }
    void release(std::pair<int32_t, int32_t> at) { t.release(at.first, at.second); }
    void key(uint32_t code, uint16_t qualifiers) {
      driver::PressKey(t.hostWindow, 0, code, qualifiers);
      driver::ReleaseKey(t.hostWindow, 0, code, qualifiers);
      driver::RunUntilIdle();
    }
    bool chooseTool(int32_t mode) {
      if (!talvenor::vlm::windows::maintoolboxWindow()) chooseMenu(objects_job::kViewMenu, objects_job::kToolbox);
      if (objects_job::pickTool(
              mode, [](CtrlHandle *control) { return host::ViewFrame(static_cast<host::View *>(control->view)); }))
        driver::RunUntilIdle();
      // Success is read from the window's mode, not from the click: a button that was clicked
      // without switching the tool still gives false.
      return t.window->toolmode == mode;
    }
    int32_t borderTool() const {
      for (uint16_t i = 0; i < gd->maintoolcount; ++i)
        if (std::string(gd->maintoolitems[i].toolmodename) == "Borders") return gd->maintoolitems[i].toolid;
      return -1;
    }
    bool chooseMenu(int32_t title, int32_t id) {
      void *menu = nullptr;
      int32_t position = 0;
      if (!find_menu_item(vlmApp, MENUBAR_MAIN, title, id, MENU_NONE, &menu, &position)) return false;
      // The position found counts from one and the driver's from zero, so the third item is passed
      // as 2.
      const bool chosen = driver::ChooseMenuBarItem(t.hostWindow, static_cast<host::Menu *>(menu), position - 1);
      driver::RunUntilIdle();
      return chosen;
    }
    WindowHandle *palette() {
      if (!editpaletteWindow()) chooseMenu(objects_job::kViewMenu, objects_job::kEditPalette);
      // Pending events run even when the palette was already open, so a page change caused by the
      // last selection can settle before the caller asks which page shows.
      driver::RunUntilIdle();
      return editpaletteWindow();
    }
    void click(WindowHandle *place, uint16_t id) {
      CtrlHandle *control = controlIn(place, id);
      // A failed assertion leaves this function only; the caller carries on unless it checks for
      // the failure.
      ASSERT_NE(control, nullptr) << "control " << id;
      auto *view = static_cast<host::View *>(control->view);
      const host::Rect frame = host::ViewFrame(view);
      // The event goes to the window that holds the control's view, in that window's coordinates.
      // A frame at x 10 with width 40 is clicked at x 30.
      driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary,
                    1, 0);
      driver::RunUntilIdle();
    }
    // The field emptied, clicked and typed into.
    void typeInto(WindowHandle *place, uint16_t id, const std::string &text) {
      CtrlHandle *control = controlIn(place, id);
      ASSERT_NE(control, nullptr) << "field " << id;
      // Emptying comes before typing so that "50%" replaces the old value instead of joining it;
      // the click then puts the caret in the field.
      TV_SetReqObjAttr(place, id, CTRLATTR_String, "", TAG_END);
      click(place, id);
      driver::TypeText(host::ViewWindow(static_cast<host::View *>(control->view)), text.c_str(), 0);
      driver::RunUntilIdle();
    }
    static void jobDone(std::pair<int32_t, int32_t>) {}
  };
};

TEST_F(ObjectsJob, PlaceHalveDrawATableAndABorderThenUndoEachStep) {
  Hands hands{*this};
  objects_job::runJob(hands);
}

}  // namespace
}  // namespace borders_job_test
