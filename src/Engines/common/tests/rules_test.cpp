// American hyphenation by rules, through the same call as the patterns.
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace talvenor::lang::test {
namespace {

const Language kAmerican = {"American", true, 1, true};

class Rules : public EngineTest {
 protected:
  // Each call makes a new instance, so a word list written between two calls is there when the
  // next word loads its data.
  std::string hyphenated(const std::string &text) {
    LangInstance engine = instance(kAmerican);
    Bytes out;
    const Bytes bytes = word(text);
    EXPECT_EQ(hyphenate(engine, bytes, out), 1);
    return shown(out.empty() ? bytes : out);
  }
};

TEST_F(Rules, SuffixesPrefixesAndClusters) {
  const struct {
    const char *word, *expected;
  } kCases[] = {
      {"nation", "na-tion"},
      {"dictionary", "dic-tion-ary"},
      {"running", "run-ning"},
      {"handling", "han-dling"},
      {"tickling", "tick-ling"},
      {"comfortable", "com-fort-able"},
      {"careless", "care-less"},
      {"national", "na-tion-al"},
      {"information", "in-for-ma-tion"},
      {"become", "be-come"},
      {"unhappy", "un-hap-py"},
      {"superman", "su-per-man"},
      {"winter", "win-ter"},
      {"pocket", "pock-et"},
      {"nations", "na-tions"},
      {"hyperactive", "hy-per-ac-tive"},
      {"multimedia", "mul-ti-media"},
      {"understand", "un-der-stand"},
      {"liquid", "liquid"},
      {"banquet", "ban-quet"},
      {"cat", "cat"},
  };
  // Several words are chosen as contrasts: "han-dling" keeps dl together while "tick-ling" and
  // "pock-et" keep ck, "na-tions" breaks as "na-tion" does, and neither "liquid" nor "ban-quet" is
  // split between q and u.
  for (const auto &c : kCases) EXPECT_EQ(hyphenated(c.word), c.expected) << c.word;
}

TEST_F(Rules, CapitalsAndAccentsLeaveTheWordWholeUnlessListed) {
  // These three run before the word list exists, so they show the rules alone: a capital, an
  // accented letter and an apostrophe each leave the word whole.
  EXPECT_EQ(hyphenated("Nation"), "Nation");
  EXPECT_EQ(hyphenated("nati\xc3\xb3n"), "nati<243>n");
  EXPECT_EQ(hyphenated("nation's"), "nation's");
  // A tilde marks an allowed break. The byte F3 is character 243, the same letter the test word
  // holds in its two-byte form.
  engineFile("American.Hyphenation", "na~ti\xf3n\r\nnation'~s\r\n");
  EXPECT_EQ(hyphenated("nati\xc3\xb3n"), "na-ti<243>n") << "American's text files hold one character a byte";
}

}  // namespace
}  // namespace talvenor::lang::test
