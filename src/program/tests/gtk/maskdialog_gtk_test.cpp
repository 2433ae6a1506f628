// The mask options dialog as GTK shows it: for a gradient mask the type,
// the levels, the ramp and the angle are on the screen, side by side
// without overlapping, and the other values are not; Cancel changes
// nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "screen_fixture.h"
#include "tests/fsd_fixture.h"
#include "windows/windows.h"

namespace {

using screen::overlapping;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The dialog is read and cancelled from inside the requester hook, while Rmask_options is still
// running; the test judges the readings afterwards.
class GtkMaskDialog : public ScreenTest {
 protected:
  struct Seen {
    bool onScreen = false;
    // Holds an entry only for a control that was found and could be read. Looking up another id
    // with operator[] adds a default-made state.
    std::map<uint16_t, driver::ControlState> controls;
    std::unique_ptr<Picture> picture;
  };

  // Once the requester is on the screen its controls are read from GTK and
  // its content is saved; then the user cancels.
  static void readAndCancel(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    auto *window = static_cast<host::Window *>(requester->hostwindow);
    seen.onScreen = runUntil([window] { return driver::WindowOnScreen(window); });
    // Settling comes before any reading, so that the frames and the picture belong to the same
    // finished layout.
    settle();
    // Ids 132 to 134 are read although the test expects them hidden, because their visible flag is
    // what it checks.
    for (uint16_t id : {1, 2, 10, 11, 12, 130, 131, 132, 133, 134, 135}) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      driver::ControlState state;
      if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) seen.controls[id] = state;
    }
    seen.picture = shot(requester, "mask-options.png");
    CtrlHandle *cancel = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 2);
    if (!cancel) return;
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(cancel->view));
    driver::Click(host::ViewWindow(static_cast<host::View *>(cancel->view)), frame.x + frame.width / 2,
                  frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }
};

TEST_F(GtkMaskDialog, AGradientMaskShowsItsFieldsAndNoOthers) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1);
  const std::string box = std::to_string(resultInt());
  ASSERT_EQ(run("SetMask GRADIENT 45 OBJECTID " + box), 1);
  Object *object = talvenor::vlm::objectOfId(box.c_str());
  ASSERT_NE(object, nullptr);
  // Rmask_options takes no argument, so the box has to reach it through the program's state: the
  // only selected object, with the object tool active.
  VLM_ClearSelection(window->document);
  VLM_AddObjectToSelection(object);
  window->toolmode = TOOL_OBJECT;
  // Taken after SetMask, so the comparison is with an object that already carries its gradient
  // mask.
  const std::vector<uint8_t> before = streamOf(object->fsd);

  Seen seen;
  TV_TestSetRequesterHook(readAndCancel, &seen);
  Rmask_options();
  // The hook is removed at once, since it holds a pointer to a local of this test.
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);
  EXPECT_EQ(streamOf(object->fsd), before) << "Cancel changes nothing";

  const std::vector<uint16_t> shown = {1, 2, 10, 11, 12, 130, 131, 135};
  for (uint16_t id : {132, 133, 134}) EXPECT_FALSE(seen.controls[id].visible) << "control " << id;
  // Each control is compared with those placed before it, so each pair is tested once: 28 pairs
  // for the eight controls.
  std::vector<host::Rect> placed;
  for (uint16_t id : shown) {
    const driver::ControlState &state = seen.controls[id];
    EXPECT_TRUE(state.visible) << "control " << id;
    EXPECT_GT(state.placed.width, 0) << id;
    EXPECT_GT(state.placed.height, 0) << id;
    for (const host::Rect &other : placed) EXPECT_FALSE(overlapping(state.placed, other)) << "control " << id;
    placed.push_back(state.placed);
  }
  EXPECT_LT(seen.controls[10].placed.y, seen.controls[11].placed.y) << "the type comes first";
  EXPECT_LT(seen.controls[135].placed.x, seen.controls[130].placed.x) << "the ramp's label stands before it";

  // The 45 is the angle given to SetMask above, and the unit comes from the program's own text.
  EXPECT_EQ(seen.controls[131].text, std::string("45") + talvenor::vlm::programText(STR_DEGREES));
  EXPECT_EQ(seen.controls[11].text, "0%");

  ASSERT_TRUE(seen.picture) << "the dialog's content was saved";
  const host::Rect angle = seen.controls[131].placed;
  // The picture has to reach the field's far edges before its pixels are counted; one pixel unlike
  // the background is then enough.
  EXPECT_GE(seen.picture->width(), angle.x + angle.width);
  EXPECT_GE(seen.picture->height(), angle.y + angle.height);
  EXPECT_GT(seen.picture->differing(angle, seen.picture->background()), 0) << "the angle field is drawn";
}

}  // namespace
