// The Insert items of the Type menu: the plain items' command lines and the
// field dialogs answered as a person answers them (clicks, typing and
// pop-up choices on the dialog without a display).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// A click in the middle of the control, served at once unless it ends the
// dialog: the dialog's own loop serves that one.
void clickIn(WindowHandle *requester, uint16_t id, bool serve = true) {
  auto *view = static_cast<host::View *>(controlOf(requester, id)->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1,
                0);
  if (serve) driver::RunUntilIdle();
}

// A pop-up's item chosen as the user chooses it.
void choose(WindowHandle *requester, uint16_t id, int32_t position) {
  ASSERT_TRUE(choosePopupItem(requester, id, position)) << "pop-up " << id;
}

// Text typed into a field after what it holds.
void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  clickIn(requester, id);
  driver::TypeText(static_cast<host::Window *>(requester->hostwindow), text, 0);
  driver::RunUntilIdle();
}

std::string stringOf(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }
int32_t currentOf(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current));
}
bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

// The dialog's answer: what the test does in it, with the requester's id.
struct Answer {
  std::function<void(WindowHandle *)> act;
  int32_t times = 0;
  uint16_t id = 0;
};

void answer(WindowHandle *requester, void *data) {
  auto &a = *static_cast<Answer *>(data);
  ++a.times;
  a.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  a.act(requester);
}

class InsertMenu : public TextToolTest {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }
  // The lines an item records with the dialog answered by `act`.
  Lines pick(void (*item)(void), Answer &a) {
    TV_TestSetRequesterHook(answer, &a);
    startRecording();
    item();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recorded();
  }
};

TEST_F(InsertMenu, ThePlainItemsInsertTheirFields) {
  struct Case {
    void (*item)(void);
    const char *line;
  };
  const Case cases[] = {
      {Rinsert_page_number, "INSERTNUMBER PAGE"},         {Rinsert_prevpage_number, "INSERTNUMBER PREVPAGE"},
      {Rinsert_nextpage_number, "INSERTNUMBER NEXTPAGE"}, {Rinsert_page_count, "INSERTNUMBER PAGECOUNT"},
      {Rinsert_chapter_number, "INSERTNUMBER CHAPTER"},   {Rinsert_chapter_count, "INSERTNUMBER CHAPTERCOUNT"},
      {Rinsert_document_name, "INSERTNAME DOCUMENTNAME"}, {Rinsert_chapter_name, "INSERTNAME CHAPTER"},
      {Rinsert_masterpage_name, "INSERTNAME MASTERPAGE"}, {Rinsert_page_name, "INSERTNAME PAGE"},
      {Rinsert_article_name, "INSERTNAME ARTICLE"},
  };
  ASSERT_NE(caretIn(chars("x")), nullptr);
  for (const Case &c : cases) {
    startRecording();
    c.item();
    EXPECT_EQ(recorded(), Lines{c.line});
  }
}

// Shift with Insert Page Number on a field in lower-case Roman shows that
// format, the language list only for the long format and the divider only
// for the full level; OK inserts the field with the options shown.
TEST_F(InsertMenu, TheNumberDialogShowsTheFieldAtTheSelectionAndInsertsItsOptions) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(run("InsertNumber PAGE FORMAT ROMANLOWER"), 1) << errorText();
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(made, 0, static_cast<uint32_t>(textOf(made).size())), nullptr);
  int32_t format = -1, level = -1;
  bool languageOff = false, dividerOff = false, languageOnForLong = false;
  Answer keep{[&](WindowHandle *r) {
    format = currentOf(r, 11);
    level = currentOf(r, 12);
    languageOff = disabled(r, 10);
    dividerOff = disabled(r, 13);
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_page_number_define, keep),
            Lines{"INSERTNUMBER PAGE FORMAT ROMANLOWER LANGUAGE DEFAULT LEVEL DEFAULT"});
  EXPECT_EQ(keep.times, 1);
  EXPECT_EQ(keep.id, REQ_INSERTNUMBER);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(languageOff);
  EXPECT_TRUE(dividerOff);

  Answer full{[&](WindowHandle *r) {
    choose(r, 11, 1);
    languageOnForLong = !disabled(r, 10);
    choose(r, 12, 2);
    dividerOff = disabled(r, 13);
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_chapter_count_define, full),
            Lines{"INSERTNUMBER CHAPTERCOUNT FORMAT LONG LANGUAGE DEFAULT LEVEL FULL DIVIDER ."});
  EXPECT_TRUE(languageOnForLong);
  EXPECT_FALSE(dividerOff);

  Answer cancel{[](WindowHandle *r) { clickIn(r, 2, false); }};
  EXPECT_EQ(pick(Rinsert_page_number_define, cancel), Lines{});
  EXPECT_EQ(cancel.times, 1);
}

