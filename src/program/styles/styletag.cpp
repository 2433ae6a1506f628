// Style tags and text variables: tag records, their look-up by name, the
// style-tag commands and host functions, the style-tag files and the
// recomposition of text fields.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Size of the length word that countedHandle writes in front of command data and countedBytes
// reads back.
constexpr uint32_t kLengthWord = sizeof(uint32_t);
// A tag based on a tag based on a tag ... is followed this far.
constexpr int kReferenceDepth = 16;
// Size in bytes of the stack buffer in which nativeOf converts a name.
constexpr int32_t kNativeSize = 1024;

VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

void copyName(VStr64 &to, const VStr *from) { VStrCopy2(asVStr(to), from, STYLETAG_NAMESIZE); }

// A null node reads as type 0xFFFF, which matches neither element type, so callers may pass an
// unchecked parent pointer.
bool isElement(const void *node) {
  const uint16_t type = node ? static_cast<const TreeNode *>(node)->nodetype : 0xFFFF;
  return type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER;
}

// The type is tested before the cast, because the parent may be some other kind of node. NULL ends
// the upward walk in searchOffChain.
LayoutElement *parentElement(LayoutElement *element) {
  void *parent = element->node.parent;
  return isElement(parent) ? static_cast<LayoutElement *>(parent) : nullptr;
}

// Relies on the parent that VLM_CreateTag stores in the node; the cast is unchecked, so the tag
// must not be null.
LayoutElement *elementOf(const StyleTag *tag) { return static_cast<LayoutElement *>(tag->node.parent); }

// Walks the list from its head and returns the first tag the predicate accepts, so list order
// decides between several matches.
template <typename Visit>
StyleTag *findTag(List *tags, Visit match) {
  for (void *node = TV_FirstNode(tags); node; node = TV_NextNode(node))
    if (match(static_cast<StyleTag *>(node))) return static_cast<StyleTag *>(node);
  return nullptr;
}

// Another tag of the element with that name, without case.
StyleTag *namesake(LayoutElement *element, const StyleTag *tag, const VStr *name) {
  return findTag(element->styletags,
                 [&](StyleTag *other) { return other != tag && VStrsEqual(asVStr(other->name), name); });
}

// Alters the name in place until no other tag of this element carries it. The tag itself is left
// out of the comparison, so its own present name is no clash, and tags of parent elements are not
// looked at, so a chapter may reuse a name of its document.
void makeUnique(LayoutElement *element, StyleTag *tag, VStr64 &name) {
  while (namesake(element, tag, asVStr(name))) XK_VStrUnique2(asVStr(name), STYLETAG_NAMESIZE);
}

// Goes through tagStream instead of cloning the handle, so a tag without data still gives a valid
// handle: four bytes holding the length 0. NULL therefore means that the allocation failed.
MHandle copyData(const StyleTag *tag) {
  uint32_t length = 0;
  const uint8_t *bytes = tagStream(tag, &length);
  return countedHandle(bytes, length);
}

// The data handle goes first because its pointer lives in the node. Nothing is unlinked here, so a
// tag that is still in an element's list has to be removed from it beforehand.
void freeTag(StyleTag *tag) {
  TV_MHFree(tag->data);
  TV_FreeNode(tag);
}

// ------------------------------------------------------------ undo records

struct TagRecord {
  StyleTag *tag;
};

int32_t undo_createtag(void *data, int32_t mode, UndoCapture *redo);

// A removed tag stays with the record that can put it back.
int32_t undo_deletetag(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<TagRecord *>(data);
  if (!record.tag) return 1;
  // Taking the deletion back moves ownership of the tag into a creation record of the redo
  // capture, so that a redo can delete it again. In any other mode the record is being dropped and
  // the tag, which nothing else owns, is freed.
  if (mode == UNDO_TAKEBACK)
    captureRecord(redo, undo_createtag, TagRecord{record.tag});
  else
    freeTag(record.tag);
  // Clears the record once the tag has been handed on or freed, so that dropping the record after
  // an undo does not free a tag that is in use again.
  record.tag = nullptr;
  return 1;
}

int32_t undo_createtag(void *data, int32_t mode, UndoCapture *redo) {
  StyleTag *tag = static_cast<TagRecord *>(data)->tag;
  // Taking a creation back passes the tag to VLM_DeleteTag, which parks it in the redo capture if
  // there is one. When the record is merely dropped the tag is left alone, since it belongs to its
  // element by then.
  return mode == UNDO_TAKEBACK && tag ? VLM_DeleteTag(tag, redo) : 1;
}

// What a tag command may change: flags, names and command data.
struct TagState {
  StyleTag *tag;
  uint32_t flags;
  VStr64 name, next;
  // A separate counted copy owned by the record, until undo_tagstate swaps it into the tag or
  // frees it.
  MHandle data;
};

