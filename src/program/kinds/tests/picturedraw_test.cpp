// A picture as it is drawn: its bitmap clipped to the frame, shaded by the
// transparency mask of its paint, painted in its fill colour when filled
// (a grey bitmap as tints of the colour, a white fill as the bitmap's
// rectangle), on a bitmap output, in a document window's page walk and in
// an exported PDF file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "host_testing.h"

#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace {

struct Rgb {
  int r, g, b;
};

std::ostream &operator<<(std::ostream &out, const Rgb &c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Within `slack` levels on each channel.
bool near(const Rgb &a, const Rgb &b, int slack) {
  return std::abs(a.r - b.r) <= slack && std::abs(a.g - b.g) <= slack && std::abs(a.b - b.b) <= slack;
}

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};

// The points sampled, in inches on the page: the bitmap's top-left pixel
// (white), its bottom-left pixel (grey 128), and its right half, which
// lies beyond the frame's right edge and is clipped away (the black box
// behind shows there).
struct Points {
  double x, y;
};
constexpr Points kTopLeft{1.5, 1.5}, kBottomLeft{1.5, 2.5}, kClipped{2.5, 1.5};

class PictureDrawing : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
  }

  // A black box from 0.5 to 3.5 inches behind a framed picture whose frame
  // runs from 1 to 2 inches across and 1 to 3 down. Its embedded grey
  // bitmap of 144 by 144 pixels at 72 dpi covers 1 to 3 inches both ways:
  // white and black quarters on top, grey 128 and black below.
  Object *scene() {
    if (run("DrawBox 0.5i 0.5i 3.5i 3.5i PAGE 1") != 1) return nullptr;
    box = idWords();
    boxObject = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (!boxObject || run("Filled ON" + box) != 1 || run("SetColor CMYK 0 0 0 100 FILL" + box) != 1) return nullptr;
    if (run("DrawPicture 1i 1i 2i 3i PAGE 1 INTERNAL") != 1) return nullptr;
    picture = idWords();
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (!object) return nullptr;
    return withBitmap(object, false) && run("Filled OFF" + picture) == 1 ? object : nullptr;
  }

  // The picture's bitmap: grey as the scene says; or, `transparent`, white
  // RGB whose top left quarter is half opaque and bottom left one clear.
  static bool withBitmap(Object *object, bool transparent) {
    const TagItem tags[] = {{BMATTR_ColorModel, static_cast<uintptr_t>(transparent ? TVD_BITMAP_RGB : TVD_BITMAP_GREY)},
                            {BMATTR_Alpha, transparent ? 1u : 0u},
                            {BMATTR_XResolution, 72},
                            {BMATTR_YResolution, 72},
                            {TAG_END, 0}};
    constexpr uint16_t kSide = 144, kHalf = kSide / 2;
    PictureBitmapHandle *handle = Mnew_bm(object, kSide, kSide, transparent ? 24 : 8, tags);
    if (!handle || !handle->bitmap) return false;
    std::vector<uint8_t> row(size_t{kSide} * 4);
    for (uint16_t y = 0; y < kSide; ++y) {
      for (uint16_t x = 0; x < kSide; ++x) {
        const uint8_t grey = x >= kHalf ? 0 : y < kHalf ? 255 : 128, alpha = x >= kHalf ? 255 : y < kHalf ? 128 : 0;
        const uint8_t pixel[4] = {alpha, 255, 255, 255};
        if (transparent)
          std::copy(pixel, pixel + 4, row.begin() + 4 * x);
        else
          row[x] = grey;
      }
      TVD_WriteBitmapRowA(handle->bitmap, 0, y, kSide, row.data());
    }
    return true;
  }

  std::string idWords() const { return " OBJECTID " + std::to_string(resultInt()); }

  // The box and the picture refreshed on a 72 dpi RGB bitmap output that
  // shows pictures; the output's pixels at the points.
  std::vector<Rgb> onBitmap(Object *picture, const std::vector<Points> &points) {
    std::vector<Rgb> colours;
    TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, 288, 288, 24, TAG_END);
    if (!target) return colours;
    TVD_Output *output = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, 72,
                                        OUTATTR_YResolution, 72, TAG_END);
    Object *behind = boxObject;
    if (output && behind && TVD_BeginTileOutput(output, TAG_END) == 1 && TVD_BeginStripOutput(output) == 1) {
      TVD_SetOutputAttr(output, OUTATTR_DisplayFlags, kPicturesShown, TAG_END);
      const bool drawn =
          VLM_ObjectEvent(behind, OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, document, TAG_END) == 1 &&
          VLM_ObjectEvent(picture, OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, document, TAG_END) == 1;
      const zz_raster *r = output->tileraster;
      for (const Points &at : points) {
        if (!drawn || !r) break;
        const uint8_t *p =
            r->data + static_cast<int>(at.y * 72) * r->rowbytes + static_cast<int>(at.x * 72) * r->bytesperpixel;
        colours.push_back({p[0], p[1], p[2]});
      }
    }
    if (output) TVD_CloseOutput(output);
    TVD_FreeBitmap(target);
    return colours;
  }

  static bool havePoppler() {
    return std::system("command -v pdftoppm >/dev/null 2>&1 && command -v qpdf >/dev/null 2>&1") == 0;
  }

  // The document exported as PDF (which must pass qpdf's check) and its
  // first page as poppler draws it at 72 dpi: its pixels at the points;
  // none when a step failed.
  std::vector<Rgb> exported(const std::vector<Points> &points) {
    const std::string file = path("picture.pdf"), prefix = path("page");
    if (run("ExportPDF FILE \"" + file + "\"") != 1) return {};
    EXPECT_EQ(std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str()), 0);
    if (std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + file + "' '" + prefix + "'").c_str()) != 0) return {};
    std::ifstream in(prefix + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    in.get();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char *>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    if (!in || magic != "P6") return {};
    std::vector<Rgb> colours;
    for (const Points &p : points) {
      const size_t i = (static_cast<size_t>(p.y * 72) * width + static_cast<size_t>(p.x * 72)) * 3;
      colours.push_back({pixels[i], pixels[i + 1], pixels[i + 2]});
    }
    return colours;
  }

  static constexpr uintptr_t kPicturesShown = 0x4;
  Document *document = nullptr;
  std::string box, picture;
  Object *boxObject = nullptr;
};

