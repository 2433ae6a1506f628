// Outputs: every kind opens with its record and colour state and closes
// again; the printer-driver protocol at open and close, with test printer
// drivers loaded by the module loader; the attributes.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "output_fixture.h"

namespace {

// ------------------------------------------------------------ kinds

struct KindCase {
  const char *name;
  int32_t kind;
  // Kept without TAG_END: each test appends the terminator to its own copy before opening.
  std::vector<TagItem> tags;
  // Runs after reset(), which wipes the drivers' answers, so answers set any earlier would be
  // lost. It is a plain function pointer called from outside the class, so it can use the
  // fixture's public members only.
  void (*prepare)(OutputTest &);
  // `kept` is the kind held in the record, `reported` the one OUTATTR_Kind reads. They part where
  // a driver is involved: EPS and PostScript printers keep 4 and raster printers 5, yet all three
  // report 2.
  uint16_t kept, reported, renderclass, colorspace;
  // Dots an inch; they also give the expected scale of the transform, resolution / 1828800, which
  // is 1 for the kinds that run at 1828800.
  int32_t xres, yres;
  // 18 for the vector kinds in the table, 0 for the raster and special ones.
  uint32_t graphickinds;
  // In units of 1828800 an inch: 100 pixels at 72 dpi are 100 * 1828800 / 72 = 2540000, and half
  // of that at 144 dpi. For EPS the given right and bottom edges belong to the page, so 999 makes
  // a width of 1000.
  COORD pagewidth, pageheight;
  // In device pixels. The raster printer's page of 15544800 units is 8.5 inches, so 2550 pixels at
  // 300 dpi, and its strip is two inches of rows, 600, already a multiple of the granularity 8.
  // The vector kinds have one unit a pixel, so their strip equals the page.
  int32_t stripwidth, stripheight;
  const char *profile;
};

// The loops call `prepare` without a null check, so cases that need no driver answers point here.
void noPreparation(OutputTest &) {}

// One output is open at a time, and the display's lists have to be empty again after each close.
// The counts checked in one case therefore owe nothing to the case before it.
TEST_F(OutputTest, EveryKindOpensWithItsRecordAndClosesAgain) {
  WindowHandle *window = nullptr;
  openWindow(window);
  // The two values differ so that an exchange of x and y would show. The screen case passes no
  // resolution tag and still expects 96 and 120.
  app->resolutionx = 96;  // the window's screen
  app->resolutiony = 120;
  // Tag data are integers of pointer width, so pointers are cast before they go into the table.
  // The bitmaps are shared by the cases and freed by TearDown.
  const auto windowWord = reinterpret_cast<uintptr_t>(window);
  const auto rgbWord = reinterpret_cast<uintptr_t>(targetBitmap());
  const auto greyWord = reinterpret_cast<uintptr_t>(targetBitmap(TVD_BITMAP_GREY));
  const KindCase cases[] = {
      {"screen",
       TVD_OUTPUT_SCREEN,
       {{OUTATTR_Window, windowWord}, {OUTATTR_Target, 0x2000}},
       noPreparation,
       0,
       0,
       TVD_CLASS_RASTER,
       3,
       96,
       120,
       0,
       0,
       0,
       0,
       0,
       "*srgb"},
      {"special",
       TVD_OUTPUT_SPECIAL,
       {},
       noPreparation,
       1,
       1,
       TVD_CLASS_SPECIAL,
       3,
       1828800,
       1828800,
       0,
       0,
       0,
       0,
       0,
       "*srgb"},
      {"special at 300 dpi",
       TVD_OUTPUT_SPECIAL,
       {{OUTATTR_XResolution, 300}},
       noPreparation,
       1,
       1,
       TVD_CLASS_SPECIAL,
       3,
       300,
       300,
       0,
       0,
       0,
       0,
       0,
       "*srgb"},
      {"special at 300 by 600 dpi",
       TVD_OUTPUT_SPECIAL,
       {{OUTATTR_XResolution, 300}, {OUTATTR_YResolution, 600}},
       noPreparation,
       1,
       1,
       TVD_CLASS_SPECIAL,
       3,
       300,
       600,
       0,
       0,
       0,
       0,
       0,
       "*srgb"},
      {"bitmap",
       TVD_OUTPUT_BITMAP,
       {{OUTATTR_Target, rgbWord}},
       noPreparation,
       6,
       6,
       TVD_CLASS_RASTER,
       3,
       72,
       72,
       0,
       2540000,
       1270000,
       100,
       50,
       "*srgb"},
      {"grey bitmap at 144 dpi",
       TVD_OUTPUT_BITMAP,
       {{OUTATTR_Target, greyWord}, {OUTATTR_XResolution, 144}, {OUTATTR_YResolution, 144}, {OUTATTR_PageLeft, 1000}},
       noPreparation,
       6,
       6,
       TVD_CLASS_RASTER,
       2,
       144,
       144,
       0,
       1270000,
       635000,
       100,
       50,
       "*Gray22"},
      {"EPS",
       TVD_OUTPUT_EPS,
       {{OUTATTR_Target, 0x4000}, {OUTATTR_PageRight, 999}, {OUTATTR_PageBottom, 1999}},
       noPreparation,
       4,
       2,
       TVD_CLASS_VECTOR,
       4,
       1828800,
       1828800,
       18,
       1000,
       2000,
       1000,
       2000,
       "GenericCMYK.icm"},
      {"PostScript printer",
       TVD_OUTPUT_PRINTER,
       {},
       [](OutputTest &t) { t.answerPostScript(); },
       4,
       2,
       TVD_CLASS_VECTOR,
       4,
       1828800,
       1828800,
       18,
       11906000,
       16838000,
       11906000,
       16838000,
       "GenericCMYK.icm"},
      {"raster printer in colour",
       TVD_OUTPUT_PRINTER,
       {{OUTATTR_Color, 1}},
       [](OutputTest &t) { t.answerRaster(3, 300, 20116800, 8); },
       5,
       2,
       TVD_CLASS_RASTER,
       3,
       300,
       300,
       0,
       15544800,
       20116800,
       2550,
       600,
       "*srgb"},
      {"PDF",
       TVD_OUTPUT_PDF,
       {{OUTATTR_PDFCallback, reinterpret_cast<uintptr_t>(pdfCallback)}},
       noPreparation,
       3,
       3,
       TVD_CLASS_VECTOR,
       4,
       1828800,
       1828800,
       18,
       15544800,
       20116800,
       15544800,
       20116800,
       "GenericCMYK.icm"},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Also checks that the previous case left no driver job open, and so has to come after that
    // case's close.
    reset();
    c.prepare(*this);
    std::vector<TagItem> tags = c.tags;
    tags.push_back({TAG_END, 0});
    TVD_Output *o = TVD_OpenOutputA(display, c.kind, tags.data());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TV_CountNodes(display->outputs), 1);
    EXPECT_EQ(o->kind, c.kept);
    // Reading by tag gives the value in full; TVD_GetOutputAttr stores this attribute in 16 bits,
    // as AttributesAreReadAtTheirWidths shows.
    EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_Kind), c.reported);
    EXPECT_EQ(o->renderclass, c.renderclass);
    EXPECT_EQ(o->colorspace, c.colorspace);
    EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_XResolution), uint32_t(c.xres));
    EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_YResolution), uint32_t(c.yres));
    EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_GraphicKinds), c.graphickinds);
    EXPECT_EQ(o->pagewidth, c.pagewidth);
    EXPECT_EQ(o->pageheight, c.pageheight);
    EXPECT_EQ(o->stripwidth, c.stripwidth);
    EXPECT_EQ(o->stripheight, c.stripheight);
    // From here to the type size the values are the starting state common to every kind in the
    // table, hence literals rather than columns.
    EXPECT_EQ(o->enabled, 1);
    EXPECT_EQ(o->scalex, 1000000);
    EXPECT_EQ(o->ucr, 8000);
    EXPECT_EQ(o->gcr, 10000);
    EXPECT_EQ(o->mask.type, TVD_MASK_NONE);
    EXPECT_EQ(o->gstate.typesize, 304800);
    // Compared exactly, without a tolerance: at 72 dpi the scale has to be the very double that
    // 72.0 / 1828800 gives.
    EXPECT_EQ(o->transform->a, double(c.xres) / 1828800);
    EXPECT_EQ(o->transform->d, double(c.yres) / 1828800);
    ASSERT_NE(o->outputprofile, nullptr);
    EXPECT_EQ(nameOf(o->outputprofile), c.profile);
    // One transform for each source colour space: grey, RGB and CMYK, in that order.
    for (int i = 0; i < 3; ++i) EXPECT_NE(o->sourcetransforms[i], nullptr);
    TVD_CloseOutput(o);
    // The close drops the last hold on the output's profiles and transforms, so all three lists
    // return to zero, not just the list of outputs.
    EXPECT_EQ(TV_CountNodes(display->outputs), 0);
    EXPECT_EQ(TV_CountNodes(display->transforms), 0);
    EXPECT_EQ(TV_CountNodes(display->profiles), 0);
    // Covers the printer cases in particular, which raise the count while they are open.
    EXPECT_EQ(app->busycount, 0u);
  }
}

