// The revision log asked before a save and the revision history, answered
// as a person answers them: clicks, typing and pop-up choices on the
// dialogs without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "prefs/prefs.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"

using namespace talvenor::vlm;

namespace revisiondialogs_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

constexpr uint16_t kEntry = REQ_REVISIONENTRY, kHistory = REQ_REVISIONHISTORY;

bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

// Text typed into a field after what it holds, served at once.
void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  clickRequesterControl(requester, id);
  driver::RunUntilIdle();
  driver::TypeText(static_cast<host::Window *>(requester->hostwindow), text, 0);
  driver::RunUntilIdle();
}

// A field emptied and given new text, as select-all and typing do.
void replaceIn(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
  typeInto(requester, id, text);
}

std::string field(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

std::string versionOf(const Revision *revision) {
  return std::to_string(revision->major) + "." + std::to_string(revision->minor);
}

class RevisionDialogs : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CurDocument = document;
    gd->prefflags |= PREF_REVISIONTRACKING;
    driver::SetFileDialogAnswerer(
        [](const host::FileDialogRequest &, void *data) -> host::FileDialogAnswer {
          ++*static_cast<int *>(data);
          return {};
        },
        &fileDialogs);
  }
  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  // The document's revisions, logged as a script logs them.
  void logVersions(const std::vector<std::string> &versions) {
    for (const std::string &version : versions) {
      const std::string major = version.substr(0, version.find('.')), minor = version.substr(version.find('.') + 1);
      ASSERT_GT(run("LogRevision DESCRIPTION v" + version + " VERSION " + major + " " + minor), 0) << errorText();
    }
  }
  std::vector<Revision *> revisions() const {
    std::vector<Revision *> all;
    for (void *node = TV_FirstNode(document->le.revisions); node; node = TV_NextNode(node))
      all.push_back(static_cast<Revision *>(node));
    return all;
  }
  std::vector<std::string> versions() const {
    std::vector<std::string> all;
    for (const Revision *revision : revisions()) all.push_back(versionOf(revision));
    return all;
  }

  // Radd_revision's answer with the dialogs answered by `user`, and the
  // lines it recorded.
  int32_t addRevision(RequesterUser &user, Lines &lines) {
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    const int32_t answer = Radd_revision();
    TV_TestSetRequesterHook(nullptr, nullptr);
    lines = recorded();
    return answer;
  }

  int fileDialogs = 0;
};

