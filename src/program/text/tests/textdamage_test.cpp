// Text damage by command: the texts that show a changed field, variable or
// style tag are marked for recomposition from the first place that names
// it, and the objects whose paint names the tag are redrawn.
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/command_bytes.h"
#include "tests/damage_fixture.h"
#include "tests/object_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

// The kind goes first in the payload and `rest` follows it, so a variable's name field carries its
// counted name behind the kind.
Bytes field(uint32_t code, uint32_t kind, const Bytes &rest = {}) { return cmd(code, V(kind) + rest, TEXTFLAG_INLINE); }
Bytes tagReference(uint32_t code, const std::string &name) { return cmd(code, block(chars(name))); }

// A counted name for the damage requests.
struct Name {
  // The characters are copied without a terminator and the length alone bounds them, so the text
  // given must fit the fixed array of VStr64.
  explicit Name(const std::string &text) {
    const Bytes characters = chars(text);
    name.length = static_cast<uint32_t>(characters.size());
    std::memcpy(name.text, characters.data(), characters.size());
  }
  // Points into this object, so the result is good for as long as the Name lives; a temporary
  // lasts until the call it is passed to returns.
  const VStr *get() const { return reinterpret_cast<const VStr *>(&name); }
  VStr64 name{};
};

class TextDamage : public ObjectTest {
 protected:
  // An article of two frames on page 1: the first shows `first`, the
  // second `second`; neither is marked.
  Article *article(const Bytes &first, const Bytes &second, LayoutElement *element = nullptr) {
    Article *made = VLM_CreateArticle(element ? element : &document->le, nullptr);
    if (!made) return nullptr;
    const Bytes text = first + second;
    // The two ranges share the boundary offset: a first part of 10 bytes and a second of 5 give 0
    // to 10 and 10 to 15.
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {0, static_cast<uint32_t>(first.size())},
        {static_cast<uint32_t>(first.size()), static_cast<uint32_t>(text.size())}};
    for (const auto &[start, end] : ranges) {
      Object *frame = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
      if (!frame) return nullptr;
      frame->kind = KIND_BOX;
      if (!VLM_AddContainer(made, frame, nullptr, nullptr)) return nullptr;
      auto *container = static_cast<Container *>(TV_LastNode(made->containers));
      container->textstart = start;
      container->textend = end;
    }
    const auto length = static_cast<int32_t>(text.size());
    // The stream is a 32-bit length at the start of the block, with the commands and characters
    // from TEXTSTREAM_HEADER on, so the block must be sized for both before either is copied.
    if (!TV_MHRealloc(made->text, TEXTSTREAM_HEADER + text.size())) return nullptr;
    std::memcpy(made->text->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
    // Marks left from building the article would pass for damage, so they go before the test makes
    // its request.
    clearMarks(made);
    return made;
  }

  static void clearMarks(Article *article) {
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      static_cast<Container *>(node)->flags = 0;
  }

  // Which frames are marked for recomposition, in text order; the marks
  // are cleared for the next look.
  static std::vector<bool> marked(Article *article) {
    std::vector<bool> found;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node))
      found.push_back(static_cast<Container *>(node)->flags & CONTAINER_LINES);
    clearMarks(article);
    return found;
  }

  int32_t damage(uint32_t code, uint32_t kind, const VStr *name = nullptr) {
    const TagItem tags[] = {{DAMAGETAG_Code, code},
                            {DAMAGETAG_Kind, kind},
                            {DAMAGETAG_Name, reinterpret_cast<uintptr_t>(name)},
                            {TAG_END, 0}};
    return VLM_DamageTextCmdA(&document->le, tags);
  }
};

using Marks = std::vector<bool>;

TEST_F(TextDamage, FieldsAreFoundByCodeAndKindFromTheFirstOneOn) {
  Article *a = article(chars("ab") + field(TEXT_NUMBER, 1) + chars("cd"),
                       chars("ef") + field(TEXT_DATE, 3) + chars("g") + field(TEXT_DATE, 3));
  ASSERT_NE(a, nullptr);
  struct Case {
    uint32_t code, kind;
    Marks marks;
  };
  // The number field sits in the first frame, so a match there marks both frames: marking runs
  // from the first match to the end of the article. The kind counts as much as the code, so a date
  // of kind 4 marks nothing.
  const Case cases[] = {
      {TEXT_DATE, 3, {false, true}},  // the first date field is in the second frame
      {TEXT_DATE, 4, {false, false}}, {TEXT_TIME, 3, {false, false}},
      {TEXT_NUMBER, 1, {true, true}}, {TEXT_NUMBER, 2, {false, false}},
  };
  for (const Case &c : cases) {
    // The request answers 1 whether or not a text names the field; the marks are what tells a
    // match from a miss.
    EXPECT_EQ(damage(c.code, c.kind), 1);
    EXPECT_EQ(marked(a), c.marks) << c.code << " kind " << c.kind;
  }
  EXPECT_EQ(VLM_DamageTextCmd(&document->le, TEXT_DATE, 3), 1);
  EXPECT_EQ(marked(a), (Marks{false, true})) << "the field form";
}

