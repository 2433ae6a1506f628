// The floating palettes as GTK shows them: opened where their preference
// lines put them, laid out without overlaps, every control showing itself,
// and driven through the X server: the toolbox's buttons choose the tool,
// the script palette's record button records, the navigator steps through
// its tips.
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/global.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
using talvenor::vlm::windows::editpaletteWindow;
using talvenor::vlm::windows::maintoolboxWindow;
using talvenor::vlm::windows::navigatorWindow;
using talvenor::vlm::windows::scriptpaletteWindow;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The program started with the palettes' lines.
class PaletteLines : public ScreenTest {
 protected:
  std::string settingsLines() const override {
    return "MAINTOOLBOX SHOW VBLOCK AT 20 700\n"
           "EDITPALETTE SHOW AT 1000 60\n"
           "SCRIPTPALETTE SHOW AT 1000 700\n";
  }
};

class GtkPalettes : public PaletteLines {
 protected:
  // The palettes shown where the lines said and placed there again, the
  // navigator beside them, clear of the test's document windows in the top
  // left corner.
  void SetUp() override {
    PaletteLines::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    settle();
    update_navigator(0);
    ASSERT_TRUE(runUntil([] { return navigatorWindow() != nullptr; })) << "no window open: the navigator shows";
    for (const auto &[window, left, top] :
         {std::tuple{maintoolboxWindow(), 20, 700}, std::tuple{editpaletteWindow(), 1000, 60},
          std::tuple{scriptpaletteWindow(), 1000, 700}, std::tuple{navigatorWindow(), 1400, 60}}) {
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window)); }));
      TV_SetReqWinAttr(window, WINATTR_Left, left, WINATTR_Top, top, TAG_END);
      runUntil([&] { return host::WindowFrame(hostOf(window)).left == left; });
    }
    settle();
  }

  // A control's frame in its window's content.
  static host::Rect frameOf(WindowHandle *window, uint16_t id) {
    const CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(window->maintree), id);
    return control ? host::ViewFrame(static_cast<host::View *>(control->view)) : host::Rect{};
  }

  // The user clicks the middle of a control, through the X server.
  static void click(WindowHandle *window, uint16_t id) {
    const host::Rect frame = frameOf(window, id);
    driver::Click(hostOf(window), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
    settle();
  }

  static std::string text(WindowHandle *window, uint16_t id) {
    const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(window, id, CTRLATTR_String));
    return shown ? shown : "";
  }
};

bool overlap(const host::Bounds &a, const host::Bounds &b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The palettes open from their lines, each on the screen; moved apart,
// none covers another and every control shows itself.
TEST_F(GtkPalettes, OpenFromTheirLinesAndShowEveryControl) {
  EXPECT_EQ(gd->toolboxlayout & 0xFu, 2u) << "the toolbox in vertical blocks, as its line says";
  struct Shown {
    const char *name;
    WindowHandle *window;
  };
  const Shown palettes[] = {{"palette_toolbox.png", maintoolboxWindow()},
                            {"palette_edit.png", editpaletteWindow()},
                            {"palette_script.png", scriptpaletteWindow()},
                            {"palette_navigator.png", navigatorWindow()}};
  std::vector<host::Bounds> frames;
  for (const Shown &palette : palettes) {
    ASSERT_NE(palette.window, nullptr) << palette.name;
    EXPECT_TRUE(driver::WindowOnScreen(hostOf(palette.window))) << palette.name;
    const host::Bounds frame = host::WindowFrame(hostOf(palette.window));
    for (const host::Bounds &other : frames) EXPECT_FALSE(overlap(frame, other)) << palette.name << " covers another";
    frames.push_back(frame);
    EXPECT_GT(checkedScreenshot(palette.window, palette.name), 0u) << palette.name;
  }
}

// Opened where their lines put them, not centred as a requester given no
// place is.
TEST_F(PaletteLines, OpenWhereTheirLinesPutThem) {
  settle();
  for (const auto &[window, left, top] :
       {std::tuple{maintoolboxWindow(), 20, 700}, std::tuple{editpaletteWindow(), 1000, 60},
        std::tuple{scriptpaletteWindow(), 1000, 700}}) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window)); }));
    const host::Bounds frame = host::WindowFrame(hostOf(window));
    EXPECT_EQ(frame.left, left);
    EXPECT_EQ(frame.top, top);
  }
}

TEST_F(GtkPalettes, AToolboxButtonClickedOnTheScreenChoosesTheTool) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  WindowHandle *toolbox = maintoolboxWindow();
  ASSERT_NE(toolbox, nullptr);
  refresh_maintoolbox();
  settle();
  ASSERT_EQ(TV_GetReqObjAttr(toolbox, 1, CTRLATTR_Disabled), 0u) << "with a window the buttons are enabled";
  click(toolbox, 1);
  EXPECT_TRUE(runUntil([&] { return window->toolmode == TOOL_TEXT; })) << "button 1 is the text tool";
  EXPECT_EQ(TV_GetReqObjAttr(toolbox, 1, CTRLATTR_State), 1u) << "and shows itself chosen";
}

// Every button and fly-out of the toolbox shows its icon: dark pixels inside
// the frame, where a bare button is its light face alone.
TEST_F(GtkPalettes, EveryToolboxButtonShowsItsIcon) {
  ASSERT_NE(emptyWindow(), nullptr);
  WindowHandle *toolbox = maintoolboxWindow();
  ASSERT_NE(toolbox, nullptr);
  refresh_maintoolbox();
  // The pointer away from the toolbox, so that no button's tip covers others.
  driver::MoveMouse(hostOf(scriptpaletteWindow()), 5, 5, 0);
  settle();
  const auto picture = shot(toolbox, "palette_toolbox_icons.png");
  ASSERT_NE(picture, nullptr);
  const auto brightness = [](uint32_t rgb) {
    return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF);
  };
  for (const uint16_t id : {1, 2, 3, 4, 21, 22, 23, 24, 25, 26, 27}) {
    const host::Rect frame = frameOf(toolbox, id);
    ASSERT_GT(frame.width, 10) << "button " << id;
    ASSERT_GT(frame.height, 10) << "button " << id;
    int dark = 0;
    for (int y = frame.y + 4; y < frame.y + frame.height - 4; ++y)
      for (int x = frame.x + 4; x < frame.x + frame.width - 4; ++x)
        if (brightness(picture->pixel(x, y)) < 300) ++dark;
    EXPECT_GE(dark, 4) << "button " << id << " shows no icon" << frame.x << "," << frame.y << " " << frame.width << "x"
                       << frame.height;
  }
}

// The several-objects page shows its lock, constrain and print toggles by
// their icons, each fitting its toggle, the lock's icon saying locked.
TEST_F(GtkPalettes, TheSeveralObjectsTogglesShowTheirIcons) {
  ASSERT_NE(emptyWindow(), nullptr);
  ASSERT_EQ(run("DrawBox 1i 1i 2i 2i"), 1);
  ASSERT_EQ(run("DrawBox 3i 2i 4i 4i"), 1);
  ASSERT_EQ(run("SelectObject ALL"), 1);
  ASSERT_EQ(run("Lock"), 1);
  refresh_editpalette();
  settle();
  WindowHandle *edit = editpaletteWindow();
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(talvenor::vlm::windows::editpalettePage(), 3031);
  // The page is wider than the palette was: the palette grows, so it is
  // moved to the screen's left edge for all of it to show.
  TV_SetReqWinAttr(edit, WINATTR_Left, 0, WINATTR_Top, 60, TAG_END);
  runUntil([&] { return host::WindowFrame(hostOf(edit)).left == 0; });
  for (int i = 0; i < 3; ++i) settle();
  const auto picture = shot(edit, "palette_several_objects.png");
  ASSERT_NE(picture, nullptr);
  for (const uint16_t id : {50, 51, 52}) {
    const CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(edit->maintree), id);
    driver::ControlState state;
    ASSERT_TRUE(control && driver::ReadControl(static_cast<host::View *>(control->view), state)) << id;
    EXPECT_TRUE(state.hasImage) << "toggle " << id << " shows an icon";
    EXPECT_GE(state.frame.width, state.natural.width) << id;
    EXPECT_GE(state.frame.height, state.natural.height) << id;
    int dark = 0;
    for (int y = state.frame.y; y < state.frame.y + state.frame.height; ++y)
      for (int x = state.frame.x; x < state.frame.x + state.frame.width; ++x) {
        const uint32_t p = picture->pixel(x, y);
        dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200;
      }
    EXPECT_GE(dark, 20) << "toggle " << id << " draws its icon";
  }
  EXPECT_EQ(TV_GetReqObjAttr(edit, 50, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 120)));
  ASSERT_EQ(run("Unlock"), 1);
}

