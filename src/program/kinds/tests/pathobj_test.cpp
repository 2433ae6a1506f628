// Path objects: the frame kept as given or fitted to the path, the content
// keywords, spirals, points added and read back through the commands with
// undo, and the host functions that write and read path data.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "Vellumet_testing.h"
#include "host_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "TalvenorOS_testing.h"
#include "tests/object_fixture.h"
#include "windows/windows.h"

namespace {

// The cast checks nothing, so the caller must know the object is a path. The reference looks
// straight into the object: tests bind it once and read it again after a command, Undo or Redo to
// see the new values.
PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }

// The element types of a path, in order.
std::vector<uint16_t> typesOf(MHandle path) {
  // The length from VLM_GetPathLength leaves out the 4 bytes ahead of the first element, hence the
  // start at data + 4 and the end counted from there. The walk stops at the first element that
  // does not fit whole before the end, so a cut tail adds no type. The mask takes the flags off:
  // PATH_CURVETO | PATH_RETRACTED1 is listed as PATH_CURVETO.
  std::vector<uint16_t> types;
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(path));
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end))
    types.push_back(pathElementType(at) & PATH_TYPEMASK);
  return types;
}

// The type words of a path, flags included, in order.
std::vector<uint16_t> wordsOf(MHandle path) {
  // The same walk as typesOf without the mask, for the tests where a retracted control or a smooth
  // join must show in the type word.
  std::vector<uint16_t> words;
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(path));
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end))
    words.push_back(pathElementType(at));
  return words;
}

// The coordinates of the n-th element of a path, as stored.
std::vector<COORD> coordsOf(MHandle path, size_t n) {
  // Counts n from 0 and gives an empty list when the path has no such element, so a caller that
  // indexes the answer has to check the element types first.
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(path));
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  const uint8_t *at = begin;
  for (size_t i = 0; i < n && wholePathElement(at, end); ++i) at = nextPathElement(at, end);
  std::vector<COORD> coords;
  if (!wholePathElement(at, end)) return coords;
  const uint32_t size = pathElementSize(pathElementType(at) & PATH_TYPEMASK);
  // An element with points holds 4 bytes and then 4 for each coordinate: 12 bytes for a moveto
  // give 2 coordinates, 28 for a curveto give 6. The test size > 4 must come first, since a
  // closepath takes 2 bytes and 2 - 4 in unsigned arithmetic would wrap to a huge count.
  for (uint32_t i = 0; size > 4 && i < (size - 4) / 4; ++i) coords.push_back(pathCoord(at, i));
  return coords;
}

// Adds to the object fixture what path tests need: objects made by a command line, and a path
// turned into rows of text, so that a whole path can be compared, printed and kept as a snapshot
// before a change. Derived fixtures such as PathHandles build on the same helpers.
class PathObjects : public ObjectTest {
 protected:
  void TearDown() override {
    // A negative count lifts the limit on allocations. It goes before the base class's teardown,
    // so that a limit left by a test that ended early cannot make the clean-up fail or reach the
    // next test.
    OS_TestFailAllocationsAfter(-1);
    ObjectTest::TearDown();
  }

