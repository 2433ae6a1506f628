// The copy behind the framework's variable-argument tag forms.
#ifndef TALVENOR_APP_TAGARGS_H
#define TALVENOR_APP_TAGARGS_H

#include "TalvenorApp.h"

// Collects a variable-argument tag list into `tags`, reporting a dropped pair
// on the framework's debug output under the function's own name.
#define COLLECT_TAGS(tags, last, app, name) \
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, last, TV_dprintf(app, name " buffer overflow %d\n", TAGARRAY_SIZE))

#endif
