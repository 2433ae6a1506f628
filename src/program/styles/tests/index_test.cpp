// The index: topics, cross-references and marks by command, the text
// GenerateIndex writes at the caret, and undo of what the commands remove.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "styles/styles.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"

namespace index_test {
namespace {

// Drives the index, table of contents and figure list through command lines and library calls, and
// checks the encoded text, list rows and return values that come back. A test puts hand-encoded
// text into frames with onPage, places the caret with target, runs a command and compares textOf
// with bytes built by the same helpers. IndexTest holds the builders; ContentsTest and FigureTest
// add their own line shapes, and SelectionListTest reads dialog lists on top of those. Commands in
// a test share one document and its undo steps, so their order matters, and a generated list is
// undone before the next one is written to the same article.
#define EXPECT_TEXT(actual, expected) EXPECT_EQ(shown(actual), shown(expected))

// Bytes 32 to 126 stand for themselves and the rest become a dot, one output character per input
// byte. Payloads that differ only in unprintable bytes thus look alike to EXPECT_TEXT; where exact
// bytes matter, as after an undo, the tests compare Bytes directly.
std::string printable(const uint8_t *bytes, uint32_t length) {
  std::string out;
  for (uint32_t i = 0; i < length; ++i) out += bytes[i] >= 32 && bytes[i] < 127 ? static_cast<char>(bytes[i]) : '.';
  return out;
}

// Text as a reader sees it in a failure: characters as themselves,
// commands as {code}.
std::string shown(const TextCommandTest::Bytes &text) {
  std::string out;
  const uint8_t *cursor = text.data();
  auto remaining = static_cast<int32_t>(text.size());
  talvenor::vlm::TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, remaining, item)) {
    // A character value of 0 means the item is a command. Values from 128 up are written in
    // decimal, so the code point 0xC9 shows as U+201, and a command without payload shows as its
    // code and a bare colon.
    if (item.character)
      out += item.character < 128 ? std::string(1, static_cast<char>(item.character))
                                  : "U+" + std::to_string(item.character);
    else
      out += "{" + std::to_string(item.code) + ":" + printable(item.payload, item.length) + "}";
  }
  return out;
}

// Builds encoded text for both sides of a comparison: the marks a command has to find and the
// output it has to write. A style command is expected only where the generator writes one, so the
// style helpers and the bare paragraph helper are kept apart.
class IndexTest : public TextCommandTest {
 protected:
  // An article of the text in one large frame on the page.
  // Pages 2 and 3 form a spread: a frame on page 3 stands right of page 2.
  Article *onPage(int32_t page, const Bytes &text, const std::string &corners = "") {
    // Explicit corners win; otherwise the page picks the default. onPage(3, text) draws "10i 1i
    // 15i 6i PAGE 3", while page 1 or 2 gets "1i 1i 6i 6i". A null result reports failure, so
    // callers assert on it before going on.
    Object *frame = drawBox((corners.empty() ? page == 3 ? "10i 1i 15i 6i" : "1i 1i 6i 6i" : corners) + " PAGE " +
                            std::to_string(page));
    Article *made = VLM_CreateArticle(&document->le, nullptr);
    if (!frame || !made || !VLM_AddContainer(made, frame, nullptr, nullptr)) return nullptr;
    // The handle is grown to header plus text before its data pointer is read, because growing a
    // block may move it.
    if (TV_MHRealloc(made->text, TEXTSTREAM_HEADER + text.size()) != 1) return nullptr;
    // The length stored at the start of the stream counts the text bytes alone, without the
    // header. An empty text still gets its length of 0 written.
    const auto length = static_cast<int32_t>(text.size());
    std::memcpy(made->text->data, &length, sizeof length);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!text.empty())
      std::memcpy(static_cast<uint8_t *>(made->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
    return made;
  }

  // "a", an index mark of the number and topic, "b".
  static Bytes marked(uint8_t number, uint8_t topic) {
    // The payload is the mark number and then the topic id, one byte each. Callers cast the id to
    // uint8_t, which keeps only its low eight bits, so this suits the small ids of a fresh
    // document. Taking the mark out leaves "ab".
    return join({chars("a"), command(TEXT_INDEXMARK, TEXTFLAG_MARKER, {number, topic}), chars("b")});
  }

  // The caret that takes the index: an empty article of its own on page 2.
  Article *target() {
    // Since the article starts empty and the caret stands at 0, whatever textOf returns after a
    // generate command is exactly what that command wrote, and a complete undo must make it empty
    // again.
    Article *made = onPage(2, {});
    if (made) select(made, 0, 0);
    return made;
  }

  // The payload is the length of the name followed by the name itself, so the length must match
  // the characters or the command reads differently.
  static Bytes style(const std::string &name) {
    return command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE,
                   join({vnum(static_cast<uint32_t>(name.size())), chars(name)}));
  }
  // The paragraph command follows its text, so paragraph({}) is a lone paragraph end. It can close
  // a line whose text was joined on beforehand.
  static Bytes paragraph(const Bytes &text) { return join({text, command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL)}); }
  static Bytes tab() { return command(TEXT_TAB, TEXTFLAG_STRUCTURAL); }
  static Bytes title() { return join({style("Index Title"), paragraph(chars("Index"))}); }
  // The same command as style(), with a name length of 0 and no name. The generated lists end with
  // it.
  static Bytes closing() { return command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, {0}); }
  // The style is set once and then holds for the letters that follow: headings("-A") is one style
  // command and two paragraphs, not two of each.
  static Bytes headings(const std::string &letters) {
    Bytes out = style("Index Heading");
    for (char letter : letters) out = join({out, paragraph(Bytes{static_cast<uint8_t>(letter)})});
    return out;
  }
  // Used for the first entry of a run. Entries after it in the same style are plain paragraph()
  // calls, since the style is not written again until a heading has changed it.
  static Bytes indexEntry(const Bytes &text) { return join({style("Index Entry"), paragraph(text)}); }

  // NewIndexTopic makes the topic current whether it was created or found, so the current topic is
  // the answer in both cases. The quotes let a name contain spaces. The document keeps the topic;
  // callers do not free it.
  IndexTopic *topic(const std::string &name) {
    if (!run("NewIndexTopic \"" + name + "\"")) return nullptr;
    return static_cast<IndexTopic *>(document->currentindextopic);
  }
};

