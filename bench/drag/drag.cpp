// The object tool's move drag and the rotate tool's drag on a US Letter
// page of 1,000 seeded boxes, all selected, in a 1200 x 900 window at
// 100 % without a display, beside cairo 1.16 in the same run:
//
//   motion   one mouse move of the drag after DRAGDELAY: the outlines taken
//            off and drawn again, from the move to the loop's return; the
//            peer strokes the same 1,000 outlines twice in
//            CAIRO_OPERATOR_DIFFERENCE into a 1200 x 900 RGB24 surface
//            (goal: at most the peer's time and under 16.7 ms).
//   release  the button let go: MOVE of the 1,000 boxes and the redraw of
//            its damage (goal: at most twice the whole redraw).
//   redraw   the whole window drawn again; the peer paints the page of the
//            1,000 boxes filled and stroked into the same surface.
//   rotate   one mouse move of the rotate tool's drag of the same boxes
//            after DRAGDELAY, from 5 to 10 degrees about the selection's
//            centre: the turned outlines taken off and drawn again; the
//            peer strokes the 1,000 outlines turned 10 degrees about the
//            same centre twice in difference (goal: at most the peer's
//            time and under 16.7 ms). Its release, ROTATE of the 1,000
//            boxes and the redraw of its damage, has the release's goal.
//   mixed    (the DragMixed benchmark) the move's motion step on 1,000
//            seeded objects of four kinds (boxes, ellipses, 5-sided
//            polygons, 20-point paths), all selected; the peer strokes the
//            same outlines twice in difference into the same kind of
//            surface (goal: at most the peer's time and under 16.7 ms).
//   pictures (the DragPictures benchmark) the move's motion step on 200
//            seeded pictures of 1,000 x 1,000 grey pixels, each shown
//            whole in its frame, all selected: their outlines, not their
//            pixels, taken off and drawn again; the peer strokes the same
//            200 outlines twice in difference into the same kind of
//            surface (goal: at most the peer's time and under 16.7 ms).
//            Its release, MOVE of the 200 pictures and the redraw of its
//            damage, has the release's goal.
//   reshape  (the ReshapeDrag benchmark, alone with
//            --benchmark_filter=ReshapeDrag) one mouse move of the reshape
//            tool's point drag of a path of 5,000 points, all selected:
//            the moved path taken off and drawn again; the peer strokes
//            the same 5,000-point path twice in difference into the same
//            surface (goal: at most the peer's time and under 16.7 ms).
//
// Each round times every side once; the fastest rounds and their ratios
// are the figures, since the machine's load comes and goes.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "bench_program.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace {

namespace fs = std::filesystem;
namespace driver = talvenor::host::test;
using Clock = std::chrono::steady_clock;

constexpr int32_t kBoxes = 1000, kWidth = 1200, kHeight = 900;
constexpr COORD kInch = 1828800;

double milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

class Program : public talvenor::bench::HeadlessProgram {
 public:
  Program() : HeadlessProgram("drag") {}
};

int32_t run(const std::string &line) {
  char **words = nullptr;
  const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
  const int32_t answer = executemacro(vlmApp, count, words);
  TV_DestroyArg(vlmApp, count, words);
  return answer;
}

// The boxes in inches, seeded: the same page every run.
struct Inches {
  double left, top, right, bottom;
};
std::vector<Inches> seededBoxes() {
  std::mt19937 random(77);
  std::uniform_real_distribution<double> x(0.25, 7.5), y(0.25, 9.0), size(0.2, 1.0);
  std::vector<Inches> boxes;
  for (int32_t i = 0; i < kBoxes; ++i) {
    const double left = x(random), top = y(random);
    boxes.push_back({left, top, left + size(random), top + size(random)});
  }
  return boxes;
}

// The boxes in the window's pixels.
struct Pixels {
  double left, top, width, height;
};

