// Outputs: opening each kind of drawing target on the display context,
// closing it, and its attributes.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr int32_t kInch = TVD_COORD_PER_INCH;
// Both Letter sizes are literals that assume 1828800 units to the inch: 8.5 * 1828800 = 15544800
// and 11 * 1828800 = 20116800. They do not follow kInch, so a change of the unit has to be made
// here too.
constexpr COORD kLetterWidth = 15544800;   // 8.5 inches
constexpr COORD kLetterHeight = 20116800;  // 11 inches
constexpr int32_t kBitmapResolution = 72;
// The neutral gamma. setUpTones fills every channel with it, and the tone steps of the openers
// rebuild the gamma tables only when a channel ends up with a different value.
constexpr uint16_t kGammaOne = 100;
constexpr uint16_t kDefaultUCR = 8000;
constexpr uint16_t kDefaultGCR = 10000;
constexpr uint32_t kRasterSubtype = MODSUB_PRINTER_RASTER;
constexpr uint32_t kPostScriptSubtype = MODSUB_PRINTER_POSTSCRIPT;
constexpr uint32_t kAnyDriverSubtype = 7;
constexpr char kPostScriptDriver[] = "PostScript";

// The screens bitmap outputs and raster printers start from.
constexpr uint16_t kScreenFrequency = 6000;
constexpr int32_t kScreenAngles[TVD_SCREENS] = {15000, 75000, 0, 45000};
constexpr char kSpotFunction[] = "Dot";

using talvenor::disp::appOf;
using talvenor::disp::discardSpoolFile;
using talvenor::disp::kOptionalCommands;
using talvenor::disp::makeSpoolFile;
using talvenor::disp::printRecordPage;
using talvenor::disp::tagData;
using talvenor::disp::TransformEntry;
using talvenor::disp::word;

// ---------------------------------------------------------------------------
// The printer drivers: the display context's printer family. Every call
// names its driver in its tags; with no driver of that name present the
// call answers 0, and the output that needed it does not open.

uintptr_t driverCall(const TVD_Output &o, uint32_t command, uint32_t subtype, void *object, const TagItem *tags) {
  // What the object is depends on the command: the output itself for opening, a list of addresses
  // to be filled in for a query, and the driver's own handle for closing. The answer is a handle
  // when opening and a success flag for a query.
  return TV_DoModuleA(o.display->printerdrivers, command, subtype, object, tags);
}

// Needs o.drivername, which only the printer and EPS openers set, so it is asked after one of them
// has succeeded.
bool askDriverOffer(const TVD_Output &o, uint32_t command) {
  return TV_QueryModule(o.display->printerdrivers, o.drivername, command) != 0;
}

// ---------------------------------------------------------------------------
// Tag lists.

// A tag list made for one driver call.
class CallTags {
 public:
  CallTags(std::initializer_list<TagItem> items) : items_(items) {}
  void add(uint32_t tag, uintptr_t data) { items_.push_back({tag, data}); }
  // The caller's tag, passed on under the driver's when it was given.
  void pass(const TagItem *tags, uint32_t from, uint32_t to) {
    // A tag that is absent adds nothing, which leaves the driver to its own default. A tag given
    // with the value 0 is still passed on.
    if (const TagItem *item = TV_FindTagItem(from, tags)) add(to, item->ti_Data);
  }
  // Call this last and once. It appends the terminator, so a pair added afterwards would sit
  // behind TAG_END and not be read. The pointer leads into the vector and lasts only until the
  // vector changes or the CallTags object goes.
  const TagItem *list() {
    items_.push_back({TAG_END, 0});
    return items_.data();
  }

 private:
  std::vector<TagItem> items_;
};

// ---------------------------------------------------------------------------
// Pieces of opening.

int32_t positiveResolution(const TagItem *tags, uint32_t tag, int32_t otherwise) {
  // The value is read as signed, so data with the top bit of its 32 set counts as negative and
  // gives the fallback, just as 0 or a missing tag does.
  const auto value = static_cast<int32_t>(tagData(tags, tag, 0));
  return value > 0 ? value : otherwise;
}

// Makes one inch of document units cover one resolution's worth of device pixels: at 72 dpi, kInch
// units become 72 pixels. It scales the transform in place, so an opener calls it once, after both
// resolutions are settled. The base transform was cloned earlier and is not touched. Vector
// outputs skip this step.
void scaleToDevice(TVD_Output &o) { TV_ScaleTM2D(o.transform, o.xresolution, kInch, o.yresolution, kInch); }

// Progress requesters of outputs start at 0 of 1 and open at once.
void openProgress(TVD_Output &o) {
  const TagItem tags[] = {{PROGREQ_Window, word(o.window)},
                          {PROGREQ_Current, 0},
                          {PROGREQ_Total, 1},
                          {PROGREQ_Delayed, 0},
                          {PROGREQ_Open, 1},
                          {TAG_END, 0}};
  // The result may be null without failing the opening. Every later use of o.progress tests it
  // first.
  o.progress = TV_CreateProgressRequesterA(o.app, tags);
}

void setProgressAttr(void *progress, uint32_t tag, uintptr_t data) {
  const TagItem tags[] = {{tag, data}, {TAG_END, 0}};
  TV_SetProgressRequesterAttrA(progress, tags);
}

void holdWaitState(TVD_Output &o) {
  TV_AppWaitState(o.app, 1);
  // Remembers that this output holds the app's wait state, which is how release knows whether to
  // give it back.
  o.waitstate = 1;
}

bool allocateDriverCall(TVD_Output &o, int32_t pairs) {
  // This has to succeed before openDriver runs, because setFixedPairs writes into the array
  // without testing it. release frees it.
  o.drivercall = static_cast<TagItem *>(TV_MAlloc(o.app, sizeof(TagItem) * static_cast<size_t>(pairs)));
  return o.drivercall != nullptr;
}

// The fixed pairs that route every later command to the output's driver.
void setFixedPairs(TVD_Output &o) {
  // The pairs keep pointers, not copies, so the driver name has to live as long as the output. It
  // is either the static PostScript name or the buffer inside the output. fixedpairs equals the
  // index of the terminator.
  o.drivercall[0] = {DRVTAG_Name, word(o.drivername)};
  o.drivercall[1] = {DRVTAG_Window, word(o.window)};
  o.drivercall[2] = {DRVTAG_NoChoice, 1};
  o.drivercall[3] = {TAG_END, 0};
  o.fixedpairs = 3;
}

