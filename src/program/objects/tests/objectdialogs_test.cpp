// The Objects menu's dialogs on the no-display backend, answered as a
// person answers them: items chosen from the menu bar, fields typed into,
// toggles, pop-ups and buttons clicked, and the mouse moved and clicked on
// the page for a picked point. The oracle is the lines recorded and the
// settings the dialogs keep.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "tests/objecttool_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr int32_t kObjectMenu = 500;
// Resource ids of the requesters, as WINATTR_RequesterId reports them. They are the keys of the
// maps in Answers, so a wrong id here means the test's action is not run and the count for that
// dialog stays 0.
constexpr uint16_t kWrap = 1087, kTransform = 1082, kRotate = 1086, kMove = 1083, kAlign = 1085, kDistribute = 1084,
                   kMoveToPage = 1020, kLineFill = 3067;
// The value window->mousemode takes once the align dialog is accepted in mouse mode with a choice
// made. It lasts until a click gives the point, the drag is aborted or the window closes.
constexpr int32_t kMouseAlignMode = 108;

host::Window *hostOf(WindowHandle *requester) { return static_cast<host::Window *>(requester->hostwindow); }

// A click in the middle of a control, served at once unless it ends the
// requester: its own loop serves that one.
void clickIn(WindowHandle *requester, uint16_t id, bool serve = true) {
  // With serve false the click stays queued when this returns. The hook needs that for the closing
  // button, because running the event loop there would end the requester from inside its own hook
  // instead of from its loop.
  clickRequesterControl(requester, id);
  if (serve) driver::RunUntilIdle();
}

// A click on the upper or lower quarter of an arrow control.
void clickArrow(WindowHandle *requester, uint16_t id, bool up, uint16_t qualifiers = 0) {
  // An arrow control is one control whose upper and lower halves step in opposite directions, so
  // the height of the click picks the direction. For a frame at y 100 and 20 high, up clicks at
  // 105 and down at 115. The ASSERT leaves this helper alone; the calling test goes on.
  CtrlHandle *control = requesterControl(requester, id);
  ASSERT_NE(control, nullptr);
  const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
  const int32_t y = up ? frame.y + frame.height / 4 : frame.y + frame.height * 3 / 4;
  if (qualifiers) driver::PressKey(hostOf(requester), 0, 0, qualifiers);
  // A second apart, so that no click is the second of a double click.
  driver::AdvanceClock(1000);
  // The qualifiers are both held as a key and passed with the click, and the key is released
  // afterwards so that a later click without shift steps by the full amount again.
  driver::Click(hostOf(requester), frame.x + frame.width / 2, y, host::kButtonPrimary, 1, qualifiers);
  driver::RunUntilIdle();
  if (qualifiers) driver::ReleaseKey(hostOf(requester), 0, 0, 0);
  driver::RunUntilIdle();
}

// Callers pass items counted from 0: item 0 picks the first mode of the align dialog. A failed
// choice is a fatal failure here but does not stop the calling test.
void choose(WindowHandle *requester, uint16_t id, int32_t item) {
  ASSERT_TRUE(choosePopupItem(requester, id, item)) << "pop-up " << id;
}

// The field emptied without an event, then the text typed into it.
void typeInto(WindowHandle *requester, uint16_t id, const std::string &text) {
  // The old text has to go first, or the typed characters would join what the dialog had filled
  // in. With an empty text this leaves the field empty, which the move and move-to-page rows use
  // to test a blank field.
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
  clickIn(requester, id);
  driver::TypeText(hostOf(requester), text.c_str(), 0);
  driver::RunUntilIdle();
}

std::string textOf(WindowHandle *requester, uint16_t id) { return talvenor::vlm::fieldText(requester, id); }
bool isOn(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0; }
bool isOff(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }
bool isHidden(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Hidden) != 0; }
int32_t currentOf(WindowHandle *requester, uint16_t id) {
  // The attribute comes back as a pointer-wide value, so it is made signed at that width before it
  // is narrowed. A pop-up with nothing current then reads as -1, which the text wrap test expects
  // for mixed shapes.
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}

// The ids of the toggles among `ids` that are on.
std::vector<uint16_t> onOf(WindowHandle *requester, std::initializer_list<uint16_t> ids) {
  // The result keeps the order of `ids`, and the tests compare whole vectors, so the expected
  // lists must be written in the same order as the ids passed in.
  std::vector<uint16_t> on;
  for (uint16_t id : ids)
    if (isOn(requester, id)) on.push_back(id);
  return on;
}

// The degree sign is taken from the program's own text table, so the expected field text follows
// whatever the program displays. The recorded command lines spell the sign out literally instead.
std::string degrees(const char *number) { return std::string(number) + talvenor::vlm::programText(STR_DEGREES); }

// What the test does in each requester by its resource id, then the button
// that ends it; every requester that opens is counted.
struct Answers {
  // Both maps may lack an entry: without an action nothing is done, and without a button the
  // requester is ended with button 1, which accepts it. Button 2 cancels. `opened` gets a key for
  // whatever opens, so its size also reveals a requester the test did not expect.
  std::map<uint16_t, std::function<void(WindowHandle *)>> act;
  std::map<uint16_t, uint16_t> press;
  std::map<uint16_t, int32_t> opened;
};

// The requester hook, with the Answers passed as its data. It counts the requester, runs the
// test's action and then queues the click that ends it. The action must run before that click,
// since the fields can be read and changed just while the requester is open. A requester opened
// from inside an action comes through here too.
void answer(WindowHandle *requester, void *data) {
  auto &answers = *static_cast<Answers *>(data);
  const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  ++answers.opened[id];
  if (auto found = answers.act.find(id); found != answers.act.end()) found->second(requester);
  auto pressed = answers.press.find(id);
  clickIn(requester, pressed == answers.press.end() ? 1 : pressed->second, false);
}

