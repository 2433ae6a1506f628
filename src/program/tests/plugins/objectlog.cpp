// An extension plug-in that serves an object kind by writing down every
// event it is sent and answering what the test asked for.
#include "objectlog.h"

#include "TalvenorModule.h"

namespace {

ObjectLog *current = nullptr;

// Steps the selected points and cells of the entry by the event's mode.
void stepParts(const TagItem *tags) {
  auto *entry = reinterpret_cast<ObjectLogListEntry *>(TVModule_Tag(tags, OBJECTLOG_TAG_ENTRY, 0));
  const uintptr_t mode = TVModule_Tag(tags, OBJECTLOG_TAG_MODE, 0);
  if (!entry) return;
  const int32_t point = mode == 2 ? 1 : mode == 1 ? -1 : 0;
  const int32_t across = mode == 2 || mode == 6 ? 1 : mode == 1 || mode == 5 ? -1 : 0;
  const int32_t down = mode == 4 ? 1 : mode == 3 ? -1 : 0;
  for (void *node = TV_FirstNode(entry->parts); node; node = TV_NextNode(node)) {
    auto *part = static_cast<ObjectLogPart *>(node);
    if (part->kind == OBJECTLOG_PART_POINT) part->value += point;
    if (part->kind == OBJECTLOG_PART_CELL) {
      part->cell[0] = static_cast<uint16_t>(part->cell[0] + across);
      part->cell[1] = static_cast<uint16_t>(part->cell[1] + down);
    }
  }
}

// The tag with which the host names the object of an event.
constexpr uint32_t kObjectTag = 0x80000193u;

// The object of an event call is its code.
uintptr_t objectEvent(apphandle, const TagItem *tags) {
  const auto event = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_Object, 0));
  if (!current) return 0;
  if (event == 33) stepParts(tags);
  if (current->hook) current->hook(event, tags, current->hookdata);
  if (current->count < OBJECTLOG_ENTRIES) {
    ObjectLogEntry &entry = current->entries[current->count++];
    entry.event = event;
    entry.tagcount = 0;
    const TagItem *cursor = tags;
    while (const TagItem *item = TV_NextTagItem(&cursor)) {
      if (entry.tagcount < OBJECTLOG_TAGS) entry.tags[entry.tagcount] = *item;
      ++entry.tagcount;
    }
  }
  const auto *object = reinterpret_cast<const void *>(TVModule_Tag(tags, kObjectTag, 0));
  if (object && object == current->objectanswer.object && event == current->objectanswer.event)
    return current->objectanswer.answer;
  return event < OBJECTLOG_EVENTS ? current->answers[event] : 0;
}

// Perform hands the plug-in the log to write into (NULL: stop writing).
uintptr_t perform(apphandle, const TagItem *tags) {
  current = reinterpret_cast<ObjectLog *>(TVModule_Tag(tags, MODTAG_Object, 0));
  return 1;
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_ObjectEvent, objectEvent),
    TVMODULE_FUNCTION(MODCMD_Perform, perform),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_EXTENSION},
    {MODINFO_Name, TVMODULE_TEXT(OBJECTLOG_NAME)},
    {MODINFO_DisplayName, TVMODULE_TEXT(OBJECTLOG_SHOWN)},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
