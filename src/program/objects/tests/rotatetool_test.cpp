// The reshape, crop and rotate tools driven as a person drives them: the
// clicks the reshape and crop tools hand to the selected objects (the
// logging kind answers for the kinds that take them), the rotate tool's
// centre and rotate drags, and the keys the three tools pass on. The
// oracle is the command lines recorded and the events the objects saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace rotatetool_test {
namespace {

namespace driver = talvenor::host::test;
using talvenor::vlm::windows::editpaletteWindow;

class PartTools : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    if (IsSkipped()) return;
    startWithLog();
    openWindow();
    // The log answers 1 to every event; the text-edit event answers a
    // record, which these objects have none of.
    log.answers[OBJEVENT_TEXTEDIT] = 0;
  }
  // An object of the logging kind on page 1, hit wherever it lies.
  Object *loggedBox(COORD left, COORD top, COORD right, COORD bottom) {
    return logged(page1, {left, top, right, bottom});
  }
  size_t countOf(uint32_t event) const {
    const auto events = loggedEvents();
    return static_cast<size_t>(std::count(events.begin(), events.end(), event));
  }
  void useTool(int32_t mode) { window->toolmode = window->mousemode = mode; }
};

struct PartCase {
  const char *name;
  int32_t mode;
  uint32_t grab, move;
};

constexpr PartCase kPartCases[] = {
    {"reshape", TOOL_RESHAPE, OBJEVENT_RESHAPE, OBJEVENT_RESHAPEMOVE},
    {"crop", TOOL_CROP, OBJEVENT_CROP, OBJEVENT_CROPMOVE},
};

TEST_F(PartTools, AClickGoesToTheSelectedObjectThatTakesItElseMovesItsContent) {
  Object *a = loggedBox(kInch, kInch, 2 * kInch, 2 * kInch);
  ASSERT_NE(a, nullptr);
  const auto [x, y] = pixelOf(3 * kInch / 2, 3 * kInch / 2);
  for (const PartCase &c : kPartCases) {
    useTool(c.mode);
    selectOnly({a});
    // The object takes the click on one of its points.
    log.answers[c.grab] = 1;
    log.count = 0;
    startRecording();
    press(x, y);
    release(x, y);
    EXPECT_EQ(countOf(c.grab), 1u) << c.name;
    EXPECT_EQ(countOf(c.move), 0u) << c.name;
    EXPECT_TRUE(recordedLines().empty()) << c.name;
    const ObjectLogEntry *grab = nullptr;
    for (int32_t i = 0; i < log.count; ++i)
      if (log.entries[i].event == c.grab) grab = &log.entries[i];
    ASSERT_NE(grab, nullptr);
    EXPECT_TRUE(loggedTag(*grab, OBJTAG_TM2D)) << c.name;
    EXPECT_TRUE(loggedTag(*grab, OBJTAG_Box)) << c.name;
    EXPECT_TRUE(loggedTag(*grab, OBJTAG_Point)) << c.name;
    EXPECT_TRUE(loggedTag(*grab, OBJTAG_Data)) << c.name << ": the message";
    // Away from its points: the content moves.
    log.answers[c.grab] = 0;
    log.count = 0;
    startRecording();
    press(x, y);
    release(x, y);
    EXPECT_EQ(countOf(c.grab), 1u) << c.name;
    EXPECT_EQ(countOf(c.move), 1u) << c.name;
    EXPECT_TRUE(recordedLines().empty()) << c.name;
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
  }
  useTool(TOOL_OBJECT);
}

