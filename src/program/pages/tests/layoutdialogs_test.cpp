// The Layout menu's dialogs as a person answers them: the fields the test
// types and the button it presses, on a document window without a
// display. The oracle is the command lines recorded meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Vellumet_testing.h"
#include "host_testing.h"

#include "../../tests/program_fixture.h"
#include "../../tests/recording_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "windows/windows.h"

namespace {

// What the test types into a dialog and presses, and what it reads of the
// dialog as it opened.
struct Answers {
  // Control ids with the string typed into each. An id has meaning within one dialog alone: 11 is
  // the page text of the page dialog but the page count of the insert dialog.
  std::vector<std::pair<uint16_t, std::string>> texts;
  // Items are written through CTRLATTR_Current as a row number, states through CTRLATTR_State as 0
  // or 1. Both are applied after the texts.
  std::vector<std::pair<uint16_t, intptr_t>> items, states;
  // The control pressed at the end. In these dialogs 1 confirms and 2 cancels, so an Answers left
  // at its defaults confirms the dialog just as it opened.
  uint16_t press = 1;
  std::function<void(WindowHandle *)> look;
  // Raised by answerDialog at each call and not reset anywhere, so an Answers object serves one
  // dialog; a second use would fail the count checked in answer().
  int32_t times = 0;
};

// The requester hook: `data` is the Answers the test registered. The order matters. The look runs
// before a field is written, so it sees what the dialog itself put there, and the press comes
// last, because it ends the dialog with the fields as they then stand. No control event is sent
// from here; a test that needs the callback to react to a change calls changed().
void answerDialog(WindowHandle *requester, void *data) {
  auto &answers = *static_cast<Answers *>(data);
  ++answers.times;
  if (answers.look) answers.look(requester);
  for (const auto &[id, text] : answers.texts) TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
  for (const auto &[id, item] : answers.items) TV_SetReqObjAttr(requester, id, CTRLATTR_Current, item, TAG_END);
  for (const auto &[id, state] : answers.states) TV_SetReqObjAttr(requester, id, CTRLATTR_State, state, TAG_END);
  clickRequesterControl(requester, answers.press);
}

std::string shownText(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "<none>";
}

intptr_t shownItem(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Current); }

// A name as a recorded line writes it: quoted when it holds a blank.
std::string asRecorded(const std::string &name) {
  // A page name like Cover stays as it is, while The front would become "The front" with its
  // quotes. A blank is the one character looked for.
  return name.find(' ') == std::string::npos ? name : '"' + name + '"';
}

std::string pagePath(LayoutElement *element, int32_t number) {
  char *path = VLM_BuildPagePath(element, number, 0);
  std::string text = path ? path : "<none>";
  TV_FreeString(path);
  return text;
}

