// The figure, index and generate dialogs on the no-display backend,
// answered as a person answers them: rows chosen, buttons clicked, text
// typed; what each records is read from the macro recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/command_tools.h"
#include "tests/compose_fixture.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

using namespace texttool;
using Lines = std::vector<std::string>;
using talvenor::vlm::fieldText;
using talvenor::vlm::nameText;

// ------------------------------------------------------------ the user

// A click that does not end the dialog, served at once.
void clickOn(WindowHandle *requester, uint16_t id) {
  // A missing control ends this helper alone: the fatal assertion returns from clickOn, and the
  // lambda or test that called it runs on.
  ASSERT_NE(requesterControl(requester, id), nullptr) << "control " << id;
  clickRequesterControl(requester, id);
  // The message loop must run here, since the callers read disabled states and texts right after
  // the click and would otherwise see them as they stood before it.
  driver::RunUntilIdle();
}

// A click that ends the dialog: its own loop serves it.
void finish(WindowHandle *requester, uint16_t id) { clickRequesterControl(requester, id); }

// Replaces a field's text through the keyboard path, unlike the tests that set the string
// attribute and never type. The field is emptied first, so the text does not join a name the
// dialog proposed.
void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
  clickOn(requester, id);
  // The keys go to the host window and name no control, which is why the field has to be clicked
  // before the typing.
  driver::TypeText(static_cast<host::Window *>(requester->hostwindow), text, 0);
  driver::RunUntilIdle();
}

std::string textIn(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

// The attribute comes back as an integer and is cast to the list it points to. The tests use the
// list inside the function answering the dialog and keep copies of its texts, not the pointer.
List *listIn(WindowHandle *requester, uint16_t id) {
  return reinterpret_cast<List *>(TV_GetReqObjAttr(requester, id, CTRLATTR_List));
}

// A row of a list chosen as the list reports it to the dialog.
void chooseRow(WindowHandle *requester, uint16_t id, int32_t row, TV_WinFunc callback, uint16_t qualifiers = 0) {
  // The row is set on the control and also sent as the message's data, so the callback meets the
  // same row whichever of the two it reads.
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, row, TAG_END);
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = static_cast<uintptr_t>(row);
  message.qualifiers = qualifiers;
  // The message carries the user data the window itself holds, so a callback that finds its state
  // through the message gets that of this very dialog.
  message.userdata = TV_GetWindowAttr(requester, WINATTR_UserData);
  callback(&message);
  driver::RunUntilIdle();
}

// A define dialog answered by choosing a row of its list, opening a dialog
// with a button, then Done.
std::function<void(WindowHandle *)> chooseThenOpen(int32_t row, uint16_t button, TV_WinFunc callback) {
  // Captures by value, because the returned function runs when the dialog opens, long after the
  // parameters of chooseThenOpen are gone.
  return [=](WindowHandle *r) {
    chooseRow(r, 10, row, callback);
    clickOn(r, button);
    finish(r, 1);
  };
}

// The texts of a list's rows: a record row's texts joined by '|'.
std::vector<std::string> rowsOf(List *list) {
  std::vector<std::string> rows;
  // Every node adds one string, an empty one when it has no record, so an index into the result is
  // also the row number that the list's current-row attribute takes.
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    std::string text;
    const auto *items = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
    // NRTYPE_END closes the record's array, which carries no count; items of other types are
    // passed over and leave no trace in the text.
    for (int i = 0; items && items[i].type != NRTYPE_END; ++i)
      if (items[i].type == NRTYPE_TEXT) {
        // The bar goes in once some text stands before it. The texts "see also " and "B" give "see
        // also |B", while an empty first text leaves no leading bar.
        if (!text.empty()) text += '|';
        text += reinterpret_cast<const char *>(items[i].value);
      }
    rows.push_back(text);
  }
  return rows;
}

// Compares the whole joined text and gives the first match, or -1 for none. "B" therefore finds
// the topic row B and not the cross-reference row "see also |B".
int32_t rowOf(List *list, const std::string &text) {
  const std::vector<std::string> rows = rowsOf(list);
  const auto found = std::find(rows.begin(), rows.end(), text);
  return found == rows.end() ? -1 : static_cast<int32_t>(found - rows.begin());
}

// The first row whose texts begin with the text; -1 for none. (The list
// controls show copies of the rows, without their user values.)
int32_t rowStarting(List *list, const std::string &text) {
  const std::vector<std::string> rows = rowsOf(list);
  // rfind with position 0 tests the start of the row and nowhere else; an empty text would match
  // the first row.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind(text, 0) == 0) return static_cast<int32_t>(i);
  return -1;
}

