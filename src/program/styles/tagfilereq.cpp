// Deleting a style and the style-tag files as the style palette and the
// style dialogs ask for them: each step ends in a command line (DeleteStyleTag,
// AppendStyleTags, SaveStyleTags), so that it is recorded and repeatable.
// The default file of each family lies in the preferences folder; file
// dialogs start in the program's style-tag folder (the document folder of
// the path preferences).
#include <cstdio>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "styles/styles.h"

namespace {

using talvenor::vlm::programText;

constexpr uint32_t kTagFileType = 0x43544147u;  // "CTAG"

int32_t execute(const std::vector<std::string> &words) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, words.front().c_str());
  if (!cmd) return 0;
  for (size_t i = 1; i < words.size(); ++i) TV_AddCmdStr(cmd, words[i].c_str());
  return TV_ExecuteCmd(cmd);
}

// The default file name of a family: "Vellumet5 Text Styles.tag" and the like.
std::string defaultName(ProgramStringId pattern) {
  char name[128];
  std::snprintf(name, sizeof(name), programText(pattern), "Vellumet5");
  return name;
}

}  // namespace

// A style-tag file chosen by the user, to open or to save; empty when the
// dialog was cancelled.
std::string talvenor::vlm::chooseTagFile(WindowHandle *parent, int32_t mode, const char *title, ProgramStringId ok,
                                         ProgramStringId name) {
  char folder[TV_PATHSIZE] = {};
  TV_strncpy(folder, gd->documentpath, sizeof folder - 1);
  char file[128] = {};
  TV_strncpy(file, defaultName(name).c_str(), sizeof file - 1);
  static const char kFilter[] = "Vellumet Style Tags (*.tag)\0*.tag\0";
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(title ? title : "")},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(programText(ok))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(programText(STR_FILECANCEL))},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_File, reinterpret_cast<uintptr_t>(file)},
                          {FILEREQ_FileSize, sizeof file},
                          {FILEREQ_Type, kTagFileType},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>(kFilter)},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("TAG")},
                          {FILEREQ_Window, reinterpret_cast<uintptr_t>(parent)},
                          {TAG_END, 0}};
  char path[TV_PATHSIZE] = {};
  return TV_FileRequesterA(vlmApp, mode, path, sizeof path, tags) ? path : "";
}

// The family's default file in the preferences folder; empty when the
// path cannot be made.
std::string talvenor::vlm::defaultTagFile(ProgramStringId name) {
  char *path = TV_CreatePath(vlmApp, FOLDER_PREFERENCES, defaultName(name).c_str());
  if (!path) return {};
  std::string made = path;
  TV_FreePath(path);
  return made;
}

// The command on a family's file: 1 when there was a file to name.
int32_t talvenor::vlm::tagFileCommand(const char *command, const char *family, const std::string &path) {
  if (path.empty()) return 0;
  execute({command, family, "FILE", path});
  return 1;
}

using talvenor::vlm::chooseTagFile;
using talvenor::vlm::defaultTagFile;
using talvenor::vlm::tagFileCommand;

int32_t deletetag(WindowHandle *, StyleTag *tag) {
  if (!tag || (tag->flags & STYLEFLAG_LOCKED)) return 0;
  char *path = VLM_BuildTagPath(tag, 1);
  if (!path) return 0;
  const std::string named = path;
  TV_FreeString(path);
  execute({"DELETESTYLETAG", "STYLETAG", named});
  RefreshFlags |= 0x80u;
  return 1;
}

int32_t append_texttag(WindowHandle *parent) {
  return tagFileCommand(
      "APPENDSTYLETAGS", "TEXT",
      chooseTagFile(parent, FILEREQ_OPEN, programText(STR_APPENDTAGS), STR_OPENBUTTON, STR_TEXTSTYLESFILE));
}

int32_t saveas_texttag(WindowHandle *parent) {
  return tagFileCommand(
      "SAVESTYLETAGS", "TEXT",
      chooseTagFile(parent, FILEREQ_SAVE, programText(STR_SAVETAGS), STR_SAVEBUTTON, STR_TEXTSTYLESFILE));
}

int32_t save_texttag(void) { return tagFileCommand("SAVESTYLETAGS", "TEXT", defaultTagFile(STR_TEXTSTYLESFILE)); }