  // For commands whose result is the id of the object they made, such as CreatePath, DrawSpiral or
  // DrawBox. Null means that the command was refused, or that its result is no object's id;
  // error() then still tells the refusal, as the spiral test uses it.
  Object *command(const std::string &line) {
    if (!run(line)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  // One element as the commands report it: its type and its coordinates
  // in inches, to a hundredth.
  static std::string rowOf(const MacroVar *row) {
    std::string out;
    // Entries are taken in list order: a text entry goes in as it is, a number with one space
    // before it. A lineto to (3, 2) thus reads "LINETO 3.00 2.00". Two decimals hide the small
    // rounding between inches and stored units, so rows compare as plain strings.
    for (void *e = TV_FirstNode(row->entries); e; e = TV_NextNode(e)) {
      const auto *entry = static_cast<const MacroVar *>(e);
      if (entry->text) {
        out += entry->text;
      } else {
        char number[32];
        std::snprintf(number, sizeof number, " %.2f", double(entry->decimal));
        out += number;
      }
    }
    return out;
  }

  // The path's elements in page coordinates, through GetPathPoints.
  std::vector<std::string> pagePoints(Object *object) {
    std::vector<std::string> rows;
    // A refusal becomes a row of its own, so a comparison with expected points fails with a
    // readable message and not with an empty list. The command also sets the variable "points" and
    // the command result, so a test that needs the result of an earlier command must read it
    // before calling this.
    if (!run("GetPathPoints points OBJECTID " + idOf(object))) return {"GetPathPoints failed"};
    const MacroVar *points = variable("points");
    for (void *node = TV_FirstNode(points ? points->entries : nullptr); node; node = TV_NextNode(node))
      rows.push_back(rowOf(static_cast<const MacroVar *>(node)));
    return rows;
  }

  // A path object drawn from point words in inches.
  Object *drawPath(const std::string &points) {
    // The path starts with an empty frame at (1, 1) and without FRAMED, so AddPoint fits the frame
    // to the points. Creating and filling are two commands: one Undo after a later command takes
    // back that command alone and leaves the drawn points.
    Object *object = command("CreatePath 1 1 1 1");
    if (!object || !run("AddPoint " + points + " OBJECTID " + idOf(object))) return nullptr;
    return object;
  }
};

TEST_F(PathObjects, CreatePathKeepsItsFrameAndReadsTheContentKeywords) {
  // The frame is given right to left on purpose: left stays 3 inches and right 1, while the
  // content width is |1 - 3| = 2 inches and its height |2 - 1| = 1. CONTENTSKEW and CONTENTROTATE
  // both set slant and twist, so giving both shows which one holds.
  Object *object = command("CreatePath 3 1 1 2 CONTENTSKEW 10 20 CONTENTROTATE 30 CONTENTSCALE 50 200 FRAMED");
  ASSERT_NE(object, nullptr);
  const PathObj &p = pathOf(object);
  EXPECT_EQ(object->kind, KIND_PATH);
  // OBFLAG_FILLED is in the mask but not in the expected value, which checks that a new path is
  // stroked and not filled unless asked.
  EXPECT_EQ(object->flags & (OBFLAG_STROKED | OBFLAG_FILLED | OBFLAG_FRAMED), OBFLAG_STROKED | OBFLAG_FRAMED);
  EXPECT_EQ(p.frame.left, 3 * kInch) << "right of left is kept";
  EXPECT_EQ(p.frame.right, kInch);
  EXPECT_EQ(p.contentwidth, 2 * kInch) << "the absolute difference";
  EXPECT_EQ(p.contentheight, kInch);
  EXPECT_EQ(p.contentslant, 30000) << "CONTENTROTATE wins over CONTENTSKEW";
  EXPECT_EQ(p.contenttwist, 30000);
  // Scales are kept in tenths of a percent, so 50 % is 500 and 200 % is 2000; angles are kept in
  // thousandths of a degree, so 30 is 30000 above.
  EXPECT_EQ(p.contentscale[0], 500);
  EXPECT_EQ(p.contentscale[1], 2000);
  EXPECT_EQ(VLM_GetPathLength(p.path), 0);
  ASSERT_EQ(run("GetPath FRAME framed CONTENTSCALE scale OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(text(variable("framed")), "ON");
  EXPECT_EQ(text(entry("scale", "V")), "200%");
  // Two kinds of refusal: a missing fourth coordinate is an error in the arguments, code 2, while
  // a well-formed GetPath on a box fails with ERR_NOPATH, as the object is of the wrong kind.
  EXPECT_EQ(run("CreatePath 1 2 3"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("GetPath FRAME x OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPATH));
}

TEST_F(PathObjects, SpiralsTakeAPointEveryFiveDegrees) {
  struct Case {
    const char *words;
    size_t points;  // 0: refused
  };
  // The count is the whole 5-degree steps in the turn, plus the starting point. Three rounds by
  // default give 1080 / 5 + 1 = 217, one round 360 / 5 + 1 = 73, and 7 degrees hold one whole
  // step, so 2 points. At 4.9 degrees there is no whole step and the command is refused, as it is
  // for a negative turn or a centre with one coordinate.
  const Case cases[] = {
      {"DrawSpiral 5 5", 217},
      {"DrawSpiral 5 5 DEGREEROUNDS 7", 2},
      {"DrawSpiral 5 5 ROUNDS 1 SPACING 0.5", 73},
      {"DrawSpiral 5 5 DEGREEROUNDS 4.9", 0},
      {"DrawSpiral 5 5 DEGREEROUNDS -720", 0},
      {"DrawSpiral 5", 0},
  };
  for (const Case &c : cases) {
    Object *object = command(c.words);
    // A refused command must make no object and report the argument error. The loop goes on from
    // here, since there is no path to look into.
    if (!c.points) {
      EXPECT_EQ(object, nullptr) << c.words;
      EXPECT_EQ(error(), 2u) << c.words;
      continue;
    }
    ASSERT_NE(object, nullptr) << c.words;
    const std::vector<uint16_t> types = typesOf(pathOf(object).path);
    ASSERT_EQ(types.size(), c.points) << c.words;
    EXPECT_EQ(types[0], PATH_MOVETO);
    EXPECT_EQ(types.back(), PATH_LINETO);
  }
  // Three turns from one inch to four: the frame spans the last turn.
  Object *spiral = command("DrawSpiral 10 10");
  ASSERT_NE(spiral, nullptr);
  const PathObj &p = pathOf(spiral);
  // The spiral ends to the right of its centre at radius 4, so the right edge is at 10 + 4 = 14
  // inches. Half a turn earlier, on the left side, the radius was 4 - 0.5 = 3.5, which puts the
  // left edge near 6.5 inches.
  EXPECT_NEAR(p.frame.right, 10 * kInch + 4 * kInch, kInch / 100);
  EXPECT_NEAR(p.frame.left, 10 * kInch - 3.5 * kInch, kInch / 10);
}

TEST_F(PathObjects, AddPointFitsTheFrameAndUndoTakesItBack) {
  Object *object = command("CreatePath 1 1 1 1");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // Three elements go in with one command and so form one undo step. Their points span 1 to 3
  // inches both ways, which gives the frame below and a centre at 2 inches.
  ASSERT_EQ(run("AddPoint MOVETO 1 1 LINETO 3 2 CURVETO 3 3 2 3 1 3" + id), 1);
  const PathObj &p = pathOf(object);
  EXPECT_EQ(p.frame.left, kInch);
  EXPECT_EQ(p.frame.top, kInch);
  EXPECT_EQ(p.frame.right, 3 * kInch);
  EXPECT_EQ(p.frame.bottom, 3 * kInch);
  EXPECT_EQ(object->centerx, 2 * kInch);
  ASSERT_EQ(run("GetPathPoints points" + id), 1);
  EXPECT_EQ(resultInt(), 3);
  const MacroVar *points = variable("points");
  ASSERT_NE(points, nullptr);
  auto *second = static_cast<MacroVar *>(TV_NextNode(TV_FirstNode(points->entries)));
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(find(second->entries, "X")->decimal, 3.0f) << "page coordinates come back";
  EXPECT_FLOAT_EQ(find(second->entries, "Y")->decimal, 2.0f);
  ASSERT_EQ(run("ClosePath" + id), 1);
  EXPECT_EQ(typesOf(p.path), (std::vector<uint16_t>{PATH_MOVETO, PATH_LINETO, PATH_CURVETO, PATH_CLOSEPATH}));
  // The first Undo takes back ClosePath, the second the whole AddPoint. The path is then empty and
  // the frame has no width again, as CreatePath 1 1 1 1 left it.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(VLM_GetPathLength(p.path), 0);
  EXPECT_EQ(p.frame.right, kInch) << "the frame comes back with the path";
  // One Redo brings back AddPoint alone, so there are three elements and not four: the closepath
  // would need a second Redo.
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(typesOf(p.path).size(), 3u);
  EXPECT_EQ(p.frame.right, 3 * kInch);
  EXPECT_EQ(run("AddPoint LINETO 1 1 OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
}

TEST_F(PathObjects, TheFrameFollowsAnUnframedPath) {
  Object *object = Mnew_path(page1, 0, 0, 0, 0, nullptr);
  ASSERT_NE(object, nullptr);
  const COORD points[][2] = {{500, 700}, {1500, 700}, {1000, 2700}};
  // Both functions take the same arguments, so the index picks a moveto for the first point and a
  // lineto for the others. UINT32_MAX as the position appends to the path. The numbers here are
  // stored units, not inches.
  for (size_t i = 0; i < 3; ++i)
    ASSERT_EQ((i ? AddLineTo : AddMoveTo)(object, pathOf(object).path, UINT32_MAX, points[i][0], points[i][1], 0,
                                          nullptr, nullptr),
              1);
  // Adding elements directly leaves the frame as it was; fix_PATH fits it to the points. The frame
  // becomes 500 to 1500 by 700 to 2700, and the points are shifted by its corner, so that the
  // first one, stored as (500, 700), becomes (0, 0) and its place on the page stays the same.
  ASSERT_EQ(fix_PATH(object, nullptr), 1);
  const PathObj &p = pathOf(object);
  EXPECT_EQ(p.frame.left, 500);
  EXPECT_EQ(p.frame.top, 700);
  EXPECT_EQ(p.frame.right, 1500);
  EXPECT_EQ(p.frame.bottom, 2700);
  const auto *first = static_cast<const uint8_t *>(p.path->data) + 4;
  EXPECT_EQ(pathCoord(first, 0), 0) << "the path starts at the content origin";
  EXPECT_EQ(pathCoord(first, 1), 0);
  EXPECT_EQ(p.contentwidth, 1000);
}

TEST_F(PathObjects, PlugInsWriteAndReadPathData) {
  Object *object = Mnew_path(page1, 0, 0, 100, 100, nullptr);
  ASSERT_NE(object, nullptr);
  MHandle source = VLM_CreatePath();
  ASSERT_EQ(AddMoveTo(nullptr, source, UINT32_MAX, 1, 2, 0, nullptr, nullptr), 1);
  ASSERT_EQ(AddClosePath(nullptr, source, UINT32_MAX, 0, nullptr, nullptr), 1);
  // The block handed over begins at the first element, past the 4 leading bytes. The pointer looks
  // into source, so source must be neither changed nor freed until the last write below.
  const auto *bytes = static_cast<const uint8_t *>(source->data) + 4;
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(source));
  ASSERT_EQ(Mwrite_pathdata(object, bytes, length), 1);
  ASSERT_EQ(Mwrite_pathdata(object, bytes, length), 1);
  EXPECT_EQ(typesOf(pathOf(object).path),
            (std::vector<uint16_t>{PATH_MOVETO, PATH_CLOSEPATH, PATH_MOVETO, PATH_CLOSEPATH}))
      << "the second block goes after the first";
  // The block is 14 bytes, a moveto of 12 and a closepath of 2. With 11 bytes the moveto is not
  // whole; with 13 it is, but a single byte is left over. Both are refused outright, so the path
  // keeps the 28 bytes of the two good writes.
  EXPECT_EQ(Mwrite_pathdata(object, bytes, 11), 0) << "an element cut short";
  EXPECT_EQ(Mwrite_pathdata(object, bytes, 13), 0) << "an odd length";
  EXPECT_EQ(VLM_GetPathLength(pathOf(object).path), 28);
  // The handle starts with no room at all, so Mread_pathdata has to size it. What it gives back is
  // the bare elements, without the 4 leading bytes, in the same form that Mwrite_pathdata takes.
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t read = 0;
  ASSERT_EQ(Mread_pathdata(object, out, &read), 1);
  EXPECT_EQ(read, 28u);
  EXPECT_EQ(std::memcmp(out->data, static_cast<const uint8_t *>(pathOf(object).path->data) + 4, read), 0);
  Object *box = drawBox("1 1 2 2");
  EXPECT_EQ(Mwrite_pathdata(box, bytes, length), 0);
  // The count still holds 28 from the read before, so a zero here shows that a refused read resets
  // it and does not leave an old length for the caller to use.
  EXPECT_EQ(Mread_pathdata(box, out, &read), 0);
  EXPECT_EQ(read, 0u);
  TV_MHFree(out);
  VLM_FreePath(source);
}

TEST_F(PathObjects, EditPathPlacesTheFrameAndUndoRestoresTheContent) {
  // Each case starts from the same new path, so offset and scale are the whole effect of its
  // words: offsets are in stored units from the frame's corner, scales in tenths of a percent.
  struct Case {
    const char *words;
    COORD offset[2];
    int16_t scale[2];
  };
  // A framed path from (1, 1) to (3, 2) with its content at 100 %.
  const Case cases[] = {
      {"POSITION 2 3 4 4", {-kInch, -2 * kInch}, {1000, 1000}},  // the content stays on the page
      {"POSITION 2 3 6 6 SCALECONTENT", {0, 0}, {2000, 3000}},   // stretched with the frame
      {"POSITION 1 1 3 2 CONTENTSCALE 50 25 CONTENTOFFSET 1 0", {kInch, 0}, {500, 250}},
  };
  // Moving the corner from (1, 1) to (2, 3) needs an offset of -1 and -2 inches to keep the
  // content still. With SCALECONTENT the frame grows from 2 by 1 to 4 by 3 inches, a factor of 2
  // across and 3 down, so the scale goes from 1000 to 2000 and 3000 and the offset stays 0. In the
  // last case the frame keeps its place and only the given content values change.
  for (const Case &c : cases) {
    Object *object = command("CreatePath 1 1 3 2 FRAMED");
    ASSERT_NE(object, nullptr);
    const PathObj &p = pathOf(object);
    ASSERT_EQ(run(std::string("EditPath ") + c.words + " OBJECTID " + idOf(object)), 1) << c.words;
    EXPECT_EQ(p.contentoffset[0], c.offset[0]) << c.words;
    EXPECT_EQ(p.contentoffset[1], c.offset[1]) << c.words;
    EXPECT_EQ(p.contentscale[0], c.scale[0]) << c.words;
    EXPECT_EQ(p.contentscale[1], c.scale[1]) << c.words;
    // Frame, offset and scale were changed by one command, so one Undo has to bring back all
    // three. Restoring the frame alone would leave the content shifted or stretched in it.
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(p.frame.left, kInch) << c.words;
    EXPECT_EQ(p.frame.bottom, 2 * kInch) << c.words;
    EXPECT_EQ(p.contentoffset[0], 0) << c.words << ": undo restores the content's place";
    EXPECT_EQ(p.contentoffset[1], 0) << c.words;
    EXPECT_EQ(p.contentscale[0], 1000) << c.words;
    EXPECT_EQ(p.contentscale[1], 1000) << c.words;
  }
  EXPECT_EQ(run("EditPath POSITION 1 1 2 2 OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
}

TEST_F(PathObjects, SetPathNamesAPathAndGetPathReadsItBack) {
  Object *object = command("CreatePath 1 1 3 2");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("SetPath NAME \"Road\" DESC \"The road home\"" + id), 1);
  ASSERT_EQ(run("GetPath NAME name DESC desc" + id), 1);
  EXPECT_EQ(text(variable("name")), "Road");
  EXPECT_EQ(text(variable("desc")), "The road home");
  // Longer than the field on purpose. The name is cut to 63 characters without an error, and the
  // description further down, given 300, comes back with 255.
  const std::string longName(100, 'x');
  ASSERT_EQ(run("SetPath NAME " + longName + id), 1);
  ASSERT_EQ(run("GetPath NAME name" + id), 1);
  EXPECT_EQ(text(variable("name")), longName.substr(0, 63)) << "cut to the field, its last byte unused";
  ASSERT_EQ(run("SetPath DESC " + std::string(300, 'y') + id), 1);
  ASSERT_EQ(run("GetPath DESC desc" + id), 1);
  EXPECT_EQ(text(variable("desc")), std::string(255, 'y'));
  EXPECT_EQ(run("SetPath NAME x OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPATH));
}

TEST_F(PathObjects, PointsAreSteppedReadMovedAndDeletedInOneStepEach) {
  // Each case draws a new path, selects a point, runs one change and compares every row. Point
  // indexes count from 0 over the elements.
  struct Case {
    const char *path;
    // An index past the end takes the last point: 9 on a path of three elements selects the lineto
    // to (3, 3).
    const char *select;  // the words that select the points
    // Runs without an object id, since the point commands find their object through the selected
    // points.
    const char *change;  // the point command
    std::vector<std::string> after;
  };
  // Moving a moveto takes both controls that belong to it, wherever they are stored: its outgoing
  // one in the next curve, (1, 0) to (2, 1), and its incoming one in the closing curve, (1, 2) to
  // (2, 3). Deleting a point joins its neighbours: two curves become one with the first control of
  // the first and the second control and end of the second. When a line follows the curve, the
  // second control falls on the new end. Deleting a moveto makes the next anchor the start, and a
  // subpath left with nothing but a closepath goes whole.
  const Case cases[] = {
      {"MOVETO 1 1 LINETO 3 1 LINETO 3 3",
       "POINTINDEX 9",
       "MovePoint OFFSET 1 0",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "LINETO 4.00 3.00"}},
      {"MOVETO 1 1 LINETO 3 1 LINETO 3 3 SELECTNEXT",
       "POINTINDEX 2",
       "MovePoint OFFSET 1 0",
       {"MOVETO 2.00 1.00", "LINETO 3.00 1.00", "LINETO 3.00 3.00"}},
      {"MOVETO 1 1 CURVETO 1 0 3 0 3 1 CLOSECURVE 3 2 1 2",
       "POINTINDEX 0",
       "MovePoint OFFSET 1 1",
       {"MOVETO 2.00 2.00", "CURVETO 2.00 1.00 3.00 0.00 3.00 1.00", "CLOSECURVE 3.00 2.00 2.00 3.00"}},
      {"MOVETO 1 1 CURVETO 1 2 2 2 2 1 LINETO 3 1",
       "POINTINDEX 1",
       "DeletePoint",
       {"MOVETO 1.00 1.00", "CURVETO 1.00 2.00 3.00 1.00 3.00 1.00"}},
      {"MOVETO 1 1 CURVETO 1 2 2 2 2 1 CURVETO 2 0 3 0 3 1",
       "POINTINDEX 1",
       "DeletePoint",
       {"MOVETO 1.00 1.00", "CURVETO 1.00 2.00 3.00 0.00 3.00 1.00"}},
      {"MOVETO 1 1 LINETO 2 1 LINETO 2 2", "POINTINDEX 0", "DeletePoint", {"MOVETO 2.00 1.00", "LINETO 2.00 2.00"}},
      {"MOVETO 1 1 CURVETO 1 2 2 2 2 1 LINETO 3 1",
       "POINTINDEX 0",
       "DeletePoint",
       {"MOVETO 2.00 1.00", "LINETO 3.00 1.00"}},
      {"MOVETO 1 1 LINETO 2 1 MOVETO 3 3 CLOSEPATH",
       "POINTINDEX 2",
       "DeletePoint",
       {"MOVETO 1.00 1.00", "LINETO 2.00 1.00"}},
  };
  for (const Case &c : cases) {
    std::string points = c.path;
    // The mark at the end is for this test and not a word of AddPoint, so it has to be cut off
    // before the path is drawn.
    const bool next = points.ends_with(" SELECTNEXT");
    if (next) points.resize(points.size() - std::string(" SELECTNEXT").size());
    Object *object = drawPath(points);
    ASSERT_NE(object, nullptr) << c.path;
    const std::string id = " OBJECTID " + idOf(object);
    const std::vector<std::string> before = pagePoints(object);
    // The point commands work on the document's selected points.
    ASSERT_EQ(run(std::string("SelectPoint ") + c.select + id), 1) << c.path;
    if (next) {
      // The first selection put the last point in place, so stepping on must wrap round. The move
      // then lands on the moveto, as the expected rows of that case show.
      ASSERT_EQ(run("SelectPoint NEXT"), 1) << "from the last point to the first";
    }
    ASSERT_EQ(run(c.change), 1) << c.path;
    EXPECT_EQ(pagePoints(object), c.after) << c.path;
    // The snapshot from before the selection must come back with a single Undo, also where a
    // change touched several elements or removed a whole subpath.
    ASSERT_EQ(run("Undo"), 1) << c.path;
    EXPECT_EQ(pagePoints(object), before) << c.path << ": one undo step";
  }
}

TEST_F(PathObjects, GetPathPointReadsTheSelectedPoint) {
  Object *object = drawPath("MOVETO 1 1 CURVETO 1 2 2 2 2 1 CLOSEPATH");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // Here the command names the point itself, so no SelectPoint is needed first. The answer has the
  // same layout as one row of GetPathPoints, which lets rowOf read it.
  ASSERT_EQ(run("GetPathPoint point POINTINDEX 1" + id), 1);
  const MacroVar *point = variable("point");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(rowOf(point), "CURVETO 1.00 2.00 2.00 2.00 2.00 1.00");
  // Without a variable to put the answer in, the command is refused as an argument error.
  EXPECT_EQ(run("GetPathPoint"), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(PathObjects, DeletingTheLastSegmentDeletesTheObjectWithUndo) {
  Object *object = drawPath("MOVETO 1 1 LINETO 2 1");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("SelectPoint POINTINDEX 1" + id), 1);
  // Without the lineto only a lone moveto would be left, which draws nothing, so the command
  // deletes the object and not just the point.
  ASSERT_EQ(run("DeletePoint"), 1);
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(object).c_str()), nullptr) << "the object went with its last segment";
  ASSERT_EQ(run("Undo"), 1);
  // Undo must bring back the same object at the same address, not a copy. The id is also read from
  // the deleted object here, which works because the object is kept for Undo while it is out of
  // the document.
  ASSERT_EQ(talvenor::vlm::objectOfId(idOf(object).c_str()), object);
  EXPECT_EQ(pagePoints(object), (std::vector<std::string>{"MOVETO 1.00 1.00", "LINETO 2.00 1.00"}));
}

TEST_F(PathObjects, WholePathCommandsRebuildOnePathInOneStep) {
  struct Case {
    const char *command;
    // Runs on a duplicate of the path taken before the command, so the expected result comes from
    // the library function itself. The tolerances show the unit: 12.5 in the command is 1250 in
    // the call, and the command without one equals 5000, or 50.
    std::function<int32_t(MHandle)> same;  // the rebuild the command must match
  };
  const Case cases[] = {
      {"FlattenPath", [](MHandle p) { return VLM_FlattenPath(p, 5000, nullptr); }},
      {"FlattenPath TOLERANCE 12.5", [](MHandle p) { return VLM_FlattenPath(p, 1250, nullptr); }},
      {"SmoothPath", [](MHandle p) { return VLM_SmoothPath(p, nullptr); }},
      {"ReversePath", [](MHandle p) { return VLM_ReversePath(p, nullptr); }},
      {"MergeSubPaths", [](MHandle p) { return VLM_MergeSubPaths(nullptr, p, nullptr); }},
  };
  for (const Case &c : cases) {
    // One path with something for each command to change: a curve to flatten, a run of points in a
    // straight line, and a second subpath to merge.
    Object *object = drawPath(
        "MOVETO 1 1 CURVETO 1 4 5 4 5 1 LINETO 5.5 1 LINETO 6 1 LINETO 6.5 1 LINETO 7 1 "
        "LINETO 7.5 1 MOVETO 1 6 LINETO 3 6");
    ASSERT_NE(object, nullptr);
    const PathObj &p = pathOf(object);
    MHandle expected = VLM_DuplicatePath(p.path);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(c.same(expected), 1) << c.command;
    const std::vector<std::string> before = pagePoints(object);
    ASSERT_EQ(run(std::string(c.command) + " OBJECTID " + idOf(object)), 1) << c.command;
    // The frame is fitted again, which may move the path in its frame: the
    // element types and their number tell the rebuild.
    EXPECT_EQ(typesOf(p.path), typesOf(expected)) << c.command;
    // Guards against a command that answers 1 and does nothing, which the comparison of types
    // alone could miss: reversing, for one, may leave the same types in the same order.
    EXPECT_NE(pagePoints(object), before) << c.command;
    ASSERT_EQ(run("Undo"), 1) << c.command;
    EXPECT_EQ(pagePoints(object), before) << c.command << ": one undo step";
    VLM_FreePath(expected);
  }
}

TEST_F(PathObjects, SplitPathsPutsOnePathPerSubpathInItsPlace) {
  Object *object = drawPath("MOVETO 1 1 LINETO 2 1 MOVETO 3 3 LINETO 4 3 LINETO 4 4 CLOSEPATH MOVETO 5 5 LINETO 6 6");
  ASSERT_NE(object, nullptr);
  Object *box = drawBox("1 8 2 9");
  ASSERT_NE(box, nullptr);
  // The id is kept as text, so it can be looked up after the split has taken the object out of the
  // document.
  const std::string id = idOf(object);
  ASSERT_EQ(run("SplitPaths " + idList({object, box})), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::objectOfId(id.c_str()), nullptr) << "the split path is gone";
  std::vector<Object *> pieces;
  // The command leaves its results selected along with the box, which had nothing to split. The
  // pieces come in the order of the subpaths, and the comparison below relies on that order.
  for (Object *target : selected())
    if (target != box) pieces.push_back(target);
  ASSERT_EQ(pieces.size(), 3u) << "the pieces are selected beside the box, which is not split";
  std::vector<std::vector<std::string>> points;
  for (Object *piece : pieces) {
    EXPECT_EQ(piece->kind, KIND_PATH);
    points.push_back(pagePoints(piece));
  }
  EXPECT_EQ(box->kind, KIND_BOX);
  const std::vector<std::vector<std::string>> want = {
      {"MOVETO 1.00 1.00", "LINETO 2.00 1.00"},
      {"MOVETO 3.00 3.00", "LINETO 4.00 3.00", "LINETO 4.00 4.00", "CLOSEPATH"},
      {"MOVETO 5.00 5.00", "LINETO 6.00 6.00"}};
  EXPECT_EQ(points, want);
  // The second subpath runs from (3, 3) to (4, 4), so its piece must have a frame of that size and
  // not the 1 to 6 inches of the whole path.
  EXPECT_EQ(pathOf(pieces[1]).frame.left, 3 * kInch) << "each frame fits its piece";
  EXPECT_EQ(pathOf(pieces[1]).frame.bottom, 4 * kInch);
  // Three new objects and one deleted form a single step. The eight rows are the 2 + 4 + 2
  // elements of the subpaths, together in one path again.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(talvenor::vlm::objectOfId(id.c_str()), object);
  EXPECT_EQ(pagePoints(object).size(), 8u);
}

// A point command on the selected point of a path object, as the Part's
// cases list them; each one undo step.
struct PointCase {
  // Serves as the failure message, so it should say which rule the case shows.
  const char *name;
  const char *path;
  const char *select;  // the SelectPoint words; empty: none
  const char *change;
  // Rows to a hundredth of an inch as pagePoints gives them. Empty means not compared, for cut
  // curves whose exact controls do not matter to the case.
  std::vector<std::string> after;
  std::vector<uint16_t> words;  // the type words after, flags included; empty: not looked at
};

TEST_F(PathObjects, PointsAreMadeEditedAndSplitInOneStepEach) {
  // A new point lies where a straight line through the position crosses the segment. On the steep
  // one, from (1, 1) to (1.5, 3), height 2 is half way, so x is 1.25; on the closing segment from
  // (3, 3) to (1, 1), x = 2 gives y = 2. A position 0.05 inch off still counts, one 0.1 inch off
  // does not. The curve positions are the curves' midpoints: for heights 1, 2, 2, 1 that is (1 + 6
  // + 6 + 1) / 8 = 1.75.
  const PointCase cases[] = {
      {"a point on a straight segment, where a vertical through the position crosses it",
       "MOVETO 1 1 LINETO 3 1 LINETO 3 3",
       "",
       "CreatePoint NEAR 2 1.05",
       {"MOVETO 1.00 1.00", "LINETO 2.00 1.00", "LINETO 3.00 1.00", "LINETO 3.00 3.00"},
       {}},
      {"a point on a steep segment, where a horizontal crosses it",
       "MOVETO 1 1 LINETO 1.5 3",
       "",
       "CreatePoint NEAR 1.3 2",
       {"MOVETO 1.00 1.00", "LINETO 1.25 2.00", "LINETO 1.50 3.00"},
       {}},
      {"a point on the closing segment goes before the closepath",
       "MOVETO 1 1 LINETO 3 1 LINETO 3 3 CLOSEPATH",
       "",
       "CreatePoint NEAR 2 2.02",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "LINETO 3.00 3.00", "LINETO 2.00 2.00", "CLOSEPATH"},
       {}},
      {"a point on a closecurve's curve goes before it",
       "MOVETO 1 1 LINETO 3 1 CLOSECURVE 3 3 1 3",
       "",
       "CreatePoint NEAR 2 2.5",
       {},
       {PATH_MOVETO, PATH_LINETO, PATH_LINETO, PATH_CLOSECURVE}},
      {"a point on a curve cuts it in two",
       "MOVETO 1 1 CURVETO 1 2 3 2 3 1",
       "",
       "CreatePoint NEAR 2 1.75",
       {},
       {PATH_MOVETO, PATH_CURVETO, PATH_CURVETO}},
      {"a position out of reach changes nothing",
       "MOVETO 1 1 LINETO 3 1",
       "",
       "CreatePoint NEAR 2 1.1",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00"},
       {}},
      {"a lineto given an incoming control becomes a curve from the anchor before, its first control retracted",
       "MOVETO 1 1 LINETO 3 1",
       "POINTINDEX 1",
       "EditPoint CONTROLBEFORE 2 2",
       {"MOVETO 1.00 1.00", "CURVETO 1.00 1.00 2.00 2.00 3.00 1.00"},
       {PATH_MOVETO, PATH_CURVETO | PATH_RETRACTED1}},
      {"a lineto after a closed subpath turns from that subpath's start",
       "MOVETO 1 1 LINETO 2 1 CLOSEPATH LINETO 3 3",
       "POINTINDEX 2",
       "EditPoint CONTROLBEFORE 2 2 ANCHOR 4 4",
       {"MOVETO 1.00 1.00", "LINETO 2.00 1.00", "CLOSEPATH", "CURVETO 1.00 1.00 2.00 2.00 4.00 4.00"},
       {}},
      {"the outgoing control removed lies on the point, retracted",
       "MOVETO 1 1 CURVETO 1 2 3 2 3 1",
       "POINTINDEX 0",
       "EditPoint CONTROLAFTER REMOVE",
       {"MOVETO 1.00 1.00", "CURVETO 1.00 1.00 3.00 2.00 3.00 1.00"},
       {PATH_MOVETO, PATH_CURVETO | PATH_RETRACTED1}},
      {"an outgoing control given sets the next curve's first control",
       "MOVETO 1 1 CURVETO 1 1 3 2 3 1",
       "POINTINDEX 0",
       "EditPoint CONTROLAFTER 0 2 SMOOTHJOIN",
       {"MOVETO 1.00 1.00", "CURVETO 0.00 2.00 3.00 2.00 3.00 1.00"},
       {PATH_MOVETO | PATH_SMOOTHJOIN, PATH_CURVETO}},
      {"a curve's incoming control removed lies on its moved end",
       "MOVETO 1 1 CURVETO 1 2 3 2 3 1",
       "POINTINDEX 1",
       "EditPoint ANCHOR 4 1 CONTROLBEFORE REMOVE",
       {"MOVETO 1.00 1.00", "CURVETO 1.00 2.00 4.00 1.00 4.00 1.00"},
       {PATH_MOVETO, PATH_CURVETO | PATH_RETRACTED2}},
      {"a closepath becomes a closecurve when the moveto gets an incoming control",
       "MOVETO 1 1 LINETO 3 1 LINETO 3 3 CLOSEPATH",
       "POINTINDEX 0",
       "EditPoint CONTROLBEFORE 0 2",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "LINETO 3.00 3.00", "CLOSECURVE 3.00 3.00 0.00 2.00"},
       {PATH_MOVETO, PATH_LINETO, PATH_LINETO, PATH_CLOSECURVE | PATH_RETRACTED1}},
      {"an outgoing control turns the next lineto into a curve, its second control retracted",
       "MOVETO 1 1 LINETO 3 1 LINETO 3 3",
       "POINTINDEX 1",
       "EditPoint CONTROLAFTER 4 1 CORNERJOIN",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "CURVETO 4.00 1.00 3.00 3.00 3.00 3.00"},
       {PATH_MOVETO, PATH_LINETO, PATH_CURVETO | PATH_RETRACTED2}},
      {"an outgoing control turns a closepath into a closecurve to the start",
       "MOVETO 1 1 LINETO 3 1 CLOSEPATH",
       "POINTINDEX 1",
       "EditPoint CONTROLAFTER 3 3",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "CLOSECURVE 3.00 3.00 1.00 1.00"},
       {PATH_MOVETO, PATH_LINETO, PATH_CLOSECURVE | PATH_RETRACTED2}},
      {"splitting mid-path gives two subpaths meeting at the point",
       "MOVETO 1 1 LINETO 2 1 LINETO 3 1",
       "POINTINDEX 1",
       "SplitPoint",
       {"MOVETO 1.00 1.00", "LINETO 2.00 1.00", "MOVETO 2.00 1.00", "LINETO 3.00 1.00"},
       {}},
      {"splitting at the last point before a moveto changes nothing",
       "MOVETO 1 1 LINETO 2 1 MOVETO 3 3 LINETO 4 4",
       "POINTINDEX 1",
       "SplitPoint",
       {"MOVETO 1.00 1.00", "LINETO 2.00 1.00", "MOVETO 3.00 3.00", "LINETO 4.00 4.00"},
       {}},
      {"splitting a closed subpath opens it round the point, the former moveto a lineto",
       "MOVETO 1 1 LINETO 3 1 LINETO 3 3 CLOSEPATH MOVETO 5 5 LINETO 6 6",
       "POINTINDEX 1",
       "SplitPoint",
       {"MOVETO 3.00 1.00", "LINETO 3.00 3.00", "LINETO 1.00 1.00", "LINETO 3.00 1.00", "MOVETO 5.00 5.00",
        "LINETO 6.00 6.00"},
       {}},
      {"splitting a subpath closed by a closecurve turns the closing curve into a curveto",
       "MOVETO 1 1 LINETO 3 1 LINETO 3 3 CLOSECURVE 2 4 1 2",
       "POINTINDEX 1",
       "SplitPoint",
       {"MOVETO 3.00 1.00", "LINETO 3.00 3.00", "CURVETO 2.00 4.00 1.00 2.00 1.00 1.00", "LINETO 3.00 1.00"},
       {}},
      {"splitting at a closepath's moveto makes the closing a lineto",
       "MOVETO 1 1 LINETO 3 1 CLOSEPATH",
       "POINTINDEX 0",
       "SplitPoint",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "LINETO 1.00 1.00"},
       {}},
      {"splitting at a closecurve's moveto makes the closing a curveto with its controls",
       "MOVETO 1 1 LINETO 3 1 CLOSECURVE 3 3 1 3",
       "POINTINDEX 0",
       "SplitPoint",
       {"MOVETO 1.00 1.00", "LINETO 3.00 1.00", "CURVETO 3.00 3.00 1.00 3.00 1.00 1.00"},
       {}},
  };
  // The edit cases follow one rule: a segment that gains one control becomes a curve, and the
  // control not given is put on its own anchor and flagged as retracted. Splitting a closed
  // subpath starts it at the chosen point and goes once round: from (3, 1) by (3, 3) and (1, 1)
  // back to (3, 1), with the closing element now drawn as a line or curve of its own.
  for (const PointCase &c : cases) {
    Object *object = drawPath(c.path);
    ASSERT_NE(object, nullptr) << c.name;
    const std::string id = " OBJECTID " + idOf(object);
    const std::vector<std::string> before = pagePoints(object);
    // With no selection words the target goes on the change command itself. With them the change
    // runs without an id, which shows that it works on the selected point.
    if (*c.select) {
      ASSERT_EQ(run(std::string("SelectPoint ") + c.select + id), 1) << c.name;
    }
    // The point commands work on the selected points; CreatePoint on its
    // targets.
    ASSERT_EQ(run(std::string(c.change) + (*c.select ? "" : id)), 1) << c.name << ": " << errorText();
    if (!c.after.empty()) {
      EXPECT_EQ(pagePoints(object), c.after) << c.name;
    }
    if (!c.words.empty()) {
      EXPECT_EQ(wordsOf(pathOf(object).path), c.words) << c.name;
    }
    // Two cases succeed but leave the path alone. They must stop here: no step belongs to the
    // command, so an Undo would take back the AddPoint that drew the path and the comparison would
    // fail.
    if (pagePoints(object) == before) continue;
    const std::vector<std::string> after = pagePoints(object);
    ASSERT_EQ(run("Undo"), 1) << c.name;
    EXPECT_EQ(pagePoints(object), before) << c.name << ": one undo step";
    // Redo is compared with what the command itself left, so the cases without expected rows are
    // checked here too.
    ASSERT_EQ(run("Redo"), 1) << c.name;
    EXPECT_EQ(pagePoints(object), after) << c.name << ": redone";
  }
}

TEST_F(PathObjects, APointMadeOnAStraightPieceIsTheSelectedOne) {
  Object *object = drawPath("MOVETO 1 1 LINETO 3 1 LINETO 3 3");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  // A different point is selected first, so the answer below can only come from CreatePoint
  // putting its own point in place of the selection.
  ASSERT_EQ(run("SelectPoint POINTINDEX 2" + id), 1);
  ASSERT_EQ(run("CreatePoint NEAR 2 1" + id), 1);
  // Names no object and no index, so it reads whatever point is selected now.
  ASSERT_EQ(run("GetPathPoint point"), 1);
  EXPECT_EQ(rowOf(variable("point")), "LINETO 2.00 1.00") << "the new point is the only one selected";
  // The curve case keeps the selection and cuts the curve near the
  // position: the new anchor lies on the former curve.
  Object *curve = drawPath("MOVETO 1 1 CURVETO 1 2 3 2 3 1");
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(run("CreatePoint NEAR 2 1.75 OBJECTID " + idOf(curve)), 1);
  ASSERT_EQ(run("GetPathPoints points OBJECTID " + idOf(curve)), 1);
  const MacroVar *first = static_cast<const MacroVar *>(TV_NextNode(TV_FirstNode(variable("points")->entries)));
  ASSERT_NE(first, nullptr);
  // X and Y of a curve's row are its end, that is the new anchor. The middle of this curve is at
  // (2, 1.75); the cut is found by approximation, hence the 0.02 inch allowed.
  EXPECT_NEAR(find(first->entries, "X")->decimal, 2.0, 0.02);
  EXPECT_NEAR(find(first->entries, "Y")->decimal, 1.75, 0.02);
}

TEST_F(PathObjects, ARetractedControlGivenAgainIsShownAgain) {
  Object *object = drawPath("MOVETO 1 1 CURVETO 1 2 3 2 3 1");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("SelectPoint POINTINDEX 0 OBJECTID " + idOf(object)), 1);
  ASSERT_EQ(run("EditPoint CONTROLAFTER REMOVE"), 1);
  // Index 1 and not 0: the outgoing control of the selected moveto is stored as the first control
  // of the curve after it, and so is its flag.
  ASSERT_EQ(wordsOf(pathOf(object).path)[1], PATH_CURVETO | PATH_RETRACTED1);
  // Giving the control a place must also clear the flag. Otherwise the coordinates would be new
  // while the control still counted as lying on its point.
  ASSERT_EQ(run("EditPoint CONTROLAFTER 0 2"), 1);
  EXPECT_EQ(wordsOf(pathOf(object).path)[1], PATH_CURVETO) << "the flag is cleared";
  EXPECT_EQ(pagePoints(object)[1], "CURVETO 0.00 2.00 3.00 2.00 3.00 1.00");
}

TEST_F(PathObjects, APointOnATinyCurveIsAZeroLengthCurveAtItsStart) {
  // A control polygon of 0.003 inch, under 6,350 units.
  Object *object = drawPath("MOVETO 1 1 CURVETO 1 1.001 1.001 1.001 1.001 1");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("CreatePoint NEAR 1.0005 1.0005 OBJECTID " + idOf(object)), 1) << errorText();
  const MHandle path = pathOf(object).path;
  // Must hold before the coordinates are read: the loops below index six values in each curve,
  // which coordsOf gives only if both elements are there and are curvetos.
  ASSERT_EQ(typesOf(path), (std::vector<uint16_t>{PATH_MOVETO, PATH_CURVETO, PATH_CURVETO}));
  const std::vector<COORD> start = coordsOf(path, 0), first = coordsOf(path, 1), second = coordsOf(path, 2);
  // Steps over the x and y pairs of the first curve: both controls and the end must equal the
  // moveto's point exactly, without a tolerance.
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(first[i], start[0]) << "the new curve has no length";
    EXPECT_EQ(first[i + 1], start[1]);
  }
  EXPECT_EQ(second[0], start[0]) << "the curve's first control moved onto its start";
  EXPECT_EQ(second[1], start[1]);
  // Values 2 and 3 are the second control, 4 and 5 the end. With both controls on their anchors
  // the second piece is a straight line that covers the whole of the former curve.
  EXPECT_EQ(second[2], second[4]) << "its second control onto its end";
  EXPECT_EQ(second[3], second[5]);
}

TEST_F(PathObjects, AFailedAddPointLeavesThePathAsItWas) {
  Object *object = drawPath("MOVETO 1 1 LINETO 2 1");
  ASSERT_NE(object, nullptr);
  const std::string words = "AddPoint LINETO 3 1 LINETO 3 2 LINETO 3 3 LINETO 3 4 OBJECTID " + idOf(object);
  const std::vector<std::string> before = pagePoints(object);
  int32_t failures = 0;
  // Allows one allocation more on each round, so the command fails at each of its allocations in
  // turn until it gets through. The upper bound keeps a command that never succeeds from looping
  // for ever; the last check would then find two elements and not six.
  for (int32_t allowed = 0; allowed < 200; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = run(words);
    // Lifted before anything else is looked at, so that reading the points and the Undo below do
    // not fail for want of memory themselves.
    OS_TestFailAllocationsAfter(-1);
    if (answer) break;
    ++failures;
    // When nothing was added there is no step to undo. An Undo here would take back the path drawn
    // at the start, and the rounds after it would run on an empty path.
    if (pagePoints(object) == before) continue;
    // A record that failed once the points were in keeps the step: its
    // undo takes every clause back.
    ASSERT_EQ(run("Undo"), 1) << "allowed " << allowed << ": the clauses that stay are one undo step";
    EXPECT_EQ(pagePoints(object), before) << "allowed " << allowed;
  }
  // Each clause grows the path: some failures come after clauses were in.
  EXPECT_GT(failures, 4);
  // The two elements drawn at the start and the four linetos of the round that went through.
  // Points left over from a failed round would make the number larger.
  EXPECT_EQ(pagePoints(object).size(), 6u) << "and at last it succeeded";
}

TEST_F(PathObjects, ConvertToPathKeepsTheTurnAndTheOutline) {
  Object *box = drawBox("1 1 3 2 ROTATE 30");
  ASSERT_NE(box, nullptr);
  // Copied by value along with the id, because the box is taken out of the document by the
  // conversion and its values are needed for the comparison.
  const CBBox display = box->displaybox;
  const std::string boxId = idOf(box);
  ASSERT_EQ(run("ConvertToPath OBJECTID " + boxId), 1) << errorText();
  Object *path = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->kind, KIND_PATH);
  EXPECT_EQ(talvenor::vlm::objectOfId(boxId.c_str()), nullptr) << "the box is gone";
  // The turn stays a property of the object and is not worked into the points. This is why the
  // frame below is still the upright 1 to 3 by 1 to 2 inches, while the display box is that of the
  // turned shape.
  EXPECT_EQ(path->angle1, 30000);
  EXPECT_EQ(path->angle2, 30000);
  const PathObj &p = pathOf(path);
  // A few units of slack allow for rounding when the outline is turned into points and fitted
  // again.
  EXPECT_NEAR(p.frame.left, kInch, 2);
  EXPECT_NEAR(p.frame.top, kInch, 2);
  EXPECT_NEAR(p.frame.right, 3 * kInch, 2) << "the unturned frame is the box's";
  EXPECT_NEAR(p.frame.bottom, 2 * kInch, 2);
  EXPECT_NEAR(path->displaybox.left, display.left, 4);
  EXPECT_NEAR(path->displaybox.bottom, display.bottom, 4);
  EXPECT_EQ(selected(), std::vector<Object *>{path});
  ASSERT_EQ(run("Undo"), 1);
  // Undo puts back the very box that was replaced, with its old id, and Redo takes it out again.
  EXPECT_EQ(talvenor::vlm::objectOfId(boxId.c_str()), box);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(talvenor::vlm::objectOfId(boxId.c_str()), nullptr);
}

