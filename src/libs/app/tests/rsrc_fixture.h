// Resource files written into a temporary folder and read into a handle of
// an application record. The reader's debug lines are kept for the tests to
// read instead of going to the test's output.
#ifndef TALVENOR_APP_TESTS_RSRC_FIXTURE_H
#define TALVENOR_APP_TESTS_RSRC_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

#include "../../os/tests/temp_folder.h"
#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"

class RsrcTest : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_NE(app, nullptr);
  }

  void TearDown() override {
    RSRC_DestroyRsrcHandle(handle);
    freeapprecord(app);
    TempFolder::TearDown();
  }

  // Writes a file below the temporary folder, making its folders; answers its path.
  std::string write(const std::string &name, const std::string &content) {
    const std::string file = path(name);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    writeFile(file, content);
    return file;
  }

  // Replaces the handle by one read from Sample.rsc holding `content`.
  RsrcHandle *load(const std::string &content) {
    RSRC_DestroyRsrcHandle(handle);
    path_ = write("Sample.rsc", content);
    testing::internal::CaptureStdout();
    handle = RSRC_CreateRsrcHandle(app, path_.c_str());
    debug = testing::internal::GetCapturedStdout();
    return handle;
  }

  // Adds the overlay Sample_<language>.rsc holding `content`.
  int32_t overlay(uint32_t language, const std::string &text, const std::string &content) {
    write("Sample_" + text + ".rsc", content);
    testing::internal::CaptureStdout();
    const int32_t added = RSRC_AppendLanguage(handle, path_.c_str(), language);
    debug = testing::internal::GetCapturedStdout();
    return added;
  }

  // The text of a string, or "<none>".
  std::string text(uint16_t table, uint16_t id) {
    const char *found = TV_GetStringRH(app, handle, table, id);
    return found ? found : "<none>";
  }

  // The text of a label or hint id of table 100.
  std::string autoText(int32_t id) { return id > 0 ? text(RSRC_TABLE_AUTO, static_cast<uint16_t>(id)) : "<none>"; }

  template <class Record>
  static std::vector<Record *> records(List *list) {
    std::vector<Record *> out;
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) out.push_back(static_cast<Record *>(node));
    return out;
  }

  // How many debug lines hold `part`.
  int count(const std::string &part) const {
    int found = 0;
    for (size_t at = debug.find(part); at != std::string::npos; at = debug.find(part, at + 1)) ++found;
    return found;
  }

  const std::string &resourceFile() const { return path_; }

  apphandle app = createapprecord();
  RsrcHandle *handle = nullptr;
  std::string debug;

 private:
  std::string path_;
};

#endif
