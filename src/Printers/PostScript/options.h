// PostScript driver: its option record (printer description, destination,
// paper, input slot, duplex, screens, error handler, font unloading,
// UCR/GCR), kept between runs as the program arguments SETOUTPUT1 to
// SETOUTPUT5, the page query the display library asks about it, and the
// options panel embedded in the print-setup requester.
#ifndef TALVENOR_POSTSCRIPT_OPTIONS_H
#define TALVENOR_POSTSCRIPT_OPTIONS_H

#include <cstdint>

#include "TalvenorApp.h"
#include "ppd.h"

namespace talvenor::ps {

// Inks of the screen items, in order.
enum Ink : uint8_t { InkCyan, InkMagenta, InkYellow, InkBlack, InkSpot, InkCount };

// One ink's halftone screen; a value not given leaves the printer's own.
// Laid out as the display library's screen request (TVD_ScreenRequest).
struct PSScreen {
  uint16_t frequencygiven, anglegiven;
  int32_t frequency;  // hundredths of a line per inch
  int32_t angle;      // thousandths of a degree
};

constexpr size_t kPSNameSize = 64;     // printer name, screen-set name
constexpr size_t kPSPathSize = 256;    // PPD path
constexpr size_t kPSKeywordSize = 48;  // input slot, paper, duplex
// A plate name is cut to this many bytes (at a whole character).
constexpr size_t kPSPlateNameSize = 74;

// The screens of one translation of the PPD's ColorSepScreenFreq lines.
struct PSScreenSet {
  char name[kPSNameSize];
  PSScreen screens[InkCount];
};

// Document units (COORD) in a point: the PPD's sizes are points.
constexpr int32_t kPSCoordsPerPoint = 25400;

// Send-to values.
constexpr uint16_t kSendPrinter = 0;
constexpr uint16_t kSendDiskFile = 1;
constexpr uint16_t kSendEPSFile = 2;

// Font-unload values.
constexpr uint16_t kUnloadDocument = 0;
constexpr uint16_t kUnloadPage = 1;
constexpr uint16_t kUnloadUnlimited = 2;

// The option record; allocated zero-filled (TV_MAlloc), texts cut to their
// fields at a whole character.
struct PSPPData {
  PPDDescription *ppd;  // shared, use-counted
  char printername[kPSNameSize];
  uint16_t colordevice;
  uint16_t screensetcount;
  PSScreenSet *screensets;
  char ppdpath[kPSPathSize];
  uint16_t tofile;  // 1: a disk or EPS file
  PSScreen screens[InkCount];
  uint16_t sendto;  // kSendPrinter ...
  char inputslot[kPSKeywordSize];
  char paper[kPSKeywordSize];
  char duplex[kPSKeywordSize];
  int32_t width, height;              // COORD
  int32_t widthoffset, heightoffset;  // COORD
  uint16_t orientation;               // 0 portrait, 1 landscape
  int32_t imageable[4];               // left, bottom, right, top (panel only)
  uint16_t eps;
  uint16_t errorhandler;
  uint16_t fontunload;  // kUnloadDocument ...
  uint16_t ucr, gcr;    // tenths of a percent
};

// The driver's string table and the entries of it used here.
constexpr uint16_t kPSStrings = 101;
constexpr uint16_t kStrCannotWrite = 3;
constexpr uint16_t kStrAlertButtons = 4;
constexpr uint16_t kStrSaveTitle = 5;
constexpr uint16_t kStrSaveButton = 6;
constexpr uint16_t kStrFileCancel = 7;
constexpr uint16_t kStrPPDFileTitle = 8;
constexpr uint16_t kStrPPDFileOpen = 9;
constexpr uint16_t kStrNoPPD = 10;
constexpr uint16_t kStrManualFeed = 11;
constexpr uint16_t kStrDefaultScreens = 12;
constexpr uint16_t kStrCustom = 13;
constexpr uint16_t kStrFrequencyUnit = 14;
constexpr uint16_t kStrAngleUnit = 15;
constexpr uint16_t kStrPPDFolder = 16;
constexpr uint16_t kStrSendPrinter = 17;
constexpr uint16_t kStrSendDiskFile = 18;
constexpr uint16_t kStrSendEPSFile = 19;

// A string of the driver's table from the record that owns its resources
// (`strings`, the driver instance's module record), or our own wording
// when the table lacks it.
const char *psString(apphandle strings, uint16_t id);

// A number word as a user or a stored argument gives it: what starts like
// a number, a unit text or "%" after its digits left out, times `scale`;
// false (out unchanged) for anything else.
bool psReadNumber(const char *word, uint16_t scale, int32_t &out);

// UCR and GCR are tenths of a percent in 16 bits: a value outside 0 to
// 100 % would be stored back as another number, so it is held to them.
uint16_t psPercentTenths(int32_t tenths);

// Copies text into a field of `size` bytes, cut at a whole character.
void psCopyField(char *field, size_t size, const char *text);

// The record operations. `strings` is the driver instance's module record.
PSPPData *NewPSPPData(apphandle app);
void DefaultPSPPData(apphandle app, apphandle strings, PSPPData *record);
// Defaults, then SETOUTPUT1 to SETOUTPUT9, then `ppdpath` when the
// arguments name no PPD, then the PPD loaded.
void GetPSPPData(apphandle app, apphandle strings, PSPPData *record, const char *ppdpath);
// Stores the record as SETOUTPUT1 to SETOUTPUT5 and deletes SETOUTPUT6 to 9.
void SetPSPPData(apphandle app, apphandle strings, const PSPPData *record);
// Copies everything but the imageable area, sharing the description;
// false when the screen sets cannot be had (the destination then has none).
bool CopyPSPPData(apphandle app, PSPPData *destination, const PSPPData *source);
// Loads the PPD of the record's path: printer name and colour device from
// it, or the default name and no path or description when it does not load
// or has no NickName.
void getnewppd(apphandle app, apphandle strings, PSPPData *record);
// Drops the description, frees the screen sets and the record (NULL ignored).
void FreePSPPData(PSPPData *record);
// Frees the record's screen sets only.
void freeScreenSets(PSPPData *record);
// The position (1 ...) of the first of words[1 .. count-1] equal to word
// without case, 0 when none.
int32_t BooleanArg(int32_t count, const char *const *words, const char *word);

// Rebuilds the record's screen sets from the PPD's top-level
// ColorSepScreenFreq and ColorSepScreenAngle keys; false when memory fails.
bool buildScreenSets(apphandle app, PSPPData *record);

// The page query (module command outputq): fills what each query tag of
// `questions` points to from the options; 0 without options or questions.
uintptr_t answerQuery(const PSPPData *options, const TagItem *questions);
// The module entry: options in the caller's tag 0x80000017, the query list
// as the call's object.
uintptr_t outputq(apphandle app, const TagItem *tags);

// The options panel (sub-requester 100) showing a copy of `record` (the
// defaults when NULL), the PPD of `ppdpath` when given; NULL when it cannot
// be made.
WindowHandle *createOptionsPanel(apphandle app, apphandle strings, const PSPPData *record, const char *ppdpath,
                                 WindowHandle *parent, uint16_t hunit, uint16_t vunit);
// A new record read from the panel whose state `panel` carries; NULL when
// there is none.
PSPPData *readOptionsPanel(apphandle app, WindowHandle *panel);
// Frees the panel with its state.
void freeOptionsPanel(WindowHandle *panel);

// The module command showgui (plug-in command 6) for the driver instance
// whose module record is `strings`: the action in the caller's tags.
uintptr_t PSShowGui(apphandle app, apphandle strings, const TagItem *tags);

}  // namespace talvenor::ps

#endif
