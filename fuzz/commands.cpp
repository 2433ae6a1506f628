// The command tables of the command-line and macro targets.
#include "commands.h"

#include <vector>

#include "harness.h"

namespace talvenor::fuzz {

namespace {

apphandle current = nullptr;
std::string parseTemplate;
int depth = 0;

// PARSE words...: parses them against the input's template and answers the
// first slot as its result.
int32_t parse(int32_t count, char **words) {
  std::vector<uintptr_t> slots(parseTemplate.size() + 1, 0);
  if (!TV_ParseArg(current, count, words, slots.data(), parseTemplate.c_str())) return 0;
  return TV_SetCmdResultInt(current, static_cast<int32_t>(slots[0]));
}

// ? answers the template, as every handler does.
int32_t question(int32_t count, char **words) {
  uintptr_t slots[3] = {};
  TV_ParseArg(current, count, words, slots, "PATH/s,FILE/s,?");
  return slots[2] ? TV_SetCmdResultStr(current, "PATH/s,FILE/s,?") : 1;
}

// VARS name value ...: sets each pair as a text variable, the last value
// as the result.
int32_t vars(apphandle app, int32_t count, char **words) {
  for (int32_t i = 1; i + 1 < count; i += 2)
    if (!TV_SetMacroVarStr(app, words[i], words[i + 1])) return 0;
  return TV_SetCmdResultStr(app, count > 1 ? words[count - 1] : "");
}

// NUMBERS word...: numbers of every kind, as variables and as an array.
int32_t numbers(apphandle app, int32_t count, char **words) {
  MacroArray *array = TV_BeginMacroArray(app);
  if (!array) return 0;
  for (int32_t i = 1; i < count; ++i) {
    const int32_t value = TV_AtoI(words[i]);
    TV_AddMacroArrayInt(array, words[i], value);
    TV_AddMacroArrayDec(array, nullptr, value, 100);
    TV_AddMacroArrayCOORD(array, words[i], value, static_cast<uint16_t>(i % 12));
    TV_SetMacroVarCOORD(app, words[i], value, static_cast<uint16_t>(i % 12));
  }
  TV_EndMacroArray(array);
  const int32_t answer = TV_SetCmdResultArray(app, array);
  TV_FreeMacroArray(array);
  return answer;
}

// RECORD on|off: recording, as the program's command does.
int32_t record(apphandle app, int32_t count, char **words) {
  TV_SetAppAttr(app, APPATTR_RecordMacro, count > 1 && TV_AtoI(words[1]) != 0, TAG_END);
  return 1;
}

// NEST command words...: runs the rest as a command of its own.
int32_t nest(apphandle app, int32_t count, char **words) {
  if (count < 2 || depth >= 8) return 0;
  MacroCmd *command = TV_BeginCmd(app, words[1]);
  if (!command) return 0;
  for (int32_t i = 2; i < count; ++i)
    if (!TV_AddCmdStr(command, words[i])) break;
  ++depth;
  const int32_t answer = TV_ExecuteCmd(command);
  --depth;
  return answer;
}

// The tables are sorted in place when they are handed over.
MacroCommand firstTable[] = {{"Parse", parse}, {"Question", question}, {nullptr, nullptr}};
AppMacroCommand secondTable[] = {
    {"Vars", vars}, {"Numbers", numbers}, {"Record", record}, {"Nest", nest}, {nullptr, nullptr}};

}  // namespace

void UseCommands(apphandle app, const std::string &argtemplate) {
  current = app;
  parseTemplate = argtemplate;
  depth = 0;
  TV_SetAppAttr(app, APPATTR_MacroTable, firstTable, APPATTR_AppMacroTable, secondTable, TAG_END);
}

}  // namespace talvenor::fuzz
