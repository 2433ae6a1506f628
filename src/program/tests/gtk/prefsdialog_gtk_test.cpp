// The preferences dialog on the desktop: the measurement and files pages,
// each brought forward through the page chooser, their controls and the
// dialog's own placed whole inside the dialog without overlapping, the
// hidden control of the files page not shown; the view page with its
// swatches painted in the colours they show. Cancelled, it issues nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/global.h"
#include "prefs/prefs.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Opens the preferences dialog with Rpreferences and works it from a handler in the requester
// hook, which brings pages forward with showPage, stores their layouts and pictures and clicks
// control 2. The tests judge the stored shots once the dialog has returned. One looks at the
// placing and visibility of controls, the other sets colours in the global data first and then
// reads the swatches' pixels. Both record commands meanwhile, to see that leaving the dialog this
// way issues none.
class GtkPrefsDialog : public ScreenTest {
 protected:
  void TearDown() override {
    // Clears the hook even when an assertion ended the test early, since its data is a local of
    // that test.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  // Layout and picture are taken after the same settle, so a control's placed rectangle can be
  // used to find its pixels.
  struct PageShot {
    screen::Layout layout;
    std::unique_ptr<Picture> picture;
  };

  // The page of that title chosen in the chooser, its controls and the
  // dialog's as placed, and a screenshot.
  static PageShot showPage(WindowHandle *r, const char *title, const std::vector<uint16_t> &ids,
                           const std::string &name) {
    const int32_t row = requesterRow(r, 10, title);
    // An expectation and not an assertion, because a fatal assertion can only stand in a function
    // that returns nothing.
    EXPECT_GE(row, 0) << title;
    // The chooser's row is set first, and the message after it tells the dialog of the choice,
    // with the row as its value, as if the user had picked it.
    TV_SetReqObjAttr(r, 10, CTRLATTR_Current, row, TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 10, static_cast<uintptr_t>(row), 0);
    settle();
    PageShot shown;
    shown.layout.onScreen = driver::WindowOnScreen(hostOf(r));
    shown.layout.size = host::WindowContentSize(hostOf(r));
    // The six controls that belong to the dialog itself are read with each page, so that a page's
    // control lying over one of them is found. The count in check adds 6 for them.
    std::vector<uint16_t> all = {1, 2, 3, 4, 5, 10};
    all.insert(all.end(), ids.begin(), ids.end());
    for (uint16_t id : all) {
      CtrlHandle *control = requesterControl(r, id);
      // A missing control gets no entry here, which the count in check relies on.
      if (!control) continue;
      auto *view = static_cast<host::View *>(control->view);
      driver::ControlState state;
      // A view that cannot be read as a control still gets its frame, so it is not left out of the
      // search for overlaps.
      if (!driver::ReadControl(view, state)) state.placed = host::ViewFrame(view);
      shown.layout.controls[id] = state;
    }
    shown.picture = shot(r, name);
    return shown;
  }

  // Visibility is not judged here, because the files page has a control that must stay hidden; the
  // test looks at that itself.
  static void check(const PageShot &shown, const std::string &name, size_t controls) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shown.layout.onScreen);
    EXPECT_EQ(shown.layout.controls.size(), controls + 6) << "every control of the page is in the dialog";
    for (const std::string &fault : screen::faultsOf(shown.layout)) ADD_FAILURE() << fault;
    // The dialog has to stay within 1200 by 900 whichever page is in front.
    EXPECT_LE(shown.layout.size.width, 1200);
    EXPECT_LE(shown.layout.size.height, 900);
    ASSERT_TRUE(shown.picture) << "the dialog was saved";
    EXPECT_EQ(shown.picture->width(), shown.layout.size.width);
  }
};

