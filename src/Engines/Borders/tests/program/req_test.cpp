// The border's page of the edit palette and the border editor in the
// running program with the run tree's extension, driven by synthetic
// events without a display; the oracle is the command lines recorded and
// what they did to the border.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "borders.h"
#include "tests/objecttool_fixture.h"
#include "tests/requester_fixture.h"

namespace borders_req_test {
namespace {

namespace b = talvenor::borders;
using talvenor::vlm::windows::editpaletteWindow;

// Command lines write inches to a ten-thousandth.
constexpr COORD kLineRounding = kInch / 10000 + 1;
constexpr uintptr_t kAdd = 18, kSubtract = 19;

class BorderPage : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr), nullptr) << "the run tree's extension";
    ASSERT_NE(palette(), nullptr);
  }

  // A border drawn by script (selected by its command) and its page shown.
  Object *drawBorder(const std::string &words = "1i 1i 3i 2i") {
    if (run("Extension DrawBorder " + words) != 1) {
      ADD_FAILURE() << errorText();
      return nullptr;
    }
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (object) {
      EXPECT_EQ(showPage(object), 1u) << "the extension shows its page";
    }
    return object;
  }

  // A message to the page, as the palette hands it on; the lines it ran.
  std::vector<std::string> send(uint16_t id, uintptr_t data = 0, uint16_t qualifiers = 0,
                                uint16_t type = WINMSG_CONTROL) {
    WinMsg message{};
    message.window = editpaletteWindow();
    message.type = type;
    message.id = id;
    message.data = data;
    message.qualifiers = qualifiers;
    startRecording();
    editpalette_event(&message);
    return recordedLines();
  }

  static COORD hOf(const std::string &word) { return VLM_AtoHC(word.c_str(), nullptr, nullptr); }
  static int32_t angleOf(const std::string &word) { return TV_AtoD(word.c_str(), 1000, nullptr, nullptr); }
  // The page coordinates of the box in an EDITBORDER POSITION line.
  static CBBox positionOf(Object *object, const std::string &line) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.size() < 7 || words[0] != "EXTENSION" || words[1] != "EDITBORDER" || words[2] != "POSITION") {
      ADD_FAILURE() << line;
      return {};
    }
    return {VLM_AtoObjectHC(object, words[3].c_str(), nullptr, nullptr),
            VLM_AtoObjectVC(object, words[4].c_str(), nullptr, nullptr),
            VLM_AtoObjectHC(object, words[5].c_str(), nullptr, nullptr),
            VLM_AtoObjectVC(object, words[6].c_str(), nullptr, nullptr)};
  }
};

// ------------------------------------------------------------ the page

TEST_F(BorderPage, ThePageShowsThePlaceTheDesignTheAnglesAndTheFlags) {
  Object *border = drawBorder("1i 1i 3i 2i BORDERSTYLE Rope");
  ASSERT_NE(border, nullptr);
  char text[TV_CTOA_SIZE + 16];
  VLM_DWObjectHCtoA(border, border->coordbox.left, text);
  EXPECT_EQ(field(b::kPalLeft), text);
  VLM_DWObjectVCtoA(border, border->coordbox.top, text);
  EXPECT_EQ(field(b::kPalTop), text);
  EXPECT_EQ(hOf(field(b::kPalWidth)), 2 * kInch);
  EXPECT_EQ(VLM_AtoVC(field(b::kPalHeight).c_str(), nullptr, nullptr), kInch);
  EXPECT_EQ(field(b::kPalScaleX), "100%");
  EXPECT_EQ(field(b::kPalScaleY), "100%");
  // The sample library sorted: Classic, Double Rule, Rope, Stars.
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Total), 4u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Current), 2u);
  EXPECT_EQ(field(b::kPalThickness).empty(), false);
  for (uint16_t id : {b::kPalRotation, b::kPalSkew1, b::kPalSkew2}) EXPECT_EQ(angleOf(field(id)), 0) << id;
  for (uint16_t id : {b::kPalLock, b::kPalConstrain, b::kPalNoPrint})
    EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), id, CTRLATTR_State), 0u) << id;

  // A turned, locked border: the smaller angle is the rotation.
  ASSERT_EQ(run("Extension DrawBorder 1i 1i 3i 2i BORDERSTYLE Stars"), 1) << errorText();
  Object *turned = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(run("Skew 30 -20"), 1) << errorText();
  ASSERT_EQ(run("Lock"), 1) << errorText();
  ASSERT_EQ(showPage(turned), 1u);
  EXPECT_EQ(turned->angle1, 30000);
  EXPECT_EQ(turned->angle2, -20000);
  EXPECT_EQ(angleOf(field(b::kPalRotation)), -20000);
  EXPECT_EQ(angleOf(field(b::kPalSkew1)), 50000);
  EXPECT_EQ(angleOf(field(b::kPalSkew2)), 0);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalLock, CTRLATTR_State), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Current), 3u);
  // Fields that say the same angles in another split are kept.
  setField(b::kPalRotation, "0");
  setField(b::kPalSkew1, "30");
  setField(b::kPalSkew2, "-20");
  ASSERT_EQ(showPage(turned), 1u);
  EXPECT_EQ(angleOf(field(b::kPalRotation)), 0);
  EXPECT_EQ(angleOf(field(b::kPalSkew1)), 30000);
}

