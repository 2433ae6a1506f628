/* Frame.h: the module frames the bitmap filters share and their attribute
 * reader.
 *
 * The frame with a kept string table: `newinit` starts the system layer
 * and answers the module-info list once string table 102 of the module's
 * resource file has loaded; the table lives until `cleanup`. The effects'
 * start does the same and also shows the table's first text as the
 * module's display name. The library is linked into each module, so each
 * keeps a table of its own. */
#ifndef TALVENOR_BITMAP_FRAME_H
#define TALVENOR_BITMAP_FRAME_H

#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::bitmap {

constexpr uint32_t kKeptStringTable = 102;

/* newinit of the frame with a kept string table: `mi` when `interface` is
 * the loader's and the table loaded with `modtags`, else NULL (the system
 * layer ended again). */
const TagItem *keptStringsInit(apphandle app, uint32_t interface, const TagItem *modtags, const TagItem *mi);

/* The effects' start: as keptStringsInit, and the table's first text
 * replaces the display name in `mi` (which must be writable). */
const TagItem *effectsInit(apphandle app, uint32_t interface, const TagItem *modtags, TagItem *mi);

/* cleanup of both: frees the kept table and ends the system layer. */
void keptStringsCleanup();

/* The kept table's text `index`, or NULL past its end or before newinit. */
const char *keptString(int32_t index);
int32_t keptStringCount();

/* What getbmattr reads through: the host's get-attributes function (id 16)
 * and the bitmap it asks about; `app` takes the debug line. */
using GetAttrFunc = int32_t (*)(void *node, const TagItem *tags);
struct AttrSource {
  apphandle app = nullptr;
  GetAttrFunc getAttr = nullptr;
  void *bitmap = nullptr;
};

/* Gathers tag and pointer pairs, ended by a 0 tag, into one list and asks
 * the host for them; answers its result as 16 bits (0 without a function).
 * The list holds at most 19 pairs: at the twentieth the list ends there and
 * the rest are dropped with a debug line. A TAG_MORE pair is the last. */
uint16_t getbmattr(const AttrSource *source, ...);

}  // namespace talvenor::bitmap

/* The frame's exported newinit and cleanup for a module whose `modtags`
 * and `mi` are defined before. */
#define TALVENOR_KEPT_STRINGS_FRAME                                           \
  TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) { \
    return talvenor::bitmap::keptStringsInit(app, interface, modtags, mi);    \
  }                                                                           \
  void cleanup(void) { talvenor::bitmap::keptStringsCleanup(); }

#endif
