/* gif.h: the GIF filter's entries and what its files share. */
#ifndef TALVENOR_GIF_H
#define TALVENOR_GIF_H

#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::gif {

uintptr_t loadcheck(apphandle app, const TagItem *tags);
uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t savecheck(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

/* The LZW codes of a GIF stream: at most 12 bits, so 4,096 of them. */
constexpr uint32_t kMaxCodes = 4096;

}  // namespace talvenor::gif

#endif
