// The top bar of a document window on the desktop: with a box selected
// under the object tool its fields show where the box is, how large and
// how turned, each field and arrow apart from the others, and the window's
// screenshot shows the values in them.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace objpalette_gtk_test {
namespace {

using screen::overlapping;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Dark pixels (every channel below half) in a rectangle of the picture.
int darkIn(const auto &picture, const host::Rect &r) {
  int count = 0;
  for (int y = std::max(0, r.y); y < std::min(picture.height(), r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(picture.width(), r.x + r.width); ++x) {
      const uint32_t p = picture.pixel(x, y);
      count += ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
    }
  return count;
}

TEST_F(ScreenTest, TheTopBarShowsASelectedBoxInFieldsApart) {
  gd->usetopbar = 1;
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  DWindow *window = VLM_TestOpenDWindow(document, 980, 600, 1000);
  ASSERT_NE(window, nullptr);
  TV_RevealWindow(window->window);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
  ASSERT_EQ(run("DrawBox 1i 1i 3i 2.5i"), 1);
  ASSERT_EQ(run("Rotate 30"), 1);
  RefreshFlags |= REFRESH_WINDOWBAR | REFRESH_EDITPALETTE;
  refresh_interface();
  settle();

  CBBox box{};
  ASSERT_EQ(VLM_OBListCount(document->selection), 1u);
  VLM_OBListCoordBBox(document->selection, &box);
  OBEntry *cursor = nullptr;
  void *page = VLM_TopParentPG(VLM_FirstObject(document->selection, &cursor));
  char text[TV_CTOA_SIZE + 16];
  const struct {
    uint16_t id;
    std::string shown;
  } fields[] = {
      {75, (VLM_DWPageHCtoA(page, box.left, text), text)},
      {77, (VLM_DWPageVCtoA(page, box.top, text), text)},
      {79, (VLM_HCtoA(box.right - box.left, text), text)},
      {81, (VLM_VCtoA(box.bottom - box.top, text), text)},
      {88, (VLM_AngleToA(30000, text), text)},
      {91, (VLM_AngleToA(0, text), text)},
      {94, (VLM_AngleToA(0, text), text)},
  };
  const auto picture = shot(window->window, "topbar.png");
  ASSERT_NE(picture, nullptr);
  std::vector<std::pair<uint16_t, host::Rect>> placed;
  for (uint16_t id : {75, 76, 77, 78, 79, 80, 81, 82, 88, 89, 91, 92, 94, 95}) {
    CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(window->window->topbartree), id);
    ASSERT_NE(control, nullptr) << id;
    driver::ControlState state;
    ASSERT_TRUE(driver::ReadControl(static_cast<host::View *>(control->view), state)) << id;
    EXPECT_TRUE(state.visible) << id;
    EXPECT_GT(state.placed.width, 0) << id;
    EXPECT_GT(state.placed.height, 0) << id;
    EXPECT_LE(state.frame.x + state.frame.width, picture->width()) << id << " lies inside the window";
    EXPECT_LT(state.frame.y + state.frame.height, picture->height() / 8) << id << " lies in the bar above the view";
    placed.emplace_back(id, state.placed);
    for (const auto &field : fields)
      if (field.id == id) {
        EXPECT_EQ(state.text, field.shown) << id;
        // The value is drawn: the field holds the ink of its text. The
        // screenshot is the window's content, where the frame counts from.
        EXPECT_GT(darkIn(*picture, state.frame), 10) << id << " at " << state.frame.x << "," << state.frame.y << " of "
                                                     << picture->width() << "x" << picture->height();
      }
  }
  for (size_t a = 0; a < placed.size(); ++a)
    for (size_t b = a + 1; b < placed.size(); ++b)
      EXPECT_FALSE(overlapping(placed[a].second, placed[b].second))
          << placed[a].first << " and " << placed[b].first << " overlap";
  // The bar leaves the view most of the window.
  EXPECT_GT(window->viewheight, 600 / 2);
  gd->usetopbar = 0;
}

}  // namespace
}  // namespace objpalette_gtk_test
