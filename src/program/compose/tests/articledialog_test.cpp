// The Article dialog and the break items of the text tool, driven as a
// person drives them: Information chosen with text selected in an article,
// the dialog answered; the oracle is the lines recorded and the article's
// name and description afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tests/requester_fixture.h"
#include "../../tests/texttool_fixture.h"
#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "compose/compose.h"
#include "shell/shell.h"
#include "text/text.h"

namespace articledialog_test {
namespace {

using namespace texttool;

// Stands in for a person by a callback: information() installs a RequesterUser as the requester
// hook, starts recording, sends the menu item and hands back the recorded lines. A handler put in
// user.parts under the dialog's number receives the dialog's window, reads and fills its controls
// and clicks a button. The tests then compare the lines with the commands expected and ask the
// article itself for the outcome. The break items open no dialog in these tests and need just the
// recording. Every test first needs a caret in an article, which caretIn() supplies.
constexpr uint16_t kArticle = 1145, kInformation = 240, kColumnBreak = 4340, kPageBreak = 4341;

class ArticleDialog : public TextToolTest {
 protected:
  // The hook is global and holds a pointer to a RequesterUser on a test's stack, so it is cleared
  // before the base fixture tears down.
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }
  std::vector<std::string> information(RequesterUser &user) {
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    menupick(kInformation, 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recorded();
  }
};

TEST_F(ArticleDialog, OkNamesThenDescribesTheArticleAndTheDialogCountsItsWords) {
  Article *made = caretIn(chars("one two  three\rfour"));
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(run("SetArticleName Old"), 1);
  std::string words, name;
  RequesterUser user;
  user.parts[kArticle] = [&](WindowHandle *r) {
    // Both controls are read before the handler overwrites them. The double space and the return
    // each separate two words, so the text counts as one, two, three, four.
    words = talvenor::vlm::fieldText(r, 13);
    name = talvenor::vlm::fieldText(r, 10);
    TV_SetReqObjAttr(r, 10, CTRLATTR_String, "Lead story", TAG_END);
    TV_SetReqObjAttr(r, 11, CTRLATTR_String, "Front page, top", TAG_END);
    clickRequesterControl(r, 1);
  };
  const auto lines = information(user);
  EXPECT_EQ(user.opened, std::vector<uint16_t>{kArticle});
  EXPECT_EQ(words, "4");
  EXPECT_EQ(name, "Old");
  ASSERT_EQ(lines.size(), 2u) << joinedLines(lines);
  // rfind with position 0 can match at the front alone, so this tests how the line begins.
  EXPECT_EQ(lines[0].rfind("SETARTICLENAME ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("Lead story"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("SETARTICLEDESC ", 0), 0u) << lines[1];
  ASSERT_EQ(run("GetArticleName"), 1);
  EXPECT_EQ(resultText(), "Lead story");
  ASSERT_EQ(run("GetArticleDesc"), 1);
  EXPECT_EQ(resultText(), "Front page, top");
}

TEST_F(ArticleDialog, CancelOrNoSingleArticleSelectionChangesNothing) {
  Article *made = caretIn(chars("words here"));
  ASSERT_NE(made, nullptr);
  // No handler is set for the dialog, so nothing is typed or confirmed: it opens, and no line may
  // be recorded.
  RequesterUser cancelled;
  EXPECT_TRUE(information(cancelled).empty());
  EXPECT_EQ(cancelled.opened, std::vector<uint16_t>{kArticle});
  VLM_ClearTextSelection(document);
  RequesterUser none;
  EXPECT_TRUE(information(none).empty());
  EXPECT_TRUE(none.opened.empty()) << "no text selection: no dialog";
}

TEST_F(ArticleDialog, TheBreakItemsInsertTheirBreaks) {
  ASSERT_NE(caretIn(chars("ab")), nullptr);
  const struct {
    uint16_t item;
    const char *line;
  } kCases[] = {{kColumnBreak, "INSERTBREAK COLUMN"}, {kPageBreak, "INSERTBREAK PAGE"}};
  for (const auto &c : kCases) {
    // Recording starts afresh for each item, so the first break's line cannot show up in the
    // second's result.
    startRecording();
    menupick(c.item, 0);
    EXPECT_EQ(recorded(), std::vector<std::string>{c.line});
  }
}

}  // namespace
}  // namespace articledialog_test
