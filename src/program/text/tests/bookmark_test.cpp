// Marks and bookmarks: next free numbers, markers found by number with the
// frame that shows them, bookmark names kept unique, the bookmark commands
// and the cache of where a bookmark was drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/common.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"

namespace {

// Builds small text streams out of characters and marker commands, puts them into articles and
// checks what the mark and bookmark calls make of them. Tests act either by calling the VLM
// functions directly or by running a command line, then read back the document's bookmark list,
// the bytes of the streams or the rows of a palette list. Bookmarks and articles pile up in the
// document during a test, and bookmark ids and next mark numbers follow from what was made before,
// so the order of the setup lines matters.
TextData mark(uint8_t number, const std::string &name = {}) {
  TextData payload = {number};
  // The name block is one length byte and then the characters: mark(3, "Ch") carries 3, 2, 'C',
  // 'h'. An empty name leaves the block out altogether instead of writing a length of zero.
  if (!name.empty()) payload = payload + TextData{static_cast<uint8_t>(name.size())} + chars(name);
  return command(TEXT_MARK, TEXTFLAG_MARKER, payload);
}

// The payload is the bookmark's id alone, without a name block. The id has to match the order in
// which the test made its bookmarks, the first being 1.
TextData bookmarkCommand(uint8_t id) { return command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {id}); }

std::string nameOf(const Bookmark *bookmark) {
  // The name is counted by its length field, so the string is built from that range and does not
  // look for a terminator.
  return std::string(bookmark->name.text, bookmark->name.text + bookmark->name.length);
}

class Marks : public TextDocumentTest {
 protected:
  Bookmark *bookmark(const std::string &name) {
    VStr *text = NativeToVStr(name.c_str());
    Bookmark *made = VLM_CreateBookmark(document, text, nullptr);
    // The converted string belongs to this helper and is released once the bookmark exists; the
    // tests read the bookmark's name after that.
    VStrFree(text);
    return made;
  }

  // Names come in list order with duplicates kept, so a test can count how often one occurs.
  std::vector<std::string> bookmarkNames() const {
    std::vector<std::string> names;
    for (void *node = TV_FirstNode(document->bookmarks); node; node = TV_NextNode(node))
      names.push_back(nameOf(static_cast<Bookmark *>(node)));
    return names;
  }
};

TEST_F(Marks, TheNextNumberFollowsTheHighestAndGapsAreNotReused) {
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_MARK), 0u);
  // Number 0 counts as used: an empty document answers 0, and one holding mark 0 answers 1.
  ASSERT_NE(article(chars("a") + mark(0)), nullptr);
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_MARK), 1u);
  ASSERT_NE(article(mark(2) + chars("b") + mark(7)), nullptr);
  // The highest number is 7, so the answer is 8 although 1 and 3 to 6 are free. Marks of both
  // articles count.
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_MARK), 8u);
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_INDEXMARK), 1u) << "each code counts on its own, index marks from 1";
}

TEST_F(Marks, AMarkIsFoundWithTheFrameShowingItAndItsName) {
  const TextData text = chars("abcd") + mark(3, "Ch") + chars("ef");
  // The marker starts at offset 4, after "abcd". Splitting the text at 2 puts it in the second
  // container's range, so an answer naming the first frame would be caught.
  Article *a = article(text, {{0, 2}, {2, static_cast<uint32_t>(text.size())}});
  ASSERT_NE(a, nullptr);
  auto *second = static_cast<Container *>(TV_LastNode(a->containers));
  Object *frame = nullptr;
  ASSERT_EQ(VLM_FindMark(&document->le, TEXT_MARK, 3, &frame, 0), 1);
  EXPECT_EQ(frame, second->frame);
  EXPECT_EQ(VLM_FindMark(&document->le, TEXT_MARK, 4, &frame, 0), 0);

  VStr64 name{};
  ASSERT_EQ(VLM_FindMarkName(&document->le, TEXT_MARK, 3, reinterpret_cast<VStr *>(&name), 64), 1);
  EXPECT_EQ(std::string(name.text, name.text + name.length), "Ch");
  ASSERT_NE(article(mark(5)), nullptr);
  ASSERT_EQ(VLM_FindMarkName(&document->le, TEXT_MARK, 5, reinterpret_cast<VStr *>(&name), 64), 1);
  // The buffer still holds "Ch" from the lookup before, so a length of 0 shows that a nameless
  // mark empties it and does not leave the old name standing.
  EXPECT_EQ(name.length, 0u) << "a mark without a name block";
}

TEST_F(Marks, BookmarkNamesStayUniqueWithoutCase) {
  Bookmark *first = bookmark("Intro");
  // A clash of names does not make creation fail: the second bookmark gets its own id and an
  // altered name.
  Bookmark *second = bookmark("intro");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(second->id, 2u);
  EXPECT_NE(nameOf(second), "intro");
  Bookmark *third = bookmark("Notes");
  ASSERT_NE(third, nullptr);
  // Lower-case "notes" has to find "Notes", and the new name "INTRO" clashes with "Intro" by case
  // alone.
  ASSERT_EQ(run("EditBookmark BOOKMARK notes NAME INTRO"), 1);
  const std::vector<std::string> names = bookmarkNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), nameOf(third)), 1) << "renamed to a variant of Intro";
  EXPECT_EQ(document->currentbookmark, third);
}

TEST_F(Marks, DeletingABookmarkRemovesItsCommandsFromEveryArticleInOneStep) {
  Bookmark *gone = bookmark("Gone");
  Bookmark *kept = bookmark("Kept");
  ASSERT_NE(kept, nullptr);
  // The command to be removed stands in the middle, at the end behind another bookmark's command,
  // and at the end behind plain text.
  const TextData texts[] = {
      chars("a") + bookmarkCommand(1) + chars("b"),
      bookmarkCommand(2) + chars("c") + bookmarkCommand(1),
      chars("d") + bookmarkCommand(1),
  };
  std::vector<Article *> articles;
  for (const TextData &text : texts) articles.push_back(article(text));
  ASSERT_EQ(run("DeleteBookmark BOOKMARK gone"), 1);
  EXPECT_EQ(textOf(articles[0]), chars("ab"));
  // The kept bookmark's command still carries id 2; deleting bookmark 1 renumbers nothing.
  EXPECT_EQ(textOf(articles[1]), bookmarkCommand(2) + chars("c"));
  EXPECT_EQ(textOf(articles[2]), chars("d"));
  EXPECT_EQ(bookmarkNames(), std::vector<std::string>{"Kept"});
  // The deleted bookmark's pointer is compared and no longer followed.
  EXPECT_NE(document->currentbookmark, gone);

  ASSERT_EQ(run("Undo"), 1);
  // A single Undo has to bring back all three articles byte for byte.
  for (size_t i = 0; i < articles.size(); ++i) EXPECT_EQ(textOf(articles[i]), texts[i]) << i;
}

TEST_F(Marks, ABookmarkCommandNamingNoneFallsBackToTheCurrentOne) {
  EXPECT_EQ(run("DeleteBookmark BOOKMARK nothing"), 0) << "none current";
  Bookmark *current = bookmark("Current");
  bookmark("Other");
  // The current bookmark is set by hand after both are made, so the fallback does not depend on
  // which one creation leaves current.
  document->currentbookmark = current;
  ASSERT_EQ(run("DeleteBookmark BOOKMARK nothing"), 1);
  EXPECT_EQ(bookmarkNames(), std::vector<std::string>{"Other"});
  // "Other" was made second and is still reached by id 2 after the first is gone.
  ASSERT_EQ(run("DeleteBookmark BOOKMARKID 2"), 1);
  EXPECT_TRUE(bookmarkNames().empty());
}

TEST_F(Marks, DrawingABookmarkCommandCachesWhereAndMakesAMissingBookmark) {
  // Id 9, name length 2, then the name. No bookmark has id 9 yet, so one is made under that id.
  const TextData payload = TextData{9, 2} + chars("Hi");
  Bookmark *cached =
      VLM_UpdateBookmarkCache(document, payload.data(), static_cast<uint32_t>(payload.size()), page1, 100, 200);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->id, 9u);
  EXPECT_EQ(nameOf(cached), "Hi");
  EXPECT_EQ(cached->page, page1);
  EXPECT_EQ(cached->x, 100);
  EXPECT_EQ(cached->y, 200);
  const TextData again = {9};
  // The bookmark is found again by its id, and its page and position are overwritten in the same
  // record.
  EXPECT_EQ(VLM_UpdateBookmarkCache(document, again.data(), 1, page2, 5, 6), cached);
  EXPECT_EQ(cached->page, page2);
  EXPECT_EQ(nameOf(cached), "Hi") << "no name block keeps the name";
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 1);
  // The length byte promises 50 characters but one follows within the 3 bytes passed, so the name
  // becomes "x".
  const TextData cut = {9, 50, 'x'};
  EXPECT_EQ(VLM_UpdateBookmarkCache(document, cut.data(), 3, page1, 0, 0), cached) << "a block past the end is cut";
  EXPECT_EQ(nameOf(cached), "x");
}

// --------------------------------------------------------- palette lists

// A row of a list: its texts in order, header flag and user data.
struct Row {
  std::vector<std::string> texts;
  bool header;
  // Zero for header rows, the mark number with the top bit set for text marks, and the bookmark's
  // address in the bookmarks list.
  uintptr_t data;
  bool operator==(const Row &) const = default;
};

