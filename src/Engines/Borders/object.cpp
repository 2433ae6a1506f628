// The border object kind: the events the program sends a border object.
#include "TalvenorModule.h"
#include "borders.h"

namespace talvenor::borders {

uintptr_t create_BORDER(apphandle, Object *, const TagItem *) { return kBorderDataSize; }

uintptr_t objectevent_BORDER(apphandle app, const TagItem *tags) {
  const TagItem *code = OS_FindTagItem(MODTAG_Object, tags);
  if (!code) return 0;
  if (code->ti_Data == 54) return create_BORDER(app, nullptr, tags);
  return 0;
}

}  // namespace talvenor::borders
