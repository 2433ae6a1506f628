// Preference files: read, written back, read again; every item then found
// by its own key.
#include "TalvenorOS.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

void checkItems(List *list) {
  for (void *node = OS_FirstNode(list); node; node = OS_NextNode(node)) {
    const auto *item = static_cast<PreferenceItem *>(node);
    // The key is checked first because the lookup below uses it.
    if (item->count < 1 || !item->words || !item->words[0]) Fail("an item without its key");
    int32_t count = 0;
    // The count starts at 0, so a lookup that succeeds without setting it fails as well.
    if (!OS_GetPreferenceItem(list, item->words[0], &count, nullptr) || count < 1) Fail("an item not found by its key");
  }
}

}  // namespace

void Run(Bytes payload) {
  const std::string input = WriteFile("input.prefs", payload);
  const std::string saved = Folder() + "/saved.prefs";
  List *list = OS_CreateListA(nullptr);
  if (!list) return;
  {
    FailingAllocations failing;
    // The saved file is read into the list it came from, so the check below covers what both reads
    // left, also when a failed allocation stopped this chain early.
    if (OS_LoadPreferenceFile(list, input.c_str()) && OS_SavePreferenceFile(list, saved.c_str()))
      OS_AppendPreferenceFile(list, saved.c_str());
  }
  checkItems(list);
  OS_ClearPreferenceList(list);
  OS_DestroyList(list);
}

}  // namespace talvenor::fuzz
