// The path Boolean commands on boxes: the result's contours read back
// through GetPathPoints, its place, paint and text, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

using Contour = std::vector<std::pair<double, double>>;

class PathBooleans : public ObjectTest {
 protected:
  // The only selected object: the result of a command.
  Object *result() {
    // A command is expected to leave its new object as the sole selection; with none or several
    // selected this gives null, which contours and illFormed turn into a failure value.
    const std::vector<Object *> chosen = selected();
    return chosen.size() == 1 ? chosen[0] : nullptr;
  }

  // The object's contours in page inches, each a sorted set of its points
  // (a contour's start and direction follow the chain numbers).
  std::vector<Contour> contours(Object *object) {
    std::vector<Contour> all;
    // An impossible contour marks a failed read, because an empty list is a valid answer: AndPaths
    // on squares apart gives an empty path.
    if (!object || !run("GetPathPoints points OBJECTID " + idOf(object))) return {{{-1, -1}}};
    const MacroVar *points = variable("points");
    for (void *node = TV_FirstNode(points ? points->entries : nullptr); node; node = TV_NextNode(node)) {
      const auto *row = static_cast<const MacroVar *>(node);
      double x = 0, y = 0;
      std::string type;
      for (void *e = TV_FirstNode(row->entries); e; e = TV_NextNode(e)) {
        const auto *entry = static_cast<const MacroVar *>(e);
        if (entry->text) type = entry->text;
        // Control points are ignored, and a row without X and Y counts as 0, 0. Rounding to
        // hundredths of an inch takes up small differences from unit conversion, so 1.5 can be
        // compared exactly.
        if (std::string(entry->name) == "X") x = std::round(entry->decimal * 100) / 100;
        if (std::string(entry->name) == "Y") y = std::round(entry->decimal * 100) / 100;
      }
      // The test for an empty list keeps all.back() valid when the first row is not a moveto.
      if (type == "MOVETO" || all.empty()) all.emplace_back();
      all.back().emplace_back(x, y);
    }
    for (Contour &c : all) {
      // unique drops just neighbours, so the sort has to come first; a start point named again at
      // the end of the contour then counts once.
      std::sort(c.begin(), c.end());
      c.erase(std::unique(c.begin(), c.end()), c.end());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  // A path object holding the elements given (type, then its coordinates),
  // its frame fitted.
  Object *rawPath(const std::vector<std::vector<COORD>> &elements) {
    if (!run("CreatePath 1 1 1 1")) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (!object) return nullptr;
    talvenor::vlm::PathBuilder out;
    // The length of the list picks the form: the type alone, or the type with one, two or three
    // points. A list of any other length ends in the default, which reads six coordinates.
    for (const std::vector<COORD> &e : elements) {
      const auto type = static_cast<uint16_t>(e[0]);
      switch (e.size()) {
        case 1: out.add(type); break;
        case 3: out.add(type, {e[1], e[2]}); break;
        case 5: out.add(type, {e[1], e[2], e[3], e[4]}); break;
        default: out.add(type, {e[1], e[2], e[3], e[4], e[5], e[6]}); break;
      }
    }
    auto &p = *reinterpret_cast<PathObj *>(object);
    p.frame = {0, 0, 0, 0};  // the points where the page has them
    // The elements go in first, since the frame is fitted to them. With no capture passed, neither
    // step is recorded for undo.
    if (!out.replace(p.path, nullptr) || !fix_PATH(object, nullptr)) return nullptr;
    return object;
  }
};

TEST_F(PathBooleans, TwoOverlappingSquaresCombineAsEachCommandSays) {
  const Contour both = {{1, 1}, {1, 2}, {1.5, 2}, {1.5, 2.5}, {2, 1}, {2, 1.5}, {2.5, 1.5}, {2.5, 2.5}};
  const Contour overlap = {{1.5, 1.5}, {1.5, 2}, {2, 1.5}, {2, 2}};
  const Contour cut = {{1, 1}, {1, 2}, {1.5, 1.5}, {1.5, 2}, {2, 1}, {2, 1.5}};
  // Uncrossed, each square is cut where the other crosses it.
  const std::vector<Contour> pieces = {{{1, 1}, {2, 1}, {2, 1.5}},
                                       {{1, 1}, {1, 2}, {1.5, 2}},
                                       {{1.5, 1.5}, {1.5, 2}},
                                       {{1.5, 1.5}, {2, 1.5}},
                                       {{1.5, 2}, {1.5, 2.5}, {2, 1.5}, {2.5, 1.5}, {2.5, 2.5}},
                                       {{1.5, 2}, {2, 1.5}, {2, 2}}};
  // Each square is cut at its first corner and at the two crossings, 1.5 2 and 2 1.5, which makes
  // three open pieces a square. contours returns them sorted, so the expected list is sorted as
  // well.
  std::vector<Contour> sortedPieces = pieces;
  std::sort(sortedPieces.begin(), sortedPieces.end());
  struct Case {
    const char *command;
    std::vector<Contour> contours;
  };
  // PathMath without an operation unites, and XOR and UNCROSS give the same pieces. Subtraction
  // takes the front square from the rear one, which leaves an L with its inner corner at 1.5 1.5.
  const Case cases[] = {
      {"OrPaths", {both}},
      {"PathMath", {both}},
      {"AndPaths", {overlap}},
      {"PathMath INTERSECTION QUIET", {overlap}},
      {"SubPaths", {cut}},
      {"PathMath SUBTRACTION", {cut}},
      {"XorPaths", sortedPieces},
      {"PathMath XOR", sortedPieces},
      {"PathMath UNCROSS", sortedPieces},
  };
  for (const Case &c : cases) {
    const std::vector<Object *> squares = boxes({"1 1 2 2", "1.5 1.5 2.5 2.5"});
    const size_t objects = objectsOf(page1->objects).size();
    squares[0]->flags |= OBFLAG_FILLED;
    const uint32_t paint = squares[0]->flags & (OBFLAG_FILLED | OBFLAG_STROKED);
    // The ids are given front square first, yet place, paint and the subtraction follow
    // squares[0]; so the order on the page counts and not that of the arguments.
    ASSERT_EQ(run(std::string(c.command) + " " + idList({squares[1], squares[0]})), 1) << c.command << errorText();
    Object *made = result();
    ASSERT_NE(made, nullptr) << c.command;
    EXPECT_EQ(made->kind, KIND_PATH);
    EXPECT_EQ(contours(made), c.contours) << c.command;
    const std::vector<Object *> after = objectsOf(page1->objects);
    ASSERT_EQ(after.size(), objects - 1) << c.command << ": two squares out, one path in";
    // Before the command the squares were the last two on the page, at objects - 2 and objects -
    // 1; the result takes over the lower index.
    EXPECT_EQ(after[objects - 2], made) << c.command << ": in the rearmost square's place";
    EXPECT_EQ(made->flags & (OBFLAG_FILLED | OBFLAG_STROKED), paint) << c.command << ": with its paint";
    ASSERT_EQ(run("Undo"), 1) << c.command;
    EXPECT_EQ(objectsOf(page1->objects).size(), objects) << c.command << ": undo brings the squares back";
    EXPECT_EQ(objectsOf(page1->objects)[objects - 2], squares[0]) << c.command;
    EXPECT_NE(squares[0]->fsd, nullptr) << c.command << ": with their paint";
    for (Object *square : squares) ASSERT_EQ(run("DeleteObject OBJECTID " + idOf(square)), 1) << c.command;
  }
}

TEST_F(PathBooleans, SquaresApartAndTooFewTargets) {
  std::vector<Object *> squares = boxes({"1 1 2 2", "3 1 4 2"});
  // No overlap is not an error: the command succeeds with a path without contours.
  ASSERT_EQ(run("AndPaths " + idList(squares)), 1) << errorText();
  EXPECT_EQ(contours(result()), std::vector<Contour>{}) << "an empty path";
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("OrPaths " + idList(squares)), 1) << errorText();
  EXPECT_EQ(contours(result()),
            (std::vector<Contour>{{{1, 1}, {1, 2}, {2, 1}, {2, 2}}, {{3, 1}, {3, 2}, {4, 1}, {4, 2}}}));
  ASSERT_EQ(run("Undo"), 1);

  VLM_ClearSelection(document);
  // Without ids the command works on the selection, here one square: uniting needs two targets and
  // sets an error.
  ASSERT_TRUE(VLM_AddObjectToSelection(squares[0]));
  EXPECT_EQ(run("OrPaths"), 0);
  EXPECT_EQ(error(), 1010u);
  EXPECT_EQ(run("XorPaths"), 1) << "one target is enough to uncross: " << errorText();
}

TEST_F(PathBooleans, AFigureOfEightUncrossesIntoThePiecesBetweenItsCrossings) {
  ASSERT_EQ(run("CreatePath 1 1 1 1"), 1);
  Object *eight = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(eight, nullptr);
  // The first and third segments cross at 1.5 1.5. Cut there and at the start, the outline falls
  // into the stroke from 1 1 to the crossing, the loop by 2 2 and 2 1, and the way back by 1 2.
  ASSERT_EQ(run("AddPoint MOVETO 1 1 LINETO 2 2 LINETO 2 1 LINETO 1 2 CLOSEPATH OBJECTID " + idOf(eight)), 1);
  ASSERT_EQ(run("XorPaths OBJECTID " + idOf(eight)), 1) << errorText();
  EXPECT_EQ(contours(result()),
            (std::vector<Contour>{{{1, 1}, {1, 2}, {1.5, 1.5}}, {{1, 1}, {1.5, 1.5}}, {{1.5, 1.5}, {2, 1}, {2, 2}}}));
}

TEST_F(PathBooleans, ATextFrameAmongTheTargetsHandsItsTextToTheResult) {
  std::vector<Object *> squares = boxes({"1 1 2 2", "1.5 1.5 2.5 2.5"});
  Object *frame = squares[1];
  Article *article = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(article, nullptr);
  // The frame is the front square, while the result takes the rear one's place; the text has to
  // move all the same.
  ASSERT_EQ(VLM_AddContainer(article, frame, nullptr, nullptr), 1);
  ASSERT_EQ(run("OrPaths " + idList(squares)), 1) << errorText();
  Object *made = result();
  ASSERT_NE(made, nullptr);
  Container *container = nullptr;
  ASSERT_EQ(VLM_FindArticle2(made, nullptr, &container), 1);
  EXPECT_EQ(container->frame, made);
  EXPECT_TRUE(made->flags & OBFLAG_TEXTFRAME);
  EXPECT_FALSE(frame->flags & OBFLAG_TEXTFRAME);
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(VLM_FindArticle2(frame, nullptr, &container), 1);
  EXPECT_EQ(container->frame, frame) << "undo gives the frame its text back";
  EXPECT_TRUE(frame->flags & OBFLAG_TEXTFRAME);
  // made is checked again after Undo and Redo, so the pointer has to stay good: redo brings back
  // that object and not a new one.
  ASSERT_EQ(run("Redo"), 1);
  ASSERT_EQ(VLM_FindArticle2(made, nullptr, &container), 1);
  EXPECT_EQ(container->frame, made);
}

// Every element of the path whole, and every point within the box given
// (give or take the content map's rounding).
// What is wrong with the path: empty when nothing is.
std::string illFormed(Object *object, const CBBox &within) {
  if (!object || object->kind != KIND_PATH) return "no path";
  const auto &p = *reinterpret_cast<PathObj *>(object);
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(p.path));
  const auto *begin = static_cast<const uint8_t *>(p.path->data) + 4;
  const uint8_t *at = begin;
  TM2D *map = pathContentMap(object, nullptr);
  std::string wrong = map ? "" : "no map";
  for (; wholePathElement(at, begin + length); at = nextPathElement(at, begin + length)) {
    const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
    // A closecurve counts as none here, so its controls are not held to the box; the points of
    // movetos and linetos and the ends and controls of curvetos are.
    const uint32_t pairs = type == PATH_CURVETO ? 3 : type == PATH_MOVETO || type == PATH_LINETO ? 1 : 0;
    for (uint32_t i = 0; map && i < pairs; ++i) {
      COORD x = 0, y = 0;
      TV_ApplyTM2D(map, &x, &y, pathCoord(at, 2 * i), pathCoord(at, 2 * i + 1));
      // The content map may round a unit either way.
      constexpr int64_t kSlack = 64;
      // Compared in 64 bits, since within may reach INT32_MIN or INT32_MAX and adding the slack in
      // 32 bits would overflow. The first point found outside is the one reported.
      if (wrong.empty() && (x < int64_t{within.left} - kSlack || x > int64_t{within.right} + kSlack ||
                            y < int64_t{within.top} - kSlack || y > int64_t{within.bottom} + kSlack))
        wrong = "a point outside: " + std::to_string(x) + " " + std::to_string(y);
    }
  }
  if (map) TV_FreeTM2D(map);
  // A walk that stops before the end outranks a point out of place.
  return at == begin + length ? wrong : "an element cut short";
}

