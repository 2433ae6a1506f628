// The program's shell as the objects see it: start-up and shut-down, the
// global record's defaults, the command table, the host function table for
// plug-ins, the resource strings and the alerts.
#include "shell/shell.h"

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "tests/plugins/hosttable.h"
#include "tests/program_fixture.h"

namespace {

class Shell : public ProgramTest {
 protected:
  // The run tree with the Special folder of the test plug-ins.
  std::string resources(const std::set<std::string> &without = {}) {
    // The qualified name is needed because this method hides the fixture's one of the same name.
    return ProgramTest::resources("Special", without);
  }
};

TEST_F(Shell, StartUpMakesTheRecordAndTheMeasuringOutputs) {
  ASSERT_NE(gd, nullptr);
  EXPECT_EQ(said().find("error:"), std::string::npos) << said();
  EXPECT_NE(gd->display, nullptr);
  ASSERT_NE(gd->measuringoutput, nullptr);
  EXPECT_EQ(gd->measuringoutput->kind, TVD_OUTPUT_SPECIAL);
  ASSERT_NE(gd->compositionoutput, nullptr);
  EXPECT_EQ(gd->compositionoutput->xresolution, 266);
  EXPECT_EQ(gd->compositionoutput->yresolution, 266);
  EXPECT_TRUE(TV_IsListEmpty(gd->documents));
  EXPECT_EQ(CurDocument, nullptr);
  EXPECT_EQ(CurDWindow, nullptr);
  // The attribute comes back as an integer, so it is cast to compare the table's address, not its
  // contents.
  EXPECT_EQ(reinterpret_cast<const ModuleFunction *>(TV_GetAppAttr(vlmApp, APPATTR_UserData)), modfunctbl)
      << "the host table is registered for plug-ins";
}

TEST_F(Shell, ShutDownIsSafeAfterAFailedOrAnEndedStartUp) {
  // An open document gives the shut-down something to release, and CurDocument must be cleared
  // along with the record.
  VLM_TestCreateDocument(2, 0);
  VLMExit();
  EXPECT_EQ(gd, nullptr);
  EXPECT_EQ(CurDocument, nullptr);
  // The second call finds gd already null and must return without touching it.
  VLMExit();
}

TEST_F(Shell, AStartUpThatFailsSaysWhyAndLeavesNothing) {
  VLM_TestEndProgram();
  // The variable holds only while this object lives, so it has to be made after the running
  // program is ended and before start().
  ScopedEnv folder("TALVENOR_RESOURCES", resources({"TalvenorDisp.rsc"}));
  EXPECT_EQ(start(), nullptr);
  EXPECT_NE(said().find("error: could not create display handle.\n"), std::string::npos) << said();
  EXPECT_EQ(vlmApp, nullptr);
  EXPECT_EQ(gd, nullptr);
}

// Both values are 64 bits wide so that fields of different integer types fit one table and compare
// without loss.
struct Default {
  const char *name;
  int64_t value;
  int64_t expected;
};

TEST_F(Shell, ThePreferencesStartAtTheirDefaults) {
  // The alternate steps are a tenth of the plain ones: 228600 against 22860 for the nudge, 5000
  // against 500 for rotation. The refresh word is compared whole, so one more bit asked for by
  // start-up fails the case as surely as one missing.
  const Default defaults[] = {
      {"undo levels", gd->undolevels, 4},
      {"horizontal unit (inches)", gd->hunit, 1},
      {"vertical unit (as horizontal)", gd->vunit, 0},
      {"relative unit (as horizontal)", gd->runit, 0},
      {"text unit (points)", gd->tunit, 5},
      {"drag delay", gd->dragdelay, 3},
      {"nudge", gd->nudgestep, 228600},
      {"nudge minor", gd->nudgeminor, 0},
      {"nudge alternate", gd->nudgealternate, 22860},
      {"nudge alternate minor", gd->nudgealternateminor, 0},
      {"rotate step", gd->rotatestep, 5000},
      {"rotate alternate", gd->rotatealternate, 500},
      {"duplicate x", gd->duplicatex, 457200},
      {"duplicate y", gd->duplicatey, 457200},
      {"move x", gd->movex, 457200},
      {"move y", gd->movey, 457200},
      {"move snap", gd->movesnap, 0},
      {"refresh word: the menus, tool bar, style lists and Scripts menu asked for by start-up", gd->refreshflags,
       0x21C0005},
  };
  // EXPECT rather than ASSERT lets one run report every default that differs, by its name.
  for (const Default &d : defaults) EXPECT_EQ(d.value, d.expected) << d.name;
  EXPECT_EQ(sizeof gd->unicodebuffer, 2048u);
  EXPECT_EQ(sizeof gd->textbuffer, 1024u);
}

TEST_F(Shell, ACommandOfTheProgramRunsAndIsRecorded) {
  // Recording is switched on before the first command and off before the macro is made, so the
  // macro can hold just what ran in between.
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 1, TAG_END);
  MacroCmd *command = TV_BeginCmd(vlmApp, "getversion");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(TV_ExecuteCmd(command), 1) << "found without regard to case";
  TV_ExecuteCmd(TV_BeginCmd(vlmApp, "Beep"));
  // An unknown name shows up as 0 from the execution; the result of TV_BeginCmd is passed on
  // unchecked here.
  EXPECT_EQ(TV_ExecuteCmd(TV_BeginCmd(vlmApp, "NoSuchCommand")), 0);
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);

  List *macro = TV_CreateAppMacro(vlmApp);
  ASSERT_NE(macro, nullptr);
  char text[256] = {};
  TV_ExtractMacro(macro, text, sizeof text);
  // The text has been copied into the local buffer, so the macro can be freed before the checks.
  TV_FreeMacro(macro);
  // The macro keeps the spelling the command was begun with, not the GetVersion used further down.
  EXPECT_NE(std::strstr(text, "getversion"), nullptr) << text;
  EXPECT_NE(std::strstr(text, "Beep"), nullptr) << text;

  // The flag is set before the command runs, as the checks below read the result it leaves in the
  // application record.
  vlmApp->flags |= APPFLAG_RESULTS;
  char getVersion[] = "GetVersion";
  // The words are laid out like argv: the count of 1 leaves out the closing null, and the name is
  // a writable array because the elements are plain char pointers.
  char *words[] = {getVersion, nullptr};
  EXPECT_EQ(executemacro(vlmApp, 1, words), 1);
  ASSERT_EQ(vlmApp->resultkind, CMDRESULT_TEXT);
  EXPECT_STREQ(reinterpret_cast<const char *>(vlmApp->cmdresult), "5.0.6 4 11/11/17");
}

TEST_F(Shell, EveryStringTheCodeAsksForIsInTheResourceFile) {
  std::set<std::pair<uint16_t, uint16_t>> asked;
  for (int i = 0; i < STR_COUNT; ++i) {
    const ProgramString &string = programStrings[i];
    // Inserting a pair already in the set answers false, so two entries sharing both table and id
    // are caught; the same id in two tables is allowed.
    EXPECT_TRUE(asked.insert({string.table, string.id}).second) << "listed twice: " << string.id;
    const char *text = talvenor::vlm::programText(static_cast<ProgramStringId>(i));
    // This one has to be an ASSERT, since the next check reads the first character.
    ASSERT_NE(text, nullptr) << "table " << string.table << " id " << string.id;
    EXPECT_NE(text[0], 0) << "table " << string.table << " id " << string.id;
  }
  // The degree sign is two bytes in UTF-8, which shows the strings are handed out in that
  // encoding.
  EXPECT_STREQ(talvenor::vlm::programText(STR_DEGREES), "\xC2\xB0");
  EXPECT_EQ(TV_GetString(vlmApp, 101, 9999), nullptr) << "a missing id answers none";
  // STR_COUNT is one past the last valid id, the first value the lookup must turn down.
  EXPECT_EQ(talvenor::vlm::programText(STR_COUNT), nullptr);
}

// Stands in for the user: it notes type, message and buttons as one line in the vector passed as
// data, then answers 2.
int32_t answerTwo(int32_t type, const char *message, const char *buttons, void *data) {
  auto *asked = static_cast<std::vector<std::string> *>(data);
  asked->push_back(std::to_string(type) + " " + message + " " + buttons);
  return 2;
}

TEST_F(Shell, AlertsAnswerWhatATestGaveElseCancel) {
  const char *question = talvenor::vlm::programText(STR_LOCKQUESTION);
  const char *buttons = talvenor::vlm::programText(STR_LOCKBUTTONS);
  // With no answer function set, the alert must return 0 at once instead of waiting for a click.
  EXPECT_EQ(TV_AlertRequesterA(vlmApp, nullptr, 2, question, buttons, nullptr), 0);
  std::vector<std::string> asked;
  TV_TestSetAlertAnswer(answerTwo, &asked);
  // The same call with the same type gave 0 before, so this 2 is the function's answer and not the
  // type handed back.
  EXPECT_EQ(TV_AlertRequesterA(vlmApp, nullptr, 2, question, buttons, nullptr), 2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::string("2 ") + question + " " + buttons);
}

TEST_F(Shell, APlugInFindsTheProgramThroughTheHostTable) {
  // The program is started again so that it runs with the resources folder holding the Special
  // plug-ins.
  VLM_TestEndProgram();
  ScopedEnv folder("TALVENOR_RESOURCES", resources());
  ASSERT_NE(start(), nullptr);
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  MasterPage *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));

  List *modules = TV_OpenModule(vlmApp, MODTYPE_SPECIAL, HOSTTABLE_SUBTYPE, TAG_END);
  ASSERT_NE(modules, nullptr);
  // The answer fields start at zero and null, so the values checked below can only have been
  // filled in during the call.
  HostTableCall call{masterpage, 0, 0, nullptr};
  EXPECT_EQ(TV_DoModule(modules, MODCMD_Perform, HOSTTABLE_SUBTYPE, &call, MODTAG_HostFunctions, modfunctbl, TAG_END),
            1u);
  EXPECT_EQ(call.foundType, 1);
  EXPECT_EQ(call.type, NODETYPE_MASTERPAGE);
  // Comparing addresses shows that the plug-in reached the program's own document node, not a
  // copy.
  EXPECT_EQ(call.parent, &document->le);
  // The modules are closed while the application they were opened with still exists, then the
  // program is ended.
  TV_CloseModule(modules);
  VLM_TestEndProgram();

  // The lookup is made with the program already ended, so the table has to be usable without a
  // running program.
  EXPECT_EQ(TV_FindModuleFunc(modfunctbl, 64), nullptr) << "an id not in the table";
}

}  // namespace
