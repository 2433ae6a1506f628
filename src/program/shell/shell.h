/* shell/shell.h: the application shell: start-up and shut-down, the
 * application callback, the menus and the tool bar's tables, the About and
 * start-up boxes, the host function table, the script-command table and the
 * stored scripts. */
#ifndef VELLUMET_SHELL_H
#define VELLUMET_SHELL_H

#include <stdint.h>

#include "TalvenorApp.h"
#include "common/global.h"

extern "C" {

/* Requesters and menus of the resource file: the start-up box, the list of
 * plug-ins whose names are taken twice, the menu bar, and the context menus
 * of text and of objects. */
#define REQ_STARTUP 1011
#define REQ_DUPLICATES 3138
/* The requesters of the script dialog commands: the message beside a
 * point or region pick (10 the message, 1 gives up), a text (10 the text,
 * 1 and 2 the buttons) and a choice (10 the message, 1 to 3 the buttons). */
#define REQ_PICKMESSAGE 3051
#define REQ_GETSTRING 3093
#define REQ_GETCHOICE 3094
/* The requester a script builds control by control: 10 to 18 buttons that
 * close it, 20 to 28 check boxes, 30 to 38 text fields, 40 to 53 pop-ups,
 * 60 to 63 sliders, 70 to 73 lists, 80 to 83 text areas, 90 to 98 texts. */
#define REQ_SCRIPTBUILT 101
/* The script editor: 10 the name, 11 the lines, 12 and 13 the menu and key
 * switches, 14 and 15 the qualifier and key pop-ups. */
#define REQ_SCRIPTEDITOR 1090
#define MENUBAR_MAIN 2000
#define MENU_TEXTCONTEXT 100
#define MENU_OBJECTCONTEXT 101

/* Version texts of the program. */
extern const char rev_version[64];
extern const char rev_date[64];
extern const char rev_scriptstring[256];
extern const char rev_userstring[256];

/* The application tag list of start-up. */
extern const struct TagItem apptags[];

/* Start-up after the framework started (nonzero: the program may run) and
 * shut-down before the framework ends; shut-down is safe after a failed or
 * partial start-up. */
int32_t VLMInit(void);
void VLMExit(void);

/* The application callback: what the event loop hands the program that no
 * window takes (files to open, the timer, menus, the tool bar, quitting,
 * screen changes). */
int32_t AppCallback(struct AppMsg *message);

/* The context menus of text and of objects, made once; freed at shut-down.
 * refresh_menu brings the menu bar's checks, greying and run-time lists up
 * to date. */
int32_t VLM_InitMenus(void);
void VLM_ExitMenus(void);
void refresh_menu(void);

/* The menu pick (an item id and the qualifier bits) and the tool bar's
 * messages, which the application callback hands on. _menu_func names each
 * menu item's handler (ended by id 0); _viewmodemenu the scale items in the
 * order of the window bar's scale pop-up; _toolbarscript the icons a
 * stored script on the tool bar may carry (ended by a NULL name);
 * _defaulttoolbaritems the tool bar of a first run. */
struct MenuFunc {
  uint16_t id;
  void (*function)(void);
};
struct ToolbarScriptRow {
  uint32_t icon;
  const char *name;
};
struct ToolbarMenuRow;
struct ToolbarToolRow;
extern const struct MenuFunc _menu_func[];
extern const uint16_t _viewmodemenu[12];
extern const struct ToolbarScriptRow _toolbarscript[];
extern const struct ToolbarItem _defaulttoolbaritems[25];
int32_t menupick(uint16_t id, uint16_t qualifiers);
void toolbar_event(struct WinMsg *message);

/* The menu state: the whole of it (refresh_menu, above), the Undo and Redo
 * items alone, and one item wherever it shows (menu bar, both context
 * menus, its tool-bar button). */
void DisableMenuIconItems(int32_t bar, int32_t menu, int32_t item, int32_t disabled);
void DisableIconItems(int32_t bar, int32_t menu, int32_t item, int32_t disabled);
void DisableSubIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t disabled);
void DisableSIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t disabled);
void CheckMenuIconItems(int32_t bar, int32_t menu, int32_t item, int32_t checked);
void CheckSubIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t checked);
void ShowHideMenuIconItems(int32_t bar, int32_t menu, int32_t item, int32_t shown, uint16_t what);
void ShowHideSubIconItems(int32_t bar, int32_t menu, int32_t item, int32_t sub, int32_t shown, uint16_t what);
void SetToolbarDisabled(uint32_t item, int32_t disabled);
void SetToolbarSelect(uint32_t item, int32_t selected);

/* The Scripts menu: a stored script picked from it (shift edits it), one
 * run by its function key, the menu rebuilt from the scripts, and the
 * three items of the menu (run an outside script, start and stop
 * recording). VLM_FindScript finds a script by name without case. */