TEST_F(IndexTest, GenerateIndexWritesTitleHeadingsAndEntriesAtTheCaret) {
  // One heading per group in the order the index uses: the hyphen for names that start with no
  // letter, then A to Z. With no topics at all, the first case still expects these 27 headings, so
  // empty headings are on until a case turns them off.
  const std::string all = "-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Generated text carries the accented letter as the code point 0xC9, whereas the topic is named
  // on the command line in UTF-8 as the two bytes C3 89. The expectation needs the encoded form.
  const Bytes eclair = join({vnum(0xC9), chars("clair")});
  const auto onFirstPage = [](const Bytes &name) { return join({name, tab(), chars("1")}); };
  struct Case {
    const char *settings;
    bool topics;
    Bytes text;
  };
  // The cases run in order on one document and their settings add up: a keyword a case leaves out
  // keeps the value from before. The topics stay once made, so the cases without topics have to
  // come first. In the last case each group has its own heading, which changes the style, so every
  // entry there carries Index Entry again.
  const Case cases[] = {
      {"SetIndex INCLUDEHEADINGS TRUE", false, join({title(), headings(all), closing()})},
      {"SetIndex INCLUDEHEADINGS FALSE INCLUDEEMPTYHEADINGS TRUE", false, join({title(), closing()})},
      // Without headings the groups still follow the alphabet: Éclair comes
      // under E although its name sorts after Zebra.
      {"SetIndex INCLUDEHEADINGS FALSE", true,
       join({title(), indexEntry(onFirstPage(chars("42"))), paragraph(onFirstPage(chars("apple"))),
             paragraph(onFirstPage(eclair)), paragraph(onFirstPage(chars("Zebra"))), closing()})},
      {"SetIndex INCLUDEHEADINGS TRUE INCLUDEEMPTYHEADINGS FALSE", true,
       join({title(), headings("-"), indexEntry(onFirstPage(chars("42"))), headings("A"),
             indexEntry(onFirstPage(chars("apple"))), headings("E"), indexEntry(onFirstPage(eclair)), headings("Z"),
             indexEntry(onFirstPage(chars("Zebra"))), closing()})},
  };
  Article *out = target();
  ASSERT_NE(out, nullptr);
  bool made = false;
  for (const Case &test : cases) {
    SCOPED_TRACE(test.settings);
    if (test.topics && !made) {
      made = true;
      uint8_t number = 1;
      // The names are deliberately out of index order, so the expected 42, apple, Éclair, Zebra
      // must come from sorting. The literal is split because a \x escape takes in every hex digit
      // after it, and the c of "clair" is one.
      for (const char *name : {"apple", "Zebra",
                               "\xc3\x89"
                               "clair",
                               "42"}) {
        const IndexTopic *topicMade = topic(name);
        ASSERT_NE(topicMade, nullptr);
        // Each topic gets one mark in an article of its own on page 1, hence the label 1 in the
        // expected entries. Mark numbers count up from 1 so that no two marks share one.
        ASSERT_NE(onPage(1, marked(number++, static_cast<uint8_t>(topicMade->id))), nullptr);
      }
    }
    ASSERT_EQ(run(test.settings), 1);
    ASSERT_EQ(run("GenerateIndex"), 1) << errorText();
    EXPECT_TEXT(textOf(out), test.text);
    // Besides checking undo, this empties the article for the next case. Without it the next index
    // would be written into text that already holds one.
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_TRUE(textOf(out).empty()) << "one step takes the index back";
  }
}

// Custom numbering from 3 makes the labels 3 and 4 for pages 1 and 2, so an index that wrote
// physical page numbers would fail. The page 2 article is made before the page 1 article, so "3,
// 4" cannot come from creation order.
TEST_F(IndexTest, PageLabelsAndCrossReferencesFollowTheTopic) {
  ASSERT_EQ(run("SetPageNumbering START CUSTOM 3"), 1) << errorText();
  IndexTopic *cats = topic("Cats");
  IndexTopic *dogs = topic("Dogs");
  IndexTopic *pets = topic("Pets");
  ASSERT_TRUE(cats && dogs && pets);
  // Two marks on the first page and one on the second: pages 3, 3 and 4.
  ASSERT_NE(onPage(2, marked(3, static_cast<uint8_t>(cats->id))), nullptr);
  ASSERT_NE(onPage(1, join({marked(1, static_cast<uint8_t>(cats->id)), marked(2, static_cast<uint8_t>(cats->id))})),
            nullptr);
  // Dogs is added before Cats, yet the index is expected to say "Cats, Dogs": the references are
  // sorted when written. The repeated line answers 1 but adds no second Cats, and an unknown
  // target answers 0 without making a topic.
  ASSERT_EQ(run("NewIndexXRef TOPIC Pets TOPICXREF Dogs"), 1);
  ASSERT_EQ(run("NewIndexXRef TOPIC Pets TOPICXREF Cats"), 1);
  ASSERT_EQ(run("NewIndexXRef TOPIC Pets TOPICXREF Cats"), 1) << "found again";
  ASSERT_EQ(run("NewIndexXRef TOPIC Pets TOPICXREF Birds"), 0) << "no such target";
  ASSERT_EQ(run("SetIndex INCLUDEHEADINGS FALSE"), 1);
  Article *out = target();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(run("GenerateIndex"), 1);
  // The two marks on the first page give a single 3. Pets has references but no marks, so it gets
  // "see also" and no tab or page. Dogs has neither marks nor references of its own and is left
  // out.
  EXPECT_TEXT(textOf(out), join({title(), indexEntry(join({chars("Cats"), tab(), chars("3, 4")})),
                                 paragraph(chars("Pets. see also Cats, Dogs")), closing()}));
}

