// The drawing, folders and editors pages of the preferences dialog, driven
// through their makers and event functions inside a requester of the
// test's own that hosts them as the dialog does: what each page shows when
// installed, what it reads back when removed, how it answers its controls,
// and the command lines it issues when accepted (recorded), run again as
// commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "prefs/prefs_internal.h"
#include "shell/shell.h"
#include "tests/prefpage_fixture.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"

namespace editingpages_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// What a file or folder dialog was asked, and how it is answered.
struct Dialog {
  // Counts the calls since the last reset; assigning `dialog = {}` sets it back to 0, so a test
  // can tell one button press from none.
  int asked = 0;
  // Holds the latest request alone; a second call overwrites the first.
  host::FileDialogRequest request;
  // False stands for a cancelled dialog. The default is true, so a reset also turns a cancelling
  // dialog back into a choosing one.
  bool choose = true;
  // Returned in the answer even when choose is false, so a cancelled dialog still carries whatever
  // path is set here.
  std::string path;
};

// The data pointer is the Dialog handed over with SetFileDialogAnswerer, so that object has to
// live as long as a dialog may still be asked for. The answer carries one path, the shape of a
// single choice.
host::FileDialogAnswer answerDialog(const host::FileDialogRequest &request, void *data) {
  auto &dialog = *static_cast<Dialog *>(data);
  ++dialog.asked;
  dialog.request = request;
  return {dialog.choose, {dialog.path}};
}

// Holds one host requester per test and any number of pages made in it. A test makes a page, sends
// it install, sets controls, sends remove, and then compares the lines that accept issues; events
// go through the page's own event function, so nothing here knows how a page works inside.
class EditingPages : public ProgramTest {
 protected:
  // The base class is set up first because the host's resource path and the pages need the program
  // it prepares. If the host does not open, the assertion ends SetUp, and the test body is skipped
  // while TearDown still runs.
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(pageHost.open(path("Host.rsc")));
    dialog = pageHost.dialog();
  }

  // Undoes SetUp backwards: the pages go while the requester they were made in is still open, then
  // the host closes, and the program goes last.
  void TearDown() override {
    // The answerer points at a Dialog that is local to the test body and already gone by now, so
    // the pointer has to be dropped before anything else can ask for a dialog.
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    for (PreferencePage *page : pages) page->event(PREFPAGE_FREE, page, nullptr);
    pageHost.close();
    ProgramTest::TearDown();
  }

  // A page made by its maker, freed at the end of the test.
  PreferencePage *make(PreferencePage *(*maker)(WindowHandle *)) {
    PreferencePage *page = maker(dialog);
    // A maker's null is returned but not kept, so TearDown has no null page to send an event to;
    // the tests assert on the result themselves.
    if (page) pages.push_back(page);
    return page;
  }

  // Calls the page through its function pointer with the page itself as an argument, as the host
  // does. Without tags the page gets a null list, which the first test below uses on purpose.
  static int32_t send(PreferencePage *page, uint32_t event, const TagItem *tags = nullptr) {
    return page->event(event, page, tags);
  }

  // The lines the page's accept issues, recorded as a macro records them.
  std::vector<std::string> accepted(PreferencePage *page, bool save) {
    // These expectations are not fatal, because a function that returns a value cannot use ASSERT;
    // after a failure the caller still gets the lines recorded and compares them.
    EXPECT_EQ(run("StartRecording"), 1);
    // The meaning of PREFPAGE_TAG depends on the event: for accept it is the save flag, for a
    // callback it is a pointer to the message. The flag is passed as 0 too, since a list without
    // the tag makes the page refuse.
    const TagItem tags[] = {{PREFPAGE_TAG, save ? 1u : 0u}, {TAG_END, 0}};
    EXPECT_EQ(send(page, PREFPAGE_ACCEPT, tags), 1);
    return recordedCommands();
  }

  // A control event of the dialog handed to the shown page.
  static int32_t controlEvent(PreferencePage *page, uint16_t id, uintptr_t data = 0) {
    // The message lives on this stack frame, so it is valid during the call alone. The value in
    // data does not change the control itself; a test that wants remove to read it back has to set
    // the control as well.
    WinMsg message{};
    message.window = page->parent;
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    const TagItem tags[] = {{PREFPAGE_TAG, reinterpret_cast<uintptr_t>(&message)}, {TAG_END, 0}};
    return send(page, PREFPAGE_CALLBACK, tags);
  }

  static WindowHandle *controls(PreferencePage *page) { return page->subrequester; }
  static std::string text(PreferencePage *page, uint16_t id) {
    return talvenor::vlm::fieldText(page->subrequester, id);
  }
  static void setText(PreferencePage *page, uint16_t id, const std::string &value) {
    TV_SetReqObjAttr(page->subrequester, id, CTRLATTR_String, value.c_str(), TAG_END);
  }
  static intptr_t attr(PreferencePage *page, uint16_t id, uint32_t tag) {
    // The signed type lets a test compare a list's current row with -1, the value expected when no
    // row is chosen.
    return static_cast<intptr_t>(TV_GetReqObjAttr(page->subrequester, id, tag));
  }
  static void setAttr(PreferencePage *page, uint16_t id, uint32_t tag, intptr_t value) {
    TV_SetReqObjAttr(page->subrequester, id, tag, static_cast<uintptr_t>(value), TAG_END);
  }
  static bool hidden(PreferencePage *page, uint16_t id) { return attr(page, id, CTRLATTR_Hidden) != 0; }
  // The names the list of a control holds, in order.
  static std::vector<std::string> names(PreferencePage *page, uint16_t id) {
    std::vector<std::string> found;
    auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(page->subrequester, id, CTRLATTR_List));
    // Walks the nodes in list order, so a comparison with the result checks the sorting as well as
    // the contents.
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      // A node without a name becomes an empty string, so it still counts as a row and does not
      // shift the ones after it.
      found.emplace_back(name ? name : "");
    }
    return found;
  }

  // A stored script of that name.
  static ScriptRecord *addScript(const char *name) {
    // The script gets its name after it is made and is then linked to the end of the program's
    // list. That list therefore keeps the order of the calls, which is what lets a test show that
    // a page sorts its own copy. The returned pointer is not the test's to free.
    ScriptRecord *script = talvenor::vlm::newScript("Beep");
    if (!script) return nullptr;
    talvenor::vlm::setName(script->name, name);
    TV_AddNodeTail(gd->scripts, script);
    return script;
  }

  // Each line run as a command, each succeeding.
  void runAll(const std::vector<std::string> &lines) {
    // A failing line is reported with its error text, and the lines after it still run.
    for (const std::string &line : lines) EXPECT_EQ(run(line), 1) << line << ": " << errorText();
  }

  // Gives a distance the way the nudge command spells it in a recorded line; the text shown in the
  // controls is checked with other converters.
  static std::string relative(COORD value) {
    char text[TV_CTOA_SIZE];
    TV_MRCtoA(value, text);
    return text;
  }

  PrefPageHost pageHost;
  // Borrowed from pageHost, which opens and closes it; null until SetUp has succeeded.
  WindowHandle *dialog = nullptr;
  // Holds the pages still to be freed, in the order they were made. A page that has been removed
  // from the dialog stays here until the end of the test.
  std::vector<PreferencePage *> pages;
};

