// Paths drawn and reshaped as a person does it: the pen and freehand tools,
// the reshape tool's drags of points and handles, the path kind's keys and
// the Path menu with its requesters. The oracle is the command lines
// recorded meanwhile and the paths they left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
using talvenor::vlm::pathSpan;
using talvenor::vlm::PathSpan;

// System keys, which key() sends as WINMSG_SYSKEY. A character such as the space goes as
// WINMSG_KEY instead, so its cases pass false for system.
constexpr uint32_t kKeyEscape = 0x8000001Bu, kKeyDelete = 0x8000007Fu, kKeyUp = 0x80000034u;

// One element of a path: its type with its flags and its coordinates.
struct Element {
  // Holds the flags as well as the type: mask with PATH_TYPEMASK before comparing kinds, and test
  // PATH_SMOOTHJOIN or PATH_RETRACTED2 on the raw value.
  uint16_t type;
  // Pairs of x and y in the path's own coordinates, not the page's; onPage() turns a pair into a
  // place on the page. For a curve the order is first control, second control, end.
  std::vector<COORD> c;
};

// Base of the suites below. A test draws by script or by hand, acts through pointer and key
// messages, then reads the path back as elements or as a string of letters and compares the
// recorded command lines.
class PathTools : public ObjectTool {
 protected:
  // An ASSERT in a helper leaves the helper alone, so a test carries on after a failed tool
  // change, though it is already marked as failed.
  void useTool(const char *name) { ASSERT_EQ(run(std::string("SetToolMode ") + name), 1) << errorText(); }

  // Copies the elements out of the path's bytes, so a list taken before an edit can be compared
  // with one taken after it. A path with no bytes gives an empty list.
  static std::vector<Element> elementsOf(Object *object) {
    std::vector<Element> out;
    const PathSpan span = pathSpan(reinterpret_cast<PathObj *>(object)->path);
    // wholePathElement() is asked before an element is read, so the walk stops at a cut-off last
    // element instead of reading past the end of the span.
    for (const uint8_t *at = span.begin; at && at < span.end && wholePathElement(at, span.end);
         at = nextPathElement(at, span.end)) {
      Element e{pathElementType(at), {}};
      const uint32_t size = pathElementSize(e.type);
      // An element is a four-byte head followed by coordinates of four bytes each: a curve's six
      // coordinates make 28 bytes, and (28 - 4) / 4 gives the six back. The test of size > 4 comes
      // first because the subtraction is unsigned and would wrap for a smaller size.
      for (uint32_t i = 0; size > 4 && i < (size - 4) / 4; ++i) e.c.push_back(pathCoord(at, i));
      out.push_back(e);
    }
    return out;
  }
  // The element types as letters: M, L, C, Z (closepath), Q (closecurve),
  // a star after a smooth join.
  static std::string shapeOf(Object *object) {
    std::string shape;
    for (const Element &e : elementsOf(object)) {
      // Indexed by the masked type, with a question mark for the values that have no letter here.
      // The bound of 8 also keeps the string's closing zero out of the result.
      const char letters[] = "?MLC??ZQ";
      const uint16_t kind = e.type & PATH_TYPEMASK;
      shape += kind < 8 ? letters[kind] : '?';
      if (e.type & PATH_SMOOTHJOIN) shape += '*';
    }
    return shape;
  }
  std::vector<Object *> pathsOnPage() {
    std::vector<Object *> paths;
    // Walks the page's own object list, so the result is in list order. newestPath() relies on
    // this and takes the last entry for the path just drawn.
    for (void *node = TV_FirstNode(get_obhlisthandle(page1)); node; node = TV_NextNode(node))
      if (static_cast<Object *>(node)->kind == KIND_PATH) paths.push_back(static_cast<Object *>(node));
    return paths;
  }
  Object *newestPath() {
    const auto paths = pathsOnPage();
    return paths.empty() ? nullptr : paths.back();
  }
  // The pointer moves there first, as a hand's does.
  void click(std::pair<int32_t, int32_t> at, uint16_t qualifiers = 0) {
    moveTo(at.first, at.second, qualifiers);
    press(at.first, at.second, qualifiers);
    release(at.first, at.second, qualifiers);
  }
  void key(uint32_t code, uint16_t qualifiers = 0, bool system = true) {
    // The loop is run until idle before returning, so that what the key set off is done when the
    // test looks at the page.
    send(system ? WINMSG_SYSKEY : WINMSG_KEY, 0, 0, qualifiers, code);
    driver::RunUntilIdle();
  }
  // A path object drawn by script from point words in inches, selected
  // alone.
  Object *scriptPath(const std::string &points) {
    // The frame starts as a single point at (1, 1) and AddPoint supplies the geometry. The new
    // object's number has to be read from the result before the next command runs. A failure gives
    // nullptr, which callers assert on.
    if (run("CreatePath 1 1 1 1") != 1) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (!object || run("AddPoint " + points + " OBJECTID " + idOf(object)) != 1) return nullptr;
    // Each call replaces the selection: after two calls the second path alone is selected, and a
    // test that needs both selects them itself.
    selectOnly({object});
    return object;
  }
  // Where a point of a path object's path shows on the page.
  static std::pair<COORD, COORD> onPage(Object *object, COORD x, COORD y) {
    // The map belongs to the caller and is freed here. When there is none, the coordinates are
    // returned as they came in.
    TM2D *map = talvenor::vlm::pathReshapeMap(object);
    COORD px = x, py = y;
    if (map) {
      TV_ApplyTM2D(map, &px, &py, x, y);
      TV_FreeTM2D(map);
    }
    return {px, py};
  }
  // For pressing on a point where it is drawn, even when the path's own coordinates are no longer
  // those of the page.
  std::pair<int32_t, int32_t> pixelOfPoint(Object *object, COORD x, COORD y) {
    const auto [px, py] = onPage(object, x, y);
    return pixelOf(px, py);
  }
  // Searching backwards from position 0 can match only at the very start, so a long line isn't
  // scanned for the head.
  static bool startsWith(const std::string &line, const std::string &head) { return line.rfind(head, 0) == 0; }
  static size_t countStarting(const std::vector<std::string> &lines, const std::string &head) {
    size_t n = 0;
    for (const std::string &line : lines) n += startsWith(line, head);
    return n;
  }

 public:
  // What a table of cases drives: the person's hand.
  struct Hand {
    // The case tables' functions stand outside the fixture and can't call its protected helpers.
    // Being nested, Hand may, and it passes the calls on.
    PathTools &t;
    void click(std::pair<int32_t, int32_t> at, uint16_t qualifiers = 0) { t.click(at, qualifiers); }
    void moveTo(std::pair<int32_t, int32_t> at) { t.moveTo(at.first, at.second); }
    void drag(std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to, uint16_t qualifiers = 0) {
      // The drag goes by way of the midpoint, so the tool gets a place between the press and the
      // end and not just a jump.
      t.dragThrough({from, {(from.first + to.first) / 2, (from.second + to.second) / 2}, to}, qualifiers);
    }
    void key(uint32_t code, bool system = true) { t.key(code, 0, system); }
  };
};

