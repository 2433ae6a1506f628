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

using namespace talvenor::vlm;
using talvenor::vlm::documents::nativeText;
using talvenor::vlm::documents::setText;

// ------------------------------------------------------------- revisions

namespace {

namespace entry {
constexpr uint16_t kLog = 1, kSaveOnly = 2, kCancelSave = 3;
constexpr uint16_t kDescription = 10, kUser = 11, kDateTime = 12, kChoice = 20, kMajor = 21, kMinor = 22;
constexpr int32_t kNextMajor = 0, kNextMinor = 1, kCustom = 2, kEditing = 3;
}  // namespace entry

namespace history {
constexpr uint16_t kOk = 1, kCancel = 2, kAdd = 5, kEdit = 6, kDelete = 7, kList = 10, kShown = 20;
}  // namespace history

constexpr uint16_t kStrings = 101, kCancelLabel = 129;

// The working copies of the history dialog and the entries deleted from
// them, whose revisions go when the dialog is confirmed.
struct HistoryLists {
  List *entries = nullptr;
  List *deleted = nullptr;
};

std::string stringOf(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

void setString(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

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
  const std::string text = stringOf(requester, id);
  int64_t value = 0;
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative || (at < text.size() && text[at] == '+')) ++at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), 65535);
  return negative ? 0 : static_cast<uint16_t>(value);
}

uint32_t packVersion(uint16_t major, uint16_t minor) { return uint32_t{major} << 16 | minor; }

// One minor step above the highest version of the revisions (document
// revisions or working entries): 1.0 when there are none.
template <typename Record>
uint32_t proposedVersion(List *revisions) {
  uint16_t major = 1, minor = 0;
  for (void *node = TV_FirstNode(revisions); node; node = TV_NextNode(node)) {
    const auto *revision = static_cast<const Record *>(node);
    if (revision->major > major) {
      major = revision->major;
      minor = static_cast<uint16_t>(revision->minor + 1);
    } else if (revision->major == major) {
      minor = std::max<uint16_t>(minor, static_cast<uint16_t>(revision->minor + 1));
    }
  }
  return packVersion(major, minor);
}

std::string dateTimeText(uint32_t date, uint32_t time) {
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%u %u:%u", date >> 16, (date >> 8) & 0xFFu, date & 0xFFu, time >> 24,
                (time >> 16) & 0xFFu);
  return text;
}

// The user the entry dialog offers: the account's full name, else its login.
std::string userName() {
  std::vector<char> buffer(16384);
  passwd record{}, *found = nullptr;
  if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  if (found->pw_gecos && *found->pw_gecos) {
    const std::string gecos = found->pw_gecos;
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
  if (custom) return;
  const uint32_t major = proposal >> 16;
  setString(requester, entry::kMajor, std::to_string(choice == entry::kNextMajor ? (major + 1) & 0xFFFFu : major));
  setString(requester, entry::kMinor, std::to_string(choice == entry::kNextMajor ? 0u : proposal & 0xFFFFu));
}

// The entry dialog for a new revision, preset: the user, now, the next
// minor version; its OK disabled until a description is typed.
WindowHandle *newEntryDialog(uint32_t proposal) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_REVISIONENTRY);
  if (!requester) return nullptr;
  setString(requester, entry::kUser, userName());
  setString(requester, entry::kDescription, "");
  enable(requester, entry::kLog, false);
  setString(requester, entry::kDateTime, dateTimeText(TV_GetDate(), TV_GetTime()));
  TV_SetReqObjAttr(requester, entry::kChoice, CTRLATTR_Current, entry::kNextMinor, TAG_END);
  showChoice(requester, entry::kNextMinor, proposal);
  return requester;
}

// How the dialog ended: the id of the button, 0 for the close box.
uint16_t endedBy(const WinMsg *ending) { return ending && ending->type == WINMSG_CONTROL ? ending->id : 0; }

