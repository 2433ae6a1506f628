// The border tool and the direct editing of a border in the running
// program, with the run tree's extension: presses, moves and releases on a
// document window without a display, the command lines recorded
// meanwhile read back as the oracle.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorApp_testing.h"
#include "borders.h"
#include "tests/objecttool_fixture.h"

namespace {

constexpr COORD kInch = 1828800;
constexpr uint32_t kDeleteKey = 0x8000007Fu, kBackspaceKey = 0x8000003Eu;

using Point = std::pair<COORD, COORD>;
using Pixel = std::pair<int32_t, int32_t>;

class BorderTool : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr), nullptr) << "the run tree's extension";
    chooseBorderTool();
  }

  void chooseBorderTool() {
    ASSERT_EQ(run("SetToolMode Borders"), 1) << errorText();
    ASSERT_NE(window->tooldata, nullptr) << "entering the tool made its state";
  }

  // Every object on the first page.
  int32_t objectsOnPage() const { return static_cast<int32_t>(TV_CountNodes(get_obhlisthandle(page1))); }

  // A coordinate word of a line, read back.
  static COORD coord(const std::string &word) { return TV_AtoC(word.c_str(), TV_UNIT_INCHES, nullptr, nullptr); }

  // The four coordinates of the words after `first`, read back.
  static std::vector<COORD> box(const std::vector<std::string> &words, size_t first) {
    std::vector<COORD> values;
    for (size_t i = first; i < first + 4 && i < words.size(); ++i) values.push_back(coord(words[i]));
    return values;
  }

  // Coordinates agree within what the written words keep of them.
  static void expectBox(const std::vector<COORD> &got, const std::vector<COORD> &want, const std::string &line) {
    ASSERT_EQ(got.size(), want.size()) << line;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], kInch / 1000) << i << ": " << line;
  }

  std::vector<std::string> drawPixels(Pixel from, Pixel to, uint16_t qualifiers = 0) {
    startRecording();
    press(from.first, from.second, qualifiers);
    moveTo((from.first + to.first) / 2, (from.second + to.second) / 2, qualifiers);
    moveTo(to.first, to.second, qualifiers);
    release(to.first, to.second, qualifiers);
    return recordedLines();
  }

  // A message to the tool through the window, as the framework sends it.
  void abortDrag() { send(WINMSG_DRAGABORT, 0, 0); }

  bool dragging() const { return TV_GetWindowAttr(window->window, WINATTR_Dragging) != 0; }

  // A field of the extension's palette page, which the palette shows.
  static std::string pageField(uint16_t id) {
    auto *node = static_cast<ModuleNode *>(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr));
    const auto *instance = node ? static_cast<talvenor::borders::BorderInstance *>(node->instance) : nullptr;
    return instance ? talvenor::vlm::fieldText(instance->editpalette, id) : std::string();
  }
  // Fields 10 to 20 of the page, read back.
  static std::vector<COORD> pageFields() {
    std::vector<COORD> values;
    for (uint16_t id : {10, 12, 14, 16, 18, 20}) values.push_back(coord(pageField(id)));
    return values;
  }
};

// ================================================================ the tool

// A press, moves by at most two pixels across and down and the release
// make nothing; three pixels either way make a border.
TEST_F(BorderTool, AClickWithoutTwoPixelsOfMoveCreatesNothing) {
  const Pixel at = pixelOf(2 * kInch, 2 * kInch);
  const struct {
    int32_t dx, dy;
    bool made;
  } kCases[] = {{0, 0, false},  {2, 0, false}, {0, 2, false}, {-2, 2, false},
                {2, -2, false}, {3, 3, true},  {-3, 5, true}, {40, 30, true}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    const int32_t before = objectsOnPage();
    startRecording();
    press(at.first, at.second);
    moveTo(at.first + c.dx, at.second + c.dy);
    release(at.first + c.dx, at.second + c.dy);
    const std::vector<std::string> lines = recordedLines();
    if (c.made) {
      ASSERT_EQ(lines.size(), 1u) << joined(lines);
      EXPECT_EQ(lines[0].rfind("EXTENSION DRAWBORDER ", 0), 0u) << lines[0];
      EXPECT_EQ(objectsOnPage(), before + 1);
    } else {
      EXPECT_TRUE(lines.empty()) << joined(lines);
      EXPECT_EQ(objectsOnPage(), before);
    }
    EXPECT_FALSE(dragging() && c.made) << "the release of a drawn border gives the mouse back";
    // A release before the drag began keeps the pressed point: the next
    // case starts anew.
    abortDrag();
    EXPECT_FALSE(dragging());
  }
}

