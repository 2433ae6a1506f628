// Start-up and shut-down of the program and its global record. main.cpp is
// only the entry; everything it starts lives here, so that the tests start
// the program the same way.
#include <cstdio>

#include "VellumetHost.h"
#include "vellumet_internal.h"

apphandle vlmApp = nullptr;
GlobalData *gd = nullptr;
Document *CurDocument = nullptr;
DWindow *CurDWindow = nullptr;

const char rev_version[64] = "5.0.6.4";
const char rev_date[64] = "11/11/17";
const char rev_scriptstring[256] = "5.0.6 4 11/11/17";

namespace {

// The program's own arguments and their defaults; the framework's come on top.
const char *const kArgumentKeywords[] = {nullptr};

const AppArgDefault kArgumentDefaults[] = {
    {"PORTNAME", "Vellumet"},
    {nullptr, nullptr},
};

// Ends the program: the event loop acts on the quit message.
int32_t quit(apphandle app, int32_t, char **) {
  postappmsg(app, APPMSG_QUIT, 0);
  return 1;
}

// The program's application commands, sorted in place when handed over.
AppMacroCommand appCommands[] = {
    {"QUIT", quit},
    {nullptr, nullptr},
};

// The special outputs measure at these resolutions.
constexpr int32_t kCompositionResolution = 266;

void say(const char *line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

const TagItem apptags[] = {
    {APPATTR_Name, reinterpret_cast<uintptr_t>("Vellumet5")},
    {APPATTR_Author, reinterpret_cast<uintptr_t>("Vellumet5")},
    {APPATTR_Copyright, reinterpret_cast<uintptr_t>("Vellumet5, page layout and publishing")},
    {APPATTR_Version, reinterpret_cast<uintptr_t>(rev_version)},
    {APPATTR_Date, reinterpret_cast<uintptr_t>(rev_date)},
    {VLMAPP_Major, reinterpret_cast<uintptr_t>("5")},
    {VLMAPP_Minor, reinterpret_cast<uintptr_t>("0")},
    {APPATTR_ArgKeywords, reinterpret_cast<uintptr_t>(kArgumentKeywords)},
    {APPATTR_ArgDefaults, reinterpret_cast<uintptr_t>(kArgumentDefaults)},
    {APPATTR_MacroTable, reinterpret_cast<uintptr_t>(_script_func)},
    {APPATTR_AppMacroTable, reinterpret_cast<uintptr_t>(appCommands)},
    {TAG_END, 0},
};

// The program's state for objects: the host table for plug-ins, the global
// record with the documents and the preferences, the object kinds, the
// display context with its two measuring outputs, and the clipboard's
// module family. The rest of
// start-up (scripts, colours, menus, the plug-in families, the timer, the
// palettes) comes with the application shell.
// STAND-IN: start-up
int32_t VLMInit(void) {
  TV_SetAppAttr(vlmApp, APPATTR_UserData, modfunctbl, TAG_END);
  gd = static_cast<GlobalData *>(TV_MAlloc(vlmApp, sizeof(GlobalData)));
  if (!gd) return 0;
  gd->documents = TV_CreateList(vlmApp, TAG_END);
  CurDocument = nullptr;
  CurDWindow = nullptr;
  if (!VLM_InitObjects()) return 0;
  gd->display = TVD_DisplayInit(vlmApp, TAG_END);
  if (!gd->display) {
    say("error: could not create display handle.");
    return 0;
  }
  gd->measuringoutput = TVD_OpenOutputA(gd->display, TVD_OUTPUT_SPECIAL, nullptr);
  if (!gd->measuringoutput) {
    say("error: could not create special output handle.");
    return 0;
  }
  gd->compositionoutput = TVD_OpenOutput(gd->display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, kCompositionResolution,
                                         OUTATTR_YResolution, kCompositionResolution, TAG_END);
  gd->clipboardmodules =
      TV_OpenModule(vlmApp, MODTYPE_SPECIAL, MODSUB_SPECIAL_CLIPBOARD, MODINFO_Name, "Clipboard", TAG_END);
  VLM_InitFunc();
  if (!VLM_InitProgramPrefs()) {
    say("error: could not init program prefs.");
    return 0;
  }
  if (!VLM_InitScripts()) return 0;
  return get_paletteprefs();
}

// Documents still open are deleted with their trees before the list goes.
// STAND-IN: start-up
void VLMExit(void) {
  if (!gd) return;
  if (gd->documents) {
    while (auto *document = static_cast<Document *>(TV_FirstNode(gd->documents))) VLM_DeleteDocument(document);
    TV_FreeList(gd->documents);
  }
  VLM_ExitScripts();
  VLM_ExitProgramPrefs();
  VLM_ExitFunc();
  VLM_FreeInstalledItems();
  VLM_ExitObjects();
  TV_CloseModule(gd->extensionmodules);
  TV_CloseModule(gd->clipboardmodules);
  TVD_CloseOutput(gd->measuringoutput);
  TVD_CloseOutput(gd->compositionoutput);
  TVD_DisplayExit(gd->display);
  TV_MFree(gd);
  gd = nullptr;
  CurDocument = nullptr;
  CurDWindow = nullptr;
}
