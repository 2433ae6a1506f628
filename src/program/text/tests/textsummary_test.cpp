// Attribute summaries: the line a text attribute record and a paint
// record give, colours by kind, and the type size a record really sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/common.h"
#include "paint/paint.h"
#include "tests/program_fixture.h"
#include "text/text.h"

namespace {

using talvenor::vlm::programText;

// Checks the lines that describe attribute and paint records, and the type size that remains once
// a script style is applied. The expected lines are joined from the program's own strings, looked
// up by id, and from its number formatters, so the tests pin order and punctuation, not wording. A
// value enters the attribute line through its bit in definedBits, so a test fills the field, marks
// it with define and then asks for the summary.
class Summaries : public ProgramTest {
 protected:
  static std::string summary(const TextAttributes &record) {
    // The zeroed buffer has the full summary size. Returning through c_str() ends the string at
    // the first NUL, so the unused tail does not take part in comparisons.
    std::string buffer(TEXT_SUMMARYSIZE, '\0');
    VLM_GetTextAttributesString(&record, buffer.data());
    return buffer.c_str();
  }

  // The bits are spread over an array: one macro picks the word, the other the bit in it. Or-ing
  // keeps bits that were defined earlier.
  static void define(TextAttributes &record, int bit) { record.definedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit); }

  static std::string size(COORD value) {
    char text[64] = {};
    VLM_TCtoA(value, text);
    return text;
  }
  static std::string horizontal(COORD value) {
    char text[64] = {};
    VLM_HCtoA(value, text);
    return text;
  }

  static std::string label(ProgramStringId id) { return programText(id); }

  TextAttributes record{};
};

TEST_F(Summaries, TheLineListsOnlyWhatTheRecordDefines) {
  EXPECT_EQ(summary(record), label(STR_SUM_ATTRIBUTES)) << "nothing defined";

  record.typeSize = 304800;
  define(record, TABIT_SIZE);
  EXPECT_EQ(summary(record), label(STR_SUM_ATTRIBUTES) + label(STR_SUM_SIZE) + size(304800));

  TextAttributes indent{};
  indent.leftIndent = 1000;
  define(indent, TABIT_LEFTINDENT);
  EXPECT_EQ(summary(indent), label(STR_SUM_ATTRIBUTES) + label(STR_SUM_INDENTS) + horizontal(1000) + ",");

  TextAttributes angle{};
  // 12000 reads as 12 degrees, so the angle is held in thousandths of a degree.
  angle.typeAngle = angle.slantAngle = 12000;
  define(angle, TABIT_ANGLE);
  EXPECT_EQ(summary(angle), label(STR_SUM_ATTRIBUTES) + label(STR_SUM_ANGLE) + "12" + label(STR_DEGREES));

  TextAttributes styles{};
  define(styles, TABIT_BOLD);
  // Defined with its style bit clear, bold still brings the style label, but no style name follows
  // it.
  EXPECT_EQ(summary(styles), label(STR_SUM_ATTRIBUTES) + label(STR_SUM_STYLE)) << "bold defined as off";
  styles.styleBits = TEXTSTYLE_BOLD | TEXTSTYLE_ITALIC;
  define(styles, TABIT_ITALIC);
  define(styles, TABIT_SIZE);
  styles.typeSize = 304800;
  EXPECT_EQ(summary(styles), label(STR_SUM_ATTRIBUTES) + label(STR_SUM_STYLE) + label(STR_SUM_BOLD) + " " +
                                 label(STR_SUM_ITALIC) + ", " + label(STR_SUM_SIZE) + size(304800));
}

TEST_F(Summaries, ColoursAreDescribedByTheirKind) {
  ColorEdit cmyk{};
  cmyk.model = 7;
  // Components are hundredths of a percent: 1000 gives 10%.
  cmyk.values.components[0] = 1000;
  cmyk.values.components[1] = 2000;
  cmyk.values.components[2] = 3000;
  cmyk.values.components[3] = 4000;
  char text[300] = {};
  char *end = GetColorEditString(text, &cmyk);
  EXPECT_EQ(std::string(text), label(STR_SUM_COLOR7) + "10%20%30%40%");
  // The returned pointer stands on the terminating NUL, where a caller can go on writing.
  EXPECT_EQ(end, text + std::strlen(text));

  ColorEdit named = cmyk;
  // Model and components stay as copied, so this shows that the flag makes the name win over the
  // values.
  named.flags = FSCOLOR_NAMED;
  named.name.length = 3;
  std::memcpy(named.name.text, "Red", 3);
  GetColorEditString(text, &named);
  EXPECT_EQ(std::string(text), "Red");
}

TEST_F(Summaries, ScriptScalesTheTypeSize) {
  record.typeSize = 304800;
  record.superscriptSize = 6000;
  record.subscriptSize = 5000;
  // Without a script style both script sizes are ignored.
  EXPECT_EQ(VLM_GetTAFontSize(&record), 304800);
  record.styleBits = TEXTSTYLE_SUPERSCRIPT;
  // The script size counts in ten-thousandths: 304800 * 6000 / 10000 = 182880.
  EXPECT_EQ(VLM_GetTAFontSize(&record), 182880);
  record.styleBits = TEXTSTYLE_SUBSCRIPT;
  EXPECT_EQ(VLM_GetTAFontSize(&record), 152400);
}

}  // namespace
