// The PDF export dialog on the no-display backend, answered as a person
// answers it (tabs, pop-up choices, check boxes, typing): the line it runs
// and records, the file that line writes (judged by qpdf where it is
// installed), and the settings the document keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pdf/pdf.h"
#include "print/print.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"

namespace pdf_req_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kDialog = 3162;

bool haveCommand(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command prints, with its exit status.
std::string output(const std::string &command, int *status = nullptr) {
  std::string text;
  if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int result = pclose(pipe);
    if (status) *status = result;
  }
  return text;
}

host::Window *windowOf(WindowHandle *requester) { return static_cast<host::Window *>(requester->hostwindow); }

void tab(WindowHandle *r, int32_t index) {
  driver::ChooseTab(static_cast<host::View *>(requesterControl(r, 90)->view), index);
  driver::RunUntilIdle();
}
void choose(WindowHandle *r, uint16_t id, int32_t position) {
  ASSERT_TRUE(choosePopupItem(r, id, position)) << "pop-up " << id;
}
void click(WindowHandle *r, uint16_t id) {
  clickRequesterControl(r, id);
  driver::RunUntilIdle();
}
void type(WindowHandle *r, uint16_t id, const char *text) {
  TV_SetReqObjAttr(r, id, CTRLATTR_String, "", TAG_END);
  click(r, id);
  driver::TypeText(windowOf(r), text, 0);
  driver::RunUntilIdle();
}
bool disabled(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_Disabled) != 0; }
std::string textOf(WindowHandle *r, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(r, id, CTRLATTR_String));
  return text ? text : "";
}

