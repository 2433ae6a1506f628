// The drawing, folders and editors pages of the preferences dialog on the
// desktop, each shown in a dialog of the test's own whose control 100
// hosts it as the preferences dialog's does: every control of the page
// placed whole inside the dialog without overlapping another, the drawing
// page with its script list and with its menu-item pop-up.
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "prefs/prefs_internal.h"
#include "screen_fixture.h"
#include "shell/shell.h"
#include "tests/prefpage_fixture.h"
#include "tests/requester_fixture.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

class GtkEditingPages : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so it is checked
    // again before the dialog is opened.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(pageHost.open(path("Host.rsc")));
    dialog = pageHost.dialog();
  }
  // The dialog is closed first, while what the base fixture set up is still there.
  void TearDown() override {
    pageHost.close();
    ScreenTest::TearDown();
  }

  // The page installed in the open dialog (or before it opened, as the
  // preferences dialog shows its first page), its controls as placed,
  // saved under `name`; removed again.
  static screen::Layout showPage(WindowHandle *r, PreferencePage *page, const std::vector<uint16_t> &ids,
                                 const std::string &name, bool installed = false) {
    // A page that was installed before the dialog opened must not be installed a second time.
    if (!installed) {
      EXPECT_EQ(page->event(PREFPAGE_INSTALL, page, nullptr), 1);
    }
    // The dialog grows to the page: its new size is drawn whole.
    const host::Size before = host::WindowContentSize(hostOf(r));
    // The result is ignored on purpose: a page that needs no more room leaves the size as it was,
    // and the wait then simply runs out after 1000.
    runUntil(
        [r, before] {
          const host::Size now = host::WindowContentSize(hostOf(r));
          return now.width != before.width || now.height != before.height;
        },
        1000);
    settle();
    settle();
    screen::Layout layout;
    layout.onScreen = driver::WindowOnScreen(hostOf(r));
    layout.size = host::WindowContentSize(hostOf(r));
    for (uint16_t id : ids) {
      CtrlHandle *control = requesterControl(r, id);
      if (!control) continue;
      auto *view = static_cast<host::View *>(control->view);
      driver::ControlState state;
      // What cannot be read as a control, such as a drawing, still gets its frame, so it takes
      // part in the overlap check.
      if (!driver::ReadControl(view, state)) state.placed = host::ViewFrame(view);
      layout.controls[id] = state;
    }
    EXPECT_TRUE(shot(r, name)) << name << " was saved";
    // The page leaves the dialog so that the next can take its place. It is not freed here; the
    // test does that at the end.
    EXPECT_EQ(page->event(PREFPAGE_REMOVE, page, nullptr), 1);
    return layout;
  }

  static void check(const screen::Layout &layout, const std::string &name, const std::vector<uint16_t> &shown) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(layout.onScreen);
    for (uint16_t id : shown) {
      const auto found = layout.controls.find(id);
      ASSERT_NE(found, layout.controls.end()) << "control " << id << " is in the dialog";
      EXPECT_TRUE(found->second.visible) << id;
    }
    // Each fault becomes a failure of its own, so one run names them all, under the page's name
    // from the trace.
    for (const std::string &fault : screen::faultsOf(layout)) ADD_FAILURE() << fault;
    EXPECT_LE(layout.size.width, 1200);
    EXPECT_LE(layout.size.height, 900);
  }

  PrefPageHost pageHost;
  // Borrowed from pageHost, which opens and closes it.
  WindowHandle *dialog = nullptr;
};

TEST_F(GtkEditingPages, EachPageFitsTheDialogWithoutOverlaps) {
  ASSERT_NE(emptyWindow(), nullptr) << "the dialog opens over a document window, as from the menu";
  ScriptRecord *script = talvenor::vlm::newScript("Beep");
  ASSERT_NE(script, nullptr);
  talvenor::vlm::setName(script->name, "Tidy");
  // The script has to be in the list before SETDOUBLECLICK can refer to it by name.
  TV_AddNodeTail(gd->scripts, script);
  ASSERT_EQ(run("SETDOUBLECLICK SCRIPT Tidy"), 1);
  // A drawing page takes the double-click setting when it is created, so the order of these
  // commands matters. This one is made while the setting is the script, and it still shows the
  // script list although ROTATE is set before it is installed.
  PreferencePage *drawingByScript = create_drawing_prefs(dialog);
  ASSERT_EQ(run("SETDOUBLECLICK REQUESTER ROTATE"), 1);
  PreferencePage *drawingByItem = create_drawing_prefs(dialog);
  PreferencePage *folders = create_paths_prefs(dialog);
  PreferencePage *editors = create_editors_prefs(dialog);
  ASSERT_TRUE(drawingByScript && drawingByItem && folders && editors);

  // Holds both 111, the script list, and 112, the item pop-up. Both are read for both drawing
  // pages, and the checks below expect one of them hidden.
  const std::vector<uint16_t> drawing = {110, 111, 112, 113, 114, 120, 121, 122, 123, 124, 130, 131};
  const std::vector<uint16_t> folderIds = {110, 111, 112, 113, 114, 115, 116, 117,
                                           118, 119, 120, 121, 122, 123, 124, 125};
  const std::vector<uint16_t> editorIds = {110, 111, 112, 113, 114, 115, 120, 121, 122};
  std::vector<screen::Layout> shown;
  RequesterUser user;
  user.parts[PrefPageHost::kId] = [&](WindowHandle *r) {
    runUntil([r] { return driver::WindowOnScreen(hostOf(r)); });
    settle();
    // True because this page is installed below, before TV_DoRequester; the other three are
    // installed by showPage.
    shown.push_back(showPage(r, drawingByScript, drawing, "prefs_drawing_script.png", true));
    shown.push_back(showPage(r, drawingByItem, drawing, "prefs_drawing_item.png"));
    shown.push_back(showPage(r, folders, folderIds, "prefs_folders.png"));
    shown.push_back(showPage(r, editors, editorIds, "prefs_editors.png"));
    // Ends the dialog, so that TV_DoRequester returns and the layouts can be checked.
    clickRequesterControl(r, 2);
  };
  // The hook and the first page must both be in place before TV_DoRequester, which runs the dialog
  // and the part above.
  TV_TestSetRequesterHook(answerRequester, &user);
  ASSERT_EQ(drawingByScript->event(PREFPAGE_INSTALL, drawingByScript, nullptr), 1);
  TV_DoRequester(dialog, nullptr, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  // Shows that the part ran to its end, and keeps the indexing below within the vector.
  ASSERT_EQ(shown.size(), 4u);
  check(shown[0], "drawing, script", {110, 111, 113, 114, 120, 121, 122, 123, 124, 130, 131});
  EXPECT_FALSE(shown[0].controls[112].visible) << "the item pop-up is hidden beside the script list";
  check(shown[1], "drawing, menu item", {110, 112, 113, 114, 120, 121, 122, 123, 124, 130, 131});
  EXPECT_FALSE(shown[1].controls[111].visible) << "the script list is hidden beside the item pop-up";
  check(shown[2], "folders", folderIds);
  check(shown[3], "editors", editorIds);
  // Freed while the dialog they were created for is still open; TearDown closes it afterwards.
  for (PreferencePage *page : {drawingByScript, drawingByItem, folders, editors})
    page->event(PREFPAGE_FREE, page, nullptr);
}

}  // namespace
