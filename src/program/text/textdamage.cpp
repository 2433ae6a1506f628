// Text damage by command: when what a name or a field stands for changes
// without any text changing (a style tag's contents, a variable's value, a
// document's or chapter's name, a date, a numbering), every text of a
// layout element that shows it is marked for recomposition from the first
// place that names it, and every object painted through it is redrawn.
// Nothing in any stream changes.
#include <cstring>
#include <vector>

#include "common/common.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Name fields of this kind name a text variable.
constexpr uint32_t kVariableField = 8;

bool isTagCode(uint32_t code) { return code >= STYLETAG_PARAGRAPH && code <= STYLETAG_LPATTERN; }

// What a damage request looks for.
struct Wanted {
  uint32_t code = 0;
  uint32_t kind = 0;
  const VStr *name = nullptr;

  static bool read(const TagItem *tags, Wanted &wanted) {
    const TagItem *code = TV_FindTagItem(DAMAGETAG_Code, tags);
    if (!code) return false;
    wanted.code = static_cast<uint16_t>(code->ti_Data);
    if (const TagItem *kind = TV_FindTagItem(DAMAGETAG_Kind, tags)) wanted.kind = static_cast<uint16_t>(kind->ti_Data);
    if (const TagItem *name = TV_FindTagItem(DAMAGETAG_Name, tags))
      wanted.name = reinterpret_cast<const VStr *>(name->ti_Data);
    return true;
  }

  // Whether a counted name read from a payload is the wanted name, letters
  // without case.
  bool names(const uint8_t *bytes, uint32_t length) const {
    if (!name || length != name->length) return false;
    std::vector<uint8_t> counted(sizeof(uint32_t) + length);
    std::memcpy(counted.data(), &length, sizeof length);
    if (length) std::memcpy(counted.data() + sizeof length, bytes, length);
    return VStrsEqual(reinterpret_cast<const VStr *>(counted.data()), name) != 0;
  }
};

// A payload read front to back, never past its end.
struct Payload {
  const uint8_t *at;
  int32_t left;

  bool number(uint32_t &value) { return TV_GetVNumL(&at, &left, &value) > 0; }
  // A length block: its byte count and that many bytes; false when the
  // block claims more than remains.
  bool block(const uint8_t *&bytes, uint32_t &length) {
    if (!number(length) || length > static_cast<uint32_t>(left)) return false;
    bytes = at;
    at += length;
    left -= static_cast<int32_t>(length);
    return true;
  }
};

bool nestedMatch(const uint8_t *bytes, uint32_t length, const Wanted &wanted, bool topLevel);

// A style-tag reference (codes 1 to 6) naming the wanted tag.
bool tagReferenceMatches(const TextItem &item, const Wanted &wanted) {
  if (!isTagCode(wanted.code)) return false;
  Payload p{item.payload, static_cast<int32_t>(item.length)};
  const uint8_t *name = nullptr;
  uint32_t length = 0;
  return p.block(name, length) && wanted.names(name, length);
}

// A field of the wanted code and kind; a variable's name field must also
// name the wanted variable.
bool fieldMatches(const TextItem &item, const Wanted &wanted) {
  Payload p{item.payload, static_cast<int32_t>(item.length)};
  uint32_t kind = 0;
  if (item.code != wanted.code || !p.number(kind) || kind != wanted.kind) return false;
  if (item.code != TEXT_NAME || kind != kVariableField) return true;
  const uint8_t *name = nullptr;
  uint32_t length = 0;
  return wanted.name && p.left > 0 && p.block(name, length) && wanted.names(name, length);
}

// Paint items (100) hold a nested stream; strokes and colours (101, 102)
// a counted list of blocks, each a nested stream.
constexpr uint32_t kNestedItem = 100;
constexpr uint32_t kFirstBlockItem = 101, kLastBlockItem = 102;

// How often the item names what is wanted: once for a direct match or a
// nested item, once per matching block of a block list.
int32_t matches(const TextItem &item, const Wanted &wanted, bool topLevel) {
  if (item.character) return 0;
  if (isTagCode(item.code)) return tagReferenceMatches(item, wanted) ? 1 : 0;
  switch (item.code) {
    case TEXT_NUMBER:
      // Number fields count only at the top of a text.
      return topLevel && fieldMatches(item, wanted) ? 1 : 0;
    case TEXT_DATE:
    case TEXT_TIME:
    case TEXT_NAME: return fieldMatches(item, wanted) ? 1 : 0;
    case kNestedItem: return nestedMatch(item.payload, item.length, wanted, false) ? 1 : 0;
    case kFirstBlockItem:
    case kLastBlockItem: {
      Payload p{item.payload, static_cast<int32_t>(item.length)};
      uint32_t count = 0;
      int32_t found = 0;
      p.number(count);
      const uint8_t *block = nullptr;
      uint32_t length = 0;
      for (uint32_t n = 0; n < count && p.left > 0 && p.block(block, length); ++n)
        found += nestedMatch(block, length, wanted, false) ? 1 : 0;
      return found;
    }
    default: return 0;
  }
}

