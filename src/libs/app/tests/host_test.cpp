// The host layer on its no-display backend: the virtual clock and timers,
// windows and damage, draw cycles, injected input, the loop levels, and the
// outside-command port with its checks.
#include <cairo.h>
#include <dlfcn.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host.h"
#include "host_testing.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
using host::Bounds;
using host::EventKind;

namespace {

// What a test keeps of an event: the pointers of the event are valid only
// during delivery.
struct Seen {
  EventKind kind;
  // Window and view are kept for comparing; the objects behind them may be gone by the time a test
  // looks.
  host::Window *window;
  host::View *view;
  // The first pair counts from the window's content, the second from the view: a click at 25, 17
  // on a view at 20, 10 has 5, 7 as its second pair.
  int32_t x, y, viewX, viewY;
  uint16_t qualifiers, button, clicks;
  uint32_t character, code;
  // What part and value mean depends on the kind: for a menu choice they are the item's position
  // and its command number, for a scroll bar the arrow and the bar's value.
  int32_t deltaX, deltaY, part, value;
  Bounds bounds;
  host::Size size;
  void *timerData;
  int32_t signal;
  // Paths and text are copies, so they can be read long after the event's own arrays are gone.
  std::vector<std::string> paths;
  std::string text;
  // These two have defaults because the initialiser in onEvent stops before them; they are
  // assigned one by one afterwards.
  host::Menu *menu = nullptr;
  void *menuData = nullptr;
};

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    // Forced, so that the tests run the same with or without a DISPLAY in the environment.
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    // Time moves when a test advances it or when a pass of the loop waits for a timer, which makes
    // tick counts exact.
    driver::SetClockMode(driver::ClockMode::Manual);
    host::SetEventHandler(onEvent, this);
    // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over the
    // X characters.
    char folder[] = "/tmp/hosttest.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    tmp = folder;
  }

  void TearDown() override {
    // The handler goes before Stop, so nothing the shutdown sends can reach a test that is ending.
    host::SetEventHandler(nullptr, nullptr);
    host::Stop();
    // Puts the usual choice of folder back; the setting would otherwise outlive this test and
    // point into a folder about to be removed.
    driver::UseCommandFolder(nullptr, false);
    std::filesystem::remove_all(tmp);
  }

  static int32_t onEvent(host::Event &event, void *data) {
    auto *self = static_cast<HostTest *>(data);
    // Initialised by position: the values must stand in the order of the fields of Seen, so a new
    // field in the middle needs its value at the same place here.
    Seen seen{event.kind,
              event.window,
              event.view,
              event.x,
              event.y,
              event.viewX,
              event.viewY,
              event.qualifiers,
              event.button,
              event.clicks,
              event.character,
              event.code,
              event.deltaX,
              event.deltaY,
              event.part,
              event.value,
              event.bounds,
              event.size,
              event.timerData,
              event.signal,
              {},
              {}};
    for (uint32_t i = 0; i < event.pathCount; ++i) seen.paths.emplace_back(event.paths[i]);
    // Taken by its length and not up to a zero.
    if (event.text) seen.text.assign(event.text, event.textLength);
    seen.menu = event.menu;
    seen.menuData = event.menuData;
    // Stored before react runs. A react that starts a loop of its own delivers further events from
    // inside, and this order keeps them behind the one that caused them.
    self->events.push_back(seen);
    if (self->react) self->react(event);
    return 1;
  }

  // Returns copies in the order of arrival, so a later events.clear() or further events leave the
  // result as it is.
  std::vector<Seen> of(EventKind kind) const {
    std::vector<Seen> found;
    for (const Seen &seen : events)
      if (seen.kind == kind) found.push_back(seen);
    return found;
  }

  // The default frame has inclusive edges and is 300 x 200 outside; with the 22 pixels of the
  // title bar off, 178 rows of content remain.
  host::Window *openWindow(Bounds frame = {100, 100, 399, 299}) {
    host::WindowSpec spec;
    spec.frame = frame;
    spec.title = "test";
    host::Window *window = host::CreateWindow(spec);
    host::ShowWindow(window, true);
    return window;
  }

  std::string tmp;
  std::vector<Seen> events;
  // An optional second step after recording; while it is empty, events are just kept.
  std::function<void(host::Event &)> react;
};

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A picture every pixel of which tells where it was drawn.
uint32_t placeColour(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x40u; }

cairo_surface_t *placePicture(int32_t width, int32_t height) {
  cairo_surface_t *picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Rows are found through the stride, which cairo may make longer than the width. The pixel at 3,
  // 2 becomes 0xFF030240: x in the red byte, y in the green one, and full alpha, so premultiplying
  // changes nothing.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(picture) +
                                   y * cairo_image_surface_get_stride(picture))[x] = placeColour(x, y);
  // Cairo has to be told that the pixels were written directly, or it may go on using what it knew
  // of them before. The caller destroys the picture.
  cairo_surface_mark_dirty(picture);
  return picture;
}

// ---------------------------------------------------------------- start-up

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char *name, const char *value) : name_(name) {
    // Copied into a string first, because changing the variable may invalidate the pointer getenv
    // gave.
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    // The optional tells a variable that was not set from one set to an empty text, and the first
    // is unset again rather than emptied.
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Kept as a pointer, so the name must outlive the object; the uses here pass literals.
  const char *name_;
  std::optional<std::string> old_;
};

TEST(HostStart, WithoutADisplayOrWhenForcedTheMemoryBackendRuns) {
  {
    // The block ends this object's scope, so DISPLAY has its old value again before the second
    // half sets its own.
    ScopedVariable display("DISPLAY", nullptr);
    EXPECT_EQ(host::Start({}), host::Backend::NoDisplay);
    host::Stop();
    EXPECT_EQ(host::ActiveBackend(), host::Backend::None);
  }
  ScopedVariable display("DISPLAY", ":4711");  // never asked: the variable wins
  ScopedVariable forced("TALVENOR_NODISPLAY", "1");
  EXPECT_EQ(host::Start({}), host::Backend::NoDisplay);
  host::Stop();
}

// GTK, GDK and XTest, which the GTK backend alone uses (cairo brings Xlib in
// whatever the backend).
bool GtkLoaded() {
  // RTLD_NOLOAD asks whether a library is already in the process and does not bring it in, so the
  // question leaves the answer unchanged.
  for (const char *library : {"libgtk-3.so.0", "libgdk-3.so.0", "libXtst.so.6"})
    if (dlopen(library, RTLD_NOW | RTLD_NOLOAD)) return true;
  return false;
}

// GTK costs every start time: only a display brings it in. The check
// runs in a process of its own started afresh, so that whatever the other
// tests (or a display in the shell) loaded counts for nothing.
TEST(HostStart, AStartWithoutADisplayLoadsNoGtk) {
  // In this style the child runs the test program from its start. A plain fork would inherit the
  // libraries loaded by the tests before it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        const bool atStart = GtkLoaded();
        const bool started = host::Start({}) == host::Backend::NoDisplay;
        const bool afterStart = GtkLoaded();
        host::Stop();
        std::exit(atStart ? 1 : !started ? 2 : afterStart ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "")
      << "1: loaded with the library, 2: no backend, 3: loaded by a start without a display";
}

// Whoever started the layer keeps it while another part of the program starts
// and stops it on top: its windows and timers stay until its own Stop.
TEST(HostStart, StartsNestAndTheLastStopEndsTheLayer) {
  // The starts are counted: two starts and one stop leave the layer running, and the second stop
  // ends it.
  ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
  host::WindowSpec spec;
  // A window made between the two starts serves as the witness: it must outlive the inner stop and
  // go with the outer one.
  host::Window *window = host::CreateWindow(spec);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(host::Start({}), host::Backend::NoDisplay) << "the running backend, whatever the options";
  host::Stop();
  EXPECT_EQ(host::WindowFrame(window).right, spec.frame.right) << "the inner Stop leaves the window";
  host::Stop();
  EXPECT_EQ(host::ActiveBackend(), host::Backend::None);
  host::Stop();  // one too many: nothing to end
  EXPECT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay) << "and it starts again";
  // The old pointer is asked about in a newly started layer and is answered with an empty frame
  // instead of the old one.
  EXPECT_EQ(host::WindowFrame(window).right, -1) << "the window went with the last Stop";
  host::Stop();
}

// ---------------------------------------------------------------- clock and timers

TEST_F(HostTest, RepeatingTimerTicksOnTheVirtualClock) {
  // Its value does not matter; the address tells whether the timer hands back the data it was
  // given.
  int tag = 0;
  const int64_t start = host::Now();
  host::StartTimer(140, true, &tag);
  driver::AdvanceClock(1000);
  const auto ticks = of(EventKind::Timer);
  // 1000 / 140 is 7 with a rest of 20, so the next tick would be due at 1120.
  ASSERT_EQ(ticks.size(), 7u);  // at 140, 280, ... 980
  EXPECT_EQ(ticks[0].timerData, &tag);
  EXPECT_EQ(host::Now() - start, 1000);
  // A pass that does not wait leaves the clock alone, so no eighth tick can appear.
  host::Iterate(0);
  EXPECT_EQ(of(EventKind::Timer).size(), 7u);
}

TEST_F(HostTest, IntervalZeroDoesNotSpin) {
  const int64_t start = host::Now();
  host::StartTimer(0, true, nullptr);
  // With a wait of -1 the pass takes the virtual clock straight to the next due time, so no real
  // time is spent.
  for (int i = 0; i < 5; ++i) host::Iterate(-1);
  // Each pass waits for the raised interval and fires once.
  EXPECT_EQ(of(EventKind::Timer).size(), 5u);
  EXPECT_EQ(host::Now() - start, 5 * int64_t{host::kMinTimerInterval});
  // The clock stands still in this pass, and a timer that really had an interval of zero would
  // fire again here.
  host::Iterate(0);
  EXPECT_EQ(of(EventKind::Timer).size(), 5u);
}

TEST_F(HostTest, OneShotFiresOnceAndTimersFireInDueOrder) {
  int late = 0, early = 0, now = 0;
  // Started latest first, so the order of the events must come from the due times and not from the
  // order of the starts.
  host::StartTimer(300, false, &late);
  host::StartTimer(100, false, &early);
  host::StartTimer(0, false, &now);
  driver::AdvanceClock(1000);
  const auto fired = of(EventKind::Timer);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].timerData, &now);
  EXPECT_EQ(fired[1].timerData, &early);
  EXPECT_EQ(fired[2].timerData, &late);
}