// The peers: the outlines stroked twice in difference, and the page of
// boxes filled and stroked.
class Cairo {
 public:
  explicit Cairo(std::vector<Pixels> boxes)
      : boxes_(std::move(boxes)),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)),
        cr_(cairo_create(surface_)) {}
  ~Cairo() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  Cairo(const Cairo &) = delete;
  Cairo &operator=(const Cairo &) = delete;

  // Turned by the angle (radians, clockwise on the screen) about the
  // point, as the rotate drag shows them.
  void outlinesTwice(double angle = 0, double cx = 0, double cy = 0) {
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_rotate(cr_, angle);
    cairo_translate(cr_, -cx, -cy);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_set_line_width(cr_, 1);
    for (int pass = 0; pass < 2; ++pass) {
      for (const Pixels &box : boxes_) cairo_rectangle(cr_, box.left + 0.5, box.top + 0.5, box.width, box.height);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
    cairo_surface_flush(surface_);
  }
  void page() {
    cairo_set_source_rgb(cr_, 0.8, 0.8, 0.8);
    cairo_paint(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_rectangle(cr_, 0, 0, 8.5 * 96, 11 * 96);
    cairo_fill(cr_);
    cairo_set_line_width(cr_, 1);
    for (const Pixels &box : boxes_) {
      cairo_rectangle(cr_, box.left, box.top, box.width, box.height);
      cairo_set_source_rgb(cr_, 0.6, 0.7, 0.9);
      cairo_fill_preserve(cr_);
      cairo_set_source_rgb(cr_, 0, 0, 0);
      cairo_stroke(cr_);
    }
    cairo_surface_flush(surface_);
  }

 private:
  std::vector<Pixels> boxes_;
  cairo_surface_t *surface_;
  cairo_t *cr_;
};

struct Best {
  double best = 1e30, total = 0;
  int64_t count = 0;
  void add(double ms) {
    best = std::min(best, ms);
    total += ms;
    ++count;
  }
  double mean() const { return count ? total / static_cast<double>(count) : 0; }
};

void send(DWindow *window, uint16_t type, int32_t x, int32_t y) {
  WinMsg message{};
  message.window = window->window;
  message.type = type;
  message.x = static_cast<int16_t>(x);
  message.y = static_cast<int16_t>(y);
  dwindow_event(&message);
}

// A drag's figures: its timed move beside its peer, and its release beside
// the whole redraw.
void dragFigures(benchmark::State &state, const std::string &motionName, const std::string &peerName,
                 const Best &motion, const Best &peer, const std::string &releaseName, const Best &release,
                 const Best &redraw) {
  state.counters[motionName + "_ms"] = motion.best;
  state.counters[peerName + "_ms"] = peer.best;
  state.counters[motionName + "_over_cairo"] = motion.best / peer.best;
  state.counters[motionName + "_mean_ms"] = motion.mean();
  state.counters[releaseName + "_ms"] = release.best;
  state.counters[releaseName + "_over_redraw"] = release.best / redraw.best;
}

struct Pixel {
  int32_t x, y;
};

// One drag of the tool the window is in, from the press at (x, y): past
// DRAGDELAY and a first move, the timed move and the timed release, then
// Undo. False when the press started no drag, the release did not end it
// or its command changed nothing.
template <typename Changed>
bool timedDrag(DWindow *window, talvenor::host::Window *host, DWindowDragFunc expected, Pixel press, Pixel first,
               Pixel timed, Best &motion, Best &release, Changed changed) {
  const int32_t x = press.x, y = press.y;
  driver::AdvanceClock(1000);
  driver::PressButton(host, x, y, talvenor::host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  if (window->dragcallback != expected) return false;
  for (uint16_t tick = 0; tick < gd->dragdelay; ++tick) send(window, WINMSG_TICK, x, y);
  driver::MoveMouse(host, first.x, first.y, 0);
  driver::RunUntilIdle();

  Clock::time_point start = Clock::now();
  driver::MoveMouse(host, timed.x, timed.y, 0);
  driver::RunUntilIdle();
  motion.add(milliseconds(start, Clock::now()));

  start = Clock::now();
  driver::ReleaseButton(host, timed.x, timed.y, talvenor::host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  release.add(milliseconds(start, Clock::now()));
  if (window->dragcallback || !changed()) return false;
  run("Undo");
  driver::RunUntilIdle();
  return true;
}

// The document in a window without rulers or snapping, shown, its clock
// run by hand; the window's host window, or NULL.
talvenor::host::Window *shownWindow(Document *document, DWindow *&window) {
  window = VLM_TestOpenDWindow(document, kWidth, kHeight, 1000);
  auto *host = window ? static_cast<talvenor::host::Window *>(window->window->hostwindow) : nullptr;
  if (!host) return nullptr;
  window->flags &=
      ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES | DWFLAG_SNAPPAGEGUIDES);
  TV_RevealWindow(window->window);
  driver::SetClockMode(driver::ClockMode::Manual);
  driver::RunUntilIdle();
  return host;
}

// The boxes as the window shows them, for the peer to draw alike.
std::vector<Pixels> inWindow(DWindow *window, const std::vector<Inches> &boxes) {
  std::vector<Pixels> pixels;
  VLM_SetDWindowTM2D(window);
  for (const Inches &box : boxes) {
    int32_t a[2] = {}, b[2] = {};
    TVD_ApplyTM2D(window->output, a, static_cast<COORD>(box.left * kInch), static_cast<COORD>(box.top * kInch));
    TVD_ApplyTM2D(window->output, b, static_cast<COORD>(box.right * kInch), static_cast<COORD>(box.bottom * kInch));
    pixels.push_back({double(a[0]), double(a[1]), double(b[0] - a[0]), double(b[1] - a[1])});
  }
  return pixels;
}

void Drag(benchmark::State &state) {
  static Program program;
  if (!program.started()) return state.SkipWithError("the program did not start");
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) return state.SkipWithError("no document");
  const std::vector<Inches> inches = seededBoxes();
  for (const Inches &box : inches)
    if (!run("DrawBox " + std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) +
             " " + std::to_string(box.bottom)))
      return state.SkipWithError("DrawBox failed");
  DWindow *window = nullptr;
  talvenor::host::Window *host = shownWindow(document, window);
  if (!host) return state.SkipWithError("no window");
  run("SelectObject ALL");
  if (VLM_OBListCount(document->selection) != static_cast<uint32_t>(kBoxes))
    return state.SkipWithError("the boxes are not all selected");

  Cairo cairo(inWindow(window, inches));

  // The drag grabs the first box on its top edge, a quarter along.
  const Inches &grabbed = inches.front();
  int32_t grab[2] = {};
  TVD_ApplyTM2D(window->output, grab, static_cast<COORD>((grabbed.left * 3 + grabbed.right) / 4 * kInch),
                static_cast<COORD>(grabbed.top * kInch));
  // The rotate drag turns the selection about its rotation centre, first
  // by 5 degrees and then, timed, by 10 (angles are taken to the whole
  // degree); the peer turns its outlines about the same pixel as far.
  COORD about[2] = {};
  VLM_OBListRotatePoint(document->selection, about);
  int32_t centre[2] = {};
  TVD_ApplyTM2D(window->output, centre, about[0], about[1]);
  const auto turnedBy = [&](double degrees) {
    const double a = degrees * 3.14159265358979 / 180, dx = grab[0] - centre[0], dy = grab[1] - centre[1];
    return Pixel{centre[0] + static_cast<int32_t>(std::lround(dx * std::cos(a) - dy * std::sin(a))),
                 centre[1] + static_cast<int32_t>(std::lround(dx * std::sin(a) + dy * std::cos(a)))};
  };
  Object *first = static_cast<Object *>(TV_LastNode(get_obhlisthandle(document->currentpage)));
  if (!first) return state.SkipWithError("no box on the page");
  Best motion, release, redraw, outlinesPeer, pagePeer, turning, turned, turnedPeer;
  int32_t direction = 1;
  for (auto _ : state) {
    window->toolmode = window->mousemode = TOOL_OBJECT;
    const CBBox before = first->displaybox;
    const auto moved = [&] { return first->displaybox.left != before.left; };
    const Pixel from{grab[0], grab[1]};
    if (!timedDrag(window, host, Rdrag_objectoutline, from, {grab[0] + 20 * direction, grab[1] + 10},
                   {grab[0] + 24 * direction, grab[1] + 14}, motion, release, moved))
      return state.SkipWithError("the move drag did not run");
    window->toolmode = window->mousemode = TOOL_ROTATE;
    const auto rotated = [&] { return first->angle1 != 0; };
    if (!timedDrag(window, host, Rrotate_objectoutline, from, turnedBy(5 * direction), turnedBy(10 * direction),
                   turning, turned, rotated))
      return state.SkipWithError("the rotate drag did not run");
    window->toolmode = window->mousemode = TOOL_OBJECT;

    Clock::time_point start = Clock::now();
    VLM_DamageDWindow(window);
    driver::RunUntilIdle();
    redraw.add(milliseconds(start, Clock::now()));

    start = Clock::now();
    cairo.outlinesTwice();
    outlinesPeer.add(milliseconds(start, Clock::now()));
    start = Clock::now();
    cairo.outlinesTwice(10 * direction * 3.14159265358979 / 180, centre[0], centre[1]);
    turnedPeer.add(milliseconds(start, Clock::now()));
    start = Clock::now();
    cairo.page();
    pagePeer.add(milliseconds(start, Clock::now()));
    direction = -direction;
  }
  dragFigures(state, "motion", "cairo_outlines", motion, outlinesPeer, "release", release, redraw);
  dragFigures(state, "rotate", "cairo_turned_outlines", turning, turnedPeer, "rotate_release", turned, redraw);
  state.counters["redraw_ms"] = redraw.best;
  state.counters["cairo_page_ms"] = pagePeer.best;
  state.counters["redraw_over_cairo_page"] = redraw.best / pagePeer.best;
  VLM_TestCloseDWindow(window);
}

