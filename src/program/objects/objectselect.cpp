// The commands that change the object selection by a rule (all, none, the
// neighbours of the selected object, a rectangle, a point, a lasso or an
// id) and combine it with the selection, and those that list and read
// objects. None of them makes an undo step: selecting is not a change.
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kRefreshSelection =
    REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshAreaSelection = kRefreshSelection | REFRESH_LAYERPALETTE;

enum class Combination { Replace, Add, Remove, Toggle, And };

// The first combination word found, in this order, decides.
Combination combinationOf(int32_t count, char **words) {
  if (hasKeyword(count, words, "ADD")) return Combination::Add;
  if (hasKeyword(count, words, "REMOVE")) return Combination::Remove;
  if (hasKeyword(count, words, "TOGGLE")) return Combination::Toggle;
  if (hasKeyword(count, words, "AND")) return Combination::And;
  return Combination::Replace;
}

struct OBListOwner {
  List *list;
  explicit OBListOwner(List *owned) : list(owned) {}
  ~OBListOwner() { VLM_FreeOBList(list); }
  OBListOwner(const OBListOwner &) = delete;
  OBListOwner &operator=(const OBListOwner &) = delete;
};

void *containerOr(Document *document, void *page) {
  return document && document->currentcontainer ? static_cast<void *>(document->currentcontainer) : page;
}

void emptySelection(Document *document) {
  if (!document) return;
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
}

// ------------------------------------------------------------- neighbours

// The object in front of the first selected one (behind it, for below);
// past the end of its parent's list the other end is taken. Something is
// selected.
int32_t selectNeighbour(Document *document, bool above, bool add) {
  Object *first = VLM_FirstObject(document->selection, nullptr);
  void *parent = first->node.parent;
  auto *candidate = static_cast<Object *>(above ? TV_NextNode(first) : TV_PrevNode(first));
  if (!candidate) candidate = above ? VLM_GetChildOB(parent) : VLM_GetLastChildOB(parent);
  if (!candidate) return 1;
  return add ? VLM_AddObjectToSelection(candidate) : VLM_SelectObject(candidate);
}

// ------------------------------------------------------------------ lasso

enum LassoElement : uint16_t { kMoveTo = 1, kLineTo = 2, kCurveTo = 3, kClosePath = 6, kCloseCurve = 7 };

struct LassoWord {
  const char *word;
  uint16_t type;
  int32_t points;
};

constexpr LassoWord kLassoWords[] = {{"MOVETO", kMoveTo, 1},       {"LINETO", kLineTo, 1},
                                     {"CURVETO", kCurveTo, 3},     {"CLOSECURVE", kCloseCurve, 2},
                                     {"CLOSEPATH", kClosePath, 0}, {"CLOSELINE", kClosePath, 0}};

const LassoWord *lassoWord(const char *word) {
  for (const LassoWord &known : kLassoWords)
    if (TV_stricmp(word, known.word) == 0) return &known;
  return nullptr;
}

template <typename T>
void append(std::vector<uint8_t> &bytes, T value) {
  const auto *raw = reinterpret_cast<const uint8_t *>(&value);
  bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// The elements that follow LASSO, read while they are whole, as a path
// handle (its byte length, then the elements); every point given widens
// the box. NULL when memory runs out.
MHandle readLasso(int32_t count, char **words, int32_t at, CBBox &box) {
  std::vector<uint8_t> elements;
  VLM_ClearCBBox(&box);
  while (at < count) {
    const LassoWord *element = lassoWord(words[at]);
    if (!element || at + 2 * element->points >= count) break;
    append<uint16_t>(elements, element->type);
    if (element->type != kClosePath) append<uint16_t>(elements, 0);
    for (int32_t point = 0; point < element->points; ++point) {
      const COORD x = VLM_AtoHC(words[at + 1 + 2 * point], nullptr, nullptr);
      const COORD y = VLM_AtoVC(words[at + 2 + 2 * point], nullptr, nullptr);
      append<int32_t>(elements, x);
      append<int32_t>(elements, y);
      VLM_AddCPointCBBox(&box, x, y);
    }
    at += 1 + 2 * element->points;
  }
  const auto length = static_cast<uint32_t>(elements.size());
  MHandle path = TV_MHAlloc(vlmApp, sizeof length + length, 0);
  if (!path) return nullptr;
  auto *data = static_cast<uint8_t *>(TV_MHLock(path));
  std::memcpy(data, &length, sizeof length);
  if (length) std::memcpy(data + sizeof length, elements.data(), length);
  TV_MHUnlock(path);
  return path;
}

// --------------------------------------------------------- area selection

void collect(void *page, void *node, List *candidates, const CBBox &box, MHandle lasso) {
  TVD_Output *output = gd->measuringoutput;
  if (!output || !TVD_BeginTileOutputA(output, nullptr)) return;
  const bool clean = TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) == 0;
  recursive_getselection(page, node, candidates, &box, reinterpret_cast<uintptr_t>(lasso), output);
  TVD_EndTileOutput(output);
  // The candidates are drawn to be hit: a colour tag their paint names and
  // the document lacks is drawn as the default, and is no error of the
  // selection.
  if (clean) SetError(vlmApp, 0, 0, nullptr);
}

