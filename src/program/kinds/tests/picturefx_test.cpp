// Picture effects: DoPictureFX hands an embedded picture's bitmap to the
// effect named (the test plug-in that negates every sample), and its undo
// step brings the pixels back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace picturefx_test {
namespace {

// Runs the DoPictureFX command against a small grey picture with known samples and checks pixels
// and undo count. A test first restarts the program with the effects resources, then draws the
// picture, runs the command line and reads the bitmap back row by row. The samples are compared
// with a computed ramp, plain or negated, so both helpers must use the same side length and step.
constexpr uint16_t kSide = 4;

class PictureEffects : public ObjectTest {
 protected:
  // The program again, with the test plug-ins' effects.
  void startWithEffects() {
    // The running program is ended before the variable is set, so that the next start finds the
    // effects' resources. A new document is then needed for the pictures.
    VLM_TestEndProgram();
    effects_.emplace("TALVENOR_RESOURCES", resources("Effects"));
    ASSERT_NE(start(), nullptr);
    makeDocument();
    ASSERT_NE(gd->effectmodules, nullptr);
  }

  void TearDown() override {
    // The base teardown runs while the variable is still set; only then is it dropped.
    ObjectTest::TearDown();
    effects_.reset();
  }

  // An embedded picture holding a grey bitmap of 4 by 4 samples 0, 16, 32...
  Object *picture() {
    if (run("DrawPicture 1 1 2 2 PAGE 1 INTERNAL") != 1) return nullptr;
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    const TagItem tags[] = {
        {BMATTR_ColorModel, TVD_BITMAP_GREY}, {BMATTR_XResolution, 72}, {BMATTR_YResolution, 72}, {TAG_END, 0}};
    PictureBitmapHandle *handle = object ? Mnew_bm(object, kSide, kSide, 8, tags) : nullptr;
    if (!handle || !handle->bitmap) return nullptr;
    for (uint16_t y = 0; y < kSide; ++y) {
      uint8_t row[kSide];
      // The last sample is 16 * 15 = 240, so the ramp fits in 8 bits without wrapping.
      for (uint16_t x = 0; x < kSide; ++x) row[x] = static_cast<uint8_t>(16 * (y * kSide + x));
      TVD_WriteBitmapRowA(handle->bitmap, 0, y, kSide, row);
    }
    return object;
  }

  static std::vector<int> samples(Object *object) {
    std::vector<int> values;
    PictureBitmapHandle *handle = reinterpret_cast<PictureObj *>(object)->bitmap;
    // A missing bitmap gives an empty vector, which cannot equal the 16 values of a ramp.
    if (!handle || !handle->bitmap) return values;
    for (uint16_t y = 0; y < kSide; ++y) {
      uint8_t row[kSide] = {};
      TVD_ReadBitmapRowA(handle->bitmap, 0, y, kSide, row);
      values.insert(values.end(), row, row + kSide);
    }
    return values;
  }

  static std::vector<int> ramp(bool negated) {
    std::vector<int> values;
    // Sample 3 is 48 plain and 255 - 48 = 207 negated.
    for (int i = 0; i < kSide * kSide; ++i) values.push_back(negated ? 255 - 16 * i : 16 * i);
    return values;
  }

  std::optional<ScopedEnv> effects_;
};

TEST_F(PictureEffects, TheNamedEffectChangesThePixelsAndUndoBringsThemBack) {
  startWithEffects();
  Object *object = picture();
  ASSERT_NE(object, nullptr) << errorText();
  const std::string id = " OBJECTID " + idOf(object);
  ASSERT_EQ(samples(object), ramp(false));
  const uint16_t steps = document->undocount;
  ASSERT_EQ(run("DoPictureFX EFFECT Negate" + id), 1) << errorText();
  EXPECT_EQ(samples(object), ramp(true));
  EXPECT_EQ(document->undocount, steps + 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(samples(object), ramp(false)) << "the step kept the pixels";
  // Redo must negate again from the restored pixels, and the Undo after it shows that the step can
  // be used repeatedly.
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(samples(object), ramp(true));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(samples(object), ramp(false));
}

TEST_F(PictureEffects, ALinkedPictureOrAnEffectNobodyServesChangesNothing) {
  startWithEffects();
  struct Case {
    const char *name;
    const char *words;
    bool linked;
    int32_t answer;
  };
  const Case cases[] = {
      {"a linked picture", "DoPictureFX EFFECT Negate", true, 1},
      {"an effect nobody serves", "DoPictureFX EFFECT Nothing", false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *object = picture();
    ASSERT_NE(object, nullptr);
    // Only the flag is set and the bitmap stays attached, so the samples can still be read and
    // compared afterwards.
    if (c.linked) reinterpret_cast<PictureObj *>(object)->link |= PICTURE_LINKED;
    EXPECT_EQ(run(std::string(c.words) + " OBJECTID " + idOf(object)), c.answer) << errorText();
    EXPECT_EQ(samples(object), ramp(false));
  }
  Object *box = drawBox("3 3 4 4 PAGE 1");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(run("DoPictureFX EFFECT Negate OBJECTID " + idOf(box)), 0) << "a box is no picture";
}

}  // namespace
}  // namespace picturefx_test