// The position arrows move the border by an eighth of an inch, a tenth of
// that with shift held; the size arrows give its far edge through the
// scale fields; other data of an arrow issues nothing.
TEST_F(BorderPage, ArrowsMoveAndSizeTheBorderByTheirSteps) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  struct Case {
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    COORD dx, dy;
  };
  const Case moves[] = {
      {b::kPalLeftArrow, kAdd, 0, 228600, 0},         {b::kPalLeftArrow, kSubtract, 0, -228600, 0},
      {b::kPalLeftArrow, kAdd, QUAL_SHIFT, 22860, 0}, {b::kPalTopArrow, kSubtract, QUAL_SHIFT, 0, -22860},
      {b::kPalTopArrow, kAdd, 0, 0, 228600},
  };
  for (const Case &c : moves) {
    const CBBox before = border->coordbox;
    const auto lines = send(c.id, c.data, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const auto words = wordsOf(lines[0]);
    ASSERT_EQ(words.size(), 5u) << lines[0];
    EXPECT_EQ(words[0] + " " + words[1] + " " + words[4], "MOVE OFFSET NOSNAP");
    EXPECT_EQ(border->coordbox.left - before.left, c.dx) << lines[0];
    EXPECT_EQ(border->coordbox.top - before.top, c.dy) << lines[0];
    EXPECT_EQ(border->coordbox.right - before.right, c.dx) << lines[0];
  }
  for (uint16_t id : {b::kPalLeftArrow, b::kPalWidthArrow, b::kPalRotationArrow})
    EXPECT_TRUE(send(id, 7).empty()) << id;

  ASSERT_EQ(showPage(border), 1u);
  const CBBox b0 = border->coordbox;
  setField(b::kPalScaleX, "50%");
  auto lines = send(b::kPalWidthArrow, kAdd);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  CBBox place = positionOf(border, lines[0]);
  EXPECT_NEAR(place.left, b0.left, kLineRounding);
  EXPECT_NEAR(place.right, b0.left + (b0.right - b0.left + 228600) / 2, kLineRounding) << lines[0];
  EXPECT_NEAR(place.bottom, b0.bottom, kLineRounding) << lines[0];
  EXPECT_EQ(wordsOf(lines[0]).size(), 7u) << "the arrows issue the place alone";

  ASSERT_EQ(showPage(border), 1u);
  const CBBox b1 = border->coordbox;
  lines = send(b::kPalHeightArrow, kSubtract, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  place = positionOf(border, lines[0]);
  EXPECT_NEAR(place.bottom, b1.bottom - 22860, kLineRounding) << lines[0];
  EXPECT_NEAR(border->coordbox.bottom, b1.bottom - 22860, kLineRounding) << "the command ran";
}

// Rotation 10 and skews 5 and 0 on an unturned border give SKEW 15 10,
// issued before the place; the same split again issues no turn.
TEST_F(BorderPage, ApplyTurnsByTheFieldsBeforeItPlacesTheBorder) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  setField(b::kPalRotation, "10");
  setField(b::kPalSkew1, "5");
  setField(b::kPalSkew2, "0");
  auto lines = send(b::kPalApply);
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  auto words = wordsOf(lines[0]);
  ASSERT_EQ(words.size(), 3u) << lines[0];
  EXPECT_EQ(words[0], "SKEW");
  EXPECT_EQ(angleOf(words[1]), 15000) << lines[0];
  EXPECT_EQ(angleOf(words[2]), 10000) << lines[0];
  EXPECT_EQ(lines[1].rfind("EXTENSION EDITBORDER POSITION ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" THICKNESS "), std::string::npos) << lines[1];
  EXPECT_EQ(border->angle1, 15000);
  EXPECT_EQ(border->angle2, 10000);

  lines = send(b::kPalApply);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EXTENSION EDITBORDER POSITION ", 0), 0u) << lines[0];
}

// The angle arrows and the half turns, each on an unturned border: the
// command and the angles it leaves.
TEST_F(BorderPage, AngleControlsRotateOrSkew) {
  struct Case {
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string command;
    int32_t first, second;
  };
  const Case cases[] = {
      {b::kPalRotationArrow, kAdd, 0, "ROTATE", 5000, 5000},
      {b::kPalRotationArrow, kSubtract, QUAL_SHIFT, "ROTATE", -1000, -1000},
      {b::kPalSkew1Arrow, kAdd, 0, "SKEW", 5000, 0},
      {b::kPalSkew2Arrow, kSubtract, 0, "SKEW", 0, -5000},
      {b::kPalTurnSkew1, 0, 0, "SKEW", 180000, 0},
      {b::kPalTurnSkew2, 0, 0, "SKEW", 0, 180000},
  };
  for (const Case &c : cases) {
    Object *border = drawBorder();
    ASSERT_NE(border, nullptr);
    const auto lines = send(c.id, c.data, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const auto words = wordsOf(lines[0]);
    ASSERT_EQ(words.size(), c.command == "ROTATE" ? 2u : 3u) << lines[0];
    EXPECT_EQ(words[0], c.command);
    EXPECT_EQ(angleOf(words[1]), c.first) << lines[0];
    if (c.command == "SKEW") {
      EXPECT_EQ(angleOf(words[2]), c.second) << lines[0];
    }
    ASSERT_EQ(run("DeleteObject"), 1);
  }
}

// Each toggle issues the command that turns its flag, by the object's
// state rather than the box's.
TEST_F(BorderPage, TogglesIssueTheFlagsCommands) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  const struct {
    uint16_t id;
    const char *on, *off;
  } cases[] = {{b::kPalLock, "LOCK", "UNLOCK"},
               {b::kPalConstrain, "EDITOBJECT CONSTRAIN", "EDITOBJECT FREE"},
               {b::kPalNoPrint, "EDITOBJECT NOPRINT", "EDITOBJECT PRINT"}};
  for (const auto &c : cases) {
    auto lines = send(c.id);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], c.on);
    lines = send(c.id);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], c.off);
  }
}

