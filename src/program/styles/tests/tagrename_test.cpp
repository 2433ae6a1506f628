// Renaming and deleting style tags through every stream that names them:
// texts (whose frames and selections follow a change of length), the data
// and next-style names of tags, and objects' paint; a chapter's own tag of
// the name keeps the chapter's streams; undo restores every stream.
#include <string>
#include <vector>

#include "common/common.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"

namespace {

TextData reference(uint8_t code, const std::string &name) {
  // The payload is one length byte and then the name's characters. With the item's four-byte
  // header, "Red" makes 8 bytes and "Body" 9; the positions and sizes in the tests below are
  // counted this way.
  return command(code, 0, TextData{static_cast<uint8_t>(name.size())} + chars(name));
}
TextData signedNumber(int32_t value) {
  uint8_t bytes[VNUM_MAXBYTES];
  // TV_MakeSVNUM returns how many bytes it wrote, which ends the range, so the unused rest of the
  // buffer stays out of the payload.
  return TextData(bytes, bytes + TV_MakeSVNUM(bytes, value));
}
// Paint: a fill holding the items, and one stroke holding them.
TextData fill(const TextData &items) { return command(100, 0, items); }
TextData stroke(const TextData &items) {
  // The leading 1 counts the blocks and the next byte gives the block's size, so the items may
  // take at most 255 bytes.
  return command(101, 0, TextData{1, static_cast<uint8_t>(items.size())} + items);
}
// An underline (on, style 1, offset 0) painted with the items.
TextData underline(const TextData &paint) {
  return command(34, TEXTFLAG_STYLE, TextData{1, 1} + signedNumber(0) + paint);
}

class TagRename : public TextDocumentTest {
 protected:
  // Looks the tag up anew on each call, so a test can ask for the new name after a rename and for
  // the old one after Undo. A deleted tag gives null.
  StyleTag *tag(const std::string &name) {
    VStr *wanted = NativeToVStr(name.c_str());
    StyleTag *found = VLM_SearchTag(&document->le, nullptr, nullptr, wanted);
    VStrFree(wanted);
    return found;
  }
  // Copies the bytes out, so the result stays comparable after later commands replace the tag's
  // data.
  static TextData dataOf(const StyleTag *tag) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::tagStream(tag, &length);
    return TextData(bytes, bytes + length);
  }
  // A null tag gives false, so a failed lookup stops the test at its ASSERT_TRUE and not in a
  // crash.
  static bool setData(StyleTag *tag, const TextData &data) {
    return tag && VLM_SetTagData(tag, data.data(), static_cast<uint32_t>(data.size()));
  }
  static std::string nextOf(const StyleTag *tag) {
    return std::string(tag->next.text, tag->next.text + tag->next.length);
  }

  static TextData paintOf(const Object *object) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::fsdStream(object->fsd, &length);
    return TextData(bytes, bytes + length);
  }
  // Reads the first frame only, as the start and end of its text in the stream; the article must
  // have a frame.
  static std::pair<uint32_t, uint32_t> frameRange(const Article *article) {
    const auto *container = static_cast<const Container *>(TV_FirstNode(article->containers));
    return {container->textstart, container->textend};
  }
};

using Range = std::pair<uint32_t, uint32_t>;

TEST_F(TagRename, ALongerNameGrowsTheTextAndMovesWhatFollows) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  // A tag based on itself: its own data is rewritten with its name.
  ASSERT_TRUE(setData(tag("Body"), reference(STYLETAG_PARAGRAPH, "Body")));
  // The capitals check that a reference matches the tag's name in any case. "x" is byte 0, the
  // reference bytes 1 to 9, "y" byte 10, and the text ends at 12.
  const TextData before = chars("x") + reference(STYLETAG_PARAGRAPH, "BODY") + chars("yz");
  Article *text = article(before);
  ASSERT_NE(text, nullptr);
  // Selects the "y", which lies wholly behind the reference and so has to move with it.
  ASSERT_NE(select(text, 10, 11), nullptr);

  ASSERT_EQ(run("SetStyleTagName Paragraph STYLETAG Body"), 1) << errorText();
  EXPECT_EQ(textOf(text), chars("x") + reference(STYLETAG_PARAGRAPH, "Paragraph") + chars("yz"));
  EXPECT_EQ(textOf(text).size(), before.size() + 5);
  // "Paragraph" has five letters more than "Body", so both ends of the selection move by 5 and it
  // still covers the "y".
  EXPECT_EQ(selectedRange(), (Range{15, 16}));
  // The frame begins before the reference, so its start stays at 0 and only its end moves, from 12
  // to 17.
  EXPECT_EQ(frameRange(text), (Range{0, 17}));
  EXPECT_EQ(dataOf(tag("Paragraph")), reference(STYLETAG_PARAGRAPH, "Paragraph"));

  // A single Undo has to take back the whole rename: the text, the selection, the frame's range,
  // the tag's data and its name.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(text), before);
  EXPECT_EQ(selectedRange(), (Range{10, 11}));
  EXPECT_EQ(frameRange(text), (Range{0, 12}));
  ASSERT_NE(tag("Body"), nullptr) << "the tag's own name comes back too";
  EXPECT_EQ(dataOf(tag("Body")), reference(STYLETAG_PARAGRAPH, "Body"));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(textOf(text).size(), before.size() + 5);
  EXPECT_EQ(dataOf(tag("Paragraph")), reference(STYLETAG_PARAGRAPH, "Paragraph"));
  EXPECT_EQ(selectedRange(), (Range{15, 16}));
}

