// The File menu's dialogs: PDF, import and export, text and graphics,
// preferences, printing, the report and the revision history. Export
// Graphic is built; each other item does nothing until its dialogs and
// commands exist.
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

// STAND-IN: File, print, PDF and preference dialogs
void Rsave_pdf(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rimport(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rexport(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rinsert_text(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rplace_graphic(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rexport_text(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rpreferences(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rfont_prefs(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rset_screen_mode(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rprint_prefs(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rprint_document(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rreports(void) {}

// ------------------------------------------------------------ Export Graphic

namespace {

constexpr uint32_t kDisplayTag = 0x800000EEu;
constexpr uint32_t kRecordedLine = TAG_USER + 0x1D;
constexpr uint32_t kChoiceText = TAG_USER + 0x15;

}  // namespace

// The selection written through the filter the user picks in the file
// dialog, rendered when that filter takes another kind of data. The
// command that repeats it is recorded, not run: the filter adds its option
// words while it writes, and the file and filter chosen follow.
void Rexport_graphic(void) {
  Document *document = CurDocument;
  if (!document) return;
  List *objects = VLM_CloneSelection(document, 1);
  OBEntry *cursor = nullptr;
  if (!objects || !VLM_FirstObject(objects, &cursor)) {
    if (objects) VLM_FreeOBList(objects);
    return;
  }
  MacroCmd *line = TV_BeginCmd(vlmApp, "EXPORTGRAPHIC");
  SaveContext *context = line ? VLM_BeginSave(DATAKIND_VECTOR, document, objects, TAG_END) : nullptr;
  if (!context) {
    if (line) TV_FreeCmd(line);
    VLM_FreeOBList(objects);
    return;
  }
  char name[TV_PATHSIZE] = {}, folder[TV_PATHSIZE] = {};
  StringCopy(folder, gd->graphicpath);
  const char *called = nullptr;
  const char *title = talvenor::vlm::programText(STR_EXPORTGRAPHICTITLE);
  const TagItem tags[] = {
      {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
      {kDisplayTag, reinterpret_cast<uintptr_t>(gd->display)},
      {MODTAG_CalledName, reinterpret_cast<uintptr_t>(&called)},
      {MODTAG_Selected, reinterpret_cast<uintptr_t>("iff-ilus")},
      {MODTAG_FileName, reinterpret_cast<uintptr_t>(name)},
      {MODTAG_FileNameSize, sizeof name},
      {MODTAG_Folder, reinterpret_cast<uintptr_t>(folder)},
      {MODTAG_FolderSize, sizeof folder},
      {MODTAG_RequesterTitle, reinterpret_cast<uintptr_t>(title)},
      {MODTAG_ChoiceTitle, reinterpret_cast<uintptr_t>(title)},
      {MODTAG_ChoiceButton1, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_SAVEBUTTON))},
      {MODTAG_ChoiceButton2, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_FILECANCEL))},
      {kChoiceText, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_FILEFORMAT))},
      {MODTAG_Progress, 1},
      {kRecordedLine, reinterpret_cast<uintptr_t>(line)},
      {MODTAG_NoInteraction, 0},
      {CurDWindow ? MODTAG_Window : TAG_IGNORE, reinterpret_cast<uintptr_t>(CurDWindow ? CurDWindow->window : nullptr)},
      {MODTAG_Backup, 0},
      {MODTAG_OptionsCallback, reinterpret_cast<uintptr_t>(AppGUI)},
      {MODTAG_Object, reinterpret_cast<uintptr_t>(context)},
      {TAG_END, 0}};
  VLM_SetBusyPointer(vlmApp);
  const bool saved = TV_DoModuleA(gd->filtermodules, MODCMD_Save, VLM_GetSaveDTypes(context, 1), context, tags) != 0;
  if (saved) {
    VLM_EndSaveA(context, tags);
    char path[TV_PATHSIZE] = {};
    if (name[0] && TV_MakePathAH(vlmApp, folder, name, path, sizeof path)) {
      TV_AddCmdStr(line, "FILE");
      TV_AddCmdStr(line, path);
    }
    if (called && *called) {
      TV_AddCmdStr(line, "FILTER");
      TV_AddCmdStr(line, called);
    }
    TV_AddCmdStr(line, "STATUS");
    TV_AddCmdStr(line, "ALERT");
    // The dialog opens next time in the folder chosen now.
    if (folder[0] && std::strlen(folder) < sizeof gd->graphicpath) StringCopy(gd->graphicpath, folder);
    TV_RecordCmd(line);
  } else {
    VLM_AbortSave(context);
    TV_FreeCmd(line);
  }
  VLM_RestorePointer(vlmApp);
  VLM_FreeOBList(objects);
}
