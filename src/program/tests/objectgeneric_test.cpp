// What most kinds share: the copy of event 12, the range tests, and the
// rotation page of the object edit palette.
#include <cstring>
#include <string>
#include <vector>

#include "object_fixture.h"

namespace {

// Runs behaviour common to object kinds, with plain boxes standing in for all of them. The first
// three tests send OBJEVENT_DUPLICATE with different tags, then read the new object's fields and
// the page's object list, whose order is back to front. The last two call the range functions
// directly, on coordinates chosen so that an edge or the map decides the answer.
class Shared : public ObjectTest {};

TEST_F(Shared, ABoxCopiesItsHeaderPaintAndCornersButNotItsFrameOrAttachment) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  Box &source = *reinterpret_cast<Box *>(box);
  source.corners[2] = 3;
  source.radii[2][0] = 77;
  box->angle1 = 1000, box->angle2 = 2000;
  box->standoffx = 5, box->standoffy = 6;
  box->flags |= OBFLAG_ATTACHED | OBFLAG_LOCKED;
  // Any non-zero value serves here, and the box's own address is one; the copy's 0 below then
  // shows a reset.
  box->attachment = reinterpret_cast<uintptr_t>(box);
  List *xdata = nullptr;
  MHandle data = TV_MHAlloc(vlmApp, 8, 0);
  ASSERT_EQ(VLM_SetXData(&xdata, 7, data), 1);
  TV_MHFree(data);
  box->xdata = xdata;

  // Mode 0 asks for a copy that is not in front; the next test leaves the tag out and gets the
  // front.
  auto *copy = reinterpret_cast<Object *>(
      VLM_ObjectEvent(box, OBJEVENT_DUPLICATE, OBJTAG_Parent, page2, OBJTAG_Mode, 0, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->id, box->id);
  EXPECT_EQ(copy->node.parent, page2);
  EXPECT_EQ(objectsOf(page2->objects).front(), copy) << "a copy not in front goes to the back";
  EXPECT_EQ(copy->kind, KIND_BOX);
  EXPECT_EQ(copy->flags, box->flags);
  EXPECT_EQ(std::memcmp(&copy->coordbox, &box->coordbox, sizeof(CBBox)), 0);
  EXPECT_EQ(copy->angle1, 1000);
  EXPECT_EQ(copy->angle2, 2000);
  EXPECT_EQ(copy->standoffy, 6);
  EXPECT_EQ(copy->attachment, 0u);
  EXPECT_EQ(copy->xdata, nullptr) << "extension data stays with the source";
  ASSERT_NE(copy->fsd, nullptr);
  EXPECT_NE(copy->fsd, box->fsd) << "the copy owns its paint";
  const Box &copied = *reinterpret_cast<Box *>(copy);
  EXPECT_EQ(copied.x2, reinterpret_cast<Box *>(box)->x2);
  EXPECT_EQ(copied.corners[2], 3);
  EXPECT_EQ(copied.radii[2][0], 77);
}

TEST_F(Shared, ACopyInFrontGoesToTheFrontAndAFrameWithoutArticleCopiesPlainly) {
  Object *back = drawBox("0 0 10 10");
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(back, nullptr);
  ASSERT_NE(box, nullptr);
  // The flag is set with no article behind the box, so the copy's article lookup fails; the copy
  // must still succeed, without the flag.
  box->flags |= OBFLAG_TEXTFRAME;
  auto *copy = reinterpret_cast<Object *>(VLM_ObjectEvent(box, OBJEVENT_DUPLICATE, OBJTAG_Parent, page1, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{back, box, copy}));
  EXPECT_FALSE(copy->flags & OBFLAG_TEXTFRAME);
  EXPECT_EQ(error(), 0u) << "the article lookup's failure is not the copy's";
}

TEST_F(Shared, ACopyIsRecordedAndUndone) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Copy");
  ASSERT_NE(capture, nullptr);
  auto *copy = reinterpret_cast<Object *>(
      VLM_ObjectEvent(box, OBJEVENT_DUPLICATE, OBJTAG_Parent, page1, OBJTAG_Capture, capture, TAG_END));
  ASSERT_NE(copy, nullptr);
  // The capture has to be closed before Undo runs, since Undo takes back the finished step.
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(objectsOf(page1->objects).size(), 2u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{box});
}

TEST_F(Shared, PointsOnTheEdgeOfABoxAreInRange) {
  const CBBox box{100, 200, 300, 400};
  struct Case {
    COORD x, y;
    int32_t in;
  };
  // Both corners count as inside, while one unit past the left edge (99) or the bottom (401) is
  // outside.
  for (const Case &c : {Case{100, 200, 1}, Case{300, 400, 1}, Case{200, 300, 1}, Case{99, 300, 0}, Case{200, 401, 0}})
    EXPECT_EQ(VLM_HandleInRange(nullptr, &box, c.x, c.y), c.in) << c.x << "," << c.y;
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_NE(map, nullptr);
  TV_TranslateTM2D(map, 1000, 0);
  // The map adds 1000 across: -700 becomes 300, exactly the right edge, while 200 becomes 1200 and
  // misses.
  EXPECT_EQ(VLM_HandleInRange(map, &box, -700, 300), 1) << "the point is mapped first";
  EXPECT_EQ(VLM_HandleInRange(map, &box, 200, 300), 0);
  CBBox bounds;
  // Clearing comes first so that only the two mapped points shape the bounds: 5 and -5 become 1005
  // and 995, and y stays 6 and 60.
  VLM_ClearCBBox(&bounds);
  boundPoint(map, &bounds, 5, 6);
  boundPoint(map, &bounds, -5, 60);
  EXPECT_EQ(bounds.left, 995);
  EXPECT_EQ(bounds.right, 1005);
  EXPECT_EQ(bounds.top, 6);
  EXPECT_EQ(bounds.bottom, 60);
  TV_FreeTM2D(map);
}

TEST_F(Shared, OnlyObjectsThatHoldTextAreContainerHits) {
  Object *box = drawBox("100 200 300 400");
  ASSERT_NE(box, nullptr);
  // A box of no size acts as a point; it lies inside the drawn box, so the 0 below comes from the
  // object's kind, not from a miss.
  const CBBox point{150, 250, 150, 250};
  Object *found = nullptr;
  int16_t kind = -1;
  EXPECT_EQ(VLM_ContainerInRange(nullptr, box, &point, &found, &kind), 0) << "a box holds no text";
  EXPECT_EQ(found, nullptr);
  // With no text to refresh, both calls still report success.
  EXPECT_EQ(VLM_RefreshContainer(box, nullptr, nullptr), 1);
  EXPECT_EQ(VLM_RefreshQContainer(box, nullptr, nullptr), 1);
}

}  // namespace