// ------------------------------------------------------------------ drawing

constexpr uint16_t kAction = 110, kScript = 111, kMenuItem = 112;

// Accept has to find PREFPAGE_TAG itself. A list that holds just a neighbouring tag and a null
// list both give 0 and record no line, so a missing flag is not taken for an accept without
// saving.
TEST_F(EditingPages, PagesAreNamedAndAcceptNothingWithoutTheSaveTag) {
  struct Case {
    PreferencePage *(*maker)(WindowHandle *);
    const char *title;
  } cases[] = {
      {create_drawing_prefs, "Drawing"},
      {create_paths_prefs, "Folders"},
      {create_editors_prefs, "Editors"},
  };
  for (const Case &c : cases) {
    PreferencePage *page = make(c.maker);
    ASSERT_NE(page, nullptr) << c.title;
    EXPECT_STREQ(page->title, c.title);
    EXPECT_EQ(page->parent, dialog);
    // The page's controls exist as soon as it is made, before any install.
    EXPECT_NE(page->subrequester, nullptr);
    ASSERT_EQ(run("StartRecording"), 1);
    const TagItem other[] = {{PREFPAGE_TAG + 1, 1}, {TAG_END, 0}};
    EXPECT_EQ(send(page, PREFPAGE_ACCEPT, other), 0) << c.title;
    EXPECT_EQ(send(page, PREFPAGE_ACCEPT, nullptr), 0) << c.title;
    EXPECT_EQ(recordedCommands(), std::vector<std::string>{}) << c.title;
  }
}

