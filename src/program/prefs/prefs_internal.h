/* prefs/prefs_internal.h: the pages of the preferences dialog. The dialog
 * never writes a preference itself: every page edits working copies of
 * the values it shows and, when the dialog is accepted, issues the
 * preference command lines that set them. */
#ifndef VELLUMET_PREFS_INTERNAL_H
#define VELLUMET_PREFS_INTERNAL_H

#include <stdint.h>

struct TagItem;
struct WindowHandle;

/* What the dialog asks of a page (the first argument of its event
 * function). */
enum PrefPageEvent : uint32_t {
  PREFPAGE_FREE = 0,     /* free the page and all it owns; 1 */
  PREFPAGE_INSTALL = 1,  /* working copies into the controls, attach; 1 */
  PREFPAGE_REMOVE = 2,   /* controls back into the working copies, detach; 1 */
  PREFPAGE_ACCEPT = 3,   /* issue the page's command lines; 1, or 0 without the tag */
  PREFPAGE_CALLBACK = 4, /* react to a message of the dialog; 0 */
};

/* The tag of the accept and callback events: for accept its data is the
 * save flag (nonzero: every line ends with "SAVE"), for callback the
 * window message (struct WinMsg *). */
#define PREFPAGE_TAG 0x80000001u

/* The control of the dialog that hosts the shown page's sub-requester. */
#define PREFPAGE_HOST 100

extern "C" {

struct PreferencePage;
typedef int32_t (*PrefPageEventFunc)(uint32_t event, struct PreferencePage *page, const struct TagItem *tags);

/* The head every page record starts with; the page's own working copies
 * follow it in the page's own record. */
struct PreferencePage {
  const char *title;                 /* the page's name in the chooser */
  PrefPageEventFunc event;           /* the page's dispatcher */
  struct WindowHandle *parent;       /* the dialog's requester */
  struct WindowHandle *subrequester; /* the page's own controls */
};

/* The ten pages, in the dialog's order. Each makes a page record with
 * its working copies read from the current preferences (parent: the
 * dialog's requester), or answers NULL; the dialog leaves out a page it
 * could not make. */
struct PreferencePage *create_general_prefs(struct WindowHandle *parent);
struct PreferencePage *create_typographic_prefs(struct WindowHandle *parent);
struct PreferencePage *create_measurement_prefs(struct WindowHandle *parent);
struct PreferencePage *create_drawing_prefs(struct WindowHandle *parent);
struct PreferencePage *create_view_prefs(struct WindowHandle *parent);
struct PreferencePage *create_files_prefs(struct WindowHandle *parent);
struct PreferencePage *create_paths_prefs(struct WindowHandle *parent);
struct PreferencePage *create_editors_prefs(struct WindowHandle *parent);
struct PreferencePage *create_toolbox_prefs(struct WindowHandle *parent);
struct PreferencePage *create_toolbar_prefs(struct WindowHandle *parent);
}

extern "C" {

/* The double-click table of SETDOUBLECLICK: a keyword and the id of the
 * menu item it runs, ended by a row without a name. The drawing page's
 * pop-up lists the rows in this order. */
struct DoubleClickRow {
  const char *name;
  uint16_t id;
};
extern const struct DoubleClickRow _doubleclick_func[];
}
/* The keywords of the tool bar's display modes in TOOLBAR (0 icon and
 * text, 1 icon only, 2 text only), and of MAINTOOLBOX's orientations (bits
 * 0 to 3 of the toolbox layout) and icon sizes (bits 4 to 7). */
extern "C" const char *const _ToolbarDisplayArray[3];
namespace talvenor::vlm {
extern const char *const kOrientations[4];
extern const char *const kIconSizes[4];
/* The fixed zooms of the view defaults' modes 7 to 12, in tenths of a
 * percent; the fits of modes 1 to 6 are the windows' kFitWords. */
extern const uint16_t kFixedZooms[6];
}  // namespace talvenor::vlm

#endif
