// The object entries of the host function table: what filters and
// extension plug-ins may do with objects. Each entry is a thin call of the
// object operations with fixed arguments; while an extension's command
// runs, the entries that change objects record the change into its undo
// step, since the plug-in keeps no undo of its own.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/hostentry.h"
#include "text/text.h"
#include "windows/windows.h"

using talvenor::vlm::invalidParameter;
using talvenor::vlm::kindObjectSize;
using talvenor::vlm::objectOfNode;
using talvenor::vlm::pluginKind;
using talvenor::vlm::wrapAngle;

namespace {

constexpr uint32_t kWrapShapeBits = 4;  // the shift of the two shape bits
constexpr uint32_t kWrapModes = 6;      // modes 0 to 5
constexpr uint32_t kWrapShapes = 3;     // shape, bounding box, fence

int16_t boolean(bool on) { return on ? 1 : 0; }

template <typename T>
void put(uintptr_t where, T value) {
  if (where) std::memcpy(reinterpret_cast<void *>(where), &value, sizeof value);
}

// Arrays go by their bytes: handed to put they would go as pointers.
template <typename T, size_t N>
void putArray(uintptr_t where, const T (&values)[N]) {
  if (where) std::memcpy(reinterpret_cast<void *>(where), values, sizeof values);
}

template <typename T>
T take(uintptr_t where) {
  T value{};
  if (where) std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}

void setFlag(Object *object, uint32_t flag, bool on) {
  if (on)
    object->flags |= flag;
  else
    object->flags &= ~flag;
}

// The sums in 64 bits: a box reaching the coordinate range's ends has a
// centre inside it all the same.
void centreOnCoordBox(Object *object) {
  object->centerx = static_cast<COORD>((int64_t{object->coordbox.left} + object->coordbox.right) >> 1);
  object->centery = static_cast<COORD>((int64_t{object->coordbox.top} + object->coordbox.bottom) >> 1);
}

// Boxes of an object whose bounds went stale, against its parent's page.
void boundIfStale(Object *object) {
  if (!(object->flags & OBFLAG_STALEBOUNDS)) return;
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  object->flags &= ~OBFLAG_STALEBOUNDS;
}

// The column record of OBJATTR_FrameColumns.
struct FrameColumns {
  int16_t count;
  COORD gutter;
};

constexpr int32_t kMostColumns = 10000;

// A text frame's container; NULL, with error 1008 left set, for any other
// object.
Container *frameContainer(Object *object) {
  Container *container = nullptr;
  return VLM_FindArticle2(object, nullptr, &container) ? container : nullptr;
}

// Frame tags change what composition lays out: the frame recomputes its
// shape and lines.
void frameSettingsChanged(Container *container) {
  talvenor::vlm::containerStale(container, CONTAINER_SHAPE | CONTAINER_LINES);
  if (container->frame) VLM_DamageObject(container->frame);
}

// The frame tags set a text frame's columns, gutter, insets and custom
// widths; on other objects they change nothing. A record that cannot be
// stored fails the call, as a refused tag.
bool setFrameTag(Object *object, uint32_t tag, uintptr_t data) {
  Container *container = data ? frameContainer(object) : nullptr;
  if (!container) return true;
  switch (tag) {
    case OBJATTR_FrameInsets: {
      // No insets are insets of 0: a frame without any keeps no entry.
      const auto insets = take<ColumnMargins>(data);
      if (insets.left == 0 && insets.top == 0 && insets.right == 0 && insets.bottom == 0)
        removeColumnSetting(container, COLUMNSET_MARGINS);
      else if (!talvenor::vlm::setColumnSetting(container, COLUMNSET_MARGINS, &insets, sizeof insets))
        return false;
      break;
    }
    case OBJATTR_FrameColumns: {
      const auto columns = take<FrameColumns>(data);
      container->columns = static_cast<uint16_t>(std::clamp<int32_t>(columns.count, 1, kMostColumns));
      container->gutter = columns.gutter;
      break;
    }
    case OBJATTR_FrameColumnList: {
      const auto count = take<int16_t>(data);
      if (count <= 0) {
        removeColumnSetting(container, COLUMNSET_WIDTHS);
        break;
      }
      const uint32_t size = sizeof(ColumnWidths) + static_cast<uint32_t>(count) * sizeof(ColumnWidth);
      if (!talvenor::vlm::setColumnSetting(container, COLUMNSET_WIDTHS, reinterpret_cast<const void *>(data), size))
        return false;
      container->columns = static_cast<uint16_t>(count);
      break;
    }
    default: return true;
  }
  frameSettingsChanged(container);
  return true;
}

// The frame tags' answers; nothing is written for other objects, nor for
// insets the frame has none of.
void getFrameTag(Object *object, uint32_t tag, uintptr_t where) {
  const Container *container = where ? frameContainer(object) : nullptr;
  if (!container) return;
  if (tag == OBJATTR_FrameInsets) {
    if (const void *margins = talvenor::vlm::columnSetting(container, COLUMNSET_MARGINS))
      put(where, *static_cast<const ColumnMargins *>(margins));
  } else if (tag == OBJATTR_FrameColumns) {
    put(where, FrameColumns{static_cast<int16_t>(container->columns), container->gutter});
  } else if (tag == OBJATTR_FrameColumnList) {
    const auto *widths = static_cast<const ColumnWidths *>(talvenor::vlm::columnSetting(container, COLUMNSET_WIDTHS));
    const uint16_t count = widths ? widths->count : 0;
    const uint32_t size = sizeof(ColumnWidths) + count * sizeof(ColumnWidth);
    auto handle = reinterpret_cast<MHandle>(where);
    if (!TV_MHRealloc(handle, size)) return;
    if (widths)
      std::memcpy(handle->data, widths, size);
    else
      std::memset(handle->data, 0, size);
  }
}

bool setArticleTag(Object *object, uint32_t tag, uintptr_t data) {
  switch (tag) {
    case OBJATTR_FrameInsets:
    case OBJATTR_FrameColumns:
    case OBJATTR_FrameColumnList: return setFrameTag(object, tag, data);
    case OBJATTR_Article: return VLM_AddContainer(reinterpret_cast<Article *>(data), object, nullptr, nullptr) != 0;
    case OBJATTR_FrameNumber: return VLM_SetContainerNumber(object, static_cast<int32_t>(data)) != 0;
    case OBJATTR_ArticleNumber: {
      Article *article = VLM_FindArticleNumber(object, static_cast<int32_t>(data));
      return !article || VLM_AddContainer(article, object, nullptr, nullptr) != 0;
    }
    default: return true;
  }
}

// One tag of the header; false when an article tag fails.
bool setHeaderTag(Object *object, uint32_t tag, uintptr_t data) {
  switch (tag) {
    case OBJATTR_Kind: object->kind = static_cast<int16_t>(data); break;
    case OBJATTR_DisplayBBox:
      if (data) object->displaybox = take<CBBox>(data);
      object->flags &= ~OBFLAG_STALEBOUNDS;
      break;
    case OBJATTR_CoordBox:
      if (object->kind != KIND_EXTENSION || !data) break;
      object->coordbox = take<CBBox>(data);
      if (!(object->flags & OBFLAG_FIXEDCENTER)) centreOnCoordBox(object);
      break;
    case OBJATTR_Locked: setFlag(object, OBFLAG_LOCKED, data != 0); break;
    case OBJATTR_Constrain: setFlag(object, OBFLAG_CONSTRAINED, data != 0); break;
    case OBJATTR_NoPrint: setFlag(object, OBFLAG_NOPRINT, data != 0); break;
    case OBJATTR_Filled:
      if (object->kind != KIND_EXTENSION) setFlag(object, OBFLAG_FILLED, data != 0);
      break;
    case OBJATTR_Stroked:
      if (object->kind != KIND_EXTENSION) setFlag(object, OBFLAG_STROKED, data != 0);
      break;
    case OBJATTR_Angles:
      if (!data) break;
      object->angle1 = wrapAngle(take<int32_t>(data));
      object->angle2 = wrapAngle(take<int32_t>(data + sizeof(int32_t)));
      break;
    case OBJATTR_FixedCentre:
      setFlag(object, OBFLAG_FIXEDCENTER, data != 0);
      if (!data) centreOnCoordBox(object);
      break;
    case OBJATTR_Centre:
      if (!data) break;
      object->centerx = take<COORD>(data);
      object->centery = take<COORD>(data + sizeof(COORD));
      break;
    case OBJATTR_WrapShape:
      if (data < kWrapShapes)
        object->flags = (object->flags & ~OBFLAG_WRAPSHAPE) | (static_cast<uint32_t>(data) << kWrapShapeBits);
      break;
    case OBJATTR_WrapMode:
      if (data < kWrapModes) object->flags = (object->flags & ~OBFLAG_WRAPMODE) | static_cast<uint32_t>(data);
      break;
    case OBJATTR_TextFrame: setFlag(object, OBFLAG_TEXTFRAME, data != 0); break;
    case OBJATTR_Standoffs:
      if (!data) break;
      object->standoffx = take<COORD>(data);
      object->standoffy = take<COORD>(data + sizeof(COORD));
      break;
    case OBJATTR_AnchorX: setFlag(object, OBFLAG_PASTEBOARDH, data != 0); break;
    case OBJATTR_AnchorY: setFlag(object, OBFLAG_PASTEBOARDV, data != 0); break;
    case OBJATTR_Attachment:
      object->attachment = data;
      if (data) object->flags |= OBFLAG_ATTACHED;
      break;
    default: return setArticleTag(object, tag, data);
  }
  return true;
}

// The answer of one tag; tags of other readers are passed over.
void getHeaderTag(Object *object, uint32_t tag, uintptr_t where) {
  switch (tag) {
    case OBJATTR_Kind: put<int16_t>(where, object->kind); break;
    case OBJATTR_DisplayBBox:
      boundIfStale(object);
      put(where, object->displaybox);
      break;
    case OBJATTR_CoordBox:
      if (object->kind == KIND_EXTENSION) put(where, object->coordbox);
      break;
    case OBJATTR_Locked: put(where, boolean(object->flags & OBFLAG_LOCKED)); break;
    case OBJATTR_Constrain: put(where, boolean(object->flags & OBFLAG_CONSTRAINED)); break;
    case OBJATTR_NoPrint: put(where, boolean(object->flags & OBFLAG_NOPRINT)); break;
    case OBJATTR_Filled:
      if (object->kind != KIND_EXTENSION) put(where, boolean(object->flags & OBFLAG_FILLED));
      break;
    case OBJATTR_Stroked:
      if (object->kind != KIND_EXTENSION) put(where, boolean(object->flags & OBFLAG_STROKED));
      break;
    case OBJATTR_Angles: {
      const int32_t angles[2] = {object->angle1, object->angle2};
      putArray(where, angles);
      break;
    }
    case OBJATTR_FixedCentre: put(where, boolean(object->flags & OBFLAG_FIXEDCENTER)); break;
    case OBJATTR_Centre: {
      const COORD centre[2] = {object->centerx, object->centery};
      putArray(where, centre);
      break;
    }
    case OBJATTR_WrapShape: {
      const uint32_t shape = (object->flags & OBFLAG_WRAPSHAPE) >> kWrapShapeBits;
      if (shape < kWrapShapes) put(where, static_cast<int16_t>(shape));
      break;
    }
    case OBJATTR_WrapMode: {
      const uint32_t mode = object->flags & OBFLAG_WRAPMODE;
      if (mode < kWrapModes) put(where, static_cast<int16_t>(mode));
      break;
    }
    case OBJATTR_TextFrame: put(where, boolean(object->flags & OBFLAG_TEXTFRAME)); break;
    case OBJATTR_Standoffs: {
      const COORD standoffs[4] = {object->standoffx, object->standoffy, object->standoffx, object->standoffy};
      putArray(where, standoffs);
      break;
    }
    case OBJATTR_AnchorX: put(where, boolean(object->flags & OBFLAG_PASTEBOARDH)); break;
    case OBJATTR_AnchorY: put(where, boolean(object->flags & OBFLAG_PASTEBOARDV)); break;
    case OBJATTR_Attachment: put<Object *>(where, (object->flags & OBFLAG_ATTACHED) ? object : nullptr); break;
    case OBJATTR_Id: put<uint32_t>(where, object->id); break;
    case OBJATTR_HUnits: put<int16_t>(where, static_cast<int16_t>(gd->hunit)); break;
    case OBJATTR_VUnits: put<int16_t>(where, static_cast<int16_t>(gd->vunit)); break;
    case OBJATTR_RUnits: put<int16_t>(where, static_cast<int16_t>(gd->runit)); break;
    case OBJATTR_TUnits: put<int16_t>(where, static_cast<int16_t>(gd->tunit)); break;
    case OBJATTR_Article:
    case OBJATTR_FrameNumber:
    case OBJATTR_ArticleNumber: {
      Article *article = nullptr;
      int32_t position = 0;
      if (!VLM_FindArticle(object, &article, &position)) break;
      if (tag == OBJATTR_Article) put(where, article);
      if (tag == OBJATTR_FrameNumber) put(where, position);
      if (tag == OBJATTR_ArticleNumber) put(where, article->number);
      break;
    }
    case OBJATTR_FrameInsets:
    case OBJATTR_FrameColumns:
    case OBJATTR_FrameColumnList: getFrameTag(object, tag, where); break;
    default: break;
  }
}

// The extension data tags go in pairs: the id names what the data reads
// or writes, and a read replaces the id by the next one.
struct XDataCursor {
  uintptr_t idplace = 0;
  uint32_t id = 0;
};

int32_t buildOutline(void *node, MHandle path, uint32_t *length, int16_t mode) {
  Object *object = objectOfNode(node);
  TVD_Output *output = gd ? gd->measuringoutput : nullptr;
  if (length) *length = 0;
  if (!object || !path || !output || !TVD_BeginTileOutput(output, TAG_END)) return 0;
  TVD_Newpath(output);
  int32_t done = 0;
  if (VLM_ObjectEvent(object, OBJEVENT_TOPATH, OBJTAG_Output, output, OBJTAG_Mode, mode, TAG_END)) {
    const auto *data = reinterpret_cast<const uint8_t *>(TVD_GetOutputAttrTag(output, OUTATTR_PathData));
    const auto bytes = static_cast<uint32_t>(TVD_GetOutputAttrTag(output, OUTATTR_PathLength));
    if (TV_MHRealloc(path, bytes)) {
      if (bytes && data) std::memcpy(TV_MHLock(path), data, bytes);
      TV_MHUnlock(path);
      if (length) *length = bytes;
      done = 1;
    }
  }
  TVD_EndTileOutput(output);
  return done;
}

// ------------------------------------------------- an extension's undo

// The recording of one extension command: its step, the objects it has
// already recorded (or made), and the state records it wrote.
struct HostRecording {
  UndoCapture *capture = nullptr;
  std::unordered_set<Object *> seen;
  std::vector<void *> states;
};

std::vector<HostRecording> &recordings() {
  static std::vector<HostRecording> stack;
  return stack;
}

HostRecording *recording() {
  auto &stack = recordings();
  return stack.empty() || !stack.back().capture ? nullptr : &stack.back();
}

// Undoing runs the kinds' own load and lock entries on the objects it
// restores: nothing of that is a change of the command still running.
class PausedRecording {
 public:
  PausedRecording() { recordings().push_back({}); }
  ~PausedRecording() { recordings().pop_back(); }
  PausedRecording(const PausedRecording &) = delete;
  PausedRecording &operator=(const PausedRecording &) = delete;
};

// What the header keeps that a plug-in may set through its entries; the
// other flags (a text frame's, an attachment's, a layer's) belong to
// operations that record themselves.
constexpr uint32_t kEntryFlags = OBFLAG_WRAPMODE | OBFLAG_WRAPSHAPE | OBFLAG_FILLED | OBFLAG_STROKED | OBFLAG_NOPRINT |
                                 OBFLAG_FIXEDCENTER | OBFLAG_LOCKED | OBFLAG_CONSTRAINED | OBFLAG_PASTEBOARDH |
                                 OBFLAG_PASTEBOARDV | OBFLAG_STALEBOUNDS;

struct HeaderState {
  uint32_t flags;
  CBBox coordbox, displaybox;
  COORD centerx, centery;
  int32_t angle1, angle2;
  COORD standoffx, standoffy;
};

bool sameBox(const CBBox &a, const CBBox &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool sameHeader(const HeaderState &a, const HeaderState &b) {
  return a.flags == b.flags && sameBox(a.coordbox, b.coordbox) && sameBox(a.displaybox, b.displaybox) &&
         a.centerx == b.centerx && a.centery == b.centery && a.angle1 == b.angle1 && a.angle2 == b.angle2 &&
         a.standoffx == b.standoffx && a.standoffy == b.standoffy;
}

HeaderState headerOf(const Object &object) {
  return {object.flags & kEntryFlags,
          object.coordbox,
          object.displaybox,
          object.centerx,
          object.centery,
          object.angle1,
          object.angle2,
          object.standoffx,
          object.standoffy};
}

void putHeader(Object &object, const HeaderState &header) {
  object.flags = (object.flags & ~kEntryFlags) | header.flags;
  object.coordbox = header.coordbox;
  object.displaybox = header.displaybox;
  object.centerx = header.centerx, object.centery = header.centery;
  object.angle1 = header.angle1, object.angle2 = header.angle2;
  object.standoffx = header.standoffx, object.standoffy = header.standoffy;
}

// An object's state: the header, and for a plug-in's kind its data in the
// stored form the kind writes (pointers the data holds are the kind's own,
// so bytes copied as they are would be freed twice).
struct StateRecord {
  Object *object;
  HeaderState header;
  MHandle stored;  // NULL: the kind keeps no data of a plug-in's
  uint32_t size;
};

int32_t undo_hoststate(void *data, int32_t mode, UndoCapture *redo);

MHandle storedForm(Object *object, uint32_t &size) {
  size = 0;
  const uint32_t whole = kindObjectSize(object->kind);
  if (!pluginKind(object->kind) || whole <= sizeof(Object)) return nullptr;
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  if (!out) return nullptr;
  if (!VLM_ObjectEvent(object, OBJEVENT_SAVE, OBJTAG_Data, out, OBJTAG_Size, &size, TAG_END)) {
    TV_MHFree(out);
    size = 0;
    return nullptr;
  }
  return out;
}

void *recordState(Object *object, UndoCapture *capture) {
  if (!capture) return nullptr;
  StateRecord payload{object, headerOf(*object), nullptr, 0};
  payload.stored = storedForm(object, payload.size);
  auto *record = static_cast<StateRecord *>(VLM_AddToUndoCapture(capture, undo_hoststate, sizeof(StateRecord)));
  if (!record) {
    TV_MHFree(payload.stored);
    return nullptr;
  }
  *record = payload;
  return record;
}

// The kind reads the stored form into an object of its own, whose data then
// changes places with the live object's: the object keeps its identity and
// the old data is freed by the kind, as a deleted object's is.
void putStoredForm(Object *object, const StateRecord &record) {
  if (!record.stored) return;
  const uint32_t whole = kindObjectSize(object->kind);
  if (whole <= sizeof(Object)) return;
  Object *scratch = VLM_CreateObject(whole, nullptr);
  if (!scratch) return;
  scratch->kind = object->kind;
  if (VLM_ObjectEvent(scratch, OBJEVENT_LOAD, OBJTAG_Data, record.stored->data, OBJTAG_Size, record.size, TAG_END)) {
    std::vector<uint8_t> held(whole - sizeof(Object));
    auto *live = reinterpret_cast<uint8_t *>(object + 1);
    auto *read = reinterpret_cast<uint8_t *>(scratch + 1);
    std::memcpy(held.data(), live, held.size());
    std::memcpy(live, read, held.size());
    std::memcpy(read, held.data(), held.size());
  }
  VLM_ObjectEvent(scratch, OBJEVENT_DELETE, TAG_END);
}

// A redo record that cannot be made does not stop the undo.
int32_t undo_hoststate(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<StateRecord *>(data);
  if (mode != UNDO_TAKEBACK) {
    TV_MHFree(record.stored);
    record.stored = nullptr;
    return 1;
  }
  PausedRecording paused;
  Object *object = record.object;
  recordState(object, redo);
  const bool shown = object->node.parent != nullptr;
  if (shown) VLM_DamageObject(object);
  putHeader(*object, record.header);
  putStoredForm(object, record);
  // Taken back, the record is freed without a release.
  TV_MHFree(record.stored);
  record.stored = nullptr;
  VLM_ObjectChanged(object);
  if (shown) {
    VLM_DamageObject(object);
    VLM_DamageContainers(object, 1);
  }
  return 1;
}

// Before an entry changes an object of the step's document the first time.
void noteChange(Object *object) {
  HostRecording *step = recording();
  if (!step || !object || step->seen.count(object)) return;
  if (VLM_ParentDOC(object) != step->capture->document) return;
  step->seen.insert(object);
  if (void *record = recordState(object, step->capture)) step->states.push_back(record);
}

// The capture an object linked into `parent` is recorded in: the step's,
// when the parent is of its document.
UndoCapture *linkCapture(void *parent) {
  HostRecording *step = recording();
  if (!step || !parent) return nullptr;
  Document *document = VLM_ParentDOC(static_cast<Object *>(parent));
  return document == step->capture->document ? step->capture : nullptr;
}

bool sameState(const StateRecord &record) {
  if (!sameHeader(headerOf(*record.object), record.header)) return false;
  uint32_t size = 0;
  MHandle now = storedForm(record.object, size);
  const bool same = (now == nullptr) == (record.stored == nullptr) && size == record.size &&
                    (!now || std::memcmp(now->data, record.stored->data, size) == 0);
  TV_MHFree(now);
  return same;
}

// ------------------------------------------------------------ the entries

int32_t Mbuild_objectfillpath(void *object, MHandle path, uint32_t *length) {
  return buildOutline(object, path, length, 1);
}

int32_t Mbuild_objectstrokepath(void *object, MHandle path, uint32_t *length) {
  return buildOutline(object, path, length, 2);
}

uintptr_t Mload_objectdata(Object *object, void *data, uint32_t size) {
  return VLM_ObjectEvent(object, OBJEVENT_LOAD, OBJTAG_Data, data, OBJTAG_Size, size, TAG_END);
}

// The kind writes its data into `output` and the byte count through `size`:
// the filters pass where the count goes, which a 32-bit value would cut.
uintptr_t Msave_objectdata(void *object, void *output, uint32_t *size) {
  return VLM_ObjectEvent(objectOfNode(object), OBJEVENT_SAVE, OBJTAG_Data, output, OBJTAG_Size, size, TAG_END);
}

Object *Mload_object(void *parent, int16_t kind) {
  const uint32_t size = kindObjectSize(kind);
  if (size < sizeof(Object)) return nullptr;
  Object *object = VLM_NewObject(parent, size, 1, nullptr);
  if (object) object->kind = kind;
  return object;
}

WindowHandle *Mget_parentwh(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return nullptr;
  if (CurDWindow && CurDWindow->document == document) return CurDWindow->window;
  auto *first = static_cast<DWindow *>(TV_FirstNode(document->windows));
  return first ? first->window : nullptr;
}

void *Mget_pagecv(int32_t count, char **words) { return VLM_GetObjectParent(count, words); }

Object *Mcreate_object(int16_t kind, uint32_t privatesize, const TagItem *tags) {
  if (privatesize > UINT32_MAX - sizeof(Object)) return nullptr;
  Object *object = VLM_CreateObject(static_cast<uint32_t>(sizeof(Object)) + privatesize, nullptr);
  if (!object) return nullptr;
  object->kind = kind;
  object->flags = OBFLAG_STALEBOUNDS;
  Mset_objectattr(object, tags);
  return object;
}

int32_t addObject(void *parent, Object *object, bool infront) {
  List *list = nullptr;
  VLM_GetOBLink(parent, &list);
  if (!list || !object) return invalidParameter();
  // An object the command made is recorded as made when it joins the
  // document; one it moves from elsewhere is recorded as moved.
  UndoCapture *capture = linkCapture(parent);
  if (capture && !object->node.parent) {
    if (!captureundo_createobject(object, capture)) return 0;
    recording()->seen.insert(object);
  }
  if (!(infront ? VLM_AddOBTail(parent, object, capture) : VLM_AddOBHead(parent, object, capture))) return 0;
  boundIfStale(object);
  return 1;
}

int32_t Madd_objectinfront(void *parent, Object *object) { return addObject(parent, object, true); }

int32_t Madd_objectinback(void *parent, Object *object) { return addObject(parent, object, false); }

void *Mlock_object(Object *object) {
  if (!object) return nullptr;
  noteChange(object);
  return object + 1;
}

int32_t Munlock_object() { return 1; }

Object *Mduplicate_object(void *parent, Object *object, uint32_t privatesize) {
  if (privatesize > UINT32_MAX - sizeof(Object)) return nullptr;
  UndoCapture *capture = linkCapture(parent);
  Object *copy = duplicateOBJECT(parent, object, static_cast<uint32_t>(sizeof(Object)) + privatesize, 1, capture);
  if (copy && capture) recording()->seen.insert(copy);
  return copy;
}

int32_t Mdelete_object(Object *object) {
  if (!object) return 0;
  Document *document = VLM_ParentDOC(object);
  // Kept by the step, the object keeps its kind data until the step is
  // released, so its state needs no record of its own.
  UndoCapture *capture = linkCapture(object->node.parent);
  if (!VLM_RemoveObject(object, capture)) return 0;
  if (!VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END)) return 0;
  VLM_ClearTextSelection(document);
  VLM_UpdatePageRange(document, nullptr);
  return 1;
}

OBEntry *Madd_objecttolist(List *list, Object *object) { return VLM_AddObjectToOBList(list, object); }

}  // namespace

