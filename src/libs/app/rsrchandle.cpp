// Resource handles: their records, made by the reader or by code, the
// look-up by kind and id, the string look-up with its language fallback and
// character-set conversion, and the choice of an icon image.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "rsrc_internal.h"

namespace rsrc = talvenor::app::rsrc;

namespace {

// Keeps the records of a resource file as a tree under one RsrcHandle and hands out pointers into
// it. The addrsrc_ functions build that tree, and the destroy_ functions take it apart from the
// children up. A look-up of an icon, a requester or an automatic text first lets the index code
// read a record that the parse passed over, then searches the handle's lists. Strings are found
// through a cache made for one table and one language, whose sorted entries point at strings the
// tables own. Pointers given out therefore end with the handle.
thread_local uint32_t failedAllocations = 0;

// The extra bytes lie directly behind the record in the same node, so they go when the node is
// freed. String caches put their entry pointers there and icon images their pixels.
template <class Record>
Record *newRecord(apphandle app, size_t extra = 0) {
  return rsrc::counted(
      static_cast<Record *>(TV_CreateNode(app, static_cast<uint32_t>(sizeof(Record) + extra), TAG_END)));
}

List *newList(apphandle app) { return rsrc::counted(TV_CreateList(app, TAG_END)); }

// Answers the first record of the id. Record must begin with its list node, since the node pointer
// is cast straight to it.
template <class Record>
Record *findId(List *list, uint16_t id) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (static_cast<Record *>(node)->id == id) return static_cast<Record *>(node);
  return nullptr;
}

// The record of an id in a list, or a new one with an empty child list
// appended to it.
template <class Record>
Record *findOrAdd(RsrcHandle *handle, List *list, uint16_t id, List *Record::*children) {
  if (!handle) return nullptr;
  // A record already there is answered as it is, so building the same id twice gives one record
  // with the children of both.
  if (Record *found = findId<Record>(list, id)) return found;
  auto *record = newRecord<Record>(handle->app);
  if (!record) return nullptr;
  record->id = id;
  // The child list is made before the record is linked in, so no look-up can meet a record without
  // one. On failure the record is in no list yet and freeing its node is enough.
  if (!(record->*children = newList(handle->app))) {
    TV_FreeNode(record);
    return nullptr;
  }
  TV_AddNodeTail(list, record);
  return record;
}

// Empties a list whose nodes are records of one kind.
template <class Record>
void emptyList(List *list, void (*destroy)(Record *)) {
  while (auto *node = static_cast<Record *>(TV_RemoveNodeHead(list))) destroy(node);
}

// ... and frees it.
template <class Record>
void destroyList(List *list, void (*destroy)(Record *)) {
  // A null list is accepted because controls and menu items get a child list only with their first
  // child, and a handle may be destroyed half built.
  if (!list) return;
  emptyList(list, destroy);
  TV_FreeList(list);
}

// Takes the parent's list pointer by reference, so that a list made here for the first child stays
// in the parent. When it answers false the child was not linked and still belongs to the caller.
bool appendChild(RsrcHandle *handle, List *&children, void *child) {
  if (!children && !(children = newList(handle ? handle->app : nullptr))) return false;
  TV_AddNodeTail(children, child);
  return true;
}

// ------------------------------------------------------------------ controls

// What a constructor does when the data block of its control cannot be
// allocated.
enum class NoData {
  Fail,    // free the control, answer NULL
  GoOn,    // keep the control without data, in its parent
  Detach,  // answer the control without data and without putting it in the parent
};

// The makers below fill this by position, kind before id, while makeControl stores id before kind
// in the record. A change to the order of the fields must be carried through to each of those
// brace lists.
struct ControlSpec {
  uint16_t kind, id;
  int16_t left, top, right, bottom;
  int16_t label;
  uint16_t labelpos;
};

// The common path of the addrsrc_control_ functions: make the record, copy the data words into a
// block of its own, then link it into the parent. The caller's data is copied, so it may be a
// local array.
RsrcControl *makeControl(RsrcHandle *handle, RsrcControl *parent, const ControlSpec &spec,
                         std::span<const uint16_t> data, NoData onNoData) {
  apphandle app = handle ? handle->app : nullptr;
  auto *control = newRecord<RsrcControl>(app);
  if (!control) return nullptr;
  *control = {spec.id,    spec.kind,     0, spec.left, spec.top, spec.right, spec.bottom,
              spec.label, spec.labelpos, 0, nullptr,   0,        nullptr};
  // A control given no words keeps a null data pointer and a count of 0, and onNoData plays no
  // part.
  if (!data.empty()) {
    control->data = rsrc::counted(static_cast<uint16_t *>(TV_MAlloc(app, data.size_bytes())));
    if (control->data) {
      std::ranges::copy(data, control->data);
      // The count is set only once the block exists, so a control kept without data still tells 0
      // words. The cast loses nothing, as itemIds stops at 65535 values and the fixed arrays are
      // short.
      control->datacount = static_cast<uint16_t>(data.size());
    } else if (onNoData == NoData::Fail) {
      destroy_control(control);
      return nullptr;
    } else if (onNoData == NoData::Detach) {
      return control;
    }
  }
  // Without a parent the control is answered in no list, for the caller to place. When linking
  // fails it is destroyed here, since the caller gets only a null.
  if (parent && !addchildrc(handle, parent, control)) {
    destroy_control(control);
    return nullptr;
  }
  return control;
}