TEST_F(BorderPage, TheDesignPopUpPicksADesignByName) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  TV_SetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Current, intptr_t{1}, TAG_END);
  auto lines = send(b::kPalDesign, 1);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "EXTENSION EDITBORDER BORDERSTYLE \"Double Rule\"");
  ASSERT_EQ(showPage(border), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Current), 1u);
}

// Return and Enter apply, from the palette or a text field; a field's
// change, or a Return from a control that is no field, does not.
TEST_F(BorderPage, ReturnAndEnterApply) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  const struct {
    uint16_t type, id;
    uintptr_t data;
    size_t lines;
  } cases[] = {{WINMSG_SYSKEY, 0, 0x80000040u, 1},
               {WINMSG_SYSKEY, 0, 0x80000041u, 1},

               {WINMSG_CONTROL, b::kPalWidth, CTRLTEXT_RETURN, 1},
               {WINMSG_CONTROL, b::kPalSkew2, CTRLTEXT_RETURN, 1},
               {WINMSG_CONTROL, b::kPalWidth, CTRLTEXT_CHANGED, 0},
               {WINMSG_CONTROL, 99, CTRLTEXT_RETURN, 0}};
  for (const auto &c : cases) {
    const auto lines = send(c.id, c.data, 0, c.type);
    EXPECT_EQ(lines.size(), c.lines) << c.type << " " << c.id << " " << c.data << "\n" << joined(lines);
    if (c.lines) {
      EXPECT_EQ(lines[0].rfind("EXTENSION EDITBORDER POSITION ", 0), 0u) << lines[0];
    }
  }
}

