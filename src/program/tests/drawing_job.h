// The drawing tools' job from start to end, run alike on a document window
// without a display and on GTK: on an empty page the person draws a box,
// an ellipse and a line with their tools and a path of two lines and a
// curve with the pen, selects all and drags them an inch to the right;
// Edit › Undo takes back the move and then each drawing, the newest first,
// and Edit › Redo replays them all. While each rubber band shows, the
// pixels where it runs are inked, and after the release they are paper
// again (the band is drawn half way, inside the shape the release makes).
// The oracle is the lines recorded, what GetObject answers and the pixels.
#ifndef VELLUMET_TESTS_DRAWING_JOB_H
#define VELLUMET_TESTS_DRAWING_JOB_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host_testing.h"

#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "objecttool_job.h"
#include "pages/pages.h"
#include "recording_fixture.h"
#include "windows/windows.h"

namespace drawing_job {

using Point = std::pair<int32_t, int32_t>;
using objecttool_job::Bounds;
using objecttool_job::boundsOf;

constexpr int32_t kEditMenu = 200, kUndo = 201, kRedo = 202, kSelectAll = 214;
constexpr int32_t kLineTool = 14, kBoxTool = 15, kEllipseTool = 20;
constexpr COORD kInchUnits = 1828800;
constexpr uint32_t kEscape = 0x8000001Bu;

// A fixture that runs the job gives it: run(line), entry(array, key),
// pixelOf(x, y) in its window, chooseTool(mode) (false when the tool could
// not be chosen), press(point), moveTo(point), release(point), key(code),
// holdForDragDelay(), chooseEdit(id) (false when the item could not be
// chosen), objectsOnPage(), inkNear(point, name) (whether the window shows
// ink within a pixel of the point; `name` names a picture the fixture may
// keep) and drawn() (called once the four drawings are made, before
// anything is selected by hand).

// The toolbox's button of the tool clicked where it shows: a fly-out
// chooses the member it shows, the first of its group at the start. False
// when the toolbox or the button is missing.
inline bool clickToolboxButton(int32_t mode) {
  WindowHandle *toolbox = talvenor::vlm::windows::maintoolboxWindow();
  if (!toolbox) return false;
  refresh_maintoolbox();
  uint16_t id = 0;
  for (uint16_t i = 0; i < gd->maintoolcount && !id; ++i)
    if (gd->maintoolitems[i].toolid == mode) id = gd->maintoolitems[i].controlid;
  const CtrlHandle *control = id ? getcontrol(static_cast<CtrlHandle *>(toolbox->maintree), id) : nullptr;
  if (!control) return false;
  namespace host = talvenor::host;
  const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
  host::test::Click(static_cast<host::Window *>(toolbox->hostwindow), frame.x + frame.width / 2,
                    frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  return true;
}

// The tool's name as SETTOOLMODE takes it; "" for none.
inline std::string toolName(int32_t mode) {
  for (uint16_t i = 0; i < gd->maintoolcount; ++i)
    if (gd->maintoolitems[i].toolid == mode) return gd->maintoolitems[i].toolmodename;
  return "";
}

inline COORD inches(double value) { return static_cast<COORD>(value * kInchUnits); }

// A drag of one drawing tool: pressed at `from`, the band shown with the
// pointer at `half`, released at `to`; `probe` lies on the band at `half`
// and inside what the release draws, off its outline.
struct Stroke {
  const char *name;
  int32_t tool;
  const char *command;
  std::array<double, 2> from, half, to, probe;
};

// The box from (1, 1) to (2, 2); the ellipse about (4, 1.5) with radii 1
// and 0.5; the line from (1, 3) to (3, 4), its band first bent down.
inline const Stroke kStrokes[] = {
    {"box", kBoxTool, "DRAWBOX", {1, 1}, {1.5, 1.5}, {2, 2}, {1.5, 1.25}},
    {"ellipse", kEllipseTool, "DRAWELLIPSE", {4, 1.5}, {4.5, 1.75}, {5, 2}, {4.5, 1.5}},
    {"line", kLineTool, "DRAWLINE", {1, 3}, {2, 3.9}, {3, 4}, {1.5, 3.45}},
};

// The pen's path: a click at each corner, a drag at the third pulling its
// outgoing handle, a click at the end, then Escape.
constexpr std::array<double, 2> kPenA{4, 3}, kPenB{6, 3}, kPenC{6, 4}, kPenHandle{6.5, 4.5}, kPenD{4, 4.5};

template <class Fixture>
Point at(Fixture &t, const std::array<double, 2> &inchesAt) {
  return t.pixelOf(inches(inchesAt[0]), inches(inchesAt[1]));
}

template <class Fixture>
void drawStroke(Fixture &t, const Stroke &s) {
  ASSERT_TRUE(t.chooseTool(s.tool)) << s.name;
  const Point from = at(t, s.from), half = at(t, s.half), to = at(t, s.to), probe = at(t, s.probe);
  EXPECT_FALSE(t.inkNear(probe, std::string("drawing_before_") + s.name)) << s.name << ": paper before";
  t.press(from);
  t.moveTo({(from.first + half.first) / 2, (from.second + half.second) / 2});
  t.moveTo(half);
  EXPECT_TRUE(t.inkNear(probe, std::string("drawing_band_") + s.name)) << s.name << ": the band shows";
  t.moveTo(to);
  t.release(to);
  EXPECT_FALSE(t.inkNear(probe, std::string("drawing_after_") + s.name)) << s.name << ": the band went";
}

template <class Fixture>
void drawPen(Fixture &t) {
  ASSERT_TRUE(t.chooseTool(TOOL_PEN));
  const Point a = at(t, kPenA), b = at(t, kPenB), c = at(t, kPenC), handle = at(t, kPenHandle), d = at(t, kPenD);
  for (const Point &corner : {a, b}) {
    t.moveTo(corner);
    t.press(corner);
    t.release(corner);
  }
  // The press at c ends the second line there; the drag pulls its
  // outgoing handle, and the click at d ends the curve.
  t.moveTo(c);
  t.press(c);
  t.moveTo({(c.first + handle.first) / 2, (c.second + handle.second) / 2});
  t.moveTo(handle);
  t.release(handle);
  t.moveTo(d);
  t.press(d);
  t.release(d);
  t.key(kEscape);
}

inline std::vector<std::string> idsOn(const Page *page) {
  std::vector<std::string> ids;
  for (void *node = page ? TV_FirstNode(page->objects) : nullptr; node; node = TV_NextNode(node))
    ids.push_back(std::to_string(static_cast<Object *>(node)->id));
  return ids;
}

inline std::string shapeOf(const Object *path) {
  std::string shape;
  const talvenor::vlm::PathSpan span = talvenor::vlm::pathSpan(reinterpret_cast<const PathObj *>(path)->path);
  for (const uint8_t *p = span.begin; p && p < span.end && wholePathElement(p, span.end);
       p = nextPathElement(p, span.end))
    shape += "?MLC??ZQ"[pathElementType(p) & 7];
  return shape;
}

inline size_t countStarting(const std::vector<std::string> &lines, const std::string &head) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(head, 0) == 0; }));
}

// The whole job on the window's first page, which starts empty.
template <class Fixture>
void runJob(Fixture &t, DWindow *window) {
  Document *document = window->document;
  const Page *page = VLM_FindPage(&document->le, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(t.objectsOnPage(), 0);
  // The program keeps four steps by default; the job takes back five.
  ASSERT_EQ(t.run("SetUndoLevels 8"), 1);
  VLM_ClearUndo(document);

  ASSERT_EQ(t.run("StartRecording"), 1);
  for (const Stroke &s : kStrokes) {
    drawStroke(t, s);
    if (::testing::Test::HasFatalFailure()) return;
  }
  drawPen(t);
  if (::testing::Test::HasFatalFailure()) return;
  std::vector<std::string> lines = recordedCommands();
  for (const Stroke &s : kStrokes)
    EXPECT_EQ(countStarting(lines, s.command), 1u) << s.name << "\n" << joinedLines(lines);
  EXPECT_EQ(countStarting(lines, "CREATEPATH"), 1u) << joinedLines(lines);
  EXPECT_EQ(countStarting(lines, "ADDPOINT"), 4u) << joinedLines(lines);
  ASSERT_EQ(t.objectsOnPage(), 4);
  const std::vector<std::string> ids = idsOn(page);
  auto *path = static_cast<Object *>(TV_LastNode(page->objects));
  ASSERT_EQ(path->kind, KIND_PATH);
  EXPECT_EQ(shapeOf(path), "MLLC") << "a move, two lines and a curve";
  t.drawn();
  if (::testing::Test::HasFatalFailure()) return;

  std::vector<Bounds> drawn;
  for (const std::string &id : ids) drawn.push_back(boundsOf(t, id));

  // Everything selected, the box's top edge dragged an inch to the right.
  ASSERT_TRUE(t.chooseTool(TOOL_OBJECT));
  ASSERT_EQ(t.run("StartRecording"), 1);
  ASSERT_TRUE(t.chooseEdit(kSelectAll)) << "Edit › Select All";
  EXPECT_EQ(VLM_OBListCount(document->selection), 4u);
  const Point grip = t.pixelOf(inches(1.75), inches(1)), inchRight = t.pixelOf(inches(2.75), inches(1));
  t.press(grip);
  t.holdForDragDelay();
  for (int32_t step = 1; step <= 4; ++step)
    t.moveTo({grip.first + (inchRight.first - grip.first) * step / 4, grip.second});
  t.release(inchRight);
  lines = recordedCommands();
  EXPECT_EQ(countStarting(lines, "SELECTOBJECT ALL"), 1u) << joinedLines(lines);
  EXPECT_EQ(countStarting(lines, "MOVE OFFSET " + coordText(kInchUnits, false) + " " + coordText(0, true)), 1u)
      << joinedLines(lines);
  std::vector<Bounds> moved;
  for (size_t i = 0; i < ids.size(); ++i) {
    moved.push_back(boundsOf(t, ids[i]));
    EXPECT_NEAR(moved[i][0], drawn[i][0] + 1.0f, 0.001f) << "object " << i << " moved an inch";
    EXPECT_NEAR(moved[i][1], drawn[i][1], 0.001f) << "object " << i;
  }

  // Undo: the move, then each drawing, the newest first.
  ASSERT_TRUE(t.chooseEdit(kUndo)) << "Edit › Undo";
  ASSERT_EQ(t.objectsOnPage(), 4);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_NEAR(boundsOf(t, ids[i])[0], drawn[i][0], 0.001f) << "object " << i;
  for (int32_t left = 3; left >= 0; --left) {
    ASSERT_TRUE(t.chooseEdit(kUndo)) << "Edit › Undo to " << left << " drawings";
    ASSERT_EQ(t.objectsOnPage(), left);
    const std::vector<std::string> remaining = idsOn(page);
    EXPECT_TRUE(std::equal(remaining.begin(), remaining.end(), ids.begin())) << "the oldest stay";
  }

  // Redo replays the four drawings and the move.
  for (int redo = 0; redo < 5; ++redo) ASSERT_TRUE(t.chooseEdit(kRedo)) << "Edit › Redo";
  ASSERT_EQ(t.objectsOnPage(), 4);
  const std::vector<std::string> replayed = idsOn(page);
  for (size_t i = 0; i < replayed.size(); ++i) {
    const Bounds again = boundsOf(t, replayed[i]);
    for (size_t side = 0; side < 4; ++side) EXPECT_NEAR(again[side], moved[i][side], 0.001f) << i << ", " << side;
  }
}

}  // namespace drawing_job

#endif
