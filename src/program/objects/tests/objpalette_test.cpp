// The edit palette's pages of several objects and of the rotate tool, and
// the object fields of a document window's top bar, driven as a person
// drives them (fields clicked and typed into, Return, the arrows and
// toggles); the oracle is the command lines recorded meanwhile and what
// they did to the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace objpalette_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;
using talvenor::vlm::programText;
using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;

constexpr uint32_t kReturn = 0x80000040u;

std::string deg(int32_t thousandths) {
  char text[TV_CTOA_SIZE + 16];
  TV_DtoA(thousandths, 1000, programText(STR_DEGREES), text);
  return text;
}

CtrlHandle *controlIn(WindowHandle *place, uint16_t id) {
  for (void *tree : {place->maintree, place->topbartree})
    if (CtrlHandle *found = tree ? getcontrol(static_cast<CtrlHandle *>(tree), id) : nullptr) return found;
  return nullptr;
}

std::string textOf(WindowHandle *place, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(place, id, CTRLATTR_String));
  return text ? text : "";
}

// The field emptied, clicked and typed into as the user does; a line feed
// in the text types Return.
void typeInto(WindowHandle *place, uint16_t id, const std::string &text) {
  CtrlHandle *control = controlIn(place, id);
  ASSERT_NE(control, nullptr) << "field " << id;
  TV_SetReqObjAttr(place, id, CTRLATTR_String, "", TAG_END);
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1,
                0);
  driver::RunUntilIdle();
  driver::TypeText(host::ViewWindow(view), text.c_str(), 0);
  driver::RunUntilIdle();
}

class ObjPalette : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A window of its own with the top bar above its view.
    gd->usetopbar = 1;
    openWindow();
  }

  WindowHandle *palette() {
    if (!editpaletteWindow()) open_editpalette(0, 0, 0);
    return editpaletteWindow();
  }
  // The selection made and every refresh it asks for run: the palette
  // shows its page and the top bar its fields.
  void select(const std::vector<Object *> &objects) {
    selectOnly(objects);
    RefreshFlags |= REFRESH_EDITPALETTE | REFRESH_WINDOWBAR;
    refresh_interface();
    driver::RunUntilIdle();
  }
  void useTool(int32_t mode) {
    window->toolmode = window->mousemode = mode;
    RefreshFlags |= REFRESH_EDITPALETTE | REFRESH_WINDOWBAR;
    refresh_interface();
  }
  // A control event of the palette's page or the window's top bar, as the
  // framework reports it to the window.
  void control(WindowHandle *place, uint16_t id, uintptr_t data, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = place;
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    message.qualifiers = qualifiers;
    if (place == window->window)
      dwindow_event(&message);
    else
      editpalette_event(&message);
    driver::RunUntilIdle();
  }
  std::vector<std::string> recorded(const std::function<void()> &act) {
    startRecording();
    act();
    return recordedLines();
  }
  CBBox selectionBox() {
    CBBox box{};
    VLM_OBListCoordBBox(document->selection, &box);
    return box;
  }
  std::string pageH(COORD value) {
    char text[TV_CTOA_SIZE];
    VLM_DWPageHCtoA(VLM_TopParentPG(selected().front()), value, text);
    return text;
  }
  std::vector<Object *> selected() { return objectsOf(document->selection); }
};

// ------------------------------------------------------- several objects

TEST_F(ObjPalette, SeveralObjectsShowTheirBoxAndUnchangedApplyIssuesNothing) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  ASSERT_EQ(two.size(), 2u);
  ASSERT_NE(palette(), nullptr);
  select(two);
  ASSERT_EQ(editpalettePage(), 3031);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 137));
  EXPECT_NE(editpaletteIcon(), nullptr);
  const CBBox b = selectionBox();
  char text[TV_CTOA_SIZE + 16];
  EXPECT_EQ(textOf(palette(), 10), pageH(b.left));
  EXPECT_EQ(textOf(palette(), 14), (VLM_HCtoA(b.right - b.left, text), std::string(text)));
  EXPECT_EQ(textOf(palette(), 18), "100%");
  EXPECT_EQ(textOf(palette(), 40), (VLM_AngleToA(0, text), std::string(text)));
  EXPECT_TRUE(TV_GetReqObjAttr(palette(), 53, CTRLATTR_Hidden));

  // Return in a field and the icon button apply: what the page shows
  // is what the selection is, so nothing is issued.
  const std::string shownLeft = textOf(palette(), 10);
  EXPECT_TRUE(recorded([&] { typeInto(palette(), 10, shownLeft + "\n"); }).empty());
  EXPECT_TRUE(recorded([&] { control(palette(), 5, 0); }).empty());
}

