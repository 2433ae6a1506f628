// Groups and compounds under the object tool: their handles, the resize
// drag, the edit palette's page, their keys, the information alert and the
// menu items, driven as a person drives them; the oracle is the command
// lines recorded meanwhile and what they did to the document.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
using talvenor::vlm::group::groupOf;
using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;

// Members keep whole coordinates in their own turned frames, so a turned
// group's corners land up to a unit from where the exact turn puts them.
constexpr COORD kTurnRounding = 1;
// Command lines write inches to a ten-thousandth; the palette's fields
// give back the values they show.
constexpr COORD kLineRounding = kInch / 10000 + 1;

class GroupTool : public ObjectTool {
 protected:
  // A group (or compound) made by script of two boxes, selected alone.
  Object *makeContainer(const char *command = "CreateGroup",
                        const std::vector<std::string> &places = {"1 1 2 2", "3 2 4 3"}) {
    const auto made = boxes(places);
    if (made.size() != 2 || !made[0] || !made[1]) return nullptr;
    if (run(std::string(command) + " " + idList(made)) != 1) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (object) selectOnly({object});
    return object;
  }
  static const CBBox &boundsOf(Object *object) { return groupOf(object).bounds; }
  // Where a point of the group's own rectangle shows on the page.
  static std::pair<COORD, COORD> onPage(Object *object, COORD x, COORD y) {
    TM2D *map = VLM_CreateObjectTM2D(object);
    COORD px = x, py = y;
    if (map) {
      TV_ApplyTM2D(map, &px, &py, x, y);
      TV_FreeTM2D(map);
    }
    return {px, py};
  }
  std::pair<int32_t, int32_t> handlePixel(Object *object, COORD x, COORD y) {
    const auto [px, py] = onPage(object, x, y);
    return pixelOf(px, py);
  }
  // The four numbers after POSITION, read back as the group's coordinates.
  CBBox positionOf(Object *object, const std::string &line) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.size() < 6 || words[1] != "POSITION") {
      ADD_FAILURE() << line;
      return {};
    }
    return {VLM_AtoObjectHC(object, words[2].c_str(), nullptr, nullptr),
            VLM_AtoObjectVC(object, words[3].c_str(), nullptr, nullptr),
            VLM_AtoObjectHC(object, words[4].c_str(), nullptr, nullptr),
            VLM_AtoObjectVC(object, words[5].c_str(), nullptr, nullptr)};
  }
  // The lines of one drag of the handle at (x, y) of the group's
  // rectangle, by the pixels given.
  std::vector<std::string> dragHandle(Object *object, COORD x, COORD y, int32_t dx, int32_t dy,
                                      uint16_t qualifiers = 0) {
    const auto [px, py] = handlePixel(object, x, y);
    startRecording();
    press(px, py);
    EXPECT_EQ(window->dragcallback, Rresize_group);
    moveTo(px + dx / 2, py + dy / 2, qualifiers);
    moveTo(px + dx, py + dy, qualifiers);
    release(px + dx, py + dy, qualifiers);
    EXPECT_EQ(window->dragcallback, nullptr);
    return recordedLines();
  }
  // The band the drag of the top-left handle ends with: the released
  // pixel in the group's own frame for the top-left corner, the far corner
  // as it was.
  CBBox bandAfter(Object *object, std::pair<int32_t, int32_t> released) {
    const auto [lx, ly] = layoutOf(released.first, released.second);
    COORD x = lx, y = ly;
    if (TM2D *map = VLM_CreateObjectTM2D(object)) {
      TV_InverseApplyTM2D(map, &x, &y, lx, ly);
      TV_FreeTM2D(map);
    }
    const CBBox &b = boundsOf(object);
    return {x, y, b.right, b.bottom};
  }
  static void expectNear(const CBBox &seen, const CBBox &expected, const std::string &line) {
    EXPECT_NEAR(seen.left, expected.left, kLineRounding) << line;
    EXPECT_NEAR(seen.top, expected.top, kLineRounding) << line;
    EXPECT_NEAR(seen.right, expected.right, kLineRounding) << line;
    EXPECT_NEAR(seen.bottom, expected.bottom, kLineRounding) << line;
  }
  size_t onPage1() const { return TV_CountNodes(get_obhlisthandle(page1)); }
  // A control event of the group's palette page.
  static void control(Object *object, uint16_t id, uintptr_t data, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.type = WINMSG_CONTROL;
    message.id = id;
    message.data = data;
    message.qualifiers = qualifiers;
    editpalgroup_event(&message, object);
  }
  uintptr_t showPalette(Object *object) {
    return VLM_ObjectEvent(object, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), OBJTAG_Mode, uintptr_t{1}, TAG_END);
  }
};

