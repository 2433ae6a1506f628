// Output transforms: what each call does to the transform, the scales and
// the angles, and what a PostScript driver is sent; a mirrored tile's
// angles; points mapped both ways; the screen's scroll.
#include <array>
#include <functional>
#include <vector>

#include "TalvenorDisp_testing.h"
#include "TalvenorOS_testing.h"
#include "output_fixture.h"

namespace {

const std::string kFixed = " 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1";

class TransformTest : public OutputTest {
 protected:
  TVD_Output *openPostScriptTile() {
    choosePrinter(TVD_DRIVER_POSTSCRIPT, "PostScript");
    answer(postscript, {{DRVTAG_OwnFile, 1}});
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
    if (o) TVD_BeginTileOutput(o, TAG_END);
    return o;
  }

  static std::pair<int32_t, int32_t> device(TVD_Output *o, COORD x, COORD y) {
    int32_t point[2] = {};
    TVD_ApplyTM2D(o, point, x, y);
    return {point[0], point[1]};
  }
};

// One after the other on a PostScript output at 1,828,800 dpi, where device
// and document units are one: the scale and angle the output keeps, where
// the document point (10,000, 0) lands, and the lines the driver logs.
TEST_F(TransformTest, EachChangeIsMadeAndSentAsGiven) {
  const std::filesystem::path log = logJob(postscript, "transforms.log");
  TVD_Output *o = openPostScriptTile();
  ASSERT_NE(o, nullptr);
  takeLog(log);
  const struct {
    const char *name;
    std::function<int32_t(TVD_Output *)> change;
    int32_t scalex, rotatex;
    std::pair<int32_t, int32_t> point;
    std::vector<std::string> sent;
  } steps[] = {
      {"no turn", [](TVD_Output *out) { return TVD_Rotate(out, 0, 0); }, 1000000, 0, {10000, 0}, {}},
      {"a quarter turn",
       [](TVD_Output *out) { return TVD_Rotate(out, 90000, 90000); },
       1000000,
       90000,
       {0, -10000},
       {"RotateTM" + kFixed + " 0x8000005C=(90000,90000)"}},
      {"half size",
       [](TVD_Output *out) { return TVD_Scale(out, 500, 500); },
       500000,
       90000,
       {0, -5000},
       {"ScaleTM" + kFixed + " 0x8000005A=(500,500)"}},
      {"100 %", [](TVD_Output *out) { return TVD_Scale(out, 1000, 1000); }, 500000, 90000, {0, -5000}, {}},
      {"double, in millionths",
       [](TVD_Output *out) { return TVD_LScale(out, 2000000, 2000000); },
       1000000,
       90000,
       {0, -10000},
       {"ScaleTM" + kFixed + " 0x8000005A=(2000,2000) 0x800000C8=(2000000,2000000)"}},
      {"100 % in millionths",
       [](TVD_Output *out) { return TVD_LScale(out, 1000000, 1000000); },
       1000000,
       90000,
       {0, -10000},
       {}},
      {"about a point at 100 %: a move by target minus centre",
       [](TVD_Output *out) { return TVD_ScaleAbout(out, 1000, 1000, 10, 20, 110, 220); },
       1000000,
       90000,
       {200, -10100},
       {"ScaleTM" + kFixed + " 0x8000005A=(1000,1000) 0x8000005B=(10,20) 0x8000004A=(110,220)"}},
      {"no move", [](TVD_Output *out) { return TVD_Translate(out, 0, 0); }, 1000000, 90000, {200, -10100}, {}},
      {"a move",
       [](TVD_Output *out) { return TVD_Translate(out, 100, -200); },
       1000000,
       90000,
       {0, -10200},
       {"TranslateTM" + kFixed + " 0x8000005B=(100,-200)"}},
      {"a centre alone",
       [](TVD_Output *out) { return TVD_RotateAbout(out, 0, 0, 5, 6); },
       1000000,
       90000,
       {0, -10200},
       {"RotateTM" + kFixed + " 0x8000005C=(0,0) 0x8000005B=(5,6)"}},
      {"nothing at all",
       [](TVD_Output *out) { return TVD_RotateAbout(out, 0, 0, 0, 0); },
       1000000,
       90000,
       {0, -10200},
       {}},
      {"below a thousandth",
       [](TVD_Output *out) { return TVD_LScale(out, 1500, 1500); },
       1500,
       90000,
       {0, -215},
       {"ScaleTM" + kFixed + " 0x8000005A=(1,1) 0x800000C8=(1500,1500)"}},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.change(o), 1);
    EXPECT_EQ(o->scalex, step.scalex);
    EXPECT_EQ(o->scaley, step.scalex);
    EXPECT_EQ(o->rotatex, step.rotatex);
    EXPECT_EQ(device(o, 10000, 0), step.point);
    EXPECT_EQ(takeLog(log), step.sent);
  }
  // A gathering pass changes the transform but sends nothing.
  TVD_SetOutputAttr(o, OUTATTR_Disabled, 1, TAG_END);
  EXPECT_EQ(TVD_Translate(o, 100000, 200000), 1);
  EXPECT_EQ(device(o, 10000, 0), std::make_pair(300, -365));
  EXPECT_TRUE(takeLog(log).empty());
}

