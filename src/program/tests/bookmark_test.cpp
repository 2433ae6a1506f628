// Marks and bookmarks: next free numbers, markers found by number with the
// frame that shows them, bookmark names kept unique, the bookmark commands
// and the cache of where a bookmark was drawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "textdoc_fixture.h"

namespace {

// The payload starts with the number; a name follows as a length byte and its characters, so
// mark(3, "Ch") carries 3, 2, 'C', 'h'. Without a name the length byte is left out too, which is
// the case of a mark with no name block.
TextData mark(uint8_t number, const std::string &name = {}) {
  TextData payload = {number};
  if (!name.empty()) payload = payload + TextData{static_cast<uint8_t>(name.size())} + chars(name);
  return command(TEXT_MARK, TEXTFLAG_MARKER, payload);
}

// The payload is the bookmark's id alone, so a test must know which id each bookmark got when it
// was made.
TextData bookmarkCommand(uint8_t id) { return command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {id}); }

std::string nameOf(const Bookmark *bookmark) {
  return std::string(bookmark->name.text, bookmark->name.text + bookmark->name.length);
}

class Marks : public TextDocumentTest {
 protected:
  // The name given can differ from the one asked for when it clashes with another, so tests read
  // it back through nameOf.
  Bookmark *bookmark(const std::string &name) {
    VStr *text = NativeToVStr(name.c_str());
    Bookmark *made = VLM_CreateBookmark(document, text, nullptr);
    VStrFree(text);
    return made;
  }

  std::vector<std::string> bookmarkNames() const {
    std::vector<std::string> names;
    for (void *node = TV_FirstNode(document->bookmarks); node; node = TV_NextNode(node))
      names.push_back(nameOf(static_cast<Bookmark *>(node)));
    return names;
  }
};

TEST_F(Marks, TheNextNumberFollowsTheHighestAndGapsAreNotReused) {
  // Zero is the first number handed out, not a sign of failure.
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_MARK), 0u);
  ASSERT_NE(article(chars("a") + mark(0)), nullptr);
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_MARK), 1u);
  // The highest number in the document is now 7, so 8 comes next although 1 and 3 to 6 are free.
  // The marks lie in two articles, and both count.
  ASSERT_NE(article(mark(2) + chars("b") + mark(7)), nullptr);
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_MARK), 8u);
  EXPECT_EQ(VLM_GetNextMark(&document->le, TEXT_INDEXMARK), 0u) << "each code counts on its own";
}

TEST_F(Marks, AMarkIsFoundWithTheFrameShowingItAndItsName) {
  const TextData text = chars("abcd") + mark(3, "Ch") + chars("ef");
  // The first frame shows bytes 0 to 2, "ab"; the second starts at "cd" and so holds the mark.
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
  // The buffer still holds "Ch" from the call before, so a length of 0 shows that the look-up
  // empties it.
  ASSERT_NE(article(mark(5)), nullptr);
  ASSERT_EQ(VLM_FindMarkName(&document->le, TEXT_MARK, 5, reinterpret_cast<VStr *>(&name), 64), 1);
  EXPECT_EQ(name.length, 0u) << "a mark without a name block";
}

TEST_F(Marks, BookmarkNamesStayUniqueWithoutCase) {
  Bookmark *first = bookmark("Intro");
  Bookmark *second = bookmark("intro");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(second->id, 2u);
  EXPECT_NE(nameOf(second), "intro");
  Bookmark *third = bookmark("Notes");
  ASSERT_NE(third, nullptr);
  // The bookmark is found as "notes" although it is named "Notes", and the new name clashes with
  // "Intro" in the same way. The command still succeeds, and the edited bookmark becomes the
  // current one.
  ASSERT_EQ(run("EditBookmark BOOKMARK notes NAME INTRO"), 1);
  const std::vector<std::string> names = bookmarkNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), nameOf(third)), 1) << "renamed to a variant of Intro";
  EXPECT_EQ(document->currentbookmark, third);
}

TEST_F(Marks, DeletingABookmarkRemovesItsCommandsFromEveryArticleInOneStep) {
  Bookmark *gone = bookmark("Gone");
  Bookmark *kept = bookmark("Kept");
  ASSERT_NE(kept, nullptr);
  // Ids follow the order of creation: 1 is Gone, 2 is Kept. The command to remove stands between
  // characters, after a kept command, and at the end of a text.
  const TextData texts[] = {
      chars("a") + bookmarkCommand(1) + chars("b"),
      bookmarkCommand(2) + chars("c") + bookmarkCommand(1),
      chars("d") + bookmarkCommand(1),
  };
  std::vector<Article *> articles;
  for (const TextData &text : texts) articles.push_back(article(text));
  ASSERT_EQ(run("DeleteBookmark BOOKMARK gone"), 1);
  EXPECT_EQ(textOf(articles[0]), chars("ab"));
  EXPECT_EQ(textOf(articles[1]), bookmarkCommand(2) + chars("c"));
  EXPECT_EQ(textOf(articles[2]), chars("d"));
  EXPECT_EQ(bookmarkNames(), std::vector<std::string>{"Kept"});
  // Only the pointer's value is compared; the deleted bookmark is not read.
  EXPECT_NE(document->currentbookmark, gone);

  // A single Undo has to bring back the commands in all three articles.
  ASSERT_EQ(run("Undo"), 1);
  for (size_t i = 0; i < articles.size(); ++i) EXPECT_EQ(textOf(articles[i]), texts[i]) << i;
}

TEST_F(Marks, ABookmarkCommandNamingNoneFallsBackToTheCurrentOne) {
  EXPECT_EQ(run("DeleteBookmark BOOKMARK nothing"), 0) << "none current";
  Bookmark *current = bookmark("Current");
  bookmark("Other");
  // Set by hand, so that the fallback does not depend on which bookmark creation left current.
  document->currentbookmark = current;
  ASSERT_EQ(run("DeleteBookmark BOOKMARK nothing"), 1);
  EXPECT_EQ(bookmarkNames(), std::vector<std::string>{"Other"});
  // Other keeps id 2 after the first bookmark is gone.
  ASSERT_EQ(run("DeleteBookmark BOOKMARKID 2"), 1);
  EXPECT_TRUE(bookmarkNames().empty());
}

TEST_F(Marks, DrawingABookmarkCommandCachesWhereAndMakesAMissingBookmark) {
  // Id 9, then a name block of two bytes. No bookmark has that id yet, so the call makes one with
  // the id and name from the payload.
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
  EXPECT_EQ(VLM_UpdateBookmarkCache(document, again.data(), 1, page2, 5, 6), cached);
  EXPECT_EQ(cached->page, page2);
  EXPECT_EQ(nameOf(cached), "Hi") << "no name block keeps the name";
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 1);
  // The block claims 50 bytes but only one is left, so the name becomes "x".
  const TextData cut = {9, 50, 'x'};
  EXPECT_EQ(VLM_UpdateBookmarkCache(document, cut.data(), 3, page1, 0, 0), cached) << "a block past the end is cut";
  EXPECT_EQ(nameOf(cached), "x");
}

}  // namespace
