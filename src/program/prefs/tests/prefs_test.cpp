// The program preferences: each a command line applied at once, kept in the
// settings, written to the settings file with SAVE (once for a whole
// capture) and read back at the next start; every group's commands as a
// table of lines and what they leave in the global record.
#include "prefs/prefs.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "common/global.h"
#include "documents/documents.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace {

// Runs preference commands against a live program and checks the three places they can reach: the
// global record `gd`, the command lines the program holds in memory, and the settings file on
// disk. The helpers here read and write that file directly, so a test can prepare it, call
// restart() to have it read, run commands, and then look at what was written. A value that must
// survive is checked after a second restart(), since only the file carries over. Tests for fonts,
// printers and snapshots use files of their own under path(), with free helpers further down.
class Prefs : public ProgramTest {
 protected:
  std::string settingsFile() const { return preferencesFile("Vellumet5"); }

  // The settings file's lines after its header; empty when there is none.
  std::vector<std::string> fileLines() const {
    // The first getline drops the header. It also fails on a missing file, so a missing file and
    // one holding only the header both give an empty list; a test that must tell them apart asks
    // std::filesystem::exists instead.
    std::ifstream in(settingsFile());
    std::vector<std::string> lines;
    std::string line;
    if (std::getline(in, line))
      while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // Compares whole lines, case and spacing included, and reads the file again on each call, so it
  // sees whatever the last command wrote.
  bool fileHas(const std::string &wanted) const {
    for (const std::string &line : fileLines())
      if (line == wanted) return true;
    return false;
  }

  // Creates the folder first, because a fresh test may have none, and replaces any earlier
  // content. The header must come first, since fileLines() discards line one. The stream closes on
  // return, so a restart() right after it reads the complete file.
  void writeFile(const std::vector<std::string> &lines) const {
    std::filesystem::create_directories(std::filesystem::path(settingsFile()).parent_path());
    std::ofstream out(settingsFile());
    out << PREFERENCEFILE_HEADER << '\n';
    for (const std::string &line : lines) out << line << '\n';
  }

  // The program again, over the settings file as it is now.
  void restart(std::vector<std::string> words = {}) {
    // Ending comes before starting, and shut-down can itself rewrite the file: it merges view
    // switches into a kept SETVIEWDEFAULTS line. What the new run reads may therefore differ from
    // what the test last saw. A failed ASSERT here leaves only this helper, not the calling test.
    VLM_TestEndProgram();
    ASSERT_NE(start(std::move(words)), nullptr) << said();
  }
};

TEST_F(Prefs, SaveRewritesTheFileKeepingItsLinesAndARestartReadsItBack) {
  writeFile({"SETBACKUP COUNT 5", "SOMEONEELSES line"});
  // The extra word is passed as a start argument, so that the save below has something it must
  // leave out of the file.
  restart({"DEBUGFORMULA"});
  EXPECT_EQ(gd->backupcount, 5);
  ASSERT_EQ(run("SETUNDOLEVELS 20 SAVE"), 1);
  EXPECT_EQ(gd->undolevels, 20);
  EXPECT_TRUE(fileHas("SETUNDOLEVELS 20"));
  EXPECT_TRUE(fileHas("SETBACKUP COUNT 5"));
  EXPECT_TRUE(fileHas("SOMEONEELSES line"));
  for (const std::string &line : fileLines()) {
    // The padding makes SAVE match as a whole word even at the end of a line: "SETUNDOLEVELS 20
    // SAVE" would be caught, while a command such as SAVESETTINGS would not.
    EXPECT_EQ((" " + line + " ").find(" SAVE "), std::string::npos) << line;
    EXPECT_EQ(line.find("DEBUGFORMULA"), std::string::npos) << "arguments stay out: " << line;
    EXPECT_EQ(line.find("NODISPLAY"), std::string::npos) << "arguments stay out: " << line;
  }
  // No words are passed this time, so the 20 can only come from the file.
  restart();
  EXPECT_EQ(gd->undolevels, 20);
}

TEST_F(Prefs, CommandsAreFoundWithoutCaseAndTheirLineKeepsItsWord) {
  // Run without SAVE, so the save of the next command must not carry this line into the file.
  // After the restart undolevels is back at its default of 4, which only happens to equal the
  // flash rate saved below.
  ASSERT_EQ(run("setundolevels 7"), 1);
  EXPECT_EQ(gd->undolevels, 7);
  ASSERT_EQ(run("SetCursorFlash 4 SAVE"), 1);
  EXPECT_TRUE(fileHas("SetCursorFlash 4"));
  restart();
  EXPECT_EQ(gd->cursoronrate, 4);
  EXPECT_EQ(gd->undolevels, 4) << "a line without SAVE lasts for the run only";
}

TEST_F(Prefs, ACaptureWritesTheFileOnceAtItsEnd) {
  ASSERT_EQ(run("BEGINPREFCAPTURE SAVE"), 1);
  // The second begin succeeds but adds no level: the single ENDPREFCAPTURE below must both write
  // the file and bring prefcapture back to 0.
  ASSERT_EQ(run("BEGINPREFCAPTURE SAVE"), 1) << "captures do not nest";
  // Ten saves of one command leave one value to write: the file must hold SETUNDOLEVELS 10, the
  // last of them.
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(run("SETUNDOLEVELS " + std::to_string(i) + " SAVE"), 1);
  ASSERT_EQ(run("SETSMART DASHES OFF"), 1);
  EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "nothing written before the capture ends";
  ASSERT_EQ(run("ENDPREFCAPTURE"), 1);
  EXPECT_TRUE(fileHas("SETUNDOLEVELS 10"));
  EXPECT_TRUE(fileHas("SETSMART DASHES OFF")) << "a line without SAVE inside a capture is written too";
  EXPECT_EQ(gd->prefcapture, 0);

  ASSERT_EQ(run("BEGINPREFCAPTURE"), 1);
  EXPECT_EQ(gd->prefcapture, 0) << "without SAVE no capture opens";
  // With no capture open, SAVE writes at once, so the line is in the file without an
  // ENDPREFCAPTURE.
  ASSERT_EQ(run("SETUNDOLEVELS 12 SAVE"), 1);
  EXPECT_TRUE(fileHas("SETUNDOLEVELS 12"));
}

TEST_F(Prefs, AFileThatCannotBeWrittenFailsTheSaveAndKeepsTheValue) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const std::filesystem::path folder = std::filesystem::path(settingsFile()).parent_path();
  std::filesystem::create_directories(folder);
  // Mode 0500 lets the owner list and enter the folder but not create files in it, so the save has
  // nowhere to write. Root is not held by these bits, hence the skip above.
  chmod(folder.c_str(), 0500);
  EXPECT_EQ(run("SETUNDOLEVELS 20 SAVE"), 0);
  EXPECT_EQ(error(), 3u);
  EXPECT_EQ(errorText(), "Invalid File");
  // The value is applied even though the command returns 0: failing to write does not undo the
  // change for this run.
  EXPECT_EQ(gd->undolevels, 20);
  // Makes the folder writable again. The checks since the first chmod are EXPECTs, so a failing
  // one still reaches this line; an ASSERT there would leave the folder locked.
  chmod(folder.c_str(), 0700);
}