BENCHMARK(Drag)->Iterations(30)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ pictures

namespace pictures {

constexpr int32_t kPictures = 200;
constexpr uint32_t kSide = 1000;

// The pictures in inches, seeded: the same page every run.
std::vector<Inches> seededFrames() {
  std::mt19937 random(79);
  std::uniform_real_distribution<double> x(0.25, 7.5), y(0.25, 9.0), size(0.3, 1.0);
  std::vector<Inches> frames;
  for (int32_t i = 0; i < kPictures; ++i) {
    const double left = x(random), top = y(random), side = size(random);
    frames.push_back({left, top, left + side, top + side});
  }
  return frames;
}

// A frameless embedded picture of the frame holding a grey bitmap of
// 1,000 x 1,000 pixels, stretched to the frame.
bool makePicture(const Inches &frame) {
  vlmApp->flags |= APPFLAG_RESULTS;
  const auto n = [](double v) { return std::to_string(v); };
  if (!run("DrawPicture " + n(frame.left) + " " + n(frame.top) + " " + n(frame.right) + " " + n(frame.bottom) +
           " INTERNAL FRAMELESS") ||
      vlmApp->resultkind != CMDRESULT_INT)
    return false;
  const std::string id = std::to_string(static_cast<int32_t>(static_cast<intptr_t>(vlmApp->cmdresult)));
  Object *picture = talvenor::vlm::objectOfId(id.c_str());
  const auto dpi = static_cast<uint32_t>(std::lround(kSide / (frame.right - frame.left)));
  const TagItem tags[] = {
      {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, dpi}, {BMATTR_YResolution, dpi}, {TAG_END, 0}};
  PictureBitmapHandle *handle = picture ? Mnew_bm(picture, kSide, kSide, 8, tags) : nullptr;
  if (!handle) return false;
  std::vector<uint32_t> row(kSide);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) row[x] = (x ^ y) & 0xFF;
    TVD_WriteBitmapRow(handle->bitmap, 0, static_cast<uint16_t>(y), static_cast<uint16_t>(kSide), row.data());
  }
  fitContent(picture);
  return true;
}

