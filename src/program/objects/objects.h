/* objects/objects.h: page objects and what every command does with them.
 *
 * Every page object is one list node that starts with the common header;
 * the kind's own data follows it in the same block. All behaviour of a
 * kind is reached through its event handler, found in the kind registry.
 * Every change is recorded in the undo capture it is handed (none: nothing
 * is recorded); commands act on OBLists, the selection among them.
 */
#ifndef VELLUMET_OBJECTS_H
#define VELLUMET_OBJECTS_H

#include <algorithm>
#include <functional>

#include "TalvenorDisp.h"
#include "common/common.h"
#include "common/global.h"
#include "paint/paint.h"

struct DWindow;
struct Document;
struct LayoutElement;
struct MasterPage;

extern "C" {

/* ------------------------------------------------------------ the record */

/* Object kinds. */
#define KIND_DRAWING 2
#define KIND_GROUP 3
#define KIND_COMPOUND 4
#define KIND_BOX 5
#define KIND_LINE 6
#define KIND_ELLIPSE 7
#define KIND_GRID 8
#define KIND_POLYGON 9
#define KIND_PATH 10
#define KIND_COLUMN 11
#define KIND_PICTURE 12
#define KIND_EPS 13
#define KIND_TEXTOBJ 14
#define KIND_EXTENSION 15
#define KIND_TABLE 16

/* Bits of Object.flags. */
#define OBFLAG_WRAPMODE 0x0000000Fu
#define OBFLAG_WRAPSHAPE 0x00000030u
#define OBFLAG_FILLED 0x00000100u
#define OBFLAG_STROKED 0x00000200u
#define OBFLAG_NOPRINT 0x00000400u
#define OBFLAG_FIXEDCENTER 0x00000800u
#define OBFLAG_FRAMED 0x00002000u
#define OBFLAG_LOCKED 0x00004000u
#define OBFLAG_CONSTRAINED 0x00008000u
#define OBFLAG_INVISIBLE 0x00010000u   /* drawings that are layers: hidden */
#define OBFLAG_NOTEDITABLE 0x00020000u /* set from the layer palette */
#define OBFLAG_LAYER 0x00040000u       /* a drawing listed as a layer */
#define OBFLAG_LAYEROPEN 0x00080000u   /* a layer's row shows its objects */
#define OBFLAG_STALEBOUNDS 0x02000000u
#define OBFLAG_PASTEBOARDV 0x10000000u
#define OBFLAG_PASTEBOARDH 0x20000000u
#define OBFLAG_ATTACHED 0x40000000u
#define OBFLAG_TEXTFRAME 0x80000000u

/* Angles are kept within a turn either way, in thousandths of a degree. */
#define ANGLE_TURN 360000

struct Object {
  struct TreeNode node;       /* NODETYPE_OBJECT; parent: the node whose object list holds it */
  int16_t kind;               /* KIND_ */
  uint32_t flags;             /* OBFLAG_ */
  struct CBBox coordbox;      /* the unrotated geometry, in the parent's coordinates */
  struct CBBox displaybox;    /* everything the object paints */
  COORD centerx, centery;     /* rotation centre */
  int32_t angle1, angle2;     /* slant and twist, thousandths of a degree */
  COORD standoffx, standoffy; /* text-wrap distances */
  FSD fsd;                    /* the paint, or NULL */
  struct List *xdata;         /* extension data {id, data handle}, or NULL */
  uintptr_t attachment;       /* an object, or 0 */
  uint32_t id;                /* what scripts name it by: its number in the registry */
};

/* The kinds that hold objects (drawings, groups, compounds, EPS objects,
 * text objects, tables) keep their list first in their data. */
struct ContainerObject {
  struct Object object;
  struct List *objects; /* back to front */
};

/* Extension data: one node per entry, its id as the node's user data,
 * holding the data handle (a 32-bit byte length, then the bytes). */
struct XDataEntry {
  MHandle data;
};

/* Constructors: zero-filled records of `size` bytes (header and kind
 * data), registered under a new id; NULL when memory runs out, with
 * nothing linked. */
struct Object *VLM_NewObject(void *parent, uint32_t size, int16_t infront, struct UndoCapture *capture);
struct Object *VLM_CreateObject(uint32_t size, struct UndoCapture *capture);
struct Object *VLM_DrawObjectPG(void *parent, int32_t count, char **words, uint32_t size, struct UndoCapture *capture);
struct Object *VLM_DrawObject(int32_t count, char **words, uint32_t size, struct UndoCapture *capture);
int32_t VLM_ObjectDrawn(struct Object *object, struct UndoCapture *capture);

/* The common part of the kinds' Edit and Get commands. */
struct Object *VLM_GetObjectCV(int32_t count, char **words, int16_t kind);
int32_t VLM_SetObjectAttrCV(struct Object *object, int32_t count, char **words);
struct Object *VLM_GetObject(int32_t count, char **words);

/* Extension data. */
int32_t VLM_SetXData(struct List **list, uint32_t id, MHandle data);
uint32_t VLM_GetXData(struct List *list, uint32_t id, MHandle out);

/* ------------------------------------------------- kinds and their events */

/* Object events. Codes 7, 8, 19, 42 and 55 are never sent. */
#define OBJEVENT_BUILDREPORT 1
#define OBJEVENT_COLORLIST 2
#define OBJEVENT_OBJECTCALLBACK 3
#define OBJEVENT_TEXTCALLBACK 4
#define OBJEVENT_LOAD 5
#define OBJEVENT_SAVE 6
#define OBJEVENT_FILENOTIFY 9
#define OBJEVENT_DELETE 10
#define OBJEVENT_DISSOLVE 11
#define OBJEVENT_DUPLICATE 12
#define OBJEVENT_GETTM2D 13
#define OBJEVENT_SETOUTPUTTM2D 14
#define OBJEVENT_BOUND 15
#define OBJEVENT_DISPLAYBBOX 16
#define OBJEVENT_COORDBBOX 17
#define OBJEVENT_INRANGE 18
#define OBJEVENT_GETSELECTION 20
#define OBJEVENT_ROTATE 21
#define OBJEVENT_NUDGE 22
#define OBJEVENT_SCALE 23
#define OBJEVENT_ALLOCPENS 24
#define OBJEVENT_REFRESHQ 25
#define OBJEVENT_REFRESH 26
#define OBJEVENT_OUTLINE 27
#define OBJEVENT_DRAWHANDLES 28
#define OBJEVENT_DRAWPARTHANDLES 29
#define OBJEVENT_TOPATH 30
#define OBJEVENT_FILLPATH 31
#define OBJEVENT_STROKEPATH 32
#define OBJEVENT_SELECTPART 33
#define OBJEVENT_CREATEPOINT 34
#define OBJEVENT_EDITPOINT 35
#define OBJEVENT_DELETEPOINT 36
#define OBJEVENT_NUDGEPOINT 37
#define OBJEVENT_SPLITPOINT 38
#define OBJEVENT_INFO 39
#define OBJEVENT_EDITPALETTE 40
#define OBJEVENT_RESIZE 41
#define OBJEVENT_RESHAPE 43
#define OBJEVENT_RESHAPEMOVE 44
#define OBJEVENT_CROP 45
#define OBJEVENT_CROPMOVE 46
#define OBJEVENT_WINMSG 47
#define OBJEVENT_MAKEMASK 48
#define OBJEVENT_RELEASEMASK 49
#define OBJEVENT_CLEARMASK 50
#define OBJEVENT_GENERATEMASK 51
#define OBJEVENT_LOADED 52
#define OBJEVENT_POINTGRAB 53
#define OBJEVENT_DATASIZE 54
#define OBJEVENT_AUTOTEXTFRAME 56
#define OBJEVENT_TEXTEDIT 57
#define OBJEVENT_FSDCALLBACK 58

/* Tags of object events; their data is pointer-wide. */
#define OBJTAG_Object 0x80000193u   /* the object, for the plug-in that serves its kind */
#define OBJTAG_Callback 0x80000194u /* ObjectCallback */
#define OBJTAG_Output 0x80000195u   /* struct TVD_Output * */
#define OBJTAG_Palette 0x80000196u
#define OBJTAG_Parent 0x80000197u /* destination parent of a duplicate */
#define OBJTAG_Window 0x80000198u /* struct DWindow * */
#define OBJTAG_Region 0x8000019Au
#define OBJTAG_Capture 0x8000019Bu   /* struct UndoCapture *; absent or NULL: nothing recorded */
#define OBJTAG_TM2D 0x8000019Cu      /* TM2D *: parent to window-page coordinates */
#define OBJTAG_Box 0x8000019Du       /* struct CBBox * */
#define OBJTAG_Mode 0x8000019Eu      /* a 16-bit mode or count */
#define OBJTAG_Data 0x8000019Fu      /* per event: colour list, offset pair, OBList, entry, message */
#define OBJTAG_Point 0x800001A0u     /* a point {x, y} (COORD *) */
#define OBJTAG_ScaleTM2D 0x800001A5u /* TM2D * */
#define OBJTAG_Angles 0x800001A6u    /* int32_t[2]: rotation and twist deltas */
#define OBJTAG_Center 0x800001A7u    /* COORD[2]: the centre of a rotation */
#define OBJTAG_Size 0x800001A8u
#define OBJTAG_Lasso 0x800001A9u /* MHandle of a lasso path */
#define OBJTAG_TextPosition 0x800001ADu

/* The callback of event 3: answer 0 to stop a container's walk. */
typedef int32_t (*ObjectCallback)(struct Object *object, const struct TagItem *tags);

/* An object kind's event handler: the object, the event code and its tags;
 * the answer is an integer or a pointer, per event, and 0 for an event the
 * kind does not serve. */
typedef uintptr_t (*ObjectEventFunc)(struct Object *object, uint32_t event, const struct TagItem *tags);

/* A row of the kind registry: a built-in kind has a handler, a kind an
 * extension installs has the name of the plug-in module that serves it. */
#define OBJECTKIND_NAMESIZE 32
struct ObjectKindRow {
  int16_t kind;
  ObjectEventFunc handler;
  char name[OBJECTKIND_NAMESIZE];
};

int32_t VLM_InitObjects(void);
void VLM_ExitObjects(void);
int32_t VLM_AddObjectEvent(int16_t kind, const char *name);
uintptr_t VLM_ObjectEventA(struct Object *object, uint32_t code, const struct TagItem *tags);
uintptr_t VLM_ObjectEvent(struct Object *object, uint32_t code, ...);

/* The records of creation and deletion; no capture records nothing (1). */
int32_t captureundo_deleteobject(struct Object *object, struct UndoCapture *capture);
int32_t captureundo_createobject(struct Object *object, struct UndoCapture *capture);

/* Selection and query commands: SelectObject, GetObjects, GetObject,
 * GetSelectedObjects. */
int32_t select_object(int32_t count, char **words);
int32_t get_objects(int32_t count, char **words);
int32_t get_object(int32_t count, char **words);
int32_t get_selectedobjects(int32_t count, char **words);

/* Text wrap and masks: SetTextWrap, GetTextWrap, MakeMask, ReleaseMask,
 * ClearMask, GenerateMask, and the record of an object's wrap mode, shape
 * and standoffs (no capture records nothing: 1; 0 when the record cannot
 * be made) with its undo function. */
int32_t set_textwrap(int32_t count, char **words);
int32_t get_textwrap(int32_t count, char **words);
int32_t make_mask(int32_t count, char **words);
int32_t release_mask(int32_t count, char **words);
int32_t clear_mask(int32_t count, char **words);
int32_t generate_mask(int32_t count, char **words);
int32_t captureundo_settextwrap(struct Object *object, struct UndoCapture *capture);
int32_t undotextwrap(void *record, int32_t mode, struct UndoCapture *redo);

/* The single-step transforms: Rotate, Skew, GetRotation, Move, Nudge,
 * ScaleObject, EditObject. */
int32_t rotate_object(int32_t count, char **words);
int32_t skew_object(int32_t count, char **words);
int32_t get_rotation(int32_t count, char **words);
int32_t move_object(int32_t count, char **words);
int32_t nudge_object(int32_t count, char **words);
int32_t scale_object(int32_t count, char **words);
int32_t edit_object(int32_t count, char **words);

/* The record of what the common keywords of the Edit commands set in the
 * header: the angles, the rotation centre, the CONSTRAIN, NOPRINT and
 * fixed-centre flags, and the two boxes (no capture records nothing: 1; 0
 * when the record cannot be made), with its undo function. */
int32_t captureundo_objectheader(struct Object *object, struct UndoCapture *capture);
int32_t undo_objectheader(void *record, int32_t mode, struct UndoCapture *redo);

/* Point and cell commands: SelectPoint, CreatePoint, EditPoint,
 * DeletePoint, MovePoint, NudgePoint, SplitPoint, SelectCell. They hand
 * the selected parts of each target's list entry to its kind. */
#define OBJTAG_Anchor 0x800001A1u        /* EditPoint: the anchor {x, y} (COORD *) */
#define OBJTAG_ControlBefore 0x800001A2u /* EditPoint: the control point before (COORD *), 0 to remove it */
#define OBJTAG_ControlAfter 0x800001A3u  /* EditPoint: the control point after, the same */
#define OBJTAG_SmoothJoin 0x800001A4u    /* EditPoint: 1 smooth join, 0 corner join */
int32_t select_point(int32_t count, char **words);
int32_t create_point(int32_t count, char **words);
int32_t edit_point(int32_t count, char **words);
int32_t delete_point(int32_t count, char **words);
int32_t move_point(int32_t count, char **words);
int32_t nudge_point(int32_t count, char **words);
int32_t split_point(int32_t count, char **words);
int32_t select_cell(int32_t count, char **words);

/* Transform: copies or the targets themselves rotated, scaled and moved,
 * step after step, the copies fading toward the document's paint. */
int32_t transform_object(int32_t count, char **words);

/* Align and Distribute. */
int32_t align_object(int32_t count, char **words);
int32_t distribute_object(int32_t count, char **words);

/* --------------------------------------------------------- undo and redo */

/* How an undo record is called: take the change back (recording its
 * inverse in the capture given, when one is), or release what it owns. */
#define UNDO_TAKEBACK 0
#define UNDO_RELEASE 1

/* A record's function; it answers 1 to go on, 0 on failure. */
typedef int32_t (*UndoFunc)(void *record, int32_t mode, struct UndoCapture *capture);

/* One undo step: a list node of the document's undo or redo list. */
struct UndoCapture {
  char *name; /* owned, or NULL */
  struct Document *document;
  struct List *records; /* newest at the head; each node's user data is its UndoFunc */
  uint32_t nesting;     /* further begins open on it */
};

struct UndoCapture *VLM_BeginUndoCapture(struct Document *document, const char *name);
void *VLM_AddToUndoCapture(struct UndoCapture *capture, UndoFunc fn, uint32_t size);
int32_t VLM_EndUndoCapture(struct UndoCapture *capture);
int32_t VLM_AbortUndoCapture(struct UndoCapture *capture);
void VLM_FreeUndo(struct UndoCapture *capture);
void VLM_ClearUndo(struct Document *document);
int32_t VLM_DoUndo(struct UndoCapture *capture, struct UndoCapture *redo);
struct UndoCapture *VLM_BeginRedoCapture(struct Document *document, const char *name);
int32_t VLM_EndRedoCapture(struct UndoCapture *capture);
int32_t VLM_AbortRedoCapture(struct UndoCapture *capture);
int32_t VLM_BeginUndoGroup(struct Document *document, const char *name);
int32_t VLM_EndUndoGroup(struct Document *document);

/* Object edits and the records of selection and damage. */
struct UndoCapture *VLM_BeginObjectEdit(struct Object *object);
int32_t VLM_EndObjectEdit(struct Object *object, struct UndoCapture *capture);
int32_t VLM_AbortObjectEdit(struct Object *object, struct UndoCapture *capture);
int32_t VLM_ObjectDamageUndoCapture(struct UndoCapture *capture, struct Document *document, struct List *list,
                                    int32_t word);
int32_t VLM_ObjectDamage2UndoCapture(struct UndoCapture *capture, struct Document *document, struct List *list);
int32_t VLM_BeginObjectUndoCapture(struct UndoCapture *capture, struct Document *document, struct List *damage);
int32_t VLM_EndObjectUndoCapture(struct UndoCapture *capture, struct Document *document, struct List *damage);

/* Script commands. */
int32_t Cbegin_undogroup(int32_t count, char **words);
int32_t Cend_undogroup(int32_t count, char **words);
int32_t undo_action(int32_t count, char **words);
int32_t redo_action(int32_t count, char **words);
int32_t get_undo(int32_t count, char **words);
int32_t get_redo(int32_t count, char **words);

/* ------------------------------------------- object lists and selection */

/* An OBList is a framework list of entries whose list user data is its
 * record; a plain list of entries (no record) is searched linearly. */
struct OBIndex; /* entries by object identity */
struct OBListData {
  uint32_t count;
  struct OBIndex *index;
  void *selectionpage; /* the selection's page-level parent, or NULL */
  uint16_t changed;    /* handles changed on screen since the last begin */
  uint16_t pointshown; /* the common rotation point was on screen at the last begin */
  COORD pointx, pointy;
};

/* One entry: a list node whose user data is its object. */
struct OBEntry {
  struct Object *object;
  struct List *parts; /* OBPart nodes, or NULL */
};

/* Selected parts of an object. */
#define OBPART_POINT 1
#define OBPART_CELL 2
#define OBPART_RELATED 3
struct OBPart {
  uint16_t kind;    /* OBPART_ */
  uint16_t cell[2]; /* OBPART_CELL: the two cell coordinates as CELLINDEX gives them */
  intptr_t value;   /* OBPART_POINT: the point index; OBPART_RELATED: the object */
};

/* Sort orders. */
#define OBORDER_DEPTH 1
#define OBORDER_REVERSEDEPTH 2
#define OBORDER_HORIZONTAL 3
#define OBORDER_VERTICAL 4

/* How a command asks about locked targets. */
#define LOCKMODE_NONE 0
#define LOCKMODE_DELETE 1
#define LOCKMODE_CHANGE 2

struct List *VLM_CreateOBList(void);
int32_t VLM_FreeOBList(struct List *list);
int32_t VLM_ClearOBList(struct List *list);
int32_t VLM_ClearSelection(struct Document *document);
struct List *VLM_OBListFromOBHandle(struct Object *object);
struct OBEntry *VLM_AddObjectToOBList(struct List *list, struct Object *object);
struct OBEntry *VLM_FindObjectInOBList(struct List *list, struct Object *object);
struct OBEntry *VLM_RemoveObjectFromOBList(struct List *list, struct Object *object);
int32_t VLM_ReplaceObjectInOBList(struct List *list, struct OBEntry *entry, struct Object *object);
uint32_t VLM_OBListCount(struct List *list);
struct List *VLM_CloneOBList(struct List *list);
void VLM_SortOBList(struct List *list, int16_t order);
struct Object *VLM_FirstObject(struct List *list, struct OBEntry **cursor);
struct Object *VLM_NextObject(struct OBEntry **cursor);
struct OBPart *VLM_AddPartToOBList(struct List *list, struct Object *object, const struct OBPart *part);
struct OBPart *VLM_RemovePartFromOBList(struct List *list, struct Object *object, const struct OBPart *part);
struct OBPart *VLM_PartInOBList(struct List *list, struct Object *object, const struct OBPart *part);
struct OBPart *VLM_FirstPart(struct OBEntry *entry, uint16_t kind);
struct OBPart *VLM_NextPart(struct OBPart *part);
int32_t VLM_OBListCoordBBox(struct List *list, struct CBBox *box);
int32_t VLM_OBListDisplayBBox(struct List *list, struct CBBox *box);
int32_t VLM_OBListRotatePoint(struct List *list, COORD point[2]);
void VLM_OBListRotation(struct List *list, int32_t *rotation, int32_t *slant, int32_t *twist);
int32_t VLM_ObjectOnSpread(void *page, struct Object *object);

int32_t VLM_BeginObjectSelection(struct Document *document);
int32_t VLM_EndObjectSelection(struct Document *document);
int32_t VLM_AddObjectToSelection(struct Object *object);
int32_t VLM_RemoveObjectFromSelection(struct Object *object);
int32_t VLM_AddPartToSelection(struct Object *object, const struct OBPart *part);
int32_t VLM_RemovePartFromSelection(struct Object *object, const struct OBPart *part);
int32_t VLM_SelectObject(struct Object *object);
int32_t VLM_SelectPart(struct Object *object, const struct OBPart *part);
int32_t VLM_SelectAllObjects(void *page, void *node);
struct List *VLM_CloneSelection(struct Document *document, int16_t order);
struct List *VLM_CloneModifiableSelection(struct Document **document, int32_t count, char **words, int16_t lockmode,
                                          int16_t order, uint32_t minimum, uint32_t maximum);
int32_t begin_lockcapture(int32_t count, char **words);
int32_t end_lockcapture(int32_t count, char **words);

/* Arrangement commands: DeleteObject, DissolveObject, Duplicate, Lock,
 * UnLock, SetObjectLock, GetObjectLock, BringToFront, BringForward,
 * SendToBack, SendBackward, MoveToPage, CutObject, CopyObject, PasteObject. */
int32_t delete_object(int32_t count, char **words);
int32_t dissolve_object(int32_t count, char **words);
int32_t duplicate_object(int32_t count, char **words);
int32_t lock_object(int32_t count, char **words);
int32_t unlock_object(int32_t count, char **words);
int32_t set_objectlock(int32_t count, char **words);
int32_t get_objectlock(int32_t count, char **words);
int32_t bring_tofront(int32_t count, char **words);
int32_t bring_forward(int32_t count, char **words);
int32_t send_toback(int32_t count, char **words);
int32_t send_backward(int32_t count, char **words);
int32_t move_topage(int32_t count, char **words);
int32_t cut_object(int32_t count, char **words);
int32_t copy_object(int32_t count, char **words);
int32_t paste_object(int32_t count, char **words);

/* ---------------------------------------------------- links in parents */

void VLM_GetOBLink(void *parent, struct List **list);
void VLM_GetParentOBLink(struct Object *object, void **parent, struct List **list);
struct Object *VLM_GetChildOB(void *node);
void *VLM_GetChildPG(void *node);
int32_t VLM_AddOBHead(void *parent, struct Object *object, struct UndoCapture *capture);
int32_t VLM_AddOBTail(void *parent, struct Object *object, struct UndoCapture *capture);
int32_t VLM_AddOBBefore(void *parent, struct Object *sibling, struct Object *object, struct UndoCapture *capture);
int32_t VLM_AddOBAfter(void *parent, struct Object *sibling, struct Object *object, struct UndoCapture *capture);
int32_t captureundo_insertobject(struct Object *object, struct UndoCapture *capture);
int32_t VLM_RemoveObject(struct Object *object, struct UndoCapture *capture);
int32_t captureundo_removeobject(struct Object *object, struct UndoCapture *capture);
struct Object *VLM_RemoveOBHead(void *parent, struct UndoCapture *capture);
int32_t VLM_SetOBFlags(struct Object *object, uint32_t flags, struct UndoCapture *capture);
int32_t VLM_DeleteOBListObjects(struct Document *document, struct List *list, struct UndoCapture *capture);

/* ------------------------------------- boxes, parents and node lists */

void VLM_ClearCBBox(struct CBBox *box);
void VLM_ClearLBBox(struct CBBox *box);
void VLM_AddCPointCBBox(struct CBBox *box, COORD x, COORD y);
void VLM_AddLPointLBBox(struct CBBox *box, COORD x, COORD y);
struct CBBox *VLM_AddCBBoxCBBox(struct CBBox *box, const struct CBBox *other);
void VLM_AddLBBoxLBBox(struct CBBox *box, const struct CBBox *other);
void VLM_AddLBBoxCBBox(struct CBBox *box, const struct CBBox *other);
void VLM_AndCBBoxCBBox(struct CBBox *box, const struct CBBox *other);

/* Clamps of command arguments to the fields they are stored in. */
int16_t BOUND_EMS(int32_t value);
uint16_t BOUND_UEMS(int32_t value);
uint16_t BOUND_UEMS_INC(int32_t value);
uint16_t BOUND_SLUINT16(int32_t value);
uint16_t BOUND_SLUINT16_INC(int32_t value);
COORD BOUND_UCOORD(COORD value);
COORD BOUND_UCOORD_INC(COORD value);
int16_t BOUND_VSCALE(int32_t value);

/* Walks up the tree; each starts at the node itself (NULL in, NULL out). */
struct Document *VLM_ParentDOC(void *node);
struct LayoutElement *VLM_ParentLE(void *node);
void *VLM_ParentPG(void *node);
void *VLM_TopParentPG(void *node);
void *VLM_TrueParentPG(void *node);
void *CurrentTopPGHandle(void *node);

/* Node lists whose changes are recorded (a NULL capture records nothing).
 * A change whose record cannot be made is not made (0, or NULL). */
int32_t VLM_AddHNodeHead(void *parent, struct List *list, void *node, struct UndoCapture *capture);
int32_t VLM_AddHNodeTail(void *parent, struct List *list, void *node, struct UndoCapture *capture);
void *VLM_AddHNodeBefore(void *parent, struct List *list, void *before, void *node, struct UndoCapture *capture);
void *VLM_AddHNodeAfter(void *parent, struct List *list, void *after, void *node, struct UndoCapture *capture);
int32_t VLM_RemoveHNode(struct List *list, void *node, struct UndoCapture *capture);
void *VLM_RemoveHNodeHead(struct List *list, struct UndoCapture *capture);
void *VLM_RemoveHNodeTail(struct List *list, struct UndoCapture *capture);

/* ------------------------------------ what most kinds share, and ranges */

/* The copy a kind answers event 12 with: header, paint and private data
 * (size: header and private data); a text frame's copy gets an article of
 * its own. NULL when memory runs out, with nothing left linked. */
struct Object *duplicateOBJECT(void *parent, struct Object *object, uint32_t size, int16_t infront,
                               struct UndoCapture *capture);

/* Whether a point, mapped, lies in a box, edges included; boundPoint adds
 * the mapped point to the box. */
int32_t VLM_HandleInRange(const TM2D *map, const struct CBBox *box, COORD x, COORD y);
int32_t VLM_HandleInRangeOutput(struct TVD_Output *output, const struct CBBox *box, COORD x, COORD y);
void boundPoint(const TM2D *map, struct CBBox *box, COORD x, COORD y);

/* The rotation page of the object edit palette: angle fields 40 rotation,
 * 42 slant, 44 twist with steppers 41, 43, 45, flips 46 and 47, toggles
 * 50 lock, 51 constrain, 52 print. It shows the object's angles and flags,
 * and turns field edits and buttons into ROTATE, SKEW, LOCK, UNLOCK and
 * EDITOBJECT command lines; ep_rotate adds the deltas to the fields first. */
void epobject_set(struct WindowHandle *palette, struct Object *object);
/* The object pages' toggles shown by state and icon: any one toggle, and
 * the lock, constrain and print toggles (50 to 52) of the flags given. */
void setIconToggle(struct WindowHandle *palette, uint16_t id, bool on, uint16_t onIcon, uint16_t offIcon);
void showFlagToggles(struct WindowHandle *palette, uint32_t flags);
int32_t epobject_apply(struct WindowHandle *palette, struct Object *object);
int32_t ep_rotate(struct WindowHandle *palette, struct Object *object, int32_t rotation, int32_t slant, int32_t twist);
int32_t epobject_event(struct WindowHandle *palette, struct WinMsg *message, struct Object *object);

/* Hit test of the objects that hold text: the object and its container
 * kind (1: a text frame). */
int32_t VLM_ContainerInRange(struct TVD_Output *output, struct Object *object, const struct CBBox *box,
                             struct Object **found, int16_t *kind);
int32_t VLM_RefreshQContainer(struct Object *object, struct TVD_Output *output, void *region);
int32_t VLM_RefreshContainer(struct Object *object, struct TVD_Output *output, void *region);

/* A reference to an object, made for export filters, which may hand it
 * back in place of the object (node type VLMHOST_OBJECTREF). */
struct ObjectRef {
  struct TreeNode node;
  struct Object *object;
  struct List *children; /* references of a group's members */
};

/* The object entries of the host function table; modfunctbl goes on in it.
 * The common object tags are also where each kind's own tag functions
 * send the tags they do not know. */
extern const struct ModuleFunction objectmodfunctbl[];
int32_t Mset_objectattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_objectattr(void *object, const struct TagItem *tags);

/* ------------------------------------------------------ object geometry */

/* Damage of changed objects, text that wraps around them, and the
 * selection handles on screen, drawn so that drawing them again removes
 * them. Damage rectangles are window pixels. */
void VLM_DamageDWindowObject(struct DWindow *window, struct Object *object);
void VLM_DamageDWindowObjectBBox(struct DWindow *window, struct Object *object, struct CBBox *accumulator);
int32_t VLM_DamageObject(struct Object *object);
int32_t VLM_DamageOBList(struct List *list);
int32_t VLM_ObjectChanged(struct Object *object);
void VLM_DamageContainers(struct Object *object, int16_t onlywrapping);
void VLM_ReformatMPGContainers(void *node);
int16_t VLM_DrawSelectionHandles(struct DWindow *window);
void VLM_RefreshSelectionHandles(struct Document *document);
void VLM_DrawSelectionOutline(struct Document *document);
void VLM_DrawSampleOutline(struct Document *document, struct TVD_Output *output);

/* Where an object's coordinates lie in the layout, and the maps that turn
 * them by their containers' rotations; the caller frees every map
 * (TV_FreeTM2D). NULL reference: the object's top page. */
void VLM_GetObjectOffset(void *reference, struct Object *object, COORD *x, COORD *y);
int32_t createobjecttm2d(void *node, TM2D *map);
TM2D *VLM_CreateObjectPageTM2D(struct Object *object);
TM2D *VLM_CreateObjectParentPageTM2D(struct Object *object);
TM2D *VLM_CreateObjectTM2D(struct Object *object);
TM2D *VLM_CreateObjectParentTM2D(struct Object *object);
int32_t VLM_SetObjectOutputTM2D(void *node, struct TVD_Output *output);

/* Hit tests: the frontmost (all = 1) or backmost (all = 0) object under a
 * box of layout coordinates (*found is set only on a hit: 1), and the
 * objects or parts in a marquee, or inside a lasso path (an MHandle as
 * VLM_IsPathInPath reads it, 0 for none), added to a list. */
int32_t recursive_inrange(void *reference, void *node, struct Object **found, const struct CBBox *box,
                          struct TVD_Output *output, int16_t all);
int32_t recursive_getselection(void *reference, void *node, struct List *list, const struct CBBox *box, uintptr_t lasso,
                               struct TVD_Output *output);

/* Whether the box around a point is in (near) the output's current path or
 * a stored path (a 32-bit byte length, then its elements). */
int32_t VLM_IsPathInPath(struct TVD_Output *output, const struct CBBox *point, MHandle path);
int32_t VLM_IsPathNearPath(struct TVD_Output *output, const struct CBBox *point, MHandle path);

/* Coordinate spaces: object space (as objects store them), layout space
 * (the window's page or spread) and ruler space. NULL object: the value as
 * it is; NULL reference: the object's top page. Results saturate at the
 * ends of the COORD range. */
COORD VLM_FromObjectHCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_FromObjectVCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_ToObjectHCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_ToObjectVCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_FromPageHCOORD(void *node, COORD value);
COORD VLM_FromPageVCOORD(void *node, COORD value);
COORD VLM_ToPageHCOORD(void *node, COORD value);
COORD VLM_ToPageVCOORD(void *node, COORD value);
COORD VLM_FromDWObjectHCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_FromDWObjectVCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_ToDWObjectHCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_ToDWObjectVCOORD(void *reference, struct Object *object, COORD value);
COORD VLM_FromDWPageHCOORD(void *node, COORD value);
COORD VLM_FromDWPageVCOORD(void *node, COORD value);
COORD VLM_ToDWPageHCOORD(void *node, COORD value);
COORD VLM_ToDWPageVCOORD(void *node, COORD value);

/* Snapping to the grid and the guides: points {x, y} and boxes, moved in
 * place; the answer has bit 1 when x was snapped and bit 2 when y was. The
 * master-page forms take page space and the window's mode bits (DWFLAG_);
 * a negative page number is DW_MPGVIEW with the side. */
int32_t VLM_SnapMPPoint(struct MasterPage *masterpage, struct LayoutElement *element, int32_t number, uint32_t mode,
                        COORD *point);
int32_t VLM_SnapMPBBox(struct MasterPage *masterpage, struct LayoutElement *element, int32_t number, uint32_t mode,
                       struct CBBox *box, COORD *offset);
int32_t VLM_SnapPoint(struct DWindow *window, COORD *point);
int32_t VLM_SnapBBox(struct DWindow *window, struct CBBox *box, COORD *offset);

/* Where objects live: a page-like node's rectangle ({0, 0, 0, 0} for any
 * other), whether an object lies on a page, and the lists of a node's
 * child objects (back to front) and pages; NULL where it has none. */
void VLM_GetPageDimensions(void *node, struct CBBox *rect);
int32_t VLM_ObjectOnPage(void *page, struct Object *object);
struct List *get_obhlisthandle(void *node);
struct Object *VLM_GetLastChildOB(void *node);
struct List *get_pghlisthandle(void *node);
}  // extern "C"