bool sameText(const VStr64 &a, const VStr64 &b) {
  return a.length == b.length && !std::memcmp(a.text, b.text, std::min<uint32_t>(a.length, sizeof a.text));
}
bool sameText(const VStr256 &a, const VStr256 &b) {
  return a.length == b.length && !std::memcmp(a.text, b.text, std::min<uint32_t>(a.length, sizeof a.text));
}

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
  setrevisionname(made);
  TV_AddNodeTail(entries, made);
  return made;
}

Revision *copiedRevision(RevisionEntry *working) {
  return reinterpret_cast<Revision *>(TV_GetNodeAttr(working, NODEATTR_UserData));
}

// The list shown with one entry selected (none for NULL), its description
// beside it, Edit and Delete only with a selection.
void showEntries(WindowHandle *requester, List *entries, RevisionEntry *selected) {
  TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, nullptr, TAG_END);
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
  return row >= 0 ? static_cast<RevisionEntry *>(TV_FindNodePos(entries, row)) : nullptr;
}

void freeEntries(List *entries) {
  if (!entries) return;
  while (void *node = TV_RemoveNodeHead(entries)) TV_FreeNode(node);
  TV_FreeList(entries);
}

// The working entries written into the document: new ones made, changed
// ones copied back, deleted ones unlinked and freed. Not an undo step.
bool writeBack(Document *document, const HistoryLists &lists) {
  bool changed = false;
  for (void *node = TV_FirstNode(lists.entries); node; node = TV_NextNode(node)) {
    auto *working = static_cast<RevisionEntry *>(node);
    Revision *revision = copiedRevision(working);
    if (!revision) {
      revision = VLM_CreateRevision(&document->le, nullptr);
      if (!revision) continue;
    } else if (revision->kind == working->kind && revision->date == working->date && revision->time == working->time &&
               revision->major == working->major && revision->minor == working->minor &&
               sameText(revision->user, working->user) && sameText(revision->description, working->description)) {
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
    if (!revision) continue;
    if (document->currentrevision == revision) document->currentrevision = nullptr;
    VLM_RemoveHNode(document->le.revisions, revision, nullptr);
    VLM_DeleteRevision(revision, nullptr);
    changed = true;
  }
  return changed;
}

}  // namespace

void getrevisiondatetime(RevisionEntry *working, const char *text) {
  uint32_t numbers[5] = {};
  size_t current = 0;
  for (const char *at = text ? text : ""; *at && current < 5; ++at) {
    const char c = *at;
    if (c >= '0' && c <= '9')
      numbers[current] = numbers[current] * 10u + static_cast<uint32_t>(c - '0');
    else if (c == ' ' || c == '-' || c == '/' || c == ':')
      ++current;
  }
  working->date = (numbers[0] & 0xFFFFu) << 16 | (numbers[1] & 0xFFu) << 8 | (numbers[2] & 0xFFu);
  working->time = (numbers[3] & 0xFFu) << 24 | (numbers[4] & 0xFFu) << 16;
}

void setrevisionname(RevisionEntry *working) {
  char text[64 + talvenor::vlm::documents::kNativeNameSize];
  std::snprintf(text, sizeof text, "v%d.%d %04d-%02d-%02d %02d:%02d %s", working->major, working->minor,
                static_cast<int>(working->date >> 16), static_cast<int>((working->date >> 8) & 0xFFu),
                static_cast<int>(working->date & 0xFFu), static_cast<int>(working->time >> 24),
                static_cast<int>((working->time >> 16) & 0xFFu), nativeText(working->user).c_str());
  TV_SetNodeAttr(working, NODEATTR_Name, text, TAG_END);
}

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
      showChoice(requester, currentOf(requester, entry::kChoice), static_cast<uint32_t>(message->userdata));
      break;
    case entry::kDescription: enable(requester, entry::kLog, !stringOf(requester, entry::kDescription).empty()); break;
    default: break;
  }
  return 0;
}

