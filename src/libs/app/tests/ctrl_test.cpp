// The rows of pop-ups, list views and menus: measuring and drawing a node's
// record in columns, separators, the highlight of a selected row, and icons
// made into images, dimmed or pressed.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw_fixture.h"

namespace {

// pixel() gives 0xAARRGGBB, so 0.6 of 255 is 153, or 0x99, in red and green.
constexpr uint32_t kSelection = 0xFF9999FFu;  // red 0.6, green 0.6, blue 1.0
// Covers x 10 to 209 and y 10 to 29, both ends included; pixel 210 is the first one outside.
constexpr NameRect kRow{10, 10, 200, 20};

class RowTest : public DrawFixture {
 public:
  void SetUp() override {
    DrawFixture::SetUp();
    control.app = app;
    list = TV_CreateList(app, TAG_END);
    ASSERT_NE(list, nullptr);
  }
  // The list goes first, because the base class frees the application record it was created with.
  void TearDown() override {
    TV_FreeList(list);
    DrawFixture::TearDown();
  }

  cairo_t *cr() { return static_cast<cairo_t *>(draw.context); }

  // A node whose record holds these items; the end item is added.
  void *node(std::vector<NodeRecord> items) {
    // A value-initialised record, with zero in its fields, is the end mark that node() and
    // sizeOf() add, so callers must not pass one themselves.
    items.push_back({});
    void *made = TV_CreateNode(app, 0, NODEATTR_Record, items.data(), TAG_END);
    TV_AddNodeTail(list, made);
    return made;
  }

  static NodeRecord text(const char *value, uint16_t width = 0, uint8_t flags = 0, uint8_t align = NRALIGN_LEFT) {
    // The record holds the bare pointer, so the string has to stay alive until the row has been
    // measured or drawn.
    return {NRTYPE_TEXT, 0, align, flags, width, 0, reinterpret_cast<uintptr_t>(value)};
  }
  static NodeRecord number(int32_t value, uint16_t width = 0) {
    // The step through intptr_t sign-extends, so a negative number keeps its value when it is
    // narrowed to 32 bits again.
    return {NRTYPE_NUMBER, 0, NRALIGN_LEFT, 0, width, 0, static_cast<uintptr_t>(static_cast<intptr_t>(value))};
  }
  static NodeRecord iconItem(RsrcIcon *icon, uint16_t width = 0, uint8_t flags = 0, uint8_t align = NRALIGN_LEFT) {
    return {NRTYPE_ICON, 0, align, flags, width, 0, reinterpret_cast<uintptr_t>(icon)};
  }

  void drawRow(void *row, int32_t selected, uint32_t flags = 0, const NameRect &rect = kRow) {
    draw_name_rec(cr(), &control, row, &rect, selected, 0, flags);
  }

  std::pair<int32_t, int32_t> sizeOf(std::vector<NodeRecord> items) {
    items.push_back({});
    // Starting at -1 makes a size that was not written differ from a true size of 0.
    int32_t width = -1, height = -1;
    EXPECT_EQ(calcnamefieldsize(&control, items.data(), &width, &height), 1);
    return {width, height};
  }

  CtrlHandle control{};
  List *list = nullptr;
};

// ---------------------------------------------------------------------------
// Measuring.

TEST_F(RowTest, ARowIsAsWideAsItsColumns) {
  RsrcIcon *icon = plainIcon(3, 16, 24, 0x102030FF);
  const auto [abc, textHeight] = sizeOf({text("abc")});
  EXPECT_GT(abc, 10);
  EXPECT_GE(textHeight, 13);
  EXPECT_EQ(sizeOf({text("abc", 50)}).first, 50) << "a fixed width";
  EXPECT_EQ(sizeOf({text("abc", 50, NRFLAG_CONTENTWIDTH)}).first, abc) << "the content's width";
  EXPECT_EQ(sizeOf({text("abc", 50, NRFLAG_HIDDEN)}).first, 50) << "hidden columns count";
  EXPECT_EQ(sizeOf({number(12345)}), sizeOf({text("12345")})) << "numbers as their decimal text";
  // Widths add up while the tallest item sets the height: the icon adds 16 to the text and its 24
  // rows win.
  EXPECT_EQ(sizeOf({text("abc"), iconItem(icon)}), std::make_pair(abc + 16, 24)) << "an icon by its image";
  EXPECT_EQ(sizeOf({text("abc"), iconItem(nullptr, 40)}), std::make_pair(abc, textHeight)) << "no image: nothing";
  EXPECT_EQ(sizeOf({text("")}), std::make_pair(0, 0));
  int32_t width = -1, height = -1;
  // A null record counts as success with a size of 0 by 0; the -1 values show that both results
  // are written.
  EXPECT_EQ(calcnamefieldsize(&control, nullptr, &width, &height), 1);
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(0, 0));
  control.sizelevel = -1;
  EXPECT_LT(sizeOf({text("abc")}).first, abc) << "small controls measure in the small font";
}