// One selected object shows its kind's page for the tool, its own event
// function behind it, and nothing of the object before stays; a table shows
// its place under the object tool and its cells under the reshape tool.
TEST_F(ObjPalette, OneObjectShowsItsKindsPageForTheTool) {
  ASSERT_NE(palette(), nullptr);
  ASSERT_EQ(run("DrawBox 1 1 2 2"), 1) << errorText();
  Object *box = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_EQ(run("CreatePath 1 1 1 1"), 1) << errorText();
  Object *path = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(run("AddPoint MOVETO 3 1 LINETO 4 2 OBJECTID " + std::to_string(path->id)), 1) << errorText();
  ASSERT_EQ(run("DrawColumn 5 1 6 2"), 1) << errorText();
  Object *column = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_EQ(run("DrawTable 1 3 4 4"), 1) << errorText();
  Object *table = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(column, nullptr);
  ASSERT_NE(table, nullptr);
  const struct {
    const char *name;
    Object *object;
    int32_t tool;
    int16_t page;
    uint16_t icon;
    const char *applied;  // the command its Apply issues; "" for nothing
  } kCases[] = {
      {"box", box, TOOL_OBJECT, 3015, 113, "EDITBOX"},
      {"table after the box", table, TOOL_OBJECT, 3031, 568, "EDITTABLE"},
      {"column", column, TOOL_OBJECT, 3027, 157, "EDITCOLUMN"},
      {"path", path, TOOL_OBJECT, 3031, 139, "EDITPATH"},
      {"table under the reshape tool", table, TOOL_RESHAPE, 3165, 568, ""},
  };
  for (const auto &c : kCases) {
    useTool(c.tool);
    select({c.object});
    EXPECT_EQ(editpalettePage(), c.page) << c.name;
    // The icon is in the resources and the palette's button shows it.
    ASSERT_NE(TV_GetIcon(vlmApp, c.icon), nullptr) << c.name << ": icon " << c.icon;
    EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, c.icon)) << c.name;
    EXPECT_EQ(TV_GetReqObjAttr(palette(), 5, CTRLATTR_LabelIcon),
              reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, c.icon)))
        << c.name;
    EXPECT_FALSE(TV_GetReqObjAttr(palette(), 5, CTRLATTR_Disabled)) << c.name;
    const auto lines = recorded([&] { control(palette(), 5, 0); });
    const bool kindsLine = std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
      return *c.applied && line.rfind(c.applied, 0) == 0;
    });
    if (*c.applied)
      EXPECT_TRUE(kindsLine) << c.name;
    else
      EXPECT_TRUE(lines.empty()) << c.name << ": " << lines.front();
  }
  // The reshape page gets the object's selected points: the one chosen
  // fills the anchor's fields.
  useTool(TOOL_RESHAPE);
  select({path});
  ASSERT_EQ(run("SelectObject RANGE 3.9 1.9 4.1 2.1 REPLACE"), 1) << errorText();
  RefreshFlags |= REFRESH_EDITPALETTE;
  refresh_interface();
  EXPECT_EQ(editpalettePage(), 3033);
  EXPECT_FALSE(textOf(palette(), 10).empty()) << "the point's anchor";
  EXPECT_FALSE(TV_GetReqObjAttr(palette(), 10, CTRLATTR_Disabled));
}