// Only the back-most candidate with its first part, or the front-most
// with its last part, is kept.
List *keepOne(List *candidates, bool backmost) {
  auto *entry = static_cast<OBEntry *>(backmost ? TV_FirstNode(candidates) : TV_LastNode(candidates));
  List *kept = VLM_CreateOBList();
  if (!kept || !entry) return kept;
  auto *part = static_cast<OBPart *>(backmost ? TV_FirstNode(entry->parts) : TV_LastNode(entry->parts));
  if (part ? !VLM_AddPartToOBList(kept, entry->object, part) : !VLM_AddObjectToOBList(kept, entry->object)) {
    VLM_FreeOBList(kept);
    return nullptr;
  }
  return kept;
}

enum class Area { None, Collected, Failed };

// The candidates of an area rule into the list. RANGE needs its four
// values, else AT its two; LASSO at least three words.
Area collectArea(int32_t count, char **words, void *page, void *node, List *candidates) {
  CBBox box{};
  MHandle lasso = nullptr;
  if (!rangeOrAt(count, words, box)) {
    if (!hasKeyword(count, words, "LASSO", 3)) return Area::None;
    lasso = readLasso(count, words, TV_FindArg(count, words, "LASSO") + 1, box);
    if (!lasso) return Area::Failed;
  }
  collect(page, node, candidates, box, lasso);
  TV_MHFree(lasso);
  return Area::Collected;
}

// ------------------------------------------------------------ combining

template <typename Visit>
void eachPart(OBEntry *entry, Visit visit) {
  for (void *node = TV_FirstNode(entry ? entry->parts : nullptr); node; node = TV_NextNode(node))
    visit(static_cast<OBPart *>(node));
}

template <typename Visit>
void eachEntry(List *list, Visit visit) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) visit(static_cast<OBEntry *>(node));
}

void addWithParts(OBEntry *candidate) {
  VLM_AddObjectToSelection(candidate->object);
  eachPart(candidate, [&](OBPart *part) { VLM_AddPartToSelection(candidate->object, part); });
}

// What was selected, in its order, with the parts a copy of the list
// would keep. Replacing a selection only walks it once, so a plain array
// serves where a copy of the list would make and index an entry for each
// object.
class FormerSelection {
 public:
  explicit FormerSelection(List *selection) {
    objects_.reserve(VLM_OBListCount(selection));
    eachEntry(selection, [&](OBEntry *entry) {
      const size_t first = parts_.size();
      eachPart(entry, [&](OBPart *part) {
        if (knownPart(*part)) parts_.push_back(*part);
      });
      objects_.push_back({entry->object, first, parts_.size()});
    });
  }

  bool empty() const { return objects_.empty(); }

  template <typename Visit>
  void each(Visit visit) const {
    for (const Former &former : objects_)
      visit(former.object, parts_.data() + former.first, parts_.data() + former.end);
  }

 private:
  struct Former {
    Object *object;
    size_t first, end;  // its parts in parts_
  };
  std::vector<Former> objects_;
  std::vector<OBPart> parts_;
};

// What was selected and is no candidate goes; so do the parts of a
// candidate that it was not found with.
void keepOnlyCandidates(const FormerSelection &former, List *candidates) {
  former.each([&](Object *object, const OBPart *part, const OBPart *end) {
    if (!VLM_FindObjectInOBList(candidates, object)) {
      VLM_RemoveObjectFromSelection(object);
      return;
    }
    for (; part != end; ++part)
      if (!VLM_PartInOBList(candidates, object, part)) VLM_RemovePartFromSelection(object, part);
  });
}

void toggle(List *former, OBEntry *candidate) {
  Object *object = candidate->object;
  if (!VLM_FindObjectInOBList(former, object)) return addWithParts(candidate);
  if (!candidate->parts || !TV_FirstNode(candidate->parts)) {
    VLM_RemoveObjectFromSelection(object);
    return;
  }
  eachPart(candidate, [&](OBPart *part) {
    if (VLM_PartInOBList(former, object, part))
      VLM_RemovePartFromSelection(object, part);
    else
      VLM_AddPartToSelection(object, part);
  });
}