int32_t undo_tagstate(void *data, int32_t mode, UndoCapture *redo);

// Must run before the tag is changed, as it saves the values found at that moment. Without a
// capture there is nothing to save and the result is success. If the record cannot be stored, the
// copy has no owner and is freed here.
bool recordState(StyleTag *tag, UndoCapture *capture) {
  if (!capture) return true;
  MHandle copy = copyData(tag);
  if (!copy) return false;
  if (captureRecord(capture, undo_tagstate, TagState{tag, tag->flags, tag->name, tag->next, copy})) return true;
  TV_MHFree(copy);
  return false;
}

int32_t undo_tagstate(void *data, int32_t mode, UndoCapture *redo) {
  auto &saved = *static_cast<TagState *>(data);
  if (mode == UNDO_TAKEBACK && saved.tag) {
    StyleTag &tag = *saved.tag;
    // The present state goes to the redo capture before the saved one overwrites it; the other way
    // round a redo would restore what the undo had just set.
    recordState(&tag, redo);
    tag.flags = saved.flags;
    tag.name = saved.name;
    tag.next = saved.next;
    // The tag takes over the saved handle and the record receives the tag's present one, so the
    // free below releases the replaced data. In the other modes no swap happens and it releases
    // the unused copy.
    std::swap(tag.data, saved.data);
    saved.tag = nullptr;
  }
  TV_MHFree(saved.data);
  saved.data = nullptr;
  return 1;
}

// ------------------------------------------------------------- references

// A name at the cursor: a length block of characters.
bool readName(const uint8_t *payload, uint32_t length, VStr64 &name) {
  const uint8_t *cursor = payload;
  auto remaining = static_cast<int32_t>(length);
  uint32_t size = 0;
  // The size read from the stream is checked against the bytes left, so a block that claims 40
  // characters with 10 remaining is refused before anything is copied. The name stays untouched on
  // failure.
  if (!TV_GetVNumL(&cursor, &remaining, &size) || size > static_cast<uint32_t>(remaining)) return false;
  VStr *text = VStrCreate(size, cursor);
  if (!text) return false;
  copyName(name, text);
  VStrFree(text);
  return true;
}

// The tag of that name from the element upwards, passing over every tag of
// the chain that led here, so that no reference is read twice.
StyleTag *searchOffChain(LayoutElement *element, const std::vector<StyleTag *> &chain, const VStr *name) {
  // The nearest element wins: a tag in a chapter hides one of the same name in its document. A tag
  // on the chain does not hide anything, so a chapter tag based on its own name finds the
  // document's tag.
  for (LayoutElement *level = element; level; level = parentElement(level)) {
    StyleTag *found = findTag(level->styletags, [&](StyleTag *tag) {
      return std::find(chain.begin(), chain.end(), tag) == chain.end() && VStrsEqual(asVStr(tag->name), name);
    });
    if (found) return found;
  }
  return static_cast<StyleTag *>(SetErrorLP(vlmApp, ERR_NOTAG, 0, ERRSTR_NOTAG));
}

using Item = std::vector<uint8_t>;

// Reads the tag's stream from front to back and lets each match overwrite the result, so the last
// one counts. A reference to a base tag is searched at the place where it stands: a match inside
// the base replaces an earlier one and is itself replaced by a later one. A base that is not found
// or holds no match leaves the result as it was.
bool lastItem(LayoutElement *element, std::vector<StyleTag *> &chain, const VStr *name, uint32_t code, Item &result) {
  StyleTag *tag = searchOffChain(element, chain, name);
  if (!tag) return false;
  chain.push_back(tag);
  bool found = false;
  uint32_t length = 0;
  const uint8_t *stream = tagStream(tag, &length);
  const uint8_t *cursor = stream;
  auto remaining = static_cast<int32_t>(length);
  uint32_t item[4];
  while (remaining > 0) {
    const uint8_t *start = cursor;
    if (!TV_GetVNumArray(&cursor, &remaining, item)) break;
    // An item whose first number is not zero is passed over by its four header numbers alone; no
    // payload is skipped for it.
    if (item[0]) continue;
    const uint8_t *payload = cursor;
    cursor += item[3];
    remaining -= static_cast<int32_t>(item[3]);
    if (item[1] == code) {
      // The stored item runs from its header to the end of its payload, so the receiver can parse
      // it like any piece of a stream.
      result.assign(start, cursor);
      found = true;
    } else if (item[1] >= STYLEKIND_PARAGRAPH && item[1] <= STYLEKIND_LPATTERN &&
               static_cast<int>(chain.size()) < kReferenceDepth) {
      VStr64 base{};
      // The search restarts at the element first asked for, not at the one that owns the current
      // tag, so a name means the same at every depth.
      if (readName(payload, item[3], base) && lastItem(element, chain, asVStr(base), code, result)) found = true;
    }
  }
  // Removes the tag again so that the chain holds just the path to the current tag. Two references
  // to the same base, side by side in one stream, are therefore both followed, while a loop is
  // not.
  chain.pop_back();
  return found;
}