// Magenta's pen on an RGB output: full red and blue, no green; a tint
// keeps red and blue and lifts the green. Poppler turns magenta into a
// deeper red and blue of its own: `poppler` allows for it.
bool magentaTint(const Rgb &c, int green, bool poppler = false) {
  const int least = poppler ? 180 : 230;
  return c.r >= least && c.b >= least - 40 * poppler && std::abs(c.g - green) <= 24 && c.r - c.g >= 60;
}

TEST_F(PictureDrawing, TheBitmapIsClippedMaskedAndPaintedInItsFill) {
  struct Case {
    const char *what;
    std::vector<std::string> lines;
    Rgb topLeft, bottomLeft;
    int slack;
  };
  const Case cases[] = {
      {"its own greys, unfilled", {}, kWhite, {128, 128, 128}, 1},
      {"a basic mask of 50 % over the black box",
       {"SetMask BASIC", "SetMaskBlend 50"},
       {128, 128, 128},
       {64, 64, 64},
       3},
      {"a mask of 100 % shows it whole", {"SetMask BASIC", "SetMaskBlend 100"}, kWhite, {128, 128, 128}, 1},
      {"a mask of none is no mask", {"SetMask NONE"}, kWhite, {128, 128, 128}, 1},
      // Filled: a tint of the fill colour by each pixel's darkness (white
      // takes no ink); a fill that leaves no ink paints the rectangle.
      {"filled white: the rectangle in white", {"Filled ON", "SetColor CMYK 0 0 0 0 FILL"}, kWhite, kWhite, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Object *object = scene();
    ASSERT_NE(object, nullptr) << errorText();
    for (const std::string &line : c.lines) ASSERT_EQ(run(line + picture), 1) << line << ": " << errorText();
    const std::vector<Rgb> shown = onBitmap(object, {kTopLeft, kBottomLeft, kClipped});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(near(shown[0], c.topLeft, c.slack)) << shown[0];
    EXPECT_TRUE(near(shown[1], c.bottomLeft, c.slack)) << shown[1];
    EXPECT_TRUE(near(shown[2], kBlack, 1)) << "beyond the frame the box shows: " << shown[2];
    ASSERT_EQ(run("DeleteObject" + picture), 1);
    ASSERT_EQ(run("DeleteObject" + box), 1);
  }

  // Filled magenta: the white pixel stays white, the grey one takes half
  // the magenta; under a mask of 50 % over black, each is halved again.
  Object *object = scene();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("Filled ON" + picture), 1);
  ASSERT_EQ(run("SetColor CMYK 0 100 0 0 FILL" + picture), 1) << errorText();
  std::vector<Rgb> shown = onBitmap(object, {kTopLeft, kBottomLeft});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(near(shown[0], kWhite, 1)) << shown[0];
  EXPECT_TRUE(magentaTint(shown[1], 128)) << shown[1];
  ASSERT_EQ(run("SetMask BASIC" + picture), 1);
  ASSERT_EQ(run("SetMaskBlend 50" + picture), 1);
  shown = onBitmap(object, {kTopLeft, kBottomLeft});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(near(shown[0], {128, 128, 128}, 3)) << shown[0];
  EXPECT_TRUE(near(shown[1], {128, 64, 128}, 16)) << shown[1];
}