TEST_F(HostTest, TimerStoppedFromItsOwnEventStaysQuiet) {
  host::Timer *timer = host::StartTimer(50, true, nullptr);
  // Stops the timer while its own event is being delivered, the moment at which the layer still
  // has it in hand.
  react = [](host::Event &event) {
    if (event.kind == EventKind::Timer) host::StopTimer(event.timer);
  };
  // Long enough for ten ticks of 50, had the timer gone on.
  driver::AdvanceClock(500);
  EXPECT_EQ(of(EventKind::Timer).size(), 1u);
  host::StopTimer(timer);  // already gone: nothing happens
}

TEST_F(HostTest, WallClockFollowsTheVirtualClock) {
  // Sets the date the virtual clock starts from; the 2500 advanced afterwards are added to it.
  driver::SetWallClock(1'700'000'000'000);
  driver::AdvanceClock(2500);
  EXPECT_EQ(host::WallClock(), 1'700'000'002'500);
}

// ---------------------------------------------------------------- loop levels

TEST_F(HostTest, RunLoopEndsOnQuitAndLevelsNest) {
  std::vector<int32_t> depths;
  react = [&](host::Event &event) {
    if (event.kind != EventKind::Timer) return;
    depths.push_back(host::LoopDepth());
    // Chooses the first event: it has no data, and its depth has just been stored as the sole
    // entry. The address of depths marks the second timer.
    if (event.timerData == nullptr && depths.size() == 1) {
      host::StartTimer(10, false, &depths);  // ends the inner loop
      // Blocks inside the handler until the second timer, delivered at depth 2, quits. Control
      // then comes back here, and the next call ends the loop at depth 1.
      host::RunLoop();
      host::QuitLoop();  // and then the outer one
    } else if (event.timerData == &depths) {
      host::QuitLoop();
    }
  };
  host::StartTimer(10, false, nullptr);
  host::RunLoop();
  EXPECT_EQ(depths, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(host::LoopDepth(), 0);
}

TEST_F(HostTest, RunLoopWithNothingToWaitForReturns) {
  // There is no timer, port or waiting event that could ever end this loop, so it has to return by
  // itself instead of hanging.
  host::RunLoop();
  EXPECT_EQ(host::LoopDepth(), 0);
}

// ---------------------------------------------------------------- windows

TEST_F(HostTest, FrameInsetsAndContentSize) {
  // The order is left, top, right, bottom: 300 - 1 - 1 gives 298 across, and 200 - 22 - 1 gives
  // 177 down.
  driver::SetFrameInsets({1, 22, 1, 1});
  host::Window *window = openWindow({100, 100, 399, 299});
  EXPECT_EQ(host::WindowContentSize(window).width, 298);
  EXPECT_EQ(host::WindowContentSize(window).height, 177);
  // The frame that is set is the outer one and reads back unchanged; the content is what the
  // insets leave, 100 - 2 = 98 across.
  host::SetWindowFrame(window, {10, 30, 109, 79});
  const Bounds frame = host::WindowFrame(window);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.bottom, 79);
  EXPECT_EQ(host::WindowContentSize(window).width, 98);
}

TEST_F(HostTest, ImpossibleFramesAreClamped) {
  struct Case {
    Bounds asked;
    Bounds kept;
  } cases[] = {
      {{-100000, 0, 100000, 50}, {-host::kMaxCoordinate, 0, -host::kMaxCoordinate + host::kMaxWindowSize - 1, 50}},
      {{10, 10, 0, 0}, {10, 10, 9, 9}},  // negative size: empty
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
       {-host::kMaxCoordinate, -host::kMaxCoordinate, -host::kMaxCoordinate + host::kMaxWindowSize - 1,
        -host::kMaxCoordinate + host::kMaxWindowSize - 1}},
  };
  host::Window *window = openWindow();
  // The position is limited first and the size then counted from it, with a right edge of left +
  // size - 1. The last case spans 2^32 pixels each way, more than 32 bits hold, so its size has to
  // be worked out in a wider type.
  for (const Case &c : cases) {
    host::SetWindowFrame(window, c.asked);
    const Bounds kept = host::WindowFrame(window);
    EXPECT_EQ(kept.left, c.kept.left);
    EXPECT_EQ(kept.top, c.kept.top);
    EXPECT_EQ(kept.right, c.kept.right);
    EXPECT_EQ(kept.bottom, c.kept.bottom);
  }
}

TEST_F(HostTest, EmptyWindowsAndEmptyDamageAreHarmless) {
  host::Window *window = openWindow({50, 50, 49, 49});  // 0 x 0
  // Neither the view nor the window has a pixel, so damage that would be valid elsewhere must come
  // to nothing here.
  host::View *view = host::CreateDrawingView(window, {0, 0, 0, 0}, nullptr);
  host::InvalidateView(view, {0, 0, 9, 9});
  host::InvalidateWindow(window, {0, 0, 9, 9});
  driver::RunUntilIdle();
  EXPECT_TRUE(of(EventKind::Draw).empty());
  // Without pixels there is no picture to write, and a pixel read gives 0, which is not even
  // opaque black.
  EXPECT_FALSE(driver::SnapshotWindow(window, (tmp + "/empty.png").c_str()));
  EXPECT_EQ(driver::ReadPixel(window, 0, 0), 0u);

  host::Window *other = openWindow();
  host::View *drawn = host::CreateDrawingView(other, {0, 0, 50, 50}, nullptr);
  driver::RunUntilIdle();
  // Showing the window has drawn the view once; that draw must not count below.
  events.clear();
  host::InvalidateView(drawn, {5, 5, 4, 4});      // zero area
  host::InvalidateView(drawn, {60, 60, 70, 70});  // outside the view
  // Right is one less than left, so the area is empty although it spans eleven rows.
  host::InvalidateWindow(other, {10, 10, 9, 20});
  driver::RunUntilIdle();
  EXPECT_TRUE(of(EventKind::Draw).empty());
}

TEST_F(HostTest, TitlesAreCutAfterTheLastWholeCharacter) {
  host::Window *window = openWindow();
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";  // 300 bytes of "é"
  host::SetWindowTitle(window, accents.c_str());
  // These are 127 whole characters of two bytes; the count is even, so no half of one is left at
  // the end.
  EXPECT_EQ(std::strlen(host::WindowTitle(window)), 254u);
  // The literal is split because a hex escape takes every hex digit that follows, and the b would
  // become part of it.
  host::SetWindowTitle(window,
                       "a\xFF"
                       "b\xC3");  // a stray byte and a cut character
  EXPECT_STREQ(host::WindowTitle(window), "a?b?");
  // A null title counts as an empty one.
  host::SetWindowTitle(window, nullptr);
  EXPECT_STREQ(host::WindowTitle(window), "");
}

TEST_F(HostTest, ActivationCloseBoxAndUserResize) {
  host::Window *a = openWindow();
  host::Window *b = openWindow();
  // Activating b takes the activation from a first, so three events come from these two calls.
  host::ActivateWindow(a);
  host::ActivateWindow(b);
  driver::RequestClose(a);
  driver::UserSetFrame(b, {0, 0, 199, 121});
  driver::RunUntilIdle();
  std::vector<std::pair<EventKind, host::Window *>> seen;
  // Draws are left out, so the comparison does not depend on when the windows are painted.
  for (const Seen &e : events)
    if (e.kind != EventKind::Draw) seen.emplace_back(e.kind, e.window);
  const std::vector<std::pair<EventKind, host::Window *>> expected = {{EventKind::WindowActivated, a},
                                                                      {EventKind::WindowDeactivated, a},
                                                                      {EventKind::WindowActivated, b},
                                                                      {EventKind::WindowClose, a},
                                                                      {EventKind::WindowBounds, b}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(host::ActiveWindow(), b);
  EXPECT_TRUE(host::IsWindowVisible(a));  // the close box only asks
  // The frame runs from 0 to 121, 122 rows, and 22 of them belong to the title bar.
  EXPECT_EQ(of(EventKind::WindowBounds)[0].size.height, 100);
  // Closing the active window leaves no window active; the activation does not pass to a.
  host::DestroyWindow(b);
  EXPECT_EQ(host::ActiveWindow(), nullptr);
}

// ---------------------------------------------------------------- drawing

TEST_F(HostTest, DamageGivesOneDrawWithTheMergedArea) {
  host::Window *window = openWindow();
  host::View *view = host::CreateDrawingView(window, {20, 10, 100, 50}, nullptr);
  // Replaces the handler with one that fills with the given colour. The colour is captured by
  // value, since the parameters are gone when a draw arrives.
  auto paint = [this](double red, double green, double blue) {
    react = [red, green, blue](host::Event &event) {
      if (event.kind != EventKind::Draw) return;
      cairo_set_source_rgb(event.cairo, red, green, blue);
      cairo_paint(event.cairo);  // the clip keeps it to the damage
    };
  };
  paint(1, 1, 1);
  driver::RunUntilIdle();
  ASSERT_EQ(of(EventKind::Draw).size(), 1u);  // showing draws the whole view once
  events.clear();
  paint(1, 0, 0);
  // Two squares with a gap of ten columns: the event's bounds are the box around both, 0 to 29,
  // while the clip still holds the squares apart.
  host::InvalidateView(view, {0, 0, 9, 9});
  host::InvalidateView(view, {20, 0, 29, 9});
  driver::RunUntilIdle();
  const auto draws = of(EventKind::Draw);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].bounds.left, 0);
  EXPECT_EQ(draws[0].bounds.right, 29);
  EXPECT_EQ(draws[0].bounds.bottom, 9);
  // Window pixels: the view sits at 20, 10; only the two squares are red.
  EXPECT_EQ(driver::ReadPixel(window, 25, 15), kRed);
  // Window column 35 is column 15 of the view, inside the box but between the squares, so it must
  // have kept its white.
  EXPECT_EQ(driver::ReadPixel(window, 35, 15), kWhite);
  EXPECT_EQ(driver::ReadPixel(window, 45, 15), kRed);
  EXPECT_EQ(driver::ReadPixel(window, 25, 25), kWhite);
  EXPECT_TRUE(driver::SnapshotWindow(window, (tmp + "/window.png").c_str()));
  EXPECT_GT(std::filesystem::file_size(tmp + "/window.png"), 0u);
}

