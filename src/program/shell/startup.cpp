// Start-up and shut-down of the program and its global record, and the
// application callback with its one-second tick. main.cpp is only the entry;
// everything it starts lives here, so that the tests start the program the
// same way.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "formula/formula.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

apphandle vlmApp = nullptr;
GlobalData *gd = nullptr;
Document *CurDocument = nullptr;
DWindow *CurDWindow = nullptr;

const char rev_version[64] = "5.0.6.4";
const char rev_date[64] = "11/11/17";
const char rev_scriptstring[256] = "5.0.6 4 11/11/17";
const char rev_userstring[256] = "Vellumet5.0.6.4 11/11/17";

namespace {

// The setting keys the framework looks up in the program arguments and the
// settings file. SHOWSTARTUP and DEBUGFORMULA are read by start-up and must
// be keys too: any other word of the command line is a file to open.
// clang-format off
const char *const kArgumentKeywords[] = {
    "DEBUG", "NOAUTOHELP", "SETUNDOLEVELS", "SETJOBNUMBERING", "SETBACKUP", "SETREVISIONTRACKING", "SETCURSORFLASH",
    "DRAGDELAY", "USETOPBARINTERFACE", "SHOWCTRLKBE", "SETSCRATCHPATH", "USESCRATCH", "SETVIEWDEFAULTS", "SETSMART",
    "SETFONT", "SETTYPESIZE", "SETTYPEWIDTH", "SETLANGUAGE", "SETTYPEANGLE", "SETBASELINE", "SETNORMAL", "SETBOLD",
    "SETITALIC", "SETSHADOW", "SETOUTLINE", "SETUNDERLINE", "SETREVERSE", "SETSMALLCAPS", "SETSCRIPT",
    "SETSUPERSCRIPT", "SETSUBSCRIPT", "SETCASE", "SETALIGNMENT", "SETLASTLINEFLUSH", "SETMINLINELENGTH",
    "SETTRACKING", "SETTRACKTABLE", "SETTRACKRANGE", "SETKERNING", "SETOPTICAL", "SETHANGING", "SETHYPHENATION",
    "SETHYPHENLANGUAGE", "SETLIGATURE", "SETFIRSTLINE", "SETINDENT", "SETLEADING", "SETBASELINELEADING",
    "SETPARAGRAPHLEADING", "SETDROPCAP", "SETBULLET", "SETNUMBERED", "SETRULEABOVE", "SETRULEBELOW", "SETTABRULER",
    "SETDEFAULTTABSTOP", "SETDIRECTION", "SETPDFPATH", "SETMAILMERGEPATH", "SETPRINTPATH", "SETWIDOWORPHAN",
    "SETTRACKSTRETCH", "SETLIVEUPDATE", "SETDOUBLECLICK", "SETNUDGEDEFAULTS", "SETDUPLICATEDEFAULTS",
    "SETMEASUREMENTS", "FILEFILTER", "SETPASTEINCENTER", "SELECTONPASTE", "SETAUTOCOLUMNS", "SETDOCUMENTPATH",
    "SETTEXTPATH", "SETGRAPHICPATH", "SETSCRIPTPATH", "SETFONTPATH", "SETTEXTEDITOR", "SETBITMAPEDITOR",
    "SETDRAWINGEDITOR", "SETMAGNIFYINCREMENT", "SETBOXDEFAULTS", "SETCOLUMNDEFAULTS", "SETGRIDDEFAULTS",
    "SETARCDEFAULTS", "SETPOLYGONDEFAULTS", "MAINTOOLBOX", "TOOLBAR", "SETTOOLBAR", "EDITPALETTE", "COLORPALETTE",
    "FONTPALETTE", "STYLEPALETTE", "LAYERPALETTE", "SCRIPTPALETTE", "PAGEPALETTE", "DOCUMENTPALETTE",
    "SETWINDOWDEFAULTS", "SETNAVIGATORDEFAULTS", "SETMOVEDEFAULTS", "RECENTFILES", "SETDIMENSIONS", "SETBLEED",
    "SETMARGINGUIDES", "SETCOLUMNGUIDES", "SETGRID", "SETFONTCACHE", "UPDATEFONTPATHS", "SETOUTPUT", "SETOUTPUT1",
    "SETOUTPUT2", "SETOUTPUT3", "SETOUTPUT4", "SETOUTPUT5", "SETOUTPUT6", "SETOUTPUT7", "SETOUTPUT8", "SETOUTPUT9",
    "SHOWSTARTUP", "DEBUGFORMULA", nullptr,
};
// clang-format on

const AppArgDefault kArgumentDefaults[] = {
    {"PORTNAME", "Vellumet"},
    {nullptr, nullptr},
};

// Resource ids and menu items the framework keeps for the system's own
// commands (About, Undo, Cut, Copy, Paste, Delete, Help, Preferences) and
// for the font menu.
constexpr uint32_t kKeptResource1 = 594, kKeptResource2 = 320, kKeptResource3 = 3000;
constexpr uint32_t kAboutItem = 820, kUndoItem = 201, kCutItem = 210, kCopyItem = 211, kPasteItem = 212,
                   kDeleteItem = 213, kHelpItem = 801, kPrefsItem = 130, kFontMenu = 400, kFontItem = 401;
constexpr uint32_t kSignature = 0x564C4D20;  // 'VLM '
constexpr uint32_t kTagKeptResource3 = TAG_USER + 0x29;

// Text is composed at this resolution.
constexpr int32_t kCompositionResolution = 266;

// One second, packed as hours << 24 | minutes << 16 | seconds << 8.
constexpr uint32_t kOneSecond = 1 << 8;
constexpr uint16_t kFirstAutoSaveCheck = 10, kAutoSaveInterval = 20;

// Menu items that the plug-ins and the arguments decide on.
constexpr int32_t kFileMenu = 100, kTypeMenu = 400, kObjectsMenu = 500;
constexpr int32_t kAlwaysRemovedFileItems[] = {120, 122, 121, 123};
constexpr int32_t kFormatsItem = 124;
constexpr int32_t kTableItem = 431, kFormulaDebugItem = 4333;
constexpr int32_t kAlwaysRemovedObjectItem = 520;

// The families of plug-ins the program opens, and what the duplicate
// requester lists.
constexpr uint32_t kFilterSubtypes = 47;
constexpr uint32_t kFormatsSubtype = 16;
constexpr uint16_t kDuplicateList = 10;

// Type sizes in whole points and type widths in hundredths of a per cent.
constexpr int32_t kSizeArray[] = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15,  16, 18,
                                  20, 24, 30, 36, 42, 48, 56, 64, 72, 108, 144};
