// The built-in script functions: the commands every script has besides the
// application's own, and their table.
#include "TalvenorApp.h"
#include "macros_internal.h"

// STAND-IN: built-in script functions
const char *talvenor::app::macros::builtinSpelling(const char *) { return nullptr; }
