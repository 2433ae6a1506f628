/* BitmapCommon.h: what the bitmap filters share: the PackBits packer their
 * writers put rows through, of bytes or of 16-bit words. The module frames
 * are in Frame.h. */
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

}  // namespace talvenor::bitmap

#endif
