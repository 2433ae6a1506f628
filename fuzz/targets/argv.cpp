// Argument vectors and templates: the first line of the payload is a
// template, the rest a command line split into words and parsed against it.
#include <algorithm>
#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "harness.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const std::string text = Text(payload);
  const size_t end = text.find('\n');
  const std::string argtemplate = text.substr(0, end);
  const std::string line = end == std::string::npos ? std::string() : text.substr(end + 1);
  const int32_t counted = OS_CreateArgv(line.c_str(), nullptr);
  char **words = nullptr;
  int32_t count = 0;
  {
    FailingAllocations failing;
    count = OS_CreateArgv(line.c_str(), &words);
  }
  if (count != 0 && count != counted) Fail("the count differs from the split");
  if (count > 0) {
    // One slot per template character is more than any template can number.
    std::vector<uintptr_t> slots(argtemplate.size() + 1, 0);
    FailingAllocations failing;
    OS_ParseArgv(static_cast<uint16_t>(count), words, slots.data(), argtemplate.c_str());
    // A slot holds a 32-bit number, sign-extended, or a word of the vector.
    for (uintptr_t slot : slots) {
      const bool number = slot <= 0xFFFFFFFFu || slot >= UINTPTR_MAX - 0x7FFFFFFFu;
      if (!number && std::find(words, words + count, reinterpret_cast<char *>(slot)) == words + count)
        Fail("a slot points outside the argument vector");
    }
  }
  OS_DestroyArgv(count, words);
}

}  // namespace talvenor::fuzz