// Gives each test a twelve-page document without spreads, a document window on it and the
// document's current master page. The dialogs opened without an argument, such as Rset_grid and
// Rinsert_page, depend on that window being there.
class LayoutDialogs : public ProgramTest {
 protected:
  // The program comes up first, then the document, then the window on it. An ASSERT that fails
  // here leaves the pointers after it null.
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(12, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
    masterpage = document->currentmasterpage;
    ASSERT_NE(masterpage, nullptr);
  }
  void TearDown() override {
    // The hook's data often points at a local of the test body. A test that leaves early through a
    // failed ASSERT skips its own reset, so the hook is cleared here before the program is taken
    // down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  // The lines a dialog issues, answered as `answers` say.
  std::vector<std::string> answer(Answers &answers, const std::function<void()> &open) {
    // The hook has to be in place before open() runs, because the dialog is answered inside that
    // call. Recording also starts before it, so that the lines returned are those issued while the
    // dialog was open or as it closed.
    TV_TestSetRequesterHook(answerDialog, &answers);
    EXPECT_EQ(run("StartRecording"), 1);
    open();
    TV_TestSetRequesterHook(nullptr, nullptr);
    // Zero means the dialog did not open and the empty list of lines proves nothing; this check
    // keeps the tests that expect no lines from passing for that reason.
    EXPECT_EQ(answers.times, 1) << "the dialog opens once";
    return recordedCommands();
  }

  // Reads the name at the moment of the call. A test that renames the master page must take it
  // beforehand if it expects the old name in a line.
  std::string masterName() const { return asRecorded(talvenor::vlm::documents::nativeText(masterpage->name)); }

  Document *document = nullptr;
  DWindow *window = nullptr;
  MasterPage *masterpage = nullptr;
};

// Reduces recorded lines to their command words. Each word is followed by a blank, the last one
// too, so expected strings end in one. A line without a blank is taken whole, since substr accepts
// npos as a length.
std::string firstWords(const std::vector<std::string> &lines) {
  std::string words;
  for (const std::string &line : lines) words += line.substr(0, line.find(' ')) + " ";
  return words;
}

// ------------------------------------------------------------ page numbers

TEST_F(LayoutDialogs, PageNumberTextsReadAgainstTheElementsFirstNumber) {
  // With a first number of 5, a plain typed number n means page n - 5 + 1: "7" gives 3 and "16"
  // gives 12. A result below 1 becomes 1, as for "3", and "70000" stops at 65535. A mark such as #
  // or @ before the number, or $ after it, makes it the page's own number, so "#7" stays 7. "2+5"
  // is worked out to 7 first and so gives 3.
  document->le.pagenumbering.start = 5;
  struct Case {
    const char *text;
    int32_t number;
  };
  const Case cases[] = {
      {"7", 3},         {"3", 1},  {"#7", 7},  {"@7", 7}, {"!7", 7},  {"7$", 7},  {"0", 1},
      {"70000", 65535}, {"-4", 1}, {"abc", 1}, {"", 1},   {"16", 12}, {"2+5", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VLM_AtoPGNUM(&document->le, c.text), c.number);
  }
  EXPECT_EQ(VLM_AtoPGNUM(nullptr, "7"), 7) << "without an element the number is the page's own";
  // The way back adds the first number again: page 1 with a start of 12 is written as 1 + 12 - 1 =
  // 12.
  document->le.pagenumbering.start = 12;
  char text[VLM_ITOA_SIZE] = {};
  EXPECT_STREQ(VLM_PGNUMtoA(&document->le, 1, text), "12");
}

// ------------------------------------------------------------ page dialog

TEST_F(LayoutDialogs, ThePageDialogNamesOnePageOrGivesARangeItsMasterPage) {
  // The path is built before a dialog opens, in the same form the recorded lines use, so the test
  // depends on the path builder agreeing with the dialog and not on a spelled-out path.
  const std::string path = pagePath(&document->le, 3);
  const std::string select = "SELECTMASTERPAGE NAME " + masterName() + " SHOW INBACK PAGE " + path;
  struct Case {
    const char *text;
    std::string lines;
  };
  // A single number names one page, which gets its name, description and master page. With a dash
  // or comma the text is a range: the two naming lines are left out, and the selection ends in TO
  // when a last page is given or in RIPPLE when it is open. A doubled dash reads as one.
  const Case cases[] = {
      {"3", "SETPAGENAME Cover PAGE " + path + "\nSETPAGEDESC \"The front\" PAGE " + path + "\n" + select + "\n"},
      {"3-6", select + " TO 6\n"},
      {"3-", select + " RIPPLE\n"},
      {"3,", select + " RIPPLE\n"},
      {"3--6", select + " TO 6\n"},
      // No first number reads as page 1; nothing after the dash, to the end.
      {"-", "SELECTMASTERPAGE NAME " + masterName() + " SHOW INBACK PAGE " + pagePath(&document->le, 1) + " RIPPLE\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Answers answers;
    // Name and description are typed in the range cases as well, so their absence from the
    // expected lines shows that the dialog drops them.
    answers.texts = {{11, c.text}, {20, "Cover"}, {21, "The front"}};
    std::string shown;
    answers.look = [&](WindowHandle *requester) { shown = shownText(requester, 11); };
    // The dialog is opened for page 2 while the text typed names another page. The lines must
    // follow the text, and the look must still have seen the 2 the dialog opened with.
    const auto lines = answer(answers, [&] { editpage(&document->le, 2); });
    EXPECT_EQ(shown, "2");
    EXPECT_EQ(joinedLines(lines), c.lines);
  }
  // Cancel has to leave the record empty, even of lines that would repeat the present settings.
  Answers cancelled;
  cancelled.press = 2;
  EXPECT_TRUE(answer(cancelled, [&] { editpage(&document->le, 2); }).empty());
}

// ------------------------------------------------------------ master page

TEST_F(LayoutDialogs, TheMasterPageDialogShowsTheNamedSizeAndTurnsItForLandscape) {
  // The requester is made but not run. set_editmp and the callback can then be called on it
  // repeatedly without a dialog waiting for an answer, and the test has to free it itself.
  WindowHandle *requester = TV_CreateRequester(vlmApp, 1142);
  ASSERT_NE(requester, nullptr);
  // The size of A4 in the program's units. An inch is 1828800 of them, which makes a millimetre
  // 72000: 210 mm is 15120000 and 297 mm is 21384000.
  constexpr COORD kA4Width = 15120000, kA4Height = 21384000;
  struct Case {
    const char *name;
    COORD width, height;
    intptr_t item;
  };
  // A size need not match exactly to be named. Being 40 units off on both sides still finds row
  // 14, while 64 units off on the width alone is too far and gives row 20, so the limit lies
  // between those two.
  const Case cases[] = {
      {"US Letter", 15544800, 20116800, 0},
      {"A4 and 40 more", kA4Width + 40, kA4Height + 40, 14},
      {"A4 and 64 more", kA4Width + 64, kA4Height, 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    masterpage->rect.right = c.width;
    masterpage->rect.bottom = c.height;
    set_editmp(requester, masterpage);
    EXPECT_EQ(shownItem(requester, 14), c.item);
  }
  // The turn below starts from the exact size again, because the loop left the rectangle 64 units
  // too wide.
  masterpage->rect.right = kA4Width;
  masterpage->rect.bottom = kA4Height;
  set_editmp(requester, masterpage);
  // Setting the switch changes its state; the fields are turned by the callback, which is why the
  // message for control 41 is built by hand and passed in after it.
  TV_SetReqObjAttr(requester, 41, CTRLATTR_State, 1, TAG_END);
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = 41;
  EXPECT_EQ(editmasterpage_callback(&message), 0);
  // Turned, the fields give back the stored size exactly, each in the
  // other's place.
  EXPECT_EQ(VLM_AtoHC(shownText(requester, 15).c_str(), nullptr, nullptr), kA4Height);
  // Field 16 now holds what was the width. Converting the text back must give the very same
  // number, so writing a size as text and reading it again may not lose a unit.
  EXPECT_EQ(VLM_AtoVC(shownText(requester, 16).c_str(), nullptr, nullptr), kA4Width);
  TV_FreeRequester(requester);
}

// The dialog shows a landscape page turned, 11 by 8.5 inches, but the command carries the upright
// pair, 8.5 by 11. The dialog has to swap the two fields back before it writes SETDIMENSIONS.
TEST_F(LayoutDialogs, AConfirmedMasterPageSendsItsPortraitSizeInOneRefresh) {
  Answers answers;
  answers.texts = {{12, "Body"}, {15, "11in"}, {16, "8.5in"}};
  // Control 41 is the landscape switch. Control 40 is turned off, and the line expected below
  // carries SINGLE.
  answers.states = {{41, 1}, {40, 0}};
  const auto lines = answer(answers, [&] { editmasterpage(masterpage); });
  EXPECT_EQ(firstWords(lines),
            "REFRESH SETMASTERPAGENAME SETMASTERPAGEDESC SETDIMENSIONS SETBLEED SETMARGINGUIDES SETCOLUMNGUIDES "
            "REFRESH ");
  // An ASSERT, since the next check indexes the fourth line and must not run on a shorter list.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[3],
            "SETDIMENSIONS " + coordText(15544800, false) + " " + coordText(20116800, true) + " SINGLE LANDSCAPE");
  // The stored rectangle keeps the upright width of 8.5 inches, 15544800, while the flag alone
  // records the turn. Code that reads the rectangle has to look at the flag as well.
  EXPECT_EQ(masterpage->rect.right, 15544800);
  EXPECT_TRUE(masterpage->flags & MPFLAG_LANDSCAPE);

  // A size that is not positive stops the whole dialog. Not even the name or the opening REFRESH
  // is sent, so a bad width cannot leave the master page half changed.
  Answers empty;
  empty.texts = {{15, "0"}};
  EXPECT_TRUE(answer(empty, [&] { editmasterpage(masterpage); }).empty()) << "a size of 0 issues nothing";
  Answers negative;
  negative.texts = {{16, "-2in"}};
  EXPECT_TRUE(answer(negative, [&] { editmasterpage(masterpage); }).empty());
}

// ------------------------------------------------------------ insert, delete, move

TEST_F(LayoutDialogs, InsertPagesGivesTheNewPagesTheChosenMasterPage) {
  struct Case {
    const char *name;
    std::string count;
    intptr_t where;
    std::string lines;
  };
  // Taken once before the loop; the cases insert pages and select this master page but do not
  // rename it.
  const std::string name = masterName();
  const Case cases[] = {
      {"three after page 5", "3", 1,
       "INSERTPAGE PAGE " + pagePath(&document->le, 5) + " AFTER COUNT 3\nSELECTMASTERPAGE NAME " + name + " PAGE " +
           pagePath(&document->le, 6) + " TO 8\n"},
      {"one before page 5", "1", 0,
       "INSERTPAGE PAGE " + pagePath(&document->le, 5) + " BEFORE\nSELECTMASTERPAGE NAME " + name + " PAGE " +
           pagePath(&document->le, 5) + "\n"},
  };
  // Both cases run on the same document, so the second starts with the three pages of the first
  // already in it. Inserting after page 5 makes pages 6 to 8, and inserting before it makes a new
  // page 5, which is why the second line names 6 TO 8 in one case and 5 in the other. A count of 1
  // is left out of the command.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Answers answers;
    answers.texts = {{11, c.count}, {13, "5"}};
    answers.items = {{12, c.where}};
    std::string count, page;
    answers.look = [&](WindowHandle *requester) {
      count = shownText(requester, 11);
      page = shownText(requester, 13);
    };
    const auto lines = answer(answers, Rinsert_page);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(page, "1") << "the window's page";
    EXPECT_EQ(joinedLines(lines), c.lines);
  }
  // Both counts go to the command as typed, and INSERTPAGE is what refuses them. The dialog must
  // look at that outcome before it selects a master page, or the selection would land on the pages
  // already at those numbers.
  for (const char *count : {"0", "1000000"}) {
    SCOPED_TRACE(count);
    Answers refused;
    refused.texts = {{11, count}, {13, "5"}};
    const auto lines = answer(refused, Rinsert_page);
    ASSERT_EQ(lines.size(), 1u) << "no master page is set on pages that were not made";
    // rfind with a start of 0 can match at the beginning of the line alone, so a result of 0 means
    // the line starts with these words. The other prefix checks here work the same way.
    EXPECT_EQ(lines[0].rfind("INSERTPAGE ", 0), 0u);
  }
}

// Stands in for the alert box. `data` is a pair of the times asked and the answer to give; the
// binding is by reference, so the count goes up in the test's own pair.
int32_t countAlert(int32_t, const char *, const char *, void *data) {
  auto &[times, answer] = *static_cast<std::pair<int32_t, int32_t> *>(data);
  ++times;
  return answer;
}

// The alert is raised when the range holds an object, and FORCE is added after it is accepted.
// Without objects the command goes out unasked and without FORCE. A backwards range such as 5 to 3
// is passed on as typed and does not count as holding objects.
TEST_F(LayoutDialogs, DeletePagesAsksFirstWhenTheRangeHoldsObjects) {
  ASSERT_EQ(run("DrawBox 1 1 2 2 PAGE 4"), 1) << errorText();
  struct Case {
    const char *name;
    std::string first, last;
    int32_t answer, asked;
    std::string lines;
  };
  const std::string from3 = "DELETEPAGE PAGE " + pagePath(&document->le, 3);
  // The order matters, because the cases share one document. The box on page 4 has to outlast the
  // first three, so the case that really deletes it comes last.
  const Case cases[] = {
      {"declined", "3", "5", 0, 1, ""},
      {"an empty range", "6", "7", 1, 0, "DELETEPAGE PAGE " + pagePath(&document->le, 6) + " TO 7\n"},
      {"typed backwards", "5", "3", 1, 0, "DELETEPAGE PAGE " + pagePath(&document->le, 5) + " TO 3\n"},
      {"accepted", "3", "5", 1, 1, from3 + " TO 5 FORCE\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::pair<int32_t, int32_t> alert{0, c.answer};
    TV_TestSetAlertAnswer(countAlert, &alert);
    Answers answers;
    answers.texts = {{11, c.first}, {12, c.last}};
    const auto lines = answer(answers, Rdelete_page);
    // The pair ends with this turn of the loop, so the alert must stop pointing at it.
    TV_TestSetAlertAnswer(nullptr, nullptr);
    EXPECT_EQ(alert.first, c.asked);
    EXPECT_EQ(joinedLines(lines), c.lines);
  }
}

TEST_F(LayoutDialogs, MovePagesNamesAPageOfAnotherElementByItsPath) {
  ASSERT_EQ(run("NewChapter Part 1"), 1) << errorText();
  // The chapter's node is used directly as a LayoutElement, which works because that part lies at
  // the start of a Chapter record.
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  // Pages put into the chapter, so that the move in the second case has somewhere to go.
  ASSERT_EQ(run("InsertPage PAGE " + pagePath(chapter, 1) + " COUNT 3"), 1) << errorText();
  // Rows of the element lists: 0 the document, 1 its chapter.
  struct Case {
    const char *name;
    intptr_t target;
    bool bare;
  };
  // A target in the element the pages come from is written as the bare number 6. In another
  // element it needs the whole path, or the 6 would be read against the wrong element.
  const Case cases[] = {{"within the document", 0, true}, {"into the chapter", 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Paths are written from the current element: built as the dialog
    // will build them, before the move.
    const std::string line = "MOVEPAGE PAGE " + pagePath(&document->le, 2) + " TO 3 AFTER " +
                             (c.bare ? std::string("6") : pagePath(chapter, 6)) + "\n";
    Answers answers;
    answers.texts = {{11, "2"}, {12, "3"}, {14, "6"}};
    // Row 0 of list 10 takes the pages from the document, row 1 of list 13 asks for AFTER, and
    // list 15 picks the element they go to.
    answers.items = {{10, 0}, {13, 1}, {15, c.target}};
    EXPECT_EQ(joinedLines(answer(answers, Rmove_page)), line);
  }
}

// ------------------------------------------------------------ document and chapters

TEST_F(LayoutDialogs, TheDocumentDialogNamesTheDocumentBeforeItsNumbering) {
  Answers answers;
  answers.texts = {{10, "Atlas"}, {11, "Maps"}, {23, "5"}, {32, "p."}};
  // Row 3 of list 22 is the custom start, which lets the 5 typed into field 23 count. Row 2 of
  // list 30 gives lower-case Roman numbers.
  answers.items = {{22, 3}, {30, 2}};
  const auto lines = answer(answers, [&] { editdocument(document); });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SETDOCUMENTNAME Atlas");
  EXPECT_EQ(lines[1], "SETDOCUMENTDESC Maps");
  // The chapter numbering was not touched in the dialog and is still sent, with its automatic and
  // Arabic settings, so four lines are issued whatever was changed.
  EXPECT_EQ(lines[2].rfind("SETCHAPTERNUMBERING START AUTOMATIC FORMAT ARABIC PREFIX", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("SETPAGENUMBERING START CUSTOM 5 LENGTH AUTOMATIC FORMAT ROMANLOWER PREFIX p.", 0), 0u)
      << lines[3];
  // The lines are carried out as well as recorded: the typed 5 has reached the document.
  EXPECT_EQ(document->le.pagenumbering.start, 5);
}

// Makes the requesters without running them, so a missing or broken dialog description shows up
// here under its own id and not as an odd failure in some other test.
TEST_F(LayoutDialogs, EveryLayoutDialogsRequesterCanBeMade) {
  for (uint16_t id : {1103, 1105, 1142, 1019, 1108, 1016, 1017, 1018, 1028, 1029}) {
    SCOPED_TRACE(id);
    WindowHandle *requester = TV_CreateRequester(vlmApp, id);
    EXPECT_NE(requester, nullptr);
    TV_FreeRequester(requester);
  }
}

TEST_F(LayoutDialogs, TheRulersDialogConfirmedUnchangedRewritesTheSameSettings) {
  // A zero point other than 0, so that a dialog which lost it or sent a default would be caught.
  // The inch passes through the text of a field and has to come back unchanged at the end.
  window->rulerzerox = kInch;
  Answers answers;
  const auto lines = answer(answers, Rset_rulers);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("DISPLAYRULER ", 0), 0u);
  for (const char *word : {" OFFSET ", " ZERO ", " DIRECTION RIGHT DOWN", " MSYS "}) {
    EXPECT_NE(lines[0].find(word), std::string::npos) << word;
  }
  EXPECT_EQ(window->rulerzerox, kInch);
  EXPECT_EQ(window->rulerdirectionx, 1);
}

// A control event sent to the running dialog's callback, as the toolkit
// sends one when the user changes the control; the callback's answer.
int32_t changed(WindowHandle *requester, uint16_t id, uintptr_t data = 0) {
  // Control events are built from a zeroed message, so what is not set here, such as the pointer
  // position, is 0.
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = data;
  // The callback finds the running dialog's own data through this field. A message built by hand
  // has to carry it over from the requester.
  message.userdata = requester->userdata;
  return requester->callback(&message);
}

bool ghosted(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

// The page text decides whether name and description can be used: a range has no single page to
// name. The callback has to work this out again at each change of the text.
TEST_F(LayoutDialogs, ThePageDialogGhostsNameAndDescriptionForARange) {
  // The hook captures nothing and gets at the test's variables through its data pointer, so what
  // it sees is gathered in a struct of this kind.
  struct Seen {
    std::vector<std::pair<std::string, bool>> states;
  } seen;
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *data) {
        auto &states = static_cast<Seen *>(data)->states;
        // Ranges and single pages alternate, so the ghosting has to be taken back as well as set.
        // "3," counts as a range although no last page follows.
        for (const char *text : {"3-6", "4", "3,", "5"}) {
          TV_SetReqObjAttr(requester, 11, CTRLATTR_String, text, TAG_END);
          // Writing the text alone does not stand for typing; the event is sent after it so that
          // the callback looks at the new text.
          EXPECT_EQ(changed(requester, 11), 0);
          EXPECT_EQ(ghosted(requester, 20), ghosted(requester, 21));
          states.emplace_back(text, ghosted(requester, 20));
        }
        // The hook has to press something, since editpage waits for the dialog to end. Cancel does
        // it without issuing lines.
        clickRequesterControl(requester, 2);
      },
      &seen);
  editpage(&document->le, 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  const std::vector<std::pair<std::string, bool>> expected = {{"3-6", true}, {"4", false}, {"3,", true}, {"5", false}};
  EXPECT_EQ(seen.states, expected);
}

TEST_F(LayoutDialogs, ANumberingChoiceOtherThanCustomPutsTheStoredNumberBack) {
  document->le.pagenumbering.start = 7;
  // The low four bits hold how the first page number is chosen. The mask clears those and leaves
  // the other modes in the same word alone.
  document->le.pagenumbering.modes &= ~0xFu;  // pages from: automatic
  struct Seen {
    std::vector<std::string> steps;
  } seen;
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *data) {
        auto &steps = static_cast<Seen *>(data)->steps;
        // Writes the choice, the number and the ghosting as one string, for example "0 7 ghosted"
        // for an automatic start whose stored number is 7.
        const auto note = [&] {
          steps.push_back(std::to_string(TV_GetReqObjAttr(requester, 22, CTRLATTR_Current)) + " " +
                          shownText(requester, 23) + (ghosted(requester, 23) ? " ghosted" : ""));
        };
        note();
        TV_SetReqObjAttr(requester, 23, CTRLATTR_String, "12", TAG_END);
        changed(requester, 23);  // typing a number chooses Custom
        note();
        // Row 1 is neither the first choice nor Custom. The field has to drop the typed 12 and go
        // back to the stored 7, because the number counts for Custom alone.
        TV_SetReqObjAttr(requester, 22, CTRLATTR_Current, 1, TAG_END);
        changed(requester, 22);
        note();
        clickRequesterControl(requester, 2);
      },
      &seen);
  editdocument(document);
  TV_TestSetRequesterHook(nullptr, nullptr);
  const std::vector<std::string> expected = {"0 7 ghosted", "3 12", "1 7 ghosted"};
  EXPECT_EQ(seen.steps, expected);
}

TEST_F(LayoutDialogs, ChapterDialogsNameTheChapterFirst) {
  ASSERT_EQ(run("NewChapter Part 1"), 1) << errorText();
  auto *chapter = static_cast<Chapter *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  char *made = VLM_BuildLayoutElementPath(&chapter->le);
  ASSERT_NE(made, nullptr);
  // Taken before the dialog renames the chapter. The naming line is the first one sent and still
  // has to find the chapter under its old name.
  const std::string path = asRecorded(made);
  TV_FreeString(made);
  Answers edit;
  edit.texts = {{10, "Maps"}};
  const auto lines = answer(edit, [&] { editchapter(chapter); });
  EXPECT_EQ(firstWords(lines), "SETCHAPTERNAME SETCHAPTERDESC SETCHAPTERNUMBERING SETPAGENUMBERING ");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "SETCHAPTERNAME Maps CHAPTER " + path);

