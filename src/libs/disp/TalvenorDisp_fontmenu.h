/* TalvenorDisp_fontmenu.h: font menus: the items and views of font lists and
 * the font list of a control. Programs and plug-ins include TalvenorDisp.h
 * rather than this file. */
#ifndef TALVENOR_DISP_FONTMENU_H
#define TALVENOR_DISP_FONTMENU_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_font.h"

/* Item ids of font lists. */
#define TVD_FONTITEM_NONE 1
#define TVD_FONTITEM_MIXED 2
#define TVD_FONTITEM_EXTRA 3
#define TVD_FONTITEM_BYFACE 10
#define TVD_FONTITEM_BYFAMILY 11
#define TVD_FONTITEM_VIEW 20 /* + the view 0 to 3 */
#define TVD_FONTITEM_NEWCOLLECTION 28
#define TVD_FONTITEM_EDITCOLLECTION 29
#define TVD_FONTITEM_COLLECTION 30 /* + the collection's position */
#define TVD_FONTITEM_FONT 1000     /* fonts, families and styles from here */

/* Views of font lists. */
#define TVD_FONTVIEW_ALL 0
#define TVD_FONTVIEW_FAVORITES 1
#define TVD_FONTVIEW_RECENT 2
#define TVD_FONTVIEW_MOSTUSED 3
#define TVD_FONTVIEW_COLLECTION 0x8000 /* + the collection's position, "Favorites" counted */

/* Groupings of font lists. */
#define TVD_FONTGROUP_FACES 0
#define TVD_FONTGROUP_FAMILIES 1
#define TVD_FONTGROUP_STYLES 2 /* families with a submenu of their styles */

/* Options of TVD_SetFontList. */
#define TVD_FONTLIST_MIXED 0x01u
#define TVD_FONTLIST_NONE 0x02u
#define TVD_FONTLIST_PLAIN 0x80u /* no view or grouping submenus, one item per face */

/* An item of a font list: its node's name is the text shown (none: a
 * separator). Laid out as the font choosers' FontListFamily. */
struct TVD_FontMenuItem {
  struct List *submenu;        /* TVD_FontMenuItem nodes, or NULL */
  uint32_t id;                 /* TVD_FONTITEM_ */
  struct TVD_FontEntry *entry; /* the catalogue entry the item stands for, or NULL */
};

/* The font list of one control of one requester: a node of the display's
 * list of font list controls, kept for the run. */
struct TVD_FontListControl {
  apphandle app;
  struct TVD_Display *display;
  struct WindowHandle *requester; /* the one last attached */
  uint16_t requesterid, controlid;
  uint16_t offernone, offermixed;
  uint16_t menukind;  /* 20 with the view and grouping submenus, 21 without */
  uint16_t grouping;  /* TVD_FONTGROUP_ */
  uint16_t view;      /* TVD_FONTVIEW_ */
  uint16_t mixed;     /* the selection holds several fonts */
  struct List *items; /* TVD_FontMenuItem nodes, the control shows them */
  char current[TVD_FONTTEXT_SIZE];
  void *optionseparator, *noneitem, *mixeditem, *extraitem, *fontseparator;
};

#endif
