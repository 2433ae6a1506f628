// A test printer driver, built several times with different definitions:
//   TEST_NAME (its module name), TEST_SUBTYPES (MODSUB_PRINTER_ bits) and
//   TEST_OFFERS (TESTPRINTER_OFFERS_: the optional commands it offers).
// It answers the output query from its instance's answers, gives each
// output it opens a handle of its own and frees it again at CloseOutput,
// records every call in its instance and writes it as a line of the job
// log. A raster build assembles each page from the rows of its strips, read
// through the row reader of the table it was opened with, and writes it out
// at the end of the tile.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorModule.h"
#include "joblog.h"
#include "testprinter.h"

TVMODULE_EXPORT int32_t testprinter_live;
int32_t testprinter_live = 0;
TVMODULE_EXPORT int32_t testprinter_closedcount;
int32_t testprinter_closedcount = 0;
TVMODULE_EXPORT void *testprinter_closed[TESTPRINTER_CALLS];
void *testprinter_closed[TESTPRINTER_CALLS] = {};

namespace {

// What a handle of an open output holds: its driver, so that a handle from
// elsewhere shows at once, and the page a raster build assembles.
struct Job {
  TestPrinter *driver;
  uint8_t *page;  // rows of width x channels bytes; NULL when not assembled
  int32_t width, height, channels;
  int32_t rows;  // complete so far
  TVD_RasterRowFunc readRow;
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

uintptr_t callerTag(const TagItem *tags, uint32_t tag) {
  for (const TagItem *item = callerTags(tags); item && item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == tag) return item->ti_Data;
  return 0;
}

Job *jobOf(const TestPrinter &driver, const TagItem *tags) {
  auto *job = reinterpret_cast<Job *>(TVModule_Tag(tags, MODTAG_Object, 0));
  return job && job->driver == &driver ? job : nullptr;
}

void writeLog(apphandle app, const TestPrinter &driver, uint32_t command, uint32_t subtypes, const TagItem *tags) {
  if (!driver.log[0]) return;
  FILE *file = std::fopen(driver.log, "a");
  if (!file) return;
  const std::string line = joblog::line(app, command, joblog::number(int32_t(subtypes)), tags);
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

void record(apphandle app, TestPrinter &driver, uint32_t command, const TagItem *tags) {
  const auto subtypes = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_SubTypes, 0));
  writeLog(app, driver, command, subtypes, callerTags(tags));
  const int32_t at = driver.callCount++;
  if (at >= TESTPRINTER_CALLS) return;
  TestPrinterCall &call = driver.calls[at];
  call.command = command;
  call.subtypes = subtypes;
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

uintptr_t outputq(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(app, *driver, TVD_CMD_OUTPUTQ, tags);
  if (driver->refuseQuery) return 0;
  const auto *questions = reinterpret_cast<const TagItem *>(TVModule_Tag(tags, MODTAG_Object, 0));
  for (const TagItem *question = questions; question && question->ti_Tag != TAG_END; ++question)
    answer(*driver, *question);
  return 1;
}

// ----------------------------------------------------------- raster pages

// Pages of grey and RGB outputs are assembled; others are only logged.
void startPage(apphandle app, Job &job, const TagItem *tags) {
  const auto space = static_cast<uint16_t>(callerTag(tags, DRVTAG_ColorSpace));
  job.channels = space == TVD_COLORSPACE_RGB ? 3 : space == TVD_COLORSPACE_GREY ? 1 : 0;
  job.width = static_cast<int32_t>(callerTag(tags, DRVTAG_PixelWidth));
  job.height = static_cast<int32_t>(callerTag(tags, DRVTAG_PixelHeight));
  const auto *table = reinterpret_cast<const ModuleFunction *>(callerTag(tags, DRVTAG_Table));
  job.readRow = reinterpret_cast<TVD_RasterRowFunc>(TV_FindModuleFunc(table, TVD_BMFUNC_READROW));
  if (job.channels && job.width > 0 && job.height > 0 && job.readRow)
    job.page = static_cast<uint8_t *>(TV_MAlloc(app, size_t(job.width) * job.height * job.channels));
}

// The strip's rows, read from its top, until the page is complete: a
// value a pixel, its bytes high byte first.
void takeStrip(Job &job, const TagItem *tags) {
  auto *output = reinterpret_cast<TVD_Output *>(callerTag(tags, DRVTAG_Output));
  if (!job.page || !output) return;
  const auto strip = static_cast<int32_t>(callerTag(tags, DRVTAG_PixelHeight));
  std::vector<uint32_t> values(static_cast<size_t>(job.width));
  for (int32_t row = 0; row < strip && job.rows < job.height; ++row, ++job.rows) {
    if (!job.readRow(output, 0, static_cast<uint32_t>(row), static_cast<uint32_t>(job.width), values.data())) return;
    uint8_t *out = job.page + size_t(job.rows) * job.width * job.channels;
    for (uint32_t value : values)
      for (int32_t c = job.channels - 1; c >= 0; --c) *out++ = static_cast<uint8_t>(value >> (8 * c));
  }
}

void writePicture(const TestPrinter &driver, const Job &job) {
  if (!driver.picture[0] || !job.page) return;
  FILE *file = std::fopen(driver.picture, "wb");
  if (!file) return;
  std::fprintf(file, "P%d\n%d %d\n255\n", job.channels == 3 ? 6 : 5, job.width, job.height);
  std::fwrite(job.page, 1, size_t(job.width) * job.height * job.channels, file);
  std::fclose(file);
}

// ------------------------------------------------------------------ calls

uintptr_t openoutput(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(app, *driver, TVD_CMD_OPENOUTPUT, tags);
  if (driver->refuseOpen) return 0;
  auto *job = static_cast<Job *>(TV_MAlloc(app, sizeof(Job)));
  if (!job) return 0;
  *job = Job{driver, nullptr, 0, 0, 0, 0, nullptr};
  if (TEST_SUBTYPES == MODSUB_PRINTER_RASTER) startPage(app, *job, tags);
  ++driver->openJobs;
  return reinterpret_cast<uintptr_t>(job);
}

uintptr_t closeoutput(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(app, *driver, TVD_CMD_CLOSEOUTPUT, tags);
  void *handle = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  if (testprinter_closedcount < TESTPRINTER_CALLS) testprinter_closed[testprinter_closedcount] = handle;
  ++testprinter_closedcount;
  Job *job = jobOf(*driver, tags);
  if (!job) return 0;
  TV_MFree(job->page);
  TV_MFree(job);
  --driver->openJobs;
  return 1;
}

// Every bracket, transform, painting, text and EPS command: recorded and done,
// unless the test has the driver refuse it. A raster build assembles its
// pages on the way.
template <uint32_t Command>
uintptr_t command(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(app, *driver, Command, tags);
  if (driver->refuse == Command) return 0;
  Job *job = jobOf(*driver, tags);
  if (!job) return 0;
  if (Command == TVD_CMD_BEGINTILE) job->rows = 0;
  if (Command == TVD_CMD_ENDSTRIP) takeStrip(*job, tags);
  if (Command == TVD_CMD_ENDTILE) writePicture(*driver, *job);
  return 1;
}

#if TEST_OFFERS == TESTPRINTER_OFFERS_POSTSCRIPT
// A PostScript build wants the fonts its instance says it takes.
uintptr_t downloadfontq(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  record(app, *driver, TVD_CMD_DOWNLOADFONTQ, tags);
  return driver->fontFormats;
}
#endif

#define COMMAND(id) TVMODULE_FUNCTION(id, command<id>)

}  // namespace

// ------------------------------------------------------------ settings

int32_t savedValue(apphandle app, const TestPrinterSettings &settings) {
  int32_t count = 0;
  char **words = nullptr;
  if (!TV_GetAppArgCV(app, TESTPRINTER_SETTINGKEY, &count, &words) || count < 4) return 0;
  if (std::strcmp(words[1], settings.driver) || std::strcmp(words[2], settings.destination)) return 0;
  return std::atoi(words[3]);
}

void copyText(char (&to)[64], uintptr_t text) {
  if (text) std::snprintf(to, sizeof to, "%s", reinterpret_cast<const char *>(text));
}

uintptr_t newSettings(apphandle app, TestPrinter &driver, const TagItem *tags) {
  if (driver.refuseSettings) return 0;
  auto *made = static_cast<TestPrinterSettings *>(TV_MAlloc(app, sizeof(TestPrinterSettings)));
  if (!made) return 0;
  *made = TestPrinterSettings{};
  copyText(made->driver, reinterpret_cast<uintptr_t>(TEST_NAME));
  copyText(made->destination, callerTag(tags, DRVTAG_Destination));
  made->value = savedValue(app, *made);
  ++driver.settingsMade;
  return reinterpret_cast<uintptr_t>(made);
}

uintptr_t saveSettings(apphandle app, TestPrinter &driver, const TestPrinterSettings *settings) {
  if (!settings) return 0;
  const std::string value = std::to_string(settings->value);
  const char *words[] = {TESTPRINTER_SETTINGKEY, settings->driver, settings->destination, value.c_str()};
  TV_SetAppArgCV(app, 4, words);
  ++driver.settingsSaved;
  return 1;
}

// The options show the record's value; the record read from them takes the
// value typed there, for the destination shown.
uintptr_t newOptions(apphandle app, TestPrinter &driver, const TestPrinterSettings *settings, const TagItem *tags) {
  if (!driver.resources) driver.resources = RSRC_CreateRsrcHandle(app, TESTPRINTER_RSC);
  WindowHandle *options = TV_CreateSubRequesterRH(app, driver.resources, TESTPRINTER_OPTIONS);
  if (!options) return 0;
  ++driver.optionsMade;
  const std::string value = std::to_string(settings ? settings->value : 0);
  TV_SetReqObjAttr(options, TESTPRINTER_VALUEFIELD, CTRLATTR_String, value.c_str(), TAG_END);
  auto *window = reinterpret_cast<WindowHandle *>(callerTag(tags, DRVTAG_Window));
  if (driver.onOptions) driver.onOptions(window, options, driver.onOptionsData);
  return reinterpret_cast<uintptr_t>(options);
}

uintptr_t readOptions(apphandle app, TestPrinter &driver, const TagItem *tags) {
  auto *requester = reinterpret_cast<WindowHandle *>(callerTag(tags, DRVTAG_SubRequester));
  if (!requester || driver.refuseSettings) return 0;
  auto *made = reinterpret_cast<TestPrinterSettings *>(newSettings(app, driver, tags));
  if (!made) return 0;
  const auto *text =
      reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, TESTPRINTER_VALUEFIELD, CTRLATTR_String));
  made->value = text ? std::atoi(text) : 0;
  return reinterpret_cast<uintptr_t>(made);
}

