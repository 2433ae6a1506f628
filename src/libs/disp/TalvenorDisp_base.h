/* TalvenorDisp_base.h: what every header of the display library needs: the
 * application framework, the export macros and the records the areas point to
 * before they define them. Programs and plug-ins include TalvenorDisp.h rather
 * than this file. */
#ifndef TALVENOR_DISP_BASE_H
#define TALVENOR_DISP_BASE_H

#include "TalvenorApp.h"

#define TVDISPAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVDISPAPIV TVDISPAPI
#define TVDISPAPIS TVDISPAPI
#define TVDISPPARAM
#define TVDISPPARAMVOID void

struct TVD_Display;
struct TVD_Output;
struct TVD_Bitmap; /* the bitmaps' record */
struct TVD_Print;  /* the print dialog's record */
struct TVD_ColorProfile;
struct TVD_ColorTransform;
struct TVD_FontEntry;
struct TVD_FontPath;
struct TVD_FontSubstitutionHandle; /* the font substitution's table */
struct TVD_KerningHandle;          /* the user kerning table */
struct TVD_TrackingHandle;         /* the user tracking table */
struct TVD_LigatureHandle;         /* the user ligature table */
struct TVD_FontUsage;              /* a usage record of the font usage history */
struct fontdata;                   /* the size-independent metrics of one face */
struct glyphdata;                  /* one face at one size and transform, shared by outputs */

#endif