// The driver's OpenOutput; once it answers with its output handle, every
// later command is routed to it through the fixed pairs.
bool openDriver(TVD_Output &o, uint32_t subtype, CallTags &call) {
  // When the driver refuses, driverinstance stays null, and closeDriver then sends no closing
  // command for a job that never began.
  o.driverinstance = reinterpret_cast<void *>(driverCall(o, TVD_CMD_OPENOUTPUT, subtype, &o, call.list()));
  if (!o.driverinstance) return false;
  setFixedPairs(o);
  return true;
}

// The printer chosen now drives the output to its end, whatever is chosen
// later.
const char *chosenDriver(TVD_Output &o) {
  // The name is copied into the output because o.drivername and the first fixed pair point at it
  // for the whole job. Pointing at printsetup instead would let a later choice of printer redirect
  // a running job.
  TV_strncpy(o.drivermodule, o.display->printsetup.drivername, TVD_PRINTERNAME_SIZE - 1);
  return o.drivermodule;
}

// The caller's driver options, passed on under the driver's tags.
void passOptions(CallTags &call, const TagItem *tags) {
  call.pass(tags, OUTATTR_ArgCount, DRVTAG_ArgCount);
  call.pass(tags, OUTATTR_ArgWords, DRVTAG_ArgWords);
}

// ------------------------------------------------------------------ openers

bool openScreen(TVD_Output &o, const TagItem *tags) {
  // The window is required because both resolutions are read from it. The drawing target may be
  // null here, since OUTATTR_Target can set it later on a screen output.
  if (!o.window) return false;
  o.drawcontext = reinterpret_cast<void *>(tagData(tags, OUTATTR_Target));
  o.renderclass = TVD_CLASS_RASTER;
  auto *window = static_cast<WindowHandle *>(o.window);
  o.xresolution = static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_DPIX));
  o.yresolution = static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_DPIY));
  scaleToDevice(o);
  o.colorspace = TVD_COLORSPACE_RGB;
  return true;
}

// A resolution of 0 or below counts as not given: it would make the
// transform singular.
bool openSpecial(TVD_Output &o, const TagItem *tags) {
  o.renderclass = TVD_CLASS_SPECIAL;
  o.colorspace = TVD_COLORSPACE_RGB;
  const int32_t x = positiveResolution(tags, OUTATTR_XResolution, 0);
  // The horizontal resolution decides: without it the transform stays unscaled even if a vertical
  // one was given. With it, a missing vertical one takes the same value, so 300 alone means 300 by
  // 300.
  if (x > 0) {
    o.xresolution = x;
    o.yresolution = positiveResolution(tags, OUTATTR_YResolution, x);
    scaleToDevice(o);
  }
  // The presence of the tag opens the requester, not its value. The value is the text, which
  // setAttr puts in once the output is open.
  if (TV_FindTagItem(OUTATTR_Progress, tags)) openProgress(o);
  return true;
}

// Halftoning may change the separation amounts; a bitmap keeps the output's own.
bool setUpBitmapTones(TVD_Output &o) {
  constexpr uint16_t frequencies[TVD_SCREENS] = {kScreenFrequency, kScreenFrequency, kScreenFrequency,
                                                 kScreenFrequency};
  constexpr const char *spots[TVD_SCREENS] = {kSpotFunction, kSpotFunction, kSpotFunction, kSpotFunction};
  // Saved before initdither, which may overwrite them in the output. Afterwards each amount is put
  // back, and its table rebuilt, only if it really changed. For example, the default ucr of 8000
  // replaced by 0 would be restored to 8000 here.
  const uint16_t ucr = o.ucr, gcr = o.gcr;
  if (!initdither(&o, 0, frequencies, kScreenAngles, spots)) return false;
  // Gamma is not saved like the other two. Any channel that differs from neutral sends all of them
  // back to neutral.
  if (std::ranges::any_of(o.gamma, [](uint16_t g) { return g != kGammaOne; })) {
    std::ranges::fill(o.gamma, kGammaOne);
    buildgammatables(&o);
  }
  if (o.ucr != ucr) {
    o.ucr = ucr;
    builducrtable(&o);
  }
  if (o.gcr != gcr) {
    o.gcr = gcr;
    buildgcrtable(&o);
  }
  return true;
}

// The tile raster writes its rows into the bitmap as they stand, so the
// bitmap's pixels must be the raster's: a byte a channel (and its alpha).
bool readBitmapFormat(TVD_Output &o) {
  uint16_t model = 0, alpha = 0, width = 0, height = 0, bytes = 0;
  // The getter writes through untyped pointers, so the variables must keep the 16-bit width it
  // stores.
  TVD_GetBitmapAttr(o.bitmap, BMATTR_ColorModel, &model, BMATTR_Alpha, &alpha, BMATTR_Width, &width, BMATTR_Height,
                    &height, BMATTR_BytesPerPixel, &bytes, TAG_END);
  // Any model other than RGB and CMYK counts as a single channel. RGB with alpha needs 3 + 1 = 4
  // bytes and passes, while RGB with two bytes a channel has 6 and is refused. A refusal comes
  // before anything is written to the output.
  const uint16_t channels = model == TVD_BITMAP_RGB ? 3 : model == TVD_BITMAP_CMYK ? 4 : 1;
  if (bytes != channels + (alpha ? 1 : 0)) return false;
  o.colorspace = model;
  o.alpha = alpha ? 1 : 0;
  o.pixelwidth = width;
  o.pixelheight = height;
  return true;
}