// Damage in thousands of small places reaches the draw as a few
// rectangles that cover every one of them: keeping each would cost every
// union, and every figure drawn through the clip, all the others.
TEST_F(HostTest, DamageInThousandsOfPlacesDrawsOnceThroughAFewRectanglesCoveringThem) {
  host::Window *window = openWindow();
  host::View *view = host::CreateDrawingView(window, {0, 0, 300, 170}, nullptr);
  // Captured by reference, so the change to red further down reaches the handler already
  // installed.
  double red = 1, green = 1, blue = 1;
  // Stays -1 if no draw comes or if the clip cannot be given as rectangles, and either fails the
  // check for more than 0.
  int clipRectangles = -1;
  react = [&](host::Event &event) {
    if (event.kind != EventKind::Draw) return;
    cairo_rectangle_list_t *clip = cairo_copy_clip_rectangle_list(event.cairo);
    clipRectangles = clip->status == CAIRO_STATUS_SUCCESS ? clip->num_rectangles : -1;
    // The list is freed whatever its status, as cairo requires.
    cairo_rectangle_list_destroy(clip);
    cairo_set_source_rgb(event.cairo, red, green, blue);
    cairo_paint(event.cairo);
  };
  driver::RunUntilIdle();  // shown: white
  green = blue = 0;
  events.clear();
  // Squares of 3 x 3 pixels, four pixels apart, rows staggered: 2,100
  // places no union merges.
  std::vector<Bounds> places;
  for (int32_t row = 0; row < 35; ++row)
    for (int32_t column = 0; column < 60; ++column) {
      // Three pixels of every four are covered, which leaves a gap of one. The places together
      // span 10 to 249 across and 20 to 158 down; the two white pixels checked at the end lie
      // outside that box.
      const int32_t x = 10 + column * 4 + row % 2, y = 20 + row * 4;
      places.push_back({x, y, x + 2, y + 2});
    }
  for (const Bounds &place : places) host::InvalidateView(view, place);
  driver::RunUntilIdle();
  ASSERT_EQ(of(EventKind::Draw).size(), 1u);
  EXPECT_GT(clipRectangles, 0);
  EXPECT_LE(clipRectangles, 64);
  // Two opposite corners of a place stand for it: a rectangle covering both covers the whole
  // square.
  for (const Bounds &place : places)
    for (auto [x, y] : {std::pair{place.left, place.top}, {place.right, place.bottom}})
      ASSERT_EQ(driver::ReadPixel(window, x, y), kRed) << x << "," << y;
  EXPECT_EQ(driver::ReadPixel(window, 5, 5), kWhite) << "outside the box of the places";
  EXPECT_EQ(driver::ReadPixel(window, 290, 165), kWhite);
}

// A scrolled view keeps its pixels, moved; only what nothing moved into is
// drawn again, and damage that waited moves with the picture (and stays
// where it was). A move past the whole area draws it all again.
TEST_F(HostTest, ScrollingMovesThePixelsAndDrawsOnlyTheUncoveredStrips) {
  host::Window *window = openWindow();
  const host::Rect frame{20, 10, 80, 40};
  host::View *view = host::CreateDrawingView(window, frame, nullptr);
  const auto colourAt = placeColour;
  cairo_surface_t *picture = placePicture(frame.width, frame.height);
  bool blue = false;
  // The handler paints the picture while blue is off and solid blue while it is on, so after a
  // scroll blue marks what was drawn again.
  react = [&](host::Event &event) {
    if (event.kind != EventKind::Draw) return;
    if (blue)
      cairo_set_source_rgb(event.cairo, 0, 0, 1);
    else
      cairo_set_source_surface(event.cairo, picture, 0, 0);
    cairo_paint(event.cairo);
  };
  constexpr uint32_t kBlue = 0xFF0000FF;
  struct Case {
    int32_t dx, dy;
  };
  // The last move is as wide as the view, so no old pixel stays in sight and the whole view must
  // turn blue.
  for (const Case move : {Case{-7, 3}, Case{12, 0}, Case{0, -5}, Case{80, 0}}) {
    blue = false;
    // Every round starts from the full picture, since the move before left blue strips behind.
    host::InvalidateView(view, {0, 0, frame.width - 1, frame.height - 1});
    driver::RunUntilIdle();
    blue = true;
    // Left undelivered on purpose: no loop runs between this damage and the scroll.
    host::InvalidateView(view, {30, 15, 34, 19});  // waiting when the view scrolls
    host::ScrollView(view, {0, 0, frame.width - 1, frame.height - 1}, move.dx, move.dy);
    driver::RunUntilIdle();
    const std::string name = std::to_string(move.dx) + ", " + std::to_string(move.dy);
    size_t wrong = 0;
    for (int32_t y = 0; y < frame.height; ++y) {
      for (int32_t x = 0; x < frame.width; ++x) {
        // A pixel shows what stood at its place less the move. Moved by -7, column 0 shows old
        // column 7, and columns 73 to 79 would need 80 to 86, which do not exist.
        const int32_t fromX = x - move.dx, fromY = y - move.dy;
        const bool uncovered = fromX < 0 || fromY < 0 || fromX >= frame.width || fromY >= frame.height;
        // The waiting square counts at its old place and at its moved one: for -7, 3 that is 30 to
        // 34 by 15 to 19 and also 23 to 27 by 18 to 22.
        const bool waited = (x >= 30 && x <= 34 && y >= 15 && y <= 19) ||
                            (x >= 30 + move.dx && x <= 34 + move.dx && y >= 15 + move.dy && y <= 19 + move.dy);
        const uint32_t expected = uncovered || waited ? kBlue : colourAt(fromX, fromY);
        // Mismatches are added up, so a failure prints one number instead of up to 3200 messages.
        wrong += driver::ReadPixel(window, frame.x + x, frame.y + y) != expected;
      }
    }
    EXPECT_EQ(wrong, 0u) << "moved by " << name;
  }
  cairo_surface_destroy(picture);
}

// A move of part of a view touches that part alone: the pixels around it
// stay, those inside show what drawing the picture moved would, and only
// the bands nothing moved into are drawn again. Views as wide as their
// window move rows of the whole window at once.
TEST_F(HostTest, MovingPartOfAViewMovesThatPartAlone) {
  host::Window *window = openWindow();
  const host::Size content = host::WindowContentSize(window);
  struct Case {
    host::Rect frame;
    Bounds area;
    int32_t dx, dy;
    // How often the move is repeated; one is enough for cases that do not wear through spare room
    // in a buffer.
    int32_t rounds = 1;
  };
  // One view lies inside the window with space around it, the other fills the content, since whole
  // rows of the window can move in one piece only in the second.
  const host::Rect inset{20, 10, 80, 40}, wide{0, 0, content.width, content.height};
  const Bounds part{10, 5, 59, 34}, whole{0, 0, content.width - 1, content.height - 1};
  // Most of the window, less bands at its left and top (as rulers lie).
  const Bounds most{3, 2, whole.right, whole.bottom};
  // Steps large enough to use up spare columns or rows in a few rounds: with 178 rows of content,
  // a tenth is 17.
  const int32_t quarter = content.width / 4, tenth = content.height / 10;
  const Case cases[] = {
      {wide, most, -13, 0},
      {wide, {0, 0, whole.right - 5, whole.bottom - 9}, 6, 0},
      {wide, most, -quarter, 0, 70},
      {wide, most, quarter, 0, 70},
      // Up and down, and aslant, the start running past the buffer's
      // spare rows many times.
      {wide, most, 0, -tenth, 30},
      {wide, most, 0, tenth, 30},
      {wide, {0, 0, whole.right - 5, whole.bottom - 9}, 0, 3},
      {wide, most, -7, tenth, 30},
      {wide, most, 5, -3, 8},
      {inset, part, -7, 0},
      {inset, part, 9, 0},
      {inset, part, 0, -6},
      {inset, part, 0, 4},
      {inset, part, -3, 5},
      {wide, whole, 0, 7},
      {wide, whole, 0, -7},
      {wide, whole, 11, 0},
      {wide, part, 0, 3},
      {wide, part, 0, -3},
      {wide, {0, 20, whole.right, 120}, 0, -9},
  };
  constexpr uint32_t kBlue = 0xFF0000FF;
  for (const Case &c : cases) {
    const std::string name = "area " + std::to_string(c.area.left) + "," + std::to_string(c.area.top) + " by " +
                             std::to_string(c.dx) + "," + std::to_string(c.dy) + " in a view " +
                             std::to_string(c.frame.width) + " wide";
    // Each case gets a view and a picture of its own, and both go at the end of the round of the
    // outer loop.
    host::View *view = host::CreateDrawingView(window, c.frame, nullptr);
    cairo_surface_t *picture = placePicture(c.frame.width, c.frame.height);
    bool blue = false;
    react = [&](host::Event &event) {
      if (event.kind != EventKind::Draw || event.view != view) return;
      if (blue)
        cairo_set_source_rgb(event.cairo, 0, 0, 1);
      else
        cairo_set_source_surface(event.cairo, picture, 0, 0);
      cairo_paint(event.cairo);
    };
    // Many moves of one kind in a row: a window keeps its pixels in a
    // buffer whose start a move shifts, until it goes back to the buffer's
    // middle.
    for (int32_t round = 0; round < c.rounds; ++round) {
      // The view is painted whole again before each move, so an error of one round cannot hide in
      // the next; what carries over is the position inside the buffer.
      blue = false;
      host::InvalidateView(view, {0, 0, c.frame.width - 1, c.frame.height - 1});
      driver::RunUntilIdle();
      blue = true;
      host::ScrollView(view, c.area, c.dx, c.dy);
      driver::RunUntilIdle();
      size_t wrong = 0;
      for (int32_t y = 0; y < c.frame.height; ++y) {
        for (int32_t x = 0; x < c.frame.width; ++x) {
          // Pixels outside the area must show the picture unmoved.
          const bool inside = x >= c.area.left && x <= c.area.right && y >= c.area.top && y <= c.area.bottom;
          const int32_t fromX = x - c.dx, fromY = y - c.dy;
          // Tested against the area and not the view, because nothing may be pulled in from beyond
          // the area. With columns 10 to 59 moved by -7, columns 53 to 59 would need 60 to 66 and
          // are therefore drawn again.
          const bool uncovered =
              fromX < c.area.left || fromX > c.area.right || fromY < c.area.top || fromY > c.area.bottom;
          const uint32_t expected = !inside ? placeColour(x, y) : uncovered ? kBlue : placeColour(fromX, fromY);
          wrong += driver::ReadPixel(window, c.frame.x + x, c.frame.y + y) != expected;
        }
      }
      // Asserts rather than expects, since later rounds start from the state this one left; the
      // name and the round say where it broke.
      ASSERT_EQ(wrong, 0u) << name << ", move " << round + 1;
    }
    // The handler refers to the view, the picture and the flag of this case, so it has to go
    // before they do.
    react = nullptr;
    host::DestroyView(view);
    cairo_surface_destroy(picture);
  }
}