TEST_F(PartTools, AnUnselectedObjectIsSelectedAndShiftOnlyToggles) {
  Object *a = loggedBox(kInch, kInch, 2 * kInch, 2 * kInch);
  ASSERT_NE(a, nullptr);
  const auto [x, y] = pixelOf(3 * kInch / 2, 3 * kInch / 2);
  for (const PartCase &c : kPartCases) {
    useTool(c.mode);
    for (const uint16_t qualifiers : {uint16_t{0}, uint16_t{QUAL_SHIFT}}) {
      selectOnly({});
      log.answers[c.grab] = 1;
      log.count = 0;
      startRecording();
      press(x, y, qualifiers);
      release(x, y, qualifiers);
      const auto lines = recordedLines();
      ASSERT_EQ(lines.size(), 1u) << c.name << ": " << joined(lines);
      EXPECT_NE(lines[0].find(qualifiers ? "FRONTMOST TOGGLE" : "FRONTMOST REPLACE"), std::string::npos) << lines[0];
      EXPECT_EQ(countOf(c.grab), 0u) << c.name;
      EXPECT_EQ(countOf(c.move), qualifiers ? 0u : 1u) << c.name << " " << qualifiers;
    }
    // Shift on a selected object: toggled, nothing handed to it.
    selectOnly({a});
    log.count = 0;
    startRecording();
    press(x, y, QUAL_SHIFT);
    release(x, y, QUAL_SHIFT);
    const auto lines = recordedLines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("FRONTMOST TOGGLE"), std::string::npos) << lines[0];
    EXPECT_EQ(countOf(c.grab) + countOf(c.move), 0u) << c.name;
  }
  useTool(TOOL_OBJECT);
}

TEST_F(PartTools, ADoubleClickOnlyBeepsAndEmptySpaceDragsARectangle) {
  Object *a = loggedBox(kInch, kInch, 2 * kInch, 2 * kInch);
  ASSERT_NE(a, nullptr);
  log.answers[OBJEVENT_INRANGE] = 0;
  const auto [x, y] = pixelOf(3 * kInch / 2, 3 * kInch / 2);
  for (const PartCase &c : kPartCases) {
    useTool(c.mode);
    selectOnly({a});
    log.count = 0;
    const uint32_t beeps = driver::BeepCount();
    startRecording();
    send(WINMSG_BUTTONDOWN, x, y, 0, 1);
    EXPECT_EQ(driver::BeepCount(), beeps + 1) << c.name;
    EXPECT_EQ(countOf(c.grab) + countOf(c.move), 0u) << c.name;
    EXPECT_TRUE(recordedLines().empty()) << c.name;
    log.answers[c.grab] = 0;
    press(x, y);
    EXPECT_EQ(window->dragcallback, Rdrag_objectselect) << c.name << ": nothing under the pointer";
    send(WINMSG_DRAGABORT, x, y);
    release(x, y);
  }
  useTool(TOOL_OBJECT);
}

// Keys no row takes go to the one selected object, and on to the menus
// when it does not take them; with two selected no object is asked.
TEST_F(PartTools, KeysGoToTheOneSelectedObject) {
  Object *a = loggedBox(kInch, kInch, 2 * kInch, 2 * kInch);
  Object *b = loggedBox(3 * kInch, kInch, 4 * kInch, 2 * kInch);
  ASSERT_TRUE(a && b);
  const struct {
    int32_t mode;
    int32_t (*key)(WinMsg *, void *);
    uint16_t type;
    uintptr_t code;
  } cases[] = {
      {TOOL_RESHAPE, Rkey_reshape, WINMSG_KEY, 'x'},
      {TOOL_CROP, Rkey_crop, WINMSG_KEY, 'x'},
      {TOOL_ROTATE, Rkey_rotate, WINMSG_KEY, 'x'},
      {TOOL_RESHAPE, Rsyskey_reshape, WINMSG_SYSKEY, 0x80000034u},
      {TOOL_CROP, Rsyskey_crop, WINMSG_SYSKEY, 0x80000034u},
      {TOOL_ROTATE, Rsyskey_rotate, WINMSG_SYSKEY, 0x80000034u},
  };
  for (const auto &c : cases) {
    useTool(c.mode);
    WinMsg message{};
    message.window = window->window;
    message.type = c.type;
    message.data = c.code;
    selectOnly({a});
    log.count = 0;
    EXPECT_EQ(c.key(&message, nullptr), 1);
    ASSERT_EQ(countOf(OBJEVENT_WINMSG), 1u) << c.mode << " " << c.code;
    for (int32_t i = 0; i < log.count; ++i)
      if (log.entries[i].event == OBJEVENT_WINMSG) {
        EXPECT_EQ(loggedTag(log.entries[i], OBJTAG_Data), reinterpret_cast<uintptr_t>(&message));
        EXPECT_EQ(loggedTag(log.entries[i], OBJTAG_Window), reinterpret_cast<uintptr_t>(window));
      }
    selectOnly({a, b});
    log.count = 0;
    EXPECT_EQ(c.key(&message, nullptr), 1);
    EXPECT_EQ(countOf(OBJEVENT_WINMSG), 0u) << "two selected: no object is asked";
  }
  // A row of the table runs its handler and asks no object: the space bar
  // deselects, tab selects the object above.
  useTool(TOOL_ROTATE);
  selectOnly({a});
  WinMsg space{};
  space.type = WINMSG_KEY;
  space.data = ' ';
  log.count = 0;
  Rkey_rotate(&space, nullptr);
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(countOf(OBJEVENT_WINMSG), 0u);
  selectOnly({a});
  WinMsg tab{};
  tab.type = WINMSG_SYSKEY;
  tab.data = 0x8000003Fu;
  Rsyskey_rotate(&tab, nullptr);
  EXPECT_EQ(selected(), std::vector<Object *>{b});
  useTool(TOOL_OBJECT);
}