TEST_F(TagRename, ANameOfEqualLengthChangesBytesOnlyAndTheNextStyleFollows) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH NEXTSTYLETAG Body"), 1);
  // Note names its next style in lower case, so the next-style names must be matched in any case
  // too.
  ASSERT_EQ(run("NewStyleTag Note PARAGRAPH NEXTSTYLETAG body"), 1);
  Article *text = article(reference(STYLETAG_PARAGRAPH, "Body") + chars("ab"));
  ASSERT_NE(text, nullptr);
  // The reference takes bytes 0 to 8, so this is the "a". "Text" and "Body" both have four
  // letters, so no position may change.
  ASSERT_NE(select(text, 9, 10), nullptr);
  ASSERT_EQ(run("SetStyleTagName Text STYLETAG Body"), 1);
  EXPECT_EQ(textOf(text), reference(STYLETAG_PARAGRAPH, "Text") + chars("ab"));
  EXPECT_EQ(selectedRange(), (Range{9, 10}));
  EXPECT_EQ(nextOf(tag("Text")), "Text") << "a tag that follows itself";
  EXPECT_EQ(nextOf(tag("Note")), "Text");
}

TEST_F(TagRename, AChaptersOwnTagOfTheNameKeepsTheChaptersStreams) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  ASSERT_EQ(run("NewStyleTag Title PARAGRAPH"), 1);
  ASSERT_TRUE(setData(tag("Title"), reference(STYLETAG_PARAGRAPH, "Body")));
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *part = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH CHAPTER :Part"), 1);
  ASSERT_EQ(run("NewStyleTag Heading PARAGRAPH CHAPTER :Part"), 1);
  // The chapter's list is in order of creation: its Body comes first and Heading last.
  auto *own = static_cast<StyleTag *>(TV_FirstNode(part->styletags));
  auto *heading = static_cast<StyleTag *>(TV_LastNode(part->styletags));
  // Title and Heading now hold the same bytes, but Title's reference means the document's Body and
  // Heading's the chapter's, so only Title may change in the first rename.
  ASSERT_TRUE(setData(heading, reference(STYLETAG_PARAGRAPH, "Body")));
  document->currentle = &document->le;  // the document's Body is meant

  ASSERT_EQ(run("SetStyleTagName Main STYLETAG Body"), 1) << errorText();
  EXPECT_EQ(dataOf(tag("Title")), reference(STYLETAG_PARAGRAPH, "Main"));
  EXPECT_EQ(dataOf(heading), reference(STYLETAG_PARAGRAPH, "Body")) << "the chapter's own Body";

  // Without a tag of the name of its own, the chapter follows its document.
  ASSERT_TRUE(VLM_RemoveHNode(part->styletags, own, nullptr));
  // The tag is taken out of the chapter's list before it is deleted; the pointer must not be used
  // after this.
  VLM_DeleteTag(own, nullptr);
  // The first rename left "Body" here, while the document's tag is now called Main. Heading has to
  // name it as Main for the second rename to reach it.
  ASSERT_TRUE(setData(heading, reference(STYLETAG_PARAGRAPH, "Main")));
  ASSERT_EQ(run("SetStyleTagName Text STYLETAG Main"), 1);
  EXPECT_EQ(dataOf(heading), reference(STYLETAG_PARAGRAPH, "Text"));
}

