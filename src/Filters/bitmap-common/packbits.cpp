// PackBits as the bitmap writers pack their rows and the readers unpack them.
#include "BitmapCommon.h"

#include <algorithm>

namespace talvenor::bitmap {

namespace {

void put(std::vector<uint8_t> &out, uint8_t value) { out.push_back(value); }
void put(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Bytes and 16-bit words pack by the same rules, a word counting as one.
template <typename T>
void packRow(std::span<const T> row, std::vector<uint8_t> &out) {
  T pending[128];
  size_t held = 0;  // bytes of the literal gathered
  size_t mark = 0;  // where the latest run of equal bytes began in it
  bool inRun = false;
  T runByte = 0;
  size_t runLength = 0;
  const auto literal = [&](size_t count) {
    out.push_back(static_cast<uint8_t>(count - 1));
    for (size_t i = 0; i < count; ++i) put(out, pending[i]);
  };
  const auto run = [&] {
    out.push_back(static_cast<uint8_t>(1 - static_cast<int>(runLength)));
    put(out, runByte);
  };
  for (const T byte : row) {
    if (inRun) {
      if (byte == runByte && runLength < 128) {
        ++runLength;
        continue;
      }
      run();
      inRun = false;
      pending[0] = byte;
      held = 1;
      mark = 0;
      continue;
    }
    if (held == 128) {
      literal(128);
      pending[0] = byte;
      held = 1;
      mark = 0;
      continue;
    }
    pending[held++] = byte;
    if (held < 2) continue;
    if (byte != pending[held - 2]) {
      mark = held - 1;
      continue;
    }
    // Two equal bytes start a run only at the literal's start: inside one
    // they cost as much as a run and would split the literal.
    const size_t length = held - mark;
    if (length >= 3 || mark == 0) {
      if (mark > 0) literal(mark);
      inRun = true;
      runByte = byte;
      runLength = length;
      held = 0;
      mark = 0;
    }
  }
  if (inRun)
    run();
  else if (held)
    literal(held);
}

}  // namespace

void packBitsRow(std::span<const uint8_t> row, std::vector<uint8_t> &out) { packRow(row, out); }

void packBitsWords(std::span<const uint16_t> row, std::vector<uint8_t> &out) { packRow(row, out); }

size_t unpackBits(std::span<const uint8_t> packed, std::span<uint8_t> out) {
  size_t in = 0, written = 0;
  while (in < packed.size() && written < out.size()) {
    const uint8_t count = packed[in++];
    if (count == 128) continue;
    if (count < 128) {
      size_t n = static_cast<size_t>(count) + 1;
      n = std::min({n, packed.size() - in, out.size() - written});
      std::copy_n(packed.begin() + static_cast<std::ptrdiff_t>(in), n,
                  out.begin() + static_cast<std::ptrdiff_t>(written));
      in += static_cast<size_t>(count) + 1;
      written += n;
    } else {
      if (in >= packed.size()) break;
      const uint8_t byte = packed[in++];
      const size_t n = std::min<size_t>(257 - count, out.size() - written);
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(written), n, byte);
      written += n;
    }
  }
  return written;
}

}  // namespace talvenor::bitmap
