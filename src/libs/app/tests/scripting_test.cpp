// Scripts: the Python bridge and the built-in script functions, with the
// system's Python 3 library in this process. Scripts report what they see
// through the test application's own commands.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "settings_fixture.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::vector<std::string>>;

// Tests of other areas start the framework without Python, so that only
// these pay for it.
const char *const kNoLibraries[] = {nullptr};

// Registered as a global environment, so its SetUp runs once before the first suite. Both fixtures
// below lift the empty library list when they need Python and put it back afterwards.
class NoPythonByDefault : public testing::Environment {
 public:
  void SetUp() override { TV_TestUsePythonLibraries(kNoLibraries); }
};
// The variable exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest owns the registered object and deletes it, so it must not be freed here.
[[maybe_unused]] testing::Environment *const kNoPython = testing::AddGlobalTestEnvironment(new NoPythonByDefault);

// ---------------------------------------------------------------------------
// The test application.

Calls calls;
// Handlers of the first command table get no application handle, so failing and clearError reach
// the application through this. It is valid from SetUpTestSuite to TearDownTestSuite of Scripts
// and null outside that.
apphandle scriptApp;

// Copies the words, command name first, so that tests can compare them after the call has
// returned. The answer 1 is what a script sees as '.error': 1, which means success.
int32_t logCall(int32_t count, char **words) {
  calls.emplace_back(words, words + count);
  return 1;
}

// Sets the error on the application before it answers 0. The script then finds 42 and the text in
// the dictionary as '.errno' and '.errstr', and GetErrorNumber still gives 42 after the call.
int32_t failing(int32_t count, char **words) {
  TV_SetAppAttr(scriptApp, APPATTR_ErrorNumber, 42, APPATTR_ErrorText, "it broke", TAG_END);
  logCall(count, words);
  return 0;
}

// The error stays with the application until something resets it. A null text reads back in a
// script as the empty string.
int32_t clearError(int32_t, char **) {
  TV_SetAppAttr(scriptApp, APPATTR_ErrorNumber, 0, APPATTR_ErrorText, nullptr, TAG_END);
  return 1;
}

// Sets one variable twice under two spellings. Names are folded to lower case in the script's
// dictionary and the later value wins, so the test expects 'width': 8 and no 7. The chain answers
// 0 as soon as one call fails.
int32_t width(apphandle app, int32_t, char **) {
  return TV_SetMacroVarInt(app, "Width", 7) && TV_SetMacroVarInt(app, "WIDTH", 8) &&
         TV_SetMacroVarStr(app, "Name", "é");
}

// Elements with names make the result a dictionary, {'x': 1, 'y': 2}, with the names in lower
// case. The array is released here before the script looks at the result.
int32_t point(apphandle app, int32_t, char **) {
  MacroArray *array = TV_BeginMacroArray(app);
  TV_AddMacroArrayInt(array, "X", 1);
  TV_AddMacroArrayInt(array, "Y", 2);
  const int32_t answer = TV_SetCmdResultArray(app, array);
  TV_FreeMacroArray(array);
  return answer;
}

// Elements without names make the result a list, [1, 'two', 0.5, [3]]. Both arrays belong to this
// function, so the nested one needs its own release even after it was added to the outer one.
int32_t row(apphandle app, int32_t, char **) {
  MacroArray *nested = TV_BeginMacroArray(app);
  TV_AddMacroArrayInt(nested, nullptr, 3);
  MacroArray *array = TV_BeginMacroArray(app);
  TV_AddMacroArrayInt(array, nullptr, 1);
  TV_AddMacroArrayStr(array, nullptr, "two");
  // The decimal is given as a numerator and a denominator: 1 and 2 reach the script as 0.5.
  TV_AddMacroArrayDec(array, nullptr, 1, 2);
  TV_AddMacroArrayArray(array, nullptr, nested);
  const int32_t answer = TV_SetCmdResultArray(app, array);
  TV_FreeMacroArray(array);
  TV_FreeMacroArray(nested);
  return answer;
}

// words[0] is the command's own name, so the first argument is words[1]. Further arguments are
// ignored, and a call without arguments answers the empty string.
int32_t echo(apphandle app, int32_t count, char **words) { return TV_SetCmdResultStr(app, count > 1 ? words[1] : ""); }

// Logs the names in the list a script holds by that number.
int32_t inspect(apphandle app, int32_t count, char **words) {
  // The number arrives as text. The object comes back untyped, so scripts in these tests pass only
  // the numbers of lists; a number that names nothing gives null, and the command answers 0.
  auto *list = static_cast<List *>(TV_TestScriptObject(app, count > 1 ? TV_AtoI(words[1]) : 0));
  if (!list) return 0;
  std::vector<std::string> names{"Inspect"};
  // A node's attributes are read as integers, so the name's address has to be cast back to a
  // string.
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  calls.push_back(names);
  return 1;
}

// Runs another script from inside one.
int32_t play(apphandle app, int32_t count, char **words) {
  // words[1] is the script's path and everything behind it becomes that script's own arguments,
  // hence count - 2 and words + 2. Without a path the command fails instead of reading past the
  // words.
  return count > 1 ? TV_PlayExternalMacro(app, words[1], count - 2, words + 2) : 0;
}

// The handlers of this table get only the words; those of kSecondTable get the application handle
// as well. Both tables end with a null pair, which has to stay last.
const MacroCommand kFirstTable[] = {
    {"SetBold", logCall}, {"Report", logCall}, {"Fail", failing}, {"ClearError", clearError}, {nullptr, nullptr},
};
const AppMacroCommand kSecondTable[] = {
    {"Width", width},     {"Point", point}, {"Row", row},       {"Echo", echo},
    {"Inspect", inspect}, {"Play", play},   {nullptr, nullptr},
};

