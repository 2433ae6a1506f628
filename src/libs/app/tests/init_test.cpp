// Framework start-up, module-instance records and clean-up.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"

namespace host = talvenor::host;

namespace {

// Starts the framework from a made-up command line and checks what results: the merged arguments,
// the debug output, the host layer, module records, and what is left after clean-up. start()
// brings up the system, runs TV_AppInit with standard output captured, and keeps the record in app
// and the text in said. TearDown() ends whatever record app still holds and then the system, so a
// test that ends the record itself must set app to null or start another. ModuleTest builds on
// this with a module record under the application, which goes with it at tear-down.
const std::string kHeader = "PREFERENCE FILE\n";

// Whether every block allocated so far is still reachable. Only the
// sanitizer build, in which the tests run, can tell.
bool leavesNothing() {
#if defined(__SANITIZE_ADDRESS__)
  // The recoverable form of the check gives 0 when it finds no leak and lets the process run on,
  // so a test can ask several times.
  return __lsan_do_recoverable_leak_check() == 0;
#else
  // Without the sanitizer the leak expectations hold trivially; the rest of those tests still
  // counts.
  return true;
#endif
}

// The null pair ends the table, which is passed without a length. No command line or settings file
// here sets PORTNAME, so finding it shows that these defaults were merged in.
const AppArgDefault kDefaults[] = {{"PORTNAME", "Vellumet"}, {nullptr, nullptr}};

class StartUpTest : public SettingsFolder {
 protected:
  // The record goes first, then the system. The folder's own tear-down comes last, because a debug
  // file held by the record lies under its path.
  void TearDown() override {
    TV_AppCleanup(app);
    EXPECT_EQ(globalah, nullptr) << "the record is forgotten with it";
    TV_SystemCleanup();
    SettingsFolder::TearDown();
  }

  // Starts the framework as the program does, with the words of a command line.
  apphandle start(std::vector<std::string> words, const char *name = "Vellumet5") {
    Words vector(std::move(words));
    // Tests that loop call start() again after TV_AppCleanup alone, so this has to answer 1 also
    // when the system is already up.
    EXPECT_EQ(TV_SystemInit(), 1);
    testing::internal::CaptureStdout();
    app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, name, APPATTR_Version, "5.0", APPATTR_ArgDefaults,
                     kDefaults, RSRCINIT_OwnFile, 0, TAG_END);
    // Holds only what TV_AppInit printed; output from TV_SystemInit or from later calls is not in
    // it.
    said = testing::internal::GetCapturedStdout();
    return app;
  }

  apphandle app = nullptr;
  std::string said;
};

TEST_F(StartUpTest, TheCommandLineSettingsAndDefaultsMakeOneConfiguration) {
  writeFile(path("run.prefs"), kHeader + "DEBUG 0\nZOOM 150\nSETAPPFRAMESTATE NORMAL\n");
  // The file says DEBUG 0 and the command line DEBUG=1, so the two sources disagree on purpose.
  // The word without a keyword is a document to open, its space included.
  ASSERT_NE(start({"SETTINGS=" + path("run.prefs"), "DEBUG=1", "doc one.vlm"}), nullptr);

  EXPECT_EQ(argument(app, "ZOOM"), (Item{"ZOOM", "150"})) << "the settings file's items";
  EXPECT_EQ(argument(app, "DEBUG"), (Item{"DEBUG", "1"})) << "the command line over the file";
  EXPECT_EQ(argument(app, "SETAPPFRAMESTATE"), (Item{"SETAPPFRAMESTATE", "NORMAL"})) << "no default over the file";
  EXPECT_EQ(argument(app, "DEFAULTFONTSPEC"), (Item{"DEFAULTFONTSPEC", "MS Sans Serif,10"})) << "built-in defaults";
  EXPECT_EQ(argument(app, "PORTNAME"), (Item{"PORTNAME", "Vellumet"})) << "the program's defaults";
  EXPECT_EQ(filesToOpen(app), (std::vector<std::string>{"doc one.vlm"}));

  // A round trip: the merged arguments are saved under the program's name and loaded into a bare
  // record that never went through start-up, and both lists must then match item for item.
  ASSERT_EQ(TV_SaveSettings(app, nullptr), 1);
  apphandle reader = createapprecord();
  ASSERT_EQ(TV_LoadSettings(reader, preferencesFile("Vellumet5").c_str()), 1);
  EXPECT_EQ(itemsOf(reader->arguments), itemsOf(app->arguments));
  freeapprecord(reader);
}