  // A new chapter with shift held as OK is hit takes the document's pages.
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *) {
        TV_SetReqObjAttr(requester, 10, CTRLATTR_String, "Index", TAG_END);
        // clickRequesterControl takes no modifier key, so the shift-click is made one level lower:
        // find the button's view, take its frame in the window and click the middle of it with
        // QUAL_SHIFT.
        CtrlHandle *ok = requesterControl(requester, 1);
        ASSERT_NE(ok, nullptr);
        auto *view = static_cast<talvenor::host::View *>(ok->view);
        const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
        talvenor::host::test::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2,
                                    frame.y + frame.height / 2, talvenor::host::kButtonPrimary, 1, QUAL_SHIFT);
      },
      nullptr);
  ASSERT_EQ(run("StartRecording"), 1);
  // The 2 handed over here comes back in the recorded line after the name. PAGESFROMDOCUMENT is
  // there because shift was held during the click.
  newchapter(&document->le, 2);
  TV_TestSetRequesterHook(nullptr, nullptr);
  const auto added = recordedCommands();
  ASSERT_FALSE(added.empty());
  EXPECT_EQ(added[0].rfind("NEWCHAPTER Index 2 CHAPTER ", 0), 0u) << added[0];
  EXPECT_NE(added[0].find(" PAGESFROMDOCUMENT"), std::string::npos) << added[0];
  EXPECT_EQ(TV_CountNodes(document->le.chapters), 2);
}

