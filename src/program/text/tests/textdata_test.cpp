// Text data interchange: the attribute set read with a run, runs written
// followed by the set in force, the document-independent form and back,
// and the clean-up of commands that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TalvenorOS_testing.h"
#include "VellumetHost.h"
#include "common/global.h"
#include "compose/compose.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"

namespace {

using talvenor::vlm::TextItem;

const TextData kBoldOn = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
const TextData kBoldOff = command(TEXT_BOLD, TEXTFLAG_STYLE, {0});
const TextData kItalicOn = command(TEXT_ITALIC, TEXTFLAG_STYLE, {1});

struct Item {
  uint32_t code;
  TextData bytes;
};

// The commands leading a block, each with its whole bytes, and where they
// end.
std::vector<Item> leadingCommands(const TextData &data, size_t *end = nullptr) {
  std::vector<Item> items;
  const uint8_t *cursor = data.data();
  auto remaining = static_cast<int32_t>(data.size());
  TextItem item{};
  const uint8_t *begin = cursor;
  // Each call moves the cursor past one item, so the bytes between `begin` and the cursor are that
  // item whole. `begin` moves on after a command only, so when the loop meets a character the
  // cursor is already past it while `begin` still stands at it.
  while (talvenor::vlm::nextTextItem(cursor, remaining, item) && !item.character) {
    items.push_back({item.code, TextData(begin, cursor)});
    begin = cursor;
  }
  // Zero when the block opens with a character, and the whole size when it holds commands alone.
  if (end) *end = static_cast<size_t>(begin - data.data());
  return items;
}

class Interchange : public TextDocumentTest {
 protected:
  // A failed read and an empty one both come back as no bytes. The length reported by the call,
  // not the size of the memory block, says how much of it is text.
  TextData readLocal(Article *a, uint32_t start, uint32_t end) {
    MHandle out = TV_MHAlloc(vlmApp, 0, 0);
    uint32_t length = 0;
    TextData read;
    if (out && readlocaltextdata(document, a->text, start, end, out, &length) == 1)
      read.assign(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + length);
    TV_MHFree(out);
    return read;
  }

  // The call hands over a block that is copied and then freed here. Localising also changes the
  // document, adding bookmarks and topics, so calling this twice with one text is not the same as
  // calling it once.
  TextData localized(const TextData &general) {
    uint32_t length = 0;
    uint8_t *local = localize_text(document, general.data(), static_cast<uint32_t>(general.size()), &length, nullptr);
    TextData bytes = local ? TextData(local, local + length) : TextData{};
    TV_MFree(local);
    return bytes;
  }

