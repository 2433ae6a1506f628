// HyphenateWord: the exception dictionaries first, then the language's
// patterns or, in American, its rules.
#include "LangEngine.h"

namespace talvenor::lang {

namespace {

// The word's letters for the rules, lowered; false for a foreign word (a
// character other than a to z).
bool ruleLetters(const std::vector<uint32_t> &characters, std::vector<uint32_t> &letters) {
  bool plain = true;
  letters.clear();
  for (uint32_t c : characters) {
    const uint32_t small = lower(c);
    plain = plain && small >= 'a' && small <= 'z';
    letters.push_back(small);
  }
  return plain;
}

}  // namespace

int hyphenate(LangInstance &instance, const std::vector<uint8_t> &bytes, std::vector<uint8_t> &out) {
  out.clear();
  // One word at a time: the buffers are kept from word to word.
  thread_local HyphenWord word;
  thread_local std::vector<uint8_t> marks;
  readHyphenWord(*instance.language, bytes, word);
  const std::vector<uint32_t> &characters = word.characters;
  if (word.capitalised || characters.size() < word.settings.minimumWord) return 1;
  loadhyphenation(instance);
  for (const LangDict *dict : {&instance.userHyphen, &instance.mainHyphen})
    if (findhyphenexception(instance, *dict, characters.data(), characters.size(), &out, word.settings.minimumBefore,
                            word.settings.minimumAfter))
      return 1;
  if (instance.language->rules) {
    std::vector<uint32_t> letters;
    if (!ruleLetters(characters, letters)) return 1;
    marks = ruleMarks(letters, word.settings);
  } else {
    load_hyphen_rules(instance);
    if (!apply_hyphen_rules(instance, characters.data(), characters.size(), marks)) return 1;
  }
  hyphenatedWord(word, marks, out);
  return 1;
}

}  // namespace talvenor::lang
