// A page of text at 300 dpi: 60 lines of 80 characters of DejaVu Sans at 10
// points, each character placed with TVD_OutputChar on a bitmap output,
// beside cairo_show_glyphs of the same glyph indices at the same device
// points with a cairo FreeType face of the same file and hinting, in one run.
//
//   textline/talvenor_cold   a new glyph data every page: each distinct
//                            glyph rendered once, then copied from the cache
//   textline/talvenor_warm   the glyph cache already holds every glyph
//   textline/cairo_cold      a new FreeType face and cairo font face every
//                            page, so that cairo's glyph cache starts empty
//   textline/cairo_warm      one font face for every page
//   textline/pango_warm      the same lines laid out and shown through
//                            pango, for information
//   textline/ratio           warm pages of both in turn, round after round:
//                            the ratio of their fastest rounds, which a
//                            loaded machine disturbs least
//
// After the timings come the warm and cold ratios and how far the coverage
// of the two pages differs; --textline_images=FOLDER also writes both pages
// as PGM files (ink black on white).
//
// The program's debug output goes where a started program sends it (its
// debug file, when one is set), not to standard output, so that the
// per-character debug line costs here what it costs there.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TalvenorApp_record.h"
#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"
#include "bench_app.h"
#include "bench_ratio.h"
#include "raster_scene.h"

namespace talvenor::bench {
namespace {

namespace fs = std::filesystem;

const fs::path kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int32_t kDpi = 300;
constexpr int32_t kPageWidth = 2550, kPageHeight = 3300;  // US Letter
constexpr int kLines = 60, kColumns = 80;
constexpr COORD kSize = 254000;     // 10 points
constexpr COORD kLeading = 304800;  // 12 points
constexpr COORD kMargin = TVD_COORD_PER_INCH;
constexpr double kPixelSize = 10.0 * kDpi / 72;  // 10 points in device pixels

// Words of English prose from a fixed seed, cut into lines of 80
// characters, so that every run draws the same page.
std::vector<std::string> prose() {
  static const char *const kWords[] = {
      "The",  "layout", "of",     "a",      "page",   "set",  "in",  "type",    "quickly", "brown",  "fox",  "jumps",
      "over", "lazy",   "dog",    "and",    "Vellum", "Ways", "of",  "kerning", "office",  "affine", "flow", "text",
      "WAVE", "Lyon",   "quartz", "sphinx", "judge",  "my",   "vow", "42",      "1776",    "(see",   "page)"};
  std::mt19937 random(20261214);
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1), mark(0, 9);
  std::string text;
  while (text.size() < size_t(kLines) * kColumns) {
    text += kWords[word(random)];
    const size_t m = mark(random);
    if (m == 0) text += ',';
    if (m == 1) text += '.';
    text += ' ';
  }
  std::vector<std::string> lines;
  for (int l = 0; l < kLines; ++l) lines.push_back(text.substr(size_t(l) * kColumns, kColumns));
  return lines;
}

// One character of the page: where the output places it and where that
// lands on the device.
struct Placed {
  uint32_t code;
  COORD x, y, advance;
  int32_t device[2];
};

// The display context with DejaVu Sans in a font folder of its own, and the
// page: a bitmap output in its one strip.
class TalvenorPage {
 public:
  TalvenorPage() {
    apphandle app = app_.get();
    if (!app || !fs::exists(kFace)) return;
    // As a started program without DEBUG: debug text goes to no stream.
    TV_DeleteAppArg(app, "DEBUG");
    const char *words[] = {"NOSYSTEMFONTPATHS"};
    TV_SetAppArgCV(app, 1, words);
    app->debugready = 1;
    char pattern[] = "/tmp/talvenor-bench-textline-XXXXXX";
    if (!mkdtemp(pattern)) return;
    fonts_ = pattern;
    std::error_code error;
    fs::copy_file(kFace, fonts_ / kFace.filename(), error);
    display_ = TVD_DisplayInitA(app, nullptr);
    if (error || !display_) return;
    TVD_FontPath *path = fontpath_add(display_, fonts_.c_str(), TVD_FONTPATH_USER);
    if (!path) return;
    fontpath_update(display_, path, TVD_RESCAN_ALL);
    fontentry_update(display_);
    page_ = TVD_CreateBitmap(app, TVD_BITMAP_RGB, kPageWidth, kPageHeight, 24, TAG_END);
    if (!page_) return;
    output_ = TVD_OpenOutput(display_, TVD_OUTPUT_BITMAP, OUTATTR_Target, page_, OUTATTR_XResolution, kDpi,
                             OUTATTR_YResolution, kDpi, TAG_END);
    if (!output_ || !TVD_BeginTileOutput(output_, TAG_END) || !TVD_BeginStripOutput(output_)) return;
    TV_strcpy(output_->gstate.fontname, "DejaVu Sans");
    output_->gstate.typesize = kSize;
    closecurrentfont(output_);
    if (!currentfont(output_) || !findfontentry(display_, "DejaVu Sans", nullptr) || !output_->tileraster) return;
    place();
    ready_ = true;
  }
  ~TalvenorPage() {
    TVD_CloseOutput(output_);
    TVD_FreeBitmap(page_);
    TVD_DisplayExit(display_);
    std::error_code ignored;
    if (!fonts_.empty()) fs::remove_all(fonts_, ignored);
  }
  TalvenorPage(const TalvenorPage &) = delete;
  TalvenorPage &operator=(const TalvenorPage &) = delete;