TEST_F(Prefs, StoredLinesWithoutTheirWordsKeepTheDefault) {
  // Covers lines that are too short and one that is too long. SETDUPLICATEDEFAULTS with a single
  // word leaves duplicatex at 457200, while SETSCRIPTPATH with two words takes the first, /a, and
  // ignores the other.
  writeFile({"SETUNDOLEVELS", "SETCURSORFLASH", "SETDUPLICATEDEFAULTS 1", "SETTEXTPATH", "SETSCRIPTPATH /a /b"});
  restart();
  EXPECT_EQ(gd->undolevels, 4);
  EXPECT_EQ(gd->cursoronrate, 5);
  EXPECT_EQ(gd->cursoroffrate, 3);
  EXPECT_EQ(gd->duplicatex, 457200);
  EXPECT_STREQ(gd->textpath, "~/Documents");
  EXPECT_STREQ(gd->scriptpath, "/a");
  EXPECT_EQ(error(), 2u) << "start-up says a line was refused, and goes on";
  // The same bare command that start-up steps over is refused with 0 when it is run directly.
  EXPECT_EQ(run("SETUNDOLEVELS"), 0);
  EXPECT_EQ(run("SETTEXTPATH"), 0);
  EXPECT_EQ(errorText(), "Invalid Parameter");
}

// A line run on the defaults and a field it leaves.
struct Applied {
  const char *line;
  // Called after the line has run, so it reads the record as the command left it rather than as it
  // was when the table was built.
  std::function<int64_t()> field;
  // Some rows pack two fields into one number, so that a single comparison covers both: a scale
  // mode of 10 with a scale of 1500 is 10 * 100000 + 1500, and an alignment of 1, 3 and 3 is 133.
  int64_t expected;
};

