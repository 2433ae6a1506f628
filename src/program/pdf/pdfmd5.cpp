// MD5 (the message digest of RFC 1321, fed incrementally) and RC4 over a
// buffer: what the file identifier and the standard security handler of the
// PDF writer derive their values with.
#include <cstring>
#include <utility>

#include "pdf/pdf.h"

namespace {

// Runs data through two independent algorithms. For MD5, md5_init_ctx must come first, then any
// number of md5_process_bytes calls, then md5_finish_ctx, while md5_buffer does all three for data
// held in one piece. The state between calls lives in md5_ctx: four chaining words, the bytes
// still waiting in its buffer, and a total that counts bytes only once they leave that buffer. RC4
// keeps no state between calls.
constexpr uint32_t kBlock = 64;

// Bits must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; the table's
// shifts run from 4 to 23.
uint32_t rotate(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// Reads the lowest byte first whatever the host's byte order. The casts come before the shifts so
// that a high top byte is not shifted into the sign of an int.
uint32_t wordAt(const uint8_t *bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void putWord(uint8_t *out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The per-step shifts and sines of the four rounds.
// clang-format off
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// clang-format on

void compress(md5_ctx &context, const uint8_t *block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = wordAt(block + 4 * i);
  uint32_t a = context.A, b = context.B, c = context.C, d = context.D;
  for (int step = 0; step < 64; ++step) {
    uint32_t f;
    int index;
    switch (step / 16) {
      case 0:
        f = (b & c) | (~b & d);
        index = step;
        break;
      case 1:
        // The later rounds reread the same sixteen words in other orders: here 1, 6, 11, 0 and so
        // on, in the third round 5, 8, 11, and in the last 0, 7, 14.
        f = (d & b) | (~d & c);
        index = (5 * step + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        index = (3 * step + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        index = (7 * step) % 16;
        break;
    }
    // Computed before the registers move, because it needs the old a and b. The sums wrap modulo
    // 2^32, as MD5 requires.
    const uint32_t next = b + rotate(a + f + kSine[step] + x[index], kShift[step]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding to the earlier words, not replacing them, chains each block to those before it.
  context.A += a;
  context.B += b;
  context.C += c;
  context.D += d;
}

// Joins the two halves so that a carry reaches the upper one: 0xffffffff plus 1 leaves 0 in
// total[0] and 1 in total[1].
void addTotal(md5_ctx &context, size_t length) {
  const uint64_t total = ((static_cast<uint64_t>(context.total[1]) << 32) | context.total[0]) + length;
  context.total[0] = static_cast<uint32_t>(total);
  context.total[1] = static_cast<uint32_t>(total >> 32);
}

}  // namespace

void md5_init_ctx(md5_ctx *context) {
  std::memset(context, 0, sizeof *context);
  context->A = 0x67452301;
  context->B = 0xefcdab89;
  context->C = 0x98badcfe;
  context->D = 0x10325476;
}

// Length must be a multiple of 64, as a shorter tail would be counted in the total but not hashed.
void md5_process_block(const void *data, size_t length, md5_ctx *context) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  for (size_t at = 0; at + kBlock <= length; at += kBlock) compress(*context, bytes + at);
  addTotal(*context, length);
}

// Feeds of 100 and then 30 bytes compress one block and leave 36 waiting, then make 66, compress
// another and leave 2. Exactly 64 waiting bytes are kept for the next call or the finish.
void md5_process_bytes(const void *data, size_t length, md5_ctx *context) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  if (context->buflen > 0) {
    const size_t take = std::min<size_t>(sizeof context->buffer - context->buflen, length);
    std::memcpy(context->buffer + context->buflen, bytes, take);
    context->buflen += static_cast<uint32_t>(take);
    bytes += take;
    length -= take;
    if (context->buflen > kBlock) {
      const uint32_t whole = context->buflen & ~(kBlock - 1);
      md5_process_block(context->buffer, whole, context);
      context->buflen -= whole;
      std::memmove(context->buffer, context->buffer + whole, context->buflen);
    }
  }
  if (length > kBlock) {
    const size_t whole = length & ~static_cast<size_t>(kBlock - 1);
    md5_process_block(bytes, whole, context);
    bytes += whole;
    length -= whole;
  }
  // What is left fits: at most 64 bytes, joining at most 63 waiting.
  if (length > 0) {
    std::memcpy(context->buffer + context->buflen, bytes, length);
    context->buflen += static_cast<uint32_t>(length);
  }
}

// Writes 16 bytes from the chaining words alone, so bytes still waiting are not reflected.
void *md5_read_ctx(const md5_ctx *context, void *digest) {
  auto *out = static_cast<uint8_t *>(digest);
  putWord(out, context->A);
  putWord(out + 4, context->B);
  putWord(out + 8, context->C);
  putWord(out + 12, context->D);
  return digest;
}

// Alters the context, which needs md5_init_ctx before it can take another message.
void *md5_finish_ctx(md5_ctx *context, void *digest) {
  // Whole blocks may still wait when the last feed ended on one.
  if (context->buflen >= kBlock) {
    md5_process_block(context->buffer, kBlock, context);
    context->buflen -= kBlock;
    std::memmove(context->buffer, context->buffer + kBlock, context->buflen);
  }
  const uint32_t waiting = context->buflen;
  addTotal(*context, waiting);
  // The 0x80 marker and the 8-byte length need nine bytes: 55 waiting bytes still fit one block,
  // 56 need a second.
  const uint32_t padded = waiting < 56 ? kBlock : 2 * kBlock;
  context->buffer[waiting] = 0x80;
  std::memset(context->buffer + waiting + 1, 0, padded - 8 - waiting - 1);
  const uint64_t bits = ((static_cast<uint64_t>(context->total[1]) << 32) | context->total[0]) << 3;
  for (int i = 0; i < 8; ++i) context->buffer[padded - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  // Calls compress directly because the padding must not count towards the total.
  for (uint32_t at = 0; at < padded; at += kBlock) compress(*context, context->buffer + at);
  return md5_read_ctx(context, digest);
}

void *md5_buffer(const void *data, size_t length, void *digest) {
  md5_ctx context;
  md5_init_ctx(&context);
  md5_process_bytes(data, length, &context);
  return md5_finish_ctx(&context, digest);
}

// The same call encrypts and decrypts, and output may be the input buffer itself. Without a key it
// returns with output untouched. The keystream restarts on each call, so data split over two calls
// comes out differently from one.
void rc4_encrypt_buffer(const uint8_t *key, uint32_t keylength, const uint8_t *input, uint32_t length,
                        uint8_t *output) {
  if (!key || keylength == 0) return;
  uint8_t state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // A short key repeats: with 5 bytes, i = 7 uses key[2]. The cast keeps j within the table.
    j = static_cast<uint8_t>(j + state[i] + key[i % keylength]);
    std::swap(state[i], state[j]);
  }
  uint8_t i = 0;
  j = 0;
  for (uint32_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    output[n] = input[n] ^ state[static_cast<uint8_t>(state[i] + state[j])];
  }
}
