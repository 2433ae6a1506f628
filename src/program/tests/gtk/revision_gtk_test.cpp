// The revision dialogs as GTK shows them: the log asked before a save and
// the history, each control inside the window and none over another, the
// history's list the largest and its rows drawn without a scroll bar.
#include <memory>
#include <string>

#include "common/global.h"
#include "files/files.h"
#include "prefs/prefs.h"
#include "screen_fixture.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

class GtkRevisions : public ScreenTest {
 protected:
  struct Seen {
    uint16_t id = 0;
    screen::Layout layout;
    std::unique_ptr<Picture> picture;
  };

  // The dialog read and saved as it shows, then left by its Cancel (3 in
  // the log, 2 in the history).
  static void readAndCancel(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    seen.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
    seen.layout = layoutOf(requester);
    seen.picture = shot(requester, seen.id == REQ_REVISIONENTRY ? "revision-log.png" : "revision-history.png");
    CtrlHandle *cancel =
        getcontrol(static_cast<CtrlHandle *>(requester->maintree), seen.id == REQ_REVISIONENTRY ? 3 : 2);
    if (!cancel) return;
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(cancel->view));
    driver::Click(host::ViewWindow(static_cast<host::View *>(cancel->view)), frame.x + frame.width / 2,
                  frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }

  Seen shown(void (*open)()) {
    Seen seen;
    TV_TestSetRequesterHook(readAndCancel, &seen);
    open();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return seen;
  }
};

TEST_F(GtkRevisions, TheLogAndTheHistoryShowEveryControlApart) {
  ASSERT_NE(emptyWindow(), nullptr);
  for (const char *line : {"LogRevision DESCRIPTION \"First draft\" USER Ann VERSION 1 0",
                           "LogRevision DESCRIPTION \"Pictures placed\" USER Bob VERSION 2 1"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  gd->prefflags |= PREF_REVISIONTRACKING;

  const Seen log = shown([] { EXPECT_EQ(Radd_revision(), 0) << "Cancel cancels the save"; });
  ASSERT_EQ(log.id, REQ_REVISIONENTRY);
  expectUsable(log.layout, "revision log", 9);
  auto controls = log.layout.controls;
  EXPECT_FALSE(controls[1].enabled) << "no description yet";
  EXPECT_FALSE(controls[21].enabled);
  EXPECT_EQ(controls[21].text, "2");
  EXPECT_EQ(controls[22].text, "2") << "the next minor version proposed";
  EXPECT_GT(controls[10].placed.width, controls[21].placed.width) << "the description takes the room";
  ASSERT_TRUE(log.picture) << "the dialog's content was saved";
  EXPECT_GE(log.picture->width(), controls[10].placed.x + controls[10].placed.width);

  const Seen history = shown(Rrevision_history);
  ASSERT_EQ(history.id, REQ_REVISIONHISTORY);
  expectUsable(history.layout, "revision history", 6);
  controls = history.layout.controls;
  for (uint16_t button : {5, 6, 7, 1, 2}) EXPECT_TRUE(controls[button].visible) << "button " << button;
  EXPECT_FALSE(controls[6].enabled) << "nothing selected to edit";
  EXPECT_FALSE(controls[7].enabled);
  const host::Rect list = controls[10].placed;
  for (uint16_t id : {5, 6, 7, 20})
    EXPECT_LT(controls[id].placed.width * controls[id].placed.height, list.width * list.height)
        << "the list is the largest, not " << id;
  ASSERT_TRUE(history.picture) << "the dialog's content was saved";
  const host::Rect rows{list.x + 2, list.y + 2, list.width - 4, list.height / 2};
  EXPECT_GT(history.picture->differing(rows, history.picture->dominant(list)), 30) << "the two rows are drawn";
  // Two rows fit the list: no scroll bar beside them, the rows as wide as the
  // description below.
  const host::Rect description = controls[20].placed;
  EXPECT_EQ(list.x + list.width, description.x + description.width) << "no scroll bar";
}

}  // namespace