// Typed values the fields cannot hold: an empty or unreadable field reads
// as 0, thirty digits as the largest coordinate, and the far edge is held
// to the coordinate range rather than wrapping past it. A negative scale
// places nothing.
TEST_F(BorderPage, TypedValuesAreHeldToTheCoordinateRange) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  const std::string digits(30, '9');
  struct Case {
    uint16_t field;
    std::string text;
    bool issued;
    COORD right;  // in the border's coordinates; 0: the box's own
  };
  const COORD left = border->coordbox.left;
  const Case cases[] = {
      {b::kPalWidth, "", true, left},
      {b::kPalWidth, "abc", true, left},
      {b::kPalWidth, digits, true, INT32_MAX},
      {b::kPalWidth, digits + "i", true, INT32_MAX},
      {b::kPalScaleX, digits, true, INT32_MAX},
      {b::kPalScaleX, "6553.6%", true, left + static_cast<COORD>(int64_t{2 * kInch} * 65536 / 1000)},
      {b::kPalScaleX, "-50%", false, 0},
      {b::kPalLeft, digits, true, INT32_MAX},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run("Extension EditBorder POSITION 1i 1i 3i 2i"), 1) << errorText();
    ASSERT_EQ(showPage(border), 1u);
    setField(c.field, c.text);
    const auto lines = send(b::kPalApply);
    if (!c.issued) {
      EXPECT_TRUE(lines.empty()) << c.text << "\n" << joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.text << "\n" << joined(lines);
    const CBBox place = positionOf(border, lines[0]);
    EXPECT_NEAR(place.right, c.right, kLineRounding) << c.text << ": " << lines[0];
    EXPECT_GE(place.right, place.left) << "no edge wraps: " << lines[0];
  }
}

// A change of the library reaches the design pop-up when the page is next
// shown, not before.
TEST_F(BorderPage, TheDesignPopUpTakesTheLibraryAfterAChange) {
  Object *border = drawBorder("1i 1i 3i 2i BORDERSTYLE Stars");
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Total), 4u);
  ASSERT_EQ(run("Extension AddBorder Arches"), 1) << errorText();
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Total), 4u);
  ASSERT_EQ(showPage(border), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Total), 5u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Current), 4u) << "Arches sorts first";
}

// Angles typed past the 32-bit range turn the border by less than a whole
// turn each way.
TEST_F(BorderPage, TypedAnglesAreReducedToLessThanATurn) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  const std::string digits(30, '9');
  for (const std::string &typed : {digits, "-" + digits}) {
    setField(b::kPalRotation, typed);
    setField(b::kPalSkew1, "0");
    setField(b::kPalSkew2, "0");
    const auto lines = send(b::kPalApply);
    ASSERT_EQ(lines.size(), 2u) << typed << "\n" << joined(lines);
    const auto words = wordsOf(lines[0]);
    ASSERT_EQ(words.size(), 2u) << lines[0];
    EXPECT_EQ(words[0], "ROTATE");
    EXPECT_LT(std::abs(int64_t{angleOf(words[1])}), 360000) << lines[0];
    EXPECT_LT(std::abs(int64_t{angleOf(field(b::kPalRotation))}), 360000) << field(b::kPalRotation);
    ASSERT_EQ(run("DeleteObject"), 1) << errorText();
    border = drawBorder();
    ASSERT_NE(border, nullptr);
  }
}

// ------------------------------------------------------------ the editor

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

class BorderEditor : public BorderPage {
 protected:
  void SetUp() override {
    BorderPage::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    TV_TestSetRequesterHook(answerRequester, &user);
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    BorderPage::TearDown();
  }

  // A fifth design after the sample library's four, with a path of its
  // own: Classic, Double Rule, Rope, Stars, Wreath.
  void addFifthDesign() {
    ASSERT_EQ(run("Extension DuplicteBorder Stars Wreath"), 1) << errorText();
    ASSERT_EQ(run("Extension SetBorderPath Wreath 1 WIDTH 0.3i"), 1) << errorText();
  }

  // The editor opened from the palette on the border, `inside` run on it
  // as it opens; the lines it ran. Each OK or Apply runs its commands in
  // one undo group, whose two lines are checked and left out.
  std::vector<std::string> edit(Object *border, const std::function<void(WindowHandle *)> &inside) {
    EXPECT_EQ(showPage(border), 1u);
    user.parts[b::kEditorRequester] = inside;
    user.opened.clear();
    auto lines = send(b::kPalEditor);
    EXPECT_EQ(user.opened.empty() ? 0 : user.opened.front(), b::kEditorRequester);
    if (lines.empty()) return lines;
    EXPECT_EQ(lines.front(), "BEGINUNDOGROUP") << joined(lines);
    EXPECT_EQ(lines.back(), "ENDUNDOGROUP") << joined(lines);
    if (lines.size() < 2) return lines;
    return std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  }

