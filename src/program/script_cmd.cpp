// The program's script-command table. Each area adds the rows of the
// commands it serves; names are compared without case.
#include "vellumet_internal.h"

MacroCommand _script_func[] = {
    {"GetVersion", Cget_version},
    {"Beep", beep},
    {"BeginLockCapture", begin_lockcapture},
    {"EndLockCapture", end_lockcapture},
    {"DrawBox", draw_box},
    {"EditBox", edit_box},
    {"GetBox", get_box},
    {"Undo", undo_action},
    {"GetUndo", get_undo},
    {"Redo", redo_action},
    {"GetRedo", get_redo},
    {"BeginUndoGroup", Cbegin_undogroup},
    {"EndUndoGroup", Cend_undogroup},
    {nullptr, nullptr},
};
