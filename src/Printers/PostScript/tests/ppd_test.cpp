// The PPD reader: the structure of small hand-made files, the lookups the
// driver makes, bad input of every kind, and every PPD Debian's
// openprinting-ppds carries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "ppd_fixture.h"

namespace {

using namespace talvenor::ps;
namespace fs = std::filesystem;

const PPDKey *key(const PPDDescription *d, const char *keyword) {
  return reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDDescription, d, kPPDGetKey, keyword));
}
const PPDUI *ui(const PPDDescription *d, const char *name) {
  return reinterpret_cast<const PPDUI *>(PPDGet(d, kPPDDescription, d, kPPDGetUI, name));
}
std::string text(uintptr_t value) { return value ? reinterpret_cast<const char *>(value) : "(none)"; }

// One key as the reader keeps it: keyword, option, option translation,
// value type, value, value translation.
struct KeyCase {
  const char *name;
  const char *file;
  const char *keyword;
  const char *option, *optiontranslation;
  uint16_t type;
  const char *value, *valuetranslation;
};

class PPDTest : public PPDFixture {};

TEST_F(PPDTest, KeysKeepTheirPartsAsText) {
  const KeyCase cases[] = {
      {"page size with translation", "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n",
       "PageSize", "Letter", "US Letter", kPPDQuoted, "<</PageSize[612 792]>>setpagedevice", nullptr},
      {"unquoted text", "*DefaultPageSize: Letter\n", "DefaultPageSize", nullptr, nullptr, kPPDText, "Letter", nullptr},
      {"symbol", "*PageSize: ^Letter\n", "PageSize", nullptr, nullptr, kPPDSymbol, "Letter", nullptr},
      {"no value", "*Empty:\n", "Empty", nullptr, nullptr, kPPDNoValue, nullptr, nullptr},
      {"three-line quoted value and *End", "*Code: \"line one\r\nline two\nline three\"\n*End\n*After: 1\n", "Code",
       nullptr, nullptr, kPPDQuoted, "line one\r\nline two\nline three", nullptr},
      {"value translation", "*ColorDevice: True/Colour\n", "ColorDevice", nullptr, nullptr, kPPDText, "True", "Colour"},
      {"option with '*' and blanks", "*Option   *Name  /Trans : \"x\"\n", "Option", "Name", "Trans ", kPPDQuoted, "x",
       nullptr},
      {"blank-ended keyword needs an option colon", "*Lonely value\n", "Lonely", nullptr, nullptr, kPPDNoValue, nullptr,
       nullptr},
      {"hex substring kept", "*Hex: \"<41>bc\"\n", "Hex", nullptr, nullptr, kPPDQuoted, "<41>bc", nullptr},
      {"quoted to the end of the file", "*Open: \"never closed\nstill", "Open", nullptr, nullptr, kPPDQuoted,
       "never closed\nstill", nullptr},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.name);
    PPDDescription *d = parse(c.file);
    if (!std::strcmp(c.keyword, "Lonely")) {
      // A keyword ended by a blank reads an option, which needs a colon.
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    const PPDKey *k = key(d, c.keyword);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(text(PPDGet(d, kPPDKey, k, kPPDOption, nullptr)), text(uintptr_t(c.option)));
    EXPECT_EQ(text(PPDGet(d, kPPDKey, k, kPPDOptionTranslation, nullptr)), text(uintptr_t(c.optiontranslation)));
    EXPECT_EQ(PPDGet(d, kPPDKey, k, kPPDType, nullptr), c.type);
    EXPECT_EQ(text(PPDGet(d, kPPDKey, k, kPPDValue, nullptr)), text(uintptr_t(c.value)));
    EXPECT_EQ(text(PPDGet(d, kPPDKey, k, kPPDValueTranslation, nullptr)), text(uintptr_t(c.valuetranslation)));
    PPDFree(d);
  }
}