// Candidates are added before the former selection is thinned, so that
// what stays selected is not redrawn. Toggling looks each candidate up in
// the former selection, so it gets an indexed copy; replacing and keeping
// only walk it. false: no memory for the former selection.
bool combine(Document *document, List *candidates, Combination combination) {
  if (combination == Combination::Toggle) {
    OBListOwner former{VLM_CloneOBList(document->selection)};
    if (!former.list) return false;
    VLM_BeginObjectSelection(document);
    if (!VLM_OBListCount(former.list))
      eachEntry(candidates, addWithParts);
    else
      eachEntry(candidates, [&](OBEntry *candidate) { toggle(former.list, candidate); });
    VLM_EndObjectSelection(document);
    return true;
  }
  std::optional<FormerSelection> former;
  if (combination == Combination::Replace || combination == Combination::And) {
    try {
      former.emplace(document->selection);
    } catch (const std::bad_alloc &) {
      return false;
    }
  }
  VLM_BeginObjectSelection(document);
  switch (combination) {
    case Combination::Replace:
      eachEntry(candidates, addWithParts);
      if (!former->empty()) keepOnlyCandidates(*former, candidates);
      break;
    case Combination::Add: eachEntry(candidates, addWithParts); break;
    case Combination::Remove:
      eachEntry(candidates, [](OBEntry *candidate) {
        eachPart(candidate, [&](OBPart *part) { VLM_RemovePartFromSelection(candidate->object, part); });
        VLM_RemoveObjectFromSelection(candidate->object);
      });
      break;
    case Combination::And:
      if (!former->empty()) keepOnlyCandidates(*former, candidates);
      break;
    case Combination::Toggle: break;
  }
  VLM_EndObjectSelection(document);
  return true;
}

// The candidates of an area or id rule, combined with the selection.
int32_t selectCandidates(Document *document, void *page, int32_t count, char **words) {
  OBListOwner candidates{VLM_CreateOBList()};
  if (!candidates.list) return 0;
  const Area area = collectArea(count, words, page, containerOr(document, page), candidates.list);
  if (area == Area::Failed) return 0;
  if (area == Area::Collected) {
    if (hasKeyword(count, words, "BACKMOST") || hasKeyword(count, words, "FRONTMOST")) {
      List *kept = keepOne(candidates.list, hasKeyword(count, words, "BACKMOST"));
      if (!kept) return 0;
      VLM_FreeOBList(candidates.list);
      candidates.list = kept;
    }
  } else if (const char *id = keywordValue(count, words, "OBJECTID")) {
    Object *object = objectOfId(id);
    if (!object) return SetError(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT);
    if (!VLM_AddObjectToOBList(candidates.list, object)) return 0;
  } else {
    return invalidParameter();
  }
  if (!combine(document, candidates.list, combinationOf(count, words))) return 0;
  RefreshFlags |= kRefreshAreaSelection;
  return 1;
}

// ---------------------------------------------------------------- queries

// The objects of the page-level children first, then the node's own from
// back to front; members of containers are not listed.
bool addObjectIds(MacroArray *array, void *node, int32_t &listed) {
  for (void *page = VLM_GetChildPG(node); page; page = TV_NextNode(page))
    if (!addObjectIds(array, page, listed)) return false;
  for (Object *object = VLM_GetChildOB(node); object; object = static_cast<Object *>(TV_NextNode(object))) {
    if (!TV_AddMacroArrayInt(array, nullptr, static_cast<int32_t>(object->id))) return false;
    ++listed;
  }
  return true;
}

using GetCommand = int32_t (*)(int32_t, char **);

struct KindGetCommand {
  int16_t kind;
  GetCommand handler;
};

constexpr KindGetCommand kGetCommands[] = {
    {KIND_DRAWING, get_drawing}, {KIND_GROUP, get_group},     {KIND_COMPOUND, get_compound},
    {KIND_BOX, get_box},         {KIND_LINE, get_line},       {KIND_ELLIPSE, get_ellipse},
    {KIND_GRID, get_grid},       {KIND_POLYGON, get_polygon}, {KIND_PATH, get_path},
    {KIND_COLUMN, get_column},   {KIND_PICTURE, get_picture}, {KIND_EPS, get_eps},
    {KIND_TEXTOBJ, get_textobj}, {KIND_TABLE, Cget_table},
};

GetCommand getCommandOf(int16_t kind) {
  for (const KindGetCommand &row : kGetCommands)
    if (row.kind == kind) return row.handler;
  return nullptr;
}