TEST_F(PictureDrawing, AGradedMaskShadesAcrossTheFrame) {
  Object *object = scene();
  ASSERT_NE(object, nullptr) << errorText();
  for (const char *line : {"SetMask GRADIENT 0", "SetMaskBlend 0", "SetMaskBlend 100 BLENDNUMBER 1"})
    ASSERT_EQ(run(line + picture), 1) << line << ": " << errorText();
  // Along the white pixel's row, from the frame's left edge to its right.
  const std::vector<Rgb> shown = onBitmap(object, {{1.05, 1.5}, {1.5, 1.5}, {1.95, 1.5}});
  ASSERT_EQ(shown.size(), 3u);
  const int left = shown[0].r, middle = shown[1].r, right = shown[2].r;
  EXPECT_GT(std::abs(right - left), 180) << left << " to " << right;
  EXPECT_NEAR(middle, (left + right) / 2, 40) << "the middle lies halfway";
  EXPECT_EQ(shown[0].r, shown[0].g) << "a mask shades, it does not colour";
}

TEST_F(PictureDrawing, HiddenPicturesDrawTheirPlaceholder) {
  Object *object = scene();
  ASSERT_NE(object, nullptr) << errorText();
  TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, 288, 288, 24, TAG_END);
  ASSERT_NE(target, nullptr);
  TVD_Output *output = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, 72,
                                      OUTATTR_YResolution, 72, TAG_END);
  ASSERT_NE(output, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(output, TAG_END), 1);
  ASSERT_EQ(TVD_BeginStripOutput(output), 1);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, document, TAG_END), 1u);
  const zz_raster *r = output->tileraster;
  ASSERT_NE(r, nullptr);
  // The grey pixel's place is the placeholder's white, not grey.
  const uint8_t *p = r->data + 180 * r->rowbytes + 100 * r->bytesperpixel;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  TVD_CloseOutput(output);
  TVD_FreeBitmap(target);
}

// A picture with alpha lets the box behind it show through: half where the
// alpha is half, wholly where it is 0.
TEST_F(PictureDrawing, ATransparentPictureShowsWhatIsBehindIt) {
  Object *object = scene();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_TRUE(withBitmap(object, true));
  const std::vector<Rgb> shown = onBitmap(object, {kTopLeft, kBottomLeft});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(near(shown[0], {128, 128, 128}, 2)) << shown[0];
  EXPECT_TRUE(near(shown[1], kBlack, 1)) << shown[1];
}

// The same page drawn by a document window: the window's pixels where the
// page's points are show what the bitmap output showed.
TEST_F(PictureDrawing, ADocumentWindowShowsTheSameColours) {
  Object *object = scene();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("Filled ON" + picture), 1);
  ASSERT_EQ(run("SetColor CMYK 0 100 0 0 FILL" + picture), 1) << errorText();
  ASSERT_EQ(run("SetMask BASIC" + picture), 1);
  ASSERT_EQ(run("SetMaskBlend 50" + picture), 1);
  const std::vector<Points> points = {kTopLeft, kBottomLeft, kClipped};
  const std::vector<Rgb> expected = onBitmap(object, points);
  ASSERT_EQ(expected.size(), points.size());

  DWindow *window = VLM_TestOpenDWindow(document, 600, 500, 1000);
  ASSERT_NE(window, nullptr);
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  window->flags &= ~(DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES);
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();
  VLM_SetDWindowTM2D(window);
  for (size_t i = 0; i < points.size(); ++i) {
    int32_t at[2] = {0, 0};
    TVD_ApplyTM2D(window->output, at, static_cast<COORD>(points[i].x * kInch), static_cast<COORD>(points[i].y * kInch));
    const uint32_t argb = talvenor::host::test::ReadPixel(host, at[0], at[1]);
    const Rgb seen{static_cast<int>(argb >> 16 & 0xFF), static_cast<int>(argb >> 8 & 0xFF),
                   static_cast<int>(argb & 0xFF)};
    EXPECT_TRUE(near(seen, expected[i], 8)) << "point " << i << ": window " << seen << ", bitmap " << expected[i];
  }
}

// Exported, the picture is a colourised image clipped to the frame's path:
// poppler's rendering of the page shows the same colours (PDF has no
// transparency masks: the mask is left out there).
TEST_F(PictureDrawing, AnExportedPageShowsTheColourisedClippedBitmap) {
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  Object *object = scene();
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_EQ(run("Filled ON" + picture), 1);
  ASSERT_EQ(run("SetColor CMYK 0 100 0 0 FILL" + picture), 1) << errorText();
  const std::vector<Rgb> shown = exported({kTopLeft, kBottomLeft, kClipped});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(near(shown[0], kWhite, 2)) << shown[0];
  EXPECT_TRUE(magentaTint(shown[1], 128, true)) << shown[1];
  EXPECT_TRUE(near(shown[2], kBlack, 48)) << "the box behind, beyond the frame: " << shown[2];
}

}  // namespace
