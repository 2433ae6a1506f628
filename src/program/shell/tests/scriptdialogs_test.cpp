// The script commands that ask the user: dialogs answered in the user's
// place, requesters whose buttons are clicked, points and regions picked
// with the mouse, and the busy requester scripts hold by number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host_testing.h"

#include "../../tests/program_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// A case that would wait for ever ends the run as failed after a minute
// instead of holding the suite.
class HangGuard {
 public:
  HangGuard() {
    std::signal(SIGALRM, [](int) {
      constexpr char kSaid[] = "the case waited for ever: ended by its guard\n";
      (void)!write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
      _exit(1);
    });
    alarm(60);
  }
  ~HangGuard() {
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
  }
  HangGuard(const HangGuard &) = delete;
  HangGuard &operator=(const HangGuard &) = delete;
};

// The program as nobody drives it (no display, no test answering) for the
// guard's life.
class Unattended {
 public:
  Unattended() { host::NoteDriven(false); }
  ~Unattended() { host::NoteDriven(true); }
  Unattended(const Unattended &) = delete;
  Unattended &operator=(const Unattended &) = delete;
};

CtrlHandle *controlIn(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

void clickControl(const CtrlHandle *control) {
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1,
                0);
}

// What a requester showed when it opened, and the button the user clicks
// (after typing `typed` into control 10 when it is not empty).
struct Seen {
  uint16_t press = 1;
  std::string typed;
  int32_t times = 0;
  uint16_t id = 0;
  std::string text, label;
  std::vector<std::string> buttons;
  std::vector<bool> hidden;
};

std::string attrText(CtrlHandle *control, uint32_t tag) {
  const auto *text = control ? reinterpret_cast<const char *>(CTRL_GetControlAttr(control, tag)) : nullptr;
  return text ? text : "<none>";
}

void answerRequester(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<Seen *>(data);
  ++seen.times;
  seen.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  CtrlHandle *text = controlIn(requester, 10);
  seen.text = attrText(text, CTRLATTR_String);
  seen.label = attrText(text, CTRLATTR_Label);
  for (uint16_t id = 1; id <= 3; ++id) {
    CtrlHandle *button = controlIn(requester, id);
    seen.buttons.push_back(attrText(button, CTRLATTR_Label));
    seen.hidden.push_back(button && CTRL_GetControlAttr(button, CTRLATTR_Hidden));
  }
  if (!seen.typed.empty()) CTRL_SetControlAttr(text, CTRLATTR_String, seen.typed.c_str(), TAG_END);
  if (CtrlHandle *button = controlIn(requester, seen.press)) clickControl(button);
}

class ScriptDialogs : public ProgramTest {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  // Runs the line with requesters answered as `seen` says.
  int32_t answered(const std::string &line, Seen &seen) {
    TV_TestSetRequesterHook(answerRequester, &seen);
    const int32_t answer = run(line);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return answer;
  }
};

// Each of these lacks a word it needs: Invalid Parameter, and nothing shown.
TEST_F(ScriptDialogs, MissingWordsFailBeforeAnythingIsShown) {
  const char *const lines[] = {
      "GetChoice",
      "GetChoice MESSAGE Which",
      "GetChoice BUTTON1 One",
      "GetChoice MESSAGE",
      "GetCoord",
      "GetRegion",
      "SetBusyRequester",
      "GetBusyRequester",
      "CloseBusyRequester",
      "Extension",
      "Extension NoSuchCommand",
  };
  Seen seen;
  for (const char *line : lines) {
    EXPECT_EQ(answered(line, seen), 0) << line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << line;
  }
  EXPECT_EQ(seen.times, 0);
  for (const char *line : {"GetCoord where", "GetRegion where MESSAGE Drag"}) {
    EXPECT_EQ(answered(line, seen), 0) << line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOWINDOW)) << line;
  }
  EXPECT_EQ(seen.times, 0);
  EXPECT_EQ(variable("where"), nullptr);
}

