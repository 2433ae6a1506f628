// The preferences dialog: its measurement and files pages driven through
// their event functions (what each shows, reads back and issues), the whole
// dialog through its buttons, chooser, Escape and close box (the lines each
// way of leaving issues, with and without SAVE, and how often the settings
// file is written), and Load Settings and Save Settings As through the file
// requester. Only the measurement and files pages' own lines are looked at
// among what the dialog issues, so that other pages change nothing here.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/global.h"
#include "prefs/prefs.h"
#include "prefs/prefs_internal.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"

namespace prefs_req_test {
namespace {

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

constexpr uint16_t kDialog = 1093, kChooser = 10;

std::string firstWord(const std::string &line) { return line.substr(0, line.find(' ')); }

// The lines of the capture and of the two pages built beside the dialog,
// and the settings-file commands.
std::vector<std::string> ours(const std::vector<std::string> &lines) {
  static const std::set<std::string> kWords = {
      "BEGINPREFCAPTURE",  "ENDPREFCAPTURE",   "SETMEASUREMENTS", "SETAUTOCOLUMNS", "FILEFILTER",
      "USEFILEEXTENSIONS", "SETPASTEINCENTER", "SELECTONPASTE",   "LOADSETTINGS",   "SAVESETTINGS"};
  std::vector<std::string> kept;
  for (const std::string &line : lines)
    if (kWords.count(firstWord(line))) kept.push_back(line);
  return kept;
}

uintptr_t attr(WindowHandle *r, uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(r, id, tag); }
intptr_t current(WindowHandle *r, uint16_t id) { return static_cast<intptr_t>(attr(r, id, CTRLATTR_Current)); }
void setAttr(WindowHandle *r, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(r, id, tag, value, TAG_END);
}

// The names of a pop-up's items.
std::vector<std::string> itemNames(WindowHandle *r, uint16_t id) {
  std::vector<std::string> names;
  auto *list = reinterpret_cast<List *>(attr(r, id, CTRLATTR_List));
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    names.push_back(name ? name : "");
  }
  return names;
}

// Counts the times the settings file is put in place: it is written beside
// and renamed over its name.
std::string watchedName;
int renamesOntoWatched = 0;
int countingRename(const char *from, const char *to) {
  if (std::filesystem::path(to).filename() == watchedName) ++renamesOntoWatched;
  return rename(from, to);
}

class FileWrites {
 public:
  explicit FileWrites(const std::filesystem::path &file) {
    watchedName = file.filename();
    renamesOntoWatched = 0;
    static const OSTestFileCalls calls = {nullptr, nullptr, countingRename, nullptr};
    OS_TestSetFileCalls(&calls);
  }
  ~FileWrites() { OS_TestSetFileCalls(nullptr); }
  FileWrites(const FileWrites &) = delete;
  FileWrites &operator=(const FileWrites &) = delete;
  int count() const { return renamesOntoWatched; }
};

class PrefsDialog : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    driver::SetFileDialogAnswerer(answerFile, this);
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    freeParent();
    ProgramTest::TearDown();
  }

  std::string settingsFile() const { return preferencesFile("Vellumet5"); }

  // The file requester answers `answer` (empty: cancelled) and keeps what
  // it was asked.
  static host::FileDialogAnswer answerFile(const host::FileDialogRequest &request, void *data) {
    auto *test = static_cast<PrefsDialog *>(data);
    test->asked.push_back(request);
    host::FileDialogAnswer answer;
    if (!test->answer.empty()) answer = {true, {test->answer}};
    return answer;
  }

  // The dialog run with `act` done in it as it opens; every line recorded.
  std::vector<std::string> dialog(const std::function<void(WindowHandle *)> &act) {
    RequesterUser user;
    user.parts[kDialog] = act;
    EXPECT_EQ(run("StartRecording"), 1);
    TV_TestSetRequesterHook(answerRequester, &user);
    Rpreferences();
    TV_TestSetRequesterHook(nullptr, nullptr);
    opened = user.opened;
    return recordedCommands();
  }

  // The page of that title brought forward as the chooser does it.
  static void choosePage(WindowHandle *r, const char *title) {
    const int32_t row = requesterRow(r, kChooser, title);
    ASSERT_GE(row, 0) << title;
    setAttr(r, kChooser, CTRLATTR_Current, static_cast<uintptr_t>(row));
    sendwinmsg(r, WINMSG_CONTROL, kChooser, static_cast<uintptr_t>(row), 0);
  }

  // What a page's accept issues, recorded; the accept's answer in `answer`.
  std::vector<std::string> accepted(PreferencePage *page, const TagItem *tags, int32_t *answer = nullptr) {
    EXPECT_EQ(run("StartRecording"), 1);
    const int32_t result = page->event(PREFPAGE_ACCEPT, page, tags);
    if (answer) *answer = result;
    return recordedCommands();
  }
  std::vector<std::string> accepted(PreferencePage *page, bool save) {
    const TagItem tags[] = {{PREFPAGE_TAG, save ? 1u : 0u}, {TAG_END, 0}};
    return accepted(page, tags);
  }

  // A requester of the test's own as the pages' parent.
  WindowHandle *parent() {
    if (!parent_) parent_ = TV_CreateRequester(vlmApp, kDialog);
    return parent_;
  }
  void freeParent() {
    if (parent_) TV_FreeRequester(parent_);
    parent_ = nullptr;
  }

  std::string answer;
  std::vector<host::FileDialogRequest> asked;
  std::vector<uint16_t> opened;

 private:
  WindowHandle *parent_ = nullptr;
};

