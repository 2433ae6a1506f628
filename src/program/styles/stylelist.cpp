// Style lists: the style tags of a layout element (and of the elements
// above it, or of its whole document as a tree) as entries of a framework
// list for menus, palettes, dialogs and plug-ins, with a few fixed entries
// at the top, the current style marked, and a changed mask that tells each
// consumer when to redraw. Also the based-on and next-style lists of the
// tag dialogs, and the host functions of style lists.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"

using talvenor::vlm::programText;

namespace {

// Keeps each style list in step with a record hung on it as user data: the element, kind and flags
// it was built from, pointers to its fixed entries, and the changed mask. Setting or updating a
// list clears it and builds it anew, while naming the current style edits the entries in place.
// Entries for tags carry the tag as user data; fixed entries, headings and separators carry NULL,
// and the code tells them apart by that. The number of fixed entries at the head must always match
// the list, because the flat list is sorted from that index on. The based-on and next-style lists
// use no record and are refilled whole on each call.
constexpr uint16_t kAllChanged = 0xFFFF;
constexpr uint8_t kIndentItem = 1;
constexpr uint16_t kIndentStep = 8;
constexpr uint16_t kChapterIcon = 246, kDrawingIcon = 326;
constexpr uint16_t kIconWidth = 8;
// Both marks are one byte, so one can replace the other in the entry's text without changing its
// length.
constexpr char kPlain = ' ', kChangedLocally = '+';

StyleListRecord *recordOf(List *list) {
  return list ? reinterpret_cast<StyleListRecord *>(TV_GetListAttr(list, LISTATTR_UserData)) : nullptr;
}

StyleTag *tagOf(void *entry) { return reinterpret_cast<StyleTag *>(TV_GetNodeAttr(entry, NODEATTR_UserData)); }

char *textOf(void *entry) { return reinterpret_cast<char *>(TV_GetNodeAttr(entry, NODEATTR_Name)); }

std::string nativeOf(const VStr64 &name) {
  char native[4 * VSTR_NAMESIZE + 1];
  return talvenor::vlm::nativeName(name, native, sizeof native) ? native : "";
}

// The name is first copied into a tag-sized record, which cuts a longer one to the size a tag name
// can have.
std::string nativeOf(const VStr *name) {
  VStr64 copy{};
  VStrCopy(reinterpret_cast<VStr *>(&copy), name, VSTR_NAMESIZE);
  return nativeOf(copy);
}

const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// Starts from the element's parent in the tree, so a loop moves up from the element it is at; NULL
// ends the climb.
LayoutElement *elementAbove(LayoutElement *element) {
  return VLM_ParentLE(reinterpret_cast<TreeNode *>(element)->parent);
}

// Icon 0 gives an empty item that still has the icon's width, so texts with and without an icon
// line up.
NodeRecord iconItem(uint16_t icon) {
  NodeRecord item{};
  item.type = NRTYPE_ICON;
  item.width = kIconWidth;
  item.value = icon ? reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, icon)) : 0;
  return item;
}

// Holds only a pointer into the string, so the string must outlive the call that makes the entry
// from the item.
NodeRecord textItem(const std::string &text) {
  NodeRecord item{};
  item.type = NRTYPE_TEXT;
  item.value = reinterpret_cast<uintptr_t>(text.c_str());
  return item;
}

NodeRecord indentItem(uint16_t indent) {
  NodeRecord item{};
  item.type = kIndentItem;
  item.value = indent;
  return item;
}

// A new entry of the items (copied into it); NULL when memory runs out.
void *newEntry(std::vector<NodeRecord> items, void *standsFor, bool flagged = false) {
  // An empty record closes the items, since they are passed on without a count.
  items.push_back(NodeRecord{});
  return TV_CreateNode(vlmApp, 0, NODEATTR_Record, items.data(), NODEATTR_UserData, standsFor, NODEATTR_Flag1,
                       flagged ? 1 : 0, TAG_END);
}

void *fixedEntry(const char *text) {
  const std::string copy = text ? text : "";
  return newEntry({textItem(copy)}, nullptr);
}

void *separatorEntry() { return newEntry({}, nullptr, true); }

