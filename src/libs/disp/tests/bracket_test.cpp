// Output brackets and the commands they send: a PostScript job of two pages
// walked twice (gathering, then printing) and logged by the test driver, a
// PDF job logged by the tests' callback and a raster printer's job, each
// against its golden log; a raster page assembled from its strips; the
// orientation and centring of tiles; the transform stack; and what brackets
// out of order, refusing drivers and overlong tag lists come to.
#include <array>

#include "TalvenorOS_testing.h"
#include "output_fixture.h"

namespace {

constexpr COORD kInch = 1828800;
constexpr COORD kPixel = kInch / 300;  // at the raster printer's 300 dpi
constexpr COORD kA4Width = 11906000, kA4Height = 16838000;

class BracketTest : public OutputTest {
 protected:
  // A PostScript printer with A4 paper that writes its own file.
  TVD_Output *openPostScript() {
    choosePrinter(TVD_DRIVER_POSTSCRIPT, "PostScript");
    answer(postscript, {{DRVTAG_OwnFile, 1}, {DRVTAG_PaperWidth, kA4Width}, {DRVTAG_PaperHeight, kA4Height}});
    return TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Copies, 2, TAG_END);
  }

  // A raster printer in RGB at 300 dpi whose page is 4 by 5.5 inches: 1,200
  // by 1,650 pixels in strips of 600 rows.
  TVD_Output *openRaster(uint16_t landscape = 0) {
    answerRaster(TVD_COLORSPACE_RGB, 300, kInch * 11 / 2, 1, kInch * 4);
    raster->answers[raster->answerCount++] = {DRVTAG_Landscape, landscape};
    return TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
  }

  TVD_Output *openPDF(std::vector<std::string> &log) {
    return TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, logPDF, OUTATTR_PDFUserData, &log, TAG_END);
  }

  static uint32_t depth(TVD_Output *o) { return TV_GetStackCount(o->transformstack); }
};

// ------------------------------------------------------------ the golden jobs

// The end of a page on a tile of one strip.
void endPageAndTile(TVD_Output *o) {
  EXPECT_EQ(TVD_EndPageOutput(o), 1);
  int16_t more = 1;
  EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
  EXPECT_EQ(more, 0);
  EXPECT_EQ(TVD_EndTileOutput(o), 1);
}

// Two pages, each on a tile of its own, with an object holding a sub-object.
void walkTwoPages(TVD_Output *o, int16_t gathering) {
  for (const auto &[name, pagex] : {std::pair<const char *, COORD>{"Cover", 0}, {"Contents", 91440}}) {
    EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, gathering, BRKTAG_Right, kA4Width, BRKTAG_Bottom, kA4Height,
                                  BRKTAG_ScaleX, 1000, BRKTAG_ScaleY, 1000, BRKTAG_ColorMode, 1, TAG_END),
              1);
    EXPECT_EQ(TVD_BeginStripOutput(o), 1);
    EXPECT_EQ(TVD_BeginPageOutput(o, BRKTAG_PageX, pagex, BRKTAG_Title, name, TAG_END), 1);
    EXPECT_EQ(TVD_BeginObjectOutput(o), 1);
    EXPECT_EQ(TVD_Translate(o, 914400, 1828800), 1);
    EXPECT_EQ(TVD_BeginSubObjectOutput(o), 1);
    EXPECT_EQ(TVD_Rotate(o, 90000, 90000), 1);
    EXPECT_EQ(TVD_EndSubObjectOutput(o), 1);
    EXPECT_EQ(TVD_EndObjectOutput(o), 1);
    endPageAndTile(o);
  }
}

