// The preferences dialog and its settings-file commands; the measurement
// and files pages, which the dialog builds itself.
//
// The dialog writes no preference itself: each page copies the values it
// edits when the dialog opens and, when the dialog is accepted, issues the
// command lines that set them, all inside one preference capture so that
// the settings file is written once. Pages never shown issue what they
// copied, so accepting re-issues every preference unchanged.
#include <iterator>
#include <new>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "prefs/prefs_internal.h"

namespace {

using talvenor::vlm::CommandLine;
using talvenor::vlm::tagItem;
using talvenor::vlm::tagValue;

// These ids must match the requester's controls: preference_callback ends the dialog on any of the
// five buttons, and Rpreferences then picks the action from the same ids.
constexpr uint16_t kDialog = 1093;
constexpr uint16_t kChooser = 10;
constexpr uint16_t kSaveButton = 1, kCancelButton = 2, kUseButton = 3, kLoadButton = 4, kSaveAsButton = 5;
// The capacity of the pages array, not the number of pages. Ten are made today, so pages can be
// added up to 20 before this has to grow.
constexpr uint16_t kPageRoom = 20;

constexpr uint16_t kStrings = 101;
constexpr uint16_t kLoadTitle = 79, kSaveAsTitle = 80;
constexpr uint32_t kSettingsFileType = 0x54565052u;  // "TVPR"

// Lives for one run of Rpreferences, which makes it and has freeDialog release it with all it
// points to. Entries of pages below pagecount are made pages; the rest stay null.
struct PreferenceDialog {
  WindowHandle *requester;
  List *pagelist;
  uint16_t pagecount;
  PreferencePage *pages[kPageRoom];
};

// ------------------------------------------------------------- controls

uintptr_t get(WindowHandle *page, uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(page, id, tag); }
// The value travels as a uintptr_t because the attribute call takes a variable tag list, ended
// here by TAG_END.
void set(WindowHandle *page, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(page, id, tag, value, TAG_END);
}
bool checked(WindowHandle *page, uint16_t id) { return get(page, id, CTRLATTR_State) != 0; }
void check(WindowHandle *page, uint16_t id, bool on) { set(page, id, CTRLATTR_State, on ? 1 : 0); }
// A pop-up's item; -1 (none) and items past the end read as `otherwise`.
uint16_t itemOf(WindowHandle *page, uint16_t id, uint16_t entries, uint16_t otherwise) {
  // The attribute comes back unsigned, so the cast is what lets "none" be seen as -1 and not as a
  // huge item number. With 12 entries, items 0 to 11 pass, while 12 and -1 give the fallback.
  const auto item = static_cast<intptr_t>(get(page, id, CTRLATTR_Current));
  return item >= 0 && item < entries ? static_cast<uint16_t>(item) : otherwise;
}

// A page's record begins with the head the dialog sees.
template <class Record>
Record *pageOf(PreferencePage *head) {
  // This holds only while head is the first member of Record. A page record that puts a field
  // before it would be read at the wrong place.
  return reinterpret_cast<Record *>(head);
}

// A new page record with its sub-requester; NULL when either cannot be made.
template <class Record>
Record *makePage(WindowHandle *parent, uint16_t title, uint16_t subrequester, PrefPageEventFunc event) {
  // The empty braces zero every working copy, so a field that the page's create function does not
  // fill starts at 0.
  auto *page = new (std::nothrow) Record{};
  if (!page) return nullptr;
  const char *name = TV_GetString(vlmApp, kStrings, title);
  // The head keeps the pointer to the title, not a copy of it. A missing string becomes an empty
  // name, so later code can pass the title on.
  page->head = {name ? name : "", event, parent, TV_CreateSubRequester(vlmApp, subrequester)};
  if (!page->head.subrequester) {
    delete page;
    return nullptr;
  }
  return page;
}

template <class Record>
void freePage(Record *page) {
  // Accepts null. The sub-requester goes first, since its pointer is kept in the record. A shown
  // page has to be detached before this, which Rpreferences does by sending PREFPAGE_REMOVE ahead
  // of freeDialog.
  if (!page) return;
  if (page->head.subrequester) TV_FreeSubRequester(page->head.subrequester);
  delete page;
}

void attach(PreferencePage *page) { TV_AddSubRequester(page->parent, page->subrequester, PREFPAGE_HOST); }
// Only the host control is named, not the page, so whatever is hosted there goes. When pages
// change, the old one must therefore be detached before the new one is attached.
void detach(PreferencePage *page) { TV_RemSubRequester(page->parent, PREFPAGE_HOST); }

// The save flag of an accept; false when the tag list lacks it.
bool saveFlag(const TagItem *tags, bool &save) {
  // A missing tag and a zero value are different answers: without the tag the accept issues
  // nothing and returns 0, while with a zero the lines are run without "SAVE".
  const TagItem *item = tagItem(tags, PREFPAGE_TAG);
  if (!item) return false;
  save = item->ti_Data != 0;
  return true;
}

// "SAVE" ends every line of an accept that saves.
int32_t issue(CommandLine &line, bool save) {
  // The word is appended to the caller's line and must be its last, so call this only after every
  // other word has been added.
  if (save) line.word("SAVE");
  return line.run();
}

// A unit outside the table reads as UNIT_SAMEAS, so the table is not indexed past its end. Working
// copies come from the global record unchecked and may hold such a number.
const char *unitWord(uint16_t unit) { return _measurementtypes[unit < UNIT_COUNT ? unit : UNIT_SAMEAS]; }

}  // namespace

