// Attributes at a position and at the selection: selected frames fold
// their texts with what varies marked mixed, the text tool shows the
// pending attributes, DEFAULT reads the defaults, and a run of commands
// gives its attributes.
#include <gtest/gtest.h>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/text_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// The style bit alone does not say that the whole text is bold: the half-bold case below reads
// bold and mixed at once, so tests pair this with boldMixed.
bool isBold(const TextAttributes &record) { return record.styleBits & TEXTSTYLE_BOLD; }
// The mixed marks span several words, so the attribute's number picks first the word and then the
// bit within it.
bool boldMixed(const TextAttributes &record) {
  return record.mixedBits[TEXTBIT_WORD(TABIT_BOLD)] & TEXTBIT_MASK(TABIT_BOLD);
}

// Each test gets an open window on the document, because the window's toolmode decides whether a
// reading comes from the selected objects or from the text selection.
class SelectionAttributes : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    window = VLM_TestOpenDWindow(document, 400, 300, 1000);
    ASSERT_NE(window, nullptr);
  }

  // A frame on page 1 showing an article of its own that holds `text`.
  Object *frame(const Bytes &text) {
    // lastFrame is reached only when the article was made, so a failure comes back as null for the
    // caller to assert on.
    Article *made = article(text);
    return made ? lastFrame(made) : nullptr;
  }

  // What the selection shows, and the mode word it names.
  struct Shown {
    // Shown owns the record and frees it when it goes out of scope, also when an ASSERT leaves the
    // test early. Pass it by reference as show does, since a copy would free the same record
    // twice. The mode starts as "unset" so that a getter which never writes it can be told from
    // one that sets it to null.
    TextAttributes *record = nullptr;
    const char *mode = "unset";
    ~Shown() { TV_MFree(record); }
  };
  void show(Shown &shown) { shown.record = VLM_GetTSTextAttributes(&shown.mode); }

  DWindow *window = nullptr;
};

TEST_F(SelectionAttributes, SelectedFramesReadBoldAndMixedAsTheirTextsGive) {
  const Bytes on = bold(true), off = bold(false);
  // Half bold keeps the bold bit and adds the mixed mark. A bold-off behind the last letter covers
  // no letter, so nothing becomes mixed. In the last case the second frame has no commands to
  // fold, so the bold of the first stands unmixed.
  const struct {
    const char *name;
    std::vector<Bytes> texts;
    bool bold, mixed;
  } cases[] = {
      {"wholly bold", {on + chars("abc") + off}, true, false},
      {"half bold", {chars("ab") + on + chars("cd") + off}, true, true},
      {"bold-off after the last letter", {on + chars("ab") + off}, true, false},
      {"plain", {chars("abc")}, false, false},
      {"bold, then a plain frame without commands", {on + chars("abc") + off, chars("de")}, true, false},
  };
  for (const auto &c : cases) {
    // Frames of earlier cases stay in the document, so the selection is emptied first or they
    // would be folded into this case too.
    ASSERT_EQ(VLM_ClearSelection(document), 1);
    for (const Bytes &text : c.texts) {
      Object *object = frame(text);
      ASSERT_NE(object, nullptr);
      ASSERT_EQ(VLM_AddObjectToSelection(object), 1);
    }
    Shown shown;
    show(shown);
    ASSERT_NE(shown.record, nullptr) << c.name;
    EXPECT_STREQ(shown.mode, "FRAME") << c.name;
    EXPECT_EQ(isBold(*shown.record), c.bold) << c.name;
    EXPECT_EQ(boldMixed(*shown.record), c.mixed) << c.name;
  }
}

