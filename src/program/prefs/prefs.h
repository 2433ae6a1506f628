/* prefs/prefs.h: the program preferences. Every preference is a command
 * line: applied at once, kept in the settings under its command word, read
 * back at start-up. The values live in the global record (gd). */
#ifndef VELLUMET_PREFS_H
#define VELLUMET_PREFS_H

#include <stdint.h>

struct WinMsg;

extern "C" {

/* The program preferences: defaults, then what the settings hold. */
int32_t VLM_InitProgramPrefs(void);
void VLM_ExitProgramPrefs(void);

/* Bits of gd->prefflags. */
#define PREF_REVISIONTRACKING 0x1u
#define PREF_JOBNUMBERING 0x2u
#define PREF_AUTOSAVE 0x4u
#define PREF_AUTOBACKUP 0x8u

/* Bits of gd->smartflags: what typing turns into its typographic form. */
#define SMART_DASHES 0x1u
#define SMART_BULLETS 0x2u
#define SMART_DOUBLEQUOTES 0x4u
#define SMART_SINGLEQUOTES 0x8u

/* Bits of gd->newwindowmodes that the view defaults set. */
#define WINMODE_RULER 0x1u
#define WINMODE_GRID 0x100u
#define WINMODE_SNAPTOGRID 0x200u
#define WINMODE_GUIDES 0x1000u
#define WINMODE_SNAPTOGUIDES 0x2000u

/* The ruler, grid and guide switches of the current document window become
 * those of new windows (nothing without a current window). */
void save_setviewdefaults(void);

/* Bits of gd->viewflags. */
#define VIEW_PICTURES 0x4u
#define VIEW_DRAWINGS 0x8u
#define VIEW_OUTLINE 0x10u
#define VIEW_TEXTLINKS 0x20u
#define VIEW_INVISIBLES 0x40u
#define VIEW_GRIDINFRONT 0x400u
#define VIEW_GUIDESINFRONT 0x4000u
#define VIEW_WIREFRAME 0x8000u

/* The keywords of the measurement units, by unit number (UNIT_). */
#define UNIT_COUNT 12
extern const char *const _measurementtypes[UNIT_COUNT];

/* Zoom modes of new windows (gd->viewscalemode). */
#define SCALEMODE_FULLPAGE 1
#define SCALEMODE_FREE 13

/* Stores a preference command line (argv[0] the command word) in the
 * settings; with a last word "SAVE" (dropped) the settings file is
 * rewritten too, at once or at the end of an open capture. 1, or 0 with
 * error 3 when the file could not be read or written (the value stays
 * applied and kept for this run). */
int32_t VLM_SavePref(int32_t argc, char **argv);

/* Re-reads a settings file (NULL: the program's own) and applies every
 * preference again. */
int32_t open_settings(const char *path);

/* Reads the window lines and opens the palettes; the end of start-up. */
int32_t get_paletteprefs(void);

/* Writes the lines rebuilt at shut-down into the settings file. */
int32_t VLM_SavePersistantPrefs(void);

/* Script commands of the preferences. */
int32_t begin_prefcapture(int32_t argc, char **argv);
int32_t end_prefcapture(int32_t argc, char **argv);
int32_t load_settings(int32_t argc, char **argv);
int32_t save_settings(int32_t argc, char **argv);
int32_t set_cursorflash(int32_t argc, char **argv);
int32_t set_undolevels(int32_t argc, char **argv);
int32_t set_jobnumbering(int32_t argc, char **argv);
int32_t set_backup(int32_t argc, char **argv);
int32_t set_revisiontracking(int32_t argc, char **argv);
int32_t use_systemprinting(int32_t argc, char **argv);
int32_t use_topbarinterface(int32_t argc, char **argv);
int32_t show_ctrlkbe(int32_t argc, char **argv);
int32_t auto_rememberwindowposition(int32_t argc, char **argv);
int32_t file_filter(int32_t argc, char **argv);
int32_t use_fileextensions(int32_t argc, char **argv);
int32_t set_smart(int32_t argc, char **argv);
int32_t character_set(int32_t argc, char **argv);
int32_t python_library(int32_t argc, char **argv);
int32_t recent_files(int32_t argc, char **argv);
int32_t set_viewdefaults(int32_t argc, char **argv);
int32_t set_measurements(int32_t argc, char **argv);
int32_t get_measurements(int32_t argc, char **argv);
int32_t set_liveupdate(int32_t argc, char **argv);
int32_t set_doubleclick(int32_t argc, char **argv);
int32_t set_nudgedefaults(int32_t argc, char **argv);
int32_t set_rotatedefaults(int32_t argc, char **argv);
int32_t set_duplicatedefaults(int32_t argc, char **argv);
int32_t set_movedefaults(int32_t argc, char **argv);
int32_t set_aligndefaults(int32_t argc, char **argv);
int32_t set_pasteincenter(int32_t argc, char **argv);
int32_t get_pasteincenter(int32_t argc, char **argv);
int32_t select_onpaste(int32_t argc, char **argv);
int32_t get_selectonpaste(int32_t argc, char **argv);
int32_t set_autocolumns(int32_t argc, char **argv);
int32_t get_autocolumns(int32_t argc, char **argv);
int32_t set_leaveexternaldefaults(int32_t argc, char **argv);
int32_t get_leaveexternaldefaults(int32_t argc, char **argv);
int32_t set_magnifyincrement(int32_t argc, char **argv);
int32_t set_boxdefaults(int32_t argc, char **argv);
int32_t set_columndefaults(int32_t argc, char **argv);
int32_t set_griddefaults(int32_t argc, char **argv);
int32_t set_arcdefaults(int32_t argc, char **argv);
int32_t set_polygondefaults(int32_t argc, char **argv);
int32_t set_folder(int32_t argc, char **argv);
int32_t get_folder(int32_t argc, char **argv);
int32_t use_scratch(int32_t argc, char **argv);
int32_t get_usescratch(int32_t argc, char **argv);
int32_t toolbar(int32_t argc, char **argv);
int32_t set_toolbar(int32_t argc, char **argv);
int32_t main_toolbox(int32_t argc, char **argv);
int32_t palette_command(int32_t argc, char **argv);
int32_t set_windowdefaults(int32_t argc, char **argv);
int32_t set_navigatordefaults(int32_t argc, char **argv);
int32_t load_printprefs(int32_t argc, char **argv);
int32_t save_printprefs(int32_t argc, char **argv);
int32_t load_fontprefs(int32_t argc, char **argv);
int32_t save_fontprefs(int32_t argc, char **argv);
int32_t load_snapshot(int32_t argc, char **argv);
int32_t save_snapshot(int32_t argc, char **argv);

/* Menu items (menupick) that lead into other owners' setup requesters, and
 * the two without a menu item of their own: the settings stored and the
 * technical help page shown. The palette switches and the Help menu's
 * pages are declared with the windows' menu items. */
void Rprint_prefs(void);
void Rfont_prefs(void);
void Rset_screen_mode(void);
void Rsave_settings(void);
void Rtechhelp(void);

/* The preferences dialog (menu item and navigator button): every page's
 * lines issued on Save or Use, none on Cancel. Its requester callback;
 * -1 ends the dialog. Loading a settings file and saving the settings
 * under a new name, each through the file requester. */
void Rpreferences(void);
int32_t preference_callback(struct WinMsg *message);
void Rload_settings(void);
void Rsave_settings_as(void);
}  // extern "C"

#endif
