// Printer marks and thumbnail frames on the test raster driver, measured on
// the pages it assembles from its strips: at 50 % output scale the marks
// keep their size on paper, a spot plate gets the grey bar, strips that end
// above the tile's foot still show the marks once, and a thumbnail gets its
// frame and shadow, and its label when it has a title.
#include "font_fixture.h"
#include "output_fixture.h"

namespace {

constexpr COORD kInch = 1828800;
constexpr int32_t kDpi = 144;  // two pixels a point
constexpr int32_t kPaper = 6;  // inches square

// A page of the raster driver, RGB.
struct Page {
  int32_t width = 0, height = 0;
  std::string pixels;

  // 0 for white, else how dark the pixel's darkest channel is.
  int darkness(int32_t x, int32_t y) const {
    const auto *p = reinterpret_cast<const uint8_t *>(pixels.data()) + (size_t(y) * width + x) * 3;
    return 255 - std::min({p[0], p[1], p[2]});
  }
  bool inked(int32_t x, int32_t y) const { return darkness(x, y) > 0; }
  const uint8_t *rgb(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint8_t *>(pixels.data()) + (size_t(y) * width + x) * 3;
  }
};

Page readPage(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  Page page;
  std::string magic;
  int maximum = 0;
  in >> magic >> page.width >> page.height >> maximum;
  in.get();
  if (magic != "P6" || page.width <= 0 || page.height <= 0) return Page{};
  page.pixels.resize(size_t(page.width) * page.height * 3);
  if (!in.read(page.pixels.data(), std::streamsize(page.pixels.size()))) return Page{};
  return page;
}

// The inked pixels in a box of the page: how many, and their extent.
struct Extent {
  int count = 0, x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  int across() const { return count ? x1 - x0 + 1 : 0; }
  int down() const { return count ? y1 - y0 + 1 : 0; }
};

Extent inkedIn(const Page &page, int x0, int y0, int x1, int y1) {
  Extent e;
  for (int y = std::max(y0, 0); y <= std::min(y1, page.height - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, page.width - 1); ++x)
      if (page.inked(x, y)) {
        ++e.count;
        e.x0 = std::min(e.x0, x);
        e.y0 = std::min(e.y0, y);
        e.x1 = std::max(e.x1, x);
        e.y1 = std::max(e.y1, y);
      }
  return e;
}

// The runs of inked pixels up a column from row `from`, each {length, gap
// after it}, until `count` runs are found.
std::vector<std::pair<int, int>> runsUp(const Page &page, int x, int from, int count) {
  std::vector<std::pair<int, int>> runs;
  int y = from;
  while (y >= 0 && !page.inked(x, y)) --y;
  while (y >= 0 && int(runs.size()) < count) {
    int length = 0, gap = 0;
    for (; y >= 0 && page.inked(x, y); --y) ++length;
    for (; y >= 0 && !page.inked(x, y); --y) ++gap;
    runs.push_back({length, gap});
  }
  return runs;
}

class MarksTest : public OutputTest {
 protected:
  // A raster printer in RGB at 144 dpi with a 6-inch square page, strips
  // of two inches; the page goes to a picture file of the test's folder.
  TVD_Output *openRaster(const char *picture) {
    TV_strncpy(raster->picture, (jobs / picture).c_str(), TESTPRINTER_PATH - 1);
    answerRaster(TVD_COLORSPACE_RGB, kDpi, kInch * kPaper, 1, kInch * kPaper);
    return TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
  }