// The size travels in NEWMASTERPAGE itself, so no SETDIMENSIONS follows as it does when an
// existing master page is edited. Nothing switches landscape on here, and 11 by 8.5 inches is sent
// in the order it was typed.
TEST_F(LayoutDialogs, ANewMasterPageIsMadeInTheElementWithoutARefreshBracket) {
  Answers answers;
  answers.texts = {{12, "Wide"}, {15, "11in"}, {16, "8.5in"}};
  const auto lines = answer(answers, [&] { newmasterpage(&document->le); });
  EXPECT_EQ(firstWords(lines), "NEWMASTERPAGE SETMASTERPAGEDESC SETBLEED SETMARGINGUIDES SETCOLUMNGUIDES ");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("NEWMASTERPAGE Wide " + coordText(11 * kInch, false) + " " +
                               coordText(kInch * 17 / 2, true) + " CHAPTER ",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(TV_CountNodes(document->le.masterpages), 2);
}

TEST_F(LayoutDialogs, DeletingAnElementNamesItByItsPathUnasked) {
  ASSERT_EQ(run("NewChapter Part 1"), 1) << errorText();
  void *chapter = TV_FirstNode(document->le.chapters);
  ASSERT_NE(chapter, nullptr);
  ASSERT_EQ(run("StartRecording"), 1);
  // No hook is set, so a dialog asking for confirmation would find no answer. Of the three calls
  // the first one issues a line: null and a page are passed over without one.
  delete_element(chapter);
  delete_element(nullptr);
  delete_element(VLM_FindPage(&document->le, 1));
  const auto lines = recordedCommands();
  ASSERT_EQ(lines.size(), 1u) << "a page is neither a chapter nor a master page";
  EXPECT_EQ(lines[0].rfind("DELETECHAPTER CHAPTER ", 0), 0u) << lines[0];
  EXPECT_TRUE(TV_IsListEmpty(document->le.chapters));
}

// ------------------------------------------------------------ grid and guides

// A press on a requester's drawing at a point of the window's content, as
// the toolkit hands it to the running dialog's callback.
void pressDrawing(WindowHandle *requester, uint16_t id, int32_t x, int32_t y) {
  // The callback is called through the requester, so the press reaches whatever dialog is running.
  // The point is in window coordinates, and callers add the drawing's own corner to it.
  ASSERT_NE(requester->callback, nullptr);
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = 2;
  message.x = static_cast<int16_t>(x);
  message.y = static_cast<int16_t>(y);
  message.userdata = requester->userdata;
  EXPECT_EQ(requester->callback(&message), 0);
}

std::string masterPagePath(MasterPage *masterpage) {
  // Copies the path and frees the original, then quotes it if it holds a blank, since the recorded
  // lines write it that way.
  char *path = VLM_BuildMasterPagePath(masterpage, 0);
  std::string text = path ? path : "<none>";
  TV_FreeString(path);
  return asRecorded(text);
}

// A preset is recognised from the spacing when the dialog opens. It must fit across and down
// alike: 0.25 by 0.5 inch fits none and shows row 14. The 360000 of the 5 mm case is 5 times the
// 72000 units of a millimetre.
TEST_F(LayoutDialogs, TheGridDialogNamesThePresetOfItsSpacing) {
  struct Case {
    const char *name;
    COORD across, down;
    intptr_t preset;
  };
  const Case cases[] = {
      {"0.25 in", kInch / 4, kInch / 4, 2},
      {"1 in", kInch, kInch, 0},
      {"5 mm", 360000, 360000, 13},
      {"0.25 in by 0.5 in", kInch / 4, kInch / 2, 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    masterpage->gridx = c.across;
    masterpage->gridy = c.down;
    Answers answers;
    answers.press = 2;
    // Starts at a row no list has, so a dialog that failed to open cannot look like row 0.
    intptr_t preset = -1;
    answers.look = [&](WindowHandle *requester) { preset = shownItem(requester, 11); };
    EXPECT_TRUE(answer(answers, Rset_grid).empty()) << "cancelled, nothing is issued";
    EXPECT_EQ(preset, c.preset);
  }
}

// Button 5 issues the SETGRID line and leaves the dialog open, which the press on Cancel after it
// relies on. Cancel does not take the applied change back: the interval of 3 is still on the
// master page afterwards.
TEST_F(LayoutDialogs, TheGridDialogAppliesWithoutClosing) {
  masterpage->gridx = masterpage->gridy = kInch / 4;
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *) {
        TV_SetReqObjAttr(requester, 19, CTRLATTR_String, "3", TAG_END);
        clickRequesterControl(requester, 5);
        clickRequesterControl(requester, 2);
      },
      nullptr);
  ASSERT_EQ(run("StartRecording"), 1);
  Rset_grid();
  TV_TestSetRequesterHook(nullptr, nullptr);
  const auto lines = recordedCommands();
  ASSERT_EQ(lines.size(), 1u) << "Apply issues the line, Cancel nothing more";
  EXPECT_EQ(lines[0], "SETGRID MASTERPAGE " + masterPagePath(masterpage) + " SNAP " + coordText(kInch / 4, false) +
                          " " + coordText(kInch / 4, true) + " SNAPOFFSET " + coordText(0, false) + " " +
                          coordText(0, true) + " SNAPALL DISPLAYINTERVAL 3 1");
  EXPECT_EQ(masterpage->gridintervalx, 3);
}

