// Script commands of the program itself, and the stored scripts.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "shell/shell.h"
#include "windows/windows.h"

// Keeps the program's stored scripts in the list gd->scripts: reads and writes them as a
// big-endian chunked file, runs them from menu, key or name, records new ones and edits them in a
// requester. A script's text lives in a memory handle, as a length word followed by the text, and
// is turned into a macro when it is played. Changes to the list set bits in RefreshFlags rather
// than redraw the menu at once, and refresh_scriptmenu then hands out the item ids that
// execute_scriptmenu looks up. A record made by newScript belongs to its caller until it is linked
// into the list.
int32_t Cget_version(int32_t, char **) { return TV_SetCmdResultStr(vlmApp, rev_scriptstring); }

int32_t beep(int32_t, char **) {
  TV_Beep();
  return 1;
}

// ------------------------------------------------------------ stored scripts

namespace {

// The twenty function keys run from here to 0x80000033; a file holds only the low 16 bits of such
// a code.
constexpr uint32_t kFirstFunctionKey = 0x80000020u;
constexpr uint32_t kOldKeyLow = 32, kOldKeyHigh = 57;
constexpr uint32_t kBodySpare = 8;  // the length word and at least one zero byte

// Each byte is widened to 32 unsigned bits before its shift, so a first byte of 0x80 or more does
// not land in the sign of an int. The bytes 00 00 01 2C give 300.
uint32_t bigEndian(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Compares exactly four bytes, as ids in the file have no terminator; the caller makes sure that
// four are there.
bool isId(const uint8_t *bytes, const char *id) { return std::memcmp(bytes, id, 4) == 0; }

// The whole file, or nothing when it cannot be read.
bool readWhole(const char *path, std::vector<uint8_t> &bytes) {
  OSFile *file = OS_OpenFile(path, OSFILE_MODE_READ, TAG_END);
  if (!file) return false;
  bytes.resize(OS_GetFileSizeFH(file));
  // An empty file counts as read, without a read call on a buffer that may be null; mergeInto
  // turns it away by its size.
  const bool read = bytes.empty() || OS_ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  OS_CloseFile(file);
  return read;
}

// The body goes first, because its handle is stored in the node. The node must be out of its list
// by now, as nothing here unlinks it.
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

// Replaces the body: the old one is freed before the new one is made, so on failure the script is
// left with none. A caller that must keep the old text sets it aside first, as takeEditor does.
bool readBody(ScriptRecord &script, const uint8_t *bytes, uint32_t length) {
  TV_MHFree(script.body);
  script.body = TV_MHAlloc(vlmApp, size_t{length} + kBodySpare, 0);
  if (!script.body) return false;
  auto *data = static_cast<uint8_t *>(TV_MHLock(script.body));
  // The length is stored in the machine's own byte order, not the file's; bodyText and putCounted
  // read it back the same way.
  std::memcpy(data, &length, sizeof length);
  std::memcpy(data + sizeof length, bytes, length);
  TV_MHUnlock(script.body);
  return true;
}

// One FORM's chunks into a record; false when a chunk runs past the form.
bool readScript(ScriptRecord &script, const uint8_t *form, uint32_t size) {
  // The position never passes size, so the subtraction cannot wrap. Fewer than 8 bytes left over
  // cannot hold a chunk header and are ignored, as are chunks with an unknown id.
  for (uint32_t at = 0; size - at >= 8;) {
    const uint8_t *header = form + at;
    const uint32_t length = bigEndian(header + 4);
    // Compared with what is left after the header, rather than by adding to the position, so a
    // huge length cannot overflow the test.
    if (length > size - at - 8) return false;
    const uint8_t *data = header + 8;
    if (isId(header, "AMHD") && length >= 8) {
      // The header holds 32 bits of flags, of which the low 16 are kept, then a 16-bit key and 16
      // bits of qualifiers.
      script.flags = static_cast<uint16_t>(bigEndian(data));
      const uint32_t key = uint32_t{data[4]} << 8 | data[5];
      // The file's key is the low part of the program's key code: bytes 00 21 make 33, which
      // becomes 0x80000021. A number outside 32 to 57 means no key.
      script.key = key >= kOldKeyLow && key <= kOldKeyHigh ? 0x80000000u | key : 0;
      script.qualifiers = static_cast<uint16_t>(data[6] << 8 | data[7]);
    } else if (isId(header, "NAME")) {
      copyCounted(reinterpret_cast<VStr *>(&script.name), VSTR_NAMESIZE, data, length);
    } else if (isId(header, "ANNO")) {
      copyCounted(reinterpret_cast<VStr *>(&script.annotation), VSTR_TEXTSIZE, data, length);
    } else if (isId(header, "BODY") && !readBody(script, data, length)) {
      return false;
    }
    // Chunks start at even offsets, so an odd length is followed by a pad byte that the length
    // does not count.
    at += 8 + length + (length & 1);
    // The last chunk may lack its pad byte: with 13 bytes and a length of 5 the step leads to 14,
    // and is cut back to 13 to keep the loop's subtraction from wrapping.
    if (at > size) at = size;
  }
  return true;
}

// Leaves out the script itself, so it can be asked both before and after the script is linked into
// the list.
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
  // The stated size is held to the bytes really there. It counts what follows the first 8 bytes,
  // including the four of the list's type, which the loop below takes off again.
  const uint32_t listsize = std::min<uint64_t>(bigEndian(file.data() + 4), file.size() - 8);
  const uint8_t *part = file.data() + 12;
  for (uint32_t left = listsize >= 4 ? listsize - 4 : 0; left >= 8;) {
    // A form needs 12 bytes: id, size and type. The test on what is left comes first, since the
    // type is read at offset 8.
    if (left < 12 || !isId(part, "FORM") || !isId(part + 8, "APPM")) return false;
    const uint32_t size = bigEndian(part + 4);
    // The size includes the form's type, so it is at least 4; that also keeps size - 4 below from
    // wrapping.
    if (size < 4 || size > left - 8) return false;
    auto *script = static_cast<ScriptRecord *>(TV_CreateNode(vlmApp, sizeof(ScriptRecord), TAG_END));
    if (!script) return false;
    if (!readScript(*script, part + 12, size - 4)) {
      // The record is not in the list yet, so it is freed here; those linked before it stay.
      freeScript(script);
      return false;
    }
    TV_AddNodeTail(list, script);
    // Bounds the renaming, so a name that cannot be made different ends the loop instead of
    // hanging it; the script then keeps the last name tried.
    constexpr int kMostNumberings = 10000;
    for (int tries = 0; tries < kMostNumberings && nameTaken(list, script); ++tries)
      XK_VStrUnique(reinterpret_cast<VStr *>(&script->name), VSTR_NAMESIZE);
    const uint32_t step = 8 + size + (size & 1);
    // The last form may come without its pad byte, so the step can exceed what is left: a size of
    // 5 with 13 bytes left gives 14. Leaving here keeps the subtraction from wrapping.
    if (step >= left) break;
    left -= step;
    part += step;
  }
  return true;
}

// Each node is taken off the list before it is freed, so the list never holds a freed script.
void freeScripts(List *list) {
  while (auto *script = static_cast<ScriptRecord *>(TV_RemoveNodeHead(list))) freeScript(script);
  TV_FreeList(list);
}

}  // namespace