// The print job's two walks on one output: the gathering pass counts the
// tiles and sends nothing; the printing pass sends the page list with the
// document, the caller's tags under the driver's names (the gathering tag
// is not among them), sub-objects as objects to a driver without them, and
// the document's end with the fixed pairs alone.
TEST_F(BracketTest, APostScriptJobIsGatheredAndThenSentToTheDriver) {
  const std::filesystem::path log = logJob(postscript, "postscript.log");
  TVD_Output *o = openPostScript();
  ASSERT_NE(o, nullptr);
  const std::vector<uint8_t> title = countedText(app, "Annual report"), person = countedText(app, "Ada");
  for (int16_t gathering : {1, 0}) {
    TVD_SetOutputAttr(o, OUTATTR_Disabled, gathering, TAG_END);
    EXPECT_EQ(
        TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), BRKTAG_For, person.data(), BRKTAG_Copies, 2, TAG_END),
        1);
    walkTwoPages(o, gathering);
    EXPECT_EQ(TVD_EndDocumentOutput(o), 1);
    EXPECT_EQ(depth(o), 0u);
  }
  EXPECT_STREQ(o->jobtitle, "Annual report");
  EXPECT_EQ(TV_CountNodes(o->pages), 2);
  TVD_CloseOutput(o);
  expectGolden("postscript_job.txt", takeLog(log));
}

// The callback hears of pages from their beginning, of objects without a
// tag list, and of every transform change; of documents, tiles, strips and
// page ends nothing.
TEST_F(BracketTest, APDFJobReachesTheCallbackFromThePageOn) {
  std::vector<std::string> log;
  TVD_Output *o = openPDF(log);
  ASSERT_NE(o, nullptr);
  const std::vector<uint8_t> title = countedText(app, "Export");
  for (int16_t gathering : {1, 0}) {
    TVD_SetOutputAttr(o, OUTATTR_Disabled, gathering, TAG_END);
    EXPECT_EQ(TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), TAG_END), 1);
    EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, gathering, BRKTAG_Right, kA4Width, TAG_END), 1);
    EXPECT_EQ(TVD_BeginStripOutput(o), 1);
    EXPECT_EQ(TVD_BeginPageOutput(o, BRKTAG_PageX, 10, BRKTAG_Title, "One", BRKTAG_Left, 5, TAG_END), 1);
    EXPECT_EQ(TVD_BeginObjectOutput(o), 1);
    EXPECT_EQ(TVD_Rotate(o, 30000, 30000), 1);
    EXPECT_EQ(TVD_BeginSubObjectOutput(o), 1);
    EXPECT_EQ(TVD_LScale(o, 1500, 1500), 1);
    EXPECT_EQ(TVD_EndSubObjectOutput(o), 1);
    EXPECT_EQ(TVD_ScaleAbout(o, 1000, 1000, 1, 2, 3, 4), 1);
    EXPECT_EQ(TVD_EndObjectOutput(o), 1);
    endPageAndTile(o);
    EXPECT_EQ(TVD_EndDocumentOutput(o), 1);
    if (gathering) {
      EXPECT_TRUE(log.empty());
    }
  }
  TVD_CloseOutput(o);
  expectGolden("pdf_job.txt", log);
}

// ----------------------------------------------------- the raster printer

// Content that crosses the strips' borders at rows 600 and 1,200: a red
// triangle and a blue curved shape, with the device offsets of the driver.
void paintRasterPage(TVD_Output *o) {
  const auto path = [o](std::initializer_list<std::pair<double, double>> points, bool curve) {
    TVD_Newpath(o);
    auto at = points.begin();
    TVD_Moveto(o, COORD(at->first * kInch), COORD(at->second * kInch));
    if (curve) {
      TVD_Curveto(o, COORD(at[1].first * kInch), COORD(at[1].second * kInch), COORD(at[2].first * kInch),
                  COORD(at[2].second * kInch), COORD(at[3].first * kInch), COORD(at[3].second * kInch));
      at += 3;
    }
    for (++at; at != points.end(); ++at) TVD_Lineto(o, COORD(at->first * kInch), COORD(at->second * kInch));
    TVD_Closepath(o);
    zz_raster_renderpath(o, o->devicepath, 0, zz_fill, o);
  };
  get_pen_from_8bit_rgb(o, 200, 30, 30, &o->pen);
  path({{0.25, 0.5}, {3.75, 2.0}, {1.0, 5.25}}, false);
  get_pen_from_8bit_rgb(o, 20, 40, 220, &o->pen);
  path({{0.5, 3.5}, {1.5, 2.9}, {3.5, 4.6}, {3.6, 3.9}, {2.0, 4.4}}, true);
}

