// The object tool's job from start to end, run alike on a document window
// without a display and on GTK: a page of three boxes as a STARTUP script
// opens it, a drag moves the first an inch to the right, a drag of the third
// with Alt held at the release duplicates it an inch to the right, and a
// rectangle drawn from empty space selects the first two. Edit › Undo three
// times gives back the start, as GetObject reads it, and Edit › Redo
// replays the move and the duplicate. The oracle is the lines recorded and
// what GetObject answers.
#ifndef VELLUMET_TESTS_OBJECTTOOL_JOB_H
#define VELLUMET_TESTS_OBJECTTOOL_JOB_H

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "documents/documents.h"
#include "objects/objects.h"
#include "recording_fixture.h"
#include "windows/windows.h"

namespace objecttool_job {

using Point = std::pair<int32_t, int32_t>;
using Bounds = std::array<float, 4>;

constexpr const char *kBoxes[] = {"1i 1i 2i 2i", "3i 1i 4i 2i", "1i 3i 2i 4i"};
constexpr int32_t kEditMenu = 200, kUndo = 201, kRedo = 202;
constexpr COORD kInchUnits = 1828800;

// A fixture that runs the job gives it: run(line), entry(array, key),
// resultInt(), pixelOf(x, y) in its window, press(point), moveTo(point),
// release(point, qualifiers), holdForDragDelay(), chooseEdit(id) (false when
// the item could not be chosen) and objectsOnPage().

// The page of three boxes, as a STARTUP script opens it: drawn, nothing
// selected, nothing to undo. The boxes' ids.
template <class Fixture>
std::vector<std::string> openPage(Fixture &t, Document *document) {
  std::vector<std::string> ids;
  for (const char *corners : kBoxes) {
    EXPECT_EQ(t.run(std::string("DrawBox ") + corners), 1) << corners;
    ids.push_back(std::to_string(t.resultInt()));
    // Strokes of 4 pixels: ink enough for a picture of the window to
    // tell a box from the paper.
    EXPECT_EQ(t.run("SetStrokeWeight 3pt OBJECTID " + ids.back()), 1);
  }
  EXPECT_EQ(t.run("SelectObject NONE"), 1);
  VLM_ClearUndo(document);
  return ids;
}

// The box's bounds as GetObject answers them, in the user's units.
template <class Fixture>
Bounds boundsOf(Fixture &t, const std::string &id) {
  Bounds bounds{};
  if (t.run("GetObject OBJECTID " + id + " BOUNDINGBOX b") != 1) {
    ADD_FAILURE() << "GetObject " << id;
    return bounds;
  }
  const char *sides[] = {"LEFT", "TOP", "RIGHT", "BOTTOM"};
  for (size_t i = 0; i < bounds.size(); ++i) {
    const MacroVar *side = t.entry("b", sides[i]);
    if (!side) {
      ADD_FAILURE() << "no " << sides[i];
      continue;
    }
    bounds[i] = side->decimal;
  }
  return bounds;
}

template <class Fixture>
std::vector<Bounds> boundsOf(Fixture &t, const std::vector<std::string> &ids) {
  std::vector<Bounds> all;
  for (const std::string &id : ids) all.push_back(boundsOf(t, id));
  return all;
}

inline void expectBounds(const std::vector<Bounds> &seen, const std::vector<Bounds> &expected, const char *when) {
  ASSERT_EQ(seen.size(), expected.size()) << when;
  for (size_t box = 0; box < seen.size(); ++box)
    for (size_t side = 0; side < 4; ++side)
      EXPECT_NEAR(seen[box][side], expected[box][side], 0.001f) << when << ": box " << box << ", side " << side;
}

// A drag of the box by its top edge an inch to the right, in four steps
// after the drag delay; Alt held at the release when `qualifiers` says so.
template <class Fixture>
void dragAnInch(Fixture &t, const Object *box, uint16_t qualifiers) {
  const COORD x = box->coordbox.left + 3 * (box->coordbox.right - box->coordbox.left) / 4, y = box->coordbox.top;
  const Point grip = t.pixelOf(x, y), inchRight = t.pixelOf(x + kInchUnits, y);
  t.press(grip);
  t.holdForDragDelay();
  for (int32_t step = 1; step <= 4; ++step)
    t.moveTo({grip.first + (inchRight.first - grip.first) * step / 4, grip.second});
  t.release(inchRight, qualifiers);
}

// The whole job; the window's document holds the page the job opened.
template <class Fixture>
void runJob(Fixture &t, DWindow *window, const std::vector<std::string> &ids, uint16_t altQualifier) {
  const std::vector<Bounds> start = boundsOf(t, ids);
  Object *first = talvenor::vlm::objectOfId(ids[0].c_str());
  Object *third = talvenor::vlm::objectOfId(ids[2].c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  ASSERT_EQ(t.objectsOnPage(), 3);
  const COORD firstLeft = first->coordbox.left, firstTop = first->coordbox.top;

  ASSERT_EQ(t.run("StartRecording"), 1);
  dragAnInch(t, first, 0);
  dragAnInch(t, third, altQualifier);
  const Point bandFrom = t.pixelOf(3 * kInchUnits / 2, kInchUnits / 2);
  const Point bandTo = t.pixelOf(9 * kInchUnits / 2, 5 * kInchUnits / 2);
  t.press(bandFrom);
  t.moveTo({(bandFrom.first + bandTo.first) / 2, (bandFrom.second + bandTo.second) / 2});
  t.moveTo(bandTo);
  t.release(bandTo, 0);
  const std::vector<std::string> lines = recordedCommands();
  const std::vector<std::pair<std::string, std::string>> expected = {{"SELECTOBJECT RANGE", " FRONTMOST REPLACE"},
                                                                     {"MOVE OFFSET", " NOSNAP"},
                                                                     {"SELECTOBJECT RANGE", " FRONTMOST REPLACE"},
                                                                     {"DUPLICATE OFFSET", " NOSNAP"},
                                                                     {"SELECTOBJECT RANGE", " EVERY REPLACE"}};
  ASSERT_EQ(lines.size(), expected.size()) << joinedLines(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind(expected[i].first, 0), 0u) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(expected[i].second)) << lines[i];
  }
  EXPECT_EQ(lines[1], "MOVE OFFSET " + coordText(kInchUnits, false) + " " + coordText(0, true) + " NOSNAP");
  EXPECT_EQ(lines[3], "DUPLICATE OFFSET " + coordText(kInchUnits, false) + " " + coordText(0, true) + " NOSNAP");
  EXPECT_EQ(VLM_OBListCount(window->document->selection), 2u) << "the rectangle selects two";
  EXPECT_TRUE(VLM_FindObjectInOBList(window->document->selection, first));
  EXPECT_EQ(first->coordbox.left - firstLeft, kInchUnits) << "the first box moved an inch";
  EXPECT_EQ(first->coordbox.top, firstTop);
  const std::vector<Bounds> done = boundsOf(t, ids);
  ASSERT_EQ(t.objectsOnPage(), 4) << "the duplicate";

  // Two steps to take back: the page opened with nothing to undo, so the
  // third Undo finds nothing (its item may be greyed) and changes nothing.
  for (int undo = 0; undo < 2; ++undo) ASSERT_TRUE(t.chooseEdit(kUndo)) << "Edit › Undo";
  t.chooseEdit(kUndo);
  expectBounds(boundsOf(t, ids), start, "undone");
  EXPECT_EQ(t.objectsOnPage(), 3) << "no duplicate";

  for (int redo = 0; redo < 2; ++redo) ASSERT_TRUE(t.chooseEdit(kRedo)) << "Edit › Redo";
  expectBounds(boundsOf(t, ids), done, "redone");
  EXPECT_EQ(t.objectsOnPage(), 4) << "the duplicate again";
}

}  // namespace objecttool_job

#endif