// ------------------------------------------------------- measurement page

// The units shown by pop-up position (the horizontal pop-up has no "same
// as" item), read back as the user left them, and issued as keywords.
TEST_F(PrefsDialog, TheMeasurementPageShowsReadsBackAndIssuesItsUnits) {
  struct Case {
    const char *given;
    intptr_t h, v, r, t, origin;
    uintptr_t reverse;
    const char *issued;
  } cases[] = {
      {"SETMEASUREMENTS COORDINATE INCHES SAMEAS RELATIVE SAMEAS TEXT POINTS FROM PAGE REVERSEANGLE FALSE", 0, 0, 0, 5,
       0, 0, "SETMEASUREMENTS COORDINATE INCHES SAMEAS RELATIVE SAMEAS TEXT POINTS FROM PAGE REVERSEANGLE FALSE"},
      {"SETMEASUREMENTS COORDINATE CENTIMETERS MILLIMETERS RELATIVE PICAS TEXT SAMEAS FROM SPREAD REVERSEANGLE TRUE", 1,
       3, 4, 0, 1, 1,
       "SETMEASUREMENTS COORDINATE CENTIMETERS MILLIMETERS RELATIVE PICAS TEXT SAMEAS FROM SPREAD REVERSEANGLE TRUE"},
      {"SETMEASUREMENTS COORDINATE METERS FEET RELATIVE DIDOTPOINTS TEXT CICEROS", 10, 10, 9, 8, 0, 0,
       "SETMEASUREMENTS COORDINATE METERS FEET RELATIVE DIDOTPOINTS TEXT CICEROS FROM PAGE REVERSEANGLE FALSE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    ASSERT_EQ(run("SETMEASUREMENTS FROM PAGE REVERSEANGLE FALSE"), 1);
    ASSERT_EQ(run(c.given), 1);
    PreferencePage *page = create_measurement_prefs(parent());
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->title, "Measurement");
    EXPECT_EQ(page->parent, parent());
    ASSERT_EQ(page->event(PREFPAGE_INSTALL, page, nullptr), 1);
    WindowHandle *r = parent();
    EXPECT_EQ(current(r, 120), c.h);
    EXPECT_EQ(current(r, 121), c.v);
    EXPECT_EQ(current(r, 122), c.r);
    EXPECT_EQ(current(r, 123), c.t);
    EXPECT_EQ(current(r, 110), c.origin);
    EXPECT_EQ(attr(r, 111, CTRLATTR_State), c.reverse);
    ASSERT_EQ(page->event(PREFPAGE_REMOVE, page, nullptr), 1);
    EXPECT_EQ(attr(r, 120, CTRLATTR_List), 0u) << "removed: the dialog no longer holds the page's controls";
    const std::vector<std::string> lines = accepted(page, false);
    EXPECT_EQ(lines, std::vector<std::string>{c.issued});
    EXPECT_EQ(page->event(PREFPAGE_FREE, page, nullptr), 1);
    freeParent();
  }
}

TEST_F(PrefsDialog, TheHorizontalUnitNeverOffersSameAs) {
  PreferencePage *page = create_measurement_prefs(parent());
  ASSERT_NE(page, nullptr);
  page->event(PREFPAGE_INSTALL, page, nullptr);
  const std::vector<std::string> horizontal = itemNames(parent(), 120), vertical = itemNames(parent(), 121);
  ASSERT_EQ(horizontal.size(), 11u);
  ASSERT_EQ(vertical.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(vertical.begin() + 1, vertical.end()), horizontal);
  for (uint16_t id : {121, 122, 123}) EXPECT_EQ(itemNames(parent(), id), vertical) << id;
  // Each position, the first one too, reads back as a unit of its own.
  const char *const units[] = {"INCHES",        "CENTIMETERS", "MILLIMETERS", "PICAS", "POINTS", "PRINTERPICAS",
                               "PRINTERPOINTS", "CICEROS",     "DIDOTPOINTS", "FEET",  "METERS"};
  for (intptr_t position = 0; position < 11; ++position) {
    setAttr(parent(), 120, CTRLATTR_Current, static_cast<uintptr_t>(position));
    page->event(PREFPAGE_REMOVE, page, nullptr);
    const std::vector<std::string> lines = accepted(page, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(std::string("SETMEASUREMENTS COORDINATE ") + units[position] + " ", 0), 0u) << lines[0];
    page->event(PREFPAGE_INSTALL, page, nullptr);
    EXPECT_EQ(current(parent(), 120), position);
  }
  page->event(PREFPAGE_REMOVE, page, nullptr);
  page->event(PREFPAGE_FREE, page, nullptr);
}

