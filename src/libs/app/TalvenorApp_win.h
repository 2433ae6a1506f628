/* TalvenorApp_win.h: the framework's windows: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_WIN_H
#define TALVENOR_APP_WIN_H

#include "TalvenorApp_base.h"

/* Every window is a WindowHandle: a reference-counted record around one
 * host window, a node of the application's window list. Bounds (left, top,
 * width, height) are the outer frame in global screen pixels with an
 * inclusive right and bottom edge: the frame is {left, top, left + width - 1,
 * top + height - 1}. Minimum and maximum sizes and the drawing area are
 * content sizes. Host handles (windows, views, graphics contexts, regions)
 * are typed void * here: only the framework looks into them. */

struct WindowHandle;
struct DrawHandle;

/* Window kinds. */
#define WINKIND_DOCUMENT 1
#define WINKIND_REQUESTER 2
#define WINKIND_FLOATING 3
#define WINKIND_PALETTE 4
#define WINKIND_SUBREQUESTER 5

/* An inclusive rectangle: {0, 0, 9, 9} covers 10 x 10 pixels. Refresh
 * messages point to one, and so does WINATTR_ClipBounds. */
struct WinRect {
  int16_t left, top, right, bottom;
};

/* The message a window callback receives; each window holds the one under
 * delivery, refilled for every message. */
struct WinMsg {
  struct WindowHandle *window;
  uintptr_t data;      /* per type: character, key code, scroll value, click count - 1, or the address of a WinRect */
  uint16_t type;       /* WINMSG_ */
  uint16_t value;      /* per type, 0 unless the sender gives one */
  uint16_t id;         /* the control of a control event */
  int16_t x, y;        /* the mouse in the window's drawing area when the message was sent */
  uint16_t qualifiers; /* keyboard qualifier bits when the message was sent */
  uintptr_t userdata;  /* WINATTR_UserData */
};
/* A window callback answers 0 to go on, 1 or -1 to end the window's modal
 * loop; any other value is handed back to the sender. */
typedef int32_t (*TV_WinFunc)(struct WinMsg *msg);

/* Window message types. */
#define WINMSG_CLOSE 1
#define WINMSG_SIZE 2
#define WINMSG_REFRESH 3 /* data: const struct WinRect * to redraw */
#define WINMSG_ACTIVE 4
#define WINMSG_INACTIVE 5
#define WINMSG_BUTTONDOWN 6 /* data: click count - 1 */
#define WINMSG_BUTTONUP 7
#define WINMSG_BUTTON3DOWN 8
#define WINMSG_BUTTON3UP 9
#define WINMSG_BUTTON2UP 11
#define WINMSG_KEY 12
#define WINMSG_SYSKEY 13
#define WINMSG_MOUSEMOVE 14
#define WINMSG_MENU 15
#define WINMSG_CONTROL 16
#define WINMSG_DRAGABORT 17
#define WINMSG_VSCROLLTRACK 18
#define WINMSG_HSCROLLTRACK 19
#define WINMSG_VSCROLL 20
#define WINMSG_HSCROLL 21
#define WINMSG_SCROLLUP 22
#define WINMSG_SCROLLDOWN 23
#define WINMSG_SCROLLLEFT 24
#define WINMSG_SCROLLRIGHT 25
#define WINMSG_OPEN 28 /* data as for WINMSG_REFRESH, or 0 when nothing was drawn */
#define WINMSG_QUALUP 29
#define WINMSG_QUALDOWN 30
#define WINMSG_TICK 31
#define WINMSG_FOCUSIN 32
#define WINMSG_FOCUSOUT 33
#define WINMSG_DRAWCONTROL 34
#define WINMSG_DRAGOVER 35
#define WINMSG_DROP 36
#define WINMSG_BUTTON2DOWN 37
#define WINMSG_WHEELLEFT 38
#define WINMSG_WHEELRIGHT 39
#define WINMSG_WHEELUP 40
#define WINMSG_WHEELDOWN 41
#define WINMSG_RAWKEYUP 42
#define WINMSG_RAWKEYDOWN 43

/* Window attributes of TV_CreateWindowA, createwhA, TV_SetWindowAttrA and
 * TV_GetWindowAttr. Create: read from the creation tags only. */
