// The File menu's dialogs over revisions, imports and exports: the revision
// log asked before a save and the revision history; Import, Place Graphic,
// Insert Text, Export, Export Text and Export Graphic through the filters'
// file dialogs; files dropped on a document window and data dragged out.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::documents::nativeText;
using talvenor::vlm::documents::setText;

// ------------------------------------------------------------- revisions

namespace {

namespace entry {
// No button has the id 0, because endedBy returns 0 for the close box and the callers compare its
// result with these ids. revision_add and revision_edit put the Cancel label on kSaveOnly, since
// only kLog makes them store anything.
constexpr uint16_t kLog = 1, kSaveOnly = 2, kCancelSave = 3;
constexpr uint16_t kDescription = 10, kUser = 11, kDateTime = 12, kChoice = 20, kMajor = 21, kMinor = 22;
// Rows of the kChoice control, read back with currentOf. kEditing is set only by revision_edit,
// which hides the control at the same time.
constexpr int32_t kNextMajor = 0, kNextMinor = 1, kCustom = 2, kEditing = 3;
}  // namespace entry

namespace history {
// These ids are nonzero too, so that Rrevision_history can tell kOk from the close box by endedBy
// alone.
constexpr uint16_t kOk = 1, kCancel = 2, kAdd = 5, kEdit = 6, kDelete = 7, kList = 10, kShown = 20;
}  // namespace history

constexpr ProgramStringId kCancelLabel = STR_FILECANCEL;

// The working copies of the history dialog and the entries deleted from
// them, whose revisions go when the dialog is confirmed.
struct HistoryLists {
  // Each node's UserData points to the document revision it was copied from, or is null for an
  // entry added in the dialog. writeBack relies on that link to choose between updating and
  // creating.
  List *entries = nullptr;
  // Entries are moved here, not freed, so a node is on just one of the two lists and freeEntries
  // can be run over both.
  List *deleted = nullptr;
};

std::string stringOf(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

void setString(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// The control's attribute says disabled, so the sense is turned round here: on writes 0.
void enable(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

int32_t currentOf(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current));
}

// A version field's number: what does not read as one is 0, and a number
// beyond what a version holds is held at its limits, so that a typed
// 70000 does not become 4464.
uint16_t versionField(WindowHandle *requester, uint16_t id) {
  // Leading spaces and one sign are skipped, then digits are read up to the first other character:
  // " 12a" gives 12, and an empty field gives 0.
  const std::string text = stringOf(requester, id);
  int64_t value = 0;
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  // The sign is only remembered. A negative number is still read through and then answered with 0,
  // so "-5" gives 0 and not a wrapped 65531.
  const bool negative = at < text.size() && text[at] == '-';
  if (negative || (at < text.size() && text[at] == '+')) ++at;
  // The limit is applied after each digit, so a long run of digits cannot overflow: 7000 followed
  // by 0 becomes 65535, and a further digit leaves it at 65535.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), 65535);
  return negative ? 0 : static_cast<uint16_t>(value);
}

// The major version takes the high 16 bits and the minor the low 16, so 2.5 is 0x00020005. In this
// form a version fits the one userdata value that addrevision_callback receives.
uint32_t packVersion(uint16_t major, uint16_t minor) { return uint32_t{major} << 16 | minor; }

// One minor step above the highest version of the revisions (document
// revisions or working entries): 1.0 when there are none.
template <typename Record>
uint32_t proposedVersion(List *revisions) {
  // The start value 1.0 is also the floor: revisions with major 0 do not count. With 1.3, 2.0 and
  // 1.9 in the list the result is 2.1, whatever their order.
  uint16_t major = 1, minor = 0;
  for (void *node = TV_FirstNode(revisions); node; node = TV_NextNode(node)) {
    const auto *revision = static_cast<const Record *>(node);
    // A higher major discards the minor found so far, because minors are only compared within the
    // same major version.
    if (revision->major > major) {
      major = revision->major;
      minor = static_cast<uint16_t>(revision->minor + 1);
    } else if (revision->major == major) {
      minor = std::max<uint16_t>(minor, static_cast<uint16_t>(revision->minor + 1));
    }
  }
  return packVersion(major, minor);
}

// The date holds the year in its high 16 bits, then a byte each for month and day; the time holds
// hour and minute in its two top bytes. 0x07E80305 and 0x0E070000 give "2024/3/5 14:7". Numbers
// are not padded, which getrevisiondatetime does not mind when it reads the text back. The low 16
// bits of the time are not shown.
std::string dateTimeText(uint32_t date, uint32_t time) {
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%u %u:%u", date >> 16, (date >> 8) & 0xFFu, date & 0xFFu, time >> 24,
                (time >> 16) & 0xFFu);
  return text;
}

// The user the entry dialog offers: the account's full name, else its login.
std::string userName() {
  // The strings in the record point into this buffer, so the function returns std::string copies
  // and no pointer to them.
  std::vector<char> buffer(16384);
  passwd record{}, *found = nullptr;
  // A failed lookup and a user without an entry both give an empty name, which leaves the dialog's
  // user field blank.
  if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  if (found->pw_gecos && *found->pw_gecos) {
    const std::string gecos = found->pw_gecos;
    // The full name ends at the first comma: "First Last,Room 4" gives "First Last". Without a
    // comma find returns npos and substr takes the whole text. A text that starts with a comma
    // yields nothing, and the login is used.
    const std::string full = gecos.substr(0, gecos.find(','));
    if (!full.empty()) return full;
  }
  return found->pw_name ? found->pw_name : "";
}

// The version fields as a choice shows them: the proposal, the next major
// version, or open for the user's numbers.
void showChoice(WindowHandle *requester, int32_t choice, uint32_t proposal) {
  const bool custom = choice == entry::kCustom;
  enable(requester, entry::kMajor, custom);
  enable(requester, entry::kMinor, custom);
  // The numbers already in the fields stay, so the user edits from the version shown last.
  if (custom) return;
  const uint32_t major = proposal >> 16;
  // With a proposal of 2.5 the next major version shows as 3.0 and every other choice as 2.5. The
  // mask keeps the sum within 16 bits, as the cast in revision_add does, so the field shows the
  // number that is stored.
  setString(requester, entry::kMajor, std::to_string(choice == entry::kNextMajor ? (major + 1) & 0xFFFFu : major));
  setString(requester, entry::kMinor, std::to_string(choice == entry::kNextMajor ? 0u : proposal & 0xFFFFu));
}

// The entry dialog for a new revision, preset: the user, now, the next
// minor version; its OK disabled until a description is typed.
WindowHandle *newEntryDialog(uint32_t proposal) {
  // The caller owns the requester and must free it with TV_FreeRequester. It must also pass the
  // same proposal to TV_DoRequester, because addrevision_callback fills the version fields from
  // that value when the choice changes.
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_REVISIONENTRY);
  if (!requester) return nullptr;
  setString(requester, entry::kUser, userName());
  setString(requester, entry::kDescription, "");
  // Matches the empty description set just before; addrevision_callback enables the button once
  // the field holds text.
  enable(requester, entry::kLog, false);
  setString(requester, entry::kDateTime, dateTimeText(TV_GetDate(), TV_GetTime()));
  TV_SetReqObjAttr(requester, entry::kChoice, CTRLATTR_Current, entry::kNextMinor, TAG_END);
  showChoice(requester, entry::kNextMinor, proposal);
  return requester;
}