TEST_F(HostTest, DrawingStaysInsideItsView) {
  host::Window *window = openWindow();
  host::CreateDrawingView(window, {50, 40, 10, 10}, nullptr);
  react = [](host::Event &event) {
    if (event.kind != EventKind::Draw) return;
    cairo_set_source_rgb(event.cairo, 1, 0, 0);
    // The rectangle spans -5 to 24 in the view's own coordinates, well past a view of 10 x 10 on
    // all four sides.
    cairo_rectangle(event.cairo, -5, -5, 30, 30);
    cairo_fill(event.cairo);
  };
  driver::RunUntilIdle();
  // The view covers 50 to 59 by 40 to 49 in the window: two of its corners are red, and the pixels
  // next to its right and left edges stay white.
  EXPECT_EQ(driver::ReadPixel(window, 50, 40), kRed);
  EXPECT_EQ(driver::ReadPixel(window, 59, 49), kRed);
  EXPECT_EQ(driver::ReadPixel(window, 60, 49), kWhite);
  EXPECT_EQ(driver::ReadPixel(window, 49, 40), kWhite);
}

// A window's pixels may come from one gone before: the new window still
// starts wholly white, whatever the old one showed.
TEST_F(HostTest, ANewWindowIsWhiteWhereAClosedOneWasPainted) {
  react = [](host::Event &event) {
    if (event.kind != EventKind::Draw) return;
    cairo_set_source_rgb(event.cairo, 1, 0, 0);
    cairo_paint(event.cairo);
  };
  // Each window of the same size paints a view where the others do not.
  const host::Rect views[] = {{0, 0, 100, 100}, {200, 100, 100, 100}, {0, 0, 100, 100}};
  for (size_t k = 0; k < std::size(views); ++k) {
    SCOPED_TRACE(k);
    host::Window *window = openWindow();
    host::CreateDrawingView(window, views[k], nullptr);
    driver::RunUntilIdle();
    for (const host::Rect &view : views) {
      // Views are told apart by their x, so the first and the third, which share a place, both
      // count as painted when either is.
      const bool painted = view.x == views[k].x;
      EXPECT_EQ(driver::ReadPixel(window, view.x + 50, view.y + 50), painted ? kRed : kWhite);
    }
    // Closed and cleared away before the next window opens, so that its pixels are free to be used
    // again.
    host::DestroyWindow(window);
    driver::RunUntilIdle();
  }
}

TEST_F(HostTest, ViewsMoveFromTheParkingWindow) {
  // Without a window the view is created in the parking window, which is not shown.
  host::View *view = host::CreateDrawingView(nullptr, {0, 0, 30, 30}, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(host::ViewWindow(view), host::ParkingWindow());
  EXPECT_FALSE(host::IsWindowVisible(host::ParkingWindow()));
  host::Window *window = openWindow();
  host::MoveView(view, window);
  EXPECT_EQ(host::ViewWindow(view), window);
  driver::RunUntilIdle();
  // One draw in all: the move damages the view in its new window, and the time spent parked adds
  // nothing.
  EXPECT_EQ(of(EventKind::Draw).size(), 1u);
  host::DestroyWindow(window);
  EXPECT_EQ(host::ViewWindow(view), nullptr);  // went with its window
}

// ---------------------------------------------------------------- input

TEST_F(HostTest, ClicksReachTheViewUnderThePointer) {
  host::Window *window = openWindow();
  int tag = 0;
  host::View *view = host::CreateDrawingView(window, {20, 10, 100, 50}, &tag);
  driver::RunUntilIdle();
  events.clear();
  // A click count of 2 makes two full presses, reported with counts 1 and 2, so together with the
  // second call there are three downs and three ups.
  driver::Click(window, 25, 17, host::kButtonPrimary, 2, host::kQualShift);
  driver::Click(window, 200, 150, host::kButtonSecondary, 1, 0);
  driver::RunUntilIdle();
  const auto downs = of(EventKind::MouseDown);
  const auto ups = of(EventKind::MouseUp);
  ASSERT_EQ(downs.size(), 3u);
  ASSERT_EQ(ups.size(), 3u);
  EXPECT_EQ(downs[0].view, view);
  EXPECT_EQ(downs[0].x, 25);
  // 25 - 20 gives 5 across, and 17 - 10 gives 7 down.
  EXPECT_EQ(downs[0].viewX, 5);
  EXPECT_EQ(downs[0].viewY, 7);
  EXPECT_EQ(downs[0].qualifiers, host::kQualShift);
  EXPECT_EQ(downs[0].clicks, 1);
  EXPECT_EQ(downs[1].clicks, 2);  // the double click
  EXPECT_EQ(ups[1].clicks, 2);
  // The point 200, 150 lies outside the view, which ends at 119, 59; the event still arrives, with
  // no view.
  EXPECT_EQ(downs[2].view, nullptr);
  EXPECT_EQ(downs[2].button, host::kButtonSecondary);
  EXPECT_EQ(downs[2].clicks, 1);
}

TEST_F(HostTest, ADragStaysWithTheViewThatWasPressed) {
  host::Window *window = openWindow();
  host::View *view = host::CreateDrawingView(window, {20, 10, 100, 50}, nullptr);
  driver::PressButton(window, 30, 20, host::kButtonPrimary, 0);
  // Leaves the view with the button held; until the release, the view goes on receiving the
  // pointer.
  driver::MoveMouse(window, 250, 150, 0);
  driver::ReleaseButton(window, 250, 150, host::kButtonPrimary, 0);
  driver::MoveMouse(window, 250, 160, 0);
  driver::RunUntilIdle();
  const auto moves = of(EventKind::MouseMove);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].view, view);
  // 250 - 20 gives 230, a position outside the view's width of 100; it is passed on as it is and
  // not limited.
  EXPECT_EQ(moves[0].viewX, 230);
  EXPECT_EQ(of(EventKind::MouseUp)[0].view, view);
  EXPECT_EQ(moves[1].view, nullptr);  // the press is over
}

TEST_F(HostTest, WheelKeysAndQualifiers) {
  host::Window *window = openWindow();
  host::View *view = host::CreateDrawingView(window, {0, 0, 100, 100}, nullptr);
  // Sent before any view has the focus: the wheel follows the pointer, while the keys below follow
  // the focus.
  driver::Wheel(window, 10, 10, 0, -1, 0);
  host::FocusView(view);
  driver::PressKey(window, 'a', 0, host::kQualShift);
  driver::PressKey(window, 0, host::kKeyLeft, 0);
  driver::PressKey(window, 0, host::kKeyF1 + 2, 0);
  driver::PressKey(window, 0, host::kKeyKeypad0 + 7, 0);
  driver::ReleaseKey(window, 'a', 0, 0);
  // Neither a character nor a key code, so this is a change of the modifier keys; it comes as a
  // Qualifiers event and not as a fifth KeyDown.
  driver::PressKey(window, 0, 0, host::kQualControl);
  driver::RunUntilIdle();
  const auto wheel = of(EventKind::Wheel);
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].view, view);
  EXPECT_EQ(wheel[0].deltaY, -1);
  ASSERT_EQ(of(EventKind::FocusIn).size(), 1u);
  EXPECT_TRUE(host::ViewHasFocus(view));
  struct Key {
    uint32_t character, code;
  };
  // Keys without a character of their own are given one: the left arrow reports 28, function keys
  // share one marker character, and a keypad digit reports the digit. The code tells them apart.
  const Key expected[] = {
      {'a', 0}, {28, host::kKeyLeft}, {host::kFunctionKeyCharacter, host::kKeyF1 + 2}, {'7', host::kKeyKeypad0 + 7}};
  const auto downs = of(EventKind::KeyDown);
  ASSERT_EQ(downs.size(), std::size(expected));
  for (size_t i = 0; i < downs.size(); ++i) {
    EXPECT_EQ(downs[i].character, expected[i].character) << i;
    EXPECT_EQ(downs[i].code, expected[i].code) << i;
    EXPECT_EQ(downs[i].view, view);
  }
  EXPECT_EQ(downs[0].qualifiers, host::kQualShift);
  EXPECT_EQ(of(EventKind::KeyUp).size(), 1u);
  ASSERT_EQ(of(EventKind::Qualifiers).size(), 1u);
  EXPECT_EQ(of(EventKind::Qualifiers)[0].qualifiers, host::kQualControl);
}

TEST_F(HostTest, ScrollBarsReportUseButNotSetting) {
  host::Window *window = openWindow();
  host::View *bar = host::CreateScrollBar(window, true, {184, 0, 16, 160}, nullptr);
  // The numbers are the greatest value, the page and the present value.
  host::SetScrollBar(bar, 90, 10, 0);
  // The value goes from 0 to the page size of 10. The arrow after it reports that 10 unchanged,
  // the thumb is stopped at 90, and setting 90 again is no change, so two value events remain.
  driver::UseScrollBar(bar, 2, 0);                             // page down
  driver::UseScrollBar(bar, 1, 0);                             // arrow: reported, not moved
  driver::UseScrollBar(bar, 0, 500);                           // thumb past the end
  driver::UseScrollBar(bar, 0, 90);                            // no change: no event
  driver::Click(window, 190, 50, host::kButtonPrimary, 1, 0);  // the bar takes its clicks
  driver::RunUntilIdle();
  const auto values = of(EventKind::ScrollValue);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].value, 10);
  EXPECT_EQ(values[1].value, 90);
  const auto arrows = of(EventKind::ScrollArrow);
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(arrows[0].part, 1);
  EXPECT_EQ(arrows[0].value, 10);
  EXPECT_TRUE(of(EventKind::MouseDown).empty());
  // A value beyond the new end is brought back to it, from 70 to 50.
  host::SetScrollBar(bar, 50, 10, 70);
  EXPECT_EQ(host::ScrollBarValue(bar), 50);
}

// ---------------------------------------------------------------- menus, pop-ups and tool buttons

auto edges(const Bounds &b) { return std::make_tuple(b.left, b.top, b.right, b.bottom); }

// A menu that cannot be read gives an empty list.
std::vector<std::string> textsOf(host::Menu *menu) {
  driver::MenuState state;
  std::vector<std::string> texts;
  if (driver::ReadMenu(menu, state))
    for (const driver::MenuItemState &item : state.items) texts.push_back(item.text);
  return texts;
}

