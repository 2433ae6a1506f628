// The reference page of painting, printed through a raster printer into the
// test driver's picture and painted by cairo with the same bands: the two
// stay within what the rasteriser keeps to cairo's fills.
#include <cstdio>
#include <fstream>

#include "paint_fixture.h"
#include "reference_page.h"

namespace {

using talvenor::bench::CairoReference;
using talvenor::bench::CoverageDifference;
using talvenor::bench::kReferenceSize;

constexpr COORD kInch = 1828800;

// A binary PPM as the test driver writes it: its pixels, empty when it is
// not one of the page's size.
std::vector<uint8_t> readPPM(const std::filesystem::path &file, int size) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, top = 0;
  in >> magic >> width >> height >> top;
  in.get();
  if (magic != "P6" || width != size || height != size || top != 255) return {};
  std::vector<uint8_t> pixels(size_t(size) * size * 3);
  in.read(reinterpret_cast<char *>(pixels.data()), std::streamsize(pixels.size()));
  return in ? pixels : std::vector<uint8_t>{};
}

// With TALVENOR_REFERENCE_IMAGES naming a folder, both pages go there as PNG
// files, for a person to look at.
void keepImages(const std::vector<uint8_t> &ours, cairo_surface_t *theirs) {
  const char *folder = getenv("TALVENOR_REFERENCE_IMAGES");
  if (!folder) return;
  cairo_surface_t *mine = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kReferenceSize, kReferenceSize);
  uint8_t *data = cairo_image_surface_get_data(mine);
  const int stride = cairo_image_surface_get_stride(mine);
  for (int y = 0; y < kReferenceSize; ++y)
    for (int x = 0; x < kReferenceSize; ++x) {
      const uint8_t *p = &ours[(size_t(y) * kReferenceSize + x) * 3];
      const uint32_t px = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      std::memcpy(data + y * stride + 4 * x, &px, 4);
    }
  cairo_surface_mark_dirty(mine);
  cairo_surface_write_to_png(mine, (std::string(folder) + "/reference-talvenor.png").c_str());
  cairo_surface_write_to_png(theirs, (std::string(folder) + "/reference-cairo.png").c_str());
  cairo_surface_destroy(mine);
}

class ReferencePage : public PaintingTest {};

// Two strips of 600 rows, held to what the rasteriser keeps to cairo's
// fills: a mean difference below half a level per inked pixel, and at most
// half a per cent of them more than 32 levels apart (the dashes' ends and
// arrowheads, where the two differ the most, are curves and corners).
TEST_F(ReferencePage, ThePrintedPageMatchesCairo) {
  choosePrinter(TVD_DRIVER_RASTER, "Bitmap");
  answer(raster, {{DRVTAG_ColorSpace, TVD_COLORSPACE_RGB},
                  {DRVTAG_XRes, 300},
                  {DRVTAG_YRes, 300},
                  {DRVTAG_PaperWidth, 4 * kInch},
                  {DRVTAG_PaperHeight, 4 * kInch},
                  {DRVTAG_PixelHeight, 1}});
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
  ASSERT_NE(o, nullptr);
  const std::filesystem::path picture = jobs / "reference.ppm";
  TV_strncpy(raster->picture, picture.c_str(), TESTPRINTER_PATH - 1);
  ASSERT_EQ(TVD_BeginTileOutput(o, BRKTAG_Right, 4 * kInch, BRKTAG_Bottom, 4 * kInch, BRKTAG_ScaleX, 1000,
                                BRKTAG_ScaleY, 1000, TAG_END),
            1);
  int16_t more = 1;
  int strips = 0;
  for (; more && strips < 10; ++strips) {
    ASSERT_EQ(TVD_BeginStripOutput(o), 1);
    talvenor::bench::paintReferencePage(o);
    ASSERT_EQ(TVD_EndStripOutput(o, &more), 1);
  }
  EXPECT_EQ(strips, 2);
  ASSERT_EQ(TVD_EndTileOutput(o), 1);
  const std::vector<uint8_t> ours = readPPM(picture, kReferenceSize);
  ASSERT_FALSE(ours.empty());

  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kReferenceSize, kReferenceSize);
  cairo_t *cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  CairoReference(cr, o, talvenor::bench::Discs::kRows).paint();
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  keepImages(ours, surface);
  const int bgr[3] = {2, 1, 0};
  const CoverageDifference d =
      talvenor::bench::compareRGB(ours.data(), kReferenceSize * 3, 3, cairo_image_surface_get_data(surface),
                                  cairo_image_surface_get_stride(surface), 4, bgr, kReferenceSize, kReferenceSize);
  cairo_surface_destroy(surface);
  EXPECT_GT(d.inked, kReferenceSize * kReferenceSize / 4);
  EXPECT_LT(d.meanPerInked, 0.5);
  EXPECT_LE(d.shareOver32, 0.005);
  std::printf("reference page: %lld inked pixels, largest difference %d, mean %.3f, %.3f %% over 32\n",
              static_cast<long long>(d.inked), d.largest, d.meanPerInked, 100 * d.shareOver32);
}

}  // namespace
