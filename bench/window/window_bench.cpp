// A document window redrawn and scrolled, beside cairo drawing the same
// glyphs, in one run. The page: US Letter with one 6.5 x 9 in frame of the
// `text` benchmark's seeded paragraphs in 12-point Nimbus Roman, justified
// and composed; the window 1200 x 900 pixels at 96 dpi with the rulers, the
// grid and the guides shown.
//
//   redraw at 100 % and 400 %   the whole view damaged, then the refresh
//                               the toolkit sends for it: VLM_DrawDWindow
//                               renders the tile and copies it into the
//                               window (on the display, the loop's passes
//                               until idle include GTK's copy to the X
//                               server)
//   cairo at 100 % and 400 %    a 1200 x 900 RGB24 image surface: the
//                               pasteboard and the page filled, then
//                               cairo_show_glyphs of the same glyphs at the
//                               same device points (from the line table, each
//                               glyph advanced by the face's advance and each
//                               space by the line's justification)
//   scrolling at 100 %          60 steps of VLM_MoveDisplay by 30 pixels,
//                               each with the refresh that follows: the
//                               kept picture's origin turned, the window's
//                               pixels moved, the uncovered strip rendered;
//                               after each step, a whole redraw of the view
//                               timed as at the zooms: the goal's ratio is
//                               the step's median over this redraw's
//   the window's own move       the no-display window moving its pixels by
//                               30 (TV_MoveWindowPixels alone), which on a
//                               display the X server does: a share of the
//                               step, shown apart
//
// Goals: each redraw no slower than cairo at its zoom, and under 16.7 ms (a
// frame at 60 Hz); each scrolling step under a quarter of the full redraw
// and under 16.7 ms. Run it without a display (the default) and once under
// xvfb-run:
//   scripts/bench.sh window [--rounds=N]
//   xvfb-run -a -s '-screen 0 1920x1440x24 -dpi 96' build/release/bench/bench_window --display
// --only=scroll leaves out the redraws and cairo (for profiling a step: the
// ratio to the full redraw then reads 0).
//
// On the display GTK draws on its frame clock, so a refresh's wall time is
// mostly waiting for the next frame. There the bench also counts the work:
// the CPU time of this process and of the X server (found as the peer of a
// connection to $DISPLAY's socket), whose copy of a scrolled view's pixels
// is its share of a step.
#include <cairo-ft.h>
#include <cairo.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frame_glyphs.h"
#include "host_testing.h"
#include "text/text.h"
#include "text_article.h"
#include "windows/windows.h"

namespace {

using namespace talvenor::bench;
namespace driver = talvenor::host::test;

constexpr uint16_t kWidth = 1200, kHeight = 900, kDpi = 96;
constexpr int kSteps = 60, kStepPixels = 30;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int32_t kSampled = 7;

// A ratio that reads 0 where nothing was timed to divide by.
double over(double part, double whole) { return whole > 0 ? part / whole : 0; }

double milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The CPU time of this process and of the X server, in milliseconds.
class WorkClock {
 public:
  // Finds the X server of $DISPLAY when `display`; none otherwise.
  explicit WorkClock(bool display) {
    const char *name = display ? std::getenv("DISPLAY") : nullptr;
    const char *number = name ? std::strchr(name, ':') : nullptr;
    if (!number || name != number) return;  // only a local server has a socket to ask
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", std::atoi(number + 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t length = sizeof peer;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0)
      server_ = "/proc/" + std::to_string(peer.pid) + "/schedstat";
    if (fd >= 0) close(fd);
    if (serverMs() < 0) server_.clear();
  }

  bool seesServer() const { return !server_.empty(); }

  static double clientMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }

  // The server's time on a CPU (nanoseconds in its schedstat); -1 unknown.
  double serverMs() const {
    std::ifstream stat(server_);
    long long nanoseconds = -1;
    return server_.empty() || !(stat >> nanoseconds) ? -1 : static_cast<double>(nanoseconds) / 1e6;
  }

 private:
  std::string server_;
};

const WorkClock *workClock = nullptr;

