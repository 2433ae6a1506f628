// What the tests of the plain bitmap filters share: the filter opened
// through the module loader against the bitmap host of the TIFF tests,
// loads and saves through memory files, the filter's check functions called
// as the loader calls them, and the pixels of netpbm's files.
#ifndef TALVENOR_BITMAP_FILTER_TEST_H
#define TALVENOR_BITMAP_FILTER_TEST_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "bitmap_host.h"

namespace filtertest {

using bitmaphost::Bitmap;
using Bytes = std::vector<uint8_t>;

inline Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void writeFile(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline bool haveTool(const char *tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A bitmap's pixels as RGB triples (palette entries looked up; grey and
// black and white as their levels, 1 of black and white being black).
inline Bytes rgbOf(const Bitmap &bitmap) {
  Bytes out;
  const size_t n = bitmap.bytesPerPixel();
  for (size_t at = 0; at < bitmap.pixels.size(); at += n) {
    const uint8_t *pixel = bitmap.pixels.data() + at + (bitmap.alpha ? 1 : 0);
    if (bitmap.model == TVD_BITMAP_PALETTE) {
      const size_t i = 3u * pixel[0];
      for (size_t c = 0; c < 3; ++c) out.push_back(i + c < bitmap.palette.size() ? bitmap.palette[i + c] : 0);
    } else if (bitmap.model == TVD_BITMAP_RGB) {
      out.insert(out.end(), pixel, pixel + 3);
    } else if (bitmap.model == TVD_BITMAP_BW) {
      out.insert(out.end(), 3, pixel[0] ? 0 : 255);
    } else {
      const uint8_t level =
          bitmap.depth >= 8 ? pixel[0] : static_cast<uint8_t>(pixel[0] * 255 / ((1u << bitmap.depth) - 1));
      out.insert(out.end(), 3, level);
    }
  }
  return out;
}

// The pixels of a PNM file as RGB triples; empty when it is none.
inline Bytes rgbOfPnm(const Bytes &data, uint32_t *width = nullptr, uint32_t *height = nullptr) {
  if (data.size() < 3 || data[0] != 'P') return {};
  const char kind = static_cast<char>(data[1]);
  const int fields = kind == '4' ? 2 : 3;
  std::vector<uint32_t> values;
  size_t at = 2;
  while (static_cast<int>(values.size()) < fields) {
    while (at < data.size() && (isspace(data[at]) || data[at] == '#')) {
      if (data[at] == '#')
        while (at < data.size() && data[at] != '\n') ++at;
      else
        ++at;
    }
    uint32_t v = 0;
    while (at < data.size() && isdigit(data[at])) v = v * 10 + (data[at++] - '0');
    values.push_back(v);
  }
  ++at;
  const uint32_t w = values[0], h = values[1];
  if (width) *width = w;
  if (height) *height = h;
  Bytes out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      if (kind == '4') {
        const size_t i = at + y * ((w + 7) / 8) + x / 8;
        const bool black = i < data.size() && (data[i] >> (7 - x % 8) & 1);
        out.insert(out.end(), 3, black ? 0 : 255);
      } else if (kind == '5') {
        const size_t i = at + size_t{y} * w + x;
        out.insert(out.end(), 3, i < data.size() ? data[i] : 0);
      } else {
        for (size_t c = 0; c < 3; ++c) {
          const size_t i = at + 3 * (size_t{y} * w + x) + c;
          out.push_back(i < data.size() ? data[i] : 0);
        }
      }
    }
  return out;
}

// Runs `command` with the bytes in the file %IN and answers what it wrote
// to its standard output.
inline Bytes runTool(const Bytes &input, const std::string &command, const char *suffix = ".img") {
  char folder[] = "/tmp/bitmapfilterXXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string in = std::string(folder) + "/in" + suffix, out = std::string(folder) + "/out";
  writeFile(in, input);
  std::string line = command;
  for (size_t at; (at = line.find("%IN")) != std::string::npos;) line.replace(at, 3, in);
  Bytes result;
  if (std::system((line + " >" + out + " 2>/dev/null").c_str()) == 0) result = readFile(out);
  std::system((std::string("rm -rf ") + folder).c_str());
  return result;
}

// Hosts that a reader's rows reach in two forms: one that takes a row as
// its bitmap stores it (function 90), and two that get words, one without
// function 90 and one without the attributes that tell the stored form.
struct RowHost {
  const char *name;
  std::set<uint32_t> missing;  // host functions left out
  bool stored;                 // rows handed in the stored form
};
inline const std::vector<RowHost> kRowHosts = {
    {"a host that takes stored rows", {}, true},
    {"no function 90", {90}, false},
    {"no attributes to tell the stored form", {16}, false},
};

class FilterTest : public testing::Test {
 protected:
  explicit FilterTest(const char *name) : name_(name) {}
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    modules = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, name_, TAG_END);
    ASSERT_NE(modules, nullptr) << name_ << " is missing from the run tree's Filters folder";
  }
  void TearDown() override {
    TV_CloseModule(modules);
    freeapprecord(app);
  }

