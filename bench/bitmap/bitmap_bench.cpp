// A photograph-sized bitmap drawn on a raster output beside cairo: 3000 by
// 2000 RGB pixels at 300 dpi, scaled to 300 % and turned 30 degrees about
// the middle of a US Letter page of a 300-dpi bitmap output, which it
// covers; cairo paints the same picture with its nearest filter into an
// RGB24 page of the same size. After the timings come their ratio and how
// many pixels of the two pages differ.
//
//   bench_bitmap [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"
#include "bench_app.h"
#include "bench_ratio.h"
#include "bitmap_scene.h"

namespace talvenor::bench {
namespace {

constexpr int32_t kDpi = 300;
constexpr int32_t kPageWidth = 2550, kPageHeight = 3300;  // US Letter
constexpr uint16_t kPictureWidth = 3000, kPictureHeight = 2000;
constexpr int32_t kScale = 3000000;  // 300 %
constexpr int32_t kAngle = 30000;    // thousandths of a degree
constexpr COORD kPixel = TVD_COORD_PER_INCH / kDpi;

// A display context on an application of the benchmark's own.
class BenchDisplay {
 public:
  BenchDisplay() : display_(app_.get() ? TVD_DisplayInitA(app_.get(), nullptr) : nullptr) {}
  ~BenchDisplay() { TVD_DisplayExit(display_); }
  BenchDisplay(const BenchDisplay &) = delete;
  BenchDisplay &operator=(const BenchDisplay &) = delete;
  apphandle app() const { return app_.get(); }
  TVD_Display *display() const { return display_; }

 private:
  BenchApp app_{"BitmapBench"};
  TVD_Display *display_ = nullptr;
};

// The picture as a bitmap, the page as a bitmap output in its strip, turned
// about its middle, with the fill off so that the picture keeps its colours.
class TalvenorPage {
 public:
  explicit TalvenorPage(const std::vector<uint8_t> &rgb) {
    apphandle app = display_.app();
    if (!display_.display()) return;
    picture_ = TVD_CreateBitmap(app, TVD_BITMAP_RGB, kPictureWidth, kPictureHeight, 24, BMATTR_XResolution, kDpi,
                                BMATTR_YResolution, kDpi, TAG_END);
    page_ = TVD_CreateBitmap(app, TVD_BITMAP_RGB, kPageWidth, kPageHeight, 24, TAG_END);
    if (!picture_ || !page_) return;
    std::vector<uint8_t> row(rgb.begin(), rgb.begin() + kPictureWidth * 3);
    for (uint16_t y = 0; y < kPictureHeight; ++y) {
      std::copy_n(rgb.begin() + size_t(y) * kPictureWidth * 3, row.size(), row.begin());
      TVD_WriteBitmapRowA(picture_, 0, y, kPictureWidth, row.data());
    }
    output_ = TVD_OpenOutput(display_.display(), TVD_OUTPUT_BITMAP, OUTATTR_Target, page_, OUTATTR_XResolution, kDpi,
                             OUTATTR_YResolution, kDpi, TAG_END);
    if (!output_ || !TVD_BeginTileOutput(output_, TAG_END) || !TVD_BeginStripOutput(output_)) return;
    output_->gstate.textpaint.filled = 0;
    TVD_RotateAbout(output_, kAngle, kAngle, kPageWidth / 2 * kPixel, kPageHeight / 2 * kPixel);
    ready_ = true;
  }
  ~TalvenorPage() {
    TVD_CloseOutput(output_);
    TVD_FreeBitmap(picture_);
    TVD_FreeBitmap(page_);
  }
  TalvenorPage(const TalvenorPage &) = delete;
  TalvenorPage &operator=(const TalvenorPage &) = delete;

  bool ready() const { return ready_; }
  // The picture's top-left corner, so that its middle is the page's.
  static COORD x() { return (kPageWidth / 2 - kPictureWidth * 3 / 2) * kPixel; }
  static COORD y() { return (kPageHeight / 2 - kPictureHeight * 3 / 2) * kPixel; }
  void draw() { TVD_OutputRasterL(output_, x(), y(), kScale, kScale, picture_); }
  Placement placement() const { return placementOf(*output_->transform, x(), y(), kScale, kDpi); }
  const zz_raster &raster() const { return *output_->tileraster; }
  // What a colour is once the output has made it a pen.
  std::array<uint8_t, 3> pen(const uint8_t *rgb) const {
    zz_pen pen{};
    get_pen_from_8bit_rgb(output_, rgb[0], rgb[1], rgb[2], &pen);
    return {pen.value[0], pen.value[1], pen.value[2]};
  }

