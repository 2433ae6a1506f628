// Plates: the plate and screen setup that opens every tile and thumbnail,
// and the four values by which a colour reaches a plate.
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

// tileLine() runs a whole job for each call, so nothing carries over from one case to the next,
// and the line is looked for only after close() has returned the job's output.
class PlatesTest : public DriverTest {
 protected:
  // The tile line of one tile with the plate tags and screens given.
  std::string tileLine(const Options *options, uint16_t kind, const char *name, uint16_t overprint,
                       const TVD_ScreenRequest *screens) {
    Job *j = open(options);
    // The helper returns a string, and ASSERT works only in functions that return nothing; hence
    // the EXPECT with an explicit return.
    EXPECT_NE(j, nullptr);
    if (!j) return {};
    EXPECT_EQ(call(ps::PS_BeginTile, j,
                   {{DRVTAG_ColorMode, kind},
                    {DRVTAG_PlateName, word(name)},
                    {DRVTAG_Knockout, overprint},
                    {DRVTAG_Screens, word(screens)}}),
              1u);
    const std::vector<std::string> lines = crlfLines(close(j));
    for (const std::string &line : lines)
      if (line.find("BeginTile") != std::string::npos) return line;
    // A text that no case expects, so a tile that was not written shows plainly in the failure.
    return "(none)";
  }
};

TEST_F(PlatesTest, EachPlateWritesItsSelectorAndScreens) {
  // An entry holds two given flags, then the frequency in hundredths and the angle in thousandths:
  // 8500 is written as 85 and 15000 as 15. Entry 2 stays zero, so nothing is given for it.
  TVD_ScreenRequest screens[TVD_SCREENS] = {};
  screens[0] = {1, 1, 8500, 15000};   // cyan
  screens[1] = {1, 0, 9000, 0};       // magenta: no angle given
  screens[3] = {1, 1, 10000, 45000};  // black
  const Options printer = letter();
  Options eps = letter();
  eps.eps = 1;
  const std::string tile = "612 792 false 1 1 612 792 BeginTile";
  struct Case {
    const char *what;
    const Options *options;
    uint16_t kind;
    const char *name;
    uint16_t overprint;
    const TVD_ScreenRequest *screens;
    std::string line;
  };
  // Values not given are written as names such as dfreq and dangle, and the EPS job writes those
  // even though screens are passed. The composite case takes all four entries in order, entry 2
  // giving dbfreq dbangle. A value of 1 under DRVTAG_Knockout gives O` in place of K`. Parentheses
  // in a plate name become octal escapes, \050 and \051, as a bare one could end the PostScript
  // string early.
  const Case cases[] = {
      {"cyan plate", &printer, 2, nullptr, 0, screens, "K` cP 85 15 /dspot setS " + tile},
      {"magenta plate, no angle", &printer, 3, nullptr, 0, screens, "K` mP 90 dangle /dspot setS " + tile},
      {"cyan plate in an EPS job", &eps, 2, nullptr, 0, screens, "K` cP dfreq dangle /dspot setS " + tile},
      {"spot plate uses the black entry", &printer, 6, "Warm (Red)", 1, screens,
       "O` (Warm \\050Red\\051) spotP 100 45 /dspot setS " + tile},
      {"composite plate", &printer, 1, nullptr, 0, screens,
       "K` colorP 85 15 /drspot 90 dgangle /dgspot dbfreq dbangle /dbspot 100 45 /dspot setCS " + tile},
      {"grey plate without screens", &printer, 0, nullptr, 0, nullptr, "K` grayP dfreq dangle /dspot setS " + tile},
      {"unknown plate kind", &printer, 9, nullptr, 0, nullptr, "K` grayP dfreq dangle /dspot setS " + tile},
  };
  for (const Case &c : cases) EXPECT_EQ(tileLine(c.options, c.kind, c.name, c.overprint, c.screens), c.line) << c.what;
}

TEST_F(PlatesTest, APlateNameLongerThanItsFieldIsCut) {
  const std::string name(100, 'n');
  const Options printer = letter();
  const std::string line = tileLine(&printer, 6, name.c_str(), 0, nullptr);
  // 73 characters of the name are kept. The compared length is 4 for the opening K` ( with its
  // bracket, 73 for the name and 8 for the closing bracket and spotP with its blanks.
  EXPECT_EQ(line.substr(0, 4 + 73 + 8), "K` (" + std::string(73, 'n') + ") spotP ");
}

TEST_F(PlatesTest, AColourReachesAPlateByTheSeparationMode) {
  Job *j = open(nullptr);
  ASSERT_NE(j, nullptr);
  // After the name come the tint, the four components and the spot flag; 10000 stands for the
  // whole.
  const ps::PlateColor spot{"Warm Red", 5000, 0, 10000, 10000, 0, true};
  const ps::PlateColor process{"", 3333, 10000, 5000, 0, 0, false};
  struct Case {
    const char *what;
    uint16_t separation, kind;
    const char *plate;
    const ps::PlateColor &color;
    std::vector<int32_t> values;
  };
  // A process colour is scaled by its tint and the fraction dropped: 5000 * 3333 / 10000 = 1666.5
  // gives 1666. A spot colour on its own plate puts its tint, 5000, in the fourth value and leaves
  // its components out. A colour that does not belong on the plate gives four zeros.
  const Case cases[] = {
      {"composite: each component times the tint", 0, 1, "", process, {3333, 1666, 0, 0}},
      {"process plates only", 2, 2, "", process, {3333, 1666, 0, 0}},
      {"spot plate, same name in any case", 1, 6, "WARM red", spot, {0, 0, 0, 5000}},
      {"spot plate, a process colour", 1, 6, "Warm Red", process, {0, 0, 0, 0}},
      {"process plate, a spot colour", 1, 2, "", spot, {0, 0, 0, 0}},
      {"process plate in separations, a process colour", 1, 3, "", process, {3333, 1666, 0, 0}},
      {"spot plates only, by name", 3, 6, "warm red", spot, {0, 0, 0, 5000}},
      {"spot plates only, another name", 3, 6, "Cool Blue", spot, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    // The plate is set straight into the job, since plateValues() reads it from there; no tile
    // needs to be begun.
    j->separation = c.separation;
    j->platekind = c.kind;
    std::strcpy(j->platename, c.plate);
    int32_t values[4];
    ps::plateValues(*j, c.color, values);
    EXPECT_EQ(std::vector<int32_t>(values, values + 4), c.values) << c.what;
  }
  close(j);
}

TEST_F(PlatesTest, AThumbnailNamesItsPlateAndPlacesItsPage) {
  const Options printer = letter();
  Job *j = open(&printer);
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(call(ps::PS_BeginTile, j), 1u);
  // With no right and bottom edge the thumbnail is refused, and the job can still begin a complete
  // one afterwards.
  EXPECT_EQ(call(ps::PS_BeginThumbnail, j, {{DRVTAG_Left, 25400}, {DRVTAG_Top, 50800}}), 0u);
  EXPECT_EQ(call(ps::PS_BeginThumbnail, j,
                 {{DRVTAG_Left, 254000},
                  {DRVTAG_Top, 508000},
                  {DRVTAG_Right, 2540000},
                  {DRVTAG_Bottom, 2540000},
                  {ps::kTagTitle, word("3")},
                  {DRVTAG_ColorMode, 2}}),
            1u);
  // The origin moves by the cell's left and top edges, 10 and 20 points. Letter's height of 792
  // points, 20116800, is the tile's own vertical origin, to which PS_EndThumbnail must return.
  EXPECT_EQ(j->originx, -254000);
  EXPECT_EQ(j->originy, 20116800 - 508000);
  EXPECT_EQ(call(ps::PS_EndThumbnail, j), 1u);
  EXPECT_EQ(j->originx, 0);
  EXPECT_EQ(j->originy, 20116800);
  const std::vector<std::string> lines = crlfLines(close(j));
  // Points are written from the origin of the cell's far corner moved by
  // the tile's, y upward.
  std::string marks;
  for (const std::string &line : lines)
    if (line.find("ThumbnailMarks") != std::string::npos) marks = line;
  // The title "3" gets a C for the cyan plate. The first pair is the cell's corner counted from
  // the bottom of the page: 10 across and 792 - 20 = 772 up.
  EXPECT_EQ(marks, "K` cP dfreq dangle /dspot setS (3C) 10 772 -80 852 ThumbnailMarks");
}

}  // namespace
