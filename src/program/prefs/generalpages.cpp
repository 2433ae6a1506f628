// The general and typographic pages of the preferences dialog. Each page
// keeps working copies of what it shows: install writes them into the
// page's controls, remove reads them back, and accept issues the
// preference command lines that set them, so that a page never shown
// issues the values it read when the dialog opened.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "prefs/prefs_internal.h"
#include "text/text.h"
#include "windows/windows.h"

namespace generalpages {
namespace {

constexpr uint16_t kMessageTable = 101;
constexpr uint16_t kGeneralTitle = 498, kTypographicTitle = 499, kBackupFolderTitle = 77;
// Control numbers count only within one page: 120 is the undo box on the general page and the
// attribute summary on the typographic one. A number therefore goes together with the subrequester
// of its own page, which each function fetches from page->subrequester.
constexpr uint16_t kGeneralPage = 3122, kTypographicPage = 3055;

// The general page's controls.
constexpr uint16_t kUndo = 120, kUndoLevels = 121, kRevisions = 130, kJobNumbering = 131, kJobName = 132,
                   kJobNumber = 133, kAutoSave = 140, kInterval = 141, kAutoBackup = 143, kBackupCount = 144,
                   kBackupFolder = 146, kChooseFolder = 147, kLanguage = 150, kTopBar = 152, kCtrlKeys = 153,
                   kSystemPrinting = 154, kRememberWindows = 155;

// The typographic page's controls.
constexpr uint16_t kDashes = 110, kBullets = 112, kSingleQuotes = 113, kDoubleQuotes = 114, kSummary = 120,
                   kEditAttributes = 121, kCharacterSet = 130;

// The summary shown when the page is installed, and after the attributes
// dialog (whose summary may have grown).
constexpr size_t kInstallSummary = 5000, kEditedSummary = 10000;
// The characters of the summary selected when it is shown.
constexpr uintptr_t kSummarySelection = 100;

// ---------------------------------------------------------------- controls

uintptr_t get(WindowHandle *r, uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(r, id, tag); }
void set(WindowHandle *r, uint16_t id, uint32_t tag, uintptr_t value) { TV_SetReqObjAttr(r, id, tag, value, TAG_END); }

bool checked(WindowHandle *r, uint16_t id) { return get(r, id, CTRLATTR_State) != 0; }
// Callers pass masked flags such as flags & PREF_AUTOSAVE. The bool parameter turns a bit at
// whatever position into true, so the control receives exactly 1 or 0.
void check(WindowHandle *r, uint16_t id, bool on) { set(r, id, CTRLATTR_State, on ? 1 : 0); }
void disable(WindowHandle *r, uint16_t id, bool off) { set(r, id, CTRLATTR_Disabled, off ? 1 : 0); }

// The text is copied into a string, so callers keep no pointer into the control, and a control
// that answers no text reads as empty instead of handing null to std::string.
std::string textOf(WindowHandle *r, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(get(r, id, CTRLATTR_String));
  return text ? text : "";
}
void setText(WindowHandle *r, uint16_t id, const char *text) {
  set(r, id, CTRLATTR_String, reinterpret_cast<uintptr_t>(text));
}

// The result is cut to 16 bits, the width of the page fields it fills: a parsed 65537 becomes 1.
uint16_t numberOf(WindowHandle *r, uint16_t id) {
  return static_cast<uint16_t>(VLM_AtoI(textOf(r, id).c_str(), nullptr, nullptr));
}
void setNumber(WindowHandle *r, uint16_t id, int32_t value) {
  char text[VLM_ITOA_SIZE];
  VLM_ItoA(value, text);
  setText(r, id, text);
}

// The user data of the current node of a list control; false when no node
// is current.
bool currentData(WindowHandle *r, uint16_t id, List *list, uintptr_t &data) {
  // Read as a signed position, so that a negative "nothing current" fails the test below instead
  // of turning into a huge node number. A null list is caught in the same test, and data is left
  // untouched in both cases.
  const auto position = static_cast<intptr_t>(get(r, id, CTRLATTR_Current));
  void *node = list && position >= 0 ? TV_FindNodePos(list, static_cast<int32_t>(position)) : nullptr;
  if (!node) return false;
  data = TV_GetNodeAttr(node, NODEATTR_UserData);
  return true;
}

const char *messageText(uint16_t id) { return TV_GetString(vlmApp, kMessageTable, id); }

// The data of the page event's tag: present or not.
const TagItem *pageTag(const TagItem *tags) { return talvenor::vlm::tagItem(tags, PREFPAGE_TAG); }

// A preference line: the words given, then "SAVE" when the save flag is
// set; run as a script runs it (and recorded when recording).
class PrefLine {
 public:
  PrefLine(const char *command, bool save) : line_(command), save_(save) {}
  // The reference returned is the line itself, so words chained in one expression and words added
  // later to a named line, as accept_general_prefs does with backup, end up in the same command.
  PrefLine &word(const char *text) {
    line_.word(text);
    return *this;
  }
  PrefLine &number(int32_t value) {
    char text[VLM_ITOA_SIZE];
    VLM_ItoA(value, text);
    return word(text);
  }
  // SAVE has to be the last word because VLM_SavePref looks for it in that place only. For the
  // same reason run comes after every word, and just once per line: a second call would append
  // SAVE again.
  void run() {
    if (save_) line_.word("SAVE");
    line_.run();
  }

