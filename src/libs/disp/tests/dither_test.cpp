// Halftone screens and dithering: screen cells built from spot functions,
// the ordered matrices, the dither state of an output and the rebuilding of
// a bitmap output's screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorDisp.h"

namespace {

TVD_Screen screenOf(TVD_SpotFunc spot, uint16_t frequency, int32_t angle) {
  TVD_Screen screen{};
  screen.spot = spot;
  screen.frequency = frequency;
  screen.angle = angle;
  return screen;
}

std::vector<std::vector<int>> rowsOf(const TVD_Screen &screen) {
  std::vector<std::vector<int>> rows(screen.cellheight);
  for (int r = 0; r < screen.cellheight; ++r)
    for (int c = 0; c < screen.cellwidth; ++c) rows[size_t(r)].push_back(screen.matrix[r * screen.cellwidth + c]);
  return rows;
}

TVD_ScreenAttr setting(int32_t frequency, int32_t angle, uint16_t kind = TVD_SPOT_DEFAULT, const char *name = "") {
  TVD_ScreenAttr s{frequency, angle, kind, static_cast<int32_t>(std::strlen(name)), {}};
  std::strncpy(s.spotname, name, TVD_SPOTNAME_SIZE - 1);
  return s;
}

const TVD_ScreenAttr kUnset = setting(TVD_NOTSET, TVD_NOTSET);

// An output record as a raster opener leaves it, without a display.
struct OutputRecord {
  OutputRecord(uint16_t kind, uint16_t colorspace, int32_t resolution, int32_t width = 100) {
    o.kind = kind;
    o.colorspace = colorspace;
    o.xresolution = o.yresolution = resolution;
    o.stripwidth = width;
  }
  ~OutputRecord() { cleanupdither(&o); }
  int32_t init(uint16_t kind, const char *spot = "Dot", uint16_t frequency = 6000) {
    const uint16_t frequencies[TVD_SCREENS] = {frequency, frequency, frequency, frequency};
    const int32_t angles[TVD_SCREENS] = {15000, 75000, 0, 45000};
    const char *spots[TVD_SCREENS] = {spot, spot, spot, spot};
    return initdither(&o, kind, frequencies, angles, spots);
  }
  TVD_Output o{};
};

}  // namespace

// The rows of the 300 dpi, 60 lines per inch cell at angle 0: the lowest
// thresholds far from the dot's centre, equal spot values in the order of
// the shell sort.
TEST(Screen, DotCellAtRightAnglesRankedRowByRow) {
  TVD_Screen screen = screenOf(ssdot, 6000, 0);
  buildscreenmatrix(300, &screen, 300);
  ASSERT_NE(screen.matrix, nullptr);
  EXPECT_EQ(screen.cellwidth, 5);
  EXPECT_EQ(screen.cellheight, 5);
  EXPECT_EQ(screen.cellsize, 25);
  const std::vector<std::vector<int>> expected = {{0, 41, 122, 51, 20},
                                                  {61, 173, 204, 163, 92},
                                                  {143, 235, 245, 224, 153},
                                                  {71, 194, 214, 184, 102},
                                                  {10, 82, 133, 112, 31}};
  EXPECT_EQ(rowsOf(screen), expected);
  TV_MFree(const_cast<uint8_t *>(screen.matrix));
}

// At 45 degrees the cell is 8 x 8 and its second block of four rows starts
// four columns on.
TEST(Screen, TurnedCellShiftsItsSecondBlockOfRows) {
  TVD_Screen screen = screenOf(ssdot, 6000, 45000);
  buildscreenmatrix(300, &screen, 300);
  ASSERT_NE(screen.matrix, nullptr);
  ASSERT_EQ(screen.cellwidth, 8);
  ASSERT_EQ(screen.cellheight, 8);
  const auto rows = rowsOf(screen);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(rows[size_t(r + 4)][size_t(c)], rows[size_t(r)][size_t((c + 4) % 8)]) << r << c;
  // One screen dot is 32 pixels, each of the first four rows' thresholds once.
  std::vector<int> firstBlock;
  for (int r = 0; r < 4; ++r) firstBlock.insert(firstBlock.end(), rows[size_t(r)].begin(), rows[size_t(r)].end());
  std::sort(firstBlock.begin(), firstBlock.end());
  for (int k = 0; k < 32; ++k) EXPECT_EQ(firstBlock[size_t(k)], (255 * k + 16) / 32) << k;
  TV_MFree(const_cast<uint8_t *>(screen.matrix));
}

