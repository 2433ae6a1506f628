// The kerning, ligature and tracking editors shown by GTK under the private
// Xvfb with Liberation Sans, each with its sample, kept as screenshots in
// the build tree.
#include <filesystem>
#include <string>

#include "gtk_screen_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace host = talvenor::host;

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation2";  // fonts-liberation2
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";           // fonts-dejavu-core

// Each test fills an editor's state record by hand in a fixed order: the requester is created, the
// output is opened on it, the font name is copied in and the editor's newfont function runs. Only
// then does show() hand the callback over, so its first drawing finds the record filled. marked()
// or a saved screenshot judges the result, and close() takes the window side down, leaving the
// record's own lists to the test.
class GtkFontEditorTest : public GtkScreenFixture {
 protected:
  void SetUp() override {
    GtkScreenFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the loop below would go on with a null display.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const fs::path &folder : {kLiberation, kDejaVu}) {
      if (!fs::exists(folder)) GTEST_SKIP() << folder << " is missing: install scripts/packages.txt";
      if (TVD_FontPath *path = fontpath_add(display, folder.c_str(), TVD_FONTPATH_USER))
        fontpath_update(display, path, TVD_RESCAN_ALL);
    }
    fontentry_update(display);
  }

  // The fixture declares this pure virtual. No test here calls openWindow, so there is no cycle to
  // fill.
  void drawCycle(WindowHandle *) override {}

  static host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  // The editor's requester on `record`, with its font control set to `name`.
  WindowHandle *requester(uint16_t id, void *record, const char *name) {
    WindowHandle *shown = TV_CreateRequesterRH(app, display->rsrc, id);
    if (!shown) return nullptr;
    TV_SetReqWinAttr(shown, WINATTR_UserPointer, record, TAG_END);
    // Control 10 is the font control in all three requesters, and close() clears the list that is
    // set here.
    TVD_SetFontList(display, shown, 10, 0);
    TVD_SetCurrentFont(display, shown, 10, name);
    return shown;
  }

  // Opens the requester without its modal loop and waits until it has drawn.
  bool show(WindowHandle *shown, TV_WinFunc callback) {
    if (!TV_StartRequester(shown, callback, 0)) return false;
    if (!runUntil([&] { return host::IsWindowVisible(hostOf(shown)); })) return false;
    // The condition never holds, so this simply keeps the loop running for the whole time, long
    // enough for the first drawing. Its false result is expected and ignored.
    runUntil([] { return false; }, 300);
    return true;
  }

  // Of the picture's pixels inside a drawing control, how many are not white.
  size_t marked(WindowHandle *shown, const char *name, uint16_t id) {
    cairo_surface_t *picture = shot(shown, name);
    // A missing picture counts as no marks, so the caller's comparison fails instead of reading a
    // null surface.
    if (!picture) return 0;
    CtrlHandle *drawing = getcontrol(static_cast<CtrlHandle *>(shown->maintree), id);
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(drawing->view));
    size_t count = 0;
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    // The inset of 3 keeps the control's edge out of the count, and std::min stops at the
    // picture's end. With y 10 and height 100 in a picture 400 high, rows 13 to 106 are read. at()
    // forces the alpha to FF, so white has the single value compared here.
    for (int y = frame.y + 3; y < std::min(height, frame.y + frame.height - 3); ++y)
      for (int x = frame.x + 3; x < std::min(width, frame.x + frame.width - 3); ++x)
        count += at(picture, x, y) != 0xFFFFFFFFu;
    cairo_surface_destroy(picture);
    return count;
  }

  // The font list is cleared and the output closed while the window they belong to still exists,
  // so freeing the requester comes last.
  void close(WindowHandle *shown, TVD_Output *editorOutput) {
    TV_EndRequester(shown);
    TVD_ClearFontList(display, shown, 10);
    TVD_CloseOutput(editorOutput);
    TV_FreeRequester(shown);
  }
};

