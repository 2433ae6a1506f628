// What the PostScript options' tests share: an application record with the
// built-in character sets, a private folder, and PPD files written there.
#ifndef TALVENOR_POSTSCRIPT_TESTS_PPD_FIXTURE_H
#define TALVENOR_POSTSCRIPT_TESTS_PPD_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "ppd.h"

class PPDFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    InitCharacterSets(app);
    std::string pattern = (std::filesystem::temp_directory_path() / "ppdtest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    freeapprecord(app);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path &folder() const { return folder_; }

  std::filesystem::path write(const std::string &name, const std::string &content) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The text as a PPD file of its own, parsed.
  talvenor::ps::PPDDescription *parse(const std::string &content) {
    const std::filesystem::path path = write("file" + std::to_string(++files_) + ".ppd", content);
    return talvenor::ps::PPDParse(app, path.c_str());
  }

  apphandle app = nullptr;

 private:
  std::filesystem::path folder_;
  int files_ = 0;
};

#endif
