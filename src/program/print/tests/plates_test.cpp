// Separation plates: the plates of a page in each output mode, their order,
// names, screens and overprint as the plate record takes them one by one,
// the colours of a page and its master page, and the plate settings that
// SetPagePlate keeps on a page or spread.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "tests/object_fixture.h"

namespace {

// The attribute arrives as an integer that holds a pointer, hence the cast. Building a std::string
// copies the characters, so a name collected here stays valid after its list is freed.
std::string nodeName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// Equality covers name and flags only. Frequency and angle are left out, so a test that cares
// about them has to read the PagePlate itself.
struct Plate {
  std::string name;
  uint16_t flags;
  bool operator==(const Plate &) const = default;
};

// Keeps list order, so comparing the result with an expected vector checks the order of the plates
// as well as their content. The SetPagePlate steps that remove the last setting pass a null list
// and expect an empty vector.
std::vector<Plate> platesOf(List *list) {
  std::vector<Plate> plates;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    plates.push_back({nodeName(node), static_cast<PagePlate *>(node)->flags});
  return plates;
}

// Holds one job and one plate record for the whole test, because start_color and continue_color
// hand their progress on through the record. A list still in the record belongs to the fixture,
// which frees it at the end.
class PagePlates : public ObjectTest {
 protected:
  void TearDown() override {
    // Tests that never call start_color reach this with the null list of the zeroed record. A test
    // that frees the list itself must null the field, or it would be freed twice.
    TV_FreeList(record.plates);
    ObjectTest::TearDown();
  }

  // A colour style, spot or not, that fills a new box on the page; the box
  // has no stroke, so that its fill is the only colour it paints with.
  void paintBox(const std::string &colour, const std::string &definition, const std::string &page) {
    ASSERT_EQ(run("NewStyleTag " + colour + " COLOR"), 1) << errorText();
    ASSERT_EQ(run("BEGINSTYLETAG"), 1);
    ASSERT_EQ(run("SetColor " + definition + " STYLETAG " + colour), 1) << errorText();
    ASSERT_EQ(run("ENDSTYLETAG"), 1);
    ASSERT_NE(drawBox("1i 1i 2i 2i PAGE " + page), nullptr) << errorText();
    // This command and the two after it name no object; they rely on the box just drawn being the
    // one that commands act on, so they must directly follow drawBox.
    ASSERT_EQ(run("SetColorStyle " + colour + " FILL"), 1) << errorText();
    ASSERT_EQ(run("Filled ON"), 1);
    ASSERT_EQ(run("Stroked OFF"), 1);
  }

  // Gold, a spot colour, and Red, a process colour, on page 1.
  void twoColours() {
    paintBox("Gold", "CMYK 0 20 80 10 SPOT", "1");
    paintBox("Red", "CMYK 0 100 100 0", "1");
  }

  // The plates the record takes for the node, one after the other.
  struct Taken {
    uint16_t plate;
    std::string name;
    uint16_t overprint;
    bool operator==(const Taken &) const = default;
  };
  // Runs a whole plate walk: start_color delivers the first plate, each continue_color overwrites
  // the record with the next, and 0 from either ends the loop. Whatever a test needs from a plate
  // must therefore be copied inside the loop. A node without plates gives an empty vector.
  std::vector<Taken> take(void *node, uint16_t output) {
    job.output = output;
    std::vector<Taken> taken;
    for (int32_t more = start_color(node, &job, &record); more; more = continue_color(&job, &record)) {
      taken.push_back({record.plate, record.platename, record.overprint});
      // Saved here because the record moves on with the next call. With several spot plates the
      // last one wins.
      if (record.plate == PLATE_SPOT) spot = record.screens[PLATESCREEN_SPOT];
    }
    return taken;
  }