constexpr int32_t kWidthArray[] = {5000,  7500,  8000,  8500,  9000,  9500,  10000,
                                   10500, 11000, 11500, 12000, 12500, 15000, 20000};
constexpr COORD kCoordPerPoint = 25400;
constexpr ProgramStringId kViewScales[] = {STR_SCALE_ACTUAL,    STR_SCALE_FULLPAGE,   STR_SCALE_PASTEBOARD,
                                           STR_SCALE_PAGEWIDTH, STR_SCALE_PAGEHEIGHT, STR_SCALE_25,
                                           STR_SCALE_50,        STR_SCALE_75,         STR_SCALE_150,
                                           STR_SCALE_200,       STR_SCALE_400,        STR_SCALE_OTHER};

// The start-up box's close button (hidden: the box closes itself) and its
// status line.
constexpr uint16_t kStartupBoxClose = 1, kStartupBoxStatus = 15;

void say(const char *line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// ------------------------------------------------------------ start-up box

// The box that shows how far start-up has come, when SHOWSTARTUP asks for
// it: the About box without its credit lines, kept alive between the steps.
class StartupBox {
 public:
  // False when the box was asked for and cannot be made.
  bool open() {
    if (!TV_FindAppArg(vlmApp, "SHOWSTARTUP")) return true;
    box_ = TV_CreateRequester(vlmApp, REQ_STARTUP);
    if (!box_) return false;
    if (!about_init(box_, 0)) {
      TV_FreeRequester(box_);
      box_ = nullptr;
      return false;
    }
    update_aboutcredit(box_, 1);
    TV_SetReqObjAttr(box_, kStartupBoxClose, CTRLATTR_Hidden, 1, TAG_END);
    // The box's state is its user data, which opening it sets.
    TV_StartRequester(box_, about_callback, TV_GetReqWinAttr(box_, WINATTR_UserData));
    about_display(box_);
    status(STR_STARTUP_BEGIN);
    return true;
  }

  // Each step's text; between the steps the credit text moves on and the
  // box's events are answered.
  void status(ProgramStringId string) const {
    show(talvenor::vlm::programText(string));
    advance();
  }
  void advance() const {
    if (box_) update_aboutcredit(box_, 1);
  }

  void close() {
    if (!box_) return;
    show("");
    TV_EndRequester(box_);
    about_cleanup(box_);
    TV_FreeRequester(box_);
    box_ = nullptr;
  }

  ~StartupBox() { close(); }

 private:
  void show(const char *text) const {
    if (box_ && text) TV_SetReqObjAttr(box_, kStartupBoxStatus, CTRLATTR_String, text, TAG_END);
  }

  WindowHandle *box_ = nullptr;
};

// ------------------------------------------------------------ the lists of the pop-ups

// A node named by the text with the value as its data, at the list's end.
void *addEntry(List *list, const char *name, uintptr_t data) {
  return TV_CreateNode(vlmApp, 0, NODEATTR_Name, name, NODEATTR_UserData, data, NODEATTR_AddTail, list, TAG_END);
}

void buildPopupLists() {
  char text[VLM_ITOA_SIZE + 1];
  const char *other = talvenor::vlm::programText(STR_OTHERSIZE);
  if ((gd->typesizes = TV_CreateList(vlmApp, TAG_END))) {
    for (const int32_t points : kSizeArray) {
      VLM_ItoA(points, text);
      addEntry(gd->typesizes, text, static_cast<uintptr_t>(points * kCoordPerPoint));
    }
    gd->sizeother = addEntry(gd->typesizes, other, 0);
  }
  if ((gd->typewidths = TV_CreateList(vlmApp, TAG_END))) {
    for (const int32_t width : kWidthArray) {
      char *end = VLM_ItoA(width / 100, text);
      end[0] = '%';
      end[1] = 0;
      addEntry(gd->typewidths, text, static_cast<uintptr_t>(width));
    }
    gd->widthother = addEntry(gd->typewidths, other, 0);
  }
  if ((gd->viewscales = TV_CreateList(vlmApp, TAG_END))) {
    for (const ProgramStringId scale : kViewScales)
      gd->scaleother = addEntry(gd->viewscales, talvenor::vlm::programText(scale), 0);
  }
}

// ------------------------------------------------------------ plug-in families

const char *moduleName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// The name the user knows a module by: its display name, else its
// internal name. Read from the module itself: a query by name would find
// the first of two equal names.
const char *displayName(void *node) {
  const char *shown = talvenor::vlm::moduleInfoText(node, MODINFO_DisplayName);
  return shown ? shown : moduleName(node);
}

// Every module whose internal name equals its predecessor's, without case,
// once the list is sorted by name.
void CheckForDups(List *duplicates, List *modules) {
  if (!duplicates || !modules) return;
  TV_SortList(modules, SORT_ASCENDING, SORT_NOCASE);
  for (void *first = TV_FirstNode(modules), *second = first ? TV_NextNode(first) : nullptr; second;
       first = second, second = TV_NextNode(second)) {
    const char *a = moduleName(first), *b = moduleName(second);
    if (a && b && TV_stricmp(a, b) == 0) addEntry(duplicates, displayName(second), reinterpret_cast<uintptr_t>(second));
  }
}

List *openFamily(List *duplicates, uint32_t type, uint32_t subtypes) {
  List *modules = TV_OpenModule(vlmApp, type, subtypes, TAG_END);
  CheckForDups(duplicates, modules);
  return modules;
}

void removeMenuItems() {
  for (const int32_t item : kAlwaysRemovedFileItems) TV_RemoveMenuItem(vlmApp, MENUBAR_MAIN, kFileMenu, item);
  if (gd->noengines) TV_RemoveMenuItem(vlmApp, MENUBAR_MAIN, kFileMenu, kFormatsItem);
  if (!TV_FindAppArg(vlmApp, "DEBUGFORMULA"))
    TV_RemoveSubItem(vlmApp, MENUBAR_MAIN, kTypeMenu, kTableItem, kFormulaDebugItem);
  TV_RemoveMenuItem(vlmApp, MENUBAR_MAIN, kObjectsMenu, kAlwaysRemovedObjectItem);
}

// The font menu lists the display library's fonts. The favourite fonts
// (the "Favorites" collection) are handed over beside them; the framework
// keeps no such list today and passes the attribute over, and the list is
// ours to free either way.
constexpr uint32_t kFavouriteFontNames = TAG_USER + 0x44;

void handOverFontList() {
  if (List *fonts = TVD_GetFontList(gd->display, 0)) {
    TV_SetAppAttr(vlmApp, APPATTR_FontNames, fonts, TAG_END);
    TVD_FreeFontList(fonts);
  }
  if (List *favourites = TVD_GetFontList(gd->display, 3)) {
    TV_SetAppAttr(vlmApp, kFavouriteFontNames, favourites, TAG_END);
    TVD_FreeFontList(favourites);
  }
}

bool fail(const char *line) {
  say(line);
  return false;
}

// The display, its outputs, the plug-in families, the preferences and the
// stored scripts; false, with its line said, when one cannot start. The
// composition output must open too: text would be composed at no resolution.
bool startServices(StartupBox &box, List *duplicates) {
  gd->display = TVD_DisplayInit(vlmApp, TAG_END);
  if (!gd->display) return fail("error: could not create display handle.");
  handOverFontList();
  gd->measuringoutput = TVD_OpenOutputA(gd->display, TVD_OUTPUT_SPECIAL, nullptr);
  if (!gd->measuringoutput) return fail("error: could not create special output handle.");
  gd->compositionoutput = TVD_OpenOutput(gd->display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, kCompositionResolution,
                                         OUTATTR_YResolution, kCompositionResolution, TAG_END);
  if (!gd->compositionoutput) return fail("error: could not create special output handle.");
  box.status(STR_STARTUP_FILTERS);
  gd->filtermodules = openFamily(duplicates, MODTYPE_FILTER, kFilterSubtypes);
  gd->clipboardmodules =
      TV_OpenModule(vlmApp, MODTYPE_SPECIAL, MODSUB_SPECIAL_CLIPBOARD, MODINFO_Name, "Clipboard", TAG_END);
  CheckForDups(duplicates, gd->clipboardmodules);
  box.status(STR_STARTUP_EFFECTS);
  gd->effectmodules = openFamily(duplicates, MODTYPE_EFFECT, MODSUB_EFFECT_BITMAP);
  box.status(STR_STARTUP_ENGINES);
  gd->enginemodules = openFamily(duplicates, MODTYPE_ENGINE, kFormatsSubtype);
  gd->noengines = TV_IsListEmpty(gd->enginemodules) ? 1 : 0;
  removeMenuItems();
  box.status(STR_STARTUP_LANGUAGES);
  gd->languagemodules = openFamily(duplicates, MODTYPE_ENGINE, MODSUB_ENGINE_LANGUAGE);
  box.status(STR_STARTUP_PREFERENCES);
  if (!VLM_InitProgramPrefs()) return fail("error: could not init program prefs.");
  box.status(STR_STARTUP_SCRIPTS);
  if (!VLM_InitScripts()) return fail("error: could not init scripts.");
  box.status(STR_STARTUP_COLORS);
  if (!VLM_InitColors()) return fail("error: could not init colors.");
  return true;
}

// The menus, the extensions (which may install tools and commands into
// what is there by now) and the timer.
void startShell() {
  VLM_InitMenus();
  gd->extensionmodules = TV_OpenModule(vlmApp, MODTYPE_ENGINE, MODSUB_ENGINE_EXTENSION, MODTAG_HostFunctions,
                                       modfunctbl, MODTAG_Object, gd->display, TAG_END);
  gd->timer = TV_StartNewTimerRequest(vlmApp, 0, kOneSecond, TIMERREQ_RELATIVE | TIMERREQ_REPEAT, 0);
  gd->autosavecountdown = kFirstAutoSaveCheck;
  gd->navigatorcountdown = 1;
  refresh_recentmenu();
  refresh_menu();
}

// Plug-ins whose names are taken twice stop the program: the user sees
// which in requester 3138, and on standard output. Without a display nobody
// could close the requester, and start-up would never end: the lines are
// all it says.
bool reportDuplicates(List *duplicates) {
  if (TV_IsListEmpty(duplicates)) return false;
  for (void *node = TV_FirstNode(duplicates); node; node = TV_NextNode(node))
    std::printf("error: the name of plug-in %s is taken by another.\n", moduleName(node));
  std::fflush(stdout);
  if (TV_GetAppAttr(vlmApp, APPATTR_NoDisplay)) return true;
  if (WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_DUPLICATES)) {
    TV_SetReqObjAttr(requester, kDuplicateList, CTRLATTR_Items, duplicates, TAG_END);
    TV_DoRequester(
        requester,
        [](WinMsg *message) -> int32_t {
          return message->type == WINMSG_CONTROL || message->type == WINMSG_CLOSE ? 1 : 0;
        },
        0);
    TV_FreeRequester(requester);
  }
  return true;
}

// ------------------------------------------------------------ the tick

void tick() {
  if (RefreshFlags) refresh_interface();
  if (gd->navigatorcountdown && --gd->navigatorcountdown == 0) update_navigator(0);
  if (gd->autosavecountdown) {
    --gd->autosavecountdown;
  } else {
    gd->autosavecountdown = kAutoSaveInterval;
    auto_save();
  }
}

// A watched file changed: an object reloads what it links to, with the
// text selection and the handles hidden meanwhile.
void fileChanged(FileWatch *watch) {
  if (!watch) return;
  void *owner = reinterpret_cast<void *>(TV_GetFileNotifyAttr(watch, FNATTR_UserData));
  if (!owner) return;
  if (static_cast<TreeNode *>(owner)->nodetype != NODETYPE_OBJECT) {
    TV_AlertRequester(vlmApp, nullptr, ALERT_ERROR, "APPMSG_FILENOTIFY for unknown type!", "Ok", TAG_END);
    return;
  }
  auto *object = static_cast<Object *>(owner);
  Document *document = VLM_ParentDOC(object);
  VLM_RefreshTextSelection(document);
  VLM_RefreshSelectionHandles(document);
  VLM_ObjectEvent(object, OBJEVENT_FILENOTIFY, OBJTAG_Data, watch, TAG_END);
  VLM_GetTSPositions(document);
  VLM_RefreshSelectionHandles(document);
  VLM_RefreshNewTextSelection(document);
  VLM_ClearTextCommandDefaults(document);
}

}  // namespace

