/* TalvenorDisp_protos.h: every function of the display library.
 *
 * One declaration a line, starting at column 0 with TVDISPAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorDisp.h rather than this file.
 */
#ifndef TALVENOR_DISP_PROTOS_H
#define TALVENOR_DISP_PROTOS_H

/* display context */
TVDISPAPI struct TVD_Display *TVD_DisplayInitA(TVDISPPARAM apphandle app, const struct TagItem *tags);
TVDISPAPIV struct TVD_Display *TVD_DisplayInit(TVDISPPARAM apphandle app, ...);
TVDISPAPI void TVD_DisplayExit(TVDISPPARAM struct TVD_Display *display);
TVDISPAPI int32_t TVD_SetDisplayAttrA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_SetDisplayAttr(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI int32_t TVD_GetDisplayAttrA(TVDISPPARAM struct TVD_Display *display, const struct TagItem *tags);
TVDISPAPIV int32_t TVD_GetDisplayAttr(TVDISPPARAM struct TVD_Display *display, ...);
TVDISPAPI uintptr_t TVD_GetDisplayAttrTag(TVDISPPARAM struct TVD_Display *display, uint32_t tag);

/* byte functions */
TVDISPAPI int32_t tvd_toupper(TVDISPPARAM int32_t byte);
TVDISPAPI void *tvd_memmove(TVDISPPARAM void *destination, const void *source, size_t count);
TVDISPAPI void *tvd_memcpy(TVDISPPARAM void *destination, const void *source, size_t count);
TVDISPAPI void *tvd_memset(TVDISPPARAM void *buffer, int32_t value, size_t count);

/* path record */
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

/* path building on outputs */
TVDISPAPI int32_t TVD_Newpath(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_Moveto(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y);
TVDISPAPI int32_t TVD_Lineto(TVDISPPARAM struct TVD_Output *output, COORD x, COORD y);
TVDISPAPI int32_t TVD_Curveto(TVDISPPARAM struct TVD_Output *output, COORD x1, COORD y1, COORD x2, COORD y2, COORD x3, COORD y3);
TVDISPAPI int32_t TVD_Closepath(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int32_t TVD_Arcto(TVDISPPARAM struct TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end);
TVDISPAPI int32_t TVD_Arcnto(TVDISPPARAM struct TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end);
TVDISPAPI int16_t TVD_Fill(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI int16_t TVD_Stroke(TVDISPPARAM struct TVD_Output *output);
TVDISPAPI void getanglesincos(TVDISPPARAM int32_t angle, int16_t *sine, int16_t *cosine, int16_t fractionbits);

/* outputs */
TVDISPAPI struct TVD_Output *TVD_OpenOutputA(TVDISPPARAM struct TVD_Display *display, int32_t kind, const struct TagItem *tags);
TVDISPAPIV struct TVD_Output *TVD_OpenOutput(TVDISPPARAM struct TVD_Display *display, int32_t kind, ...);
TVDISPAPI void TVD_CloseOutput(TVDISPPARAM struct TVD_Output *output);

/* output attributes */
TVDISPAPI int32_t TVD_SetOutputAttrA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int16_t TVD_SetOutputAttr(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI int32_t TVD_GetOutputAttrA(TVDISPPARAM struct TVD_Output *output, const struct TagItem *tags);
TVDISPAPIV int16_t TVD_GetOutputAttr(TVDISPPARAM struct TVD_Output *output, ...);
TVDISPAPI uintptr_t TVD_GetOutputAttrTag(TVDISPPARAM struct TVD_Output *output, uint32_t tag);

/* graphics state */
TVDISPAPI void defaulttextattributes(TVDISPPARAM struct TVD_Display *display, struct TVD_GraphicsState *gstate);
TVDISPAPI int32_t parsecmdattr(TVDISPPARAM struct TVD_GraphicsState *gstate, struct TVD_Output *output, struct TVD_Paint *paint, struct TVD_StrokeAttr *stroke, struct TVD_FillAttr *fill, struct TVD_ColorAttr *color, const uint8_t *string, int32_t length);

/* colour profiles and transforms */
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

#endif
