// Script commands of the program itself, and the stored scripts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "shell/shell.h"

int32_t Cget_version(int32_t, char **) { return TV_SetCmdResultStr(vlmApp, rev_scriptstring); }

int32_t beep(int32_t, char **) {
  TV_Beep();
  return 1;
}

// ------------------------------------------------------------ stored scripts

namespace {

constexpr uint32_t kFirstFunctionKey = 0x80000020u;
constexpr uint32_t kOldKeyLow = 32, kOldKeyHigh = 57;
constexpr uint32_t kBodySpare = 8;  // the length word and at least one zero byte

uint32_t bigEndian(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

bool isId(const uint8_t *bytes, const char *id) { return std::memcmp(bytes, id, 4) == 0; }

// The whole file, or nothing when it cannot be read.
bool readWhole(const char *path, std::vector<uint8_t> &bytes) {
  OSFile *file = OS_OpenFile(path, OSFILE_MODE_READ, TAG_END);
  if (!file) return false;
  bytes.resize(OS_GetFileSizeFH(file));
  const bool read = bytes.empty() || OS_ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  OS_CloseFile(file);
  return read;
}

void freeScript(ScriptRecord *script) {
  TV_MHFree(script->body);
  TV_FreeNode(script);
}

// Counted text from a file into a record's field, cut at a whole character.
void copyCounted(VStr *field, uint32_t capacity, const uint8_t *bytes, uint32_t length) {
  VStr *text = VStrCreate(length, bytes);
  if (!text) return;
  VStrCopy(field, text, capacity);
  VStrFree(text);
}

bool readBody(ScriptRecord &script, const uint8_t *bytes, uint32_t length) {
  TV_MHFree(script.body);
  script.body = TV_MHAlloc(vlmApp, size_t{length} + kBodySpare, 0);
  if (!script.body) return false;
  auto *data = static_cast<uint8_t *>(TV_MHLock(script.body));
  std::memcpy(data, &length, sizeof length);
  std::memcpy(data + sizeof length, bytes, length);
  TV_MHUnlock(script.body);
  return true;
}

// One FORM's chunks into a record; false when a chunk runs past the form.
bool readScript(ScriptRecord &script, const uint8_t *form, uint32_t size) {
  for (uint32_t at = 0; size - at >= 8;) {
    const uint8_t *header = form + at;
    const uint32_t length = bigEndian(header + 4);
    if (length > size - at - 8) return false;
    const uint8_t *data = header + 8;
    if (isId(header, "AMHD") && length >= 8) {
      script.flags = static_cast<uint16_t>(bigEndian(data));
      const uint32_t key = uint32_t{data[4]} << 8 | data[5];
      script.key = key >= kOldKeyLow && key <= kOldKeyHigh ? 0x80000000u | key : 0;
      script.qualifiers = static_cast<uint16_t>(data[6] << 8 | data[7]);
    } else if (isId(header, "NAME")) {
      copyCounted(reinterpret_cast<VStr *>(&script.name), VSTR_NAMESIZE, data, length);
    } else if (isId(header, "ANNO")) {
      copyCounted(reinterpret_cast<VStr *>(&script.annotation), VSTR_TEXTSIZE, data, length);
    } else if (isId(header, "BODY") && !readBody(script, data, length)) {
      return false;
    }
    at += 8 + length + (length & 1);
    if (at > size) at = size;
  }
  return true;
}

bool nameTaken(List *list, ScriptRecord *script) {
  for (auto *other = static_cast<ScriptRecord *>(TV_FirstNode(list)); other;
       other = static_cast<ScriptRecord *>(TV_NextNode(other)))
    if (other != script &&
        VStrsSimilar(reinterpret_cast<VStr *>(&other->name), reinterpret_cast<VStr *>(&script->name)))
      return true;
  return false;
}

// Appends the scripts of a stored-scripts file to a list; the scripts read
// before a fault stay.
bool mergeInto(List *list, const char *path) {
  std::vector<uint8_t> file;
  if (!readWhole(path, file) || file.size() < 12 || !isId(file.data(), "LIST") || !isId(file.data() + 8, "APPM"))
    return false;
  const uint32_t listsize = std::min<uint64_t>(bigEndian(file.data() + 4), file.size() - 8);
  const uint8_t *part = file.data() + 12;
  for (uint32_t left = listsize >= 4 ? listsize - 4 : 0; left >= 8;) {
    if (left < 12 || !isId(part, "FORM") || !isId(part + 8, "APPM")) return false;
    const uint32_t size = bigEndian(part + 4);
    if (size < 4 || size > left - 8) return false;
    auto *script = static_cast<ScriptRecord *>(TV_CreateNode(vlmApp, sizeof(ScriptRecord), TAG_END));
    if (!script) return false;
    if (!readScript(*script, part + 12, size - 4)) {
      freeScript(script);
      return false;
    }
    TV_AddNodeTail(list, script);
    constexpr int kMostNumberings = 10000;
    for (int tries = 0; tries < kMostNumberings && nameTaken(list, script); ++tries)
      XK_VStrUnique(reinterpret_cast<VStr *>(&script->name), VSTR_NAMESIZE);
    const uint32_t step = 8 + size + (size & 1);
    if (step >= left) break;
    left -= step;
    part += step;
  }
  return true;
}

void freeScripts(List *list) {
  while (auto *script = static_cast<ScriptRecord *>(TV_RemoveNodeHead(list))) freeScript(script);
  TV_FreeList(list);
}

}  // namespace

int32_t merge_scripts(const char *path) { return gd->scripts && mergeInto(gd->scripts, path) ? 1 : 0; }

int32_t load_scripts(const char *path) {
  List *loaded = TV_CreateList(vlmApp, TAG_END);
  if (!loaded) return 0;
  if (!mergeInto(loaded, path)) {
    freeScripts(loaded);
    return 0;
  }
  freeScripts(gd->scripts);
  gd->scripts = loaded;
  RefreshFlags |= REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE;
  return 1;
}

// The stored-scripts file of the preferences folder, else the one the
// program brings in its Defaults folder; a missing file is no fault.
int32_t VLM_InitScripts(void) {
  gd->scripts = TV_CreateList(vlmApp, TAG_END);
  gd->scriptrunning = 0;
  const char *format = talvenor::vlm::programText(STR_SCRIPTSFILE);
  if (!gd->scripts || !format) return 0;
  std::string name(format);
  if (const size_t at = name.find("%s"); at != std::string::npos) name.replace(at, 2, "Vellumet5");
  char path[TV_PATHSIZE];
  if (!TV_MakePathAH(vlmApp, FOLDER_PREFERENCES, name.c_str(), path, sizeof path)) return 0;
  if (!TV_DoesFileExist(vlmApp, path) && !TV_MakePathAH(vlmApp, FOLDER_DEFAULTS, name.c_str(), path, sizeof path))
    return 0;
  RefreshFlags |= REFRESH_SCRIPTMENU;
  if (merge_scripts(path)) RefreshFlags |= REFRESH_SCRIPTPALETTE;
  return 1;
}

int32_t VLM_ExitScripts(void) {
  if (gd && gd->scripts) freeScripts(gd->scripts);
  if (gd) gd->scripts = nullptr;
  return 1;
}