uintptr_t showgui(apphandle app, const TagItem *tags) {
  TestPrinter *driver = driverOf(tags);
  if (!driver) return 0;
  auto *settings = reinterpret_cast<TestPrinterSettings *>(callerTag(tags, DRVTAG_Settings));
  switch (callerTag(tags, DRVTAG_Action)) {
    case TVD_SHOWGUI_CREATE: return newOptions(app, *driver, settings, tags);
    case TVD_SHOWGUI_FREEGUI:
      if (auto *options = reinterpret_cast<WindowHandle *>(callerTag(tags, DRVTAG_SubRequester))) {
        TV_FreeSubRequester(options);
        ++driver->optionsFreed;
        return 1;
      }
      return 0;
    case TVD_SHOWGUI_READ: return readOptions(app, *driver, tags);
    case TVD_SHOWGUI_NEW: return newSettings(app, *driver, tags);
    case TVD_SHOWGUI_SAVE: return saveSettings(app, *driver, settings);
    case TVD_SHOWGUI_FREE:
      if (!settings) return 0;
      TV_MFree(settings);
      ++driver->settingsFreed;
      return 1;
    default: return 0;
  }
}

// ------------------------------------------------------------ instances

void *initinstance(apphandle app, const TagItem *) {
  auto *driver = static_cast<TestPrinter *>(TV_MAlloc(app, sizeof(TestPrinter)));
  if (driver) ++testprinter_live;
  return driver;
}

