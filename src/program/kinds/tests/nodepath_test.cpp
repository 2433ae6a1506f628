// Node paths: object paths read into chains and written back, curves
// flattened and split, straight pieces intersected, and chains uncrossed
// into pieces that meet only at their ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Vellumet_testing.h"
#include "kinds/kinds.h"
#include "tests/program_fixture.h"

namespace {

constexpr uint32_t kAtEnd = 0xFFFFFFFFu;

using Points = std::vector<std::pair<float, float>>;

// An object path from a compact description: M x y, L x y, C x1 y1 x2 y2
// x y, K x1 y1 x2 y2 (closecurve), Z, S (separator).
MHandle pathOf(const std::string &words) {
  MHandle path = VLM_CreatePath();
  std::vector<std::string> w;
  for (size_t at = 0; at < words.size();) {
    const size_t space = words.find(' ', at);
    w.push_back(words.substr(at, space == std::string::npos ? std::string::npos : space - at));
    at = space == std::string::npos ? words.size() : space + 1;
  }
  const auto n = [&](size_t i) { return static_cast<COORD>(std::stol(w[i])); };
  for (size_t i = 0; path && i < w.size();) {
    const std::string &op = w[i];
    if (op == "M") {
      AddMoveTo(nullptr, path, kAtEnd, n(i + 1), n(i + 2), 0, nullptr, nullptr), i += 3;
    } else if (op == "L") {
      AddLineTo(nullptr, path, kAtEnd, n(i + 1), n(i + 2), 0, nullptr, nullptr), i += 3;
    } else if (op == "C") {
      AddCurveTo(nullptr, path, kAtEnd, n(i + 1), n(i + 2), n(i + 3), n(i + 4), n(i + 5), n(i + 6), 0, nullptr,
                 nullptr),
          i += 7;
    } else if (op == "K") {
      AddCloseCurve(nullptr, path, kAtEnd, n(i + 1), n(i + 2), n(i + 3), n(i + 4), 0, nullptr, nullptr), i += 5;
    } else if (op == "Z") {
      AddClosePath(nullptr, path, kAtEnd, 0, nullptr, nullptr), i += 1;
    } else {
      AddSeparator(nullptr, path, kAtEnd, 0, nullptr, nullptr), i += 1;
    }
  }
  return path;
}

Points pointsOf(const NodeChain &chain) {
  Points points;
  for (const PathNode *node = chain.head; node; node = node->next) points.emplace_back(node->x, node->y);
  return points;
}

std::vector<Points> chainsOf(const NodePath *path) {
  std::vector<Points> chains;
  for (uint32_t i = 0; path && i < path->count; ++i) chains.push_back(pointsOf(path->chains[i]));
  return chains;
}

// Every chain's head and tail records are its real first and last nodes.
void expectWellLinked(const NodePath *path) {
  for (uint32_t i = 0; i < path->count; ++i) {
    const NodeChain &chain = path->chains[i];
    ASSERT_NE(chain.head, nullptr);
    EXPECT_EQ(chain.head->previous, nullptr) << "chain " << i;
    const PathNode *last = chain.head;
    while (last->next) {
      EXPECT_EQ(last->next->previous, last) << "chain " << i;
      last = last->next;
    }
    EXPECT_EQ(chain.tail, last) << "chain " << i;
  }
}

class NodePaths : public ProgramTest {};

TEST_F(NodePaths, ObjectPathsBecomeChainsAndComeBack) {
  struct Case {
    const char *name;
    const char *path;
    std::vector<Points> chains;
    std::vector<uint16_t> closed;
    uint32_t objects;
  };
  const Case cases[] = {
      {"a closepath ends on the start", "M 0 0 L 10 0 L 10 10 Z", {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}, {1}, 0},
      {"a repeated point is dropped", "M 0 0 L 0 0 L 5 0 L 5 0", {{{0, 0}, {5, 0}}}, {0}, 0},
      {"a moveto and a lineto to it are one node", "M 3 4 L 3 4", {{{3, 4}}}, {0}, 0},
      {"a closecurve is a curve to the start", "M 0 0 L 8 0 K 8 8 0 8", {{{0, 0}, {8, 0}, {0, 0}}}, {1}, 0},
      {"elements before a moveto pass", "L 9 9 M 1 1 L 2 2", {{{1, 1}, {2, 2}}}, {0}, 0},
      {"objects are counted at separators once they drew",
       "M 0 0 L 1 1 S M 5 5 S M 7 7 L 8 8 S",
       {{{0, 0}, {1, 1}}, {{5, 5}}, {{7, 7}, {8, 8}}},
       {0, 0, 0},
       2},
  };
  for (const Case &c : cases) {
    MHandle path = pathOf(c.path);
    ASSERT_NE(path, nullptr);
    uint32_t objects = 99;
    NodePath *nodes = buildnrnodepathfrompath(path, &objects);
    ASSERT_NE(nodes, nullptr) << c.name;
    EXPECT_EQ(chainsOf(nodes), c.chains) << c.name;
    EXPECT_EQ(objects, c.objects) << c.name;
    for (uint32_t i = 0; i < nodes->count && i < c.closed.size(); ++i)
      EXPECT_EQ(nodes->chains[i].closed, c.closed[i]) << c.name;
    expectWellLinked(nodes);

    // Written back, each chain is a moveto and its segments; read again,
    // the same chains.
    MHandle back = buildpathfromnrnodepath(nodes);
    ASSERT_NE(back, nullptr) << c.name;
    NodePath *again = buildnrnodepathfrompath(back, nullptr);
    ASSERT_NE(again, nullptr);
    std::vector<Points> expected = c.chains;
    EXPECT_EQ(chainsOf(again), expected) << c.name;
    nr_node_path_free(again);
    VLM_FreePath(back);
    nr_node_path_free(nodes);
    VLM_FreePath(path);
  }
  // The object in the third object's number.
  MHandle path = pathOf("M 0 0 L 1 1 S M 2 2 L 3 3 S M 4 4 L 5 5");
  NodePath *nodes = buildnrnodepathfrompath(path, nullptr);
  ASSERT_NE(nodes, nullptr);
  ASSERT_EQ(nodes->count, 3u);
  EXPECT_EQ(nodes->chains[2].object, 2u);
  EXPECT_EQ(nodes->chains[2].tail->type, NODE_LINE);
  nr_node_path_free(nodes);
  VLM_FreePath(path);
}

TEST_F(NodePaths, StraightPiecesReportWhereEachMustBeSplit) {
  struct Case {
    const char *name;
    double a[2], b[2], c[2], d[2];
    std::vector<double> first, second;  // x, y pairs in order
  };
  const Case cases[] = {
      {"crossing inside both", {0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}, {5, 5}},
      {"a T-junction splits the crossed one", {0, 0}, {10, 0}, {5, 0}, {5, 10}, {5, 0}, {}},
      {"a shared end splits none", {0, 0}, {10, 0}, {10, 0}, {10, 10}, {}, {}},
      {"apart", {0, 0}, {10, 0}, {0, 1}, {10, 5}, {}, {}},
      {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, {}, {}},
      {"collinear and apart", {0, 0}, {10, 0}, {11, 0}, {20, 0}, {}, {}},
      {"collinear, touching at an end", {0, 0}, {10, 0}, {10, 0}, {20, 0}, {}, {}},
      {"overlap the same way", {0, 0}, {10, 0}, {5, 0}, {15, 0}, {5, 0}, {10, 0}},
      {"overlap the other way", {0, 0}, {10, 0}, {15, 0}, {5, 0}, {5, 0}, {10, 0}},
      {"overlap against a backward segment", {10, 0}, {0, 0}, {5, 0}, {15, 0}, {5, 0}, {10, 0}},
      {"one holds the other, the same way", {0, 0}, {10, 0}, {2, 0}, {8, 0}, {2, 0, 8, 0}, {}},
      {"one holds the other, the other way", {0, 0}, {10, 0}, {8, 0}, {2, 0}, {2, 0, 8, 0}, {}},
      {"vertical overlap", {0, 0}, {0, 10}, {0, 4}, {0, 12}, {0, 4}, {0, 10}},
      {"identical", {0, 0}, {10, 3}, {0, 0}, {10, 3}, {}, {}},
  };
  for (const Case &c : cases) {
    int32_t n1 = -1, n2 = -1;
    double p1[4] = {}, p2[4] = {};
    const int32_t any = nr_segment_find_intersections(c.a, c.b, c.c, c.d, &n1, p1, &n2, p2);
    EXPECT_EQ(std::vector<double>(p1, p1 + 2 * n1), c.first) << c.name;
    EXPECT_EQ(std::vector<double>(p2, p2 + 2 * n2), c.second) << c.name;
    EXPECT_EQ(any, !c.first.empty() || !c.second.empty()) << c.name;
  }
}

TEST_F(NodePaths, UncrossingSplitsAtCrossingsAndCutsChainsThere) {
  struct Case {
    const char *name;
    const char *path;
    std::vector<Points> split;   // the input after splitting
    std::vector<Points> chains;  // the chains answered
  };
  const Case cases[] = {
      {"two segments crossing inside both",
       "M 0 0 L 16 16 M 0 16 L 16 0",
       {{{0, 0}, {8, 8}, {16, 16}}, {{0, 16}, {8, 8}, {16, 0}}},
       {{{0, 0}, {8, 8}}, {{0, 16}, {8, 8}}, {{8, 8}, {16, 16}}, {{8, 8}, {16, 0}}}},
      {"a crossing is snapped to a sixteenth",
       "M 0 0 L 3 2 M 0 1 L 3 0",
       {{{0, 0}, {1, 0.6875f}, {3, 2}}, {{0, 1}, {1, 0.6875f}, {3, 0}}},
       {{{0, 0}, {1, 0.6875f}}, {{0, 1}, {1, 0.6875f}}, {{1, 0.6875f}, {3, 2}}, {{1, 0.6875f}, {3, 0}}}},
      {"a T-junction splits one",
       "M 0 0 L 16 0 M 8 0 L 8 8",
       {{{0, 0}, {8, 0}, {16, 0}}, {{8, 0}, {8, 8}}},
       {{{0, 0}, {8, 0}}, {{8, 0}, {8, 8}}, {{8, 0}, {16, 0}}}},
      {"shared ends split none",
       "M 0 0 L 8 0 M 8 0 L 8 8",
       {{{0, 0}, {8, 0}}, {{8, 0}, {8, 8}}},
       {{{0, 0}, {8, 0}}, {{8, 0}, {8, 8}}}},
      {"an overlap the same way splits each at the other's ends",
       "M 0 0 L 16 0 M 8 0 L 24 0",
       {{{0, 0}, {8, 0}, {16, 0}}, {{8, 0}, {16, 0}, {24, 0}}},
       {{{0, 0}, {8, 0}}, {{8, 0}, {16, 0}}, {{8, 0}, {16, 0}}, {{16, 0}, {24, 0}}}},
      {"an overlap the other way too",
       "M 0 0 L 16 0 M 24 0 L 8 0",
       {{{0, 0}, {8, 0}, {16, 0}}, {{24, 0}, {16, 0}, {8, 0}}},
       {{{0, 0}, {8, 0}}, {{24, 0}, {16, 0}}, {{8, 0}, {16, 0}}, {{16, 0}, {8, 0}}}},
      {"a subpath drawn twice gets no splits from itself",
       "M 0 0 L 8 0 L 8 8 Z M 0 0 L 8 0 L 8 8 Z",
       {{{0, 0}, {8, 0}, {8, 8}, {0, 0}}, {{0, 0}, {8, 0}, {8, 8}, {0, 0}}},
       {{{0, 0}, {8, 0}}, {{0, 0}, {8, 0}}, {{8, 0}, {8, 8}}, {{8, 0}, {8, 8}}, {{8, 8}, {0, 0}}, {{8, 8}, {0, 0}}}},
      {"a figure of eight gives three chains",
       "M 0 0 L 16 16 L 16 0 L 0 16 Z",
       {{{0, 0}, {8, 8}, {16, 16}, {16, 0}, {8, 8}, {0, 16}, {0, 0}}},
       {{{0, 0}, {8, 8}}, {{8, 8}, {16, 16}, {16, 0}, {8, 8}}, {{8, 8}, {0, 16}, {0, 0}}}},
      {"a lone point takes no part", "M 4 4 M 0 0 L 8 8", {{{4, 4}}, {{0, 0}, {8, 8}}}, {{{4, 4}}, {{0, 0}, {8, 8}}}},
      {"a closed point on a line splits nothing",
       "M 5 5 Z M 0 5 L 10 5",
       {{{5, 5}, {5, 5}}, {{0, 5}, {10, 5}}},
       {{{5, 5}, {5, 5}}, {{0, 5}, {10, 5}}}},
      {"far out, floats keep the crossing",
       "M 0 0 L 40000000 40000000 M 0 40000000 L 40000000 0",
       {{{0, 0}, {2e7f, 2e7f}, {4e7f, 4e7f}}, {{0, 4e7f}, {2e7f, 2e7f}, {4e7f, 0}}},
       {{{0, 0}, {2e7f, 2e7f}}, {{0, 4e7f}, {2e7f, 2e7f}}, {{2e7f, 2e7f}, {4e7f, 4e7f}}, {{2e7f, 2e7f}, {4e7f, 0}}}},
  };
  for (const Case &c : cases) {
    MHandle path = pathOf(c.path);
    NodePath *nodes = buildnrnodepathfrompath(path, nullptr);
    ASSERT_NE(nodes, nullptr) << c.name;
    NodePath *chains = nr_node_path_uncross(nodes, nullptr);
    ASSERT_NE(chains, nullptr) << c.name;
    EXPECT_EQ(chainsOf(nodes), c.split) << c.name;
    EXPECT_EQ(chainsOf(chains), c.chains) << c.name;
    expectWellLinked(chains);
    nr_node_path_free(chains);
    nr_node_path_free(nodes);
    VLM_FreePath(path);
  }
}

// The point of a cubic at t.
std::pair<double, double> cubicAt(const double (&x)[4], const double (&y)[4], double t) {
  const double u = 1 - t, b[4] = {u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t};
  return {b[0] * x[0] + b[1] * x[1] + b[2] * x[2] + b[3] * x[3], b[0] * y[0] + b[1] * y[1] + b[2] * y[2] + b[3] * y[3]};
}

TEST_F(NodePaths, CurvesFlattenWithinHalfAUnitAndSplitWhereTheyCross) {
  const double x[4] = {0, 0, 1600, 1600}, y[4] = {0, 1600, 1600, 0};
  MHandle path = pathOf("M 0 0 C 0 1600 1600 1600 1600 0 M 0 800 L 1600 800");
  NodePath *nodes = buildnrnodepathfrompath(path, nullptr);
  ASSERT_NE(nodes, nullptr);
  PathNode *start = nodes->chains[0].head;
  const FlatPoint *flat = nr_node_flat_list_build(start);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(nr_node_flat_list_build(start), flat) << "built once and kept";
  EXPECT_EQ(flat->t, 0.0);
  size_t pieces = 0;
  for (const FlatPoint *f = flat; f->next; f = f->next, ++pieces) {
    EXPECT_LT(f->t, f->next->t) << "in increasing t";
    const auto [cx, cy] = cubicAt(x, y, f->t);
    EXPECT_LE(std::hypot(f->x - cx, f->y - cy), 0.5) << "each point on the curve, snapped";
    EXPECT_EQ(f->x * 16, std::floor(f->x * 16)) << "a sixteenth";
    if (!f->next->next) {
      EXPECT_EQ(f->next->t, 1.0);
      EXPECT_EQ(f->next->x, 1600.0f);
    }
  }
  EXPECT_GT(pieces, 20u);

  // The line at y = 800 crosses the curve twice, where 4800 t (1 - t) =
  // 800; both are split there, the line's new nodes on the line.
  NodePath *chains = nr_node_path_uncross(nodes, nullptr);
  ASSERT_NE(chains, nullptr);
  const Points curve = pointsOf(nodes->chains[0]), line = pointsOf(nodes->chains[1]);
  ASSERT_EQ(curve.size(), 4u);
  ASSERT_EQ(line.size(), 4u);
  const double t = (1 - std::sqrt(1 - 4.0 / 6)) / 2;
  const double crossing = cubicAt(x, y, t).first;
  for (size_t i : {1, 2}) {
    EXPECT_NEAR(curve[i].second, 800, 0.5);
    EXPECT_EQ(line[i].second, 800.0f);
    EXPECT_NEAR(line[i].first, i == 1 ? crossing : 1600 - crossing, 0.5);
    EXPECT_EQ(curve[i], line[i]) << "both split at one snapped point";
  }
  EXPECT_EQ(nodes->chains[0].head->next->type, NODE_CURVE);
  EXPECT_EQ(chains->count, 6u) << "each cut twice";
  expectWellLinked(chains);
  nr_node_path_free(chains);
  nr_node_path_free(nodes);
  VLM_FreePath(path);
}

TEST_F(NodePaths, ACurveIsSplitByDeCasteljauAtTheFlattenedPoint) {
  MHandle path = pathOf("M 0 0 C 0 16 16 16 16 0");
  NodePath *nodes = buildnrnodepathfrompath(path, nullptr);
  ASSERT_NE(nodes, nullptr);
  PathNode *start = nodes->chains[0].head;
  FlatPoint *flat = nr_node_flat_list_build(start);
  ASSERT_NE(flat, nullptr);
  // The halving puts a point at t = 1/2, (8, 12).
  FlatPoint *before = flat;
  while (before->next && before->next->t < 0.5) before = before->next;
  ASSERT_NE(before->next, nullptr);
  ASSERT_EQ(before->next->t, 0.5);
  ASSERT_EQ(nr_node_list_insert_curve_round(start, before, 8, 12), 1);
  const PathNode *middle = start->next, *end = middle->next;
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(pointsOf(nodes->chains[0]), (Points{{0, 0}, {8, 12}, {16, 0}}));
  EXPECT_EQ((std::vector<float>{middle->x1, middle->y1, middle->x2, middle->y2}), (std::vector<float>{0, 8, 4, 12}));
  EXPECT_EQ((std::vector<float>{end->x1, end->y1, end->x2, end->y2}), (std::vector<float>{12, 12, 16, 8}));
  // The lists are cut at the point and their parameters stretched.
  const FlatPoint *last = start->flat;
  while (last->next) last = last->next;
  EXPECT_EQ(last->x, 8.0f);
  EXPECT_EQ(last->t, 1.0);
  ASSERT_NE(middle->flat, nullptr);
  EXPECT_EQ(middle->flat->x, 8.0f);
  EXPECT_EQ(middle->flat->t, 0.0);
  // A split at the curve's own end changes nothing.
  const FlatPoint *tail = middle->flat;
  while (tail->next && tail->next->next) tail = tail->next;
  EXPECT_EQ(nr_node_list_insert_curve_round(const_cast<PathNode *>(middle), const_cast<FlatPoint *>(tail), 16, 0), 1);
  EXPECT_EQ(pointsOf(nodes->chains[0]).size(), 3u);
  nr_node_path_free(nodes);
  VLM_FreePath(path);

  // A curve whose start snaps onto its end holds the end twice.
  PathNode *from = nr_node_new_line(0.01f, 0.01f);
  PathNode *node = nr_node_new_curve(0.02f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(node, nullptr);
  from->next = node;
  node->previous = from;
  const FlatPoint *twice = nr_node_flat_list_build(from);
  ASSERT_NE(twice, nullptr);
  ASSERT_NE(twice->next, nullptr);
  EXPECT_EQ(twice->next->next, nullptr);
  EXPECT_EQ((Points{{twice->x, twice->y}, {twice->next->x, twice->next->y}}), (Points{{0, 0}, {0, 0}}));
  nr_node_free(node);
  nr_node_free(from);
}

TEST_F(NodePaths, ARayCountsCrossingsBeforeItsPointAndTouchesApart) {
  struct Case {
    const char *name;
    double x0, y0, x1, y1;
    int32_t inclusive, wind, up, down;
  };
  const Case cases[] = {
      {"rising, before the point", 0, 0, 0, 10, 0, 1, 0, 0},
      {"falling, before the point", 0, 10, 0, 0, 0, -1, 0, 0},
      {"beyond the point", 10, 0, 10, 10, 0, 0, 0, 0},
      {"at the point", 5, 0, 5, 10, 0, 0, 0, 0},
      {"at the point, inclusive", 5, 0, 5, 10, 1, 1, 0, 0},
      {"slanted, crossing before", 0, 0, 8, 10, 0, 1, 0, 0},
      {"slanted, crossing beyond", 4, 0, 8, 10, 0, 0, 0, 0},
      {"starting on the line, going up", 0, 5, 0, 10, 0, 0, 1, 0},
      {"ending on the line, from up", 0, 10, 0, 5, 0, 0, -1, 0},
      {"ending on the line, from down", 0, 0, 0, 5, 0, 0, 0, 1},
      {"starting on the line, going down", 0, 5, 0, 0, 0, 0, 0, -1},
      {"touching beyond the point", 9, 5, 9, 10, 0, 0, 0, 0},
      {"along the line", 0, 5, 4, 5, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    int32_t up = 0, down = 0;
    EXPECT_EQ(nr_segment_find_wind(c.x0, c.y0, c.x1, c.y1, 5, 5, &up, &down, c.inclusive), c.wind) << c.name;
    EXPECT_EQ(up, c.up) << c.name;
    EXPECT_EQ(down, c.down) << c.name;
  }
}

// The points of each contour as a sorted set: where a contour starts and
// which way it runs follow the chain numbers.
std::vector<Points> contourSets(const NodePath *path) {
  std::vector<Points> sets;
  for (Points points : chainsOf(path)) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    sets.push_back(points);
  }
  return sets;
}

TEST_F(NodePaths, ChainsAreKeptByTheirWindingAndLinkedIntoContours) {
  // Squares whose outline runs toward +x first, then toward +y.
  const std::string a = "M 0 0 L 16 0 L 16 16 L 0 16 Z S", b = "M 8 8 L 24 8 L 24 24 L 8 24 Z S",
                    right = "M 16 0 L 32 0 L 32 16 L 16 16 Z S";
  const std::string turnedA = "M 0 0 L 0 16 L 16 16 L 16 0 Z S", turnedRight = "M 16 0 L 16 16 L 32 16 L 32 0 Z S";
  struct Case {
    const char *name;
    std::string path;
    std::vector<int32_t> signs;
    std::vector<Points> contours;
    bool closed = true;  // every contour comes back to its start
  };
  const Case cases[] = {
      {"union of two squares",
       a + " " + b,
       {-1, -1},
       {{{0, 0}, {0, 16}, {8, 16}, {8, 24}, {16, 0}, {16, 8}, {24, 8}, {24, 24}}}},
      {"intersection of two squares", a + " " + b, {1, 1}, {{{8, 8}, {8, 16}, {16, 8}, {16, 16}}}},
      {"the second square taken from the first",
       a + " " + b,
       {1, -1},
       {{{0, 0}, {0, 16}, {8, 8}, {8, 16}, {16, 0}, {16, 8}}}},
      {"a shared edge goes in a union",
       a + " " + right,
       {-1, -1},
       {{{0, 0}, {0, 16}, {16, 0}, {16, 16}, {32, 0}, {32, 16}}}},
      {"a shared edge of outlines turning the other way stays",
       turnedA + " " + turnedRight,
       {-1, -1},
       {{{0, 0}, {0, 16}, {16, 0}, {16, 16}, {32, 0}, {32, 16}}, {{16, 0}, {16, 16}}}},
      {"a line counts where a test ray crosses it",
       a + " M -8 8 L 24 8 S",
       {1, 1},
       {{{0, 0}, {0, 8}, {16, 0}, {16, 8}}},
       false},  // the square's left side below the line is left out: no ray from it meets the line
      // The inner square's test ray (from 40 50 toward -x) runs through the
      // ends of the chains where the thin bar crosses the big square's left
      // side; counted there along one ray for some of the big square's chains
      // and along another for the rest, the big square went uncounted.
      {"a test ray through chain ends moves for every chain",
       "M 0 0 L 100 0 L 100 100 L 0 100 Z S M 40 40 L 40 60 L 60 60 L 60 40 Z S M -10 50 L 10 50 L 10 52 L -10 52 Z S",
       {-1, -1, -1},
       {{{-10, 50}, {-10, 52}, {0, 0}, {0, 50}, {0, 52}, {0, 100}, {100, 0}, {100, 100}}}},
      // Both outlines cross themselves and run along x = 80 from 32 to 64,
      // one each way. The test rays of those two pieces, from 80 48 along x,
      // would run through 64 48 and 48 48, where the outlines cross and
      // chains end: moved off them, the rays keep the piece once, linked on.
      {"a test ray off the ends of chains keeps a shared piece once",
       "M 80 64 L 96 16 L 16 96 L 80 0 Z S M 80 0 L 80 64 L 16 32 L 48 96 Z S",
       {1, 1},
       {{{64, 48}, {80, 0}, {80, 32}},
        {{61.75f, 54.8125f}, {80, 32}, {80, 64}},
        {{34.25f, 68.625f}, {37.3125f, 74.6875f}, {48, 48}, {58.6875f, 53.3125f}}},
       false},
      {"apart, a union keeps both",
       a + " M 40 0 L 48 0 L 48 8 L 40 8 Z S",
       {-1, -1},
       {{{0, 0}, {0, 16}, {16, 0}, {16, 16}}, {{40, 0}, {40, 8}, {48, 0}, {48, 8}}}},
      {"apart, an intersection keeps none", a + " M 40 0 L 48 0 L 48 8 L 40 8 Z S", {1, 1}, {}},
  };
  // Small inputs try every pair; the indexes, asked for from the first
  // segment, must keep and link the same.
  const uint32_t before = VLM_TestIndexNodePathsFrom(UINT32_MAX);
  for (int32_t indexed = 0; indexed < 2; ++indexed)
    for (const Case &c : cases) {
      VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      MHandle path = pathOf(c.path);
      uint32_t objects = 0;
      NodePath *nodes = buildnrnodepathfrompath(path, &objects);
      ASSERT_NE(nodes, nullptr) << c.name;
      ASSERT_EQ(objects, c.signs.size()) << c.name;
      NodePath *chains = nr_node_path_uncross(nodes, nullptr);
      ASSERT_NE(chains, nullptr) << c.name;
      NodePath *contours = nr_node_path_rewind(chains, objects, c.signs.data());
      ASSERT_NE(contours, nullptr) << c.name;
      EXPECT_EQ(contourSets(contours), c.contours) << c.name << (indexed ? ", indexed" : "");
      expectWellLinked(contours);
      for (uint32_t i = 0; i < contours->count; ++i) {
        const NodeChain &contour = contours->chains[i];
        if (c.closed && contour.head->next) {
          EXPECT_TRUE(contour.head->x == contour.tail->x && contour.head->y == contour.tail->y)
              << c.name << ": contour " << i << " comes back to its start";
        }
      }
      nr_node_path_free(contours);
      nr_node_path_free(chains);
      nr_node_path_free(nodes);
      VLM_FreePath(path);
    }
  VLM_TestIndexNodePathsFrom(before);
}

TEST_F(NodePaths, OfCongruentSquaresTheSignsPickTheLaterTheEarlierOrNone) {
  const std::string square = "M 0 0 L 16 0 L 16 16 L 0 16 Z S";
  struct Case {
    const char *name;
    std::vector<int32_t> signs;
    std::vector<uint32_t> objects;  // of the contours
  };
  const Case cases[] = {{"union", {-1, -1}, {1}}, {"intersection", {1, 1}, {0}}, {"subtraction", {1, -1}, {}}};
  const uint32_t before = VLM_TestIndexNodePathsFrom(UINT32_MAX);
  for (int32_t indexed = 0; indexed < 2; ++indexed)
    for (const Case &c : cases) {
      VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      MHandle path = pathOf(square + " " + square);
      uint32_t objects = 0;
      NodePath *nodes = buildnrnodepathfrompath(path, &objects);
      ASSERT_NE(nodes, nullptr);
      NodePath *chains = nr_node_path_uncross(nodes, nullptr);
      ASSERT_NE(chains, nullptr);
      NodePath *contours = nr_node_path_rewind(chains, objects, c.signs.data());
      ASSERT_NE(contours, nullptr);
      std::vector<uint32_t> numbers;
      for (uint32_t i = 0; i < contours->count; ++i) numbers.push_back(contours->chains[i].object);
      EXPECT_EQ(numbers, c.objects) << c.name << (indexed ? ", indexed" : "");
      if (!c.objects.empty()) {
        EXPECT_EQ(contourSets(contours), (std::vector<Points>{{{0, 0}, {0, 16}, {16, 0}, {16, 16}}})) << c.name;
      }
      nr_node_path_free(contours);
      nr_node_path_free(chains);
      nr_node_path_free(nodes);
      VLM_FreePath(path);
    }
  VLM_TestIndexNodePathsFrom(before);
}

// A star-shaped outline: corners at increasing angles around a centre, each
// at its own distance, in whole units.
using Corners = std::vector<std::pair<double, double>>;

Corners starOf(std::mt19937 &random, double cx, double cy, double radius, int32_t corners) {
  std::uniform_real_distribution<double> jitter(0, 0.8), reach(0.3, 1.0);
  Corners star;
  for (int32_t k = 0; k < corners; ++k) {
    const double a = (k + jitter(random)) * 2 * std::numbers::pi / corners, r = radius * reach(random);
    star.emplace_back(std::round(cx + r * std::cos(a)), std::round(cy + r * std::sin(a)));
  }
  return star;
}

Corners regularOf(double cx, double cy, double radius, int32_t corners) {
  Corners polygon;
  for (int32_t k = 0; k < corners; ++k) {
    const double a = k * 2 * std::numbers::pi / corners;
    polygon.emplace_back(std::round(cx + radius * std::cos(a)), std::round(cy + radius * std::sin(a)));
  }
  return polygon;
}

std::string outlineOf(const Corners &corners) {
  std::string words;
  for (const auto &[x, y] : corners)
    words += (words.empty() ? "M " : " L ") + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y));
  return words + " Z S";
}

