// Path objects: the frame kept as given or fitted to the path, the content
// keywords, spirals, points added and read back through the commands with
// undo, and the host functions that write and read path data.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

constexpr COORD kInch = 1828800;

PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }

// The element types of a path, in order.
std::vector<uint16_t> typesOf(MHandle path) {
  std::vector<uint16_t> types;
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(path));
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end))
    types.push_back(pathElementType(at) & PATH_TYPEMASK);
  return types;
}

class PathObjects : public ObjectTest {
 protected:
  Object *command(const std::string &line) {
    if (!run(line)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }
};

TEST_F(PathObjects, CreatePathKeepsItsFrameAndReadsTheContentKeywords) {
  Object *object = command("CreatePath 3 1 1 2 CONTENTSKEW 10 20 CONTENTROTATE 30 CONTENTSCALE 50 200 FRAMED");
  ASSERT_NE(object, nullptr);
  const PathObj &p = pathOf(object);
  EXPECT_EQ(object->kind, KIND_PATH);
  EXPECT_EQ(object->flags & (OBFLAG_STROKED | OBFLAG_FILLED | OBFLAG_FRAMED), OBFLAG_STROKED | OBFLAG_FRAMED);
  EXPECT_EQ(p.frame.left, 3 * kInch) << "right of left is kept";
  EXPECT_EQ(p.frame.right, kInch);
  EXPECT_EQ(p.contentwidth, 2 * kInch) << "the absolute difference";
  EXPECT_EQ(p.contentheight, kInch);
  EXPECT_EQ(p.contentslant, 30000) << "CONTENTROTATE wins over CONTENTSKEW";
  EXPECT_EQ(p.contenttwist, 30000);
  EXPECT_EQ(p.contentscale[0], 500);
  EXPECT_EQ(p.contentscale[1], 2000);
  EXPECT_EQ(VLM_GetPathLength(p.path), 0);
  ASSERT_EQ(run("GetPath FRAME framed CONTENTSCALE scale OBJECTID " + idOf(object)), 1);
  EXPECT_EQ(text(variable("framed")), "ON");
  EXPECT_EQ(text(entry("scale", "V")), "200%");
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
  EXPECT_NEAR(p.frame.right, 10 * kInch + 4 * kInch, kInch / 100);
  EXPECT_NEAR(p.frame.left, 10 * kInch - 3.5 * kInch, kInch / 10);
}

TEST_F(PathObjects, AddPointFitsTheFrameAndUndoTakesItBack) {
  Object *object = command("CreatePath 1 1 1 1");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + idOf(object);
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
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(VLM_GetPathLength(p.path), 0);
  EXPECT_EQ(p.frame.right, kInch) << "the frame comes back with the path";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(typesOf(p.path).size(), 3u);
  EXPECT_EQ(p.frame.right, 3 * kInch);
  EXPECT_EQ(run("AddPoint LINETO 1 1 OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
}

TEST_F(PathObjects, TheFrameFollowsAnUnframedPath) {
  Object *object = Mnew_path(page1, 0, 0, 0, 0, nullptr);
  ASSERT_NE(object, nullptr);
  const COORD points[][2] = {{500, 700}, {1500, 700}, {1000, 2700}};
  for (size_t i = 0; i < 3; ++i)
    ASSERT_EQ((i ? AddLineTo : AddMoveTo)(object, pathOf(object).path, UINT32_MAX, points[i][0], points[i][1], 0,
                                          nullptr, nullptr),
              1);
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
  const auto *bytes = static_cast<const uint8_t *>(source->data) + 4;
  const auto length = static_cast<uint32_t>(VLM_GetPathLength(source));
  ASSERT_EQ(Mwrite_pathdata(object, bytes, length), 1);
  ASSERT_EQ(Mwrite_pathdata(object, bytes, length), 1);
  EXPECT_EQ(typesOf(pathOf(object).path),
            (std::vector<uint16_t>{PATH_MOVETO, PATH_CLOSEPATH, PATH_MOVETO, PATH_CLOSEPATH}))
      << "the second block goes after the first";
  EXPECT_EQ(Mwrite_pathdata(object, bytes, 11), 0) << "an element cut short";
  EXPECT_EQ(Mwrite_pathdata(object, bytes, 13), 0) << "an odd length";
  EXPECT_EQ(VLM_GetPathLength(pathOf(object).path), 28);
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t read = 0;
  ASSERT_EQ(Mread_pathdata(object, out, &read), 1);
  EXPECT_EQ(read, 28u);
  EXPECT_EQ(std::memcmp(out->data, static_cast<const uint8_t *>(pathOf(object).path->data) + 4, read), 0);
  Object *box = drawBox("1 1 2 2");
  EXPECT_EQ(Mwrite_pathdata(box, bytes, length), 0);
  EXPECT_EQ(Mread_pathdata(box, out, &read), 0);
  EXPECT_EQ(read, 0u);
  TV_MHFree(out);
  VLM_FreePath(source);
}

}  // namespace