TEST_F(Prefs, EachCommandAppliesItsWords) {
  // Out-of-range words are treated differently from command to command, and the rows pin each
  // case. A flash rate of 12 stops at 10 and a backup count of 150 at 99; divisions of 20000 and
  // of -1 both give 9999; a polygon of 2 sides keeps the 5 it had; a page colour of 300 wraps to
  // 300 - 256 = 44. A line that sets several fields appears once for each field checked, and
  // TOGGLE rows depend on starting from the defaults.
  const Applied cases[] = {
      {"SETCURSORFLASH 12 OFFRATE 0", [] { return gd->cursoronrate; }, 10},
      {"SETCURSORFLASH 12 OFFRATE 0", [] { return gd->cursoroffrate; }, 1},
      {"SETCURSORFLASH 0", [] { return gd->cursoroffrate; }, 1},
      {"SETCURSORFLASH OFF", [] { return gd->cursoronrate + gd->cursoroffrate; }, 0},
      {"SETBACKUP COUNT 150 AUTOSAVE ON INTERVAL 5", [] { return gd->backupcount; }, 99},
      {"SETBACKUP COUNT 150 AUTOSAVE ON INTERVAL 5", [] { return gd->backupinterval; }, 5},
      {"SETBACKUP COUNT 150 AUTOSAVE ON INTERVAL 5", [] { return gd->prefflags; }, 0xC},
      {"SETBACKUP AUTOBACKUP", [] { return gd->prefflags; }, 0x8},
      {"SETSMART DOUBLEQUOTES TOGGLE", [] { return gd->smartflags; }, 0xB},
      {"SETJOBNUMBERING ON NEXTNUMBER 12", [] { return gd->prefflags & 0x2 ? gd->jobnumber : -1; }, 12},
      {"SETVIEWDEFAULTS SCALE 150", [] { return gd->viewscalemode * 100000 + gd->viewscale; }, 10 * 100000 + 1500},
      {"SETVIEWDEFAULTS SCALE 117", [] { return gd->viewscalemode * 100000 + gd->viewscale; }, 13 * 100000 + 1170},
      {"SETVIEWDEFAULTS SCALE 5", [] { return gd->viewscale; }, 50},
      {"SETVIEWDEFAULTS SCALE 5 SCALERANGE 10 400", [] { return gd->viewscale; }, 100},
      {"SETVIEWDEFAULTS SCALE FULLPASTEBOARD", [] { return gd->viewscalemode; }, 2},
      {"SETVIEWDEFAULTS PAGECOLOR 300 0 0", [] { return gd->pagecolor[0]; }, 44},
      {"SETVIEWDEFAULTS GRID HIDE RULER TOGGLE", [] { return gd->newwindowmodes; }, 0x0007B301 & ~0x101},
      {"SETVIEWDEFAULTS PICTURES HIDE WIREFRAME INFRONT", [] { return gd->viewflags; }, 0x2 | 0x8 | 0x10 | 0x8000},
      {"SETMEASUREMENTS COORDINATE SAMEAS CENTIMETERS", [] { return gd->hunit * 100 + gd->vunit; }, 102},
      {"SETMEASUREMENTS COORDINATE MILLIMETERS SAMEAS", [] { return gd->hunit * 100 + gd->vunit; }, 300},
      {"SETMEASUREMENTS FROM SPREAD REVERSEANGLE TRUE", [] { return gd->measurefromspread + gd->reverseangle; }, 2},
      {"SETNUDGEDEFAULTS 1 MINOR 1 ALTERNATE 2", [] { return gd->nudgealternate; }, 2 * 1828800},
      {"SETNUDGEDEFAULTS 1 MINOR 1 ALTERNATE 2", [] { return gd->nudgealternateminor; }, 0},
      {"SETNUDGEDEFAULTS 1", [] { return gd->nudgealternate; }, 182880},
      {"SETROTATEDEFAULTS 15", [] { return gd->rotatealternate; }, 1500},
      {"SETDOUBLECLICK REQUESTER rotate", [] { return gd->dblclickitem; }, 512},
      {"SETDOUBLECLICK REQUESTER FOO", [] { return gd->dblclickitem * 10 + gd->dblclickmode; }, 5011},
      {"SETDOUBLECLICK SCRIPT MyScript OFF", [] { return gd->dblclickmode; }, 0},
      {"SETGRIDDEFAULTS DIVISIONS 20000 -1", [] { return gd->griddivcolumns; }, 9999},
      {"SETGRIDDEFAULTS DIVISIONS 20000 -1", [] { return gd->griddivrows; }, 9999},
      {"SETPOLYGONDEFAULTS SIDES 2", [] { return gd->polygonsides; }, 5},
      {"SETPOLYGONDEFAULTS SIDES 999 DEFLECTION 12.34", [] { return gd->polygonsides + gd->polygondeflection; },
       999 + 1234},
      {"SETBOXDEFAULTS CORNER -1", [] { return gd->boxcornerx; }, 228600},
      {"SETMAGNIFYINCREMENT 5000 DRAGZOOM CENTER", [] { return gd->magnifystep + gd->dragzoomcenter; }, 30001},
      {"SETALIGNDEFAULTS LEFT", [] { return gd->alignref * 100 + gd->alignh * 10 + gd->alignv; }, 10},
      {"SETALIGNDEFAULTS PAGE RIGHT BOTTOM", [] { return gd->alignref * 100 + gd->alignh * 10 + gd->alignv; }, 133},
      {"SETAUTOCOLUMNS ON LIKE PREVIOUS", [] { return gd->autocolumns * 10 + gd->autocolumnslike; }, 11},
      {"SETPASTEINCENTER TOGGLE", [] { return gd->pasteincenter; }, 0},
      {"SETLIVEUPDATE SCROLL ON DRAG TOGGLE", [] { return gd->liveupdate; }, 3},
      {"RECENTFILES a b c d e f g h i j", [] { return gd->recentcount; }, 8},
      {"USETOPBARINTERFACE TRUE", [] { return gd->usetopbar; }, 1},
      {"USESCRATCH FALSE", [] { return gd->usescratch; }, 0},
      {"SETJOBNUMBERING NAME Weekly", [] { return gd->jobname.length; }, 6},
      {"SETMEASUREMENTS RELATIVE POINTS TEXT MILLIMETERS", [] { return gd->runit * 100 + gd->tunit; }, 503},
      {"SETMEASUREMENTS TEXT SAMEAS", [] { return gd->tunit; }, 0},
      {"SETVIEWDEFAULTS SCALERANGE 20 500", [] { return gd->scalemin * 100000 + gd->scalemax; }, 200 * 100000 + 5000},
      {"SETVIEWDEFAULTS SCALERANGE 0 90000", [] { return gd->scalemin * 100000 + gd->scalemax; }, 10 * 100000 + 30000},
  };
  for (const Applied &c : cases) {
    // These are EXPECTs so that a failing row still reaches the reset below and the remaining rows
    // are tried from clean defaults.
    EXPECT_EQ(run(c.line), 1) << c.line;
    EXPECT_EQ(c.field(), c.expected) << c.line;
    // Back to the defaults: the line forgotten, every preference read again.
    const std::string command(c.line, std::strcspn(c.line, " "));
    // The command word is the text up to the first space, for example SETCURSORFLASH. Its line is
    // held in memory even without SAVE, so it must be deleted before the preferences are read
    // again; otherwise VLM_InitProgramPrefs would apply it once more and the next row would not
    // start from the defaults.
    TV_DeleteAppArg(vlmApp, command.c_str());
    ASSERT_EQ(VLM_InitProgramPrefs(), 1);
  }
}