double areaOf(const Corners &corners) {
  double twice = 0;
  for (size_t k = 0; k < corners.size(); ++k) {
    const auto &[x0, y0] = corners[k];
    const auto &[x1, y1] = corners[(k + 1) % corners.size()];
    twice += x0 * y1 - x1 * y0;
  }
  return std::fabs(twice / 2);
}

// What of a polygon lies inside a convex one running counter-clockwise,
// cut against each of its sides in turn.
Corners clippedBy(Corners polygon, const Corners &convex) {
  for (size_t k = 0; k < convex.size() && !polygon.empty(); ++k) {
    const auto [ax, ay] = convex[k];
    const auto [bx, by] = convex[(k + 1) % convex.size()];
    const auto side = [&](const std::pair<double, double> &p) {
      return (bx - ax) * (p.second - ay) - (by - ay) * (p.first - ax);
    };
    Corners kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const auto &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) kept.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        kept.emplace_back(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
      }
    }
    polygon = std::move(kept);
  }
  return polygon;
}

// The region an odd number of the contours go round, for contours that
// touch but never cross: each contour's area, taken away when it lies
// inside an odd number of the others (a hole). A contour runs the way the
// chain it starts with runs, so their signs tell nothing.
double enclosed(const NodePath *contours) {
  std::vector<Corners> rings;
  for (uint32_t i = 0; i < contours->count; ++i) {
    Corners ring;
    for (const PathNode *n = contours->chains[i].head; n; n = n->next) ring.emplace_back(n->x, n->y);
    rings.push_back(std::move(ring));
  }
  // Whether the middle of a ring's first side lies inside another ring.
  const auto inside = [](const Corners &ring, const Corners &other) {
    const double px = (ring[0].first + ring[1].first) / 2, py = (ring[0].second + ring[1].second) / 2;
    bool in = false;
    for (size_t k = 0; k < other.size(); ++k) {
      const auto &[x0, y0] = other[k];
      const auto &[x1, y1] = other[(k + 1) % other.size()];
      if ((y0 > py) != (y1 > py) && px < x0 + (py - y0) * (x1 - x0) / (y1 - y0)) in = !in;
    }
    return in;
  };
  double area = 0;
  for (size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].size() < 2) continue;
    bool hole = false;
    for (size_t j = 0; j < rings.size(); ++j)
      if (j != i && inside(rings[i], rings[j])) hole = !hole;
    area += hole ? -areaOf(rings[i]) : areaOf(rings[i]);
  }
  return area;
}