TEST_F(GtkPrefsDialog, TheMeasurementAndFilesPagesFitTheDialog) {
  const std::vector<uint16_t> measurement = {110, 111, 120, 121, 122, 123};
  const std::vector<uint16_t> files = {140, 141, 142, 143, 144, 145, 146};
  // Over a document window, as the dialog is opened from its menu.
  ASSERT_NE(emptyWindow(), nullptr);
  settle();
  std::vector<PageShot> shown;
  bool hidden = false;
  RequesterUser user;
  user.parts[1093] = [&](WindowHandle *r) {
    runUntil([r] { return driver::WindowOnScreen(hostOf(r)); });
    settle();
    shown.push_back(showPage(r, "Measurement", measurement, "prefsdialog_measurement.png"));
    shown.push_back(showPage(r, "Files", files, "prefsdialog_files.png"));
    // The files page was pushed last, so back() is its shot.
    hidden = !shown.back().layout.controls[145].visible;
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  ASSERT_EQ(run("StartRecording"), 1);
  Rpreferences();
  TV_TestSetRequesterHook(nullptr, nullptr);
  // Guards the indexing that follows: without the dialog the handler would not have run and there
  // would be no shots.
  ASSERT_EQ(shown.size(), 2u);
  for (uint16_t id : measurement) EXPECT_TRUE(shown[0].layout.controls[id].visible) << id;
  for (uint16_t id : files) {
    if (id == 145) continue;
    EXPECT_TRUE(shown[1].layout.controls[id].visible) << id;
  }
  EXPECT_TRUE(hidden) << "145 is kept hidden";
  check(shown[0], "measurement", measurement.size());
  check(shown[1], "files", files.size());
  EXPECT_EQ(recordedLines().find("PREFCAPTURE"), std::string::npos);
}

// The view page brought forward in the dialog paints each swatch in its
// colour from 2 pixels in, and leaves the edge.
TEST_F(GtkPrefsDialog, TheViewPagePaintsItsSwatchesInTheDialog) {
  // Each swatch is paired with the member it shows through a pointer to member. The seven colours
  // all differ, so a swatch painted from another one's member is caught.
  const struct {
    uint16_t id;
    uint8_t (GlobalData::*field)[3];
    uint32_t colour;
  } swatches[] = {
      {148, &GlobalData::pageshadowcolor, 0xC00000},    {146, &GlobalData::pasteboardcolor, 0x00A000},
      {140, &GlobalData::gridcolor, 0x0000B0},          {142, &GlobalData::pageguidecolor, 0x808000},
      {144, &GlobalData::rulerguidecolor, 0x800080},    {152, &GlobalData::invisiblecolor, 0x008080},
      {154, &GlobalData::columnoutlinecolor, 0x402010},
  };
  for (const auto &s : swatches) {
    // The colours go in before the dialog is opened. Each is split from the top byte down:
    // 0x402010 gives 0x40, 0x20 and 0x10.
    uint8_t *rgb = gd->*s.field;
    rgb[0] = static_cast<uint8_t>(s.colour >> 16);
    rgb[1] = static_cast<uint8_t>(s.colour >> 8);
    rgb[2] = static_cast<uint8_t>(s.colour);
  }
  ASSERT_NE(emptyWindow(), nullptr);
  settle();
  std::vector<uint16_t> ids;
  for (const auto &s : swatches) ids.push_back(s.id);
  std::vector<PageShot> shown;
  RequesterUser user;
  user.parts[1093] = [&](WindowHandle *r) {
    runUntil([r] { return driver::WindowOnScreen(hostOf(r)); });
    settle();
    shown.push_back(showPage(r, "View", ids, "prefsdialog_view.png"));
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  ASSERT_EQ(run("StartRecording"), 1);
  Rpreferences();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  check(shown[0], "view", ids.size());
  const Picture &picture = *shown[0].picture;
  for (const auto &s : swatches) {
    SCOPED_TRACE(s.id);
    const host::Rect r = shown[0].layout.controls[s.id].placed;
    // More than 6 pixels each way leaves at least 3 by 3 once two are taken off every side.
    ASSERT_GT(r.width, 6);
    ASSERT_GT(r.height, 6);
    // The last column and row inside the swatch. With x 10 and width 20, right is 29, and the
    // inner area runs from 12 to 27, which is right - 2.
    const int32_t right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    EXPECT_EQ(picture.dominant({r.x + 2, r.y + 2, r.width - 4, r.height - 4}), s.colour);
    EXPECT_EQ(picture.pixel(r.x + 2, r.y + 2), s.colour);
    EXPECT_EQ(picture.pixel(right - 2, bottom - 2), s.colour);
    // One pixel in still belongs to the edge, so a swatch filled right out to its border fails
    // here.
    EXPECT_NE(picture.pixel(r.x + 1, r.y + 1), s.colour);
  }
  EXPECT_EQ(recordedLines().find("PREFCAPTURE"), std::string::npos);
}

}  // namespace
