// The shape kinds' tools, resize and reshape drags, keys and edit-palette
// pages (boxes, lines, ellipses and arcs, grids, polygons), driven as a
// person drives them on a document window without a display; the oracle
// is the command lines recorded meanwhile and what they did.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/drawing_job.h"
#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using talvenor::vlm::windows::editpaletteWindow;

// Tool numbers as the window keeps them in toolmode and mousemode. useTool and the toolbox click
// both take these values.
constexpr int32_t kLineTool = 14, kBoxTool = 15, kRoundBoxTool = 16, kEllipseTool = 20, kArcTool = 21,
                  kPolygonTool = 23, kStarTool = 24, kGridTool = 31;
constexpr uint32_t kDeleteKey = 0x8000007Fu, kBackspaceKey = 0x8000003Eu, kReturnKey = 0x80000040u;
// Lines write coordinates to a ten-thousandth of an inch.
constexpr COORD kWritten = kInch / 10000 + 1;

// Formats a scaled integer with the program's own converter, so the expected lines follow its
// rules for digits: 4000 at scale 100 with "%" is 40 percent. The buffer leaves 32 characters
// beyond the number for the suffix.
std::string decimal(int32_t value, uint16_t scale, const char *suffix) {
  char text[TV_CTOA_SIZE + 32];
  TV_DtoA(value, scale, suffix, text);
  return text;
}
std::string degrees(int32_t thousandths) { return decimal(thousandths, 1000, talvenor::vlm::programText(STR_DEGREES)); }

// Adds to the tool fixture what the shape tests share: choosing a tool without the toolbox,
// reading coordinates back out of a recorded line, handing a key to one object, and the adapter
// that lets the common drawing job run here.
class ShapeTools : public ObjectTool {
 protected:
  void SetUp() override {
    ObjectTool::SetUp();
    // A fatal failure or a skip in the base set-up returns from that function alone, so it has to
    // be tested here before the global data is touched.
    if (HasFatalFailure() || IsSkipped()) return;
    // Zero corner radii are the starting point, so that a box is sent without a CORNER keyword
    // unless a test sets them.
    gd->boxcornerx = gd->boxcornery = 0;
  }
  // Writes the modes directly and drops any drag state. A test of how the window ends a running
  // band must use the SetToolMode command instead, because this skips that work.
  void useTool(int32_t tool) {
    window->toolmode = window->mousemode = tool;
    window->dragstate = 0;
  }
  size_t onPage1() const { return TV_CountNodes(get_obhlisthandle(page1)); }
  // The numbers after a line's command word and its first keyword, read
  // as the object's horizontal and vertical coordinates in turn.
  std::vector<COORD> coordsAfter(Object *object, const std::string &line, size_t first, size_t count) {
    // For "EDITBOX POSITION x1 y1 x2 y2", first is 2 and the values come back in that order. A
    // line that is too short gives fewer values and not an error, so callers check the size before
    // indexing.
    const auto words = wordsOf(line);
    std::vector<COORD> values;
    for (size_t i = 0; i < count && first + i < words.size(); ++i)
      values.push_back(i % 2 == 0 ? VLM_AtoObjectHC(object, words[first + i].c_str(), nullptr, nullptr)
                                  : VLM_AtoObjectVC(object, words[first + i].c_str(), nullptr, nullptr));
    return values;
  }
  // Hands the key straight to the object's event, past the window. The result tells whether the
  // object took it: 1 for yes, 0 for no.
  uintptr_t key(Object *object, uint32_t code, uint16_t qualifiers) {
    WinMsg message{};
    message.type = WINMSG_SYSKEY;
    message.data = code;
    message.qualifiers = qualifiers;
    return VLM_ObjectEvent(object, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END);
  }

  // The drawing tools' job (tests/drawing_job.h) on this window: the tools
  // chosen from the toolbox where the palettes' windows are made, by the
  // window's mode otherwise.
  struct DrawingJob {
    // Most calls pass through to this shared job. The adapter supplies what differs here: the
    // choice of tool, key presses and the reading of pixels.
    ObjectTool::Job base;
    ShapeTools &t;
    int32_t run(const std::string &line) { return base.run(line); }
    static const MacroVar *entry(const std::string &array, const std::string &key) {
      return ObjectTool::Job::entry(array, key);
    }
    std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) { return base.pixelOf(x, y); }
    bool chooseTool(int32_t mode) {
      // A toolbox click is worked off by the message loop, so the loop has to run dry before the
      // mode is read. Where no button could be clicked, the mode is set directly.
      if (drawing_job::clickToolboxButton(mode))
        talvenor::host::test::RunUntilIdle();
      else
        t.useTool(mode);
      return t.window->toolmode == mode;
    }
    void press(std::pair<int32_t, int32_t> at) { base.press(at); }
    void moveTo(std::pair<int32_t, int32_t> at) { base.moveTo(at); }
    void release(std::pair<int32_t, int32_t> at) { base.release(at, 0); }
    void key(uint32_t code) {
      talvenor::host::test::PressKey(t.hostWindow, 0, code, 0);
      talvenor::host::test::ReleaseKey(t.hostWindow, 0, code, 0);
      talvenor::host::test::RunUntilIdle();
    }
    static void holdForDragDelay() { ObjectTool::Job::holdForDragDelay(); }
    bool chooseEdit(int32_t id) { return base.chooseEdit(id); }
    int32_t objectsOnPage() const { return base.objectsOnPage(); }
    // Ink: a channel more than 64 from the paper's white.
    bool inkNear(std::pair<int32_t, int32_t> at, const std::string &) {
      // Pending painting must reach the window before its pixels are read.
      talvenor::host::test::RunUntilIdle();
      // Looks at the nine pixels around the point, so a line that lands one pixel aside through
      // rounding is still found.
      for (int32_t y = at.second - 1; y <= at.second + 1; ++y)
        for (int32_t x = at.first - 1; x <= at.first + 1; ++x) {
          const uint32_t rgb = talvenor::host::test::ReadPixel(t.hostWindow, x, y);
          // Tests the three colour channels one by one. A channel of 191 differs from white by 64
          // and does not count; 190 differs by 65 and does.
          for (int shift : {0, 8, 16})
            if (0xFF - ((rgb >> shift) & 0xFF) > 64) return true;
        }
      return false;
    }
    // Part of the interface the shared job expects; there is nothing to do here.
    static void drawn() {}
  };
};