// ------------------------------------------------------ measurement page

namespace {

constexpr uint16_t kMeasurementTitle = 500, kMeasurementPage = 1095;
constexpr uint16_t kOrigin = 110, kReverseAngle = 111, kHUnit = 120, kVUnit = 121, kRUnit = 122, kTUnit = 123;

// The units are unit numbers (UNIT_), not pop-up items. Only hunit differs from its item, by one,
// and that shift is made when the controls are filled and read.
struct MeasurementPage {
  PreferencePage head;
  uint16_t hunit, vunit, runit, tunit;
  uint16_t origin;  // 1: measured from the spread
  uint16_t reverseangle;
};

int32_t event_measurement_prefs(uint32_t event, PreferencePage *page, const TagItem *tags);

// The horizontal unit's pop-up starts at inches: it cannot be the same as
// itself.
void install_measurement_prefs(MeasurementPage *page) {
  WindowHandle *r = page->head.subrequester;
  set(r, kOrigin, CTRLATTR_Current, page->origin ? 1 : 0);
  check(r, kReverseAngle, page->reverseangle != 0);
  set(r, kHUnit, CTRLATTR_Current, page->hunit > UNIT_SAMEAS && page->hunit < UNIT_COUNT ? page->hunit - 1 : 0);
  set(r, kVUnit, CTRLATTR_Current, page->vunit < UNIT_COUNT ? page->vunit : UNIT_SAMEAS);
  set(r, kRUnit, CTRLATTR_Current, page->runit < UNIT_COUNT ? page->runit : UNIT_SAMEAS);
  set(r, kTUnit, CTRLATTR_Current, page->tunit < UNIT_COUNT ? page->tunit : UNIT_SAMEAS);
  // Attached last, when the controls already hold the working copies. The removal mirrors this and
  // reads the controls before it detaches them.
  attach(&page->head);
}

void remove_measurement_prefs(MeasurementPage *page) {
  WindowHandle *r = page->head.subrequester;
  // The fallback is expressed as a pop-up item, because the 1 added on the next line turns it back
  // into a unit. A unit of 5 is shown as item 4 and reads back as 5, also when the pop-up reports
  // no item.
  const uint16_t shown = page->hunit > UNIT_SAMEAS ? static_cast<uint16_t>(page->hunit - 1) : 0;
  page->hunit = static_cast<uint16_t>(itemOf(r, kHUnit, UNIT_COUNT - 1, shown) + 1);
  page->vunit = itemOf(r, kVUnit, UNIT_COUNT, page->vunit);
  page->runit = itemOf(r, kRUnit, UNIT_COUNT, page->runit);
  page->tunit = itemOf(r, kTUnit, UNIT_COUNT, page->tunit);
  page->origin = itemOf(r, kOrigin, 2, page->origin);
  page->reverseangle = checked(r, kReverseAngle) ? 1 : 0;
  detach(&page->head);
}

// All the values go out as one line, for example SETMEASUREMENTS COORDINATE h v RELATIVE r TEXT t
// FROM PAGE REVERSEANGLE FALSE, with the unit keywords in place of the letters. The answer is 1
// whatever the command returned.
int32_t accept_measurement_prefs(MeasurementPage *page, bool save) {
  CommandLine line("SETMEASUREMENTS");
  line.word("COORDINATE").word(unitWord(page->hunit)).word(unitWord(page->vunit));
  line.word("RELATIVE").word(unitWord(page->runit)).word("TEXT").word(unitWord(page->tunit));
  line.word("FROM").word(page->origin ? "SPREAD" : "PAGE");
  line.word("REVERSEANGLE").word(page->reverseangle ? "TRUE" : "FALSE");
  issue(line, save);
  return 1;
}

int32_t callback_measurement_prefs(MeasurementPage *, const WinMsg *) { return 0; }

void free_measurement_prefs(MeasurementPage *page) { freePage(page); }

int32_t event_measurement_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  auto *page = pageOf<MeasurementPage>(head);
  bool save = false;
  switch (event) {
    // The record is deleted here, so the caller must not touch the page after this event.
    case PREFPAGE_FREE: free_measurement_prefs(page); return 1;
    case PREFPAGE_INSTALL: install_measurement_prefs(page); return 1;
    case PREFPAGE_REMOVE: remove_measurement_prefs(page); return 1;
    case PREFPAGE_ACCEPT: return saveFlag(tags, save) ? accept_measurement_prefs(page, save) : 0;
    case PREFPAGE_CALLBACK: return callback_measurement_prefs(page, tagValue<const WinMsg *>(tags, PREFPAGE_TAG));
    default: return 0;
  }
}

}  // namespace

