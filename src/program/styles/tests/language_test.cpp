// Language lists: the installed engines by name after the optional unset
// and default entries, the extra entry for a language that is not
// installed or mixed, picks read back as module names, and change bits.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"

using talvenor::vlm::programText;

namespace {

// A VStr of ASCII text (at most 64 bytes).
struct Name {
  explicit Name(const std::string &text) {
    name.length = static_cast<uint32_t>(std::min<size_t>(text.size(), VSTR_NAMESIZE));
    std::copy_n(text.begin(), name.length, name.text);
  }
  // The pointer leads into this object, so a Name has to outlive the call it is passed to.
  const VStr *get() const { return reinterpret_cast<const VStr *>(&name); }
  VStr64 name{};
};

class LanguageLists : public ProgramTest {
 protected:
  // The lists are freed before the base class takes down the program they were made in.
  void TearDown() override {
    for (List *list : lists_) VLM_FreeLanguageList(list);
    ProgramTest::TearDown();
  }

  // A list that was made is remembered for TearDown, so a test must not free it; a null result is
  // passed on for the test to assert.
  List *make(uint16_t options) {
    List *list = VLM_CreateLanguageList(nullptr, options);
    if (list) lists_.push_back(list);
    return list;
  }

  // One text per node, so an index here is also the position the list functions take and return. A
  // node without a name gives "", which is also how a separator reads.
  static std::vector<std::string> names(List *list) {
    std::vector<std::string> out;
    for (void *entry = TV_FirstNode(list); entry; entry = TV_NextNode(entry)) {
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(entry, NODEATTR_Name));
      out.emplace_back(name ? name : "");
    }
    return out;
  }

  // The pick at a position as text, "(none)" when it is no language.
  static std::string picked(List *list, int32_t position) {
    VStr64 out{};
    if (!VLM_GetCurrentLanguage(list, position, reinterpret_cast<VStr *>(&out), VSTR_NAMESIZE)) return "(none)";
    char native[4 * VSTR_NAMESIZE + 1];
    return talvenor::vlm::nativeName(out, native, sizeof native) ? native : "(unconverted)";
  }

  std::vector<List *> lists_;
};

TEST_F(LanguageLists, WithoutEnginesAListOfNoOptionsIsEmpty) {
  List *engines = gd->languagemodules;
  gd->languagemodules = nullptr;
  List *list = make(0);
  // The engines go back before the first assertion, since a failing ASSERT leaves the test at once
  // and would leave later tests without them.
  gd->languagemodules = engines;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(TV_CountNodes(list), 0);
  const Name empty("");
  EXPECT_EQ(VLM_SetCurrentLanguage(list, empty.get()), -1);
  EXPECT_EQ(picked(list, 0), "(none)");
}

