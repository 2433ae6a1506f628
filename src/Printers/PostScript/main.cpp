// The PostScript printer driver: its module frame, its function list, the
// page query and the opening and closing of its output.
#include <cstring>

#include "psdriver.h"

using namespace talvenor;

namespace talvenor::ps {

namespace {

constexpr int32_t kAlertKind = 3;
// The four bytes of kTypeEPSF and kTypeTEXT are the ASCII letters in their names, first letter in
// the high byte. The options' eps flag picks one of them both for the save requester and for
// creating the file, so the two places have to choose alike.
constexpr uint32_t kTypeEPSF = 0x45505346;
constexpr uint32_t kTypeTEXT = 0x54455854;
constexpr uint32_t kCreator = 0x76677264;

// Without an instance the module handle is null, and psString then falls back to the built-in
// wording instead of the string table.
const char *text(const Instance *instance, uint16_t id) { return psString(instance ? instance->module : nullptr, id); }

// The file named by the call's DISKFILE word, else by the save requester.
bool chooseFile(Job &job, const Instance *instance, const TagItem *tags, char *path, size_t size) {
  const auto count = static_cast<uint16_t>(TVModule_Tag(tags, DRVTAG_ArgCount, 0));
  const auto *words = reinterpret_cast<const char *const *>(TVModule_Tag(tags, DRVTAG_ArgWords, 0));
  if (words && count >= 2) {
    // One slot, because the template below names one argument; another name in the template needs
    // a larger array.
    uintptr_t slots[1] = {0};
    if (OS_ParseArgv(count, words, slots, "DISKFILE+S") && slots[0]) {
      const auto *name = reinterpret_cast<const char *>(slots[0]);
      // A name that does not fit together with its terminator is refused, not cut, since a
      // shortened path would name another file. The save requester is not tried afterwards, so
      // PS_OpenOutput gives up.
      if (std::strlen(name) >= size) return false;
      std::strcpy(path, name);
      return true;
    }
  }
  // This comes after the DISKFILE test, so a call that forbids questions can still name its file
  // in words. Without such a name it ends here and no job is opened.
  if (TVModule_Tag(tags, DRVTAG_NoChoice, 0)) return false;
  const bool eps = job.options.eps;
  const auto *suggested = reinterpret_cast<const char *>(TVModule_Tag(tags, DRVTAG_FileName, 0));
  // The zeroed buffer and the limit of 255 characters leave the last byte as terminator however
  // long the suggested name is.
  char name[256] = {};
  if (suggested) TV_strncpy(name, suggested, sizeof name - 1);
  return TV_FileRequester(job.app, FILEREQ_SAVE, path, static_cast<int32_t>(size), FILEREQ_Title,
                          text(instance, kStrSaveTitle), FILEREQ_OKText, text(instance, kStrSaveButton),
                          FILEREQ_CancelText, text(instance, kStrFileCancel), FILEREQ_File, name, FILEREQ_Extension,
                          eps ? "EPS" : "PS", FILEREQ_Type, eps ? kTypeEPSF : kTypeTEXT, FILEREQ_Creator, kCreator,
                          FILEREQ_Window, job.window, TAG_END) != nullptr;
}

// The description in the options is released only when copyOptions filled them in. The output file
// is not closed here, so a caller that owns one must close it before the job goes.
void freeJob(Job *job) {
  if (!job) return;
  if (job->optionsgiven) releaseOptions(job->options);
  TV_MHFree(job->feature);
  TV_MFree(job);
}

}  // namespace

// Valid only for calls made after PS_OpenOutput, whose answer is the Job pointer that comes back
// in kTagJob. In the opening call itself the same tag carries the display's TVD_Output.
Job *jobOf(const TagItem *tags) { return reinterpret_cast<Job *>(TVModule_Tag(tags, kTagJob, 0)); }

// Fills the job's own options from the caller's settings record and fails only when there is none.
// The description is cloned, so the caller may change or free its record while the job runs;
// releaseOptions must later free the clone. The target is overwritten without being released, so
// it must not own a description on entry.
bool copyOptions(const void *settings, Options &out) {
  const auto *record = static_cast<const PSPPData *>(settings);
  if (!record) return false;
  out = Options{};
  out.ppd = PPDClone(record->ppd);
  out.colordevice = record->colordevice;
  for (int i = 0; i < kScreenSets; ++i) {
    const PSScreen &screen = record->screens[i];
    // Negative values are never stored by the record; a given one that is
    // counts as not given rather than as a huge frequency or angle.
    out.screens[i].frequencygiven = screen.frequencygiven && screen.frequency >= 0;
    out.screens[i].anglegiven = screen.anglegiven && screen.angle >= 0;
    // A frequency of -5 becomes 0 here and its given flag is already off, so the cast to unsigned
    // cannot turn it into a huge number.
    out.screens[i].frequency = static_cast<uint32_t>(screen.frequency < 0 ? 0 : screen.frequency);
    out.screens[i].angle = static_cast<uint32_t>(screen.angle < 0 ? 0 : screen.angle);
  }
  psCopyField(out.inputslot, sizeof out.inputslot, record->inputslot);
  psCopyField(out.paper, sizeof out.paper, record->paper);
  psCopyField(out.duplex, sizeof out.duplex, record->duplex);
  out.width = record->width;
  out.height = record->height;
  out.widthoffset = record->widthoffset;
  out.heightoffset = record->heightoffset;
  // Only the value 1 means landscape; anything else is portrait, the same test answerQuery makes.
  out.landscape = record->orientation == 1;
  out.eps = record->eps;
  out.ehandler = record->errorhandler;
  out.fontunload = record->fontunload;
  out.sendto = record->sendto;
  out.ucr = record->ucr;
  out.gcr = record->gcr;
  return true;
}

void releaseOptions(Options &options) {
  PPDFree(options.ppd);
  // Clearing the pointer keeps the options from referring to a description that has been freed.
  options.ppd = nullptr;
}

uintptr_t showgui(apphandle app, const TagItem *tags) {
  const auto *instance = reinterpret_cast<const Instance *>(TVModule_Tag(tags, kTagInstance, 0));
  return instance ? PSShowGui(app, instance->module, tags) : 0;
}

// Builds a Job and returns its address as the answer, or 0 after freeing whatever was made so far.
// With settings in the call, the options and page size come from them; without, the job becomes an
// EPS whose box comes from the tags. The output then goes to the caller's open file or to a
// partial file of the job's own, which PS_CloseOutput puts in place.
uintptr_t PS_OpenOutput(apphandle app, const TagItem *tags) {
  const auto *instance = reinterpret_cast<const Instance *>(TVModule_Tag(tags, kTagInstance, 0));
  if (!instance) return 0;
  auto *job = static_cast<Job *>(TV_MAlloc(app, sizeof(Job)));
  if (!job) return 0;
  job->app = app;
  const void *settings = reinterpret_cast<const void *>(TVModule_Tag(tags, kTagOptions, 0));
  if (settings) {
    if (!copyOptions(settings, job->options)) {
      TV_MFree(job);
      return 0;
    }
    // Set only after the copy succeeded, because freeJob takes it as the sign that the options
    // hold a description to release.
    job->optionsgiven = 1;
    job->doc[2] = job->options.width;
    job->doc[3] = job->options.height;
  } else {
    job->options.eps = 1;
    job->doc[0] = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Left, 0));
    job->doc[1] = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Top, 0));
    // The paper size only matters for an edge that is not given. Edges are inclusive: with Left
    // 100, PaperWidth 500 and no Right, the right edge is 100 + 500 - 1 = 599, and the width below
    // comes back as 599 + 1 - 100 = 500. With Right given as 300 the width is 201, whatever the
    // paper width says.
    const auto width = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_PaperWidth, kLetterWidth));
    const auto height = static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_PaperHeight, kLetterHeight));
    job->doc[2] =
        static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Right, static_cast<uint32_t>(job->doc[0] + width - 1)));
    job->doc[3] =
        static_cast<int32_t>(TVModule_Tag(tags, DRVTAG_Bottom, static_cast<uint32_t>(job->doc[1] + height - 1)));
    job->options.width = job->doc[2] + 1 - job->doc[0];
    job->options.height = job->doc[3] + 1 - job->doc[1];
  }
  // Here kTagJob is the display's output record, so jobOf must not be used on these tags.
  job->output = reinterpret_cast<TVD_Output *>(TVModule_Tag(tags, kTagJob, 0));
  job->window = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, DRVTAG_Window, 0));
  job->xres = job->yres = kDefaultResolution;
  if (auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, DRVTAG_File, 0))) {
    // The caller keeps this file: ownsfile is not set, so PS_CloseOutput writes the trailer but
    // neither closes, renames nor deletes it.
    job->file = file;
    return reinterpret_cast<uintptr_t>(job);
  }
  // A file of the job's own: written beside the target, which a cancelled or
  // failed job leaves as it was.
  if (!chooseFile(*job, instance, tags, job->target, sizeof job->target)) {
    freeJob(job);
    return 0;
  }
  // For a target "out.ps" the work goes to "out.ps.part" in the same folder, so the final
  // replacement stays within one folder.
  TV_sprintf(job->partial, sizeof job->partial, "%s.part", job->target);
  job->file = TV_OpenFile(app, job->partial, OSFILE_MODE_CREATE, OSFILE_FileType,
                          job->options.eps ? kTypeEPSF : kTypeTEXT, OSFILE_Creator, kCreator, TAG_END);
  if (!job->file) {
    // A call that forbids questions gets no alert either, only the answer 0. The alert names the
    // target, which the user chose, and not the partial file.
    if (!TVModule_Tag(tags, DRVTAG_NoChoice, 0))
      TV_AlertRequester(app, job->window, kAlertKind, text(instance, kStrCannotWrite), text(instance, kStrAlertButtons),
                        job->target);
    freeJob(job);
    return 0;
  }
  // From here on PS_CloseOutput has to close the file and either move it onto the target or delete
  // it.
  job->ownsfile = true;
  return reinterpret_cast<uintptr_t>(job);
}

