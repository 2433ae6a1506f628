// Documents and chapters as scripts make, name, number, move and delete
// them, the targets their commands find, their revisions, and the walks
// and lists over their trees.
#include "documents/documents.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "pages/pages.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace {

// The tests drive the program through run, whose result is 0 when a command fails; error then
// gives the code, and result or resultInt the command's answer. Many checks read CurDocument and
// gd directly, so the order of commands within a test matters.
class Documents : public ProgramTest {
 protected:
  // A text variable or an entry of an array variable.
  static std::string entryText(const std::string &array, const std::string &name) { return text(entry(array, name)); }
  // A missing entry gives -1, so it cannot pass for a stored 0.
  static int32_t entryInt(const std::string &array, const std::string &name) {
    const MacroVar *found = entry(array, name);
    return found ? found->integer : -1;
  }
  // The entries of an array variable, in order, as text.
  static std::vector<std::string> entries(const std::string &array) {
    // A missing array gives an empty vector and not a failure. Entries without text are written as
    // decimal numbers, which lets revision ids be compared as strings.
    std::vector<std::string> out;
    const MacroVar *found = variable(array);
    for (void *node = TV_FirstNode(found ? found->entries : nullptr); node; node = TV_NextNode(node)) {
      const auto *value = static_cast<MacroVar *>(node);
      out.push_back(value->text ? value->text : std::to_string(value->integer));
    }
    return out;
  }
  static std::string name(const LayoutElement &element) {
    char native[VSTR_NAMESIZE * 8 + 1];
    return talvenor::vlm::nativeName(element.name, native, sizeof native) ? native : "<none>";
  }
  static std::string result() { return resultText(); }
  // Relies on NewDocument making the new document current. The document may get another name than
  // the one asked for when that name is taken.
  Document *newDocument(const std::string &name) {
    if (!run("NewDocument \"" + name + "\"")) return nullptr;
    return CurDocument;
  }
};

// ------------------------------------------------------------ documents

