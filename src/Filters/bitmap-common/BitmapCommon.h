/* BitmapCommon.h: what the bitmap filters share: the PackBits packer their
 * writers put rows through, of bytes or of 16-bit words, and whether the
 * processor shuffles bytes for the readers' row conversions. The module
 * frames are in Frame.h. */
#ifndef TALVENOR_BITMAP_COMMON_H
#define TALVENOR_BITMAP_COMMON_H

#include <cstdint>
#include <span>
#include <vector>

namespace talvenor::bitmap {

/* Packs one row with PackBits: literals of at most 128 bytes (count byte
 * n - 1, then the n bytes) and runs of 2 to 128 equal bytes (count byte
 * 1 - length, then the byte), each row on its own. A run of only two equal
 * bytes inside a literal stays in the literal; three or more start a run. The
 * packed bytes are appended to `out`. */
void packBitsRow(std::span<const uint8_t> row, std::vector<uint8_t> &out);

/* The same for a row of 16-bit words: counts as above in words, each word
 * written high byte first. */
void packBitsWords(std::span<const uint16_t> row, std::vector<uint8_t> &out);

/* Unpacks PackBits data into `out`, at most out.size() bytes; count byte 128
 * is passed over. Answers the bytes written; data that would run past `out`
 * is dropped. */
size_t unpackBits(std::span<const uint8_t> packed, std::span<uint8_t> out);

#if defined(__x86_64__)
/* Whether the processor has SSSE3's byte shuffle, asked once: the readers
 * build their shuffled row conversions for it alone and keep a plain loop
 * for the rest. */
inline bool byteShuffles() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}
#endif

}  // namespace talvenor::bitmap

#endif
