// Shared inside the framework library: the helpers every area uses, making
// records, used by start-up, and the rule for names that become folder and
// file names.
#ifndef TALVENOR_APP_INTERNAL_H
#define TALVENOR_APP_INTERNAL_H

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "TalvenorApp.h"

namespace talvenor::app {

// A wide result in a 32-bit field: saturated at the ends of the range
// rather than wrapped.
constexpr int32_t clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The data of `tag` in `tags` (NULL: an empty list), or `fallback` when the
// list does not hold it.
inline uintptr_t tagData(const TagItem *tags, uint32_t tag, uintptr_t fallback = 0) {
  const TagItem *item = OS_FindTagItem(tag, tags);
  return item ? item->ti_Data : fallback;
}

// The same for data that is a pointer.
template <class T>
T *tagPointer(const TagItem *tags, uint32_t tag, T *fallback = nullptr) {
  return reinterpret_cast<T *>(tagData(tags, tag, reinterpret_cast<uintptr_t>(fallback)));
}

// A module-instance record of `parent`: a copy of it with lists of its own
// and the values a new module starts with; not yet among the parent's
// children. NULL when memory runs out.
apphandle copyRecord(apphandle parent);

// Frees every module-instance record made from `app`, children first.
void freeChildren(apphandle app);

// A node of `size` bytes named by its own copy of `name` (NULL: unnamed).
// NULL when the node or the copy cannot be allocated: a record never goes on
// without the name it was given.
void *createNamedNode(uint32_t size, const char *name);

// A name that names one entry of a folder and nothing else: not empty, not
// "." or "..", without '/'.
bool isPlainName(std::string_view name);

// The file watches made through `from` (a module's record that ends) go on
// under `to`, so that no watch names a record that is gone.
void handOverFileWatches(apphandle from, apphandle to);

// The length of the longest start of `text` that fits `limit` bytes and
// ends after a whole UTF-8 character.
size_t wholeCharacters(std::string_view text, size_t limit);

// The text of a debug line in an alert (type 1, button "Ok"), for DEBUGALERT.
void showDebugAlert(apphandle app, std::string_view text);

// Any record's arguments or settings gained, lost or replaced items: what
// was looked up from them before is to be looked up again.
void argumentsChanged();

// A start-up keeps the debug text written before its debug settings are
// read (holdDebugOutput) and hands it to the destinations they name once
// they are (releaseDebugOutput); freeing a record that never read them
// writes its text to standard output.
void holdDebugOutput(apphandle app);
void releaseDebugOutput(apphandle app);

// Frees every tool bar of the record.
void freeToolbars(apphandle app);

// The lines of the files the framework keeps in the settings folder (the
// module descriptions, the resource index): the fields between tabs, and a
// field read whole as a number (nothing when it is not one).
inline std::vector<std::string_view> keptFields(std::string_view line) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
    parts.push_back(line.substr(start, tab - start));
  parts.push_back(line.substr(start));
  return parts;
}

template <class Number>
std::optional<Number> keptNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Runs the STARTUP argument's script, when it names one; whether a script
// ran.
bool runStartupScript(apphandle app);

// A host command of a menu entry, a served menu key or a tool item, or a
// context menu's choice, as the application hears it; false when it is
// passed on.
bool menuCommand(apphandle app, uint32_t command, uint16_t qualifiers);

// Ends a conversion of a built-in Unicode set: frees its state. Answers 0.
int32_t freeConversion(CSetConversion *conv);

// A length shown in a field comes back as the value it was shown for, not
// as its rounded text: writing "0.0035\"" for 6,350 and reading 6,401 back
// would move every value a dialog shows and closes unchanged. The
// framework keeps the lengths it recently wrote as text (shownLength finds
// the value behind a text), a text field remembers the value its text was
// written for, and while the text is unchanged a read of it tells the unit
// reader (fieldLengthRead) until the field goes (forgetFieldLengths).
bool shownLength(const char *text, COORD &value);
void fieldLengthRead(const void *field, const char *text, COORD value);
void forgetFieldLengths(const void *field);

// What a settings file read whole holds (the module descriptions, the
// resource index), read once in a process while the file stays the one
// read, though each family's scan or each resource file of a start asks
// for it; a change is made in a copy, written as a new file renamed over
// the old, and kept as what the file now holds. The file is known by its
// path and, as it was when read or written, its device, serial number,
// size and modification time: since every process renames a new file over
// it, a file that keeps its serial number is the file known. What was
// handed out stays valid while the process runs, as a caller may still
// hold it when the file is read or written again (a module's start may
// scan another family): a process keeps the few versions of the file it
// read or wrote.
template <class T>
class SettingsFileMemo {
 public:
  // What `read` makes of the file at `path` (nothing when there is none),
  // read again only when it is not the file known. Its status is taken
  // before it is read: a file replaced meanwhile is read again the next
  // time.
  template <class Read>
  const T &get(const std::string &path, Read read) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return missing_;
    std::lock_guard<std::mutex> hold(lock_);
    if (!holds(path, status)) {
      versions_.push_back(read(path));
      identify(path, status);
    }
    return versions_.back();
  }
  // What the file at `path` holds now that it was written; the version
  // kept, which the caller may go on with.
  const T &written(const std::string &path, T value) {
    struct stat status {};
    const bool known = stat(path.c_str(), &status) == 0;
    std::lock_guard<std::mutex> hold(lock_);
    versions_.push_back(std::move(value));
    if (known)
      identify(path, status);
    else
      path_.clear();
    return versions_.back();
  }

 private:
  static int64_t nanoseconds(const timespec &time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  }
  bool holds(const std::string &path, const struct stat &status) const {
    return !versions_.empty() && !path_.empty() && path_ == path && device_ == status.st_dev &&
           serial_ == status.st_ino && size_ == status.st_size && modified_ == nanoseconds(status.st_mtim);
  }
  void identify(const std::string &path, const struct stat &status) {
    path_ = path;
    device_ = status.st_dev;
    serial_ = status.st_ino;
    size_ = status.st_size;
    modified_ = nanoseconds(status.st_mtim);
  }

  std::mutex lock_;
  std::string path_;  // empty: nothing known
  dev_t device_ = 0;
  ino_t serial_ = 0;
  off_t size_ = -1;
  int64_t modified_ = 0;
  std::list<T> versions_;  // the last is what the file known holds
  const T missing_{};      // what a file that is not there holds
};

}  // namespace talvenor::app

// ---------------------------------------------------------------------------
// The menu bar (menuM.cpp): built from the MENU resource `id` (1 when
// built), its host menus made, handed to the host, freed.

extern "C" {

int32_t createmenubar(apphandle app, uint16_t id);
void buildmenubar(apphandle app);
void update_app_menu_bar(apphandle app);
void freemenubar(apphandle app);

}  // extern "C"

#endif