TEST_F(StartUpTest, TheRecordIsReadyWhenStartUpEnds) {
  ASSERT_NE(start({}), nullptr);
  EXPECT_EQ(globalah, app);
  // Attributes come back as integers wide enough for a pointer, so a text attribute has to be cast
  // before it can be compared.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name))), "Vellumet5");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Version))), "5.0");
  EXPECT_TRUE(isPrivateFolder(path("config/Vellumet5"))) << "the preferences folder is made, private";
  EXPECT_EQ(app->requestedpointer, POINTER_ARROW);
  EXPECT_EQ(app->shownpointer, POINTER_ARROW);
  EXPECT_EQ(app->debugready, 1);
  EXPECT_GE(app->osversion, 1003u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ScreenWidth), 1920u) << "the no-display host's screen";
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionX), 96u);
  EXPECT_EQ(app->debugfile, nullptr);
  EXPECT_EQ(said, "") << "nothing to say without DEBUG";
  TV_dprintf(app, "quiet\n");
  ASSERT_NE(app->defaultfont, nullptr) << "the default font, which clean-up closes";
  // The first test shows the built-in font specification to be "MS Sans Serif,10". The font node
  // opened here is named Helvetica and carries the 10 in its user data.
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(app->defaultfont, NODEATTR_Name)), "Helvetica");
  EXPECT_EQ(TV_GetNodeAttr(app->defaultfont, NODEATTR_UserData), 10u);
}

// What start-up says before it has read its debug settings (the sorted
// command table's count) waits for them: nothing without DEBUG, every line
// in order with it, and the debug file has them too.
// While the application runs, what it holds is reachable, its default font
// among them; when it ends, nothing of it is left.
TEST_F(StartUpTest, ALiveApplicationHoldsNothingTheLeakCheckerTakesForLost) {
  ASSERT_NE(start({}), nullptr);
  ASSERT_NE(app->defaultfont, nullptr);
  // A block counts as lost once no pointer leads to it, so this fails if the running record keeps
  // something only in a form the checker cannot follow.
  EXPECT_TRUE(leavesNothing()) << "while it runs";
  TV_AppCleanup(app);
  app = nullptr;
  EXPECT_TRUE(leavesNothing()) << "once it has ended";
}

TEST_F(StartUpTest, DebugLinesBeforeTheSettingsAreReadGoWhereTheySay) {
  struct Case {
    std::vector<std::string> words;
    std::string said;
  };
  const Case cases[] = {
      {{}, ""},
      {{"DEBUG=1"}, "sortmacrotable count:2\n"},
  };
  for (const Case &c : cases) {
    // Two commands out of order and a null entry that ends the table and is not counted, hence
    // "count:2". The table is declared inside the loop and stays in scope until the record is
    // cleaned up.
    MacroCommand table[] = {{"b", nullptr}, {"a", nullptr}, {nullptr, nullptr}};
    Words vector(c.words);
    ASSERT_EQ(TV_SystemInit(), 1);
    testing::internal::CaptureStdout();
    app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "Vellumet5", APPATTR_MacroTable, table,
                     RSRCINIT_OwnFile, 0, TAG_END);
    said = testing::internal::GetCapturedStdout();
    ASSERT_NE(app, nullptr);
    // Only the beginning is compared, because more debug lines may follow with DEBUG on. For the
    // empty case this compares nothing with nothing, so the next check looks at the whole text.
    EXPECT_EQ(said.substr(0, c.said.size()), c.said) << said;
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    }
    EXPECT_EQ(app->helddebug, nullptr) << "nothing is held once the settings are read";
    TV_AppCleanup(app);
    app = nullptr;
    TV_SystemCleanup();
  }
  Words debugFile({"DEBUGFILE"});
  ASSERT_EQ(TV_SystemInit(), 1);
  MacroCommand table[] = {{"b", nullptr}, {"a", nullptr}, {nullptr, nullptr}};
  testing::internal::CaptureStdout();
  app = TV_AppInit(debugFile.argc(), debugFile.argv(), APPATTR_Name, "Vellumet5", APPATTR_MacroTable, table,
                   RSRCINIT_OwnFile, 0, TAG_END);
  said = testing::internal::GetCapturedStdout();
  ASSERT_NE(app, nullptr);
  TV_AppCleanup(app);
  app = nullptr;
  EXPECT_EQ(said, "");
  // The expected line is 23 characters long with its line break. A missing file becomes an empty
  // string, so the comparison fails instead of the test throwing.
  EXPECT_EQ(readFile(path("config/Vellumet5/AppDebug.txt")).value_or("").substr(0, 23), "sortmacrotable count:2\n");
}