// Each case withholds one thing its kind needs, and a failed open has to leave nothing behind: no
// listed output, no wait state and no CloseOutput to a driver that never opened. The kind 0x10001
// has 1 in its low 16 bits, the kind a special output keeps, so a check made after narrowing would
// let it through.
TEST_F(OutputTest, OpensFailWithoutWhatTheirKindNeeds) {
  // Depths are passed outright because targetBitmap would otherwise choose 8 bits for grey and 24
  // for RGB, which do open.
  const auto deepGrey = reinterpret_cast<uintptr_t>(targetBitmap(TVD_BITMAP_GREY, 0, 16));
  const auto wideRGB = reinterpret_cast<uintptr_t>(targetBitmap(TVD_BITMAP_RGB, 1, 48));
  const struct {
    const char *name;
    int32_t kind;
    std::vector<TagItem> tags;
    void (*prepare)(OutputTest &);
  } cases[] = {
      {"screen without a window", TVD_OUTPUT_SCREEN, {{OUTATTR_Target, 0x2000}}, noPreparation},
      {"bitmap without a bitmap", TVD_OUTPUT_BITMAP, {{OUTATTR_XResolution, 72}}, noPreparation},
      // The tile's rows go into the bitmap a byte a channel.
      {"bitmap of 16-bit grey", TVD_OUTPUT_BITMAP, {{OUTATTR_Target, deepGrey}}, noPreparation},
      {"bitmap of 16-bit RGB with alpha", TVD_OUTPUT_BITMAP, {{OUTATTR_Target, wideRGB}}, noPreparation},
      {"EPS without a file", TVD_OUTPUT_EPS, {{OUTATTR_Target, 0}}, noPreparation},
      {"EPS the driver refuses",
       TVD_OUTPUT_EPS,
       {{OUTATTR_Target, 0x4000}},
       [](OutputTest &t) { t.postscript->refuseOpen = 1; }},
      {"PDF without a callback", TVD_OUTPUT_PDF, {{OUTATTR_PDFUserData, 1}}, noPreparation},
      {"an unknown kind", 7, {}, noPreparation},
      {"a kind beyond 16 bits", 0x10001, {}, noPreparation},
      {"a printer of another kind",
       TVD_OUTPUT_PRINTER,
       {},
       [](OutputTest &t) { t.choosePrinter(TVD_DRIVER_OTHER, "Other"); }},
      {"a PostScript printer that does not answer",
       TVD_OUTPUT_PRINTER,
       {},
       [](OutputTest &t) {
         // The answers are in place, so the refused query alone stops the open.
         t.answerPostScript();
         t.postscript->refuseQuery = 1;
       }},
      {"a PostScript printer that does not open",
       TVD_OUTPUT_PRINTER,
       {},
       [](OutputTest &t) {
         // Here the query succeeds and the open itself is refused, a later point of failure than
         // in the case before.
         t.answerPostScript();
         t.postscript->refuseOpen = 1;
       }},
      {"a raster printer that does not answer",
       TVD_OUTPUT_PRINTER,
       {},
       [](OutputTest &t) {
         // Complete answers again, so that only the refusal can be the cause.
         t.answerRaster(3, 300, 20116800, 1);
         t.raster->refuseQuery = 1;
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.prepare(*this);
    std::vector<TagItem> tags = c.tags;
    tags.push_back({TAG_END, 0});
    EXPECT_EQ(TVD_OpenOutputA(display, c.kind, tags.data()), nullptr);
    EXPECT_EQ(TV_CountNodes(display->outputs), 0);
    // A driver that refused to open holds no job, so it must not be told that one ends.
    EXPECT_TRUE(callsOf(TVD_CMD_CLOSEOUTPUT).empty());
    EXPECT_EQ(app->busycount, 0u);
  }
  // A null display is turned down with a null result, here together with a null tag list.
  EXPECT_EQ(TVD_OpenOutputA(nullptr, TVD_OUTPUT_SPECIAL, nullptr), nullptr);
}

// Follows one EPS job through the driver protocol: the open carries the output and the page tags,
// the close carries the handle the driver gave back.
TEST_F(OutputTest, EPSOutputsDriveThePostScriptDriver) {
  choosePrinter(TVD_DRIVER_RASTER, "Bitmap");  // an EPS file goes to PostScript whatever printer is chosen
  // No right or bottom edge is given, so the driver is sent the letter size, 15544800 by 20116800,
  // as tags 0x1A0 and 0x1A1.
  TVD_Output *o =
      TVD_OpenOutput(display, TVD_OUTPUT_EPS, OUTATTR_Target, kFile, OUTATTR_Window, kWindow, OUTATTR_PageLeft, 10,
                     OUTATTR_PageTop, 20, OUTATTR_Color, 1, OUTATTR_ArgCount, 2, TAG_END);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(raster->callCount, 0);
  const std::vector<TestPrinterCall> opens = driverCalls(postscript, TVD_CMD_OPENOUTPUT);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].subtypes, 4u);
  EXPECT_EQ(opens[0].object, o);
  // The order counts as well as the values, since the loop compares position by position. The 0 of
  // the first pair is only a placeholder: its data is a pointer to the driver's name, compared as
  // text after the loop.
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {TAG_USER + 0x04, 0},         {TAG_USER + 0xE8, 0x1000}, {TAG_USER + 0x1A, 1},   {TAG_USER + 0x193, 1},
      {TAG_USER + 0x3C, 0},         {TAG_USER + 0x19E, 10},    {TAG_USER + 0x19F, 20}, {TAG_USER + 0x1A0, 15544800},
      {TAG_USER + 0x1A1, 20116800}, {TAG_USER + 0x0A, 0x4000}, {TAG_USER + 0x79, 1},   {TAG_USER + 0x1E, 2}};
  const std::vector<TagItem> tags = tagsOf(opens[0]);
  ASSERT_EQ(tags.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tags[i].ti_Tag, expected[i].first) << i;
    if (i > 0) {
      EXPECT_EQ(tags[i].ti_Data, expected[i].second) << i;
    }
  }
  EXPECT_STREQ(reinterpret_cast<const char *>(tags[0].ti_Data), "PostScript");
  // Both edges belong to the page: from 10 to 15544800 makes 15544791 units.
  EXPECT_EQ(o->pagewidth, 15544800 - 10 + 1);
  EXPECT_EQ(o->pageleft, 10);
  EXPECT_EQ(o->pagetop, 20);
  ASSERT_NE(o->driverinstance, nullptr);
  EXPECT_EQ(postscript->openJobs, 1);
  EXPECT_EQ(o->copies, 1);
  // The first `fixedpairs` entries of `drivercall` are in use and the terminator follows them, so
  // with three pairs TAG_END stands at index 3.
  EXPECT_EQ(o->fixedpairs, 3);
  EXPECT_EQ(o->drivercall[1].ti_Tag, TAG_USER + 0xE8);
  EXPECT_EQ(o->drivercall[3].ti_Tag, TAG_END);
  // Unlike a printer output, an open EPS output does not hold the wait state.
  EXPECT_EQ(app->busycount, 0u);

  // Read before the close, because the record must not be used after it.
  void *const handle = o->driverinstance;
  TVD_CloseOutput(o);
  EXPECT_EQ(postscript->openJobs, 0);
  const std::vector<TestPrinterCall> closes = driverCalls(postscript, TVD_CMD_CLOSEOUTPUT);
  ASSERT_EQ(closes.size(), 1u);
  // At the open the object was the output; at the close it is the driver's own handle.
  EXPECT_EQ(closes[0].object, handle);
  EXPECT_EQ(closes[0].subtypes, 4u);
  ASSERT_EQ(closes[0].count, 3);
  EXPECT_EQ(closes[0].tags[1].ti_Tag, TAG_USER + 0x1A);
  EXPECT_EQ(closes[0].tags[2].ti_Tag, TAG_USER + 0x0A);
  // The file the caller supplied is named again at the close. A printer output has TAG_IGNORE in
  // this place.
  EXPECT_EQ(closes[0].tags[2].ti_Data, 0x4000u);
}

