// Preference lists and the preference files that store them.
//
// An item is a command line: a key and its words. In a file each item is one
// line of words written so that the line splitter (OS_CreateArgv) reads them
// back unchanged; the splitter's rules are fixed, since command lines use
// them too, so the writer chooses forms that those rules honour.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "TalvenorOS.h"
#include "file_internal.h"
#include "os_internal.h"

namespace {

constexpr std::string_view kHeader = PREFERENCEFILE_HEADER;

struct FreeBlock {
  void operator()(void *block) const { OS_FreeMemory(block); }
};
using Text = std::unique_ptr<char, FreeBlock>;

Text copyText(std::string_view text) { return Text(talvenor::os::copyText(text)); }

bool isLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

PreferenceItem *itemOf(void *node) { return static_cast<PreferenceItem *>(node); }

void freeItem(void *node) {
  PreferenceItem *item = itemOf(node);
  if (item->words) {
    item->words[0] = nullptr;  // the node's name, freed with the node
    OS_DestroyArgv(item->count, item->words);
  }
  OS_DestroyNode(node);
}

// Makes a detached item named `name` that takes over `words` (entries 1 to
// count - 1); entry 0 becomes the node's name. NULL when memory runs out,
// and `words` is then left to the caller untouched.
void *makeItem(const char *name, char **words, int32_t count) {
  const TagItem tags[] = {{NODEATTR_Name, reinterpret_cast<uintptr_t>(name)}, {TAG_END, 0}};
  void *node = OS_CreateNodeA(sizeof(PreferenceItem), tags);
  if (!node) return nullptr;
  auto *own = reinterpret_cast<char *>(OS_GetNodeAttr(node, NODEATTR_Name));
  if (!own) {  // the name could not be copied
    OS_DestroyNode(node);
    return nullptr;
  }
  words[0] = own;
  itemOf(node)->words = words;
  itemOf(node)->count = static_cast<uint16_t>(count);
  return node;
}

void removeItem(List *list, const char *key) {
  if (void *node = OS_FindNodeName(list, key, 0, nullptr)) {
    OS_RemoveNode(node);
    freeItem(node);
  }
}

// ------------------------------------------------------------- reading

// Takes the next line off `rest`; a line ends at CR LF, a lone CR or a lone LF.
std::string_view takeLine(std::string_view &rest) {
  const size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
  const std::string_view line = rest.substr(0, end);
  size_t next = end;
  if (next < rest.size()) next += rest.compare(next, 2, "\r\n") == 0 ? 2 : 1;
  rest.remove_prefix(next);
  return line;
}

// A line of words becomes an item at the end of the list. A key that begins
// with a letter or digit replaces the item of that key; any other first byte
// makes an item that replaces nothing. The key is taken as read, with its
// escapes resolved and whatever stood before it passed over: that is the
// key the list holds and the writer writes, so a file reads the same before
// and after the program saves it. A line that cannot be read for lack of
// memory is passed over and leaves the list as it was.
void addLine(List *list, std::string_view line) {
  Text text = copyText(line);
  if (!text) return;
  char **words = nullptr;
  const int32_t count = OS_CreateArgv(text.get(), &words);
  if (count == 0) {
    OS_DestroyArgv(0, words);  // no words, or no memory
    return;
  }
  char *key = words[0];
  const bool replaces = isLetterOrDigit(key[0]);
  if (replaces) OS_strupr(key);
  void *node = makeItem(key, words, count);
  if (!node) {
    OS_DestroyArgv(count, words);
    return;
  }
  OS_FreeMemory(key);
  if (replaces) removeItem(list, itemOf(node)->words[0]);
  OS_AddNodeTail(list, node);
}

// The whole file with a zero after it; false when it is missing, empty or
// cannot be read.
bool readWholeFile(const char *path, Text &content, size_t &size) {
  OSFile *file = OS_OpenFileA(path, OSFILE_MODE_READ, nullptr);
  size = OS_GetFileSizeFH(file);
  bool read = false;
  if (size > 0) {
    content.reset(static_cast<char *>(OS_AllocateMemory(size + 1)));
    read = content && OS_ReadFile(file, content.get(), static_cast<uint32_t>(size));
  }
  OS_CloseFile(file);
  return read;
}

// ------------------------------------------------------------- writing

// The file's text, built in a block of the layer's memory.
class TextBuffer {
 public:
  TextBuffer() : handle_(OS_AllocateMemoryHandle(1024)) {}
  ~TextBuffer() { OS_FreeMemoryHandle(handle_); }
  TextBuffer(const TextBuffer &) = delete;
  TextBuffer &operator=(const TextBuffer &) = delete;

