// The Find and Replace palette as GTK lays it out: Find and Replace opens
// it beside the document window; every control lies inside it and
// none over another, its two fields show the texts stored, and Find there
// selects in the document while the palette stays open.
#include <memory>
#include <string>
#include <vector>

#include "../recording_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "screen_fixture.h"
#include "shell/shell.h"
#include "tests/requester_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace find_gtk_test {
namespace {

using screen::Layout;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kFindReplaceItem = 220;
constexpr uint16_t kFindField = 10, kReplaceField = 20;

// Pixels of text inside a part of a picture: every channel below half.
int32_t inkIn(const Picture &picture, const host::Rect &area) {
  int32_t ink = 0;
  for (int32_t y = area.y; y < area.y + area.height; ++y)
    for (int32_t x = area.x; x < area.x + area.width; ++x) {
      const uint32_t p = picture.pixel(x, y);
      ink += ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
    }
  return ink;
}

class GtkFind : public ScreenTest {
 protected:
  void TearDown() override {
    close_findreplace();
    ScreenTest::TearDown();
  }
};

TEST_F(GtkFind, ThePaletteShowsItsControlsApartAndFindsWhileItStaysOpen) {
  DWindow *window = documentWithText("Finding", 700, 500, 100);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(run("FindText FIND quick DOCUMENT ERROR"), 1) << errorText();
  VStrFree(gd->find.replace);
  gd->find.replace = VLM_NativeToSearchVStr("fox");
  menupick(kFindReplaceItem, 0);
  settle();
  WindowHandle *palette = gd->find.palette;
  ASSERT_NE(palette, nullptr);
  Layout layout = layoutOf(palette);
  // Two fields with their buttons, scope, direction, three boxes, three
  // buttons.
  expectUsable(layout, "find and replace", 12);
  ASSERT_TRUE(layout.controls.count(kFindField) && layout.controls.count(kReplaceField));
  // On a loaded machine GTK may draw the fields' texts after the window
  // shows: shots are taken until the replacement's text is in one, for
  // longer than the usual wait since a load above twenty has been seen to
  // need it.
  std::unique_ptr<Picture> picture;
  runUntil(
      [&] {
        picture = shot(palette, "findreplace.png");
        return picture && inkIn(*picture, layout.controls[kReplaceField].placed) > 0;
      },
      20000);
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), layout.size.width);
  EXPECT_GT(inkIn(*picture, layout.controls[kReplaceField].placed), 0) << "the stored replacement is shown";
  // The find field has the focus, its text selected (light on dark).
  EXPECT_EQ(talvenor::vlm::fieldText(palette, kFindField), "quick");
  EXPECT_EQ(TV_GetReqWinAttr(palette, WINATTR_FocusControl), kFindField);
  auto *selected = static_cast<TextSelect *>(TV_FirstNode(window->document->textselections));
  ASSERT_NE(selected, nullptr);
  const uint32_t before = selected->start;
  sendwinmsg(palette, WINMSG_CONTROL, 1, 0, 0);
  settle();
  EXPECT_EQ(gd->find.palette, palette) << "Find leaves the palette open";
  selected = static_cast<TextSelect *>(TV_FirstNode(window->document->textselections));
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->end - selected->start, 5u);
  EXPECT_NE(selected->start, before) << "the next occurrence is selected";
}

}  // namespace
}  // namespace find_gtk_test