// A printer output, unlike an EPS one, first queries the driver, takes the page size from its
// answers and keeps the application busy until it is closed.
TEST_F(OutputTest, PrinterOutputsAskTheDriverAndHoldTheWaitState) {
  answerPostScript();
  TVD_Output *o =
      TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Copies, 0x10003, OUTATTR_FileName, "job.ps", TAG_END);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->landscape, 1);
  // The page size is what answerPostScript supplies under tags 0x194 and 0x195, not the letter
  // default.
  EXPECT_EQ(o->pagewidth, 11906000);
  EXPECT_EQ(o->pageheight, 16838000);
  // The record keeps the low 16 bits, 3 of 0x10003, while the driver receives the whole value
  // under tag 0x192, as checked below.
  EXPECT_EQ(o->copies, 3);
  EXPECT_EQ(app->busycount, 1u);
  // The PostScript test driver offers the brackets up to EndObject and command 0x34.
  const uint16_t offers[TVD_DRIVEROFFERS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0};
  EXPECT_TRUE(std::equal(std::begin(offers), std::end(offers), o->driveroffers));
  const std::vector<TestPrinterCall> queries = driverCalls(postscript, TVD_CMD_OUTPUTQ);
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].subtypes, 4u);
  const std::vector<TestPrinterCall> opens = driverCalls(postscript, TVD_CMD_OPENOUTPUT);
  ASSERT_EQ(opens.size(), 1u);
  std::map<uint32_t, uintptr_t> tags;
  // Gathered by tag because the order does not matter here. A lookup with [] would insert a
  // missing tag as zero, so absence is tested with count().
  for (const TagItem &t : tagsOf(opens[0])) tags[t.ti_Tag] = t.ti_Data;
  EXPECT_EQ(tags.count(TAG_USER + 0x0A), 0u);  // the driver writes its own file
  EXPECT_EQ(tags[TAG_USER + 0x192], 0x10003u);
  EXPECT_STREQ(reinterpret_cast<const char *>(tags[TAG_USER + 0x1BA]), "job.ps");
  TVD_CloseOutput(o);
  // The wait state taken at the open is given back by the close.
  EXPECT_EQ(app->busycount, 0u);
  EXPECT_EQ(postscript->openJobs, 0);
  const std::vector<TestPrinterCall> closes = driverCalls(postscript, TVD_CMD_CLOSEOUTPUT);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].tags[2].ti_Tag, TAG_IGNORE);  // no file of its own to name
}

