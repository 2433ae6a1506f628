// Clipboard flavours on the display's CLIPBOARD selection under a private
// Xvfb: what a writer puts there reaches GTK's own clipboard requests and a
// separate X client, and text that another owner offers is read back.
#include "gtk_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtk/gtk.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "../clipboard_fixture.h"

namespace host = talvenor::host;

namespace {

// Mixes UTF-8 sequences of two bytes (ü), three (東) and four (the escaped emoji), so the byte
// count exceeds the character count and a Latin-1 conversion could not carry the text.
const std::string kText = "Grüße — 東京 ☃ \xF0\x9F\x98\x80";

// Asks for the CLIPBOARD selection as UTF8_STRING over a connection of its
// own, as another program would; "<none>" when no answer comes within a few
// seconds or the owner refuses.
std::string readAsAnotherClient() {
  Display *display = XOpenDisplay(nullptr);
  if (!display) return "<none>";
  // Never mapped: the window exists to be the requestor, the place where the owner leaves its
  // reply as a property.
  const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "TALVENOR_TEST", False);
  XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "UTF8_STRING", False),
                    property, window, CurrentTime);
  XFlush(display);
  std::string text = "<none>";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    // XNextEvent blocks with no time limit, so it is called once an event is queued; otherwise
    // poll sleeps at most 100 ms before the deadline is checked again.
    if (!XPending(display)) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionNotify) continue;
    answered = true;
    if (event.xselection.property != property) break;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
      text.assign(reinterpret_cast<const char *>(data), count);
    if (data) XFree(data);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return text;
}

class GtkClipboardTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    app->clipboard = host::SystemClipboard();
  }
  void TearDown() override { freeapprecord(app); }

  std::string take(int32_t flavour) { return takeFlavour(app, flavour); }

  // Starts null because TearDown runs even after SetUp skips, and then passes this value to
  // freeapprecord.
  apphandle app = nullptr;
};

TEST_F(GtkClipboardTest, TextWrittenReachesTheDisplaysClipboard) {
  FileHandle *file = TV_OpenClipboard(app, CLIPFLAVOUR_TEXT, OSFILE_MODE_CREATE);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(TV_WriteFile(file, kText.data(), static_cast<uint32_t>(kText.size())), 1);
  TV_CloseFile(file);
  EXPECT_EQ(take(CLIPFLAVOUR_TEXT), kText);

  // Runs the main loop while it waits and returns a newly allocated string, or null if there is no
  // text; hence the g_free below.
  gchar *seen = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(seen, nullptr) << "GTK's own request for text";
  EXPECT_EQ(std::string(seen), kText);
  g_free(seen);

  std::atomic<bool> done = false;
  std::string other;
  std::thread client([&] {
    other = readAsAnotherClient();
    done = true;
  });
  runUntil([&] { return done.load(); });
  client.join();
  EXPECT_EQ(other, kText) << "a separate X client gets the text as UTF8_STRING";
}

TEST_F(GtkClipboardTest, TextOfAnotherOwnerIsRead) {
  // Starting with a picture and no text shows that the text read later comes from the new owner,
  // not from an earlier write.
  FileHandle *file = TV_OpenClipboard(app, CLIPFLAVOUR_PNG, OSFILE_MODE_CREATE);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(TV_WriteFile(file, "\x89PNG", 4), 1);
  TV_CloseFile(file);
  EXPECT_EQ(take(CLIPFLAVOUR_TEXT), "<none>") << "text from a picture alone";

  // Set through GTK directly, bypassing the app's own writer, so ownership of the selection
  // changes hands; -1 means the length runs to the terminating null.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kText.c_str(), -1);
  EXPECT_EQ(take(CLIPFLAVOUR_TEXT), kText);
  EXPECT_EQ(take(CLIPFLAVOUR_PNG), "<none>") << "the other owner replaced the picture";
}

}  // namespace