// Whether a nested stream names what is wanted.
bool nestedMatch(const uint8_t *bytes, uint32_t length, const Wanted &wanted, bool topLevel) {
  const uint8_t *cursor = bytes;
  auto remaining = static_cast<int32_t>(length);
  TextItem item{};
  for (;;) {
    skipPlainCharacters(cursor, remaining);  // characters name nothing
    if (!nextTextItem(cursor, remaining, item)) return false;
    if (matches(item, wanted, topLevel)) return true;
  }
}

// ---------------------------------------------------------- the walks

using FSDVisitor = int32_t (*)(Object *object, FSD fsd, int16_t filled, int16_t stroked, const TagItem *tags);

int32_t objectCallback(Object *object, const TagItem *eventTags) {
  return damageobjectcallback(object, reinterpret_cast<const TagItem *>(tagData(eventTags, OBJTAG_Data)));
}

int32_t fsdCallback(Object *object, FSD fsd, int16_t filled, int16_t stroked, const TagItem *eventTags) {
  return damagefsdcallback(object, fsd, filled, stroked,
                           reinterpret_cast<const TagItem *>(tagData(eventTags, OBJTAG_Data)));
}

// Events 3 (the object's paint) and 4 (its texts) for one object.
void damageObject(Object *object, const TagItem *tags) {
  const TagItem paint[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&objectCallback)},
                           {OBJTAG_Data, reinterpret_cast<uintptr_t>(tags)},
                           {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, paint);
  const TagItem text[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&damagetextcallback)},
                          {OBJTAG_Data, reinterpret_cast<uintptr_t>(tags)},
                          {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, text);
}

void damageObjects(List *objects, const TagItem *tags) {
  for (void *object = TV_FirstNode(objects); object; object = TV_NextNode(object))
    damageObject(static_cast<Object *>(object), tags);
}

}  // namespace

// ============================================================== checks

int32_t damagetext_subcmdparse(const uint8_t *bytes, uint32_t length, uint32_t code, uint32_t kind, const VStr *name) {
  Wanted wanted;
  wanted.code = code;
  wanted.kind = kind;
  wanted.name = name;
  return nestedMatch(bytes, length, wanted, false) ? 1 : 0;
}

int32_t damagetextcallback(TextEdit *edit, const TagItem *tags) {
  Wanted wanted;
  if (!Wanted::read(tags, wanted)) return invalidParameter();
  if (!edit) return 1;
  const TextBytes text = textBytes(edit->text);
  const uint8_t *cursor = text.items;
  int32_t remaining = text.length;
  TextItem item{};
  for (;;) {
    skipPlainCharacters(cursor, remaining);  // characters name nothing
    const auto offset = static_cast<uint32_t>(cursor - text.items);
    if (!nextTextItem(cursor, remaining, item)) break;
    for (int32_t n = matches(item, wanted, true); n > 0; --n)
      VLM_TextEditEvent(edit, TEE_DAMAGERANGE, TEETAG_Offset, offset, TAG_END);
  }
  return 1;
}

int32_t damagefsdcallback(Object *object, FSD fsd, int16_t, int16_t, const TagItem *tags) {
  Wanted wanted;
  if (!tags) return invalidParameter();
  if (!Wanted::read(tags, wanted) || !isTagCode(wanted.code) || !fsd) return 1;
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(fsd, &length);
  if (stream && nestedMatch(stream, length, wanted, false)) VLM_DamageObject(object);
  return 1;
}

int32_t damageobjectcallback(Object *object, const TagItem *tags) {
  if (!object) return 1;
  damagefsdcallback(object, object->fsd, 1, 1, tags);
  const TagItem cells[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(static_cast<FSDVisitor>(&fsdCallback))},
                           {OBJTAG_Data, reinterpret_cast<uintptr_t>(tags)},
                           {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_FSDCALLBACK, cells);
  return 1;
}

// =============================================================== walks

int32_t damagetextcmdpg(void *page, const TagItem *tags) {
  for (void *child = TV_FirstNode(get_pghlisthandle(page)); child; child = TV_NextNode(child))
    damagetextcmdpg(child, tags);
  damageObjects(get_obhlisthandle(page), tags);
  return 1;
}

int32_t VLM_DamageTextCmdA(LayoutElement *element, const TagItem *tags) {
  if (!element) return 1;
  for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node)) {
    TextEdit *edit = createtextedit_ARTICLE(static_cast<Article *>(node));
    if (!edit) continue;
    const int32_t done = damagetextcallback(edit, tags);
    TV_MFree(edit);
    if (!done) return 0;
  }
  for (void *master = TV_FirstNode(element->masterpages); master; master = TV_NextNode(master))
    for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(master)->mpgs); mpg; mpg = TV_NextNode(mpg))
      damagetextcmdpg(mpg, tags);
  for (void *page = TV_FirstNode(element->pages); page; page = TV_NextNode(page)) damagetextcmdpg(page, tags);
  damageObjects(element->pasteboard, tags);
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    if (!VLM_DamageTextCmdA(static_cast<LayoutElement *>(chapter), tags)) return 0;
  return 1;
}

int32_t VLM_DamageTextCmd(LayoutElement *element, uint32_t command, uint32_t kind) {
  const TagItem tags[] = {{DAMAGETAG_Code, command}, {DAMAGETAG_Kind, kind}, {TAG_END, 0}};
  return VLM_DamageTextCmdA(element, tags);
}
