/* TalvenorDisp.h: types and constants of the display library.
 *
 * Every TVD_ function is declared in TalvenorDisp_protos.h, one a line, in
 * the form the include-maker reads; this header defines what those lines
 * need. Each area keeps its types in its own section below.
 */
#ifndef TALVENOR_DISP_H
#define TALVENOR_DISP_H

#include "TalvenorApp.h"

#define TVDISPAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVDISPAPIV TVDISPAPI
#define TVDISPAPIS TVDISPAPI
#define TVDISPPARAM
#define TVDISPPARAMVOID void

#include "TalvenorDisp_protos.h"

#endif