void execute_scriptmenu(uint16_t id, uint16_t qualifiers);
void Rexecute_arexx(void);
void Rstart_learning(void);
void Rstop_learning(void);
struct ScriptRecord *VLM_FindScript(const struct VStr *name);
int32_t VLM_ExecuteScript(struct ScriptRecord *script);
/* Empties the list and fills it with one node per stored script, named by
 * the script's name in the native character set, its user data the script,
 * sorted by name. */
void update_scripttextlist(struct List *list);

/* Recording: the commands that start and stop it (StopRecording answers
 * the lines recorded), neighbouring typed INSERT lines merged into one, and
 * the commands that play an outside script (RX, Play, Execute). The script
 * editor edits a script in place (1 on OK); newScript makes a script of
 * the program's new-script name with a body, not yet listed. */
int32_t Sstart_recording(int32_t count, char **words);
int32_t Sstop_recording(int32_t count, char **words);
int32_t mergemacrofunc(struct List *kept, struct List *next);
int32_t execute_arexx(int32_t count, char **words);
int32_t edit_script(struct ScriptRecord *script);
/* A new empty script edited and, on OK, listed (1); a listed script
 * unlinked and freed; a script's body saved through a save dialog as an
 * outside script (1 when saved). */
int32_t new_script(void);
void delete_script(struct ScriptRecord *script);
int32_t export_script(struct ScriptRecord *script);

/* The About box (Rabout_vellumet) and the start-up box, both requester
 * REQ_STARTUP: the state about_init attaches as the requester's user data
 * (with credit lines: the About box's, shown after a pause), the tick and
 * the rotating credit text (events: the pending requester events are
 * dispatched after it), the picture drawn into the box, the state freed.
 * rle_decompress unpacks PackBits until at least `count` bytes are used
 * (their number is the result); the destination holds the whole output. */
struct AboutState {
  uint32_t pens[8];    /* the colours of the picture's indices */
  uint16_t delaycount; /* 0: no credit lines; else counts ticks up to their start */
  int16_t ticksleft;   /* of the credit line shown */
  int16_t cyclesleft;  /* passes that leave the last line out */
  uint32_t nextline;
  struct List *credits; /* lines named by their text, user data the ticks they stay */
  uint16_t crediton;    /* the credit texts exist */
  uint16_t creditindex; /* the next of the ten credit texts */
  uint32_t lastchange;  /* packed time of day of the last credit-text change */
};
void Rabout_vellumet(void);
int32_t about_init(struct WindowHandle *requester, int16_t credits);
int32_t about_callback(struct WinMsg *message);
void about_tick(struct WindowHandle *requester);
void about_display(struct WindowHandle *requester);
void update_aboutcredit(struct WindowHandle *requester, int16_t events);
void about_cleanup(struct WindowHandle *requester);
int32_t addmodulelist(struct List *credits, struct List *modules, uint32_t subtypes, const char *suffix);
uint32_t rle_decompress(uint8_t *destination, const uint8_t *bytes, uint16_t count);

/* The host function table handed to plug-ins, ended by id 0, and the
 * release of what plug-ins installed through it. */
extern const struct ModuleFunction modfunctbl[];
void VLM_FreeInstalledItems(void);

/* The name of the first item installed with the type (VLMINSTALL_Kind),
 * when it was installed with the kind (VLMINSTALL_SubKind), and the display
 * name of the extension of that name; NULL else. */
const char *VLM_FindInstalledName(uint32_t type, uint16_t kind);
const char *VLM_FindInstalledGUIName(uint32_t type, uint16_t kind);

/* The program's script-command table, ended by a NULL name; the framework
 * sorts it in place when it is handed over. */
extern struct MacroCommand _script_func[];

/* The stored scripts: read at start-up from the stored-scripts file,
 * freed at shut-down; merge_scripts appends a file's scripts (those read
 * before a fault stay), load_scripts replaces the list only when the whole
 * file reads. */
#define REFRESH_SCRIPTPALETTE 0x100u
#define REFRESH_SCRIPTMENU 0x2000000u
int32_t VLM_InitScripts(void);
int32_t VLM_ExitScripts(void);
int32_t merge_scripts(const char *path);
int32_t load_scripts(const char *path);
int32_t save_scripts(const char *path);

/* Script commands of the program itself. */
int32_t Cget_version(int32_t count, char **words);
int32_t beep(int32_t count, char **words);

/* Script commands that talk to the user: dialogs, points and regions picked
 * on the page of the current window, the busy requester (held by scripts
 * as a number), locking the interface and commands of extension plug-ins.
 * Rget_coord and Rget_region are the window's drag hooks while a point or
 * a region is picked. VLM_ExitScriptDialogs frees the busy requesters
 * scripts left and unlocks the interface. */