bool openBitmap(TVD_Output &o, const TagItem *tags) {
  o.bitmap = reinterpret_cast<TVD_Bitmap *>(tagData(tags, OUTATTR_Target));
  // The format has to be read first, because the default page edges below are worked out from the
  // pixel size it stores.
  if (!o.bitmap || !readBitmapFormat(o)) return false;
  o.renderclass = TVD_CLASS_RASTER;
  o.xresolution = positiveResolution(tags, OUTATTR_XResolution, kBitmapResolution);
  o.yresolution = positiveResolution(tags, OUTATTR_YResolution, kBitmapResolution);
  scaleToDevice(o);
  const auto left = static_cast<COORD>(tagData(tags, OUTATTR_PageLeft));
  const auto top = static_cast<COORD>(tagData(tags, OUTATTR_PageTop));
  // Without a right edge the page is as wide as the bitmap: 720 pixels at 72 dpi are 10 inches, so
  // right becomes left plus 10 * kInch. The cast to 32 bits and back keeps the sign of a negative
  // coordinate. The bottom edge works the same way.
  const auto right = static_cast<COORD>(tagData(
      tags, OUTATTR_PageRight, static_cast<uint32_t>(left + TV_MuluDivuCOORD(kInch, o.pixelwidth, o.xresolution))));
  const auto bottom = static_cast<COORD>(tagData(
      tags, OUTATTR_PageBottom, static_cast<uint32_t>(top + TV_MuluDivuCOORD(kInch, o.pixelheight, o.yresolution))));
  o.pageleft = left;
  o.pagetop = top;
  o.pagewidth = right - left;
  o.pageheight = bottom - top;
  // The whole bitmap is a single strip, so the strip has the size in pixels and not in document
  // units.
  o.stripwidth = o.pixelwidth;
  o.stripheight = o.pixelheight;
  if (!setUpBitmapTones(o)) return false;
  if (TV_FindTagItem(OUTATTR_Progress, tags)) openProgress(o);
  return true;
}

bool openEPS(TVD_Output &o, const TagItem *tags) {
  o.file = reinterpret_cast<FileHandle *>(tagData(tags, OUTATTR_Target));
  if (!o.file) return false;
  // From here on the output counts as a PostScript job, and closeDriver and singleAttr treat it as
  // one. The kind the caller asked for survives only in the argument of TVD_OpenOutputA.
  o.kind = TVD_OUTPUT_POSTSCRIPT;
  o.renderclass = TVD_CLASS_VECTOR;
  o.graphickinds = TVD_GRAPHICKINDS_VECTOR;
  o.colorspace = TVD_COLORSPACE_CMYK;
  o.drivername = kPostScriptDriver;
  const auto left = static_cast<COORD>(tagData(tags, OUTATTR_PageLeft, 0));
  const auto top = static_cast<COORD>(tagData(tags, OUTATTR_PageTop, 0));
  const auto right = static_cast<COORD>(tagData(tags, OUTATTR_PageRight, kLetterWidth));
  const auto bottom = static_cast<COORD>(tagData(tags, OUTATTR_PageBottom, kLetterHeight));
  o.pageleft = left;
  o.pagetop = top;
  // Both edges belong to the page here: the defaults 0 and 15544800 give a width of 15544801.
  // openBitmap takes the plain difference instead.
  o.pagewidth = right - left + 1;
  o.pageheight = bottom - top + 1;
  if (!allocateDriverCall(o, TVD_DRIVERCALL_PAIRS)) return false;
  CallTags call{{DRVTAG_Name, word(kPostScriptDriver)},
                {DRVTAG_Window, word(o.window)},
                {DRVTAG_NoChoice, 1},
                {DRVTAG_OwnFile, 1},
                {DRVTAG_Landscape, 0},
                {DRVTAG_Left, static_cast<uint32_t>(left)},
                {DRVTAG_Top, static_cast<uint32_t>(top)},
                {DRVTAG_Right, static_cast<uint32_t>(right)},
                {DRVTAG_Bottom, static_cast<uint32_t>(bottom)},
                {DRVTAG_File, word(o.file)}};
  call.pass(tags, OUTATTR_Color, DRVTAG_ColorSpace);
  passOptions(call, tags);
  if (!openDriver(o, kPostScriptSubtype, call)) return false;
  o.stripwidth = o.pagewidth;
  o.stripheight = o.pageheight;
  openProgress(o);
  return true;
}

// The page of a PostScript job: from the print dialog's record, else the
// driver's answer.
bool postScriptPage(TVD_Output &o, uint16_t &ownFile) {
  // Letter size stands for whatever the driver leaves unanswered. With a print record the driver
  // is not asked at all, so ownFile stays 0 and the caller makes a spool file.
  COORD width = kLetterWidth, height = kLetterHeight;
  if (o.print) {
    printRecordPage(o.print, o.landscape, width, height);
  } else {
    TVD_Display &display = *o.display;
    // Each entry holds the address of a variable that the driver fills in, so the variables must
    // keep the width the driver writes. The orientation goes directly into the output.
    TagItem query[] = {{DRVTAG_OwnFile, word(&ownFile)},
                       {DRVTAG_PaperWidth, word(&width)},
                       {DRVTAG_PaperHeight, word(&height)},
                       {DRVTAG_Landscape, word(&o.landscape)},
                       {TAG_END, 0}};
    CallTags call{{DRVTAG_Window, word(o.window)},
                  {DRVTAG_Name, word(o.drivername)},
                  {DRVTAG_Settings, word(display.printsetup.settings)},
                  {DRVTAG_NoChoice, 1}};
    if (!driverCall(o, TVD_CMD_OUTPUTQ, kPostScriptSubtype, query, call.list())) return false;
  }
  o.pagewidth = o.stripwidth = width;
  o.pageheight = o.stripheight = height;
  return true;
}

bool openPostScriptPrinter(TVD_Output &o, const TagItem *tags) {
  TVD_Display &display = *o.display;
  o.kind = TVD_OUTPUT_POSTSCRIPT;
  o.renderclass = TVD_CLASS_VECTOR;
  o.graphickinds = TVD_GRAPHICKINDS_VECTOR;
  o.colorspace = TVD_COLORSPACE_CMYK;
  o.drivername = chosenDriver(o);
  uint16_t ownFile = 0;
  if (!postScriptPage(o, ownFile)) return false;
  // A driver that answers that it has its own file gets no spool file. o.file then stays unset and
  // no DRVTAG_File is passed below.
  if (!ownFile && !makeSpoolFile(o)) return false;
  // Without the tag the count stays at the 1 that TVD_OpenOutputA set. The same tag is also passed
  // to the driver further down.
  if (const TagItem *copies = TV_FindTagItem(OUTATTR_Copies, tags)) o.copies = static_cast<uint16_t>(copies->ti_Data);
  if (!allocateDriverCall(o, TVD_DRIVERCALL_PAIRS)) return false;
  CallTags call{{DRVTAG_Name, word(o.drivername)},
                {DRVTAG_Window, word(o.window)},
                {DRVTAG_Settings, word(display.printsetup.settings)},
                {DRVTAG_NoChoice, 1}};
  if (o.file) call.add(DRVTAG_File, word(o.file));
  call.pass(tags, OUTATTR_Color, DRVTAG_ColorSpace);
  passOptions(call, tags);
  call.pass(tags, OUTATTR_Copies, DRVTAG_Copies);
  call.pass(tags, OUTATTR_FileName, DRVTAG_FileName);
  if (!openDriver(o, kPostScriptSubtype, call)) {
    discardSpoolFile(o);
    return false;
  }
  // Taken only once the driver has opened, so the failures above leave no wait state to give back.
  holdWaitState(o);
  openProgress(o);
  return true;
}