// The entries' texts end in a blank, or in '+' for the current style
// changed locally.
bool markedChanged(void *entry) {
  const char *text = textOf(entry);
  const size_t length = text ? std::strlen(text) : 0;
  // The tag is asked for as well, so a fixed entry whose text happens to end in '+' is not taken
  // for a marked one.
  return tagOf(entry) && length && text[length - 1] == kChangedLocally;
}

void setMark(void *entry, char mark) {
  char *text = textOf(entry);
  const size_t length = text ? std::strlen(text) : 0;
  // Writes straight into the text the entry holds; the length check keeps an empty text from being
  // written before its start.
  if (tagOf(entry) && length) text[length - 1] = mark;
}

// The name of a tag entry, without its mark.
std::string bareName(void *entry) {
  std::string text = textOf(entry) ? textOf(entry) : "";
  // Drops the last byte whatever it is, so this suits only entries whose text ends in a mark:
  // 'Body ' and 'Body+' both give 'Body'.
  if (!text.empty()) text.pop_back();
  return text;
}

int32_t indexOf(List *list, void *entry) {
  int32_t index = 0;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node), ++index)
    if (node == entry) return index;
  return -1;
}

// ---------------------------------------------------------------- building

class Builder {
 public:
  Builder(List *list, StyleListRecord &record) : list_(list), r_(record) {}

  void rebuild() {
    TV_ClearList(list_);
    r_.changed = kAllChanged;
    // Clearing the list took these entries away, so the pointers are reset before the flags decide
    // which are made again.
    r_.none = r_.current = r_.separator = nullptr;
    r_.fixedcount = 0;
    if (r_.flags & STYLELIST_CURRENT) r_.current = addFixed(fixedEntry(programText(STR_CURRENTSTYLE)));
    // This flag wins over the no-colour one when both are set. Either entry is kept in the same
    // field, so picking it reads back as an empty name.
    if (r_.flags & STYLELIST_NONE)
      r_.none = addFixed(fixedEntry(programText(STR_NOSTYLE)));
    else if (r_.flags & STYLELIST_NOCOLOR)
      r_.none = addFixed(fixedEntry(programText(STR_NOCOLOR)));
    // The separator counts as fixed too: with a current and a none entry the count becomes 3, and
    // the tags start at index 3.
    if (r_.fixedcount) r_.separator = addFixed(separatorEntry());
    if (!r_.element) return;
    // The tree starts at the document that holds the element, so it shows all chapters and not
    // just the element's own branch.
    if (r_.flags & STYLELIST_TREE)
      tree(&VLM_ParentDOC(r_.element)->le, 0);
    else
      flat();
  }

 private:
  void *addFixed(void *entry) {
    // An entry that could not be made is neither linked nor counted, which keeps the count true
    // when memory runs out.
    if (!entry) return nullptr;
    TV_AddNodeTail(list_, entry);
    ++r_.fixedcount;
    return entry;
  }

  // Kind 0 lets tags of every kind through.
  bool passes(const StyleTag *tag) const {
    return (!(r_.flags & STYLELIST_INUSE) || (tag->flags & STYLEFLAG_INUSE)) && (!r_.kind || tag->kind == r_.kind);
  }

  static std::vector<NodeRecord> tagItems(StyleTag *tag, const std::string &text) {
    return {iconItem((tag->flags & STYLEFLAG_DRAWING) ? kDrawingIcon : 0), textItem(text)};
  }

