// The application record and its services.
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"
#include "host.h"
#include "macros_internal.h"
#include "mod_internal.h"
#include "modstream.h"
#include "tagargs.h"

extern char **environ;

namespace {
void writeDebugText(apphandle app, std::string_view text);

// Goes up whenever any record's arguments change; a record keeps the value
// at which it last looked up its debug destinations.
std::atomic<uint32_t> argumentsGeneration{1};

// Whether a debug line of the record goes anywhere: held (or, outside a
// start-up, standard output) until the debug settings are read, then the
// debug file, DEBUG or DEBUGALERT. Lines nobody takes are not formatted: some come once a glyph.
bool debugWanted(apphandle app) {
  if (!app || !app->debugready || app->debugfile) return true;
  const uint32_t now = argumentsGeneration.load(std::memory_order_relaxed);
  if (app->debugcheckedat != now) {
    app->debugwanted = TV_FindAppArg(app, "DEBUG") || TV_FindAppArg(app, "DEBUGALERT") ? 1 : 0;
    app->debugcheckedat = now;
  }
  return app->debugwanted != 0;
}

[[gnu::noinline]] void formatDebugLine(apphandle app, const char *format, va_list args) {
  char line[2048];  // a longer debug text is cut
  const char *end = TV_vsprintf(line, sizeof line, format, args);
  writeDebugText(app, {line, static_cast<size_t>(end - line)});
}
}  // namespace