// The common tags are also where the tag functions of kinds send the
// tags they do not know.
int32_t Mset_objectattr(Object *object, const TagItem *tags) {
  if (!object) return 0;
  noteChange(object);
  XDataCursor xdata;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (item->ti_Tag == OBJATTR_XDataID) {
      xdata.id = static_cast<uint32_t>(item->ti_Data);
    } else if (item->ti_Tag == OBJATTR_XData) {
      VLM_SetXData(&object->xdata, xdata.id, reinterpret_cast<MHandle>(item->ti_Data));
    } else if (!setHeaderTag(object, item->ti_Tag, item->ti_Data)) {
      return 0;
    }
  }
  return 1;
}

int32_t Mget_objectattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!object) return 0;
  XDataCursor xdata;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (item->ti_Tag == OBJATTR_XDataID) {
      xdata.idplace = item->ti_Data;
      xdata.id = take<uint32_t>(item->ti_Data);
      put(xdata.idplace, VLM_GetXData(object->xdata, xdata.id, nullptr));
    } else if (item->ti_Tag == OBJATTR_XData) {
      VLM_GetXData(object->xdata, xdata.id, reinterpret_cast<MHandle>(item->ti_Data));
    } else {
      getHeaderTag(object, item->ti_Tag, item->ti_Data);
    }
  }
  return 1;
}

namespace {

int32_t Mselect_object(Object *object) { return VLM_SelectObject(object); }

int32_t Mdamage_object(Object *object) {
  if (!object) return 0;
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  VLM_DamageContainers(object, 1);
  VLM_UpdatePageRange(VLM_ParentDOC(object), nullptr);
  RefreshFlags |= REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE | REFRESH_FILLSTROKE;
  return 1;
}

Object *Mget_objectcv(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 1);
  if (!targets) return nullptr;
  OBEntry *entry = nullptr;
  Object *object = VLM_FirstObject(targets, &entry);
  VLM_FreeOBList(targets);
  return object;
}

TM2D *Mcreate_objecttm2d(Object *object) { return VLM_CreateObjectTM2D(object); }

TM2D *Mcreate_parentobjecttm2d(Object *object) { return VLM_CreateObjectParentTM2D(object); }

// A plug-in's drag keeps its object across events while commands may run
// between them: it asks here, by the id it read at the press, whether the
// object is still in a document. No error is set, no lock question asked.
Object *Mlive_object(uint32_t id) { return id ? talvenor::vlm::objectOfId(std::to_string(id).c_str()) : nullptr; }

}  // namespace

void talvenor::vlm::beginHostRecording(UndoCapture *capture) { recordings().push_back({capture, {}, {}}); }

