// The colour palette without a display: its rows of colour styles, the
// selection's colour it shows, and the command lines a press on a row, the
// tint field and the mode tabs issue.
#include <string>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "tests/program_fixture.h"
#include "windows/tests/palette_fixture.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::ColorPaletteRow;
using talvenor::vlm::windows::colorpaletteRows;
using talvenor::vlm::windows::colorpaletteWindow;

// These go into the id of a control message, telling color_event which part of the palette was
// used; kTint also addresses the field when its text is set or read.
constexpr uint16_t kRows = 10, kFillTab = 21, kStrokeTab = 22, kBothTab = 23, kTint = 32;
constexpr uintptr_t kPress = 2, kRelease = 3;
constexpr uint32_t kReturnKey = 0x80000040u;

// Tests act on the palette by handing color_event messages built here, catch the command lines it
// issues with recordedBy, and read its state back from its rows and its tint field.
class ColorPalette : public PaletteTest {
 protected:
  // A document with colour styles "Red" and "Blue", one selected box and
  // the palette in fill mode.
  void SetUp() override {
    PaletteTest::SetUp();
    document = VLM_TestCreateDocument(2, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
    // The order matters: the box must exist before SelectObject ALL can select it, and the
    // selection is what the colour commands act on.
    for (const char *line : {"NewStyleTag Red COLOR", "NewStyleTag Blue COLOR", "DrawBox 1 1 2 2", "SelectObject ALL"})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    // A press on a row issues commands under this tool; with TOOL_RESHAPE it issues none, as the
    // last test shows.
    window->mousemode = window->toolmode = TOOL_OBJECT;
    VLM_OpenPalette(PALETTE_COLOR);
    ASSERT_NE(colorpaletteWindow(), nullptr);
    ASSERT_EQ(gd->palettes[PALETTE_COLOR].open, 1);
    refresh_colorpalette();  // as the interface refresh does once the window is current
    ASSERT_FALSE(colorpaletteRows().empty());
  }

  static void control(uint16_t id, uintptr_t data = 0, int32_t y = 0, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = colorpaletteWindow();
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    color_event(&message);
  }

  // Matches the beginning of a name, so text after "Red" does no harm, and the first match wins.
  // The row is returned as a copy; if none matches, the test is marked failed but runs on with an
  // empty row.
  static ColorPaletteRow row(const std::string &name) {
    for (const ColorPaletteRow &r : colorpaletteRows())
      if (r.name.rfind(name, 0) == 0) return r;
    ADD_FAILURE() << "no row \"" << name << "\"";
    return {};
  }
  // Needed for the separator, whose empty name cannot be searched for.
  static ColorPaletteRow rowAt(int32_t index) {
    for (const ColorPaletteRow &r : colorpaletteRows())
      if (r.index == index) return r;
    ADD_FAILURE() << "row " << index << " is not shown";
    return {};
  }

  // Rows are 15 pixels apart, so 5 pixels down is inside the row: the one at 45 is pressed and
  // released at 50.
  static void click(const ColorPaletteRow &r) {
    control(kRows, kPress, r.y + 5);
    control(kRows, kRelease, r.y + 5);
  }

  // Return in the tint field.
  static void pressReturn() {
    WinMsg key{};
    key.window = colorpaletteWindow();
    key.type = WINMSG_SYSKEY;
    key.data = kReturnKey;
    color_event(&key);
  }

  // Only the text of the field changes and no message is sent, so the palette reads it when Return
  // or a press on a row follows.
  static void setTint(const char *text) {
    TV_SetReqObjAttr(colorpaletteWindow(), kTint, CTRLATTR_String, text, TAG_END);
  }
  static std::string tint() {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(colorpaletteWindow(), kTint, CTRLATTR_String));
    return text ? text : "";
  }
  static std::string highlighted() {
    for (const ColorPaletteRow &r : colorpaletteRows())
      if (r.highlighted) return r.name;
    return "<none>";
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(ColorPalette, RowsAreTheMixedAndUnnamedEntriesASeparatorThenTheStylesWithSwatches) {
  const std::vector<ColorPaletteRow> rows = colorpaletteRows();
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0].index, 0);
  EXPECT_FALSE(rows[0].swatch) << "the mixed entry has no swatch";
  EXPECT_FALSE(rows[1].swatch) << "nor the unnamed colour";
  EXPECT_TRUE(rows[2].name.empty()) << "the separator";
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].y, 15 * static_cast<int32_t>(i)) << i;
  EXPECT_TRUE(row("Red").swatch);
  EXPECT_TRUE(row("Blue").swatch);
  // Red was created before Blue, so this order can only come from sorting.
  EXPECT_LT(row("Blue").index, row("Red").index) << "sorted by name";
}