#define WINATTR_Title (TAG_USER + 0x01)    /* UTF-8, at most WIN_TITLEMAX bytes kept */
#define WINATTR_HScroll (TAG_USER + 0x02)  /* create */
#define WINATTR_VScroll (TAG_USER + 0x03)  /* create */
#define WINATTR_CloseBox (TAG_USER + 0x04) /* create */
#define WINATTR_SizeBox (TAG_USER + 0x05)  /* create */
#define WINATTR_MinWidth (TAG_USER + 0x06) /* set as an outer size, kept as a content size */
#define WINATTR_MinHeight (TAG_USER + 0x07)
#define WINATTR_MaxWidth (TAG_USER + 0x08) /* -1 no limit */
#define WINATTR_MaxHeight (TAG_USER + 0x09)
#define WINATTR_Callback (TAG_USER + 0x0A)     /* TV_WinFunc */
#define WINATTR_ShowModified (TAG_USER + 0x0C) /* create */
#define WINATTR_Center (TAG_USER + 0x0D)
#define WINATTR_HScrollValue (TAG_USER + 0x0F)
#define WINATTR_VScrollValue (TAG_USER + 0x10)
#define WINATTR_HScrollTotal (TAG_USER + 0x11)
#define WINATTR_VScrollTotal (TAG_USER + 0x12)
#define WINATTR_HScrollVisible (TAG_USER + 0x13)
#define WINATTR_VScrollVisible (TAG_USER + 0x14)
#define WINATTR_Left (TAG_USER + 0x15)  /* placement codes WINPLACE_ */
#define WINATTR_Top (TAG_USER + 0x16)   /* below WIN_MINTOP becomes WIN_MINTOP */
#define WINATTR_Width (TAG_USER + 0x17) /* placement codes; 0 is ignored */
#define WINATTR_Height (TAG_USER + 0x18)
#define WINATTR_Modified (TAG_USER + 0x19)
#define WINATTR_Flag100 (TAG_USER + 0x1A)
#define WINATTR_InnerWidth (TAG_USER + 0x1B) /* the drawing area's width */
#define WINATTR_InnerHeight (TAG_USER + 0x1C)
#define WINATTR_UserPointer (TAG_USER + 0x1D)
#define WINATTR_Dragging (TAG_USER + 0x1E)
#define WINATTR_DPIX (TAG_USER + 0x1F)      /* get */
#define WINATTR_DPIY (TAG_USER + 0x20)      /* get */
#define WINATTR_Flags (TAG_USER + 0x24)     /* create: replaces the flags word; get */
#define WINATTR_Flag800 (TAG_USER + 0x25)   /* create */
#define WINATTR_Flag1000 (TAG_USER + 0x26)  /* create */
#define WINATTR_SideTitle (TAG_USER + 0x27) /* create */
#define WINATTR_Shaded (TAG_USER + 0x28)
#define WINATTR_Pointer (TAG_USER + 0x29)    /* POINTER_ id */
#define WINATTR_ClipBounds (TAG_USER + 0x2A) /* get while drawing: const struct WinRect * */
#define WINATTR_Focus (TAG_USER + 0x2B)
#define WINATTR_Open (TAG_USER + 0x2C)         /* set: after all other tags */
#define WINATTR_SystemWindow (TAG_USER + 0x2D) /* get: the host window */
#define WINATTR_BottomPanel (TAG_USER + 0x2E)  /* create: requester id */
#define WINATTR_SidePanel (TAG_USER + 0x2F)    /* create: requester id */
#define WINATTR_UserData (TAG_USER + 0x30)     /* copied into every WinMsg */
#define WINATTR_App (TAG_USER + 0x31)          /* get */
#define WINATTR_DrawHandle (TAG_USER + 0x33)   /* get */
#define WINATTR_DragSource (TAG_USER + 0x34)   /* set: stored */
#define WINATTR_DragSource2 (TAG_USER + 0x35)
#define WINATTR_DropTarget (TAG_USER + 0x36)
#define WINATTR_DropTarget2 (TAG_USER + 0x37)
#define WINATTR_ControlTree (TAG_USER + 0x38)   /* create, set: the main control tree */
#define WINATTR_HelpRef (TAG_USER + 0x39)       /* text, copied */
#define WINATTR_InnerMinWidth (TAG_USER + 0x3A) /* set: content sizes, stored as given */
#define WINATTR_InnerMinHeight (TAG_USER + 0x3B)
#define WINATTR_InnerMaxWidth (TAG_USER + 0x3C)
#define WINATTR_InnerMaxHeight (TAG_USER + 0x3D)
#define WINATTR_RequesterId (TAG_USER + 0x3E)
#define WINATTR_SheetParent (TAG_USER + 0x44) /* struct WindowHandle * a requester opens on as a sheet */
#define WINATTR_FocusControl (TAG_USER + 0x45)
#define WINATTR_TopBar (TAG_USER + 0x46) /* create, set: requester id of the top bar */

/* Bits of WindowHandle.flags. */
#define WINFLAG_HSCROLL 0x0002
#define WINFLAG_VSCROLL 0x0004
#define WINFLAG_CLOSEBOX 0x0008
#define WINFLAG_SIZEBOX 0x0010
#define WINFLAG_SHOWMODIFIED 0x0020
#define WINFLAG_CENTER 0x0040
#define WINFLAG_MODIFIED 0x0080
#define WINFLAG_FLAG100 0x0100
#define WINFLAG_DRAGGING 0x0200
#define WINFLAG_FLAG800 0x0800
#define WINFLAG_FLAG1000 0x1000
#define WINFLAG_SIDETITLE 0x2000
#define WINFLAG_SHADED 0x4000

/* Bits of WindowHandle.state. */
#define WINSTATE_BUSY                                                                            \
  0x001u /* a callback runs or the window is being adjusted: host notifications are not reported \
          */
#define WINSTATE_REFRESHING 0x004u  /* a refresh message is being delivered */
#define WINSTATE_DOREQUESTER 0x010u /* TV_DoRequester runs its modal loop for the window */
#define WINSTATE_CLOSED 0x020u      /* not shown; set at creation */
#define WINSTATE_OPENPENDING 0x040u /* the next draw, or the end of opening, sends WINMSG_OPEN */
#define WINSTATE_SHOWING 0x400u     /* the host is showing the window */

/* Placement codes of WINATTR_Left, WINATTR_Width and WINATTR_Height; any
 * other negative value is an offset from the right or bottom edge. */
#define WINPLACE_DEFAULT (-1)
#define WINPLACE_RIGHT (-2) /* WINATTR_Left only */
#define WINPLACE_FREE (-3)  /* the free area beside docked windows */

#define WIN_MINTOP 22    /* no window's top goes above the menu bar */
#define WIN_TITLEMAX 254 /* bytes of a title; a longer one is cut after its last whole UTF-8 character */
#define WIN_TITLESIZE 258
#define WIN_SCROLLBARSIZE 16

/* Draw modes of TV_SetDrawMode. */
#define DRAWMODE_NORMAL 1
#define DRAWMODE_MULTIPLY 2
#define DRAWMODE_INVERT 3

/* The symbolic pens begin-draw sets, and the value of a mode or pen field
 * not yet applied to the context. */
#define DRAWPEN_BACKGROUND 0x1000000u /* white */
#define DRAWPEN_FOREGROUND 0x2000000u /* black */
#define DRAW_UNAPPLIED 0xFFFFFFFFu

/* Attributes of TV_GetDrawAttr. */
#define DRAWATTR_Width (TAG_USER + 0x03)
#define DRAWATTR_Height (TAG_USER + 0x04)

/* The drawing state of one drawing area: a window's own or a drawing
 * control's. Drawing happens only inside the area's draw cycle, which the
 * host runs after the area was damaged: the context is present only then.
 * The clip area is a host region in the area's coordinates, NULL for no
 * clipping; the clip stack holds one saved region (or NULL) per open
 * bracket. */
struct DrawHandle {
  apphandle app;
  void *font;                  /* current font */
  struct WindowHandle *window; /* the window the area belongs to */
  void *ownercontrol;          /* the drawing control whose area this is; NULL for a window's own */
  uint16_t drawing;            /* 1 between the first begin and the last end of a draw cycle */
  int16_t drawmode;            /* DRAWMODE_; -1 not yet applied */
  int16_t penx, peny;          /* pen position */
  struct Stack *clipstack;     /* saved clip areas, made on first use */
  int32_t nesting;             /* open brackets */
  void *view;                  /* the host view of the drawing area */
  void *cliparea;              /* the clip region; NULL none */
  void *context;               /* the host graphics context (cairo), during a draw cycle only */
  int16_t originx, originy;    /* where coordinate 0, 0 lies in the view; 0, 0 for windows */
  int16_t width, height;       /* of the drawing area */
  uint32_t forepen;            /* DRAW_UNAPPLIED until set */
  uint32_t backpen;
  uint16_t hasfocus;    /* 1 while the area has keyboard focus */
  float forecolor[4];   /* red, green, blue, alpha of the fore pen */
  void *fillpattern;    /* the host fill pattern, or NULL */
  int32_t contextsaves; /* graphics states saved by open brackets, restored by their ends */
};

/* A remembered window position: the user bytes of a node of the
 * application's window positions, found by the requester description. */
struct WindowPosition {
  const void *requester;
  int32_t left, top, width, height;
};

/* A requester running modally: the user bytes of a node of the root
 * application's modal list, innermost last. */
struct ModalRecord {
  uint16_t active; /* 1 for the last record of the list */
  void *hostwindow;
  struct WindowHandle *window;
  struct WindowHandle *sheetparent;
};

/* Standard requesters. Alert types of TV_AlertRequesterA. */
#define ALERT_NOTE 1
#define ALERT_WARNING 2
#define ALERT_ERROR 3
#define ALERT_QUESTION 4

/* Modes of TV_FileRequesterA. */
#define FILEREQ_OPEN 1
#define FILEREQ_SAVE 2
#define FILEREQ_FOLDER 3

/* Tags of TV_FileRequesterA; the modes each serves in brackets. */
#define FILEREQ_Title (TAG_USER + 0x01)         /* text [1 2 3]; dialogs of one title share their place */
#define FILEREQ_Drawer (TAG_USER + 0x02)        /* char buffer [1 2 3]: start folder; receives the chosen one */
#define FILEREQ_File (TAG_USER + 0x03)          /* char buffer [1 2]: start name; receives the chosen one */
#define FILEREQ_OKText (TAG_USER + 0x04)        /* text [1 2 3]: the action button */
#define FILEREQ_CancelText (TAG_USER + 0x05)    /* text [1 2 3] */
#define FILEREQ_UpdateDrawer (TAG_USER + 0x06)  /* bool [1 2 3]: write the chosen folder into FILEREQ_Drawer */
#define FILEREQ_UpdateFile (TAG_USER + 0x07)    /* bool [1 2]: write the chosen name into FILEREQ_File */
#define FILEREQ_FileTypes (TAG_USER + 0x08)     /* four-character codes [1 2]; no effect */
#define FILEREQ_FilterLabel (TAG_USER + 0x09)   /* type list [1 2], below */
#define FILEREQ_Extension (TAG_USER + 0x0A)     /* text of 1 to 4 characters [2]: the extension of the save name */
#define FILEREQ_DrawerSize (TAG_USER + 0x0B)    /* bytes of the FILEREQ_Drawer buffer, 256 when absent */
#define FILEREQ_FileSize (TAG_USER + 0x0C)      /* bytes of the FILEREQ_File buffer, 256 when absent */
#define FILEREQ_Message (TAG_USER + 0x0D)       /* text [1 2 3] shown in the dialog */
#define FILEREQ_HideExtension (TAG_USER + 0x0F) /* int16_t * [2]: receives 0, no extension is hidden */
#define FILEREQ_Creator (TAG_USER + 0x10)       /* four-character code [2] */
#define FILEREQ_Type (TAG_USER + 0x11)          /* four-character code [2] */
#define FILEREQ_Stationery (TAG_USER + 0x12)    /* int16_t * [1 2]: receives 0, there is no stationery */
#define FILEREQ_FileList (TAG_USER + 0x13)      /* List * [1 3]: several may be chosen; a node per path */
#define FILEREQ_Window (TAG_USER + 0x14)        /* WindowHandle * [1 2 3]: the dialog belongs to it */
#define FILEREQ_NoPackages (TAG_USER + 0x16)    /* bool [1 2]; no effect */

/* FILEREQ_FilterLabel: the dialog's file-type list, entries of a label and
 * its patterns, each ended by a zero byte, the list by an empty label:
 * "PDF (*.pdf)\0*.pdf\0" (a literal adds the last zero). Patterns are
 * separated by ';' or ','; they match names without regard to case. The
 * dialog adds a choice that shows every file. Without FILEREQ_Title the
 * dialog has the framework's title of its mode. */

