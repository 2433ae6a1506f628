
#include "compose/compose.h"
// Automatic hyphenation during composition, through the language engine of
// the text's language.

// Until the language engines hyphenate, a word that does not fit goes to
// the next line whole.
// STAND-IN: automatic hyphenation
int32_t autohyphenate(FormatStruct *) { return 0; }
