// PrintDocument on the display library's test PostScript driver, read
// back from its job log: copies with and without collation on printers
// that do and do not make copies, the display mode the objects meet,
// imposition words, the printed date and time fields, no pages; and the
// sheet loop with mail merge, one record per placement.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../../libs/disp/tests/plugins/testprinter.h"
#include "host_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "tests/command_bytes.h"
#include "print/tests/merge_value.h"
#include "tests/object_fixture.h"
#include "text/text.h"

namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr COORD kLetterWidth = 15544800, kLetterHeight = 20116800;

// What the objects met while they drew (not while the output gathered):
// the output's display mode and the merge variable's value.
struct Drawing {
  const Variable *variable = nullptr;
  std::vector<uint32_t> modes;
  std::vector<std::string> values;
};

void noteDrawing(uint32_t event, const TagItem *tags, void *data) {
  if (event != OBJEVENT_REFRESH) return;
  auto &drawing = *static_cast<Drawing *>(data);
  drawing.modes.push_back(
      static_cast<uint32_t>(TVD_GetOutputAttrTag(talvenor::vlm::outputOf(tags), OUTATTR_DisplayFlags)));
  drawing.values.push_back(mergeValue(drawing.variable));
}

class PrintJobs : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    startWithLog(true);
    ASSERT_NE(gd->display, nullptr);
    ASSERT_EQ(initprintsetup(gd->display), 1);
    choosePostScript();
    ASSERT_NE(driver, nullptr);
    TV_strncpy(driver->log, path("job.log").c_str(), TESTPRINTER_PATH - 1);
    answer(1);
    // Two pages of their own, no spread, each with an object that logs.
    document = VLM_TestCreateDocument(2, 0);
    ASSERT_NE(document, nullptr);
    for (int32_t number : {1, 2}) ASSERT_NE(logged(VLM_FindPage(&document->le, number)), nullptr);
    log.hook = noteDrawing;
    log.hookdata = &drawing;
  }

  // A built-in choice (the PostScript or the Bitmap driver), with the
  // settings its driver makes, as a saved setting would choose it.
  void choosePrinter(const char *name) {
    for (void *node = TV_FirstNode(gd->display->printsetup.printers); node; node = TV_NextNode(node)) {
      const auto *entry = static_cast<TVD_PrinterEntry *>(node);
      if (std::strcmp(entry->drivername, name) != 0) continue;
      const char *words[] = {"SETOUTPUT", entry->drivername, entry->destination,
                             entry->hasdescription ? entry->description : ""};
      TV_SetAppArgCV(vlmApp, 4, words);
      TVD_LoadPrintSettings(gd->display);
    }
    ASSERT_STREQ(gd->display->printsetup.drivername, name);
    auto *module = static_cast<ModuleNode *>(TV_FindNodeName(gd->display->printerdrivers, name, SORT_CASE, nullptr));
    ASSERT_NE(module, nullptr);
    driver = static_cast<TestPrinter *>(module->instance);
  }
  void choosePostScript() { choosePrinter("PostScript"); }

  // The driver writes its own file (no spool, no CUPS), on Letter paper,
  // and makes copies when asked.
  void answer(int32_t makesCopies) {
    const TestPrinterAnswer answers[] = {{DRVTAG_OwnFile, 1},
                                         {DRVTAG_PaperWidth, kLetterWidth},
                                         {DRVTAG_PaperHeight, kLetterHeight},
                                         {DRVTAG_Copies, makesCopies}};
    std::copy(std::begin(answers), std::end(answers), driver->answers);
    driver->answerCount = static_cast<int32_t>(std::size(answers));
  }

  std::string documentWords() const { return "DOCUMENT '" + talvenor::vlm::nameText(document->le.name) + "'"; }

  // The lines the driver logged since the last call.
  std::vector<std::string> takeLog() {
    std::vector<std::string> lines;
    std::ifstream in(driver->log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(driver->log);
    return lines;
  }

  // The value of a tag on a line of the log, as the log shows it; "-"
  // when the line has none.
  static std::string tagOn(const std::string &line, const char *tag) {
    const size_t at = line.find(std::string(" ") + tag + "=");
    if (at == std::string::npos) return "-";
    const size_t start = at + std::strlen(tag) + 2;
    return line.substr(start, line.find(' ', start) - start);
  }
  static bool is(const std::string &line, const char *command) {
    return line.rfind(std::string(command) + " ", 0) == 0;
  }

  // The copies the output was opened for, and the sheet name of each tile.
  struct Job {
    std::string copies;
    std::vector<std::string> tiles;
    int32_t pages = 0;  // page brackets of placements and objects
  };
  Job job() {
    Job out;
    for (const std::string &line : takeLog()) {
      if (is(line, "OpenOutput")) out.copies = tagOn(line, "0x80000192");
      if (is(line, "BeginTile")) out.tiles.push_back(tagOn(line, "0x80000029"));
      if (is(line, "BeginPage")) ++out.pages;
    }
    return out;
  }

  Variable *mergeVariable(const char *name, uint32_t column) {
    Variable *variable = VLM_CreateVar(&document->le);
    if (!variable || !VLM_SetVarName(&document->le, variable, name)) return nullptr;
    variable->flags |= VARIABLEFLAG_MERGE;
    variable->column = column;
    return variable;
  }

  std::string mergeFile(const std::string &text) {
    const std::string file = path("records.txt");
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  TestPrinter *driver = nullptr;
  Drawing drawing;
};

using Names = std::vector<std::string>;

// Collated copies repeat the sheet list; uncollated ones are the printer's
// when it makes copies, else each sheet is sent again at once.
TEST_F(PrintJobs, CopiesAreCollatedMadeByThePrinterOrRepeated) {
  struct Case {
    const char *words;
    int32_t makesCopies;
    const char *copies;
    Names tiles;
  } cases[] = {
      {"COPIES 3 COLLATE ON", 1, "1", {"\"1\"", "\"2\"", "\"1\"", "\"2\"", "\"1\"", "\"2\""}},
      {"COPIES 3 COLLATE ON", 0, "1", {"\"1\"", "\"2\"", "\"1\"", "\"2\"", "\"1\"", "\"2\""}},
      {"COPIES 3", 1, "3", {"\"1\"", "\"2\""}},
      {"COPIES 3", 0, "1", {"\"1\"", "\"1\"", "\"1\"", "\"2\"", "\"2\"", "\"2\""}},
      {"COPIES 0 COLLATE ON", 1, "1", {}},
      {"COPIES 0", 0, "1", {}},
      {"COPIES -2", 0, "1", {}},
      {"", 0, "1", {"\"1\"", "\"2\""}},
  };
  for (const Case &c : cases) {
    answer(c.makesCopies);
    ASSERT_EQ(run("PrintDocument " + documentWords() + " " + c.words), 1) << c.words << ": " << errorText();
    const Job printed = job();
    EXPECT_EQ(printed.copies, c.copies) << c.words << " makes copies " << c.makesCopies;
    EXPECT_EQ(printed.tiles, c.tiles) << c.words << " makes copies " << c.makesCopies;
    EXPECT_EQ(driver->openJobs, 0) << c.words;
  }
}

// The display mode reaches the output the objects draw on; only the
// printing pass draws.
TEST_F(PrintJobs, PicturesAndDrawingsOffChooseTheDisplayMode) {
  const struct {
    const char *words;
    uint32_t mode;
  } cases[] = {{"", 12}, {"PICTURES OFF", 8}, {"DRAWINGS OFF", 4}, {"PICTURES OFF DRAWINGS OFF", 0}};
  for (const auto &c : cases) {
    drawing.modes.clear();
    ASSERT_EQ(run("PrintDocument " + documentWords() + " " + c.words), 1) << c.words << ": " << errorText();
    EXPECT_EQ(drawing.modes, std::vector<uint32_t>(2, c.mode)) << c.words;
    takeLog();
  }
}

// A signature needs its three words: with two the pages print one a sheet.
TEST_F(PrintJobs, ASignatureWithoutItsOffsetPrintsNormally) {
  ASSERT_EQ(run("PrintDocument " + documentWords() + " IMPOSITION SIGNATURE 2 1"), 1) << errorText();
  Job printed = job();
  EXPECT_EQ(printed.tiles, (Names{"\"1\"", "\"2\""}));
  EXPECT_EQ(printed.pages, 2) << "each page's objects in their own bracket";
  ASSERT_EQ(run("PrintDocument " + documentWords() + " IMPOSITION SIGNATURE 2 1 0"), 1) << errorText();
  printed = job();
  EXPECT_EQ(printed.tiles.size(), 1u) << "both pages on one signature sheet";
  EXPECT_EQ(printed.pages, 4) << "a page bracket for each placement and one for its objects";
}

// Nothing to print is the page lookup's error, and nothing reaches a printer.
TEST_F(PrintJobs, NoPagesIsError1005) {
  EXPECT_EQ(run("PrintDocument PAGERANGE '" + talvenor::vlm::nameText(document->le.name) + "' 40-50"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPAGE));
  for (const std::string &line : takeLog()) EXPECT_TRUE(is(line, "outputq")) << "only the printer's defaults: " << line;
}

// The document bracket carries the copies and the document's texts.
TEST_F(PrintJobs, TheDocumentBracketNamesTheDocument) {
  ASSERT_EQ(run("SetDocumentAuthor Ann"), 1) << errorText();
  ASSERT_EQ(run("PrintDocument " + documentWords() + " COPIES 2"), 1) << errorText();
  std::string bracket;
  for (const std::string &line : takeLog())
    if (is(line, "BeginDocument")) bracket = line;
  EXPECT_EQ(tagOn(bracket, "0x80000192"), "2") << bracket;
  EXPECT_NE(bracket.find(" 0x80000029=u\"" + talvenor::vlm::nameText(document->le.name) + "\" "), std::string::npos)
      << bracket;
  EXPECT_EQ(tagOn(bracket, "0x8000002B"), "u\"Ann\"") << bracket;
}

// Printed-date fields recompose on the first print of a day, printed-time
// fields on every print.
TEST_F(PrintJobs, PrintingAgainTheSameDayRecomposesOnlyTheTimeFields) {
  constexpr uint32_t kPrinted = 5;
  Article *article = VLM_CreateArticle(&document->le, nullptr);
  ASSERT_NE(article, nullptr);
  const Bytes date = cmd(TEXT_DATE, V(kPrinted), TEXTFLAG_INLINE);
  const Bytes text = date + cmd(TEXT_TIME, V(kPrinted), TEXTFLAG_INLINE);
  const auto split = static_cast<uint32_t>(date.size());
  document->printeddate = 0;  // printed on another day
  // The frames stand on a page the command does not print.
  Page *elsewhere = VLM_AutoPage(&document->le, 5, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  for (const auto &[start, end] : {std::pair{0u, split}, std::pair{split, static_cast<uint32_t>(text.size())}}) {
    Object *frame = VLM_NewObject(elsewhere, sizeof(Box), 1, nullptr);
    ASSERT_NE(frame, nullptr);
    frame->kind = KIND_BOX;
    ASSERT_NE(VLM_AddContainer(article, frame, nullptr, nullptr), 0);
    auto *container = static_cast<Container *>(TV_LastNode(article->containers));
    container->textstart = start;
    container->textend = end;
  }
  const auto length = static_cast<int32_t>(text.size());
  ASSERT_NE(TV_MHRealloc(article->text, TEXTSTREAM_HEADER + text.size()), 0);
  std::memcpy(article->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(article->text->data) + TEXTSTREAM_HEADER, text.data(), text.size());
  const auto marks = [&] {
    std::vector<bool> found;
    for (void *node = TV_FirstNode(article->containers); node; node = TV_NextNode(node)) {
      auto *container = static_cast<Container *>(node);
      found.push_back(container->flags & CONTAINER_LINES);
      container->flags = 0;
    }
    return found;
  };
  marks();
  ASSERT_EQ(run("PrintDocument PAGE 1"), 1) << errorText();
  EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
  EXPECT_EQ(document->printeddate, TV_GetDate());
  ASSERT_EQ(run("PrintDocument PAGE 1"), 1) << errorText();
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
}

// Every record prints the whole sheet list; on sheets of placements each
// placement after the first takes the next record, and placing stops when
// the records run out.
TEST_F(PrintJobs, MailMergeTakesARecordPerPlacement) {
  drawing.variable = mergeVariable("Name", 1);
  ASSERT_NE(drawing.variable, nullptr);
  std::string records;
  for (int i = 1; i <= 45; ++i) records += "r" + std::to_string(i) + "\n";
  const std::string file = mergeFile(records);
  Names all;
  for (int i = 1; i <= 45; ++i) all.push_back("r" + std::to_string(i));

  // Repeating sheets of 3 x 10 placements: 30 records, then 15 and 15 empty.
  ASSERT_EQ(run("PrintDocument PAGE 1 SCALE 5 IMPOSITION REPEATING 3 10 0 0 MAILMERGE ON FILE '" + file + "'"), 1)
      << errorText();
  Job printed = job();
  EXPECT_EQ(printed.tiles.size(), 2u);
  EXPECT_EQ(printed.pages, 2 * 45) << "each placement's bracket and its object's";
  EXPECT_EQ(drawing.values, all);

  // Thumbnails advance a record per placement too.
  drawing.values.clear();
  const std::string five = mergeFile("a\nb\nc\nd\ne\n");
  ASSERT_EQ(run("PrintDocument " + documentWords() + " THUMBNAILS ON SCALE 10 MAILMERGE ON FILE '" + five + "'"), 1)
      << errorText();
  printed = job();
  EXPECT_EQ(printed.tiles.size(), 3u) << "a sheet of two thumbnails for a, b; c, d; and e";
  EXPECT_EQ(drawing.values, (Names{"a", "b", "c", "d", "e"}));

  // A normal sheet list prints whole for each record, in the range asked for.
  drawing.values.clear();
  ASSERT_EQ(run("PrintDocument " + documentWords() + " MAILMERGE ON FILE '" + five + "' FIRSTRECORD 2 LASTRECORD 3"), 1)
      << errorText();
  printed = job();
  EXPECT_EQ(printed.tiles, (Names{"\"1\"", "\"2\"", "\"1\"", "\"2\""}));
  EXPECT_EQ(drawing.values, (Names{"b", "b", "c", "c"}));
  EXPECT_EQ(mergeValue(drawing.variable), "c") << "the variables keep the last record";
}

// A raster printer prints a tile in strips; every strip places the same
// records, the first placement showing the tile's first record in each.
TEST_F(PrintJobs, EveryStripOfATileShowsTheSameRecords) {
  choosePrinter("Bitmap");
  ASSERT_NE(driver, nullptr);
  // 72 dpi in strips of two inches, on Letter paper.
  const TestPrinterAnswer answers[] = {{TAG_USER + 0x79, 3},
                                       {TAG_USER + 0x7A, 72},
                                       {TAG_USER + 0x7B, 72},
                                       {DRVTAG_PaperWidth, kLetterWidth},
                                       {DRVTAG_PaperHeight, kLetterHeight},
                                       {TAG_USER + 0x7D, 1}};
  std::copy(std::begin(answers), std::end(answers), driver->answers);
  driver->answerCount = static_cast<int32_t>(std::size(answers));
  drawing.variable = mergeVariable("Name", 1);
  ASSERT_NE(drawing.variable, nullptr);
  // An object over the whole of page 1 draws in every strip.
  Page *page = VLM_FindPage(&document->le, 1);
  CBBox whole{};
  VLM_GetPageDimensions(page, &whole);
  ASSERT_NE(logged(page, whole), nullptr);
  log.answers[OBJEVENT_REFRESH] = 1;
  const std::string file = mergeFile("r1\nr2\nr3\n");
  // Two placements a sheet, one above the other: the second lies below the
  // paper, but takes its record in every strip.
  ASSERT_EQ(run("PrintDocument PAGE 1 IMPOSITION REPEATING 1 2 0 0 MAILMERGE ON FILE '" + file + "'"), 1)
      << errorText();
  // The objects of the first placement draw in every strip with the tile's
  // first record; the second placement, whose top edge touches the
  // paper's foot, draws in the last strip with the next record.
  const auto count = [&](const char *value) { return std::count(drawing.values.begin(), drawing.values.end(), value); };
  const auto first = count("r1"), second = count("r2"), next = count("r3");
  EXPECT_GE(first, 4) << "two objects in at least two strips";
  EXPECT_EQ(first, next) << "each sheet's first placement shows its own record in every strip";
  Names expected(static_cast<size_t>(first), "r1");
  expected.insert(expected.end(), static_cast<size_t>(second), "r2");
  expected.insert(expected.end(), static_cast<size_t>(next), "r3");
  EXPECT_EQ(drawing.values, expected);
}

// Without a file that opens the merge file is asked for; a cancel fails
// the command and leaves the job closed.
TEST_F(PrintJobs, AMergeFileThatIsNotChosenFailsTheCommand) {
  ASSERT_NE(mergeVariable("Name", 1), nullptr);
  EXPECT_EQ(run("PrintDocument " + documentWords() + " MAILMERGE ON FILE '" + path("missing.txt") + "'"), 0);
  EXPECT_EQ(driver->openJobs, 0);
  const Job printed = job();
  EXPECT_TRUE(printed.tiles.empty());
}

// A merge file that cannot be opened, answered again and again, is asked
// for once: the command then fails instead of asking for ever. The
// answers stop after a few so that a loop shows as a failure, not a hang.
TEST_F(PrintJobs, AChosenMergeFileThatDoesNotOpenFailsTheCommand) {
  ASSERT_NE(mergeVariable("Name", 1), nullptr);
  struct Asked {
    std::string answer;
    int count = 0;
  };
  const auto answerer = [](const host::FileDialogRequest &, void *data) {
    auto &asked = *static_cast<Asked *>(data);
    return host::FileDialogAnswer{++asked.count <= 20, {asked.answer}};
  };
  // The job's own output file, gone while the job writes it, and a folder.
  for (const std::string &chosen : {path("job.ps"), path("")}) {
    SCOPED_TRACE(chosen);
    Asked asked{chosen};
    driver::SetFileDialogAnswerer(answerer, &asked);
    std::remove(path("job.ps").c_str());
    clearError();
    const int32_t result = run("PrintDocument " + documentWords() + " MAILMERGE ON ASK");
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(asked.count, 1) << "asked once, not again for the same unreadable answer";
    EXPECT_EQ(driver->openJobs, 0);
    EXPECT_NE(errorText(), "") << "the failure is reported";
  }
}

}  // namespace
