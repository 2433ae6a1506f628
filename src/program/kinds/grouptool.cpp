
#include "kinds/kinds.h"
#include "objects/objects.h"
// Group and compound tools: the handles, resize drag, edit palette, keys
// and information of groups and compounds, one code run per kind.

// Until the tools exist these events answer 0, as any event a kind does
// not serve.
// STAND-IN: group and compound tools
uintptr_t talvenor::vlm::group::interactiveEvent(const ContainerKindRow &, Object *, uint32_t, const TagItem *) {
  return 0;
}