TEST_F(PathObjects, MergePathsJoinsOutlinesBackToFrontInOnePath) {
  Object *back = drawBox("1 1 2 2");
  Object *front = drawBox("3 1 4 2");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(front, nullptr);
  // With neither object painted, the merged path would be invisible if it only took over their
  // flags. The test expects it to be filled in that case.
  back->flags &= ~(OBFLAG_FILLED | OBFLAG_STROKED);
  front->flags &= ~(OBFLAG_FILLED | OBFLAG_STROKED);
  EXPECT_EQ(run("MergePaths OBJECTID " + idOf(back)), 0) << "two objects at least";
  // The ids are given front first, so the order of the outlines in the result can only come from
  // the stacking order: the box drawn first lies at the back.
  ASSERT_EQ(run("MergePaths " + idList({front, back})), 1) << errorText();
  Object *merged = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->flags & (OBFLAG_FILLED | OBFLAG_STROKED), OBFLAG_FILLED) << "unpainted objects give a filled path";
  const std::vector<std::string> points = pagePoints(merged);
  ASSERT_EQ(points.size(), 10u);
  // Looks at the first x after the command word. MOVETO and LINETO have six letters each, so it
  // starts at position 6; 1.00 or 2.00 there belongs to the back box, 3.00 or 4.00 to the front
  // one.
  auto onLeft = [](const std::string &row) { return row.find(" 1.00") == 6 || row.find(" 2.00") == 6; };
  // Each box gives five elements, so rows 0 to 4 are the first outline and row 5 starts the
  // second.
  EXPECT_TRUE(onLeft(points[0])) << points[0] << ": the back object's outline first";
  EXPECT_FALSE(onLeft(points[5])) << points[5];
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(back).c_str()), nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(back).c_str()), back);
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(front).c_str()), front);
}