TEST_F(ObjPalette, TypedValuesBecomeCommandsOnTheSelection) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  ASSERT_NE(palette(), nullptr);
  struct Case {
    uint16_t field;
    std::string typed;
    std::function<std::vector<std::string>(const CBBox &)> lines;
    std::function<void(const CBBox &before, const CBBox &after)> check;
  };
  const Case cases[] = {
      // Half the width about the top left corner.
      {18, "50%",
       [&](const CBBox &b) {
         return std::vector<std::string>{"SCALEOBJECT ABOUT " + h(b.left) + " " + v(b.top) + " OLDPOINT " + h(b.right) +
                                         " " + v(b.bottom) + " NEWPOINT " + h(b.left + (b.right - b.left) / 2) + " " +
                                         v(b.bottom)};
       },
       [](const CBBox &before, const CBBox &after) {
         EXPECT_EQ(after.left, before.left);
         EXPECT_EQ(after.top, before.top);
         EXPECT_EQ(after.right - after.left, (before.right - before.left) / 2);
         EXPECT_EQ(after.bottom, before.bottom);
       }},
      // A new left edge is a move by the difference.
      {10, "", [&](const CBBox &) { return std::vector<std::string>{"MOVE OFFSET " + h(kInch) + " " + v(0)}; },
       [](const CBBox &before, const CBBox &after) { EXPECT_EQ(after.left, before.left + kInch); }},
      // A turn past a whole one keeps the sign of what was typed.
      {40, "-400", [](const CBBox &) { return std::vector<std::string>{"ROTATE " + deg(-40000)}; }, nullptr},
      // The slant alone skews one axis.
      {42, "15", [](const CBBox &) { return std::vector<std::string>{"SKEW " + deg(15000) + " " + deg(0)}; }, nullptr},
      // Nothing readable reads as 0: the slant the objects have.
      {42, "abc", [](const CBBox &) { return std::vector<std::string>{}; }, nullptr},
  };
  for (const Case &c : cases) {
    select(two);
    const CBBox before = selectionBox();
    const std::string typed = c.field == 10 ? pageH(before.left + kInch) : c.typed;
    SCOPED_TRACE(std::to_string(c.field) + " " + typed);
    const auto lines = recorded([&] { typeInto(palette(), c.field, typed + "\n"); });
    EXPECT_EQ(joined(lines), joined(c.lines(before)));
    if (c.check) c.check(before, selectionBox());
    if (!lines.empty()) {
      ASSERT_EQ(run("Undo"), 1);
    }
  }
}

TEST_F(ObjPalette, MixedRotationShowsEmptyAndTypedAngleTurnsFromNothing) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  select({two[0]});
  ASSERT_EQ(run("Rotate 10"), 1);
  select({two[1]});
  ASSERT_EQ(run("Rotate 20"), 1);
  ASSERT_NE(palette(), nullptr);
  select(two);
  EXPECT_EQ(textOf(palette(), 40), "");
  EXPECT_EQ(textOf(palette(), 42), deg(0)) << "the slant is shared";
  // Applied unchanged: the empty rotation reads 0 against the mixed 0.
  EXPECT_EQ(joined(recorded([&] { control(palette(), 5, 0); })), "");

  const auto lines = recorded([&] { typeInto(palette(), 40, "30\n"); });
  EXPECT_EQ(joined(lines), "ROTATE " + deg(30000) + "\n");
  EXPECT_EQ(two[0]->angle1, 40000);
  EXPECT_EQ(two[1]->angle1, 50000);
}

// Sizes and scales multiply as wide numbers: ten inches at 1000 % is a
// hundred inches, which 32 bits hold, though their product does not.
TEST_F(ObjPalette, WideProductsAndSumsNeitherWrapNorOverflow) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  ASSERT_NE(palette(), nullptr);
  select(two);
  const CBBox b = selectionBox();
  TV_SetReqObjAttr(palette(), 14, CTRLATTR_String, h(10 * kInch).c_str(), TAG_END);
  auto lines = recorded([&] { typeInto(palette(), 18, "1000%\n"); });
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_NE(lines[0].find(" NEWPOINT " + h(b.left + 100 * kInch) + " "), std::string::npos) << lines[0];
  ASSERT_EQ(run("Undo"), 1);

  // Thirty digits read as nothing, as any unreadable field does: a width
  // of 0, never a wrapped one.
  select(two);
  lines = recorded([&] { typeInto(palette(), 14, std::string(30, '9') + "\n"); });
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_NE(lines[0].find(" NEWPOINT " + h(b.left) + " "), std::string::npos) << lines[0];
}

