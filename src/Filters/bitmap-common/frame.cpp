// The frames with a kept string table, and the attribute reader of the
// bitmap filters.
#include "Frame.h"

#include <cstdarg>

namespace talvenor::bitmap {

namespace {

// Null until keptStringsInit loads the table and again once keptStringsCleanup frees it; the
// accessors answer NULL or 0 while it is null.
char **strings = nullptr;
int32_t stringCount = 0;

constexpr int kAttrPlaces = 20;

}  // namespace

const TagItem *keptStringsInit(apphandle app, uint32_t interface, const TagItem *modtags, const TagItem *mi) {
  if (!TV_SystemInit()) return nullptr;
  // A table already held is reused, so a repeated newinit does not load over the pointer.
  if (interface == TVMODULE_INTERFACE &&
      (strings || TV_GetStringTableAH(app, &strings, &stringCount, kKeptStringTable, modtags)))
    return mi;
  // Balances the TV_SystemInit above when the interface differs or the table fails to load.
  TV_SystemCleanup();
  return nullptr;
}

const TagItem *effectsInit(apphandle app, uint32_t interface, const TagItem *modtags, TagItem *mi) {
  const TagItem *answer = keptStringsInit(app, interface, modtags, mi);
  if (!answer || !stringCount || !strings[0]) return answer;
  // The list receives the table's own pointer, not a copy, so the name is good only until
  // keptStringsCleanup.
  for (TagItem *item = mi; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == MODINFO_DisplayName) item->ti_Data = reinterpret_cast<uintptr_t>(strings[0]);
  return answer;
}

void keptStringsCleanup() {
  TV_FreeStringTable(&strings, &stringCount);
  TV_SystemCleanup();
}

const char *keptString(int32_t index) {
  return strings && index >= 0 && index < stringCount ? strings[index] : nullptr;
}

int32_t keptStringCount() { return strings ? stringCount : 0; }

uint16_t getbmattr(const AttrSource *source, ...) {
  TagItem list[kAttrPlaces];
  va_list arguments;
  va_start(arguments, source);
  int used = 0;
  for (;;) {
    // The last of the 20 places is reserved for the end tag, so `used` stops at 19.
    if (used == kAttrPlaces - 1) {
      list[used].ti_Tag = TAG_END;
      if (source) TV_dprintf(source->app, "TVD_GetBitmapAttr buffer overflow %d\n", kAttrPlaces);
      break;
    }
    const uint32_t tag = va_arg(arguments, uint32_t);
    if (tag == TAG_END) {
      list[used].ti_Tag = TAG_END;
      break;
    }
    list[used].ti_Tag = tag;
    // Read only after a tag other than 0, so the closing 0 needs no pointer behind it.
    list[used].ti_Data = reinterpret_cast<uintptr_t>(va_arg(arguments, void *));
    if (list[used++].ti_Tag == TAG_MORE) break;
  }
  va_end(arguments);
  if (!source || !source->getAttr) return 0;
  return static_cast<uint16_t>(source->getAttr(source->bitmap, list));
}

}  // namespace talvenor::bitmap
