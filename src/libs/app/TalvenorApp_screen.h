/* TalvenorApp_screen.h: the framework's view classes and screens: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_SCREEN_H
#define TALVENOR_APP_SCREEN_H

#include "TalvenorApp_base.h"

/* The toolkit's own view classes. */
#define VIEWCLASS_LAYOUT 0
#define VIEWCLASS_DRAWING 1
#define VIEWCLASS_LISTVIEW 2
#define VIEWCLASS_COUNT 3
#define VIEWCLASS_IDSIZE 256 /* a class identifier: 255 bytes and the zero */

/* The registered classes and the parking window of an application
 * (AppRecord.viewclasses). Host views are made in the hidden parking window
 * and moved into their window when they are attached. */
struct ViewClasses {
  char identifiers[VIEWCLASS_COUNT][VIEWCLASS_IDSIZE];
  uint16_t registered[VIEWCLASS_COUNT];
  void *parkingwindow;
};

/* Data of a drawing view (setdrawingviewdata, getdrawingviewdata). */
#define VIEWDATA_DRAWHANDLE 0x44727748u /* "DrwH": struct DrawHandle *, pointer-sized */
#define VIEWDATA_FRAMESTYLE 0x44727742u /* "DrwB": uint16_t, VIEWFRAME_ */

/* Data of a list-view widget (setlistviewdata, getlistviewdata). Pointers
 * are pointer-sized. */
#define VIEWDATA_APP 0x41707048u       /* "AppH": apphandle */
#define VIEWDATA_CONTROL 0x43747248u   /* "CtrH": struct CtrlHandle *, the control it belongs to */
#define VIEWDATA_FRAME 0x44526563u     /* "DRec": get only, float[4] x, y, width, height of the rows */
#define VIEWDATA_RECORD 0x44617441u    /* "DatA": get only, the widget's own record */
#define VIEWDATA_LIST 0x4C737448u      /* "LstH": struct List *, the rows (not owned) */
#define VIEWDATA_CURRENT 0x4C737443u   /* "LstC": int32_t, the current row, -1 none */
#define VIEWDATA_MULTIPLE 0x4D536546u  /* "MSeF": uint8_t, 1 when several rows can be selected */
#define VIEWDATA_SELECTION 0x53656C50u /* "SelP": const int32_t *, rows ended by -1; NULL none */

/* Frame styles of a drawing view. */
#define VIEWFRAME_NONE 1
#define VIEWFRAME_BEVEL 2         /* and 8: drawn active, content inset 2 */
#define VIEWFRAME_BEVELINACTIVE 3 /* and 7: drawn inactive, content inset 2 */
#define VIEWFRAME_LIST 4          /* and 5, 6: list-box frame, content inset 1 */

/* The focus part of a drawing area. */
#define VIEW_FOCUSPART 173

/* Statuses of the view functions. */
#define VIEWSTATUS_OK 0
#define VIEWSTATUS_NOMEMORY (-108)
#define VIEWSTATUS_PARAMETER (-50)
#define VIEWSTATUS_NOTFOUND (-30585)     /* no DrawHandle, or no graphics context */
#define VIEWSTATUS_SIZEMISMATCH (-30618) /* view data of the wrong size */
#define VIEWSTATUS_NOTSUPPORTED (-30583) /* view data of another tag */

#endif
