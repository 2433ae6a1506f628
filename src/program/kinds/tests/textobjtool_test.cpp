// The text object's interactive side driven as a person drives it on a
// document window without a display: the resize drag of its box, the
// reshape of its effect path, its keys and its page of the edit palette;
// the oracle is the command lines recorded meanwhile and what they did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;

constexpr uint32_t kReturnKey = 0x80000040u, kBackspaceKey = 0x8000003Eu;
// Command lines write coordinates to a ten-thousandth of an inch.
constexpr COORD kWritten = kInch / 10000 + 1;

TextObj &record(Object *object) { return *reinterpret_cast<TextObj *>(object); }

class TextObjectTools : public ObjectTool {
 protected:
  // The effects need item 0 of the text-effect extension: installed under
  // the extension's name when the run tree's did not install it.
  void SetUp() override {
    ObjectTool::SetUp();
    if (HasFatalFailure() || IsSkipped() || VLM_FindInstalledName(0, KIND_TEXTOBJ)) return;
    auto install = reinterpret_cast<VLMHost_TagFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_Install));
    const TagItem tags[] = {{VLMINSTALL_Kind, 0},
                            {VLMINSTALL_Name, reinterpret_cast<uintptr_t>("TextMorph")},
                            {VLMINSTALL_SubKind, KIND_TEXTOBJ},
                            {TAG_END, 0}};
    ASSERT_EQ(install(tags), 1);
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTool::TearDown();
  }

  // A text object whose effect runs between the two lines of its path,
  // over the box given (inches), turned by `rotate` degrees; selected.
  Object *between(const std::string &box, const std::string &rotate = "") {
    Object *object = made("DrawTextObj 1i 1i TEXTMORPH BETWEEN" + (rotate.empty() ? "" : " ROTATE " + rotate));
    if (!object) return nullptr;
    if (run("EditTextObj TEXTMORPHPATH MOVETO 0 0 LINETO 100 0 MOVETO 0 50 LINETO 100 50 POSITION " + box +
            " OBJECTID " + idOf(object)) != 1)
      return nullptr;
    return object;
  }

  // A point of the object's own coordinates on the page.
  static std::pair<COORD, COORD> onPage(Object *object, COORD x, COORD y) {
    TM2D *map = VLM_CreateObjectTM2D(object);
    COORD px = x, py = y;
    if (map) TV_ApplyTM2D(map, &px, &py, x, y);
    TV_FreeTM2D(map);
    return {px, py};
  }

  // A point of the effect path in the object's own coordinates, through
  // the map its handles are drawn by, and on the page.
  static std::pair<COORD, COORD> ownPoint(Object *object, COORD x, COORD y) {
    TM2D *effect = textobjEffectMap(object);
    COORD px = x, py = y;
    if (effect) TV_ApplyTM2D(effect, &px, &py, x, y);
    TV_FreeTM2D(effect);
    return {px, py};
  }
  static std::pair<COORD, COORD> shownPoint(Object *object, COORD x, COORD y) {
    const auto own = ownPoint(object, x, y);
    return onPage(object, own.first, own.second);
  }

  // The numbers after POSITION read as the object's coordinates.
  static std::vector<COORD> positionOf(Object *object, const std::string &line) {
    const auto words = wordsOf(line);
    std::vector<COORD> values;
    for (size_t i = 2; i < 6 && i < words.size(); ++i)
      values.push_back(i % 2 == 0 ? VLM_AtoObjectHC(object, words[i].c_str(), nullptr, nullptr)
                                  : VLM_AtoObjectVC(object, words[i].c_str(), nullptr, nullptr));
    return values;
  }

  std::vector<std::string> page(uint16_t id, uintptr_t data = 0, uint16_t qualifiers = 0) {
    return control(editpaltextobj_event, shownObject, id, data, qualifiers);
  }
  std::vector<std::string> pressReturn() {
    return control(editpaltextobj_event, shownObject, 0, kReturnKey, 0, WINMSG_SYSKEY);
  }
  void show(Object *object) {
    shownObject = object;
    ASSERT_EQ(showPage(object), 1u);
  }

  Object *shownObject = nullptr;
};