namespace {

void putLong(std::vector<uint8_t> &out, uint32_t value) {
  // The highest byte goes first, the order bigEndian reads.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Takes four characters of the id without its terminator. The pad byte after odd data is not
// counted in the length, which matches the step in readScript.
void putChunk(std::vector<uint8_t> &out, const char *id, const uint8_t *data, uint32_t length) {
  out.insert(out.end(), id, id + 4);
  putLong(out, length);
  out.insert(out.end(), data, data + length);
  if (length & 1) out.push_back(0);
}

// A counted text's bytes: the 32-bit length, then the characters.
void putCounted(std::vector<uint8_t> &out, const char *id, const void *counted) {
  uint32_t length = 0;
  // Copied rather than read through a cast, so the data need not be aligned. Names, annotations
  // and locked bodies share this layout, so one function writes them all.
  std::memcpy(&length, counted, sizeof length);
  putChunk(out, id, static_cast<const uint8_t *>(counted) + sizeof length, length);
}

// Builds the form in a buffer of its own, because its size has to be written ahead of it. Each
// chunk is padded to an even length, so the form is even too and needs no pad byte.
void putScript(std::vector<uint8_t> &out, const ScriptRecord &script) {
  std::vector<uint8_t> form = {'A', 'P', 'P', 'M'};
  std::vector<uint8_t> header;
  putLong(header, script.flags);
  // Only the twenty function keys are written, by their low 16 bits: 0x80000021 goes out as 00 21.
  // Any other key is written as 0, which reads back as no key.
  const bool functionKey = script.key >= kFirstFunctionKey && script.key <= kFirstFunctionKey + 19;
  const uint32_t key = functionKey ? (script.key & 0xFFFFu) : 0;
  header.push_back(static_cast<uint8_t>(key >> 8));
  header.push_back(static_cast<uint8_t>(key));
  header.push_back(static_cast<uint8_t>(script.qualifiers >> 8));
  header.push_back(static_cast<uint8_t>(script.qualifiers));
  putChunk(form, "AMHD", header.data(), static_cast<uint32_t>(header.size()));
  putCounted(form, "NAME", &script.name);
  putCounted(form, "ANNO", &script.annotation);
  if (script.body) {
    // The body stays locked until putCounted has copied it into the form.
    putCounted(form, "BODY", TV_MHLock(script.body));
    TV_MHUnlock(script.body);
  } else {
    // A script without a body still gets its BODY chunk, with length 0.
    putChunk(form, "BODY", nullptr, 0);
  }
  out.insert(out.end(), {'F', 'O', 'R', 'M'});
  putLong(out, static_cast<uint32_t>(form.size()));
  out.insert(out.end(), form.begin(), form.end());
}

}  // namespace

// The whole list as a stored-scripts file, in list order.
int32_t save_scripts(const char *path) {
  if (!path || !gd->scripts) return 0;
  std::vector<uint8_t> body = {'A', 'P', 'P', 'M'};
  for (auto *script = static_cast<ScriptRecord *>(TV_FirstNode(gd->scripts)); script;
       script = static_cast<ScriptRecord *>(TV_NextNode(script)))
    putScript(body, *script);
  std::vector<uint8_t> file = {'L', 'I', 'S', 'T'};
  putLong(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  // The list goes to a new file beside the old one, under a name nothing has
  // yet, and takes the old one's name only when whole: a failed save leaves
  // the old list as it was and removes the new file.
  char folder[TV_PATHSIZE], fresh[TV_PATHSIZE];
  // The new file is made in the target's own folder, so taking over the old name is not a move
  // between folders.
  if (!OS_GetFilePath(path, folder, sizeof folder)) return 0;
  // Goes on counting from one save to the next, so each try in this process has a name of its own;
  // the process id keeps two running programs apart.
  static uint32_t serial = 0;
  bool named = false;
  for (int attempt = 0; attempt < 100 && !named; ++attempt) {
    const std::string name = ".tvscripts-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    // A name that does not fit the buffer or is already there uses up one of the 100 tries.
    named = OS_MakePath(folder, name.c_str(), fresh, sizeof fresh) && !OS_DoesFileExist(fresh);
  }
  if (!named) return 0;
  OSFile *out = OS_OpenFile(fresh, OSFILE_MODE_CREATE, TAG_END);
  if (!out) return 0;
  const bool written = OS_WriteFile(out, file.data(), static_cast<uint32_t>(file.size())) != 0;
  OS_CloseFile(out);
  // A failed write and a failed replacement both fall through to the removal below.
  if (written && OS_ReplaceFile(fresh, path)) return 1;
  OS_DeleteFile(fresh);
  return 0;
}

// A return of 0 can still mean that scripts were added, since those read before a fault stay. No
// refresh is asked for here; that is left to the caller.
int32_t merge_scripts(const char *path) { return gd->scripts && mergeInto(gd->scripts, path) ? 1 : 0; }

// All or nothing: the file is read into a separate list, which replaces the current one only when
// it was read without a fault. Pointers to the old scripts are dead after that.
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
  // The list is made before anything can fail, so scripts can still be added in a session that
  // finds no file.
  gd->scripts = TV_CreateList(vlmApp, TAG_END);
  gd->scriptrunning = 0;
  const char *format = talvenor::vlm::programText(STR_SCRIPTSFILE);
  if (!gd->scripts || !format) return 0;
  std::string name(format);
  // Only the first %s is filled in; a text without one is used as it stands.
  if (const size_t at = name.find("%s"); at != std::string::npos) name.replace(at, 2, "Vellumet5");
  char path[TV_PATHSIZE];
  if (!TV_MakePathAH(vlmApp, FOLDER_PREFERENCES, name.c_str(), path, sizeof path)) return 0;
  // The second call overwrites the same buffer. Whether the default file exists is not asked,
  // because the merge just returns 0 without it.
  if (!TV_DoesFileExist(vlmApp, path) && !TV_MakePathAH(vlmApp, FOLDER_DEFAULTS, name.c_str(), path, sizeof path))
    return 0;
  RefreshFlags |= REFRESH_SCRIPTMENU;
  // A failed merge leaves out only the palette's refresh; the start still counts as a success.
  if (merge_scripts(path)) RefreshFlags |= REFRESH_SCRIPTPALETTE;
  return 1;
}

int32_t VLM_ExitScripts(void) {
  if (gd && gd->scripts) freeScripts(gd->scripts);
  // Cleared so that firstScript finds no list afterwards and a second call frees nothing twice.
  if (gd) gd->scripts = nullptr;
  return 1;
}

// ------------------------------------------------------------ running them

namespace {

constexpr uint32_t kRefreshMenus = 0x1u;
// Items take the ids 53000 to 53099, one for each script shown in the menu.
constexpr uint16_t kFirstScriptItem = 53000;
constexpr int32_t kScriptsMenu = 600;
// Keeps the three lowest qualifier bits, the same range of 0 to 7 that the editor offers.
constexpr uint16_t kKeyQualifiers = 7;

ScriptRecord *firstScript() { return gd->scripts ? static_cast<ScriptRecord *>(TV_FirstNode(gd->scripts)) : nullptr; }

ScriptRecord *nextScript(ScriptRecord *script) { return static_cast<ScriptRecord *>(TV_NextNode(script)); }

// A script's body as text (the length word, then the text).
std::string bodyText(const ScriptRecord &script) {
  if (!script.body) return {};
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(script.body));
  uint32_t length = 0;
  std::memcpy(&length, data, sizeof length);
  // The text is copied by its length while the body is locked, so the result outlives the lock and
  // the script.
  std::string text(reinterpret_cast<const char *>(data + sizeof length), length);
  TV_MHUnlock(script.body);
  return text;
}

std::string nativeScriptName(const ScriptRecord &script) {
  char name[TV_PATHSIZE] = {};
  talvenor::vlm::nativeName(script.name, name, sizeof name);
  return name;
}

}  // namespace