// The command names the smaller corner first whichever way the pointer
// went; with the proportion qualifier the rectangle is a square up or down
// as the pointer went, and the command says CONSTRAIN.
TEST_F(BorderTool, ADragDrawsTheRectangleAndShiftASquareInTheDragsDirection) {
  // The page's corner and five inches above it in view.
  VLM_TestCloseDWindow(window);
  window = VLM_TestOpenDWindow(document, 600, 500, 250);
  ASSERT_NE(window, nullptr);
  hostWindow = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  ASSERT_NE(hostWindow, nullptr);
  window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                     DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
  VLM_ScrollDisplay(window, 0, static_cast<int16_t>(pixelOf(0, -6 * kInch).second));
  chooseBorderTool();
  const struct {
    const char *what;
    Point from, to;
    uint16_t qualifiers;
  } kCases[] = {
      {"shift up and right", {0, 0}, {3 * kInch, -5 * kInch}, QUAL_SHIFT},
      {"shift down and left", {3 * kInch, 0}, {0, 2 * kInch}, QUAL_SHIFT},
      {"down and right", {kInch, kInch}, {3 * kInch, 4 * kInch}, 0},
      {"up and left", {3 * kInch, 4 * kInch}, {kInch, kInch}, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    const Pixel a = pixelOf(c.from.first, c.from.second), b = pixelOf(c.to.first, c.to.second);
    ASSERT_TRUE(a.second >= 0 && b.second >= 0 && a.second < 500 && b.second < 500) << "both ends in view";
    const Point start = layoutOf(a.first, a.second), end = layoutOf(b.first, b.second);
    const std::vector<std::string> lines = drawPixels(a, b, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const std::vector<std::string> words = wordsOf(lines[0]);
    ASSERT_GE(words.size(), 6u) << lines[0];
    EXPECT_EQ(words[0], "EXTENSION");
    EXPECT_EQ(words[1], "DRAWBORDER");
    COORD endY = end.second;
    if (c.qualifiers & QUAL_SHIFT) {
      const COORD side = std::abs(end.first - start.first);
      endY = end.second < start.second ? start.second - side : start.second + side;
    }
    expectBox(box(words, 2),
              {std::min(start.first, end.first), std::min(start.second, endY), std::max(start.first, end.first),
               std::max(start.second, endY)},
              lines[0]);
    if (c.from == Point{0, 0}) {
      // Three inches wide and as tall, upwards from the page's corner, as
      // near as the pointer's pixels come.
      const std::vector<COORD> got = box(words, 2);
      const COORD pixel = across(1);
      EXPECT_NEAR(got[0], 0, pixel);
      EXPECT_NEAR(got[3], 0, pixel);
      EXPECT_NEAR(got[2] - got[0], 3 * kInch, pixel);
      EXPECT_NEAR(got[3] - got[1], got[2] - got[0], kInch / 1000);
    }
    if (c.qualifiers & QUAL_SHIFT) {
      ASSERT_EQ(words.size(), 7u) << lines[0];
      EXPECT_EQ(words[6], "CONSTRAIN");
    } else {
      EXPECT_EQ(words.size(), 6u) << lines[0];
    }
  }
}

// A click, a move and a click draw too: the first release came before the
// drag began, so the press stays, and the second press is not the start
// of another rectangle.
TEST_F(BorderTool, ClickMoveAndClickDrawsFromTheFirstPress) {
  const Pixel a = pixelOf(kInch, kInch), b = pixelOf(2 * kInch, 3 * kInch);
  const Point start = layoutOf(a.first, a.second), end = layoutOf(b.first, b.second);
  startRecording();
  press(a.first, a.second);
  release(a.first, a.second);
  moveTo(b.first, b.second);
  press(b.first, b.second);
  release(b.first, b.second);
  const std::vector<std::string> lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const std::vector<std::string> words = wordsOf(lines[0]);
  expectBox(box(words, 2), {start.first, start.second, end.first, end.second}, lines[0]);
}

// An abort while pressed or while dragging issues nothing, ends the
// window's drag and leaves the tool idle: a later release does nothing and
// the next drag draws from its own press.
TEST_F(BorderTool, AnAbortedDrawingInEveryStateIssuesNothing) {
  const Pixel a = pixelOf(kInch, kInch), b = pixelOf(3 * kInch, 2 * kInch);
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "dragging" : "pressed");
    startRecording();
    press(a.first, a.second);
    EXPECT_TRUE(dragging());
    if (moved) moveTo(b.first, b.second);
    abortDrag();
    EXPECT_FALSE(dragging());
    moveTo(b.first + 10, b.second + 10);
    release(b.first + 10, b.second + 10);
    EXPECT_TRUE(recordedLines().empty());
  }
  const Pixel c = pixelOf(2 * kInch, 2 * kInch);
  const std::vector<std::string> lines = drawPixels(c, b);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const Point start = layoutOf(c.first, c.second), end = layoutOf(b.first, b.second);
  expectBox(box(wordsOf(lines[0]), 2), {start.first, end.second, end.first, start.second}, lines[0]);
  // Leaving the tool in the middle of a drag issues nothing either.
  startRecording();
  press(a.first, a.second);
  moveTo(b.first, b.second);
  ASSERT_EQ(run("SetToolMode OBJECT"), 1);
  release(b.first, b.second);
  EXPECT_TRUE(recordedLines().empty());
}

