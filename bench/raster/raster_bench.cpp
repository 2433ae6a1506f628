// The rasteriser beside cairo's image backend: each scene is a seeded page
// of shapes at 300 dots per inch that both fill or stroke, shape by shape,
// in their screen formats (RGB bytes here, cairo's RGB24). Strokes are
// stroked into outlines here and filled by the rasteriser, beside
// cairo_stroke of the same polylines; arrowheads, which cairo does not draw,
// are filled there as the same polygons. The reference page of painting
// (reference_page.h) is painted whole through a bitmap output's fills,
// strokes and clips, beside cairo painting it with its gradients as the same
// flat bands. After the timings come the ratio of the two for every scene
// and how far their coverage differs.
//
//   bench_raster [--raster_images=FOLDER] [Google Benchmark flags]
//
// --raster_images writes, for every scene, both coverage images and an
// image of their difference (times 8) as PNG files into FOLDER.
//
// A new scene is one more row of kScenes.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"
#include "bench_app.h"
#include "bench_ratio.h"
#include "raster_scene.h"
#include "reference_page.h"

namespace talvenor::bench {
namespace {

// US Letter at 300 dots per inch.
constexpr PageSize kPage{2550, 3300, 300};

// The reference page's name among the scenes.
constexpr char kReference[] = "reference";

// A scene fills its shapes, or strokes them when it has a style for each.
struct Scene {
  const char *name;
  std::function<std::vector<Shape>()> shapes;
  std::function<StrokeStyle(size_t)> style;
};

// Every cap with every join, widths of 0.25 to 10 points.
StrokeStyle everyCapAndJoin(size_t i) { return seededStyle(uint32_t(i), uint16_t(1 + i % 3), uint16_t(1 + i / 3 % 3)); }

// Dashes of 1 to 12 points with gaps of 1 to 6, at times with a short dash
// after each, lines of 0.5 to 4 points, and arrowheads at both ends. Dots of
// no length are left out: cairo 1.16 draws none of them.
StrokeStyle dashedWithArrows(size_t i) {
  SceneRandom random(uint32_t(1000 + i));
  StrokeStyle style = seededStyle(uint32_t(2000 + i), uint16_t(1 + i % 3), uint16_t(1 + i / 3 % 3));
  style.points = random.between(0.5, 4.0);
  style.dashes = {random.between(1.0, 12.0), random.between(1.0, 6.0)};
  if (i % 4 == 0) style.dashes.insert(style.dashes.end(), {random.between(0.5, 1.5), random.between(1.0, 6.0)});
  style.phase = random.between(0.0, 10.0);
  style.arrows = true;
  return style;
}

const Scene kScenes[] = {
    {"polygons", [] { return seededPolygons(1, 600, kPage); }, nullptr},
    {"stars", [] { return seededStars(2, 300, kPage); }, nullptr},
    {"strokes", [] { return seededPolylines(3, 900, kPage); }, everyCapAndJoin},
    {"dashes", [] { return seededPolylines(4, 300, kPage); }, dashedWithArrows},
};

// One colour per shape, the same for both renderers.
struct Colour {
  uint8_t r, g, b;
};

std::vector<Colour> seededColours(size_t count) {
  SceneRandom random(99);
  std::vector<Colour> colours;
  for (size_t i = 0; i < count; ++i)
    colours.push_back(
        {uint8_t(random.between(0, 255)), uint8_t(random.between(0, 255)), uint8_t(random.between(0, 255))});
  return colours;
}

// -------------------------------------------------------------- this system

// A display context and a page-sized output, as a bitmap output has them.
class TalvenorPage {
 public:
  TalvenorPage(uint16_t kind, int32_t width, int32_t height) : app_(application_.get()) {
    display_ = app_ ? TVD_DisplayInitA(app_, nullptr) : nullptr;
    output_ = display_ ? TVD_OpenOutputA(display_, TVD_OUTPUT_SPECIAL, nullptr) : nullptr;
    if (!output_) return;
    output_->tileraster = zz_raster_new(app_, kind, 0, width, height);
    output_->xresolution = output_->yresolution = int32_t(kPage.dpi);
    path_ = zz_path_create(display_);
    outline_ = zz_path_create(display_);
  }
  ~TalvenorPage() {
    zz_path_free(path_);
    zz_path_free(outline_);
    TVD_DisplayExit(display_);
  }
  TalvenorPage(const TalvenorPage &) = delete;
  TalvenorPage &operator=(const TalvenorPage &) = delete;

  bool ready() const { return output_ && output_->tileraster && path_ && outline_; }
  // Pages start white, which also brings their memory in before the timing.
  void clear(const zz_pen &pen) { zz_raster_clear(output_->tileraster, &pen); }
  const zz_raster &raster() const { return *output_->tileraster; }