  void append(std::string_view text) {
    if (!handle_ || failed_) return;
    if (text.size() > handle_->size - used_ &&
        !OS_ReAllocateMemoryHandle(handle_, std::max(handle_->size * 2, used_ + text.size()))) {
      failed_ = true;
      return;
    }
    std::memcpy(static_cast<char *>(handle_->data) + used_, text.data(), text.size());
    used_ += text.size();
  }
  void append(char c) { append(std::string_view(&c, 1)); }
  void fail() { failed_ = true; }

  bool ok() const { return handle_ && !failed_; }
  const void *data() const { return handle_->data; }
  size_t size() const { return used_; }

 private:
  MHandle handle_;
  size_t used_ = 0;
  bool failed_ = false;
};

// The quote that encloses a word's escaped form, or 0 for a bare word. The
// splitter ends a quoted word at the next quote of the same kind whatever
// stands before it, so the enclosing quote must not occur inside. A word
// with a blank and both kinds of quote has no form that reads back as one
// word: its double quotes are written as single quotes, which keeps the
// word, and every word after it, in its place.
char enclosingQuote(std::string_view word, char *escaped) {
  if (!word.empty() && word.find(' ') == std::string_view::npos) return 0;
  if (word.find('"') == std::string_view::npos) return '"';
  if (word.find('\'') == std::string_view::npos) return '\'';
  std::replace(escaped, escaped + std::strlen(escaped), '"', '\'');
  return '"';
}

// Appends a blank and the word in the form the splitter reads back: escapes
// for backslash, quotes, tab and line ends, quotes around a word with a
// blank, and "" for an empty word (NULL is written as one).
void appendWord(TextBuffer &out, const char *word) {
  const std::string_view text = word ? word : "";
  Text escaped(static_cast<char *>(OS_AllocateMemory(2 * text.size() + 1)));
  if (!escaped) {
    out.fail();
    return;
  }
  OS_strcpyaddbs(escaped.get(), text.data());
  const char quote = enclosingQuote(text, escaped.get());
  if (quote) out.append(quote);
  out.append(escaped.get());
  if (quote) out.append(quote);
}

// One item, one line. The key takes the word form too: an ordinary key is
// written as it is, and no key can break its line or start another.
void appendItem(TextBuffer &out, const PreferenceItem &item) {
  appendWord(out, item.words[0]);
  for (uint16_t i = 1; i < item.count; ++i) {
    out.append(' ');
    appendWord(out, item.words[i]);
  }
  out.append('\n');
}

}  // namespace

int32_t OS_SetPreferenceItem(List *list, int32_t count, const char *const *words) {
  if (!list || count < 1 || count > talvenor::os::kMaxWords || !words || !words[0]) return 0;
  auto **copies = static_cast<char **>(OS_AllocateMemory(sizeof(char *) * count));
  if (!copies) return 0;
  // A word that cannot be copied stays NULL, as a NULL word does.
  for (int32_t i = 1; i < count; ++i)
    if (words[i]) copies[i] = copyText(words[i]).release();
  void *node = makeItem(words[0], copies, count);
  if (!node) {
    OS_DestroyArgv(count, copies);
    return 0;
  }
  removeItem(list, itemOf(node)->words[0]);
  OS_AddNodeTail(list, node);
  return 1;
}

int32_t OS_GetPreferenceItem(List *list, const char *key, int32_t *count, char ***words) {
  void *node = OS_FindNodeName(list, key, 0, nullptr);
  if (!node) return 0;
  if (count) *count = itemOf(node)->count;
  if (words) *words = itemOf(node)->words;
  return 1;
}

void OS_DeletePreferenceItem(List *list, const char *key) { removeItem(list, key); }

void OS_ClearPreferenceList(List *list) {
  while (void *node = OS_RemoveNodeHead(list)) freeItem(node);
}

int32_t OS_LoadPreferenceFile(List *list, const char *path) {
  OS_ClearPreferenceList(list);
  return OS_AppendPreferenceFile(list, path);
}

int32_t OS_AppendPreferenceFile(List *list, const char *path) {
  if (!list) return 0;
  Text content;
  size_t size = 0;
  if (!readWholeFile(path, content, size)) return 0;
  std::string_view rest(content.get(), size);
  if (takeLine(rest) != kHeader) return 0;
  while (!rest.empty()) addLine(list, takeLine(rest));
  return 1;
}

int32_t OS_SavePreferenceFile(List *list, const char *path) {
  if (!list || !path) return 0;
  TextBuffer out;
  out.append(kHeader);
  out.append('\n');
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node)) appendItem(out, *itemOf(node));
  // The old file is replaced only by a complete new one: a save that fails
  // for want of memory or disk space keeps the settings saved before.
  return out.ok() && talvenor::os::file::replaceFile(path, out.data(), out.size()) ? 1 : 0;
}
