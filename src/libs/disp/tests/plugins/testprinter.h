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
#define TESTPRINTER_OFFERS_POSTSCRIPT 1 /* the document, tile, thumbnail, page and object brackets, command 0x34; it also paints */
#define TESTPRINTER_OFFERS_RASTER 2     /* BeginTile, EndTile, EndStrip */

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
  int32_t count;      // of tags
  struct TagItem tags[TESTPRINTER_TAGS];  // the caller's, as given, without TAG_END
};

struct TestPrinter {
  // Set by the test.
  int32_t refuseQuery;  // the output query answers 0
  int32_t refuseOpen;   // OpenOutput answers no output handle
  uint32_t refuse;      // a bracket or transform command answered 0
  uint32_t fontFormats; // DownloadFontQ's answer: the font program formats taken, 0 for none
  // The file every command received is appended to as a line of the job
  // log (joblog.h); none when empty.
  char log[TESTPRINTER_PATH];
  // Raster builds: the file each finished page (EndTile) is written to, a
  // PPM of RGB pages, a PGM of grey ones; none when empty.
  char picture[TESTPRINTER_PATH];
  int32_t answerCount;
  struct TestPrinterAnswer answers[TESTPRINTER_ANSWERS];

  // Set by the driver.
  int32_t callCount;  // every call, also those beyond the record
  struct TestPrinterCall calls[TESTPRINTER_CALLS];
  int32_t openJobs;   // output handles given and not closed
};

#endif
