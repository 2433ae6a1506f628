// The clipboard commands on the display's CLIPBOARD selection under the
// private Xvfb, through the run tree's clipboard module, with xclip as the
// other program: CopyText offers the program's text, RTF and (with the
// plain-text filter) UTF-8 text to another client; HTML that another
// client offers pastes with its heading's style; and the program's own
// text, taken by another client and offered back by it, pastes with its
// attributes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "screen_fixture.h"
#include "text/text.h"

namespace clipboard_gtk_test {
namespace {

using screen::ScreenTest;
namespace host = talvenor::host;

constexpr const char *kCtxtType = "application/x-vellumet-ctxt";

bool installed(const char *program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class GtkClipboard : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!installed("xclip")) GTEST_SKIP() << "xclip is not installed (scripts/packages.txt)";
    ASSERT_TRUE(gd->clipboardmodules && !TV_IsListEmpty(gd->clipboardmodules)) << "the clipboard module opens";
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
  }

  void TearDown() override {
    // Taking the selection back ends an xclip that still offers it.
    if (document) host::ClearClipboard(host::SystemClipboard());
    ScreenTest::TearDown();
  }

  // A new text frame holding `text`, all of it selected; its article.
  Article *frameWith(const std::string &text) {
    if (run("DrawColumn 1i 1i 6i 6i") != 1) return nullptr;
    const std::string id = std::to_string(resultInt());
    if (run("SelectText INOBJECT " + id) != 1) return nullptr;
    if (!text.empty() && run("Insert \"" + text + "\"") != 1) return nullptr;
    if (run("SelectText ALL") != 1) return nullptr;
    Article *found = nullptr;
    for (void *node = TV_FirstNode(document->le.articles); node; node = TV_NextNode(node))
      found = static_cast<Article *>(node);
    return found;
  }

  // A shell command run while the loop serves the selection; its output.
  // A command that leaves a process behind (xclip offering the selection)
  // sends that process's output elsewhere, or the output never ends.
  std::string shell(const std::string &command) {
    std::string output;
    bool done = false;
    std::thread worker([&] {
      if (FILE *pipe = popen(("timeout 20 sh -c '" + command + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        pclose(pipe);
      }
      done = true;
    });
    runUntil([&] { return done; }, 25000);
    worker.join();
    return output;
  }

  static std::vector<talvenor::vlm::TextItem> items(const Article *article) {
    const talvenor::vlm::TextBytes text = talvenor::vlm::textBytes(article->text);
    std::vector<talvenor::vlm::TextItem> out;
    const uint8_t *cursor = text.items;
    int32_t left = text.length;
    for (talvenor::vlm::TextItem item; talvenor::vlm::readTextItem(cursor, left, item);) out.push_back(item);
    return out;
  }
  static std::string characters(const Article *article) {
    std::string out;
    for (const auto &item : items(article))
      if (item.character >= 32 && item.character < 127) out += static_cast<char>(item.character);
    return out;
  }
  static bool hasCommand(const Article *article, uint32_t code, const std::string &payload) {
    for (const auto &item : items(article))
      if (!item.character && item.code == code &&
          std::string(reinterpret_cast<const char *>(item.payload), item.length) == payload)
        return true;
    return false;
  }

  Document *document = nullptr;
};

TEST_F(GtkClipboard, CopyTextIsOfferedToAnotherClientAsEachFlavour) {
  ASSERT_NE(frameWith("Copied words"), nullptr) << errorText();
  ASSERT_EQ(run("CopyText"), 1) << errorText();
  const std::string targets = shell("xclip -o -selection clipboard -t TARGETS");
  EXPECT_NE(targets.find(kCtxtType), std::string::npos) << targets;
  EXPECT_NE(targets.find("text/rtf"), std::string::npos) << targets;
  if (std::filesystem::exists(std::filesystem::path(TALVENOR_RUN_DIR) / "Filters" / "ASCII.tfl"))
    EXPECT_NE(targets.find("text/plain;charset=utf-8"), std::string::npos) << targets;
  else
    std::printf("text/plain;charset=utf-8 not looked for: the ASCII filter is not built\n");
  if (!installed("unrtf")) GTEST_SKIP() << "unrtf is not installed (scripts/packages.txt)";
  const std::string text = shell("xclip -o -selection clipboard -t text/rtf | unrtf --text");
  EXPECT_NE(text.find("Copied words"), std::string::npos) << text;
}

TEST_F(GtkClipboard, HtmlOfAnotherClientPastesWithItsHeadingStyle) {
  Article *target = frameWith("");
  ASSERT_NE(target, nullptr) << errorText();
  const std::string page = path("page.html");
  std::ofstream(page) << "<html><body><h1>Head</h1><p>Body text</p></body></html>";
  // xclip goes on offering the page in the background until the
  // selection is taken from it (TearDown takes it).
  shell("xclip -selection clipboard -t text/html -i " + page + " >/dev/null");
  ASSERT_EQ(run("PasteText"), 1) << errorText();
  EXPECT_EQ(characters(target), "HeadBody text");
  EXPECT_TRUE(hasCommand(target, 1, "H1")) << "the heading's style tag";
}

TEST_F(GtkClipboard, TheProgramsTextHeldByAnotherClientPastesWithItsAttributes) {
  Article *source = frameWith("");
  ASSERT_NE(source, nullptr) << errorText();
  ASSERT_EQ(run("SetBold ON"), 1) << errorText();
  ASSERT_EQ(run("Insert \"Bold\""), 1) << errorText();
  ASSERT_EQ(run("SelectText ALL"), 1) << errorText();
  ASSERT_EQ(run("CopyText"), 1) << errorText();
  const std::string copy = path("copy.ctx");
  shell(std::string("xclip -o -selection clipboard -t ") + kCtxtType + " > " + copy);
  ASSERT_GT(std::filesystem::file_size(copy), 12u) << "another client read the program's text";
  shell(std::string("xclip -selection clipboard -t ") + kCtxtType + " -i " + copy + " >/dev/null");
  Article *target = frameWith("");
  ASSERT_NE(target, nullptr) << errorText();
  ASSERT_EQ(run("PasteText"), 1) << errorText();
  EXPECT_EQ(characters(target), "Bold");
  EXPECT_TRUE(hasCommand(target, TEXT_BOLD, std::string(1, '\1'))) << "bold came with the text";
}

}  // namespace
}  // namespace clipboard_gtk_test
