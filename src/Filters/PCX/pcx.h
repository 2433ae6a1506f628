/* pcx.h: the PCX filter's entries. */
#ifndef TALVENOR_PCX_H
#define TALVENOR_PCX_H

#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::pcx {

uintptr_t loadcheck(apphandle app, const TagItem *tags);
uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t savecheck(apphandle app, const TagItem *tags);
// Returns 1 once all is written and flushed, otherwise 0; savecheck answers MODCHECK_YES or
// MODCHECK_NO instead.
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::pcx

#endif
