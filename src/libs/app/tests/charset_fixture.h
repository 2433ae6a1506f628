// An application record whose character sets come from a CSets folder the
// test lays out, or from the CSets files of the source tree.
#ifndef TALVENOR_APP_TESTS_CHARSET_FIXTURE_H
#define TALVENOR_APP_TESTS_CHARSET_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"

// Gives each test a fresh application record and a temporary folder as its resources folder. SetUp
// makes an empty CSets folder there; a test first writes set files or switches the folder, then
// calls load, which hands the record to InitCharacterSets. The finders and setNames read the list
// that load leaves in the record.
class CharsetTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(app, nullptr);
    char pattern[] = "/tmp/talvenor-cset-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directory(root_ + "/CSets");
    useResources(root_);
  }

  void TearDown() override {
    freeapprecord(app);
    // With an error code passed in, a failed removal does not throw out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void useResources(const std::string &folder) {
    // The old string is released before its pointer is overwritten, or it would leak.
    OS_FreeMemory(app->resourcesfolder);
    app->resourcesfolder = TV_DuplicateString(app, folder.c_str());
  }

  void useSourceResources() { useResources(TALVENOR_SOURCE_RESOURCES); }

  void writeSetFile(const std::string &name, const std::string &content) {
    // Binary mode writes CR, LF and NUL bytes exactly as the test gives them.
    std::ofstream out(root_ + "/CSets/" + name, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << name;
  }

  int32_t load() { return InitCharacterSets(app); }

  CharacterSetTable *find(const char *name) { return TV_FindCharacterSet(app, name); }
  CharacterSetTable *set(int32_t number) { return TV_FindCharacterSet(app, CSET_NAMENUMBER(number)); }

  // The names of the sets in list order.
  std::vector<std::string> setNames() {
    std::vector<std::string> names;
    for (void *node = TV_FirstNode(app->charactersets); node; node = TV_NextNode(node))
      names.emplace_back(static_cast<CharacterSetTable *>(node)->name);
    return names;
  }

  const std::string &root() const { return root_; }

  apphandle app = createapprecord();

 private:
  std::string root_;
};

#endif