// One page on one tile; the more flags that each strip's end gave.
std::vector<int16_t> printRasterPage(TVD_Output *o) {
  std::vector<int16_t> mores;
  EXPECT_EQ(TVD_BeginDocumentOutput(o, TAG_END), 1);
  EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Right, kInch * 4, BRKTAG_Bottom, kInch * 11 / 2, BRKTAG_Marks, 1,
                                BRKTAG_Title, "Proof", TAG_END),
            1);
  for (int16_t more = 1; more && mores.size() < 10;) {
    EXPECT_EQ(TVD_BeginStripOutput(o), 1);
    EXPECT_EQ(TVD_BeginPageOutput(o, TAG_END), 1);
    paintRasterPage(o);
    EXPECT_EQ(TVD_EndPageOutput(o), 1);
    EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
    mores.push_back(more);
  }
  EXPECT_EQ(TVD_EndTileOutput(o), 1);
  EXPECT_EQ(TVD_EndDocumentOutput(o), 1);
  return mores;
}

std::string fileBytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The driver reads each strip's rows from the tile raster; the page it
// assembles from three strips is the page rendered in one piece. The driver
// offers no document, page or object commands and hears of none.
TEST_F(BracketTest, ARasterPrinterRendersItsPageStripByStrip) {
  const std::filesystem::path log = logJob(raster, "raster.log");
  const std::filesystem::path strips = jobs / "strips.ppm", whole = jobs / "whole.ppm";
  TV_strncpy(raster->picture, strips.c_str(), TESTPRINTER_PATH - 1);
  TVD_Output *o = openRaster();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->stripheight, 600);
  ASSERT_EQ(o->pixelheight, 1650);
  EXPECT_EQ(printRasterPage(o), (std::vector<int16_t>{1, 1, 0}));
  TVD_CloseOutput(o);
  expectGolden("raster_job.txt", takeLog(log));

  reset();
  TV_strncpy(raster->picture, whole.c_str(), TESTPRINTER_PATH - 1);
  o = openRaster();
  ASSERT_NE(o, nullptr);
  o->stripheight = o->pixelheight;  // the whole page in one strip
  EXPECT_EQ(printRasterPage(o), (std::vector<int16_t>{0}));
  TVD_CloseOutput(o);

  const std::string assembled = fileBytes(strips), reference = fileBytes(whole);
  const std::string header = "P6\n1200 1650\n255\n";
  ASSERT_EQ(reference.size(), header.size() + 1200 * 1650 * 3);
  EXPECT_EQ(reference.compare(0, header.size(), header), 0);
  EXPECT_NE(reference.find("\xC8\x1E\x1E"), std::string::npos) << "the red triangle is on the page";
  EXPECT_NE(reference.find("\x14\x28\xDC"), std::string::npos) << "the blue shape is on the page";
  EXPECT_TRUE(assembled == reference) << "the page assembled from strips differs";
}

// ------------------------------------------------------ orientation, centring

// The raster printer's page is 4 by 5.5 inches (1,200 by 1,650 pixels).
TEST_F(BracketTest, ATileTurnsOnlyWhenTurningCutsOffLess) {
  const struct {
    const char *name;
    uint16_t landscape;
    double width, height;  // inches
    int16_t orientation;
  } cases[] = {
      {"fits upright", 0, 2, 3, 0},
      {"fits upright, landscape paper", 1, 2, 3, 1},
      {"wide: turning cuts off nothing", 0, 5, 3, 1},
      {"wide on landscape paper", 1, 5, 3, 0},
      {"wide and tall: equal losses", 0, 5.7, 5.5, 0},
      {"equal losses, landscape paper", 1, 5.7, 5.5, 1},
      {"right below left: no extent", 0, -5, 3, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    TVD_Output *o = openRaster(c.landscape);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Left, kInch, BRKTAG_Right, kInch + COORD(c.width * kInch), BRKTAG_Bottom,
                                  COORD(c.height * kInch), TAG_END),
              1);
    EXPECT_EQ(o->orientation, c.orientation);
    EXPECT_EQ(o->rotatex, c.orientation ? 90000 : 0);
    TVD_CloseOutput(o);
  }
}