// What a raster printer driver is asked before its output opens, preset
// with what stands when the driver does not answer.
struct RasterAnswers {
  // The widths of these fields are part of the driver call, because askRasterDriver hands out
  // their addresses. The zeros for ucr and gcr are placeholders: openRasterPrinter puts the
  // output's own amounts there before asking.
  uint16_t colorspace = 0, xresolution = 0, yresolution = 0;
  COORD width = 0, height = 0;
  uint16_t landscape = 0, granularity = 1, dithertype = 0;
  int32_t values[6] = {};
  uint16_t gamma[4] = {kGammaOne, kGammaOne, kGammaOne, kGammaOne};
  uint16_t ucr = 0, gcr = 0;
  uint16_t frequencies[TVD_SCREENS] = {kScreenFrequency, kScreenFrequency, kScreenFrequency, kScreenFrequency};
  int32_t angles[TVD_SCREENS] = {kScreenAngles[0], kScreenAngles[1], kScreenAngles[2], kScreenAngles[3]};
  char spots[TVD_SCREENS][TVD_SPOTNAME_SIZE] = {"Dot", "Dot", "Dot", "Dot"};
};

bool askRasterDriver(TVD_Output &o, uint16_t asked, RasterAnswers &a) {
  // Two lists go to the driver: this one holds addresses for its answers, and the call list below
  // holds what it is told. DRVTAG_ColorSpace is in both, once as the address to fill and once as
  // the colour space asked for.
  std::vector<TagItem> query = {{DRVTAG_ColorSpace, word(&a.colorspace)},   {DRVTAG_XRes, word(&a.xresolution)},
                                {DRVTAG_YRes, word(&a.yresolution)},        {DRVTAG_PaperWidth, word(&a.width)},
                                {DRVTAG_PaperHeight, word(&a.height)},      {DRVTAG_Landscape, word(&a.landscape)},
                                {DRVTAG_PixelHeight, word(&a.granularity)}, {DRVTAG_Dither, word(&a.dithertype)}};
  // The six values are asked for through consecutive tag numbers, so DRVTAG_Values and the five
  // numbers after it belong together. rasterGeometry takes the device offsets from indexes 4 and
  // 5.
  for (uint32_t i = 0; i < 6; ++i) query.push_back({DRVTAG_Values + i, word(&a.values[i])});
  query.insert(query.end(), {{DRVTAG_Gamma, word(a.gamma)},
                             {DRVTAG_UCR, word(&a.ucr)},
                             {DRVTAG_GCR, word(&a.gcr)},
                             {DRVTAG_Frequencies, word(a.frequencies)},
                             {DRVTAG_Angles, word(a.angles)},
                             {DRVTAG_Spots, word(a.spots)},
                             {TAG_END, 0}});
  CallTags call{{DRVTAG_Name, word(o.drivername)},
                {DRVTAG_Settings, word(o.display->printsetup.settings)},
                {DRVTAG_NoChoice, 1},
                {DRVTAG_ColorSpace, asked}};
  return driverCall(o, TVD_CMD_OUTPUTQ, kAnyDriverSubtype, query.data(), call.list()) != 0;
}

// Colour space and bits per pixel from the driver's answer: without colour
// asked for, a colour answer becomes grey.
void rasterPixels(TVD_Output &o, uint16_t answer, uintptr_t colourTag) {
  // The colour tag is tested in two ways. Any value but 0 lets a colour answer stand, while only 1
  // gives 24 bits to an answer not listed below. So answer 4 becomes 32 bits with a colour tag and
  // 8-bit grey without one.
  const bool colour = colourTag != 0;
  if ((answer == 3 || answer == 4 || answer == 5) && !colour) {
    o.colorspace = TVD_COLORSPACE_GREY;
    o.bitsperpixel = 8;
    return;
  }
  o.colorspace = answer;
  if (answer == 3 || answer == 5)
    o.bitsperpixel = 24;
  else if (answer == 2)
    o.bitsperpixel = 8;
  else if (answer == 4)
    o.bitsperpixel = 32;
  else
    o.bitsperpixel = colourTag == 1 ? 24 : 8;
}

uint16_t pixelsAcross(uint16_t resolution, COORD extent) {
  // The fraction is cut off, not rounded. At 300 dpi a Letter width of 15544800 units is 8.5
  // inches and gives 2550 pixels. Despite the name, it serves for the height as well.
  const float pixels = float(resolution) * float(extent) / float(kInch);
  return static_cast<uint16_t>(static_cast<int64_t>(pixels));
}

int32_t roundUp(int64_t value, uint16_t granularity) {
  // A granularity of 0 counts as 1, which avoids a division by zero. With 16, a value of 600
  // becomes 615 / 16 * 16 = 608. The sum is made in 64 bits and the result is capped to fit the
  // 32-bit strip height.
  const int64_t g = granularity ? granularity : 1;
  return static_cast<int32_t>(std::min<int64_t>((value + g - 1) / g * g, INT32_MAX));
}

// A page of less than an inch of rows is one strip; a taller one goes in
// strips of two inches.
void rasterGeometry(TVD_Output &o, const RasterAnswers &a) {
  o.pagewidth = a.width;
  o.pageheight = a.height;
  o.xresolution = a.xresolution;
  o.yresolution = a.yresolution;
  o.pixelwidth = pixelsAcross(a.xresolution, a.width);
  o.pixelheight = pixelsAcross(a.yresolution, a.height);
  o.landscape = a.landscape;
  o.deviceoffsetx = a.values[4];
  o.deviceoffsety = a.values[5];
  o.stripwidth = o.pixelwidth;
  // At 300 dpi and a granularity of 16, a page of 3300 rows gets strips of 600 rounded up to 608,
  // and a page of 150 rows gets one strip of 160. The strip may be taller than the page: 450 rows
  // still get 608.
  o.stripheight = a.yresolution > o.pixelheight ? roundUp(o.pixelheight, a.granularity)
                                                : roundUp(2 * int64_t(a.yresolution), a.granularity);
}

