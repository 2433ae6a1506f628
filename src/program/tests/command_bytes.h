// Command strings as tests write what they expect: numbers, length blocks,
// characters and whole text commands, each a run of bytes.
#ifndef VELLUMET_TESTS_COMMAND_BYTES_H
#define VELLUMET_TESTS_COMMAND_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

#include "Vellumet_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes V(uint32_t number) {
  uint8_t bytes[VNUM_MAXBYTES];
  return Bytes(bytes, bytes + TV_MakeVNUM(bytes, number));
}

inline Bytes S(int32_t number) {
  uint8_t bytes[VNUM_MAXBYTES];
  return Bytes(bytes, bytes + TV_MakeSVNUM(bytes, number));
}

inline Bytes block(const Bytes &bytes) { return V(static_cast<uint32_t>(bytes.size())) + bytes; }

// Text as characters: one VNUM each.
inline Bytes chars(const std::string &text) {
  Bytes out;
  for (unsigned char c : text) out = out + V(c);
  return out;
}

inline Bytes raw(const std::string &text) { return Bytes(text.begin(), text.end()); }

inline Bytes cmd(uint32_t code, const Bytes &payload = {}, uint32_t flags = 0) {
  return Bytes{0} + V(code) + V(flags) + V(static_cast<uint32_t>(payload.size())) + payload;
}

}  // namespace

#endif
