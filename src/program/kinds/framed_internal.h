// What pictures, drawings and EPS objects share of their frame: the frame
// box, the content offset and the frame path stretched onto the box, which
// is their mask. Each kind hands the fields of its own record; the events
// and commands here edit the path and keep the frame on it.
#ifndef VELLUMET_KINDS_FRAMED_INTERNAL_H
#define VELLUMET_KINDS_FRAMED_INTERNAL_H

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/common.h"
#include "objects/objects.h"

namespace talvenor::vlm::framed {

// The frame fields of one object's record.
struct Frame {
  CBBox &box;               // parent coordinates before the object's turn
  COORD (&offset)[2];       // the content's corner from the frame's top-left
  MHandle &path;            // the mask, or NULL
  CBBox &pathbox;           // the frame path's own bounds
  COORD *placed = nullptr;  // the frame's size when made (two values), or NULL
};
using FrameOf = Frame (*)(Object *object);

bool hasPoints(MHandle path);
// The bounds of the path's points through `map` (NULL: its own
// coordinates); false for a path without points.
bool pathBox(MHandle path, const TM2D *map, CBBox &box);
// The path box made again from the path (empty without points).
void recomputePathBox(const Frame &frame);

// F: frame-path coordinates to parent coordinates after `outer` (NULL:
// alone), the path's bounds stretched onto the frame box; an axis without
// extent is not scaled. The frame's map: the object's parent map turned by
// its angles, never the object's own map, which for a drawing goes on into
// its content's scale and offset. The frame's map followed by F: where the
// frame path's points show. NULL without memory; the caller frees each.
TM2D *frameMap(const Frame &frame, const TM2D *outer);
TM2D *ownFrameMap(Object *object);
TM2D *windowFrameMap(Object *object, const Frame &frame);

// The frame shape on the output, in a sub-path bracket: the frame path
// through F, or the frame box; 0 when an output step fails.
int32_t frameShape(const Frame &frame, TVD_Output *output, int32_t mode);

// After a path edit the frame follows the path, so that the points that
// did not move stay where they showed. A path that had no extent before
// (a first point added to a bare frame) was placed at the frame's corner
// unscaled, and the frame takes its box from there.
void followPath(Object *object, const Frame &frame);

// Event 15 through the object's parent-to-page map.
int32_t boundOnParentPage(Object *object);

// Event 22's move by (dx, dy): mode 0 the whole object, 1 the frame alone
// (the content stays where it shows), 2 the content alone; modes 1 and 2
// make the object framed, other modes move nothing. The centre moves with
// the frame, and so does the display box with `display` (a kind that
// bounds its content afterwards leaves it).
void nudgeFrame(Object *object, const Frame &frame, int64_t dx, int64_t dy, uint16_t mode, bool display);

// The frame path mapped through F into the object's own coordinates, as
// the handles show it; NULL without memory. The caller frees it.
MHandle shownFramePath(const Frame &frame);
// Event 29: the part handles of the frame path's points.
int32_t drawPartHandles(Object *object, const Frame &frame, const TagItem *tags);
// The reshape tool's handles: the frame path's outline and points.
bool drawPathHandles(TVD_Output *output, const Frame &frame, const TagItem *tags);

// Event 20: the object added to the list when `hits` takes the rectangle,
// and then the frame path's points inside it (moved by the point offset
// when the tags give one).
int32_t getSelection(Object *object, const Frame &frame, const TagItem *tags,
                     bool (*hits)(Object *object, const TagItem *tags));

// Events 33 to 38 on the frame path: a created, edited or nudged point
// fits the frame to the path and bounds the object; a split only fits it;
// deleting the last point deletes the object into the event's capture.
// Each change records the kind's geometry first (`record`, with the
// event's capture), so that Undo puts the frame back with the path.
// Other events answer 0.
using RecordGeometry = int32_t (*)(Object *object, UndoCapture *capture);
uintptr_t pointEvent(Object *object, const Frame &frame, uint32_t event, const TagItem *tags, RecordGeometry record);

// Event 48's gathering: the outline of every other object of the list
// appended to `path` through the inverse of `t` (the object's turn and its
// mask map); each object taken is removed and deleted into the capture.
void takeOutlines(Object *object, MHandle path, List *list, const TM2D *t, UndoCapture *capture);
// The frame takes the box of the mask under the mask map `map` (NULL: the
// frame stays), the content staying where it shows: the offset moves by
// the frame's corner's move (`keepOffset`) or becomes it; the path box is
// the path's own.
void frameOnMask(Object *object, const Frame &frame, const TM2D *map, bool keepOffset);

// Event 49: the frame path made a path object in front of the object,
// recorded in `capture`; the path takes the frame's placing of the mask,
// so that it shows where the mask did. With `onlySelected` it becomes the
// document's one selected object, else it joins the selection. NULL when
// it cannot be made (the mask is then left as it was).
Object *releasedPath(Object *object, const Frame &frame, UndoCapture *capture, bool onlySelected);

// The mask undo record: the frame path, its box and the framed flag the
// object had, taken back by swapping them with the object's, so that Redo
// swaps them again; the step owns the path it holds. `putMask` gives the
// object the new mask `path` (framed), recording its geometry (`record`)
// and the mask it had first; `giveUpMask` records the mask and leaves the
// object without one. Without a capture the old mask is freed. False,
// nothing changed (and `path` still the caller's), when a record cannot be
// made.
bool putMask(Object *object, FrameOf frameOf, MHandle path, UndoCapture *capture, RecordGeometry record);
bool giveUpMask(Object *object, FrameOf frameOf, UndoCapture *capture);

// Event 49: the released path as above, then the mask given up (the frame
// box stays); 0, the mask left, when the path object cannot be made.
int32_t releaseMask(Object *object, FrameOf frameOf, UndoCapture *capture, bool onlySelected);
// Event 50's start, on an object with a frame path: the geometry recorded,
// the mask given up and the object unframed (frameless, the offset folded
// into the frame's corner); false when a record cannot be made.
bool clearMask(Object *object, FrameOf frameOf, UndoCapture *capture, RecordGeometry record);
void unframe(Object *object, const Frame &frame);

// The mask commands of a kind over the modifiable selection, in one step
// named `step`. `passCapture`: the step records what the kind does (a
// failure takes it back), else it records nothing (a failure drops it).
// `stopAtFailure`: the first object that fails fails the command.
struct MaskCommand {
  int16_t kind;
  const char *step;
  uint32_t event;
  bool passCapture;
  bool stopAtFailure;
};
int32_t maskCommand(int32_t count, char **words, const MaskCommand &command);

// MakeXMask: the first object of the kind among the targets, sorted back
// to front, masked by the others, which go into the step. Without such an
// object the error `error` with its text. `keepFailedStep`: a kind that
// failed still ends its step, else the step is taken back.
struct MakeMaskCommand {
  int16_t kind;
  const char *step;
  uint32_t error;
  const char *errorText;
  bool keepFailedStep;
};
int32_t makeMaskCommand(int32_t count, char **words, const MakeMaskCommand &command);

// AddXMaskPoint: the command's points added to the frame path of the one
// object of the kind through its window-page map and F, in one edit; the
// frame follows the path.
int32_t addMaskPoint(int32_t count, char **words, int16_t kind, FrameOf frameOf);

// The content fields of a framed kind's record, its scale of the kind's
// own width (millionths for pictures, thousandths for the others).
template <typename Scale>
struct Content {
  CBBox &frame;
  COORD (&offset)[2];
  Scale (&scale)[2];
  int32_t &slant, &twist;
};

// The geometry undo record of a framed kind: the frame, the content
// placing, the display box and the centre, and the flags of `flagBits`
// (the layer bits of drawings); not the framed flag, the frame path or the
// link.
template <typename Scale>
struct Geometry {
  Object *object;
  CBBox frame;
  COORD offset[2];
  Scale scale[2];
  int32_t slant, twist;
  CBBox displaybox;
  COORD centerx, centery;
  uint32_t flags;
};
template <typename Scale>
Geometry<Scale> geometryOf(Object *object, const Content<Scale> &c, uint32_t flagBits) {
  return {object,
          c.frame,
          {c.offset[0], c.offset[1]},
          {c.scale[0], c.scale[1]},
          c.slant,
          c.twist,
          object->displaybox,
          object->centerx,
          object->centery,
          object->flags & flagBits};
}
// Put back, the unturned box made again from the frame; the text around
// the object composed again.
void restoredGeometry(Object *object, const CBBox &frame, const CBBox &displaybox, COORD centerx, COORD centery,
                      uint32_t flags, uint32_t flagBits);
template <typename Scale>
void restoreGeometry(const Geometry<Scale> &r, const Content<Scale> &c, uint32_t flagBits) {
  c.frame = r.frame;
  c.offset[0] = r.offset[0], c.offset[1] = r.offset[1];
  c.scale[0] = r.scale[0], c.scale[1] = r.scale[1];
  c.slant = r.slant, c.twist = r.twist;
  restoredGeometry(r.object, r.frame, r.displaybox, r.centerx, r.centery, r.flags, flagBits);
}

// A frame change by the POSITION words of an Edit command, to `now`: a
// framed object's content keeps its place on the page unless
// `scaleContent`; otherwise (and always when frameless) the offset and the
// scale follow the frame's size, the scale through the kind's `rescale`
// (scale, new extent, old extent); an axis without extent keeps them.
template <typename Scale>
void followNewFrame(Object *object, const Content<Scale> &c, const CBBox &now, bool scaleContent,
                    Scale (*rescale)(Scale scale, COORD to, COORD from)) {
  const CBBox old = c.frame;
  if ((object->flags & OBFLAG_FRAMED) && !scaleContent) {
    c.offset[0] = saturate(int64_t{c.offset[0]} + old.left - now.left);
    c.offset[1] = saturate(int64_t{c.offset[1]} + old.top - now.top);
    return;
  }
  const COORD w0 = saturate(int64_t{old.right} - old.left), h0 = saturate(int64_t{old.bottom} - old.top);
  const COORD w1 = saturate(int64_t{now.right} - now.left), h1 = saturate(int64_t{now.bottom} - now.top);
  if (w0) c.offset[0] = TV_MulsDivsCOORD(c.offset[0], w1, w0), c.scale[0] = rescale(c.scale[0], w1, w0);
  if (h0) c.offset[1] = TV_MulsDivsCOORD(c.offset[1], h1, h0), c.scale[1] = rescale(c.scale[1], h1, h0);
}
// The whole POSITION x1 y1 x2 y2 [SCALECONTENT] [ADJUST]: the content as
// above, then the frame set from the words with the centre following it
// (ADJUST keeping a turned frame's corner where it showed).
template <typename Scale>
void placeFrame(Object *object, const Content<Scale> &c, int32_t count, char **words, UndoCapture *capture,
                Scale (*rescale)(Scale scale, COORD to, COORD from)) {
  char **position = words + TV_FindArg(count, words, "POSITION") + 1;
  const CBBox now{
      VLM_AtoObjectHC(object, position[0], nullptr, nullptr), VLM_AtoObjectVC(object, position[1], nullptr, nullptr),
      VLM_AtoObjectHC(object, position[2], nullptr, nullptr), VLM_AtoObjectVC(object, position[3], nullptr, nullptr)};
  followNewFrame(object, c, now, hasKeyword(count, words, "SCALECONTENT"), rescale);
  placeCorners(object, CornerRect{c.frame.left, c.frame.top, c.frame.right, c.frame.bottom}, position,
               hasKeyword(count, words, "ADJUST"), capture);
  object->coordbox = {std::min(c.frame.left, c.frame.right), std::min(c.frame.top, c.frame.bottom),
                      std::max(c.frame.left, c.frame.right), std::max(c.frame.top, c.frame.bottom)};
}

// The deletion and creation records of a kind that owns data beyond its
// record (paths, a watch, its content): a deletion's record keeps the data
// while the step that can bring the object back lives, and frees it with
// the step; an undone deletion gives the object back with its watch. An
// undone creation hands the object to the redo step without its watch, or,
// without a redo step (the object is then freed beside it), frees its data.
struct Owned {
  Object *object;  // NULL once an undo gave the object back
};
template <void (*Destroy)(Object *), void (*StartWatch)(Object *), void (*StopWatch)(Object *)>
struct OwnedData {
  static int32_t undoDelete(void *data, int32_t mode, UndoCapture *redo) {
    auto *record = static_cast<Owned *>(data);
    if (mode == UNDO_TAKEBACK) {
      if (record->object) {
        captureRecord(redo, undoCreate, Owned{record->object});
        StartWatch(record->object);
      }
      record->object = nullptr;
    } else if (record->object) {
      Destroy(record->object);
    }
    return 1;
  }
  // Event 10: the watch stops; a capture's record keeps the data, without
  // one it goes at once.
  static int32_t deleted(Object *object, UndoCapture *capture) {
    StopWatch(object);
    if (capture) return captureRecord(capture, undoDelete, Owned{object});
    Destroy(object);
    return 1;
  }
  static int32_t undoCreate(void *data, int32_t mode, UndoCapture *redo) {
    const auto *record = static_cast<const Owned *>(data);
    if (mode != UNDO_TAKEBACK || !record->object) return 1;
    if (redo) {
      captureRecord(redo, undoDelete, Owned{record->object});
      StopWatch(record->object);
    } else {
      Destroy(record->object);
    }
    return 1;
  }
};

// The texts and the linked file of a framed kind's record.
struct Placed {
  VStr64 &name;
  VStr256 &description;
  VStr64 &author;
  VStr256 &copyright;
  uint32_t &link;  // bit 0 linked (EXTERNAL), bit 31 missing
  uint32_t &filedate, &filetime;
  uint16_t &pathform;
  char *&path;    // the linked file, or NULL
  char *&format;  // the filter that last read it, or NULL
  FileWatch *&watch;
};
constexpr uint32_t kLinked = 1u;
constexpr uint32_t kMissing = 0x80000000u;

// The views of a kind's record: the fields bear the same names in the
// three kinds, but for the path form; a drawing has no placed size.
template <typename Record>
Frame frameOfRecord(Record &r) {
  if constexpr (requires { r.placedsize; })
    return {r.frame, r.contentoffset, r.framepath, r.framepathbox, r.placedsize};
  else
    return {r.frame, r.contentoffset, r.framepath, r.framepathbox};
}
template <typename Record>
auto contentOfRecord(Record &r) {
  using Scale = std::remove_reference_t<decltype(r.contentscale[0])>;
  return Content<Scale>{r.frame, r.contentoffset, r.contentscale, r.contentslant, r.contenttwist};
}
// A new placed record (a picture's or an EPS object's): the kind, CONSTRAIN,
// the frame and the placed size from it, the content at 100 % and the
// native path form.
template <typename Record>
void startPlaced(Object *object, Record &r, int16_t kind, const CBBox &frame,
                 std::remove_reference_t<decltype(r.contentscale[0])> fullScale) {
  constexpr uint16_t kNativePathForm = 5;
  object->kind = kind;
  object->flags |= OBFLAG_CONSTRAINED;
  r.frame = frame;
  r.placedsize[0] = saturate(int64_t{frame.right} - frame.left);
  r.placedsize[1] = saturate(int64_t{frame.bottom} - frame.top);
  r.contentscale[0] = r.contentscale[1] = fullScale;
  r.filekind = kNativePathForm;
  object->coordbox = {std::min(frame.left, frame.right), std::min(frame.top, frame.bottom),
                      std::max(frame.left, frame.right), std::max(frame.top, frame.bottom)};
}
template <typename Record>
Placed placedOfRecord(Record &r, uint16_t &pathform) {
  return {r.name,     r.description, r.author, r.copyright, r.link, r.filedate,
          r.filetime, pathform,      r.path,   r.format,    r.watch};
}

// A tag's data read as a record of the plug-in's, or a value put where the
// plug-in's pointer points, without regard to alignment.
template <typename T>
T takeField(uintptr_t where) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}
template <typename T>
void putField(void *where, const T &value) {
  std::memcpy(where, &value, sizeof value);
}

