// Border files: any file loads within its bounds into designs whose paths
// hold only whole elements of the kinds a design path may hold, and the
// library written from them loads back with the same paths.
#include <cstring>
#include <vector>

#include "app_record.h"
#include "harness.h"
#include "library.h"

namespace talvenor::fuzz {

namespace {

namespace borders = talvenor::borders;

// Owns the list and the designs on it. The destructor takes the first node again and again until
// none is left, so it ends only because freeing a design also takes it off the list; the list
// itself goes last.
struct Library {
  borders::BorderInstance instance{};
  explicit Library(apphandle app) {
    instance.application = app;
    instance.library = OS_CreateListA(nullptr);
  }
  ~Library() {
    while (void *node = OS_FirstNode(instance.library)) borders::freeDesign(static_cast<borders::BorderDesign *>(node));
    OS_DestroyList(instance.library);
  }
};

// The elements of a design path, checked to be whole and of the memory
// kinds; empty for no path.
std::vector<uint8_t> checkedPath(MHandle path) {
  if (!path) return {};
  // A path's handle starts with a 4-byte length, followed by that many bytes of elements. Checking
  // the size first keeps the subtraction below from wrapping round.
  if (path->size < 4) Fail("a design path without its length word");
  uint32_t length = 0;
  std::memcpy(&length, path->data, 4);
  if (length > path->size - 4) Fail("a design path's length runs past its handle");
  const auto *elements = static_cast<const uint8_t *>(path->data) + 4;
  // Each step first makes sure the element fits, so at never passes length and length - at cannot
  // wrap. With length 14, a move of 12 bytes leaves 2, just enough for a closing word, and the
  // walk ends at 14.
  for (uint32_t at = 0; at < length;) {
    if (length - at < 2) Fail("a design path ends inside an element word");
    uint16_t word = 0;
    std::memcpy(&word, elements + at, 2);
    uint32_t size = 0;
    switch (word & borders::kElemType) {
      case borders::kMoveTo:
      case borders::kLineTo: size = 12; break;
      case borders::kCurveTo:
      case borders::kPartHeader: size = 28; break;
      case borders::kCloseCurve: size = 20; break;
      case borders::kClosePath:
      case borders::kAbovePath:
      case borders::kOnPath:
      case borders::kBelowPath: size = 2; break;
      default: Fail("a design path holds an element of a file-only kind");
    }
    if (word & ~(borders::kElemFlags | borders::kElemType)) Fail("an element keeps a flag bit files clear");
    if (size > length - at) Fail("a design path ends inside an element");
    at += size;
  }
  // Bytes of the handle beyond the stated length are left out, so they play no part in the later
  // comparison.
  return std::vector<uint8_t>(elements, elements + length);
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app;
  if (!app) return;
  InitCharacterSets(app.get());
  const std::string path = WriteFile("Fuzz.borders", payload);
  Library loaded(app.get());
  std::vector<std::vector<uint8_t>> paths;
  {
    FailingAllocations failing;
    // The answer is ignored because an arbitrary payload may be refused; whatever reached the list
    // is still checked below.
    borders::loadborderfile(&loaded.instance, path.c_str());
    // Both libraries are sorted after loading, since their paths are compared by position.
    borders::sortLibrary(&loaded.instance);
  }
  for (void *node = OS_FirstNode(loaded.instance.library); node; node = OS_NextNode(node)) {
    auto *design = static_cast<borders::BorderDesign *>(node);
    paths.push_back(checkedPath(design->path));
    const char *name = borders::designName(design);
    if (name && std::strlen(name) > size_t(borders::kNameBytes)) Fail("a design name longer than 63 bytes");
  }
  // With allocations failing, only the checks above apply; the round trip is skipped.
  if (FailsAllocations()) return;

  // Written through the library's own writer into memory, then read back.
  MHandle written = TV_MHAlloc(app.get(), 0, 0);
  FileHandle *file = TV_OpenMHandleFile(app.get(), written, OSFILE_MODE_CREATE, TAG_END);
  IFFWriter *writer = file ? TV_BeginIFFSave(app.get(), file) : nullptr;
  bool ok = writer && TV_BeginFORM(writer, IFF_ID('B', 'L', 'I', 'B'));
  // The first failure clears ok and ends the loop, yet the writer and then the file are still
  // closed before ok is judged.
  for (void *node = OS_FirstNode(loaded.instance.library); ok && node; node = OS_NextNode(node))
    ok = borders::writebordernode(&loaded.instance, writer, static_cast<borders::BorderDesign *>(node)) != 0;
  ok = ok && TV_EndFORM(writer);
  if (writer) TV_EndIFFSave(writer);
  if (file) TV_CloseFile(file);
  if (!ok) Fail("a loaded library does not write");
  const std::string again =
      WriteFile("Again.borders", Bytes(static_cast<const uint8_t *>(written->data), written->size));
  // Freed only now, because WriteFile takes its bytes straight from this handle.
  TV_MHFree(written);
  Library reloaded(app.get());
  if (!borders::loadborderfile(&reloaded.instance, again.c_str())) Fail("a written library does not load");
  borders::sortLibrary(&reloaded.instance);
  size_t index = 0;
  for (void *node = OS_FirstNode(reloaded.instance.library); node; node = OS_NextNode(node), ++index) {
    // Tested before paths is indexed, so a surplus design is reported rather than read past the
    // end.
    if (index >= paths.size()) Fail("a written library loads back with more designs");
    if (checkedPath(static_cast<borders::BorderDesign *>(node)->path) != paths[index])
      Fail("a design path loads back otherwise");
  }
  // Catches the opposite case: with three paths saved and two designs reloaded, index stops at 2.
  if (index != paths.size()) Fail("a written library loads back with fewer designs");
}

}  // namespace talvenor::fuzz
