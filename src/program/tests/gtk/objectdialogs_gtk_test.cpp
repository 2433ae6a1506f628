// The Objects menu's dialogs on the desktop: a box selected, Objects › Move
// an inch across and half an inch down, Objects › Rotate to 90 degrees with
// its preview showing the outline upright, Objects › Align to the page's
// centre, then Edit › Undo three times gives the box back. The mouse
// alignment's hairlines show and, drawn again, leave the view as it was.
// The oracle is the lines recorded, the box's place and the pixels shown.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

using screen::differ;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Menu titles and items are passed to `choose` as plain ids. The items of the Objects menu stay as
// numbers in the tests: 512 opens requester 1086, 513 opens 1085 and 515 opens 1083.
constexpr int32_t kObjectMenu = 500, kEditMenu = 200, kUndo = 201;
constexpr uint16_t kMoveRequester = 1083, kRotateRequester = 1086, kAlignRequester = 1085;
constexpr uint32_t kWhite = 0xFFFFFF;

// Gives an empty rectangle when the requester has no such control, so a caller can test the width
// for zero instead of handling a null.
host::Rect frameOf(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = requesterControl(requester, id);
  return control ? host::ViewFrame(static_cast<host::View *>(control->view)) : host::Rect{};
}

void click(WindowHandle *requester, uint16_t id) { clickRequesterControl(requester, id); }

std::string textOf(WindowHandle *requester, uint16_t id) { return talvenor::vlm::fieldText(requester, id); }

// What the user does in each requester, by id; then OK (or Cancel).
struct Answers {
  // Keyed by requester id. A requester without an entry here is still counted and still gets the
  // closing press.
  std::map<uint16_t, std::function<void(WindowHandle *)>> act;
  std::map<uint16_t, int32_t> opened;
  // 1 presses OK and 2 presses Cancel.
  uint16_t press = 1;
};

class GtkObjectDialogs : public ScreenTest {
 protected:
  // The base SetUp can skip or fail, and that ends only its own function, so both are checked here
  // before a document is made. Each test then starts with a box two inches wide and one tall,
  // whose unequal sides let the rotation be seen.
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Document *document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(run("DrawBox 1i 1i 3i 2i"), 1);
    box = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run("SetStrokeWeight 3pt OBJECTID " + std::to_string(box->id)), 1);
    // Drops the steps that drew and stroked the box, so the undo list starts with what the test
    // itself does.
    VLM_ClearUndo(document);
    window = VLM_TestOpenDWindow(document, 900, 720, 1000);
    ASSERT_NE(window, nullptr);
    // Snapping could shift the places that the tests compare exactly, and rulers, grid and guides
    // would add pixels of their own to the pictures.
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    window->toolmode = window->mousemode = TOOL_OBJECT;
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    VLM_DamageDWindow(window);
    settle();
  }
  void TearDown() override {
    // An ASSERT that fails between setting and clearing the hook leaves it pointing at an
    // `Answers` local that no longer exists, so it is cleared here as well.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  // The requester hook: counts the opening, waits until the dialog is on the screen, runs the
  // action kept for its id and presses the closing button last. No `settle` follows that press.
  // The dialog's own loop has to serve it, since a dialog closed before its loop begins would
  // leave that loop waiting.
  static void answer(WindowHandle *requester, void *data) {
    auto &answers = *static_cast<Answers *>(data);
    const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
    ++answers.opened[id];
    runUntil([requester] { return driver::WindowOnScreen(hostOf(requester)); });
    settle();
    if (auto found = answers.act.find(id); found != answers.act.end()) found->second(requester);
    click(requester, answers.press);
  }

  // The item chosen from the Objects menu with the dialog answered.
  bool chooseAnswered(int32_t item, uint16_t requester, std::function<void(WindowHandle *)> act) {
    // The hook holds a pointer to this local, so it must be cleared before the function returns.
    Answers answers;
    answers.act[requester] = std::move(act);
    TV_TestSetRequesterHook(answer, &answers);
    const bool chosen = choose(window, kObjectMenu, item);
    TV_TestSetRequesterHook(nullptr, nullptr);
    // `opened` yields 0 for an id that was never counted, so a dialog that did not open gives
    // false, and so does one that opened twice.
    return chosen && answers.opened[requester] == 1;
  }

  // The field emptied, clicked and typed into as a person types.
  static void typeInto(WindowHandle *requester, uint16_t id, const std::string &text) {
    TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
    click(requester, id);
    // Typed keys go to the control with the focus, so the typing waits for the click to move it.
    // Neither wait reports a timeout; a missed field shows later in the values the test checks.
    runUntil([&] { return TV_GetReqWinAttr(requester, WINATTR_FocusControl) == id; }, 2000);
    driver::TypeText(hostOf(requester), text.c_str(), 0);
    runUntil([&] { return textOf(requester, id) == text; }, 2000);
  }

  // Turns a page position into a pixel of the window. The window's transform has to be set first,
  // because the conversion goes through its output.
  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }

  // Splits at either line-end character and drops empty pieces, so a CR LF pair makes no extra
  // line: "A\r\nB" gives "A" at 0, nothing between the two end characters, then "B", which needs
  // no line end of its own.
  static std::vector<std::string> lines() {
    std::vector<std::string> all;
    const std::string text = recordedLines();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      if (end > start) all.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return all;
  }

  Object *box = nullptr;
  DWindow *window = nullptr;
};

