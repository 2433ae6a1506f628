// What the rasteriser's tests share: an output with rasters of the test's
// choosing, pens, and readers of raster pixels.
#ifndef TALVENOR_DISP_TESTS_RASTER_FIXTURE_H
#define TALVENOR_DISP_TESTS_RASTER_FIXTURE_H

#include <initializer_list>
#include <vector>

#include "disp_fixture.h"

inline zz_pen penOf(uint16_t kind, std::initializer_list<uint8_t> values, uint8_t opacity = 255) {
  zz_pen pen{static_cast<uint8_t>(kind), 0, {}, {opacity, opacity, opacity, opacity}};
  std::copy(values.begin(), values.end(), pen.value);
  return pen;
}

// The bytes of one pixel, the alpha byte first.
inline std::vector<uint8_t> pixelOf(const zz_raster *r, int32_t x, int32_t y) {
  const uint8_t *at = r->data + y * r->rowbytes + x * r->bytesperpixel;
  return {at, at + r->bytesperpixel};
}

inline void setPixel(zz_raster *r, int32_t x, int32_t y, std::vector<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), r->data + y * r->rowbytes + x * r->bytesperpixel);
}

inline void fillBytes(zz_raster *r, uint8_t value) { std::memset(r->data, value, size_t(r->rowbytes) * r->height); }

// A special output, which opens without anything else, given rasters by the test.
class RasterTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    output = TVD_OpenOutputA(display, TVD_OUTPUT_SPECIAL, nullptr);
    ASSERT_NE(output, nullptr);
  }

  // A raster in one of the output's slots; closing the output frees it.
  zz_raster *make(zz_raster *TVD_Output::*slot, uint16_t kind, int16_t alpha, int32_t width, int32_t height) {
    zz_raster_free(output->*slot);
    output->*slot = zz_raster_new(app, kind, alpha, width, height);
    return output->*slot;
  }
  zz_raster *tile(uint16_t kind, int16_t alpha, int32_t width, int32_t height) {
    return make(&TVD_Output::tileraster, kind, alpha, width, height);
  }

  TVD_Output *output = nullptr;
};

#endif