// The framework's test binary runs without a display: start-up brings up the
// no-display host for the record's life, with the loop timer, the view
// classes, the parking window and the pointers on it; clean-up ends it.
TEST_F(StartUpTest, StartUpRunsTheHostLayerForTheRecordsLife) {
  // The host must not run yet, or start-up would share it and clean-up would leave it running, and
  // the last check would fail.
  ASSERT_EQ(host::ActiveBackend(), host::Backend::None);
  ASSERT_NE(start({"NODISPLAY"}), nullptr);
  EXPECT_TRUE(filesToOpen(app).empty()) << "NODISPLAY is an argument, not a file";
  EXPECT_EQ(host::ActiveBackend(), host::Backend::NoDisplay);
  EXPECT_NE(app->looptimer, nullptr);
  // The record holds the view classes as an untyped pointer, so the test has to name the type to
  // reach the parking window.
  const auto *classes = static_cast<const ViewClasses *>(app->viewclasses);
  ASSERT_NE(classes, nullptr);
  EXPECT_EQ(classes->parkingwindow, host::ParkingWindow());
  EXPECT_NE(app->pointerimages[POINTER_ROTATE], nullptr);
  EXPECT_EQ(host::CurrentPointer(), host::PointerShape::Arrow);
  TV_AppCleanup(app);
  app = nullptr;
  EXPECT_EQ(host::ActiveBackend(), host::Backend::None);
}

// A host that runs already (a test's own, with its own screens) is the one
// start-up measures and uses; clean-up leaves it running for its owner, and
// a record that never started the host does not stop it.
TEST_F(StartUpTest, AHostStartedBeforeIsSharedAndKept) {
  ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
  // Right and bottom edges are inclusive: 0 to 1599 makes a width of 1600, and the second screen's
  // edge at 2623 puts the desktop's right end at 2624. ScreenWidth is that of the first screen
  // alone, not of both.
  const host::ScreenInfo screens[] = {{{0, 0, 1599, 1199}, {0, 0, 1599, 1199}, 0, 0},
                                      {{1600, 0, 2623, 767}, {1600, 0, 2623, 767}, 0, 0}};
  host::test::SetScreens(screens, 2);
  ASSERT_NE(start({}), nullptr);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ScreenWidth), 1600u);
  EXPECT_EQ(app->desktopright, 2624u);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_ResolutionX), 72u) << "no physical size: the resolution stays";
  TV_AppCleanup(app);
  app = nullptr;
  EXPECT_EQ(host::ActiveBackend(), host::Backend::NoDisplay);
  // This record came from createapprecord() and did not start the host, so ending it must not stop
  // the host.
  TV_AppCleanup(createapprecord());
  EXPECT_EQ(host::ActiveBackend(), host::Backend::NoDisplay);
  // The test started this host and so ends it; otherwise it would still be running when the next
  // test begins.
  host::Stop();
}

TEST_F(StartUpTest, DebugOutputFollowsTheDebugArgument) {
  ASSERT_NE(start({"DEBUG"}), nullptr);
  // Start-up's own debug lines went into the capture inside start(), so this one sees the single
  // line below and nothing else.
  testing::internal::CaptureStdout();
  TV_dprintf(app, "after start-up %d\n", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "after start-up 1\n");
}