void DragPictures(benchmark::State &state) {
  static Program program;
  if (!program.started()) return state.SkipWithError("the program did not start");
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) return state.SkipWithError("no document");
  const std::vector<Inches> frames = seededFrames();
  for (const Inches &frame : frames)
    if (!makePicture(frame)) return state.SkipWithError("a picture was not made");
  DWindow *window = nullptr;
  talvenor::host::Window *host = shownWindow(document, window);
  if (!host) return state.SkipWithError("no window");
  run("SelectObject ALL");
  if (VLM_OBListCount(document->selection) != static_cast<uint32_t>(kPictures))
    return state.SkipWithError("the pictures are not all selected");
  Cairo cairo(inWindow(window, frames));
  // The drag grabs the last picture made, the frontmost, in its middle.
  const Inches &grabbed = frames.back();
  int32_t grab[2] = {};
  TVD_ApplyTM2D(window->output, grab, static_cast<COORD>((grabbed.left + grabbed.right) / 2 * kInch),
                static_cast<COORD>((grabbed.top + grabbed.bottom) / 2 * kInch));
  Object *first = static_cast<Object *>(TV_LastNode(get_obhlisthandle(document->currentpage)));
  if (!first) return state.SkipWithError("no picture on the page");
  // Every picture drawn once, so that the timed steps find their pixels
  // ready as a person's window has them.
  VLM_DamageDWindow(window);
  driver::RunUntilIdle();
  Best motion, release, redraw, peer;
  int32_t direction = 1;
  for (auto _ : state) {
    window->toolmode = window->mousemode = TOOL_OBJECT;
    const CBBox before = first->displaybox;
    const auto moved = [&] { return first->displaybox.left != before.left; };
    if (!timedDrag(window, host, Rdrag_objectoutline, {grab[0], grab[1]}, {grab[0] + 20 * direction, grab[1] + 10},
                   {grab[0] + 24 * direction, grab[1] + 14}, motion, release, moved))
      return state.SkipWithError("the move drag did not run");
    Clock::time_point start = Clock::now();
    VLM_DamageDWindow(window);
    driver::RunUntilIdle();
    redraw.add(milliseconds(start, Clock::now()));
    start = Clock::now();
    cairo.outlinesTwice();
    peer.add(milliseconds(start, Clock::now()));
    direction = -direction;
  }
  dragFigures(state, "pictures_motion", "cairo_picture_outlines", motion, peer, "pictures_release", release, redraw);
  state.counters["pictures_redraw_ms"] = redraw.best;
  VLM_TestCloseDWindow(window);
}

