// The object tool on the desktop, with the pointer the X server moves: a
// click selects a box, a drag moves it an inch with its outlines shown on
// the way, a rubber band over empty space selects two boxes, and Edit ›
// Undo takes the move back. The oracle is the command lines recorded and
// what the window shows against the page walk's drawing.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "screen_fixture.h"
#include "tests/objecttool_job.h"
#include "windows/windows.h"

namespace {

using screen::differ;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint32_t kWhite = 0xFFFFFF;

class GtkObjectTool : public ScreenTest {
 protected:
  // Three boxes, 1 inch square and stroked 3 points wide, on an empty
  // page in a window at 100 %, with nothing that snaps and neither rulers,
  // grid nor guides.
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Document *document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    Job job{*this};
    ids = objecttool_job::openPage(job, document);
    for (const std::string &id : ids) {
      boxes.push_back(talvenor::vlm::objectOfId(id.c_str()));
      ASSERT_NE(boxes.back(), nullptr);
    }
    window = VLM_TestOpenDWindow(document, 900, 720, 1000);
    ASSERT_NE(window, nullptr);
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    VLM_DamageDWindow(window);
    settle();
  }

  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }

  host::Window *screenWindow() { return hostOf(window->window); }
  void press(std::pair<int32_t, int32_t> at) {
    driver::PressButton(screenWindow(), at.first, at.second, host::kButtonPrimary, 0);
    settle();
  }
  void moveTo(std::pair<int32_t, int32_t> at) {
    driver::MoveMouse(screenWindow(), at.first, at.second, 0);
    settle();
  }
  void release(std::pair<int32_t, int32_t> at, uint16_t qualifiers = 0) {
    driver::ReleaseButton(screenWindow(), at.first, at.second, host::kButtonPrimary, qualifiers);
    settle();
    runUntil([&] { return window->dragcallback == nullptr; }, 2000);
  }

  // Recording on, a click on the box's top edge selects it; then, once the double-click
  // time has passed (or a quick machine would take the press for the
  // click's second), a press on the edge held for the drag delay and moves
  // an inch to the right in four steps. Where the pointer ends.
  std::pair<int32_t, int32_t> selectAndDragAnInch(const CBBox &start) {
    EXPECT_EQ(run("StartRecording"), 1);
    const auto edge = pixelOf(start.left + kInch / 4, start.top);
    press(edge);
    release(edge);
    EXPECT_EQ(VLM_OBListCount(window->document->selection), 1u) << "the click selects the box";
    gd->dragdelay = 2;
    driver::AdvanceClock(1000);
    const auto grip = pixelOf(start.left + 3 * kInch / 4, start.top);
    const auto inchRight = pixelOf(start.left + 3 * kInch / 4 + kInch, start.top);
    press(grip);
    driver::AdvanceClock(600);
    for (int32_t step = 1; step <= 4; ++step)
      moveTo({grip.first + (inchRight.first - grip.first) * step / 4, grip.second});
    EXPECT_EQ(window->dragcallback, Rdrag_objectoutline);
    return inchRight;
  }

  // The lines recorded since recording began, one a string.
  static std::vector<std::string> lines() {
    std::vector<std::string> all;
    std::string text = recordedLines();
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      if (end > start) all.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return all;
  }

  // How many pixels of a row of the picture, from x0 to x1, differ from
  // the white of the page by more than `limit`.
  static int32_t inkedAlong(const Picture &picture, int32_t x0, int32_t x1, int32_t y, int limit) {
    int32_t inked = 0;
    for (int32_t x = x0; x <= x1; ++x) inked += differ(picture.pixel(x, y), kWhite, limit);
    return inked;
  }

  // The fixture as the start-to-end job drives it.
  struct Job {
    GtkObjectTool &t;
    int32_t run(const std::string &line) { return t.run(line); }
    static int32_t resultInt() { return GtkObjectTool::resultInt(); }
    static const MacroVar *entry(const std::string &array, const std::string &key) {
      return GtkObjectTool::entry(array, key);
    }
    std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) { return t.pixelOf(x, y); }
    // Each press a second after the last, as the job's presses are far
    // apart: none is the second of a double click.
    void press(std::pair<int32_t, int32_t> at) {
      driver::AdvanceClock(1000);
      t.press(at);
    }
    void moveTo(std::pair<int32_t, int32_t> at) { t.moveTo(at); }
    void release(std::pair<int32_t, int32_t> at, uint16_t qualifiers) { t.release(at, qualifiers); }
    static void holdForDragDelay() { driver::AdvanceClock(600); }
    bool chooseEdit(int32_t id) { return choose(t.window, objecttool_job::kEditMenu, id); }
    int32_t objectsOnPage() const {
      const Page *page = VLM_FindPage(&t.window->document->le, 1);
      return page ? TV_CountNodes(page->objects) : -1;
    }
  };

  std::vector<std::string> ids;
  std::vector<Object *> boxes;
  DWindow *window = nullptr;
};