  bool ready() const { return ready_; }
  const std::vector<std::vector<Placed>> &lines() const { return lines_; }

  void draw() {
    for (const std::vector<Placed> &line : lines_) {
      TVD_BeginTextLine(output_);
      for (const Placed &c : line) TVD_OutputChar(output_, c.x, c.y, c.code, c.advance);
      TVD_EndTextLine(output_);
    }
  }

  // The glyph data and its cache go; the next page makes them anew.
  void forgetGlyphs() {
    glyphdata *data = output_->glyphdata;
    closecurrentfont(output_);
    if (data && data->usecount == 0) glyphdata_destroy(data);
    currentfont(output_);
  }

  void clear() {
    zz_raster &r = *output_->tileraster;
    std::memset(r.data, 255, size_t(r.rowbytes) * r.height);
  }
  // 255 less the page's red: the ink of black text.
  std::vector<uint8_t> ink() const {
    const zz_raster &r = *output_->tileraster;
    std::vector<uint8_t> out(size_t(kPageWidth) * kPageHeight);
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x)
        out[size_t(y) * kPageWidth + x] = 255 - r.data[size_t(y) * r.rowbytes + size_t(x) * 3];
    return out;
  }

 private:
  // Each line from the left margin, each character at its advance.
  void place() {
    for (int l = 0; const std::string &text : prose()) {
      std::vector<Placed> line;
      COORD x = kMargin;
      const COORD y = kMargin + kSize + COORD(l++) * kLeading;
      for (const char c : text) {
        const auto code = static_cast<uint8_t>(c);
        Placed p{code, x, y, static_cast<COORD>(int64_t{TVD_GetCharWidth(output_, code)} * kSize / 10000), {0, 0}};
        TVD_ApplyTM2D(output_, p.device, x, y);
        line.push_back(p);
        x += p.advance;
      }
      lines_.push_back(std::move(line));
    }
  }

  BenchApp app_{"TextLineBench"};
  fs::path fonts_;
  TVD_Display *display_ = nullptr;
  TVD_Bitmap *page_ = nullptr;
  TVD_Output *output_ = nullptr;
  std::vector<std::vector<Placed>> lines_;
  bool ready_ = false;
};

// The face for cairo, released with the cairo font face that holds it.
cairo_font_face_t *cairoFace(FT_Library library) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, kFace.c_str(), 0, &face)) return nullptr;
  cairo_font_face_t *made = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_DEFAULT);
  static cairo_user_data_key_t key;
  cairo_font_face_set_user_data(made, &key, face, [](void *f) { FT_Done_Face(static_cast<FT_Face>(f)); });
  return made;
}