// A string field replaced by a copy of `value` (NULL: none); without memory
// for the copy the field keeps what it had.
void replaceText(char *&field, const char *value);

// The host attribute tags the framed kinds share (the texts, the file
// record, the format name, the frame box with the centre following it
// unless fixed, the framed flag, the placed size where there is one, and
// the frame path): set from the tag's data, or written where `at` points.
// False for any other tag.
bool setPlacedTag(Object *object, const Frame &frame, const Placed &placed, uint32_t tag, uintptr_t data);
bool getPlacedTag(const Object *object, const Frame &frame, const Placed &placed, uint32_t tag, void *at);

// Event 9: when the watch that fired (the event's data) is the linked
// object's own, what the file gave goes (`drop`) and the missing mark with
// it, so that the next drawing reads the file again; else 0.
int32_t fileChanged(Object *object, const Placed &placed, const TagItem *tags, void (*drop)(Object *object));

// Mset_xattr and Mget_xattr of a kind: each tag of the list handed to the
// kind's `set` (a NULL list answers 1), or each tag with data to its `get`
// for an object of `kind` or a reference to one, and then the whole list
// to the object core's.
int32_t setAttributes(Object *object, int16_t kind, const TagItem *tags,
                      void (*set)(Object *object, uint32_t tag, uintptr_t data));
