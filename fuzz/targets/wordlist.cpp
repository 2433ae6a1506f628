// Spelling word lists: the payload is a list file as the Look Up Spelling
// palette imports it. The words are the runs between tabs, spaces,
// carriage returns and line feeds up to the first zero byte, in order, none
// empty or over the longest word a spelling list keeps.
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "text/spell_internal.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const std::string_view file(reinterpret_cast<const char *>(payload.data()), payload.size());
  std::vector<std::string> words;
  {
    FailingAllocations failing;
    words = talvenor::vlm::spellingListWords(file);
  }
  // The same split spelled out apart.
  constexpr std::string_view kBlanks("\t\n\r ", 4);
  const std::string_view text = file.substr(0, file.find('\0'));
  std::vector<std::string> expected;
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(kBlanks, at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find_first_of(kBlanks, start), text.size());
    if (end - start <= talvenor::vlm::kLongestSpellingListWord) expected.emplace_back(text.substr(start, end - start));
    at = end;
  }
  if (words != expected) Fail("a word list split otherwise");
}

}  // namespace talvenor::fuzz
