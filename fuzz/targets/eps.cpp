// EPS files: the payload is read by the EPS filter through the module
// loader into an EPS host of the target's own, whose pictures take a DOS
// EPS file's TIFF preview through the bitmap host of the TIFF filter's
// tests. The PostScript kept must be a part of the file, with no trailing
// NUL, Ctrl-C or Ctrl-D; it is written again in each layout and read back
// the same.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app_record.h"
#include "bitmap_host.h"

namespace talvenor::fuzz {

namespace {

// One EPS object: its box and data, and the pictures made in it.
struct EpsObject {
  COORD box[4] = {};
  std::string data;
  int pictures = 0;
};

EpsObject *current = nullptr;

int32_t setAttr(void *node, const TagItem *tags) {
  auto *object = static_cast<EpsObject *>(node);
  if (!object) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == 0x80000088u) std::memcpy(object->box, reinterpret_cast<const void *>(item->ti_Data), 16);
  return 1;
}

int32_t writeData(void *node, const uint8_t *bytes, uint32_t length) {
  auto *object = static_cast<EpsObject *>(node);
  if (!object) return 0;
  object->data.append(reinterpret_cast<const char *>(bytes), length);
  return 1;
}

void *newPicture(void *parent, COORD, COORD, COORD, COORD, const TagItem *) {
  auto *object = static_cast<EpsObject *>(parent);
  if (!object) return nullptr;
  ++object->pictures;
  return object;  // the bitmap host takes any picture
}

// What the writer asks: the box, no data kind, the data, no children.
int32_t getAttr(void *node, const TagItem *tags) {
  auto *object = static_cast<EpsObject *>(node);
  if (!object || object != current) return bitmaphost::getAttr(node, tags);
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == 0x80000088u) std::memcpy(reinterpret_cast<void *>(item->ti_Data), object->box, 16);
  return 1;
}

void *getChild(void *, uint16_t) { return nullptr; }

int32_t readData(void *node, MHandle out, uint32_t *length) {
  auto *object = static_cast<EpsObject *>(node);
  if (!object || !TV_MHRealloc(out, object->data.size())) return 0;
  if (!object->data.empty()) std::memcpy(out->data, object->data.data(), object->data.size());
  *length = static_cast<uint32_t>(object->data.size());
  return 1;
}

template <typename F>
const void *entry(F function) {
  return reinterpret_cast<const void *>(function);
}

std::vector<ModuleFunction> table(const bitmaphost::BitmapHost &host) {
  std::vector<ModuleFunction> rows = host.table();
  rows.pop_back();
  for (ModuleFunction &row : rows)
    if (row.mf_ID == 16) row.mf_Func = entry(getAttr);
  rows.insert(rows.end(), {{13, entry(getChild)},
                           {15, entry(setAttr)},
                           {50, entry(writeData)},
                           {51, entry(readData)},
                           {52, entry(newPicture)},
                           {0, nullptr}});
  return rows;
}

// Reads the bytes into `object`; with `failing`, each allocation of the
// read fails in turn as the sweep asks.
bool load(List *modules, const std::vector<ModuleFunction> &host, apphandle app, const uint8_t *bytes, size_t size,
          EpsObject &object, bool failing = false) {
  MHandle input = TV_MHAlloc(app, size, 0);
  if (!input) Fail("no memory for the file");
  if (size) std::memcpy(input->data, bytes, size);
  FileHandle *file = TV_OpenMHandleFile(app, input, OSFILE_MODE_READ, FHOPEN_Length, size, TAG_END);
  uintptr_t answer = 0;
  {
    std::optional<FailingAllocations> failures;
    if (failing) failures.emplace();
    answer = TV_DoModule(modules, MODCMD_Load, MODSUB_FILTER_EPS, &object, MODINFO_Name, "EPS", MODTAG_File, file,
                         MODTAG_HostFunctions, host.data(), MODTAG_Object, &object, MODTAG_NoInteraction, 1, TAG_END);
  }
  TV_CloseFile(file);
  TV_MHFree(input);
  return answer != 0;
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app(RunTreeFolder());
  if (!app) return;
  Modules modules = OpenFilter(app.get(), MODSUB_FILTER_EPS, "EPS");
  bitmaphost::BitmapHost bitmaps;
  bitmaps.largest = 1u << 20;
  const std::vector<ModuleFunction> host = table(bitmaps);
  EpsObject read;
  current = &read;
  if (!load(modules.get(), host, app.get(), payload.data(), payload.size(), read, true)) {
    if (!read.data.empty()) Fail("a failed load stored data");
    return;
  }
  if (read.data.empty()) Fail("a load stored no data");
  const std::string whole(payload.begin(), payload.end());
  if (whole.find(read.data) == std::string::npos) Fail("the data kept is not the file's");
  const char last = read.data.back();
  if (last == 0 || last == 3 || last == 4) Fail("a trailing NUL, Ctrl-C or Ctrl-D was kept");
  if (read.pictures > 1) Fail("more than one preview picture");
  for (const char *format : {"ASCIIEPS", "PCEPS", "AEPS", "MACEPS"}) {
    MHandle output = TV_MHAlloc(app.get(), 0, 0);
    FileHandle *out = TV_OpenMHandleFile(app.get(), output, OSFILE_MODE_CREATE, TAG_END);
    const char *words[] = {"ExportGraphic", "FORMAT", format};
    const uintptr_t saved = TV_DoModule(modules.get(), MODCMD_Save, MODSUB_FILTER_EPS, &read, MODINFO_Name, "EPS",
                                        MODTAG_File, out, MODTAG_HostFunctions, host.data(), MODTAG_Object, &read,
                                        MODTAG_NoInteraction, 1, TAG_USER + 0x1E, 3, TAG_USER + 0x1F, words, TAG_END);
    const uint32_t length = TV_GetFileSizeFH(out);
    TV_CloseFile(out);
    // MacBinary needs the file's name, which a memory file has not.
    if (!saved && std::string(format) != "MACEPS") Fail("a read file could not be written");
    if (saved) {
      EpsObject again;
      current = &again;
      const bool read_back =
          load(modules.get(), host, app.get(), static_cast<const uint8_t *>(output->data), length, again);
      if (read_back && again.data != read.data) Fail("a written file read back with other data");
      // Plain PostScript written as it is holds the box comment that was
      // found in it: it reads back. (A DOS EPS file's search starts 12 bytes
      // into its PostScript, so a box comment before that is not found.)
      if (!read_back && std::string(format) == "ASCIIEPS" && read.data.compare(0, 4, "%!PS") == 0)
        Fail("a plain file written could not be read back");
      current = &read;
    }
    TV_MHFree(output);
  }
}

}  // namespace talvenor::fuzz