// ------------------------------------------------------------ handles

TEST_F(GroupTool, EachHandleIsFoundInTheTablesOrderWithItsAnchor) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  const CBBox b = boundsOf(g);
  const COORD mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
  const struct {
    COORD x, y;
    uintptr_t code;
    COORD ax, ay;
  } cases[] = {
      {b.left, b.top, 9, b.right, b.bottom}, {b.right, b.top, 3, b.left, b.bottom},
      {b.right, b.bottom, 6, b.left, b.top}, {b.left, b.bottom, 12, b.right, b.top},
      {mx, b.top, 1, mx, b.bottom},          {b.right, my, 2, b.left, my},
      {mx, b.bottom, 4, mx, b.top},          {b.left, my, 8, b.right, my},
  };
  TM2D *parent = VLM_CreateObjectParentTM2D(g);
  ASSERT_NE(parent, nullptr);
  for (const auto &c : cases) {
    CBBox pick{c.x - 100, c.y - 100, c.x + 100, c.y + 100};
    EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &pick, TAG_END), c.code);
    EXPECT_EQ(pick.left, c.ax) << c.code;
    EXPECT_EQ(pick.top, c.ay) << c.code;
    EXPECT_EQ(pick.right, c.x) << c.code;
    EXPECT_EQ(pick.bottom, c.y) << c.code;
  }
  // A pick box over the whole rectangle holds every handle: the first of
  // the table wins.
  CBBox all{b.left - 10, b.top - 10, b.right + 10, b.bottom + 10};
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &all, TAG_END), 9u);
  // Away from every handle, or without a needed tag: nothing, the box kept.
  const CBBox away{mx - 10, my - 10, mx + 10, my + 10};
  CBBox pick = away;
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, OBJTAG_Box, &pick, TAG_END), 0u);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_POINTGRAB, OBJTAG_Box, &pick, TAG_END), 0u);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_POINTGRAB, OBJTAG_TM2D, parent, TAG_END), 0u);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_RESIZE, OBJTAG_TM2D, parent, OBJTAG_Box, &all, TAG_END), 0u)
      << "a resize without its point, message and output";
  EXPECT_EQ(pick.left, away.left);
  EXPECT_EQ(pick.bottom, away.bottom);
  EXPECT_EQ(window->dragcallback, nullptr);
  TV_FreeTM2D(parent);
}

// ------------------------------------------------------------ the drag

// The band follows the pointer in the group's own turned frame: the
// top-left handle of a turned group gives the pointer's point in that
// frame and keeps the far corner, and ADJUST asks EditGroup to keep the
// turned rectangle where it shows. An unturned group's far corner stays
// where it was.
TEST_F(GroupTool, TheTopLeftHandleOfATurnedGroupMovesThatCornerInItsOwnFrame) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  CBBox before = boundsOf(g);
  auto lines = dragHandle(g, before.left, before.top, -30, -20);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(boundsOf(g).right, before.right) << "the far corner stays";
  EXPECT_EQ(boundsOf(g).bottom, before.bottom);
  EXPECT_LT(boundsOf(g).left, before.left - across(20));
  ASSERT_EQ(run("Undo"), 1);

  ASSERT_EQ(run("Rotate 30"), 1);
  before = boundsOf(g);
  const auto grabbed = handlePixel(g, before.left, before.top);
  const CBBox expected = bandAfter(g, {grabbed.first - 30, grabbed.second - 20});
  const auto farCorner = onPage(g, before.right, before.bottom);
  lines = dragHandle(g, before.left, before.top, -30, -20);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITGROUP POSITION ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " ADJUST") << lines[0];
  expectNear(positionOf(g, lines[0]), expected, lines[0]);
  EXPECT_LT(expected.left, before.left);
  EXPECT_LT(expected.top, before.top);
  // The turned far corner stays on the page within one unit.
  const auto farNow = onPage(g, boundsOf(g).right, boundsOf(g).bottom);
  EXPECT_NEAR(farNow.first, farCorner.first, kTurnRounding) << lines[0];
  EXPECT_NEAR(farNow.second, farCorner.second, kTurnRounding) << lines[0];
}