// How the dialog ended: the id of the button, 0 for the close box.
uint16_t endedBy(const WinMsg *ending) { return ending && ending->type == WINMSG_CONTROL ? ending->id : 0; }

bool sameText(const VStr64 &a, const VStr64 &b) {
  // The lengths are compared first, so a text that is only the beginning of the other counts as
  // different. The byte count is held to the array's size, so a larger length does not read past
  // the text.
  return a.length == b.length && !std::memcmp(a.text, b.text, std::min<uint32_t>(a.length, sizeof a.text));
}
bool sameText(const VStr256 &a, const VStr256 &b) {
  return a.length == b.length && !std::memcmp(a.text, b.text, std::min<uint32_t>(a.length, sizeof a.text));
}

// Appends a working entry to the list and returns it, or null when the node cannot be made. With a
// null source the fields are left for the caller to fill, and the caller must then name the entry
// again.
RevisionEntry *makeEntry(List *entries, Revision *copied) {
  auto *made = static_cast<RevisionEntry *>(
      TV_CreateNode(vlmApp, sizeof(RevisionEntry), NODEATTR_UserData, reinterpret_cast<uintptr_t>(copied), TAG_END));
  if (!made) return nullptr;
  if (copied) {
    made->kind = copied->kind;
    made->date = copied->date;
    made->time = copied->time;
    made->major = copied->major;
    made->minor = copied->minor;
    made->user = copied->user;
    made->description = copied->description;
  }
  // The name is built from the fields, so this has to come after they are copied.
  setrevisionname(made);
  TV_AddNodeTail(entries, made);
  return made;
}

// Null means that the entry was added in the dialog and has no revision in the document yet.
Revision *copiedRevision(RevisionEntry *working) {
  return reinterpret_cast<Revision *>(TV_GetNodeAttr(working, NODEATTR_UserData));
}

// The list shown with one entry selected (none for NULL), its description
// beside it, Edit and Delete only with a selection.
void showEntries(WindowHandle *requester, List *entries, RevisionEntry *selected) {
  // The list is taken off the control and handed over anew below, so that changed names and rows
  // are picked up.
  TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, nullptr, TAG_END);
  // The control wants a row number, so the entry's position is counted: the third entry gives 2. A
  // null or unlisted entry leaves -1, which means no selection.
  int32_t row = -1, at = 0;
  for (void *node = TV_FirstNode(entries); node; node = TV_NextNode(node), ++at)
    if (node == selected) row = at;
  TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, entries, CTRLATTR_Current, row, TAG_END);
  setString(requester, history::kShown, selected ? nativeText(selected->description) : std::string());
  enable(requester, history::kEdit, selected != nullptr);
  enable(requester, history::kDelete, selected != nullptr);
}

RevisionEntry *selectedEntry(WindowHandle *requester, List *entries) {
  const int32_t row = currentOf(requester, history::kList);
  // A negative row means that nothing is selected, and the callers then get null.
  return row >= 0 ? static_cast<RevisionEntry *>(TV_FindNodePos(entries, row)) : nullptr;
}

void freeEntries(List *entries) {
  // Rrevision_history calls this even for a list that could not be created.
  if (!entries) return;
  while (void *node = TV_RemoveNodeHead(entries)) TV_FreeNode(node);
  TV_FreeList(entries);
}

// The working entries written into the document: new ones made, changed
// ones copied back, deleted ones unlinked and freed. Not an undo step.
bool writeBack(Document *document, const HistoryLists &lists) {
  // Becomes true only when the document is really altered, so confirming the dialog without edits
  // does not mark the document as changed.
  bool changed = false;
  for (void *node = TV_FirstNode(lists.entries); node; node = TV_NextNode(node)) {
    auto *working = static_cast<RevisionEntry *>(node);
    Revision *revision = copiedRevision(working);
    // An entry added in the dialog gets its revision only now; cancelling therefore leaves nothing
    // behind in the document.
    if (!revision) {
      revision = VLM_CreateRevision(&document->le, nullptr);
      // An entry whose revision cannot be made is skipped, and the rest are still written.
      if (!revision) continue;
    } else if (revision->kind == working->kind && revision->date == working->date && revision->time == working->time &&
               revision->major == working->major && revision->minor == working->minor &&
               sameText(revision->user, working->user) && sameText(revision->description, working->description)) {
      // The entry equals its revision in every field, so nothing is copied and changed stays as it
      // was.
      continue;
    }
    revision->kind = working->kind;
    revision->date = working->date;
    revision->time = working->time;
    revision->major = working->major;
    revision->minor = working->minor;
    revision->user = working->user;
    revision->description = working->description;
    changed = true;
  }
  for (void *node = TV_FirstNode(lists.deleted); node; node = TV_NextNode(node)) {
    Revision *revision = copiedRevision(static_cast<RevisionEntry *>(node));
    // An entry both added and deleted in the same dialog never reached the document.
    if (!revision) continue;
    // The document's pointer to the current revision is cleared first, since the revision is about
    // to be freed.
    if (document->currentrevision == revision) document->currentrevision = nullptr;
    // The revision must leave the document's list before it is deleted, or the list would still
    // hold the freed node.
    VLM_RemoveHNode(document->le.revisions, revision, nullptr);
    VLM_DeleteRevision(revision, nullptr);
    changed = true;
  }
  return changed;
}

}  // namespace

