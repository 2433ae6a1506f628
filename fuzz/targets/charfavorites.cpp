// The words of the character favourites setting: the payload is split at
// blanks and every word read as the selector reads it. A word gives the
// number its digits spell in the base its form names, or 0 when it spells
// none or one past 32 bits; reading never runs past the word.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "text/text.h"

namespace talvenor::fuzz {

namespace {

// The reading the setting's words are meant to get, spelled out apart.
uint32_t expected(const std::string &whole) {
  std::string word = whole;
  if (!word.empty() && word[0] == '0') word.erase(0, 1);
  const bool leadingX = !word.empty() && (word[0] == 'x' || word[0] == 'X');
  const bool trailingH = !word.empty() && (word.back() == 'h' || word.back() == 'H');
  if (leadingX) word.erase(0, 1);
  const unsigned base = leadingX || trailingH ? 16 : 10;
  unsigned __int128 value = 0;
  size_t digits = 0;
  for (const char c : word) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f'        ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F'        ? c - 'A' + 10
                                                              : -1;
    if (d < 0) break;
    value = value * base + static_cast<unsigned>(d);
    if (value > UINT32_MAX) return 0;
    ++digits;
  }
  return digits ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

void Run(Bytes payload) {
  std::vector<std::string> words(1);
  for (const uint8_t byte : payload) {
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') {
      if (!words.back().empty()) words.emplace_back();
    } else if (byte) {
      words.back().push_back(static_cast<char>(byte));
    }
  }
  for (const std::string &word : words)
    if (talvenor::vlm::favouriteCode(word.c_str()) != expected(word)) Fail("a favourites word read otherwise");
}

}  // namespace talvenor::fuzz
