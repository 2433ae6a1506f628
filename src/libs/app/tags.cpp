// Tag walks: the layer's under the framework's names, and the wider get and
// set tag lists, walked by the same rules.
#include "TalvenorApp.h"

namespace {

// Walks of the wider tag lists: the rules of the layer's tag walks, with the
// control data in the item's last word.
uint32_t tagOf(const GetTagItem *item) { return item->gti_Tag; }
uintptr_t controlOf(const GetTagItem *item) { return item->gti_Data[3]; }
uint32_t tagOf(const SetTagItem *item) { return item->sti_Tag; }
uintptr_t controlOf(const SetTagItem *item) { return item->sti_Data[2]; }

template <class Item>
const Item *step(const Item *item) {
  switch (tagOf(item)) {
    case TAG_MORE: return reinterpret_cast<const Item *>(controlOf(item));
    case TAG_SKIP: return item + 1 + static_cast<uint32_t>(controlOf(item));
    default: return item + 1;
  }
}

template <class Item>
const Item *findWide(uint32_t tag, const Item *list) {
  // The match comes before the item is interpreted, so control tags can be found.
  for (const Item *item = list; item && tagOf(item) != TAG_END; item = step(item))
    if (tagOf(item) == tag) return item;
  return nullptr;
}

template <class Item>
const Item *nextWide(const Item **cursor) {
  if (!cursor || !*cursor) return nullptr;
  const Item *item = *cursor;
  while (item && tagOf(item) <= TAG_SKIP) item = tagOf(item) == TAG_END ? nullptr : step(item);
  *cursor = item ? item + 1 : nullptr;
  return item;
}

}  // namespace

// ------------------------------------------------------------------ tag lists

const TagItem *TV_FindTagItem(uint32_t tag, const TagItem *list) { return OS_FindTagItem(tag, list); }
const TagItem *TV_NextTagItem(const TagItem **cursor) { return OS_NextTagItem(cursor); }
const GetTagItem *TV_FindGetTagItem(uint32_t tag, const GetTagItem *list) { return findWide(tag, list); }
const GetTagItem *TV_NextGetTagItem(const GetTagItem **cursor) { return nextWide(cursor); }
const SetTagItem *TV_FindSetTagItem(uint32_t tag, const SetTagItem *list) { return findWide(tag, list); }
const SetTagItem *TV_NextSetTagItem(const SetTagItem **cursor) { return nextWide(cursor); }
