// The command engine: command lines and their dispatch through the two
// command tables, recording, results, variables and arrays, macros as text,
// replay, and macros saved as Python and ARexx scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "../../os/tests/temp_folder.h"
#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"

namespace {

using Words = std::vector<std::string>;

// ---------------------------------------------------------------------------
// The test application: handlers that log their calls.

struct Call {
  std::string handler;
  // Own copies of the words, because the strings a handler receives belong to the command and the
  // log is read after the command has been consumed.
  Words words;
  // Lets a whole log be compared with one EXPECT_EQ, so handler names, words and the order of
  // calls are all checked together.
  bool operator==(const Call &) const = default;
};

// A global, because first-table handlers are plain functions without any context argument. SetUp
// empties it, and tests that run several steps clear it in between.
std::vector<Call> calls;
apphandle current;  // the first table's handlers get no record of their own

// Copies exactly count words, so no terminator is needed after the last one, and passes answer
// back untouched so that each handler below decides what the engine sees as its return value.
int32_t logCall(const char *handler, int32_t count, char **words, int32_t answer) {
  calls.push_back({handler, Words(words, words + count)});
  return answer;
}

int32_t setBold(int32_t count, char **words) { return logCall("SetBold", count, words, 1); }
int32_t insert(int32_t count, char **words) { return logCall("Insert", count, words, 1); }
int32_t failing(int32_t count, char **words) { return logCall("Fail", count, words, 0); }
// The low 16 bits are 1 with a further bit set above them. The dispatch test expects plain 1, so
// the bits above the low 16 must be dropped.
int32_t wide(int32_t count, char **words) { return logCall("Wide", count, words, 0x10001); }
// The low 16 bits are 0xFFFF, which read as a signed 16-bit number is -1. The dispatch test
// expects that -1, so the answer has to be cut to 16 bits with its sign kept.
int32_t negative(int32_t count, char **words) { return logCall("Negative", count, words, 0x2FFFF); }
// The name "Both" stands in both tables; the handler that ends up in the log tells which table was
// searched first.
int32_t bothFirst(int32_t count, char **words) { return logCall("first Both", count, words, 1); }

// Switches recording on while its own command is still running. The engine decides about recording
// after the handler returns, so this command becomes the first entry of the recording.
int32_t recordOn(int32_t count, char **words) {
  TV_SetAppAttr(current, APPATTR_RecordMacro, 1, TAG_END);
  return logCall("RecordOn", count, words, 1);
}

// The counterpart of recordOn: recording is already off when the handler returns, so this command
// is missing from the recording.
int32_t recordOff(int32_t count, char **words) {
  TV_SetAppAttr(current, APPATTR_RecordMacro, 0, TAG_END);
  return logCall("RecordOff", count, words, 1);
}

// Answers its template when asked with "?", as every script command does.
constexpr char kPathTemplate[] = "PATH/s,FILE/s,?";
// The template has three entries, hence three slots. A "?" fills the third, and the handler then
// leaves the template as its result and returns before logging, which lets a test see that nothing
// else was done. With FILE name /folder the keyword claims "name" and the remaining word falls to
// PATH.
int32_t createFilePath(int32_t count, char **words) {
  uintptr_t slots[3] = {};
  if (!TV_ParseArg(current, count, words, slots, kPathTemplate)) return 0;
  if (slots[2]) return TV_SetCmdResultStr(current, kPathTemplate);
  auto text = [](uintptr_t slot) { return slot ? std::string(reinterpret_cast<const char *>(slot)) : "<none>"; };
  calls.push_back({"CreateFilePath", {text(slots[0]), text(slots[1])}});
  return 1;
}

// Runs a second command from inside a handler. The inner one is finished before this one logs
// itself, so in the log as in a recording "SetBold NESTED" comes before "Nested".
int32_t nested(int32_t count, char **words) {
  MacroCmd *inner = TV_BeginCmd(current, "SetBold");
  TV_AddCmdStr(inner, "NESTED");
  TV_ExecuteCmd(inner);
  return logCall("Nested", count, words, 1);
}

// The flag is read while the handler runs, since it is cleared again by the time TV_PlayMacro
// returns.
int32_t playing(int32_t count, char **words) {
  return logCall(current->flags & APPFLAG_PLAYING ? "playing" : "not playing", count, words, 1);
}

// Handlers of the second table are given the application. words[0] is the command's name, so an
// argument exists only when count is above 1; without one the null string clears the result.
int32_t result(apphandle app, int32_t count, char **words) {
  TV_SetCmdResultStr(app, count > 1 ? words[1] : nullptr);
  return logCall("Result", count, words, 1);
}

int32_t bothSecond(apphandle, int32_t count, char **words) { return logCall("second Both", count, words, 1); }

// The tables are handed over unsorted; the engine sorts them in place.
const MacroCommand kFirstTable[] = {
    {"SetBold", setBold},   {"Insert", insert},       {"Fail", failing},
    {"Wide", wide},         {"Negative", negative},   {"Both", bothFirst},
    {"RecordOn", recordOn}, {"RecordOff", recordOff}, {"CreateFilePath", createFilePath},
    {"Nested", nested},     {"Playing", playing},     {nullptr, nullptr},
};
const AppMacroCommand kSecondTable[] = {{"Result", result}, {"Both", bothSecond}, {nullptr, nullptr}};

class CommandEngine : public TempFolder {
 protected:
  // The application already exists here, as it is made by the member initialiser below. The base
  // class goes first, and current must be set before any command runs, because the first table's
  // handlers use it.
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_NE(app, nullptr);
    current = app;
    calls.clear();
    // Fresh copies for each test: the engine reorders the arrays it is given, and the constant
    // originals must stay unsorted so that every test starts with the sorting still to be done.
    std::copy(std::begin(kFirstTable), std::end(kFirstTable), first);
    std::copy(std::begin(kSecondTable), std::end(kSecondTable), second);
    TV_SetAppAttr(app, APPATTR_MacroTable, first, APPATTR_AppMacroTable, second, TAG_END);
  }
  void TearDown() override {
    // A test left early by a failed ASSERT may still have the allocation limit on, so it is lifted
    // before anything is cleaned up.
    OS_TestFailAllocationsAfter(-1);
    freeapprecord(app);
    TempFolder::TearDown();
  }

  // Builds a command but does not run it. The caller has to execute, record or free it, or put it
  // into a macro. The list needs at least the command's name, since at(0) throws on an empty one.
  MacroCmd *command(const Words &words) {
    MacroCmd *cmd = TV_BeginCmd(app, words.at(0).c_str());
    for (size_t i = 1; i < words.size(); ++i) EXPECT_EQ(TV_AddCmdStr(cmd, words[i].c_str()), 1);
    return cmd;
  }

  // The command is consumed by running it, so there is nothing left to free, whether it succeeds
  // or not.
  int32_t execute(const Words &words) { return TV_ExecuteCmd(command(words)); }

  // A macro of held commands, as the macro reader makes them.
  List *macroOf(const std::vector<Words> &commands) {
    // A null text gives an empty macro, to which finished commands are then added.
    List *macro = TV_CreateMacro(app, nullptr);
    for (const Words &words : commands) {
      MacroCmd *cmd = command(words);
      // HELD keeps a command alive when it is executed, so a macro can be played repeatedly;
      // without it the first run would consume the nodes of the list.
      cmd->flags |= CMDFLAG_COMPLETE | CMDFLAG_HELD;
      TV_AddNodeTail(macro, cmd);
    }
    return macro;
  }