// A smaller extent lies in the middle of the device raster, the offset
// rounded down: where the tile's corner lands on the device.
TEST_F(BracketTest, ASmallerTileIsCentredOnTheDevicePage) {
  const struct {
    const char *name;
    int32_t width, height;  // pixels
    int32_t x, y;
  } cases[] = {
      {"smaller both ways, odd difference", 601, 900, 299, 375},
      {"as wide as the page", 1200, 900, 0, 375},
      {"the page itself: the device offsets stand", 1200, 1650, -30, -40},
      {"larger both ways", 1300, 1700, -30, -40},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    TVD_Output *o = openRaster();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Right, c.width * kPixel, BRKTAG_Bottom, c.height * kPixel, TAG_END), 1);
    EXPECT_EQ(o->orientation, 0);
    int32_t corner[2] = {};
    TVD_ApplyTM2D(o, corner, 0, 0);
    EXPECT_EQ(corner[0], c.x);
    EXPECT_EQ(corner[1], c.y);
    TVD_CloseOutput(o);
  }
}

// ------------------------------------------------------------------- tiles

// Every tile starts from the defaults; a bitmap output takes the plates'
// screens that are flagged, and a name of 63 bytes whole but no more.
TEST_F(BracketTest, TileTagsSetTheJobAndTheNextTileStartsAfresh) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(), TAG_END);
  ASSERT_NE(o, nullptr);
  const TVD_ScreenRequest screens[TVD_SCREENS] = {{1, 0, 8500, 7}, {0, 1, 9, 15000}, {0, 0, 1, 1}, {1, 1, 6000, 0}};
  const std::string name63(63, 'P'), name80(80, 'Q');
  EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_ScaleX, 500, BRKTAG_ScaleY, 2000, BRKTAG_Marks, 1, BRKTAG_Mirror, 1,
                                BRKTAG_Negative, 1, BRKTAG_MarkOffset, 5, BRKTAG_MarkLength, 6, BRKTAG_ColorMode,
                                TVD_COLORMODE_SPOT, BRKTAG_Knockout, 1, BRKTAG_PlateName, name63.c_str(),
                                BRKTAG_Separation, TVD_SEPARATION_BYNAME, BRKTAG_Screens, screens, TAG_END),
            1);
  EXPECT_EQ(o->scalex, 500000);
  EXPECT_EQ(o->tilescalex, 500000);
  EXPECT_EQ(o->scaley, 2000000);
  EXPECT_EQ(o->marks + o->mirror + o->negative + o->knockout, 4);
  EXPECT_EQ(o->markoffset, 5);
  EXPECT_EQ(o->marklength, 6);
  EXPECT_EQ(o->colormode, TVD_COLORMODE_SPOT);
  EXPECT_EQ(o->separation, TVD_SEPARATION_BYNAME);
  EXPECT_EQ(std::string(o->platename), name63);
  const std::pair<int32_t, int32_t> requested[TVD_SCREENS] = {
      {8500, TVD_NOTSET}, {TVD_NOTSET, 15000}, {TVD_NOTSET, TVD_NOTSET}, {6000, 0}};
  for (int i = 0; i < TVD_SCREENS; ++i)
    EXPECT_EQ(std::make_pair(o->screenrequests[i].frequency, o->screenrequests[i].angle), requested[i]) << i;
  EXPECT_EQ(TVD_EndTileOutput(o), 1);

  EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_PlateName, name80.c_str(), TAG_END), 1);
  EXPECT_EQ(std::string(o->platename), name80.substr(0, 63));
  EXPECT_EQ(o->scalex, 1000000);
  EXPECT_EQ(o->marks + o->mirror + o->negative + o->knockout + o->separation, 0);
  EXPECT_EQ(o->markoffset, 127000);
  EXPECT_EQ(o->marklength, 508000);
  EXPECT_EQ(o->colormode, TVD_COLORMODE_COLOR);
  EXPECT_EQ(o->screenrequests[0].frequency, TVD_NOTSET);
  EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_PlateName, "", TAG_END), 1);
  EXPECT_STREQ(o->platename, "");
}