// A date format typed by hand selects the custom entry, and OK inserts it.
TEST_F(InsertMenu, AHandTypedDateFormatSelectsTheCustomEntry) {
  ASSERT_NE(caretIn(chars("x")), nullptr);
  int32_t opened = -1, typed = -1, chosen = -1;
  std::string format, picked;
  Answer date{[&](WindowHandle *r) {
    opened = currentOf(r, 11);
    format = stringOf(r, 12);
    choose(r, 11, 4);
    chosen = currentOf(r, 11);
    picked = stringOf(r, 12);
    typeInto(r, 12, "!");
    typed = currentOf(r, 11);
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_date, date), Lines{"INSERTDATE CURRENT FORMAT yyyy-mm-dd! LANGUAGE DEFAULT"});
  EXPECT_EQ(date.id, REQ_INSERTDATE);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(format, "m/d/yy");
  EXPECT_EQ(chosen, 4);
  EXPECT_EQ(picked, "yyyy-mm-dd");
  EXPECT_EQ(typed, 5) << "the custom entry";
}

// Time: a built-in format greys the text; the custom entry opens it.
TEST_F(InsertMenu, TheTimeDialogOpensTheTextOnlyForACustomFormat) {
  ASSERT_NE(caretIn(chars("x")), nullptr);
  bool offAtFirst = false, onForCustom = false;
  Answer time{[&](WindowHandle *r) {
    offAtFirst = disabled(r, 12);
    choose(r, 11, 3);
    choose(r, 13, 2);
    choose(r, 11, 4);
    onForCustom = !disabled(r, 12);
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_time, time), Lines{"INSERTTIME SAVED FORMAT h:mm:ss LANGUAGE DEFAULT"});
  EXPECT_TRUE(offAtFirst);
  EXPECT_TRUE(onForCustom);
}

// A revision of major, text and minor with a hyphen between them.
TEST_F(InsertMenu, ARevisionWithAHyphenSendsItsFormat) {
  ASSERT_NE(caretIn(chars("x")), nullptr);
  Answer hyphen{[](WindowHandle *r) {
    TV_SetReqObjAttr(r, 11, CTRLATTR_String, "", TAG_END);
    typeInto(r, 11, "-");
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_revision_number, hyphen), Lines{"INSERTREVISION FORMAT j-n DOCUMENTREVISION"});
  Answer minor{[](WindowHandle *r) {
    choose(r, 10, 2);
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_revision_number, minor), Lines{"INSERTREVISION FORMAT n DOCUMENTREVISION"});
}

// A new text mark is offered the selected word, else the standard name.
TEST_F(InsertMenu, ATextMarkIsNamedAfterTheSelection) {
  Article *made = caretIn(chars("Intro text"));
  ASSERT_NE(made, nullptr);
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(made, 0, 5), nullptr);
  std::string offered;
  Answer mark{[&](WindowHandle *r) {
    offered = stringOf(r, 10);
    clickIn(r, 1, false);
  }};
  EXPECT_EQ(pick(Rinsert_textmark, mark), Lines{"INSERTMARK NAME Intro"});
  EXPECT_EQ(offered, "Intro");
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(made, 3, 3), nullptr);
  Answer none{[&](WindowHandle *r) {
    offered = stringOf(r, 10);
    clickIn(r, 2, false);
  }};
  EXPECT_EQ(pick(Rinsert_textmark, none), Lines{});
  EXPECT_EQ(offered, TV_GetString(vlmApp, 101, 152));
}

// Define Variables has no Insert button; New makes a variable in the
// chosen layout element and lists it, and the Insert dialog inserts the
// chosen one or, closed, nothing.
TEST_F(InsertMenu, TheVariablesDialogMakesAndInsertsVariables) {
  ASSERT_NE(caretIn(chars("x")), nullptr);
  bool insertHidden = false, insertShownForInsert = false;
  std::string offered;
  int32_t rows = 0;
  Answer define;
  define.act = [&](WindowHandle *r) {
    if (TV_GetWindowAttr(r, WINATTR_RequesterId) == REQ_EDITVARIABLE) {
      offered = stringOf(r, 10);
      TV_SetReqObjAttr(r, 10, CTRLATTR_String, "Greeting", TAG_END);
      TV_SetReqObjAttr(r, 11, CTRLATTR_String, "Hello", TAG_END);
      clickIn(r, 1, false);
      return;
    }
    insertHidden = TV_GetReqObjAttr(r, 1, CTRLATTR_Hidden) != 0;
    clickIn(r, 5);
    rows = TV_CountNodes(reinterpret_cast<List *>(TV_GetReqObjAttr(r, 10, CTRLATTR_List)));
    clickIn(r, 2, false);
  };
  const Lines lines = pick(Rdefine_variables, define);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("NEWVARIABLE Greeting Hello CHAPTER ", 0), 0u) << lines[0];
  EXPECT_EQ(define.times, 2);
  EXPECT_TRUE(insertHidden);
  EXPECT_EQ(offered, TV_GetString(vlmApp, 101, 58));
  EXPECT_EQ(rows, 2) << "the document's row and the new variable";

  Answer closed{[&](WindowHandle *r) {
    insertShownForInsert = TV_GetReqObjAttr(r, 1, CTRLATTR_Hidden) == 0;
    clickIn(r, 2, false);
  }};
  EXPECT_EQ(pick(Rinsert_variable, closed), Lines{});
  EXPECT_TRUE(insertShownForInsert);
}

}  // namespace