// While the rectangle shows, the edit palette shows the border page, its
// fields following the drag: the two corners, then the width and height.
TEST_F(BorderTool, TheEditPaletteFollowsTheDrawing) {
  ASSERT_NE(palette(), nullptr);
  const Pixel a = pixelOf(kInch, 2 * kInch), b = pixelOf(3 * kInch, kInch);
  const Point start = layoutOf(a.first, a.second), end = layoutOf(b.first, b.second);
  press(a.first, a.second);
  moveTo(b.first, b.second);
  expectBox(pageFields(),
            {start.first, start.second, end.first, end.second, end.first - start.first, start.second - end.second},
            pageField(10));
  release(b.first, b.second);
}

// The rectangle shows on the window while the drag runs, on its outline
// alone, and an abort takes it off: the view is as it was.
TEST_F(BorderTool, TheRectangleShowsOnItsOutlineAndGoesWithTheDrag) {
  const Pixel a = pixelOf(kInch, kInch), b = pixelOf(3 * kInch, 2 * kInch);
  const std::vector<uint32_t> before = redrawn();
  press(a.first, a.second);
  moveTo(b.first, b.second);
  const std::vector<uint32_t> during = shown();
  size_t changed = 0, off = 0;
  const auto near = [](int32_t v, int32_t to) { return std::abs(v - to) <= 1; };
  for (int32_t y = 0; y < window->viewheight; ++y)
    for (int32_t x = 0; x < window->viewwidth; ++x) {
      const size_t at = static_cast<size_t>(y) * window->viewwidth + x;
      if (during[at] == before[at]) continue;
      ++changed;
      const bool across = (near(y, a.second) || near(y, b.second)) && x >= a.first - 1 && x <= b.first + 1;
      const bool down = (near(x, a.first) || near(x, b.first)) && y >= a.second - 1 && y <= b.second + 1;
      if (!across && !down) ++off;
    }
  EXPECT_GE(changed, size_t(2 * (b.first - a.first) + 2 * (b.second - a.second) - 4)) << "the whole outline";
  EXPECT_EQ(off, 0u) << "nothing but the outline";
  EXPECT_EQ(differing(redrawn(), during), 0u) << "a refresh draws the rectangle over the page once";
  abortDrag();
  EXPECT_EQ(differing(shown(), before), 0u);
}

