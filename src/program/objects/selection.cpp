// The selection and command targets: which window shows an object, the
// objects a command's words name with the question about locked ones, and
// the selection's functions and lock capture.

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::objects;

// ------------------------------------------------------ windows and pages

DWindow *talvenor::vlm::objects::windowOf(Document *document) {
  // Only the current window counts: a document open in another window gives null, and callers then
  // change the selection without drawing.
  return CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr;
}

namespace {

bool isPasteboard(const void *top) {
  // A null parent is read as a document, so an object without a page-level parent counts as lying
  // on the pasteboard here.
  const uint16_t type = top ? static_cast<const TreeNode *>(top)->nodetype : NODETYPE_DOCUMENT;
  return type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER;
}

}  // namespace

// Whether the window shows the object: on its page or spread; on the
// pasteboard of its layout element; always, when it belongs to a master
// page.
bool talvenor::vlm::objects::windowShows(const DWindow *window, Object *object) {
  if (!window) return false;
  void *top = VLM_TopParentPG(object);
  if (!top) return false;
  const uint16_t type = static_cast<TreeNode *>(top)->nodetype;
  if (type == NODETYPE_MPG || type == NODETYPE_MASTERPAGE) return true;
  // A pasteboard belongs to a whole document or chapter, so the window shows it when its current
  // page lies in that same element.
  if (isPasteboard(top)) return window->currentpage && VLM_ParentLE(window->currentpage) == top;
  // Both are compared because the page-level parent can be a spread as well as a single page.
  return top == window->toppage || top == window->currentpage;
}

namespace {

// The first object off the pasteboard settles it, since addToSelection keeps the others to the
// same page. Null means that the selection is empty or lies wholly on the pasteboard.
void *selectionPageOf(List *selection) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    void *top = VLM_TopParentPG(object);
    if (!isPasteboard(top)) return top;
  }
  return nullptr;
}

// ------------------------------------------------------------ targets

List *failTargets(List *list, uint32_t code, const char *message) {
  // The list may be null, for failures that come before one is made; otherwise it is given up
  // here, so callers can return the result directly.
  VLM_FreeOBList(list);
  return static_cast<List *>(SetErrorLP(vlmApp, code, 0, message));
}

// Goes by the text: "0" and "000" are zero, while "", "10" and "0x" are not and go on to the
// object lookup.
bool isZeroId(const char *word) {
  if (!*word) return false;
  while (*word == '0') ++word;
  return !*word;
}

// The objects of an OBJECTIDLIST: n, then n ids; ids of 0 are passed over,
// and every other id must name an object of the first one's document.
List *idListTargets(Document **document, int32_t count, char **words, int32_t at, uint32_t minimum) {
  const int32_t n = TV_AtoI(words[at + 1]);
  // Words left after the keyword and n. With 6 words and the keyword at 1, n is word 2 and 6 - 1 -
  // 2 = 3 ids can follow, in words 3 to 5.
  const int32_t following = count - at - 2;
  // The test for a negative n has to come first, since the cast would turn it into a huge number.
  if (n < 0 || static_cast<uint32_t>(n) < minimum || n > following)
    return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
  List *list = VLM_CreateOBList();
  if (!list) return nullptr;
  Document *owner = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const char *word = words[at + 2 + i];
    if (isZeroId(word)) continue;
    Object *object = objectOfId(word);
    // The first id that isn't 0 settles the document, and objects of another one are refused,
    // because a command gets a single document back with its targets.
    if (!object || (owner && VLM_ParentDOC(object) != owner)) return failTargets(list, ERR_NOOBJECT, ERRSTR_NOOBJECT);
    if (!owner) owner = VLM_ParentDOC(object);
    // An id named twice is refused by the list, so its object is still worked on once.
    VLM_AddObjectToOBList(list, object);
  }
  // Reached with an empty list when n is 0 or all ids were 0.
  if (!VLM_OBListCount(list)) return failTargets(list, ERR_NOSELECTION, ERRSTR_NOSELECTION);
  *document = owner;
  return list;
}

// POINTINDEX or CELLINDEX make the part a lone target works on.
void selectNamedPart(List *list, int32_t count, char **words) {
  // An index has no meaning for several targets, so it is passed over without an error.
  if (VLM_OBListCount(list) != 1) return;
  // Zeroed because samePart compares every field, including those that the kind doesn't use.
  OBPart part{};
  // POINTINDEX wins when both keywords are given.
  if (const char *index = keywordValue(count, words, "POINTINDEX")) {
    part.kind = OBPART_POINT;
    part.value = TV_AtoI(index);
  } else if (hasKeyword(count, words, "CELLINDEX", 2)) {
    const int32_t at = TV_FindArg(count, words, "CELLINDEX");
    part.kind = OBPART_CELL;
    part.cell[0] = static_cast<uint16_t>(TV_AtoI(words[at + 1]));
    part.cell[1] = static_cast<uint16_t>(TV_AtoI(words[at + 2]));
  } else {
    return;
  }
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(list));
  // An entry cloned from the selection may bring parts of its own; the named part takes their
  // place rather than joining them.
  freeParts(entry);
  if (!appendPart(entry, part)) return;
  // Sent after the part is in place, so that the object finds it in the entry it is given.
  VLM_ObjectEvent(entry->object, OBJEVENT_SELECTPART, OBJTAG_Data, entry, OBJTAG_Mode, 0, TAG_END);
}