// Arguments set or removed while the program runs decide about the next
// debug line at once.
TEST_F(StartUpTest, DebugOutputFollowsArgumentsChangedDuringTheRun) {
  ASSERT_NE(start({}), nullptr);
  // Captures one line at a time, so an empty result means that this very line was dropped.
  const auto printed = [&](int line) {
    testing::internal::CaptureStdout();
    TV_dprintf(app, "line %d\n", line);
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(printed(1), "");
  // The name and its value are separate words here, hence the count of 2 in the calls. The
  // sequence off, on, off, on shows that setting and deleting both take effect, and that a deleted
  // argument can be set again.
  const char *debug[] = {"DEBUG", "1"};
  ASSERT_EQ(TV_SetAppArgCV(app, 2, debug), 1);
  EXPECT_EQ(printed(2), "line 2\n");
  TV_DeleteAppArg(app, "DEBUG");
  EXPECT_EQ(printed(3), "");
  ASSERT_EQ(TV_SetAppArgCV(app, 2, debug), 1);
  EXPECT_EQ(printed(4), "line 4\n");
}

// DEBUGFILE sends the debug output of the run, from the moment the
// configuration is read, to a debug file of its own in the preferences
// folder; DEBUG still decides about standard output.
TEST_F(StartUpTest, DebugFileTakesTheRunsDebugOutput) {
  const std::string debugFile = path("config/Vellumet5/" APP_DEBUGFILE);
  struct Case {
    std::vector<std::string> words;
    bool toStandardOutput;
  } cases[] = {{{"DEBUGFILE"}, false}, {{"DEBUGFILE", "DEBUG"}, true}};
  for (const Case &c : cases) {
    // The folder is made ahead of start-up so that an old debug file can be planted in it. Its
    // text must be gone afterwards, which tells a fresh file from one that was appended to.
    std::filesystem::create_directories(path("config/Vellumet5"));
    writeFile(debugFile, "the last run's lines\n");
    ASSERT_NE(start(c.words), nullptr);
    ASSERT_NE(app->debugfile, nullptr);
    testing::internal::CaptureStdout();
    // The doubled percent sign must come out as one in both places. Text that was formatted a
    // second time on its way to the file would not.
    TV_dprintf(app, "line %d of 100%%\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.toStandardOutput ? "line 7 of 100%\n" : "");
    // Ends the record, and with it the run's debug output, before the file is read.
    TV_AppCleanup(app);
    app = nullptr;

    const std::string written = readFile(debugFile).value_or("<missing>");
    EXPECT_EQ(written.find("the last run's lines"), std::string::npos) << "each run starts the file anew";
    EXPECT_NE(written.find("InitScripting #1\n"), std::string::npos) << "start-up's own lines: " << written;
    // The line has to be the file's very last, so clean-up may not add debug lines after it.
    EXPECT_TRUE(written.ends_with("line 7 of 100%\n")) << written;
  }
}

TEST_F(StartUpTest, ADebugFileThatCannotBeMadeLeavesStartUpGoing) {
  // With a plain file named config, the folder config/Vellumet5 cannot be created, and so neither
  // can a debug file in it.
  writeFile(path("config"), "a file where the configuration folder should be");
  ASSERT_NE(start({"DEBUGFILE"}), nullptr);
  EXPECT_EQ(app->debugfile, nullptr);
  TV_dprintf(app, "goes nowhere\n");
}

// Said on the debug output, which DEBUG turns on.
TEST_F(StartUpTest, AnUnknownKeywordIsOpenedAsAFileAndSaidSo) {
  // Both words have the form keyword=value. Only RSRCTHEME is known, so it becomes an argument,
  // while DEBGU=1 stays whole as a file name.
  ASSERT_NE(start({"DEBGU=1", "RSRCTHEME=Dark"}), nullptr);
  EXPECT_EQ(filesToOpen(app), (std::vector<std::string>{"DEBGU=1"}));
  EXPECT_EQ(argument(app, "RSRCTHEME"), (Item{"RSRCTHEME", "Dark"}));
  EXPECT_EQ(said, "");
  TV_AppCleanup(app);
  TV_SystemCleanup();
  // DEBUG stands after the unknown word, yet the message about that word is still printed: it does
  // not depend on the order of the words. The full clean-up before this also shows that the
  // framework can start twice in one process.
  ASSERT_NE(start({"DEBGU=1", "DEBUG"}), nullptr);
  EXPECT_EQ(filesToOpen(app), (std::vector<std::string>{"DEBGU=1"}));
  EXPECT_NE(said.find("DEBGU: not an argument keyword"), std::string::npos) << said;
}

TEST_F(StartUpTest, TheCharacterSetArgumentChoosesTheCurrentSet) {
  ASSERT_NE(start({"CHARACTERSET=Windows"}), nullptr);
  ASSERT_NE(app->currentcharset, nullptr);
  // Compares addresses: the current set must be the very entry that a search by name finds, not
  // merely one with the same name.
  EXPECT_EQ(app->currentcharset, TV_FindCharacterSet(app, "Windows"));
}

TEST_F(StartUpTest, AProgramWithoutANameIsUntitled) {
  Words words({});
  TV_SystemInit();
  // The array form takes the same tags as TV_AppInit, ended by a TAG_END entry. No name is among
  // them, and the name used instead also becomes that of the settings file.
  const TagItem frameworkOnly[] = {{RSRCINIT_OwnFile, 0}, {TAG_END, 0}};
  app = TV_AppInitA(words.argc(), words.argv(), frameworkOnly);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name))), "Untitled");
  EXPECT_EQ(TV_SaveSettings(app, nullptr), 1);
  EXPECT_TRUE(readFile(preferencesFile("Untitled")));
}