// Two star-shaped outlines of many corners united, intersected and
// subtracted, with and without the indexes: the areas add up (union plus
// intersection is both, the difference plus the intersection the first),
// and against a convex outline the intersection is the star cut by each of
// its sides. Crossings are snapped to a sixteenth, so each may move the
// area by a sixteenth of the longest side.
TEST_F(NodePaths, StarsCombineIntoTheAreasTheyCover) {
  std::mt19937 random(2000);
  struct Case {
    const char *name;
    Corners first, second;
    bool convex;  // the second, counter-clockwise
  };
  const Case cases[] = {
      {"a star and an octagon", starOf(random, 0, 0, 16000, 40), regularOf(3000, 2000, 11000, 8), true},
      {"two stars", starOf(random, 0, 0, 16000, 60), starOf(random, 5000, 4000, 16000, 60), false},
      {"two stars of many corners", starOf(random, 0, 0, 160000, 400), starOf(random, 30000, 25000, 160000, 400),
       false},
  };
  const uint32_t before = VLM_TestIndexNodePathsFrom(0);
  for (const Case &c : cases) {
    MHandle path = pathOf(outlineOf(c.first) + " " + outlineOf(c.second));
    ASSERT_NE(path, nullptr);
    const double a = areaOf(c.first), b = areaOf(c.second);
    double longest = 0;
    for (const Corners *polygon : {&c.first, &c.second})
      for (size_t k = 0; k < polygon->size(); ++k) {
        const auto &[x0, y0] = (*polygon)[k];
        const auto &[x1, y1] = (*polygon)[(k + 1) % polygon->size()];
        longest = std::max(longest, std::hypot(x1 - x0, y1 - y0));
      }
    const double slack = double(c.first.size() + c.second.size()) * longest / 16;
    for (int32_t indexed = 0; indexed < 2; ++indexed) {
      VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      uint32_t objects = 0;
      NodePath *nodes = buildnrnodepathfrompath(path, &objects);
      ASSERT_NE(nodes, nullptr);
      NodePath *chains = nr_node_path_uncross(nodes, nullptr);
      ASSERT_NE(chains, nullptr);
      const std::vector<std::vector<int32_t>> signs = {{-1, -1}, {1, 1}, {1, -1}};
      double areas[3] = {};
      for (size_t k = 0; k < signs.size(); ++k) {
        NodePath *contours = nr_node_path_rewind(chains, objects, signs[k].data());
        ASSERT_NE(contours, nullptr);
        areas[k] = enclosed(contours);
        nr_node_path_free(contours);
      }
      const std::string name = std::string(c.name) + (indexed ? ", indexed" : "");
      EXPECT_GT(areas[1], 0.05 * std::min(a, b)) << name << ": they overlap";
      EXPECT_NEAR(areas[0] + areas[1], a + b, slack) << name;
      EXPECT_NEAR(areas[2] + areas[1], a, slack) << name;
      if (c.convex) {
        EXPECT_NEAR(areas[1], areaOf(clippedBy(c.first, c.second)), slack) << name;
      }
      nr_node_path_free(chains);
      nr_node_path_free(nodes);
    }
    VLM_FreePath(path);
  }
  VLM_TestIndexNodePathsFrom(before);
}

