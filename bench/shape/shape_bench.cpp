// Span shapes against pixman's 32-bit regions on text-wrap work: seeded
// scenes of a text frame at 266 dots per inch and the objects that text
// flows around (ellipses, stars, curved blobs, turned boxes). The frame's
// free area is the frame minus each object; the objects are also united and
// the frame cut to them. Both libraries do exactly these operations on the
// same regions. BM_SetOperations_ratio runs both in turn and gives the
// ratio the README reports; scan conversion, which pixman does not do, is
// timed on its own.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "TalvenorDisp.h"
#include "bench_ratio.h"

namespace {

constexpr uint32_t kSeed = 266;
constexpr int32_t kScenes = 16;
constexpr int32_t kObjectsPerScene = 12;
constexpr int kKeptMemory = 256 << 20;
constexpr int32_t kFrameWidth = 1800, kFrameHeight = 2400;  // 6.8 by 9 inches at 266 dpi

// A path in the 32-bit layout.
class OldPath {
 public:
  void move(int32_t x, int32_t y) { element(TVD_PATH_MOVETO, {x, y}); }
  void line(int32_t x, int32_t y) { element(TVD_PATH_LINETO, {x, y}); }
  void curve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    element(TVD_PATH_CURVETO, {x1, y1, x2, y2, x3, y3});
  }
  void close() { element(TVD_PATH_CLOSEPATH, {}); }
  // A polygon's corner: the first starts the path.
  void corner(int32_t x, int32_t y) { count_ ? line(x, y) : move(x, y); }
  TVD_Shape *shape() const { return TVD_CreateShapeFromPath(nullptr, bytes_.data(), count_, nullptr); }

 private:
  void element(uint16_t type, std::initializer_list<int32_t> values) {
    const size_t at = bytes_.size();
    bytes_.resize(at + (values.size() ? 4 + 4 * values.size() : 2));
    std::memcpy(&bytes_[at], &type, sizeof type);
    std::memcpy(&bytes_[at + 4], values.begin(), 4 * values.size());
    ++count_;
  }
  std::vector<uint8_t> bytes_;
  int32_t count_ = 0;
};

// What text flows around: a path, or an ellipse (centre and radii) when
// its radii are not 0.
struct Outline {
  OldPath path;
  std::array<int32_t, 4> ellipse{};

  TVD_Shape *shape() const {
    return ellipse[2] ? TVD_CreateShapeFromEllipse(nullptr, ellipse[0], ellipse[1], ellipse[2], ellipse[3])
                      : path.shape();
  }
};

class SceneMaker {
 public:
  explicit SceneMaker(uint32_t seed) : random_(seed) {}

  OldPath frame() {
    OldPath p;
    const int32_t r = 90, w = kFrameWidth, h = kFrameHeight, k = r / 2;
    p.move(r, 0);
    p.line(w - r, 0);
    p.curve(w - k, 0, w, k, w, r);
    p.line(w, h - r);
    p.curve(w, h - k, w - k, h, w - r, h);
    p.line(r, h);
    p.curve(k, h, 0, h - k, 0, h - r);
    p.line(0, r);
    p.curve(0, k, k, 0, r, 0);
    p.close();
    return p;
  }

  Outline object() {
    const int32_t cx = uniform(-100, kFrameWidth + 100), cy = uniform(-100, kFrameHeight + 100);
    const int32_t size = uniform(120, 420);
    switch (uniform(0, 3)) {
      case 0: return Outline{{}, {cx, cy, size, uniform(size / 2, size)}};
      case 1: return Outline{star(cx, cy, size), {}};
      case 2: return Outline{blob(cx, cy, size), {}};
      default: return Outline{turnedBox(cx, cy, size), {}};
    }
  }

 private:
  int32_t uniform(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random_); }
  double angle() { return std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random_); }

  static int32_t at(double v) { return static_cast<int32_t>(std::lround(v)); }

  OldPath star(int32_t cx, int32_t cy, int32_t size) {
    OldPath p;
    const int32_t points = uniform(5, 9);
    const double turn = angle();
    for (int32_t i = 0; i < 2 * points; ++i) {
      const double a = turn + i * std::numbers::pi / points, r = i % 2 ? size * 0.45 : size;
      p.corner(at(cx + r * std::cos(a)), at(cy + r * std::sin(a)));
    }
    p.close();
    return p;
  }

  OldPath blob(int32_t cx, int32_t cy, int32_t size) {
    OldPath p;
    constexpr int32_t kLobes = 6;
    const double turn = angle();
    auto point = [&](int32_t i, double r) {
      const double a = turn + i * 2 * std::numbers::pi / kLobes;
      return std::pair{at(cx + r * std::cos(a)), at(cy + r * std::sin(a))};
    };
    auto [x0, y0] = point(0, size);
    p.move(x0, y0);
    for (int32_t i = 1; i <= kLobes; ++i) {
      const double r = i == kLobes ? size : size * (0.6 + 0.4 * uniform(0, 100) / 100.0);
      auto [c1x, c1y] = point(i - 1, size * 1.2);
      auto [c2x, c2y] = point(i, size * 1.2);
      auto [x, y] = point(i, r);
      p.curve(c1x, c1y, c2x, c2y, x, y);
    }
    p.close();
    return p;
  }

  OldPath turnedBox(int32_t cx, int32_t cy, int32_t size) {
    OldPath p;
    const double a = angle(), c = std::cos(a), s = std::sin(a);
    const double hw = size, hh = size * 0.6;
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int32_t i = 0; i < 4; ++i) {
      const double x = corners[i][0] * c - corners[i][1] * s, y = corners[i][0] * s + corners[i][1] * c;
      p.corner(at(cx + x), at(cy + y));
    }
    p.close();
    return p;
  }

  std::mt19937 random_;
};