// ============================================================== tools

TEST_F(ShapeTools, ABoxIsSentWithItsSmallerCornerFirstAndItsRadiiAsTheDefaultsSay) {
  // The tail shows how the default radii choose the keywords: none when both are zero, CORNER when
  // they are equal and ECORNER when they differ. Shift adds CONSTRAIN.
  const struct {
    const char *name;
    COORD rx, ry;
    uint16_t qualifiers;
    std::string tail;
  } kCases[] = {
      {"no radii", 0, 0, 0, " NORMAL"},
      {"equal radii", kInch / 8, kInch / 8, 0, " NORMAL CORNER "},
      {"different radii", kInch / 8, kInch / 4, 0, " NORMAL ECORNER "},
      {"shift", 0, 0, QUAL_SHIFT, " NORMAL CONSTRAIN"},
  };
  useTool(kBoxTool);
  for (const auto &c : kCases) {
    gd->boxcornerx = c.rx;
    gd->boxcornery = c.ry;
    // Right to left and bottom to top.
    const auto lines = drawFrom({3 * kInch, 3 * kInch}, {kInch, 2 * kInch}, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << joined(lines);
    // The tool sees whole pixels, so the expected corners are sent through a pixel and back before
    // they are compared.
    const auto [lx, ly] = viaPixel(kInch, 2 * kInch);
    const auto [rx, ry] = viaPixel(3 * kInch, 3 * kInch);
    // Shift makes it square, extending upwards as the mouse went.
    const COORD top = c.qualifiers ? ry - (rx - lx) : ly;
    // The drag spans 2 inches by 1. With shift the height becomes the width, so the top moves from
    // 2 inches up to 1 while the bottom stays at 3.
    const std::string head = "DRAWBOX " + h(lx) + " " + v(std::min(top, ry)) + " " + h(rx) + " " + v(ry);
    // Finding the text at position 0 is a test of the beginning: the line must start with the
    // command and its four coordinates.
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << c.name << ": " << lines[0];
    EXPECT_NE(lines[0].find(c.tail), std::string::npos) << c.name << ": " << lines[0];
    // With no radii, neither CORNER nor ECORNER may appear; this search finds both words.
    if (!c.rx && !c.ry) {
      EXPECT_EQ(lines[0].find("CORNER"), std::string::npos) << c.name;
    }
    EXPECT_EQ(window->dragstate, 0) << c.name;
  }
  useTool(kRoundBoxTool);
  const auto lines = drawFrom({kInch, kInch}, {2 * kInch, 2 * kInch});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" ROUND"), std::string::npos) << lines[0];
}

// Compares whole lines, so the order and spelling of the keywords count as well as the numbers.
// The defaults are set first because the tools copy them into their commands.
TEST_F(ShapeTools, EachToolSendsItsCommandFromThePointsItWasDrawnWith) {
  // Angles are in thousandths of a degree, so this arc runs from 90 to 360.
  gd->arcstart = 90000;
  gd->arcend = 360000;
  gd->griddivcolumns = 4;
  gd->griddivrows = 3;
  gd->polygonsides = 5;
  gd->polygonoffsetangle = 0;
  gd->polygondeflection = 4000;
  // Three points that the cases combine: a is the start of each drag, b lies above and to its
  // left, e below and to its right. All have been through a pixel, as the tool's points are.
  const auto [ax, ay] = viaPixel(3 * kInch, 2 * kInch);
  const auto [bx, by] = viaPixel(kInch, kInch);
  const auto [ex, ey] = viaPixel(4 * kInch, 3 * kInch);
  // A line keeps the order it was drawn in, while a grid is sorted to its smaller corner. Ellipses
  // and polygons take the first point as centre and the difference to the second as radii; with
  // shift the horizontal radius serves for both.
  const struct {
    const char *name;
    int32_t tool;
    std::pair<COORD, COORD> from, to;
    uint16_t qualifiers;
    std::string line;
  } kCases[] = {
      {"line, in the order drawn",
       kLineTool,
       {3 * kInch, 2 * kInch},
       {kInch, kInch},
       0,
       "DRAWLINE " + h(ax) + " " + v(ay) + " " + h(bx) + " " + v(by)},
      {"ellipse from its centre",
       kEllipseTool,
       {3 * kInch, 2 * kInch},
       {4 * kInch, 3 * kInch},
       0,
       "DRAWELLIPSE " + h(ax) + " " + v(ay) + " " + h(ex - ax) + " " + v(ey - ay)},
      {"circle with shift",
       kEllipseTool,
       {3 * kInch, 2 * kInch},
       {4 * kInch, 3 * kInch},
       QUAL_SHIFT,
       "DRAWELLIPSE " + h(ax) + " " + v(ay) + " " + h(ex - ax) + " " + v(ex - ax) + " CONSTRAIN"},
      {"arc with the default angles",
       kArcTool,
       {3 * kInch, 2 * kInch},
       {4 * kInch, 3 * kInch},
       0,
       "DRAWELLIPSE " + h(ax) + " " + v(ay) + " " + h(ex - ax) + " " + v(ey - ay) + " ARC ANGLES " + degrees(90000) +
           " " + degrees(360000)},
      {"grid from its far corner",
       kGridTool,
       {3 * kInch, 2 * kInch},
       {kInch, kInch},
       0,
       "DRAWGRID " + h(bx) + " " + v(by) + " " + h(ax) + " " + v(ay) + " DIVISIONS 4 3 GRID"},
      {"star",
       kStarTool,
       {3 * kInch, 2 * kInch},
       {4 * kInch, 3 * kInch},
       0,
       "DRAWPOLYGON " + h(ax) + " " + v(ay) + " " + h(ex - ax) + " " + v(ey - ay) + " STAR SIDES 5 OFFSETANGLE " +
           degrees(0) + " DEFLECTION " + decimal(4000, 100, "%")},
      {"polygon with shift",
       kPolygonTool,
       {3 * kInch, 2 * kInch},
       {4 * kInch, 3 * kInch},
       QUAL_SHIFT,
       "DRAWPOLYGON " + h(ax) + " " + v(ay) + " " + h(ex - ax) + " " + v(ex - ax) + " NORMAL SIDES 5 OFFSETANGLE " +
           degrees(0) + " DEFLECTION " + decimal(4000, 100, "%") + " CONSTRAIN"},
  };
  for (const auto &c : kCases) {
    useTool(c.tool);
    const size_t before = onPage1();
    const auto lines = drawFrom(c.from, c.to, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << joined(lines);
    EXPECT_EQ(lines[0], c.line) << c.name;
    // The recorded line alone would not prove that it ran, so the objects on the page are counted
    // too.
    EXPECT_EQ(onPage1(), before + 1) << c.name << ": the command drew it";
    EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u) << c.name;
  }
}

