// InsertText through a text filter: the filter is handed the command's
// first word and its own option words alone, and what it reads goes into
// the text at the selection, in one undo step.
#include <fstream>
#include <optional>
#include <string>

#include "TalvenorApp_testing.h"

#include "common/global.h"
#include "compose/compose.h"
#include "tests/filter_fixture.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"

namespace inserttext_test {
namespace {

const std::string kTextFilter = std::string(TALVENOR_TEST_PLUGIN_DIR) + "/Texts/wordtext.tfl";

// The program started with the test text filter as its only filter, a
// one-frame article of "hello" and the insertion point after "he".
class InsertText : public TextCommandTest {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), {kTextFilter}));
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    CurDocument = document;
  }

  // A file the filter reads, holding `text` after its first line.
  std::string textFile(const std::string &name, const std::string &text) {
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary) << "WORDTEXT\n" << text;
    return file;
  }

  // The words the filter was handed last.
  static std::string filterWords() { return keptWords(kTextFilter, "wordtext_lastwords"); }

  std::optional<ScopedEnv> filters_;
};

TEST_F(InsertText, TheFilterIsHandedItsOptionWordsAlone) {
  const std::string file = textFile("in.wtx", "XY");
  struct Case {
    std::string line, handed;
  };
  const Case cases[] = {
      {"InsertText FILE " + file + " NOSTATUS KEEPSTYLES", "InsertText KEEPSTYLES"},
      {"InsertText FILTER wordtext FILE " + file + " STATUS A B", "InsertText A B"},
      {"InsertText FILE " + file, "InsertText"},
      // AUTO chooses without asking, and stays in the list.
      {"InsertText AUTO FILE " + file + " C", "InsertText AUTO C"},
      {"InsertText C FILE " + file + " STATUS D", "InsertText C D"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Article *text = article(chars("hello"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(select(text, 2, 2), nullptr);
    ASSERT_EQ(run(c.line), 1) << errorText();
    EXPECT_EQ(filterWords(), c.handed);
    EXPECT_EQ(textOf(text), chars("heXYllo")) << "the file's text at the insertion point";
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_EQ(textOf(text), chars("hello")) << "one undo step takes it back";
    VLM_ClearTextSelection(document);
  }
}

TEST_F(InsertText, AFailedLoadLeavesNoUndoStep) {
  Article *text = article(chars("hello"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(select(text, 5, 5), nullptr);
  const std::string damaged = textFile("damaged.wtx", "FAIL"), other = path("plain.txt");
  std::ofstream(other) << "not ours";
  const uint16_t steps = document->undocount;
  EXPECT_EQ(run("InsertText FILE " + damaged + " NOSTATUS X"), 0);
  EXPECT_EQ(filterWords(), "InsertText X") << "the filter began the load and failed it";
  EXPECT_EQ(run("InsertText FILE " + other + " NOSTATUS"), 0) << "no filter takes the file";
  EXPECT_EQ(run("InsertText FILTER wordtext FILE " + other + " NOSTATUS"), 0) << "the filter named refuses it";
  EXPECT_EQ(document->undocount, steps);
  EXPECT_EQ(textOf(text), chars("hello"));
}

}  // namespace
}  // namespace inserttext_test
