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

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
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
/* The table commands. */
int32_t draw_table(int32_t count, char **words);
int32_t edit_table(int32_t count, char **words);
int32_t set_table(int32_t count, char **words);
int32_t set_cell(int32_t count, char **words);
int32_t get_cell(int32_t count, char **words);
int32_t insert_cellrow(int32_t count, char **words);
int32_t insert_cellcolumn(int32_t count, char **words);
int32_t clear_cell(int32_t count, char **words);
int32_t delete_cellrow(int32_t count, char **words);
int32_t delete_cellcolumn(int32_t count, char **words);
int32_t join_cell(int32_t count, char **words);
int32_t break_cell(int32_t count, char **words);
/* Host functions: a new table under a parent (one column, one row, no
 * cells, no undo), and a new cell of a table, as a loading filter makes
 * them; NULL when they cannot be made. */
struct Object *Mnew_table(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
void *Mnew_cell(struct Object *table, int32_t column, int32_t row, int32_t columnspan, int32_t rowspan,
                const struct TagItem *tags);
/* The first of a table's cells in the order they are kept (the next through
 * the node list), for a saving filter; NULL for a table without cells and
 * for any other node. */
void *TABLE_FirstCell(void *node);
/* Undo of a table's creation: undone, the redo step owns its cells, sizes
 * and child objects and frees them when it goes. 1, also without a
 * capture; 0 when the record cannot be made. */
int32_t captureundo_createtable(struct Object *table, struct UndoCapture *capture);

/* The slot of the paint of a table cell (the two indices of a selected
 * cell, its column and row): its fill (0) or its top, bottom, left or right
 * border (1 to 4). NULL when no cell starts at that place: a part that names
 * no cell's first position is passed over, never made a cell. */
FSD *TABLE_CellFSD(struct Object *table, uint16_t first, uint16_t second, uint16_t part);

/* The interactive events of tables (kinds/table_req.cpp): information, the
 * two edit-palette pages (the table's place under the object tools, its
 * selected cells under the reshape tool), the resize drag, the reshape
 * tool's press and the keys that move the cell selection. */
uintptr_t info_TABLE(struct Object *object, const struct TagItem *tags);
uintptr_t editpalette_TABLE(struct Object *object, const struct TagItem *tags);
uintptr_t resize_TABLE(struct Object *object, const struct TagItem *tags);
uintptr_t reshape_TABLE(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_TABLE(struct Object *object, const struct TagItem *tags);
int32_t Rresize_table(struct DWindow *window, struct WinMsg *message, void *record);
int32_t editpaltable_event(struct WinMsg *message, void *table);
int32_t reshapetable_event(struct WinMsg *message, void *table);
/* The cell handlers: each issues one command on the selected cells of the
 * current document. */
void Rclear_cell(struct Object *table);
void Rselect_cell_up(struct Object *table);
void Rselect_cell_down(struct Object *table);
void Rselect_cell_left(struct Object *table);
void Rselect_cell_right(struct Object *table);
void Rextendselect_cell_up(struct Object *table);
void Rextendselect_cell_down(struct Object *table);
void Rextendselect_cell_left(struct Object *table);
void Rextendselect_cell_right(struct Object *table);
void Rselect_cell_next(struct Object *table);
void Rselect_cell_prev(struct Object *table);
void Rcell_format(struct Object *table);
void Rcell_insertrow(struct Object *table);
void Rcell_addrow(struct Object *table);
void Rcell_insertcolumn(struct Object *table);
void Rcell_addcolumn(struct Object *table);
void Rcell_deleterow(struct Object *table);
void Rcell_deletecolumn(struct Object *table);
void Rcell_join(struct Object *table);
void Rcell_break(struct Object *table);
/* The border and fill dialogs of the selected cells, with the callbacks
 * that preview the record on them each time the dialog applies it. */
void Rcell_leftborder(struct Object *table);
void Rcell_topborder(struct Object *table);
void Rcell_rightborder(struct Object *table);
void Rcell_bottomborder(struct Object *table);
void Rcell_fill(struct Object *table);
void cellleftborder_apply(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);
void celltopborder_apply(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);
void cellrightborder_apply(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);
void cellbottomborder_apply(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);
void cellfill_apply(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);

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
/* The box tools' rubber band, the resize drag's callback, the box page's
 * events and applies, and the corner dialog. */
void drawbox(struct DWindow *window, int16_t bracket);
int32_t Rresize_box(struct DWindow *window, struct WinMsg *message, void *record);
int32_t editpalbox_event(struct WinMsg *message, void *box);
void apply_box(struct WindowHandle *palette, struct Object *box);
void applyradius_box(struct WindowHandle *palette);
void fx_BOX(struct Object *box);
int32_t fxbox_callback(struct WinMsg *message);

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
void drawline(struct DWindow *window, int16_t bracket);
int32_t Rresize_line(struct DWindow *window, struct WinMsg *message, void *record);
int32_t editpalline_event(struct WinMsg *message, void *line);
void apply_line(struct WindowHandle *palette, struct Object *line);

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

/* The interactive events of ellipses: the edit-palette page, the resize
 * drag of the bounding rectangle, the reshape of an arc's ends, key
 * messages and the handle under the pointer. */
uintptr_t editpalette_ELLIPSE(struct Object *object, const struct TagItem *tags);
uintptr_t resize_ELLIPSE(struct Object *object, const struct TagItem *tags);
uintptr_t reshape_ELLIPSE(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_ELLIPSE(struct Object *object, const struct TagItem *tags);
uintptr_t pointgrab_ELLIPSE(struct Object *object, const struct TagItem *tags);
void drawellipse(struct DWindow *window, int16_t bracket);
int32_t Rresize_ellipse(struct DWindow *window, struct WinMsg *message, void *record);
int32_t Rreshape_arc(struct DWindow *window, struct WinMsg *message, void *ellipse);
int32_t editpalellipse_event(struct WinMsg *message, void *ellipse);
void apply_ellipse(struct WindowHandle *palette, struct Object *ellipse);
void applyangle_ellipse(struct WindowHandle *palette);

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
uintptr_t reshape_GRID(struct Object *object, const struct TagItem *tags);
uintptr_t reshapemove_GRID(struct Object *object, const struct TagItem *tags);
void drawgrid(struct DWindow *window, int16_t bracket);
int32_t Rresize_grid(struct DWindow *window, struct WinMsg *message, void *record);
int32_t Rreshape_grid(struct DWindow *window, struct WinMsg *message, void *grid);
int32_t editpalgrid_event(struct WinMsg *message, void *grid);
int32_t reshapegrid_event(struct WinMsg *message, void *grid);
void apply_grid(struct WindowHandle *palette, struct Object *grid);

/* Polygons: a regular shape inscribed in an ellipse, or a star, scallop,
 * puffy, wavy or gear shape on its vertices; the shape lives in the flags
 * word. */
#define POLYGON_SHAPEMASK 0x000F0000u
#define POLYGON_NORMAL 0x00000000u
#define POLYGON_STAR 0x00010000u
#define POLYGON_SCALLOP 0x00020000u
#define POLYGON_PUFFY 0x00030000u
#define POLYGON_WAVY 0x00040000u
#define POLYGON_GEAR 0x00050000u
struct Polygon {
  struct Object object;
  COORD cx, cy, rx, ry;    /* centre and radii (signed: a negative radius mirrors), before the rotation */
  uint16_t sides;          /* as stored; drawn as 3 to 99 */
  int32_t offset;          /* thousandths of a degree the vertices turn, counter-clockwise */
  uint16_t deflection;     /* hundredths of a per cent: inner points, bulges, gear depth */
  int16_t angledeflection; /* hundredths of a per cent: inner points and gear flanks turned */
};

/* The outline the stroke and the fill share, in the polygon's own
 * coordinates on an output its caller has turned. */
int32_t fillpath_polygon(struct Object *object, struct TVD_Output *output);
int32_t captureundo_polygon(struct Object *object, struct UndoCapture *capture);
int32_t undo_polygon(void *record, int32_t mode, struct UndoCapture *redo);
int32_t draw_polygon(int32_t count, char **words);
int32_t edit_polygon(int32_t count, char **words);

/* The interactive events of polygons: information, the edit-palette page,
 * the resize drag, key messages and the handle under the pointer. */
uintptr_t info_POLYGON(struct Object *object, const struct TagItem *tags);
uintptr_t editpalette_POLYGON(struct Object *object, const struct TagItem *tags);
uintptr_t resize_POLYGON(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_POLYGON(struct Object *object, const struct TagItem *tags);
uintptr_t pointgrab_POLYGON(struct Object *object, const struct TagItem *tags);
void drawpolygon(struct DWindow *window, int16_t bracket);
int32_t Rresize_polygon(struct DWindow *window, struct WinMsg *message, void *record);
int32_t editpalpolygon_event(struct WinMsg *message, void *polygon);
void apply_polygon(struct WindowHandle *palette, struct Object *polygon);
void applysides_polygon(struct WindowHandle *palette);

/* Object paths: a handle holding a signed 32-bit byte length, the
 * elements one after another and 4 spare bytes, in the processor's byte
 * order. An element is a 16-bit type word (type in the low 5 bits, flags
 * above), a spare word for all but the 2-byte elements, then 32-bit
 * coordinates, at 2-byte alignment. A point is named by the byte offset of
 * its element. */
#define PATH_MOVETO 1     /* 12 bytes: x, y */
#define PATH_LINETO 2     /* 12 bytes: x, y */
#define PATH_CURVETO 3    /* 28 bytes: x1, y1, x2, y2, x, y */
#define PATH_CLOSEPATH 6  /* 2 bytes */
#define PATH_CLOSECURVE 7 /* 20 bytes: x1, y1, x2, y2 back to the subpath's start */
#define PATH_ABOVEPATH 13 /* markers of text-effect paths, 2 bytes */
#define PATH_ONPATH 14
#define PATH_BELOWPATH 15
#define PATH_SEPARATOR 17 /* ends one object's outline in a collected path, 2 bytes */
#define PATH_TYPEMASK 0x1Fu
#define PATH_SMOOTHJOIN 0x100u /* the anchor at the element's end is smooth */
#define PATH_RETRACTED1 0x400u /* a curve's first control lies on its start */
#define PATH_RETRACTED2 0x800u /* a curve's second control lies on its end */

/* Handles: a new empty path (NULL without memory); its byte length (0 for
 * none); copies (0 or NULL when the destination cannot be resized, which
 * then keeps its content); appending one path's elements to another. */
MHandle VLM_CreatePath(void);
void VLM_FreePath(MHandle path);
int32_t VLM_GetPathLength(MHandle path);
int32_t VLM_CopyPathToPath(MHandle dest, MHandle src);
MHandle VLM_DuplicatePath(MHandle src);
int32_t VLM_AddPathToPath(MHandle dest, MHandle src);
/* Element bytes appended as they stand (a plug-in's, a file's); 0, with
 * the path unchanged, when the last element is cut short or the block
 * cannot grow. Unknown types pass as 2-byte elements. */
int32_t VLM_AddPathData(MHandle path, const uint8_t *elements, uint32_t length);

/* Element insertion at a byte offset (past the end appends), the flags
 * added to the type; the selected point offsets of the entry and of the
 * object's entry in its document's selection follow. 0, with the path
 * unchanged, when the block cannot grow; a missing undo record does not
 * stop the edit. */
int32_t AddMoveTo(struct Object *object, MHandle path, uint32_t offset, COORD x, COORD y, uint16_t flags,
                  struct OBEntry *entry, struct UndoCapture *undo);
int32_t AddLineTo(struct Object *object, MHandle path, uint32_t offset, COORD x, COORD y, uint16_t flags,
                  struct OBEntry *entry, struct UndoCapture *undo);
int32_t AddCurveTo(struct Object *object, MHandle path, uint32_t offset, COORD x1, COORD y1, COORD x2, COORD y2,
                   COORD x, COORD y, uint16_t flags, struct OBEntry *entry, struct UndoCapture *undo);
int32_t AddCloseCurve(struct Object *object, MHandle path, uint32_t offset, COORD x1, COORD y1, COORD x2, COORD y2,
                      uint16_t flags, struct OBEntry *entry, struct UndoCapture *undo);
int32_t AddClosePath(struct Object *object, MHandle path, uint32_t offset, uint16_t flags, struct OBEntry *entry,
                     struct UndoCapture *undo);
int32_t AddAbovePath(struct Object *object, MHandle path, uint32_t offset, uint16_t flags, struct OBEntry *entry,
                     struct UndoCapture *undo);
int32_t AddOnPath(struct Object *object, MHandle path, uint32_t offset, uint16_t flags, struct OBEntry *entry,
                  struct UndoCapture *undo);
int32_t AddBelowPath(struct Object *object, MHandle path, uint32_t offset, uint16_t flags, struct OBEntry *entry,
                     struct UndoCapture *undo);
int32_t AddSeparator(struct Object *object, MHandle path, uint32_t offset, uint16_t flags, struct OBEntry *entry,
                     struct UndoCapture *undo);

/* A gap opened (its bytes left as they were) or bytes removed; 0 when the
 * block cannot grow or the bytes are not all in the path. Selected point
 * offsets at or after the offset move by the change; a point whose element
 * went loses its kind (0) and stays at the offset. */
int32_t rawaddpoint(struct Object *object, MHandle path, uint32_t offset, uint32_t size, struct OBEntry *entry,
                    struct UndoCapture *undo);
int32_t rawdeletepoint(struct Object *object, MHandle path, uint32_t offset, uint32_t size, struct OBEntry *entry,
                       struct UndoCapture *undo);
int32_t adjust_pointoffsets(struct Object *object, uint32_t offset, int32_t delta, struct OBEntry *entry);

/* The four undo records of paths: the whole path, an insertion, a removal
 * and a replacement of bytes (1 without a capture; 0 when no record could
 * be made). */
int32_t captureundo_path(MHandle path, struct UndoCapture *undo);
int32_t captureundo_pathadd(struct Object *object, MHandle path, uint32_t offset, uint32_t size,
                            struct UndoCapture *undo);
int32_t captureundo_pathdelete(struct Object *object, MHandle path, uint32_t offset, uint32_t size,
                               struct UndoCapture *undo);
int32_t captureundo_pathreplace(struct Object *object, MHandle path, uint32_t offset, uint32_t size,
                                struct UndoCapture *undo);
int32_t undo_path(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_pathadd(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_pathdelete(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_pathreplace(void *record, int32_t mode, struct UndoCapture *redo);

/* The script builder: MOVETO x y, LINETO x y, CURVETO x1 y1 x2 y2 x y,
 * CLOSECURVE x1 y1 x2 y2 and CLOSEPATH clauses from word 1, each maybe
 * followed by SMOOTHJOIN, appended, inserted AFTER the counted element n,
 * or extending the subpath BEFORE it backwards; points are page
 * coordinates mapped through the inverse of tm. 0 when an element cannot
 * be inserted (the elements before it stay). The reader: one sub-array per
 * moveto, lineto, curveto, closepath and closecurve (TYPE, then CX1 CY1
 * CX2 CY2 of curves, then X Y), the number of them in count. */
int32_t VLM_AddPointCV(struct Object *object, MHandle path, const TM2D *tm, int32_t count, char **words,
                       struct UndoCapture *undo);
int32_t VLM_GetPathPoints(MHandle path, const TM2D *tm, struct MacroArray *array, int32_t *count);

/* Walking a locked path's elements: an element's size by its type (any
 * unknown type counts as 2 bytes), its type word and coordinates read at
 * any alignment, whether a whole element lies before the end, the next
 * element (the end when the one at hand is cut short), whether a type is
 * one that commands count, the last moveto from start before end (NULL for
 * none), and the last element of the subpath whose moveto is at start (its
 * closing element, else its last segment; start for none). */
uint32_t pathElementSize(uint16_t type);
uint16_t pathElementType(const uint8_t *at);
COORD pathCoord(const uint8_t *at, uint32_t index);
void setPathCoord(uint8_t *at, uint32_t index, COORD value);
bool wholePathElement(const uint8_t *at, const uint8_t *end);
const uint8_t *nextPathElement(const uint8_t *at, const uint8_t *end);
bool countedPathElement(uint16_t type);
uint8_t *getprevmvto(uint8_t *start, uint8_t *end);
uint8_t *getsubpathlastseg(uint8_t *start, uint8_t *end);

/* Path geometry (each rebuild records a whole-path undo record and keeps
 * the handle; 0, with the path unchanged, when memory fails):
 * VLM_MergeSubPaths turns every moveto after the first into a lineto;
 * VLM_SmoothPath fits curves to the runs of linetos whose segments head
 * into one quadrant; VLM_FlattenPath replaces curves by linetos within the
 * tolerance; VLM_ReversePath runs every subpath backwards, the last first;
 * VLM_TransformPath maps every point in place; VLM_SpecialToPath appends
 * the path a measuring output collected, mapped back through tm. curvefit
 * fits one cubic to n points (x, y pairs; 0 only for none); getquad is the
 * quadrant mask of a segment (1: right-up, 2: left-up, 4: left-down,
 * 8: right-down, edges in both); flattencurve appends the linetos of one
 * cubic to a path being built. */
int32_t VLM_MergeSubPaths(struct Object *object, MHandle path, struct UndoCapture *undo);
int32_t VLM_SmoothPath(MHandle path, struct UndoCapture *undo);
int32_t VLM_FlattenPath(MHandle path, uint16_t tolerance, struct UndoCapture *undo);
int32_t VLM_ReversePath(MHandle path, struct UndoCapture *undo);
int32_t VLM_TransformPath(MHandle path, const TM2D *tm, struct UndoCapture *undo);
int32_t VLM_SpecialToPath(MHandle path, const TM2D *tm, struct TVD_Output *output);
int32_t curvefit(const COORD *points, int32_t n, COORD *sx, COORD *sy, COORD *c1x, COORD *c1y, COORD *c2x, COORD *c2y,
                 COORD *ex, COORD *ey);
uint16_t getquad(COORD x1, COORD y1, COORD x2, COORD y2);

/* Path points: a point is a moveto, lineto or curveto element, named by its
 * byte offset, and a selected point is a point part of an OBList entry.
 * VLM_GetSelectionPathPoint adds to the list every point whose anchor,
 * mapped by tm, lies inside rect; VLM_SelectPathPoint steps the point parts
 * of the tags' entry (OBJTAG_Data) by the mode (OBJTAG_Mode: 0 to the index
 * the part holds, 1 previous, 2 next, wrapping); VLM_FindPartPNTInSelection
 * is the part at an offset in the object's entry of its document's
 * selection; VLM_NudgePathPoint moves every selected anchor with its
 * controls by the tags' distance (OBJTAG_Point, page units through tm);
 * VLM_DeletePathPoint deletes the selected points, keeping the shape next
 * to them, and sets *empty when no lineto or curveto is left;
 * fixuppointselection renames the point parts at one offset to another.
 * Edits are recorded in the tags' capture. 0 for missing tags. */
int32_t VLM_GetSelectionPathPoint(struct List *list, struct Object *object, MHandle path, const TM2D *tm,
                                  const struct CBBox *rect);
int32_t VLM_SelectPathPoint(struct Object *object, MHandle path, const struct TagItem *tags);
struct OBPart *VLM_FindPartPNTInSelection(struct Object *object, uint32_t offset);
int32_t VLM_NudgePathPoint(struct Object *object, MHandle path, const TM2D *tm, const struct TagItem *tags);
int32_t VLM_DeletePathPoint(struct Object *object, MHandle path, const struct TagItem *tags, int32_t *empty);
int32_t fixuppointselection(struct Object *object, uint32_t from, uint32_t to, struct OBEntry *entry);
/* Points made, edited and split (tags as for the other point events):
 * VLM_CreatePathPoint puts a point on the outline nearest the tags'
 * position (OBJTAG_Point, page units through tm), a lineto on a straight
 * piece (then the only selected point) or a curve cut in two; 0 when no
 * piece lies within a sixteenth of an inch. createpointfunc is its piece
 * callback. VLM_EditPathPoint sets the anchor, the controls before and
 * after (a NULL pair retracts one) and the join of each selected point, the
 * last edited becoming the selected one; VLM_SplitPathPoint opens the path
 * at each selected point (a closed subpath split at its moveto loses its
 * closing, elsewhere it turns into one open subpath through
 * posiblerotatepath). drawhandle shows the handle of a new point (path
 * coordinates) on the current window. */
int16_t createpointfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);
int32_t VLM_CreatePathPoint(struct Object *object, MHandle path, const TM2D *tm, const struct TagItem *tags);
int32_t VLM_EditPathPoint(struct Object *object, MHandle path, const TM2D *tm, const struct TagItem *tags);
int32_t VLM_SplitPathPoint(struct Object *object, MHandle path, const struct TagItem *tags);
int32_t posiblerotatepath(struct Object *object, MHandle path, uint32_t offset, struct OBEntry *entry,
                          struct UndoCapture *undo);
void drawhandle(struct Object *object, COORD x, COORD y);
/* A path on an output: VLM_OutputPath builds it through tm on the output's
 * current path (0 when a display call fails or, with check, the user
 * cancelled: asked every 101 elements); segments before any moveto pass.
 * VLM_DrawPathOutlineAndHandles draws a handle on every point, with
 * outline the path stroked in a solid line, and marks
 * the selected points of the tags' entry (OBJTAG_Data) with their
 * controls; VLM_DrawPointHandles marks the one part of OBJTAG_Data on a
 * screen while the tool mode (OBJTAG_Mode) reshapes. Both draw path
 * coordinates through the transform the caller set. */
int32_t VLM_OutputPath(struct TVD_Output *output, const TM2D *tm, MHandle path, int32_t check);
int32_t VLM_DrawPathOutlineAndHandles(struct TVD_Output *output, MHandle path, int32_t outline,
                                      const struct TagItem *tags);
int32_t VLM_DrawPointHandles(struct TVD_Output *output, MHandle path, const struct TagItem *tags);

/* Path objects: one object path placed into a frame box by a content
 * offset, scale and angles; the object owns its path. */
struct PathObj {
  struct Object object;
  struct CBBox frame;                 /* parent coordinates before the rotation, as given */
  COORD contentwidth, contentheight;  /* the content at 100 % */
  COORD contentoffset[2];             /* the content origin from the frame's top-left */
  int16_t contentscale[2];            /* h, v: tenths of a per cent (1000 = 100 %) */
  int32_t contentslant, contenttwist; /* thousandths of a degree */
  struct VStr64 name;
  struct VStr256 description;
  MHandle path;
};

/* The drawing content map after `outer` (NULL: alone): the frame's corner,
 * the scale, the offset (scaled), the content angles; NULL without memory.
 * The caller frees it. */
TM2D *pathContentMap(struct Object *object, const TM2D *outer);
/* The report content map after `outer` (NULL: alone), as the commands give
 * points back: the offset unscaled, the frame's corner, the scale, the
 * content angles; NULL without memory. The caller frees it. */
TM2D *pathReportMap(struct Object *object, const TM2D *outer);
/* The frame fitted to the path (unframed) and the path moved to the content
 * origin, the shape kept where it shows; 0 when the undo record fails. */
int32_t fix_PATH(struct Object *object, struct UndoCapture *capture);
/* The path through the content map, in the object's own coordinates on an
 * output its caller has turned; segments before any moveto pass. With
 * abortable, the user may cancel it (0). */
int32_t fillpath_path(struct Object *object, struct TVD_Output *output, int32_t abortable);
int32_t captureundo_pathobj(struct Object *object, struct UndoCapture *capture);
int32_t undo_pathobj(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_deletepathobj(void *record, int32_t mode, struct UndoCapture *redo);
int32_t captureundo_createpathobj(struct Object *object, struct UndoCapture *capture);
int32_t undo_createpathobj(void *record, int32_t mode, struct UndoCapture *redo);
int32_t create_path(int32_t count, char **words);
int32_t draw_spiral(int32_t count, char **words);
int32_t add_point(int32_t count, char **words);
int32_t close_path(int32_t count, char **words);
int32_t get_pathpoints(int32_t count, char **words);
int32_t edit_path(int32_t count, char **words);
int32_t set_path(int32_t count, char **words);
int32_t get_pathpoint(int32_t count, char **words);
/* The whole-path commands: SmoothPath, FlattenPath [TOLERANCE t] and
 * ReversePath on one path object in one edit; MergeSubPaths and SplitPaths
 * on every path object among the targets. dissolve_PATH (event 11) puts
 * one path object per subpath in the object's place, selected; 0, with the
 * object left, when memory fails. */
int32_t smooth_path(int32_t count, char **words);
int32_t flatten_path(int32_t count, char **words);
int32_t reverse_path(int32_t count, char **words);
int32_t merge_subpaths(int32_t count, char **words);
int32_t split_paths(int32_t count, char **words);
int32_t dissolve_PATH(struct Object *object, const struct TagItem *tags);
/* ConvertToPath puts a path object of the same outline in each target's
 * place (a text frame's text goes with it); MergePaths puts one path of all
 * the targets' outlines, back to front, in the place of the backmost, a
 * text frame among them passing its text on; NormalizePath takes the
 * rotation and content map of each path object into its points. Each in
 * one undo step. VLM_PathObjClone makes a path object, linked nowhere, of
 * any object's outline, its creation recorded in the capture (NULL: not);
 * NULL when the object gives no outline or memory fails. */
struct Object *VLM_PathObjClone(struct Object *object, struct UndoCapture *capture);
int32_t convert_to_path(int32_t count, char **words);
int32_t merge_paths(int32_t count, char **words);
int32_t normalize_path(int32_t count, char **words);
/* The path Booleans: PathMath [AND | INTERSECTION | SUBTRACTION | XOR |
 * UNCROSS], OrPaths, AndPaths, XorPaths and SubPaths, each with QUIET and
 * the target words, put one path object of the targets' outlines united,
 * intersected, taken from the rearmost or uncrossed in the rearmost's
 * place, in one undo step. pathmath is their driver (operation 1 union,
 * 2 intersection, 3 subtraction, 4 uncrossing; 1 when the targets were
 * replaced); the caller keeps the target list. */
int32_t pathmath(struct Document *document, struct List *targets, int32_t operation, int32_t progress);
int32_t Spath_math(int32_t count, char **words);
int32_t Spathmath_or(int32_t count, char **words);
int32_t Spathmath_and(int32_t count, char **words);
int32_t Spathmath_xor(int32_t count, char **words);
int32_t Spathmath_sub(int32_t count, char **words);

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
/* The column and note tools' rubber band, the resize drag's callback, the
 * column page's events and applies, and the Create Columns dialog's
 * callback. */
void drawcolumn(struct DWindow *window, int16_t bracket);
int32_t Rresize_column(struct DWindow *window, struct WinMsg *message, void *record);
int32_t editpalcolumn_event(struct WinMsg *message, void *column);
void apply_column(struct WindowHandle *palette, struct Object *column);
int32_t createcolumn_callback(struct WinMsg *message);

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

/* Node paths: the linked, single-precision form of object paths on which
 * the path Booleans work. A chain is one subpath or a piece of one; a node
 * holds the point a segment arrives at (line or cubic) and, once asked,
 * the flattening of the curve that leaves it. Every point the algorithms
 * compute is snapped to 1/16 unit (nodePathSnap), and points compare
 * exactly. */
#define NODE_CURVE 0
#define NODE_LINE 1
struct FlatPoint {
  struct FlatPoint *next, *previous;
  double t; /* the curve parameter, 0 at the curve's start, 1 at its end */
  float x, y;
};
struct PathNode {
  struct PathNode *next, *previous;
  float x1, y1, x2, y2; /* the controls of the curve that ends here */
  float x, y;
  uint16_t type;          /* NODE_LINE or NODE_CURVE: the segment arriving here */
  struct FlatPoint *flat; /* the curve leaving here, flattened; NULL until asked */
};
struct NodeChain {
  struct PathNode *head, *tail;
  uint16_t closed; /* the subpath was closed: carried along, never decides */
  uint32_t object; /* the contributing object it comes from, from 0 */
};
struct NodePath {
  uint32_t count;
  uint32_t capacity;
  struct NodeChain *chains; /* in the same block, after the header */
};
float nodePathSnap(double value);
/* Records, zero-filled; NULL without memory. nr_node_free frees a node
 * with its flat list; nr_node_path_free every chain's nodes too. */
struct PathNode *nr_node_new_line(float x, float y);
struct PathNode *nr_node_new_curve(float x1, float y1, float x2, float y2, float x, float y);
struct FlatPoint *nr_flat_node_new(float x, float y, double t);
void nr_node_free(struct PathNode *node);
void nr_flat_node_free(struct FlatPoint *flat);
void nr_node_path_free(struct NodePath *path);
/* One chain per subpath of an object path (objects: how many contributing
 * objects drew, counted at separators); back to an object path of movetos,
 * linetos and curvetos (closed contours end on their start). NULL without
 * memory. */
struct NodePath *buildnrnodepathfrompath(MHandle path, uint32_t *objects);
MHandle buildpathfromnrnodepath(const struct NodePath *chains);
/* The flat list of the curve from node to its next (kept by the node), a
 * cubic flattened in front of tail (answers the new first point), NULL
 * without memory; the points at which segment ab must be split for cd and
 * cd for ab (at most two each, in order along their segment; 1 when any);
 * the curve leaving node split at (x, y), which lies on the piece from
 * flat to its next (0 without memory). */
struct FlatPoint *nr_node_flat_list_build(struct PathNode *node);
struct FlatPoint *nr_node_flatten_curve(struct FlatPoint *tail, const double p0[2], const double p1[2],
                                        const double p2[2], const double p3[2], double t0, double t1);
int32_t nr_segment_find_intersections(const double a[2], const double b[2], const double c[2], const double d[2],
                                      int32_t *count1, double points1[4], int32_t *count2, double points2[4]);
int32_t nr_node_list_insert_curve_round(struct PathNode *node, struct FlatPoint *flat, double x, double y);
/* Splits the path's chains in place wherever they cross or touch and
 * answers new chains that meet only at their ends; NULL when cancelled in
 * the progress requester (may be NULL) or out of memory. */
struct NodePath *nr_node_path_uncross(struct NodePath *path, void *progress);
/* The crossing of one straight piece with the ray from (px, py) toward
 * smaller x (+1 rising, -1 falling, 0 none), touches of the ray's line
 * counted in up and down; the uncrossed chains kept where each object's
 * winding sum agrees with its sign (+1 inside, -1 outside, 0 any),
 * linked end to end into new contours (NULL without memory). */
int32_t nr_segment_find_wind(double x0, double y0, double x1, double y1, double px, double py, int32_t *up,
                             int32_t *down, int32_t inclusive);
struct NodePath *nr_node_path_rewind(const struct NodePath *chains, uint32_t objects, const int32_t *signs);

/* Path warping. VLM_PathBetweenPaths maps the points of a path object
 * (content at 100 %, offset 0) into the band between a top and a bottom
 * guide (element data without the length word), positions along the
 * guides taken by arc length or by x; VLM_PathInPath spreads every column
 * (columns nonzero) or row of it over the inside of a closed shape,
 * skipping its holes. The target box is in the parent's coordinates. With
 * subdivide, lines and curves are cut into pieces of about 4 points first
 * and the mapped pieces smoothed into curves. The path is replaced (a
 * whole-path undo record) and the frame refitted, both in the capture
 * (may be NULL). 0, the object unchanged, for a source, guide or shape
 * box without width or height, an empty guide or shape, or without
 * memory. The callbacks are the walks' segment functions: the length of a
 * guide (user data a double it adds to), the point at a distance along a
 * guide, the y at an x of a guide, and the crossings of a shape with a row
 * or a column. */
int32_t VLM_PathBetweenPaths(struct Object *object, const struct CBBox *target, const uint8_t *top, uint32_t toplength,
                             const uint8_t *bottom, uint32_t bottomlength, int32_t bylength, int32_t subdivide,
                             struct UndoCapture *capture);
int32_t VLM_PathInPath(struct Object *object, const struct CBBox *target, MHandle shape, int16_t columns,
                       int32_t subdivide, struct UndoCapture *capture);
int16_t getpathlengthfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);
int16_t getpathdistort1func(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);
int16_t getpathdistort2func(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);
int16_t getpathwarpxfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);
int16_t getpathwarpyfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);

/* The kinds' handlers: text objects and table cells. */
uintptr_t textselectevent_textobj(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_textobj(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_textobj(void *edit, uint32_t event, const struct TagItem *tags);
uintptr_t textselectevent_cell(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_cell(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_cell(void *edit, uint32_t event, const struct TagItem *tags);
/* Cell text for the host's text functions, of a cell (node type 12) or a
 * range of a cell's text: written (appended to a cell; inserted at a
 * range's start, which moves past it, the capture recording the edit), or
 * read in the general form; 0 for any other node. */
int32_t write_celltextdata(void *node, const uint8_t *bytes, uint32_t length, struct UndoCapture *capture);
int32_t Mwrite_celltextdata(void *node, const uint8_t *bytes, uint32_t length);
int32_t Mread_celltextdata(void *node, MHandle out, uint32_t *length);

/* Text objects: free text set from an origin, along the subpaths of a
 * text-effect path, between two of them or warped into one. The record
 * keeps its generated outline objects first, as the kinds that hold
 * objects do. */
#define TEXTOBJ_STALE 0x10000u /* object flag: the text must be composed again */
#define TEXTMORPH_NONE 0
#define TEXTMORPH_BETWEEN 1
#define TEXTMORPH_ALONG 2
#define TEXTMORPH_WARP 3
#define TEXTMORPH_DISTORTX 0x2u
#define TEXTMORPH_BENDLINES 0x4u
#define TEXTMORPH_SCALETOFIT 0x10u
struct TextObj {
  struct ContainerObject container; /* the outlines made for BETWEEN and WARP */
  COORD x1, y1, x2, y2;             /* NONE: origin then the lines' extent; else the object box */
  uint16_t mode;                    /* TEXTMORPH_ */
  uint16_t effectflags;             /* TEXTMORPH_DISTORTX, _BENDLINES, _SCALETOFIT */
  struct CBBox effectbox;           /* where ALONG maps the path */
  struct CBBox pathbounds;          /* the path's own bounds */
  MHandle path;                     /* the text-effect path, or NULL */
  MHandle text;                     /* length word and items, 8 bytes of slack */
  uint32_t linecount;
  MHandle lines; /* LineEntry table */
};
/* Script commands. */
int32_t draw_textobj(int32_t count, char **words);
int32_t edit_textobj(int32_t count, char **words);
int32_t make_textmorphpath(int32_t count, char **words);
int32_t release_textmorphpath(int32_t count, char **words);
int32_t clear_textmorphpath(int32_t count, char **words);
int32_t add_textmorphpoint(int32_t count, char **words);
/* Composition: the lines set and placed by the effect, the outlines of
 * BETWEEN and WARP made again; 0 when no composition could be made (the
 * lines stay stale) or no page map. */
int32_t calculate_textobjltable(struct Object *object, void *page);
/* The composed lines drawn on an output, composed first when stale. */
int32_t refresh_textobj(struct Object *object, struct TVD_Output *output, void *page);
int32_t refreshq_textobj(struct Object *object, struct TVD_Output *output, void *page);
/* Subpath n of path elements: its start (NULL when there is none), its
 * byte length and the side marker in force before it (13 without one). */
void getbaselinepath(const uint8_t *elements, uint32_t length, int32_t n, const uint8_t **start, uint32_t *size,
                     uint8_t *side);
/* The type rescaled to a new box (mode NONE only), lines marked stale. */
int32_t resize_textobj(struct Object *object, COORD width, COORD height, COORD oldwidth, COORD oldheight,
                       struct UndoCapture *capture);
/* The highlight of every text selection in the object erased, and the
 * selections dropped. */
void removetshilight_textobj(struct Object *object);
/* Undo records: the geometry and effect, the creation and the deletion
 * (which decide who frees the text, lines and path). */
int32_t captureundo_textobj(struct Object *object, struct UndoCapture *capture);
int32_t undo_textobj(void *record, int32_t mode, struct UndoCapture *redo);
int32_t captureundo_createtextobj(struct Object *object, struct UndoCapture *capture);
int32_t captureundo_deletetextobj(struct Object *object, struct UndoCapture *capture);
void destroy_textobj(struct Object *object);
/* The empty text objects of every open document removed. */
void purge_emptytextobj(void);
/* Whether the text-effect extension registered item 0 (effects) or 1
 * (warping and the effect-path commands). */
int32_t textmorphAvailable(uint16_t item);
/* Text of a text object for the host's text functions. */
int32_t write_textobjdata(void *node, const uint8_t *bytes, uint32_t length, struct UndoCapture *capture);
int32_t Mwrite_textobjdata(void *node, const uint8_t *bytes, uint32_t length);
int32_t Mread_textobjdata(void *node, MHandle out, uint32_t *length);
/* The object box as an outline, for hit tests, background and frame. */
int32_t fillpath_textobj(struct Object *object, struct TVD_Output *output);
/* The map from the effect path's units to object coordinates: onto the
 * effect box in ALONG and NONE, onto the object box in BETWEEN and WARP
 * (where their outlined text lies); NULL without memory, the caller frees
 * it. */
TM2D *textobjEffectMap(struct Object *object);
/* The interactive events of text objects: the handle under the pointer,
 * the resize drag of the box (its callback and feedback), the reshape of
 * the effect path, key messages, the information note and the edit-palette
 * page with its events; the page read (0 for a scale field beyond 16
 * bits) and applied (EDITTEXTOBJ POSITION of the scaled size, or the page
 * shown again when a side is a point or less). */
uintptr_t pointgrab_TEXTOBJ(struct Object *object, const struct TagItem *tags);
uintptr_t resize_TEXTOBJ(struct Object *object, const struct TagItem *tags);
int32_t Rresize_textobj(struct DWindow *window, struct WinMsg *message, void *record);
void resizetextobj(struct DWindow *window, void *record, int16_t bracket);
uintptr_t reshape_TEXTOBJ(struct Object *object, const struct TagItem *tags);
uintptr_t winmsg_TEXTOBJ(struct Object *object, const struct TagItem *tags);
uintptr_t info_TEXTOBJ(struct Object *object, const struct TagItem *tags);
uintptr_t editpalette_TEXTOBJ(struct Object *object, const struct TagItem *tags);
int32_t editpaltextobj_event(struct WinMsg *message, void *object);
void apply_textobj(struct WindowHandle *palette, struct Object *object);
bool gettextobjcoords(struct WindowHandle *palette, struct Object *object, COORD *x, COORD *y, COORD *width,
                      COORD *height, int32_t *sh, int32_t *sv);
void settextobjcoords(struct Object *object, COORD x, COORD y, COORD width, COORD height, int32_t sh, int32_t sv);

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

/* Pictures: a bitmap from an image file, embedded or linked, shown through
 * a frame box (optionally shaped by a frame path, the mask) by a content
 * offset, a content scale in millionths of its natural size and two
 * content angles. The picture owns its path, format name, frame path,
 * watch and bitmap. */
#define PICTURE_LINKED 0x1u
#define PICTURE_MISSING 0x80000000u
#define PICTURE_FULLSCALE 1000000
struct PictureBitmapHandle {
  uint16_t nodetype; /* NODETYPE_BITMAP, so the generic host functions know it */
  uint16_t spare;
  struct Object *picture;
  struct TVD_Bitmap *bitmap;
};
struct PictureObj {
  struct Object object;
  struct CBBox frame;                 /* parent coordinates before the rotation */
  COORD placedsize[2];                /* the frame's size when the picture was made */
  COORD contentoffset[2];             /* the content's corner from the frame's top-left, unscaled */
  int32_t contentscale[2];            /* h, v: millionths of the natural size */
  int32_t contentslant, contenttwist; /* thousandths of a degree */
  MHandle framepath;                  /* the mask, or NULL */
  struct CBBox framepathbox;          /* the frame path's own bounds */
  struct VStr64 name;
  struct VStr256 description;
  struct VStr64 author;
  struct VStr256 copyright;
  uint32_t link;               /* PICTURE_LINKED, PICTURE_MISSING */
  uint32_t filedate, filetime; /* FileInfo packing; 0 until known */
  uint16_t filekind;           /* path style, 5 native */
  char *path;                  /* the image file, or NULL */
  char *format;                /* the filter that last read it, or NULL */
  struct FileWatch *watch;
  uint16_t model; /* TVD_BITMAP_ as last read */
  uint16_t dpi[2];
  uint16_t fpolevel; /* 0 DEFAULT .. 4 CUSTOM */
  uint16_t fpodpi[2];
  struct PictureBitmapHandle *bitmap;
};
/* One bitmap's run of ink per row: all left ends, then all right ends;
 * -1 in both for a row of background alone. */
struct BitmapFence {
  uint32_t height;
  int32_t *entries;
};
/* Script commands. */
int32_t draw_picture(int32_t count, char **words);
int32_t edit_picture(int32_t count, char **words);
int32_t set_picture(int32_t count, char **words);
int32_t make_picturemask(int32_t count, char **words);
int32_t release_picturemask(int32_t count, char **words);
int32_t generate_picturemask(int32_t count, char **words);
int32_t clear_picturemask(int32_t count, char **words);
int32_t add_picturemaskpoint(int32_t count, char **words);
/* DoPictureFX [EFFECT name] and the effect's own words. */
int32_t do_picturefx(int32_t count, char **words);
/* The frame shape on an output: the frame path stretched onto the frame
 * box, or the box; 0 when an output step fails. */
int32_t fillpath_picture(struct Object *picture, struct TVD_Output *output, int32_t mode);
/* Undo of a picture's geometry, creation and deletion. */
int32_t captureundo_picture(struct Object *picture, struct UndoCapture *capture);
int32_t undo_picture(void *record, int32_t mode, struct UndoCapture *redo);
int32_t captureundo_createpicture(struct Object *picture, struct UndoCapture *capture);
int32_t undo_createpicture(void *record, int32_t mode, struct UndoCapture *redo);
int32_t captureundo_deletepicture(struct Object *picture, struct UndoCapture *capture);
int32_t undo_deletepicture(void *record, int32_t mode, struct UndoCapture *redo);
void destroy_picture(struct Object *picture);
/* Reads the picture's file through the bitmap filters: into the picture
 * (temporary 0), or as a free-standing full-resolution bitmap the caller
 * frees (temporary 1); NULL when no candidate could be read. */
struct TVD_Bitmap *loadpicture(struct WindowHandle *window, struct Object *picture, int32_t temporary);
/* The linked-file search of pictures, drawings and EPS objects. */
struct PathSearch;
struct PathSearch *VLM_BeginPathSearch(apphandle app, struct WindowHandle *window, struct Document *document,
                                       const char *path);
uintptr_t VLM_GetPathSearchAttr(struct PathSearch *search, uint32_t tag);
int32_t VLM_NextPathSearch(struct PathSearch *search);
void VLM_EndPathSearch(struct PathSearch *search, int32_t found);
/* The relocations learnt in the run, freed at its end. */
void freeRelocations(void);
/* Bitmap host functions: the full table's work on a picture's bitmap
 * handle, the small table's on a free-standing bitmap. */
extern const struct ModuleFunction picmodfunctbl[];
extern const struct ModuleFunction picturemodfunctbl[];
struct PictureBitmapHandle *Mnew_bm(struct Object *picture, uint32_t width, uint32_t height, uint32_t depth,
                                    const struct TagItem *tags);
int32_t Mfree_bm(struct PictureBitmapHandle *handle);
struct TVD_Bitmap *VLM_ResizeBM(struct TVD_Bitmap *bitmap, uint32_t width, uint32_t height);
struct BitmapFence *TVD_CreateBitmapFence(apphandle app, struct TVD_Bitmap *bitmap);
void freeBitmapFence(struct BitmapFence *fence);
/* EPS objects: the bytes of a PostScript or PDF file kept unread, shown
 * through a frame as pictures are; outputs that place such data get the
 * bytes, the others draw the preview objects the import filter made (or a
 * crossed placeholder). The object owns its preview, data, paths, frame
 * path and watch. */
#define EPS_EXTERNAL 0x1u
#define EPS_MISSING 0x80000000u
#define EPS_FULLSCALE 1000
#define EPSDATA_POSTSCRIPT 1
#define EPSDATA_PDF 4
struct EPSObj {
  struct Object object;
  struct List *preview; /* in content coordinates, back to front */
  struct CBBox frame;
  COORD placedsize[2];
  COORD contentoffset[2];
  int16_t contentscale[2]; /* thousandths */
  int32_t contentslant, contenttwist;
  MHandle framepath;
  struct CBBox framepathbox;
  struct VStr64 name;
  struct VStr256 description;
  struct VStr64 author;
  struct VStr256 copyright;
  uint32_t link; /* EPS_EXTERNAL, EPS_MISSING */
  uint32_t filedate, filetime;
  uint16_t filekind;
  char *path;
  char *format;
  struct FileWatch *watch;
  uint16_t datakind; /* EPSDATA_ */
  int32_t page, pagecount;
  struct CBBox graphicbox; /* left, top, right, bottom of the graphic in its own coordinates */
  uint32_t datalength;
  MHandle data;
};
int32_t draw_eps(int32_t count, char **words);
int32_t edit_eps(int32_t count, char **words);
int32_t set_eps(int32_t count, char **words);
int32_t dissolve_eps(int32_t count, char **words);
int32_t make_epsmask(int32_t count, char **words);
int32_t release_epsmask(int32_t count, char **words);
int32_t clear_epsmask(int32_t count, char **words);
int32_t add_epsmaskpoint(int32_t count, char **words);
/* Host ids 50 and 51: the data appended by an import filter, read by an
 * export filter. */
int32_t Mwrite_epsdata(void *object, const uint8_t *bytes, uint32_t length);
int32_t Mread_epsdata(void *object, MHandle out, uint32_t *length);
/* The data, preview, paths and watch of an EPS object freed (the record
 * itself stays). */
void destroy_eps(struct Object *object);
/* Undo of an EPS object's creation: undone, the redo step owns its data
 * and frees it when it goes. No capture records nothing (1). */
int32_t captureundo_createeps(struct Object *eps, struct UndoCapture *capture);
/* The EPS object's interactive side (kinds/eps_req.cpp), as the
 * drawing's; the PDF page dialog of the one selected EPS object and its
 * callback. */
uintptr_t interactiveevent_eps(struct Object *eps, uint32_t event, const struct TagItem *tags);
struct CBBox getepscontentbbox(struct Object *eps);
void Rscalecontentup5_eps(struct Object *eps);
void Rscalecontentup1_eps(struct Object *eps);
void Rscalecontentdown5_eps(struct Object *eps);
void Rscalecontentdown1_eps(struct Object *eps);
void Rscalecontenttofit_eps(struct Object *eps);
void Rscalecontentaspecttofit_eps(struct Object *eps);
void Rcentercontents_eps(struct Object *eps);
int32_t cropeps_event(struct WinMsg *message, void *eps);
int32_t objecteps_event(struct WinMsg *message, void *eps);
uintptr_t info_EPS(struct Object *eps);
void Redit_epspdf(void);
int32_t editepspdf_callback(struct WinMsg *message);
/* Renderings of objects for exports: a bitmap of a colour model, alpha and
 * resolution, or an EPS file written to `file` (its bounding box filled);
 * NULL or 0 when none is made. */
struct TVD_Bitmap *VLM_RenderObjects(struct Document *document, struct List *objects, uint16_t model, uint16_t alpha,
                                     uint16_t xdpi, uint16_t ydpi);
int32_t VLM_RenderEPS(struct Document *document, struct List *objects, struct FileHandle *file, struct CBBox *box);
/* The reshape tool's press on a path an object holds, mapped into the
 * window page by tm: 1 when it started a drag or made a point, 0 when the
 * press concerned nothing of the path. */
int32_t VLM_reshapePath(struct Object *object, MHandle path, const TM2D *tm, const struct TagItem *tags);
/* The picture's interactive events: its keys, the crop drags, the resize
 * drag and the handle grab. */
uintptr_t winmsg_PICTURE(struct Object *picture, const struct TagItem *tags);
uintptr_t crop_PICTURE(struct Object *picture, const struct TagItem *tags);
uintptr_t cropmove_PICTURE(struct Object *picture, const struct TagItem *tags);
uintptr_t resize_PICTURE(struct Object *picture, const struct TagItem *tags);
uintptr_t pointgrab_PICTURE(struct Object *picture, const struct TagItem *tags);
/* The picture's edit-palette pages (the crop tool's, 3058, and the object
 * page, 3031), their events and applies, and its information dialog
 * (3147) with its callback. */
uintptr_t editpalette_PICTURE(struct Object *picture, const struct TagItem *tags);
int32_t objectpicture_event(struct WinMsg *message, void *picture);
int32_t croppicture_event(struct WinMsg *message, void *picture);
void apply_picture(struct WindowHandle *palette, struct Object *picture);
void apply_croppicture(struct WindowHandle *palette, struct Object *picture);
uintptr_t info_PICTURE(struct Object *picture, const struct TagItem *tags);
int32_t infopicture_callback(struct WinMsg *message);
void Rscalecontentup5_picture(struct Object *picture);
void Rscalecontentup1_picture(struct Object *picture);
void Rscalecontentdown5_picture(struct Object *picture);
void Rscalecontentdown1_picture(struct Object *picture);
void Rscalecontenttofit_picture(struct Object *picture);
void Rscalecontentaspecttofit_picture(struct Object *picture);
void Rcentercontents_picture(struct Object *picture);
/* The frame of a picture whose frame path changed follows the path, so the
 * unchanged points stay where they showed; a frameless picture's content
 * fitted to its frame; the mask events 48 to 51. */
void fixPictureFrame(struct Object *picture);
void fitContent(struct Object *picture);
uintptr_t maskEvent_PICTURE(struct Object *picture, uint32_t event, const struct TagItem *tags);

/* Drawings: objects holding other objects (their content, back to front)
 * placed inside a frame by a content offset, scale and angles; a drawing
 * with OBFLAG_LAYER is a layer. */
#define DRAWING_EXTERNAL 0x1u
#define DRAWING_MISSING 0x80000000u
struct Drawing {
  struct ContainerObject container;   /* the header and the content, back to front */
  struct CBBox frame;                 /* parent coordinates before the rotation */
  COORD contentoffset[2];             /* added to the frame's top-left corner */
  int16_t contentscale[2];            /* h, v: thousandths (1000 = 100 %) */
  int32_t contentslant, contenttwist; /* thousandths of a degree */
  struct CBBox contentbox;            /* the content in its own coordinates */
  MHandle framepath;                  /* the mask, or NULL */
  struct CBBox framepathbox;          /* the frame path's own bounds */
  struct VStr64 name;
  struct VStr256 description;
  struct VStr64 author;
  struct VStr256 copyright;
  uint32_t link;               /* DRAWING_EXTERNAL, DRAWING_MISSING */
  uint32_t filedate, filetime; /* FileInfo packing; 0 until known */
  uint16_t pathstyle;          /* 5 native */
  char *path;                  /* the linked file, or NULL */
  char *format;                /* the filter that last read it, or NULL */
  struct FileWatch *watch;
};
/* Script commands of drawings and their masks. */
int32_t create_drawing(int32_t count, char **words);
int32_t dissolve_drawing(int32_t count, char **words);
int32_t edit_drawing(int32_t count, char **words);
int32_t set_drawing(int32_t count, char **words);
int32_t add_todrawing(int32_t count, char **words);
int32_t remove_fromdrawing(int32_t count, char **words);
int32_t make_drawingmask(int32_t count, char **words);
int32_t release_drawingmask(int32_t count, char **words);
int32_t clear_drawingmask(int32_t count, char **words);
int32_t add_drawingmaskpoint(int32_t count, char **words);
/* The frame box of a drawing whose frame path changed follows the path,
 * so that the unchanged points stay where they showed. */
void fix_DrawingFramePATH(struct Object *drawing);
/* The frame shape on an output: the frame path stretched onto the frame
 * box, or the box; 0 when an output step fails. */
int32_t fillpath_draw(struct Object *drawing, struct TVD_Output *output, int32_t mode);
/* The content bounding box rebuilt from the content's own coordinates. */
void update_drawcontentbbox(struct Object *drawing);
/* Undo of a drawing's geometry, creation and deletion. */
int32_t captureundo_drawing(struct Object *drawing, struct UndoCapture *capture);
int32_t undo_drawing(void *record, int32_t mode, struct UndoCapture *redo);
int32_t captureundo_createdrawing(struct Object *drawing, struct UndoCapture *capture);
int32_t undo_createdrawing(void *record, int32_t mode, struct UndoCapture *redo);
int32_t captureundo_deletedrawing(struct Object *drawing, struct UndoCapture *capture);
int32_t undo_deletedrawing(void *record, int32_t mode, struct UndoCapture *redo);
void destroy_drawing(struct Object *drawing);
/* The drawing's interactive side (kinds/drawing_req.cpp): events 39 to 47
 * and 53; the content box in the frame's coordinates (cleared without
 * content); the content keys; the pages' event functions (crop tool and
 * object tools); the information dialog. */
uintptr_t interactiveevent_drawing(struct Object *drawing, uint32_t event, const struct TagItem *tags);
struct CBBox getdrawingcontentbbox(struct Object *drawing);
void Rscalecontentup5_drawing(struct Object *drawing);
void Rscalecontentup1_drawing(struct Object *drawing);
void Rscalecontentdown5_drawing(struct Object *drawing);
void Rscalecontentdown1_drawing(struct Object *drawing);
void Rscalecontenttofit_drawing(struct Object *drawing);
void Rscalecontentaspecttofit_drawing(struct Object *drawing);
void Rcentercontents_drawing(struct Object *drawing);
int32_t cropdrawing_event(struct WinMsg *message, void *drawing);
int32_t objectdrawing_event(struct WinMsg *message, void *drawing);
uintptr_t info_DRAWING(struct Object *drawing);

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
/* The resize drag of a group's or compound's handle (the drag record is
 * the callback's data, freed when the drag ends) and its band, drawn in
 * complement mode: into a refresh drawing already, or with `bracket` its
 * pixels damaged so that the next refresh shows it as it stands. */
int32_t Rresize_group(struct DWindow *window, struct WinMsg *message, void *record);
void resizegroup(void *record, struct DWindow *window, int16_t bracket);
/* The edit palette's page of a group or compound (its data: the object)
 * and the Apply of its fields. */
int32_t editpalgroup_event(struct WinMsg *message, void *object);
void apply_group(struct WindowHandle *palette, struct Object *object);
/* Dissolves the selected compounds; no menu item names it. */
void Rdissolve_compound(void);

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

/* Path objects under the tools: the reshape drags of points and handles
 * (the drag record, which names the object, is the callbacks' data) and
 * their feedback, drawn in complement mode into a refresh
 * drawing already, or with `bracket` its pixels damaged so that the next
 * refresh shows it as it stands; the pages of the edit palette (their
 * data: the object) and the Apply of their fields; the resize of the
 * frame's handles. */
extern "C" {
int32_t Rreshape_path(struct DWindow *window, struct WinMsg *message, void *record);
int32_t Rreshape_curvehandle(struct DWindow *window, struct WinMsg *message, void *record);
void reshapepath(struct DWindow *window, int16_t bracket);
void reshapecurvehandle(struct DWindow *window, struct Object *object, int16_t bracket);
int32_t editpalpath_event(struct WinMsg *message, void *object);
void apply_path(struct WindowHandle *palette, struct Object *object);
int32_t reshapepath_event(struct WinMsg *message, void *object);
void apply_reshapepath(struct WindowHandle *palette, struct Object *object);
uintptr_t resize_PATH(struct Object *object, const struct TagItem *tags);
int32_t Rresize_path(struct DWindow *window, struct WinMsg *message, void *record);
}  // extern "C"
namespace talvenor::vlm {
// A text object on the page anchored at a point (both corners of its box),
// holding the text given (items, copied) with the standard paint, made in
// the capture and not yet announced as drawn; NULL when it cannot be made.
struct Object *placeTextObject(void *page, COORD x, COORD y, const uint8_t *text, uint32_t length,
                               struct UndoCapture *capture);
// Events 39, 40, 41, 43, 44, 47 and 53 of path objects; 0 for any other.
uintptr_t pathInteractiveEvent(struct Object *object, uint32_t event, const struct TagItem *tags);
// The map from a path object's path into the window page: its parent's,
// its rotation and the drawing content map, as its points and handles are
// drawn; NULL without memory. The caller frees it.
TM2D *pathReshapeMap(struct Object *object);
// The position and size page (3031) of a rectangle's object: its left
// and top (page-relative), width and height, and two scales starting at
// 100 % that apply to the size; what the fields say (false for a scale
// beyond what 16 bits hold, 6,553.5 %, rather than one read as a small
// one); the place they give (the far edges in 64 bits, held to the
// coordinate range); an arrow's signed step (the nudge, or with Shift the
// alternate nudge; 0 for data other than 18 and 19); MOVE OFFSET by it.
namespace framepage {
struct Fields {
  COORD x, y, width, height;
  int32_t across, down;
};
void show(struct WindowHandle *palette, struct Object *object, const struct CBBox &box);
bool read(struct WindowHandle *palette, struct Object *object, Fields &fields);
struct CBBox place(const Fields &fields);
COORD step(const struct WinMsg *message);
void stepPosition(const struct WinMsg *message, bool across);
}  // namespace framepage
// A cubic from `from` to `to` in window pixels, as short lines appended to
// a polyline that ends at `from`.
void appendCurvePixels(std::vector<int32_t> &pixels, const int32_t from[2], const int32_t c1[2], const int32_t c2[2],
                       const int32_t to[2]);
}  // namespace talvenor::vlm

namespace talvenor::vlm {
// A result array entry holding a value of `scale` parts to the unit as
// text, followed by a suffix (a unit's sign).
bool addDecimal(struct MacroArray *array, const char *name, int32_t value, uint16_t scale, const char *suffix);
// Whether a drawing, an EPS object or a picture holds a mask (the mask
// items of the Objects menu release, clear and set its options).
bool drawingHasMask(const struct Object *drawing);
bool epsHasMask(const struct Object *eps);
bool pictureHasMask(const struct Object *picture);
// What the commands that make paths of outlines share: the object's
// outline (event 30, fill mode) collected on the measuring output and
// appended to the path through tm (false when it gives none); a new path
// object record holding `path`, its creation recorded (NULL, the path
// freed, when it cannot be made); the text of `from` flowing into `to`,
// recorded so that undo hands it back (false when `from` is no container
// of an article or the record cannot be made).
bool appendOutline(struct Object *object, MHandle path, const TM2D *tm);
struct Object *newPathRecord(MHandle path, struct UndoCapture *capture);
bool passText(struct Object *from, struct Object *to, struct UndoCapture *capture);
// The object's bounds computed through its parent-to-page map.
void boundOnPage(struct Object *object);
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
// EditGroup and EditCompound: a compound tells its text container nothing.
struct EditWays {
  int16_t kind;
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

namespace talvenor::vlm {
// A path's elements in place, begin NULL for an empty path; valid until the
// path changes.
struct PathSpan {
  uint8_t *begin, *end;
};
PathSpan pathSpan(MHandle path);
// Elements as the display library's walks read them: every closecurve
// becomes a curveto back to its subpath's start and a closepath. With
// sources, each copied element's offset is listed beside the offset of the
// element it came from.
std::vector<uint8_t> walkablePath(const uint8_t *begin, const uint8_t *end,
                                  std::vector<std::pair<uint32_t, uint32_t>> *sources);
// One element's entries as GetPathPoints lists them: its TYPE and its
// points through tm (NULL: as stored), a curve's controls before its end
// (CX1 CY1 CX2 CY2 X Y); false when an entry cannot be added.
bool fillPathElement(struct MacroArray *row, const uint8_t *at, const TM2D *tm);
// A path built in memory: elements appended one by one (the type word with
// its flags, the spare word, the coordinates), then put into a path in place
// of its content after a whole-path undo record, so that the handle objects
// hold stays the same; 0, with the path unchanged, when the record or the
// block cannot be made.
struct PathBuilder {
  std::vector<uint8_t> bytes;
  void add(uint16_t type, std::initializer_list<COORD> coords = {});
  int32_t replace(MHandle path, struct UndoCapture *undo) const;
};
// The point-buffer smoothing: the points (x, y pairs) cut into runs whose
// segments head into one quadrant, each fitted with a cubic appended to a
// path being built after its current end; the buffer is emptied.
void smoothPoints(PathBuilder &out, std::vector<COORD> &points);
// The linetos approximating one cubic from (x0, y0), appended to a path
// being built: halved until the controls lie within the tolerance of the
// chord or the chord is shorter than about 0.0234 inch.
int32_t flattencurve(PathBuilder *out, double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                     double y3, uint16_t tolerance);
// The framed content groups, compounds and path objects share: the
// content's size at 100 %, its offset from the frame's corner, its scale
// (tenths of a per cent) and its angles, seen through the kind's record.
struct FramedContent {
  COORD &width, &height;
  COORD (&offset)[2];
  int16_t (&scale)[2];
  int32_t &slant, &twist;
};
// The content tags (BaseSize, Framed, ContentScale, ContentOffset,
// ContentRotation) set from the tag's data or put where it points; false
// for any other tag. NULL data sets nothing but turns the frame off.
bool setContentTag(struct Object *object, const FramedContent &content, uint32_t tag, uintptr_t data);
bool getContentTag(const struct Object *object, const FramedContent &content, uint32_t tag, void *where);
// FRAMELESS, else FRAMED; CONTENTOFFSET x y; CONTENTSCALE h v (per cent,
// held to what a scale can be); CONTENTROTATE a, which wins over
// CONTENTSKEW slant twist.
void readContentKeywords(struct Object *object, const FramedContent &content, int32_t count, char **words);
// The Get commands' arrays of a framed kind, each under the variable its
// keyword names when given: POSITION (the frame), FRAME ("ON" or "OFF"),
// CONTENTOFFSET, CONTENTSCALE and CONTENTROTATION; false when one cannot be
// set.
bool getFramedArrays(int32_t count, char **words, struct Object *object, const struct CBBox &frame,
                     const FramedContent &content);
// The Draw commands of the drawing kinds. beginDraw checks the words (the
// command's name and four numbers first), finds the parent, opens the undo
// step named `undo` and makes the stroked object of the kind, `size` bytes,
// with the common creation keywords; NULL (the step given up) when any of
// it fails. endDraw gives it the default fill and stroke and draws and
// selects it, ending the step; a failure gives the step up (0).
struct Object *beginDraw(int32_t count, char **words, int16_t kind, uint32_t size, enum ProgramStringId undo,
                         struct UndoCapture *&capture);
int32_t endDraw(struct Object *object, struct UndoCapture *capture);
}  // namespace talvenor::vlm

// What the drawing tools, resize drags and edit-palette pages of boxes,
// lines, ellipses, grids and polygons share (kinds/resize_req.cpp); the
// path tools use the resize drag too.
namespace talvenor::vlm::kindtool {
// The resize drag of one kind: the handles sit on `box` (object
// coordinates, the two corners as the record keeps them); `ends` kinds
// have only the two handles of its corners (a line's start and end),
// drawn as a segment and shown on their own page. `finish` adds the words
// after the command word from the dragged box (NULL: POSITION and the
// four corners, then ADJUST).
struct ResizeKind {
  int16_t kind;
  const char *command;
  struct CBBox (*box)(struct Object *object);
  int32_t (*callback)(struct DWindow *window, struct WinMsg *message, void *record);
  bool ends;
  bool (*finish)(struct MacroCmd *cmd, struct Object *object, const struct CBBox &box);
};
// Event 53: the handle code under the tag's rectangle, the rectangle then
// holding {anchor, grabbed point}; event 41: the drag begun (1), or 0.
uintptr_t grabHandle(const ResizeKind &kind, struct Object *object, const struct TagItem *tags);
uintptr_t beginResize(const ResizeKind &kind, struct Object *object, const struct TagItem *tags);
// What every kind's callback does with a message of its drag.
int32_t resizeMessage(struct DWindow *window, struct WinMsg *message, void *record);
// The drag's feedback drawn (complement mode) from its record, in a
// page-draw bracket when `bracket` is nonzero.
void drawResizeFeedback(struct DWindow *window, void *record, int16_t bracket);
// The centre and radii of a dragged box: POSITION cx cy rx ry ADJUST.
bool centreAndRadii(struct MacroCmd *cmd, struct Object *object, const struct CBBox &box);

// A drawing tool: press fixes the first point, a move past the threshold
// shows the rubber band, the release issues the command. The tool's
// points live in the window: workpoints[0] the first point, [1] the
// pointer, [2] the shaped second point (the radii for the kinds drawn
// from the centre).
struct DrawTool {
  uint16_t page, icon;                                // the page shown while drawing
  bool centred;                                       // [2] holds the radii
  void (*shape)(struct DWindow *window, bool shift);  // [2] from [0], [1]
  void (*band)(struct DWindow *window, int16_t bracket);
  void (*fields)(struct DWindow *window);
  void (*issue)(struct DWindow *window, bool shift);
};
int32_t drawToolMessage(const DrawTool &tool, struct WinMsg *message);
COORD *firstPoint(struct DWindow *window);
COORD *pointerPoint(struct DWindow *window);
COORD *shapedPoint(struct DWindow *window);
bool banding(const struct DWindow *window);
// The rectangle's sides with the square the Shift key makes, as the box
// and grid tools make it.
void squareUp(struct DWindow *window, bool shift);
// Closed or open outlines in window-page coordinates, drawn or damaged as
// the drags draw their feedback.
void xorLayoutPolyline(struct DWindow *window, const COORD (*points)[2], size_t count, int16_t bracket);
// An ellipse's arc from begin to end (thousandths of a degree, counter-
// clockwise, 90,000 up) as points in window-page coordinates; `pie` adds
// the centre at both ends, `whole` the full turn.
void ellipsePoints(COORD cx, COORD cy, COORD rx, COORD ry, int32_t begin, int32_t end, bool pie,
                   std::vector<std::array<COORD, 2>> &points);
// Points of an object's own coordinates in the window's page, through its
// map (with its turn and its page's offset).
void objectToLayout(struct Object *object, std::vector<std::array<COORD, 2>> &points);
void layoutToObject(struct Object *object, COORD x, COORD y, COORD *local);

// The edit palette: its fields written and read, the nudge step of an
// arrow (18 adds, 19 subtracts, other data 0), MOVE OFFSET of the
// position arrows, a scale field read as tenths of a per cent (false when
// outside 0 to 6,553.5 %), a side scaled in 64 bits and held to the
// coordinate range, and the key tables every shape kind shares.
void setField(struct WindowHandle *palette, uint16_t id, const char *text);
std::string readField(struct WindowHandle *palette, uint16_t id);
void showCoord(struct WindowHandle *palette, uint16_t id, char *(*write)(COORD, char *), COORD value);
void showObjectCoord(struct WindowHandle *palette, uint16_t id, char *(*write)(struct Object *, COORD, char *),
                     struct Object *object, COORD value);
void showDecimal(struct WindowHandle *palette, uint16_t id, int32_t value, uint16_t scale, const char *suffix);
int64_t nudgeStep(const struct WinMsg *message);
void stepMove(const struct WinMsg *message, bool across);
bool readScale(struct WindowHandle *palette, uint16_t id, int32_t &scale);
COORD scaledEnd(COORD from, COORD size, int32_t scale);
COORD scaledSize(COORD size, int32_t scale);
bool isReturn(const struct WinMsg *message);
bool isRotationField(uint16_t id);
uintptr_t shapeKeys(const struct TagItem *tags);
// The palette window and tool mode event 40 needs; NULL without them.
struct WindowHandle *paletteFor(const struct TagItem *tags);
}  // namespace talvenor::vlm::kindtool

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rcreate_columns(void);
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
/* The layer palette's new-layer button: a layer made of the selection. */
void Rcreate_layer(void);
void Rdissolve_drawing(void);
void Radd_to_drawing(void);
void Rremove_from_drawing(void);
void Rmake_mask(void);
void Rrelease_mask(void);
void Rclear_mask(void);
void Rgenerate_mask(void);
}  // extern "C"

#endif
