// The layer palette without a display: the rows of a page's and a
// pasteboard's drawings with the plain objects between them counted, the
// command lines its clicks and buttons issue (read back through the
// recorder, the model and the Get commands), and what it shows without a
// window or without a drawing.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "objects/objects.h"
#include "tests/program_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/tests/palette_fixture.h"
#include "windows/windows.h"

namespace layerpalette_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;
using talvenor::vlm::objectOfId;
using talvenor::vlm::windows::layerpaletteWindow;

constexpr uint16_t kNewLayer = 10, kInfo = 11, kDissolve = 12, kForward = 15, kBackward = 16, kList = 20;
constexpr uint16_t kButtons[] = {kNewLayer, kInfo, kDissolve, kForward, kBackward};
constexpr uint16_t kFirstImage = 553, kLastImage = 566;

// A row as the list view shows it: its first text, its number (-1 for
// none), the image of each item (0 for an item without one; -1 for a text
// or a number), each item's width, and whether its text is highlighted.
struct ShownRow {
  std::string text;
  int32_t number = -1;
  std::vector<int32_t> images;
  std::vector<int32_t> widths;
  bool highlighted = false;
};

class LayerPalette : public PaletteTest {
 protected:
  // A document of three pages, the last two a spread, its window on page 1
  // and the layer palette open.
  void SetUp() override {
    PaletteTest::SetUp();
    document = VLM_TestCreateDocument(3, 1);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
    VLM_OpenPalette(PALETTE_LAYER);
    ASSERT_NE(layerpaletteWindow(), nullptr);
    EXPECT_EQ(gd->palettes[PALETTE_LAYER].open, 1);
    driver::RunUntilIdle();
    refresh_layerpalette();
  }

  Object *box(const std::string &corners, int32_t page = 1) {
    if (run("DrawBox " + corners + " PAGE " + std::to_string(page)) != 1) return nullptr;
    return objectOfId(std::to_string(resultInt()).c_str());
  }

  // A drawing named `name` made of the objects, in the backmost one's place.
  Object *drawing(const std::vector<Object *> &content, const std::string &name) {
    std::string line = "CreateDrawing OBJECTIDLIST " + std::to_string(content.size());
    for (const Object *o : content) line += " " + std::to_string(o->id);
    if (run(line) != 1) return nullptr;
    Object *made = objectOfId(std::to_string(resultInt()).c_str());
    if (made && run("SetDrawing NAME " + name + " OBJECTID " + std::to_string(made->id)) != 1) return nullptr;
    return made;
  }

  // Page 1 with three plain objects behind the drawing "Sky" (which holds
  // one box) and ten in front of it.
  Object *tenInFrontThreeBehind() {
    for (int i = 0; i < 3; ++i)
      if (!box("1 1 2 2")) return nullptr;
    Object *inside = box("3 3 4 4");
    Object *sky = inside ? drawing({inside}, "Sky") : nullptr;
    for (int i = 0; i < 10 && sky; ++i)
      if (!box("5 5 6 6")) return nullptr;
    return sky;
  }