// Shared ground of the dialog tests. A test prepares the document with commands, gives a
// RequesterUser one function for each dialog it expects, and lets pick run the item; it then
// compares the recorded lines and the dialogs opened.
class IndexDialogs : public TextToolTest {
 protected:
  void TearDown() override {
    // The hook was given the address of a RequesterUser on a test's stack, which no longer exists
    // here, so it must be gone before the base class tears the rest down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  // The lines the item records with the user answering its dialogs.
  Lines pick(void (*item)(void), RequesterUser &user) {
    TV_TestSetRequesterHook(answerRequester, &user);
    // Recording starts after the test's own preparing commands, so the lines returned come from
    // the item and its dialogs alone.
    startRecording();
    item();
    // Unhooked before returning, since the user belongs to the caller and may end its life right
    // after this call.
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recorded();
  }

  // Makes a topic by command and takes the document's current topic as the new one; null when the
  // command fails. The name is put between double quotes as it is, so it may hold spaces but no
  // double quote.
  IndexTopic *topic(const std::string &name) {
    if (run("NewIndexTopic \"" + name + "\"") != 1) return nullptr;
    return static_cast<IndexTopic *>(document->currentindextopic);
  }
  // Works as topic() does, through the current figure type. A type made this way stands below the
  // built-in one, so the first one made is row 1 of the types list.
  FigureType *figureType(const std::string &name) {
    if (run("NewFigureType NAME \"" + name + "\"") != 1) return nullptr;
    return static_cast<FigureType *>(document->currentfiguretype);
  }
  // Relies on the built-in type being the first node of the list, the same order that makes it row
  // 0 in the types dialog.
  FigureType *builtInType() const { return static_cast<FigureType *>(TV_FirstNode(document->figuretypes)); }

  // Builds the mark's bytes by hand: its number, then the topic's id. Both are single bytes, so a
  // topic id has to stay below 256.
  static Bytes indexMark(uint8_t number, uint8_t topic) {
    return command(TEXT_INDEXMARK, TEXTFLAG_MARKER, {number, topic});
  }
  // The payload is number, type id, name length and then the name without a terminator: mark 2
  // named "Kitten" gives 2, the type, 6 and six letters. The length byte limits a name to 255
  // bytes.
  static Bytes figureMark(uint8_t number, uint8_t type, const std::string &name) {
    return command(TEXT_FIGUREMARK, TEXTFLAG_MARKER,
                   join({Bytes{number, type, static_cast<uint8_t>(name.size())}, chars(name)}));
  }
  static std::string id(uint32_t value) { return std::to_string(value); }
};

// ================================================================ index

// The insert dialog proposes the selection's first word, a topic row
// replaces it, an emptied name inserts nothing, and two selections or
// Cancel open nothing or record nothing.
TEST_F(IndexDialogs, InsertIndexMarkProposesTheWordAndTakesAChosenTopic) {
  ASSERT_NE(topic("Zebra"), nullptr);
  Article *made = article(chars("  Apple pie"));
  ASSERT_NE(made, nullptr);
  // The 11 characters are two blanks, "Apple", a blank and "pie", so the selection covers
  // everything and the proposal has to skip the leading blanks.
  ASSERT_NE(select(made, 0, 11), nullptr);
  struct Case {
    const char *name;
    std::function<void(WindowHandle *)> act;
    Lines lines;
  };
  // Filled by the first case and checked after the loop; the lambda holds references to them, so
  // they are declared ahead of the table.
  std::string proposed, page;
  const Case cases[] = {
      {"proposed word",
       [&](WindowHandle *r) {
         proposed = textIn(r, 10);
         page = textIn(r, 20);
         finish(r, 1);
       },
       {"INSERTINDEXMARK TOPIC Apple"}},
      {"topic row",
       [](WindowHandle *r) {
         // The name field still holds the proposed word at this point. The callback has to put the
         // row's text in its place, or the line would name Apple.
         chooseRow(r, 11, rowOf(listIn(r, 11), "Zebra"), insertindexmark_callback);
         finish(r, 1);
       },
       {"INSERTINDEXMARK TOPIC Zebra"}},
      {"emptied name",
       [](WindowHandle *r) {
         TV_SetReqObjAttr(r, 10, CTRLATTR_String, "", TAG_END);
         finish(r, 1);
       },
       {}},
      {"typed name",
       [](WindowHandle *r) {
         typeInto(r, 10, "Pear");
         finish(r, 1);
       },
       {"INSERTINDEXMARK TOPIC Pear"}},
      {"cancelled", [](WindowHandle *r) { finish(r, 2); }, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new user for each case, so that neither the answers nor the list of opened dialogs carries
    // over.
    RequesterUser user;
    user.parts[REQ_INDEXTOPIC] = c.act;
    EXPECT_EQ(pick(Rinsert_indexmark, user), c.lines);
    // Checked for the emptied and cancelled cases too: the dialog did open, and once, so the
    // missing line comes from the answer given.
    EXPECT_EQ(user.opened, std::vector<uint16_t>{REQ_INDEXTOPIC});
  }
  EXPECT_EQ(proposed, "Apple");
  EXPECT_FALSE(page.empty());

  // The selection is not cleared before this call, so the range is added to the one made earlier
  // and the document has two.
  ASSERT_NE(select(made, 8, 11), nullptr);
  RequesterUser two;
  EXPECT_EQ(pick(Rinsert_indexmark, two), Lines{}) << "two selections";
  EXPECT_TRUE(two.opened.empty());
}

// A topic referring to B and C, its reference to B edited: the candidates
// hold B (chosen) and D, never C nor the topic itself; choosing D records
// the delete by id, then the new reference.
TEST_F(IndexDialogs, ChangingACrossReferenceDeletesItThenMakesTheNewOne) {
  // The topics are made in the order A, B, D, C while the rows are expected as A, B, C, D, so the
  // test also shows that the lists are sorted by name.
  IndexTopic *a = topic("A");
  IndexTopic *b = topic("B");
  IndexTopic *d = topic("D");
  ASSERT_NE(topic("C"), nullptr);
  ASSERT_TRUE(a && b && d);
  ASSERT_EQ(run("NewIndexXRef TOPIC A TOPICXREF B"), 1) << errorText();
  ASSERT_EQ(run("NewIndexXRef TOPIC A TOPICXREF C"), 1) << errorText();
  auto *toB = static_cast<IndexXRef *>(TV_FirstNode(a->xrefs));
  ASSERT_NE(toB, nullptr);
  // The first reference must be the one to B, because its id is what the expected delete line
  // names.
  ASSERT_EQ(toB->target, b->id);
  // Copied now, because the edit deletes this reference and toB may not be read after the dialog
  // has run.
  const uint32_t oldId = toB->xrefid;

  std::vector<std::string> candidates, topics;
  std::string source, chosen;
  bool marksOff = false, newXrefOff = false;
  RequesterUser user;
  user.parts[REQ_DEFINEINDEXTOPICS] = [&](WindowHandle *r) {
    topics = rowsOf(listIn(r, 10));
    // The words before the bar tell the reference under A from the topic B, which has a row of its
    // own further down.
    const int32_t row = rowOf(listIn(r, 10), "see also |B");
    ASSERT_GE(row, 0);
    chooseRow(r, 10, row, defineindex_callback);
    marksOff = disabled(r, 4);
    newXrefOff = disabled(r, 9);
    // The same button 6 renames when a topic row is chosen; on a cross-reference row it opens the
    // cross-reference dialog.
    clickOn(r, 6);
    finish(r, 1);
  };
  user.parts[REQ_INDEXXREF] = [&](WindowHandle *r) {
    source = textIn(r, 10);
    candidates = rowsOf(listIn(r, 20));
    const auto position = static_cast<int32_t>(TV_GetReqObjAttr(r, 20, CTRLATTR_Current));
    // The position is tested before it is used as an index. With no current row `chosen` stays
    // empty and the comparison with "B" fails instead of reading outside the rows.
    if (position >= 0 && position < static_cast<int32_t>(candidates.size())) chosen = candidates[position];
    TV_SetReqObjAttr(r, 20, CTRLATTR_Current, rowOf(listIn(r, 20), "D"), TAG_END);
    finish(r, 1);
  };
  const Lines lines = pick(Rdefine_indextopics, user);
  // A's two references stand directly below A, ahead of the next topic, which gives six rows for
  // four topics.
  EXPECT_EQ(topics, (std::vector<std::string>{"A", "see also |B", "see also |C", "B", "C", "D"}));
  EXPECT_TRUE(marksOff && newXrefOff) << "a cross-reference row has no marks and no references";
  EXPECT_EQ(source, "A");
  EXPECT_EQ(candidates, (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(chosen, "B");
  EXPECT_EQ(lines, (Lines{"DELETEINDEXXREF XREFID " + id(oldId),
                          "NEWINDEXXREF TOPICID " + id(a->id) + " TOPICXREFID " + id(d->id)}));
  // The document is checked as well as the recording: one reference to D, none to B and two in
  // all, so the reference to C was left alone.
  std::vector<uint32_t> targets;
  for (void *node = TV_FirstNode(a->xrefs); node; node = TV_NextNode(node))
    targets.push_back(static_cast<IndexXRef *>(node)->target);
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(std::count(targets.begin(), targets.end(), d->id), 1);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), b->id), 0);
  EXPECT_EQ(targets.size(), 2u);
}

// Every button of Define Index Topics, with what it records; blank names
// and a confirm without a candidate record nothing.
TEST_F(IndexDialogs, TheDefineButtonsRecordTheirCommands) {
  IndexTopic *a = topic("A");
  IndexTopic *b = topic("B");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(run("NewIndexXRef TOPIC A TOPICXREF B"), 1) << errorText();
  // A has this one reference, so the first node is the one that the delete case further down
  // chooses and names by its id.
  const uint32_t xref = static_cast<IndexXRef *>(TV_FirstNode(a->xrefs))->xrefid;
  struct Case {
    const char *name;
    const char *row;  // the row chosen before the button, none when NULL
    // The qualifiers matter for button 5 on a topic row: with 0 it opens the cross-reference
    // dialog, with 2 it opens the dialog for a new topic.
    uint16_t button, qualifiers;
    uint16_t opens;  // the sub-dialog, 0 none
    std::function<void(WindowHandle *)> act;
    Lines lines;
  };
  const auto named = [](const char *text) {
    // Copies the pointer and not the characters, so it must be given text that outlives the call,
    // as the string literals in the table do.
    return [text](WindowHandle *r) {
      TV_SetReqObjAttr(r, 10, CTRLATTR_String, text, TAG_END);
      finish(r, 1);
    };
  };
  const auto pickA = [](WindowHandle *r) {
    // The row is looked up while the dialog is open, because the topics added by the earlier cases
    // shift the positions.
    TV_SetReqObjAttr(r, 20, CTRLATTR_Current, rowOf(listIn(r, 20), "A"), TAG_END);
    finish(r, 1);
  };
  // The cases share one document and depend on their order. "rename" turns A into Apple, which
  // "blank rename" then looks for, and the reference to B is deleted before the topic B itself.
  // The ids in the expected lines are taken before the first case runs.
  const Case cases[] = {
      {"new topic", nullptr, 8, 0, REQ_INDEXTOPIC, named("Pear"), {"NEWINDEXTOPIC Pear"}},
      {"new without a row", nullptr, 5, 0, REQ_INDEXTOPIC, named("Plum"), {"NEWINDEXTOPIC Plum"}},
      {"new with the qualifier", "A", 5, 2, REQ_INDEXTOPIC, named("Fig"), {"NEWINDEXTOPIC Fig"}},
      {"new on a topic row, no candidate", "A", 5, 0, REQ_INDEXXREF, named(""), {}},
      {"blank new topic", nullptr, 8, 0, REQ_INDEXTOPIC, named("  "), {}},
      {"new cross-reference",
       "B",
       9,
       0,
       REQ_INDEXXREF,
       pickA,
       {"NEWINDEXXREF TOPICID " + id(b->id) + " TOPICXREFID " + id(a->id)}},
      {"rename", "A", 6, 0, REQ_INDEXTOPIC, named("Apple"), {"EDITINDEXTOPIC NAME Apple TOPICID " + id(a->id)}},
      {"blank rename", "Apple", 6, 0, REQ_INDEXTOPIC, named(""), {}},
      {"delete a cross-reference", "see also |B", 7, 0, 0, nullptr, {"DELETEINDEXXREF XREFID " + id(xref)}},
      {"delete a topic", "B", 7, 0, 0, nullptr, {"DELETEINDEXTOPIC TOPICID " + id(b->id)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RequesterUser user;
    user.parts[REQ_DEFINEINDEXTOPICS] = [&](WindowHandle *r) {
      if (c.row) {
        const int32_t row = rowOf(listIn(r, 10), c.row);
        ASSERT_GE(row, 0) << c.row;
        chooseRow(r, 10, row, defineindex_callback);
      }
      // The message is built by hand because clickOn has no way to pass qualifiers. It goes
      // straight to the dialog's callback, with the fields not named here left at zero.
      WinMsg message{};
      message.window = r;
      message.type = WINMSG_CONTROL;
      message.id = c.button;
      message.qualifiers = c.qualifiers;
      defineindex_callback(&message);
      driver::RunUntilIdle();
      finish(r, 1);
    };
    // Declared outside the block below, since the function that sets it runs later, inside pick,
    // and its value is checked after that.
    bool subHidesList = false;
    if (c.opens)
      user.parts[c.opens] = [&](WindowHandle *r) {
        // Inserting a mark uses this same dialog with its topic list in view, as the first test
        // does, so the define dialog has to hide control 11 when it asks for a name.
        if (c.opens == REQ_INDEXTOPIC) subHidesList = TV_GetReqObjAttr(r, 11, CTRLATTR_Hidden) != 0;
        if (c.act) c.act(r);
      };
    EXPECT_EQ(pick(Rdefine_indextopics, user), c.lines);
    // At least one dialog must have been opened before the list is indexed below.
    ASSERT_FALSE(user.opened.empty());
    EXPECT_EQ(user.opened.size(), c.opens ? 2u : 1u);
    if (c.opens) {
      EXPECT_EQ(user.opened[1], c.opens);
    }
    if (c.opens == REQ_INDEXTOPIC) {
      EXPECT_TRUE(subHidesList) << "the topic dialog shows no topic list";
    }
  }
}

// The marks of a topic sorted by where they stand, a mark whose text is
// not laid out shown at "-"; deleted rows and Cancel record nothing, OK
// records one delete each in the order of deleting.
TEST_F(IndexDialogs, TheMarksOfATopicAreListedAndDeletedOnlyOnOK) {
  IndexTopic *a = topic("A");
  ASSERT_NE(a, nullptr);
  // The id is narrowed to the single byte that an index mark stores.
  const auto t = static_cast<uint8_t>(a->id);
  ASSERT_NE(article(join({chars("x"), indexMark(3, t), chars("y"), indexMark(12, t)})), nullptr);
  // An article without a frame: its mark has no place.
  Article *loose = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(loose, nullptr);
  const Bytes looseText = join({chars("z"), indexMark(7, t)});
  // The text is written straight into the article's storage, which is first grown to hold the
  // header and the bytes. The data pointer is read again afterwards, because growing may move the
  // block.
  ASSERT_EQ(TV_MHRealloc(loose->text, TEXTSTREAM_HEADER + looseText.size()), 1);
  // The stored length counts the text bytes alone and leaves out the header; it is copied in as a
  // 32-bit value at the start of the data.
  const auto length = static_cast<int32_t>(looseText.size());
  std::memcpy(loose->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(loose->text->data) + TEXTSTREAM_HEADER, looseText.data(), looseText.size());

  // Cancel runs first. It has to leave the document as it was, so that the OK pass finds the same
  // three marks to list and delete.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::vector<std::string> rows;
    std::string name;
    bool deleteOffAtFirst = false, deleteOnForRow = false;
    RequesterUser user;
    // A is the one topic and so row 0; button 4 opens its marks.
    user.parts[REQ_DEFINEINDEXTOPICS] = chooseThenOpen(0, 4, defineindex_callback);
    user.parts[REQ_INDEXMARKS] = [&](WindowHandle *r) {
      name = textIn(r, 10);
      rows = rowsOf(listIn(r, 11));
      // Read before any row is chosen, when there is nothing that the delete button could act on.
      deleteOffAtFirst = disabled(r, 5);
      chooseRow(r, 11, 1, editindexmarks_callback);
      deleteOnForRow = !disabled(r, 5);
      clickOn(r, 5);
      // Row 1 was deleted before row 0, so the first deletion does not shift the second. The
      // expected lines follow that order: the mark that stood in row 1, then mark 7.
      chooseRow(r, 11, 0, editindexmarks_callback);
      clickOn(r, 5);
      finish(r, ok ? 1 : 2);
    };
    const Lines lines = pick(Rdefine_indextopics, user);
    EXPECT_EQ(name, "A");
    // The assertion stops the test before the three rows are indexed.
    ASSERT_EQ(rows.size(), 3u) << joinedLines(rows);
    EXPECT_EQ(rows[0], "7|-") << "no place sorts first";
    // The two placed marks by their locations, without case.
    const std::string second = rows[1].substr(0, rows[1].find('|')), third = rows[2].substr(0, rows[2].find('|'));
    // The order of marks 3 and 12 is left open, as it depends on how their places compare; the
    // check after it requires the two places to be in order.
    EXPECT_TRUE((second == "3" && third == "12") || (second == "12" && third == "3")) << joinedLines(rows);
    const std::string place2 = rows[1].substr(rows[1].find('|') + 1), place3 = rows[2].substr(rows[2].find('|') + 1);
    EXPECT_LE(TV_stricmp(place2.c_str(), place3.c_str()), 0) << joinedLines(rows);
    EXPECT_NE(place2.find('~'), std::string::npos) << "path~page: " << place2;
    EXPECT_TRUE(deleteOffAtFirst);
    EXPECT_TRUE(deleteOnForRow);
    EXPECT_EQ(lines, (ok ? Lines{"DELETEINDEXMARK " + second, "DELETEINDEXMARK 7"} : Lines{}));
  }
}

// ============================================================== figures

// The four insert items: the figure's name proposed from the selection,
// its number and page with the format words, its name by mark number; a
// layout-element row chosen inserts nothing.
TEST_F(IndexDialogs, TheFigureItemsInsertWhatTheirDialogsChoose) {
  FigureType *photo = figureType("Photo");
  ASSERT_NE(photo, nullptr);
  // This figure is the one the number, page and name cases refer to. It stands in an article of
  // its own, apart from the text that each case makes and selects.
  ASSERT_NE(article(join({chars("y"), figureMark(2, static_cast<uint8_t>(photo->id), "Kitten")})), nullptr);
  const auto figureRow = [](uint16_t list) {
    return [list](WindowHandle *r) {
      // Found by the start of the row, because the texts after the name are not known here.
      TV_SetReqObjAttr(r, list, CTRLATTR_Current, rowStarting(listIn(r, list), "2|Kitten"), TAG_END);
      // Row 2 of the format pop-up is what puts ARABIC into the recorded line.
      ASSERT_TRUE(choosePopupItem(r, 11, 2));
      finish(r, 1);
    };
  };
  struct Case {
    const char *name;
    void (*item)(void);
    uint16_t requester;
    std::function<void(WindowHandle *)> act;
    Lines lines;
  };
  std::string proposed;
  // Number and page differ in one word of the command, FIGURENUM 2 against FIGURE 2. The
  // figure-name case confirms without choosing a row, so its line also shows that the dialog opens
  // with figure 2 already chosen.
  const Case cases[] = {
      {"figure number",
       Rinsert_figurenumber,
       REQ_INSERTFIGURENUMBER,
       figureRow(20),
       {"INSERTNUMBER FIGURENUM 2 FORMAT ARABIC LANGUAGE DEFAULT LEVEL DEFAULT"}},
      {"figure page",
       Rinsert_figurepage,
       REQ_INSERTFIGUREPAGE,
       figureRow(20),
       {"INSERTNUMBER FIGURE 2 FORMAT ARABIC LANGUAGE DEFAULT LEVEL DEFAULT"}},
      {"figure name",
       Rinsert_figurename,
       REQ_INSERTFIGURENAME,
       [](WindowHandle *r) { finish(r, 1); },
       {"INSERTNAME FIGURE 2"}},
      {"an element row",
       Rinsert_figurename,
       REQ_INSERTFIGURENAME,
       [](WindowHandle *r) {
         // Row 0 belongs to a layout element; the figures stand further down the same list.
         TV_SetReqObjAttr(r, 10, CTRLATTR_Current, 0, TAG_END);
         finish(r, 1);
       },
       {}},
      {"cancelled number", Rinsert_figurenumber, REQ_INSERTFIGURENUMBER, [](WindowHandle *r) { finish(r, 2); }, {}},
      {"figure",
       Rinsert_figure,
       REQ_INSERTFIGURE,
       [&](WindowHandle *r) {
         proposed = textIn(r, 20);
         TV_SetReqObjAttr(r, 10, CTRLATTR_Current, rowOf(listIn(r, 10), "Photo"), TAG_END);
         finish(r, 1);
       },
       {"INSERTFIGURE NAME Cat TYPE Photo"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // What the item inserts replaces the selection: each case has its own.
    VLM_ClearTextSelection(document);
    Article *made = article(chars("Cat x"));
    ASSERT_NE(made, nullptr);
    // The four characters are "Cat" and the blank after it, so the expected name "Cat" also shows
    // that the blank is not taken over.
    ASSERT_NE(select(made, 0, 4), nullptr);
    RequesterUser user;
    user.parts[c.requester] = c.act;
    EXPECT_EQ(pick(c.item, user), c.lines);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{c.requester});
  }
  EXPECT_EQ(proposed, "Cat");
}

// With the caret on a figure-number field, its figure is chosen and its
// format shown; an empty selection proposes the offered name.
TEST_F(IndexDialogs, AFigureNumberFieldPresetsItsDialog) {
  FigureType *photo = figureType("Photo");
  ASSERT_NE(photo, nullptr);
  Article *made = article(join({chars("x"), figureMark(4, static_cast<uint8_t>(photo->id), "Dog"), chars("y")}));
  ASSERT_NE(made, nullptr);
  // An empty range between "x" and the figure mark, so the number field goes in there and its
  // figure follows it in the same article.
  ASSERT_NE(select(made, 1, 1), nullptr);
  ASSERT_EQ(run("InsertNumber FIGURENUM 4 FORMAT ROMANLOWER"), 1) << errorText();
  VLM_ClearTextSelection(document);
  // The length is read after the insertion, since the number field has made the text longer. The
  // selection now runs over the whole text, the field included.
  ASSERT_NE(select(made, 0, static_cast<uint32_t>(textOf(made).size())), nullptr);
  // `chosen` and `wanted` start with different values, so the comparison fails if the dialog never
  // opens.
  int32_t chosen = -1, wanted = -2, format = -1;
  RequesterUser user;
  user.parts[REQ_INSERTFIGURENUMBER] = [&](WindowHandle *r) {
    chosen = static_cast<int32_t>(TV_GetReqObjAttr(r, 20, CTRLATTR_Current));
    wanted = rowStarting(listIn(r, 20), "4|Dog");
    format = static_cast<int32_t>(TV_GetReqObjAttr(r, 11, CTRLATTR_Current));
    finish(r, 2);
  };
  EXPECT_EQ(pick(Rinsert_figurenumber, user), Lines{});
  EXPECT_EQ(chosen, wanted);
  // Above 0 rules out two things that equality alone would let pass: both values being -1 for no
  // row, and the layout-element row at the top.
  EXPECT_GT(chosen, 0);
  // Row 3 of the same pop-up whose row 2 gives ARABIC, matching the ROMANLOWER of the inserted
  // field.
  EXPECT_EQ(format, 3) << "lower-case Roman";

  VLM_ClearTextSelection(document);
  // Start and end are both 0, so there is no word to propose and the dialog falls back on its own
  // name.
  ASSERT_NE(select(made, 0, 0), nullptr);
  std::string proposed;
  RequesterUser empty;
  empty.parts[REQ_INSERTFIGURE] = [&](WindowHandle *r) {
    proposed = textIn(r, 20);
    finish(r, 2);
  };
  EXPECT_EQ(pick(Rinsert_figure, empty), Lines{});
  EXPECT_EQ(proposed, "New Figure");
}

// The built-in type can be neither renamed nor deleted, its figures still
// listed; a type of one's own can. New, rename and delete record their
// commands, a blank name nothing.
TEST_F(IndexDialogs, TheBuiltInFigureTypeCannotBeRenamedOrDeleted) {
  FigureType *photo = figureType("Photo");
  ASSERT_NE(photo, nullptr);
  const std::string builtIn = nameText(builtInType()->name);
  struct Case {
    const char *name;
    int32_t row;
    uint16_t button;
    std::function<void(WindowHandle *)> act;  // in the name dialog
    Lines lines;
  };
  const auto named = [](const char *text) {
    return [text](WindowHandle *r) {
      TV_SetReqObjAttr(r, 10, CTRLATTR_String, text, TAG_END);
      finish(r, 1);
    };
  };
  // The cases share one document and build on each other: the own type is renamed, keeps that name
  // through the blank answer, and is then deleted. The new type is made last, with the built-in
  // row chosen.
  const Case cases[] = {
      {"rename built-in", 0, 6, named("Mine"), {}},
      {"delete built-in", 0, 7, nullptr, {}},
      {"rename own", 1, 6, named("Photos"), {"EDITFIGURETYPE NAME Photos TYPEID " + id(photo->id)}},
      {"blank name", 1, 6, named(""), {}},
      {"delete own", 1, 7, nullptr, {"DELETEFIGURETYPE TYPEID " + id(photo->id)}},
      {"new", 0, 5, named("Chart"), {"NEWFIGURETYPE NAME Chart"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // `figuresOff` starts as true, so the check that the figures button is available fails unless
    // the dialog was reached and the state read.
    bool editOff = false, deleteOff = false, figuresOff = true;
    std::vector<std::string> types, expectedTypes;
    // The expected names are collected before the dialog opens, because the case may rename,
    // delete or add a type while it runs.
    for (void *node = TV_FirstNode(document->figuretypes); node; node = TV_NextNode(node))
      expectedTypes.push_back(nameText(static_cast<FigureType *>(node)->name));
    const std::string photoName = nameText(photo->name);
    std::string offered;
    RequesterUser user;
    user.parts[REQ_DEFINEFIGURETYPES] = [&](WindowHandle *r) {
      types = rowsOf(listIn(r, 10));
      chooseRow(r, 10, c.row, definefiguretypes_callback);
      editOff = disabled(r, 6);
      deleteOff = disabled(r, 7);
      figuresOff = disabled(r, 8);
      // The callback is called directly rather than through a click, so it is reached even when
      // the button is greyed. For the built-in type this tests that the command is held back as
      // well as that the button looks disabled.
      WinMsg message{};
      message.window = r;
      message.type = WINMSG_CONTROL;
      message.id = c.button;
      definefiguretypes_callback(&message);
      driver::RunUntilIdle();
      finish(r, 1);
    };
    user.parts[REQ_FIGURETYPE] = [&](WindowHandle *r) {
      offered = textIn(r, 10);
      // The delete cases have no function here, and calling an empty std::function would throw.
      if (c.act) c.act(r);
    };
    EXPECT_EQ(pick(Rdefine_figuretypes, user), c.lines);
    if (c.row == 0) {
      EXPECT_TRUE(editOff && deleteOff);
    } else {
      EXPECT_FALSE(editOff || deleteOff);
    }
    EXPECT_FALSE(figuresOff);
    if (c.button == 5) {
      EXPECT_EQ(offered, "New Figure Type");
    }
    // A rename starts from the name the type has now: Photo in the first rename case, and Photos
    // in the blank-name case that follows it.
    if (c.button == 6 && c.row == 1) {
      EXPECT_EQ(offered, photoName);
    }
    EXPECT_EQ(types, expectedTypes);
    // The built-in type keeps its place at the top through all the cases, which is what row 0 in
    // the table rests on.
    EXPECT_EQ(types.front(), builtIn);
  }
}

// Three figures deleted in the marks dialog, then Cancel: nothing; then
// OK: three deletes in the order of deleting. The rows show number,
// sequence, name and place, sorted by number.
TEST_F(IndexDialogs, FigureMarksAreDeletedOnlyOnOK) {
  FigureType *photo = figureType("Photo");
  ASSERT_NE(photo, nullptr);
  const auto t = static_cast<uint8_t>(photo->id);
  // The marks stand in the text as 9, 5, 6, out of number order. Their sequence counts from 0
  // along the text, so sorting by number gives 5 with 1, 6 with 2 and 9 with 0.
  ASSERT_NE(article(join(
                {figureMark(9, t, "Nine"), chars("a"), figureMark(5, t, "Five"), chars("b"), figureMark(6, t, "Six")})),
            nullptr);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    std::vector<std::string> rows;
    std::string type;
    RequesterUser user;
    // Row 1 is Photo, below the built-in type; button 8 opens its figures.
    user.parts[REQ_DEFINEFIGURETYPES] = chooseThenOpen(1, 8, definefiguretypes_callback);
    user.parts[REQ_FIGUREMARKS] = [&](WindowHandle *r) {
      type = textIn(r, 10);
      rows = rowsOf(listIn(r, 11));
      for (int n = 0; n < 3; ++n) {
        // The rows are deleted from the bottom up, 2, 1, 0, so that no deletion moves a row still
        // to be chosen. This gives the order 9, 6, 5 in the recording.
        chooseRow(r, 11, 2 - n, editfiguremarks_callback);
        clickOn(r, 5);
      }
      finish(r, ok ? 1 : 2);
    };
    const Lines lines = pick(Rdefine_figuretypes, user);
    EXPECT_EQ(type, "Photo");
    ASSERT_EQ(rows.size(), 3u);
    // The comparison covers the start of each row: number, sequence and the first letters of the
    // name. "5|1|Fiv" is seven characters, and what follows it, the place included, is left open.
    EXPECT_EQ(rows[0].substr(0, 7), "5|1|Fiv");
    EXPECT_EQ(rows[1].substr(0, 6), "6|2|Si");
    EXPECT_EQ(rows[2].substr(0, 7), "9|0|Nin");
    EXPECT_EQ(lines, ok ? (Lines{"DELETEFIGUREMARK MARKID 9", "DELETEFIGUREMARK MARKID 6", "DELETEFIGUREMARK MARKID 5"})
                        : Lines{});
  }
}

// ============================================================ generating

// Include headings switched off: the empty-headings box greys and the Set
// command carries INCLUDEHEADINGS FALSE and no INCLUDEEMPTYHEADINGS, so the
// stored switch keeps its value.
TEST_F(IndexDialogs, GenerateIndexRecordsWhatItShows) {
  // Both switches are set to TRUE beforehand, so that the later values can be told apart: one must
  // change and the other must stay.
  ASSERT_EQ(run("SetIndex TITLE Register INCLUDEHEADINGS TRUE INCLUDEEMPTYHEADINGS TRUE"), 1);
  // A copy of the bytes by pointer and length, since the Set commands recorded below may replace
  // the stored text.
  const Bytes before(document->index.aftertopic.text,
                     document->index.aftertopic.text + document->index.aftertopic.length);
  struct Case {
    const char *name;
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> lines;  // each line's start
  };
  std::string after;
  bool emptyOffAfter = false, emptyOnAtFirst = false;
  // The order counts: the first case confirms with headings off and so stores FALSE, which is why
  // the second case expects FALSE without touching the box. Its button 5 records the Set line
  // first and the generate command after it.
  const Case cases[] = {
      {"headings off",
       [&](WindowHandle *r) {
         after = textIn(r, 41);
         emptyOnAtFirst = !disabled(r, 22);
         // The box is on when the dialog opens, so a single click turns it off, and the dependent
         // box 22 must grey at once.
         clickOn(r, 21);
         emptyOffAfter = disabled(r, 22);
         finish(r, 1);
       },
       {"SETINDEX TITLE Register INCLUDEHEADINGS FALSE TITLESTYLE "}},
      {"generate",
       [](WindowHandle *r) { finish(r, 5); },
       {"SETINDEX TITLE Register INCLUDEHEADINGS FALSE ", "GENERATEINDEX"}},
      {"cancel", [](WindowHandle *r) { finish(r, 2); }, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RequesterUser user;
    user.parts[REQ_GENERATEINDEX] = c.act;
    const Lines lines = pick(Rgenerate_index, user);
    // The number of lines is asserted first, because the loop indexes the expected lines by the
    // same counter.
    ASSERT_EQ(lines.size(), c.lines.size()) << joinedLines(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
      // The word is searched for in the whole line and not just at its start, so it may not turn
      // up among the later fields either.
      EXPECT_EQ(lines[i].find("INCLUDEEMPTYHEADINGS"), std::string::npos) << lines[i];
    }
  }
  EXPECT_TRUE(emptyOnAtFirst);
  EXPECT_TRUE(emptyOffAfter);
  EXPECT_EQ(after, "\\t") << "the tab as the Set command reads it";
  EXPECT_EQ(document->index.includeheadings, 0);
  EXPECT_EQ(document->index.includeemptyheadings, 1) << "kept";
  // Completes a round trip: the stored tab is shown in the field as a backslash and a t, recorded
  // in that form, and must be read back into the bytes saved at the beginning.
  EXPECT_EQ(Bytes(document->index.aftertopic.text, document->index.aftertopic.text + document->index.aftertopic.length),
            before)
      << "stored as a tab again";
}

// The whole Set line of each dialog, a style chosen from its pop-up and
// the language row that names none.
TEST_F(IndexDialogs, EachGenerateDialogRecordsItsFieldsInOrder) {
  // The style has to exist before the dialogs open, or their pop-ups would have no row for it.
  ASSERT_EQ(run("NewStyleTag Body PARAGRAPH"), 1) << errorText();
  // Gives the index a language to lose; without it the final check for an empty language could
  // pass with nothing done.
  ASSERT_EQ(run("SetIndex LANGUAGE English"), 1);
  struct Case {
    const char *name;
    void (*item)(void);
    uint16_t requester;
    std::function<void(WindowHandle *)> act;
    Lines lines;
  };
  std::string styleText, firstRowText;
  const auto noStyleRow = [&](uint16_t popup, uint16_t text) {
    // The two control ids are captured by value because they are parameters of the outer lambda
    // and are gone when the dialog opens. The strings belong to the test and are captured by
    // reference.
    return [&, popup, text](WindowHandle *r) {
      // The row of no style (the style shown, unknown to the list, stands
      // above it).
      firstRowText = joinedLines(rowsOf(listIn(r, popup)));
      // The row is searched for by its text, as its position varies with whether a style unknown
      // to the list is shown above it.
      const int32_t none = rowStarting(listIn(r, popup), "No Style");
      ASSERT_GE(none, 0) << firstRowText;
      ASSERT_TRUE(choosePopupItem(r, popup, none));
      styleText = textIn(r, text);
      finish(r, 1);
    };
  };
  // A language id of 0 means that the dialog has no language pop-up to answer; of the dialogs
  // using this function, the index passes 40 and the contents passes 0.
  const auto bodyRow = [](uint16_t popup, uint16_t text, uint16_t language) {
    return [popup, text, language](WindowHandle *r) {
      const int32_t row = rowStarting(listIn(r, popup), "Body");
      ASSERT_GE(row, 0) << joinedLines(rowsOf(listIn(r, popup)));
      ASSERT_TRUE(choosePopupItem(r, popup, row));
      // Choosing in the pop-up has to fill the text field beside it, whose content is then
      // recorded as the style's name.
      EXPECT_EQ(textIn(r, text), "Body");
      if (language) {
        ASSERT_TRUE(choosePopupItem(r, language, 0));
      }
      finish(r, 1);
    };
  };
  // The tab field shows a backslash and a t. The recording doubles the backslash, and the C++
  // literal doubles it again, hence four here. Values with blanks are recorded in quotes, while
  // Body stands bare.
  const Case cases[] = {
      {"index",
       Rgenerate_index,
       REQ_GENERATEINDEX,
       bodyRow(34, 35, 40),
       {"SETINDEX TITLE Index INCLUDEHEADINGS TRUE INCLUDEEMPTYHEADINGS TRUE TITLESTYLE \"Index Title\" "
        "HEADINGSTYLE \"Index Heading\" TOPICSTYLE Body LANGUAGE DEFAULT AFTERTOPIC \\\\t BETWEENPAGENUMBERS \", \" "
        "BEFOREXREF \". \""}},
      {"contents",
       Rgenerate_toc,
       REQ_GENERATETOC,
       bodyRow(20, 21, 0),
       {"SETTOC TITLE Contents TITLESTYLE Body STYLEPREFIX \"Contents \""}},
      {"figures",
       Rgenerate_tof,
       REQ_GENERATETOF,
       noStyleRow(24, 25),
       {"SETTOF TITLE \"List of Figures\" INCLUDEHEADINGS TRUE INCLUDEEMPTYHEADINGS FALSE TITLESTYLE "
        "\"Figure List Title\" HEADINGSTYLE \"Figure List Heading\" ITEMSTYLE \"\""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RequesterUser user;
    user.parts[c.requester] = c.act;
    EXPECT_EQ(pick(c.item, user), c.lines);
    EXPECT_EQ(user.opened, std::vector<uint16_t>{c.requester});
  }
  // An empty field is also what the figures line records, as ITEMSTYLE followed by a pair of
  // quotes.
  EXPECT_EQ(styleText, "") << "the row of no style: " << firstRowText;
  EXPECT_EQ(document->index.language.length, 0u) << "DEFAULT empties the language";
}

// ====================================================== from the menus

class IndexMenus : public IndexDialogs {
 protected:
  // The user chooses the item of the bar's menu, a submenu's item when
  // `sub` is given.
  bool choose(int32_t title, int32_t item, int32_t sub) {
    // The menu is brought up to date first, so that the item is looked up and chosen in the state
    // that fits the current selection.
    refresh_menu();
    void *menu = nullptr;
    int32_t position = 0;
    if (!find_menu_item(vlmApp, MENUBAR_MAIN, title, item, sub, &menu, &position)) return false;
    // The position found counts from 1 and the driver counts from 0, hence the subtraction.
    if (!driver::ChooseMenuBarItem(hostWindow, static_cast<host::Menu *>(menu), position - 1)) return false;
    driver::RunUntilIdle();
    return true;
  }
};

// Each item opens its dialog from the menu bar, and a cancelled dialog
// records nothing.
TEST_F(IndexMenus, EachItemOpensItsDialog) {
  ASSERT_NE(topic("A"), nullptr);
  Article *made = caretIn(chars("Apple"));
  ASSERT_NE(made, nullptr);
  struct Case {
    int32_t title, item, sub;
    uint16_t requester;
  };
  const Case cases[] = {
      {400, 431, 4328, REQ_INSERTFIGURE},      {400, 431, 4329, REQ_INSERTFIGURENUMBER},
      {400, 431, 4330, REQ_INSERTFIGUREPAGE},  {400, 431, 4331, REQ_INSERTFIGURENAME},
      {200, 250, 2508, REQ_DEFINEFIGURETYPES}, {200, 250, 2509, REQ_DEFINEINDEXTOPICS},
      {200, 270, 2700, REQ_GENERATEINDEX},     {200, 270, 2701, REQ_GENERATETOC},
      {200, 270, 2702, REQ_GENERATETOF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sub);
    VLM_ClearTextSelection(document);
    // Five characters cover "Apple". The earlier selection was cleared just before, so each item
    // meets exactly one.
    ASSERT_NE(select(made, 0, 5), nullptr);
    // No function is given for the dialog, so the user answers it by cancelling.
    RequesterUser user;
    // The same sequence as in pick, written out because the item is chosen through the menu and
    // whether it was found has to be checked.
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    // A check that does not end the test, so the hook is removed even when the item cannot be
    // chosen.
    EXPECT_TRUE(choose(c.title, c.item, c.sub));
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(recorded(), Lines{});
    EXPECT_EQ(user.opened, std::vector<uint16_t>{c.requester});
  }
  // The index-mark item, with one selection.
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(made, 0, 5), nullptr);
  RequesterUser user;
  // This dialog is confirmed untouched, so the recorded topic is the word it proposed from the
  // selection.
  user.parts[REQ_INDEXTOPIC] = [](WindowHandle *r) { finish(r, 1); };
  TV_TestSetRequesterHook(answerRequester, &user);
  startRecording();
  EXPECT_TRUE(choose(400, 431, 4332));
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(recorded(), Lines{"INSERTINDEXMARK TOPIC Apple"});
}

// ================================================ the generated contents

class GeneratedContents : public ComposeTest {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    // The window shows the document, so it is closed before the base class tears down. It is null
    // when the test ended before opening it.
    if (window) VLM_TestCloseDWindow(window);
    ComposeTest::TearDown();
  }
  DWindow *window = nullptr;
};

// Two headings of a contents style, the dialog's Generate at the end of
// their text: the exported page shows each heading twice, the second time
// in the contents after its title.
TEST_F(GeneratedContents, GenerateTOCListsTheHeadingsOnTheExportedPage) {
  VStr *tag = NativeToVStr("Heading");
  ASSERT_NE(tag, nullptr);
  // The contents flag on the style is what makes its paragraphs headings to be listed. The tag
  // string is still the test's own and is freed after the call.
  ASSERT_NE(Mnew_tag(document, STYLEKIND_PARAGRAPH, STYLEFLAG_TOC, tag, nullptr, nullptr, 0), nullptr);
  VStrFree(tag);
  ASSERT_NE(frame("1i 1i 7i 10i"), nullptr);
  const std::string heading = "Heading";
  // A style command carries the name's length in one byte and then its letters: 7 followed by
  // "Heading".
  std::vector<uint8_t> styled = {static_cast<uint8_t>(heading.size())};
  styled.insert(styled.end(), heading.begin(), heading.end());
  TextStream text;
  // The Heading style covers Alpha and Beta. A style command with length 0 then ends it, so that
  // Body follows as ordinary text outside the contents.
  text.font(fontName)
      .size(12 * kPoint)
      .command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, styled)
      .chars(U"Alpha")
      .paragraph()
      .chars(U"Beta")
      .paragraph()
      .command(STYLETAG_PARAGRAPH, TEXTFLAG_ATTRIBUTE, {0})
      .chars(U"Body")
      .paragraph();
  ASSERT_EQ(TV_MHRealloc(article->text, TEXTSTREAM_HEADER + text.size()), 1);
  const auto length = static_cast<int32_t>(text.size());
  std::memcpy(article->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, text.bytes().data(), text.size());
  TextEdit *edit = createtextedit_ARTICLE(article);
  ASSERT_NE(edit, nullptr);
  // Start and end are both the text's length, which makes an empty selection, a caret behind the
  // last paragraph, where the contents are to go.
  VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, text.size(), TEETAG_End, text.size(), TAG_END);
  TV_MFree(edit);
  window = VLM_TestOpenDWindow(document, 600, 500, 1000);
  ASSERT_NE(window, nullptr);

  RequesterUser user;
  user.parts[REQ_GENERATETOC] = [](WindowHandle *r) {
    // A title that occurs nowhere else in the text, so finding it on the page marks the beginning
    // of the contents.
    TV_SetReqObjAttr(r, 10, CTRLATTR_String, "Overview", TAG_END);
    finish(r, 5);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  Rgenerate_toc();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(user.opened, std::vector<uint16_t>{REQ_GENERATETOC});
  EXPECT_EQ(nameText(document->contents.title), "Overview");

  const std::string file = path("contents.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + file + "\" COMPRESSION NONE"), 1) << errorText();
  // The checks above have already run by this point; without the tool only the reading back of the
  // page is skipped.
  if (!haveCommand("pdftotext")) GTEST_SKIP() << "pdftotext is missing: the exported page was not read back";
  // With -raw the text comes in the order of the page's content stream, and the comparisons of
  // positions below depend on that order.
  const std::string shown = commandOutput("pdftotext -raw \"" + file + "\" - 2>/dev/null");
  const size_t title = shown.find("Overview");
  ASSERT_NE(title, std::string::npos) << shown;
  // Both searches begin at the title, so they pass over the headings in the text and find the
  // entries of the contents.
  const size_t alpha = shown.find("Alpha", title), beta = shown.find("Beta", title);
  EXPECT_NE(alpha, std::string::npos) << shown;
  EXPECT_NE(beta, std::string::npos) << shown;
  EXPECT_LT(alpha, beta) << shown;
  // Searched from the start of the page this time, so the first Alpha is the heading itself and
  // must lie before the title.
  EXPECT_LT(shown.find("Alpha"), title) << "the heading itself comes first: " << shown;
}

}  // namespace