// The defaults issue their lines in the page's order; SAVE ends each only
// with the save flag.
TEST_F(EditingPages, DrawingAcceptsTheDefaultsWithAndWithoutSave) {
  PreferencePage *page = make(create_drawing_prefs);
  ASSERT_NE(page, nullptr);
  // The degree sign is the two bytes C2 B0 in UTF-8. In these defaults the alternate step is a
  // tenth of the main one: 22860 against 228600 for the nudge, 0.5 against 5 for the rotation.
  const std::vector<std::string> lines = {
      "SETDOUBLECLICK REQUESTER LINEFILL",
      "SETDUPLICATEDEFAULTS " + coordText(457200, false) + " " + coordText(457200, true),
      "SETNUDGEDEFAULTS " + relative(228600) + " ALTERNATE " + relative(22860) + " SCALEBYVIEW ON",
      "SETROTATEDEFAULTS 5\xC2\xB0 ALTERNATE 0.5\xC2\xB0",
      "SETLIVEUPDATE SCROLL OFF DRAG OFF",
  };
  // The page was not installed, so the lines come from its working copies and not from the
  // controls. The second accept below gives the same lines, which shows that accepting leaves the
  // copies as they were.
  EXPECT_EQ(accepted(page, false), lines);
  std::vector<std::string> saved;
  for (const std::string &line : lines) saved.push_back(line + " SAVE");
  EXPECT_EQ(accepted(page, true), saved);
}

// The double-click words by action: off, a script by its name, a menu item
// by its keyword, and none for an id the table does not hold.
TEST_F(EditingPages, DrawingDoubleClickLineFollowsTheAction) {
  ASSERT_NE(addScript("Tidy"), nullptr);
  // The mode decides which of the other two values counts: with 0 and 2 the item 501 is ignored.
  // With 1 the item is looked up, so 512 gives ROTATE, while 9999 finds no row and leaves the
  // command without its words.
  struct Case {
    uint16_t mode, item;
    const char *script, *line;
  } cases[] = {
      {0, 501, "", "SETDOUBLECLICK OFF SAVE"},
      {1, 512, "", "SETDOUBLECLICK REQUESTER ROTATE SAVE"},
      {1, 5242, "", "SETDOUBLECLICK REQUESTER CONVERTTOPATH SAVE"},
      {1, 9999, "", "SETDOUBLECLICK SAVE"},
      {2, 501, "Tidy", "SETDOUBLECLICK SCRIPT Tidy SAVE"},
  };
  for (const Case &c : cases) {
    // The three preferences are written straight to gd before the page is made, and no control is
    // touched, so the line can come from these values alone.
    gd->dblclickmode = c.mode;
    gd->dblclickitem = c.item;
    talvenor::vlm::setName(gd->dblclickscript, c.script);
    PreferencePage *page = make(create_drawing_prefs);
    ASSERT_NE(page, nullptr);
    const std::vector<std::string> lines = accepted(page, true);
    ASSERT_FALSE(lines.empty());
    // The double-click line is the first one the page issues; the four after it are checked by
    // other tests.
    EXPECT_EQ(lines.front(), c.line);
  }
}

// Install shows the working copies: the action with its script or item,
// the offsets, steps, angles and switches.
TEST_F(EditingPages, DrawingInstallShowsTheWorkingCopies) {
  // The scripts are added as Charlie, alpha, Bravo and expected as alpha, Bravo, Charlie. A plain
  // byte comparison would put alpha last, so this order shows that the page sorts without regard
  // to case.
  ASSERT_NE(addScript("Charlie"), nullptr);
  ASSERT_NE(addScript("alpha"), nullptr);
  ASSERT_NE(addScript("Bravo"), nullptr);
  // These values are set once, before the loop, and checked again in each case, so changing the
  // double-click action must not disturb them.
  for (const char *line : {"SETDUPLICATEDEFAULTS 1in 2in", "SETNUDGEDEFAULTS 0.5in ALTERNATE 0.25in SCALEBYVIEW OFF",
                           "SETROTATEDEFAULTS 15 ALTERNATE 2.5", "SETLIVEUPDATE SCROLL ON DRAG OFF"})
    ASSERT_EQ(run(line), 1) << line;
  // The script is found without regard to case: bravo selects row 1, Bravo. A script that is not
  // stored, Gone, still shows the list but with no current row, -1. ROTATE is row 5 of the item
  // pop-up and INFO row 0.
  struct Case {
    const char *line;
    intptr_t action;
    bool scriptShown, itemShown;
    intptr_t chosen;  // the current row of the shown list
  } cases[] = {
      {"SETDOUBLECLICK OFF", 0, false, false, -1},          {"SETDOUBLECLICK REQUESTER ROTATE", 1, false, true, 5},
      {"SETDOUBLECLICK REQUESTER INFO", 1, false, true, 0}, {"SETDOUBLECLICK SCRIPT bravo", 2, true, false, 1},
      {"SETDOUBLECLICK SCRIPT Gone", 2, true, false, -1},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(c.line), 1) << c.line;
    PreferencePage *page = make(create_drawing_prefs);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
    EXPECT_EQ(attr(page, kAction, CTRLATTR_Current), c.action) << c.line;
    EXPECT_EQ(hidden(page, kScript), !c.scriptShown) << c.line;
    EXPECT_EQ(hidden(page, kMenuItem), !c.itemShown) << c.line;
    if (c.itemShown) {
      EXPECT_EQ(attr(page, kMenuItem, CTRLATTR_Current), c.chosen) << c.line;
    }
    if (c.scriptShown) {
      EXPECT_EQ(names(page, kScript), (std::vector<std::string>{"alpha", "Bravo", "Charlie"})) << c.line;
      EXPECT_EQ(attr(page, kScript, CTRLATTR_Current), c.chosen) << c.line;
    }
    char expected[TV_CTOA_SIZE];
    // The expected text comes from the program's own converters, horizontal for the first offset
    // and vertical for the second, because the two directions may be shown in different units.
    VLM_HCtoA(kInch, expected);
    EXPECT_EQ(text(page, 113), expected);
    VLM_VCtoA(2 * kInch, expected);
    EXPECT_EQ(text(page, 114), expected);
    VLM_RCtoA(kInch / 2, expected);
    EXPECT_EQ(text(page, 120), expected);
    VLM_RCtoA(kInch / 4, expected);
    EXPECT_EQ(text(page, 121), expected);
    EXPECT_EQ(attr(page, 124, CTRLATTR_State), 0);
    EXPECT_EQ(text(page, 122), "15\xC2\xB0");
    EXPECT_EQ(text(page, 123), "2.5\xC2\xB0");
    EXPECT_EQ(attr(page, 130, CTRLATTR_State), 1);
    EXPECT_EQ(attr(page, 131, CTRLATTR_State), 0);
    // All the pages of this loop share one dialog, so each is removed before the next is
    // installed.
    EXPECT_EQ(send(page, PREFPAGE_REMOVE), 1);
    EXPECT_FALSE(hidden(page, kScript)) << "remove shows both again";
    EXPECT_FALSE(hidden(page, kMenuItem));
    EXPECT_TRUE(names(page, kScript).empty()) << "remove clears the scripts";
  }
}

