// Macro text: the payload made into a macro, written back as text into a
// buffer of the size the engine asks for (which must hold all of it) and
// into one a byte short, played, and saved as Python and as ARexx.
#include <string>
#include <vector>

#include "app_record.h"
#include "commands.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const std::string text = Text(payload);
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  UseCommands(app, "NAME/S,SIZE/9,BOLD/B,QUIET,FORMAT+S,?");
  List *macro = nullptr;
  {
    FailingAllocations failing;
    macro = TV_CreateMacro(app, text.c_str());
  }
  if (!macro) return;
  const int32_t length = TV_MacroLength(macro);
  if (length < 1) Fail("a macro's text needs no room");
  std::vector<char> buffer(static_cast<size_t>(length));
  if (TV_ExtractMacro(macro, buffer.data(), length) != length - 1) Fail("the room asked for does not hold the text");
  if (length > 1 && TV_ExtractMacro(macro, buffer.data(), length - 1) >= length - 1)
    Fail("a cut text fills more than its room");
  {
    FailingAllocations failing;
    TV_PlayMacro(app, macro);
    TV_SaveMacro(app, macro, (Folder() + "/saved.py").c_str());
    TV_SaveMacro(app, macro, (Folder() + "/saved.rx").c_str());
  }
  TV_FreeMacro(macro);
  TV_SetAppAttr(app, APPATTR_RecordMacro, 0, TAG_END);
  TV_FreeAppMacro(app);
}

}  // namespace talvenor::fuzz