// ========================================================= resize drag

// A corner of a turned text object: EDITTEXTOBJ POSITION with ADJUST, and
// the opposite corner stays where the page showed it.
TEST_F(TextObjectTools, ACornerOfATurnedObjectIsSentWithAdjustAndTheOppositeCornerStays) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *object = between("1i 1i 3i 2i", "30");
  ASSERT_NE(object, nullptr) << errorText();
  ASSERT_NE(object->angle1, 0);
  const auto anchor = onPage(object, kInch, kInch);
  const auto lines = dragPoint(object, 3 * kInch, 2 * kInch, 40, 25);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITTEXTOBJ POSITION ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ADJUST")) << lines[0];
  EXPECT_EQ(wordsOf(lines[0]).size(), 7u) << lines[0];
  const TextObj &t = record(object);
  EXPECT_GT(t.x2 - t.x1, 2 * kInch) << "the box grew";
  const auto after = onPage(object, t.x1, t.y1);
  EXPECT_NEAR(after.first, anchor.first, 2 * kWritten);
  EXPECT_NEAR(after.second, anchor.second, 2 * kWritten);
}

// Within two pixels, ended by a second press, aborted, or with the object
// taken away by a script: nothing is sent, and the drag is over.
TEST_F(TextObjectTools, AResizeThatHardlyMovesOrIsBrokenOffSendsNothing) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  EXPECT_TRUE(dragPoint(object, 3 * kInch, 2 * kInch, 2, -2).empty());
  const auto p = pixelOf(3 * kInch, 2 * kInch);
  for (const uint16_t ending : {uint16_t(WINMSG_BUTTONDOWN), uint16_t(WINMSG_DRAGABORT)}) {
    startRecording();
    press(p.first, p.second);
    ASSERT_EQ(window->dragcallback, Rresize_textobj);
    moveTo(p.first + 30, p.second + 30);
    send(ending, p.first + 30, p.second + 30);
    release(p.first + 30, p.second + 30);
    EXPECT_EQ(window->dragcallback, nullptr) << ending;
    EXPECT_TRUE(recordedLines().empty()) << ending;
  }
  press(p.first, p.second);
  moveTo(p.first + 30, p.second + 30);
  ASSERT_EQ(run("DeleteObject"), 1);
  startRecording();
  moveTo(p.first + 40, p.second + 40);
  release(p.first + 40, p.second + 40);
  EXPECT_EQ(window->dragcallback, nullptr);
  EXPECT_TRUE(recordedLines().empty());
}

TEST_F(TextObjectTools, APointGrabNamesTheCornerAndItsAnchor) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  ASSERT_NE(parent, nullptr);
  const COORD near = kInch / 50;
  CBBox rect{3 * kInch - near, 2 * kInch - near, 3 * kInch + near, 2 * kInch + near};
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &rect, TAG_END), 6u);
  EXPECT_EQ(rect.left, kInch);
  EXPECT_EQ(rect.top, kInch);
  EXPECT_EQ(rect.right, 3 * kInch);
  EXPECT_EQ(rect.bottom, 2 * kInch);
  CBBox away{0, 0, near, near};
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &away, TAG_END), 0u);
  TV_FreeTM2D(parent);
}

// ============================================================= reshape

