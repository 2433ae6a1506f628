// The host function table: what plug-ins reach of the program, by id.
#include "VellumetHost.h"
#include "vellumet_internal.h"

namespace {

constexpr uint16_t kTypeMask = 0x7FFF;

// The walk over the document tree. Every node handed to plug-ins is a list
// node that begins with its type and its parent.
void *Mget_next(void *node) { return node ? TV_NextNode(node) : nullptr; }

void *Mget_parent(void *node) { return node ? static_cast<TreeNode *>(node)->parent : nullptr; }

uint16_t Mget_type(void *node) { return node ? static_cast<TreeNode *>(node)->nodetype & kTypeMask : 0; }

}  // namespace

// Rows are added as the areas that serve them arrive; the first row of an
// id is the one found.
const ModuleFunction modfunctbl[] = {
    {VLMHOST_GetNext, reinterpret_cast<const void *>(Mget_next)},
    {VLMHOST_GetParent, reinterpret_cast<const void *>(Mget_parent)},
    {VLMHOST_GetType, reinterpret_cast<const void *>(Mget_type)},
    {MODFUNC_CONTINUE, objectmodfunctbl},
    {0, nullptr},
};
