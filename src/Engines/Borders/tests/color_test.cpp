// Border colours: the colour words of scripts parsed into colour strings,
// the strings parsed back with style references resolved, and the words
// written again for recording.
#include <sstream>

#include "TalvenorOS_testing.h"
#include "borders_fixture.h"

namespace talvenor::borders::test {
namespace {

// The test host's colour styles: "Red" holds an RGB definition; "Loop"
// refers to itself.
int searches = 0;
int styleRed = 1, styleLoop = 2;
struct Counted {
  uint32_t length;
  uint8_t text[72];
};
void *searchTag(void *, const Counted *name) {
  ++searches;
  const std::string text(reinterpret_cast<const char *>(name->text), name->length);
  if (text == "Red") return &styleRed;
  if (text == "Loop") return &styleLoop;
  return nullptr;
}
int32_t getTag(void *tag, uint16_t *, uint16_t *, VStr **, VStr **, MHandle data, uint32_t *length) {
  BorderColor colour;
  DefaultColorEdit(nullptr, &colour);
  if (tag == &styleRed) {
    colour.flags = kColorCustom;
    colour.model = kModelRGB;
    colour.values[0] = 10000;
    colour.values[1] = colour.values[2] = 0;
  } else {
    colour.namelength = 4;
    std::memcpy(colour.name, "Loop", 4);
  }
  uint32_t made = 0;
  uint8_t *bytes = BuildColorEdit(nullptr, &colour, &made, 1);
  TV_MHRealloc(data, made);
  std::memcpy(data->data, bytes, made);
  TV_MFree(bytes);
  *length = made;
  return 1;
}
const ModuleFunction kStyleHost[] = {{kHostSearchTag, reinterpret_cast<const void *>(searchTag)},
                                     {kHostGetTag, reinterpret_cast<const void *>(getTag)},
                                     {0, nullptr}};

std::vector<char *> wordsOf(std::vector<std::string> &words) {
  std::vector<char *> out;
  for (std::string &w : words) out.push_back(w.data());
  return out;
}

class Colours : public testing::Test {
 protected:
  void SetUp() override {
    app_ = createapprecord();
    TV_SetAppAttr(app_, APPATTR_UserData, kStyleHost, TAG_END);
    searches = 0;
  }
  void TearDown() override {
    TV_MFree(string_);
    freeapprecord(app_);
  }
  // Applies colour words to the colour string held here.
  int32_t apply(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words{"SetBorderColor"};
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char *> argv = wordsOf(words);
    return parsebordercolor(app_, nullptr, static_cast<int32_t>(argv.size()), argv.data(),
                            reinterpret_cast<Object *>(&object_), &string_, &length_);
  }
  BorderColor parsed() {
    BorderColor record;
    DefaultColorEdit(app_, &record);
    ParseColorEdit(app_, reinterpret_cast<Object *>(&object_), &record, string_, length_);
    return record;
  }
  std::string written(const BorderColor &record) {
    MacroCmd *command = TV_BeginCmd(app_, "SetBorderColor");
    apply_setcolor(nullptr, command, &record);
    std::string line;
    for (void *node = TV_FirstNode(command->words); node; node = TV_NextNode(node)) {
      if (!line.empty()) line += ' ';
      line += reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    }
    TV_FreeCmd(command);
    return line;
  }

  apphandle app_ = nullptr;
  int object_ = 0;
  uint8_t *string_ = nullptr;
  uint32_t length_ = 0;
};

// The Part's colour words, each applied to the default colour: the record
// that the new string parses back into.
TEST_F(Colours, ColourWordsBuildTheString) {
  const struct {
    const char *words;
    uint8_t flags;
    uint16_t model;
    int32_t first;
    uint16_t tint, black;
    uint8_t overprint, spot;
  } cases[] = {
      {"CUSTOM GRAY 50", kColorCustom, kModelGray, 5000, 10000, 5000, 0, 0},
      {"CUSTOM GRAY 50 TINT 50", kColorCustom, kModelGray, 5000, 5000, 2500, 0, 0},
      {"CUSTOM BLACK OVERPRINT SPOT", kColorCustom, kModelBlack, 10000, 10000, 10000, 1, 1},
      {"CUSTOM CMYK 10 20 30 40", kColorCustom, kModelCMYK, 1000, 10000, 4000, 0, 0},
      // A reference stores no definition: a failed model word leaves nothing.
      {"OVERPRINT TINT 20 CUSTOM CMYK 10 20 30", kColorStyle, kModelCMYK, 0, 10000, 10000, 0, 0},
      {"CUSTOM LIBRARY Pantones Red", kColorStyle, kModelCMYK, 0, 10000, 10000, 0, 0},
      {"CUSTOM RGB 0 0 0", kColorCustom, kModelRGB, 0, 10000, 10000, 0, 0},
      {"STYLE Blue", kColorStyle, kModelCMYK, 0, 10000, 10000, 0, 0},
      {"CUSTOM", kColorStyle, kModelCMYK, 0, 10000, 10000, 0, 0},
  };
  for (const auto &c : cases) {
    TV_MFree(string_);
    string_ = nullptr;
    length_ = 0;
    EXPECT_EQ(apply(c.words), 1) << c.words;
    ASSERT_NE(string_, nullptr) << c.words;
    const BorderColor record = parsed();
    EXPECT_EQ(record.flags, c.flags) << c.words;
    EXPECT_EQ(record.model, c.model) << c.words;
    EXPECT_EQ(record.values[0], c.first) << c.words;
    EXPECT_EQ(record.tint, c.tint) << c.words;
    EXPECT_EQ(record.process[3], c.black) << c.words;
    EXPECT_EQ(record.overprint, c.overprint) << c.words;
    EXPECT_EQ(record.spot, c.spot) << c.words;
  }
  apply("STYLE Blue STYLETINT 40");
  const BorderColor blue = parsed();
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(blue.name), blue.namelength), "Blue");
  EXPECT_EQ(blue.styletint, 4000);
}