// Reads up to five numbers in the order year, month, day, hour, minute, the reverse of
// dateTimeText. "2024/3/5 14:7" gives the date 0x07E80305 and the time 0x0E070000. Numbers that
// are missing stay 0, and a null text sets both fields to 0. The entry's name is not refreshed;
// the callers do that with setrevisionname.
void getrevisiondatetime(RevisionEntry *working, const char *text) {
  uint32_t numbers[5] = {};
  size_t current = 0;
  for (const char *at = text ? text : ""; *at && current < 5; ++at) {
    const char c = *at;
    // Each separator moves on to the next number, so two in a row leave one number at 0. Any other
    // character is passed over without ending the number.
    if (c >= '0' && c <= '9')
      numbers[current] = numbers[current] * 10u + static_cast<uint32_t>(c - '0');
    else if (c == ' ' || c == '-' || c == '/' || c == ':')
      ++current;
  }
  // The masks keep each number in its own bits, so one that is too large cannot spill into its
  // neighbour. The low 16 bits of the time are always 0 here.
  working->date = (numbers[0] & 0xFFFFu) << 16 | (numbers[1] & 0xFFu) << 8 | (numbers[2] & 0xFFu);
  working->time = (numbers[3] & 0xFFu) << 24 | (numbers[4] & 0xFFu) << 16;
}

// Builds the row's text from the fields, such as "v1.4 2024-03-05 14:07" followed by the user. It
// is not updated by itself, so it must be called again after version, date, time or user change.
void setrevisionname(RevisionEntry *working) {
  char text[64 + talvenor::vlm::documents::kNativeNameSize];
  // snprintf cuts the text at the buffer's size, so a long user name shortens the row instead of
  // overrunning the array.
  std::snprintf(text, sizeof text, "v%d.%d %04d-%02d-%02d %02d:%02d %s", working->major, working->minor,
                static_cast<int>(working->date >> 16), static_cast<int>((working->date >> 8) & 0xFFu),
                static_cast<int>(working->date & 0xFFu), static_cast<int>(working->time >> 24),
                static_cast<int>((working->time >> 16) & 0xFFu), nativeText(working->user).c_str());
  TV_SetNodeAttr(working, NODEATTR_Name, text, TAG_END);
}

// Shared by Radd_revision, revision_add and revision_edit. It returns -1 to end the dialog and 0
// to keep it open; what the ending button means is left to the caller, which asks endedBy. The
// message's userdata must be a packed version.
int32_t addrevision_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case entry::kLog:
    case entry::kSaveOnly:
    case entry::kCancelSave: return -1;
    case entry::kChoice:
      // The userdata is the packed proposal given to TV_DoRequester, so switching the choice back
      // and forth shows the same numbers each time.
      showChoice(requester, currentOf(requester, entry::kChoice), static_cast<uint32_t>(message->userdata));
      break;
    // Checked again whenever the description reports, so clearing the text disables the button
    // again.
    case entry::kDescription: enable(requester, entry::kLog, !stringOf(requester, entry::kDescription).empty()); break;
    default: break;
  }
  return 0;
}

// Returns 1 when the save may go on and 0 when the user called it off. The log entry is made by a
// LOGREVISION command and not by writing to the document here.
int32_t Radd_revision(void) {
  Document *document = CurDocument;
  // Without a document, or with revision tracking switched off, nothing is asked and the save goes
  // on.
  if (!document || !(gd->prefflags & PREF_REVISIONTRACKING)) return 1;
  const uint32_t proposal = proposedVersion<Revision>(document->le.revisions);
  WindowHandle *requester = newEntryDialog(proposal);
  // Without its dialog the save goes on unlogged rather than being refused.
  if (!requester) return 1;
  const uint16_t ended = endedBy(TV_DoRequester(requester, addrevision_callback, proposal));
  // Besides kCancelSave this catches the close box, for which endedBy gives 0, so closing the
  // dialog also stops the save.
  if (ended != entry::kLog && ended != entry::kSaveOnly) {
    TV_FreeRequester(requester);
    return 0;
  }
  // The fields can only be read while the requester exists, so it is freed after the command has
  // been built and run.
  const std::string description = stringOf(requester, entry::kDescription);
  // Logging needs a description even when the Log button ended the dialog; without one the save
  // goes on as with kSaveOnly.
  if (ended == entry::kLog && !description.empty()) {
    CommandLine line("LOGREVISION");
    line.word("DESCRIPTION").word(description.c_str());
    const std::string user = stringOf(requester, entry::kUser);
    if (!user.empty()) line.word("USER").word(user.c_str());
    // Only a custom version is sent as numbers, so 3 and 2 add "VERSION 3 2". For the other
    // choices the command is told which part to bump and not the number shown in the dialog.
    switch (currentOf(requester, entry::kChoice)) {
      case entry::kCustom:
        line.word("VERSION")
            .word(std::to_string(versionField(requester, entry::kMajor)).c_str())
            .word(std::to_string(versionField(requester, entry::kMinor)).c_str());
        break;
      case entry::kNextMajor: line.word("BUMPMAJOR"); break;
      default: line.word("BUMPMINOR"); break;
    }
    line.run();
  }
  TV_FreeRequester(requester);
  return 1;
}