  // One tile of the rectangle from (0, 0) to (tile, tile) at the scale
  // given (thousandths), with marks, in every strip the output asks for.
  // Answers the device position of the rectangle's corners.
  std::vector<int32_t> printMarks(TVD_Output *o, COORD tile, int32_t scale, const std::vector<TagItem> &more = {}) {
    std::vector<TagItem> tags = {{BRKTAG_Right, uintptr_t(tile)},
                                 {BRKTAG_Bottom, uintptr_t(tile)},
                                 {BRKTAG_ScaleX, uintptr_t(scale)},
                                 {BRKTAG_ScaleY, uintptr_t(scale)},
                                 {BRKTAG_Marks, 1}};
    tags.insert(tags.end(), more.begin(), more.end());
    tags.push_back({TAG_END, 0});
    EXPECT_EQ(TVD_BeginTileOutputA(o, tags.data()), 1);
    std::vector<int32_t> corners(4);
    TVD_ApplyTM2D(o, corners.data(), 0, 0);
    TVD_ApplyTM2D(o, corners.data() + 2, tile, tile);
    for (int16_t more = 1, strips = 0; more && strips < 20; ++strips) {
      EXPECT_EQ(TVD_BeginStripOutput(o), 1);
      EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
    }
    EXPECT_EQ(TVD_EndTileOutput(o), 1);
    return corners;
  }

  // A page of one thumbnail, width by height, half an inch from the page's
  // corner, in every strip, with its title when given; the output is
  // closed. Answers the device position of the thumbnail's corner.
  std::vector<int32_t> printThumbnail(TVD_Output *o, COORD width, COORD height, const char *title = nullptr) {
    constexpr COORD kCell = kInch / 2;
    EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Right, kPaper * kInch, BRKTAG_Bottom, kPaper * kInch, TAG_END), 1);
    std::vector<int32_t> corner(2);
    for (int16_t more = 1, strips = 0; more && strips < 20; ++strips) {
      EXPECT_EQ(TVD_BeginStripOutput(o), 1);
      if (strips == 0) TVD_ApplyTM2D(o, corner.data(), kCell, kCell);
      EXPECT_EQ(TVD_BeginThumbnailOutput(o, BRKTAG_Left, kCell, BRKTAG_Top, kCell, BRKTAG_Right, kCell - width,
                                         BRKTAG_Bottom, kCell - height, BRKTAG_Title, title, TAG_END),
                1);
      EXPECT_EQ(TVD_EndThumbnailOutput(o), 1);
      EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
    }
    EXPECT_EQ(TVD_EndTileOutput(o), 1);
    TVD_CloseOutput(o);
    return corner;
  }
};

// At 50 % the tile of four inches is two inches on paper; the patches are
// 14 points (28 pixels) with gaps of 2 points, the crop marks 20 points
// long and 5 points off the rectangle, as at 100 %.
TEST_F(MarksTest, MarksKeepTheirSizeOnPaperAtHalfScale) {
  TVD_Output *o = openRaster("half.ppm");
  ASSERT_NE(o, nullptr);
  const std::vector<int32_t> c = printMarks(o, 4 * kInch, 500);
  TVD_CloseOutput(o);
  const Page page = readPage(jobs / "half.ppm");
  ASSERT_EQ(page.width, kDpi * kPaper);
  const int left = c[0], top = c[1], right = c[2], bottom = c[3];
  ASSERT_EQ(right - left, 2 * kDpi) << "two inches on paper";

  const Extent topLeft = inkedIn(page, left - 80, top - 3, left - 3, top + 3);
  EXPECT_NEAR(topLeft.across(), 40, 1) << "the top left crop mark's length";
  EXPECT_NEAR(topLeft.x1, left - 10, 1) << "its offset";
  const Extent upLeft = inkedIn(page, left - 3, top - 80, left + 3, top - 3);
  EXPECT_NEAR(upLeft.down(), 40, 1);
  EXPECT_NEAR(upLeft.y1, top - 10, 1);
  const Extent bottomRight = inkedIn(page, right + 3, bottom - 3, right + 80, bottom + 3);
  EXPECT_NEAR(bottomRight.across(), 40, 1);
  EXPECT_NEAR(bottomRight.x0, right + 10, 1);

  // The bar stands 8 points right of the rectangle, starting 8 points above
  // its foot, where the crop mark's hairline has faded.
  const int barX = right + 16 + 14;
  const std::vector<std::pair<int, int>> runs = runsUp(page, barX, bottom - 3, 10);
  ASSERT_EQ(runs.size(), 10u);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].first, 28, 1) << "patch " << i;
    if (i + 1 < runs.size()) {
      EXPECT_NEAR(runs[i].second, 4, 1) << "gap after patch " << i;
    }
  }
  EXPECT_NEAR(inkedIn(page, right + 1, bottom - 40, right + 60, bottom - 3).x0, right + 16, 1);

  // The registration targets sit in the middle above and below.
  const int middle = (left + right) / 2;
  EXPECT_GT(inkedIn(page, middle - 2, top - 40, middle + 2, top - 20).count, 0) << "the top target";
  EXPECT_GT(inkedIn(page, middle - 2, bottom + 20, middle + 2, bottom + 40).count, 0) << "the bottom target";
  EXPECT_EQ(inkedIn(page, left + 1, top + 1, right - 1, bottom - 1).count, 0) << "nothing on the tile itself";
}