TEST_F(TextDamage, NameFieldsOfAVariableMatchItsNameInAnyCase) {
  // Each frame holds the field of one variable, and the second also a field of kind 2 with no
  // name, which must not be taken for a match when kind 8 is asked for.
  Article *a = article(chars("x") + field(TEXT_NAME, 8, block(chars("Other"))),
                       chars("y") + field(TEXT_NAME, 8, block(chars("Price"))) + field(TEXT_NAME, 2));
  ASSERT_NE(a, nullptr);
  const Name price("PRICE"), nobody("Nobody");
  EXPECT_EQ(damage(TEXT_NAME, 8, price.get()), 1);
  EXPECT_EQ(marked(a), (Marks{false, true}));
  EXPECT_EQ(damage(TEXT_NAME, 8, nobody.get()), 1);
  EXPECT_EQ(marked(a), (Marks{false, false}));
  EXPECT_EQ(damage(TEXT_NAME, 8), 1);
  EXPECT_EQ(marked(a), (Marks{false, false})) << "a variable's field needs the name";
  EXPECT_EQ(damage(TEXT_NAME, 2, nobody.get()), 1);
  EXPECT_EQ(marked(a), (Marks{false, true})) << "chapter names match whatever name is given";
}

TEST_F(TextDamage, StyleTagReferencesMatchUnderEveryTagCodeAndInsidePaint) {
  const Bytes nestedFill = cmd(100, tagReference(STYLETAG_COLOR, "Red"));
  // The reference to Blue lies two levels down, in the second block of the payload behind an empty
  // one, so the search has to step over a block to reach it.
  const Bytes strokes = cmd(101, V(2) + block(chars("")) + block(tagReference(STYLETAG_COLOR, "Blue")));
  const Bytes outlinePaint = cmd(TEXT_OUTLINE, V(2) + tagReference(STYLETAG_COLOR, "Green"), TEXTFLAG_STYLE);
  Article *a =
      article(tagReference(STYLETAG_PARAGRAPH, "Body") + chars("a") + outlinePaint, chars("b") + nestedFill + strokes);
  ASSERT_NE(a, nullptr);
  struct Case {
    uint32_t code;
    std::string name;
    Marks marks;
  };
  // "body" is asked for as a colour and found as the paragraph tag in the first frame, so both
  // frames are marked; Red and Blue lie in the second frame alone. Under TEXT_DATE the name Body
  // matches nothing, although the text has a tag reference to it.
  const Case cases[] = {
      {STYLETAG_COLOR, "body", {true, true}},
      {STYLETAG_PARAGRAPH, "RED", {false, true}},
      {STYLETAG_CHARACTER, "Blue", {false, true}},
      {STYLETAG_COLOR, "Green", {false, false}},  // inside a text effect's paint
      {TEXT_DATE, "Body", {false, false}},
  };
  for (const Case &c : cases) {
    const Name name(c.name);
    EXPECT_EQ(damage(c.code, 0, name.get()), 1);
    EXPECT_EQ(marked(a), c.marks) << c.code << " " << c.name;
  }
  EXPECT_EQ(damagetext_subcmdparse(nestedFill.data(), static_cast<uint32_t>(nestedFill.size()), STYLETAG_OBJECT, 0,
                                   Name("red").get()),
            1);
}

TEST_F(TextDamage, ChaptersAreWalkedAndARequestWithoutACodeFails) {
  ASSERT_EQ(run("NewChapter Two 1"), 1) << errorText();
  LayoutElement *chapter = document->currentle;
  ASSERT_NE(chapter, nullptr);
  // damage() asks at the document's own layout element while this article hangs on the chapter, so
  // a mark here shows that the walk went down into the chapter.
  Article *inChapter = article(chars("a"), chars("b") + field(TEXT_NAME, 2), chapter);
  ASSERT_NE(inChapter, nullptr);
  EXPECT_EQ(damage(TEXT_NAME, 2), 1);
  EXPECT_EQ(marked(inChapter), (Marks{false, true}));
  const TagItem noCode[] = {{DAMAGETAG_Kind, 2}, {TAG_END, 0}};
  // An error left by an earlier call would otherwise pass for this one's.
  clearError();
  EXPECT_EQ(VLM_DamageTextCmdA(&document->le, noCode), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(TextDamage, ObjectsWhosePaintNamesTheTagAreRedrawn) {
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  holdRefresh(window);
  Object *box = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
  ASSERT_NE(box, nullptr);
  box->kind = KIND_BOX;
  box->coordbox = box->displaybox = {kInch, kInch, 2 * kInch, 2 * kInch};
  const Bytes paint = cmd(100, tagReference(STYLETAG_COLOR, "Red"));
  // Released before the pointer is replaced below, which would otherwise lose it.
  VLM_DeleteFSData(box->fsd);
  box->fsd = VLM_CreateFSD(paint.data(), static_cast<uint32_t>(paint.size()));
  ASSERT_NE(box->fsd, nullptr);
  struct Case {
    uint32_t code;
    std::string name;
    bool redrawn;
  };
  for (const Case &c :
       {Case{STYLETAG_PARAGRAPH, "red", true}, Case{STYLETAG_COLOR, "Blue", false}, Case{TEXT_DATE, "Red", false}}) {
    // Each case must see the damage of its own request alone, so what the case before left in the
    // window is dropped first.
    forgetDamage(window);
    const Name name(c.name);
    EXPECT_EQ(damage(c.code, 0, name.get()), 1);
    EXPECT_EQ(!heldDamage(window).empty(), c.redrawn) << c.code << " " << c.name;
  }
  VLM_TestCloseDWindow(window);
}

}  // namespace