// Numbers of SCREENDPI and SETCURSORFLASH. A resolution that is not a
// positive number keeps the measured one; a flash with a time of 0 is off.
TEST_F(StartUpTest, ScreenResolutionAndCursorFlashFromTheArguments) {
  // Each word is checked through two attributes. SCREENDPI with two numbers judges each direction
  // by itself, so "-5 200" keeps 96 across and takes 200 down, and 99999 is held to 65535. With a
  // single number SCREENDPI changes neither direction, while SETCURSORFLASH=500 uses it for both
  // times. A zero in either flash time turns both off.
  struct Case {
    std::string word;
    uint32_t tagA;
    uintptr_t a;
    uint32_t tagB;
    uintptr_t b;
  } cases[] = {
      // The no-display host's screen measures 96 dots per inch.
      {"SCREENDPI=300 150", APPATTR_ResolutionX, 300, APPATTR_ResolutionY, 150},
      {"SCREENDPI=120", APPATTR_ResolutionX, 96, APPATTR_ResolutionY, 96},  // both directions are needed
      {"SCREENDPI=0 abc", APPATTR_ResolutionX, 96, APPATTR_ResolutionY, 96},
      {"SCREENDPI=-5 200", APPATTR_ResolutionX, 96, APPATTR_ResolutionY, 200},
      {"SCREENDPI=99999 120", APPATTR_ResolutionX, 65535, APPATTR_ResolutionY, 120},
      {"SETCURSORFLASH=500", APPATTR_CursorFlashOn, 500, APPATTR_CursorFlashOff, 500},
      {"SETCURSORFLASH=500 300", APPATTR_CursorFlashOn, 500, APPATTR_CursorFlashOff, 300},
      {"SETCURSORFLASH=OFF", APPATTR_CursorFlashOn, 0, APPATTR_CursorFlashOff, 0},
      {"setcursorflash=off 300", APPATTR_CursorFlashOn, 0, APPATTR_CursorFlashOff, 0},
      {"SETCURSORFLASH=500 0", APPATTR_CursorFlashOn, 0, APPATTR_CursorFlashOff, 0},
      {"SETCURSORFLASH=0 300", APPATTR_CursorFlashOn, 0, APPATTR_CursorFlashOff, 0},
      {"SETCURSORFLASH", APPATTR_CursorFlashOn, 0, APPATTR_CursorFlashOff, 0},
  };
  for (const Case &c : cases) {
    ASSERT_NE(start({c.word}), nullptr);
    EXPECT_EQ(TV_GetAppAttr(app, c.tagA), c.a) << c.word;
    EXPECT_EQ(TV_GetAppAttr(app, c.tagB), c.b) << c.word;
    TV_AppCleanup(app);
    app = nullptr;
  }
}

TEST_F(StartUpTest, TheVariableFormReportsDroppedPairsOnStandardOutput) {
  // Each value equals its pair's place in the list: RSRCINIT_OwnFile is the first, the repeated
  // tag fills places 2 to 19, and APPATTR_Number1E is the twentieth, one more than fits. Of the
  // repeated tag the last value wins, so reading 19 shows that the nineteenth pair still arrived.
  const uint32_t t = APPATTR_Number1D;
  Words words({});
  TV_SystemInit();
  testing::internal::CaptureStdout();
  app = TV_AppInit(words.argc(), words.argv(), RSRCINIT_OwnFile, 0, t, 2, t, 3, t, 4, t, 5, t, 6, t, 7, t, 8, t, 9, t,
                   10, t, 11, t, 12, t, 13, t, 14, t, 15, t, 16, t, 17, t, 18, t, 19, APPATTR_Number1E, 20, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_AppInit buffer overflow 20\n");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_Number1D), 19u);
}

// Whatever allocation fails, start-up ends with a record or without one,
// and clean-up leaves nothing behind.
TEST_F(StartUpTest, StartUpSurvivesAllocationFailure) {
  TV_SystemInit();
  // Allows one more allocation in each round, so every allocation on the way to a complete
  // start-up gets its turn to be the first to fail. The upper bound turns a start-up that never
  // completes into a failure instead of an endless loop.
  for (int32_t allowed = 0; allowed < 1000; ++allowed) {
    Words words({"DEBUG=1", "DEBUGFILE", "doc.vlm", "STARTUP=script.py a"});
    testing::internal::CaptureStdout();
    // Set after the words and the capture are ready, so the limit falls on the framework's
    // start-up and not on the test's preparations.
    OS_TestFailAllocationsAfter(allowed);
    apphandle record = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "Low", APPATTR_ArgDefaults, kDefaults,
                                  RSRCINIT_OwnFile, 0, TAG_END);
    // The record may be null here; a module under a null application is simply null as well.
    apphandle child = TV_ModuleInit(record, APPATTR_Name, "Mod", RSRCINIT_OwnFile, 0, TAG_END);
    // Lifts the limit before the result is examined and cleaned up, so only the two start-up calls
    // run short of memory.
    OS_TestFailAllocationsAfter(-1);
    // A child exists only under a record, so testing it first keeps filesToOpen() from getting a
    // null one. Finding PORTNAME through the child shows that the program's defaults arrived too.
    const bool complete =
        child && filesToOpen(record) == std::vector<std::string>{"doc.vlm"} && TV_GetAppArgData(child, "PORTNAME", 1);
    // The module goes before its application, which would otherwise release it along with itself.
    TV_ModuleCleanup(child);
    TV_AppCleanup(record);
    testing::internal::GetCapturedStdout();
    // Start-up fails whole when any of its parts cannot be made, never half.
    if (allowed == 0) {
      // With no allocation allowed there can be no record at all. Higher counts may give either
      // outcome until start-up is complete.
      EXPECT_EQ(record, nullptr);
    }
    if (complete) return;
  }
  ADD_FAILURE() << "start-up never completed";
}

// What a record holds when it ends goes with it, whichever way it ends:
// its command result of either kind, the result variables, file watches and
// temporary settings.
TEST_F(StartUpTest, ARecordEndingWithResultsAndVariablesLeavesNothing) {
  writeFile(path("watched.vlm"), "x");
  writeFile(path("temp.prefs"), kHeader + "ZOOM 150\n");
  // An array holding a text and a nested array.
  const auto filledArray = [](apphandle record) {
    MacroArray *nested = TV_BeginMacroArray(record);
    MacroArray *array = TV_BeginMacroArray(record);
    EXPECT_EQ(TV_AddMacroArrayStr(nested, "inner", "text"), 1);
    EXPECT_EQ(TV_AddMacroArrayStr(array, nullptr, "first"), 1);
    EXPECT_EQ(TV_AddMacroArrayArray(array, "nested", nested), 1);
    TV_FreeMacroArray(nested);
    return array;
  };
  // Loads a record with everything it may hold and stops none of it, so whichever call ends the
  // record has to find it all. A failed ASSERT leaves only this lambda; the clean-up in the ending
  // still runs.
  const auto hold = [&](apphandle record, bool arrayResult) {
    ASSERT_NE(record, nullptr);
    record->flags |= APPFLAG_RESULTS;
    MacroArray *result = filledArray(record);
    MacroArray *variable = filledArray(record);
    if (arrayResult)
      EXPECT_EQ(TV_SetCmdResultArray(record, result), 1);
    else
      EXPECT_EQ(TV_SetCmdResultStr(record, "a text result"), 1);
    EXPECT_EQ(TV_SetMacroVarStr(record, "text", "value"), 1);
    EXPECT_EQ(TV_SetMacroVarArray(record, "array", variable), 1);
    // Both arrays are freed here whether or not they were handed over. In the text case the result
    // array was never set, and without this it would be reported as a leak of the record.
    TV_FreeMacroArray(result);
    TV_FreeMacroArray(variable);
    EXPECT_NE(TV_StartFileNotify(record, path("watched.vlm").c_str(), 0, TAG_END), nullptr);
    EXPECT_EQ(TV_LoadTempSettings(record, path("temp.prefs").c_str()), 1);
  };
  // Three ways for a record to end, each run with a text and with an array result. The leak check
  // follows every single run, so a failure names the ending and the kind of result that caused it.
  const std::pair<const char *, std::function<void(bool)>> endings[] = {
      {"an application",
       [&](bool arrayResult) {
         hold(start({}), arrayResult);
         TV_AppCleanup(app);
       }},
      {"a bare record",
       [&](bool arrayResult) {
         apphandle record = createapprecord();
         hold(record, arrayResult);
         freeapprecord(record);
       }},
      {"a module's record",
       [&](bool arrayResult) {
         // A module shares its application's lists of file watches and result variables, so what
         // hold() adds to those through the module is in the application's lists, and it takes
         // both clean-up calls to release everything.
         hold(TV_ModuleInit(start({}), APPATTR_Name, "Module", RSRCINIT_OwnFile, 0, TAG_END), arrayResult);
         // The module's handle was passed straight to hold() and not kept, so it is fetched again
         // as the application's first child.
         TV_ModuleCleanup(static_cast<apphandle>(OS_FirstNode(app->children)));
         TV_AppCleanup(app);
       }},
  };
  for (const auto &[what, end] : endings) {
    for (bool arrayResult : {false, true}) {
      end(arrayResult);
      app = nullptr;
      EXPECT_TRUE(leavesNothing()) << what << (arrayResult ? " with an array result" : " with a text result");
    }
  }
}