// Ends the job and frees it whatever the answer, so the Job pointer is dead afterwards. For a
// caller's file the answer tells only whether the trailer was written; for the job's own file it
// also tells whether the target was replaced.
uintptr_t PS_CloseOutput(apphandle, const TagItem *tags) {
  Job *job = jobOf(tags);
  if (!job) return 0;
  const bool written = writeTrailer(*job);
  bool placed = written;
  if (job->ownsfile && !TV_FindTagItem(DRVTAG_File, tags)) {
    // The flush stands first in the chain so that it runs even after a failed trailer, and a write
    // error that shows only on flushing still counts. A failed command or a cancelled job keeps
    // the target as it was.
    placed = TV_FlushFile(job->file) && written && !job->failed && !cancelled(*job);
    TV_CloseFile(job->file);
    // The file is closed before it replaces the target, as some systems refuse to rename an open
    // file. If the replacement fails, the partial file is deleted below like that of any failed
    // job.
    if (placed) placed = OS_ReplaceFile(job->partial, job->target) != 0;
    if (!placed) OS_DeleteFile(job->partial);
  }
  freeJob(job);
  return placed ? 1 : 0;
}

}  // namespace talvenor::ps

namespace ps = talvenor::ps;

namespace {

// Painting commands that have no name in the display library's headers.
constexpr uint32_t kBeginPath = TAG_USER + 0x41;
constexpr uint32_t kWritePath = TAG_USER + 0x42;
constexpr uint32_t kPathMoveTo = TAG_USER + 0x4B;
constexpr uint32_t kPathLineTo = TAG_USER + 0x4C;
constexpr uint32_t kPathCurveTo = TAG_USER + 0x4D;
constexpr uint32_t kPathClose = TAG_USER + 0x4E;

// A command of a job that fails marks the job, whose file then stays beside
// its target: a job that failed half-way must not replace a whole file.
template <uintptr_t (*Command)(apphandle, const TagItem *)>
uintptr_t noted(apphandle app, const TagItem *tags) {
  // The job is looked up only after a failure, and nothing here clears the mark again, so one
  // failed command decides the whole job. A wrapped command must use 0 for failure only and carry
  // a Job in kTagJob. PS_OpenOutput breaks the second rule, and PS_CloseOutput has freed its job
  // by the time it returns, so neither may be wrapped.
  const uintptr_t answer = Command(app, tags);
  if (!answer)
    if (ps::Job *job = ps::jobOf(tags)) job->failed = true;
  return answer;
}

}  // namespace