#define VLM_ObjectEvent(object, code, ...) (VLM_ObjectEvent)(object, code, TV_TAGWORDS(__VA_ARGS__))
namespace talvenor::vlm {
// Whether objects of the kind hold objects (a ContainerObject's list).
bool isContainerKind(int16_t kind);
// Containers nest at most this deep: their events recurse into members.
constexpr int32_t kDeepestNesting = 256;
// The containers at and above a node (0 for a page or any other node).
int32_t nestingDepth(void *node);
// The registry of live objects: ids are handed out increasing and never
// reused in a run.
//
// The object a script names by an id word, when it is in a document and no
// undo step holds it (or a container above it) as deleted; NULL otherwise.
struct Object *objectOfId(const char *word);
// Whether an undo step holds the object as deleted.
void holdObject(struct Object *object, bool held);
// Frees an object's paint, extension data and record, and forgets its id.
void destroyObject(struct Object *object);
// Deletes every object of a list through its kind, without undo.
void deleteObjects(struct List *objects);
// Frees an entry that left its OBList, with its parts; the entries kept
// for reuse go at the end of a run.
void freeEntry(struct OBEntry *entry);
void freeSpareEntries();
// Whether a part is of a kind an OBList keeps (a copy of a list drops the
// others).
bool knownPart(const struct OBPart &part);
// The XOR handles of the selection on a window: an object's handles, one
// part's handle, the common rotation point. Drawing them twice removes them.
void xorObjectHandles(struct DWindow *window, struct Object *object, struct OBEntry *entry);
void xorPartHandle(struct DWindow *window, struct Object *object, const struct OBPart *part);
void xorRotationPoint(struct DWindow *window, COORD x, COORD y);
// The rotation point's handle at (x, y) in complement mode, into a window
// refresh that is drawing already.
void drawRotationHandle(struct DWindow *window, COORD x, COORD y);
// A point handle at (x, y) of a shape the object holds, through `map` into
// the object's coordinates and its rotation, on the page where the window
// shows the object.
void xorPointHandle(struct DWindow *window, struct Object *object, const TM2D *map, COORD x, COORD y);
// The selected objects' outlines in complement mode, moved by (dx, dy),
// with `shape` applied to the output before each object is placed (NULL:
// none); in a draw of its own when `bracket`, else into a window refresh
// that is drawing already.
void xorSelectionOutline(struct DWindow *window, COORD dx, COORD dy, void (*shape)(struct TVD_Output *, const void *),
                         const void *data, bool bracket);
// One object's outline in complement mode, moved by (dx, dy), into a
// window refresh that is drawing already; selected or not.
void xorObjectOutline(struct DWindow *window, struct Object *object, COORD dx, COORD dy);

// A command line built word by word, coordinates in the user's units, and
// run as a script runs it; a line missing a word (no memory) is never run.
class CommandLine {
 public:
  explicit CommandLine(const char *name) : cmd_(TV_BeginCmd(vlmApp, name)) {}
  ~CommandLine() {
    if (cmd_) TV_FreeCmd(cmd_);
  }
  CommandLine(const CommandLine &) = delete;
  CommandLine &operator=(const CommandLine &) = delete;

