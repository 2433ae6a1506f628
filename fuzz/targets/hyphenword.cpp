// Hyphenation words in tilde notation: the payload is a word as the user
// types it into the Define Hyphenation dialog, made into the language
// engines' form with its points and shown back. Made again from what was
// shown, the word is the same; its items fit their room, and dropping the
// points keeps the same characters.
#include <cstring>
#include <string>
#include <vector>

#include "program.h"
#include "text/text.h"

namespace talvenor::fuzz {

namespace {

struct Word {
  MHandle handle = nullptr;
  ~Word() { TV_MHFree(handle); }
};

// The items of a word, after its length; empty when the length does not
// agree with the handle.
std::vector<uint8_t> itemsOf(MHandle word) {
  const auto *block = static_cast<const uint8_t *>(word->data);
  uint32_t length = 0;
  if (word->size < sizeof length) return {};
  std::memcpy(&length, block, sizeof length);
  if (length != word->size - sizeof length) Fail("a word's length differs from its handle");
  return {block + sizeof length, block + word->size};
}

// Its characters alone.
std::vector<uint32_t> charactersOf(const std::vector<uint8_t> &items) {
  std::vector<uint32_t> characters;
  const uint8_t *cursor = items.data();
  auto remaining = static_cast<int32_t>(items.size());
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, remaining, item))
    if (item.character) characters.push_back(item.character);
  if (remaining) Fail("a word ends inside an item");
  return characters;
}

std::string shown(MHandle word) {
  char *text = build_displayword(word);
  if (!text) return {};
  std::string copy = text;
  TV_MFree(text);
  return copy;
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  // A field's text ends at its first zero byte.
  const std::string typed(reinterpret_cast<const char *>(payload.data()),
                          strnlen(reinterpret_cast<const char *>(payload.data()), payload.size()));
  Word marked, plain;
  {
    FailingAllocations failing;
    marked.handle = build_hyphenword(typed.c_str(), 1);
    plain.handle = build_hyphenword(typed.c_str(), 0);
  }
  if (!marked.handle) return;
  const std::vector<uint8_t> items = itemsOf(marked.handle);
  if (items.size() > 256) Fail("a word's items overflow its room");
  if (plain.handle && charactersOf(itemsOf(plain.handle)) != charactersOf(items))
    Fail("dropping the points changed the characters");
  const std::string first = shown(marked.handle);
  if (first.empty()) {
    if (!FailsAllocations()) Fail("a word made is not shown");
    return;
  }
  Word again;
  again.handle = build_hyphenword(first.c_str(), 1);
  if (!again.handle) {
    if (!FailsAllocations()) Fail("a word shown does not make a word again");
    return;
  }
  if (itemsOf(again.handle) != items) Fail("a word shown and made again differs");
  const std::string second = shown(again.handle);
  if (second != first && !FailsAllocations()) Fail("a word shows differently the second time");
}

}  // namespace talvenor::fuzz