// ------------------------------------------------------------- commands

int32_t locked() { return SetError(vlmApp, ERR_OBJECTLOCKED, 0, ERRSTR_OBJECTLOCKED); }

bool isLocked(const StyleTag *tag) { return tag->flags & STYLEFLAG_LOCKED; }

Document *documentOf(const StyleTag *tag) { return VLM_ParentDOC(elementOf(tag)); }

void makeCurrent(StyleTag *tag) {
  if (Document *document = documentOf(tag)) document->currentstyletag = tag;
}

// An undo step that can give the tag back its flags, names and data; NULL
// when it cannot be opened, with 1011 for a locked tag where that refuses.
UndoCapture *openEdit(StyleTag *tag, bool refuseLocked) {
  UndoCapture *capture = VLM_BeginUndoCapture(documentOf(tag), programText(STR_UNDO_STYLETAG));
  if (!capture) return nullptr;
  // Each failure after the capture was opened aborts it here, so a caller that receives NULL has
  // nothing to close, and one that receives a capture must end or abort it.
  if (refuseLocked && isLocked(tag)) {
    VLM_AbortUndoCapture(capture);
    locked();
    return nullptr;
  }
  if (recordState(tag, capture)) return capture;
  VLM_AbortUndoCapture(capture);
  return nullptr;
}

// The tag the words name, made the current one; NULL with the error set.
StyleTag *targetTag(int32_t count, char **words) {
  StyleTag *tag = VLM_GetTag(count, words);
  if (tag) makeCurrent(tag);
  return tag;
}

struct KindWord {
  const char *word;
  uint16_t kind;
};

// clang-format off
constexpr KindWord kKindWords[] = {
    {"PARAGRAPH", STYLEKIND_PARAGRAPH}, {"CHARACTER", STYLEKIND_CHARACTER}, {"OBJECT", STYLEKIND_OBJECT},
    {"COLOR", STYLEKIND_COLOR},         {"FPATTERN", STYLEKIND_FPATTERN},   {"LPATTERN", STYLEKIND_LPATTERN},
};
// clang-format on

const char *kindWord(uint16_t kind) {
  for (const KindWord &entry : kKindWords)
    if (entry.kind == kind) return entry.word;
  return "<UNKNOWN>";
}

// The kind a new tag takes: there is no word for character tags, which are
// what a tag is without one.
uint16_t newKind(int32_t count, char **words) {
  // Table order decides when several kind words are given: PARAGRAPH and COLOR together make a
  // paragraph tag.
  for (const KindWord &entry : kKindWords)
    if (entry.kind != STYLEKIND_CHARACTER && hasKeyword(count, words, entry.word)) return entry.kind;
  return STYLEKIND_CHARACTER;
}

// Yields an empty string when the conversion fails, so callers can use the result without a check.
std::string nativeOf(const VStr64 &name) {
  char native[kNativeSize];
  return nativeName(name, native, sizeof native) ? native : "";
}

// The element's own tags of the kinds in the mask, as an array variable;
// the result is their count.
int32_t listTags(int32_t count, char **words, uint32_t mask) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  int32_t listed = 0;
  for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
    const auto *tag = static_cast<StyleTag *>(node);
    // The bound on the kind comes before the shift, because shifting a 32-bit value by 32 or more
    // is undefined. Such tags are left out of the list.
    if (tag->kind >= 32 || !(mask & (1u << tag->kind))) continue;
    if (!TV_AddMacroArrayStr(array, nullptr, nativeOf(tag->name).c_str())) {
      // The variable is set after the loop, so a failure here leaves it unchanged.
      TV_FreeMacroArray(array);
      return 0;
    }
    ++listed;
  }
  TV_EndMacroArray(array);
  TV_SetMacroVarArray(vlmApp, words[1], array);
  TV_FreeMacroArray(array);
  return TV_SetCmdResultInt(vlmApp, listed);
}

// A change of flags. Only a lock change may touch a locked tag.
enum class Flip { None, Done, Locked };