// Binary mode keeps the bytes exactly as the test spells them. The temporary stream is closed at
// the end of the statement, so the file is complete before a script is started from it.
void writeText(const fs::path &file, const std::string &text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A resources folder with the character sets and the test language engine.
fs::path makeResources() {
  // mkdtemp writes the generated letters over the X's, so the pattern has to be a writable array
  // and not a string literal.
  char pattern[] = "/tmp/talvenor-scripts-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  fs::create_directory(root / "Engines");
  fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Engines" / "language.lan", root / "Engines" / "language.lan");
  // A link is enough for reading. When the suite removes its folder, remove_all takes away the
  // link and leaves the folder it points to alone.
  fs::create_directory_symlink(fs::path(TALVENOR_RUN_DIR) / "CSets", root / "CSets");
  return root;
}

// One application with Python for the whole suite: Python starts once.
// Its settings ("Python Start", "Module Descriptions") go to a folder of
// the suite's own, never to the user's configuration folder.
class Scripts : public testing::Test {
 protected:
  // The order matters: the settings folder and the resources folder are in place before
  // InitCharacterSets and InitScripting run, so both work from the suite's own files.
  // TearDownTestSuite undoes the steps.
  static void SetUpTestSuite() {
    root_ = makeResources();
    // Held in an optional because the override has to begin here and end in TearDownTestSuite, not
    // with a scope.
    config_.emplace("XDG_CONFIG_HOME", (root_ / "config").string());
    scriptApp = createapprecord();
    TV_SetAppAttr(scriptApp, APPATTR_Name, "ScriptTests", TAG_END);
    // The record already holds a folder string, which would leak if the pointer were simply
    // overwritten. The replacement is allocated by the framework, like the string it replaces.
    OS_FreeMemory(scriptApp->resourcesfolder);
    scriptApp->resourcesfolder = TV_DuplicateString(scriptApp, root_.c_str());
    InitCharacterSets(scriptApp);
    // The arrays are as long as the constant tables, so the copies include the closing null pair.
    std::copy(std::begin(kFirstTable), std::end(kFirstTable), first_);
    std::copy(std::begin(kSecondTable), std::end(kSecondTable), second_);
    TV_SetAppAttr(scriptApp, APPATTR_MacroTable, first_, APPATTR_AppMacroTable, second_, TAG_END);
    globalah = scriptApp;
    // Null brings back the ordinary search for a Python library. It holds just for InitScripting;
    // the empty list returns right after, so that suites running later in this process still start
    // without Python.
    TV_TestUsePythonLibraries(nullptr);
    InitScripting(scriptApp);
    TV_TestUsePythonLibraries(kNoLibraries);
  }

  // Scripting ends while the application record still exists, because it is handed that record.
  // The temporary folder goes last, after the settings override has ended.
  static void TearDownTestSuite() {
    ExitScripting(scriptApp);
    ExitCharacterSets(scriptApp);
    freeapprecord(scriptApp);
    globalah = nullptr;
    scriptApp = nullptr;
    config_.reset();
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be removed does not
    // fail the suite.
    fs::remove_all(root_, ignored);
  }

  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so no test sees the folder or the
    // call log unprepared.
    if (!CanPlayExternal(scriptApp)) GTEST_SKIP() << "no Python 3.9 or later on this system";
    calls.clear();
    // Each test works in a folder named after itself, so scripts and helper modules of one test
    // cannot be imported or found by another, although the suite shares one root.
    folder_ = root_ / "scripts" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
  }

  // Runs a script of the test's own folder.
  int32_t run(const std::string &script, std::vector<std::string> arguments = {}, const std::string &name = "job.py") {
    // Writes the script anew on each call, so a test can run several scripts one after the other,
    // under the same name or different ones. The answer tells whether the script could be started,
    // not whether it ended well.
    writeText(folder_ / name, script);
    std::vector<char *> words;
    // The words point into the strings of the by-value parameter, which stays alive and unchanged
    // until the call below has returned.
    for (std::string &argument : arguments) words.push_back(argument.data());
    return TV_PlayExternalMacro(scriptApp, (folder_ / name).c_str(), static_cast<int32_t>(words.size()), words.data());
  }

  // What the script reported, one Report call a line.
  static std::vector<std::string> reports() {
    std::vector<std::string> lines;
    for (const auto &call : calls)
      if (call.at(0) == "Report") {
        std::string line;
        // Joins the words after the command name with single blanks: Report('a', 'b') becomes "a
        // b", and a Report without arguments gives an empty line.
        for (size_t i = 1; i < call.size(); ++i) line += (i > 1 ? " " : "") + call[i];
        lines.push_back(line);
      }
    return lines;
  }

  const fs::path &folder() const { return folder_; }

 private:
  // These members are static because the application lives as long as the suite, while GoogleTest
  // creates a new fixture object for each test.
  static fs::path root_;
  static std::optional<ScopedEnv> config_;
  // Writable copies of the constant tables. They must outlive the application, which is given
  // their addresses and not the constants'.
  static MacroCommand first_[std::size(kFirstTable)];
  static AppMacroCommand second_[std::size(kSecondTable)];
  fs::path folder_;
};

fs::path Scripts::root_;
std::optional<ScopedEnv> Scripts::config_;
MacroCommand Scripts::first_[std::size(kFirstTable)];
AppMacroCommand Scripts::second_[std::size(kSecondTable)];

// ---------------------------------------------------------------------------
// Module functions.

TEST_F(Scripts, ArgumentsBecomeCommandWords) {
  ASSERT_EQ(run("from Vellumet import *\n"
                "SetBold('ON')\n"
                "SetBold(1, 2.5, -7)\n"
                "SetBold([1, 'a\"b', 2.0])\n"
                "SetBold(None, True, (1,), {'a': 1}, [], [None, 3, b'x'])\n"
                "SetBold(2**70, '\\u00e9', '\\udcff')\n"
                "SetBold(*range(70))\n"),
            1);
  // The name and the numbers 0 to 69 make 71 words, so a long call must arrive uncut.
  std::vector<std::string> many{"SetBold"};
  for (int i = 0; i < 70; ++i) many.push_back(std::to_string(i));
  const Calls expected = {
      {"SetBold", "ON"},
      {"SetBold", "1", "2.500000", "-7"},
      {"SetBold", "1,\"a\\\"b\",2.000000"},
      {"SetBold", "", "", "", "", "", "3"},
      {"SetBold", "1180591620717411303424", "\xC3\xA9", "\xFF"},
      many,
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(Scripts, AnswersAreDictionaries) {
  // '.error' is 1 for success and 0 for failure, the handler's own answer. The error number and
  // text appear in the dictionary for the failing call alone. Reading them back before and after
  // ClearError shows that the application keeps them between calls.
  ASSERT_EQ(run("from Vellumet import *\n"
                "Report(repr(SetBold()))\n"
                "Report(repr(Fail('x')))\n"
                "Report(repr([GetErrorNumber(), GetErrorString()]))\n"
                "ClearError()\n"
                "Report(repr([GetErrorNumber(), GetErrorString()]))\n"
                "Report(repr(Width()))\n"
                "Report(repr(Point()))\n"
                "Report(repr(Row()))\n"
                "Report(repr(Echo('\\u00e9', 'ignored')['.result']))\n"),
            1);
  const std::vector<std::string> expected = {
      "{'.error': 1, '.result': 0}",
      "{'.error': 0, '.result': 0, '.errno': 42, '.errstr': 'it broke'}",
      "[42, 'it broke']",
      "[0, '']",
      "{'.error': 1, '.result': 0, 'width': 8, 'name': '\xC3\xA9'}",
      "{'.error': 1, '.result': {'x': 1, 'y': 2}}",
      "{'.error': 1, '.result': [1, 'two', 0.5, [3]]}",
      "'\xC3\xA9'",
  };
  EXPECT_EQ(reports(), expected);
}

// Nothing a script passes is ever code, and a failing call is a Python
// error the script can catch.
TEST_F(Scripts, BadCallsAreErrorsOfTheScript) {
  // In order: a keyword argument, a NUL in a string, a lone surrogate that stands for no byte, and
  // a NUL inside a list. The other thread cannot use Report either, as commands are refused there,
  // so it notes the refusal in a Python list, which the main thread reports after the join.
  ASSERT_EQ(run("from Vellumet import *\n"
                "import threading\n"
                "for call in [lambda: SetBold(x=1), lambda: SetBold('a\\0b'), lambda: SetBold('\\ud800'),\n"
                "             lambda: SetBold(['a\\0b', 3])]:\n"
                "    try:\n"
                "        call()\n"
                "        Report('no error')\n"
                "    except Exception as e:\n"
                "        Report(type(e).__name__)\n"
                "seen = []\n"
                "def other():\n"
                "    try:\n"
                "        SetBold('from a thread')\n"
                "    except RuntimeError:\n"
                "        seen.append('refused')\n"
                "t = threading.Thread(target=other)\n"
                "t.start()\n"
                "t.join()\n"
                "Report(*seen)\n"),
            1);
  // A NUL inside a list's string would cut the word and lose the elements
  // after it: refused as at the top.
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"TypeError", "RuntimeError", "UnicodeEncodeError", "RuntimeError", "refused"}));
  // The error type alone would not show that the command was left alone. The log must hold no
  // SetBold at all, since logCall writes one for every call that gets through.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto &call) { return call.at(0) == "SetBold"; }), 0)
      << "no refused call reached the command";
}

TEST_F(Scripts, ScriptFilesRunInTheirOwnInterpreter) {
  writeText(folder() / "helper.py", "value = 'from beside the script'\n");
  // The line about 'left' runs before left is assigned. If both runs shared one set of globals,
  // the second would report True. The quotes in the file name check that the path reaches Python
  // intact.
  const std::string script =
      "import sys, os\n"
      "from Vellumet import *\n"
      "import helper\n"
      "Report(helper.value)\n"
      "Report(*sys.argv[1:])\n"
      "Report(str(os.path.basename(__file__) == os.path.basename(sys.argv[0])))\n"
      "Report(str(Script_Path == os.path.dirname(__file__)), AlertType_Warn, ControlAttr_SelectionArray, "
      "str(MixedState_Undef))\n"
      "Report(str('left' in globals()))\n"
      "left = 1\n";
  ASSERT_EQ(run(script, {"one", "two words"}, "it's \"quoted\".py"), 1);
  ASSERT_EQ(run(script, {"again"}, "it's \"quoted\".py"), 1);
  const std::vector<std::string> once = {"from beside the script", "one two words", "True",
                                         "True WARNING SELECTIONARRAY 2", "False"};
  std::vector<std::string> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  // Each run reports five lines, so index 6 is the second line of the second run, the one that
  // shows the arguments.
  expected[6] = "again";
  EXPECT_EQ(reports(), expected) << "a fresh interpreter each time";
}

TEST_F(Scripts, AScriptThatFailsEndsOnlyItself) {
  // The answer 1 means that the file was there and was handed to Python. An exception, sys.exit
  // and a syntax error all still answer 1.
  EXPECT_EQ(run("from Vellumet import *\nSetBold('before')\nraise ValueError('no')\n"), 1);
  EXPECT_EQ(run("import sys\nfrom Vellumet import *\nSetBold('exit')\nsys.exit(3)\n", {}, "exit.py"), 1);
  EXPECT_EQ(run("this is no Python\n", {}, "broken.py"), 1);
  EXPECT_EQ(run("from Vellumet import *\nSetBold('after')\n", {}, "after.py"), 1);
  // The last entry matters most: after an exception, an exit and a syntax error the process still
  // runs and a further script works. Nothing appears for broken.py, which never got as far as a
  // call.
  EXPECT_EQ(calls, (Calls{{"SetBold", "before"}, {"SetBold", "exit"}, {"SetBold", "after"}}));
  EXPECT_EQ(TV_PlayExternalMacro(scriptApp, (folder() / "missing.py").c_str(), 0, nullptr), 0)
      << "a script that is not there cannot be started";
  EXPECT_EQ(TV_PlayExternalMacro(scriptApp, folder().c_str(), 0, nullptr), 0) << "nor can a folder";
  EXPECT_EQ(TV_PlayExternalMacro(scriptApp, "", 0, nullptr), 0);
  EXPECT_EQ(TV_PlayExternalMacro(scriptApp, nullptr, 0, nullptr), 0);
}

// Any name the file system holds runs, whatever the locale's encoding: the
// script, the module beside it and the paths it is given come to Python as
// the file system's names, and go back to the application unchanged.
TEST_F(Scripts, PathsThatAreNotAsciiRun) {
  // The first name is valid UTF-8 and the second is not, as a lone FF byte can occur in no UTF-8
  // text. Python has to carry that byte through its strings and give it back unchanged.
  for (const std::string name : {"caf\xC3\xA9", "raw\xFF"}) {
    const fs::path inner = folder() / name;
    std::error_code failed;
    // Some file systems refuse names that are not valid UTF-8. The skip then ends the test at that
    // name, after the names before it have been checked.
    if (!fs::create_directory(inner, failed)) GTEST_SKIP() << "the file system takes no name " << name;
    writeText(inner / "helper.py", "value = 'beside'\n");
    writeText(inner / "job.py",
              "import sys, os\n"
              "from Vellumet import *\n"
              "import helper\n"
              "Report(helper.value, __file__, sys.argv[1], Script_Path)\n"
              "open(sys.argv[1], 'w').write('ran')\n");
    std::string output = (inner / "out.txt").string();
    char *words[] = {output.data()};
    // Emptied for each name, because the comparison below covers the whole log.
    calls.clear();
    ASSERT_EQ(TV_PlayExternalMacro(scriptApp, (inner / "job.py").c_str(), 1, words), 1) << name;
    EXPECT_EQ(reports(),
              (std::vector<std::string>{"beside " + (inner / "job.py").string() + " " + output + " " + inner.string()}))
        << name;
    std::ifstream written(output);
    // The script opened this path from its argument, so the content proves that the name also led
    // Python to the right file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "ran") << name;
  }
}

