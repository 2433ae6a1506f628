// Hyphenation exception dictionaries: adding, deleting, finding, the IFF and
// text forms, loading from the user's folder, saving and cancelling.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace talvenor::lang::test {
namespace {

// The name also starts the names of the files written below, such as Testish.Hyphenation.
const Language kTestish = {"Testish", false, 1, false};

// The helpers turn text into a command string, call the dictionary code and turn the result back
// into text, so a test writes "hy~phen" and compares "hy-phen".
class Exceptions : public EngineTest {
 protected:
  static int add(LangDict &dict, const std::string &text) {
    const Bytes entry = word(text);
    return addhyphenexception(dict, entry.data(), entry.size());
  }

  static int remove(LangDict &dict, const std::string &text) {
    const Bytes entry = word(text);
    return deletehyphenexception(dict, entry.data(), entry.size());
  }

  // The entry found for the word with those minima, "" when none.
  static std::string found(const LangInstance &engine, const LangDict &dict, const std::string &text,
                           uint32_t before = 1, uint32_t after = 1) {
    const std::vector<uint32_t> characters = codes(text);
    Bytes out;
    if (!findhyphenexception(engine, dict, characters.data(), characters.size(), &out, before, after)) return "";
    return shown(out);
  }

  // Every entry in index order.
  static std::vector<std::string> entries(const LangDict &dict) {
    std::vector<std::string> all;
    // The index holds offsets of length bytes, so the entry itself starts one further on.
    for (uint32_t offset : dict.index)
      all.push_back(shown(Bytes(dict.data.begin() + offset + 1, dict.data.begin() + offset + 1 + dict.data[offset])));
    return all;
  }
};

TEST_F(Exceptions, AddingReplacesTheSameLettersAndKeepsTheOrder) {
  LangDict dict;
  EXPECT_EQ(add(dict, "hy~phen"), 1);
  EXPECT_EQ(add(dict, "ab~bey"), 1);
  EXPECT_EQ(add(dict, "zo~o"), 1);
  EXPECT_EQ(entries(dict), (std::vector<std::string>{"ab-bey", "hy-phen", "zo-o"}));
  // Cleared by hand so that the next two calls show which of them sets it.
  dict.changed = 0;
  EXPECT_EQ(add(dict, "hy~phen"), 1);
  EXPECT_EQ(dict.changed, 0) << "identical bytes change nothing";
  // The same letters with another capital replace the entry in its slot; no second one appears
  // beside it.
  EXPECT_EQ(add(dict, "Hy~phen"), 1);
  EXPECT_EQ(dict.changed, 1);
  EXPECT_EQ(entries(dict), (std::vector<std::string>{"ab-bey", "Hy-phen", "zo-o"}));
  EXPECT_EQ(add(dict, std::string(300, 'a')), 0) << "an entry over 255 bytes is refused";
  EXPECT_EQ(entries(dict).size(), 3u);
}

TEST_F(Exceptions, DeletingComparesLettersOnly) {
  LangInstance engine = instance(kTestish);
  engineFile("Testish.Hyphenation", "main~word\n");
  loadhyphenation(engine);
  add(engine.userHyphen, "us~er");
  // Deleting works on the dictionary it is given, so the main entry must still be found
  // afterwards.
  EXPECT_EQ(remove(engine.userHyphen, "mainword"), 0) << "a word of the main dictionary only";
  EXPECT_EQ(found(engine, engine.mainHyphen, "mainword"), "main-word");
  EXPECT_EQ(remove(engine.userHyphen, "USER"), 1);
  EXPECT_EQ(found(engine, engine.userHyphen, "user"), "");
}

TEST_F(Exceptions, FindingKeepsBreaksByTheMinima) {
  LangInstance engine = instance(kTestish);
  add(engine.userHyphen, "a~bcd~ef");
  // Marked as loaded though no file was read, so that the word added by hand is what hyphenate
  // works from.
  engine.userHyphen.loaded = engine.mainHyphen.loaded = 1;
  EXPECT_EQ(found(engine, engine.userHyphen, "ABCDEF"), "a-bcd-ef") << "one letter before and after";
  // With two letters wanted on either side, the break after a goes, having one letter before it;
  // the later one has four before and two after and stays.
  EXPECT_EQ(found(engine, engine.userHyphen, "abcdef", 2, 2), "abcd-ef");
  EXPECT_EQ(found(engine, engine.userHyphen, "abcde"), "");
  Bytes out;
  hyphenate(engine, word("abcdef"), out);
  EXPECT_EQ(shown(out), "abcd-ef") << "HyphenateWord keeps two letters before a break";
}

TEST_F(Exceptions, TheTextForm) {
  LangInstance engine = instance(kTestish);
  // The lines end in CR LF, LF or CR, with an empty line among them. One mark is priority 0, two
  // are 1 and three are 2, while a number after the marks is the priority itself: ~3 is 3 and ~~4
  // is 4. The entry starting with 233 sorts after z, which is 122.
  engineFile("Testish.Hyphenation", "zeta~~beta\r\nalpha~3gam~~~ma~\n\n\xc3\xa9t~\xc3\xa9\rde~12lta~~4x\n");
  loadhyphenation(engine);
  EXPECT_EQ(engine.mainHyphen.changed, 1) << "a text file is stored in the IFF form at the next save";
  EXPECT_EQ(entries(engine.mainHyphen),
            (std::vector<std::string>{"alpha-3gam-2ma", "de-12lta-4x", "zeta-1beta", "<233>t-<233>"}))
      << "the lines sorted, a mark at the end of a line dropped";
  // Written back as text, priority 2 becomes three marks again and 3 stays a number.
  EXPECT_EQ(exceptionLine(app(), engine.mainHyphen.data.data() + engine.mainHyphen.index[0] + 1,
                          engine.mainHyphen.data[engine.mainHyphen.index[0]]),
            "alpha~3gam~~~ma");
}

TEST_F(Exceptions, TheIffFormIsReadWithinTheFile) {
  LangDict dict;
  add(dict, "hy~phen");
  add(dict, "ab~bey");
  const Bytes file = hyphenDictionaryFile(dict);
  ASSERT_GT(file.size(), 20u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "HYPHBODY");
  // The file is cut at every length in turn. Byte 16 is the top byte of the BODY chunk's
  // big-endian length, so 0x7F claims about 2 GB. The uncut file must still give both entries, so
  // the reader has to stop at the file's end.
  for (size_t length = 0; length <= file.size(); ++length) {
    std::string cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    if (length >= 20) cut[16] = 0x7F;  // a body length far past the file
    engineFile("Testish.UserHyphenation", cut);
    LangInstance reader = instance(kTestish);
    loadhyphenation(reader);
    EXPECT_LE(reader.userHyphen.index.size(), 2u) << length;
    if (length == file.size()) {
      EXPECT_EQ(entries(reader.userHyphen), (std::vector<std::string>{"ab-bey", "hy-phen"}));
      // Already in the IFF form, so unlike a text file it is not marked for saving.
      EXPECT_EQ(reader.userHyphen.changed, 0);
    }
  }
}

TEST_F(Exceptions, AnEmptyUserFileIsPassedOver) {
  engineFile("Testish.UserHyphenation", "sup~plied\n");
  dictionaryFile("Testish.UserHyphenation", "");
  LangInstance engine = instance(kTestish);
  loadhyphenation(engine);
  EXPECT_EQ(found(engine, engine.userHyphen, "supplied"), "sup-plied");
  // A user's file with content takes the place of the supplied one; the two are not merged, so
  // "supplied" is gone. The first instance already has its dictionary loaded, hence a new one.
  dictionaryFile("Testish.UserHyphenation", "us~ers~own\n");
  LangInstance again = instance(kTestish);
  loadhyphenation(again);
  EXPECT_EQ(found(again, again.userHyphen, "supplied"), "");
  EXPECT_EQ(found(again, again.userHyphen, "usersown"), "us-ers-own");
}

TEST_F(Exceptions, SavingWritesTheChangedAndCancellingReloads) {
  LangInstance engine = instance(kTestish);
  loadhyphenation(engine);
  bool failed = false;
  savehyphenation(engine, failed);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(fs::exists(root() / "Dictionaries")) << "nothing changed, nothing written";
  add(engine.userHyphen, "kept~word");
  savehyphenation(engine, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(engine.userHyphen.changed, 0);
  // Added after the save, so it exists in memory alone and cancelling must lose it.
  add(engine.userHyphen, "lost~word");
  cancelhyphenedit(engine);
  EXPECT_EQ(engine.userHyphen.loaded, 0);
  loadhyphenation(engine);
  EXPECT_EQ(found(engine, engine.userHyphen, "keptword"), "kept-word");
  EXPECT_EQ(found(engine, engine.userHyphen, "lostword"), "");
}

TEST_F(Exceptions, ASaveThatCannotWriteKeepsTheEdits) {
  // A plain file under the folder's name keeps the folder from being made, so the write fails.
  // changed then stays 1, which keeps the edits due for a later save.
  writeBytes(root() / "Dictionaries", "a file where the folder should be");
  LangInstance engine = instance(kTestish);
  loadhyphenation(engine);
  add(engine.userHyphen, "kept~word");
  bool failed = false;
  savehyphenation(engine, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(engine.userHyphen.changed, 1);
  EXPECT_EQ(found(engine, engine.userHyphen, "keptword"), "kept-word");
}

}  // namespace
}  // namespace talvenor::lang::test