// The off word wins when both are present. A change counts only if the bit really differs, so
// asking a locked tag for the state it already has gives None and not Locked.
Flip setFlag(StyleTag *tag, int32_t count, char **words, const char *off, const char *on, uint32_t bit) {
  bool change = false;
  if (hasKeyword(count, words, off))
    change = tag->flags & bit;
  else if (hasKeyword(count, words, on))
    change = !(tag->flags & bit);
  if (!change) return Flip::None;
  if (isLocked(tag)) return Flip::Locked;
  // Flipping is enough, since the bit is known at this point to have the opposite value.
  tag->flags ^= bit;
  return Flip::Done;
}

void setNext(StyleTag *tag, const char *next) {
  // Naming a next style also clears the drawing flag. new_styletag and set_styletag call this
  // after handling DRAWING, so NEXTSTYLETAG prevails when both are given.
  tag->flags &= ~STYLEFLAG_DRAWING;
  setName(tag->next, next);
}

// A keyword that was not given counts as success, which lets get_styletag offer each answer
// without asking first which ones are wanted.
int32_t setVariable(int32_t count, char **words, const char *keyword, const std::string &text) {
  const char *variable = keywordValue(count, words, keyword);
  return variable ? TV_SetMacroVarStr(vlmApp, variable, text.c_str()) : 1;
}

// Stores each component of a colour as a percentage into the variables
// that follow the keyword, when all of them are there.
void setComponents(int32_t count, char **words, const char *keyword, const uint16_t *values, int32_t n) {
  if (!hasKeyword(count, words, keyword, n)) return;
  for (int32_t i = 1; i < count; ++i) {
    if (!StringsEqual(words[i], keyword)) continue;
    for (int32_t k = 0; k < n; ++k) TV_SetMacroVarDec(vlmApp, words[i + 1 + k], values[k], 100);
    return;
  }
}

}  // namespace

// The RGB values are computed from the process components, so both answers describe the same
// colour whichever of the two is requested.
void talvenor::vlm::answerColor(int32_t count, char **words, const ColorEdit &color) {
  const uint16_t *cmyk = color.process;
  uint16_t rgb[3] = {};
  TVD_CMYKtoRGB(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &rgb[0], &rgb[1], &rgb[2]);
  setComponents(count, words, "RGBCOLOR", rgb, 3);
  setComponents(count, words, "CMYKCOLOR", cmyk, 4);
}

// ================================================================ records

MHandle talvenor::vlm::countedHandle(const uint8_t *bytes, uint32_t length) {
  // The layout is a length word and then the bytes: 5 bytes of data make a handle of 9 bytes that
  // starts with the number 5. The caller owns the handle.
  MHandle data = TV_MHAlloc(vlmApp, kLengthWord + length, 0);
  if (!data) return nullptr;
  auto *at = static_cast<uint8_t *>(data->data);
  std::memcpy(at, &length, kLengthWord);
  if (length) std::memcpy(at + kLengthWord, bytes, length);
  return data;
}

// Returns a pointer into the handle, valid as long as the handle is neither freed nor resized. The
// stored length is capped by the room behind the length word: a stored 100 in a handle of 24 bytes
// yields 20. A missing or too short handle yields NULL and length 0.
const uint8_t *talvenor::vlm::countedBytes(MHandle handle, uint32_t *length) {
  *length = 0;
  if (!handle || handle->size < kLengthWord) return nullptr;
  const auto *at = static_cast<const uint8_t *>(handle->data);
  uint32_t stored = 0;
  std::memcpy(&stored, at, kLengthWord);
  *length = static_cast<uint32_t>(std::min<size_t>(stored, handle->size - kLengthWord));
  return at + kLengthWord;
}

const uint8_t *talvenor::vlm::tagStream(const StyleTag *tag, uint32_t *length) {
  return countedBytes(tag ? tag->data : nullptr, length);
}

StyleTag *VLM_CreateTag(LayoutElement *element, UndoCapture *capture) {
  if (!element || !element->styletags) return nullptr;
  auto *tag = static_cast<StyleTag *>(TV_CreateNode(vlmApp, sizeof(StyleTag), TAG_END));
  if (!tag) return nullptr;
  tag->node.nodetype = NODETYPE_STYLETAG;
  tag->node.parent = element;
  // Starting values, which new_styletag and Mnew_tag overwrite with the kind they want once the
  // tag exists.
  tag->kind = STYLEKIND_CHARACTER;
  tag->data = countedHandle(nullptr, 0);
  // The creation is recorded before the tag is linked, so a failure at this point concerns a tag
  // that no list knows and that can simply be freed.
  if (!tag->data || !captureRecord(capture, undo_createtag, TagRecord{tag})) {
    freeTag(tag);
    return nullptr;
  }
  if (!VLM_AddHNodeTail(element, element->styletags, tag, capture)) {
    // The creation record stays in the capture with nothing to delete.
    if (capture) static_cast<TagRecord *>(TV_FirstNode(capture->records))->tag = nullptr;
    freeTag(tag);
    return nullptr;
  }
  VLM_SetTagName(element, tag, programText(STR_STYLETAGNAME));
  return tag;
}