TEST(Screen, FrequencyRaisedToItsLeastAndUntilTheCellFits) {
  TVD_Screen low = screenOf(ssdot, 50, 0);
  buildscreenmatrix(72, &low, 72);
  EXPECT_EQ(low.frequency, 100);
  ASSERT_NE(low.matrix, nullptr);
  EXPECT_EQ(low.cellwidth, 72);
  TV_MFree(const_cast<uint8_t *>(low.matrix));

  // At 2400 dpi and one line per inch a cell of 2400 x 2400 pixels is far
  // too big: half lines per inch are added until it holds fewer than 32,767
  // (13.5 lines: 177 x 177; 13 lines would give 184 x 184).
  TVD_Screen fine = screenOf(ssdot, 100, 0);
  buildscreenmatrix(2400, &fine, 2400);
  ASSERT_NE(fine.matrix, nullptr);
  EXPECT_EQ(fine.frequency, 1350);
  EXPECT_EQ(fine.cellwidth, 177);
  EXPECT_EQ(fine.cellheight, 177);
  TV_MFree(const_cast<uint8_t *>(fine.matrix));
}

TEST(SpotFunction, ValuesAtTheirDefiningPoints) {
  struct Case {
    const char *name;
    TVD_SpotFunc function;
    double x, y, value;
  };
  const Case cases[] = {
      {"Dot", ssdot, 0.5, 0.5, 0.5},
      {"NewDot", ssnewdot, 0, 1, 0},
      {"Ring", ssring, 1, 1, 0},
      {"Donut", ssdonut, 0.3, 0.4, 1},
      {"Line", ssline, 0.9, -0.5, 0.5},
      {"Triangle", sstriangle, 0.5, -1, 2.0 / 3},
      {"Propeller", sspropeller, 0, 0, 1.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.function(c.x, c.y), c.value, 1e-12) << c.name;
  int i = 0;
  for (const Case &c : cases) {
    EXPECT_STREQ(_spotfunctable[i].name, c.name);
    EXPECT_EQ(_spotfunctable[i++].function, c.function);
  }
  EXPECT_EQ(_spotfunctable[i].name, nullptr);
}

// The propeller turns its blade height with the angle round the centre:
// a point straight above and one to the left lie on blades of other heights.
TEST(SpotFunction, PropellerBladesByQuadrant) {
  // Above the centre: x + 0.001 truncates to 0, which counts as left: r = 0.
  EXPECT_NEAR(sspropeller(0, 0.5), (1 - 0.25 + 1) / 2, 1e-12);
  // Left of it: ix < 0, iy = 0: a = 0, flipped, b = 90, r = b.
  EXPECT_NEAR(sspropeller(-0.5, 0), (1 - 0.25 + (72 - 90 % 72) / 72.0) / 2, 1e-12);
  // On the diagonal below right: a = 45, no flip, r = 270 - 45.
  EXPECT_NEAR(sspropeller(0.5, -0.5), (1 - 0.5 + (72 - 225 % 72) / 72.0) / 2, 1e-12);
}

TEST(Ordered, MatricesByResolution) {
  OutputRecord coarse(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_GREY, 150);
  ASSERT_EQ(coarse.init(TVD_DITHER_ORDERED), 1);
  const TVD_Screen &c = coarse.o.halftones[3];
  ASSERT_EQ(c.cellwidth, 8);
  EXPECT_EQ(c.matrix[0], 8);
  EXPECT_EQ(c.matrix[63], 88);
  EXPECT_EQ(coarse.o.halftones[0].matrix, c.matrix);

  OutputRecord fine(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_GREY, 300);
  ASSERT_EQ(fine.init(TVD_DITHER_ORDERED + 1), 1);
  const TVD_Screen &f = fine.o.halftones[3];
  ASSERT_EQ(f.cellwidth, 16);
  EXPECT_EQ(f.matrix[15], 254);  // row 0, column 15
  EXPECT_EQ(f.matrix[16 * 15 + 15], 16 * 5 + 5);
  EXPECT_EQ(f.matrix[16 * 1 + 2], 16 * 11 + 0);
  std::vector<int> all(f.matrix, f.matrix + 256);
  std::sort(all.begin(), all.end());
  for (int k = 0; k < 255; ++k) EXPECT_EQ(all[size_t(k)], k);
}

TEST(DitherState, ColourSpacesChooseTheEntryPointAndBuffers) {
  OutputRecord oneBit(TVD_OUTPUT_BITMAP, 1, 300);
  ASSERT_EQ(oneBit.init(TVD_DITHER_SCREEN), 1);
  EXPECT_EQ(oneBit.o.dithertype, TVD_DITHER_NONE);
  EXPECT_EQ(oneBit.o.ditherfunc, nullptr);

  OutputRecord grey(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_GREY, 300, 100);
  ASSERT_EQ(grey.init(TVD_DITHER_DIFFUSION), 1);
  EXPECT_EQ(grey.o.ditherfunc, gs_floyddither_bw);
  EXPECT_EQ(grey.o.ditherlinesize, 14u);  // (100 + 7) / 8 + 1
  ASSERT_NE(grey.o.errorrows, nullptr);
  EXPECT_EQ(grey.o.errorrows[1] - grey.o.errorrows[0], 102);
  grey.o.errorrows[1][101] = 1;  // the last byte is there

  OutputRecord rgb(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_RGB, 300, 100);
  ASSERT_EQ(rgb.init(TVD_DITHER_DIFFUSION), 1);
  EXPECT_EQ(rgb.o.ditherfunc, rgb_floyddither_cmy);
  EXPECT_EQ(rgb.o.ditherlinesize, 42u);
  rgb.o.errorrows[5][101] = 1;

  OutputRecord cmyk(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_CMYK, 300, 100);
  ASSERT_EQ(cmyk.init(TVD_DITHER_DIFFUSION), 1);
  EXPECT_EQ(cmyk.o.ditherfunc, cmyk_floyddither_cmyk);
  EXPECT_EQ(cmyk.o.ditherlinesize, 56u);
  cmyk.o.errorrows[7][101] = 1;
  EXPECT_EQ(cmyk.o.ditherfunc(&cmyk.o), 1);
}

// Screens: grey outputs build only the black cell; the default settings
// name the Dot and Line functions by kind and the others by name.
TEST(DitherState, ScreensAndTheirDefaultSettings) {
  OutputRecord grey(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_GREY, 300);
  ASSERT_EQ(grey.init(TVD_DITHER_SCREEN, "NoSuchSpot"), 1);
  EXPECT_EQ(grey.o.halftones[0].matrix, nullptr);
  EXPECT_EQ(grey.o.halftones[2].matrix, nullptr);
  ASSERT_NE(grey.o.halftones[3].matrix, nullptr);
  EXPECT_EQ(grey.o.halftones[3].spot, ssdot);
  EXPECT_EQ(grey.o.screens[3].spotkind, TVD_SPOT_DOT);
  EXPECT_EQ(grey.o.screens[3].namelength, 0);
  EXPECT_EQ(grey.o.screens[3].angle, 45000);
  EXPECT_EQ(grey.o.screens[3].frequency, 6000);

  OutputRecord rgb(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_RGB, 300);
  ASSERT_EQ(rgb.init(TVD_DITHER_SCREEN + 1, "line"), 1);
  for (const TVD_Screen &s : rgb.o.halftones) EXPECT_NE(s.matrix, nullptr);
  EXPECT_EQ(rgb.o.screens[0].spotkind, TVD_SPOT_LINE);

  OutputRecord ring(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_CMYK, 300);
  ASSERT_EQ(ring.init(TVD_DITHER_SCREEN, "RING"), 1);
  EXPECT_EQ(ring.o.halftones[1].spot, ssring);
  EXPECT_EQ(ring.o.screens[1].spotkind, TVD_SPOT_NAMED);
  EXPECT_STREQ(ring.o.screens[1].spotname, "Ring");
  EXPECT_EQ(ring.o.screens[1].namelength, 4);
}

TEST(PlateEdit, FirstSetRecordWinsForEachPart) {
  struct Case {
    const char *what;
    TVD_ScreenAttr setting, tile, fallback;
    TVD_SpotFunc spot;
    uint16_t frequency;
    int32_t angle;
  };
  const Case cases[] = {
      {"the caller's angle, the tile's frequency, the default's spot", setting(TVD_NOTSET, 30000),
       setting(8500, TVD_NOTSET), setting(6000, 45000, TVD_SPOT_LINE), ssline, 8500, 30000},
      {"nothing set keeps what was", kUnset, kUnset, kUnset, ssring, 1234, 777},
      {"named spot, case ignored", setting(TVD_NOTSET, TVD_NOTSET, TVD_SPOT_NAMED, "triangle"), kUnset,
       setting(6000, 0, TVD_SPOT_DOT), sstriangle, 6000, 0},
      {"unknown name is the Dot", setting(5000, 0, TVD_SPOT_NAMED, "Elliptic"), kUnset, kUnset, ssdot, 5000, 0},
  };
  for (const Case &c : cases) {
    TVD_SpotFunc spot = ssring;
    uint16_t frequency = 1234;
    int32_t angle = 777;
    get_spot_data_from_plateedit(&c.setting, &c.tile, &c.fallback, &spot, &frequency, &angle);
    EXPECT_EQ(spot, c.spot) << c.what;
    EXPECT_EQ(frequency, c.frequency) << c.what;
    EXPECT_EQ(angle, c.angle) << c.what;
  }
}

// A name that fills its 12 bytes without a zero is read within them.
TEST(PlateEdit, NameWithoutItsZeroReadWithinItsField) {
  TVD_ScreenAttr full = kUnset;
  full.spotkind = TVD_SPOT_NAMED;
  std::memcpy(full.spotname, "PropellerXYZ", TVD_SPOTNAME_SIZE);
  TVD_SpotFunc spot = nullptr;
  uint16_t frequency = 0;
  int32_t angle = 0;
  get_spot_data_from_plateedit(&full, &kUnset, &kUnset, &spot, &frequency, &angle);
  EXPECT_EQ(spot, ssdot);  // "PropellerX" is no function's name
}

TEST(SetupScreen, RebuildsOnlyTheScreensThatChange) {
  OutputRecord bitmap(TVD_OUTPUT_BITMAP, TVD_COLORSPACE_CMYK, 300);
  ASSERT_EQ(bitmap.init(TVD_DITHER_SCREEN), 1);
  for (TVD_ScreenAttr &request : bitmap.o.screenrequests) request = kUnset;
  const uint8_t *cyan = bitmap.o.halftones[0].matrix;
  const TVD_ScreenAttr settings[TVD_SCREENS] = {kUnset, setting(TVD_NOTSET, 0), kUnset,
                                                setting(TVD_NOTSET, TVD_NOTSET, TVD_SPOT_LINE)};
  setupscreen(&bitmap.o, settings);
  EXPECT_EQ(bitmap.o.halftones[0].matrix, cyan);
  EXPECT_EQ(bitmap.o.halftones[1].angle, 0);
  EXPECT_EQ(bitmap.o.halftones[1].cellwidth, 5);
  EXPECT_EQ(bitmap.o.halftones[3].spot, ssline);
  ASSERT_NE(bitmap.o.halftones[3].matrix, nullptr);

  // A raster printer keeps its screens.
  OutputRecord printer(TVD_OUTPUT_RASTERPRINTER, TVD_COLORSPACE_CMYK, 300);
  ASSERT_EQ(printer.init(TVD_DITHER_SCREEN), 1);
  setupscreen(&printer.o, settings);
  EXPECT_EQ(printer.o.halftones[1].angle, 75000);
}

// Separations start at the plate printed: magenta's setting screens cyan,
// and the walk ends at the fourth setting.
TEST(SetupScreen, SeparationsStartAtThePlateAndStopAtTheFourthSetting) {
  OutputRecord bitmap(TVD_OUTPUT_BITMAP, TVD_COLORSPACE_CMYK, 300);
  ASSERT_EQ(bitmap.init(TVD_DITHER_SCREEN), 1);
  for (TVD_ScreenAttr &request : bitmap.o.screenrequests) request = kUnset;
  bitmap.o.separation = 1;
  bitmap.o.colormode = 3;
  const TVD_ScreenAttr settings[TVD_SCREENS] = {kUnset, setting(TVD_NOTSET, 10000), kUnset, setting(TVD_NOTSET, 20000)};
  setupscreen(&bitmap.o, settings);
  EXPECT_EQ(bitmap.o.halftones[0].angle, 10000);
  EXPECT_EQ(bitmap.o.halftones[2].angle, 20000);
  EXPECT_EQ(bitmap.o.halftones[3].angle, 45000);
}
