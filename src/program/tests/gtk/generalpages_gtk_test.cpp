// The general and typographic preference pages as GTK shows them, each in
// a dialog's page pane: every control on the screen inside the dialog,
// none over another, the hidden job-numbering controls not shown, and a
// screenshot of each page.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/global.h"
#include "prefs/prefs_internal.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"

namespace generalpages_gtk_test {
namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr char kDialogResource[] = R"(
REQUESTER #500 L:Preferences NOSIZE
VBOX
 PARENT #100
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
)";

class GtkPreferencePages : public ScreenTest {
 protected:
  // No palette over the dialog in its screenshot, and a document window
  // open, which closes the welcome navigator.
  std::string settingsLines() const override { return "MAINTOOLBOX HIDE\nEDITPALETTE HIDE\n"; }
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(emptyWindow(), nullptr);
    settle();
  }

  struct PageShot {
    screen::Layout layout;
    std::unique_ptr<Picture> picture;
  };

  static int32_t endOnButtons(WinMsg *message) {
    return message->type == WINMSG_CONTROL && (message->id == 1 || message->id == 2) ? -1 : 0;
  }

  // The page made in the dialog and installed, its controls read and the
  // dialog saved once it is on the screen, then cancelled.
  PageShot show(PreferencePage *(*make)(WindowHandle *), const std::vector<uint16_t> &ids, const std::string &file) {
    PageShot shown;
    writeFile(path("Dialog.rsc"), kDialogResource);
    RsrcHandle *resources = RSRC_CreateRsrcHandle(vlmApp, path("Dialog.rsc").c_str());
    WindowHandle *dialog = resources ? TV_CreateRequesterRH(vlmApp, resources, 500) : nullptr;
    PreferencePage *page = dialog ? make(dialog) : nullptr;
    if (page) {
      const TagItem tags[] = {{TAG_END, 0}};
      page->event(PREFPAGE_INSTALL, page, tags);
      RequesterUser user;
      user.parts[500] = [&](WindowHandle *r) {
        shown.layout.onScreen = runUntil([r] { return driver::WindowOnScreen(hostOf(r)); });
        settle();
        shown.layout.size = host::WindowContentSize(hostOf(r));
        for (uint16_t id : ids) {
          CtrlHandle *control = requesterControl(r, id);
          if (!control) continue;
          auto *view = static_cast<host::View *>(control->view);
          driver::ControlState state;
          if (!driver::ReadControl(view, state)) state.placed = host::ViewFrame(view);
          shown.layout.controls[id] = state;
        }
        shown.picture = shot(r, file);
        clickRequesterControl(r, 2);
      };
      TV_TestSetRequesterHook(answerRequester, &user);
      TV_DoRequester(dialog, endOnButtons, 0);
      TV_TestSetRequesterHook(nullptr, nullptr);
      page->event(PREFPAGE_REMOVE, page, tags);
      page->event(PREFPAGE_FREE, page, tags);
    }
    if (dialog) TV_FreeRequester(dialog);
    if (resources) RSRC_DestroyRsrcHandle(resources);
    return shown;
  }

  static void check(const PageShot &shown, const std::vector<uint16_t> &visible, const std::vector<uint16_t> &hidden) {
    EXPECT_TRUE(shown.layout.onScreen);
    EXPECT_EQ(shown.layout.controls.size(), visible.size() + hidden.size()) << "every control is in the dialog";
    const auto visibleOf = [&](uint16_t id) {
      const auto found = shown.layout.controls.find(id);
      return found != shown.layout.controls.end() && found->second.visible;
    };
    for (uint16_t id : visible) EXPECT_TRUE(visibleOf(id)) << id;
    for (uint16_t id : hidden) EXPECT_FALSE(visibleOf(id)) << id;
    for (const std::string &fault : screen::faultsOf(shown.layout)) ADD_FAILURE() << fault;
    ASSERT_TRUE(shown.picture) << "the dialog was saved";
    EXPECT_EQ(shown.picture->width(), shown.layout.size.width);
    // Each control is drawn: mostly the dialog's or the field's colour, not
    // an unpainted black hole.
    for (uint16_t id : visible) {
      const auto found = shown.layout.controls.find(id);
      if (found == shown.layout.controls.end()) continue;
      EXPECT_NE(shown.picture->dominant(found->second.placed), 0x000000u) << "control " << id << " is painted";
    }
    EXPECT_LE(shown.layout.size.width, 1200);
    EXPECT_LE(shown.layout.size.height, 900);
  }
};

TEST_F(GtkPreferencePages, TheGeneralPageFitsTheDialog) {
  const std::vector<uint16_t> visible = {120, 121, 130, 140, 141, 143, 144, 146, 147, 150, 152, 153, 154, 155};
  const std::vector<uint16_t> hidden = {131, 132, 133};
  std::vector<uint16_t> ids = visible;
  ids.insert(ids.end(), hidden.begin(), hidden.end());
  const PageShot shown = show(create_general_prefs, ids, "prefs-general.png");
  check(shown, visible, hidden);
}

TEST_F(GtkPreferencePages, TheTypographicPageFitsTheDialog) {
  const std::vector<uint16_t> visible = {110, 112, 113, 114, 120, 121, 130};
  const PageShot shown = show(create_typographic_prefs, visible, "prefs-typographic.png");
  check(shown, visible, {});
}

}  // namespace
}  // namespace generalpages_gtk_test