// The dark pixels of a part of a picture: their count and the columns and
// rows they span.
struct Ink {
  // The limits start inside out, so the first pixel found sets all four. Width and height count
  // both end columns or rows (10 to 12 is 3) and mean nothing while `count` is 0.
  int32_t count = 0, left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
};

Ink inkIn(const Picture &picture, const host::Rect &area) {
  Ink ink;
  // The area is clipped to the picture, so a frame reaching past its edge reads no pixel outside,
  // and an empty frame gives no ink.
  for (int32_t y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height()); ++y)
    for (int32_t x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width()); ++x) {
      // Only pixels within 100 of black count, which leaves out the paler ones.
      if (differ(picture.pixel(x, y), 0x000000, 100)) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

TEST_F(GtkObjectDialogs, MoveRotateAlignThenUndoThreeTimes) {
  // A copy, because the box's own coordinates change with each command and the undo is checked
  // against these.
  const CBBox start = box->coordbox;
  ASSERT_EQ(run("SelectObject OBJECTID " + std::to_string(box->id)), 1);
  ASSERT_EQ(run("StartRecording"), 1);

  ASSERT_TRUE(chooseAnswered(515, kMoveRequester, [](WindowHandle *r) {
    typeInto(r, 10, "1in");
    typeInto(r, 11, "0.5in");
  }));
  EXPECT_EQ(box->coordbox.left - start.left, kInch) << "moved an inch across";
  EXPECT_EQ(box->coordbox.top - start.top, kInch / 2) << "and half an inch down";

  Ink before, after;
  bool saved = false;
  ASSERT_TRUE(chooseAnswered(512, kRotateRequester, [&](WindowHandle *r) {
    const host::Rect area = frameOf(r, 25);
    // Four pixels are taken off each side to keep the edge of the drawing's frame out of the ink.
    const host::Rect inside{area.x + 4, area.y + 4, area.width - 8, area.height - 8};
    auto first = shot(r, "objectdialogs_rotate_before.png");
    click(r, 17);
    settle();
    auto second = shot(r, "objectdialogs_rotate_90.png");
    // An ASSERT in here would leave only the lambda, so the result is carried out in `saved` and
    // asserted once the dialog is closed. The early return still lets `answer` press OK.
    saved = first && second;
    if (!saved) return;
    before = inkIn(*first, inside);
    after = inkIn(*second, inside);
  }));
  ASSERT_TRUE(saved) << "the rotate dialog's pictures were saved";
  ASSERT_GT(before.count, 0) << "the preview shows the outline";
  EXPECT_GT(before.width(), before.height()) << "the box lies twice as wide as tall";
  EXPECT_GT(after.height(), after.width()) << "turned 90 degrees it stands upright";
  // A quarter turn swaps the sides, so the new height is held against the old width, with four
  // pixels allowed for rounding.
  EXPECT_NEAR(after.height(), before.width(), 4);
  EXPECT_NEAR(after.width(), before.height(), 4);
  // Angles are in thousandths of a degree, so 90 degrees is 90000.
  EXPECT_EQ(box->angle1, 90000);

  ASSERT_TRUE(chooseAnswered(513, kAlignRequester, [](WindowHandle *r) {
    ASSERT_TRUE(r);
    // Choice 1 aligns to the page, as the recorded OFPAGE confirms; the hairline test sets 2 here
    // to start the mouse alignment instead.
    TV_SetReqObjAttr(r, 10, CTRLATTR_Current, 1, TAG_END);
    click(r, 21);
    click(r, 26);
    settle();
  }));
  CBBox pageRect{};
  VLM_GetPageDimensions(window->currentpage, &pageRect);
  // The sums are made in 64 bits so that two large coordinates cannot overflow, and the margin of
  // 2 takes up what halving drops.
  EXPECT_NEAR((int64_t{box->coordbox.left} + box->coordbox.right) / 2, (int64_t{pageRect.left} + pageRect.right) / 2, 2)
      << "centred across the page";
  EXPECT_NEAR((int64_t{box->coordbox.top} + box->coordbox.bottom) / 2, (int64_t{pageRect.top} + pageRect.bottom) / 2, 2)
      << "and down";

  const std::vector<std::string> recorded = lines();
  // The lines are indexed from the end, so fewer than three would make the unsigned index wrap
  // round.
  ASSERT_GE(recorded.size(), 3u) << recordedLines();
  // `rfind` with position 0 matches only at the start of the line, which leaves the way the
  // offsets are written unchecked.
  EXPECT_EQ(recorded[recorded.size() - 3].rfind("MOVE OFFSET", 0), 0u) << recorded[recorded.size() - 3];
  EXPECT_EQ(recorded[recorded.size() - 2].rfind("ROTATE 90", 0), 0u) << recorded[recorded.size() - 2];
  EXPECT_EQ(recorded.back(), "ALIGN CENTER MIDDLE OFPAGE");

  // Undo runs backwards through the alignment, the rotation and the move, so the box must end with
  // its first coordinates and no angle.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(choose(window, kEditMenu, kUndo)) << "Edit › Undo " << i;
  EXPECT_EQ(box->coordbox.left, start.left);
  EXPECT_EQ(box->coordbox.top, start.top);
  EXPECT_EQ(box->coordbox.right, start.right);
  EXPECT_EQ(box->coordbox.bottom, start.bottom);
  EXPECT_EQ(box->angle1, 0);
}

// Each dialog from its menu item: on the screen, its controls shown whole
// inside it without overlapping (the rotate dialog's drawing and the list of
// the move-to-page dialog are no host controls: the drawing's frame is
// taken), then cancelled with nothing issued.
TEST_F(GtkObjectDialogs, EachDialogShowsItsControlsApartAndCancelIssuesNothing) {
  ASSERT_EQ(run("DrawBox 4i 1i 5i 2i"), 1);
  Object *other = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(other, nullptr);
  VLM_ClearSelection(window->document);
  VLM_AddObjectToSelection(box);
  VLM_AddObjectToSelection(other);
  // The menus show the two selected as the next tick would.
  RefreshFlags |= REFRESH_MENUS;
  refresh_interface();
  struct Dialog {
    int32_t item;
    uint16_t requester;
    std::vector<uint16_t> controls;
  };
  const Dialog dialogs[] = {
      {502, 1087, {10, 11, 12, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 1, 2}},
      {511, 1082, {10, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 30, 31, 1, 2}},
      {512, 1086, {5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2}},
      {513, 1085, {10, 11, 12, 20, 21, 22, 25, 26, 27, 30, 31, 32, 35, 36, 37, 1, 2}},
      {514, 1084, {11, 12, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 1, 2}},
      {515, 1083, {10, 11, 12, 1, 2}},
      {516, 1020, {11, 12, 13, 1, 2}},
  };
  // Recording starts once, ahead of the loop, so the check for no lines at the end covers all the
  // dialogs together.
  ASSERT_EQ(run("StartRecording"), 1);
  for (const Dialog &dialog : dialogs) {
    SCOPED_TRACE(dialog.item);
    std::map<uint16_t, driver::ControlState> seen;
    std::unique_ptr<Picture> picture;
    host::Rect preview{};
    Answers answers;
    answers.press = 2;
    // The controls are read while the dialog is open and the states kept, so the checks can run
    // after it has closed. A control that is missing or cannot be read gets no entry, and the
    // check below then names its id.
    answers.act[dialog.requester] = [&](WindowHandle *r) {
      for (uint16_t id : dialog.controls) {
        CtrlHandle *control = requesterControl(r, id);
        driver::ControlState state;
        if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) seen[id] = state;
      }
      if (dialog.requester == kRotateRequester) preview = frameOf(r, 25);
      picture = shot(r, "objectdialogs_" + std::to_string(dialog.requester) + ".png");
    };
    TV_TestSetRequesterHook(answer, &answers);
    ASSERT_TRUE(choose(window, kObjectMenu, dialog.item));
    TV_TestSetRequesterHook(nullptr, nullptr);
    ASSERT_EQ(answers.opened[dialog.requester], 1);
    ASSERT_TRUE(picture) << "the dialog's content was saved";
    std::vector<host::Rect> placed;
    // The drawing goes in first, so every control is compared with it. For the other dialogs the
    // frame stays empty and is left out.
    if (preview.width > 0) placed.push_back(preview);
    for (uint16_t id : dialog.controls) {
      // The move-to-page dialog hides the side of a page it does not need.
      if (dialog.requester == 1020 && id == 12) continue;
      ASSERT_TRUE(seen.count(id)) << "control " << id;
      const driver::ControlState &state = seen[id];
      EXPECT_TRUE(state.visible) << id;
      EXPECT_GT(state.placed.width, 0) << id;
      EXPECT_LE(state.placed.x + state.placed.width, picture->width()) << "inside the dialog: " << id;
      EXPECT_LE(state.placed.y + state.placed.height, picture->height()) << "inside the dialog: " << id;
      // Comparing with those already placed tests each pair once: the third control against the
      // first and second.
      for (const host::Rect &other : placed) EXPECT_FALSE(screen::overlapping(state.placed, other)) << id;
      placed.push_back(state.placed);
    }
  }
  EXPECT_TRUE(lines().empty()) << recordedLines();
}