// The first table checks how the driver's answer and the wish for colour settle the pixel format,
// the second how the strip height follows from resolution, page height and granularity.
TEST_F(OutputTest, RasterPrintersTakeTheirPixelsFromTheDriver) {
  const struct {
    const char *name;
    // The colour space the driver answers under tag 0x79; it need not be the one the output ends
    // up with.
    uint16_t answer;
    uintptr_t colour;  // 2 stands for no colour tag
    // The outcome. Without colour each case has 8 bits a pixel; in colour, space 4 has 32 and the
    // others 24. An answer of 4 without colour becomes space 2, whereas the space 7 is kept either
    // way.
    uint16_t space, bits;
  } pixels[] = {
      {"colour answered, none asked for", 4, 2, 2, 8}, {"RGB in colour", 3, 1, 3, 24}, {"CMYK in colour", 4, 1, 4, 32},
      {"driver's 24-bit space", 5, 1, 5, 24},          {"grey", 2, 0, 2, 8},           {"another space", 7, 1, 7, 24},
      {"another space in grey", 7, 0, 7, 8},
  };
  for (const auto &c : pixels) {
    SCOPED_TRACE(c.name);
    reset();
    answerRaster(c.answer, 300, 20116800, 1);
    std::vector<TagItem> tags;
    // Leaving the tag out is a case of its own, distinct from passing 0, though both ask the
    // driver for space 2.
    if (c.colour != 2) tags.push_back({OUTATTR_Color, c.colour});
    tags.push_back({TAG_END, 0});
    TVD_Output *o = TVD_OpenOutputA(display, TVD_OUTPUT_PRINTER, tags.data());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->colorspace, c.space);
    EXPECT_EQ(o->bitsperpixel, c.bits);
    EXPECT_EQ(o->deviceoffsetx, 30);
    EXPECT_EQ(o->deviceoffsety, 40);
    const std::vector<TestPrinterCall> queries = driverCalls(raster, TVD_CMD_OUTPUTQ);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].subtypes, 7u);
    // Guards the index count - 1 in the next check.
    ASSERT_GT(queries[0].count, 0);
    EXPECT_EQ(queries[0].tags[queries[0].count - 1].ti_Data, c.colour == 1 ? 3u : 2u);  // the space asked for
    // The driver opens on what it answered.
    const std::vector<TestPrinterCall> opens = driverCalls(raster, TVD_CMD_OPENOUTPUT);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].subtypes, 1u);
    std::map<uint32_t, uintptr_t> sent;
    for (const TagItem &t : tagsOf(opens[0])) sent[t.ti_Tag] = t.ti_Data;
    EXPECT_EQ(sent[TAG_USER + 0x01], reinterpret_cast<uintptr_t>(o));
    // The space settled on, not the raw answer: in the first case the driver answered 4 and is
    // opened with 2.
    EXPECT_EQ(sent[TAG_USER + 0x79], c.space);
    EXPECT_EQ(sent[TAG_USER + 0x7E], c.bits);
    EXPECT_EQ(sent[TAG_USER + 0x7C], 2550u);  // 8.5 inches at 300 dpi
    // The height of 20116800 units is 11 inches, so 3300 rows at 300 dpi.
    EXPECT_EQ(sent[TAG_USER + 0x7D], 3300u);
    TVD_CloseOutput(o);
    EXPECT_EQ(driverCalls(raster, TVD_CMD_CLOSEOUTPUT).size(), 1u);
  }
  const struct {
    int32_t resolution;
    COORD height;
    uint16_t granularity;
    // A page shorter than an inch gets one strip of its own height, any other two inches of rows,
    // and the result is rounded up to a multiple of the granularity. Half an inch at 300 dpi is
    // 150 rows, so 160 by sixteens; two inches are 600, so 602 by sevens. At 72 dpi a page of
    // exactly one inch takes the second way and gets 144 rows, more than its own 72.
    int32_t strip;
  } strips[] = {
      {300, 914400, 16, 160},   // half an inch: one strip of the page, rounded up
      {300, 20116800, 7, 602},  // two inches of rows, rounded up
      {300, 20116800, 0, 600},  // no granularity counts as one
      {72, 1828800, 1, 144},    // exactly an inch of rows is not shorter than an inch
  };
  for (const auto &s : strips) {
    // Clears the answers and calls of the strip before; the output of that round is already
    // closed, as reset() requires.
    reset();
    answerRaster(3, s.resolution, s.height, s.granularity);
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->stripheight, s.strip) << s.height << " / " << s.granularity;
    TVD_CloseOutput(o);
  }
}