TEST_F(ColorPalette, ChoosingAStyleInFillModeSetsTheFillAndTurnsItOn) {
  const std::string lines = recordedBy([&] { click(row("Red")); });
  EXPECT_TRUE(inOrder(lines, {"SETCOLORSTYLE", "Red", "COLORNUMBER", "0", "FILL", "OBJECT", "FILLED", "ON"})) << lines;
  // The tabs decide which paint is addressed: in fill mode the stroke must not be mentioned at
  // all.
  EXPECT_EQ(lines.find("STROKE"), std::string::npos) << lines;
  // The selection now fills with Red, and the palette shows it.
  RefreshFlags |= REFRESH_FILLSTROKE;
  refresh_interface();
  EXPECT_EQ(highlighted().rfind("Red", 0), 0u) << highlighted();
  EXPECT_EQ(tint(), "100.00");
}

TEST_F(ColorPalette, TheStrokeTintIsSentAsAPercentage) {
  // The tab comes before Return because it decides the target: STROKENUMBER 0 here, FILL after
  // kFillTab below.
  control(kStrokeTab);
  setTint("50");
  const std::string lines = recordedBy(pressReturn);
  EXPECT_TRUE(inOrder(
      lines, {"SETCOLORTINT", "50%", "COLORNUMBER", "0", "STROKENUMBER", "0", "OBJECT", "STROKED", "ON", "OBJECT"}))
      << lines;
  // Catches a tint sent in hundredths of a percent, where 50 would appear as 5000.
  EXPECT_EQ(lines.find("5000"), std::string::npos) << lines;
  // The fill's tint, with a fraction.
  control(kFillTab);
  setTint("12.5");
  const std::string fill = recordedBy(pressReturn);
  EXPECT_TRUE(inOrder(fill, {"SETCOLORTINT", "12.5%", "COLORNUMBER", "0", "FILL", "OBJECT"})) << fill;
}

TEST_F(ColorPalette, AnEmptyOrUnreadableTintFieldIssuesNoTint) {
  // With this tab one click issues two style commands, the fill's first and the stroke's second.
  control(kBothTab);
  // Nothing, blanks, letters and a percent sign without a number: in each case the style must
  // still be applied, only without a tint.
  for (const char *text : {"", "  ", "abc", "%"}) {
    setTint(text);
    const std::string lines = recordedBy([&] { click(row("Blue")); });
    EXPECT_TRUE(inOrder(lines, {"SETCOLORSTYLE", "Blue", "FILL", "SETCOLORSTYLE", "Blue", "STROKENUMBER", "0"}))
        << "\"" << text << "\": " << lines;
    EXPECT_EQ(lines.find("SETCOLORTINT"), std::string::npos) << "\"" << text << "\": " << lines;
    click(row("Red"));  // so that Blue is a change again
  }
}

TEST_F(ColorPalette, ReleasingOnTheUnnamedEntryOrTheSeparatorAppliesNothing) {
  // Gives the selection a known colour, so there is a highlight that can come back after the
  // useless clicks.
  click(row("Red"));
  const std::string before = highlighted();
  for (int32_t index : {1, 2}) {
    const std::string lines = recordedBy([&] { click(rowAt(index)); });
    EXPECT_TRUE(lines.empty()) << index << ": " << lines;
    EXPECT_EQ(highlighted(), before) << "the previous highlight comes back: " << index;
  }
}

TEST_F(ColorPalette, OnlyTheObjectAndTextToolsApplyColours) {
  // The box from SetUp is still selected, so the tool alone accounts for the missing commands.
  window->mousemode = window->toolmode = TOOL_RESHAPE;
  const std::string lines = recordedBy([&] { click(row("Red")); });
  EXPECT_TRUE(lines.empty()) << lines;
}

}  // namespace
