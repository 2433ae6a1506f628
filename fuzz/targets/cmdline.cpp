// Command lines: the first line of the payload is the template of the Parse
// command, every further line a command line split into words and run: as a
// command object through the engine, and straight through the dispatcher
// with results wanted, as the do-script request runs it. What recording
// kept is then taken out as a macro with its neighbours folded.
#include <string>
#include <vector>

#include "app_record.h"
#include "commands.h"

namespace talvenor::fuzz {

namespace {

// Joins neighbouring INSERT commands, as the program's merge function does.
int32_t mergeInserts(List *kept, List *next) {
  Node *first = static_cast<Node *>(TV_FirstNode(kept));
  Node *other = static_cast<Node *>(TV_FirstNode(next));
  if (!first || !other) return 0;
  const char *a = reinterpret_cast<const char *>(TV_GetNodeAttr(first, NODEATTR_Name));
  const char *b = reinterpret_cast<const char *>(TV_GetNodeAttr(other, NODEATTR_Name));
  return a && b && TV_stricmp(a, "INSERT") == 0 && TV_stricmp(b, "INSERT") == 0;
}

void runLine(apphandle app, const std::string &line) {
  char **words = nullptr;
  const int32_t count = TV_CreateArg(app, line.c_str(), &words);
  if (count <= 0) {
    TV_DestroyArg(app, count, words);
    return;
  }
  MacroCmd *command = TV_BeginCmd(app, words[0]);
  for (int32_t i = 1; command && i < count; ++i)
    if (!TV_AddCmdStr(command, words[i])) break;
  if (command) TV_ExecuteCmd(command);
  app->flags |= APPFLAG_RESULTS;
  executemacro(app, count, words);
  app->flags &= ~static_cast<uint32_t>(APPFLAG_RESULTS);
  destroycmdresult(app);
  clearmacrovarlist(app->resultvariables);
  TV_DestroyArg(app, count, words);
}

}  // namespace

void Run(Bytes payload) {
  const std::string text = Text(payload);
  const size_t end = text.find('\n');
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  UseCommands(app, text.substr(0, end));
  if (end == std::string::npos) return;
  {
    FailingAllocations failing;
    size_t start = end + 1;
    while (start <= text.size()) {
      const size_t stop = text.find('\n', start);
      runLine(app, text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
      if (stop == std::string::npos) break;
      start = stop + 1;
    }
  }
  TV_SetAppAttr(app, APPATTR_RecordMacro, 0, TAG_END);
  List *macro = TV_CreateAppMacroFunc(app, mergeInserts);
  TV_FreeMacro(macro);
}

}  // namespace talvenor::fuzz
