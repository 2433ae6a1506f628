// Objects rendered for exports: the bitmap's size from the bounds, the
// margin and the resolution; the EPS box; what gives nothing; and a pass
// that fails giving no bitmap.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

class Render : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    startWithLog();
  }

  static COORD inch(double v) { return static_cast<COORD>(v * 1828800); }

  // A box whose bounds are the corners given in inches (its stroke's
  // widening taken off), so that sizes come out whole.
  Object *at(double left, double top, double right, double bottom) {
    Object *box = drawBox(std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
                          std::to_string(bottom));
    if (box) box->displaybox = {inch(left), inch(top), inch(right), inch(bottom)};
    return box;
  }

  void TearDown() override {
    if (list) VLM_FreeOBList(list);
    ObjectTest::TearDown();
  }

  List *listOf(const std::vector<Object *> &objects) {
    if (list) VLM_FreeOBList(list);
    list = VLM_CreateOBList();
    for (Object *object : objects) VLM_AddObjectToOBList(list, object);
    return list;
  }

  static uint32_t attr(TVD_Bitmap *bitmap, uint32_t tag) {
    uint32_t value = 0;
    TVD_GetBitmapAttr(bitmap, tag, &value, TAG_END);
    return value;
  }

  List *list = nullptr;
};

TEST_F(Render, ABitmapSpansTheBoundsAndTwoPixelsOfMarginAtTheResolution) {
  const std::vector<Object *> made = {at(1, 1, 1.5, 2), at(1.5, 1, 2, 1.5)};
  const struct {
    uint16_t model, alpha, xdpi, ydpi;
    uint32_t width, height, depth;
  } cases[] = {
      {3, 0, 72, 72, 76, 76, 24},     {2, 0, 72, 72, 76, 76, 8},      {4, 0, 72, 72, 76, 76, 32},
      {3, 0, 300, 150, 304, 154, 24}, {3, 1, 100, 100, 104, 104, 24},
  };
  for (const auto &c : cases) {
    TVD_Bitmap *bitmap = VLM_RenderObjects(document, listOf(made), c.model, c.alpha, c.xdpi, c.ydpi);
    ASSERT_NE(bitmap, nullptr) << c.model << " " << c.xdpi;
    EXPECT_EQ(attr(bitmap, BMATTR_Width), c.width) << c.model << " " << c.xdpi;
    EXPECT_EQ(attr(bitmap, BMATTR_Height), c.height) << c.model << " " << c.ydpi;
    EXPECT_EQ(attr(bitmap, BMATTR_Depth), c.depth) << c.model;
    EXPECT_EQ(attr(bitmap, BMATTR_XResolution), c.xdpi);
    EXPECT_EQ(attr(bitmap, BMATTR_YResolution), c.ydpi);
    EXPECT_EQ(attr(bitmap, BMATTR_Alpha) != 0, c.alpha != 0);
    TVD_FreeBitmap(bitmap);
  }
}

TEST_F(Render, NothingToDrawOrAnUnknownModelGivesNothing) {
  Object *box = at(1, 1, 2, 2);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(VLM_RenderObjects(document, listOf({}), 3, 0, 72, 72), nullptr) << "an empty set";
  EXPECT_EQ(VLM_RenderObjects(document, listOf({box}), 5, 0, 72, 72), nullptr) << "model 5";
  MHandle data = TV_MHAlloc(vlmApp, 1, 0);
  ASSERT_NE(data, nullptr);
  FileHandle *file = TV_OpenMHandleFile(vlmApp, data, OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(file, nullptr);
  CBBox out{1, 2, 3, 4};
  EXPECT_EQ(VLM_RenderEPS(document, listOf({}), file, &out), 0) << "an empty set";
  EXPECT_EQ(TV_GetFileSizeFH(file), 0u) << "nothing written";
  EXPECT_EQ(out.left, 1) << "the box untouched";
  TV_CloseFile(file);
  TV_MHFree(data);
}

// The bounds of an object of the log plug-in are its display box, grown
// into the event's box (the plug-in itself answers without growing it).
void growByDisplayBox(uint32_t event, const TagItem *tags, void *) {
  auto *object = reinterpret_cast<Object *>(talvenor::vlm::tagData(tags, OBJTAG_Object));
  auto *box = reinterpret_cast<CBBox *>(talvenor::vlm::tagData(tags, OBJTAG_Box));
  if (event == OBJEVENT_DISPLAYBBOX && object && box) VLM_AddCBBoxCBBox(box, &object->displaybox);
}

// The PostScript driver draws no paths yet: an object of the log plug-in,
// which draws nothing, stands for the objects drawn.
TEST_F(Render, TheEpsBoxIsTheBoundsGrownBySixteenthOfAnInch) {
  Object *box = logged(page1, {inch(1), inch(1), inch(2), inch(3)});
  ASSERT_NE(box, nullptr);
  log.hook = growByDisplayBox;
  MHandle data = TV_MHAlloc(vlmApp, 1, 0);
  ASSERT_NE(data, nullptr);
  FileHandle *file = TV_OpenMHandleFile(vlmApp, data, OSFILE_MODE_CREATE, TAG_END);
  ASSERT_NE(file, nullptr);
  CBBox out{};
  EXPECT_EQ(VLM_RenderEPS(document, listOf({box}), file, &out), 1);
  const CBBox &d = box->displaybox;
  EXPECT_EQ(out.left, d.left - 114300);
  EXPECT_EQ(out.top, d.top - 114300);
  EXPECT_EQ(out.right, d.right + 114300);
  EXPECT_EQ(out.bottom, d.bottom + 114300);
  const uint32_t size = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  ASSERT_GT(size, 10u);
  const std::string text(static_cast<const char *>(data->data), 10);
  EXPECT_EQ(text.substr(0, 4), "%!PS") << text;
  TV_MHFree(data);
}

// A failing object fails the pass: the bitmap drawn in part is not handed on.
TEST_F(Render, APassThatFailsGivesNoBitmap) {
  Object *box = at(1, 1, 2, 2);
  Object *object = logged(page1, {inch(1.2), inch(1.2), inch(1.8), inch(1.8)});
  ASSERT_NE(box, nullptr);
  ASSERT_NE(object, nullptr);
  TVD_Bitmap *bitmap = VLM_RenderObjects(document, listOf({box, object}), 3, 0, 72, 72);
  ASSERT_NE(bitmap, nullptr) << "every event answered";
  EXPECT_EQ(attr(bitmap, BMATTR_Width), 76u);
  TVD_FreeBitmap(bitmap);
  log.answers[OBJEVENT_REFRESH] = 0;
  EXPECT_EQ(VLM_RenderObjects(document, listOf({box, object}), 3, 0, 72, 72), nullptr) << "the drawing pass failed";
  log.answers[OBJEVENT_REFRESH] = 1;
  log.answers[OBJEVENT_REFRESHQ] = 0;
  EXPECT_EQ(VLM_RenderObjects(document, listOf({box, object}), 3, 0, 72, 72), nullptr) << "the gathering pass failed";
}

}  // namespace
