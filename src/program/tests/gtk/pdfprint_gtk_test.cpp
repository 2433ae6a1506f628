// The PDF export and print dialogs on the desktop: the PDF dialog on each of
// its four pages and the print dialog on its general and imposition pages,
// each page's controls placed whole inside the dialog without overlapping,
// and the imposition preview drawing the paper with the repeated pages in
// it. Each is cancelled and issues nothing.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "pdf/pdf.h"
#include "print/print.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Drives both dialogs from inside a requester hook: a handler stored under the dialog's number
// waits for it, brings its tabs forward with showTab, keeps a PageShot of each and clicks control
// 2 to leave. The expectations run only after the dialog's function has returned, on the stored
// layouts and pictures. Recording is started before the dialog opens, so that a command issued by
// it would turn up in the recorded lines.
class GtkPDFPrintDialogs : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function only, so it is looked
    // at here before a document is made.
    if (IsSkipped() || HasFatalFailure()) return;
    document = VLM_TestCreateDocument(3, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 700, 500, 100);
    ASSERT_NE(window, nullptr);
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    settle();
  }
  void TearDown() override {
    // The hook's data is a local of the test. An assertion that fails between setting and clearing
    // the hook leaves the test early, and the hook would then point at a dead object.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  // The page shown in front, its controls as placed, and a screenshot.
  struct PageShot {
    // Placed rectangles are used as pixel positions in the picture, so both have to come from the
    // same settled state.
    screen::Layout layout;
    std::unique_ptr<Picture> picture;
  };
  static PageShot showTab(WindowHandle *r, int32_t index, const std::vector<uint16_t> &ids, const std::string &name) {
    // Control 90 holds the tabs; the index counts from 0.
    driver::ChooseTab(static_cast<host::View *>(requesterControl(r, 90)->view), index);
    settle();
    PageShot shown;
    shown.layout.onScreen = driver::WindowOnScreen(hostOf(r));
    shown.layout.size = host::WindowContentSize(hostOf(r));
    for (uint16_t id : ids) {
      CtrlHandle *control = requesterControl(r, id);
      // A control that is not found is left out of the map, and the count compared in check then
      // comes out short.
      if (!control) continue;
      auto *view = static_cast<host::View *>(control->view);
      driver::ControlState state;
      // When the view cannot be read as a control, its frame still gives it a place, so that it
      // takes part in the search for overlaps.
      if (!driver::ReadControl(view, state)) state.placed = host::ViewFrame(view);
      shown.layout.controls[id] = state;
    }
    shown.picture = shot(r, name);
    return shown;
  }

  static void check(const PageShot &shown, const std::string &name, size_t controls) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(shown.layout.onScreen);
    EXPECT_EQ(shown.layout.controls.size(), controls) << "every control of the page is in the dialog";
    for (const auto &[id, state] : shown.layout.controls) EXPECT_TRUE(state.visible) << id;
    for (const std::string &fault : screen::faultsOf(shown.layout)) ADD_FAILURE() << fault;
    // This assertion ends check alone and not the test that called it, so a test that goes on to
    // read pixels asserts the picture again.
    ASSERT_TRUE(shown.picture) << "the dialog was saved";
    // Equal widths mean one picture pixel per layout unit, which reading pixels at placed
    // coordinates relies on.
    EXPECT_EQ(shown.picture->width(), shown.layout.size.width);
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(GtkPDFPrintDialogs, ThePDFDialogShowsEachOfItsFourPages) {
  // The position in this table is also the tab's index, so the rows must keep the order of the
  // tabs. The sizes give the expected counts: 7, 10, 7 and 1.
  const std::vector<std::vector<uint16_t>> pages = {{100, 101, 102, 110, 111, 112, 113},
                                                    {200, 201, 202, 210, 211, 212, 220, 221, 227, 228},
                                                    {300, 301, 302, 310, 311, 312, 313},
                                                    {400}};
  std::vector<PageShot> shown;
  RequesterUser user;
  // The handler fills locals of the test by reference, which holds because they outlive the call
  // that opens the dialog.
  user.parts[3162] = [&](WindowHandle *r) {
    runUntil([r] { return driver::WindowOnScreen(hostOf(r)); });
    settle();
    for (int32_t i = 0; i < 4; ++i)
      shown.push_back(showTab(r, i, pages[i], "pdfdialog_page" + std::to_string(i) + ".png"));
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  ASSERT_EQ(run("StartRecording"), 1);
  Rsave_pdf();
  TV_TestSetRequesterHook(nullptr, nullptr);
  // If the dialog never came up the handler did not run, and this stops the test before the
  // missing shots are indexed.
  ASSERT_EQ(shown.size(), 4u);
  for (size_t i = 0; i < 4; ++i) check(shown[i], "PDF page " + std::to_string(i), pages[i].size());
  EXPECT_EQ(recordedLines().find("EXPORTPDF"), std::string::npos);
}

TEST_F(GtkPDFPrintDialogs, ThePrintDialogShowsItsGeneralAndImpositionPages) {
  // The printer list walked next belongs to the display's print setup, so that is initialised
  // first.
  ASSERT_EQ(initprintsetup(gd->display), 1);
  const TVD_PrinterEntry *entry = nullptr;
  for (void *node = TV_FirstNode(gd->display->printsetup.printers); node && !entry; node = TV_NextNode(node))
    if (!std::strcmp(static_cast<TVD_PrinterEntry *>(node)->drivername, "PostScript"))
      entry = static_cast<TVD_PrinterEntry *>(node);
  ASSERT_NE(entry, nullptr);
  // The argument list has a fixed length of four with the command's name first, so a printer
  // without a description passes an empty string rather than one argument fewer.
  const char *choice[] = {"SETOUTPUT", entry->drivername, entry->destination,
                          entry->hasdescription ? entry->description : ""};
  TV_SetAppArgCV(vlmApp, 4, choice);
  TVD_LoadPrintSettings(gd->display);
  // Set on the document before the dialog opens: 2 columns by 2 rows give the preview four pages
  // to draw without a control being touched.
  document->print.imposition = PRINTIMPOSE_REPEATING;
  document->print.repeatcolumns = 2;
  document->print.repeatrows = 2;
  document->print.scalemode = PRINTSCALE_CUSTOM;
  document->print.scale = 400;  // four pages at 40 % fit on the paper
  const std::vector<uint16_t> general = {120, 121, 122, 123, 125, 126, 127, 128, 130,
                                         131, 140, 141, 142, 143, 144, 145, 149};
  const std::vector<uint16_t> imposition = {400, 401, 402, 404, 405, 420};
  std::vector<PageShot> shown;
  RequesterUser user;
  user.parts[1002] = [&](WindowHandle *r) {
    runUntil([r] { return driver::WindowOnScreen(hostOf(r)); });
    settle();
    shown.push_back(showTab(r, 0, general, "printdialog_general.png"));
    // Tab 1 is passed over; only tabs 0 and 2 are looked at here.
    shown.push_back(showTab(r, 2, imposition, "printdialog_imposition.png"));
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  ASSERT_EQ(run("StartRecording"), 1);
  Rprint_document();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(shown.size(), 2u);
  check(shown[0], "general", general.size());
  check(shown[1], "imposition", imposition.size());
  // The paper's outline and the four pages on it: dark outlines and grey
  // faces inside the white preview.
  ASSERT_TRUE(shown[1].picture);
  const host::Rect area = shown[1].layout.controls[420].placed;
  int32_t dark = 0, grey = 0;
  for (int32_t y = area.y; y < area.y + area.height; ++y)
    for (int32_t x = area.x; x < area.x + area.width; ++x) {
      const uint32_t p = shown[1].picture->pixel(x, y);
      // The test is negated: a pixel counts when it is within the tolerance of the colour, so
      // slightly blended outlines and faces still count.
      dark += !screen::differ(p, 0x000000, 60);
      grey += !screen::differ(p, 0xB4B4B4, 20);
    }
  EXPECT_GT(dark, 200) << "the outlines of the paper and the pages";
  EXPECT_GT(grey, 400) << "the repeated pages";
  // An upper bound as well, since a preview filled with grey would pass the count before it. A
  // preview of 200 by 200 pixels must have fewer than 20000 grey ones.
  EXPECT_LT(grey, area.width * area.height / 2) << "the pages leave the paper's margins white";
  EXPECT_EQ(recordedLines().find("PRINTDOCUMENT"), std::string::npos);
}

}  // namespace
