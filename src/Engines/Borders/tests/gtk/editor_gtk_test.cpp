// The border editor as GTK shows it, opened from the edit palette on a
// border whose design is the last of five: its controls placed without
// overlap, three rows of names and samples in the list, the last of them
// highlighted.
#include <algorithm>
#include <memory>
#include <string>

#include "TalvenorModule.h"
#include "VellumetHost.h"
#include "borders.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "tests/gtk/screen_fixture.h"
#include "tests/requester_fixture.h"

namespace borders_gtk_test {
namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;
namespace b = talvenor::borders;

struct Seen {
  screen::Layout layout;
  host::Rect list{};
  std::unique_ptr<Picture> picture;
};

// How many pixels of the rectangle are dark.
int dark(const Picture &picture, const host::Rect &r) {
  int count = 0;
  for (int y = std::max(0, r.y); y < std::min(picture.height(), r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(picture.width(), r.x + r.width); ++x) {
      const uint32_t p = picture.pixel(x, y);
      count += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
    }
  return count;
}

class GtkBorderEditor : public ScreenTest {
 protected:
  static void look(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    if (TV_GetWindowAttr(requester, WINATTR_RequesterId) != b::kEditorRequester) {
      clickRequesterControl(requester, 2);
      return;
    }
    seen.layout = layoutOf(requester);
    if (CtrlHandle *control = requesterControl(requester, b::kEdList))
      seen.list = host::ViewFrame(static_cast<host::View *>(control->view));
    seen.picture = shot(requester, "borders-editor.png");
    clickRequesterControl(requester, b::kEdCancel);
  }
};

TEST_F(GtkBorderEditor, TheLastOfFiveDesignsIsShownHighlightedUnderTwoOthers) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr), nullptr) << "the run tree's extension";
  ASSERT_EQ(run("Extension DuplicteBorder Stars Wreath"), 1) << errorText();
  ASSERT_EQ(run("Extension SetBorderPath Wreath 1 WIDTH 0.3i"), 1) << errorText();
  ASSERT_EQ(run("Extension DrawBorder 1i 1i 3i 2i BORDERSTYLE Wreath"), 1) << errorText();
  Object *border = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(border, nullptr);
  if (!talvenor::vlm::windows::editpaletteWindow()) open_editpalette(0, 0, 0);
  WindowHandle *palette = talvenor::vlm::windows::editpaletteWindow();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(VLM_ObjectEvent(border, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette, OBJTAG_Mode, uintptr_t{TOOL_OBJECT},
                            TAG_END),
            1u);

  Seen seen;
  TV_TestSetRequesterHook(look, &seen);
  WinMsg message{};
  message.window = palette;
  message.type = WINMSG_CONTROL;
  message.id = b::kPalEditor;
  editpalette_event(&message);
  TV_TestSetRequesterHook(nullptr, nullptr);

  expectUsable(seen.layout, "the border editor", 11);
  ASSERT_TRUE(seen.picture) << "the screenshot";
  ASSERT_GT(seen.list.height, 40);
  ASSERT_GT(seen.list.width, 40);
  // Each row in view holds its name and its sample: dark pixels inside the
  // drawing area; the highlight complements the third row's white margin
  // and leaves the other two white.
  const int span = seen.list.height - 9;
  for (int shown = 0; shown < 3; ++shown) {
    const int top = seen.list.y + 4 + span * shown / 3, bottom = seen.list.y + 4 + span * (shown + 1) / 3;
    const host::Rect inside{seen.list.x + 8, top + 3, seen.list.width - 30, bottom - top - 6};
    const host::Rect margin{seen.list.x + 4, top + 2, 2, bottom - top - 4};
    // The name: ten points of text above the sample, a quarter inch in.
    const int rowTop = seen.list.y + 7 + (seen.list.height - 14) * shown / 3;
    const host::Rect name{seen.list.x + 7 + 24, rowTop + 2, 40, 10};
    const int inked = dark(*seen.picture, name);
    if (shown == 2) {
      EXPECT_GT(name.width * name.height - inked, 10) << "the highlighted name";
      EXPECT_GE(dark(*seen.picture, margin), margin.width * margin.height * 9 / 10) << "row 4 is highlighted";
      EXPECT_GT(inside.width * inside.height - dark(*seen.picture, inside), 50) << "the highlight shows the row";
    } else {
      EXPECT_EQ(dark(*seen.picture, margin), 0) << shown;
      EXPECT_GT(inked, 10) << "row " << shown << " shows its name";
      EXPECT_GT(dark(*seen.picture, inside), 50) << "row " << shown << " shows its name and sample";
    }
  }
}

}  // namespace
}  // namespace borders_gtk_test