  PrintJob job{};
  PlateRecord record{};
  TVD_ScreenRequest spot{};  // the screen of the last spot plate taken
};

const std::vector<Plate> kProcessPlates = {{"Process Cyan", PAGEPLATE_CYAN},
                                           {"Process Magenta", PAGEPLATE_MAGENTA},
                                           {"Process Yellow", PAGEPLATE_YELLOW},
                                           {"Process Black", PAGEPLATE_BLACK}};

TEST_F(PagePlates, EachModeListsItsPlatesInPrintOrder) {
  twoColours();
  std::vector<Plate> separations = kProcessPlates;
  separations.push_back({"Gold", PAGEPLATE_SPOT});
  // Gold and Red show the difference between the modes. Separations give the four process plates
  // and then Gold, five in all; process output gives the four alone; spot output gives Red a plate
  // of its own too, flagged as spot although it was defined without SPOT.
  const struct {
    uint16_t mode;
    std::vector<Plate> plates;
  } cases[] = {
      {PRINTOUTPUT_SEPARATIONS, separations},
      {PRINTOUTPUT_PROCESS, kProcessPlates},
      {PRINTOUTPUT_SPOT, {{"Gold", PAGEPLATE_SPOT}, {"Red", PAGEPLATE_SPOT}}},
  };
  for (const auto &c : cases) {
    List *plates = VLM_BuildPagePlateList(page1, c.mode);
    ASSERT_NE(plates, nullptr);
    EXPECT_EQ(platesOf(plates), c.plates) << "mode " << c.mode;
    // The caller owns the list that VLM_BuildPagePlateList returns, so each round frees its own.
    TV_FreeList(plates);
  }
}

TEST_F(PagePlates, OneSpotColourSeparatesIntoFivePlates) {
  paintBox("Gold", "CMYK 0 20 80 10 SPOT", "1");
  // The record uses the short names, such as "Cyan", where the plate list says "Process Cyan".
  EXPECT_EQ(take(page1, PRINTOUTPUT_SEPARATIONS), (std::vector<Taken>{{PLATE_CYAN, "Cyan", 0},
                                                                      {PLATE_MAGENTA, "Magenta", 0},
                                                                      {PLATE_YELLOW, "Yellow", 0},
                                                                      {PLATE_BLACK, "Black", 0},
                                                                      {PLATE_SPOT, "Gold", 0}}));
  EXPECT_EQ(record.separation, 1);
}

TEST_F(PagePlates, CompositesHaveOnePlateAndPagesWithoutColourNone) {
  // Nothing has been drawn on the page, yet a composite mode still yields its single plate; only
  // the spot mode depends on the colours found.
  EXPECT_EQ(take(page1, PRINTOUTPUT_GRAYSCALE), (std::vector<Taken>{{PLATE_GRAYSCALE, "Grayscale", 0}}));
  EXPECT_EQ(record.separation, 0);
  EXPECT_EQ(take(page1, PRINTOUTPUT_COLOR), (std::vector<Taken>{{PLATE_COLOR, "Color", 0}}));
  EXPECT_TRUE(take(page1, PRINTOUTPUT_SPOT).empty()) << "a page that paints nothing has no spot plate";
  // For this mode start_color returns 0 at once, so the loop in take never runs.
  EXPECT_TRUE(take(page1, 5).empty());
}

// A plate without a setting takes the printer's screen with both flags
// clear; settings skip, overprint and screen their plates.
TEST_F(PagePlates, SettingsChangeHowEachPlatePrints) {
  paintBox("Gold", "CMYK 0 20 80 10 SPOT", "1");
  // Every index gets its own values, for example frequency 7001 and angle 1000 at index 1, so a
  // screen copied from the wrong slot would show up in the checks below.
  for (uint16_t i = 0; i < PLATE_SCREENS; ++i) job.screens[i] = {1, 1, 7000 + i, 1000 * i};
  TVD_ScreenRequest printer[TVD_DEFAULTSCREENS] = {};
  ASSERT_EQ(TVD_GetDefaultOutputAttr(gd->display, DEFATTR_Screens, printer, TAG_END), 1);

  job.output = PRINTOUTPUT_SEPARATIONS;
  // Starts the walk without take, so that the screens can be read while cyan is still the current
  // plate.
  ASSERT_EQ(start_color(page1, &job, &record), 1);
  EXPECT_EQ(record.plate, PLATE_CYAN);
  const TVD_ScreenRequest &cyan = record.screens[PLATESCREEN_CYAN];
  EXPECT_EQ(cyan.frequencygiven, 0);
  EXPECT_EQ(cyan.anglegiven, 0);
  EXPECT_EQ(cyan.frequency, printer[PLATESCREEN_CYAN].frequency);
  EXPECT_EQ(cyan.angle, printer[PLATESCREEN_CYAN].angle);
  EXPECT_EQ(record.screens[PLATESCREEN_MAGENTA].frequency, 7001) << "the other screens are the job's";
  // The walk is abandoned after its first plate, so its list is freed by hand. Clearing the
  // pointer keeps TearDown from freeing it again if an assertion below ends the test early.
  TV_FreeList(record.plates);
  record.plates = nullptr;

  ASSERT_EQ(run("SetPagePlate PAGE 1 PROCESS Magenta NOPRINT"), 1) << errorText();
  ASSERT_EQ(run("SetPagePlate PAGE 1 SPOT gold OVERPRINT FREQUENCY 150 ANGLE 45"), 1) << errorText();
  EXPECT_EQ(
      take(page1, PRINTOUTPUT_SEPARATIONS),
      (std::vector<Taken>{
          {PLATE_CYAN, "Cyan", 0}, {PLATE_YELLOW, "Yellow", 0}, {PLATE_BLACK, "Black", 0}, {PLATE_SPOT, "Gold", 1}}));
  // The stored values are scaled integers: a frequency of 150 becomes 15000, in hundredths, and an
  // angle of 45 becomes 45000, in thousandths.
  EXPECT_EQ(spot.frequencygiven, 1);
  EXPECT_EQ(spot.anglegiven, 1);
  EXPECT_EQ(spot.frequency, 15000);
  EXPECT_EQ(spot.angle, 45000);
}

// The master objects of the page's side count when the page shows them.
TEST_F(PagePlates, AMasterPageAddsItsColours) {
  startWithLog();
  MasterPage *masterpage = VLM_FindPageMasterPage(&document->le, 1, nullptr, nullptr);
  MPG *mpg = VLM_SearchMPG(masterpage, VLM_GetPageSide(&document->le, 1, masterpage));
  ASSERT_NE(mpg, nullptr);
  Object *master = logged(mpg);
  ASSERT_NE(master, nullptr);
  // The shown case has to come first, since the flag is cleared for the second round and not set
  // again.
  for (bool shown : {true, false}) {
    if (!shown) page1->flags &= ~PAGEFLAG_SHOWMASTER;
    log.count = 0;
    List *colours = buildcolorlist(page1);
    ASSERT_NE(colours, nullptr);
    int32_t asked = 0;
    // Counts only events that carry the list just built, so a colour request made for another list
    // would not be mistaken for this one.
    for (int32_t i = 0; i < log.count; ++i)
      if (log.entries[i].event == OBJEVENT_COLORLIST &&
          talvenor::vlm::tagData(log.entries[i].tags, OBJTAG_Data) == reinterpret_cast<uintptr_t>(colours))
        ++asked;
    EXPECT_EQ(asked, shown ? 1 : 0);
    TV_FreeList(colours);
  }
}

// ------------------------------------------------------------ SetPagePlate

class SetPagePlateCommand : public ObjectTest {};

TEST_F(SetPagePlateCommand, KeepsOnlyPlatesThatDifferFromTheDefaults) {
  const uint32_t status = document->le.status;
  // The steps build on each other, as the page is not reset between them. A command replaces the
  // plate's whole setting: ANGLE 15.5 in the second step drops the frequency of 150 from the
  // first. A setting that ends up equal to the defaults removes its plate, as KNOCKOUT PRINT does
  // for cyan, angle included.
  const struct {
    const char *line;
    std::vector<Plate> plates;
    int32_t frequency, angle;
  } steps[] = {
      {"SetPagePlate PAGE 1 PROCESS Cyan FREQUENCY 150", {{"Process Cyan", 0x4002}}, 15000, 0},
      {"SetPagePlate PAGE 1 PROCESS CYAN ANGLE 15.5", {{"Process Cyan", 0x8002}}, 0, 15500},
      {"SetPagePlate PAGE 1 SPOT Gold NOPRINT OVERPRINT", {{"Process Cyan", 0x8002}, {"Gold", 0x3001}}, 0, 15500},
      {"SetPagePlate PAGE 1 PROCESS cyan KNOCKOUT PRINT", {{"Gold", 0x3001}}, 0, 0},
      {"SetPagePlate PAGE 1 SPOT GOLD ANGLE", {}, 0, 0},
      {"SetPagePlate PAGE 1 PROCESS Black FREQUENCY DEFAULT", {}, 0, 0},
  };
  for (const auto &step : steps) {
    ASSERT_EQ(run(step.line), 1) << step.line << ": " << errorText();
    EXPECT_EQ(platesOf(page1->plates), step.plates) << step.line;
    if (step.plates.empty()) {
      EXPECT_EQ(page1->plates, nullptr) << "the last setting removed frees the list";
      continue;
    }
    // Only the first plate's values are compared. In the third step that is still cyan with 15500,
    // which shows that adding Gold left it alone; in the fourth Gold has moved to the front.
    const auto *first = static_cast<PagePlate *>(TV_FirstNode(page1->plates));
    EXPECT_EQ(first->frequency, step.frequency) << step.line;
    EXPECT_EQ(first->angle, step.angle) << step.line;
  }
  EXPECT_EQ(document->le.status, status) << "the document is not marked changed";
}

TEST_F(SetPagePlateCommand, APageOfASpreadKeepsItsSettingsOnTheSpread) {
  ASSERT_EQ(run("SetPagePlate PAGE 3 SPOT Gold NOPRINT"), 1) << errorText();
  auto *spread = static_cast<Spread *>(VLM_TopParentPG(page2));
  EXPECT_EQ(platesOf(spread->plates), (std::vector<Plate>{{"Gold", 0x1001}}));
  PagePlate found{};
  // Page 2 finds what was set through page 3, because both look to the spread they share.
  EXPECT_NE(VLM_GetPagePlate(page2, PAGEPLATE_SPOT, "GOLD", &found), nullptr) << "names match without case";
  EXPECT_EQ(found.flags, 0x1001);
  EXPECT_EQ(VLM_GetPagePlate(page2, PAGEPLATE_CYAN, "Gold", nullptr), nullptr) << "nor another kind";
}

TEST_F(SetPagePlateCommand, BadWordsAreInvalid) {
  // The last line has valid setting words but names no plate, which is refused like a missing or
  // unknown colour.
  for (const char *line : {"SetPagePlate", "SetPagePlate PAGE 1", "SetPagePlate PAGE 1 PROCESS Orange NOPRINT",
                           "SetPagePlate PAGE 1 SPOT", "SetPagePlate PAGE 1 NOPRINT OVERPRINT"}) {
    EXPECT_EQ(run(line), 0) << line;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << line;
  }
  // A refused command must leave no trace, not even an empty list on the page.
  EXPECT_EQ(page1->plates, nullptr);
}

}  // namespace