// The current values are read once, when the dialog opens. A preference changed elsewhere while it
// is open is not seen, and an accept sets it back to the copy.
struct PreferencePage *create_measurement_prefs(struct WindowHandle *parent) {
  auto *page = makePage<MeasurementPage>(parent, kMeasurementTitle, kMeasurementPage, event_measurement_prefs);
  if (!page) return nullptr;
  page->hunit = gd->hunit;
  page->vunit = gd->vunit;
  page->runit = gd->runit;
  page->tunit = gd->tunit;
  page->origin = gd->measurefromspread;
  page->reverseangle = gd->reverseangle;
  return &page->head;
}

// ------------------------------------------------------------ files page

namespace {

constexpr uint16_t kFilesTitle = 503, kFilesPage = 1110;
constexpr uint16_t kShowEveryFile = 140, kPasteInCenter = 141, kAutoColumns = 142, kColumnsLike = 143,
                   kSelectOnPaste = 144, kFilesHidden = 145, kNoExtensions = 146;

// filefilter and usefileextensions keep the sense they have in the global record. They are turned
// round only between the copies and the check boxes, so the accept can use them directly.
struct FilesPage {
  PreferencePage head;
  uint16_t autocolumns;
  uint16_t autocolumnslike;  // 1: like the previous page, 0: like the master page
  uint16_t filefilter, usefileextensions, pasteincenter, selectonpaste;
};

// The two file switches are shown the other way round: a box checked to
// see every file, and one to leave the extensions off.
void install_files_prefs(FilesPage *page) {
  WindowHandle *r = page->head.subrequester;
  check(r, kAutoColumns, page->autocolumns != 0);
  check(r, kShowEveryFile, page->filefilter == 0);
  check(r, kNoExtensions, page->usefileextensions == 0);
  check(r, kPasteInCenter, page->pasteincenter != 0);
  check(r, kSelectOnPaste, page->selectonpaste != 0);
  set(r, kColumnsLike, CTRLATTR_Current, page->autocolumnslike ? 1 : 0);
  set(r, kColumnsLike, CTRLATTR_Disabled, page->autocolumns ? 0 : 1);
  set(r, kFilesHidden, CTRLATTR_Hidden, 1);
  attach(&page->head);
}

void remove_files_prefs(FilesPage *page) {
  WindowHandle *r = page->head.subrequester;
  page->autocolumns = checked(r, kAutoColumns) ? 1 : 0;
  // The reverse of the install: "show every file" checked stores 0, which the accept sends as
  // FILEFILTER FALSE. Both directions must be changed together, or each showing of the page would
  // flip the value.
  page->filefilter = checked(r, kShowEveryFile) ? 0 : 1;
  page->usefileextensions = checked(r, kNoExtensions) ? 0 : 1;
  page->pasteincenter = checked(r, kPasteInCenter) ? 1 : 0;
  page->selectonpaste = checked(r, kSelectOnPaste) ? 1 : 0;
  // The signed comparison makes "no item" (-1) count as 0, the master page. The pop-up is read
  // even while it is disabled, so the choice survives switching the automatic columns off and on
  // again.
  page->autocolumnslike = static_cast<intptr_t>(get(r, kColumnsLike, CTRLATTR_Current)) > 0 ? 1 : 0;
  detach(&page->head);
}

// Five separate commands, each with its own line and its own "SAVE". The LIKE choice is sent only
// together with ON; with OFF the line does not mention it.
int32_t accept_files_prefs(FilesPage *page, bool save) {
  {
    CommandLine line("SETAUTOCOLUMNS");
    if (page->autocolumns)
      line.word("ON").word("LIKE").word(page->autocolumnslike ? "PREVIOUS" : "MASTERPAGE");
    else
      line.word("OFF");
    issue(line, save);
  }
  {
    CommandLine line("FILEFILTER");
    issue(line.word(page->filefilter ? "TRUE" : "FALSE"), save);
  }
  {
    CommandLine line("USEFILEEXTENSIONS");
    issue(line.word(page->usefileextensions ? "TRUE" : "FALSE"), save);
  }
  {
    CommandLine line("SETPASTEINCENTER");
    issue(line.word(page->pasteincenter ? "ON" : "OFF"), save);
  }
  {
    CommandLine line("SELECTONPASTE");
    issue(line.word(page->selectonpaste ? "ON" : "OFF"), save);
  }
  return 1;
}

// The frames' layout counts only while frames are added.
int32_t callback_files_prefs(FilesPage *page, const WinMsg *message) {
  // Reacts at once to the check box, using the new state carried by the message. The working copy
  // is left alone until the page is removed.
  if (message && message->type == WINMSG_CONTROL && message->id == kAutoColumns)
    set(page->head.subrequester, kColumnsLike, CTRLATTR_Disabled, message->data == 0 ? 1 : 0);
  return 0;
}

void free_files_prefs(FilesPage *page) { freePage(page); }

int32_t event_files_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  auto *page = pageOf<FilesPage>(head);
  bool save = false;
  switch (event) {
    case PREFPAGE_FREE: free_files_prefs(page); return 1;
    case PREFPAGE_INSTALL: install_files_prefs(page); return 1;
    case PREFPAGE_REMOVE: remove_files_prefs(page); return 1;
    case PREFPAGE_ACCEPT: return saveFlag(tags, save) ? accept_files_prefs(page, save) : 0;
    case PREFPAGE_CALLBACK: return callback_files_prefs(page, tagValue<const WinMsg *>(tags, PREFPAGE_TAG));
    default: return 0;
  }
}

}  // namespace