// What the page issues, run as commands again, sets the fields it names;
// with the save flag every line ends with SAVE and reaches the file.
TEST_F(PrefsDialog, TheMeasurementLinesSetTheFieldsTheyName) {
  PreferencePage *page = create_measurement_prefs(parent());
  ASSERT_NE(page, nullptr);
  page->event(PREFPAGE_INSTALL, page, nullptr);
  setAttr(parent(), 120, CTRLATTR_Current, 2);  // millimetres
  setAttr(parent(), 121, CTRLATTR_Current, 5);  // points
  setAttr(parent(), 122, CTRLATTR_Current, 0);
  setAttr(parent(), 123, CTRLATTR_Current, 8);  // ciceros
  setAttr(parent(), 110, CTRLATTR_Current, 1);
  setAttr(parent(), 111, CTRLATTR_State, 1);
  page->event(PREFPAGE_REMOVE, page, nullptr);
  EXPECT_EQ(gd->hunit, 1) << "nothing is applied before the accept";
  const std::vector<std::string> lines = accepted(page, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "SETMEASUREMENTS COORDINATE MILLIMETERS POINTS RELATIVE SAMEAS TEXT CICEROS FROM SPREAD REVERSEANGLE TRUE "
            "SAVE");
  EXPECT_EQ(gd->hunit, 3);
  EXPECT_EQ(gd->vunit, 5);
  EXPECT_EQ(gd->runit, 0);
  EXPECT_EQ(gd->tunit, 8);
  EXPECT_EQ(gd->measurefromspread, 1);
  EXPECT_EQ(gd->reverseangle, 1);
  std::ifstream in(settingsFile());
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find("SETMEASUREMENTS COORDINATE MILLIMETERS POINTS"), std::string::npos) << file.str();
  page->event(PREFPAGE_FREE, page, nullptr);
}

TEST_F(PrefsDialog, AnAcceptWithoutTheSaveFlagIssuesNothing) {
  for (PreferencePage *(*make)(WindowHandle *) : {create_measurement_prefs, create_files_prefs}) {
    PreferencePage *page = make(parent());
    ASSERT_NE(page, nullptr);
    const TagItem none[] = {{TAG_END, 0}};
    int32_t answer = -1;
    EXPECT_EQ(accepted(page, none, &answer), std::vector<std::string>{});
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(accepted(page, nullptr, &answer), std::vector<std::string>{});
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(page->event(PREFPAGE_CALLBACK, page, nullptr), 0);
    page->event(PREFPAGE_FREE, page, nullptr);
  }
}

// ------------------------------------------------------------- files page