TEST_F(GtkObjectTool, ClickSelectsDragMovesAndARubberBandSelectsTwo) {
  Object *first = boxes[0];
  const CBBox start = first->coordbox;
  const auto inchRight = selectAndDragAnInch(start);
  ASSERT_EQ(window->dragcallback, Rdrag_objectoutline);
  const auto during = shot(window->window, "objecttool_move_drag.png");
  ASSERT_NE(during, nullptr);
  EXPECT_GE(during->width(), window->viewwidth);
  EXPECT_GE(during->height(), window->viewheight);
  // The outline where the box is going, black, and the box where it still
  // is, in its own grey.
  const auto movedLeft = pixelOf(start.left + kInch, start.top), movedRight = pixelOf(start.right + kInch, start.top);
  const int32_t span = movedRight.first - movedLeft.first;
  ASSERT_GT(span, 40);
  EXPECT_GT(inkedAlong(*during, movedLeft.first + 8, movedRight.first - 8, movedLeft.second, 128), (span - 16) * 8 / 10)
      << "the outline shows an inch to the right";
  const auto oldLeft = pixelOf(start.left, start.top);
  EXPECT_GT(inkedAlong(*during, oldLeft.first + span / 2 + 8, oldLeft.first + span - 8, oldLeft.second, 32),
            (span / 2 - 16) * 8 / 10)
      << "the box stays where it was until the release";
  release(inchRight);
  EXPECT_EQ(first->coordbox.left - start.left, kInch) << "the box moved an inch";
  EXPECT_EQ(first->coordbox.top, start.top);
  expectPageWalk(window, "objecttool_after_move");

  // A rubber band from empty space over the moved box and the second one.
  const auto bandFrom = pixelOf(3 * kInch / 2, kInch / 2), bandTo = pixelOf(9 * kInch / 2, 5 * kInch / 2);
  press(bandFrom);
  moveTo({(bandFrom.first + bandTo.first) / 2, (bandFrom.second + bandTo.second) / 2});
  moveTo(bandTo);
  ASSERT_EQ(window->dragcallback, Rdrag_objectselect);
  release(bandTo);
  EXPECT_EQ(VLM_OBListCount(window->document->selection), 2u) << "the band selects the moved box and the second";
  EXPECT_TRUE(VLM_FindObjectInOBList(window->document->selection, first));
  EXPECT_TRUE(VLM_FindObjectInOBList(window->document->selection, boxes[1]));

  const std::vector<std::string> recorded = lines();
  ASSERT_GE(recorded.size(), 3u) << recordedLines();
  const std::vector<std::string> expected = {"SELECTOBJECT RANGE", "MOVE OFFSET", "SELECTOBJECT RANGE"};
  const std::vector<std::string> endings = {" FRONTMOST REPLACE", " NOSNAP", " EVERY REPLACE"};
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string &line = recorded[recorded.size() - expected.size() + i];
    EXPECT_EQ(line.rfind(expected[i], 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(endings[i])) << line;
  }

  ASSERT_TRUE(choose(window, 200, 201)) << "Edit › Undo";
  EXPECT_EQ(first->coordbox.left, start.left) << "undo takes the move back";
  expectPageWalk(window, "objecttool_after_undo");
}

// The object tool's whole job on the desktop, as without a display; the
// window then shows what the page walk draws.
TEST_F(GtkObjectTool, TheWholeJobUndoneAndRedone) {
  gd->dragdelay = 2;
  Job job{*this};
  objecttool_job::runJob(job, window, ids, host::kQualOption);
  expectPageWalk(window, "objecttool_after_redo");
}

// Alt held at the release of a move drag leaves the box where it was and
// puts its duplicate an inch to the right: the X server's pointer carries
// the Alt key the driver holds down through it.
TEST_F(GtkObjectTool, AltAtTheReleaseOfADragDuplicatesTheBox) {
  Object *third = boxes[2];
  const CBBox start = third->coordbox;
  release(selectAndDragAnInch(start), host::kQualOption);

  const std::vector<std::string> recorded = lines();
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back().rfind("DUPLICATE OFFSET", 0), 0u) << recorded.back();
  EXPECT_EQ(third->coordbox.left, start.left) << "the box stays";
  const Page *page = VLM_FindPage(&window->document->le, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(TV_CountNodes(page->objects), 4) << "three boxes and the duplicate";
  const auto *copy = static_cast<const Object *>(TV_LastNode(page->objects));
  EXPECT_NE(copy, third);
  EXPECT_EQ(copy->coordbox.left - start.left, kInch) << "an inch to the right";
  EXPECT_EQ(copy->coordbox.top, start.top);
  expectPageWalk(window, "objecttool_after_duplicate");
}