  CommandLine &word(const char *text) { return add(cmd_ && TV_AddCmdStr(cmd_, text)); }
  CommandLine &across(COORD value) { return add(cmd_ && VLM_AddCmdHCOORD(cmd_, value)); }
  CommandLine &down(COORD value) { return add(cmd_ && VLM_AddCmdVCOORD(cmd_, value)); }
  CommandLine &decimal(int32_t value, uint16_t scale, const char *suffix) {
    return add(cmd_ && VLM_AddCmdDec(cmd_, value, scale, suffix));
  }
  // The command's answer; 0 when it was not run.
  int32_t run() {
    if (!ok_ || !cmd_) return 0;
    MacroCmd *cmd = cmd_;
    cmd_ = nullptr;
    return TV_ExecuteCmd(cmd);
  }

 private:
  CommandLine &add(bool added) {
    ok_ = ok_ && added;
    return *this;
  }
  MacroCmd *cmd_;
  bool ok_ = true;
};

// What the mouse drags of the object tools share. A drag is pressed
// (kDragPressed) until the pointer went more than 2 pixels from the click,
// then dragging (kDragDragging); its feedback shows only while dragging.
namespace drag {
constexpr int32_t kDragPressed = 0, kDragDragging = 2;
constexpr uint16_t kAntsPattern = 0xF0F0;
// The window's mouse is given to `callback` until end(); the window is
// marked as dragging.
void begin(struct DWindow *window, int32_t mode, int32_t (*callback)(struct DWindow *, struct WinMsg *, void *),
           void *data);
// Gives the mouse back to the tool; the drag state returns to pressed.
void end(struct DWindow *window);
// The window pixel of a layout point (the display transform is set).
void toPixels(struct DWindow *window, COORD x, COORD y, int32_t *pixel);
// The layout point under a window pixel.
void toLayout(struct DWindow *window, int32_t x, int32_t y, COORD *point);
// While pressed: true, and the state set to dragging, once `point` lies
// more than 2 pixels from the click pixel across or down.
bool passThreshold(struct DWindow *window, const int32_t click[2], const COORD point[2]);
// One tick of a DRAGDELAY countdown that runs only while pressed: true
// when it reached 0 with this tick.
bool countDown(const struct DWindow *window, uint16_t &countdown);
// The dashes start at phase 0; each march draws once more with the answer,
// which moves the dashes shown on by two pixels, and keeps the new pattern
// for the next erase.
void startAnts(struct DWindow *window);
uint16_t march(struct DWindow *window);
// Feedback out of a refresh: the window pixels between two corners are
// damaged, and the refresh draws the page there and the feedback over it.
void damagePixels(struct DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Lines in window pixels in complement mode with the symbolic pen and the
// pattern, into a refresh drawing already; out of one (`bracket`), their
// pixels damaged.
void xorPolyline(struct DWindow *window, const int32_t *pixels, size_t points, uint16_t pattern, bool bracket);
// The rectangle of two layout corners, as xorPolyline draws it.
void xorRectangle(struct DWindow *window, const struct CBBox &box, uint16_t pattern, bool bracket);
// Whether a message's mouse lies in the view.
bool inView(const struct DWindow *window, const struct WinMsg *message);
}  // namespace drag
// Angles stay within a turn, by remainder with the sign of the sum.
inline int32_t wrapAngle(int64_t angle) { return static_cast<int32_t>(angle % ANGLE_TURN); }
// An object, or the object that a reference node made for export names.
struct Object *objectOfNode(void *node);
// The map, output and undo capture an event's tags carry; NULL when the
// tags lack them.
inline TM2D *mapOf(const struct TagItem *tags) { return tagValue<TM2D *>(tags, OBJTAG_TM2D); }
inline struct TVD_Output *outputOf(const struct TagItem *tags) { return tagValue<TVD_Output *>(tags, OBJTAG_Output); }
inline struct UndoCapture *captureOf(const struct TagItem *tags) {
  return tagValue<UndoCapture *>(tags, OBJTAG_Capture);
}
// What the kinds' events share. The map turned by the object's angles
// about a centre (its own by default) maps the object's unturned
// geometry; a NULL map gives the turn alone; the caller frees it.
TM2D *turnedMap(const TM2D *map, const struct Object &object, COORD cx, COORD cy);
TM2D *turnedMap(const TM2D *map, const struct Object &object);
// Where a point of the unturned geometry shows through a map turned about
// the object's present centre: what the Edit commands' ADJUST keeps still.
struct Shown {
  COORD x, y;
};
Shown shownAt(const TM2D *map, const struct Object &object, COORD x, COORD y);
// An object bracket on the output turned the same way; false when it does
// not open. Its end closes it, and a failed step inside fails the event.
bool beginTurned(struct TVD_Output *output, const struct Object &object);
int32_t endTurned(struct TVD_Output *output, bool done);
// Events 3 (the callback of the tag), 13 (the tag's map turned) and 16
// (the display box added to the tag's box).
uintptr_t callObjectBack(struct Object *object, const struct TagItem *tags);
int32_t turnTagMap(struct Object *object, const struct TagItem *tags);
int32_t addDisplayBox(struct Object *object, const struct TagItem *tags);
// Whether a probe overlaps the display box, touching edges included.
bool touchesDisplayBox(const struct Object &object, const struct CBBox &probe);
// The header fields a copy takes over from its source.
void copyHeader(struct Object *copy, const struct Object *source);
// A kind's answer to an event, and the outline it draws on an output.
using KindEvent = int32_t (*)(struct Object *object, const struct TagItem *tags);
using Outline = int32_t (*)(struct Object *object, struct TVD_Output *output);
// Event 2 (duplicate): a copy of the whole record of `size` bytes under the
// tag's parent, in front unless the mode says behind.
uintptr_t duplicateKind(struct Object *object, const struct TagItem *tags, uint32_t size);
// Event 27 (loaded): bounds made again only when the load left them stale.
int32_t boundIfStale(struct Object *object, const struct TagItem *tags, KindEvent bound);
// Bounds after a change of geometry: with the sender's map, else with the
// parent page's, so that a turn sent without a map still leaves true bounds.
int32_t boundAfter(struct Object *object, const struct TagItem *tags, KindEvent bound);
// The geometry boxes and text columns share: a rectangle held as two
// opposite corners, parent coordinates before the object's turn, seen
// through the corners of the kind's record.
struct CornerRect {
  COORD &x1, &y1, &x2, &y2;
};
// The header's unturned box, ordered, and its centre (unless fixed);
// placeRect sets both.
void keepCoordBox(struct Object &object, const CornerRect &rect);
void centreOnRect(struct Object &object, const CornerRect &rect);
void placeRect(struct Object &object, const CornerRect &rect);
// What the shared events need of a rectangle kind: the undo record of its
// geometry, and its bounds.
struct RectKind {
  int32_t (*capture)(struct Object *object, struct UndoCapture *capture);
  KindEvent bound;
};
// POSITION x1 y1 x2 y2 [ADJUST] of the Edit commands of kinds held by two
// corners: the corners read page-relative keep the place a turn about the
// old centre showed them at; ADJUST moves them so that the first corner
// shows where it did while the centre follows; a text frame's columns are
// scaled by the new width over the old.
void placeCorners(struct Object *object, const CornerRect &rect, char **position, bool adjust,
                  struct UndoCapture *capture);
// The opening every kind's Edit command shares: the target of the kind,
// its edit step begun, the header recorded before the common keywords
// change it, then the kind's own records (`record`, false when one cannot
// be made). The object, its step in `capture` for VLM_EndObjectEdit; NULL,
// the step abandoned, when any of that fails.
struct Object *beginKindEdit(int32_t count, char **words, int16_t kind, struct UndoCapture *&capture,
                             const std::function<bool(struct Object *, struct UndoCapture *)> &record);
// The geometry undo keeps of a rectangle kind, and its restoring (the
// unturned box made again from the corners).
struct RectState {
  COORD x1, y1, x2, y2;
  struct CBBox displaybox;
  COORD centerx, centery;
};
RectState rectState(const struct Object &object, const CornerRect &rect);
void restoreRect(struct Object &object, const CornerRect &rect, const RectState &state);
// Event 14 (bound): the centre and the unturned box kept, the display box
// the corners through the map turned by the object's angles (NULL: the
// turn alone), grown by `reach` on every side; 0 when the map cannot be
// made.
int32_t boundRect(struct Object &object, const CornerRect &rect, const TM2D *map, COORD reach);
// Event 17 (the unturned box): the corners added to the tag's box, through
// the tag's map turned by the object's angles when there is one.
int32_t addRectCorners(struct Object *object, const CornerRect &rect, const struct TagItem *tags);
// Event 18 (in range): the outline the kind draws on the turned output,
// tested against the tag's probe, inside it or, for `outline`, near it
// with the probe grown by half the stroke.
int32_t rectInRange(struct Object *object, const struct TagItem *tags, Outline fillpath, bool outline);
// Events 12 (nudge) and 11 (rotate): the corners, the display box and,
// with `centre`, the centre moved by the tag's offset, each held to what a
// coordinate can be, the geometry recorded first; a turn bounds anew.
int32_t nudgeRect(struct Object *object, const CornerRect &rect, const struct TagItem *tags, const RectKind &kind,
                  bool centre);
int32_t rotateRect(struct Object *object, const CornerRect &rect, const struct TagItem *tags, const RectKind &kind,
                   bool centre);
// Event 22 (nudge) of the kinds that keep points of their own (a centre,
// corners, a frame): the geometry recorded by `record` first, the kind's
// points moved by `move`, then the display box and the rotation centre,
// all by the tag's offset; 0 without the offset or the record.
int32_t nudgeShape(struct Object *object, const struct TagItem *tags,
                   int32_t (*record)(struct Object *object, struct UndoCapture *capture),
                   void (*move)(struct Object *object, int64_t dx, int64_t dy));
// Scales the corners (x1, y1) and (x2, y2) of a turned object through
// `scale` about its scaled centre, which becomes the object's centre;
// false when a map cannot be made.
bool scaleCorners(struct Object *object, const TM2D *map, const TM2D *scale, COORD &x1, COORD &y1, COORD &x2,
                  COORD &y2);
// Event 15 (scale): the two corners and the centre mapped by the tag's
// scale through the object's turned frame, so that the rectangle stays
// one in its own frame, and bounded anew.
int32_t scaleRect(struct Object *object, const CornerRect &rect, const struct TagItem *tags, const RectKind &kind);
// The geometry ellipses and polygons share: a centre and two radii, parent
// coordinates before the object's turn, seen through the kind's record.
struct CentreRadii {
  COORD &cx, &cy, &rx, &ry;
};
// The four words of a Draw command or of POSITION: the centre read
// page-relative, the radii as lengths.
void readCentreRadii(struct Object *object, const CentreRadii &shape, char **words);
// POSITION cx cy rx ry [ADJUST] of the Edit commands of such kinds: the new
// centre shows where a turn about the old rotation centre showed it; ADJUST
// moves it (and the rotation centre that follows it) so that it still shows
// there once the rotation centre has moved. `centre` puts the kind's
// rotation centre on its shape unless it is fixed; a text frame's columns
// are scaled by the kind's unturned `width`, new over old.
void placeCentreRadii(struct Object *object, const CentreRadii &shape, char **position, bool adjust,
                      struct UndoCapture *capture, void (*centre)(struct Object *object),
                      COORD (*width)(struct Object *object));
// CENTERX, CENTERY, RADIUSX and RADIUSY of a Get command's POSITION array.
bool addCentreRadii(struct MacroArray *array, struct Object *object, const CentreRadii &shape);
// The points of a kind's unturned geometry added to a box through a map
// (NULL: as they are).
using AddGeometry = void (*)(struct Object *object, const TM2D *map, struct CBBox *box);
// Event 14 (bound) of a shape: the display box the geometry through the
// map turned by the object's angles, grown by the stroke weight on every
// side; 0 when the map cannot be made.
int32_t boundShape(struct Object *object, const TM2D *map, AddGeometry add);
// Event 17 (the unturned box) of a shape: the geometry added to the tag's
// box, through the tag's map turned by the object's angles when there is
// one.
int32_t addShapeGeometry(struct Object *object, const struct TagItem *tags, AddGeometry add);
// Whether event 18 tests the outline alone: in mode 2, and in mode 0
// (ranges) for an object stroked and not filled. A shape's test is then its
// stroke outline with the probe grown by half the stroke, else its fill
// outline.
bool testsOutline(const struct Object &object, const struct TagItem *tags);
int32_t shapeInRange(struct Object *object, const struct TagItem *tags, Outline fillpath, Outline strokepath);
// The events every drawn kind answers alike: the colours of its fill and
// stroke, the tag's callback, the file events it has nothing of its own
// for, its turn, its display box, its pens and the quick redraw of its
// frame's text; 0 for any other.
uintptr_t commonKindEvent(struct Object *object, uint32_t event, const struct TagItem *tags);
// A kind's host maker keeps its new object when the object takes the
// maker's tags; otherwise the object goes again and the answer is NULL.
struct Object *keptIf(struct Object *object, bool taken);
// The feedback lines of an outline on the turned output: the stroke the
// sender asks for (with a mode), else one-pixel lines in the stroke's dash.
bool feedbackOutline(struct TVD_Output *output, struct Object *object, Outline outline, bool asked,
                     bool (*askedStroke)(struct TVD_Output *output));
// A kind's outline event drawn that way on the output of the tags, turned
// by the object's rotation, in the dashed interface stroke when asked.
int32_t outlineFeedback(struct Object *object, const struct TagItem *tags, Outline outline);
// Painting an outline the kind draws on its turned output: its fill, its
// stroke, or a plain stroke of the stroke set on the output; the text of a
// frame drawn between.
bool fillOutline(struct TVD_Output *output, struct Object *object, Outline outline);
bool strokeOutline(struct TVD_Output *output, struct Object *object, Outline outline);
bool traceOutline(struct TVD_Output *output, struct Object *object, Outline outline);
bool refreshFrameText(struct Object *object, struct TVD_Output *output, const struct TagItem *tags);
// Event 14 (the output turned by the object's angles about its centre).
int32_t turnOutput(struct Object *object, const struct TagItem *tags);
// Event 26 (refresh) of a shape: the fill outline filled, a frame's text,
// then the stroke outline stroked, traced in wire frame, or traced plainly
// for a frame that shows its outline.
int32_t refreshShape(struct Object *object, const struct TagItem *tags, Outline fillpath, Outline strokepath);
// Event 20 (selection): the object added to the tag's list when the kind's
// range test takes it.
int32_t selectInRange(struct Object *object, const struct TagItem *tags, KindEvent inrange);
// Events 30 to 32: an outline built on the tags' output turned by the
// object's angles; 0 for no outline.
int32_t outlineOnOutput(struct Object *object, const struct TagItem *tags, Outline outline);
// Event 39 (information) of kinds without a dialog of their own: a note.
int32_t infoNote();
// Answers that VLM_IsPathInPath (inside) or VLM_IsPathNearPath will give
// without the outline being built: `settles` is true when a segment that
// the walk of the outline certainly reaches (device points, as the
// output's path holds them) makes the test answer 1, provided the lasso
// (0 for none) is usable (`lassoUsable`); false leaves the answer open.
class SurePathHit {
 public:
  SurePathHit(struct TVD_Output *output, const struct CBBox &probe, bool inside);
  bool settles(const double p[2], const double q[2]) const;
  static bool lassoUsable(MHandle lasso);

