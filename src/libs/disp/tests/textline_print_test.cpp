// Text lines on the receivers of vector outputs, against a golden log: the
// same filled line, then filled and stroked, reach the PDF callback and the
// test PostScript driver as FillText and StrokeText with their box, their
// attributes, paint and characters.
#include "font_fixture.h"
#include "paint_fixture.h"

namespace textline_print_test {
namespace {

constexpr COORD k12Points = 304800;
constexpr COORD kX = 1828800, kBaseline = 3657600;

class PrintedText : public PaintingTest {
 protected:
  void SetUp() override {
    PaintingTest::SetUp();
    if (HasFatalFailure()) return;
    if (!addFonts({fonttest::kDejaVu / "DejaVuSans.ttf"})) GTEST_SKIP() << "DejaVu Sans: install scripts/packages.txt";
  }

  // "Hi" in DejaVu Sans at 12 points, each letter at its advance: filled,
  // then filled and stroked with a 0.2-point stroke.
  static void sayHi(TVD_Output *o) {
    TV_strcpy(o->gstate.fontname, "DejaVu Sans");
    o->gstate.typesize = k12Points;
    closecurrentfont(o);
    for (const bool stroked : {false, true}) {
      o->gstate.textpaint.stroked = stroked;
      o->gstate.textpaint.strokes[0].weight = 5080;
      TVD_BeginTextLine(o);
      COORD x = kX;
      for (const char c : {'H', 'i'}) {
        const COORD advance = TVD_GetCharWidth(o, static_cast<uint8_t>(c)) * int64_t{k12Points} / 10000;
        TVD_OutputChar(o, x, kBaseline, static_cast<uint8_t>(c), advance);
        x += advance;
      }
      TVD_EndTextLine(o);
    }
  }
};

std::vector<std::string> textCommands(const std::vector<std::string> &log) {
  std::vector<std::string> out;
  for (const std::string &line : log)
    if (line.rfind("FillText ", 0) == 0 || line.rfind("StrokeText ", 0) == 0) out.push_back(line);
  return out;
}

TEST_F(PrintedText, FillTextAndStrokeTextReachThePDFCallbackAndThePostScriptDriver) {
  std::vector<std::string> pdfLog;
  TVD_Output *pdf =
      TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, logPDF, OUTATTR_PDFUserData, &pdfLog, TAG_END);
  ASSERT_NE(pdf, nullptr);
  sayHi(pdf);
  TVD_CloseOutput(pdf);

  TVD_Output *ps = openPostScriptPage();
  ASSERT_NE(ps, nullptr);
  sayHi(ps);
  std::vector<std::string> lines = textCommands(pdfLog);
  ASSERT_EQ(lines.size(), 3u) << "FillText; FillText and StrokeText";
  const std::vector<std::string> printed = textCommands(takeLog(jobLog));
  ASSERT_EQ(printed.size(), 3u);
  lines.insert(lines.end(), printed.begin(), printed.end());
  expectGolden("textline_commands.txt", lines);
}

}  // namespace
}  // namespace textline_print_test