// Flattens a list into comparable rows. A node's record is an array closed by NRTYPE_END; items of
// other types, such as the indent, are passed over, and a node without a record gives a row with
// no texts.
std::vector<Row> rowsOf(List *list) {
  std::vector<Row> rows;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    Row row{{}, TV_GetNodeAttr(node, NODEATTR_Flag1) != 0, TV_GetNodeAttr(node, NODEATTR_UserData)};
    const auto *item = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
    for (; item && item->type != NRTYPE_END; ++item)
      if (item->type == NRTYPE_TEXT) row.texts.emplace_back(reinterpret_cast<const char *>(item->value));
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Marks, TheTextMarkListShowsEachLayoutElementsMarksUnderItsHeader) {
  ASSERT_NE(article(chars("a") + mark(3, "Intro") + chars("b") + mark(1)), nullptr);
  // The index mark must not turn up in the list, which shows TEXT_MARK commands.
  ASSERT_NE(article(command(TEXT_INDEXMARK, TEXTFLAG_MARKER, {4, 1}) + mark(2, "Two")), nullptr);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  Article *inChapter = VLM_CreateArticle(chapter, nullptr);
  ASSERT_NE(inChapter, nullptr);
  const TextData text = mark(9, "Deep");
  // The chapter's stream is written by hand: the block is grown first, then the 32-bit length goes
  // in front of the bytes. The length leaves out the header itself, and data is read from the
  // handle after the resize because the block may have moved.
  ASSERT_TRUE(TV_MHRealloc(inChapter->text, TEXTSTREAM_HEADER + text.size()));
  const auto length = static_cast<int32_t>(text.size());
  std::memcpy(inChapter->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(inChapter->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());

  List *list = VLM_CreateTextMarkList(&document->le);
  ASSERT_NE(list, nullptr);
  const std::string documentName(document->le.name.text, document->le.name.text + document->le.name.length);
  // Marks follow the order of articles and text, not their numbers, so 3 comes before 1 and 2. A
  // nameless mark still has a second, empty text.
  const std::vector<Row> want = {
      {{documentName}, true, 0},
      {{"3", "Intro"}, false, 0x80000003},
      {{"1", ""}, false, 0x80000001},
      {{"2", "Two"}, false, 0x80000002},
      {{"Part"}, true, 0},
      {{"9", "Deep"}, false, 0x80000009},
  };
  EXPECT_EQ(rowsOf(list), want);
  // Row 0 is the header, so the first mark is row 1.
  EXPECT_EQ(VLM_SetCurrentTextMark(list), 1);

  // Rows are indented by depth; the chapter's header carries its icon.
  std::vector<uint16_t> indents;
  // The first item of every record holds the indent, 8 for each level: 0 for the document's
  // header, 8 for its marks and the chapter's header, 16 for the chapter's mark.
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    indents.push_back(
        static_cast<uint16_t>(reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record))->value));
  EXPECT_EQ(indents, (std::vector<uint16_t>{0, 8, 8, 8, 8, 16}));

  VLM_FreeTextMarkList(list);

  // A chapter without marks: its header alone, no current row, until a
  // mark arrives and the list is brought up to date.
  ASSERT_EQ(run("NewChapter Empty 2"), 1);
  auto *empty = static_cast<LayoutElement *>(TV_FirstNode(chapter->chapters));
  ASSERT_NE(empty, nullptr) << "made in the current chapter";
  list = VLM_CreateTextMarkList(empty);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(rowsOf(list), (std::vector<Row>{{{"Empty"}, true, 0}}));
  EXPECT_EQ(VLM_SetCurrentTextMark(list), -1);
  Article *late = VLM_CreateArticle(empty, nullptr);
  ASSERT_NE(late, nullptr);
  ASSERT_TRUE(TV_MHRealloc(late->text, TEXTSTREAM_HEADER + text.size()));
  std::memcpy(late->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(late->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
  // The article came after the list was built, so the mark appears through the update of the same
  // list.
  ASSERT_EQ(VLM_UpdateTextMarkList(list), 1);
  EXPECT_EQ(rowsOf(list), (std::vector<Row>{{{"Empty"}, true, 0}, {{"9", "Deep"}, false, 0x80000009}}));
  EXPECT_EQ(VLM_SetCurrentTextMark(list), 1);
  VLM_FreeTextMarkList(list);

  // No list: nothing to bring up to date, no current row.
  EXPECT_EQ(VLM_UpdateTextMarkList(nullptr), 0);
  EXPECT_EQ(VLM_SetCurrentTextMark(nullptr), -1);
  VLM_FreeTextMarkList(nullptr);
}

TEST_F(Marks, TheBookmarksListIsSortedByName) {
  List *empty = VLM_CreateBookmarksList(document);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(rowsOf(empty).empty());
  // Made out of order on purpose: sorting has to move "Alpha" in front of "beta".
  Bookmark *b = bookmark("beta");
  Bookmark *a = bookmark("Alpha");
  Bookmark *c = bookmark("gamma");
  ASSERT_EQ(VLM_UpdateBookmarksList(empty), 1);
  const std::vector<Row> want = {{{"Alpha"}, false, reinterpret_cast<uintptr_t>(a)},
                                 {{"beta"}, false, reinterpret_cast<uintptr_t>(b)},
                                 {{"gamma"}, false, reinterpret_cast<uintptr_t>(c)}};
  EXPECT_EQ(rowsOf(empty), want);
  // "gamma" is in row 2, yet the answer is 0.
  EXPECT_EQ(VLM_SetCurrentBookmark(empty, c), 0) << "the first row, whichever is current";
  VLM_FreeBookmarksList(empty);
}

}  // namespace