void cleanupinstance(apphandle, void *instance) {
  RSRC_DestroyRsrcHandle(static_cast<TestPrinter *>(instance)->resources);
  TV_MFree(instance);
  --testprinter_live;
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(TVD_CMD_OUTPUTQ, outputq),
    TVMODULE_FUNCTION(TVD_CMD_SHOWGUI, showgui),
    TVMODULE_FUNCTION(TVD_CMD_OPENOUTPUT, openoutput),
    TVMODULE_FUNCTION(TVD_CMD_CLOSEOUTPUT, closeoutput),
#if TEST_OFFERS == TESTPRINTER_OFFERS_POSTSCRIPT
    COMMAND(TVD_CMD_BEGINDOCUMENT),
    COMMAND(TVD_CMD_ENDDOCUMENT),
    COMMAND(TVD_CMD_BEGINTILE),
    COMMAND(TVD_CMD_ENDTILE),
    COMMAND(TVD_CMD_BEGINTHUMBNAIL),
    COMMAND(TVD_CMD_ENDTHUMBNAIL),
    COMMAND(TVD_CMD_BEGINPAGE),
    COMMAND(TVD_CMD_ENDPAGE),
    COMMAND(TVD_CMD_BEGINOBJECT),
    COMMAND(TVD_CMD_ENDOBJECT),
    COMMAND(TVD_CMD_0x34),
    COMMAND(TVD_CMD_ROTATETM),
    COMMAND(TVD_CMD_SCALETM),
    COMMAND(TVD_CMD_TRANSLATETM),
    COMMAND(TVD_CMD_BEGINCLIP),
    COMMAND(TVD_CMD_ENDCLIP),
    COMMAND(TVD_CMD_FILLPATH),
    COMMAND(TVD_CMD_STROKEPATH),
    COMMAND(TVD_CMD_SENDEPS),
    COMMAND(TVD_CMD_SENDBITMAP),
    COMMAND(TVD_CMD_FILLTEXT),
    COMMAND(TVD_CMD_STROKETEXT),
    TVMODULE_FUNCTION(TVD_CMD_DOWNLOADFONTQ, downloadfontq),
    COMMAND(TVD_CMD_DOWNLOADFONT),
#elif TEST_OFFERS == TESTPRINTER_OFFERS_RASTER
    COMMAND(TVD_CMD_BEGINTILE),
    COMMAND(TVD_CMD_ENDTILE),
    COMMAND(TVD_CMD_ENDSTRIP),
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
