// What the macro text writer and the two script writers share: places that
// written text goes to, the macro-text form of a word, and the spelling of
// command names by the application's tables.
#ifndef TALVENOR_APP_MACROS_INTERNAL_H
#define TALVENOR_APP_MACROS_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// macrosBridge.cpp: the scripting library found and loaded, or NULL when
// the application runs without scripting.
void *findScriptingLibrary(apphandle app);

// macrosBuiltin.cpp: how the built-in script functions spell `name`, or
// NULL when it names none of them.
const char *builtinSpelling(const char *name);

}  // namespace talvenor::app::macros

#endif
