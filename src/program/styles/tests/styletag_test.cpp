// Style tags as scripts make, change, list and delete them, the tag records
// with their look-up by name from chapters up to documents, the items a
// tag's stream yields through the tags it is based on, and the host
// functions plug-ins make and read tags with.
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test runs against a fresh document named Book, held in CurDocument. Tests act through
// script lines given to run, which yields 1 on success and 0 on failure with the reason left in
// error(), and then look at the tag records directly.
class StyleTags : public ProgramTest {
 protected:
  // The base set-up comes first because run needs the program it prepares. A failed assertion here
  // is fatal, so googletest leaves out the test body, which would go on to use CurDocument.
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(run("NewDocument Book"), 1);
  }

  // The caller owns the string and must release it with VStrFree once the look-up is done.
  static VStr *vstr(const std::string &text) { return NativeToVStr(text.c_str()); }

  // The search starts at the given element and goes up to its parents, ignoring case. The tag
  // found stays owned by its element, so callers only borrow it; just the temporary name is freed
  // here.
  static StyleTag *tagIn(LayoutElement *element, const std::string &name) {
    VStr *wanted = vstr(name);
    StyleTag *tag = VLM_SearchTag(element, nullptr, nullptr, wanted);
    VStrFree(wanted);
    return tag;
  }
  // Starting at the document means that the document's own tag is the answer even when one of its
  // chapters has a tag of the same name.
  static StyleTag *tag(const std::string &name) { return tagIn(&CurDocument->le, name); }

  static std::string nameOf(const VStr64 &name) {
    char native[VSTR_NAMESIZE * 8 + 1];
    return talvenor::vlm::nativeName(name, native, sizeof native) ? native : "<none>";
  }

  static std::vector<std::string> entries(const std::string &array) {
    std::vector<std::string> out;
    const MacroVar *found = variable(array);
    for (void *node = TV_FirstNode(found ? found->entries : nullptr); node; node = TV_NextNode(node))
      out.push_back(static_cast<MacroVar *>(node)->text ? static_cast<MacroVar *>(node)->text : "<none>");
    return out;
  }

  // The bytes are copied because the pointer leads into the tag's own data, which later commands
  // such as BeginStyleTag replace or empty.
  static Bytes dataOf(const StyleTag *tag) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::tagStream(tag, &length);
    return Bytes(bytes, bytes + length);
  }

  // A command with one number as its payload.
  static Bytes command(uint32_t code, uint32_t value) {
    // The && chain stops at the first step that fails, and its false result makes build abandon
    // the string rather than finish it.
    return build([&](CommandStringBuilder *b) {
      return TV_StartCommand(b, code, 0) && TV_AddCommandVNUM(b, value) && TV_EndCommand(b);
    });
  }
  // A reference to a tag of that kind and name.
  static Bytes reference(uint32_t kind, const std::string &name) {
    // The name goes between TV_StartCommandLen and TV_EndCommandLen, so it is stored with its
    // length. The inner length has to be closed before the command around it.
    return build([&](CommandStringBuilder *b) {
      bool ok = TV_StartCommand(b, kind, 0) && TV_StartCommandLen(b);
      // Reading the characters as unsigned keeps a byte above 127 from being sign-extended into a
      // huge 32-bit number. Once ok is false, no further characters are added.
      for (unsigned char c : name) ok = ok && TV_AddCommandVNUM(b, c);
      return ok && TV_EndCommandLen(b) && TV_EndCommand(b);
    });
  }
  template <typename Items>
  static Bytes build(Items items) {
    // The callback adds the commands and tells whether all went well. TV_EndCommandString ends the
    // builder and hands over an allocated block, which is copied and then released with TV_MFree;
    // a failure gives empty bytes.
    CommandStringBuilder *builder = TV_BeginCommandString();
    if (!builder || !items(builder)) {
      TV_AbortCommandString(builder);
      return {};
    }
    uint32_t length = 0;
    uint8_t *bytes = TV_EndCommandString(builder, &length);
    Bytes out(bytes, bytes + length);
    TV_MFree(bytes);
    return out;
  }
  static Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  }
  // A character tag of the current document holding the bytes.
  StyleTag *textTag(const std::string &name, const Bytes &data) {
    // The name must be unused, because a taken one would be numbered and the look-up by name would
    // then find the older tag. No chapter may be current either: NewStyleTag puts the tag into the
    // current chapter, while tag() searches from the document. Null stands for a failure of either
    // step, so one assertion covers both.
    if (!run("NewStyleTag " + name)) return nullptr;
    StyleTag *made = tag(name);
    return made && VLM_SetTagData(made, data.data(), static_cast<uint32_t>(data.size())) ? made : nullptr;
  }
  // The item of that code the tag's stream yields last.
  static Bytes yielded(const std::string &name, uint32_t code) {
    VStr *wanted = vstr(name);
    uint32_t length = 0;
    // The search hands back an allocated copy of the item, which is freed below. When the tag or
    // the item is not found the length stays 0 and the result is empty.
    uint8_t *item = VLM_SearchTagForCmd(&CurDocument->le, nullptr, nullptr, wanted, code, &length);
    VStrFree(wanted);
    Bytes out(item, item + length);
    TV_MFree(item);
    return out;
  }
};