// The drawing page's fields as typed: the duplicate offsets, the nudge
// steps and the rotate steps; then its checks: scale by view, live
// scrolling and live dragging.
void typeDrawing(PreferencePage *page, const std::vector<std::string> &texts, const std::vector<int> &checks) {
  // Text i goes to field i, so texts[2] lands in control 120. A list shorter than the table ends
  // the loop early and leaves the remaining controls as they are.
  const uint16_t fields[] = {113, 114, 120, 121, 122, 123}, boxes[] = {124, 130, 131};
  for (size_t i = 0; i < std::size(fields) && i < texts.size(); ++i)
    TV_SetReqObjAttr(page->subrequester, fields[i], CTRLATTR_String, texts[i].c_str(), TAG_END);
  for (size_t i = 0; i < std::size(boxes) && i < checks.size(); ++i)
    TV_SetReqObjAttr(page->subrequester, boxes[i], CTRLATTR_State, checks[i], TAG_END);
}

// The controls read back on remove are what accept issues; a menu-item
// action with no item chosen keeps the action and id it had.
TEST_F(EditingPages, DrawingRemoveReadsTheControlsBack) {
  // Added as Tidy, Archive but shown sorted, so script row 1 in the cases below is Tidy.
  ASSERT_NE(addScript("Tidy"), nullptr);
  ASSERT_NE(addScript("Archive"), nullptr);
  // A row of -1 means nothing is chosen. Action 1 with item -1 therefore falls back as a whole:
  // from OFF the line stays OFF, not a requester without a name. Likewise action 2 with script -1
  // keeps Archive, and action 0 ignores the item row 5.
  struct Case {
    const char *before;
    intptr_t action, script, item;
    const char *line;
  } cases[] = {
      {"SETDOUBLECLICK OFF", 1, -1, 5, "SETDOUBLECLICK REQUESTER ROTATE"},
      {"SETDOUBLECLICK REQUESTER ROTATE", 0, -1, 5, "SETDOUBLECLICK OFF"},
      {"SETDOUBLECLICK REQUESTER ROTATE", 1, -1, -1, "SETDOUBLECLICK REQUESTER ROTATE"},
      {"SETDOUBLECLICK OFF", 1, -1, -1, "SETDOUBLECLICK OFF"},
      {"SETDOUBLECLICK OFF", 2, 1, -1, "SETDOUBLECLICK SCRIPT Tidy"},
      {"SETDOUBLECLICK SCRIPT Archive", 2, -1, -1, "SETDOUBLECLICK SCRIPT Archive"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(c.before), 1);
    PreferencePage *page = make(create_drawing_prefs);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
    // The callback has to come first: it is what fills the script list for action 2, and a row can
    // be chosen only in a filled list. It does not set the pop-up itself, so the current row is
    // set after it for remove to read.
    controlEvent(page, kAction, static_cast<uintptr_t>(c.action));
    setAttr(page, kAction, CTRLATTR_Current, c.action);
    setAttr(page, kScript, CTRLATTR_Current, c.script);
    setAttr(page, kMenuItem, CTRLATTR_Current, c.item);
    // The typed values differ from the defaults, and the angles are typed without a degree sign,
    // which the issued line adds: 30 becomes 30 with the sign. 0.75in comes back as three quarters
    // of kInch and 0.125in as an eighth.
    typeDrawing(page, {"3in", "4in", "0.75in", "0.125in", "30", "7.5"}, {0, 0, 1});
    ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
    const std::vector<std::string> lines = accepted(page, false);
    const std::vector<std::string> expected = {
        c.line,
        "SETDUPLICATEDEFAULTS " + coordText(3 * kInch, false) + " " + coordText(4 * kInch, true),
        "SETNUDGEDEFAULTS " + relative(kInch * 3 / 4) + " ALTERNATE " + relative(kInch / 8) + " SCALEBYVIEW OFF",
        "SETROTATEDEFAULTS 30\xC2\xB0 ALTERNATE 7.5\xC2\xB0",
        "SETLIVEUPDATE SCROLL OFF DRAG ON",
    };
    EXPECT_EQ(lines, expected) << c.before << " then action " << c.action;
  }
}