// ------------------------------------------------------------------ pen

using Place = std::pair<int32_t, int32_t>;

struct PenCase {
  // A plain function pointer, so the lambdas of the table can capture nothing: all a case may use
  // is the hand and the three places it is given.
  const char *name;
  // The person's actions, given the three places a, b and c in pixels.
  void (*act)(PathTools::Hand &hand, Place a, Place b, Place c);
  const char *shape;  // of the new path; "" for none
};

class PenDrawing : public PathTools, public ::testing::WithParamInterface<PenCase> {};

TEST_P(PenDrawing, MakesThePathItsClicksAndDragsDescribe) {
  useTool("PEN");
  // Counted before the hand acts, so that both outcomes are measured as a change: one path more,
  // or none.
  const size_t before = pathsOnPage().size();
  // The places are the corners of a right angle with legs of one inch, far enough apart that no
  // click falls on the start by accident.
  const Place a = pixelOf(kInch, kInch), b = pixelOf(2 * kInch, kInch), c = pixelOf(2 * kInch, 2 * kInch);
  Hand hand{*this};
  GetParam().act(hand, a, b, c);
  const std::string shape = GetParam().shape;
  // A case that should draw nothing has no path to read; newestPath() would give nullptr or some
  // older path, so the count is all that is checked.
  if (shape.empty()) {
    EXPECT_EQ(pathsOnPage().size(), before);
    return;
  }
  ASSERT_EQ(pathsOnPage().size(), before + 1);
  EXPECT_EQ(shapeOf(newestPath()), shape);
}