// Within 2 pixels the release leaves the first point fixed; the band then
// follows the pointer, the next press is ignored and its release draws.
TEST_F(ShapeTools, AReleaseWithinTwoPixelsWaitsForASecondClick) {
  for (int32_t tool : {kLineTool, kBoxTool, kEllipseTool, kGridTool, kPolygonTool}) {
    // State 1 means pressed and waiting, 2 means the band is showing, and 0 means at rest.
    useTool(tool);
    const auto a = pixelOf(2 * kInch, 2 * kInch);
    startRecording();
    press(a.first, a.second);
    // Moves by exactly two pixels on both axes, the largest distance that still counts as a click.
    moveTo(a.first + 2, a.second - 2);
    release(a.first + 2, a.second - 2);
    EXPECT_EQ(window->dragstate, 1) << tool << ": still waiting";
    // Three pixels across from the press, one more than the limit.
    moveTo(a.first + 3, a.second);
    EXPECT_EQ(window->dragstate, 2) << tool << ": 3 pixels show the band";
    moveTo(a.first + 60, a.second + 40);
    press(a.first + 60, a.second + 40);
    EXPECT_EQ(window->dragstate, 2) << tool << ": the second press is ignored";
    release(a.first + 60, a.second + 40);
    // Two presses and two releases must give one command: the first release waits and the second
    // draws.
    EXPECT_EQ(recordedLines().size(), 1u) << tool;
    EXPECT_EQ(window->dragstate, 0) << tool;
  }
}

// A tool chosen while a band runs ends the band: the window lets the
// mouse go.
TEST_F(ShapeTools, AToolChosenMidBandClearsTheDraggingMark) {
  useTool(kBoxTool);
  const auto a = pixelOf(2 * kInch, 2 * kInch);
  press(a.first, a.second);
  moveTo(a.first + 50, a.second + 30);
  // The test needs a running band; without this check it could pass with nothing to clear.
  ASSERT_EQ(window->dragstate, 2);
  ASSERT_NE(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u);
  // The tool is changed through the command, because useTool would overwrite the drag state itself
  // and hide the result.
  ASSERT_EQ(run("SetToolMode OBJECT"), 1);
  EXPECT_EQ(window->dragstate, 0);
  EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u);
  // Ends the mouse gesture begun above, after the band has already gone.
  release(a.first + 50, a.second + 30);
}

// Aborts twice with each tool: first with the button just pressed, then with the band on screen.
// The pixels are compared as well as the commands.
TEST_F(ShapeTools, AnAbortInAnyStateDrawsNothingAndTheBandLeavesNoTrace) {
  for (int32_t tool : {kLineTool, kBoxTool, kEllipseTool, kArcTool, kGridTool, kStarTool}) {
    useTool(tool);
    const auto a = pixelOf(2 * kInch, 2 * kInch);
    // The view as painted before the press, against which the band and its removal are measured.
    const std::vector<uint32_t> before = redrawn();
    startRecording();
    press(a.first, a.second);
    send(WINMSG_DRAGABORT, a.first, a.second);
    EXPECT_EQ(window->dragstate, 0) << tool << ": pressed";
    // The button is still down after the abort. Its release must not be taken for a click that
    // starts or finishes a shape.
    release(a.first, a.second);
    EXPECT_EQ(window->dragstate, 0) << tool << ": the release after the abort draws nothing";
    press(a.first, a.second);
    moveTo(a.first + 50, a.second + 30);
    // Proves that the band was visible; without it the check for no difference below would also
    // pass if nothing had been drawn.
    EXPECT_GT(differing(shown(), before), 10u) << tool << ": the band shows";
    send(WINMSG_DRAGABORT, a.first + 50, a.second + 30);
    release(a.first + 50, a.second + 30);
    EXPECT_EQ(window->dragstate, 0) << tool << ": banding";
    EXPECT_TRUE(recordedLines().empty()) << tool;
    EXPECT_EQ(differing(shown(), before), 0u) << tool << ": nothing left of the band";
    EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u) << tool;
  }
}

// Presses at the view's edge and past what 16-bit pixels hold: the tool
// takes them as points far off the page, never a crash.
TEST_F(ShapeTools, PressesAtTheEdgeOfWhatPixelsHoldAreTakenAsPoints) {
  for (int32_t tool : {kLineTool, kBoxTool, kEllipseTool, kGridTool, kPolygonTool}) {
    useTool(tool);
    startRecording();
    // The messages are sent directly with the limits of a signed 16-bit number, 32767 and -32768,
    // in place of moving a pointer there.
    send(WINMSG_BUTTONDOWN, 32767, 32767);
    send(WINMSG_MOUSEMOVE, -32768, -32768);
    send(WINMSG_TICK, -32768, -32768);
    send(WINMSG_BUTTONUP, -32768, -32768);
    const auto lines = recordedLines();
    // A tool may draw or not. What matters is that it sends no more than one command and comes to
    // rest.
    EXPECT_LE(lines.size(), 1u) << tool;
    EXPECT_EQ(window->dragstate, 0) << tool;
    if (!lines.empty()) {
      // Takes back the shape if one was drawn, so that the next tool does not meet it.
      ASSERT_EQ(run("Undo"), 1);
    }
  }
}

// ========================================================= resize drags