// Files that parse into a tree, or fail whole, as their structure says.
TEST_F(PPDTest, StructureOfUIEntriesAndGroups) {
  const std::string duplex =
      "*NickName: \"Test\"\n"
      "*OpenUI *Duplex/Two-Sided: PickOne\n"
      "*OrderDependency: 50 AnySetup *Duplex\n"
      "*DefaultDuplex: None\n"
      "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
      "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true>>setpagedevice\"\n"
      "*CloseUI: *Duplex\n";
  PPDDescription *d = parse(duplex);
  ASSERT_NE(d, nullptr);
  const PPDUI *u = ui(d, "Duplex");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(PPDGet(d, kPPDUI, u, kPPDType, nullptr), kPPDPickOne);
  EXPECT_EQ(key(d, "Duplex"), nullptr) << "the options are the entry's keys, not top-level ones";
  std::vector<std::string> options;
  for (auto *k = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDUI, u, kPPDGetKey, "Duplex")); k;
       k = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDKey, k, kPPDNext, "Duplex")))
    options.push_back(k->option);
  EXPECT_EQ(options, (std::vector<std::string>{"None", "DuplexNoTumble"}));
  const auto *order = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDUI, u, kPPDGetKey, "OrderDependency"));
  ASSERT_NE(order, nullptr);
  EXPECT_STREQ(order->value, "50 AnySetup *Duplex") << "a UI entry keeps its order as an ordinary key";
  EXPECT_STREQ(ppdOptionCode(d, "Duplex", "DuplexNoTumble"), "<</Duplex true>>setpagedevice");
  PPDFree(d);

  // A group hides its UI entries from the top level; the driver's lookup
  // finds them inside it.
  d = parse(
      "*OpenGroup: General/General\n*OpenUI *PageSize: PickOne\n*PageSize A4: \"a4\"\n*CloseUI: *PageSize\n"
      "*CloseGroup: General\n*CustomPageSize True: \"custom\"\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ui(d, "PageSize"), nullptr);
  const auto *g = reinterpret_cast<const PPDGroup *>(PPDGet(d, kPPDDescription, d, kPPDGetGroup, "General"));
  ASSERT_NE(g, nullptr);
  EXPECT_NE(PPDGet(d, kPPDGroup, g, kPPDGetUI, "PageSize"), 0u);
  EXPECT_EQ(text(PPDGet(d, kPPDGroup, g, kPPDName, nullptr)), "General");
  EXPECT_STREQ(ppdOptionCode(d, "PageSize", "A4"), "a4");
  EXPECT_STREQ(ppdTopValue(d, "CustomPageSize"), "custom") << "the key after the group is top level again";
  PPDFree(d);

  // Two PaperDimension lines, in file order by the keyword walk.
  d = parse("*PaperDimension Letter/Letter: \"612 792\"\n*Other: x\n*PaperDimension A4/A4: \"595.27 841.89\"\n");
  ASSERT_NE(d, nullptr);
  const PPDKey *first = key(d, "PaperDimension");
  ASSERT_NE(first, nullptr);
  const auto *second = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDKey, first, kPPDNext, "PaperDimension"));
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->option, "Letter");
  EXPECT_STREQ(second->option, "A4");
  EXPECT_EQ(PPDGet(d, kPPDKey, second, kPPDNext, "PaperDimension"), 0u);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ppdPaperDimension(d, "A4", &w, &h));
  EXPECT_EQ(w, 595);
  EXPECT_EQ(h, 841);
  PPDFree(d);
}