// A scene of random outlines, each an object of its own: polygons on a
// coarse grid (so that vertices coincide and edges overlap), some sides
// curves, some outlines left open.
std::string randomScene(std::mt19937 &random, int32_t outlines, int32_t step, int32_t cells, int32_t curves) {
  std::uniform_int_distribution<int32_t> cell(0, cells), sides(2, 9), percent(0, 99);
  std::string scene;
  for (int32_t o = 0; o < outlines; ++o) {
    const int32_t n = sides(random);
    const auto at = [&] { return std::to_string(cell(random) * step) + " " + std::to_string(cell(random) * step); };
    scene += "M " + at();
    for (int32_t k = 0; k < n; ++k)
      scene += percent(random) < curves ? " C " + at() + " " + at() + " " + at() : " L " + at();
    if (percent(random) < 80) scene += percent(random) < curves ? " K " + at() + " " + at() : " Z";
    scene += " S ";
  }
  scene.pop_back();
  return scene;
}

// Every node of every chain, controls and flat lists included. Flat lists
// are made on need, so every curve's is made first: one never asked for
// comes from the same controls either way.
std::string everything(const NodePath *path) {
  for (uint32_t i = 0; path && i < path->count; ++i)
    for (PathNode *node = path->chains[i].head; node && node->next; node = node->next)
      if (node->next->type == NODE_CURVE) nr_node_flat_list_build(node);
  std::string text;
  for (uint32_t i = 0; path && i < path->count; ++i) {
    const NodeChain &chain = path->chains[i];
    text += "chain " + std::to_string(chain.object) + (chain.closed ? " closed:" : ":");
    for (const PathNode *node = chain.head; node; node = node->next) {
      char line[160];
      std::snprintf(line, sizeof line, " %d(%g %g %g %g %g %g)", node->type, node->x1, node->y1, node->x2, node->y2,
                    node->x, node->y);
      text += line;
      for (const FlatPoint *f = node->flat; f; f = f->next) {
        std::snprintf(line, sizeof line, "[%g %g %.17g]", f->x, f->y, f->t);
        text += line;
      }
    }
    text += "\n";
  }
  return text;
}