// Positions are the items added, whatever their text: a text that is not
// UTF-8 is shown repaired rather than left out.
TEST_F(HostTest, MenusHoldTheirItemsInPlace) {
  host::Menu *menu = host::CreateMenu("Edit", nullptr);
  EXPECT_EQ(host::AddMenuItem(menu, {"Cut", 1, 0, {}}), 0);
  // The separator takes a position too, which is why the item after it has number 2.
  EXPECT_EQ(host::AddMenuItem(menu, {nullptr, 0, host::kMenuItemSeparator, {}}), 1);
  EXPECT_EQ(host::AddMenuItem(menu, {"Bad\xFF", 2, host::kMenuItemDisabled, {}}), 2);
  EXPECT_EQ(host::AddMenuItem(menu, {"Row", 3, host::kMenuItemDrawn, {0, -5}}), 3);
  EXPECT_EQ(host::MenuItemCount(menu), 4);
  EXPECT_EQ(textsOf(menu), (std::vector<std::string>{"Cut", "", "Bad?", "Row"}));
  host::SetMenuItemChecked(menu, 0, true);
  host::SetMenuItemEnabled(menu, 2, true);
  // A position past the end is ignored, which the flags read below confirm.
  host::SetMenuItemChecked(menu, 9, true);  // no such item: nothing
  driver::MenuState state;
  ASSERT_TRUE(driver::ReadMenu(menu, state));
  EXPECT_EQ(state.title, "Edit");
  EXPECT_EQ(state.items[0].flags, host::kMenuItemChecked);
  // Enabling clears the one flag this item was created with.
  EXPECT_EQ(state.items[2].flags, 0u);
  EXPECT_EQ(state.items[3].size.width, 1) << "a drawn row is at least one pixel";
  EXPECT_EQ(state.items[3].size.height, 1);
  host::Menu *sub = host::CreateMenu("More", nullptr);
  EXPECT_TRUE(host::SetSubmenu(menu, 0, sub));
  EXPECT_FALSE(host::SetSubmenu(menu, 2, sub)) << "one item shows a submenu";
  EXPECT_FALSE(host::SetSubmenu(sub, 0, menu)) << "no item of the submenu (it has none) nor a cycle";
  // Gives the submenu an item 0, so that the next refusal can come from the cycle alone and not
  // from a missing item.
  host::AddMenuItem(sub, {"Deeper", 4, 0, {}});
  EXPECT_FALSE(host::SetSubmenu(sub, 0, menu)) << "a menu cannot show the menu that holds it";
  host::DestroyMenu(menu);
  EXPECT_FALSE(driver::ReadMenu(sub, state)) << "the submenu went with its menu";
  // The answer is -1 and not 0, because 0 is a valid position.
  EXPECT_EQ(host::AddMenuItem(menu, {"Late", 0, 0, {}}), -1);
}

TEST_F(HostTest, APoppedUpMenuReportsTheChoiceOrNone) {
  host::Window *window = openWindow({100, 100, 399, 299});
  host::View *button = host::CreateControl(window, host::ControlKind::PopUpButton, {10, 20, 80, 20}, nullptr);
  int owner = 0;
  host::Menu *menu = host::CreateMenu(nullptr, &owner);
  host::AddMenuItem(menu, {"One", 11, 0, {}});
  host::AddMenuItem(menu, {nullptr, 0, host::kMenuItemSeparator, {}});
  host::AddMenuItem(menu, {"Two", 12, 0, {}});
  host::AddMenuItem(menu, {"Off", 13, host::kMenuItemDisabled, {}});
  host::AddMenuItem(menu, {"More", 14, 0, {}});
  host::Menu *sub = host::CreateMenu("More", &owner);
  host::AddMenuItem(sub, {"Deep", 21, 0, {}});
  host::SetSubmenu(menu, 4, sub);
  // A choice needs a menu that is up; building one is not enough.
  EXPECT_FALSE(driver::ChooseMenuItem(menu, 0)) << "nothing is popped up";
  host::PopUpMenu(menu, button, 2);
  const driver::ShownMenu shown = driver::MenuShown();
  EXPECT_EQ(shown.menu, menu);
  EXPECT_EQ(shown.at, button);
  // 100 for the window plus 10 for the button across; down, 100 plus the title bar of 22 plus the
  // button's 20 and its height of 20.
  EXPECT_EQ(shown.bounds.left, 110) << "below the button, in global pixels";
  EXPECT_EQ(shown.bounds.top, 100 + 22 + 40);
  // The three refused choices leave the menu up, as the choice of item 2 after them shows.
  EXPECT_FALSE(driver::ChooseMenuItem(menu, 1)) << "a separator";
  EXPECT_FALSE(driver::ChooseMenuItem(menu, 3)) << "a disabled item";
  EXPECT_FALSE(driver::ChooseMenuItem(menu, 4)) << "an item with a submenu";
  EXPECT_TRUE(driver::ChooseMenuItem(menu, 2));
  driver::RunUntilIdle();
  EXPECT_EQ(driver::MenuShown().menu, nullptr);
  host::PopUpMenu(menu, button, -1);
  // The submenu was not popped up itself, but its parent was, which makes its items available. The
  // report then names the submenu and the position inside it.
  EXPECT_TRUE(driver::ChooseMenuItem(sub, 0));
  driver::RunUntilIdle();
  host::PopUpMenu(menu, button, -1);
  // Closing without a choice is also reported, with position -1 and value 0, so whoever opened the
  // menu learns that it ended.
  EXPECT_TRUE(driver::ChooseMenuItem(nullptr, -1)) << "closed without a choice";
  driver::RunUntilIdle();
  const auto chosen = of(EventKind::MenuChosen);
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0].menu, menu);
  EXPECT_EQ(chosen[0].part, 2);
  // The value is the number the item was created with, while the part is its position, 2, with the
  // separator counted.
  EXPECT_EQ(chosen[0].value, 12);
  EXPECT_EQ(chosen[0].view, button);
  EXPECT_EQ(chosen[0].window, window);
  EXPECT_EQ(chosen[0].menuData, &owner);
  EXPECT_EQ(chosen[1].menu, sub);
  EXPECT_EQ(chosen[1].part, 0);
  EXPECT_EQ(chosen[1].value, 21);
  EXPECT_EQ(chosen[2].part, -1);
  EXPECT_EQ(chosen[2].value, 0);
}

// A menu that goes, or whose view goes, closes without a report; so does
// one that another pop-up replaces.
TEST_F(HostTest, APopUpEndsQuietlyWhenItsMenuOrViewGoes) {
  host::Window *window = openWindow();
  host::View *view = host::CreateDrawingView(window, {0, 0, 50, 50}, nullptr);
  host::Menu *first = host::CreateMenu(nullptr, nullptr);
  host::Menu *second = host::CreateMenu(nullptr, nullptr);
  host::AddMenuItem(first, {"A", 1, 0, {}});
  host::AddMenuItem(second, {"B", 2, 0, {}});
  host::PopUpMenu(first, view, 0);
  ASSERT_TRUE(driver::ChooseMenuItem(first, 0));
  // The choice above still waits in the queue; replacing the menu has to drop it, or the report
  // would come from a menu no longer shown.
  host::PopUpMenu(second, view, 0);  // before the choice is delivered
  driver::RunUntilIdle();
  EXPECT_EQ(driver::MenuShown().menu, second);
  // The menu hangs at this view and closes with it, though the menu itself lives on.
  host::DestroyView(view);
  EXPECT_EQ(driver::MenuShown().menu, nullptr);
  // A menu can also be popped up without a view; here it is the menu that goes.
  host::PopUpMenu(first, nullptr, 0);
  host::DestroyMenu(first);
  EXPECT_EQ(driver::MenuShown().menu, nullptr);
  driver::RunUntilIdle();
  EXPECT_TRUE(of(EventKind::MenuChosen).empty());
}

TEST_F(HostTest, DrawnRowsAreTheFrameworksToDraw) {
  int owner = 0;
  host::Menu *menu = host::CreateMenu(nullptr, &owner);
  host::AddMenuItem(menu, {"plain", 1, 0, {}});
  host::AddMenuItem(menu, {"row", 2, host::kMenuItemDrawn | host::kMenuItemDisabled, {40, 16}});
  // The colour shows the state the row was asked for: red for highlighted, blue for disabled. The
  // row is created disabled, so both pixels have blue and the highlighted one has red as well.
  react = [](host::Event &event) {
    if (event.kind != EventKind::MenuItemDraw) return;
    const bool highlighted = event.value & host::kMenuRowHighlighted;
    cairo_set_source_rgb(event.cairo, highlighted ? 1 : 0, 0, (event.value & host::kMenuRowDisabled) ? 1 : 0);
    cairo_paint(event.cairo);
  };
  EXPECT_EQ(driver::ReadMenuRowPixel(menu, 1, 5, 5, false), 0xFF0000FFu);
  EXPECT_EQ(driver::ReadMenuRowPixel(menu, 1, 39, 15, true), 0xFFFF00FFu);
  // The row is 40 wide, so column 39 is its last and 40 reads as nothing.
  EXPECT_EQ(driver::ReadMenuRowPixel(menu, 1, 40, 5, true), 0u) << "outside the row";
  EXPECT_EQ(driver::ReadMenuRowPixel(menu, 0, 1, 1, true), 0u) << "a row the desktop draws";
  const auto draws = of(EventKind::MenuItemDraw);
  // Rows that the desktop draws send no event, so the read of row 0 does not count.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].menu, menu);
  EXPECT_EQ(draws[0].menuData, &owner);
  EXPECT_EQ(draws[0].part, 1);
  // Inclusive edges again: 40 x 16 pixels run from 0, 0 to 39, 15.
  EXPECT_EQ(edges(draws[0].bounds), std::make_tuple(0, 0, 39, 15));
}