BENCHMARK(DragPictures)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace pictures

constexpr int32_t kPathPoints = 5000, kPathRows = 10;

// The path's points in inches: ten rows of a wave, run back and forth.
std::vector<std::pair<double, double>> wavePoints() {
  std::vector<std::pair<double, double>> points;
  const int32_t perRow = kPathPoints / kPathRows;
  for (int32_t i = 0; i < kPathPoints; ++i) {
    const int32_t row = i / perRow, at = i % perRow;
    const double along = 0.5 + 7.5 * at / (perRow - 1);
    points.push_back({row % 2 ? 8.5 - along : along, 1.0 + row * 0.9 + 0.3 * std::sin(at * 0.15)});
  }
  return points;
}

void ReshapeDrag(benchmark::State &state) {
  static Program program;
  if (!program.started()) return state.SkipWithError("the program did not start");
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) return state.SkipWithError("no document");
  const auto points = wavePoints();
  if (run("CreatePath 1 1 1 1") != 1) return state.SkipWithError("CreatePath failed");
  std::string line = "AddPoint";
  for (size_t i = 0; i < points.size(); ++i)
    line += (i ? " LINETO " : " MOVETO ") + std::to_string(points[i].first) + " " + std::to_string(points[i].second);
  if (run(line) != 1) return state.SkipWithError("AddPoint failed");
  DWindow *window = nullptr;
  talvenor::host::Window *host = shownWindow(document, window);
  if (!host) return state.SkipWithError("no window");
  if (run("SetToolMode RESHAPE") != 1 || run("SelectObject RANGE 0 0 8.5 11 REPLACE") != 1)
    return state.SkipWithError("the points are not selected");
  auto *path = reinterpret_cast<PathObj *>(TV_LastNode(get_obhlisthandle(document->currentpage)));
  OBEntry *entry = path ? VLM_FindObjectInOBList(document->selection, &path->object) : nullptr;
  int32_t selected = 0;
  for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_POINT) : nullptr; part; part = VLM_NextPart(part)) ++selected;
  if (selected != kPathPoints) return state.SkipWithError("the points are not all selected");

  VLM_SetDWindowTM2D(window);
  std::vector<std::pair<double, double>> pixels;
  for (const auto &[x, y] : points) {
    int32_t p[2] = {};
    TVD_ApplyTM2D(window->output, p, static_cast<COORD>(x * kInch), static_cast<COORD>(y * kInch));
    pixels.push_back({double(p[0]), double(p[1])});
  }
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t *cr = cairo_create(surface);
  const auto peerPath = [&] {
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    for (int pass = 0; pass < 2; ++pass) {
      cairo_move_to(cr, pixels[0].first + 0.5, pixels[0].second + 0.5);
      for (size_t i = 1; i < pixels.size(); ++i) cairo_line_to(cr, pixels[i].first + 0.5, pixels[i].second + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  };
  const Pixel press{static_cast<int32_t>(pixels[0].first), static_cast<int32_t>(pixels[0].second)};
  Best motion, release, peer;
  int32_t direction = 1;
  for (auto _ : state) {
    // Undo may leave other points selected: all of them again, untimed.
    run("SelectObject RANGE 0 0 8.5 11 REPLACE");
    // Every point moves, so the path keeps its place in its frame and the
    // frame moves.
    const COORD before = path->frame.left;
    const auto moved = [&] { return path->frame.left != before; };
    if (!timedDrag(window, host, Rreshape_path, press, {press.x + 20 * direction, press.y + 10},
                   {press.x + 24 * direction, press.y + 14}, motion, release, moved))
      return state.SkipWithError("the reshape drag did not run");
    const Clock::time_point start = Clock::now();
    peerPath();
    peer.add(milliseconds(start, Clock::now()));
    direction = -direction;
  }
  state.counters["reshape_ms"] = motion.best;
  state.counters["cairo_path_ms"] = peer.best;
  state.counters["reshape_over_cairo"] = motion.best / peer.best;
  state.counters["reshape_mean_ms"] = motion.mean();
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  VLM_TestCloseDWindow(window);
}

BENCHMARK(ReshapeDrag)->Iterations(30)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------- mixed shapes

// The move step again, on 1,000 seeded objects of four kinds in turn:
// boxes, ellipses, 5-sided polygons and paths of 20 points, all selected;
// the peer strokes the same outlines twice in difference.
namespace mixed {

constexpr int32_t kObjects = 1000, kPathPoints = 20, kSides = 5;

struct Shape {
  int kind;  // 0 box, 1 ellipse, 2 polygon, 3 path
  double x, y, w, h;
  std::vector<std::pair<double, double>> points;  // a path's, inches
};

std::vector<Shape> seededShapes() {
  std::mt19937 random(78);
  std::uniform_real_distribution<double> x(0.5, 7.0), y(0.5, 9.5), size(0.2, 1.0), wobble(-0.5, 0.5);
  std::vector<Shape> shapes;
  for (int32_t i = 0; i < kObjects; ++i) {
    Shape s{i % 4, x(random), y(random), size(random), size(random), {}};
    if (s.kind == 3)
      for (int32_t p = 0; p < kPathPoints; ++p) s.points.push_back({s.x + p * s.w / kPathPoints, s.y + wobble(random)});
    shapes.push_back(std::move(s));
  }
  return shapes;
}

std::string line(const Shape &s) {
  const auto n = [](double v) { return std::to_string(v); };
  switch (s.kind) {
    case 0: return "DrawBox " + n(s.x) + " " + n(s.y) + " " + n(s.x + s.w) + " " + n(s.y + s.h);
    case 1: return "DrawEllipse " + n(s.x) + " " + n(s.y) + " " + n(s.w / 2) + " " + n(s.h / 2);
    case 2: return "DrawPolygon " + n(s.x) + " " + n(s.y) + " " + n(s.w / 2) + " " + n(s.h / 2) + " SIDES 5";
    default: return "";
  }
}

bool makePath(const Shape &s) {
  vlmApp->flags |= APPFLAG_RESULTS;
  if (!run("CreatePath 1 1 1 1") || vlmApp->resultkind != CMDRESULT_INT) return false;
  const std::string id = std::to_string(static_cast<int32_t>(static_cast<intptr_t>(vlmApp->cmdresult)));
  std::string points =
      "AddPoint MOVETO " + std::to_string(s.points[0].first) + " " + std::to_string(s.points[0].second);
  for (size_t i = 1; i < s.points.size(); ++i)
    points += " LINETO " + std::to_string(s.points[i].first) + " " + std::to_string(s.points[i].second);
  return run(points + " OBJECTID " + id) != 0;
}

// The outlines in the window's pixels, stroked twice in difference.
void strokeOutlines(cairo_t *cr, DWindow *window, const std::vector<Shape> &shapes) {
  const auto pixel = [&](double x, double y) {
    int32_t p[2] = {};
    TVD_ApplyTM2D(window->output, p, static_cast<COORD>(x * kInch), static_cast<COORD>(y * kInch));
    return std::pair<double, double>{p[0] + 0.5, p[1] + 0.5};
  };
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1);
  for (int pass = 0; pass < 2; ++pass) {
    for (const Shape &s : shapes) {
      if (s.kind == 0) {
        const auto a = pixel(s.x, s.y), b = pixel(s.x + s.w, s.y + s.h);
        cairo_rectangle(cr, a.first, a.second, b.first - a.first, b.second - a.second);
      } else if (s.kind == 1) {
        const auto c = pixel(s.x, s.y), r = pixel(s.x + s.w / 2, s.y + s.h / 2);
        cairo_save(cr);
        cairo_translate(cr, c.first, c.second);
        cairo_scale(cr, std::max(r.first - c.first, 1.0), std::max(r.second - c.second, 1.0));
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979);
        cairo_restore(cr);
      } else if (s.kind == 2) {
        for (int32_t k = 0; k < kSides; ++k) {
          const double a = 3.14159265358979 / 2 + 2 * 3.14159265358979 * k / kSides;
          const auto p = pixel(s.x + s.w / 2 * std::cos(a), s.y - s.h / 2 * std::sin(a));
          k ? cairo_line_to(cr, p.first, p.second) : cairo_move_to(cr, p.first, p.second);
        }
        cairo_close_path(cr);
      } else {
        for (size_t k = 0; k < s.points.size(); ++k) {
          const auto p = pixel(s.points[k].first, s.points[k].second);
          k ? cairo_line_to(cr, p.first, p.second) : cairo_move_to(cr, p.first, p.second);
        }
      }
    }
    cairo_stroke(cr);
  }
}