// Compares as nameTaken does, so a name that counts as taken there is found here. The first match
// in list order wins.
ScriptRecord *VLM_FindScript(const VStr *name) {
  if (!name) return nullptr;
  for (ScriptRecord *script = firstScript(); script; script = nextScript(script))
    if (VStrsSimilar(reinterpret_cast<const VStr *>(&script->name), name)) return script;
  return nullptr;
}

void update_scripttextlist(List *list) {
  if (!list) return;
  TV_ClearList(list);
  for (ScriptRecord *script = firstScript(); script; script = nextScript(script)) {
    const std::string name = nativeScriptName(*script);
    // The node carries the script's address, not a copy, so the text list has to be filled again
    // after a script is deleted or the list is replaced.
    void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name.c_str(), NODEATTR_UserData, script, TAG_END);
    if (node) TV_AddNodeSorted(list, node, SORT_ASCENDING, SORT_NOCASE);
  }
}

// Plays a copy of the text and does not touch the script once playing has begun, so a macro that
// changes or deletes its own script does no harm here. It returns 1 even when no macro could be
// made.
int32_t VLM_ExecuteScript(ScriptRecord *script) {
  if (!script) return 0;
  // Set before the palette is refreshed, and cleared before the second refresh below, so each
  // refresh sees the right state.
  gd->scriptrunning = 1;
  refresh_scriptpalette();
  const std::string text = bodyText(*script);
  if (List *macro = TV_CreateMacro(vlmApp, text.c_str())) {
    TV_PlayMacro(vlmApp, macro);
    TV_FreeMacro(macro);
  }
  gd->scriptrunning = 0;
  refresh_scriptpalette();
  RefreshFlags |= kRefreshMenus;
  return 1;
}