// The same region as pixman boxes: spans are inclusive, boxes end one past.
pixman_region32_t regionOf(const TVD_Shape *shape) {
  std::vector<pixman_box32_t> boxes;
  for (const TVD_Scanline *r = shape->first; r; r = r->next)
    for (int32_t i = 0; i + 1 < r->spans.count; i += 2)
      boxes.push_back({r->spans.values[i], r->firstrow, r->spans.values[i + 1] + 1, r->lastrow + 1});
  pixman_region32_t region;
  pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
  return region;
}

struct Scene {
  TVD_Shape *frame;
  std::vector<TVD_Shape *> objects;
  pixman_region32_t frameRegion;
  std::vector<pixman_region32_t> objectRegions;
};

class Scenes {
 public:
  // The C library otherwise gives large freed blocks back to the system and
  // faults them in again on the next round, and which side pays for that
  // depends on the order of the runs: the process keeps its memory instead.
  Scenes() {
    mallopt(M_TRIM_THRESHOLD, kKeptMemory);
    mallopt(M_MMAP_THRESHOLD, kKeptMemory);
    SceneMaker maker(kSeed);
    for (int32_t i = 0; i < kScenes; ++i) {
      Scene s;
      s.frame = maker.frame().shape();
      for (int32_t k = 0; k < kObjectsPerScene; ++k) s.objects.push_back(maker.object().shape());
      s.frameRegion = regionOf(s.frame);
      for (TVD_Shape *o : s.objects) s.objectRegions.push_back(regionOf(o));
      scenes.push_back(std::move(s));
    }
  }
  ~Scenes() {
    for (Scene &s : scenes) {
      TVD_FreeShape(s.frame);
      for (TVD_Shape *o : s.objects) TVD_FreeShape(o);
      pixman_region32_fini(&s.frameRegion);
      for (pixman_region32_t &r : s.objectRegions) pixman_region32_fini(&r);
    }
  }
  std::vector<Scene> scenes;
};

const Scenes &scenes() {
  static const Scenes all;
  return all;
}

TVD_Shape *copyOf(TVD_Shape *shape) {
  TVD_Shape *copy = TVD_CreateEmptyShape(nullptr);
  TVD_OrShapeShape(shape, copy);
  return copy;
}

// One round of the text-wrap work over every scene; the result keeps the
// work from being optimised away.
int64_t talvenorRound(const Scenes &all) {
  int64_t records = 0;
  for (const Scene &s : all.scenes) {
    TVD_Shape *free = copyOf(s.frame);
    for (TVD_Shape *o : s.objects) TVD_NAndShapeShape(o, free);
    TVD_Shape *objects = TVD_CreateEmptyShape(nullptr);
    for (TVD_Shape *o : s.objects) TVD_OrShapeShape(o, objects);
    TVD_Shape *inside = copyOf(s.frame);
    TVD_AndShapeShape(objects, inside);
    for (const TVD_Scanline *r = free->first; r; r = r->next) ++records;
    TVD_FreeShape(free);
    TVD_FreeShape(objects);
    TVD_FreeShape(inside);
  }
  return records;
}

int64_t pixmanRound(const Scenes &all) {
  int64_t boxes = 0;
  for (const Scene &s : all.scenes) {
    pixman_region32_t free, objects, inside;
    pixman_region32_init(&free);
    pixman_region32_copy(&free, &s.frameRegion);
    for (const pixman_region32_t &o : s.objectRegions) pixman_region32_subtract(&free, &free, &o);
    pixman_region32_init(&objects);
    for (const pixman_region32_t &o : s.objectRegions) pixman_region32_union(&objects, &objects, &o);
    pixman_region32_init(&inside);
    pixman_region32_intersect(&inside, &s.frameRegion, &objects);
    boxes += pixman_region32_n_rects(&free);
    pixman_region32_fini(&free);
    pixman_region32_fini(&objects);
    pixman_region32_fini(&inside);
  }
  return boxes;
}

void BM_SetOperations_talvenor(benchmark::State &state) {
  const Scenes &all = scenes();
  for (auto _ : state) benchmark::DoNotOptimize(talvenorRound(all));
}

void BM_SetOperations_pixman(benchmark::State &state) {
  const Scenes &all = scenes();
  for (auto _ : state) benchmark::DoNotOptimize(pixmanRound(all));
}

// Both sides in turn, round after round, each timed on its own: the ratio of
// their fastest rounds holds on a machine whose load comes and goes.
void BM_SetOperations_ratio(benchmark::State &state) {
  const Scenes &all = scenes();
  talvenor::bench::fastestRoundsRatio(
      state, "pixman", [&] { benchmark::DoNotOptimize(talvenorRound(all)); },
      [&] { benchmark::DoNotOptimize(pixmanRound(all)); });
}

// The frames and the objects of every scene become shapes.
void BM_ScanConversion(benchmark::State &state) {
  SceneMaker maker(kSeed);
  std::vector<Outline> outlines;
  for (int32_t i = 0; i < kScenes; ++i) {
    outlines.push_back(Outline{maker.frame(), {}});
    for (int32_t k = 0; k < kObjectsPerScene; ++k) outlines.push_back(maker.object());
  }
  for (auto _ : state)
    for (const Outline &o : outlines) TVD_FreeShape(o.shape());
}

BENCHMARK(BM_SetOperations_talvenor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetOperations_pixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetOperations_ratio)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ScanConversion)->Unit(benchmark::kMicrosecond);

}  // namespace
