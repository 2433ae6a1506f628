
#include "shell/shell.h"
// Object menu actions: the one-shot commands of the Object menu and the
// arrow-key steps.

// STAND-IN: object menu actions
void Rdelete_object(void) {}