TEST_F(PathObjects, AMergedTextFrameHandsItsTextToThePath) {
  Object *frame = drawBox("1 1 2 2");
  Object *box = drawBox("3 1 4 2");
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(box, nullptr);
  Article *article = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(article, nullptr);
  // Putting the box in an article makes it a text frame, as the flag checked next shows. The paint
  // is read after that and before the merge, so it is what the merge finds on the back object.
  ASSERT_EQ(VLM_AddContainer(article, frame, nullptr, nullptr), 1);
  ASSERT_TRUE(frame->flags & OBFLAG_TEXTFRAME);
  const uint32_t paint = frame->flags & (OBFLAG_FILLED | OBFLAG_STROKED);
  ASSERT_EQ(run("MergePaths " + idList({box, frame})), 1) << errorText();
  Object *merged = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(merged, nullptr);
  Container *container = nullptr;
  ASSERT_EQ(VLM_FindArticle2(merged, nullptr, &container), 1);
  // The container must point at the new object, not just the flag be set: it is the link by which
  // the text finds its frame.
  EXPECT_EQ(container->frame, merged) << "the text flows into the merged path";
  EXPECT_TRUE(merged->flags & OBFLAG_TEXTFRAME);
  EXPECT_EQ(merged->flags & (OBFLAG_FILLED | OBFLAG_STROKED), paint) << "the back object's paint";
  // Three things change hands together: the object in the document, the text frame flag and the
  // container's link. Undo and Redo must move them as one, or the text would point at an object
  // that is out of the document.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(frame->flags & OBFLAG_TEXTFRAME);
  ASSERT_EQ(VLM_FindArticle2(frame, nullptr, &container), 1);
  EXPECT_EQ(container->frame, frame) << "undo gives the text back";
  ASSERT_EQ(run("Redo"), 1);
  ASSERT_EQ(VLM_FindArticle2(merged, nullptr, &container), 1);
  EXPECT_EQ(container->frame, merged) << "and redo takes it again";
}

