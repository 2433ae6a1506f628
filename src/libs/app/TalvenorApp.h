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

/* An affine 2D transformation: a point (x, y) maps to
 * x' = a*x + c*y + tx, y' = b*x + d*y + ty. Where the six values travel as an
 * array they stand in the order a, b, c, d, tx, ty. Integer results are
 * rounded as floor(v + 0.5). */
struct TM2D {
  apphandle app; /* whose memory holds the matrix; clones come from it too */
  double a, b, c, d;
  double tx, ty;
};
typedef struct TM2D TM2D;

/* ---------------------------------------------------- support functions */

/* A document coordinate: 1,828,800 units per inch (25,400 per point,
 * 72,000 per millimetre). */
typedef int32_t COORD;

#define COORD_MAX INT32_MAX
#define COORD_MIN INT32_MIN

/* Angles are thousandths of a degree; sines and cosines are 2.14 fixed
 * point. */
#define ANGLE_FULLTURN 360000
#define ANGLE_QUARTERTURN 90000
#define SINCOS_ONE 16384

/* Items of the framework's wider tag lists: a get list's items carry four
 * data words (value, buffer size, length out, buffer), a set list's three.
 * The last data word holds the control data of TAG_MORE and TAG_SKIP. */
struct GetTagItem {
  uint32_t gti_Tag;
  uintptr_t gti_Data[4];
};
struct SetTagItem {
  uint32_t sti_Tag;
  uintptr_t sti_Data[3];
};

/* ------------------------------------------------------ command strings */

/* A command string is a run of items: a character is a nonzero VNUM; a
 * command is the byte 0, VNUM code, VNUM value, VNUM payload length and the
 * payload. VNUMs take 1 to 5 bytes (VNUM_MAXBYTES), SVNUMs likewise. */
#define VNUM_MAXBYTES 5
#define CMDSTRING_LEVELS 20 /* the top level and at most 19 nested ones */
#define CMDSTRING_GROWTH 256 /* first size of a level's buffer, and its least growth */

/* One open level of a command-string builder. A level's buffer always has
 * at least one free byte. */
struct CommandLevel {
  uint8_t *buffer;
  uint32_t used;
  uint32_t free;
  uint32_t code;  /* of the command the level will close into */
  uint32_t value;
};

/* The builder behind TV_BeginCommandString: levels[0] is the top level,
 * whose buffer becomes the result; depth counts the levels open above it. */
struct CommandStringBuilder {
  struct CommandLevel *current;
  struct CommandLevel levels[CMDSTRING_LEVELS];
  int16_t depth;
};

#include "TalvenorApp_protos.h"

#ifdef __cplusplus
#define TV_CreateNode(app, size, ...) (TV_CreateNode)(app, size, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetNodeAttr(node, ...) (TV_SetNodeAttr)(node, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateList(app, ...) (TV_CreateList)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetListAttr(list, ...) (TV_SetListAttr)(list, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif
