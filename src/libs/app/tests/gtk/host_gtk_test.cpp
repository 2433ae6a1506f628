// The host layer's GTK backend under a private Xvfb: real windows where they
// were asked for, real clicks through the X server, keys, scroll bars, and a
// screenshot saved into the build tree.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "host_testing.h"
#include "gtk_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
using host::EventKind;

namespace {

struct Seen {
  EventKind kind;
  host::View *view;
  int32_t x, y, viewX, viewY;
  uint16_t button, clicks;
  uint32_t character, code;
  int32_t value;
  int32_t deltaY;
};

class GtkHostTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    host::SetEventHandler(onEvent, this);
  }

  void TearDown() override {
    for (host::Window *window : windows) host::DestroyWindow(window);
    host::SetEventHandler(nullptr, nullptr);
  }

  static int32_t onEvent(host::Event &event, void *data) {
    auto *self = static_cast<GtkHostTest *>(data);
    self->events.push_back({event.kind, event.view, event.x, event.y, event.viewX, event.viewY, event.button,
                            event.clicks, event.character, event.code, event.value, event.deltaY});
    if (event.kind == EventKind::Draw && self->paint) {
      self->paint(event.cairo);
    } else if (event.kind == EventKind::Draw) {
      // A blue frame of 10 pixels around a red middle.
      cairo_set_source_rgb(event.cairo, 0, 0, 1);
      cairo_paint(event.cairo);
      cairo_set_source_rgb(event.cairo, 1, 0, 0);
      cairo_rectangle(event.cairo, 10, 10, 180, 80);
      cairo_fill(event.cairo);
    }
    return 1;
  }

  size_t count(EventKind kind) const { return static_cast<size_t>(std::ranges::count(events, kind, &Seen::kind)); }

  std::vector<Seen> of(EventKind kind) const {
    std::vector<Seen> found;
    for (const Seen &seen : events)
      if (seen.kind == kind) found.push_back(seen);
    return found;
  }

  host::Window *openWindow(const host::Bounds &frame) {
    host::WindowSpec spec;
    spec.frame = frame;
    spec.title = "Vellumet5 host test";
    host::Window *window = host::CreateWindow(spec);
    windows.push_back(window);
    view = host::CreateDrawingView(window, {20, 10, 200, 100}, nullptr);
    host::ShowWindow(window, true);
    return window;
  }

  std::vector<Seen> events;
  std::vector<host::Window *> windows;
  host::View *view = nullptr;
  std::function<void(cairo_t *)> paint;  // what the views draw, when not the frame and middle
};

TEST_F(GtkHostTest, TheScreenIsThePinnedOne) {
  ASSERT_GE(host::ScreenCount(), 1);
  host::ScreenInfo screen;
  ASSERT_TRUE(host::GetScreen(0, screen));
  EXPECT_EQ(screen.bounds.right, 1919);
  EXPECT_EQ(screen.bounds.bottom, 1439);
  EXPECT_EQ(screen.widthMm, 508);
  EXPECT_EQ(host::DisplayExtent().width, 1920);
}

// GTK reports the focus it gives a widget back by widget: the drawing view
// must be found from its widget, or the report takes its focus away.
TEST_F(GtkHostTest, ADrawingViewKeepsTheFocusItWasGiven) {
  openWindow({150, 120, 449, 319});
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  host::FocusView(view);
  driver::RunUntilIdle();
  EXPECT_TRUE(host::ViewHasFocus(view));
  EXPECT_EQ(count(EventKind::FocusIn), 1u);
  EXPECT_EQ(count(EventKind::FocusOut), 0u);
}