 private:
  talvenor::vlm::CommandLine line_;
  bool save_;
};

const char *onOff(bool on) { return on ? "ON" : "OFF"; }
const char *trueFalse(bool on) { return on ? "TRUE" : "FALSE"; }

// ------------------------------------------------------------ general page

struct GeneralPage : PreferencePage {
  // Copied whole from gd->prefflags. Remove changes just the bits for revision tracking, auto-save
  // and auto-backup; the rest is carried along unchanged and accept does not look at it.
  uint16_t flags = 0;
  uint16_t undolevels = 0, backupinterval = 0, backupcount = 0;
  std::string backupfolder;  // empty: none
  uint16_t usetopbar = 0, showctrlkbe = 0, usesystemprinting = 0, autorememberwinpos = 0;
  List *languages = nullptr;  // made at install: name, user data the language code
  // Starts as the framework's current locale and is compared with the user data of the nodes in
  // languages. It stays as it is when no node is current on remove.
  uint32_t language = 0;
};

// Every control gets its value before the last call attaches the page to the dialog, so the page
// does not appear with the contents of an earlier visit.
void install_general_prefs(GeneralPage *page) {
  WindowHandle *r = page->subrequester;
  // The box has no field of its own. It follows the number, ticked for 1 or more and clear for 0,
  // and the callback for kUndoLevels repeats this rule while the user types.
  check(r, kUndo, page->undolevels != 0);
  setNumber(r, kUndoLevels, page->undolevels);
  check(r, kRevisions, page->flags & PREF_REVISIONTRACKING);
  // The job controls are hidden on each install. The page has no fields for them, remove does not
  // read them and accept sends no job numbering line, so accepting this page leaves those settings
  // alone.
  for (uint16_t id : {kJobNumbering, kJobName, kJobNumber}) set(r, id, CTRLATTR_Hidden, 1);
  const bool autosave = page->flags & PREF_AUTOSAVE;
  check(r, kAutoSave, autosave);
  // A disabled field still receives its number, and remove still reads it, so switching auto-save
  // off and on again does not lose the interval. The backup count below works the same way.
  disable(r, kInterval, !autosave);
  setNumber(r, kInterval, page->backupinterval);
  const bool autobackup = page->flags & PREF_AUTOBACKUP;
  check(r, kAutoBackup, autobackup);
  disable(r, kBackupCount, !autobackup);
  setNumber(r, kBackupCount, page->backupcount);
  setText(r, kBackupFolder, page->backupfolder.c_str());
  check(r, kTopBar, page->usetopbar);
  check(r, kCtrlKeys, page->showctrlkbe);
  check(r, kSystemPrinting, page->usesystemprinting);
  check(r, kRememberWindows, page->autorememberwinpos);
  // The list is made anew each time; the control lets go of it first.
  set(r, kLanguage, CTRLATTR_List, 0);
  // Created on the first install and kept for later ones; free_general_prefs releases it. If
  // creation fails the control simply stays without a list, and remove then leaves page->language
  // alone.
  if (!page->languages) page->languages = TV_CreateList(vlmApp, TAG_END);
  if (page->languages) {
    int32_t current = TV_GetLocaleList(vlmApp, page->languages);
    // The language chosen on an earlier visit stays chosen on this one.
    int32_t chosen = -1;
    // The position from TV_GetLocaleList is only the starting point: a node whose user data equals
    // page->language takes its place. When the search fails, or leaves chosen at -1, the
    // framework's position stands.
    if (TV_FindNodeUserData(page->languages, page->language, &chosen) && chosen >= 0) current = chosen;
    set(r, kLanguage, CTRLATTR_List, reinterpret_cast<uintptr_t>(page->languages));
    set(r, kLanguage, CTRLATTR_Current, static_cast<uintptr_t>(static_cast<intptr_t>(current)));
  }
  TV_AddSubRequester(page->parent, r, PREFPAGE_HOST);
}

// Reads the controls back while the page is still attached and detaches it as the last step. Only
// working copies change here; the global record is changed by the lines accept issues. kUndo is
// not read, since it only mirrors the number of levels.
void remove_general_prefs(GeneralPage *page) {
  WindowHandle *r = page->subrequester;
  page->undolevels = numberOf(r, kUndoLevels);
  const auto flag = [&](uint16_t id, uint16_t bit) {
    // The operators work on int, hence the cast back to 16 bits. Only the bit named is set or
    // cleared, so the calls below may come in whatever order.
    page->flags = static_cast<uint16_t>(checked(r, id) ? page->flags | bit : page->flags & ~bit);
  };
  flag(kRevisions, PREF_REVISIONTRACKING);
  flag(kAutoSave, PREF_AUTOSAVE);
  page->backupinterval = numberOf(r, kInterval);
  flag(kAutoBackup, PREF_AUTOBACKUP);
  page->backupcount = numberOf(r, kBackupCount);
  page->backupfolder = textOf(r, kBackupFolder);
  page->usetopbar = checked(r, kTopBar);
  page->showctrlkbe = checked(r, kCtrlKeys);
  page->usesystemprinting = checked(r, kSystemPrinting);
  page->autorememberwinpos = checked(r, kRememberWindows);
  uintptr_t language = 0;
  if (currentData(r, kLanguage, page->languages, language)) page->language = static_cast<uint32_t>(language);
  TV_RemSubRequester(page->parent, PREFPAGE_HOST);
}

// The backup folder chosen in the framework's folder requester, starting
// at the folder typed; a cancelled requester leaves the field.
void chooseBackupFolder(GeneralPage *page) {
  WindowHandle *r = page->subrequester;
  // Both buffers start zeroed and the copy stops one byte short, so folder stays terminated even
  // when the field holds more text than fits.
  char folder[GD_PATHSIZE] = {}, chosen[GD_PATHSIZE] = {};
  TV_strncpy(folder, textOf(r, kBackupFolder).c_str(), sizeof folder - 1);
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(messageText(kBackupFolderTitle))},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_OK))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(talvenor::vlm::programText(STR_FILECANCEL))},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_Window, reinterpret_cast<uintptr_t>(page->parent)},
                          {TAG_END, 0}};
  // The choice arrives in a buffer of its own and goes into the control, not into
  // page->backupfolder; remove picks it up from there like a typed folder.
  if (TV_FileRequesterA(vlmApp, FILEREQ_FOLDER, chosen, sizeof chosen, tags)) setText(r, kBackupFolder, chosen);
}

