// A test printer driver, built several times with different definitions:
//   TEST_NAME (its module name), TEST_SUBTYPES (MODSUB_PRINTER_ bits) and
//   TEST_OFFERS (TESTPRINTER_OFFERS_: the optional commands it offers).
// It answers the output query from its instance's answers, gives each
// output it opens a handle of its own and frees it again at CloseOutput,
// and records every call in its instance.
#include <cstring>

#include "TalvenorDisp.h"
#include "TalvenorModule.h"
#include "testprinter.h"

TVMODULE_EXPORT int32_t testprinter_live;
int32_t testprinter_live = 0;
TVMODULE_EXPORT int32_t testprinter_closedcount;
int32_t testprinter_closedcount = 0;
TVMODULE_EXPORT void *testprinter_closed[TESTPRINTER_CALLS];
void *testprinter_closed[TESTPRINTER_CALLS] = {};

namespace {

// What a handle of an open output holds: its driver, so that a handle from
// elsewhere shows at once.
struct Job {
  TestPrinter *driver;
};

TestPrinter *driverOf(const TagItem *tags) {
  return reinterpret_cast<TestPrinter *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

// The caller's own tags: the loader's list ends in TAG_MORE to them.
const TagItem *callerTags(const TagItem *tags) {
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == TAG_MORE) return reinterpret_cast<const TagItem *>(item->ti_Data);
  return nullptr;
}

void record(TestPrinter &driver, uint32_t command, const TagItem *tags) {
  const int32_t at = driver.callCount++;
  if (at >= TESTPRINTER_CALLS) return;
  TestPrinterCall &call = driver.calls[at];
  call.command = command;
  call.subtypes = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_SubTypes, 0));
  call.object = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  call.count = 0;
  for (const TagItem *item = callerTags(tags); item && item->ti_Tag != TAG_END && call.count < TESTPRINTER_TAGS; ++item)
    call.tags[call.count++] = *item;
}

// The paper size and the six raster values are 32-bit; every other answer is 16-bit.
bool isLongAnswer(uint32_t tag) {
  return tag == DRVTAG_PaperWidth || tag == DRVTAG_PaperHeight || (tag >= DRVTAG_Values && tag <= DRVTAG_DeviceY);
}

void answer(const TestPrinter &driver, const TagItem &question) {
  for (int32_t i = 0; i < driver.answerCount && i < TESTPRINTER_ANSWERS; ++i) {
    const TestPrinterAnswer &known = driver.answers[i];
    if (known.tag != question.ti_Tag) continue;
    if (isLongAnswer(known.tag)) {
      std::memcpy(reinterpret_cast<void *>(question.ti_Data), &known.value, sizeof(int32_t));
    } else {
      const auto value = static_cast<uint16_t>(known.value);
      std::memcpy(reinterpret_cast<void *>(question.ti_Data), &value, sizeof value);
    }
  }
}

uintptr_t outputq(apphandle, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(*driver, TVD_CMD_OUTPUTQ, tags);
  if (driver->refuseQuery) return 0;
  const auto *questions = reinterpret_cast<const TagItem *>(TVModule_Tag(tags, MODTAG_Object, 0));
  for (const TagItem *question = questions; question && question->ti_Tag != TAG_END; ++question)
    answer(*driver, *question);
  return 1;
}

uintptr_t openoutput(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(*driver, TVD_CMD_OPENOUTPUT, tags);
  if (driver->refuseOpen) return 0;
  auto *job = static_cast<Job *>(TV_MAlloc(app, sizeof(Job)));
  if (!job) return 0;
  job->driver = driver;
  ++driver->openJobs;
  return reinterpret_cast<uintptr_t>(job);
}

uintptr_t closeoutput(apphandle, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(*driver, TVD_CMD_CLOSEOUTPUT, tags);
  auto *job = reinterpret_cast<Job *>(TVModule_Tag(tags, MODTAG_Object, 0));
  if (testprinter_closedcount < TESTPRINTER_CALLS) testprinter_closed[testprinter_closedcount] = job;
  ++testprinter_closedcount;
  if (!job || job->driver != driver) return 0;
  TV_MFree(job);
  --driver->openJobs;
  return 1;
}

// Every optional command: recorded and done.
template <uint32_t Command>
uintptr_t optional(apphandle, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(*driver, Command, tags);
  return 1;
}

#define OPTIONAL_COMMAND(command) TVMODULE_FUNCTION(command, optional<command>)

}  // namespace

void *initinstance(apphandle app, const TagItem *) {
  auto *driver = static_cast<TestPrinter *>(TV_MAlloc(app, sizeof(TestPrinter)));
  if (driver) ++testprinter_live;
  return driver;
}

void cleanupinstance(apphandle, void *instance) {
  TV_MFree(instance);
  --testprinter_live;
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(TVD_CMD_OUTPUTQ, outputq),
    TVMODULE_FUNCTION(TVD_CMD_OPENOUTPUT, openoutput),
    TVMODULE_FUNCTION(TVD_CMD_CLOSEOUTPUT, closeoutput),
#if TEST_OFFERS == TESTPRINTER_OFFERS_POSTSCRIPT
    OPTIONAL_COMMAND(TVD_CMD_BEGINDOCUMENT),
    OPTIONAL_COMMAND(TVD_CMD_BEGINOBJECT),
    OPTIONAL_COMMAND(TVD_CMD_0x34),
#elif TEST_OFFERS == TESTPRINTER_OFFERS_RASTER
    OPTIONAL_COMMAND(TVD_CMD_BEGINTILE),
    OPTIONAL_COMMAND(TVD_CMD_ENDTILE),
    OPTIONAL_COMMAND(TVD_CMD_ENDSTRIP),
#endif
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_PRINTER},
    {MODINFO_SubTypes, TEST_SUBTYPES},
    {MODINFO_Name, TVMODULE_TEXT(TEST_NAME)},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