// Each corner handle of a turned, skewed or plain group (and compound)
// moves that corner alone: the opposite corner keeps its place on the page
// within one unit while the members follow the turned rectangle, and Undo
// gives back the group and its members as they were.
TEST_F(GroupTool, EachCornerHandleKeepsTheOppositeCornerOfATurnedContainerWhereItShows) {
  // Two equal boxes, and two unequal ones whose display box is not centred
  // on the container's rectangle once turned: the group's centre then
  // moves to the display box's middle and its rectangle back onto whole
  // units, which may round the group by one more.
  const std::vector<std::string> equal = {"1 1 2 2", "3 2 4 3"}, unequal = {"1 1 2 2", "3 2 4 3.5"};
  const struct {
    const char *turn;
    const char *command;
    const std::vector<std::string> &places;
    COORD reach;
  } containers[] = {
      {"", "CreateGroup", equal, 0},
      {"Rotate 30", "CreateGroup", equal, kTurnRounding},
      {"Rotate 90", "CreateGroup", equal, kTurnRounding},
      {"Rotate -45", "CreateGroup", equal, kTurnRounding},
      {"Skew 0 30", "CreateGroup", equal, kTurnRounding},
      {"Rotate 30", "CreateGroup", unequal, kTurnRounding + 1},
      {"", "CreateCompound", equal, 0},
      {"Rotate 30", "CreateCompound", equal, kTurnRounding},
      {"Rotate -45", "CreateCompound", equal, kTurnRounding},
      {"Skew 0 30", "CreateCompound", unequal, kTurnRounding},
  };
  // A corner, the opposite one, and an outward drag in pixels.
  enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };
  const struct {
    Corner grab, opposite;
    int32_t dx, dy;
  } handles[] = {{kTopLeft, kBottomRight, -30, -20},
                 {kTopRight, kBottomLeft, 30, -20},
                 {kBottomRight, kTopLeft, 30, 20},
                 {kBottomLeft, kTopRight, -30, 20}};
  const auto corner = [](const CBBox &b, Corner which) {
    return std::pair{which == kTopLeft || which == kBottomLeft ? b.left : b.right,
                     which == kTopLeft || which == kTopRight ? b.top : b.bottom};
  };
  for (const auto &c : containers) {
    for (const auto &h : handles) {
      SCOPED_TRACE(std::string(c.command) + " of " + c.places.back() + " after \"" + c.turn + "\", corner " +
                   std::to_string(h.grab));
      Object *g = makeContainer(c.command, c.places);
      ASSERT_NE(g, nullptr);
      if (*c.turn) {
        ASSERT_EQ(run(c.turn), 1);
      }
      const CBBox before = boundsOf(g);
      const int32_t angles[2] = {g->angle1, g->angle2};
      const COORD centre[2] = {g->centerx, g->centery};
      Object *member = static_cast<Object *>(TV_FirstNode(groupOf(g).container.objects));
      ASSERT_NE(member, nullptr);
      const CBBox memberBox = member->displaybox;
      const auto [ox, oy] = corner(before, h.opposite);
      const auto kept = onPage(g, ox, oy);
      const auto [gx, gy] = corner(before, h.grab);
      const auto grabbedAt = onPage(g, gx, gy);
      const auto lines = dragHandle(g, gx, gy, h.dx, h.dy);
      ASSERT_EQ(lines.size(), 1u) << joined(lines);
      EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " ADJUST") << lines[0];
      const CBBox after = boundsOf(g);
      const auto [nx, ny] = corner(after, h.opposite);
      const auto now = onPage(g, nx, ny);
      EXPECT_NEAR(now.first, kept.first, c.reach) << lines[0];
      EXPECT_NEAR(now.second, kept.second, c.reach) << lines[0];
      // The dragged corner did move.
      const auto [mx, my] = corner(after, h.grab);
      const auto moved = onPage(g, mx, my);
      EXPECT_GT(std::hypot(double(moved.first - grabbedAt.first), double(moved.second - grabbedAt.second)),
                double(across(20)))
          << lines[0];
      EXPECT_EQ(g->angle1, angles[0]);
      EXPECT_EQ(g->angle2, angles[1]);
      ASSERT_EQ(run("Undo"), 1);
      EXPECT_EQ(boundsOf(g).left, before.left);
      EXPECT_EQ(boundsOf(g).top, before.top);
      EXPECT_EQ(boundsOf(g).right, before.right);
      EXPECT_EQ(boundsOf(g).bottom, before.bottom);
      EXPECT_EQ(g->centerx, centre[0]);
      EXPECT_EQ(g->centery, centre[1]);
      EXPECT_EQ(member->displaybox.left, memberBox.left);
      EXPECT_EQ(member->displaybox.top, memberBox.top);
      EXPECT_EQ(member->displaybox.right, memberBox.right);
      EXPECT_EQ(member->displaybox.bottom, memberBox.bottom);
      ASSERT_EQ(run("DeleteObject"), 1);
    }
  }
}

