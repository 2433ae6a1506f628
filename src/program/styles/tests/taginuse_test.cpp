// The tags in use: a scan of a document marks each tag that a text shows
// content with, or that painted paint of an object names, and only those;
// names resolve from the chapter being scanned; the in-use style lists are
// rebuilt after it, and the interface refresh runs it when asked.
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

TextData reference(uint8_t code, const std::string &name) {
  return command(code, 0, TextData{static_cast<uint8_t>(name.size())} + chars(name));
}
// Paint: a fill holding the items; a colour list and a stroke list of one
// block each.
TextData fill(const TextData &items) { return command(100, 0, items); }
TextData colour(const std::string &name) {
  const TextData block = reference(STYLETAG_COLOR, name);
  return command(102, 0, TextData{1, static_cast<uint8_t>(block.size())} + block);
}
TextData stroke(const TextData &items) {
  return command(101, 0, TextData{1, static_cast<uint8_t>(items.size())} + items);
}
// A shadow switched on (standard, no offsets given) painted with the items.
TextData shadow(const TextData &paint) { return command(32, TEXTFLAG_STYLE, TextData{1} + paint); }
const TextData kParagraphEnd = command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL);

class TagsInUse : public TextDocumentTest {
 protected:
  bool makeTags(const std::vector<std::string> &lines) {
    for (const std::string &line : lines)
      if (!run("NewStyleTag " + line)) return false;
    return true;
  }
  static StyleTag *tagIn(LayoutElement *element, const std::string &name) {
    for (void *node = TV_FirstNode(element->styletags); node; node = TV_NextNode(node)) {
      auto *tag = static_cast<StyleTag *>(node);
      if (std::string(tag->name.text, tag->name.text + tag->name.length) == name) return tag;
    }
    return nullptr;
  }
  StyleTag *tag(const std::string &name) const { return tagIn(&document->le, name); }
  static bool inUse(const StyleTag *tag) { return tag && (tag->flags & STYLEFLAG_INUSE); }
  static bool setData(StyleTag *tag, const TextData &data) {
    return tag && VLM_SetTagData(tag, data.data(), static_cast<uint32_t>(data.size()));
  }

  // An article of the element with the text and no frames.
  static Article *textIn(LayoutElement *element, const TextData &items) {
    Article *made = VLM_CreateArticle(element, nullptr);
    if (!made || !TV_MHRealloc(made->text, TEXTSTREAM_HEADER + items.size())) return nullptr;
    const auto length = static_cast<int32_t>(items.size());
    std::memcpy(made->text->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, items.data(), items.size());
    return made;
  }

  void *masterPage() const {
    auto *master = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
    return master ? TV_FirstNode(master->mpgs) : nullptr;
  }
};

TEST_F(TagsInUse, TextsObjectsAndTagsMarkWhatTheyNeedAndNothingElse) {
  ASSERT_TRUE(makeTags({"Body PARAGRAPH", "Lead PARAGRAPH",   "Empty PARAGRAPH", "Emph CHARACTER", "Inner CHARACTER",
                        "Idle PARAGRAPH", "Orphan CHARACTER", "Red COLOR",       "Shade COLOR",    "Ink COLOR",
                        "Blue COLOR",     "Green COLOR",      "Gold COLOR",      "Rust COLOR",     "Teal COLOR",
                        "Frame OBJECT",   "Dots FPATTERN",    "Dash LPATTERN",   "Spare COLOR",    "Sky COLOR"}))
      << errorText();
  // Lead's own commands name a colour, which counts where Lead shows
  // content, and a character tag Lead is based on, which passes on its
  // attributes but not its name; Idle, which nothing applies, names Orphan.
  ASSERT_TRUE(setData(tag("Lead"), reference(STYLETAG_CHARACTER, "Inner") + fill(colour("Ink"))));
  ASSERT_TRUE(setData(tag("Idle"), reference(STYLETAG_CHARACTER, "Orphan")));
  Article *text = article(reference(STYLETAG_PARAGRAPH, "Body") + chars("ab") + reference(STYLETAG_CHARACTER, "Emph") +
                          fill(colour("Red")) + chars("c") + kParagraphEnd + reference(STYLETAG_PARAGRAPH, "Lead") +
                          chars("d") + kParagraphEnd + reference(STYLETAG_PARAGRAPH, "Empty") + kParagraphEnd +
                          reference(STYLETAG_PARAGRAPH, "Body") + shadow(fill(colour("Shade"))) + chars("e"));
  ASSERT_NE(text, nullptr);
  // Filled and stroked; stroked only; filled only.
  ASSERT_NE(painted(reference(STYLETAG_OBJECT, "Frame") + fill(colour("Blue") + reference(5, "Dots")) +
                    stroke(reference(6, "Dash"))),
            nullptr);
  ASSERT_NE(painted(fill(colour("Green")) + stroke(colour("Gold")), page2, OBFLAG_STROKED), nullptr);
  ASSERT_NE(painted(stroke(colour("Spare")), page1, OBFLAG_FILLED), nullptr);
  // A master-page object, one on the pasteboard and one anchored in the text.
  ASSERT_NE(masterPage(), nullptr);
  ASSERT_NE(painted(fill(colour("Rust")), masterPage(), OBFLAG_FILLED), nullptr);
  ASSERT_NE(painted(fill(colour("Teal")), &document->le, OBFLAG_FILLED), nullptr);
  ASSERT_NE(painted(fill(colour("Sky")), text, OBFLAG_FILLED), nullptr);

  ASSERT_EQ(VLM_UpdateTagInUse(document), 1);
  const struct {
    const char *name;
    bool used;
  } cases[] = {
      {"Body", true},  {"Lead", true},    {"Inner", false}, {"Ink", true},    {"Emph", true},
      {"Red", true},   {"Shade", true},   {"Frame", true},  {"Blue", true},   {"Dots", true},
      {"Dash", true},  {"Gold", true},    {"Rust", true},   {"Teal", true},   {"Empty", false},
      {"Idle", false}, {"Orphan", false}, {"Green", false}, {"Spare", false}, {"Sky", true},
  };
  for (const auto &c : cases) {
    ASSERT_NE(tag(c.name), nullptr) << c.name;
    EXPECT_EQ(inUse(tag(c.name)), c.used) << c.name;
  }
}

