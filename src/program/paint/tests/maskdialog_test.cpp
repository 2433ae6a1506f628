// The mask options dialog on the no-display backend: what it shows for
// each mask type as the user switches, and the lines it issues when
// accepted or cancelled.
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "common/common.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;

// What the dialog shows: the levels it disables and the values it hides.
struct Shown {
  // The order of these members is also the order of the values in kNone to kShape, of the list
  // shownIn returns and of the printed digits, so all of them have to change together.
  bool firstOff, secondOff, rampHidden, angleHidden, sizeHidden, centreHidden;
  bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shown &s) {
  return out << "{" << s.firstOff << s.secondOff << s.rampHidden << s.angleHidden << s.sizeHidden << s.centreHidden
             << "}";
}

// None: levels off, every value hidden; then basic, gradient, radial, shape.
constexpr Shown kNone{true, true, true, true, true, true};
constexpr Shown kBasic{false, true, true, true, true, true};
constexpr Shown kRadial{false, false, false, true, true, false};
constexpr Shown kShape{false, false, false, true, false, true};

// Reads the requester by control number: 11 and 12 are the levels, 130 the ramp with its label
// 135, 131 the angle, 132 the size, 133 and 134 the centre. Controls that go in pairs are checked
// against each other here, so one flag can stand for both.
Shown shownIn(WindowHandle *requester) {
  auto on = [requester](uint16_t id, uint32_t attribute) { return TV_GetReqObjAttr(requester, id, attribute) != 0; };
  const bool centreX = on(133, CTRLATTR_Hidden), centreY = on(134, CTRLATTR_Hidden);
  EXPECT_EQ(centreX, centreY) << "the centre's fields go together";
  EXPECT_EQ(on(130, CTRLATTR_Hidden), on(135, CTRLATTR_Hidden)) << "the ramp and its label go together";
  return {on(11, CTRLATTR_Disabled), on(12, CTRLATTR_Disabled), on(130, CTRLATTR_Hidden),
          on(131, CTRLATTR_Hidden),  on(132, CTRLATTR_Hidden),  centreX};
}

// The user's part: the type positions chosen in turn, then a button.
struct Session {
  // Positions in the type menu count from 0: 0 is none, 1 basic and 4 shape.
  std::vector<int32_t> choices;
  // 1 accepts the dialog and 2 cancels it.
  uint16_t press;
  std::vector<Shown> seen;  // on opening, then after each choice
  std::string opened;       // the levels and the angle as they opened
};

std::string fieldText(WindowHandle *requester, uint16_t id) {
  // The attribute comes back as a number holding the string's address; 0 means there is no text
  // and reads as empty.
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// Runs as the requester hook while the dialog is open, so it plays the user from inside
// Rmask_options. It notes the opening state before touching anything, then the state after each
// choice, and presses the button last.
void answerMask(WindowHandle *requester, void *data) {
  auto &session = *static_cast<Session *>(data);
  session.seen.push_back(shownIn(requester));
  session.opened = fieldText(requester, 11) + " " + fieldText(requester, 12) + " " + fieldText(requester, 131);
  for (int32_t choice : session.choices) {
    clickRequesterControl(requester, 10);
    // Pending events have to be worked off before the menu is looked up, and again after the
    // choice before the fields are read.
    driver::RunUntilIdle();
    talvenor::host::Menu *menu = driver::MenuShown().menu;
    ASSERT_NE(menu, nullptr) << "the type pop-up opens its menu";
    ASSERT_TRUE(driver::ChooseMenuItem(menu, choice));
    driver::RunUntilIdle();
    session.seen.push_back(shownIn(requester));
  }
  clickRequesterControl(requester, session.press);
}

class MaskDialog : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    window = VLM_TestOpenDWindow(document, 600, 500, 1000);
    ASSERT_NE(window, nullptr);
    // Rmask_options opens nothing under TOOL_TEXT, as the last test shows, so the fixture sets the
    // object tool.
    window->toolmode = TOOL_OBJECT;
  }

  void TearDown() override {
    // The hook was given a pointer to a Session on the test's stack, which is gone by now.
    // Clearing it here also covers a test that an ASSERT ended early.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTest::TearDown();
  }

  DWindow *window = nullptr;
};

TEST_F(MaskDialog, TheFieldsFollowTheTypeAndOKIssuesTheMask) {
  const struct {
    const char *mask;  // the selected box's mask, set by script
    std::vector<int32_t> choices;
    uint16_t press;
    std::vector<Shown> seen;
    // Each entry is matched as a prefix, so the row that goes to a shape can leave off the values.
    // The cancelled row expects no lines and an unchanged radial mask.
    std::vector<std::string> lines;  // the mask lines recorded
    uint16_t kind;                   // the box's mask type afterwards
  } rows[] = {
      {"SetMask RADIAL 1in 1in", {4}, 2, {kRadial, kShape}, {}, TVD_MASK_RADIAL},
      {"SetMask RADIAL 1in 1in",
       {4},
       1,
       {kRadial, kShape},
       {"SETMASK SHAPE", "SETMASKBLEND", "SETMASKBLEND"},
       TVD_MASK_SHAPE},
      {"SetMask BASIC", {0}, 1, {kBasic, kNone}, {"SETMASK NONE OBJECT"}, TVD_MASK_NONE},
      {"SetMask",
       {1},
       1,
       {kNone, kBasic},
       {"SETMASK BASIC OBJECT", "SETMASKBLEND 0% BLENDNUMBER 0 OBJECT"},
       TVD_MASK_UNIFORM},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.mask);
    Object *box = drawBox("1 1 3 2 PAGE 1");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(run(std::string(row.mask) + " OBJECTID " + std::to_string(box->id)), 1);
    // Boxes from earlier rows are still in the document, so the selection is cut back to this one.
    VLM_ClearSelection(document);
    VLM_AddObjectToSelection(box);
    Session session{row.choices, row.press, {}, {}};
    TV_TestSetRequesterHook(answerMask, &session);
    // Recording starts after the script line that prepares the box, so that line is not among
    // those collected.
    ASSERT_EQ(run("StartRecording"), 1);
    Rmask_options();
    std::vector<std::string> lines;
    for (const std::string &line : recordedCommands())
      if (line.rfind("SETMASK", 0) == 0) lines.push_back(line);
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(session.seen, row.seen);
    ASSERT_EQ(lines.size(), row.lines.size()) << joinedLines(lines);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(row.lines[i], 0), 0u) << lines[i];
    const std::vector<uint8_t> paint = streamOf(box->fsd);
    MaskEdit read{};
    VLM_DefaultMaskEdit(&read);
    VLM_ParseMaskEdit(nullptr, &read, paint.data(), static_cast<uint32_t>(paint.size()));
    EXPECT_EQ(read.kind, row.kind);
  }
}

TEST_F(MaskDialog, TheFieldsOpenWithTheMasksValues) {
  Object *box = drawBox("1 1 3 2 PAGE 1");
  ASSERT_NE(box, nullptr);
  const std::string target = " OBJECTID " + std::to_string(box->id);
  for (const std::string &line :
       {"SetMask" + target + " GRADIENT 45", "SetMaskBlend 25" + target, "SetMaskBlend 60.5 BLENDNUMBER 1" + target})
    ASSERT_EQ(run(line), 1) << line;
  VLM_ClearSelection(document);
  VLM_AddObjectToSelection(box);
  Session session{{}, 2, {}, {}};
  TV_TestSetRequesterHook(answerMask, &session);
  Rmask_options();
  // Needless decimals are dropped: 25 opens as 25%, 60.5 as 60.5%, and the angle as 45 with the
  // degree sign.
  EXPECT_EQ(session.opened, std::string("25% 60.5% 45") + talvenor::vlm::programText(STR_DEGREES));
}

TEST_F(MaskDialog, NothingOpensWithoutASelectionOrAnObjectTool) {
  Object *box = drawBox("1 1 3 2 PAGE 1");
  ASSERT_NE(box, nullptr);
  Session session{{}, 1, {}, {}};
  TV_TestSetRequesterHook(answerMask, &session);
  VLM_ClearSelection(document);
  Rmask_options();
  VLM_AddObjectToSelection(box);
  window->toolmode = TOOL_TEXT;
  Rmask_options();
  EXPECT_TRUE(session.seen.empty());
  window->toolmode = TOOL_OBJECT;
  // The same hook does fire now, so the empty list above comes from the two refusals and not from
  // a hook that is out of reach.
  Rmask_options();
  EXPECT_EQ(session.seen.size(), 1u);
}

}  // namespace