// The tile raster is the bitmap's size, kept while that stays, white at each
// strip (clear where the bitmap has alpha), and written into the bitmap at
// the tile's end. A gathering tile makes no raster and writes nothing.
TEST_F(BracketTest, ABitmapOutputRendersIntoItsTileRasterAndWritesItOut) {
  TVD_Bitmap *target = targetBitmap();
  ASSERT_NE(target, nullptr);
  const uint8_t marked[3] = {1, 2, 3};
  ASSERT_EQ(TVD_FillBitmapRectA(target, 0, 0, 100, 50, marked), 1);
  auto pixelOf = [&](uint16_t x, uint16_t y) {
    std::array<uint8_t, 3> p{};
    EXPECT_EQ(TVD_ReadBitmapPixelA(target, x, y, p.data()), 1);
    return p;
  };
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, TAG_END);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, 1, TAG_END), 1);
  EXPECT_EQ(o->tileraster, nullptr);
  EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_RasterFresh), 0u);
  EXPECT_EQ(TVD_EndTileOutput(o), 1);
  EXPECT_EQ(pixelOf(0, 0), (std::array<uint8_t, 3>{1, 2, 3}));

  EXPECT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, 0, TAG_END), 1);
  zz_raster *made = o->tileraster;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_RasterFresh), 1u);
  EXPECT_EQ(std::make_tuple(made->kind, made->width, made->height), std::make_tuple(uint16_t(TVD_RASTER_RGB), 100, 50));
  EXPECT_EQ(TVD_BeginStripOutput(o), 1);
  EXPECT_EQ(made->data[0], 255);
  made->data[made->rowbytes * 49 + 99 * 3] = 7;
  EXPECT_EQ(TVD_EndTileOutput(o), 1);
  EXPECT_EQ(pixelOf(99, 49), (std::array<uint8_t, 3>{7, 255, 255}));
  EXPECT_EQ(pixelOf(0, 0), (std::array<uint8_t, 3>{255, 255, 255}));

  EXPECT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  EXPECT_EQ(o->tileraster, made);
  EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_RasterFresh), 0u);
  TVD_CloseOutput(o);

  o = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(TVD_BITMAP_RGB, 1), TAG_END);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  ASSERT_NE(o->tileraster, nullptr);
  EXPECT_EQ(o->tileraster->alpha, 1);
  std::memset(o->tileraster->data, 0x55, size_t(o->tileraster->rowbytes) * o->tileraster->height);
  EXPECT_EQ(TVD_BeginStripOutput(o), 1);
  EXPECT_EQ(o->tileraster->data[0], 0) << "clear";
}

// ---------------------------------------------------------- transform stack

// Pages, objects and sub-objects save the transform, the scales and the
// angles; their ends restore them in order.
TEST_F(BracketTest, BracketsThatPushRestoreWhatTheySaved) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 72, TAG_END);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  const TM2D tile = *o->transform;
  ASSERT_EQ(TVD_BeginPageOutput(o, BRKTAG_PageX, 1828800, BRKTAG_PageY, 914400, TAG_END), 1);
  int32_t corner[2] = {};
  TVD_ApplyTM2D(o, corner, 0, 0);
  EXPECT_EQ(corner[0], 72);
  EXPECT_EQ(corner[1], 36);
  EXPECT_TRUE(TV_IsEqualTM2D(o->basetransform, o->transform));
  const TM2D page = *o->transform;
  ASSERT_EQ(TVD_BeginObjectOutput(o), 1);
  TVD_Rotate(o, 45000, 45000);
  TVD_Scale(o, 2000, 2000);
  ASSERT_EQ(TVD_BeginSubObjectOutput(o), 1);
  TVD_LScale(o, 250000, 250000);
  EXPECT_EQ(o->scalex, 500000);
  EXPECT_EQ(depth(o), 3u);
  EXPECT_EQ(TVD_EndSubObjectOutput(o), 1);
  EXPECT_EQ(o->scalex, 2000000);
  EXPECT_EQ(o->rotatex, 45000);
  EXPECT_EQ(TVD_EndObjectOutput(o), 1);
  EXPECT_TRUE(TV_IsEqualTM2D(o->transform, &page));
  EXPECT_EQ(o->scalex, 1000000);
  EXPECT_EQ(o->rotatex, 0);
  EXPECT_EQ(TVD_EndPageOutput(o), 1);
  EXPECT_TRUE(TV_IsEqualTM2D(o->transform, &tile));
  EXPECT_EQ(depth(o), 0u);
  // An end without its beginning finds nothing to restore.
  for (auto end : {TVD_EndPageOutput, TVD_EndThumbnailOutput, TVD_EndObjectOutput, TVD_EndSubObjectOutput})
    EXPECT_EQ(end(o), 1);
  EXPECT_TRUE(TV_IsEqualTM2D(o->transform, &tile));
}