// Adds to the working list only; the document is untouched until writeBack. Returns the new entry
// for showEntries to select, or null when the dialog was cancelled or something could not be made.
RevisionEntry *revision_add(List *entries) {
  // The proposal is taken from the working entries, so it counts those added since the history
  // dialog opened and leaves out those deleted in it.
  const uint32_t proposal = proposedVersion<RevisionEntry>(entries);
  WindowHandle *requester = newEntryDialog(proposal);
  if (!requester) return nullptr;
  TV_SetReqObjAttr(requester, entry::kSaveOnly, CTRLATTR_Label, programText(kCancelLabel), TAG_END);
  RevisionEntry *made = nullptr;
  const uint16_t ended = endedBy(TV_DoRequester(requester, addrevision_callback, proposal));
  const std::string description = stringOf(requester, entry::kDescription);
  if (ended == entry::kLog && !description.empty()) {
    // The null source marks the entry as new, which makes writeBack create a revision for it.
    made = makeEntry(entries, nullptr);
    if (made) {
      made->kind = REVISION_MODIFIED;
      setText(made->user, stringOf(requester, entry::kUser).c_str());
      setText(made->description, description.c_str());
      switch (currentOf(requester, entry::kChoice)) {
        case entry::kCustom:
          made->major = versionField(requester, entry::kMajor);
          made->minor = versionField(requester, entry::kMinor);
          break;
        case entry::kNextMajor:
          // The same step showChoice displays: a proposal of 2.5 is stored as 3.0.
          made->major = static_cast<uint16_t>((proposal >> 16) + 1);
          made->minor = 0;
          break;
        default:
          made->major = static_cast<uint16_t>(proposal >> 16);
          // The cast keeps the low 16 bits, which are the minor version: 0x00020005 gives 5.
          made->minor = static_cast<uint16_t>(proposal);
          break;
      }
      getrevisiondatetime(made, stringOf(requester, entry::kDateTime).c_str());
      // makeEntry named the entry before its fields were filled, so the name is built a second
      // time.
      setrevisionname(made);
    }
  }
  TV_FreeRequester(requester);
  return made;
}

// Returns 1 when the user confirmed, even if no field differs; whether the revision needs changing
// is decided later by writeBack. The entry's kind and its link to the document's revision are not
// touched.
int32_t revision_edit(RevisionEntry *working) {
  if (!working) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_REVISIONENTRY);
  if (!requester) return 0;
  TV_SetReqObjAttr(requester, entry::kSaveOnly, CTRLATTR_Label, programText(kCancelLabel), TAG_END);
  setString(requester, entry::kUser, nativeText(working->user));
  setString(requester, entry::kDescription, nativeText(working->description));
  setString(requester, entry::kDateTime, dateTimeText(working->date, working->time));
  // The callback only reacts to changes, so the button's first state has to follow the description
  // already there.
  enable(requester, entry::kLog, working->description.length != 0);
  // An entry keeps its own version: the choice is hidden, the numbers open.
  TV_SetReqObjAttr(requester, entry::kChoice, CTRLATTR_Current, entry::kEditing, CTRLATTR_Hidden, 1, TAG_END);
  setString(requester, entry::kMajor, std::to_string(working->major));
  setString(requester, entry::kMinor, std::to_string(working->minor));
  enable(requester, entry::kMajor, true);
  enable(requester, entry::kMinor, true);
  const uint16_t ended =
      endedBy(TV_DoRequester(requester, addrevision_callback, packVersion(working->major, working->minor)));
  int32_t changed = 0;
  // Any other ending, the close box included, leaves the entry as it was.
  if (ended == entry::kLog) {
    setText(working->user, stringOf(requester, entry::kUser).c_str());
    setText(working->description, stringOf(requester, entry::kDescription).c_str());
    working->major = versionField(requester, entry::kMajor);
    working->minor = versionField(requester, entry::kMinor);
    getrevisiondatetime(working, stringOf(requester, entry::kDateTime).c_str());
    setrevisionname(working);
    changed = 1;
  }
  TV_FreeRequester(requester);
  return changed;
}

// Runs the history dialog on the working lists alone. OK and Cancel both just end it, and
// Rrevision_history decides from the button whether the lists are written back.
int32_t revision_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  // Points to the lists in Rrevision_history's frame, which stay alive because that function waits
  // in TV_DoRequester.
  auto *lists = reinterpret_cast<HistoryLists *>(message->userdata);
  if (!lists) return 0;
  switch (message->id) {
    case history::kOk:
    case history::kCancel: return -1;
    case history::kAdd:
      // The entry dialog runs to its end inside this call; when it is cancelled the list and its
      // selection stay as they were.
      if (RevisionEntry *made = revision_add(lists->entries)) showEntries(requester, lists->entries, made);
      break;
    case history::kEdit:
      // The list is shown again because an edit may have changed the entry's name, and the same
      // entry stays selected.
      if (RevisionEntry *chosen = selectedEntry(requester, lists->entries); chosen && revision_edit(chosen))
        showEntries(requester, lists->entries, chosen);
      break;
    case history::kDelete:
      if (RevisionEntry *chosen = selectedEntry(requester, lists->entries)) {
        // The control lets go of the list before a node is taken out of it; showEntries below
        // attaches it again.
        TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, nullptr, TAG_END);
        TV_RemoveNode(chosen);
        // Kept and not freed, because writeBack still needs its link to find the revision to
        // delete, and after Cancel that revision must survive.
        TV_AddNodeTail(lists->deleted, chosen);
      }
      showEntries(requester, lists->entries, nullptr);
      break;
    case history::kList:
      // Only the description and the buttons follow the click; the list is not set again, as the
      // control already shows the selected row.
      if (RevisionEntry *chosen = selectedEntry(requester, lists->entries)) {
        setString(requester, history::kShown, nativeText(chosen->description));
        enable(requester, history::kEdit, true);
        enable(requester, history::kDelete, true);
      }
      break;
    default: break;
  }
  return 0;
}