  static int32_t listValue(WindowHandle *requester, uint32_t tag) {
    return static_cast<int32_t>(TV_GetReqObjAttr(requester, b::kEdList, tag));
  }
  static host::View *listView(WindowHandle *requester) {
    CtrlHandle *control = requesterControl(requester, b::kEdList);
    return control ? static_cast<host::View *>(control->view) : nullptr;
  }
  // A click in the list, `down` pixels below its top.
  static void clickList(WindowHandle *requester, int32_t down) {
    host::View *view = listView(requester);
    ASSERT_NE(view, nullptr);
    const host::Rect frame = host::ViewFrame(view);
    driver::Click(host::ViewWindow(view), frame.x + 10, frame.y + down, host::kButtonPrimary, 1, 0);
    driver::RunUntilIdle();
  }
  // A message of the list control, as its bar sends it.
  static void scroll(WindowHandle *requester, uintptr_t kind) {
    APP_SendWinMsg(requester, nullptr, WINMSG_CONTROL, b::kEdList, kind);
    driver::RunUntilIdle();
  }
  static std::string text(WindowHandle *requester, uint16_t id) {
    const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
    return shown ? shown : "";
  }
  // The colour of a pixel of the list at the left margin, by row in view:
  // the highlight complements the white there.
  static uint32_t marginPixel(WindowHandle *requester, int32_t shown) {
    host::View *view = listView(requester);
    if (!view) return 0;
    driver::RunUntilIdle();
    const host::Rect frame = host::ViewFrame(view);
    const int32_t span = frame.height - 9;
    const int32_t y = frame.y + 4 + span * shown / 3 + span / 6;
    return driver::ReadPixel(host::ViewWindow(view), frame.x + 5, y) & 0xFFFFFF;
  }
  static void leave(WindowHandle *requester, uint16_t button) { clickRequesterControl(requester, button); }

  RequesterUser user;
};

// The last of five designs is shown with the two before it and is the
// selected row; OK issues the design, the thickness and both colours.
TEST_F(BorderEditor, OnTheLastOfFiveDesignsRowsTwoToFourShowWithFourSelected) {
  addFifthDesign();
  Object *border = drawBorder("1i 1i 3i 2i BORDERSTYLE Wreath");
  ASSERT_NE(border, nullptr);
  const auto lines = edit(border, [&](WindowHandle *requester) {
    EXPECT_EQ(listValue(requester, CTRLATTR_ScrollPos), 2);
    EXPECT_EQ(listValue(requester, CTRLATTR_ViewSize), 3);
    EXPECT_EQ(listValue(requester, CTRLATTR_Total), 5);
    EXPECT_EQ(marginPixel(requester, 2), 0u) << "row 4, the third in view, is highlighted";
    EXPECT_EQ(marginPixel(requester, 0), 0xFFFFFFu);
    EXPECT_EQ(marginPixel(requester, 1), 0xFFFFFFu);
    leave(requester, b::kEdOK);
  });
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  const auto words = wordsOf(lines[0]);
  ASSERT_EQ(words.size(), 6u) << lines[0];
  EXPECT_EQ(words[0] + " " + words[1] + " " + words[2] + " " + words[3] + " " + words[4],
            "EXTENSION EDITBORDER BORDERSTYLE Wreath THICKNESS");
  EXPECT_EQ(lines[1], "EXTENSION SETBORDERCOLOR PRIMARY STYLE Black STYLETINT 100%");
  EXPECT_EQ(lines[2], "EXTENSION SETBORDERCOLOR SECONDARY STYLE Black STYLETINT 50%");
}

// Where the object's design stands decides the first row in view: its own
// row while two follow it, else the last full page.
TEST_F(BorderEditor, TheFirstRowInViewFollowsTheSelectedDesign) {
  addFifthDesign();
  const struct {
    const char *design;
    int32_t first;
  } cases[] = {{"Classic", 0}, {"\"Double Rule\"", 1}, {"Rope", 2}, {"Stars", 2}};
  for (const auto &c : cases) {
    Object *border = drawBorder(std::string("1i 1i 3i 2i BORDERSTYLE ") + c.design);
    ASSERT_NE(border, nullptr);
    edit(border, [&](WindowHandle *requester) {
      EXPECT_EQ(listValue(requester, CTRLATTR_ScrollPos), c.first) << c.design;
      leave(requester, b::kEdCancel);
    });
  }
}

