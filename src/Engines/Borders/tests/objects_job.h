// The object palettes' job from start to end, run alike on a document
// window without a display and on GTK, as a person does it: File › Import
// places a picture (the file dialog answered), its palette page halves it
// (50 % typed into both scale fields), the table tool draws a table that
// the cell page cuts to 3 x 3, Tab and Shift-Tab move between its cells,
// the cell page inserts a row, the border tool draws a border and the
// border editor picks another design for it. Edit › Undo then takes the
// steps back one by one. The oracle is the lines recorded and what the
// Get commands answer: after each Undo the page reads as it read before
// the step undone, and nothing else changed.
//
// The picture: tests/data/swatch.png, made by
//   convert -size 64x64 xc:white -fill '#1f3f8f' -draw 'rectangle 0,0 31,31'
//     -fill '#b03020' -draw 'rectangle 32,32 63,63'
//     -fill '#208040' -draw 'circle 47,15 47,4' -depth 8 -strip swatch.png
// No filter of the program reads PNG: the person who picks it is told so
// and imports again, picking tests/data/swatch.bmp, the same pixels made
// from it by
//   convert swatch.png -type TrueColor BMP3:swatch.bmp
#ifndef BORDERS_TESTS_OBJECTS_JOB_H
#define BORDERS_TESTS_OBJECTS_JOB_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host_testing.h"

#include "borders.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace objects_job {

using Point = std::pair<int32_t, int32_t>;
using Cells = std::vector<std::pair<int, int>>;

constexpr int32_t kFileMenu = 100, kImport = 125, kEditMenu = 200, kUndo = 201, kViewMenu = 700, kToolbox = 710,
                  kEditPalette = 711;
constexpr int32_t kTableTool = 32;
constexpr uint16_t kPicturePage = 3031, kCellPage = 3165;
constexpr uint16_t kScaleX = 18, kScaleY = 20;
constexpr uint16_t kInsertRow = 62, kDeleteColumn = 61, kDeleteRow = 63;
constexpr uint16_t kFilterChoice = 101;
constexpr uint32_t kTab = 0x8000003Fu;
constexpr COORD kInchUnits = 1828800;

// A fixture that runs the job gives it: window(), run(line),
// entry(array, key), resultInt(), pixelOf(x, y) in the window,
// chooseTool(mode) and chooseMenu(title, id) (false when it could not be
// chosen), press(point, qualifiers), moveTo(point), release(point), key(code,
// qualifiers) in the document window, palette() (the edit palette, opened
// from the View menu when it is not, where the pointer reaches it),
// click(window, control) and typeInto(window, control, text) (a line feed
// in the text types Return) as the pointer and keys do them, borderTool()
// (the plug-in tool's mode) and jobDone(paper) (called once the steps are
// done, with a point of empty paper).

inline std::string dataFile(const char *name) { return std::string(TALVENOR_JOB_DATA) + "/" + name; }

// The file dialog: the first time the PNG, the second its BMP copy.
struct Files {
  std::vector<std::string> answers;
  int asked = 0;
  static talvenor::host::FileDialogAnswer answer(const talvenor::host::FileDialogRequest &, void *data) {
    auto &files = *static_cast<Files *>(data);
    const int at = files.asked++;
    if (at >= static_cast<int>(files.answers.size())) return {};
    return {true, {files.answers[static_cast<size_t>(at)]}};
  }
};

// The alerts the person reads and answers with their default button.
struct Alerts {
  std::vector<std::string> messages;
  static int32_t answer(int32_t, const char *message, const char *, void *data) {
    static_cast<Alerts *>(data)->messages.push_back(message ? message : "");
    return 1;
  }
};