// The two file switches show inverted; the frames' layout is disabled
// while no frames are added; 145 stays hidden.
TEST_F(PrefsDialog, TheFilesPageShowsItsSwitchesAndIssuesThem) {
  struct Case {
    const char *given;
    uintptr_t autocolumns, showevery, noextensions, paste, select;
    intptr_t like;
    uintptr_t likedisabled;
    std::vector<std::string> issued;
  } cases[] = {
      {"SETAUTOCOLUMNS ON LIKE PREVIOUS;FILEFILTER TRUE;USEFILEEXTENSIONS TRUE;SETPASTEINCENTER ON;SELECTONPASTE ON",
       1,
       0,
       0,
       1,
       1,
       1,
       0,
       {"SETAUTOCOLUMNS ON LIKE PREVIOUS", "FILEFILTER TRUE", "USEFILEEXTENSIONS TRUE", "SETPASTEINCENTER ON",
        "SELECTONPASTE ON"}},
      {"SETAUTOCOLUMNS OFF LIKE MASTERPAGE;FILEFILTER FALSE;USEFILEEXTENSIONS FALSE;SETPASTEINCENTER OFF;"
       "SELECTONPASTE OFF",
       0,
       1,
       1,
       0,
       0,
       0,
       1,
       {"SETAUTOCOLUMNS OFF", "FILEFILTER FALSE", "USEFILEEXTENSIONS FALSE", "SETPASTEINCENTER OFF",
        "SELECTONPASTE OFF"}},
      {"SETAUTOCOLUMNS ON LIKE MASTERPAGE;FILEFILTER TRUE;USEFILEEXTENSIONS FALSE;SETPASTEINCENTER OFF;"
       "SELECTONPASTE ON",
       1,
       0,
       1,
       0,
       1,
       0,
       0,
       {"SETAUTOCOLUMNS ON LIKE MASTERPAGE", "FILEFILTER TRUE", "USEFILEEXTENSIONS FALSE", "SETPASTEINCENTER OFF",
        "SELECTONPASTE ON"}},
      {"SETAUTOCOLUMNS OFF LIKE PREVIOUS;FILEFILTER FALSE;USEFILEEXTENSIONS TRUE;SETPASTEINCENTER ON;"
       "SELECTONPASTE OFF",
       0,
       1,
       0,
       1,
       0,
       1,
       1,
       {"SETAUTOCOLUMNS OFF", "FILEFILTER FALSE", "USEFILEEXTENSIONS TRUE", "SETPASTEINCENTER ON",
        "SELECTONPASTE OFF"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    std::stringstream given(c.given);
    for (std::string line; std::getline(given, line, ';');) ASSERT_EQ(run(line), 1) << line;
    PreferencePage *page = create_files_prefs(parent());
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->title, "Files");
    ASSERT_EQ(page->event(PREFPAGE_INSTALL, page, nullptr), 1);
    WindowHandle *r = parent();
    EXPECT_EQ(attr(r, 142, CTRLATTR_State), c.autocolumns);
    EXPECT_EQ(attr(r, 140, CTRLATTR_State), c.showevery);
    EXPECT_EQ(attr(r, 146, CTRLATTR_State), c.noextensions);
    EXPECT_EQ(attr(r, 141, CTRLATTR_State), c.paste);
    EXPECT_EQ(attr(r, 144, CTRLATTR_State), c.select);
    EXPECT_EQ(current(r, 143), c.like);
    EXPECT_EQ(attr(r, 143, CTRLATTR_Disabled), c.likedisabled);
    EXPECT_NE(attr(r, 145, CTRLATTR_Hidden), 0u);
    page->event(PREFPAGE_REMOVE, page, nullptr);
    EXPECT_EQ(accepted(page, false), c.issued);
    // Every line again with SAVE, and the fields as the lines name them
    // after the other way round was set.
    for (const char *line : {"SETAUTOCOLUMNS TOGGLE", "FILEFILTER TOGGLE", "USEFILEEXTENSIONS TOGGLE",
                             "SETPASTEINCENTER TOGGLE", "SELECTONPASTE TOGGLE"})
      ASSERT_EQ(run(line), 1);
    std::vector<std::string> saved;
    for (const std::string &line : c.issued) saved.push_back(line + " SAVE");
    EXPECT_EQ(accepted(page, true), saved);
    EXPECT_EQ(gd->autocolumns, c.autocolumns);
    EXPECT_EQ(gd->filefilter, 1 - c.showevery);
    EXPECT_EQ(gd->usefileextensions, 1 - c.noextensions);
    EXPECT_EQ(gd->pasteincenter, c.paste);
    EXPECT_EQ(gd->selectonpaste, c.select);
    if (c.autocolumns) {
      EXPECT_EQ(gd->autocolumnslike, static_cast<uint16_t>(c.like));
    }
    page->event(PREFPAGE_FREE, page, nullptr);
    freeParent();
  }
}

// The checkboxes the user changed are read back, the inverted ones
// inverted; a change of 142 enables or disables 143 at once.
TEST_F(PrefsDialog, TheFilesPageReadsItsControlsBackAndFollowsTheFramesSwitch) {
  ASSERT_EQ(run("SETAUTOCOLUMNS OFF"), 1);
  ASSERT_EQ(run("FILEFILTER TRUE"), 1);
  ASSERT_EQ(run("USEFILEEXTENSIONS TRUE"), 1);
  PreferencePage *page = create_files_prefs(parent());
  ASSERT_NE(page, nullptr);
  page->event(PREFPAGE_INSTALL, page, nullptr);
  WindowHandle *r = parent();
  ASSERT_EQ(attr(r, 143, CTRLATTR_Disabled), 1u);
  struct Event {
    uintptr_t state, disabled;
  } events[] = {{1, 0}, {0, 1}, {1, 0}};
  for (const Event &e : events) {
    setAttr(r, 142, CTRLATTR_State, e.state);
    WinMsg message{};
    message.window = r;
    message.type = WINMSG_CONTROL;
    message.id = 142;
    message.data = e.state;
    const TagItem tags[] = {{PREFPAGE_TAG, reinterpret_cast<uintptr_t>(&message)}, {TAG_END, 0}};
    EXPECT_EQ(page->event(PREFPAGE_CALLBACK, page, tags), 0);
    EXPECT_EQ(attr(r, 143, CTRLATTR_Disabled), e.disabled) << e.state;
  }
  setAttr(r, 143, CTRLATTR_Current, 1);
  setAttr(r, 140, CTRLATTR_State, 1);
  setAttr(r, 146, CTRLATTR_State, 1);
  page->event(PREFPAGE_REMOVE, page, nullptr);
  EXPECT_EQ(accepted(page, false),
            (std::vector<std::string>{"SETAUTOCOLUMNS ON LIKE PREVIOUS", "FILEFILTER FALSE", "USEFILEEXTENSIONS FALSE",
                                      "SETPASTEINCENTER ON", "SELECTONPASTE ON"}));
  EXPECT_EQ(gd->filefilter, 0);
  EXPECT_EQ(gd->usefileextensions, 0);
  EXPECT_EQ(gd->autocolumns, 1);
  EXPECT_EQ(gd->autocolumnslike, 1);
  page->event(PREFPAGE_FREE, page, nullptr);
}

// ---------------------------------------------------------------- dialog

const std::vector<std::string> kOpening = {
    "SETMEASUREMENTS COORDINATE INCHES SAMEAS RELATIVE SAMEAS TEXT POINTS FROM PAGE REVERSEANGLE FALSE",
    "SETAUTOCOLUMNS OFF",
    "FILEFILTER TRUE",
    "USEFILEEXTENSIONS TRUE",
    "SETPASTEINCENTER ON",
    "SELECTONPASTE ON"};

std::vector<std::string> withSave(const std::vector<std::string> &lines) {
  std::vector<std::string> saved;
  for (const std::string &line : lines) saved.push_back(line + " SAVE");
  return saved;
}

// Save wraps the pages' lines in a saving capture with SAVE on each, and
// writes the settings file once; Use does the same without SAVE and writes
// nothing; Cancel, Escape and the close box issue nothing.
TEST_F(PrefsDialog, EachWayOfLeavingIssuesItsLines) {
  struct Case {
    const char *name;
    std::function<void(WindowHandle *)> leave;
    std::vector<std::string> lines;
    int writes;
  } cases[] = {
      {"save", [](WindowHandle *r) { clickRequesterControl(r, 1); }, {}, 1},
      {"use", [](WindowHandle *r) { clickRequesterControl(r, 3); }, {}, 0},
      {"cancel", [](WindowHandle *r) { clickRequesterControl(r, 2); }, {}, 0},
      {"escape",
       [](WindowHandle *r) { driver::PressKey(static_cast<host::Window *>(r->hostwindow), 0, host::kKeyEscape, 0); },
       {},
       0},
      {"close box", [](WindowHandle *r) { driver::RequestClose(static_cast<host::Window *>(r->hostwindow)); }, {}, 0},
  };
  cases[0].lines.push_back("BEGINPREFCAPTURE SAVE");
  for (const std::string &line : withSave(kOpening)) cases[0].lines.push_back(line);
  cases[0].lines.push_back("ENDPREFCAPTURE");
  cases[1].lines.push_back("BEGINPREFCAPTURE");
  for (const std::string &line : kOpening) cases[1].lines.push_back(line);
  cases[1].lines.push_back("ENDPREFCAPTURE");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FileWrites writes(settingsFile());
    const std::vector<std::string> lines = dialog([&](WindowHandle *r) {
      // An edit that leaving without accepting drops.
      choosePage(r, "Files");
      setAttr(r, 141, CTRLATTR_State, 0);
      choosePage(r, "Measurement");
      c.leave(r);
    });
    EXPECT_EQ(opened, std::vector<uint16_t>{kDialog});
    std::vector<std::string> expected = c.lines;
    for (std::string &line : expected)
      if (line.rfind("SETPASTEINCENTER", 0) == 0)
        line.replace(0, std::strlen("SETPASTEINCENTER ON"), "SETPASTEINCENTER OFF");
    EXPECT_EQ(ours(lines), expected) << joinedLines(lines);
    if (!c.lines.empty()) {
      // Every line between the capture's ends, whichever page issued it.
      ASSERT_GE(lines.size(), 2u);
      for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const bool saved = lines[i].size() > 5 && lines[i].compare(lines[i].size() - 5, 5, " SAVE") == 0;
        EXPECT_EQ(saved, c.writes == 1) << lines[i];
      }
    }
    EXPECT_EQ(gd->pasteincenter, c.lines.empty() ? 1 : 0);
    EXPECT_EQ(writes.count(), c.writes);
    EXPECT_EQ(gd->prefcapture, 0);
    ASSERT_EQ(run("SETPASTEINCENTER ON"), 1);
  }
}

// Pages never shown issue what they read at opening; a page left keeps
// its edits; the chooser shows the page chosen.
TEST_F(PrefsDialog, PagesKeepTheirEditsAndUnvisitedPagesIssueTheirOpeningValues) {
  ASSERT_EQ(run("SETMEASUREMENTS COORDINATE PICAS POINTS RELATIVE MILLIMETERS"), 1);
  ASSERT_EQ(run("SELECTONPASTE OFF"), 1);
  const std::vector<std::string> untouched = dialog([](WindowHandle *r) { clickRequesterControl(r, 3); });
  EXPECT_EQ(ours(untouched),
            (std::vector<std::string>{
                "BEGINPREFCAPTURE",
                "SETMEASUREMENTS COORDINATE PICAS POINTS RELATIVE MILLIMETERS TEXT POINTS FROM PAGE REVERSEANGLE FALSE",
                "SETAUTOCOLUMNS OFF", "FILEFILTER TRUE", "USEFILEEXTENSIONS TRUE", "SETPASTEINCENTER ON",
                "SELECTONPASTE OFF", "ENDPREFCAPTURE"}));

  const std::vector<std::string> edited = dialog([](WindowHandle *r) {
    choosePage(r, "Measurement");
    setAttr(r, 120, CTRLATTR_Current, 1);
    choosePage(r, "Files");
    EXPECT_EQ(current(r, kChooser), requesterRow(r, kChooser, "Files"));
    clickRequesterControl(r, 142);
    clickRequesterControl(r, 144);
    clickRequesterControl(r, 3);
  });
  EXPECT_EQ(ours(edited),
            (std::vector<std::string>{"BEGINPREFCAPTURE",
                                      "SETMEASUREMENTS COORDINATE CENTIMETERS POINTS RELATIVE MILLIMETERS TEXT POINTS "
                                      "FROM PAGE REVERSEANGLE FALSE",
                                      "SETAUTOCOLUMNS ON LIKE MASTERPAGE", "FILEFILTER TRUE", "USEFILEEXTENSIONS TRUE",
                                      "SETPASTEINCENTER ON", "SELECTONPASTE ON", "ENDPREFCAPTURE"}));
  EXPECT_EQ(gd->hunit, 2);
  EXPECT_EQ(gd->autocolumns, 1);
  EXPECT_EQ(gd->selectonpaste, 1);
}

