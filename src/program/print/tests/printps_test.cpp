// PrintDocument through the PostScript driver plug-in of the run tree, into
// a disk file: the file is whole, counts its own sheets and runs in
// Ghostscript; separations give a sheet per plate with the plate's name.
#include <stdio.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/object_fixture.h"

namespace printps_test {
namespace {

// A shell command's exit status and what it printed.
int shell(const std::string &command, std::string &output) {
  output.clear();
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveGhostscript() {
  std::string output;
  return shell("command -v gs", output) == 0;
}

class PostScriptJobs : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    startWithLog();
    ASSERT_NE(gd->display, nullptr);
    ASSERT_EQ(initprintsetup(gd->display), 1);
    // The driver of the run tree, sending its jobs into files.
    const TVD_PrinterEntry *entry = nullptr;
    for (void *node = TV_FirstNode(gd->display->printsetup.printers); node && !entry; node = TV_NextNode(node))
      if (!std::strcmp(static_cast<TVD_PrinterEntry *>(node)->drivername, "PostScript"))
        entry = static_cast<TVD_PrinterEntry *>(node);
    ASSERT_NE(entry, nullptr) << "the PostScript driver is in the run tree's Printers folder";
    const char *choice[] = {"SETOUTPUT", entry->drivername, entry->destination,
                            entry->hasdescription ? entry->description : ""};
    TV_SetAppArgCV(vlmApp, 4, choice);
    const char *sendto[] = {"SETOUTPUT2", "SENDTO", "DISKFILE"};
    TV_SetAppArgCV(vlmApp, 3, sendto);
    TVD_LoadPrintSettings(gd->display);
    ASSERT_STREQ(gd->display->printsetup.drivername, "PostScript");
    ASSERT_NE(gd->display->printsetup.settings, nullptr);
  }

  // Prints with the words into a new file and answers its CR LF lines.
  std::vector<std::string> print(const std::string &words) {
    file = path("job" + std::to_string(++jobs) + ".ps");
    EXPECT_EQ(run("PrintDocument " + words + " DISKFILE '" + file + "'"), 1) << words << ": " << errorText();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at) + " (no line end)");
    return lines;
  }

  // Ghostscript runs the file silently and its bounding-box device counts
  // its pages; -1 when it fails.
  int ghostscriptPages() const {
    std::string output;
    EXPECT_EQ(shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file + "'", output), 0) << output;
    EXPECT_EQ(output, "");
    if (shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + file + "'", output) != 0) return -1;
    int pages = 0;
    std::istringstream in(output);
    for (std::string word; in >> word;) pages += word == "%%BoundingBox:";
    return pages;
  }

  static std::vector<std::string> starting(const std::vector<std::string> &lines, const std::string &start) {
    std::vector<std::string> found;
    for (const std::string &line : lines)
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  }

  std::string file;
  int jobs = 0;
};

// The gather pass opens the document before the sheets are known, so the
// header leaves the count to the trailer, which counts the sheets sent.
TEST_F(PostScriptJobs, AThreePageDocumentIsAWholeFileThatCountsItsPages) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  Document *three = VLM_TestCreateDocument(3, 0);
  ASSERT_NE(three, nullptr);
  const std::vector<std::string> lines = print("DOCUMENT '" + talvenor::vlm::nameText(three->le.name) + "'");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "%!PS-Adobe-3.0");
  EXPECT_EQ(lines.back(), "%%EOF");
  EXPECT_EQ(starting(lines, "%%Pages:"), (std::vector<std::string>{"%%Pages: (atend)", "%%Pages: 3"}));
  EXPECT_EQ(starting(lines, "%%Page: "), (std::vector<std::string>{"%%Page: 1 1", "%%Page: 2 2", "%%Page: 3 3"}));
  EXPECT_EQ(ghostscriptPages(), 3);
  EXPECT_FALSE(std::ifstream(file + ".part").good()) << "the file took its target's place";
}

// A job that fails half-way leaves the file it was to replace as it was,
// and nothing beside it: the driver paints nothing yet, so a box fails the
// job.
TEST_F(PostScriptJobs, AFailedJobLeavesTheFileItWasToReplace) {
  ASSERT_NE(drawBox("1i 1i 2i 2i PAGE 1"), nullptr) << errorText();
  ASSERT_EQ(run("Filled ON"), 1);
  file = path("kept.ps");
  std::ofstream(file, std::ios::binary) << "the last good job";
  EXPECT_EQ(run("PrintDocument PAGE 1 DISKFILE '" + file + "'"), 0);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "the last good job");
  EXPECT_FALSE(std::ifstream(file + ".part").good());
}

// Separating a page with one spot colour sends five sheets: the four
// process plates and the spot colour's, each selected by name. The driver
// paints nothing yet, so the page holds an object of the logging kind,
// which draws nothing and reports the colours of a Gold box kept on
// another page.
TEST_F(PostScriptJobs, SeparationsSendASheetPerPlate) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  ASSERT_EQ(run("NewStyleTag Gold COLOR"), 1) << errorText();
  ASSERT_EQ(run("BEGINSTYLETAG"), 1);
  ASSERT_EQ(run("SetColor CMYK 0 20 80 10 SPOT STYLETAG Gold"), 1) << errorText();
  ASSERT_EQ(run("ENDSTYLETAG"), 1);
  Object *gold = drawBox("1i 1i 2i 2i PAGE 2");
  ASSERT_NE(gold, nullptr) << errorText();
  ASSERT_EQ(run("SetColorStyle Gold FILL"), 1) << errorText();
  ASSERT_EQ(run("Filled ON"), 1);
  ASSERT_NE(logged(page1), nullptr);
  log.hook = [](uint32_t event, const TagItem *tags, void *box) {
    if (event == OBJEVENT_COLORLIST) VLM_BuildColorListFS(static_cast<Object *>(box), tags, OBFLAG_FILLED);
  };
  log.hookdata = gold;
  const std::vector<std::string> lines = print("PAGE 1 OUTPUT SEPARATIONS");
  ASSERT_FALSE(lines.empty());
  std::vector<std::string> plates;
  for (const std::string &line : lines)
    if (line.rfind("K` ", 0) == 0 || line.rfind("O` ", 0) == 0) plates.push_back(line.substr(3, line.find("P ") - 2));
  EXPECT_EQ(plates, (std::vector<std::string>{"cP", "mP", "yP", "kP", "(Gold) spotP"}));
  EXPECT_EQ(starting(lines, "%%Page: ").size(), 5u);
  EXPECT_EQ(starting(lines, "%%Pages:"), (std::vector<std::string>{"%%Pages: (atend)", "%%Pages: 5"}));
  EXPECT_EQ(ghostscriptPages(), 5);
}

}  // namespace
}  // namespace printps_test