// The index finds the pairs the walk over every pair would split, and the
// rays and links the classification would count and follow: the same chains
// and contours come out, in the same order.
TEST_F(NodePaths, TheIndexesGiveWhatTryingEveryPairGives) {
  // Curves are flattened into pieces of half a unit, and the walk over
  // every pair tries each piece against each: large scenes keep them few.
  struct Scene {
    int32_t outlines, step, cells, curves;  // curves: per cent of the sides
  };
  // Long straight sides crossed and overlapped many times over (each split
  // in many places, and chains starting at one point) come from outlines
  // on a coarse grid of a few wide cells and from many squares of one size
  // at nearby corners, some shared.
  const Scene scenes[] = {{12, 16, 20, 25}, {16, 16, 60, 10}, {5, 1, 2000, 20}, {10, 997, 400, 0}, {10, 1000, 6, 0}};
  const std::vector<std::vector<int32_t>> signs = {{-1, -1}, {1, 1}, {1, -1}, {}};
  std::mt19937 random(90);
  std::vector<std::string> descriptions;
  for (const Scene &scene : scenes)
    for (int32_t round = 0; round < 2; ++round)
      descriptions.push_back(randomScene(random, scene.outlines, scene.step, scene.cells, scene.curves));
  std::uniform_int_distribution<int32_t> corner(0, 12);
  for (int32_t round = 0; round < 2; ++round) {
    std::string squares;
    for (int32_t k = 0; k < 8; ++k) {
      const int32_t x = corner(random) * 4, y = corner(random) * 4, s = 64;
      squares += "M " + std::to_string(x) + " " + std::to_string(y) + " L " + std::to_string(x + s) + " " +
                 std::to_string(y) + " L " + std::to_string(x + s) + " " + std::to_string(y + s) + " L " +
                 std::to_string(x) + " " + std::to_string(y + s) + " Z S ";
    }
    squares.pop_back();
    descriptions.push_back(squares);
  }
  // Long shallow lines, each an object, running across many of the bands
  // the rays are counted in, among small squares: within a narrow band a
  // ray finds such a line in a short stretch of it, which must hold every
  // point where the line crosses the band.
  std::uniform_int_distribution<int32_t> spot(0, 4000), height(0, 1200), rise(-300, 300), side(8, 64);
  for (int32_t round = 0; round < 2; ++round) {
    std::string scene;
    for (int32_t k = 0; k < 24; ++k) {
      const int32_t x = spot(random), y = height(random), s = side(random);
      scene += "M " + std::to_string(x) + " " + std::to_string(y) + " L " + std::to_string(x + s) + " " +
               std::to_string(y) + " L " + std::to_string(x + s) + " " + std::to_string(y + s) + " L " +
               std::to_string(x) + " " + std::to_string(y + s) + " Z S ";
    }
    for (int32_t k = 0; k < 16; ++k) {
      const int32_t y = height(random);
      scene +=
          "M -100 " + std::to_string(y) + " L 4100 " + std::to_string(y + rise(random)) + (k + 1 < 16 ? " S " : "");
    }
    descriptions.push_back(scene);
  }
  // Many outlines gathered into two objects, as the Booleans of two
  // selections gather them: the rays of one direction are answered
  // together, each as a lone ray would count it.
  for (const Scene &scene : {scenes[1], scenes[3]}) {
    std::string grouped;
    for (int32_t object = 0; object < 2; ++object) {
      std::string outlines = randomScene(random, scene.outlines / 4, scene.step, scene.cells, scene.curves);
      for (size_t at = outlines.find(" S "); at != std::string::npos; at = outlines.find(" S ", at))
        outlines.replace(at, 3, " ");
      grouped += (object ? " S " : "") + outlines;
    }
    descriptions.push_back(grouped);
  }
  // Every ray tried against every chain costs the square of the chains:
  // in the scenes of many chains the two rounds of a kind share the sign
  // sets between them, while the sweep and the tables are still held
  // against each other on all four.
  constexpr uint32_t kManyChains = 500;
  uint32_t compared = 0, scene = 0;
  const uint32_t before = VLM_TestIndexNodePathsFrom(0);
  for (const std::string &description : descriptions) {
    MHandle path = pathOf(description);
    ASSERT_NE(path, nullptr);
    NodePath *results[2][2] = {};   // [indexed] [the input after splitting, the chains]
    NodePath *contours[3][4] = {};  // [every pair, index sweeping the rays, index with tables] [signs]
    uint32_t objects = 0;
    for (int32_t indexed = 0; indexed < 2; ++indexed) {
      VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      results[indexed][0] = buildnrnodepathfrompath(path, &objects);
      ASSERT_NE(results[indexed][0], nullptr);
      results[indexed][1] = nr_node_path_uncross(results[indexed][0], nullptr);
      ASSERT_NE(results[indexed][1], nullptr) << description;
    }
    EXPECT_EQ(everything(results[1][0]), everything(results[0][0])) << "split: " << description;
    EXPECT_EQ(everything(results[1][1]), everything(results[0][1])) << "cut: " << description;
    const bool many = results[0][1]->count > kManyChains;
    for (size_t k = 0; k < signs.size(); ++k) {
      std::vector<int32_t> each(objects, 0);
      for (uint32_t o = 0; o < objects && !signs[k].empty(); ++o) each[o] = signs[k][o ? 1 : 0];
      const int32_t first = many && (k + scene) % 2 ? 1 : 0;  // 1: the lone rays left out
      for (int32_t way = first; way < 3; ++way) {
        VLM_TestIndexNodePathsFrom(way ? 0 : UINT32_MAX);
        const uint32_t swept = VLM_TestSweepNodePathRaysUpTo(way == 2 ? 0 : UINT32_MAX);
        contours[way][k] = nr_node_path_rewind(results[0][1], objects, each.data());
        VLM_TestSweepNodePathRaysUpTo(swept);
        ASSERT_NE(contours[way][k], nullptr);
      }
      for (int32_t way = first + 1; way < 3; ++way)
        EXPECT_EQ(everything(contours[way][k]), everything(contours[first][k]))
            << "signs " << k << (way == 1 ? ", swept: " : ", tables: ") << description;
      compared += first ? 0 : contours[0][k]->count;
    }
    ++scene;
    for (auto &pair : results)
      for (NodePath *p : pair) nr_node_path_free(p);
    for (auto &row : contours)
      for (NodePath *p : row) nr_node_path_free(p);
    VLM_FreePath(path);
  }
  VLM_TestIndexNodePathsFrom(before);
  EXPECT_GT(compared, 100u) << "the scenes keep chains to compare";
}

// Star-shaped outlines of long spikes and long lines at every angle, each
// an object, crossing one another many times, drawn from a seed: the
// indexed walk must split, cut, keep and link what the walk over every
// pair does. The index lists straight segments along their length and
// tries a piece only against the pieces within its reach; with a thin
// slack the nodes that splitting leaves beside a segment soon stray beyond
// it and the segment is listed anew. Far out, where single precision keeps
// only every 32nd unit, a crossing's node strays by up to 22 units from
// the segments it splits, and a piece passing within that of a segment's
// line may still meet the segment's pieces.
TEST_F(NodePaths, SeededScenesComeOutAlikeWithAndWithoutTheIndexes) {
  struct Case {
    uint32_t seed;
    int32_t stars, corners, lines;
    double slack, offset;
  };
  constexpr double kFar = 1 << 28;
  const Case cases[] = {
      {1, 2, 120, 0, 1, 0}, {2, 3, 60, 12, 1, 0},    {3, 2, 90, 8, 1.0 / 64, 0},     {4, 1, 150, 24, 1.0 / 64, 0},
      {5, 4, 40, 30, 1, 0}, {6, 2, 60, 16, 1, kFar}, {7, 3, 40, 20, 1.0 / 64, kFar}, {8, 2, 80, 12, 1, 3 * kFar / 2},
  };
  const uint32_t before = VLM_TestIndexNodePathsFrom(0);
  for (const Case &c : cases) {
    std::mt19937 random(c.seed);
    std::uniform_real_distribution<double> place(c.offset - 2000, c.offset + 2000);
    std::string description;
    for (int32_t k = 0; k < c.stars; ++k)
      description +=
          (description.empty() ? "" : " ") + outlineOf(starOf(random, place(random), place(random), 5000, c.corners));
    const auto at = [&] {
      return std::to_string(std::lround(2 * place(random) - c.offset)) + " " +
             std::to_string(std::lround(2 * place(random) - c.offset));
    };
    for (int32_t k = 0; k < c.lines; ++k) description += " M " + at() + " L " + at() + " S";
    const std::string name = "seed " + std::to_string(c.seed);
    MHandle path = pathOf(description);
    ASSERT_NE(path, nullptr);
    NodePath *split[2] = {}, *chains[2] = {};
    uint32_t objects = 0;
    const double slackBefore = VLM_TestNodePathIndexSlack(c.slack);
    for (int32_t indexed = 0; indexed < 2; ++indexed) {
      VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      split[indexed] = buildnrnodepathfrompath(path, &objects);
      ASSERT_NE(split[indexed], nullptr) << name;
      chains[indexed] = nr_node_path_uncross(split[indexed], nullptr);
      ASSERT_NE(chains[indexed], nullptr) << name;
    }
    VLM_TestNodePathIndexSlack(slackBefore);
    EXPECT_EQ(everything(split[1]), everything(split[0])) << name << ": split";
    EXPECT_EQ(everything(chains[1]), everything(chains[0])) << name << ": cut";
    EXPECT_GT(chains[0]->count, 4 * split[0]->count) << name << ": the outlines cross many times";
    for (const int32_t first : {-1, 1}) {
      for (const int32_t rest : {-1, 1}) {
        std::vector<int32_t> signs(objects, rest);
        signs[0] = first;
        NodePath *contours[3] = {};  // every pair, the index sweeping the rays, the index with tables
        for (int32_t way = 0; way < 3; ++way) {
          VLM_TestIndexNodePathsFrom(way ? 0 : UINT32_MAX);
          const uint32_t swept = VLM_TestSweepNodePathRaysUpTo(way == 2 ? 0 : UINT32_MAX);
          contours[way] = nr_node_path_rewind(chains[0], objects, signs.data());
          VLM_TestSweepNodePathRaysUpTo(swept);
          ASSERT_NE(contours[way], nullptr) << name;
        }
        for (int32_t way = 1; way < 3; ++way)
          EXPECT_EQ(everything(contours[way]), everything(contours[0]))
              << name << (way == 1 ? ", swept" : ", tables") << ": signs " << first << " " << rest;
        for (NodePath *p : contours) nr_node_path_free(p);
      }
    }
    for (NodePath *p : {split[0], split[1], chains[0], chains[1]}) nr_node_path_free(p);
    VLM_FreePath(path);
  }
  VLM_TestIndexNodePathsFrom(before);
}

