// What the test plug-ins and the tests share: the plug-ins report each call
// into the record the test passes as the call's object, and their instances
// into the record given with the opening.
#ifndef TALVENOR_APP_TESTS_TESTPLUGIN_H
#define TALVENOR_APP_TESTS_TESTPLUGIN_H

#include "TalvenorApp.h"

// Instance tag of TV_OpenModule: a TestInstances record.
#define TESTTAG_Instances (TAG_USER + 0x1000)

// Bits of TestCall.checks, one per test filter.
#define TESTFILTER_YES 0x01
#define TESTFILTER_MAYBE 0x02
#define TESTFILTER_NO 0x04
#define TESTFILTER_ALSO 0x08
#define TESTFILTER_ANY 0x10
#define TESTFILTER_LATER 0x20

// The answer of the panel read of the filters with options.
#define TESTOPTIONS_ANSWER 42

// The environment variable naming a filter whose entry refuses to start, as
// a module file that no longer loads.
#define TESTPLUGIN_REFUSE_START "TALVENOR_TEST_REFUSE_START"

struct TestInstances {
  const char *refuse;  // a module whose initinstance answers NULL
  int32_t made;
  int32_t cleaned;
};

struct TestCall {
  // Set by the test.
  const char *saveText;  // what a save writes
  int32_t failSave;      // nonzero: the save writes, then answers 0
  int32_t wantPanel;     // nonzero: the filters with options offer a panel

  // Set by the plug-ins.
  uint32_t checks;  // TESTFILTER_ bits of the check functions asked
  char called[32];  // the module whose command ran
  uint32_t command;
  int32_t hadHeader;
  uint32_t headerLength;
  uint8_t header[MOD_HEADERSIZE];
  uint32_t position;  // of the file when the command ran
  void *instance;     // MODTAG_Instance
  uintptr_t options;  // MODTAG_Options
  int32_t hadProgress;
  uintptr_t progress;  // MODTAG_Progress
  int32_t panelsMade, panelsRead, panelsDestroyed, optionsDiscarded;
};

#endif
