/* TalvenorDisp_protos.h: every exported function of the display library.
 *
 * One declaration a line, starting at column 0 with TVDISPAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorDisp.h rather than this file.
 *
 * Contracts hold for a whole group unless a line of it says otherwise.
 * Results are 1 for success and 0 for failure, or a pointer that is NULL on
 * failure; a failure leaves nothing half made. Everything runs on the event
 * loop's thread.
 */
#ifndef TALVENOR_DISP_PROTOS_H
#define TALVENOR_DISP_PROTOS_H

/* clang-format off */

/* display context
 * TVD_DisplayInitA makes the library's context for the application (its
 * resource file, lists and colour engine); NULL when any part fails, with a
 * line on the debug output. The caller ends it with TVD_DisplayExit, which
 * closes the outputs still open and takes NULL. The attribute calls answer 1
 * and ignore a NULL context and tags they do not know. */
TVDISPAPI struct TVD_Display *TVD_DisplayInitA(TVDISPPARAM apphandle app, const struct TagItem *tags);
TVDISPAPIV struct TVD_Display *TVD_DisplayInit(TVDISPPARAM apphandle app, ...);
TVDISPAPI void TVD_DisplayExit(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_SetDisplayAttrA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_SetDisplayAttr(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI int32_t TVD_GetDisplayAttrA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_GetDisplayAttr(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI uintptr_t TVD_GetDisplayAttrTag(TVDISPPARAM struct TVD_Display *display, uint32_t tag);

/* byte functions
 * As the framework's: the copies are safe for overlapping areas and answer
 * the destination; NULL is not checked. tvd_toupper folds ASCII only. */
TVDISPAPI int32_t tvd_toupper(TVDISPPARAM int32_t byte);
TVDISPAPI void *tvd_memmove(TVDISPPARAM void *destination, const void *source, size_t count);
TVDISPAPI void *tvd_memcpy(TVDISPPARAM void *destination, const void *source, size_t count);
TVDISPAPI void *tvd_memset(TVDISPPARAM void *buffer, int32_t value, size_t count);

/* path record
 * A path from zz_path_create belongs to the caller and is freed with
 * zz_path_free (NULL: 0). Appending to a NULL path, or when its memory cannot
 * grow, answers 0 and leaves the path as it was. zz_path_new empties a path
 * (NULL: 1). zz_path_convert makes `target` a copy of `source` (a NULL
 * source empties it; a NULL target is 0). buildoldpath writes the 32-bit
 * layout of `source` into `target`, followed by a zero type word outside its
 * byte length; it ignores the application record.
 * TVD_atan2 answers in radians, with atan2's quadrants, 0 for (0, 0). */
TVDISPAPI struct TVD_Path *zz_path_create(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t zz_path_free(TVDISPPARAM struct TVD_Path *path);
TVDISPAPI int32_t zz_path_new(TVDISPPARAM struct TVD_Path *path);
TVDISPAPI int32_t zz_path_moveto(TVDISPPARAM struct TVD_Path *path, double x, double y);
TVDISPAPI int32_t zz_path_lineto(TVDISPPARAM struct TVD_Path *path, double x, double y);
TVDISPAPI int32_t zz_path_curveto(TVDISPPARAM struct TVD_Path *path, double x1, double y1, double x2, double y2, double x3, double y3);
TVDISPAPI int32_t zz_path_close(TVDISPPARAM struct TVD_Path *path);
TVDISPAPI void zz_path_process(TVDISPPARAM struct TVD_Path *path, TVD_SegmentFunc segment, void *userdata, int16_t close);
TVDISPAPI int32_t zz_path_convert(TVDISPPARAM struct TVD_Path *source, struct TVD_Path *target);
TVDISPAPI int32_t buildoldpath(TVDISPPARAM apphandle app, struct TVD_Path *source, struct TVD_Path *target);
TVDISPAPI double TVD_atan2(TVDISPPARAM double y, double x);

/* path building on outputs
 * Coordinates are document units, carried to the output's device and
 * document paths together; a NULL output answers 0 (TVD_Newpath: 1). A
 * failed append may leave the device path one element longer than the
 * document path. Angles are thousandths of a degree. getanglesincos stores,
 * through whichever pointers are not NULL, the sine and cosine with
 * `fractionbits` (0 to 15) fraction bits. */
TVDISPAPI int32_t TVD_Newpath(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_Moveto(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y);
TVDISPAPI int32_t TVD_Lineto(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y);
TVDISPAPI int32_t TVD_Curveto(TVDISPPARAM struct TVD_Output *output, COORD x1, COORD y1, COORD x2, COORD y2, COORD x3, COORD y3);
TVDISPAPI int32_t TVD_Closepath(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_Arcto(TVDISPPARAM struct TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end);
TVDISPAPI int32_t TVD_Arcnto(TVDISPPARAM struct TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end);
TVDISPAPI void getanglesincos(TVDISPPARAM int32_t angle, int16_t *sine, int16_t *cosine, int16_t fractionbits);

/* path walking and bounding boxes
 * The walks and boxes of the 32-bit layout take the elements and their byte
 * length; an element that the length cuts short ends the walk, and a type
 * other than moveto, lineto, curveto and closepath counts as a bare type
 * word. A transform, when given, maps every point first (TV_ApplyTM2D).
 * TVD_ProcessPathF calls `segment` for each straight segment, curves cut
 * into 1 to 64 equal steps of their parameter, and stops when it answers 0.
 * TVD_CalcPathLBBox writes the box of the points and curve extremes and
 * answers 1, or answers 0 with the box untouched when the path has no
 * horizontal extent. The rotated boxes of the output's device path write
 * four corners (eight values: the low and high ends of the turned frame,
 * widened by a unit, turned back) and answer the extent along the turned x
 * axis; a NULL output or a path without points writes zeros and answers 0.
 * calcmaxdistancefrompointtobbox answers the distance to the farthest
 * corner, vertical differences scaled by x / y resolution (1 when either is
 * 0). processpathh runs processpath over the 32-bit path in a memory block,
 * at most its whole elements. */
TVDISPAPI void TVD_ProcessPathF(TVDISPPARAM const void *elements, int32_t length, const TM2D *transform, TVD_ProcessPathFunc segment, uintptr_t userdata);
TVDISPAPI int32_t TVD_CalcPathLBBox(TVDISPPARAM LBBox *box, const void *elements, int32_t length, const TM2D *transform);
TVDISPAPI int32_t calcpathbboxangle(TVDISPPARAM struct TVD_Output *output, int32_t angle, int32_t *corners);
TVDISPAPI int32_t calcpathbboxangleF(TVDISPPARAM struct TVD_Output *output, int32_t angle, int32_t *corners);
TVDISPAPI int32_t calcmaxdistancefrompointtobbox(TVDISPPARAM struct TVD_Output *output, int32_t x, int32_t y, const LBBox *box);
TVDISPAPI void getanglesincosF(TVDISPPARAM int32_t angle, double *sine, double *cosine);
TVDISPAPI void processpathh(TVDISPPARAM MHandle elements, int32_t count, TVD_IntSegmentFunc segment, void *userdata, int16_t close);

/* painting
 * TVD_Fill and TVD_Stroke paint the output's current path with its text
 * paint's fill or first stroke and its screens; TVD_FillCBBox first makes
 * the current path the box (document units), closed. fillpath and
 * strokepath take the attributes and the four screens given. Measuring
 * outputs, and outputs disabled for a gathering pass, paint nothing and
 * answer 1. Raster outputs render into the tile raster through the clip in
 * force, only what prints on the current plate, and answer 1. Vector
 * outputs send FillPath or StrokePath to the driver or the PDF callback and
 * answer its result, 0 also when the paint or the 32-bit path cannot be
 * made. Strokes shorten the stroked path (device path on raster outputs,
 * document path on vector ones) under their line ends, in place. TVD_Clip
 * with a nonzero flag makes the current path a clip inside the clip in
 * force, shaded by the output's mask on raster outputs; with 0 it ends the
 * innermost clip (on a raster output an end without a begin does nothing).
 * A raster clip that cannot be made answers 0 and leaves no clip in force
 * until its end. raster_fillpath renders a fill (gradients through the
 * output's gradient raster; a gradient whose raster cannot be made is drawn
 * in its first colour) and raster_strokepath a stroke, each answering 1. */
TVDISPAPI int16_t TVD_Fill(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int16_t TVD_FillCBBox(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box);
TVDISPAPI int16_t TVD_Stroke(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int16_t TVD_Clip(TVDISPPARAM struct TVD_Output *output, int16_t begin);
TVDISPAPI int32_t fillpath(TVDISPPARAM struct TVD_Output *output, struct TVD_FillAttr *fill, struct TVD_ScreenAttr *screens);
TVDISPAPI int32_t strokepath(TVDISPPARAM struct TVD_Output *output, struct TVD_StrokeAttr *stroke, struct TVD_ScreenAttr *screens);
TVDISPAPI int32_t raster_fillpath(TVDISPPARAM struct TVD_Output *output, struct TVD_FillAttr *fill);
TVDISPAPI int32_t raster_strokepath(TVDISPPARAM struct TVD_Output *output, struct TVD_StrokeAttr *stroke);

/* path hit tests
 * Whether the box (document units, any corner order) around a point, taken
 * to the device by the output's base transform, touches the outline of the
 * output's device path (Near) or, besides, has its centre inside the path
 * by the even-odd rule, every subpath closed (In). The Point and Path forms
 * are the same test. 1 or 0; 0 for a NULL output or box. */
TVDISPAPI int32_t TVD_PointNearPath(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box);
TVDISPAPI int32_t TVD_PathNearPath(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box);
TVDISPAPI int32_t TVD_PointInPath(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box);
TVDISPAPI int32_t TVD_PathInPath(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box);

/* span shapes
 * A shape is a region of device pixels held as row records of inclusive
 * spans. A constructor's shape belongs to the caller, who frees it with
 * TVD_FreeShape (NULL ignored) or hands it to an output with destroyshape:
 * screen fills reuse its records and TVD_CloseOutput frees them. A
 * constructor answers NULL only when memory runs out; an empty path and a
 * radius of 0 or less give the empty shape. A path is read, not kept: at
 * most `count` elements, up to a zero type word; `clip` (x1, y1, x2, y2,
 * inclusive) may be NULL. createshapefromfill gives the shape of the
 * output's current device path within its tile and, with `extent`, the
 * edges' min x, min y, max x, max y. processpath calls `segment` for each
 * integer segment until it answers 0; fillbox calls `run` for each run of
 * rows of the quadrilateral. */
TVDISPAPI struct TVD_Shape *TVD_CreateEmptyShape(TVDISPPARAM apphandle app);
TVDISPAPI struct TVD_Shape *TVD_CreateShapeFromPath(TVDISPPARAM apphandle app, const void *elements, int32_t count, const int32_t *clip);
TVDISPAPI struct TVD_Shape *TVD_CreateShapeFromBox(TVDISPPARAM apphandle app, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
TVDISPAPI struct TVD_Shape *TVD_CreateShapeFromEllipse(TVDISPPARAM apphandle app, int32_t cx, int32_t cy, int32_t rx, int32_t ry);
TVDISPAPI void TVD_FreeShape(TVDISPPARAM struct TVD_Shape *shape);
TVDISPAPI void processpath(TVDISPPARAM const void *elements, int32_t count, TVD_IntSegmentFunc segment, void *userdata, int16_t close);
TVDISPAPI struct TVD_Shape *createshapefromfill(TVDISPPARAM struct TVD_Output *output, int32_t *extent, int16_t collapse);
TVDISPAPI void destroyshape(TVDISPPARAM struct TVD_Output *output, struct TVD_Shape *shape);
TVDISPAPI void destroyscanlines(TVDISPPARAM struct TVD_Scanline *first);
TVDISPAPI void getshapebbox(TVDISPPARAM struct TVD_Shape *shape, int32_t *rect);
TVDISPAPI int32_t isshapesimplebox(TVDISPPARAM struct TVD_Shape *shape);
TVDISPAPI void fillbox(TVDISPPARAM const struct TVD_Quad *quad, TVD_RunFunc run, void *userdata);

/* shape set operations
 * Each changes only its last shape and answers 1, except TVD_OrCBBoxShape:
 * 0 on an output other than a screen, or when memory runs out, the shape
 * then unchanged. A NULL source counts as an empty shape; a NULL shape to
 * change is left alone. Values that would leave the 32-bit plane stop at
 * its edge. TVD_ExpandShape takes TVD_EXPAND_INFINITE sideways.
 * TVD_FillShape calls `run` for each span, clipped to `clip` when given.
 * TVD_GetShapeRect answers the number of values (x1, x2 pairs) free on every
 * row from `top` to `bottom`, written into `handle`, or 0 with the handle
 * untouched. */
TVDISPAPI int32_t TVD_OrShapeShape(TVDISPPARAM struct TVD_Shape *source, struct TVD_Shape *destination);
TVDISPAPI int32_t TVD_AndShapeShape(TVDISPPARAM struct TVD_Shape *source, struct TVD_Shape *destination);
TVDISPAPI int32_t TVD_NAndShapeShape(TVDISPPARAM struct TVD_Shape *source, struct TVD_Shape *destination);
TVDISPAPI struct TVD_Shape *TVD_CreateShapeFromPathAndShape(TVDISPPARAM apphandle app, const void *elements, int32_t count, const int32_t *clip, struct TVD_Shape *shape);
TVDISPAPI void TVD_TranslateShape(TVDISPPARAM struct TVD_Shape *shape, int32_t dx, int32_t dy);
TVDISPAPI int32_t TVD_ExpandShape(TVDISPPARAM struct TVD_Shape *shape, int32_t left, int32_t top, int32_t right, int32_t bottom);
TVDISPAPI void TVD_FillShape(TVDISPPARAM struct TVD_Shape *shape, const int32_t *clip, TVD_RunFunc run, void *userdata);
TVDISPAPI int32_t TVD_GetShapeRect(TVDISPPARAM struct TVD_Shape *shape, int32_t top, int32_t bottom, MHandle handle);
TVDISPAPI int32_t TVD_OrCBBoxShape(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box, struct TVD_Shape *shape);

/* outputs
 * An output of a kind (TVD_OUTPUT_) opened on the display, with its colour
 * state; NULL when the kind, its driver, memory or a colour profile fails,
 * with nothing left behind (no spool file). It belongs to the display's list
 * until TVD_CloseOutput (NULL ignored); TVD_DisplayExit closes what is left. */
TVDISPAPI struct TVD_Output *TVD_OpenOutputA(TVDISPPARAM struct TVD_Display *display, int32_t kind, const struct TagItem *tags);
TVDISPAPIV struct TVD_Output *TVD_OpenOutput(TVDISPPARAM struct TVD_Display *display, int32_t kind, ...);
TVDISPAPI void TVD_CloseOutput(TVDISPPARAM struct TVD_Output *output);

/* output attributes
 * A NULL output or tag list answers 0; otherwise 1 after every tag was
 * applied or read (tags an output does not have are passed over; the short
 * forms answer the same as 16-bit values). TVD_GetOutputAttrTag answers the
 * one value, 0 for an unknown tag. */
TVDISPAPI int32_t TVD_SetOutputAttrA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int16_t TVD_SetOutputAttr(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI int32_t TVD_GetOutputAttrA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int16_t TVD_GetOutputAttr(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI uintptr_t TVD_GetOutputAttrTag(TVDISPPARAM struct TVD_Output *output, uint32_t tag);

/* output brackets
 * Callers nest them: Document { Tile { Strip, again while TVD_EndStripOutput
 * sets *more { Page or Thumbnail { Object { SubObject } } } } }; every
 * drawing call stands inside a tile and a strip. A tile rebuilds the
 * transform from the output's resolution and the tile's scale; page,
 * thumbnail, object and sub-object brackets save it and their ends restore
 * it. Printer and PDF outputs pass the brackets to their driver or callback
 * (BRKTAG_ tags under their DRVTAG_ names, at most as many as the
 * driver-call block holds: the rest is dropped with a debug line); while
 * the output is disabled (a gathering pass) nothing is sent and no raster
 * made. 0 for a NULL output, or when the driver answered 0 (a Begin bracket
 * then restores what it saved); an End without its Begin does nothing else.
 * savegstate and restoregstate count the graphics-state saves in force;
 * TVD_BeginSubPath and TVD_EndSubPath do nothing. */
TVDISPAPI int32_t TVD_BeginDocumentOutputA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_BeginDocumentOutput(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI int32_t TVD_EndDocumentOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_BeginTileOutputA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_BeginTileOutput(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI int32_t TVD_EndTileOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_BeginStripOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_EndStripOutput(TVDISPPARAM struct TVD_Output *output, int16_t *more);
TVDISPAPI int32_t TVD_BeginPageOutputA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_BeginPageOutput(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI int32_t TVD_EndPageOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_BeginThumbnailOutputA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_BeginThumbnailOutput(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI int32_t TVD_EndThumbnailOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_BeginObjectOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_EndObjectOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_BeginSubObjectOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_EndSubObjectOutput(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_BeginSubPath(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_EndSubPath(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t savegstate(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t restoregstate(TVDISPPARAM struct TVD_Output *output);

/* output transforms
 * Angles are thousandths of a degree, TVD_Scale's factors thousandths and
 * TVD_LScale's millionths, offsets and centres document units. Each changes
 * the current transform and, on an enabled PDF or PostScript output, sends
 * the change as given: 1, or 0 when the receiver answered 0 (NULL: 0).
 * Changes of no effect (angles 0, factors of 100 %, offsets 0) change and
 * send nothing, except the About forms, which always send. TVD_ApplyTM2D
 * maps a document point to the device and TVD_ApplyITM2D back, into
 * point[0] and point[1]. TVD_ScrollOutput moves a screen output's picture
 * by whole pixels (right and down for positive values) and shows it in the
 * window; a move of the picture's size or more does nothing. */
TVDISPAPI int32_t TVD_Rotate(TVDISPPARAM struct TVD_Output *output, int32_t xangle, int32_t yangle);
TVDISPAPI int32_t TVD_RotateAbout(TVDISPPARAM struct TVD_Output *output, int32_t xangle, int32_t yangle, COORD cx, COORD cy);
TVDISPAPI int32_t TVD_Scale(TVDISPPARAM struct TVD_Output *output, int16_t xscale, int16_t yscale);
TVDISPAPI int32_t TVD_LScale(TVDISPPARAM struct TVD_Output *output, int32_t xscale, int32_t yscale);
TVDISPAPI int32_t TVD_ScaleAbout(TVDISPPARAM struct TVD_Output *output, int16_t xscale, int16_t yscale, COORD cx, COORD cy, COORD tx, COORD ty);
TVDISPAPI int32_t TVD_LScaleAbout(TVDISPPARAM struct TVD_Output *output, int32_t xscale, int32_t yscale, COORD cx, COORD cy, COORD tx, COORD ty);
TVDISPAPI int32_t TVD_Translate(TVDISPPARAM struct TVD_Output *output, COORD dx, COORD dy);
TVDISPAPI void TVD_ApplyTM2D(TVDISPPARAM struct TVD_Output *output, int32_t *point, COORD x, COORD y);
TVDISPAPI void TVD_ApplyITM2D(TVDISPPARAM struct TVD_Output *output, int32_t *point, COORD x, COORD y);
TVDISPAPI int32_t TVD_ScrollOutput(TVDISPPARAM struct TVD_Output *output, int32_t dx, int32_t dy);

/* graphics state
 * defaulttextattributes resets the state to the defaults (NULL ignored; the
 * display is not read). parsecmdattr reads a command string into the state
 * and the paint, stroke, fill and colour records given (NULL: not wanted);
 * 1 when it held at least one attribute command, 0 otherwise. What it reads
 * is applied as it goes: a malformed item ends the reading there. */
TVDISPAPI void defaulttextattributes(TVDISPPARAM struct TVD_Display *display, struct TVD_GraphicsState *gstate);
TVDISPAPI int32_t parsecmdattr(TVDISPPARAM struct TVD_GraphicsState *gstate, struct TVD_Output *output, struct TVD_Paint *paint, struct TVD_StrokeAttr *stroke, struct TVD_FillAttr *fill, struct TVD_ColorAttr *color, const uint8_t *string, int32_t length);

/* strokes
 * zz_path_stroke empties `outline` and fills it with the outline of `path`
 * stroked with `stroke` on the output (device units, at the output's x
 * resolution and current scale; never thinner than half a unit), to be
 * filled with the non-zero rule: line-end shapes first, one closed subpath
 * each, then two contours for every closed subpath and one for every open
 * one. It answers 0 only when a line-end shape could not be written (the
 * outline then holds what was written); a NULL output, outline or stroke
 * answers 0 and changes nothing. zz_path_simplestroke strokes solid with
 * butt caps and miter joins up to ten degrees. zz_path_shorten_for_arrow
 * shortens the path in place under its line-start and line-end shapes, so
 * that stroking a path twice shortens it twice; it answers 1. The dash
 * calls fill `dashpath` (emptied first) with open polylines, one a dash;
 * dash data that gives no dash at all (no entries, lengths all 0, an output
 * resolution of 0 or above 1,828,800 dpi) copies the subpaths whole, so such
 * strokes are drawn solid. */
TVDISPAPI int16_t zz_path_stroke(TVDISPPARAM struct TVD_Output *output, struct TVD_Path *path, struct TVD_Path *outline, struct TVD_StrokeAttr *stroke);
TVDISPAPI int16_t zz_path_simplestroke(TVDISPPARAM struct TVD_Output *output, struct TVD_Path *path, struct TVD_Path *outline, int32_t weight);
TVDISPAPI int32_t zz_path_shorten_for_arrow(TVDISPPARAM struct TVD_Output *output, struct TVD_Path *path, struct TVD_StrokeAttr *stroke);
TVDISPAPI int32_t zz_path_dash(TVDISPPARAM struct TVD_Output *output, struct TVD_Path *path, struct TVD_Path *dashpath, struct TVD_StrokeAttr *stroke);
TVDISPAPI void build_dash(TVDISPPARAM struct TVD_Output *output, struct TVD_StrokeAttr *stroke, struct TVD_DashRecord *dash);
TVDISPAPI void zz_subpath_dash(TVDISPPARAM apphandle app, struct TVD_PointList *list, struct TVD_Path *dashpath, struct TVD_DashRecord *dash);

/* line-end shapes
 * The rows of _linearrowtable. A length function answers the shape's length
 * along the line for a line width; an outline function appends the shape's
 * outline, from the line's edge at +half a width around to the other edge,
 * to the point list, curves flattened to the tolerance, and answers 1 (a
 * point for which the list cannot grow is left out). addarrowpoint and
 * addarrowcurve place points given across (a) and along (b) the line, in
 * line widths, for the end point (x, y) and the across vector (nx, ny); they
 * answer 0 when the list cannot grow (the curve then cut short). A curve's
 * start point is not appended. */
TVDISPAPI int32_t addarrowpoint(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, double a, double b);
TVDISPAPI int32_t addarrowcurve(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, double a0, double b0, double a1, double b1, double a2, double b2, double a3, double b3, float tolerance);
TVDISPAPI float flatgetlen(TVDISPPARAM float width);
TVDISPAPI int32_t flatcapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float roundgetlen(TVDISPPARAM float width);
TVDISPAPI int32_t roundcapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float arrow1getlen(TVDISPPARAM float width);
TVDISPAPI int32_t arrow1capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float arrow2getlen(TVDISPPARAM float width);
TVDISPAPI int32_t arrow2capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float arrow3getlen(TVDISPPARAM float width);
TVDISPAPI int32_t arrow3capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float arrow4getlen(TVDISPPARAM float width);
TVDISPAPI int32_t arrow4capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float ballgetlen(TVDISPPARAM float width);
TVDISPAPI int32_t ballcapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float boxgetlen(TVDISPPARAM float width);
TVDISPAPI int32_t boxcapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float diamondgetlen(TVDISPPARAM float width);
TVDISPAPI int32_t diamondcapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float egggetlen(TVDISPPARAM float width);
TVDISPAPI int32_t eggcapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float ellipsegetlen(TVDISPPARAM float width);
TVDISPAPI int32_t ellipsecapline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float feather1getlen(TVDISPPARAM float width);
TVDISPAPI int32_t feather1capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float feather2getlen(TVDISPPARAM float width);
TVDISPAPI int32_t feather2capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float spike1getlen(TVDISPPARAM float width);
TVDISPAPI int32_t spike1capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);
TVDISPAPI float spike2getlen(TVDISPPARAM float width);
TVDISPAPI int32_t spike2capline(TVDISPPARAM struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);

/* paint serialisation
 * Append the paint of a fill, a stroke, one colour, four screens or one
 * screen entry to a command string being built, as the graphics-state
 * parser reads them back; the output gives the character set of library
 * colour names. Nothing is reported: a builder that cannot grow keeps what
 * it held (TV_EndCommandString then answers the string so far). */
TVDISPAPI void tvd_buildfill(TVDISPPARAM struct TVD_Output *output, struct CommandStringBuilder *builder, const struct TVD_FillAttr *fill);
TVDISPAPI void tvd_buildstroke(TVDISPPARAM struct TVD_Output *output, struct CommandStringBuilder *builder, const struct TVD_StrokeAttr *stroke);
TVDISPAPI void tvd_buildcolor(TVDISPPARAM struct TVD_Output *output, struct CommandStringBuilder *builder, const struct TVD_ColorAttr *color);
TVDISPAPI void tvd_buildscreen(TVDISPPARAM struct TVD_Output *output, struct CommandStringBuilder *builder, const struct TVD_ScreenAttr *screens);
TVDISPAPI void tvd_buildplate(TVDISPPARAM struct TVD_Output *output, struct CommandStringBuilder *builder, const struct TVD_ScreenAttr *screen);

/* scanline rasteriser
 * zz_raster_new makes a zero-filled raster of a kind (TVD_RASTER_; index
 * rasters with their pen table) on the application; NULL when memory fails or
 * the size is negative or too large. The caller frees it with zz_raster_free
 * (NULL: 0), or leaves it in an output's slot, which TVD_CloseOutput frees.
 * zz_raster_clear writes the pen into every pixel and answers the raster.
 * zz_raster_renderpath hands the spans of a path in device pixels, clipped to
 * the output's tile raster, to the span filler; it answers 1 whatever it drew:
 * without a tile raster nothing, and a path of more than 32,767 points or
 * with a coordinate that is not a number is refused with a debug line. The
 * span fillers take the output (zz_flatfill a TVD_FlatFill) as their user
 * data, read and write only the rasters present and draw nothing when one
 * they need is missing; a filler must not start another rendering. */
TVDISPAPI struct zz_raster *zz_raster_new(TVDISPPARAM apphandle app, uint16_t kind, int16_t alpha, int32_t width, int32_t height);
TVDISPAPI int32_t zz_raster_free(TVDISPPARAM struct zz_raster *raster);
TVDISPAPI struct zz_raster *zz_raster_clear(TVDISPPARAM struct zz_raster *raster, const struct zz_pen *pen);
TVDISPAPI int32_t zz_raster_renderpath(TVDISPPARAM struct TVD_Output *output, struct TVD_Path *path, int16_t evenodd, TVD_SpanFunc filler, void *userdata);
TVDISPAPI void zz_fill(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillwithclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillpattern(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillpatternwithclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillfill(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillfillwithclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillfillpattern(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillfillpatternwithclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_clip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_clipwithclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_fillclipwithclip(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *output);
TVDISPAPI void zz_flatfill(TVDISPPARAM int32_t y, int32_t count, const struct TVD_Span *spans, void *flatfill);

/* direct raster drawing
 * Positions are pixels of the raster; boxes include both corners. Whatever
 * lies outside the raster is clipped away; NULL arguments draw nothing.
 * zz_quick_fill, zz_raster_quickbox and zz_raster_quickellipse write the pen
 * as it stands into the raster given (the output is not read);
 * zz_raster_quickbox reorders the caller's four corners, the top one first.
 * zz_raster_quickstroke writes the pen, without anti-aliasing, where a solid
 * stroke of the path with the given weight (COORD at the output's resolution
 * and scale) covers at least half a pixel, within the output's tile raster
 * size. The others composite into the output's tile raster through its clip raster,
 * the image calls with the output's current pen or the image's colours
 * (icons and templates on RGB and BGR tiles only); an image whose row bytes
 * are fewer than its width needs draws nothing. */
TVDISPAPI void zz_quick_fill(TVDISPPARAM struct zz_raster *raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const struct zz_pen *pen);
TVDISPAPI void zz_raster_quickbox(TVDISPPARAM struct TVD_Output *output, struct zz_raster *raster, int32_t *corners, const struct zz_pen *pen);
TVDISPAPI void zz_raster_quickellipse(TVDISPPARAM struct TVD_Output *output, struct zz_raster *raster, int32_t cx, int32_t cy, int32_t rx, int32_t ry, const struct zz_pen *pen);
TVDISPAPI void zz_raster_quickstroke(TVDISPPARAM struct TVD_Output *output, struct zz_raster *raster, struct TVD_Path *path, int32_t weight, const struct zz_pen *pen);
TVDISPAPI void zz_raster_fillbox(TVDISPPARAM struct TVD_Output *output, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const struct zz_pen *pen);
TVDISPAPI void zz_raster_strokebox(TVDISPPARAM struct TVD_Output *output, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const struct zz_pen *pen);
TVDISPAPI void zz_raster_plotpixel(TVDISPPARAM struct TVD_Output *output, int32_t x, int32_t y, const struct zz_pen *pen);
TVDISPAPI void zz_raster_glyphfill(TVDISPPARAM struct TVD_Output *output, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes, const uint8_t *coverage);
TVDISPAPI void zz_raster_iconfill(TVDISPPARAM struct TVD_Output *output, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes, const uint8_t *image);
TVDISPAPI void zz_raster_templatefill(TVDISPPARAM struct TVD_Output *output, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes, const uint8_t *image, uint32_t color);

/* colour-model conversions
 * Amounts are 0 to 10,000, hues thousandths of a degree (any value taken
 * modulo a turn, results 0 to 359,999); every division truncates. Results go
 * through the pointers that are not NULL. */
TVDISPAPI void TVD_CMYKtoRGB(TVDISPPARAM uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t *r, uint16_t *g, uint16_t *b);
TVDISPAPI void TVD_RGBtoCMYK(TVDISPPARAM uint16_t r, uint16_t g, uint16_t b, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k);
TVDISPAPI void TVD_CMYKtoGRAY(TVDISPPARAM uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t *grey);
TVDISPAPI void TVD_RGBtoGRAY(TVDISPPARAM uint16_t r, uint16_t g, uint16_t b, uint16_t *grey);
TVDISPAPI void TVD_HLStoGRAY(TVDISPPARAM int32_t h, uint16_t l, uint16_t s, uint16_t *grey);
TVDISPAPI void TVD_HSVtoGRAY(TVDISPPARAM int32_t h, uint16_t s, uint16_t v, uint16_t *grey);
TVDISPAPI void TVD_HLStoRGB(TVDISPPARAM int32_t h, uint16_t l, uint16_t s, uint16_t *r, uint16_t *g, uint16_t *b);
TVDISPAPI void TVD_HSVtoRGB(TVDISPPARAM int32_t h, uint16_t s, uint16_t v, uint16_t *r, uint16_t *g, uint16_t *b);
TVDISPAPI void TVD_HLStoCMYK(TVDISPPARAM int32_t h, uint16_t l, uint16_t s, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k);
TVDISPAPI void TVD_HSVtoCMYK(TVDISPPARAM int32_t h, uint16_t s, uint16_t v, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k);
TVDISPAPI void TVD_RGBtoHLS(TVDISPPARAM uint16_t r, uint16_t g, uint16_t b, int32_t *h, uint16_t *l, uint16_t *s);
TVDISPAPI void TVD_CMYKtoHLS(TVDISPPARAM uint16_t c, uint16_t m, uint16_t y, uint16_t k, int32_t *h, uint16_t *l, uint16_t *s);
TVDISPAPI void TVD_HSVtoHLS(TVDISPPARAM int32_t h, uint16_t s, uint16_t v, int32_t *hout, uint16_t *l, uint16_t *sout);
TVDISPAPI void TVD_RGBtoHSV(TVDISPPARAM uint16_t r, uint16_t g, uint16_t b, int32_t *h, uint16_t *s, uint16_t *v);
TVDISPAPI void TVD_CMYKtoHSV(TVDISPPARAM uint16_t c, uint16_t m, uint16_t y, uint16_t k, int32_t *h, uint16_t *s, uint16_t *v);
TVDISPAPI void TVD_HLStoHSV(TVDISPPARAM int32_t h, uint16_t l, uint16_t s, int32_t *hout, uint16_t *sout, uint16_t *v);
TVDISPAPI void TVD_GRAYtoCMYK(TVDISPPARAM uint16_t grey, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k);
TVDISPAPI void TVD_GRAYtoRGB(TVDISPPARAM uint16_t grey, uint16_t *r, uint16_t *g, uint16_t *b);
TVDISPAPI void TVD_GRAYtoHLS(TVDISPPARAM uint16_t grey, int32_t *h, uint16_t *l, uint16_t *s);
TVDISPAPI void TVD_GRAYtoHSV(TVDISPPARAM uint16_t grey, int32_t *h, uint16_t *s, uint16_t *v);

/* pens, separations and tone tables
 * Pens are made for the output's tile raster kind and colour mode: the pen
 * functions answer 0 and leave the pen as it was without a tile raster, a
 * NULL output or colour, or (n-bit forms) a depth outside 1 to 16 bits.
 * separate_coloredit and separate_color write the separated inks through the
 * pointers given. set_patternbrush keeps, remakes or drops the output's
 * pattern raster (0 when it cannot be made: the fill is drawn without its
 * pattern). The table builders rebuild the output's tables from its amounts.
 * The four palette-pen calls do nothing and answer 1. */
TVDISPAPI void separate_coloredit(TVDISPPARAM struct TVD_ColorAttr *color, struct TVD_Output *output, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k);
TVDISPAPI void get_uems_from_coloredit(TVDISPPARAM struct TVD_Output *output, struct TVD_ColorAttr *color, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k, uint16_t *opacity);
TVDISPAPI int32_t get_pen_from_coloredit(TVDISPPARAM struct TVD_Output *output, struct TVD_ColorAttr *color, struct zz_pen *pen);
TVDISPAPI int32_t set_pen_from_coloredit(TVDISPPARAM struct TVD_Output *output, struct TVD_ColorAttr *color, struct TVD_FillAttr *fill);
TVDISPAPI int32_t get_pen_from_uems_cmyk(TVDISPPARAM struct TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t opacity, struct zz_pen *pen);
TVDISPAPI void set_pen(TVDISPPARAM struct TVD_Output *output, const struct zz_pen *pen);
TVDISPAPI int32_t compare_pens(TVDISPPARAM const struct zz_pen *a, const struct zz_pen *b);
TVDISPAPI int32_t get_pen_from_8bit_cmyk(TVDISPPARAM struct TVD_Output *output, uint8_t c, uint8_t m, uint8_t y, uint8_t k, struct zz_pen *pen);
TVDISPAPI int32_t get_pen_from_n_bit_cmyk(TVDISPPARAM struct TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t bits, struct zz_pen *pen);
TVDISPAPI int32_t get_pen_from_8bit_rgb(TVDISPPARAM struct TVD_Output *output, uint8_t r, uint8_t g, uint8_t b, struct zz_pen *pen);
TVDISPAPI int32_t get_pen_from_n_bit_rgb(TVDISPPARAM struct TVD_Output *output, uint16_t r, uint16_t g, uint16_t b, uint16_t bits, struct zz_pen *pen);
TVDISPAPI int32_t get_pen_from_8bit_gray(TVDISPPARAM struct TVD_Output *output, uint8_t g, struct zz_pen *pen);
TVDISPAPI int32_t get_pen_from_n_bit_gray(TVDISPPARAM struct TVD_Output *output, uint16_t g, uint16_t bits, struct zz_pen *pen);
TVDISPAPI void separate_color(TVDISPPARAM uint16_t *c, int16_t colormode, uint16_t *m, uint16_t *y, uint16_t *k);
TVDISPAPI int32_t is_filledit_printable(TVDISPPARAM struct TVD_Output *output, struct TVD_FillAttr *fill);
TVDISPAPI void make_coloredit_printable(TVDISPPARAM struct TVD_Output *output, struct TVD_ColorAttr *color);
TVDISPAPI int32_t set_patternbrush(TVDISPPARAM struct TVD_Output *output, const uint8_t *pattern);
TVDISPAPI void builducrtable(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void buildgcrtable(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void buildgammatables(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_ClearPens(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_AllocatePens(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_AddFillPens(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_AddStrokePens(TVDISPPARAM struct TVD_Output *output);

/* colour profiles and transforms */

/* colour profiles and transforms
 * Profiles and transforms are counted and shared: each open or clone is one
 * use, ended by one close (NULL ignored); the last close frees them. The
 * display owns them and frees what is left at TVD_DisplayExit. Opens answer
 * NULL (and keep nothing) for a NULL display, an unknown name, unreadable
 * ICC data or a failure of the colour engine. FreeColorProfile and
 * FreeColorTransform are the last close: while others still use the object
 * they refuse, with a line on the debug output. The data of
 * TVD_BuildColorProfileData belongs to the profile (TVD_FreeColorProfileData
 * does nothing). initcolors, cleanupcolors and the _output pair are the
 * display's and the outputs' own start and end. The file handler functions
 * take the colour engine's context (cmsContext) and answer its handler
 * (cmsIOHANDLER *), or NULL with the engine's error signalled; the handler
 * owns the file handle it was given. */
TVDISPAPI struct TVD_ColorProfile *TVD_OpenColorProfile(TVDISPPARAM struct TVD_Display *display, const char *name, uintptr_t unused);
TVDISPAPI struct TVD_ColorProfile *TVD_OpenColorProfileData(TVDISPPARAM struct TVD_Display *display, const void *data, uint32_t size);
TVDISPAPI struct TVD_ColorProfile *TVD_CloneColorProfile(TVDISPPARAM struct TVD_ColorProfile *profile);
TVDISPAPI void TVD_CloseColorProfile(TVDISPPARAM struct TVD_ColorProfile *profile);
TVDISPAPI void *TVD_BuildColorProfileData(TVDISPPARAM struct TVD_ColorProfile *profile, uint32_t *size);
TVDISPAPI void TVD_FreeColorProfileData(TVDISPPARAM struct TVD_ColorProfile *profile, void *data);
TVDISPAPI void FreeColorProfile(TVDISPPARAM struct TVD_ColorProfile *profile);
TVDISPAPI struct TVD_ColorTransform *TVD_OpenColorTransform(TVDISPPARAM struct TVD_Display *display, struct TVD_ColorProfile *source, uint32_t sourceformat, struct TVD_ColorProfile *destination, uint32_t destinationformat);
TVDISPAPI struct TVD_ColorTransform *TVD_CloneColorTransform(TVDISPPARAM struct TVD_ColorTransform *transform);
TVDISPAPI void TVD_CloseColorTransform(TVDISPPARAM struct TVD_ColorTransform *transform);
TVDISPAPI void FreeColorTransform(TVDISPPARAM struct TVD_ColorTransform *transform);
TVDISPAPI int32_t TVD_DoColorTransform(TVDISPPARAM struct TVD_ColorTransform *transform, const void *input, void *output, uint32_t count);
TVDISPAPI int32_t initcolors(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void cleanupcolors(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t initcolors_output(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void cleanupcolors_output(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void *tvd_cmsOpenIOhandlerFromFile(TVDISPPARAM void *context, const char *path, const char *mode);
TVDISPAPI void *tvd_cmsOpenIOhandlerFromStream(TVDISPPARAM void *context, struct FileHandle *file);
TVDISPAPI int32_t tvd_cmsCloseIOhandler(TVDISPPARAM void *handler);

/* quick drawing on screen outputs
 * Outlines and rough fills drawn straight into a screen output's draw
 * context (its OUTATTR_Target) in its current pen, without anti-aliasing
 * and without the tile raster; every other output, and a screen output
 * without a draw context, draws nothing. Each answers 1 (NULL output: 0).
 * TVD_SimpleStroke draws the device path as one-pixel lines in the line
 * style of the first stroke's dash (get_dash_as_pattern), which stays set.
 * get_dash_as_pattern writes the 16-bit line style, most significant bit
 * first, one bit a pixel: solid (0xFFFF) for any style but bits and dashes
 * and for dash data that holds no length; its first argument is not read.
 * fsf_screen is the run filler of these calls (user data the output);
 * ppf_strokepath draws one segment of a walk as TVD_SimpleStroke draws it
 * (user data a TVD_QuickStroke), which hands the whole path to the window
 * in one call. */
TVDISPAPI int32_t TVD_SimpleFill(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_SimpleFillCBBox(TVDISPPARAM struct TVD_Output *output, const struct CBBox *box);
TVDISPAPI int32_t TVD_SimpleStroke(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void get_dash_as_pattern(TVDISPPARAM uintptr_t ignored, const struct TVD_StrokeAttr *stroke, uint16_t *pattern);
TVDISPAPI void fsf_screen(TVDISPPARAM void *output, int32_t x1, int32_t first, int32_t x2, int32_t last);
TVDISPAPI int16_t ppf_strokepath(TVDISPPARAM double x0, double y0, double x1, double y1, void *walk);

/* screen decorations and small outputs
 * Document windows' furniture in device pixels: colours are 0x00RRGGBB,
 * positions document units through the current transform. Page borders,
 * the grid, guides and icons paint the output's tile raster, clipped to
 * it; the page borders answer 0 without a tile raster, the others draw
 * nothing then. Handles are drawn on a screen output's window through its
 * draw context (else the window's own) in the inverting draw mode, so that
 * drawing one twice removes it; kinds are TVD_HANDLE_, others draw nothing.
 * Between TVD_BeginHandleGroup and its TVD_EndHandleGroup (they nest) the
 * square frames are gathered and drawn at the end, in one figure, with the
 * pixels drawing them one by one gives; the rest draw at once.
 * A NULL output answers 0, anything else 1, except TVD_OutputEPSL: on
 * PostScript and PDF outputs with EPS data it answers what the driver or
 * the PDF callback answered to SendEps (0 or 1), also during a gathering
 * pass; elsewhere it sends nothing and answers 1. TVD_OutputEPS takes its
 * scales in thousandths, TVD_OutputEPSL in millionths; their seventh
 * argument is not read. The three set calls write the output's first fill
 * or a stroke (0 or 1; other numbers change nothing) with components of 0
 * to 10,000, whatever the output's kind. */
TVDISPAPI int32_t TVD_DrawPageBorders(TVDISPPARAM struct TVD_Output *output, int16_t count, const struct CBBox *boxes, uint32_t pagecolor, uint32_t bordercolor, int16_t shadowside, uint32_t shadowcolor, uint32_t pasteboardcolor);
TVDISPAPI int32_t TVD_DrawPageGrid(TVDISPPARAM struct TVD_Output *output, COORD x0, COORD y0, COORD dx, COORD dy, COORD x1, COORD y1, uint32_t color, int16_t arm);
TVDISPAPI int32_t TVD_DrawPageHGuides(TVDISPPARAM struct TVD_Output *output, const COORD *positions, int16_t count, COORD extent, uint32_t color);
TVDISPAPI int32_t TVD_DrawPageVGuides(TVDISPPARAM struct TVD_Output *output, const COORD *positions, int16_t count, COORD extent, uint32_t color);
TVDISPAPI int32_t TVD_DrawCBBoxHandles(TVDISPPARAM struct TVD_Output *output, uint16_t kind, const struct CBBox *box);
TVDISPAPI int32_t TVD_DrawHandle(TVDISPPARAM struct TVD_Output *output, uint16_t kind, COORD x, COORD y);
TVDISPAPI int32_t TVD_BeginHandleGroup(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_EndHandleGroup(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_DrawIcon(TVDISPPARAM struct TVD_Output *output, uint16_t id, int32_t color, int16_t hotx, int16_t hoty, COORD x, COORD y);
TVDISPAPI int32_t TVD_OutputEPS(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y, int16_t xscale, int16_t yscale, const struct CBBox *box, int32_t ignored, const void *data, uint32_t length);
TVDISPAPI int32_t TVD_OutputEPSL(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y, int32_t xscale, int32_t yscale, const struct CBBox *box, int32_t ignored, const void *data, uint32_t length);
TVDISPAPI void setoutputfillcolorCMYK(TVDISPPARAM struct TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k);
TVDISPAPI void setoutputstrokecolorCMYK(TVDISPPARAM struct TVD_Output *output, uint16_t stroke, uint16_t c, uint16_t m, uint16_t y, uint16_t k);
TVDISPAPI void setoutputstrokedash(TVDISPPARAM struct TVD_Output *output, uint16_t stroke);

/* clang-format on */

/* font catalogue
 * initfonts builds the catalogue of the display (font engine, settings, the
 * system's and the user's font folders through their caches) and answers 0,
 * having freed what it made, when the engine, a list or a cache path fails;
 * cleanupfonts saves the system font cache when it changed and frees it all
 * (NULL ignored). initfontslocal adds the system's font folders: 1 also when
 * they are off. findfontentry compares names without case and answers NULL
 * for none; given a style word (1 bold, 2 italic, 4 small caps) it answers
 * the face that gives it best and writes back the bits left to synthesis.
 * Entries belong to the catalogue: fontentry_create appends one (NULL when
 * out of memory); fontentry_destroy frees one its caller took out of the
 * list; fontentry_update sorts, renames clashing faces, drops duplicates and
 * links styles. The sort functions answer -1, 0 or 1. getftface answers the
 * entry's open FreeType face (an FT_Face owned by the catalogue, open until
 * the open-face limit closes it as the least recently used or its entry
 * goes), NULL when it does not open. */
TVDISPAPI int32_t initfonts(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void cleanupfonts(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t initfontslocal(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI struct TVD_FontEntry *findfontentry(TVDISPPARAM struct TVD_Display *display, const char *name,
                                              uint16_t *style);
TVDISPAPI void setdefaultfont(TVDISPPARAM struct TVD_Display *display, const char *name);
TVDISPAPI struct TVD_FontEntry *fontentry_create(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void fontentry_destroy(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry);
TVDISPAPI void fontentry_update(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t sortfunc_fontentryfamily(TVDISPPARAM void *a, void *b);
TVDISPAPI int32_t sortfunc_fontentryname(TVDISPPARAM void *a, void *b);
TVDISPAPI void *getftface(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry);

/* font face names and classes
 * addfontfile appends an entry for each scalable face of a font file and
 * answers 1, also when the file holds none or cannot be read. The word
 * functions take zero-ended texts; stringcontainsconst answers the value of
 * the first row of the table found in the text, -1 for none or a NULL text;
 * cleanname trims blanks in place and answers the new length.
 * fromsfntstring converts an FT_SfntName of an English record into the
 * buffer as UTF-8, cut after a whole character, and answers the buffer,
 * left as it was for any other record. */
TVDISPAPI int32_t addfontfile(TVDISPPARAM struct TVD_Display *display, struct TVD_FontPath *path, const char *file,
                              const struct FileInfo *info, int32_t usefontengine, int32_t showfonts);
TVDISPAPI int32_t stringcontainsconst(TVDISPPARAM void *ignored, const char *text, const struct TVD_WordValue *table);
TVDISPAPI int32_t iswordbreak(TVDISPPARAM int32_t ch);
TVDISPAPI int32_t cleanname(TVDISPPARAM char *text);
TVDISPAPI char *fromsfntstring(TVDISPPARAM struct TVD_Display *display, char *out, int32_t outsize, const void *name);

/* font folders and the catalogue cache
 * Font paths belong to the display: fontpath_add answers the path of the
 * folder (an existing one keeps its flags), NULL when out of memory;
 * fontpath_remove and fontpath_remove_all free paths with their faces and
 * answer 1; fontpath_destroy frees a path its caller took out of the list.
 * fontpath_update reads a folder again, in full or only what changed.
 * fontlist_save writes the cache of the paths of the mask whole or not at
 * all: 0 when it could not, the old file then as it was. fontlist_append
 * answers 1 when the file was read or does not open, 0 when it is cut short
 * (what was read whole stays); fontlist_load first removes every path.
 * makefnamestring and createlocalpath answer new copies (TV_MFree and
 * freelocalpath free them), NULL when out of memory. */
TVDISPAPI struct TVD_FontPath *fontpath_add(TVDISPPARAM struct TVD_Display *display, const char *folder,
                                            uint16_t flags);
TVDISPAPI void fontpath_update(TVDISPPARAM struct TVD_Display *display, struct TVD_FontPath *path, int32_t mode);
TVDISPAPI int32_t fontpath_update_all(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t fontpath_remove(TVDISPPARAM struct TVD_Display *display, struct TVD_FontPath *path);
TVDISPAPI int32_t fontpath_remove_all(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void fontpath_destroy(TVDISPPARAM struct TVD_Display *display, struct TVD_FontPath *path);
TVDISPAPI int32_t fontlist_save(TVDISPPARAM struct TVD_Display *display, const char *file, uint16_t mask);
TVDISPAPI int32_t fontlist_append(TVDISPPARAM struct TVD_Display *display, const char *file, uint16_t mask);
TVDISPAPI int32_t fontlist_load(TVDISPPARAM struct TVD_Display *display, const char *file, uint16_t mask);
TVDISPAPI char *makefnamestring(TVDISPPARAM apphandle app, const char *name);
TVDISPAPI int32_t issafefontfile(TVDISPPARAM const char *name);
TVDISPAPI char *createlocalpath(TVDISPPARAM apphandle app, const char *path);
TVDISPAPI void freelocalpath(TVDISPPARAM char *path);

/* font data
 * createfontdata builds a face's metrics (NULL when the face does not open
 * or memory runs out); its caller gives it to the entry, whose
 * fontentry_destroy frees it with fontdata_destroy (NULL ignored). The add
 * functions answer 1, also when they change nothing; an entry that finds no
 * memory, or no room below TVD_FONTDATA_ENTRIES, is left out. addkernpair
 * adds the amount to an existing pair's, or with `replace` puts it in its
 * place; amounts wrap to 16 bits. addligature passes over an entry held
 * already, and one of another count than 2 to 5; the numbered forms take the
 * components, then the result. addcharwidth and addgindexcharwidth answer 0
 * when the handle cannot grow. A kern pair or ligature added to the data of
 * a built face goes to its place in the table's order; callers filling
 * tables of their own sort after adding (qsort with the comparisons, which
 * order codes as unsigned numbers and answer -1, 0 or 1). The look-ups
 * answer 0 for a NULL record; getgindexunicode answers the first code of the
 * face's character map (or code table) that gives the glyph, else its
 * glyph-index code. The face arguments are FreeType's FT_Face. */
TVDISPAPI struct fontdata *createfontdata(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry);
TVDISPAPI void fontdata_destroy(TVDISPPARAM struct fontdata *data);
TVDISPAPI int32_t addkernpair(TVDISPPARAM apphandle app, struct fontdata *data, uint32_t left, uint32_t right,
                              int32_t amount, int32_t replace);
TVDISPAPI int32_t addligature(TVDISPPARAM apphandle app, struct fontdata *data, const struct TVD_Ligature *entry);
TVDISPAPI int32_t addligature2(TVDISPPARAM apphandle app, struct fontdata *data, uint32_t first, uint32_t second,
                               uint32_t result);
TVDISPAPI int32_t addligature3(TVDISPPARAM apphandle app, struct fontdata *data, uint32_t first, uint32_t second,
                               uint32_t third, uint32_t result);
TVDISPAPI int32_t addligature4(TVDISPPARAM apphandle app, struct fontdata *data, uint32_t first, uint32_t second,
                               uint32_t third, uint32_t fourth, uint32_t result);
TVDISPAPI int32_t addligature5(TVDISPPARAM apphandle app, struct fontdata *data, uint32_t first, uint32_t second,
                               uint32_t third, uint32_t fourth, uint32_t fifth, uint32_t result);
TVDISPAPI int32_t addswash(TVDISPPARAM apphandle app, struct fontdata *data, uint32_t previous, uint32_t code,
                           uint32_t next, uint32_t replacement);
TVDISPAPI int32_t addgindexcharwidth(TVDISPPARAM struct fontdata *data, void *face, uint32_t glyph);
TVDISPAPI int32_t charwidthexists(TVDISPPARAM const struct fontdata *data, uint32_t code);
TVDISPAPI int32_t addcharwidth(TVDISPPARAM struct fontdata *data, uint32_t code, int32_t width);
TVDISPAPI uint32_t getcharindex(TVDISPPARAM const struct fontdata *data, uint32_t code);
TVDISPAPI uint32_t getindexchar(TVDISPPARAM const struct fontdata *data, uint32_t glyph);
TVDISPAPI uint32_t getgindexunicode(TVDISPPARAM struct fontdata *data, void *face, uint32_t glyph);
TVDISPAPI int32_t qsortfunc_sortwidthentry(TVDISPPARAM const void *a, const void *b);
TVDISPAPI int32_t bsearchfunc_getcharwidth(TVDISPPARAM const void *key, const void *entry);
TVDISPAPI int32_t qsortfunc_sortkernpair(TVDISPPARAM const void *a, const void *b);
TVDISPAPI int32_t qsortfunc_sortligature(TVDISPPARAM const void *a, const void *b);
TVDISPAPI int32_t qsortfunc_sortswash(TVDISPPARAM const void *a, const void *b);

/* kerning from font files
 * The readers add what they find to the font data and answer 1 whatever the
 * bytes hold: a table is read through (bytes, length) and nothing past its
 * end, offsets inside it count from its start, and what a bad part spoils
 * is passed over. loadfontdata_kerning chooses the face's table ('GPOS',
 * else 'kern') or its entry's metrics file (.afm or .pfm). The AFM handlers
 * and word functions work on the reading's state: getstring and gettoeol
 * answer a word's or the rest of the line's length and start (the position
 * then after the line end), getnum the next word as a 16-bit number,
 * getcharnum and findencoding 1 when a glyph name is in encodingtable, with
 * its code; comparestring 1 when a counted word equals a text. */
TVDISPAPI int32_t loadfontdata_kerning(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                       struct fontdata *data, void *face);
TVDISPAPI int32_t loadfontdata_sfnt_kern(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face, const uint8_t *table, uint32_t length);
TVDISPAPI int32_t loadfontdata_sfnt_GPOS(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face, const uint8_t *table, uint32_t length);
TVDISPAPI int32_t loadfontdata_sfnt_GPOS_lookuplist(TVDISPPARAM struct TVD_Display *display,
                                                    struct TVD_FontEntry *entry, struct fontdata *data, void *face,
                                                    const uint8_t *table, uint32_t length, uint32_t lookuplist);
TVDISPAPI int32_t loadfontdata_sfnt_GPOS_lookup(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                                struct fontdata *data, void *face, const uint8_t *table,
                                                uint32_t length, uint32_t lookup);
TVDISPAPI int32_t loadfontdata_sfnt_GPOS_lookup_kern(TVDISPPARAM struct TVD_Display *display,
                                                     struct TVD_FontEntry *entry, struct fontdata *data, void *face,
                                                     const uint8_t *table, uint32_t length, uint32_t subtable,
                                                     uint16_t flags);
TVDISPAPI int32_t loadfontdata_type1_pfm(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data);
TVDISPAPI int32_t loadfontdata_type1_afm(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face);
TVDISPAPI int32_t afm_geteol(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t endfontmetrics(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getpsname(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getencode(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getulpos(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getulthick(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t settable0(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t settable1(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t settable2(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t settable3(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t settable4(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getcnumber(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getcwidth(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getcname(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getsemicolon(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getligature(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getkpair(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t findencoding(TVDISPPARAM const char *start, const char *end, uint32_t *value);
TVDISPAPI int32_t getstring(TVDISPPARAM struct afm_state *state, const char **word);
TVDISPAPI int32_t gettoeol(TVDISPPARAM struct afm_state *state, const char **text);
TVDISPAPI int32_t getnum(TVDISPPARAM struct afm_state *state);
TVDISPAPI int32_t getcharnum(TVDISPPARAM struct afm_state *state, uint32_t *value);
TVDISPAPI int32_t comparestring(TVDISPPARAM const char *word, int32_t length, const char *text);
TVDISPAPI void skipws(TVDISPPARAM struct afm_state *state);

/* ligatures from font files
 * As the kerning readers: loadfontdata_ligatures reads one table of an sfnt
 * face ('GSUB', else 'morx', else 'mort'). The AAT walks take the state
 * table's offset, the walk, a state row's offset and the depth. */
TVDISPAPI int32_t loadfontdata_ligatures(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face);
TVDISPAPI int32_t loadfontdata_sfnt_GSUB(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face, const uint8_t *table, uint32_t length);
TVDISPAPI int32_t loadfontdata_sfnt_GSUB_lookuplist(TVDISPPARAM struct TVD_Display *display,
                                                    struct TVD_FontEntry *entry, struct fontdata *data, void *face,
                                                    const uint8_t *table, uint32_t length, uint32_t lookuplist);
TVDISPAPI int32_t loadfontdata_sfnt_GSUB_lookup(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                                struct fontdata *data, void *face, const uint8_t *table,
                                                uint32_t length, uint32_t lookup);
TVDISPAPI int32_t loadfontdata_sfnt_GSUB_lookup_lig(TVDISPPARAM struct TVD_Display *display,
                                                    struct TVD_FontEntry *entry, struct fontdata *data, void *face,
                                                    const uint8_t *table, uint32_t length, uint32_t subtable,
                                                    uint16_t flags);
TVDISPAPI int32_t loadfontdata_sfnt_morx(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face, const uint8_t *table, uint32_t length);
TVDISPAPI int32_t loadfontdata_sfnt_mort(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                         struct fontdata *data, void *face, const uint8_t *table, uint32_t length);
TVDISPAPI int32_t loadfontdata_sfnt_morx_lig(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                             struct fontdata *data, void *face, uint32_t header,
                                             struct TVD_LigatureWalk *walk, uint32_t row, int32_t depth);
TVDISPAPI int32_t loadfontdata_sfnt_morx_lig_gindex(TVDISPPARAM struct TVD_Display *display,
                                                    struct TVD_FontEntry *entry, struct fontdata *data, void *face,
                                                    uint32_t header, struct TVD_LigatureWalk *walk, uint32_t row,
                                                    int32_t depth, uint32_t glyph, uint32_t glyphclass);
TVDISPAPI int32_t loadfontdata_sfnt_mort_lig(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry,
                                             struct fontdata *data, void *face, uint32_t header,
                                             struct TVD_LigatureWalk *walk, uint32_t row, int32_t depth,
                                             int32_t deepest);

/* glyph data
 * buildglyphedit fills a request from a text state: as given, or with
 * `resolve` the catalogue's face for its name (else the substitute, the
 * default font, the first face), the styles that face lacks and the sizes
 * of superscript, subscript and small caps; 0, the request all zero, when
 * no face has a name. createglyphdata answers the output's glyph data for a
 * request with one more use (shared when one matches), NULL when no face
 * is found, a raster output has no resolution or memory runs out.
 * currentfont makes sure of the output's current glyph data (1) and counts
 * the face's use; closecurrentfont drops it (0 when there was none) and
 * closecurentfonts every output's. useglyphdata and unuseglyphdata answer
 * the new count (0 for NULL), locking the font data's tables from the first
 * use to the last. glyphdata_destroy frees one with its cached glyphs.
 * findftglyph answers a cached glyph, moved to the front, or NULL;
 * addftglyph makes room within the display's budget and answers a new
 * glyph at the front, NULL when it is taller than the largest cached or
 * memory runs out. */
TVDISPAPI int32_t buildglyphedit(TVDISPPARAM struct TVD_Output *output, struct glyphedit *request,
                                 const struct TVD_GraphicsState *state, int32_t resolve);
TVDISPAPI struct glyphdata *createglyphdata(TVDISPPARAM struct TVD_Output *output, const struct glyphedit *request);
TVDISPAPI int32_t currentfont(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t closecurrentfont(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void closecurentfonts(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t useglyphdata(TVDISPPARAM struct glyphdata *data);
TVDISPAPI int32_t unuseglyphdata(TVDISPPARAM struct glyphdata *data);
TVDISPAPI void glyphdata_destroy(TVDISPPARAM struct glyphdata *data);
TVDISPAPI struct ftglyph *findftglyph(TVDISPPARAM struct TVD_Display *display, struct glyphdata *data, uint32_t code);
TVDISPAPI struct ftglyph *addftglyph(TVDISPPARAM struct TVD_Display *display, struct glyphdata *data, uint32_t code,
                                     uint16_t width, uint16_t rows);

/* font metric queries
 * Each TVD_ query answers for the output's current glyph data, made when
 * missing; without one it answers 0 (TVD_GetUnicodeAttrEx 1, filling
 * nothing). Widths, kern amounts, overhangs and track amounts are 1/10000
 * em; codes up to 255 of a symbol face go through its overlay. The lower-case
 * forms answer for a glyph data in use. getcharwidth writes the code whose
 * width it took. TVD_GetLigatureArray writes the ligature the codes form (0
 * for none) and answers 1 when a longer one starts with them; more than six
 * codes answer 0. The list functions hand out the current font's locked
 * tables, valid while its glyph data lives, and answer 0 without one.
 * TVD_GetCharSet resizes the handle to the font's codes, 4 bytes each, and
 * answers their number. The name functions write a glyph's display or
 * PostScript name into `size` bytes (cut, zero-ended) and answer its
 * length; the face is FreeType's FT_Face. */
TVDISPAPI uint16_t TVD_GetCharWidth(TVDISPPARAM struct TVD_Output *output, uint32_t code);
TVDISPAPI uint16_t getcharwidth(TVDISPPARAM struct glyphdata *data, uint32_t code, uint32_t *codeused);
TVDISPAPI int16_t TVD_GetKernAmount(TVDISPPARAM struct TVD_Output *output, uint32_t left, uint32_t right);
TVDISPAPI int16_t getkernamount(TVDISPPARAM struct glyphdata *data, uint32_t left, uint32_t right);
TVDISPAPI int16_t TVD_GetLeftOverhang(TVDISPPARAM struct TVD_Output *output, uint32_t code);
TVDISPAPI int16_t TVD_GetRightOverhang(TVDISPPARAM struct TVD_Output *output, uint32_t code);
TVDISPAPI int32_t TVD_IsLeftHangPunctuation(TVDISPPARAM struct TVD_Output *output, uint32_t code);
TVDISPAPI int32_t TVD_IsRightHangPunctuation(TVDISPPARAM struct TVD_Output *output, uint32_t code);
TVDISPAPI uint32_t TVD_GetLigature(TVDISPPARAM struct TVD_Output *output, uint32_t first, uint32_t second);
TVDISPAPI uint32_t getligaturedisplay(TVDISPPARAM struct glyphdata *data, uint32_t first, uint32_t second);
TVDISPAPI int32_t TVD_GetLigatureArray(TVDISPPARAM struct TVD_Output *output, int32_t count, const uint32_t *codes,
                                       uint32_t *result);
TVDISPAPI uint32_t TVD_GetSwash(TVDISPPARAM struct TVD_Output *output, uint32_t previous, uint32_t code, uint32_t next);
TVDISPAPI uint32_t getswashdisplay(TVDISPPARAM struct glyphdata *data, uint32_t previous, uint32_t code, uint32_t next);
TVDISPAPI int16_t TVD_GetTrackAmount(TVDISPPARAM struct TVD_Output *output, COORD size, int32_t selector,
                                     uint32_t code);
TVDISPAPI int32_t getkernpairlist(TVDISPPARAM struct TVD_Output *output, const struct TVD_KernPair **pairs,
                                  int32_t *count);
TVDISPAPI int32_t getligaturelist(TVDISPPARAM struct TVD_Output *output, const struct TVD_Ligature **ligatures,
                                  int32_t *count);
TVDISPAPI int32_t gettracktable(TVDISPPARAM struct TVD_Output *output, int32_t index,
                                const struct TVD_TrackPoint **table, int32_t *count);
TVDISPAPI int32_t TVD_GetCharSet(TVDISPPARAM struct TVD_Output *output, MHandle handle);
TVDISPAPI int32_t TVD_GetUnicodeAttrEx(TVDISPPARAM struct TVD_Output *output, uint32_t code,
                                       const struct GetTagItem *list);
TVDISPAPI int32_t getglyphguiname(TVDISPPARAM void *face, uint32_t glyph, uint32_t code, char *buffer, int32_t size);
TVDISPAPI int32_t getglyphpsname(TVDISPPARAM void *face, uint32_t glyph, uint32_t code, char *buffer, int32_t size);

/* text lines
 * A caller brackets a line of text with TVD_BeginTextLine and
 * TVD_EndTextLine and places each character with TVD_OutputChar at its
 * document position (COORD), after setting the output's text attributes.
 * Characters of equal attributes on one baseline are gathered, up to
 * TVD_TEXTLINE_SIZE, and drawn from the glyph data on raster outputs or
 * sent as FillText and StrokeText to vector outputs, with their reverse
 * box, shadow and underlines. A disabled output draws and keeps nothing.
 * An output whose line cannot be allocated draws and sends no text.
 * TVD_BeginTextLine answers 0 then (and for NULL), TVD_EndTextLine 1 when
 * it sent a line. sendtextline, drawtextline and drawchar are the steps of
 * the sending; buildtextattr and buildtextchars append the text attributes
 * and the characters of a line to a command string (0 when the string
 * could not grow). */
TVDISPAPI int32_t TVD_BeginTextLine(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void TVD_OutputChar(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y, uint32_t code, COORD advance);
TVDISPAPI int32_t TVD_EndTextLine(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void sendtextline(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void drawtextline(TVDISPPARAM struct TVD_Output *output, struct TVD_Paint *block, struct glyphdata *data,
                            COORD dx, COORD dy);
TVDISPAPI void drawchar(TVDISPPARAM struct TVD_Output *output, struct TVD_Paint *block, struct glyphdata *data, COORD x,
                        COORD y, uint32_t code, uint32_t flags);
TVDISPAPI int32_t buildtextattr(TVDISPPARAM apphandle app, struct CommandStringBuilder *builder,
                                struct glyphdata *data);
TVDISPAPI int32_t buildtextchars(TVDISPPARAM struct CommandStringBuilder *builder, struct glyphdata *data,
                                 const struct TVD_TextLine *line);

/* text shaper
 * inittextshaper and cleanuptextshaper start and end the shaper with the
 * font catalogue. TVD_CreateTextShape answers an empty shape that collects
 * until TVD_BuildTextShape (NULL when out of memory); creating one empties
 * the display's shaping buffer, so one shape collects at a time. A shape
 * takes at most TVD_TEXTSHAPE_LIMIT characters and keeps as many glyphs.
 * TVD_AddTextShapeCStr adds the nonzero numbers of a command string and
 * passes over its commands. Building and drawing use the output's current
 * font and answer 0, the shape unchanged, without one. TVD_FreeTextShape
 * takes NULL. The property functions answer from the library's Unicode
 * tables with HarfBuzz's values; hb_icu2_get_unicode_funcs answers a new
 * set of them (its caller destroys it) over HarfBuzz's default functions.
 * The font callbacks answer for the shaping in progress at 1/10000 em: their
 * font data is the shaper's record of the output and its face. */
TVDISPAPI int32_t inittextshaper(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void cleanuptextshaper(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI struct TVD_TextShape *TVD_CreateTextShape(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_AddTextShapeChar(TVDISPPARAM struct TVD_TextShape *shape, uint32_t code);
TVDISPAPI int32_t TVD_AddTextShapeCStr(TVDISPPARAM struct TVD_TextShape *shape, const uint8_t *string, int32_t length);
TVDISPAPI int32_t TVD_BuildTextShape(TVDISPPARAM struct TVD_Output *output, struct TVD_TextShape *shape);
TVDISPAPI int32_t TVD_DrawTextShape(TVDISPPARAM struct TVD_Output *output, struct TVD_TextShape *shape, COORD x,
                                    COORD y);
TVDISPAPI uintptr_t TVD_GetTextShapeAttrTag(TVDISPPARAM struct TVD_TextShape *shape, uint32_t tag);
TVDISPAPI int32_t TVD_GetTextShapeCSTRH(TVDISPPARAM apphandle ignored, struct TVD_TextShape *shape,
                                        struct CommandStringBuilder *builder);
TVDISPAPI void TVD_FreeTextShape(TVDISPPARAM struct TVD_TextShape *shape);
TVDISPAPI struct hb_unicode_funcs_t *hb_icu2_get_unicode_funcs(TVDISPPARAM void *userdata,
                                                               void (*destroy)(void *userdata));
TVDISPAPI uint32_t hb_icu2_get_general_category(TVDISPPARAM struct hb_unicode_funcs_t *funcs, uint32_t code,
                                                void *userdata);
TVDISPAPI uint32_t hb_icu2_get_combining_class(TVDISPPARAM struct hb_unicode_funcs_t *funcs, uint32_t code,
                                               void *userdata);
TVDISPAPI uint32_t hb_icu2_get_script(TVDISPPARAM struct hb_unicode_funcs_t *funcs, uint32_t code, void *userdata);
TVDISPAPI uint32_t hb_icu2_get_eastasian_width(TVDISPPARAM struct hb_unicode_funcs_t *funcs, uint32_t code,
                                               void *userdata);
TVDISPAPI uint32_t hb_icu2_get_mirroring(TVDISPPARAM struct hb_unicode_funcs_t *funcs, uint32_t code, void *userdata);
TVDISPAPI uint32_t get_bidi(TVDISPPARAM struct TVD_Display *display, uint32_t code);
TVDISPAPI int tvd_fc_hb_font_get_glyph(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t code,
                                       uint32_t variation, uint32_t *glyph, void *userdata);
TVDISPAPI int32_t tvd_fc_hb_font_get_glyph_h_advance(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t glyph,
                                                     void *userdata);
TVDISPAPI int32_t tvd_fc_hb_font_get_glyph_v_advance(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t glyph,
                                                     void *userdata);
TVDISPAPI int tvd_fc_hb_font_get_glyph_h_origin(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t glyph,
                                                int32_t *x, int32_t *y, void *userdata);
TVDISPAPI int tvd_fc_hb_font_get_glyph_v_origin(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t glyph,
                                                int32_t *x, int32_t *y, void *userdata);
TVDISPAPI int32_t tvd_fc_hb_font_get_glyph_h_kerning(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t left,
                                                     uint32_t right, void *userdata);
TVDISPAPI int32_t tvd_fc_hb_font_get_glyph_v_kerning(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t top,
                                                     uint32_t bottom, void *userdata);
TVDISPAPI int tvd_fc_hb_font_get_glyph_extents(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t glyph,
                                               struct hb_glyph_extents_t *extents, void *userdata);
TVDISPAPI int tvd_fc_hb_font_get_glyph_contour_point(TVDISPPARAM struct hb_font_t *font, void *fontdata, uint32_t glyph,
                                                     unsigned int point, int32_t *x, int32_t *y, void *userdata);

/* user kerning, ligature and tracking tables
 * The create calls answer a handle with an empty list, NULL when memory
 * runs out (nothing is left made then); the destroy calls take NULL. The
 * loaders read their file of the preferences folder (else of Defaults)
 * and keep nothing of it: they answer NULL. The savers write the file of
 * the handle's owner as a tab, "C" and a line feed, and answer 1 (also for
 * NULL), 0 when the file cannot be made. */
TVDISPAPI struct TVD_KerningHandle *TVD_CreateKerningHandle(TVDISPPARAM struct TVD_Display *owner);
TVDISPAPI struct TVD_LigatureHandle *TVD_CreateLigatureHandle(TVDISPPARAM struct TVD_Display *owner);
TVDISPAPI struct TVD_TrackingHandle *TVD_CreateTrackingHandle(TVDISPPARAM struct TVD_Display *owner);
TVDISPAPI void TVD_DestroyLigatureHandle(TVDISPPARAM struct TVD_LigatureHandle *handle);
TVDISPAPI struct TVD_KerningHandle *loadkerningfile(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI struct TVD_LigatureHandle *loadligaturefile(TVDISPPARAM struct TVD_Display *owner);
TVDISPAPI struct TVD_TrackingHandle *loadtrackingfile(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t savekerningfile(TVDISPPARAM struct TVD_KerningHandle *handle);
TVDISPAPI int32_t saveligaturefile(TVDISPPARAM struct TVD_LigatureHandle *handle);
TVDISPAPI int32_t savetrackingfile(TVDISPPARAM struct TVD_TrackingHandle *handle);

/* kerning, ligature and tracking editors
 * The Edit calls run an editor over the window of EDITTAG_Window on the
 * font of EDITTAG_FontName (the display's default font without it) and
 * answer 1 when OK closed it, 0 otherwise or when the requester cannot be
 * made; nothing of the font data changes either way. The paired forms take
 * at most TAGARRAY_SIZE - 1 pairs. The other calls are the steps and the
 * window callbacks of the editors on their records: showing a font, a pair,
 * a table or a range, sizing, drawing and a click in the ligature list at
 * a y of the list's area; setkpename and settrename rewrite a node's
 * columns and, for an index of 0 or more, show the list again with that
 * row chosen. */
TVDISPAPI int32_t TVD_EditKerningHandleA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_EditKerningHandle(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI int32_t TVD_EditLigatureHandleA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_EditLigatureHandle(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI int32_t TVD_EditTrackingHandleA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_EditTrackingHandle(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI void newfont_editkern(TVDISPPARAM struct editkern_state *state);
TVDISPAPI void newkp_editkern(TVDISPPARAM struct editkern_state *state, int32_t index);
TVDISPAPI void refresh_editkern(TVDISPPARAM struct editkern_state *state);
TVDISPAPI void setkpename(TVDISPPARAM struct editkern_state *state, void *node, int32_t index);
TVDISPAPI int32_t editkerning_callback(TVDISPPARAM struct WinMsg *msg);
TVDISPAPI void newfont_editligature(TVDISPPARAM struct editligature_state *state);
TVDISPAPI void size_editligature(TVDISPPARAM struct editligature_state *state);
TVDISPAPI void draw_editligature(TVDISPPARAM struct editligature_state *state);
TVDISPAPI void drawlist_editligature(TVDISPPARAM struct editligature_state *state);
TVDISPAPI void drawsample_editligature(TVDISPPARAM struct editligature_state *state);
TVDISPAPI void mousedown_editligature(TVDISPPARAM struct editligature_state *state, uintptr_t ignored, int32_t y);
TVDISPAPI int32_t editligature_callback(TVDISPPARAM struct WinMsg *msg);
TVDISPAPI void newfont_edittrack(TVDISPPARAM struct edittrack_state *state);
TVDISPAPI void newtable_edittrack(TVDISPPARAM struct edittrack_state *state, int32_t table);
TVDISPAPI void newrange_edittrack(TVDISPPARAM struct edittrack_state *state, int32_t index);
TVDISPAPI void settrename(TVDISPPARAM struct edittrack_state *state, void *node, int32_t index);
TVDISPAPI int32_t edittracking_callback(TVDISPPARAM struct WinMsg *msg);

/* font settings, substitution and user tables
 * TVD_LoadFontSettings reads the font settings into the display (0 when a
 * key's words do not fit it or the settings file cannot be loaded to reset
 * a rescan request; the keys after it are then not read);
 * TVD_SaveFontSettings sets them as program arguments. TVD_FontSetup runs
 * the font setup requester and answers 1 when confirming added or removed a
 * font folder; the fontsetup_ calls are its callback and the steps of its
 * buttons on the requester it runs (1 when the folder list changed). The
 * destroy calls free a table and take NULL. */
TVDISPAPI int32_t TVD_LoadFontSettings(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_SaveFontSettings(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_FontSetup(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t fontsetup_callback(TVDISPPARAM struct WinMsg *msg);
TVDISPAPI void fontsetup_updatelist(TVDISPPARAM struct WindowHandle *requester);
TVDISPAPI int32_t fontsetup_addpath(TVDISPPARAM struct WindowHandle *requester);
TVDISPAPI int32_t fontsetup_removepath(TVDISPPARAM struct WindowHandle *requester);
TVDISPAPI int32_t fontsetup_updatepath(TVDISPPARAM struct WindowHandle *requester);
TVDISPAPI void TVD_DestroyFontSubstitutionHandle(TVDISPPARAM struct TVD_FontSubstitutionHandle *table);
TVDISPAPI void TVD_DestroyKerningHandle(TVDISPPARAM struct TVD_KerningHandle *handle);
TVDISPAPI void TVD_DestroyTrackingHandle(TVDISPPARAM struct TVD_TrackingHandle *handle);

/* font selection requester
 * TVD_SelectFont runs the font selection requester over `parent` and
 * answers 1 when it is confirmed: the chosen name is then in `name`, cut to
 * `size` bytes with its zero after a whole character, and the mixed state
 * in *mixed when the caller gave one; without one the list offers no mixed
 * item. The list is plain (options with TVD_FONTLIST_PLAIN); the caller's
 * text attributes, when given, are set on the sample before its own font
 * and size. The frame and the show-sample setting are kept in the display
 * for the next run. update_fontsel_collectionlist rebuilds the view pop-up;
 * fontsel_callback is the requester's callback; fontsel_display draws the
 * sample area and update_fontsel_textsample the sample line into a drawing
 * control (0 when it has no draw handle); get_text_sample edits the sample
 * text over `parent` (1 when confirmed with a text). */
TVDISPAPI int32_t TVD_SelectFont(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *parent, void *reserved,
                                 char *name, int32_t size, uint16_t *mixed, uint32_t options, const uint8_t *textattrs,
                                 int32_t textattrslength);
TVDISPAPI void update_fontsel_collectionlist(TVDISPPARAM struct TVD_FontSelection *work);
TVDISPAPI int32_t fontsel_callback(TVDISPPARAM struct WinMsg *msg);
TVDISPAPI void fontsel_display(TVDISPPARAM struct WindowHandle *requester, struct TVD_FontSelection *work);
TVDISPAPI int32_t update_fontsel_textsample(TVDISPPARAM struct WindowHandle *requester, uint16_t control,
                                            struct TVD_FontSelection *work);
TVDISPAPI int32_t get_text_sample(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *parent);

/* font substitution
 * The global table (the display's, read from FontSubstitutionData at the
 * catalogue's start) and each document's table hold entries sorted by
 * missing font without case. TVD_CreateFontSubstitutionHandle answers an
 * empty table (NULL when out of memory). TVD_SubstituteFontList takes the
 * fonts of a document being opened (node name the font, node bytes a
 * buffer of the node user data's size) and leaves in the list exactly the
 * fonts to convert, their buffers holding the replacement; 1 to go on, 0
 * when cancelled or the rows or the requester cannot be made (tags
 * FONTSUBTAG_). TVD_EditFontSubstitutionHandle edits the document's and the
 * global table (the global one alone without a document table); 1 when
 * confirmed, 0 without a global table. getsubstitutefont answers the
 * replacement of a missing font from the output's document table, else the
 * global one, or NULL. savefontsubstitutefile replaces the file whole: 0
 * when it could not, the old file then as it was. addfontsubentry answers
 * the copy it inserted (NULL when out of memory). applyfontsubtolist
 * answers 1 when the global table changed. */
TVDISPAPI struct TVD_FontSubstitutionHandle *TVD_CreateFontSubstitutionHandle(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_SubstituteFontList(TVDISPPARAM struct TVD_FontSubstitutionHandle *table, struct List *fonts,
                                         const struct TagItem *tags);
TVDISPAPI int32_t TVD_EditFontSubstitutionHandle(TVDISPPARAM struct TVD_Display *display,
                                                 struct TVD_FontSubstitutionHandle *table, const struct TagItem *tags);
TVDISPAPI const char *getsubstitutefont(TVDISPPARAM struct TVD_Output *output, const char *name);
TVDISPAPI struct TVD_FontSubstitutionHandle *loadfontsubstitutefile(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t savefontsubstitutefile(TVDISPPARAM struct TVD_FontSubstitutionHandle *table);
TVDISPAPI struct List *buildfontsubdisplaylh(TVDISPPARAM struct TVD_FontSubstitutionHandle *table, struct List *fonts);
TVDISPAPI struct TVD_FontSubstitution *addfontsubentry(TVDISPPARAM struct TVD_FontSubstitutionHandle *table,
                                                       const struct TVD_FontSubstitution *entry);
TVDISPAPI int32_t applyfontsubtolist(TVDISPPARAM struct TVD_FontSubstitutionHandle *table, struct List *rows,
                                     struct List *fonts);
TVDISPAPI int32_t fontsub_callback(TVDISPPARAM struct WinMsg *msg);
TVDISPAPI void selectnewfsenode(TVDISPPARAM struct WindowHandle *requester, int32_t row);

/* font download
 * downloadfont offers the glyph data's face to the receiver of a PDF or
 * PostScript output and sends the program it asks for; usescharacter
 * records a code a job's collecting pass used in the font data's
 * csetarray (a code up to 255 through the face's overlay); both answer 1
 * whatever came of it. bsearchfunc_getcsetarray orders csetarray entries
 * by code as unsigned numbers. Mfont_download, the row of fontdownfunctbl,
 * writes the program of the glyph data of DRVTAG_GlyphData for the
 * download record of DRVTAG_FontDownload into the driver's file, in the
 * formats of DRVTAG_DownloadFlags (TVD_DOWNLOAD_DEFAULT without); 0 without
 * those tags or when writing fails. clearpsfonts forgets the programs and
 * used characters of every face at the end of a job, clearpsfontdata those
 * of one (NULL ignored). */
TVDISPAPI int32_t downloadfont(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data);
TVDISPAPI int32_t usescharacter(TVDISPPARAM struct TVD_Output *output, struct fontdata *data, uint32_t code);
TVDISPAPI int32_t bsearchfunc_getcsetarray(TVDISPPARAM const void *key, const void *entry);
TVDISPAPI int32_t Mfont_download(TVDISPPARAM struct TVD_Output *output, struct FileHandle *file,
                                 const struct TagItem *tags);
TVDISPAPI void clearpsfonts(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void clearpsfontdata(TVDISPPARAM struct fontdata *data);

/* PostScript font programs
 * buildpsfont builds the program of the glyph data's face for the formats
 * in `flags`: into `file` when one is given, else into the font data, once
 * a job (a stored program is kept); it answers 1. write_psfont chooses
 * Type 3 for faces with at most 9 used characters, else Type 1 for
 * PostScript faces and Type 42 for TrueType faces when the flags hold
 * TVD_DOWNLOAD_TYPE42, else Type 3; a Type 1 or Type 42 program that
 * cannot be made becomes Type 3. The writers answer 1 when they wrote
 * their program, 0 (having written nothing of it) when they could not.
 * buildps_write_table writes a table as the hexadecimal strings of a
 * Type 42 program, 'glyf' (split 1) cut at glyph boundaries by the face's
 * 'head' and 'loca'; buildps_printf appends at most TVD_BUILDPS_FORMAT
 * bytes formatted by the framework's formatter. */
TVDISPAPI int32_t buildpsfont(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data, uint32_t flags,
                              struct FileHandle *file);
TVDISPAPI int32_t write_psfont(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t write_t1(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t write_t2(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t write_t3(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t write_t42(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t print_header(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t print_body(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t print_trailer(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t type3_width(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t type3_encoding(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t type3_outlines(TVDISPPARAM struct buildps_state *state);
TVDISPAPI int32_t buildps_write_table(TVDISPPARAM struct buildps_state *state, const uint8_t *bytes, uint32_t length,
                                      int32_t split, uint32_t headlength, uint32_t localength);
TVDISPAPIV int32_t buildps_printf(TVDISPPARAM struct buildps_state *state, const char *format, ...);

/* PDF font programs
 * buildpdffont builds the program of the glyph data's face into the
 * download record (the caller frees it with TV_MFree) and writes the
 * description's tags at `tags` (TVD_PDFFONT_TAGS items, the last TAG_END);
 * 1 when a program was made. The builders answer the program (TV_MAlloc)
 * with its length and fill the description, or NULL: sfnt faces, Type 1
 * files (segmented, hexadecimal or plain binary), and the faces of Mac OS
 * resource files, which this system cannot open and answer none.
 * parse_fond reads a font family resource for a face: whether it has an
 * sfnt resource and its id, and the LWFN file name of its PostScript name
 * (0 when the resource is too short). lookup_lwfn_by_fond makes the path
 * of that file beside the suitcase: 0 when it exists, 1 when it does not,
 * 6 when the path does not fit. */
TVDISPAPI int32_t buildpdffont(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data,
                               struct TVD_FontDownload *record, struct TagItem *tags);
TVDISPAPI uint8_t *buildpdffont_tt(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data, uint32_t *length,
                                   struct TVD_PDFFontInfo *info);
TVDISPAPI uint8_t *buildpdffont_pfb(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data, const uint8_t *bytes,
                                    uint32_t size, uint32_t *length, struct TVD_PDFFontInfo *info);
TVDISPAPI uint8_t *buildpdffont_fromlfwn(TVDISPPARAM struct TVD_Output *output, const char *path, uint32_t *length,
                                         struct TVD_PDFFontInfo *info);
TVDISPAPI uint8_t *buildpdffont_fromsuitcase(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data,
                                             const char *path, uint32_t faceindex, uint32_t *length,
                                             struct TVD_PDFFontInfo *info);
TVDISPAPI uint8_t *buildpdffont_fromfond(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data,
                                         struct TVD_Resource *fond, uint32_t faceindex, uint32_t *length,
                                         struct TVD_PDFFontInfo *info);
TVDISPAPI uint8_t *buildpdffont_fromsfnt(TVDISPPARAM struct TVD_Output *output, struct glyphdata *data,
                                         struct TVD_ResourceFile *file, int16_t id, uint32_t *length,
                                         struct TVD_PDFFontInfo *info);
TVDISPAPI int32_t parse_fond(TVDISPPARAM const uint8_t *fond, uint32_t size, uint32_t faceindex, int32_t *hassfnt,
                             int16_t *sfntid, char *lwfnname, int32_t namesize);
TVDISPAPI int32_t lookup_lwfn_by_fond(TVDISPPARAM const char *lwfnname, const char *suitcase, char *path, int32_t size);

/* font collections and usage history
 * initselectfont and cleanupselectfont start and end the selection data
 * with the display. Collections and usage records are nodes of the
 * display's lists (TalvenorDisp.h), named by their collection or font;
 * names compare with case. The files FontCollections and FontUsage are read
 * from the preferences folder, else from Defaults, and replaced whole in
 * the preferences folder. AddCollection answers NULL for a name taken;
 * AddMemberToCollection (kind 1 a face, else a family) and
 * RemoveMemberFromCollection answer 0 when nothing changed. Of two usages
 * of one font the later use and the larger count win. define_collections
 * and edit_collection run the collection requesters over `parent` (1 when
 * ended with OK). */
TVDISPAPI int32_t initselectfont(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void cleanupselectfont(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t LoadCollectionList(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t LoadUsageList(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t SaveCollectionList(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t SaveUsageList(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI struct TVD_FontCollection *AddCollection(TVDISPPARAM struct TVD_Display *display, const char *name);
TVDISPAPI int32_t AddMemberToCollection(TVDISPPARAM struct TVD_FontCollection *collection, const char *name,
                                        int32_t kind);
TVDISPAPI int32_t RemoveMemberFromCollection(TVDISPPARAM struct TVD_FontCollection *collection, const char *name,
                                             int32_t kind);
TVDISPAPI void RemoveCollection(TVDISPPARAM struct TVD_FontCollection *collection);
TVDISPAPI struct TVD_FontUsage *AddFontToUsageList(TVDISPPARAM struct TVD_Display *display, const char *name,
                                                   uint32_t time, uint32_t date, uint32_t countlow, uint32_t counthigh);
TVDISPAPI void UpdateFontEntryFromUsageList(TVDISPPARAM struct TVD_Display *display, struct TVD_FontEntry *entry);
TVDISPAPI int32_t define_collections(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *parent,
                                     struct TVD_FontCollection *select);
TVDISPAPI int32_t edit_collection(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *parent,
                                  struct TVD_FontCollection *collection);

/* font lists
 * TVD_GetFontList answers a new list of the catalogue's names (form 1
 * families, 2 families with their styles, 3 the "Favorites" collection as
 * font-list items, any other one node per face), freed with
 * TVD_FreeFontList; NULL when memory runs out. TVD_SetFontList attaches a
 * font list to a font control (options TVD_FONTLIST_); the record of a
 * requester and control lives for the run and keeps its grouping and view.
 * A requester calls TVD_ClearFontList before it is freed. Calls for a
 * requester and control without a record do nothing (0, NULL). */
TVDISPAPI struct List *TVD_GetFontList(TVDISPPARAM struct TVD_Display *display, int32_t form);
TVDISPAPI void TVD_FreeFontList(TVDISPPARAM struct List *list);
TVDISPAPI uintptr_t TVD_SetFontList(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *requester,
                                    uint16_t control, uint32_t options);
TVDISPAPI void TVD_UpdateFontList(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *requester,
                                  uint16_t control);
TVDISPAPI struct TVD_FontListControl *tvd_SetFontListView(TVDISPPARAM struct TVD_Display *display,
                                                          struct WindowHandle *requester, uint16_t control,
                                                          uint16_t view);
TVDISPAPI void TVD_ClearFontList(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *requester,
                                 uint16_t control);
TVDISPAPI void TVD_SetCurrentFont(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *requester,
                                  uint16_t control, const char *name);
TVDISPAPI int32_t TVD_GetCurrentFont(TVDISPPARAM struct TVD_Display *display, struct WindowHandle *requester,
                                     uint16_t control, char *buffer);
TVDISPAPI void buildfontlist(TVDISPPARAM struct TVD_FontListControl *record);
TVDISPAPI int32_t setcurrentfont(TVDISPPARAM struct TVD_FontListControl *record, int32_t changed);
TVDISPAPI void clearfontlist(TVDISPPARAM struct TVD_FontListControl *record);
TVDISPAPI int32_t itemselect_callback(TVDISPPARAM void *record, int32_t id);
TVDISPAPI int32_t FontIsInCollection(TVDISPPARAM struct TVD_FontCollection *collection, const char *name);
TVDISPAPI int32_t FamilyIsInCollection(TVDISPPARAM struct TVD_FontCollection *collection, const char *family);

/* bitmaps
 * A bitmap is made in a colour model (TVD_BITMAP_) at a size and depth,
 * with the BMATTR_ tags; NULL for a zero size or depth, a model or depth
 * out of range, no display context started, or memory or a scratch file
 * that fails. It is the caller's until TVD_FreeBitmap (NULL ignored), or
 * until the last display context ends. The attribute calls answer 1 and
 * pass over what a tag does not allow. initbitmaps and cleanupbitmaps are
 * the display context's start and end of the bitmap list. */
TVDISPAPI struct TVD_Bitmap *TVD_CreateBitmapA(TVDISPPARAM apphandle app, uint32_t model, uint32_t width,
                                               uint32_t height, uint32_t depth, const struct TagItem *tags);
TVDISPAPIV struct TVD_Bitmap *TVD_CreateBitmap(TVDISPPARAM apphandle app, uint32_t model, uint32_t width,
                                               uint32_t height, uint32_t depth, ...);
TVDISPAPI void TVD_FreeBitmap(TVDISPPARAM struct TVD_Bitmap *bitmap);
TVDISPAPI struct TVD_Bitmap *TVD_DuplicateBitmap(TVDISPPARAM struct TVD_Bitmap *bitmap);
TVDISPAPI int32_t TVD_GetBitmapAttrA(TVDISPPARAM struct TVD_Bitmap *bitmap, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_GetBitmapAttr(TVDISPPARAM struct TVD_Bitmap *bitmap, ...);
TVDISPAPI int32_t TVD_SetBitmapAttrA(TVDISPPARAM struct TVD_Bitmap *bitmap, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_SetBitmapAttr(TVDISPPARAM struct TVD_Bitmap *bitmap, ...);
TVDISPAPI int32_t initbitmaps(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void cleanupbitmaps(TVDISPPARAMVOID);

/* bitmap pixel access
 * Pixels, runs of a row or column and rectangles of stored pixels, (0, 0)
 * the top-left one: 1 when done, 0 when any part lies outside the bitmap
 * (nothing is touched then) or a block cannot be brought back from the
 * scratch file (the blocks before it are done). The A forms exchange
 * pixels in their stored bytes; the plain forms one 32-bit value a pixel,
 * the stored bytes high byte first, and refuse pixels of more than 4 bytes.
 * With TVD_BITMAPF_PACKED and other than 8 bits a channel, the plain pixel
 * and rectangle calls exchange a byte a channel (the writers pack the
 * caller's values in place); the row and column readers give the stored
 * values. The row writers of a reduced copy take full-size rows, which they
 * thin out (0 for a row passed over) and resample in the caller's buffer.
 * TVD_CopyBitmapRect copies nothing and answers 0. */
TVDISPAPI int16_t TVD_ReadBitmapPixelA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint8_t *buffer);
TVDISPAPI int16_t TVD_WriteBitmapPixelA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y,
                                        const uint8_t *buffer);
TVDISPAPI int16_t TVD_ReadBitmapRowA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                     uint8_t *buffer);
TVDISPAPI int16_t TVD_WriteBitmapRowA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                      uint8_t *buffer);
TVDISPAPI int16_t TVD_ReadBitmapColumnA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                        uint8_t *buffer);
TVDISPAPI int16_t TVD_WriteBitmapColumnA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                         const uint8_t *buffer);
TVDISPAPI int16_t TVD_FillBitmapRectA(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width,
                                      uint16_t height, const uint8_t *pixel);
TVDISPAPI uint32_t TVD_ReadBitmapPixel(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y);
TVDISPAPI int16_t TVD_WriteBitmapPixel(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint32_t value);
TVDISPAPI int16_t TVD_ReadBitmapRow(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                    uint32_t *values);
TVDISPAPI int16_t TVD_WriteBitmapRow(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                     uint32_t *values);
TVDISPAPI int16_t TVD_ReadBitmapColumn(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                       uint32_t *values);
TVDISPAPI int16_t TVD_WriteBitmapColumn(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count,
                                        uint32_t *values);
TVDISPAPI int16_t TVD_ReadBitmapRect(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, uint32_t *values);
TVDISPAPI int16_t TVD_WriteBitmapRect(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width,
                                      uint16_t height, uint32_t *values);
TVDISPAPI int16_t TVD_FillBitmapRect(TVDISPPARAM struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, uint32_t value);
TVDISPAPI uint32_t TVD_PackPixel(TVDISPPARAM uint16_t bits, uint16_t channels, uint32_t value);
TVDISPAPI uint32_t TVD_UnpackPixel(TVDISPPARAM uint16_t bits, uint16_t channels, uint32_t value);
TVDISPAPI int16_t TVD_CopyBitmapRect(TVDISPPARAM struct TVD_Bitmap *a, struct TVD_Bitmap *b);

/* bitmap callbacks
 * The functions of _bmmodfunctbl and _rastermodfunctbl. The bitmap ones
 * answer 1 whatever the bitmap call answered; the raster readers read the
 * current strip of the output's tile raster (1, also for a raster without
 * channels; 0 for a run outside it or no raster). */
TVDISPAPI int32_t Mset_bmattr(TVDISPPARAM struct TVD_Bitmap *bitmap, const struct TagItem *tags);
TVDISPAPI int32_t Mget_bmattr(TVDISPPARAM struct TVD_Bitmap *bitmap, const struct TagItem *tags);
TVDISPAPI int32_t Mwrite_bmrow(TVDISPPARAM struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count,
                               uint32_t *values);
TVDISPAPI int32_t Mread_bmrow(TVDISPPARAM struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count,
                              uint32_t *values);
TVDISPAPI int32_t Mwrite_bmrowa(TVDISPPARAM struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count,
                                uint8_t *bytes);
TVDISPAPI int32_t Mread_bmrowa(TVDISPPARAM struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count,
                               uint8_t *bytes);
TVDISPAPI int32_t Mraster_readrow(TVDISPPARAM struct TVD_Output *output, uint32_t x, uint32_t y, uint32_t count,
                                  uint32_t *values);
TVDISPAPI int32_t Mraster_readrowalpha(TVDISPPARAM struct TVD_Output *output, uint32_t x, uint32_t y, uint32_t count,
                                       uint8_t *bytes);

/* raster output of bitmaps
 * Draws a bitmap with its top-left corner at the document point (x, y),
 * scaled in millionths (TVD_OutputRaster: thousandths) of its size at its
 * own resolution: resampled into the tile raster of a raster output
 * (turned when the output is), handed to the printer driver or PDF
 * callback of a vector output with SendBitmap. 1 when drawn or nothing was
 * to be drawn; 0 when the receiver refused or memory failed (NULL: 0).
 * TVD_AddBitmapPens does nothing. */
TVDISPAPI int16_t TVD_OutputRasterL(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y, int32_t xscale,
                                    int32_t yscale, struct TVD_Bitmap *bitmap);
TVDISPAPI int16_t TVD_OutputRaster(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y, int16_t xscale,
                                   int16_t yscale, struct TVD_Bitmap *bitmap);
TVDISPAPI int32_t TVD_AddBitmapPens(TVDISPPARAM struct TVD_Output *output, struct TVD_Bitmap *bitmap);

/* halftone screens and dithering
 * initdither starts an output's dither state of a kind (TVD_DITHER_) from
 * four frequencies, angles and spot names in ink order (cyan, magenta,
 * yellow, black); 0 when an error-diffusion buffer cannot be had.
 * cleanupdither ends it. buildscreenmatrix makes a screen's threshold cell
 * at a resolution, raising its frequency until the cell holds fewer than
 * TVD_SCREENCELL_LIMIT pixels; setupscreen rebuilds a bitmap output's
 * screens for four settings of the caller's; get_spot_data_from_plateedit
 * resolves a screen from the caller's, the tile's and the default setting,
 * the first that is set winning for each part (what none sets is left). The
 * error-diffusion entry points and spot functions are those of the
 * output's state and of _spotfunctable. */
TVDISPAPI int32_t initdither(TVDISPPARAM struct TVD_Output *output, uint16_t kind, const uint16_t *frequencies,
                             const int32_t *angles, const char *const *spots);
TVDISPAPI void cleanupdither(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void buildscreenmatrix(TVDISPPARAM int32_t xresolution, struct TVD_Screen *screen, int32_t yresolution);
TVDISPAPI void setupscreen(TVDISPPARAM struct TVD_Output *output, const struct TVD_ScreenAttr *settings);
TVDISPAPI void get_spot_data_from_plateedit(TVDISPPARAM const struct TVD_ScreenAttr *setting,
                                            const struct TVD_ScreenAttr *tile, const struct TVD_ScreenAttr *fallback,
                                            TVD_SpotFunc *function, uint16_t *frequency, int32_t *angle);
TVDISPAPI int32_t gs_floyddither_bw(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t rgb_floyddither_cmy(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t cmyk_floyddither_cmyk(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI double ssdot(TVDISPPARAM double x, double y);
TVDISPAPI double ssnewdot(TVDISPPARAM double x, double y);
TVDISPAPI double ssring(TVDISPPARAM double x, double y);
TVDISPAPI double ssdonut(TVDISPPARAM double x, double y);
TVDISPAPI double ssline(TVDISPPARAM double x, double y);
TVDISPAPI double sstriangle(TVDISPPARAM double x, double y);
TVDISPAPI double sspropeller(TVDISPPARAM double x, double y);

/* print setup, print records and print files
 * initprintsetup lists the printer choices (the printer drivers, drivers
 * that print by themselves, the CUPS queues) and chooses the saved one, or
 * the default (1 and nothing more when they are listed already); the
 * display starts without them, and the printer setup requester and the
 * first printer output list them, keeping a choice written into the
 * display's record before then. cleanupprintsetup hands the drivers'
 * settings back. TVD_LoadPrintSettings and TVD_SavePrintSettings restore
 * and store the choice as "SETOUTPUT" (always 1; before the choices are
 * listed there is nothing to restore or store). Page formats go to documents as the
 * text of TVD_SavePrintSetup (a block of the caller's, NULL and size 0
 * without a format); TVD_LoadPrintSetup reads it back over the default
 * format (the default stays when it does not read). setup_pmpageformat
 * keeps a usable format or replaces it with the default (0 when memory
 * fails). Print attributes answer 16-bit values, the pages 32-bit; NULL
 * records and pointers are passed over. sendprintfile hands a closed
 * PostScript job to CUPS and deletes it (1 when CUPS took it, else an
 * error alert). The defaults query answers before any output opens; the
 * tag form answers 0. */
TVDISPAPI int32_t initprintsetup(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void cleanupprintsetup(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_LoadPrintSettings(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_SavePrintSettings(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI void *TVD_SavePrintSetup(TVDISPPARAM struct TVD_PrintSetup *setup, uint32_t *size);
TVDISPAPI struct TVD_PrintSetup *TVD_LoadPrintSetup(TVDISPPARAM struct TVD_Display *display, const void *data,
                                                    uint32_t size);
TVDISPAPI void TVD_FreePrintSetup(TVDISPPARAM struct TVD_PrintSetup *setup);
TVDISPAPI int32_t setup_pmpageformat(TVDISPPARAM struct TVD_Display *display, struct TVD_PageFormat **format);
TVDISPAPI void TVD_FreePrint(TVDISPPARAM struct TVD_Print *print);
TVDISPAPI uintptr_t TVD_GetPrintAttrTag(TVDISPPARAM struct TVD_Print *print, uint32_t tag);
TVDISPAPI int32_t TVD_GetPrintAttrA(TVDISPPARAM struct TVD_Print *print, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_GetPrintAttr(TVDISPPARAM struct TVD_Print *print, ...);
TVDISPAPI int32_t sendprintfile(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_GetDefaultOutputAttrA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV uint16_t TVD_GetDefaultOutputAttr(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI uintptr_t TVD_GetDefaultOutputAttrTag(TVDISPPARAM struct TVD_Display *display, uint32_t tag);

/* print requesters
 * TVD_PrintSetupRequesterA runs the printer setup requester (1 when the
 * user accepted; the choice and the drivers' settings change only then),
 * or with PRTTAG_PrintSetup the page-setup dialog for that setup's page
 * format. TVD_PrintRequesterA runs the print dialog and answers a print
 * record of the caller's (TVD_FreePrint), NULL when cancelled. The
 * desktop's page-setup and print dialogs are not shown yet: they answer as
 * if cancelled. */
TVDISPAPI int32_t TVD_PrintSetupRequesterA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_PrintSetupRequester(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI struct TVD_Print *TVD_PrintRequesterA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV struct TVD_Print *TVD_PrintRequester(TVDISPPARAM struct TVD_Display *display, ...);

#endif
