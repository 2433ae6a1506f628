/* TalvenorApp.h: types and constants of the application framework.
 *
 * Every TV_ function is declared in TalvenorApp_protos.h, one a line, in the
 * form the include-maker reads; this header defines what those lines need.
 * Each area keeps its types in its own section below.
 */
#ifndef TALVENOR_APP_H
#define TALVENOR_APP_H

#include "TalvenorOS.h"

#define TVAPPAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVAPPAPIV TVAPPAPI
#define TVAPPAPIS TVAPPAPI
#define TVAPPPARAM
#define TVAPPPARAMVOID void

/* ------------------------------------------------- application record */

/* The application record: the user bytes of a node named after the
 * application. Plug-in module instances get records of the same layout. */
struct AppRecord {
  uint32_t randomstate; /* state of TV_RandomNumber; 0 in a new record */
};
typedef struct AppRecord *apphandle;

/* ------------------------------------------------------ lists and memory */

/* ------------------------------------------------ strings and formatting */

/* ----------------------------------------------------- measurement units */

/* ------------------------------------------------------------- matrices */

/* ---------------------------------------------------- support functions */

/* ------------------------------------------------------ command strings */

#include "TalvenorApp_protos.h"

#ifdef __cplusplus
#define TV_CreateNode(app, size, ...) (TV_CreateNode)(app, size, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetNodeAttr(node, ...) (TV_SetNodeAttr)(node, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateList(app, ...) (TV_CreateList)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetListAttr(list, ...) (TV_SetListAttr)(list, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif
