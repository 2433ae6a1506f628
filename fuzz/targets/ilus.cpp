// Drawing forms: the payload is a file read by the iff-ilus filter through
// the module loader into a page of the host the filter's tests use, which
// keeps every object, attribute and path the filter makes. A form the
// filter answers as read is saved again from that page.
#include <cstdlib>

#include "app_record.h"
#include "drawing_host.h"

namespace talvenor::fuzz {

namespace {

uintptr_t call(List *modules, drawing::DrawingHost &host, uint32_t command, void *node, FileHandle *file) {
  const std::vector<ModuleFunction> table = host.table();
  return TV_DoModule(modules, command, MODSUB_FILTER_VECTOR, node, MODINFO_Name, "iff-ilus", MODTAG_File, file,
                     MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_END);
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app(RunTreeFolder());
  if (!app) return;
  Modules modules = OpenFilter(app.get(), MODSUB_FILTER_VECTOR, "iff-ilus");
  drawing::DrawingHost host;
  host.root.type = 2;
  LoadThenSave(app.get(), payload, &host.root, [&](uint32_t command, void *node, FileHandle *file) {
    return call(modules.get(), host, command, node, file);
  });
}

}  // namespace talvenor::fuzz