// A script run from a script gets its own folder; the outer script has its
// own back afterwards.
TEST_F(Scripts, NestedScriptsKeepTheirFolders) {
  fs::create_directory(folder() / "inner");
  writeText(folder() / "inner" / "inner.py",
            "from Vellumet import *\nimport os\nReport(os.path.basename(Script_Path))\n");
  // Only the outer folder holds this resource file. The outer script opens it after the inner one
  // has returned, so the lookup fails if the inner script's folder is still the current one.
  writeText(folder() / "outer.rsc", "STRINGTABLE #1\nSTRINGITEM #1 :outer\n");
  ASSERT_EQ(run("from Vellumet import *\n"
                "import os\n"
                "Play(os.path.join(Script_Path, 'inner', 'inner.py'))\n"
                "r = OpenResource('outer')\n"
                "Report(GetResourceString(r['.result'], 1, 1)['.result'])\n"),
            1);
  EXPECT_EQ(reports(), (std::vector<std::string>{"inner", "outer"}));
}

// A macro the command engine saves as Python runs as it was recorded.
TEST_F(Scripts, SavedMacrosRunUnchanged) {
  // The words hold what a saved script has to quote: both kinds of quotation marks, a letter
  // outside ASCII and an empty argument. The third command is in lower case to show that names are
  // matched without regard to case.
  const Calls recorded = {{"SetBold", "ON"}, {"Report", "say \"hi\"", "it's", "\xC3\xA9"}, {"setbold", ""}};
  // The port name is set to the module name the other scripts here import from, before the macro
  // is saved.
  TV_SetAppAttr(scriptApp, APPATTR_PortName, "Vellumet", TAG_END);
  for (const auto &words : recorded) {
    MacroCmd *cmd = TV_BeginCmd(scriptApp, words[0].c_str());
    for (size_t i = 1; i < words.size(); ++i) TV_AddCmdStr(cmd, words[i].c_str());
    // Recording does not call the handlers. The log stays empty until the saved file is played, so
    // the comparison at the end sees the playback alone.
    TV_RecordCmd(cmd);
  }
  const fs::path saved = folder() / "saved.py";
  ASSERT_EQ(TV_SaveMacro(scriptApp, nullptr, saved.c_str()), 1);
  // Drops the recording first, so that what is played can come only from the file.
  TV_FreeAppMacro(scriptApp);
  ASSERT_EQ(TV_PlayExternalMacro(scriptApp, saved.c_str(), 0, nullptr), 1);
  Calls expected = recorded;
  expected[2][0] = "SetBold";  // as the table spells it
  EXPECT_EQ(calls, expected);
}

// ---------------------------------------------------------------------------
// Built-in script functions.

TEST_F(Scripts, EveryBuiltinWithATemplateAnswersIt) {
  // A call with the single argument '?' does none of the function's work and answers its argument
  // template in '.result'. Each pair is compared letter for letter, so a changed template in the
  // code needs the same change here.
  const std::pair<const char *, const char *> templates[] = {
      {"GetFolderPath", "TYPE/s,?"},
      {"CreateFilePath", "PATH/s,FILE/s,?"},
      {"CreateFolder", "PATH/s,?"},
      {"AlertRequester", "TYPE/S,MESSAGE/S,BUTTONS/S,?"},
      {"GetCoordFromString", "STRING/S,MEASUREMENT/S,?"},
      {"GetUIStringFromCoord", "STRING/S,MEASUREMENT/S,?"},
      {"GetCmdStringFromCoord", "STRING/S,MEASUREMENT/S,?"},
      {"OpenResource", "ROOTNAME/S,?"},
      {"CloseResource", "RESOURCE/9,?"},
      {"GetResourceString", "RESOURCE/9,TABLEID/9,STRINGID/9,?"},
      {"CreateRequester", "RESOURCE/9,REQID/9,?"},
      {"FreeRequester", "REQUESTER/9,?"},
      {"DoRequester", "REQUESTER/9,?"},
      {"SetControlAttr", "REQUESTER/9,CONTROLID/9,ATTR/S,DATA/S,?"},
      {"GetControlAttr", "REQUESTER/9,CONTROLID/9,ATTR/S,?"},
      {"SortList", "LIST/9,ASCENDING/B,CASEINSENSITIVE/B,?"},
      {"ClearList", "LIST/9,?"},
      {"FreeList", "LIST/9,?"},
      {"AppendListString", "LIST/9,STRING/S,?"},
      {"PrependListString", "LIST/9,STRING/S,?"},
      {"FreeLanguageEngineList", "LIST/9,?"},
      {"DoLanguageEngineFormatDate", "LIST/9,NAME/S,FORMAT/S,YEAR/9,MONTH/9,DAY/9,?"},
      {"DoLanguageEngineLocalizeString", "LIST/9,NAME/S,STRING/S,?"},
  };
  // One script asks for all templates. Each pair adds a Report line and the line expected for it,
  // so the two stay in step.
  std::string script = "from Vellumet import *\n";
  std::vector<std::string> expected;
  for (const auto &[name, argtemplate] : templates) {
    script += "Report('" + std::string(name) + "', " + name + "('?')['.result'])\n";
    expected.push_back(std::string(name) + " " + argtemplate);
  }
  ASSERT_EQ(run(script), 1);
  EXPECT_EQ(reports(), expected);
}

