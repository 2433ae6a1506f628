// Framework start-up and clean-up: the application record, module-instance
// records, and the order in which the framework's services come up and go.
#include <algorithm>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"
#include "event_internal.h"
#include "host.h"
#include "mod_internal.h"
#include "modstream.h"
#include "tagargs.h"

namespace event = talvenor::app::event;
namespace mod = talvenor::app::mod;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// This host offers every service that the newest system code stands for:
// the dynamic loader, the clipboard and the display's physical size.
constexpr uint32_t kHostSystemCode = 1011;

// The font the framework draws its own texts in (rulers, for one).
constexpr char kDefaultFont[] = "Helvetica";
constexpr int32_t kDefaultFontSize = 10;

// A number word of an argument; values outside 0 to 65535 are clamped.
uint16_t wordNumber(const char *word) { return static_cast<uint16_t>(std::clamp(OS_AtoI(word), 0, 0xFFFF)); }

// A program that gives no name still gets the name a NULL name stands for:
// settings files are named after it.
void nameApplication(apphandle app) {
  if (!OS_GetNodeAttr(app, NODEATTR_Name)) TV_SetAppAttr(app, APPATTR_Name, nullptr, TAG_END);
}

const AppArgDefault *argumentDefaults(const TagItem *tags) {
  return tagPointer<const AppArgDefault>(tags, APPATTR_ArgDefaults);
}

// The menu bar could not be built before the resources were open.
void applyMenuBarAgain(apphandle app, const TagItem *tags) {
  if (const TagItem *item = OS_FindTagItem(APPATTR_MenuBar, tags))
    TV_SetAppAttr(app, APPATTR_MenuBar, item->ti_Data, TAG_END);
}

// The record starts with the facts of a host without displays (800 by 600,
// 72 dots per inch); the host's displays replace them, then SCREENDPI. A
// resolution that is not a positive number keeps the measured one, since
// units are divided by it.
void measureScreen(AppRecord &app) {
  event::measureHostDisplays(app);
  int32_t count = 0;
  char **words = nullptr;
  if (!TV_GetAppArgCV(&app, "SCREENDPI", &count, &words) || count < 3) return;
  if (const uint16_t x = wordNumber(words[1])) app.resolutionx = x;
  if (const uint16_t y = wordNumber(words[2])) app.resolutiony = y;
}

// SETCURSORFLASH OFF, or the on-time and optionally the off-time; a flash
// with either time 0 does not flash at all.
void setCursorFlash(AppRecord &app) {
  int32_t count = 0;
  char **words = nullptr;
  if (!TV_GetAppArgCV(&app, "SETCURSORFLASH", &count, &words) || count < 2 || !words[1]) return;
  if (OS_stricmp(words[1], "OFF") == 0) {
    app.cursorflashon = app.cursorflashoff = 0;
    return;
  }
  app.cursorflashon = app.cursorflashoff = wordNumber(words[1]);
  if (count > 2 && words[2]) app.cursorflashoff = wordNumber(words[2]);
  if (app.cursorflashon == 0 || app.cursorflashoff == 0) app.cursorflashon = app.cursorflashoff = 0;
}

// The host layer and what runs on it from the start: the loop timer and the
// clipboard. GTK when a display can be opened, else the no-display backend;
// NODISPLAY, on the command line or in the settings, asks for no display, so
// the layer starts once they are read. A layer that runs already (a test's)
// is shared: clean-up ends only the start it made.
void startHost(apphandle app) {
  const talvenor::host::StartOptions options{.noDisplay = TV_FindAppArg(app, "NODISPLAY") != 0};
  if (talvenor::host::Start(options) != talvenor::host::Backend::None) app->flags |= APPFLAG_HOST;
  event::installLoopTimer(app);
  // The display's clipboard under GTK, the process's own without a display.
  if (app->osversion >= 1003) app->clipboard = talvenor::host::SystemClipboard();
}

// Each run's debug file replaces the last one's. One that cannot be made
// leaves the debug output to the other destinations.
FileHandle *openDebugFile(apphandle app) {
  char path[TV_PATHSIZE];
  if (!TV_MakePathAH(app, FOLDER_PREFERENCES, APP_DEBUGFILE, path, sizeof path)) return nullptr;
  return TV_OpenFile(app, path, OSFILE_MODE_CREATE, TAG_END);
}

// The configuration: folders, command line, settings and debug output; then
// the host layer it asks for and the outside commands. False when the
// program already runs and took this start-up's files.
bool readConfiguration(apphandle app, int32_t argc, char **argv, const TagItem *tags) {
  makeprefpath(app);
  handleappargs(app, argc, argv, argumentDefaults(tags));
  if (TV_FindAppArg(app, "DEBUGFILE")) app->debugfile = openDebugFile(app);
  startHost(app);
  const bool ours = event::installOutsideCommandHandlers(app);
  app->debugready = 1;
  talvenor::app::releaseDebugOutput(app);
  return ours;
}