// Brackets left open are given up by the next tile and by closing, their
// saved transforms freed (the sanitizer's leak check would see them).
TEST_F(BracketTest, BracketsLeftOpenAreGivenUpByTheNextTile) {
  TVD_Output *o = openPostScript();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(TVD_BeginPageOutput(o, BRKTAG_PageX, 100 * i, TAG_END), 1);
  ASSERT_EQ(TVD_BeginObjectOutput(o), 1);
  EXPECT_EQ(depth(o), 4u);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  EXPECT_EQ(depth(o), 0u);
  ASSERT_EQ(TVD_BeginThumbnailOutput(o, BRKTAG_Title, "left open", TAG_END), 1);
  ASSERT_EQ(TVD_BeginSubObjectOutput(o), 1);
  TVD_CloseOutput(o);
  EXPECT_EQ(postscript->openJobs, 0);
}

// A Begin the driver refuses gives back what it saved and answers 0; an End
// the driver refuses still restores, and passes the 0 on. The output goes
// on to the next page.
TEST_F(BracketTest, ARefusedCommandFailsItsBracket) {
  TVD_Output *o = openPostScript();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  const TM2D tile = *o->transform;
  const struct {
    uint32_t command;
    int32_t (*bracket)(TVD_Output *);
  } begins[] = {
      {TVD_CMD_BEGINPAGE, [](TVD_Output *out) { return TVD_BeginPageOutput(out, BRKTAG_PageX, 500, TAG_END); }},
      {TVD_CMD_BEGINTHUMBNAIL, [](TVD_Output *out) { return TVD_BeginThumbnailOutput(out, BRKTAG_Left, 9, TAG_END); }},
      {TVD_CMD_BEGINOBJECT, TVD_BeginObjectOutput},
      {TVD_CMD_BEGINOBJECT, TVD_BeginSubObjectOutput},  // sent as an object
  };
  for (const auto &b : begins) {
    postscript->refuse = b.command;
    EXPECT_EQ(b.bracket(o), 0) << joblog::commandName(b.command);
    EXPECT_EQ(depth(o), 0u);
    EXPECT_TRUE(TV_IsEqualTM2D(o->transform, &tile));
  }
  postscript->refuse = TVD_CMD_ENDPAGE;
  ASSERT_EQ(TVD_BeginPageOutput(o, BRKTAG_PageX, 500, TAG_END), 1);
  EXPECT_EQ(TVD_EndPageOutput(o), 0);
  EXPECT_EQ(depth(o), 0u);
  postscript->refuse = TVD_CMD_BEGINDOCUMENT;
  EXPECT_EQ(TVD_BeginDocumentOutput(o, TAG_END), 0);
  postscript->refuse = TVD_CMD_ENDTILE;
  EXPECT_EQ(TVD_EndTileOutput(o), 0);
  postscript->refuse = TVD_CMD_ROTATETM;
  EXPECT_EQ(TVD_Rotate(o, 1000, 1000), 0);
  postscript->refuse = 0;
  EXPECT_EQ(TVD_BeginPageOutput(o, TAG_END), 1);
  EXPECT_EQ(TVD_EndPageOutput(o), 1);
  TVD_CloseOutput(o);
}