// ------------------------------------------------------------ rotating

class RotateTool : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    if (IsSkipped()) return;
    degrees = TV_GetString(vlmApp, 101, 259) ? TV_GetString(vlmApp, 101, 259) : "";
    window->toolmode = window->mousemode = TOOL_ROTATE;
    box = drawBox("1 1 3 3");
    ASSERT_NE(box, nullptr);
    selectOnly({box});
    centre = pixelOf(2 * kInch, 2 * kInch);
    start = pixelOf(3 * kInch, 2 * kInch);
  }
  // The pixel, at about the radius of the start, whose direction from the
  // centre is the start's turned by `angle` exactly; none when no pixel
  // nearby is.
  std::optional<std::pair<int32_t, int32_t>> turnedBy(int32_t angle) {
    const auto c = layoutOf(centre.first, centre.second);
    const auto s = layoutOf(start.first, start.second);
    const int32_t from = TV_CalcAngleCOORD(c.first, c.second, s.first, s.second);
    for (int32_t radius = 72; radius < 160; ++radius)
      for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx : {radius, -radius}) {
          const auto p = layoutOf(centre.first + dx, centre.second + dy);
          if (TV_CalcAngleCOORD(c.first, c.second, p.first, p.second) - from == angle)
            return std::pair{centre.first + dx, centre.second + dy};
        }
    return std::nullopt;
  }
  std::string about() {
    const auto c = layoutOf(centre.first, centre.second);
    (void)c;
    COORD point[2] = {};
    VLM_OBListRotatePoint(document->selection, point);
    return "ABOUT " + h(point[0]) + " " + v(point[1]);
  }
  // A rotate drag to the pixel: pressed without qualifiers, `moving` held
  // from the first move on and `atEnd` at the release.
  std::vector<std::string> rotateTo(std::pair<int32_t, int32_t> to, uint16_t moving, uint16_t atEnd) {
    startRecording();
    press(start.first, start.second);
    EXPECT_EQ(window->dragcallback, Rrotate_objectoutline);
    moveTo((start.first + to.first) / 2, (start.second + to.second) / 2, moving);
    moveTo(to.first, to.second, moving);
    release(to.first, to.second, atEnd);
    return recordedLines();
  }

  std::string degrees;
  Object *box = nullptr;
  std::pair<int32_t, int32_t> centre, start;
};