// On a mirrored raster tile a turn lowers the angles the output keeps, while
// the transform turns as asked; a raster driver is sent nothing.
TEST_F(TransformTest, AMirroredTileTurnsItsAnglesTheOtherWay) {
  answerRaster(TVD_COLORSPACE_RGB, 72, 1828800 * 2, 1, 1828800 * 2);
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, BRKTAG_Mirror, 1, BRKTAG_Right, 1828800, BRKTAG_Bottom, 1828800, TAG_END), 1);
  EXPECT_EQ(o->rotatex, 0);
  EXPECT_EQ(o->rotatey, 180000);
  TM2D expected = *o->transform;
  TV_RotateTM2D(&expected, 30000, 1000, 30000, 1000, 0, 0);
  const int32_t calls = raster->callCount;
  EXPECT_EQ(TVD_Rotate(o, 30000, 30000), 1);
  EXPECT_EQ(o->rotatex, -30000);
  EXPECT_EQ(o->rotatey, 150000);
  EXPECT_TRUE(TV_IsEqualTM2D(o->transform, &expected));
  EXPECT_EQ(raster->callCount, calls);
}

TEST_F(TransformTest, PointsMapToTheDeviceAndBack) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 300, TAG_END);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  TVD_Rotate(o, 30000, 30000);
  TVD_Translate(o, 1828800, 0);
  int32_t there[2] = {}, back[2] = {};
  TVD_ApplyTM2D(o, there, 914400, 457200);
  TVD_ApplyITM2D(o, back, there[0], there[1]);
  EXPECT_NEAR(back[0], 914400, 6096);  // within the pixel the device point rounds to
  EXPECT_NEAR(back[1], 457200, 6096);
  TVD_ApplyTM2D(nullptr, there, 0, 0);
  TVD_ApplyTM2D(o, nullptr, 0, 0);
  EXPECT_EQ(TVD_Rotate(nullptr, 1, 1), 0);
  EXPECT_EQ(TVD_ScrollOutput(nullptr, 1, 1), 0);
}