TEST_F(GtkObjectDialogs, TheAlignHairlinesDrawnTwiceLeaveTheViewUnchanged) {
  ASSERT_EQ(run("SelectObject OBJECTID " + std::to_string(box->id)), 1);
  settle();
  // Taken with the box already selected, so whatever the selection shows is in both the first and
  // last pictures.
  const auto before = shot(window->window, "objectdialogs_align_before.png");
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(chooseAnswered(513, kAlignRequester, [](WindowHandle *r) {
    TV_SetReqObjAttr(r, 10, CTRLATTR_Current, 2, TAG_END);
    click(r, 20);
    click(r, 25);
    settle();
  }));
  ASSERT_EQ(window->mousemode, 108) << "the mouse alignment runs";
  // Five inches across and four down lies clear of the box, which ends at three and two, so
  // neither hairline runs over its ink.
  const auto at = pixelOf(5 * kInch, 4 * kInch);
  driver::MoveMouse(hostOf(window->window), at.first, at.second, 0);
  settle();
  const auto during = shot(window->window, "objectdialogs_align_hairlines.png");
  ASSERT_NE(during, nullptr);
  int32_t column = 0, row = 0;
  for (int32_t y = 0; y < window->viewheight; ++y) column += differ(during->pixel(at.first, y), kWhite, 64);
  for (int32_t x = 0; x < window->viewwidth; ++x) row += differ(during->pixel(x, at.second), kWhite, 64);
  // A quarter of the view is enough because the gaps between the dashes stay white.
  EXPECT_GT(column, window->viewheight / 4) << "the vertical hairline's dashes";
  EXPECT_GT(row, window->viewwidth / 4) << "the horizontal hairline's dashes";
  // Ends the alignment without a click, so the box keeps its place and only the hairlines have to
  // go.
  talvenor::vlm::windows::AbortMouseDragOf(window);
  settle();
  const auto afterwards = shot(window->window, "objectdialogs_align_after.png");
  ASSERT_NE(afterwards, nullptr);
  // The loop below reads both pictures within the first one's bounds, so their sizes must agree
  // before it runs.
  ASSERT_EQ(afterwards->width(), before->width());
  ASSERT_EQ(afterwards->height(), before->height());
  int64_t changed = 0;
  for (int32_t y = 0; y < before->height(); ++y)
    for (int32_t x = 0; x < before->width(); ++x) changed += before->pixel(x, y) != afterwards->pixel(x, y);
  EXPECT_EQ(changed, 0) << "erased by drawing them again";
  EXPECT_EQ(window->mousemode, TOOL_OBJECT);
}

}  // namespace