// What the person does in the requesters that open: confirms the loader's
// choice of filter, and in the border editor clicks the row after the
// border's design (the one before it when it is the last) and OK.
struct Requesters {
  std::vector<uint16_t> opened;
  int32_t picked = -1, was = -1;
  static void answer(WindowHandle *requester, void *data) {
    auto &self = *static_cast<Requesters *>(data);
    const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
    self.opened.push_back(id);
    CtrlHandle *list = requesterControl(requester, talvenor::borders::kEdList);
    if (id == talvenor::borders::kEditorRequester && list) {
      self.pickDesign(requester, list);
      return;
    }
    clickRequesterControl(requester, id == kFilterChoice ? 1 : (requesterControl(requester, 2) ? 2 : 1));
  }
  void pickDesign(WindowHandle *requester, CtrlHandle *list) {
    namespace host = talvenor::host;
    const auto first =
        static_cast<int32_t>(TV_GetReqObjAttr(requester, talvenor::borders::kEdList, CTRLATTR_ScrollPos));
    const auto total = static_cast<int32_t>(TV_GetReqObjAttr(requester, talvenor::borders::kEdList, CTRLATTR_Total));
    auto *node = static_cast<ModuleNode *>(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr));
    const auto *instance = node ? static_cast<talvenor::borders::BorderInstance *>(node->instance) : nullptr;
    was = instance ? instance->selectedrow : -1;
    picked = was + 1 < total ? was + 1 : was - 1;
    const int32_t shown = picked - first;
    auto *view = static_cast<host::View *>(list->view);
    const host::Rect frame = host::ViewFrame(view);
    // The rows share the list's height less its margins.
    const int32_t y = frame.y + 2 + (frame.height - 5) * shown / talvenor::borders::kEdVisibleRows +
                      (frame.height - 5) / (2 * talvenor::borders::kEdVisibleRows);
    host::test::Click(host::ViewWindow(view), frame.x + 10, y, host::kButtonPrimary, 1, 0);
    host::test::RunUntilIdle();
    if (instance && instance->selectedrow != picked) ADD_FAILURE() << "the click picked row " << instance->selectedrow;
    clickRequesterControl(requester, talvenor::borders::kEdOK);
  }
};

// The tool chosen in the toolbox as the pointer chooses it: its button
// clicked, or, when it shares a fly-out with others and is not the one
// the fly-out shows, the fly-out held until its items pop out and let go
// over the tool's cell. False when the toolbox or the tool is missing.
// `placed` gives a control's frame in its window as the desktop placed it.
inline bool pickTool(int32_t mode, talvenor::host::Rect (*placed)(CtrlHandle *control)) {
  namespace host = talvenor::host;
  WindowHandle *toolbox = talvenor::vlm::windows::maintoolboxWindow();
  if (!toolbox) return false;
  refresh_maintoolbox();
  const MainToolItem *item = nullptr;
  for (uint16_t i = 0; i < gd->maintoolcount && !item; ++i)
    if (gd->maintoolitems[i].toolid == mode && gd->maintoolitems[i].controlid) item = &gd->maintoolitems[i];
  const CtrlHandle *control =
      item ? getcontrol(static_cast<CtrlHandle *>(toolbox->maintree), item->controlid) : nullptr;
  if (!control) return false;
  auto *window = static_cast<host::Window *>(toolbox->hostwindow);
  const host::Rect frame = placed(const_cast<CtrlHandle *>(control));
  const int32_t x = frame.x + frame.width / 2, y = frame.y + frame.height / 2;
  const bool flyout = TV_GetReqObjAttr(toolbox, item->controlid, CTRLATTR_Kind) == CTRLKIND_FLYOUT;
  if (!flyout || TV_GetReqObjAttr(toolbox, item->controlid, CTRLATTR_Current) == item->flyoutindex) {
    host::test::Click(window, x, y, host::kButtonPrimary, 1, 0);
    host::test::RunUntilIdle();
    return true;
  }
  host::test::PressButton(window, x, y, host::kButtonPrimary, 0);
  host::test::RunUntilIdle();
  host::test::AdvanceClock(500);
  host::test::RunUntilIdle();
  // The items pop out in cells of the button's size, to its right, or to
  // its left near the screen's edge.
  const host::Bounds outer = host::WindowFrame(window);
  const host::Insets insets = host::WindowInsets(window);
  const int32_t globalX = outer.left + insets.left + frame.x, globalY = outer.top + insets.top + frame.y;
  host::Window *popout = host::test::WindowAt(globalX + frame.width + 5, globalY + 5);
  if (!popout || popout == window) popout = host::test::WindowAt(globalX - 5, globalY + 5);
  int32_t to = x;
  if (popout && popout != window)
    to = host::WindowFrame(popout).left + item->flyoutindex * frame.width + frame.width / 2 - globalX + frame.x;
  host::test::MoveMouse(window, to, y, 0);
  host::test::RunUntilIdle();
  host::test::ReleaseButton(window, to, y, host::kButtonPrimary, 0);
  host::test::RunUntilIdle();
  return true;
}