int32_t getAttributes(void *node, int16_t kind, const TagItem *tags,
                      void (*get)(Object *object, uint32_t tag, void *at));

// SetX's NAME, DESC, AUTHOR and COPYRIGHT: each text converted into its
// field, cut at a whole character so as to leave `spare` bytes of it
// free; true when NAME was given.
bool setTexts(int32_t count, char **words, const Placed &placed, uint32_t spare);
// GetX's NAME, DESC, AUTHOR, COPYRIGHT and FILEINFO (MODE, FILE and FORMAT
// when there are any, DATE and TIME); false when a variable cannot be set.
bool getTexts(int32_t count, char **words, const Placed &placed);

// The interactive side drawings and EPS objects share (kinds/framed_req.cpp):
// what each kind hands it. `command` is the kind's Edit command; `content`
// the content box in the frame's coordinates (cleared without content);
// the closing words of a crop and of a resize drag in the kind's order;
// `paletteAtOnce`: a drag that issues nothing rebuilds the edit palette at
// once rather than at the next refresh. The content scale (16 bits) for
// the keys and pages. The pages: the icon, the event functions of the
// object and crop pages, and the object page's button 53 (shown when
// `pageButton` says so, `pageButtonEvent` run by it). Pictures share the
// drags alone (events 41, 45, 46 and 53): their scale and pages are their
// own, and those rows stay empty.
struct ToolKind {
  int16_t kind;
  const char *command;
  FrameOf frame;
  int16_t *(*scale)(Object *object);
  CBBox (*content)(Object *object);
  const char *cropEnd[2];
  const char *resizeEnd[2];
  bool paletteAtOnce;
  uint16_t icon;
  int32_t (*objectPage)(struct WinMsg *message, void *object);
  int32_t (*cropPage)(struct WinMsg *message, void *object);
  bool (*pageButton)(Object *object);
  void (*pageButtonEvent)(void);
};

