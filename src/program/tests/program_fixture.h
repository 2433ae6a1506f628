// What the program's tests share: the program started as it starts itself,
// without a display, with its settings and command port in the test's own
// folder, and the script error left behind. Command lines are Words: the
// first word stands for the command's name.
#ifndef VELLUMET_TESTS_PROGRAM_FIXTURE_H
#define VELLUMET_TESTS_PROGRAM_FIXTURE_H

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../../libs/app/tests/settings_fixture.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"

// One inch in layout units: the unit the tests write their geometry in.
constexpr COORD kInch = 1828800;

class ProgramTest : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_NE(start(), nullptr) << said();
  }

  void TearDown() override {
    TV_TestSetAlertAnswer(nullptr, nullptr);
    if (vlmApp) VLM_TestEndProgram();
    keepFiles();
    SettingsFolder::TearDown();
  }

  // The program started with these words on its command line. The case's
  // first start finds in its settings folder what its first start asks for.
  apphandle start(std::vector<std::string> words = {}) {
    beforeStart();
    std::vector<const char *> pointers;
    for (const std::string &word : words) pointers.push_back(word.c_str());
    testing::internal::CaptureStdout();
    apphandle app = VLM_TestStartProgram(static_cast<int32_t>(pointers.size()), pointers.data());
    said_ = testing::internal::GetCapturedStdout();
    return app;
  }

  // What the case's first start finds in its settings folder: nothing, as
  // the program's first start on a machine; the resource index an earlier
  // case of the process left, while the plug-ins are read as at a first
  // start; or that index and the plug-ins' descriptions, as the user's
  // every later start. The cases of the first start, of the resource index
  // and of the plug-ins' first reading say so.
  enum class FirstStart { kEmptySettings, kResourceIndex, kLaterStart };
  virtual FirstStart firstStart() const { return FirstStart::kLaterStart; }

  // Lays into the settings folder what the case's first start finds there;
  // a fixture that starts the program its own way calls it before.
  void beforeStart() {
    if (!started_) layKeptFiles();
    started_ = true;
    ownResources_ = ownResources_ && resourcesNamed() == kProcessResources;
  }

  // The script error set last, and a clean slate before the next command.
  static uint32_t error() { return static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)); }
  static std::string errorText() {
    const auto *text = reinterpret_cast<const char *>(TV_GetAppAttr(vlmApp, APPATTR_ErrorText));
    return text ? text : "";
  }
  static void clearError() { SetError(vlmApp, 0, 0, nullptr); }

  const std::string &said() const { return said_; }

  // A command line run as a script runs it, with results wanted; the
  // handler's answer. The error and the results start clean.
  int32_t run(const std::string &line) {
    vlmApp->flags |= APPFLAG_RESULTS;
    destroycmdresult(vlmApp);
    clearmacrovarlist(vlmApp->resultvariables);
    clearError();
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    const int32_t answer = executemacro(vlmApp, count, words);
    TV_DestroyArg(vlmApp, count, words);
    return answer;
  }

  // As run, but with an error an earlier command left standing, as a
  // script's runner leaves it between commands, and the allocator failing
  // after `allowed` allocations (none when negative).
  int32_t runAfterError(const std::string &line, uint32_t earlier, int32_t allowed = -1) {
    vlmApp->flags |= APPFLAG_RESULTS;
    SetError(vlmApp, earlier, 0, nullptr);
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = executemacro(vlmApp, count, words);
    OS_TestFailAllocationsAfter(-1);
    TV_DestroyArg(vlmApp, count, words);
    return answer;
  }

  static int32_t resultInt() {
    return vlmApp->resultkind == CMDRESULT_INT ? static_cast<int32_t>(static_cast<intptr_t>(vlmApp->cmdresult)) : 0;
  }
  static std::string resultText() {
    return vlmApp->resultkind == CMDRESULT_TEXT ? reinterpret_cast<const char *>(vlmApp->cmdresult) : "<none>";
  }

  // A result variable, or an entry of an array variable; NULL when absent.
  static const MacroVar *find(List *list, const std::string &name) {
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
      if (name == static_cast<MacroVar *>(node)->name) return static_cast<MacroVar *>(node);
    return nullptr;
  }
  static const MacroVar *variable(const std::string &name) { return find(vlmApp->resultvariables, name); }
  static const MacroVar *entry(const std::string &array, const std::string &name) {
    const MacroVar *found = variable(array);
    return found ? find(found->entries, name) : nullptr;
  }
  static std::string text(const MacroVar *value) { return value && value->text ? value->text : "<none>"; }
  // The integers of an array variable, in order.
  static std::vector<int32_t> integers(const std::string &name) {
    std::vector<int32_t> values;
    const MacroVar *array = variable(name);
    for (void *node = TV_FirstNode(array ? array->entries : nullptr); node; node = TV_NextNode(node))
      values.push_back(static_cast<MacroVar *>(node)->integer);
    return values;
  }

  // The program's run tree as a resources folder of this test, with the
  // plug-in folder named taken from the test plug-ins and without the files
  // named.
  std::string resources(const std::string &plugins, const std::set<std::string> &without = {}) {
    namespace fs = std::filesystem;
    const fs::path run(TALVENOR_RUN_DIR), root(path("resources"));
    fs::create_directory(root);
    for (const fs::directory_entry &entry : fs::directory_iterator(run)) {
      const std::string name = entry.path().filename();
      if (name != plugins && !without.count(name)) fs::create_symlink(entry.path(), root / name);
    }
    fs::create_directory_symlink(fs::path(TALVENOR_TEST_PLUGIN_DIR) / plugins, root / plugins);
    return root;
  }

 private:
  // Every case gets a new settings folder, where each start would read the
  // program's resource files and plug-ins whole, as a first start does.
  // What a case of this process left of them (the resource index, the
  // plug-ins' descriptions) is laid into the next cases' folders instead,
  // so that they start as the user's every later start does: the run
  // tree's files do not change while the tests run.
  static constexpr const char *kIndexFile = "config/Vellumet5/Resource Index";
  static constexpr const char *kDescriptionsFile = "config/Vellumet5/Module Descriptions";
  static std::map<std::string, std::string> &keptFiles() {
    static std::map<std::string, std::string> kept;
    return kept;
  }
  // The resources folder named now; files kept while a case named a folder
  // of its own fit no later case.
  static std::optional<std::string> resourcesNamed() {
    const char *named = std::getenv("TALVENOR_RESOURCES");
    return named ? std::optional<std::string>(named) : std::nullopt;
  }
  static inline const std::optional<std::string> kProcessResources = resourcesNamed();

  std::vector<const char *> filesToLay() const {
    switch (firstStart()) {
      case FirstStart::kEmptySettings: return {};
      case FirstStart::kResourceIndex: return {kIndexFile};
      case FirstStart::kLaterStart: break;
    }
    return {kIndexFile, kDescriptionsFile};
  }
  void layKeptFiles() const {
    for (const char *name : filesToLay()) {
      auto kept = keptFiles().find(name);
      if (kept == keptFiles().end()) continue;
      std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
      writeFile(path(name), kept->second);
    }
  }
  void keepFiles() const {
    if (!started_ || !ownResources_) return;
    for (const char *name : {kIndexFile, kDescriptionsFile})
      if (std::optional<std::string> text = readFile(path(name))) keptFiles()[name] = std::move(*text);
  }

  std::string said_;
  bool started_ = false, ownResources_ = true;
};

// The lines recorded since recording began, as text.
inline std::string recordedLines() {
  List *macro = TV_CreateAppMacro(vlmApp);
  std::string text(static_cast<size_t>(TV_MacroLength(macro)) + 1, '\0');
  text.resize(static_cast<size_t>(TV_ExtractMacro(macro, text.data(), static_cast<int32_t>(text.size()))));
  TV_FreeMacro(macro);
  return text;
}

#endif