inline Object *onlyObjectOfKind(const Page *page, uint16_t kind) {
  Object *found = nullptr;
  for (void *node = TV_FirstNode(page->objects); node; node = TV_NextNode(node))
    if (static_cast<Object *>(node)->kind == kind) found = static_cast<Object *>(node);
  return found;
}

inline Cells selectedCells(Document *document, Object *table) {
  Cells cells;
  OBEntry *entry = VLM_FindObjectInOBList(document->selection, table);
  for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_CELL) : nullptr; part; part = VLM_NextPart(part))
    cells.emplace_back(part->cell[0], part->cell[1]);
  std::sort(cells.begin(), cells.end());
  return cells;
}

// The border's design and thickness as its kind data holds them (the
// kind data follows the object's header): the design's sizes and parts.
// GetBorder answers the place only.
inline std::string designOf(Object *border) {
  const auto *data = reinterpret_cast<const talvenor::borders::BorderData *>(reinterpret_cast<const uint8_t *>(border) +
                                                                             sizeof(Object));
  std::string bytes = std::to_string(data->width) + "/" + std::to_string(data->design.designsize) + "/" +
                      std::to_string(data->design.defaultsize) + "/";
  for (uint8_t part : data->design.parts) bytes += std::to_string(part) + ",";
  return bytes;
}

// A result variable as text, whatever its kind.
inline std::string valueText(const MacroVar *value) {
  if (!value) return "?";
  if (value->kind == MACROVAR_TEXT) return value->text ? value->text : "";
  if (value->kind == MACROVAR_INT) return std::to_string(value->integer);
  if (value->kind == MACROVAR_DEC) return std::to_string(value->decimal);
  return "array";
}

// The page as the Get commands read it: each object's id, kind and bounds,
// and what its kind's Get command answers; a border's design besides.
template <class Fixture>
std::string pageState(Fixture &t, const Page *page) {
  std::string state;
  const auto array = [&](const char *name, std::initializer_list<const char *> keys) {
    std::string out;
    for (const char *key : keys) {
      const MacroVar *value = t.entry(name, key);
      out += std::string(" ") + key + "=" + valueText(value);
    }
    return out;
  };
  for (void *node = TV_FirstNode(page->objects); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    const std::string id = std::to_string(object->id);
    state += "object " + id + " kind " + std::to_string(object->kind) + ":";
    if (t.run("GetObject OBJECTID " + id + " BOUNDINGBOX b") == 1)
      state += array("b", {"LEFT", "TOP", "RIGHT", "BOTTOM"});
    else
      state += " GetObject failed";
    if (object->kind == KIND_PICTURE) {
      if (t.run("GetPicture OBJECTID " + id + " POSITION p CONTENTSCALE s CONTENTOFFSET o") == 1)
        state += array("p", {"LEFT", "TOP", "RIGHT", "BOTTOM"}) + array("s", {"X", "Y"}) + array("o", {"X", "Y"});
      else
        state += " GetPicture failed";
    } else if (object->kind == KIND_TABLE) {
      if (t.run("GetTable OBJECTID " + id + " POSITION p ROWS r COLUMNS c") == 1) {
        state += array("p", {"LEFT", "TOP", "RIGHT", "BOTTOM"});
        state += " rows " + valueText(t.variable("r")) + " columns " + valueText(t.variable("c"));
      } else {
        state += " GetTable failed";
      }
    } else if (object->kind == talvenor::borders::kBorderKind) {
      if (t.run("Extension GetBorder OBJECTID " + id + " POSITION p") == 1)
        state += array("p", {"LEFT", "TOP", "RIGHT", "BOTTOM"});
      else
        state += " GetBorder failed";
      state += " design " + designOf(object);
    }
    state += "\n";
  }
  return state;
}

