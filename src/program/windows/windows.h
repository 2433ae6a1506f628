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

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "common/global.h"

struct Document;
struct LayoutElement;
struct MasterPage;
struct Object;
struct FillStrokeEdit;
struct TextAttributes;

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
/* A plug-in's mouse callback: it knows the window only as void *. */
typedef int32_t (*DWindowPluginDragFunc)(void *window, struct WinMsg *msg, void *data);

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
  /* The pixels posted since the last redraw, as one box: left, top and,
   * one past them, right and bottom; none while right <= left. */
  int32_t damagebox[4];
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
  MHandle typing;        /* typed characters as VNUMs, not yet inserted */
  uint32_t typingcount;  /* bytes of them */
  int16_t composecount;  /* keys of a compose sequence so far; its state is dragstate */
  uint32_t composefirst; /* the first key, or a decimal code's value */
  uint32_t composesecond;
  uint32_t highsurrogate; /* the first half of a character typed as two units */
  DWindowDragFunc dragcallback;
  DWindowPluginDragFunc plugindrag; /* a plug-in's hook, called through dragcallback */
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

/* Tool handlers: enter answers the tool's data, which leave and draw get
 * back. */
typedef void *(*ToolEnterFunc)(struct DWindow *window);
typedef void (*ToolLeaveFunc)(struct DWindow *window, void *tooldata);
typedef void (*DWFuncTableRelease)(void *table);

/* Fit modes of DWindow.fitmode: 1 to 6 fit the view, 7 to 12 the preset
 * scales, FIT_CUSTOM a scale of its own. */
#define FIT_FULLPAGE 1
#define FIT_FULLPASTEBOARD 2
#define FIT_FULLPAGEWIDTH 3
#define FIT_FULLPASTEBOARDWIDTH 4
#define FIT_FULLPAGEHEIGHT 5
#define FIT_FULLPASTEBOARDHEIGHT 6
#define FIT_CUSTOM 13
namespace talvenor::vlm {
/* The scale keywords of fit modes 1 to 6, in order. */
extern const char *const kFitWords[6];
}  // namespace talvenor::vlm

/* Refresh modes of the program, of documents and of VLM_SetRefresh. */
#define REFRESHMODE_ON 0
#define REFRESHMODE_OFF 1
#define REFRESHMODE_WAIT 2
#define REFRESHMODE_CONTINUE 3

/* Further tool modes with handlers of their own. */
#define TOOL_PEN 29
#define TOOL_FREEHAND 30
#define TOOL_ROUTE 33

/* Opening: opendwindow makes the window hidden and current; the Open form
 * also computes the view and shows it. NULL, with nothing left behind,
 * when a part cannot be made. */
struct DWindow *opendwindow(struct Document *document);
struct DWindow *VLM_OpenDWindow(struct Document *document);

/* Makes the window and its document current (1), entering its tool and
 * leaving the old window's; 0 when it was current already or is NULL. */
int32_t VLM_MakeCurrentWindow(struct DWindow *window);
void VLM_ActivateCurDWindow(int16_t flag);

/* Names the window (cut to 63 bytes after a whole character, numbered
 * until no sibling has the name) and titles it "document-window". */
int32_t SetDWindowName(struct DWindow *window, const char *name);
void VLM_WindowRenamed(struct Document *document);

/* Closes a window: its function tables are released, its frame is
 * remembered when it was current and at least 51 pixels each way, it
 * leaves its document's list, and the framework window, its output, its
 * pens and its damage go. The document stays open. */
int32_t VLM_DWindowClose(struct DWindow *window);

/* The window's tool: entered, left (its data cleared first) and asked to
 * draw its feedback again. */
void VLM_EnterTool(struct DWindow *window);
void VLM_LeaveTool(struct DWindow *window);
void VLM_DrawTool(struct DWindow *window);

/* Named blocks a window keeps for tools and plug-ins; the release function
 * gets the block when the window closes. */
void *VLM_CreateDWFuncTable(struct DWindow *window, const char *name, uint32_t size, DWFuncTableRelease release);
void *VLM_FindDWFuncTable(struct DWindow *window, const char *name);

/* After the framework window changed size: the view computed again and
 * what it uncovered damaged. getwindowdim answers the usable pixels. */
void window_newsize(struct DWindow *window);
int32_t getwindowdim(struct DWindow *window, int32_t *width, int32_t *height, int32_t *rulers);
void refresh_windowmenu(void);

/* Refresh control (REFRESHMODE_) and the damage list held meanwhile. */
void VLM_SetRefresh(struct DWindow *window, uint16_t mode);
void clear_damage_rects(struct DWindow *window);
void add_damage_rect(struct DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom);

/* Damage in window pixels, of the whole view, of a region in layout
 * coordinates, and of every window showing a page tree node, a master
 * page, a page range of a layout element (last 0: to the end) or a region
 * of a page. */
void VLM_DamageDWindowLRect(struct DWindow *window, int32_t left, int32_t top, int32_t right, int32_t bottom);
void VLM_DamageDWindow(struct DWindow *window);
int32_t VLM_DamageDWindowRegion(struct DWindow *window, const struct CBBox *rect);
void VLM_DamagePage(void *node);
void VLM_DamageMasterPage(struct MasterPage *masterpage);
/* With an undo capture, taking the step back or forth damages the range
 * again. */
void VLM_DamagePageRange(struct LayoutElement *element, int32_t first, int32_t last,
                         struct UndoCapture *capture = nullptr);
void VLM_DamagePageRegion(void *node, const struct CBBox *rect);
/* As VLM_DamagePageRegion, with room for what text draws past its lines
 * when `textlinks` is set. */
void VLM_DamagePageRegion2(void *node, const struct CBBox *rect, int16_t textlinks);

/* The view geometry: the zoom and offset a fit mode gives (1 when they
 * changed), the scroll bars, moving the view by moving pixels, and the
 * pointer tests of the tools. */
int32_t calc_newdisplay(struct DWindow *window, int16_t force);
void new_scrollbars(struct DWindow *window);
void round_displayoffset(struct DWindow *window);
void VLM_MoveDisplay(struct DWindow *window, COORD left, COORD top);
void VLM_ScrollDisplay(struct DWindow *window, int16_t dx, int16_t dy);
void VLM_OnScreen(struct DWindow *window, COORD x, COORD y);
int32_t VLM_MouseOnScreen(struct DWindow *window, int16_t x, int16_t y);
int32_t VLM_SetDWindowTM2D(struct DWindow *window);

/* The rulers: their placement, drawing, the pointer mark and distances
 * rounded to their units' steps. */
void VLM_GetRulerOffset(struct DWindow *window, int16_t *x, int16_t *y);
void VLM_DrawRulers(struct DWindow *window);
void VLM_NewRulerMark(struct DWindow *window, int16_t x, int16_t y);
COORD VLM_RoundRulerHMSYS(struct DWindow *window, COORD distance);
COORD VLM_RoundRulerVMSYS(struct DWindow *window, COORD distance);

/* Draws the rulers again in the measurement units now in force, when the
 * window shows them in no unit of its own. */
void VLM_RedrawRulers(struct DWindow *window);

/* Drawing sections: nonzero when drawing may go on, and then closed by
 * VLM_EndDraw exactly once. */
int16_t VLM_BeginPageDraw(struct DWindow *window);
int16_t VLM_BeginFullDraw(struct DWindow *window);
void VLM_EndDraw(struct DWindow *window);
void VLM_SetPageClip(struct DWindow *window);

/* The refresh of a window: its damaged view drawn into its output. */
void VLM_DrawDWindow(struct DWindow *window, struct WinMsg *message);

/* The window callback of every document window, and the drag hooks of the
 * current window. */
int32_t dwindow_event(struct WinMsg *message);
struct DWindow *BeginMouseDrag(int32_t mode, DWindowDragFunc callback, void *data);
void EndMouseDrag(void);

/* The tools' handlers (their areas build them). */
void *Rentertool_object(struct DWindow *window);
void Rleavetool_object(struct DWindow *window, void *tooldata);
void Rdrawtool_object(struct DWindow *window, void *tooldata);
void *Rentertool_reshape(struct DWindow *window);
void Rleavetool_reshape(struct DWindow *window, void *tooldata);
void Rdrawtool_reshape(struct DWindow *window, void *tooldata);
void *Rentertool_crop(struct DWindow *window);
void Rleavetool_crop(struct DWindow *window, void *tooldata);
void Rdrawtool_crop(struct DWindow *window, void *tooldata);
void *Rentertool_text(struct DWindow *window);
void Rleavetool_text(struct DWindow *window, void *tooldata);
void Rdrawtool_text(struct DWindow *window, void *tooldata);
void *Rentertool_rotate(struct DWindow *window);
void Rleavetool_rotate(struct DWindow *window, void *tooldata);
void Rdrawtool_rotate(struct DWindow *window, void *tooldata);
void *Rentertool_pen(struct DWindow *window);
void Rleavetool_pen(struct DWindow *window, void *tooldata);
void Rleavetool_freehand(struct DWindow *window, void *tooldata);
void *Rentertool_route(struct DWindow *window);