// A click picks the row under the pointer and shows its design's own
// thickness; the scroll messages move the rows in view within the list.
TEST_F(BorderEditor, AClickPicksARowAndTheBarScrollsTheRows) {
  addFifthDesign();
  Object *border = drawBorder("1i 1i 3i 2i BORDERSTYLE Wreath THICKNESS 0.5i");
  ASSERT_NE(border, nullptr);
  std::string thickness;
  const auto lines = edit(border, [&](WindowHandle *requester) {
    EXPECT_EQ(VLM_AtoHC(text(requester, b::kEdThickness).c_str(), nullptr, nullptr), kInch / 2);
    const std::vector<std::pair<uintptr_t, int32_t>> steps = {{5, 0}, {5, 0}, {10, 1}, {10, 2}, {10, 2}, {9, 1},
                                                              {6, 2}, {9, 1}, {6, 2},  {13, 2}, {7, 2}};
    for (const auto &[kind, first] : steps) {
      scroll(requester, kind);
      EXPECT_EQ(listValue(requester, CTRLATTR_ScrollPos), first) << kind;
    }
    scroll(requester, 5);
    ASSERT_EQ(listValue(requester, CTRLATTR_ScrollPos), 0);
    // Rows 0 to 2 in view: a click on the middle one picks Double Rule,
    // whose default size is an eighth of an inch.
    host::View *view = listView(requester);
    ASSERT_NE(view, nullptr);
    clickList(requester, host::ViewFrame(view).height / 2);
    thickness = text(requester, b::kEdThickness);
    EXPECT_EQ(marginPixel(requester, 1), 0u);
    EXPECT_EQ(marginPixel(requester, 0), 0xFFFFFFu);
    leave(requester, b::kEdOK);
  });
  EXPECT_EQ(VLM_AtoHC(thickness.c_str(), nullptr, nullptr), kInch / 8);
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EXTENSION EDITBORDER BORDERSTYLE \"Double Rule\" THICKNESS ", 0), 0u) << lines[0];
  EXPECT_EQ(hOf(wordsOf(lines[0]).back()), kInch / 8);
}

// Cancel issues nothing; Apply issues and the editor stays.
TEST_F(BorderEditor, CancelIssuesNothingAndApplyStays) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  auto lines = edit(border, [&](WindowHandle *requester) { leave(requester, b::kEdCancel); });
  EXPECT_TRUE(lines.empty()) << joined(lines);
  int stayed = 0;
  lines = edit(border, [&](WindowHandle *requester) {
    TV_SetReqObjAttr(requester, b::kEdPrimaryTint, CTRLATTR_String, "40%", TAG_END);
    TV_SetReqObjAttr(requester, b::kEdSecondaryTint, CTRLATTR_String, std::string(30, '9').c_str(), TAG_END);
    clickRequesterControl(requester, b::kEdApply);
    driver::RunUntilIdle();
    stayed = TV_IsRequesterOpen(requester) ? 1 : 0;
    leave(requester, b::kEdCancel);
  });
  EXPECT_EQ(stayed, 1);
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[1], "EXTENSION SETBORDERCOLOR PRIMARY STYLE Black STYLETINT 40%");
  EXPECT_EQ(lines[2], "EXTENSION SETBORDERCOLOR SECONDARY STYLE Black STYLETINT 100%") << "a tint is held to 100 %";
}

// With no design in the library the list is empty and draws nothing;
// OK issues the thickness alone, and a click in the list picks nothing.
TEST_F(BorderEditor, AnEmptyDesignListShowsNoRowsAndIssuesNoDesign) {
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  for (const char *name : {"Classic", "\"Double Rule\"", "Rope", "Stars"})
    ASSERT_EQ(run(std::string("Extension DeleteBorder ") + name), 1) << name << ": " << errorText();
  const auto lines = edit(border, [&](WindowHandle *requester) {
    EXPECT_EQ(listValue(requester, CTRLATTR_Total), 0);
    EXPECT_EQ(listValue(requester, CTRLATTR_ScrollPos), 0);
    clickList(requester, 10);
    for (uintptr_t kind : {5u, 6u, 9u, 10u}) scroll(requester, kind);
    EXPECT_EQ(listValue(requester, CTRLATTR_ScrollPos), 0);
    EXPECT_EQ(marginPixel(requester, 0), 0xFFFFFFu);
    leave(requester, b::kEdOK);
  });
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EXTENSION EDITBORDER THICKNESS ", 0), 0u) << lines[0];
  EXPECT_EQ(wordsOf(lines[0]).size(), 4u) << lines[0];
}