// A clone or a push that memory refuses fails the bracket and leaves nothing
// behind: the sanitizer's leak check would see a clone left over.
TEST_F(BracketTest, ABracketThatCannotSaveTheTransformFails) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TVD_BeginObjectOutput(o), 0);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(depth(o), 0u);
  uint32_t pushed = 0;
  bool refused = false;
  while (!refused && pushed < 1000) {
    OS_TestFailAllocationsAfter(1);  // the clone, not the stack's growth
    refused = !TVD_BeginPageOutput(o, TAG_END);
    OS_TestFailAllocationsAfter(-1);
    pushed += refused ? 0 : 1;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(depth(o), pushed);
  while (depth(o)) TVD_EndPageOutput(o);
  EXPECT_EQ(TVD_BeginPageOutput(o, TAG_END), 1);
}

// A scale of 0 leaves a transform that maps everything to one point and a
// tile of no extent: the brackets go on and nothing breaks.
TEST_F(BracketTest, AScaleOfZeroGoesThrough) {
  const std::filesystem::path log = logJob(postscript, "zero.log");
  TVD_Output *o = openRaster();
  TVD_Output *ps = openPostScript();
  ASSERT_NE(o, nullptr);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(
      TVD_BeginTileOutput(o, BRKTAG_ScaleX, 0, BRKTAG_ScaleY, 0, BRKTAG_Right, kInch, BRKTAG_Bottom, kInch, TAG_END),
      1);
  EXPECT_EQ(o->scalex, 0);
  EXPECT_EQ(o->orientation, 0);
  int16_t more = 0;
  EXPECT_EQ(TVD_BeginStripOutput(o), 1);
  EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
  EXPECT_EQ(more, 1);
  int32_t back[2] = {};
  TVD_ApplyITM2D(o, back, 7, 8);
  EXPECT_EQ(back[0], 7);  // a transform that cannot be inverted gives the point back
  EXPECT_EQ(TVD_EndTileOutput(o), 1);
  EXPECT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  EXPECT_EQ(o->scalex, 1000000);

  ASSERT_EQ(TVD_BeginTileOutput(ps, TAG_END), 1);
  takeLog(log);
  EXPECT_EQ(TVD_Scale(ps, 0, 0), 1);
  EXPECT_EQ(ps->scalex, 0);
  EXPECT_EQ(TVD_LScale(ps, 0, 0), 1);
  EXPECT_EQ(takeLog(log).size(), 2u);
}

// A sub-object on a driver with neither sub-objects nor objects sends
// nothing but still saves and restores.
TEST_F(BracketTest, SubObjectsWithoutObjectsSendNothing) {
  TVD_Output *o = openPostScript();
  ASSERT_NE(o, nullptr);
  o->driveroffers[8] = o->driveroffers[9] = 0;  // BeginObject, EndObject
  const std::filesystem::path log = logJob(postscript, "objects.log");
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  takeLog(log);
  EXPECT_EQ(TVD_BeginSubObjectOutput(o), 1);
  EXPECT_EQ(depth(o), 1u);
  EXPECT_EQ(TVD_EndSubObjectOutput(o), 1);
  EXPECT_EQ(depth(o), 0u);
  EXPECT_TRUE(takeLog(log).empty());
  TVD_CloseOutput(o);
}

// ------------------------------------------------------- thumbnails, titles

