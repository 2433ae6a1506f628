// The clipboard module: moves drawings, bitmaps and text between the
// program and the system clipboard without knowing a format itself. A
// paste asks the filters to read the first flavour on the clipboard that
// one of them understands, in the order of preference below; a copy asks
// them to write the selection as every flavour they can, all put on the
// clipboard in one change (the first replacing what was there, the rest
// added to it).
//
// A flavour is written into memory first and goes onto the clipboard only
// when its filter succeeded: a filter that fails half-way must not leave
// its partial data offered to other programs, so its flavour is dropped.
#include <initializer_list>

#include "TalvenorModule.h"

namespace {

// The filters by their place in the instance record.
enum FilterIndex { kCtxt, kRtf, kHtml, kAscii, kIlbm, kTiff, kBmp, kJpeg, kPng, kIlus, kEps, kFilterCount };

struct FilterName {
  const char *name;
  uint16_t kind;  // the filter subtype it serves here
};

constexpr FilterName kFilters[kFilterCount] = {
    {"iff-ctxt", MODSUB_FILTER_TEXT},   {"RTF", MODSUB_FILTER_TEXT},        {"HTML", MODSUB_FILTER_TEXT},
    {"ASCII", MODSUB_FILTER_TEXT},      {"iff-ilbm", MODSUB_FILTER_BITMAP}, {"TIFF", MODSUB_FILTER_BITMAP},
    {"BMP", MODSUB_FILTER_BITMAP},      {"JPEG", MODSUB_FILTER_BITMAP},     {"PNG", MODSUB_FILTER_BITMAP},
    {"iff-ilus", MODSUB_FILTER_VECTOR}, {"EPS", MODSUB_FILTER_VECTOR},
};

constexpr uint32_t kKinds = MODSUB_FILTER_BITMAP | MODSUB_FILTER_VECTOR | MODSUB_FILTER_TEXT;
constexpr uint32_t kAllKinds = 0xFFFFFFFFu;

// The words a text filter takes from a command line (a count and the words).
constexpr uint32_t kTagWordCount = TAG_USER + 0x1E;
constexpr uint32_t kTagWords = TAG_USER + 0x1F;

const char *const kMacintoshWords[] = {"CHARACTERSET", "Macintosh"};
const char *const kUtf8Words[] = {"CHARACTERSET", "UTF8"};

// The instance: the application and one module list a filter, NULL where
// that filter is not there.
struct ClipFilters {
  apphandle app;
  List *lists[kFilterCount];
};

// A flavour and the filter that reads or writes it.
struct Flavour {
  int32_t id;
  FilterIndex filter;
  const char *const *words;  // for the plain-text filter: its character set
};

void closemods(ClipFilters *record) {
  for (List *&list : record->lists) {
    TV_CloseModule(list);
    list = nullptr;
  }
}

// Opens the filters of each kind of the mask, one list each. The kinds that
// got a filter must be the mask's kinds exactly (any mask for -1).
int32_t openmods(apphandle app, ClipFilters *record, uint32_t mask) {
  uint32_t served = 0;
  for (int i = 0; i < kFilterCount; ++i) {
    if (!(mask & kFilters[i].kind)) continue;
    List *list = TV_OpenModule(app, MODTYPE_FILTER, kFilters[i].kind, MODINFO_Name, kFilters[i].name, TAG_END);
    if (list && OS_IsListEmpty(list)) {
      TV_CloseModule(list);
      list = nullptr;
    }
    record->lists[i] = list;
    if (list) served |= kFilters[i].kind;
  }
  if (mask == kAllKinds || served == mask) return 1;
  closemods(record);
  return 0;
}

// One filter call on a clipboard handle (or a handle standing for one).
uintptr_t callFilter(const ClipFilters *record, const Flavour &flavour, uint32_t command, void *context,
                     FileHandle *file, const TagItem *received) {
  const TagItem tags[] = {
      {MODINFO_Name, reinterpret_cast<uintptr_t>(kFilters[flavour.filter].name)},
      {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
      {MODTAG_NoInteraction, 1},
      {flavour.words ? kTagWordCount : TAG_IGNORE, 2},
      {flavour.words ? kTagWords : TAG_IGNORE, reinterpret_cast<uintptr_t>(flavour.words)},
      {TAG_MORE, reinterpret_cast<uintptr_t>(received)},
  };
  return TV_DoModuleA(record->lists[flavour.filter], command, kFilters[flavour.filter].kind, context, tags);
}

// ----------------------------------------------------------------- paste

// The result of the flavour's filter on the clipboard's data; nothing when
// the clipboard holds no such flavour.
bool pasteFlavour(const ClipFilters *record, const Flavour &flavour, void *context, const TagItem *received,
                  uintptr_t &result) {
  FileHandle *file = TV_OpenClipboard(record->app, flavour.id, OSFILE_MODE_READ);
  if (!file) return false;
  result = callFilter(record, flavour, MODCMD_Load, context, file, received);
  TV_CloseFile(file);
  return true;
}

// In order of preference; RTF is never read from the clipboard.
constexpr Flavour kPasteOrder[] = {
    {CLIPFLAVOUR_ILUS, kIlus, nullptr},     {CLIPFLAVOUR_EPS, kEps, nullptr},   {CLIPFLAVOUR_ILBM, kIlbm, nullptr},
    {CLIPFLAVOUR_TIFF, kTiff, nullptr},     {CLIPFLAVOUR_JPEG, kJpeg, nullptr}, {CLIPFLAVOUR_PNG, kPng, nullptr},
    {CLIPFLAVOUR_BMP, kBmp, nullptr},       {CLIPFLAVOUR_CTXT, kCtxt, nullptr}, {CLIPFLAVOUR_HTML, kHtml, nullptr},
    {CLIPFLAVOUR_UTF8, kAscii, kUtf8Words},
};

uintptr_t load(apphandle, const TagItem *tags) {
  const auto *record = reinterpret_cast<const ClipFilters *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  if (!record) return 0;
  void *context = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto mask = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_SubTypes, kAllKinds));
  for (const Flavour &flavour : kPasteOrder) {
    if (!(mask & kFilters[flavour.filter].kind) || !record->lists[flavour.filter]) continue;
    uintptr_t result = 0;
    if (pasteFlavour(record, flavour, context, tags, result) && result) return result;
  }
  // Mac Roman text last, its answer whatever it is.
  if ((mask & MODSUB_FILTER_TEXT) && record->lists[kAscii]) {
    uintptr_t result = 0;
    pasteFlavour(record, {CLIPFLAVOUR_MACTEXT, kAscii, kMacintoshWords}, context, tags, result);
    return result;
  }
  return 0;
}