/* Script commands of document windows and their display. */
int32_t open_docwindow(int32_t count, char **words);
int32_t close_docwindow(int32_t count, char **words);
int32_t get_windows(int32_t count, char **words);
int32_t refresh_docwindow(int32_t count, char **words);
int32_t hide_docwindow(int32_t count, char **words);
int32_t reveal_docwindow(int32_t count, char **words);
int32_t set_docwindowname(int32_t count, char **words);
int32_t current_window(int32_t count, char **words);
int32_t current_windowpath(int32_t count, char **words);
int32_t set_windowpos(int32_t count, char **words);
int32_t get_windowpos(int32_t count, char **words);
int32_t set_toolmode(int32_t count, char **words);
int32_t get_toolmode(int32_t count, char **words);
int32_t select_activelayer(int32_t count, char **words);
int32_t pickup_attribute(int32_t count, char **words);
int32_t apply_attribute(int32_t count, char **words);
int32_t Cdisplay(int32_t count, char **words);
int32_t get_display(int32_t count, char **words);
int32_t display_grid(int32_t count, char **words);
int32_t get_griddisplay(int32_t count, char **words);
int32_t display_guides(int32_t count, char **words);
int32_t get_guidedisplay(int32_t count, char **words);
int32_t display_ruler(int32_t count, char **words);
int32_t get_rulerdisplay(int32_t count, char **words);
int32_t snap_to_grid(int32_t count, char **words);
int32_t get_gridsnap(int32_t count, char **words);
int32_t snap_to_guides(int32_t count, char **words);
int32_t get_guidesnap(int32_t count, char **words);
int32_t Crefresh(int32_t count, char **words);
int32_t get_refreshmode(int32_t count, char **words);
int32_t get_displaytime(int32_t count, char **words);
int32_t check_lock(int32_t count, char **words);
void checklocked(const char *label);

/* Handlers the dispatch calls, which their areas build: the view
 * commands, menus, palettes, the tools' mouse and key handlers, drops. */
void scroll_up(struct DWindow *window);
void scroll_down(struct DWindow *window);
void scroll_left(struct DWindow *window);
void scroll_right(struct DWindow *window);
void scroll_up10(struct DWindow *window);
void scroll_down10(struct DWindow *window);
void scroll_left10(struct DWindow *window);
void scroll_right10(struct DWindow *window);
void scroll_vert(struct DWindow *window, COORD value);
void scroll_horz(struct DWindow *window, COORD value);
void zooming_in(struct DWindow *window, int16_t shift);
void zooming_out(struct DWindow *window, int16_t shift);
void zooming_apply(struct DWindow *window);
void Rzoom_in(struct DWindow *window);
void Rzoom_out(struct DWindow *window);
/* The scroll steps beyond the arrows: the view's left edge at the spread's
 * left, or its right edge at the spread's right. */
void scroll_farleft(struct DWindow *window);
void scroll_farright(struct DWindow *window);
/* Page steps: with shift to the first or last page, with control DOWN or
 * UP, else one (or ten) pages on. */
void Rnext_page(struct DWindow *window, uint16_t qualifiers);
void Rprevious_page(struct DWindow *window, uint16_t qualifiers);
void Rnext_page10(struct DWindow *window, uint16_t qualifiers);
void Rprevious_page10(struct DWindow *window, uint16_t qualifiers);
/* With shift the page shown last, else the Go To Page dialog. */
void Rgoto_page(struct DWindow *window, uint16_t qualifiers);
void gotopage_dialog(struct DWindow *window);
/* The dialog that renames a window and sets its output. */
void Rrename_docwindow(struct DWindow *window);
int32_t Rset_rulerwell(struct WinMsg *message);
int32_t Rset_rulerbar(struct WinMsg *message);
int32_t Rmagnify_page(struct WinMsg *message, void *tooldata);
int32_t Reye_dropper(struct WinMsg *message, void *tooldata);
int32_t Rhelp(void);
int32_t Rclose_view(struct DWindow *window);
int32_t execute_scriptkey(struct WinMsg *message);
void refresh_undomenu(void);
void refresh_scriptmenu(void);
void refresh_paragraphstyles(void);
void refresh_characterstyles(void);
void refresh_languagelist(void);
void newta_editpalette(void);
void newta_colorpalette(void);
void refresh_objectstyles(void);
void newobj_colorpalette(void);
void refresh_tagpalette(void);
void refresh_colorpalette(void);
void refresh_maintoolbox(void);
void refresh_layerpalette(void);
void refresh_pagepalette(void);
void refresh_documentpalette(void);
void refresh_editpalette(void);
void refresh_scriptpalette(void);
void set_editpalette(uint16_t page, uint16_t icon, void *callback, void *data);
/* The edit palette's page of one selected object (its kind's; 0 when the
 * kind has none), of several selected objects and of the rotate tool with
 * a selection. */
