// Print settings: SetPrintDefaults on the program's defaults (kept as a
// preference and read back at start-up) and on a document's own copy.
#include <fstream>
#include <string>

#include "program_fixture.h"

namespace {

// Adds a lookup in the preference file to the program fixture. The tests run commands as text,
// then compare the settings held in gd or in a document.
class Print : public ProgramTest {
 protected:
  // Compares whole lines, so a kept command with one more word does not match. A file that cannot
  // be opened gives false, as the first getline fails.
  bool fileHas(const std::string &wanted) const {
    std::ifstream in(preferencesFile("Vellumet5"));
    for (std::string line; std::getline(in, line);)
      if (line == wanted) return true;
    return false;
  }
};

TEST_F(Print, TheProgramsDefaultsAreKeptAndReadBack) {
  const PrintSettings &defaults = gd->printdefaults;
  EXPECT_EQ(defaults.copies, 1);
  EXPECT_STREQ(defaults.pagerange, "1");
  EXPECT_EQ(defaults.scale, 1000);
  EXPECT_EQ(defaults.output, 1);
  EXPECT_EQ(defaults.tilingoverlap, 1828800);
  EXPECT_EQ(defaults.marklength, 508000);
  ASSERT_EQ(run("SetPrintDefaults DEFAULT COPIES 2 SAVE"), 1);
  EXPECT_EQ(defaults.copies, 2);
  // The kept line is the command without its SAVE word.
  EXPECT_TRUE(fileHas("SetPrintDefaults DEFAULT COPIES 2"));
  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr);
  // Goes through gd again, because `defaults` was bound before the program was ended and started
  // anew.
  EXPECT_EQ(gd->printdefaults.copies, 2) << "start-up reads the command's own line";
}

TEST_F(Print, ThePreferenceLineSetsTheDefaultsAndKeepsDrawingsAndMailMerge) {
  VLM_TestEndProgram();
  std::filesystem::create_directories(std::filesystem::path(preferencesFile("Vellumet5")).parent_path());
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // start() reads it.
  std::ofstream(preferencesFile("Vellumet5"))
      << PREFERENCEFILE_HEADER << "\nPRINTDEFAULTS COPIES 3 DRAWINGS ON MAILMERGE ON FIRSTRECORD 5 LASTRECORD 9\n";
  ASSERT_NE(start(), nullptr);
  PrintSettings &defaults = gd->printdefaults;
  EXPECT_EQ(defaults.copies, 3);
  EXPECT_EQ(defaults.firstrecord, 5);
  EXPECT_EQ(defaults.lastrecord, 9);
  defaults.copies = 8;
  // The reset puts copies back from 8 to 1 and firstrecord from 5 to 0, but leaves drawings and
  // mailmerge on.
  VLM_DefaultPrintSettings(&defaults);
  EXPECT_EQ(defaults.copies, 1);
  EXPECT_EQ(defaults.drawings, 1);
  EXPECT_EQ(defaults.mailmerge, 1);
  EXPECT_EQ(defaults.firstrecord, 0);
}

// Two groups of command words, run one after the other, and the mode and scale expected after
// both. The scale counts tenths of a percent: SCALE 50 gives 500.
struct Scale {
  const char *first;
  const char *second;
  uint16_t mode;
  uint16_t scale;
};

TEST_F(Print, ScaleAndThumbnailsChooseTheMode) {
  // The order matters, since all rows change the same defaults: the second row turns off the
  // thumbnails that the first turned on, and the last brings the scale from 500 back to 1000.
  const Scale cases[] = {
      {"SCALE FULLPAGE THUMBNAILS ON", "", PRINTSCALE_FULLPAGE, 1000},
      {"SCALE 50", "THUMBNAILS OFF", PRINTSCALE_CUSTOM, 500},
      {"SCALE 50", "THUMBNAILS ON", PRINTSCALE_THUMBNAILS, 500},
      {"SCALE ACTUAL", "THUMBNAILS OFF", PRINTSCALE_ACTUAL, 1000},
  };
  for (const Scale &c : cases) {
    ASSERT_EQ(run(std::string("SetPrintDefaults DEFAULT ") + c.first), 1);
    ASSERT_EQ(run(std::string("SetPrintDefaults DEFAULT ") + c.second), 1);
    EXPECT_EQ(gd->printdefaults.scalemode, c.mode) << c.first << " " << c.second;
    EXPECT_EQ(gd->printdefaults.scale, c.scale) << c.first << " " << c.second;
  }
}

TEST_F(Print, ADocumentKeepsItsOwnCopy) {
  EXPECT_EQ(run("SetPrintDefaults COPIES 4"), 0) << "no document";
  EXPECT_EQ(error(), ERR_NODOCUMENT);
  // Set before the document is created, so that the new document has a merge file to copy.
  ASSERT_EQ(run("SetPrintDefaults DEFAULT MAILMERGE ON FILE /tmp/merge.txt"), 1);
  Document *document = VLM_TestCreateDocument(3, 0);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(document->print.mergefile, nullptr);
  EXPECT_NE(document->print.mergefile, gd->printdefaults.mergefile) << "each copy owns its merge file";
  // The second number after REPEATING, 5, becomes repeatrows. ASK in place of FILE leaves the
  // document without a merge file.
  ASSERT_EQ(run("SetPrintDefaults COPIES 4 OUTPUT SEPARATIONS IMPOSITION REPEATING 2 5 0 0 MAILMERGE ON ASK"), 1);
  EXPECT_EQ(document->print.copies, 4);
  EXPECT_EQ(document->print.output, 2);
  EXPECT_EQ(document->print.imposition, PRINTIMPOSE_REPEATING);
  EXPECT_EQ(document->print.repeatrows, 5);
  EXPECT_EQ(document->print.mergefile, nullptr);
  EXPECT_EQ(gd->printdefaults.copies, 1);
  // The command still answers 1 and applies PAGE and SIDES; only the incomplete SIGNATURE is
  // passed over, so the imposition set earlier stays.
  ASSERT_EQ(run("SetPrintDefaults PAGE 2 SIDES ODD IMPOSITION SIGNATURE 4"), 1);
  EXPECT_EQ(document->print.rangekind, PRINTRANGE_PAGE);
  EXPECT_EQ(document->print.sides, 1);
  EXPECT_EQ(document->print.imposition, PRINTIMPOSE_REPEATING) << "SIGNATURE needs three words";
}

}  // namespace