// The issued lines, run again as commands from other values, set the
// preferences they name.
TEST_F(EditingPages, DrawingLinesSetThePreferences) {
  // Goes the whole way round: controls to working copies on remove, copies to lines on accept,
  // lines to preferences when they are run.
  ASSERT_NE(addScript("Tidy"), nullptr);
  PreferencePage *page = make(create_drawing_prefs);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
  controlEvent(page, kAction, 2);
  setAttr(page, kAction, CTRLATTR_Current, 2);
  setAttr(page, kScript, CTRLATTR_Current, 0);
  // The negative offset checks that the sign survives both the field and the command line.
  typeDrawing(page, {"1in", "-2in", "0.5in", "0.05in", "12.5", "1"}, {0, 1, 1});
  ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
  const std::vector<std::string> lines = accepted(page, false);
  ASSERT_EQ(lines.size(), 5u) << joinedLines(lines);
  // Accepting has already set the preferences, so they are moved to other values first; otherwise
  // the checks below would pass even if the replayed lines did nothing.
  runAll({"SETDOUBLECLICK REQUESTER INFO", "SETDUPLICATEDEFAULTS 0 0", "SETNUDGEDEFAULTS 1in SCALEBYVIEW ON",
          "SETROTATEDEFAULTS 90", "SETLIVEUPDATE SCROLL OFF DRAG OFF"});
  runAll(lines);
  EXPECT_EQ(gd->dblclickmode, 2);
  EXPECT_EQ(talvenor::vlm::nameText(gd->dblclickscript), "Tidy");
  EXPECT_EQ(gd->duplicatex, kInch);
  EXPECT_EQ(gd->duplicatey, -2 * kInch);
  EXPECT_EQ(gd->nudgestep, kInch / 2);
  EXPECT_EQ(gd->nudgealternate, kInch / 20);
  EXPECT_EQ(gd->nudgescaleview, 0);
  // Angles are kept in thousandths of a degree: 12.5 becomes 12500 and 1 becomes 1000.
  EXPECT_EQ(gd->rotatestep, 12500);
  EXPECT_EQ(gd->rotatealternate, 1000);
  // Both live switches share this one value; 3 is what results with scrolling and dragging both
  // on.
  EXPECT_EQ(gd->liveupdate, 3);
}

// The action pop-up shows the script list or the item pop-up, never both.
TEST_F(EditingPages, DrawingActionShowsItsChoice) {
  ASSERT_NE(addScript("Tidy"), nullptr);
  ASSERT_NE(addScript("Archive"), nullptr);
  // The starting actions cover all three kinds, so the page has to hide what install showed as
  // well as show the new choice.
  struct Case {
    const char *before;
    uintptr_t value;
    bool scriptShown, itemShown;
  } cases[] = {
      {"SETDOUBLECLICK OFF", 2, true, false},          {"SETDOUBLECLICK OFF", 1, false, true},
      {"SETDOUBLECLICK OFF", 0, false, false},         {"SETDOUBLECLICK SCRIPT Tidy", 1, false, true},
      {"SETDOUBLECLICK SCRIPT Tidy", 0, false, false}, {"SETDOUBLECLICK REQUESTER ROTATE", 2, true, false},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(c.before), 1);
    PreferencePage *page = make(create_drawing_prefs);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
    EXPECT_EQ(controlEvent(page, kAction, c.value), 0);
    EXPECT_EQ(hidden(page, kScript), !c.scriptShown) << c.before << " then " << c.value;
    EXPECT_EQ(hidden(page, kMenuItem), !c.itemShown) << c.before << " then " << c.value;
    if (c.scriptShown) {
      EXPECT_EQ(names(page, kScript), (std::vector<std::string>{"Archive", "Tidy"}));
      // No script was the chosen action before, so the list opens at its first row, Archive.
      // Install differs here: a stored name that is not found leaves no row chosen.
      EXPECT_EQ(attr(page, kScript, CTRLATTR_Current), 0);
    } else {
      // Hiding the script list also empties it, so a later change to that action has to fill it
      // again.
      EXPECT_TRUE(names(page, kScript).empty()) << c.before << " then " << c.value;
    }
    // An event from the first duplicate field, with no data, must not be taken for a change of
    // action.
    EXPECT_EQ(controlEvent(page, 113), 0) << "other controls change nothing";
    EXPECT_EQ(hidden(page, kScript), !c.scriptShown);
    ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
  }
}