// A null name is treated as an empty one. The name that ends up in the tag can differ from the one
// given, because it is made unique within the element; callers that need the final name must read
// it from the tag.
int32_t VLM_SetTagName(LayoutElement *element, StyleTag *tag, const char *name) {
  if (!tag) return 0;
  setName(tag->name, name ? name : "");
  return VLM_UniqueTagName(element, tag);
}

int32_t VLM_SetTagNameV(LayoutElement *element, StyleTag *tag, const VStr *name) {
  if (!tag) return 0;
  copyName(tag->name, name);
  return VLM_UniqueTagName(element, tag);
}

int32_t VLM_UniqueTagName(LayoutElement *element, StyleTag *tag) {
  if (!element || !tag) return 0;
  makeUnique(element, tag, tag->name);
  return 1;
}

int32_t VLM_SetTagData(StyleTag *tag, const uint8_t *bytes, uint32_t length) {
  if (!tag || (!bytes && length)) return 0;
  // The new handle is complete before the old one is freed. A failed allocation thus leaves the
  // tag as it was, and the bytes may even point into the tag's own present data.
  MHandle data = countedHandle(bytes, length);
  if (!data) return 0;
  TV_MHFree(tag->data);
  tag->data = data;
  return 1;
}

// A tag deleted in a capture stays, unlinked, until the capture lets go.
int32_t VLM_DeleteTag(StyleTag *tag, UndoCapture *capture) {
  if (!tag) return 1;
  // From here on the record owns the tag. Unlinking is not done here: delete_styletag and Mnew_tag
  // call VLM_RemoveHNode first.
  if (capture) return captureRecord(capture, undo_deletetag, TagRecord{tag});
  freeTag(tag);
  return 1;
}

// Treats the tags to skip as a chain already walked, so the same search serves here and in
// lastItem. Either may be null.
StyleTag *VLM_SearchTag(LayoutElement *element, StyleTag *skip, StyleTag *skip2, const VStr *name) {
  std::vector<StyleTag *> passed;
  for (StyleTag *tag : {skip, skip2})
    if (tag) passed.push_back(tag);
  return searchOffChain(element, passed, name);
}

// Looks at the element's own tags alone, without climbing to its parents. The null passed to
// namesake means that no tag is left out.
StyleTag *VLM_SearchTagLevel(LayoutElement *element, const VStr *name) {
  StyleTag *tag = element ? namesake(element, nullptr, name) : nullptr;
  return tag ? tag : static_cast<StyleTag *>(SetErrorLP(vlmApp, ERR_NOTAG, 0, ERRSTR_NOTAG));
}

// The result is a fresh copy of header and payload that the caller must free, with its size in
// length; on failure length is 0. Skipped tags take up places in the chain and so count towards
// the depth: with both given, 14 of the 16 levels remain for tags that are read.
uint8_t *VLM_SearchTagForCmd(LayoutElement *element, StyleTag *skip, StyleTag *skip2, const VStr *name, uint32_t code,
                             uint32_t *length) {
  if (length) *length = 0;
  std::vector<StyleTag *> chain;
  for (StyleTag *tag : {skip, skip2})
    if (tag) chain.push_back(tag);
  Item item;
  if (!lastItem(element, chain, name, code, item)) return nullptr;
  auto *copy = static_cast<uint8_t *>(TV_MAlloc(vlmApp, item.size()));
  if (!copy) return nullptr;
  std::memcpy(copy, item.data(), item.size());
  if (length) *length = static_cast<uint32_t>(item.size());
  return copy;
}

// One bit per kind, in the form listTags tests with 1 << kind: TEXT is 6, the sum of PARAGRAPH 2
// and CHARACTER 4. The first word found decides, so TEXT outranks the narrower ones.
uint32_t talvenor::vlm::styleKindMask(int32_t count, char **words) {
  const struct {
    const char *word;
    uint32_t mask;
  } masks[] = {{"TEXT", 6}, {"PARAGRAPH", 2}, {"CHARACTER", 4}, {"OBJECT", 8}, {"COLOR", 16}};
  for (const auto &entry : masks)
    if (hasKeyword(count, words, entry.word)) return entry.mask;
  return STYLEMASK_DEFAULT;
}

// ========================================================= host functions