// The resize pointer turns with the group (the bottom-right handle's 135
// degrees plus the group's turn, to the nearest of four pointers) and
// shows once the countdown runs out; until then a tick asking for a
// pointer gets the arrow.
TEST_F(GroupTool, TheResizePointerTurnsWithTheGroupAndWaitsForTheCountdown) {
  constexpr uint16_t kArrow = 1;
  ASSERT_GE(gd->dragdelay, 2) << "the countdown needs a tick to run before it runs out";
  const struct {
    const char *turn;
    uint16_t pointer;
  } cases[] = {{"", 12}, {"Rotate 90", 13}, {"Rotate 45", 11}, {"Rotate -45", 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.turn);
    Object *g = makeContainer();
    ASSERT_NE(g, nullptr);
    if (*c.turn) {
      ASSERT_EQ(run(c.turn), 1);
    }
    const auto [x, y] = handlePixel(g, boundsOf(g).right, boundsOf(g).bottom);
    press(x, y);
    ASSERT_EQ(window->dragcallback, Rresize_group);
    const auto pointer = [&] { return static_cast<uint16_t>(TV_GetWindowAttr(window->window, WINATTR_Pointer)); };
    for (uint16_t left = gd->dragdelay; left > 1; --left) {
      window->flags |= DWFLAG_POINTER;
      send(WINMSG_TICK, x, y);
      EXPECT_EQ(pointer(), kArrow) << left << " ticks left";
    }
    window->flags &= ~DWFLAG_POINTER;
    send(WINMSG_TICK, x, y);
    EXPECT_EQ(pointer(), c.pointer) << "the countdown ran out";
    window->flags |= DWFLAG_POINTER;
    send(WINMSG_TICK, x, y);
    EXPECT_EQ(pointer(), c.pointer);
    send(WINMSG_DRAGABORT, x, y);
    release(x, y);
    ASSERT_EQ(run("DeleteObject"), 1);
  }
}

TEST_F(GroupTool, APressAndReleaseWithinTwoPixelsIssuesNothing) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  const CBBox b = boundsOf(g);
  for (const auto &[dx, dy] : {std::pair{0, 0}, std::pair{2, -2}, std::pair{-2, 1}}) {
    EXPECT_TRUE(dragHandle(g, b.right, b.bottom, dx, dy).empty()) << dx << ", " << dy;
    EXPECT_EQ(boundsOf(g).right, b.right);
  }
}

