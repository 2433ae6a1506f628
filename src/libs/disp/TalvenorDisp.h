/* TalvenorDisp.h: types, constants and functions of the display library.
 *
 * Every TVD_ function is declared in TalvenorDisp_protos.h, one a line, in
 * the form the include-maker reads; the area headers included here define
 * what those lines need, one header per area.
 */
#ifndef TALVENOR_DISP_H
#define TALVENOR_DISP_H

// The prototypes come last: they need every area's types.
// clang-format off
#include "TalvenorDisp_base.h"

#include "TalvenorDisp_bitmap.h"
#include "TalvenorDisp_color.h"
#include "TalvenorDisp_display.h"
#include "TalvenorDisp_driver.h"
#include "TalvenorDisp_font.h"
#include "TalvenorDisp_fontcollection.h"
#include "TalvenorDisp_fontdata.h"
#include "TalvenorDisp_fontdownload.h"
#include "TalvenorDisp_fonteditor.h"
#include "TalvenorDisp_fontmenu.h"
#include "TalvenorDisp_fontselect.h"
#include "TalvenorDisp_fontsub.h"
#include "TalvenorDisp_fonttables.h"
#include "TalvenorDisp_furniture.h"
#include "TalvenorDisp_glyph.h"
#include "TalvenorDisp_gstate.h"
#include "TalvenorDisp_halftone.h"
#include "TalvenorDisp_output.h"
#include "TalvenorDisp_path.h"
#include "TalvenorDisp_print.h"
#include "TalvenorDisp_raster.h"
#include "TalvenorDisp_shape.h"
#include "TalvenorDisp_stroke.h"
#include "TalvenorDisp_textline.h"
#include "TalvenorDisp_textshape.h"
#include "TalvenorDisp_usertables.h"

#include "TalvenorDisp_protos.h"
// clang-format on

#ifdef __cplusplus
#define TVD_DisplayInit(app, ...) (TVD_DisplayInit)(app, TV_TAGWORDS(__VA_ARGS__))
// The parentheses around the name on the right keep the preprocessor from taking it as a macro
// call again, so this reaches the real function, with its tag list passed through TV_TAGWORDS
// first. C callers get no such wrapper and call the function directly.
#define TVD_SetDisplayAttr(display, ...) (TVD_SetDisplayAttr)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetDisplayAttr(display, ...) (TVD_GetDisplayAttr)(display, TV_TAGWORDS(__VA_ARGS__))
// `kind` stays outside TV_TAGWORDS: whatever stands second in the call is taken as the kind, and
// the tag list starts only with the third argument.
#define TVD_OpenOutput(display, kind, ...) (TVD_OpenOutput)(display, kind, TV_TAGWORDS(__VA_ARGS__))
#define TVD_SetOutputAttr(output, ...) (TVD_SetOutputAttr)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetOutputAttr(output, ...) (TVD_GetOutputAttr)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginDocumentOutput(output, ...) (TVD_BeginDocumentOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginTileOutput(output, ...) (TVD_BeginTileOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginPageOutput(output, ...) (TVD_BeginPageOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginThumbnailOutput(output, ...) (TVD_BeginThumbnailOutput)(output, TV_TAGWORDS(__VA_ARGS__))
// The five fixed arguments go through unchanged. A parameter added to the function must be named
// here too, before the dots, or its value would be swept into the tag list. Commas inside braces
// or template brackets split an argument, so such an expression needs its own parentheses.
#define TVD_CreateBitmap(app, model, width, height, depth, ...) \
  (TVD_CreateBitmap)(app, model, width, height, depth, TV_TAGWORDS(__VA_ARGS__))
// Only the name followed by an opening parenthesis expands; the bare name, as in taking the
// function's address, still means the function and skips TV_TAGWORDS.
#define TVD_GetBitmapAttr(bitmap, ...) (TVD_GetBitmapAttr)(bitmap, TV_TAGWORDS(__VA_ARGS__))
#define TVD_SetBitmapAttr(bitmap, ...) (TVD_SetBitmapAttr)(bitmap, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetPrintAttr(print, ...) (TVD_GetPrintAttr)(print, TV_TAGWORDS(__VA_ARGS__))
#define TVD_PrintSetupRequester(display, ...) (TVD_PrintSetupRequester)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_PrintRequester(display, ...) (TVD_PrintRequester)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetDefaultOutputAttr(display, ...) (TVD_GetDefaultOutputAttr)(display, TV_TAGWORDS(__VA_ARGS__))
// These macros ignore scopes and namespaces, so C++ code that defines one of these functions after
// this header must put the name in parentheses, or the definition's parameter list is expanded as
// a call.
#define TVD_EditKerningHandle(display, ...) (TVD_EditKerningHandle)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_EditLigatureHandle(display, ...) (TVD_EditLigatureHandle)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_EditTrackingHandle(display, ...) (TVD_EditTrackingHandle)(display, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif
