/* windows/windows.h: document windows, their drawing and the palettes.
 *
 * A document window is one view onto a document: one spread (or a page in
 * no spread) of one layout element, or one master-page page, at its own
 * zoom and offset, drawn into its own screen output. Pixels are window
 * pixels from the top-left of the window's content.
 */
#ifndef VELLUMET_WINDOWS_H
#define VELLUMET_WINDOWS_H

#include <stdint.h>

#include "TalvenorDisp.h"
#include "common/global.h"

struct Document;
struct LayoutElement;
struct MasterPage;
struct Object;

extern "C" {

/* The interface refresh, which the application callback's tick hands on. */
void refresh_interface(void);

/* The navigator closed at shut-down. */
void close_navigator(void);

/* The document windows leaving and coming back to the screen. */
void VLM_GetOffScreen(void);
void VLM_GetOnScreen(void);

/* The pointer of every document window: busy while a long command runs,
 * and back to each window's tool afterwards. */
void VLM_SetBusyPointer(apphandle app);
void VLM_RestorePointer(apphandle app);

/* The welcome navigator follows the open documents. */
void update_navigator(int16_t alerted);
}  // extern "C"

namespace talvenor::vlm {
// The busy pointer for as long as the object lives.
class BusyPointer {
 public:
  BusyPointer() { VLM_SetBusyPointer(vlmApp); }
  ~BusyPointer() { VLM_RestorePointer(vlmApp); }
  BusyPointer(const BusyPointer &) = delete;
  BusyPointer &operator=(const BusyPointer &) = delete;
};
}  // namespace talvenor::vlm

extern "C" {

/* Opens, closes and places a floating palette (the main toolbox is
 * PALETTE_COUNT) from its state in gd. */
void VLM_OpenPalette(uint16_t palette);
void VLM_ClosePalette(uint16_t palette);
void VLM_PositionPalette(uint16_t palette);

/* Bits of DWindow.flags. */
#define DWFLAG_RULERS 0x00000001u
#define DWFLAG_GRID 0x00000100u
#define DWFLAG_SNAPGRID 0x00000200u
#define DWFLAG_GUIDES 0x00001000u
#define DWFLAG_SNAPGUIDES 0x00002000u
#define DWFLAG_RULERGUIDES 0x00008000u
#define DWFLAG_PAGEGUIDES 0x00010000u
#define DWFLAG_SNAPRULERGUIDES 0x00020000u
#define DWFLAG_SNAPPAGEGUIDES 0x00040000u
#define DWFLAG_DAMAGED 0x04000000u
#define DWFLAG_PENS 0x08000000u
#define DWFLAG_POINTER 0x10000000u
#define DWFLAG_HIDDEN 0x40000000u
#define DWFLAG_COLLECTED 0x80000000u

/* The view flags new windows start with unless the preferences say
 * otherwise: rulers, grid, snapping to the grid, guides, snapping to guides,
 * ruler guides, page guides and both guide snaps. */
#define DWFLAG_DEFAULTVIEW 0x7B301u

/* Tool modes. */
#define TOOL_OBJECT 1
#define TOOL_RESHAPE 2
#define TOOL_CROP 3
#define TOOL_TEXT 4
#define TOOL_ROTATE 7
#define TOOL_LASSO 8

/* The page number of a window showing a master-page page: this bit and
 * the side. */
#define DW_MPGVIEW ((int32_t)0x80000000)

#define DW_NAMESIZE 64
#define DW_PLATENAMESIZE 72
#define DW_WORKPOINTS 20

struct DWindow;
typedef int32_t (*DWindowDragFunc)(struct DWindow *window, struct WinMsg *msg, void *data);

struct DWindow {
  struct Document *document;
  uint32_t flags;              /* DWFLAG_ */
  struct WindowHandle *window; /* the framework window */
  struct DrawHandle *draw;     /* its draw handle */
  uint16_t hideitem, revealitem;
  char name[DW_NAMESIZE]; /* unique among the document's windows */
  int16_t suspension;     /* refresh: 0 on; WAIT nesting; bit 15 OFF */
  uint32_t damagecount;
  MHandle damage; /* {left, top, right, bottom} entries, or NULL */
  struct LayoutElement *layoutelement;
  struct MasterPage *masterpage;
  void *toppage;              /* the spread or page holding the current page, or the MPG */
  void *currentpage;          /* the Page or MPG shown */
  int32_t pagenumber;         /* 1 or more; DW_MPGVIEW | side for an MPG */
  struct Object *activelayer; /* where new objects go, or NULL */
  void *styletag;
  struct LayoutElement *lastlayoutelement;
  struct MasterPage *lastmasterpage;
  int32_t lastpagenumber;
  int32_t firstpage, lastpage; /* page numbers of the spread shown */
  COORD spreadwidth, spreadheight;
  COORD pasteboardwidth, pasteboardheight;
  COORD previoussizes[4];
  int32_t toolmode; /* TOOL_ */
  int32_t previoustoolmode;
  int32_t mousemode; /* the tool mode, or 100 and up during a drag */
  int32_t dragstate;
  int32_t fitmode;
  int32_t previousfitmode;
  void *tooldata;
  uint16_t zoom; /* thousandths: 1,000 = 100 % */
  uint16_t previouszoom;
  uint16_t wheelzoom;
  int16_t pendingscale;
  uint16_t outputmode;
  uint16_t plate;
  int16_t overprint;
  char platename[DW_PLATENAMESIZE];
  int16_t printermarks, negative, mirror, proofmode;
  COORD rulerzerox, rulerzeroy;             /* page coordinates of the rulers' zero point */
  int16_t rulerx, rulery;                   /* ruler positions in pixels */
  int16_t rulerdirectionx, rulerdirectiony; /* +1 or -1 */
  int16_t rulermarkx, rulermarky;
  uint8_t rulerunitx, rulerunity;
  struct CBBox visible;              /* visible layout area; left and top are the view offset */
  uint16_t viewwidth, viewheight;    /* content pixels */
  uint16_t resolutionx, resolutiony; /* dots per inch */
  struct TVD_Output *output;         /* the screen output */
  int32_t pens[7];
  struct List *functiontables;
  MHandle typing;
  uint32_t typingcount;
  DWindowDragFunc dragcallback;
  void *freehandpath;
  /* The tools' work area. */
  int32_t dragrect[4]; /* window pixels */
  int32_t draganchor[2];
  int32_t halfsize[2];
  int32_t marqueephase;
  int32_t marqueepattern;
  uint8_t toolstate[40];
  COORD workpoints[DW_WORKPOINTS][2];
  void *dragdata;
};

/* Closes a window: it leaves its document's list, and the framework window,
 * its output and its damage go. The document stays open. */
int32_t VLM_DWindowClose(struct DWindow *window);

/* Titles after a document's name changed, and the tool left. */
void VLM_WindowRenamed(struct Document *document);
struct DWindow *VLM_OpenDWindow(struct Document *document);
void VLM_LeaveTool(struct DWindow *window);

/* Damage, drawing sections and the view transform. */
void VLM_DamageDWindowLRect(struct DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom);

/* Damage of a whole window, and of every window that shows pages first to
 * last of a layout element (last 0: to the end). */
void VLM_DamageDWindow(struct DWindow *window);
void VLM_DamagePageRange(struct LayoutElement *element, int32_t first, int32_t last);
int32_t calc_newdisplay(struct DWindow *window, int16_t force);

/* Draws the rulers again in the measurement units now in force, when the
 * window shows them in no unit of its own. */
void VLM_RedrawRulers(struct DWindow *window);
int32_t VLM_SetDWindowTM2D(struct DWindow *window);
int16_t VLM_BeginPageDraw(struct DWindow *window);
void VLM_EndDraw(struct DWindow *window);
}  // extern "C"

#endif
