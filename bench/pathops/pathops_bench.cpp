// The path Booleans beside Clipper 6.4 (libpolyclipping), in one run, on
// three seeded scenes on a US Letter page, in page units:
//
//   polygons  1,000 random simple polygons of 10 to 100 corners, one in
//             each cell of a 25 by 40 grid (the first object), and 1,000
//             more in the same grid moved by half a cell (the second);
//   stars     two star-shaped polygons of 2,000 corners each, overlapping;
//   squares   200 squares of 2 inches, each an object of its own, their
//             corners within an inch of each other.
//
// Each scene is united, intersected, subtracted (the first object less the
// others) and xor-ed. This system: the collected outline read into chains
// (`buildnrnodepathfrompath`), uncrossed and, but for xor, classified and
// linked into contours (`nr_node_path_uncross`, `nr_node_path_rewind`),
// everything freed; as PathMath does, xor stops at the uncrossed pieces.
// Clipper: the same corners as integer points added as subject and clip
// and one Execute with non-zero filling (the squares' intersection is one
// Execute per square, as Clipper intersects two sets at a time; their xor
// is the even-odd union of all squares, the region an odd number of them
// cover). Both in-process, the scenes built before the clock.
//
// The areas are checked once per scene and operation: the even-odd region
// of this system's contours (xor's pieces linked first), measured by
// Clipper, against the sum of Clipper's signed areas (goal: within 1e-6
// relative). The process's peak memory is printed at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <polyclipping/clipper.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench_program.h"
#include "bench_ratio.h"
#include "kinds/kinds.h"

namespace {

namespace cl = ClipperLib;

constexpr double kInch = 1828800.0;
constexpr double kPageWidth = 8.5 * kInch, kPageHeight = 11 * kInch;
constexpr int kKeptMemory = 512 << 20;

enum Operation { kUnion, kIntersection, kSubtraction, kXor };
const char *const kOperationNames[] = {"union", "intersection", "subtraction", "xor"};

using Polygon = std::vector<cl::IntPoint>;

// A scene: its polygons, each with the object it belongs to.
struct Scene {
  std::vector<Polygon> polygons;
  std::vector<uint32_t> objects;
  uint32_t objectCount = 0;
  MHandle path = nullptr;  // the collected outline: each object ends with a separator

  void add(Polygon polygon, uint32_t object) {
    polygons.push_back(std::move(polygon));
    objects.push_back(object);
    objectCount = std::max(objectCount, object + 1);
  }
  void collect() {
    constexpr uint32_t kAtEnd = 0xFFFFFFFFu;
    path = VLM_CreatePath();
    for (size_t i = 0; i < polygons.size(); ++i) {
      const Polygon &p = polygons[i];
      AddMoveTo(nullptr, path, kAtEnd, COORD(p[0].X), COORD(p[0].Y), 0, nullptr, nullptr);
      for (size_t k = 1; k < p.size(); ++k)
        AddLineTo(nullptr, path, kAtEnd, COORD(p[k].X), COORD(p[k].Y), 0, nullptr, nullptr);
      AddClosePath(nullptr, path, kAtEnd, 0, nullptr, nullptr);
      if (i + 1 == polygons.size() || objects[i + 1] != objects[i])
        AddSeparator(nullptr, path, kAtEnd, 0, nullptr, nullptr);
    }
  }
  cl::Paths of(uint32_t object, bool others) const {
    cl::Paths paths;
    for (size_t i = 0; i < polygons.size(); ++i)
      if ((objects[i] == object) != others) paths.push_back(polygons[i]);
    return paths;
  }
};

// A star-shaped polygon: corners at increasing angles around a centre, each
// at its own distance, so it never crosses itself. One distance serves both
// coordinates of a corner: drawn apart, they move the corner off its angle
// and the outline crosses itself thousands of times, where the Booleans
// (which never uncross an object against itself) and Clipper's non-zero
// filling part ways.
Polygon starShaped(std::mt19937 &random, double cx, double cy, double radius, int32_t corners) {
  std::uniform_real_distribution<double> turn(0, 2 * std::numbers::pi), reach(0.3, 1.0);
  std::vector<double> angles(static_cast<size_t>(corners));
  for (double &a : angles) a = turn(random);
  std::sort(angles.begin(), angles.end());
  Polygon polygon;
  for (double a : angles) {
    const double r = radius * reach(random);
    polygon.emplace_back(cl::cInt(std::lround(cx + r * std::cos(a))), cl::cInt(std::lround(cy + r * std::sin(a))));
  }
  return polygon;
}

Scene polygonsScene() {
  std::mt19937 random(90);
  std::uniform_int_distribution<int32_t> corners(10, 100);
  Scene scene;
  constexpr int32_t kColumns = 25, kRows = 40;
  const double w = kPageWidth / kColumns, h = kPageHeight / kRows, radius = 0.45 * std::min(w, h);
  for (uint32_t object = 0; object < 2; ++object)
    for (int32_t r = 0; r < kRows; ++r)
      for (int32_t c = 0; c < kColumns; ++c)
        scene.add(
            starShaped(random, (c + 0.5 + 0.5 * object) * w, (r + 0.5 + 0.5 * object) * h, radius, corners(random)),
            object);
  return scene;
}

Scene starsScene() {
  std::mt19937 random(2000);
  Scene scene;
  scene.add(starShaped(random, 4 * kInch, 5 * kInch, 3.5 * kInch, 2000), 0);
  scene.add(starShaped(random, 4.8 * kInch, 5.7 * kInch, 3.5 * kInch, 2000), 1);
  return scene;
}

Scene squaresScene() {
  std::mt19937 random(200);
  std::uniform_real_distribution<double> within(0, kInch);
  Scene scene;
  for (uint32_t k = 0; k < 200; ++k) {
    const auto x = cl::cInt(2 * kInch + within(random)), y = cl::cInt(3 * kInch + within(random));
    const auto s = cl::cInt(2 * kInch);
    scene.add({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}, k);
  }
  return scene;
}

std::vector<int32_t> signsOf(Operation operation, uint32_t objects) {
  std::vector<int32_t> signs(objects, operation == kIntersection ? 1 : -1);
  if (operation == kSubtraction && objects > 0) signs[0] = 1;
  return signs;
}

// This system's operation; the chains or contours, for the caller to free.
NodePath *ours(const Scene &scene, Operation operation) {
  uint32_t objects = 0;
  NodePath *nodes = buildnrnodepathfrompath(scene.path, &objects);
  NodePath *chains = nodes ? nr_node_path_uncross(nodes, nullptr) : nullptr;
  nr_node_path_free(nodes);
  if (!chains || operation == kXor) return chains;
  const std::vector<int32_t> signs = signsOf(operation, objects);
  NodePath *contours = nr_node_path_rewind(chains, objects, signs.data());
  nr_node_path_free(chains);
  return contours;
}

// Clipper's; the solution.
cl::Paths theirs(const Scene &scene, Operation operation) {
  cl::Paths solution;
  cl::Clipper clipper;
  const bool many = scene.objectCount > 2;
  if (many && operation == kIntersection) {
    solution = {scene.polygons[0]};
    for (size_t k = 1; k < scene.polygons.size(); ++k) {
      cl::Clipper step;
      step.AddPaths(solution, cl::ptSubject, true);
      step.AddPath(scene.polygons[k], cl::ptClip, true);
      step.Execute(cl::ctIntersection, solution, cl::pftNonZero, cl::pftNonZero);
    }
    return solution;
  }
  if (many && operation == kXor) {
    clipper.AddPaths(scene.of(0, true), cl::ptSubject, true);
    clipper.AddPaths(scene.of(0, false), cl::ptSubject, true);
    clipper.Execute(cl::ctUnion, solution, cl::pftEvenOdd, cl::pftEvenOdd);
    return solution;
  }
  if (many && operation == kUnion) {
    clipper.AddPaths(scene.of(0, false), cl::ptSubject, true);
    clipper.AddPaths(scene.of(0, true), cl::ptSubject, true);
    clipper.Execute(cl::ctUnion, solution, cl::pftNonZero, cl::pftNonZero);
    return solution;
  }
  const cl::ClipType types[] = {cl::ctUnion, cl::ctIntersection, cl::ctDifference, cl::ctXor};
  clipper.AddPaths(scene.of(0, false), cl::ptSubject, true);
  clipper.AddPaths(scene.of(0, true), cl::ptClip, true);
  clipper.Execute(types[operation], solution, cl::pftNonZero, cl::pftNonZero);
  return solution;
}

double clipperArea(const cl::Paths &paths) {
  double area = 0;
  for (const cl::Path &p : paths) area += cl::Area(p);
  return std::fabs(area);
}

// The region an odd number of the pieces, linked, go round. Contours are
// measured this way too: each runs the way the chain it starts with runs,
// so a signed sum over them would count some pieces with the wrong sign.
double evenOddArea(const NodePath *pieces) {
  const NodePath *linked = nr_node_path_rewind(pieces, 0, nullptr);
  cl::Paths paths;
  for (uint32_t i = 0; linked && i < linked->count; ++i) {
    cl::Path p;
    for (const PathNode *n = linked->chains[i].head; n; n = n->next)
      p.emplace_back(cl::cInt(std::lround(n->x)), cl::cInt(std::lround(n->y)));
    paths.push_back(std::move(p));
  }
  nr_node_path_free(const_cast<NodePath *>(linked));
  cl::Clipper clipper;
  clipper.AddPaths(paths, cl::ptSubject, true);
  cl::Paths solution;
  clipper.Execute(cl::ctUnion, solution, cl::pftEvenOdd, cl::pftEvenOdd);
  return clipperArea(solution);
}

// What the result holds: its contours (chains, for xor) and nodes, and two
// fingerprints to tell builds apart by: one of every contour's points in
// order, one of each contour's set of points in the contours' order.
struct Summary {
  uint32_t contours = 0, nodes = 0;
  uint64_t exact = 1469598103934665603u, sets = 1469598103934665603u;
};

uint64_t mixed(uint64_t hash, uint64_t value) {
  for (int k = 0; k < 8; ++k) hash = (hash ^ ((value >> (8 * k)) & 0xFF)) * 1099511628211u;
  return hash;
}

Summary summaryOf(const NodePath *result) {
  Summary summary;
  summary.contours = result->count;
  std::vector<uint64_t> points;
  for (uint32_t i = 0; i < result->count; ++i) {
    points.clear();
    for (const PathNode *n = result->chains[i].head; n; n = n->next) {
      uint32_t x, y;
      std::memcpy(&x, &n->x, sizeof x);
      std::memcpy(&y, &n->y, sizeof y);
      points.push_back(uint64_t{x} << 32 | y);
      summary.exact = mixed(summary.exact, points.back());
      ++summary.nodes;
    }
    summary.exact = mixed(summary.exact, i);
    std::sort(points.begin(), points.end());
    for (const uint64_t p : points) summary.sets = mixed(summary.sets, p);
    summary.sets = mixed(summary.sets, i);
  }
  return summary;
}

// The least any build of a result this size costs: every node of it
// allocated, linked into its chain and freed again.
double copyMilliseconds(const NodePath *result) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<PathNode *> heads(result->count, nullptr);
  for (uint32_t i = 0; i < result->count; ++i) {
    PathNode *last = nullptr;
    for (const PathNode *n = result->chains[i].head; n; n = n->next) {
      PathNode *copy = nr_node_new_line(n->x, n->y);
      copy->previous = last;
      (last ? last->next : heads[i]) = copy;
      last = copy;
    }
  }
  for (PathNode *head : heads)
    while (head) {
      PathNode *next = head->next;
      nr_node_free(head);
      head = next;
    }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

talvenor::bench::HeadlessProgram &program() {
  static talvenor::bench::HeadlessProgram started("pathops");
  return started;
}

Scene &sceneOf(int64_t which) {
  static Scene scenes[3] = {polygonsScene(), starsScene(), squaresScene()};
  static bool collected = false;
  if (!collected) {
    for (Scene &s : scenes) s.collect();
    collected = true;
  }
  return scenes[which];
}

const char *const kSceneNames[] = {"polygons", "stars", "squares"};

void BM_PathOps_ratio(benchmark::State &state) {
  if (!program().started()) {
    state.SkipWithError("the program did not start");
    return;
  }
  const Scene &scene = sceneOf(state.range(0));
  const auto operation = static_cast<Operation>(state.range(1));
  state.SetLabel(std::string(kSceneNames[state.range(0)]) + " " + kOperationNames[operation]);
  // The areas first, outside the clock.
  NodePath *result = ours(scene, operation);
  if (!result) {
    state.SkipWithError("the operation failed");
    return;
  }
  const double area = evenOddArea(result);
  const Summary summary = summaryOf(result);
  double copying = 1e30;
  for (int round = 0; round < 3; ++round) copying = std::min(copying, copyMilliseconds(result));
  nr_node_path_free(result);
  const cl::Paths solution = theirs(scene, operation);
  const double peer = clipperArea(solution);
  state.counters["area_relative_difference"] = peer > 0 ? std::fabs(area - peer) / peer : std::fabs(area);
  size_t peerPoints = 0;
  for (const cl::Path &p : solution) peerPoints += p.size();
  state.counters["contours"] = summary.contours;
  state.counters["nodes"] = summary.nodes;
  state.counters["clipper_contours"] = double(solution.size());
  state.counters["clipper_points"] = double(peerPoints);
  state.counters["copy_nodes_ms"] = copying;
  std::printf("%s %s: exact %016llx, point sets %016llx\n", kSceneNames[state.range(0)], kOperationNames[operation],
              static_cast<unsigned long long>(summary.exact), static_cast<unsigned long long>(summary.sets));
  talvenor::bench::fastestRoundsRatio<std::milli>(
      state, "clipper", [&] { nr_node_path_free(ours(scene, operation)); },
      [&] { benchmark::DoNotOptimize(theirs(scene, operation)); });
}

void arguments(benchmark::internal::Benchmark *b) {
  for (int64_t scene = 0; scene < 3; ++scene)
    for (int64_t operation = 0; operation < 4; ++operation) b->Args({scene, operation});
}

BENCHMARK(BM_PathOps_ratio)->Apply(arguments)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  mallopt(M_TRIM_THRESHOLD, kKeptMemory);
  mallopt(M_MMAP_THRESHOLD, kKeptMemory);
  std::vector<char *> args = talvenor::bench::withInterleaving(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of the process: %.1f MiB\n", double(usage.ru_maxrss) / 1024);
  return 0;
}