  static int32_t imageId(uintptr_t value) {
    if (!value) return 0;
    for (uint16_t id = kFirstImage; id <= kLastImage; ++id)
      if (reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, id)) == value) return id;
    return 1;  // an image of no other row
  }

  static List *shownList() {
    return reinterpret_cast<List *>(TV_GetReqObjAttr(layerpaletteWindow(), kList, CTRLATTR_List));
  }

  static std::vector<ShownRow> rows() {
    std::vector<ShownRow> shown;
    for (void *node = TV_FirstNode(shownList()); node; node = TV_NextNode(node)) {
      ShownRow row;
      for (const auto *item = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
           item && item->type != NRTYPE_END; ++item) {
        row.widths.push_back(item->width);
        if (item->type == NRTYPE_ICON) {
          row.images.push_back(imageId(item->value));
          continue;
        }
        row.images.push_back(-1);
        if (item->type == NRTYPE_TEXT && row.text.empty()) {
          row.text = reinterpret_cast<const char *>(item->value);
          row.highlighted = item->reserved1 != 0;
        }
        if (item->type == NRTYPE_NUMBER) row.number = static_cast<int32_t>(item->value);
      }
      shown.push_back(row);
    }
    return shown;
  }

  static std::vector<std::string> texts() {
    std::vector<std::string> shown;
    for (const ShownRow &row : rows()) shown.push_back(row.text);
    return shown;
  }

  static int32_t rowOf(const std::string &text) {
    const std::vector<std::string> shown = texts();
    const auto found = std::find(shown.begin(), shown.end(), text);
    if (found == shown.end()) ADD_FAILURE() << "no row \"" << text << "\"";
    return found == shown.end() ? -1 : static_cast<int32_t>(found - shown.begin());
  }

  static uintptr_t attr(uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(layerpaletteWindow(), id, tag); }
  static int32_t current() { return static_cast<int32_t>(attr(kList, CTRLATTR_Current)); }

  // The user clicks item `item` of row `row` in the list, as the list view
  // shows it: the rows' height is the tallest row's.
  static void clickItem(int32_t row, size_t item) {
    WindowHandle *palette = layerpaletteWindow();
    CtrlHandle *control = requesterControl(palette, kList);
    ASSERT_NE(control, nullptr);
    int32_t height = 16;
    for (void *node = TV_FirstNode(shownList()); node; node = TV_NextNode(node)) {
      int32_t w = 0, h = 0;
      calcnamefieldsize(control, reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)), &w, &h);
      height = std::max(height, h);
    }
    const std::vector<ShownRow> shown = rows();
    ASSERT_LT(static_cast<size_t>(row), shown.size());
    ASSERT_LT(item, shown[row].widths.size());
    int32_t x = 0;
    for (size_t i = 0; i < item; ++i) x += shown[row].widths[i];
    x += std::max(shown[row].widths[item] / 2, 1);
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
    ASSERT_LT(x, frame.width) << "the item lies inside the list";
    // A second apart, so that no click is the second of a double click.
    driver::AdvanceClock(1000);
    driver::Click(host::ViewWindow(static_cast<host::View *>(control->view)), frame.x + x,
                  frame.y + 1 + row * height + height / 2, host::kButtonPrimary, 1, 0);
    driver::RunUntilIdle();
  }

  static void press(uint16_t id) {
    clickRequesterControl(layerpaletteWindow(), id);
    driver::RunUntilIdle();
  }

  // What the palette shows once the pending refreshes are done.
  static void refreshed() {
    refresh_interface();
    refresh_layerpalette();
  }

  static std::string idWords(const Object *object) { return "OBJECTID " + std::to_string(object->id); }

  std::vector<uint32_t> pageObjects() {
    std::vector<uint32_t> ids;
    EXPECT_GT(run("GetObjects ids PAGE 1"), 0) << errorText();
    const int32_t count = resultInt();
    for (int32_t value : integers("ids")) ids.push_back(static_cast<uint32_t>(value));
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    return ids;
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

// ------------------------------------------------------------ the rows

TEST_F(LayerPalette, TenInFrontAndThreeBehindGiveACountRowOnEitherSideOfTheDrawing) {
  Object *sky = tenInFrontThreeBehind();
  ASSERT_NE(sky, nullptr) << errorText();
  refreshed();
  const std::vector<ShownRow> shown = rows();
  ASSERT_EQ(shown.size(), 5u) << "page, 10 objects, the drawing, 3 objects, pasteboard";
  const struct {
    const char *text;
    int32_t number;
    std::vector<int32_t> images;  // by item
    bool highlighted;
  } kRows[] = {
      // No active layer: the page's and the pasteboard's rows carry the mark.
      {"Page 1", 13, {559, 562, -1, -1}, true},
      // Level 2 under the open page: the tree line of level 1, the branch.
      {"10 objects", -1, {0, 566, 564, -1}, false},
      // The mark, the tree line, closed, the name, its one box, editable, visible.
      {"Sky", 1, {0, 566, 561, -1, -1, 557, 553}, false},
      {"3 objects", -1, {0, 566, 565, -1}, false},
      // The pasteboard is closed: it lists no count row.
      {"Pasteboard", 0, {559, 561, -1, -1}, true},
  };
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].text, kRows[i].text);
    EXPECT_EQ(shown[i].number, kRows[i].number);
    EXPECT_EQ(shown[i].images, kRows[i].images);
    EXPECT_EQ(shown[i].highlighted, kRows[i].highlighted);
  }
  // The columns: the mark's and the tree's from their images, the count 30.
  const std::vector<int32_t> &widths = shown[2].widths;
  ASSERT_EQ(widths.size(), 7u);
  const int32_t inner = static_cast<int32_t>(attr(kList, CTRLATTR_ViewWidth));
  EXPECT_EQ(widths[0], 14);
  EXPECT_EQ(widths[1], 12);
  EXPECT_EQ(widths[2], 12);
  EXPECT_EQ(widths[3], inner - 14 - 14 - 14 - 34 - 2 * 12) << "the name column less two tree columns";
  EXPECT_EQ(widths[4], 30);
  EXPECT_EQ(widths[5], 14);
  EXPECT_EQ(widths[6], 14);
  int32_t sum = 0;
  for (int32_t w : widths) sum += w;
  EXPECT_EQ(sum, inner - 4) << "the row fills the list but its inset";
  EXPECT_EQ(shown[0].widths[2], inner - 4 - 14 - 12 - 30) << "the title's column";
}

