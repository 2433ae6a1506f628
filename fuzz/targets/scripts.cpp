// Stored-scripts files: the payload is merged into the program's scripts
// and loaded in their place (program started once, without a display). A
// load that fails leaves the list as it was; a file read whole is saved
// again and reads back to as many scripts.
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "program.h"
#include "shell/shell.h"

namespace talvenor::fuzz {

namespace {

int32_t scriptCount() { return TV_CountNodes(gd->scripts); }

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const std::string input = WriteFile("input.scr", payload);
  const std::string saved = Folder() + "/saved.scr";
  {
    FailingAllocations failing;
    merge_scripts(input.c_str());
  }
  List *before = gd->scripts;
  const int32_t count = scriptCount();
  int32_t loaded = 0;
  {
    FailingAllocations failing;
    loaded = load_scripts(input.c_str());
  }
  if (!loaded && (gd->scripts != before || scriptCount() != count)) Fail("a failed load changed the list");
  if (loaded && save_scripts(saved.c_str())) {
    const int32_t read = scriptCount();
    if (!load_scripts(saved.c_str())) Fail("a saved file does not read");
    if (scriptCount() != read) Fail("a saved file reads back to another number of scripts");
  }
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
