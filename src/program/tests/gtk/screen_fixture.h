// What the program's GTK tests share: the program started on the private
// Xvfb as it starts on a desktop (its settings in the test's own folder, the
// first-run set-up answered), a loop that runs until a condition holds,
// screenshots saved into the build tree and read back, and the page a
// document window shows drawn again by the page walk on a bitmap output at
// the window's zoom, offset and resolution, to compare the two.
#ifndef VELLUMET_TESTS_GTK_SCREEN_FIXTURE_H
#define VELLUMET_TESTS_GTK_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../libs/app/tests/gtk/gtk_fixture.h"
#include "TalvenorDisp.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "print/print.h"
#include "shell/shell.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace screen {

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

// A view's pixels, 0xRRGGBB, rows from the top, and where the page lies
// in them: left, top, right and bottom (exclusive).
struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> values;
  std::array<int32_t, 4> page{};
  uint32_t at(int32_t x, int32_t y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Whether two rectangles share a pixel: controls laid out side by side
// must not.
inline bool overlapping(const host::Rect &a, const host::Rect &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether two colours differ by more than `limit` in any channel.
inline bool differ(uint32_t a, uint32_t b, int limit) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > limit) return true;
  return false;
}

// What one requester showed: its content's size, and each control by id
// as the desktop placed it.
struct Layout {
  bool onScreen = false;
  host::Size size{};
  std::map<uint16_t, driver::ControlState> controls;
};

// The faults of a layout: a control outside the window, one over another,
// a button or check box narrower than its title.
inline std::vector<std::string> faultsOf(const Layout &layout) {
  std::vector<std::string> faults;
  std::vector<std::pair<uint16_t, host::Rect>> placed;
  for (const auto &[id, state] : layout.controls) {
    if (!state.visible) continue;
    const host::Rect &r = state.placed;
    const std::string name = "control " + std::to_string(id);
    if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x + r.width > layout.size.width ||
        r.y + r.height > layout.size.height) {
      faults.push_back(name + " lies outside the window");
      continue;
    }
    const bool titled = state.kind == host::ControlKind::PushButton || state.kind == host::ControlKind::CheckBox;
    if (titled && r.width < state.natural.width) faults.push_back(name + " is cut off");
    for (const auto &[other, rect] : placed)
      if (overlapping(r, rect)) faults.push_back(name + " overlaps control " + std::to_string(other));
    placed.emplace_back(id, r);
  }
  return faults;
}

inline uint32_t rgbOf(const uint8_t color[3]) {
  return (uint32_t{color[0]} << 16) | (uint32_t{color[1]} << 8) | color[2];
}

// The pixels of the page inside the view, less the ruler bands, that
// differ clearly between the window and the page walk's drawing; `inked`
// counts the page walk's dark pixels there, so that two blank pages cannot
// pass for the same text.
struct Comparison {
  int64_t compared = 0, differing = 0, inked = 0, inkedOnScreen = 0;
};

inline Comparison compare(const Picture &picture, const Pixels &drawn, const std::array<int32_t, 4> &page,
                          const std::array<int32_t, 4> &bands) {
  Comparison c;
  const int32_t dx = page[0] - drawn.page[0], dy = page[1] - drawn.page[1];
  for (int32_t y = std::max(page[1], 0); y < std::min(page[3], picture.height()); ++y)
    for (int32_t x = std::max(page[0], 0); x < std::min(page[2], picture.width()); ++x) {
      if (y < bands[1] + bands[3] || x < bands[0] + bands[2]) continue;
      const int32_t bx = x - dx, by = y - dy;
      if (bx < 0 || by < 0 || bx >= drawn.width || by >= drawn.height) continue;
      const uint32_t screen = picture.pixel(x, y), walked = drawn.at(bx, by);
      ++c.compared;
      c.differing += differ(screen, walked, 32);
      c.inked += !differ(walked, 0x000000, 128);
      c.inkedOnScreen += !differ(screen, 0x000000, 128);
    }
  return c;
}

