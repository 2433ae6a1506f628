// What the Borders tests share: an application record whose resources
// folder holds the built extension, and a host function table of the
// test's own that records what the extension asks of it.
#ifndef TALVENOR_BORDERS_FIXTURE_H
#define TALVENOR_BORDERS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "borders.h"

namespace talvenor::borders::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline fs::path makeTemporaryFolder(const char *stem) {
  std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
  return mkdtemp(pattern.data());
}

// A handle {u32 length, bytes}, as design paths are held.
inline MHandle pathHandle(const Bytes &elements) {
  MHandle handle = TV_MHAlloc(nullptr, 4 + elements.size(), 0);
  auto *bytes = static_cast<uint8_t *>(handle->data);
  const auto length = static_cast<uint32_t>(elements.size());
  std::memcpy(bytes, &length, 4);
  if (!elements.empty()) std::memcpy(bytes + 4, elements.data(), elements.size());
  return handle;
}

// Elements in memory form, in host byte order.
inline void put16(Bytes &out, uint16_t v) {
  const auto *p = reinterpret_cast<const uint8_t *>(&v);
  out.insert(out.end(), p, p + 2);
}
inline void put32(Bytes &out, int32_t v) {
  const auto *p = reinterpret_cast<const uint8_t *>(&v);
  out.insert(out.end(), p, p + 4);
}
inline void memPoint(Bytes &out, uint16_t type, std::initializer_list<int32_t> coords) {
  put16(out, type);
  if (coords.size()) put16(out, 0);
  for (int32_t c : coords) put32(out, c);
}
inline void memPart(Bytes &out, uint16_t number, int32_t width, int32_t height, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, uint16_t word = kPartHeader) {
  put16(out, word);
  put16(out, number);
  for (int32_t v : {width, height, left, top, right, bottom}) put32(out, v);
}
// A part drawn as its box.
inline void memBoxPart(Bytes &out, uint16_t number, int32_t width, int32_t height) {
  memPart(out, number, width, height, 0, 0, width, height);
  memPoint(out, kMoveTo, {0, 0});
  memPoint(out, kLineTo, {width, 0});
  memPoint(out, kLineTo, {width, height});
  memPoint(out, kLineTo, {0, height});
  memPoint(out, kClosePath, {});
}

// Big-endian bytes of the stored forms.
inline void be16(Bytes &out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void be32(Bytes &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
inline void chunk(Bytes &out, const char *id, const Bytes &data, bool pad = true) {
  out.insert(out.end(), id, id + 4);
  be32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (pad && data.size() % 2) out.push_back(0);
}

}  // namespace talvenor::borders::test

#endif