TEST_F(Prefs, QueriesAnswerTheSettingsInForce) {
  // COORDINATE fills two entries under the name u, HORIZONTAL and VERTICAL, whereas FROM fills the
  // plain variable f. Single answers, as in the queries below, come back as the command's result.
  ASSERT_EQ(run("GETMEASUREMENTS COORDINATE u FROM f"), 1);
  EXPECT_EQ(text(entry("u", "HORIZONTAL")), "INCHES");
  EXPECT_EQ(text(entry("u", "VERTICAL")), "SAMEAS");
  EXPECT_EQ(text(variable("f")), "PAGE");
  ASSERT_EQ(run("GETAUTOCOLUMNS LIKE x"), 1);
  EXPECT_EQ(resultText(), "OFF");
  EXPECT_EQ(text(variable("x")), "MASTERPAGE");
  ASSERT_EQ(run("SETDOCUMENTPATH /home/x/Docs SAVE"), 1);
  EXPECT_TRUE(fileHas("SETDOCUMENTPATH /home/x/Docs"));
  ASSERT_EQ(run("GETDOCUMENTPATH"), 1);
  EXPECT_EQ(resultText(), "/home/x/Docs");
  ASSERT_EQ(run("USESCRATCH FALSE"), 1);
  // The answer is normalised: a setting given as FALSE is reported as OFF.
  ASSERT_EQ(run("GETUSESCRATCH"), 1);
  EXPECT_EQ(resultText(), "OFF");
  EXPECT_EQ(run("PYTHONLIBRARY /lib/x.so 1013"), 1);
  EXPECT_FALSE(TV_FindAppArg(vlmApp, "PYTHONLIBRARY")) << "two words store nothing";
}

