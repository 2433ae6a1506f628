// The colour editor as GTK shows it: black in CMYK, then the same colour
// switched to RGB from 0 to 255. Each page's sliders, arrows and texts are
// on the screen beside each other without overlapping, the other page's are
// not, and the swatch is painted black in both pictures.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paint/paint.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace coloreditor_gtk_test {
namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The tens digit is the row and the last digit the part: 200 is a slider and 202 the text beside
// it. The test looks up these whole lists as the page that must be hidden, but only part of each
// as the page that is shown.
constexpr uint16_t kCMYK[] = {200, 201, 202, 210, 211, 212, 220, 221, 222, 230, 231, 232};
constexpr uint16_t kRGB[] = {300, 301, 302, 310, 311, 312, 320, 321, 322};

// The comparisons are strict, so two controls that share an edge do not overlap: with a at x 0,
// width 10, and b at x 10, the test 10 < 10 fails.
bool overlapping(const host::Rect &a, const host::Rect &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class GtkColorEditor : public ScreenTest {
 protected:
  // An id that is not in the requester, or that cannot be read, has no entry in controls.
  // expectLaidOut counts that as a failure for a shown control and accepts it for a hidden one.
  struct Look {
    std::map<uint16_t, driver::ControlState> controls;
    host::Rect swatch;  // drawings are not read as controls: their frame
    std::unique_ptr<Picture> picture;
  };
  // Lives on the test's stack and reaches lookAndCancel through the hook's data pointer, so the
  // hook has to be cleared before it goes out of scope.
  struct Seen {
    bool onScreen = false;
    Look cmyk, rgb;
  };

  static void read(WindowHandle *requester, Look &look, const std::string &name) {
    settle();
    // These four belong to the dialog itself and are expected with either page; 2 is Cancel and 12
    // the pop-up of colour modes. Both pages' ids follow, whichever page is showing, so that the
    // hidden one can be checked too.
    std::vector<uint16_t> ids = {1, 2, 12, 15};
    ids.insert(ids.end(), std::begin(kCMYK), std::end(kCMYK));
    ids.insert(ids.end(), std::begin(kRGB), std::end(kRGB));
    for (uint16_t id : ids) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      driver::ControlState state;
      if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) look.controls[id] = state;
    }
    if (CtrlHandle *swatch = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 30))
      look.swatch = host::ViewFrame(static_cast<host::View *>(swatch->view));
    // Saved together with the frames, since expectLaidOut uses those frames as coordinates in this
    // picture.
    look.picture = shot(requester, name);
  }

  // CMYK as it opens; then RGB 0 to 255 chosen as the pop-up reports it;
  // then Cancel.
  static void lookAndCancel(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    auto *window = static_cast<host::Window *>(requester->hostwindow);
    // Only recorded here; the test asserts it once edit_color has returned and the hook is
    // cleared.
    seen.onScreen = runUntil([window] { return driver::WindowOnScreen(window); });
    read(requester, seen.cmyk, "color-editor-cmyk.png");
    // The pop-up gets its new value before the callback runs. The message below is then built by
    // hand, with the requester's own user data, as a choice in control 12 would send it.
    TV_SetReqObjAttr(requester, 12, CTRLATTR_Current, 3, TAG_END);
    WinMsg message{};
    message.window = requester;
    message.type = WINMSG_CONTROL;
    message.id = 12;
    message.userdata = TV_GetWindowAttr(requester, WINATTR_UserData);
    // Called directly, not queued, so the switch has been handled when the second read begins.
    editcolor_callback(&message);
    read(requester, seen.rgb, "color-editor-rgb255.png");
    CtrlHandle *cancel = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 2);
    if (!cancel) return;
    // The middle of the button: a frame at x 100 with width 80 is clicked at x 140.
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(cancel->view));
    driver::Click(host::ViewWindow(static_cast<host::View *>(cancel->view)), frame.x + frame.width / 2,
                  frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }

  // An ASSERT in here leaves this helper alone; the test goes on to its own checks afterwards.
  static void expectLaidOut(const Look &look, const uint16_t *shown, size_t count, const uint16_t *hidden,
                            size_t hiddenCount) {
    std::vector<host::Rect> placed;
    for (size_t i = 0; i < count; ++i) {
      const auto found = look.controls.find(shown[i]);
      ASSERT_NE(found, look.controls.end()) << "control " << shown[i];
      const driver::ControlState &state = found->second;
      EXPECT_TRUE(state.visible) << "control " << shown[i];
      EXPECT_GT(state.placed.width, 0) << shown[i];
      EXPECT_GT(state.placed.height, 0) << shown[i];
      // Compared before it is added, so a control is not held against itself and each pair is
      // tested once: ten controls make 45 pairs.
      for (const host::Rect &other : placed) EXPECT_FALSE(overlapping(state.placed, other)) << "control " << shown[i];
      placed.push_back(state.placed);
    }
    for (size_t i = 0; i < hiddenCount; ++i) {
      const auto found = look.controls.find(hidden[i]);
      if (found != look.controls.end()) {
        EXPECT_FALSE(found->second.visible) << "control " << hidden[i];
      }
    }
    // The swatch, less its two-pixel border, is black, beside the others.
    ASSERT_TRUE(look.picture);
    // The inset is three pixels a side, one more than the border. A swatch of 40 by 20 at (10, 10)
    // is read as 34 by 14 from (13, 13), and the two checks for more than 6 leave at least one
    // pixel to read.
    const host::Rect area = look.swatch;
    ASSERT_GT(area.width, 6);
    ASSERT_GT(area.height, 6);
    for (const host::Rect &other : placed) EXPECT_FALSE(overlapping(area, other)) << "the swatch";
    EXPECT_EQ(look.picture->dominant({area.x + 3, area.y + 3, area.width - 6, area.height - 6}), 0x000000u);
  }
};

