// Text variables: made, renamed, set, read, listed and deleted by scripts
// with undo, found from a chapter up to its document, shown by name fields
// that recompose when the value changes, and made and read by plug-ins.
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"

namespace {

// A name field of a variable: field kind 8 and the name's characters.
TextData nameField(const std::string &name) {
  // "Price" makes an item of 11 bytes: the header of four, the kind, the length and five letters.
  // The length is a single byte, so a name may take at most 255.
  return command(TEXT_NAME, TEXTFLAG_INLINE, TextData{8, static_cast<uint8_t>(name.size())} + chars(name));
}

// The helpers read variables from the document's structures, beside the script results, so a test
// can compare what a command reports with what it changed.
class TextVariables : public TextDocumentTest {
 protected:
  // The caller owns the string and frees it with VStrFree.
  static VStr *vstr(const std::string &text) { return NativeToVStr(text.c_str()); }

  // Searches the element first and then upwards to the document, in any case of the name. If
  // nothing is found the result is null and the error is ERR_NOVARIABLE.
  static Variable *found(LayoutElement *element, const std::string &name) {
    VStr *wanted = vstr(name);
    Variable *variable = VLM_SearchVar(element, wanted);
    VStrFree(wanted);
    return variable;
  }
  // Starts at the document, so a variable that belongs to a chapter is not found this way.
  Variable *found(const std::string &name) { return found(&document->le, name); }

  static std::string nameOf(const Variable *variable) {
    char native[VSTR_NAMESIZE * 8 + 1];
    return talvenor::vlm::nativeName(variable->name, native, sizeof native) ? native : "<none>";
  }
  // Lists the element's own variables in list order, without those of its parent, so it also shows
  // where an undone deletion puts a variable back.
  static std::vector<std::string> names(LayoutElement *element) {
    std::vector<std::string> out;
    for (void *node = TV_FirstNode(element->variables); node; node = TV_NextNode(node))
      out.push_back(nameOf(static_cast<Variable *>(node)));
    return out;
  }
  static std::vector<std::string> entries(const std::string &array) {
    std::vector<std::string> out;
    // A missing array gives an empty result instead of a crash, and the comparison in the test
    // then fails.
    const MacroVar *list = variable(array);
    for (void *node = TV_FirstNode(list ? list->entries : nullptr); node; node = TV_NextNode(node))
      out.push_back(text(static_cast<MacroVar *>(node)));
    return out;
  }

  // What a name field of that name shows in the element.
  std::u32string shown(LayoutElement *element, const std::string &name) {
    // The field's name is resolved from the view's element, so the same name can show a chapter's
    // value or the document's. The page is page1 in both cases.
    ContainerView view{};
    view.kind = TEXTKIND_TEXTOBJ;
    view.page = page1;
    view.element = element;
    const TextData payload = TextData{8, static_cast<uint8_t>(name.size())} + chars(name);
    // The cursor and the count start behind the item's header, at the kind byte, and are passed by
    // address for the call to move on.
    const uint8_t *cursor = payload.data();
    auto left = static_cast<int32_t>(payload.size());
    FieldText out{};
    string_TEXT_NAME(&view, nullptr, &cursor, &left, &out, FIELDTEXT_SIZE);
    std::u32string text;
    // The shown text comes back as VNUMs, one for each character, and is decoded until its bytes
    // are used up or one cannot be read.
    const uint8_t *at = out.text;
    auto remaining = static_cast<int32_t>(out.length);
    uint32_t code = 0;
    while (remaining > 0 && TV_GetVNumL(&at, &remaining, &code)) text.push_back(static_cast<char32_t>(code));
    return text;
  }

  // Which frames are marked for recomposition; the marks are cleared.
  static std::vector<bool> marked(Article *article) {
    // Reading the marks also sets the frames' flags to 0, so each call reports only what was
    // marked since the one before. Some callers use it just to clear them.
    std::vector<bool> out;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node)) {
      auto *container = static_cast<Container *>(node);
      out.push_back(container->flags & CONTAINER_LINES);
      container->flags = 0;
    }
    return out;
  }

  // An article whose first frame shows "Other" and second "Price"; a
  // frame marked marks those after it too.
  Article *twoFields() {
    const TextData first = chars("a") + nameField("Other"), second = chars("b") + nameField("Price");
    // Each part is one letter and an 11-byte field, so the frames hold bytes 0 to 12 and 12 to 24.
    // A change to Price marks only the second frame, while a change to Other marks both.
    const auto split = static_cast<uint32_t>(first.size());
    Article *made = article(first + second, {{0, split}, {split, split + static_cast<uint32_t>(second.size())}});
    // Drops the marks left from making the article, so that a test sees only those its own
    // commands cause.
    if (made) marked(made);
    return made;
  }
};