TEST_F(TagsInUse, ATagOnAnEmptyParagraphCountsOnceContentFollowsIt) {
  ASSERT_TRUE(makeTags({"Head PARAGRAPH", "Field PARAGRAPH"}));
  Article *text = article(reference(STYLETAG_PARAGRAPH, "Head") + kParagraphEnd +
                          reference(STYLETAG_PARAGRAPH, "Field") + command(TEXT_DATE, TEXTFLAG_INLINE, {1}));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(VLM_UpdateTagInUse(document), 1);
  EXPECT_FALSE(inUse(tag("Head")));
  EXPECT_TRUE(inUse(tag("Field"))) << "a field shows content";

  // The caret between Head's command and the paragraph end it applies to.
  ASSERT_NE(select(text, 9, 9), nullptr);
  ASSERT_EQ(run("Insert x"), 1) << errorText();
  ASSERT_EQ(VLM_UpdateTagInUse(document), 1);
  EXPECT_TRUE(inUse(tag("Head")));
}

TEST_F(TagsInUse, NamesResolveFromTheChapterScannedAndListsFollowTheScan) {
  ASSERT_TRUE(makeTags({"Note PARAGRAPH", "Plain PARAGRAPH", "Ghost COLOR"}));
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *part = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(run("NewStyleTag Note PARAGRAPH CHAPTER :Part"), 1);
  // The chapter's text names its own Note and the document's Plain.
  ASSERT_NE(textIn(part, reference(STYLETAG_PARAGRAPH, "Note") + chars("n") + kParagraphEnd +
                             reference(STYLETAG_PARAGRAPH, "plain") + chars("p")),
            nullptr);
  // The style palette opened at start-up may have made its list already.
  VLM_FreeStyleList(
      std::exchange(gd->inusestylelists[3], VLM_CreateStyleList(&document->le, STYLEKIND_PARAGRAPH, STYLELIST_INUSE)));
  ASSERT_NE(gd->inusestylelists[3], nullptr);
  ASSERT_EQ(TV_CountNodes(gd->inusestylelists[3]), 2) << "new tags count as in use until a scan";

  ASSERT_EQ(VLM_UpdateTagInUse(document), 1);
  EXPECT_TRUE(inUse(tagIn(part, "Note")));
  EXPECT_FALSE(inUse(tag("Note"))) << "the chapter's own Note hides the document's";
  EXPECT_TRUE(inUse(tag("Plain")));
  EXPECT_FALSE(inUse(tag("Ghost")));
  ASSERT_EQ(TV_CountNodes(gd->inusestylelists[3]), 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(TV_FirstNode(gd->inusestylelists[3]), NODEATTR_Name)),
               "Plain ");

  // A name that resolves to nothing marks nothing and leaves error 1006.
  ASSERT_NE(article(fill(colour("Missing")) + chars("m")), nullptr);
  ASSERT_EQ(VLM_UpdateTagInUse(document), 1);
  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber), static_cast<uintptr_t>(ERR_NOTAG));
}

TEST_F(TagsInUse, TheRefreshScansTheCurrentDocumentOnlyWhenAsked) {
  ASSERT_TRUE(makeTags({"Loose PARAGRAPH"}));
  CurDocument = nullptr;
  RefreshFlags |= REFRESH_TAGSINUSE;
  refresh_interface();
  EXPECT_TRUE(RefreshFlags & REFRESH_TAGSINUSE) << "kept until there is a current document";
  EXPECT_TRUE(inUse(tag("Loose")));

  CurDocument = document;
  refresh_interface();
  EXPECT_FALSE(RefreshFlags & REFRESH_TAGSINUSE);
  EXPECT_FALSE(inUse(tag("Loose")));
}

}  // namespace