// Interval times spacing is what counts. Four half inches make 2 inches, over the limit, and are
// shown as 1; three make exactly 1.5 and are kept. The two directions are judged apart from each
// other.
TEST_F(LayoutDialogs, AGridIntervalReachingPastAnInchAndAHalfIsShownAsOne) {
  masterpage->gridx = masterpage->gridy = kInch / 2;
  masterpage->gridintervalx = 4;  // 2 in
  masterpage->gridintervaly = 3;  // 1.5 in: still within
  Answers answers;
  answers.press = 2;
  std::string across, down;
  answers.look = [&](WindowHandle *requester) {
    across = shownText(requester, 19);
    down = shownText(requester, 20);
  };
  EXPECT_TRUE(answer(answers, Rset_grid).empty());
  EXPECT_EQ(across, "1");
  EXPECT_EQ(down, "3");
}

TEST_F(LayoutDialogs, AClickInTheGridPreviewSetsTheSpacingInTwentiethsOfAnInch) {
  masterpage->gridx = masterpage->gridy = kInch / 4;
  struct Seen {
    uint16_t dpi = 0;
  } seen;
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *data) {
        uint16_t dpiX = 0, dpiY = 0;
        VLM_GetRDPI(requester, &dpiX, &dpiY);
        static_cast<Seen *>(data)->dpi = dpiX;
        WinRect box{};
        ASSERT_TRUE(VLM_GetDimensions(requester, 25, &box));
        // The preview has rulers along its top and left, so the point is their width and height
        // plus 100 pixels into the grid itself.
        pressDrawing(requester, 25, box.left + gd->rulerwidth + 100, box.top + gd->rulerheight + 100);
        clickRequesterControl(requester, 1);
      },
      &seen);
  ASSERT_EQ(run("StartRecording"), 1);
  Rset_grid();
  TV_TestSetRequesterHook(nullptr, nullptr);
  recordedCommands();
  ASSERT_GT(seen.dpi, 0);
  // 1219200 units are two thirds of an inch, the grid distance an inch of screen stands for. At
  // 100 dots per inch, 100 pixels give 1219200.
  const COORD exact = 100 * 1219200 / seen.dpi;
  // Rounds to the nearest 91440, a twentieth of an inch, by adding half of it first: (1219200 +
  // 45720) / 91440 is 13 in whole numbers, and 13 * 91440 = 1188720, or 0.65 inch.
  const COORD expected = (exact + 45720) / 91440 * 91440;
  if (seen.dpi == 100) {
    EXPECT_EQ(expected, 1188720);
  }
  EXPECT_EQ(masterpage->gridx, expected);
  EXPECT_EQ(masterpage->gridx % 91440, 0);
}