  void tree(LayoutElement *element, uint16_t level) {
    const std::string heading = nativeOf(element->name);
    std::vector<NodeRecord> items = {indentItem(static_cast<uint16_t>(kIndentStep * level)),
                                     iconItem(level ? kChapterIcon : 0), textItem(heading)};
    // The heading goes in before it is known whether anything will follow it; the check at the end
    // of the method takes it out again if nothing did.
    void *head = newEntry(items, nullptr, true);
    if (head) TV_AddNodeTail(list_, head);
    const int32_t first = TV_CountNodes(list_);
    for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
      auto *tag = static_cast<StyleTag *>(node);
      if (!passes(tag)) continue;
      const std::string text = nativeOf(tag->name) + kPlain;
      std::vector<NodeRecord> entry = tagItems(tag, text);
      // Tags stand one step deeper than their heading: at level 1 the heading is indented by 8 and
      // its tags by 16.
      entry.insert(entry.begin(), indentItem(static_cast<uint16_t>(kIndentStep * level + kIndentStep)));
      if (void *made = newEntry(entry, tag)) TV_AddNodeTail(list_, made);
    }
    // Sorted before the chapters are added, so the range holds only this element's tags and the
    // chapters below keep their place.
    TV_SortListFuncRange(list_, stylesort, first, -1);
    for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
      tree(static_cast<LayoutElement *>(node), static_cast<uint16_t>(level + 1));
    // A count still equal to the index after the heading means nothing was added. Chapters have
    // removed their own empty headings by now, so one that holds only empty chapters goes as well.
    if (head && TV_CountNodes(list_) == first) {
      TV_RemoveNode(head);
      TV_FreeNode(head);
    }
  }

  // The element's tags and those above it; a name shows once, from the
  // nearest element that has it.
  void flat() {
    bool appended = false;
    for (LayoutElement *element = r_.element; element; element = elementAbove(element))
      for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
        auto *tag = static_cast<StyleTag *>(node);
        // Names are compared without regard to kind, so in a list of all kinds a tag is also left
        // out when a tag of another kind with its name is already shown.
        if (!passes(tag) || listed(tag)) continue;
        // The joined text is a temporary that lives to the end of this full expression, long
        // enough for newEntry to copy it. Building the items in a statement of their own would
        // leave them pointing at freed text.
        if (void *made = newEntry(tagItems(tag, nativeOf(tag->name) + kPlain), tag)) {
          TV_AddNodeTail(list_, made);
          appended = true;
        }
      }
    if (appended) TV_SortListFuncRange(list_, stylesort, r_.fixedcount, -1);
  }

  bool listed(const StyleTag *tag) const {
    for (void *node = TV_FirstNode(list_); node; node = TV_NextNode(node))
      if (StyleTag *other = tagOf(node); other && VStrsEqual(asVStr(other->name), asVStr(tag->name))) return true;
    return false;
  }

  List *list_;
  StyleListRecord &r_;
};

// ------------------------------------------------------ the current style

// The current-style entry at the head, with a separator below it when the
// list has none; false when it cannot be made.
bool ensureCurrent(List *list, StyleListRecord &r, const std::string &text, bool &changed) {
  if (!r.current) {
    void *entry = fixedEntry(text.c_str());
    if (!entry) return false;
    // Goes above a none entry, the same order a rebuild gives them.
    TV_AddNodeHead(list, entry);
    r.current = entry;
    ++r.fixedcount;
    changed = true;
    if (!r.separator && (r.separator = separatorEntry())) {
      TV_AddNodeAfter(list, entry, r.separator);
      ++r.fixedcount;
    }
    return true;
  }
  const char *shown = textOf(r.current);
  // An entry that already shows the name is left alone, so naming the same style again does not
  // call for a redraw.
  if (!shown || TV_stricmp(shown, text.c_str()) != 0) {
    TV_SetNodeAttr(r.current, NODEATTR_Name, text.c_str(), TAG_END);
    changed = true;
  }
  return true;
}

// Takes the record's own pointer by reference, so it is cleared together with the node and cannot
// be used after it.
void removeFixed(StyleListRecord &r, void *&entry, bool &changed) {
  if (!entry) return;
  TV_RemoveNode(entry);
  TV_FreeNode(entry);
  entry = nullptr;
  --r.fixedcount;
  changed = true;
}

// The current-style entry goes unless the list always keeps it, and the
// separator when nothing fixed stays above it.
void dropCurrent(StyleListRecord &r, bool &changed) {
  if (!(r.flags & STYLELIST_CURRENT)) removeFixed(r, r.current, changed);
  // Tested after the current entry has gone, since that may have been the last one above the
  // separator. A list with neither fixed flag thus falls from two fixed entries to none.
  if (!r.current && !r.none) removeFixed(r, r.separator, changed);
}