uintptr_t editpalette_object(struct OBEntry *entry, int32_t dragmode);
void editpalette_MULTIPLEOBJECTS(int32_t dragmode);
void editpalette_ROTATEMODE(int32_t dragmode);
/* The events of those two pages and what their Apply issues, and the
 * top bar's Apply: the fields as commands on the selection. */
int32_t editpalmulti_event(struct WinMsg *message, void *document);
void apply_multi(struct WindowHandle *palette);
int32_t editpalrotate_event(struct WinMsg *message, void *document);
void apply_rotate(struct WindowHandle *palette);
void topbar_apply(struct DWindow *window);
int32_t Rselect_object(struct WinMsg *message, void *tooldata);
int32_t Rreshape_object(struct WinMsg *message, void *tooldata);
int32_t Rcrop_object(struct WinMsg *message, void *tooldata);
int32_t Rrotate_object(struct WinMsg *message, void *tooldata);
int32_t Rkey_object(struct WinMsg *message, void *tooldata);
int32_t Rkey_reshape(struct WinMsg *message, void *tooldata);
int32_t Rkey_crop(struct WinMsg *message, void *tooldata);
int32_t Rkey_rotate(struct WinMsg *message, void *tooldata);
int32_t Rsyskey_object(struct WinMsg *message, void *tooldata);
int32_t Rsyskey_reshape(struct WinMsg *message, void *tooldata);
int32_t Rsyskey_crop(struct WinMsg *message, void *tooldata);
int32_t Rsyskey_rotate(struct WinMsg *message, void *tooldata);
int32_t Rdraw_column(struct WinMsg *message, void *tooldata);
int32_t Rdraw_line(struct WinMsg *message, void *tooldata);
int32_t Rdraw_box(struct WinMsg *message, void *tooldata);
int32_t Rdraw_ellipse(struct WinMsg *message, void *tooldata);
int32_t Rdraw_polygon(struct WinMsg *message, void *tooldata);
int32_t Rdraw_pen(struct WinMsg *message, void *tooldata);
int32_t Rdraw_freehand(struct WinMsg *message, void *tooldata);
int32_t Rdraw_grid(struct WinMsg *message, void *tooldata);
int32_t Rdraw_table(struct WinMsg *message, void *tooldata);
int32_t Rroute_text(struct WinMsg *message, void *tooldata);
int32_t Rselect_text(struct WinMsg *message, void *tooldata);
int32_t Rkey_text(struct WinMsg *message, void *tooldata);
int32_t Rsyskey_text(struct WinMsg *message, void *tooldata);
/* Sends the window's typed characters (every one) into the text and empties
 * its typing buffer; 1. Nothing happens without a window or typed text. */
int32_t VLM_FlushTextBuffer(struct DWindow *window);
int32_t keyevent(struct WinMsg *message);
int32_t syskeyevent(struct WinMsg *message);
int32_t mouseevent(struct WinMsg *message);
int32_t Rdrag_event(struct WinMsg *message);
int32_t VLM_SetMouse(struct DWindow *window, uint16_t pointer, int16_t x, int16_t y);
int32_t Minstall_windowcallback(DWindowPluginDragFunc callback, void *data);
int32_t Mremove_windowcallback(void);
/* Host functions on the document window of a framework window (each 1;
 * nothing for a window that is none): snap a page point to its grid and
 * guides, scroll a page point into view, set its page clip. */
int32_t Msnap_point(struct WindowHandle *window, COORD *point);
int32_t Mon_screen(struct WindowHandle *window, COORD x, COORD y);
int32_t Mset_pageclip(struct WindowHandle *window);
/* The document windows' entries of the host function table (ids 301 to
 * 303, 322 and 323). */
extern const struct ModuleFunction windowmodfunctbl[];
/* The palettes' entries (ids 304 and 324), followed by the paint's. */
extern const struct ModuleFunction palettemodfunctbl[];

/* The palettes hidden and shown again around a proof view, and taken off
 * and back onto the screen. */
void VLM_HidePalette(uint16_t palette);
void VLM_RevealPalette(uint16_t palette);
void palettesOffScreen(void);
void palettesOnScreen(void);

/* The window bar of one window (the scale, the page and the proof switch;
 * nothing for NULL) and of every window of a document. */
void refresh_dwindowbar(struct DWindow *window);
void update_docdwindowbar(struct Document *document);

/* The application's tool bar: made once at start-up, freed at the end;
 * shown, hidden or given a state (each asks for the menu and tool-bar
 * refresh), and rebuilt from the tool-bar items by the refresh. */
void createToolbar(void);
void freeToolbar(void);
void reveal_toolbar(void);
void hide_toolbar(void);
void position_toolbar(uint16_t state);
void refresh_toolbar(void);
void getonscreen_toolbar(void);
void getoffscreen_toolbar(void);
}  // extern "C"