// The item ids of a list (node user data), ended by a 0; the block never
// holds more values than its 16-bit count can tell.
std::vector<uint16_t> itemIds(List *items, std::vector<uint16_t> front = {}) {
  // The test counts the closing 0 as well: at most 65534 values are gathered, front included, and
  // the 0 makes 65535. Items beyond that are dropped.
  constexpr size_t kMost = 0xFFFF;
  // The user data is cut to 16 bits. An item whose id comes out as 0 looks like the end to a
  // reader that stops at the first 0.
  for (void *node = TV_FirstNode(items); node && front.size() + 1 < kMost; node = TV_NextNode(node))
    front.push_back(static_cast<uint16_t>(TV_GetNodeAttr(node, NODEATTR_UserData)));
  front.push_back(0);
  return front;
}

// ------------------------------------------------------------------ strings

RsrcStringCache *findCache(RsrcHandle *handle, uint16_t table, uint32_t language) {
  for (void *node = TV_FirstNode(handle->stringcaches); node; node = TV_NextNode(node)) {
    auto *cache = static_cast<RsrcStringCache *>(node);
    // Both must match, because the handle's language can differ from one look-up to the next and
    // caches of several languages then stand side by side.
    if (cache->id == table && cache->language == language) return cache;
  }
  return nullptr;
}

// The first table of the id that has strings in the default language.
RsrcStringLanguage *defaultStrings(RsrcHandle *handle, uint16_t table) {
  for (void *node = TV_FirstNode(handle->stringtables); node; node = TV_NextNode(node)) {
    auto *candidate = static_cast<RsrcStringTable *>(node);
    if (candidate->id != table) continue;
    // A table of the right id that lacks the default language does not end the search, as another
    // table of the same id may have it.
    if (RsrcStringLanguage *strings = rsrc::findLanguage(candidate, handle->defaultlanguage)) return strings;
  }
  return nullptr;
}

// Binary search, so the entries must be sorted by id. It answers the address of the slot and not
// the string, which lets applyOverlay put another string in its place.
RsrcString **findEntry(RsrcStringCache *cache, uint16_t id) {
  std::span<RsrcString *> entries(cache->entries, cache->count);
  auto found = std::ranges::lower_bound(entries, id, {}, [](const RsrcString *s) { return s->id; });
  return found != entries.end() && (*found)->id == id ? &*found : nullptr;
}

// Every overlay string of the cache's language stands in for the default
// string of its id; overlay ids without a default string stay unreachable.
void applyOverlay(RsrcHandle *handle, RsrcStringCache *cache) {
  for (void *t = TV_FirstNode(handle->stringtables); t; t = TV_NextNode(t)) {
    auto *table = static_cast<RsrcStringTable *>(t);
    if (table->id != cache->id) continue;
    for (void *l = TV_FirstNode(table->languages); l; l = TV_NextNode(l)) {
      auto *language = static_cast<RsrcStringLanguage *>(l);
      if (language->language != cache->language) continue;
      for (void *s = TV_FirstNode(language->strings); s; s = TV_NextNode(s)) {
        auto *string = static_cast<RsrcString *>(s);
        // The new string has the same id as the old one, so the entries stay sorted while they are
        // replaced. Of several overlay strings with one id the last wins, a rule that
        // overlayString in the index code follows too.
        if (RsrcString **entry = findEntry(cache, string->id)) *entry = string;
      }
    }
  }
}

// The default language decides which ids exist: without default strings there is no cache, even if
// the wanted language has some. The entries only point at strings that stay in their language
// lists.
RsrcStringCache *buildCache(RsrcHandle *handle, uint16_t table) {
  RsrcStringLanguage *strings = defaultStrings(handle, table);
  if (!strings) return nullptr;
  // The count field has 16 bits, so a longer list is cut to its first 65535 strings.
  const auto count = static_cast<uint16_t>(std::min(TV_CountNodes(strings->strings), 0xFFFF));
  auto *cache = newRecord<RsrcStringCache>(handle->app, sizeof(RsrcString *) * count);
  if (!cache) return nullptr;
  cache->id = table;
  cache->language = handle->language;
  cache->count = count;
  // Makes the first TV_GetStringRH on this cache run the character-set conversion.
  cache->localise = 1;
  // The entries start right behind the record, in the extra bytes asked for above.
  // destroy_strcache knows by this very address that they need no freeing of their own.
  cache->entries = reinterpret_cast<RsrcString **>(cache + 1);
  void *node = TV_FirstNode(strings->strings);
  for (uint16_t i = 0; i < count; ++i, node = TV_NextNode(node)) cache->entries[i] = static_cast<RsrcString *>(node);
  // Must come before applyOverlay, whose findEntry searches by halves and would miss ids in an
  // unsorted array.
  TV_QuickSort(cache->entries, count, sizeof(RsrcString *), sortrstr_compare);
  TV_AddNodeTail(handle->stringcaches, cache);
  if (cache->language != handle->defaultlanguage) applyOverlay(handle, cache);
  return cache;
}