TEST_F(GtkHostTest, ARealWindowOpensWhereAskedAndDraws) {
  host::Window *window = openWindow({200, 150, 599, 449});
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  driver::RunUntilIdle();
  const host::Bounds frame = host::WindowFrame(window);
  EXPECT_EQ(frame.left, 200);
  EXPECT_EQ(frame.top, 150);
  EXPECT_EQ(frame.right, 599);
  EXPECT_EQ(frame.bottom, 449);
  EXPECT_EQ(host::WindowContentSize(window).width, 400);
  // Pixels read back from the X server: blue frame, red middle, at the view's place.
  EXPECT_EQ(driver::ReadPixel(window, 25, 15), 0xFF0000FFu);
  EXPECT_EQ(driver::ReadPixel(window, 120, 60), 0xFFFF0000u);
  EXPECT_GT(saveScreenshot(window, "host_window.png"), 0u);
}

// A scrolled view's pixels are moved by the X server: what moved shows the
// old picture in its new place though the view now draws another, and
// only the bands nothing moved into are drawn again.
TEST_F(GtkHostTest, AScrolledViewsPixelsMoveOnTheServer) {
  // Every pixel of the first picture tells where it was drawn.
  const auto placeColour = [](int32_t x, int32_t y) { return 0xFF000040u | uint32_t(x) << 16 | uint32_t(y) << 8; };
  cairo_surface_t *picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x)
      reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(picture) +
                                   y * cairo_image_surface_get_stride(picture))[x] = placeColour(x, y);
  cairo_surface_mark_dirty(picture);
  constexpr uint32_t kGreen = 0xFF00FF00u;
  struct Case {
    host::Bounds area;
    int32_t dx, dy;
  };
  const Case cases[] = {{{0, 0, 199, 99}, -30, 0}, {{0, 0, 199, 99}, 0, 12}, {{40, 20, 159, 79}, 9, -7}};
  host::Window *window = openWindow({150, 120, 549, 419});
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  for (const Case &c : cases) {
    SCOPED_TRACE("by " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
    paint = [&](cairo_t *cr) {
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_paint(cr);
    };
    host::InvalidateView(view, {0, 0, 199, 99});
    driver::RunUntilIdle();
    ASSERT_TRUE(runUntil([&] { return driver::ReadPixel(window, 20 + 150, 10 + 50) == placeColour(150, 50); }));
    paint = [](cairo_t *cr) {
      cairo_set_source_rgb(cr, 0, 1, 0);
      cairo_paint(cr);
    };
    events.clear();
    host::ScrollView(view, c.area, c.dx, c.dy);
    ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
    driver::RunUntilIdle();
    // Points of the view: moved inside the area, in the band left behind, and outside the area.
    const host::Bounds &a = c.area;
    const int32_t midX = (a.left + a.right) / 2, midY = (a.top + a.bottom) / 2;
    const int32_t bandX = c.dx < 0 ? a.right : c.dx > 0 ? a.left : midX;
    const int32_t bandY = c.dy < 0 ? a.bottom : c.dy > 0 ? a.top : midY;
    EXPECT_EQ(driver::ReadPixel(window, 20 + midX, 10 + midY), placeColour(midX - c.dx, midY - c.dy));
    EXPECT_EQ(driver::ReadPixel(window, 20 + bandX, 10 + bandY), kGreen);
    if (a.left > 0) {
      EXPECT_EQ(driver::ReadPixel(window, 20 + a.left - 5, 10 + midY), placeColour(a.left - 5, midY));
    }
  }
  paint = nullptr;
  cairo_surface_destroy(picture);
}