class ObjectDialogs : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    // A fatal failure or skip in the base SetUp merely returns from that function, so it has to be
    // checked here before window is used.
    if (HasFatalFailure() || IsSkipped()) return;
    window->toolmode = window->mousemode = TOOL_OBJECT;
    // The numbers are left, top, right and bottom, so this box is 2 inches wide and 1 inch tall
    // with its left edge at 1 inch. The rotate preview relies on the same shape, and the closing
    // test on the left edge.
    box = drawBox("1i 1i 3i 2i");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run("SelectObject NONE"), 1);
    selectOnly({box});
  }
  void TearDown() override {
    // Some tests leave the hook set with a pointer to an Answers on their own stack. That object
    // is gone by now, so the hook is removed before the base class tears down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTool::TearDown();
  }

  // The Objects menu's item chosen on the menu bar as a person chooses it.
  bool chooseItem(int32_t id) {
    // The menus show the selection as the next tick would.
    RefreshFlags |= REFRESH_MENUS;
    refresh_interface();
    void *menu = nullptr;
    int32_t position = 0;
    // The search gives the menu holding the item and a position counted from 1, while the driver
    // counts from 0, hence the subtraction below. An item that is not found returns false, which
    // answered() reports as a failure.
    if (!find_menu_item(vlmApp, MENUBAR_MAIN, kObjectMenu, id, MENU_NONE, &menu, &position)) return false;
    const bool chosen = driver::ChooseMenuBarItem(hostWindow, static_cast<host::Menu *>(menu), position - 1);
    driver::RunUntilIdle();
    return chosen;
  }

  // The item chosen with the answers given; the lines it recorded.
  std::vector<std::string> answered(int32_t item, Answers &answers) {
    // The hook has to be in place before the item is chosen, because the dialog opens and closes
    // within chooseItem. Recording starts here as well, so commands a test ran as setup are not
    // among the lines. The hook is taken off again because `answers` belongs to the caller.
    TV_TestSetRequesterHook(answer, &answers);
    startRecording();
    EXPECT_TRUE(chooseItem(item)) << "item " << item;
    std::vector<std::string> lines = recordedLines();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return lines;
  }

  // One dialog acted on and accepted: its lines.
  std::vector<std::string> accept(int32_t item, uint16_t requester, std::function<void(WindowHandle *)> act) {
    // No button is given, so answer() falls back to button 1. The action runs before this returns,
    // which is why callers can capture their locals by reference and read them right afterwards.
    // The count is checked without stopping, so the lines still come back when the dialog did not
    // open.
    Answers answers;
    answers.act[requester] = std::move(act);
    std::vector<std::string> lines = answered(item, answers);
    EXPECT_EQ(answers.opened[requester], 1) << "requester " << requester;
    return lines;
  }

  std::string pathOfPage(LayoutElement *element, int32_t number) {
    // The built path belongs to the caller, so it is copied into a string and then freed. A null
    // path becomes an empty string, which makes the comparison in the test fail instead of
    // crashing it.
    char *path = VLM_BuildPagePath(element, number, 0);
    std::string text = path ? path : "";
    TV_FreeString(path);
    return text;
  }

  Object *box = nullptr;
};

// ------------------------------------------------------------ every dialog

struct Item {
  // One menu item with the requester it opens and the function behind it. The handler lets a test
  // start the command without the menu bar, as when the document window is closed.
  int32_t id;
  uint16_t requester;
  void (*handler)();
};
const Item kItems[] = {{502, kWrap, Rtext_wrap},         {511, kTransform, Rtransform},   {512, kRotate, Rrotate},
                       {513, kAlign, Ralign_object},     {514, kDistribute, Rdistribute}, {515, kMove, Rmove_object},
                       {516, kMoveToPage, Rmove_to_page}};

TEST_F(ObjectDialogs, EachItemOpensItsDialogAndCancelIssuesNothing) {
  Object *other = drawBox("4i 1i 5i 2i");
  ASSERT_NE(other, nullptr);
  selectOnly({box, other});
  // The settings are copied by value before any dialog opens, so the checks after the loop compare
  // against the state from before all seven dialogs.
  const TransformSettings before = document->transform;
  const COORD moveX = gd->movex;
  for (const Item &item : kItems) {
    SCOPED_TRACE(item.id);
    Answers answers;
    answers.press[item.requester] = 2;
    // Something typed into a field of each: Cancel forgets it.
    answers.act[item.requester] = [](WindowHandle *r) {
      if (requesterControl(r, 11)) typeInto(r, 11, "3");
    };
    const auto lines = answered(item.id, answers);
    EXPECT_EQ(answers.opened[item.requester], 1);
    // The lookup above adds no key when the requester did open, so a size of 1 means that no
    // second requester came up along with it.
    EXPECT_EQ(answers.opened.size(), 1u);
    EXPECT_TRUE(lines.empty()) << joinedLines(lines);
  }
  EXPECT_EQ(document->transform.offsetx, before.offsetx) << "Cancel stores no transform";
  EXPECT_EQ(document->transform.copies, before.copies);
  EXPECT_EQ(gd->movex, moveX) << "Cancel stores no move default";
}