// Two stars of five hundred corners each, on the page's scale, and a pair
// far out where single precision keeps every 32nd unit, from two seeds: too
// many chains to count every ray against every chain (and on some lines
// more pieces than one block of the sweep holds), so the rays answered together in
// one sweep are held against the tables of bands, which the scenes above
// hold against the rays one by one. A sweep giving up halfway, as where
// two pieces stray from their order, leaves every ray to the tables.
TEST_F(NodePaths, SweptRaysCountWhatTheTablesCount) {
  const uint32_t before = VLM_TestIndexNodePathsFrom(0);
  for (const auto &[seed, offset] : {std::pair{2026u, 0.0}, {7u, double(1 << 28)}}) {
    std::mt19937 random(seed);
    const std::string description = outlineOf(starOf(random, offset, offset, 6e6, 500)) + " " +
                                    outlineOf(starOf(random, offset + 1.5e6, offset + 1.2e6, 6e6, 500));
    MHandle path = pathOf(description.substr(0, description.size() - 2));
    ASSERT_NE(path, nullptr);
    uint32_t objects = 0;
    NodePath *nodes = buildnrnodepathfrompath(path, &objects);
    ASSERT_NE(nodes, nullptr);
    NodePath *chains = nr_node_path_uncross(nodes, nullptr);
    ASSERT_NE(chains, nullptr);
    EXPECT_GT(chains->count, 2000u) << offset << ": the outlines cross many times";
    for (const std::vector<int32_t> &signs : std::vector<std::vector<int32_t>>{{-1, -1}, {1, 1}, {1, -1}}) {
      NodePath *contours[3] = {};  // swept, from the tables, from a sweep that gave up
      for (int32_t way = 0; way < 3; ++way) {
        const uint32_t swept = VLM_TestSweepNodePathRaysUpTo(way == 1 ? 0 : UINT32_MAX);
        const uint32_t limit = VLM_TestNodePathSweepGivesUpAfter(way == 2 ? chains->count : UINT32_MAX);
        contours[way] = nr_node_path_rewind(chains, objects, signs.data());
        VLM_TestNodePathSweepGivesUpAfter(limit);
        VLM_TestSweepNodePathRaysUpTo(swept);
        ASSERT_NE(contours[way], nullptr);
      }
      EXPECT_GT(contours[0]->count, 10u) << offset;
      for (int32_t way = 1; way < 3; ++way)
        EXPECT_EQ(everything(contours[0]), everything(contours[way]))
            << offset << (way == 1 ? ", tables" : ", gave up") << ": signs " << signs[0] << signs[1];
      for (NodePath *p : contours) nr_node_path_free(p);
    }
    // A chain whose first piece runs out to infinity puts its ray on an
    // endless line: the sweep answers it once every piece has come and
    // gone, reading nothing past its lists.
    chains->chains[chains->count / 2].head->next->y = std::numeric_limits<float>::infinity();
    const int32_t signs[] = {-1, -1};
    NodePath *endless = nr_node_path_rewind(chains, objects, signs);
    EXPECT_NE(endless, nullptr) << offset;
    nr_node_path_free(endless);
    nr_node_path_free(chains);
    nr_node_path_free(nodes);
    VLM_FreePath(path);
  }
  VLM_TestIndexNodePathsFrom(before);
}

// Small scenes where the index must stay conservative in ways the seeded
// scenes above never reach, each with the slack it needs: the indexed
// walk splits and cuts what the walk over every pair does.
TEST_F(NodePaths, TheIndexKeepsThePairsItsGuardsKeep) {
  struct Case {
    const char *name;
    double slack;
    std::string lines;
    uint32_t moreThan;  // chains the walk over every pair cuts the scene into, at least one more
  };
  const Case cases[] = {
      // Far out, with no slack, a node of a segment strays from its line by
      // more than the segments it meets stray from theirs: a piece of it
      // meets one of theirs outside the stretch its line alone would give.
      {"a segment's own nodes stray beside its line", 0,
       "M 268436107 268434548 L 268433817 268436127 S M 268434800 268433728 L 268437292 268436604 S "
       "M 268435128 268435372 L 268437132 268434495 S M 268435141 268434235 L 268435606 268435851 S "
       "M 268435382 268434824 L 268436424 268436725 S M 268434906 268436825 L 268436512 268433475 S "
       "M 268435697 268435713 L 268435482 268434228",
       21},
      // The first path's second segment ends a 57th of a unit beside the
      // line, too far for the two to be paired at first. Its first segment
      // crosses the line, and the node snapped there bends the line's piece
      // across the end of the second segment, which the walk tries next:
      // that segment's pairs, found before the line was listed anew, must
      // be found again. It then meets the line at its end.
      {"a segment listed anew joins the pairs of one before it", 0, "M 36 -37 L 30 39 L 28 1 S M 0 0 L 57 2", 4},
  };
  for (const Case &c : cases) {
    MHandle path = pathOf(c.lines);
    ASSERT_NE(path, nullptr) << c.name;
    NodePath *split[2] = {}, *chains[2] = {};
    const double slackBefore = VLM_TestNodePathIndexSlack(c.slack);
    for (int32_t indexed = 0; indexed < 2; ++indexed) {
      const uint32_t before = VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      split[indexed] = buildnrnodepathfrompath(path, nullptr);
      chains[indexed] = split[indexed] ? nr_node_path_uncross(split[indexed], nullptr) : nullptr;
      VLM_TestIndexNodePathsFrom(before);
    }
    VLM_TestNodePathIndexSlack(slackBefore);
    for (NodePath *p : {split[0], split[1], chains[0], chains[1]}) ASSERT_NE(p, nullptr) << c.name;
    EXPECT_GT(chains[0]->count, c.moreThan) << c.name << ": the lines cross one another";
    EXPECT_EQ(everything(split[1]), everything(split[0])) << c.name << ": split";
    EXPECT_EQ(everything(chains[1]), everything(chains[0])) << c.name << ": cut";
    for (NodePath *p : {split[0], split[1], chains[0], chains[1]}) nr_node_path_free(p);
    VLM_FreePath(path);
  }
}