// Takes every '+' back; the entry that had one, or NULL.
void *clearMarks(List *list) {
  void *had = nullptr;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (markedChanged(node)) {
      setMark(node, kPlain);
      had = node;
    }
  return had;
}

void *tagEntryNamed(List *list, const VStr *name) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (StyleTag *tag = tagOf(node); tag && VStrsEqual(asVStr(tag->name), name)) return node;
  return nullptr;
}

// A NULL name shows the general current-style text, an empty one means no style, a listed one
// selects its entry, and any other is shown by name in the current-style entry. The answer is the
// index to select, or -1.
int32_t setCurrent(List *list, StyleListRecord &r, const VStr *name, int16_t changedLocally) {
  void *hadMark = clearMarks(list);
  bool changed = hadMark != nullptr;
  int32_t answer = -1;
  if (!name) {
    ensureCurrent(list, r, programText(STR_CURRENTSTYLE) ? programText(STR_CURRENTSTYLE) : "", changed);
    // When the entry could not be made the pointer is NULL, which matches no node, so the answer
    // becomes -1.
    answer = indexOf(list, r.current);
  } else if (!name->length) {
    dropCurrent(r, changed);
    answer = r.none ? indexOf(list, r.none) : -1;
  } else if (void *entry = tagEntryNamed(list, name)) {
    // A mark put back where it was changes nothing on screen; a mark that
    // moved, came or went does.
    if (changedLocally) setMark(entry, kChangedLocally);
    // If the mark was on this entry and is set again, nothing changed; if it was here and is not
    // set, or was on another entry, something did. With no mark before and none now the result is
    // false.
    changed = hadMark == entry ? !changedLocally : hadMark || changedLocally;
    dropCurrent(r, changed);
    // Asked only after the fixed entries are dropped, because that moves the tags up: an entry at
    // 5 is at 3 once the current entry and its separator are gone.
    answer = indexOf(list, entry);
  } else {
    // The entry made here stands for no tag, so VLM_GetCurrentStyle answers 0 for it although it
    // shows a style's name.
    ensureCurrent(list, r, nativeOf(name), changed);
    answer = indexOf(list, r.current);
  }
  if (changed) r.changed = kAllChanged;
  return answer;
}

// -------------------------------------------------------- dialog lists

// The first entry, an empty one, then every tag of the element and above
// that fits; the index of the selected tag's entry, or -1.
int32_t dialogTagList(LayoutElement *element, List *list, uint16_t kind, const VStr *selected, const VStr *excluded,
                      ProgramStringId firstText) {
  if (!list) return -1;
  TV_ClearList(list);
  if (void *first = fixedEntry(programText(firstText))) TV_AddNodeTail(list, first);
  if (void *empty = newEntry({}, nullptr)) TV_AddNodeTail(list, empty);
  StyleTag *remembered = nullptr;
  bool any = false;
  // Unlike the flat style list, this one keeps tags of the same name from several levels, each
  // with an entry of its own.
  for (LayoutElement *level = element; level; level = elementAbove(level))
    for (void *node = TV_FirstNode(level->styletags); node; node = TV_NextNode(node)) {
      auto *tag = static_cast<StyleTag *>(node);
      if (kind && tag->kind != kind) continue;
      if (excluded && VStrsEqual(asVStr(tag->name), excluded)) continue;
      const std::string text = nativeOf(tag->name);
      if (void *entry = newEntry({textItem(text)}, tag)) {
        TV_AddNodeTail(list, entry);
        any = true;
        // The nearest tag of that name is kept, not its index, since the sort below still moves
        // the entries.
        if (!remembered && selected && VStrsEqual(asVStr(tag->name), selected)) remembered = tag;
      }
    }
  // Sorting starts at 2 to leave the first text and the empty entry in their places at 0 and 1.
  if (any) TV_SortListRange(list, SORT_ASCENDING, SORT_NOCASE, 2, -1);
  if (!remembered) return -1;
  int32_t index = -1;
  TV_FindNodeUserData(list, reinterpret_cast<uintptr_t>(remembered), &index);
  return index;
}

}  // namespace

// ============================================================ style lists

List *VLM_CreateStyleList(LayoutElement *element, uint16_t kind, uint16_t flags) {
  auto *record = static_cast<StyleListRecord *>(TV_MAlloc(vlmApp, sizeof(StyleListRecord)));
  if (!record) return nullptr;
  // The rebuild and the changed mask rely on a record that starts out with no entries and no bits.
  std::memset(record, 0, sizeof *record);
  record->element = element;
  record->kind = kind;
  record->flags = flags;
  List *list = TV_CreateList(vlmApp, LISTATTR_UserData, record, TAG_END);
  if (!list) {
    // The record is allocated apart from the list, so it must be freed here by hand.
    TV_MFree(record);
    return nullptr;
  }
  Builder(list, *record).rebuild();
  return list;
}

int32_t VLM_SetStyleList(List *list, LayoutElement *element, uint16_t kind, uint16_t flags) {
  StyleListRecord *r = recordOf(list);
  if (!r) return 0;
  // The same settings leave the list as it is, marks included. After a change to the tags
  // themselves VLM_UpdateStyleList is needed.
  if (r->element == element && r->kind == kind && r->flags == flags) return 1;
  r->element = element;
  r->kind = kind;
  r->flags = flags;
  Builder(list, *r).rebuild();
  return 1;
}

// Rebuilds with the stored settings. The '+' mark and a name shown in the current-style entry are
// lost by this, so the current style has to be set again afterwards.
int32_t VLM_UpdateStyleList(List *list) {
  StyleListRecord *r = recordOf(list);
  if (!r) return 0;
  Builder(list, *r).rebuild();
  return 1;
}

int32_t VLM_EmptyStyleList(List *list, LayoutElement *element) {
  StyleListRecord *r = recordOf(list);
  if (!r) return 0;
  // Only a list built for this element lets go of it. The entries stay until the next rebuild,
  // which then makes just the fixed ones.
  if (r->element == element) {
    r->element = nullptr;
    r->changed = kAllChanged;
  }
  return 1;
}

uint16_t VLM_HasStyleListChanged(List *list, uint16_t mask) {
  StyleListRecord *r = recordOf(list);
  if (!r) return 0;
  const auto found = static_cast<uint16_t>(r->changed & mask);
  // Only the bits asked for are cleared, so each consumer sees a change once: after a rebuild,
  // mask 1 answers 1 and leaves 0xFFFE for the others.
  r->changed = static_cast<uint16_t>(r->changed & ~found);
  return found;
}

int32_t VLM_SetStyleListChanged(List *list, uint16_t bits) {
  StyleListRecord *r = recordOf(list);
  if (!r) return 0;
  r->changed = static_cast<uint16_t>(r->changed | bits);
  return 1;
}

void VLM_FreeStyleList(List *list) {
  if (!list) return;
  // Comes before the list is freed, because the pointer to the record is read from the list.
  TV_MFree(recordOf(list));
  TV_FreeList(list);
}

int32_t VLM_GetCurrentStyle(List *list, int32_t index, VStr *name, uint32_t limit) {
  StyleListRecord *r = recordOf(list);
  void *entry = r ? TV_FindNodePos(list, index) : nullptr;
  if (!entry || !name) return 0;
  if (entry == r->none) {
    name->length = 0;
    return 1;
  }
  StyleTag *tag = tagOf(entry);
  // Headings, separators and the current-style entry have no tag; the answer is 0 and the caller's
  // name stays untouched.
  if (!tag) return 0;
  VStrCopy(name, asVStr(tag->name), limit);
  return 1;
}

int32_t VLM_SetCurrentStyle(List *list, const VStr *name, int16_t changed) {
  StyleListRecord *r = recordOf(list);
  return r ? setCurrent(list, *r, name, changed) : -1;
}

// Takes back the marks and the temporary current-style entry, and flags a change only if there was
// something to take. The answer is -1, an index that selects nothing.
int32_t VLM_NoCurrentStyle(List *list) {
  StyleListRecord *r = recordOf(list);
  if (!r) return -1;
  bool changed = clearMarks(list) != nullptr;
  dropCurrent(*r, changed);
  if (changed) r->changed = kAllChanged;
  return -1;
}