// ---------------------------------------------------------------------------
// Drawing.

TEST_F(RowTest, ANodeWithoutARecordIsASeparator) {
  void *separator = TV_CreateNode(app, 0, TAG_END);
  TV_AddNodeTail(list, separator);
  drawRow(separator, 0);
  // The rectangle starts at y 10 and is 20 high, so the line lies at 10 + 20 / 2 = 20. Across, it
  // fills 10 to 207 of the row's 10 to 209.
  EXPECT_EQ(pixel(10, 20), kBlack) << "the line at half the height";
  EXPECT_EQ(pixel(207, 20), kBlack);
  EXPECT_EQ(pixel(208, 20), kWhite) << "it ends two pixels short";
  EXPECT_EQ(pixel(10, 19), kWhite);
  EXPECT_EQ(pixel(209, 29), kWhite) << "the background";
  EXPECT_EQ(pixel(210, 10), kUntouched);
  drawRow(nullptr, 1, 0, {10, 40, 200, 20});
  EXPECT_EQ(pixel(100, 50), kBlack);
  EXPECT_EQ(pixel(100, 41), kSelection) << "no node: a selected separator";
}

TEST_F(RowTest, ASelectedRowIsHighlightedWhole) {
  drawRow(node({text("one", 60), text("two", 60)}), 1);
  // The two columns end at x 131, so 150 and 209 show that the fill covers the row and not just
  // its columns. The row's edge lines are read to stay clear of the letters.
  EXPECT_EQ(pixel(10, 29), kSelection);
  EXPECT_EQ(pixel(150, 29), kSelection);
  EXPECT_EQ(pixel(209, 10), kSelection);
  control.flags = CTRLFLAG_DISABLED;
  drawRow(node({text("one", 60)}), 1, 0, {10, 40, 200, 20});
  EXPECT_EQ(pixel(150, 59), kWhite) << "not while the control is disabled";
  control.flags = 0;
  drawRow(node({text("one", 60)}), 1, NAMEREC_NOFILL, {10, 70, 200, 20});
  EXPECT_EQ(pixel(150, 89), kUntouched) << "no fill asked for";
}

// Columns from x + 2: 12..71, 72..131, 132..191.
TEST_F(RowTest, AColumnKeptOutOfTheHighlightLeavesTheOthersHighlighted) {
  // One column with this flag changes how the whole row is filled: the highlight is painted column
  // by column, so the margin at 11 and the rest from 192 stay white too.
  drawRow(node({text("one", 60), text("two", 60, NRFLAG_PARTIALHIGHLIGHT), text("three", 60)}), 1);
  EXPECT_EQ(pixel(12, 29), kSelection);
  EXPECT_EQ(pixel(71, 29), kSelection);
  EXPECT_EQ(pixel(72, 29), kWhite) << "the second column";
  EXPECT_EQ(pixel(131, 29), kWhite);
  EXPECT_EQ(pixel(132, 29), kSelection);
  EXPECT_EQ(pixel(191, 29), kSelection);
  EXPECT_EQ(pixel(200, 29), kWhite) << "past the columns";
  EXPECT_EQ(pixel(11, 29), kWhite);
}

TEST_F(RowTest, HiddenColumnsAreNotDrawnAndTakeNoRoom) {
  RsrcIcon *icon = plainIcon(3, 4, 4, 0xFF0000FF);
  drawRow(node({text("wide", 80, NRFLAG_HIDDEN), iconItem(icon)}), 0);
  // Drawing skips the hidden 80 pixels, although calcnamefieldsize counts them. The icon therefore
  // starts at 12 and not at 92, and 4 rows centred in 20 start at 10 + 8 = 18. The icon's colour
  // is given as RGBA but read back as ARGB.
  EXPECT_EQ(pixel(12, 18), 0xFFFF0000u) << "the icon in the first place, centred down";
  EXPECT_EQ(pixel(12, 17), kWhite);
}