int32_t callback_general_prefs(GeneralPage *page, const WinMsg *message) {
  // A coarse filter on the number range 121 to 147. It drops kUndo at 120 and everything from
  // kLanguage at 150 upwards; numbers inside the range without a case, such as kRevisions, end in
  // default. The function only adjusts other controls and always answers 0.
  if (!message || message->type != WINMSG_CONTROL || message->id < kUndoLevels || message->id > kChooseFolder) return 0;
  WindowHandle *r = page->subrequester;
  switch (message->id) {
    case kUndoLevels: check(r, kUndo, numberOf(r, kUndoLevels) != 0); break;
    case kJobNumbering: {
      const bool on = checked(r, kJobNumbering);
      disable(r, kJobName, !on);
      disable(r, kJobNumber, !on);
      break;
    }
    case kAutoSave: disable(r, kInterval, !checked(r, kAutoSave)); break;
    case kAutoBackup: disable(r, kBackupCount, !checked(r, kAutoBackup)); break;
    case kChooseFolder: chooseBackupFolder(page); break;
    default: break;
  }
  return 0;
}

// Sends the working copies whether or not the page was ever installed. Without the event's tag
// nothing is sent and the answer is 0; with it, nonzero tag data adds SAVE to every line, so the
// values also reach the settings file.
int32_t accept_general_prefs(GeneralPage *page, const TagItem *tags) {
  const TagItem *tag = pageTag(tags);
  if (!tag) return 0;
  const bool save = tag->ti_Data != 0;
  PrefLine("SETUNDOLEVELS", save).number(page->undolevels).run();
  PrefLine("SETREVISIONTRACKING", save).word(onOff(page->flags & PREF_REVISIONTRACKING)).run();
  // Both switches and the folder travel in one command, for example SETBACKUP AUTOSAVE ON INTERVAL
  // 15 AUTOBACKUP ON COUNT 3 PATH folder SAVE. Pset_backup finds each part by its keyword. A
  // switch that is off sends no number, so the record keeps its earlier interval or count.
  PrefLine backup("SETBACKUP", save);
  backup.word("AUTOSAVE");
  if (page->flags & PREF_AUTOSAVE)
    backup.word("ON").word("INTERVAL").number(page->backupinterval);
  else
    backup.word("OFF");
  backup.word("AUTOBACKUP");
  if (page->flags & PREF_AUTOBACKUP)
    backup.word("ON").word("COUNT").number(page->backupcount);
  else
    backup.word("OFF");
  if (!page->backupfolder.empty()) backup.word("PATH").word(page->backupfolder.c_str());
  backup.run();
  PrefLine("USETOPBARINTERFACE", save).word(trueFalse(page->usetopbar)).run();
  PrefLine("SHOWCTRLKBE", save).word(trueFalse(page->showctrlkbe)).run();
  PrefLine("USESYSTEMPRINTING", save).word(trueFalse(page->usesystemprinting)).run();
  PrefLine("AUTOREMEMBERWINDOWPOSITION", save).word(trueFalse(page->autorememberwinpos)).run();
  // The interface language is the framework's own attribute, set without a
  // command line.
  TV_SetAppAttr(vlmApp, APPATTR_Locale, static_cast<uintptr_t>(page->language), TAG_END);
  return 1;
}