// Nested drawings step one tree column in; the tree line of a level shows
// only while that level's drawing has objects behind it.
TEST_F(LayerPalette, NestedDrawingsAreIndentedAndTheirTreeLinesShowWhereRowsFollow) {
  Object *back = box("1 1 2 2");
  Object *inner = box("3 3 4 4");
  Object *innerdrawing = inner ? drawing({inner}, "Inner") : nullptr;
  ASSERT_NE(innerdrawing, nullptr) << errorText();
  Object *outer = drawing({innerdrawing}, "Outer");
  ASSERT_NE(outer, nullptr) << errorText();
  ASSERT_NE(back, nullptr);
  outer->flags |= OBFLAG_LAYEROPEN;
  refreshed();
  // Outer (level 2) has the box behind it; Inner (level 3) lies in Outer.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Page 1", "Outer", "Inner", "1 object", "Pasteboard"}));
  const std::vector<ShownRow> shown = rows();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[1].images, (std::vector<int32_t>{0, 566, 563, -1, -1, 557, 553}));
  EXPECT_EQ(shown[2].images, (std::vector<int32_t>{0, 566, 566, 561, -1, -1, 557, 553}))
      << "Outer has the box behind it: its level goes on below Inner";
  EXPECT_EQ(shown[2].number, 1);
  EXPECT_EQ(shown[1].number, 0) << "Outer holds a drawing and no plain object";
  EXPECT_EQ(shown[2].widths[4], shown[1].widths[3] - shown[1].widths[1]) << "one tree column narrower";
  // Sent to the back, Outer has nothing behind it: its level ends with it.
  ASSERT_EQ(run("SendToBack " + idWords(outer)), 1) << errorText();
  refreshed();
  ASSERT_EQ(texts(), (std::vector<std::string>{"Page 1", "1 object", "Outer", "Inner", "Pasteboard"}));
  const std::vector<ShownRow> after = rows();
  EXPECT_EQ(after[1].images, (std::vector<int32_t>{0, 566, 564, -1})) << "a drawing follows the count row";
  EXPECT_EQ(after[3].images, (std::vector<int32_t>{0, 566, 0, 561, -1, -1, 557, 553}));
}

// The titles of the page row: a page by its shown number, a spread by its
// first and last, the pasteboard open with its count row.
TEST_F(LayerPalette, ThePageRowNamesThePageOrTheSpreadAndThePasteboardListsItsObjects) {
  ASSERT_EQ(run("SetPageNumbering START CUSTOM 5"), 1) << errorText();
  ASSERT_NE(box("1 1 2 2", 2), nullptr) << errorText();
  ASSERT_EQ(run("DrawBox -3 1 -2 2 PAGE 1"), 1) << errorText();
  Object *off = objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(off, nullptr);
  ASSERT_EQ(talvenor::vlm::typeOf(off->node.parent), NODETYPE_DOCUMENT) << "off the page: on the pasteboard";
  document->le.status |= 0x1000u;
  refreshed();
  EXPECT_EQ(texts(), (std::vector<std::string>{"Page 5", "Pasteboard", "1 object"}));
  EXPECT_EQ(rows()[2].images, (std::vector<int32_t>{0, 0, 565, -1})) << "no tree line under the pasteboard";
  EXPECT_EQ(rows()[1].images, (std::vector<int32_t>{559, 563, -1, -1}));
  ASSERT_EQ(run("Display PAGE 2"), 1) << errorText();
  refreshed();
  EXPECT_EQ(texts(), (std::vector<std::string>{"Pages 6-7", "1 object", "Pasteboard", "1 object"}));
  ASSERT_EQ(run("Display MPG LEFT"), 1) << errorText();
  refreshed();
  EXPECT_EQ(texts()[0], "Page Left");
}

// ------------------------------------------------------------ clicks