// The content keys: K FRAMED CONTENTSCALE with the scale stepped by `step`
// thousandths (kept from 1 % to the largest scale) and the offset that
// keeps the point under the frame's centre; the scale fitted to the frame
// on each axis (offset 0 0), or the smaller fit on both with the content
// centred; the content centred in the frame. The fits are made in 64 bits
// and held to the scale's range; nothing is issued without content.
void stepContentScale(const ToolKind &kind, Object *object, int32_t step);
void scaleContentToFit(const ToolKind &kind, Object *object);
void scaleContentAspectToFit(const ToolKind &kind, Object *object);
void centreContent(const ToolKind &kind, Object *object);
// Event 47: the row of the key and its qualifiers (option, shift, control)
// run on the object; the tables end with a row without a handler.
struct KeyRow {
  uint32_t key;
  uint16_t qualifiers;
  void (*handler)(Object *object);
};
uintptr_t contentKeys(const KeyRow *system, const KeyRow *characters, Object *object, const TagItem *tags);
// A row whose handler works on the selection, not on the one object.
template <void (*F)(void)>
void onSelection(Object *) {
  F();
}

// Events 53, 41, 43, 45 and 46: the frame's handle under the rectangle,
// the resize drag, the frame path's reshape, the crop drag and the
// crop-move drag.
uintptr_t pointGrab(const ToolKind &kind, Object *object, const TagItem *tags);
uintptr_t beginResize(const ToolKind &kind, Object *object, const TagItem *tags);
uintptr_t reshapeFrame(const ToolKind &kind, Object *object, const TagItem *tags);
uintptr_t beginCrop(const ToolKind &kind, Object *object, const TagItem *tags);
uintptr_t beginCropMove(const ToolKind &kind, Object *object, const TagItem *tags);

// Event 40: the crop page (3058) in the crop tool, else the object page
// (3031); and the two pages' event functions.
uintptr_t showPage(const ToolKind &kind, Object *object, const TagItem *tags);
int32_t objectPageEvent(const ToolKind &kind, struct WinMsg *message, void *object);
int32_t cropPageEvent(const ToolKind &kind, struct WinMsg *message, void *object);

// Event 39's dialog (requester 1072) of a drawing or an EPS object: the
// name, description, format name, `size` (NULL: none), file path and link
// shown; control 11 chooses a file into the path. What it held when it
// ended is in `answer`; true when it ended with OK.
struct InfoAnswer {
  bool ok = false, linked = false;
  std::string name, description, path;
};
bool infoDialog(const Placed &placed, const char *size, InfoAnswer &answer);

}  // namespace talvenor::vlm::framed

// The crop-move drag's feedback of a framed object: the frame
// and content rectangles, or the object's outline, moved as far as the
// drag (`record`) has got; drawn in a refresh, else damaged.
void cropmovedrawing(struct DWindow *window, struct Object *object, const void *record, bool inRefresh);

#endif