// The point under a shown handle is the one taken, and it lands under the
// pointer: along a path (over the effect box) and between two (over the
// object box, where the outlined text and its handles are).
TEST_F(TextObjectTools, AReshapedEffectPointLandsUnderThePointer) {
  struct Case {
    const char *effect;
    const char *path;
  } kCases[] = {
      {"ALONG", "MOVETO 0 0 LINETO 50 25 LINETO 100 50"},
      {"BETWEEN", "MOVETO 0 0 LINETO 50 10 LINETO 100 0 MOVETO 0 50 LINETO 100 50"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.effect);
    Object *object = made("DrawTextObj 1i 1i");
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(run(std::string("EditTextObj TEXTMORPHPATH ") + c.path + " TEXTMORPH " + c.effect +
                  " POSITION 1i 1i 3i 3i OBJECTID " + idOf(object)),
              1)
        << errorText();
    selectOnly({object});
    window->toolmode = window->mousemode = TOOL_RESHAPE;
    // The path's second point, inside its bounds: the effect mapping stays
    // as it is while it moves.
    const auto pointOf = [&] {
      int32_t xy[2] = {};
      std::memcpy(xy, static_cast<const uint8_t *>(record(object).path->data) + 4 + 12 + 4, sizeof xy);
      return std::pair<COORD, COORD>{xy[0], xy[1]};
    };
    const auto [px, py] = pointOf();
    const auto before = pixelOf(shownPoint(object, px, py).first, shownPoint(object, px, py).second);
    const auto lines = dragPoint(object, ownPoint(object, px, py).first, ownPoint(object, px, py).second, 0, 10);
    // The press selects the point, the release moves it.
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_EQ(lines[0].rfind("SELECTOBJECT ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("MOVEPOINT OFFSET ", 0), 0u) << lines[1];
    const auto moved = pointOf();
    const auto now = shownPoint(object, moved.first, moved.second);
    const auto target = layoutOf(before.first, before.second + 10);
    EXPECT_NEAR(now.first, target.first, across(1)) << lines[1];
    EXPECT_NEAR(now.second, target.second, down(1)) << lines[1];
    ASSERT_EQ(run("DeleteObject OBJECTID " + idOf(object)), 1);
    window->toolmode = window->mousemode = TOOL_OBJECT;
  }
}

// ================================================================ keys

TEST_F(TextObjectTools, BackspaceDeletesTheObjectAndWithAQualifierIsNotTaken) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  WinMsg message{};
  message.type = WINMSG_SYSKEY;
  message.data = kBackspaceKey;
  message.qualifiers = QUAL_SHIFT;
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END), 0u);
  EXPECT_EQ(TV_CountNodes(get_obhlisthandle(page1)), 1u);
  message.qualifiers = 0;
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END), 1u);
  EXPECT_EQ(TV_CountNodes(get_obhlisthandle(page1)), 0u);
}

// Information: the note every kind without a dialog of its own shows,
// with the one button.
TEST_F(TextObjectTools, InformationShowsTheObjectNote) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  std::vector<talvenor::host::AlertRequest> shown;
  talvenor::host::test::SetAlertAnswerer(
      [](const talvenor::host::AlertRequest &request, void *data) {
        static_cast<std::vector<talvenor::host::AlertRequest> *>(data)->push_back(request);
        return talvenor::host::AlertAnswer::Default;
      },
      &shown);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_INFO, TAG_END), 1u);
  talvenor::host::test::SetAlertAnswerer(nullptr, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, talvenor::host::AlertKind::Note);
  EXPECT_EQ(shown[0].defaultLabel, talvenor::vlm::programText(STR_OK));
  const std::string note = talvenor::vlm::programText(STR_OBJECTINFO);
  EXPECT_EQ(note.rfind(shown[0].headline, 0), 0u) << shown[0].headline;
}

// ======================================================= edit palette

TEST_F(TextObjectTools, ThePageShowsTheBoxAndHundredPerCentScales) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_EDITPALETTE, OBJTAG_Mode, TOOL_OBJECT, TAG_END), 0u) << "no palette";
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), TAG_END), 0u) << "no mode";
  show(object);
  EXPECT_EQ(editpalettePage(), 3031);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 275));
  EXPECT_NE(editpaletteIcon(), nullptr);
  char text[TV_CTOA_SIZE + 16];
  EXPECT_EQ(field(10), (VLM_DWObjectHCtoA(object, kInch, text), text));
  EXPECT_EQ(field(12), (VLM_DWObjectVCtoA(object, kInch, text), text));
  EXPECT_EQ(field(14), (VLM_HCtoA(2 * kInch, text), text));
  EXPECT_EQ(field(16), (VLM_VCtoA(kInch, text), text));
  TV_DtoA(1000, 10, "%", text);
  EXPECT_EQ(field(18), text);
  EXPECT_EQ(field(20), text);
}