// Past the window's edge the view scrolls under the pointer, on each tick
// too, and the rectangle reaches as far as the view went.
TEST_F(BorderTool, PastTheEdgeTicksScrollTheViewAndTheRectangleFollows) {
  const Pixel a = pixelOf(kInch, kInch);
  const Pixel outside{window->viewwidth + 30, a.second + 40};
  const COORD right = window->visible.right;
  startRecording();
  press(a.first, a.second);
  moveTo(outside.first, outside.second);
  const COORD moved = window->visible.left;
  // The tick reads the pointer in the view it finds, then scrolls on.
  const COORD reached = layoutOf(outside.first, outside.second).first;
  send(WINMSG_TICK, outside.first, outside.second);
  talvenor::host::test::RunUntilIdle();
  EXPECT_GT(window->visible.left, moved) << "the tick scrolled the view";
  release(outside.first, outside.second);
  const std::vector<std::string> lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const std::vector<COORD> got = box(wordsOf(lines[0]), 2);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_GT(got[2], right) << "beyond the first view";
  EXPECT_NEAR(got[2], reached, kInch / 1000);
}

// ============================================================== resizing

class BorderResize : public BorderTool {
 protected:
  void SetUp() override {
    BorderTool::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(run("SetToolMode OBJECT"), 1);
    border = made("EXTENSION DRAWBORDER 1i 1i 3i 2i");
    ASSERT_NE(border, nullptr) << errorText();
  }

  // The pointer's layout point after a move by pixels from an object point,
  // in the object's own coordinates.
  Point movedTo(COORD x, COORD y, int32_t dx, int32_t dy) {
    TM2D *map = VLM_CreateObjectTM2D(border);
    COORD px = x, py = y;
    TV_ApplyTM2D(map, &px, &py, x, y);
    const Pixel p = pixelOf(px, py);
    const Point layout = layoutOf(p.first + dx, p.second + dy);
    COORD ox = layout.first, oy = layout.second;
    TV_InverseApplyTM2D(map, &ox, &oy, layout.first, layout.second);
    TV_FreeTM2D(map);
    return {ox, oy};
  }

  Object *border = nullptr;
};