class ScreenTest : public ProgramTest {
 protected:
  // The program on the display; the GTK tests skip where no X display
  // lets the GTK backend start.
  void SetUp() override {
    SettingsFolder::SetUp();
    // Set up already: the first-run questions are not asked.
    const std::string settings = preferencesFile("Vellumet5");
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    std::ofstream(settings) << PREFERENCEFILE_HEADER << "\nINSTALLED TRUE\n" << settingsLines();
    beforeStart();
    ASSERT_NE(VLM_TestStartProgramOnDisplay(0, nullptr), nullptr);
    if (host::ActiveBackend() != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend did not start";
    // On the display a file dialog waits for a person: one that a test did
    // not expect (a redraw looking for a linked file, say) would hold its
    // run loop for ever. It fails the test and is cancelled instead.
    driver::SetFileDialogAnswerer(unexpectedFileDialog, nullptr);
  }

  static host::FileDialogAnswer unexpectedFileDialog(const host::FileDialogRequest &request, void *) {
    ADD_FAILURE() << "a file dialog no test answers: \"" << request.title << "\" in \"" << request.folder << "\"";
    return {};
  }

  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  // Lines of the settings file the program starts with, after INSTALLED.
  virtual std::string settingsLines() const { return ""; }

  // A window on a document of one empty page, shown, with the menu bar.
  DWindow *emptyWindow() {
    Document *document = VLM_TestCreateDocument(1, 0);
    DWindow *window = document ? VLM_TestOpenDWindow(document, 500, 400, 1000) : nullptr;
    if (!window) return nullptr;
    TV_RevealWindow(window->window);
    runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); });
    return window;
  }

  // Runs the loop until `done` holds, for at most `limitMs` of real time.
  static bool runUntil(std::function<bool()> done, int32_t limitMs = 5000) {
    return driver::RunUntil([](void *data) { return (*static_cast<std::function<bool()> *>(data))(); }, &done, limitMs);
  }

  // The loop served until nothing is pending, then a little longer for the
  // X server to show what was drawn.
  static void settle() {
    driver::RunUntilIdle();
    driver::AdvanceClock(150);
    driver::RunUntilIdle();
  }

  // The user chooses the item `id` of the bar's menu `title` in the
  // window (its sub-item `sub` when given), as GTK shows it.
  static bool choose(DWindow *window, int32_t title, int32_t id, int32_t sub = MENU_NONE) {
    void *menu = nullptr;
    int32_t position = 0;
    if (!find_menu_item(vlmApp, MENUBAR_MAIN, title, id, sub, &menu, &position)) return false;
    if (!driver::ChooseMenuBarItem(hostOf(window->window), static_cast<host::Menu *>(menu), position - 1)) return false;
    settle();
    return true;
  }

  static host::Window *hostOf(const WindowHandle *window) {
    return window ? static_cast<host::Window *>(window->hostwindow) : nullptr;
  }

  // The requester on the screen, settled, and its controls as placed.
  static Layout layoutOf(WindowHandle *requester) {
    Layout layout;
    layout.onScreen = runUntil([requester] { return driver::WindowOnScreen(hostOf(requester)); });
    settle();
    layout.size = host::WindowContentSize(hostOf(requester));
    for (uint16_t id = 1; id < 100; ++id) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      if (!control) continue;
      auto *view = static_cast<host::View *>(control->view);
      driver::ControlState state;
      // Drawn areas and lists are views, not controls: their frames.
      if (!driver::ReadControl(view, state)) state.placed = host::ViewFrame(view);
      layout.controls[id] = state;
    }
    return layout;
  }

  // On the screen, of a size a desktop shows whole, with at least `least`
  // controls and no fault.
  static void expectUsable(const Layout &layout, const char *name, size_t least) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(layout.onScreen);
    EXPECT_GE(layout.controls.size(), least) << "the controls are read";
    EXPECT_GE(layout.size.width, 150);
    EXPECT_LE(layout.size.width, 1200);
    EXPECT_LE(layout.size.height, 900);
    for (const std::string &fault : faultsOf(layout)) ADD_FAILURE() << fault;
  }

  // A window's content saved under `name` in the build tree's screenshot
  // folder and read back; NULL when nothing could be saved.
  static std::unique_ptr<Picture> shot(const WindowHandle *window, const std::string &name) {
    const std::filesystem::path folder = TALVENOR_TEST_OUTPUT;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / name;
    std::filesystem::remove(file);
    if (!driver::SnapshotWindow(hostOf(window), file.c_str())) return nullptr;
    auto picture = std::make_unique<Picture>(file);
    return picture->valid() ? std::move(picture) : nullptr;
  }

  // A new document with one text frame on its first page, opened in a
  // window of `width` x `height` pixels at `scale` percent, as a STARTUP
  // script would make it; the window, or NULL with the failing line noted.
  DWindow *documentWithText(const std::string &name, int32_t width, int32_t height, int32_t scale) {
    const std::string lines[] = {
        "NewDocument " + name,
        "NewMasterPage Default 8.5i 11i SINGLE PORTRAIT",
    };
    for (const std::string &line : lines)
      if (run(line) != 1) return failed(line);
    if (run("DrawColumn 1i 1i 7.5i 10i PAGE 1") != 1) return failed("DrawColumn");
    const std::string frame = std::to_string(resultInt());
    for (const std::string &line :
         {"SelectText INOBJECT " + frame, std::string("SetFont \"DejaVu Sans\""), std::string("SetTypeSize 18pt"),
          std::string("Insert \"" + std::string(kText) + "\""),
          "OpenWindow " + name + " SCALE " + std::to_string(scale),
          "SetWindowPos SIZE " + std::to_string(width) + " " + std::to_string(height), std::string("DisplayGrid HIDE"),
          std::string("DisplayGuides HIDE")})
      if (run(line) != 1) return failed(line);
    return CurDWindow;
  }

  // The window's page drawn by the page walk, as the window draws it but
  // on a bitmap output: the same zoom, view offset and resolution, the
  // same display flags, paper white.
  static Pixels pageWalk(DWindow *window) {
    Pixels pixels;
    TVD_Bitmap *target =
        TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, window->viewwidth, window->viewheight, 24, BMATTR_XResolution,
                         window->resolutionx, BMATTR_YResolution, window->resolutiony, TAG_END);
    if (!target) return pixels;
    TVD_Output *output = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution,
                                        window->resolutionx, OUTATTR_YResolution, window->resolutiony, TAG_END);
    if (output) {
      allocatePens(output, window);
      if (TVD_BeginTileOutput(output, BRKTAG_Left, -window->visible.left, BRKTAG_Top, -window->visible.top,
                              BRKTAG_ScaleX, window->zoom, BRKTAG_ScaleY, window->zoom, TAG_END) &&
          TVD_BeginStripOutput(output)) {
        TVD_SetOutputAttr(output, OUTATTR_DisplayFlags, gd->viewflags, TAG_END);
        const std::array<int32_t, 4> page = pageIn(output, window->currentpage);
        print_mpg(output, window->layoutelement, window->firstpage, window->lastpage, 0);
        recursive_printpage(output, window->toppage, window->toppage, nullptr);
        print_mpg(output, window->layoutelement, window->firstpage, window->lastpage, 1);
        TVD_EndStripOutput(output, nullptr);
        TVD_EndTileOutput(output);
        pixels = read(target, window->viewwidth, window->viewheight);
        pixels.page = page;
      }
      TVD_CloseOutput(output);
    }
    TVD_FreeBitmap(target);
    return pixels;
  }

  // The page rectangle of the window in view pixels: left, top, right and
  // bottom (exclusive).
  static std::array<int32_t, 4> pageInView(DWindow *window) {
    VLM_SetDWindowTM2D(window);
    return pageIn(window->output, window->currentpage);
  }

  // The window's view, saved under `name`, shows its page as the page walk
  // draws it: at most 0.5 % of the page's pixels in the view (the ruler
  // bands left out) differ by more than 32 of 255, and both show the text.
  // The page walked is the window's own, or that of `walked`, a window of
  // the same size and zoom (on the document saved and opened again).
  void expectPageWalk(DWindow *window, const std::string &name, DWindow *walked = nullptr) {
    VLM_DamageDWindow(window);
    settle();
    const auto picture = shot(window->window, name + ".png");
    ASSERT_NE(picture, nullptr) << name;
    const std::array<int32_t, 4> page = pageInView(window);
    const Pixels drawn = pageWalk(walked ? walked : window);
    ASSERT_EQ(drawn.width, window->viewwidth) << name;
    save(drawn, name + "_pagewalk.png");
    int16_t rx = 0, ry = 0;
    VLM_GetRulerOffset(window, &rx, &ry);
    const bool rulers = window->flags & DWFLAG_RULERS;
    const std::array<int32_t, 4> bands{rx, ry, rulers ? gd->rulerwidth : 0, rulers ? gd->rulerheight : 0};
    const Comparison c = compare(*picture, drawn, page, bands);
    ASSERT_GT(c.compared, 100000) << name << ": most of the page is in the view";
    EXPECT_GT(c.inked, 500) << name << ": the page walk draws the text";
    EXPECT_GT(c.inkedOnScreen, 500) << name << ": the window shows the text";
    EXPECT_LE(c.differing * 1000, c.compared * 5)
        << name << ": " << c.differing << " of " << c.compared << " pixels differ by more than 32 of 255";
  }

  // The pixels saved as a PNG file beside the screenshots, to look at
  // beside them.
  static void save(const Pixels &pixels, const std::string &name) {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels.width, pixels.height);
    cairo_surface_flush(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < pixels.height; ++y)
      for (int32_t x = 0; x < pixels.width; ++x)
        reinterpret_cast<uint32_t *>(data + static_cast<ptrdiff_t>(y) * stride)[x] = pixels.at(x, y);
    cairo_surface_mark_dirty(surface);
    const std::filesystem::path folder = TALVENOR_TEST_OUTPUT;
    std::filesystem::create_directories(folder);
    cairo_surface_write_to_png(surface, (folder / name).c_str());
    cairo_surface_destroy(surface);
  }

  static constexpr const char *kText =
      "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
      "Sphinx of black quartz, judge my vow. How vexingly quick daft zebras jump!";

 private:
  static std::array<int32_t, 4> pageIn(TVD_Output *output, void *page) {
    CBBox rect{};
    VLM_GetPageDimensions(page, &rect);
    int32_t from[2] = {0, 0}, to[2] = {0, 0};
    TVD_ApplyTM2D(output, from, rect.left, rect.top);
    TVD_ApplyTM2D(output, to, rect.right, rect.bottom);
    return {from[0], from[1], to[0], to[1]};
  }

  DWindow *failed(const std::string &line) {
    ADD_FAILURE() << line << ": error " << error() << " " << errorText();
    return nullptr;
  }

  static void allocatePens(TVD_Output *output, DWindow *window) {
    TVD_ClearPens(output);
    for (void *object = TV_FirstNode(get_obhlisthandle(window->toppage)); object; object = TV_NextNode(object))
      VLM_ObjectEvent(static_cast<Object *>(object), OBJEVENT_ALLOCPENS, OBJTAG_Output, output, TAG_END);
    TVD_AllocatePens(output);
  }

  static Pixels read(TVD_Bitmap *bitmap, int32_t width, int32_t height) {
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.values.resize(static_cast<size_t>(pixels.width) * pixels.height);
    for (int32_t y = 0; y < pixels.height; ++y)
      TVD_ReadBitmapRow(bitmap, 0, static_cast<uint16_t>(y), static_cast<uint16_t>(pixels.width),
                        pixels.values.data() + static_cast<size_t>(y) * pixels.width);
    return pixels;
  }
};

}  // namespace screen

#endif