  void fill(const Shape &shape, const zz_pen &pen) {
    zz_path_new(path_);
    addToPath(shape, path_);
    output_->pen = pen;
    zz_raster_renderpath(output_, path_, 0, zz_fill, output_);
  }
  // As a raster output strokes: the path shortened under its line ends,
  // then its outline filled with the non-zero rule.
  void stroke(const Shape &shape, TVD_StrokeAttr &stroke, const zz_pen &pen) {
    zz_path_new(path_);
    addToPath(shape, path_);
    if (stroke.linestart != TVD_LINEEND_NONE || stroke.lineend != TVD_LINEEND_NONE)
      zz_path_shorten_for_arrow(output_, path_, &stroke);
    zz_path_stroke(output_, path_, outline_, &stroke);
    output_->pen = pen;
    zz_raster_renderpath(output_, outline_, 0, zz_fill, output_);
  }

  CairoStroke forCairo(const Shape &shape, const StrokeStyle &style) {
    return cairoStrokeOf(output_, path_, shape, style);
  }
  zz_pen pen(Colour c) {
    zz_pen pen{};
    get_pen_from_8bit_rgb(output_, c.r, c.g, c.b, &pen);
    return pen;
  }

 private:
  BenchApp application_{"RasterBench"};
  apphandle app_ = nullptr;
  TVD_Display *display_ = nullptr;
  TVD_Output *output_ = nullptr;
  TVD_Path *path_ = nullptr;
  TVD_Path *outline_ = nullptr;
};

// The reference page on a bitmap output of its size, which writes each
// finished tile into its RGB bitmap.
class ReferenceBitmap {
 public:
  ReferenceBitmap() : app_(application_.get()) {
    display_ = app_ ? TVD_DisplayInitA(app_, nullptr) : nullptr;
    if (display_)
      bitmap_ = TVD_CreateBitmap(app_, TVD_BITMAP_RGB, uint32_t(kReferenceSize), uint32_t(kReferenceSize), 24, TAG_END);
    if (bitmap_)
      output_ = TVD_OpenOutput(display_, TVD_OUTPUT_BITMAP, OUTATTR_Target, bitmap_, OUTATTR_XResolution,
                               int32_t(kReferenceDpi), OUTATTR_YResolution, int32_t(kReferenceDpi), TAG_END);
  }
  ~ReferenceBitmap() {
    TVD_CloseOutput(output_);
    TVD_FreeBitmap(bitmap_);
    TVD_DisplayExit(display_);
  }
  ReferenceBitmap(const ReferenceBitmap &) = delete;
  ReferenceBitmap &operator=(const ReferenceBitmap &) = delete;

  bool ready() const { return output_ != nullptr; }
  TVD_Output *output() const { return output_; }

  // One page: its tile, one strip that starts white, the painting.
  void paint() {
    TVD_BeginTileOutput(output_, BRKTAG_ScaleX, 1000, BRKTAG_ScaleY, 1000, TAG_END);
    TVD_BeginStripOutput(output_);
    paintReferencePage(output_);
    int16_t more = 0;
    TVD_EndStripOutput(output_, &more);
    TVD_EndTileOutput(output_);
  }

 private:
  BenchApp application_{"RasterBench"};
  apphandle app_ = nullptr;
  TVD_Display *display_ = nullptr;
  TVD_Bitmap *bitmap_ = nullptr;
  TVD_Output *output_ = nullptr;
};

// --------------------------------------------------------------------- cairo

class CairoPage {
 public:
  CairoPage(cairo_format_t format, int width, int height)
      : surface_(cairo_image_surface_create(format, width, height)), cr_(cairo_create(surface_)) {}
  ~CairoPage() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPage(const CairoPage &) = delete;
  CairoPage &operator=(const CairoPage &) = delete;

  void clear() {
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
  }
  void fill(const Shape &shape, Colour c) {
    cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    addToCairo(shape, cr_);
    cairo_fill(cr_);
  }
  void stroke(const CairoStroke &stroke, const StrokeStyle &style, Colour c) {
    cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0);
    strokeLikeTalvenor(stroke, style, kPage.dpi, cr_);
  }
  cairo_surface_t *surface() {
    cairo_surface_flush(surface_);
    return surface_;
  }
  cairo_t *context() { return cr_; }

