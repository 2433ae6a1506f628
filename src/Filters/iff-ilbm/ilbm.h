/* ilbm.h: the IFF ILBM filter's own declarations. The same sources build
 * iff-ilbm and iff-anim; the second is compiled with TALVENOR_ILBM_ANIM
 * and leaves colour profiles alone. */
#ifndef TALVENOR_ILBM_H
#define TALVENOR_ILBM_H

#include <cstdint>

#include "FilterHost.h"
#include "TalvenorModule.h"

namespace talvenor::ilbm {

#ifdef TALVENOR_ILBM_ANIM
constexpr bool kProfiles = false;
constexpr const char *kModuleName = "iff-anim";
constexpr uint32_t kSubType = MODSUB_FILTER_ANIMATION;
#else
constexpr bool kProfiles = true;
constexpr const char *kModuleName = "iff-ilbm";
constexpr uint32_t kSubType = MODSUB_FILTER_BITMAP;
#endif

/* Call tags beyond the module header's. */
constexpr uint32_t kTagDisplay = TAG_USER + 0xEE;
constexpr uint32_t kTagSharedProgress = TAG_USER + 0x97;
constexpr uint32_t kTagProgressBase = TAG_USER + 0x98;
constexpr uint32_t kTagProgressSpan = TAG_USER + 0x99;

/* Host functions beyond bitmap-common's. */
constexpr uint32_t kHostReadRowA = 89, kHostWriteRowA = 90;
using RowAFunc = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes);

constexpr uint32_t kILBM = IFF_ID('I', 'L', 'B', 'M');
constexpr uint32_t kFORM = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kCAT = IFF_ID('C', 'A', 'T', ' ');

/* Containers nested deeper than this fail the search. */
constexpr int kDeepestNesting = 16;

/* Looks for the first FORM ILBM in the container `id` whose type the
 * reader stands at, `size` bytes of it (the type included), at nesting
 * `depth`.
 * Answers 1 with the reader past the picture's type and `length` its bytes
 * after the type, 0 when there is none, -1 when the nesting is too deep or
 * the file fails. */
int findPicture(bitmap::FileReader &file, uint32_t id, uint32_t size, int depth, uint32_t &length);

uintptr_t loadcheck(apphandle app, const TagItem *tags);
uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t savecheck(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::ilbm

#endif
