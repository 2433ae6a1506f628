// A test filter, built several times with different definitions:
//   TEST_NAME, TEST_BIT (TESTFILTER_), TEST_SUBTYPES, TEST_CHECK (the
//   answer of its load check; -1 for no check function), TEST_OPTIONS (1:
//   an options function for load), TEST_INSTANCE (1: instances),
//   TEST_INTERFACE (the interface value it accepts), TEST_DEFERRED (1: its
//   instance may wait for its first call; its entry takes memory and
//   refuses to start when TESTPLUGIN_REFUSE_START names it), TEST_LISTS (1:
//   lists of file extensions and media types).
// It reports every call into the TestCall record passed as the object.
#include <cstdlib>
#include <cstring>

#include "TalvenorModule.h"
#include "testplugin.h"

namespace {

TestCall *testCall(const TagItem *tags) { return reinterpret_cast<TestCall *>(TVModule_Tag(tags, MODTAG_Object, 0)); }

void record(TestCall *call, uint32_t command, const TagItem *tags) {
  std::strncpy(call->called, TEST_NAME, sizeof call->called - 1);
  call->command = command;
  const TagItem *header = OS_FindTagItem(MODTAG_Header, tags);
  call->hadHeader = header != nullptr;
  if (header) {
    call->headerLength = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_HeaderLength, 0));
    if (call->headerLength <= sizeof call->header)
      std::memcpy(call->header, reinterpret_cast<const void *>(header->ti_Data), call->headerLength);
  }
  if (auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0)))
    call->position = TV_GetFilePos(file);
  call->instance = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  call->options = TVModule_Tag(tags, MODTAG_Options, 0);
  const TagItem *progress = OS_FindTagItem(MODTAG_Progress, tags);
  call->hadProgress = progress != nullptr;
  call->progress = progress ? progress->ti_Data : 0;
}

uintptr_t load(apphandle, const TagItem *tags) {
  TestCall *call = testCall(tags);
  if (!call) return 0;
  record(call, MODCMD_Load, tags);
  return TEST_BIT;
}

uintptr_t save(apphandle, const TagItem *tags) {
  TestCall *call = testCall(tags);
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  if (!call || !file) return 0;
  record(call, MODCMD_Save, tags);
  const char *text = call->saveText ? call->saveText : "";
  if (!TV_WriteFile(file, text, static_cast<uint32_t>(std::strlen(text)))) return 0;
  return call->failSave ? 0 : 1;
}

#if TEST_CHECK >= 0
uintptr_t checkload(apphandle, const TagItem *tags) {
  if (TVModule_Tag(tags, MODCHECK_Command, 0) != MODCMD_Check) return MODCHECK_NO;
  if (TestCall *call = testCall(tags)) call->checks |= TEST_BIT;
  return TEST_CHECK;
}

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, checkload),
    TVMODULE_END,
};
#endif

#if TEST_OPTIONS
// The panel: a sub-requester of one text, made in code.
WindowHandle *makePanel(apphandle app) {
  CtrlHandle *text = CTRL_CreateControl(app, CTRLKIND_DISPLAY, CTRLATTR_String, TEST_NAME " options", TAG_END);
  if (!text) return nullptr;
  const TagItem tags[] = {{WINATTR_ControlTree, reinterpret_cast<uintptr_t>(text)}, {TAG_END, 0}};
  WindowHandle *panel = createwhA(app, nullptr, WINKIND_SUBREQUESTER, tags);
  if (!panel) destroycontrol(text);
  return panel;
}

uintptr_t optionsload(apphandle app, const TagItem *tags) {
  TestCall *call = testCall(tags);
  if (!call) return 0;
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE:
      if (!call->wantPanel) return 0;
      ++call->panelsMade;
      return reinterpret_cast<uintptr_t>(makePanel(app));
    case MODOPT_READ: ++call->panelsRead; return TESTOPTIONS_ANSWER;
    case MODOPT_DESTROY:
      ++call->panelsDestroyed;
      TV_FreeSubRequester(reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0)));
      return 0;
    case MODOPT_DISCARD: ++call->optionsDiscarded; return 0;
    default: return 0;
  }
}

const ModuleFunction guicmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, optionsload),
    TVMODULE_FUNCTION(MODCMD_Save, optionsload),
    TVMODULE_END,
};
#endif

}  // namespace

#if TEST_LISTS
// An escaped tab among them.
const char *const kExtensions[] = {"LTR", "L\tT", nullptr};
const char *const kMimeTypes[] = {"image/x-later", nullptr};
#endif

#if TEST_INSTANCE
struct Instance {
  TestInstances *log;
};

void *initinstance(apphandle app, const TagItem *tags) {
  auto *log = reinterpret_cast<TestInstances *>(TVModule_Tag(tags, TESTTAG_Instances, 0));
  if (log && log->refuse && std::strcmp(log->refuse, TEST_NAME) == 0) return nullptr;
  auto *instance = static_cast<Instance *>(TV_MAlloc(app, sizeof(Instance)));
  if (!instance) return nullptr;
  instance->log = log;
  if (log) ++log->made;
  return instance;
}

void cleanupinstance(apphandle, void *instance) {
  auto *own = static_cast<Instance *>(instance);
  if (own->log) ++own->log->cleaned;
  TV_MFree(own);
}
#endif

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_FUNCTION(MODCMD_Save, save),
#if TEST_INSTANCE
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
#endif
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, TEST_SUBTYPES},
    {MODINFO_Name, TVMODULE_TEXT(TEST_NAME)},
    {MODINFO_DisplayName, TVMODULE_TEXT(TEST_NAME " filter")},
    {MODINFO_ColorModels, TEST_BIT * 0x100u},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
#if TEST_CHECK >= 0
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
#endif
#if TEST_OPTIONS
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guicmd)},
#endif
#if TEST_DEFERRED
    {MODINFO_DeferredInstance, 1},
#endif
#if TEST_LISTS
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
#endif
    {TAG_END, 0},
};

// A module loaded when first called starts as the filters that check their
// texts at their start do: a block taken and given back.
const TagItem *newinit(apphandle, uint32_t interface) {
  if (interface != TEST_INTERFACE) return nullptr;
#if TEST_DEFERRED
  const char *refused = std::getenv(TESTPLUGIN_REFUSE_START);
  if (refused && std::strcmp(refused, TEST_NAME) == 0) return nullptr;
  void *texts = OS_AllocateMemory(64);
  if (!texts) return nullptr;
  OS_FreeMemory(texts);
#endif
  return mi;
}