// The text object's and the picture's pages of the edit palette, and the
// picture's crop page, as the desktop lays them out: every control inside
// the palette and clear of the others, each field showing its value.
TEST_F(GtkPalettes, TheTextObjectAndPicturePagesShowTheirFields) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  WindowHandle *edit = editpaletteWindow();
  ASSERT_NE(edit, nullptr);
  const auto showPage = [&](const char *name, uint16_t page, std::vector<uint16_t> fields) {
    SCOPED_TRACE(name);
    refresh_editpalette();
    settle();
    ASSERT_EQ(talvenor::vlm::windows::editpalettePage(), page);
    // The pages are wider than the palette was: it is moved below the
    // others, clear of the document window, for all of it to show.
    TV_SetReqWinAttr(edit, WINATTR_Left, 900, WINATTR_Top, 1200, TAG_END);
    runUntil([&] { return host::WindowFrame(hostOf(edit)).left == 900; });
    for (int i = 0; i < 3; ++i) settle();
    EXPECT_GT(checkedScreenshot(edit, name), 0u);
    const auto picture = shot(edit, std::string("shown_") + name);
    ASSERT_NE(picture, nullptr);
    for (const uint16_t id : fields) {
      const host::Rect frame = frameOf(edit, id);
      ASSERT_GT(frame.width, 0) << id;
      EXPECT_LE(frame.x + frame.width, picture->width()) << id << " lies inside the palette";
      EXPECT_FALSE(text(edit, id).empty()) << id;
      int dark = 0;
      for (int y = frame.y; y < frame.y + frame.height; ++y)
        for (int x = frame.x; x < frame.x + frame.width; ++x) {
          const uint32_t p = picture->pixel(x, y);
          dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200;
        }
      EXPECT_GE(dark, 10) << "field " << id << " draws " << text(edit, id);
    }
  };
  ASSERT_EQ(run("DrawTextObj 1i 1i TEXTMORPH BETWEEN"), 1);
  ASSERT_EQ(run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 1 0 MOVETO 0 1 LINETO 1 1 POSITION 1i 1i 3i 2i"), 1);
  showPage("palette_textobj.png", 3031, {10, 12, 14, 16, 18, 20, 40});
  EXPECT_EQ(TV_GetReqObjAttr(edit, 53, CTRLATTR_Hidden), 0u) << "the effect button";

  // A linked picture whose file is not there: the pages need no pixels,
  // and the search for the file is cancelled.
  driver::SetFileDialogAnswerer([](const host::FileDialogRequest &, void *) { return host::FileDialogAnswer{}; },
                                nullptr);
  ASSERT_EQ(run("DrawPicture 3i 1i 5i 2i CONTENTSCALE 50 50"), 1);
  showPage("palette_picture.png", 3031, {10, 12, 14, 16, 18, 20, 40});
  EXPECT_EQ(TV_GetReqObjAttr(edit, 53, CTRLATTR_Disabled), 0u) << "the effect button";
  window->toolmode = window->mousemode = TOOL_CROP;
  showPage("palette_picture_crop.png", 3058, {10, 12, 14, 16, 18, 20, 32, 34, 42, 44});
  window->toolmode = window->mousemode = TOOL_OBJECT;
  driver::SetFileDialogAnswerer(nullptr, nullptr);
}

// The edit palette's tool button fits what it shows: its title while no
// window is open, the tool's icon once one is.
TEST_F(GtkPalettes, TheEditPalettesToolButtonFitsItsTitleOrItsIcon) {
  WindowHandle *edit = editpaletteWindow();
  ASSERT_NE(edit, nullptr);
  const auto shown = [&] {
    const CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(edit->maintree), 5);
    driver::ControlState state;
    EXPECT_TRUE(control && driver::ReadControl(static_cast<host::View *>(control->view), state));
    return state;
  };
  refresh_editpalette();
  settle();
  driver::ControlState state = shown();
  EXPECT_FALSE(state.enabled) << "no window: the button is off";
  EXPECT_FALSE(state.hasImage);
  EXPECT_EQ(state.text, "Tool");
  EXPECT_GE(state.frame.width, state.natural.width) << "the title runs past the button";
  EXPECT_GE(state.frame.height, state.natural.height);

  ASSERT_NE(emptyWindow(), nullptr);
  refresh_editpalette();
  settle();
  state = shown();
  EXPECT_TRUE(state.enabled);
  EXPECT_TRUE(state.hasImage) << "the object tool's icon";
  EXPECT_GE(state.frame.width, state.natural.width) << "the icon runs past the button";
  EXPECT_GE(state.frame.height, state.natural.height);
}

TEST_F(GtkPalettes, TheRecordButtonRecordsAndTheNavigatorStepsThroughItsTips) {
  WindowHandle *scripts = scriptpaletteWindow();
  ASSERT_NE(scripts, nullptr);
  update_scriptpalette_buttons();
  settle();
  click(scripts, 3);
  EXPECT_TRUE(runUntil([] { return TV_GetAppAttr(vlmApp, APPATTR_RecordMacro) != 0; })) << "the record button";
  EXPECT_EQ(TV_GetReqObjAttr(scripts, 2, CTRLATTR_Disabled), 1u) << "play is disabled while recording";
  EXPECT_EQ(TV_GetReqObjAttr(scripts, 3, CTRLATTR_State), 1u) << "record shows itself on";
  EXPECT_GT(checkedScreenshot(scripts, "palette_script_recording.png"), 0u);
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);

  update_navigator(0);
  ASSERT_TRUE(runUntil([] { return navigatorWindow() != nullptr; }));
  WindowHandle *navigator = navigatorWindow();
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(navigator)); }));
  settle();
  // "k of n": the next tip is k + 1, after the last the first.
  const auto numbers = [&] {
    int k = 0, n = 0;
    std::sscanf(text(navigator, 36).c_str(), "%d of %d", &k, &n);
    return std::pair{k, n};
  };
  click(navigator, 24);
  const auto [k, n] = numbers();
  ASSERT_GT(n, 0) << "a tip is shown: " << text(navigator, 36) << " / " << text(navigator, 10);
  click(navigator, 24);
  EXPECT_EQ(numbers().first, k % n + 1) << "next from " << k << " of " << n;
  click(navigator, 23);
  EXPECT_EQ(numbers().first, k) << "and back";
}

}  // namespace