// Also used by create_general_prefs on a half-built page, hence the null tests. The control lets
// go of the list and is freed before the list, so it never refers to freed nodes.
void free_general_prefs(GeneralPage *page) {
  if (!page) return;
  if (page->subrequester) {
    set(page->subrequester, kLanguage, CTRLATTR_List, 0);
    TV_FreeSubRequester(page->subrequester);
  }
  if (page->languages) TV_FreeList(page->languages);
  delete page;
}

int32_t event_general_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  // The cast holds because makeHead stores this function as the event of a GeneralPage only. A
  // dispatcher paired with the other page type would read the wrong fields.
  auto *page = static_cast<GeneralPage *>(head);
  switch (event) {
    case PREFPAGE_FREE: free_general_prefs(page); return 1;
    case PREFPAGE_INSTALL: install_general_prefs(page); return 1;
    case PREFPAGE_REMOVE: remove_general_prefs(page); return 1;
    case PREFPAGE_ACCEPT: return accept_general_prefs(page, tags);
    case PREFPAGE_CALLBACK:
      return callback_general_prefs(page, talvenor::vlm::tagValue<const WinMsg *>(tags, PREFPAGE_TAG));
    default: return 0;
  }
}

// -------------------------------------------------------- typographic page

struct TypographicPage : PreferencePage {
  uint16_t smartflags = 0;
  TextAttributes attributes{};
  List *charactersets = nullptr;  // made at install: user data the set
  std::string characterset;       // empty: none named
};

// Every attribute of the record counts as present and none as mixed.
void wholeRecord(TextAttributes &record) {
  record.mixedBits[0] = record.mixedBits[1] = 0;
  // Both words of each mask are filled, so code that asks whether an attribute is defined finds
  // all of them set.
  record.definedBits[0] = record.definedBits[1] = ~0u;
}

