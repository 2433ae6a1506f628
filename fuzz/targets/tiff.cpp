// TIFF files: the payload is read by the TIFF filter through the module
// loader into the bitmap host its tests use. A file the filter reads is
// written again with LZW and differencing and read back: the second read
// must give the same pixels.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app_record.h"
#include "bitmap_host.h"

namespace talvenor::fuzz {

namespace {

// Reads the bytes; with `failing`, each allocation of the read fails in
// turn as the sweep asks.
bitmaphost::Bitmap *load(List *modules, bitmaphost::BitmapHost &host, apphandle app, const uint8_t *bytes, size_t size,
                         bool failing = false) {
  MHandle input = TV_MHAlloc(app, size, 0);
  if (!input) Fail("no memory for the file");
  if (size) std::memcpy(input->data, bytes, size);
  FileHandle *file = TV_OpenMHandleFile(app, input, OSFILE_MODE_READ, FHOPEN_Length, size, TAG_END);
  const std::vector<ModuleFunction> table = host.table();
  uintptr_t answer = 0;
  {
    std::optional<FailingAllocations> failures;
    if (failing) failures.emplace();
    answer = TV_DoModule(modules, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, "TIFF", MODTAG_File, file,
                         MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_END);
  }
  TV_CloseFile(file);
  TV_MHFree(input);
  return reinterpret_cast<bitmaphost::Bitmap *>(answer);
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app(RunTreeFolder());
  if (!app) return;
  Modules modules = OpenFilter(app.get(), MODSUB_FILTER_BITMAP, "TIFF");
  bitmaphost::BitmapHost host;
  host.largest = 1u << 20;  // a bitmap of more pixels is memory the host does not have
  bitmaphost::Bitmap *read = load(modules.get(), host, app.get(), payload.data(), payload.size(), true);
  if (!read) {
    if (host.live()) Fail("a failed load left its bitmap");
    return;
  }
  MHandle output = TV_MHAlloc(app.get(), 0, 0);
  FileHandle *out = TV_OpenMHandleFile(app.get(), output, OSFILE_MODE_CREATE, TAG_END);
  const char *words[] = {"ExportGraphic", "COMPRESSION", "LZW", "HDIFF"};
  const std::vector<ModuleFunction> table = host.table();
  const uintptr_t saved = TV_DoModule(modules.get(), MODCMD_Save, MODSUB_FILTER_BITMAP, read, MODINFO_Name, "TIFF",
                                      MODTAG_File, out, MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1,
                                      TAG_USER + 0x1E, 4, TAG_USER + 0x1F, words, TAG_END);
  const uint32_t length = TV_GetFileSizeFH(out);
  TV_CloseFile(out);
  if (saved) {
    bitmaphost::Bitmap *again =
        load(modules.get(), host, app.get(), static_cast<const uint8_t *>(output->data), length);
    if (!again) Fail("a written bitmap could not be read back");
    if (again->pixels != read->pixels || again->model != read->model || again->alpha != read->alpha)
      Fail("a written bitmap read back with other pixels");
  }
  TV_MHFree(output);
}

}  // namespace talvenor::fuzz
