// Language lists: the list behind every menu and pop-up that offers a
// language. One entry per installed language engine, named by its display
// name and sorted, after optional unset and default entries and a
// separator; a language that is not installed, or a mixed one, shows as an
// extra entry. Callers read a pick back as the engine's module name.
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "styles/styles.h"

using talvenor::vlm::programText;

namespace {

constexpr uint16_t kAllChanged = 0xFFFF;
constexpr int32_t kConvertRoom = 2048;
constexpr int32_t kNameRoom = 1024;

LanguageListRecord *recordOf(List *list) {
  return list ? reinterpret_cast<LanguageListRecord *>(TV_GetListAttr(list, LISTATTR_UserData)) : nullptr;
}

const char *nameOf(void *entry) { return reinterpret_cast<const char *>(TV_GetNodeAttr(entry, NODEATTR_Name)); }
void *engineOf(void *entry) { return reinterpret_cast<void *>(TV_GetNodeAttr(entry, NODEATTR_UserData)); }
const char *moduleName(void *engine) { return nameOf(engine); }

// A string of table 101, empty when the resources lack it. The mixed
// entry's name is string 260, which the style lists' current entry shows
// too (STR_CURRENTSTYLE).
const char *text(ProgramStringId id) {
  const char *found = programText(id);
  return found ? found : "";
}

void *newEntry(const char *name, void *engine = nullptr) {
  return TV_CreateNode(vlmApp, 0, NODEATTR_Name, name, NODEATTR_UserData, engine, TAG_END);
}

int32_t positionOf(List *list, void *wanted) {
  int32_t position = 0;
  for (void *entry = TV_FirstNode(list); entry; entry = TV_NextNode(entry), ++position)
    if (entry == wanted) return position;
  return -1;
}

bool hasLeading(const LanguageListRecord &r) { return r.defaultentry || r.unset; }

// The engine's display name in the application's character set, or empty.
std::string displayName(void *engine) {
  const char *module = moduleName(engine);
  const auto *utf8 = reinterpret_cast<const char *>(
      TV_DoModule(gd->languagemodules, MODCMD_Query, MODSUB_ENGINE_LANGUAGE, nullptr, MODINFO_Name, module,
                  MODTAG_NoInteraction, uintptr_t{1}, MODTAG_Mode, uintptr_t{MODINFO_DisplayName}, TAG_END));
  if (!utf8 || !*utf8) return {};
  std::string native(kConvertRoom, '\0');
  if (!TV_NativeToNativeBuffer(vlmApp, native.data(), kConvertRoom, CSET_NAMENUMBER(CSET_CURRENT), utf8, -1,
                               CSET_NAMENUMBER(CSET_UTF8)))
    return {};
  native.resize(std::strlen(native.c_str()));
  return native;
}

int32_t compareNames(void *a, void *b) {
  const char *left = nameOf(a), *right = nameOf(b);
  return TV_stricmp(left ? left : "", right ? right : "");
}

void fill(List *list, LanguageListRecord &r) {
  TV_ClearList(list);
  r.changed = kAllChanged;
  r.defaultentry = r.extra = r.unset = r.separator = nullptr;
  if (r.options & LANGLIST_UNSET) TV_AddNodeTail(list, r.unset = newEntry(text(STR_LANGUAGEUNSET)));
  if (r.options & LANGLIST_DEFAULT) TV_AddNodeTail(list, r.defaultentry = newEntry(text(STR_LANGUAGEDEFAULT)));
  if (hasLeading(r)) TV_AddNodeTail(list, r.separator = newEntry(""));
  const int32_t first = TV_CountNodes(list);
  List *engines = gd ? gd->languagemodules : nullptr;
  for (void *engine = engines ? TV_FirstNode(engines) : nullptr; engine; engine = TV_NextNode(engine)) {
    const std::string name = displayName(engine);
    if (name.empty()) continue;
    if (void *entry = newEntry(name.c_str(), engine)) TV_AddNodeTail(list, entry);
  }
  TV_SortListFuncRange(list, compareNames, first, TV_CountNodes(list) - 1);
}

void freeEntry(void *entry) {
  TV_RemoveNode(entry);
  TV_FreeNode(entry);
}

// Takes the extra entry out, and the separator with it when no leading
// entry is left; answers how many of them stood before `before`.
int32_t removeExtra(List *list, LanguageListRecord &r, void *before) {
  int32_t removed = 0;
  const int32_t limit = before ? positionOf(list, before) : INT32_MAX;
  for (void **entry : {&r.extra, &r.separator}) {
    if (!*entry || (entry == &r.separator && hasLeading(r))) continue;
    if (positionOf(list, *entry) < limit) ++removed;
    freeEntry(*entry);
    *entry = nullptr;
    r.changed = kAllChanged;
  }
  return removed;
}

// Shows a name in the extra entry (made before the separator, which is
// made at the head when missing); answers its position.
int32_t showExtra(List *list, LanguageListRecord &r, const char *name) {
  if (r.extra) {
    const char *shown = nameOf(r.extra);
    if (!shown || std::strcmp(shown, name) != 0) {
      TV_SetNodeAttr(r.extra, NODEATTR_Name, name, TAG_END);
      r.changed = kAllChanged;
    }
    return positionOf(list, r.extra);
  }
  if (!r.separator) {
    if (!(r.separator = newEntry(""))) return -1;
    TV_AddNodeHead(list, r.separator);
  }
  if (!(r.extra = newEntry(name))) return -1;
  TV_AddNodeBefore(list, r.separator, r.extra);
  r.changed = kAllChanged;
  return positionOf(list, r.extra);
}

// A VStr of at most 64 bytes, cut at a whole character.
VStr64 shortName(const VStr *language) {
  VStr64 name{};
  VStrCopy(reinterpret_cast<VStr *>(&name), language, VSTR_NAMESIZE);
  return name;
}

// Writes native text as a VStr of the caller's size; false when it does
// not convert.
bool writeName(const char *native, VStr *out, uint32_t size) {
  int32_t length = 0;
  if (!out || !native) return false;
  if (!TV_NativeToUnicodeBuffer(vlmApp, out->text, static_cast<int32_t>(size), &length, native, CSET_CURRENT))
    return false;
  out->length = static_cast<uint32_t>(length);
  return true;
}

}  // namespace