TEST_F(IndexTest, TopicCommandsFindRenameAndRefuse) {
  struct Case {
    const char *line;
    int32_t result;
    const char *current;  // the current topic's name afterwards
  };
  // Rows build on one another, so their order matters. APPLE finds apple because case is ignored;
  // for the same reason renaming pear to Apple clashes with it and gives "Apple 1". After that the
  // current topic must stay put, including when an unknown topic is named. Deleting mark 12, which
  // does not exist, still answers 1, while 0 and a word are refused.
  const Case cases[] = {
      {"NewIndexTopic apple", 1, "apple"},
      {"NewIndexTopic APPLE", 1, "apple"},
      {"NewIndexTopic pear", 1, "pear"},
      {"EditIndexTopic TOPIC pear NAME Apple", 1, "Apple 1"},
      {"EditIndexTopic TOPIC nothing", 1, "Apple 1"},
      {"EditIndexXRef TOPIC apple", 0, "Apple 1"},
      {"DeleteIndexMark 0", 0, "Apple 1"},
      {"DeleteIndexMark cats", 0, "Apple 1"},
      {"DeleteIndexMark 12", 1, "Apple 1"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    EXPECT_EQ(run(test.line), test.result);
    const auto *current = static_cast<IndexTopic *>(document->currentindextopic);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(talvenor::vlm::nameText(current->name), test.current);
  }
  // Two remain, apple and "Apple 1": finding APPLE and renaming pear added none, and neither did
  // naming an unknown topic.
  EXPECT_EQ(TV_CountNodes(document->indextopics), 2);
  EXPECT_EQ(run("NewIndexTopic"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

TEST_F(IndexTest, SetIndexEncodesSeparatorsAndKeepsWhatDoesNotFit) {
  // The line's own reader takes a backslash away, so the setting sees \t.
  ASSERT_EQ(run("SetIndex AFTERTOPIC \\\\t LANGUAGE Deutsch"), 1);
  EXPECT_EQ(Bytes(document->index.aftertopic.text, document->index.aftertopic.text + document->index.aftertopic.length),
            tab());
  EXPECT_EQ(talvenor::vlm::nameText(document->index.language), "Deutsch");
  // One line with two settings, one of which does not fit. The command still answers 1 and applies
  // the other: AFTERTOPIC keeps its tab, while "default" empties the language set above.
  ASSERT_EQ(run("SetIndex AFTERTOPIC " + std::string(65, 'x') + " LANGUAGE default"), 1);
  EXPECT_EQ(document->index.aftertopic.length, tab().size()) << "more than 64 bytes keeps the old value";
  EXPECT_EQ(document->index.language.length, 0u);
  ASSERT_EQ(run("SetIndex TITLE"), 1) << "a keyword without a value changes nothing";
  EXPECT_EQ(talvenor::vlm::nameText(document->index.title), "Index");
}

TEST_F(IndexTest, UndoOfDeletionsBringsTopicsMarksAndCrossReferencesBack) {
  IndexTopic *cats = topic("Cats");
  ASSERT_TRUE(cats && topic("Pets"));
  // Copied before the deletion so that later lookups go by id and need not read the topic after it
  // has left the document.
  const uint32_t catsId = cats->id;
  ASSERT_EQ(run("NewIndexXRef TOPIC Pets TOPICXREF Cats"), 1);
  Article *text = onPage(1, marked(1, static_cast<uint8_t>(catsId)));
  ASSERT_NE(text, nullptr);
  const Bytes before = textOf(text);

  ASSERT_EQ(run("DeleteIndexTopic TOPIC Cats"), 1);
  EXPECT_EQ(textOf(text), chars("ab"));
  EXPECT_EQ(VLM_FindIndexTopic(document, catsId), nullptr);
  // With Cats out of the list, Pets is its first node. This pointer is used through the undo and
  // redo steps below, which concern Cats and the reference to it but leave Pets in place.
  const auto *pets = static_cast<IndexTopic *>(TV_FirstNode(document->indextopics));
  EXPECT_EQ(TV_CountNodes(pets->xrefs), 0) << "references to it go with it";
  // The second round undoes a deletion that was itself redone, so redo has to leave a step that
  // can be undone just like the first. The loop ends with Cats deleted, which is why one more Undo
  // follows it.
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(text), before);
    ASSERT_NE(VLM_FindIndexTopic(document, catsId), nullptr);
    EXPECT_EQ(TV_CountNodes(pets->xrefs), 1);
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(VLM_FindIndexTopic(document, catsId), nullptr);
    EXPECT_EQ(TV_CountNodes(pets->xrefs), 0);
  }
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("DeleteIndexXRef TOPIC Pets TOPICXREF Cats"), 1);
  EXPECT_EQ(TV_CountNodes(pets->xrefs), 0);
  // The refused command leaves no undo step behind: the Undo after it takes back the deletion that
  // succeeded, and the reference count returns to 1.
  EXPECT_EQ(run("DeleteIndexXRef TOPIC Pets TOPICXREF Cats"), 0) << "none left";
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(TV_CountNodes(pets->xrefs), 1);

  ASSERT_EQ(run("DeleteIndexMark 1"), 1);
  EXPECT_EQ(textOf(text), chars("ab"));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(text), before);
}

TEST_F(IndexTest, HeadingLettersStripAccentsAndPutTheRestUnderTheHyphen) {
  struct Case {
    const char *name;
    uint32_t letter;
  };
  // A letter of 0 stands for the hyphen group, which takes digits, punctuation and the empty name.
  // É gives plain E, and a lower-case initial gives its capital.
  const Case cases[] = {{"apple", 'A'},
                        {"\xc3\x89"
                         "clair",
                         'E'},
                        {"42", 0},
                        {"", 0},
                        {"-minus", 0},
                        {"zebra", 'Z'}};
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    VStr *name = NativeToVStr(test.name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(VLM_IndexHeadingLetter(default_topics, name), test.letter);
    // The two functions must agree: the letter one gives for a name has to be accepted by the
    // other as that name's heading.
    EXPECT_EQ(isheading(default_topics, test.letter, name), 1);
    VStrFree(name);
  }
  // A missing name belongs to no group, not even group 0, unlike the empty name in the table,
  // which does match 0.
  EXPECT_EQ(isheading(default_topics, 0, nullptr), 0);
}