// Answers of the question about locked targets.
constexpr int32_t kLockCancel = 0;
constexpr int32_t kLockUnlock = 2;
// Outside the answers tested for below, so that a stored cancel, which is 0, isn't taken for a
// question still open.
constexpr int16_t kNoAnswer = -1;

// Stops at the first locked object; an empty list has none.
bool anyLocked(List *list) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor))
    if (object->flags & OBFLAG_LOCKED) return true;
  return false;
}

// Asks once whether locked targets may change; under a lock capture the
// first answer stands for the rest. false: leave them alone.
bool settleLocks(Document *document, List *list, int16_t lockmode) {
  // A lockmode of 0 means that the command doesn't care about locks. The user isn't troubled
  // either when nothing is locked.
  if (!lockmode || !anyLocked(list)) return true;
  int32_t answer = document->lockanswer;
  // Outside a capture the question is put each time; inside one, only while no answer is stored.
  if (!document->lockquestions || answer == kNoAnswer) {
    const ProgramStringId buttons = lockmode == LOCKMODE_DELETE ? STR_LOCKBUTTONSDELETE : STR_LOCKBUTTONS;
    DWindow *window = windowOf(document);
    // Without a window showing the document the requester gets a null window.
    answer = TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, 2, programText(STR_LOCKQUESTION),
                                programText(buttons), nullptr);
    // Cancel is stored like any other answer, so it refuses the later commands with locked targets
    // in the same capture too.
    if (document->lockquestions) document->lockanswer = static_cast<int16_t>(answer);
  }
  if (answer == kLockCancel) return false;
  if (answer == kLockUnlock) {
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
      // Clears the flag on the object itself, not on some copy in the list, so it stays unlocked
      // after the command.
      object->flags &= ~OBFLAG_LOCKED;
      VLM_PageChanged(object);
    }
  }
  // Any answer besides cancel and unlock also ends here: the command goes ahead and the objects
  // keep their lock.
  return true;
}

// Where a change of the selection happens: its document, the record of
// its list and the window that shows it, if any.
struct SelectionPlace {
  // The callers make sure of the document and its record before they fill this in; the window may
  // be null.
  Document *document;
  OBListData *data;
  DWindow *window;
};

// Adds the object, whose page-level parent is `top`, to the selection.
void addToSelection(const SelectionPlace &place, Object *object, void *top) {
  OBListData &data = *place.data;
  // Pasteboard objects skip the page test: they can join the selection of any page and don't
  // change which page it keeps to.
  if (!isPasteboard(top)) {
    if (data.selectionpage && data.selectionpage != top) {
      // Comes before the clearing, while the selection still lists the objects whose handles are
      // concerned.
      VLM_RefreshSelectionHandles(place.document);
      VLM_ClearSelection(place.document);
    }
    // With page 1 recorded and an object of page 2 added, the old selection is gone by now and
    // page 2 is recorded for the next object.
    data.selectionpage = top;
  }
  // Null for an object that is selected already. Its handles must not be drawn again then, as a
  // second exclusive-or would wipe them out.
  OBEntry *entry = VLM_AddObjectToOBList(place.document->selection, object);
  if (entry && windowShows(place.window, object)) {
    // Set just for objects the window shows, since VLM_EndObjectSelection uses it to decide
    // whether the rotation point needs redrawing.
    data.changed = 1;
    xorObjectHandles(place.window, object, entry);
  }
}

// Takes the nodes as objects, so it is meant for the object list of a page or pasteboard and not
// for an OBList. They share one parent, which is why `top` is passed in rather than looked up for
// each.
void addChildren(const SelectionPlace &place, List *objects, void *top) {
  for (void *object = TV_FirstNode(objects); object; object = TV_NextNode(object))
    addToSelection(place, static_cast<Object *>(object), top);
}