bool setUpRasterTones(TVD_Output &o, const RasterAnswers &a) {
  const char *spots[TVD_SCREENS] = {a.spots[0], a.spots[1], a.spots[2], a.spots[3]};
  // Runs before the comparisons because it may change the amounts in the output. Here the driver's
  // answers win, whereas setUpBitmapTones restores what the output had. Each table is rebuilt only
  // when its value differs.
  if (!initdither(&o, a.dithertype, a.frequencies, a.angles, spots)) return false;
  if (!std::equal(std::begin(a.gamma), std::end(a.gamma), o.gamma)) {
    std::copy(std::begin(a.gamma), std::end(a.gamma), o.gamma);
    buildgammatables(&o);
  }
  if (a.ucr != o.ucr) {
    o.ucr = a.ucr;
    builducrtable(&o);
  }
  if (a.gcr != o.gcr) {
    o.gcr = a.gcr;
    buildgcrtable(&o);
  }
  return true;
}

bool openRasterPrinter(TVD_Output &o, const TagItem *tags) {
  TVD_Display &display = *o.display;
  o.kind = TVD_OUTPUT_RASTERPRINTER;
  o.renderclass = TVD_CLASS_RASTER;
  o.drivername = chosenDriver(o);
  const uintptr_t colourTag = tagData(tags, OUTATTR_Color);
  RasterAnswers answers;
  // Presets the answers with the output's amounts, so a driver that says nothing about them leaves
  // the defaults from setUpTones in force.
  answers.ucr = o.ucr;
  answers.gcr = o.gcr;
  // Only a colour tag of exactly 1 asks for RGB. Other values ask for grey, though rasterPixels
  // still accepts a colour answer for any value but 0.
  if (!askRasterDriver(o, colourTag == 1 ? TVD_COLORSPACE_RGB : TVD_COLORSPACE_GREY, answers)) return false;
  rasterPixels(o, answers.colorspace, colourTag);
  rasterGeometry(o, answers);
  if (!setUpRasterTones(o, answers) || !allocateDriverCall(o, TVD_DRIVERCALL_PAIRS)) return false;
  // The pixel size, depth and colour space passed here are the results of rasterPixels and
  // rasterGeometry, so both have to run before this list is built. The driver also receives a
  // function table and the output itself.
  CallTags call{{DRVTAG_Name, word(o.drivername)},
                {DRVTAG_Window, word(o.window)},
                {DRVTAG_NoChoice, 1},
                {DRVTAG_Settings, word(display.printsetup.settings)},
                {DRVTAG_Table, word(_rastermodfunctbl)},
                {DRVTAG_Output, word(&o)},
                {DRVTAG_ColorSpace, o.colorspace},
                {DRVTAG_PixelWidth, o.pixelwidth},
                {DRVTAG_PixelHeight, o.pixelheight},
                {DRVTAG_Depth, o.bitsperpixel},
                {DRVTAG_XRes, static_cast<uint32_t>(o.xresolution)},
                {DRVTAG_YRes, static_cast<uint32_t>(o.yresolution)}};
  call.pass(tags, OUTATTR_Copies, DRVTAG_Copies);
  passOptions(call, tags);
  call.pass(tags, OUTATTR_JobText, DRVTAG_Title);
  if (!openDriver(o, kRasterSubtype, call)) return false;
  scaleToDevice(o);
  holdWaitState(o);
  openProgress(o);
  return true;
}

bool openPrinter(TVD_Output &o, const TagItem *tags) {
  // Has to come first: the switch reads the driver type from printsetup, and chosenDriver then
  // copies the driver name from it.
  talvenor::disp::readPrinterChoices(*o.display);
  switch (o.display->printsetup.drivertype) {
    case TVD_DRIVER_POSTSCRIPT: return openPostScriptPrinter(o, tags);
    case TVD_DRIVER_RASTER: return openRasterPrinter(o, tags);
    default: return false;
  }
}

bool openPDF(TVD_Output &o, const TagItem *tags) {
  o.pdfcallback = reinterpret_cast<TVD_OutputFunc>(tagData(tags, OUTATTR_PDFCallback));
  // The callback is the one thing a PDF output cannot do without. No printer driver is opened for
  // it, so driverinstance stays null and closeDriver has nothing to do.
  if (!o.pdfcallback) return false;
  o.pdfuserdata = reinterpret_cast<void *>(tagData(tags, OUTATTR_PDFUserData));
  o.renderclass = TVD_CLASS_VECTOR;
  o.graphickinds = TVD_GRAPHICKINDS_VECTOR;
  o.colorspace = TVD_COLORSPACE_CMYK;
  o.pagewidth = o.stripwidth = kLetterWidth;
  o.pageheight = o.stripheight = kLetterHeight;
  if (!allocateDriverCall(o, TVD_PDFCALL_PAIRS)) return false;
  // A PDF output has no driver to name, so both fixed pairs are fillers that a reader of the list
  // passes over. fixedpairs is 2 here, not 3, and again equals the index of the terminator.
  o.drivercall[0] = o.drivercall[1] = {TAG_IGNORE, 0};
  o.drivercall[2] = {TAG_END, 0};
  o.fixedpairs = 2;
  if (TV_FindTagItem(OUTATTR_Progress, tags)) openProgress(o);
  return true;
}

bool runOpener(TVD_Output &o, int32_t kind, const TagItem *tags) {
  // Switches on the full 32-bit kind and not on o.kind, which was cut to 16 bits. A number too
  // large for the field therefore ends in the default case and cannot pass for a valid kind.
  switch (kind) {
    case TVD_OUTPUT_SCREEN: return openScreen(o, tags);
    case TVD_OUTPUT_SPECIAL: return openSpecial(o, tags);
    case TVD_OUTPUT_PRINTER: return openPrinter(o, tags);
    case TVD_OUTPUT_PDF: return openPDF(o, tags);
    case TVD_OUTPUT_BITMAP: return openBitmap(o, tags);
    case TVD_OUTPUT_EPS: return openEPS(o, tags);
    default: return false;
  }
}

void askDriverOffers(TVD_Output &o) {
  // The answers are stored by position, so driveroffers and kOptionalCommands have to keep the
  // same order and length.
  for (int i = 0; i < TVD_DRIVEROFFERS; ++i) o.driveroffers[i] = askDriverOffer(o, kOptionalCommands[i]);
}

