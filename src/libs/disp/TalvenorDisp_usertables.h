/* TalvenorDisp_usertables.h: the user kerning, ligature and tracking tables'
 * editing handles. Programs and plug-ins include TalvenorDisp.h rather than
 * this file. */
#ifndef TALVENOR_DISP_USERTABLES_H
#define TALVENOR_DISP_USERTABLES_H

#include "TalvenorDisp_base.h"

/* The editing handles of the user tables: documents hold a kerning and a
 * tracking handle, the display one slot of each kind for the tables read
 * at the start. Their lists stay empty: the user files hold no content the
 * system reads. */
struct TVD_KerningHandle {
  struct TVD_Display *owner;
  struct List *list;
};
struct TVD_LigatureHandle {
  struct TVD_Display *owner;
  struct List *list;
};
struct TVD_TrackingHandle {
  struct TVD_Display *owner;
  struct List *list;
};

#endif