// Damage in thousands of scattered places reaches the view as one draw
// through a few rectangles: GTK keeps every one it is given in the
// window's waiting region, and unions and clips through all of them.
// Every damaged place is painted all the same.
TEST_F(GtkHostTest, DamageInThousandsOfPlacesDrawsOnceThroughAFewRectanglesCoveringThem) {
  host::WindowSpec spec;
  spec.frame = {150, 120, 549, 419};
  spec.title = "Vellumet5 host test";
  host::Window *window = host::CreateWindow(spec);
  windows.push_back(window);
  constexpr int32_t kLeft = 20, kTop = 10;
  view = host::CreateDrawingView(window, {kLeft, kTop, 240, 200}, nullptr);
  host::ShowWindow(window, true);
  double red = 1, green = 1, blue = 1;
  int clipRectangles = -1;
  paint = [&](cairo_t *cr) {
    cairo_rectangle_list_t *clip = cairo_copy_clip_rectangle_list(cr);
    clipRectangles = clip->status == CAIRO_STATUS_SUCCESS ? clip->num_rectangles : -1;
    cairo_rectangle_list_destroy(clip);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
  };
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  driver::RunUntilIdle();
  ASSERT_EQ(driver::ReadPixel(window, kLeft + 5, kTop + 5), 0xFFFFFFFFu) << "shown white";
  green = blue = 0;
  events.clear();
  // Squares of 3 x 3 pixels, four pixels apart, rows staggered: 2,000
  // places no union merges.
  std::vector<host::Bounds> places;
  for (int32_t row = 0; row < 40; ++row)
    for (int32_t column = 0; column < 50; ++column) {
      const int32_t x = 10 + column * 4 + row % 2, y = 20 + row * 4;
      places.push_back({x, y, x + 2, y + 2});
    }
  for (const host::Bounds &place : places) host::InvalidateView(view, place);
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  driver::RunUntilIdle();
  EXPECT_EQ(count(EventKind::Draw), 1u);
  EXPECT_GT(clipRectangles, 0);
  EXPECT_LE(clipRectangles, 64);
  // One picture of the window read for all the places.
  ASSERT_GT(saveScreenshot(window, "host_damage.png"), 0u);
  const Picture shot(std::filesystem::path(TALVENOR_TEST_OUTPUT) / "host_damage.png");
  ASSERT_TRUE(shot.valid());
  size_t unpainted = 0;
  for (const host::Bounds &place : places)
    for (auto [x, y] : {std::pair{place.left, place.top}, {place.right, place.bottom}})
      unpainted += shot.pixel(kLeft + x, kTop + y) != 0xFF0000u;
  EXPECT_EQ(unpainted, 0u);
  EXPECT_EQ(shot.pixel(kLeft + 5, kTop + 5), 0xFFFFFFu) << "outside the box of the places";
  EXPECT_EQ(shot.pixel(kLeft + 230, kTop + 195), 0xFFFFFFu);
  paint = nullptr;
}

TEST_F(GtkHostTest, ARealDoubleClickReachesTheView) {
  host::Window *window = openWindow({300, 200, 699, 499});
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  driver::Click(window, 50, 40, host::kButtonPrimary, 2, 0);
  driver::Click(window, 60, 45, host::kButtonSecondary, 1, 0);
  ASSERT_TRUE(runUntil([&] { return count(EventKind::MouseUp) == 3; }));
  const auto downs = of(EventKind::MouseDown);
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(downs[0].view, view);
  EXPECT_EQ(downs[0].x, 50);
  EXPECT_EQ(downs[0].y, 40);
  EXPECT_EQ(downs[0].viewX, 30);
  EXPECT_EQ(downs[0].viewY, 30);
  EXPECT_EQ(downs[0].button, host::kButtonPrimary);
  EXPECT_EQ(downs[0].clicks, 1);
  EXPECT_EQ(downs[1].clicks, 2);
  EXPECT_EQ(downs[2].button, host::kButtonSecondary);
}

// Every way the pointer reaches the framework (a drawing view, the window
// around its views, a tool button) reports the point in the window's content
// and in the view it is over.
TEST_F(GtkHostTest, ThePointerReachesViewsAndTheWindowAtContentPoints) {
  host::Window *window = openWindow({250, 180, 649, 479});
  host::View *tool = host::CreateControl(window, host::ControlKind::ToolButton, {260, 20, 40, 30}, nullptr);
  host::View *disabled = host::CreateControl(window, host::ControlKind::ToolButton, {320, 20, 40, 30}, nullptr);
  host::EnableControl(disabled, false);
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  driver::RunUntilIdle();
  struct Case {
    const char *what;
    std::function<void()> act;
    EventKind kind;
    host::View *over;
    int32_t x, y, viewX, viewY, deltaY;
    uint16_t clicks;
  };
  const Case cases[] = {
      {"the wheel over the drawing view", [&] { driver::Wheel(window, 50, 40, 0, 1, 0); }, EventKind::Wheel, view, 50,
       40, 30, 30, 1, 0},
      {"the wheel beside the views", [&] { driver::Wheel(window, 300, 200, 0, -1, 0); }, EventKind::Wheel, nullptr, 300,
       200, 0, 0, -1, 0},
      {"the pointer moved beside the views", [&] { driver::MoveMouse(window, 310, 210, 0); }, EventKind::MouseMove,
       nullptr, 310, 210, 0, 0, 0, 0},
      {"a press on a disabled tool button, then on an enabled one",
       [&] {
         driver::PressButton(window, 330, 30, host::kButtonPrimary, 0);
         driver::ReleaseButton(window, 330, 30, host::kButtonPrimary, 0);
         driver::PressButton(window, 270, 35, host::kButtonPrimary, 0);
       },
       EventKind::MouseDown, tool, 270, 35, 10, 15, 0, 1},
      {"the release on the tool button", [&] { driver::ReleaseButton(window, 270, 35, host::kButtonPrimary, 0); },
       EventKind::MouseUp, tool, 270, 35, 10, 15, 0, 1},
  };
  for (const Case &expected : cases) {
    SCOPED_TRACE(expected.what);
    events.clear();
    expected.act();
    ASSERT_TRUE(runUntil([&] { return count(expected.kind) > 0; }));
    const auto seen = of(expected.kind);
    // The X server may report a move in more than one step.
    if (expected.kind != EventKind::MouseMove) {
      ASSERT_EQ(seen.size(), 1u);
    }
    const Seen &last = seen.back();
    EXPECT_EQ(last.view, expected.over);
    EXPECT_EQ(last.x, expected.x);
    EXPECT_EQ(last.y, expected.y);
    if (expected.over) {
      EXPECT_EQ(last.viewX, expected.viewX);
      EXPECT_EQ(last.viewY, expected.viewY);
    }
    EXPECT_EQ(last.deltaY, expected.deltaY);
    EXPECT_EQ(last.clicks, expected.clicks);
  }
}

TEST_F(GtkHostTest, KeysReachTheFocusedView) {
  host::Window *window = openWindow({100, 100, 399, 299});
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Draw) > 0; }));
  host::FocusView(view);
  driver::PressKey(window, 'a', 0, 0);
  driver::PressKey(window, 0, host::kKeyLeft, 0);
  driver::PressKey(window, 'b', 0, host::kQualControl);
  ASSERT_TRUE(runUntil([&] { return count(EventKind::KeyDown) == 3 && count(EventKind::FocusIn) == 1; }));
  const auto keys = of(EventKind::KeyDown);
  EXPECT_EQ(keys[0].view, view);
  EXPECT_EQ(keys[0].character, uint32_t{'a'});
  EXPECT_EQ(keys[1].character, 28u);
  EXPECT_EQ(keys[1].code, host::kKeyLeft);
  EXPECT_EQ(keys[2].character, 2u);  // control-B as the keyboard types it
  EXPECT_EQ(count(EventKind::FocusIn), 1u);
}

TEST_F(GtkHostTest, ScrollBarsCloseBoxAndTimers) {
  host::Window *window = openWindow({100, 100, 399, 299});
  host::View *bar = host::CreateScrollBar(window, true, {284, 0, 16, 184}, nullptr);
  host::SetScrollBar(bar, 90, 10, 0);
  driver::UseScrollBar(bar, 2, 0);
  driver::UseScrollBar(bar, -1, 0);
  driver::RequestClose(window);
  host::StartTimer(20, false, nullptr);
  ASSERT_TRUE(runUntil([&] { return count(EventKind::Timer) == 1; }));
  const auto values = of(EventKind::ScrollValue);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].value, 10);
  ASSERT_EQ(count(EventKind::ScrollArrow), 1u);
  EXPECT_EQ(count(EventKind::WindowClose), 1u);
  EXPECT_TRUE(host::IsWindowVisible(window));
}