// clang-format off
const PenCase kPenCases[] = {
    {"ThreeClicksThenEscapeMakeAMoveAndTwoLines",
     [](PathTools::Hand &h, Place a, Place b, Place c) { h.click(a), h.click(b), h.click(c), h.key(kKeyEscape); },
     "MLL"},
    {"SpaceFinishesToo",
     [](PathTools::Hand &h, Place a, Place b, Place) { h.click(a), h.click(b), h.key(' ', false); }, "ML"},
    {"OneClickThenEscapeMakesNothing",
     [](PathTools::Hand &h, Place a, Place, Place) { h.click(a), h.key(kKeyEscape); }, ""},
    {"AClickWithinThreePixelsOfTheStartCloses",
     [](PathTools::Hand &h, Place a, Place b, Place c) {
       h.click(a), h.click(b), h.click(c);
       // Two pixels right of the start and two above it. The click there closes the path with no
       // key pressed, and adds no line of its own: MLLZ, not MLLLZ.
       h.moveTo({a.first + 2, a.second - 2});
       h.click({a.first + 2, a.second - 2});
     }, "MLLZ"},
    {"DraggingANewAnchorMakesASmoothCurve",
     [](PathTools::Hand &h, Place a, Place b, Place c) {
       // The drag from a gives the first control, and the drag from b to c pulls out the handles
       // of the new anchor b. No element is made for c, where the button merely comes up, so one
       // curve is left.
       h.drag(a, {a.first + 20, a.second - 20}), h.moveTo(b), h.drag(b, c), h.key(kKeyEscape);
     }, "MC*"},
    {"AltKeepsTheNewAnchorsHandlesApart",
     [](PathTools::Hand &h, Place a, Place b, Place c) {
       // The same hand as in the case before, with option held during the second drag alone. The
       // one difference in the result is the missing star: the curve's end is no smooth join.
       h.drag(a, {a.first + 20, a.second - 20}), h.moveTo(b), h.drag(b, c, QUAL_OPTION), h.key(kKeyEscape);
     }, "MC"},
    {"AClickAfterACurveStartsALine",
     [](PathTools::Hand &h, Place a, Place b, Place c) {
       // Only a was dragged. The segment from a to b is a curve because a has a handle; b was
       // clicked and has none, so the segment from b to c is a line.
       h.drag(a, {a.first + 20, a.second - 20}), h.click(b), h.click(c), h.key(kKeyEscape);
     }, "MCL"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pen, PenDrawing, ::testing::ValuesIn(kPenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PathTools, APenDragFromTheFirstPointSetsTheCurvesFirstControl) {
  useTool("PEN");
  const auto a = pixelOf(kInch, kInch), r = pixelOf(kInch + kInch / 2, kInch / 2), c = pixelOf(3 * kInch, kInch);
  // The button comes up half an inch right of the start and half an inch above it. That place, not
  // the length of the stroke, should become the first control.
  dragThrough({a, {a.first + 10, a.second - 10}, r});
  moveTo(c.first, c.second);
  click(c);
  key(kKeyEscape);
  Object *path = newestPath();
  ASSERT_NE(path, nullptr);
  const auto elements = elementsOf(path);
  ASSERT_EQ(shapeOf(path), "MC") << "no smooth join";
  // The expected places are worked back from the pixels. A pixel needn't fall exactly on the inch
  // value it was made from, and the tool sees just the pixel.
  const auto rp = layoutOf(r.first, r.second), cp = layoutOf(c.first, c.second);
  const auto c1 = onPage(path, elements[1].c[0], elements[1].c[1]);
  const auto c2 = onPage(path, elements[1].c[2], elements[1].c[3]);
  const auto end = onPage(path, elements[1].c[4], elements[1].c[5]);
  EXPECT_NEAR(c1.first, rp.first, 2) << "the release point";
  EXPECT_NEAR(c1.second, rp.second, 2);
  // Compared exactly, unlike the places from pixels: an anchor clicked without a drag has no
  // handle before it, so both pairs must hold the same numbers.
  EXPECT_EQ(c2, end) << "the second control lies on the end";
  EXPECT_NEAR(end.first, cp.first, 2);
}

// The drawing, its close and the rubber bands' place on the pages are one
// step: one Undo takes the whole path away and Redo brings it back.
TEST_F(PathTools, APenCommitIsOneUndoStepAndGivesTheRefreshBack) {
  useTool("PEN");
  const size_t before = pathsOnPage().size();
  startRecording();
  click(pixelOf(kInch, kInch));
  click(pixelOf(2 * kInch, kInch));
  click(pixelOf(2 * kInch, 2 * kInch));
  key(kKeyEscape);
  const auto lines = recordedLines();
  ASSERT_EQ(pathsOnPage().size(), before + 1);
  // A lower bound, as the test names only some of the lines. What matters is that refresh goes off
  // first, one path is created, and each of the three clicks adds one point.
  ASSERT_GE(lines.size(), 8u) << joined(lines);
  EXPECT_TRUE(startsWith(lines[0], "REFRESH OFF")) << joined(lines);
  EXPECT_EQ(countStarting(lines, "ADDPOINT"), 3u) << joined(lines);
  EXPECT_EQ(countStarting(lines, "CREATEPATH"), 1u) << joined(lines);
  // The drawing turned the refresh off; a count above nought here would mean the window is still
  // suspended after the commit.
  EXPECT_EQ(window->suspension, 0);
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(pathsOnPage().size(), before);
  ASSERT_EQ(run("Redo"), 1) << errorText();
  EXPECT_EQ(pathsOnPage().size(), before + 1);
}

struct ContinueCase {
  const char *name;
  // Says which end of the existing line is pressed: (1, 1) when true, (2, 1) when false.
  bool atStart;
  const char *placement;  // the last word pair of the ADDPOINT line
  const char *shape;
};

class PenContinuing : public PathTools, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(PenContinuing, PressingAnOpenEndAddsToThatPath) {
  Object *open = scriptPath("MOVETO 1 1 LINETO 2 1");
  ASSERT_NE(open, nullptr);
  // scriptPath() leaves the path selected. Without this the test would not show that the pen finds
  // an unselected path by the press on its end, and selects it.
  VLM_ClearSelection(document);
  useTool("PEN");
  const auto end = GetParam().atStart ? pixelOf(kInch, kInch) : pixelOf(2 * kInch, kInch);
  const auto next = pixelOf(2 * kInch, 2 * kInch);
  startRecording();
  // One pixel off in both directions, so the end is recognised near the pointer and not just
  // exactly under it.
  moveTo(end.first + 1, end.second + 1);
  EXPECT_EQ(window->dragstate, 1) << "over the end";
  click(end);
  moveTo(next.first, next.second);
  click(next);
  key(kKeyEscape);
  const auto lines = recordedLines();
  EXPECT_EQ(countStarting(lines, "SELECTOBJECT OBJECTID " + idOf(open) + " REPLACE"), 1u) << joined(lines);
  ASSERT_EQ(countStarting(lines, "ADDPOINT LINETO"), 1u) << joined(lines);
  // The placement must stand in each ADDPOINT line. The shape can't tell the cases apart, as three
  // joined points read MLL whichever end the new one was added to.
  for (const std::string &line : lines)
    if (startsWith(line, "ADDPOINT")) {
      EXPECT_NE(line.find(GetParam().placement), std::string::npos) << line;
    }
  EXPECT_EQ(shapeOf(open), GetParam().shape);
  EXPECT_EQ(countStarting(lines, "CREATEPATH"), 0u);
}

// The case's name becomes part of the test's name, so it must be unique in the table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pen, PenContinuing,
                         ::testing::Values(ContinueCase{"AfterTheLastPoint", false, "AFTER 1", "MLL"},
                                           ContinueCase{"BeforeTheFirstPoint", true, "BEFORE 0", "MLL"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The path continued went away while the pen drew on it: nothing is added
// to whatever else is selected, and the window's refresh comes back.
TEST_F(PathTools, APenCommitThatFailsStillGivesTheRefreshBack) {
  Object *open = scriptPath("MOVETO 1 1 LINETO 2 1");
  Object *other = scriptPath("MOVETO 3 3 LINETO 4 3");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(other, nullptr);
  useTool("PEN");
  const auto end = pixelOf(2 * kInch, kInch), next = pixelOf(2 * kInch, 2 * kInch);
  moveTo(end.first, end.second);
  click(end);
  moveTo(next.first, next.second);
  click(next);
  // The deletion falls between the pen's clicks and the Escape that commits them, while the pen is
  // still drawing on that path.
  ASSERT_EQ(run("DeleteObject OBJECTID " + idOf(open)), 1) << errorText();
  selectOnly({other});
  // Recording starts just before the key, so the lines are those of the commit alone and REFRESH
  // CONTINUE can be expected exactly once.
  startRecording();
  key(kKeyEscape);
  const auto lines = recordedLines();
  EXPECT_EQ(countStarting(lines, "ADDPOINT"), 0u) << joined(lines);
  EXPECT_EQ(countStarting(lines, "REFRESH CONTINUE"), 1u) << joined(lines);
  EXPECT_EQ(window->suspension, 0) << "the window is not left frozen";
  EXPECT_EQ(shapeOf(other), "ML");
}

// Continuing a locked path: what the commands answer decides, the path
// keeps its points and the window's refresh comes back.
TEST_F(PathTools, APenContinuingALockedPathLeavesItAsItWas) {
  Object *open = scriptPath("MOVETO 1 1 LINETO 2 1");
  ASSERT_NE(open, nullptr);
  // Locked before the pen touches it. The clicks still go through as usual, and the outcome is
  // read after Escape.
  ASSERT_EQ(run("Lock OBJECTID " + idOf(open)), 1) << errorText();
  VLM_ClearSelection(document);
  useTool("PEN");
  const auto end = pixelOf(2 * kInch, kInch), next = pixelOf(2 * kInch, 2 * kInch);
  moveTo(end.first, end.second);
  click(end);
  click(next);
  startRecording();
  key(kKeyEscape);
  const auto lines = recordedLines();
  EXPECT_EQ(countStarting(lines, "REFRESH CONTINUE"), 1u) << joined(lines);
  EXPECT_EQ(window->suspension, 0);
  EXPECT_EQ(shapeOf(open), "ML") << joined(lines);
}

// ------------------------------------------------------------- freehand

TEST_F(PathTools, AFreehandClickMakesAPathOfOneMove) {
  useTool("FREEHAND");
  const size_t before = pathsOnPage().size();
  click(pixelOf(kInch, kInch));
  ASSERT_EQ(pathsOnPage().size(), before + 1);
  // Unlike the pen, where a single click and Escape leave nothing, a freehand click without
  // movement leaves a path with its starting point.
  EXPECT_EQ(shapeOf(newestPath()), "M");
}

TEST_F(PathTools, AFreehandStrokeIsSmoothedIntoCurves) {
  useTool("FREEHAND");
  // A quarter of a circle: every step right and down, never in a line.
  const auto a = pixelOf(kInch, kInch);
  std::vector<std::pair<int32_t, int32_t>> stroke;
  // The angle runs from nought to a quarter turn, since 30 * pi / 60 is pi / 2. With a radius of
  // 100 pixels, step 15 lies 71 right and 29 down of the start, and the last step 100 right and
  // 100 down.
  for (int i = 0; i <= 30; ++i) {
    const double t = i * 3.14159265358979 / 60;
    stroke.push_back({a.first + static_cast<int32_t>(std::lround(100 * std::sin(t))),
                      a.second + static_cast<int32_t>(std::lround(100 * (1 - std::cos(t))))});
  }
  dragThrough(stroke);
  Object *path = newestPath();
  ASSERT_NE(path, nullptr);
  const std::string shape = shapeOf(path);
  ASSERT_FALSE(shape.empty());
  EXPECT_EQ(shape[0], 'M');
  EXPECT_NE(shape.find('C'), std::string::npos) << shape;
  EXPECT_EQ(shape.find('L'), std::string::npos) << shape;
  // Thirty-one places went in. Four characters at most leave room for MC or MC*C, but not for a
  // curve per step.
  EXPECT_LT(shape.size(), 5u) << "a run of points heading one way becomes one curve";
}

// Twenty thousand pointer moves make one path, and the stroke is one undo
// step.
TEST_F(PathTools, ALongFreehandStrokeIsOnePath) {
  useTool("FREEHAND");
  const size_t before = pathsOnPage().size();
  const auto a = pixelOf(kInch, kInch);
  send(WINMSG_BUTTONDOWN, a.first, a.second);
  // The moves sweep rows of 200 pixels, each one pixel lower: step 199 is at (199, 0), step 200
  // back at (0, 1). The last, 19999, is at (199, 99), where the button then comes up.
  for (int i = 1; i < 20000; ++i) send(WINMSG_MOUSEMOVE, a.first + (i % 200), a.second + (i / 200));
  send(WINMSG_BUTTONUP, a.first + 199, a.second + 99);
  driver::RunUntilIdle();
  ASSERT_EQ(pathsOnPage().size(), before + 1);
  EXPECT_EQ(shapeOf(newestPath())[0], 'M');
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(pathsOnPage().size(), before);
}

// --------------------------------------------------------------- reshape

class Reshaping : public PathTools {
 protected:
  // A smooth point at (2, 1) between two curves; its handles 0.5 inch to
  // either side.
  Object *smoothPath() {
    // The first curve brings the handle (1.5, 1) to the point (2, 1) and the second leaves by
    // (2.5, 1). The three lie on one line, as a smooth join needs.
    Object *path = scriptPath("MOVETO 1 2 CURVETO 1 1.5 1.5 1 2 1 SMOOTHJOIN CURVETO 2.5 1 3 1.5 3 2");
    if (path) {
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
      // returning a pointer can't do. The star follows the first curve because the flag sits on
      // the element that ends at the point.
      EXPECT_EQ(shapeOf(path), "MC*C");
    }
    return path;
  }
  // The middle point selected by a click on it with the reshape tool.
  void selectMiddle(Object *path) {
    // Leaves the reshape tool in use as well as the point selected; dragIncoming() relies on this
    // and chooses no tool itself.
    useTool("RESHAPE");
    const auto e = elementsOf(path);
    click(pixelOfPoint(path, e[1].c[4], e[1].c[5]));
  }
  // The press on the incoming handle of the middle point, dragged by the
  // pixels given, the lines recorded meanwhile.
  std::vector<std::string> dragIncoming(Object *path, int32_t dx, int32_t dy, uint16_t qualifiers) {
    // The handle is found from the path as it is now, by the second control of the curve that ends
    // at the middle point. Recording starts after the selecting click, so that click's commands
    // are not among the lines returned.
    const auto e = elementsOf(path);
    const auto h = pixelOfPoint(path, e[1].c[2], e[1].c[3]);
    startRecording();
    dragThrough({h, {h.first + dx / 2, h.second + dy / 2}, {h.first + dx, h.second + dy}}, qualifiers);
    return recordedLines();
  }
};

struct HandleCase {
  const char *name;
  uint16_t qualifiers;
  // The word looked for in the last recorded line, which tells how the point joins its curves
  // after the drag.
  const char *join;
  bool outgoingTurns;  // the outgoing handle moved
  bool exactMirror;    // it mirrors the incoming one
};

class HandleDrag : public Reshaping, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(HandleDrag, TheIncomingHandleOfASmoothPointTurnsTheOutgoingOne) {
  Object *path = smoothPath();
  ASSERT_NE(path, nullptr);
  selectMiddle(path);
  const auto before = elementsOf(path);
  // The incoming handle pointed straight left; pulled 20 pixels left and 30 up it slants, so an
  // outgoing handle that follows must now point right and down.
  const auto lines = dragIncoming(path, -20, -30, GetParam().qualifiers);
  ASSERT_EQ(countStarting(lines, "EDITPOINT"), 1u) << joined(lines);
  EXPECT_NE(lines.back().find(GetParam().join), std::string::npos) << lines.back();
  const auto after = elementsOf(path);
  ASSERT_EQ(after.size(), 3u);
  const double ax = after[1].c[4], ay = after[1].c[5];
  // Both handles are taken as vectors from their common anchor, so the comparisons below don't
  // depend on where the path lies within its frame.
  const double inx = after[1].c[2] - ax, iny = after[1].c[3] - ay;
  const double outx = after[2].c[0] - ax, outy = after[2].c[1] - ay;
  EXPECT_NE(after[1].c[2], before[1].c[2]) << "the incoming handle follows the drag";
  if (!GetParam().outgoingTurns) {
    // The path moves inside its frame as the frame follows it: the handle
    // is compared from its anchor.
    EXPECT_EQ(outx, double(before[2].c[0]) - before[1].c[4]);
    EXPECT_EQ(outy, double(before[2].c[1]) - before[1].c[5]);
    return;
  }
  // Opposite directions: the cross product is nought beside the lengths.
  const double in = std::hypot(inx, iny), out = std::hypot(outx, outy);
  // The cross product over both lengths is the sine of the angle between the handles; 0.01 allows
  // a little over half a degree.
  EXPECT_LT(std::abs(inx * outy - iny * outx) / (in * out), 0.01);
  // The cross product is also nought for two handles pointing the same way. The negative dot
  // product rules that out.
  EXPECT_LT(inx * outx + iny * outy, 0);
  const double oldOut = std::hypot(double(before[2].c[0]) - before[1].c[4], double(before[2].c[1]) - before[1].c[5]);
  if (GetParam().exactMirror) {
    EXPECT_NEAR(out, in, 2);
  } else {
    EXPECT_NEAR(out, oldOut, oldOut / 100) << "keeps its length";
  }
}

// Plain turns the opposite handle and keeps its length, control gives it the dragged handle's
// length too, and option leaves it alone and makes the point a corner.
INSTANTIATE_TEST_SUITE_P(Reshape, HandleDrag,
                         ::testing::Values(HandleCase{"Plain", 0, "SMOOTHJOIN", true, false},
                                           HandleCase{"ControlMirrors", QUAL_CONTROL, "SMOOTHJOIN", true, true},
                                           HandleCase{"AltMakesACorner", QUAL_OPTION, "CORNERJOIN", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Reshaping, AHandleDroppedOnItsAnchorIsRemoved) {
  Object *path = smoothPath();
  ASSERT_NE(path, nullptr);
  selectMiddle(path);
  const auto e = elementsOf(path);
  const auto h = pixelOfPoint(path, e[1].c[2], e[1].c[3]);
  const auto anchor = pixelOfPoint(path, e[1].c[4], e[1].c[5]);
  startRecording();
  // Dropped one pixel beside the anchor, so the test also shows that the drop need not hit it
  // exactly.
  dragThrough({h, {(h.first + anchor.first) / 2, (h.second + anchor.second) / 2}, {anchor.first + 1, anchor.second}});
  const auto lines = recordedLines();
  ASSERT_EQ(countStarting(lines, "EDITPOINT"), 1u) << joined(lines);
  EXPECT_NE(lines.back().find("CONTROLBEFORE REMOVE"), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find("CONTROLAFTER REMOVE"), std::string::npos) << "the opposite handle was turned";
  const auto after = elementsOf(path);
  // The flag for the second control is on the curve that ends at the anchor, as the incoming
  // handle is that curve's second control.
  EXPECT_TRUE(after[1].type & PATH_RETRACTED2) << shapeOf(path);
}

TEST_F(Reshaping, APointDragMovesEverySelectedPointInOneCommand) {
  Object *path = scriptPath("MOVETO 1 1 LINETO 2 1 LINETO 2 2 LINETO 1 2");
  ASSERT_NE(path, nullptr);
  useTool("RESHAPE");
  const auto p2 = pixelOf(2 * kInch, 2 * kInch);
  // The range takes in the points at (2, 1) and (2, 2) and leaves out the two at x = 1. The parts
  // are counted afterwards, so a wrong selection is not mistaken for a wrong drag.
  ASSERT_EQ(run("SelectObject RANGE 1.9 0.9 2.1 2.1 REPLACE"), 1) << errorText();
  OBEntry *entry = VLM_FindObjectInOBList(document->selection, path);
  ASSERT_NE(entry, nullptr);
  size_t points = 0;
  for (OBPart *part = VLM_FirstPart(entry, OBPART_POINT); part; part = VLM_NextPart(part)) ++points;
  ASSERT_EQ(points, 2u);
  startRecording();
  dragThrough({p2, {p2.first + 5, p2.second}, {p2.first + 20, p2.second + 10}});
  const auto lines = recordedLines();
  // One line for two points: the move is a single command with an offset, not one command for each
  // point.
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_TRUE(startsWith(lines[0], "MOVEPOINT OFFSET")) << lines[0];
  const auto e = elementsOf(path);
  const auto moved1 = onPage(path, e[1].c[0], e[1].c[1]), moved2 = onPage(path, e[2].c[0], e[2].c[1]);
  const auto still = onPage(path, e[0].c[0], e[0].c[1]);
  // Both points started at x = 2 inches, so taking that away leaves how far each has moved, and
  // the two must agree exactly.
  EXPECT_EQ(moved1.first - 2 * kInch, moved2.first - 2 * kInch) << "both by the same offset";
  EXPECT_GT(moved1.first, 2 * kInch);
  EXPECT_EQ(still.first, kInch);
}

TEST_F(Reshaping, ADragOfThreePixelsOrLessChangesNothing) {
  Object *path = scriptPath("MOVETO 1 1 LINETO 2 1");
  ASSERT_NE(path, nullptr);
  useTool("RESHAPE");
  const auto p = pixelOf(2 * kInch, kInch);
  // Selects the point before recording starts, so the empty list below speaks for the drag alone.
  click(p);
  startRecording();
  // Three pixels on each axis, the largest movement that still counts as none.
  dragThrough({p, {p.first + 3, p.second - 3}});
  EXPECT_TRUE(recordedLines().empty());
}

// A script run during the drag took the points away: the drag ends when
// the mouse next moves, and nothing is issued.
TEST_F(Reshaping, ADragOnPointsAScriptDeletedEndsWithoutACommand) {
  Object *path = scriptPath("MOVETO 1 1 LINETO 2 1 LINETO 2 2");
  ASSERT_NE(path, nullptr);
  useTool("RESHAPE");
  const auto p = pixelOf(2 * kInch, kInch);
  click(p);
  press(p.first, p.second);
  moveTo(p.first + 10, p.second + 10);
  // Works on the point the click selected, while the button is still down from the press and the
  // drag has already moved ten pixels.
  ASSERT_EQ(run("DeletePoint"), 1) << errorText();
  ASSERT_EQ(shapeOf(path), "ML") << "the point went";
  // Started after the script's own command, so DELETEPOINT is not among the lines and a MOVEPOINT
  // could come only from the drag.
  startRecording();
  moveTo(p.first + 20, p.second + 20);
  release(p.first + 20, p.second + 20);
  const auto lines = recordedLines();
  EXPECT_EQ(countStarting(lines, "MOVEPOINT"), 0u) << joined(lines);
  EXPECT_LT(window->mousemode, 100) << "the drag ended";
}

TEST_F(Reshaping, OptionOnNothingCreatesAPointNearThePress) {
  Object *path = scriptPath("MOVETO 1 1 LINETO 3 1");
  ASSERT_NE(path, nullptr);
  useTool("RESHAPE");
  startRecording();
  // Halfway along the line and an inch from either end, so there is no point to press. The new
  // point splits the line, and ML becomes MLL.
  click(pixelOf(2 * kInch, kInch), QUAL_OPTION);
  const auto lines = recordedLines();
  EXPECT_EQ(countStarting(lines, "CREATEPOINT NEAR"), 1u) << joined(lines);
  EXPECT_EQ(shapeOf(path), "MLL");
}

// ---------------------------------------------------------- frame resize

// Lines write coordinates to a ten-thousandth of an inch; a path's
// content scale is kept to a tenth of a per cent, which puts a point of a
// 3-inch frame within 0.003 inch of where the frame puts it.
constexpr COORD kWritten = kInch / 10000 + 1;
constexpr COORD kScaled = 3 * kInch / 1000 + kWritten;

// The frame's handle at a point of the frame (inches) dragged by pixels
// with the object tool; shift held all along when asked.
struct FrameCase {
  const char *name;
  double handle[2];
  int32_t dx, dy;
  uint16_t qualifiers;
  // Which edges follow the mouse: left, top, right, bottom.
  bool moves[4];
  // Set for a corner dragged with shift. The bottom edge then follows from the width and not from
  // the mouse, so the test checks the ratio in its place.
  bool proportional;
};

class FrameResize : public PathTools, public ::testing::WithParamInterface<FrameCase> {
 protected:
  // The line's corners read back as the path's own coordinates.
  std::vector<COORD> cornersOf(Object *path, const std::string &line) {
    std::vector<std::string> words;
    for (size_t at = 0, end; at < line.size(); at = end + 1) {
      end = line.find(' ', at);
      // Without this the last word would end at npos, and end + 1 would wrap to 0 and start the
      // line again for ever.
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(at, end - at));
    }
    std::vector<COORD> corners;
    // Words 0 and 1 are EDITPATH and POSITION; words 2 to 5 are left, top, right and bottom. Even
    // places are read as horizontal and odd ones as vertical. A shorter line gives fewer than four
    // values, so callers check the size before they index.
    for (size_t i = 2; i < 6 && i < words.size(); ++i)
      corners.push_back(i % 2 == 0 ? VLM_AtoObjectHC(path, words[i].c_str(), nullptr, nullptr)
                                   : VLM_AtoObjectVC(path, words[i].c_str(), nullptr, nullptr));
    return corners;
  }
  // Takes the handle's place in page coordinates and the movement in pixels. It checks that the
  // drag let go of the window, and returns the lines the drag issued.
  std::vector<std::string> dragHandle(COORD x, COORD y, int32_t dx, int32_t dy, uint16_t qualifiers) {
    const auto p = pixelOf(x, y);
    startRecording();
    dragThrough({p, {p.first + dx / 2, p.second + dy / 2}, {p.first + dx, p.second + dy}}, qualifiers);
    EXPECT_EQ(window->dragcallback, nullptr) << "the drag ended";
    return recordedLines();
  }
};

// A path of two lines whose frame runs from (1, 1) to (3, 2) inches.
TEST_P(FrameResize, AHandleOfThePathsFrameResizesItAndItsPoints) {
  const FrameCase &c = GetParam();
  Object *path = scriptPath("MOVETO 1 1 LINETO 3 1 LINETO 3 2");
  ASSERT_NE(path, nullptr);
  useTool("OBJECT");
  const COORD hx = static_cast<COORD>(c.handle[0] * kInch), hy = static_cast<COORD>(c.handle[1] * kInch);
  const auto lines = dragHandle(hx, hy, c.dx, c.dy, c.qualifiers);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_TRUE(startsWith(lines[0], "EDITPATH POSITION ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ADJUST SCALECONTENT")) << lines[0];
  const auto got = cornersOf(path, lines[0]);
  ASSERT_EQ(got.size(), 4u) << lines[0];
  const auto start = pixelOf(hx, hy);
  // Where the mouse ended, worked out from the pixel pressed plus the movement. The handle's inch
  // value may lie a little beside that pixel, and an edge that moves follows the mouse.
  const auto [mx, my] = layoutOf(start.first + c.dx, start.second + c.dy);
  // Both arrays are in the order left, top, right, bottom, the same as moves and the corners read
  // from the line.
  const COORD was[4] = {kInch, kInch, 3 * kInch, 2 * kInch}, mouse[4] = {mx, my, mx, my};
  for (int edge = 0; edge < 4; ++edge) {
    if (c.proportional && edge == 3) continue;
    EXPECT_NEAR(got[edge], c.moves[edge] ? mouse[edge] : was[edge], kWritten) << c.name << ", edge " << edge;
  }
  if (c.proportional) {
    // The frame was 2 inches wide and 1 high, so the ratio has to stay 2, here within one per
    // cent.
    EXPECT_NEAR(double(got[2] - got[0]) / double(got[3] - got[1]), 2.0, 0.02) << lines[0];
  }
  // The far corner's point went with the frame.
  const auto e = elementsOf(path);
  ASSERT_EQ(e.size(), 3u);
  const auto corner = onPage(path, e[2].c[0], e[2].c[1]);
  EXPECT_NEAR(corner.first, got[2], kScaled);
  EXPECT_NEAR(corner.second, got[3], kScaled);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Path, FrameResize, ::testing::Values(
    FrameCase{"BottomRightCorner", {3, 2}, 40, 20, 0, {false, false, true, true}, false},
    FrameCase{"TopLeftCorner", {1, 1}, -20, -30, 0, {true, true, false, false}, false},
    FrameCase{"RightMiddleMovesOnlyItsEdge", {3, 1.5}, 40, 30, 0, {false, false, true, false}, false},
    FrameCase{"ShiftKeepsACornersProportions", {3, 2}, 40, 8, QUAL_SHIFT, {false, false, true, false}, true},
    FrameCase{"ShiftLeavesAMiddleAlone", {2, 2}, 30, 25, QUAL_SHIFT, {false, false, false, true}, false}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// A framed path keeps its content apart from its frame: the resize
// stretches the content with the frame all the same.
TEST_F(FrameResize, AFramedPathsContentIsStretchedWithItsFrame) {
  // Created with its frame given outright, as scriptPath() has no way to ask for FRAMED. The flag
  // is checked below so that the test can't pass on an ordinary path.
  ASSERT_EQ(run("CreatePath 1 1 3 3 FRAMED"), 1) << errorText();
  Object *path = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(run("AddPoint MOVETO 1 1 LINETO 3 3 OBJECTID " + idOf(path)), 1) << errorText();
  ASSERT_TRUE(path->flags & OBFLAG_FRAMED);
  selectOnly({path});
  useTool("OBJECT");
  const auto lines = dragHandle(3 * kInch, 3 * kInch, 40, 40, 0);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto got = cornersOf(path, lines[0]);
  ASSERT_EQ(got.size(), 4u) << lines[0];
  const auto e = elementsOf(path);
  ASSERT_EQ(e.size(), 2u);
  const auto end = onPage(path, e[1].c[0], e[1].c[1]);
  EXPECT_GT(got[2], 3 * kInch);
  EXPECT_NEAR(end.first, got[2], kScaled) << "the content's far point is at the new corner";
  EXPECT_NEAR(end.second, got[3], kScaled);
}

TEST_F(FrameResize, ADragOfTwoPixelsASecondButtonOrAnAbortIssuesNothing) {
  Object *path = scriptPath("MOVETO 1 1 LINETO 3 2");
  ASSERT_NE(path, nullptr);
  useTool("OBJECT");
  EXPECT_TRUE(dragHandle(3 * kInch, 2 * kInch, 2, -2, 0).empty());
  const auto p = pixelOf(3 * kInch, 2 * kInch);
  // Two ways to end a drag halfway: another button press and the abort message. Each round starts
  // a fresh drag from the same corner, which is still in place because the round before changed
  // nothing.
  for (uint16_t ending : {uint16_t{WINMSG_BUTTONDOWN}, uint16_t{WINMSG_DRAGABORT}}) {
    startRecording();
    press(p.first, p.second);
    ASSERT_EQ(window->dragcallback, Rresize_path) << ending;
    moveTo(p.first + 30, p.second + 30);
    send(ending, p.first + 30, p.second + 30);
    // The button still comes up after the drag has been broken off. This release must not finish
    // the resize after all.
    release(p.first + 30, p.second + 30);
    EXPECT_EQ(window->dragcallback, nullptr) << ending;
    EXPECT_TRUE(recordedLines().empty()) << ending;
  }
  // The handles answer the resize of several objects too.
  const auto from = layoutOf(p.first - 3, p.second - 3), to = layoutOf(p.first + 3, p.second + 3);
  // Goes in as the area to search, three pixels to each side of the corner (3, 2), and is
  // overwritten with the answer, the anchor and the corner grabbed. The values expected below also
  // show that the drags above left the frame as it was.
  CBBox pick{from.first, from.second, to.first, to.second};
  TM2D *parent = VLM_CreateObjectParentTM2D(path);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(VLM_ObjectEvent(path, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &pick, TAG_END), 6u);
  TV_FreeTM2D(parent);
  EXPECT_EQ(pick.left, kInch) << "the anchor, then the grabbed corner";
  EXPECT_EQ(pick.top, kInch);
  EXPECT_EQ(pick.right, 3 * kInch);
  EXPECT_EQ(pick.bottom, 2 * kInch);
}

// ------------------------------------------------------------------ keys

TEST_F(PathTools, TheKeysOfAPathRunTheirRowsAndOnlyThose) {
  Object *path = scriptPath("MOVETO 1 1 LINETO 2 1 LINETO 2 2");
  ASSERT_NE(path, nullptr);
  struct {
    uint32_t key;
    uint16_t qualifiers;
    // What the event returns: 1 for a key the path acts on, 0 for one it leaves. A row that
    // expects 0 has no line, and then nothing at all may be recorded.
    uintptr_t answer;
    const char *line;
  } cases[] = {
      {kKeyDelete, QUAL_SHIFT, 0, nullptr},   {kKeyDelete, QUAL_OPTION, 0, nullptr},
      {kKeyDelete, QUAL_CONTROL, 0, nullptr}, {kKeyUp, QUAL_OPTION, 1, "SELECTPOINT NEXT"},
      {kKeyUp, QUAL_SHIFT, 1, "NUDGEPOINT"},  {kKeyDelete, 0, 1, "DELETEPOINT"},
  };
  // Plain delete is the last row because it removes points; the rows before it still work on the
  // whole path.
  for (const auto &c : cases) {
    // The message goes straight to the object and not through the window, as the test needs the
    // object's own answer to it.
    WinMsg message{};
    message.type = WINMSG_SYSKEY;
    message.data = c.key;
    message.qualifiers = c.qualifiers;
    startRecording();
    EXPECT_EQ(VLM_ObjectEvent(path, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END), c.answer)
        << c.key << " " << c.qualifiers;
    const auto lines = recordedLines();
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << joined(lines);
      continue;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines[0], c.line)) << lines[0];
  }
}

// ---------------------------------------------------------- menu items

class PathMenu : public PathTools {
 protected:
  void TearDown() override {
    // The hook holds a pointer to this fixture's user, so it is taken out before the fixture goes
    // away and a later test could open a requester.
    TV_TestSetRequesterHook(nullptr, nullptr);
    PathTools::TearDown();
  }
  // Files the reaction under the requester's number; a second call with the same number replaces
  // the first. It must come before the item is run, as the requester is answered while the item's
  // call is still going on.
  void answer(uint16_t id, std::function<void(WindowHandle *)> part) {
    user.parts[id] = std::move(part);
    TV_TestSetRequesterHook(answerRequester, &user);
  }
  RequesterUser user;
};

TEST_F(PathMenu, FlattenSendsTheDefaultToleranceAsTyped) {
  Object *path = scriptPath("MOVETO 1 1 CURVETO 1 2 3 2 3 1");
  ASSERT_NE(path, nullptr);
  useTool("OBJECT");
  answer(1149, [](WindowHandle *r) { clickRequesterControl(r, 1); });
  startRecording();
  Rflatten_path();
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // Only the beginning and the final per cent sign are fixed, so the test doesn't depend on
  // whether decimals are written between them.
  EXPECT_TRUE(startsWith(lines[0], "FLATTENPATH TOLERANCE 50")) << lines[0];
  EXPECT_EQ(lines[0].back(), '%') << lines[0];
  EXPECT_EQ(shapeOf(path).find('C'), std::string::npos) << shapeOf(path);
}

TEST_F(PathMenu, ConvertWithTheBoxOffRunsOnlyTheConversionAndRemembersIt) {
  ASSERT_NE(drawBox("1 1 2 2"), nullptr);
  selectOnly({static_cast<Object *>(TV_FirstNode(get_obhlisthandle(page1)))});
  useTool("OBJECT");
  // Set outright, so that the box starts on whatever an earlier test left in the shared
  // preferences.
  gd->converttopathoption = 1;
  bool startedOn = false;
  answer(3177, [&](WindowHandle *r) {
    startedOn = TV_GetReqObjAttr(r, 10, CTRLATTR_State) != 0;
    TV_SetReqObjAttr(r, 10, CTRLATTR_State, 0, TAG_END);
    clickRequesterControl(r, 1);
  });
  startRecording();
  Rconvert_to_path();
  const auto lines = recordedLines();
  EXPECT_TRUE(startedOn);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // The whole line is compared, not just its beginning: with the box off there is one command and
  // it carries no further words.
  EXPECT_EQ(lines[0], "CONVERTTOPATH");
  EXPECT_EQ(gd->converttopathoption, 0);
  // Opened a second time just to read the box, and left by another button than the one that
  // converts.
  answer(3177, [&](WindowHandle *r) {
    startedOn = TV_GetReqObjAttr(r, 10, CTRLATTR_State) != 0;
    clickRequesterControl(r, 2);
  });
  Rconvert_to_path();
  EXPECT_FALSE(startedOn) << "the box remembers it was off";
}

TEST_F(PathMenu, TheItemsAskForASelection) {
  VLM_ClearSelection(document);
  useTool("OBJECT");
  startRecording();
  // Each item is called with nothing selected. It must neither record a command nor get as far as
  // opening a requester.
  for (void (*item)(void) : {Rmerge_paths, Rsmooth_path, Rreverse_path, Rpathmath_or, Rpathmath_and, Rpathmath_xor,
                             Rpathmath_sub, Rflatten_path, Rconvert_to_path})
    item();
  EXPECT_TRUE(recordedLines().empty());
  EXPECT_TRUE(user.opened.empty());
}

TEST_F(PathMenu, TheBooleanItemsRunTheirCommands) {
  // The two triangles overlap in the one with corners (2, 2), (3, 2) and (3, 3), so the union has
  // something to join.
  Object *a = scriptPath("MOVETO 1 1 LINETO 3 1 LINETO 3 3 CLOSEPATH");
  Object *b = scriptPath("MOVETO 2 2 LINETO 4 2 LINETO 4 4 CLOSEPATH");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  selectOnly({a, b});
  useTool("OBJECT");
  startRecording();
  Rpathmath_or();
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "ORPATHS");
  EXPECT_EQ(pathsOnPage().size(), 1u) << "the union takes the two places";
}

// ---------------------------------------------------------- the palette

TEST_F(PathTools, TheReshapePageShowsOneSelectedPointAndEmptiesItForSeveral) {
  Object *path = scriptPath("MOVETO 1 1 CURVETO 1 2 2 2 2 1 CLOSEPATH");
  ASSERT_NE(path, nullptr);
  WindowHandle *palette = talvenor::vlm::windows::editpaletteWindow();
  if (!palette) GTEST_SKIP() << "no edit palette";
  // The selection entry is looked up anew on each call because SelectObject REPLACE changes the
  // selection between them. The fields are filled by this event, so it must be called again before
  // they are read.
  auto show = [&] {
    OBEntry *entry = VLM_FindObjectInOBList(document->selection, path);
    return VLM_ObjectEvent(path, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette, OBJTAG_Mode, uintptr_t{TOOL_RESHAPE},
                           OBJTAG_Data, entry, TAG_END);
  };
  // A control without a text reads as an empty string, so the tests for empty fields also hold for
  // one that was never set.
  auto field = [&](uint16_t id) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, id, CTRLATTR_String));
    return std::string(text ? text : "");
  };
  auto disabled = [&](uint16_t id) { return TV_GetReqObjAttr(palette, id, CTRLATTR_Disabled) != 0; };
  // The curve's end alone: its anchor and the control before it; nothing
  // follows it but the closing.
  ASSERT_EQ(run("SelectObject RANGE 1.9 0.9 2.1 1.1 REPLACE"), 1) << errorText();
  ASSERT_EQ(show(), 1u);
  EXPECT_EQ(talvenor::vlm::windows::editpalettePage(), 3033);
  EXPECT_FALSE(field(10).empty());
  EXPECT_FALSE(field(12).empty());
  EXPECT_FALSE(field(14).empty()) << "the curve's second control";
  EXPECT_FALSE(disabled(15));
  EXPECT_TRUE(field(18).empty());
  EXPECT_TRUE(disabled(18));
  EXPECT_FALSE(disabled(52));
  EXPECT_FALSE(disabled(61));
  // Both points: every field empty and disabled, delete and split enabled.
  ASSERT_EQ(run("SelectObject RANGE 0.9 0.9 2.1 1.1 REPLACE"), 1) << errorText();
  ASSERT_EQ(show(), 1u);
  for (uint16_t id = 10; id <= 21; ++id) EXPECT_TRUE(disabled(id)) << id;
  EXPECT_TRUE(field(10).empty());
  EXPECT_FALSE(disabled(52));
  EXPECT_FALSE(disabled(53));
  EXPECT_TRUE(disabled(60));
  EXPECT_TRUE(disabled(61));
}

// A path turned inside its frame by content angles: the reshape tool
// picks its points where the path is drawn, and its page, applied
// unchanged, leaves them there.
TEST_F(PathTools, TheReshapeToolFindsAndKeepsThePointsOfATurnedContent) {
  // The last point turns about the frame's corner by 10 degrees, 0.2 inch,
  // and stays inside the frame, where the path is hit.
  Object *path = scriptPath("MOVETO 1 1 LINETO 3 2 LINETO 2 1.5");
  ASSERT_NE(path, nullptr);
  // The last point lies 1.118 inches from the corner (1, 1), and 10 degrees are 0.1745 radians, so
  // it moves 0.195 inch. The click below can find it only if the tool takes the turn into account.
  ASSERT_EQ(run("EditPath CONTENTROTATE 10 OBJECTID " + idOf(path)), 1) << errorText();
  WindowHandle *palette = talvenor::vlm::windows::editpaletteWindow();
  if (!palette) GTEST_SKIP() << "no edit palette";
  // Where the last point is drawn: the object's map, then the drawing
  // content map.
  const auto drawnAt = [&] {
    const auto e = elementsOf(path);
    // Two maps are made, the content map on top of the object's own, and both belong to the
    // caller, who frees them.
    TM2D *page = VLM_CreateObjectTM2D(path);
    TM2D *map = page ? pathContentMap(path, page) : nullptr;
    COORD x = 0, y = 0;
    if (map) TV_ApplyTM2D(map, &x, &y, e[2].c[0], e[2].c[1]);
    TV_FreeTM2D(map);
    TV_FreeTM2D(page);
    return std::pair<COORD, COORD>{x, y};
  };
  const auto before = drawnAt();
  useTool("RESHAPE");
  click(pixelOf(before.first, before.second));
  OBEntry *entry = VLM_FindObjectInOBList(document->selection, path);
  ASSERT_NE(entry, nullptr);
  const OBPart *part = VLM_FirstPart(entry, OBPART_POINT);
  ASSERT_NE(part, nullptr) << "the click picks the point where it is drawn";
  // Exactly one point may be picked, as the palette shows its values for a single point and
  // empties the fields for several.
  EXPECT_EQ(VLM_NextPart(const_cast<OBPart *>(part)), nullptr);
  ASSERT_EQ(VLM_ObjectEvent(path, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette, OBJTAG_Mode, uintptr_t{TOOL_RESHAPE},
                            OBJTAG_Data, entry, TAG_END),
            1u);
  // Stands for a click on the page's apply control, handed straight to the page's event function.
  // No field was edited, so the command must put the point back where it was.
  WinMsg apply{};
  apply.type = WINMSG_CONTROL;
  apply.id = 5;
  startRecording();
  reshapepath_event(&apply, path);
  const auto lines = recordedLines();
  ASSERT_EQ(countStarting(lines, "EDITPOINT ANCHOR"), 1u) << joined(lines);
  const auto after = drawnAt();
  // Not compared exactly, because the position goes through the text of a command line and back.
  EXPECT_NEAR(after.first, before.first, 2 * kWritten) << lines[0];
  EXPECT_NEAR(after.second, before.second, 2 * kWritten) << lines[0];
}

// Content turned half a turn about the frame's corner lies wholly outside
// the frame: the object's bounds hold it as it is drawn, and a click on it
// selects the object.
TEST_F(PathTools, ATurnedContentIsInsideTheBoundsAndAClickOnItSelectsThePath) {
  Object *path = scriptPath("MOVETO 3 3 LINETO 5 3 LINETO 5 4");
  ASSERT_NE(path, nullptr);
  // Half a turn about (3, 3) takes (5, 3) to (1, 3) and (5, 4) to (1, 2), so apart from the corner
  // itself the drawing lies to the left of the frame.
  ASSERT_EQ(run("EditPath CONTENTROTATE 180 OBJECTID " + idOf(path)), 1) << errorText();
  const auto e = elementsOf(path);
  ASSERT_EQ(e.size(), 3u);
  const CBBox &shown = path->displaybox;
  for (const Element &point : e) {
    const auto [x, y] = onPage(path, point.c[0], point.c[1]);
    EXPECT_TRUE(x >= shown.left && x <= shown.right && y >= shown.top && y <= shown.bottom)
        << x << ", " << y << " outside " << shown.left << ", " << shown.top << " to " << shown.right << ", "
        << shown.bottom;
  }
  const auto start = onPage(path, e[0].c[0], e[0].c[1]), end = onPage(path, e[1].c[0], e[1].c[1]);
  // The middle of the first line as drawn, about (2, 3). The assertion after it makes sure the
  // place really is outside the frame, or the click would prove nothing.
  const COORD midX = (start.first + end.first) / 2, midY = (start.second + end.second) / 2;
  ASSERT_LT(midX, path->coordbox.left) << "the first line lies left of the frame";
  // scriptPath() left the path selected. Without clearing that, the last check would hold even if
  // the click had missed.
  selectOnly({});
  useTool("OBJECT");
  click(pixelOf(midX, midY));
  EXPECT_NE(VLM_FindObjectInOBList(document->selection, path), nullptr);
}

}  // namespace