// ------------------------------------------------------------------ folders

struct FolderCase {
  // The id of the text field; its Choose button has the next id, so field 110 goes with button
  // 111.
  uint16_t field;
  const char *command, *title;
};
// The rows stand in the order in which accept issues the lines, and both folder tests match line
// and row by index, so a folder added to the page needs its row at the same place here.
const FolderCase kFolderCases[] = {
    {110, "SETDOCUMENTPATH", "Choose the Folder for Documents"},
    {112, "SETTEXTPATH", "Choose the Folder for Texts"},
    {114, "SETGRAPHICPATH", "Choose the Folder for Graphics"},
    {116, "SETSCRIPTPATH", "Choose the Folder for Scripts"},
    {118, "SETSCRATCHPATH", "Choose the Folder for Scratch Files"},
    {120, "SETPDFPATH", "Choose the Folder for PDF Files"},
    {122, "SETMAILMERGEPATH", "Choose the Folder for Mail Merge Data"},
    {124, "SETPRINTPATH", "Choose the Folder for Print Files"},
};

// Each folder starts from its kept line's first word, else from the
// program's default; accept issues them in the page's order.
TEST_F(EditingPages, FoldersComeFromTheirLinesInTableOrder) {
  ASSERT_EQ(run("SETTEXTPATH /srv/texts"), 1);
  ASSERT_EQ(run("SETPRINTPATH /srv/print"), 1);
  // A line with two folders is kept, but the page takes the first, /srv/one, and issues that one
  // alone.
  ASSERT_EQ(run("SETGRAPHICPATH /srv/one /srv/two"), 1);
  PreferencePage *page = make(create_paths_prefs);
  ASSERT_NE(page, nullptr);
  const std::vector<std::string> defaults = {
      "SETDOCUMENTPATH ~/Documents",       "SETTEXTPATH /srv/texts",     "SETGRAPHICPATH /srv/one",
      "SETSCRIPTPATH ~/Documents/Scripts", "SETSCRATCHPATH ~/Documents", "SETPDFPATH ~/Documents",
      "SETMAILMERGEPATH ~/Documents",      "SETPRINTPATH /srv/print",
  };
  EXPECT_EQ(accepted(page, false), defaults);
  ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
  // The expected field text is whatever follows the first space of the line, so SETTEXTPATH
  // /srv/texts gives /srv/texts.
  for (size_t row = 0; row < defaults.size(); ++row)
    EXPECT_EQ(text(page, kFolderCases[row].field), defaults[row].substr(defaults[row].find(' ') + 1));
  // Two of the eight fields are emptied, 112 and 118, so six lines remain. The text path keeps the
  // value set at the start, as the last check shows.
  setText(page, 112, "");
  setText(page, 120, "/srv/pdf");
  setText(page, 118, "");
  ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
  const std::vector<std::string> saved = {
      "SETDOCUMENTPATH ~/Documents SAVE", "SETGRAPHICPATH /srv/one SAVE",      "SETSCRIPTPATH ~/Documents/Scripts SAVE",
      "SETPDFPATH /srv/pdf SAVE",         "SETMAILMERGEPATH ~/Documents SAVE", "SETPRINTPATH /srv/print SAVE",
  };
  const std::vector<std::string> lines = accepted(page, true);
  EXPECT_EQ(lines, saved);
  std::vector<std::string> unsaved;
  // Cuts the five characters of " SAVE" from the end, so the replay sets the preferences without
  // asking for them to be saved.
  for (const std::string &line : lines) unsaved.push_back(line.substr(0, line.size() - 5));
  // Moves two of the paths away first, so that their checks depend on the replayed lines and not
  // on the accept before them.
  runAll({"SETPDFPATH /elsewhere", "SETGRAPHICPATH /elsewhere"});
  runAll(unsaved);
  EXPECT_STREQ(gd->pdfpath, "/srv/pdf");
  EXPECT_STREQ(gd->graphicpath, "/srv/one");
  EXPECT_STREQ(gd->textpath, "/srv/texts") << "a field left empty issues nothing";
}