// --------------------------------------------------------------- lifecycle

bool makeParts(TVD_Output &o) {
  o.transform = TV_CreateTM2D(o.app);
  // Cloned before any opener scales the transform, so the base keeps the unscaled state. A null
  // clone also covers a failed transform, which is why the check below does not name the transform
  // itself.
  o.basetransform = o.transform ? TV_CloneTM2D(o.transform) : nullptr;
  o.transformstack = TV_CreateStack(o.app, sizeof(TransformEntry));
  o.rasterstack = TV_CreateStack(o.app, sizeof(void *));
  o.devicepath = zz_path_create(o.display);
  o.documentpath = zz_path_create(o.display);
  o.oldpath = zz_path_create(o.display);
  return o.basetransform && o.transformstack && o.rasterstack && o.devicepath && o.documentpath && o.oldpath;
}

void setUpTones(TVD_Output &o) {
  std::ranges::fill(o.gamma, kGammaOne);
  // The tables are built here without condition. The openers depend on that, since they rebuild a
  // table only when its value differs from the one set here.
  buildgammatables(&o);
  o.ucr = kDefaultUCR;
  o.gcr = kDefaultGCR;
  builducrtable(&o);
  buildgcrtable(&o);
}

// Tells the driver that the job ends; a PostScript job's spool file then
// goes to the printer.
void closeDriver(TVD_Output &o) {
  if (!o.driverinstance) return;
  if (o.kind == TVD_OUTPUT_POSTSCRIPT) {
    // Without a file the third pair becomes a filler, so the list can be written in one piece for
    // both cases.
    CallTags call{{DRVTAG_Name, word(o.drivername)},
                  {DRVTAG_NoChoice, 1},
                  o.file ? TagItem{DRVTAG_File, word(o.file)} : TagItem{TAG_IGNORE, 0}};
    driverCall(o, TVD_CMD_CLOSEOUTPUT, kPostScriptSubtype, o.driverinstance, call.list());
    clearpsfonts(&o);
    // The file is sent only after the driver has been told to close, so whatever it writes at the
    // end of the job is included. An EPS output has a file but no spool path and is left alone.
    if (o.spoolpath[0] && o.file) sendprintfile(&o);
  } else if (o.kind == TVD_OUTPUT_RASTERPRINTER) {
    CallTags call{{DRVTAG_Name, word(o.drivername)}, {DRVTAG_NoChoice, 1}};
    driverCall(o, TVD_CMD_CLOSEOUTPUT, kRasterSubtype, o.driverinstance, call.list());
  }
  o.driverinstance = nullptr;
}

// Everything the output holds, whatever stage its opening reached. The
// wait state is given back only by the output that took it.
void release(TVD_Output &o) {
  // Also runs after a failed makeParts, so any part may still be missing. The node itself is left
  // to the caller, which frees it afterwards. Some pointers, such as the transforms and stacks,
  // are not cleared, so this must run only once for an output.
  TV_FreeString(o.thumblabel);
  o.thumblabel = nullptr;
  // A strip left open looks into the tile raster: the raster itself goes.
  talvenor::disp::endScreenStrip(o);
  for (zz_raster **raster : {&o.tileraster, &o.clipraster, &o.patternraster, &o.gradientraster}) {
    zz_raster_free(*raster);
    *raster = nullptr;
  }
  closeDriver(o);
  if (o.progress) TV_DestroyProgressRequester(o.progress);
  o.progress = nullptr;
  if (o.waitstate) TV_AppWaitState(o.app, 0);
  o.waitstate = 0;
  cleanupdither(&o);
  talvenor::disp::freeTextLine(o);
  talvenor::disp::dropHandleGroup(o);
  closecurrentfont(&o);
  destroyscanlines(o.scanlines);
  o.scanlines = nullptr;
  cleanupcolors_output(&o);
  TV_MFree(o.drivercall);
  o.drivercall = nullptr;
  zz_path_free(o.devicepath);
  zz_path_free(o.documentpath);
  zz_path_free(o.oldpath);
  o.devicepath = o.documentpath = o.oldpath = nullptr;
  talvenor::disp::clearTransformStack(o);
  // The stack holds bare pointers, so the rasters still on it have to be freed one by one before
  // the stack goes.
  for (void *raster = nullptr; TV_PopStack(o.rasterstack, &raster);) zz_raster_free(static_cast<zz_raster *>(raster));
  TV_FreeStack(o.transformstack);
  TV_FreeStack(o.rasterstack);
  TV_FreeTM2D(o.transform);
  TV_FreeTM2D(o.basetransform);
  talvenor::disp::dropScreenRecord(o);
  TV_FreeList(o.pages);
}

// -------------------------------------------------------------- attributes

// The 16-bit tags of get by list; every other answered tag but the pointer
// tags is written as 32 bits.
bool isWordTag(uint32_t tag) {
  // The list decides how many bytes writeAttr stores in the caller's variable. A new tag of
  // singleAttr that is named neither here nor in isPointerTag is written as 4 bytes.
  switch (tag) {
    case OUTATTR_Kind:
    case OUTATTR_XResolution:
    case OUTATTR_YResolution:
    case OUTATTR_Cancelled:
    case OUTATTR_Disabled:
    case OUTATTR_RasterFresh: return true;
    default: return false;
  }
}

bool isPointerTag(uint32_t tag) {
  // Left out of this list, a pointer or user value would be cut to its low 32 bits on a 64-bit
  // platform.
  switch (tag) {
    case OUTATTR_Window:
    case OUTATTR_Target:
    case OUTATTR_PathData:
    case OUTATTR_Transform:
    case OUTATTR_ProgressHandle:
    case OUTATTR_UserData1:
    case OUTATTR_UserData2:
    case OUTATTR_UserData3: return true;
    default: return false;
  }
}

uintptr_t pathData(TVD_Output &o) {
  // Rebuilds the old-style path from the current device path. The length and count tags read
  // oldpath without rebuilding it, so a caller has to ask for OUTATTR_PathData first, also within
  // one tag list. The address returned belongs to the output.
  buildoldpath(o.app, o.devicepath, o.oldpath);
  void *data = TV_MHLock(o.oldpath->elements);
  TV_MHUnlock(o.oldpath->elements);
  return word(data);
}