TEST_F(ObjectDialogs, WithTheTextToolNothingOpensAndWithoutADocumentWindowEachBeeps) {
  Answers answers;
  TV_TestSetRequesterHook(answer, &answers);
  // Three states are tried in turn: the text tool with a selection, the object tool with nothing
  // selected, and a selection with no window. The first two must leave the beep count alone and
  // the last must raise it by 7, one for each entry of kItems.
  const uint32_t beeps = driver::BeepCount();
  window->toolmode = window->mousemode = TOOL_TEXT;
  startRecording();
  for (const Item &item : kItems) item.handler();
  VLM_ClearSelection(document);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  for (const Item &item : kItems) item.handler();
  EXPECT_TRUE(recordedLines().empty());
  EXPECT_TRUE(answers.opened.empty());
  EXPECT_EQ(driver::BeepCount(), beeps) << "a tool or a selection that cannot act is silent";
  // The selection is filled again before the window closes, so that the missing window is what
  // makes the handlers beep and not the empty selection, which is silent.
  VLM_AddObjectToSelection(box);
  VLM_TestCloseDWindow(window);
  window = nullptr;
  for (const Item &item : kItems) item.handler();
  EXPECT_EQ(driver::BeepCount(), beeps + std::size(kItems));
  EXPECT_TRUE(answers.opened.empty());
}

// ------------------------------------------------------------ text wrap

TEST_F(ObjectDialogs, TextWrapShowsWhatTheObjectsShareAndIssuesTheChosenMode) {
  Object *other = drawBox("4i 1i 5i 2i");
  ASSERT_NE(other, nullptr);
  const std::string one = " OBJECTID " + std::to_string(box->id), two = " OBJECTID " + std::to_string(other->id);
  const std::string zero = h(0) + " " + v(0);
  // Each row gives the two boxes their wraps, then states what the dialog shows and what it issues
  // after the clicks. Shapes count 0 for SHAPE, 1 for BOUNDINGBOX and 2 for FENCE, with -1 when
  // the boxes differ. A value that differs shows as blank and is left out of the line, as the
  // first row's line has the mode alone.
  struct Row {
    const char *what;
    std::vector<std::string> setup;
    int32_t shownShape;
    bool standoffsShown;
    std::vector<uint16_t> shownModes;
    std::vector<uint16_t> clicks;
    std::string line;
  };
  // A mode has two toggles ten ids apart, 20 to 25 and 30 to 35, which go on and off together.
  // Clicking 35 therefore gives WRAPINSIDE just as 25 would, and clicking 21 while it is on leaves
  // no mode at all.
  const Row rows[] = {
      {"mixed shapes and standoffs, one mode",
       {"SetTextWrap BOUNDINGBOX STANDOFF 0.1i 0.1i WRAPAROUND" + one, "SetTextWrap FENCE WRAPAROUND" + two},
       -1,
       false,
       {24, 34},
       {},
       "SETTEXTWRAP WRAPAROUND"},
      {"the chosen mode clicked again",
       {"SetTextWrap FENCE STANDOFF 0 0 WRAPLEFT" + one, "SetTextWrap FENCE WRAPLEFT" + two},
       2,
       true,
       {21, 31},
       {21},
       "SETTEXTWRAP FENCE STANDOFF " + zero},
      {"a mirror chooses its mode",
       {"SetTextWrap SHAPE NOWRAP" + one, "SetTextWrap SHAPE WRAPJUMP" + two},
       0,
       true,
       {},
       {35},
       "SETTEXTWRAP SHAPE STANDOFF " + zero + " WRAPINSIDE"},
      {"another mode replaces the chosen one",
       {"SetTextWrap BOUNDINGBOX WRAPRIGHT" + one, "SetTextWrap BOUNDINGBOX WRAPRIGHT" + two},
       1,
       true,
       {22, 32},
       {30},
       "SETTEXTWRAP BOUNDINGBOX STANDOFF " + zero + " NOWRAP"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share the same two boxes, so their order matters. The first row gives one box a
    // standoff of 0.1i, and the second sets it back to 0 so that both boxes agree from there on.
    for (const std::string &line : row.setup) ASSERT_EQ(run(line), 1) << line << errorText();
    selectOnly({box, other});
    // Neither a shape nor the -1 of mixed shapes, so a dialog that was not read cannot pass for
    // one that showed the right thing.
    int32_t shape = -2;
    std::string standoffs;
    std::vector<uint16_t> modes, after;
    const auto lines = accept(502, kWrap, [&](WindowHandle *r) {
      shape = currentOf(r, 10);
      standoffs = textOf(r, 11) + textOf(r, 12);
      modes = onOf(r, {20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35});
      for (uint16_t id : row.clicks) clickIn(r, id);
    });
    EXPECT_EQ(shape, row.shownShape);
    EXPECT_EQ(!standoffs.empty(), row.standoffsShown);
    EXPECT_EQ(modes, row.shownModes);
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_EQ(lines[0], row.line);
  }
}

// ------------------------------------------------------------ transform

TEST_F(ObjectDialogs, TransformShowsTheStoredAnglesAndIssuesOnlyWhatDiffersFromTheDefaults) {
  const std::string offset = "OFFSET " + h(228600) + " " + v(228600);
  struct Row {
    const char *what;
    int32_t angle1, angle2;
    std::vector<std::string> shown;  // fields 15, 16, 17
    std::string line;
  };
  // Angles are stored in thousandths of a degree. Field 15 shows the one of smaller magnitude as
  // the rotation, and 16 and 17 show what each angle has beyond it. For 30000 and 10000 that is
  // 10, 20 and 0; for -20000 and 50000 it is -20, 0 and 70. Equal angles are issued as ROTATE,
  // unequal ones as SKEW, and two zeros as nothing.
  const Row rows[] = {
      {"a skew", 30000, 10000, {degrees("10"), degrees("20"), degrees("0")}, "TRANSFORM 1 " + offset + " SKEW 30° 10°"},
      {"no turn", 0, 0, {degrees("0"), degrees("0"), degrees("0")}, "TRANSFORM 1 " + offset},
      {"a rotation",
       -45000,
       -45000,
       {degrees("-45"), degrees("0"), degrees("0")},
       "TRANSFORM 1 " + offset + " ROTATE -45°"},
      {"the smaller magnitude wins",
       -20000,
       50000,
       {degrees("-20"), degrees("0"), degrees("70")},
       "TRANSFORM 1 " + offset + " SKEW -20° 50°"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    selectOnly({box});
    document->transform.angle1 = row.angle1;
    document->transform.angle2 = row.angle2;
    std::vector<std::string> shown;
    const auto lines = accept(511, kTransform, [&](WindowHandle *r) {
      shown = {textOf(r, 15), textOf(r, 16), textOf(r, 17)};
    });
    EXPECT_EQ(shown, row.shown);
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_EQ(lines[0], row.line);
    // Accepting adds the fields back together, 10 + 20 and 10 + 0 degrees in the first row, so the
    // split for display must lose nothing.
    EXPECT_EQ(document->transform.angle1, row.angle1) << "unchanged fields store the same angles";
    EXPECT_EQ(document->transform.angle2, row.angle2);
  }
}

TEST_F(ObjectDialogs, TransformStoresWhatIsTypedAndTheShiftedItemRepeatsIt) {
  const auto lines = accept(511, kTransform, [](WindowHandle *r) {
    typeInto(r, 10, "3");
    typeInto(r, 11, "0");
    typeInto(r, 12, "0");
    typeInto(r, 13, "50");
    typeInto(r, 15, "15");
    typeInto(r, 17, "5");
    typeInto(r, 21, "2");
    choose(r, 22, 1);
    choose(r, 30, 1);
    choose(r, 31, 2);
  });
  // The typed rotation 15 and the 5 in field 17 make the angles 15 and 15 + 5 = 20. The offsets of
  // 0 drop out and leave just the object's width and height. Scales are kept in tenths of a
  // percent, so 50 is stored as 500 and the untouched field as 1000.
  const std::string line =
      "TRANSFORM 3 +OBJECTWIDTH -OBJECTHEIGHT SCALE 50% 100% SKEW 15° 20° PAGEOFFSET 2 STACK INBACK";
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0], line);
  const TransformSettings &s = document->transform;
  EXPECT_EQ(s.copies, 3);
  EXPECT_EQ(s.scalex, 500);
  EXPECT_EQ(s.scaley, 1000);
  EXPECT_EQ(s.angle1, 15000);
  EXPECT_EQ(s.angle2, 20000);
  EXPECT_EQ(s.infront, 0);
  EXPECT_EQ(s.widthmode, 1);
  EXPECT_EQ(s.heightmode, 2);
  // The shifted item opens nothing and issues the stored settings again.
  Answers none;
  // The hook stays set although no dialog is expected: should one open, it is counted and closed,
  // and the test fails instead of waiting for input.
  TV_TestSetRequesterHook(answer, &none);
  startRecording();
  menupick(511, QUAL_SHIFT);
  const auto again = recordedLines();
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_TRUE(none.opened.empty());
  ASSERT_EQ(again.size(), 1u) << joinedLines(again);
  EXPECT_EQ(again[0], line);
}