TEST_F(RotateTool, APressOnTheCentreMovesItAndAReleaseThereIssuesNothing) {
  for (const auto &[dx, dy] : {std::pair{0, 0}, std::pair{4, -4}, std::pair{-3, 2}}) {
    startRecording();
    press(centre.first + dx, centre.second + dy);
    EXPECT_EQ(window->dragcallback, Rdrag_rotatepoint) << dx << ", " << dy;
    release(centre.first + dx, centre.second + dy);
    EXPECT_TRUE(recordedLines().empty());
    EXPECT_EQ(window->dragcallback, nullptr);
  }
  startRecording();
  press(centre.first + 5, centre.second + 5);
  EXPECT_NE(window->dragcallback, Rdrag_rotatepoint) << "five pixels off the centre";
  send(WINMSG_DRAGABORT, centre.first, centre.second);
  release(centre.first + 5, centre.second + 5);

  startRecording();
  press(centre.first, centre.second);
  moveTo(centre.first + 20, centre.second + 10);
  moveTo(centre.first + 30, centre.second + 14);
  release(centre.first + 30, centre.second + 14);
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto to = layoutOf(centre.first + 30, centre.second + 14);
  EXPECT_EQ(lines[0], "EDITOBJECT ABOUT " + h(to.first) + " " + v(to.second));
  COORD point[2] = {};
  ASSERT_NE(VLM_OBListRotatePoint(document->selection, point), 0);
  EXPECT_EQ(point[0], to.first);
  // With shift the centre moves along an axis.
  ASSERT_EQ(run("Undo"), 1);
  startRecording();
  press(centre.first, centre.second);
  moveTo(centre.first + 30, centre.second + 4, QUAL_SHIFT);
  release(centre.first + 30, centre.second + 4, QUAL_SHIFT);
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto c = layoutOf(centre.first, centre.second);
  EXPECT_EQ(lines[0], "EDITOBJECT ABOUT " + h(layoutOf(centre.first + 30, 0).first) + " " + v(c.second));
}

TEST_F(RotateTool, ADragTurnsSkewsOrCopiesByItsQualifiers) {
  const auto to = turnedBy(30000);
  ASSERT_TRUE(to) << "no pixel lies at 30 degrees";
  const std::string about = this->about();
  const struct {
    const char *name;
    uint16_t moving, atEnd;
    std::string expected;
  } cases[] = {
      {"rotate", 0, 0, "ROTATE 30" + degrees + " " + about},
      {"shift keeps the first angle", QUAL_SHIFT, QUAL_SHIFT, "SKEW 0" + degrees + " 30" + degrees + " " + about},
      {"control keeps the second", QUAL_CONTROL, QUAL_CONTROL, "SKEW 30" + degrees + " 0" + degrees + " " + about},
      {"alt copies", 0, QUAL_OPTION, "TRANSFORM 1 ROTATE 30" + degrees + " " + about},
  };
  for (const auto &c : cases) {
    selectOnly({box});
    const auto lines = rotateTo(*to, c.moving, c.atEnd);
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << joined(lines);
    EXPECT_EQ(lines[0], c.expected) << c.name;
    ASSERT_EQ(run("Undo"), 1);
  }
  selectOnly({box});
  rotateTo(*to, 0, 0);
  EXPECT_EQ(box->angle1, 30000);
  EXPECT_EQ(box->angle2, 30000);
}

TEST_F(RotateTool, NoCommandBelowTheThresholdOrWithoutAnAngle) {
  startRecording();
  press(start.first, start.second);
  moveTo(start.first + 2, start.second - 2);
  release(start.first + 2, start.second - 2);
  EXPECT_TRUE(recordedLines().empty()) << "within the threshold";
  // Straight out from the centre: both angles stay 0.
  startRecording();
  press(start.first, start.second);
  moveTo(start.first + 30, start.second);
  release(start.first + 30, start.second);
  EXPECT_TRUE(recordedLines().empty()) << "no angle";
  EXPECT_EQ(window->dragcallback, nullptr);
}

