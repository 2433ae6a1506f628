// A private configuration folder for the tests of arguments, settings and
// start-up: XDG_CONFIG_HOME, HOME and XDG_RUNTIME_DIR point into a temporary
// folder while a test runs, so nothing is written outside it and start-up
// opens its command port there, never meeting the port of a program the
// user runs; the desktop's opener is a stand-in there too.
#ifndef TALVENOR_APP_TESTS_SETTINGS_FIXTURE_H
#define TALVENOR_APP_TESTS_SETTINGS_FIXTURE_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../../os/tests/temp_folder.h"
#include "TalvenorApp.h"

// Sets an environment variable (none: unsets it) for its lifetime and puts
// back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::optional<std::string> &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The folder of the test program's own file: the program folder that
// start-up finds.
inline std::string programFolder() {
  char exe[1024];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
  const std::string path(exe, length > 0 ? static_cast<size_t>(length) : 0);
  return path.substr(0, path.rfind('/'));
}

// A process argument vector: word 0 the program, then the words given.
class Words {
 public:
  Words(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "program");
    for (std::string &word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int32_t argc() const { return static_cast<int32_t>(words_.size()); }
  char **argv() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char *> pointers_;
};

using Item = std::vector<std::string>;

// An item's words ("<NULL>" for a NULL word).
inline Item wordsOf(int32_t count, char **words) {
  Item result;
  for (int32_t i = 0; i < count; ++i) result.push_back(words[i] ? words[i] : "<NULL>");
  return result;
}

// The items of a preference list in order.
inline std::vector<Item> itemsOf(List *list) {
  std::vector<Item> items;
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node)) {
    const auto *item = static_cast<PreferenceItem *>(node);
    items.push_back(wordsOf(item->count, item->words));
  }
  return items;
}

// The argument the record's look-up finds; empty when none.
inline Item argument(apphandle app, const char *key) {
  int32_t count = 0;
  char **words = nullptr;
  return TV_GetAppArgCV(app, key, &count, &words) ? wordsOf(count, words) : Item{};
}

// The paths of the open-file messages waiting in the record's queue.
inline std::vector<std::string> filesToOpen(apphandle app) {
  std::vector<std::string> files;
  for (void *node = OS_FirstNode(app->postedmessages); node; node = OS_NextNode(node)) {
    const auto *message = static_cast<PostedMessage *>(node);
    if (message->kind == POSTED_APPMSG && message->type == APPMSG_OPENFILE)
      files.push_back(reinterpret_cast<const char *>(message->value));
  }
  return files;
}

// The desktop's opener is found on PATH: ahead of it stands a stand-in of
// the test's own, which writes down the address it was given, so that no
// Help button a test presses can start a browser.
class SettingsFolder : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    config_.emplace("XDG_CONFIG_HOME", path("config").c_str());
    home_.emplace("HOME", path("home").c_str());
    mkdir(path("runtime").c_str(), 0700);
    runtime_.emplace("XDG_RUNTIME_DIR", path("runtime").c_str());
    mkdir(path("runtime/opener").c_str(), 0700);
    writeFile(path("runtime/opener/xdg-open"),
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + path("runtime/opener/opened") + "\"\n");
    chmod(path("runtime/opener/xdg-open").c_str(), 0700);
    const char *search = std::getenv("PATH");
    opener_.emplace("PATH", path("runtime/opener") + ":" + (search ? search : "/usr/bin:/bin"));
  }
  void TearDown() override {
    opener_.reset();
    config_.reset();
    home_.reset();
    runtime_.reset();
    TempFolder::TearDown();
  }

  // The addresses the stand-in opener was given, in order, once `count` of
  // them are there: the opener runs on its own, and is waited for up to ten
  // seconds.
  std::vector<std::string> openedPages(size_t count) const {
    std::vector<std::string> pages;
    for (int wait = 0; wait < 1000; ++wait) {
      pages.clear();
      const std::string text = readFile(path("runtime/opener/opened")).value_or("");
      for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        pages.push_back(text.substr(at, end - at));
      if (pages.size() >= count) break;
      usleep(10000);
    }
    return pages;
  }

  // The settings file of an application of that name in its preferences folder.
  std::string preferencesFile(const std::string &name) const { return path("config/" + name + "/" + name + ".prefs"); }

  static bool isPrivateFolder(const std::string &folder) {
    struct stat status {};
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & 0777) == 0700;
  }

 private:
  std::optional<ScopedEnv> config_, home_, runtime_, opener_;
};

#endif