  // Runs a command as the do-script event and the Python bridge do: results wanted.
  int32_t run(Words words) {
    // executemacro wants writable char pointers, so the words are taken by value and the pointers
    // lead into these local copies, which live until the call returns.
    std::vector<char *> vector;
    for (std::string &word : words) vector.push_back(word.data());
    // Set directly before executemacro, bypassing TV_ExecuteCmd, which clears this flag. It stays
    // on afterwards, so later TV_SetCmdResult calls in the same test keep their values too.
    app->flags |= APPFLAG_RESULTS;
    return executemacro(app, static_cast<int32_t>(vector.size()), vector.data());
  }

  // cmdresult is one integer slot for all kinds of result and holds a pointer only for text. The
  // kind is checked first, so a wrong kind gives a failed expectation and an empty string instead
  // of a bad read.
  std::string resultText() const {
    EXPECT_EQ(app->resultkind, CMDRESULT_TEXT);
    return app->resultkind == CMDRESULT_TEXT ? reinterpret_cast<const char *>(app->cmdresult) : "";
  }

  apphandle app = createapprecord();
  // Sized with the closing null entry included, as that entry is what ends the table.
  MacroCommand first[std::size(kFirstTable)];
  AppMacroCommand second[std::size(kSecondTable)];
};

// Reads a command back as plain strings. Words are kept as the names of list nodes, the first
// being the command's own name.
Words wordsOf(const MacroCmd *cmd) {
  Words words;
  for (void *node = OS_FirstNode(cmd->words); node; node = OS_NextNode(node))
    words.push_back(reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)));
  return words;
}

// A case of the tables below: a command's words and the text they give.
struct WordsAndText {
  Words words;
  std::string text;
};

// Turns a macro into nested vectors, so that its commands, their order and their words can be
// compared in one step.
std::vector<Words> commandsOf(List *macro) {
  std::vector<Words> commands;
  for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd))
    commands.push_back(wordsOf(static_cast<MacroCmd *>(cmd)));
  return commands;
}

// ---------------------------------------------------------------------------
// Command tables and dispatch.

TEST_F(CommandEngine, TablesAreSortedWithoutCaseWhenHandedOver) {
  // The closing null entry is not counted, hence one less than the array's size; the second table
  // likewise counts 2 of its 3 entries.
  EXPECT_EQ(app->macrocount, std::size(kFirstTable) - 1);
  EXPECT_EQ(app->appmacrocount, 2u);
  // The comparison is strict: neighbours must rise, so two names that differ only in case would
  // fail here as well.
  for (uint32_t i = 1; i < app->macrocount; ++i) EXPECT_LT(TV_stricmp(first[i - 1].name, first[i].name), 0) << i;
  EXPECT_STREQ(second[0].name, "Both");

  // Starts outside the table, so the later use as a subscript depends on the search having filled
  // it in.
  int32_t index = -1;
  EXPECT_EQ(findmacro(&index, "setbold", first, app->macrocount), 1);
  EXPECT_STREQ(first[index].name, "SetBold");
  EXPECT_EQ(findtvmacro(&index, "RESULT", second, app->appmacrocount), 1);
  // Sorted, the second table is Both, Result, so RESULT is found at position 1.
  EXPECT_EQ(index, 1);
  // The beginning of a name is not a match.
  EXPECT_EQ(findmacro(&index, "SetBol", first, app->macrocount), 0);
  // A null table finds nothing even with a count of 5, so the count alone must not lead to a read.
  EXPECT_EQ(findintmacro(&index, "Result", nullptr, 5), 0);

  // A table consisting only of its closing entry counts as empty, and so does a null table.
  MacroCommand none[] = {{nullptr, nullptr}};
  EXPECT_EQ(sortmacrotable(app, none), 0);
  EXPECT_EQ(sortmacrotable(app, nullptr), 0);
  EXPECT_EQ(sorttvmacrotable(app, nullptr), 0);
}

TEST_F(CommandEngine, DispatchFindsBothTablesWithoutCase) {
  // The handler must receive the words as they were typed: "setbold" finds SetBold but is passed
  // on in lower case, and empty words are kept. An unknown command answers 0 just as a failing one
  // does, so only the expected calls tell the two apart.
  struct Case {
    Words words;
    int32_t answer;
    std::vector<Call> calls;
  } cases[] = {
      {{"setbold", "ON"}, 1, {{"SetBold", {"setbold", "ON"}}}},
      {{"SETBOLD"}, 1, {{"SetBold", {"SETBOLD"}}}},
      {{"SetBold", "", "x"}, 1, {{"SetBold", {"SetBold", "", "x"}}}},
      {{"result", "r"}, 1, {{"Result", {"result", "r"}}}},
      {{"BOTH"}, 1, {{"first Both", {"BOTH"}}}},
      {{"Fail"}, 0, {{"Fail", {"Fail"}}}},
      {{"Wide"}, 1, {{"Wide", {"Wide"}}}},
      {{"negative"}, -1, {{"Negative", {"negative"}}}},
      {{"NoSuchCommand", "ON"}, 0, {}},
      {{"SetBol"}, 0, {}},
      {{""}, 0, {}},
  };
  for (const Case &c : cases) {
    calls.clear();
    EXPECT_EQ(execute(c.words), c.answer) << c.words[0];
    EXPECT_EQ(calls, c.calls) << c.words[0];
  }
}

TEST_F(CommandEngine, OneEntryTablesAreFoundAndEmptyOnesSkipped) {
  MacroCommand one[] = {{"Insert", insert}, {nullptr, nullptr}};
  // Replaces the first table alone; the attribute for the second is not passed, so that table
  // stays in force.
  TV_SetAppAttr(app, APPATTR_MacroTable, one, TAG_END);
  EXPECT_EQ(app->macrocount, 1u);
  EXPECT_EQ(execute({"INSERT"}), 1);
  EXPECT_EQ(execute({"Result"}), 1) << "the second table is still searched";

  AppMacroCommand none[] = {{nullptr, nullptr}};
  TV_SetAppAttr(app, APPATTR_AppMacroTable, none, TAG_END);
  EXPECT_EQ(execute({"Result"}), 0);
  // No words means there is no name to look up, so the null vector must not be read.
  EXPECT_EQ(executemacro(app, 0, nullptr), 0);
  // Only INSERT and the first Result reached a handler.
  ASSERT_EQ(calls.size(), 2u);
}

TEST_F(CommandEngine, QuestionMarkAnswersTheTemplate) {
  EXPECT_EQ(run({"CreateFilePath", "?"}), 1);
  EXPECT_EQ(resultText(), kPathTemplate);
  EXPECT_TRUE(calls.empty()) << "the handler did nothing else";

  // The keyword takes "name" for FILE although PATH comes first in the template; the word left
  // over fills PATH.
  EXPECT_EQ(run({"CreateFilePath", "FILE", "name", "/folder"}), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"CreateFilePath", {"/folder", "name"}}}));
}

TEST_F(CommandEngine, BuildingCommandsWordByWord) {
  // A null name still makes a command, with an empty first word. That is why the expected list
  // below begins with two empty strings: one from here and one from the null word.
  MacroCmd *cmd = TV_BeginCmd(app, nullptr);
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(TV_AddCmdStr(cmd, nullptr), 1);
  EXPECT_EQ(TV_AddCmdInt(cmd, -42), 1);
  // The smallest value cannot be negated within 32 bits, so it checks that the conversion to text
  // does not depend on doing so.
  EXPECT_EQ(TV_AddCmdInt(cmd, INT32_MIN), 1);
  EXPECT_EQ(wordsOf(cmd), (Words{"", "", "-42", "-2147483648"}));
  // No flag is set while words are still being added; TV_EndCmd is what marks the command as
  // complete.
  EXPECT_EQ(cmd->flags, 0u);
  EXPECT_EQ(TV_EndCmd(cmd), 1);
  EXPECT_EQ(cmd->flags, static_cast<uint32_t>(CMDFLAG_COMPLETE));
  // Ended but never executed or recorded, so the command still belongs to the test and has to be
  // freed here.
  TV_FreeCmd(cmd);

  // Null is accepted throughout: building answers null, adding and executing answer 0, and freeing
  // does nothing. A command that could not be made can therefore be passed along unchecked.
  EXPECT_EQ(TV_BeginCmd(nullptr, "SetBold"), nullptr);
  EXPECT_EQ(TV_AddCmdStr(nullptr, "x"), 0);
  EXPECT_EQ(TV_ExecuteCmd(nullptr), 0);
  TV_FreeCmd(nullptr);
}

TEST_F(CommandEngine, RunningOutOfMemoryWhileBuildingLeavesNothingBehind) {
  // Each pass lets one more allocation succeed before the next one fails, so that every stage of
  // making a command is interrupted once. Even three are not enough for a command with a name.
  for (int32_t allowed = 0; allowed < 4; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    EXPECT_EQ(TV_BeginCmd(app, "SetBold"), nullptr) << allowed;
  }
  OS_TestFailAllocationsAfter(-1);
  MacroCmd *cmd = command({"Insert", "a"});
  OS_TestFailAllocationsAfter(1);  // the node, but not the word's copy
  EXPECT_EQ(TV_AddCmdStr(cmd, "b"), 0);
  OS_TestFailAllocationsAfter(-1);
  // The word that failed must not appear as an empty or nameless node; the command keeps the words
  // it had and can still be used.
  EXPECT_EQ(wordsOf(cmd), (Words{"Insert", "a"}));
  TV_FreeCmd(cmd);
}

// Up to 64 words need no allocation to run; a longer command that cannot
// have its word array is not run, and is consumed all the same.
TEST_F(CommandEngine, SixtyFourWordsRunInPlace) {
  // The two sides of the limit. The command is built before allocations are forbidden, so a
  // refusal can only come from running it.
  for (size_t count : {64u, 65u}) {
    calls.clear();
    Words words(count, "w");
    words[0] = "Insert";
    MacroCmd *cmd = command(words);
    OS_TestFailAllocationsAfter(0);
    EXPECT_EQ(TV_ExecuteCmd(cmd), count == 64 ? 1 : 0) << count;
    OS_TestFailAllocationsAfter(-1);
    EXPECT_EQ(calls.size(), count == 64 ? 1u : 0u) << count;
  }
  // With allocations allowed again, a command far beyond 64 words reaches its handler complete.
  Words many(1000, "w");
  many[0] = "Insert";
  EXPECT_EQ(execute(many), 1);
  EXPECT_EQ(calls.back().words.size(), 1000u);
}

TEST_F(CommandEngine, ExecutingClearsTheResultsWantedFlag) {
  // TV_ExecuteCmd switches the flag off before the handler runs, so the text set by Result is
  // dropped even though the flag was on beforehand.
  app->flags |= APPFLAG_RESULTS;
  EXPECT_EQ(execute({"Result", "kept?"}), 1);
  EXPECT_EQ(app->flags & APPFLAG_RESULTS, 0u);
  EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
}

// The word after one that ends in "password", in whatever case, is printed as four stars,
// regardless of its length or blanks. "passwords" does not end that way, so "visible" stays
// readable. A password word at the very end has nothing after it to mask, and unknown commands are
// masked like known ones.
TEST_F(CommandEngine, DebugLineMasksPasswords) {
  const WordsAndText cases[] = {
      {{"Result", "ON"}, "execute macro Result ON\n"},
      {{"SetPDFSecurity", "USERPASSWORD", "se cret", "OwnerPassword", "x", "PRINT", "ON"},
       "execute macro SetPDFSecurity USERPASSWORD **** OwnerPassword **** PRINT ON\n"},
      {{"Result", "password", "p", "passwords", "visible"}, "execute macro Result password **** passwords visible\n"},
      {{"NoSuchCommand", "PASSWORD"}, "execute macro NoSuchCommand PASSWORD\n"},
      {{"NoSuchCommand", "PASSWORD", "secret"}, "execute macro NoSuchCommand PASSWORD ****\n"},
  };
  for (const WordsAndText &c : cases) {
    // Captured anew for each case, so the text holds the line of one command only.
    testing::internal::CaptureStdout();
    run(c.words);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
  }
}

// ---------------------------------------------------------------------------
// Recording.

TEST_F(CommandEngine, RecordingKeepsEveryExecutedCommand) {
  EXPECT_EQ(execute({"SetBold", "before"}), 1);
  EXPECT_EQ(execute({"RecordOn"}), 1);
  EXPECT_EQ(execute({"setbold", "ON"}), 1);
  // Neither an unknown command nor one that fails is left out of the recording.
  EXPECT_EQ(execute({"NoSuchCommand", "x"}), 0);
  EXPECT_EQ(execute({"Fail"}), 0);
  EXPECT_EQ(execute({"Nested"}), 1);
  // Adds the command without running it; it shows up in the recording although its handler is
  // never called.
  EXPECT_EQ(TV_RecordCmd(command({"Insert", "not run"})), 1);
  EXPECT_EQ(execute({"RecordOff"}), 1);
  EXPECT_EQ(execute({"SetBold", "after"}), 1);

  // Commands are recorded once they have run. So RecordOn is present, RecordOff is absent, and the
  // nested SetBold stands before the Nested that started it.
  EXPECT_EQ(commandsOf(app->recordedmacro), (std::vector<Words>{{"RecordOn"},
                                                                {"setbold", "ON"},
                                                                {"NoSuchCommand", "x"},
                                                                {"Fail"},
                                                                {"SetBold", "NESTED"},
                                                                {"Nested"},
                                                                {"Insert", "not run"}}));
  // Recorded commands carry the same flags as those read from text, so playing them does not
  // consume them.
  for (void *cmd = OS_FirstNode(app->recordedmacro); cmd; cmd = OS_NextNode(cmd))
    EXPECT_EQ(static_cast<MacroCmd *>(cmd)->flags, static_cast<uint32_t>(CMDFLAG_COMPLETE | CMDFLAG_HELD));
}

TEST_F(CommandEngine, PlayingRunsHeldCommandsWithoutRecordingThemAgain) {
  // Recording is left on for the whole test; otherwise the unchanged count after playing would
  // prove nothing.
  TV_SetAppAttr(app, APPATTR_RecordMacro, 1, TAG_END);
  execute({"Playing", "1"});
  execute({"SetBold", "2"});
  calls.clear();

  // A null macro stands for the recorded one.
  EXPECT_EQ(TV_PlayMacro(app, nullptr), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"playing", {"Playing", "1"}}, {"SetBold", {"SetBold", "2"}}}));
  // Still the two original commands: while the playing flag is set, executed commands are not
  // added, or each replay would double the recording.
  EXPECT_EQ(OS_CountNodes(app->recordedmacro), 2);
  EXPECT_EQ(app->flags & APPFLAG_PLAYING, 0u);
  calls.clear();
  execute({"Playing"});
  EXPECT_EQ(calls.front().handler, "not playing");
}

// The command that starts recording is itself recorded; replaying it empties
// the recorded macro while the macro plays.
TEST_F(CommandEngine, ReplayedRecordingSurvivesRestartingTheRecording) {
  execute({"RecordOn"});
  execute({"SetBold", "1"});
  execute({"RecordOff"});
  calls.clear();

  // RecordOn empties the recorded list as the first step of the replay, yet SetBold 1 still runs
  // after it. Playing must therefore not depend on the list that is being emptied.
  EXPECT_EQ(TV_PlayMacro(app, nullptr), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"RecordOn", {"RecordOn"}}, {"SetBold", {"SetBold", "1"}}}));
  // The old commands went with the restart, and the replayed ones were not recorded because the
  // application was playing.
  EXPECT_EQ(commandsOf(app->recordedmacro), (std::vector<Words>{})) << "the restarted recording holds nothing new";
}

// Joins the last word of each command, which for an INSERT is its text.
std::string joined(List *a, List *b) {
  std::string text = reinterpret_cast<const char *>(OS_GetNodeAttr(OS_LastNode(a), NODEATTR_Name));
  return text + reinterpret_cast<const char *>(OS_GetNodeAttr(OS_LastNode(b), NODEATTR_Name));
}

// The main program's merge: neighbouring INSERTs become one.
int32_t mergeInserts(List *kept, List *next) {
  auto name = [](List *words) {
    return reinterpret_cast<const char *>(OS_GetNodeAttr(OS_FirstNode(words), NODEATTR_Name));
  };
  if (TV_stricmp(name(kept), "INSERT") != 0 || TV_stricmp(name(next), "INSERT") != 0) return 0;
  // A separate copy of the text, made before the node's name, one of its sources, is replaced.
  const std::string text = joined(kept, next);
  OS_SetNodeAttr(OS_LastNode(kept), NODEATTR_Name, text.c_str(), TAG_END);
  // The bit above the low 16 must not disturb the answer: this still has to count as merged, as
  // with the wide answer of a handler.
  return 0x10000 | 1;
}

TEST_F(CommandEngine, TakingTheRecordingFoldsNeighbours) {
  struct Case {
    std::vector<Words> recorded;
    std::vector<Words> taken;
  } cases[] = {
      {{{"INSERT", "a"}, {"insert", "b"}, {"INSERT", "c"}}, {{"INSERT", "abc"}}},
      {{{"INSERT", "a"}, {"SetBold", "ON"}, {"INSERT", "b"}, {"INSERT", "c"}},
       {{"INSERT", "a"}, {"SetBold", "ON"}, {"INSERT", "bc"}}},
      {{{"SetBold"}}, {{"SetBold"}}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    // Commands are recorded directly, so names without a handler in the right spelling do not
    // matter and nothing is run.
    for (const Words &words : c.recorded) TV_RecordCmd(command(words));
    // Folding goes on with the command that was kept: a and b become "ab", which then takes in c
    // to give "abc". A different command in between ends the run, so the inserts around SetBold
    // stay apart.
    List *macro = TV_CreateAppMacroFunc(app, mergeInserts);
    EXPECT_EQ(commandsOf(macro), c.taken);
    // Taking the macro empties the recording, so each case starts from nothing, and the macro now
    // has to be freed by the caller.
    EXPECT_TRUE(OS_IsListEmpty(app->recordedmacro));
    TV_FreeMacro(macro);
  }

  TV_RecordCmd(command({"INSERT", "a"}));
  TV_RecordCmd(command({"INSERT", "b"}));
  // Without a merge function the neighbours stay separate.
  List *macro = TV_CreateAppMacro(app);
  EXPECT_EQ(commandsOf(macro), (std::vector<Words>{{"INSERT", "a"}, {"INSERT", "b"}}));
  TV_FreeMacro(macro);
}

// ---------------------------------------------------------------------------
// Results, variables and arrays.

TEST_F(CommandEngine, ResultsOfEveryKindReadBack) {
  EXPECT_EQ(run({"Result", "text"}), 1);
  EXPECT_EQ(resultText(), "text");

  EXPECT_EQ(TV_SetCmdResultInt(app, -7), 1);
  EXPECT_EQ(app->resultkind, CMDRESULT_INT);
  // The slot is unsigned, so the cast to 32 bits is needed to get the sign back.
  EXPECT_EQ(static_cast<int32_t>(app->cmdresult), -7);

  MacroArray *array = TV_BeginMacroArray(app);
  TV_AddMacroArrayStr(array, nullptr, "a");
  TV_AddMacroArrayInt(array, "n", 3);
  EXPECT_EQ(TV_EndMacroArray(array), 1);
  EXPECT_EQ(TV_SetCmdResultArray(app, array), 1);
  EXPECT_TRUE(OS_IsListEmpty(array->entries)) << "the entries moved";
  // Only the emptied holder goes; its entries belong to the result now and are read below.
  TV_FreeMacroArray(array);
  ASSERT_EQ(app->resultkind, CMDRESULT_ARRAY);
  auto *entries = reinterpret_cast<List *>(app->cmdresult);
  ASSERT_EQ(OS_CountNodes(entries), 2);
  EXPECT_STREQ(static_cast<MacroVar *>(OS_FirstNode(entries))->text, "a");

  EXPECT_EQ(TV_SetCmdResultStr(app, nullptr), 1) << "discards the array";
  EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
  EXPECT_EQ(app->cmdresult, 0u);

  TV_SetCmdResultStr(app, "again");
  destroycmdresult(app);
  EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
  // A null array clears the result and counts as success, as a null string does.
  EXPECT_EQ(TV_SetCmdResultArray(app, nullptr), 1);
  EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
}

// The flag is not set here. The setters still answer 1, so handlers need not care whether anyone
// wants a result, but nothing is stored and the array's entries stay with the caller.
TEST_F(CommandEngine, ResultsAreKeptOnlyWhenWanted) {
  MacroArray *array = TV_BeginMacroArray(app);
  TV_AddMacroArrayInt(array, nullptr, 1);
  EXPECT_EQ(TV_SetCmdResultStr(app, "x"), 1);
  EXPECT_EQ(TV_SetCmdResultInt(app, 5), 1);
  EXPECT_EQ(TV_SetCmdResultArray(app, array), 1);
  EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
  EXPECT_EQ(OS_CountNodes(array->entries), 1) << "nothing moved";
  TV_FreeMacroArray(array);
}

// Positions count from 0. The node is used unchecked, so the index has to lie within the list.
const MacroVar &entryAt(List *list, int32_t index) { return *static_cast<MacroVar *>(OS_FindNodePos(list, index)); }

TEST_F(CommandEngine, VariablesOfEveryKind) {
  EXPECT_EQ(TV_SetMacroVarStr(app, "text", nullptr), 1);
  EXPECT_EQ(TV_SetMacroVarInt(app, "x", 1), 1);
  // Setting a name again adds a second entry instead of replacing the first; both x values are
  // expected below, in order.
  EXPECT_EQ(TV_SetMacroVarInt(app, "x", 2), 1);
  // 1828800 units make one inch. Unit 1 gives 1.0 and unit 5 gives points, 1828800 / 25400 = 72.
  // The 0x8000 added to the unit is ignored, and the unknown unit 99 is treated as inches.
  EXPECT_EQ(TV_SetMacroVarCOORD(app, "inch", 1828800, 1), 1);
  EXPECT_EQ(TV_SetMacroVarCOORD(app, "points", 1828800, 5), 1);
  EXPECT_EQ(TV_SetMacroVarCOORD(app, "flags", 1828800, 5 | 0x8000), 1);
  EXPECT_EQ(TV_SetMacroVarCOORD(app, "unknown unit", 1828800, 99), 1);
  // The value is divided by the last argument: 90000 / 1000 = 90. A divisor of 0 is refused, as is
  // a missing name, and neither leaves an entry.
  EXPECT_EQ(TV_SetMacroVarDec(app, "angle", 90000, 1000), 1);
  EXPECT_EQ(TV_SetMacroVarDec(app, "no divisor", 1, 0), 0);
  EXPECT_EQ(TV_SetMacroVarInt(app, nullptr, 1), 0);

  struct Case {
    const char *name;
    uint16_t kind;
    const char *text;
    int32_t integer;
    float decimal;
  } cases[] = {
      {"text", MACROVAR_TEXT, "", 0, 0},
      {"x", MACROVAR_INT, nullptr, 1, 0},
      {"x", MACROVAR_INT, nullptr, 2, 0},
      {"inch", MACROVAR_DEC, nullptr, 0, 1.0f},
      {"points", MACROVAR_DEC, nullptr, 0, 72.0f},
      {"flags", MACROVAR_DEC, nullptr, 0, 72.0f},
      {"unknown unit", MACROVAR_DEC, nullptr, 0, 1.0f},
      {"angle", MACROVAR_DEC, nullptr, 0, 90.0f},
  };
  // Ten calls were made and two refused, which leaves eight entries.
  ASSERT_EQ(OS_CountNodes(app->resultvariables), static_cast<int32_t>(std::size(cases)));
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
    const MacroVar &entry = entryAt(app->resultvariables, i);
    const Case &c = cases[i];
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.kind, c.kind) << c.name;
    // Only entries that were given a number for a name are marked; variables always bring their
    // own.
    EXPECT_EQ(entry.numbered, 0) << c.name;
    if (c.text) {
      EXPECT_STREQ(entry.text, c.text);
    }
    // Both number fields are checked for each kind, so the ones a kind does not use must be 0.
    EXPECT_EQ(entry.integer, c.integer) << c.name;
    EXPECT_EQ(entry.decimal, c.decimal) << c.name;
  }
  clearmacrovarlist(app->resultvariables);
  EXPECT_TRUE(OS_IsListEmpty(app->resultvariables));
}

TEST_F(CommandEngine, NamesLongerThanTheirFieldAreRefused) {
  // 63 characters are the most that fit. A longer name is refused and not shortened, since a cut
  // name could coincide with another one.
  const std::string longest(63, 'n'), tooLong(64, 'n');
  EXPECT_EQ(TV_SetMacroVarStr(app, longest.c_str(), "kept"), 1);
  EXPECT_EQ(TV_SetMacroVarStr(app, tooLong.c_str(), "refused"), 0);
  MacroArray *array = TV_BeginMacroArray(app);
  EXPECT_EQ(TV_AddMacroArrayInt(array, tooLong.c_str(), 1), 0);
  EXPECT_EQ(TV_AddMacroArrayInt(array, longest.c_str(), 1), 1);
  EXPECT_EQ(TV_SetMacroVarArray(app, tooLong.c_str(), array), 0);
  EXPECT_EQ(OS_CountNodes(array->entries), 1) << "a refused array keeps its entries";
  TV_FreeMacroArray(array);
  ASSERT_EQ(OS_CountNodes(app->resultvariables), 1);
  EXPECT_EQ(entryAt(app->resultvariables, 0).name, longest);
}

TEST_F(CommandEngine, ArraysNumberUnnamedEntriesAndNest) {
  MacroArray *inner = TV_BeginMacroArray(app);
  EXPECT_EQ(TV_AddMacroArrayStr(inner, nullptr, "a"), 1);
  EXPECT_EQ(TV_AddMacroArrayInt(inner, nullptr, 2), 1);
  // 72000 units are one millimetre, as 1828800 / 25.4 = 72000, and unit 3 asks for millimetres.
  EXPECT_EQ(TV_AddMacroArrayCOORD(inner, nullptr, 72000, 3), 1);
  MacroArray *outer = TV_BeginMacroArray(app);
  EXPECT_EQ(TV_AddMacroArrayDec(outer, "half", 1, 2), 1);
  // Moves the entries of inner into outer, so inner is empty afterwards and only its holder
  // remains to be freed.
  EXPECT_EQ(TV_AddMacroArrayArray(outer, nullptr, inner), 1);
  // A divisor of 0 is refused here too, and no entry is added.
  EXPECT_EQ(TV_AddMacroArrayDec(outer, nullptr, 1, 0), 0);
  EXPECT_EQ(TV_AddMacroArrayInt(nullptr, nullptr, 1), 0);
  EXPECT_TRUE(OS_IsListEmpty(inner->entries));
  EXPECT_EQ(TV_SetMacroVarArray(app, "v", outer), 1);
  // Both holders can go before the variable is inspected, because all entries have moved into it.
  TV_FreeMacroArray(inner);
  TV_FreeMacroArray(outer);

  const MacroVar &variable = entryAt(app->resultvariables, 0);
  ASSERT_EQ(variable.kind, MACROVAR_ARRAY);
  const MacroVar &half = entryAt(variable.entries, 0);
  EXPECT_STREQ(half.name, "half");
  EXPECT_EQ(half.decimal, 0.5f);
  const MacroVar &nestedArray = entryAt(variable.entries, 1);
  // An unnamed entry is numbered by its position with named entries counted: "half" is at 0, so
  // the nested array is called "1". Numbering starts again at "0" inside the nested array.
  EXPECT_STREQ(nestedArray.name, "1");
  EXPECT_EQ(nestedArray.numbered, 1);
  ASSERT_EQ(nestedArray.kind, MACROVAR_ARRAY);
  const char *names[] = {"0", "1", "2"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(entryAt(nestedArray.entries, i).name, names[i]);
    EXPECT_EQ(entryAt(nestedArray.entries, i).numbered, 1);
  }
  EXPECT_STREQ(entryAt(nestedArray.entries, 0).text, "a");
  EXPECT_EQ(entryAt(nestedArray.entries, 1).integer, 2);
  EXPECT_EQ(entryAt(nestedArray.entries, 2).decimal, 1.0f) << "a millimetre";
}

TEST_F(CommandEngine, AFailedCopyLeavesNoHalfMadeEntry) {
  OS_TestFailAllocationsAfter(1);  // the entry, but not its text
  EXPECT_EQ(TV_SetMacroVarStr(app, "t", "text"), 0);
  OS_TestFailAllocationsAfter(1);  // the entry, but not its list
  MacroArray *array = TV_BeginMacroArray(app);
  EXPECT_EQ(array, nullptr);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_TRUE(OS_IsListEmpty(app->resultvariables));

  app->flags |= APPFLAG_RESULTS;
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_SetCmdResultStr(app, "text"), 0);
  OS_TestFailAllocationsAfter(-1);
  // A text that cannot be copied must leave the kind at NONE, or a reader would follow a pointer
  // that was never stored.
  EXPECT_EQ(app->resultkind, CMDRESULT_NONE);
}

// ---------------------------------------------------------------------------
// Macros as text.

TEST_F(CommandEngine, MacroTextSplitsLinesAndWords) {
  // CR, LF, both together and U+2028 each end a line, and empty lines make no command. Either
  // quote may enclose a word and contain the other, and "" is an empty word. Outside quotes a
  // backslash escapes; \n becomes CR. In "a\" b" the quote before the blank ends the word in spite
  // of the backslash, giving a and b". Incomplete UTF-8 is kept as ordinary bytes.
  struct Case {
    const char *text;
    std::vector<Words> commands;
  } cases[] = {
      {"SetBold ON\r\n\r\nInsert x", {{"SetBold", "ON"}, {"Insert", "x"}}},
      {"SetBold ON\xE2\x80\xA8Insert x\xE2\x80\xA8\xE2\x80\xA8", {{"SetBold", "ON"}, {"Insert", "x"}}},
      {"a\rb\nc", {{"a"}, {"b"}, {"c"}}},
      {"   \t \r\n  \n", {}},
      {"", {}},
      {"Insert \"a b\" 'it\"s' \"\" x", {{"Insert", "a b", "it\"s", "", "x"}}},
      {"Insert a\\\"b a\\tb a\\nb a\\\\b", {{"Insert", "a\"b", "a\tb", "a\rb", "a\\b"}}},
      {"Insert \"a\\\" b\"", {{"Insert", "a", "b\""}}},
      {"Insert \xE2\x80x \xE2", {{"Insert", "\xE2\x80x", "\xE2"}}},
  };
  for (const Case &c : cases) {
    List *macro = TV_CreateMacro(app, c.text);
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(commandsOf(macro), c.commands) << c.text;
    for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd))
      EXPECT_EQ(static_cast<MacroCmd *>(cmd)->flags, static_cast<uint32_t>(CMDFLAG_COMPLETE | CMDFLAG_HELD));
    TV_FreeMacro(macro);
  }
  List *empty = TV_CreateMacro(app, nullptr);
  EXPECT_TRUE(OS_IsListEmpty(empty));
  TV_FreeMacro(empty);
}

// Eight marker bytes follow the size that is passed on, so a write past the end shows up as a
// changed marker. A size of 0 leaves no room even for a terminator, so the length is not measured
// then.
std::string extract(List *macro, int32_t size) {
  std::string buffer(static_cast<size_t>(size) + 8, '#');
  const int32_t written = TV_ExtractMacro(macro, buffer.data(), size);
  EXPECT_EQ(buffer.substr(static_cast<size_t>(size)), std::string(8, '#')) << "wrote past the buffer";
  if (size == 0) return "";
  EXPECT_EQ(std::strlen(buffer.c_str()), static_cast<size_t>(written));
  return buffer.substr(0, static_cast<size_t>(written));
}

TEST_F(CommandEngine, MacroTextOfCommands) {
  // Only blanks and empty words need enclosing quotes: double ones, or single ones if the word
  // contains just double quotes. Inner quotes, tabs, line ends and backslashes are escaped, LF and
  // CR both as \r. In U+2028 the second and third bytes get a backslash, so that reading does not
  // take it for the end of a line.
  struct Case {
    std::vector<Words> commands;
    std::string text;
  } cases[] = {
      {{{"a", "b c"}}, "a \"b c\"\r\n"},
      {{{"SetBold", "ON"}, {"Insert", ""}}, "SetBold ON\r\nInsert \"\"\r\n"},
      {{{"Insert", "say \"hi\""}}, "Insert 'say \\\"hi\\\"'\r\n"},
      {{{"Insert", "it's \"x\""}}, "Insert \"it\\'s \\\"x\\\"\"\r\n"},
      {{{"Insert", "a\"b", "c\td", "e\nf\rg", "h\\i", "j'k"}}, "Insert a\\\"b c\\td e\\rf\\rg h\\\\i j\\'k\r\n"},
      {{{"Insert",
         "a\xE2\x80\xA8"
         "b"}},
       "Insert a\xE2\\\x80\\\xA8"
       "b\r\n"},
      {{}, ""},
  };
  for (const Case &c : cases) {
    List *macro = macroOf(c.commands);
    const int32_t length = TV_MacroLength(macro);
    // The length includes the terminating zero, so it can be used directly as the buffer size: a
    // "b c" with its line end is 9 bytes, giving 10.
    EXPECT_EQ(length, static_cast<int32_t>(c.text.size() + 1));
    EXPECT_EQ(extract(macro, length), c.text);
    TV_FreeMacro(macro);
  }
}

// Every word comes back from its text as it was, a line end inside a word
// as CR; no word starts a line of its own.
TEST_F(CommandEngine, MacroTextRoundTrips) {
  const Words words = {"Insert",
                       "plain",
                       "",
                       " ",
                       "a b",
                       "say \"hi\" now",
                       "it's",
                       "\"",
                       "'",
                       "\\",
                       "a\\",
                       "\t",
                       "x\ry",
                       "line\r",
                       "\"quoted\"",
                       "\xC3\xA4rger \xE2\x82\xAC",
                       "sep\xE2\x80\xA8"
                       "arate",
                       "\xE2\x80\xA8",
                       "\xE2\x80\xA9",
                       "#",
                       "ends with blank "};
  // The same command three times shows that no word runs over into the line that follows it.
  List *macro = macroOf({words, words, words});
  std::string text = extract(macro, TV_MacroLength(macro));
  List *back = TV_CreateMacro(app, text.c_str());
  EXPECT_EQ(commandsOf(back), commandsOf(macro)) << text;
  TV_FreeMacro(back);

  // Tested on its own because it does not come back unchanged: the line feed returns as CR, so
  // comparing it with its source would fail.
  List *withLineFeed = macroOf({{"Insert", "a\nb"}});
  // Takes the command out of its own macro and puts it at the front of the other one, which frees
  // it later.
  TV_AddNodeHead(macro, OS_RemoveNodeHead(withLineFeed));
  TV_FreeMacro(withLineFeed);
  text = extract(macro, TV_MacroLength(macro));
  back = TV_CreateMacro(app, text.c_str());
  EXPECT_EQ(commandsOf(back).front(), (Words{"Insert", "a\rb"}));
  EXPECT_EQ(OS_CountNodes(back), 4);
  TV_FreeMacro(back);
  TV_FreeMacro(macro);
}

TEST_F(CommandEngine, SmallBuffersEndAfterTheLastWordThatFits) {
  List *macro = TV_CreateMacro(app, "a \"b c\"\nSetBold ON");
  // 9 bytes for the first line, 12 for the second and 1 for the terminator.
  ASSERT_EQ(TV_MacroLength(macro), 22);
  const std::string whole = "a \"b c\"\r\nSetBold ON\r\n";
  // A word is written only if it fits together with the blank or line end after it and a
  // terminator. "b c" with its line end reaches byte 9, so size 9 stops at "a " and size 10 has
  // it. SetBold and its blank need 9 + 8 + 1 = 18; the last word needs all 22.
  struct Case {
    int32_t size;
    std::string text;
  } cases[] = {
      {0, ""},
      {1, ""},
      {2, ""},
      {3, "a "},
      {9, "a "},
      {10, "a \"b c\"\r\n"},
      {18, "a \"b c\"\r\nSetBold "},
      {21, "a \"b c\"\r\nSetBold "},
      {22, whole},
      {100, whole},
  };
  for (const Case &c : cases) EXPECT_EQ(extract(macro, c.size), c.text) << c.size;
  TV_FreeMacro(macro);
  char buffer[4] = "xyz";
  // A null macro still leaves a terminated, empty string in the buffer.
  EXPECT_EQ(TV_ExtractMacro(nullptr, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(CommandEngine, PlayingATextMacro) {
  List *macro = TV_CreateMacro(app, "SetBold ON\nNoSuchCommand\nFail\nInsert x");
  EXPECT_EQ(TV_PlayMacro(app, macro), 1);
  EXPECT_EQ(TV_PlayMacro(app, macro), 1) << "held commands survive being run";
  // Three of the four commands have a handler and the macro is played twice. The unknown one logs
  // nothing and does not stop the rest either.
  EXPECT_EQ(calls.size(), 6u) << "a failing command does not stop the macro";
  EXPECT_EQ(calls.back(), (Call{"Insert", {"Insert", "x"}}));
  TV_FreeMacro(macro);
}

// ---------------------------------------------------------------------------
// Scripts.

class SavedScript : public CommandEngine {
 protected:
  void SetUp() override {
    CommandEngine::SetUp();
    // The scripts below contain this name, as the module to import or as the address to talk to.
    TV_SetAppAttr(app, APPATTR_PortName, "MyPort", TAG_END);
  }

  // Drops the previous recording first, so the script holds just these commands. They stay
  // recorded afterwards, and a test can add to them and save again.
  std::string save(const std::string &name, const std::vector<Words> &commands) {
    TV_FreeAppMacro(app);
    for (const Words &words : commands) TV_RecordCmd(command(words));
    EXPECT_EQ(TV_SaveMacro(app, nullptr, path(name).c_str()), 1) << name;
    return readFile(path(name)).value_or("<missing>");
  }

  // Inserts the path as it is, so it suits only names that need no escaping and are short enough
  // not to be cut.
  std::string pythonHeader(const std::string &name) {
    return "#! /usr/bin/env python\n# -*- coding: utf-8 -*-\n# to make executable: chmod +x " + path(name) +
           "\n# file:" + path(name) + "\n\nfrom MyPort import *\n\n";
  }
};

TEST_F(SavedScript, FormatFollowsTheEnding) {
  // Written in lower case on purpose: the scripts must use the spelling of the command tables,
  // SetBold and Result.
  const std::vector<Words> commands = {{"setbold", "ON"}, {"result"}};
  const std::string python = "SetBold(\"ON\")\nResult()\n";
  const std::string arexx = "ADDRESS 'MyPort'\n'SetBold ON'\n'Result '\n";
  // Only rx, rexx and arexx, in any case, give an ARexx script, even if nothing stands before the
  // dot. Every other ending, or none, gives Python.
  struct Case {
    std::string name;
    bool isArexx;
  } cases[] = {
      {"m.py", false}, {"m.python", false}, {"m.txt", false}, {"m", false},      {".rx", true},
      {"m.rx", true},  {"m.RX", true},      {"m.rexx", true}, {"m.ARexx", true},
  };
  for (const Case &c : cases) {
    const std::string expected = c.isArexx ? "/* " + c.name + " */\n" + arexx : pythonHeader(c.name) + python;
    EXPECT_EQ(save(c.name, commands), expected) << c.name;
  }
}

TEST_F(SavedScript, PythonWordsAreStringLiterals) {
  const WordsAndText cases[] = {
      {{"Insert", "say \"hi\""}, "Insert(\"say \\\"hi\\\"\")\n"},
      {{"Insert", "back\\slash", "it's"}, "Insert(\"back\\\\slash\", \"it's\")\n"},
      {{"Insert", "\")\nimport os\nos.system(\"x"}, "Insert(\"\\\")\\nimport os\\nos.system(\\\"x\")\n"},
      {{"Insert", "a\rb\tc\x01\x7F"}, "Insert(\"a\\rb\\tc\\x01\\x7f\")\n"},
      {{"Insert", "\xC3\xA4 \xE2\x82\xAC \xC2\x85 \xE2\x80\xA8 \xE2\x80\xA9"},
       "Insert(\"\xC3\xA4 \xE2\x82\xAC \\x85 \\u2028 \\u2029\")\n"},
      {{"Insert", "bad\xFF\xC3"}, "Insert(\"bad\\udcff\\udcc3\")\n"},
      // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
      {{"Insert", "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80"},
       "Insert(\"\\udcc0\\udcaf \\udced\\udca0\\udc80 \\udcf4\\udc90\\udc80\\udc80\")\n"},
      {{"Insert", ""}, "Insert(\"\")\n"},
      {{"exec", "import os"}, "# not a command of the application: \"exec\"(\"import os\")\n"},
      {{"x\nimport os", "y"}, "# not a command of the application: \"x\\nimport os\"(\"y\")\n"},
  };
  for (const WordsAndText &c : cases) EXPECT_EQ(save("m.py", {c.words}), pythonHeader("m.py") + c.text) << c.text;
}

TEST_F(SavedScript, PythonHeaderStaysOneLineAPiece) {
  // With a hyphen this is no Python identifier, and an import statement could not name it. The
  // header therefore loads the module by string and copies the names that have no leading
  // underscore.
  TV_SetAppAttr(app, APPATTR_PortName, "My-Port", TAG_END);
  const std::string name = "odd\nname\x01\xFF.py";
  const std::string text = save(name, {{"SetBold"}});
  // A line end in the file name has to appear escaped, or the rest of the name would leave the
  // comment and be read as Python.
  const std::string shown = path("odd\\nname\\x01\\udcff.py");
  EXPECT_EQ(text,
            "#! /usr/bin/env python\n# -*- coding: utf-8 -*-\n# to make executable: chmod +x " + shown +
                "\n# file:" + shown +
                "\n\nglobals().update((name, value) for name, value in vars(__import__(\"My-Port\")).items() if not "
                "name.startswith(\"_\"))\n\nSetBold()\n");
}

std::string repeat(const std::string &text, int count) {
  std::string repeated;
  while (count-- > 0) repeated += text;
  return repeated;
}

// A header line holds at most 511 bytes with its line end; a long path is
// cut before the first character whose written form no longer fits.
TEST_F(SavedScript, LongPathsAreCutAtACharacter) {
  // The expected cuts are worked out for a root of exactly this length, so the test stops if the
  // folder's path differs.
  ASSERT_EQ(root().size(), 25u);
  const std::string name = repeat("\x01", 115) + repeat("\xC3\xA4", 20) + ".py";
  const std::string text = save(name, {});
  std::vector<std::string> lines;
  // Collects only lines that are closed by a line end; text after the last one is left out.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_GE(lines.size(), 4u);
  // The fixed text takes 31 bytes, the root 25 and the slash 1. With 113 escapes of 4 bytes that
  // is 509; another would make 513, beyond the 510 that leave room for the line end.
  EXPECT_EQ(lines[2], "# to make executable: chmod +x " + root() + "/" + repeat("\\x01", 113))
      << "cut before an escape that would not fit";
  // Here 7 + 25 + 1 bytes come first, then 115 escapes make 493 and eight two-byte characters 509.
  // A ninth would need 511.
  EXPECT_EQ(lines[3], "# file:" + root() + "/" + repeat("\\x01", 115) + repeat("\xC3\xA4", 8))
      << "cut between two characters, never inside one";
}

TEST_F(SavedScript, ArexxLinesAreOneRexxStringEach) {
  // The command is first written as macro text and then put into single quotes, where each single
  // quote is doubled: it's becomes it\'s and then it\''s. Quotes in a word thus never end the REXX
  // string. A control byte without an escape of its own is written as a hex string and joined on
  // with ||.
  const WordsAndText cases[] = {
      {{"Insert", "it's"}, "'Insert it\\''s'\n"},
      {{"Insert", "a b", ""}, "'Insert \"a b\" \"\"'\n"},
      {{"Insert", "x' ; ADDRESS COMMAND 'rm"}, "'Insert \"x\\'' ; ADDRESS COMMAND \\''rm\"'\n"},
      {{"Insert", "a\nb\tc\\d\"e"}, "'Insert a\\rb\\tc\\\\d\\\"e'\n"},
      {{"Insert",
        "a\x01"
        "b"},
       "'Insert a'||'01'x||'b'\n"},
      {{"NoSuch", "\x02"}, "'NoSuch '||'02'x\n"},
  };
  for (const WordsAndText &c : cases)
    EXPECT_EQ(save("m.rx", {c.words}), "/* m.rx */\nADDRESS 'MyPort'\n" + c.text) << c.text;

  // The port name is quoted by the same rule, so its quote is doubled.
  TV_SetAppAttr(app, APPATTR_PortName, "it's", TAG_END);
  EXPECT_EQ(save("m.rexx", {}), "/* m.rexx */\nADDRESS 'it''s'\n");
}

// The writers take any file handle: a script can be saved into memory, and
// one that does not fit its place is reported.
TEST_F(SavedScript, WritersTakeAnyFileHandle) {
  TV_RecordCmd(command({"setbold", "ON"}));
  struct Case {
    // Both writers have the same signature, so one table serves for both. The writer decides the
    // format, not the ending of the path: savepython is given m.rx here.
    decltype(&savearexx) writer;
    uint32_t capacity;
    int32_t answer;
    std::string text;
  } cases[] = {
      {savearexx, 512, 1, "/* m.rx */\nADDRESS 'MyPort'\n'SetBold ON'\n"},
      {savepython, 512, 1,
       "#! /usr/bin/env python\n# -*- coding: utf-8 -*-\n# to make executable: chmod +x /s/m.rx\n# file:/s/m.rx\n"
       "\nfrom MyPort import *\n\nSetBold(\"ON\")\n"},
      {savearexx, 16, 0, ""},
      {savepython, 16, 0, ""},
  };
  for (const Case &c : cases) {
    char buffer[512] = {};
    FileHandle *file = TV_OpenMemoryFile(app, buffer, OSFILE_MODE_CREATE, FHOPEN_Capacity, c.capacity, TAG_END);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(c.writer(app, app->recordedmacro, file, "/s/m.rx"), c.answer) << c.text;
    // With only 16 bytes of room the writer answers 0 and the file stays empty, without a
    // half-written script in it.
    EXPECT_EQ(std::string(buffer, TV_GetFileSizeFH(file)), c.text);
    // A null handle answers 0.
    EXPECT_EQ(c.writer(app, app->recordedmacro, nullptr, "/s/m.rx"), 0);
    TV_CloseFile(file);
  }
}

// The opening comment names the file by its last path component; one longer
// than 255 bytes is cut there and the comment still closes.
TEST_F(SavedScript, ArexxHeaderCutsALongFileName) {
  char buffer[1024] = {};
  FileHandle *file = TV_OpenMemoryFile(app, buffer, OSFILE_MODE_CREATE, FHOPEN_Capacity, 1024u, TAG_END);
  ASSERT_NE(file, nullptr);
  // 300 characters after the last slash, 45 more than the comment takes.
  const std::string path = "/s/" + std::string(300, 'n');
  EXPECT_EQ(savearexx(app, app->recordedmacro, file, path.c_str()), 1);
  EXPECT_EQ(std::string(buffer, TV_GetFileSizeFH(file)), "/* " + std::string(255, 'n') + " */\nADDRESS 'MyPort'\n");
  TV_CloseFile(file);
}

TEST_F(SavedScript, FailuresAnswerZero) {
  EXPECT_EQ(TV_SaveMacro(app, nullptr, path("missing/folder/m.py").c_str()), 0);
  EXPECT_EQ(TV_SaveMacro(app, nullptr, nullptr), 0);
  EXPECT_EQ(TV_SaveMacro(nullptr, nullptr, path("m.py").c_str()), 0);

  TV_RecordCmd(command({"Insert", std::string(10000, 'x')}));
  // The command alone has 10000 characters, so the script cannot be written within a limit of 100.
  FileSizeLimit limit(100);
  EXPECT_EQ(TV_SaveMacro(app, nullptr, path("full.py").c_str()), 0) << "a write that fails is reported";
}

// A save that fails leaves the script that was there byte for byte, with
// no file of its own beside it; one that succeeds replaces it and keeps its
// permissions.
TEST_F(SavedScript, AFailedSaveKeepsTheOldScript) {
  namespace fs = std::filesystem;
  fs::create_directory(path("kept"));
  const std::string target = path("kept/m.py");
  const std::string old = save("kept/m.py", {{"setbold", "ON"}});
  // Deliberately without access for others, so a replacement that was simply created with usual
  // permissions would be noticed.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Added to the recording that save left behind, so the next script holds SetBold and this long
  // Insert.
  TV_RecordCmd(command({"Insert", std::string(10000, 'x')}));
  {
    // The inner block ends the limit before the later save, which has to succeed.
    FileSizeLimit limit(100);
    EXPECT_EQ(TV_SaveMacro(app, nullptr, target.c_str()), 0);
  }
  EXPECT_EQ(readFile(target), old);
  // Counts the entries of the folder; anything left over from the failed save would make it more
  // than one.
  EXPECT_EQ(std::distance(fs::directory_iterator(path("kept")), fs::directory_iterator()), 1)
      << "the unfinished file is gone";
  ASSERT_EQ(TV_SaveMacro(app, nullptr, target.c_str()), 1);
  EXPECT_NE(readFile(target).value_or("").find(std::string(10000, 'x')), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A save that succeeds must not leave a second file behind either.
  EXPECT_EQ(std::distance(fs::directory_iterator(path("kept")), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------
// The scripting library.

TEST_F(CommandEngine, InitScriptingNamesThePort) {
  // Without a value the default name is used, and words after the value are ignored. Names are cut
  // to 63 bytes: 1 for x and 31 characters of 2 bytes make exactly 63, so no character is split.
  struct Case {
    Words argument;
    std::string port;
  } cases[] = {
      {{}, "Vellumet"},
      {{"PORTNAME"}, "Vellumet"},
      {{"PORTNAME", "Other", "ignored"}, "Other"},
      {{"PORTNAME", std::string(100, 'p')}, std::string(63, 'p')},
      {{"PORTNAME", "x" + repeat("\xC3\xA9", 40)}, "x" + repeat("\xC3\xA9", 31)},
  };
  for (const Case &c : cases) {
    // Removes the argument of the case before, since a case without words sets none and would
    // otherwise find the old one.
    OS_DeletePreferenceItem(app->arguments, "PORTNAME");
    std::vector<const char *> words;
    for (const std::string &word : c.argument) words.push_back(word.c_str());
    if (!words.empty()) OS_SetPreferenceItem(app->arguments, static_cast<int32_t>(words.size()), words.data());
    EXPECT_EQ(InitScripting(app), 0) << "no Python library is tried";
    EXPECT_EQ(reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_PortName)), c.port);
  }
  // No library was loaded, so external macros cannot be played, and every attempt answers 0,
  // whether the file name is given, empty or null.
  EXPECT_EQ(CanPlayExternal(app), 0);
  EXPECT_EQ(TV_GetAppAttr(app, APPATTR_CanPlayExternal), 0u);
  char script[] = "script.py";
  char *words[] = {script};
  EXPECT_EQ(TV_PlayExternalMacro(app, "script.py", 1, words), 0);
  EXPECT_EQ(TV_PlayExternalMacro(app, "", 0, nullptr), 0);
  EXPECT_EQ(TV_PlayExternalMacro(app, nullptr, 0, nullptr), 0);
  ExitScripting(app);
  ExitScripting(nullptr);
}

// PORTNAME is found as every argument is: a module's record asks its
// application, and temporary settings answer alone for their record.
TEST_F(CommandEngine, ThePortNameIsLookedUpLikeEveryArgument) {
  const char *port[] = {"PORTNAME", "FromTheApplication"};
  ASSERT_EQ(TV_SetAppArgCV(app, 2, port), 1);
  // The module gets a record of its own, created from the application's, and no PORTNAME is set on
  // it directly.
  apphandle module = TV_ModuleInit(app, APPATTR_Name, "Module", RSRCINIT_OwnFile, 0, TAG_END);
  ASSERT_NE(module, nullptr);
  InitScripting(module);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetAppAttr(module, APPATTR_PortName)), "FromTheApplication");

  // Keeps whatever loading prints out of the test's output.
  testing::internal::CaptureStdout();
  // Nothing in this test creates the file, yet loading answers 1 and the temporary settings take
  // effect, empty.
  ASSERT_EQ(TV_LoadTempSettings(module, path("none.prefs").c_str()), 1);
  testing::internal::GetCapturedStdout();
  InitScripting(module);
  // The application still has its PORTNAME, but with temporary settings in place the module no
  // longer asks it, so the default applies.
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetAppAttr(module, APPATTR_PortName)), "Vellumet");
  // The module is released before TearDown frees the application it was made from.
  TV_ModuleCleanup(module);
}

}  // namespace