TEST_F(ShapeTools, ShiftKeepsABoxsProportionsUnlessItIsConstrainedAndNeverOnAMiddle) {
  // Shift reverses what the box does by itself: a free box keeps its 2 to 1 proportion with shift,
  // a constrained one without it. On a middle handle shift has no effect.
  const struct {
    const char *name;
    std::string box;
    bool corner;
    uint16_t qualifiers;
    bool kept;
  } kCases[] = {
      {"corner with shift", "1i 1i 3i 2i", true, QUAL_SHIFT, true},
      {"corner without", "1i 1i 3i 2i", true, 0, false},
      {"constrained corner with shift", "1i 1i 3i 2i CONSTRAIN", true, QUAL_SHIFT, false},
      {"constrained corner without", "1i 1i 3i 2i CONSTRAIN", true, 0, true},
      {"middle with shift", "1i 1i 3i 2i", false, QUAL_SHIFT, false},
  };
  window->toolmode = window->mousemode = TOOL_OBJECT;
  for (const auto &c : kCases) {
    Object *box = made("DrawBox " + c.box);
    ASSERT_NE(box, nullptr) << c.name;
    // The box runs from 1 to 3 inches across and from 1 to 2 down, so its corner handle is at (3,
    // 2) and its right middle at (3, 1.5).
    const COORD y = c.corner ? 2 * kInch : 3 * kInch / 2;
    // Keeping 2 to 1 would need 20 pixels down for 40 across. Going down by 8 makes a free corner
    // visibly change the proportion, and the 20 on the middle handle must be ignored.
    const auto lines = dragPoint(box, 3 * kInch, y, 40, c.corner ? 8 : 20, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << joined(lines);
    ASSERT_EQ(lines[0].rfind("EDITBOX POSITION ", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" ADJUST")) << lines[0];
    const auto p = coordsAfter(box, lines[0], 2, 4);
    ASSERT_EQ(p.size(), 4u);
    // Width over height of the box that was sent; 2 is the proportion it began with.
    const double ratio = double(p[2] - p[0]) / double(p[3] - p[1]);
    if (c.kept)
      EXPECT_NEAR(ratio, 2.0, 0.02) << c.name << ": " << lines[0];
    else if (c.corner)
      EXPECT_GT(std::abs(ratio - 2.0), 0.1) << c.name << ": " << lines[0];
    else
      EXPECT_NEAR(p[3] - p[1], kInch, kWritten) << c.name << ": a middle moves its edge alone";
    // Removes the box, so the handles of the next one are not found on top of it.
    ASSERT_EQ(run("DeleteObject"), 1);
  }
}

TEST_F(ShapeTools, EachKindsHandleSendsItsOwnCommand) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  // A polygon's right middle dragged past its left side: the centre moves
  // half way and the radius turns negative.
  Object *polygon = made("DrawPolygon 4i 2i 1i 1i");
  ASSERT_NE(polygon, nullptr);
  // The polygon's box spans 3 to 5 inches. Dragging its right side to 2 gives a centre at (3 + 2)
  // / 2 = 2.5 and a radius of (2 - 3) / 2 = -0.5.
  const auto target = pixelOf(2 * kInch, 2 * kInch);
  const auto handle = pixelOf(5 * kInch, 2 * kInch);
  auto lines = dragPoint(polygon, 5 * kInch, 2 * kInch, target.first - handle.first, 0);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(lines[0].rfind("EDITPOLYGON POSITION ", 0), 0u) << lines[0];
  // The pointer stops on a whole pixel, so the expected values start from that pixel's coordinate
  // and not from the exact 2 inches.
  const COORD to = layoutOf(target.first, target.second).first;
  auto w = wordsOf(lines[0]);
  // The command and POSITION, two centre coordinates, two radii and ADJUST.
  ASSERT_EQ(w.size(), 7u) << lines[0];
  EXPECT_NEAR(VLM_AtoObjectHC(polygon, w[2].c_str(), nullptr, nullptr), (3 * kInch + to) / 2, kWritten) << lines[0];
  // A radius is a length, so it is read with the plain converter; the centre above is a position
  // and is read relative to the object.
  EXPECT_NEAR(VLM_AtoHC(w[4].c_str(), nullptr, nullptr), (to - 3 * kInch) / 2, kWritten) << lines[0];
  EXPECT_LT(VLM_AtoHC(w[4].c_str(), nullptr, nullptr), 0) << "mirrored";
  EXPECT_EQ(w[6], "ADJUST");
  ASSERT_EQ(run("DeleteObject"), 1);

  // An ellipse's bottom-right corner: centre and radii of the new box.
  Object *ellipse = made("DrawEllipse 3i 3i 1i 1i");
  ASSERT_NE(ellipse, nullptr);
  lines = dragPoint(ellipse, 4 * kInch, 4 * kInch, 36, 18);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITELLIPSE POSITION ", 0), 0u) << lines[0];
  ASSERT_EQ(run("DeleteObject"), 1);

  // A line's end: EDITLINE with the start as it was.
  Object *line = made("DrawLine 1i 1i 3i 2i");
  ASSERT_NE(line, nullptr);
  // Drags the second end. The first two coordinates in the command must still be the untouched
  // start.
  lines = dragPoint(line, 3 * kInch, 2 * kInch, 20, 20);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(lines[0].rfind("EDITLINE POSITION ", 0), 0u) << lines[0];
  auto p = coordsAfter(line, lines[0], 2, 4);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0], kInch, kWritten);
  EXPECT_NEAR(p[1], kInch, kWritten);
  EXPECT_GT(p[2], 3 * kInch);
  ASSERT_EQ(run("DeleteObject"), 1);

  // A grid's bounding box: EDITGRID POSITION.
  Object *grid = made("DrawGrid 1i 1i 3i 3i DIVISIONS 2 2");
  ASSERT_NE(grid, nullptr);
  // The top left corner is dragged outwards, up and to the left.
  lines = dragPoint(grid, kInch, kInch, -20, -20);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITGRID POSITION ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ADJUST")) << lines[0];
}

// A box with no size: every handle is at the anchor, and shift has no
// proportion to keep: the corner goes where the mouse goes.
TEST_F(ShapeTools, ConstrainingABoxWithoutSizeTakesThePointAsGiven) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *box = made("DrawBox 2i 2i 2i 2i");
  ASSERT_NE(box, nullptr);
  // All handles coincide here, so the drag takes hold of one of them. The checks below show that
  // it is the first corner, the one sent as the first two coordinates.
  const auto lines = dragPoint(box, 2 * kInch, 2 * kInch, 30, 20, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto p = coordsAfter(box, lines[0], 2, 4);
  ASSERT_EQ(p.size(), 4u);
  const auto start = pixelOf(2 * kInch, 2 * kInch);
  // The expected point is the pixel where the drag ended, turned back into coordinates.
  const auto [x, y] = layoutOf(start.first + 30, start.second + 20);
  EXPECT_NEAR(p[0], x, kWritten) << lines[0];
  EXPECT_NEAR(p[1], y, kWritten) << lines[0];
}

