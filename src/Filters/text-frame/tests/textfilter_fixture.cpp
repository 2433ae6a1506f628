/*
 * Runs a filter's shared library against a host that lives in memory. A test calls openFolder
 * first, since openLibrary builds its path from root_ and passes app_ to the filter; TearDown then
 * undoes both. The host functions find their article and texts through the global textHost, so a
 * test must point it at a TextHost before the filter calls them. Words supplies the tag list of a
 * script call and owns the command that the call records into.
 */
#include "textfilter_fixture.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "TalvenorApp_testing.h"
#include "TalvenorModule.h"
#include "TextFrame.h"

namespace fs = std::filesystem;

namespace talvenor::textfilter::test {

TextHost *textHost = nullptr;

Data chars(const std::u32string &text) {
  Data out;
  for (char32_t c : text) out += vnum(static_cast<uint32_t>(c));
  return out;
}

Data readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The address of the article member is what identifies the node; the read and write functions
// compare against it and refuse any other node with 0.
void *resolveArticle(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  return kind == MODSUB_FILTER_TEXT ? &textHost->article : nullptr;
}

int32_t writeArticleText(void *node, const uint8_t *data, uint32_t length) {
  if (node != &textHost->article) return 0;
  textHost->text.append(reinterpret_cast<const char *>(data), length);
  ++textHost->writes;
  return 1;
}

int32_t readArticleText(void *node, MHandle out, uint32_t *length) {
  const Data &stored = textHost->stored;
  // The handle is sized to the stored text exactly, which keeps the length reported below within
  // the size that fetchText checks.
  if (node != &textHost->article || !TV_MHRealloc(out, stored.size())) return 0;
  // An empty text skips the copy, because memcpy must not be given a null pointer even for zero
  // bytes.
  if (!stored.empty()) std::memcpy(out->data, stored.data(), stored.size());
  *length = static_cast<uint32_t>(stored.size());
  return 1;
}

Words::Words(apphandle app, std::vector<const char *> given, std::vector<TagItem> more)
    : words(std::move(given)), recorded(TV_BeginCmd(app, "InsertText")) {
  // The tags point into the words vector, so it must not grow after this; the strings themselves
  // are not copied and must outlive the object.
  tags = {{TAG_USER + 0x1E, words.size()},
          {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(words.data())},
          {TAG_USER + 0x1D, reinterpret_cast<uintptr_t>(recorded)}};
  tags.insert(tags.end(), more.begin(), more.end());
  tags.push_back({TAG_END, 0});
}

Words::~Words() { TV_FreeCmd(recorded); }

std::string Words::line() const {
  std::string out;
  for (void *node = TV_FirstNode(recorded->words); node; node = TV_NextNode(node))
    out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  return out;
}

void TextFilterTest::openFolder(const char *runTree, const char *filter, bool charsets) {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
  std::string pattern = fs::temp_directory_path() / "talvenor-textfilter-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Set only once the folder exists, so TearDown has nothing to delete if mkdtemp failed.
  root_ = pattern;
  fs::create_directory(root_ / "Filters");
  for (const char *suffix : {".tfl", ".rsc"})
    fs::copy_file(fs::path(runTree) / "Filters" / (std::string(filter) + suffix),
                  root_ / "Filters" / (std::string(filter) + suffix));
  if (charsets) fs::copy(fs::path(runTree) / "CSets", root_ / "CSets", fs::copy_options::recursive);
  if (const char *old = getenv("TALVENOR_RESOURCES")) savedResources_ = old;
  setenv("TALVENOR_RESOURCES", root_.c_str(), 1);
  app_ = createapprecord();
  ASSERT_NE(app_, nullptr);
  ASSERT_EQ(InitCharacterSets(app_), 1);
}

void TextFilterTest::openLibrary(const char *filter) {
  // RTLD_NOW binds every symbol here, so an unresolved one fails the assertion below and not some
  // later call.
  library_ = dlopen((root_ / "Filters" / (std::string(filter) + ".tfl")).c_str(), RTLD_NOW);
  ASSERT_NE(library_, nullptr);
  const auto newinit = reinterpret_cast<const TagItem *(*)(apphandle, uint32_t)>(dlsym(library_, "newinit"));
  ASSERT_NE(newinit, nullptr);
  info_ = newinit(app_, TVMODULE_INTERFACE);
  ASSERT_NE(info_, nullptr);
  const auto *functions = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info_, MODINFO_Functions, 0));
  const auto *checks = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info_, MODINFO_CheckFunctions, 0));
  load_ = reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Load));
  save_ = reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Save));
  if (checks) {
    loadcheck_ = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Load));
    savecheck_ = reinterpret_cast<TV_ModuleCheckFunc>(TV_FindModuleFunc(checks, MODCMD_Save));
  }
  init_ = reinterpret_cast<TV_ModuleInitInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_InitInstance));
  cleanup_ = reinterpret_cast<TV_ModuleCleanupInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_CleanupInstance));
  moduleCleanup_ = reinterpret_cast<void (*)()>(TV_FindModuleFunc(functions, MODCMD_Cleanup));
  // TearDown calls cleanup_ without testing it; that holds because instance_ is set only after
  // this assertion.
  ASSERT_TRUE(load_ && save_ && init_ && cleanup_);
  instance_ = init_(app_, nullptr);
  ASSERT_NE(instance_, nullptr);
}

// Also runs after an assertion has stopped the set-up half way, hence the tests. The filter's own
// clean-up must come before dlclose, which may unmap its code.
void TextFilterTest::TearDown() {
  if (instance_) cleanup_(app_, instance_);
  if (cleanupModule_ && moduleCleanup_) moduleCleanup_();
  if (library_) dlclose(library_);
  freeapprecord(app_);
  textHost = nullptr;
  if (savedResources_.empty())
    unsetenv("TALVENOR_RESOURCES");
  else
    setenv("TALVENOR_RESOURCES", savedResources_.c_str(), 1);
  // With an error code, remove_all reports a failed deletion here and does not throw out of the
  // tear-down.
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

}  // namespace talvenor::textfilter::test