// The page shown last opens again; an index past the pages opens the
// first page and is reset.
TEST_F(PrefsDialog, TheLastPageOpensAgainAndAnIndexPastThePagesOpensTheFirst) {
  int32_t filesRow = -1;
  dialog([&](WindowHandle *r) {
    filesRow = requesterRow(r, kChooser, "Files");
    choosePage(r, "Files");
    clickRequesterControl(r, 2);
  });
  ASSERT_GT(filesRow, 0);
  EXPECT_EQ(gd->prefspage, filesRow);
  for (uint16_t stored : {static_cast<uint16_t>(filesRow), uint16_t{10}, uint16_t{11}, uint16_t{65535}}) {
    SCOPED_TRACE(stored);
    gd->prefspage = stored;
    const uint16_t shown = stored == filesRow ? stored : 0;
    dialog([&](WindowHandle *r) {
      EXPECT_EQ(current(r, kChooser), shown);
      CtrlHandle *pane = requesterControl(r, PREFPAGE_HOST);
      ASSERT_NE(pane, nullptr);
      EXPECT_EQ(TV_CountNodes(pane->children), 1) << "one page is in the dialog";
      EXPECT_EQ(requesterControl(r, 142) != nullptr, shown == filesRow) << "the files page is the one shown";
      clickRequesterControl(r, 2);
    });
    EXPECT_EQ(gd->prefspage, shown);
  }
}

// Choosing the page shown leaves it as it is; choosing another and coming
// back installs it again.
TEST_F(PrefsDialog, ChoosingTheShownPageDoesNotInstallItAgain) {
  bool stayed = false, reinstalled = false;
  dialog([&](WindowHandle *r) {
    choosePage(r, "Files");
    setAttr(r, 145, CTRLATTR_Hidden, 0);
    choosePage(r, "Files");
    stayed = attr(r, 145, CTRLATTR_Hidden) == 0;
    choosePage(r, "Measurement");
    choosePage(r, "Files");
    reinstalled = attr(r, 145, CTRLATTR_Hidden) != 0;
    clickRequesterControl(r, 2);
  });
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(reinstalled);
}