int32_t lock_interface(int32_t count, char **words);
int32_t extension(int32_t count, char **words);
int32_t get_file(int32_t count, char **words);
int32_t get_filepath(int32_t count, char **words);
int32_t get_string(int32_t count, char **words);
int32_t get_choice(int32_t count, char **words);
int32_t get_coord(int32_t count, char **words);
int32_t get_region(int32_t count, char **words);
int32_t open_busyrequester(int32_t count, char **words);
int32_t set_busyrequester(int32_t count, char **words);
int32_t get_busyrequester(int32_t count, char **words);
int32_t close_busyrequester(int32_t count, char **words);
int32_t Rget_coord(struct DWindow *window, struct WinMsg *message, void *data);
int32_t Rget_region(struct DWindow *window, struct WinMsg *message, void *data);
/* Requesters a script builds control by control, and the lists their
 * pop-ups and lists show; both held by scripts as numbers that are looked
 * up. No command of the script-command table reaches them. */
int32_t alloc_arexxrequester(int32_t count, char **words);
int32_t add_arexxgadget(int32_t count, char **words);
int32_t set_arexxgadget(int32_t count, char **words);
int32_t get_arexxgadget(int32_t count, char **words);
int32_t do_arexxrequester(int32_t count, char **words);
int32_t free_arexxrequester(int32_t count, char **words);
int32_t alloc_arexxlist(int32_t count, char **words);
int32_t add_arexxlist(int32_t count, char **words);
int32_t free_arexxlist(int32_t count, char **words);
void VLM_ExitScriptDialogs(void);
}  // extern "C"

namespace talvenor::vlm {
// The busy requester a script's number names; NULL for a number that names
// none.
void *busyRequester(int32_t handle);
// The owner of a menu item id that menus make while the program runs (the
// Scripts, Window, recent-files, style and language lists), NULL for none.
using MenuOwner = void (*)(uint16_t id, uint16_t qualifiers);
MenuOwner menuOwner(uint16_t id);
// The tool-bar item a button's control id stands for: the items but the
// separators, numbered from 100; NULL for none.
const struct ToolbarItem *toolbarButton(uint32_t control);
// The row of the menu-command or tool table that names a tool-bar item's
// id, NULL for none; the icon of a stored-script slot, 0 past the table.
const struct ToolbarMenuRow *toolbarMenuRow(uint16_t id);
const struct ToolbarToolRow *toolbarToolRow(uint16_t mode);
uint16_t toolbarScriptIcon(uint16_t slot);
// A stored script named by the program's new-script name (made unique among
// the scripts) whose body is `text`; not in the list. NULL when memory
// runs out.
struct ScriptRecord *newScript(const char *text);
// A text of a loaded module's information (MODINFO_ tags), NULL when it
// has none or an empty one.
const char *moduleInfoText(void *module, uint32_t tag);
// The About picture scaled to width x height: its colour indices, row by
// row, into `indices` (room for width x height bytes).
void scaleAboutPicture(int32_t width, int32_t height, uint8_t *indices);
}  // namespace talvenor::vlm

extern "C" {

/* The text-attribute commands whose stored lines make the default text
 * attributes, ended by a NULL name. */
extern struct MacroCommand _default_ta_func[];

/* The menu commands and tools a tool bar may hold (rows end with a NULL
 * keyword); keywords are compared without case. */
struct ToolbarMenuRow {
  uint16_t id;
  uint16_t icon;
  uint16_t kind; /* 1: a toggle */
  uint16_t string;
  const char *keyword;
};
struct ToolbarToolRow {
  uint16_t toolmode;
  uint16_t icon;
  uint16_t string;
  const char *keyword;
};
extern const struct ToolbarMenuRow _toolbarmenu[];
extern const struct ToolbarToolRow _toolbartool[];

/* The delete and backspace keys of object kinds. */
void Rdelete_object(void);

/* The arrow-key steps of the selection: rotate by the rotate step or the
 * alternate step; nudge and tap it, its frames, its contents or its
 * selected points. */
void Rrotate_cw(void);
void Rrotate_ccw(void);
void Rrotate_tap_cw(void);
void Rrotate_tap_ccw(void);
void Rnudge_up(void);
void Rnudge_down(void);
void Rnudge_left(void);
void Rnudge_right(void);
void Rtap_up(void);
void Rtap_down(void);
void Rtap_left(void);
void Rtap_right(void);
void Rnudgeframe_up(void);
void Rnudgeframe_down(void);
void Rnudgeframe_left(void);
void Rnudgeframe_right(void);
void Rtapframe_up(void);
void Rtapframe_down(void);
void Rtapframe_left(void);
void Rtapframe_right(void);
void Rnudgecontent_up(void);
void Rnudgecontent_down(void);
void Rnudgecontent_left(void);
void Rnudgecontent_right(void);
void Rtapcontent_up(void);
void Rtapcontent_down(void);
void Rtapcontent_left(void);
void Rtapcontent_right(void);
void Rnudgepoint_up(void);
void Rnudgepoint_down(void);
void Rnudgepoint_left(void);
void Rnudgepoint_right(void);
void Rtappoint_up(void);
void Rtappoint_down(void);
void Rtappoint_left(void);
void Rtappoint_right(void);

/* The mask settings of the current window's selection, for the mask
 * dialog (the caller frees it with TV_MFree); NULL without a window, with
 * nothing selected or without memory. */
struct MaskEdit *VLM_GetMaskEdit(void);
}  // extern "C"

#endif