// The chosen driver's name routes every call: the other raster driver of the
// family hears nothing, and the offers are the chosen driver's.
TEST_F(OutputTest, CallsGoToTheChosenDriverOnly) {
  answerRaster(3, 300, 20116800, 1);
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
  ASSERT_NE(o, nullptr);
  // The raster test driver offers BeginTile, EndTile and EndStrip.
  const uint16_t offers[TVD_DRIVEROFFERS] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // Compared flag by flag over all TVD_DRIVEROFFERS entries, so an offer too many fails as well as
  // one missing.
  EXPECT_TRUE(std::equal(std::begin(offers), std::end(offers), o->driveroffers));
  TVD_CloseOutput(o);
  // The total is exact, so finding out the offers must not reach the driver as a further call.
  EXPECT_EQ(raster->callCount, 3);  // query, open, close
  EXPECT_EQ(draft->callCount, 0);
  EXPECT_EQ(postscript->callCount, 0);

  // Sets the call counts back to zero, so that the totals at the end belong to the second output
  // alone.
  reset();
  choosePrinter(TVD_DRIVER_RASTER, "draft");
  // Only the space and the two resolutions are answered. The open has to manage without a page
  // size, a granularity or device offsets from the driver.
  answer(draft, {{TAG_USER + 0x79, 2}, {TAG_USER + 0x7A, 72}, {TAG_USER + 0x7B, 72}});
  o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
  ASSERT_NE(o, nullptr);
  // The draft driver offers nothing, so flags left over from the raster driver would show here.
  EXPECT_TRUE(std::all_of(std::begin(o->driveroffers), std::end(o->driveroffers), [](uint16_t f) { return f == 0; }));
  TVD_CloseOutput(o);
  EXPECT_EQ(draft->callCount, 3);
  EXPECT_EQ(raster->callCount, 0);
}

// Another printer chosen while an output is open does not take its job over.
TEST_F(OutputTest, AnOutputKeepsTheDriverItOpenedWith) {
  answerRaster(3, 300, 20116800, 1);
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Color, 1, TAG_END);
  ASSERT_NE(o, nullptr);
  // Changes only the display's settings. The close has to go by the driver the output was opened
  // with, not by a new lookup of the chosen name.
  choosePrinter(TVD_DRIVER_POSTSCRIPT, "PostScript");
  TVD_CloseOutput(o);
  EXPECT_EQ(driverCalls(raster, TVD_CMD_CLOSEOUTPUT).size(), 1u);
  EXPECT_EQ(raster->openJobs, 0);
  EXPECT_EQ(postscript->callCount, 0);
}

// With no printer driver present, the outputs that need one do not open,
// whatever printer is chosen; the others are not affected.
TEST_F(DisplayTest, WithoutDriversOnlyTheDriverlessKindsOpen) {
  // The precondition of the test: this fixture, unlike OutputTest, loads no printer drivers, so
  // there is no family to search.
  ASSERT_EQ(display->printerdrivers, nullptr);
  EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_EPS, OUTATTR_Target, kFile, TAG_END), nullptr);
  for (uint16_t type : {TVD_DRIVER_POSTSCRIPT, TVD_DRIVER_RASTER}) {
    display->printsetup.drivertype = type;
    // Each type is paired with a name that opens when the test drivers are loaded, so the failure
    // comes from the absent family and not from a wrong name.
    TV_strncpy(display->printsetup.drivername, type == TVD_DRIVER_POSTSCRIPT ? "PostScript" : "Bitmap",
               TVD_PRINTERNAME_SIZE - 1);
    EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END), nullptr) << type;
  }
  EXPECT_EQ(TV_CountNodes(display->outputs), 0);
  EXPECT_EQ(app->busycount, 0u);
  // The special and PDF kinds go through no printer driver and open as usual on the same display.
  EXPECT_NE(TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END), nullptr);
  EXPECT_NE(TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfCallback, TAG_END), nullptr);
}

// A driver of another name than the one chosen is no driver for it.
TEST_F(OutputTest, ADriverNotInTheFamilyOpensNothing) {
  choosePrinter(TVD_DRIVER_RASTER, "Inkjet");
  EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END), nullptr);
  // The same unknown name under the other driver type, since PostScript and raster printers are
  // opened differently.
  choosePrinter(TVD_DRIVER_POSTSCRIPT, "Inkjet");
  EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END), nullptr);
  // The name is matched before anything is sent, so not even a query reaches a driver of another
  // name.
  for (TestPrinter *driver : drivers()) EXPECT_EQ(driver->callCount, 0);
  EXPECT_EQ(app->busycount, 0u);
}

// Points the resources at an empty folder, so that the colour profiles cannot be found, and checks
// that the open undoes what it had done up to that point.
TEST_F(OutputTest, WithoutTheColourProfilesNoOutputOpens) {
  char folder[] = "/tmp/talvenor-disp-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The application has to get its own pointer back before the test ends, because `folder` is an
  // array on this function's stack.
  char *resources = app->resourcesfolder;
  app->resourcesfolder = folder;
  // The missing profile is reported on standard output, so both opens run under the capture and
  // the text is checked afterwards.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END), nullptr);
  // The EPS driver had opened: it is told that the job ends.
  EXPECT_EQ(TVD_OpenOutput(display, TVD_OUTPUT_EPS, OUTATTR_Target, kFile, TAG_END), nullptr);
  const std::string log = testing::internal::GetCapturedStdout();
  app->resourcesfolder = resources;
  std::filesystem::remove_all(folder);
  EXPECT_NE(log.find("[lcms] 1: File '"), std::string::npos) << log;
  EXPECT_NE(log.find("/Profiles/GenericCMYK.icm' not found"), std::string::npos) << log;
  // One close for two failed opens: the special output has no driver, and the EPS driver had
  // opened before the profiles were looked for.
  EXPECT_EQ(driverCalls(postscript, TVD_CMD_CLOSEOUTPUT).size(), 1u);
  EXPECT_EQ(postscript->openJobs, 0);
  EXPECT_EQ(TV_CountNodes(display->outputs), 0);
  EXPECT_EQ(TV_CountNodes(display->profiles), 0);
  EXPECT_EQ(TV_CountNodes(display->transforms), 0);
}