namespace {

// Whether a tag already holds this definition: the same next style (none
// given: an empty one) and the same command data.
bool sameDefinition(const StyleTag *tag, const VStr *next, const uint8_t *data, uint32_t length) {
  const VStr64 empty{};
  if (!VStrsEqual(asVStr(tag->next), next ? next : asVStr(empty))) return false;
  uint32_t held = 0;
  const uint8_t *bytes = tagStream(tag, &held);
  // The length is tested first, so memcmp never sees the null pointer that empty data may come
  // with. Kind and flags play no part in the comparison.
  return held == length && (length == 0 || std::memcmp(bytes, data, length) == 0);
}

// The element's tag holding the definition under this name or a numbered
// form of it; the name ends up as the one a new tag would take.
StyleTag *reusableTag(LayoutElement *element, VStr64 &name, const VStr *next, const uint8_t *data, uint32_t length) {
  // Each name that is taken by a different definition is altered to its next form, and the loop
  // ends at a match or at the first free name.
  while (StyleTag *found = namesake(element, nullptr, asVStr(name))) {
    if (sameDefinition(found, next, data, length)) return found;
    XK_VStrUnique2(asVStr(name), STYLETAG_NAMESIZE);
  }
  SetError(vlmApp, ERR_NOTAG, 0, ERRSTR_NOTAG);
  // A second pass over all tags, for a match that the loop could not reach because a free name
  // came before it.
  return findTag(element->styletags, [&](StyleTag *tag) {
    return sameDefinition(tag, next, data, length) && VStrsSimilar(asVStr(tag->name), asVStr(name));
  });
}

}  // namespace

// Hands back an existing tag with the same definition before making a new one, so repeated calls
// with equal arguments do not pile up copies. No undo step is recorded.
StyleTag *Mnew_tag(Document *node, uint16_t kind, uint32_t flags, const VStr *name, const VStr *next,
                   const uint8_t *data, uint32_t length) {
  auto *element = static_cast<LayoutElement *>(VLM_ParentLE(node));
  if (!element || (!data && length)) return static_cast<StyleTag *>(invalidParameterLP());
  VStr64 candidate{};
  copyName(candidate, name);
  if (StyleTag *found = reusableTag(element, candidate, next, data, length)) return found;
  StyleTag *tag = VLM_CreateTag(element, nullptr);
  if (!tag) return nullptr;
  tag->kind = kind;
  // Keeps the low 16 bits, the part that Mget_tag can report.
  tag->flags = flags & 0xFFFFu;
  if (next) copyName(tag->next, next);
  tag->name = candidate;
  VLM_UniqueTagName(element, tag);
  if (!VLM_SetTagData(tag, data, length)) {
    // The tag is already in the list, so it has to be unlinked before it is freed; otherwise the
    // list would keep a dangling node.
    VLM_RemoveHNode(element->styletags, tag, nullptr);
    VLM_DeleteTag(tag, nullptr);
    return nullptr;
  }
  return tag;
}

namespace {
// The copies of names that Mget_tag and Mget_variable hand out, kept until
// the next call of either.
struct HandedNames {
  VStr *name = nullptr, *next = nullptr;
  void release() {
    VStrFree(name);
    VStrFree(next);
    name = next = nullptr;
  }
};
HandedNames handed;
}  // namespace

void talvenor::vlm::handOutNames(const VStr64 &name, VStr **nameout, const VStr64 &next, VStr **nextout) {
  // The previous pair is freed even when this call asks for no names, so pointers from an earlier
  // call must not be used afterwards.
  handed.release();
  if (nameout) *nameout = handed.name = VStrClone(asVStr(name));
  if (nextout) *nextout = handed.next = VStrClone(asVStr(next));
}

int32_t Mget_tag(void *node, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next, MHandle data,
                 uint32_t *length) {
  // A reference node is first replaced by the tag it points to; the type test below then covers
  // both ways in, including a reference without a tag.
  if (node && static_cast<TreeNode *>(node)->nodetype == VLMHOST_TAGREF) node = static_cast<TagRef *>(node)->tag;
  auto *tag = static_cast<StyleTag *>(node);
  if (!tag || tag->node.nodetype != NODETYPE_STYLETAG) return 0;
  if (kind) *kind = tag->kind;
  if (flags) *flags = static_cast<uint16_t>(tag->flags);
  handOutNames(tag->name, name, tag->next, next);
  if (data) {
    uint32_t size = 0;
    const uint8_t *bytes = tagStream(tag, &size);
    // The caller's handle is resized to the bare command data, without the length word kept in the
    // tag's own handle. The length is reported only when a handle was given.
    if (!TV_MHRealloc(data, size)) return 0;
    if (size) std::memcpy(data->data, bytes, size);
    if (length) *length = size;
  }
  return 1;
}

// ============================================================== commands