// ------------------------------------------------------------------ copy

// One copy: the clipboard is replaced by the first flavour put on it and
// added to by the others.
struct Copy {
  const ClipFilters *record;
  void *context;
  const TagItem *received;
  int32_t mode = OSFILE_MODE_CREATE;
  int32_t offered = 0;  // flavours put on the clipboard
};

enum class Written { kDone, kFailed, kNoFlavour };

// Puts the bytes on the clipboard as the flavour.
bool offer(Copy &copy, int32_t flavour, MHandle data, uint32_t length) {
  FileHandle *file = TV_OpenClipboard(copy.record->app, flavour, copy.mode);
  if (!file) return false;
  // One write: the handle takes the bytes whole or none of them.
  const bool written = length == 0 || TV_WriteFile(file, TV_MHLock(data), length) != 0;
  TV_MHUnlock(data);
  TV_CloseFile(file);
  if (written) {
    copy.mode = OSFILE_MODE_APPEND;
    ++copy.offered;
  }
  return written;
}

// The flavour written by its filter into memory and, when the filter
// answered 1, put on the clipboard. `result` takes the filter's answer;
// kNoFlavour when the flavour could not be written at all (the filter's
// answer then does not count).
Written copyFlavour(Copy &copy, const Flavour &flavour, uintptr_t &result) {
  const apphandle app = copy.record->app;
  MHandle data = TV_MHAlloc(app, 0, 0);
  FileHandle *file = data ? TV_OpenMHandleFileA(app, data, OSFILE_MODE_CREATE, nullptr) : nullptr;
  if (!file) {
    TV_MHFree(data);
    return Written::kNoFlavour;
  }
  const uintptr_t answer = callFilter(copy.record, flavour, MODCMD_Save, copy.context, file, copy.received);
  const uint32_t length = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  Written written = Written::kFailed;
  if (answer != 1)
    written = Written::kFailed;  // dropped: nothing of it goes on the clipboard
  else if (!offer(copy, flavour.id, data, length))
    written = Written::kNoFlavour;
  else
    written = Written::kDone;
  TV_MHFree(data);
  if (written != Written::kNoFlavour) result = answer;
  return written;
}

uintptr_t save(apphandle, const TagItem *tags) {
  const auto *record = reinterpret_cast<const ClipFilters *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  const TagItem *maskTag = OS_FindTagItem(MODTAG_SubTypes, tags);
  void *context = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  if (!record || !maskTag || !context) return 0;
  const auto mask = static_cast<uint32_t>(maskTag->ti_Data);
  if (!(mask & kKinds)) return 0;
  Copy copy{record, context, tags};
  uintptr_t result = 1;  // a copy of text alone starts from success
  if (mask & MODSUB_FILTER_VECTOR) {
    if (!record->lists[kIlus]) return 0;
    result = 0;
    if (copyFlavour(copy, {CLIPFLAVOUR_ILUS, kIlus, nullptr}, result) == Written::kNoFlavour || result != 1)
      return result;
  }
  if (mask & MODSUB_FILTER_BITMAP) {
    for (const Flavour &flavour : {Flavour{CLIPFLAVOUR_TIFF, kTiff, nullptr}, Flavour{CLIPFLAVOUR_BMP, kBmp, nullptr}})
      if (record->lists[flavour.filter]) copyFlavour(copy, flavour, result);
  }
  if ((mask & MODSUB_FILTER_TEXT) && result == 1) {
    for (const Flavour &flavour : {Flavour{CLIPFLAVOUR_CTXT, kCtxt, nullptr}, Flavour{CLIPFLAVOUR_RTF, kRtf, nullptr},
                                   Flavour{CLIPFLAVOUR_UTF8, kAscii, kUtf8Words}})
      if (record->lists[flavour.filter]) copyFlavour(copy, flavour, result);
  }
  // A copy that put nothing on the clipboard did not copy, whatever the
  // answers before (a text copy starts from success).
  return copy.offered ? result : 0;
}

}  // namespace

// -------------------------------------------------------------- instance

void *initinstance(apphandle app, const TagItem *tags) {
  auto *record = static_cast<ClipFilters *>(TV_MAlloc(app, sizeof(ClipFilters)));
  if (!record) return nullptr;
  record->app = app;
  const auto mask = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_SubTypes, MODSUB_SPECIAL_CLIPBOARD));
  if (!openmods(app, record, mask)) {
    TV_MFree(record);
    return nullptr;
  }
  return record;
}

void cleanupinstance(apphandle, void *instance) {
  auto *record = static_cast<ClipFilters *>(instance);
  if (!record) return;
  closemods(record);
  TV_MFree(record);
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_FUNCTION(MODCMD_Save, save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_SPECIAL},
    {MODINFO_SubTypes, MODSUB_SPECIAL_CLIPBOARD},
    {MODINFO_Name, TVMODULE_TEXT("Clipboard")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