const TagItem apptags[] = {
    {APPATTR_Name, reinterpret_cast<uintptr_t>("Vellumet5")},
    {APPATTR_Author, reinterpret_cast<uintptr_t>("Vellumet5")},
    {APPATTR_Copyright, reinterpret_cast<uintptr_t>("Vellumet5, page layout and publishing")},
    {APPATTR_Version, reinterpret_cast<uintptr_t>(rev_version)},
    {APPATTR_Date, reinterpret_cast<uintptr_t>(rev_date)},
    {VLMAPP_Major, reinterpret_cast<uintptr_t>("5")},
    {VLMAPP_Minor, reinterpret_cast<uintptr_t>("0")},
    {APPATTR_ArgKeywords, reinterpret_cast<uintptr_t>(kArgumentKeywords)},
    {APPATTR_ArgDefaults, reinterpret_cast<uintptr_t>(kArgumentDefaults)},
    {APPATTR_MacroTable, reinterpret_cast<uintptr_t>(_script_func)},
    {APPATTR_Callback, reinterpret_cast<uintptr_t>(AppCallback)},
    {APPATTR_Number1D, kKeptResource1},
    {APPATTR_Number1E, kKeptResource2},
    {kTagKeptResource3, kKeptResource3},
    {APPATTR_MenuBar, MENUBAR_MAIN},
    {APPATTR_AboutCommand, kAboutItem},
    {APPATTR_PrefsCommand, kPrefsItem},
    {APPATTR_AboutCommand + 2, kCutItem},
    {APPATTR_AboutCommand + 3, kCopyItem},
    {APPATTR_AboutCommand + 4, kPasteItem},
    {APPATTR_AboutCommand + 5, kDeleteItem},
    {APPATTR_AboutCommand + 1, kUndoItem},
    {APPATTR_AboutCommand + 6, kHelpItem},
    {APPATTR_FontMenu, kFontMenu},
    {APPATTR_FontSubmenuItem, kFontItem},
    {APPATTR_Creator, kSignature},
    // The STARTUP script runs once the program has started, before the
    // event loop: its commands need the global record and the documents.
    {APPATTR_LateStartup, 1},
    {TAG_END, 0},
};