TEST_F(ShapeTools, ADragWithinTwoPixelsOrEndedByASecondButtonIssuesNothing) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *box = made("DrawBox 1i 1i 3i 2i");
  ASSERT_NE(box, nullptr);
  // Two pixels on each axis are still within the limit, so the drag issues no command.
  EXPECT_TRUE(dragPoint(box, 3 * kInch, 2 * kInch, 2, -2).empty());
  const auto p = pixelOf(3 * kInch, 2 * kInch);
  startRecording();
  press(p.first, p.second);
  // The press has to have found the corner handle; otherwise the rest would pass without a drag to
  // end.
  ASSERT_EQ(window->dragcallback, Rresize_box);
  moveTo(p.first + 30, p.second + 30);
  // A second button down in the middle of the drag cancels it. The release after it must find no
  // callback and send nothing.
  send(WINMSG_BUTTONDOWN, p.first + 30, p.second + 30);
  release(p.first + 30, p.second + 30);
  EXPECT_EQ(window->dragcallback, nullptr);
  EXPECT_TRUE(recordedLines().empty());
  // A box a script deletes while it is dragged ends the drag quietly.
  press(p.first, p.second);
  moveTo(p.first + 30, p.second + 30);
  // The object goes away while the drag still refers to it. The next move and the release have to
  // notice this and let go.
  ASSERT_EQ(run("DeleteObject"), 1);
  // Starts the recording afresh, so that the DeleteObject line is not counted against the drag.
  startRecording();
  moveTo(p.first + 40, p.second + 40);
  release(p.first + 40, p.second + 40);
  EXPECT_EQ(window->dragcallback, nullptr);
  EXPECT_TRUE(recordedLines().empty());
}

// ============================================================ reshapes

TEST_F(ShapeTools, AnArcsEndDraggedFarOutsideChangesOnlyItsAngle) {
  Object *arc = made("DrawEllipse 3i 3i 1i 1i ARC ANGLES 0 90");
  ASSERT_NE(arc, nullptr);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  // The end at 90 degrees, dragged up and far to the left: 135 degrees.
  const auto end = pixelOf(3 * kInch, 2 * kInch);
  // The point (0, 0) lies 3 inches left of and 3 above the centre, which makes 135 degrees. It is
  // more than four radii away, so a drag that changed the radius as well would show.
  const auto far = pixelOf(3 * kInch - 3 * kInch, 3 * kInch - 3 * kInch);
  startRecording();
  press(end.first, end.second);
  ASSERT_EQ(window->dragcallback, Rreshape_arc);
  // A short first move gets the drag going before the jump to the far point.
  moveTo(end.first - 10, end.second - 5);
  moveTo(far.first, far.second);
  release(far.first, far.second);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // The start angle is sent again unchanged, together with the new end.
  EXPECT_EQ(lines[0], "EDITELLIPSE ANGLES " + degrees(0) + " " + degrees(135000));
  const Ellipse &e = *reinterpret_cast<Ellipse *>(arc);
  EXPECT_EQ(e.end, 135000);
  EXPECT_EQ(e.rx, kInch) << "the radii stay";
  // A click without a move leaves the drag; the next press ends it.
  const auto begin = pixelOf(4 * kInch, 3 * kInch);
  startRecording();
  press(begin.first, begin.second);
  release(begin.first, begin.second);
  // The drag is still in place after the release, so the handle would go on following the pointer
  // until the next press.
  EXPECT_EQ(window->dragcallback, Rreshape_arc);
  press(begin.first, begin.second);
  release(begin.first, begin.second);
  EXPECT_TRUE(recordedLines().empty());
  // A whole ellipse's angle handles are not grabbed.
  ASSERT_EQ(run("EditEllipse ELLIPSE"), 1);
  // A pick box of 2000 units each way around the start handle, with the handle as the point. The
  // event would find the handle here if the ellipse still offered it.
  const CBBox pick{4 * kInch - 2000, 3 * kInch - 2000, 4 * kInch + 2000, 3 * kInch + 2000};
  TM2D *map = TV_CreateTM2D(vlmApp);
  const COORD at[2] = {4 * kInch, 3 * kInch};
  // A result of 0 means that nothing was taken hold of.
  EXPECT_EQ(VLM_ObjectEvent(arc, OBJEVENT_RESHAPE, OBJTAG_TM2D, map, OBJTAG_Box, &pick, OBJTAG_Point, at, TAG_END), 0u);
  TV_FreeTM2D(map);
}

TEST_F(ShapeTools, AGridsThirdCornerMovesAloneWithAdjust) {
  Object *grid = made("DrawGrid 1i 1i 3i 3i DIVISIONS 3 3");
  ASSERT_NE(grid, nullptr);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  // The corners go round from the top left: (1, 1), (3, 1), (3, 3) and (1, 3). The third is the
  // bottom right one.
  const auto corner = pixelOf(3 * kInch, 3 * kInch);
  startRecording();
  press(corner.first, corner.second);
  ASSERT_EQ(window->dragcallback, Rreshape_grid);
  moveTo(corner.first + 2, corner.second);
  EXPECT_EQ(window->dragstate, 0) << "2 pixels are not yet a drag";
  // From here on the drag is under way; the last move decides where the corner ends up.
  moveTo(corner.first + 20, corner.second);
  moveTo(corner.first + 40, corner.second);
  release(corner.first + 40, corner.second);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(lines[0].rfind("EDITGRID POINTS ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ADJUST")) << lines[0];
  // Eight numbers, x and y for each of the four corners. The three corners that were not dragged
  // must come back as they were.
  const auto p = coordsAfter(grid, lines[0], 2, 8);
  ASSERT_EQ(p.size(), 8u);
  const COORD expected[8] = {
      kInch, kInch,    3 * kInch, kInch, layoutOf(corner.first + 40, 0).first, layoutOf(0, corner.second).second,
      kInch, 3 * kInch};
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(p[i], expected[i], kWritten) << i << ": " << lines[0];
}

// ================================================================ keys