TEST_F(Scripts, FoldersAndMeasurements) {
  // The preferences path and the two texts depend on the user and on the framework's formatting,
  // so the expected values are computed by the same framework functions. The coordinate 1828800 is
  // one inch, as the call with '1' and 'INCHES' confirms.
  char prefs[TV_PATHSIZE], ui[TV_CTOA_SIZE], command[TV_CTOA_SIZE];
  ASSERT_NE(TV_MakePathAH(scriptApp, FOLDER_PREFERENCES, nullptr, prefs, sizeof prefs), nullptr);
  TV_CtoA(1828800, TV_UNIT_INCHES, ui);
  TV_CtoA(1828800, TV_UNIT_INCHES | TV_UNIT_COMMANDFORM, command);
  // Unknown words such as 'Desktop' or 'furlongs' and missing arguments fail with 0 0. Unit names
  // match in either case, and a coordinate may be given as text or as a number. GetScreenDPI needs
  // the name of a variable to put x and y into, and the percent signs in the alert's message must
  // not be read as a format.
  ASSERT_EQ(run("from Vellumet import *\n"
                "def show(r): Report(str(r['.error']), str(r['.result']))\n"
                "show(GetFolderPath('prefs'))\n"
                "show(GetFolderPath('Desktop'))\n"
                "show(GetFolderPath())\n"
                "show(GetCoordFromString('1', 'INCHES'))\n"
                "show(GetCoordFromString('1', 'furlongs'))\n"
                "show(GetUIStringFromCoord('1828800', 'inches'))\n"
                "show(GetCmdStringFromCoord(1828800, 'INCHES'))\n"
                "show(CreateFilePath(Script_Path, 'made'))\n"
                "show(CreateFolder(CreateFilePath(Script_Path, 'made/below')['.result']))\n"
                "show(GetPortName())\n"
                "show(GetScreenDPI('Dpi'))\n"
                "show(GetScreenDPI())\n"
                "Report(repr(sorted(GetScreenDPI('Dpi')['dpi'])))\n"
                "show(ScreenToFront())\n"
                "show(AlertRequester(AlertType_Note, '%s%n|100%'))\n"),
            1);
  const std::vector<std::string> expected = {
      std::string("1 ") + prefs,
      "0 0",
      "0 0",
      "1 1828800",
      "0 0",
      std::string("1 ") + ui,
      std::string("1 ") + command,
      "1 " + (folder() / "made").string(),
      "1 0",
      "1 Vellumet",
      "1 0",
      "0 0",
      "['x', 'y']",
      "1 0",
      "1 0",
  };
  EXPECT_EQ(reports(), expected);
  // Neither folder existed before: CreateFolder was asked for the inner one and had to make the
  // outer one too.
  EXPECT_TRUE(fs::is_directory(folder() / "made" / "below"));
}

// A number names an object only while it lives, and only of its own kind;
// what a script leaves is freed when it ends.
TEST_F(Scripts, ListsAreHeldByNumber) {
  // SortList without further arguments sorts upwards and ignores case: Alpha, beta, Delta, gamma.
  // With 'NO', 'NO' it sorts downwards by character code, where small letters come after capitals:
  // gamma, beta, Delta, Alpha. ClearList then fails for an entry's number, an unknown number and
  // 0. The first FreeList succeeds, and afterwards the number is dead for FreeList and
  // AppendListString alike.
  ASSERT_EQ(
      run("from Vellumet import *\n"
          "l = CreateList()['.result']\n"
          "for word in ['beta', 'Alpha', 'gamma']: AppendListString(l, word)\n"
          "e = PrependListString(l, 'Delta')['.result']\n"
          "Inspect(l)\n"
          "SortList(l)\n"
          "Inspect(l)\n"
          "SortList(l, 'NO', 'NO')\n"
          "Inspect(l)\n"
          "Report(str(ClearList(e)['.error']), str(ClearList(12345)['.error']), str(ClearList(0)['.error']))\n"
          "Report(str(FreeList(l)['.error']), str(FreeList(l)['.error']), str(AppendListString(l, 'x')['.error']))\n"
          "kept = CreateList()['.result']\n"
          "AppendListString(kept, 'left behind')\n"
          "Report(str(kept))\n"),
      1);
  const Calls lists = {
      {"Inspect", "Delta", "beta", "Alpha", "gamma"},
      {"Inspect", "Alpha", "beta", "Delta", "gamma"},
      {"Inspect", "gamma", "beta", "Delta", "Alpha"},
  };
  Calls inspected;
  // Report calls share the log, so the lists are picked out before the comparison.
  for (const auto &call : calls)
    if (call[0] == "Inspect") inspected.push_back(call);
  EXPECT_EQ(inspected, lists);
  const std::vector<std::string> said = reports();
  // An assertion and not an expectation, because the lines below index the three entries.
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0], "0 0 0");
  EXPECT_EQ(said[1], "1 0 0");
  // The script reported the number of a list it never freed. Looking that number up after the run
  // must find nothing.
  EXPECT_EQ(TV_TestScriptObject(scriptApp, std::stoi(said[2])), nullptr) << "freed when the script ended";
}

TEST_F(Scripts, ResourcesBesideTheScript) {
  writeText(folder() / "dialog.rsc", "STRINGTABLE #1\nSTRINGITEM #1 :One\n");
  // OpenResource takes the name without its ending and finds dialog.rsc in the script's folder. A
  // string number the table lacks answers the empty text. A requester the file does not define, a
  // missing file, a second close and a read after the close all fail with 0.
  ASSERT_EQ(run("from Vellumet import *\n"
                "r = OpenResource('dialog')['.result']\n"
                "Report(repr(GetResourceString(r, 1, 1)['.result']), repr(GetResourceString(r, 1, 9)['.result']))\n"
                "Report(str(CreateRequester(r, 100)['.error']), str(OpenResource('missing')['.error']))\n"
                "Report(str(CloseResource(r)['.error']), str(CloseResource(r)['.error']))\n"
                "Report(str(GetResourceString(r, 1, 1)['.error']))\n"),
            1);
  EXPECT_EQ(reports(), (std::vector<std::string>{"'One' ''", "0 0", "1 0", "0"}));
}

TEST_F(Scripts, LanguageEnginesLocalise) {
  // The engine is found by name in either case. Text it does not know, such as 'Hello é', comes
  // back unchanged, and the test engine answers a date with the numbers and the format it
  // received. Month 0, an unknown engine name and a list already freed are errors.
  ASSERT_EQ(run("from Vellumet import *\n"
                "l = CreateLanguageEngineList()['.result']\n"
                "Report(DoLanguageEngineLocalizeString(l, 'Testish', 'March')['.result'])\n"
                "Report(DoLanguageEngineLocalizeString(l, 'testish', 'saturday2')['.result'])\n"
                "Report(DoLanguageEngineLocalizeString(l, 'Testish', 'Hello \\u00e9')['.result'])\n"
                "Report(DoLanguageEngineFormatDate(l, 'Testish', 'DD.MM.YYYY', 2024, 3, 5)['.result'])\n"
                "Report(str(DoLanguageEngineFormatDate(l, 'Testish', 'D', 2024, 0, 5)['.error']))\n"
                "Report(str(DoLanguageEngineLocalizeString(l, 'Nobody', 'March')['.error']))\n"
                "Report(str(FreeLanguageEngineList(l)['.error']))\n"
                "Report(str(DoLanguageEngineLocalizeString(l, 'Testish', 'March')['.error']))\n"),
            1);
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"#102", "#226", "Hello \xC3\xA9", "2024-3-5 DD.MM.YYYY", "0", "0", "1", "0"}));
}