const char *talvenor::vlm::moduleInfoText(void *node, uint32_t tag) {
  const auto *module = static_cast<ModuleNode *>(node);
  if (!module || !module->module || !module->module->mi) return nullptr;
  const auto *text = tagValue<const char *>(module->module->mi, tag);
  return text && *text ? text : nullptr;
}

int32_t VLMInit(void) {
  TV_SetAppAttr(vlmApp, APPATTR_UserData, modfunctbl, TAG_END);
  gd = static_cast<GlobalData *>(TV_MAlloc(vlmApp, sizeof(GlobalData)));
  if (!gd) return 0;
  gd->documents = TV_CreateList(vlmApp, TAG_END);
  create_funcarrays();
  CurDocument = nullptr;
  CurDWindow = nullptr;
  InstallApp();
  StartupBox box;
  if (!box.open()) {
    say("error: could not create about requester.");
    return 0;
  }
  std::srand(TV_GetTime());
  buildPopupLists();
  gd->installeditems = TV_CreateList(vlmApp, TAG_END);
  if (const char *help = talvenor::vlm::programText(STR_HELPBOOK))
    TV_SetAppAttr(vlmApp, APPATTR_HelpFolder, help, TAG_END);
  VLM_InitFunc();
  if (!VLM_InitObjects()) return 0;
  box.advance();
  List *duplicates = TV_CreateList(vlmApp, TAG_END);
  const bool started = startServices(box, duplicates);
  if (started) startShell();
  box.close();
  const bool stopped = reportDuplicates(duplicates);
  TV_FreeList(duplicates);
  if (!started || stopped) return 0;
  createToolbar();
  return get_paletteprefs();
}