TEST_F(ObjectDialogs, TransformHoldsHugeValuesInTheirFieldsAndAnglesInOneTurn) {
  // Thirty nines exceed a 64-bit integer, so the reading of the digits is tested as well as the
  // storing. Negative copies and scale must stop at 0 and the page offset at the lowest 16-bit
  // value. Fields 15 and 16 are both huge and positive because their sum becomes angle1.
  const std::string huge(30, '9');
  accept(511, kTransform, [&](WindowHandle *r) {
    typeInto(r, 10, "-" + huge);
    typeInto(r, 13, "-" + huge);
    typeInto(r, 15, huge);
    typeInto(r, 16, huge);
    typeInto(r, 17, "-" + huge);
    typeInto(r, 21, "-" + huge);
  });
  const TransformSettings &s = document->transform;
  EXPECT_EQ(s.copies, 0) << "no copies, not a wrapped count";
  EXPECT_EQ(s.scalex, 0);
  EXPECT_EQ(s.pageoffset, INT16_MIN);
  EXPECT_GE(s.angle1, -360000);
  EXPECT_LE(s.angle1, 360000);
  EXPECT_GT(s.angle1, 0) << "two large positive angles add up without wrapping to negative";
  EXPECT_GE(s.angle2, -360000);
  EXPECT_LE(s.angle2, 360000);
}

TEST_F(ObjectDialogs, TheFadeButtonTurnsFadingOnAndEditsTheStoredPaintOnlyOnOK) {
  // Cancel has to come first. Accepting stores fade as 1 in the document, and after that the
  // cancelled round could no longer show that the stored value stayed 0.
  for (uint16_t press : {uint16_t{2}, uint16_t{1}}) {
    SCOPED_TRACE(press);
    Answers answers;
    bool fadeOn = false;
    answers.act[kTransform] = [&](WindowHandle *r) {
      clickIn(r, 24);
      fadeOn = isOn(r, 23);
    };
    answers.press[kTransform] = press;
    // The paint dialog is opened from inside the transform dialog's action and answered by the
    // same hook. It is accepted in both rounds, so in the first one the outer Cancel alone must
    // discard the change.
    answers.press[kLineFill] = 1;
    const auto lines = answered(511, answers);
    EXPECT_EQ(answers.opened[kLineFill], 1) << "the line and fill dialog edits the paint";
    EXPECT_TRUE(fadeOn);
    EXPECT_EQ(document->transform.fade, press == 1 ? 1 : 0);
    if (press == 2) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" FADETO TRUE"), std::string::npos) << lines[0];
  }
}

// ------------------------------------------------------------ rotate

