// Vellumet5: the program entry. Everything it starts is in the program's
// library (startup.cpp), which the tests start the same way.
#include "vellumet_internal.h"

int main(int argc, char **argv) {
  if (!TV_SystemInit()) return 1;
  vlmApp = TV_AppInitA(argc, argv, apptags);
  if (!vlmApp) {
    TV_SystemCleanup();
    return 1;
  }
  const int32_t started = VLMInit();
  VLMExit();
  TV_AppCleanup(vlmApp);
  vlmApp = nullptr;
  TV_SystemCleanup();
  return started ? 0 : 1;
}
