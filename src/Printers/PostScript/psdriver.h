// The PostScript printer driver: its job record, the option fields the job
// reads, the PPD lookups it makes, the writers every part of the driver
// writes through and the entries of its function list.
#ifndef TALVENOR_PRINTERS_POSTSCRIPT_PSDRIVER_H
#define TALVENOR_PRINTERS_POSTSCRIPT_PSDRIVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorModule.h"
#include "options.h"
#include "ppd.h"

namespace talvenor::ps {

// Tags of the driver's own calls that TalvenorDisp_driver.h does not name.
constexpr uint32_t kTagInstance = MODTAG_Instance;
constexpr uint32_t kTagJob = MODTAG_Object;
constexpr uint32_t kTagOptions = TAG_USER + 0x17;
constexpr uint32_t kTagApplicationName = TAG_USER + 0x01;
constexpr uint32_t kTagApplicationVersion = TAG_USER + 0x03;
constexpr uint32_t kTagPrinterType = TAG_USER + 0x07;
constexpr uint32_t kTagCopies = TAG_USER + 0x192;
constexpr uint32_t kTagOwnFile = TAG_USER + 0x193;
constexpr uint32_t kTagScreens = TAG_USER + 0x196;
constexpr uint32_t kTagTitle = TAG_USER + 0x29;  // a counted text; a label in tiles and thumbnails
constexpr uint32_t kTagAuthor = TAG_USER + 0x2B;
constexpr uint32_t kTagCopyright = TAG_USER + 0x2C;

constexpr int32_t kDefaultResolution = 1828800;
constexpr int32_t kLetterWidth = 15544800;
constexpr int32_t kLetterHeight = 20116800;
constexpr int kScreenSets = 5;  // cyan, magenta, yellow, black, spot
constexpr size_t kPlateNameSize = 74;
constexpr size_t kTitleSize = 64;
constexpr size_t kFeatureNameSize = 48;

// Where the options send the job.
enum SendTo : uint16_t { kSendToPrinter = 0, kSendToDiskFile = 1, kSendToEpsFile = 2 };

// One plate's halftone screen as the options give it: the values count
// only when their flags are set.
struct ScreenSet {
  uint16_t frequencygiven, anglegiven;
  uint32_t frequency;  // hundredths of a line per inch
  uint32_t angle;      // thousandths of a degree
};
static_assert(sizeof(ScreenSet) == 12);

// The option fields the driver's output reads, taken from the print setup's
// option record: the job keeps its own copy, sharing the printer
// description.
struct Options {
  PPDDescription *ppd;
  uint16_t colordevice;
  ScreenSet screens[kScreenSets];
  char inputslot[kFeatureNameSize];
  char paper[kFeatureNameSize];
  char duplex[kFeatureNameSize];
  int32_t width, height;              // the paper, COORD, not turned for landscape
  int32_t widthoffset, heightoffset;  // COORD, for a custom size
  uint16_t landscape;
  uint16_t eps;
  uint16_t ehandler;    // include the error handler
  uint16_t fontunload;  // 0 DOCUMENT, 1 PAGE, 2 UNLIMITED
  uint16_t sendto;      // SendTo
  uint16_t ucr, gcr;    // tenths of a percent
};

// ------------------------------------------------------------ option records

// The option record of a print setup (a PSPPData) copied into `out`, its
// description shared: the caller drops the share with releaseOptions.
bool copyOptions(const void *settings, Options &out);
void releaseOptions(Options &options);

// The module command showgui: the option record's actions for the driver
// instance of the call.
uintptr_t showgui(apphandle app, const TagItem *tags);

// ------------------------------------------------------------ the job

struct Instance {
  apphandle app;
  apphandle module;  // the driver's own record, with string table 101
};

struct Job {
  apphandle app;
  WindowHandle *window;
  TVD_Output *output;
  FileHandle *file;
  int32_t doc[4];   // left, top, right, bottom
  int32_t tile[4];  // the current tile
  int32_t originx, originy;
  int32_t xres, yres;
  Options options;
  uint16_t languagelevel;
  uint16_t fontformats;
  int16_t pagecount;  // -1: not counted
  uint16_t tilelandscape;
  uint16_t separation;
  uint16_t platekind;
  uint16_t optionsgiven;
  uint16_t plateoverprint;
  char platename[kPlateNameSize];
  uint32_t titlelength;
  uint8_t title[kTitleSize];
  uint16_t setuppending;
  uint16_t printermarks;
  uint16_t patternactive;
  uint16_t screensstale;
  int32_t markinset, marklength;
  uint16_t fontssaved;
  MHandle feature;
  uint32_t featurelength;
  // A disk or EPS file the job opened itself: written beside the target
  // and put in its place only once the trailer is written.
  bool ownsfile;
  // A command of the job failed: its file is not whole and never takes
  // the target's place.
  bool failed;
  char target[OSFILE_PATHSIZE];
  char partial[OSFILE_PATHSIZE + 8];
};

// ------------------------------------------------------------ writers (sup.cpp)

bool writestring(Job &job, const char *text);
bool writeline(Job &job, const char *text);
bool writen(Job &job, int32_t value);
bool writed(Job &job, int32_t value, int32_t divisor);
bool writec(Job &job, int32_t coord);
bool writedxdy(Job &job, int32_t dx, int32_t dy);
bool writexy(Job &job, int32_t x, int32_t y);
bool writevstring(Job &job, const uint8_t *text, uint32_t length);
bool writeunicode2(Job &job, uint32_t code);
// A number in the file's format: at most five decimals, no trailing zeros.
std::string formatNumber(int32_t value, int32_t divisor);
std::string psctoa(int32_t coord);
std::string pscitoa(int32_t coord);
bool beginadd(Job &job);
bool addstring(Job &job, const char *text);
bool addline(Job &job, const char *text);
bool addn(Job &job, int32_t value);
bool addc(Job &job, int32_t coord);
bool adddxdy(Job &job, int32_t dx, int32_t dy);
// A block of the document setup and its order number.
struct FeatureBlock {
  int32_t order;
  std::string text;
};
bool endadd(Job &job, std::vector<FeatureBlock> &list, int32_t order);
int32_t getorder(const PPDUI *ui);
bool PS_sendfile(Job &job, const char *name);
// Whether the user cancelled the job's output.
bool cancelled(const Job &job);
// Native text of a counted text (at most size - 1 bytes); empty on failure.
std::string nativeText(apphandle app, const uint8_t *counted, size_t size);

// ------------------------------------------------------------ plates and features (doc.cpp)

bool writePlateSetup(Job &job, const TagItem *tags);
bool writeDocumentSetup(Job &job, uint16_t mirror, uint16_t negative);
// A colour's four plate values, in ten-thousandths.
struct PlateColor {
  std::string stylename;  // native text
  uint16_t tint;
  uint16_t cyan, magenta, yellow, black;
  bool spot;
};
void plateValues(const Job &job, const PlateColor &color, int32_t out[4]);

// ------------------------------------------------------------ entries

// Module entries (main.cpp; the page query outputq is the option record's).
uintptr_t PS_OpenOutput(apphandle app, const TagItem *tags);
uintptr_t PS_CloseOutput(apphandle app, const TagItem *tags);
Job *jobOf(const TagItem *tags);

// Document structure (doc.cpp).
uintptr_t PS_BeginDocument(apphandle app, const TagItem *tags);
uintptr_t PS_EndDocument(apphandle app, const TagItem *tags);
uintptr_t PS_BeginTile(apphandle app, const TagItem *tags);
uintptr_t PS_EndTile(apphandle app, const TagItem *tags);
uintptr_t PS_BeginThumbnail(apphandle app, const TagItem *tags);
uintptr_t PS_EndThumbnail(apphandle app, const TagItem *tags);
uintptr_t PS_BeginPage(apphandle app, const TagItem *tags);
uintptr_t PS_EndPage(apphandle app, const TagItem *tags);
uintptr_t PS_BeginObject(apphandle app, const TagItem *tags);
uintptr_t PS_EndObject(apphandle app, const TagItem *tags);
uintptr_t PS_TranslateTM(apphandle app, const TagItem *tags);
uintptr_t PS_RotateTM(apphandle app, const TagItem *tags);
uintptr_t PS_ScaleTM(apphandle app, const TagItem *tags);
uintptr_t PS_SendEps(apphandle app, const TagItem *tags);
bool writeTrailer(Job &job);

// Paths, clips, fills and strokes (path.cpp).
uintptr_t PS_BeginPath(apphandle app, const TagItem *tags);
uintptr_t PS_PathMoveTo(apphandle app, const TagItem *tags);
uintptr_t PS_PathLineTo(apphandle app, const TagItem *tags);
uintptr_t PS_PathCurveTo(apphandle app, const TagItem *tags);
uintptr_t PS_PathClose(apphandle app, const TagItem *tags);
uintptr_t PS_WritePath(apphandle app, const TagItem *tags);
uintptr_t PS_BeginClip(apphandle app, const TagItem *tags);
uintptr_t PS_EndClip(apphandle app, const TagItem *tags);
uintptr_t PS_FillPath(apphandle app, const TagItem *tags);
uintptr_t PS_StrokePath(apphandle app, const TagItem *tags);
// Bitmaps (bm.cpp).
uintptr_t PS_SendBitmap(apphandle app, const TagItem *tags);
// Fonts and text lines (text.cpp).
uintptr_t PS_DownloadFontQ(apphandle app, const TagItem *tags);
uintptr_t PS_DownloadFont(apphandle app, const TagItem *tags);
uintptr_t PS_FillText(apphandle app, const TagItem *tags);
uintptr_t PS_StrokeText(apphandle app, const TagItem *tags);
// Fill and stroke records (fs.cpp): the paint of the next painting read
// from a command string.
bool ParseFillStrokeAttr(Job &job, const uint8_t *data, uint32_t length);

}  // namespace talvenor::ps

#endif