TEST_F(ObjectDialogs, RotateIssuesWhatTheFieldsChangedFromTheirStart) {
  // Each row turns two new boxes first; ONE and TWO name them.
  struct Row {
    const char *what;
    std::vector<std::string> setup;
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> shown;  // fields 10, 12, 14 after acting
    std::string line;
  };
  // The line carries the change from the start, not the fields themselves. A flip across from 30°
  // shows -30, 0 and 180, which are the angles -30 and 150; less 30 each that gives SKEW -60°
  // 120°. The arrows give 5 + 5 - 1 = 9 and -5, so 9 and 4. For 358 + 5 = 363 the field wraps to
  // 3. Differing rotations leave field 10 blank, and accepting that turns nothing.
  const Row rows[] = {
      {"different rotations",
       {"Rotate 10 ONE", "Rotate 20 TWO"},
       nullptr,
       {"", degrees("0"), degrees("0")},
       "ROTATE 0°"},
      {"preset 90",
       {},
       [](WindowHandle *r) { clickIn(r, 17); },
       {degrees("90"), degrees("0"), degrees("0")},
       "ROTATE 90°"},
      {"preset 0 on turned objects",
       {"Rotate 30 ONE", "Rotate 30 TWO"},
       [](WindowHandle *r) { clickIn(r, 16); },
       {degrees("0"), degrees("0"), degrees("0")},
       "ROTATE -30°"},
      {"flip across",
       {"Rotate 30 ONE", "Rotate 30 TWO"},
       [](WindowHandle *r) { clickIn(r, 5); },
       {degrees("-30"), degrees("0"), degrees("180")},
       "SKEW -60° 120°"},
      {"flip down",
       {"Rotate 30 ONE", "Rotate 30 TWO"},
       [](WindowHandle *r) { clickIn(r, 6); },
       {degrees("-30"), degrees("180"), degrees("0")},
       "SKEW 120° -60°"},
      {"arrows step 5 and with shift 1",
       {},
       [](WindowHandle *r) {
         clickArrow(r, 11, true);
         clickArrow(r, 11, true);
         clickArrow(r, 11, false, QUAL_SHIFT);
         clickArrow(r, 15, false);
       },
       {degrees("9"), degrees("0"), degrees("-5")},
       "SKEW 9° 4°"},
      {"an arrow past a turn keeps the remainder",
       {},
       [](WindowHandle *r) {
         typeInto(r, 10, "358");
         clickArrow(r, 11, true);
       },
       {degrees("3"), degrees("0"), degrees("0")},
       "ROTATE 3°"},
      {"a typed skew",
       {},
       [](WindowHandle *r) { typeInto(r, 12, "10"); },
       {degrees("0"), "10", degrees("0")},
       "SKEW 10° 0°"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // New boxes for each row, because accepting the dialog turns them and the next row would
    // otherwise start from those angles.
    Object *first = drawBox("1i 1i 3i 2i"), *second = drawBox("4i 1i 5i 2i");
    ASSERT_TRUE(first && second);
    for (std::string line : row.setup) {
      // The rows are written before the boxes exist, so the ids are filled in here. Both
      // placeholders are four characters with their space: "Rotate 30 TWO" becomes "Rotate 30
      // OBJECTID " and the second box's id. The loop takes a copy of the line since the rows are
      // const.
      const size_t at = line.find(" ONE") != std::string::npos ? line.find(" ONE") : line.find(" TWO");
      const Object *target = line.compare(at, 4, " ONE") == 0 ? first : second;
      line.replace(at, 4, " OBJECTID " + std::to_string(target->id));
      ASSERT_EQ(run(line), 1) << line << errorText();
    }
    selectOnly({first, second});
    std::vector<std::string> shown;
    const auto lines = accept(512, kRotate, [&](WindowHandle *r) {
      if (row.act) row.act(r);
      shown = {textOf(r, 10), textOf(r, 12), textOf(r, 14)};
    });
    EXPECT_EQ(shown, row.shown);
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_EQ(lines[0], row.line);
  }
}

// The preview shows the selection's outline turned as the fields say; a
// selection without extent leaves it empty.
TEST_F(ObjectDialogs, TheRotatePreviewTurnsTheOutline) {
  struct Seen {
    ControlInk before, after;
  };
  // Opens the dialog, measures the ink of the preview, clicks a preset and measures again, all
  // before the dialog is accepted. The events are served first so that the preview has been
  // painted when it is read. Button 17 is the 90° preset.
  auto preview = [&](int32_t preset) {
    Seen seen;
    accept(512, kRotate, [&](WindowHandle *r) {
      driver::RunUntilIdle();
      // The paper, inside the frame the drawing leaves around it.
      const host::Rect frame = host::ViewFrame(static_cast<host::View *>(requesterControl(r, 25)->view));
      const host::Rect paper{3, 3, frame.width - 6, frame.height - 6};
      seen.before = requesterControlInk(r, 25, paper);
      clickIn(r, preset);
      seen.after = requesterControlInk(r, 25, paper);
    });
    return seen;
  };
  const Seen turned = preview(17);
  ASSERT_GT(turned.before.count, 0) << "the outline is drawn";
  // Top and bottom both lie on the ink, so the height needs the + 1. The sizes before and after
  // may differ by 3 pixels, which leaves room for rounding when the outline is scaled and turned.
  const int32_t wideBefore = turned.before.width(), tallBefore = turned.before.bottom - turned.before.top + 1;
  const int32_t wideAfter = turned.after.width(), tallAfter = turned.after.bottom - turned.after.top + 1;
  EXPECT_GT(wideBefore, tallBefore) << "a box twice as wide as tall";
  EXPECT_GT(tallAfter, wideAfter) << "turned a quarter, it stands upright";
  EXPECT_NEAR(wideAfter, tallBefore, 3);
  EXPECT_NEAR(tallAfter, wideBefore, 3);
  // A point of a line: the width plus height the scale divides by is 0.
  ASSERT_EQ(run("DrawLine 2i 3i 2i 3i"), 1) << errorText();
  Object *point = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(point, nullptr);
  selectOnly({point});
  const Seen empty = preview(18);
  EXPECT_EQ(empty.before.count, 0);
  EXPECT_EQ(empty.after.count, 0);
}

// ------------------------------------------------------------ move

TEST_F(ObjectDialogs, MoveStoresTheOffsetsAsTheNextDefaultButNotTheSnap) {
  // A known start for the snap toggle. The first row switches it on and the second expects it off
  // again without a click, which holds just when the first choice was not stored.
  gd->movesnap = 0;
  struct Row {
    std::string across, down;
    bool snap;
    COORD x, y;
    std::string line;
  };
  const Row rows[] = {
      {"1in", "0.5in", true, kInch, kInch / 2, "MOVE OFFSET " + h(kInch) + " " + v(kInch / 2) + " SNAP"},
      {"", "-2in", false, 0, -2 * kInch, "MOVE OFFSET " + h(0) + " " + v(-2 * kInch) + " NOSNAP"},
  };
  // Overwritten at each opening before anything is typed, so after the loop it holds what the
  // second dialog showed, to be compared with the offsets typed into the first.
  std::string shownNext;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    const auto lines = accept(515, kMove, [&](WindowHandle *r) {
      shownNext = textOf(r, 10) + " " + textOf(r, 11);
      typeInto(r, 10, row.across);
      typeInto(r, 11, row.down);
      if (row.snap != isOn(r, 12)) clickIn(r, 12);
    });
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_EQ(lines[0], row.line);
    EXPECT_EQ(gd->movex, row.x);
    EXPECT_EQ(gd->movey, row.y);
    EXPECT_EQ(gd->movesnap, 0) << "the snap choice is not kept";
  }
  char across[TV_CTOA_SIZE] = {}, down[TV_CTOA_SIZE] = {};
  VLM_HCtoA(kInch, across);
  VLM_VCtoA(kInch / 2, down);
  EXPECT_EQ(shownNext, std::string(across) + " " + down) << "the second opening shows the first offsets";
}