// Adds two paragraph styles to the document, of which only Heading carries STYLEFLAG_TOC. Text in
// Body is there to show that unflagged paragraphs stay out of the contents.
class ContentsTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    // The base SetUp has to run first, since the styles are added to the document it provides. The
    // first element spells out its pair type because the type of the list is deduced from it; a
    // bare braced pair could not supply one.
    for (const auto &[name, flags] : {std::pair<const char *, uint32_t>{"Heading", STYLEFLAG_TOC}, {"Body", 0u}}) {
      VStr *tagName = NativeToVStr(name);
      ASSERT_NE(tagName, nullptr);
      ASSERT_NE(Mnew_tag(document, STYLEKIND_PARAGRAPH, flags, tagName, nullptr, nullptr, 0), nullptr);
      VStrFree(tagName);
    }
  }
  static Bytes styled(const std::string &tag) { return style(tag); }
  static Bytes nameField(const Bytes &payload) { return command(TEXT_NAME, TEXTFLAG_INLINE, payload); }
  // The style is written again for every line, unlike index entries, where a run shares one. Its
  // name is the style prefix, by default "Contents ", joined to the name of the source paragraph's
  // style.
  static Bytes entryLine(const Bytes &text, const std::string &page) {
    return join({style("Contents Heading"), text, tab(), chars(page), command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL)});
  }
};

TEST_F(ContentsTest, GenerateTOCListsMarkedParagraphsInReadingOrderWithTheirPages) {
  talvenor::vlm::setName(static_cast<Page *>(page1)->name, "P1");
  // Leading spaces and a leading tab are dropped, and the first field comes out as the page name
  // P1, giving "Intro P1". The text stops at a line break, so "Tabbed" is listed without "rest".
  // The last paragraph has no style command of its own but still counts as Heading, because a
  // style holds until changed; its field comes out as a hyphen.
  const Bytes first = join({styled("Heading"), chars("  Intro "), nameField({4}), paragraph({}), styled("Body"),
                            paragraph(chars("text")), styled("Heading"), tab(), chars("Tabbed"),
                            command(TEXT_NEWLINE, TEXTFLAG_STRUCTURAL), paragraph(chars("rest")),
                            paragraph(join({chars("Mark "), nameField({6, 1, 9})}))});
  // The later page's article comes first in the document's list: reading
  // order follows the pages.
  ASSERT_NE(onPage(2, join({styled("Heading"), paragraph(chars("Later"))})), nullptr);
  ASSERT_NE(onPage(1, first), nullptr);
  Article *aside = onPage(1, join({styled("Heading"), paragraph(chars("Aside"))}));
  ASSERT_NE(aside, nullptr);
  // The frame stays on its page and only gains the pasteboard flag, which is enough to keep
  // "Aside" out of the list although its paragraph is a Heading.
  static_cast<Container *>(TV_FirstNode(aside->containers))->frame->flags |= OBFLAG_PASTEBOARDV;
  Article *out = target();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(run("GenerateTOC"), 1) << errorText();
  EXPECT_TEXT(textOf(out), join({style("Contents Title"), paragraph(chars("Contents")),
                                 entryLine(chars("Intro P1"), "1"), entryLine(chars("Tabbed"), "1"),
                                 entryLine(chars("Mark -"), "1"), entryLine(chars("Later"), "2"), closing()}));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(textOf(out).empty());

  ASSERT_EQ(run("SetTOC TITLE Inhalt STYLEPREFIX TOC-"), 1);
  // The list can be built without writing text, and must hold the same four entries as the lines
  // checked above. The caller owns it and gives it back with free_toclist.
  List *entries = build_toclist(document, nullptr, 0, 0);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(TV_CountNodes(entries), 4);
  free_toclist(entries);
  EXPECT_EQ(talvenor::vlm::nameText(document->contents.styleprefix), "TOC-");
}

TEST_F(ContentsTest, EntriesOfThreePagesShowVariablesUnderTheChangedPrefix) {
  ASSERT_EQ(run("NewVariable Price 12"), 1) << errorText();
  // The second byte is the length of the name that follows, 5 for "Price". In the contents the
  // field is replaced by the variable's value, so "Cost " becomes "Cost 12".
  const Bytes price = join({Bytes{8, 5}, chars("Price")});
  // The articles are made in the order 3, 1, 2 and must be listed as 1, 2, 3, so neither creation
  // order nor its reverse would pass.
  ASSERT_NE(onPage(3, join({styled("Heading"), paragraph(chars("Three"))})), nullptr);
  ASSERT_NE(onPage(1, join({styled("Heading"), paragraph(join({chars("Cost "), nameField(price)}))})), nullptr);
  ASSERT_NE(onPage(2, join({styled("Heading"), paragraph(chars("Two"))})), nullptr);
  Article *out = target();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(run("SetTOC STYLEPREFIX \"TOC-\""), 1) << errorText();
  ASSERT_EQ(run("GenerateTOC"), 1) << errorText();
  // Only the entry style follows the changed prefix: "TOC-" and "Heading" make "TOC-Heading",
  // while the title keeps the style "Contents Title".
  const auto line = [](const std::string &text, const std::string &page) {
    return join({style("TOC-Heading"), chars(text), tab(), chars(page), command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL)});
  };
  EXPECT_TEXT(textOf(out), join({style("Contents Title"), paragraph(chars("Contents")), line("Cost 12", "1"),
                                 line("Two", "2"), line("Three", "3"), closing()}));
}

// The codes of a settings string, in order.
std::vector<uint32_t> codesOf(const uint8_t *data, uint32_t length) {
  std::vector<uint32_t> codes;
  const uint8_t *cursor = data;
  auto remaining = static_cast<int32_t>(length);
  talvenor::vlm::TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, remaining, item)) codes.push_back(item.code);
  return codes;
}