// An RGB24 page with the same glyphs at the same device points.
class CairoPage {
 public:
  explicit CairoPage(const std::vector<std::vector<Placed>> &lines)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight)), cr_(cairo_create(surface_)) {
    FT_Init_FreeType(&library_);
    FT_Face face = nullptr;
    if (FT_New_Face(library_, kFace.c_str(), 0, &face)) return;
    for (const std::vector<Placed> &line : lines) {
      std::vector<cairo_glyph_t> glyphs;
      for (const Placed &c : line)
        if (c.code != ' ')
          glyphs.push_back({FT_Get_Char_Index(face, c.code), double(c.device[0]), double(c.device[1])});
      glyphs_.push_back(std::move(glyphs));
    }
    FT_Done_Face(face);
    clear();
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    useNewFace();
  }
  ~CairoPage() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    FT_Done_FreeType(library_);
  }
  CairoPage(const CairoPage &) = delete;
  CairoPage &operator=(const CairoPage &) = delete;

  void useNewFace() {
    cairo_font_face_t *face = cairoFace(library_);
    cairo_set_font_face(cr_, face);
    cairo_font_face_destroy(face);
    cairo_set_font_size(cr_, kPixelSize);
  }
  void draw() {
    for (const std::vector<cairo_glyph_t> &line : glyphs_)
      cairo_show_glyphs(cr_, line.data(), static_cast<int>(line.size()));
  }
  void clear() {
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }
  cairo_t *context() { return cr_; }
  std::vector<uint8_t> ink() {
    cairo_surface_flush(surface_);
    const uint8_t *data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::vector<uint8_t> out(size_t(kPageWidth) * kPageHeight);
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) {
        uint32_t v;
        std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
        out[size_t(y) * kPageWidth + x] = 255 - uint8_t(v >> 16);
      }
    return out;
  }

 private:
  FT_Library library_ = nullptr;
  cairo_surface_t *surface_;
  cairo_t *cr_;
  std::vector<std::vector<cairo_glyph_t>> glyphs_;
};

// The same lines as pango lays them out, each at its line's left and
// baseline, in the DejaVu Sans of the system's fonts.
class PangoPage {
 public:
  explicit PangoPage(const std::vector<std::vector<Placed>> &lines) : cairo_(lines) {
    layout_ = pango_cairo_create_layout(cairo_.context());
    pango_cairo_context_set_resolution(pango_layout_get_context(layout_), kDpi);
    pango_layout_context_changed(layout_);
    PangoFontDescription *font = pango_font_description_from_string("DejaVu Sans 10");
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
    for (const std::vector<Placed> &line : lines) {
      std::string text;
      for (const Placed &c : line) text += static_cast<char>(c.code);
      lines_.push_back({text, line.front().device[0], line.front().device[1]});
    }
  }
  ~PangoPage() { g_object_unref(layout_); }
  PangoPage(const PangoPage &) = delete;
  PangoPage &operator=(const PangoPage &) = delete;

  void draw() {
    cairo_t *cr = cairo_.context();
    for (const Line &line : lines_) {
      pango_layout_set_text(layout_, line.text.c_str(), static_cast<int>(line.text.size()));
      const double baseline = pango_layout_get_baseline(layout_) / double(PANGO_SCALE);
      cairo_move_to(cr, line.x, line.y - baseline);
      pango_cairo_show_layout(cr, layout_);
    }
  }

 private:
  struct Line {
    std::string text;
    int32_t x, y;
  };
  CairoPage cairo_;
  PangoLayout *layout_ = nullptr;
  std::vector<Line> lines_;
};

TalvenorPage &talvenorPage() {
  static TalvenorPage page;
  return page;
}

constexpr int64_t kCharacters = int64_t{kLines} * kColumns;

// The page of this system, whose placing every side draws; NULL, with the
// benchmark marked failed, when it cannot be made.
TalvenorPage *layoutFor(benchmark::State &state) {
  TalvenorPage &page = talvenorPage();
  if (page.ready()) return &page;
  state.SkipWithError("no display context or no DejaVu Sans: build the release tree, install scripts/packages.txt");
  return nullptr;
}

// Pages drawn over and over; a cold one renews its glyph cache untimed
// before each page, a warm one has drawn the page once before.
template <class Page, class Renew>
void timePages(benchmark::State &state, Page &page, bool cold, Renew renew) {
  if (!cold) page.draw();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      renew();
      state.ResumeTiming();
    }
    page.draw();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCharacters);
}

void timeTalvenor(benchmark::State &state, bool cold) {
  if (TalvenorPage *page = layoutFor(state)) timePages(state, *page, cold, [&] { page->forgetGlyphs(); });
}