void talvenor::app::argumentsChanged() {
  // 0 stands for "never looked up" in the records.
  if (argumentsGeneration.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
    argumentsGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Debug output written before start-up has read the application's debug
// settings (file, alerts) waits for them. Some lines come once a glyph: one
// nobody takes costs the check alone, without its arguments gathered or its
// buffer.
void TV_dprintf(apphandle app, const char *format, ...) {
  if (!format || !debugWanted(app)) return;
  va_list args;
  va_start(args, format);
  formatDebugLine(app, format, args);
  va_end(args);
}

void TV_vdprintf(apphandle app, const char *format, va_list args) {
  if (!format || !debugWanted(app)) return;
  formatDebugLine(app, format, args);
}

apphandle globalah = nullptr;

namespace {

void windowWaitState(void *window, bool enter) { whwaitstate(static_cast<WindowHandle *>(window), enter ? 1 : 0); }

// ---------------------------------------------------------------------------
// Arguments the record keeps for its attributes and its debug output.

void storeArgument(apphandle app, const char *key, const char *value) {
  const char *words[] = {key, value};
  TV_SetAppArgCV(app, 2, words);
}

// The language the RSRCLOCALE argument names; US English without one.
uint32_t localeArgument(apphandle app) {
  const char *text = TV_GetAppArgData(app, "RSRCLOCALE", 1);
  return text ? RSRC_ParseLanguageString(text) : RSRC_LANG_ENUS;
}

void storeLocaleArgument(apphandle app, uint32_t code) {
  char text[RSRC_LANGTEXTSIZE];
  if (RSRC_BuildLanguageString(code, text)) storeArgument(app, "RSRCLOCALE", text);
}

// ---------------------------------------------------------------------------
// Texts and folders.

constexpr char kDefaultName[] = "Untitled";

void putText(std::span<char> field, std::string_view text) {
  std::ranges::copy(text, field.begin());
  field[text.size()] = 0;
}

// A text cut to fit its field. The cut never splits a UTF-8 sequence, so the
// stored text stays valid for the conversions that read it later.
void storeText(std::span<char> field, const char *text) {
  std::string_view view(text ? text : "", text ? strnlen(text, field.size()) : 0);
  if (view.size() >= field.size()) {
    size_t length = field.size() - 1;
    while (length > 0 && (static_cast<unsigned char>(view[length]) & 0xC0) == 0x80) --length;
    view = view.substr(0, length);
  }
  putText(field, view);
}

// A path that does not fit is refused whole: a cut path names another folder.
bool storePath(std::span<char> field, std::string_view path) {
  if (path.size() >= field.size()) return false;
  putText(field, path);
  return true;
}

// A folder word of an attribute: a special folder id (a small number of 0 or
// below, which may come as a 32-bit value) or a path text.
bool folderPath(apphandle app, uintptr_t folder, std::span<char> out) {
  const auto id = static_cast<int32_t>(folder);
  const auto high = static_cast<uint64_t>(folder) >> 32;
  const bool isId = id <= 0 && id >= -32 && (high == 0 || high == 0xFFFFFFFF);
  const char *word = isId ? TV_FOLDER(id) : reinterpret_cast<const char *>(folder);
  return TV_MakePathAH(app, word, nullptr, out.data(), static_cast<int32_t>(out.size())) != nullptr;
}

// The path below the resources folder, or the path itself when it lies elsewhere.
std::string_view belowResources(const AppRecord &app, std::string_view path) {
  if (!app.resourcesfolder) return path;
  std::string_view base(app.resourcesfolder);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (path.size() > base.size() + 1 && path.starts_with(base) && path[base.size()] == '/')
    return path.substr(base.size() + 1);
  return path;
}

// The program folder comes from the program's own file, never from the
// working folder or argv[0]; the resources lie beside the program unless
// TALVENOR_RESOURCES names another folder.
void locateFolders(AppRecord &app) {
  char exe[TV_PATHSIZE];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
  if (length > 0 && static_cast<size_t>(length) < sizeof exe) {
    std::string_view path(exe, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) storePath(app.programfolder, path.substr(0, slash ? slash : 1));
  }
  const char *resources = std::getenv("TALVENOR_RESOURCES");
  if (!resources || !*resources) resources = app.programfolder[0] ? app.programfolder : nullptr;
  if (resources) app.resourcesfolder = TV_DuplicateString(&app, resources);
}

// The help book: the help folder, kept below the resources unless it is an
// absolute path; the resources' help folder when none is set.
bool helpBook(apphandle app, std::span<char> out) {
  const auto size = static_cast<int32_t>(out.size());
  if (!app->helpfolder[0]) return TV_MakePathAH(app, FOLDER_HELP, nullptr, out.data(), size) != nullptr;
  if (app->helpfolder[0] == '/') return storePath(out, app->helpfolder);
  return TV_MakePathAH(app, FOLDER_RESOURCES, app->helpfolder, out.data(), size) != nullptr;
}

// ---------------------------------------------------------------------------
// Help pages.
//
// A page is shown only when it is a file inside the help book, however it is
// named: a path inside the book, an absolute path or a file address. The
// desktop's opener gets the page as a file address that this code builds, as
// one argument of its own, started without a shell: no page name can run a
// command, pass an option or reach a file outside the book.

constexpr std::string_view kFileScheme = "file://";

bool isFileAddress(std::string_view page) {
  return page.size() >= kFileScheme.size() && OS_strnicmp(page.data(), kFileScheme.data(), kFileScheme.size()) == 0;
}

bool isAbsolutePage(const char *page) { return page[0] == '/' || isFileAddress(page); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text of an address part with its %XX escapes resolved; none when an
// escape is broken or stands for a zero byte, which would cut the path.
std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Bytes other than ASCII letters, digits and "-._~" (and '/' in a path) are
// written as %XX, so that blanks, '#' and '?' in names stay part of them.
void appendEscaped(std::string &out, std::string_view text, bool path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (path && c == '/');
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

struct HelpPage {
  std::string path;
  std::string anchor;
};

// The path and anchor of an absolute page: a path, or a file address on
// this machine (no host, or "localhost") whose fragment is the anchor
// unless one is given.
std::optional<HelpPage> absolutePage(std::string_view page, const char *anchor) {
  HelpPage found{std::string(page), anchor ? anchor : ""};
  if (!isFileAddress(page)) return found;
  std::string_view rest = page.substr(kFileScheme.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/')) return std::nullopt;
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos && found.anchor.empty()) {
    auto fragment = unescaped(rest.substr(hash + 1));
    if (!fragment) return std::nullopt;
    found.anchor = *fragment;
  }
  auto path = unescaped(rest.substr(0, hash));
  if (!path) return std::nullopt;
  found.path = *path;
  return found;
}

// The real path of an existing file or folder; empty when there is none.
std::string realPath(const std::string &path, bool folder) {
  char resolved[PATH_MAX];
  struct stat info {};
  if (!realpath(path.c_str(), resolved) || stat(resolved, &info) != 0) return {};
  return (folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) ? resolved : std::string();
}

bool isInside(std::string_view path, std::string_view folder) {
  if (!folder.ends_with('/'))
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
  return path.size() > folder.size() && path.starts_with(folder);
}

// Openers that ended are collected whenever another one starts: an opener
// may run as long as the viewer it starts, and nothing waits for it.
std::vector<pid_t> &helpOpeners() {
  static std::vector<pid_t> openers;
  return openers;
}

// The opener and the viewer it starts get none of the program's open files
// and sockets: only standard input, output and error.
class OpenerFiles {
 public:
  OpenerFiles() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~OpenerFiles() { posix_spawn_file_actions_destroy(&actions_); }
  OpenerFiles(const OpenerFiles &) = delete;
  OpenerFiles &operator=(const OpenerFiles &) = delete;
  const posix_spawn_file_actions_t *actions() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

bool startOpener(const std::string &address) {
  std::erase_if(helpOpeners(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
  char program[] = "xdg-open";
  std::string argument = address;
  char *arguments[] = {program, argument.data(), nullptr};
  const OpenerFiles files;
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, files.actions(), nullptr, arguments, environ) != 0) return false;
  helpOpeners().push_back(pid);
  return true;
}

// Shows the page when it is a file inside the book.
bool openHelpPage(const char *book, const HelpPage &page) {
  const std::string folder = realPath(book, true);
  const std::string file = realPath(page.path, false);
  if (folder.empty() || file.empty() || !isInside(file, folder)) return false;
  std::string address(kFileScheme);
  appendEscaped(address, file, true);
  if (!page.anchor.empty()) {
    address += '#';
    appendEscaped(address, page.anchor, false);
  }
  return startOpener(address);
}

// ---------------------------------------------------------------------------
// Making and releasing records.

// Lists every record has of its own.
constexpr List *AppRecord::*kOwnLists[] = {
    &AppRecord::arguments, &AppRecord::recordedmacro,   &AppRecord::postedmessages, &AppRecord::windows,
    &AppRecord::modallist, &AppRecord::toolbars,        &AppRecord::modulefamilies, &AppRecord::parkedmessages,
    &AppRecord::children,  &AppRecord::windowpositions,
};

// Lists a module-instance record shares with its application.
constexpr List *AppRecord::*kSharedLists[] = {
    &AppRecord::timerrequests,
    &AppRecord::filewatches,
    &AppRecord::resultvariables,
};

// Lists made on first use.
constexpr List *AppRecord::*kLazyLists[] = {
    &AppRecord::tempsettings,
    &AppRecord::fontnames,
    &AppRecord::semaphores,
};

// A list that cannot be made stays NULL; the features that need it do without.
template <size_t N>
void makeLists(AppRecord &app, List *AppRecord::*const (&lists)[N]) {
  for (List *AppRecord::*list : lists) app.*list = OS_CreateListA(nullptr);
}

void setMenuDefaults(AppRecord &app) {
  app.menubar = nullptr;
  app.menubarid = app.fontmenuid = app.fontsubmenuitem = APP_NONE16;
  constexpr uint16_t menuCommands[APP_MENUCOMMANDS] = {0, 2, 3, 4, 5, 6, 7};
  std::ranges::copy(menuCommands, app.menucommands);
  app.prefscommand = 0;
}

void setDefaults(AppRecord &app) {
  app.requestedpointer = app.shownpointer = POINTER_BUSY;
  setMenuDefaults(app);
  app.pickedfontitem = app.checkedfontitem = -1;
  app.flag2e = 1;
  // Screen facts until the screen is measured.
  app.screenvalue = 2;
  app.screendepth = 24;
  app.screenflag = 1;
  app.screenwidth = app.desktopright = 800;
  app.screenheight = app.desktopbottom = 600;
  app.resolutionx = app.resolutiony = 72;
}

void endFileWatches(AppRecord &app) {
  while (auto *watch = static_cast<FileWatch *>(OS_FirstNode(app.filewatches))) TV_EndFileNotify(watch);
}

void detachChild(apphandle parent, apphandle child) {
  for (void *node = OS_FirstNode(parent->children); node; node = OS_NextNode(node)) {
    if (node == child) {
      OS_RemoveNode(node);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Attributes.

// Attributes kept in a plain number field. A read-only field ignores setting.
template <class T>
struct NumberField {
  uint32_t tag;
  T AppRecord::*member;
  bool settable;
};

constexpr NumberField<uint16_t> kWordFields[] = {
    {APPATTR_ScreenFlag, &AppRecord::screenflag, false},
    {APPATTR_ResolutionX, &AppRecord::resolutionx, true},
    {APPATTR_ResolutionY, &AppRecord::resolutiony, true},
    {APPATTR_MenuBar, &AppRecord::menubarid, false},  // set through the menu rebuild
    {APPATTR_FontSubmenuItem, &AppRecord::fontsubmenuitem, true},
    {APPATTR_Flag2E, &AppRecord::flag2e, true},
    {APPATTR_CursorFlashOn, &AppRecord::cursorflashon, true},
    {APPATTR_CursorFlashOff, &AppRecord::cursorflashoff, true},
    {APPATTR_FontMenu, &AppRecord::fontmenuid, true},
    {APPATTR_PrefsCommand, &AppRecord::prefscommand, true},
};

constexpr NumberField<uint32_t> kLongFields[] = {
    {APPATTR_ScreenWidth, &AppRecord::screenwidth, false}, {APPATTR_ScreenHeight, &AppRecord::screenheight, false},
    {APPATTR_ScreenDepth, &AppRecord::screendepth, false}, {APPATTR_ScreenValue, &AppRecord::screenvalue, false},
    {APPATTR_ErrorNumber, &AppRecord::errornumber, true},  {APPATTR_ErrorDetail, &AppRecord::errordetail, true},
    {APPATTR_Number1D, &AppRecord::number1d, true},        {APPATTR_Number1E, &AppRecord::number1e, true},
    {APPATTR_MsgUserData, &AppRecord::msguserdata, true},  {APPATTR_Creator, &AppRecord::creator, true},
    {APPATTR_FileType, &AppRecord::filetype, true},        {APPATTR_Number38, &AppRecord::number38, true},
};

// Attributes kept in a text field; setting copies the text, cut to fit.
struct TextField {
  uint32_t tag;
  std::span<char> (*field)(AppRecord &);
  bool settable;
};

constexpr TextField kTextFields[] = {
    {APPATTR_Author, [](AppRecord &a) { return std::span<char>(a.author); }, true},
    {APPATTR_Version, [](AppRecord &a) { return std::span<char>(a.version); }, true},
    {APPATTR_Copyright, [](AppRecord &a) { return std::span<char>(a.copyright); }, true},
    {APPATTR_Date, [](AppRecord &a) { return std::span<char>(a.date); }, true},
    {APPATTR_ScreenText, [](AppRecord &a) { return std::span<char>(a.screentext); }, false},
    {APPATTR_PortName, [](AppRecord &a) { return std::span<char>(a.portname); }, true},
    // The folders are set as folders, not texts.
    {APPATTR_HelpFolder, [](AppRecord &a) { return std::span<char>(a.helpfolder); }, false},
    {APPATTR_ProgramFolder, [](AppRecord &a) { return std::span<char>(a.programfolder); }, false},
};

template <class Field, size_t N>
const Field *findField(const Field (&table)[N], uint32_t tag) {
  auto found = std::ranges::find(table, tag, &Field::tag);
  return found == std::end(table) ? nullptr : &*found;
}

// Sets a plain attribute; false when the tag is not one.
bool setPlainAttr(AppRecord &app, uint32_t tag, uintptr_t data) {
  if (const auto *word = findField(kWordFields, tag)) {
    if (word->settable) app.*(word->member) = static_cast<uint16_t>(data);
  } else if (const auto *number = findField(kLongFields, tag)) {
    if (number->settable) app.*(number->member) = static_cast<uint32_t>(data);
  } else if (const auto *text = findField(kTextFields, tag)) {
    if (text->settable) storeText(text->field(app), reinterpret_cast<const char *>(data));
  } else {
    return false;
  }
  return true;
}

std::optional<uintptr_t> plainAttr(AppRecord &app, uint32_t tag) {
  if (const auto *word = findField(kWordFields, tag)) return app.*(word->member);
  if (const auto *number = findField(kLongFields, tag)) return app.*(number->member);
  if (const auto *text = findField(kTextFields, tag)) return reinterpret_cast<uintptr_t>(text->field(app).data());
  return std::nullopt;
}

// The menu command id of APPATTR_AboutCommand and the six after it.
uint16_t *menuCommand(AppRecord &app, uint32_t tag) {
  const uint32_t index = tag - APPATTR_AboutCommand;
  return index < APP_MENUCOMMANDS ? &app.menucommands[index] : nullptr;
}

// What the tags of one TV_SetAppAttrA call ask of the menus once they are applied.
struct MenuChanges {
  bool menuBar = false;
  uint16_t menuBarId = APP_NONE16;
  bool fontNames = false;
};

void setFlag(AppRecord &app, uint32_t flag, bool on) {
  if (on)
    app.flags |= flag;
  else
    app.flags &= ~flag;
}

void setRecording(AppRecord &app, bool on) {
  if (on && !(app.flags & APPFLAG_RECORDING)) TV_FreeAppMacro(&app);
  setFlag(app, APPFLAG_RECORDING, on);
}

void setHelpFolder(AppRecord &app, uintptr_t folder) {
  char path[FOLDER_PATHSIZE];
  if (folderPath(&app, folder, path)) storePath(app.helpfolder, belowResources(app, path));
}

void setProgramFolder(AppRecord &app, uintptr_t folder) {
  char path[FOLDER_PATHSIZE];
  if (folderPath(&app, folder, path)) storePath(app.programfolder, path);
}

// The record's font names become a copy {name, user data} of the list.
void copyFontNames(AppRecord &app, List *names) {
  if (names && names == app.fontnames) return;  // already the record's own: emptying it would lose them
  if (!app.fontnames && !(app.fontnames = OS_CreateListA(nullptr))) return;
  OS_ClearList(app.fontnames);
  for (void *node = OS_FirstNode(names); node; node = OS_NextNode(node)) {
    void *copy = OS_CreateNode(0, NODEATTR_Name, OS_GetNodeAttr(node, NODEATTR_Name), NODEATTR_UserData,
                               OS_GetNodeAttr(node, NODEATTR_UserData), NODEATTR_AddTail, app.fontnames, TAG_END);
    if (!copy) return;
  }
}

void setName(AppRecord &app, const char *name) {
  OS_SetNodeAttr(&app, NODEATTR_Name, name ? name : kDefaultName, TAG_END);
}

void applyAttr(AppRecord &app, uint32_t tag, uintptr_t data, MenuChanges &menus) {
  switch (tag) {
    case APPATTR_Name: setName(app, reinterpret_cast<const char *>(data)); break;
    case APPATTR_UserData: OS_SetNodeAttr(&app, NODEATTR_UserData, data, TAG_END); break;
    case APPATTR_RecordMacro: setRecording(app, data != 0); break;
    case APPATTR_Quit: setFlag(app, APPFLAG_QUIT, data != 0); break;
    case APPATTR_LateStartup: setFlag(app, APPFLAG_LATESTARTUP, data != 0); break;
    case APPATTR_ArgKeywords: app.argkeywords = reinterpret_cast<const char **>(data); break;
    case APPATTR_MacroTable:
      app.macrotable = reinterpret_cast<MacroCommand *>(data);
      app.macrocount = static_cast<uint32_t>(sortmacrotable(&app, app.macrotable));
      break;
    case APPATTR_AppMacroTable:
      app.appmacrotable = reinterpret_cast<AppMacroCommand *>(data);
      app.appmacrocount = static_cast<uint32_t>(sorttvmacrotable(&app, app.appmacrotable));
      break;
    case APPATTR_Callback: app.callback = reinterpret_cast<TV_AppFunc>(data); break;
    case APPATTR_ErrorText: app.errortext = reinterpret_cast<const char *>(data); break;
    case APPATTR_HelpFolder: setHelpFolder(app, data); break;
    case APPATTR_ProgramFolder: setProgramFolder(app, data); break;
    case APPATTR_MenuBar:
      // Compared with the id before the call: a repeated id keeps the last differing value.
      if (static_cast<uint16_t>(data) != app.menubarid) {
        menus.menuBar = true;
        menus.menuBarId = static_cast<uint16_t>(data);
      }
      break;
    case APPATTR_FontNames:
      copyFontNames(app, reinterpret_cast<List *>(data));
      menus.fontNames = true;
      break;
    case APPATTR_Locale: storeLocaleArgument(&app, static_cast<uint32_t>(data)); break;
    case APPATTR_DefaultTheme:
      if (data) storeArgument(&app, "RSRCDEFAULTTHEME", reinterpret_cast<const char *>(data));
      break;
    default:
      if (uint16_t *command = menuCommand(app, tag))
        *command = static_cast<uint16_t>(data);
      else
        setPlainAttr(app, tag, data);
      break;
  }
}

void changeMenuBar(AppRecord &app, uint16_t id, bool fontNamesToo) {
  if (app.menubar) freemenubar(&app);
  app.menubarid = APP_NONE16;
  if (id != APP_NONE16 && createmenubar(&app, id)) {
    app.menubarid = id;
    add_font_menu(&app);
    update_app_menu_bar(&app);
  } else if (!fontNamesToo) {
    update_app_menu_bar(&app);
  }
}

void rebuildMenus(AppRecord &app, const MenuChanges &menus) {
  if (menus.menuBar) changeMenuBar(app, menus.menuBarId, menus.fontNames);
  if (menus.fontNames) {
    add_font_menu(&app);
    update_app_menu_bar(&app);
  }
}

// ---------------------------------------------------------------------------
// Wait state and pointers.

// The framework draws these pointers itself: their pictures are icons of its
// resource file (RSRC_POINTERICONS + the id), drawn 16 by 16 with these hot
// spots.
struct DrawnPointer {
  uint16_t id;
  uint8_t hotX, hotY;
};

constexpr int32_t kPointerSide = 16;

constexpr DrawnPointer kDrawnPointers[] = {
    {POINTER_MAGNIFY, 6, 6},     {POINTER_REDUCE, 6, 6},      {POINTER_EYEDROP, 1, 15},     {POINTER_PASTE, 0, 0},
    {POINTER_RESIZEVERT, 13, 9}, {POINTER_RESIZEHORZ, 0, 13}, {POINTER_RESIZE13, 7, 11},    {POINTER_RESIZE24, 7, 11},
    {POINTER_DISTORT, 7, 7},     {POINTER_EMPTYLINK, 2, 2},   {POINTER_FULLLINK, 2, 2},     {POINTER_CROP, 8, 8},
    {POINTER_RESHAPE, 1, 1},     {POINTER_ROTATE, 7, 7},      {POINTER_ROTATE1, 11, 11},    {POINTER_ROTATE2, 15, 15},
    {POINTER_ROTATE3, 15, 15},   {POINTER_ROTATE4, 15, 15},   {POINTER_FULLEYEDROP, 1, 15},
};

// A theme may draw a pointer at another size: its hot spot stays on the
// same place of the picture.
int32_t hotSpotFor(uint8_t at, uint16_t side) { return at * side / kPointerSide; }

// The icon's R, G, B, A bytes as the host's 0xAARRGGBB words.
std::vector<uint32_t> pointerPixels(const RsrcIconImage &image) {
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  const uint8_t *rgba = image.pixels;
  for (uint32_t &pixel : pixels) {
    pixel = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
    rgba += 4;
  }
  return pixels;
}

// NULL when the picture is missing or the host cannot make the pointer; the
// system's pointer stands in then.
void *makePointer(apphandle app, const DrawnPointer &pointer) {
  auto *framework = static_cast<RsrcHandle *>(app->libraryrsrc);
  const RsrcIconImage *image = TV_GetIconItem(app, TV_GetIconRH(app, framework, RSRC_POINTERICONS + pointer.id));
  if (!image || !image->pixels) {
    TV_dprintf(app, "pointer %d has no picture\n", pointer.id);
    return nullptr;
  }
  const std::vector<uint32_t> pixels = pointerPixels(*image);
  void *made =
      talvenor::host::CreateCursor(image->width, image->height, pixels.data(), hotSpotFor(pointer.hotX, image->width),
                                   hotSpotFor(pointer.hotY, image->height));
  if (!made) TV_dprintf(app, "Creating cursor %d failed!\n", pointer.id);
  return made;
}

talvenor::host::PointerShape systemPointer(uint16_t id) {
  using enum talvenor::host::PointerShape;
  switch (id) {
    case POINTER_BUSY: return Busy;
    case POINTER_CROSS: return Cross;
    case POINTER_OPENHAND: return OpenHand;
    case POINTER_CLOSEDHAND: return ClosedHand;
    case POINTER_IBEAM: return IBeam;
    default: return Arrow;
  }
}

// A pointer with a picture shows it; the others show the system's nearest.
void showPointer(AppRecord &app, uint16_t id) {
  namespace host = talvenor::host;
  app.shownpointer = id;
  auto *image = static_cast<host::Cursor *>(id < POINTER_COUNT ? app.pointerimages[id] : nullptr);
  if (id == POINTER_HIDDEN)
    host::SetPointer(host::PointerShape::Hidden, nullptr);
  else if (image)
    host::SetPointer(host::PointerShape::Image, image);
  else
    host::SetPointer(systemPointer(id), nullptr);
}

void countWait(AppRecord &app, bool enter) {
  if (enter)
    ++app.busycount;
  else if (app.busycount > 0)
    --app.busycount;
  for (void *window = OS_FirstNode(app.windows); window; window = OS_NextNode(window)) windowWaitState(window, enter);
}

// A record waits while it or any record above it does.
bool isWaiting(const AppRecord &app) {
  for (const AppRecord *record = &app; record; record = record->parent)
    if (record->busycount > 0) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Debug output.

void writeStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string *heldDebug(apphandle app) { return app ? static_cast<std::string *>(app->helddebug) : nullptr; }

// The text goes unchanged to each destination the debug arguments ask for.
// A start-up keeps what comes before its debug settings are read: it goes
// to the destinations they name then, and nowhere without them.
void writeDebugText(apphandle app, std::string_view text) {
  if (!app || !app->debugready) {
    if (std::string *held = heldDebug(app)) {
      try {
        held->append(text);
        return;
      } catch (const std::bad_alloc &) {
      }
    }
    writeStandardOutput(text);
    return;
  }
  if (app->debugfile) TV_WriteFile(app->debugfile, text.data(), static_cast<uint32_t>(text.size()));
  if (TV_FindAppArg(app, "DEBUG")) writeStandardOutput(text);
  if (TV_FindAppArg(app, "DEBUGALERT")) talvenor::app::showDebugAlert(app, text);
}

}  // namespace

void talvenor::app::holdDebugOutput(apphandle app) {
  if (app && !app->debugready && !app->helddebug) app->helddebug = new (std::nothrow) std::string;
}

void talvenor::app::releaseDebugOutput(apphandle app) {
  const std::unique_ptr<std::string> held(heldDebug(app));
  if (!held) return;
  app->helddebug = nullptr;
  if (held->empty()) return;
  if (!app->debugready)
    writeStandardOutput(*held);
  else if (debugWanted(app))
    writeDebugText(app, *held);
}

// ---------------------------------------------------------------------------

apphandle createapprecord(void) {
  auto *app = static_cast<AppRecord *>(OS_CreateNodeA(sizeof(AppRecord), nullptr));
  if (!app) return nullptr;
  makeLists(*app, kOwnLists);
  makeLists(*app, kSharedLists);
  setDefaults(*app);
  locateFolders(*app);
  return app;
}

// The module's name, texts and folder come from its own tags afterwards.
apphandle talvenor::app::copyRecord(apphandle parent) {
  auto *child =
      static_cast<AppRecord *>(OS_CreateNode(sizeof(AppRecord), NODEATTR_Name, OS_GetNodeAttr(parent, NODEATTR_Name),
                                             NODEATTR_UserData, OS_GetNodeAttr(parent, NODEATTR_UserData), TAG_END));
  if (!child) return nullptr;
  *child = *parent;
  child->parent = parent;
  child->tempsettings = nullptr;
  child->debugcheckedat = 0;
  child->helddebug = nullptr;
  child->fontnames = nullptr;
  child->semaphores = nullptr;
  makeLists(*child, kOwnLists);
  child->busycount = 0;
  // What a record opens or sets it releases itself: the stream plug-ins and
  // the command result of the application stay the application's.
  child->streammodules = nullptr;
  child->cmdresult = 0;
  child->resultkind = CMDRESULT_NONE;
  child->requestedpointer = child->shownpointer = POINTER_ARROW;
  setMenuDefaults(*child);
  child->creator = child->filetype = 0;
  return child;
}

void talvenor::app::freeChildren(apphandle app) {
  while (auto *child = static_cast<apphandle>(OS_RemoveNodeHead(app->children))) TV_ModuleCleanup(child);
}

// Module-instance records share some lists and the folders with their
// application; only the application's own record releases those. Each
// kind of content goes through the function of its own area, so that a
// record freed with a result, variables or settings still set leaves
// nothing behind.
void freeapprecord(apphandle app) {
  if (!app) return;
  if (app->parent) {
    talvenor::app::handOverFileWatches(app, app->parent);
    detachChild(app->parent, app);
  }
  talvenor::app::freeChildren(app);
  destroycmdresult(app);
  TV_FreeAppMacro(app);
  // Stream handles still open lose their plug-ins here; the families then
  // go without calling their modules.
  talvenor::app::mod::closeStreams(app);
  talvenor::app::mod::freeModuleFamilies(app);
  if (!app->parent) {
    clearmacrovarlist(app->resultvariables);
    // Ending a watch drops its reports from the message queue, which must
    // still be there.
    endFileWatches(*app);
  }
  OS_ClearPreferenceList(app->arguments);
  OS_ClearPreferenceList(app->tempsettings);
  for (List *AppRecord::*list : kOwnLists) OS_DestroyList(app->*list);
  for (List *AppRecord::*list : kLazyLists) OS_DestroyList(app->*list);
  talvenor::app::releaseDebugOutput(app);
  if (!app->parent) {
    for (List *AppRecord::*list : kSharedLists) OS_DestroyList(app->*list);
    ExitCharacterSets(app);
    TV_CloseFile(app->debugfile);
    OS_FreeMemory(app->resourcesfolder);
  }
  if (globalah == app) globalah = nullptr;
  OS_DestroyNode(app);
}

void TV_SetAppAttrA(apphandle app, const TagItem *tags) {
  if (!app) return;
  MenuChanges menus;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) applyAttr(*app, item->ti_Tag, item->ti_Data, menus);
  rebuildMenus(*app, menus);
}

void(TV_SetAppAttr)(apphandle app, ...) {
  COLLECT_TAGS(tags, app, app, "TV_SetAppAttr");
  TV_SetAppAttrA(app, tags);
}

uintptr_t TV_GetAppAttr(apphandle app, uint32_t tag) {
  if (!app) return 0;
  switch (tag) {
    case APPATTR_Name: return OS_GetNodeAttr(app, NODEATTR_Name);
    case APPATTR_UserData: return OS_GetNodeAttr(app, NODEATTR_UserData);
    case APPATTR_RecordMacro: return app->flags & APPFLAG_RECORDING ? 1 : 0;
    case APPATTR_Quit: return app->flags & APPFLAG_QUIT;
    case APPATTR_MacroTable: return reinterpret_cast<uintptr_t>(app->macrotable);
    case APPATTR_AppMacroTable: return reinterpret_cast<uintptr_t>(app->appmacrotable);
    case APPATTR_Callback: return reinterpret_cast<uintptr_t>(app->callback);
    case APPATTR_ErrorText: return reinterpret_cast<uintptr_t>(app->errortext);
    case APPATTR_Const16:
    case APPATTR_Const17: return 16;
    case APPATTR_Const1B:
    case APPATTR_Const1C: return 1;
    case APPATTR_Flag2E: app->flag2e = 1; return 1;
    case APPATTR_FontNames: return reinterpret_cast<uintptr_t>(app->fontnames);
    case APPATTR_CanPlayExternal: return talvenor::app::macros::scriptsOffered(app) ? 1u : 0u;
    case APPATTR_NoDisplay: return talvenor::host::ActiveBackend() == talvenor::host::Backend::NoDisplay ? 1 : 0;
    case APPATTR_Locale: return localeArgument(app);
    default:
      if (const uint16_t *command = menuCommand(*app, tag)) return *command;
      return plainAttr(*app, tag).value_or(0);
  }
}

void TV_AppWaitState(apphandle app, int32_t wait) {
  if (!app) return;
  AppRecord *application = app;
  for (AppRecord *record = app; record; record = record->parent) {
    countWait(*record, wait != 0);
    application = record;
  }
  if (wait)
    showPointer(*application, POINTER_BUSY);
  else if (application->busycount == 0)
    showPointer(*application, application->requestedpointer);
}

uint16_t TV_SetAppPointer(apphandle app, uint16_t id) {
  if (!app) return 0;
  const uint16_t previous = app->requestedpointer;
  app->requestedpointer = id;
  if (!isWaiting(*app)) showPointer(*app, id);
  return previous;
}

void init_pointers(apphandle app) {
  if (!app) return;
  for (const DrawnPointer &pointer : kDrawnPointers) app->pointerimages[pointer.id] = makePointer(app, pointer);
}

void cleanup_pointers(apphandle app) {
  if (!app) return;
  for (void *&image : app->pointerimages) {
    talvenor::host::FreeCursor(static_cast<talvenor::host::Cursor *>(image));
    image = nullptr;
  }
}

// The page inside the book first; an absolute page (path or file address)
// then on its own, which must lie inside the book as well.
int32_t TV_Help(apphandle app, const char *, const char *page, const char *anchor) {
  if (!app || !page) return 0;
  char book[TV_PATHSIZE];
  if (!helpBook(app, book)) return 0;
  if (openHelpPage(book, {std::string(book) + "/" + page, anchor ? anchor : ""})) return 1;
  if (!isAbsolutePage(page)) return 0;
  const std::optional<HelpPage> absolute = absolutePage(page, anchor);
  return absolute && openHelpPage(book, *absolute) ? 1 : 0;
}

void TV_Beep(void) { talvenor::host::Beep(); }

const char *TV_GetErrorString(void) { return nullptr; }

AppSemaphore *TV_CreateSemaphore(apphandle app, const char *name) {
  if (!app) return nullptr;
  if (!app->semaphores && !(app->semaphores = OS_CreateListA(nullptr))) return nullptr;
  auto *semaphore = static_cast<AppSemaphore *>(talvenor::app::createNamedNode(sizeof(AppSemaphore), name));
  if (!semaphore) return nullptr;
  semaphore->app = app;
  OS_AddNodeTail(app->semaphores, semaphore);
  return semaphore;
}

AppSemaphore *TV_FindSemaphore(apphandle app, const char *name) {
  if (!app) return nullptr;
  return static_cast<AppSemaphore *>(OS_FindNodeName(app->semaphores, name, SORT_CASE, nullptr));
}

void TV_LockSemaphore(AppSemaphore *) {}
void TV_UnlockSemaphore(AppSemaphore *) {}
int32_t TV_TryLockSemaphore(AppSemaphore *) { return 0; }

void TV_FreeSemaphore(AppSemaphore *semaphore) {
  if (!semaphore) return;
  OS_RemoveNode(semaphore);
  OS_DestroyNode(semaphore);
}