using BoxOfList = int32_t (*)(List *, CBBox *);

bool setBoxArray(const char *name, List *targets, BoxOfList boxOf) {
  CBBox box;
  boxOf(targets, &box);
  return setArray(name, [&](MacroArray *array) {
    return VLM_AddMacroArrayHCOORD(array, "LEFT", box.left) && VLM_AddMacroArrayVCOORD(array, "TOP", box.top) &&
           VLM_AddMacroArrayHCOORD(array, "RIGHT", box.right) && VLM_AddMacroArrayVCOORD(array, "BOTTOM", box.bottom);
  });
}

bool setIdArray(const char *name, List *targets) {
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  bool set = array != nullptr;
  eachEntry(targets, [&](OBEntry *entry) {
    set = set && TV_AddMacroArrayInt(array, nullptr, static_cast<int32_t>(entry->object->id));
  });
  set = set && TV_SetMacroVarArray(vlmApp, name, array);
  TV_FreeMacroArray(array);
  return set;
}

}  // namespace

// SelectObject [page keywords] ALL | NONE | ABOVE | BELOW | RANGE x1 y1 x2 y2
// | AT x y | LASSO elements | OBJECTID id, [ADD | REMOVE | TOGGLE | AND],
// [BACKMOST | FRONTMOST].
int32_t select_object(int32_t count, char **words) {
  void *found = VLM_GetPage(count, words);
  void *page = found ? VLM_TopParentPG(found) : nullptr;
  if (!page) {
    emptySelection(CurDocument);
    RefreshFlags |= kRefreshSelection;
    return 1;
  }
  Document *document = VLM_ParentDOC(page);
  if (!document) return invalidParameter();
  const BusyPointer busy;
  int32_t answer = 1;
  if (hasKeyword(count, words, "ALL")) {
    VLM_SelectAllObjects(page, containerOr(document, page));
  } else if (hasKeyword(count, words, "NONE")) {
    emptySelection(document);
  } else if (hasKeyword(count, words, "ABOVE") || hasKeyword(count, words, "BELOW")) {
    if (!VLM_FirstObject(document->selection, nullptr)) return 1;
    answer = selectNeighbour(document, hasKeyword(count, words, "ABOVE"), hasKeyword(count, words, "ADD"));
  } else {
    return selectCandidates(document, page, count, words);
  }
  RefreshFlags |= kRefreshSelection;
  return answer;
}

// GetObjects var [page keywords]: the ids of the page's objects (of the
// current container, when one is open), its pages' first.
int32_t get_objects(int32_t count, char **words) {
  bool named = true;
  void *found = count >= 2 ? queriedPage(count, words, named) : nullptr;
  if (!named) return 0;
  void *page = found ? VLM_TopParentPG(found) : nullptr;
  if (!page) return TV_SetCmdResultInt(vlmApp, 0);
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  int32_t listed = 0;
  const bool set = array && addObjectIds(array, containerOr(VLM_ParentDOC(page), page), listed) &&
                   TV_SetMacroVarArray(vlmApp, words[1], array);
  TV_FreeMacroArray(array);
  return set ? TV_SetCmdResultInt(vlmApp, listed) : 0;
}

// GetObject [target keywords] and the words of the Get command of the
// target's kind, which answers.
int32_t get_object(int32_t count, char **words) {
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 1, 1);
  if (!targets) return 0;
  // A list of ids is held to one object here: the selection's count alone
  // is held by the target search.
  Object *object = VLM_OBListCount(targets) == 1 ? VLM_FirstObject(targets, nullptr) : nullptr;
  VLM_FreeOBList(targets);
  if (!object) return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  if (GetCommand handler = getCommandOf(object->kind)) return handler(count, words);
  Object *answered = VLM_GetObject(count, words);
  return answered ? TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(answered->id)) : 0;
}

// GetSelectedObjects [target keywords] [IDLIST var] [BOUNDINGBOX var]
// [DIMENSIONS var]: the number of targets.
int32_t get_selectedobjects(int32_t count, char **words) {
  OBListOwner targets{VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 0, 0)};
  if (!targets.list) return 0;
  if (const char *name = keywordValue(count, words, "IDLIST"))
    if (!setIdArray(name, targets.list)) return 0;
  if (const char *name = keywordValue(count, words, "BOUNDINGBOX"))
    if (!setBoxArray(name, targets.list, VLM_OBListDisplayBBox)) return 0;
  if (const char *name = keywordValue(count, words, "DIMENSIONS"))
    if (!setBoxArray(name, targets.list, VLM_OBListCoordBBox)) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(VLM_OBListCount(targets.list)));
}