// Each handle moves its edges alone; a corner with shift keeps the box's
// proportions, led by the side the pointer moved farther along, and a
// constrained border's corner keeps them without shift, not with it; a
// middle handle never does.
TEST_F(BorderResize, EachHandleMovesItsEdgesAndShiftKeepsACornersProportions) {
  const CBBox b = border->coordbox;
  const COORD mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
  const struct {
    const char *what;
    COORD x, y;
    int32_t dx, dy;
    uint16_t qualifiers;
    uint16_t edges;  // 1 top, 2 right, 4 bottom, 8 left
    bool proportional;
    bool constrained = false;
  } kCases[] = {
      {"bottom right", b.right, b.bottom, 30, 12, 0, 6, false},
      {"top left", b.left, b.top, -20, -40, 0, 9, false},
      {"top left with shift", b.left, b.top, -60, -10, QUAL_SHIFT, 9, true},
      {"bottom left with shift", b.left, b.bottom, -8, 50, QUAL_SHIFT, 12, true},
      {"top right", b.right, b.top, 25, 25, 0, 3, false},
      {"right middle with shift", b.right, my, 40, 30, QUAL_SHIFT, 2, false},
      {"bottom middle", mx, b.bottom, 15, 20, 0, 4, false},
      {"left middle", b.left, my, -15, 9, 0, 8, false},
      {"top middle with shift", mx, b.top, 33, -21, QUAL_SHIFT, 1, false},
      {"constrained top left", b.left, b.top, -60, -10, 0, 9, true, true},
      {"constrained bottom right with shift", b.right, b.bottom, 30, 12, QUAL_SHIFT, 6, false, true},
      {"constrained right middle", b.right, my, 40, 30, 0, 2, false, true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.constrained) {
      ASSERT_EQ(run("EDITOBJECT CONSTRAIN"), 1) << errorText();
    }
    const Point to = movedTo(c.x, c.y, c.dx, c.dy);
    COORD want[4] = {b.left, b.top, b.right, b.bottom};
    COORD x = to.first, y = to.second;
    if (c.proportional) {
      const COORD fx = (c.edges & 8) ? b.right : b.left, fy = (c.edges & 1) ? b.bottom : b.top;
      const double sx = double(c.x) - fx, sy = double(c.y) - fy;
      if (std::llabs(int64_t{x} - fx) < std::llabs(int64_t{y} - fy))
        x = static_cast<COORD>(fx + sx * (double(y) - fy) / sy);
      else
        y = static_cast<COORD>(fy + sy * (double(x) - fx) / sx);
    }
    if (c.edges & 1) want[1] = y;
    if (c.edges & 2) want[2] = x;
    if (c.edges & 4) want[3] = y;
    if (c.edges & 8) want[0] = x;
    const std::vector<std::string> lines = dragPoint(border, c.x, c.y, c.dx, c.dy, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const std::vector<std::string> words = wordsOf(lines[0]);
    ASSERT_EQ(words.size(), 8u) << lines[0];
    EXPECT_EQ(words[0], "EXTENSION");
    EXPECT_EQ(words[1], "EDITBORDER");
    EXPECT_EQ(words[2], "POSITION");
    EXPECT_EQ(words[7], "ADJUST");
    expectBox(box(words, 3), {want[0], want[1], want[2], want[3]}, lines[0]);
    if (c.proportional) {
      const std::vector<COORD> got = box(words, 3);
      EXPECT_NEAR(double(got[2] - got[0]) / double(got[3] - got[1]), 2.0, 0.01) << "two to one as it was";
    }
    // The next case starts from a border of the first box.
    ASSERT_EQ(run("DELETEOBJECT"), 1);
    border = made("EXTENSION DRAWBORDER 1i 1i 3i 2i");
    ASSERT_NE(border, nullptr);
  }
}

// On a border turned a quarter, the pointer is read in the border's own
// coordinates: the grabbed corner follows it there.
TEST_F(BorderResize, ATurnedBorderIsResizedInItsOwnCoordinates) {
  ASSERT_EQ(run("ROTATE 90"), 1) << errorText();
  const CBBox b = border->coordbox;
  const Point to = movedTo(b.right, b.bottom, 14, 22);
  const std::vector<std::string> lines = dragPoint(border, b.right, b.bottom, 14, 22);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  expectBox(box(wordsOf(lines[0]), 3), {b.left, b.top, to.first, to.second}, lines[0]);
}

// A border with no width has no proportion to keep: with shift, its
// corner follows the pointer rather than a division by its width of 0.
TEST_F(BorderResize, ACornerOfABorderWithoutWidthFollowsThePointer) {
  ASSERT_EQ(run("DELETEOBJECT"), 1);
  border = made("EXTENSION DRAWBORDER 1i 1i 1i 3i");
  ASSERT_NE(border, nullptr) << errorText();
  const CBBox b = border->coordbox;
  ASSERT_EQ(b.left, b.right);
  const Point to = movedTo(b.right, b.bottom, 300, 10);
  const std::vector<std::string> lines = dragPoint(border, b.right, b.bottom, 300, 10, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const std::vector<std::string> words = wordsOf(lines[0]);
  ASSERT_EQ(words.size(), 8u) << lines[0];
  expectBox(box(words, 3), {b.left, b.top, to.first, to.second}, lines[0]);
}

// A press on a handle and a release without two pixels of move, a second
// press and an abort while dragging change nothing, and each gives the
// mouse back to the tool.
TEST_F(BorderResize, AResizeEndedOtherwiseThanByAReleaseAfterADragIssuesNothing) {
  const CBBox b = border->coordbox;
  const Pixel corner = pixelOf(b.right, b.bottom);
  const struct {
    const char *what;
    int32_t dx, dy;
    uint16_t end;
  } kCases[] = {
      {"a release within two pixels", 2, -2, WINMSG_BUTTONUP},
      {"a second press", 30, 20, WINMSG_BUTTONDOWN},
      {"an abort", 30, 20, WINMSG_DRAGABORT},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    startRecording();
    press(corner.first, corner.second);
    ASSERT_NE(window->dragcallback, nullptr) << "the resize took the mouse";
    moveTo(corner.first + c.dx, corner.second + c.dy);
    if (c.end == WINMSG_BUTTONUP) {
      release(corner.first + c.dx, corner.second + c.dy);
      // Not yet a drag: the release is passed over and the resize waits.
      ASSERT_NE(window->dragcallback, nullptr);
      abortDrag();
    } else {
      send(c.end, corner.first + c.dx, corner.second + c.dy);
    }
    EXPECT_EQ(window->dragcallback, nullptr);
    EXPECT_TRUE(recordedLines().empty());
    EXPECT_EQ(border->coordbox.right, b.right);
    release(corner.first + c.dx, corner.second + c.dy);
  }
}

// A command run while the button is held (a script on a key) may delete
// the border, and with no undo levels free it at once: whatever message
// comes next ends the resize, issues nothing and reads nothing of the
// border, and the tool has the mouse again.
TEST_F(BorderResize, ABorderDeletedDuringTheResizeEndsIt) {
  ASSERT_EQ(run("SetUndoLevels 0"), 1) << errorText();
  const struct {
    const char *what;
    uint16_t next;
    uint16_t qualifiers;
  } kCases[] = {
      {"a move", WINMSG_MOUSEMOVE, 0},
      {"shift pressed", WINMSG_QUALDOWN, QUAL_SHIFT},
      {"a tick", WINMSG_TICK, 0},
      {"the release", WINMSG_BUTTONUP, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    const CBBox b = border->coordbox;
    const Pixel corner = pixelOf(b.right, b.bottom);
    press(corner.first, corner.second);
    moveTo(corner.first + 30, corner.second + 20);
    ASSERT_NE(window->dragcallback, nullptr) << "the resize holds the mouse";
    ASSERT_EQ(run("DeleteObject"), 1) << errorText();
    ASSERT_EQ(objectsOnPage(), 0);
    startRecording();
    send(c.next, corner.first + 40, corner.second + 30, c.qualifiers);
    EXPECT_EQ(window->dragcallback, nullptr);
    EXPECT_FALSE(dragging());
    release(corner.first + 40, corner.second + 30);
    EXPECT_TRUE(recordedLines().empty()) << joined(recordedLines());
    border = made("EXTENSION DRAWBORDER 1i 1i 3i 2i");
    ASSERT_NE(border, nullptr) << errorText();
  }
}

// While a resize runs the palette's fields follow the box.
TEST_F(BorderResize, TheEditPaletteFollowsTheResize) {
  ASSERT_NE(palette(), nullptr);
  const CBBox b = border->coordbox;
  const Point to = movedTo(b.right, b.bottom, 30, 40);
  const Pixel corner = pixelOf(b.right, b.bottom);
  press(corner.first, corner.second);
  moveTo(corner.first + 30, corner.second + 40);
  ASSERT_NE(pageField(14), "");
  expectBox(pageFields(), {b.left, b.top, to.first, to.second, to.first - b.left, to.second - b.top}, pageField(14));
  release(corner.first + 30, corner.second + 40);
}

// The outline of the new box shows while the resize runs, and goes with
// an abort.
TEST_F(BorderResize, TheResizeOutlineShowsAndGoesWithTheDrag) {
  const CBBox b = border->coordbox;
  const Pixel corner = pixelOf(b.right, b.bottom);
  const std::vector<uint32_t> before = redrawn();
  press(corner.first, corner.second);
  moveTo(corner.first + 40, corner.second + 30);
  const std::vector<uint32_t> during = shown();
  // The new outline's far sides pass where the pointer went, beyond the
  // border and its handles.
  const auto pixel = [&](const std::vector<uint32_t> &view, int32_t x, int32_t y) {
    return view[static_cast<size_t>(y) * window->viewwidth + x];
  };
  EXPECT_NE(pixel(during, corner.first + 40, corner.second + 15), pixel(before, corner.first + 40, corner.second + 15));
  EXPECT_NE(pixel(during, corner.first + 20, corner.second + 30), pixel(before, corner.first + 20, corner.second + 30));
  EXPECT_EQ(pixel(during, corner.first + 20, corner.second + 15), pixel(before, corner.first + 20, corner.second + 15))
      << "inside the new box nothing changes";
  EXPECT_EQ(differing(redrawn(), during), 0u) << "a refresh draws the outline over the page once";
  send(WINMSG_DRAGABORT, corner.first + 40, corner.second + 30);
  EXPECT_EQ(differing(shown(), before), 0u);
}

// ============================================================ keys, info

// Delete and Backspace without qualifiers delete the border; with one, or
// another key, the border leaves the key to the host.
TEST_F(BorderResize, TheDeleteKeysWithoutQualifiersDeleteTheBorder) {
  const struct {
    uint16_t type;
    uint32_t key;
    uint16_t qualifiers;
    bool deletes;
  } kCases[] = {
      {WINMSG_SYSKEY, kDeleteKey, 0, true},
      {WINMSG_SYSKEY, kBackspaceKey, 0, true},
      {WINMSG_SYSKEY, kDeleteKey, QUAL_SHIFT, false},
      {WINMSG_SYSKEY, kBackspaceKey, QUAL_CONTROL, false},
      {WINMSG_SYSKEY, kDeleteKey, QUAL_COMMAND, true},
      {WINMSG_KEY, kDeleteKey, 0, false},
      {WINMSG_KEY, 'd', 0, false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.key << " " << c.qualifiers);
    WinMsg message{};
    message.window = window->window;
    message.type = c.type;
    message.data = c.key;
    message.qualifiers = c.qualifiers;
    startRecording();
    const uintptr_t answer =
        VLM_ObjectEvent(border, OBJEVENT_WINMSG, OBJTAG_Data, &message, OBJTAG_Window, window, TAG_END);
    const std::vector<std::string> lines = recordedLines();
    EXPECT_EQ(answer, c.deletes ? 1u : 0u);
    if (c.deletes) {
      EXPECT_EQ(lines, std::vector<std::string>{"DELETEOBJECT"});
      ASSERT_EQ(run("Undo"), 1) << errorText();
      selectOnly({border});
    } else {
      EXPECT_TRUE(lines.empty()) << joined(lines);
    }
    EXPECT_EQ(objectsOnPage(), 1);
  }
}

// Through the program: with the crop, rotate and reshape tools a key that
// no row of the tool takes goes to the one selected object, and the
// border's own rows answer it. Delete and Backspace delete the border; a
// shifted Delete is the border's to decline, and nothing happens.
TEST_F(BorderResize, AKeyOnTheWindowReachesTheSelectedBorder) {
  const struct {
    const char *tool;
    uint32_t key;
    uint16_t qualifiers;
    bool deletes;
  } kCases[] = {
      {"CROP", kDeleteKey, 0, true},
      {"ROTATE", kBackspaceKey, 0, true},
      {"RESHAPE", kDeleteKey, 0, true},
      {"CROP", kDeleteKey, QUAL_SHIFT, false},
      {"ROTATE", kBackspaceKey, QUAL_SHIFT, false},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << c.tool << " " << c.key << " " << c.qualifiers);
    ASSERT_EQ(run(std::string("SetToolMode ") + c.tool), 1) << errorText();
    selectOnly({border});
    startRecording();
    send(WINMSG_SYSKEY, 0, 0, c.qualifiers, c.key);
    const std::vector<std::string> lines = recordedLines();
    if (c.deletes) {
      EXPECT_EQ(lines, std::vector<std::string>{"DELETEOBJECT"});
      EXPECT_EQ(objectsOnPage(), 0);
      ASSERT_EQ(run("Undo"), 1) << errorText();
    } else {
      EXPECT_TRUE(lines.empty()) << joined(lines);
    }
    EXPECT_EQ(objectsOnPage(), 1);
  }
}

struct Alert {
  int32_t type = 0, count = 0;
  std::string message, buttons;
};

int32_t recordAlert(int32_t type, const char *message, const char *buttons, void *data) {
  auto *alert = static_cast<Alert *>(data);
  alert->type = type;
  alert->message = message ? message : "";
  alert->buttons = buttons ? buttons : "";
  ++alert->count;
  return 1;
}

// The information alert shows the extension's own texts.
TEST_F(BorderResize, TheInformationAlertShowsTheExtensionsTexts) {
  Alert alert;
  TV_TestSetAlertAnswer(recordAlert, &alert);
  startRecording();
  EXPECT_EQ(VLM_ObjectEvent(border, OBJEVENT_INFO, TAG_END), 1u);
  EXPECT_TRUE(recordedLines().empty());
  EXPECT_EQ(alert.count, 1);
  EXPECT_EQ(alert.type, 1);
  EXPECT_EQ(alert.message.rfind("Border|", 0), 0u) << alert.message;
  EXPECT_EQ(alert.buttons, "^OK");
}

}  // namespace