extern "C" {
/* The main toolbox: opened, placed and closed by its preference command
 * (MAINTOOLBOX), hidden around a proof view, its controls dropped while the
 * program is off screen and rebuilt when it comes back. */
void open_maintoolbox(int16_t collapsed, int16_t left, int16_t top);
void position_maintoolbox(int16_t collapsed, int16_t left, int16_t top);
void close_maintoolbox(void);
void hide_maintoolbox(void);
void reveal_maintoolbox(void);
void set_maintoolbox(void);
void getoffscreen_maintoolbox(void);
void getonscreen_maintoolbox(void);
int32_t maintool_event(struct WinMsg *message);
/* The hint of toolbox item `index`: its own for a plug-in's tool, else the
 * tool table's; NULL when there is none. */
const char *gettoolhint(uint16_t index);

/* The edit palette: its page follows the current window's tool and
 * selection (the type page for the text tool). */
void open_editpalette(int16_t collapsed, int16_t left, int16_t top);
void position_editpalette(int16_t collapsed, int16_t left, int16_t top);
void close_editpalette(void);
void hide_editpalette(void);
void reveal_editpalette(void);
void getoffscreen_editpalette(void);
void getonscreen_editpalette(void);
int32_t editpalette_event(struct WinMsg *message);
int32_t editpaltype_event(struct WinMsg *message, void *data);
void set_typeeditpalette(struct WindowHandle *palette);
void update_editpalette_fontlist(void);
/* The pointer position of the drawing tools' page. */
void default_editpaletteupdate(void);
/* Host functions 304 and 324: a plug-in's page in the edit palette. */
struct WindowHandle *Mset_editpalette(struct WindowHandle *page, struct RsrcIcon *icon, void *callback, void *data);
int32_t Mupdate_editpalette(struct WindowHandle *page, struct RsrcIcon *icon);
/* The type page's commands from its fields: all of the page's mode in one
 * command capture, or one kind each; empty or unreadable fields issue
 * nothing. */
void apply_type(struct WindowHandle *palette);
void settypesizewidth(struct WindowHandle *palette);
void settrackamount(struct WindowHandle *palette);
void setleadingamount(struct WindowHandle *palette);
void setkeeplinesamount(struct WindowHandle *palette);
void setindentamount(struct WindowHandle *palette);
void setfirstlineamount(struct WindowHandle *palette);
void setparagraphleading(struct WindowHandle *palette);
/* The type page shows these attributes (NULL: no text at the selection). */
void newta_editpalette_record(const struct TextAttributes *attributes);
/* The script palette: the stored scripts, played, recorded and edited
 * from it; its buttons follow recording and playing. */
void open_scriptpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void position_scriptpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void close_scriptpalette(void);
void hide_scriptpalette(void);
void reveal_scriptpalette(void);
void update_scriptpalette_buttons(void);
int32_t script_event(struct WinMsg *message);
/* The layer palette: the drawings of the current window's page and of its
 * element's pasteboard as a tree of rows, the plain objects between them
 * counted; its rows choose the active layer, open and close drawings and
 * switch their lock and visibility, each a recorded command line but the
 * opening and closing. */
void open_layerpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void position_layerpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void close_layerpalette(void);
void hide_layerpalette(void);
void reveal_layerpalette(void);
int32_t layer_event(struct WinMsg *message);
/* The page palette: the pages of the current window's document or
 * chapter, selected, moved, inserted, deleted, shown and given a master
 * page by the mouse, each change a command line. */
void open_pagepalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void position_pagepalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void close_pagepalette(void);
void hide_pagepalette(void);
void reveal_pagepalette(void);
int32_t pagepalette_event(struct WinMsg *message);
/* The document palette: the current document's master pages and chapters
 * as an indented list; drags and double-clicks issue command lines. */
void open_documentpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void position_documentpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void close_documentpalette(void);
void hide_documentpalette(void);
void reveal_documentpalette(void);
int32_t docpalette_event(struct WinMsg *message);
/* The colour palette: the colour styles of the current window's element,
 * applied to the fill, stroke or both of the selected objects or text. */
void open_colorpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void position_colorpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void close_colorpalette(void);
void hide_colorpalette(void);
void reveal_colorpalette(void);
void getoffscreen_colorpalette(void);
void getonscreen_colorpalette(void);
int32_t color_event(struct WinMsg *message);
/* The style palette: the paragraph, character or object styles of the
 * current window's element, applied, made and edited from it; and the
 * program's style lists the palettes and menus share. The newta_ and
 * newobj_ functions mark the current entries for text attributes or a fill
 * and stroke record (none: no current entry). */
void open_tagpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void position_tagpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
void close_tagpalette(void);
void hide_tagpalette(void);
void reveal_tagpalette(void);
int32_t tag_event(struct WinMsg *message);
void newta_tagpalette(int32_t attributes);
void newobj_tagpalette(int32_t fillstroke);
void newta_paragraphstyles(const struct TextAttributes *attributes);
void newta_characterstyles(const struct TextAttributes *attributes);
void newobj_objectstyles(const struct FillStrokeEdit *record);
void newta_languagelist(const struct TextAttributes *attributes);
/* The welcome navigator: opened and closed by update_navigator, its tips
 * shown from the tip files of the help folder (navigator_tip_set: 1 when a
 * tip of the file at `path` was shown). */
void open_navigator(void);
int32_t navigator_event(struct WinMsg *message);
void navigator_tip(int32_t step);
int32_t navigator_tip_set(void *record, int32_t step, const char *path);
/* The palette windows freed at the end of a run; the preferences still
 * say which were shown and where. */
void VLM_FreePalettes(void);
}  // extern "C"

