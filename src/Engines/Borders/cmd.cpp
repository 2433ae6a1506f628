// The border library, border files and the script commands of the Borders
// extension.
#include "borders.h"

namespace talvenor::borders {

const ScriptEntry scripttable[] = {
    {nullptr, nullptr},
};

// Answers 0 (no command run) until the commands are here.
// STAND-IN: Borders commands
uintptr_t scriptevent(apphandle, const TagItem *) { return 0; }

}  // namespace talvenor::borders