TEST_F(Documents, NewDocumentsGetUniqueNamesAndTheNewestIsListedFirst) {
  ASSERT_NE(newDocument("E2E"), nullptr);
  EXPECT_EQ(result(), "E2E");
  // Differs from the first name only in case, so it counts as taken and gets the suffix " 2".
  Document *second = newDocument("e2e");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(result(), "e2e 2") << "names compare without case";
  EXPECT_EQ(CurDocument, second);
  EXPECT_EQ(CurDWindow, nullptr);
  EXPECT_TRUE(TV_IsListEmpty(second->undolist)) << "making a document records no undo";
  EXPECT_NE(second->fontsubstitution, nullptr) << "each document has its own substitution table";
  EXPECT_NE(second->kerning, nullptr);
  EXPECT_NE(second->tracking, nullptr);
  ASSERT_EQ(run("GetDocuments names"), 1);
  EXPECT_EQ(resultInt(), 2);
  EXPECT_EQ(entries("names"), (std::vector<std::string>{"e2e 2", "E2E"}));
  // A missing name is a parameter error, code 2.
  EXPECT_EQ(run("NewDocument"), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(Documents, TheAuthorIsTheAccountsFullName) {
  std::string full;
  // Both the account entry and its full-name field may be null; the expected name is then empty.
  if (passwd *entry = getpwuid(getuid()); entry && entry->pw_gecos) full = entry->pw_gecos;
  // The field may hold more items after commas, and only the part before the first one is the
  // name. Without a comma, find gives npos and substr keeps everything.
  full = full.substr(0, full.find(','));
  ASSERT_NE(newDocument("Book"), nullptr);
  ASSERT_EQ(run("GetDocumentAuthor"), 1);
  EXPECT_EQ(result(), full);
  ASSERT_EQ(run("GetDocumentCopyright"), 1);
  // The year is in the upper 16 bits of the date: 0x07E80000 >> 16 is 2024.
  const std::string year = std::to_string(TV_GetDate() >> 16);
  EXPECT_EQ(result(), full.empty() ? "" : "Copyright " + year + " " + full);
}

TEST_F(Documents, RenamingClearsTheFileNameLinkOnlyWhenTheNameChanges) {
  Document *document = newDocument("Report");
  ASSERT_NE(document, nullptr);
  ASSERT_NE(newDocument("Other"), nullptr);
  EXPECT_TRUE(document->le.flags & LEFLAG_NAMEFOLLOWSFILE);
  // Setting the name it already has keeps the link to the file name, yet the command still lists a
  // step and marks the document changed.
  ASSERT_EQ(run("SetDocumentName Report DOCUMENT Report"), 1);
  EXPECT_TRUE(document->le.flags & LEFLAG_NAMEFOLLOWSFILE) << "the same name";
  EXPECT_EQ(document->undocount, 1) << "an undo step listed even though it records nothing";
  EXPECT_TRUE(document->le.status & NODE_CHANGED);
  // The second document is called "Other", so "other" is taken and the result is "other 2". This
  // time the name did change, and the flag goes.
  ASSERT_EQ(run("SetDocumentName other DOCUMENT Report"), 1);
  EXPECT_EQ(name(document->le), "other 2");
  EXPECT_FALSE(document->le.flags & LEFLAG_NAMEFOLLOWSFILE);
  ASSERT_EQ(run("GetDocumentName DOCUMENT \"other 2\""), 1);
  EXPECT_EQ(result(), "other 2");
}

TEST_F(Documents, TextsAreStoredAndReadBackCutAtTheirFields) {
  ASSERT_NE(newDocument("Texts"), nullptr);
  // Longer than both fields it is stored in, so the cut shows at 256 characters for the
  // description and at 64 for the author. The commands still succeed.
  const std::string longText(300, 'x');
  const struct {
    const char *command;
    std::string value;
    std::string stored;
  } cases[] = {{"DocumentDesc", "A short book", "A short book"},
               {"DocumentDesc", longText, std::string(256, 'x')},
               {"DocumentAuthor", longText, std::string(64, 'x')},
               {"DocumentCopyright", "(c) us", "(c) us"}};
  // Each case is written with the Set command and read back with the Get command of the same name,
  // both on the current document.
  for (const auto &c : cases) {
    ASSERT_EQ(run(std::string("Set") + c.command + " \"" + c.value + "\""), 1) << c.command;
    ASSERT_EQ(run(std::string("Get") + c.command), 1) << c.command;
    EXPECT_EQ(result(), c.stored) << c.command;
  }
}

TEST_F(Documents, StatusUnchangedEmptiesUndoAndRedo) {
  Document *document = newDocument("Status");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("SetDocumentDesc one"), 1);
  ASSERT_EQ(run("SetDocumentDesc two"), 1);
  // Two steps and one Undo leave one step on each side, so the next status change has both lists
  // to empty.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(document->undocount, 1);
  ASSERT_EQ(document->redocount, 1);
  ASSERT_EQ(run("GetDocumentStatus"), 1);
  EXPECT_EQ(result(), "CHANGED");
  ASSERT_EQ(run("SetDocumentStatus UNCHANGED"), 1);
  EXPECT_EQ(document->undocount, 0);
  EXPECT_EQ(document->redocount, 0);
  EXPECT_TRUE(TV_IsListEmpty(document->undolist));
  ASSERT_EQ(run("GetDocumentStatus"), 1);
  EXPECT_EQ(result(), "UNCHANGED");
  ASSERT_EQ(run("SetDocumentDesc three"), 1);
  // Run twice on purpose: the first call empties the step just made, and the second one meets a
  // document that is already unchanged.
  ASSERT_EQ(run("SetDocumentStatus UNCHANGED"), 1);
  ASSERT_EQ(run("SetDocumentStatus UNCHANGED"), 1);
  EXPECT_EQ(document->undocount, 0) << "also on an unchanged document";
  // The mark can also be set by hand, without any edit.
  ASSERT_EQ(run("SetDocumentStatus CHANGED"), 1);
  EXPECT_TRUE(document->le.status & NODE_CHANGED);
}

// Travels through the alert hook's data pointer: `button` is the reply to give, and `asked` keeps
// the last message shown.
struct Answer {
  int32_t button;
  std::string asked;
};

int32_t answerWith(int32_t, const char *message, const char *, void *data) {
  auto *answer = static_cast<Answer *>(data);
  // The message is copied, so the test can look at it after the alert is over.
  answer->asked = message;
  return answer->button;
}

TEST_F(Documents, AChangedDocumentClosesOnlyWhenForcedOrLetGo) {
  Document *document = newDocument("Close");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("SetDocumentStatus CHANGED"), 1);
  // A changed document is not closed without a keyword; the command fails with code 2.
  EXPECT_EQ(run("CloseDocument"), 0);
  EXPECT_EQ(error(), 2u);
  Answer answer{1, ""};  // save: nothing can save a document yet
  // The hook keeps the address of the local `answer`, so setting `button` later is enough to
  // change the next reply.
  TV_TestSetAlertAnswer(answerWith, &answer);
  EXPECT_EQ(run("CloseDocument ALERT"), 0) << "a failed save keeps the document";
  EXPECT_NE(answer.asked.find("Vellumet5"), std::string::npos) << answer.asked;
  EXPECT_NE(answer.asked.find("\"Close\""), std::string::npos) << answer.asked;
  // Button 0 keeps the document open, which the count of 1 confirms.
  answer.button = 0;
  EXPECT_EQ(run("CloseDocument ALERT"), 0);
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);
  // Button 2 lets the changes go. The document leaves the list, and no current document remains.
  answer.button = 2;
  EXPECT_EQ(run("CloseDocument ALERT"), 1);
  EXPECT_TRUE(TV_IsListEmpty(gd->documents));
  EXPECT_EQ(CurDocument, nullptr);
  ASSERT_NE(newDocument("Forced"), nullptr);
  ASSERT_EQ(run("SetDocumentStatus CHANGED"), 1);
  EXPECT_EQ(run("CloseDocument FORCE"), 1);
  ASSERT_NE(newDocument("Clean"), nullptr);
  EXPECT_EQ(run("CloseDocument"), 1) << "an unchanged document closes without a keyword";
  EXPECT_TRUE(TV_IsListEmpty(gd->documents));
}

