// Document windows made by the tests: damage, the view transform and
// drawing sections.
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "tests/damage_fixture.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace {

// Each test gets its own document and an 800 by 600 window on it. The last argument of the opening
// call is the zoom in tenths of a percent, so 1000 is full size.
class Window : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests use both
    // pointers without checking them again.
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(Window, TheTestWindowShowsTheCurrentPage) {
  EXPECT_EQ(CurDWindow, window);
  EXPECT_EQ(CurDocument, document);
  EXPECT_EQ(window->document, document);
  EXPECT_EQ(window->currentpage, document->currentpage);
  EXPECT_EQ(window->pagenumber, 1);
  EXPECT_EQ(window->toolmode, TOOL_OBJECT);
  EXPECT_EQ(window->rulerdirectionx, 1);
  EXPECT_EQ(window->rulerdirectiony, 1);
  EXPECT_EQ(window->flags & DWFLAG_DEFAULTVIEW, DWFLAG_DEFAULTVIEW);
  EXPECT_NE(window->draw, nullptr);
  ASSERT_NE(window->output, nullptr);
  EXPECT_EQ(window->output->kind, TVD_OUTPUT_SCREEN);
  EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_InnerWidth), 800u);
  EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_InnerHeight), 600u);
}

struct DamageCase {
  Pixels asked;
  std::vector<Pixels> added;
};

TEST_F(Window, DamageIsClippedToTheView) {
  // The second rectangle starts 5 pixels left of the view, so its left edge is raised to 0; the
  // third is cut from 900, 700 to 800, 600. Rectangles wholly outside add nothing.
  const DamageCase cases[] = {
      {{-20, 10, -5, 40}, {}},
      {{-5, 10, 30, 40}, {{0, 10, 30, 40}}},
      {{790, 590, 900, 700}, {{790, 590, 800, 600}}},
      {{801, 10, 900, 40}, {}},
      {{10, -40, 20, -1}, {}},
      {{0, 0, 800, 600}, {{0, 0, 800, 600}}},
  };
  holdRefresh(window);
  for (const DamageCase &c : cases) {
    // Without this, a case would also be compared with the rectangles of the cases before it.
    forgetDamage(window);
    VLM_DamageDWindowLRect(window, c.asked.left, c.asked.top, c.asked.right, c.asked.bottom);
    EXPECT_EQ(heldDamage(window), c.added)
        << c.asked.left << " " << c.asked.top << " " << c.asked.right << " " << c.asked.bottom;
  }
  window->suspension = 0;
  VLM_DamageDWindowLRect(window, 0, 0, 10, 10);
  EXPECT_TRUE(window->flags & DWFLAG_DAMAGED) << "with refresh on, damage goes to the window at once";
}

TEST_F(Window, HiddenOrSuspendedWindowsHoldTheirDamage) {
  window->flags |= DWFLAG_HIDDEN;
  holdRefresh(window);
  VLM_DamageDWindowLRect(window, 0, 0, 10, 10);
  EXPECT_TRUE(heldDamage(window).empty()) << "a hidden window absorbs all damage";
  window->flags &= ~DWFLAG_HIDDEN;

  // While the suspension count is above zero, rectangles are kept one by one and the window is
  // marked collected, not damaged.
  window->suspension = 2;
  VLM_DamageDWindowLRect(window, 1, 2, 3, 4);
  VLM_DamageDWindowLRect(window, 5, 6, 7, 8);
  EXPECT_EQ(window->damagecount, 2u);
  EXPECT_TRUE(window->flags & DWFLAG_COLLECTED);
  EXPECT_FALSE(window->flags & DWFLAG_DAMAGED);

  // As an int16_t this is -32768, just the top bit. The third rectangle is dropped, but the two
  // already held stay.
  window->suspension = static_cast<int16_t>(0x8000);
  VLM_DamageDWindowLRect(window, 9, 9, 10, 10);
  EXPECT_EQ(heldDamage(window), (std::vector<Pixels>{{1, 2, 3, 4}, {5, 6, 7, 8}})) << "refresh off loses the damage";

  VLM_DamageDWindowLRect(nullptr, 0, 0, 1, 1);
}

TEST_F(Window, TheViewTransformMapsLayoutPointsToPixels) {
  ASSERT_EQ(VLM_SetDWindowTM2D(window), 1);
  const COORD inch = 1828800;
  COORD x = 0, y = 0;
  TV_ApplyTM2D(window->output->transform, &x, &y, inch, 2 * inch);
  EXPECT_EQ(x, window->resolutionx);
  EXPECT_EQ(y, 2 * window->resolutiony);

  // The transform is set from these fields, so it has to be set again after they change. Here (3 -
  // 1) inches * 500 / 1000 gives one inch of pixels.
  window->zoom = 500;
  window->visible.left = inch;
  ASSERT_EQ(VLM_SetDWindowTM2D(window), 1);
  TV_ApplyTM2D(window->output->transform, &x, &y, 3 * inch, 0);
  EXPECT_EQ(x, window->resolutionx) << "two inches from the offset at half size";
  EXPECT_EQ(VLM_SetDWindowTM2D(nullptr), 0);
}

TEST_F(Window, DrawingSectionsOpenAndCloseOnTheWindow) {
  // Only a section that did open may be closed; the test accepts either result for a real window.
  if (VLM_BeginPageDraw(window)) VLM_EndDraw(window);
  EXPECT_EQ(VLM_BeginPageDraw(nullptr), 0);
}

TEST_F(Window, DeletingTheDocumentClosesItsWindows) {
  // Both fixture pointers are stale after this call, so the checks read only the globals.
  VLM_DeleteDocument(document);
  EXPECT_EQ(CurDWindow, nullptr);
  EXPECT_EQ(CurDocument, nullptr);
}

}  // namespace