// A tool button leaves the press to the framework: it reports the mouse,
// also where the pointer goes while the button is held, and stays as the
// framework set it.
TEST_F(HostTest, AToolButtonReportsTheHeldMouse) {
  host::Window *window = openWindow();
  host::View *tool = host::CreateControl(window, host::ControlKind::ToolButton, {10, 10, 30, 30}, nullptr);
  driver::PressButton(window, 20, 20, host::kButtonPrimary, 0);
  // Far outside the button, which ends at 39; the held press keeps the events with it.
  driver::MoveMouse(window, 150, 25, 0);
  driver::ReleaseButton(window, 150, 25, host::kButtonPrimary, 0);
  driver::Click(window, 20, 20, host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
  const auto downs = of(EventKind::MouseDown), moves = of(EventKind::MouseMove), ups = of(EventKind::MouseUp);
  ASSERT_EQ(downs.size(), 2u);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(downs[0].view, tool);
  EXPECT_EQ(moves[0].view, tool);
  EXPECT_EQ(moves[0].x, 150);
  EXPECT_EQ(ups[0].view, tool);
  EXPECT_EQ(ups[0].x, 150);
  // No hit is reported and the value stays 0 through both presses; it changes when SetControlValue
  // is called.
  EXPECT_TRUE(of(EventKind::ControlHit).empty());
  EXPECT_EQ(host::ControlValue(tool), 0);
  host::SetControlValue(tool, 1);
  EXPECT_EQ(host::ControlValue(tool), 1);
}

TEST_F(HostTest, APopUpButtonKeepsItsValueOnAClick) {
  host::Window *window = openWindow();
  host::View *button = host::CreateControl(window, host::ControlKind::PopUpButton, {10, 10, 80, 20}, nullptr);
  // The range is set before the value, so that 2 lies inside it when it is given.
  host::SetControlRange(button, 0, 3);
  host::SetControlValue(button, 2);
  driver::Click(window, 40, 20, host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
  const auto hits = of(EventKind::ControlHit);
  ASSERT_EQ(hits.size(), 1u);
  // The hit carries the present value; a click does not step it to the next one.
  EXPECT_EQ(hits[0].value, 2);
  EXPECT_EQ(host::ControlValue(button), 2);
}

TEST_F(HostTest, APopUpWindowHasNoDecorations) {
  host::WindowSpec spec;
  spec.kind = host::WindowKind::PopUp;
  spec.frame = {500, 400, 599, 424};
  host::Window *popup = host::CreateWindow(spec);
  // With no insets, the frame and the content have the same size: 500 to 599 is 100 across, and
  // 400 to 424 is 25 down.
  EXPECT_EQ(host::WindowInsets(popup).top, 0);
  EXPECT_EQ(host::WindowContentSize(popup).width, 100);
  EXPECT_EQ(host::WindowContentSize(popup).height, 25);
  EXPECT_EQ(edges(host::WindowFrame(popup)), std::make_tuple(500, 400, 599, 424));
}

TEST_F(HostTest, ABarMayLeaveTheWheelToTheFramework) {
  host::Window *window = openWindow();
  host::View *mine = host::CreateScrollBar(window, true, {0, 0, 16, 100}, nullptr);
  host::View *own = host::CreateScrollBar(window, true, {50, 0, 16, 100}, nullptr);
  // Hands the wheel over this bar to the framework; the second bar keeps its default, for
  // comparison.
  host::SetScrollBarWheel(mine, true);
  driver::Wheel(window, 5, 50, 0, -1, 0);
  driver::Wheel(window, 55, 50, 0, -1, 0);
  driver::RunUntilIdle();
  const auto wheels = of(EventKind::Wheel);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].view, mine);
  EXPECT_EQ(wheels[1].view, nullptr) << "a bar that moves itself is not the framework's";
  EXPECT_NE(own, nullptr);
}

// Among many handles, exactly those that were destroyed are refused: their
// neighbours, made before and after, and views moved away from a destroyed
// window go on working.
TEST_F(HostTest, OnlyDestroyedHandlesAreRefused) {
  std::vector<host::Window *> windows;
  std::vector<host::View *> views;
  for (int i = 0; i < 40; ++i) {
    windows.push_back(openWindow());
    views.push_back(host::CreateDrawingView(windows.back(), {0, 0, 10, 10}, nullptr));
  }
  // Moved before the even windows are destroyed, so the view survives the window it was created
  // in.
  host::MoveView(views[2], windows[3]);
  // Every second window goes, which leaves each destroyed one next to a living one.
  for (int i = 0; i < 40; i += 2) host::DestroyWindow(windows[i]);
  // This view's window lives on, so here the view alone is gone.
  host::DestroyView(views[5]);
  host::DestroyView(views[5]);  // twice is harmless
  for (int i = 0; i < 40; ++i) {
    const bool gone = i % 2 == 0;
    EXPECT_EQ(host::IsWindowVisible(windows[i]), !gone) << i;
    EXPECT_STREQ(host::WindowTitle(windows[i]), gone ? "" : "test") << i;
    // The expected owner: view 2 belongs to the window it was moved to, the views of destroyed
    // windows and view 5 to none, and the rest to the window they were made in.
    host::Window *owner = i == 2 ? windows[3] : gone || i == 5 ? nullptr : windows[i];
    EXPECT_EQ(host::ViewWindow(views[i]), owner) << i;
  }
  host::Timer *first = host::StartTimer(10, true, nullptr), *second = host::StartTimer(20, true, nullptr);
  host::StopTimer(first);
  // The second stop must not hit the neighbour. At 20 the surviving timer ticks once; a first
  // timer still running would have added two ticks.
  host::StopTimer(first);
  events.clear();
  driver::AdvanceClock(20);
  ASSERT_EQ(of(EventKind::Timer).size(), 1u);
  host::StopTimer(second);
}

TEST_F(HostTest, InputForAWindowThatIsGoneIsDropped) {
  host::Window *window = openWindow();
  driver::Click(window, 5, 5, host::kButtonPrimary, 1, 0);
  driver::PressKey(window, 'x', 0, 0);
  // The click and the key are queued but not delivered when the window goes, so delivery has to
  // find out that their target no longer exists.
  host::DestroyWindow(window);
  driver::RunUntilIdle();
  EXPECT_TRUE(events.empty());
}

// ---------------------------------------------------------------- pointers and clipboard

TEST_F(HostTest, PointersAndClipboard) {
  const uint32_t pixels[4] = {0xFF000000, 0, 0, 0xFF000000};
  // An image without width is refused with a null handle.
  EXPECT_EQ(host::CreateCursor(0, 2, pixels, 0, 0), nullptr);
  // The hot spot 5, 5 lies outside a 2 x 2 image and is moved to its last pixel, 1, 1.
  host::Cursor *cursor = host::CreateCursor(2, 2, pixels, 5, 5);
  ASSERT_NE(cursor, nullptr);
  driver::CursorImage image;
  ASSERT_TRUE(driver::ReadCursor(cursor, image));
  EXPECT_EQ(std::make_tuple(image.width, image.height, image.hotX, image.hotY), std::make_tuple(2, 2, 1, 1))
      << "the hot spot is kept inside the image";
  EXPECT_EQ(std::vector<uint32_t>(image.pixels, image.pixels + 4), std::vector<uint32_t>(pixels, pixels + 4));
  host::SetPointer(host::PointerShape::Image, cursor);
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Image);
  EXPECT_EQ(driver::ShownCursor(), cursor);
  host::FreeCursor(host::CreateCursor(2, 2, pixels, 0, 0));
  EXPECT_EQ(driver::ShownCursor(), cursor) << "another image going leaves the shown one";
  // The cursor being shown is freed, so the pointer falls back to the arrow instead of keeping a
  // handle that is gone.
  host::FreeCursor(cursor);
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Arrow);
  EXPECT_EQ(driver::ShownCursor(), nullptr);
  EXPECT_FALSE(driver::ReadCursor(cursor, image));
  host::SetPointer(host::PointerShape::Image, cursor);  // freed: the arrow
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Arrow);

  host::Clipboard *clipboard = host::SystemClipboard();
  ASSERT_NE(clipboard, nullptr);
  // Filled beforehand to show that a failed read empties the string and does not leave old data in
  // it.
  std::string data = "left over";
  EXPECT_FALSE(host::ClipboardData(clipboard, "text/plain", data));
  EXPECT_EQ(data, "");
  const host::ClipboardItem first[] = {{"text/plain", "abc", 3}};
  const host::ClipboardItem second[] = {{"image/png", "\x89PNG", 4}, {"text/plain", "de", 2}, {"image/png", "x", 1}};
  ASSERT_TRUE(host::SetClipboardItems(clipboard, first, 1));
  // Setting replaces the whole content: the abc of the first item is gone, although both items
  // have a text/plain part.
  ASSERT_TRUE(host::SetClipboardItems(clipboard, second, 3));
  EXPECT_EQ(host::ClipboardTypes(clipboard), (std::vector<std::string>{"image/png", "text/plain"}))
      << "the new item alone, each type once, in the offered order";
  ASSERT_TRUE(host::ClipboardData(clipboard, "text/plain", data));
  EXPECT_EQ(data, "de");
  ASSERT_TRUE(host::ClipboardData(clipboard, "image/png", data));
  EXPECT_EQ(data, "\x89PNG") << "a type given twice keeps its first data";
  // An item without a type makes the call fail.
  const host::ClipboardItem untyped[] = {{nullptr, "x", 1}};
  EXPECT_FALSE(host::SetClipboardItems(clipboard, untyped, 1));
  EXPECT_FALSE(host::SetClipboardItems(nullptr, second, 3));
  host::ClearClipboard(clipboard);
  EXPECT_TRUE(host::ClipboardTypes(clipboard).empty());
}

// ---------------------------------------------------------------- outside commands

std::vector<char> request(const char kind[4], std::string_view payload, uint32_t length) {
  // The header has twelve bytes: the mark, the kind and the length, four each. The length is
  // passed separately from the payload, so a test can announce more bytes than it sends.
  std::vector<char> bytes = {'T', 'V', 'R', 'Q'};
  bytes.insert(bytes.end(), kind, kind + 4);
  // Highest byte first: a length of 258 becomes 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(length >> shift));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// The address of the Unix socket at `path`.
sockaddr_un unixAddress(const char *path) {
  // Zeroed as a whole; strncpy leaves the last byte of the path alone, so the path ends with a
  // zero even when it fills the field.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
  return address;
}

// Sends raw bytes to the port and reads the answer's status; INT32_MIN when none came.
int32_t rawRequest(const std::string &path, const std::vector<char> &bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = unixAddress(path.c_str());
  if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    close(fd);
    return INT32_MIN;
  }
  // The port may close the connection early; with MSG_NOSIGNAL that gives an error and not a
  // SIGPIPE, which would end the test program.
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  // Closes the sending half alone. The port sees the end of the request and can tell one cut short
  // from a slow one, while the answer still comes back on the other half.
  shutdown(fd, SHUT_WR);
  unsigned char answer[12];
  const ssize_t got = recv(fd, answer, sizeof answer, MSG_WAITALL);
  close(fd);
  if (got != sizeof answer) return INT32_MIN;
  // The status stands in bytes 4 to 7, highest first; the bytes are unsigned, so none of them
  // spreads a sign over the others.
  return static_cast<int32_t>(uint32_t{answer[4]} << 24 | uint32_t{answer[5]} << 16 | uint32_t{answer[6]} << 8 |
                              answer[7]);
}

class CommandPortTest : public HostTest {
 protected:
  void SetUp() override {
    // Comes first, because the command folder is placed under the temporary folder it creates.
    HostTest::SetUp();
    driver::UseCommandFolder((tmp + "/port").c_str(), false);
    char path[host::kPortPathSize];
    ASSERT_TRUE(host::CommandPortPath("Vellumet5", path, sizeof path));
    socketPath = path;
  }

  // Serves the loop until a quit request arrives, while `client` runs on another thread.
  void serve(const std::function<void()> &client) {
    // Replaces a handler the test may have set before; a test with its own react has to run the
    // client thread itself.
    react = [](host::Event &event) {
      if (event.kind == EventKind::Quit) host::QuitLoop();
    };
    // The client waits for its answers, so it cannot share the thread that serves them. It has to
    // end with a quit request, or the loop below goes on.
    std::thread thread(client);
    host::RunLoop();
    // Joined before returning, so that everything the client wrote to the test's variables is
    // complete when it is checked.
    thread.join();
  }

  std::string socketPath;
};

TEST_F(CommandPortTest, PortNamesBecomeSafeFileNames) {
  // Dots stay and a slash becomes an underscore, so the name cannot leave the folder. The accented
  // letter has two bytes and gives two underscores.
  struct Case {
    const char *port;
    const char *file;
  } cases[] = {
      {"Vellumet5", "Vellumet5.sock"},
      {"../../etc/x", ".._.._etc_x.sock"},
      {"a b\xC3\xA9", "a_b__.sock"},
  };
  for (const Case &c : cases) {
    char path[host::kPortPathSize];
    ASSERT_TRUE(host::CommandPortPath(c.port, path, sizeof path)) << c.port;
    EXPECT_EQ(std::string(path), tmp + "/port/" + c.file);
  }
  // Too short for the path: the call fails as a whole, since a shortened path would name another
  // socket.
  char small[8];
  EXPECT_FALSE(host::CommandPortPath("Vellumet5", small, sizeof small));  // never cut
  EXPECT_FALSE(host::CommandPortPath("", small, sizeof small));
}

TEST_F(CommandPortTest, TheFolderMustBeOursAndClosed) {
  struct stat info {};
  ASSERT_EQ(stat((tmp + "/port").c_str(), &info), 0);
  // Masked to the permission bits, because st_mode also holds the file type.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  ASSERT_EQ(stat(socketPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  host::CloseCommandPort();
  EXPECT_FALSE(std::filesystem::exists(socketPath));

  // Folder and name are the ones that worked above; the wider mode alone makes the difference.
  chmod((tmp + "/port").c_str(), 0755);
  EXPECT_FALSE(host::OpenCommandPort("Vellumet5"));
  std::filesystem::create_directory(tmp + "/real");
  // The target has the right owner and mode, so the refusal below is due to the link.
  chmod((tmp + "/real").c_str(), 0700);
  std::filesystem::create_directory_symlink(tmp + "/real", tmp + "/link");
  driver::UseCommandFolder((tmp + "/link").c_str(), false);
  EXPECT_FALSE(host::OpenCommandPort("Vellumet5"));
}

TEST_F(CommandPortTest, RuntimeFolderOrOurOwnUnderTmp) {
  driver::UseCommandFolder(nullptr, false);
  const char *saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied before the variable is changed, since getenv's pointer may not survive that.
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
  char path[host::kPortPathSize];
  ASSERT_TRUE(host::CommandPortPath("Vellumet5", path, sizeof path));
  EXPECT_EQ(std::string(path), tmp + "/talvenor/Vellumet5.sock");
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_TRUE(host::CommandPortPath("Vellumet5", path, sizeof path));
  // The user id is part of the name, so two users on one machine get different folders.
  EXPECT_EQ(std::string(path), "/tmp/talvenor-" + std::to_string(geteuid()) + "/Vellumet5.sock");
  // If the variable was not set at the start, the unsetenv above has already restored that.
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

TEST_F(CommandPortTest, AClientOpensAFileAndQuits) {
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  // One character longer than kRequestPathSize, so it cannot fit together with its closing zero.
  const std::string longPath = "/" + std::string(host::kRequestPathSize, 'x');
  const char *paths[] = {"/docs/report.vlm", longPath.c_str(), "/docs/b.vlm"};
  // Starts with a value that is no success, so a request that was not sent cannot pass for an
  // answered one.
  int32_t opened = INT32_MIN, quit = INT32_MIN;
  serve([&] {
    char payload[host::kMaxRequestPayload];
    // Puts the paths one after another into the payload; the one that is too long is left out and
    // the others still go.
    const uint32_t length = host::BuildPathsPayload(paths, 3, payload, sizeof payload);
    opened = host::SendCommandRequest("Vellumet5", host::RequestKind::Open, payload, length, nullptr, 0);
    quit = host::SendCommandRequest("Vellumet5", host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  });
  EXPECT_EQ(opened, host::kStatusOk);
  EXPECT_EQ(quit, host::kStatusOk);
  const auto open = of(EventKind::OpenDocuments);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].paths, (std::vector<std::string>{"/docs/report.vlm", "/docs/b.vlm"}));  // the long one skipped
  ASSERT_EQ(of(EventKind::Quit).size(), 1u);
  // 0 marks a quit that came through the port; a quit caused by a signal carries the signal's
  // number.
  EXPECT_EQ(of(EventKind::Quit)[0].signal, 0);
}