// Degenerate and extreme outlines beside a square: each command gives a
// well-formed path within the outlines' box, or fails with the document as
// it was; never a crash, a read past a list or a walk without end.
TEST_F(PathBooleans, DegenerateAndExtremeOutlinesGiveAPathOrAFailureThatChangesNothing) {
  constexpr COORD kInch = 1828800, kFar = 2000000000, kHuge = 20000000;
  // The small outlines start at 2 inches, the bottom right corner of the square from 1 to 2
  // inches, so they touch it at least in that point.
  const COORD a = 2 * kInch, b = 3 * kInch;
  using Elements = std::vector<std::vector<COORD>>;
  const auto square = [](COORD l, COORD t, COORD r, COORD bottom) {
    return Elements{
        {PATH_MOVETO, l, t}, {PATH_LINETO, r, t}, {PATH_LINETO, r, bottom}, {PATH_LINETO, l, bottom}, {PATH_CLOSEPATH}};
  };
  // Coincident edges make every pair of them cross along their length: a
  // few dozen show it, where hundreds only cost minutes under the sanitizers.
  Elements coincident;
  for (int32_t k = 0; k < 30; ++k)
    for (const std::vector<COORD> &e : square(a, a, b, b)) coincident.push_back(e);
  struct Case {
    const char *name;
    Elements elements;
    CBBox within;  // every result point lies here (the square of 1 to 2 inches included)
  };
  const CBBox near{kInch, kInch, 3 * kInch, 3 * kInch};
  // The box must take in the 1 to 2 inch square as well as the outline. With coordinates at the
  // limits, the difference of two of them no longer fits 32 signed bits: INT32_MAX - INT32_MIN is
  // 4,294,967,295.
  const Case cases[] = {
      {"a moveto alone", {{PATH_MOVETO, a, a}}, near},
      {"a moveto and a closepath", {{PATH_MOVETO, a, a}, {PATH_CLOSEPATH}}, near},
      {"zero-length segments",
       {{PATH_MOVETO, a, a},
        {PATH_LINETO, a, a},
        {PATH_CURVETO, a, a, a, a, a, a},
        {PATH_LINETO, a, a},
        {PATH_CLOSEPATH}},
       near},
      {"a curve ending where it starts",
       {{PATH_MOVETO, a, a}, {PATH_CURVETO, b, a, b, b, a, a}, {PATH_CLOSEPATH}},
       near},
      {"a curve with its controls on its ends", {{PATH_MOVETO, a, a}, {PATH_CURVETO, a, a, b, b, b, b}}, near},
      {"a closing curve back onto a lone start", {{PATH_MOVETO, a, a}, {PATH_CLOSECURVE, b, a, b, b}}, near},
      {"coordinates of 20,000,000",
       square(kInch + kInch / 2, kInch + kInch / 2, kHuge, kHuge),
       {kInch, kInch, kHuge, kHuge}},
      {"coordinates near the ends of the range",
       square(-kFar, -kFar, kFar, kFar),
       {-kFar - 256, -kFar - 256, kFar + 256, kFar + 256}},
      {"the extreme coordinates",
       square(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
       {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
      {"30 coincident squares", coincident, near},
  };
  for (const Case &c : cases) {
    for (const char *command : {"OrPaths", "AndPaths", "SubPaths", "XorPaths"}) {
      const std::string what = std::string(c.name) + ", " + command;
      std::vector<Object *> targets = boxes({"1 1 2 2"});
      Object *odd = rawPath(c.elements);
      ASSERT_NE(odd, nullptr) << what;
      targets.push_back(odd);
      const size_t objects = objectsOf(page1->objects).size();
      // Either outcome is allowed. Undo is run on success alone, for a failure must have changed
      // nothing, and undoing there would take back an earlier step instead. Both ways have to end
      // with the same page.
      if (run(std::string(command) + " " + idList(targets)) == 1) {
        EXPECT_EQ(illFormed(result(), c.within), "") << what;
        ASSERT_EQ(run("Undo"), 1) << what;
      } else {
        EXPECT_NE(error(), 0u) << what << ": a failure says why";
      }
      const std::vector<Object *> now = objectsOf(page1->objects);
      for (Object *target : targets)
        EXPECT_NE(std::find(now.begin(), now.end(), target), now.end()) << what << ": the targets stay";
      EXPECT_EQ(objectsOf(page1->objects).size(), objects) << what << ": the targets are back, nothing more";
      for (Object *target : targets) ASSERT_EQ(run("DeleteObject OBJECTID " + idOf(target)), 1) << what;
    }
  }
}

}  // namespace