struct PreferencePage *create_files_prefs(struct WindowHandle *parent) {
  auto *page = makePage<FilesPage>(parent, kFilesTitle, kFilesPage, event_files_prefs);
  if (!page) return nullptr;
  page->autocolumns = gd->autocolumns;
  page->autocolumnslike = gd->autocolumnslike;
  page->filefilter = gd->filefilter;
  page->usefileextensions = gd->usefileextensions;
  page->pasteincenter = gd->pasteincenter;
  page->selectonpaste = gd->selectonpaste;
  return &page->head;
}

// ------------------------------------------------------------ the dialog

namespace {

// An index past the pages answers 0 and does nothing. The tag is sent with every event, also those
// that ignore it. The list lives on the stack, so a page must not keep a pointer to it.
int32_t sendPage(PreferenceDialog *dialog, uint16_t index, uint32_t event, uintptr_t data = 0) {
  PreferencePage *page = index < dialog->pagecount ? dialog->pages[index] : nullptr;
  if (!page || !page->event) return 0;
  const TagItem tags[] = {{PREFPAGE_TAG, data}, {TAG_END, 0}};
  return page->event(event, page, tags);
}

void runLine(const char *command, bool save) {
  CommandLine line(command);
  issue(line, save);
}

// One capture around every page's lines, so that a save writes the
// settings file once.
void acceptPages(PreferenceDialog *dialog, bool save) {
  // While the capture is open, a "SAVE" on a page's line does not write the file yet; the writing
  // waits for its end. The pages' answers are ignored, so the closing line runs even when a page
  // issued nothing.
  runLine("BEGINPREFCAPTURE", save);
  for (uint16_t i = 0; i < dialog->pagecount; ++i) sendPage(dialog, i, PREFPAGE_ACCEPT, save ? 1 : 0);
  runLine("ENDPREFCAPTURE", false);
}

// Also used for a dialog that is only partly built: pagecount covers just the pages made so far.
// The pages go before the requester that they hold as their parent.
void freeDialog(PreferenceDialog *dialog) {
  for (uint16_t i = 0; i < dialog->pagecount; ++i) sendPage(dialog, i, PREFPAGE_FREE);
  if (dialog->requester) TV_FreeRequester(dialog->requester);
  TV_FreeList(dialog->pagelist);
  delete dialog;
}

using PageMaker = PreferencePage *(*)(WindowHandle *);
// The order here is the order of the chooser, and gd->prefspage is an index into it. Moving an
// entry changes which page a remembered index opens.
constexpr PageMaker kPageMakers[] = {create_general_prefs, create_typographic_prefs, create_measurement_prefs,
                                     create_drawing_prefs, create_view_prefs,        create_files_prefs,
                                     create_paths_prefs,   create_editors_prefs,     create_toolbox_prefs,
                                     create_toolbar_prefs};
// Rpreferences fills the pages array without checking for room, so this is what keeps it within
// bounds.
static_assert(std::size(kPageMakers) <= kPageRoom);

// The file requester of the settings files; the chosen path, or empty.
bool chooseSettingsFile(int32_t mode, uint16_t title, ProgramStringId ok, char (&path)[GD_PATHSIZE]) {
  // A zeroed local copy, filled to one byte less than its size, so it stays terminated however
  // long the stored path is. The requester is given this buffer and its size, not the global
  // record's own.
  char folder[GD_PATHSIZE] = {};
  TV_strncpy(folder, gd->settingspath, sizeof folder - 1);
  // The written zeros separate the label from its pattern and end the pair; the literal's own
  // closing zero then ends the whole list.
  static const char kFilter[] = "Vellumet Preferences (*.ini)\0*.ini\0";
  const char *titleText = TV_GetString(vlmApp, kStrings, title);
  const char *okText = talvenor::vlm::programText(ok);
  const char *cancelText = talvenor::vlm::programText(STR_FILECANCEL);
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(titleText ? titleText : "")},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(okText ? okText : "")},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(cancelText ? cancelText : "")},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_Type, kSettingsFileType},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>(kFilter)},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("INI")},
                          {TAG_END, 0}};
  // Cleared first, so that a requester that leaves the buffer untouched is taken as no choice.
  path[0] = 0;
  return TV_FileRequesterA(vlmApp, mode, path, sizeof path, tags) && path[0];
}