TEST_F(ShapeTools, DeleteWithoutQualifiersDeletesAndWithOneIsNotTaken) {
  // One object of each shape kind, as each of them has to handle the key.
  const char *kMakers[] = {"DrawBox 1i 1i 2i 2i", "DrawLine 1i 1i 2i 2i", "DrawEllipse 2i 2i 1i 1i",
                           "DrawGrid 1i 1i 2i 2i", "DrawPolygon 2i 2i 1i 1i"};
  for (const char *maker : kMakers) {
    Object *object = made(maker);
    ASSERT_NE(object, nullptr) << maker;
    // With a qualifier held, the object must answer 0 and stay, which leaves the key free for
    // others. The count after the loop confirms that it is still on the page.
    for (uint16_t q : {QUAL_OPTION, QUAL_SHIFT, QUAL_CONTROL})
      EXPECT_EQ(key(object, kDeleteKey, q), 0u) << maker << " with " << q;
    EXPECT_EQ(onPage1(), 1u);
    // Without a qualifier, Backspace is taken and the object is gone.
    EXPECT_EQ(key(object, kBackspaceKey, 0), 1u) << maker;
    EXPECT_EQ(onPage1(), 0u) << maker;
  }
}

// ============================================================ palettes

TEST_F(ShapeTools, AMixedBoxShowsCornerTypeFiveAndApplyLeavesItsCorners) {
  Object *box = made("DrawBox 1i 1i 3i 2i ROUND CORNER 0.1i");
  ASSERT_NE(box, nullptr);
  // Gives corner 1 another type and other radii than its neighbours, so there is no single value
  // for the page to show.
  ASSERT_EQ(run("EditBox CORNERINDEX 1 BEVEL ECORNER 0.2i 0.3i"), 1);
  ASSERT_EQ(showPage(box), 1u);
  EXPECT_EQ(editpalettePage(), 3015);
  // The value 5 in the corner type control stands for corners that differ. The radius fields below
  // are left empty for the same reason.
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 30, CTRLATTR_Current), 5u);
  EXPECT_EQ(field(32), "");
  EXPECT_EQ(field(34), "");
  // Control 5 applies the page.
  const auto lines = control(editpalbox_event, box, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITBOX POSITION ", 0), 0u) << lines[0];
  // A CORNER or ROUND keyword would give all four corners the same shape, so a mixed box is sent
  // with its position and without them.
  EXPECT_EQ(lines[0].find("CORNER"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("ROUND"), std::string::npos) << lines[0];
  const Box &b = *reinterpret_cast<Box *>(box);
  EXPECT_EQ(b.corners[1], 3) << "the bevel stays";
  EXPECT_EQ(b.corners[0], 1) << "the round corner stays";
}

// Sends the palette's arrow messages to the ellipse page and compares the commands. Without shift
// an arrow steps by a tenth of an inch, with it by a hundredth.
TEST_F(ShapeTools, ArrowsStepByTheNudgeAmountAndShiftByTheAlternate) {
  gd->nudgestep = kInch / 10;
  gd->nudgealternate = kInch / 100;
  Object *ellipse = made("DrawEllipse 3i 3i 1i 1i");
  ASSERT_NE(ellipse, nullptr);
  ASSERT_EQ(showPage(ellipse), 1u);
  // Control 11 moves across and 13 moves down. The data 18 adds a step and 19 subtracts one; 20 is
  // neither, so nothing is sent.
  const struct {
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string line;
  } kCases[] = {
      {11, 18, 0, "MOVE OFFSET " + h(kInch / 10) + " " + v(0) + " NOSNAP"},
      {11, 19, QUAL_SHIFT, "MOVE OFFSET " + h(-kInch / 100) + " " + v(0) + " NOSNAP"},
      {13, 18, QUAL_SHIFT, "MOVE OFFSET " + h(0) + " " + v(kInch / 100) + " NOSNAP"},
      {11, 20, 0, ""},
  };
  for (const auto &c : kCases) {
    const auto lines = control(editpalellipse_event, ellipse, c.id, c.data, c.qualifiers);
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_EQ(lines[0], c.line);
    // Puts the ellipse back, so that the following cases start from the same place.
    ASSERT_EQ(run("Undo"), 1);
  }
  // The radius arrow with shift: the alternate amount added to rx.
  ASSERT_EQ(showPage(ellipse), 1u);
  // After the undo the radius is 1 inch again, so the arrow must send 1.01. Word 4 of the line is
  // the horizontal radius, after the command, POSITION and the two centre coordinates.
  const auto lines = control(editpalellipse_event, ellipse, 15, 18, QUAL_SHIFT);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(wordsOf(lines[0])[4], h(kInch + kInch / 100)) << lines[0];
}

TEST_F(ShapeTools, AGridsScaleOfHalfGivesHalfItsWidth) {
  // Two inches wide and one high, so half the width is one inch and the height has to stay as it
  // is.
  Object *grid = made("DrawGrid 1i 1i 3i 2i DIVISIONS 4 2");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(showPage(grid), 1u);
  EXPECT_EQ(editpalettePage(), 3027);
  EXPECT_EQ(field(30), "4");
  // Field 18 scales the width, and field 30 holds the number of columns. The rows are not touched
  // and must be sent as 2 again.
  setField(18, "50%");
  setField(30, "6");
  const auto lines = control(editpalgrid_event, grid, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto p = coordsAfter(grid, lines[0], 2, 4);
  ASSERT_EQ(p.size(), 4u) << lines[0];
  EXPECT_NEAR(p[2] - p[0], kInch, kWritten) << lines[0];
  EXPECT_NEAR(p[3] - p[1], kInch, kWritten) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" DIVISIONS 6 2")) << lines[0];
  // The reshape page: an arrow sends all four corners.
  ASSERT_EQ(showPage(grid, TOOL_RESHAPE), 1u);
  EXPECT_EQ(editpalettePage(), 3123);
  gd->nudgealternate = kInch / 100;
  // The arrow acts on the height of the second corner, which goes up by a hundredth of an inch
  // from 1 inch.
  const auto points = control(reshapegrid_event, grid, 17, 19, QUAL_SHIFT);
  ASSERT_EQ(points.size(), 1u) << joined(points);
  const auto q = coordsAfter(grid, points[0], 2, 8);
  ASSERT_EQ(q.size(), 8u);
  EXPECT_NEAR(q[3], kInch - kInch / 100, kWritten) << "y2 less the alternate amount: " << points[0];
  // The third corner is at 2 inches and no longer at 3, because the page applied above has really
  // narrowed the grid.
  EXPECT_NEAR(q[4], 2 * kInch, kWritten) << points[0];
}