  TextData generalized(const TextData &local) {
    uint32_t length = 0;
    uint8_t *general = generalize_text(document, local.data(), static_cast<uint32_t>(local.size()), &length);
    TextData bytes = general ? TextData(general, general + length) : TextData{};
    TV_MFree(general);
    return bytes;
  }
};

TEST_F(Interchange, ARunReadAtTheStartCarriesTheDefaultSetInCodeOrder) {
  Article *a = article(chars("Hello"));
  const TextData read = readLocal(a, 0, 5);
  size_t end = 0;
  const std::vector<Item> set = leadingCommands(read, &end);
  ASSERT_GE(set.size(), 40u);
  EXPECT_LE(set.size(), 52u);
  // Strictly rising codes show the order and also that no attribute is given twice.
  for (size_t i = 1; i < set.size(); ++i) EXPECT_LT(set[i - 1].code, set[i].code) << i;
  EXPECT_EQ(TextData(read.begin() + static_cast<long>(end), read.end()), chars("Hello"));
}

TEST_F(Interchange, TheSetEndsWithTheCommandsLastGivenInTheOrderOfTheirLastUse) {
  const TextData lead = kBoldOn + kItalicOn + kBoldOff;
  Article *a = article(lead + chars("x"));
  const std::vector<Item> set = leadingCommands(readLocal(a, static_cast<uint32_t>(lead.size()), 0));
  ASSERT_GE(set.size(), 2u);
  // Bold was given first but also last, and it counts from its last use: on, italic, off ends as
  // italic, off. The earlier bold command must not show up as well, which the count below checks.
  EXPECT_EQ(set[set.size() - 2].bytes, kItalicOn);
  EXPECT_EQ(set.back().bytes, kBoldOff);
  EXPECT_EQ(std::count_if(set.begin(), set.end(), [](const Item &item) { return item.code == TEXT_BOLD; }), 1);
  const TextData past = readLocal(a, 100, 200);
  size_t end = 0;
  EXPECT_FALSE(leadingCommands(past, &end).empty());
  EXPECT_EQ(end, past.size()) << "a range past the end reads the set alone";
}

TEST_F(Interchange, WrittenTextIsFollowedByTheSetInForceThere) {
  Article *a = article({});
  TextEdit *edit = createtextedit_ARTICLE(a);
  ASSERT_NE(edit, nullptr);
  const TextData data = chars("ab") + kBoldOn + chars("c");
  uint32_t offset = 0;
  ASSERT_EQ(writetextdata(document, edit, &offset, data.data(), static_cast<uint32_t>(data.size()), nullptr), 1);
  TV_MFree(edit);
  const TextData text = textOf(a);
  // The article was empty and writing began at 0, so an offset moved past data and set together
  // equals the whole length.
  EXPECT_EQ(offset, text.size());
  ASSERT_GT(text.size(), data.size());
  EXPECT_EQ(TextData(text.begin(), text.begin() + static_cast<long>(data.size())), data);
  const std::vector<Item> set = leadingCommands(TextData(text.begin() + static_cast<long>(data.size()), text.end()));
  // The set restores what held at the place before the write, not what the data ended with: the
  // data leaves bold on, and the empty article had it off.
  for (const Item &item : set) {
    if (item.code == TEXT_BOLD) {
      EXPECT_EQ(item.bytes, kBoldOff) << "the text after is not bold";
    }
  }
}

TEST_F(Interchange, LocalisingOneTextTwiceMakesTwoBookmarksAndOneTopic) {
  // Names in this form follow their length: 5 and then Intro in the bookmark, 4 and then Cats in
  // the index mark, there behind a leading zero.
  const TextData general = chars("a") + command(TEXT_BOOKMARK, TEXTFLAG_MARKER, TextData{5} + chars("Intro")) +
                           command(TEXT_INDEXMARK, TEXTFLAG_MARKER, TextData{0, 4} + chars("Cats"));
  const TextData first = localized(general);
  const TextData second = localized(general);
  ASSERT_FALSE(first.empty());
  // A topic is shared by name, while each bookmark is an entry of its own, so the second round
  // adds a bookmark and finds the topic again.
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 2);
  EXPECT_EQ(TV_CountNodes(document->indextopics), 1);
  EXPECT_NE(first, second) << "each names its own bookmark";

  // Back to names: both bookmarks keep their (unique) names, the topic its.
  const TextData back = generalized(second);
  // The names are searched for as letters, so a bookmark name made unique by an addition still
  // counts.
  for (const TextData &name : {chars("Cats"), chars("Intro")})
    EXPECT_NE(std::search(back.begin(), back.end(), name.begin(), name.end()), back.end());
}

TEST_F(Interchange, MarksMoveToTheDocumentsNextNumbersAndUnknownIdsBecomeEmptyNames) {
  ASSERT_NE(article(command(TEXT_MARK, TEXTFLAG_MARKER, {4})), nullptr);
  Article *target = article({});
  TextEdit *edit = createtextedit_ARTICLE(target);
  uint32_t offset = 0;
  // No data is written; the call is made for its side effect. Mark 4 is already in the document,
  // so the base becomes 5, and mark 0 of incoming text becomes 5 + 0 = 5.
  ASSERT_EQ(writetextdata(document, edit, &offset, nullptr, 0, nullptr), 1) << "sets the bases";
  TV_MFree(edit);
  EXPECT_EQ(document->textmarkbase, 5u);
  EXPECT_EQ(localized(command(TEXT_MARK, TEXTFLAG_MARKER, {0})), command(TEXT_MARK, TEXTFLAG_MARKER, {5}));
  // The document has no bookmark 77, and a name of length zero takes its place; a mark's number,
  // by contrast, goes out unchanged.
  EXPECT_EQ(generalized(command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {77})), command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {0}));
  EXPECT_EQ(generalized(command(TEXT_MARK, TEXTFLAG_MARKER, {3})), command(TEXT_MARK, TEXTFLAG_MARKER, {3}));
}

