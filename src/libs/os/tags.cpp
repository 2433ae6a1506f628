// Tag lists: walking, searching and the copy behind the variable-argument forms.
#include "TalvenorOS.h"

namespace {

// Steps from a control item to where the walk goes on; NULL ends the walk.
const TagItem *follow(const TagItem *item) {
  switch (item->ti_Tag) {
    case TAG_MORE: return reinterpret_cast<const TagItem *>(item->ti_Data);
    case TAG_SKIP: return item + 1 + static_cast<uint32_t>(item->ti_Data);
    default: return item + 1;
  }
}

bool isControl(uint32_t tag) { return tag <= TAG_SKIP; }

}  // namespace

const TagItem *OS_FindTagItem(uint32_t tag, const TagItem *list) {
  for (const TagItem *item = list; item && item->ti_Tag != TAG_END; item = follow(item)) {
    // The match comes before the item is interpreted, so control tags can be found.
    if (item->ti_Tag == tag) return item;
  }
  return nullptr;
}

const TagItem *OS_NextTagItem(const TagItem **cursor) {
  if (!cursor || !*cursor) return nullptr;
  const TagItem *item = *cursor;
  while (isControl(item->ti_Tag)) {
    if (item->ti_Tag == TAG_END) {
      *cursor = item + 1;
      return nullptr;
    }
    item = follow(item);
    if (!item) {
      *cursor = nullptr;
      return nullptr;
    }
  }
  *cursor = item + 1;
  return item;
}

int32_t OS_CollectTagArgs(va_list *args, TagItem *items, int32_t size) {
  for (int32_t n = 0; n < size; ++n) {
    uint32_t tag = static_cast<uint32_t>(va_arg(*args, uintptr_t));
    items[n].ti_Tag = tag;
    items[n].ti_Data = 0;
    if (tag == TAG_END) return 0;
    items[n].ti_Data = va_arg(*args, uintptr_t);
    if (tag == TAG_MORE) return 0;
    if (n == size - 2) {
      // One place is left: it takes the terminator, unless the next item ends the list itself.
      uint32_t next = static_cast<uint32_t>(va_arg(*args, uintptr_t));
      items[n + 1].ti_Tag = next;
      items[n + 1].ti_Data = 0;
      if (next == TAG_END) return 0;
      if (next == TAG_MORE) {
        items[n + 1].ti_Data = va_arg(*args, uintptr_t);
        return 0;
      }
      items[n + 1].ti_Tag = TAG_END;
      return 1;
    }
  }
  return 0;
}