// The positions SetControlAttr hands a control as its selection.
TEST(SelectionText, NumbersBetweenCommas) {
  // Blanks, letters and signs are passed over, so "22x" gives 22 and "-3" gives 3. An empty place
  // between commas adds no position, and a number too large for 32 bits becomes INT32_MAX.
  const std::pair<const char *, std::vector<int32_t>> cases[] = {
      {"0,2,5", {0, 2, 5}}, {" 1 , 22x,", {1, 22}},       {"-3,4", {3, 4}}, {"", {}},
      {",,7", {7}},         {"99999999999", {INT32_MAX}},
  };
  for (const auto &[text, positions] : cases) {
    std::vector<int32_t> out(8);
    // The function answers how many positions it wrote; cutting the buffer to that length lets the
    // whole vector be compared.
    out.resize(static_cast<size_t>(TV_TestSelectionOf(text, out.data(), static_cast<int32_t>(out.size()))));
    EXPECT_EQ(out, positions) << text;
  }
}

// ---------------------------------------------------------------------------
// Start-up.

// The framework starts with or without a Python that works.
class StartupScripts : public SettingsFolder {
 protected:
  // The library choice holds for the whole process. It is reset here and not at the end of each
  // test, so that a skipped or failed test resets it too.
  void TearDown() override {
    TV_TestUsePythonLibraries(kNoLibraries);
    SettingsFolder::TearDown();
  }

  // Starts the framework with a STARTUP script that writes a file; answers
  // whether the script ran.
  bool start(const std::vector<std::string> &extra = {}) {
    // The script's file is the only sign of a run that does not depend on the trace. STARTUP takes
    // the script's path and its arguments as one word, parted by a blank.
    writeFile(path("start.py"), "import sys\nopen(sys.argv[1], 'w').write('ran')\n");
    std::vector<std::string> words = {"STARTUP=" + path("start.py") + " " + path("ran.txt"), "DEBUG=1"};
    words.insert(words.end(), extra.begin(), extra.end());
    Words vector(words);
    EXPECT_EQ(TV_SystemInit(), 1);
    // Only the start-up is captured, so said holds what the framework printed there and tests can
    // search it for the trace that DEBUG=1 turns on.
    testing::internal::CaptureStdout();
    apphandle app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "Scripted", RSRCINIT_OwnFile, 0, TAG_END);
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(app, nullptr) << said;
    // Has to be asked before the cleanup, which ends the application.
    canPlay = CanPlayExternal(app);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    // A missing file compares unequal, so this is false when the script did not run. A test that
    // starts twice must remove ran.txt in between, or the old file would count as a run.
    return readFile(path("ran.txt")) == "ran";
  }

  // Starts the framework without a display, with the script of that name as
  // its STARTUP script and the path of said.txt as its argument; false when
  // no Python could run it.
  bool runWithoutDisplay(const std::string &script) {
    // Leaves the library search open; TearDown closes it again. Unlike start, it tells only
    // whether Python can be used, and the caller judges the script by what said.txt holds.
    TV_TestUsePythonLibraries(nullptr);
    Words vector({"STARTUP=" + path(script) + " " + path("said.txt"), "NODISPLAY"});
    EXPECT_EQ(TV_SystemInit(), 1);
    apphandle app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "Scripted", RSRCINIT_OwnFile, 0, TAG_END);
    EXPECT_NE(app, nullptr);
    const int32_t python = app ? CanPlayExternal(app) : 0;
    TV_AppCleanup(app);
    TV_SystemCleanup();
    return python != 0;
  }

  std::string said;
  // Neither yes nor no until start has run, so a test that forgets to call it cannot pass by
  // chance.
  int32_t canPlay = -1;
};

// An application with a start-up of its own after the framework's has the
// STARTUP script wait for its event loop, and run there once.
TEST_F(StartupScripts, ALateStartUpRunsTheScriptWhenTheLoopFirstRuns) {
  TV_TestUsePythonLibraries(nullptr);
  // The script appends, so a second run would leave "ranran" in the file and fail the comparison
  // at the end.
  writeFile(path("late.py"), "import sys\nopen(sys.argv[1], 'a').write('ran')\n");
  Words vector({"STARTUP=" + path("late.py") + " " + path("ran.txt"), "NODISPLAY"});
  ASSERT_EQ(TV_SystemInit(), 1);
  apphandle app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "Scripted", RSRCINIT_OwnFile, 0,
                             APPATTR_LateStartup, 1, TAG_END);
  ASSERT_NE(app, nullptr);
  const bool python = CanPlayExternal(app) != 0;
  // Looked at before any event loop runs; only at this point can a run during the start-up be told
  // from one in the loop.
  const bool ranAtStart = readFile(path("ran.txt")).has_value();
  // Quitting ends each loop as soon as it has started.
  TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
  TV_AppEventHandler(app);
  TV_AppEventHandler(app);
  TV_AppCleanup(app);
  TV_SystemCleanup();
  // The checks come after the cleanup, so that neither a skip nor a failure leaves the framework
  // running for the next test. This one holds with or without Python and so precedes the skip.
  EXPECT_FALSE(ranAtStart) << "not run by the framework's start-up";
  if (!python) GTEST_SKIP() << "no Python 3.9 or later on this system";
  EXPECT_EQ(readFile(path("ran.txt")), "ran") << "run by the first loop, and only there";
}