// The summary of the attributes into the field, its first characters
// selected; the field stays as it was when no buffer can be had.
void showSummary(TypographicPage *page, size_t size) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) return;
  // Terminated before the call, so the field becomes empty rather than showing leftover bytes if
  // nothing is written into the buffer.
  buffer[0] = '\0';
  VLM_GetTextAttributesString(&page->attributes, buffer.get());
  WindowHandle *r = page->subrequester;
  setText(r, kSummary, buffer.get());
  set(r, kSummary, CTRLATTR_Current, 0);
  set(r, kSummary, CTRLATTR_Total, kSummarySelection);
}

void install_typographic_prefs(TypographicPage *page) {
  WindowHandle *r = page->subrequester;
  check(r, kDashes, page->smartflags & SMART_DASHES);
  check(r, kBullets, page->smartflags & SMART_BULLETS);
  check(r, kSingleQuotes, page->smartflags & SMART_SINGLEQUOTES);
  check(r, kDoubleQuotes, page->smartflags & SMART_DOUBLEQUOTES);
  set(r, kCharacterSet, CTRLATTR_List, 0);
  if (!page->charactersets) page->charactersets = TV_CreateList(vlmApp, TAG_END);
  if (page->charactersets) {
    // Null stands for no preference; an empty string is not passed on as if it were the name of a
    // set.
    const char *preferred = page->characterset.empty() ? nullptr : page->characterset.c_str();
    const int32_t current = TV_GetCharacterSetsList(vlmApp, page->charactersets, preferred);
    set(r, kCharacterSet, CTRLATTR_List, reinterpret_cast<uintptr_t>(page->charactersets));
    set(r, kCharacterSet, CTRLATTR_Current, static_cast<uintptr_t>(static_cast<intptr_t>(current)));
  }
  showSummary(page, kInstallSummary);
  TV_AddSubRequester(page->parent, r, PREFPAGE_HOST);
}

void remove_typographic_prefs(TypographicPage *page) {
  WindowHandle *r = page->subrequester;
  const auto flag = [&](uint16_t id, uint16_t bit) {
    page->smartflags = static_cast<uint16_t>(checked(r, id) ? page->smartflags | bit : page->smartflags & ~bit);
  };
  flag(kDashes, SMART_DASHES);
  flag(kBullets, SMART_BULLETS);
  flag(kSingleQuotes, SMART_SINGLEQUOTES);
  flag(kDoubleQuotes, SMART_DOUBLEQUOTES);
  uintptr_t table = 0;
  // The list nodes carry a pointer to a character set table, from which the name is fetched. With
  // no current node, a zero pointer or no name, the name from the opening of the dialog or an
  // earlier visit stays.
  if (currentData(r, kCharacterSet, page->charactersets, table) && table) {
    const auto *name = reinterpret_cast<const char *>(
        TV_GetCharacterSetAttr(reinterpret_cast<CharacterSetTable *>(table), CSETATTR_Name));
    if (name) page->characterset = name;
  }
  TV_RemSubRequester(page->parent, PREFPAGE_HOST);
}

// Only the button that edits the attributes matters here. The record is marked as fully defined
// before the dialog opens and again after it is accepted, since the dialog works on the same
// record and could leave its masks changed. Without a current window the dialog gets a null
// element.
int32_t callback_typographic_prefs(TypographicPage *page, const WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL || message->id != kEditAttributes) return 0;
  wholeRecord(page->attributes);
  LayoutElement *element = CurDWindow ? CurDWindow->layoutelement : nullptr;
  // The summary is rebuilt only for the answer 1; after another answer the field keeps the text it
  // had.
  if (get_textattributes(page->parent, element, &page->attributes) == 1) {
    wholeRecord(page->attributes);
    showSummary(page, kEditedSummary);
  }
  return 0;
}

int32_t accept_typographic_prefs(TypographicPage *page, const TagItem *tags) {
  const TagItem *tag = pageTag(tags);
  if (!tag) return 0;
  const bool save = tag->ti_Data != 0;
  // One SETSMART line names all four switches with ON or OFF, so none of them keeps an earlier
  // state in the global record.
  const uint16_t flags = page->smartflags;
  PrefLine("SETSMART", save)
      .word("DASHES")
      .word(onOff(flags & SMART_DASHES))
      .word("BULLETS")
      .word(onOff(flags & SMART_BULLETS))
      .word("SINGLEQUOTES")
      .word(onOff(flags & SMART_SINGLEQUOTES))
      .word("DOUBLEQUOTES")
      .word(onOff(flags & SMART_DOUBLEQUOTES))
      .run();
  PrefLine("CHARACTERSET", save).word(page->characterset.c_str()).run();
  // The attributes have no command line here. They are handed over as a record, with the save
  // choice as an argument in place of the word SAVE.
  VLM_SetDefaultTextAttributePrefs(&page->attributes, save ? 1 : 0);
  return 1;
}