// Everything after the resources: character sets, scripting, windows, menus,
// and the pointers, whose pictures are in the framework's resource file.
void startServices(apphandle app, const TagItem *tags) {
  InitCharacterSets(app);
  InitScripting(app);
  if (init_window_classes(app)) create_mdi_frame_window(app);
  applyMenuBarAgain(app, tags);
  setCursorFlash(*app);
  init_pointers(app);
  TV_SetAppPointer(app, POINTER_ARROW);
  // An application with a start-up of its own after this one has the
  // script wait for its event loop, when its documents and state exist.
  if (!(app->flags & APPFLAG_LATESTARTUP)) talvenor::app::runStartupScript(app);
  app->defaultfont = TV_OpenFont(app, kDefaultFont, kDefaultFontSize);
}

}  // namespace

// STARTUP names a script and the words handed to it.
bool talvenor::app::runStartupScript(apphandle app) {
  int32_t count = 0;
  char **words = nullptr;
  return TV_GetAppArgCV(app, "STARTUP", &count, &words) && count > 1 && words[1] &&
         TV_PlayExternalMacro(app, words[1], count - 2, words + 2);
}

int32_t TV_SystemInit(void) {
  OS_SystemInit();
  return 1;
}

void TV_SystemCleanup(void) { OS_SystemCleanup(); }

apphandle TV_AppInitA(int32_t argc, char **argv, const TagItem *tags) {
  apphandle app = createapprecord();
  if (!app) return nullptr;
  talvenor::app::holdDebugOutput(app);
  globalah = app;
  // The program folder was found from the program file when the record was made.
  app->osversion = kHostSystemCode;
  // Every Linux host has Unix sockets for the per-user command port.
  app->outsidecommands = 1;
  TV_SetAppAttrA(app, tags);
  nameApplication(app);
  if (!readConfiguration(app, argc, argv, tags)) {
    TV_AppCleanup(app);
    return nullptr;
  }
  measureScreen(*app);
  if (!initapprsrc(app, tags)) {
    TV_AppCleanup(app);
    return nullptr;
  }
  startServices(app, tags);
  return app;
}

apphandle(TV_AppInit)(int32_t argc, char **argv, ...) {
  COLLECT_TAGS(tags, argv, nullptr, "TV_AppInit");
  return TV_AppInitA(argc, argv, tags);
}

// Modules released before their application are the rule; any left are
// released first, while everything they share is still there.
void TV_AppCleanup(apphandle app) {
  if (!app) return;
  if (app->parent) {  // a module's record shares what the application releases here
    TV_ModuleCleanup(app);
    return;
  }
  talvenor::app::freeChildren(app);
  if (app->streammodules) mod::closeStreams(app);
  TV_CloseFont(app->defaultfont);
  app->defaultfont = nullptr;
  talvenor::app::freeToolbars(app);
  if (app->menubar) freemenubar(app);
  cleanupapprsrc(app);
  ExitScripting(app);
  clearpostedmsg(app);
  close_mdi_frame_window(app);
  cleanup_window_classes(app);
  // What this program put on the clipboard stays there until the host layer
  // stops; the record lets go of it now.
  app->clipboard = nullptr;
  event::removeLoopTimer(app);
  mod::freeModuleFamilies(app);
  event::endTimerRequests(app);
  cleanup_pointers(app);
  event::removeOutsideCommandHandlers(app);
  // What the record holds itself: the command result, the recorded macro,
  // the result variables, the file watches, the settings, the character
  // sets, the debug file, its lists, and then the record.
  const bool hostStarted = app->flags & APPFLAG_HOST;
  freeapprecord(app);
  if (hostStarted) talvenor::host::Stop();
}

// A module's record reads its name, texts and folder from the module's
// credit tags, and its own resources from the module's folder.
apphandle TV_ModuleInitA(apphandle app, const TagItem *tags) {
  if (!app) return nullptr;
  apphandle child = talvenor::app::copyRecord(app);
  if (!child) return nullptr;
  TV_SetAppAttrA(child, tags);
  child->rsrc = nullptr;
  if (!initapprsrc(child, tags)) {
    TV_ModuleCleanup(child);
    return nullptr;
  }
  OS_AddNodeTail(app->children, child);
  return child;
}

apphandle(TV_ModuleInit)(apphandle app, ...) {
  COLLECT_TAGS(tags, app, app, "TV_ModuleInit");
  return TV_ModuleInitA(app, tags);
}

// Only module-instance records are released here; the application goes with
// TV_AppCleanup.
void TV_ModuleCleanup(apphandle child) {
  if (!child || !child->parent) return;
  cleanupapprsrc(child);
  clearpostedmsg(child);
  mod::freeModuleFamilies(child);
  freeapprecord(child);
}