TEST_F(RotateTool, ThePaletteShowsTheDragAngleOverTheStartRotation) {
  ASSERT_EQ(run("Rotate 10"), 1);
  if (!editpaletteWindow()) open_editpalette(0, 0, 0);
  ASSERT_NE(editpaletteWindow(), nullptr);
  const auto to = turnedBy(30000);
  ASSERT_TRUE(to);
  // The box turned by 10 degrees: its right edge's middle has moved.
  const auto c = layoutOf(centre.first, centre.second);
  TM2D *map = VLM_CreateObjectTM2D(box);
  ASSERT_NE(map, nullptr);
  COORD sx = 0, sy = 0;
  TV_ApplyTM2D(map, &sx, &sy, 3 * kInch, 2 * kInch);
  TV_FreeTM2D(map);
  (void)c;
  start = pixelOf(sx, sy);
  const auto target = turnedBy(30000);
  ASSERT_TRUE(target);
  press(start.first, start.second);
  ASSERT_EQ(window->dragcallback, Rrotate_objectoutline);
  moveTo(target->first, target->second);
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(editpaletteWindow(), 40, CTRLATTR_String));
  char expected[TV_CTOA_SIZE + 16];
  VLM_AngleToA(40000, expected);  // answers the end of the text it wrote
  EXPECT_STREQ(text ? text : "", expected);
  send(WINMSG_DRAGABORT, target->first, target->second);
  release(target->first, target->second);
  (void)to;
}

TEST_F(RotateTool, AClickElsewhereSelectsAndAltDragsARectangle) {
  Object *other = drawBox("4 1 5 2");
  ASSERT_NE(other, nullptr);
  selectOnly({box});
  const auto [x, y] = middleOf(other);
  startRecording();
  press(x, y, QUAL_OPTION);
  EXPECT_EQ(window->dragcallback, Rdrag_objectselect) << "alt: a rectangle";
  send(WINMSG_DRAGABORT, x, y);
  release(x, y, QUAL_OPTION);
  press(x, y, QUAL_SHIFT);
  release(x, y, QUAL_SHIFT);
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_NE(lines[0].find("FRONTMOST TOGGLE"), std::string::npos);
  EXPECT_EQ(selected().size(), 2u);
  EXPECT_EQ(window->dragcallback, nullptr) << "shift only selects";
  startRecording();
  press(x, y);
  EXPECT_EQ(window->dragcallback, Rrotate_objectoutline) << "a selected object starts a rotation";
  release(x, y);
  press(x, y - 40);
  EXPECT_EQ(window->dragcallback, Rdrag_objectselect) << "empty space";
  send(WINMSG_DRAGABORT, x, y - 40);
  release(x, y - 40);
}

// The pointer a tick leaves in the window when the window asks for one.
uint16_t pointerAfterTick(DWindow *window, const std::function<void()> &tick) {
  window->flags |= DWFLAG_POINTER;
  tick();
  return static_cast<uint16_t>(TV_GetWindowAttr(window->window, WINATTR_Pointer));
}

// Pointers: 21 the rotate tool, 6 turning (and moving the centre).
TEST_F(RotateTool, TicksShowTheToolsPointerUntilTheCountdownRunsOutThenTheTurningOne) {
  constexpr uint16_t kRotate = 21, kTurning = 6;
  ASSERT_GE(gd->dragdelay, 2) << "the countdown needs a tick to run before it runs out";
  press(start.first, start.second);
  ASSERT_EQ(window->dragcallback, Rrotate_objectoutline);
  const auto tick = [&] { send(WINMSG_TICK, start.first, start.second); };
  for (uint16_t left = gd->dragdelay; left > 1; --left)
    EXPECT_EQ(pointerAfterTick(window, tick), kRotate) << left << " ticks left";
  window->flags &= ~DWFLAG_POINTER;
  tick();
  EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Pointer), kTurning) << "the countdown ran out";
  EXPECT_EQ(pointerAfterTick(window, tick), kTurning);
  send(WINMSG_DRAGABORT, start.first, start.second);
  release(start.first, start.second);

  // The centre drag never counts down: its ticks show the turning pointer
  // from the press on.
  press(centre.first, centre.second);
  ASSERT_EQ(window->dragcallback, Rdrag_rotatepoint);
  EXPECT_EQ(pointerAfterTick(window, [&] { send(WINMSG_TICK, centre.first, centre.second); }), kTurning);
  send(WINMSG_DRAGABORT, centre.first, centre.second);
  release(centre.first, centre.second);
}