void DragMixed(benchmark::State &state) {
  static Program program;
  if (!program.started()) return state.SkipWithError("the program did not start");
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) return state.SkipWithError("no document");
  const std::vector<Shape> shapes = seededShapes();
  for (const Shape &s : shapes)
    if (!(s.kind == 3 ? makePath(s) : run(line(s)) != 0)) return state.SkipWithError("a shape was not made");
  DWindow *window = nullptr;
  talvenor::host::Window *host = shownWindow(document, window);
  if (!host) return state.SkipWithError("no window");
  run("SelectObject ALL");
  if (VLM_OBListCount(document->selection) != static_cast<uint32_t>(kObjects))
    return state.SkipWithError("the shapes are not all selected");
  VLM_SetDWindowTM2D(window);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t *cr = cairo_create(surface);
  // The drag grabs the first box on its top edge, a quarter along.
  const Shape &grabbed = shapes.front();
  int32_t grab[2] = {};
  TVD_ApplyTM2D(window->output, grab, static_cast<COORD>((grabbed.x + grabbed.w / 4) * kInch),
                static_cast<COORD>(grabbed.y * kInch));
  Object *first = static_cast<Object *>(TV_LastNode(get_obhlisthandle(document->currentpage)));
  Best motion, release, peer;
  int32_t direction = 1;
  for (auto _ : state) {
    window->toolmode = window->mousemode = TOOL_OBJECT;
    const CBBox before = first->displaybox;
    const auto moved = [&] { return first->displaybox.left != before.left; };
    if (!timedDrag(window, host, Rdrag_objectoutline, {grab[0], grab[1]}, {grab[0] + 20 * direction, grab[1] + 10},
                   {grab[0] + 24 * direction, grab[1] + 14}, motion, release, moved))
      return state.SkipWithError("the move drag did not run");
    const Clock::time_point start = Clock::now();
    strokeOutlines(cr, window, shapes);
    cairo_surface_flush(surface);
    peer.add(milliseconds(start, Clock::now()));
    direction = -direction;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.counters["mixed_motion_ms"] = motion.best;
  state.counters["cairo_mixed_outlines_ms"] = peer.best;
  state.counters["mixed_motion_over_cairo"] = motion.best / peer.best;
  state.counters["mixed_motion_mean_ms"] = motion.mean();
  VLM_TestCloseDWindow(window);
}

BENCHMARK(DragMixed)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace mixed

}  // namespace