TEST_F(ObjPalette, ArrowsAndTogglesOfBothPagesIssueTheirSteps) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  ASSERT_NE(palette(), nullptr);
  // The preferences' rotate steps, which only the several-objects page uses.
  gd->rotatestep = 15000;
  gd->rotatealternate = 2000;
  gd->nudgestep = kInch / 10;
  gd->nudgealternate = kInch;
  struct Case {
    int32_t tool;
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string line;
  };
  const Case cases[] = {
      {TOOL_OBJECT, 41, 18, 0, "ROTATE " + deg(15000)},
      {TOOL_OBJECT, 41, 19, QUAL_SHIFT, "ROTATE " + deg(-2000)},
      {TOOL_OBJECT, 43, 18, 0, "SKEW " + deg(15000) + " " + deg(0)},
      {TOOL_OBJECT, 45, 19, 0, "SKEW " + deg(0) + " " + deg(-15000)},
      {TOOL_OBJECT, 46, 0, 0, "SKEW " + deg(180000) + " " + deg(0)},
      {TOOL_OBJECT, 11, 19, QUAL_SHIFT, "MOVE OFFSET " + h(-kInch) + " " + v(0) + " NOSNAP"},
      {TOOL_OBJECT, 13, 18, 0, "MOVE OFFSET " + h(0) + " " + v(kInch / 10) + " NOSNAP"},
      {TOOL_OBJECT, 13, 7, 0, ""},
      {TOOL_OBJECT, 50, 1, 0, "LOCK"},
      {TOOL_OBJECT, 51, 1, 0, "EDITOBJECT CONSTRAIN"},
      {TOOL_OBJECT, 52, 0, 0, "EDITOBJECT PRINT"},
      {TOOL_ROTATE, 41, 18, 0, "ROTATE " + deg(5000)},
      {TOOL_ROTATE, 41, 19, QUAL_SHIFT, "ROTATE " + deg(-1000)},
      {TOOL_ROTATE, 43, 19, 0, "SKEW " + deg(-5000) + " " + deg(0)},
      {TOOL_ROTATE, 45, 18, QUAL_SHIFT, "SKEW " + deg(0) + " " + deg(1000)},
      {TOOL_ROTATE, 46, 0, 0, "SKEW " + deg(180000) + " " + deg(0)},
      {TOOL_ROTATE, 47, 0, 0, "SKEW " + deg(0) + " " + deg(180000)},
      {TOOL_ROTATE, 60, 0, 0, "EDITOBJECT ABOUTCENTER"},
      {TOOL_ROTATE, 50, 0, 0, "UNLOCK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + ": " + std::to_string(c.id) + " " + std::to_string(c.data));
    useTool(c.tool);
    select(two);
    ASSERT_EQ(editpalettePage(), c.tool == TOOL_ROTATE ? 3139 : 3031);
    const auto lines = recorded([&] { control(palette(), c.id, c.data, c.qualifiers); });
    EXPECT_EQ(joined(lines), c.line.empty() ? "" : c.line + "\n");
    // The lock commands keep no undo record: the lock is taken off by
    // command.
    if (c.line == "LOCK") {
      select(two);
      EXPECT_EQ(TV_GetReqObjAttr(palette(), 50, CTRLATTR_LabelIcon),
                reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 120)))
          << "the locked icon";
      EXPECT_NE(TV_GetIcon(vlmApp, 120), nullptr);
      ASSERT_EQ(run("Unlock"), 1);
    } else if (!lines.empty() && c.line != "UNLOCK") {
      ASSERT_EQ(run("Undo"), 1) << joined(lines);
    }
  }
  // The flips mirror the rotation the field shows.
  useTool(TOOL_OBJECT);
  select(two);
  TV_SetReqObjAttr(palette(), 40, CTRLATTR_String, deg(10000).c_str(), TAG_END);
  EXPECT_EQ(joined(recorded([&] { control(palette(), 47, 0); })), "SKEW " + deg(-10000) + " " + deg(170000) + "\n");
}