int32_t Radd_revision(void) {
  Document *document = CurDocument;
  if (!document || !(gd->prefflags & PREF_REVISIONTRACKING)) return 1;
  const uint32_t proposal = proposedVersion<Revision>(document->le.revisions);
  WindowHandle *requester = newEntryDialog(proposal);
  // Without its dialog the save goes on unlogged rather than being refused.
  if (!requester) return 1;
  const uint16_t ended = endedBy(TV_DoRequester(requester, addrevision_callback, proposal));
  if (ended != entry::kLog && ended != entry::kSaveOnly) {
    TV_FreeRequester(requester);
    return 0;
  }
  const std::string description = stringOf(requester, entry::kDescription);
  if (ended == entry::kLog && !description.empty()) {
    CommandLine line("LOGREVISION");
    line.word("DESCRIPTION").word(description.c_str());
    const std::string user = stringOf(requester, entry::kUser);
    if (!user.empty()) line.word("USER").word(user.c_str());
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

RevisionEntry *revision_add(List *entries) {
  const uint32_t proposal = proposedVersion<RevisionEntry>(entries);
  WindowHandle *requester = newEntryDialog(proposal);
  if (!requester) return nullptr;
  TV_SetReqObjAttr(requester, entry::kSaveOnly, CTRLATTR_Label, TV_GetString(vlmApp, kStrings, kCancelLabel), TAG_END);
  RevisionEntry *made = nullptr;
  const uint16_t ended = endedBy(TV_DoRequester(requester, addrevision_callback, proposal));
  const std::string description = stringOf(requester, entry::kDescription);
  if (ended == entry::kLog && !description.empty()) {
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
          made->major = static_cast<uint16_t>((proposal >> 16) + 1);
          made->minor = 0;
          break;
        default:
          made->major = static_cast<uint16_t>(proposal >> 16);
          made->minor = static_cast<uint16_t>(proposal);
          break;
      }
      getrevisiondatetime(made, stringOf(requester, entry::kDateTime).c_str());
      setrevisionname(made);
    }
  }
  TV_FreeRequester(requester);
  return made;
}

int32_t revision_edit(RevisionEntry *working) {
  if (!working) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_REVISIONENTRY);
  if (!requester) return 0;
  TV_SetReqObjAttr(requester, entry::kSaveOnly, CTRLATTR_Label, TV_GetString(vlmApp, kStrings, kCancelLabel), TAG_END);
  setString(requester, entry::kUser, nativeText(working->user));
  setString(requester, entry::kDescription, nativeText(working->description));
  setString(requester, entry::kDateTime, dateTimeText(working->date, working->time));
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

int32_t revision_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  auto *lists = reinterpret_cast<HistoryLists *>(message->userdata);
  if (!lists) return 0;
  switch (message->id) {
    case history::kOk:
    case history::kCancel: return -1;
    case history::kAdd:
      if (RevisionEntry *made = revision_add(lists->entries)) showEntries(requester, lists->entries, made);
      break;
    case history::kEdit:
      if (RevisionEntry *chosen = selectedEntry(requester, lists->entries); chosen && revision_edit(chosen))
        showEntries(requester, lists->entries, chosen);
      break;
    case history::kDelete:
      if (RevisionEntry *chosen = selectedEntry(requester, lists->entries)) {
        TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, nullptr, TAG_END);
        TV_RemoveNode(chosen);
        TV_AddNodeTail(lists->deleted, chosen);
      }
      showEntries(requester, lists->entries, nullptr);
      break;
    case history::kList:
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
  HistoryLists lists{TV_CreateList(vlmApp, TAG_END), TV_CreateList(vlmApp, TAG_END)};
  bool made = requester && lists.entries && lists.deleted;
  for (void *node = TV_FirstNode(document->le.revisions); made && node; node = TV_NextNode(node))
    made = makeEntry(lists.entries, static_cast<Revision *>(node)) != nullptr;
  if (made) {
    showEntries(requester, lists.entries, nullptr);
    const uint16_t ended = endedBy(TV_DoRequester(requester, revision_callback, reinterpret_cast<uintptr_t>(&lists)));
    TV_SetReqObjAttr(requester, history::kList, CTRLATTR_List, nullptr, TAG_END);
    if (ended == history::kOk && writeBack(document, lists)) VLM_DocumentChanged(document);
  }
  if (requester) TV_FreeRequester(requester);
  freeEntries(lists.entries);
  freeEntries(lists.deleted);
}