// The value of every tag answered one value at a time.
std::optional<uintptr_t> singleAttr(TVD_Output &o, uint32_t tag) {
  switch (tag) {
    case OUTATTR_Kind:
      // Callers see one printer kind for both driver families. An EPS output reports as a printer
      // too, because its opener turned it into a PostScript job.
      return o.kind == TVD_OUTPUT_POSTSCRIPT || o.kind == TVD_OUTPUT_RASTERPRINTER ? TVD_OUTPUT_PRINTER : o.kind;
    case OUTATTR_XResolution: return static_cast<uint32_t>(o.xresolution);
    case OUTATTR_YResolution: return static_cast<uint32_t>(o.yresolution);
    case OUTATTR_Window: return word(o.window);
    case OUTATTR_DisplayFlags: return o.displayflags;
    case OUTATTR_GraphicKinds: return o.graphickinds;
    case OUTATTR_Target: return o.kind == TVD_OUTPUT_SCREEN ? word(o.drawcontext) : 0;
    case OUTATTR_ProgressValue: return o.progress ? TV_GetProgressRequesterAttr(o.progress, PROGREQ_Current) : 0;
    case OUTATTR_ProgressMax: return o.progress ? TV_GetProgressRequesterAttr(o.progress, PROGREQ_Total) : 0;
    case OUTATTR_Cancelled: return o.progress && TV_GetProgressRequesterAttr(o.progress, PROGREQ_Cancelled) ? 1 : 0;
    case OUTATTR_Disabled: return o.enabled ? 0 : 1;
    case OUTATTR_PathData: return pathData(o);
    case OUTATTR_PathLength: return o.oldpath->length;
    case OUTATTR_PathCount: return static_cast<uint32_t>(o.oldpath->count);
    case OUTATTR_Transform: return word(o.transform);
    case OUTATTR_RasterFresh: return o.rasterfresh;
    // The index comes from the distance to the first tag, so the three user data tags must stay
    // consecutive.
    case OUTATTR_UserData1:
    case OUTATTR_UserData2:
    case OUTATTR_UserData3: return o.userdata[tag - OUTATTR_UserData1];
    case OUTATTR_ProgressHandle: return word(o.progress);
    // An empty result differs from the value 0: writeAttr leaves the caller's variable untouched
    // for an unknown tag, while TVD_GetOutputAttrTag turns it into 0.
    default: return std::nullopt;
  }
}

struct Box {
  int32_t left, top, right, bottom;
};

// The device strip mapped back into document units.
Box visiblePage(const TVD_Output &o) {
  // A special output has no strip to bound it, so its box is as good as unlimited. The limits are
  // symmetric and can be negated without overflow.
  if (o.kind == TVD_OUTPUT_SPECIAL) return {-INT32_MAX, -INT32_MAX, INT32_MAX, INT32_MAX};
  // For a PostScript job with orientation 1 the sides of the strip change places before its
  // corners are mapped.
  const bool turned = o.kind == TVD_OUTPUT_POSTSCRIPT && o.orientation == 1;
  const COORD w = turned ? o.stripheight : o.stripwidth, h = turned ? o.stripwidth : o.stripheight;
  // Starts inside out, so the first corner replaces all four limits. All four corners are mapped
  // because a rotating transform can turn any of them into the outermost one.
  Box box{INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX};
  for (auto [dx, dy] : {std::pair{0, 0}, {0, h}, {w, 0}, {w, h}}) {
    COORD x = 0, y = 0;
    TV_InverseApplyTM2D(o.transform, &x, &y, dx, dy);
    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
  }
  return box;
}

// Unlike visiblePage, this does not go back through the transform: the box stays in the
// coordinates of the device path.
Box pathBox(const TVD_Output &o) {
  const TVD_Path &p = *o.devicepath;
  return {TV_DoubleToCoord(p.minx), TV_DoubleToCoord(p.miny), TV_DoubleToCoord(p.maxx), TV_DoubleToCoord(p.maxy)};
}

void writeBox(uintptr_t data, Box box) {
  const int32_t values[4] = {box.left, box.top, box.right, box.bottom};
  // The caller's address must have room for four 32-bit integers, in the order left, top, right,
  // bottom.
  std::memcpy(reinterpret_cast<void *>(data), values, sizeof values);
}

void writeAttr(TVD_Output &o, uint32_t tag, uintptr_t data) {
  // The two boxes are handled here because four numbers do not fit the single value of singleAttr.
  // TVD_GetOutputAttrTag therefore answers 0 for them.
  if (tag == OUTATTR_PageRect) return writeBox(data, visiblePage(o));
  if (tag == OUTATTR_PathBox) return writeBox(data, pathBox(o));
  const std::optional<uintptr_t> value = singleAttr(o, tag);
  if (!value) return;
  if (isPointerTag(tag))
    *reinterpret_cast<uintptr_t *>(data) = *value;
  else if (isWordTag(tag))
    *reinterpret_cast<uint16_t *>(data) = static_cast<uint16_t>(*value);
  else
    *reinterpret_cast<uint32_t *>(data) = static_cast<uint32_t>(*value);
}

void setTextAttributes(TVD_Output &o, const TagItem *tags, uintptr_t string) {
  // The string is measured by a separate tag, looked up in the whole list, so the order of the two
  // does not matter. Without the length the text attributes are ignored.
  const TagItem *length = TV_FindTagItem(OUTATTR_TextAttrsLength, tags);
  if (!length) return;
  TVD_Paint &paint = o.gstate.textpaint;
  if (parsecmdattr(&o.gstate, &o, &paint, nullptr, &paint.fill, &paint.fill.colors[0],
                   reinterpret_cast<const uint8_t *>(string), static_cast<int32_t>(length->ti_Data)))
    o.textchanged = 1;
}

