// Define Index Topics as GTK shows it, with a topic that refers to
// another: the list and its six buttons lie apart on the screen, none
// over another, and the list draws its three rows, the cross-reference's
// row indented below its topic.
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "styles/styles.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kButtons[] = {4, 5, 6, 7, 8, 9, 1};

class GtkIndexTopics : public ScreenTest {
 protected:
  struct Seen {
    bool onScreen = false;
    std::map<uint16_t, driver::ControlState> controls;
    host::Rect list;  // lists are drawn views, not read as controls: their frame
    int32_t rows = 0;
    std::unique_ptr<Picture> picture;
  };

  static void lookAndClose(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    auto *window = static_cast<host::Window *>(requester->hostwindow);
    seen.onScreen = runUntil([window] { return driver::WindowOnScreen(window); });
    settle();
    for (uint16_t id : kButtons) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      driver::ControlState state;
      if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) seen.controls[id] = state;
    }
    if (CtrlHandle *list = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 10))
      seen.list = host::ViewFrame(static_cast<host::View *>(list->view));
    seen.rows = static_cast<int32_t>(TV_GetReqObjAttr(requester, 10, CTRLATTR_Total));
    seen.picture = shot(requester, "index-topics.png");
    CtrlHandle *done = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 1);
    if (!done) return;
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(done->view));
    driver::Click(host::ViewWindow(static_cast<host::View *>(done->view)), frame.x + frame.width / 2,
                  frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }
};

TEST_F(GtkIndexTopics, ACrossReferenceRowAndTheButtonsLieApart) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  for (const char *line : {"NewIndexTopic Apple", "NewIndexTopic Banana", "NewIndexXRef TOPIC Apple TOPICXREF Banana"})
    ASSERT_EQ(run(line), 1) << line;
  Seen seen;
  TV_TestSetRequesterHook(lookAndClose, &seen);
  Rdefine_indextopics();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);
  EXPECT_EQ(seen.rows, 3) << "Apple, its reference to Banana, Banana";

  const host::Rect list = seen.list;
  ASSERT_GT(list.width, 16);
  ASSERT_GT(list.height, 16);
  std::vector<host::Rect> placed = {list};
  for (uint16_t id : kButtons) {
    const auto found = seen.controls.find(id);
    ASSERT_NE(found, seen.controls.end()) << "control " << id;
    const driver::ControlState &state = found->second;
    EXPECT_TRUE(state.visible) << id;
    EXPECT_GT(state.placed.width, 0) << id;
    EXPECT_GT(state.placed.height, 0) << id;
    for (const host::Rect &other : placed) EXPECT_FALSE(screen::overlapping(state.placed, other)) << "control " << id;
    placed.push_back(state.placed);
  }
  // Nothing chosen: only the buttons that need no row are enabled.
  for (uint16_t id : {4, 6, 7, 9}) EXPECT_FALSE(seen.controls[id].enabled) << id;
  for (uint16_t id : {5, 8, 1}) EXPECT_TRUE(seen.controls[id].enabled) << id;

  ASSERT_TRUE(seen.picture);
  EXPECT_GE(seen.picture->width(), list.x + list.width);
  EXPECT_GE(seen.picture->height(), list.y + list.height);
  // The rows are drawn: the list's upper part holds text, which three
  // rows need more than one line's height for.
  // Inside the list's border.
  const host::Rect inside = {list.x + 4, list.y + 4, list.width - 8, list.height - 8};
  const uint32_t paper = seen.picture->dominant(inside);
  int32_t top = -1, bottom = -1;
  for (int32_t y = inside.y; y < inside.y + inside.height; ++y)
    if (seen.picture->differing({inside.x, y, inside.width, 1}, paper) > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0) << "the list draws nothing";
  EXPECT_GT(bottom - top, 24) << "three rows of text";
  // The rows as bands of ink, each with its leftmost inked column: the
  // cross-reference's row stands indented between its topic and the next.
  struct Band {
    int32_t left = INT32_MAX;
  };
  std::vector<Band> bands;
  bool inBand = false;
  for (int32_t y = inside.y; y < inside.y + inside.height; ++y) {
    int32_t left = INT32_MAX;
    for (int32_t x = inside.x; x < inside.x + inside.width && left == INT32_MAX; ++x)
      if (screen::differ(seen.picture->pixel(x, y), paper, 64)) left = x;
    if (left == INT32_MAX) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.emplace_back();
    inBand = true;
    bands.back().left = std::min(bands.back().left, left);
  }
  ASSERT_EQ(bands.size(), 3u) << "Apple, see also Banana, Banana";
  EXPECT_GE(bands[1].left, bands[0].left + 6) << "the cross-reference is indented";
  EXPECT_LE(std::abs(bands[2].left - bands[0].left), 2) << "the topics start alike";
}

}  // namespace
