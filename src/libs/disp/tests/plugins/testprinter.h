// What the test printer drivers and the display tests share. Each driver
// keeps, in its instance for the display context's printer family, how it
// is to answer and the calls it received; the tests reach that record
// through the family's module list.
#ifndef TALVENOR_DISP_TESTS_TESTPRINTER_H
#define TALVENOR_DISP_TESTS_TESTPRINTER_H

#include "TalvenorApp.h"

#define TESTPRINTER_ANSWERS 16
#define TESTPRINTER_CALLS 8
#define TESTPRINTER_TAGS 40
#define TESTPRINTER_PATH 512

// The sets of optional commands a build offers (TEST_OFFERS).
#define TESTPRINTER_OFFERS_NONE 0
#define TESTPRINTER_OFFERS_POSTSCRIPT \
  1 /* the document, tile, thumbnail, page and object brackets, command 0x34; it also paints */
#define TESTPRINTER_OFFERS_RASTER 2 /* BeginTile, EndTile, EndStrip */

// The driver's count of its live instances, exported by name.
#define TESTPRINTER_LIVE_SYMBOL "testprinter_live"

// The output handles CloseOutput was given, by any instance, in order (at
// most TESTPRINTER_CALLS of them) and their count: a test reads them when
// the instances are gone. Exported by name.
#define TESTPRINTER_CLOSED_SYMBOL "testprinter_closed"
#define TESTPRINTER_CLOSEDCOUNT_SYMBOL "testprinter_closedcount"

// One value of the output query; the driver writes it at the width the
// protocol gives its tag.
struct TestPrinterAnswer {
  uint32_t tag;
  int32_t value;
};

struct TestPrinterCall {
  uint32_t command;
  uint32_t subtypes;  // of the call
  void *object;
  int32_t count;                          // of tags
  struct TagItem tags[TESTPRINTER_TAGS];  // the caller's, as given, without TAG_END
};

struct TestPrinter {
  // Set by the test.
  int32_t refuseQuery;   // the output query answers 0
  int32_t refuseOpen;    // OpenOutput answers no output handle
  uint32_t refuse;       // a bracket or transform command answered 0
  uint32_t fontFormats;  // DownloadFontQ's answer: the font program formats taken, 0 for none
  // The file every command received is appended to as a line of the job
  // log (joblog.h); none when empty.
  char log[TESTPRINTER_PATH];
  // Raster builds: the file each finished page (EndTile) is written to, a
  // PPM of RGB pages, a PGM of grey ones; none when empty.
  char picture[TESTPRINTER_PATH];
  int32_t answerCount;
  struct TestPrinterAnswer answers[TESTPRINTER_ANSWERS];
  int32_t refuseSettings;  // showgui makes no settings record (action 4)
  // Called when the driver has made an options sub-requester (showgui
  // action 1) for a requester, with the test's data.
  void (*onOptions)(struct WindowHandle *requester, struct WindowHandle *options, void *data);
  void *onOptionsData;

  // Set by the driver.
  int32_t callCount;  // every call, also those beyond the record
  struct TestPrinterCall calls[TESTPRINTER_CALLS];
  int32_t openJobs;  // output handles given and not closed
  // Its settings records (showgui, not among the calls): made, freed, saved;
  // its options sub-requesters made and freed.
  int32_t settingsMade, settingsFreed, settingsSaved;
  int32_t optionsMade, optionsFreed;
  struct RsrcHandle *resources;  // the options' description (testprinter.rsc)
};

/* A settings record of the test drivers: the driver and destination it
 * was made for and a value, kept by action 5 as the application setting
 * TESTPRINTER_SETTINGKEY with the three as its words; action 4 takes the
 * value from there when driver and destination are the record's. */
#define TESTPRINTER_SETTINGKEY "SETOUTPUT4"
/* The options sub-requester (REQUESTER 1 of testprinter.rsc): a text field
 * that shows and takes the settings record's value. */
#define TESTPRINTER_OPTIONS 1
#define TESTPRINTER_VALUEFIELD 20
struct TestPrinterSettings {
  char driver[64];
  char destination[64];
  int32_t value;
};

#endif