TEST_F(OutputTest, OutputsShareTheirProfiles) {
  TVD_Output *a = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  TVD_Output *b = TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfCallback, TAG_END);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The same profile object, not an equal copy: what is a source for the RGB output serves as the
  // output profile of the PDF.
  EXPECT_EQ(a->sourceprofiles[2], b->outputprofile);
  EXPECT_EQ(b->outputprofile->usecount, 3);  // a's CMYK source, b's output and CMYK source
  EXPECT_EQ(TV_CountNodes(display->profiles), 3);
  EXPECT_EQ(TV_CountNodes(display->transforms), 6);  // format 0 never meets a cached transform
  TVD_CloseOutput(a);
  // Closing `a` gives up its single hold on the CMYK profile, 3 to 2, and the profile stays alive
  // for `b`.
  EXPECT_EQ(b->outputprofile->usecount, 2);
}

// Opening an output builds none of the colour engine's transforms: each is
// made at its first conversion, or before its profiles end while another
// holds it, and converts as one made at once does.
TEST_F(OutputTest, AnOutputMakesItsColourTransformsWhenFirstUsed) {
  const struct {
    const char *name;
    int32_t kind;
    // One extra tag pair lets both kinds open through the same call. The special output needs
    // none, so its pair is TAG_IGNORE, which is skipped.
    uintptr_t tag, value;
    uint8_t white;  // of each output channel: no ink in CMYK
  } cases[] = {
      {"rgb", TVD_OUTPUT_SPECIAL, TAG_IGNORE, 0, 255},
      {"cmyk", TVD_OUTPUT_PDF, OUTATTR_PDFCallback, reinterpret_cast<uintptr_t>(pdfCallback), 0},
  };
  // White in each source space, in the order of `sourcetransforms`: one grey channel, three of
  // RGB, and four of CMYK where no ink is white.
  const uint8_t white[3][4] = {{255}, {255, 255, 255}, {0, 0, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TVD_Output *o = TVD_OpenOutput(display, c.kind, c.tag, c.value, TAG_END);
    ASSERT_NE(o, nullptr);
    for (TVD_ColorTransform *t : o->sourcetransforms) {
      ASSERT_NE(t, nullptr);
      // The wrapper exists from the open on, while the colour engine's own transform is still
      // missing.
      EXPECT_EQ(t->transform, nullptr);
    }
    // Kept in a local because it is needed again after the output has been closed.
    const uint16_t channels = o->outputprofile->channels;
    for (int i = 0; i < 3; ++i) {
      uint8_t out[4] = {1, 1, 1, 1};
      EXPECT_EQ(TVD_DoColorTransform(o->sourcetransforms[i], white[i], out, 1), 1) << i;
      EXPECT_NE(o->sourcetransforms[i]->transform, nullptr);
      // A tolerance of 2 allows for rounding in the colour engine. Only the channels of the output
      // profile are compared: three for RGB, four for CMYK.
      for (uint16_t k = 0; k < channels; ++k) EXPECT_NEAR(out[k], c.white, 2) << i << " channel " << k;
    }
    // Held past the output, an unused transform is made before its profiles go.
    TVD_CloseOutput(o);
    // A fresh output is needed, since the transforms of the first have all been used by now.
    o = TVD_OpenOutput(display, c.kind, c.tag, c.value, TAG_END);
    ASSERT_NE(o, nullptr);
    // The clone is a second hold on the transform, so closing the output does not end it.
    TVD_ColorTransform *kept = TVD_CloneColorTransform(o->sourcetransforms[1]);
    TVD_CloseOutput(o);
    // The kept transform does not keep its profiles alive. They go with the output, which is why
    // the engine's transform has to be made before that.
    EXPECT_EQ(TV_CountNodes(display->profiles), 0);
    // Cleared, so that the transform no longer points to a profile that has ended; the conversion
    // below has to work without it.
    EXPECT_EQ(kept->source, nullptr);
    uint8_t out[4] = {1, 1, 1, 1};
    EXPECT_EQ(TVD_DoColorTransform(kept, white[1], out, 1), 1);
    for (uint16_t k = 0; k < channels; ++k) EXPECT_NEAR(out[k], c.white, 2) << "channel " << k;
    // The clone's hold belongs to the test and has to be given up here, after which the list is
    // empty.
    TVD_CloseColorTransform(kept);
    EXPECT_EQ(TV_CountNodes(display->transforms), 0);
  }
}

// The end of the display closes every output still open, each once: the
// driver is handed each of its output handles in one CloseOutput.
TEST_F(OutputTest, TheEndOfTheDisplayClosesEachOpenOutputOnce) {
  answerPostScript();
  // Hides the fixture's folder of the same name: here these are the driver's handles, saved while
  // the output records still exist.
  std::vector<void *> jobs;
  for (int i = 0; i < 3; ++i) {
    TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
    ASSERT_NE(output, nullptr);
    jobs.push_back(output->driverinstance);
  }
  ASSERT_NE(TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END), nullptr);  // no driver of its own
  // Looked up before the exit, because the display's driver family can no longer be searched
  // afterwards.
  auto *node = static_cast<ModuleNode *>(TV_FindNodeName(display->printerdrivers, "PostScript", SORT_CASE, nullptr));
  ASSERT_NE(node, nullptr);
  void *library = node->module->library;
  // The list of closed handles is read from the driver library's own exported data, not through
  // the display, which is gone by the time it is checked.
  auto *count = static_cast<int32_t *>(dlsym(library, TESTPRINTER_CLOSEDCOUNT_SYMBOL));
  auto *closed = static_cast<void **>(dlsym(library, TESTPRINTER_CLOSED_SYMBOL));
  ASSERT_NE(count, nullptr);
  ASSERT_NE(closed, nullptr);
  *count = 0;
  TVD_DisplayExit(display);
  // The fixture's member is cleared so that nothing later uses the display that has just ended.
  display = nullptr;
  // The library's array is taken to hold TESTPRINTER_CALLS handles, so the count is checked before
  // it serves as the end of a range.
  ASSERT_LE(*count, TESTPRINTER_CALLS);
  std::vector<void *> seen(closed, closed + *count);
  // Sorting leaves the order of closing open. Duplicates stay in the list, so a handle closed
  // twice fails the comparison just as a missing one does.
  std::ranges::sort(seen);
  std::ranges::sort(jobs);
  EXPECT_EQ(seen, jobs);
}

