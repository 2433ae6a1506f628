// What the glyph data and metric query tests share: catalogue faces in
// folders of the test's own, outputs that measure or render with them, and
// text attributes set on those outputs.
#ifndef TALVENOR_DISP_TESTS_GLYPH_FIXTURE_H
#define TALVENOR_DISP_TESTS_GLYPH_FIXTURE_H

#include <string>
#include <vector>

#include "fontdata_fixture.h"

namespace fonttest {

class GlyphTest : public FontDataTest {
 protected:
  using FontDataTest::FontDataTest;

  void TearDown() override {
    for (TVD_Bitmap *target : targets) TVD_FreeBitmap(target);
    FontDataTest::TearDown();
  }

  // A folder of the test's own holding `files`, read into the catalogue.
  void catalogue(const std::string &name, const std::vector<fs::path> &files) { addFolder(folderOf(name, files)); }

  // A measuring output at `dpi`, or at the library's default resolution
  // for 0.
  TVD_Output *special(int32_t dpi = 72) {
    TVD_Output *output = dpi ? TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, dpi, TAG_END)
                             : TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
    EXPECT_NE(output, nullptr);
    return output;
  }

  // A raster output that renders text at `dpi`, into a bitmap of its own.
  TVD_Output *bitmap(int32_t dpi) {
    TVD_Bitmap *target = TVD_CreateBitmap(app, TVD_BITMAP_RGB, 100, 50, 24, TAG_END);
    EXPECT_NE(target, nullptr);
    if (target) targets.push_back(target);
    TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, OUTATTR_XResolution, dpi,
                                        OUTATTR_YResolution, dpi, TAG_END);
    EXPECT_NE(output, nullptr);
    return output;
  }

  // The text attributes of an output changed field by field, as the
  // attribute strings change them: its current font goes.
  template <class Change>
  void text(TVD_Output *output, Change change) {
    change(output->gstate);
    closecurrentfont(output);
  }

  void font(TVD_Output *output, const char *name, int32_t size = 304800) {
    text(output, [&](TVD_GraphicsState &state) {
      TV_strcpy(state.fontname, name);
      state.typesize = size;
    });
  }

  std::vector<TVD_Bitmap *> targets;
};

}  // namespace fonttest

#endif