// While the centre moves, the palette's fields 10 and 12 show where it is
// on the window's page.
TEST_F(RotateTool, TheCentreDragShowsThePointInThePalette) {
  if (!editpaletteWindow()) open_editpalette(0, 0, 0);
  ASSERT_NE(editpaletteWindow(), nullptr);
  const auto field = [](uint16_t id) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(editpaletteWindow(), id, CTRLATTR_String));
    return std::string(text ? text : "");
  };
  press(centre.first, centre.second);
  ASSERT_EQ(window->dragcallback, Rdrag_rotatepoint);
  for (const auto &[dx, dy] : {std::pair{20, 10}, std::pair{40, -30}}) {
    moveTo(centre.first + dx, centre.second + dy);
    const auto at = layoutOf(centre.first + dx, centre.second + dy);
    char x[TV_CTOA_SIZE] = "", y[TV_CTOA_SIZE] = "";
    VLM_DWPageHCtoA(window->currentpage, at.first, x);
    VLM_DWPageVCtoA(window->currentpage, at.second, y);
    EXPECT_EQ(field(10), x) << dx << ", " << dy;
    EXPECT_EQ(field(12), y) << dx << ", " << dy;
    EXPECT_NE(field(10), field(12)) << "the two fields are the point's two coordinates";
  }
  send(WINMSG_DRAGABORT, centre.first + 40, centre.second - 30);
  release(centre.first + 40, centre.second - 30);
}

// The turned outlines show during the drag, and go without a trace.
TEST_F(RotateTool, TheOutlinesTurnAndLeaveNoTrace) {
  const auto to = turnedBy(30000);
  ASSERT_TRUE(to);
  const std::vector<uint32_t> before = redrawn();
  press(start.first, start.second);
  moveTo(to->first, to->second);
  const std::vector<uint32_t> through = shown();
  EXPECT_GT(differing(through, before), 20u) << "the turned outline shows";
  send(WINMSG_DRAGABORT, to->first, to->second);
  release(to->first, to->second);
  EXPECT_EQ(differing(shown(), before), 0u);
  rotateTo(*to, 0, 0);
  EXPECT_EQ(differing(shown(), redrawn()), 0u) << "the release shows what a redraw shows";
}

// A rotate move draws the turned outlines over the page the window keeps:
// an object under them is not drawn again until the release changes the
// page, and the view then shows what a whole redraw shows.
TEST_F(PartTools, ARotateMoveLeavesThePageAsKeptAndTheReleaseRedrawsIt) {
  Object *under = loggedBox(3 * kInch / 2, 3 * kInch / 2, 5 * kInch / 2, 5 * kInch / 2);
  ASSERT_NE(under, nullptr);
  log.answers[OBJEVENT_INRANGE] = 0;
  Object *box = drawBox("1 1 3 3");
  ASSERT_NE(box, nullptr);
  selectOnly({box});
  useTool(TOOL_ROTATE);
  const std::vector<uint32_t> before = redrawn();
  const auto [x, y] = pixelOf(3 * kInch, 2 * kInch);
  press(x, y);
  ASSERT_EQ(window->dragcallback, Rrotate_objectoutline);
  moveTo(x, y + 20);
  log.count = 0;
  for (int32_t step = 1; step <= 4; ++step) moveTo(x - 3 * step, y + 20 + 12 * step);
  EXPECT_EQ(countOf(OBJEVENT_REFRESH), 0u) << "the page is not drawn again while turning";
  EXPECT_GT(differing(shown(), before), 20u) << "the turned outline shows";
  release(x - 12, y + 68);
  EXPECT_NE(box->angle1, 0);
  EXPECT_GT(countOf(OBJEVENT_REFRESH), 0u) << "the turned box's page is drawn again";
  EXPECT_EQ(differing(shown(), redrawn()), 0u);
  useTool(TOOL_OBJECT);
}

}  // namespace
}  // namespace rotatetool_test