TEST_F(Prefs, OverLongPathsAreRefusedNotCut) {
  // With the leading slash each path is 2001 characters. On its own such a path fails the command;
  // next to COUNT 7 the command succeeds, the count is applied and only the path is left as it
  // was.
  const std::string longPath(2000, 'a');
  EXPECT_EQ(run("SETTEXTPATH /" + longPath), 0);
  EXPECT_STREQ(gd->textpath, "~/Documents");
  ASSERT_EQ(run("SETBACKUP PATH /" + longPath + " COUNT 7"), 1);
  EXPECT_EQ(gd->backupcount, 7);
  EXPECT_EQ(std::string(gd->backuppath).size(), std::string("~/Documents").size());
}

TEST_F(Prefs, AStoredJobNumberingLineRunsTwiceAtStartUp) {
  // TOGGLE shows the double run: off, on, off again. ON gives the same result however often it
  // runs, so the second half proves that the stored line is read at all.
  writeFile({"SETJOBNUMBERING TOGGLE"});
  restart();
  EXPECT_EQ(gd->prefflags & PREF_JOBNUMBERING, 0u) << "flipped by the general reader and by the default attributes";
  writeFile({"SETJOBNUMBERING ON"});
  restart();
  EXPECT_EQ(gd->prefflags & PREF_JOBNUMBERING, PREF_JOBNUMBERING);
}

TEST_F(Prefs, TheToolBarTakesMenuCommandsSpacesScriptsAndTools) {
  // SCRIPT takes two words, a name and a number, so this line makes four items out of seven words.
  // The unknown tool name FOO is not refused but becomes tool 1.
  ASSERT_EQ(run("SETTOOLBAR NEW SPACE SCRIPT Backup 3 OBJECTTOOL FOO"), 1);
  ASSERT_EQ(gd->toolbarcount, 4);
  EXPECT_EQ(gd->toolbaritems[0].kind, TOOLBAR_MENU);
  EXPECT_EQ(gd->toolbaritems[0].id, 101);
  EXPECT_EQ(gd->toolbaritems[1].kind, TOOLBAR_SPACE);
  EXPECT_EQ(gd->toolbaritems[2].kind, TOOLBAR_SCRIPT);
  EXPECT_EQ(gd->toolbaritems[2].id, 3);
  EXPECT_STREQ(gd->toolbaritems[2].name, "Backup");
  EXPECT_EQ(gd->toolbaritems[3].kind, TOOLBAR_TOOL);
  EXPECT_EQ(gd->toolbaritems[3].id, 1);

  std::string many = "SETTOOLBAR SCRIPT " + std::string(40, 'n') + " 1";
  // One script and 120 spaces make 121 items, of which the first 100 are kept. The command still
  // returns 1. The 40-letter script name is cut to 31.
  for (int i = 0; i < 120; ++i) many += " SPACE";
  ASSERT_EQ(run(many), 1);
  EXPECT_EQ(gd->toolbarcount, 100) << "a full tool bar drops the rest";
  EXPECT_EQ(std::string(gd->toolbaritems[0].name).size(), 31u);
}

// A long script name is cut before a character that would not fit whole.
TEST_F(Prefs, AToolBarScriptNameIsCutAtAWholeCharacter) {
  // The limit is 31 bytes of UTF-8, not 31 characters. After 29 letters the two-byte é ends
  // exactly at 31 and stays; after 30 it would need 32, so it is dropped together with the x
  // behind it. The three-byte and four-byte characters are tried the same way, once ending at 31
  // and once at 32.
  struct Case {
    std::string name, kept;
  } cases[] = {
      {std::string(29, 'n') + "\u00e9", std::string(29, 'n') + "\u00e9"},
      {std::string(30, 'n') + "\u00e9x", std::string(30, 'n')},
      {std::string(29, 'n') + "\u20ac", std::string(29, 'n')},
      {std::string(28, 'n') + "\u20ac", std::string(28, 'n') + "\u20ac"},
      {std::string(27, 'n') + "\U0001F600", std::string(27, 'n') + "\U0001F600"},
      {std::string(28, 'n') + "\U0001F600", std::string(28, 'n')},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(run("SETTOOLBAR SCRIPT " + c.name + " 2"), 1) << c.name;
    ASSERT_EQ(gd->toolbarcount, 1) << c.name;
    EXPECT_EQ(std::string(gd->toolbaritems[0].name), c.kept) << c.name;
  }
}