TEST_F(ObjPalette, TheRotatePageShowsTheCentreAndAppliesItBeforeTheAngles) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  ASSERT_NE(palette(), nullptr);
  useTool(TOOL_ROTATE);
  select(two);
  ASSERT_EQ(editpalettePage(), 3139);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 541));
  const CBBox b = selectionBox();
  const COORD cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  char text[TV_CTOA_SIZE];
  EXPECT_EQ(textOf(palette(), 10), (VLM_DWPageHCtoA(window->currentpage, cx, text), std::string(text)));
  EXPECT_EQ(TV_GetReqObjAttr(palette(), 60, CTRLATTR_State), 0u) << "two centres of their own";
  // The toggles show their state by icon: a free centre, and unlocked.
  EXPECT_EQ(TV_GetReqObjAttr(palette(), 60, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 539)));
  EXPECT_EQ(TV_GetReqObjAttr(palette(), 50, CTRLATTR_LabelIcon), reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, 121)));
  EXPECT_NE(TV_GetIcon(vlmApp, 539), nullptr);

  // The centre arrows name the centre one step on; then, with the centre
  // fixed, Apply names it and turns about it.
  gd->nudgestep = kInch / 4;
  auto lines = recorded([&] { control(palette(), 11, 18); });
  EXPECT_EQ(joined(lines), "EDITOBJECT ABOUT " + h(cx + kInch / 4) + " " + v(cy) + "\n");
  TV_SetReqObjAttr(palette(), 60, CTRLATTR_State, 1, TAG_END);
  lines = recorded([&] { typeInto(palette(), 40, "90\n"); });
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITOBJECT ABOUT ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "ROTATE " + deg(90000));
  EXPECT_EQ(two[0]->angle1, 90000);
}

// ------------------------------------------------------------ the top bar

TEST_F(ObjPalette, TheTopBarShowsTheSelectionOnlyWithTheObjectTool) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  select({two[1]});
  WindowHandle *bar = window->window;
  ASSERT_NE(controlIn(bar, 75), nullptr) << "the window has its top bar";
  const CBBox b = selectionBox();
  char text[TV_CTOA_SIZE + 16];
  driver::ControlState shown;
  ASSERT_TRUE(driver::ReadControl(static_cast<host::View *>(controlIn(bar, 75)->view), shown));
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.text, pageH(b.left));
  EXPECT_EQ(textOf(bar, 79), (VLM_HCtoA(b.right - b.left, text), std::string(text)));
  EXPECT_EQ(textOf(bar, 81), (VLM_VCtoA(b.bottom - b.top, text), std::string(text)));
  EXPECT_EQ(textOf(bar, 88), deg(0));

  // The reshape tool hides the fields and empties them.
  useTool(TOOL_RESHAPE);
  ASSERT_TRUE(driver::ReadControl(static_cast<host::View *>(controlIn(bar, 75)->view), shown));
  EXPECT_FALSE(shown.visible);
  EXPECT_EQ(textOf(bar, 75), "");
  EXPECT_EQ(textOf(bar, 88), "");

  // In proof mode the bar is neither filled nor applied.
  useTool(TOOL_OBJECT);
  EXPECT_EQ(textOf(bar, 75), pageH(b.left));
  window->proofmode = 1;
  TV_SetReqObjAttr(bar, 75, CTRLATTR_String, "7", TAG_END);
  selectOnly({two[0]});
  topbar_update(window);
  EXPECT_EQ(textOf(bar, 75), "7");
  EXPECT_TRUE(recorded([&] { typeInto(bar, 75, "7\n"); }).empty());
  window->proofmode = 0;
}

TEST_F(ObjPalette, ReturnInATopBarFieldAppliesTypingAloneDoesNot) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  select(two);
  WindowHandle *bar = window->window;
  auto lines = recorded([&] { typeInto(bar, 88, "30"); });
  EXPECT_TRUE(lines.empty()) << joined(lines);
  EXPECT_EQ(textOf(bar, 88), "30") << "every key typed stays in the field";
  lines = recorded([&] {
    driver::TypeText(host::ViewWindow(static_cast<host::View *>(controlIn(bar, 88)->view)), "\n", 0);
    driver::RunUntilIdle();
  });
  EXPECT_EQ(joined(lines), "ROTATE " + deg(30000) + "\n");
  EXPECT_EQ(two[0]->angle1, 30000);
}