// The picture moves by whole pixels; the band it leaves keeps its pixels,
// and a move of the whole width or height does nothing. The kept raster
// turns as a ring, so the picture is read through the ring's origin.
TEST_F(TransformTest, AScreenScrollMovesThePicture) {
  WindowHandle *window = nullptr;
  openWindow(window);
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
  ASSERT_NE(o, nullptr);
  constexpr int kWidth = 400, kHeight = 300;
  using Pixel = std::array<uint8_t, 3>;
  const auto pixel = [](int x, int y) { return Pixel{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; };
  // The picture's pixel (x, y) in the raster.
  const auto at = [&o](int x, int y) {
    int32_t ox = 0, oy = 0;
    TVD_TestScreenTileOrigin(o, &ox, &oy);
    const zz_raster &r = *o->tileraster;
    return r.data + (y + oy) % r.height * r.rowbytes + (x + ox) % r.width * 3;
  };
  // The same moves made in place on a plain copy of the picture.
  std::vector<Pixel> model;
  const auto moveModel = [&](int dx, int dy) {
    if (std::abs(dx) >= kWidth || std::abs(dy) >= kHeight) return;
    const std::vector<Pixel> before = model;
    for (int y = std::max(0, dy); y < kHeight + std::min(0, dy); ++y)
      for (int x = std::max(0, dx); x < kWidth + std::min(0, dx); ++x)
        model[size_t(y * kWidth + x)] = before[size_t((y - dy) * kWidth + x - dx)];
  };
  const auto freshPicture = [&] {
    zz_raster_free(o->tileraster);
    o->tileraster = zz_raster_new(app, TVD_RASTER_RGB, 0, kWidth, kHeight);
    model.clear();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        std::ranges::copy(pixel(x, y), at(x, y));
        model.push_back(pixel(x, y));
      }
  };
  const auto wrongPixels = [&] {
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Pixel &want = model[size_t(y * kWidth + x)];
        wrong += !std::equal(want.begin(), want.end(), at(x, y));
      }
    return wrong;
  };
  struct Move {
    int32_t dx, dy;
  };
  const auto trace = [](const Move &m) { return testing::Message() << m.dx << ", " << m.dy; };
  // Each alone on a fresh picture: along each axis, both, and the whole
  // width or height.
  for (const Move m : {Move{0, 10}, Move{0, -10}, Move{7, 0}, Move{-7, 0}, Move{3, -4}, Move{400, 0}, Move{0, 300},
                       Move{-400, 0}, Move{0, 0}}) {
    SCOPED_TRACE(trace(m));
    freshPicture();
    EXPECT_EQ(TVD_ScrollOutput(o, m.dx, m.dy), 1);
    moveModel(m.dx, m.dy);
    EXPECT_EQ(wrongPixels(), 0);
  }
  // In a row on one picture, so that the ring's origin runs across its
  // edges: single pixels, diagonals, nearly the whole side, and more than
  // the raster.
  freshPicture();
  for (const Move m :
       {Move{1, 0}, Move{0, 1}, Move{-1, -1}, Move{-1, -1}, Move{250, -120}, Move{-399, 299}, Move{399, -299},
        Move{30, 0}, Move{0, -45}, Move{401, 0}, Move{0, -300}, Move{-200, 150}, Move{1, 1}}) {
    SCOPED_TRACE(trace(m));
    EXPECT_EQ(TVD_ScrollOutput(o, m.dx, m.dy), 1);
    moveModel(m.dx, m.dy);
    EXPECT_EQ(wrongPixels(), 0);
  }
  int32_t ox = 0, oy = 0;
  TVD_TestScreenTileOrigin(o, &ox, &oy);
  EXPECT_TRUE(ox || oy) << "the moves turned the ring";
  // On a new output, short of memory for a larger band than any before:
  // the ring is turned back in place and the picture moved in place.
  o = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
  ASSERT_NE(o, nullptr);
  freshPicture();
  for (const Move m : {Move{1, 1}, Move{-3, 0}, Move{0, 100}, Move{-150, -2}}) {
    SCOPED_TRACE(trace(m));
    if (m.dy == 100) OS_TestFailAllocationsAfter(0);
    EXPECT_EQ(TVD_ScrollOutput(o, m.dx, m.dy), 1);
    OS_TestFailAllocationsAfter(-1);
    moveModel(m.dx, m.dy);
    EXPECT_EQ(wrongPixels(), 0);
  }
  // Only screens scroll.
  TVD_Output *special = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  EXPECT_EQ(TVD_ScrollOutput(special, 0, 10), 1);
}

}  // namespace