void Rrevision_history(void) {
  Document *document = CurDocument;
  if (!document) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_REVISIONHISTORY);
  // Both lists are created before any check, so the cleanup at the end is the same for each way
  // out.
  HistoryLists lists{TV_CreateList(vlmApp, TAG_END), TV_CreateList(vlmApp, TAG_END)};
  // Also ends the copying loop: the first entry that cannot be made stops it, and the dialog is
  // not shown with part of the history.
  bool made = requester && lists.entries && lists.deleted;
  for (void *node = TV_FirstNode(document->le.revisions); made && node; node = TV_NextNode(node))
    made = makeEntry(lists.entries, static_cast<Revision *>(node)) != nullptr;
  if (made) {
    showEntries(requester, lists.entries, nullptr);
    const uint16_t ended = endedBy(TV_DoRequester(requester, revision_callback, reinterpret_cast<uintptr_t>(&lists)));
    // The list is detached before the entries are written back and freed, so the control does not
    // hold on to it.
    TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, nullptr, TAG_END);
    // Only OK reaches writeBack, and the document is reported as changed only if writeBack altered
    // something.
    if (ended == history::kOk && writeBack(document, lists)) VLM_DocumentChanged(document);
  }
  if (requester) TV_FreeRequester(requester);
  // Frees the working copies only; the document's own revisions are not on these lists.
  freeEntries(lists.entries);
  freeEntries(lists.deleted);
}

// ------------------------------------------------ import and export dialogs

namespace {

constexpr uint32_t kDisplayTag = 0x800000EEu;
constexpr uint32_t kRecordedLine = TAG_USER + 0x1D;
constexpr uint32_t kChoiceText = TAG_USER + 0x15;
// The undo step travels under two tags: kStep when a load is begun with VLM_BeginLoadA, and this
// one in the tag list for the filters.
constexpr uint32_t kStepTag = 0x800000C2u;
constexpr uint32_t kLoadInteractive = 0x80000001u, kDropPoint = 0x80000002u, kUseWindow = 0x80000003u,
                   kStep = 0x80000004u, kFitSize = 0x80000005u;

// A text load into the selection, in the step.
LoadContext *beginTextLoad(Document *document, UndoCapture *step) {
  // The step stays the caller's: when this returns null, the caller has to abort it. The page
  // argument is null because the text goes to the document's selection.
  const TagItem tags[] = {{kLoadInteractive, 1}, {kStep, reinterpret_cast<uintptr_t>(step)}, {TAG_END, 0}};
  return VLM_BeginLoadA(DATAKIND_TEXT, document, nullptr, tags);
}
constexpr ProgramStringId kTextButton = STR_INSERTBUTTON, kGraphicButton = STR_PLACEBUTTON,
                          kExportButton = STR_PDFPROMPT;

// What a menu import or export hands the filter family: the file dialog
// on the kind's folder with the user's choice of filter, the line that
// gathers the filter's options, and the buffers the dialog fills, which
// live as long as the call.
struct FileDialogCall {
  // The tags hold the addresses of name, folder and called, so the object must not be copied or
  // moved once it is built, and must outlive every use of its tag list.
  char name[TV_PATHSIZE] = {};
  char folder[TV_PATHSIZE] = {};
  const char *called = nullptr;
  std::vector<TagItem> tags;

  FileDialogCall(const char *startFolder, ProgramStringId title, ProgramStringId choiceText, MacroCmd *line,
                 const char *preselected) {
    // The dialog works on a copy, so cancelling leaves the remembered folder as it was.
    StringCopy(folder, startFolder);
    const char *titleText = programText(title);
    add(MODTAG_HostFunctions, modfunctbl);
    add(kDisplayTag, gd->display);
    add(MODTAG_CalledName, &called);
    if (preselected) add(MODTAG_Selected, preselected);
    add(MODTAG_FileName, name);
    add(MODTAG_FileNameSize, sizeof name);
    add(MODTAG_Folder, folder);
    add(MODTAG_FolderSize, sizeof folder);
    add(MODTAG_RequesterTitle, titleText);
    add(MODTAG_ChoiceTitle, titleText);
    add(MODTAG_ChoiceButton1, programText(choiceText));
    add(MODTAG_ChoiceButton2, programText(STR_FILECANCEL));
    add(kChoiceText, programText(STR_FILEFORMAT));
    add(MODTAG_Progress, 1);
    add(kRecordedLine, line);
    add(MODTAG_NoInteraction, 0);
    // Added only with a current window, since the exports themselves check just for a document.
    if (CurDWindow) add(MODTAG_Window, CurDWindow->window);
    add(MODTAG_OptionsCallback, reinterpret_cast<void *>(AppGUI));
  }
  template <typename T>
  void add(uint32_t tag, T *value) {
    // Pointers of every type go through this overload and plain numbers through the next, so call
    // sites need no casts.
    tags.push_back({tag, reinterpret_cast<uintptr_t>(value)});
  }
  void add(uint32_t tag, uintptr_t value) { tags.push_back({tag, value}); }
  // Call it once, after the last add: it closes the list with TAG_END, and tags behind that would
  // not be read. The pointer returned is into the vector, so a later add could also leave it
  // dangling.
  const TagItem *list(void *context) {
    tags.push_back({MODTAG_Object, reinterpret_cast<uintptr_t>(context)});
    tags.push_back({TAG_END, 0});
    return tags.data();
  }