// The least and the median of a run of times; on the display also the
// CPU time the client and the X server spent.
struct Times {
  std::vector<double> ms, client, server;
  static double least(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
  static double median(const std::vector<double> &v) {
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  double least() const { return least(ms); }
  double median() const { return median(ms); }
  std::vector<double> work() const {
    std::vector<double> sum = client;
    for (size_t i = 0; i < sum.size() && i < server.size(); ++i) sum[i] += server[i];
    return sum;
  }
  void add(const Times &more) {
    ms.insert(ms.end(), more.ms.begin(), more.ms.end());
    client.insert(client.end(), more.client.begin(), more.client.end());
    server.insert(server.end(), more.server.begin(), more.server.end());
  }
};

template <typename F>
Times timed(int rounds, F &&action) {
  Times times;
  for (int r = 0; r < rounds; ++r) {
    const double client = WorkClock::clientMs();
    const double server = workClock && workClock->seesServer() ? workClock->serverMs() : 0;
    const auto start = std::chrono::steady_clock::now();
    action();
    times.ms.push_back(milliseconds(std::chrono::steady_clock::now() - start));
    times.client.push_back(WorkClock::clientMs() - client);
    if (workClock && workClock->seesServer()) times.server.push_back(workClock->serverMs() - server);
  }
  return times;
}

class Bench {
 public:
  Bench(Program &program, bool display) : program_(program), display_(display), scene_(1) {
    if (!scene_.ok() || !scene_.addFrame()) return;
    Stream text = textStart(program_);
    for (const auto &p : paragraphsOf(seededWords(200, 800), 200)) text.chars(joined(p)).command(TEXT_NEWPARA, 5);
    if (!scene_.setText(text.bytes()) || !scene_.compose()) return;
    window_ = VLM_TestOpenDWindow(scene_.document(), kWidth, kHeight, 1000);
    if (!window_) return;
    window_->flags |= DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES | DWFLAG_PAGEGUIDES | DWFLAG_RULERGUIDES;
    TV_RevealWindow(window_->window);
    driver::RunUntilIdle();
    ready_ = FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, kFontFile, 0, &face_) == 0;
  }
  ~Bench() {
    if (window_) VLM_TestCloseDWindow(window_);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  Bench(const Bench &) = delete;
  Bench &operator=(const Bench &) = delete;

  bool ready() const { return ready_ && window_; }

  // The view at `zoom` from the frame's top left corner, less a margin.
  void show(uint16_t zoom) {
    window_->zoom = zoom;
    const COORD perPixel = kInch * 1000 / zoom / kDpi;
    window_->resolutionx = window_->resolutiony = kDpi;
    window_->visible = {kLeft - 40 * perPixel, kTop - 40 * perPixel, kLeft + (kWidth - 40) * perPixel,
                        kTop + (kHeight - 40) * perPixel};
    window_->flags |= DWFLAG_PENS;
    redraw();
  }

  // The whole view damaged and drawn again by the refresh that follows.
  void redraw() {
    VLM_DamageDWindow(window_);
    settle();
  }

  // The loop's passes until nothing is pending: the window's refresh, and
  // on the display GTK's copy of what was drawn to the X server. GTK draws
  // on its frame clock, which may come after the loop goes idle: there the
  // loop runs until the refresh has drawn the damage (at most a second).
  void settle() {
    driver::RunUntilIdle();
    if (!display_) return;
    driver::RunUntil([](void *data) { return !(static_cast<DWindow *>(data)->flags & DWFLAG_DAMAGED); }, window_, 1000);
    driver::RunUntilIdle();
  }

  // One step right by kStepPixels, with the refresh of the strip; kept a
  // function of its own, so that a profiler can collect it alone
  // (valgrind --tool=callgrind --toggle-collect='*Bench::step*').
  [[gnu::noinline]] void step() {
    const COORD perPixel = kInch * 1000 / window_->zoom / kDpi;
    VLM_MoveDisplay(window_, window_->visible.left + kStepPixels * perPixel, window_->visible.top);
    settle();
  }

  // Pixels of the scrolled view that differ from a whole redraw of the
  // same view: the figures time a refresh that must show what a redraw
  // shows.
  size_t scrolledAgainstWhole() {
    for (int i = 0; i < 3; ++i) step();
    const std::vector<uint32_t> scrolled = picture();
    redraw();
    const std::vector<uint32_t> whole = picture();
    size_t differing = 0;
    for (size_t i = 0; i < whole.size() && i < scrolled.size(); ++i) differing += scrolled[i] != whole[i];
    return differing + (scrolled.size() != whole.size() ? 1 : 0);
  }

  // The window's own move of the pixels it keeps by one step, `count`
  // times in a row; then one whole redraw (untimed) puts the view right.
  Times windowMoves(int count) {
    const auto last = static_cast<int16_t>(window_->viewwidth - 1),
               bottom = static_cast<int16_t>(window_->viewheight - 1);
    Times times = timed(count, [&] { TV_MoveWindowPixels(window_->draw, 0, 0, last, bottom, -kStepPixels, 0); });
    redraw();
    return times;
  }

  // A refresh of one pixel of the page, `count` times: what every refresh
  // costs whatever it shows.
  Times dots(int count) {
    return timed(count, [&] {
      VLM_DamageDWindowLRect(window_, kWidth / 2, kHeight / 2, kWidth / 2 + 1, kHeight / 2 + 1);
      settle();
    });
  }

  COORD left() const { return window_->visible.left; }
  void moveBack(COORD left) {
    VLM_MoveDisplay(window_, left, window_->visible.top);
    settle();
  }

  // The glyphs of the frame's lines where the window shows them now.
  std::vector<Glyph> glyphs(double pixelSize) {
    VLM_SetDWindowTM2D(window_);
    return frameGlyphs(face_, scene_.article(), scene_.container(0), pixelSize,
                       [&](COORD x, COORD y, int32_t *point) { TVD_ApplyTM2D(window_->output, point, x, y); });
  }

  // The page's rectangle in the view now.
  std::array<int32_t, 4> page() {
    VLM_SetDWindowTM2D(window_);
    int32_t a[2] = {0, 0}, b[2] = {0, 0};
    TVD_ApplyTM2D(window_->output, a, 0, 0);
    TVD_ApplyTM2D(window_->output, b, kInch * 17 / 2, kInch * 11);
    return {a[0], a[1], b[0], b[1]};
  }

  FT_Face face() const { return face_; }
  bool display() const { return display_; }

 private:
  // Every pixel without a display; on the display, where each read is a
  // trip to the X server, every kSampled-th of every kSampled-th row.
  std::vector<uint32_t> picture() {
    auto *host = static_cast<talvenor::host::Window *>(window_->window->hostwindow);
    const int32_t every = display_ ? kSampled : 1;
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; host && y < window_->viewheight; y += every)
      for (int32_t x = 0; x < window_->viewwidth; x += every) pixels.push_back(driver::ReadPixel(host, x, y));
    return pixels;
  }

  Program &program_;
  bool display_;
  Scene scene_;
  DWindow *window_ = nullptr;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool ready_ = false;
};

// The peer's picture of the same view: pasteboard, page and glyphs.
class CairoPeer {
 public:
  explicit CairoPeer(FT_Face face)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)),
        font_(cairo_ft_font_face_create_for_ft_face(face, 0)) {}
  ~CairoPeer() {
    cairo_font_face_destroy(font_);
    cairo_surface_destroy(surface_);
  }
  CairoPeer(const CairoPeer &) = delete;
  CairoPeer &operator=(const CairoPeer &) = delete;

  void draw(const std::vector<Glyph> &glyphs, const std::array<int32_t, 4> &page, double pixelSize) {
    std::vector<cairo_glyph_t> shown;
    shown.reserve(glyphs.size());
    for (const Glyph &g : glyphs) shown.push_back({g.index, g.x, g.y});
    cairo_t *cr = cairo_create(surface_);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, page[0], page[1], page[2] - page[0], page[3] - page[1]);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_face(cr, font_);
    cairo_set_font_size(cr, pixelSize);
    cairo_show_glyphs(cr, shown.data(), static_cast<int>(shown.size()));
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }

 private:
  cairo_surface_t *surface_;
  cairo_font_face_t *font_;
};

