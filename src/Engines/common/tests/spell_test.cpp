// Spelling dictionaries: look-up with capitals, learning and forgetting user
// words, sound keys and suggestions, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"

namespace talvenor::lang::test {
namespace spell_test {
namespace {

const Language kTestish = {"Testish", false, 1, false};

// A spelling file of the words, in the order given.
std::string spellingFile(std::initializer_list<const char *> words) {
  // Each entry is one length byte followed by the word, so "hall" becomes 4, h, a, l, l. The
  // length counts bytes, not characters, and must fit in one byte.
  std::string file;
  for (const char *text : words) {
    const Bytes bytes = word(text);
    file.push_back(static_cast<char>(bytes.size()));
    file.append(bytes.begin(), bytes.end());
  }
  return file;
}

class Spelling : public EngineTest {
 protected:
  bool known(LangInstance &engine, const std::string &text) {
    // Tests call this repeatedly between additions, so loading again must leave words that were
    // learned but not yet saved in place.
    loadspelling(engine);
    const std::vector<uint32_t> characters = codes(text);
    return findword(engine.userSpelling, characters) || findword(engine.mainSpelling, characters);
  }

  std::vector<std::string> suggestions(LangInstance &engine, const std::string &text) {
    loadspelling(engine);
    List *list = TV_CreateList(app(), TAG_END);
    // Both calls append to the same list, which puts the main dictionary's words ahead of the
    // user's.
    getsuggestions(engine, engine.mainSpelling, codes(text), list);
    getsuggestions(engine, engine.userSpelling, codes(text), list);
    std::vector<std::string> names;
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
      const auto *data = reinterpret_cast<const uint8_t *>(TV_GetNodeAttr(node, NODEATTR_UserData));
      uint32_t length = 0;
      // Each node carries the word twice: as a displayable name, and as four bytes of length
      // followed by its characters. The length is copied out because the data need not be aligned
      // for a 32-bit read.
      std::memcpy(&length, data, sizeof length);
      EXPECT_EQ(shown(Bytes(data + 4, data + 4 + length)), names.back());
    }
    TV_FreeList(list);
    return names;
  }
};

TEST_F(Spelling, CapitalsInTheWordMatchSmallLettersInTheDictionary) {
  engineFile("Testish.Spelling", spellingFile({"Berlin", "berlin", "Paris", "zebra"}));
  // The two folders hold files of the same name, and readDictionaryFile prefers a non-empty one in
  // the dictionaries folder.
  dictionaryFile("Testish.Spelling", spellingFile({"berlin", "Paris", "zebra"}));
  LangInstance engine = instance(kTestish);
  const struct {
    const char *word;
    bool known;
  } kCases[] = {{"berlin", true}, {"Berlin", true}, {"BERLIN", true}, {"Paris", true},
                {"PARIS", true},  {"paris", false}, {"zebr", false},  {"zebras", false}};
  // A capital in the word may match a small letter of the entry but not the reverse, so "PARIS"
  // finds Paris while "paris" does not. "zebr" and "zebras" show that the lengths must agree too.
  for (const auto &c : kCases) EXPECT_EQ(known(engine, c.word), c.known) << c.word;
}

TEST_F(Spelling, LearningAndForgettingUserWords) {
  LangInstance engine = instance(kTestish);
  loadspelling(engine);
  addspelling(engine, codes("Polish"));
  EXPECT_FALSE(known(engine, "polish"));
  // The entry with small letters accepts all three spellings, whereas "Polish" did not accept
  // "polish". That is why the new form replaces the old one.
  addspelling(engine, codes("polish"));
  for (const char *text : {"polish", "Polish", "POLISH"}) EXPECT_TRUE(known(engine, text)) << text;
  EXPECT_EQ(engine.userSpelling.index.size(), 1u) << "polish took Polish's place";
  addspelling(engine, codes("Apple"));
  addspelling(engine, codes("cherry"));
  // Deleting follows the look-up rule, so the capitals find "polish". The second attempt finds
  // nothing and answers 0.
  EXPECT_EQ(deletespelling(engine, codes("POLISH")), 1);
  EXPECT_FALSE(known(engine, "polish"));
  EXPECT_EQ(deletespelling(engine, codes("POLISH")), 0);
  EXPECT_EQ(engine.userSpelling.index.size(), 2u);
  bool failed = false;
  savespelling(engine, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(readBytes(root() / "Dictionaries" / "Testish.UserSpelling"), spellingFile({"Apple", "cherry"}));
}

TEST_F(Spelling, SoundKeys) {
  auto key = [](const char *text) {
    const std::vector<uint32_t> characters = codes(text);
    return getsoundex(characters.data(), characters.size());
  };
  EXPECT_EQ(key("Robert"), key("Rupert"));
  // Each sound digit takes three bits, the last one lowest: r, o, b, e, r, t give 6, 0, 1, 0, 6,
  // 3. Rupert has the same digits, since p and b share 1.
  EXPECT_EQ(key("Robert"), ('r' << 16) | (6u << 15 | 0u << 12 | 1u << 9 | 0u << 6 | 6u << 3 | 3u));
  // The double p counts once, so the digits are 0, 1, 4, 0.
  EXPECT_EQ(key("Apple"), ('a' << 16) | (0u << 9 | 1u << 6 | 4u << 3 | 0u)) << "a vowel first gives a 0";
  EXPECT_EQ(key("\xc3\xa9t\xc3\xa9"), key("ete")) << "accents are stripped";
  EXPECT_EQ(key("\xce\xb1\xce\xb2"), static_cast<uint32_t>(0x3B2) << 16) << "no letter a to z: the last character";
  EXPECT_NE(key("Robert"), key("Rubin"));
}

TEST_F(Spelling, SuggestionsTakeTheCaseOfTheWord) {
  engineFile("Testish.Spelling", spellingFile({"hall", "hello", "help", "hollow", "hull"}));
  LangInstance engine = instance(kTestish);
  loadspelling(engine);
  addspelling(engine, codes("Hilo"));
  // The main dictionary's words first, in its order, then the user's.
  EXPECT_EQ(suggestions(engine, "HELO"), (std::vector<std::string>{"HELLO", "HOLLOW", "HILO"}));
  EXPECT_EQ(suggestions(engine, "Helo"), (std::vector<std::string>{"Hello", "Hollow", "Hilo"}));
  // The capital O is the fourth letter, so letters from the fourth on become capitals: "hello"
  // gives "helLO" and "hollow" gives "holLOW". The H of "HilO" comes from the dictionary entry.
  EXPECT_EQ(suggestions(engine, "helO"), (std::vector<std::string>{"helLO", "holLOW", "HilO"}))
      << "longer suggestions take the case of the word's last letter; capitals stay";
}

TEST_F(Spelling, DamagedAndMissingFiles) {
  std::string file = spellingFile({"alpha", "beta", "gamma"});
  // This turns the last entry into "gammx". The entry added after it claims 200 bytes but has two.
  file.back() = 'x';
  file.push_back(static_cast<char>(200));  // a last entry running past the end
  file += "de";
  engineFile("Testish.Spelling", file);
  LangInstance engine = instance(kTestish);
  EXPECT_TRUE(known(engine, "beta"));
  EXPECT_TRUE(known(engine, "gammx"));
  // The complete entries before the damage are kept and the broken last one is dropped.
  EXPECT_EQ(engine.mainSpelling.index.size(), 3u);
  fs::remove(root() / "Engines" / "Testish.Spelling");
  LangInstance empty = instance(kTestish);
  EXPECT_FALSE(known(empty, "beta"));
  // loaded is set even though no file was found, so it tells that loading was done, not that there
  // are words.
  EXPECT_EQ(empty.mainSpelling.loaded, 1);
}

TEST(Comparisons, DictionaryOrderAndLookUp) {
  auto compare = [](auto function, const char *a, const char *b) {
    const std::vector<uint32_t> x = codes(a), y = codes(b);
    return function(x.data(), x.size(), y.data(), y.size());
  };
  const struct {
    const char *word, *entry;
    int order, lookUp;
  } kCases[] = {
      {"berlin", "berlin", 0, 0}, {"Berlin", "berlin", 0, 0}, {"berlin", "Berlin", 0, 1},   {"berlin", "Bern", -1, -1},
      {"bern", "Berlin", 1, 1},   {"ber", "berlin", -1, -1},  {"BERLINER", "berlin", 1, 1}, {"abc", "abd", -1, -1},
  };
  // Both functions compare letters first without regard to case, so "berlin" comes before "Bern"
  // in either. They part only when the letters are equal: against "Berlin", the word "berlin" is 0
  // for the order of entries but 1 for look-up.
  for (const auto &c : kCases) {
    EXPECT_EQ(compare(vstricmp, c.word, c.entry), c.order) << c.word << " " << c.entry;
    EXPECT_EQ(compare(vstrIcmp, c.word, c.entry), c.lookUp) << c.word << " " << c.entry;
  }
}

}  // namespace

}  // namespace spell_test
}  // namespace talvenor::lang::test