TEST_F(PathObjects, NormalizePathBakesTheContentMapIntoThePoints) {
  Object *object = command("CreatePath 1 1 3 3 FRAMED");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("AddPoint MOVETO 1 1 LINETO 2 1 LINETO 2 2" + id), 1);
  // Sets offset, scale and turn together, so that a step left out of the conversion, or done in
  // the wrong order, would move the reported points.
  ASSERT_EQ(run("EditPath CONTENTOFFSET 0.5 0.25 CONTENTSCALE 200 100 ROTATE 90" + id), 1) << errorText();
  const std::vector<std::string> before = pagePoints(object);
  ASSERT_EQ(run("NormalizePath" + id), 1) << errorText();
  const PathObj &p = pathOf(object);
  EXPECT_EQ(object->angle1, 0);
  EXPECT_EQ(p.contentoffset[0], 0);
  EXPECT_EQ(p.contentscale[0], 1000);
  EXPECT_EQ(p.contentscale[1], 1000);
  // The stored coordinates are new, but GetPathPoints answers in page coordinates, so the rows
  // have to stay equal while the offset, scale and turn go back to neutral.
  EXPECT_EQ(pagePoints(object), before) << "it reports the same points";
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(object->angle1, 90000);
  EXPECT_EQ(p.contentscale[0], 2000);
  EXPECT_EQ(pagePoints(object), before);
}