namespace talvenor::vlm::windows {
// The seven pens of a window given back; all -1 afterwards.
void releaseWindowPens(DWindow *window);
// Ends the drag hook of a window (the current one's, or one that is
// closing).
void EndMouseDragOf(DWindow *window);
// A window that closes during a drag: its hook is told the drag is given
// up, as the user's abort would tell it, then ended.
void AbortMouseDragOf(DWindow *window);
// After a redraw or a scroll: the tool's feedback, its mouse handler and
// the drag hook of the current window, then the rulers.
void drawFeedback(DWindow *window, struct WinMsg *message);
// The handler of the window's mouse mode in the mouse table (or its
// plug-in tool) given the message.
int32_t toolMouseEvent(DWindow *window, struct WinMsg *message);
// The ruler unit of a window, or the program's.
uint16_t rulerUnit(const DWindow *window, bool vertical);
// The document window of a framework window, or NULL.
DWindow *dwindowOf(struct WindowHandle *window);
// A command line of words executed as a script runs it (and recorded while
// recording is on); its result.
int32_t issueCommand(const std::vector<std::string> &words);
// One button or fly-out of the toolbox: its control id, its grid cell and
// the first item it shows. The cells also give every item its control id
// and fly-out index.
struct ToolboxCell {
  uint16_t id;
  bool flyout;
  int32_t x, y;
  uint16_t item;
};
std::vector<ToolboxCell> toolboxCells(uint32_t layout);
// A tip of a tip file's text: the one `step` tips from `current` (wrapping
// round), or with step 0 the one `random` (0 to 32,767) picks. False when
// the file has no "@Count=" with a number, a count of 0, or lacks the node.
struct NavigatorTip {
  std::string text;  // whole UTF-8 characters
  uint32_t index = 0, count = 0;
};
bool navigatorTipText(std::string_view file, uint32_t current, int32_t step, uint32_t random, NavigatorTip &tip);
// The palettes' shared window life: a requester made and placed (NULL when
// it cannot be made), placed again (a width or height of -1 keeps the
// window's), and ended and freed with its place kept in the state given
// (width and height only for the sizeable palettes; `ended` runs between
// the end and the free, for what must leave the window's tree first).
struct WindowHandle *openPaletteWindow(uint16_t requester, int16_t collapsed, int16_t left, int16_t top,
                                       int16_t width = -1, int16_t height = -1);
void placePaletteWindow(struct WindowHandle *palette, int16_t collapsed, int16_t left, int16_t top, int16_t width = -1,
                        int16_t height = -1);
void closePaletteWindow(struct WindowHandle *palette, PaletteState &state, bool sized, void (*ended)() = nullptr);
// Keys, special keys and menu picks typed in a palette go where the current
// document window's go; true when the message was one of them.
bool paletteKeyOrMenu(struct WinMsg *message);
// A palette's tick: the current window's typing flushed and pending
// interface refreshes performed.
void paletteTick();
struct WindowHandle *navigatorWindow();
// What the page and document palettes share in their drawing areas: a
// rectangle of it, drag outlines at the pointer, and the feedback drawn
// inverted over the rows: the marker (filled), the outlines and a
// rectangle (dotted); the marker and the rectangle are in content
// coordinates, moved by (dx, dy).
struct PaletteRect {
  int16_t left = 0, top = 0, right = -1, bottom = -1;
  bool holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
struct PaletteOutline {
  int16_t dx, dy, width, height;
};
struct PaletteOverlay {
  const PaletteRect *marker = nullptr;
  const std::vector<PaletteOutline> *outlines = nullptr;
  int16_t pointerx = 0, pointery = 0;
  const PaletteRect *box = nullptr;
};
void drawOverlay(struct DrawHandle *draw, int16_t dx, int16_t dy, const PaletteOverlay &overlay);
// A box of the header, from the control's corner.
PaletteRect boxIn(const PaletteRect &control, int32_t left, int32_t top, int32_t right, int32_t bottom);
// A quarter inch of the screen below the list's top and above its bottom:
// beyond them a drag scrolls (9 up, unless the delete icon is lit; 10
// down; 0 none).
void scrollBands(int16_t top, int16_t bottom, int16_t &bandtop, int16_t &bandbottom);
int16_t autoScrollStep(int16_t y, int16_t bandtop, int16_t bandbottom, bool lit);
// A drag starts past 2 pixels across or 3 down from the press.
bool pastDragSlop(int32_t dx, int32_t dy);
// The first content row shown after a scroll event of the control (page
// 5 and 6, 16 pixels 9 and 10, the thumb 13), kept within the content;
// false when it stays. The control's scroll values set.
bool scrolled(struct WindowHandle *window, uint16_t control, uintptr_t kind, int16_t &scroll, int16_t visible,
              int16_t total);
void setScrollValues(struct WindowHandle *window, uint16_t control, int16_t scroll, int16_t visible, int16_t total);
// What the page and document palettes keep to draw their drawing area and
// drag in it: the draw handle and font, the control, the list area, the
// delete icon and the drop marker, the drag outlines, the press and the
// last pointer, the auto-scroll bands and step, and the scroll.
struct PaletteArea {
  struct DrawHandle *draw = nullptr;
  void *font = nullptr;
  PaletteRect control, area, deleteicon, marker;
  std::vector<PaletteOutline> outlines;
  int16_t pressx = 0, pressy = 0, currentx = INT16_MIN, currenty = INT16_MIN;
  int16_t bandtop = 0, bandbottom = 0;
  int16_t scroll = 0, visible = 0, total = 0, autoscroll = 0;
  bool dragging = false, lit = false, markershown = false;
};
// The whole control damaged: the next draw cycle draws it from the state.
void damagePaletteArea(const PaletteArea &area);
// The control's rectangle, from its view's size.
void readPaletteControl(struct WindowHandle *window, uint16_t id, PaletteArea &area);
// A drag's feedback begun with these outlines (nothing lit or marked, the
// pointer not yet seen), and ended.
void beginPaletteDrag(PaletteArea &area, std::vector<PaletteOutline> &outlines);
void endPaletteDrag(PaletteArea &area);
// A scroll event of the list control: the area damaged when it moved.
void scrollPaletteArea(struct WindowHandle *window, uint16_t id, PaletteArea &area, uintptr_t kind);
// One icon of a palette's header, and its box.
struct PaletteIcon {
  uint16_t icon;
  const PaletteRect &box;
};
// A palette's draw cycle: the control cleared with the light pen; when the
// palette shows something, the header's icons, the line under the header,
// the rows (`rows`, clipped to the list area, in the palette's font) and
// the drag feedback over them, with a selection rectangle in content
// coordinates when one is given.
void drawPaletteArea(PaletteArea &area, bool shown, std::initializer_list<PaletteIcon> header,
                     const std::function<void()> &rows, const PaletteRect *box = nullptr);
// What a palette does with the mouse in its list.
struct PaletteMouse {
  std::function<void(int16_t x, int16_t y, uint16_t qualifiers)> press, doubleclick;
  std::function<void(int16_t x, int16_t y)> move;
  std::function<void()> release;
};
// The list control's events (2 press, 3 release, 4 move, 5, 6, 9, 10 and 13
// scroll, 17 tick, 20 double-click): the pending auto-scroll step is taken
// on a tick, and the current document window is activated after a release.
void paletteAreaEvent(struct WindowHandle *window, uint16_t id, PaletteArea &area, const struct WinMsg &message,
                      const PaletteMouse &mouse);
// An open palette hidden or shown.
void showPalette(struct WindowHandle *window, bool shown);
// An open palette closed: its window ended with its place kept in `state`,
// what its record owns freed by `release`, and the record deleted.
template <typename Data, typename Release>
void closePalette(struct WindowHandle *&window, Data *&data, PaletteState &state, bool sized, Release release) {
  if (!window) return;
  closePaletteWindow(window, state, sized);
  window = nullptr;
  if (data) release(*data);
  delete data;
  data = nullptr;
}
// The open page palette, or NULL, and the page cells it shows now, in
// page order: where each stands in its drawing area, its icon, whether it
// is selected, its shown number and, for a page whose number changed
// since the palette opened, its number then as "(n)".
struct WindowHandle *pagepaletteWindow();
struct PagePaletteCell {
  uint32_t page = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
  uint16_t icon = 0;
  bool selected = false;
  std::string number, remembered;
};
std::vector<PagePaletteCell> pagepaletteCells();
// The open document palette, or NULL, and the rows it shows now, in
// order: the node, its kind (1 document, 2 chapter, 3 the document's
// first master page, 4 another master page), depth and icon, where the row
// stands in the drawing area, whether it is selected and its text.
struct WindowHandle *documentpaletteWindow();
struct DocumentPaletteRow {
  void *node = nullptr;
  int16_t kind = 0, depth = 0;
  uint16_t icon = 0;
  int16_t x = 0, y = 0;
  bool selected = false;
  std::string text;
};
std::vector<DocumentPaletteRow> documentpaletteRows();
// The open colour palette, or NULL, and its rows shown now: the row's
// index in the list, its top in the drawing area, its name, whether it has
// a swatch (and its pen) and whether it is highlighted.
struct WindowHandle *colorpaletteWindow();
struct ColorPaletteRow {
  int32_t index = 0;
  int16_t y = 0;
  std::string name;
  bool swatch = false;
  uint32_t pen = 0;
  bool highlighted = false;
};
std::vector<ColorPaletteRow> colorpaletteRows();
// The open style palette, or NULL, and the style kind it shows (1
// paragraph, 2 character, 3 object).
struct WindowHandle *tagpaletteWindow();
uint16_t tagpaletteKind();
// The language list of the menus and palettes (NULL until the menus were
// first refreshed), freed at the end of a run.
struct List *languageList();
void freeLanguageList();
struct WindowHandle *scriptpaletteWindow();
// The open layer palette, or NULL; its new-layer button set again for the
// current tool and selection, which change without the palette's rows.
struct WindowHandle *layerpaletteWindow();
void updateNewLayerButton();
// Whether a program started without a display makes palette windows (the
// tests' scenes do; the program itself keeps only their state).
void paletteWindowsWithoutDisplay(bool made);
// Whether palettes and the navigator make windows: with a display, or when
// the above asks for them.
bool paletteWindowsWanted();
// The open toolbox and edit palette, or NULL.
struct WindowHandle *maintoolboxWindow();
struct WindowHandle *editpaletteWindow();
// The page the edit palette shows (0 none) and its icon.
int16_t editpalettePage();
struct RsrcIcon *editpaletteIcon();
// A scale as the window bar shows it ("125.5%").
std::string scaleText(int32_t zoom);
// The wheel zoom's pending scale shown in the window bar's scale field.
void showPendingScale(DWindow *window);
// The scale a user-scale entry asks for: a percentage expression (its
// sign optional), held to the scale range; what does not read is the
// smallest scale.
int32_t userScale(const char *text);
}  // namespace talvenor::vlm::windows

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rtoolbar(void);
void Rmain_toolbox(void);
void Redit_palette(void);
void Rcolor_palette(void);
void Rtag_palette(void);
void Rscript_palette(void);
void Rpage_palette(void);
void Rdocument_palette(void);
void Rsave_snapshot(void);
void Rhelp_index(void);
void Rhelp_tutorials(void);
void Rhelp_scripting(void);
void Rhelp_ontheweb(void);
void Rhelp_quickref(void);
void Rhelp_howtouse(void);
void Ractual_size(void);
void Rfull_page(void);
void Rfull_pasteboard(void);
void Rfull_pagewidth(void);
void Rfull_pageheight(void);
void Rfull_pasteboardwidth(void);
void Rfull_pasteboardheight(void);
/* The per-window view switches; nothing binds them. */
void Rshow_pictures(void);
void Rshow_drawings(void);
void Rshow_column_outlines(void);
void Rshow_text_links(void);
void Rshow_invisibles(void);
void Rshow_wireframe(void);
void Rtwentyfive(void);
void Rfifty(void);
void Rseventyfive(void);
void Ronehundredfifty(void);
void Rtwohundered(void);
void Rfourhundered(void);
void Ruser_scale(void);
void Rlastused_scale(void);
void Rviewwireframe_toggle(void);
void Rbookmarks(void);
void Rviewpictures_toggle(void);
void Rviewdrawings_toggle(void);
void Rviewoutline_toggle(void);
void Rviewtextlinks_toggle(void);
void Rviewinvisibles_toggle(void);
void Rlayer_palette(void);
void hide_windowmenu(uint16_t id, uint16_t qualifiers);
void reveal_windowmenu(uint16_t id, uint16_t qualifiers);
void Rview_quickicon(void);
void Rproofmode_toggle(void);
void Rnew_view(void);
void Rhide_current(void);
void Rhide_others(void);
void Rhide_all(void);
void Rreveal_all(void);
}  // extern "C"

#endif
