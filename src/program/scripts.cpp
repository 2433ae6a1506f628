// Script commands of the program itself.
#include "vellumet_internal.h"

int32_t Cget_version(int32_t, char **) { return TV_SetCmdResultStr(vlmApp, rev_scriptstring); }

int32_t beep(int32_t, char **) {
  TV_Beep();
  return 1;
}