using Marks = std::vector<bool>;

TEST_F(TextVariables, NewVariableMakesANamedValueInTheTargetElement) {
  // A name without a value is refused, and no variable may be left behind: the list checked below
  // holds just the two made after this.
  EXPECT_EQ(run("NewVariable Price"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  ASSERT_EQ(run("NewVariable Price 12"), 1) << errorText();
  ASSERT_EQ(run("NewVariable PRICE 13"), 1);
  EXPECT_EQ(names(&document->le), (std::vector<std::string>{"Price", "PRICE 1"}))
      << "a name in another case takes a trailing number";
  Variable *second = found("price 1");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->node.nodetype, NODETYPE_VARIABLE);
  EXPECT_EQ(second->node.parent, &document->le);
  EXPECT_EQ(second->kind, 0);
  EXPECT_EQ(document->currentvariable, second);
  ASSERT_EQ(run("GetVariableValue VARIABLE Price"), 1);
  EXPECT_EQ(resultText(), "12");
  // Without VARIABLE the command reads the current variable, which is the one made last.
  ASSERT_EQ(run("GetVariableValue"), 1) << "the current variable";
  EXPECT_EQ(resultText(), "13");
  ASSERT_EQ(run("GetVariables list"), 1);
  EXPECT_EQ(resultInt(), 2);
  EXPECT_EQ(entries("list"), (std::vector<std::string>{"Price", "PRICE 1"}));

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(names(&document->le), (std::vector<std::string>{"Price"}));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(names(&document->le), (std::vector<std::string>{"Price", "PRICE 1"}));
}

TEST_F(TextVariables, AChapterVariableHidesTheDocumentsForItsOwnTexts) {
  ASSERT_EQ(run("NewVariable Price 10 DOCUMENT"), 1);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  // The document's Price does not make this name take a number, as a script's new name has to be
  // unique only within the element it goes to.
  ASSERT_EQ(run("NewVariable price 20 CHAPTER :Part"), 1) << errorText();
  ASSERT_EQ(run("NewVariable Tax 5 CHAPTER :Part"), 1);
  EXPECT_EQ(names(chapter), (std::vector<std::string>{"price", "Tax"})) << "unique within its element only";
  // From the chapter its own variable is met first, so the document's Price stays hidden; a search
  // from the document finds the document's.
  EXPECT_EQ(found(chapter, "PRICE")->node.parent, chapter);
  EXPECT_EQ(found("PRICE")->node.parent, &document->le);
  EXPECT_EQ(shown(chapter, "Price"), U"20");
  EXPECT_EQ(shown(&document->le, "Price"), U"10");
  // A field whose name resolves to no variable shows a hyphen.
  EXPECT_EQ(shown(&document->le, "Tax"), U"-") << "a chapter's variable serves only its chapter";
  // Clears what earlier calls may have left, so the error checked next must come from this search.
  clearError();
  EXPECT_EQ(found("Tax"), nullptr);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOVARIABLE));
  ASSERT_EQ(run("GetVariables list CHAPTER :Part"), 1);
  EXPECT_EQ(resultInt(), 2) << "the chapter's own variables only";
}

