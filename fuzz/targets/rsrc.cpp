// Resource files with a language overlay: the payload up to its first zero
// byte is Sample.rsc, the rest its German overlay Sample_de.rsc. The handle
// is then read as its users read it: every string through the look-up,
// every record by its id, every icon's best image pixel by pixel, the
// language export, the overlay read back from the export and a string table
// loaded as an array.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app_record.h"

namespace talvenor::fuzz {

namespace {

template <class Record>
std::vector<Record *> records(List *list) {
  std::vector<Record *> out;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) out.push_back(static_cast<Record *>(node));
  return out;
}

void checkControls(RsrcControl *control) {
  if (!control) return;
  for (uint16_t i = 0; i < control->datacount; ++i) (void)control->data[i];
  if (control->children)
    for (RsrcControl *child : records<RsrcControl>(control->children)) checkControls(child);
}

void checkMenu(RsrcMenuNode *node) {
  if (node->children)
    for (RsrcMenuNode *child : records<RsrcMenuNode>(node->children)) checkMenu(child);
}

// Reads the handle as the toolkit and the string look-ups do.
void readHandle(apphandle app, RsrcHandle *handle) {
  for (RsrcStringTable *table : records<RsrcStringTable>(handle->stringtables)) {
    for (RsrcStringLanguage *language : records<RsrcStringLanguage>(table->languages))
      for (RsrcString *string : records<RsrcString>(language->strings)) {
        const char *text = TV_GetStringRH(app, handle, table->id, string->id);
        if (text) (void)std::char_traits<char>::length(text);
      }
    auto *cache = static_cast<RsrcStringCache *>(RSRC_GetRsrc(handle, RSRC_KIND_STRINGTABLE, table->id));
    if (cache)
      for (uint16_t i = 1; i < cache->count; ++i)
        if (cache->entries[i - 1]->id >= cache->entries[i]->id) Fail("a string cache out of order");
  }
  for (RsrcRequester *requester : records<RsrcRequester>(handle->requesters)) {
    if (RSRC_GetRsrc(handle, RSRC_KIND_REQUESTER, requester->id) == nullptr) Fail("a requester not found by its id");
    checkControls(requester->root);
  }
  for (RsrcMenuBar *bar : records<RsrcMenuBar>(handle->menubars)) {
    if (RSRC_GetRsrc(handle, RSRC_KIND_MENUBAR, bar->id) == nullptr) Fail("a menu bar not found by its id");
    for (RsrcMenuNode *node : records<RsrcMenuNode>(bar->nodes)) checkMenu(node);
  }
  for (RsrcIcon *icon : records<RsrcIcon>(handle->icons)) {
    RsrcIconImage *image = TV_GetIconItem(app, TV_GetIconRH(app, handle, icon->id));
    if (!image) continue;
    const size_t bytes = size_t{image->width} * image->height * 4;
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += image->pixels[i];
    (void)sum;
  }
}

}  // namespace

void Run(Bytes payload) {
  const Split parts = SplitAt(payload, std::string_view("\0", 1));
  const std::string path = WriteFile("Sample.rsc", parts.first);
  if (!parts.second.empty()) WriteFile("Sample_de.rsc", parts.second);
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  RsrcHandle *handle = nullptr;
  {
    FailingAllocations failing;
    handle = RSRC_CreateRsrcHandle(app, path.c_str());
    if (handle) RSRC_AppendLanguage(handle, path.c_str(), RSRC_LANG_DE);
  }
  if (!handle) return;
  readHandle(app, handle);
  // The export written and read back in place of the overlay.
  RSRC_ExportLanguage(handle, path.c_str(), RSRC_LANG_DE);
  RSRC_DestroyRsrcHandle(handle);
  std::error_code ignored;
  std::filesystem::remove(Folder() + "/Sample_de.rsc", ignored);
  handle = RSRC_CreateRsrcHandle(app, path.c_str());
  if (!handle) return;
  {
    FailingAllocations failing;
    RSRC_AppendLanguage(handle, path.c_str(), RSRC_LANG_DE);
  }
  readHandle(app, handle);
  std::vector<uint16_t> tables;
  // Each array reads the file again: a few tables show the loader's paths.
  for (RsrcStringTable *table : records<RsrcStringTable>(handle->stringtables))
    if (tables.size() < 3) tables.push_back(table->id);
  RSRC_DestroyRsrcHandle(handle);
  for (uint16_t table : tables) {
    char **array = nullptr;
    int32_t count = 0;
    const TagItem tags[] = {{STRTABLE_Name, reinterpret_cast<uintptr_t>("Sample")},
                            {STRTABLE_Folder, reinterpret_cast<uintptr_t>(Folder().c_str())},
                            {TAG_END, 0}};
    FailingAllocations failing;
    if (TV_GetStringTableAH(app, &array, &count, table, tags)) {
      for (int32_t i = 0; i < count; ++i)
        if (!array[i]) Fail("a string array with a hole");
      if (array && array[count]) Fail("a string array without its end");
    }
    TV_FreeStringTable(&array, &count);
  }
}

}  // namespace talvenor::fuzz