// GetChoice shows the message and the buttons named, hides the others and
// answers the id of the button clicked.
TEST_F(ScriptDialogs, AChoiceAnswersTheButtonClickedAndHidesTheUnnamed) {
  Seen only;
  ASSERT_EQ(answered("GetChoice MESSAGE 'Go on?' BUTTON1 Yes", only), 1) << errorText();
  EXPECT_EQ(resultInt(), 1);
  EXPECT_EQ(only.id, REQ_GETCHOICE);
  EXPECT_EQ(only.text, "Go on?");
  EXPECT_EQ(only.buttons[0], "Yes");
  EXPECT_EQ(only.hidden, (std::vector<bool>{false, true, true}));

  Seen third;
  third.press = 3;
  ASSERT_EQ(answered("GetChoice MESSAGE Pick BUTTON1 A BUTTON2 B BUTTON3 C", third), 1) << errorText();
  EXPECT_EQ(resultInt(), 3);
  EXPECT_EQ(third.buttons, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(third.hidden, (std::vector<bool>{false, false, false}));
}

// GetString answers the text as the user left it, only when the first
// button closed the requester.
TEST_F(ScriptDialogs, ATextIsAnsweredOnlyWhenTheFirstButtonCloses) {
  Seen ok;
  ok.typed = "typed by hand";
  ASSERT_EQ(answered("GetString STRING start TITLE Name POSBUTTON Take NEGBUTTON Leave", ok), 1) << errorText();
  EXPECT_EQ(resultText(), "typed by hand");
  EXPECT_EQ(ok.id, REQ_GETSTRING);
  EXPECT_EQ(ok.text, "start");
  EXPECT_EQ(ok.label, "Name");
  EXPECT_EQ(ok.buttons[0], "Take");
  EXPECT_EQ(ok.buttons[1], "Leave");

  Seen cancel;
  cancel.press = 2;
  cancel.typed = "not wanted";
  EXPECT_EQ(answered("GetString STRING start", cancel), 0);
  EXPECT_EQ(resultText(), "<none>");
  EXPECT_EQ(error(), 0u) << "a cancelled requester is no error";
}

struct Dialog {
  host::FileDialogRequest request;
  bool choose = true;
  std::string path;
};

host::FileDialogAnswer answerDialog(const host::FileDialogRequest &request, void *data) {
  auto &dialog = *static_cast<Dialog *>(data);
  dialog.request = request;
  return {dialog.choose, {dialog.path}};
}

// The keywords reach the dialog; the path chosen is the answer, a cancel
// fails without an error.
TEST_F(ScriptDialogs, FileDialogsShowTheScriptsWordsAndAnswerThePath) {
  struct Case {
    std::string line;
    host::FileDialogMode mode;
    std::string title, accept, cancel, name;
  } cases[] = {
      {"GetFile TITLE 'Pick one' POSBUTTON Use NEGBUTTON Stop", host::FileDialogMode::Open, "Pick one", "Use", "Stop",
       ""},
      {"GetFile SAVE FILE out.txt TITLE Keep", host::FileDialogMode::Save, "Keep", "", "", "out.txt"},
      {"GetFilePath TITLE Where", host::FileDialogMode::Folder, "Where", "", "", ""},
  };
  for (const Case &c : cases) {
    Dialog dialog;
    dialog.path = path("chosen");
    driver::SetFileDialogAnswerer(answerDialog, &dialog);
    ASSERT_EQ(run(c.line + " PATH " + path("")), 1) << c.line << ": " << errorText();
    EXPECT_EQ(resultText(), dialog.path) << c.line;
    EXPECT_EQ(dialog.request.mode, c.mode) << c.line;
    EXPECT_EQ(dialog.request.title, c.title) << c.line;
    if (!c.accept.empty()) {
      EXPECT_EQ(dialog.request.acceptLabel, c.accept) << c.line;
    }
    if (!c.cancel.empty()) {
      EXPECT_EQ(dialog.request.cancelLabel, c.cancel) << c.line;
    }
    if (!c.name.empty()) {
      EXPECT_EQ(dialog.request.name, c.name) << c.line;
    }
    dialog.choose = false;
    EXPECT_EQ(run(c.line), 0) << c.line;
    EXPECT_EQ(error(), 0u) << c.line;
  }
}

// The busy requester is held by a number: its settings reach it, its
// thermometer is hidden by DISABLED in any case, and a number it never had
// or no longer has is refused.
TEST_F(ScriptDialogs, TheBusyRequesterIsHeldByItsNumberOnly) {
  ASSERT_EQ(run("OpenBusyRequester MESSAGE Working THERMOMETER disabled TOTAL 10 CURRENT 4"), 1) << errorText();
  const int32_t handle = resultInt();
  void *requester = talvenor::vlm::busyRequester(handle);
  ASSERT_NE(requester, nullptr);
  const auto attr = [&](uint32_t tag) {
    const TagItem asked[] = {{tag, 0}, {TAG_END, 0}};
    return TV_BusyRequesterA(requester, BUSYREQ_GET, asked);
  };
  EXPECT_EQ(attr(PROGREQ_BarDisabled), 1u);
  EXPECT_EQ(attr(PROGREQ_ButtonDisabled), 0u);
  EXPECT_EQ(attr(PROGREQ_Total), 10u);
  EXPECT_EQ(attr(PROGREQ_Current), 4u);
  EXPECT_STREQ(reinterpret_cast<const char *>(attr(PROGREQ_Text)), "Working");
  EXPECT_EQ(attr(PROGREQ_Open), 1u);

  const std::string number = std::to_string(handle);
  ASSERT_EQ(run("SetBusyRequester " + number + " CURRENT 7 ABORT DISABLED THERMOMETER enabled"), 1) << errorText();
  EXPECT_EQ(attr(PROGREQ_Current), 7u);
  EXPECT_EQ(attr(PROGREQ_ButtonDisabled), 1u);
  EXPECT_EQ(attr(PROGREQ_BarDisabled), 0u);
  ASSERT_EQ(run("GetBusyRequester " + number), 1) << errorText();
  EXPECT_EQ(resultInt(), 0) << "nobody pressed Stop";

  for (const std::string &forged : {std::to_string(handle + 1), std::string("0"), number + "x", std::string("-1")}) {
    EXPECT_EQ(run("SetBusyRequester " + forged + " CURRENT 1"), 0) << forged;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << forged;
  }
  ASSERT_EQ(run("CloseBusyRequester " + number), 1) << errorText();
  EXPECT_EQ(talvenor::vlm::busyRequester(handle), nullptr);
  for (const char *command : {"GetBusyRequester ", "SetBusyRequester ", "CloseBusyRequester "}) {
    EXPECT_EQ(run(command + number), 0) << command;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << command;
  }
}

// LockInterface waits once however often it is asked; FALSE ends it.
TEST_F(ScriptDialogs, LockingTheInterfaceIsUndoneByOneFalse) {
  ASSERT_EQ(run("LockInterface"), 1);
  ASSERT_EQ(run("LockInterface"), 1);
  EXPECT_EQ(vlmApp->busycount, 1u);
  ASSERT_EQ(run("LockInterface false"), 1);
  EXPECT_EQ(vlmApp->busycount, 0u);
}

class Picks : public ScriptDialogs {
 protected:
  void SetUp() override {
    ScriptDialogs::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 400, 300, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    window->flags &= ~(DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES);
    TV_RevealWindow(window->window);
    driver::RunUntilIdle();
  }

  // The page point under a window pixel, as the user's units write it.
  std::string pointText(int32_t x, int32_t y, bool across) {
    int32_t page[2] = {};
    TVD_ApplyITM2D(window->output, page, x, y);
    talvenor::vlm::setArray("expected", [&](MacroArray *array) {
      return across ? VLM_AddMacroArrayHCOORD(array, "V", page[0]) : VLM_AddMacroArrayVCOORD(array, "V", page[1]);
    });
    return text(entry("expected", "V"));
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
  host::Window *hostWindow = nullptr;
};

// A click without a drag is a region of no size at the click; the drag
// hook is gone afterwards.
TEST_F(Picks, AClickWithoutADragIsARegionOfNoSizeAtTheClick) {
  driver::PressButton(hostWindow, 120, 90, host::kButtonPrimary, 0);
  driver::ReleaseButton(hostWindow, 120, 90, host::kButtonPrimary, 0);
  ASSERT_EQ(run("GetRegion area"), 1) << errorText();
  EXPECT_EQ(text(entry("area", "X1")), text(entry("area", "X2")));
  EXPECT_EQ(text(entry("area", "Y1")), text(entry("area", "Y2")));
  const std::string x = text(entry("area", "X1")), y = text(entry("area", "Y1"));
  EXPECT_EQ(x, pointText(120, 90, true));
  EXPECT_EQ(y, pointText(120, 90, false));
  EXPECT_EQ(window->dragcallback, nullptr);
  EXPECT_EQ(window->mousemode, window->toolmode);
}

// A drag gives its two corners in the order dragged.
TEST_F(Picks, ADragGivesBothCorners) {
  driver::PressButton(hostWindow, 50, 40, host::kButtonPrimary, 0);
  driver::MoveMouse(hostWindow, 150, 100, 0);
  driver::MoveMouse(hostWindow, 210, 160, 0);
  driver::ReleaseButton(hostWindow, 210, 160, host::kButtonPrimary, 0);
  ASSERT_EQ(run("GetRegion area MESSAGE 'Drag a frame'"), 1) << errorText();
  EXPECT_EQ(text(entry("area", "X1")), pointText(50, 40, true));
  EXPECT_EQ(text(entry("area", "Y1")), pointText(50, 40, false));
  EXPECT_EQ(text(entry("area", "X2")), pointText(210, 160, true));
  EXPECT_EQ(text(entry("area", "Y2")), pointText(210, 160, false));
}

// A point is taken only once it was shown: the click takes the point the
// pointer moved to last.
TEST_F(Picks, APointIsTakenWhereThePointerWasShown) {
  driver::MoveMouse(hostWindow, 80, 70, 0);
  driver::MoveMouse(hostWindow, 130, 110, 0);
  driver::Click(hostWindow, 130, 110, host::kButtonPrimary, 1, 0);
  ASSERT_EQ(run("GetCoord spot MESSAGE 'Click a point'"), 1) << errorText();
  EXPECT_EQ(text(entry("spot", "X")), pointText(130, 110, true));
  EXPECT_EQ(text(entry("spot", "Y")), pointText(130, 110, false));
  EXPECT_EQ(window->dragcallback, nullptr);
}

// Closing the window during a pick gives the pick up: its hook hears the
// abort before the window goes, the nested loop ends, and the command fails
// without an error, reading nothing of the closed window.
TEST_F(Picks, ClosingTheWindowGivesThePickUp) {
  HangGuard guard;
  for (const char *line : {"GetCoord spot MESSAGE 'Click a point'", "GetRegion area"}) {
    SCOPED_TRACE(line);
    if (!window) {
      window = VLM_TestOpenDWindow(VLM_TestCreateDocument(1, 0), 400, 300, 1000);
      ASSERT_NE(window, nullptr);
      hostWindow = static_cast<host::Window *>(window->window->hostwindow);
      TV_RevealWindow(window->window);
      driver::RunUntilIdle();
    }
    driver::MoveMouse(hostWindow, 80, 70, 0);
    driver::RequestClose(hostWindow);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(error(), 0u) << errorText();
    EXPECT_EQ(TV_FirstNode(gd->documents), nullptr) << "the close box closed the view and its document";
    EXPECT_EQ(CurDWindow, nullptr);
    window = nullptr;
  }
  EXPECT_EQ(variable("spot"), nullptr);
  EXPECT_EQ(variable("area"), nullptr);
}

// Without a display and without anyone driving the program, nobody can
// answer: every requester and pick a script opens answers its cancel at
// once (a choice's second button, the cancel button, when it shows), and
// the cancelled commands fail without an error.
TEST_F(Picks, WithNobodyToAnswerRequestersAndPicksCancelAtOnce) {
  HangGuard guard;
  Unattended nobody;
  for (const char *line : {"GetString STRING start", "GetChoice MESSAGE 'Go on?' BUTTON1 Yes",
                           "GetCoord spot MESSAGE 'Click a point'", "GetRegion area"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), 0u) << line << ": " << errorText();
  }
  ASSERT_EQ(run("GetChoice MESSAGE 'Go on?' BUTTON1 Yes BUTTON2 No"), 1) << errorText();
  EXPECT_EQ(resultInt(), 2);
  EXPECT_EQ(variable("spot"), nullptr);
  EXPECT_EQ(window->dragcallback, nullptr) << "the pick's hook ended";
  EXPECT_EQ(window->mousemode, window->toolmode);
}

// ------------------------------------------------ requesters scripts build

using Handler = int32_t (*)(int32_t, char **);

// A handler run on a line as a script command runs (the first word stands
// for the command's name); its answer.
int32_t call(Handler handler, const std::string &line) {
  vlmApp->flags |= APPFLAG_RESULTS;
  destroycmdresult(vlmApp);
  SetError(vlmApp, 0, 0, nullptr);
  char **words = nullptr;
  const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
  const int32_t answer = handler(count, words);
  TV_DestroyArg(vlmApp, count, words);
  return answer;
}

// What the script-built requester showed when it ran, and what the user
// did: ticked the box, typed into the field, clicked the first button.
struct Built {
  int32_t times = 0;
  uint16_t id = 0;
  std::string title;
  std::vector<std::pair<uint16_t, bool>> hidden;
};

void answerBuilt(WindowHandle *requester, void *data) {
  auto &built = *static_cast<Built *>(data);
  ++built.times;
  built.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  const auto *title = reinterpret_cast<const char *>(TV_GetWindowAttr(requester, WINATTR_Title));
  built.title = title ? title : "<none>";
  for (uint16_t id : {10, 11, 18, 20, 21, 30, 40, 70, 71, 90, 98})
    built.hidden.emplace_back(id, TV_GetReqObjAttr(requester, id, CTRLATTR_Hidden) != 0);
  clickControl(controlIn(requester, 20));
  TV_SetReqObjAttr(requester, 30, CTRLATTR_String, "typed", TAG_END);
  clickControl(controlIn(requester, 10));
}

// A script places controls one by one, each taking the next id of its
// kind; the requester shows only those, runs until a button of the exit
// kind closes it, and keeps what the user did for the script to read.
TEST_F(ScriptDialogs, AScriptBuiltRequesterShowsWhatTheScriptPlacedAndKeepsTheAnswers) {
  ASSERT_EQ(call(alloc_arexxrequester, "Alloc 'Your choice'"), 1) << errorText();
  const std::string handle = std::to_string(resultInt());
  const struct {
    std::string words;
    int32_t id;
  } placed[] = {
      {"EXIT 0 2 8 LABEL Done DEFAULT TRUE", 10},
      {"CHECKBOX 0 0 8 LABEL Keep", 20},
      {"STRING 0 1 8 STRING start LABELPOS ABOVE", 30},
      {"POPUP 1 0 8", 40},
      {"SCROLLIST 1 1 8 4", 70},
      {"TEXT 1 2 8 STRING 'Read me'", 90},
  };
  for (const auto &control : placed) {
    ASSERT_EQ(call(add_arexxgadget, "Add " + handle + " " + control.words), 1) << control.words << ": " << errorText();
    EXPECT_EQ(resultInt(), control.id) << control.words;
  }
  ASSERT_EQ(call(alloc_arexxlist, "List"), 1);
  const std::string list = std::to_string(resultInt());
  for (const char *entry : {"First", "Second", "Third"}) ASSERT_EQ(call(add_arexxlist, "Add " + list + " " + entry), 1);
  ASSERT_EQ(call(set_arexxgadget, "Set " + handle + " 40 LIST " + list + " CURRENT 2"), 1) << errorText();
  ASSERT_EQ(call(free_arexxlist, "Free " + list), 1) << "the pop-up keeps its own items";

  Built built;
  TV_TestSetRequesterHook(answerBuilt, &built);
  ASSERT_EQ(call(do_arexxrequester, "Do " + handle), 1) << errorText();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(built.times, 1);
  EXPECT_EQ(resultInt(), WINMSG_CONTROL) << "a control's message ended it";
  EXPECT_EQ(built.id, REQ_SCRIPTBUILT);
  EXPECT_EQ(built.title, "Your choice");
  const std::vector<std::pair<uint16_t, bool>> expected = {{10, false}, {11, true},  {18, true},  {20, false},
                                                           {21, true},  {30, false}, {40, false}, {70, false},
                                                           {71, true},  {90, false}, {98, true}};
  EXPECT_EQ(built.hidden, expected);

  const struct {
    std::string words;
    int32_t number;
    std::string text;
  } answers[] = {
      {"20 CHECKED", 1, ""}, {"30 STRING", 0, "typed"}, {"10 LABEL", 0, "Done"},
      {"40 CURRENT", 2, ""}, {"40 TOTAL", 3, ""},       {"90 STRING", 0, "Read me"},
  };
  for (const auto &answer : answers) {
    ASSERT_EQ(call(get_arexxgadget, "Get " + handle + " " + answer.words), 1) << answer.words << ": " << errorText();
    if (answer.text.empty()) {
      EXPECT_EQ(resultInt(), answer.number) << answer.words;
    } else {
      EXPECT_EQ(resultText(), answer.text) << answer.words;
    }
  }
  EXPECT_EQ(call(free_arexxrequester, "Free " + handle), 1);
  EXPECT_EQ(call(do_arexxrequester, "Do " + handle), 0) << "freed: the number names nothing any more";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

// Numbers that name no requester or list, words missing or too many, a
// kind's range used up and unknown attribute names are Invalid Parameter;
// a value an attribute does not know drops that pair alone.
TEST_F(ScriptDialogs, ScriptBuiltRequestersRefuseWhatTheyDoNotHold) {
  ASSERT_EQ(call(alloc_arexxrequester, "Alloc Title"), 1);
  const std::string handle = std::to_string(resultInt());
  ASSERT_EQ(call(add_arexxgadget, "Add " + handle + " CHECKBOX 0 0 8"), 1);
  ASSERT_EQ(call(alloc_arexxlist, "List"), 1);
  const std::string list = std::to_string(resultInt());
  const struct {
    Handler handler;
    std::string line;
  } refused[] = {
      {alloc_arexxrequester, "Alloc"},
      {add_arexxgadget, "Add " + handle + " EXIT 0 0"},
      {add_arexxgadget, "Add " + handle + " SCROLLIST 0 0 8"},
      {add_arexxgadget, "Add " + handle + " BUTTON 0 0 8"},
      {add_arexxgadget, "Add 99 EXIT 0 0 8"},
      {add_arexxgadget, "Add " + list + "x EXIT 0 0 8"},
      {add_arexxgadget, "Add " + handle + " STRING 0 0 8 COLOUR red"},
      {set_arexxgadget, "Set " + handle},
      {set_arexxgadget, "Set " + handle + " 200 HIDDEN TRUE"},
      {set_arexxgadget, "Set " + handle + " 20 SHAPE ROUND"},
      {get_arexxgadget, "Get " + handle + " 20"},
      {get_arexxgadget, "Get " + handle + " 20 CHECKED more"},
      {get_arexxgadget, "Get " + handle + " 20 COLOUR"},
      {do_arexxrequester, "Do"},
      {do_arexxrequester, "Do " + handle + " now"},
      {free_arexxrequester, "Free -1"},
      {alloc_arexxlist, "List more"},
      {add_arexxlist, "Add " + list},
      {add_arexxlist, "Add 4242 text"},
      {free_arexxlist, "Free"},
  };
  for (const auto &c : refused) {
    EXPECT_EQ(call(c.handler, c.line), 0) << c.line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << c.line;
  }

  // The field refused for its attribute was placed before the attribute
  // was read: eight more fit, the ninth has no id left.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(call(add_arexxgadget, "Add " + handle + " STRING 0 0 8"), 1) << i;
  EXPECT_EQ(resultInt(), 38);
  EXPECT_EQ(call(add_arexxgadget, "Add " + handle + " STRING 0 0 8"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));

  // MAYBE is no truth value and NOWHERE no label place: both pairs are
  // dropped, the label is set.
  ASSERT_EQ(call(set_arexxgadget, "Set " + handle + " 20 CHECKED MAYBE LABELPOS NOWHERE LABEL Sure"), 1) << errorText();
  ASSERT_EQ(call(get_arexxgadget, "Get " + handle + " 20 CHECKED"), 1);
  EXPECT_EQ(resultInt(), 0);
  ASSERT_EQ(call(get_arexxgadget, "Get " + handle + " 20 LABEL"), 1);
  EXPECT_EQ(resultText(), "Sure");
  ASSERT_EQ(call(set_arexxgadget, "Set " + handle + " 20 checked true"), 1) << "names and truths in any case";
  ASSERT_EQ(call(get_arexxgadget, "Get " + handle + " 20 CHECKED"), 1);
  EXPECT_EQ(resultInt(), 1);
  // What the script leaves goes with the program.
}

// With nobody to answer, a script-built requester closes at once.
TEST_F(ScriptDialogs, AScriptBuiltRequesterWithNobodyToAnswerClosesAtOnce) {
  HangGuard guard;
  Unattended nobody;
  ASSERT_EQ(call(alloc_arexxrequester, "Alloc Title"), 1);
  const std::string handle = std::to_string(resultInt());
  ASSERT_EQ(call(add_arexxgadget, "Add " + handle + " EXIT 0 0 8 LABEL Go"), 1);
  ASSERT_EQ(call(do_arexxrequester, "Do " + handle), 1) << errorText();
  EXPECT_EQ(resultInt(), WINMSG_CLOSE) << "no cancel button: the close box";
}

// ------------------------------------------------ commands of extensions

// The program again, with the test plug-ins' extensions: one of them
// serves CountWords, which Extension reaches by name in any letter case,
// with the words from the name on; its answer is cut to 16 bits.
TEST_F(ScriptDialogs, ExtensionSendsTheWordsToThePlugInThatServesTheCommand) {
  VLM_TestEndProgram();
  const ScopedEnv engines("TALVENOR_RESOURCES", resources("Engines"));
  ASSERT_NE(start(), nullptr) << said();
  const struct {
    std::string line;
    int32_t answer;
  } cases[] = {
      {"Extension CountWords", 1},
      {"Extension countwords 12", 12},
      {"Extension COUNTWORDS 70000 more", 4464},
      {"Extension CountWords -2", -2},
  };
  for (const auto &c : cases) EXPECT_EQ(run(c.line), c.answer) << c.line << ": " << errorText();
  EXPECT_EQ(run("Extension CountLetters 3"), 0) << "no plug-in serves it";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

}  // namespace