TEST_F(LayoutDialogs, GuidesOkSendsSixSortedGuideLists) {
  MPG *right = VLM_SearchMPG(masterpage, 3);
  ASSERT_NE(right, nullptr);
  char *rightPath = VLM_BuildMPGPath(right, 0);
  ASSERT_NE(rightPath, nullptr);
  const std::string path = rightPath;
  TV_FreeString(rightPath);
  // Set in falling order on purpose. The lists come back rising at the end of the test, which this
  // input would not show had it been sorted already.
  ASSERT_EQ(run("SetGuides MPG " + path + " VERTICAL AT 3in 1in"), 1) << errorText();
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *) {
        // A press on the scale of the guide ruler across, near its start,
        // away from both guides: a new guide there, last in the copy.
        WinRect box{};
        ASSERT_TRUE(VLM_GetDimensions(requester, 12, &box));
        // Eight pixels in from the left lies well before the guide at 1 inch, and two pixels down
        // is on the scale, where a press makes a guide.
        pressDrawing(requester, 12, box.left + 8, box.top + 2);
        clickRequesterControl(requester, 1);
      },
      nullptr);
  ASSERT_EQ(run("StartRecording"), 1);
  Rset_guides();
  TV_TestSetRequesterHook(nullptr, nullptr);
  const auto lines = recordedCommands();
  // One line to hold the refresh, one for snapping, six guide lists and one to continue. The six
  // are the vertical and the horizontal list of three master-page pages, sent whether or not they
  // hold guides.
  ASSERT_EQ(lines.size(), 9u) << joinedLines(lines);
  EXPECT_EQ(lines[0], "REFRESH WAIT");
  // The snapping words follow the flag the page had, so the test holds for either default.
  const std::string snap = (right->flags & MPGFLAG_GUIDERANGE) ? "SNAPRANGE " : "SNAPALL MASTERPAGE";
  EXPECT_EQ(lines[1].rfind("SETGUIDE " + snap, 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" MASTERPAGE " + masterPagePath(masterpage)), std::string::npos) << lines[1];
  EXPECT_EQ(lines[8], "REFRESH CONTINUE");
  int32_t vertical = 0, horizontal = 0;
  for (size_t i = 2; i < 8; ++i) {
    EXPECT_EQ(lines[i].rfind("SETGUIDES MPG ", 0), 0u) << lines[i];
    vertical += lines[i].find(" VERTICAL AT") != std::string::npos;
    horizontal += lines[i].find(" HORIZONTAL AT") != std::string::npos;
  }
  EXPECT_EQ(vertical, 3);
  EXPECT_EQ(horizontal, 3);
  MHandle guides = right->vguides;
  ASSERT_NE(guides, nullptr);
  const auto *entries = static_cast<const GuideEntry *>(guides->data);
  ASSERT_TRUE(entries[0].inuse && entries[1].inuse && entries[2].inuse) << "the pressed guide is added";
  // The pressed guide was added last and must now be first. Its exact place depends on the screen
  // resolution, so the check asks for less than an inch; the two set by script have to be exact.
  EXPECT_LT(entries[0].position, kInch);
  EXPECT_EQ(entries[1].position, kInch);
  EXPECT_EQ(entries[2].position, 3 * kInch);
}