void execute_scriptmenu(uint16_t id, uint16_t qualifiers) {
  for (ScriptRecord *script = firstScript(); script; script = nextScript(script)) {
    // The flag is tested as well as the id, because a script whose menu flag was taken away keeps
    // its old id until the next refresh_scriptmenu.
    if (!(script->flags & SCRIPT_MENU) || script->menuitem != id) continue;
    // With Shift held the item opens the script in the editor instead of running it.
    if (qualifiers & QUAL_SHIFT) {
      if (edit_script(script)) RefreshFlags |= REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE;
    } else {
      VLM_ExecuteScript(script);
    }
    // The walk ends here because the script just run may have changed the list.
    return;
  }
}

int32_t execute_scriptkey(WinMsg *message) {
  if (!message) return 0;
  const auto key = static_cast<uint32_t>(message->data);
  for (ScriptRecord *script = firstScript(); script; script = nextScript(script)) {
    if (!(script->flags & SCRIPT_KEY) || script->key != key) continue;
    // Other bits of the message are masked off: 0x12 becomes 2 and matches a script stored with 2.
    // The script's own value is not masked, so one above 7 never matches.
    if (script->qualifiers != (message->qualifiers & kKeyQualifiers)) continue;
    VLM_ExecuteScript(script);
    return 1;
  }
  return 0;
}

// The menu lists the scripts that have an item by name; ids follow the list.
void refresh_scriptmenu(void) {
  struct Entry {
    std::string name;
    const ScriptRecord *script;
  };
  std::vector<Entry> entries;
  uint32_t next = kFirstScriptItem;
  for (ScriptRecord *script = firstScript(); script; script = nextScript(script)) {
    // Cleared for each script, so one that has left the menu, or comes after the hundredth, cannot
    // answer to an old id.
    script->menuitem = 0;
    if (!(script->flags & SCRIPT_MENU) || next >= kFirstScriptItem + 100) continue;
    // Ids are given in list order, before the sort. If Beta and then alpha are in the list, they
    // get 53000 and 53001, yet the menu shows alpha first.
    script->menuitem = next++;
    entries.push_back({nativeScriptName(*script), script});
  }
  // Names that differ only in case compare equal and, the sort being stable, stay in list order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry &a, const Entry &b) { return TV_stricmp(a.name.c_str(), b.name.c_str()) < 0; });
  TV_BeginMenuUpdate(vlmApp, MENUBAR_MAIN);
  // Removes the old items from the first id up until one is not there. This clears them all
  // because ids are handed out without gaps.
  for (int32_t id = kFirstScriptItem; TV_RemoveMenuItem(vlmApp, MENUBAR_MAIN, kScriptsMenu, id); ++id) {
  }
  for (const Entry &entry : entries) {
    const ScriptRecord &script = *entry.script;
    const bool keyed = (script.flags & SCRIPT_KEY) != 0;
    // A script can hold a key while its key flag is off, so the shortcut is passed on only when
    // the flag is set.
    TV_AddMenuItem(vlmApp, MENUBAR_MAIN, kScriptsMenu, entry.name.c_str(), keyed ? script.qualifiers : 0,
                   keyed ? static_cast<int32_t>(script.key) : 0, 0, static_cast<int32_t>(script.menuitem));
  }
  TV_EndMenuUpdate(vlmApp, MENUBAR_MAIN);
}

// ---------------------------------------------------------------- recording

namespace {

const char *wordText(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

bool isInsert(List *words) {
  void *name = TV_FirstNode(words);
  // An INSERT without a text does not count, so mergemacrofunc can take the second word of either
  // line without a test.
  return name && TV_NextNode(name) && TV_stricmp(wordText(name), "INSERT") == 0;
}

}  // namespace

// Typing recorded as many INSERT lines becomes one: the second's text joins
// the first's, however long the run grows.
int32_t mergemacrofunc(List *kept, List *next) {
  if (!kept || !next || !isInsert(kept) || !isInsert(next)) return 0;
  void *into = TV_NextNode(TV_FirstNode(kept));
  // The joined text is built in a string of its own before the node's text is replaced. INSERT a
  // and INSERT b leave INSERT ab; a following c makes it abc.
  const std::string joined = std::string(wordText(into)) + wordText(TV_NextNode(TV_FirstNode(next)));
  TV_SetNodeAttr(into, NODEATTR_Name, joined.c_str(), TAG_END);
  return 1;
}

namespace {

// Recording stops: the typed text first becomes its command, so that it is
// among the lines taken; the lines come back as text, neighbours merged.
std::string stopRecording() {
  if (CurDWindow) VLM_FlushTextBuffer(CurDWindow);
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  RefreshFlags |= kRefreshMenus;
  refresh_scriptpalette();
  List *macro = TV_CreateAppMacroFunc(vlmApp, mergemacrofunc);
  if (!macro) return {};
  // One place more than the stated length, for the terminator; a negative length counts as 0. The
  // text is then cut to what was really written.
  std::string text(static_cast<size_t>(std::max(TV_MacroLength(macro), 0)) + 1, '\0');
  const int32_t written = TV_ExtractMacro(macro, text.data(), static_cast<int32_t>(text.size()));
  text.resize(static_cast<size_t>(std::max(written, 0)));
  TV_FreeMacro(macro);
  return text;
}

// The recorded text without the StopRecording line a script ended it with.
void dropStopLine(std::string &text) {
  // Line breaks are taken off the end of a copy only, so positions found in it also hold in the
  // text itself.
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const size_t start = line.find_last_of("\r\n");
  const std::string last = line.substr(start == std::string::npos ? 0 : start + 1);
  // The command's name is matched in any case, and the break before it stays: a text of BOLD, a
  // line break and StopRecording becomes BOLD and the line break. If it is the only line, nothing
  // remains.
  if (TV_stricmp(last.c_str(), "StopRecording") == 0) text.erase(start == std::string::npos ? 0 : start + 1);
}

}  // namespace

int32_t Sstart_recording(int32_t, char **) {
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 1, TAG_END);
  refresh_scriptpalette();
  RefreshFlags |= kRefreshMenus;
  return 1;
}

int32_t Sstop_recording(int32_t, char **) {
  std::string text = stopRecording();
  dropStopLine(text);
  // Fewer than two characters, such as a lone line break, count as nothing recorded.
  if (text.size() < 2) return 0;
  return TV_SetCmdResultStr(vlmApp, text.c_str());
}

void Rstart_learning(void) { Sstart_recording(0, nullptr); }

// What was recorded becomes a new script, named by the program and opened
// in the script editor; nothing recorded says so.
void Rstop_learning(void) {
  const std::string text = stopRecording();
  if (text.size() < 2) {
    TV_AlertRequesterA(vlmApp, nullptr, 3, talvenor::vlm::programText(STR_NOTHINGRECORDED),
                       talvenor::vlm::programText(STR_OK), nullptr);
    return;
  }
  if (ScriptRecord *script = talvenor::vlm::newScript(text.c_str())) {
    // The new script is in no list while it is edited. It is linked only when the editor was left
    // with OK and its contents were taken, and is freed otherwise.
    if (edit_script(script)) {
      TV_AddNodeTail(gd->scripts, script);
      RefreshFlags |= REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE;
    } else {
      freeScript(script);
    }
  }
}

// An outside script chosen in a file dialog, played by the PLAY command.
void Rexecute_arexx(void) {
  if (!TV_GetAppAttr(vlmApp, APPATTR_CanPlayExternal)) return;
  char path[TV_PATHSIZE] = {}, folder[TV_PATHSIZE] = {};
  // The requester gets a copy of the folder, so it never works on gd->scriptpath itself. The
  // buffer starts as zeros and its last byte is not written, so the copy is always terminated.
  TV_strncpy(folder, gd->scriptpath, sizeof folder - 1);
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_RUNSCRIPTTITLE))},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("py")},
                          {TAG_END, 0}};
  if (!TV_FileRequesterA(vlmApp, FILEREQ_OPEN, path, sizeof path, tags)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "PLAY");
  if (!cmd) return;
  TV_AddCmdStr(cmd, path);
  TV_ExecuteCmd(cmd);
}

int32_t execute_arexx(int32_t count, char **words) {
  if (count < 2 || !TV_GetAppAttr(vlmApp, APPATTR_CanPlayExternal)) return talvenor::vlm::invalidParameter();
  // The second word is the script and the rest are its arguments: a count of 4 passes on two. The
  // outcome of playing is not looked at.
  TV_PlayExternalMacro(vlmApp, words[1], count - 2, words + 2);
  RefreshFlags |= kRefreshMenus;
  return 1;
}

// Makes a record that is in no list yet; the caller either links it or frees it. The text must not
// be null.
ScriptRecord *talvenor::vlm::newScript(const char *text) {
  auto *script = static_cast<ScriptRecord *>(TV_CreateNode(vlmApp, sizeof(ScriptRecord), TAG_END));
  if (!script) return nullptr;
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  if (!readBody(*script, reinterpret_cast<const uint8_t *>(text), length)) {
    freeScript(script);
    return nullptr;
  }
  const char *name = programText(STR_NEWSCRIPTNAME);
  setName(script->name, name ? name : "Script");
  constexpr int kMostNumberings = 10000;
  // Checked against the stored scripts although this one is not among them, so its name is
  // normally free by the time it is linked.
  for (int tries = 0; tries < kMostNumberings && gd->scripts && nameTaken(gd->scripts, script); ++tries)
    XK_VStrUnique(reinterpret_cast<VStr *>(&script->name), VSTR_NAMESIZE);
  return script;
}

// ------------------------------------------------------------ the script editor

namespace {

// These ids have to agree with the controls of the REQ_SCRIPTEDITOR requester.
constexpr uint16_t kEditOk = 1, kEditCancel = 2;
constexpr uint16_t kEditName = 10, kEditBody = 11, kEditInMenu = 12, kEditKeyed = 13;
constexpr uint16_t kEditQualifiers = 14, kEditKey = 15;
constexpr uint32_t kFunctionKeys = 20;
constexpr int32_t kLeastBodyRoom = 2048, kBodyGrowth = 256;
// The qualifiers the editor's pop-up offers, in its order.
constexpr uint16_t _qualarray[] = {0, 2, 4, 1, 6, 3, 5, 7};

// Turns a qualifier value into its place in the pop-up: 1 is entry 3 and 6 is entry 4. The table
// holds each value from 0 to 7 once, so the search succeeds for all that pass the test.
int32_t qualifierEntry(uint16_t qualifiers) {
  if (qualifiers > 7) return -1;
  const auto *found = std::find(std::begin(_qualarray), std::end(_qualarray), qualifiers);
  return static_cast<int32_t>(found - std::begin(_qualarray));
}

// The distance from the first function key, so 0x80000025 is entry 5; a key outside the twenty
// gives -1.
int32_t keyEntry(uint32_t key) {
  return key >= kFirstFunctionKey && key < kFirstFunctionKey + kFunctionKeys
             ? static_cast<int32_t>(key - kFirstFunctionKey)
             : -1;
}

void enableKeyChoice(WindowHandle *requester, bool on) {
  for (uint16_t id : {kEditQualifiers, kEditKey})
    TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

bool isChecked(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0; }

// Answers 1 for OK and Cancel and 0 for the rest. The contents are not read here; edit_script does
// that when the requester has ended.
int32_t editscript_callback(WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case kEditOk:
    case kEditCancel: return 1;
    // The two pop-ups can be used only while the box for a key is ticked.
    case kEditKeyed: enableKeyChoice(requester, isChecked(requester, kEditKeyed)); return 0;
    default: return 0;
  }
}

// The help button opens the window's help reference, which the requester
// is built with as its one-line description: the editor's own page and
// place in the help book replace it, taken from the program's texts so that
// a translated book names its own.
void referToEditorHelp(WindowHandle *requester) {
  using talvenor::vlm::programText;
  const char *page = programText(STR_HELPSCRIPTINGPAGE);
  const char *place = programText(STR_HELPSCRIPTINGANCHOR);
  // Without a page the reference is left alone; without a place it names the page only. A page
  // p.html and a place edit give p.html#edit.
  if (!page || !*page) return;
  std::string reference(page);
  if (place && *place) reference.append(1, '#').append(place);
  TV_SetWindowAttr(requester, WINATTR_HelpRef, reference.c_str(), TAG_END);
}

void fillEditor(WindowHandle *requester, const ScriptRecord &script) {
  const std::string body = bodyText(script);
  // Leaves 256 characters to grow, and at least 2048 in all: a body of 100 gets 2048, one of 3000
  // gets 3256.
  const int32_t room = std::max<int32_t>(static_cast<int32_t>(body.size()) + kBodyGrowth, kLeastBodyRoom);
  TV_SetReqObjAttr(requester, kEditName, CTRLATTR_String, nativeScriptName(script).c_str(), TAG_END);
  TV_SetReqObjAttr(requester, kEditBody, CTRLATTR_NumChars, room, CTRLATTR_String, body.c_str(), TAG_END);
  const bool keyed = (script.flags & SCRIPT_KEY) != 0;
  TV_SetReqObjAttr(requester, kEditInMenu, CTRLATTR_State, (script.flags & SCRIPT_MENU) ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, kEditKeyed, CTRLATTR_State, keyed ? 1 : 0, TAG_END);
  if (keyed) {
    TV_SetReqObjAttr(requester, kEditQualifiers, CTRLATTR_Current, qualifierEntry(script.qualifiers), TAG_END);
    TV_SetReqObjAttr(requester, kEditKey, CTRLATTR_Current, keyEntry(script.key), TAG_END);
  }
  enableKeyChoice(requester, keyed);
}

// What the editor holds back into the script; false, and the script as it
// was, when the new body cannot be made.
bool takeEditor(WindowHandle *requester, ScriptRecord &script) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kEditBody, CTRLATTR_String));
  const std::string body = text ? text : "";
  // Set aside because readBody frees whatever body the script holds; the old text must survive
  // until the new one exists.
  MHandle old = script.body;
  script.body = nullptr;
  if (!readBody(script, reinterpret_cast<const uint8_t *>(body.data()), static_cast<uint32_t>(body.size()))) {
    script.body = old;
    return false;
  }
  TV_MHFree(old);
  const auto *name = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kEditName, CTRLATTR_String));
  talvenor::vlm::setName(script.name, name ? name : "");
  script.annotation = {};
  // Only these two flags are cleared, to be set again from the boxes; others stay. Key and
  // qualifiers also keep their values when the box is not ticked.
  script.flags &= static_cast<uint16_t>(~(SCRIPT_MENU | SCRIPT_KEY));
  if (isChecked(requester, kEditInMenu)) {
    script.flags |= SCRIPT_MENU;
    // The item gets its id at the next refresh_scriptmenu; until then 0 keeps an old id from
    // matching.
    script.menuitem = 0;
  }
  if (isChecked(requester, kEditKeyed)) {
    script.flags |= SCRIPT_KEY;
    const auto key = static_cast<int32_t>(TV_GetReqObjAttr(requester, kEditKey, CTRLATTR_Current));
    const auto qualifiers = static_cast<int32_t>(TV_GetReqObjAttr(requester, kEditQualifiers, CTRLATTR_Current));
    // Clamped, so an entry of -1, no choice, becomes the first function key; likewise the
    // qualifiers fall back to entry 0, none.
    script.key = kFirstFunctionKey + static_cast<uint32_t>(std::clamp<int32_t>(key, 0, kFunctionKeys - 1));
    script.qualifiers = _qualarray[std::clamp<int32_t>(qualifiers, 0, std::size(_qualarray) - 1)];
  }
  constexpr int kMostNumberings = 10000;
  // The name typed in may belong to another script. The test skips this one, so keeping its own
  // name does not get it renamed.
  for (int tries = 0; tries < kMostNumberings && gd->scripts && nameTaken(gd->scripts, &script); ++tries)
    XK_VStrUnique(reinterpret_cast<VStr *>(&script.name), VSTR_NAMESIZE);
  return true;
}

}  // namespace