TEST_F(Interchange, ItemsCutShortAreSkippedAndNothingElseIsLost) {
  // The header announces 40 payload bytes and one follows, so the item is dropped whole and the
  // letters before it stay.
  const TextData cut = chars("ab") + TextData{0, TEXT_BOOKMARK, TEXTFLAG_MARKER, 40, 1};
  EXPECT_EQ(localized(cut), chars("ab"));
  EXPECT_EQ(generalized(cut), chars("ab"));
  // Here the command itself is complete, with two payload bytes; it is the name inside that claims
  // 60 characters and has one.
  const TextData badname = command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {60, 'x'});
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 0);
  EXPECT_FALSE(localized(badname).empty()) << "a name block past its command's end gives what is there";
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 1);
}

// Memory refused from each allocation on: a reader either answers the whole
// set, as read with memory enough, or fails; never a set short of
// attributes.
TEST_F(Interchange, AnAttributeSetShortOfMemoryFailsRatherThanLeavingAttributesOut) {
  const TextData lead = kBoldOn + kItalicOn;
  Article *a = article(lead + chars("xy"));
  ASSERT_NE(a, nullptr);
  const auto offset = static_cast<uint32_t>(lead.size());
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  ASSERT_NE(out, nullptr);
  // Both readers take one signature and leave `set` untouched on failure, so the same loop can
  // check either of them for an empty set.
  const std::pair<const char *, std::function<bool(TextData &)>> readers[] = {
      {"the attribute set",
       [&](TextData &set) {
         uint32_t length = 0;
         uint8_t *bytes = VLM_BuildAttributeSet(a->text, offset, &length);
         if (bytes) set.assign(bytes, bytes + length);
         TV_MFree(bytes);
         return bytes != nullptr;
       }},
      {"a run read with its set",
       [&](TextData &set) {
         uint32_t length = 0;
         if (readlocaltextdata(document, a->text, offset, offset + 1, out, &length) != 1) return false;
         set.assign(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + length);
         return true;
       }},
  };
  for (const auto &[what, read] : readers) {
    SCOPED_TRACE(what);
    TextData full;
    // A run with memory enough gives the number of allocations a read makes, which is the upper
    // end of the loop below.
    const uint32_t before = OS_TestAllocationCount();
    ASSERT_TRUE(read(full));
    const uint32_t needed = OS_TestAllocationCount() - before;
    EXPECT_EQ(leadingCommands(full).size(), 52u) << "one command per attribute";
    uint32_t failed = 0;
    // The last round allows as many allocations as are needed and must succeed; each one before it
    // must fail. With 10 needed, 11 rounds run and 10 of them fail.
    for (uint32_t allowed = 0; allowed <= needed; ++allowed) {
      TextData set;
      OS_TestFailAllocationsAfter(static_cast<int32_t>(allowed));
      const bool done = read(set);
      OS_TestFailAllocationsAfter(-1);
      if (done) {
        EXPECT_EQ(set, full) << allowed;
      } else {
        EXPECT_TRUE(set.empty()) << allowed;
        ++failed;
      }
    }
    EXPECT_EQ(failed, needed) << "every allocation is needed, and with all of them the read succeeds";

    // A writer that cannot make its command, first, in the middle or last
    // of the set, fails the read while the rest of memory is to be had.
    for (const uint32_t code : {STYLETAG_PARAGRAPH, TEXT_LEADING, FSD_SCREEN}) {
      // A reference into the shared table, so the assignment below replaces the writer for the
      // whole program until it is put back.
      GetCommandFunc &writer = gd->textarrays->getcmd[code];
      const GetCommandFunc kept = writer;
      // Null with a zero length is a writer's failure, which the read must pass on and not take
      // for an attribute with no bytes.
      writer = [](const TextAttributes *, uint32_t *length) -> uint8_t * {
        *length = 0;
        return nullptr;
      };
      TextData set;
      // An ASSERT failing here would leave the test before the kept writer is put back, and later
      // tests would run with the broken table; EXPECT goes on to the restoring line.
      EXPECT_FALSE(read(set)) << code;
      EXPECT_TRUE(set.empty()) << code;
      writer = kept;
    }
    TextData again;
    ASSERT_TRUE(read(again));
    EXPECT_EQ(again, full);
  }
  TV_MHFree(out);
}

struct CleanCase {
  const char *what;
  TextData before, after;
};