// A window the program brings forward while a modal window is up stays
// behind it: a click on the modal window's view, where the two overlap,
// reaches that view. No window manager keeps the modal window in front here.
TEST_F(GtkHostTest, AWindowBroughtForwardStaysBehindTheModalWindow) {
  host::Window *document = openWindow({100, 100, 499, 399});
  host::View *documentView = view;
  host::Window *modal = openWindow({150, 130, 549, 429});
  host::View *modalView = view;
  host::SetWindowModal(modal, true);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(modal) && count(EventKind::Draw) >= 2; }));
  driver::RunUntilIdle();
  struct Case {
    const char *what;
    std::function<void()> forward;
  };
  const Case cases[] = {
      {"activated", [&] { host::ActivateWindow(document); }},
      {"raised", [&] { host::RaiseWindow(document); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.forward();
    driver::RunUntilIdle();
    events.clear();
    // The modal window's content point (50, 40) lies over the document's view too.
    driver::Click(modal, 50, 40, host::kButtonPrimary, 1, 0);
    ASSERT_TRUE(runUntil([&] { return count(EventKind::MouseUp) > 0; }));
    const auto downs = of(EventKind::MouseDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].view, modalView);
    EXPECT_NE(downs[0].view, documentView);
  }
}

// The desktop's message dialog, answered through GTK as a user would: a
// timer finds the dialog among the shown windows and gives it a response.
struct DialogUser {
  gint response;
  bool seen = false;
};

GtkDialog *shownDialog() {
  GList *toplevels = gtk_window_list_toplevels();
  GtkDialog *dialog = nullptr;
  for (GList *item = toplevels; item && !dialog; item = item->next)
    if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) dialog = GTK_DIALOG(item->data);
  g_list_free(toplevels);
  return dialog;
}

gboolean answerShownDialog(gpointer data) {
  auto *user = static_cast<DialogUser *>(data);
  GtkDialog *dialog = shownDialog();
  if (!dialog) return G_SOURCE_CONTINUE;
  user->seen = true;
  gtk_dialog_response(dialog, user->response);
  return G_SOURCE_REMOVE;
}

TEST_F(GtkHostTest, TheMessageDialogAnswersByTheButtonsRole) {
  struct Case {
    gint response;
    host::AlertAnswer answer;
  } cases[] = {{GTK_RESPONSE_OK, host::AlertAnswer::Default},
               {GTK_RESPONSE_CANCEL, host::AlertAnswer::Cancel},
               {1, host::AlertAnswer::Other},
               {GTK_RESPONSE_DELETE_EVENT, host::AlertAnswer::Cancel}};
  for (const Case &c : cases) {
    DialogUser user{c.response};
    const guint timer = g_timeout_add(50, answerShownDialog, &user);
    host::AlertRequest request;
    request.headline = "Save the changes?";
    request.defaultLabel = "Save";
    request.cancelLabel = "Cancel";
    request.otherLabel = "Don't save";
    EXPECT_EQ(host::RunAlert(nullptr, request), c.answer) << c.response;
    EXPECT_TRUE(user.seen);
    if (!user.seen) g_source_remove(timer);
  }
}

// What a shown dialog was, read before it is answered.
struct ShownDialog {
  gint response;
  bool seen = false;
  std::string title = {}, focused = {};
  GtkMessageType type = GTK_MESSAGE_OTHER;
  std::vector<std::string> filters = {};
  std::string folder = {}, name = {};
  int waits = 0;
};

