// The column dialogs as GTK lays them out: Objects › Text Frame › Edit Text
// Frame... on a frame of three custom columns shows a row of width and
// gutter for each column, and Layout › Create Columns... shows its fields
// and boxes; in both every control lies inside the window and none over
// another. OK on the first sends the widths as they were; the second,
// cancelled, sends nothing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../recording_fixture.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace textframes_gtk_test {
namespace {

using screen::Layout;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

struct Entry {
  int32_t title, item, sub;
};
constexpr Entry kEditFrameItem{500, 540, 5402}, kCreateColumnsItem{300, 350, MENU_NONE};
constexpr uint16_t kTextFrame = 1144, kCreateColumns = 1021;
constexpr uint16_t kWidthList = 33;

// The rows of ink in a part of a picture: runs of pixel rows holding dark
// pixels, told apart by rows with none.
int32_t inkRuns(const Picture &picture, const host::Rect &area) {
  int32_t runs = 0;
  bool inRun = false;
  for (int32_t y = area.y; y < area.y + area.height; ++y) {
    bool ink = false;
    for (int32_t x = area.x; x < area.x + area.width && !ink; ++x)
      ink = !screen::differ(picture.pixel(x, y), 0x000000, 110);
    if (ink && !inRun) ++runs;
    inRun = ink;
  }
  return runs;
}

class GtkTextFrames : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Document *document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(run("DrawColumn 1i 1i 4i 3i COLUMNS 3"), 1) << errorText();
    frame = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(run("SetTextFrame COLUMNS 3 CUSTOMWIDTHS 1i 0.1i 0.8i 0.1i 1i"), 1) << errorText();
    window = VLM_TestOpenDWindow(document, 700, 500, 1000);
    ASSERT_NE(window, nullptr);
    window->toolmode = window->mousemode = TOOL_OBJECT;
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    settle();
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  // The item chosen from the menu bar with the requesters answered; the
  // lines it recorded.
  std::vector<std::string> chooseAnswered(const Entry &entry, RequesterUser &user) {
    EXPECT_EQ(run("StartRecording"), 1);
    TV_TestSetRequesterHook(answerRequester, &user);
    EXPECT_TRUE(choose(window, entry.title, entry.item, entry.sub)) << entry.item << " " << entry.sub;
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recordedCommands();
  }

  Object *frame = nullptr;
  DWindow *window = nullptr;
};

TEST_F(GtkTextFrames, TheTextFrameDialogShowsARowForEachCustomColumn) {
  ASSERT_EQ(run("SelectObject OBJECTID " + std::to_string(frame->id)), 1) << errorText();
  Layout layout;
  std::unique_ptr<Picture> picture;
  RequesterUser user;
  user.parts[kTextFrame] = [&](WindowHandle *r) {
    layout = layoutOf(r);
    picture = shot(r, "textframe_custom.png");
    clickRequesterControl(r, 1);
  };
  const auto lines = chooseAnswered(kEditFrameItem, user);
  ASSERT_EQ(user.opened, std::vector<uint16_t>{kTextFrame});
  // Count, gutter, the box, the list, the width, four margins, OK, Cancel.
  expectUsable(layout, "text frame", 11);
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), layout.size.width);
  ASSERT_TRUE(layout.controls.count(kWidthList));
  EXPECT_EQ(inkRuns(*picture, layout.controls[kWidthList].placed), 3) << "one line of text a column";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("SETTEXTFRAME COLUMNS 3 CUSTOMWIDTHS "), std::string::npos) << lines[0];
}

TEST_F(GtkTextFrames, CreateColumnsShowsItsControlsApart) {
  Layout layout;
  std::unique_ptr<Picture> picture;
  RequesterUser user;
  user.parts[kCreateColumns] = [&](WindowHandle *r) {
    layout = layoutOf(r);
    picture = shot(r, "createcolumns.png");
    clickRequesterControl(r, 2);
  };
  EXPECT_TRUE(chooseAnswered(kCreateColumnsItem, user).empty()) << "cancelled, nothing is sent";
  ASSERT_EQ(user.opened, std::vector<uint16_t>{kCreateColumns});
  // The list, four margins, count, gutter, two boxes, two pages, OK, Cancel.
  expectUsable(layout, "create columns", 13);
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->height(), layout.size.height);
  // The list shows the document's row.
  ASSERT_TRUE(layout.controls.count(10));
  EXPECT_GE(inkRuns(*picture, layout.controls[10].placed), 1);
}

}  // namespace
}  // namespace textframes_gtk_test