TEST_F(GroupTool, ShiftKeepsTheRatioOfACornerAndNeverOfAMiddleHandle) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  const CBBox b = boundsOf(g);
  const double ratio = double(b.right - b.left) / double(b.bottom - b.top);
  // The bottom-right corner with shift: the ratio of the grabbed rectangle.
  auto lines = dragHandle(g, b.right, b.bottom, 40, 10, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  CBBox place = positionOf(g, lines[0]);
  EXPECT_NEAR(double(place.right - place.left) / double(place.bottom - place.top), ratio, 0.01) << lines[0];
  ASSERT_EQ(run("Undo"), 1);
  // Without shift the corner goes where the pointer goes.
  lines = dragHandle(g, b.right, b.bottom, 40, 10);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  place = positionOf(g, lines[0]);
  EXPECT_GT(std::abs(double(place.right - place.left) / double(place.bottom - place.top) - ratio), 0.1) << lines[0];
  ASSERT_EQ(run("Undo"), 1);
  // The right middle handle with shift moves the right edge alone.
  lines = dragHandle(g, b.right, (b.top + b.bottom) / 2, 40, 10, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  place = positionOf(g, lines[0]);
  EXPECT_NEAR(place.top, b.top, 2000) << lines[0];
  EXPECT_NEAR(place.bottom, b.bottom, 2000) << lines[0];
  EXPECT_GT(place.right, b.right + across(30));
}

// The drag shows its band, and a moved band leaves nothing of where it
// was; an abort gives back the pixels it began on and issues nothing.
TEST_F(GroupTool, TheBandComesAndGoesWithoutATrace) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(run("Rotate 30"), 1);
  const CBBox b = boundsOf(g);
  const auto [px, py] = handlePixel(g, b.right, b.bottom);
  const std::vector<uint32_t> before = redrawn();
  const auto begin = [&] {
    press(px, py);
    ASSERT_EQ(window->dragcallback, Rresize_group);
  };
  begin();
  moveTo(px + 60, py + 30);
  moveTo(px + 30, py + 50);
  const std::vector<uint32_t> through = shown();
  EXPECT_GT(differing(through, before), 20u) << "the band shows";
  send(WINMSG_DRAGABORT, px + 30, py + 50);
  release(px + 30, py + 50);
  EXPECT_EQ(differing(shown(), before), 0u) << "an abort leaves the pixels as they were";
  startRecording();
  begin();
  moveTo(px + 30, py + 50);
  EXPECT_EQ(differing(shown(), through), 0u) << "the same band, drawn once";
  send(WINMSG_BUTTONDOWN, px + 30, py + 50);
  release(px + 30, py + 50);
  EXPECT_EQ(window->dragcallback, nullptr) << "a second button ends the drag";
  EXPECT_TRUE(recordedLines().empty());
  EXPECT_EQ(differing(shown(), before), 0u);
}

TEST_F(GroupTool, AGroupDeletedByAScriptDuringTheDragEndsItWithoutACommand) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  const CBBox b = boundsOf(g);
  const auto [px, py] = handlePixel(g, b.right, b.bottom);
  press(px, py);
  ASSERT_EQ(window->dragcallback, Rresize_group);
  moveTo(px + 20, py + 20);
  ASSERT_EQ(run("DeleteObject"), 1);
  ASSERT_EQ(onPage1(), 0u);
  startRecording();
  moveTo(px + 40, py + 30);
  release(px + 40, py + 30);
  EXPECT_EQ(window->dragcallback, nullptr);
  EXPECT_TRUE(recordedLines().empty());
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(boundsOf(g).right, b.right) << "the group comes back as it was";
}

// While the band moves, the edit palette's drag page shows its edges and
// size.
TEST_F(GroupTool, TheDragShowsTheBandInTheEditPalette) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(palette(), nullptr);
  gd->dragdelay = 2;
  const CBBox b = boundsOf(g);
  const auto [px, py] = handlePixel(g, b.right, b.bottom);
  press(px, py);
  ASSERT_EQ(window->dragcallback, Rresize_group);
  moveTo(px + 36, py + 18);
  EXPECT_EQ(editpalettePage(), 3017);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 46));
  const COORD right = layoutOf(px + 36, py + 18).first;
  char text[TV_CTOA_SIZE + 16];
  VLM_DWObjectHCtoA(g, b.left, text);
  EXPECT_EQ(field(10), text) << "the left edge stays";
  VLM_DWObjectHCtoA(g, right, text);
  EXPECT_EQ(field(14), text) << "the right edge follows the pointer";
  VLM_HCtoA(right - b.left, text);
  EXPECT_EQ(field(18), text) << "the width";
  send(WINMSG_DRAGABORT, px + 36, py + 18);
  release(px + 36, py + 18);
}

// ------------------------------------------------------------ the palette