TEST_F(PPDTest, BadStructureFailsOrEndsAsThePartSays) {
  struct Case {
    const char *name;
    std::string file;
    bool parses;
    const char *lastKey;  // the last top-level key kept, when it parses
  };
  const Case cases[] = {
      {"OpenUI inside OpenUI", "*OpenUI *A: PickOne\n*OpenUI *B: PickOne\n*CloseUI: *B\n*CloseUI: *A\n", false, ""},
      {"OpenGroup inside OpenUI", "*OpenUI *A: PickOne\n*OpenGroup: G\n", false, ""},
      {"OpenUI without a blank", "*OpenUI:*A: PickOne\n", false, ""},
      {"OpenUI of another type", "*OpenUI *A: PickSome\n", false, ""},
      {"option without colon", "*PageSize Letter\n", false, ""},
      {"OpenUI option without colon", "*OpenUI *A PickOne\n", false, ""},
      {"empty Include", "*Include: \"\"\n", false, ""},
      {"stray CloseUI ends the file", "*Before: 1\n*CloseUI: *X\n*After: 2\n", true, "Before"},
      {"keyword without colon", "*Before: 1\n*Alone\n*After: 2\n", true, "After"},
      {"comment and other lines passed over", "*% comment: 1\nnot a keyword\n*Kept: 1\n", true, "Kept"},
      {"empty keyword", "*: 1\n*Kept: 2\n", true, "Kept"},
      {"missing colons tolerated", "*OpenGroup G\n*CloseGroup G\n*Kept: 1\n", true, "Kept"},
      {"NUL ends the text", std::string("*Kept: 1\n", 9) + std::string(1, '\0') + "*Gone: 2\n", true, "Kept"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PPDDescription *d = parse(c.file);
    EXPECT_EQ(d != nullptr, c.parses);
    if (!d) continue;
    const PPDKey *last = d->keys;
    while (last && last->next) last = last->next;
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->keyword, c.lastKey);
    PPDFree(d);
  }
  EXPECT_EQ(PPDParse(app, nullptr), nullptr);
  EXPECT_EQ(PPDParse(app, (folder() / "missing.ppd").c_str()), nullptr);
  EXPECT_EQ(parse(""), nullptr) << "an empty file";
}

// Included lines join the top level wherever the *Include stands; a file
// that includes itself is stopped, not followed for ever.
TEST_F(PPDTest, IncludesGoToTheTopLevelAndStopAtEightDeep) {
  const fs::path inner = write("in.ppd", "*Included: yes\n*OpenUI *InputSlot: PickOne\n*CloseUI: *InputSlot\n");
  PPDDescription *d = parse("*OpenGroup: G\n*Include: \"" + inner.string() + "\"\n*Inside: 1\n*CloseGroup: G\n");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(ppdTopValue(d, "Included"), "yes");
  EXPECT_NE(ui(d, "InputSlot"), nullptr);
  EXPECT_EQ(ppdTopValue(d, "Inside"), nullptr) << "the group's own lines stay in the group";
  PPDFree(d);

  // A chain of includes: eight deep reads, nine fails.
  auto chain = [&](int depth) {
    std::string next;
    for (int level = depth; level >= 1; --level) {
      const std::string body = level == depth ? "*Deepest: 1\n" : "*Include: \"" + next + "\"\n";
      next = write("c" + std::to_string(level), body).string();
    }
    return parse("*Include: \"" + next + "\"\n");
  };
  d = chain(8);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(ppdTopValue(d, "Deepest"), "1");
  PPDFree(d);
  EXPECT_EQ(chain(9), nullptr);

  const fs::path self = folder() / "self.ppd";
  write("self.ppd", "*A: 1\n*Include: \"" + self.string() + "\"\n");
  EXPECT_EQ(PPDParse(app, self.c_str()), nullptr);
}

// Keywords over 47 bytes and translations over 399 are cut at a whole
// character; translations are read from the Amiga set.
TEST_F(PPDTest, LongTextsAreCutAtAWholeCharacter) {
  const std::string longKeyword(60, 'K');
  const std::string euros = std::string(46, 'a') + "\xE2\x82\xAC";  // 49 bytes, the euro sign from byte 47
  std::string longTranslation;
  for (int i = 0; i < 300; ++i) longTranslation += "\xE4";  // a-umlaut in the Amiga set, two bytes in UTF-8
  PPDDescription *d = parse("*" + longKeyword + ": 1\n*" + euros + ": 2\n*T O/" + longTranslation + ": 3\n");
  ASSERT_NE(d, nullptr);
  const PPDKey *k = d->keys;
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(std::string(k->keyword), std::string(47, 'K'));
  ASSERT_NE(k->next, nullptr);
  EXPECT_EQ(std::string(k->next->keyword), std::string(46, 'a'));
  const PPDKey *t = k->next->next;
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->optiontranslation, nullptr);
  const std::string converted = t->optiontranslation;
  EXPECT_LE(converted.size(), 399u);
  // Whatever the application's set, each a-umlaut became the same bytes,
  // and none was cut in half.
  char one[8] = {};
  ASSERT_TRUE(TV_NativeToNativeBuffer(app, one, sizeof one, CSET_NAMENUMBER(CSET_CURRENT), "\xE4", 1, "Amiga"));
  const size_t width = std::strlen(one);
  ASSERT_GT(width, 0u);
  EXPECT_EQ(converted.size() % width, 0u);
  EXPECT_GT(converted.size() + width, 399u);
  for (size_t at = 0; at < converted.size(); at += width) EXPECT_EQ(converted.substr(at, width), one);
  PPDFree(d);

  // A 10 MB value is kept whole; nothing reads past the text.
  const std::string huge(10 * 1024 * 1024, 'v');
  d = parse("*Big: \"" + huge + "\"\n*After: 1\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::strlen(ppdTopValue(d, "Big")), huge.size());
  EXPECT_STREQ(ppdTopValue(d, "After"), "1");
  PPDFree(d);
}

TEST_F(PPDTest, DescriptionsAreSharedByUseCount) {
  PPDDescription *d = parse("*NickName: \"Shared\"\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->uses, 1);
  EXPECT_EQ(PPDClone(d), d);
  EXPECT_EQ(d->uses, 2);
  PPDFree(d);
  EXPECT_STREQ(ppdNickName(d), "Shared");
  PPDFree(d);
  EXPECT_EQ(PPDClone(nullptr), nullptr);
  PPDFree(nullptr);
  EXPECT_EQ(PPDGet(nullptr, kPPDDescription, nullptr, kPPDGetKey, nullptr), 0u);
}

// Deep nesting of groups is kept without exhausting the stack.
TEST_F(PPDTest, ManyNestedGroupsParseAndFree) {
  std::string file;
  for (int i = 0; i < 200000; ++i) file += "*OpenGroup: g\n";
  file += "*OpenUI *Deep: Boolean\n*Deep True: \"t\"\n*CloseUI: *Deep\n";
  PPDDescription *d = parse(file);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(ppdOptionCode(d, "Deep", "True"), "t");
  PPDFree(d);
}

// A main-keyword line whose keyword ends in a blank, so that an option
// follows, but which has no ':' anywhere: a file with one fails whole.
bool hasOptionWithoutColon(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool quoted = false;
  while (std::getline(in, line)) {
    const bool starts = !quoted && line.size() > 1 && line[0] == '*' && line[1] != '%';
    const size_t end = line.find_first_of(": \t\"");
    if (starts && end != std::string::npos && (line[end] == ' ' || line[end] == '\t') &&
        line.find(':') == std::string::npos)
      return true;
    for (char c : line)
      if (c == '"') quoted = !quoted;
  }
  return false;
}

// Every PPD of Debian's openprinting-ppds (packed into its CUPS driver,
// unpacked here) parses and answers the NickName its own line gives, but
// for the few with a line the reader refuses: an option without its colon
// (a translation whose last bytes were lost with the colon).
TEST_F(PPDTest, EveryOpenPrintingPPDParses) {
  const char *driver = "/usr/lib/cups/driver/openprinting-ppds";
  if (access(driver, R_OK)) GTEST_SKIP() << "openprinting-ppds is not installed (scripts/packages.txt installs it)";
  const fs::path out = folder() / "openprinting";
  fs::create_directories(out);
  const std::string command = "python3 '" + std::string(TALVENOR_PPD_TESTS) + "/unpack_ppds.py' '" + driver + "' '" +
                              out.string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int count = 0, refused = 0;
  for (const auto &entry : fs::directory_iterator(out)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line, nickname;
    while (std::getline(in, line)) {
      if (line.rfind("*NickName", 0) != 0) continue;
      const size_t open = line.find('"'), close = line.rfind('"');
      if (open != std::string::npos && close > open) nickname = line.substr(open + 1, close - open - 1);
      break;
    }
    ++count;
    PPDDescription *d = PPDParse(app, entry.path().c_str());
    if (!d) {
      EXPECT_TRUE(hasOptionWithoutColon(entry.path()));
      ++refused;
    } else {
      EXPECT_EQ(text(uintptr_t(ppdNickName(d))), nickname.empty() ? "(none)" : nickname);
      PPDFree(d);
    }
    fs::remove(entry.path());
  }
  EXPECT_GT(count, 1000);
  EXPECT_LT(refused * 100, count) << "a refused file is the exception";
}

}  // namespace