namespace {

// Texts and objects that name the tag show its new contents.
void damageNamers(LayoutElement *element, uint32_t kind, const VStr64 &name) {
  // The kind is passed as the command code, matching the streams, where a reference to a style is
  // an item whose code is the kind of that style.
  const TagItem tags[] = {
      {DAMAGETAG_Code, kind}, {DAMAGETAG_Name, reinterpret_cast<uintptr_t>(asVStr(name))}, {TAG_END, 0}};
  VLM_DamageTextCmdA(element, tags);
}

}  // namespace

int32_t new_styletag(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const uint16_t kind = newKind(count, words);
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  Document *document = VLM_ParentDOC(element);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_NEWSTYLETAG));
  if (!capture) return 0;
  StyleTag *tag = VLM_CreateTag(element, capture);
  if (!tag) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  // Kind, flags and name are set after the creation was recorded, which is enough for undo: taking
  // the step back removes the whole tag.
  tag->kind = kind;
  if (hasKeyword(count, words, "LOCKED")) tag->flags |= STYLEFLAG_LOCKED;
  if (hasKeyword(count, words, "DRAWING")) tag->flags |= STYLEFLAG_DRAWING;
  if (hasKeyword(count, words, "TOC")) tag->flags |= STYLEFLAG_TOC;
  tag->flags |= STYLEFLAG_INUSE;
  if (const char *next = keywordValue(count, words, "NEXTSTYLETAG")) setNext(tag, next);
  VLM_SetTagName(element, tag, words[1]);
  VLM_EndUndoCapture(capture);
  makeCurrent(tag);
  return 1;
}

int32_t set_styletag(int32_t count, char **words) {
  StyleTag *tag = targetTag(count, words);
  if (!tag) return 0;
  UndoCapture *capture = openEdit(tag, false);
  if (!capture) return 0;
  tag->flags |= STYLEFLAG_INUSE;
  bool lockChanged = false;
  // The lock is settled before the other keywords. UNLOCKED with TOC on a locked tag therefore
  // works in one command, while LOCKED together with a real change of another setting is refused,
  // because the tag already counts as locked.
  if (hasKeyword(count, words, "UNLOCKED") ? isLocked(tag) : hasKeyword(count, words, "LOCKED") && !isLocked(tag)) {
    tag->flags ^= STYLEFLAG_LOCKED;
    lockChanged = true;
  }
  const Flip usage = setFlag(tag, count, words, "INTERNAL", "DRAWING", STYLEFLAG_DRAWING);
  // A refusal of the first flag is carried into this result, so the single test below covers both.
  const Flip toc = usage == Flip::Locked ? Flip::Locked : setFlag(tag, count, words, "NOTOC", "TOC", STYLEFLAG_TOC);
  const char *next = keywordValue(count, words, "NEXTSTYLETAG");
  if (toc == Flip::Locked || (next && isLocked(tag))) {
    VLM_AbortUndoCapture(capture);
    return locked();
  }
  if (next) setNext(tag, next);
  if (next || lockChanged) VLM_LayoutElementChanged(elementOf(tag));
  VLM_EndUndoCapture(capture);
  return 1;
}

int32_t set_styletagname(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  StyleTag *tag = targetTag(count, words);
  if (!tag) return 0;
  UndoCapture *capture = openEdit(tag, true);
  if (!capture) return 0;
  tag->flags = (tag->flags & ~STYLEFLAG_DRAWING) | STYLEFLAG_INUSE;
  VStr64 name{};
  setName(name, words[1]);
  if (!VStrsEqual(asVStr(name), asVStr(tag->name))) {
    LayoutElement *element = elementOf(tag);
    makeUnique(element, tag, name);
    // The old name is copied because the next line overwrites it, and the references still have to
    // be found by it.
    const VStr64 old = tag->name;
    tag->name = name;
    // Making the name unique can lead back to the name the tag already had, for instance when the
    // requested one belongs to another tag and this tag holds its next form. No reference needs
    // renaming then.
    if (!VStrsEqual(asVStr(name), asVStr(old))) renametag_lehandle(element, 1, asVStr(old), asVStr(name), capture);
  }
  VLM_EndUndoCapture(capture);
  return 1;
}

int32_t get_styletag(int32_t count, char **words) {
  StyleTag *tag = targetTag(count, words);
  if (!tag) return 0;
  setVariable(count, words, "TYPE", kindWord(tag->kind));
  setVariable(count, words, "NEXTSTYLETAG", nativeOf(tag->next));
  setVariable(count, words, "LOCKED", isLocked(tag) ? "TRUE" : "FALSE");
  setVariable(count, words, "USAGE", tag->flags & STYLEFLAG_DRAWING ? "DRAWING" : "INTERNAL");
  setVariable(count, words, "INTOC", tag->flags & STYLEFLAG_TOC ? "TRUE" : "FALSE");
  return 1;
}