constexpr uint32_t kSize = 27;

// ------------------------------------------------------------ documents

TEST_F(StyleTags, ANewDocumentHoldsItsTwoLockedColoursAsTags) {
  ASSERT_EQ(run("GetColors names"), 1);
  EXPECT_EQ(resultInt(), 2);
  EXPECT_EQ(entries("names"), (std::vector<std::string>{"White", "Black"}));
  for (const char *name : {"White", "Black"}) {
    StyleTag *color = tag(name);
    ASSERT_NE(color, nullptr) << name;
    EXPECT_EQ(color->node.nodetype, NODETYPE_STYLETAG);
    EXPECT_EQ(color->node.parent, &CurDocument->le);
    EXPECT_EQ(color->kind, STYLEKIND_COLOR);
    // The comparison is for equality and not for a single bit, so a colour that also carried
    // STYLEFLAG_INUSE would fail here.
    EXPECT_EQ(color->flags, STYLEFLAG_LOCKED) << "locked, and not in use until used";
    EXPECT_FALSE(dataOf(color).empty()) << "each holds its colour definition";
  }
  EXPECT_EQ(run("BeginStyleTag STYLETAG White"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  // The name is given in lower case on purpose: the error is the lock and not ERR_NOTAG, so the
  // look-up did find Black.
  EXPECT_EQ(run("DeleteStyleTag STYLETAG black"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  EXPECT_NE(tag("Black"), nullptr);
}

TEST_F(StyleTags, AColourStyleDefinedByScriptIsListedAfterTheLockedColours) {
  ASSERT_EQ(run("NewMasterPage Main 8.5i 11i"), 1);
  ASSERT_EQ(run("NewStyleTag Brand COLOR"), 1);
  StyleTag *brand = tag("Brand");
  ASSERT_NE(brand, nullptr);
  // A new tag becomes the current one, which is what lets the BEGINSTYLETAG and ENDSTYLETAG lines
  // below leave out the name.
  EXPECT_EQ(CurDocument->currentstyletag, brand);
  EXPECT_EQ(brand->kind, STYLEKIND_COLOR);
  EXPECT_EQ(brand->flags, STYLEFLAG_INUSE);
  ASSERT_EQ(run("BEGINSTYLETAG"), 1) << "the current style tag";
  ASSERT_EQ(run("ENDSTYLETAG"), 1);
  EXPECT_TRUE(CurDocument->le.status & NODE_CHANGED) << "the end of a definition changes the document";
  EXPECT_TRUE(RefreshFlags & REFRESH_FILLSTROKE);
  ASSERT_EQ(run("GetColors names"), 1);
  EXPECT_EQ(resultInt(), 3);
  // New tags go to the end of the element's list, so Brand follows the two colours the document
  // began with.
  EXPECT_EQ(entries("names"), (std::vector<std::string>{"White", "Black", "Brand"}));
}

// ------------------------------------------------------------- commands

TEST_F(StyleTags, NewStyleTagTakesItsKindFlagsAndAUniqueName) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH TOC LOCKED"), 1);
  // Names are compared without regard to case, so "body" collides with "Body" and has to be
  // changed to stay unique.
  ASSERT_EQ(run("NewStyleTag body"), 1);
  ASSERT_EQ(run("GetStyleTags names"), 1);
  const std::vector<std::string> names = entries("names");
  ASSERT_EQ(names.size(), 4u) << "the two colours, then the new tags";
  EXPECT_EQ(names[2], "Body");
  EXPECT_NE(names[3], "body") << "a name taken in another case is numbered";
  // With a start position of 0, rfind can match only at the beginning, so a result of 0 means that
  // the name starts with "body". The number is added to the name as typed, not to that of the
  // older tag.
  EXPECT_EQ(names[3].rfind("body", 0), 0u);
  EXPECT_EQ(tag("Body")->kind, STYLEKIND_PARAGRAPH);
  // STYLEFLAG_INUSE is set although no word of the command asks for it; LOCKED and TOC come from
  // the words given.
  EXPECT_EQ(tag("Body")->flags, STYLEFLAG_LOCKED | STYLEFLAG_TOC | STYLEFLAG_INUSE);
  EXPECT_EQ(tag(names[3])->kind, STYLEKIND_CHARACTER) << "a tag without a kind word is a character tag";

  ASSERT_EQ(run("NewStyleTag Caption DRAWING NEXTSTYLETAG Body"), 1);
  EXPECT_FALSE(tag("Caption")->flags & STYLEFLAG_DRAWING) << "a next style is an edit";
  EXPECT_EQ(nameOf(tag("Caption")->next), "Body");
  // This is the counterpart of Caption above: without NEXTSTYLETAG the DRAWING word takes effect.
  ASSERT_EQ(run("NewStyleTag Logo OBJECT DRAWING"), 1);
  EXPECT_TRUE(tag("Logo")->flags & STYLEFLAG_DRAWING);

  EXPECT_EQ(run("NewStyleTag"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  // An element that cannot be found fails the whole command; the tag is not put into the current
  // element instead.
  EXPECT_EQ(run("NewStyleTag Lost CHAPTER :Nowhere"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOCHAPTER));
}

TEST_F(StyleTags, SetStyleTagChangesFlagsUntilALockedTagRefuses) {
  ASSERT_EQ(run("NewStyleTag Head PARAGRAPH"), 1);
  StyleTag *head = tag("Head");
  // The lock is applied first, and the TOC change then meets a tag that is already locked. The
  // command therefore fails with half of its work done: STYLEFLAG_LOCKED is set and STYLEFLAG_TOC
  // is not.
  EXPECT_EQ(run("SetStyleTag LOCKED TOC STYLETAG Head"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  EXPECT_TRUE(head->flags & STYLEFLAG_LOCKED) << "the lock comes first and stays";
  EXPECT_FALSE(head->flags & STYLEFLAG_TOC);

  // The bit is set in the record itself, as a command would be refused by the lock. It gives NOTOC
  // something to clear.
  head->flags |= STYLEFLAG_TOC;
  // Unlocking also comes before the other changes, so one line can unlock a tag and change it.
  ASSERT_EQ(run("SetStyleTag UNLOCKED NOTOC STYLETAG Head"), 1);
  EXPECT_FALSE(head->flags & (STYLEFLAG_LOCKED | STYLEFLAG_TOC));

  ASSERT_EQ(run("SetStyleTag DRAWING STYLETAG Head"), 1);
  EXPECT_TRUE(head->flags & STYLEFLAG_DRAWING);
  // No tag named Body exists in this document, yet the command succeeds: the next style is kept as
  // a name and not as a pointer to a tag.
  ASSERT_EQ(run("SetStyleTag DRAWING NEXTSTYLETAG Body STYLETAG Head"), 1);
  EXPECT_FALSE(head->flags & STYLEFLAG_DRAWING);
  EXPECT_EQ(nameOf(head->next), "Body");

  // Each keyword is followed by the name of the variable that receives its value, and the tag to
  // read is named last.
  ASSERT_EQ(run("GetStyleTag TYPE t NEXTSTYLETAG n LOCKED l USAGE u INTOC c STYLETAG Head"), 1);
  EXPECT_EQ(text(variable("t")), "PARAGRAPH");
  EXPECT_EQ(text(variable("n")), "Body");
  EXPECT_EQ(text(variable("l")), "FALSE");
  EXPECT_EQ(text(variable("u")), "INTERNAL");
  EXPECT_EQ(text(variable("c")), "FALSE");
  // A kind that no command would set is written straight into the record, to show that GetStyleTag
  // still succeeds and reports a placeholder for it.
  head->kind = 9;
  ASSERT_EQ(run("GetStyleTag TYPE t"), 1) << "the current style tag";
  EXPECT_EQ(text(variable("t")), "<UNKNOWN>");

  EXPECT_EQ(run("SetStyleTag LOCKED STYLETAG Nothing"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTAG));
}

TEST_F(StyleTags, RenamingKeepsNamesUniqueAndIgnoresACaseChange) {
  ASSERT_EQ(run("NewStyleTag Quote"), 1);
  ASSERT_EQ(run("NewStyleTag Note"), 1);
  StyleTag *quote = tag("Quote");
  // The only tag that QUOTE matches is the one being renamed. The command reports success but
  // leaves the name in its old spelling.
  ASSERT_EQ(run("SetStyleTagName QUOTE STYLETAG Quote"), 1);
  EXPECT_EQ(nameOf(quote->name), "Quote") << "a change of case alone is not applied";
  // Here the match is a different tag, Note, so the new name is numbered just as NewStyleTag would
  // number it.
  ASSERT_EQ(run("SetStyleTagName note STYLETAG Quote"), 1);
  EXPECT_NE(nameOf(quote->name), "note");
  EXPECT_EQ(nameOf(quote->name).rfind("note", 0), 0u);
  // Shows that the tag is unlocked beforehand, so the refusal below can only come from the bit set
  // on the next line.
  EXPECT_EQ(tag("Note")->flags & STYLEFLAG_LOCKED, 0u);
  tag("Note")->flags |= STYLEFLAG_LOCKED;
  EXPECT_EQ(run("SetStyleTagName Other STYLETAG Note"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  EXPECT_EQ(run("SetStyleTagName"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

TEST_F(StyleTags, ListsHoldTheElementsOwnTagsOfTheKindsAsked) {
  // The document gets one tag of each of four kinds beside its two colours, so each list below has
  // something to leave out.
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  ASSERT_EQ(run("NewStyleTag Dots FPATTERN"), 1);
  ASSERT_EQ(run("NewStyleTag Dash LPATTERN"), 1);
  ASSERT_EQ(run("NewStyleTag Frame OBJECT"), 1);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  ASSERT_EQ(run("NewStyleTag Aside PARAGRAPH"), 1) << "in the current chapter";
  // The same chapter is reached by name this time. Without a kind word Emphasis is a character
  // tag, which the CHARACTER case relies on.
  ASSERT_EQ(run("NewStyleTag Emphasis CHAPTER :Part"), 1);

  struct Case {
    std::string line;
    std::vector<std::string> names;
  };
  // Without a kind word the list holds colours, text and object tags but neither of the patterns,
  // Dots and Dash. Lists do not climb to the parent as look-ups by name do: the chapter has no
  // colours of its own, so its colour list is empty although the document holds White and Black.
  const Case cases[] = {
      {"GetStyleTags n DOCUMENT Book", {"White", "Black", "Body", "Frame"}},
      {"GetStyleTags n TEXT DOCUMENT Book", {"Body"}},
      {"GetStyleTags n OBJECT DOCUMENT Book", {"Frame"}},
      {"GetStyleTags n", {"Aside", "Emphasis"}},
      {"GetStyleTags n CHARACTER CHAPTER :Part", {"Emphasis"}},
      {"GetColors n CHAPTER :Part", {}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run(c.line), 1) << c.line;
    EXPECT_EQ(resultInt(), static_cast<int32_t>(c.names.size())) << c.line;
    // The cases share the array n, so this also shows that each command replaces the entries of
    // the one before rather than adding to them.
    EXPECT_EQ(entries("n"), c.names) << c.line;
  }
  EXPECT_EQ(run("GetStyleTags"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(run("GetColors"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

TEST_F(StyleTags, AChapterTagHidesTheDocumentsTagOfTheSameName) {
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  // The name is kept as typed although the document has a Body, because uniqueness is checked
  // within one element.
  ASSERT_EQ(run("NewStyleTag body CHAPTER :Part"), 1);
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(CurDocument->le.chapters));
  StyleTag *own = tagIn(chapter, "BODY");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->node.parent, chapter);
  EXPECT_EQ(nameOf(own->name), "body") << "unique within its element only";
  EXPECT_EQ(tag("body")->node.parent, &CurDocument->le);
  EXPECT_EQ(tagIn(chapter, "White"), tag("White")) << "the document's tags serve its chapters";
  VStr *body = vstr("Body");
  // The second argument is a tag to pass over. With the chapter's own tag skipped, the search
  // moves up to the document and finds Body there.
  EXPECT_EQ(VLM_SearchTag(chapter, own, nullptr, body), tag("Body")) << "a passed-over tag leaves its namesake above";
  // VLM_SearchTagLevel looks in the one element only. It finds the chapter's body, but below it
  // fails for White, which VLM_SearchTag did find from the same chapter.
  EXPECT_EQ(VLM_SearchTagLevel(chapter, body), own);
  VStrFree(body);
  VStr *white = vstr("White");
  EXPECT_EQ(VLM_SearchTagLevel(chapter, white), nullptr);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTAG));
  VStrFree(white);
}

// ----------------------------------------------------------- references

TEST_F(StyleTags, AnAttributeIsTheLastSetInStreamOrderThroughReferences) {
  ASSERT_NE(textTag("Base", command(kSize, 14)), nullptr);
  // The reference spells the name "base" while the tag is "Base", so references ignore case too.
  // Read in order, Before gives 12 and then Base's 14, and 14 wins; After gives 14 and then its
  // own 10, and 10 wins.
  ASSERT_NE(textTag("Before", join({command(kSize, 12), reference(2, "base")})), nullptr);
  ASSERT_NE(textTag("After", join({reference(2, "Base"), command(kSize, 10)})), nullptr);
  // This tag holds a command of another code, so a search for the size finds the tag but no item
  // in it.
  ASSERT_NE(textTag("Plain", command(3, 1)), nullptr);
  EXPECT_EQ(yielded("Before", kSize), command(kSize, 14)) << "the based-on tag sets the size after";
  EXPECT_EQ(yielded("After", kSize), command(kSize, 10));
  EXPECT_TRUE(yielded("Plain", kSize).empty());
  // Both searches come back empty, but only a missing tag is an error, which the next line checks.
  EXPECT_TRUE(yielded("Nothing", kSize).empty());
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTAG));
}

TEST_F(StyleTags, CyclesOfReferencesEnd) {
  // A names B, B names C, C names B again and itself.
  ASSERT_NE(textTag("A", join({command(kSize, 1), reference(2, "B")})), nullptr);
  ASSERT_NE(textTag("B", join({reference(2, "C"), command(kSize, 2)})), nullptr);
  ASSERT_NE(textTag("C", join({command(kSize, 3), reference(2, "B"), reference(2, "C")})), nullptr);
  // A gives its own 1 and goes into B, which first goes into C and only then gives its own 2.
  // Whatever C adds comes before that 2, so 2 is the last size.
  EXPECT_EQ(yielded("A", kSize), command(kSize, 2));
  // C gives 3, then B's stream ends in 2. The final reference, from C to itself, adds nothing; if
  // it were followed, a size would come after B's and could be 3.
  EXPECT_EQ(yielded("C", kSize), command(kSize, 2)) << "B, read from C, is not read again inside B";
  // A chain longer than references are followed ends too.
  for (int i = 0; i < 40; ++i)
    ASSERT_NE(textTag("L" + std::to_string(i), join({command(kSize, i), reference(2, "L" + std::to_string(i + 1))})),
              nullptr);
  // The tags L0 to L15 are sixteen and give the sizes 0 to 15 in turn. The reference from L15 to
  // L16 is not followed, so 15 is the last size seen although the chain goes on to L39.
  EXPECT_EQ(yielded("L0", kSize), command(kSize, 15)) << "sixteen tags deep at most";
}

// ------------------------------------------------------------- contents

TEST_F(StyleTags, BeginStyleTagEmptiesTheDataAndUndoBringsItBack) {
  const Bytes size = command(kSize, 14);
  ASSERT_NE(textTag("Body", size), nullptr);
  StyleTag *body = tag("Body");
  // Starting a definition throws the old contents away, so what follows builds the tag from
  // nothing. The old bytes must be kept for Undo, which the next steps check.
  ASSERT_EQ(run("BeginStyleTag STYLETAG Body"), 1);
  EXPECT_TRUE(dataOf(body).empty());
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(dataOf(body), size);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_TRUE(dataOf(body).empty());

  // The bit is set by hand so that EndStyleTag has something to clear.
  body->flags |= STYLEFLAG_DRAWING;
  ASSERT_EQ(run("EndStyleTag STYLETAG Body"), 1);
  EXPECT_FALSE(body->flags & STYLEFLAG_DRAWING) << "a definition is an edit";
  body->flags |= STYLEFLAG_LOCKED;
  // The lock is checked at the end of a definition too, not only at its beginning.
  EXPECT_EQ(run("EndStyleTag STYLETAG Body"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
}

TEST_F(StyleTags, TagCommandsAreUndoneAndRedone) {
  ASSERT_EQ(run("NewStyleTag Temp PARAGRAPH"), 1);
  ASSERT_EQ(run("SetStyleTag TOC STYLETAG Temp"), 1);
  ASSERT_EQ(run("SetStyleTagName Kept STYLETAG Temp"), 1);
  StyleTag *kept = tag("Kept");
  ASSERT_NE(kept, nullptr);
  // Each command is an undo step of its own, taken back latest first: the name, then the TOC flag,
  // then the tag itself.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(nameOf(kept->name), "Temp");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_FALSE(kept->flags & STYLEFLAG_TOC);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(tag("Temp"), nullptr) << "undoing NewStyleTag takes the tag out";
  // One Redo repeats only the creation, so the tag returns under its first name, Temp. It is also
  // the same record at the same address, which the pointer taken before the undos depends on.
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(tag("Temp"), kept);

  ASSERT_EQ(run("DeleteStyleTag STYLETAG Temp"), 1);
  EXPECT_EQ(tag("Temp"), nullptr);
  // The deleted tag was the current one. The pointer has to be cleared, or a command that names no
  // tag would work on a tag no longer in the document.
  EXPECT_EQ(CurDocument->currentstyletag, nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(tag("Temp"), kept) << "the deleted tag comes back whole";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(tag("Temp"), nullptr);
  ASSERT_EQ(run("DeleteStyleTag STYLETAG Nothing"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOTAG));
}

TEST_F(StyleTags, TextStylesCannotBeAppliedWithoutText) {
  ASSERT_EQ(run("NewStyleTag Small"), 1);
  ASSERT_EQ(run("GetStyleTagData TYPESIZE s TYPEFONT f STYLETAG Small"), 1);
  // The tag was made without contents, so it sets no size, and the command succeeds with a
  // placeholder.
  EXPECT_EQ(text(variable("s")), "<UNDEFINED>");
  // The two failures differ: setting a style fails for want of a tag name, while reading one needs
  // no name and fails for want of selected text.
  EXPECT_EQ(run("SetParagraphStyle"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(run("GetCharacterStyle"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
}

// ------------------------------------------------------- host functions

TEST_F(StyleTags, PluginsReuseATagHoldingTheSameDefinition) {
  const Bytes red = command(111, 1), blue = command(111, 2);
  VStr *name = vstr("Red");
  // The in-use bit is passed on purpose, so that the check on the flags can show that it is
  // dropped.
  const auto make = [&](const Bytes &data, const VStr *tagName) {
    return Mnew_tag(CurDocument, STYLEKIND_COLOR, STYLEFLAG_TOC | STYLEFLAG_INUSE, tagName, nullptr, data.data(),
                    static_cast<uint32_t>(data.size()));
  };
  StyleTag *first = make(red, name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->flags, STYLEFLAG_TOC) << "the in-use bit is not taken over";
  EXPECT_EQ(make(red, name), first) << "the same definition under its own name";
  // The name Red is taken by a tag with other data, so a second tag is made under a numbered name.
  StyleTag *other = make(blue, name);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  // The search must also consider numbered forms of the name. If it compared the plain name alone,
  // each repeated call would add one more copy of blue.
  EXPECT_EQ(make(blue, name), other) << "found again under its numbered name";
  // "red 7" differs from "Red" in case and number only, so it counts as the same name and the
  // equal data decides.
  VStr *similar = vstr("red 7");
  EXPECT_EQ(make(red, similar), first) << "a similar name with the same definition";
  VStrFree(similar);
  VStrFree(name);
  EXPECT_EQ(Mnew_tag(nullptr, 4, 0, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));

  uint16_t kind = 0, flags = 0;
  VStr *got = nullptr, *next = nullptr;
  // The handle starts with a single byte, and Mget_tag puts the data into it. The bytes are read
  // through data->data after the call and for the length reported, not for the size allocated
  // here.
  MHandle data = TV_MHAlloc(vlmApp, 1, 0);
  uint32_t length = 0;
  ASSERT_EQ(Mget_tag(other, &kind, &flags, &got, &next, data, &length), 1);
  EXPECT_EQ(kind, STYLEKIND_COLOR);
  EXPECT_EQ(flags, STYLEFLAG_TOC);
  EXPECT_EQ(VStrsEqual(got, reinterpret_cast<VStr *>(&other->name)), 1);
  // The tag was made with a null next style, and this is read back as an empty string and not as a
  // null pointer.
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->length, 0u);
  ASSERT_EQ(length, blue.size());
  EXPECT_EQ(Bytes(static_cast<uint8_t *>(data->data), static_cast<uint8_t *>(data->data) + length), blue);
  // Mget_tag takes a reference as well as a tag: the header's type marks it as one, and the tag is
  // reached through its pointer. The null arguments stand for results the caller does not want.
  TagRef ref{{VLMHOST_TAGREF, 0, nullptr}, first};
  ASSERT_EQ(Mget_tag(&ref, &kind, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(Mget_tag(CurDocument, &kind, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "not a tag";
  TV_MHFree(data);
}

}  // namespace