// Each Choose button opens the folder dialog at its field's folder; a
// folder chosen fills the field, a cancelled dialog leaves it.
TEST_F(EditingPages, FolderButtonsChooseIntoTheirFields) {
  PreferencePage *page = make(create_paths_prefs);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
  // This local hides the fixture's member of the same name, which is not needed again once the
  // page is made.
  Dialog dialog;
  driver::SetFileDialogAnswerer(answerDialog, &dialog);
  for (const FolderCase &c : kFolderCases) {
    const std::string start = path("start" + std::to_string(c.field));
    // Each field gets its own folder, so a button that read a neighbour's field would be caught,
    // and the folder really exists when the dialog is asked to open there.
    std::filesystem::create_directories(start);
    setText(page, c.field, start);
    // The reset clears the count and the last request but also sets choose to true, so the
    // cancelling answer has to be set after it.
    dialog = {};
    dialog.choose = false;
    EXPECT_EQ(controlEvent(page, static_cast<uint16_t>(c.field + 1)), 0);
    EXPECT_EQ(dialog.asked, 1) << c.command;
    EXPECT_EQ(dialog.request.mode, host::FileDialogMode::Folder) << c.command;
    EXPECT_EQ(dialog.request.title, c.title);
    EXPECT_EQ(dialog.request.acceptLabel, "OK");
    EXPECT_EQ(dialog.request.cancelLabel, "Cancel");
    EXPECT_EQ(dialog.request.folder, start) << c.command;
    EXPECT_EQ(text(page, c.field), start) << "cancelled: " << c.command;
    dialog.choose = true;
    // The chosen folder is not created; the field is expected to take the answered path as it
    // stands.
    dialog.path = path("chosen" + std::to_string(c.field));
    controlEvent(page, static_cast<uint16_t>(c.field + 1));
    EXPECT_EQ(text(page, c.field), dialog.path) << c.command;
  }
  dialog = {};
  controlEvent(page, 110);
  EXPECT_EQ(dialog.asked, 0) << "a field is no button";
  ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
  const std::vector<std::string> lines = accepted(page, false);
  // This assertion also guards the loop below, which uses the same index for the lines and the
  // table.
  ASSERT_EQ(lines.size(), std::size(kFolderCases));
  for (size_t row = 0; row < lines.size(); ++row)
    EXPECT_EQ(lines[row],
              std::string(kFolderCases[row].command) + " " + path("chosen" + std::to_string(kFolderCases[row].field)));
}

// ------------------------------------------------------------------ editors

// The editors from the preferences, the Python library from its kept line
// when that has a path and a version; every editor that is there issues
// its line, the Python library always.
TEST_F(EditingPages, EditorsIssueWhatIsThereAndAlwaysThePythonLibrary) {
  // The cases run in one program, and what one sets is still there for the next, so the first,
  // which expects the defaults, has to stay first. An empty library path is issued as a quoted
  // empty word, which keeps the version in second place, and an empty version field is issued as
  // 0.
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> fields;  // 110, 112, 114, 120, 122 after install, or none
    std::vector<std::string> lines;
  } cases[] = {
      {{},
       {},
       {"SETTEXTEDITOR xdg-open", "SETBITMAPEDITOR xdg-open", "SETDRAWINGEDITOR xdg-open", "PYTHONLIBRARY \"\" 0"}},
      {{"SETTEXTEDITOR /usr/bin/ed", "PYTHONLIBRARY /lib/py.so 1013 SAVE"},
       {},
       {"SETTEXTEDITOR /usr/bin/ed", "SETBITMAPEDITOR xdg-open", "SETDRAWINGEDITOR xdg-open",
        "PYTHONLIBRARY /lib/py.so 1013"}},
      {{},
       {"/bin/a", "", "/bin/c", "/lib/x.so", ""},
       {"SETTEXTEDITOR /bin/a", "SETDRAWINGEDITOR /bin/c", "PYTHONLIBRARY /lib/x.so 0"}},
      {{}, {"", "", "", "", "7"}, {"PYTHONLIBRARY \"\" 7"}},
  };
  for (const Case &c : cases) {
    runAll(c.before);
    PreferencePage *page = make(create_editors_prefs);
    ASSERT_NE(page, nullptr);
    // Cases without field texts accept a page that was not installed, so they check what the page
    // read when it was made; the others overwrite all five fields and so do not depend on earlier
    // cases.
    if (!c.fields.empty()) {
      ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
      const uint16_t ids[] = {110, 112, 114, 120, 122};
      for (size_t i = 0; i < std::size(ids); ++i) setText(page, ids[i], c.fields[i]);
      ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
    }
    EXPECT_EQ(accepted(page, false), c.lines) << joinedLines(c.lines);
  }
}