TEST_F(GroupTool, ThePaletteShowsTheGroupAndItsSteppersIssueCommands) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(palette(), nullptr);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_EDITPALETTE, OBJTAG_Mode, uintptr_t{1}, TAG_END), 0u) << "no palette";
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), TAG_END), 0u) << "no mode";
  ASSERT_EQ(showPalette(g), 1u);
  EXPECT_EQ(editpalettePage(), 3031);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 135));
  const CBBox b = boundsOf(g);
  char text[TV_CTOA_SIZE + 16];
  VLM_DWObjectHCtoA(g, b.left, text);
  EXPECT_EQ(field(10), text);
  VLM_HCtoA(b.right - b.left, text);
  EXPECT_EQ(field(14), text);
  EXPECT_EQ(field(18), "100%");
  EXPECT_EQ(field(20), "100%");

  gd->nudgestep = kInch / 10;
  gd->nudgealternate = kInch;
  const COORD x = VLM_AtoDWObjectHC(g, field(10).c_str(), nullptr, nullptr);
  const COORD width = VLM_AtoHC(field(14).c_str(), nullptr, nullptr);
  const struct {
    uintptr_t data;
    uint16_t qualifiers;
    COORD n;
  } steps[] = {{18, 0, kInch / 10}, {19, 0, -kInch / 10}, {18, QUAL_SHIFT, kInch}, {19, QUAL_SHIFT, -kInch}};
  for (const auto &s : steps) {
    ASSERT_EQ(showPalette(g), 1u);
    setField(18, "50%");
    startRecording();
    control(g, 15, s.data, s.qualifiers);
    const auto lines = recordedLines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    const CBBox place = positionOf(g, lines[0]);
    EXPECT_NEAR(place.right, x + (int64_t{width} + s.n) * 500 / 1000, kLineRounding) << lines[0];
    ASSERT_EQ(run("Undo"), 1);
  }
  // The left stepper moves by the nudge distance.
  startRecording();
  control(g, 11, 19);
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "MOVE OFFSET " + h(-kInch / 10) + " " + v(0) + " NOSNAP");
  // Other data of a position stepper and other controls issue nothing.
  startRecording();
  control(g, 11, 7);
  control(g, 99, 18);
  EXPECT_TRUE(recordedLines().empty());
}

TEST_F(GroupTool, ApplyRefusesAScaleBeyondSixteenBitsAndHoldsSumsToTheRange) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(showPalette(g), 1u);
  setField(18, "7000%");
  startRecording();
  apply_group(editpaletteWindow(), g);
  EXPECT_TRUE(recordedLines().empty()) << "70,000 tenths is not read as a small scale";
  EXPECT_EQ(field(18), "7000%") << "the field keeps what was typed";

  setField(18, "6553.5%");
  setField(14, "100000i");
  startRecording();
  apply_group(editpaletteWindow(), g);
  const auto lines = recordedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("EDITGROUP POSITION ", 0), 0u) << lines.back();
  EXPECT_EQ(positionOf(g, lines.back()).right, VLM_AtoObjectHC(g, h(INT32_MAX).c_str(), nullptr, nullptr))
      << "the right edge saturates: " << lines.back();
}

TEST_F(GroupTool, ReturnAppliesAndTheIconButtonToo) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(showPalette(g), 1u);
    setField(14, h(3 * kInch));
    startRecording();
    if (pass == 0) {
      control(g, 5, 0);
    } else {
      WinMsg key{};
      key.type = WINMSG_SYSKEY;
      key.data = 0x80000040u;
      editpalgroup_event(&key, g);
    }
    const auto lines = recordedLines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NEAR(boundsOf(g).right - boundsOf(g).left, 3 * kInch, kLineRounding) << lines[0];
    ASSERT_EQ(run("Undo"), 1);
  }
}

// ------------------------------------------------------------ keys, menus