// The menus ask whether scripts can be played at every refresh: the answer
// comes without starting Python, which starts for the first script, and a
// second start runs its script in Python's first interpreter too.
TEST_F(StartupScripts, AskingWhetherScriptsPlayDoesNotStartPython) {
  TV_TestUsePythonLibraries(nullptr);
  writeFile(path("note.py"), "import sys\nopen(sys.argv[1], 'a').write('ran ')\n");
  Words vector({"NODISPLAY"});
  ASSERT_EQ(TV_SystemInit(), 1);
  apphandle app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "Scripted", RSRCINIT_OwnFile, 0, TAG_END);
  ASSERT_NE(app, nullptr);
  using IsInitialized = int (*)();
  // The lookup goes through all libraries loaded globally in the process, so the test needs no
  // link to Python. It gives null when no such library is loaded.
  const auto isInitialized = reinterpret_cast<IsInitialized>(dlsym(RTLD_DEFAULT, "Py_IsInitialized"));
  const bool offered = TV_GetAppAttr(app, APPATTR_CanPlayExternal) != 0;
  // Read directly after the question and before the first script, as playing a script is what may
  // start Python.
  const bool startedByAsking = isInitialized && isInitialized();
  std::string script = path("note.py"), ran = path("ran.txt");
  char *words[] = {ran.data()};
  const int32_t first = TV_PlayExternalMacro(app, script.c_str(), 1, words);
  const int32_t second = TV_PlayExternalMacro(app, script.c_str(), 1, words);
  // Asked again after the scripts, because a library can be found and still fail to start. The
  // first answer decides whether there is anything to test, this one whether the runs had to
  // succeed.
  const bool played = CanPlayExternal(app) != 0;
  TV_AppCleanup(app);
  TV_SystemCleanup();
  if (!offered) GTEST_SKIP() << "no Python library on this system";
  ASSERT_NE(isInitialized, nullptr) << "the library is loaded for every module to see";
  EXPECT_FALSE(startedByAsking);
  if (!played) GTEST_SKIP() << "no Python 3.9 or later that starts on this system";
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // The script appends one "ran " each time, so both runs must have reached the file.
  EXPECT_EQ(readFile(path("ran.txt")), "ran ran ");
}

// A macro the command engine saves as Python is a STARTUP script as it is.
TEST_F(StartupScripts, RunsASavedMacroAtStartUp) {
  // Both the recorder and the started application are given these copies. They are locals of the
  // whole test and so last until both are gone.
  MacroCommand first[std::size(kFirstTable)];
  AppMacroCommand second[std::size(kSecondTable)];
  std::copy(std::begin(kFirstTable), std::end(kFirstTable), first);
  std::copy(std::begin(kSecondTable), std::end(kSecondTable), second);
  const Calls recorded = {{"SetBold", "ON"}, {"Report", "say \"hi\"", "\xC3\xA9"}};
  // A bare record is enough to record and save commands. It is freed before the start-up, so the
  // second application has nothing but the file to work from.
  apphandle recorder = createapprecord();
  TV_SetAppAttr(recorder, APPATTR_MacroTable, first, APPATTR_PortName, "Vellumet", TAG_END);
  for (const auto &words : recorded) {
    MacroCmd *cmd = TV_BeginCmd(recorder, words[0].c_str());
    for (size_t i = 1; i < words.size(); ++i) TV_AddCmdStr(cmd, words[i].c_str());
    TV_RecordCmd(cmd);
  }
  ASSERT_EQ(TV_SaveMacro(recorder, nullptr, path("saved.py").c_str()), 1);
  freeapprecord(recorder);

  TV_TestUsePythonLibraries(nullptr);
  // The log is shared with the other tests of this file and has to be empty before the start-up
  // script fills it.
  calls.clear();
  Words vector({"STARTUP=" + path("saved.py"), "DEBUG=1"});
  ASSERT_EQ(TV_SystemInit(), 1);
  testing::internal::CaptureStdout();
  apphandle app = TV_AppInit(vector.argc(), vector.argv(), APPATTR_Name, "Scripted", RSRCINIT_OwnFile, 0,
                             APPATTR_MacroTable, first, APPATTR_AppMacroTable, second, TAG_END);
  said = testing::internal::GetCapturedStdout();
  ASSERT_NE(app, nullptr);
  const int32_t python = CanPlayExternal(app);
  TV_AppCleanup(app);
  TV_SystemCleanup();
  if (!python) GTEST_SKIP() << "no Python 3.9 or later on this system";
  // The handlers here are those of the test application, now called from the start-up. The log
  // must match the recorded words one for one.
  EXPECT_EQ(calls, recorded);
  EXPECT_NE(said.find("InitScripting #1\n"), std::string::npos);
  EXPECT_NE(said.find("PlayExternal filename:" + path("saved.py") + "\n"), std::string::npos);
}

// A script builds a requester of the resource file beside it, fills its
// controls and reads them back by the words it names the attributes with.
TEST_F(StartupScripts, ScriptsFillAndReadRequesters) {
  // The numbers after # are the ones the script uses: 100 for the requester and 2, 3 and 4 for the
  // text field, the checkbox and the slider.
  writeFile(path("dialog.rsc"),
            "REQUESTER #100 L:Settings\n"
            "VBOX #1\n"
            " STRING #2 L:Name CHARS#40\n"
            " CHECKBOX #3 L:Remember\n"
            " SLIDER #4 L:Level\n"
            " BGROUP #5\n"
            "  BUTTON #6 L:OK ISOK\n"
            " END\n"
            "END\n");
  // The slider's MAX is set to 40 before CURRENT is set to 55, so the value reads back as 40.
  // Control 9 does not exist and answers the empty text, and the second FreeRequester fails. This
  // application has no Report command, so the script writes its findings to a file, in UTF-8
  // whatever the locale.
  writeFile(
      path("dialog.py"),
      "import sys\n"
      "from Vellumet import *\n"
      "said = []\n"
      "r = OpenResource('dialog')['.result']\n"
      "q = CreateRequester(r, 100)['.result']\n"
      "said.append(str(q > 0))\n"
      "SetControlAttr(q, 2, 'STRING', 'Jane \\u00e9')\n"
      "SetControlAttr(q, 3, 'STATE', '1')\n"
      "SetControlAttr(q, 4, 'MAX', '40')\n"
      "SetControlAttr(q, 4, 'CURRENT', '55')\n"
      "said.append(GetControlAttr(q, 2, 'string')['.result'] + ' ' + str(GetControlAttr(q, 3, 'STATE')['.result']))\n"
      "said.append(str(GetControlAttr(q, 4, 'CURRENT')['.result']) + ' ' + str(GetControlAttr(q, 4, "
      "'MAX')['.result']))\n"
      "said.append(repr(GetControlAttr(q, 9, 'STRING')['.result']))\n"
      "said.append(str(FreeRequester(q)['.error']) + ' ' + str(FreeRequester(q)['.error']))\n"
      "CloseResource(r)\n"
      "open(sys.argv[1], 'w', encoding='utf-8').write('\\n'.join(said))\n");
  if (!runWithoutDisplay("dialog.py")) GTEST_SKIP() << "no Python 3.9 or later on this system";
  EXPECT_EQ(readFile(path("said.txt")), "True\nJane \xC3\xA9 1\n40 40\n''\n1 0");
}