// A UTF-8 text in the native set, into `out` of RSRC_LOCALISESIZE bytes;
// false when it does not fit.
bool toNative(apphandle app, CharacterSetTable *utf8, CharacterSetTable *native, const std::string &text, char *out) {
  uint8_t unicode[RSRC_LOCALISESIZE * VNUM_MAXBYTES];
  int32_t length = 0;
  // The text goes through Unicode, and the second conversion runs only if the first one succeeded.
  // Failure of either one is reported the same way.
  return TV_NativeToUnicodeBufferSet(app, unicode, sizeof unicode, &length, text.c_str(), utf8) &&
         TV_UnicodeToNativeBufferSet(app, out, RSRC_LOCALISESIZE, unicode, length, native);
}

// The native copy of a text too long for the buffers holds its longest
// beginning of whole characters that fits.
bool toNativeCut(apphandle app, CharacterSetTable *utf8, CharacterSetTable *native, std::string_view text, char *out) {
  if (toNative(app, utf8, native, std::string(text), out)) return true;
  std::vector<size_t> ends;  // where each character ends
  // A character ends where the next byte is not a UTF-8 continuation byte (10xxxxxx), or at the
  // end of the text. For "aé", the bytes 61 C3 A9, the ends are 1 and 3; 2 is left out because A9
  // continues the character.
  for (size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  // The search by halves keeps `good` at a count that fits and `bad` at one that does not. The
  // full count starts as `bad` because the whole text has just failed. With 5 characters of which
  // 3 fit, the middles are 2 (fits), 3 (fits) and 4 (does not), which leaves `good` at 3.
  size_t good = 0, bad = ends.size();  // counts of characters that fit, and that do not
  while (bad - good > 1) {
    const size_t middle = (good + bad) / 2;
    (toNative(app, utf8, native, std::string(text.substr(0, ends[middle - 1])), out) ? good : bad) = middle;
  }
  // Converts once more, because `out` holds whatever the last try left, which may have been one
  // that failed. If not even one character fits, the empty text is converted.
  return toNative(app, utf8, native, std::string(text.substr(0, good ? ends[good - 1] : 0)), out);
}

// ------------------------------------------------------------------- handles

bool storePath(RsrcHandle *handle, const char *path) {
  const size_t length = std::strlen(path);
  // A path as long as the buffer is refused too, since its closing zero needs a byte. It is not
  // cut short, because parseFileText later uses the stored path to look at the file and as its key
  // in the index.
  if (length >= sizeof handle->path) {
    TV_dprintf(handle->app, "resource file path too long: %s\n", path);
    return false;
  }
  std::memcpy(handle->path, path, length + 1);
  return true;
}

RsrcHandle *newHandle(apphandle app) {
  auto *handle = newRecord<RsrcHandle>(app);
  if (!handle) return nullptr;
  handle->app = app;
  // With both languages equal, buildCache applies no overlay until the handle's language is set to
  // another.
  handle->language = handle->defaultlanguage = RSRC_LANG_ENUS;
  for (List *RsrcHandle::*list : {&RsrcHandle::requesters, &RsrcHandle::menubars, &RsrcHandle::stringtables,
                                  &RsrcHandle::stringcaches, &RsrcHandle::icons}) {
    if (!(handle->*list = newList(app))) {
      // The lists after the failed one have not been set, and the destroyer reads them all, so
      // this counts on a new record starting out zeroed.
      RSRC_DestroyRsrcHandle(handle);
      return nullptr;
    }
  }
  return handle;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers of the resource reader's files.

uint32_t rsrc::shortfalls() { return failedAllocations; }
// The count only goes up. The index code compares shortfalls() before and after it parses a
// record, and takes the record back if the value moved. Being per thread, the count is not moved
// by failures on other threads.
void rsrc::noteShortfall() { ++failedAllocations; }

RsrcStringTable *rsrc::findTable(RsrcHandle *handle, uint16_t id) {
  return findId<RsrcStringTable>(handle->stringtables, id);
}

// Appends without looking for the id; addrsrc_string does that first. The handle and language must
// not be null, while a null text is stored as an empty one.
RsrcString *rsrc::appendString(RsrcHandle *handle, RsrcStringLanguage *language, uint16_t id, const char *text) {
  auto *string = newRecord<RsrcString>(handle->app);
  if (!string) return nullptr;
  string->id = id;
  // The text is copied before the string is linked, so a failure here leaves no string without
  // text in the list.
  if (!(string->text =
            rsrc::counted(TV_DuplicateString(handle->app, rsrc::resolveEscapes(text ? text : "").c_str())))) {
    TV_FreeNode(string);
    return nullptr;
  }
  TV_AddNodeTail(language->strings, string);
  return string;
}

RsrcStringLanguage *rsrc::findLanguage(RsrcStringTable *table, uint32_t language) {
  for (void *node = TV_FirstNode(table->languages); node; node = TV_NextNode(node))
    if (static_cast<RsrcStringLanguage *>(node)->language == language) return static_cast<RsrcStringLanguage *>(node);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Handles.

RsrcHandle *RSRC_CreateRsrcHandle(apphandle app, const char *path) {
  if (!path || !*path || !TV_DoesFileExist(app, path)) return nullptr;
  RsrcHandle *handle = newHandle(app);
  if (!handle) return nullptr;
  // The order matters: parseFileText reads both the path and the text from the handle. It also
  // takes charge of the text, either freeing it or keeping it for records read later, and leaves
  // handle->text null.
  if (!storePath(handle, path) || !(handle->text = rsrc::readTextFile(app, path)) || !rsrc::parseFileText(handle)) {
    RSRC_DestroyRsrcHandle(handle);
    return nullptr;
  }
  return handle;
}

// Empties the lists but keeps them, so the same handle can be parsed again. parseFileText needs
// this when a parse guided by the index does not meet the records where the index puts them.
void rsrc::clearRecords(RsrcHandle *handle) {
  emptyList(handle->requesters, destroy_requester);
  emptyList(handle->menubars, destroy_menu);
  // Caches go before the string tables, so that no cache is left pointing at freed strings.
  emptyList(handle->stringcaches, destroy_strcache);
  emptyList(handle->stringtables, destroy_strtable);
  emptyList(handle->icons, destroy_icon);
}

void RSRC_DestroyRsrcHandle(RsrcHandle *handle) {
  if (!handle) return;
  // Frees any file text held for later reading and forgets the entry kept under this handle's
  // address. If the entry stayed, a later handle at the same address would find it as its own.
  rsrc::dropDeferred(handle);
  destroyList(handle->requesters, destroy_requester);
  destroyList(handle->menubars, destroy_menu);
  destroyList(handle->stringcaches, destroy_strcache);
  destroyList(handle->stringtables, destroy_strtable);
  destroyList(handle->icons, destroy_icon);
  TV_MFree(handle->text);
  TV_FreeNode(handle);
}

// ---------------------------------------------------------------------------
// Look-up.

RsrcStringCache *rsrc::stringCache(RsrcHandle *handle, uint16_t table) {
  if (!handle) return nullptr;
  // The language is the one the handle has at this moment. After a change of language the next
  // look-up finds no match here and builds a second cache; the first one stays.
  if (RsrcStringCache *cache = findCache(handle, table, handle->language)) return cache;
  return buildCache(handle, table);
}

// A caller given the cache of table 100 may walk all of it.
void *RSRC_GetRsrc(RsrcHandle *handle, uint32_t kind, uint16_t id) {
  if (!handle) return nullptr;
  // Icons and requesters may have been passed over by the parse, so readRecord must run before the
  // list is searched. Menu bars are never passed over and need no such step.
  switch (kind) {
    case RSRC_KIND_ICON: rsrc::readRecord(handle, kind, id); return findId<RsrcIcon>(handle->icons, id);
    case RSRC_KIND_MENUBAR: return findId<RsrcMenuBar>(handle->menubars, id);
    case RSRC_KIND_REQUESTER: rsrc::readRecord(handle, kind, id); return findId<RsrcRequester>(handle->requesters, id);
    case RSRC_KIND_STRINGTABLE:
      if (id == RSRC_TABLE_AUTO) rsrc::readAll(handle);
      return rsrc::stringCache(handle, id);
    default: return nullptr;
  }
}

const char *TV_GetStringRH(apphandle app, RsrcHandle *handle, uint16_t table, uint16_t id) {
  // Reads only the requester whose automatic texts include this id, not the whole file. Caches
  // built earlier take the new strings in, so the look-up below finds them whether or not the
  // cache is new. A null handle passes through here and ends at the null cache.
  if (table == RSRC_TABLE_AUTO) rsrc::readAutoString(handle, id);
  RsrcStringCache *cache = rsrc::stringCache(handle, table);
  if (!cache) return nullptr;
  // The flag is set by a new cache and again whenever a cache grows, so strings read later are
  // converted as well.
  if (cache->localise) localizestringtable(app ? app : handle->app, cache);
  RsrcString **entry = cache->count ? findEntry(cache, id) : nullptr;
  if (!entry) return nullptr;
  // There is no native copy when the set is UTF-8 or when a conversion failed, and then the UTF-8
  // text is answered. Either pointer belongs to the string record and must not be freed by the
  // caller.
  return (*entry)->native ? (*entry)->native : (*entry)->text;
}

const char *TV_GetString(apphandle app, uint16_t table, uint16_t id) {
  return app ? TV_GetStringRH(app, static_cast<RsrcHandle *>(app->rsrc), table, id) : nullptr;
}

RsrcIcon *TV_GetIconRH(apphandle, RsrcHandle *handle, uint16_t id) {
  return static_cast<RsrcIcon *>(RSRC_GetRsrc(handle, RSRC_KIND_ICON, id));
}

RsrcIcon *TV_GetIcon(apphandle app, uint16_t id) {
  return app ? TV_GetIconRH(app, static_cast<RsrcHandle *>(app->rsrc), id) : nullptr;
}

// Without an application the choice is made for a depth of 24.
RsrcIconImage *TV_GetIconItem(apphandle app, RsrcIcon *icon) {
  return get_best_fit_iconitem(icon, nullptr, app ? app->screendepth : 24);
}

// The image of the greatest depth not above the wanted one, else of the
// smallest depth; the first of equal depths.
RsrcIconImage *get_best_fit_iconitem(RsrcIcon *icon, void *, uint32_t depth) {
  // Starts from the first image, even one that is too deep, and lets later ones displace it. With
  // depths 32, 8 and 24 and a wanted 24, the 8 replaces the 32 because 32 is above 24, and then
  // the 24 replaces the 8.
  auto *best = static_cast<RsrcIconImage *>(icon ? TV_FirstNode(icon->images) : nullptr);
  if (!best) return nullptr;
  for (void *node = TV_NextNode(best); node; node = TV_NextNode(node)) {
    auto *image = static_cast<RsrcIconImage *>(node);
    if (best->depth < image->depth && image->depth <= depth) best = image;
    if (image->depth < best->depth && depth < best->depth) best = image;
  }
  return best;
}

// A null image and an unknown tag both answer 0. The pixel address points into the image's own
// block and is good only as long as the image is.
uintptr_t TV_GetIconItemAttr(RsrcIconImage *image, uint32_t tag) {
  if (!image) return 0;
  switch (tag) {
    case ICONITEMATTR_Width: return image->width;
    case ICONITEMATTR_Height: return image->height;
    case ICONITEMATTR_Pixels: return reinterpret_cast<uintptr_t>(image->pixels);
    default: return 0;
  }
}

// Native copies are made only when the application's character set is not
// UTF-8; otherwise the texts serve as they are.
void localizestringtable(apphandle app, RsrcStringCache *cache) {
  if (!cache) return;
  // Cleared before anything can return, so that a cache that needs no conversion, or whose
  // conversion fails for some strings, is not gone through again at each look-up.
  cache->localise = 0;
  CharacterSetTable *utf8 = TV_FindCharacterSet(app, "UTF8");
  CharacterSetTable *native = TV_FindCharacterSet(app, CSET_NAMENUMBER(CSET_CURRENT));
  if (!utf8 || !native || utf8 == native) return;
  char out[RSRC_LOCALISESIZE];
  for (RsrcString *string : std::span(cache->entries, cache->count)) {
    // The native copy sits on the string itself, which caches of other languages may share.
    // Skipping strings that have one keeps the first copy from being lost, and a second pass over
    // a grown cache converts just what is new.
    if (!string->text || string->native) continue;
    if (toNativeCut(app, utf8, native, string->text, out)) string->native = TV_DuplicateString(app, out);
  }
}

// The elements sorted are pointers, so each argument is a pointer to a pointer. Ids have 16 bits,
// so the difference stays within 65535 either way and cannot overflow.
int32_t sortrstr_compare(const void *a, const void *b) {
  return int32_t{(*static_cast<RsrcString *const *>(a))->id} - int32_t{(*static_cast<RsrcString *const *>(b))->id};
}

// ---------------------------------------------------------------------------
// Construction.

RsrcMenuBar *addrsrc_menubar(RsrcHandle *handle, uint16_t id) {
  // The handle is tested here as well as in findOrAdd, because handle->menubars is read before
  // that function is entered.
  return handle ? findOrAdd(handle, handle->menubars, id, &RsrcMenuBar::nodes) : nullptr;
}

RsrcStringTable *addrsrc_stringtable(RsrcHandle *handle, uint16_t id) {
  return handle ? findOrAdd(handle, handle->stringtables, id, &RsrcStringTable::languages) : nullptr;
}

RsrcIcon *addrsrc_icon(RsrcHandle *handle, uint16_t id) {
  // An icon the parse passed over must be read first. Otherwise it would seem to be missing, and a
  // second record with its id would be made.
  rsrc::readRecord(handle, RSRC_KIND_ICON, id);
  return handle ? findOrAdd(handle, handle->icons, id, &RsrcIcon::images) : nullptr;
}

RsrcStringLanguage *addrsrc_stringlanguage(RsrcHandle *handle, RsrcStringTable *table, uint32_t language) {
  if (!handle || !table) return nullptr;
  if (RsrcStringLanguage *found = rsrc::findLanguage(table, language)) return found;
  auto *record = newRecord<RsrcStringLanguage>(handle->app);
  if (!record) return nullptr;
  record->language = language;
  if (!(record->strings = newList(handle->app))) {
    TV_FreeNode(record);
    return nullptr;
  }
  TV_AddNodeTail(table->languages, record);
  return record;
}

RsrcString *addrsrc_string(RsrcHandle *handle, RsrcStringLanguage *language, uint16_t id, const char *text) {
  if (!handle || !language) return nullptr;
  // If this is the default language of table 100, the requester that owns this automatic id is
  // read first, so its own text is found below and not doubled. For other tables the call does
  // nothing.
  if (language->language == handle->defaultlanguage) rsrc::readAutoString(handle, id, language);
  // A string that exists wins, and the text passed in is then ignored.
  if (RsrcString *found = findId<RsrcString>(language->strings, id)) return found;
  return rsrc::appendString(handle, language, id, text);
}

void setstringcontext(RsrcString *string, uint16_t kind, uint16_t n1, uint16_t n2, uint16_t n3, uint16_t n4,
                      uint16_t type) {
  if (!string) return;
  // The type takes the low 4 bits and the kind the 12 above, so kind 3 with type 2 gives 50. The
  // type must stay below 16 or it runs into the kind. A result of 0 has a meaning of its own: the
  // index code takes a string with context 0 for one written by hand.
  string->context = static_cast<uint16_t>(type + kind * 16);
  string->numbers[0] = n1;
  string->numbers[1] = n2;
  string->numbers[2] = n3;
  string->numbers[3] = n4;
}

// Always makes a new title, even if the bar has one with this id. The child list is made at once,
// unlike that of an item, which waits for its first child.
RsrcMenuNode *addrsrc_menu(RsrcHandle *handle, RsrcMenuBar *bar, uint16_t id, uint16_t label, uint16_t hint) {
  if (!handle || !bar) return nullptr;
  auto *title = newRecord<RsrcMenuNode>(handle->app);
  if (!title) return nullptr;
  *title = {id, RSRCMENU_TITLE, label, hint, 0, 0, 0, newList(handle->app)};
  if (!title->children) {
    TV_FreeNode(title);
    return nullptr;
  }
  TV_AddNodeTail(bar->nodes, title);
  return title;
}

RsrcMenuNode *addrsrc_menuitem(RsrcHandle *handle, RsrcMenuNode *parent, uint16_t id, uint16_t label, uint16_t hint,
                               uint16_t flags, uint16_t modifiers, int16_t key) {
  auto *item = newRecord<RsrcMenuNode>(handle ? handle->app : nullptr);
  if (!item) return nullptr;
  *item = {id, RSRCMENU_ITEM, label, hint, flags, modifiers, key, nullptr};
  // An item without a parent is answered in no list, for the caller to place.
  if (!parent) return item;
  if (!appendChild(handle, parent->children, item)) {
    TV_FreeNode(item);
    return nullptr;
  }
  // An item turns into a submenu with its first child, and only after the child is linked, so a
  // failed append leaves the parent's type alone. Titles and existing submenus keep their type.
  if (parent->type == RSRCMENU_ITEM) parent->type = RSRCMENU_SUBMENU;
  return item;
}

RsrcRequester *addrsrc_requester(RsrcHandle *handle, uint16_t id, uint16_t flags, uint16_t width, uint16_t height,
                                 uint16_t title, uint16_t hint) {
  if (!handle) return nullptr;
  rsrc::readRecord(handle, RSRC_KIND_REQUESTER, id);
  // A requester that exists is answered unchanged; the flags, size and texts passed in are not
  // applied to it.
  if (RsrcRequester *found = findId<RsrcRequester>(handle->requesters, id)) return found;
  auto *requester = newRecord<RsrcRequester>(handle->app);
  if (!requester) return nullptr;
  *requester = {id, flags, title, hint, width, height, nullptr};
  TV_AddNodeTail(handle->requesters, requester);
  return requester;
}

// Images larger than RSRC_ICONMAXSIDE on a side are refused.
RsrcIconImage *addrsrc_iconitem(RsrcHandle *handle, RsrcIcon *icon, uint16_t depth, uint16_t width, uint16_t height,
                                uint16_t xres, uint16_t yres, const uint8_t *pixels) {
  if (width > RSRC_ICONMAXSIDE || height > RSRC_ICONMAXSIDE) return nullptr;
  // Four bytes a pixel, reckoned in size_t: a 32 by 32 image takes 4096 bytes. The limit on the
  // sides above bounds the size of the block.
  const size_t bytes = size_t{width} * height * 4;
  auto *image = newRecord<RsrcIconImage>(handle ? handle->app : nullptr, bytes);
  if (!image) return nullptr;
  *image = {1, depth, width, height, xres, yres, reinterpret_cast<uint8_t *>(image + 1)};
  // Without pixels the image is still made, and its block can be filled afterwards through
  // image->pixels.
  if (pixels) std::memcpy(image->pixels, pixels, bytes);
  if (icon) TV_AddNodeTail(icon->images, image);
  return image;
}

// Answers 1 when the child was linked and now belongs to the parent, and 0 when a pointer is null
// or the child list could not be made. The child then stays with the caller.
int32_t addchildrc(RsrcHandle *handle, RsrcControl *parent, RsrcControl *child) {
  if (!parent || !child) return 0;
  return appendChild(handle, parent->children, child) ? 1 : 0;
}

RsrcControl *addrsrc_control_layout(RsrcHandle *handle, RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left,
                                    int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t groupflags) {
  const uint16_t data[] = {groupflags};
  return makeControl(handle, parent, {kind, id, left, top, right, bottom, label, RSRCLABEL_ABOVELEFT}, data,
                     NoData::Fail);
}

RsrcControl *addrsrc_control_group(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                   int16_t right, int16_t bottom, int16_t label, uint16_t frame) {
  const uint16_t data[] = {frame};
  return makeControl(handle, parent, {RSRCCTRL_GROUP, id, left, top, right, bottom, label, RSRCLABEL_ABOVELEFT}, data,
                     NoData::GoOn);
}

RsrcControl *addrsrc_control_tab(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                 int16_t right, int16_t bottom, int16_t label, List *items) {
  // No list gives no data block at all, while an empty list gives a block with the single word 0.
  const std::vector<uint16_t> data = items ? itemIds(items) : std::vector<uint16_t>{};
  return makeControl(handle, parent, {RSRCCTRL_TAB, id, left, top, right, bottom, label, RSRCLABEL_ABOVELEFT}, data,
                     NoData::GoOn);
}

RsrcControl *addrsrc_control_text(RsrcHandle *handle, RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left,
                                  int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t maxchars,
                                  uint16_t width, uint16_t height, uint16_t text) {
  // The words are stored as maxchars, text, width, height, which is not the order of the
  // parameters. Code that reads the block must go by this order.
  const uint16_t data[] = {maxchars, text, width, height};
  const uint16_t labelpos = kind == RSRCCTRL_MULTILINE ? RSRCLABEL_LEFTABOVE : RSRCLABEL_LEFT;
  return makeControl(handle, parent, {kind, id, left, top, right, bottom, label, labelpos}, data, NoData::Detach);
}

RsrcControl *addrsrc_control_slider(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                    int16_t right, int16_t bottom, int16_t label, uint16_t orientation, int16_t minimum,
                                    int16_t maximum) {
  // The signed limits are stored as 16-bit patterns: a minimum of -5 becomes 65531. A reader has
  // to cast them back to int16_t.
  const uint16_t data[] = {orientation, static_cast<uint16_t>(minimum), static_cast<uint16_t>(maximum)};
  return makeControl(handle, parent, {RSRCCTRL_SLIDER, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_arrow(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                   int16_t right, int16_t bottom, int16_t label, uint16_t style) {
  const uint16_t data[] = {style};
  return makeControl(handle, parent, {RSRCCTRL_ARROW, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_therm(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                   int16_t right, int16_t bottom, int16_t label) {
  // No data words, so no block is allocated and the NoData choice never comes into play.
  return makeControl(handle, parent, {RSRCCTRL_THERM, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, {},
                     NoData::Detach);
}

RsrcControl *addrsrc_control_drawing(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                     int16_t right, int16_t bottom, int16_t label, uint16_t scroll, uint16_t frame,
                                     uint16_t width, uint16_t height) {
  const uint16_t data[] = {scroll, frame, width, height};
  return makeControl(handle, parent, {RSRCCTRL_DRAWING, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_display(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                     int16_t right, int16_t bottom, int16_t label, uint16_t alignment, uint16_t frame,
                                     int16_t text, uint16_t width, uint16_t height) {
  // Size first, then alignment, frame and text, unlike the parameters, where the size comes last.
  // The signed text is stored as its 16-bit pattern.
  const uint16_t data[] = {width, height, alignment, frame, static_cast<uint16_t>(text)};
  return makeControl(handle, parent, {RSRCCTRL_DISPLAY, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_space(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                   int16_t right, int16_t bottom, int16_t label, uint16_t width, uint16_t height) {
  const uint16_t data[] = {width, height};
  return makeControl(handle, parent, {RSRCCTRL_SPACE, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_listview(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                      int16_t right, int16_t bottom, uint16_t width, uint16_t height, int16_t label,
                                      List *items) {
  // The size goes in front of the item ids: width 80, height 60 and items 5 and 9 give 80, 60, 5,
  // 9, 0, a count of 5.
  const std::vector<uint16_t> data = itemIds(items, {width, height});
  return makeControl(handle, parent, {RSRCCTRL_LISTVIEW, id, left, top, right, bottom, label, RSRCLABEL_ABOVELEFT},
                     data, NoData::GoOn);
}

RsrcControl *addrsrc_control_fontlist(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                      int16_t right, int16_t bottom, uint16_t width, uint16_t height, int16_t label) {
  const uint16_t data[] = {width, height};
  return makeControl(handle, parent, {RSRCCTRL_FONTLIST, id, left, top, right, bottom, label, RSRCLABEL_ABOVELEFT},
                     data, NoData::GoOn);
}

RsrcControl *addrsrc_control_popup(RsrcHandle *handle, RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left,
                                   int16_t top, int16_t right, int16_t bottom, int16_t label, List *items) {
  const std::vector<uint16_t> data = items ? itemIds(items) : std::vector<uint16_t>{};
  return makeControl(handle, parent, {kind, id, left, top, right, bottom, label, RSRCLABEL_LEFT}, data, NoData::GoOn);
}

RsrcControl *addrsrc_control_help(RsrcHandle *handle, RsrcControl *parent, uint16_t id, int16_t left, int16_t top,
                                  int16_t right, int16_t bottom, uint16_t labelmode, uint16_t text) {
  // The label of the control itself is 0; the text goes into the data block, behind the label
  // mode.
  const uint16_t data[] = {labelmode, text};
  return makeControl(handle, parent, {RSRCCTRL_HELP, id, left, top, right, bottom, 0, RSRCLABEL_CENTER}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_button(RsrcHandle *handle, RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left,
                                    int16_t top, int16_t right, int16_t bottom, uint16_t width, int16_t label) {
  const uint16_t data[] = {width};
  return makeControl(handle, parent, {kind, id, left, top, right, bottom, label, RSRCLABEL_CENTER}, data,
                     NoData::Detach);
}

RsrcControl *addrsrc_control_choose(RsrcHandle *handle, RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left,
                                    int16_t top, int16_t right, int16_t bottom, int16_t label) {
  // The label position depends on the kind: left for a font popup, centred for the rest.
  const uint16_t labelpos = kind == RSRCCTRL_FONTPOPUP ? RSRCLABEL_LEFT : RSRCLABEL_CENTER;
  return makeControl(handle, parent, {kind, id, left, top, right, bottom, label, labelpos}, {}, NoData::Detach);
}

// ---------------------------------------------------------------------------
// Destruction: each takes a record that is in no list.

void destroy_control(RsrcControl *control) {
  if (!control) return;
  // Goes down the tree, so the depth of the calls is that of the nesting. emptyList takes each
  // child off its list before destroying it, which is why the node is simply freed here.
  destroyList(control->children, destroy_control);
  TV_MFree(control->data);
  TV_FreeNode(control);
}

void destroy_requester(RsrcRequester *requester) {
  if (!requester) return;
  // The root control hangs on the requester directly and not in a list, so it is destroyed without
  // being removed from one.
  destroy_control(requester->root);
  TV_FreeNode(requester);
}

void destroy_menu(RsrcMenuBar *bar) {
  if (!bar) return;
  // Titles, items and submenus are all RsrcMenuNode records, so one function destroys every level.
  destroyList(bar->nodes, destroy_menuitem);
  TV_FreeNode(bar);
}

void destroy_menuitem(RsrcMenuNode *node) {
  if (!node) return;
  destroyList(node->children, destroy_menuitem);
  TV_FreeNode(node);
}

void destroy_strtable(RsrcStringTable *table) {
  if (!table) return;
  destroyList(table->languages, destroy_strlang);
  TV_FreeNode(table);
}

void destroy_strlang(RsrcStringLanguage *language) {
  if (!language) return;
  destroyList(language->strings, destroy_str);
  TV_FreeNode(language);
}

// Frees both copies of the text. Caches may still point at the string, so in a whole teardown they
// must be gone first.
void destroy_str(RsrcString *string) {
  if (!string) return;
  TV_FreeString(string->text);
  TV_FreeString(string->native);
  TV_FreeNode(string);
}

// A cache that grew holds its entries in a block of their own.
void destroy_strcache(RsrcStringCache *cache) {
  if (!cache) return;
  // Entries still directly behind the record are part of its node and must not be freed
  // separately.
  if (cache->entries != reinterpret_cast<RsrcString **>(cache + 1)) TV_MFree(cache->entries);
  TV_FreeNode(cache);
}

void destroy_icon(RsrcIcon *icon) {
  if (!icon) return;
  destroyList(icon->images, destroy_iconitem);
  TV_FreeNode(icon);
}

// The pixels lie in the same node as the record, so freeing the node is enough.
void destroy_iconitem(RsrcIconImage *image) { TV_FreeNode(image); }

// ---------------------------------------------------------------------------
// Reading files.

rsrc::SplitPath rsrc::splitPath(std::string_view path) {
  // "a/b/c.rc" gives "a/b/" and "c.rc": the slash stays with the folder, so the two parts joined
  // give the path again. Both are views into the path passed in and are good only as long as it
  // is.
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

char *rsrc::readTextFile(apphandle app, const char *path) {
  FileHandle *file = TV_OpenFileA(app, path, OSFILE_MODE_READ, nullptr);
  if (!file) return nullptr;
  const uint32_t size = TV_GetFileSizeFH(file);
  // An empty file allocates nothing and gives null like one that cannot be read, so
  // RSRC_CreateRsrcHandle fails for it as well.
  auto *text = static_cast<char *>(size ? TV_MAlloc(app, size_t{size} + 1) : nullptr);
  if (text && !TV_ReadFile(file, text, size)) {
    TV_MFree(text);
    text = nullptr;
  }
  // Reached on success and on failure alike, so an opened file is closed in each case. The text
  // belongs to the caller, to be freed with TV_MFree.
  TV_CloseFile(file);
  return text;
}