TEST_F(GroupTool, DeleteAndBackspaceWithoutQualifiersDeleteTheSelection) {
  const struct {
    uint16_t type;
    uintptr_t key;
    uint16_t qualifiers;
    uintptr_t answer;
  } cases[] = {
      {WINMSG_SYSKEY, 0x8000007Fu, 0, 1},
      {WINMSG_SYSKEY, 0x8000003Eu, 0, 1},
      {WINMSG_SYSKEY, 0x8000007Fu, QUAL_OPTION, 0},
      {WINMSG_SYSKEY, 0x8000003Eu, QUAL_SHIFT, 0},
      {WINMSG_SYSKEY, 0x8000007Fu, QUAL_CONTROL, 0},
      {WINMSG_KEY, 0x7F, 0, 0},
      {WINMSG_SYSKEY, 0x80000036u, 0, 0},
  };
  for (const char *command : {"CreateGroup", "CreateCompound"}) {
    Object *g = makeContainer(command);
    ASSERT_NE(g, nullptr);
    const size_t before = onPage1();
    for (const auto &c : cases) {
      selectOnly({g});
      WinMsg message{};
      message.type = c.type;
      message.data = c.key;
      message.qualifiers = c.qualifiers;
      startRecording();
      EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END), c.answer)
          << command << " " << c.key << " " << c.qualifiers;
      const auto lines = recordedLines();
      if (!c.answer) {
        EXPECT_TRUE(lines.empty()) << joined(lines);
        continue;
      }
      ASSERT_EQ(lines.size(), 1u) << joined(lines);
      EXPECT_EQ(lines[0], "DELETEOBJECT");
      EXPECT_EQ(onPage1(), before - 1) << "deleted";
      ASSERT_EQ(run("Undo"), 1);
    }
  }
}

TEST_F(GroupTool, TheMenuItemsIssueTheirCommands) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  selectOnly(made);
  startRecording();
  Rgroup();
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "GROUP BEST");
  ASSERT_EQ(selected().size(), 1u);
  EXPECT_EQ(selected()[0]->kind, KIND_GROUP);
  startRecording();
  Rungroup();
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "UNGROUP ALERT");
  EXPECT_EQ(selected().size(), 2u);
  startRecording();
  Rcreate_compound();
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "CREATECOMPOUND BEST");
  ASSERT_EQ(selected().size(), 1u);
  EXPECT_EQ(selected()[0]->kind, KIND_COMPOUND);
  startRecording();
  Rdissolve_compound();
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "DISSOLVECOMPOUND");
  EXPECT_EQ(selected().size(), 2u);
  // Nothing selected: nothing issued.
  selectOnly({});
  startRecording();
  Rgroup();
  Rungroup();
  Rcreate_compound();
  Rdissolve_compound();
  EXPECT_TRUE(recordedLines().empty());
}

struct InformationAlert {
  int32_t type = 0;
  std::string message, buttons;
};

int32_t keepInformationAlert(int32_t type, const char *message, const char *buttons, void *data) {
  *static_cast<InformationAlert *>(data) = {type, message ? message : "", buttons ? buttons : ""};
  return 1;
}

TEST_F(GroupTool, InformationIsANoteOverTheWindow) {
  Object *g = makeContainer();
  ASSERT_NE(g, nullptr);
  InformationAlert alert;
  TV_TestSetAlertAnswer(keepInformationAlert, &alert);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_INFO, TAG_END), 1u);
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(alert.type, ALERT_NOTE);
  EXPECT_EQ(alert.message, talvenor::vlm::programText(STR_OBJECTINFO));
  EXPECT_EQ(alert.buttons, talvenor::vlm::programText(STR_OK));
}

// ------------------------------------------------------------ compounds

TEST_F(GroupTool, ACompoundAnswersWithItsOwnCommandAndIcon) {
  Object *c = makeContainer("CreateCompound");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->kind, KIND_COMPOUND);
  ASSERT_EQ(run("Rotate 30"), 1);
  const CBBox before = boundsOf(c);
  const auto grabbed = handlePixel(c, before.left, before.top);
  const CBBox expected = bandAfter(c, {grabbed.first - 30, grabbed.second - 20});
  const auto lines = dragHandle(c, before.left, before.top, -30, -20);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITCOMPOUND POSITION ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " ADJUST") << lines[0];
  expectNear(positionOf(c, lines[0]), expected, lines[0]);
  ASSERT_EQ(showPalette(c), 1u);
  EXPECT_EQ(editpalettePage(), 3031);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 273));
  EXPECT_NE(TV_GetIcon(vlmApp, 273), nullptr);
}

}  // namespace
