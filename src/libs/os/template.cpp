// Argument templates: a one-line description such as "NAME/S,SIZE/9,QUIET"
// says which values a command takes; the words of its argument vector are
// matched to it by keyword first and by position after.
#include <cstdint>
#include <span>

#include "TalvenorOS.h"

namespace {

// One comma-separated item of a template: NAME/S9, FORMAT+S or a switch.
struct Item {
  const char *name;
  size_t nameLength;
  const char *letters;  // one per value; none for a switch
  size_t letterCount;
  size_t firstSlot;
  bool isSwitch;
  bool keywordOnly;  // '+': never filled by position
  bool filled;
};

// A zero-filled array from the layer's allocator, freed with the scope, so
// that running out of memory is an answer rather than an exception.
template <class T>
class WorkTable {
 public:
  explicit WorkTable(size_t size)
      : data_(size <= SIZE_MAX / sizeof(T) ? static_cast<T *>(OS_AllocateMemory(size * sizeof(T))) : nullptr),
        size_(data_ ? size : 0) {}
  ~WorkTable() { OS_FreeMemory(data_); }
  WorkTable(const WorkTable &) = delete;
  WorkTable &operator=(const WorkTable &) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  std::span<T> span() { return {data_, size_}; }

 private:
  T *data_;
  size_t size_;
};

size_t countItems(const char *argtemplate) {
  size_t count = 1;
  for (const char *p = argtemplate; *p; ++p) count += *p == ',';
  return count;
}

void splitTemplate(const char *text, std::span<Item> items) {
  size_t slot = 0;
  for (Item &item : items) {
    const char *end = text;
    while (*end && *end != ',') ++end;
    const char *separator = text;
    while (separator < end && *separator != '/' && *separator != '+') ++separator;

    item.name = text;
    item.nameLength = static_cast<size_t>(separator - text);
    item.isSwitch = separator == end;
    item.keywordOnly = !item.isSwitch && *separator == '+';
    item.letters = item.isSwitch ? end : separator + 1;
    item.letterCount = static_cast<size_t>(end - item.letters);
    item.firstSlot = slot;
    slot += item.isSwitch ? 1 : item.letterCount;
    text = *end ? end + 1 : end;
  }
}

bool isKeyword(const char *word, const Item &item) {
  if (!word || item.nameLength > INT32_MAX) return false;
  const auto length = static_cast<int32_t>(item.nameLength);
  return OS_strnicmp(word, item.name, length) == 0 && word[length] == 0;
}

bool meansYes(const char *word) {
  return word && (OS_stricmp(word, "TRUE") == 0 || OS_stricmp(word, "YES") == 0 || OS_stricmp(word, "ON") == 0);
}

void convert(char letter, const char *word, uintptr_t &slot) {
  switch (letter) {
    case 'S':
    case 's': slot = reinterpret_cast<uintptr_t>(word); break;
    case 'B':
    case 'b': slot = meansYes(word) ? 1 : 0; break;
    case '9': slot = static_cast<uintptr_t>(static_cast<intptr_t>(OS_AtoI(word))); break;
    default:  // the word is used up and its slot left alone
      break;
  }
}

class Matcher {
 public:
  Matcher(std::span<const char *const> words, std::span<bool> used, uintptr_t *slots)
      : words_(words), used_(used), slots_(slots) {}

  void byKeyword(Item &item) {
    const size_t keyword = firstUnused([&](size_t w) { return isKeyword(words_[w], item); });
    if (keyword == words_.size()) return;
    used_[keyword] = true;
    item.filled = true;
    if (item.isSwitch)
      slots_[item.firstSlot] = reinterpret_cast<uintptr_t>(words_[keyword]);
    else
      takeValues(item, keyword + 1);
  }

  void byPosition(Item &item) {
    const size_t first = firstUnused([](size_t) { return true; });
    if (first == words_.size()) return;
    used_[first] = true;
    item.filled = true;
    if (!item.isSwitch) takeValues(item, first);
  }

 private:
  // Word 0 is the command's own name and never takes part.
  template <class Test>
  size_t firstUnused(Test test) const {
    for (size_t w = 1; w < words_.size(); ++w)
      if (!used_[w] && test(w)) return w;
    return words_.size();
  }

  // Values are consecutive words, used before or not; letters beyond the
  // last word leave their slots unchanged.
  void takeValues(const Item &item, size_t from) {
    for (size_t k = 0; k < item.letterCount && from + k < words_.size(); ++k) {
      used_[from + k] = true;
      convert(item.letters[k], words_[from + k], slots_[item.firstSlot + k]);
    }
  }

  std::span<const char *const> words_;
  std::span<bool> used_;
  uintptr_t *slots_;
};

}  // namespace

int32_t OS_ParseArgv(uint16_t count, const char *const *words, uintptr_t *slots, const char *argtemplate) {
  if (count < 2 || !words || !slots || !argtemplate) return 1;
  WorkTable<Item> items(countItems(argtemplate));
  WorkTable<bool> used(count);
  if (!items || !used) return 0;
  splitTemplate(argtemplate, items.span());

  Matcher matcher({words, count}, used.span(), slots);
  for (Item &item : items.span()) matcher.byKeyword(item);
  for (Item &item : items.span())
    if (!item.filled && !item.keywordOnly) matcher.byPosition(item);
  return 1;
}