TEST_F(RowTest, IconsAreAlignedInTheirColumnsAndDimmedWhenAsked) {
  RsrcIcon *icon = plainIcon(3, 4, 4, 0xC86428FF);
  // Flush right puts the 4-pixel icon at 12 + 20 - 4 = 28, and centring puts the other at 32 + 8 =
  // 40. Dimming moves each channel halfway to white: 200 becomes (200 + 256) / 2 = 228, or 0xE4.
  drawRow(node({iconItem(icon, 20, 0, NRALIGN_RIGHT), iconItem(icon, 20, NRFLAG_GREYHIGHLIGHT, NRALIGN_CENTER)}), 0);
  EXPECT_EQ(pixel(28, 18), 0xFFC86428u) << "flush right in 12..31";
  EXPECT_EQ(pixel(27, 18), kWhite);
  EXPECT_EQ(pixel(40, 18), 0xFFE4B294u) << "centred in 32..51, dimmed";
  control.flags = CTRLFLAG_DISABLED;
  drawRow(node({iconItem(icon)}), 0, 0, {10, 40, 200, 20});
  EXPECT_EQ(pixel(12, 48), 0xFFE4B294u) << "a disabled control dims its icons";
}

TEST_F(RowTest, TextIsDrawnInTheRowsColours) {
  draw_name_rec(cr(), &control, node({text("MMMM")}), &kRow, 0, 0, 0);
  EXPECT_GT(darkIn(12, 10, 60, 29), 20);
  void *greyed = node({text("MMMM")});
  TV_SetNodeAttr(greyed, NODEATTR_Flag1, 1, TAG_END);
  const NameRect second{10, 40, 200, 20};
  draw_name_rec(cr(), &control, greyed, &second, 0, 0, 0);
  // Smoothed letter edges are lighter than the letters' own colour, so the darkest pixel is the
  // one that shows it. The low byte is enough, since in a grey the channels are equal.
  int darkest = 0xFF;
  for (int x = 12; x < 60; ++x)
    for (int y = 40; y < 60; ++y) darkest = std::min(darkest, static_cast<int>(pixel(x, y) & 0xFF));
  EXPECT_NEAR(darkest, 0x80, 1) << "a disabled row's text is grey";
}

// A text wider than its column keeps its end: the cut is in the middle.
TEST_F(RowTest, AWideTextIsCutInTheMiddle) {
  std::string wide(60, 'i');
  wide = "WWWW" + wide + "WWWW";
  // The 100-pixel column covers 12 to 111. Dark pixels are wanted in its last eight and none from
  // 112 on, so the text must be both shortened and kept to its end.
  drawRow(node({text(wide.c_str(), 100)}), 0);
  EXPECT_GT(darkIn(104, 12, 111, 18), 0) << "a W at the right end of 12..111";
  EXPECT_EQ(darkIn(112, 10, 209, 29), 0) << "nothing past the column";
}

TEST_F(RowTest, AMenuRowLeavesRoomForItsCheckMark) {
  // With the mark the first column starts at 31 instead of 12 and covers 31 to 60. Pixel 40 is in
  // that column, which is kept out of the highlight, and 62 is in the second.
  drawRow(node({text("item", 30, NRFLAG_PARTIALHIGHLIGHT), text("x", 30)}), 1, NAMEREC_MENU | NAMEREC_CHECKMARK);
  EXPECT_GT(darkIn(21, 10, 30, 29), 0) << "the check mark";
  EXPECT_EQ(pixel(62, 29), kSelection) << "the second column at 31 + 30";
  EXPECT_EQ(pixel(40, 29), kWhite);
}

TEST_F(RowTest, TheTextColumnAnswersTheWidthItTook) {
  const NodeRecord item = text("abc");
  EXPECT_EQ(draw_name_rec_text(cr(), &control, 0, &item, "", CTRLFONT_SYSTEM, 12, 33, 200, &kRow, 0, 0, 0, 0), 33)
      << "an empty text keeps the width";
  // Starting from width 0 the answer is the text's own width, which has to equal what
  // calcnamefieldsize measures, or columns would be drawn at other places than measured.
  const double measured =
      draw_name_rec_text(cr(), &control, 0, &item, "abc", CTRLFONT_SYSTEM, 12, 0, 200, &kRow, 0, 0, 0, 0);
  EXPECT_EQ(measured, sizeOf({text("abc")}).first);
  // The width already reached, 500, is cut to the room between the start at 12 and the limit at
  // 200, which is 188.
  EXPECT_EQ(draw_name_rec_text(cr(), &control, 0, &item, "abc", CTRLFONT_SYSTEM, 12, 500, 200, &kRow, 0, 0, 0, 0), 188)
      << "up to the right limit";
}

TEST_F(RowTest, TheRoleColoursOfTheContext) {
  double red = 0, green = 0, blue = 0, alpha = 0;
  setbackcolor(&control, cr(), 0, 1, 0);
  cairo_pattern_get_rgba(cairo_get_source(cr()), &red, &green, &blue, &alpha);
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(0.6, 0.6, 1.0));
  setbackcolor(&control, cr(), 1, 1, NAMEREC_MENU);
  cairo_pattern_get_rgba(cairo_get_source(cr()), &red, &green, &blue, &alpha);
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(1.0, 1.0, 1.0));
  setforecolor(&control, cr(), 1, 0);
  cairo_pattern_get_rgba(cairo_get_source(cr()), &red, &green, &blue, &alpha);
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(0.5, 0.5, 0.5));
  // A null context has to be accepted; getting past this call is the check.
  setforecolor(&control, nullptr, 0, 0);
}