  // FILE with the path chosen and FILTER with the filter that answered;
  // the dialog opens next time in the folder chosen now.
  void finishLine(MacroCmd *line, char *kindFolder, size_t kindFolderSize) const {
    // Called only after the filter succeeded. The filter's own options are already on the line, so
    // the result reads: command, options, FILE and path, FILTER and name, STATUS.
    char path[TV_PATHSIZE] = {};
    if (name[0] && TV_MakePathAH(vlmApp, folder, name, path, sizeof path)) {
      TV_AddCmdStr(line, "FILE");
      TV_AddCmdStr(line, path);
    }
    if (called && *called) {
      TV_AddCmdStr(line, "FILTER");
      TV_AddCmdStr(line, called);
    }
    TV_AddCmdStr(line, "STATUS");
    // The length must be strictly smaller so that the terminating zero fits; a folder that is too
    // long leaves the earlier one remembered.
    if (folder[0] && std::strlen(folder) < kindFolderSize) StringCopy(kindFolder, folder);
  }
};

// The middle of what the window shows, and the size a graphic placed there
// may take: no more than the window shows of it, nor than the spread.
void viewCentre(const DWindow &window, COORD centre[2], COORD fit[2]) {
  const CBBox &visible = window.visible;
  // The sum is made in 64 bits so that two large coordinates cannot overflow: edges at 100 and 300
  // give 200.
  centre[0] = static_cast<COORD>((int64_t{visible.left} + visible.right) >> 1);
  centre[1] = static_cast<COORD>((int64_t{visible.top} + visible.bottom) >> 1);
  // With 500 visible of a spread 400 wide, the width allowed is 400.
  fit[0] = std::min<COORD>(visible.right - visible.left, window.spreadwidth);
  fit[1] = std::min<COORD>(visible.bottom - visible.top, window.spreadheight);
}

bool textMode(const DWindow *window) { return window && window->mousemode == TOOL_TEXT; }

bool hasTextSelection(const Document *document) { return document && !TV_IsListEmpty(document->textselections); }

bool hasObjectSelection(Document *document) {
  // The clone is made only to look into it and is freed below. It can exist and still hold no
  // object, hence the call to VLM_FirstObject.
  List *objects = document ? VLM_CloneSelection(document, 1) : nullptr;
  if (!objects) return false;
  OBEntry *cursor = nullptr;
  const bool any = VLM_FirstObject(objects, &cursor) != nullptr;
  VLM_FreeOBList(objects);
  return any;
}

}  // namespace

void Rimport(void) {
  if (!CurDWindow) return;
  // Text needs both the text tool and a text selection; in all other cases the import places a
  // graphic.
  if (textMode(CurDWindow) && hasTextSelection(CurDocument))
    Rinsert_text();
  else
    Rplace_graphic();
}

void Rexport(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  // The range test relies on the object tools having consecutive values from TOOL_OBJECT to
  // TOOL_CROP. With no fitting selection neither branch runs and nothing is exported.
  if (window->mousemode >= TOOL_OBJECT && window->mousemode <= TOOL_CROP && hasObjectSelection(CurDocument))
    Rexport_graphic();
  else if (textMode(window) && hasTextSelection(CurDocument))
    Rexport_text();
}

// The text file the user picks read into the text selection through the
// filter the user picks, in one undo step; the line that repeats it is
// recorded, not run.
void Rinsert_text(void) {
  Document *document = CurDocument;
  if (!document) return;
  // Opened before the load because the load context is given the step. From here on each way out
  // has to end or abort it.
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_INSERTTEXTTITLE));
  if (!step) return;
  MacroCmd *line = TV_BeginCmd(vlmApp, "INSERTTEXT");
  LoadContext *context = line ? beginTextLoad(document, step) : nullptr;
  if (!context) {
    // The line may be what failed, so it is freed only if it exists.
    if (line) TV_FreeCmd(line);
    VLM_AbortUndoCapture(step);
    return;
  }
  FileDialogCall call(gd->textpath, STR_INSERTTEXTTITLE, kTextButton, line, nullptr);
  // Has to be added before list closes the tags.
  call.add(kStepTag, step);
  const TagItem *tags = call.list(context);
  if (loadThroughFilters(context, tags, DATAKIND_TEXT)) {
    call.finishLine(line, gd->textpath, sizeof gd->textpath);
    // Recording does not take the line over: it is freed below after success and failure alike.
    TV_RecordCmd(line);
    VLM_EndUndoCapture(step);
  } else {
    VLM_AbortUndoCapture(step);
  }
  TV_FreeCmd(line);
}

// The picture, drawing or EPS file the user picks as a new object: in the
// middle of the view and shrunk to fit it with paste-in-centre, else where
// the user drags it out; one undo step, the line recorded.
void Rplace_graphic(void) {
  Document *document = CurDocument;
  DWindow *window = CurDWindow;
  // The load is begun on the window's top page, so a window without one cannot take a graphic.
  if (!document || !window || !window->toppage) return;
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_PLACEGRAPHICTITLE));
  if (!step) return;
  COORD centre[2] = {}, fit[2] = {};
  // centre and fit are passed by address in the load tags, so they live in this function until the
  // load is over.
  viewCentre(*window, centre, fit);
  MacroCmd *line = TV_BeginCmd(vlmApp, "PLACEGRAPHIC");
  const TagItem centred[] = {{kLoadInteractive, 1},
                             {kDropPoint, reinterpret_cast<uintptr_t>(centre)},
                             {kFitSize, reinterpret_cast<uintptr_t>(fit)},
                             {kStep, reinterpret_cast<uintptr_t>(step)},
                             {TAG_END, 0}};
  const TagItem dragged[] = {
      {kLoadInteractive, 1}, {kUseWindow, 1}, {kStep, reinterpret_cast<uintptr_t>(step)}, {TAG_END, 0}};
  LoadContext *context =
      line ? VLM_BeginLoadA(DATAKIND_VECTOR, document, window->toppage, gd->pasteincenter ? centred : dragged)
           : nullptr;
  if (!context) {
    if (line) TV_FreeCmd(line);
    VLM_AbortUndoCapture(step);
    return;
  }
  FileDialogCall call(gd->graphicpath, STR_PLACEGRAPHICTITLE, kGraphicButton, line, nullptr);
  call.add(kStepTag, step);
  const TagItem *tags = call.list(context);
  // The context is begun for vector data, but the filters may deliver a bitmap, vector data or
  // EPS.
  if (loadThroughFilters(context, tags, DATAKIND_BITMAP | DATAKIND_VECTOR | DATAKIND_EPS)) {
    call.finishLine(line, gd->graphicpath, sizeof gd->graphicpath);
    TV_AddCmdStr(line, "AT");
    VLM_AddCmdHCOORD(line, centre[0]);
    VLM_AddCmdVCOORD(line, centre[1]);
    TV_RecordCmd(line);
    VLM_EndUndoCapture(step);
  } else {
    VLM_AbortUndoCapture(step);
  }
  TV_FreeCmd(line);
}

