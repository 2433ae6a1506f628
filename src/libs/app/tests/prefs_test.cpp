// Program arguments and settings: look-ups, temporary settings, settings
// files and the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "settings_fixture.h"

namespace {

// Each test gets a fresh application record and folders of its own. The record's name, TestApp,
// decides both the folder and the file name of its default settings.
class SettingsTest : public SettingsFolder {
 protected:
  // The record already exists at this point, since a member initialiser made it when the test
  // object was built. It gets its name here, after the base class has set itself up.
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_NE(app, nullptr);
    TV_SetAppAttr(app, APPATTR_Name, "TestApp", TAG_END);
  }
  // The record goes first and the base class's set-up after it, the reverse of the order in SetUp.
  void TearDown() override {
    freeapprecord(app);
    SettingsFolder::TearDown();
  }

  // The first word is the key and the rest are its values. A failed assertion leaves this helper
  // only, and the test goes on.
  void set(std::vector<const char *> words) {
    ASSERT_EQ(TV_SetAppArgCV(app, static_cast<int32_t>(words.size()), words.data()), 1);
  }

  // Runs the command-line passes and returns what they wrote to the debug output.
  std::string handle(std::vector<std::string> words, const AppArgDefault *defaults = nullptr) {
    // The words have to outlive the call below, as the argument vector points into them.
    Words vector(std::move(words));
    // Debug output goes to the standard output, so it is captured around the call and handed to
    // the test as text.
    testing::internal::CaptureStdout();
    handleappargs(app, vector.argc(), vector.argv(), defaults);
    return testing::internal::GetCapturedStdout();
  }

  apphandle app = createapprecord();
};

// The first line a settings file needs. It is compared with case: the table of bad files below has
// a lower-case header refused.
const std::string kHeader = "PREFERENCE FILE\n";

// ------------------------------------------------------------- look-ups

TEST_F(SettingsTest, LookUpsIgnoreCaseAndIndexWithinTheItem) {
  set({"SetAppFrameState", "MAX", "DEFAULT"});
  // The key comes back in the spelling it was stored with, not the one asked for.
  EXPECT_EQ(argument(app, "SETAPPFRAMESTATE"), (Item{"SetAppFrameState", "MAX", "DEFAULT"}));
  EXPECT_EQ(TV_FindAppArg(app, "setappframestate"), 1);
  // A key has to match as a whole; the beginning of one is not found.
  EXPECT_EQ(TV_FindAppArg(app, "SETAPPFRAME"), 0);

  // Index 0 is the key itself and the values follow from 1. With three words, 3 is the first index
  // past the end, and it gives null just as -1 does.
  struct Case {
    int32_t index;
    const char *word;
  } cases[] = {{0, "SetAppFrameState"}, {1, "MAX"}, {2, "DEFAULT"}, {3, nullptr}, {-1, nullptr}};
  for (const Case &c : cases) {
    const char *word = TV_GetAppArgData(app, "SetAppFrameState", c.index);
    EXPECT_EQ(word ? std::string(word) : "<none>", c.word ? c.word : "<none>") << c.index;
  }
  EXPECT_EQ(TV_GetAppArgData(app, "MISSING", 0), nullptr);

  // The 7 is a marker: a look-up that fails must leave it in place.
  int32_t count = 7;
  char **words = nullptr;
  EXPECT_EQ(TV_GetAppArgCV(app, "MISSING", &count, &words), 0);
  EXPECT_EQ(count, 7) << "outputs stay as they were";
  EXPECT_EQ(TV_GetAppArgCV(app, "SetAppFrameState", nullptr, nullptr), 1);
  EXPECT_EQ(TV_GetAppArgCV(app, nullptr, &count, &words), 0);
  EXPECT_EQ(TV_GetAppArgCV(nullptr, "SetAppFrameState", &count, &words), 0);
  EXPECT_EQ(TV_FindAppArg(nullptr, "X"), 0);
}

TEST_F(SettingsTest, SettingReplacesTheItemAndMovesItToTheEnd) {
  set({"A", "1"});
  set({"B", "2"});
  set({"a", "3", "4"});
  // "a" takes the place of "A" because keys match without case. The new item goes to the end with
  // its own spelling and its own number of words.
  EXPECT_EQ(itemsOf(app->arguments), (std::vector<Item>{{"B", "2"}, {"a", "3", "4"}}));
  EXPECT_EQ(TV_SetAppArgCV(app, 0, nullptr), 0);
  // A count of 2 is not enough when the first word, the key, is null.
  const char *noKey[] = {nullptr, "x"};
  EXPECT_EQ(TV_SetAppArgCV(app, 2, noKey), 0);
  EXPECT_EQ(TV_SetAppArgCV(nullptr, 1, noKey), 0);
  EXPECT_EQ(TV_SetAppArgData(), 0);
}

// A caller may set an item from the words it read from that same item.
TEST_F(SettingsTest, AnItemCanBeSetFromItsOwnWords) {
  // The second round runs with temporary settings loaded. Look-ups then answer from the temporary
  // list, while setting replaces the item in both, so the words read may belong to either list.
  for (bool temporary : {false, true}) {
    if (temporary) {
      ASSERT_EQ(TV_LoadTempSettings(app, path("none.prefs").c_str()), 1);
    }
    set({"ZOOM", "100", "FIT"});
    int32_t count = 0;
    char **words = nullptr;
    ASSERT_EQ(TV_GetAppArgCV(app, "ZOOM", &count, &words), 1);
    // The words point into the item that this call replaces. They have to be copied before the old
    // item is freed, or the new one would be made from freed memory.
    EXPECT_EQ(TV_SetAppArgCV(app, count, words), 1);
    EXPECT_EQ(argument(app, "ZOOM"), (Item{"ZOOM", "100", "FIT"})) << temporary;
    // This uncovers the arguments below the temporary list, to show that they were set as well. In
    // the first round nothing is loaded and the call has nothing to free.
    TV_FreeTempSettings(app);
    EXPECT_EQ(argument(app, "ZOOM"), (Item{"ZOOM", "100", "FIT"})) << temporary;
  }
}

TEST_F(SettingsTest, DeletingTakesTheItemFromBothLists) {
  set({"KEEP", "1"});
  set({"GONE", "1"});
  TV_LoadTempSettings(app, path("none.prefs").c_str());
  set({"GONE", "2"});
  // The key handed to the delete lies inside an item that the delete frees. It is still needed to
  // find the item in the other list, so it must not be used after its own item is gone.
  char *ownKey = TV_GetAppArgData(app, "gone", 0);  // the temporary item's own name
  TV_DeleteAppArg(app, ownKey);
  EXPECT_EQ(TV_FindAppArg(app, "GONE"), 0);
  // With the temporary list gone, look-ups answer from the arguments, where "GONE 1" must have
  // been deleted too.
  TV_FreeTempSettings(app);
  EXPECT_EQ(itemsOf(app->arguments), (std::vector<Item>{{"KEEP", "1"}}));
  TV_DeleteAppArg(app, nullptr);
  TV_DeleteAppArg(nullptr, "KEEP");
}

