// The path Boolean commands on boxes: the result's contours read back
// through GetPathPoints, its place, paint and text, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

using Contour = std::vector<std::pair<double, double>>;

class PathBooleans : public ObjectTest {
 protected:
  // The only selected object: the result of a command.
  Object *result() {
    const std::vector<Object *> chosen = selected();
    return chosen.size() == 1 ? chosen[0] : nullptr;
  }

  // The object's contours in page inches, each a sorted set of its points
  // (a contour's start and direction follow the chain numbers).
  std::vector<Contour> contours(Object *object) {
    std::vector<Contour> all;
    if (!object || !run("GetPathPoints points OBJECTID " + idOf(object))) return {{{-1, -1}}};
    const MacroVar *points = variable("points");
    for (void *node = TV_FirstNode(points ? points->entries : nullptr); node; node = TV_NextNode(node)) {
      const auto *row = static_cast<const MacroVar *>(node);
      double x = 0, y = 0;
      std::string type;
      for (void *e = TV_FirstNode(row->entries); e; e = TV_NextNode(e)) {
        const auto *entry = static_cast<const MacroVar *>(e);
        if (entry->text) type = entry->text;
        if (std::string(entry->name) == "X") x = std::round(entry->decimal * 100) / 100;
        if (std::string(entry->name) == "Y") y = std::round(entry->decimal * 100) / 100;
      }
      if (type == "MOVETO" || all.empty()) all.emplace_back();
      all.back().emplace_back(x, y);
    }
    for (Contour &c : all) {
      std::sort(c.begin(), c.end());
      c.erase(std::unique(c.begin(), c.end()), c.end());
    }
    std::sort(all.begin(), all.end());
    return all;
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
  std::vector<Contour> sortedPieces = pieces;
  std::sort(sortedPieces.begin(), sortedPieces.end());
  struct Case {
    const char *command;
    std::vector<Contour> contours;
  };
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
    ASSERT_EQ(run(std::string(c.command) + " " + idList({squares[1], squares[0]})), 1) << c.command << errorText();
    Object *made = result();
    ASSERT_NE(made, nullptr) << c.command;
    EXPECT_EQ(made->kind, KIND_PATH);
    EXPECT_EQ(contours(made), c.contours) << c.command;
    const std::vector<Object *> after = objectsOf(page1->objects);
    ASSERT_EQ(after.size(), objects - 1) << c.command << ": two squares out, one path in";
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
  ASSERT_EQ(run("AndPaths " + idList(squares)), 1) << errorText();
  EXPECT_EQ(contours(result()), std::vector<Contour>{}) << "an empty path";
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("OrPaths " + idList(squares)), 1) << errorText();
  EXPECT_EQ(contours(result()),
            (std::vector<Contour>{{{1, 1}, {1, 2}, {2, 1}, {2, 2}}, {{3, 1}, {3, 2}, {4, 1}, {4, 2}}}));
  ASSERT_EQ(run("Undo"), 1);

  VLM_ClearSelection(document);
  ASSERT_TRUE(VLM_AddObjectToSelection(squares[0]));
  EXPECT_EQ(run("OrPaths"), 0);
  EXPECT_EQ(error(), 1010u);
  EXPECT_EQ(run("XorPaths"), 1) << "one target is enough to uncross: " << errorText();
}

TEST_F(PathBooleans, AFigureOfEightUncrossesIntoThePiecesBetweenItsCrossings) {
  ASSERT_EQ(run("CreatePath 1 1 1 1"), 1);
  Object *eight = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(eight, nullptr);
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
  ASSERT_EQ(run("Redo"), 1);
  ASSERT_EQ(VLM_FindArticle2(made, nullptr, &container), 1);
  EXPECT_EQ(container->frame, made);
}

}  // namespace