TEST_F(TextVariables, SetVariableValueRecomposesTheFieldsNamingItInAnyCase) {
  Article *text = twoFields();
  ASSERT_NE(text, nullptr);
  // The article was made first, so its Price field named nothing until now. Making the variable
  // has to mark that field's frame, although the case differs.
  ASSERT_EQ(run("NewVariable PRICE 12"), 1);
  EXPECT_EQ(marked(text), (Marks{false, true})) << "a new value shows at once";
  EXPECT_EQ(shown(&document->le, "price"), U"12");
  EXPECT_EQ(run("SetVariableValue"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  // The value is kept as text, so the comma stays as typed.
  ASSERT_EQ(run("SetVariableValue 15,50 VARIABLE price"), 1);
  EXPECT_EQ(marked(text), (Marks{false, true}));
  EXPECT_EQ(shown(&document->le, "Price"), U"15,50");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(shown(&document->le, "Price"), U"12");
  EXPECT_EQ(marked(text), (Marks{false, true})) << "the old value shows again";
  EXPECT_EQ(run("SetVariableValue 1 VARIABLE Nobody"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOVARIABLE));
}

// Renaming and deleting recompose the fields of every name involved, and
// undo gives back the variable with its value.
TEST_F(TextVariables, RenamingAndDeletingRecomposeTheFieldsOfTheNamesInvolved) {
  Article *text = twoFields();
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(run("NewVariable Price 12"), 1);
  ASSERT_EQ(run("NewVariable Other 3"), 1);
  // Called only to clear the marks that making the two variables left.
  marked(text);
  // Other exists already, so the new name becomes "other 1". The field naming Other is not
  // affected, and only the frame that shows Price is marked.
  ASSERT_EQ(run("SetVariableName other VARIABLE Price"), 1);
  EXPECT_EQ(nameOf(found("other 1")), "other 1") << "the new name made unique";
  EXPECT_EQ(marked(text), (Marks{false, true}));
  EXPECT_EQ(shown(&document->le, "Price"), U"-");
  // Other was made last, but the rename above has made its variable the current one, so this
  // reaches the variable holding 12.
  ASSERT_EQ(run("SetVariableName Total"), 1) << "the current variable";
  EXPECT_EQ(shown(&document->le, "Total"), U"12");

  ASSERT_EQ(run("DeleteVariable VARIABLE Other"), 1);
  // The field naming Other is in the first frame, and a marked frame marks those after it too.
  EXPECT_EQ(marked(text), (Marks{true, true}));
  EXPECT_EQ(shown(&document->le, "Other"), U"-");
  EXPECT_EQ(run("DeleteVariable now"), 1) << "a word other than VARIABLE: the current variable";
  EXPECT_TRUE(names(&document->le).empty());
  EXPECT_EQ(document->currentvariable, nullptr);
  EXPECT_EQ(run("DeleteVariable now"), 0) << "no current variable";
  EXPECT_EQ(run("GetVariableValue"), 0);

  // The two Undos bring back Total and then Other, each in its old place in the list. Other's
  // return is what marks both frames again.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(names(&document->le), (std::vector<std::string>{"Total", "Other"}));
  EXPECT_EQ(marked(text), (Marks{true, true}));
  EXPECT_EQ(shown(&document->le, "Other"), U"3");
  // A third Undo takes back the rename to Total, which leaves the earlier name "other 1" with the
  // value still 12.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(names(&document->le), (std::vector<std::string>{"other 1", "Other"}));
  EXPECT_EQ(shown(&document->le, "other 1"), U"12");
}

TEST_F(TextVariables, ValuesAreCutAtAWholeCharacter) {
  // 1,100 two-byte characters: 2,200 bytes of VNUMs, of which 2,048 stay.
  std::string value;
  // Each pass adds one character, U+00E9, which is two bytes in UTF-8.
  for (int i = 0; i < 1100; ++i) value += "\xC3\xA9";
  ASSERT_EQ(run("NewVariable Long " + value), 1) << errorText();
  Variable *made = found("Long");
  ASSERT_NE(made, nullptr);
  uint32_t length = 0;
  talvenor::vlm::variableValue(made, &length);
  // 2,048 bytes hold exactly 1,024 of these two-byte characters, so none is split at the end.
  EXPECT_EQ(length, 2048u);
  ASSERT_EQ(run("GetVariableValue"), 1);
  // The terminator leaves 1,023 bytes, which hold 511 whole characters of two bytes each: 1,022
  // bytes.
  EXPECT_EQ(resultText().size(), 1022u) << "the characters that fit 1,024 bytes with the terminator";
}

TEST_F(TextVariables, PluginsReuseAVariableHoldingTheSameDefinition) {
  ASSERT_EQ(run("NewVariable Price 12"), 1);
  Variable *price = found("Price");
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *chapter = static_cast<Chapter *>(TV_FirstNode(document->le.chapters));
  const TextData twelve = chars("12"), other = chars("99");
  VStr *name = vstr("PRICE");
  // Kind, flags and value all match the document's variable, and the name matches in another case,
  // so that variable is returned and the chapter gets none.
  EXPECT_EQ(Mnew_variable(chapter, 0, 0, name, twelve.data(), 2), price) << "found in the parent element";
  EXPECT_TRUE(names(&chapter->le).empty());
  // The kind, flags and value differ from Price's, so a new variable is made in the chapter.
  // Unlike a script's NewVariable, this call numbers the name because of the document's Price.
  Variable *made = Mnew_variable(chapter, 2, 0x11, name, other.data(), 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->node.parent, &chapter->le);
  EXPECT_EQ(nameOf(made), "PRICE 1");
  // The name asked for is still PRICE while the variable is called "PRICE 1", so the search for a
  // match has to take in numbered names as well.
  EXPECT_EQ(Mnew_variable(chapter, 2, 0x11, name, other.data(), 2), made) << "a second call reuses it";
  EXPECT_EQ(Mnew_variable(nullptr, 0, 0, name, other.data(), 2), nullptr);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  VStrFree(name);

  uint16_t kind = 0, flags = 0;
  VStr *handed = nullptr;
  uint32_t length = 0;
  // Starts with no room at all; Mget_variable has to make it large enough for the value. The test
  // owns the handle and frees it at the end.
  MHandle value = TV_MHAlloc(vlmApp, 0, 0);
  ASSERT_NE(value, nullptr);
  // A plug-in hands over a variable through this reference, whose type marks it as one. A page is
  // refused below.
  VariableRef ref{{VLMHOST_VARREF, 0, nullptr}, made};
  ASSERT_EQ(Mget_variable(&ref, &kind, &flags, &handed, value, &length), 1);
  EXPECT_EQ(kind, 2);
  // The variable was made with 0x11, so bit 0x01 is held back and 0x10 remains.
  EXPECT_EQ(flags, 0x10) << "the merge binding is not handed out";
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(std::string(handed->text, handed->text + handed->length), "PRICE 1");
  EXPECT_EQ(TextData(static_cast<uint8_t *>(value->data), static_cast<uint8_t *>(value->data) + length), other);
  EXPECT_EQ(Mget_variable(page1, &kind, nullptr, nullptr, nullptr, nullptr), 0) << "not a variable";
  TV_MHFree(value);
}

// Variables have no attributes: the host's attribute functions take their
// tags and change nothing, and the variable branch refuses anything else.
TEST_F(TextVariables, TheHostsAttributeFunctionsPassAVariablesTagsOver) {
  ASSERT_EQ(run("NewVariable Price 12"), 1);
  Variable *price = found("Price");
  ASSERT_NE(price, nullptr);
  using Attributes = int32_t (*)(void *, const TagItem *);
  // The host's functions are found by their numbers in the module's function table, the way a
  // plug-in reaches them, and cast to the signature they share.
  auto set = reinterpret_cast<Attributes>(TV_FindModuleFunc(modfunctbl, VLMHOST_SetAttr));
  auto get = reinterpret_cast<Attributes>(TV_FindModuleFunc(modfunctbl, VLMHOST_GetAttr));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  // A value that no call is expected to write, so any answer stored through the tag would show.
  uint32_t answer = 0xABCD;
  const TagItem tags[] = {{TAG_USER + 0x29, reinterpret_cast<uintptr_t>(&answer)}, {TAG_END, 0}};
  // Copies the structure's members, so the check of the value below tells whether the member
  // itself was replaced, not whether its text is equal.
  const Variable before = *price;
  EXPECT_EQ(set(price, tags), 1);
  EXPECT_EQ(get(price, tags), 1);
  VariableRef ref{{VLMHOST_VARREF, 0, nullptr}, price};
  // A reference to the variable is accepted in place of the variable itself, with the same result.
  EXPECT_EQ(get(&ref, tags), 1);
  EXPECT_EQ(answer, 0xABCDu) << "nothing is answered";
  EXPECT_EQ(nameOf(price), "Price");
  EXPECT_EQ(price->kind, before.kind);
  EXPECT_EQ(price->flags, before.flags);
  EXPECT_EQ(price->value, before.value);
  // Called directly, the variable functions return 0 for an object of another type and for null.
  EXPECT_EQ(Mset_variableattr(page1, tags), 0);
  EXPECT_EQ(Mget_variableattr(nullptr, tags), 0);
}

}  // namespace