// ------------------------------------------------------------ attributes

TEST_F(OutputTest, AttributesAreReadAtTheirWidths) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_DisplayFlags, 0x55, TAG_END);
  ASSERT_NE(o, nullptr);
  // Filled with values that are not the expected ones, so that bytes a read leaves alone can be
  // told from those it writes.
  uint32_t xres = 0xFFFFFFFF, kind = 0xFFFFFFFF, flags = 0, unknown = 0xABCD, kinds = 7, disabled = 0xFFFFFFFF;
  uintptr_t transform = 0;
  // One call mixes known tags, an unknown one and a null destination; the unknown tag is passed
  // over, the null accepted, and the call still returns 1.
  EXPECT_EQ(TVD_GetOutputAttr(o, OUTATTR_XResolution, &xres, OUTATTR_Kind, &kind, OUTATTR_DisplayFlags, &flags,
                              TAG_USER + 0x77, &unknown, OUTATTR_GraphicKinds, &kinds, OUTATTR_Disabled, &disabled,
                              OUTATTR_Transform, &transform, OUTATTR_YResolution, nullptr, TAG_END),
            1);
  // Only 16 bits are stored: 1828800 is 0x1BE7C0, so the variable ends as 0xFFFFE7C0 with its
  // upper half untouched.
  EXPECT_EQ(xres, 0xFFFF0000u | (1828800u & 0xFFFF));
  EXPECT_EQ(kind, 0xFFFF0001u);
  EXPECT_EQ(flags, 0x55u);
  EXPECT_EQ(unknown, 0xABCDu);
  // The old value 7 is gone, so an attribute that is zero is still written.
  EXPECT_EQ(kinds, 0u);
  EXPECT_EQ(disabled, 0xFFFF0000u);
  EXPECT_EQ(transform, reinterpret_cast<uintptr_t>(o->transform));
  EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_XResolution), 1828800u);
  // By tag these all read as zero, including the page rectangle and path box, which are filled in
  // only through a destination given to TVD_GetOutputAttr.
  for (uint32_t tag : {TAG_USER + 0x77, uint32_t(OUTATTR_Progress), uint32_t(OUTATTR_TextAttrs),
                       uint32_t(OUTATTR_PageWidth), uint32_t(OUTATTR_PageRect), uint32_t(OUTATTR_PathBox)})
    EXPECT_EQ(TVD_GetOutputAttrTag(o, tag), 0u) << std::hex << tag;
  EXPECT_EQ(TVD_GetOutputAttrTag(nullptr, OUTATTR_Kind), 0u);
  EXPECT_EQ(TVD_GetOutputAttrA(nullptr, nullptr), 0);
  EXPECT_EQ(TVD_GetOutputAttrA(o, nullptr), 0);
  EXPECT_EQ(TVD_SetOutputAttrA(nullptr, nullptr), 0);
}

// Uses two outputs because the target is settable on a screen but not on a bitmap.
TEST_F(OutputTest, AttributesAreSetAndReadBack) {
  WindowHandle *window = nullptr;
  openWindow(window);
  TVD_Output *screen = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
  TVD_Output *bitmap = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(), TAG_END);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(bitmap, nullptr);
  const struct {
    uint32_t tag;
    // `expected` differs from `value` where a set is normalised or ignored: Disabled turns 5 into
    // 1, ProgressValue still reads 0, and Kind stays the bitmap's 6.
    uintptr_t value, expected;
  } cases[] = {
      {OUTATTR_XResolution, 600, 600}, {OUTATTR_YResolution, 1200, 1200}, {OUTATTR_DisplayFlags, 9, 9},
      {OUTATTR_Disabled, 1, 1},        {OUTATTR_Disabled, 5, 1},          {OUTATTR_Disabled, 0, 0},
      {OUTATTR_UserData1, 11, 11},     {OUTATTR_UserData2, 22, 22},       {OUTATTR_UserData3, 33, 33},
      {OUTATTR_Print, 0x5000, 0x5000}, {OUTATTR_ProgressValue, 3, 0},     {OUTATTR_Kind, 3, 6},
  };
  for (const auto &c : cases) {
    // The result is 1 even for a tag that is ignored, so it does not tell whether anything
    // changed.
    EXPECT_EQ(TVD_SetOutputAttr(bitmap, c.tag, c.value, TAG_END), 1);
    EXPECT_EQ(TVD_GetOutputAttrTag(bitmap, c.tag), c.expected) << std::hex << c.tag;
  }
  EXPECT_EQ(bitmap->transform->a, 72.0 / 1828800);  // a resolution set later leaves the transform
  uintptr_t print = 0;
  TVD_GetOutputAttr(bitmap, OUTATTR_Print, &print, TAG_END);
  EXPECT_EQ(print, 0u);  // read by tag only

  // A bitmap output ignores a target set after opening, and the draw context stays null. The same
  // call on the screen output takes effect.
  TVD_SetOutputAttr(bitmap, OUTATTR_Target, kDrawContext, TAG_END);
  EXPECT_EQ(TVD_GetOutputAttrTag(bitmap, OUTATTR_Target), 0u);
  EXPECT_EQ(bitmap->drawcontext, nullptr);
  TVD_SetOutputAttr(screen, OUTATTR_Target, kDrawContext, TAG_END);
  EXPECT_EQ(TVD_GetOutputAttrTag(screen, OUTATTR_Target), reinterpret_cast<uintptr_t>(kDrawContext));
  EXPECT_EQ(TVD_GetOutputAttrTag(screen, OUTATTR_Window), reinterpret_cast<uintptr_t>(window));

  // Setting the page size moves the strip size along with it, so both pairs of fields are checked.
  TVD_SetOutputAttr(bitmap, OUTATTR_PageWidth, 777, OUTATTR_PageHeight, 888, TAG_END);
  EXPECT_EQ(bitmap->pagewidth, 777);
  EXPECT_EQ(bitmap->stripwidth, 777);
  EXPECT_EQ(bitmap->pageheight, 888);
  EXPECT_EQ(bitmap->stripheight, 888);
}