// Everything goes in the reverse order of start-up; whatever was never made
// is passed over, so that a failed start-up ends cleanly too.
void VLMExit(void) {
  if (!gd) return;
  if (gd->documents) {
    while (auto *document = static_cast<Document *>(TV_FirstNode(gd->documents))) VLM_DeleteDocument(document);
    TV_FreeList(gd->documents);
  }
  TV_EndTimerRequest(gd->timer);
  VLM_ExitMenus();
  VLM_ExitColors();
  VLM_ExitScripts();
  VLM_ExitScriptDialogs();
  VLM_FreePalettes();
  close_findreplace();
  VLM_ExitProgramPrefs();
  freeToolbar();
  VLM_ExitObjects();
  VLM_ExitFunc();
  for (List *modules : {gd->extensionmodules, gd->languagemodules, gd->enginemodules, gd->effectmodules,
                        gd->clipboardmodules, gd->filtermodules})
    TV_CloseModule(modules);
  TVD_CloseOutput(gd->measuringoutput);
  TVD_CloseOutput(gd->compositionoutput);
  TVD_DisplayExit(gd->display);
  VLM_FreeInstalledItems();
  for (List *list : {gd->typesizes, gd->typewidths, gd->viewscales}) TV_FreeList(list);
  for (List *&list : gd->stylelists) VLM_FreeStyleList(std::exchange(list, nullptr));
  for (List *&list : gd->inusestylelists) VLM_FreeStyleList(std::exchange(list, nullptr));
  VLM_FreeHostCopies();
  freeRelocations();
  VLM_ExitFind();
  destroy_funcarrays();
  TV_MFree(gd);
  gd = nullptr;
  CurDocument = nullptr;
  CurDWindow = nullptr;
}

int32_t AppCallback(AppMsg *message) {
  if (!message || !gd) return 0;
  static const TagItem openTags[] = {{MODTAG_NoInteraction, 0}, {MODTAG_Progress, 1}, {TAG_END, 0}};
  switch (message->type) {
    case APPMSG_OPENFILE:
    case APPMSG_PRINTFILE: open_file(reinterpret_cast<const char *>(message->value), openTags); break;
    case APPMSG_TIMER: tick(); break;
    case APPMSG_FILENOTIFY: fileChanged(reinterpret_cast<FileWatch *>(message->value)); break;
    case APPMSG_QUIT: Rquit_vellumet(); break;
    case APPMSG_MENU:
      menupick(static_cast<uint16_t>(message->value >> 16), static_cast<uint16_t>(message->value & 0xFFFF));
      break;
    case APPMSG_TOOLBAR: toolbar_event(reinterpret_cast<WinMsg *>(message->value)); break;
    case APPMSG_OPENSETTINGS: open_settings(reinterpret_cast<const char *>(message->value)); break;
    case APPMSG_OPENSCRIPT: load_scripts(reinterpret_cast<const char *>(message->value)); break;
    case APPMSG_SCREENCHANGING: VLM_GetOffScreen(); break;
    case APPMSG_SCREENCHANGED: VLM_GetOnScreen(); break;
    default: break;
  }
  return 0;
}