TEST_F(Prefs, WithoutPaletteLinesEveryPaletteOpensAtItsDefault) {
  // The array order is the stacking order from the top of the screen down, so it matters here: the
  // first palette is expected at y 22 and each later one 124 lower, giving 22, 146, 270, 394, 518
  // and 642.
  const PaletteId stacked[] = {PALETTE_SCRIPT, PALETTE_COLOR, PALETTE_STYLE,
                               PALETTE_LAYER,  PALETTE_PAGE,  PALETTE_DOCUMENT};
  int16_t top = 22;
  for (PaletteId id : stacked) {
    EXPECT_EQ(gd->palettes[id].open, 1) << id;
    EXPECT_EQ(gd->palettes[id].x, -2) << id;
    EXPECT_EQ(gd->palettes[id].y, top) << id;
    top = static_cast<int16_t>(top + 124);
  }
  EXPECT_EQ(gd->palettes[PALETTE_EDIT].open, 1);
  EXPECT_EQ(gd->toolboxopen, 1);
  EXPECT_EQ(gd->toolbarshown, 1);
  EXPECT_EQ(gd->toolbarcount, 25);
  EXPECT_EQ(gd->palettesrestored, 1);
}

TEST_F(Prefs, ASnapshotRestoresTheLayoutAndNothingElse) {
  ASSERT_EQ(run("COLORPALETTE HIDE AT 10 20 SIZE 300 200"), 1);
  ASSERT_EQ(run("MAINTOOLBOX HORIZONTAL TINY AT 5 6"), 1);
  ASSERT_EQ(run("SETWINDOWDEFAULTS AT 1 2 SIZE 640 480"), 1);
  const std::string snapshot = path("layout.prefs");
  ASSERT_EQ(run("SAVESNAPSHOT FILE " + snapshot), 1);
  // From here each layout setting is changed again, so the values checked after the load can only
  // come from the snapshot.
  ASSERT_EQ(run("COLORPALETTE SHOW AT 99 99"), 1);
  ASSERT_EQ(run("MAINTOOLBOX VERTICAL HUGE"), 1);
  ASSERT_EQ(run("SETWINDOWDEFAULTS SIZE 1 1"), 1);
  // Set after the snapshot was saved and not part of the layout: it must still be 9 after the
  // load.
  ASSERT_EQ(run("SETUNDOLEVELS 9"), 1);
  ASSERT_EQ(run("LOADSNAPSHOT FILE " + snapshot), 1);
  const PaletteState &colour = gd->palettes[PALETTE_COLOR];
  EXPECT_EQ(colour.open, 0);
  EXPECT_EQ(colour.x, 10);
  EXPECT_EQ(colour.width, 300);
  EXPECT_EQ(gd->toolboxlayout, 0x31u);
  EXPECT_EQ(gd->toolboxx, 5);
  EXPECT_EQ(gd->windowwidth, 640);
  EXPECT_EQ(gd->undolevels, 9);
  EXPECT_EQ(run("LOADSNAPSHOT FILE " + path("missing.prefs")), 0);
  EXPECT_EQ(error(), 3u);
}

