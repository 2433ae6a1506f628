// The view page of the preferences as GTK shows it, in a requester of the
// test's own that hosts it as the dialog does: every control placed inside
// the window without overlapping another, the spare controls hidden, and
// each swatch painted in its colour 2 pixels in from its edges.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/global.h"
#include "prefs/prefs_internal.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"

namespace viewpage_gtk_test {
namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The page is not described here, only the frame it goes into: a tab with one entry and the two
// buttons. The test finds this requester again by its number, 900.
constexpr char kHost[] = R"(
REQUESTER #900 L:Preferences NOSIZE
VBOX
 TAB #100
 LIST
  LISTITEM #1 :View
 ENDLIST
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
)";

// Ties a swatch's control id to the preference it shows, as a pointer to a three-byte member of
// GlobalData, and to the colour the test puts there, written 0xRRGGBB.
struct Swatch {
  uint16_t id;
  uint8_t (GlobalData::*field)[3];
  uint32_t colour;
};

// No two colours are alike, so a swatch painted from another's field fails the test.
const Swatch kSwatches[] = {
    {148, &GlobalData::pageshadowcolor, 0xC00000},    {146, &GlobalData::pasteboardcolor, 0x00A000},
    {140, &GlobalData::gridcolor, 0x0000B0},          {142, &GlobalData::pageguidecolor, 0x808000},
    {144, &GlobalData::rulerguidecolor, 0x800080},    {152, &GlobalData::invisiblecolor, 0x008080},
    {154, &GlobalData::columnoutlinecolor, 0x402010},
};

class GtkViewPage : public ScreenTest {
 protected:
  // The requester's callback, with the page carried in userdata. Buttons 1 and 2 belong to the
  // host and answer -1 before the page can hear them; other messages answer 0, whatever the page's
  // event returns.
  static int32_t forward(WinMsg *message) {
    auto *page = reinterpret_cast<PreferencePage *>(message->userdata);
    if (message->type == WINMSG_CONTROL && (message->id == 1 || message->id == 2)) return -1;
    if (page && (message->type == WINMSG_CONTROL || message->type == WINMSG_REFRESH || message->type == WINMSG_OPEN ||
                 message->type == WINMSG_DRAWCONTROL)) {
      // The message travels by address in a tag list on the stack, so both hold only for the
      // length of this call.
      const TagItem tags[] = {{PREFPAGE_TAG, reinterpret_cast<uintptr_t>(message)}, {TAG_END, 0}};
      page->event(PREFPAGE_CALLBACK, page, tags);
    }
    return 0;
  }
};

TEST_F(GtkViewPage, ThePageFitsAndPaintsItsSwatches) {
  ASSERT_NE(emptyWindow(), nullptr);
  // Set before the page is created, so that it finds these colours whenever it reads them.
  // 0x402010 is stored as the bytes 0x40, 0x20, 0x10.
  for (const Swatch &s : kSwatches) {
    uint8_t *rgb = gd->*s.field;
    rgb[0] = static_cast<uint8_t>(s.colour >> 16);
    rgb[1] = static_cast<uint8_t>(s.colour >> 8);
    rgb[2] = static_cast<uint8_t>(s.colour);
  }
  writeFile(path("Host.rsc"), kHost);
  RsrcHandle *resources = RSRC_CreateRsrcHandle(vlmApp, path("Host.rsc").c_str());
  ASSERT_NE(resources, nullptr);
  WindowHandle *parent = TV_CreateRequesterRH(vlmApp, resources, 900);
  ASSERT_NE(parent, nullptr);
  PreferencePage *page = create_view_prefs(parent);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->event(PREFPAGE_INSTALL, page, nullptr), 1);

  // Run as the dialog runs: modally, the page hearing its messages; looked
  // at on the screen, then cancelled.
  screen::Layout layout;
  std::map<uint16_t, host::Rect> swatches;
  std::unique_ptr<Picture> picture;
  RequesterUser user;
  // Runs while TV_DoRequester is still busy, and fills the locals above by reference; the checks
  // on them wait until the requester has closed.
  user.parts[900] = [&](WindowHandle *requester) {
    layout.onScreen = runUntil([requester] { return driver::WindowOnScreen(hostOf(requester)); });
    settle();
    layout.size = host::WindowContentSize(hostOf(requester));
    for (uint16_t id = 1; id < 200; ++id) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      if (!control || id == PREFPAGE_HOST) continue;
      auto *view = static_cast<host::View *>(control->view);
      driver::ControlState state;
      // A view that ReadControl cannot read as a control is taken by its frame alone; the swatches
      // are looked up among these.
      if (!driver::ReadControl(view, state)) {
        state.placed = host::ViewFrame(view);
        swatches[id] = state.placed;
      }
      layout.controls[id] = state;
    }
    // The picture has to be taken before the click on Cancel, which ends the requester.
    picture = shot(requester, "preferences-view-page.png");
    clickRequesterControl(requester, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  TV_DoRequester(parent, forward, reinterpret_cast<uintptr_t>(page));
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(user.opened, std::vector<uint16_t>{900});

  EXPECT_TRUE(layout.onScreen);
  EXPECT_GE(layout.controls.size(), 33u) << "the page's controls and the host's buttons";
  EXPECT_LE(layout.size.width, 1200);
  EXPECT_LE(layout.size.height, 900);
  for (const std::string &fault : screen::faultsOf(layout)) ADD_FAILURE() << fault;
  // Indexing the map adds an entry for an absent id, so these lookups come after the count and the
  // layout check.
  for (uint16_t spare : {112, 113}) EXPECT_FALSE(layout.controls[spare].visible) << spare;
  EXPECT_TRUE(layout.controls[111].visible);
  EXPECT_FALSE(layout.controls[111].enabled) << "the scale field waits for the last position";

  ASSERT_TRUE(picture);
  for (const Swatch &s : kSwatches) {
    SCOPED_TRACE(s.id);
    ASSERT_EQ(swatches.count(s.id), 1u);
    const host::Rect r = swatches[s.id];
    ASSERT_GT(r.width, 6);
    ASSERT_GT(r.height, 6);
    // The last column and row inside the frame: with x 10 and width 20, right is 29, the colour
    // must fill 12 to 27, and 11 and 28 must differ.
    const int32_t right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    EXPECT_EQ(picture->dominant({r.x + 2, r.y + 2, r.width - 4, r.height - 4}), s.colour);
    EXPECT_EQ(picture->pixel(r.x + 2, r.y + 2), s.colour);
    EXPECT_EQ(picture->pixel(right - 2, bottom - 2), s.colour);
    EXPECT_NE(picture->pixel(r.x + 1, r.y + 1), s.colour);
    EXPECT_NE(picture->pixel(right - 1, bottom - 1), s.colour);
  }

  // Taken down in the reverse order of creation: the page first, then the requester hosting it,
  // then the resources.
  EXPECT_EQ(page->event(PREFPAGE_REMOVE, page, nullptr), 1);
  EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
  TV_FreeRequester(parent);
  RSRC_DestroyRsrcHandle(resources);
}

}  // namespace
}  // namespace viewpage_gtk_test