gboolean readShownDialog(gpointer data) {
  auto *user = static_cast<ShownDialog *>(data);
  GtkDialog *dialog = shownDialog();
  if (!dialog) return G_SOURCE_CONTINUE;
  // A file chooser names its folder once it has read it.
  if (GTK_IS_FILE_CHOOSER(dialog) && ++user->waits < 60) {
    char *folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
    g_free(folder);
    if (!folder) return G_SOURCE_CONTINUE;
  }
  user->seen = true;
  const char *title = gtk_window_get_title(GTK_WINDOW(dialog));
  user->title = title ? title : "";
  if (GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(dialog)); GTK_IS_BUTTON(focus))
    user->focused = gtk_button_get_label(GTK_BUTTON(focus));
  if (GTK_IS_MESSAGE_DIALOG(dialog)) g_object_get(dialog, "message-type", &user->type, nullptr);
  if (GTK_IS_FILE_CHOOSER(dialog)) {
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    GSList *filters = gtk_file_chooser_list_filters(chooser);
    for (GSList *f = filters; f; f = f->next)
      user->filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
    g_slist_free(filters);
    if (char *folder = gtk_file_chooser_get_current_folder(chooser)) user->folder = folder, g_free(folder);
    if (char *name = gtk_file_chooser_get_current_name(chooser)) user->name = name, g_free(name);
  }
  gtk_dialog_response(dialog, user->response);
  return G_SOURCE_REMOVE;
}

// The alert carries the program's name, the icon of its kind, and its
// default button has the keyboard: Return takes it, and Tab leaves it only
// on purpose.
TEST_F(GtkHostTest, TheMessageDialogIsTitledAndItsDefaultButtonHasTheKeyboard) {
  struct Case {
    host::AlertKind kind;
    GtkMessageType type;
  } cases[] = {{host::AlertKind::Question, GTK_MESSAGE_QUESTION},
               {host::AlertKind::Warning, GTK_MESSAGE_WARNING},
               {host::AlertKind::Note, GTK_MESSAGE_INFO},
               {host::AlertKind::Error, GTK_MESSAGE_ERROR}};
  for (const Case &c : cases) {
    ShownDialog user{GTK_RESPONSE_OK};
    const guint timer = g_timeout_add(50, readShownDialog, &user);
    host::AlertRequest request;
    request.kind = c.kind;
    request.title = "Vellumet5";
    request.headline = "Save the changes?";
    request.defaultLabel = "Save";
    request.cancelLabel = "Cancel";
    request.otherLabel = "Don't Save";
    EXPECT_EQ(host::RunAlert(nullptr, request), host::AlertAnswer::Default);
    ASSERT_TRUE(user.seen);
    if (!user.seen) g_source_remove(timer);
    EXPECT_EQ(user.title, "Vellumet5");
    EXPECT_EQ(user.type, c.type);
    EXPECT_EQ(user.focused, "Save");
  }
}

// The file chooser offers the caller's type list with the choice of every
// file, starts where it is told with the name it is given, and a cancel or
// a close answers that nothing was chosen.
TEST_F(GtkHostTest, TheFileChooserOffersTheFiltersNameAndFolderAndCancelChoosesNothing) {
  for (gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
    ShownDialog user{response};
    const guint timer = g_timeout_add(50, readShownDialog, &user);
    host::FileDialogRequest request;
    request.mode = host::FileDialogMode::Save;
    request.title = "Export PDF";
    request.folder = "/tmp";
    request.name = "probe doc.pdf";
    request.filters = {{"PDF (*.pdf)", {"*.PDF"}}, {"All files", {"*"}}};
    const host::FileDialogAnswer answer = host::RunFileDialog(nullptr, request);
    ASSERT_TRUE(user.seen);
    if (!user.seen) g_source_remove(timer);
    EXPECT_FALSE(answer.chosen);
    EXPECT_TRUE(answer.paths.empty());
    EXPECT_EQ(user.title, "Export PDF");
    EXPECT_EQ(user.filters, (std::vector<std::string>{"PDF (*.pdf)", "All files"}));
    EXPECT_EQ(user.folder, "/tmp");
    EXPECT_EQ(user.name, "probe doc.pdf");
  }
}

}  // namespace