// Each part of a row clicked: the line it records, and what the document
// says after it.
TEST_F(LayerPalette, TheColumnsOfARowIssueTheirCommands) {
  Object *sky = tenInFrontThreeBehind();
  ASSERT_NE(sky, nullptr) << errorText();
  refreshed();
  const std::string id = idWords(sky);
  const struct {
    const char *row;
    size_t item;
    std::string line;  // empty: nothing recorded
    std::function<void()> check;
  } kCases[] = {
      {"Sky", 0, "SELECTACTIVELAYER " + id,
       [&] {
         EXPECT_EQ(window->activelayer, sky);
         EXPECT_EQ(rows()[rowOf("Sky")].images[0], 559) << "the mark moves to the layer";
         EXPECT_TRUE(rows()[rowOf("Sky")].highlighted);
         EXPECT_EQ(rows()[0].images[0], 0);
       }},
      {"Sky", 5, "EDITDRAWING LAYER NONEDITABLE " + id,
       [&] {
         EXPECT_EQ(run("SelectActiveLayer " + id), 0) << "a locked layer cannot be the active one";
         EXPECT_EQ(error(), 1011u);
         EXPECT_EQ(rows()[rowOf("Sky")].images[5], 558);
       }},
      {"Sky", 5, "EDITDRAWING LAYER EDITABLE " + id, [&] { EXPECT_EQ(rows()[rowOf("Sky")].images[5], 557); }},
      {"Sky", 6, "EDITDRAWING LAYER INVISIBLE " + id,
       [&] {
         EXPECT_NE(sky->flags & OBFLAG_INVISIBLE, 0u);
         EXPECT_EQ(rows()[rowOf("Sky")].images[6], 554);
       }},
      {"Sky", 6, "EDITDRAWING LAYER VISIBLE " + id, [&] { EXPECT_EQ(sky->flags & OBFLAG_INVISIBLE, 0u); }},
      // Opening a drawing records nothing; its box is counted in a row of its own.
      {"Sky", 2, "",
       [&] {
         EXPECT_NE(sky->flags & OBFLAG_LAYEROPEN, 0u);
         EXPECT_EQ(texts(),
                   (std::vector<std::string>{"Page 1", "10 objects", "Sky", "1 object", "3 objects", "Pasteboard"}));
       }},
      {"Page 1", 0, "SELECTACTIVELAYER NONE", [&] { EXPECT_EQ(window->activelayer, nullptr); }},
      {"Page 1", 1, "",
       [&] {
         EXPECT_EQ(texts(), (std::vector<std::string>{"Page 1", "Sky", "1 object", "Pasteboard"}))
             << "a closed page lists its drawings without count rows";
         EXPECT_EQ(rows()[0].images[1], 560);
       }},
      {"Page 1", 2, "", [] {}},
      {"Pasteboard", 1, "", [&] { EXPECT_NE(document->le.status & 0x1000u, 0u); }},
      {"1 object", 3, "", [] {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(std::string(c.row) + " item " + std::to_string(c.item));
    const int32_t row = rowOf(c.row);
    ASSERT_GE(row, 0);
    const std::string lines = recordedBy([&] { clickItem(row, c.item); });
    EXPECT_EQ(current(), row) << "the click makes the row current";
    EXPECT_EQ(attr(kForward, CTRLATTR_Disabled), std::string(c.row) == "Sky" ? 0u : 1u)
        << "the drawing buttons serve drawing rows alone";
    if (c.line.empty())
      EXPECT_EQ(lines, "");
    else
      EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    refreshed();
    c.check();
  }
}

// Forward and backward move the drawing one step and keep its row current
// where the rows change round it; dissolving takes the drawing away.
TEST_F(LayerPalette, TheButtonsMoveTheDrawingKeepingItCurrentAndDissolveIt) {
  Object *sky = tenInFrontThreeBehind();
  ASSERT_NE(sky, nullptr) << errorText();
  refreshed();
  clickItem(rowOf("Sky"), 3);
  ASSERT_EQ(current(), 2);
  const std::string id = idWords(sky);
  const struct {
    std::string before;  // a line run first
    uint16_t button;
    const char *line;
    size_t place;  // of the drawing among the page's objects, from the back
    std::vector<std::string> texts;
  } kCases[] = {
      {"", kForward, "BRINGFORWARD", 4, {"Page 1", "9 objects", "Sky", "4 objects", "Pasteboard"}},
      {"", kBackward, "SENDBACKWARD", 3, {"Page 1", "10 objects", "Sky", "3 objects", "Pasteboard"}},
      {"", kBackward, "SENDBACKWARD", 2, {"Page 1", "11 objects", "Sky", "2 objects", "Pasteboard"}},
      // Moved to an end by script and chosen again: the drawing's row moves
      // up and down by a row as the count row in front of it comes and goes.
      {"SendToBack " + id, kForward, "BRINGFORWARD", 1, {"Page 1", "12 objects", "Sky", "1 object", "Pasteboard"}},
      {"BringToFront " + id, kBackward, "SENDBACKWARD", 12, {"Page 1", "1 object", "Sky", "12 objects", "Pasteboard"}},
      {"", kForward, "BRINGFORWARD", 13, {"Page 1", "Sky", "13 objects", "Pasteboard"}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.before + " " + c.line);
    if (!c.before.empty()) {
      ASSERT_EQ(run(c.before), 1) << errorText();
      refreshed();
      clickItem(rowOf("Sky"), 3);
    }
    const std::string lines = recordedBy([&] { press(c.button); });
    EXPECT_NE(lines.find(std::string(c.line) + " " + id), std::string::npos) << lines;
    refreshed();
    const std::vector<uint32_t> order = pageObjects();
    ASSERT_EQ(order.size(), 14u);
    EXPECT_EQ(order[c.place], sky->id);
    EXPECT_EQ(texts(), c.texts);
    EXPECT_EQ(current(), rowOf("Sky")) << "the moved drawing's row stays current";
    EXPECT_EQ(attr(kDissolve, CTRLATTR_Disabled), 0u);
  }
  const std::string lines = recordedBy([&] { press(kDissolve); });
  EXPECT_NE(lines.find("DISSOLVEDRAWING " + id), std::string::npos) << lines;
  refreshed();
  EXPECT_EQ(objectOfId(std::to_string(sky->id).c_str()), nullptr);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Page 1", "14 objects", "Pasteboard"}));
  EXPECT_EQ(pageObjects().size(), 14u);
  for (uint16_t id : {kInfo, kDissolve, kForward, kBackward}) EXPECT_EQ(attr(id, CTRLATTR_Disabled), 1u) << id;
}

// The new-layer button follows the tool and the selection, and makes a
// layer of what is selected.
TEST_F(LayerPalette, TheNewLayerButtonMakesALayerOfTheSelection) {
  Object *a = box("1 1 2 2"), *b = box("3 3 4 4");
  ASSERT_TRUE(a && b) << errorText();
  ASSERT_EQ(run("SelectObject NONE"), 1);
  refreshed();
  EXPECT_EQ(attr(kNewLayer, CTRLATTR_Disabled), 1u) << "nothing selected";
  ASSERT_EQ(run("SelectObject ALL"), 1);
  refresh_interface();
  EXPECT_EQ(attr(kNewLayer, CTRLATTR_Disabled), 0u) << "the selection enables it without the rows' refresh";
  ASSERT_EQ(run("SetToolMode TEXT"), 1);
  refresh_interface();
  EXPECT_EQ(attr(kNewLayer, CTRLATTR_Disabled), 1u) << "the text tool selects no objects";
  ASSERT_EQ(run("SetToolMode OBJECT"), 1);
  refresh_interface();
  ASSERT_EQ(attr(kNewLayer, CTRLATTR_Disabled), 0u);
  const std::string lines = recordedBy([&] { press(kNewLayer); });
  EXPECT_NE(lines.find("CREATEDRAWING BEST LAYER"), std::string::npos) << lines;
  refreshed();
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(rows()[1].number, 2) << "the layer holds both boxes";
  EXPECT_EQ(pageObjects().size(), 1u);
  Object *layer = objectOfId(std::to_string(pageObjects()[0]).c_str());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->kind, KIND_DRAWING);
  EXPECT_NE(layer->flags & OBFLAG_LAYER, 0u);
}

// ------------------------------------------------------------ without a window or a drawing

TEST_F(LayerPalette, WithoutAWindowTheListIsEmptyAndNoButtonActs) {
  ASSERT_NE(tenInFrontThreeBehind(), nullptr) << errorText();
  refreshed();
  clickItem(rowOf("Sky"), 3);
  ASSERT_EQ(attr(kForward, CTRLATTR_Disabled), 0u);
  VLM_TestCloseDWindow(window);
  window = nullptr;
  ASSERT_EQ(CurDWindow, nullptr);
  refreshed();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(current(), -1);
  for (uint16_t id : kButtons) EXPECT_EQ(attr(id, CTRLATTR_Disabled), 1u) << id;
  // Even sent as events the buttons do nothing.
  const std::string lines = recordedBy([&] {
    for (uint16_t id : kButtons) sendwinmsg(layerpaletteWindow(), WINMSG_CONTROL, id, 0, 0);
  });
  EXPECT_EQ(lines, "");
}

TEST_F(LayerPalette, APageWithoutDrawingsShowsOneCountRowAndNoDrawingButton) {
  for (const char *corners : {"1 1 2 2", "3 3 4 4"}) ASSERT_NE(box(corners), nullptr) << errorText();
  refreshed();
  EXPECT_EQ(texts(), (std::vector<std::string>{"Page 1", "2 objects", "Pasteboard"}));
  EXPECT_EQ(rows()[1].images, (std::vector<int32_t>{0, 566, 565, -1})) << "the last and only branch";
  clickItem(1, 2);
  EXPECT_EQ(current(), 1);
  for (uint16_t id : {kInfo, kDissolve, kForward, kBackward}) EXPECT_EQ(attr(id, CTRLATTR_Disabled), 1u) << id;
  const std::string lines = recordedBy([&] {
    for (uint16_t id : {kInfo, kDissolve, kForward, kBackward})
      sendwinmsg(layerpaletteWindow(), WINMSG_CONTROL, id, 0, 0);
  });
  EXPECT_EQ(lines, "") << "no drawing row is current";
}

// A drawing deleted after the rows were built is found gone at the click,
// not touched.
TEST_F(LayerPalette, AClickOnTheRowOfADrawingDeletedMeanwhileIssuesNothing) {
  Object *sky = tenInFrontThreeBehind();
  ASSERT_NE(sky, nullptr) << errorText();
  refreshed();
  const int32_t row = rowOf("Sky");
  ASSERT_EQ(run("DeleteObject " + idWords(sky)), 1) << errorText();
  RefreshFlags &= ~REFRESH_LAYERPALETTE;
  const std::string lines = recordedBy([&] { clickItem(row, 2); });
  EXPECT_EQ(lines, "");
  EXPECT_EQ(sky->flags & OBFLAG_LAYEROPEN, 0u) << "the deleted drawing, which its undo step keeps, is left alone";
  // The event loop may already have run the refresh the click asked for.
  const std::vector<std::string> rebuilt{"Page 1", "13 objects", "Pasteboard"};
  EXPECT_TRUE((RefreshFlags & REFRESH_LAYERPALETTE) != 0 || texts() == rebuilt) << "the rows are built again";
  refreshed();
  EXPECT_EQ(texts(), rebuilt);
}

// ------------------------------------------------------------ life and refresh

// A change that leaves the rows as they were gives the list view nothing
// new to lay out; one that changes them does.
TEST_F(LayerPalette, TheListViewGetsNewRowsOnlyWhenTheyChange) {
  Object *sky = tenInFrontThreeBehind();
  ASSERT_NE(sky, nullptr) << errorText();
  refreshed();
  List *before = shownList();
  ASSERT_EQ(run("Move OFFSET 1 1 " + idWords(sky)), 1) << errorText();
  ASSERT_NE(RefreshFlags & REFRESH_LAYERPALETTE, 0u) << "a moved object asks the palette to look again";
  refreshed();
  EXPECT_EQ(shownList(), before) << "a move changes no row";
  ASSERT_NE(box("1 1 2 2"), nullptr);
  refreshed();
  EXPECT_NE(shownList(), before);
  EXPECT_EQ(rows()[1].text, "11 objects");
}

TEST_F(LayerPalette, ClosingKeepsItsPlaceAndTheCloseBoxRunsThePreference) {
  TV_SetReqWinAttr(layerpaletteWindow(), WINATTR_Left, 40, WINATTR_Top, 50, WINATTR_Width, 260, WINATTR_Height, 300,
                   TAG_END);
  sendwinmsg(layerpaletteWindow(), WINMSG_CLOSE, 0, 0, 0);
  EXPECT_EQ(layerpaletteWindow(), nullptr);
  EXPECT_EQ(gd->palettes[PALETTE_LAYER].open, 0);
  EXPECT_EQ(gd->palettes[PALETTE_LAYER].x, 40);
  EXPECT_EQ(gd->palettes[PALETTE_LAYER].width, 260);
  EXPECT_EQ(run("LayerPalette SHOW"), 1);
  ASSERT_NE(layerpaletteWindow(), nullptr);
  EXPECT_EQ(TV_GetReqWinAttr(layerpaletteWindow(), WINATTR_Left), 40u);
}

}  // namespace
}  // namespace layerpalette_test
