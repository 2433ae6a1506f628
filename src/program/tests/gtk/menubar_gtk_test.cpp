// The menu bar of a document window as GTK shows it: File › New and File ›
// Open of a saved file open windows that show their pages as the page walk
// draws them, and Help › About shows the About box in the screen's pens.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "common/global.h"
#include "screen_fixture.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

class GtkMenuBar : public ScreenTest {};

// Gives the same answer whatever the dialog asks for: the single path in the string that data
// points to, which must therefore live as long as the answerer is set.
host::FileDialogAnswer chooseFile(const host::FileDialogRequest &, void *data) {
  return {true, {*static_cast<std::string *>(data)}};
}

TEST_F(GtkMenuBar, FileNewAndFileOpenOfASavedFileShowTheirPages) {
  // Both the save and the later load go through this filter, so without it the test is skipped and
  // not failed.
  if (!TV_QueryModule(gd->filtermodules, "iff-doc", MODCMD_Load))
    GTEST_SKIP() << "the native document filter is not in the run tree";
  const std::string file = path("saved.vlm");
  ASSERT_NE(documentWithText("Saved", 700, 600, 75), nullptr);
  ASSERT_EQ(run("SaveDocument FILE \"" + file + "\" FILTER iff-doc FORCE NOSTATUS"), 1) << errorText();
  // The saved document is closed first, so that File › Open has to bring it back from the file and
  // the count below starts without it.
  ASSERT_EQ(run("CloseDocument FORCE"), 1) << errorText();
  ASSERT_TRUE(std::filesystem::exists(file));

  DWindow *first = emptyWindow();
  ASSERT_NE(first, nullptr);
  // Counted with the first window already open. If it is 1, New must make it 2 and Open must make
  // it 3.
  const int32_t documents = TV_CountNodes(gd->documents);
  ASSERT_TRUE(choose(first, 100, 101)) << "File › New";
  EXPECT_EQ(TV_CountNodes(gd->documents), documents + 1);
  // The new window is found as the current one, so the test also relies on the menu command making
  // its window current.
  DWindow *made = CurDWindow;
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, first);
  EXPECT_EQ(made->pagenumber, 1);
  EXPECT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(made->window)); })) << "the new window is shown";

  // A copy that is not const, because the answerer takes its data as a plain void pointer.
  std::string chosen = file;
  driver::SetFileDialogAnswerer(chooseFile, &chosen);
  ASSERT_TRUE(choose(made, 100, 102)) << "File › Open";
  driver::SetFileDialogAnswerer(nullptr, nullptr);
  // Two more than at the start: Open adds a document and leaves the untouched new one in place.
  ASSERT_EQ(TV_CountNodes(gd->documents), documents + 2) << errorText();
  DWindow *opened = CurDWindow;
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, made);
  // A document without a file has a null path, from which a std::string must not be built, so it
  // is compared as empty text.
  EXPECT_EQ(std::string(opened->document->le.filepath ? opened->document->le.filepath : ""), file);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(opened->window)); }));
  expectPageWalk(opened, "menubar_opened");
}

// What the About box showed: its id and the colours of its picture.
struct AboutSeen {
  // Counts the hook's calls, so that the test can tell one box from none or several.
  int32_t times = 0;
  uint16_t id = 0;
  std::set<uint32_t> colours;
};

// Once the box is on the screen, the picture's pixels (control 20) are
// read from the screen and the box is closed with its button.
void readAbout(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<AboutSeen *>(data);
  ++seen.times;
  seen.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  auto *window = static_cast<host::Window *>(requester->hostwindow);
  driver::RunUntil([](void *shown) { return host::IsWindowVisible(static_cast<host::Window *>(shown)); }, window, 5000);
  driver::RunUntilIdle();
  driver::AdvanceClock(150);
  auto *root = static_cast<CtrlHandle *>(requester->maintree);
  // Without the area, or with a picture that can't be read back, the set stays empty and the
  // test's check on the number of colours fails.
  if (CtrlHandle *area = getcontrol(root, 20)) {
    auto *view = static_cast<host::View *>(area->view);
    const host::Rect frame = host::ViewFrame(view);
    const std::filesystem::path shot = std::filesystem::path(TALVENOR_TEST_OUTPUT) / "about.png";
    driver::SnapshotWindow(window, shot.c_str());
    const Picture picture(shot);
    // Every third pixel in each direction is enough to collect the colours: a 90 by 60 area gives
    // 30 times 20, or 600, samples. The far edges are cut to the picture's size.
    if (picture.valid())
      for (int32_t y = frame.y; y < std::min(frame.y + frame.height, picture.height()); y += 3)
        for (int32_t x = frame.x; x < std::min(frame.x + frame.width, picture.width()); x += 3)
          seen.colours.insert(picture.pixel(x, y));
  }
  if (CtrlHandle *close = getcontrol(root, 1)) {
    auto *view = static_cast<host::View *>(close->view);
    const host::Rect frame = host::ViewFrame(view);
    driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary,
                  1, 0);
  }
}

TEST_F(GtkMenuBar, HelpAboutShowsThePictureInThePensOfTheScreen) {
  // The pens by screen depth: 4 or more, 3, 2, then 0 or 1.
  const uint32_t pens[4][8] = {
      {0x000000, 0x0000FF, 0x00A000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0x303030, 0xFFFF40},
      {0x000000, 0x0000FF, 0x00A000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0x000000, 0xFFFF00},
      {0x000000, 0x0000FF, 0xA0A0A0, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFFFF},
      {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF},
  };
  const auto depth = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ScreenDepth));
  // A depth of 24 takes the first row and 3 the second; 0 and 1 both fall through to the last.
  const uint32_t *expected = pens[depth >= 4 ? 0 : depth == 3 ? 1 : depth == 2 ? 2 : 3];
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  AboutSeen seen;
  TV_TestSetRequesterHook(readAbout, &seen);
  // The result is kept and asserted only after the hook is cleared, because a failed assertion
  // leaves the test at once and the hook points to a local.
  const bool chosen = choose(window, 800, 820);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(seen.times, 1);
  EXPECT_EQ(seen.id, REQ_STARTUP);
  EXPECT_GE(seen.colours.size(), 4u) << "the picture is drawn";
  // The match is exact, so a single blended shade among the samples fails. The reverse is not
  // asked: a pen may be missing from the picture.
  for (uint32_t colour : seen.colours)
    EXPECT_NE(std::find(expected, expected + 8, colour), expected + 8) << std::hex << colour;
}

}  // namespace