// A module's record starts without the application's result and stream
// plug-ins, which a module ending would otherwise release under it: the
// application's stay the application's when the module sets its own and ends.
TEST_F(StartUpTest, AModuleReleasesOnlyWhatItOwns) {
  ASSERT_NE(start({}), nullptr);
  app->flags |= APPFLAG_RESULTS;
  ASSERT_EQ(TV_SetCmdResultStr(app, "the application's"), 1);
  // Only the address matters. It makes the application's field non-null while the module record is
  // made, so a field copied from it would show.
  int streamFamily = 0;  // stands for the stream plug-ins the application opened
  app->streammodules = &streamFamily;
  apphandle module = TV_ModuleInit(app, APPATTR_Name, "Module", RSRCINIT_OwnFile, 0, TAG_END);
  // Reset before anything can fail or end the record, so clean-up never takes the address of a
  // local variable for something to release.
  app->streammodules = nullptr;
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->streammodules, nullptr);
  EXPECT_EQ(module->resultkind, CMDRESULT_NONE);
  ASSERT_EQ(TV_SetCmdResultStr(module, "the module's"), 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(module->cmdresult), "the module's");
  TV_ModuleCleanup(module);
  // Looked at only after the module has ended: had the module shared the result, the application's
  // text would by now be replaced or released.
  ASSERT_EQ(app->resultkind, CMDRESULT_TEXT);
  EXPECT_STREQ(reinterpret_cast<const char *>(app->cmdresult), "the application's");
}

TEST_F(StartUpTest, NullRecordsAreIgnored) {
  TV_AppCleanup(nullptr);
  TV_ModuleCleanup(nullptr);
  EXPECT_EQ(TV_ModuleInitA(nullptr, nullptr), nullptr);
}

// ------------------------------------------------------------ module-instance records

class ModuleTest : public StartUpTest {
 protected:
  // Every module test starts from an application with DEBUG=1 and RSRCTHEME=Dark of its own and
  // PORTNAME from the defaults. The user data is set before the module is made, so the module's
  // copy can carry it.
  void SetUp() override {
    StartUpTest::SetUp();
    ASSERT_NE(start({"DEBUG=1", "RSRCTHEME=Dark"}), nullptr);
    TV_SetAppAttr(app, APPATTR_UserData, 0x1234, TAG_END);
    child = TV_ModuleInit(app, APPATTR_Name, "Borders", APPATTR_Version, "1.2", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(child, nullptr);
  }

  apphandle child = nullptr;
};

TEST_F(ModuleTest, AModuleRecordIsACopyWithListsOfItsOwn) {
  EXPECT_EQ(child->parent, app);
  EXPECT_EQ(OS_FirstNode(app->children), child);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetAppAttr(child, APPATTR_Name))), "Borders");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetAppAttr(child, APPATTR_Version))), "1.2");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Version))), "5.0");
  EXPECT_EQ(TV_GetAppAttr(child, APPATTR_UserData), 0x1234u) << "the host function table reaches the module";
  EXPECT_EQ(std::string(child->programfolder), std::string(app->programfolder));
  // These lists must exist in the module and differ from the application's, so that what is added
  // to one does not turn up in the other.
  for (List *AppRecord::*own : {&AppRecord::arguments, &AppRecord::postedmessages, &AppRecord::windows,
                                &AppRecord::modulefamilies, &AppRecord::recordedmacro, &AppRecord::parkedmessages}) {
    EXPECT_NE(child->*own, nullptr);
    EXPECT_NE(child->*own, app->*own);
  }
  // These are the same list objects in both records, so an entry made through the module is also
  // the application's.
  for (List *AppRecord::*shared : {&AppRecord::timerrequests, &AppRecord::filewatches, &AppRecord::resultvariables})
    EXPECT_EQ(child->*shared, app->*shared);
  EXPECT_EQ(child->tempsettings, nullptr);
  EXPECT_EQ(child->requestedpointer, POINTER_ARROW);
  EXPECT_EQ(TV_GetAppAttr(child, APPATTR_MenuBar), APP_NONE16);
  EXPECT_EQ(TV_GetAppAttr(child, APPATTR_AboutCommand + 1), 2u);
}