void report(const char *what, const Times &t) {
  std::printf("  %-34s least %8.3f ms  median %8.3f ms\n", what, t.least(), t.median());
}

// The work on the display: this process's CPU time and the X server's.
void reportWork(const char *what, const Times &t) {
  if (!workClock || !workClock->seesServer()) return;
  std::printf("  %-34s least %8.3f ms  median %8.3f ms (client median %.3f, X server median %.3f)\n", what,
              Times::least(t.work()), Times::median(t.work()), Times::median(t.client), Times::median(t.server));
}

int run(int rounds, bool display, bool scrollOnly) {
  Program program(display, {"SCREENDPI=96"});
  if (!program.ready()) {
    std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile);
    return 1;
  }
  const WorkClock clock(display);
  workClock = &clock;
  Bench bench(program, display);
  if (!bench.ready()) {
    std::fprintf(stderr, "the window or the face could not be made\n");
    return 1;
  }
  std::printf("window: %s, %d x %d at %d dpi, best and median of %d rounds\n",
              display ? "GTK on the display (with the copy to the X server)" : "no display", kWidth, kHeight, kDpi,
              rounds);
  double fullAt100 = 0, fullWorkAt100 = 0;
  for (uint16_t zoom : {uint16_t{1000}, uint16_t{4000}}) {
    if (scrollOnly) break;
    bench.show(zoom);
    const double pixelSize = 12.0 * kDpi / 72 * zoom / 1000;
    const std::vector<Glyph> glyphs = bench.glyphs(pixelSize);
    CairoPeer peer(bench.face());
    const std::array<int32_t, 4> page = bench.page();
    // Both sides in turn, round after round.
    Times ours, theirs;
    for (int r = 0; r < rounds; ++r) {
      ours.add(timed(1, [&] { bench.redraw(); }));
      theirs.ms.push_back(timed(1, [&] { peer.draw(glyphs, page, pixelSize); }).ms[0]);
    }
    const std::string name = std::to_string(zoom / 10) + " %";
    std::printf("zoom %s (%zu glyphs in the view's lines)\n", name.c_str(), glyphs.size());
    report("Vellumet5 redraw and refresh", ours);
    reportWork("work (CPU) of the redraw", ours);
    report("cairo_show_glyphs over the page", theirs);
    std::printf("  %-34s %.2f (goal 1.0); frame goal 16.7 ms %s\n", "ratio of least times",
                over(ours.least(), theirs.least()), ours.least() < kFrameMs ? "met" : "not met");
    if (zoom == 1000) {
      fullAt100 = ours.least();
      fullWorkAt100 = Times::least(ours.work());
    }
  }
  bench.show(1000);
  const COORD start = bench.left();
  // Each step and a whole redraw of the view it left, in turn: the ratio of
  // their medians compares the two on the same machine at the same moment,
  // where the least redraw of another phase swung twice over between runs.
  Times steps, wholes;
  for (int r = 0; r < std::max(1, rounds / 10); ++r) {
    for (int i = 0; i < kSteps; ++i) {
      steps.add(timed(1, [&] { bench.step(); }));
      if (!scrollOnly) wholes.add(timed(1, [&] { bench.redraw(); }));
    }
    bench.moveBack(start);
  }
  std::printf("scrolling at 100 %%: %d steps of %d pixels\n", kSteps, kStepPixels);
  if (!scrollOnly) {
    const size_t differing = bench.scrolledAgainstWhole();
    bench.show(4000);
    const size_t differingZoomed = bench.scrolledAgainstWhole();
    std::printf("  %-34s %zu at 100 %%, %zu at 400 %%%s\n", "pixels a scroll shows otherwise", differing,
                differingZoomed, display ? " (of those sampled)" : "");
  }
  report("step with its strip's refresh", steps);
  report("whole redraw between the steps", wholes);
  const double slowest = *std::max_element(steps.ms.begin(), steps.ms.end());
  std::printf("  %-34s %.3f ms; frame goal %s\n", "slowest step", slowest,
              steps.median() < kFrameMs ? "met" : "not met");
  std::printf("  %-34s %.2f (goal 0.25); over the least redraw of the zoom rounds %.2f\n",
              "step's median over the redraw's", over(steps.median(), wholes.median()),
              over(steps.median(), fullAt100));
  reportWork("work (CPU) of a step", steps);
  reportWork("work (CPU) of the redraw between", wholes);
  const Times dots = bench.dots(kSteps);
  report("a refresh of one pixel", dots);
  reportWork("work (CPU) of that refresh", dots);
  if (workClock->seesServer() && !scrollOnly) {
    const double dot = Times::median(dots.work());
    const double whole = Times::median(wholes.work());
    std::printf("  %-34s %.2f (goal 0.25); less the one-pixel refresh %.2f; over the least of the zoom rounds %.2f\n",
                "work of a step over the redraw's", over(Times::median(steps.work()), whole),
                over(Times::median(steps.work()) - dot, whole - dot), over(Times::median(steps.work()), fullWorkAt100));
  }
  if (!display) {
    const Times moves = bench.windowMoves(kSteps);
    report("of which the window's own move", moves);
    std::printf("  %-34s %.2f\n", "step less it, over the redraw's",
                over(steps.median() - moves.median(), wholes.median()));
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 30;
  bool display = false, scrollOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--only=scroll") == 0) scrollOnly = true;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strcmp(argv[i], "--display") == 0) display = true;
  }
  return run(rounds, display, scrollOnly);
}