TEST_F(GtkColorEditor, BlackInCMYKThenInRGB255) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  ColorEdit color{};
  VLM_DefaultColorEdit(&color);
  color.flags = FSCOLOR_DEFINED;
  const ColorEdit before = color;
  Seen seen;
  // Set before edit_color, because the dialog is looked at and cancelled inside that call; what
  // seen holds is checked after it returns.
  TV_TestSetRequesterHook(lookAndCancel, &seen);
  EXPECT_EQ(edit_color(window->window, window->layoutelement, &color), 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);

  // The first and last rows stand for the page here; rows 210 and 220 are left out of the overlap
  // check but are included when the page must be hidden.
  const uint16_t shownCMYK[] = {1, 2, 12, 15, 200, 201, 202, 230, 231, 232};
  expectLaidOut(seen.cmyk, shownCMYK, std::size(shownCMYK), kRGB, std::size(kRGB));
  // Black in CMYK is the last row at 100% with the first at 0%; the same colour in RGB has 0 in
  // the three texts checked further down.
  EXPECT_EQ(seen.cmyk.controls[232].text, "100%");
  EXPECT_EQ(seen.cmyk.controls[202].text, "0%");

  const uint16_t shownRGB[] = {1, 2, 12, 15, 300, 301, 302, 320, 321, 322};
  expectLaidOut(seen.rgb, shownRGB, std::size(shownRGB), kCMYK, std::size(kCMYK));
  for (uint16_t id : {302, 312, 322}) EXPECT_EQ(seen.rgb.controls[id].text, "0") << id;
  EXPECT_LT(seen.rgb.controls[300].placed.y, seen.rgb.controls[310].placed.y) << "red above green";
  EXPECT_LT(seen.rgb.controls[300].placed.x, seen.rgb.controls[302].placed.x) << "the slider before its text";
  const host::Rect blue = seen.rgb.controls[322].placed;
  // The picture has to reach the right and bottom edges of the blue text, or the pixel count below
  // would look outside it: a text at x 300, width 50, needs a picture at least 350 wide.
  EXPECT_GE(seen.rgb.picture->width(), blue.x + blue.width);
  EXPECT_GE(seen.rgb.picture->height(), blue.y + blue.height);
  EXPECT_GT(seen.rgb.picture->differing(blue, seen.rgb.picture->background()), 0) << "the blue text is drawn";
  // The dialog was cancelled after its mode was changed, so the caller's colour keeps its tint.
  EXPECT_EQ(color.tint, before.tint);
}

}  // namespace
}  // namespace coloreditor_gtk_test