// Whether some chain's inner node lies at a point where another node of
// any chain lies.
size_t innerPointsMet(const NodePath *chains) {
  std::vector<std::pair<float, float>> inner, all;
  for (uint32_t i = 0; i < chains->count; ++i) {
    const Points points = pointsOf(chains->chains[i]);
    all.insert(all.end(), points.begin(), points.end());
    if (points.size() > 2) inner.insert(inner.end(), points.begin() + 1, points.end() - 1);
  }
  std::sort(all.begin(), all.end());
  size_t met = 0;
  for (const auto &point : inner)
    met += std::upper_bound(all.begin(), all.end(), point) - std::lower_bound(all.begin(), all.end(), point) > 1;
  return met;
}

// One long zigzag crossed by lines: cutting it keeps track of which chain
// each of its thousands of nodes has come to lie in, also far from the
// last cut before it, where a crossing lies on one of its nodes, and where
// two lines cross it at one point. The indexed cutting gives the chains
// the walk over every pair gives, in the same order.
TEST_F(NodePaths, ALongChainCutManyTimesGivesWhatTryingEveryPairGives) {
  constexpr int32_t kSegments = 3000;
  std::string zigzag = "M 0 0";
  for (int32_t k = 1; k <= kSegments; ++k) zigzag += " L " + std::to_string(16 * k) + (k % 2 ? " 16" : " 0");
  const auto vertical = [](int32_t x) { return " S M " + std::to_string(x) + " -8 L " + std::to_string(x) + " 24"; };
  // Down across segment k, through its middle (16k + 8, 8).
  const auto diagonal = [](int32_t k) {
    return " S M " + std::to_string(16 * k + 16 * (k % 2)) + " 16 L " + std::to_string(16 * k + 16 * (1 - k % 2)) +
           " 0";
  };
  struct Case {
    const char *name;
    std::string lines;
    uint32_t chains;  // 0: not counted
  };
  std::string many;
  for (int32_t k = 2; k < kSegments; k += 75) many += vertical(16 * k + 8);
  for (int32_t k = 40; k < kSegments; k += 300) many += vertical(16 * k) + diagonal(k + 2) + vertical(16 * (k + 2) + 8);
  const Case cases[] = {
      {"crossed near both ends", vertical(8) + vertical(16 * (kSegments - 1) + 8), 3 + 2 + 2},
      {"crossed many times, on nodes and twice at one point", many, 0},
      // The zigzag meets the chain after it first and then, far on, itself:
      // the cut where it meets itself still comes first.
      {"crossed near its start, crossing itself near its end",
       " L " + std::to_string(16 * kSegments - 40) + " 24 L " + std::to_string(16 * kSegments - 40) + " -8" +
           vertical(8),
       0},
  };
  for (const Case &c : cases) {
    MHandle path = pathOf(zigzag + c.lines);
    ASSERT_NE(path, nullptr) << c.name;
    NodePath *chains[2] = {};
    for (int32_t indexed = 0; indexed < 2; ++indexed) {
      const uint32_t before = VLM_TestIndexNodePathsFrom(indexed ? 0 : UINT32_MAX);
      NodePath *nodes = buildnrnodepathfrompath(path, nullptr);
      ASSERT_NE(nodes, nullptr) << c.name;
      chains[indexed] = nr_node_path_uncross(nodes, nullptr);
      VLM_TestIndexNodePathsFrom(before);
      nr_node_path_free(nodes);
      ASSERT_NE(chains[indexed], nullptr) << c.name;
    }
    EXPECT_EQ(innerPointsMet(chains[1]), 0u) << c.name;
    if (c.chains) {
      EXPECT_EQ(chains[1]->count, c.chains) << c.name;
    }
    EXPECT_GT(chains[1]->count, 6u) << c.name;
    EXPECT_EQ(everything(chains[1]), everything(chains[0])) << c.name;
    for (NodePath *p : chains) nr_node_path_free(p);
    VLM_FreePath(path);
  }
}

// Crossings of axis-parallel squares counted pair by pair: a side of one
// crosses a side of another where each passes strictly between the other's
// ends. Squares of distinct coordinates meet nowhere else.
struct Square {
  int64_t x, y, side;
};

uint64_t crossingsOf(const std::vector<Square> &squares) {
  uint64_t count = 0;
  const auto between = [](int64_t v, int64_t low, int64_t high) { return low < v && v < high; };
  for (size_t i = 0; i < squares.size(); ++i)
    for (size_t j = 0; j < squares.size(); ++j) {
      if (i == j) continue;
      const Square &h = squares[i], &v = squares[j];  // h's horizontal sides against v's vertical ones
      for (const int64_t y : {h.y, h.y + h.side})
        for (const int64_t x : {v.x, v.x + v.side})
          count += between(x, h.x, h.x + h.side) && between(y, v.y, v.y + v.side);
    }
  return count;
}

// Many overlapping squares, each an object, at distinct coordinates:
// splitting adds one node to each of the two sides at every crossing and
// nothing else, and cutting makes one chain more per node added to a square
// (its closed outline starts and ends at its first corner), every chain
// meeting the others only at its ends.
TEST_F(NodePaths, SquaresAreSplitOnlyWhereTheirSidesCross) {
  std::mt19937 random(200);
  constexpr int64_t kSide = 2000, kWithin = 1000;
  for (const size_t count : {size_t(2), size_t(30), size_t(120)}) {
    // Distinct offsets for every corner coordinate, shuffled.
    std::vector<int64_t> xs(kWithin), ys(kWithin);
    for (int64_t k = 0; k < kWithin; ++k) xs[size_t(k)] = ys[size_t(k)] = k;
    std::shuffle(xs.begin(), xs.end(), random);
    std::shuffle(ys.begin(), ys.end(), random);
    std::vector<Square> squares;
    std::string description;
    for (size_t k = 0; k < count; ++k) {
      const Square q{xs[k], ys[k], kSide};
      squares.push_back(q);
      const auto at = [](int64_t x, int64_t y) { return std::to_string(x) + " " + std::to_string(y); };
      description += "M " + at(q.x, q.y) + " L " + at(q.x + kSide, q.y) + " L " + at(q.x + kSide, q.y + kSide) + " L " +
                     at(q.x, q.y + kSide) + " Z S ";
    }
    const uint64_t crossings = crossingsOf(squares);
    EXPECT_EQ(crossings, count * (count - 1)) << "every two squares cross twice";
    MHandle path = pathOf(description);
    ASSERT_NE(path, nullptr);
    uint32_t objects = 0;
    NodePath *nodes = buildnrnodepathfrompath(path, &objects);
    ASSERT_NE(nodes, nullptr);
    ASSERT_EQ(nodes->count, count);
    NodePath *chains = nr_node_path_uncross(nodes, nullptr);
    ASSERT_NE(chains, nullptr);
    uint64_t nodeCount = 0;
    for (uint32_t i = 0; i < nodes->count; ++i) nodeCount += pointsOf(nodes->chains[i]).size();
    EXPECT_EQ(nodeCount, 5 * count + 2 * crossings) << count << " squares";
    EXPECT_EQ(chains->count, count + 2 * crossings) << count << " squares";
    // No chain's inner point is a node of another chain, nor again of its own.
    EXPECT_EQ(innerPointsMet(chains), 0u) << count << " squares";
    nr_node_path_free(chains);
    nr_node_path_free(nodes);
    VLM_FreePath(path);
  }
}

}  // namespace
