// The program's script-command table. Each area adds the rows of the
// commands it serves; names are compared without case.
#include "vellumet_internal.h"

MacroCommand _script_func[] = {
    {"GetVersion", Cget_version},
    {"Beep", beep},
    {nullptr, nullptr},
};