void timeCairo(benchmark::State &state, bool cold) {
  if (TalvenorPage *layout = layoutFor(state)) {
    CairoPage page(layout->lines());
    timePages(state, page, cold, [&] { page.useNewFace(); });
  }
}

void timePango(benchmark::State &state) {
  if (TalvenorPage *layout = layoutFor(state)) {
    PangoPage page(layout->lines());
    timePages(state, page, false, [] {});
  }
}

void timeRatio(benchmark::State &state) {
  TalvenorPage *ours = layoutFor(state);
  if (!ours) return;
  CairoPage theirs(ours->lines());
  ours->draw();
  theirs.draw();
  talvenor::bench::fastestRoundsRatio<std::milli>(
      state, "cairo", [&] { ours->draw(); }, [&] { theirs.draw(); });
}

void writePGM(const fs::path &file, const std::vector<uint8_t> &ink) {
  std::ofstream out(file, std::ios::binary);
  out << "P5\n" << kPageWidth << " " << kPageHeight << "\n255\n";
  for (const uint8_t v : ink) out.put(static_cast<char>(255 - v));
}

// Both pages drawn once on white, the coverage of each pixel compared.
void comparePages(const char *images) {
  TalvenorPage &ours = talvenorPage();
  if (!ours.ready()) return;
  ours.clear();
  ours.forgetGlyphs();
  ours.draw();
  CairoPage theirs(ours.lines());
  theirs.draw();
  const std::vector<uint8_t> a = ours.ink(), b = theirs.ink();
  const CoverageDifference d = compareCoverage(a.data(), kPageWidth, b.data(), kPageWidth, kPageWidth, kPageHeight);
  std::printf(
      "coverage against cairo's: %lld pixels inked, mean difference %.3f a pixel, %.3f %% off by more than "
      "32, largest %d\n",
      static_cast<long long>(d.inked), d.meanPerInked, 100 * d.shareOver32, d.largest);
  if (!images) return;
  writePGM(fs::path(images) / "textline-talvenor.pgm", a);
  writePGM(fs::path(images) / "textline-cairo.pgm", b);
  std::printf("pages written to %s\n", images);
}

constexpr int kRepetitions = 5;
constexpr const char kImages[] = "--textline_images=";

}  // namespace
}  // namespace talvenor::bench

int main(int argc, char **argv) {
  using namespace talvenor::bench;
  const char *images = nullptr;
  std::vector<char *> own;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kImages, std::strlen(kImages)) == 0)
      images = argv[i] + std::strlen(kImages);
    else
      own.push_back(argv[i]);
  }
  std::vector<char *> args = withInterleaving(static_cast<int>(own.size()), own.data());
  argc = static_cast<int>(args.size()) - 1;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto add = [](const char *name, auto time) {
    benchmark::RegisterBenchmark(name, time)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
  };
  add("textline/talvenor_cold", [](benchmark::State &s) { timeTalvenor(s, true); });
  add("textline/talvenor_warm", [](benchmark::State &s) { timeTalvenor(s, false); });
  add("textline/cairo_cold", [](benchmark::State &s) { timeCairo(s, true); });
  add("textline/cairo_warm", [](benchmark::State &s) { timeCairo(s, false); });
  add("textline/pango_warm", timePango);
  benchmark::RegisterBenchmark("textline/ratio", timeRatio)->Unit(benchmark::kMillisecond)->Iterations(40);
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // This system's time over cairo's: below 1, this system is faster.
  const auto ratio = [&](const char *what) {
    const double ours = reporter.timeOf(std::string("textline/talvenor_") + what);
    const double theirs = reporter.timeOf(std::string("textline/cairo_") + what);
    if (ours > 0 && theirs > 0) std::printf("%-5s %12.3f %12.3f %12.2f\n", what, ours, theirs, ours / theirs);
  };
  std::printf("\n%-5s %12s %12s %12s\n", "cache", "talvenor ms", "cairo ms", "ours/cairo");
  ratio("warm");
  ratio("cold");
  if (const double pango = reporter.timeOf("textline/pango_warm"); pango > 0)
    std::printf("pango, warm: %.3f ms a page\n", pango);
  comparePages(images);
  benchmark::Shutdown();
  return 0;
}