/* Attributes of progress requesters (TV_CreateProgressRequesterA and the
 * others). */
#define PROGREQ_Total (TAG_USER + 0x01)      /* the bar's maximum */
#define PROGREQ_Current (TAG_USER + 0x02)    /* the bar's value */
#define PROGREQ_Text (TAG_USER + 0x03)       /* the text line */
#define PROGREQ_Title (TAG_USER + 0x04)      /* the window's title */
#define PROGREQ_App (TAG_USER + 0x05)        /* TV_BusyRequesterA creating: the application */
#define PROGREQ_ButtonText (TAG_USER + 0x06) /* the Stop button's label */
#define PROGREQ_ButtonDisabled (TAG_USER + 0x07)
#define PROGREQ_BarDisabled (TAG_USER + 0x08)
#define PROGREQ_Cancelled (TAG_USER + 0x09) /* get: handles pending events first */
#define PROGREQ_Open (TAG_USER + 0x0A)      /* 1 open, 0 close */
#define PROGREQ_Delayed (TAG_USER + 0x0B)   /* opening waits until the task proves long */
#define PROGREQ_Window (TAG_USER + 0x0C)    /* WindowHandle * the requester belongs to */

/* Operations of TV_BusyRequesterA. */
#define BUSYREQ_CREATE 1
#define BUSYREQ_FREE 2
#define BUSYREQ_OPEN 3
#define BUSYREQ_CLOSE 4
#define BUSYREQ_GET 5
#define BUSYREQ_SET 6

struct WindowHandle {
  apphandle app;
  void *resources;                               /* RsrcHandle the window's panels are read from */
  struct WindowHandle *sheetparent;              /* WINATTR_SheetParent */
  uint16_t references;                           /* 1 at creation */
  uint16_t topbarid, bottompanelid, sidepanelid; /* requester ids of the panels, 0 none */
  uint16_t requesterid;                          /* WINATTR_RequesterId */
  void *hostwindow;                              /* the host window */
  void *hscroll, *vscroll;                       /* host scroll bars at the bottom and right edges, or NULL */
  struct WindowHandle *sheetbelow;               /* the window this sheet is stacked on */
  struct WindowHandle *sheetabove;               /* the sheet stacked on this window */
  void *rootview;                                /* what holds the window's controls: the host window */
  uint16_t inmodalloop;                          /* nonzero once a modal event loop ran for the window */
  struct DrawHandle draw;    /* the drawing state of the window's drawing area; draw.view is its host view */
  uint16_t spacingtable;     /* the layout groups' spacing table: 0 the requesters' one, 1 the one after it */
  const void *requesterdesc; /* requester description the window was built from; key of its remembered position */
  void *maintree;            /* control trees (CtrlHandle) */
  void *lenttree;            /* a sub-requester's tree lent to a parent or tab control */
  void *topbartree, *bottompaneltree, *sidepaneltree;
  TV_WinFunc callback;
  struct WinMsg message; /* the message under delivery */
  uint32_t flags;        /* WINFLAG_ */
  uint32_t state;        /* WINSTATE_ */
  uint32_t dragsource[2];
  uint32_t droptarget[2];
  uint32_t waitcount;    /* nesting of the wait state: only refresh messages get through */
  uintptr_t userpointer; /* WINATTR_UserPointer */
  uintptr_t userdata;    /* WINATTR_UserData */
  int32_t requesterx, requestery;
  uint16_t mousebuttons;            /* button held during the current press, 0 none */
  int16_t mousex, mousey;           /* the last mouse position */
  int32_t htotal, hvisible, hvalue; /* horizontal scroll range: document size, visible part, position */
  int32_t vtotal, vvisible, vvalue;
  int32_t left, top, width, height; /* requested or last known outer bounds, placement codes included */
  int32_t lastwidth, lastheight;    /* last outer size the host reported */
  int32_t minwidth, minheight;      /* content minimum, 60 at creation */
  int32_t maxwidth, maxheight;      /* content maximum, -1 no limit */
  uint16_t pointer;                 /* POINTER_ id shown over the window */
  uint16_t kind;                    /* WINKIND_ */
  struct WinRect clipbounds;        /* what WINATTR_ClipBounds answers */
  char title[WIN_TITLESIZE];
  char *helpref; /* WINATTR_HelpRef, owned */
};

#endif