// A missing value leaves the definition as it was while the overprint,
// spot and tint words still count.
TEST_F(Colours, AModelWithAValueMissingKeepsTheDefinition) {
  ASSERT_EQ(apply("CUSTOM CMYK 10 20 30 40 OVERPRINT SPOT TINT 50"), 1);
  ASSERT_EQ(apply("CUSTOM CMYK 90 90 90"), 1);
  const BorderColor record = parsed();
  EXPECT_EQ(record.flags, kColorCustom);
  EXPECT_EQ(record.values[0], 1000);
  EXPECT_EQ(record.values[3], 4000);
  EXPECT_EQ(record.process[0], 500) << "tinted by the old tint";
  EXPECT_EQ(record.tint, 10000);
  EXPECT_EQ(record.overprint, 0);
  EXPECT_EQ(record.spot, 0);
}

// A style reference resolves to the style's definition in the complete
// form, with the object's style tint; the stored form keeps the name.
TEST_F(Colours, StyleReferencesResolveThroughTheDocument) {
  ASSERT_EQ(apply("STYLE Red STYLETINT 30"), 1);
  BorderColor record = parsed();
  EXPECT_EQ(record.flags, kColorStyle) << "the reference's flags come back after the style's data";
  EXPECT_EQ(record.model, kModelRGB);
  EXPECT_EQ(record.values[0], 10000);
  uint32_t length = 0;
  uint8_t *complete = BuildColorEdit(app_, &record, &length, 0);
  BorderColor again;
  DefaultColorEdit(app_, &again);
  ParseColorEdit(app_, nullptr, &again, complete, length);
  EXPECT_EQ(again.flags, kColorCustom) << "a definition, not a reference";
  EXPECT_EQ(again.model, kModelRGB);
  EXPECT_EQ(again.styletint, 3000);
  TV_MFree(complete);
  // The stored form holds the reference alone.
  BorderColor stored;
  DefaultColorEdit(app_, &stored);
  ParseColorEdit(app_, nullptr, &stored, string_, length_);
  EXPECT_EQ(stored.flags, kColorStyle);
  EXPECT_EQ(stored.model, kModelCMYK) << "no definition without the document";

  // A style that refers to itself is followed at most 16 levels deep.
  searches = 0;
  ASSERT_EQ(apply("STYLE Loop"), 1);
  searches = 0;
  parsed();
  EXPECT_GT(searches, 1);
  EXPECT_LE(searches, kColorDepth);
}

// Recorded words: gray 0 and 10000 are written as WHITE and BLACK, the
// rest with their values as percentages.
TEST_F(Colours, RecordsAreWrittenAsColourWords) {
  BorderColor record;
  DefaultColorEdit(app_, &record);
  EXPECT_EQ(written(record), "SetBorderColor STYLE Black STYLETINT 100%");
  record.flags = kColorCustom;
  record.model = kModelGray;
  const struct {
    int32_t gray;
    const char *line;
  } grays[] = {
      {0, "SetBorderColor CUSTOM WHITE PROCESS KNOCKOUT TINT 100% STYLETINT 100%"},
      {10000, "SetBorderColor CUSTOM BLACK PROCESS KNOCKOUT TINT 100% STYLETINT 100%"},
      {2550, "SetBorderColor CUSTOM GRAY 25.5% PROCESS KNOCKOUT TINT 100% STYLETINT 100%"},
  };
  for (const auto &g : grays) {
    record.values[0] = g.gray;
    EXPECT_EQ(written(record), g.line);
  }
  record.model = kModelRGB;
  record.values[0] = 5000, record.values[1] = 0, record.values[2] = 10000;
  record.spot = record.overprint = 1;
  record.tint = 5000;
  EXPECT_EQ(written(record), "SetBorderColor CUSTOM RGB 50% 0% 100% SPOT OVERPRINT TINT 50% STYLETINT 100%");
}

// When the new string cannot be made the old one stays and the answer is
// 0; when the record cannot be made the colour stays and the answer is 1.
TEST_F(Colours, AColourThatCannotBeBuiltKeepsTheOldOne) {
  ASSERT_EQ(apply("CUSTOM GRAY 50"), 1);
  const std::string before(reinterpret_cast<const char *>(string_), length_);
  int refused = 0;
  for (int32_t count = 0; count < 40; ++count) {
    uint8_t *old = string_;
    OS_TestFailAllocationsAfter(count);
    const int32_t answer = apply("CUSTOM GRAY 75");
    OS_TestFailAllocationsAfter(-1);
    // Once every allocation it needs succeeds, the colour is replaced.
    if (string_ != old) {
      EXPECT_EQ(answer, 1) << count;
      break;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(string_), length_), before) << count;
    if (answer == 0) ++refused;
  }
  EXPECT_GT(refused, 0) << "some count fails the building itself";
  ASSERT_EQ(apply("CUSTOM GRAY 75"), 1);
  EXPECT_EQ(parsed().values[0], 7500);
}

}  // namespace
}  // namespace talvenor::borders::test
