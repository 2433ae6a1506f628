/* bmp.h: the BMP filter's entries and the tag of its headerless form. */
#ifndef TALVENOR_BMP_H
#define TALVENOR_BMP_H

#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::bmp {

/* Present in a call: the file is the information header and what follows,
 * without the 14-byte file header, as the clipboard carries it. A load
 * takes that form when the tag's value is 0. */
constexpr uint32_t kTagHeaderless = TAG_USER + 0xDA;

uintptr_t loadcheck(apphandle app, const TagItem *tags);
uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t savecheck(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::bmp

#endif
