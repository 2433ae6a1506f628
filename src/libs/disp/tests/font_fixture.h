// What the font catalogue's tests share: the Debian font folders and the
// generated fixtures, a display started without the system's font folders,
// folders of the test's own, and readers of the catalogue.
#ifndef TALVENOR_DISP_TESTS_FONT_FIXTURE_H
#define TALVENOR_DISP_TESTS_FONT_FIXTURE_H

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "disp_fixture.h"

namespace fonttest {

namespace fs = std::filesystem;

inline const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";  // fonts-dejavu-core and -extra
inline const fs::path kType1 = "/usr/share/fonts/type1/urw-base35";  // fonts-urw-base35
inline const fs::path kOpenType = "/usr/share/fonts/opentype/urw-base35";
inline const fs::path kFixtures = TALVENOR_FONT_FIXTURES;  // scripts/gen-font-fixtures.py

// The catalogue, or any list of entries, in its order.
inline std::vector<TVD_FontEntry *> entriesOf(List *list) {
  std::vector<TVD_FontEntry *> entries;
  for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node))
    entries.push_back(static_cast<TVD_FontEntry *>(node));
  return entries;
}

inline std::vector<std::string> namesOf(List *list) {
  std::vector<std::string> names;
  for (TVD_FontEntry *entry : entriesOf(list)) names.emplace_back(entry->name);
  return names;
}

// Sets a file's modification time to a whole minute `minutes` after 2001,
// so that its stamp differs from any other the test made.
inline void stampFile(const fs::path &file, int minutes) {
  const timespec times[2] = {{978307200 + minutes * 60, 0}, {978307200 + minutes * 60, 0}};
  utimensat(AT_FDCWD, file.c_str(), times, 0);
}

inline void writeFile(const fs::path &file, const std::string &bytes) {
  FILE *out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr) << file;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

inline std::string readFile(const fs::path &file) {
  std::string bytes;
  if (FILE *in = std::fopen(file.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    std::fclose(in);
  }
  return bytes;
}

// Runs `work` and answers what it wrote to the debug output.
template <class Work>
std::string debugOutput(Work work) {
  testing::internal::CaptureStdout();
  work();
  return testing::internal::GetCapturedStdout();
}

inline size_t countOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

inline size_t linesStartingWith(const std::string &text, const std::string &start) {
  return (text.rfind(start, 0) == 0 ? 1 : 0) + countOf(text, "\n" + start);
}

// A display on the test's own resources, without the system's font folders,
// with a scratch folder for font folders and cache files of the test's own.
class FontTest : public DisplayTest {
 protected:
  using DisplayTest::DisplayTest;

  void SetUp() override {
    DisplayTest::SetUp();
    char pattern[] = "/tmp/talvenor-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
  }
  void TearDown() override {
    DisplayTest::TearDown();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }

  // Reads a folder as a user folder, as the font setup does.
  TVD_FontPath *addFolder(const fs::path &folder, int32_t mode = TVD_RESCAN_ALL) {
    TVD_FontPath *path = fontpath_add(display, folder.c_str(), TVD_FONTPATH_USER);
    if (path) fontpath_update(display, path, mode);
    fontentry_update(display);
    return path;
  }

  // A folder of the scratch folder holding copies of `files`.
  fs::path folderOf(const std::string &name, const std::vector<fs::path> &files) {
    const fs::path folder = scratch / name;
    fs::create_directories(folder);
    for (const fs::path &file : files)
      fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
    return folder;
  }

  TVD_FontEntry *byFile(const fs::path &file, uint16_t faceindex = 0) const {
    for (TVD_FontEntry *entry : entriesOf(display->fonts))
      if (file == entry->fontfile && entry->faceindex == faceindex) return entry;
    return nullptr;
  }

  // An entry made by hand, as the cache reader makes them.
  TVD_FontEntry *handMade(const char *family, const char *name, int32_t weight, int32_t slant = 0,
                          int32_t width = 100) {
    TVD_FontEntry *entry = fontentry_create(display);
    TV_strcpy(entry->family, family);
    TV_strcpy(entry->name, name);
    entry->weight = weight;
    entry->slant = slant;
    entry->width = width;
    return entry;
  }

  fs::path scratch;
};

// Skips a test whose Debian font package is missing.
#define REQUIRE_FOLDER(folder) \
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << (folder) << " is missing: install scripts/packages.txt"

}  // namespace fonttest

#endif