// A spot plate prints the grey bar: one column of ten tints; a colour
// composite prints the ink strips in two columns.
TEST_F(MarksTest, ASpotPlateGetsTheGreyBar) {
  struct Case {
    int16_t mode;
    bool secondColumn;
  };
  for (const Case c : {Case{TVD_COLORMODE_SPOT, false}, Case{TVD_COLORMODE_COLOR, true}}) {
    SCOPED_TRACE(c.mode);
    reset();
    TVD_Output *o = openRaster("bar.ppm");
    ASSERT_NE(o, nullptr);
    const std::vector<int32_t> corners =
        printMarks(o, 4 * kInch, 1000, {{BRKTAG_ColorMode, uintptr_t(c.mode)}, {BRKTAG_PlateName, uintptr_t("Gold")}});
    TVD_CloseOutput(o);
    const Page page = readPage(jobs / "bar.ppm");
    ASSERT_GT(page.width, 0);
    const int right = corners[2], bottom = corners[3];
    // At 100 %: 8 points in, 16-point steps, 14-point patches.
    const int first = right + 16 + 14, second = first + 32;
    const std::vector<std::pair<int, int>> runs = runsUp(page, first, bottom - 3, 10);
    ASSERT_EQ(runs.size(), 10u);
    EXPECT_EQ(inkedIn(page, second - 4, bottom - 320, second + 4, bottom - 20).count > 0, c.secondColumn);
    if (c.mode != TVD_COLORMODE_SPOT) continue;
    int lighter = 256;
    for (int i = 0; i < 10; ++i) {
      const int y = bottom - 16 - 14 - 32 * i;  // the middle of patch i
      const uint8_t *p = page.rgb(first, y);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey, patch " << i;
      EXPECT_LT(page.darkness(first, y), lighter) << "lighter going up, patch " << i;
      lighter = page.darkness(first, y);
    }
  }
}

// Every strip draws the marks whole and keeps the rows that fall in it:
// the page of strips is the page rendered in one piece.
TEST_F(MarksTest, StripsAboveTheTilesFootShowTheMarksOnce) {
  TVD_Output *o = openRaster("strips.ppm");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->stripheight, 2 * kDpi);
  printMarks(o, 4 * kInch, 500);
  TVD_CloseOutput(o);
  reset();
  o = openRaster("whole.ppm");
  ASSERT_NE(o, nullptr);
  o->stripheight = o->pixelheight;
  printMarks(o, 4 * kInch, 500);
  TVD_CloseOutput(o);
  const Page strips = readPage(jobs / "strips.ppm"), whole = readPage(jobs / "whole.ppm");
  ASSERT_GT(whole.width, 0);
  EXPECT_GT(inkedIn(whole, 0, 0, whole.width - 1, whole.height - 1).count, 0) << "marks on the page";
  EXPECT_TRUE(strips.pixels == whole.pixels) << "the page of strips differs";
}