TEST_F(Interchange, CleaningLeavesOnlyCommandsThatChangeSomething) {
  const TextData noFont = command(TEXT_TYPEFONT, 0, chars("<No Font>"));
  // Two rules show in the expected texts. Within one run of commands, before a character, the
  // later command of a kind wins: on, italic, off becomes italic, off. Across characters a command
  // goes if it states the value in force, so the second bold on, before b, is dropped.
  const CleanCase cases[] = {
      {"a repeated command", kBoldOn + kBoldOn + chars("a"), kBoldOn + chars("a")},
      {"a later command of the run replaces an earlier one", kBoldOn + kItalicOn + kBoldOff + chars("a"),
       kItalicOn + kBoldOff + chars("a")},
      {"the missing-font placeholder", chars("a") + noFont + chars("b"), chars("ab")},
      {"a new run compares with the value in force", kBoldOn + chars("a") + kBoldOn + chars("b"),
       kBoldOn + chars("ab")},
  };
  for (const CleanCase &c : cases) {
    SCOPED_TRACE(c.what);
    Article *a = article(c.before);
    TextEdit *edit = createtextedit_ARTICLE(a);
    ASSERT_NE(edit, nullptr);
    const TagItem tags[] = {{TAG_END, 0}};
    EXPECT_EQ(cleanup_textcallback(edit, tags), 1);
    TV_MFree(edit);
    EXPECT_EQ(textOf(a), c.after);
  }
}

class TagCleaning : public Interchange {
 protected:
  StyleTag *tag(const char *name, const TextData &data) {
    StyleTag *made = VLM_CreateTag(&document->le, nullptr);
    if (!made || !VLM_SetTagName(&document->le, made, name) ||
        !VLM_SetTagData(made, data.data(), static_cast<uint32_t>(data.size())))
      return nullptr;
    return made;
  }
  static TextData dataOf(const StyleTag *tag) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::tagStream(tag, &length);
    return bytes ? TextData(bytes, bytes + length) : TextData{};
  }
  // A character-tag reference to a one-letter name.
  static TextData reference(char name) { return command(STYLETAG_CHARACTER, 0, {1, static_cast<uint8_t>(name)}); }

  const TextData noFont = command(TEXT_TYPEFONT, 0, chars("<No Font>"));
};

// The two tags name each other: the walk still ends, and each loses its
// placeholder.
TEST_F(TagCleaning, ATagAndTheTagsItNamesLoseTheMissingFontPlaceholder) {
  // Cleaning A reaches B through the reference, and B names A again, so the walk has to stop at a
  // tag it has already been to. One call for A must clean both.
  StyleTag *a = tag("A", noFont + reference('B') + kBoldOn);
  StyleTag *b = tag("B", reference('A') + noFont + kItalicOn);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(cleanup_styletag(a), 1);
  EXPECT_EQ(dataOf(a), reference('B') + kBoldOn);
  EXPECT_EQ(dataOf(b), reference('A') + kItalicOn);
  EXPECT_EQ(cleanup_styletag(nullptr), 0);
}

// What a referenced tag sets is in force after the reference: a text
// command stating it again goes, and the tag loses its placeholder too.
TEST_F(TagCleaning, ATagsCommandsCountAsInForceAfterItsReference) {
  StyleTag *a = tag("A", noFont + kBoldOn);
  ASSERT_NE(a, nullptr);
  // A sets bold, so the bold command behind its reference repeats the value in force and goes. Z
  // sets nothing, so the italic command behind it still changes something and stays.
  Article *text = article(reference('A') + kBoldOn + chars("x") + reference('Z') + kItalicOn + chars("y"));
  TextEdit *edit = createtextedit_ARTICLE(text);
  ASSERT_NE(edit, nullptr);
  const TagItem tags[] = {{TAG_END, 0}};
  EXPECT_EQ(cleanup_textcallback(edit, tags), 1);
  TV_MFree(edit);
  EXPECT_EQ(textOf(text), reference('A') + chars("x") + reference('Z') + kItalicOn + chars("y"))
      << "a name no tag has keeps its reference and changes nothing else";
  EXPECT_EQ(dataOf(a), kBoldOn);
}

TEST_F(Interchange, PlugInsWriteAndReadAnArticlesTextThroughTheHostTable) {
  using Write = int32_t (*)(void *, const uint8_t *, uint32_t);
  using Read = int32_t (*)(void *, MHandle, uint32_t *);
  // The functions are found by number in the host's table, and the cast has to match their real
  // signatures, because the compiler cannot check it.
  auto write = reinterpret_cast<Write>(TV_FindModuleFunc(modfunctbl, 23));
  auto read = reinterpret_cast<Read>(TV_FindModuleFunc(modfunctbl, 24));
  ASSERT_NE(write, nullptr);
  ASSERT_NE(read, nullptr);

  Article *a = article(chars("ab"));
  const TextData more = chars("cd");
  ASSERT_EQ(write(a, more.data(), static_cast<uint32_t>(more.size())), 1);
  EXPECT_EQ(textOf(a), chars("abcd")) << "the data is appended unchanged";

  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  ASSERT_NE(out, nullptr);
  uint32_t length = 0;
  ASSERT_EQ(read(a, out, &length), 1);
  const TextData general(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + length);
  size_t end = 0;
  EXPECT_FALSE(leadingCommands(general, &end).empty()) << "the set in force comes first";
  EXPECT_EQ(TextData(general.begin() + static_cast<long>(end), general.end()), chars("abcd"));

  // A page is no text: refused with the parameter error, nothing read.
  length = 0;
  EXPECT_EQ(read(page1, out, &length), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(write(page1, more.data(), static_cast<uint32_t>(more.size())), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(length, 0u);
  TV_MHFree(out);
}

// A range of an article's text stands for its place there: data goes in at
// its start, followed by the attributes in force, and the range's own text
// is read back.
TEST_F(Interchange, ArticleDataGoesInAtARangesStartAndIsReadFromItsRange) {
  Article *a = article(chars("ab") + kBoldOn + chars("cd"));
  ASSERT_NE(a, nullptr);
  TextRange range{};
  // The range shares the article's own text handle, so what is written through it shows in
  // textOf(a). Start 1 and end 2 hold the letter b.
  range.nodetype = NODETYPE_TEXTRANGE;
  range.element = &document->le;
  range.kind = TEXTKIND_ARTICLE;
  range.text = a->text;
  range.owner = a;
  range.start = 1;
  range.end = 2;
  const TextData x = chars("x");
  ASSERT_EQ(Mwrite_articledata(&range, x.data(), 1), 1);
  const TextData now = textOf(a);
  ASSERT_GT(now.size(), 3u);
  EXPECT_EQ(TextData(now.begin(), now.begin() + 2), chars("ax"));
  size_t setEnd = 0;
  const TextData afterX(now.begin() + 2, now.end());
  EXPECT_FALSE(leadingCommands(afterX, &setEnd).empty()) << "the attributes in force follow the data";
  // After "ax" come the set and then the old rest of the text. leadingCommands stops at b, so the
  // article's own bold command behind that letter is not counted in the set.
  EXPECT_EQ(TextData(afterX.begin() + static_cast<long>(setEnd), afterX.end()), chars("b") + kBoldOn + chars("cd"));
  EXPECT_EQ(range.start, 2u + setEnd) << "the range starts after what went in";

  // The range's text, after the set in force at its start.
  range.end = range.start + 1;
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  ASSERT_NE(out, nullptr);
  uint32_t length = 0;
  // The range now holds the b alone: its start moved behind the set with the write, and its end
  // was put one byte after that.
  ASSERT_EQ(Mread_articledata(&range, out, &length), 1);
  const TextData read(static_cast<uint8_t *>(out->data), static_cast<uint8_t *>(out->data) + length);
  size_t end = 0;
  leadingCommands(read, &end);
  EXPECT_EQ(TextData(read.begin() + static_cast<long>(end), read.end()), chars("b"));

  // An article takes data at its end as it is.
  ASSERT_EQ(write_articledata(a, x.data(), 1, nullptr), 1);
  EXPECT_EQ(textOf(a).back(), 'x');

  // Nothing but article text is taken.
  range.kind = TEXTKIND_TEXTOBJ;
  EXPECT_EQ(Mwrite_articledata(&range, x.data(), 1), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(Mread_articledata(page1, out, &length), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(Mwrite_articledata(a, nullptr, 4), 0) << "no data for a length";
  TV_MHFree(out);
}

}  // namespace
