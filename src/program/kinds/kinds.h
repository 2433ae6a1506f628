/* kinds/kinds.h: the object kinds: their event handlers and commands,
 * boxes and text columns, groups and compounds, tables and text objects,
 * and the host functions with which filters make objects of the drawing
 * kinds and read and write the elements of path objects (host ids 36, 40 to 42,
 * 44 to 49, 52 and 63), each in its kind's file.
 *
 * A group is an object that owns a list of members and passes its events on
 * to them; a compound is the same record painted as one shape. Members keep
 * the coordinates of the group's parent: the group's own rectangle (bounds)
 * and content values ride along, but they are never applied to the members
 * when drawing. The shared steps below take the kind from the object, so a
 * compound's handler can hand every event it does not treat itself to
 * talvenor::vlm::group::event.
 */
#ifndef VELLUMET_KINDS_H
#define VELLUMET_KINDS_H

#include <functional>
#include <vector>

#include "TalvenorDisp.h"
#include "common/common.h"
#include "objects/objects.h"
#include "paint/paint.h"

struct Article;
struct Document;

extern "C" {

/* Handlers and Get commands of the built-in kinds. */
uintptr_t objectevent_drawing(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_group(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_compound(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_box(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_line(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_ellipse(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_grid(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_polygon(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_path(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_column(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_picture(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_eps(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_textobj(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_table(struct Object *object, uint32_t event, const struct TagItem *tags);
int32_t get_drawing(int32_t count, char **words);
int32_t get_line(int32_t count, char **words);
int32_t get_ellipse(int32_t count, char **words);
int32_t get_grid(int32_t count, char **words);
int32_t get_polygon(int32_t count, char **words);
int32_t get_path(int32_t count, char **words);
int32_t get_column(int32_t count, char **words);
int32_t get_picture(int32_t count, char **words);
int32_t get_eps(int32_t count, char **words);
int32_t get_textobj(int32_t count, char **words);
int32_t Cget_table(int32_t count, char **words);

/* The slot of the paint of a table cell (the two indices of a selected
 * cell): its fill (0) or its top, bottom, left or right border (1 to 4); the
 * cell is made when missing. NULL when there is no such cell. */
FSD *TABLE_CellFSD(struct Object *table, uint16_t first, uint16_t second, uint16_t part);

/* Boxes: the record and the commands. */
#define BOX_CORNERS 4
struct Box {
  struct Object object;
  COORD x1, y1, x2, y2;         /* opposite corners as given, parent coordinates before the rotation */
  uint8_t corners[BOX_CORNERS]; /* corner shapes: top-left, top-right, bottom-right, bottom-left */
  COORD radii[BOX_CORNERS][2];  /* horizontal and vertical radius of each corner */
};

/* The outline every drawing, hit test and path of a box builds, in the
 * box's own coordinates on an output its caller has turned. */
int32_t fillpath_box(struct Object *object, struct TVD_Output *output);

/* The box's geometry record: no capture records nothing (1); 0 when the
 * record cannot be made. */
int32_t captureundo_box(struct Object *object, struct UndoCapture *capture);
int32_t undo_box(void *record, int32_t mode, struct UndoCapture *redo);

/* The interactive events of boxes: the edit-palette page, the resize
 * drag, key messages of the tool and the handle under the pointer. */
uintptr_t editpalette_BOX(struct Object *object, const struct TagItem *tags);
uintptr_t resize_BOX(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_BOX(struct Object *object, const struct TagItem *tags);
uintptr_t pointgrab_BOX(struct Object *object, const struct TagItem *tags);

/* Host functions: a new box under a parent (no undo, bounds stale), and
 * the box tags, which fall through to the common object tags. */
struct Object *Mnew_box(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const struct TagItem *tags);
struct Object *Mnew_drawing(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const struct TagItem *tags);
int32_t Mset_boxattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_boxattr(void *object, const struct TagItem *tags);
int32_t draw_box(int32_t count, char **words);
int32_t edit_box(int32_t count, char **words);
int32_t get_box(int32_t count, char **words);

/* Lines: one straight segment, painted by its strokes alone. */
struct Line {
  struct Object object;
  COORD x1, y1, x2, y2; /* start and end as drawn, parent coordinates before the rotation */
};

/* The segment, in the line's own coordinates on an output its caller has
 * turned. */
int32_t strokepath_line(struct Object *object, struct TVD_Output *output);
int32_t captureundo_line(struct Object *object, struct UndoCapture *capture);
int32_t undo_line(void *record, int32_t mode, struct UndoCapture *redo);
int32_t draw_line(int32_t count, char **words);
int32_t edit_line(int32_t count, char **words);

/* The interactive events of lines: the edit-palette page, the resize drag
 * of an end, key messages of the tool and the end under the pointer. */
uintptr_t editpalette_LINE(struct Object *object, const struct TagItem *tags);
uintptr_t resize_LINE(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_LINE(struct Object *object, const struct TagItem *tags);
uintptr_t pointgrab_LINE(struct Object *object, const struct TagItem *tags);

/* Ellipses, arcs and pies: an axis-aligned ellipse by its centre and
 * radii; the type lives in the flags word. */
#define ELLIPSE_TYPEMASK 0x000F0000u
#define ELLIPSE_WHOLE 0x00000000u
#define ELLIPSE_ARC 0x00010000u
#define ELLIPSE_PIE 0x00020000u
struct Ellipse {
  struct Object object;
  COORD cx, cy, rx, ry; /* centre and radii, parent coordinates before the rotation */
  int32_t begin, end;   /* thousandths of a degree, counter-clockwise from +x, 90,000 up the page */
};

/* The line the strokes follow (the open arc of an ARC) and the area the
 * fill paints (the wedge of an ARC or PIE), in the ellipse's own
 * coordinates on an output its caller has turned. */
int32_t strokepath_ellipse(struct Object *object, struct TVD_Output *output);
int32_t fillpath_ellipse(struct Object *object, struct TVD_Output *output);
int32_t captureundo_ellipse(struct Object *object, struct UndoCapture *capture);
int32_t undo_ellipse(void *record, int32_t mode, struct UndoCapture *redo);
int32_t draw_ellipse(int32_t count, char **words);
int32_t edit_ellipse(int32_t count, char **words);

/* Grids: a free quadrilateral divided into a mesh. */
#define GRID_MOSTDIVISIONS 9999
struct Grid {
  struct Object object;
  COORD corners[4][2];   /* P1 to P4, x then y: top left, top right, bottom right, bottom left as drawn */
  uint16_t divisions[2]; /* columns and rows, at most 9,999 */
};

/* The outline with every division line (the stroke) and the outline alone
 * (the fill), in the grid's own coordinates on an output its caller has
 * turned. */
int32_t strokepath_grid(struct Object *object, struct TVD_Output *output);
int32_t fillpath_grid(struct Object *object, struct TVD_Output *output);
int32_t captureundo_grid(struct Object *object, struct UndoCapture *capture);
int32_t undo_grid(void *record, int32_t mode, struct UndoCapture *redo);
int32_t draw_grid(int32_t count, char **words);
int32_t edit_grid(int32_t count, char **words);

/* The interactive events of grids: information, the edit-palette page, the
 * resize drag, key messages and the handle under the pointer. */
uintptr_t info_GRID(struct Object *object, const struct TagItem *tags);
uintptr_t editpalette_GRID(struct Object *object, const struct TagItem *tags);
uintptr_t resize_GRID(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_GRID(struct Object *object, const struct TagItem *tags);
uintptr_t pointgrab_GRID(struct Object *object, const struct TagItem *tags);

/* Text columns: a rectangular text frame whose container gives its
 * columns. */
struct Column {
  struct Object object;
  COORD left, top, right, bottom; /* the frame box, parent coordinates before the rotation */
};

/* One closed rectangle per column of the frame's container (one for a
 * column in no article), in the column's own coordinates. */
int32_t fillpath_column(struct Object *object, struct TVD_Output *output);

/* The column's geometry record: box, display box and rotation centre. */
int32_t captureundo_column(struct Object *object, struct UndoCapture *capture);
int32_t undo_column(void *record, int32_t mode, struct UndoCapture *redo);

/* The interactive events of columns: information, the edit-palette page,
 * the resize drag, key messages and the handle under the pointer. */
uintptr_t info_COLUMN(struct Object *object, const struct TagItem *tags);
uintptr_t editpalette_COLUMN(struct Object *object, const struct TagItem *tags);
uintptr_t resize_COLUMN(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_COLUMN(struct Object *object, const struct TagItem *tags);
uintptr_t pointgrab_COLUMN(struct Object *object, const struct TagItem *tags);

/* Host function: a new column under a parent (no undo, no container). */
struct Object *Mnew_column(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
int32_t draw_column(int32_t count, char **words);
int32_t create_columns(int32_t count, char **words);
int32_t edit_column(int32_t count, char **words);

/* Each built-in kind's own tags, reached through the generic attribute
 * entries by the object's kind. A writer takes the object; a reader the
 * object or a reference to it (text objects also a text range of their
 * text). Each ends with the common tags. Bitmaps and table cells are nodes
 * of their own. */
int32_t Mset_drawingattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_drawingattr(void *object, const struct TagItem *tags);
int32_t Mset_lineattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_lineattr(void *object, const struct TagItem *tags);
int32_t Mset_ellipseattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_ellipseattr(void *object, const struct TagItem *tags);
int32_t Mset_gridattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_gridattr(void *object, const struct TagItem *tags);
int32_t Mset_polygonattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_polygonattr(void *object, const struct TagItem *tags);
int32_t Mset_pathattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_pathattr(void *object, const struct TagItem *tags);
int32_t Mset_columnattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_columnattr(void *object, const struct TagItem *tags);
int32_t Mset_pictureattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_pictureattr(void *object, const struct TagItem *tags);
int32_t Mset_epsattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_epsattr(void *object, const struct TagItem *tags);
int32_t Mset_textobjattr(void *object, const struct TagItem *tags);
int32_t Mget_textobjattr(void *object, const struct TagItem *tags);
int32_t Mset_tableattr(struct Object *object, const struct TagItem *tags);
int32_t Mget_tableattr(void *object, const struct TagItem *tags);
int32_t Mset_bmattrA(void *bitmap, const struct TagItem *tags);
int32_t Mget_bmattrA(void *bitmap, const struct TagItem *tags);
int32_t Mset_cellattr(void *cell, const struct TagItem *tags);
int32_t Mget_cellattr(void *cell, const struct TagItem *tags);

/* The kinds' handlers: text objects and table cells. */
uintptr_t textselectevent_textobj(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_textobj(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_textobj(void *edit, uint32_t event, const struct TagItem *tags);
uintptr_t textselectevent_cell(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_cell(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_cell(void *edit, uint32_t event, const struct TagItem *tags);

/* One more column frame for an article whose text overflows, on the page
 * after the last of its layout element. */
int32_t autocolumn(struct Article *article, struct UndoCapture *capture);
}  // extern "C"

struct Object *Mnew_drawing(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
struct Object *Mnew_line(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const struct TagItem *tags);
struct Object *Mnew_ellipse(void *parent, COORD x, COORD y, COORD rx, COORD ry, const struct TagItem *tags);
struct Object *Mnew_arc(void *parent, COORD x, COORD y, COORD rx, COORD ry, int32_t begin, int32_t end,
                        const struct TagItem *tags);
struct Object *Mnew_grid(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, uint16_t across, uint16_t down,
                         const struct TagItem *tags);
struct Object *Mnew_polygon(void *parent, COORD x, COORD y, COORD rx, COORD ry, int32_t sides,
                            const struct TagItem *tags);
struct Object *Mnew_path(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
int32_t Mwrite_pathdata(void *path, const uint8_t *elements, uint32_t length);
int32_t Mread_pathdata(void *path, MHandle elements, uint32_t *length);
struct Object *Mnew_eps(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
struct Object *Mnew_picture(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
struct Object *Mnew_textobj(void *parent, int32_t x, int32_t y, const struct TagItem *tags);
extern "C" {

/* The record of groups and compounds. */
struct Group {
  struct ContainerObject container;   /* the header and the members, back to front */
  struct CBBox bounds;                /* the rectangle in the group's own unrotated frame */
  COORD basewidth, baseheight;        /* the rectangle's size when first set */
  COORD contentoffset[2];             /* x, y */
  int16_t contentscale[2];            /* h, v: tenths of a percent (1000 = 100 %) */
  int32_t contentslant, contenttwist; /* thousandths of a degree */
};

/* Undo records: the geometry (bounds, boxes, centre and the content values
 * a scale changes), the deletion (its release frees the member list) and
 * the creation. No capture records nothing (1); 0 when the record cannot
 * be made. */
int32_t captureundo_group(struct Object *group, struct UndoCapture *capture);
int32_t captureundo_deletegroup(struct Object *group, struct UndoCapture *capture);
int32_t captureundo_creategroup(struct Object *group, struct UndoCapture *capture);
void destroy_group(struct Object *group);

/* The display box, rectangle and rotation centre from the members (a
 * FRAMED group: from its own rectangle) through the map, which the step
 * may change. */
int32_t bound_group(struct Object *group, TM2D *map);

/* Script commands. */
int32_t create_group(int32_t count, char **words);
int32_t dissolve_group(int32_t count, char **words);
int32_t edit_group(int32_t count, char **words);
int32_t get_group(int32_t count, char **words);

/* Host functions: a new group under a parent (no undo), and the group
 * tags, which fall through to the common object tags. */
struct Object *Mnew_group(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
int32_t Mset_groupattr(struct Object *group, const struct TagItem *tags);
int32_t Mget_groupattr(void *group, const struct TagItem *tags);

/* The interactive events of groups and compounds (information, edit
 * palette, resize, window messages, handle grab) are one code run per
 * kind from this table. Key rows match a key code and the qualifiers
 * (option 1, shift 2, control 4) exactly; a table ends with key code 0. */
typedef void (*ObjectKeyFunc)(void);
struct ObjectKeyRow {
  uint32_t key;
  uint16_t qualifiers;
  ObjectKeyFunc handler;
};
struct ContainerKindRow {
  int16_t kind;
  const char *editcommand; /* the command its palette and drags issue */
  uint16_t paletteicon;
  const struct ObjectKeyRow *keys, *syskeys;
  enum ProgramStringId information;
};
extern const struct ObjectKeyRow groupkey_func[];
extern const struct ObjectKeyRow groupsyskey_func[];

/* Compounds: the group's record painted as one shape with the compound's
 * own fill and stroke. Events 11 (dissolve) and the drawing and hit-test
 * events are the compound's; every other event is the group's. */
extern const struct ObjectKeyRow compoundkey_func[];
extern const struct ObjectKeyRow compoundsyskey_func[];
int32_t dissolve_COMPOUND(struct Object *compound, const struct TagItem *tags);
int32_t create_compound(int32_t count, char **words);
int32_t dissolve_compound(int32_t count, char **words);
int32_t edit_compound(int32_t count, char **words);
int32_t get_compound(int32_t count, char **words);
struct Object *Mnew_compound(void *parent, COORD left, COORD top, COORD right, COORD bottom,
                             const struct TagItem *tags);
}  // extern "C"

namespace talvenor::vlm {
// A result array entry holding a value of `scale` parts to the unit as
// text, followed by a suffix (a unit's sign).
bool addDecimal(struct MacroArray *array, const char *name, int32_t value, uint16_t scale, const char *suffix);
}  // namespace talvenor::vlm

namespace talvenor::vlm::group {
inline struct Group &groupOf(struct Object *object) { return *reinterpret_cast<struct Group *>(object); }
// The row of a kind in the table of interactive events; NULL for a kind
// without one.
const struct ContainerKindRow *kindRow(int16_t kind);
// Runs one of the interactive events for the kind's row.
uintptr_t interactiveEvent(const struct ContainerKindRow &row, struct Object *object, uint32_t event,
                           const struct TagItem *tags);
// The events groups and compounds share, by the object's kind; 0 for an
// event neither serves.
uintptr_t event(struct Object *object, uint32_t code, const struct TagItem *tags);
// A new record's content values and member list; false when the list
// cannot be made.
bool initRecord(struct Object *object);
// Whether the display box meets the probe box: what a hit test asks
// before it asks the members.
bool touches(const struct Object *object, const struct CBBox &probe);
// Sends every member the event with the tags; 0 at the first member that
// answers 0, else 1.
uintptr_t membersFollow(struct Object *object, uint32_t code, const struct TagItem *tags);
// The keywords that CreateGroup and CreateCompound read into a new record
// (POSITION, FRAMED, content values, CONSTRAIN, NOPRINT, ABOUT).
void readCreateKeywords(struct Object *object, int32_t count, char **words);
// Whether INBACK without INFRONT was given.
bool wantsBack(int32_t count, char **words);
// EditGroup and EditCompound: a compound hands its members its own map
// (with its rotation) and tells its text container nothing.
struct EditWays {
  int16_t kind;
  bool ownMap;
  bool scaleContainer;
};
int32_t edit(int32_t count, char **words, const EditWays &ways);
// GetGroup and GetCompound: the error of another kind.
int32_t get(int32_t count, char **words, int16_t kind, uint32_t error, const char *text);
// Mnew_group and Mnew_compound.
struct Object *newRecord(void *parent, int16_t kind, const struct CBBox &box, const struct TagItem *tags);
// A failed command's step: taken back and freed when it is its own, kept
// when it is part of an open group (whose undo then takes it back); 0.
int32_t failStep(struct Document *document, struct UndoCapture *capture);
}  // namespace talvenor::vlm::group

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rcreate_compound(void);
void Rmerge_paths(void);
void Rconvert_to_path(void);
void Rflatten_path(void);
void Rsmooth_path(void);
void Rreverse_path(void);
void Rpathmath_or(void);
void Rpathmath_and(void);
void Rpathmath_xor(void);
void Rpathmath_sub(void);
void Rcreate_drawing(void);
void Rdissolve_drawing(void);
void Radd_to_drawing(void);
void Rmake_mask(void);
void Rrelease_mask(void);
void Rclear_mask(void);
void Rgenerate_mask(void);
void Rmask_options(void);
}  // extern "C"

#endif