TEST_F(IndexTest, HostFunctionsExchangeSettingsTopicsAndReferences) {
  // The handle starts without room for data, so the getters must size it themselves and report the
  // byte count in length. It serves both getters and is freed once, after the last setter has read
  // from it.
  MHandle data = TV_MHAlloc(vlmApp, 0, 0);
  ASSERT_NE(data, nullptr);
  uint32_t length = 0;
  ASSERT_EQ(Mget_indexprefs(document, data, &length), 1);
  // The comparison covers order as well as presence: 80 comes between 59 and 56, so sorting the
  // codes would break it.
  EXPECT_EQ(codesOf(static_cast<uint8_t *>(data->data), length),
            (std::vector<uint32_t>{50, 51, 52, 53, 54, 55, 58, 59, 80, 56, 57}));

  // A string of STYLEPREFIX alone changes only that.
  const Bytes prefix = command(62, 0, chars("TOC "));
  // A copy by value, taken before the setter runs, so the comparison below sees the title as it
  // was.
  const VStr64 title = document->contents.title;
  ASSERT_EQ(Mset_tocprefs(document, prefix.data(), static_cast<uint32_t>(prefix.size())), 1);
  EXPECT_EQ(talvenor::vlm::nameText(document->contents.styleprefix), "TOC ");
  EXPECT_EQ(talvenor::vlm::nameText(document->contents.title), talvenor::vlm::nameText(title));
  // What one document answers, another takes in whole.
  ASSERT_EQ(Mget_tocprefs(document, data, &length), 1);
  // Emptied so that the prefix can only come back from the data just fetched; otherwise the check
  // would pass even if the setter did nothing.
  document->contents.styleprefix.length = 0;
  ASSERT_EQ(Mset_tocprefs(document, static_cast<uint8_t *>(data->data), length), 1);
  EXPECT_EQ(talvenor::vlm::nameText(document->contents.styleprefix), "TOC ");
  TV_MHFree(data);

  VStr *cats = NativeToVStr("Cats"), *pets = NativeToVStr("Pets");
  ASSERT_TRUE(cats && pets);
  EXPECT_NE(Mnew_indexxref(document, pets, cats), nullptr) << "both topics made by name";
  // Pets was named first and Cats second, so Cats has id 2. Asking for a new topic of an existing
  // name must return that same topic, not a third one.
  EXPECT_EQ(Mnew_indextopic(document, cats), VLM_FindIndexTopic(document, 2));
  VStrFree(cats);
  VStrFree(pets);
  VStr *name = nullptr;
  // Positions start at 0 and follow creation here, so Pets comes before Cats. Reading past the
  // last topic or reference returns null, and the name is null as well after those calls.
  ASSERT_NE(Mget_indextopic(document, 0, &name), nullptr);
  EXPECT_EQ(std::string(name->text, name->text + name->length), "Pets");
  ASSERT_NE(Mget_indexxref(document, 0, 0, &name), nullptr);
  EXPECT_EQ(std::string(name->text, name->text + name->length), "Cats");
  EXPECT_EQ(Mget_indexxref(document, 0, 1, &name), nullptr);
  EXPECT_EQ(Mget_indextopic(document, 2, &name), nullptr);
  EXPECT_EQ(name, nullptr);
}

// Adds the figure mark and the pieces of the figure list. A line has no style of its own, so the
// expectations put one Figure List Entry style before a type's run of lines.
class FigureTest : public IndexTest {
 protected:
  // A figure mark of the number and type named.
  static Bytes figure(uint8_t number, uint8_t type, const std::string &name) {
    // The payload is the mark number, the type id, the length of the name and then the name. The
    // length is a single byte here, so names must stay under 256 bytes.
    return command(TEXT_FIGUREMARK, TEXTFLAG_MARKER,
                   join({Bytes{number, type, static_cast<uint8_t>(name.size())}, chars(name)}));
  }
  static Bytes tofTitle() { return join({style("Figure List Title"), paragraph(chars("List of Figures"))}); }
  static Bytes line(const std::string &number, const std::string &name, const std::string &page) {
    return paragraph(join({chars(number), tab(), chars(name), tab(), chars(page)}));
  }
};

TEST_F(FigureTest, FiguresAreNumberedInReadingOrderWithinTheirType) {
  Article *out = target();
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(run("GenerateTOF"), 1);
  EXPECT_TEXT(textOf(out), join({tofTitle(), closing()})) << "the built-in type has no figures: no heading";
  ASSERT_EQ(run("Undo"), 1);

  ASSERT_EQ(run("NewFigureType NAME Photo"), 1);
  const auto *photo = static_cast<FigureType *>(document->currentfiguretype);
  ASSERT_NE(photo, nullptr);
  // Type 0 is the built-in one, so the first type made gets 1. The figures below name that id in
  // their marks.
  EXPECT_EQ(photo->id, 1u);
  ASSERT_NE(onPage(2, join({chars("x"), figure(1, 1, "Cat")})), nullptr);
  ASSERT_NE(onPage(1, join({chars("y"), figure(2, 1, "Dog")})), nullptr);
  ASSERT_EQ(run("GenerateTOF"), 1);
  // Dog is mark 2 but stands on page 1, so it is figure 1, and Cat on page 2 is figure 2. Numbers
  // follow reading order, not mark ids or the order in which the articles were made.
  EXPECT_TEXT(textOf(out), join({tofTitle(), style("Figure List Heading"), paragraph(chars("Photo")),
                                 style("Figure List Entry"), line("1", "Dog", "1"), line("2", "Cat", "2"), closing()}));
  const FigureEntry *dog = VLM_FindFigure(document, 2);
  ASSERT_NE(dog, nullptr);
  // The stored sequence counts from 0 and the list shows it plus one: 0 for Dog is printed as "1".
  EXPECT_EQ(dog->sequence, 0u);
  ASSERT_EQ(run("Undo"), 1);

  ASSERT_EQ(run("SetTOF INCLUDEHEADINGS FALSE"), 1);
  ASSERT_EQ(run("GenerateTOF"), 1);
  EXPECT_TEXT(textOf(out),
              join({tofTitle(), style("Figure List Entry"), line("1", "Dog", "1"), line("2", "Cat", "2"), closing()}));
  ASSERT_EQ(run("Undo"), 1);

  // The type goes, its marks stay in the text and leave the list.
  ASSERT_EQ(run("DeleteFigureType TYPE Photo"), 1);
  ASSERT_EQ(run("GenerateTOF"), 1);
  EXPECT_TEXT(textOf(out), join({tofTitle(), closing()}));
  // Two steps in reverse order: the first takes back the generated list, the second the deletion
  // of the type.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_NE(VLM_FindFigureType(document, reinterpret_cast<const VStr *>(&photo->name)), nullptr)
      << "undo gives the type back";
}