TEST_F(Prefs, ShutDownMergesTheViewSwitchesIntoTheKeptLine) {
  ASSERT_EQ(run("SETVIEWDEFAULTS SCALE FULLPAGE GRID SAVE"), 1);
  // Run without SAVE, so the file does not have this switch yet. It gets there through the
  // shut-down half of restart(), and the start half must then read it back.
  ASSERT_EQ(run("SETVIEWDEFAULTS PICTURES HIDE"), 1);
  restart();
  // Guards the loop: with no SETVIEWDEFAULTS line in the file, the checks inside it would never
  // run and the test would pass on nothing.
  bool found = false;
  for (const std::string &line : fileLines()) {
    if (line.rfind("SETVIEWDEFAULTS", 0) != 0) continue;
    found = true;
    EXPECT_EQ(line.rfind("SETVIEWDEFAULTS SCALE FULLPAGE GRID GRID SHOW GUIDES SHOW", 0), 0u)
        << "the lone GRID stays and gets its pair after it: " << line;
    EXPECT_NE(line.find("PICTURES HIDE"), std::string::npos) << line;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(gd->viewflags & VIEW_PICTURES, 0u);
}

TEST_F(Prefs, LoadSettingsAppliesAnotherFileOverTheCurrentOnes) {
  ASSERT_EQ(run("SETUNDOLEVELS 9"), 1);
  const std::string other = path("other.prefs");
  {
    // The inner block closes the stream, so the text is on disk before LOADSETTINGS opens the
    // file.
    std::ofstream out(other);
    out << PREFERENCEFILE_HEADER << "\nSETBACKUP COUNT 7\n";
  }
  ASSERT_EQ(run("LOADSETTINGS FILE " + other), 1);
  EXPECT_EQ(gd->backupcount, 7);
  EXPECT_EQ(gd->undolevels, 9) << "kept from the store";
  EXPECT_EQ(run("LOADSETTINGS FILE " + path("none.prefs")), 0);
  EXPECT_EQ(error(), 3u);
}

// The lines of a settings file other than the program's, after its header.
std::vector<std::string> linesOf(const std::string &file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;
  // The header is dropped here too, and a missing file gives an empty list.
  if (std::getline(in, line))
    while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Unlike writeFile() in the fixture, this does not create the folder, so the caller's path must
// lie in one that exists.
void writeLines(const std::string &file, const std::vector<std::string> &lines) {
  std::ofstream out(file);
  out << PREFERENCEFILE_HEADER << '\n';
  for (const std::string &line : lines) out << line << '\n';
}

bool hasLineStarting(const std::vector<std::string> &lines, const std::string &start) {
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test;
  // case counts.
  for (const std::string &line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// The display library's font settings are kept into another settings file
// (its other lines stay) and read from one, then kept in the program's
// settings; a file that is not there changes nothing.
TEST_F(Prefs, FontSettingsGoToAndComeFromOtherSettingsFiles) {
  TVD_Display *display = gd->display;
  ASSERT_NE(display, nullptr);
  const std::string kept = path("fonts.prefs");
  writeLines(kept, {"SOMEONEELSES line"});
  // The fields are set on the display directly, with no command run, so SAVEFONTPREFS has to take
  // the values from the display itself.
  display->openfacelimit = 17;
  display->usesystemfonts = 0;
  ASSERT_EQ(run("SAVEFONTPREFS FILE " + kept), 1) << errorText();
  std::vector<std::string> lines = linesOf(kept);
  EXPECT_TRUE(hasLineStarting(lines, "SOMEONEELSES line"));
  EXPECT_TRUE(hasLineStarting(lines, "USESYSTEMFONTS FALSE"));
  bool cache = false;
  for (const std::string &line : lines)
    cache |= line.rfind("SETFONTCACHE ", 0) == 0 && line.find(" OPENFONTS 17") != std::string::npos;
  EXPECT_TRUE(cache);
  EXPECT_FALSE(hasLineStarting(fileLines(), "USESYSTEMFONTS")) << "the program's own file is not written";

  const std::string other = path("other.prefs");
  writeLines(other, {"SETFONTCACHE 100 40 OPENFONTS 5", "USESYSTEMFONTS TRUE"});
  ASSERT_EQ(run("LOADFONTPREFS FILE " + other), 1) << errorText();
  EXPECT_EQ(display->openfacelimit, 5u);
  EXPECT_EQ(display->usesystemfonts, 1);
  ASSERT_NE(TV_GetAppArgData(vlmApp, "USESYSTEMFONTS", 1), nullptr);
  EXPECT_STREQ(TV_GetAppArgData(vlmApp, "USESYSTEMFONTS", 1), "TRUE") << "kept in the program's settings";

  // A failed load must leave both the display and the stored lines alone, so the values from the
  // previous load, 5 and 100, are checked again.
  EXPECT_EQ(run("LOADFONTPREFS FILE " + path("missing.prefs")), 0);
  EXPECT_EQ(error(), 3u);
  EXPECT_EQ(display->openfacelimit, 5u);
  ASSERT_NE(TV_GetAppArgData(vlmApp, "SETFONTCACHE", 1), nullptr);
  EXPECT_STREQ(TV_GetAppArgData(vlmApp, "SETFONTCACHE", 1), "100") << "the program's settings as they were";
}

TEST_F(Prefs, FontSettingsThatCannotBeWrittenFailTheSave) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  const std::filesystem::path folder = path("locked");
  std::filesystem::create_directories(folder);
  chmod(folder.c_str(), 0500);
  // The program's own settings take the font lines before the file is written, which is why
  // SETFONTCACHE is found below although the save failed.
  EXPECT_EQ(run("SAVEFONTPREFS FILE " + (folder / "fonts.prefs").string()), 0);
  EXPECT_EQ(error(), 3u);
  chmod(folder.c_str(), 0700);
  EXPECT_TRUE(TV_FindAppArg(vlmApp, "SETFONTCACHE")) << "kept in the program's settings all the same";
}

// The printer chosen in another settings file becomes the display's choice
// and the program's SETOUTPUT line; the choice is kept into another file
// with its other lines.
TEST_F(Prefs, PrintSettingsGoToAndComeFromOtherSettingsFiles) {
  TVD_PrinterChoice &chosen = gd->display->printsetup;
  const TVD_PrinterEntry *other = nullptr;
  // Picks the first listed printer whose destination differs from the current one, so that loading
  // it is a visible change.
  for (void *node = TV_FirstNode(chosen.printers); node && !other; node = TV_NextNode(node)) {
    const auto *entry = static_cast<const TVD_PrinterEntry *>(node);
    if (std::strcmp(entry->destination, chosen.destination) != 0) other = entry;
  }
  if (!gd->display->printerdrivers || !chosen.settings || !other)
    GTEST_SKIP() << "no second printer with a driver to choose here";

  const std::string file = path("printer.prefs");
  writeLines(file, {});
  // Builds the file through the temporary settings: the SETOUTPUT line is set while they are
  // loaded, saved to the file, and then they are freed. The words are the command, driver,
  // destination and description, so word 2 is the destination read back later.
  ASSERT_TRUE(TV_LoadTempSettings(vlmApp, file.c_str()));
  const char *choice[] = {"SETOUTPUT", other->drivername, other->destination, other->description};
  TV_SetAppArgCV(vlmApp, 4, choice);
  ASSERT_TRUE(TV_SaveTempSettings(vlmApp, file.c_str()));
  TV_FreeTempSettings(vlmApp);
  // Removes any SETOUTPUT from the program's own settings, so that the one found after
  // LOADPRINTPREFS must have come from the file.
  TV_DeleteAppArg(vlmApp, "SETOUTPUT");
  // Copied before the load, so the comparison does not depend on the list entry still being there
  // afterwards.
  const std::string destination = other->destination;

  ASSERT_EQ(run("LOADPRINTPREFS FILE " + file), 1) << errorText();
  EXPECT_EQ(std::string(chosen.destination), destination);
  ASSERT_NE(TV_GetAppArgData(vlmApp, "SETOUTPUT", 2), nullptr);
  EXPECT_EQ(std::string(TV_GetAppArgData(vlmApp, "SETOUTPUT", 2)), destination);

  const std::string kept = path("kept.prefs");
  writeLines(kept, {"SOMEONEELSES line"});
  ASSERT_EQ(run("SAVEPRINTPREFS FILE " + kept), 1) << errorText();
  EXPECT_TRUE(hasLineStarting(linesOf(kept), "SOMEONEELSES line"));
  EXPECT_TRUE(hasLineStarting(linesOf(kept), "SETOUTPUT"));
  EXPECT_EQ(run("LOADPRINTPREFS FILE " + path("missing.prefs")), 0);
  EXPECT_EQ(error(), 3u);
}

// The switches of the window worked in last are those new windows start
// with, when the program quits (and, through the File menu, when a document
// is closed); at shut-down they reach the kept view line.
TEST_F(Prefs, TheLastWindowsSwitchesBecomeThoseOfNewWindows) {
  constexpr uint32_t kSwitches =
      WINMODE_RULER | WINMODE_GRID | WINMODE_SNAPTOGRID | WINMODE_GUIDES | WINMODE_SNAPTOGUIDES;
  const uint32_t before = gd->newwindowmodes;
  save_setviewdefaults();
  EXPECT_EQ(gd->newwindowmodes, before) << "no window, no change";

  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  DWindow *window = VLM_TestOpenDWindow(document, 200, 100, 1000);
  ASSERT_NE(window, nullptr);
  CurDWindow = window;
  // Only the five switches are replaced: grid and snap to guides on, the other three off.
  window->flags = (window->flags & ~kSwitches) | WINMODE_GRID | WINMODE_SNAPTOGUIDES;
  // A bit outside the five switches, set in the defaults only. It must survive the copy, which
  // shows that the window's flags are merged in rather than assigned whole.
  gd->newwindowmodes |= 0x80000u;
  save_setviewdefaults();
  EXPECT_EQ(gd->newwindowmodes, ((before | 0x80000u) & ~kSwitches) | WINMODE_GRID | WINMODE_SNAPTOGUIDES)
      << "the other bits stay";

  // All five switches are now off and save_setviewdefaults() is not called by the test, so the
  // cleared defaults below show that Quit does it.
  window->flags &= ~kSwitches;
  ASSERT_EQ(run("Quit FORCE"), 1);
  EXPECT_EQ(gd->newwindowmodes & kSwitches, 0u);
  restart();
  bool found = false;
  for (const std::string &line : fileLines())
    if (line.rfind("SETVIEWDEFAULTS", 0) == 0) found = line.find("RULER HIDE") != std::string::npos;
  EXPECT_TRUE(found) << "the kept line hides the ruler";
  EXPECT_EQ(gd->newwindowmodes & WINMODE_RULER, 0u) << "read back at the next start";
}

}  // namespace