TEST_F(TagRename, DeletingAColourEmptiesItsReferencesExceptInsideTextEffects) {
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1);
  ASSERT_EQ(run("NewStyleTag Title"), 1);
  // An emptied reference stays in place as an item with a name length of 0, which takes 5 bytes
  // where "Red" took 8.
  const TextData red = reference(STYLETAG_COLOR, "Red"), none = reference(STYLETAG_COLOR, "");
  ASSERT_TRUE(setData(tag("Title"), fill(red)));
  // The text names Red twice, once directly and once in the underline's paint; the deletion
  // empties only the first.
  const TextData textBefore = chars("a") + red + underline(fill(red)) + chars("b");
  Article *text = article(textBefore);
  ASSERT_NE(text, nullptr);
  // Two spellings that differ from the tag's own check that paint is matched in any case, and that
  // Undo brings back the original bytes, not just the name.
  const TextData paintBefore = fill(reference(STYLETAG_COLOR, "red")) + stroke(reference(STYLETAG_COLOR, "RED"));
  Object *box = painted(paintBefore);
  ASSERT_NE(box, nullptr);

  ASSERT_EQ(run("DeleteStyleTag STYLETAG Red"), 1) << errorText();
  EXPECT_EQ(tag("Red"), nullptr);
  EXPECT_EQ(textOf(text), chars("a") + none + underline(fill(red)) + chars("b"));
  EXPECT_EQ(dataOf(tag("Title")), fill(none));
  // The sizes around a reference must shrink with it: the fill goes from 12 bytes to 9, the stroke
  // from 14 to 11, and the stroke's block size from 8 to 5.
  EXPECT_EQ(paintOf(box), fill(none) + stroke(none));

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_NE(tag("Red"), nullptr);
  EXPECT_EQ(textOf(text), textBefore);
  EXPECT_EQ(dataOf(tag("Title")), fill(red));
  EXPECT_EQ(paintOf(box), paintBefore);
}

TEST_F(TagRename, ReplacingADeletedTagRenamesItsReferences) {
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1);
  ASSERT_EQ(run("NewStyleTag Crimson COLOR"), 1);
  Object *box = painted(fill(reference(STYLETAG_COLOR, "Red")));
  ASSERT_NE(box, nullptr);
  // With REPLACEWITH the deletion acts on references as a rename does. The reference grows from 8
  // bytes to 12, and the fill around it from 12 to 16.
  ASSERT_EQ(run("DeleteStyleTag STYLETAG Red REPLACEWITH Crimson"), 1);
  EXPECT_EQ(paintOf(box), fill(reference(STYLETAG_COLOR, "Crimson")));
}

// The item rule on single items; malformed ones are left as they are.
TEST_F(TagRename, ItemsChangeOnlyWhereAWellFormedReferenceNamesTheTag) {
  VStr *red = NativeToVStr("Red");
  VStr *blue = NativeToVStr("Blue");
  // A null new name turns the pair into a deletion; the loop below chooses the function to call by
  // it.
  const TagNames rename{red, blue}, remove{red, nullptr};
  const TextData underlined = underline(fill(reference(STYLETAG_COLOR, "Red")));
  struct Case {
    const char *what;
    TextData item;
    const TagNames *names;
    // Passed to the rename only, which enters underline paint when it is 1. The deletion takes no
    // such argument and leaves that paint alone.
    int16_t textstream;
    int32_t consumed;      // 0: cut short
    TextData replacement;  // empty: unchanged
  };
  // The list claims two blocks, the first of 40 bytes, though only 8 bytes follow. The item is
  // still consumed whole, as 14 bytes, and left unchanged.
  const TextData blockPastEnd = command(102, 0, TextData{2, 40} + reference(STYLETAG_COLOR, "Red"));
  // A complete item is consumed with its header even if nothing in it changes, so a walk can step
  // over it: 10 bytes for "Green", and 6 for the name that claims nine letters in a two-byte
  // payload.
  const Case cases[] = {
      {"a reference", reference(STYLETAG_OBJECT, "red"), &rename, 0, 8, reference(STYLETAG_OBJECT, "Blue")},
      {"another name", reference(STYLETAG_OBJECT, "Green"), &rename, 0, 10, {}},
      {"a colour block past its item", blockPastEnd, &rename, 0, static_cast<int32_t>(blockPastEnd.size()), {}},
      {"a name past its payload", command(1, 0, TextData{9, 'R'}), &remove, 0, 6, {}},
      {"underline paint, renamed in a text", underlined, &rename, 1, static_cast<int32_t>(underlined.size()),
       underline(fill(reference(STYLETAG_COLOR, "Blue")))},
      {"underline paint outside texts", underlined, &rename, 0, static_cast<int32_t>(underlined.size()), {}},
      {"underline paint, deleted", underlined, &remove, 1, static_cast<int32_t>(underlined.size()), {}},
      {"an item cut short", TextData{0, 1, 0, 30, 3}, &remove, 0, 0, {}},
  };
  for (const Case &c : cases) {
    // Starts at neither expected value, so a call that leaves it unset fails the check below.
    int16_t changed = -1;
    uint8_t *item = nullptr;
    uint32_t length = 0;
    const auto size = static_cast<uint32_t>(c.item.size());
    const int32_t consumed =
        c.names->newname ? renametag_checkcmd(c.item.data(), size, c.names, c.textstream, &changed, &item, &length)
                         : deletetag_checkcmd(c.item.data(), size, c.names->oldname, &changed, &item, &length);
    EXPECT_EQ(consumed, c.consumed) << c.what;
    EXPECT_EQ(changed, c.replacement.empty() ? 0 : 1) << c.what;
    // For an unchanged item the expected replacement is empty, so the call must hand back no
    // bytes.
    EXPECT_EQ(TextData(item, item + length), c.replacement) << c.what;
    // The replacement belongs to the caller, who frees it once it has been compared.
    TV_MFree(item);
  }
  VStrFree(red);
  VStrFree(blue);
}

