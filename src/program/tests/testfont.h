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

#include "common/global.h"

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

#endif