// One table: each step on a list of options 3 or 5, and what it answers
// and leaves.
TEST_F(LanguageLists, SettingAndReadingTheCurrentLanguage) {
  if (!gd->languagemodules || TV_IsListEmpty(gd->languagemodules)) GTEST_SKIP() << "no language engines";
  List *five = make(5);
  ASSERT_NE(five, nullptr);
  const std::vector<std::string> leading = names(five);
  // Three fixed entries and at least one engine; this also keeps begin() + 3 below within the
  // vector.
  ASSERT_GE(leading.size(), 4u);
  EXPECT_EQ(leading[0], programText(STR_LANGUAGEUNSET));
  EXPECT_EQ(leading[1], programText(STR_LANGUAGEDEFAULT));
  EXPECT_EQ(leading[2], "");
  EXPECT_TRUE(std::is_sorted(leading.begin() + 3, leading.end(), [](const std::string &a, const std::string &b) {
    return TV_stricmp(a.c_str(), b.c_str()) < 0;
  }));
  const size_t count = leading.size();
  EXPECT_EQ(VLM_SetCurrentLanguage(five, nullptr), 0) << "the unset entry";
  EXPECT_EQ(names(five).size(), count) << "nothing added";
  EXPECT_EQ(picked(five, 0), "(none)");
  EXPECT_EQ(picked(five, 1), "") << "the default entry reads as an empty text";
  EXPECT_EQ(picked(five, 2), "(none)") << "the separator";
  EXPECT_EQ(picked(five, static_cast<int32_t>(count)), "(none)");
  EXPECT_EQ(picked(five, -1), "(none)");

  List *three = make(3);
  ASSERT_NE(three, nullptr);
  const std::vector<std::string> before = names(three);
  const auto deutsch = std::find(before.begin(), before.end(), "Deutsch");
  ASSERT_NE(deutsch, before.end());
  const auto deutschAt = static_cast<int32_t>(deutsch - before.begin());
  // Options 3 give no unset entry, so null adds one at 1 and moves the separator from 1 to 2.
  EXPECT_EQ(VLM_SetCurrentLanguage(three, nullptr), 1) << "the mixed entry before the separator";
  EXPECT_EQ(names(three)[1], programText(STR_CURRENTSTYLE));
  EXPECT_EQ(names(three)[2], "");
  EXPECT_EQ(picked(three, 1), "(none)");
  const Name listed("deutsch");
  // The position was taken before the extra entry came in. If Deutsch stood at 2, it stood at 3
  // beside the mixed entry, and the answer is 2 because that entry is removed.
  EXPECT_EQ(VLM_SetCurrentLanguage(three, listed.get()), deutschAt) << "the mixed entry went again";
  EXPECT_EQ(names(three), before);
  EXPECT_EQ(picked(three, deutschAt), "Deutsch") << "the module name";

  const Name unknown("Klingon");
  EXPECT_EQ(VLM_SetCurrentLanguage(three, unknown.get()), 1);
  EXPECT_EQ(names(three)[1], "Klingon");
  EXPECT_EQ(picked(three, 1), "Klingon");
  const Name empty("");
  EXPECT_EQ(VLM_SetCurrentLanguage(three, empty.get()), 0) << "the default entry";
  EXPECT_EQ(names(three), before);
}

TEST_F(LanguageLists, ALongNameIsCutAtAWholeCharacter) {
  List *list = make(0);
  ASSERT_NE(list, nullptr);
  uint8_t accent[VNUM_MAXBYTES];
  ASSERT_EQ(TV_MakeVNUM(accent, 0xE9), 2);
  // 63 letters and an \u00e9 whose second byte would be the 65th.
  struct {
    // Length and then text, read as a VStr through the cast below, with room for more bytes than a
    // VStr64 holds.
    uint32_t length;
    uint8_t text[80];
  } longer{};
  longer.length = 65;
  std::fill_n(longer.text, 63, 'x');
  longer.text[63] = accent[0];
  longer.text[64] = accent[1];
  // 63 letters and two accent bytes make 65. A cut at 64 would keep half the accent, so the whole
  // character goes and 63 bytes remain.
  EXPECT_EQ(VLM_SetCurrentLanguage(list, reinterpret_cast<const VStr *>(&longer)), 0);
  EXPECT_EQ(names(list).at(0), std::string(63, 'x'));
  EXPECT_EQ(picked(list, 0), std::string(63, 'x'));
}

TEST_F(LanguageLists, ChangeBitsAreSeenOncePerObserver) {
  List *list = make(3);
  ASSERT_NE(list, nullptr);
  // A new list starts as changed. Each call answers the asked bits that are set and clears just
  // those, so bit 1 is still there after 4 was read twice.
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 4), 4);
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 4), 0);
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 1), 1);
  VLM_SetCurrentLanguage(list, nullptr);
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 4), 4);
  VLM_SetCurrentLanguage(list, nullptr);
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 4), 0) << "nothing changed the second time";
  EXPECT_EQ(VLM_SetLanguageList(list, nullptr, 3), 1);
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 4), 0) << "the same options";
  // Options that differ set the bits for all observers again, where the same options above
  // answered 1 but set none.
  EXPECT_EQ(VLM_SetLanguageList(list, nullptr, 1), 1);
  EXPECT_EQ(VLM_HasLanguageListChanged(list, 0xFFFF), 0xFFFF);
  EXPECT_EQ(VLM_HasLanguageListChanged(nullptr, 4), 0);
  EXPECT_EQ(VLM_SetLanguageList(nullptr, nullptr, 1), 0);
  EXPECT_EQ(VLM_NoCurrentLanguage(nullptr), -1);
}

}  // namespace