// The driver's own record reads string table 101 from PostScript.rsc beside it.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("PostScript")},
    {APPATTR_Version, TVMODULE_TEXT("1.2.0")},
    {APPATTR_Date, TVMODULE_TEXT("01/18/08")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_PRINTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

// A const at namespace scope is local to its source file in C++; this declaration ahead of the
// definition gives it external linkage.
TVMODULE_EXPORT const char psversion[];
const char psversion[] = "$VER: PostScript 1.2.0 (18.1.08)";

// Makes the record that the other calls find through kTagInstance. Both steps must succeed: if the
// module cannot be set up, the memory is given back and null is returned.
void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<ps::Instance *>(TV_MAlloc(app, sizeof(ps::Instance)));
  if (!instance) return nullptr;
  instance->app = app;
  instance->module = TV_ModuleInitA(app, modtags);
  if (!instance->module) {
    TV_MFree(instance);
    return nullptr;
  }
  return instance;
}

void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<ps::Instance *>(own);
  if (!instance) return;
  // The module goes first because its handle is kept in the memory freed next.
  TV_ModuleCleanup(instance->module);
  TV_MFree(instance);
}

// Changing state hangs on an Instance or a Job, each freed by its own call, so nothing is left for
// this command.
void cleanup(void) {}

// clang-format off
const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_FUNCTION(TVD_CMD_OUTPUTQ, ps::outputq),
    TVMODULE_FUNCTION(TVD_CMD_SHOWGUI, ps::showgui),
    TVMODULE_FUNCTION(TVD_CMD_OPENOUTPUT, ps::PS_OpenOutput),
    TVMODULE_FUNCTION(TVD_CMD_CLOSEOUTPUT, ps::PS_CloseOutput),
    TVMODULE_FUNCTION(TVD_CMD_BEGINDOCUMENT, noted<ps::PS_BeginDocument>),
    TVMODULE_FUNCTION(TVD_CMD_ENDDOCUMENT, noted<ps::PS_EndDocument>),
    TVMODULE_FUNCTION(TVD_CMD_BEGINTILE, noted<ps::PS_BeginTile>),
    TVMODULE_FUNCTION(TVD_CMD_ENDTILE, noted<ps::PS_EndTile>),
    TVMODULE_FUNCTION(TVD_CMD_BEGINTHUMBNAIL, noted<ps::PS_BeginThumbnail>),
    TVMODULE_FUNCTION(TVD_CMD_ENDTHUMBNAIL, noted<ps::PS_EndThumbnail>),
    TVMODULE_FUNCTION(TVD_CMD_BEGINPAGE, noted<ps::PS_BeginPage>),
    TVMODULE_FUNCTION(TVD_CMD_ENDPAGE, noted<ps::PS_EndPage>),
    TVMODULE_FUNCTION(TVD_CMD_BEGINOBJECT, noted<ps::PS_BeginObject>),
    TVMODULE_FUNCTION(TVD_CMD_ENDOBJECT, noted<ps::PS_EndObject>),
    TVMODULE_FUNCTION(kBeginPath, noted<ps::PS_BeginPath>),
    TVMODULE_FUNCTION(kPathMoveTo, noted<ps::PS_PathMoveTo>),
    TVMODULE_FUNCTION(kPathLineTo, noted<ps::PS_PathLineTo>),
    TVMODULE_FUNCTION(kPathCurveTo, noted<ps::PS_PathCurveTo>),
    TVMODULE_FUNCTION(kPathClose, noted<ps::PS_PathClose>),
    TVMODULE_FUNCTION(kWritePath, noted<ps::PS_WritePath>),
    TVMODULE_FUNCTION(TVD_CMD_BEGINCLIP, noted<ps::PS_BeginClip>),
    TVMODULE_FUNCTION(TVD_CMD_ENDCLIP, noted<ps::PS_EndClip>),
    TVMODULE_FUNCTION(TVD_CMD_FILLPATH, noted<ps::PS_FillPath>),
    TVMODULE_FUNCTION(TVD_CMD_STROKEPATH, noted<ps::PS_StrokePath>),
    TVMODULE_FUNCTION(TVD_CMD_SENDEPS, noted<ps::PS_SendEps>),
    TVMODULE_FUNCTION(TVD_CMD_SENDBITMAP, noted<ps::PS_SendBitmap>),
    // Its 0 says that the font needs no download, not that anything failed.
    TVMODULE_FUNCTION(TVD_CMD_DOWNLOADFONTQ, ps::PS_DownloadFontQ),
    TVMODULE_FUNCTION(TVD_CMD_DOWNLOADFONT, noted<ps::PS_DownloadFont>),
    TVMODULE_FUNCTION(TVD_CMD_FILLTEXT, noted<ps::PS_FillText>),
    TVMODULE_FUNCTION(TVD_CMD_STROKETEXT, noted<ps::PS_StrokeText>),
    TVMODULE_FUNCTION(TVD_CMD_ROTATETM, noted<ps::PS_RotateTM>),
    TVMODULE_FUNCTION(TVD_CMD_SCALETM, noted<ps::PS_ScaleTM>),
    TVMODULE_FUNCTION(TVD_CMD_TRANSLATETM, noted<ps::PS_TranslateTM>),
    TVMODULE_END,
};

// The file type equals kTypeTEXT, but the creator differs from kCreator, which PS_OpenOutput gives
// to the files it makes; changing one does not change the other.
const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_PRINTER},
    {MODINFO_SubTypes, MODSUB_PRINTER_POSTSCRIPT},
    {MODINFO_Name, TVMODULE_TEXT("PostScript")},
    {MODINFO_DisplayName, TVMODULE_TEXT("PostScript")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_FileType, 0x54455854},
    {MODINFO_Creator, 0x74747874},
    {MODINFO_Extension, TVMODULE_TEXT("PS")},
    {TAG_END, 0},
};
// clang-format on

TVMODULE_NEWINIT