 private:
  bool usable_ = false, inside_;
  double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0, row_ = 0;
};
// The size a kind asks for a new object of its own (0: it makes none so).
uint32_t kindObjectSize(int16_t kind);
// Whether a plug-in serves the kind (its data is the plug-in's, stored and
// read back only through the kind's events).
bool pluginKind(int16_t kind);
// While an extension's command runs, the object entries of the host table
// record what they change into its undo step: an object linked into the
// step's document as a creation, and the state of an object before its
// first lock or attribute change (header and stored kind data). Ending the
// recording drops the records of objects left as they were, and gives the
// recording of an enclosing command back.
void beginHostRecording(struct UndoCapture *capture);
void endHostRecording();
// The offsets of moves and nudges, shared by objects and their points:
// OFFSET dx dy or the preference's move offset; the direction words
// (LEFT | RIGHT, UP | DOWN) by a nudge pair, `along` the direction and
// `across` it.
void moveOffset(int32_t count, char **words, COORD offset[2]);
void nudgeOffset(int32_t count, char **words, COORD along, COORD across, COORD offset[2]);
// Command targets
//
// Ends the undo step of a command that failed after opening it: a step
// holding more than its `unchanged` first records (those written before any
// change, such as the damage of the targets) is stored as it is, so that
// undo still takes back what was changed; one that changed nothing is
// dropped. A step opened inside an open group only closes its level. The
// answer is 0, the failed command's.
int32_t closeFailedStep(struct UndoCapture *capture, uint32_t unchanged);
// The records an undo step holds so far (0 without a step).
uint32_t recordsIn(const struct UndoCapture *capture);
// Adds an undo record holding the payload: 1 without a capture, 0 when the
// record cannot be made.
template <typename Payload>
int32_t captureRecord(struct UndoCapture *capture, UndoFunc fn, const Payload &payload) {
  if (!capture) return 1;
  auto *record = static_cast<Payload *>(VLM_AddToUndoCapture(capture, fn, sizeof(Payload)));
  if (!record) return 0;
  *record = payload;
  return 1;
}
// Takes back a record of an object's geometry (a Record beginning with its
// object): the object is recorded again for redo first, by `capture`,
// and a redo record that cannot be made does not stop the undo; then
// `restore` puts the record back.
template <typename Record, typename Restore>
int32_t takeBackGeometry(void *data, int32_t mode, struct UndoCapture *redo,
                         int32_t (*capture)(struct Object *object, struct UndoCapture *capture), Restore restore) {
  if (mode != UNDO_TAKEBACK) return 1;
  const Record &record = *static_cast<const Record *>(data);
  capture(record.object, redo);
  restore(record);
  return 1;
}
// The map an object command hands each object's events with: from the
// object's parent into its page (VLM_CreateObjectParentPageTM2D), or into
// the layout of the window's page (VLM_CreateObjectParentTM2D).
using ParentMap = TM2D *(*)(struct Object *object);
// What a stored object step asks to be refreshed, unless its command says.
constexpr uint32_t kRefreshStepped = REFRESH_MENUS | REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE |
                                     REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;
// How a step frames its command's work: the refresh it asks for when it is
// stored (or whatever its end, with refreshAlways); whether the handles come
// off and the targets are redrawn around the work; and when the page range
// is recomputed: once the step succeeds, whenever it holds more than its
// opening records (a failed step that is stored included), or never.
struct StepStyle {
  enum class Range : uint8_t { WhenDone, WhenChanged, Never };
  uint32_t refresh = kRefreshStepped;
  bool refreshAlways = false;
  bool redraw = true;
  Range range = Range::WhenDone;
};
// One object command's undo step over its targets. A step that fails after
// the objects' events recorded changes is stored as it is, since its
// records undo what was done, and the command answers 0; a step that holds
// no change is dropped.
class Step {
 public:
  Step(struct Document *document, struct List *targets, struct UndoCapture *capture,
       ParentMap mapOf = VLM_CreateObjectParentPageTM2D, const StepStyle &style = {})
      : document_(document), targets_(targets), capture_(capture), mapOf_(mapOf), style_(style) {}