// A design the library does not hold selects no row.
TEST_F(BorderEditor, AnUnknownDesignSelectsNoRow) {
  Object *border = drawBorder("1i 1i 3i 2i BORDERSTYLE Rope");
  ASSERT_NE(border, nullptr);
  ASSERT_EQ(run("Extension SetBorderPath Rope 1 WIDTH 0.4i"), 1) << errorText();
  EXPECT_EQ(showPage(border), 1u);
  EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(editpaletteWindow(), b::kPalDesign, CTRLATTR_Current)), -1);
  const auto lines = edit(border, [&](WindowHandle *requester) {
    EXPECT_EQ(listValue(requester, CTRLATTR_ScrollPos), 0);
    for (int32_t shown = 0; shown < 3; ++shown) EXPECT_EQ(marginPixel(requester, shown), 0xFFFFFFu) << shown;
    leave(requester, b::kEdOK);
  });
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[0].find("BORDERSTYLE"), std::string::npos) << lines[0];
}

// The colour pop-ups show the border's colours as styles and take a style
// or a colour of their own; the Edit buttons open the program's colour
// dialogs, whose Cancel keeps the colour and whose OK takes it back.
TEST_F(BorderEditor, TheColourPopUpsAndEditButtonsSetBothColours) {
  // Every document has the locked Black a new border takes.
  for (const char *line :
       {"NewStyleTag Red COLOR", "BEGINSTYLETAG", "SetColor CMYK 0 100 100 0 STYLETAG", "ENDSTYLETAG"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  Object *border = drawBorder();
  ASSERT_NE(border, nullptr);
  std::vector<uint16_t> pressed;
  const auto lines = edit(border, [&](WindowHandle *requester) {
    const int32_t black = requesterRow(requester, b::kEdPrimary, "Black");
    const int32_t red = requesterRow(requester, b::kEdPrimary, "Red");
    ASSERT_GE(black, 0);
    ASSERT_GE(red, 0);
    EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(requester, b::kEdPrimary, CTRLATTR_Current)), black);
    EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(requester, b::kEdSecondary, CTRLATTR_Current)), black);
    EXPECT_EQ(text(requester, b::kEdSecondaryTint), "50%");
    // The style's own dialog, cancelled: Black stays; then Red is chosen.
    user.parts[3086] = [&](WindowHandle *dialog) { leave(dialog, 2); };
    clickRequesterControl(requester, b::kEdEditPrimary);
    driver::RunUntilIdle();
    EXPECT_EQ(static_cast<int32_t>(TV_GetReqObjAttr(requester, b::kEdPrimary, CTRLATTR_Current)), black);
    ASSERT_TRUE(choosePopupItem(requester, b::kEdPrimary, red));
    // An entry that names no style makes the secondary colour its own,
    // which the colour editor then edits: OK takes its tint back.
    ASSERT_TRUE(choosePopupItem(requester, b::kEdSecondary, 0));
    user.parts[1074] = [&](WindowHandle *dialog) {
      TV_SetReqObjAttr(dialog, 15, CTRLATTR_String, "60%", TAG_END);
      leave(dialog, 1);
    };
    clickRequesterControl(requester, b::kEdEditSecondary);
    driver::RunUntilIdle();
    pressed = user.opened;
    leave(requester, b::kEdOK);
  });
  EXPECT_EQ(pressed, (std::vector<uint16_t>{b::kEditorRequester, 3086, 1074}));
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[1], "EXTENSION SETBORDERCOLOR PRIMARY STYLE Red STYLETINT 100%");
  EXPECT_EQ(lines[2], "EXTENSION SETBORDERCOLOR SECONDARY CUSTOM BLACK PROCESS KNOCKOUT TINT 60% STYLETINT 50%");
}

}  // namespace
}  // namespace borders_req_test
