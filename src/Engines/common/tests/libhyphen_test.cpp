// The converted Debian patterns give libhyphen's break points: the British
// and Deutsch engines' pattern pass beside libhyphen on the single-level
// file the converter wrote from the same source, and beside a plain
// reading of Liang's method on the same patterns. On the German patterns
// libhyphen's automaton misses some short patterns that longer ones begin
// alike (2b1b beside bble, a1r beside .an5a2l1g): there the plain reading
// is the reference, and libhyphen's disagreements are only counted.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine_fixture.h"

#ifdef TALVENOR_HAVE_LIBHYPHEN
#include <hyphen.h>
#endif

namespace talvenor::lang::test {
namespace {

const Language kBritish = {"British", false, 1, false};
const Language kDeutsch = {"Deutsch", false, 1, false};

// The words of the list made of small letters that the patterns name, at
// least five of them: every n-th, so that `count` are taken across the list.
std::vector<std::string> sampleWords(const LangInstance &engine, const fs::path &list, size_t count) {
  std::vector<std::string> all;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    const std::vector<uint32_t> characters = codes(line);
    bool small = characters.size() >= 5;
    for (uint32_t c : characters) small = small && TV_UnicodeIsLower(c) && unicode_to_class(engine, c) > 1;
    if (small) all.push_back(line);
  }
  std::vector<std::string> sample;
  const size_t step = std::max<size_t>(1, all.size() / count);
  for (size_t i = 0; i < all.size() && sample.size() < count; i += step) sample.push_back(all[i]);
  return sample;
}

// Liang's method read plainly: every pattern matched at every place of
// the word between its edge marks, the highest value kept per gap.
class Liang {
 public:
  explicit Liang(const fs::path &dic) {
    std::ifstream in(dic);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      if (line.empty() || std::isupper(static_cast<unsigned char>(line[0]))) continue;
      std::u32string letters;
      std::vector<int> values(1, 0);
      for (uint32_t c : codes(line)) {
        if (c >= '0' && c <= '9') {
          values.back() = static_cast<int>(c - '0');
        } else {
          letters.push_back(static_cast<char32_t>(c));
          values.push_back(0);
        }
      }
      patterns_.emplace(letters, values);
      longest_ = std::max(longest_, letters.size());
    }
  }

  std::string hyphenated(const std::string &text, int left, int right) const {
    const std::vector<uint32_t> characters = codes(text);
    std::u32string s = U".";
    for (uint32_t c : characters) s.push_back(static_cast<char32_t>(c));
    s.push_back(U'.');
    std::vector<int> ratings(s.size() + 1, 0);
    for (size_t i = 0; i < s.size(); ++i)
      for (size_t n = 1; n <= longest_ && i + n <= s.size(); ++n) {
        const auto found = patterns_.find(s.substr(i, n));
        if (found == patterns_.end()) continue;
        for (size_t k = 0; k < found->second.size(); ++k) ratings[i + k] = std::max(ratings[i + k], found->second[k]);
      }
    std::string out;
    const int count = static_cast<int>(characters.size());
    for (int j = 0; j < count; ++j) {
      if (j >= left && count - j >= right && (ratings[static_cast<size_t>(j) + 1] & 1)) out.push_back('-');
      out += utf8(characters[static_cast<size_t>(j)]);
    }
    return out;
  }

  static std::string utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
  }

 private:
  std::map<std::u32string, std::vector<int>> patterns_;
  size_t longest_ = 0;
};

int fileMinimum(const fs::path &dic, const char *key, int fallback) {
  std::ifstream in(dic);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::atoi(line.c_str() + std::strlen(key));
  return fallback;
}

class LibHyphen : public EngineTest {
 protected:
  // libhyphenIsReference: libhyphen's disagreements fail the test, else
  // only the plain reading's do.
  void compare(const Language &language, const char *list, bool libhyphenIsReference) {
#ifndef TALVENOR_HAVE_LIBHYPHEN
    (void)language;
    (void)list;
    (void)libhyphenIsReference;
    GTEST_SKIP() << "libhyphen-dev was not found when the tests were built";
#else
    const fs::path engines = fs::path(TALVENOR_RUN_DIR) / "Engines";
    const fs::path source = engines / (std::string(language.name) + ".TextHPatterns");
    const fs::path dic = engines / (std::string(language.name) + ".LibHyphen.dic");
    const fs::path words = fs::path("/usr/share/dict") / list;
    if (!fs::exists(source) || !fs::exists(dic) || !fs::exists(words))
      GTEST_SKIP() << "the Debian patterns or word list of " << language.name << " are not installed";
    engineFile(source.filename(), readBytes(source));
    HyphenDict *dict = hnj_hyphen_load(dic.c_str());
    ASSERT_NE(dict, nullptr);
    const int left = fileMinimum(dic, "LEFTHYPHENMIN", 2), right = fileMinimum(dic, "RIGHTHYPHENMIN", 2);
    LangInstance engine = instance(language);
    const Bytes settings = settingsCommand(1, static_cast<uint32_t>(left), static_cast<uint32_t>(right), 1);
    int mismatches = 0, libhyphenMismatches = 0;
    load_hyphen_rules(engine);
    ASSERT_EQ(engine.patternsReady, 1);
    const Liang liang(dic);
    const std::vector<std::string> sample = sampleWords(engine, words, 1000);
    ASSERT_GE(sample.size(), 1000u);
    for (const std::string &text : sample) {
      // libhyphen rates the gap after each character (of a UTF-8 file).
      std::vector<char> hyphens(text.size() + 5);
      char **rep = nullptr;
      int *pos = nullptr, *cut = nullptr;
      hnj_hyphen_hyphenate3(dict, text.c_str(), static_cast<int>(text.size()), hyphens.data(), nullptr, &rep, &pos,
                            &cut, left, right, left, right);
      std::string expected;
      for (size_t i = 0, character = 0; i < text.size(); ++i) {
        expected.push_back(text[i]);
        const bool last = i + 1 == text.size() || (static_cast<uint8_t>(text[i + 1]) & 0xC0) != 0x80;
        if (!last) continue;
        if (i + 1 < text.size() && (hyphens[character] & 1)) expected.push_back('-');
        ++character;
      }
      std::free(rep);
      std::free(pos);
      std::free(cut);
      Bytes bytes = settings, out;
      const Bytes letters = word(text);
      bytes.insert(bytes.end(), letters.begin(), letters.end());
      hyphenate(engine, bytes, out);
      std::string got;
      if (out.empty()) {
        got = text;
      } else {
        const uint8_t *cursor = out.data(), *end = out.data() + out.size();
        Item item;
        while (nextItem(cursor, end, item)) {
          if (item.command) {
            got.push_back('-');
            continue;
          }
          got += Liang::utf8(item.value);
        }
      }
      const std::string plain = liang.hyphenated(text, left, right);
      if (got != expected) ++libhyphenMismatches;
      const std::string &reference = libhyphenIsReference ? expected : plain;
      if (got != reference && ++mismatches <= 10) ADD_FAILURE() << text << ": " << got << " against " << reference;
    }
    hnj_hyphen_free(dict);
    EXPECT_EQ(mismatches, 0);
    std::printf("%s: %zu words, %d differ from libhyphen\n", language.name, sample.size(), libhyphenMismatches);
#endif
  }
};

TEST_F(LibHyphen, BritishGivesLibhyphensBreaks) { compare(kBritish, "british-english", true); }

TEST_F(LibHyphen, DeutschGivesLiangsBreaks) { compare(kDeutsch, "ngerman", false); }

}  // namespace
}  // namespace talvenor::lang::test
