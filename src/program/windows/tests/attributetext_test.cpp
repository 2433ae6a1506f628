// The eye-dropper over text: the attributes at a point picked up and
// applied to the whole paragraph under another point, as one undo step.
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"

namespace {

class TextEyeDropper : public ComposeTest {
 protected:
  // A filled frame of an article of its own on page 1 (inches), holding
  // the text; filled, so that a point inside it finds it.
  Object *frameOfItsOwn(const std::string &box, const TextStream &text) {
    Article *own = VLM_CreateArticle(&document->le, nullptr);
    Object *object = drawBox(box);
    if (!own || !object || !VLM_AddContainer(own, object, nullptr, nullptr)) return nullptr;
    object->flags |= OBFLAG_FILLED;
    std::swap(article, own);
    setText(text);
    std::swap(article, own);
    return object;
  }

  // The type size of the text under the point, as GetTypeSize answers it.
  std::string sizeAt(const std::string &point) {
    if (run("SelectText AT " + point + " PAGE 1") != 1) return "<no selection: " + errorText() + ">";
    if (run("GetTypeSize") != 1) return "<" + errorText() + ">";
    return resultText();
  }
};

TEST_F(TextEyeDropper, TextAttributesGoToTheWholeParagraphAndUndoTakesThemBack) {
  ASSERT_NE(VLM_TestOpenDWindow(document, 800, 600, 1000), nullptr);
  gd->tunit = UNIT_POINTS;
  ASSERT_NE(frameOfItsOwn("1 1 5 2", TextStream().size(30 * kPoint).chars(U"Large words")), nullptr);
  ASSERT_NE(frameOfItsOwn("1 4 5 6", TextStream().size(10 * kPoint).chars(U"small words in a paragraph")), nullptr);
  ASSERT_EQ(sizeAt("1.2i 4.05i"), "10pt");

  ASSERT_EQ(run("PickUpAttribute AT 1.2i 1.1i PAGE 1"), 1) << errorText();
  EXPECT_EQ(gd->pickedkind, 64) << "text under the point: text attributes";
  ASSERT_EQ(run("ApplyAttribute AT 1.2i 4.05i PAGE 1"), 1) << errorText();
  EXPECT_EQ(sizeAt("1.2i 4.05i"), "30pt");
  EXPECT_EQ(sizeAt("1.2i 1.1i"), "30pt") << "the source keeps its size";

  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(sizeAt("1.2i 4.05i"), "10pt");

  // A point on an object that holds no text: a filled box.
  Object *box = drawBox("6 6 7 7 PAGE 1");
  ASSERT_NE(box, nullptr);
  box->flags |= OBFLAG_FILLED;
  EXPECT_EQ(run("ApplyAttribute AT 6.5i 6.5i PAGE 1"), 0);
  EXPECT_EQ(error(), 2u) << "no text selection can be made there";
}

}  // namespace