// An output scale of 0 would make the marks infinitely large: none are
// drawn, and the debug output says why.
TEST_F(MarksTest, AScaleOfNothingDrawsNoMarks) {
  TVD_Output *o = openRaster("none.ppm");
  ASSERT_NE(o, nullptr);
  testing::internal::CaptureStdout();
  printMarks(o, 4 * kInch, 0);
  const std::string debug = testing::internal::GetCapturedStdout();
  TVD_CloseOutput(o);
  EXPECT_NE(debug.find("no marks at an output scale of 0"), std::string::npos) << debug;
  const Page page = readPage(jobs / "none.ppm");
  EXPECT_EQ(inkedIn(page, 0, 0, page.width - 1, page.height - 1).count, 0);
}

// The frame is the page's outline in the thumbnail's own coordinates; its
// shadow a 6-point grey band 3 points below and right; a thumbnail without
// a label shows nothing under them.
TEST_F(MarksTest, AThumbnailWithoutALabelGetsItsFrameAndShadow) {
  TVD_Output *o = openRaster("thumbnail.ppm");
  ASSERT_NE(o, nullptr);
  const std::vector<int32_t> corner = printThumbnail(o, 2 * kInch, 3 * kInch);
  const Page page = readPage(jobs / "thumbnail.ppm");
  ASSERT_GT(page.width, 0);
  const int x0 = corner[0], y0 = corner[1], x1 = x0 + 2 * kDpi, y1 = y0 + 3 * kDpi;
  const Extent frame = inkedIn(page, x0 - 2, y0 - 2, x1 + 2, y0 + 2);
  EXPECT_NEAR(frame.x0, x0, 1);
  EXPECT_NEAR(frame.x1, x1, 1);
  EXPECT_GT(page.darkness((x0 + x1) / 2, y0 - 1) + page.darkness((x0 + x1) / 2, y0), 100) << "the frame's top edge";
  EXPECT_EQ(inkedIn(page, x0 + 2, y0 + 2, x1 - 2, y1 - 2).count, 0) << "inside the frame";
  const uint8_t *shadow = page.rgb((x0 + x1) / 2, y1 + 8);
  EXPECT_NEAR(shadow[0], 128, 10) << "the shadow below, at half tint";
  EXPECT_NEAR(page.rgb(x1 + 8, (y0 + y1) / 2)[0], 128, 10) << "the shadow right";
  EXPECT_EQ(inkedIn(page, x0 - 12, y0 + 12, x0 - 2, y1).count, 0) << "no shadow left";
  EXPECT_EQ(inkedIn(page, x0, y1 + 16, x1, y1 + 16 + 2 * kDpi).count, 0) << "no label";
}

// A title is the thumbnail's label: centred under the frame in the first
// face of the catalogue, 72 points high, a third of an inch below.
TEST_F(MarksTest, AThumbnailWithATitleShowsItsLabelCentredUnderTheFrame) {
  if (!addFonts({fonttest::kDejaVu / "DejaVuSans.ttf"})) GTEST_SKIP() << "DejaVu Sans: install scripts/packages.txt";
  TVD_Output *o = openRaster("label.ppm");
  ASSERT_NE(o, nullptr);
  const std::vector<int32_t> corner = printThumbnail(o, 2 * kInch, 2 * kInch, "AB");
  const Page page = readPage(jobs / "label.ppm");
  ASSERT_GT(page.width, 0);
  const int x0 = corner[0], y0 = corner[1], x1 = x0 + 2 * kDpi, y1 = y0 + 2 * kDpi;
  // Below the shadow (6 points, 3 points off), down to the page's foot.
  const Extent label = inkedIn(page, 0, y1 + 16, page.width - 1, page.height - 1);
  ASSERT_GT(label.count, 500) << "the label's ink";
  EXPECT_NEAR((label.x0 + label.x1) / 2, (x0 + x1) / 2, 8) << "centred under the frame";
  EXPECT_GT(label.across(), kDpi) << "\"AB\" at 72 points is wider than an inch";
  EXPECT_LT(label.across(), 2 * kDpi);
  EXPECT_NEAR(label.y1, y1 + kDpi / 3 + kDpi, 4) << "its baseline a third of an inch and the size below";
}

}  // namespace
