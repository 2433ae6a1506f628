// What the macro text writer, the two script writers, the Python bridge and
// the built-in script functions share: places that written text goes to, the
// macro-text form of a word, the spelling of command names by the
// application's tables, and what scripting keeps for an application.
#ifndef TALVENOR_APP_MACROS_INTERNAL_H
#define TALVENOR_APP_MACROS_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"

namespace talvenor::app::macros {

// U+2028 in UTF-8: macro text ends a line there.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";

// Where written text goes, byte by byte.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void put(char c) = 0;
  // Whether `length` more bytes would still be taken whole.
  virtual bool fits(size_t) const { return true; }
  void put(std::string_view text) {
    for (char c : text) put(c);
  }
};

// Counts what would be written.
class CountingSink : public Sink {
 public:
  void put(char) override { ++count_; }
  using Sink::put;
  size_t count() const { return count_; }

 private:
  size_t count_ = 0;
};

// Writes into a caller's buffer, keeping room for the terminator; bytes
// beyond it are dropped.
class BufferSink : public Sink {
 public:
  BufferSink(char *buffer, size_t size) : buffer_(buffer), size_(size) { terminate(); }
  void put(char c) override {
    if (!fits(1)) return;
    buffer_[used_++] = c;
    terminate();
  }
  using Sink::put;
  bool fits(size_t length) const override { return size_ > 0 && length <= size_ - 1 - used_; }
  size_t used() const { return used_; }

 private:
  void terminate() {
    if (size_ > 0) buffer_[used_] = 0;
  }
  char *buffer_;
  size_t size_;
  size_t used_ = 0;
};

// Passes at most a budget of bytes on to another sink.
class LimitedSink : public Sink {
 public:
  LimitedSink(Sink &out, size_t budget) : out_(out), budget_(budget) {}
  void put(char c) override {
    if (budget_ == 0) return;
    --budget_;
    out_.put(c);
  }
  using Sink::put;
  bool fits(size_t length) const override { return length <= budget_ && out_.fits(length); }

 private:
  Sink &out_;
  size_t budget_;
};

// Writes to an open file through a staging buffer; finish() reports whether
// every byte reached the file.
class FileSink : public Sink {
 public:
  explicit FileSink(FileHandle *file) : file_(file) {}
  void put(char c) override;
  using Sink::put;
  bool finish();

 private:
  void flush();
  FileHandle *file_;
  char staged_[4096];
  size_t used_ = 0;
  bool failed_ = false;
};

// The byte length of the well-formed UTF-8 character at the start of
// `text`, and its code point; 0 when its first byte begins none (a stray
// continuation byte, an overlong form, a surrogate or a code point above
// U+10FFFF).
size_t utf8Length(std::string_view text, uint32_t *codepoint = nullptr);

// Writes a word as macro text and the command engine's splitter reads it
// back: quoted when it is empty or holds a blank, each tab, line end, quote
// and backslash escaped with a backslash.
void putMacroWord(Sink &out, std::string_view word);

// The word a node of a command's word list carries.
inline const char *wordOf(void *node) {
  const char *word = reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name));
  return word ? word : "";
}

// The name of a command as the application's first table spells it, else
// its second table, else NULL.
const char *tableSpelling(apphandle app, const char *name);

// ---------------------------------------------------------------------------
// Scripting.

// The built-in script functions in their fixed order: a command table whose
// handlers take the application record. Only scripts reach them.
std::span<const AppMacroCommand> builtinCommands();

// The name of a built-in as its table spells it (found without case), else
// NULL.
const char *builtinSpelling(const char *name);

// The positions a script names for a selection: decimal numbers between
// commas, any other character passed over, so none is negative; a part
// without a digit names none.
std::vector<int32_t> selectionOf(std::string_view text);

// Objects that scripts hold by number. A script never sees an address: a
// number that names no live object of the kind asked for finds nothing, so
// a stale or made-up number cannot reach memory.
enum class ObjectKind : uint8_t { Resource, Requester, List, Entry, ModuleList };

class ScriptObjects {
 public:
  // A new number for `object`, made by the running script; `owner` is the
  // number of the object it lives in (a list's entry, a requester's list),
  // which takes it along when it goes. A borrowed object belongs to its
  // owner and is never freed through its number. 0 when no number is left.
  int32_t add(ObjectKind kind, void *object, int32_t owner = 0, bool borrowed = false);
  // The object a number names, when it is of that kind.
  void *find(int32_t handle, ObjectKind kind) const;
  bool borrowed(int32_t handle) const;
  // The number an object already has, else 0.
  int32_t handleOf(const void *object, ObjectKind kind) const;
  // Forgets a number and every number owned by it.
  void forget(int32_t handle);
  // Forgets every number owned by one.
  void forgetOwnedBy(int32_t handle);
  // Frees what the script run `run` made and left (0: everything), then
  // forgets it.
  void release(uint32_t run);

  uint32_t run = 0;  // the script run now making objects; 0 outside scripts

 private:
  struct Entry {
    ObjectKind kind;
    void *object;
    int32_t owner;
    uint32_t run;
    bool borrowed;
  };
  std::map<int32_t, Entry> entries_;
  int32_t next_ = 1;
};

// What scripting keeps for an application record (AppRecord.scripting); a
// module's record shares its application's.
struct Scripting {
  ScriptObjects objects;
  std::string folder;   // the running script's folder; empty outside scripts
  uint32_t runs = 0;    // script runs so far, which number them
  bool python = false;  // this record's scripts run in the Python library
};

// The record's scripting, or NULL before InitScripting.
inline Scripting *scriptingOf(apphandle app) { return app ? static_cast<Scripting *>(app->scripting) : nullptr; }

// Whether the record's scripts can be offered (application attribute
// CanPlayExternal), without starting Python: TV_PlayExternalMacro starts it.
bool scriptsOffered(apphandle app);

}  // namespace talvenor::app::macros

#endif