// Install shows the paths and the version (nothing for 0); accepted with
// SAVE the lines are kept, and a new page reads them back.
TEST_F(EditingPages, EditorsShowAndKeepTheirValues) {
  PreferencePage *page = make(create_editors_prefs);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
  EXPECT_EQ(text(page, 110), "xdg-open");
  EXPECT_EQ(text(page, 112), "xdg-open");
  EXPECT_EQ(text(page, 114), "xdg-open");
  EXPECT_EQ(text(page, 120), "");
  EXPECT_EQ(text(page, 122), "") << "version 0 shows nothing";
  setText(page, 110, "/usr/bin/vi");
  setText(page, 112, "/usr/bin/gimp");
  setText(page, 114, "/usr/bin/inkscape");
  setText(page, 120, "/lib/libpython3.so");
  setText(page, 122, "1013");
  ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
  EXPECT_EQ(accepted(page, true),
            (std::vector<std::string>{"SETTEXTEDITOR /usr/bin/vi SAVE", "SETBITMAPEDITOR /usr/bin/gimp SAVE",
                                      "SETDRAWINGEDITOR /usr/bin/inkscape SAVE",
                                      "PYTHONLIBRARY /lib/libpython3.so 1013 SAVE"}));
  // Accept runs the lines and does not merely record them, so the preferences already hold the new
  // editors here.
  EXPECT_STREQ(gd->texteditor, "/usr/bin/vi");
  EXPECT_STREQ(gd->bitmapeditor, "/usr/bin/gimp");
  EXPECT_STREQ(gd->drawingeditor, "/usr/bin/inkscape");
  // A second page is made because the first still holds the typed values in its working copies;
  // the new one has to read them from the preferences and the kept line.
  PreferencePage *again = make(create_editors_prefs);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(send(again, PREFPAGE_INSTALL), 1);
  EXPECT_EQ(text(again, 110), "/usr/bin/vi");
  EXPECT_EQ(text(again, 120), "/lib/libpython3.so");
  EXPECT_EQ(text(again, 122), "1013");
  ASSERT_EQ(send(again, PREFPAGE_REMOVE), 1);
}

// The Choose buttons open the open dialog at the field's file; a file
// chosen fills the field, a cancelled dialog leaves it.
TEST_F(EditingPages, EditorButtonsChooseIntoTheirFields) {
  PreferencePage *page = make(create_editors_prefs);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(send(page, PREFPAGE_INSTALL), 1);
  Dialog dialog;
  driver::SetFileDialogAnswerer(answerDialog, &dialog);
  // Buttons 111 and 121 share one title, so the field that is filled is what tells them apart.
  struct Case {
    uint16_t button, field;
    const char *title;
  } cases[] = {
      {111, 110, "Choose the Text Editor or Library"},
      {113, 112, "Choose the Bitmap Editor"},
      {115, 114, "Choose the Drawing Editor"},
      {121, 120, "Choose the Text Editor or Library"},
  };
  for (const Case &c : cases) {
    // The field names a file, program, inside a folder made for it, but the file itself is not
    // created. The dialog is expected to be given the folder part alone, so bin110/program opens
    // at bin110.
    const std::string start = path("bin" + std::to_string(c.field)) + "/program";
    std::filesystem::create_directories(path("bin" + std::to_string(c.field)));
    setText(page, c.field, start);
    dialog = {};
    dialog.choose = false;
    EXPECT_EQ(controlEvent(page, c.button), 0);
    EXPECT_EQ(dialog.asked, 1) << c.button;
    EXPECT_EQ(dialog.request.mode, host::FileDialogMode::Open) << c.button;
    EXPECT_EQ(dialog.request.title, c.title);
    EXPECT_EQ(dialog.request.acceptLabel, "OK");
    EXPECT_EQ(dialog.request.cancelLabel, "Cancel");
    EXPECT_EQ(dialog.request.folder, path("bin" + std::to_string(c.field))) << c.button;
    EXPECT_EQ(text(page, c.field), start) << "cancelled: " << c.button;
    dialog.choose = true;
    dialog.path = path("chosen" + std::to_string(c.field));
    controlEvent(page, c.button);
    EXPECT_EQ(text(page, c.field), dialog.path) << c.button;
  }
  dialog = {};
  controlEvent(page, 122);
  EXPECT_EQ(dialog.asked, 0) << "the version is no button";
  ASSERT_EQ(send(page, PREFPAGE_REMOVE), 1);
}

}  // namespace
}  // namespace editingpages_test