TEST_F(ShapeTools, ScaleFieldsOutsideSixteenBitsIssueNothingAndSumsStayInRange) {
  Object *box = made("DrawBox 1i 1i 3i 2i");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(showPage(box), 1u);
  // In tenths of a percent 6553.6% is 65536, one more than 16 bits hold. The others are a negative
  // value and a number far too long.
  for (const char *scale : {"6553.6%", "-1%", "123456789012345678901234567890"}) {
    setField(18, scale);
    EXPECT_TRUE(control(editpalbox_event, box, 5).empty()) << scale;
  }
  // The largest scale of the largest width: the far side is held to the
  // coordinate range rather than wrapped below the near one.
  setField(18, "6553.5%");
  // A width of 1000 inches at 65.535 times its size would be 65535 inches, far beyond the range.
  setField(14, "1000i");
  const auto lines = control(editpalbox_event, box, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto w = wordsOf(lines[0]);
  ASSERT_GE(w.size(), 6u);
  // A sum that wrapped would put the far side below the near one at 1 inch.
  EXPECT_GT(VLM_AtoObjectHC(box, w[4].c_str(), nullptr, nullptr), kInch) << lines[0];
  // Thirty digits in a field are a number too: a command, no crash.
  ASSERT_EQ(showPage(box), 1u);
  setField(10, "123456789012345678901234567890");
  // The lines are not looked at; the test asks no more than that the call returns.
  control(editpalbox_event, box, 5);
}

TEST_F(ShapeTools, APolygonsSidesAreSentOnlyFromThreeToNineHundredNinetyNine) {
  Object *polygon = made("DrawPolygon 3i 3i 1i 1i STAR SIDES 6");
  ASSERT_NE(polygon, nullptr);
  ASSERT_EQ(showPage(polygon), 1u);
  EXPECT_EQ(editpalettePage(), 3028);
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 30, CTRLATTR_Current), 1u) << "STAR";
  const struct {
    const char *sides;
    const char *sent;
  } kCases[] = {{"150", " SIDES 150 "}, {"2", nullptr}, {"7", " SIDES 7 "}, {"", nullptr}};
  // An empty field or a count of 2 leaves the SIDES keyword out, but the rest of the page is still
  // sent as one command.
  for (const auto &c : kCases) {
    // Shows the page again, so that each case starts with fields filled from the object and not
    // with the text typed before.
    ASSERT_EQ(showPage(polygon), 1u);
    setField(32, c.sides);
    const auto lines = control(editpalpolygon_event, polygon, 5);
    ASSERT_EQ(lines.size(), 1u) << c.sides << "\n" << joined(lines);
    if (c.sent)
      EXPECT_NE(lines[0].find(c.sent), std::string::npos) << lines[0];
    else
      EXPECT_EQ(lines[0].find("SIDES"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("ANGLEDEFLECTION"), std::string::npos) << "not on the object page";
  }
  // The reshape page sends the angle deflection and the offset.
  ASSERT_EQ(showPage(polygon, TOOL_RESHAPE), 1u);
  EXPECT_EQ(editpalettePage(), 3130);
  // A key message that is not Return must not apply the page.
  const auto lines = control(editpalpolygon_event, polygon, 0, 0, 0, WINMSG_SYSKEY);
  EXPECT_TRUE(lines.empty());
  WinMsg enter{};
  enter.type = WINMSG_SYSKEY;
  enter.data = kReturnKey;
  // The recording starts just before the handler is called with Return, so it holds what that key
  // alone caused.
  startRecording();
  editpalpolygon_event(&enter, polygon);
  const auto applied = recordedLines();
  ASSERT_EQ(applied.size(), 1u) << joined(applied);
  EXPECT_NE(applied[0].find(" ANGLEDEFLECTION "), std::string::npos) << applied[0];
  EXPECT_NE(applied[0].find(" OFFSETANGLE "), std::string::npos) << applied[0];
}

TEST_F(ShapeTools, TheLinePageShowsItsLengthAndTheDrawingPagesFollowTheTool) {
  // Three inches across and four down, so the length is 5.
  Object *line = made("DrawLine 1i 1i 4i 5i");
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(showPage(line), 1u);
  EXPECT_EQ(editpalettePage(), 3020);
  EXPECT_EQ(editpaletteIcon(), TV_GetIcon(vlmApp, 118));
  char text[TV_CTOA_SIZE + 16];
  // The expected text comes from the program's own formatter, which makes the comparison
  // independent of how it writes units.
  VLM_RCtoA(5 * kInch, text);
  EXPECT_EQ(field(18), text);
  // Editing the length changes nothing: the end comes from width and height.
  setField(18, "1i");
  // The page was applied with a length of 1 inch typed in, yet the end must still be at (4, 5).
  const auto lines = control(editpalline_event, line, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto p = coordsAfter(line, lines[0], 2, 4);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[2], 4 * kInch, kWritten);
  EXPECT_NEAR(p[3], 5 * kInch, kWritten);
  // While a tool draws, its page shows where.
  const struct {
    int32_t tool;
    int16_t page;
  } kPages[] = {{kLineTool, 3021}, {kBoxTool, 3017}, {kEllipseTool, 3023}, {kPolygonTool, 3023}, {kGridTool, 3017}};
  // The box and grid tools share one page, as do the ellipse and polygon tools, because each pair
  // is drawn from the same kind of points.
  for (const auto &c : kPages) {
    useTool(c.tool);
    const auto a = pixelOf(2 * kInch, 2 * kInch);
    press(a.first, a.second);
    moveTo(a.first + 30, a.second + 30);
    // Read while the band is still up, since this page belongs to the drawing and not to a
    // selected object.
    EXPECT_EQ(editpalettePage(), c.page) << c.tool;
    // Ends the band without drawing, so the page is left with no new object before the next tool
    // starts.
    send(WINMSG_DRAGABORT, a.first + 30, a.second + 30);
    release(a.first + 30, a.second + 30);
  }
}

