// The document report as GTK shows it: the element list, the seven boxes
// ticked, the buttons and the report's text beside them, none over
// another, the text the report built and drawn in its area.
#include <memory>
#include <string>

#include "files/files.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Fills a document with two pictures and a revision, opens the report with Rreports and reads it
// through a requester hook. While the dialog is up, readAndClose copies its layout and picture
// into a Seen and clicks control 1; the expectations then work on that copy.
class GtkReport : public ScreenTest {
 protected:
  struct Seen {
    screen::Layout layout;
    std::unique_ptr<Picture> picture;
  };

  static void readAndClose(WindowHandle *requester, void *data) {
    // The hook passes its data untyped, and it must be the Seen given when the hook was set.
    auto &seen = *static_cast<Seen *>(data);
    // Layout and picture are taken before the click, while the dialog is still there to be read.
    seen.layout = layoutOf(requester);
    seen.picture = shot(requester, "document-report.png");
    CtrlHandle *close = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 1);
    if (!close) return;
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(close->view));
    driver::Click(host::ViewWindow(static_cast<host::View *>(close->view)), frame.x + frame.width / 2,
                  frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }
};

TEST_F(GtkReport, TheDialogShowsItsChoicesBesideTheReport) {
  // The pictures' files are nowhere: the window's drawing asks for them,
  // and the user declines.
  driver::SetFileDialogAnswerer([](const host::FileDialogRequest &, void *) { return host::FileDialogAnswer{}; },
                                nullptr);
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  // The same file is drawn twice, so the report should list it once with a count of 2.
  for (const char *line : {"DrawPicture 1 1 2 2 FILE /pics/sea.png", "DrawPicture 3 1 4 2 FILE /pics/sea.png",
                           "LogRevision VERSION 1 2 USER Ann"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  Seen seen;
  TV_TestSetRequesterHook(readAndClose, &seen);
  Rreports();
  TV_TestSetRequesterHook(nullptr, nullptr);
  // Takes the declining answerer away again before the checks, so that an assertion ending the
  // test cannot leave it in place.
  driver::SetFileDialogAnswerer(nullptr, nullptr);
  expectUsable(seen.layout, "document report", 11);

  auto &controls = seen.layout.controls;
  for (uint16_t box : {11, 12, 13, 14, 15, 16, 19}) {
    EXPECT_EQ(controls[box].value, 1) << "box " << box << " ticked";
    // The added 1 lets a box touch the report: with the report at 201, a box may end at 201 but
    // not at 202.
    EXPECT_LT(controls[box].placed.x + controls[box].placed.width, controls[10].placed.x + 1)
        << "box " << box << " stands left of the report";
  }
  EXPECT_LT(controls[18].placed.y, controls[11].placed.y) << "the element list heads the choices";
  const std::string &text = controls[10].text;
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix.
  EXPECT_EQ(text.rfind("Document: ", 0), 0u) << text;
  EXPECT_NE(text.find("/pics/sea.png (2)"), std::string::npos) << text;
  EXPECT_NE(text.find("Ann"), std::string::npos) << text;
  EXPECT_GT(controls[10].placed.width, controls[18].placed.width) << "the report takes the room";

  ASSERT_TRUE(seen.picture) << "the dialog's content was saved";
  const host::Rect report = controls[10].placed;
  EXPECT_GE(seen.picture->width(), report.x + report.width);
  EXPECT_GE(seen.picture->height(), report.y + report.height);
  // Two pixels are left off at the sides and top to keep the border out, and only the upper third
  // is read, where the text begins.
  const host::Rect firstLines{report.x + 2, report.y + 2, report.width - 4, report.height / 3};
  // The commonest colour of the whole area is taken as the background, so the test does not depend
  // on the desktop's theme.
  EXPECT_GT(seen.picture->differing(firstLines, seen.picture->dominant(report)), 50) << "the report's text is drawn";
}

}  // namespace