// Works down through chapters, spreads and pages, adding the objects of the inner nodes before
// those of the node itself. `page` is handed on unchanged, so that the node which is the page can
// be recognised at any depth.
void selectAll(const SelectionPlace &place, void *page, void *node) {
  const uint16_t type = static_cast<TreeNode *>(node)->nodetype;
  List *pages = nullptr;
  if (type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER) pages = static_cast<LayoutElement *>(node)->pages;
  if (type == NODETYPE_SPREAD) pages = static_cast<Spread *>(node)->pages;
  for (void *child = TV_FirstNode(pages); child; child = TV_NextNode(child)) selectAll(place, page, child);
  List *objects = nullptr;
  VLM_GetOBLink(node, &objects);
  if (Object *first = static_cast<Object *>(TV_FirstNode(objects))) addChildren(place, objects, VLM_TopParentPG(first));
  // The pasteboard is shared by all pages of its element; tying it to this one node keeps it from
  // being walked again for the others.
  if (node != page) return;
  LayoutElement *element = VLM_ParentLE(page);
  if (element) addChildren(place, element->pasteboard, element);
}

}  // namespace

// Asks about a given page or spread, not a window. Objects of a master page count as being on all
// of them, and pasteboard objects on every page of their layout element.
int32_t VLM_ObjectOnSpread(void *page, Object *object) {
  void *top = VLM_TopParentPG(object);
  if (!top || !page) return 0;
  if (static_cast<TreeNode *>(top)->nodetype == NODETYPE_MASTERPAGE) return 1;
  if (isPasteboard(top)) return VLM_ParentLE(page) == top ? 1 : 0;
  return top == page ? 1 : 0;
}

// ============================================================= selection

int32_t VLM_BeginObjectSelection(Document *document) {
  // Starts a run of changes that VLM_EndObjectSelection closes. It notes the rotation point as it
  // stands before the changes, because that is the place where it has to be wiped out afterwards.
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  // Worked out anew from the list, as clearing or removing objects leaves the old page in the
  // record.
  data->selectionpage = selectionPageOf(document->selection);
  data->changed = data->pointshown = 0;
  data->pointx = data->pointy = 0;
  const DWindow *window = windowOf(document);
  if (window && showsRotationPoint(window->toolmode)) {
    COORD point[2];
    // Must run before the next two lines, since it fills in the point, even when it returns 0.
    data->pointshown = static_cast<uint16_t>(VLM_OBListRotatePoint(document->selection, point));
    data->pointx = point[0];
    data->pointy = point[1];
    // The rotate tool shows the point whether or not the objects have a fixed centre in common.
    if (window->toolmode == TOOL_ROTATE) data->pointshown = 1;
  }
  return 1;
}

int32_t VLM_EndObjectSelection(Document *document) {
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  DWindow *window = windowOf(document);
  // Without a visible change the point on the screen is still right, and drawing would only
  // disturb it.
  if (!data || !window || !data->changed || !showsRotationPoint(window->toolmode)) return 1;
  COORD point[2];
  // The call has to stay on the left of the `||`: it also fills in the point, and with the rotate
  // tool tested first it would be skipped and the point left unset.
  const bool shown = VLM_OBListRotatePoint(document->selection, point) || window->toolmode == TOOL_ROTATE;
  // Drawing by exclusive-or at the old place removes the point, and the next line puts it at the
  // new one. If it hasn't moved, the two cancel out and it stays visible.
  if (data->pointshown) xorRotationPoint(window, data->pointx, data->pointy);
  if (shown) xorRotationPoint(window, point[0], point[1]);
  return 1;
}

// The selection keeps to one page (or spread) at a time, besides the
// pasteboard: an object of another page starts a new selection.
int32_t VLM_AddObjectToSelection(Object *object) {
  Document *document = VLM_ParentDOC(object);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  // Neither begins nor ends a run of changes; a caller that wants the rotation point to follow
  // puts both calls around its additions, as VLM_SelectObject does.
  if (data) addToSelection({document, data, windowOf(document)}, object, VLM_TopParentPG(object));
  return 1;
}

int32_t VLM_RemoveObjectFromSelection(Object *object) {
  Document *document = VLM_ParentDOC(object);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  OBEntry *entry = VLM_RemoveObjectFromOBList(document->selection, object);
  if (!entry) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) {
    data->changed = 1;
    // The same drawing that showed the handles takes them away again, for the object first and
    // then for each of its parts.
    xorObjectHandles(window, object, entry);
    for (void *part = TV_FirstNode(entry->parts); part; part = TV_NextNode(part))
      xorPartHandle(window, object, static_cast<OBPart *>(part));
  }
  // Last, because freeing the entry releases the parts whose handles were just drawn.
  freeEntry(entry);
  return 1;
}

int32_t VLM_AddPartToSelection(Object *object, const OBPart *part) {
  Document *document = VLM_ParentDOC(object);
  if (!document || !document->selection || !part) return 1;
  // Null also means that the part is selected already, and drawing its handle again would remove
  // it. An object that isn't in the selection yet is added along with its part.
  if (!VLM_AddPartToOBList(document->selection, object, part)) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) xorPartHandle(window, object, part);
  return 1;
}

int32_t VLM_RemovePartFromSelection(Object *object, const OBPart *part) {
  Document *document = VLM_ParentDOC(object);
  if (!document || !document->selection) return 1;
  OBPart *removed = VLM_RemovePartFromOBList(document->selection, object, part);
  if (!removed) return 1;
  DWindow *window = windowOf(document);
  if (windowShows(window, object)) xorPartHandle(window, object, removed);
  // The removed part belongs to this function, and it was still needed for drawing its handle.
  TV_FreeNode(removed);
  return 1;
}

int32_t VLM_SelectObject(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return 1;
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
  // Begun after the clearing, so that selectionpage starts as null and the addition has no other
  // page to give up.
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(object);
  VLM_EndObjectSelection(document);
  return 1;
}

int32_t VLM_SelectPart(Object *object, const OBPart *part) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return 1;
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
  // The addition of a part brings its object into the emptied selection too.
  return VLM_AddPartToSelection(object, part);
}

// Adds to the selection there is instead of clearing it first. The walk starts at `node`, while
// `page` names the page whose element's pasteboard is taken along.
int32_t VLM_SelectAllObjects(void *page, void *node) {
  Document *document = VLM_ParentDOC(node);
  OBListData *data = document ? dataOf(document->selection) : nullptr;
  if (!data) return 1;
  VLM_BeginObjectSelection(document);
  selectAll({document, data, windowOf(document)}, page, node);
  VLM_EndObjectSelection(document);
  return 1;
}

List *VLM_CloneSelection(Document *document, int16_t order) {
  if (!document) return nullptr;
  // Sorts the selection itself, not just the clone, so its new order outlasts the call. An order
  // outside the known range leaves it as it was.
  VLM_SortOBList(document->selection, order);
  return VLM_CloneOBList(document->selection);
}

// Targets come from OBJECTID, else from OBJECTIDLIST, else from the selection of the document the
// words name. The caller owns the list and frees it with VLM_FreeOBList; since it is a copy, the
// command may change the selection while working through it.
List *VLM_CloneModifiableSelection(Document **documentOut, int32_t count, char **words, int16_t lockmode, int16_t order,
                                   uint32_t minimum, uint32_t maximum) {
  Document *document = nullptr;
  List *list = nullptr;
  if (const char *id = keywordValue(count, words, "OBJECTID")) {
    // One id can't meet a minimum of two or more, so this fails before the object is looked up.
    if (minimum > 1) return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
    Object *object = objectOfId(id);
    if (!object) return failTargets(nullptr, ERR_NOOBJECT, ERRSTR_NOOBJECT);
    document = VLM_ParentDOC(object);
    list = VLM_OBListFromOBHandle(object);
  } else if (const int32_t at = TV_FindArg(count, words, "OBJECTIDLIST"); at > 0 && at + 1 < count) {
    // Ids keep the order in which they were given; `order` applies to the selection alone.
    list = idListTargets(&document, count, words, at, minimum);
  } else {
    document = VLM_GetDocument(count, words);
    if (!document) return nullptr;
    const uint32_t selected = VLM_OBListCount(document->selection);
    // A maximum of 0 sets no upper limit. With minimum 1 and maximum 1, two selected objects are
    // refused, while with maximum 0 they pass.
    if (selected < minimum || (maximum && selected > maximum))
      return failTargets(nullptr, ERR_NOSELECTION, ERRSTR_NOSELECTION);
    list = VLM_CloneSelection(document, order);
  }
  if (!list) return nullptr;
  selectNamedPart(list, count, words);
  // The last step that can fail, so by the time objects are unlocked the targets are settled. A
  // refusal frees the list.
  if (!settleLocks(document, list, lockmode)) return failTargets(list, ERR_OBJECTLOCKED, ERRSTR_OBJECTLOCKED);
  // Written on success only; after a failure the caller's variable is as it was.
  if (documentOut) *documentOut = document;
  return list;
}

namespace {

// Either edge of a capture forgets the answer given inside the last one.
int32_t setLockCapture(int32_t count, char **words, bool capturing) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // A flag and not a count: captures don't nest, and a single end closes however many begins came
  // before.
  document->lockquestions = capturing ? 1 : 0;
  document->lockanswer = kNoAnswer;
  return 1;
}

}  // namespace

// Between this and end_lockcapture a script can run many commands on locked objects and the user
// answers once.
int32_t begin_lockcapture(int32_t count, char **words) { return setLockCapture(count, words, true); }
int32_t end_lockcapture(int32_t count, char **words) { return setLockCapture(count, words, false); }