// ------------------------------------------------------------ align

TEST_F(ObjectDialogs, AlignIssuesItsChoicesByMode) {
  struct Row {
    const char *what;
    int32_t mode;
    std::vector<uint16_t> clicks;
    std::string typedY;
    std::string line;  // empty: nothing issued
  };
  // The mode is the item of pop-up 10: objects, page, mouse, coordinates. In the mirror row 32
  // switches on the pair 22 and 32, 22 switches it off again, and 26 leaves MIDDLE as the sole
  // choice. With a vertical choice alone, AT carries one coordinate. The last row must stay last,
  // as aligny is checked after the loop.
  const Row rows[] = {
      {"objects, nothing chosen", 0, {}, "", ""},
      {"page, nothing chosen", 1, {}, "", ""},
      {"mouse, nothing chosen", 2, {}, "", ""},
      {"coordinates, nothing chosen", 3, {}, "", ""},
      {"objects, left and top", 0, {20, 35}, "", "ALIGN LEFT TOP"},
      {"page centre", 1, {21}, "", "ALIGN CENTER OFPAGE"},
      {"a mirror, then its twin off again", 1, {32, 22, 26}, "", "ALIGN MIDDLE OFPAGE"},
      {"a point, vertical only", 3, {27}, "2in", "ALIGN BOTTOM AT " + v(2 * kInch)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    bool pointOff = false;
    const auto lines = accept(513, kAlign, [&](WindowHandle *r) {
      choose(r, 10, row.mode);
      pointOff = isOff(r, 11) && isOff(r, 12);
      for (uint16_t id : row.clicks) clickIn(r, id);
      if (!row.typedY.empty()) typeInto(r, 12, row.typedY);
    });
    EXPECT_EQ(pointOff, row.mode != 3);
    // joinedLines ends a line with a newline, so the expected text gets one too, except where
    // nothing is to be issued.
    EXPECT_EQ(joinedLines(lines), row.line.empty() ? "" : row.line + "\n");
    EXPECT_NE(window->mousemode, kMouseAlignMode) << "no mouse alignment";
    EXPECT_EQ(gd->alignref, row.mode) << "the mode is the next default";
  }
  EXPECT_EQ(gd->aligny, 2 * kInch) << "the typed point is kept";
}

TEST_F(ObjectDialogs, TheNumberKeysToggleTheChoices) {
  std::vector<std::vector<uint16_t>> seen;
  const auto lines = accept(513, kAlign, [&](WindowHandle *r) {
    // The mode is set outright because the dialog opens with the last one used; with objects as
    // the reference the line has neither OFPAGE nor AT.
    choose(r, 10, 0);
    for (uint32_t key : {'2', '2', '3', '5'}) {
      driver::PressKey(hostOf(r), key, 0, 0);
      driver::RunUntilIdle();
      seen.push_back(onOf(r, {20, 21, 22, 25, 26, 27}));
    }
  });
  // The states after each key: 2 switches the centre on, 2 again switches it off, 3 chooses the
  // right edge, and 5 adds the middle without disturbing it, since the two axes are separate
  // choices.
  const std::vector<std::vector<uint16_t>> expected = {{21}, {}, {22}, {22, 26}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(joinedLines(lines), "ALIGN RIGHT MIDDLE\n");
}

TEST_F(ObjectDialogs, TheMouseAlignmentIssuesTheSnappedPointOfTheClick) {
  const auto none = accept(513, kAlign, [](WindowHandle *r) {
    choose(r, 10, 2);
    clickIn(r, 20);
  });
  EXPECT_TRUE(none.empty()) << joinedLines(none);
  ASSERT_EQ(window->mousemode, kMouseAlignMode);
  EXPECT_NE(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u);
  startRecording();
  // The button messages are sent directly, with no mouse move before them, so the alignment has no
  // point yet and must stay in its mode.
  const auto start = pixelOf(4 * kInch, 3 * kInch);
  send(WINMSG_BUTTONDOWN, start.first, start.second);
  send(WINMSG_BUTTONUP, start.first, start.second);
  EXPECT_TRUE(recordedLines().empty()) << "a click before any move is ignored";
  ASSERT_EQ(window->mousemode, kMouseAlignMode);
  startRecording();
  const auto target = pixelOf(4 * kInch, 3 * kInch);
  moveTo(target.first + 3, target.second + 2);
  // The expected point is worked out from the same pixel that is clicked. The few pixels added
  // move it off the round inch position, so a command that ignored the actual position would not
  // match.
  const COORD x = layoutOf(target.first + 3, target.second + 2).first;
  press(target.first + 3, target.second + 2);
  release(target.first + 3, target.second + 2);
  const auto lines = recordedLines();
  // Checked before front() is called, which is undefined on an empty vector. Just the first line
  // is compared.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "ALIGN LEFT AT " + h(x));
  EXPECT_EQ(window->mousemode, TOOL_OBJECT) << "the window is back to its tool";
  EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u);
  EXPECT_NEAR(box->coordbox.left, x, kInch / 50) << "the box moved to the point";
}

TEST_F(ObjectDialogs, AnAbortedMouseAlignmentIssuesNothingAndLeavesTheViewAsItWas) {
  const auto before = redrawn();
  accept(513, kAlign, [](WindowHandle *r) {
    choose(r, 10, 2);
    // One choice on each axis, so that a vertical and a horizontal hairline are both drawn.
    clickIn(r, 21);
    clickIn(r, 36);
  });
  ASSERT_EQ(window->mousemode, kMouseAlignMode);
  const auto at = pixelOf(4 * kInch, 3 * kInch);
  moveTo(at.first, at.second);
  const auto hairs = shown();
  EXPECT_GT(differing(before, hairs), static_cast<size_t>(window->viewheight)) << "the hairlines show";
  int32_t column = 0, row = 0;
  for (int32_t y = 0; y < window->viewheight; ++y) {
    // The pixels lie row after row, so the one at column x of row y has the index y * viewwidth +
    // x. This loop walks down the column under the mouse and the next one along its row. The lines
    // are dashed, so a quarter of the pixels differing is enough.
    const size_t i = static_cast<size_t>(y) * window->viewwidth + at.first;
    column += hairs[i] != before[i];
  }
  for (int32_t x = 0; x < window->viewwidth; ++x) {
    const size_t i = static_cast<size_t>(at.second) * window->viewwidth + x;
    row += hairs[i] != before[i];
  }
  EXPECT_GT(column, window->viewheight / 4) << "the vertical hairline's dashes";
  EXPECT_GT(row, window->viewwidth / 4) << "the horizontal hairline's dashes";
  startRecording();
  talvenor::vlm::windows::AbortMouseDragOf(window);
  EXPECT_TRUE(recordedLines().empty());
  EXPECT_EQ(window->mousemode, TOOL_OBJECT);
  EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u);
  EXPECT_EQ(differing(before, shown()), 0u) << "drawn twice, the hairlines leave nothing";
}