// Save As applies without SAVE, then writes the chosen file; cancelling its
// requester keeps what was applied and writes no file.
TEST_F(PrefsDialog, SaveAsAppliesThenWritesTheChosenFile) {
  const std::string chosen = path("chosen.ini");
  for (const std::string &file : {chosen, std::string()}) {
    SCOPED_TRACE(file.empty() ? "cancelled" : "chosen");
    answer = file;
    asked.clear();
    ASSERT_EQ(run("SETPASTEINCENTER ON"), 1);
    FileWrites writes(settingsFile());
    const std::vector<std::string> lines = dialog([](WindowHandle *r) {
      choosePage(r, "Files");
      clickRequesterControl(r, 141);
      clickRequesterControl(r, 5);
    });
    std::vector<std::string> expected = {"BEGINPREFCAPTURE"};
    for (std::string line : kOpening) expected.push_back(line == "SETPASTEINCENTER ON" ? "SETPASTEINCENTER OFF" : line);
    expected.push_back("ENDPREFCAPTURE");
    if (!file.empty()) expected.push_back("SAVESETTINGS FILE " + file);
    EXPECT_EQ(ours(lines), expected) << joinedLines(lines);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, host::FileDialogMode::Save);
    EXPECT_EQ(asked[0].title, "Save Settings As");
    EXPECT_EQ(gd->pasteincenter, 0) << "applied either way";
    EXPECT_EQ(writes.count(), 0) << "the program's settings file is not written";
    if (!file.empty()) {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_NE(text.str().find("SETPASTEINCENTER OFF"), std::string::npos) << text.str();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

// Load issues no page line and drops the edits; a cancelled file requester
// loads nothing.
TEST_F(PrefsDialog, LoadIssuesNoPageLineAndDropsTheEdits) {
  const std::string file = path("other.ini");
  {
    std::ofstream out(file);
    out << PREFERENCEFILE_HEADER << "\nSETUNDOLEVELS 33\n";
  }
  for (const std::string &chosen : {std::string(), file}) {
    SCOPED_TRACE(chosen.empty() ? "cancelled" : "chosen");
    answer = chosen;
    asked.clear();
    const std::vector<std::string> lines = dialog([](WindowHandle *r) {
      choosePage(r, "Files");
      clickRequesterControl(r, 141);
      clickRequesterControl(r, 4);
    });
    EXPECT_EQ(lines,
              chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{"LOADSETTINGS FILE " + chosen});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, host::FileDialogMode::Open);
    EXPECT_EQ(gd->pasteincenter, 1);
    EXPECT_EQ(gd->undolevels, chosen.empty() ? 4 : 33);
  }
}

// The two settings-file commands: the requester each shows, the line a
// chosen path gives, nothing when cancelled.
TEST_F(PrefsDialog, LoadAndSaveSettingsAskForAFileAndRunOneLine) {
  const std::string file = path("settings.ini");
  struct Case {
    void (*command)();
    host::FileDialogMode mode;
    const char *title, *button, *line;
  } cases[] = {
      {Rsave_settings_as, host::FileDialogMode::Save, "Save Settings As", "Save", "SAVESETTINGS FILE "},
      {Rload_settings, host::FileDialogMode::Open, "Load Settings", "Load", "LOADSETTINGS FILE "},
  };
  ASSERT_EQ(run("SETUNDOLEVELS 21"), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    for (const std::string &chosen : {std::string(), file}) {
      answer = chosen;
      asked.clear();
      ASSERT_EQ(run("StartRecording"), 1);
      c.command();
      const std::vector<std::string> lines = recordedCommands();
      EXPECT_EQ(lines, chosen.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line + chosen});
      ASSERT_EQ(asked.size(), 1u);
      const host::FileDialogRequest &request = asked[0];
      EXPECT_EQ(request.mode, c.mode);
      EXPECT_EQ(request.title, c.title);
      EXPECT_EQ(request.acceptLabel, c.button);
      EXPECT_EQ(request.cancelLabel, "Cancel");
      ASSERT_FALSE(request.filters.empty());
      EXPECT_EQ(request.filters[0].label, "Vellumet Preferences (*.ini)");
      EXPECT_EQ(error(), 0u) << errorText();
    }
  }
  // What Save Settings As wrote, Load Settings reads back.
  ASSERT_EQ(run("SETUNDOLEVELS 5"), 1);
  answer = file;
  Rload_settings();
  EXPECT_EQ(gd->undolevels, 21);
}

// ------------------------------------------------------- all ten pages