 private:
  cairo_surface_t *surface_;
  cairo_t *cr_;
};

// ---------------------------------------------------------------- timings

std::vector<StrokeStyle> stylesOf(const Scene &scene, size_t count) {
  std::vector<StrokeStyle> styles;
  for (size_t i = 0; scene.style && i < count; ++i) styles.push_back(scene.style(i));
  return styles;
}

// The scene drawn once on a page of this system: filled or stroked.
void draw(TalvenorPage &page, const std::vector<Shape> &shapes, std::vector<TVD_StrokeAttr> &strokes,
          const std::vector<zz_pen> &pens) {
  for (size_t i = 0; i < shapes.size(); ++i)
    strokes.empty() ? page.fill(shapes[i], pens[i]) : page.stroke(shapes[i], strokes[i], pens[i]);
}

void timeTalvenor(benchmark::State &state, const Scene &scene) {
  const std::vector<Shape> shapes = scene.shapes();
  TalvenorPage page(TVD_RASTER_RGB, int32_t(kPage.width), int32_t(kPage.height));
  if (!page.ready()) return state.SkipWithError("no display context: build the release run tree first");
  std::vector<zz_pen> pens;
  for (Colour c : seededColours(shapes.size())) pens.push_back(page.pen(c));
  std::vector<TVD_StrokeAttr> strokes;
  for (const StrokeStyle &style : stylesOf(scene, shapes.size())) strokes.push_back(strokeAttrOf(style));
  page.clear(page.pen({255, 255, 255}));
  for (auto _ : state) draw(page, shapes, strokes, pens);
  state.SetItemsProcessed(int64_t(state.iterations() * shapes.size()));
}

void timeCairo(benchmark::State &state, const Scene &scene) {
  const std::vector<Shape> shapes = scene.shapes();
  const std::vector<Colour> colours = seededColours(shapes.size());
  const std::vector<StrokeStyle> styles = stylesOf(scene, shapes.size());
  std::vector<CairoStroke> strokes;
  {
    TalvenorPage page(TVD_RASTER_RGB, 1, 1);
    if (!page.ready()) return state.SkipWithError("no display context: build the release run tree first");
    for (size_t i = 0; i < styles.size(); ++i) strokes.push_back(page.forCairo(shapes[i], styles[i]));
  }
  CairoPage page(CAIRO_FORMAT_RGB24, int(kPage.width), int(kPage.height));
  page.clear();
  for (auto _ : state)
    for (size_t i = 0; i < shapes.size(); ++i)
      styles.empty() ? page.fill(shapes[i], colours[i]) : page.stroke(strokes[i], styles[i], colours[i]);
  state.SetItemsProcessed(int64_t(state.iterations() * shapes.size()));
}

void timeReferenceTalvenor(benchmark::State &state) {
  ReferenceBitmap page;
  if (!page.ready()) return state.SkipWithError("no display context: build the release run tree first");
  for (auto _ : state) page.paint();
}

// The bitmap gives cairo the pens of the page's inks and the shortening of
// its strokes, as it gives the library; cairo draws its rings as circles.
void timeReferenceCairo(benchmark::State &state) {
  ReferenceBitmap pens;
  if (!pens.ready()) return state.SkipWithError("no display context: build the release run tree first");
  pens.paint();
  CairoPage page(CAIRO_FORMAT_RGB24, kReferenceSize, kReferenceSize);
  CairoReference reference(page.context(), pens.output(), Discs::kCircles);
  for (auto _ : state) {
    page.clear();
    reference.paint();
  }
}

// Keeps the time of every run beside printing it, for the ratios: the
// median of the repetitions, else the last run.
class RatioReporter : public TimesReporter {
 public:
  // This system's time over cairo's: below 1, this system is faster.
  void printRatios() const {
    std::printf("\n%-10s %14s %14s %12s\n", "scene", "talvenor ms", "cairo ms", "ours/cairo");
    std::vector<std::string> names;
    for (const Scene &scene : kScenes) names.push_back(scene.name);
    names.push_back(kReference);
    for (const std::string &name : names) {
      const double ours = timeOf("raster/" + name + "/talvenor"), theirs = timeOf("raster/" + name + "/cairo");
      if (ours > 0 && theirs > 0)
        std::printf("%-10s %14.2f %14.2f %12.2f\n", name.c_str(), ours, theirs, ours / theirs);
    }
  }
};

// ---------------------------------------------------------------- coverage

void writeImages(const char *folder, const Scene &scene, const zz_raster &ours, cairo_surface_t *theirs) {
  const int width = ours.width, height = ours.height;
  cairo_surface_t *mine = cairo_image_surface_create_for_data(ours.data, CAIRO_FORMAT_A8, width, height, ours.rowbytes);
  cairo_surface_t *difference = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  const uint8_t *a = ours.data, *b = cairo_image_surface_get_data(theirs);
  uint8_t *d = cairo_image_surface_get_data(difference);
  const int strideB = cairo_image_surface_get_stride(theirs), strideD = cairo_image_surface_get_stride(difference);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      d[y * strideD + x] = uint8_t(std::min(255, 8 * std::abs(a[y * ours.rowbytes + x] - b[y * strideB + x])));
  cairo_surface_mark_dirty(difference);
  const std::string base = std::string(folder) + "/" + scene.name;
  cairo_surface_write_to_png(mine, (base + "-talvenor.png").c_str());
  cairo_surface_write_to_png(theirs, (base + "-cairo.png").c_str());
  cairo_surface_write_to_png(difference, (base + "-difference.png").c_str());
  cairo_surface_destroy(mine);
  cairo_surface_destroy(difference);
}

// Both renderers' coverage of a scene: opaque shapes in one channel.
void compareScene(const Scene &scene, const char *imageFolder) {
  const std::vector<Shape> shapes = scene.shapes();
  const std::vector<StrokeStyle> styles = stylesOf(scene, shapes.size());
  TalvenorPage ours(TVD_RASTER_GREY, int32_t(kPage.width), int32_t(kPage.height));
  CairoPage theirs(CAIRO_FORMAT_A8, int(kPage.width), int(kPage.height));
  if (!ours.ready()) return;
  const zz_pen full{TVD_RASTER_GREY, 0, {255}, {255, 255, 255, 255}};
  std::vector<TVD_StrokeAttr> strokes;
  for (const StrokeStyle &style : styles) strokes.push_back(strokeAttrOf(style));
  draw(ours, shapes, strokes, std::vector<zz_pen>(shapes.size(), full));
  for (size_t i = 0; i < shapes.size(); ++i)
    styles.empty() ? theirs.fill(shapes[i], {0, 0, 0})
                   : theirs.stroke(ours.forCairo(shapes[i], styles[i]), styles[i], {0, 0, 0});
  cairo_surface_t *surface = theirs.surface();
  const CoverageDifference d =
      compareCoverage(ours.raster().data, ours.raster().rowbytes, cairo_image_surface_get_data(surface),
                      cairo_image_surface_get_stride(surface), ours.raster().width, ours.raster().height);
  std::printf("%-10s %12lld %10d %14.3f %14.3f\n", scene.name, static_cast<long long>(d.inked), d.largest,
              d.meanPerInked, 100 * d.shareOver32);
  if (imageFolder) writeImages(imageFolder, scene, ours.raster(), surface);
}

// The reference page's colours, pixel by pixel, with inked pixels those
// that either leaves other than white; cairo's rings have the library's rows.
void compareReference() {
  ReferenceBitmap ours;
  if (!ours.ready()) return;
  ours.paint();
  CairoPage theirs(CAIRO_FORMAT_RGB24, kReferenceSize, kReferenceSize);
  theirs.clear();
  CairoReference(theirs.context(), ours.output(), Discs::kRows).paint();
  const zz_raster &raster = *ours.output()->tileraster;
  cairo_surface_t *surface = theirs.surface();
  const int bgr[3] = {2, 1, 0};
  const CoverageDifference d =
      compareRGB(raster.data, raster.rowbytes, raster.bytesperpixel, cairo_image_surface_get_data(surface),
                 cairo_image_surface_get_stride(surface), 4, bgr, kReferenceSize, kReferenceSize);
  std::printf("%-10s %12lld %10d %14.3f %14.3f\n", kReference, static_cast<long long>(d.inked), d.largest,
              d.meanPerInked, 100 * d.shareOver32);
}

// Takes --raster_images=FOLDER out of the arguments.
const char *imageFolder(int &argc, char **argv) {
  constexpr char kFlag[] = "--raster_images=";
  const char *folder = nullptr;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
      folder = argv[i] + sizeof kFlag - 1;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return folder;
}

constexpr int kRepetitions = 5;

}  // namespace
}  // namespace talvenor::bench

int main(int argc, char **argv) {
  using namespace talvenor::bench;
  const char *folder = imageFolder(argc, argv);
  std::vector<char *> args = withInterleaving(argc, argv);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const Scene &scene : kScenes) {
    benchmark::RegisterBenchmark((std::string("raster/") + scene.name + "/talvenor").c_str(), timeTalvenor, scene)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark((std::string("raster/") + scene.name + "/cairo").c_str(), timeCairo, scene)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions);
  }
  benchmark::RegisterBenchmark((std::string("raster/") + kReference + "/talvenor").c_str(), timeReferenceTalvenor)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark((std::string("raster/") + kReference + "/cairo").c_str(), timeReferenceCairo)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(kRepetitions);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  std::printf("\n%-10s %12s %10s %14s %14s\n", "coverage", "inked px", "largest", "mean/inked", "% over 32");
  for (const Scene &scene : kScenes) compareScene(scene, folder);
  compareReference();
  benchmark::Shutdown();
  return 0;
}