// The version the log dialog proposes, and the next major version the
// pop-up's first item shows, for the revisions the document has; the
// number fields stay closed until Custom is chosen.
TEST_F(RevisionDialogs, TheLogDialogProposesTheNextMinorAndTheNextMajorVersion) {
  struct Case {
    std::vector<std::string> logged;
    std::string major, minor, nextMajor;
  };
  const Case cases[] = {
      {{}, "1", "0", "2"},
      {{"1.0", "1.3", "2.1"}, "2", "2", "3"},
      {{"1.5", "1.2"}, "1", "6", "2"},
      {{"3.0", "2.9"}, "3", "1", "4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.logged));
    while (void *node = TV_FirstNode(document->le.revisions)) {
      TV_RemoveNode(node);
      VLM_DeleteRevision(static_cast<Revision *>(node), nullptr);
    }
    logVersions(c.logged);
    std::map<std::string, std::string> shown;
    bool closed = false, openForCustom = false, okWithoutText = true;
    RequesterUser user;
    user.parts[kEntry] = [&](WindowHandle *r) {
      shown["major"] = field(r, 21);
      shown["minor"] = field(r, 22);
      closed = disabled(r, 21) && disabled(r, 22);
      okWithoutText = !disabled(r, 1);
      ASSERT_TRUE(choosePopupItem(r, 20, 0));
      shown["next major"] = field(r, 21);
      shown["next major minor"] = field(r, 22);
      ASSERT_TRUE(choosePopupItem(r, 20, 2));
      openForCustom = !disabled(r, 21) && !disabled(r, 22);
      clickRequesterControl(r, 3);
    };
    Lines lines;
    EXPECT_EQ(addRevision(user, lines), 0) << "button 3 cancels the save";
    EXPECT_EQ(shown["major"], c.major);
    EXPECT_EQ(shown["minor"], c.minor);
    EXPECT_EQ(shown["next major"], c.nextMajor);
    EXPECT_EQ(shown["next major minor"], "0");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(openForCustom);
    EXPECT_FALSE(okWithoutText) << "no entry without a description";
    EXPECT_TRUE(lines.empty());
  }
}

// Each way out of the log dialog: an entry logged with the version chosen
// (numbers out of range held to what a version holds), a save without an
// entry, a cancelled save.
TEST_F(RevisionDialogs, TheLogDialogLogsItsEntryOrLetsTheSaveGoOnOrCancelsIt) {
  struct Case {
    std::string name;
    std::function<void(WindowHandle *)> act;
    int32_t answer;
    Lines lines;
    std::vector<std::string> versions;
  };
  const Case cases[] = {
      {"next minor",
       [](WindowHandle *r) {
         typeInto(r, 10, "Fixed the captions");
         replaceIn(r, 11, "Ann");
         clickRequesterControl(r, 1);
       },
       1,
       {"LOGREVISION DESCRIPTION \"Fixed the captions\" USER Ann BUMPMINOR"},
       {"1.0", "1.3", "2.1", "2.2"}},
      {"next major",
       [](WindowHandle *r) {
         typeInto(r, 10, "Redesign");
         replaceIn(r, 11, "");
         ASSERT_TRUE(choosePopupItem(r, 20, 0));
         clickRequesterControl(r, 1);
       },
       1,
       {"LOGREVISION DESCRIPTION Redesign BUMPMAJOR"},
       {"1.0", "1.3", "2.1", "3.0"}},
      {"custom, out of range",
       [](WindowHandle *r) {
         typeInto(r, 10, "Big");
         replaceIn(r, 11, "Bo");
         ASSERT_TRUE(choosePopupItem(r, 20, 2));
         replaceIn(r, 21, "70000");
         replaceIn(r, 22, "-3");
         clickRequesterControl(r, 1);
       },
       1,
       {"LOGREVISION DESCRIPTION Big USER Bo VERSION 65535 0"},
       {"1.0", "1.3", "2.1", "65535.0"}},
      {"button 2", [](WindowHandle *r) { clickRequesterControl(r, 2); }, 1, {}, {"1.0", "1.3", "2.1"}},
      {"button 2 with a description",
       [](WindowHandle *r) {
         typeInto(r, 10, "Not logged");
         clickRequesterControl(r, 2);
       },
       1,
       {},
       {"1.0", "1.3", "2.1"}},
      {"cancel", [](WindowHandle *r) { clickRequesterControl(r, 3); }, 0, {}, {"1.0", "1.3", "2.1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    while (void *node = TV_FirstNode(document->le.revisions)) {
      TV_RemoveNode(node);
      VLM_DeleteRevision(static_cast<Revision *>(node), nullptr);
    }
    logVersions({"1.0", "1.3", "2.1"});
    RequesterUser user;
    user.parts[kEntry] = c.act;
    Lines lines;
    EXPECT_EQ(addRevision(user, lines), c.answer);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{kEntry});
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(versions(), c.versions);
  }
  EXPECT_EQ(revisions().back()->kind, REVISION_MODIFIED);
}

// The log dialog opens before every interactive save while tracking is
// on: cancelled, no file dialog follows; button 2 goes on to it. Off, it
// never opens.
TEST_F(RevisionDialogs, EverySaveFromTheMenuAsksFirstAndACancelStopsIt) {
  struct Case {
    bool tracking;
    uint16_t button;
    int fileDialogs;
    std::vector<uint16_t> opened;
  };
  const Case cases[] = {
      {true, 3, 0, {kEntry}},
      {true, 2, 1, {kEntry}},
      {false, 0, 1, {}},
  };
  for (int32_t (*save)(void) : {Rsave_as_document, Rsave_document}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.button) + (save == Rsave_document ? " Save" : " Save As"));
      gd->prefflags = c.tracking ? gd->prefflags | PREF_REVISIONTRACKING : gd->prefflags & ~PREF_REVISIONTRACKING;
      fileDialogs = 0;
      RequesterUser user;
      user.parts[kEntry] = [&](WindowHandle *r) { clickRequesterControl(r, c.button); };
      TV_TestSetRequesterHook(answerRequester, &user);
      EXPECT_EQ(save(), 0) << "cancelled here or at the file dialog";
      TV_TestSetRequesterHook(nullptr, nullptr);
      EXPECT_EQ(user.opened, c.opened);
      EXPECT_EQ(fileDialogs, c.fileDialogs);
      EXPECT_EQ(TV_CountNodes(document->le.revisions), 0);
    }
  }
}

// The date and time field read as the entry's packed date and time,
// whatever it holds.
TEST_F(RevisionDialogs, DateAndTimeTextOfAnyFormIsRead) {
  struct Case {
    const char *text;
    uint32_t year, month, day, hour, minute;
  };
  const Case cases[] = {
      {"2024-3-7 9:05", 2024, 3, 7, 9, 5},
      {"2024/3/7", 2024, 3, 7, 0, 0},
      {"2024/12/31 23:59", 2024, 12, 31, 23, 59},
      {"", 0, 0, 0, 0, 0},
      {"yesterday", 0, 0, 0, 0, 0},
      {"y2024x-3y-7.", 2024, 3, 7, 0, 0},
      {"20a2.4", 2024, 0, 0, 0, 0},
      {"2024-3-7 9:05:33:12", 2024, 3, 7, 9, 5},
      {"2024--7", 2024, 0, 7, 0, 0},
      {"70000/300/2 257:1", 70000 & 0xFFFF, 300 & 0xFF, 2, 257 & 0xFF, 1},
      {"4294967296/1/1", 0, 1, 1, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    RevisionEntry entry{};
    entry.date = entry.time = 0xFFFFFFFFu;
    getrevisiondatetime(&entry, c.text);
    EXPECT_EQ(entry.date, c.year << 16 | c.month << 8 | c.day);
    EXPECT_EQ(entry.time, c.hour << 24 | c.minute << 16);
  }
  RevisionEntry entry{};
  entry.date = entry.time = 1;
  getrevisiondatetime(&entry, nullptr);
  EXPECT_EQ(entry.date, 0u);
  EXPECT_EQ(entry.time, 0u);
}

// The history works on copies: an entry added and deleted again never
// reaches the document, an edit and a deletion reach it on OK alone, and
// none of it is an undo step or a recorded line.
TEST_F(RevisionDialogs, TheHistoryWritesItsCopiesBackOnOkAlone) {
  struct Case {
    std::string name;
    uint16_t end;
    std::vector<std::string> versions;
    std::vector<std::string> descriptions;
    bool changed;
  };
  const Case cases[] = {
      {"OK", 1, {"1.3", "2.1", "7.4"}, {"v1.3 edited", "v2.1", "Added"}, true},
      {"Cancel", 2, {"1.0", "1.3", "2.1"}, {"v1.0", "v1.3", "v2.1"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    while (void *node = TV_FirstNode(document->le.revisions)) {
      TV_RemoveNode(node);
      VLM_DeleteRevision(static_cast<Revision *>(node), nullptr);
    }
    logVersions({"1.0", "1.3", "2.1"});
    Revision *first = revisions().front();
    ASSERT_EQ(run("GetRevision REVISION " + std::to_string(first->id)), 1);
    ASSERT_EQ(document->currentrevision, first);
    char year[8];
    std::snprintf(year, sizeof year, "%04u-", first->date >> 16);
    VLM_DocumentUnchanged(document);
    const uint16_t steps = document->undocount;
    std::vector<std::string> listed;
    std::string editedFields;
    int entries = 0;
    RequesterUser user;
    // Edit keeps the version; Add takes a description and, the second time,
    // a custom version and a date.
    user.parts[kEntry] = [&](WindowHandle *r) {
      ++entries;
      if (TV_GetReqObjAttr(r, 20, CTRLATTR_Hidden)) {
        editedFields = field(r, 10) + "|" + field(r, 21) + "." + field(r, 22);
        replaceIn(r, 10, (field(r, 10) + " edited").c_str());
      } else if (entries == 2) {
        typeInto(r, 10, "Dropped");
      } else {
        typeInto(r, 10, "Added");
        ASSERT_TRUE(choosePopupItem(r, 20, 2));
        replaceIn(r, 21, "7");
        replaceIn(r, 22, "4");
        replaceIn(r, 12, "2025-1-2 3:04");
      }
      clickRequesterControl(r, 1);
    };
    // The history's controls as the toolkit reports them: a row chosen
    // (the list's current row set first), a button pressed.
    auto choose = [](WindowHandle *r, int32_t row) {
      TV_SetReqObjAttr(r, 10, CTRLATTR_Current, row, TAG_END);
      WinMsg message{};
      message.window = r;
      message.type = WINMSG_CONTROL;
      message.id = 10;
      message.userdata = TV_GetWindowAttr(r, WINATTR_UserData);
      revision_callback(&message);
    };
    auto press = [](WindowHandle *r, uint16_t id) {
      if (TV_GetReqObjAttr(r, id, CTRLATTR_Disabled)) return;
      WinMsg message{};
      message.window = r;
      message.type = WINMSG_CONTROL;
      message.id = id;
      message.userdata = TV_GetWindowAttr(r, WINATTR_UserData);
      revision_callback(&message);
    };
    // The first session deletes the first entry; the second edits the
    // entry then first, adds one and deletes it, adds another.
    user.parts[kHistory] = [&](WindowHandle *r) {
      auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(r, 10, CTRLATTR_List));
      for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
        listed.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
      EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(r, 10, CTRLATTR_Current)), -1) << "no selection";
      EXPECT_TRUE(disabled(r, 6) && disabled(r, 7));
      choose(r, 0);
      EXPECT_FALSE(disabled(r, 6) || disabled(r, 7));
      press(r, 7);
      EXPECT_TRUE(disabled(r, 6) && disabled(r, 7)) << "nothing chosen after a deletion";
      clickRequesterControl(r, c.end);
    };
    startRecording();
    TV_TestSetRequesterHook(answerRequester, &user);
    Rrevision_history();
    std::string shownAfterAdd;
    user.parts[kHistory] = [&](WindowHandle *r) {
      choose(r, 0);
      press(r, 6);
      press(r, 5);
      shownAfterAdd = field(r, 20);
      press(r, 7);
      press(r, 5);
      clickRequesterControl(r, c.end);
    };
    Rrevision_history();
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(shownAfterAdd, "Dropped") << "the added entry chosen and shown";
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(user.opened, (std::vector<uint16_t>{kHistory, kHistory, kEntry, kEntry, kEntry}));
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[1].substr(0, 10), std::string("v1.3 ") + year) << "v%d.%d %04d-%02d-%02d ...: " << listed[1];
    EXPECT_EQ(editedFields, c.changed ? "v1.3|1.3" : "v1.0|1.0") << "the first entry edited";
    EXPECT_EQ(versions(), c.versions);
    std::vector<std::string> descriptions;
    for (const Revision *revision : revisions()) descriptions.push_back(documents::nativeText(revision->description));
    EXPECT_EQ(descriptions, c.descriptions);
    EXPECT_EQ((document->le.status & NODE_CHANGED) != 0, c.changed) << "marked changed";
    EXPECT_EQ(document->undocount, steps) << "no undo step";
    if (c.changed) {
      EXPECT_EQ(document->currentrevision, nullptr) << "the deleted revision is no longer current";
      const Revision *added = revisions().back();
      EXPECT_EQ(added->date, 2025u << 16 | 1u << 8 | 2u);
      EXPECT_EQ(added->time, 3u << 24 | 4u << 16);
    } else {
      EXPECT_EQ(document->currentrevision, first);
    }
  }
}

}  // namespace
}  // namespace revisiondialogs_test
