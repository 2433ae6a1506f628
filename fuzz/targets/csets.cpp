// Character-set files: the payload is one file of the CSets folder, loaded
// with the built-in sets; the set it makes then converts its own table both
// ways and is found by its names.
#include <string>

#include "app_record.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  WriteFile("CSets/Fuzz", payload);
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  {
    FailingAllocations failing;
    InitCharacterSets(app);
  }
  int32_t position = 0;
  for (void *node = TV_FirstNode(app->charactersets); node; node = TV_NextNode(node), ++position) {
    auto *set = static_cast<CharacterSetTable *>(node);
    if (position < CSET_BUILTINS) continue;
    const auto *name = reinterpret_cast<const char *>(TV_GetCharacterSetAttr(set, CSETATTR_Name));
    const auto *guiname = reinterpret_cast<const char *>(TV_GetCharacterSetAttr(set, CSETATTR_GUIName));
    if (!name || !guiname) Fail("a loaded set without its names");
    TV_FindCharacterSet(app, name);
    TV_FindCharacterSet(app, guiname);
    // Without memory for its reverse table a set still reads, but cannot write.
    for (uint32_t native = 0; native < 256 && set->natives; ++native) {
      uint32_t code = 0;
      uint16_t again = 0;
      if (TV_NativeToUnicodeSet(app, &code, native, set) && !TV_UnicodeToNativeSet(app, &again, code, set))
        Fail("a mapped code is missing from the reverse table");
    }
  }
  List *list = TV_CreateListA(app, nullptr);
  if (!list) return;
  TV_GetCharacterSetsList(app, list, "Fuzz");
  TV_ClearList(list);
  TV_FreeList(list);
}

}  // namespace talvenor::fuzz