// The PDF opener starts from the letter size; 100 and 200 survive only because the caller's tags
// are applied after it.
TEST_F(OutputTest, OpeningTagsAreAppliedAfterTheOpener) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfCallback, OUTATTR_PageWidth, 100,
                                 OUTATTR_PageHeight, 200, OUTATTR_UserData2, 5, TAG_END);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->pagewidth, 100);
  EXPECT_EQ(o->stripheight, 200);
  EXPECT_EQ(o->userdata[1], 5u);
  // Two pairs in use here against three for EPS; again the terminator stands at the index
  // `fixedpairs`.
  EXPECT_EQ(o->fixedpairs, 2);
  EXPECT_EQ(o->drivercall[0].ti_Tag, TAG_IGNORE);
  EXPECT_EQ(o->drivercall[2].ti_Tag, TAG_END);
}

TEST_F(OutputTest, VisiblePageRectangle) {
  TVD_Output *special = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  TVD_Output *pdf = TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfCallback, TAG_END);
  TVD_Output *bitmap = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, targetBitmap(), TAG_END);
  ASSERT_NE(special, nullptr);
  ASSERT_NE(pdf, nullptr);
  ASSERT_NE(bitmap, nullptr);
  const struct {
    TVD_Output *output;
    // Left, top, right and bottom. A special output has no page and reports the widest range,
    // while the others start at 0 and end at their page size.
    std::array<int32_t, 4> rect;
  } cases[] = {
      {special, {-2147483647, -2147483647, 2147483647, 2147483647}},
      {pdf, {0, 0, 15544800, 20116800}},
      {bitmap, {0, 0, 2540000, 1270000}},  // 100 by 50 pixels at 72 dpi
  };
  for (const auto &c : cases) {
    std::array<int32_t, 4> rect{};
    TVD_GetOutputAttr(c.output, OUTATTR_PageRect, rect.data(), TAG_END);
    EXPECT_EQ(rect, c.rect);
  }
}

TEST_F(OutputTest, CurrentPathInTheThirtyTwoBitLayout) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(o, nullptr);
  TVD_Moveto(o, 10, 20);
  // The box below covers the control points too: its top value 100 and its left value -5 come from
  // the second one, not from an end point.
  TVD_Curveto(o, 0, 0, -5, 100, 30, 40);
  TVD_Closepath(o);
  std::array<int32_t, 4> box{};
  uintptr_t data = 0;
  uint32_t length = 0, count = 0;
  // The data is asked for before its length and count, because reading the data is what rebuilds
  // them.
  TVD_GetOutputAttr(o, OUTATTR_PathBox, box.data(), OUTATTR_PathData, &data, OUTATTR_PathLength, &length,
                    OUTATTR_PathCount, &count, TAG_END);
  EXPECT_EQ(box, (std::array<int32_t, 4>{-5, 0, 30, 100}));
  // A move is a 4-byte head with two 4-byte coordinates, 12 bytes; a curve has the head and six
  // coordinates, 28; the close takes 2. Together 42.
  EXPECT_EQ(length, 12u + 28 + 2);
  EXPECT_EQ(count, 3u);
  ASSERT_NE(data, 0u);
  int32_t first[2];
  // Skips the head of the first command to reach its coordinates, and copies them out so that
  // their alignment does not matter.
  std::memcpy(first, reinterpret_cast<const uint8_t *>(data) + 4, sizeof first);
  EXPECT_EQ(first[0], 10);
  EXPECT_EQ(first[1], 20);
  TVD_Newpath(o);
  EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_PathLength), 42u);  // as last rebuilt
  // Called for its effect only: it rebuilds the layout from the now empty path, so the length then
  // reads 0.
  TVD_GetOutputAttrTag(o, OUTATTR_PathData);
  EXPECT_EQ(TVD_GetOutputAttrTag(o, OUTATTR_PathLength), 0u);
}

TEST_F(OutputTest, TextAttributesNeedTheirLength) {
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
  ASSERT_NE(o, nullptr);
  // Builds a string of a single command that sets the type size to 254000, different from the
  // starting size of 304800.
  CommandStringBuilder *b = TV_BeginCommandString();
  TV_StartCommand(b, TEXT_TYPESIZE, 0);
  TV_AddCommandVNUM(b, 254000);
  TV_EndCommand(b);
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(b, &length);
  // Without its length the string is ignored: the size stays at the default and nothing is marked
  // as changed.
  TVD_SetOutputAttr(o, OUTATTR_TextAttrs, string, TAG_END);
  EXPECT_EQ(o->gstate.typesize, 304800);
  EXPECT_EQ(o->textchanged, 0);
  // With the length in the same call the command is carried out, and `textchanged` records it.
  TVD_SetOutputAttr(o, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
  EXPECT_EQ(o->gstate.typesize, 254000);
  EXPECT_EQ(o->textchanged, 1);
  // The finished string belongs to the test, which frees it once the last call that reads it is
  // done.
  TV_MFree(string);
}

}  // namespace