TEST_F(BracketTest, AThumbnailKeepsItsLabelAndMovesIntoItsCell) {
  const std::filesystem::path log = logJob(postscript, "thumbnail.log");
  TVD_Output *o = openPostScript();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
  takeLog(log);
  ASSERT_EQ(TVD_BeginThumbnailOutput(o, BRKTAG_Title, "Spread 3", BRKTAG_Left, 914400, BRKTAG_Top, 457200, BRKTAG_Right,
                                     -4000000, BRKTAG_Bottom, -5000000, TAG_END),
            1);
  EXPECT_STREQ(o->thumblabel, "Spread 3");
  EXPECT_EQ(std::make_tuple(o->cellleft, o->celltop, o->cellright, o->cellbottom),
            std::make_tuple(914400, 457200, -4000000, -5000000));
  int32_t corner[2] = {};
  TVD_ApplyTM2D(o, corner, 0, 0);
  EXPECT_EQ(corner[0], 914400);
  EXPECT_EQ(corner[1], 457200);
  EXPECT_EQ(TVD_EndThumbnailOutput(o), 1);
  EXPECT_EQ(depth(o), 0u);
  ASSERT_EQ(TVD_BeginThumbnailOutput(o, BRKTAG_Title, "", TAG_END), 1);
  EXPECT_EQ(o->thumblabel, nullptr);
  EXPECT_EQ(o->cellleft, 0);
  EXPECT_EQ(TVD_EndThumbnailOutput(o), 1);
  EXPECT_EQ(takeLog(log), (std::vector<std::string>{
                              "BeginThumbnail 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1 "
                              "0x80000029=\"Spread 3\" 0x8000019E=914400 0x8000019F=457200 0x800001A0=-4000000 "
                              "0x800001A1=-5000000",
                              "EndThumbnail 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1",
                              "BeginThumbnail 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1 0x80000029=\"\"",
                              "EndThumbnail 4 0x80000004=\"PostScript\" 0x800000E8=0 0x8000001A=1",
                          }));
  TVD_CloseOutput(o);
}

// The title is converted into the job title's 256 bytes, cut there.
TEST_F(BracketTest, TheDocumentTitleIsCutToItsField) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(o, nullptr);
  const std::vector<uint8_t> title = countedText(app, std::string(300, 'T').c_str());
  EXPECT_EQ(TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), TAG_END), 1);
  EXPECT_EQ(std::string(o->jobtitle), std::string(255, 'T'));
  EXPECT_EQ(TVD_BeginDocumentOutput(o, TAG_END), 1);
  EXPECT_STREQ(o->jobtitle, "");
}

// --------------------------------------------------------------- tag lists

// Tags beyond the driver-call block's end are dropped, said once on the
// debug output: 36 pairs for printers, 32 for PDF, fixed pairs and end
// included. Tags the drivers have no name for never reach them.
TEST_F(BracketTest, ACallersListStopsAtTheEndOfTheBlock) {
  std::vector<TagItem> many(40, TagItem{BRKTAG_Marks, 1});
  many.insert(many.begin(), {TAG_USER + 0x777, 5});
  many.push_back({TAG_END, 0});
  const std::filesystem::path log = logJob(postscript, "long.log");
  TVD_Output *ps = openPostScript();
  std::vector<std::string> pdfLog;
  TVD_Output *pdf = openPDF(pdfLog);
  ASSERT_NE(ps, nullptr);
  ASSERT_NE(pdf, nullptr);
  takeLog(log);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TVD_BeginTileOutputA(ps, many.data()), 1);
  EXPECT_EQ(TVD_BeginPageOutputA(pdf, many.data()), 1);
  const std::string debug = testing::internal::GetCapturedStdout();
  EXPECT_NE(debug.find("TVD_BeginTileOutput buffer overflow 36\n"), std::string::npos) << debug;
  EXPECT_NE(debug.find("TVD_BeginPageOutput buffer overflow 32\n"), std::string::npos) << debug;
  const auto count = [](const std::string &line, const std::string &what) {
    size_t n = 0;
    for (size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + 1)) ++n;
    return n;
  };
  const std::vector<std::string> lines = takeLog(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(count(lines[0], "0x800001A4=1"), 36u - 3 - 1 - 1);  // the fixed pairs, the orientation, the end
  EXPECT_EQ(count(lines[0], "777"), 0u);
  ASSERT_EQ(pdfLog.size(), 1u);
  EXPECT_EQ(count(pdfLog[0], "0x800001A4=1"), 32u - 2 - 1);
}

}  // namespace