// The first line each page issues, in the dialog's page order.
const std::vector<std::string> kPageMarks = {"SETUNDOLEVELS",   "SETSMART",       "SETMEASUREMENTS", "SETDOUBLECLICK",
                                             "SETVIEWDEFAULTS", "SETAUTOCOLUMNS", "SETDOCUMENTPATH", "PYTHONLIBRARY",
                                             "MAINTOOLBOX",     "TOOLBAR"};

// Use issues every page's lines in page order inside one capture, and
// each line, run again as a script runs it, is a command that succeeds.
TEST_F(PrefsDialog, EveryPageIssuesLinesThatRunInPageOrder) {
  int32_t pages = 0;
  const std::vector<std::string> lines = dialog([&](WindowHandle *r) {
    pages = TV_CountNodes(reinterpret_cast<List *>(attr(r, kChooser, CTRLATTR_List)));
    clickRequesterControl(r, 3);
  });
  EXPECT_EQ(pages, 10);
  ASSERT_GE(lines.size(), kPageMarks.size() + 2);
  EXPECT_EQ(lines.front(), "BEGINPREFCAPTURE");
  EXPECT_EQ(lines.back(), "ENDPREFCAPTURE");
  size_t from = 0;
  for (const std::string &mark : kPageMarks) {
    size_t at = from;
    while (at < lines.size() && firstWord(lines[at]) != mark) ++at;
    ASSERT_LT(at, lines.size()) << mark << " missing or out of order\n" << joinedLines(lines);
    from = at + 1;
  }
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_NE(run(lines[i]), 0) << lines[i];
    EXPECT_EQ(error(), 0u) << lines[i] << ": " << errorText();
  }
}

// Values saved through the dialog on several pages are what the program
// starts with next time.
TEST_F(PrefsDialog, SavedValuesAreReadBackAfterARestart) {
  dialog([](WindowHandle *r) {
    choosePage(r, "General");
    setAttr(r, 121, CTRLATTR_String, reinterpret_cast<uintptr_t>("7"));
    choosePage(r, "Measurement");
    setAttr(r, 120, CTRLATTR_Current, 1);
    choosePage(r, "View");
    setAttr(r, 110, CTRLATTR_Current, 6);
    choosePage(r, "Toolbox");
    setAttr(r, 131, CTRLATTR_String, reinterpret_cast<uintptr_t>("9"));
    clickRequesterControl(r, 1);
  });
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_EQ(gd->undolevels, 7);
  EXPECT_EQ(gd->hunit, 2) << "centimetres";
  EXPECT_EQ(gd->viewscalemode, 11) << "200 %";
  EXPECT_EQ(gd->polygonsides, 9);
}

// The program as it starts the first time, its settings folder empty.
class PrefsDialogAtFirstStart : public PrefsDialog {
 protected:
  FirstStart firstStart() const override { return FirstStart::kEmptySettings; }

  // With memory running out at each allocation in turn while the pages are
  // made, the dialog either opens with all ten or not at all, and issues
  // nothing when it does not.
  void opensWithAllItsPagesOrNotAtAll() {
    bool shown = false;
    for (int32_t allowed = 0; !shown; ++allowed) {
      SCOPED_TRACE(allowed);
      int32_t pages = -1;
      RequesterUser user;
      user.parts[kDialog] = [&](WindowHandle *r) {
        OS_TestFailAllocationsAfter(-1);
        pages = TV_CountNodes(reinterpret_cast<List *>(attr(r, kChooser, CTRLATTR_List)));
        clickRequesterControl(r, 3);
      };
      ASSERT_EQ(run("StartRecording"), 1);
      TV_TestSetRequesterHook(answerRequester, &user);
      OS_TestFailAllocationsAfter(allowed);
      Rpreferences();
      OS_TestFailAllocationsAfter(-1);
      TV_TestSetRequesterHook(nullptr, nullptr);
      const std::vector<std::string> lines = recordedCommands();
      shown = !user.opened.empty();
      if (shown) {
        EXPECT_EQ(pages, 10);
      } else {
        EXPECT_EQ(lines, std::vector<std::string>{});
      }
      ASSERT_LT(allowed, 100000) << "the dialog never opened";
    }
  }
};

// The sweep is long (each failure point opens the dialog anew), so each
// form of the start is a case of its own, which shards run side by side.
// At the first start the resource files are read whole.
TEST_F(PrefsDialogAtFirstStart, OpensWithAllItsPagesOrNotAtAll) { opensWithAllItsPagesOrNotAtAll(); }

// At a later start, its resource index kept, each requester is read at its
// first look-up, and a read that ran out of memory is tried again at the
// next.
TEST_F(PrefsDialogAtFirstStart, OpensWithAllItsPagesOrNotAtAllAtALaterStart) {
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  opensWithAllItsPagesOrNotAtAll();
}

}  // namespace
}  // namespace prefs_req_test
