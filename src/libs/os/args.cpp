// Argument vectors: a command line or settings line split into words.
#include <cstring>

#include "TalvenorOS.h"
#include "os_internal.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

struct Span {
  const char *start;
  size_t length;
};

// Finds the next word at or after `p`; false when only separators are left.
bool nextWord(const char *&p, Span &word) {
  while (isSeparator(*p)) ++p;
  if (!*p) return false;
  if (*p == '"' || *p == '\'') {
    const char quote = *p++;
    word.start = p;
    while (*p && *p != quote) ++p;
    word.length = static_cast<size_t>(p - word.start);
    // Whatever stands between the closing quote and the next separator is dropped.
    while (*p && !isSeparator(*p)) ++p;
  } else {
    word.start = p;
    while (*p && !isSeparator(*p)) ++p;
    word.length = static_cast<size_t>(p - word.start);
  }
  return true;
}

// Copies a word with its backslash escapes resolved. Resolving never
// lengthens the text, so it runs in place on the raw copy.
char *copyWord(const Span &word) {
  auto *copy = static_cast<char *>(OS_AllocateMemory(word.length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, word.start, word.length);
  OS_strcpyrembs(copy, copy);
  return copy;
}

}  // namespace

int32_t OS_CreateArgv(const char *text, char ***words) {
  if (!text) return 0;
  int32_t count = 0;
  Span word{};
  for (const char *p = text; nextWord(p, word);)
    if (++count > talvenor::os::kMaxWords) return 0;
  if (!words) return count;

  auto **vector = static_cast<char **>(OS_AllocateMemory(sizeof(char *) * count));
  if (!vector) return 0;
  int32_t made = 0;
  for (const char *p = text; made < count && nextWord(p, word); ++made) {
    vector[made] = copyWord(word);
    if (!vector[made]) {
      OS_DestroyArgv(made, vector);
      return 0;
    }
  }
  *words = vector;
  return count;
}

void OS_DestroyArgv(int32_t count, char **words) {
  if (!words) return;
  for (int32_t i = 0; i < count; ++i) OS_FreeMemory(words[i]);
  OS_FreeMemory(words);
}