void setAttr(TVD_Output &o, const TagItem *tags, uint32_t tag, uintptr_t data) {
  // Tags without a case pass through unnoticed. That is needed because TVD_OpenOutputA sends its
  // opening tags through here as well, including those meant only for an opener.
  switch (tag) {
    // Only the field changes: the transform keeps the scale it was given at opening.
    case OUTATTR_XResolution: o.xresolution = static_cast<int32_t>(data); break;
    case OUTATTR_YResolution: o.yresolution = static_cast<int32_t>(data); break;
    case OUTATTR_DisplayFlags: o.displayflags = static_cast<uint32_t>(data); break;
    case OUTATTR_Target:
      // The test on the kind matters at opening, when the tags of every output arrive here. For a
      // bitmap or EPS output the target is a bitmap or a file, which must not end up as a draw
      // context.
      if (o.kind == TVD_OUTPUT_SCREEN) o.drawcontext = reinterpret_cast<void *>(data);
      break;
    case OUTATTR_ProgressValue:
      if (o.progress) setProgressAttr(o.progress, PROGREQ_Current, data);
      break;
    case OUTATTR_ProgressMax:
      if (o.progress) setProgressAttr(o.progress, PROGREQ_Total, data);
      break;
    case OUTATTR_Progress:
      if (o.progress) setProgressAttr(o.progress, PROGREQ_Text, data);
      break;
    case OUTATTR_Disabled: o.enabled = static_cast<uint32_t>(data) ? 0 : 1; break;
    case OUTATTR_TextAttrs: setTextAttributes(o, tags, data); break;
    // Page and strip change together. visiblePage measures the strip, so this tag also moves
    // OUTATTR_PageRect, and openScreen leaves the size of a screen output to it.
    case OUTATTR_PageWidth: o.pagewidth = o.stripwidth = static_cast<int32_t>(data); break;
    case OUTATTR_PageHeight: o.pageheight = o.stripheight = static_cast<int32_t>(data); break;
    case OUTATTR_UserData1:
    case OUTATTR_UserData2:
    case OUTATTR_UserData3: o.userdata[tag - OUTATTR_UserData1] = data; break;
    case OUTATTR_Print: o.print = reinterpret_cast<TVD_Print *>(data); break;
  }
}

}  // namespace

// ====================================================================== outputs

TVD_Output *TVD_OpenOutputA(TVD_Display *display, int32_t kind, const TagItem *tags) {
  if (!display) return nullptr;
  auto *o = static_cast<TVD_Output *>(TV_CreateNodeA(display->app, sizeof(TVD_Output), nullptr));
  if (!o) return nullptr;
  o->display = display;
  o->app = display->app;
  o->print = reinterpret_cast<TVD_Print *>(tagData(tags, OUTATTR_Print));
  o->window = reinterpret_cast<void *>(tagData(tags, OUTATTR_Window));
  o->kind = static_cast<uint16_t>(kind);  // a kind outside the table fails in its opener
  o->enabled = 1;
  // One device pixel to a document unit, which matches the unscaled transform. The vector outputs
  // keep this, and openers with a real resolution replace it.
  o->xresolution = o->yresolution = kInch;
  o->scalex = o->scaley = TVD_SCALE_ONE;
  // Taken from the argument and not from o->kind, because the printer and EPS openers overwrite
  // the field with the driver family.
  const bool driven = kind == TVD_OUTPUT_PRINTER || kind == TVD_OUTPUT_EPS;
  bool opened = makeParts(*o);
  if (opened) {
    // The defaults have to stand before the opener runs, since its tone setup compares against
    // them and may replace them.
    setUpTones(*o);
    defaulttextattributes(display, &o->gstate);
    o->mask.type = TVD_MASK_NONE;
    talvenor::disp::clearScreenRequests(*o);
    if (driven) o->copies = 1;
    opened = runOpener(*o, kind, tags);
  }
  if (opened && driven) askDriverOffers(*o);
  // A colour state that cannot be set up also undoes what the opener set up.
  if (!opened || !initcolors_output(o)) {
    // Discarding comes before release because release runs closeDriver, which would send a spool
    // file still recorded in the output to the printer. It is called for every kind, so it has to
    // accept an output that has no spool file.
    discardSpoolFile(*o);
    release(*o);
    TV_FreeNode(o);
    return nullptr;
  }
  // Applies the opening tags once more as ordinary attributes. This is how a PDF output gets a
  // page size other than Letter, and how a new progress requester gets its text.
  TVD_SetOutputAttrA(o, tags);
  // Only a finished output joins the display's list, which is why the failure path above frees the
  // node without removing it.
  TV_AddNodeTail(display->outputs, o);
  return o;
}

// The parentheses around the name keep a function-like macro of the same name from expanding here.
TVD_Output *(TVD_OpenOutput)(TVD_Display *display, int32_t kind, ...) {
  COLLECT_TAGS(tags, kind, appOf(display), "TVD_OpenOutput");
  return TVD_OpenOutputA(display, kind, tags);
}

void TVD_CloseOutput(TVD_Output *output) {
  if (!output) return;
  // A PDF job's fonts are forgotten at its end, as a PostScript job's are
  // when its driver is told.
  if (output->kind == TVD_OUTPUT_PDF) clearpsfonts(output);
  release(*output);
  // The node has to leave the display's list before it is freed, or the list would keep a pointer
  // to released memory.
  TV_RemoveNode(output);
  TV_FreeNode(output);
}

// =================================================================== attributes

int32_t TVD_SetOutputAttrA(TVD_Output *output, const TagItem *tags) {
  // The answer is 0 only when the output or the list is missing; an unknown tag still gives 1.
  // Tags are applied in list order, so the later of two equal tags wins.
  if (!output || !tags) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setAttr(*output, tags, item->ti_Tag, item->ti_Data);
  return 1;
}

int16_t(TVD_SetOutputAttr)(TVD_Output *output, ...) {
  COLLECT_TAGS(tags, output, appOf(output), "TVD_SetOutputAttr");
  return static_cast<int16_t>(TVD_SetOutputAttrA(output, tags));
}

int32_t TVD_GetOutputAttrA(TVD_Output *output, const TagItem *tags) {
  if (!output || !tags) return 0;
  const TagItem *cursor = tags;
  // Here the data of each tag is the address that receives the value, and an entry with address 0
  // is skipped.
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Data) writeAttr(*output, item->ti_Tag, item->ti_Data);
  return 1;
}

int16_t(TVD_GetOutputAttr)(TVD_Output *output, ...) {
  COLLECT_TAGS(tags, output, appOf(output), "TVD_GetOutputAttr");
  return static_cast<int16_t>(TVD_GetOutputAttrA(output, tags));
}

uintptr_t TVD_GetOutputAttrTag(TVD_Output *output, uint32_t tag) {
  if (!output) return 0;
  // The print record can be read only this way, since singleAttr has no case for it and the list
  // form leaves the caller's variable as it was.
  if (tag == OUTATTR_Print) return word(output->print);
  return singleAttr(*output, tag).value_or(0);
}