// The person's story with a group: two boxes selected by a rubber band,
// Objects › Group, the group's bottom-right handle dragged an inch out,
// the group turned 30 degrees with the rotate tool (its outlines turn on
// the way), and Edit › Undo three times gives back the two boxes as they
// were, neither grouped nor turned.
TEST_F(GtkObjectTool, TwoBoxesGroupedResizedAndTurnedComeBackInThreeUndos) {
  gd->dragdelay = 2;
  ASSERT_EQ(run("DeleteObject OBJECTID " + ids[2]), 1);
  VLM_ClearUndo(window->document);
  const Page *page = VLM_FindPage(&window->document->le, 1);
  ASSERT_NE(page, nullptr);
  const CBBox firstStart = boxes[0]->coordbox, secondStart = boxes[1]->coordbox;
  const auto bandFrom = pixelOf(kInch / 2, kInch / 2), bandTo = pixelOf(9 * kInch / 2, 5 * kInch / 2);
  press(bandFrom);
  moveTo(bandTo);
  release(bandTo);
  ASSERT_EQ(VLM_OBListCount(window->document->selection), 2u) << "the band selects both boxes";
  ASSERT_TRUE(choose(window, 500, 531)) << "Objects › Group";
  ASSERT_EQ(TV_CountNodes(page->objects), 1) << "one group";
  Object *group = static_cast<Object *>(TV_FirstNode(page->objects));
  ASSERT_EQ(group->kind, KIND_GROUP);
  ASSERT_EQ(run("StartRecording"), 1);

  // The bottom-right handle an inch out, right and down.
  const CBBox bounds = talvenor::vlm::group::groupOf(group).bounds;
  const auto corner = pixelOf(bounds.right, bounds.bottom), out = pixelOf(bounds.right + kInch, bounds.bottom + kInch);
  driver::AdvanceClock(1000);
  press(corner);
  ASSERT_EQ(window->dragcallback, Rresize_group);
  driver::AdvanceClock(600);
  for (int32_t step = 1; step <= 4; ++step)
    moveTo({corner.first + (out.first - corner.first) * step / 4,
            corner.second + (out.second - corner.second) * step / 4});
  release(out);
  EXPECT_EQ(talvenor::vlm::group::groupOf(group).bounds.right, bounds.right + kInch);
  EXPECT_EQ(talvenor::vlm::group::groupOf(group).bounds.bottom, bounds.bottom + kInch);

  // Turned 30 degrees about its centre by the second box's right edge.
  ASSERT_EQ(run("SETTOOLMODE ROTATE"), 1);
  settle();
  const CBBox edge = boxes[1]->coordbox;
  // Low on the edge, so that the turned point lies clear of both boxes.
  const COORD sx = edge.right, sy = edge.top + 9 * (edge.bottom - edge.top) / 10;
  const double cx = group->centerx, cy = group->centery, turn = M_PI / 6;
  const auto grip = pixelOf(sx, sy);
  const auto turned = pixelOf(static_cast<COORD>(cx + (sx - cx) * std::cos(turn) + (sy - cy) * std::sin(turn)),
                              static_cast<COORD>(cy - (sx - cx) * std::sin(turn) + (sy - cy) * std::cos(turn)));
  const auto before = shot(window->window, "group_before_turn.png");
  ASSERT_NE(before, nullptr);
  driver::AdvanceClock(1000);
  press(grip);
  ASSERT_EQ(window->dragcallback, Rrotate_objectoutline);
  driver::AdvanceClock(600);
  for (int32_t step = 1; step <= 4; ++step)
    moveTo(
        {grip.first + (turned.first - grip.first) * step / 4, grip.second + (turned.second - grip.second) * step / 4});
  const auto during = shot(window->window, "group_turn_drag.png");
  ASSERT_NE(during, nullptr);
  int32_t inkedThere = 0, inkedBefore = 0;
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx) {
      inkedThere += differ(during->pixel(turned.first + dx, turned.second + dy), kWhite, 128);
      inkedBefore += differ(before->pixel(turned.first + dx, turned.second + dy), kWhite, 128);
    }
  EXPECT_GT(inkedThere, 0) << "the turned outline passes under the pointer";
  EXPECT_EQ(inkedBefore, 0) << "where nothing was before";
  release(turned);
  // The angle is the pointer's direction less the start's, each within a
  // turn: a start just below the axis gives -330 degrees, the same turn.
  EXPECT_NEAR((group->angle1 % 360000 + 360000) % 360000, 30000, 1000) << group->angle1;
  EXPECT_EQ(group->angle1, group->angle2);
  expectPageWalk(window, "group_after_turn");
  const std::vector<std::string> recorded = lines();
  ASSERT_EQ(recorded.size(), 2u) << recordedLines();
  EXPECT_EQ(recorded[0].rfind("EDITGROUP POSITION ", 0), 0u) << recorded[0];
  EXPECT_TRUE(recorded[0].ends_with(" ADJUST")) << recorded[0];
  EXPECT_EQ(recorded[1].rfind("ROTATE ", 0), 0u) << recorded[1];

  for (int undo = 0; undo < 3; ++undo) ASSERT_TRUE(choose(window, 200, 201)) << "Edit › Undo";
  ASSERT_EQ(TV_CountNodes(page->objects), 2) << "the two boxes, ungrouped";
  for (const auto &[box, start] : {std::pair{boxes[0], firstStart}, std::pair{boxes[1], secondStart}}) {
    EXPECT_EQ(box->node.parent, page);
    EXPECT_EQ(box->coordbox.left, start.left);
    EXPECT_EQ(box->coordbox.top, start.top);
    EXPECT_EQ(box->coordbox.right, start.right);
    EXPECT_EQ(box->coordbox.bottom, start.bottom);
    EXPECT_EQ(box->angle1, 0);
    EXPECT_EQ(box->angle2, 0);
  }
  expectPageWalk(window, "group_after_undo");
}

