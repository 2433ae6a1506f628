// What the bitmap filters' targets share: the payload read through the
// filter of that name into the bitmap host of the filters' tests, with
// each allocation failing in turn as the sweep asks; a file the filter
// reads is written again and read back, and the second read must give the
// same bitmap.
#ifndef TALVENOR_FUZZ_BITMAP_FILTER_H
#define TALVENOR_FUZZ_BITMAP_FILTER_H

#include <cstring>
#include <optional>

#include "app_record.h"
#include "bitmap_host.h"

namespace talvenor::fuzz {

inline bitmaphost::Bitmap *LoadBitmap(const char *name, List *modules, bitmaphost::BitmapHost &host, apphandle app,
                                      const uint8_t *bytes, size_t size, bool failing, const TagItem *extra) {
  MHandle input = TV_MHAlloc(app, size, 0);
  if (!input) Fail("no memory for the file");
  if (size) std::memcpy(input->data, bytes, size);
  FileHandle *file = TV_OpenMHandleFile(app, input, OSFILE_MODE_READ, FHOPEN_Length, size, TAG_END);
  const std::vector<ModuleFunction> table = host.table();
  uintptr_t answer = 0;
  {
    std::optional<FailingAllocations> failures;
    if (failing) failures.emplace();
    answer = TV_DoModule(modules, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, name, MODTAG_File, file,
                         MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_MORE, extra);
  }
  TV_CloseFile(file);
  TV_MHFree(input);
  return reinterpret_cast<bitmaphost::Bitmap *>(answer);
}

// `extra` goes to both loads and the save (the headerless form of BMP).
inline void RunBitmapFilter(const char *name, Bytes payload, const TagItem *extra) {
  AppRecord app(RunTreeFolder());
  if (!app) return;
  Modules modules = OpenFilter(app.get(), MODSUB_FILTER_BITMAP, name);
  bitmaphost::BitmapHost host;
  host.largest = 1u << 20;  // a bitmap of more pixels is memory the host does not have
  bitmaphost::Bitmap *read =
      LoadBitmap(name, modules.get(), host, app.get(), payload.data(), payload.size(), true, extra);
  if (!read) {
    if (host.live()) Fail("a failed load left its bitmap");
    return;
  }
  MHandle output = TV_MHAlloc(app.get(), 0, 0);
  FileHandle *out = TV_OpenMHandleFile(app.get(), output, OSFILE_MODE_CREATE, TAG_END);
  const std::vector<ModuleFunction> table = host.table();
  const uintptr_t saved =
      TV_DoModule(modules.get(), MODCMD_Save, MODSUB_FILTER_BITMAP, read, MODINFO_Name, name, MODTAG_File, out,
                  MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_MORE, extra);
  const uint32_t length = TV_GetFileSizeFH(out);
  TV_CloseFile(out);
  if (saved) {
    bitmaphost::Bitmap *again = LoadBitmap(name, modules.get(), host, app.get(),
                                           static_cast<const uint8_t *>(output->data), length, false, extra);
    if (!again) Fail("a written bitmap could not be read back");
    if (again->pixels != read->pixels || again->model != read->model || again->width != read->width ||
        again->height != read->height)
      Fail("a written bitmap read back with other pixels");
  }
  TV_MHFree(output);
}

}  // namespace talvenor::fuzz

#endif