// ---------------------------------------------------------------------------
// Icon images.

struct ImageCase {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char *name;
  int32_t pressed, dimmed;
  std::vector<uint8_t> opaque;  // what 200, 100, 40 becomes
};

class IconImageTest : public DrawFixture, public testing::WithParamInterface<ImageCase> {};

TEST_P(IconImageTest, OnlyPixelsThatShowChange) {
  const ImageCase &c = GetParam();
  // Both pixels have the same colour and differ in alpha alone, 255 and 0, so a change to the
  // second one shows that transparent pixels were touched. The method needs this-> because the new
  // variable already hides its name here.
  RsrcIcon *icon = this->icon(5, 2, 1, {200, 100, 40, 255, 200, 100, 40, 0});
  NameRect rect{-1, -1, -1, -1};
  IconImage *image = get_imageref_from_icon(app, icon, 0, &rect, c.pressed, c.dimmed);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(std::make_tuple(rect.x, rect.y, rect.width, rect.height), std::make_tuple(0.0, 0.0, 2.0, 1.0));
  EXPECT_EQ(std::vector<uint8_t>(image->pixels, image->pixels + 8),
            (std::vector<uint8_t>{c.opaque[0], c.opaque[1], c.opaque[2], 255, 200, 100, 40, 0}));
  // The caller owns the image and frees it.
  TV_MFree(image);
}

// Dimming comes before pressing. Dimmed, 200 becomes 228, and pressing takes off 80 to give 148;
// the other order would give (120 + 256) / 2 = 188. Pressing alone stops at 0, as 40 - 80 does.
INSTANTIATE_TEST_SUITE_P(Icons, IconImageTest,
                         testing::Values(ImageCase{"Exact", 0, 0, {200, 100, 40}},
                                         ImageCase{"Dimmed", 0, 1, {228, 178, 148}},
                                         ImageCase{"DimmedAndPressed", 1, 1, {148, 98, 68}},
                                         ImageCase{"Pressed", 1, 0, {120, 20, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

class IconTest : public DrawFixture {};

// Index 0 takes the image that suits the screen's 24 bits: the 8-bit one.
TEST_F(IconTest, IconImagesByIndexAndNoneWithoutAnImage) {
  // The 32-bit image is added first and the 8-bit one second, with different widths, so the width
  // tells which image was chosen. Indexes from 1 count in the order of adding.
  RsrcIcon *icon = plainIcon(5, 1, 1, 0x010203FF);
  addrsrc_iconitem(static_cast<RsrcHandle *>(app->rsrc), icon, 8, 2, 2, 72, 72, nullptr);
  IconImage *best = get_imageref_from_icon(app, icon, 0, nullptr, 0, 0);
  IconImage *first = get_imageref_from_icon(app, icon, 1, nullptr, 0, 0);
  ASSERT_NE(best, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(best->width, 2);
  EXPECT_EQ(first->width, 1);
  TV_MFree(best);
  TV_MFree(first);
  EXPECT_EQ(get_imageref_from_icon(app, icon, 3, nullptr, 0, 0), nullptr);
  EXPECT_EQ(get_imageref_from_icon(app, icon, -1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(get_imageref_from_icon(app, nullptr, 0, nullptr, 0, 0), nullptr);
  EXPECT_EQ(get_imageref_from_icon(app, addrsrc_icon(static_cast<RsrcHandle *>(app->rsrc), 6), 0, nullptr, 0, 0),
            nullptr);
}

TEST_F(IconTest, IconsBlendTheirAlphaOverWhatIsBelow) {
  RsrcIcon *icon = this->icon(5, 2, 1, {0, 0, 0, 128, 255, 0, 0, 0});
  auto *cr = static_cast<cairo_t *>(draw.context);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The position is rounded, 10.4 to 10 and 20.6 to 21. Alpha 128 leaves 255 - 128 = 127, or 0x7F,
  // of the white below.
  draw_icon(app, cr, icon, 0, 10.4, 20.6, 0, 0);
  EXPECT_EQ(pixel(10, 21), 0xFF7F7F7Fu) << "half black over white, placed on whole pixels";
  EXPECT_EQ(pixel(11, 21), kWhite) << "a transparent pixel shows nothing";
  draw_icon(app, nullptr, icon, 0, 0, 0, 0, 0);
}

}  // namespace