// The path an output holds: each element's type word and its points.
std::vector<std::vector<COORD>> outputElements(TVD_Output *output) {
  // The output gives the address of its elements and their length as separate attributes. Here the
  // data begins with the first element, without the 4 bytes to skip that a path handle has.
  const auto *data = reinterpret_cast<const uint8_t *>(TVD_GetOutputAttrTag(output, OUTATTR_PathData));
  const auto length = static_cast<uint32_t>(TVD_GetOutputAttrTag(output, OUTATTR_PathLength));
  std::vector<std::vector<COORD>> elements;
  for (const uint8_t *at = data, *end = data + length; data && wholePathElement(at, end);
       at = nextPathElement(at, end)) {
    const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
    // The braces make a list with the type as its first value; round brackets would make a list of
    // that many zeros. The coordinates follow, so a row reads like {PATH_MOVETO, 1010, 2020} and a
    // closepath is its type alone.
    std::vector<COORD> element{type};
    const uint32_t size = pathElementSize(type);
    for (uint32_t i = 0; size > 4 && i < (size - 4) / 4; ++i) element.push_back(pathCoord(at, i));
    elements.push_back(element);
  }
  return elements;
}

TEST_F(PathObjects, AnOutputPathIsMappedAndEndsWhenTheUserCancels) {
  constexpr uint32_t kEnd = 0xFFFFFFFFu;
  MHandle path = VLM_CreatePath();
  ASSERT_NE(path, nullptr);
  // A line with no start, a curve and a closing curve back to the start.
  ASSERT_TRUE(AddLineTo(nullptr, path, kEnd, 7, 7, 0, nullptr, nullptr));
  ASSERT_TRUE(AddMoveTo(nullptr, path, kEnd, 10, 20, 0, nullptr, nullptr));
  ASSERT_TRUE(AddCurveTo(nullptr, path, kEnd, 11, 21, 12, 22, 13, 23, 0, nullptr, nullptr));
  ASSERT_TRUE(AddCloseCurve(nullptr, path, kEnd, 14, 24, 15, 25, 0, nullptr, nullptr));
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_NE(map, nullptr);
  // The offset is large against the coordinates, so a point that missed the map would show at
  // once: (10, 20) must come out as (1010, 2020).
  TV_TranslateTM2D(map, 1000, 2000);
  TVD_Output *special = TVD_OpenOutput(gd->display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(special, nullptr);
  // The output has no closing curve of its own, so one is written as a curveto that ends on the
  // subpath's start, (1010, 2020), followed by a closepath. The start therefore has to be
  // remembered from the moveto.
  EXPECT_EQ(VLM_OutputPath(special, map, path, 1), 1);
  EXPECT_EQ(outputElements(special), (std::vector<std::vector<COORD>>{
                                         {PATH_MOVETO, 1010, 2020},
                                         {PATH_CURVETO, 1011, 2021, 1012, 2022, 1013, 2023},
                                         {PATH_CURVETO, 1014, 2024, 1015, 2025, 1010, 2020},
                                         {PATH_CLOSEPATH},
                                     }))
      << "the line before any moveto passes; the closing curve ends on the start";
  TVD_CloseOutput(special);

  // Drawing that may be cancelled asks every 101 elements.
  MHandle longer = VLM_CreatePath();
  ASSERT_NE(longer, nullptr);
  ASSERT_TRUE(AddMoveTo(nullptr, longer, kEnd, 0, 0, 0, nullptr, nullptr));
  // One moveto and 299 linetos make 300 elements, well past the first question at 101.
  for (COORD i = 1; i < 300; ++i) ASSERT_TRUE(AddLineTo(nullptr, longer, kEnd, i, i, 0, nullptr, nullptr));
  // The plus sign turns the lambda into a plain function pointer, which is needed because the tags
  // are passed as variable arguments with no parameter type to convert to.
  TVD_Output *pdf = TVD_OpenOutput(
      gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback,
      +[](TVD_Output *, void *, uint32_t, const TagItem *) -> int16_t { return 1; }, OUTATTR_Progress, "printing",
      TAG_END);
  ASSERT_NE(pdf, nullptr);
  void *progress = reinterpret_cast<void *>(TVD_GetOutputAttrTag(pdf, OUTATTR_ProgressHandle));
  // The cancelling half runs only when the output has a progress requester. The skip is left to
  // the end of the test, after the outputs, the map and the paths are given back, because
  // GTEST_SKIP returns at once.
  if (progress) {
    const TagItem cancel[] = {{TAG_USER + 0x09, 1}, {TAG_END, 0}};
    TV_SetProgressRequesterAttrA(progress, cancel);
    // Empties the output's path, so the counts start from zero: the second run gives exactly 300
    // and not 101 more.
    TVD_Newpath(pdf);
    EXPECT_EQ(VLM_OutputPath(pdf, nullptr, longer, 1), 0);
    EXPECT_EQ(outputElements(pdf).size(), 101u) << "it stops at the first question";
    TVD_Newpath(pdf);
    // The requester is still cancelled here. Only the last argument differs, which shows that the
    // question is asked on demand.
    EXPECT_EQ(VLM_OutputPath(pdf, nullptr, longer, 0), 1) << "without the check it goes on";
    EXPECT_EQ(outputElements(pdf).size(), 300u);
  }
  TVD_CloseOutput(pdf);
  TV_FreeTM2D(map);
  VLM_FreePath(path);
  VLM_FreePath(longer);
  if (!progress) GTEST_SKIP() << "outputs have no progress requester without the requesters";
}

// ------------------------------------------------------- reshape handles

namespace driver = talvenor::host::test;

// The reshape tool's feedback as the window shows it: the selection's
// handles drawn by the window, read back pixel by pixel.
class PathHandles : public PathObjects {
 protected:
  void SetUp() override {
    PathObjects::SetUp();
    // The base set-up has to run first, as it makes the document that this window shows.
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<talvenor::host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    // Rulers, grid and guides would put pixels of their own beside the points and mix with the
    // handles being compared.
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    driver::RunUntilIdle();
  }

  // The window pixel of a page point given in inches.
  std::pair<int32_t, int32_t> pixelOf(double x, double y) {
    int32_t pixel[2] = {};
    // Sets the page-to-window map on the output before it is applied, so the pixel fits the
    // window's present scale and position.
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, static_cast<COORD>(x * kInch), static_cast<COORD>(y * kInch));
    return {pixel[0], pixel[1]};
  }
  // The pixels of the square of side 2 * reach + 1 about a page point, as
  // the window shows them once every refresh asked for has run.
  std::vector<uint32_t> around(double x, double y, int32_t reach = 3) {
    // Refreshes wait in the event loop, so the pixels would be out of date without this. The
    // default reach gives a square of 7 by 7, or 49 pixels, row by row.
    driver::RunUntilIdle();
    const auto [px, py] = pixelOf(x, y);
    std::vector<uint32_t> seen;
    for (int32_t dy = -reach; dy <= reach; ++dy)
      for (int32_t dx = -reach; dx <= reach; ++dx) seen.push_back(driver::ReadPixel(hostWindow, px + dx, py + dy));
    return seen;
  }
  std::vector<uint32_t> redrawn(double x, double y) {
    // Has the whole window painted anew, whereas around alone shows what the last command left on
    // the screen. Comparing the two finds handles that are drawn by one way and not by the other.
    VLM_DamageDWindow(window);
    return around(x, y);
  }

  DWindow *window = nullptr;
  talvenor::host::Window *hostWindow = nullptr;
};