// The reshape tool on the desktop: a path's points get their handles when
// it is selected, the selected point its mark and its incoming control,
// and with the selection gone the window is as before.
TEST_F(GtkObjectTool, TheReshapeToolShowsAPathsPointsAndTheSelectedPointsControl) {
  ASSERT_EQ(run("CreatePath 1 1 1 1"), 1) << errorText();
  const std::string id = " OBJECTID " + std::to_string(resultInt());
  ASSERT_EQ(run("AddPoint MOVETO 3i 3i CURVETO 3i 4i 5i 4i 5i 3i LINETO 6i 4i" + id), 1) << errorText();
  ASSERT_EQ(run("SelectObject NONE"), 1);
  VLM_LeaveTool(window);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  VLM_EnterTool(window);
  VLM_DamageDWindow(window);
  settle();
  // How many pixels about a page point differ between two pictures.
  const auto changed = [&](const Picture &a, const Picture &b, COORD x, COORD y) {
    const auto [px, py] = pixelOf(x, y);
    int32_t count = 0;
    for (int32_t dy = -3; dy <= 3; ++dy)
      for (int32_t dx = -3; dx <= 3; ++dx) count += differ(a.pixel(px + dx, py + dy), b.pixel(px + dx, py + dy), 64);
    return count;
  };
  const auto plain = shot(window->window, "reshape_plain.png");
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(run("SelectObject" + id), 1) << errorText();
  settle();
  const auto handles = shot(window->window, "reshape_handles.png");
  ASSERT_NE(handles, nullptr);
  for (const auto &[x, y] : {std::pair{3 * kInch, 3 * kInch}, {5 * kInch, 3 * kInch}, {6 * kInch, 4 * kInch}})
    EXPECT_GT(changed(*plain, *handles, x, y), 4) << "a handle on the point at " << x << ", " << y;
  EXPECT_EQ(changed(*plain, *handles, 5 * kInch, 4 * kInch), 0) << "no control while no point is selected";
  ASSERT_EQ(run("SelectPoint POINTINDEX 1" + id), 1) << errorText();
  settle();
  const auto marked = shot(window->window, "reshape_marked.png");
  ASSERT_NE(marked, nullptr);
  EXPECT_GT(changed(*plain, *marked, 5 * kInch, 4 * kInch), 4) << "the incoming control of the selected point";
  EXPECT_EQ(changed(*plain, *marked, 3 * kInch, 4 * kInch), 0) << "the start's outgoing control stays hidden";
  ASSERT_EQ(run("SelectObject NONE"), 1);
  settle();
  const auto after = shot(window->window, "reshape_after.png");
  ASSERT_NE(after, nullptr);
  for (const auto &[x, y] : {std::pair{3 * kInch, 3 * kInch}, {5 * kInch, 3 * kInch}, {5 * kInch, 4 * kInch}})
    EXPECT_EQ(changed(*plain, *after, x, y), 0) << "nothing left at " << x << ", " << y;
}

}  // namespace