void talvenor::vlm::endHostRecording() {
  auto &stack = recordings();
  if (stack.empty()) return;
  HostRecording ended = std::move(stack.back());
  stack.pop_back();
  PausedRecording paused;
  for (void *record : ended.states) {
    if (!sameState(*static_cast<StateRecord *>(record))) continue;
    TV_RemoveNode(record);
    undo_hoststate(record, UNDO_RELEASE, nullptr);
    TV_FreeNode(record);
  }
}

Object *talvenor::vlm::objectOfNode(void *node) {
  if (!node) return nullptr;
  if (static_cast<TreeNode *>(node)->nodetype != VLMHOST_OBJECTREF) return static_cast<Object *>(node);
  return static_cast<ObjectRef *>(node)->object;
}

const ModuleFunction objectmodfunctbl[] = {
    {VLMHOST_BuildObjectFillPath, hostEntry<Mbuild_objectfillpath>()},
    {VLMHOST_BuildObjectStrokePath, hostEntry<Mbuild_objectstrokepath>()},
    {VLMHOST_NewGroup, hostEntry<Mnew_group>()},
    {VLMHOST_NewCompound, hostEntry<Mnew_compound>()},
    {VLMHOST_NewBox, hostEntry<Mnew_box>()},
    {VLMHOST_NewTable, hostEntry<Mnew_table>()},
    {VLMHOST_NewCell, hostEntry<Mnew_cell>()},
    {VLMHOST_NewColumn, hostEntry<Mnew_column>()},
    {VLMHOST_LoadObjectData, hostEntry<Mload_objectdata>()},
    {VLMHOST_SaveObjectData, hostEntry<Msave_objectdata>()},
    {VLMHOST_LoadObject, hostEntry<Mload_object>()},
    {VLMHOST_GetParentWH, hostEntry<Mget_parentwh>()},
    {VLMHOST_GetPageCV, hostEntry<Mget_pagecv>()},
    {VLMHOST_CreateObject, hostEntry<Mcreate_object>()},
    {VLMHOST_AddObjectInFront, hostEntry<Madd_objectinfront>()},
    {VLMHOST_AddObjectInBack, hostEntry<Madd_objectinback>()},
    {VLMHOST_LockObject, hostEntry<Mlock_object>()},
    {VLMHOST_UnlockObject, hostEntry<Munlock_object>()},
    {VLMHOST_DuplicateObject, hostEntry<Mduplicate_object>()},
    {VLMHOST_DeleteObject, hostEntry<Mdelete_object>()},
    {VLMHOST_AddObjectToList, hostEntry<Madd_objecttolist>()},
    {VLMHOST_SetObjectAttr, hostEntry<Mset_objectattr>()},
    {VLMHOST_GetObjectAttr, hostEntry<Mget_objectattr>()},
    {VLMHOST_SelectObject, hostEntry<Mselect_object>()},
    {VLMHOST_DamageObject, hostEntry<Mdamage_object>()},
    {VLMHOST_GetObjectCV, hostEntry<Mget_objectcv>()},
    {VLMHOST_CreateObjectTM2D, hostEntry<Mcreate_objecttm2d>()},
    {VLMHOST_CreateParentObjectTM2D, hostEntry<Mcreate_parentobjecttm2d>()},
    {VLMHOST_LiveObject, hostEntry<Mlive_object>()},
    {VLMHOST_NewDrawingAlias, hostEntry<Mnew_drawing>()},
    {VLMHOST_NewDrawing, hostEntry<Mnew_drawing>()},
    {VLMHOST_NewLine, hostEntry<Mnew_line>()},
    {VLMHOST_NewEllipse, hostEntry<Mnew_ellipse>()},
    {VLMHOST_NewArc, hostEntry<Mnew_arc>()},
    {VLMHOST_NewGrid, hostEntry<Mnew_grid>()},
    {VLMHOST_NewPolygon, hostEntry<Mnew_polygon>()},
    {VLMHOST_NewPath, hostEntry<Mnew_path>()},
    {VLMHOST_WritePathData, hostEntry<Mwrite_pathdata>()},
    {VLMHOST_ReadPathData, hostEntry<Mread_pathdata>()},
    {VLMHOST_NewEPS, hostEntry<Mnew_eps>()},
    {VLMHOST_WriteEPSData, hostEntry<Mwrite_epsdata>()},
    {VLMHOST_ReadEPSData, hostEntry<Mread_epsdata>()},
    {VLMHOST_NewPicture, hostEntry<Mnew_picture>()},
    {VLMHOST_NewTextObject, hostEntry<Mnew_textobj>()},
    {MODFUNC_CONTINUE, picturemodfunctbl},
    {0, nullptr},
};