// A message of a guide ruler, as the toolkit sends a press (2), a move
// with the button held (4) or a release (3) there.
void rulerMessage(WindowHandle *requester, uint16_t id, uintptr_t event, int32_t x, int32_t y) {
  // Like pressDrawing, but with the event passed in, so that one gesture can be put together from
  // a press, several moves and a release.
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = event;
  message.x = static_cast<int16_t>(x);
  message.y = static_cast<int16_t>(y);
  message.userdata = requester->userdata;
  EXPECT_EQ(requester->callback(&message), 0);
}

TEST_F(LayoutDialogs, GuidesArePressedOntoTheRulerDraggedAndDeleted) {
  // With the zero point an inch in, the number in the position field and the place on the page
  // differ, and a mix-up of the two becomes visible.
  window->rulerzerox = kInch;
  struct Seen {
    std::vector<std::string> steps;
  } seen;
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *data) {
        auto &steps = static_cast<Seen *>(data)->steps;
        WinRect box{};
        ASSERT_TRUE(VLM_GetDimensions(requester, 12, &box));
        // The ruler has two parts that act differently. The scale at its top makes a guide where
        // it is pressed; the band below the ruler height reacts to guides already there and makes
        // none.
        const int32_t band = box.top + gd->rulerheight + 4, scale = box.top + 2;
        // Control 6 being ghosted is taken as the sign that no guide is selected. Otherwise the
        // position field is noted.
        const auto note = [&](const char *what) {
          steps.push_back(std::string(what) + ": " + (ghosted(requester, 6) ? "none" : shownText(requester, 14)));
        };
        rulerMessage(requester, 12, 2, box.left + 40, band);
        note("band");
        rulerMessage(requester, 12, 2, box.left + 40, scale);
        note("scale");
        const std::string placed = shownText(requester, 14);
        // A small slip of the pointer must not shift a guide: 3 pixels from the press leave it
        // where it was, 20 pixels move it.
        rulerMessage(requester, 12, 4, box.left + 43, scale);
        steps.push_back(shownText(requester, 14) == placed ? "3 px: stays" : "3 px: moved");
        rulerMessage(requester, 12, 4, box.left + 60, scale);
        steps.push_back(shownText(requester, 14) == placed ? "20 px: stays" : "20 px: moved");
        // The release ends the drag before the key is sent, so the deletion meets a guide that is
        // selected and not one still being dragged.
        rulerMessage(requester, 12, 3, box.left + 60, scale);
        WinMsg key{};
        key.window = requester;
        key.type = WINMSG_SYSKEY;
        key.data = 0x8000007F;
        key.userdata = requester->userdata;
        requester->callback(&key);
        note("deleted");
        // A second guide at the spot of the first, left in place this time, so that OK has exactly
        // one to send.
        rulerMessage(requester, 12, 2, box.left + 40, scale);
        clickRequesterControl(requester, 1);
      },
      &seen);
  ASSERT_EQ(run("StartRecording"), 1);
  Rset_guides();
  TV_TestSetRequesterHook(nullptr, nullptr);
  const auto lines = recordedCommands();
  // Also catches a hook that left early: a failed ASSERT in the lambda returns from the lambda
  // alone, and the checks below would read past the steps.
  ASSERT_EQ(seen.steps.size(), 5u);
  EXPECT_EQ(seen.steps[0], "band: none") << "a press in the band away from guides adds none";
  EXPECT_NE(seen.steps[1], "scale: none");
  EXPECT_EQ(seen.steps[2], "3 px: stays");
  EXPECT_EQ(seen.steps[3], "20 px: moved");
  EXPECT_EQ(seen.steps[4], "deleted: none");
  // The guide pressed last is sent at its place on the page, whatever the
  // zero point the field counts from.
  MPG *right = VLM_SearchMPG(masterpage, 3);
  ASSERT_NE(right, nullptr);
  ASSERT_NE(right->vguides, nullptr);
  const auto *entries = static_cast<const GuideEntry *>(right->vguides->data);
  ASSERT_TRUE(entries[0].inuse);
  EXPECT_FALSE(entries[1].inuse) << "one guide: the dragged one was deleted";
  // Counted from the zero point at 1 inch this guide would lie below 0. A positive place under an
  // inch shows that it was converted to the page before it was sent.
  EXPECT_GT(entries[0].position, 0);
  EXPECT_LT(entries[0].position, kInch);
}

}  // namespace