 private:
  BenchDisplay display_;
  TVD_Bitmap *picture_ = nullptr, *page_ = nullptr;
  TVD_Output *output_ = nullptr;
  bool ready_ = false;
};

class CairoPage {
 public:
  CairoPage(const std::vector<uint8_t> &rgb)
      : picture_(rgb, kPictureWidth, kPictureHeight),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight)),
        cr_(cairo_create(surface_)) {}
  ~CairoPage() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPage(const CairoPage &) = delete;
  CairoPage &operator=(const CairoPage &) = delete;

  void draw(const Placement &placement) { cairoDraw(cr_, picture_, placement); }
  cairo_surface_t *surface() {
    cairo_surface_flush(surface_);
    return surface_;
  }

 private:
  CairoPicture picture_;
  cairo_surface_t *surface_;
  cairo_t *cr_;
};

const std::vector<uint8_t> &picture() {
  static const std::vector<uint8_t> rgb = photoLike(kPictureWidth, kPictureHeight, 7);
  return rgb;
}

void timeTalvenor(benchmark::State &state) {
  TalvenorPage page(picture());
  if (!page.ready()) return state.SkipWithError("no display context: build the release run tree first");
  for (auto _ : state) page.draw();
  state.SetItemsProcessed(int64_t(state.iterations()) * kPageWidth * kPageHeight);
}

void timeCairo(benchmark::State &state) {
  Placement placement{};
  {
    TalvenorPage page(picture());
    if (!page.ready()) return state.SkipWithError("no display context: build the release run tree first");
    placement = page.placement();
  }
  CairoPage page(picture());
  for (auto _ : state) page.draw(placement);
  state.SetItemsProcessed(int64_t(state.iterations()) * kPageWidth * kPageHeight);
}

// The two pages pixel by pixel: cairo's colours made pens as the output
// makes them, so that only where the pictures land can differ.
void comparePages() {
  TalvenorPage ours(picture());
  if (!ours.ready()) return;
  ours.draw();
  CairoPage theirs(picture());
  theirs.draw(ours.placement());
  cairo_surface_t *surface = theirs.surface();
  const uint8_t *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const zz_raster &r = ours.raster();
  const Placement m = ours.placement();
  const double det = m.a * m.d - m.b * m.c;
  // How far from halfway between two bitmap pixels a device pixel maps: where
  // it is close, cairo's fixed point of 16 fraction bits may pick the other.
  auto offHalfway = [&](int32_t x, int32_t y) {
    const double qx = x - m.tx, qy = y - m.ty;
    const double u = (m.d * qx - m.c * qy) / det, v = (-m.b * qx + m.a * qy) / det;
    auto off = [](double t) { return std::abs(t - std::floor(t) - 0.5); };
    return std::min(off(u), off(v));
  };
  int64_t differing = 0;
  double farthest = 0;
  for (int32_t y = 0; y < kPageHeight; ++y)
    for (int32_t x = 0; x < kPageWidth; ++x) {
      uint32_t v;
      std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
      const uint8_t rgb[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
      if (std::memcmp(ours.pen(rgb).data(), r.data + size_t(y) * r.rowbytes + size_t(x) * 3, 3) == 0) continue;
      ++differing;
      farthest = std::max(farthest, offHalfway(x, y));
    }
  std::printf("pixels differing from cairo's: %lld of %d, each mapping within %.4f of halfway between two pixels\n",
              static_cast<long long>(differing), kPageWidth * kPageHeight, farthest);
}

constexpr int kRepetitions = 5;

}  // namespace
}  // namespace talvenor::bench

int main(int argc, char **argv) {
  using namespace talvenor::bench;
  std::vector<char *> args = withInterleaving(argc, argv);
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("bitmap/talvenor", timeTalvenor)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("bitmap/cairo", timeCairo)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // This system's time over cairo's: below 1, this system is faster.
  const double ours = reporter.timeOf("bitmap/talvenor"), theirs = reporter.timeOf("bitmap/cairo");
  if (ours > 0 && theirs > 0)
    std::printf("\n%14s %14s %12s\n%14.2f %14.2f %12.2f\n", "talvenor ms", "cairo ms", "ours/cairo", ours, theirs,
                ours / theirs);
  comparePages();
  benchmark::Shutdown();
  return 0;
}