TEST_F(SelectionAttributes, NothingWithTextSelectedDescribesNothing) {
  Shown none;
  show(none);
  EXPECT_EQ(none.record, nullptr) << "nothing selected";
  // Null rather than "unset" shows that the mode is written even when there is no record to
  // return.
  EXPECT_EQ(none.mode, nullptr);

  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(VLM_SelectObject(box), 1);
  Shown boxes;
  show(boxes);
  EXPECT_EQ(boxes.record, nullptr) << "a box holds no text";

  // The box stays selected through both tool changes, so the null results below come with an
  // object still selected.
  window->toolmode = TOOL_ROTATE;
  Shown rotating;
  show(rotating);
  EXPECT_EQ(rotating.record, nullptr) << "no attributes in the rotate tool";
  window->toolmode = TOOL_TEXT;
  Shown text;
  show(text);
  EXPECT_EQ(text.record, nullptr) << "no text selection";

  // A getter says nothing is selected, whatever error an earlier command
  // left behind.
  ASSERT_EQ(VLM_ClearSelection(document), 1);
  window->toolmode = TOOL_OBJECT;
  // A different error is planted first, so the check below passes only if the getter replaces it
  // with ERR_NOSELECTION.
  SetError(vlmApp, ERR_INVALIDPARAMETER, 0, nullptr);
  char getter[] = "GetFont";
  char *words[] = {getter, nullptr};
  EXPECT_EQ(executemacro(vlmApp, 1, words), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
}

TEST_F(SelectionAttributes, TheTextToolShowsPendingBoldWithNothingMixed) {
  Object *object = frame(chars("abc"));
  ASSERT_NE(object, nullptr);
  Article *article = nullptr;
  ASSERT_EQ(VLM_FindArticle2(object, &article, nullptr), 1);
  TextEdit *edit = createtextedit_ARTICLE(article);
  // Start and end are both 1, which makes a caret between a and b. The selection outlives the edit
  // that added it, so the edit can be freed right away.
  auto *caret = reinterpret_cast<TextSelect *>(
      VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, 1, TEETAG_End, 1, TAG_END));
  TV_MFree(edit);
  ASSERT_NE(caret, nullptr);
  VLM_DefaultTextAttributes(&caret->attributes);
  // Every mixed bit is set beforehand, so the zeros expected below cannot simply be left over from
  // the defaults.
  caret->attributes.mixedBits[0] = caret->attributes.mixedBits[1] = ~0u;
  window->toolmode = TOOL_TEXT;

  const Bytes on = bold(true);
  char name[] = "SetBold", value[] = "ON";
  char *words[] = {name, value, nullptr};
  // With an empty selection there are no letters to change, so the bold is held in the caret's
  // pending attributes, where show finds it.
  ASSERT_EQ(set_command(2, words, on.data(), static_cast<uint32_t>(on.size())), 1);
  Shown shown;
  show(shown);
  ASSERT_NE(shown.record, nullptr);
  EXPECT_EQ(shown.mode, nullptr) << "the text tool names no target";
  EXPECT_TRUE(isBold(*shown.record));
  EXPECT_EQ(shown.record->mixedBits[0], 0u);
  EXPECT_EQ(shown.record->mixedBits[1], 0u);

  char getter[] = "GetBold", keyword[] = "DEFAULT";
  char *defaults[] = {getter, keyword, nullptr};
  TextAttributes *record = VLM_GetTextAttributes(2, defaults);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(isBold(*record)) << "DEFAULT reads the defaults, whatever is selected";
  TV_MFree(record);
  // The same array is passed with a count of 1, which hides the DEFAULT word and makes the call
  // read the selection.
  record = VLM_GetTextAttributes(1, defaults);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(isBold(*record)) << "without DEFAULT, the selection";
  TV_MFree(record);
}

TEST_F(SelectionAttributes, ARangeFoldsWhatChangesInsideItAndAMissingRangeNothing) {
  const Bytes on = bold(true), off = bold(false);
  const Bytes text = chars("ab") + on + chars("cd") + off + chars("e");
  Object *object = frame(text);
  ASSERT_NE(object, nullptr);
  Article *article = nullptr;
  ASSERT_EQ(VLM_FindArticle2(object, &article, nullptr), 1);
  TextEdit *edit = createtextedit_ARTICLE(article);
  // Positions count the command bytes as well: c stands behind the two letters and the whole bold
  // command.
  const auto c = static_cast<uint32_t>(2 + on.size());

  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  // gettsattr folds into the record it is given, so the defaults are put back before each reading.
  // The range c to c + 2 holds just the letters c and d and stops before the bold-off.
  gettsattr(&record, object, edit, c, c + 2);
  EXPECT_TRUE(isBold(record)) << "c and d are bold";
  EXPECT_FALSE(boldMixed(record));

  VLM_DefaultTextAttributes(&record);
  gettsattr(&record, object, edit, c + 1, 0xFFFFFFFFu);
  EXPECT_TRUE(boldMixed(record)) << "d is bold, e is not; the end is cut to the text";

  VLM_DefaultTextAttributes(&record);
  // An unlikely size serves as a marker: it survives only if the empty range leaves the record
  // alone.
  record.typeSize = 12345;
  gettsattr(&record, object, edit, 4, 4);
  EXPECT_EQ(record.typeSize, 12345) << "an empty range reads nothing";
  EXPECT_FALSE(isBold(record));
  TV_MFree(edit);
}

TEST_F(SelectionAttributes, ARunOfCommandsGivesItsAttributesFromTheDefaults) {
  const Bytes run = bold(true) + chars("xyz");
  TextAttributes out{};
  // The run sets no size, so -1 would remain here if the defaults were not filled in first.
  out.typeSize = -1;
  VLM_GetTA(&document->le, nullptr, &out, run.data(), static_cast<uint32_t>(run.size()));
  EXPECT_TRUE(isBold(out));
  TextAttributes defaults{};
  VLM_DefaultTextAttributes(&defaults);
  EXPECT_EQ(out.typeSize, defaults.typeSize) << "what the run leaves is the defaults'";
}

}  // namespace