// The pieces of the walks, each on its own place; none acts without its
// names.
TEST_F(TagRename, EachPieceRewritesItsOwnPlaceAndNeedsItsNames) {
  VStr *red = NativeToVStr("Red");
  VStr *blue = NativeToVStr("Blue");
  const TagNames rename{red, blue}, half{red, nullptr}, noOld{nullptr, blue};
  Object *box = painted(fill(reference(STYLETAG_COLOR, "Red")));
  ASSERT_NE(box, nullptr);
  const TextData text = reference(STYLETAG_COLOR, "red") + chars("a");
  Article *article_ = article(text);
  ASSERT_NE(article_, nullptr);
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  StyleTag *body = tag("Body");
  ASSERT_TRUE(setData(body, fill(reference(STYLETAG_COLOR, "Red"))));
  // The pair of names carries no tag kind, so renametag_tag changes the colour reference in the
  // data and this next-style name alike.
  talvenor::vlm::setName(body->next, "RED");

  EXPECT_EQ(renametag_page(page1, &rename, nullptr), 1);
  EXPECT_EQ(paintOf(box), fill(reference(STYLETAG_COLOR, "Blue")));
  EXPECT_EQ(textOf(article_), text) << "an article's text is no page's";
  EXPECT_EQ(deletetag_article(article_, red, nullptr), 1);
  EXPECT_EQ(textOf(article_), reference(STYLETAG_COLOR, "") + chars("a"));
  EXPECT_EQ(renametag_tag(body, &rename, nullptr), 1);
  EXPECT_EQ(dataOf(body), fill(reference(STYLETAG_COLOR, "Blue")));
  EXPECT_EQ(nextOf(body), "Blue");
  // The page's rename above has turned this object's reference into Blue, so that is the name to
  // delete here.
  EXPECT_EQ(deletetag_object(box, blue, nullptr), 1);
  EXPECT_EQ(paintOf(box), fill(reference(STYLETAG_COLOR, "")));
  const TextData nested = reference(STYLETAG_COLOR, "Red");
  talvenor::vlm::ItemBytes out;
  int16_t changed = 0;
  EXPECT_EQ(talvenor::vlm::renametag_subcmdparse(nested.data(), static_cast<uint32_t>(nested.size()), &rename, &out,
                                                 &changed),
            1);
  EXPECT_EQ(out, reference(STYLETAG_COLOR, "Blue"));
  EXPECT_EQ(changed, 1);
  // Emptied so that the next comparison sees the bytes of the second call alone.
  out.clear();
  EXPECT_EQ(
      talvenor::vlm::deletetag_subcmdparse(nested.data(), static_cast<uint32_t>(nested.size()), red, &out, &changed),
      1);
  EXPECT_EQ(out, reference(STYLETAG_COLOR, ""));

  // The calls below each lack something they need: the names, the new name, the old name or the
  // article. Each must return 0, and the object's paint must stay as it is here.
  const TextData painted_ = paintOf(box);
  EXPECT_EQ(renametag_tag(body, nullptr, nullptr), 0);
  EXPECT_EQ(renametag_object(box, &half, nullptr), 0) << "a rename without its new name";
  EXPECT_EQ(deletetag_page(page1, nullptr, nullptr), 0);
  EXPECT_EQ(renametag_article(nullptr, &rename, nullptr), 0);
  EXPECT_EQ(renametag_page(page1, &noOld, nullptr), 0) << "a rename without its old name";
  EXPECT_EQ(
      talvenor::vlm::renametag_subcmdparse(nested.data(), static_cast<uint32_t>(nested.size()), &half, &out, &changed),
      0);
  EXPECT_EQ(paintOf(box), painted_);
  VStrFree(red);
  VStrFree(blue);
}

}  // namespace