// The result is an index, with 0 for not found. That is unambiguous because word 0, the command
// itself, is not searched: "SETBOLD" gives 0 although it is there.
TEST_F(SettingsTest, FindArgSearchesFromTheSecondWord) {
  // The null in the middle has to be passed over and must not end the search: "cell" is found
  // behind it at 4.
  const char *words[] = {"SETBOLD", "ON", "frame", nullptr, "Cell"};
  struct Case {
    int32_t count;
    const char *keyword;
    int32_t index;
  } cases[] = {
      {5, "FRAME", 2}, {5, "cell", 4}, {5, "SETBOLD", 0}, {2, "FRAME", 0}, {1, "ON", 0}, {0, "ON", 0}, {5, nullptr, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TV_FindArg(c.count, words, c.keyword), c.index) << c.count << " " << c.keyword;
  EXPECT_EQ(TV_FindArg(5, nullptr, "ON"), 0);
}

// ------------------------------------------------------------- temporary settings

TEST_F(SettingsTest, TemporarySettingsAnswerAloneWhileLoaded) {
  set({"ONLYARGS", "1"});
  set({"BOTH", "args"});
  writeFile(path("temp.prefs"), kHeader + "BOTH temp\nONLYTEMP 2\n");
  EXPECT_EQ(TV_SaveTempSettings(app, path("out.prefs").c_str()), 0) << "none loaded";
  EXPECT_EQ(TV_FreeTempSettings(app), 0);

  ASSERT_EQ(TV_LoadTempSettings(app, path("temp.prefs").c_str()), 1);
  // There is no falling back to the arguments: a key that the temporary list lacks counts as not
  // set, even though the arguments have it.
  EXPECT_EQ(TV_FindAppArg(app, "ONLYARGS"), 0);
  EXPECT_EQ(argument(app, "BOTH"), (Item{"BOTH", "temp"}));
  EXPECT_EQ(argument(app, "ONLYTEMP"), (Item{"ONLYTEMP", "2"}));

  set({"NEW", "x"});
  EXPECT_EQ(TV_SaveTempSettings(app, path("out.prefs").c_str()), 1);
  // The file holds the temporary list in its order, with the item set last at the end; "ONLYARGS"
  // from the arguments is not in it.
  EXPECT_EQ(readFile(path("out.prefs")), kHeader + "BOTH temp\nONLYTEMP 2\nNEW x\n");

  EXPECT_EQ(TV_FreeTempSettings(app), 1);
  EXPECT_EQ(argument(app, "BOTH"), (Item{"BOTH", "args"}));
  EXPECT_EQ(argument(app, "NEW"), (Item{"NEW", "x"})) << "set in both lists";
  EXPECT_EQ(TV_FindAppArg(app, "ONLYTEMP"), 0);
}

TEST_F(SettingsTest, TemporarySettingsLoadWithoutAFile) {
  // A missing file is no failure here: an empty temporary list is loaded, and it hides the
  // arguments just as a full one does.
  EXPECT_EQ(TV_LoadTempSettings(app, path("missing.prefs").c_str()), 1);
  EXPECT_EQ(TV_LoadTempSettings(app, nullptr), 1) << "the default file, missing too";
  EXPECT_NE(app->tempsettings, nullptr);
  EXPECT_EQ(TV_LoadTempSettings(nullptr, nullptr), 0);
  // The list has to be gone before the failing load, or the null check at the end would see the
  // older one.
  TV_FreeTempSettings(app);

  // With 0 the very next allocation fails; -1 lifts the limit again, which has to happen before
  // anything else needs memory.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_LoadTempSettings(app, nullptr), 0) << "the list cannot be made";
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(app->tempsettings, nullptr);
}

// A file that is there and does not read is no empty settings file: it is
// refused, and the record keeps answering from its arguments.
TEST_F(SettingsTest, TemporarySettingsRefuseAFileThatDoesNotRead) {
  set({"KEEP", "args"});
  writeFile(path("garbage.prefs"), "not a settings file\n");
  writeFile(path("empty.prefs"), "");
  // The refused load writes a message to the standard output. It is captured and dropped, since
  // this test looks at the results alone.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_LoadTempSettings(app, path("garbage.prefs").c_str()), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app->tempsettings, nullptr) << "no settings left loaded";
  EXPECT_EQ(argument(app, "KEEP"), (Item{"KEEP", "args"}));

  // An empty file loads as an empty list here, whereas TV_LoadSettings answers 0 for one, as the
  // table in the next test shows.
  EXPECT_EQ(TV_LoadTempSettings(app, path("empty.prefs").c_str()), 1) << "a file still to be written";
  EXPECT_EQ(TV_FindAppArg(app, "KEEP"), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_LoadTempSettings(app, path("garbage.prefs").c_str()), 0);
  testing::internal::GetCapturedStdout();
  // A refused load must not replace or drop the list that is already there.
  EXPECT_NE(app->tempsettings, nullptr) << "the settings loaded before stay";
  EXPECT_EQ(TV_FreeTempSettings(app), 1);
}

// ------------------------------------------------------------- settings files

TEST_F(SettingsTest, BadSettingsFilesGiveTheirResultsAndSayWhy) {
  // Each case starts from the single argument "OLD 1". Content without a value means that no file
  // is made, and an empty text in "says" means that nothing may be written to the output.
  struct Case {
    const char *what;
    std::optional<std::string> content;
    int32_t result;
    std::vector<Item> items;
    std::string says;
  } cases[] = {
      {"missing", std::nullopt, 0, {{"OLD", "1"}}, "not found"},
      {"empty", "", 0, {{"OLD", "1"}}, "is empty"},
      {"without its header", "ZOOM 100\n", 0, {{"OLD", "1"}}, "is not a settings file"},
      {"header in lower case", "preference file\nZOOM 100\n", 0, {{"OLD", "1"}}, "is not a settings file"},
      {"only the header", kHeader, 1, {{"OLD", "1"}}, ""},
      {"CRLF line ends", "PREFERENCE FILE\r\nZOOM 100\r\nOLD 2\r\n", 1, {{"ZOOM", "100"}, {"OLD", "2"}}, ""},
      {"mixed-case duplicate keys", kHeader + "Zoom 1\nold 3\nZOOM 2\n", 1, {{"OLD", "3"}, {"ZOOM", "2"}}, ""},
      {"unknown keywords are kept", kHeader + "NOSUCHKEY a b\n", 1, {{"OLD", "1"}, {"NOSUCHKEY", "a", "b"}}, ""},
  };
  // In the case with duplicate keys, "Zoom 1", "old 3" and "ZOOM 2" end as OLD 3, ZOOM 2: keys
  // become upper case, and the later ZOOM replaces the earlier one and moves behind OLD.
  for (const Case &c : cases) {
    OS_ClearPreferenceList(app->arguments);
    set({"OLD", "1"});
    const std::string file = path("case.prefs");
    // The cases share one path, so the file of the case before has to go or a case without content
    // would find it.
    std::remove(file.c_str());
    if (c.content) writeFile(file, *c.content);
    testing::internal::CaptureStdout();
    EXPECT_EQ(TV_LoadSettings(app, file.c_str()), c.result) << c.what;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(itemsOf(app->arguments), c.items) << c.what;
    if (c.says.empty()) {
      EXPECT_EQ(said, "") << c.what;
    } else {
      // A message has to name the file as well as the reason.
      EXPECT_NE(said.find(file), std::string::npos) << c.what << ": " << said;
      EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    }
  }
  EXPECT_EQ(TV_LoadSettings(nullptr, nullptr), 0);
}

TEST_F(SettingsTest, SavedSettingsReadBackEqualFromThePreferencesFolder) {
  // A folder name of 600 letters and a file name with a space check that long values are not cut
  // and that a value with spaces comes back as one word.
  const std::string longPath = "/" + std::string(600, 'p') + "/doc one.vlm";
  set({"RSRCFILE", longPath.c_str()});
  set({"SETAPPFRAMESTATE", "MAX", "DEFAULT"});
  set({"Quoted", "say \"hi\"", "tab\there", ""});
  ASSERT_EQ(TV_SaveSettings(app, nullptr), 1);
  EXPECT_TRUE(isPrivateFolder(path("config/TestApp")));
  ASSERT_TRUE(readFile(preferencesFile("TestApp")));

  // A second record with the same name finds the same default file, so what it reads can come from
  // the disk alone and not from the first record.
  apphandle other = createapprecord();
  TV_SetAppAttr(other, APPATTR_Name, "TestApp", TAG_END);
  EXPECT_EQ(TV_LoadSettings(other, nullptr), 1);
  std::vector<Item> expected = itemsOf(app->arguments);
  expected[2][0] = "QUOTED";  // keys read from a file are upper case
  EXPECT_EQ(itemsOf(other->arguments), expected);
  freeapprecord(other);
}

TEST_F(SettingsTest, TheProgramFolderIsReadWhenThePreferencesFolderHasNoFile) {
  ASSERT_EQ(mkdir(path("program").c_str(), 0700), 0);
  writeFile(path("program/TestApp.prefs"), kHeader + "FROM program\n");
  TV_SetAppAttr(app, APPATTR_ProgramFolder, path("program").c_str(), TAG_END);

  // The capture runs over the whole test, so the check at the end covers each load in it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_LoadSettings(app, nullptr), 1);
  EXPECT_EQ(argument(app, "FROM"), (Item{"FROM", "program"}));

  // Saving first creates the preferences folder; the next line then overwrites the file in it.
  // From here on both places have a file, and the one in the preferences folder wins.
  ASSERT_EQ(TV_SaveSettings(app, nullptr), 1);
  writeFile(preferencesFile("TestApp"), kHeader + "FROM preferences\n");
  EXPECT_EQ(TV_LoadSettings(app, nullptr), 1);
  EXPECT_EQ(argument(app, "FROM"), (Item{"FROM", "preferences"}));
  EXPECT_EQ(readFile(path("program/TestApp.prefs")), kHeader + "FROM program\n")
      << "written to the preferences folder only";

  writeFile(preferencesFile("TestApp"), "");
  EXPECT_EQ(TV_LoadSettings(app, nullptr), 1) << "a bad file there falls back to the program folder";
  EXPECT_EQ(argument(app, "FROM"), (Item{"FROM", "program"}));
  std::remove(path("program/TestApp.prefs").c_str());
  std::remove(preferencesFile("TestApp").c_str());
  EXPECT_EQ(TV_LoadSettings(app, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("not found"), std::string::npos)
      << "no settings file yet is the first run, not a fault";
}

TEST_F(SettingsTest, ThePreferencesFolderFollowsTheEnvironment) {
  // The last three cases expect the same file below the home folder: a variable that is unset,
  // relative or empty is treated alike.
  struct Case {
    const char *what;
    std::optional<std::string> config;
    std::string file;
  } cases[] = {
      {"XDG_CONFIG_HOME", path("xdg"), path("xdg/TestApp/TestApp.prefs")},
      {"a trailing slash", path("xdg2/"), path("xdg2/TestApp/TestApp.prefs")},
      {"unset: ~/.config", std::nullopt, path("home/.config/TestApp/TestApp.prefs")},
      {"a relative one is not used", std::string("relative"), path("home/.config/TestApp/TestApp.prefs")},
      {"an empty one is not used", std::string(""), path("home/.config/TestApp/TestApp.prefs")},
  };
  for (const Case &c : cases) {
    // Without this, the file saved by one of those cases would satisfy the check of the next.
    std::filesystem::remove_all(path("home"));
    // The variable holds for one round of the loop and is put back when this object goes out of
    // scope.
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    EXPECT_EQ(TV_SaveSettings(app, nullptr), 1) << c.what;
    EXPECT_TRUE(readFile(c.file)) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST_F(SettingsTest, SettingsThatCannotBeWrittenFailAndSaySo) {
  set({"A", "1"});
  // For a file named by the caller, missing folders are not created, so the save fails and the
  // message names the path.
  const std::string nowhere = path("no/such/folder/x.prefs");
  testing::internal::CaptureStdout();
  EXPECT_EQ(TV_SaveSettings(app, nowhere.c_str()), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find(nowhere), std::string::npos);

  // A plain file now stands where the settings folder would have to be created, so the default
  // save fails as well.
  writeFile(path("config"), "a file where the folder should be");
  EXPECT_EQ(TV_SaveSettings(app, nullptr), 0);
  EXPECT_EQ(TV_SaveSettings(nullptr, nullptr), 0);
}

// The name becomes part of a path, so one that holds a slash, or is "." or "..", would lead out of
// the settings folder. Both saving and loading answer 0 for it.
TEST_F(SettingsTest, ANameThatIsNotOneFolderEntryHasNoSettingsFile) {
  for (const char *name : {"../escape", "a/b", "..", "."}) {
    TV_SetAppAttr(app, APPATTR_Name, name, TAG_END);
    EXPECT_EQ(TV_SaveSettings(app, nullptr), 0) << name;
    EXPECT_EQ(TV_LoadSettings(app, nullptr), 0) << name;
  }
  EXPECT_EQ(TempFolder::names(root()), (std::vector<std::string>{"runtime"}))
      << "nothing was written anywhere; the runtime folder is the fixture's";
}

// ------------------------------------------------------------- the command line

TEST_F(SettingsTest, WordsBecomeArgumentsOrFilesToOpen) {
  const std::string longValue(1000, 'v');
  // The program adds PAGE to the keywords known already, in a list closed by null. "page=4" then
  // matches without case and keeps its spelling.
  const char *keywords[] = {"PAGE", nullptr};
  TV_SetAppAttr(app, APPATTR_ArgKeywords, keywords, TAG_END);
  // A value is split at spaces unless quotes hold it together: PYTHONLIBRARY gets two values,
  // RSRCFILE one. A word with an unknown key is taken whole as a file to open and reported, and a
  // lone quote or an empty word is dropped.
  const std::string said = handle({"DEBUG=1", "debugalert", "RSRCTHEME=Dark", "PYTHONLIBRARY=/usr/lib/libpython3.so 3",
                                   "page=4", "RSRCFILE=\"/my files/app.rsc\"", "CHARACTERSET=" + longValue,
                                   "\"doc one.vlm\"", "plain.vlm", "NOTAKEY=x.vlm", "\"", ""});
  const std::vector<Item> expected = {
      {"DEBUG", "1"},
      {"debugalert"},
      {"RSRCTHEME", "Dark"},
      {"PYTHONLIBRARY", "/usr/lib/libpython3.so", "3"},
      {"page", "4"},
      {"RSRCFILE", "/my files/app.rsc"},
      {"CHARACTERSET", longValue},
      {"DEFAULTFONTSPEC", "MS Sans Serif,10"},
      {"SETAPPFRAMESTATE", "MAX", "DEFAULT"},
  };
  EXPECT_EQ(itemsOf(app->arguments), expected);
  EXPECT_EQ(filesToOpen(app), (std::vector<std::string>{"doc one.vlm", "plain.vlm", "NOTAKEY=x.vlm"}));
  EXPECT_NE(said.find("NOTAKEY: not an argument keyword"), std::string::npos) << said;
}

TEST_F(SettingsTest, LongFileNamesAreOpenedWhole) {
  const std::string name = path(std::string(300, 'n') + ".vlm");
  handle({name});
  EXPECT_EQ(filesToOpen(app), (std::vector<std::string>{name}));
}

// A SETTINGS word without a value means the application's own file. One that names a missing file
// loads nothing and does not fall back to the own file.
TEST_F(SettingsTest, ASettingsWordNamesTheFileInsteadOfTheApplications) {
  // The save is there to create the folder and file that the next line overwrites.
  ASSERT_EQ(TV_SaveSettings(app, nullptr), 1);
  writeFile(preferencesFile("TestApp"), kHeader + "OWN yes\n");
  writeFile(path("other.prefs"), kHeader + "OTHER yes\nDEBUG 0\n");
  struct Case {
    std::vector<std::string> words;
    bool own, other;
  } cases[] = {
      {{}, true, false},
      {{"SETTINGS=" + path("other.prefs")}, false, true},
      {{"settings=" + path("other.prefs")}, false, true},
      {{"SETTINGS"}, true, false},
      {{"SETTINGS="}, true, false},
      {{"SETTINGS=" + path("missing.prefs")}, false, false},
      {{"SETTINGS", "SETTINGS=" + path("other.prefs")}, true, false},  // the first decides
  };
  for (const Case &c : cases) {
    OS_ClearPreferenceList(app->arguments);
    handle(c.words);
    EXPECT_EQ(TV_FindAppArg(app, "OWN") == 1, c.own) << testing::PrintToString(c.words);
    EXPECT_EQ(TV_FindAppArg(app, "OTHER") == 1, c.other) << testing::PrintToString(c.words);
    // The word is expected among the arguments in each case but the one without words.
    EXPECT_EQ(TV_FindAppArg(app, "SETTINGS") == 1, !c.words.empty()) << "the word is an argument too";
  }
}

// The order of precedence, by example: DEBUG is 0 in the file and 1 on the command line, so 1
// stays; PORTNAME is in the file, so its default is not used; PAGESIZE is in neither and comes
// from the defaults.
TEST_F(SettingsTest, TheCommandLineOverridesTheFileAndDefaultsFillTheRest) {
  writeFile(path("run.prefs"), kHeader + "DEBUG 0\nSETAPPFRAMESTATE NORMAL\nPORTNAME FromFile\n");
  // A default is split into words as a value is, so this PAGESIZE gives "A4" and "portrait". The
  // pair of nulls ends the table.
  const AppArgDefault defaults[] = {{"PORTNAME", "Vellumet"}, {"PAGESIZE", "A4 \"portrait\""}, {nullptr, nullptr}};
  set({"RSRCDEFAULTTHEME", "Light"});  // what the program's tags stored before the command line
  handle({"SETTINGS=" + path("run.prefs"), "DEBUG=1"}, defaults);
  EXPECT_EQ(argument(app, "DEBUG"), (Item{"DEBUG", "1"}));
  EXPECT_EQ(argument(app, "SETAPPFRAMESTATE"), (Item{"SETAPPFRAMESTATE", "NORMAL"}));
  EXPECT_EQ(argument(app, "PORTNAME"), (Item{"PORTNAME", "FromFile"}));
  EXPECT_EQ(argument(app, "DEFAULTFONTSPEC"), (Item{"DEFAULTFONTSPEC", "MS Sans Serif,10"}));
  EXPECT_EQ(argument(app, "PAGESIZE"), (Item{"PAGESIZE", "A4", "portrait"}));
  EXPECT_EQ(argument(app, "RSRCDEFAULTTHEME"), (Item{"RSRCDEFAULTTHEME", "Light"})) << "kept under the named file";
}

TEST_F(SettingsTest, NoWordsAtAll) {
  handle({});
  handleappargs(app, 0, nullptr, nullptr);
  // A count of 5 without a vector must not be followed into the missing words.
  handleappargs(app, 5, nullptr, nullptr);
  handleappargs(nullptr, 0, nullptr, nullptr);
  // Several passes over the same record still leave each built-in default in the list once.
  EXPECT_EQ(itemsOf(app->arguments),
            (std::vector<Item>{{"DEFAULTFONTSPEC", "MS Sans Serif,10"}, {"SETAPPFRAMESTATE", "MAX", "DEFAULT"}}));
  EXPECT_EQ(filesToOpen(app), std::vector<std::string>{});
}

}  // namespace
