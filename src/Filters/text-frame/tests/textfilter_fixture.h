// What the text filters' tests share: a resources folder of the test's own
// holding the filter (and the character sets, when asked), the filter's
// functions straight from its module information, a host that keeps the
// text delivered to one article and answers a stored text for export, and
// the words of a script call with the command they record.
#ifndef TALVENOR_TEXTFILTER_FIXTURE_H
#define TALVENOR_TEXTFILTER_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorApp.h"

namespace talvenor::textfilter::test {

using Data = std::string;

// A text as the host's character items.
Data chars(const std::u32string &text);

// The bytes of a file, empty when it cannot be read.
Data readFile(const std::filesystem::path &path);

// A row of a host function table.
template <typename F>
ModuleFunction row(uint32_t id, F function) {
  return {id, reinterpret_cast<const void *>(function)};
}

// One article: what the filter wrote into it (and how often), and the text
// an export reads from it.
struct TextHost {
  int article = 0;
  Data text;
  int writes = 0;
  Data stored;
};

// The host of the running test, which the functions below serve.
extern TextHost *textHost;

// The article for a text load; nothing for any other kind.
void *resolveArticle(int32_t, uint16_t kind, uint32_t, const TagItem *);
// Appends to the article's text and counts the write.
int32_t writeArticleText(void *node, const uint8_t *data, uint32_t length);
// The stored text, as the program hands an article's text to an export.
int32_t readArticleText(void *node, MHandle out, uint32_t *length);

// The words a script call hands the filter, and the command it records.
struct Words {
  std::vector<const char *> words;
  MacroCmd *recorded;
  std::vector<TagItem> tags;
  Words(apphandle app, std::vector<const char *> given, std::vector<TagItem> more = {});
  Words(const Words &) = delete;
  Words &operator=(const Words &) = delete;
  ~Words();
  // The recorded command's words, a blank between each two.
  std::string line() const;
};

// A resources folder of the test's own with the filter's module and
// resource file, made the program's resources for the test's life, and an
// application record with the character sets loaded.
class TextFilterTest : public testing::Test {
 protected:
  // `filter` names the module file (without .tfl) and its .rsc, copied
  // from the run tree's Filters; `charsets` copies its character sets too.
  void openFolder(const char *runTree, const char *filter, bool charsets);
  // The filter opened from the folder straight through its module
  // information (not the module loader): load, save, the instance's start
  // and end must be there, the load and save checks and the module's
  // clean-up may be; an instance is made.
  void openLibrary(const char *filter);
  void TearDown() override;

  std::filesystem::path root_;
  std::string savedResources_;
  apphandle app_ = nullptr;
  void *library_ = nullptr;
  const TagItem *info_ = nullptr;
  TV_ModuleCommandFunc load_ = nullptr, save_ = nullptr;
  TV_ModuleCheckFunc loadcheck_ = nullptr, savecheck_ = nullptr;
  TV_ModuleInitInstanceFunc init_ = nullptr;
  TV_ModuleCleanupInstanceFunc cleanup_ = nullptr;
  void (*moduleCleanup_)() = nullptr;
  // The module's clean-up runs before the library is closed.
  bool cleanupModule_ = false;
  void *instance_ = nullptr;
};

}  // namespace talvenor::textfilter::test

#endif
