// A font of the system for the tests that draw or list glyphs: copied into
// a font folder of the test's own and scanned there, so that no test reads
// a font cache or the system's font folders. Nimbus Roman comes with
// Debian's fonts-urw-base35 (scripts/packages.txt); a test skips, saying
// so, where it is not installed.
#ifndef VELLUMET_TESTS_TESTFONT_H
#define VELLUMET_TESTS_TESTFONT_H

#include <filesystem>
#include <string>
#include <system_error>

#include "common/common.h"
#include "common/global.h"
#include "requester_fixture.h"

inline const std::filesystem::path kNimbusRoman = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";

// The font's name as the display lists it once its file is copied into
// `folder` and the folder scanned; empty when the file is missing or the
// display does not list it.
inline std::string addTestFont(const std::filesystem::path &folder,
                               const std::filesystem::path &source = kNimbusRoman) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!gd || !gd->display || !fs::exists(source, error)) return {};
  fs::create_directories(folder, error);
  fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, error);
  if (error) return {};
  TVD_FontPath *fonts = fontpath_add(gd->display, folder.c_str(), TVD_FONTPATH_USER);
  if (!fonts) return {};
  fontpath_update(gd->display, fonts, TVD_RESCAN_ALL);
  fontentry_update(gd->display);
  for (void *node = TV_FirstNode(gd->display->fonts); node; node = TV_NextNode(node)) {
    const auto *entry = static_cast<TVD_FontEntry *>(node);
    if (fs::path(entry->fontfile).filename() == source.filename()) return entry->name;
  }
  return {};
}

// The character selector answered as a user answers it: closed without a
// choice when `cell` is negative, else the favourites shown and the glyph in
// that cell of their first row clicked, then OK.
inline void pickFavouriteCell(WindowHandle *selector, int32_t cell) {
  namespace host = talvenor::host;
  namespace driver = talvenor::host::test;
  if (cell < 0) {
    clickRequesterControl(selector, 2);
    return;
  }
  ASSERT_TRUE(choosePopupItem(selector, 30, 1)) << "the favourites";
  uint16_t xdpi = 72, ydpi = 72;
  VLM_GetRDPI(selector, &xdpi, &ydpi);
  auto *view = static_cast<host::View *>(requesterControl(selector, 11)->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + 2 + cell * (xdpi / 4) + xdpi / 8, frame.y + 2 + ydpi / 8,
                host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
  clickRequesterControl(selector, 1);
}

#endif