inline size_t countStarting(const std::vector<std::string> &lines, const std::string &head) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(head, 0) == 0; }));
}

// One step of the job: what the page read after it, and its name.
struct Step {
  std::string name, state;
};

// The whole job on the window's first page, which starts empty.
template <class Fixture>
void runJob(Fixture &t) {
  DWindow *window = t.window();
  Document *document = window->document;
  const Page *page = VLM_FindPage(&document->le, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(TV_CountNodes(page->objects), 0u);
  // The program keeps four steps by default; the job takes back more.
  ASSERT_EQ(t.run("SetUndoLevels 16"), 1);
  VLM_ClearUndo(document);
  std::vector<Step> steps{{"the empty page", pageState(t, page)}};
  const auto stepDone = [&](const char *name) {
    steps.push_back({name, pageState(t, page)});
    EXPECT_NE(steps.back().state, steps[steps.size() - 2].state) << name << " changed the page";
    EXPECT_EQ(document->undocount, steps.size() - 1) << name << " is one step to undo";
  };
  // Where the page is in view: the table in its upper left, the picture
  // placed in the middle, the border to the picture's right.
  const CBBox &view = window->visible;
  const COORD left = std::max<COORD>(view.left, 0), top = std::max<COORD>(view.top, 0);
  const auto at = [&](double x, double y) {
    return t.pixelOf(left + static_cast<COORD>(x * kInchUnits), top + static_cast<COORD>(y * kInchUnits));
  };

  // ------------------------------------------------- place the picture
  ASSERT_TRUE(t.chooseTool(TOOL_OBJECT));
  Files files{{dataFile("swatch.png"), dataFile("swatch.bmp")}};
  Requesters requesters;
  Alerts alerts;
  TV_TestSetAlertAnswer(Alerts::answer, &alerts);
  talvenor::host::test::SetFileDialogAnswerer(Files::answer, &files);
  TV_TestSetRequesterHook(Requesters::answer, &requesters);
  // No filter reads the PNG: the import places nothing, records nothing
  // and leaves no step; the person imports again and picks the BMP.
  ASSERT_EQ(t.run("StartRecording"), 1);
  ASSERT_TRUE(t.chooseMenu(kFileMenu, kImport)) << "File › Import...";
  std::vector<std::string> lines = recordedCommands();
  EXPECT_EQ(files.asked, 1);
  EXPECT_TRUE(lines.empty()) << joinedLines(lines);
  EXPECT_EQ(TV_CountNodes(page->objects), 0u);
  EXPECT_EQ(document->undocount, 0);
  EXPECT_EQ(alerts.messages.size(), 1u) << "the person is told";
  ASSERT_EQ(t.run("StartRecording"), 1);
  ASSERT_TRUE(t.chooseMenu(kFileMenu, kImport)) << "File › Import...";
  lines = recordedCommands();
  talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
  EXPECT_EQ(files.asked, 2);

  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0].rfind("PLACEGRAPHIC FILE " + dataFile("swatch.bmp") + " FILTER BMP STATUS AT ", 0), 0u)
      << lines[0];
  Object *picture = onlyObjectOfKind(page, KIND_PICTURE);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(TV_CountNodes(page->objects), 1u);
  ASSERT_EQ(t.run("GetPicture OBJECTID " + std::to_string(picture->id) + " BITMAPSIZE b"), 1);
  EXPECT_EQ(t.entry("b", "W") ? t.entry("b", "W")->integer : -1, 64);
  EXPECT_EQ(t.entry("b", "H") ? t.entry("b", "H")->integer : -1, 64);
  const CBBox placed = reinterpret_cast<PictureObj *>(picture)->frame;
  stepDone("the placing");

  // ----------------------------------------------- halve it on its page
  WindowHandle *palette = t.palette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(talvenor::vlm::windows::editpalettePage(), kPicturePage) << "the picture's page";
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.typeInto(palette, kScaleX, "50%");
  t.typeInto(palette, kScaleY, "50%\n");
  lines = recordedCommands();

  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0].rfind("EDITPICTURE POSITION ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" SCALECONTENT")) << lines[0];
  const PictureObj &p = *reinterpret_cast<PictureObj *>(picture);
  EXPECT_NEAR(p.frame.right - p.frame.left, (placed.right - placed.left) / 2, kInchUnits / 10000 + 1);
  EXPECT_NEAR(p.frame.bottom - p.frame.top, (placed.bottom - placed.top) / 2, kInchUnits / 10000 + 1);
  // The line writes the frame to a ten-thousandth of an inch, and the
  // content's scale follows the frame's.
  EXPECT_NEAR(p.contentscale[0], 500000, 200);
  EXPECT_NEAR(p.contentscale[1], 500000, 200);
  stepDone("the halving");

  // ------------------------------------------- draw and work the table
  ASSERT_TRUE(t.chooseTool(kTableTool));
  const Point from = at(0.5, 0.5), to = at(3.5, 2.5);
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.press(from, 0);
  t.moveTo({(from.first + to.first) / 2, (from.second + to.second) / 2});
  t.moveTo(to);
  t.release(to);
  lines = recordedCommands();
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0].rfind("DRAWTABLE ", 0), 0u) << lines[0];
  Object *table = onlyObjectOfKind(page, KIND_TABLE);
  ASSERT_NE(table, nullptr);
  Table &model = *talvenor::vlm::table::of(table);
  ASSERT_EQ(model.columns, 4);
  ASSERT_EQ(model.rows, 4);
  stepDone("the table drawn");

  // The reshape tool picks a cell by a band drawn inside it; the cell
  // page's buttons then cut its row or column.
  const auto cellPoint = [&](int column, int row, double fx, double fy) {
    const CBBox &box = model.box;
    const COORD w = (box.right - box.left) / model.columns, h = (box.bottom - box.top) / model.rows;
    return t.pixelOf(box.left + static_cast<COORD>(w * (column + fx)), box.top + static_cast<COORD>(h * (row + fy)));
  };
  const auto pickCell = [&](int column, int row) {
    const Point a = cellPoint(column, row, 0.3, 0.3), b = cellPoint(column, row, 0.7, 0.7);
    t.press(a, 0);
    t.moveTo({(a.first + b.first) / 2, (a.second + b.second) / 2});
    t.moveTo(b);
    t.release(b);
  };
  ASSERT_TRUE(t.chooseTool(TOOL_RESHAPE));
  ASSERT_EQ(t.run("StartRecording"), 1);
  pickCell(3, 3);
  lines = recordedCommands();
  ASSERT_EQ(countStarting(lines, "SELECTOBJECT RANGE "), 1u) << joinedLines(lines);
  ASSERT_EQ(selectedCells(document, table), (Cells{{3, 3}}));
  palette = t.palette();
  ASSERT_EQ(talvenor::vlm::windows::editpalettePage(), kCellPage) << "the cell page";
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.click(palette, kDeleteRow);
  EXPECT_EQ(recordedCommands(), std::vector<std::string>{"DELETECELLROW"});
  EXPECT_EQ(model.rows, 3);
  stepDone("the last row deleted");
  pickCell(3, 2);
  ASSERT_EQ(selectedCells(document, table), (Cells{{3, 2}}));
  palette = t.palette();
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.click(palette, kDeleteColumn);
  EXPECT_EQ(recordedCommands(), std::vector<std::string>{"DELETECELLCOLUMN"});
  EXPECT_EQ(model.columns, 3);
  EXPECT_EQ(model.rows, 3);
  stepDone("the last column deleted");

  // Tab and Shift-Tab among the cells: selections, no step to undo.
  pickCell(1, 1);
  ASSERT_EQ(selectedCells(document, table), (Cells{{1, 1}}));
  const uint16_t before = document->undocount;
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.key(kTab, 0);
  EXPECT_EQ(selectedCells(document, table), (Cells{{2, 1}})) << "Tab";
  t.key(kTab, QUAL_SHIFT);
  EXPECT_EQ(selectedCells(document, table), (Cells{{1, 1}})) << "Shift-Tab";
  EXPECT_EQ(recordedCommands(), (std::vector<std::string>{"SELECTCELL NEXT", "SELECTCELL PREVIOUS"}));
  EXPECT_EQ(document->undocount, before);
  EXPECT_EQ(pageState(t, page), steps.back().state);

  palette = t.palette();
  ASSERT_EQ(talvenor::vlm::windows::editpalettePage(), kCellPage);
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.click(palette, kInsertRow);
  EXPECT_EQ(recordedCommands(), std::vector<std::string>{"INSERTCELLROW BEFORE"});
  EXPECT_EQ(model.columns, 3);
  EXPECT_EQ(model.rows, 4);
  stepDone("a row inserted");

  // ---------------------------------------------------------- the border
  ASSERT_TRUE(t.chooseTool(t.borderTool()));
  const COORD cx = (p.frame.left + p.frame.right) / 2, cy = (p.frame.top + p.frame.bottom) / 2;
  const Point corner = t.pixelOf(cx + kInchUnits * 3 / 4, cy - kInchUnits / 2);
  const Point far = t.pixelOf(cx + kInchUnits * 9 / 4, cy + kInchUnits / 2);
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.press(corner, 0);
  t.moveTo({(corner.first + far.first) / 2, (corner.second + far.second) / 2});
  t.moveTo(far);
  t.release(far);
  lines = recordedCommands();
  ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
  EXPECT_EQ(lines[0].rfind("EXTENSION DRAWBORDER ", 0), 0u) << lines[0];
  Object *border = onlyObjectOfKind(page, talvenor::borders::kBorderKind);
  ASSERT_NE(border, nullptr);
  const std::string drawnDesign = designOf(border);
  stepDone("the border drawn");

  // The drawing tools show the general page: the object tool shows the
  // selected border's, the extension's own requester inside the palette.
  ASSERT_TRUE(t.chooseTool(TOOL_OBJECT));
  ASSERT_NE(t.palette(), nullptr);
  auto *module = static_cast<ModuleNode *>(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr));
  auto *instance = module ? static_cast<talvenor::borders::BorderInstance *>(module->instance) : nullptr;
  ASSERT_NE(instance, nullptr);
  ASSERT_NE(instance->editpalette, nullptr);
  EXPECT_EQ(instance->edited, border) << "the page shows the border";
  requesters.opened.clear();
  ASSERT_EQ(t.run("StartRecording"), 1);
  t.click(instance->editpalette, talvenor::borders::kPalEditor);
  lines = recordedCommands();
  EXPECT_EQ(requesters.opened, std::vector<uint16_t>{talvenor::borders::kEditorRequester});
  ASSERT_GE(requesters.picked, 0);
  EXPECT_NE(requesters.picked, requesters.was);
  // The editor's three commands, in one undo group.
  ASSERT_EQ(lines.size(), 5u) << joinedLines(lines);
  EXPECT_EQ(lines[0], "BEGINUNDOGROUP");
  EXPECT_EQ(lines[1].rfind("EXTENSION EDITBORDER BORDERSTYLE ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("EXTENSION SETBORDERCOLOR PRIMARY ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("EXTENSION SETBORDERCOLOR SECONDARY ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "ENDUNDOGROUP");
  EXPECT_NE(designOf(border), drawnDesign) << "another design";
  stepDone("another design");
  TV_TestSetRequesterHook(nullptr, nullptr);
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(alerts.messages.size(), 1u) << "no other alert";
  t.jobDone(t.pixelOf(cx - kInchUnits * 3 / 2, cy + kInchUnits * 3 / 2));
  if (::testing::Test::HasFatalFailure()) return;

  // ----------------------------------------------- Undo, step by step
  for (size_t step = steps.size() - 1; step > 0; --step) {
    SCOPED_TRACE("undoing " + steps[step].name);
    ASSERT_TRUE(t.chooseMenu(kEditMenu, kUndo)) << "Edit › Undo";
    EXPECT_EQ(pageState(t, page), steps[step - 1].state) << "exactly that step went";
    EXPECT_EQ(document->undocount, step - 1);
  }
}

}  // namespace objects_job

#endif