TEST_F(ObjectDialogs, ClosingTheWindowEndsTheMouseAlignmentWithoutACommand) {
  accept(513, kAlign, [](WindowHandle *r) {
    choose(r, 10, 2);
    clickIn(r, 22);
  });
  ASSERT_EQ(window->mousemode, kMouseAlignMode);
  const auto at = pixelOf(4 * kInch, 3 * kInch);
  moveTo(at.first, at.second);
  // Makes sure the alignment already holds a point when the window closes. Without one there would
  // be nothing to issue, and the empty recording would prove nothing.
  ASSERT_EQ(window->dragstate, 2) << "a point is shown";
  startRecording();
  VLM_TestCloseDWindow(window);
  window = nullptr;
  driver::RunUntilIdle();
  EXPECT_TRUE(recordedLines().empty());
  EXPECT_EQ(box->coordbox.left, kInch) << "nothing moved";
}

// ------------------------------------------------------------ distribute

TEST_F(ObjectDialogs, DistributeIssuesEachAxisChosenWithItsSpacing) {
  struct Row {
    const char *what;
    std::function<void(WindowHandle *)> act;
    std::string line;
  };
  // In the last row 35 replaces the choice made by 27 on the horizontal axis and gives LEFT. On
  // the vertical axis 29 is clicked on and off, and 28 then chooses GAP. An axis without a spacing
  // is issued with BOUNDINGBOX.
  const Row rows[] = {
      {"nothing chosen", nullptr, ""},
      {"gap by bounding boxes", [](WindowHandle *r) { clickIn(r, 24); }, "DISTRIBUTE HORIZONTAL GAP BOUNDINGBOX"},
      {"middles at a spacing",
       [](WindowHandle *r) {
         clickIn(r, 40);
         choose(r, 21, 1);
         typeInto(r, 22, "1in");
       },
       "DISTRIBUTE VERTICAL MIDDLE SPACING " + v(kInch)},
      {"both axes, a choice clicked off",
       [](WindowHandle *r) {
         clickIn(r, 27);
         clickIn(r, 35);
         clickIn(r, 29);
         clickIn(r, 29);
         clickIn(r, 28);
       },
       "DISTRIBUTE HORIZONTAL LEFT BOUNDINGBOX VERTICAL GAP BOUNDINGBOX"},
  };
  Object *other = drawBox("4i 1i 5i 2i");
  ASSERT_NE(other, nullptr);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    selectOnly({box, other});
    const auto lines = accept(514, kDistribute, [&](WindowHandle *r) {
      if (row.act) row.act(r);
    });
    EXPECT_EQ(joinedLines(lines), row.line.empty() ? "" : row.line + "\n");
  }
}