TEST_F(GtkFontEditorTest, TheKerningEditorShowsThePairAVWithItsSample) {
  editkern_state state{};
  state.app = app;
  state.display = display;
  state.requester = requester(1058, &state, "Liberation Sans");
  ASSERT_NE(state.requester, nullptr);
  state.output = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, state.requester, TAG_END);
  state.pairs = TV_CreateList(app, TAG_END);
  TV_strcpy(state.fontname, "Liberation Sans");
  newfont_editkern(&state);
  // Raised only after the font's pairs are loaded, and before show() passes the callback on.
  state.ready = 1;
  ASSERT_TRUE(show(state.requester, editkerning_callback));
  // The index counts the nodes ahead of the pair, so a pair in the third node gives 2.
  int32_t index = 0;
  for (void *node = TV_FirstNode(state.pairs); node; node = TV_NextNode(node), ++index)
    if (static_cast<TVD_EditKernPair *>(node)->left == 'A' && static_cast<TVD_EditKernPair *>(node)->right == 'V')
      break;
  newkp_editkern(&state, index);
  // Selecting the pair changes the sample after show() has already waited, so the loop runs again
  // before the picture is taken.
  runUntil([] { return false; }, 300);
  EXPECT_GT(marked(state.requester, "kerning-editor.png", 13), 50u);
  close(state.requester, state.output);
  TV_FreeList(state.pairs);
}

TEST_F(GtkFontEditorTest, TheLigatureEditorShowsItsListAndSample) {
  editligature_state state{};
  state.app = app;
  state.display = display;
  state.selected = -1;
  state.requester = requester(1059, &state, "DejaVu Sans");
  ASSERT_NE(state.requester, nullptr);
  state.output = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, state.requester, TAG_END);
  TV_strcpy(state.fontname, "DejaVu Sans");
  state.resolution = static_cast<int32_t>(TV_GetWindowAttr(state.requester, WINATTR_DPIY));
  // A row is a quarter of an inch high, 18 at 72 dots per inch. The lower bound of 1 keeps a
  // resolution under 4 from giving rows of no height.
  state.rowheight = std::max(1, state.resolution / 4);
  state.listdraw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(state.requester, 11, CTRLATTR_DrawHandle));
  state.sampledraw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(state.requester, 13, CTRLATTR_DrawHandle));
  newfont_editligature(&state);
  state.ready = 1;
  ASSERT_TRUE(show(state.requester, editligature_callback));
  EXPECT_EQ(state.count, 28);
  EXPECT_GT(marked(state.requester, "ligature-editor.png", 13), 50u);
  // This takes a second shot under the same name, so the file left behind is the later one. The
  // filled row justifies a much higher threshold than the sample's.
  EXPECT_GT(marked(state.requester, "ligature-editor.png", 11), 500u) << "the rows, the first one filled";
  close(state.requester, state.output);
  // The ligatures are one memory block rather than a list, hence TV_MFree where the other tests
  // use TV_FreeList.
  TV_MFree(state.ligatures);
}

TEST_F(GtkFontEditorTest, TheTrackingEditorShowsTheNormalTable) {
  edittrack_state state{};
  state.app = app;
  state.display = display;
  state.unit = TV_UNIT_POINTS;
  state.requester = requester(1131, &state, "Liberation Sans");
  ASSERT_NE(state.requester, nullptr);
  state.output = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, state.requester, TAG_END);
  state.ranges = TV_CreateList(app, TAG_END);
  TV_strcpy(state.fontname, "Liberation Sans");
  newfont_edittrack(&state);
  ASSERT_TRUE(show(state.requester, edittracking_callback));
  EXPECT_EQ(TV_CountNodes(state.ranges), 5);
  // Only the writing of the file is checked here, since saveScreenshot gives 0 when it fails; no
  // pixels are counted.
  EXPECT_GT(saveScreenshot(state.requester, "tracking-editor.png"), 0u);
  close(state.requester, state.output);
  TV_FreeList(state.ranges);
}

}  // namespace