// 200 % across doubles the width in the command; the page shows 100 %
// again when it is filled anew.
TEST_F(TextObjectTools, TwoHundredPerCentDoublesTheWidth) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  show(object);
  setField(18, "200%");
  const auto lines = page(5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(lines[0].rfind("EDITTEXTOBJ POSITION ", 0), 0u) << lines[0];
  const auto p = positionOf(object, lines[0]);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[2] - p[0], 4 * kInch, kWritten) << lines[0];
  EXPECT_NEAR(p[3] - p[1], kInch, kWritten) << lines[0];
  show(object);
  char text[TV_CTOA_SIZE + 16];
  TV_DtoA(1000, 10, "%", text);
  EXPECT_EQ(field(18), text);
  EXPECT_EQ(field(14), (VLM_HCtoA(4 * kInch, text), text));
}

// A side of a point or less after scaling sends nothing of the place: only
// the rotation fields' own command, and the page is shown again.
TEST_F(TextObjectTools, HalfAPointWideSendsOnlyTheRotationAndRefreshesThePage) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  show(object);
  setField(14, "0.5pt");
  setField(40, "15");
  RefreshFlags &= ~REFRESH_EDITPALETTE;
  const auto lines = pressReturn();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("ROTATE ", 0), 0u) << lines[0];
  EXPECT_NE(RefreshFlags & REFRESH_EDITPALETTE, 0u);
}

// Empty, unreadable and thirty-digit fields: a side that reads as nothing
// sends nothing, a scale beyond 16 bits is refused, a huge side is held to
// the coordinate range; none of them crashes.
TEST_F(TextObjectTools, EmptyUnreadableAndHugeFieldsSendNothingHalfDone) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  const std::string thirty = "123456789012345678901234567890";
  struct Case {
    uint16_t id;
    std::string text;
    bool sent;
  } kCases[] = {
      {14, "", false},        {16, "", false},        {14, "width", false}, {18, "", false},    {18, thirty, false},
      {18, "6553.6%", false}, {20, "6553.6%", false}, {20, "abc%", false},  {14, thirty, true}, {10, thirty, true},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
    show(object);
    setField(c.id, c.text);
    const auto lines = page(5);
    if (!c.sent) {
      EXPECT_TRUE(lines.empty()) << joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const auto p = positionOf(object, lines[0]);
    ASSERT_EQ(p.size(), 4u) << lines[0];
    EXPECT_GE(p[2], p[0]) << "the far side is not wrapped below the near one: " << lines[0];
    ASSERT_EQ(run("Undo"), 1);
  }
}

TEST_F(TextObjectTools, ArrowsMoveAndStepTheSizeShiftByTheAlternateAmount) {
  gd->nudgestep = kInch / 10;
  gd->nudgealternate = kInch / 100;
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  show(object);
  auto lines = page(11, 19);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "MOVE OFFSET " + h(-kInch / 10) + " " + v(0) + " NOSNAP");
  ASSERT_EQ(run("Undo"), 1);
  show(object);
  lines = page(15, 18, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  auto p = positionOf(object, lines[0]);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[2] - p[0], 2 * kInch + kInch / 100, kWritten) << lines[0];
  ASSERT_EQ(run("Undo"), 1);
  show(object);
  lines = page(17, 19);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  p = positionOf(object, lines[0]);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[3] - p[1], kInch - kInch / 10, kWritten) << lines[0];
  EXPECT_TRUE(page(13, 20).empty()) << "data other than the arrows";
}

// The effect button is there only with item 0 of the text-effect
// extension, and opens the extension's dialog.
TEST_F(TextObjectTools, TheEffectButtonNeedsTheExtensionsItemZero) {
  Object *object = between("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr) << errorText();
  show(object);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden), 0u);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Disabled), 0u);
  RequesterUser user;
  TV_TestSetRequesterHook(answerRequester, &user);
  page(53);
  EXPECT_EQ(user.opened, std::vector<uint16_t>{100}) << "the extension's dialog";
  VLM_FreeInstalledItems();
  show(object);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden), 0u);
  EXPECT_NE(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Disabled), 0u);
  user.opened.clear();
  EXPECT_TRUE(page(53).empty());
  EXPECT_TRUE(user.opened.empty());
}

}  // namespace