// The text selection written to the file the user picks through the filter
// the user picks; the line recorded with the filter's options.
void Rexport_text(void) {
  Document *document = CurDocument;
  if (!document) return;
  MacroCmd *line = TV_BeginCmd(vlmApp, "EXPORTTEXT");
  // No object list is given: the text comes from the document's own selection, which Rexport has
  // checked before calling.
  SaveContext *context = line ? VLM_BeginSave(DATAKIND_TEXT, document, nullptr, TAG_END) : nullptr;
  if (!context) {
    if (line) TV_FreeCmd(line);
    return;
  }
  FileDialogCall call(gd->textpath, STR_EXPORTTEXTTITLE, kExportButton, line, "iff-ctxt");
  call.add(MODTAG_Backup, uintptr_t{0});
  // The same list serves the filter call and then VLM_EndSaveA, so call has to live past both.
  const TagItem *tags = call.list(context);
  VLM_SetBusyPointer(vlmApp);
  // A context that was begun is finished exactly once: ended after success, aborted otherwise.
  if (TV_DoModuleA(gd->filtermodules, MODCMD_Save, DATAKIND_TEXT, context, tags)) {
    VLM_EndSaveA(context, tags);
    call.finishLine(line, gd->textpath, sizeof gd->textpath);
    TV_AddCmdStr(line, "ALERT");
    TV_RecordCmd(line);
  } else {
    VLM_AbortSave(context);
  }
  VLM_RestorePointer(vlmApp);
  TV_FreeCmd(line);
}

// The selection written through the filter the user picks, rendered when
// that filter takes another kind of data. The command that repeats it is
// recorded, not run: the filter adds its option words while it writes,
// and the file and filter chosen follow.
void Rexport_graphic(void) {
  Document *document = CurDocument;
  if (!document) return;
  // The clone belongs to this function. The save context works on it, so it is freed only after
  // the context has been ended or aborted.
  List *objects = VLM_CloneSelection(document, 1);
  OBEntry *cursor = nullptr;
  if (!objects || !VLM_FirstObject(objects, &cursor)) {
    if (objects) VLM_FreeOBList(objects);
    return;
  }
  MacroCmd *line = TV_BeginCmd(vlmApp, "EXPORTGRAPHIC");
  SaveContext *context = line ? VLM_BeginSave(DATAKIND_VECTOR, document, objects, TAG_END) : nullptr;
  if (!context) {
    if (line) TV_FreeCmd(line);
    VLM_FreeOBList(objects);
    return;
  }
  FileDialogCall call(gd->graphicpath, STR_EXPORTGRAPHICTITLE, kExportButton, line, "iff-ilus");
  call.add(MODTAG_Backup, uintptr_t{0});
  const TagItem *tags = call.list(context);
  VLM_SetBusyPointer(vlmApp);
  // The kinds of data offered to the filters are asked from the context and not fixed to vector
  // data, which lets the user pick a filter for another kind.
  if (TV_DoModuleA(gd->filtermodules, MODCMD_Save, VLM_GetSaveDTypes(context, 1), context, tags)) {
    VLM_EndSaveA(context, tags);
    call.finishLine(line, gd->graphicpath, sizeof gd->graphicpath);
    TV_AddCmdStr(line, "ALERT");
    TV_RecordCmd(line);
  } else {
    VLM_AbortSave(context);
  }
  VLM_RestorePointer(vlmApp);
  TV_FreeCmd(line);
  VLM_FreeOBList(objects);
}

// ------------------------------------------------------ drops and drag-outs

namespace {

// What a drop or a drag names: the window, the filter and the open file.
struct Transfer {
  // None of these pointers is owned; they come from the message and its tags, and the open file is
  // not closed here.
  DWindow *window = nullptr;
  const TagItem *tags = nullptr;
  const char *filter = nullptr;
  FileHandle *file = nullptr;
  bool valid() const { return window && window->document && filter && *filter && file; }
};

Transfer transferOf(const WinMsg *message) {
  Transfer transfer;
  // A missing message or window gives an empty Transfer, for which valid is false, so the handlers
  // need just that one test.
  if (!message || !message->window) return transfer;
  transfer.window = talvenor::vlm::windows::dwindowOf(message->window);
  transfer.tags = reinterpret_cast<const TagItem *>(message->data);
  transfer.filter = reinterpret_cast<const char *>(tagData(transfer.tags, MODINFO_Name));
  transfer.file = reinterpret_cast<FileHandle *>(tagData(transfer.tags, MODTAG_File));
  return transfer;
}

// The tags of a drop's or a drag's module call: no choice of filter, no
// file dialog. The filter family is called by the filter's name; a plug-in
// of another family (the clipboard's) by its own, the filter then named as
// the one preferred.
std::vector<TagItem> transferTags(const Transfer &transfer, const char **called, void *context,
                                  const char *module = nullptr) {
  // Without a module the filter's name goes into MODINFO_Name and the second name tag becomes
  // TAG_IGNORE. With "Clipboard" that name is the one called and the filter moves to
  // MODTAG_Selected. The list is left open, so callers can add tags before they pass it to ended.
  std::vector<TagItem> tags = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                               {kDisplayTag, reinterpret_cast<uintptr_t>(gd->display)},
                               {MODINFO_Name, reinterpret_cast<uintptr_t>(module ? module : transfer.filter)},
                               {module ? MODTAG_Selected : TAG_IGNORE, reinterpret_cast<uintptr_t>(transfer.filter)},
                               {MODTAG_File, reinterpret_cast<uintptr_t>(transfer.file)},
                               {MODTAG_NoInteraction, 1},
                               {MODTAG_Progress, 1},
                               {MODTAG_Object, reinterpret_cast<uintptr_t>(context)}};
  if (called) tags.push_back({MODTAG_CalledName, reinterpret_cast<uintptr_t>(called)});
  return tags;
}

