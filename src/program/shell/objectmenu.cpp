// Object menu actions: the one-shot commands of the Object menu and the
// arrow-key steps.
#include "group_internal.h"

// STAND-IN: object menu actions
void Rdelete_object(void) {}