// Cancelling the file requester runs no command at all. The line is run directly and not through
// issue, so it never carries "SAVE".
void settingsFileCommand(int32_t mode, uint16_t title, ProgramStringId ok, const char *command) {
  char path[GD_PATHSIZE];
  if (!chooseSettingsFile(mode, title, ok, path)) return;
  CommandLine line(command);
  line.word("FILE").word(path).run();
}

}  // namespace

int32_t preference_callback(struct WinMsg *message) {
  if (!message) return 0;
  // Rpreferences sets this pointer on the requester. The close box is answered before the null
  // check, so it ends the dialog even without it.
  auto *dialog = reinterpret_cast<PreferenceDialog *>(message->userdata);
  // The close box is the cancel button.
  if (message->type == WINMSG_CLOSE) return -1;
  if (!dialog) return 0;
  if (message->type == WINMSG_CONTROL) {
    switch (message->id) {
      // The buttons do no work here. Answering -1 ends the dialog, and Rpreferences acts once
      // TV_DoRequester has returned.
      case kSaveButton:
      case kCancelButton:
      case kUseButton:
      case kLoadButton:
      case kSaveAsButton: return -1;
      case kChooser: {
        const auto chosen = static_cast<intptr_t>(TV_GetReqObjAttr(dialog->requester, kChooser, CTRLATTR_Current));
        // No choice (-1) or the page already shown changes nothing.
        if (chosen < 0 || chosen >= dialog->pagecount || chosen == gd->prefspage) return 0;
        // The order matters: the old page must read its controls while gd->prefspage still names
        // it, and must leave the host before the next one enters. Going from page 0 to 5 removes
        // 0, stores 5, then installs 5.
        sendPage(dialog, gd->prefspage, PREFPAGE_REMOVE);
        gd->prefspage = static_cast<uint16_t>(chosen);
        sendPage(dialog, gd->prefspage, PREFPAGE_INSTALL);
        return 0;
      }
      // Any other control belongs to the shown page and is passed on below. The numbers of the
      // dialog's buttons and chooser never reach a page, so a page's own controls need different
      // ones.
      default: break;
    }
  } else if (message->type != WINMSG_REFRESH && message->type != WINMSG_OPEN && message->type != WINMSG_DRAWCONTROL) {
    return 0;
  }
  // The page's answer is dropped, so a page cannot end the dialog from its callback.
  sendPage(dialog, gd->prefspage, PREFPAGE_CALLBACK, reinterpret_cast<uintptr_t>(message));
  return 0;
}