TEST_F(FigureTest, TypeAndMarkCommandsNameFindAndRefuse) {
  ASSERT_EQ(run("NewFigureType NAME Photo"), 1);
  ASSERT_EQ(run("NewFigureType NAME PHOTO"), 1);
  // Figure types differ here from index topics, where an equal name finds the existing topic and
  // makes no new one.
  EXPECT_EQ(talvenor::vlm::nameText(static_cast<FigureType *>(document->currentfiguretype)->name), "PHOTO 1")
      << "an equal name makes a second, numbered type";
  ASSERT_NE(onPage(1, join({chars("x"), figure(3, 1, "Cat")})), nullptr);
  EXPECT_EQ(run("GetFigureMark MARKID 0"), 0);
  EXPECT_EQ(run("GetFigureMark MARKID 9 OBJECTID id"), 0) << "no such mark";
  // The words after OBJECTID, PAGEPATH and POSITION name the variables that receive the answers.
  // The position is a record, so its X is read through entry and not as a plain variable.
  ASSERT_EQ(run("GetFigureMark MARKID 3 OBJECTID id PAGEPATH page POSITION at"), 1);
  const MacroVar *frame = variable("id");
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame->integer, 0);
  EXPECT_NE(text(variable("page")).find("1"), std::string::npos) << text(variable("page"));
  EXPECT_NE(entry("at", "X"), nullptr);
  ASSERT_EQ(run("DeleteFigure MARKID 3"), 1);
  EXPECT_EQ(VLM_FindFigure(document, 3), nullptr);
  EXPECT_EQ(run("DeleteFigureMark MARKID 0"), 0);

  VStr *name = nullptr;
  ASSERT_NE(Mget_figuretype(document, 0, &name), nullptr);
  EXPECT_EQ(name->length, 0u) << "the built-in type travels without a name";
  ASSERT_NE(Mget_figuretype(document, 1, &name), nullptr);
  // Positions 0 to 2 are the built-in type, Photo and "PHOTO 1", so 3 is the first one past the
  // end.
  EXPECT_EQ(Mget_figuretype(document, 3, &name), nullptr);
}

// The number a figure-number field shows for the mark.
std::string figureNumberShown(Document *document, Page *page, uint8_t mark) {
  ContainerView view{};
  view.kind = TEXTKIND_TEXTOBJ;
  view.page = page;
  view.element = &document->le;
  const TextCommandTest::Bytes payload = {27, 1, mark};
  const uint8_t *cursor = payload.data();
  auto left = static_cast<int32_t>(payload.size());
  FieldText out{};
  if (!string_TEXT_NUMBER(&view, nullptr, &cursor, &left, &out)) return "<none>";
  return std::string(out.text, out.text + out.length);
}

// In reading order the marks are 2 on page 1, 1 on page 2, then 4 and 3 from the upper and lower
// frames of page 3. They get the numbers 1, 2, 3 and 4 in that order, so mark 3 shows "4".
TEST_F(FigureTest, FieldsShowTheNumbersFramesCountTopToBottomAndThePasteboardHasNoPage) {
  // Page 2's figure comes first in the document; page 1's is still number 1.
  ASSERT_NE(onPage(2, join({chars("x"), figure(1, 0, "Cat")})), nullptr);
  ASSERT_NE(onPage(1, join({chars("y"), figure(2, 0, "Dog")})), nullptr);

  // Two frames on page 3: the lower one made first, the upper one counts first.
  ASSERT_NE(onPage(3, join({chars("z"), figure(3, 0, "Low")}), "10i 6i 15i 8i"), nullptr);
  ASSERT_NE(onPage(3, join({chars("z"), figure(4, 0, "High")}), "10i 1i 15i 3i"), nullptr);
  // The numbers come from the figure cache, which GetFigureMark and
  // GenerateTOF fill.
  ASSERT_EQ(VLM_BuildFigureCache(document), 1);
  EXPECT_EQ(figureNumberShown(document, page1, 2), "1");
  EXPECT_EQ(figureNumberShown(document, page1, 1), "2");
  EXPECT_EQ(figureNumberShown(document, page1, 4), "3") << "the upper frame";
  EXPECT_EQ(figureNumberShown(document, page1, 3), "4") << "the lower frame";

  // A figure on the pasteboard answers where it stands, but no page.
  Article *aside = article(join({chars("w"), figure(5, 0, "Loose")}));
  ASSERT_NE(aside, nullptr);
  auto *container = static_cast<Container *>(TV_FirstNode(aside->containers));
  ASSERT_NE(container, nullptr);
  Object *frame = container->frame;
  // Moves the frame to the pasteboard by hand: out of its old list, into the pasteboard's, and
  // with the parent set to match. The list and the parent must agree, as either may be used to
  // tell where the frame stands.
  TV_RemoveNode(frame);
  TV_AddNodeTail(document->le.pasteboard, frame);
  reinterpret_cast<TreeNode *>(frame)->parent = &document->le;
  ASSERT_EQ(run("GetFigureMark MARKID 5 POSITION at PAGEPATH where OBJECTID id"), 1) << errorText();
  EXPECT_NE(entry("at", "X"), nullptr);
  EXPECT_EQ(variable("where"), nullptr) << "no PAGEPATH for the pasteboard";
  ASSERT_NE(variable("id"), nullptr);
  EXPECT_EQ(variable("id")->integer, static_cast<int32_t>(frame->id));
}

