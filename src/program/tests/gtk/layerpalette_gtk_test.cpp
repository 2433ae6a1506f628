// The layer palette as GTK shows it: opened from its preference line, laid
// out without overlaps, its rows drawn with their images where their
// columns put them, and a click through the X server on a drawing's eye
// hiding the drawing, the closed eye drawn in its place.
#include <algorithm>
#include <string>
#include <vector>

#include "common/global.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace layerpalette_gtk_test {
namespace {

using screen::ScreenTest;
using talvenor::vlm::windows::layerpaletteWindow;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kList = 20;

class GtkLayerPalette : public ScreenTest {
 protected:
  std::string settingsLines() const override { return "LAYERPALETTE SHOW AT 900 60 SIZE 340 320\n"; }

  // Where a row's item lies in the palette's content, as the list view
  // draws it: its columns from the row's inset, the rows as tall as the
  // tallest.
  static host::Rect itemRect(int32_t row, size_t item) {
    WindowHandle *palette = layerpaletteWindow();
    CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(palette->maintree), kList);
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
    auto *rows = reinterpret_cast<List *>(TV_GetReqObjAttr(palette, kList, CTRLATTR_List));
    int32_t height = 16;
    for (void *node = TV_FirstNode(rows); node; node = TV_NextNode(node)) {
      int32_t w = 0, h = 0;
      calcnamefieldsize(control, reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)), &w, &h);
      height = std::max(height, h);
    }
    const auto *items =
        reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(TV_FindNodePos(rows, row), NODEATTR_Record));
    int32_t left = frame.x + 2;
    for (size_t i = 0; i < item; ++i) left += items[i].width;
    return {left, frame.y + row * height, items[item].width, height};
  }

  // Dark pixels (every channel below half) in a rectangle of the picture.
  static int darkIn(const Picture &picture, const host::Rect &r) {
    int count = 0;
    for (int y = std::max(0, r.y); y < std::min(picture.height(), r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(picture.width(), r.x + r.width); ++x) {
        const uint32_t p = picture.pixel(x, y);
        count += ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
      }
    return count;
  }

  // The dark pixels of one column of a rectangle.
  static int darkInColumn(const Picture &picture, const host::Rect &r, int32_t x) {
    return darkIn(picture, {r.x + x, r.y, 1, r.height});
  }
};

TEST_F(GtkLayerPalette, DrawsItsRowsWithTheirImagesAndHidesADrawingByItsEye) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(run("DrawBox 1i 1i 2i 2i"), 1);
  ASSERT_EQ(run("DrawBox 3i 3i 5i 5i"), 1);
  ASSERT_EQ(run("CreateDrawing OBJECTID " + std::to_string(resultInt())), 1) << errorText();
  const auto sky = static_cast<uint32_t>(resultInt());
  ASSERT_EQ(run("SetDrawing NAME Sky OBJECTID " + std::to_string(sky)), 1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(run("DrawBox 6i 1i 7i 2i"), 1);
  ASSERT_EQ(run("SelectObject NONE"), 1);
  WindowHandle *palette = layerpaletteWindow();
  ASSERT_NE(palette, nullptr) << "the preference line opens the palette";
  refresh_interface();
  refresh_layerpalette();
  const screen::Layout layout = layoutOf(palette);
  expectUsable(layout, "layer palette", 6);
  ASSERT_EQ(TV_GetReqObjAttr(palette, kList, CTRLATTR_Total), 5u) << "page, 10 objects, Sky, 3 objects, pasteboard";

  const auto picture = shot(palette, "palette_layers.png");
  ASSERT_NE(picture, nullptr);
  // The tree: the line of level 1 down the count rows' and the drawing's
  // first tree column, the branch of "10 objects" going on below its
  // middle and the last branch of "3 objects" ending there.
  for (int32_t row : {1, 2, 3}) EXPECT_GE(darkInColumn(*picture, itemRect(row, 1), 5), 12) << "tree line, row " << row;
  const host::Rect branch = itemRect(1, 2), last = itemRect(3, 2);
  const int32_t down = (branch.height - 16) / 2;
  EXPECT_GE(darkInColumn(*picture, {branch.x, branch.y + down + 10, branch.width, 6}, 5), 5) << "564 goes on";
  EXPECT_EQ(darkInColumn(*picture, {last.x, last.y + down + 10, last.width, 6}, 5), 0) << "565 ends";
  EXPECT_GE(darkIn(*picture, {branch.x + 6, branch.y + down + 8, 6, 1}), 5) << "the branch's arm";
  // The drawing's expander box, its editable pencil and its open eye; the
  // page row's mark while no layer is active.
  EXPECT_GE(darkIn(*picture, itemRect(2, 2)), 30) << "the closed box";
  EXPECT_GE(darkIn(*picture, itemRect(2, 5)), 12) << "the pencil";
  const int openEye = darkIn(*picture, itemRect(2, 6));
  EXPECT_GE(openEye, 20) << "the eye";
  EXPECT_GE(darkIn(*picture, itemRect(0, 0)), 12) << "the active-layer mark of the page";
  EXPECT_EQ(darkIn(*picture, itemRect(2, 0)), 0) << "no mark on the drawing";
  // Columns apart: the count's digits and the name's letters stay in their
  // own columns.
  EXPECT_GT(darkIn(*picture, itemRect(2, 3)), 10) << "the name";
  EXPECT_GT(darkIn(*picture, itemRect(2, 4)), 5) << "the count";

  // The eye clicked through the X server hides the drawing.
  ASSERT_EQ(run("StartRecording"), 1);
  const host::Rect eye = itemRect(2, 6);
  driver::Click(hostOf(palette), eye.x + eye.width / 2, eye.y + eye.height / 2, host::kButtonPrimary, 1, 0);
  Object *drawing = talvenor::vlm::objectOfId(std::to_string(sky).c_str());
  ASSERT_NE(drawing, nullptr);
  EXPECT_TRUE(runUntil([&] { return (drawing->flags & OBFLAG_INVISIBLE) != 0; })) << "the click hides it";
  const std::string lines = recordedLines();
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  EXPECT_NE(lines.find("EDITDRAWING LAYER INVISIBLE OBJECTID " + std::to_string(sky)), std::string::npos) << lines;
  refresh_interface();
  settle();
  const auto hidden = shot(palette, "palette_layers_hidden.png");
  ASSERT_NE(hidden, nullptr);
  const int closedEye = darkIn(*hidden, itemRect(2, 6));
  EXPECT_GT(closedEye, 5) << "the closed eye";
  EXPECT_LT(closedEye, openEye) << "drawn in the open eye's place";
  EXPECT_EQ(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current), 2u) << "the clicked row is current";
}

}  // namespace
}  // namespace layerpalette_gtk_test