TEST_F(ObjPalette, TheTopBarArrowsStepByTheNudgeAndRotateDistances) {
  const auto two = boxes({"1 1 2 2", "3 2 4 4"});
  select(two);
  gd->nudgestep = kInch / 10;
  gd->nudgealternate = kInch / 2;
  gd->rotatestep = 7000;
  gd->rotatealternate = 500;
  const CBBox b = selectionBox();
  const COORD w = b.right - b.left, hh = b.bottom - b.top;
  struct Case {
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string line;
  };
  const Case cases[] = {
      {76, 18, QUAL_SHIFT, "MOVE OFFSET " + h(kInch / 2) + " " + v(0) + " NOSNAP"},
      {76, 19, 0, "MOVE OFFSET " + h(-kInch / 10) + " " + v(0) + " NOSNAP"},
      {78, 18, 0, "MOVE OFFSET " + h(0) + " " + v(kInch / 10) + " NOSNAP"},
      {80, 18, 0,
       "SCALEOBJECT ABOUT " + h(b.left) + " " + v(b.top) + " OLDPOINT " + h(b.right) + " " + v(b.bottom) +
           " NEWPOINT " + h(b.left + w + kInch / 10) + " " + v(b.bottom)},
      {82, 19, QUAL_SHIFT,
       "SCALEOBJECT ABOUT " + h(b.left) + " " + v(b.top) + " OLDPOINT " + h(b.right) + " " + v(b.bottom) +
           " NEWPOINT " + h(b.right) + " " + v(b.top + hh - kInch / 2)},
      {89, 18, 0, "ROTATE " + deg(7000)},
      {92, 19, QUAL_SHIFT, "SKEW " + deg(-500) + " " + deg(0)},
      {95, 18, 0, "SKEW " + deg(0) + " " + deg(7000)},
      {84, 2, 0, ""},
      {90, 18, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.data));
    select(two);
    const auto lines = recorded([&] { control(window->window, c.id, c.data, c.qualifiers); });
    EXPECT_EQ(joined(lines), c.line.empty() ? "" : c.line + "\n");
    if (!lines.empty()) {
      ASSERT_EQ(run("Undo"), 1);
    }
  }
  // Clicked as the person clicks them: the upper arrow adds, the lower
  // one takes away.
  CtrlHandle *arrows = controlIn(window->window, 76);
  ASSERT_NE(arrows, nullptr);
  auto *view = static_cast<host::View *>(arrows->view);
  const host::Rect frame = host::ViewFrame(view);
  for (const auto &[y, n] :
       {std::pair{frame.y + frame.height / 4, kInch / 10}, std::pair{frame.y + frame.height * 3 / 4, -kInch / 10}}) {
    select(two);
    const auto lines = recorded([&] {
      driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, y, host::kButtonPrimary, 1, 0);
      driver::RunUntilIdle();
    });
    EXPECT_EQ(joined(lines), "MOVE OFFSET " + h(n) + " " + v(0) + " NOSNAP\n");
    if (!lines.empty()) {
      ASSERT_EQ(run("Undo"), 1);
    }
  }
}

// A single line takes the bar's box as its ends, each axis the way the
// line runs: a line drawn upwards stays so.
TEST_F(ObjPalette, ASingleLineIsEditedByItsEndsNotMovedAndScaled) {
  ASSERT_EQ(run("DrawLine 1 3 3 1"), 1);
  Object *line = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(line, nullptr);
  select({line});
  const Line before = *reinterpret_cast<Line *>(line);
  auto lines = recorded([&] { typeInto(window->window, 75, textOf(window->window, 75) + "\n"); });
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITLINE POSITION ", 0), 0u) << lines[0];
  const Line &after = *reinterpret_cast<Line *>(line);
  EXPECT_EQ(after.x1, before.x1);
  EXPECT_EQ(after.y1, before.y1);
  EXPECT_EQ(after.x2, before.x2);
  EXPECT_EQ(after.y2, before.y2);

  // A wider box moves the end that lies right.
  select({line});
  lines = recorded([&] { typeInto(window->window, 79, h(3 * kInch) + "\n"); });
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(after.y1 > after.y2, before.y1 > before.y2) << "still drawn upwards";
  EXPECT_NEAR(std::max(after.x1, after.x2) - std::min(after.x1, after.x2), 3 * kInch, 2);
}

}  // namespace
}  // namespace objpalette_test