TEST_F(ModuleTest, AModuleAnswersFromItselfThenFromItsApplication) {
  const char *own[] = {"RSRCTHEME", "Light"};
  // Sets a value the application has as well; the next call sets one it lacks. Together they show
  // that a search starts in the module and goes on to the application only when the module has no
  // answer.
  ASSERT_EQ(TV_SetAppArgCV(child, 2, own), 1);
  const char *moduleOnly[] = {"BORDERWIDTH", "3"};
  ASSERT_EQ(TV_SetAppArgCV(child, 2, moduleOnly), 1);

  EXPECT_EQ(argument(child, "RSRCTHEME"), (Item{"RSRCTHEME", "Light"}));
  EXPECT_EQ(argument(app, "RSRCTHEME"), (Item{"RSRCTHEME", "Dark"})) << "setting never reaches the parent";
  EXPECT_EQ(argument(child, "DEBUG"), (Item{"DEBUG", "1"})) << "from the application";
  EXPECT_STREQ(TV_GetAppArgData(child, "PORTNAME", 1), "Vellumet");
  EXPECT_EQ(TV_FindAppArg(app, "BORDERWIDTH"), 0);

  // Removes just the module's own value, and the application's Dark shows through again.
  TV_DeleteAppArg(child, "RSRCTHEME");
  EXPECT_EQ(argument(child, "RSRCTHEME"), (Item{"RSRCTHEME", "Dark"}));
}

TEST_F(ModuleTest, TemporarySettingsOfAModuleShadowItsApplicationToo) {
  writeFile(path("temp.prefs"), kHeader + "BORDERWIDTH 5\n");
  // While a module has temporary settings, only these answer: DEBUG is not found although the
  // application has it. Freeing them brings the usual search back.
  ASSERT_EQ(TV_LoadTempSettings(child, path("temp.prefs").c_str()), 1);
  EXPECT_EQ(TV_FindAppArg(child, "DEBUG"), 0);
  EXPECT_EQ(argument(child, "BORDERWIDTH"), (Item{"BORDERWIDTH", "5"}));
  EXPECT_EQ(TV_FindAppArg(app, "BORDERWIDTH"), 0);
  TV_FreeTempSettings(child);
  EXPECT_EQ(TV_FindAppArg(child, "DEBUG"), 1);
}

TEST_F(ModuleTest, AModulesSettingsFileLiesInTheApplicationsFolder) {
  const char *words[] = {"BORDERWIDTH", "3"};
  TV_SetAppArgCV(child, 2, words);
  ASSERT_EQ(TV_SaveSettings(child, nullptr), 1);
  // The folder comes from the application's name and the file from the module's. Only the module's
  // own argument is written; DEBUG and RSRCTHEME, which it can read from the application, stay
  // out.
  EXPECT_EQ(readFile(path("config/Vellumet5/Borders.prefs")), kHeader + "BORDERWIDTH 3\n");
}

TEST_F(ModuleTest, ModulesAreReleasedAloneOrWithTheirApplication) {
  // Builds a tree: the application has child and second, and second has a module of its own and a
  // semaphore. Releasing child must leave the other branch whole.
  apphandle second = TV_ModuleInit(app, APPATTR_Name, "Second", RSRCINIT_OwnFile, 0, TAG_END);
  apphandle grandchild = TV_ModuleInit(second, APPATTR_Name, "Inner", RSRCINIT_OwnFile, 0, TAG_END);
  ASSERT_NE(grandchild, nullptr);
  TV_LoadTempSettings(second, nullptr);
  TV_CreateSemaphore(second, "own");
  TV_ModuleCleanup(child);
  EXPECT_EQ(OS_CountNodes(app->children), 1);
  EXPECT_EQ(OS_FirstNode(app->children), second);
  EXPECT_EQ(argument(app, "RSRCTHEME"), (Item{"RSRCTHEME", "Dark"})) << "the application keeps its own";
  // The application has no parent, so this call must leave it alone, which the unchanged globalah
  // confirms.
  TV_ModuleCleanup(app);
  EXPECT_EQ(globalah, app) << "the application is not a module's record";
  // `second` and its own module go with the application at tear-down.
}

TEST_F(ModuleTest, CleaningUpAModuleAsAnApplicationReleasesOnlyTheModule) {
  // Given a module's record, this call takes it out of the application's children and goes no
  // further. The application still answers for DEBUG and is ended later at tear-down.
  TV_AppCleanup(child);
  EXPECT_EQ(OS_CountNodes(app->children), 0);
  EXPECT_EQ(argument(app, "DEBUG"), (Item{"DEBUG", "1"}));
}

}  // namespace
