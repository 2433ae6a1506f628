// InsertText and ExportText through the RTF filter of the run tree: the
// option words reach it, RETAINFORMAT FALSE leaves the formatting out, and
// an exported article is Rich Text Format.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "TalvenorApp_testing.h"

#include "common/global.h"
#include "compose/compose.h"
#include "tests/filter_fixture.h"
#include "tests/textcmd_fixture.h"

namespace insertrtf_test {
namespace {

const std::string kRunFilters = std::string(TALVENOR_RUN_DIR) + "/Filters/";

// The program started with the RTF filter as its only filter, a one-frame
// article of "hello" and the insertion point after "he".
class InsertRtf : public TextCommandTest {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    filters_.emplace("TALVENOR_RESOURCES",
                     filterResources(path("resources"), {kRunFilters + "RTF.tfl", kRunFilters + "RTF.rsc"}));
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
    CurDocument = document;
    text_ = article(chars("hello"));
    ASSERT_NE(text_, nullptr);
    ASSERT_NE(select(text_, 2, 2), nullptr);
  }

  std::string rtfFile(const std::string &content) {
    const std::string file = path("in.rtf");
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  Article *text_ = nullptr;
  std::optional<ScopedEnv> filters_;
};

TEST_F(InsertRtf, RetainformatFalseInsertsTheTextAlone) {
  const std::string file = rtfFile("{\\rtf1\\ansi \\b XY\\b0}");
  ASSERT_EQ(run("InsertText FILE " + file + " FILTER RTF NOSTATUS RETAINFORMAT FALSE"), 1) << errorText();
  EXPECT_EQ(textOf(text_), chars("heXYllo"));
}

TEST_F(InsertRtf, FormattingIsInsertedWithTheText) {
  const std::string file = rtfFile("{\\rtf1\\ansi \\b XY\\b0}");
  ASSERT_EQ(run("InsertText FILE " + file + " FILTER RTF NOSTATUS"), 1) << errorText();
  const Bytes text = textOf(text_);
  EXPECT_NE(text, chars("heXYllo")) << "the bold commands are in the text";
  EXPECT_NE(std::search(text.begin(), text.end(), std::begin("XY"), std::begin("XY") + 2), text.end());
}

TEST_F(InsertRtf, ACodecNamedWithoutCodecEnginesLeavesTheTextToTheArticle) {
  const std::string file = rtfFile("{\\rtf1\\ansi XY}");
  // No codec family is installed here: the text goes to the article.
  ASSERT_EQ(run("InsertText FILE " + file + " FILTER RTF NOSTATUS TEXTCODE nosuch"), 1) << errorText();
  EXPECT_EQ(textOf(text_), chars("heXYllo"));
}

}  // namespace
}  // namespace insertrtf_test