TEST_F(PathHandles, TheReshapeToolMarksPointsAndTheSelectedPointsHandles) {
  // A curve with its controls well off the outline, then a line: the
  // curve's end has an incoming control, the start an outgoing one.
  const std::vector<std::pair<double, double>> anchors = {{1, 1}, {3, 1}, {4, 2}};
  const std::pair<double, double> outgoing{1, 2}, incoming{3, 2};
  // Read before the path is drawn. The point (3.5, 1.5) lies in the middle of the later line from
  // (3, 1) to (4, 2), away from every handle, so a difference there is the stroke.
  const std::vector<uint32_t> paper = around(3.5, 1.5);
  Object *object = drawPath("MOVETO 1 1 CURVETO 1 2 3 2 3 1 LINETO 4 2");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("SelectObject NONE"), 1);
  EXPECT_NE(redrawn(3.5, 1.5), paper) << "the path's own stroke shows";

  // The page as it shows without handles, at each point and control.
  // The tool changes as SetToolMode changes it.
  VLM_LeaveTool(window);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  VLM_EnterTool(window);
  std::vector<std::vector<uint32_t>> plain;
  // Taken with the tool already active and nothing selected, so later differences come from the
  // handles alone and not from the path's stroke or the change of tool.
  for (const auto &[x, y] : anchors) plain.push_back(redrawn(x, y));
  const std::vector<uint32_t> plainOut = redrawn(outgoing.first, outgoing.second),
                              plainIn = redrawn(incoming.first, incoming.second);

  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(run("SelectObject" + id), 1) << errorText();
  std::vector<std::vector<uint32_t>> handled;
  for (size_t i = 0; i < anchors.size(); ++i) {
    // Read without damaging the window first: selecting the object must itself bring the handles
    // up. The redraw two lines on must then give the same pixels.
    handled.push_back(around(anchors[i].first, anchors[i].second));
    EXPECT_NE(handled[i], plain[i]) << "a handle on point " << i;
    EXPECT_EQ(redrawn(anchors[i].first, anchors[i].second), handled[i]) << "a redraw shows it again";
  }
  EXPECT_EQ(around(outgoing.first, outgoing.second), plainOut) << "no control shows while no point is selected";
  EXPECT_EQ(around(incoming.first, incoming.second), plainIn);

  // The curve's end selected: its mark and its incoming control; the line
  // after it has none.
  ASSERT_EQ(run("SelectPoint POINTINDEX 1" + id), 1) << errorText();
  // Compared with the handled picture and not the plain one, so that it is the mark of the
  // selected point that makes the difference.
  EXPECT_NE(around(anchors[1].first, anchors[1].second), handled[1]) << "the selected point is marked";
  EXPECT_EQ(around(anchors[0].first, anchors[0].second), handled[0]);
  EXPECT_NE(around(incoming.first, incoming.second), plainIn) << "the incoming control shows";
  EXPECT_EQ(around(outgoing.first, outgoing.second), plainOut);

  // The start selected instead: the curve's outgoing control shows, the
  // other mark and control are taken off.
  ASSERT_EQ(run("SelectPoint POINTINDEX 0" + id), 1) << errorText();
  EXPECT_NE(around(anchors[0].first, anchors[0].second), handled[0]);
  // An exact match with the unmarked handle: nothing of the former mark may be left behind when
  // the selection moves on.
  EXPECT_EQ(around(anchors[1].first, anchors[1].second), handled[1]) << "drawn again, a mark goes";
  EXPECT_NE(around(outgoing.first, outgoing.second), plainOut) << "the outgoing control shows";
  EXPECT_EQ(around(incoming.first, incoming.second), plainIn);

  // A redraw shows the marks as they were; with the selection gone, the
  // handles go.
  const std::vector<uint32_t> marked = around(outgoing.first, outgoing.second);
  EXPECT_EQ(redrawn(outgoing.first, outgoing.second), marked);
  EXPECT_NE(marked, plainOut);
  ASSERT_EQ(run("SelectObject NONE"), 1);
  // Back to the plain pixels at each anchor, without a full redraw, so taking the handles off must
  // restore what was under them.
  for (size_t i = 0; i < anchors.size(); ++i) EXPECT_EQ(around(anchors[i].first, anchors[i].second), plain[i]);
  EXPECT_EQ(around(outgoing.first, outgoing.second), plainOut);
}

