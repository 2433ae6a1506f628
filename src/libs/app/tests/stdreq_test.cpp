// The standard requesters: alerts through the host's message dialog (a test
// answers in the user's place), their button texts and messages, and the
// names save dialogs start with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "controls_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
using talvenor::app::AlertLabel;

namespace {

struct Asked {
  std::vector<host::AlertRequest> requests;
  host::AlertAnswer answer = host::AlertAnswer::Default;
};

host::AlertAnswer answerAlert(const host::AlertRequest &request, void *data) {
  auto *asked = static_cast<Asked *>(data);
  asked->requests.push_back(request);
  return asked->answer;
}

class AlertTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    driver::SetAlertAnswerer(answerAlert, &asked);
  }
  void TearDown() override {
    driver::SetAlertAnswerer(nullptr, nullptr);
    ControlsTest::TearDown();
  }
  Asked asked;
};

std::string labelsOf(const char *buttons) {
  std::string out;
  for (const AlertLabel &label : talvenor::app::alertLabels(buttons))
    out += "[" + label.text + "=" + std::to_string(label.answer) + "]";
  return out;
}

TEST(AlertLabels, MarkersQuotesAndEscapes) {
  struct Case {
    const char *buttons, *labels;
  } cases[] = {
      {"^Yes|No|~Cancel", "[Yes=1][No=2][Cancel=0]"},
      {"Save|Discard|Cancel", "[Save=1][Discard=2][Cancel=0]"},
      {"No|^Yes", "[No=2][Yes=1]"},
      {"Ok", "[Ok=1]"},
      {"_Retry|~_Stop", "[Retry=1][Stop=0]"},
      {"A\\|B|C", "[A|B=1][C=0]"},
      {"\"^Save\",\"Don't save\",\"~Cancel\"", "[Save=1][Don't save=2][Cancel=0]"},
      {"One|Two|Three|Four|Five", "[One=1][Two=2][Three=3][Four=4][Five=0]"},
  };
  for (const Case &c : cases) EXPECT_EQ(labelsOf(c.buttons), c.labels) << c.buttons;
}

TEST_F(AlertTest, ThreeLabelsGoToTheHostAlertAndAnswerByRole) {
  struct Case {
    host::AlertAnswer pick;
    int32_t answer;
  } cases[] = {{host::AlertAnswer::Default, 1}, {host::AlertAnswer::Other, 2}, {host::AlertAnswer::Cancel, 0}};
  for (const Case &c : cases) {
    asked.answer = c.pick;
    EXPECT_EQ(TV_AlertRequester(app, nullptr, 4, "Save the changes?", "^Yes|No|~Cancel"), c.answer);
  }
  ASSERT_EQ(asked.requests.size(), 3u);
  const host::AlertRequest &shown = asked.requests[0];
  EXPECT_EQ(shown.defaultLabel, "Yes");
  EXPECT_EQ(shown.otherLabel, "No");
  EXPECT_EQ(shown.cancelLabel, "Cancel");
  EXPECT_EQ(shown.headline, "Save the changes?");
  EXPECT_EQ(shown.explanation, "");

  TV_AlertRequester(app, nullptr, 1, "Done", "Ok");
  EXPECT_EQ(asked.requests.back().cancelLabel, "") << "one button is default and cancel at once";
  EXPECT_EQ(asked.requests.back().otherLabel, "");
}

TEST_F(AlertTest, TheFirstBarSplitsHeadlineFromExplanation) {
  TV_AlertRequester(app, nullptr, 3, "Head|Body|more", "Ok");
  ASSERT_EQ(asked.requests.size(), 1u);
  EXPECT_EQ(asked.requests[0].headline, "Head");
  EXPECT_EQ(asked.requests[0].explanation, "Body|more");
}

TEST_F(AlertTest, BothFormsFormatTheirArgumentsAndNeverTheArgumentsText) {
  TV_AlertRequester(app, nullptr, 2, "%s has %d pages|%s", "Ok", "report.doc", 12, "50%d done");
  const uintptr_t words[] = {reinterpret_cast<uintptr_t>("a%sb"), 7};
  TV_AlertRequesterA(app, nullptr, 2, "%s|%03d", "Ok", words);
  TV_AlertRequesterA(app, nullptr, 2, "100%% sure %s", "Ok", nullptr);
  ASSERT_EQ(asked.requests.size(), 3u);
  EXPECT_EQ(asked.requests[0].headline, "report.doc has 12 pages");
  EXPECT_EQ(asked.requests[0].explanation, "50%d done");
  EXPECT_EQ(asked.requests[1].headline, "a%sb");
  EXPECT_EQ(asked.requests[1].explanation, "007");
  EXPECT_EQ(asked.requests[2].headline, "100% sure <NULL>");
}

TEST_F(AlertTest, ALongMessageEndsAfterAWholeCharacter) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\xc3\xa9";  // é, two bytes each
  TV_AlertRequester(app, nullptr, 1, "%s", "Ok", text.c_str());
  ASSERT_EQ(asked.requests.size(), 1u);
  EXPECT_EQ(asked.requests[0].headline.size(), 254u) << "at most 255 bytes, cut before the split character";
  EXPECT_EQ(asked.requests[0].headline, text.substr(0, 254));
}

TEST_F(ControlsTest, WithoutAnyoneToAnswerAnAlertIsCancelled) {
  EXPECT_EQ(TV_AlertRequester(app, nullptr, 1, "Nobody sees this", "^Yes|~No"), 0);
}

TEST(SaveName, TheExtensionJoinsOrReplacesTheStartName) {
  struct Case {
    const char *start, *extension, *name;
    bool added;
  } cases[] = {
      {"", "txt", "Untitled.txt", true},
      {"", "", "", false},
      {"report.doc", "txt", "report.txt", false},
      {"report.text", "txt", "report.text.txt", true},
      {"report.TXT", "txt", "report.TXT", false},
      {"mytxt", "txt", "mytxt", false},
      {"report", "txt", "report.txt", true},
      {".doc", "txt", ".doc.txt", true},
      {"report.doc", "", "report.doc", false},
      {"report.doc", "toolong", "report.doc", false},
      {"a.b.c", "d", "a.b.d", false},
  };
  for (const Case &c : cases) {
    bool added = !c.added;
    EXPECT_EQ(talvenor::app::saveName(c.start, c.extension, "Untitled", added), c.name)
        << c.start << " " << c.extension;
    EXPECT_EQ(added, c.added) << c.start << " " << c.extension;
  }
}

}  // namespace