int32_t get_styletagdata(int32_t count, char **words) {
  StyleTag *tag = targetTag(count, words);
  if (!tag) return 0;
  switch (tag->kind) {
    case STYLEKIND_PARAGRAPH:
    case STYLEKIND_CHARACTER: return textTagData(tag, count, words);
    case STYLEKIND_OBJECT:
    case STYLEKIND_COLOR: {
      auto *record = static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit)));
      if (!record) return 0;
      // Defaults come first and the tag's commands are parsed over them, so a colour that the
      // stream does not set still has a value to report.
      VLM_DefaultFillStrokeEdit(record);
      uint32_t length = 0;
      const uint8_t *stream = tagStream(tag, &length);
      ColorEdit &color = record->fill.colors[0];
      VLM_ParseFillStrokeEdit(elementOf(tag), nullptr, tag, record, nullptr, &record->fill, &color, stream, length);
      // The colour is a reference into the record, so it must be answered before the record is
      // freed.
      answerColor(count, words, color);
      TV_MFree(record);
      return 1;
    }
    default: return 1;
  }
}

int32_t begin_styletag(int32_t count, char **words) {
  StyleTag *tag = targetTag(count, words);
  if (!tag) return 0;
  UndoCapture *capture = openEdit(tag, true);
  if (!capture) return 0;
  // Empties the command data. The undo record made by openEdit holds its own copy, so freeing the
  // tag's handle here does not touch what an undo brings back.
  if (!VLM_SetTagData(tag, nullptr, 0)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_EndUndoCapture(capture);
  return 1;
}

// Texts naming the tag are recomposed when they are next laid out.
int32_t end_styletag(int32_t count, char **words) {
  // The tag is looked up without targetTag, so a locked one is refused before it becomes the
  // current tag.
  StyleTag *tag = VLM_GetTag(count, words);
  if (!tag) return 0;
  if (isLocked(tag)) return locked();
  tag->flags &= ~STYLEFLAG_DRAWING;
  makeCurrent(tag);
  rebuildStyleLists(tag->kind);
  VLM_LayoutElementChanged(elementOf(tag));
  damageNamers(elementOf(tag), tag->kind, tag->name);
  return 1;
}

int32_t delete_styletag(int32_t count, char **words) {
  StyleTag *tag = VLM_GetTag(count, words);
  if (!tag) return 0;
  Document *document = documentOf(tag);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETESTYLETAG));
  if (!capture) return 0;
  if (isLocked(tag)) {
    VLM_AbortUndoCapture(capture);
    return locked();
  }
  // Kind, name and element are taken while the tag is still in place, so that the steps after its
  // removal need not read it.
  const uint16_t kind = tag->kind;
  const VStr64 name = tag->name;
  LayoutElement *element = elementOf(tag);
  if (!VLM_RemoveHNode(element->styletags, tag, capture) || !VLM_DeleteTag(tag, capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  // The document must not keep pointing at a tag that has left its list and now belongs to the
  // undo record.
  if (document && document->currentstyletag == tag) document->currentstyletag = nullptr;
  VLM_LayoutElementChanged(element);
  // With REPLACEWITH the references are renamed to the new style; without it they are removed.
  // Both are recorded in the same capture as the deletion, so one undo step covers tag and
  // references.
  if (const char *replacement = keywordValue(count, words, "REPLACEWITH")) {
    VStr64 with{};
    setName(with, replacement);
    renametag_lehandle(element, 1, asVStr(name), asVStr(with), capture);
    damageNamers(element, STYLETAG_PARAGRAPH, with);
  } else {
    deletetag_lehandle(element, 1, asVStr(name), capture);
  }
  VLM_EndUndoCapture(capture);
  rebuildStyleLists(kind);
  return 1;
}

int32_t get_styletags(int32_t count, char **words) { return listTags(count, words, styleKindMask(count, words)); }

// Shares listTags with get_styletags but fixes the mask to colour tags, so no kind word is looked
// at.
int32_t get_colors(int32_t count, char **words) { return listTags(count, words, 1u << STYLEKIND_COLOR); }

int32_t Sset_paragraphstyle(int32_t count, char **words) {
  return count < 2 ? invalidParameter() : applyStyle(STYLEKIND_PARAGRAPH, count, words);
}

int32_t Sset_characterstyle(int32_t count, char **words) {
  return count < 2 ? invalidParameter() : applyStyle(STYLEKIND_CHARACTER, count, words);
}

// Takes no arguments into account: the answer comes from the selection alone.
int32_t Sget_paragraphstyle(int32_t, char **) { return styleAtSelection(STYLEKIND_PARAGRAPH); }

int32_t Sget_characterstyle(int32_t, char **) { return styleAtSelection(STYLEKIND_CHARACTER); }