  struct UndoCapture *capture() const {
    return capture_;
  }
  struct List *targets() const {
    return targets_;
  }
  // The list a later pass works on, damaged and recorded when the step
  // closes; the caller frees the one it replaces.
  void retarget(struct List *targets) { targets_ = targets; }

  // Sends a changing event with the step's map and capture; false when the
  // object refused it.
  bool change(struct Object *object, uint32_t event, const struct TagItem *more);
  // The move event by {dx, dy}, with a move mode when one is given.
  bool move(struct Object *object, const COORD offset[2], const uintptr_t *mode);
  // The object's coordinate bounds through the step's map.
  struct CBBox bounds(struct Object *object) const;
  // Puts the object on the page, spread or pasteboard where it now lies.
  void rehome(struct Object *object);

  // The targets recorded for redrawing and their handles taken off.
  bool open();
  // Redraws the targets and closes the step: 1 with the refresh of moved
  // objects asked for, or 0 after a failure.
  int32_t close(bool done, bool handlesAfterClose = false);
  // Closes a failed step as closeFailedStep does, counting the records
  // made before the open step changed anything.
  int32_t fail();

 private:
  int32_t finish();

  struct Document *document_;
  struct List *targets_;
  struct UndoCapture *capture_;
  ParentMap mapOf_;
  StepStyle style_;
  // The records the open step held, none of them a change; until it is
  // open, a failure drops the step whatever it holds.
  uint32_t unchanged_ = UINT32_MAX;
};
// Runs one command's step over its targets: opens it, hands it to `body`,
// which answers whether all went well, and closes it; the step's targets
// are freed.
template <typename Body>
int32_t runStep(struct Document *document, struct List *targets, enum ProgramStringId name, Body body,
                bool handlesAfterClose = false, ParentMap mapOf = VLM_CreateObjectParentPageTM2D,
                const StepStyle &style = {}) {
  struct UndoCapture *capture = VLM_BeginUndoCapture(document, programText(name));
  if (!capture) {
    VLM_FreeOBList(targets);
    return 0;
  }
  Step step(document, targets, capture, mapOf, style);
  if (!step.open()) {
    VLM_FreeOBList(targets);
    return step.fail();
  }
  const int32_t answer = step.close(body(step), handlesAfterClose);
  VLM_FreeOBList(step.targets());
  return answer;
}
}  // namespace talvenor::vlm

// What the files of the objects area share among themselves.
namespace talvenor::vlm::objects {
// The record of an OBList; NULL for a list without one.
struct OBListData *dataOf(struct List *list);
// An entry's parts freed; a copy of a part added to an entry's (NULL when
// memory runs out).
void freeParts(struct OBEntry *entry);
struct OBPart *appendPart(struct OBEntry *entry, const struct OBPart &part);
// The current window when it shows the document, else NULL.
struct DWindow *windowOf(struct Document *document);
// Whether the window shows the object: on its page or spread; on the
// pasteboard of its layout element; always, when it belongs to a master
// page.
bool windowShows(const struct DWindow *window, struct Object *object);
// Tool modes that show the selection's handles and its rotation point.
bool showsRotationPoint(int32_t mode);
// The reference of an object's maps into the layout: the document's
// current page.
void *currentReference(struct Object *object);
// A box moved by an offset, each edge held to what a coordinate can be.
struct CBBox movedBy(const struct CBBox &box, COORD dx, COORD dy);
}  // namespace talvenor::vlm::objects

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rundo(void);
void Rredo(void);
void Rcut(void);
void Rcopy(void);
void Rpaste(void);
void Rpaste_asis(void);
void Rdelete(void);
void Rselect_all(void);
void Rdeselect_all(void);
void Rduplicate(void);
void Rduplicate_nooffset(void);
void Rgroup(void);
void Rungroup(void);
void Rlock_object(void);
void Runlock_object(void);
void Rbring_to_front(void);
void Rbring_forward(void);
void Rsend_to_back(void);
void Rsend_backward(void);
void Rdissolve_object(void);
void Rtext_wrap(void);
void Rtransform(void);
void Rtransform_defaults(void);
void Rrotate(void);
void Ralign_object(void);
void Rdistribute(void);
void Rmove_object(void);
void Rmove_to_page(void);
void topbar_event(struct WinMsg *message);
void topbar_update(struct DWindow *window);
void Rinformation(void);
void Robject_linefill(void);
void Robject_info(void);
void Rpaste_special(void);

/* The object tool (tool modes 1 and 8): its key actions, and whether the
 * document and window are given, the window's tool is an object tool and
 * the selection is not empty (1; a missing document or window beeps). */
void Rdeselect_objects(void);
void Rselect_objectabove(void);
void Rselect_objectbelow(void);
int32_t VLM_ObjectSelected(struct Document *document, struct DWindow *window);
/* The resize pointer (10 to 13) for a handle whose unturned pointer is
 * `pointer`, turned by the object's smaller angle. */
uint16_t VLM_GetRotatedResizePointer(struct Object *object, uint16_t pointer);
/* The object tool's drags: the mouse callbacks of the multiple resize, the
 * move, the rectangle and the lasso, their feedback (flag 1: in a draw of
 * its own; 0: into a refresh drawing already) and the move's step. */
int32_t Rresize_multiple(struct DWindow *window, struct WinMsg *message, void *data);
int32_t Rdrag_objectoutline(struct DWindow *window, struct WinMsg *message, void *data);
int32_t Rdrag_objectselect(struct DWindow *window, struct WinMsg *message, void *data);
int32_t Rdrag_objectlasso(struct DWindow *window, struct WinMsg *message, void *data);
void resizemultiple(void *record, struct DWindow *window, int16_t flag);
/* The rotate tool's drags: moving the rotation centre, and turning or
 * skewing the selection about it; each follows the mouse (the _mm
 * functions) and draws its feedback (flag 1: out of a refresh, its pixels
 * damaged). */
int32_t Rdrag_rotatepoint(struct DWindow *window, struct WinMsg *message, void *data);
int32_t Rrotate_objectoutline(struct DWindow *window, struct WinMsg *message, void *data);
void dragrotatepoint_mm(struct DWindow *window, int16_t x, int16_t y, uint16_t qualifiers);
void rotateobject_mm(struct DWindow *window, int16_t x, int16_t y, uint16_t qualifiers);
void drawdragrotatepoint(struct DWindow *window, int16_t flag);
void drawrotateobject(struct DWindow *window, int16_t flag);
void drawdragobject(struct DWindow *window, int16_t flag);
void drawdragselect(struct DWindow *window, int16_t flag);
void drawdraglasso(struct DWindow *window, int16_t flag);
void dragobject_mm(struct DWindow *window, int16_t x, int16_t y, uint16_t qualifiers);
/* Object styles. The object-style menu applies the style of an entry of
 * the program's object-style list (52000 + its position; with shift it
 * edits the style, or opens Define Object Styles for the entry without
 * one). Define Object Styles (requester 1044) and its refresh steps; the
 * style-name dialog (requester 3038: 1 when confirmed, the name cut after a
 * whole character); new, edit and delete (1 when confirmed or issued); the
 * style files (append and save ask over the window: 1 when a file was
 * chosen and its path fits 255 bytes; saveas writes the default file in the
 * preferences folder: 1 when its path could be made). */
void Rdefine_objectstyles(void);
void execute_objectstylesmenu(uint16_t id, uint16_t qualifiers);
int32_t objectstyle_callback(struct WinMsg *message);
void update_objectstyle(struct WindowHandle *requester);
void update_objectstyleinfo(struct WindowHandle *requester);
int32_t new_objectstyle(struct WindowHandle *parent, struct LayoutElement *element);
int32_t edit_objectstyle(struct WindowHandle *parent, struct StyleTag *style);
int32_t delete_objectstyle(struct StyleTag *style);
int32_t append_objectstyle(struct WindowHandle *parent);
int32_t save_objectstyle(struct WindowHandle *parent);
int32_t saveas_objectstyle(void);
int32_t get_objecttag(struct WindowHandle *parent, struct LayoutElement *element, struct VStr64 *name,
                      struct FillStrokeEdit *record);
int32_t objecttag_callback(struct WinMsg *message);
/* Line and Fill on the selection: each apply issues the record's fill and
 * strokes (those not mixed) onto the selected objects, its records landing
 * in the preview capture (opened at the first apply, named "1") when a
 * pointer to one is given; 1. */
int32_t objectlinefill_apply(void *page, struct FillStrokeEdit *record, struct UndoCapture **capture);
}  // extern "C"

#endif