void Rpreferences(void) {
  // Zeroed, so that freeDialog finds no pages and null pointers if a later step fails.
  auto *dialog = new (std::nothrow) PreferenceDialog{};
  if (!dialog) return;
  dialog->requester = TV_CreateRequester(vlmApp, kDialog);
  dialog->pagelist = TV_CreateList(vlmApp, TAG_END);
  if (!dialog->requester || !dialog->pagelist) {
    freeDialog(dialog);
    return;
  }
  TV_SetWindowAttr(dialog->requester, WINATTR_UserData, dialog, TAG_END);
  // All pages or no dialog: accepting without a page would drop its
  // preferences from a saved settings file.
  for (PageMaker make : kPageMakers) {
    PreferencePage *page = make(dialog->requester);
    if (!page) {
      freeDialog(dialog);
      return;
    }
    dialog->pages[dialog->pagecount++] = page;
  }
  // One list serves two controls: the chooser shows the node names, and the host gets each page's
  // sub-requester as the node's user data. Node order must equal page order, as the chosen item is
  // used as an index into pages.
  for (uint16_t i = 0; i < dialog->pagecount; ++i) {
    PreferencePage *page = dialog->pages[i];
    if (void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, page->title ? page->title : "", NODEATTR_UserData,
                                   page->subrequester, TAG_END))
      TV_AddNodeTail(dialog->pagelist, node);
  }
  // The last shown page is remembered in the global record between openings, after Cancel too. An
  // index beyond the pages falls back to the first one.
  if (gd->prefspage >= dialog->pagecount) gd->prefspage = 0;
  sendPage(dialog, gd->prefspage, PREFPAGE_INSTALL);
  TV_SetReqObjAttr(dialog->requester, kChooser, CTRLATTR_List, dialog->pagelist, CTRLATTR_Current, gd->prefspage,
                   TAG_END);
  TV_SetReqObjAttr(dialog->requester, PREFPAGE_HOST, CTRLATTR_List, dialog->pagelist, CTRLATTR_Current, gd->prefspage,
                   TAG_END);
  // Returns once the callback has answered -1. The close box ends it with a message that is not a
  // control's, which the next step reads as Cancel.
  const WinMsg *ending = TV_DoRequester(dialog->requester, preference_callback, reinterpret_cast<uintptr_t>(dialog));
  // Read first: the requester's message is refilled by what follows.
  const uint16_t button = ending && ending->type == WINMSG_CONTROL ? ending->id : kCancelButton;
  // Every accept works from the working copies alone.
  sendPage(dialog, gd->prefspage, PREFPAGE_REMOVE);
  switch (button) {
    case kSaveButton: acceptPages(dialog, true); break;
    case kUseButton: acceptPages(dialog, false); break;
    // The edits are dropped here: no page is accepted before the file is loaded.
    case kLoadButton: Rload_settings(); break;
    case kSaveAsButton:
      // The edits are applied first, without "SAVE", so that the new file receives them and the
      // program's own file is not rewritten by these lines. They stay applied if the file
      // requester is then cancelled.
      acceptPages(dialog, false);
      Rsave_settings_as();
      break;
    // Cancel issues no line, and the working copies vanish with the pages.
    default: break;
  }
  freeDialog(dialog);
}

void Rload_settings(void) { settingsFileCommand(FILEREQ_OPEN, kLoadTitle, STR_LOADBUTTON, "LOADSETTINGS"); }

void Rsave_settings_as(void) { settingsFileCommand(FILEREQ_SAVE, kSaveAsTitle, STR_SAVEBUTTON, "SAVESETTINGS"); }
