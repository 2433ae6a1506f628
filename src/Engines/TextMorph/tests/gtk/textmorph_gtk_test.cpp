// The edit-frame requester as GTK shows it: opened on a text object whose
// effect path is shape 57, its button is drawn lit beside an unlit one and
// DISTORTX is drawn disabled beside an enabled check box.
#include <algorithm>
#include <memory>
#include <string>

#include "TalvenorModule.h"
#include "VellumetHost.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "tests/gtk/screen_fixture.h"
#include "tests/requester_fixture.h"

namespace textmorph_gtk_test {
namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

struct Seen {
  bool onScreen = false;
  driver::ControlState lit, unlit, distort, bend;
  std::unique_ptr<Picture> picture;
};

driver::ControlState stateOf(WindowHandle *requester, uint16_t id) {
  driver::ControlState state;
  if (CtrlHandle *control = requesterControl(requester, id))
    driver::ReadControl(static_cast<host::View *>(control->view), state);
  return state;
}

// How far the rectangle's mean colour lies from white, summed over the
// three channels.
int64_t darkness(const Picture &picture, const host::Rect &r) {
  int64_t sum = 0, count = 0;
  for (int y = std::max(0, r.y); y < std::min(picture.height(), r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(picture.width(), r.x + r.width); ++x, ++count) {
      const uint32_t p = picture.pixel(x, y);
      sum += 765 - ((p >> 16) & 0xFF) - ((p >> 8) & 0xFF) - (p & 0xFF);
    }
  return count ? sum / count : 0;
}

// The darkest pixel of the rectangle, as the sum of its channels.
int darkest(const Picture &picture, const host::Rect &r) {
  int least = 765;
  for (int y = std::max(0, r.y); y < std::min(picture.height(), r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(picture.width(), r.x + r.width); ++x) {
      const uint32_t p = picture.pixel(x, y);
      least = std::min(least, static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)));
    }
  return least;
}

class GtkTextMorph : public ScreenTest {
 protected:
  static void look(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    seen.onScreen = runUntil([requester] { return driver::WindowOnScreen(hostOf(requester)); });
    settle();
    seen.lit = stateOf(requester, 57);
    seen.unlit = stateOf(requester, 58);
    seen.distort = stateOf(requester, 11);
    seen.bend = stateOf(requester, 12);
    seen.picture = shot(requester, "textmorph-frame-57.png");
    clickRequesterControl(requester, 2);
  }
};

TEST_F(GtkTextMorph, AShape57ObjectOpensWithItsButtonLitAndDistortXDisabled) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_STREQ(VLM_FindInstalledName(0, 14), "TextMorph") << "the run tree's extension started";
  ASSERT_EQ(run("DrawTextObj 1i 1i"), 1) << errorText();
  const std::string id = std::to_string(resultInt());
  ASSERT_EQ(run("EditTextObj OBJECTID " + id +
                " TEXTMORPHPATH MOVETO 1i 0i CURVETO 2i 1i 4i 1i 5i 0i MOVETO 0i 1.5i CURVETO 1i 3i 5i 3i 6i 1.5i"
                " TEXTMORPH BETWEEN DISTORTX TRUE BENDLINES FALSE"),
            1)
      << errorText();
  Object *object = talvenor::vlm::objectOfId(id.c_str());
  ASSERT_NE(object, nullptr);

  Seen seen;
  TV_TestSetRequesterHook(look, &seen);
  const TagItem tags[] = {{MODINFO_Name, TVMODULE_TEXT("TextMorph")},
                          {MODTAG_NoInteraction, 1},
                          {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                          {VLMINSTALL_Kind, 0},
                          {VLMINSTALL_SubKind, 14},
                          {MODTAG_Window, reinterpret_cast<uintptr_t>(window)},
                          {TAG_END, 0}};
  EXPECT_EQ(TV_DoModuleA(gd->extensionmodules, MODCMD_ExtensionEvent, MODSUB_ENGINE_EXTENSION, object, tags), 0u);
  TV_TestSetRequesterHook(nullptr, nullptr);

  EXPECT_TRUE(seen.onScreen);
  EXPECT_EQ(seen.lit.value, 1);
  EXPECT_EQ(seen.unlit.value, 0);
  EXPECT_FALSE(seen.distort.enabled);
  EXPECT_EQ(seen.distort.value, 1) << "on, as the object has it";
  EXPECT_TRUE(seen.bend.enabled);
  ASSERT_TRUE(seen.picture) << "the screenshot";
  // Lit, the toggle is drawn darker than its unlit neighbour of the same
  // size; the disabled check box's text greyer than the enabled one's.
  ASSERT_GT(seen.lit.placed.width, 0);
  EXPECT_EQ(seen.lit.placed.width, seen.unlit.placed.width);
  EXPECT_GT(darkness(*seen.picture, seen.lit.placed), darkness(*seen.picture, seen.unlit.placed) + 10);
  EXPECT_GT(darkest(*seen.picture, seen.distort.placed), darkest(*seen.picture, seen.bend.placed) + 60);
}

}  // namespace
}  // namespace textmorph_gtk_test
