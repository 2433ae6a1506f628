// The print dialog on the no-display backend, answered as a person answers
// it, printing through the run tree's PostScript driver into a disk file:
// the PrintDocument line each setting gives, the fields each imposition
// shows, pages never shown still saying what they held, the plates page's
// rows changed by column and control and run as SetPagePlate lines (none
// after Cancel), the printer marks' requester, the mail-merge page's
// buttons, and a job Ghostscript renders.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "../../../libs/disp/TalvenorDisp_testing.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "print/print.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"

namespace print_req_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kDialog = 1002;

int shell(const std::string &command, std::string &output) {
  output.clear();
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
bool hidden(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_Hidden) != 0; }
bool disabled(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_Disabled) != 0; }
std::string textOf(WindowHandle *r, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(r, id, CTRLATTR_String));
  return text ? text : "";
}

// The lines that begin with a word.
std::vector<std::string> starting(const std::vector<std::string> &lines, const std::string &word) {
  std::vector<std::string> found;
  for (const std::string &line : lines)
    if (line.rfind(word, 0) == 0) found.push_back(line);
  return found;
}

class PrintDialog : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NE(gd->display, nullptr);
    ASSERT_EQ(initprintsetup(gd->display), 1);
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
    document = VLM_TestCreateDocument(3, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(VLM_TestOpenDWindow(document, 600, 400, 100), nullptr);
    target = path("job.ps");
    driver::SetFileDialogAnswerer(answerFile, this);
  }
  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_TestSetRequesterHook(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  static host::FileDialogAnswer answerFile(const host::FileDialogRequest &, void *data) {
    auto *self = static_cast<PrintDialog *>(data);
    return {true, {self->target}};
  }

  // The lines recorded while the user answers the dialog with `act` and
  // then presses `button` (1 print, 2 cancel).
  std::vector<std::string> answer(const std::function<void(WindowHandle *)> &act, uint16_t button = 1) {
    RequesterUser user;
    user.parts = nested;
    user.parts[kDialog] = [&](WindowHandle *r) {
      act(r);
      clickRequesterControl(r, button);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    EXPECT_EQ(run("StartRecording"), 1);
    std::filesystem::remove(target);
    Rprint_document();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recordedCommands();
  }

  // The one PRINTDOCUMENT line recorded.
  std::string printLine(const std::vector<std::string> &lines) {
    const std::vector<std::string> found = starting(lines, "PRINTDOCUMENT");
    EXPECT_EQ(found.size(), 1u) << joinedLines(lines);
    return found.empty() ? "" : found[0];
  }

  Document *document = nullptr;
  std::string target;  // in the test's own folder, named in SetUp
  // What the user does in the requesters the dialog opens, by their ids.
  std::map<uint16_t, std::function<void(WindowHandle *)>> nested;
};

// The words each setting gives. Range kind 2 prints the current page with
// an empty word and no sides; thumbnails propose 15 %.
TEST_F(PrintDialog, SettingsBecomeTheLinesWords) {
  struct Case {
    const char *name;
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"defaults",
       [](WindowHandle *) {},
       {"PRINTDOCUMENT COPIES 1 DOCUMENT \"\" SIDES BOTH SCALE ACTUAL OUTPUT ", " PRINTBLANK ON ",
        " IMPOSITION NORMAL MAILMERGE OFF"},
       {"THUMBNAILS", "TILING"}},
      {"range kind 2",
       [](WindowHandle *r) { choose(r, 121, 2); },
       {"PRINTDOCUMENT COPIES 1 PAGE \"\" SCALE ACTUAL "},
       {"SIDES"}},
      {"range kind 3, odd pages",
       [](WindowHandle *r) {
         choose(r, 121, 3);
         type(r, 123, "2-3");
         choose(r, 122, 1);
       },
       {" PAGERANGE \"\" 2-3 SIDES ODD "},
       {}},
      {"scale mode 3", [](WindowHandle *r) { choose(r, 125, 3); }, {" THUMBNAILS ON SCALE 15% "}, {"ACTUAL", "TILING"}},
      {"custom 75 % tiled, three copies, greyscale",
       [](WindowHandle *r) {
         type(r, 120, "3");
         choose(r, 125, 1);
         type(r, 126, "75%");
         click(r, 127);
         choose(r, 130, 0);
       },
       {"PRINTDOCUMENT COPIES 3 ", " SCALE 75% TILING ON TILINGOVERLAP ", " OUTPUT GRAYSCALE "},
       {"THUMBNAILS"}},
      {"repeating 2 by 3",
       [](WindowHandle *r) {
         tab(r, 2);
         choose(r, 400, 2);
         type(r, 401, "2");
         type(r, 402, "3");
       },
       {" IMPOSITION REPEATING 2 3 "},
       {"SIGNATURE"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VLM_FreePrintSettings(&document->print);
    VLM_DefaultPrintSettings(&document->print);
    const std::string line = printLine(answer(c.act));
    EXPECT_TRUE(std::filesystem::exists(target)) << "PrintDocument took the line: " << line;
    for (const std::string &words : c.present) EXPECT_NE(line.find(words), std::string::npos) << words << "\n" << line;
    for (const std::string &words : c.absent) EXPECT_EQ(line.find(words), std::string::npos) << words << "\n" << line;
  }
}

// Each imposition shows only its own fields, filled from the working copy.
TEST_F(PrintDialog, ImpositionKindsShowOnlyTheirFields) {
  document->print.signaturefirst = 4;
  document->print.signaturesecond = 2;
  document->print.repeatcolumns = 5;
  document->print.repeatrows = 6;
  std::vector<std::vector<bool>> shown;
  std::vector<std::string> numbers;
  answer(
      [&](WindowHandle *r) {
        tab(r, 2);
        for (int32_t kind : {0, 1, 2}) {
          choose(r, 400, kind);
          std::vector<bool> fields;
          for (uint16_t id = 401; id <= 405; ++id) fields.push_back(!hidden(r, id));
          shown.push_back(fields);
          numbers.push_back(textOf(r, 401) + "x" + textOf(r, 402));
        }
      },
      2);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::vector<bool>{false, false, false, false, false}));
  EXPECT_EQ(shown[1], (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(shown[2], (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(numbers[1], "4x2");
  EXPECT_EQ(numbers[2], "5x6");
}

// The general page's controls follow the scale mode and range kind.
TEST_F(PrintDialog, ScaleModesAndRangeKindsSwitchTheirFields) {
  std::vector<std::string> seen;
  answer(
      [&](WindowHandle *r) {
        const auto state = [&](const char *what) {
          seen.push_back(std::string(what) + ":" + (disabled(r, 126) ? "-" : "+") + (disabled(r, 127) ? "-" : "+") +
                         (disabled(r, 128) ? "-" : "+") + textOf(r, 126));
        };
        for (int32_t mode : {3, 1, 2, 0}) {
          choose(r, 125, mode);
          state(std::to_string(mode).c_str());
        }
        choose(r, 121, 2);
        seen.push_back(std::string("page:") + (disabled(r, 122) ? "-" : "+") + (disabled(r, 123) ? "-" : "+"));
        choose(r, 121, 3);
        seen.push_back(std::string("range:") + (disabled(r, 122) ? "-" : "+") + (disabled(r, 123) ? "-" : "+"));
      },
      2);
  EXPECT_EQ(seen, (std::vector<std::string>{"3:+--15%", "1:+++15%", "2:---15%", "0:-++100%", "page:--", "range:++"}));
}

// Pages never shown still say what the working copy held when the dialog
// opened.
TEST_F(PrintDialog, PagesNeverShownStillGiveTheirWords) {
  document->print.imposition = PRINTIMPOSE_SIGNATURE;
  document->print.signaturefirst = 2;
  document->print.signaturesecond = 1;
  document->print.mailmerge = 1;
  const std::string records = path("records.txt");
  { std::ofstream(records) << "Ada\tLovelace\nAlan\tTuring\n"; }
  document->print.mergefile = TV_DuplicateString(vlmApp, records.c_str());
  document->print.firstrecord = 2;
  const std::string line = printLine(answer([](WindowHandle *) {}));
  EXPECT_NE(line.find(" IMPOSITION SIGNATURE 2 1 "), std::string::npos) << line;
  EXPECT_NE(line.find(" MAILMERGE ON FILE " + records + " FIRSTRECORD 2"), std::string::npos) << line;
  EXPECT_EQ(line.find("LASTRECORD"), std::string::npos) << line;
}

// A job of three blank pages into a disk file: Ghostscript renders it and
// counts three pages; the settings are kept in the document.
TEST_F(PrintDialog, AJobToADiskFileRendersInGhostscript) {
  std::string output;
  if (shell("command -v gs", output) != 0) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  const std::string line = printLine(answer([](WindowHandle *r) { type(r, 120, "1"); }));
  ASSERT_TRUE(std::filesystem::exists(target)) << line << "\n" << errorText();
  EXPECT_EQ(shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + target + "'", output), 0) << output;
  ASSERT_EQ(shell("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + target + "'", output), 0) << output;
  int pages = 0;
  std::istringstream in(output);
  for (std::string word; in >> word;) pages += word == "%%BoundingBox:";
  EXPECT_EQ(pages, 3);
}

// The plates page: a plate set not to print is kept by SetPagePlate lines
// run before the print when the dialog prints; Cancel, with the plates
// page in front, issues nothing and leaves the page's plates as they were.
TEST_F(PrintDialog, PlateChangesRunOnPrintAndCancelIssuesNothing) {
  const auto unprint = [](WindowHandle *r) {
    choose(r, 130, 2);  // separations
    tab(r, 1);
    TV_SetReqObjAttr(r, 210, CTRLATTR_Current, 0, TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 210, 0, 0);
    driver::RunUntilIdle();
    click(r, 211);  // print off
  };
  Page *first = VLM_FindPage(&document->le, 1);
  const std::vector<std::string> cancelled = answer(unprint, 2);
  EXPECT_TRUE(cancelled.empty()) << joinedLines(cancelled);
  EXPECT_EQ(first->plates, nullptr);
  const std::vector<std::string> printed = answer(unprint, 1);
  const std::vector<std::string> plates = starting(printed, "SETPAGEPLATE");
  ASSERT_EQ(plates.size(), 12u) << joinedLines(printed);  // four process plates on each of three pages
  EXPECT_NE(plates[0].find(" PROCESS Cyan NOPRINT KNOCKOUT FREQUENCY DEFAULT ANGLE DEFAULT"), std::string::npos)
      << plates[0];
  EXPECT_NE(plates[1].find(" PROCESS Magenta PRINT "), std::string::npos) << plates[1];
  ASSERT_NE(first->plates, nullptr);
  EXPECT_NE(static_cast<PagePlate *>(TV_FirstNode(first->plates))->flags & PAGEPLATE_NOPRINT, 0u);
  EXPECT_EQ(printLine(printed).find("OUTPUT SEPARATIONS") != std::string::npos, true);
  EXPECT_LT(std::find(printed.begin(), printed.end(), plates.back()) - printed.begin(),
            std::find(printed.begin(), printed.end(), printLine(printed)) - printed.begin())
      << "the plates are set before the print";
}

// With the desktop's printing chosen, its own dialog is asked instead, and
// the pages it answers become the line's range: none or the first page
// onwards the whole document, one page PAGE, an open end "2-".
TEST_F(PrintDialog, TheDesktopsDialogsPagesBecomeTheRange) {
  struct Case {
    int32_t first, last;
    const char *words;
  };
  const Case cases[] = {
      {0, 0, "PRINTDOCUMENT OUTPUT COLOR DOCUMENT \"\""},
      {1, 0, "PRINTDOCUMENT OUTPUT COLOR DOCUMENT \"\""},
      {2, 2, "PRINTDOCUMENT OUTPUT COLOR PAGE 2"},
      {2, 3, "PRINTDOCUMENT OUTPUT COLOR PAGERANGE \"\" 2-3"},
      {2, 0, "PRINTDOCUMENT OUTPUT COLOR PAGERANGE \"\" 2-"},
  };
  gd->usesystemprinting = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    std::pair<const Case *, int32_t> asked{&c, 0};
    TVD_TestSetPrintDialogAnswer(
        [](TVD_PageFormat *, TVD_PrintSettings *settings, void *data) -> int32_t {
          auto &[answer, offered] = *static_cast<std::pair<const Case *, int32_t> *>(data);
          if (!settings) return 0;
          offered = settings->lastpage;
          settings->firstpage = answer->first;
          settings->lastpage = answer->last;
          return 1;
        },
        &asked);
    EXPECT_EQ(run("StartRecording"), 1);
    std::filesystem::remove(target);
    Rprint_document();
    TVD_TestSetPrintDialogAnswer(nullptr, nullptr);
    const std::string line = printLine(recordedCommands());
    EXPECT_EQ(line.rfind(c.words, 0), 0u) << line;
    EXPECT_EQ(line.size(), std::strlen(c.words)) << line;
    EXPECT_EQ(document->printjob, nullptr) << "the job is freed";
  }
  TVD_TestSetPrintDialogAnswer([](TVD_PageFormat *, TVD_PrintSettings *, void *) -> int32_t { return 0; }, nullptr);
  EXPECT_EQ(run("StartRecording"), 1);
  Rprint_document();
  TVD_TestSetPrintDialogAnswer(nullptr, nullptr);
  EXPECT_TRUE(recordedCommands().empty()) << "a cancelled dialog prints nothing";
  gd->usesystemprinting = 0;
}

// Cancel prints nothing and keeps the document's print settings.
TEST_F(PrintDialog, CancelKeepsTheSettings) {
  const std::vector<std::string> lines = answer([](WindowHandle *r) { type(r, 120, "7"); }, 2);
  EXPECT_TRUE(lines.empty()) << joinedLines(lines);
  EXPECT_EQ(document->print.copies, 1);
  EXPECT_FALSE(std::filesystem::exists(target));
  printLine(answer([](WindowHandle *r) { type(r, 120, "7"); }));
  EXPECT_EQ(document->print.copies, 7);
}

// The printer marks' requester: OK keeps the offset and length typed, in
// text units, for the line and the document; Cancel keeps what was there.
TEST_F(PrintDialog, ThePrinterMarksRequesterKeepsItsValuesOnlyOnOk) {
  const COORD offset = VLM_AtoTC("7pt", nullptr, nullptr), length = VLM_AtoTC("23pt", nullptr, nullptr);
  ASSERT_NE(offset, document->print.markoffset);
  ASSERT_NE(length, document->print.marklength);
  const COORD keptOffset = document->print.markoffset, keptLength = document->print.marklength;
  std::vector<uint16_t> opened;
  const auto marks = [&](WindowHandle *r) { click(r, 149); };
  for (const uint16_t button : {2, 1}) {
    SCOPED_TRACE(button == 1 ? "OK" : "Cancel");
    std::string shown;
    nested[3145] = [&, button](WindowHandle *r) {
      opened.push_back(3145);
      shown = textOf(r, 10) + "|" + textOf(r, 11);
      TV_SetReqObjAttr(r, 10, CTRLATTR_String, "7pt", TAG_END);
      TV_SetReqObjAttr(r, 11, CTRLATTR_String, "23pt", TAG_END);
      clickRequesterControl(r, button);
    };
    const std::string line = printLine(answer(marks));
    char before[TV_CTOA_SIZE] = {}, beforeLength[TV_CTOA_SIZE] = {};
    VLM_TCtoA(keptOffset, before);
    VLM_TCtoA(keptLength, beforeLength);
    EXPECT_EQ(shown, std::string(before) + "|" + beforeLength) << "the fields show the settings";
    const COORD wantOffset = button == 1 ? offset : keptOffset, wantLength = button == 1 ? length : keptLength;
    // The line gives them as relative coordinates, to the places its unit
    // writes.
    const auto after = [&](const std::string &keyword) {
      std::istringstream words(line.substr(std::min(line.size(), line.find(" " + keyword + " ") + keyword.size() + 2)));
      std::string word;
      words >> word;
      return VLM_AtoRC(word.c_str(), nullptr, nullptr);
    };
    EXPECT_NEAR(after("PRINTERMARKSOFFSET"), wantOffset, kInch / 5000) << line;
    EXPECT_NEAR(after("PRINTERMARKSLENGTH"), wantLength, kInch / 5000) << line;
    EXPECT_EQ(document->print.markoffset, wantOffset);
    EXPECT_EQ(document->print.marklength, wantLength);
  }
  EXPECT_EQ(opened.size(), 2u);
}

// The plates page's controls and second clicks: a second click on the
// selected row changes the column it hits (printing, overprinting, the
// custom screen); the check boxes and the screen fields change the row at
// once; a click outside the rows leaves no row to change. Print runs the
// rows as SetPagePlate lines.
TEST_F(PrintDialog, ThePlatesPageChangesARowByItsColumnsAndItsControls) {
  std::vector<std::string> seen;
  const auto state = [&](WindowHandle *r, const char *what) {
    std::string flags = std::string(what) + ":";
    for (uint16_t id : {211, 212, 213, 214, 215}) flags += disabled(r, id) ? '-' : '+';
    for (uint16_t id : {211, 212, 213}) flags += TV_GetReqObjAttr(r, id, CTRLATTR_State) ? '1' : '0';
    seen.push_back(flags + "|" + textOf(r, 214) + "|" + textOf(r, 215));
  };
  const auto row = [](WindowHandle *r, int32_t at, int32_t x) {
    // A click on the list at x pixels from its left.
    CtrlHandle *list = requesterControl(r, 210);
    ASSERT_NE(list, nullptr);
    r->mousex = static_cast<int16_t>(list->x + x);
    TV_SetReqObjAttr(r, 210, CTRLATTR_Current, at, TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 210, 0, 0);
    driver::RunUntilIdle();
  };
  const auto edit = [&](WindowHandle *r) {
    choose(r, 130, 2);  // separations
    tab(r, 1);
    state(r, "none");
    row(r, 0, 10);  // Cyan of page 1, selected
    state(r, "cyan");
    row(r, 0, 160);  // the print column
    row(r, 0, 180);  // the overprint column
    state(r, "toggled");
    row(r, 0, 200);  // the frequency column: the custom screen
    state(r, "screen");
    TV_SetReqObjAttr(r, 214, CTRLATTR_String, "133.5", TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 214, 0, 0);
    TV_SetReqObjAttr(r, 215, CTRLATTR_String, "45", TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 215, 0, 0);
    row(r, 1, 10);  // Magenta
    click(r, 212);  // overprint on
    state(r, "magenta");
    row(r, -1, 10);  // outside the rows
    state(r, "outside");
  };
  const std::vector<std::string> printed = answer(edit, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "none:-----000||",
                      "cyan:+++--100||",
                      "toggled:+++--010||",
                      "screen:+++++011|0|0",
                      "magenta:+++--110||",
                      "outside:-----000||",
                  }));
  const std::vector<std::string> plates = starting(printed, "SETPAGEPLATE");
  ASSERT_EQ(plates.size(), 12u) << joinedLines(printed);
  EXPECT_NE(plates[0].find(" PROCESS Cyan NOPRINT OVERPRINT FREQUENCY 133.5lpi ANGLE 45"), std::string::npos)
      << plates[0];
  EXPECT_NE(plates[1].find(" PROCESS Magenta PRINT OVERPRINT FREQUENCY DEFAULT ANGLE DEFAULT"), std::string::npos)
      << plates[1];
  EXPECT_NE(plates[2].find(" PROCESS Yellow PRINT KNOCKOUT "), std::string::npos) << plates[2];
  const auto *cyan = static_cast<PagePlate *>(TV_FirstNode(VLM_FindPage(&document->le, 1)->plates));
  ASSERT_NE(cyan, nullptr);
  EXPECT_EQ(cyan->frequency, 13350);
  EXPECT_EQ(cyan->angle, 45000);
}

// The mail-merge page's buttons bind the document's variables to the
// columns of the merge file at once (Cancel does not take them back): 605
// binds the next free variable to the next column, 606 opens a column at
// the selection, 607 deletes the selected column, 608 binds the chosen
// variable to it, 611 picks the merge file through the file dialog and
// reads its first line again. The variable list is sorted from three
// variables up, after its "(none)".
TEST_F(PrintDialog, TheMergeButtonsBindVariablesToColumns) {
  std::vector<Variable *> made;
  for (const char *name : {"Zeta", "Alpha", "Mid"}) {
    Variable *variable = VLM_CreateVar(&document->le);
    ASSERT_NE(variable, nullptr);
    ASSERT_TRUE(VLM_SetVarName(&document->le, variable, name));
    made.push_back(variable);
  }
  const std::string first = path("first.txt"), second = path("second.txt");
  { std::ofstream(first) << "Ada\tLovelace\tLondon\nAlan\tTuring\tWilmslow\n"; }
  { std::ofstream(second) << "one\ttwo\n"; }
  document->print.mailmerge = 1;
  document->print.mergefile = TV_DuplicateString(vlmApp, first.c_str());
  const auto columns = [&](WindowHandle *r) {
    std::string text;
    auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(r, 601, CTRLATTR_List));
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      const auto *cells = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
      text += std::string(cells ? reinterpret_cast<const char *>(cells[0].value) : "?") + "=" +
              (cells ? reinterpret_cast<const char *>(cells[1].value) : "?") + ";";
    }
    return text;
  };
  const auto bound = [&] {
    std::string text;
    for (Variable *variable : made)
      text += (variable->flags & VARIABLEFLAG_MERGE ? std::to_string(variable->column) : "-") + " ";
    return text;
  };
  std::vector<std::string> seen;
  const auto act = [&](WindowHandle *r) {
    tab(r, 3);
    seen.push_back(columns(r));
    seen.push_back(std::to_string(requesterRow(r, 608, "Alpha")) + std::to_string(requesterRow(r, 608, "Mid")) +
                   std::to_string(requesterRow(r, 608, "Zeta")) + (disabled(r, 606) ? "-" : "+"));
    click(r, 605);
    click(r, 605);
    seen.push_back(bound() + columns(r));
    TV_SetReqObjAttr(r, 601, CTRLATTR_Current, 0, TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 601, 0, 0);
    seen.push_back(std::to_string(TV_GetReqObjAttr(r, 608, CTRLATTR_Current)) + (disabled(r, 606) ? "-" : "+"));
    click(r, 606);
    seen.push_back(bound());
    click(r, 607);
    seen.push_back(bound());
    TV_SetReqObjAttr(r, 608, CTRLATTR_Current, requesterRow(r, 608, "Mid"), TAG_END);
    sendwinmsg(r, WINMSG_CONTROL, 608, 0, 0);
    seen.push_back(bound());
    target = second;
    click(r, 611);
    seen.push_back(textOf(r, 610) + " " + columns(r));
  };
  answer(act, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      " (none)=Ada; (none)=Lovelace; (none)=London;",
                      "123-",
                      "1 2 - Zeta=Ada;Alpha=Lovelace; (none)=London;",
                      "3+",
                      "2 3 - ",
                      "1 2 - ",
                      "- 2 1 ",
                      second + " Mid=one;Alpha=two;",
                  }));
  EXPECT_EQ(bound(), "- 2 1 ") << "the bindings stay after Cancel";
  EXPECT_EQ(std::string(document->print.mergefile), first) << "the settings do not";
  EXPECT_EQ(std::string(gd->mailmergepath), std::filesystem::path(second).parent_path().string())
      << "the merge folder is the chosen file's";
}

}  // namespace
}  // namespace print_req_test