// The script's own list fills a list view of its requester; the rows it
// selects by text read back as numbers and as names.
TEST_F(StartupScripts, ScriptsSelectRowsOfAListView) {
  writeFile(path("pick.rsc"),
            "REQUESTER #100 L:Pick\n"
            "VBOX #1\n"
            " LISTVIEW #2 W#120 H#100 MULTISELECT\n"
            "END\n");
  // The list is handed over by its number, as text. Rows count from 0, so '0,2,5' selects r0, r2
  // and r5 out of seven. The requester that shows the list is freed before the list itself.
  writeFile(path("pick.py"),
            "import sys\n"
            "from Vellumet import *\n"
            "r = OpenResource('pick')['.result']\n"
            "q = CreateRequester(r, 100)['.result']\n"
            "l = CreateList()['.result']\n"
            "for word in ['r0', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6']: AppendListString(l, word)\n"
            "SetControlAttr(q, 2, 'LIST', str(l))\n"
            "SetControlAttr(q, 2, 'SELECTIONARRAY', '0,2,5')\n"
            "said = [repr(GetControlAttr(q, 2, 'SELECTIONARRAY')['.result']),\n"
            "        repr(GetControlAttr(q, 2, 'STRINGARRAY')['.result'])]\n"
            "FreeRequester(q)\n"
            "FreeList(l)\n"
            "CloseResource(r)\n"
            "open(sys.argv[1], 'w').write('\\n'.join(said))\n");
  if (!runWithoutDisplay("pick.py")) GTEST_SKIP() << "no Python 3.9 or later on this system";
  EXPECT_EQ(readFile(path("said.txt")), "[0, 2, 5]\n['r0', 'r2', 'r5']");
}

TEST_F(StartupScripts, WithoutPythonTheScriptIsSkipped) {
  // The empty library list is still in force here, so no Python can be found.
  EXPECT_FALSE(start());
  EXPECT_EQ(canPlay, 0);
  // The trace names the script even though nothing runs it, which shows that the word was read and
  // the script was passed over.
  EXPECT_NE(said.find("PlayExternal filename:"), std::string::npos);
}

TEST_F(StartupScripts, APythonThatCannotStartIsPassedOver) {
  TV_TestUsePythonLibraries(nullptr);
  // Python cannot find its standard library under this home and refuses to start. The test itself
  // has to survive that, and the framework must still start.
  ScopedEnv home("PYTHONHOME", "/nonexistent");
  EXPECT_FALSE(start());
  EXPECT_EQ(canPlay, 0);
}

// A Python that passed its trial is trusted in later runs while its
// library, standard library and environment stay as they were; any change
// brings the trial back, and a Python that would not start is still passed
// over, whatever an earlier run kept.
TEST_F(StartupScripts, APythonThatStartedIsTrustedOnlyWhileItsFactsHold) {
  constexpr char kTrusted[] = "Python started before with these files: no trial";
  TV_TestUsePythonLibraries(nullptr);
  const bool ran = start();
  if (canPlay == 0) GTEST_SKIP() << "no Python 3.9 or later on this system";
  ASSERT_TRUE(ran) << said;
  // The settings folder holds no verdict yet, so the first start must not claim one.
  EXPECT_EQ(said.find(kTrusted), std::string::npos);
  const std::string verdict = path("config/Scripted/Python Start");
  // Kept as the good verdict: the later runs write it back or compare with it. It names the
  // library file.
  const std::string facts = readFile(verdict).value_or("");
  ASSERT_NE(facts.find("libpython3"), std::string::npos) << facts;

  // Without this the file of the first run would let start answer true even if the script did not
  // run again.
  std::filesystem::remove(path("ran.txt"));
  EXPECT_TRUE(start());
  EXPECT_NE(said.find(kTrusted), std::string::npos) << said;

  // One row is one run with a single variable changed; runs tells whether Python can still work
  // under that change.
  struct Change {
    const char *what;
    const char *variable, *value;  // the environment changed for the run
    bool runs;
  };
  const Change changes[] = {
      {"a broken home", "PYTHONHOME", "/nonexistent", false},
      {"another search path", "PYTHONPATH", "/nonexistent", true},
      {"another PATH", "PATH", "/nonexistent:/usr/bin:/bin", true},
  };
  for (const Change &change : changes) {
    SCOPED_TRACE(change.what);
    // Each round begins with the good verdict, whatever the round before left in the file, so only
    // the changed variable can bring the trial back.
    writeFile(verdict, facts);
    std::filesystem::remove(path("ran.txt"));
    // Lives for one round, so the changes do not add up.
    ScopedEnv changed(change.variable, change.value);
    EXPECT_EQ(start(), change.runs);
    EXPECT_EQ(said.find(kTrusted), std::string::npos) << said;
    EXPECT_EQ(canPlay != 0, change.runs);
  }
  // A kept verdict of another library file is not this one's.
  writeFile(verdict, "/nonexistent/libpython3.11.so.1.0" + facts.substr(facts.find('\n')));
  std::filesystem::remove(path("ran.txt"));
  EXPECT_TRUE(start());
  // The verdict's first line was replaced by another library's path while the rest stayed the
  // same. That alone must bring the trial back.
  EXPECT_EQ(said.find(kTrusted), std::string::npos) << said;
  // After the new trial the file must hold the same facts as after the very first run.
  EXPECT_EQ(readFile(verdict), facts);
}

TEST_F(StartupScripts, OnlyPython3LibrariesAreTaken) {
  // The first library loads but lacks Python's functions; the second does not exist. With neither
  // usable, the framework starts without scripts.
  const char *const notPython[] = {"libc.so.6", "/nonexistent/libpython3.11.so.1.0", nullptr};
  TV_TestUsePythonLibraries(notPython);
  EXPECT_FALSE(start({"PYTHONLIBRARY=libpython3.11.so.1.0 1012"}));
  EXPECT_EQ(canPlay, 0);
  // The trace must give a reason for each refusal: this one is for the C library, the next for a
  // library that does not fit the module interface.
  EXPECT_NE(said.find("InitScripting #4 libc.so.6 getpythonfuncs failed"), std::string::npos);
  EXPECT_NE(said.find("speaks another module interface"), std::string::npos);
}

}  // namespace