int32_t edit_script(ScriptRecord *script) {
  if (!script) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_SCRIPTEDITOR);
  if (!requester) return 0;
  referToEditorHelp(requester);
  fillEditor(requester, *script);
  const WinMsg *ending = TV_DoRequester(requester, editscript_callback, 0);
  // The order matters: the editor is read only after OK, and before the requester and its controls
  // are freed. Any other ending, or a body that cannot be made, counts as a cancel.
  const bool ok = ending && ending->type == WINMSG_CONTROL && ending->id == kEditOk && takeEditor(requester, *script);
  TV_FreeRequester(requester);
  if (!ok) return 0;
  RefreshFlags |= REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE;
  return 1;
}

int32_t new_script(void) {
  ScriptRecord *script = talvenor::vlm::newScript("");
  if (!script) return 0;
  // As with a recorded script, it enters the list only after OK, so a cancelled one never shows up
  // in menu or palette.
  if (!edit_script(script)) {
    freeScript(script);
    return 0;
  }
  TV_AddNodeTail(gd->scripts, script);
  RefreshFlags |= REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE;
  return 1;
}

void delete_script(ScriptRecord *script) {
  if (!script) return;
  // Unlinked before it is freed, since freeScript does not do it. Any pointer still kept to the
  // script is dead afterwards.
  TV_RemoveNode(script);
  freeScript(script);
  RefreshFlags |= REFRESH_SCRIPTMENU | REFRESH_SCRIPTPALETTE;
}

int32_t export_script(ScriptRecord *script) {
  if (!script) return 0;
  constexpr uint16_t kStrings = 101, kExportTitle = 95;
  char path[TV_PATHSIZE] = {}, folder[TV_PATHSIZE] = {}, file[TV_PATHSIZE] = {};
  TV_strncpy(folder, gd->scriptpath, sizeof folder - 1);
  // The script's name is offered as the file name, cut to the buffer with its last zero byte kept.
  TV_strncpy(file, nativeScriptName(*script).c_str(), sizeof file - 1);
  const char *title = TV_GetString(vlmApp, kStrings, kExportTitle);
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(title ? title : "")},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_File, reinterpret_cast<uintptr_t>(file)},
                          {FILEREQ_FileSize, sizeof file},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_SAVEBUTTON))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_FILECANCEL))},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("py")},
                          {TAG_END, 0}};
  if (!TV_FileRequesterA(vlmApp, FILEREQ_SAVE, path, sizeof path, tags)) return 0;
  // The body goes through a macro because TV_SaveMacro writes macros, not plain text. A return of
  // 0 covers a cancelled dialog as well as a failed save.
  List *macro = TV_CreateMacro(vlmApp, bodyText(*script).c_str());
  if (!macro) return 0;
  const int32_t saved = TV_SaveMacro(vlmApp, macro, path);
  TV_FreeMacro(macro);
  return saved ? 1 : 0;
}