TEST_F(CommandPortTest, BadRequestsAreRefusedAndThePortGoesOn) {
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  struct Case {
    const char *what;
    std::vector<char> bytes;
  };
  std::vector<char> badMagic = request("QUIT", "", 0);
  badMagic[0] = 'X';
  // Most cases have one thing wrong: a length above the limit, another mark, a kind that does not
  // exist, a path without its zero, or fewer bytes than announced, such as 2 instead of 10.
  const std::vector<Case> cases = {
      {"oversized", request("OPEN", "", host::kMaxRequestPayload + 1)},
      {"bad magic", badMagic},
      {"unknown kind", request("OOPS", "", 0)},
      {"open without a zero", request("OPEN", "/a", 2)},
      {"quit with a payload", request("QUIT", "x", 1)},
      {"script with a zero", request("DOSC", std::string_view("a\0b", 3), 3)},
      {"cut short", request("OPEN", "/a", 10)},
      {"header cut short", {'T', 'V', 'R'}},
  };
  std::vector<int32_t> statuses;
  serve([&] {
    // Each request uses a connection of its own, and the next one being answered shows that the
    // port outlived the last.
    for (const Case &c : cases) statuses.push_back(rawRequest(socketPath, c.bytes));
    host::SendCommandRequest("Vellumet5", host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  });
  ASSERT_EQ(statuses.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(statuses[i], host::kStatusBadRequest) << cases[i].what;
  EXPECT_TRUE(of(EventKind::OpenDocuments).empty());
  // The proper quit at the end is the one that arrives; the malformed one among the cases is
  // refused before it becomes an event.
  EXPECT_EQ(of(EventKind::Quit).size(), 1u);
}

TEST_F(CommandPortTest, DoScriptIsAnsweredWithTheFrameworksText) {
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  char reply[64];
  int32_t status = INT32_MIN;
  serve([&] {
    // The 10 is the length of the text without its closing zero.
    status = host::SendCommandRequest("Vellumet5", host::RequestKind::Script, "GETVERSION", 10, reply, sizeof reply);
    host::SendCommandRequest("Vellumet5", host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  });
  ASSERT_EQ(of(EventKind::DoScript).size(), 1u);
  EXPECT_EQ(of(EventKind::DoScript)[0].text, "GETVERSION");
  EXPECT_EQ(status, host::kStatusOk);
  // A handler that leaves the reply and the status alone gives an empty text with the status for
  // success.
  EXPECT_STREQ(reply, "");  // nobody wrote an answer
}

TEST_F(CommandPortTest, AnswersAreCutAfterTheLastWholeCharacter) {
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  // Room for five bytes and the zero. Two letters of two bytes take four, and a third would need
  // six.
  char reply[6];
  int32_t status = INT32_MIN;
  // Both kinds are handled here and the thread is started by hand, because serve would put its own
  // react in place of this one.
  react = [](host::Event &event) {
    if (event.kind == EventKind::DoScript) {
      std::strcpy(event.reply, "\xC3\xA9\xC3\xA9\xC3\xA9 \xFF");
      // A status set by the handler travels back unchanged, negative numbers included.
      event.status = -1753;
    }
    if (event.kind == EventKind::Quit) host::QuitLoop();
  };
  std::thread client([&] {
    status = host::SendCommandRequest("Vellumet5", host::RequestKind::Script, "X", 1, reply, sizeof reply);
    host::SendCommandRequest("Vellumet5", host::RequestKind::Quit, nullptr, 0, nullptr, 0);
  });
  host::RunLoop();
  client.join();
  EXPECT_EQ(status, -1753);
  EXPECT_STREQ(reply, "\xC3\xA9\xC3\xA9");  // a third "é" would not fit with the zero
}

TEST_F(CommandPortTest, OneListenerPerPortAndStaleSocketsGo) {
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  const std::string first = socketPath;
  // A second program would find this one listening.
  const int other = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = unixAddress(first.c_str());
  // The connection succeeds although no loop is running: for a listening socket the system
  // completes it before the port accepts it.
  EXPECT_EQ(connect(other, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
  close(other);
  host::CloseCommandPort();

  // A socket left by a program that died is taken over.
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding creates the file and closing does not remove it, so a socket file stays behind with
  // nobody listening.
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
  close(stale);
  EXPECT_TRUE(host::OpenCommandPort("Vellumet5"));
  host::CloseCommandPort();

  // Anything else at the path is left alone.
  {
    std::FILE *file = std::fopen(first.c_str(), "w");
    // Creates an empty ordinary file at the port's path and closes it again.
    std::fclose(file);
  }
  EXPECT_FALSE(host::OpenCommandPort("Vellumet5"));
  EXPECT_TRUE(std::filesystem::is_regular_file(first));
}

TEST_F(CommandPortTest, NobodyListening) {
  EXPECT_EQ(host::SendCommandRequest("Vellumet5", host::RequestKind::Quit, nullptr, 0, nullptr, 0),
            host::kStatusUnavailable);
  // The length is checked before a connection is tried, as the different status shows with no port
  // open, and before the payload is read, since the text given is far shorter than its length
  // claims.
  EXPECT_EQ(
      host::SendCommandRequest("Vellumet5", host::RequestKind::Script, "x", host::kMaxRequestPayload + 1, nullptr, 0),
      host::kStatusBadRequest);
}

TEST(PeerCheck, OnlyOurOwnUserPasses) {
  int pair[2];
  // Both ends belong to this process, so the peer of either end is our own user.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(host::PeerRunsAs(pair[0], geteuid()));
  EXPECT_FALSE(host::PeerRunsAs(pair[0], geteuid() + 1));
  // A descriptor that is not valid counts as a stranger.
  EXPECT_FALSE(host::PeerRunsAs(-1, geteuid()));
  close(pair[0]);
  close(pair[1]);
}

// The user id of nobody, a stranger to every test.
constexpr uid_t kStranger = 65534;

// What the stranger of the peer-check test does, in a child process that
// has become another user: sends a quit request to the socket at `path`;
// 0 when it was answered, 1 when the connection was closed unanswered, 2
// when it could not connect. It calls nothing of the project's, so it runs
// wherever the checkout lives, even where the stranger may not read it.
int strangerClient(const char *path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = unixAddress(path);
  if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) return 2;
  // The whole request written out byte by byte: the mark, the kind and a length of zero.
  const char request[12] = {'T', 'V', 'R', 'Q', 'Q', 'U', 'I', 'T', 0, 0, 0, 0};
  if (send(fd, request, sizeof request, MSG_NOSIGNAL) != sizeof request) return 1;
  char answer[12];
  // A connection closed by the other side makes recv return fewer bytes than asked for, which
  // counts as unanswered.
  return recv(fd, answer, sizeof answer, MSG_WAITALL) == sizeof answer ? 0 : 1;
}

bool childDone(void *data) {
  auto *child = static_cast<std::pair<pid_t, int> *>(data);
  // WNOHANG makes this a question and not a wait: 0 while the child runs, its process id once it
  // has ended, with the exit status stored in second.
  return waitpid(child->first, &child->second, WNOHANG) == child->first;
}

// Atomic, because the client's thread sets the flag while this one reads it.
bool flagSet(void *data) { return static_cast<std::atomic<bool> *>(data)->load(); }

// A stranger reaches a socket left open to everybody, and the peer check alone turns it away.
TEST_F(CommandPortTest, AnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a client as another user; see ThePeerCheckRefusesOtherUsers";
  // mkdtemp makes a folder that its owner alone may enter; the stranger has to get through it to
  // reach the socket.
  chmod(tmp.c_str(), 0755);
  driver::UseCommandFolder((tmp + "/open").c_str(), true);
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  char path[host::kPortPathSize];
  ASSERT_TRUE(host::CommandPortPath("Vellumet5", path, sizeof path));
  // A real process is awaited, and on the virtual clock the time limit could pass before it has
  // run at all.
  driver::SetClockMode(driver::ClockMode::RealTime);
  std::pair<pid_t, int> child{fork(), 0};
  if (child.first == 0) {
    // The groups go first and the user last, because after the change of user the process may no
    // longer change its groups. Any step that fails gives exit status 3, which the parent does not
    // mistake for a refusal.
    const bool stranger = setgroups(0, nullptr) == 0 && setresgid(kStranger, kStranger, kStranger) == 0 &&
                          setresuid(kStranger, kStranger, kStranger) == 0;
    // _exit leaves the child at once, without running the exit handlers and stream flushing
    // inherited from the test program.
    _exit(stranger ? strangerClient(path) : 3);
  }
  // The loop serves the port while it asks for the child's end, so the connection really is
  // accepted and judged.
  ASSERT_TRUE(driver::RunUntil(childDone, &child, 10000));
  ASSERT_TRUE(WIFEXITED(child.second));
  EXPECT_EQ(WEXITSTATUS(child.second), 1);  // connected, then closed unanswered
  EXPECT_TRUE(of(EventKind::Quit).empty());
}

// The same refusal without root: the port is told to serve another user, so
// our own connection comes from a stranger.
TEST_F(CommandPortTest, ThePeerCheckRefusesOtherUsers) {
  ASSERT_TRUE(host::OpenCommandPort("Vellumet5"));
  driver::ExpectPeerUser(geteuid() + 1);
  driver::SetClockMode(driver::ClockMode::RealTime);
  std::atomic<bool> done = false;
  int32_t status = INT32_MIN;
  std::thread client([&] {
    status = host::SendCommandRequest("Vellumet5", host::RequestKind::Quit, nullptr, 0, nullptr, 0);
    done = true;
  });
  // Kept in a variable and asserted after the join: leaving the test with the thread still
  // joinable would end the whole program.
  const bool ended = driver::RunUntil(flagSet, &done, 10000);
  client.join();
  // Takes the changed expectation back before any assertion can leave the test, since it would
  // also hold for later tests.
  driver::ExpectPeerUser(static_cast<uid_t>(-1));
  ASSERT_TRUE(ended);
  EXPECT_EQ(status, host::kStatusUnavailable) << "closed unanswered";
  EXPECT_TRUE(of(EventKind::Quit).empty());
}

// A folder of another user may be swapped under us: no port goes there.
TEST_F(CommandPortTest, AFolderOfAnotherUserIsRefused) {
  std::string theirs = tmp + "/theirs";
  // Root can give a folder away; anyone else needs one that already belongs to another user, and
  // /tmp usually does.
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), kStranger, kStranger), 0);
  } else {
    theirs = "/tmp";  // the system's, not ours
    struct stat info {};
    if (stat(theirs.c_str(), &info) != 0 || info.st_uid == geteuid()) GTEST_SKIP() << "no folder of another user";
  }
  driver::UseCommandFolder(theirs.c_str(), false);
  char path[host::kPortPathSize];
  // Asking for the path is refused as well as opening the port, so no caller gets a name inside
  // such a folder.
  EXPECT_FALSE(host::CommandPortPath("Vellumet5", path, sizeof path));
  EXPECT_FALSE(host::OpenCommandPort("Vellumet5"));
}

// A socket another user left at our port's path is theirs to remove.
TEST_F(CommandPortTest, AnotherUsersStaleSocketIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can leave a socket of another user";
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = unixAddress(socketPath.c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
  // The file stays after the close, as a socket nobody listens on; with our own user as owner it
  // would be taken over.
  close(stale);
  // Changes the owner of the entry itself, without following a link.
  ASSERT_EQ(lchown(socketPath.c_str(), kStranger, kStranger), 0);
  EXPECT_FALSE(host::OpenCommandPort("Vellumet5"));
  struct stat info {};
  // Asks about the entry itself. It must still be there, still be a socket and still belong to the
  // stranger.
  ASSERT_EQ(lstat(socketPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_uid, kStranger);
}

TEST_F(HostTest, QuitSignalsBecomeQuitEvents) {
  // Has to come before the signals: their default action would end the test program.
  host::CatchQuitSignals(true);
  raise(SIGTERM);
  raise(SIGHUP);
  // The signals are turned into events when the loop runs, in the order in which they were raised.
  driver::RunUntilIdle();
  host::CatchQuitSignals(false);
  const auto quits = of(EventKind::Quit);
  ASSERT_EQ(quits.size(), 2u);
  EXPECT_EQ(quits[0].signal, SIGTERM);
  EXPECT_EQ(quits[1].signal, SIGHUP);
}

// Whole frames as a connection sends them: a well-made one is delivered, a
// frame of another kind, one cut short and one with bytes after it are
// refused with their reason.
TEST_F(HostTest, FramesAreCheckedBeforeTheirRequestRuns) {
  // Builds a frame with the layout of request above, but takes the kind as a number and the mark
  // as a parameter, so both can be varied. The length is again free to disagree with the body.
  const auto frame = [](const char *magic, uint32_t kind, std::string body, uint32_t length) {
    std::string bytes(magic, 4);
    for (uint32_t word : {kind, length})
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((word >> shift) & 0xFF);
    return bytes + body;
  };
  const uint32_t print = static_cast<uint32_t>(host::RequestKind::Print);
  // A body of /a with its zero has three bytes. Two bytes announced as three are too few, four are
  // one too many, and four bytes in all do not even fill the header of twelve.
  const struct {
    std::string bytes;
    int32_t status;
    const char *reply;
  } cases[] = {
      {frame("TVRQ", print, std::string("/a\0", 3), 3), host::kStatusOk, ""},
      {frame("TVAN", print, std::string("/a\0", 3), 3), host::kStatusBadRequest, "not a request"},
      {frame("TVRQ", print, "/a", 3), host::kStatusBadRequest, "request cut short"},
      {frame("TVRQ", print, std::string("/a\0x", 4), 3), host::kStatusBadRequest, "bytes after the request"},
      {"TVRQ", host::kStatusBadRequest, "request cut short"},
  };
  for (const auto &c : cases) {
    // Filled beforehand, so that the first case shows that success clears the reply too.
    char reply[64] = "untouched";
    EXPECT_EQ(driver::PostFrame(c.bytes.data(), c.bytes.size(), reply, sizeof reply), c.status) << c.reply;
    EXPECT_STREQ(reply, c.reply);
  }
  const auto prints = of(EventKind::PrintDocuments);
  // Of the five frames, one is delivered; the others are answered without reaching the handler.
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints[0].paths, std::vector<std::string>{"/a"});
}

TEST_F(HostTest, PostedRequestsTakeTheSameRoad) {
  const char paths[] = "/a\0relative\0";
  // The size less one drops the zero the compiler adds to the literal; the one written out after
  // the last path stays and ends it.
  EXPECT_EQ(driver::PostRequest(host::RequestKind::Print, paths, sizeof paths - 1, nullptr, 0), host::kStatusOk);
  EXPECT_EQ(driver::PostRequest(host::RequestKind::Quit, "x", 1, nullptr, 0), host::kStatusBadRequest);
  const auto prints = of(EventKind::PrintDocuments);
  ASSERT_EQ(prints.size(), 1u);
  // The relative path is left out, while the request as a whole still succeeds with the absolute
  // one.
  EXPECT_EQ(prints[0].paths, std::vector<std::string>{"/a"});
}

}  // namespace