// ------------------------------------------------------------- chapters

TEST_F(Documents, ChaptersAreNamedPlacedAndFoundByPath) {
  Document *document = newDocument("Book");
  ASSERT_NE(document, nullptr);
  // Name and position come first, and the result is the new chapter's path within its document,
  // starting with a colon.
  ASSERT_EQ(run("NewChapter One 1"), 1);
  EXPECT_EQ(result(), ":One");
  // The empty CHAPTER path names the document itself. Without it the new chapter would go into
  // One, the chapter made last.
  ASSERT_EQ(run("NewChapter Two 9 CHAPTER \"\""), 1) << "past the end: last";
  ASSERT_EQ(run("NewChapter one 1 DOCUMENT Book"), 1);
  EXPECT_EQ(result(), ":one 2") << "unique among siblings, placed first";
  // The colon in the name is escaped in the path, so that it does not read as a further level.
  ASSERT_EQ(run("NewChapter \"Sec:1\" 1 CHAPTER :Two"), 1);
  EXPECT_EQ(result(), ":Two:Sec\\:1");
  ASSERT_EQ(run("GetChapters list DOCUMENT Book"), 1);
  EXPECT_EQ(resultInt(), 3);
  // The order follows from the positions: One, then Two at the end, then "one 2" put in front.
  EXPECT_EQ(entries("list"), (std::vector<std::string>{"one 2", "One", "Two"}));

  auto *first = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  EXPECT_EQ(getlehandle(":"), first) << "an empty component is the first chapter";
  // Starts with the document's name and ignores case throughout. It finds the chapter made last,
  // which became the current one.
  EXPECT_EQ(getlehandle("book:two:sec\\:1"), document->currentle);
  ASSERT_EQ(run("CurrentChapterPath"), 1);
  EXPECT_EQ(result(), ":Two:Sec\\:1");
  // This command answers with the plain name, while CurrentChapterPath gives the path.
  ASSERT_EQ(run("CurrentChapter CHAPTER :One"), 1);
  EXPECT_EQ(result(), "One");
  ASSERT_EQ(run("CurrentChapter DOCUMENT Book"), 1);
  EXPECT_EQ(result(), "Book");

  ASSERT_EQ(run("GetChapterNumber CHAPTER :Two"), 1);
  EXPECT_EQ(resultInt(), 3) << "its chapter number, which the numbering pass gives in document order";
  // The handle is cast to Chapter because one node pointer serves as both types, as in
  // chapterNamed.
  EXPECT_EQ(VLM_GetChapterNumber(reinterpret_cast<Chapter *>(getlehandle(":Two"))), 3);
  // A document is no chapter, so it gives the same code as a path that finds nothing.
  EXPECT_EQ(run("GetChapterNumber DOCUMENT Book"), 0);
  EXPECT_EQ(error(), 1002u);
  // Kept so that the failing commands below can be shown to add no undo step.
  const int32_t steps = document->undocount;
  EXPECT_EQ(run("SetChapterName X CHAPTER :Nothing"), 0);
  EXPECT_EQ(error(), 1002u);
  EXPECT_EQ(run("SetChapterName X DOCUMENT Book"), 0);
  EXPECT_EQ(error(), 1002u);
  EXPECT_EQ(document->undocount, steps) << "bad targets leave no step";
  // The position is missing, which is a parameter error and not a missing chapter.
  EXPECT_EQ(run("NewChapter Three"), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(Documents, MovingAChapterCountsPositionsInTheFinalOrder) {
  Document *document = newDocument("Moves");
  ASSERT_NE(document, nullptr);
  // Position 99 is past the end each time, so the chapters line up as A, B, C, D.
  for (const char *chapter : {"A", "B", "C", "D"})
    ASSERT_EQ(run(std::string("NewChapter ") + chapter + " 99 DOCUMENT Moves"), 1);
  // Joins the one-letter names of the top-level chapters, so a whole order can be compared as one
  // string.
  auto order = [&] {
    std::string names;
    for (void *node = TV_FirstNode(document->le.chapters); node; node = TV_NextNode(node))
      names += name(*static_cast<LayoutElement *>(node));
    return names;
  };
  // Without a target after the keyword the new parent is the current
  // element: the chapter made last.
  ASSERT_EQ(run("MoveChapter CHAPTER :A BEFORE 3 DOCUMENT Moves"), 1);
  // In ABCD the third chapter is C, so A lands between B and C.
  EXPECT_EQ(order(), "BACD");
  const int32_t steps = document->undocount;
  ASSERT_EQ(run("MoveChapter CHAPTER :A BEFORE 2 DOCUMENT Moves"), 1);
  EXPECT_EQ(document->undocount, steps) << "its own place: no step";
  // A goes from second place to the end: BACD becomes BCDA.
  ASSERT_EQ(run("MoveChapter CHAPTER :A ATEND DOCUMENT Moves"), 1);
  EXPECT_EQ(order(), "BCDA");
  // AFTER 0 means the front, so BCDA becomes DBCA.
  ASSERT_EQ(run("MoveChapter CHAPTER :D AFTER 0 DOCUMENT Moves"), 1);
  EXPECT_EQ(order(), "DBCA");
  // The second CHAPTER names the new parent. C leaves the top level and becomes the first child of
  // B.
  ASSERT_EQ(run("MoveChapter CHAPTER :C BEFORE 1 CHAPTER :B"), 1);
  EXPECT_EQ(order(), "DBA");
  EXPECT_EQ(getlehandle(":B:C")->node.parent, getlehandle(":B"));
  // C is now inside B, so this move would close a loop and leave both outside the tree.
  EXPECT_EQ(run("MoveChapter CHAPTER :B BEFORE 1 CHAPTER :B:C"), 0) << "into itself";
  EXPECT_EQ(error(), 2u);
  // Neither a place nor a new parent is given.
  EXPECT_EQ(run("MoveChapter CHAPTER :B"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("MoveChapter DOCUMENT Moves BEFORE 1 CHAPTER :B"), 0) << "the document holds every chapter";
  EXPECT_EQ(error(), 2u);
  // The three failed moves left no step, so this undoes the move of C into B and brings it back to
  // its old place.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(order(), "DBCA");
}

TEST_F(Documents, DeletingAChapterIsUndoneWithWhatItHeld) {
  Document *document = VLM_TestCreateDocument(2, 0);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  // No target is named, so Inner goes into Part, the chapter made just before.
  ASSERT_EQ(run("NewChapter Inner 1"), 1);
  LayoutElement *part = getlehandle(":Part");
  ASSERT_NE(part, nullptr);
  // Part now gets a master page, a page and a revision besides its sub-chapter, so the undo below
  // has one of each kind to bring back.
  ASSERT_NE(VLM_CreateMasterPage(part, nullptr), nullptr);
  ASSERT_NE(VLM_AutoPage(part, 3, nullptr), nullptr);
  ASSERT_EQ(run("LogRevision CHAPTER :Part DESCRIPTION kept"), 1);
  const int32_t revision = resultInt();
  // Set directly, so that the deletion of Part has to deal with a current element two levels down.
  document->currentle = getlehandle(":Part:Inner");

  ASSERT_EQ(run("DeleteChapter CHAPTER :Part"), 1);
  EXPECT_TRUE(TV_IsListEmpty(document->le.chapters));
  EXPECT_EQ(document->currentle, nullptr) << "a sub-chapter of it was current";
  EXPECT_EQ(run("GetRevision REVISION " + std::to_string(revision)), 0);
  EXPECT_EQ(error(), 1012u) << "a revision of a deleted chapter is dead";
  // With no current chapter the document is current, and its path is empty.
  EXPECT_EQ(run("CurrentChapterPath"), 1);
  EXPECT_EQ(result(), "");

  ASSERT_EQ(run("Undo"), 1);
  // The same pointer, not only the same name: undoing puts the deleted chapter itself back into
  // the tree.
  ASSERT_EQ(getlehandle(":Part"), part);
  EXPECT_EQ(TV_CountNodes(part->masterpages), 1);
  EXPECT_EQ(TV_CountNodes(part->pages), 1);
  EXPECT_NE(getlehandle(":Part:Inner"), nullptr);
  ASSERT_EQ(run("GetRevision REVISION " + std::to_string(revision) + " DESCRIPTION text"), 1);
  EXPECT_EQ(text(variable("text")), "kept") << "its revisions stay with it";
  // A second round of Redo and Undo shows that the step still holds the chapter after being
  // applied in both directions.
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_TRUE(TV_IsListEmpty(document->le.chapters));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(getlehandle(":Part"), part);
  // The document itself cannot be deleted as a chapter and gives code 1002.
  EXPECT_EQ(run("DeleteChapter DOCUMENT Untitled"), 0);
  EXPECT_EQ(error(), 1002u);
}

TEST_F(Documents, PagesFromTheDocumentMoveIntoTheFirstChapter) {
  Document *document = VLM_TestCreateDocument(3, 0);
  ASSERT_NE(document, nullptr);
  // The extra keyword moves the document's three pages into the new chapter.
  ASSERT_EQ(run("NewChapter Body 1 PAGESFROMDOCUMENT"), 1);
  LayoutElement *body = getlehandle(":Body");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(TV_IsListEmpty(document->le.pages));
  ASSERT_EQ(TV_CountNodes(body->pages), 3);
  // The parent link must move with the page, since code that climbs from a page to its element
  // would otherwise end at the document.
  EXPECT_EQ(static_cast<Page *>(TV_FirstNode(body->pages))->node.parent, body);
  // One Undo takes back both the chapter and the move of its pages.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(TV_CountNodes(document->le.pages), 3);
  EXPECT_TRUE(TV_IsListEmpty(document->le.chapters));
}

TEST_F(Documents, NumberingKeywordsChangeAllOrNothing) {
  Document *document = newDocument("Numbers");
  ASSERT_NE(document, nullptr);
  // Several settings in one command, which the read below checks one by one.
  ASSERT_EQ(run("SetPageNumbering START CUSTOM 5 LENGTH AUTOEVEN FORMAT romanlower PREFIX A- LANGUAGE Deutsch"), 1);
  ASSERT_EQ(run("GetPageNumbering n"), 1);
  EXPECT_EQ(entryText("n", "STARTMODE"), "CUSTOM");
  EXPECT_EQ(entryInt("n", "START"), 5);
  EXPECT_EQ(entryText("n", "LENGTHMODE"), "AUTOEVEN");
  EXPECT_EQ(entryInt("n", "LENGTH"), 0) << "counted by the numbering pass: no page holds objects";
  EXPECT_EQ(entryText("n", "FORMAT"), "ROMANLOWER");
  EXPECT_EQ(entryText("n", "LANGUAGE"), "Deutsch");
  EXPECT_EQ(entryText("n", "PREFIX"), "A-");

  // `now` refers to the live settings and `before` is a copy. With two references the comparisons
  // below would hold whatever the commands did.
  const NumberingSettings &now = document->le.pagenumbering;
  const NumberingSettings before = now;
  const int32_t steps = document->undocount;
  // Each line lacks a value or has a bad one. In the third, FORMAT is valid but follows a bad
  // LENGTH, so the unchanged format shows that nothing is applied piece by piece.
  for (const char *line : {"SetPageNumbering START CUSTOM", "SetPageNumbering START CUSTOM x",
                           "SetPageNumbering LENGTH SOMETIMES FORMAT ARABIC", "SetPageNumbering START"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), 2u) << line;
  }
  EXPECT_EQ(now.modes, before.modes);
  EXPECT_EQ(now.start, before.start);
  EXPECT_EQ(now.length, before.length);
  EXPECT_EQ(now.format, before.format);
  EXPECT_EQ(document->undocount, steps);

  // An unknown format does not fail the command, unlike a bad START or LENGTH, and the other
  // settings on the line still apply.
  ASSERT_EQ(run("SetChapterNumbering FORMAT Nonsense LANGUAGE DEFAULT MASTERPAGE Cover"), 1);
  ASSERT_EQ(run("GetChapterNumbering c"), 1);
  EXPECT_EQ(entryText("c", "FORMAT"), "ARABIC") << "an unknown format is passed over";
  EXPECT_EQ(entryText("c", "LANGUAGE"), "DEFAULT");
  EXPECT_EQ(entryText("c", "MASTERPAGE"), "Cover");
  // Not named in the command, so the mode a new document starts with is still there.
  EXPECT_EQ(entryText("c", "STARTMODE"), "AUTOODD");
}

TEST_F(Documents, ANewChapterIsUndoneRedoneAndFreedWithItsSteps) {
  Document *document = newDocument("Steps");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  // Kept to show that Redo brings back this very chapter and not a new one with its name.
  LayoutElement *part = getlehandle(":Part");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(TV_IsListEmpty(document->le.chapters));
  ASSERT_EQ(run("CurrentChapterPath"), 1);
  EXPECT_EQ(result(), "") << "the chapter left the tree, so the document is current";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(getlehandle(":Part"), part);
  // From here on the chapter is outside the tree, and only the redo step holds it.
  ASSERT_EQ(run("Undo"), 1);
  // Emptying the lists frees the chapter with its step, so `part` must not be used after this.
  ASSERT_EQ(run("SetDocumentStatus UNCHANGED"), 1) << "the redo step holding the chapter goes";
  EXPECT_TRUE(TV_IsListEmpty(document->le.chapters));
  // The same round once more after the lists were emptied, now ending with the chapter in the
  // tree.
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(TV_CountNodes(document->le.chapters), 1);
}

TEST_F(Documents, ANewChapterCountsOnFromTheHighestNumberUntilTheNextRenumbering) {
  Document *document = newDocument("Numbers");
  ASSERT_NE(document, nullptr);
  for (const char *chapter : {"A", "B", "C"})
    ASSERT_EQ(run(std::string("NewChapter ") + chapter + " 9 DOCUMENT Numbers"), 1);
  // Forced away from its real place, 3, so the two ways of counting differ: the highest number
  // plus one is 6, while the place in the document is 4.
  reinterpret_cast<Chapter *>(getlehandle(":C"))->number = 5;
  Chapter *made = VLM_CreateChapter(&document->le, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->number, 6);
  // Asking for the number gives the place in document order, not the 6 read from the field just
  // before.
  EXPECT_EQ(VLM_GetChapterNumber(made), 4);
  EXPECT_EQ(name(made->le), "Chapter");
  // The default name is taken by the chapter made above, and "Chapter 2" has 9 characters.
  EXPECT_EQ(VLM_CreateChapter(&document->le, nullptr)->le.name.length, 9u) << "Chapter 2";
}

TEST_F(Documents, ChangedMarksClimbToTheDocumentAndTouchTheWindowsOnce) {
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("NewChapter Part 1"), 1);
  ASSERT_EQ(run("SetDocumentStatus UNCHANGED"), 1);
  LayoutElement *part = getlehandle(":Part");
  // Cleared by hand, so the mark checked below can only come from VLM_LayoutElementChanged.
  part->status = 0;
  // The flags are global and collect what earlier commands asked for, so they are zeroed before
  // the call under test.
  RefreshFlags = 0;
  VLM_LayoutElementChanged(part);
  EXPECT_TRUE(part->status & NODE_CHANGED);
  EXPECT_TRUE(document->le.status & NODE_CHANGED);
  EXPECT_EQ(RefreshFlags & REFRESH_MENUS, REFRESH_MENUS);
  EXPECT_NE(document->firstchange, 0u);
  RefreshFlags = 0;
  document->firstchange = 0;
  // The document is already marked as changed here, which is what makes this the second change.
  VLM_DocumentChanged(document);
  EXPECT_EQ(RefreshFlags, 0u) << "a second change leaves the menus alone";
  EXPECT_NE(document->firstchange, 0u) << "but starts the automatic save's clock again";
  VLM_DocumentUnchanged(document);
  EXPECT_FALSE(document->le.status & NODE_CHANGED);
  EXPECT_EQ(RefreshFlags, REFRESH_MENUS);
  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  // A master page keeps the mark in `flags`, not in `status` as elements do; the mark still climbs
  // to the document.
  VLM_MasterPageChanged(masterpage);
  EXPECT_TRUE(masterpage->flags & NODE_CHANGED);
  EXPECT_TRUE(document->le.status & NODE_CHANGED);
}

// -------------------------------------------------------------- targets

TEST_F(Documents, DocumentValuesAreNamesNotPaths) {
  Document *a = newDocument("A");
  ASSERT_NE(a, nullptr);
  // A name that looks like a path, to show that only the escaped form "A\:B" reaches it.
  Document *ab = newDocument("A:B");
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(name(ab->le), "A:B");
  struct Case {
    const char *value;
    Document *found;
  };
  // One character over the limit of 63. The string must outlive the table below, which keeps only
  // its c_str pointer.
  const std::string longName(64, 'n');
  const Case cases[] = {{"A", a}, {"A\\:B", ab}, {"A:B", nullptr}, {"a", a}, {longName.c_str(), nullptr}};
  for (const Case &c : cases) {
    // Clears the code left by the case before, so a successful lookup can be checked for error 0.
    clearError();
    Words line({"DOCUMENT", c.value});
    EXPECT_EQ(VLM_GetDocument(line.argc(), line.argv()), c.found) << c.value;
    EXPECT_EQ(error(), c.found ? 0u : 1000u) << c.value;
  }
  // One character over the limit of 255 for a path part.
  const std::string longPart(256, 'p');
  EXPECT_EQ(getlehandle((":" + longPart).c_str()), nullptr);
  EXPECT_EQ(error(), 1002u);
  // The first three have a part that is too long, before or after the tilde, and the fourth names
  // no open document; these stop at the element with 1002. In the last two the element is found,
  // so the codes are those for a missing tag and a missing variable.
  const struct {
    const char *keyword;
    std::string value;
    uint32_t code;
  } items[] = {{"STYLETAG", longPart, 1002},        {"STYLETAG", "~" + longPart, 1002},
               {"VARIABLE", longPart + "~x", 1002}, {"STYLETAG", "Missing:Part~Body", 1002},
               {"STYLETAG", "~Body", 1006},         {"VARIABLE", "Date", 1007}};
  for (const auto &item : items) {
    clearError();
    Words line({item.keyword, item.value});
    // Both results become void pointers, so one check serves tags and variables.
    const void *found = std::string(item.keyword) == "STYLETAG"
                            ? static_cast<void *>(VLM_GetTag(line.argc(), line.argv()))
                            : static_cast<void *>(VLM_GetVar(line.argc(), line.argv()));
    EXPECT_EQ(found, nullptr) << item.value;
    EXPECT_EQ(error(), item.code) << item.value;
  }
  EXPECT_EQ(getlehandle("Missing"), nullptr);
  EXPECT_EQ(error(), 1002u);
}

TEST_F(Documents, MasterPagesAreFoundByPathAndTheirSidesByWord) {
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  // Named directly and not by a command, so that the path has a known name to find.
  talvenor::vlm::setName(masterpage->name, "A");
  // The empty part before the tilde is the current document, and "a" finds "A" because case is
  // ignored.
  Words named({"MASTERPAGE", "~a"});
  EXPECT_EQ(VLM_GetMasterPage(named.argc(), named.argv()), masterpage);
  Words missing({"MASTERPAGE", "B"});
  EXPECT_EQ(VLM_GetMasterPage(missing.argc(), missing.argv()), nullptr);
  EXPECT_EQ(error(), 1003u);
  EXPECT_NE(VLM_GetArgMPG("A:CENTER"), nullptr);
  clearError();
  // MIDDLE is no side word, so this fails with 1004 even though the master page "A" exists.
  EXPECT_EQ(VLM_GetArgMPG("A:MIDDLE"), nullptr);
  EXPECT_EQ(error(), 1004u);
  char *path = VLM_BuildMasterPagePath(masterpage, 1);
  // The full form for an item of the document itself: an empty element path, then the tilde.
  EXPECT_STREQ(path, "~A");
  TV_FreeString(path);
}

TEST_F(Documents, WindowPathsNameTheDocumentAndTheView) {
  // A tilde in the name forces the path to escape it.
  Document *document = newDocument("Re~port");
  ASSERT_NE(document, nullptr);
  DWindow *window = VLM_TestOpenDWindow(document, 200, 100, 1000);
  ASSERT_NE(window, nullptr);
  char *path = VLM_BuildWindowPath(window);
  EXPECT_STREQ(path, "Re\\~port~1");
  // Read back, the first bare tilde is the one before "1", so the escaped one stays part of the
  // document's name.
  Words line({"WINDOW", path});
  EXPECT_EQ(VLM_GetWindow(line.argc(), line.argv()), window);
  // The path is ours to free, and only after the lookup that uses it.
  TV_FreeString(path);
}

// ------------------------------------------------------------ revisions

TEST_F(Documents, RevisionsCountUpFromTheNewestVersion) {
  Document *document = VLM_TestCreateDocument(2, 0);
  ASSERT_NE(document, nullptr);
  std::vector<int32_t> ids;
  auto version = [&](int32_t id) {
    if (!run("GetRevision REVISION " + std::to_string(id) + " VERSION v")) return std::string("<none>");
    return std::to_string(entryInt("v", "Major")) + "." + std::to_string(entryInt("v", "Minor"));
  };
  // Four revisions of one page, so the versions run from 1.0 to 1.3.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(run("LogRevision PAGE 2 USER me"), 1);
    ids.push_back(resultInt());
  }
  EXPECT_EQ(version(ids[0]), "1.0");
  EXPECT_EQ(version(ids[1]), "1.1");
  EXPECT_EQ(version(ids[3]), "1.3");
  // Raises the newest revision from 1.3 to 2.0 by hand; the next one then counts on from there and
  // becomes 2.1.
  ASSERT_EQ(run("SetRevision REVISION " + std::to_string(ids[3]) + " VERSION 2 0"), 1);
  EXPECT_TRUE(VLM_FindPage(&document->le, 2)->flags & NODE_CHANGED);
  // With no word to describe it, a revision is refused with code 2.
  EXPECT_EQ(run("LogRevision"), 0);
  EXPECT_EQ(error(), 2u);
  ASSERT_EQ(run("LogRevision PAGE 2 MODIFIED"), 1);
  EXPECT_EQ(version(resultInt()), "2.1");

  ASSERT_EQ(run("LogRevision PAGE 1 DESCRIPTION first"), 1);
  // After these, page 1 stands at 1.3. BUMPMAJOR then gives 2.0 and not 1.4.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(run("LogRevision PAGE 1 USER me"), 1);
  ASSERT_EQ(run("LogRevision PAGE 1 BUMPMAJOR CREATED"), 1);
  const int32_t bumped = resultInt();
  EXPECT_EQ(version(bumped), "2.0");
  ASSERT_EQ(run("GetRevision TYPE t USER u"), 1) << "the current revision";
  EXPECT_EQ(text(variable("t")), "CREATED");
  ASSERT_EQ(run("GetRevision REVISION " + std::to_string(ids[0]) + " TYPE t USER u"), 1);
  // This revision was logged with only a user, so MODIFIED is the type it gets by default.
  EXPECT_EQ(text(variable("t")), "MODIFIED");
  EXPECT_EQ(text(variable("u")), "me");

  ASSERT_EQ(run("GetRevisions r PAGE 2"), 1);
  // The four from the loop and the one logged after the version change, the oldest first. The
  // revisions of page 1 are not among them.
  EXPECT_EQ(resultInt(), 5);
  EXPECT_EQ(entries("r").front(), std::to_string(ids[0]));
  // MPG wins over PAGE, so the target is a master-page page even though page 1 has revisions.
  ASSERT_EQ(run("GetRevisions r PAGE 1 MPG LEFT"), 1);
  EXPECT_EQ(resultInt(), 0) << "a master-page page has no revisions";
  EXPECT_EQ(run("LogRevision PAGE 1 MPG LEFT USER me"), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(Documents, DeadRevisionIdsNameNothing) {
  ASSERT_NE(VLM_TestCreateDocument(1, 0), nullptr);
  ASSERT_EQ(run("LogRevision USER me"), 1);
  const std::string id = std::to_string(resultInt());
  // Zero, a negative number, an id not in use, a word, digits followed by a letter and an empty
  // value: all give the same code.
  for (const char *word : {"0", "-1", "99999", "x", "1x", ""}) {
    EXPECT_EQ(run(std::string("GetRevision REVISION \"") + word + "\""), 0) << word;
    EXPECT_EQ(error(), 1012u) << word;
  }
  ASSERT_EQ(run("DeleteRevision REVISION " + id), 1);
  // The id is added at the end of each line, which is why REVISION comes last even after USER.
  for (const char *line : {"GetRevision REVISION ", "SetRevision USER x REVISION ", "DeleteRevision REVISION "}) {
    EXPECT_EQ(run(line + id), 0) << line;
    EXPECT_EQ(error(), 1012u) << line;
  }
  EXPECT_EQ(run("GetRevision"), 0) << "the deleted one is no longer current";
  // Undo makes the same id valid again, so an id a script has kept still works.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(run("GetRevision REVISION " + id), 1);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(run("GetRevision REVISION " + id), 0);
  // Once the steps are gone nothing can bring the revision back, and its id stays dead.
  ASSERT_EQ(run("SetDocumentStatus UNCHANGED"), 1) << "the steps keeping it go";
  EXPECT_EQ(run("GetRevision REVISION " + id), 0);
}

// ------------------------------------------------------- walks and lists

struct Visits {
  // Node types and pointers in the order of the calls, so both the order and the identity of nodes
  // can be checked.
  std::vector<std::pair<uint16_t, void *>> nodes;
};

// Returns 1 for each node, and the walks below run through to the last one.
int32_t visit(void *node, void *data) {
  static_cast<Visits *>(data)->nodes.emplace_back(static_cast<TreeNode *>(node)->nodetype, node);
  return 1;
}

TEST_F(Documents, AWalkWithOnlyAPageCallbackVisitsSpreadsBeforeTheirPages) {
  Document *document = VLM_TestCreateDocument(3, 1);
  ASSERT_NE(document, nullptr);
  RecursiveContext *context = VLM_InitRecursive(&document->le);
  ASSERT_NE(context, nullptr);
  context->page = visit;
  Visits visits;
  VLM_Recursive(context, &visits);
  std::vector<uint16_t> types;
  for (const auto &node : visits.nodes) types.push_back(node.first);
  // First the three sides of the master page, then page 1 by itself, then the spread followed by
  // the two pages it holds.
  EXPECT_EQ(types, (std::vector<uint16_t>{NODETYPE_MPG, NODETYPE_MPG, NODETYPE_MPG, NODETYPE_PAGE, NODETYPE_SPREAD,
                                          NODETYPE_PAGE, NODETYPE_PAGE}));
  // Entry 4 is the spread and entry 5 its first page, whose parent link must lead back to that
  // spread.
  EXPECT_EQ(visits.nodes[4].second, static_cast<Page *>(visits.nodes[5].second)->node.parent);
}

TEST_F(Documents, AWalkVisitsEveryElementInTreeOrder) {
  Document *document = newDocument("Walk");
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(run("NewChapter One 1"), 1);
  ASSERT_EQ(run("NewChapter Sub 1 CHAPTER :One"), 1);
  // DOCUMENT is needed here: without it the chapter would go into Sub, the one made last.
  ASSERT_EQ(run("NewChapter Two 2 DOCUMENT Walk"), 1);
  RecursiveContext *context = VLM_InitRecursive(&document->le);
  ASSERT_NE(context, nullptr);
  context->layoutelement = visit;
  Visits visits;
  VLM_Recursive(context, &visits);
  std::vector<std::string> names;
  for (const auto &node : visits.nodes) names.push_back(name(*static_cast<LayoutElement *>(node.second)));
  // Each chapter comes right after its parent and before its parent's next sibling, so Sub is
  // visited before Two.
  EXPECT_EQ(names, (std::vector<std::string>{"Walk", "One", "Sub", "Two"}));
}

// Reads the rows in list order by their name attribute, so a list can be compared as a whole.
std::vector<std::string> rowNames(List *list) {
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    names.push_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  return names;
}

TEST_F(Documents, MasterPageListsKeepTheDefaultFirstAndSortTheRest) {
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  // The master page the document starts with is the default one. Naming it "B" shows that it stays
  // ahead of "A".
  auto *b = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  talvenor::vlm::setName(b->name, "B");
  MasterPage *c = VLM_CreateMasterPage(&document->le, nullptr);
  MasterPage *a = VLM_CreateMasterPage(&document->le, nullptr);
  ASSERT_TRUE(a && c);
  // c is made before A, so the sorted order differs from the order of making.
  talvenor::vlm::setName(c->name, "c");
  talvenor::vlm::setName(a->name, "A");
  List *list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  // The result is the row of the chosen master page, counted from 0. Row 0 is the document, so c
  // is at 3.
  EXPECT_EQ(update_mplist(list, &document->le, c), 3);
  EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Untitled", "B", "A", "c"}));
  EXPECT_EQ(update_mplist(list, &document->le, nullptr), 1) << "the default master page";
  // A master page that is in no list gives -1.
  MasterPage other{};
  EXPECT_EQ(update_mplist(list, &document->le, &other), -1);

  ASSERT_EQ(run("NewChapter Part 1"), 1);
  LayoutElement *part = getlehandle(":Part");
  // The same list is filled again, and the names below show that the old rows were replaced and
  // not added to.
  EXPECT_EQ(update_lelist(list, part), 1);
  EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Untitled", "Part"}));
  EXPECT_EQ(update_layoutlist(list, &document->le, a), 2);
  // The combined list shows the document, its master pages in the same order as before, then its
  // chapters, which puts A at row 2.
  EXPECT_EQ(rowNames(list), (std::vector<std::string>{"Untitled", "B", "A", "c", "Part"}));
  TV_FreeList(list);
}

}  // namespace
