// The copy behind the framework's variable-argument tag forms.
#ifndef TALVENOR_APP_TAGARGS_H
#define TALVENOR_APP_TAGARGS_H

#include "TalvenorApp.h"

// Collects a variable-argument tag list into `tags`, reporting a dropped pair
// on the framework's debug output under the function's own name.
#define COLLECT_TAGS(tags, last, app, name)                                      \
  TagItem tags[TAGARRAY_SIZE];                                                   \
  do {                                                                           \
    va_list args;                                                                \
    va_start(args, last);                                                        \
    if (OS_CollectTagArgs(&args, tags, TAGARRAY_SIZE))                           \
      TV_dprintf(app, name " buffer overflow %d\n", TAGARRAY_SIZE);              \
    va_end(args);                                                                \
  } while (0)

#endif
