// The fill and stroke issuers: the command lines an edited record becomes,
// and that replaying them on another object gives it the same paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "tests/recording_fixture.h"

namespace {

// Drives the issuers that turn an edited record into command lines and checks the effect of those
// lines. A box is drawn to receive the paint, recording is started, and an issuer is called; the
// recorded lines are then compared with the expected words. The replay test instead compares the
// paint stored on two objects, the second painted from a record read back from the first. The
// issuers take no object as an argument, so drawing or selecting one has to come first.
class PaintIssuers : public ObjectTest {
 protected:
  // Writes a byte as two digits and a space, high half first, so 0x1F becomes "1f ". Comparing
  // text makes a mismatch between two streams readable in the test output.
  static std::string hexOf(const std::vector<uint8_t> &bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : bytes) out += {kDigits[byte >> 4], kDigits[byte & 0xF], ' '};
    return out;
  }

  // A record with a solid CMYK fill of the pattern 01 23 ... EF and two
  // strokes: a bit pattern 80 01, and a solid one 2 points wide.
  static FillStrokeEdit record() {
    FillStrokeEdit made = defaultRecord();
    made.filled = made.stroked = 1;
    made.fill.style = 1;
    const uint8_t pattern[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(std::begin(pattern), std::end(pattern), made.fill.pattern);
    ColorEdit &black = made.fill.colors[0];
    black.flags = FSCOLOR_DEFINED;
    black.model = FSMODEL_CMYK;
    black.values.components[0] = black.values.components[1] = black.values.components[2] = 0;
    black.values.components[3] = 10000;
    black.tint = black.definitiontint = 10000;
    black.blend = 1;
    black.spot = black.overprint = 0;
    made.strokecount = 2;
    made.strokes[0].style = 2;
    const uint8_t bits[] = {16, 0x80, 0x01};  // the bit count, then the pattern
    std::copy(std::begin(bits), std::end(bits), made.strokes[0].dash);
    // The length covers the count byte as well as the pattern, so 16 bits take 3 bytes.
    made.strokes[0].dashlength = sizeof bits;
    made.strokes[1].style = 1;
    made.strokes[1].weight = 2 * 25400;
    return made;
  }

  std::vector<std::string> issued(FillStrokeEdit made) {
    // An ASSERT would not compile here because it returns without a value, so a failed start is
    // reported and the function carries on. Recording has to start before the issuers run for
    // their lines to be caught.
    EXPECT_EQ(run("StartRecording"), 1);
    Rsetfsfill(&made, 0, nullptr);
    Rsetfsstroke(&made, 0, nullptr);
    return recordedCommands();
  }

  static std::vector<std::string> starting(const std::vector<std::string> &lines, const std::string &word) {
    std::vector<std::string> found;
    for (const std::string &line : lines)
      if (line.rfind(word + " ", 0) == 0) found.push_back(line);
    return found;
  }
};

TEST_F(PaintIssuers, ARecordBecomesOneLinePerAttribute) {
  Object *box = drawBox("1 1 3 2 PAGE 1");
  ASSERT_NE(box, nullptr);
  const std::vector<std::string> lines = issued(record());
  ASSERT_FALSE(lines.empty());
  const auto upper = [](std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::vector<std::string> fill;
  // Strokes have colour lines too, so lines with a stroke number are left out and the first word
  // of each remaining fill line is kept, in the order issued.
  for (const std::string &line : lines)
    if (upper(line).find(" FILL") != std::string::npos && upper(line).find("STROKENUMBER") == std::string::npos)
      fill.push_back(upper(line.substr(0, line.find(' '))));
  EXPECT_EQ(fill, (std::vector<std::string>{"SETFILL", "SETFPATTERN", "SETCOLORCOUNT", "SETCOLOR", "SETCOLORTINT",
                                            "SETCOLORBLEND", "SETTRAPPING"}))
      << joinedLines(lines);
  const std::string all = upper(joinedLines(lines));
  EXPECT_NE(all.find("0123456789ABCDEF"), std::string::npos) << all;
  // The bytes 80 01 written out as bits, without the count in front of them.
  EXPECT_NE(all.find("SETSTROKE PATTERN 1000000000000001 STROKENUMBER 0"), std::string::npos) << all;
  // Amounts are in hundredths of a percent, so 10000 is written as 100%. A spot of 0 gives PROCESS
  // and an overprint of 0 gives KNOCKOUT.
  EXPECT_NE(all.find("CMYK 0% 0% 0% 100% PROCESS KNOCKOUT TINT 100% COLORNUMBER 0 FILL"), std::string::npos) << all;
  EXPECT_LT(all.find("STROKENUMBER 0"), all.find("STROKENUMBER 1"));
  EXPECT_NE(all.find("SETSTROKECOUNT 2"), std::string::npos);

  struct Gray {
    int32_t value;
    const char *words;
  };
  // Both ends of the gray scale have words of their own, and a value between them is given as a
  // percentage: 2500 becomes 25%.
  for (const Gray &gray : {Gray{0, "SETCOLOR WHITE"}, Gray{10000, "SETCOLOR BLACK"}, Gray{2500, "SETCOLOR GRAY 25%"}}) {
    SCOPED_TRACE(gray.words);
    ColorEdit color{};
    color.model = FSMODEL_GRAY;
    color.values.components[0] = gray.value;
    ASSERT_EQ(run("StartRecording"), 1);
    Rsetcolor(&color, 0, nullptr);
    const std::vector<std::string> one = recordedCommands();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(upper(one[0]).rfind(gray.words, 0), 0u) << one[0];
  }
}

TEST_F(PaintIssuers, ReplayingTheLinesGivesAnotherObjectTheSamePaint) {
  Object *first = drawBox("1 1 3 2 PAGE 1");
  ASSERT_NE(first, nullptr);
  FillStrokeEdit made = record();
  Rsetfsfill(&made, 0, nullptr);
  Rsetfsstroke(&made, 0, nullptr);
  const std::vector<uint8_t> paint = streamOf(first->fsd);
  ASSERT_FALSE(paint.empty());
  // The paint read back as a dialog would read it, and issued again.
  FillStrokeEdit read = readRecord(paint.data(), static_cast<uint32_t>(paint.size()));
  // Set as in record(), so that both objects are asked for the same filled and stroked state,
  // which the last check compares through their flags.
  read.filled = read.stroked = 1;
  Object *second = drawBox("4 1 6 2 PAGE 1");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(run("SelectObject OBJECTID " + idOf(second)), 1);
  Rsetfsfill(&read, 0, nullptr);
  Rsetfsstroke(&read, 0, nullptr);
  EXPECT_EQ(hexOf(streamOf(second->fsd)), hexOf(paint));
  EXPECT_EQ(second->flags & (OBFLAG_FILLED | OBFLAG_STROKED), first->flags & (OBFLAG_FILLED | OBFLAG_STROKED));
}

TEST_F(PaintIssuers, AnObjectStyleIsIssuedUnlessItIsMixed) {
  Object *box = drawBox("1 1 3 2 PAGE 1");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("NewStyleTag Ocean OBJECT"), 1);
  FillStrokeEdit made = record();
  const std::string name = "Ocean";
  made.objectstyle.length = static_cast<uint32_t>(name.size());
  // The text is copied without a terminating zero; the length set above tells where it ends.
  std::copy(name.begin(), name.end(), made.objectstyle.text);
  char target[] = "OBJECT";
  char *words[] = {target};
  ASSERT_EQ(run("StartRecording"), 1);
  Rsetobjectstyle(&made, 1, words);
  std::vector<std::string> lines = recordedCommands();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("SETOBJECTSTYLE Ocean OBJECT", 0), 0u) << lines[0];

  // The name is still in the record, so the flag alone makes the difference: the issuer returns 0
  // and records no line.
  made.mixedflags = FSEDIT_OBJECTSTYLE;
  ASSERT_EQ(run("StartRecording"), 1);
  EXPECT_EQ(Rsetobjectstyle(&made, 1, words), 0);
  EXPECT_TRUE(recordedCommands().empty());
}

}  // namespace