const TagItem *ended(std::vector<TagItem> &tags) {
  // Must be the last change to the vector, since the pointer returned is into its storage.
  tags.push_back({TAG_END, 0});
  return tags.data();
}

}  // namespace

int32_t drop_text(WinMsg *message) {
  const Transfer transfer = transferOf(message);
  if (!transfer.valid()) return 0;
  Document *document = transfer.window->document;
  // The drop needs one definite place to go, so a document with no text selection or with several
  // refuses it.
  if (TV_CountNodes(document->textselections) != 1) return 0;
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_INSERTTEXTTITLE));
  if (!step) return 0;
  LoadContext *context = beginTextLoad(document, step);
  if (!context) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  const char *called = nullptr;
  std::vector<TagItem> tags = transferTags(transfer, &called, context);
  tags.push_back({kStepTag, reinterpret_cast<uintptr_t>(step)});
  const TagItem *list = ended(tags);
  // A picture dropped into text goes in at the selection, inline.
  const uint32_t kinds = DATAKIND_BITMAP | DATAKIND_VECTOR | DATAKIND_TEXT | DATAKIND_EPS;
  // Both the context and the step are handed on here, so unlike the failure paths above nothing is
  // aborted afterwards.
  return loadInStep(context, list, kinds, step);
}

int32_t drop_graphic(WinMsg *message) {
  const Transfer transfer = transferOf(message);
  if (!transfer.valid() || !transfer.window->toppage) return 0;
  DWindow *window = transfer.window;
  Document *document = window->document;
  COORD point[2] = {}, fit[2] = {}, centre[2] = {};
  // A drop point needs both coordinates. If one is missing, its tag below becomes TAG_IGNORE and
  // the load is begun without a point.
  const bool dropped = TV_FindTagItem(DROPTAG_X, transfer.tags) && TV_FindTagItem(DROPTAG_Y, transfer.tags);
  if (dropped) {
    VLM_SetDWindowTM2D(window);
    talvenor::vlm::drag::toLayout(window, static_cast<int32_t>(tagData(transfer.tags, DROPTAG_X)),
                                  static_cast<int32_t>(tagData(transfer.tags, DROPTAG_Y)), point);
  }
  viewCentre(*window, centre, fit);
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_UNDO_PASTE));
  if (!step) return 0;
  // Unlike the menu's load this one is begun with kLoadInteractive at 0, and the size limit is
  // passed with or without a drop point.
  const TagItem loadTags[] = {{kLoadInteractive, 0},
                              {dropped ? kDropPoint : TAG_IGNORE, reinterpret_cast<uintptr_t>(point)},
                              {kFitSize, reinterpret_cast<uintptr_t>(fit)},
                              {kStep, reinterpret_cast<uintptr_t>(step)},
                              {TAG_END, 0}};
  LoadContext *context = VLM_BeginLoadA(DATAKIND_VECTOR, document, window->toppage, loadTags);
  if (!context) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  const char *called = nullptr;
  std::vector<TagItem> tags = transferTags(transfer, &called, context);
  tags.push_back({kStepTag, reinterpret_cast<uintptr_t>(step)});
  const TagItem *list = ended(tags);
  return loadInStep(context, list, DATAKIND_BITMAP | DATAKIND_VECTOR | DATAKIND_EPS, step);
}

int32_t getdrop_text(WinMsg *message) {
  const Transfer transfer = transferOf(message);
  if (!transfer.valid()) return 0;
  VLM_SetBusyPointer(vlmApp);
  SaveContext *context = VLM_BeginSave(DATAKIND_TEXT, transfer.window->document, nullptr, TAG_END);
  int32_t done = 0;
  // Reading the selection out does not change the document, so no undo step is opened; a context
  // that cannot be made leaves the result at 0.
  if (context) {
    std::vector<TagItem> tags = transferTags(transfer, nullptr, context);
    const TagItem *list = ended(tags);
    if (TV_DoModuleA(gd->filtermodules, MODCMD_Save, DATAKIND_TEXT, context, list)) {
      VLM_EndSaveA(context, list);
      done = 1;
    } else {
      VLM_AbortSave(context);
    }
  }
  VLM_RestorePointer(vlmApp);
  return done;
}

// Objects dragged out go through the clipboard plug-in, which writes them
// as its flavours; the filter named is the one preferred.
int32_t getdrop_object(WinMsg *message) {
  const Transfer transfer = transferOf(message);
  if (!transfer.valid()) return 0;
  List *objects = VLM_CloneSelection(transfer.window->document, 1);
  if (!objects) return 0;
  SaveContext *context = VLM_BeginSave(DATAKIND_VECTOR, transfer.window->document, objects, TAG_END);
  int32_t done = 0;
  if (context) {
    const char *called = transfer.filter;
    // Naming the module makes transferTags call the plug-in by that name and pass the drag's
    // filter as the preferred one.
    std::vector<TagItem> tags = transferTags(transfer, &called, context, "Clipboard");
    const TagItem *list = ended(tags);
    VLM_SetBusyPointer(vlmApp);
    if (TV_DoModuleA(gd->clipboardmodules, MODCMD_Save, DATAKIND_VECTOR, context, list))
      done = VLM_EndSaveA(context, list);
    else
      VLM_AbortSave(context);
    VLM_RestorePointer(vlmApp);
  }
  // Freed last, after the save context that works on these objects has been ended or aborted.
  VLM_FreeOBList(objects);
  return done;
}