class PDFDialog : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(3, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(VLM_TestOpenDWindow(document, 600, 400, 100), nullptr);
    target = path("out.pdf");
    driver::SetFileDialogAnswerer(answerFile, this);
  }
  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_TestSetRequesterHook(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  static host::FileDialogAnswer answerFile(const host::FileDialogRequest &, void *data) {
    auto *self = static_cast<PDFDialog *>(data);
    ++self->filesAsked;
    return {true, {self->target}};
  }

  // The lines recorded while the user answers the dialog with `act` and
  // then presses `button` (1 export, 2 cancel).
  std::vector<std::string> answer(const std::function<void(WindowHandle *)> &act, uint16_t button = 1) {
    RequesterUser user;
    user.parts[kDialog] = [&](WindowHandle *r) {
      act(r);
      clickRequesterControl(r, button);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    EXPECT_EQ(run("StartRecording"), 1);
    Rsave_pdf();
    TV_TestSetRequesterHook(nullptr, nullptr);
    opened = user.opened;
    return recordedCommands();
  }

  // The path of the window's layout element as the line writes it (the
  // current document's is empty).
  std::string documentPath() {
    char *path = VLM_BuildLayoutElementPath(&document->le);
    std::string text = path ? path : "";
    TV_FreeString(path);
    return text.empty() ? "\"\"" : text;
  }

  Document *document = nullptr;
  std::string target;  // in the test's own folder, named in SetUp
  int filesAsked = 0;
  std::vector<uint16_t> opened;
};

// Each setting made on its page, the recorded line it gives, and the file
// that line writes. The recorded line never holds a password.
TEST_F(PDFDialog, SettingsBecomeTheLineAndTheFileItWrites) {
  if (!haveCommand("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string base = "COMPRESSION FLATE PICTURECOMPRESSION FLATE ENCODING NONE FONTEMBEDDING NORMAL";
  struct Case {
    const char *name;
    std::function<void(WindowHandle *)> act;
    std::string line;
    bool encrypted;
  };
  const std::string doc = documentPath();
  const std::vector<Case> cases = {
      {"defaults", [](WindowHandle *) {},
       "EXPORTPDF DOCUMENT \"\" OUTPUT COLOR " + base +
           " ENCRYPTION NONE PAGEMODE USENONE BOOKMARKS ON INCLUDETOC INCLUDEMARKS ALERT",
       false},
      {"page range kind 3 with its text",
       [](WindowHandle *r) {
         choose(r, 101, 3);
         type(r, 102, "2-3");
       },
       "EXPORTPDF PAGERANGE " + doc + " 2-3 OUTPUT COLOR " + base +
           " ENCRYPTION NONE PAGEMODE USENONE BOOKMARKS ON INCLUDETOC INCLUDEMARKS ALERT",
       false},
      {"bookmarks on with the table of contents only", [](WindowHandle *r) { click(r, 112); },
       "EXPORTPDF DOCUMENT \"\" OUTPUT COLOR " + base +
           " ENCRYPTION NONE PAGEMODE USENONE BOOKMARKS ON INCLUDETOC ALERT",
       false},
      {"greyscale, full screen, bookmarks off",
       [](WindowHandle *r) {
         choose(r, 100, 0);
         click(r, 113);
         click(r, 110);
       },
       "EXPORTPDF DOCUMENT \"\" OUTPUT GRAYSCALE " + base + " ENCRYPTION NONE PAGEMODE FULLPAGE BOOKMARKS OFF ALERT",
       false},
      {"compression none, pictures JPEG at 60, ASCII85, down-sampled",
       [](WindowHandle *r) {
         tab(r, 1);
         choose(r, 200, 0);
         choose(r, 201, 2);
         choose(r, 202, 1);
         TV_SetReqObjAttr(r, 220, CTRLATTR_Current, 60, TAG_END);
         click(r, 210);
         type(r, 211, "300");
         type(r, 212, "100");
       },
       "EXPORTPDF DOCUMENT \"\" OUTPUT COLOR COMPRESSION NONE PICTURECOMPRESSION JPEG ENCODING ASCII85 "
       "FONTEMBEDDING NORMAL ENCRYPTION NONE PAGEMODE USENONE PICTUREQUALITY 60 PICTUREDOWNSAMPLE 300 100 "
       "BOOKMARKS ON INCLUDETOC INCLUDEMARKS ALERT",
       false},
      {"128-bit encryption without printing",
       [](WindowHandle *r) {
         tab(r, 2);
         choose(r, 300, 2);
         type(r, 301, "o");
         type(r, 302, "u");
         click(r, 310);
       },
       "EXPORTPDF DOCUMENT \"\" OUTPUT COLOR " + base +
           " ENCRYPTION 128BITRC4 NOPRINT PAGEMODE USENONE BOOKMARKS ON INCLUDETOC INCLUDEMARKS ALERT",
       true},
      {"every font embedded",
       [](WindowHandle *r) {
         tab(r, 3);
         choose(r, 400, 2);
       },
       "EXPORTPDF DOCUMENT \"\" OUTPUT COLOR COMPRESSION FLATE PICTURECOMPRESSION FLATE ENCODING NONE "
       "FONTEMBEDDING ALL ENCRYPTION NONE PAGEMODE USENONE BOOKMARKS ON INCLUDETOC INCLUDEMARKS ALERT",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VLM_DefaultPDFSettings(&document->pdf);
    std::filesystem::remove(target);
    const std::vector<std::string> lines = answer(c.act);
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[0].find("PASSWORD"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(target));
    int status = 0;
    const std::string password = c.encrypted ? "--password=u " : "";
    EXPECT_EQ((output("qpdf " + password + "--check \"" + target + "\"", &status), status), 0);
    if (c.encrypted) {
      const std::string shown = output("qpdf --password=u --show-encryption \"" + target + "\"");
      EXPECT_NE(shown.find("R = 3"), std::string::npos) << shown;
      EXPECT_NE(shown.find("print low resolution: not allowed"), std::string::npos) << shown;
      output("qpdf --password=wrong --check \"" + target + "\"", &status);
      EXPECT_NE(status, 0) << "a wrong password opens the file";
    }
  }
}

// The encrypted line runs with its passwords but is recorded without them;
// replayed, that line is refused with Invalid Parameter and writes nothing
// rather than an unprotected file.
TEST_F(PDFDialog, ARecordedEncryptedLineHoldsNoPasswordAndReplayedIsRefused) {
  const std::vector<std::string> lines = answer([](WindowHandle *r) {
    tab(r, 2);
    choose(r, 300, 1);
    type(r, 301, "owner-secret");
    type(r, 302, "user-secret");
  });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("secret"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("PASSWORD"), std::string::npos) << lines[0];
  ASSERT_TRUE(std::filesystem::exists(target)) << "the export itself had its passwords";
  if (haveCommand("qpdf")) {
    int status = 0;
    output("qpdf --password=user-secret --check \"" + target + "\"", &status);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(document->pdf.ownerpassword[0], 0) << "the document keeps no password";
  EXPECT_EQ(document->pdf.userpassword[0], 0);
  EXPECT_EQ(document->pdf.encryption, 1);
  // The line replayed: refused, nothing written.
  std::filesystem::remove(target);
  filesAsked = 0;
  std::string replayed = lines[0];
  replayed.insert(replayed.find(' '), " FILE \"" + target + "\"");
  EXPECT_EQ(run(replayed), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_FALSE(std::filesystem::exists(target));
}

// The range typed in displayed numbers is simplified; a range that ends
// in a dash loses it, and an empty range stays an empty word.
TEST_F(PDFDialog, PageRangeTextsAreSimplified) {
  const std::string doc = documentPath();
  struct Case {
    const char *typed;
    std::string words;
  } cases[] = {{"2-", "PAGERANGE " + doc + " 2 "},
               {"", "PAGERANGE " + doc + " \"\" "},
               {"1, 3", "PAGERANGE " + doc + " 1.3 "},
               {"x-y", "PAGERANGE " + doc + " \"\" "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    const std::vector<std::string> lines = answer([&](WindowHandle *r) {
      choose(r, 101, 3);
      type(r, 102, c.typed);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 10 + c.words.size()), "EXPORTPDF " + c.words) << lines[0];
    EXPECT_STREQ(document->pdf.pagerange, c.typed);
  }
}

// Controls follow the switches they depend on, and what was typed on a
// page survives going to another page and back.
TEST_F(PDFDialog, DependentControlsAndTabsKeepWhatWasTyped) {
  std::vector<bool> seen;
  std::string kept;
  answer(
      [&](WindowHandle *r) {
        seen.push_back(disabled(r, 102));  // kind 0: the range is off
        choose(r, 101, 3);
        seen.push_back(disabled(r, 102));
        type(r, 102, "3");
        click(r, 110);  // bookmarks off
        seen.push_back(disabled(r, 111));
        tab(r, 1);
        seen.push_back(disabled(r, 220));  // pictures FLATE: no quality
        seen.push_back(disabled(r, 211));
        choose(r, 201, 3);
        seen.push_back(disabled(r, 220));
        tab(r, 2);
        seen.push_back(disabled(r, 301));
        choose(r, 300, 1);
        seen.push_back(disabled(r, 301));
        tab(r, 0);
        kept = textOf(r, 102);
      },
      2);
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true, true, false, true, false}));
  EXPECT_EQ(kept, "3");
}

// Cancel changes nothing and exports nothing; Export with nothing changed
// exports without marking the document changed; a change is kept and
// marks it.
TEST_F(PDFDialog, CancelKeepsTheSettingsAndExportKeepsTheChanges) {
  document->le.status &= ~NODE_CHANGED;
  const PDFSettings before = document->pdf;
  EXPECT_TRUE(answer([](WindowHandle *r) { choose(r, 100, 0); }, 2).empty());
  EXPECT_EQ(filesAsked, 0);
  EXPECT_EQ(document->pdf.output, before.output);
  EXPECT_EQ(answer([](WindowHandle *) {}).size(), 1u);
  EXPECT_EQ(document->le.status & NODE_CHANGED, 0u);
  EXPECT_EQ(answer([](WindowHandle *r) { choose(r, 100, 0); }).size(), 1u);
  EXPECT_EQ(document->pdf.output, 0);
  EXPECT_NE(document->le.status & NODE_CHANGED, 0u);
  EXPECT_EQ(filesAsked, 2);
}

// Without a document window the item opens nothing.
TEST_F(PDFDialog, WithoutAWindowNothingOpens) {
  VLM_TestCloseDWindow(CurDWindow);
  ASSERT_EQ(CurDWindow, nullptr);
  EXPECT_TRUE(answer([](WindowHandle *) {}).empty());
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace pdf_req_test
