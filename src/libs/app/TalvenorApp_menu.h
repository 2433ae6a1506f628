/* TalvenorApp_menu.h: the menu bar, font and context menus and the tool bar:
 * types and constants. Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_MENU_H
#define TALVENOR_APP_MENU_H

#include "TalvenorApp_base.h"

/* Entry kinds (MenuItem.type). */
#define MENUTYPE_TITLE 1
#define MENUTYPE_ITEM 2
#define MENUTYPE_SUBMENU 3 /* an item with sub-items */

/* MenuItem.flags. */
#define MENUFLAG_CHECK 0x0001    /* checkable (CHECK) */
#define MENUFLAG_RADIO 0x0002    /* checkable (RADIO, or added as checkable) */
#define MENUFLAG_CHANGING 0x0800 /* the program changes the check mark: a pick meanwhile is ignored */
#define MENUFLAG_CHECKED 0x1000
#define MENUFLAG_DISABLED 0x2000
#define MENUFLAG_OWNHINT 0x4000  /* the hint is the item's, freed with it */
#define MENUFLAG_OWNLABEL 0x8000 /* the label is the item's, freed with it */

/* MenuItem.modifiers. */
#define MENUKEY_ALT 0x01
#define MENUKEY_SHIFT 0x02
#define MENUKEY_CONTROL 0x04
#define MENUKEY_COMMAND 0x20 /* the command key: Ctrl here */
/* MenuItem.key of the function key Fn, n = 1 to 20. */
#define MENUKEY_F(n) ((int32_t)(0x80000020u + (uint32_t)(n)-1u))

#define MENU_NONE (-1)    /* no id: the first title, the title itself, the item itself */
#define MENU_PLACEFIRST 1 /* TV_Insert... places */
#define MENU_PLACELAST 2
#define MENU_COMMAND 0x4D000000u /* host command of an entry: this + its id */
#define MENU_FIRSTFONT 60000     /* sub-item id of the first font of the font menu */
#define MENU_MAXFONTS 2000       /* fonts shown in the font menu at most */
#define MENU_LABELSIZE 256       /* a label in menu form: 255 bytes and the zero */
#define MENU_FONTNAMESIZE 256    /* TV_GetFontMenuName's buffer */
#define MENU_KBETEXTSIZE 512     /* add_kbe_to_menu_text's buffer */

/* The application's menu bar (AppRecord.menubar). */
struct MenuBar {
  apphandle app;
  uint16_t id;         /* the MENU resource's id */
  struct List *titles; /* struct MenuItem */
  void *rootmenu;      /* the host menu of the titles */
  void *appmenu;       /* the host's application menu before the titles, or NULL */
};

/* One entry of a menu bar or context menu: the user bytes of a list node. */
struct MenuItem {
  void *owner; /* struct MenuBar or struct ContextMenu */
  uint16_t id;
  uint16_t type;     /* MENUTYPE_ */
  const char *label; /* UTF-8, NULL for a separator item */
  const char *hint;
  uint16_t flags;        /* MENUFLAG_ */
  uint16_t modifiers;    /* MENUKEY_ bits */
  int32_t key;           /* a character, MENUKEY_F(n), or 0 */
  struct List *children; /* the title's items or the item's sub-items, or NULL */
  uint16_t position;     /* 1-based place in the host menu that shows it */
  void *submenu;         /* the host menu that shows the children */
};

/* A menu opened at the mouse (TV_CreateContextMenu). */
struct ContextMenu {
  apphandle app;
  uint16_t id;          /* the MENU resource's id */
  struct List *entries; /* struct MenuItem: the resource's titles with their items */
  void *menu;           /* the host menu of the first title's items */
};

/* Tool bars. */
#define TOOLBAR_COMMAND 0x54000000u /* host command of a tool item: this + its command */
#define TOOLBAR_IDSIZE 256

#define TOOLBARATTR_Items (TAG_USER + 0x01)   /* set: a List of source nodes, or NULL */
#define TOOLBARATTR_Visible (TAG_USER + 0x02) /* shown in every document window */
#define TOOLBARATTR_DefaultItems (TAG_USER + 0x07)
#define TOOLBARATTR_DisplayMode (TAG_USER + 0x08)

#define TOOLITEMATTR_Disabled (TAG_USER + 0x01)
#define TOOLITEMATTR_Selected (TAG_USER + 0x02)

/* The application's tool bar: a node of AppRecord.toolbars. */
struct ToolBarRecord {
  apphandle app;
  uint16_t visible;
  uint16_t displaymode;
  struct List *allowed;  /* struct ToolBarItem */
  struct List *defaults; /* struct ToolBarItem */
  void *hosttoolbar;
  char identifier[TOOLBAR_IDSIZE];
};

/* One tool-bar item: a node whose record is a copy of its source node's (its
 * name the label, its icon the image). */
struct ToolBarItem {
  struct ToolBarRecord *toolbar;
  uint32_t command;
  uint16_t enabled;
  uint16_t selected;
  int32_t hostitem; /* 1-based place on the host tool bar, 0 before it is shown */
  char *help;
};

#endif
