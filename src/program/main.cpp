
#include "common/global.h"
#include "shell/shell.h"
#include "windows/windows.h"
// Vellumet5: the program entry. Everything it starts is in the program's
// library (startup.cpp), which the tests start the same way. The program
// answers 0 after a run and 1 when it could not start.

int main(int argc, char **argv) {
  if (!TV_SystemInit()) return 1;
  vlmApp = TV_AppInitA(argc, argv, apptags);
  int32_t started = 0;
  if (vlmApp) {
    started = static_cast<int16_t>(VLMInit()) != 0;
    if (started) {
      TV_AppEventHandler(vlmApp);
      close_navigator();
    }
    VLMExit();
    TV_AppCleanup(vlmApp);
    vlmApp = nullptr;
  }
  TV_SystemCleanup();
  return started ? 0 : 1;
}
