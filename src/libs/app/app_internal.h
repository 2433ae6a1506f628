// Shared inside the framework library: making records, used by start-up,
// and the rule for names that become folder and file names.
#ifndef TALVENOR_APP_INTERNAL_H
#define TALVENOR_APP_INTERNAL_H

#include <string_view>

#include "TalvenorApp.h"

namespace appinternal {

// A module-instance record of `parent`: a copy of it with lists of its own
// and the values a new module starts with; not yet among the parent's
// children. NULL when memory runs out.
apphandle copyRecord(apphandle parent);

// Frees every module-instance record made from `app`, children first.
void freeChildren(apphandle app);

// A node of `size` bytes named by its own copy of `name` (NULL: unnamed).
// NULL when the node or the copy cannot be allocated: a record never goes on
// without the name it was given.
void *createNamedNode(uint32_t size, const char *name);

// A name that names one entry of a folder and nothing else: not empty, not
// "." or "..", without '/'.
bool isPlainName(std::string_view name);

// The file watches made through `from` (a module's record that ends) go on
// under `to`, so that no watch names a record that is gone.
void handOverFileWatches(apphandle from, apphandle to);

}  // namespace appinternal

#endif