  // Loads the bytes; the bitmap made, or NULL.
  Bitmap *load(const Bytes &bytes, std::vector<TagItem> extra = {}) {
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    const std::vector<ModuleFunction> table = host.table();
    extra.push_back({TAG_END, 0});
    const uintptr_t answer =
        TV_DoModule(modules, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, name_, MODTAG_File, file,
                    MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_MORE, extra.data());
    TV_CloseFile(file);
    TV_MHFree(handle);
    return reinterpret_cast<Bitmap *>(answer);
  }

  // Saves the bitmap; the file's bytes, the answer through `answer`.
  Bytes save(Bitmap &bitmap, uintptr_t *answer = nullptr, std::vector<TagItem> extra = {}, size_t room = 0) {
    Bytes block(room ? room : bitmap.pixels.size() * 4 + 65536);
    FileHandle *file = TV_OpenMemoryFile(app, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity,
                                         static_cast<uint32_t>(block.size()), TAG_END);
    const std::vector<ModuleFunction> table = host.table();
    extra.push_back({TAG_END, 0});
    const uintptr_t saved =
        TV_DoModule(modules, MODCMD_Save, MODSUB_FILTER_BITMAP, &bitmap, MODINFO_Name, name_, MODTAG_File, file,
                    MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_MORE, extra.data());
    if (answer) *answer = saved;
    block.resize(TV_GetFilePos(file));
    TV_CloseFile(file);
    return block;
  }

  // The filter's check function of `command`, as the loader finds it.
  TV_ModuleCheckFunc checkFunction(uint32_t command) {
    const char *folder = getenv("TALVENOR_RESOURCES");
    if (!folder) return nullptr;
    const std::string path = std::string(folder) + "/Filters/" + name_ + ".gfl";
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    using Init = const TagItem *(*)(apphandle, uint32_t);
    const auto init = reinterpret_cast<Init>(dlsym(library, "newinit"));
    const TagItem *info = init ? init(app, TVMODULE_INTERFACE) : nullptr;
    dlclose(library);
    const TagItem *list = info ? OS_FindTagItem(MODINFO_CheckFunctions, info) : nullptr;
    return list ? reinterpret_cast<TV_ModuleCheckFunc>(
                      TV_FindModuleFunc(reinterpret_cast<const ModuleFunction *>(list->ti_Data), command))
                : nullptr;
  }
  uintptr_t loadcheck(const Bytes &bytes, intptr_t length = -1) {
    const TV_ModuleCheckFunc check = checkFunction(MODCMD_Load);
    if (!check) return 99;
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(bytes.data())},
                            {length < 0 ? TAG_IGNORE : MODTAG_HeaderLength, static_cast<uintptr_t>(length)},
                            {TAG_END, 0}};
    return check(app, tags);
  }
  uintptr_t savecheck(Bitmap *bitmap) {
    const TV_ModuleCheckFunc check = checkFunction(MODCMD_Save);
    if (!check) return 99;
    const std::vector<ModuleFunction> table = host.table();
    const TagItem tags[] = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(table.data())},
                            {MODTAG_Object, reinterpret_cast<uintptr_t>(bitmap)},
                            {TAG_END, 0}};
    return check(app, tags);
  }

  // A bitmap of the test's own.
  static Bitmap make(uint16_t model, uint16_t depth, uint16_t width, uint16_t height, const Bytes &pixels,
                     const Bytes &palette = {}) {
    Bitmap b;
    b.model = model;
    b.depth = depth;
    b.width = width;
    b.height = height;
    b.palette = palette;
    b.allocate();
    if (!pixels.empty()) b.pixels = pixels;
    return b;
  }

  const char *name_;
  apphandle app = nullptr;
  List *modules = nullptr;
  bitmaphost::BitmapHost host;
};

}  // namespace filtertest

#endif
