// The command tables the command-line and macro targets run against: a few
// handlers that read their words as real handlers do (templates, results,
// variables, arrays, recording, nested commands).
#ifndef TALVENOR_FUZZ_COMMANDS_H
#define TALVENOR_FUZZ_COMMANDS_H

#include <string>

#include "TalvenorApp.h"

namespace talvenor::fuzz {

// Gives the record both tables; `argtemplate` is what the Parse command
// parses its words against.
void UseCommands(apphandle app, const std::string &argtemplate);

}  // namespace talvenor::fuzz

#endif