// Same order as for the general page: detach the list, free the controls, then free the list and
// the page. Null members are skipped, which create_typographic_prefs relies on when makeHead
// fails.
void free_typographic_prefs(TypographicPage *page) {
  if (!page) return;
  if (page->subrequester) {
    set(page->subrequester, kCharacterSet, CTRLATTR_List, 0);
    TV_FreeSubRequester(page->subrequester);
  }
  if (page->charactersets) TV_FreeList(page->charactersets);
  delete page;
}

int32_t event_typographic_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  auto *page = static_cast<TypographicPage *>(head);
  switch (event) {
    case PREFPAGE_FREE: free_typographic_prefs(page); return 1;
    case PREFPAGE_INSTALL: install_typographic_prefs(page); return 1;
    case PREFPAGE_REMOVE: remove_typographic_prefs(page); return 1;
    case PREFPAGE_ACCEPT: return accept_typographic_prefs(page, tags);
    case PREFPAGE_CALLBACK:
      return callback_typographic_prefs(page, talvenor::vlm::tagValue<const WinMsg *>(tags, PREFPAGE_TAG));
    default: return 0;
  }
}

// The page's head: its title, dispatcher, the dialog and its own controls;
// false when the controls cannot be made.
bool makeHead(PreferencePage &head, uint16_t title, PrefPageEventFunc event, WindowHandle *parent, uint16_t id) {
  // The title falls back to an empty string when the message table has no such text. Everything
  // but the controls is filled in by then, so a false answer leaves a page its free function can
  // take.
  const char *text = messageText(title);
  head.title = text ? text : "";
  head.event = event;
  head.parent = parent;
  head.subrequester = TV_CreateSubRequester(vlmApp, id);
  return head.subrequester != nullptr;
}

}  // namespace
}  // namespace generalpages

struct PreferencePage *create_general_prefs(struct WindowHandle *parent) {
  using namespace generalpages;
  // The braces give every member its initial value, so subrequester and the list are null if the
  // page has to be freed before they are made.
  auto *page = new (std::nothrow) GeneralPage{};
  if (!page) return nullptr;
  if (!makeHead(*page, kGeneralTitle, event_general_prefs, parent, kGeneralPage)) {
    free_general_prefs(page);
    return nullptr;
  }
  // The values are copied once, when the dialog opens. A preference command run while the dialog
  // is up does not alter these copies, and accept then writes the copies over it.
  page->flags = gd->prefflags;
  page->undolevels = gd->undolevels;
  page->backupinterval = gd->backupinterval;
  page->backupcount = gd->backupcount;
  // The length is bounded by the size of the field, so the copy stays inside gd->backuppath even
  // without a terminator.
  page->backupfolder.assign(gd->backuppath, strnlen(gd->backuppath, sizeof gd->backuppath));
  page->usetopbar = gd->usetopbar;
  page->showctrlkbe = gd->showctrlkbe;
  page->usesystemprinting = gd->usesystemprinting;
  page->autorememberwinpos = gd->autorememberwinpos;
  page->language = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_Locale));
  return page;
}

struct PreferencePage *create_typographic_prefs(struct WindowHandle *parent) {
  using namespace generalpages;
  auto *page = new (std::nothrow) TypographicPage{};
  if (!page) return nullptr;
  if (!makeHead(*page, kTypographicTitle, event_typographic_prefs, parent, kTypographicPage)) {
    free_typographic_prefs(page);
    return nullptr;
  }
  page->smartflags = gd->smartflags;
  VLM_DefaultTextAttributes(&page->attributes);
  // Marked as whole at once, because accept may hand the record over without the page ever having
  // been installed or edited.
  wholeRecord(page->attributes);
  if (const char *name = TV_GetAppArgData(vlmApp, "CHARACTERSET", 1)) page->characterset = name;
  return page;
}