// Fields follow the figures as commands put marks in and take them out,
// with no GetFigureMark or GenerateTOF between: the cache is walked again
// before the text is next composed, once, and typing beside a figure
// walks nothing.
TEST_F(FigureTest, FieldsFollowFiguresInsertedDeletedAndUndoneWithoutAWalkAsked) {
  Article *second = onPage(2, chars("cd"));
  Article *first = onPage(1, chars("ab"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, nullptr);
  // The earlier selection is cleared first, so the caret just placed is the only one the next
  // command can act on.
  const auto caretIn = [&](Article *article, uint32_t start, uint32_t end) {
    VLM_ClearTextSelection(document);
    return select(article, start, end) != nullptr;
  };
  ASSERT_TRUE(caretIn(second, 1, 1));
  ASSERT_EQ(run("InsertFigure NAME Later"), 1) << errorText();
  ASSERT_EQ(resultInt(), 1) << "page 2's figure is mark 1";
  ASSERT_TRUE(caretIn(first, 1, 1));
  ASSERT_EQ(run("InsertFigure NAME Earlier"), 1) << errorText();
  ASSERT_EQ(resultInt(), 2);

  // What the fields of marks 1 and 2 show once the text is composed.
  const auto composedFields = [&] {
    // Composing this article is what brings a stale cache up to date. The numbers cover the whole
    // document, so formatting the first article is enough to read the mark on page 2 as well.
    VLM_FormatTextContainer(nullptr, first, nullptr);
    return figureNumberShown(document, page1, 1) + " " + figureNumberShown(document, page1, 2);
  };
  // Each pair gives the numbers of marks 1 and 2. Mark 2 stands on the earlier page, so both
  // present reads "2 1"; without mark 2 it reads "1 0", where 0 means there is no such figure. The
  // null command checks the state right after the insertions. The last Redo leaves both marks in
  // place for the steps below.
  const struct {
    const char *command, *shown;
  } steps[] = {
      {nullptr, "2 1"}, {"DeleteFigure MARKID 2", "1 0"},  // the figure after it moves up
      {"Undo", "2 1"},  {"Redo", "1 0"},
      {"Undo", "2 1"},  {"Undo", "1 0"},  // the second InsertFigure taken back
      {"Redo", "2 1"},
  };
  for (const auto &step : steps) {
    if (step.command) {
      ASSERT_EQ(run(step.command), 1) << step.command << ": " << errorText();
    }
    EXPECT_EQ(composedFields(), step.shown) << (step.command ? step.command : "inserted");
    EXPECT_EQ(document->figurecache, 0u) << "walked once, and current";
  }

  // The frame of page 2's figure deleted, its article goes with its mark.
  auto *frame = static_cast<Container *>(TV_FirstNode(second->containers))->frame;
  // The selection is dropped before the frame goes, so none is left in an article that goes with
  // it. Mark 1 then has no figure and mark 2 is the only one, which gives "0 1".
  VLM_ClearTextSelection(document);
  ASSERT_EQ(run("DeleteObject OBJECTID " + std::to_string(frame->id)), 1) << errorText();
  EXPECT_EQ(composedFields(), "0 1");
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(composedFields(), "2 1");

  ASSERT_TRUE(caretIn(first, 0, 0));
  ASSERT_EQ(run("Insert x"), 1) << errorText();
  EXPECT_EQ(document->figurecache, 0u) << "typing beside a figure leaves the cache current";

  // Deleted with the text around it, page 1's figure leaves the numbering.
  ASSERT_TRUE(caretIn(first, 0, static_cast<uint32_t>(talvenor::vlm::textBytes(first->text).length)));
  // The selection runs to the length read after the typing above, so it takes in the inserted x,
  // the letters and the mark between them. Mark 1 on page 2 becomes the first figure.
  ASSERT_EQ(run("DeleteText"), 1) << errorText();
  EXPECT_EQ(composedFields(), "1 0");
}

// The rows of a list as a reader of the dialog sees them: a topic by its
// name, a cross-reference row as "->" and its target, any other row by its
// user value.
std::string topicRows(List *list) {
  std::string out;
  for (void *row = TV_FirstNode(list); row; row = TV_NextNode(row)) {
    if (!out.empty()) out += " ";
    const auto *data = static_cast<const IndexTopicRow *>(row);
    // The user value tells the two kinds of row apart: nonzero for a topic, 0 for a
    // cross-reference. Attributes come back as integers, so the name is cast to a pointer before
    // use. Topic A with references to topics 2 and 3 gives "A ->2 ->3".
    if (TV_GetNodeAttr(row, NODEATTR_UserData))
      out += reinterpret_cast<const char *>(TV_GetNodeAttr(row, NODEATTR_Name));
    else
      out += "->" + std::to_string(data->xref ? data->xref->target : 0);
  }
  return out;
}

// Joins the user values with spaces, in list order, so that one string shows both the number of
// rows and what they stand for.
std::string userValues(List *list) {
  std::string out;
  for (void *row = TV_FirstNode(list); row; row = TV_NextNode(row))
    out += (out.empty() ? "" : " ") + std::to_string(TV_GetNodeAttr(row, NODEATTR_UserData));
  return out;
}

// The first word of a selection over all of the article's text, shown;
// "none" when there is none.
class SelectionListTest : public FigureTest {
 protected:
  // The selection covers the encoded bytes, commands included, so its end is the size of the text
  // and not its number of letters. The returned word has its length beside it; it is copied into
  // the answer before the buffer is freed.
  std::string firstWord(const Bytes &text) {
    Article *made = onPage(1, text);
    TextSelect *selection = made ? select(made, 0, static_cast<uint32_t>(text.size())) : nullptr;
    if (!selection) return "no selection";
    uint32_t length = 0;
    uint8_t *word = VLM_CreateTextSelectWord(document, selection, &length);
    const std::string answer = word ? shown(Bytes(word, word + length)) : "none";
    TV_MFree(word);
    return answer;
  }
};

TEST_F(SelectionListTest, ListsAndSelectionReadingsAnswerWhatTheDialogsOffer) {
  // The references form a small net: A to B, A to C, and C back to A. B and D have none, and D is
  // referred to by nobody, so it remains in every list of possible targets.
  IndexTopic *a = topic("A"), *b = topic("B"), *c = topic("C");
  ASSERT_TRUE(a && b && c && topic("D"));
  IndexXRef *toB = VLM_CreateIndexXRef(document, a, b);
  ASSERT_NE(toB, nullptr);
  ASSERT_NE(VLM_CreateIndexXRef(document, a, c), nullptr);
  ASSERT_NE(VLM_CreateIndexXRef(document, c, a), nullptr);

  // Longer than the function answers, so the word is cut: 60 letters in, the first 49 out.
  const std::string sixty(60, 'w');
  struct Case {
    const char *what;
    std::function<std::string()> got;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"editing A's reference to B offers every topic but A and what A refers to, B included",
       [&] {
         // A itself and C, its other target, are left out. B would be too, but it is the target of
         // the reference being edited and has to stay selectable.
         List *list = VLM_CreateIndexTopicListX(document, a, toB, 0);
         const std::string rows = topicRows(list);
         VLM_FreeIndexTopicList(list);
         return rows;
       },
       "B D"},
      {"a new reference of A offers neither A nor its targets",
       [&] {
         List *list = VLM_CreateIndexTopicListX(document, a, nullptr, 0);
         const std::string rows = topicRows(list);
         VLM_FreeIndexTopicList(list);
         return rows;
       },
       "D"},
      {"with cross-references each topic is followed by its references' targets",
       [&] {
         List *list = VLM_CreateIndexTopicList(document, 1);
         const std::string rows = topicRows(list);
         VLM_FreeIndexTopicList(list);
         return rows;
       },
       "A ->" + std::to_string(b->id) + " ->" + std::to_string(c->id) + " B C ->" + std::to_string(a->id) + " D"},
      {"the current topic is found without case, else the first topic row",
       [&] {
         // Reference rows count as positions: A is 0, its two references 1 and 2, B 3 and C 4, so
         // "c" answers 4. An unknown name falls back to row 0, which is A.
         List *list = VLM_CreateIndexTopicList(document, 1);
         VStr *lower = NativeToVStr("c"), *missing = NativeToVStr("zz");
         const std::string answer = std::to_string(VLM_SetCurrentIndexTopic(list, lower)) + " " +
                                    std::to_string(VLM_SetCurrentIndexTopic(list, missing));
         VStrFree(lower);
         VStrFree(missing);
         VLM_FreeIndexTopicList(list);
         return answer;
       },
       "4 0"},
      {"two spaces, a word and a space answer the word", [&] { return firstWord(chars("  word rest")); }, "word"},
      {"sixty letters answer forty-nine", [&] { return firstWord(chars(sixty)); }, sixty.substr(0, 49)},
      {"a tab alone answers none", [&] { return firstWord(tab()); }, "none"},
      {"an attribute command inside the word is left out",
       [&] {
         return firstWord(join({chars("ab"), style("Body"), chars("cd e")}));
       },
       "abcd"},
      {"a field ends the word",
       [&] {
         return firstWord(join({chars("ab"), command(TEXT_NAME, TEXTFLAG_INLINE, {4}), chars("cd")}));
       },
       "ab"},
      {"the figure types list the built-in type first",
       [&] {
         if (run("NewFigureType NAME Photo") != 1) return std::string("refused");
         // Here the built-in type appears under the name "Figure", although Mget_figuretype hands
         // it out with an empty one.
         List *list = VLM_CreateFigureTypeList(document);
         std::string names;
         for (void *row = TV_FirstNode(list); row; row = TV_NextNode(row))
           names += std::string(names.empty() ? "" : " ") +
                    reinterpret_cast<const char *>(TV_GetNodeAttr(row, NODEATTR_Name));
         VLM_FreeFigureTypeList(list);
         return names;
       },
       "Figure Photo"},
      {"a figure list without figures holds the document's row, and no figure is current",
       [&] {
         // Must run before the case that adds figures. The list then has one row, the document's
         // with user value 0, and -1 says that no figure can be current.
         List *list = VLM_CreateFigureList(document);
         const std::string answer = userValues(list) + " current " + std::to_string(VLM_SetCurrentFigure(list));
         VLM_FreeFigureList(list);
         return answer;
       },
       "0 current -1"},
      {"a figure numbered 0 is still a figure row",
       [&] {
         // Figure rows carry 2147483648 plus the mark number: mark 0 gives 2147483648 and mark 7
         // gives 2147483655. The added high bit keeps mark 0 distinct from the document's row,
         // whose value is 0. The current row is 1, the first figure after that row.
         if (!onPage(2, join({chars("x"), figure(0, 0, "Zero"), figure(7, 0, "Seven")}))) return std::string("no text");
         List *list = VLM_CreateFigureList(document);
         const std::string answer = userValues(list) + " current " + std::to_string(VLM_SetCurrentFigure(list));
         VLM_FreeFigureList(list);
         return answer;
       },
       "0 2147483648 2147483655 current 1"},
  };
  // The functions run here, one after the other on the same document, and not when the table is
  // built. What one case adds, such as a type or an article, is there for those after it.
  for (const Case &each : cases) EXPECT_EQ(each.got(), each.want) << each.what;
}

TEST_F(SelectionListTest, ThePageLabelIsThatOfTheFrameTheSelectionStartsIn) {
  // Filled beforehand so that the first check shows the call really writes the hyphen for a
  // missing selection and does not leave the buffer as it was.
  char label[VLM_PAGENAME_SIZE] = "junk";
  VLM_BuildTextSelectPageString(nullptr, label);
  EXPECT_STREQ(label, "-");
  Article *made = onPage(2, chars("words here"));
  ASSERT_NE(made, nullptr);
  TextSelect *selection = select(made, 0, 5);
  ASSERT_NE(selection, nullptr);
  VLM_BuildTextSelectPageString(selection, label);
  EXPECT_STREQ(label, "2");
  // Without a selection the word comes from the document's first one.
  uint32_t length = 0;
  // The selection made above covers the first five letters, so falling back to it answers "words".
  // The caller frees the buffer here too.
  uint8_t *word = VLM_CreateTextSelectWord(document, nullptr, &length);
  EXPECT_EQ(shown(Bytes(word, word + length)), "words");
  TV_MFree(word);
}

}  // namespace
}  // namespace index_test

#undef EXPECT_TEXT
