/* TalvenorApp_testing.h: seams through which tests answer what a user
 * would, and steps of the framework that its start-up, event loop and
 * windows take on their own, exported so that tests can take them one at a
 * time. Not for programs or plug-ins. The framework's own files include it
 * where they use these steps. */
#ifndef TALVENOR_APP_TESTING_H
#define TALVENOR_APP_TESTING_H

#include "TalvenorApp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers every alert in place of the user: the function gets the alert's
 * type, its formatted message and its button text and answers the button
 * chosen (1 the default, 0 the cancel button, 2 and on the others). NULL
 * gives the alerts back to the host's dialogs. */
typedef int32_t (*TV_TestAlertFunc)(int32_t type, const char *message, const char *buttons, void *data);
TVTESTAPI void TV_TestSetAlertAnswer(TV_TestAlertFunc answer, void *data);

/* Called by TV_DoRequester once the requester is open and before its modal
 * loop runs, so that a test can act on the requesters the framework builds
 * and runs itself (queue a click, fill a field). NULL ends it. */
typedef void (*TV_TestRequesterFunc)(struct WindowHandle *requester, void *data);
TVTESTAPI void TV_TestSetRequesterHook(TV_TestRequesterFunc hook, void *data);

/* The record TV_AppInitA starts from: lists made, defaults set, folders
 * found, nothing else started. NULL when memory runs out. The caller frees
 * it with freeapprecord, which takes NULL, releases whatever the record
 * still holds (a module-instance record only its own share) and frees it. */
TVTESTAPI apphandle createapprecord(void);
TVTESTAPI void freeapprecord(apphandle app);

/* The drawn pointer images of the record: made at start-up, released at
 * clean-up. A NULL record does nothing. */
TVTESTAPI void init_pointers(apphandle app);
TVTESTAPI void cleanup_pointers(apphandle app);

/* The start-up reading of the command line: the settings file, then the
 * arguments and files to open in command-line order, then the framework's
 * and the application's defaults (list ended by a NULL key) for whatever
 * is still missing. */
TVTESTAPI void handleappargs(apphandle app, int32_t argc, char **argv, const struct AppArgDefault *defaults);

/* Delivers the posted messages while the event loop runs; 1 when one of
 * them ended the loop, 0 otherwise (also for NULL or a loop not running). */
TVTESTAPI int32_t sendpostedmsg(apphandle app);

/* Delivers a message to the window's callback at once; the callback's
 * answer, or 0 when the window is NULL, busy or waiting (refreshes reach a
 * waiting window). */
TVTESTAPI int32_t sendwinmsg(struct WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data, uint16_t value);

/* Fills a drawing state for the window's draw cycles: no mode and no pen
 * applied yet. NULL does nothing. */
TVTESTAPI void init_drawhandle(struct DrawHandle *draw, apphandle app, struct WindowHandle *window, void *ownercontrol);

/* Views made by CreateLayoutWidget and CreateDrawingWidget. DisposeWidget
 * ends one (NULL or an unknown view does nothing). The data calls answer a
 * VIEWSTATUS_ code: PARAMETER for a view that is not a drawing view (or a
 * write of NULL data), SIZEMISMATCH when `size` is not the field's,
 * NOTSUPPORTED for another tag. A read stores the field's size in `actual`
 * when not NULL; with NULL data it reads only that. */
TVTESTAPI void DisposeWidget(void *view);
TVTESTAPI int32_t setdrawingviewdata(void *view, uint32_t tag, uint32_t size, const void *data);
TVTESTAPI int32_t getdrawingviewdata(void *view, uint32_t tag, uint32_t size, void *data, uint32_t *actual);

/* The data of a list-view widget's container (CreateListviewWidget), by the
 * VIEWDATA_ tags of TalvenorApp_screen.h, with the same answers; setting
 * the list, the current row or the selection redraws and scrolls as the
 * user would see it, and DisposeWidget ends the widget. A selection array
 * is read up to its -1 and never past as many entries as the list has
 * rows; rows outside the list count as none. */
TVTESTAPI int32_t setlistviewdata(void *view, uint32_t tag, uint32_t size, const void *data);
TVTESTAPI int32_t getlistviewdata(void *view, uint32_t tag, uint32_t size, void *data, uint32_t *actual);

/* The Python libraries InitScripting tries when PYTHONLIBRARY names none: a
 * NULL-ended list of library names ({NULL} tries none), or NULL for the
 * built-in list. */
TVTESTAPI void TV_TestUsePythonLibraries(const char *const *names);

/* The object a running script's number names, of any kind; NULL for a
 * number that names none. */
TVTESTAPI void *TV_TestScriptObject(apphandle app, int32_t number);

/* The positions a script's SELECTIONARRAY text selects, at most `size` of
 * them into `out`; answers how many there are. */
TVTESTAPI int32_t TV_TestSelectionOf(const char *text, int32_t *out, int32_t size);

#ifdef __cplusplus
}

#include <string>
#include <string_view>
#include <vector>

#include "host.h"

namespace talvenor::app::win {

/* The toolkit's own share of the host events: the draw cycles of its
 * drawing views, presses in them and the tracking of a held button (moves,
 * qualifier changes and a tick every 0.14 seconds until the release), and
 * their keyboard focus. The host-event dispatcher asks this first; true
 * means the event was the toolkit's and `answer` is the answer for the
 * host. */
TVTESTAPI bool HandleViewEvent(talvenor::host::Event &event, int32_t &answer);

/* The free area beside the windows docked at the edges of the available
 * area of the window's display, as placement code -3 sees it; edges
 * inclusive. The tests read it whole: no placement rule uses its top edge. */
TVTESTAPI talvenor::host::Bounds FreeArea(const WindowHandle *window);

}  // namespace talvenor::app::win

namespace talvenor::app::controls {

/* The events of the host's controls (clicks, steps, changes, panels' draws)
 * and of the menu rows the framework draws for them. The host-event
 * dispatcher asks this after HandleViewEvent; true means the event was a
 * control's and `answer` is the answer for the host. */
TVTESTAPI bool HandleControlEvent(talvenor::host::Event &event, int32_t &answer);

}  // namespace talvenor::app::controls

struct ToolBarRecord;
struct ToolBarItem;

namespace talvenor::app {

/* One button of an alert: its label and the answer it gives (1 the
 * default button, 0 the cancel button, 2, 3, ... the others in order). */
struct AlertLabel {
  std::string text;
  int32_t answer = 0;
};

/* The buttons of an alert's button text: "|" separates labels (and "," in
 * quoted labels), a leading "^" marks the default and "~" the cancel button,
 * a backslash makes the next character ordinary. */
TVTESTAPI std::vector<AlertLabel> alertLabels(std::string_view buttons);

/* The name a save dialog starts with, from the caller's start name and
 * extension (1 to 4 characters, else none); `untitled` names a new file.
 * `added` tells whether the extension was added to the name. */
TVTESTAPI std::string saveName(std::string_view start, std::string_view extension, std::string_view untitled,
                               bool &added);

/* The identifier by which the host knows a tool-bar item. */
TVTESTAPI void toolItemIdentifier(const ToolBarRecord *toolbar, const ToolBarItem *item, char *buffer);

}  // namespace talvenor::app
#endif

#endif