TEST_F(ShapeTools, TheCornerDialogSendsFourCornersAsOneStepAndCancelNothing) {
  Object *box = made("DrawBox 1i 1i 3i 2i ROUND CORNER 0.1i");
  ASSERT_NE(box, nullptr);
  // Tells the hook which button to press and counts how often the dialog was opened.
  struct Answer {
    uint16_t button;
    int opened = 0;
  } answer{2};
  // Runs when the dialog opens and answers it in the person's place. It captures nothing and gets
  // its data through the pointer, which must stay valid for as long as the hook is installed.
  const auto hook = [](WindowHandle *requester, void *data) {
    auto &a = *static_cast<Answer *>(data);
    ++a.opened;
    EXPECT_EQ(TV_GetReqObjAttr(requester, 20, CTRLATTR_Current), 1u) << "ROUND";
    clickRequesterControl(requester, a.button);
  };
  TV_TestSetRequesterHook(hook, &answer);
  startRecording();
  // The first answer is button 2, Cancel: the dialog opens once and no command is recorded.
  fx_BOX(box);
  EXPECT_EQ(answer.opened, 1);
  EXPECT_TRUE(recordedLines().empty()) << "Cancel";
  // Button 1 accepts the dialog with the values it shows.
  answer.button = 1;
  startRecording();
  fx_BOX(box);
  // Removed before the assertions below, because one that fails leaves the test and the hook would
  // keep a pointer to a local that is gone.
  TV_TestSetRequesterHook(nullptr, nullptr);
  const auto lines = recordedLines();
  // Four corner commands between the start and the end of an undo group, so that one undo takes
  // back all four.
  ASSERT_EQ(lines.size(), 6u) << joined(lines);
  EXPECT_EQ(lines.front(), "BEGINUNDOGROUP");
  EXPECT_EQ(lines.back(), "ENDUNDOGROUP");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(lines[1 + i].rfind("EDITBOX CORNERINDEX " + std::to_string(i) + " ROUND CORNER ", 0), 0u) << lines[1 + i];
}

// ========================================================= end to end

TEST_F(ShapeTools, DrawSelectAllMoveUndoAndRedo) {
  // The first member wraps this fixture for the shared job, and the second gives the adapter
  // access to the window and to useTool.
  DrawingJob job{{*this}, *this};
  gd->dragdelay = 2;
  drawing_job::runJob(job, window);
}

// The palette's text fields keep the Return typed into them and report it
// as their own: the grid's reshape page, the path's object and reshape
// pages and the group's page each take that for the Return that applies
// them.
TEST_F(ShapeTools, ReturnTypedInAPageFieldAppliesThePage) {
  // Shows the page of a new object of the kind; NULL when it cannot.
  using Show = std::function<Object *()>;
  // Like the other makers, it returns nullptr if the object or its page could not be made. The
  // loop below then stops with the program's error text.
  const Show grid = [this] {
    Object *object = made("DrawGrid 1i 1i 3i 2i DIVISIONS 4 2");
    return object && showPage(object, TOOL_RESHAPE) == 1u ? object : nullptr;
  };
  // Each path lies apart from the others, so that a range picks its point
  // alone.
  const auto path = [this](const std::string &points) -> Object * {
    if (run("CreatePath 1 1 1 1") != 1) return nullptr;
    // The id is read at once, because the next command sets a result of its own.
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (!object || run("AddPoint " + points + " OBJECTID " + idOf(object)) != 1) return nullptr;
    // The object page edits the selection, so the new path has to be the only thing selected.
    selectOnly({object});
    return object;
  };
  const Show pathObject = [&] {
    Object *object = path("MOVETO 1 1 LINETO 3 2");
    return object && showPage(object) == 1u ? object : nullptr;
  };
  // The reshape page for a path edits one point, so a point has to be selected and not just the
  // path.
  const Show pathPoint = [&, this]() -> Object * {
    Object *object = path("MOVETO 1 4 LINETO 3 5");
    // The range is a square of 0.2 inches around the end point at (3, 5); the start at (1, 4) lies
    // outside it.
    if (!object || run("SelectObject RANGE 2.9 4.9 3.1 5.1 REPLACE") != 1) return nullptr;
    // The event needs the path's entry in the selection list as well as the path, which is why it
    // is sent here directly and not through showPage.
    OBEntry *entry = VLM_FindObjectInOBList(document->selection, object);
    return entry && VLM_ObjectEvent(object, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), OBJTAG_Mode,
                                    uintptr_t{TOOL_RESHAPE}, OBJTAG_Data, entry, TAG_END) == 1u
               ? object
               : nullptr;
  };
  // A group needs members first: two boxes are drawn and grouped, and the group alone is then
  // selected.
  const Show group = [this]() -> Object * {
    const auto made = boxes({"1 1 2 2", "3 2 4 3"});
    if (made.size() != 2 || !made[0] || !made[1] || run("CreateGroup " + idList(made)) != 1) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    if (object) selectOnly({object});
    return object && showPage(object) == 1u ? object : nullptr;
  };
  // The line break at the end of each typed text is the Return. The last column is how the command
  // that the page sends must begin.
  const struct {
    const char *page;
    int32_t tool;
    Show show;
    uint16_t field;
    const char *typed, *issued;
  } kCases[] = {
      {"grid reshape page", TOOL_RESHAPE, grid, 10, "1.5i\n", "EDITGRID "},
      {"path object page", TOOL_OBJECT, pathObject, 10, "1.5i\n", "EDITPATH POSITION "},
      {"path reshape page", TOOL_RESHAPE, pathPoint, 10, "2.5i\n", "EDITPOINT ANCHOR "},
      {"group page", TOOL_OBJECT, group, 10, "1.5i\n", "EDITGROUP "},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.page);
    // The tool comes before the page, since the object and reshape tools have different pages for
    // the same object.
    useTool(c.tool);
    ASSERT_NE(palette(), nullptr);
    ASSERT_NE(c.show(), nullptr) << errorText();
    const auto lines = typeIntoField(c.field, c.typed);
    // Exactly one command: none would mean that the field swallowed the Return, two that the page
    // was applied twice.
    EXPECT_EQ(lines.size(), 1u) << joined(lines);
    // The check above does not stop the test, so an empty list has to be kept from the index
    // below.
    if (!lines.empty()) {
      EXPECT_EQ(lines[0].rfind(c.issued, 0), 0u) << lines[0];
    }
  }
}

}  // namespace