TEST_F(ObjectDialogs, DistributeEnablesTheSpacingOfAChosenAxisOnly) {
  Object *other = drawBox("4i 1i 5i 2i");
  ASSERT_NE(other, nullptr);
  selectOnly({box, other});
  std::vector<std::vector<bool>> seen;
  // Notes which of the spacing controls are off: 11 and 12 for the horizontal axis, 21 and 22 for
  // the vertical.
  auto look = [&](WindowHandle *r) { seen.push_back({isOff(r, 11), isOff(r, 12), isOff(r, 21), isOff(r, 22)}); };
  Answers answers;
  answers.press[kDistribute] = 2;
  answers.act[kDistribute] = [&](WindowHandle *r) {
    look(r);
    clickIn(r, 26);
    look(r);
    choose(r, 11, 1);
    look(r);
    clickIn(r, 36);
    look(r);
  };
  answered(514, answers);
  // All off at first; clicking 26 frees pop-up 11; its item 1 frees field 12; clicking 36, the
  // mirror of 26, clears the choice and both go off again. The vertical pair stays off throughout.
  const std::vector<std::vector<bool>> expected = {
      {true, true, true, true}, {false, true, true, true}, {false, false, true, true}, {true, true, true, true}};
  EXPECT_EQ(seen, expected);
}

// ------------------------------------------------------------ move to page

TEST_F(ObjectDialogs, MoveToPageReadsPageNumbersFromTheChaptersFirst) {
  ASSERT_EQ(run("NewChapter Part 1"), 1) << errorText();
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  chapter->pagenumbering.start = 5;
  chapter->pagenumbering.length = 12;
  struct Row {
    std::string typed;
    int32_t position;  // 0: nothing issued
  };
  // The chapter numbers its 12 pages from 5, so 7 is position 7 - 5 + 1 = 3, while #7 is the
  // seventh page whatever its number. 4 lies before the first page and issues nothing. A blank
  // field and one without digits both mean the first page. The thirty-digit rows must not wrap
  // round to a page that exists.
  const Row rows[] = {{"7", 3},
                      {"#7", 7},
                      {"0", 0},
                      {"4", 0},
                      {"", 1},
                      {"!#$", 1},
                      {"#0", 0},
                      {"99999", 0},
                      {"@2", 2},
                      {std::string(30, '9'), 0},
                      {"-" + std::string(30, '9'), 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.typed);
    std::string range;
    // Both start as the opposite of what is expected, so a dialog that did not open cannot satisfy
    // the checks below.
    bool sideHidden = false, pageHidden = true;
    // The window shows the chapter; the menu item opens the dialog alike
    // (EachItemOpensItsDialogAndCancelIssuesNothing).
    window->layoutelement = chapter;
    // A move makes the pages it needs, and the chapter counts them again.
    chapter->pagenumbering.start = 5;
    chapter->pagenumbering.length = 12;
    Answers answers;
    answers.act[kMoveToPage] = [&](WindowHandle *r) {
      range = textOf(r, 13);
      sideHidden = isHidden(r, 12);
      pageHidden = isHidden(r, 11);
      typeInto(r, 11, row.typed);
    };
    TV_TestSetRequesterHook(answer, &answers);
    startRecording();
    Rmove_to_page();
    const auto lines = recordedLines();
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(answers.opened[kMoveToPage], 1);
    EXPECT_EQ(range, "5-16");
    EXPECT_TRUE(sideHidden);
    EXPECT_FALSE(pageHidden);
    EXPECT_EQ(joinedLines(lines),
              row.position ? "MOVETOPAGE PAGE " + pathOfPage(chapter, row.position) + "\n" : std::string());
  }
}

TEST_F(ObjectDialogs, MoveToPageOnAMasterPageTakesTheRightHandPageUnlessASideIsChosen) {
  MasterPage *masterpage = document->currentmasterpage;
  ASSERT_NE(masterpage, nullptr);
  // Builds the path of the master page for one side and frees it after copying; a missing path
  // gives an empty string.
  auto mpgPath = [&](int16_t side) {
    char *path = VLM_BuildMPGPath(VLM_SearchMPG(masterpage, side), 0);
    std::string text = path ? path : "";
    TV_FreeString(path);
    return text;
  };
  ASSERT_EQ(run("Display MPG " + mpgPath(1)), 1) << errorText();
  ASSERT_TRUE(window->pagenumber & DW_MPGVIEW);
  // -1 leaves pop-up 12 as it opens, on item 2, which leads to side 3. Item 0 leads to side 1, so
  // both the default and a chosen side are covered.
  for (int32_t side : {-1, 0}) {
    SCOPED_TRACE(side);
    int32_t shownSide = -2;
    bool pageHidden = false, sideHidden = true;
    // A text the dialog would not show, so that finding it empty afterwards proves the field was
    // read and is blank for a master page.
    std::string range = "?";
    const auto lines = accept(516, kMoveToPage, [&](WindowHandle *r) {
      shownSide = currentOf(r, 12);
      pageHidden = isHidden(r, 11);
      sideHidden = isHidden(r, 12);
      range = textOf(r, 13);
      if (side >= 0) choose(r, 12, side);
    });
    EXPECT_EQ(shownSide, 2);
    EXPECT_TRUE(pageHidden);
    EXPECT_FALSE(sideHidden);
    EXPECT_EQ(range, "");
    EXPECT_EQ(joinedLines(lines), "MOVETOPAGE MPG " + mpgPath(side < 0 ? 3 : 1) + "\n");
  }
}

}  // namespace
