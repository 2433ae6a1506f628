// The information dialog of a drawing and the PDF page dialog of an EPS
// object as GTK shows them: every control on the screen, none overlapping
// another, the texts the object gave, the slider and arrows of a one-page
// PDF off; OK sends the dialog's lines.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kinds/kinds.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "tests/recording_fixture.h"
#include "windows/windows.h"

namespace {

using screen::overlapping;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

class GtkDrawingDialogs : public ScreenTest {
 protected:
  // Goes both ways: the test fills in ids and file before the dialog opens, and readAndAccept
  // fills in the rest while it is open.
  struct Seen {
    bool onScreen = false;
    std::vector<uint16_t> ids;
    std::map<uint16_t, driver::ControlState> controls;
    std::unique_ptr<Picture> picture;
    std::string file;
  };

  // Once the requester is on the screen its controls are read from GTK and
  // its content is saved; then the user presses OK.
  static void readAndAccept(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    auto *window = static_cast<host::Window *>(requester->hostwindow);
    seen.onScreen = runUntil([window] { return driver::WindowOnScreen(window); });
    settle();
    // An id that is missing or unreadable gets no entry, which laidOut reports by its number.
    for (uint16_t id : seen.ids) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      driver::ControlState state;
      if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) seen.controls[id] = state;
    }
    // Taken before the click on OK, which ends the dialog.
    seen.picture = shot(requester, seen.file);
    CtrlHandle *ok = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 1);
    if (!ok) return;
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(ok->view));
    driver::Click(host::ViewWindow(static_cast<host::View *>(ok->view)), frame.x + frame.width / 2,
                  frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }

  // Each control is compared with those placed before it, so a pair is tested once: the nine of
  // the information dialog make 36 pairs. An ASSERT in here ends this helper, not the test.
  static void laidOut(const Seen &seen, const std::vector<uint16_t> &shown) {
    std::vector<host::Rect> placed;
    for (uint16_t id : shown) {
      const auto found = seen.controls.find(id);
      ASSERT_NE(found, seen.controls.end()) << "control " << id;
      const driver::ControlState &state = found->second;
      EXPECT_TRUE(state.visible) << "control " << id;
      EXPECT_GT(state.placed.width, 0) << id;
      EXPECT_GT(state.placed.height, 0) << id;
      for (const host::Rect &other : placed) EXPECT_FALSE(overlapping(state.placed, other)) << "control " << id;
      placed.push_back(state.placed);
    }
  }
};

TEST_F(GtkDrawingDialogs, TheInformationDialogShowsEveryFieldAndOkSendsItsLines) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1);
  ASSERT_EQ(run("CreateDrawing"), 1);
  // Read straight after CreateDrawing, before another command runs, and kept as text because the
  // commands and objectOfId take it in that form.
  const std::string id = std::to_string(resultInt());
  ASSERT_EQ(run("SetDrawing NAME Plan OBJECTID " + id), 1);
  Object *object = talvenor::vlm::objectOfId(id.c_str());
  ASSERT_NE(object, nullptr);

  Seen seen;
  seen.ids = {1, 2, 5, 6, 7, 8, 9, 10, 11};
  seen.file = "drawing-information.png";
  TV_TestSetRequesterHook(readAndAccept, &seen);
  // Recording starts after the drawing is made and named, so the lines hold what the dialog sends
  // and not the commands that set it up.
  ASSERT_EQ(run("StartRecording"), 1);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_INFO, TAG_END), 1u);
  const std::vector<std::string> lines = recordedCommands();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);
  laidOut(seen, seen.ids);
  EXPECT_EQ(seen.controls[5].text, "Plan");
  // Just the comma is looked for, so the check does not depend on how the numbers are written.
  EXPECT_NE(seen.controls[8].text.find(','), std::string::npos) << seen.controls[8].text;
  // Has to be an ASSERT, as the two lines are indexed next.
  ASSERT_EQ(lines.size(), 2u) << joinedLines(lines);
  EXPECT_EQ(lines[0], "EDITDRAWING INTERNAL FILE \"\" OBJECTID " + id);
  EXPECT_EQ(lines[1], "SETDRAWING NAME Plan DESC \"\" OBJECTID " + id);
  ASSERT_TRUE(seen.picture) << "the dialog's content was saved";
}

TEST_F(GtkDrawingDialogs, APdfOfOnePageHasItsSliderAndArrowsOff) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(run("DrawEPS 1i 1i 2i 2i INTERNAL PAGE 1"), 1);
  Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(object, nullptr);
  // The fields are set directly because no PDF is loaded that could supply them; with one page in
  // the count there is no other page to choose.
  auto &e = *reinterpret_cast<EPSObj *>(object);
  e.datakind = EPSDATA_PDF;
  e.page = 1;
  e.pagecount = 1;
  // No file to read: the object is drawn as missing rather than searched
  // for.
  e.link |= EPS_MISSING;
  // Redit_epspdf takes no argument and works on the selection, so the object is made the one thing
  // selected.
  VLM_ClearSelection(window->document);
  VLM_AddObjectToSelection(object);

  Seen seen;
  seen.ids = {1, 2, 10, 11, 12};
  seen.file = "pdf-page.png";
  TV_TestSetRequesterHook(readAndAccept, &seen);
  ASSERT_EQ(run("StartRecording"), 1);
  Redit_epspdf();
  const std::vector<std::string> lines = recordedCommands();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);
  laidOut(seen, seen.ids);
  EXPECT_EQ(seen.controls[10].text, "1");
  EXPECT_FALSE(seen.controls[11].enabled) << "the slider";
  EXPECT_FALSE(seen.controls[12].enabled) << "the arrows";
  // The page's text field stays on even with a single page; the slider and arrows are what is
  // turned off.
  EXPECT_TRUE(seen.controls[10].enabled);
  // OK sends the page even though it was not changed: the object was on page 1 and the line says
  // 1.
  EXPECT_EQ(lines, std::vector<std::string>{"EDITEPS DRAWPAGE 1"});
  ASSERT_TRUE(seen.picture) << "the dialog's content was saved";
}

}  // namespace
