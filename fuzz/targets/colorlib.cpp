// Colour library files: the payload is a library file read by the program
// (started once, without a display) into its list of libraries. Whatever
// the file holds, a library read keeps its texts within their fields, no
// more colours than it announces and every component within 0 to 100 %.
#include <cstring>
#include <string>

#include "common/global.h"
#include "paint/paint.h"
#include "program.h"

namespace talvenor::fuzz {

namespace {

constexpr uint16_t kFull = 10000;

bool ends(const char (&text)[COLORLIB_TEXTSIZE]) { return std::memchr(text, 0, sizeof text) != nullptr; }

void check(const ColorLibrary &library) {
  for (const auto *text :
       {&library.id, &library.name, &library.copyright1, &library.copyright2, &library.prefix, &library.suffix})
    if (!ends(*text)) Fail("a library text runs past its field");
  if (!library.range) Fail("a library without a range");
  if (library.colortype != FSMODEL_CMYK && library.colortype != FSMODEL_RGB) Fail("a library of no colour type");
  int32_t count = 0;
  for (void *node = TV_FirstNode(library.colors); node; node = TV_NextNode(node), ++count) {
    const auto *color = static_cast<const LibraryColor *>(node);
    if (!ends(color->name)) Fail("a colour name runs past its field");
    for (const uint16_t component : color->components)
      if (component > kFull) Fail("a component past 100 %");
  }
  if (count > library.colorcount) Fail("more colours than the library announces");
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  const std::string input = WriteFile("input.colors", payload);
  const int32_t before = TV_CountNodes(gd->colorlibraries);
  {
    FailingAllocations failing;
    if (!loadcolorlibrary(vlmApp, input.c_str())) Fail("a library file answers failure");
  }
  if (TV_CountNodes(gd->colorlibraries) == before) return;
  auto *library = static_cast<ColorLibrary *>(TV_LastNode(gd->colorlibraries));
  check(*library);
  TV_RemoveNode(library);
  TV_FreeList(library->colors);
  TV_FreeNode(library);
}

}  // namespace talvenor::fuzz