int32_t stylesort(void *a, void *b) {
  const StyleTag *x = tagOf(a), *y = tagOf(b);
  // Locked tags come before all others, so a locked 'Zeta' stands above an unlocked 'Alpha'; names
  // decide only within each group.
  const bool lockedX = x && (x->flags & STYLEFLAG_LOCKED), lockedY = y && (y->flags & STYLEFLAG_LOCKED);
  if (lockedX != lockedY) return lockedX ? -1 : 1;
  // Compares without the marks, so a local change does not move a style within the list.
  const std::string first = bareName(a), second = bareName(b);
  const int32_t order = TV_stricmp(first.c_str(), second.c_str());
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int32_t update_basetaglist(LayoutElement *element, List *list, uint16_t kind, const VStr *selected,
                           const VStr *excluded) {
  return dialogTagList(element, list, kind, selected, excluded, STR_NOSTYLE);
}

int32_t update_nexttaglist(LayoutElement *element, List *list, uint16_t kind, const VStr *selected,
                           const VStr *excluded) {
  return dialogTagList(element, list, kind, selected, excluded, STR_SAMESTYLE);
}

// ========================================================= host functions

List *Mcreate_stylelist(void *node, uint16_t kind, uint16_t flags) {
  return VLM_CreateStyleList(VLM_ParentLE(node), kind, flags);
}

// Takes any node and finds the element around it. The answer is 1 even for a list without a
// record, unlike the function it calls.
int32_t Mset_stylelist(List *list, void *node, uint16_t kind, uint16_t flags) {
  VLM_SetStyleList(list, VLM_ParentLE(node), kind, flags);
  return 1;
}

uint16_t Mhas_stylelistchanged(List *list, uint16_t mask) { return VLM_HasStyleListChanged(list, mask); }

int32_t Mset_stylelistchanged(List *list, uint16_t bits) { return VLM_SetStyleListChanged(list, bits); }

int32_t Mupdate_stylelist(List *list) {
  VLM_UpdateStyleList(list);
  return 1;
}

int32_t Mfree_stylelist(List *list) {
  VLM_FreeStyleList(list);
  return 1;
}

int16_t Mset_currentstyle(List *list, const VStr *name, int16_t changed) {
  return static_cast<int16_t>(VLM_SetCurrentStyle(list, name, changed));
}

int32_t Mno_currentstyle(List *list) { return VLM_NoCurrentStyle(list); }

StyleTag *Msearch_tag(void *node, const VStr *name) {
  LayoutElement *element = VLM_ParentLE(node);
  // A missing element or name is reported as an error here; the outcome of the search itself is
  // passed on as it is.
  if (!element || !name) return static_cast<StyleTag *>(SetErrorLP(vlmApp, ERR_NOTAG, 0, ERRSTR_NOTAG));
  return VLM_SearchTag(element, nullptr, nullptr, name);
}

// ------------------------------------------------- the program's own lists

namespace {

// The record keeps the program's lists colour, object, character,
// paragraph; the pattern kinds have none.
int programListOf(uint16_t kind) {
  switch (kind) {
    case STYLEKIND_COLOR: return 0;
    case STYLEKIND_OBJECT: return 1;
    case STYLEKIND_CHARACTER: return 2;
    case STYLEKIND_PARAGRAPH: return 3;
    default: return -1;
  }
}

}  // namespace

// The lists exist once the palettes and menus made them; the interface
// shows the change at its next refresh.
void talvenor::vlm::rebuildStyleLists(uint16_t kind) {
  const int index = programListOf(kind);
  // Kinds without a program list stop here, so they raise no refresh flags either.
  if (index < 0 || !gd) return;
  for (List *list : {gd->stylelists[index], gd->inusestylelists[index]})
    if (list) VLM_UpdateStyleList(list);
  // A colour raises both flags, since it shows in text as well as in fills and strokes; an object
  // style raises only the second, and character and paragraph styles only this one.
  if (kind != STYLEKIND_OBJECT) RefreshFlags |= REFRESH_TEXTATTRIBUTES;
  if (kind == STYLEKIND_OBJECT || kind == STYLEKIND_COLOR) RefreshFlags |= REFRESH_FILLSTROKE;
}