// A path, a picture and a box drawn on the same frame with the same turn
// or skew bound it alike: the same centre and unturned box, and the same
// display box once each one's stroke is taken off it.
TEST_F(PathObjects, PathsPicturesAndBoxesBoundTheirTurnedFramesAlike) {
  // The display box includes the stroke, and the three kinds need not have the same stroke weight.
  // Moving each side in by the weight leaves the turned frame alone to be compared.
  const auto unstroked = [](Object *object) {
    const int32_t reach = VLM_GetStrokeWeight(object, 0);
    const CBBox &d = object->displaybox;
    return std::vector<COORD>{d.left + reach, d.top + reach, d.right - reach, d.bottom - reach};
  };
  const auto header = [](Object *object) {
    const CBBox &c = object->coordbox;
    return std::vector<COORD>{c.left, c.top, c.right, c.bottom, object->centerx, object->centery};
  };
  // The angles cover no turn, a slanted one, a quarter turn, a negative one past a right angle,
  // and skews of one or both axes, so that each corner of the frame gets to be the outermost.
  for (const char *turn :
       {"", "ROTATE 30", "ROTATE 90", "ROTATE -135", "SKEW 20 0", "SKEW 0 -40", "SKEW 15 60", "SKEW 170 10"}) {
    Object *path = command(std::string("CreatePath 1 1 3 2 ") + turn);
    // The same rectangle from the opposite corner. The path and the box are given it left to
    // right, so equal bounds also show that the picture puts its frame in order.
    Object *picture = command(std::string("DrawPicture 3 2 1 1 ") + turn);
    Object *box = command(std::string("DrawBox 1 1 3 2 ") + turn);
    ASSERT_TRUE(path && picture && box) << turn << ": " << errorText();
    TM2D *map = TV_CreateTM2D(vlmApp);
    ASSERT_NE(map, nullptr);
    for (Object *object : {path, picture, box})
      EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END), 1u) << turn;
    TV_FreeTM2D(map);
    EXPECT_EQ(unstroked(path), unstroked(box)) << turn;
    EXPECT_EQ(unstroked(picture), unstroked(box)) << turn;
    EXPECT_EQ(header(path), header(box)) << turn;
    EXPECT_EQ(header(picture), header(box)) << turn << ": a frame given right to left is kept ordered";
    // The frame is 2 inches wide and 1 high, so after a quarter turn the display box without
    // stroke must be 1 wide and 2 high. This check does not depend on the three kinds agreeing
    // with each other.
    if (std::string(turn) == "ROTATE 90") {
      const std::vector<COORD> d = unstroked(box), c = header(box);
      EXPECT_EQ(d[2] - d[0], c[3] - c[1]) << "a quarter turn swaps width and height";
      EXPECT_EQ(d[3] - d[1], c[2] - c[0]);
    }
  }
}

}  // namespace