List *VLM_CreateLanguageList(void *, uint16_t options) {
  auto *record = static_cast<LanguageListRecord *>(TV_MAlloc(vlmApp, sizeof(LanguageListRecord)));
  if (!record) return nullptr;
  std::memset(record, 0, sizeof *record);
  record->options = options;
  List *list = TV_CreateList(vlmApp, LISTATTR_UserData, record, TAG_END);
  if (!list) {
    TV_MFree(record);
    return nullptr;
  }
  fill(list, *record);
  return list;
}

int32_t VLM_UpdateLanguageList(List *list) {
  LanguageListRecord *r = recordOf(list);
  if (!r) return 0;
  fill(list, *r);
  return 1;
}

int32_t VLM_SetLanguageList(List *list, void *, uint16_t options) {
  LanguageListRecord *r = recordOf(list);
  if (!r) return 0;
  if (r->options == options) return 1;
  r->options = options;
  fill(list, *r);
  return 1;
}

uint16_t VLM_HasLanguageListChanged(List *list, uint16_t mask) {
  LanguageListRecord *r = recordOf(list);
  if (!r) return 0;
  const uint16_t bits = r->changed & mask;
  r->changed &= static_cast<uint16_t>(~mask);
  return bits;
}

void VLM_FreeLanguageList(List *list) {
  if (!list) return;
  TV_MFree(recordOf(list));
  TV_FreeList(list);
}

int32_t VLM_SetCurrentLanguage(List *list, const VStr *language) {
  LanguageListRecord *r = recordOf(list);
  if (!r) return -1;
  if (!language) return r->unset ? positionOf(list, r->unset) : showExtra(list, *r, text(STR_CURRENTSTYLE));
  if (language->length == 0) {
    removeExtra(list, *r, nullptr);
    return r->defaultentry ? positionOf(list, r->defaultentry) : -1;
  }
  const VStr64 wanted = shortName(language);
  for (void *entry = TV_FirstNode(list); entry; entry = TV_NextNode(entry)) {
    void *engine = engineOf(entry);
    if (!engine || !moduleName(engine) || !talvenor::vlm::sameName(wanted, moduleName(engine))) continue;
    const int32_t position = positionOf(list, entry);
    return position - removeExtra(list, *r, entry);
  }
  char native[kNameRoom];
  if (!talvenor::vlm::nativeName(wanted, native, sizeof native)) return -1;
  return showExtra(list, *r, native);
}

int32_t VLM_GetCurrentLanguage(List *list, int32_t position, VStr *language, uint32_t size) {
  LanguageListRecord *r = recordOf(list);
  void *entry = r && position >= 0 ? TV_FindNodePos(list, position) : nullptr;
  if (!entry || !language) return 0;
  if (entry == r->defaultentry) {
    language->length = 0;
    return 1;
  }
  if (entry == r->extra) {
    const char *name = nameOf(entry);
    if (!name || std::strcmp(name, text(STR_CURRENTSTYLE)) == 0) return 0;
    return writeName(name, language, size) ? 1 : 0;
  }
  void *engine = engineOf(entry);
  if (!engine) return 0;
  return writeName(moduleName(engine), language, size) ? 1 : 0;
}

int32_t VLM_NoCurrentLanguage(List *list) {
  if (LanguageListRecord *r = recordOf(list)) removeExtra(list, *r, nullptr);
  return -1;
}
