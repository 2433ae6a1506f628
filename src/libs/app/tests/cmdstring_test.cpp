// Command strings: the two number encodings at every length boundary, the
// builder with nesting and out-of-memory, and the readers on malformed data.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorOS_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A reader's view of a byte array: the cursor and remaining count the
// readers move, and how far they moved.
struct Reader {
  // Takes the whole array as readable. The reader keeps pointers into the array, which must
  // outlive it and must not be resized meanwhile.
  explicit Reader(const Bytes &data) : Reader(data, int32_t(data.size())) {}
  // The count is given apart from the data so that a test can claim fewer bytes than there are, or
  // a negative number.
  Reader(const Bytes &data, int32_t remaining) : start(data.data()), cursor(data.data()), remaining(remaining) {}
  int32_t consumed() const { return int32_t(cursor - start); }
  const uint8_t *start;
  const uint8_t *cursor;
  int32_t remaining;
};

// The encoder runs while the arguments are evaluated, so the buffer is filled before the vector
// copies the returned number of bytes from it.
Bytes encodeVNUM(uint32_t n) {
  uint8_t buffer[VNUM_MAXBYTES + 1] = {};
  return Bytes(buffer, buffer + TV_MakeVNUM(buffer, n));
}

Bytes encodeSVNUM(int32_t n) {
  uint8_t buffer[VNUM_MAXBYTES + 1] = {};
  return Bytes(buffer, buffer + TV_MakeSVNUM(buffer, n));
}

// Finishes a builder and hands back its bytes.
Bytes finish(CommandStringBuilder *builder) {
  // The odd starting value shows up as a wrong size if the length isn't set. Ending the string
  // uses up the builder, and the caller owns the returned data, which is non-null even for an
  // empty string and is released with TV_MFree.
  uint32_t length = 99;
  uint8_t *data = TV_EndCommandString(builder, &length);
  EXPECT_NE(data, nullptr);
  Bytes bytes(data, data + length);
  TV_MFree(data);
  return bytes;
}

// A VNUM holds seven bits a byte, highest group first, with the top bit set on each byte but the
// last. So 300 = 2 * 128 + 44 becomes 82 2C, and the length grows at 128, 16384, 2097152 and
// 268435456.
TEST(VNUM, EncodesAndDecodesAtEveryLengthBoundary) {
  struct Case {
    uint32_t number;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {65, {0x41}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {300, {0x82, 0x2C}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {0x10FFFF, {0xC3, 0xFF, 0x7F}},
      {2097151, {0xFF, 0xFF, 0x7F}},
      {2097152, {0x81, 0x80, 0x80, 0x00}},
      {268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
      {268435456, {0x81, 0x80, 0x80, 0x80, 0x00}},
      {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(encodeVNUM(c.number), c.bytes) << c.number;
    Bytes data = c.bytes;
    data.push_back(0x55);  // the next item must not be touched
    Reader r(data);
    uint32_t value = 0;
    EXPECT_EQ(TV_GetVNumL(&r.cursor, &r.remaining, &value), int32_t(c.bytes.size())) << c.number;
    EXPECT_EQ(value, c.number);
    EXPECT_EQ(r.consumed(), int32_t(c.bytes.size()));
    // The one byte left is the 0x55 appended above.
    EXPECT_EQ(r.remaining, 1);

    // Skipping must move exactly as far as reading does, since callers may mix the two.
    Reader skip(data);
    EXPECT_EQ(TV_SkipVNum(&skip.cursor, &skip.remaining), int32_t(c.bytes.size()));
    EXPECT_EQ(*skip.cursor, 0x55);
  }
}

// The first byte of an SVNUM gives one bit to continuation (0x80) and one to the sign (0x40),
// which leaves six for the magnitude; later bytes carry seven. So -5 is 45, 64 already needs a
// second byte (80 40), and 8192 needs a third because 6 + 7 bits end at 8191. INT32_MIN has the
// magnitude 2^31, which no positive int32_t can hold, and still has to survive the round trip.
TEST(SVNUM, EncodesSignAndMagnitudeAtEveryLengthBoundary) {
  struct Case {
    int32_t number;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {-1, {0x41}},
      {-5, {0x45}},
      {-63, {0x7F}},
      {64, {0x80, 0x40}},
      {-64, {0xC0, 0x40}},
      {8191, {0xBF, 0x7F}},
      {-8191, {0xFF, 0x7F}},
      {8192, {0x80, 0xC0, 0x00}},
      {-8192, {0xC0, 0xC0, 0x00}},
      {1048575, {0xBF, 0xFF, 0x7F}},
      {1048576, {0x80, 0xC0, 0x80, 0x00}},
      {134217727, {0xBF, 0xFF, 0xFF, 0x7F}},
      {134217728, {0x80, 0xC0, 0x80, 0x80, 0x00}},
      {-134217728, {0xC0, 0xC0, 0x80, 0x80, 0x00}},
      {INT32_MAX, {0x87, 0xFF, 0xFF, 0xFF, 0x7F}},
      {INT32_MIN, {0xC8, 0x80, 0x80, 0x80, 0x00}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(encodeSVNUM(c.number), c.bytes) << c.number;
    Reader r(c.bytes);
    int32_t value = 0;
    EXPECT_EQ(TV_GetSVNumL(&r.cursor, &r.remaining, &value), int32_t(c.bytes.size())) << c.number;
    EXPECT_EQ(value, c.number);
    EXPECT_EQ(r.remaining, 0);
  }
}

TEST(SVNUM, NegativeZeroReadsAsZero) {
  // A sign bit over a zero magnitude, once in one byte and once in two. The encoder writes zero as
  // 00, but readers have to accept these forms.
  Bytes data = {0x40, 0xC0, 0x00};
  Reader r(data);
  int32_t value = 7;
  EXPECT_EQ(TV_GetSVNumL(&r.cursor, &r.remaining, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(TV_GetSVNumL(&r.cursor, &r.remaining, &value), 2);
  EXPECT_EQ(value, 0);
}

TEST(VNUMReaders, NarrowFormsKeepTheLowBits) {
  // This encodes as 84 C6 45. The narrow readers consume all three bytes even though the value
  // doesn't fit, so the cursor still lands on the next item.
  Bytes data = encodeVNUM(0x12345);
  Reader w(data), b(data);
  uint16_t word = 0;
  uint8_t byte = 0;
  EXPECT_EQ(TV_GetVNumW(&w.cursor, &w.remaining, &word), 3);
  EXPECT_EQ(word, 0x2345);
  EXPECT_EQ(TV_GetVNumB(&b.cursor, &b.remaining, &byte), 3);
  EXPECT_EQ(byte, 0x45);

  Bytes signedData = encodeSVNUM(-70000);
  Reader s(signedData);
  int16_t signedWord = 0;
  EXPECT_EQ(TV_GetSVNumW(&s.cursor, &s.remaining, &signedWord), 3);
  // -70000 + 65536 = -4464.
  EXPECT_EQ(signedWord, int16_t(-4464));  // the low 16 bits of -70000
}

// Readers stop at the remaining count whatever the bytes say.
TEST(VNUMReaders, TruncatedAndOverlongNumbersStopSafely) {
  // A number that is cut short yields the bits read so far: 81 80 without its last byte gives 1 *
  // 128 + 0 = 128. In one that is too long, the upper bits are shifted out and the low 32 remain.
  struct Case {
    const char *what;
    Bytes data;
    int32_t remaining;
    uint32_t value;
    int32_t read;
  } cases[] = {
      {"two bytes given", {0xFF, 0xFF}, 2, 16383, 2},
      {"cut by the count", {0x81, 0x80, 0x00}, 1, 1, 1},
      {"cut mid-number", {0x81, 0x80, 0x00}, 2, 128, 2},
      {"nothing remains", {0x05}, 0, 0, 0},
      {"negative count", {0x05}, -3, 0, 0},
      {"over-long zero", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 7, 1, 7},
      {"over-long keeps the low bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 7, 0xFFFFFFFFu, 7},
      {"all continuation", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 8, 0xFFFFFFFFu, 8},
  };
  for (const Case &c : cases) {
    Reader r(c.data, c.remaining);
    int32_t before = r.remaining;
    // The starting value must be overwritten even when nothing is read, where the expected result
    // is 0.
    uint32_t value = 12345;
    EXPECT_EQ(TV_GetVNumL(&r.cursor, &r.remaining, &value), c.read) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
    EXPECT_EQ(r.consumed(), c.read) << c.what;
    // A count of zero or below is left as it was, so -3 stays -3.
    EXPECT_EQ(r.remaining, before - c.read) << c.what;

    Reader skip(c.data, c.remaining);
    EXPECT_EQ(TV_SkipVNum(&skip.cursor, &skip.remaining), c.read) << c.what;
  }
}

TEST(VNUMReaders, SignedTruncatedAndNullArgumentsStopSafely) {
  // The first byte says continued, negative and 8. Two more groups of seven zero bits follow
  // before the data end, which gives -(8 << 14) = -131072.
  Bytes data = {0xC8, 0x80, 0x80};
  Reader r(data);
  int32_t value = 0;
  EXPECT_EQ(TV_GetSVNumL(&r.cursor, &r.remaining, &value), 3);
  EXPECT_EQ(value, -(8 << 14));
  EXPECT_EQ(r.remaining, 0);

  // Without a cursor, a count or data to point at, the reader returns 0, clears the output and
  // leaves the other argument alone.
  Reader nulls(data);
  const uint8_t *none = nullptr;
  int32_t some = 4;
  uint32_t u = 9;
  EXPECT_EQ(TV_GetVNumL(nullptr, &nulls.remaining, &u), 0);
  EXPECT_EQ(u, 0u);
  u = 9;
  EXPECT_EQ(TV_GetVNumL(&nulls.cursor, nullptr, &u), 0);
  EXPECT_EQ(u, 0u);
  u = 9;
  EXPECT_EQ(TV_GetVNumL(&none, &some, &u), 0);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(some, 4);
  EXPECT_EQ(nulls.remaining, 3);
  EXPECT_EQ(TV_GetVNumL(&nulls.cursor, &nulls.remaining, nullptr), 3);  // read and passed over
  EXPECT_EQ(nulls.remaining, 0);
}

TEST(FixedReaders, BigEndianOrNothing) {
  // Four bytes for the long, two for the word (FF FE is -2 when signed) and one left over.
  Bytes data = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x7A};
  Reader r(data);
  uint32_t l = 0;
  int16_t w = 0;
  uint8_t b = 0;
  EXPECT_EQ(TV_GetNumL(&r.cursor, &r.remaining, &l), 4);
  EXPECT_EQ(l, 0x01020304u);
  EXPECT_EQ(TV_GetNumW(&r.cursor, &r.remaining, &w), 2);
  EXPECT_EQ(w, -2);
  // Unlike the VNUM readers, the fixed-width ones take no partial number: they clear the output
  // and leave the cursor, so the last byte can still be read by TV_GetNumB.
  EXPECT_EQ(TV_GetNumL(&r.cursor, &r.remaining, &l), 0);  // one byte left: nothing read
  EXPECT_EQ(l, 0u);
  EXPECT_EQ(TV_GetNumW(&r.cursor, &r.remaining, &w), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(r.remaining, 1);
  EXPECT_EQ(TV_GetNumB(&r.cursor, &r.remaining, &b), 1);
  EXPECT_EQ(b, 0x7A);
  EXPECT_EQ(TV_GetNumB(&r.cursor, &r.remaining, &b), 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(r.consumed(), 7);
}

TEST(ItemReader, CharactersAndCommandHeaders) {
  // A non-zero VNUM is a character by itself. A zero opens a command and is followed by its code,
  // a value and the payload length, so these bytes are 'H' and then command 29 with value 1 and
  // one payload byte.
  Bytes data = {0x48, 0x00, 0x1D, 0x01, 0x01, 0x45};
  Reader r(data);
  uint32_t values[4] = {9, 9, 9, 9};
  EXPECT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 1);
  EXPECT_EQ(values[0], 72u);
  EXPECT_EQ(values[1], 9u);  // untouched for a character
  EXPECT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 4);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], 29u);
  EXPECT_EQ(values[2], 1u);
  EXPECT_EQ(values[3], 1u);
  // The reader stops at the payload's first byte. Passing over the payload, or reading into it, is
  // left to the caller, who has its length in values[3].
  EXPECT_EQ(*r.cursor, 0x45);
  EXPECT_EQ(r.remaining, 1);
}

// A command that cannot be whole is no item: nothing is read, the cursor
// stays on it, and no payload length can carry a caller past the buffer.
TEST(ItemReader, MalformedCommandsReadAsNothing) {
  struct Case {
    const char *what;
    Bytes data;
    int32_t remaining;
  } cases[] = {
      {"header cut after the zero", {0x00}, 1},
      {"payload length missing", {0x00, 0x1D, 0x01}, 3},
      {"payload length cut mid-number", {0x00, 0x1D, 0x01, 0x81}, 4},
      {"code cut mid-number", {0x00, 0x81}, 2},
      {"payload past the end", {0x00, 0x1D, 0x01, 0x05, 0xAA}, 5},
      {"payload past the count", {0x00, 0x1D, 0x01, 0x02, 0xAA, 0xBB}, 5},
      {"huge payload length", {0x00, 0x01, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 8},
  };
  for (const Case &c : cases) {
    Reader r(c.data, c.remaining);
    // A refused command clears all four values, so no stale length is left for a caller to use.
    // This differs from a character, which touches the first value alone.
    uint32_t values[4] = {9, 9, 9, 9};
    EXPECT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 0) << c.what;
    EXPECT_EQ(r.remaining, c.remaining) << c.what;
    EXPECT_EQ(r.consumed(), 0) << c.what;
    for (uint32_t v : values) EXPECT_EQ(v, 0u) << c.what;
  }
}

TEST(ItemReader, EmptyCommandAtTheEndIsWhole) {
  // A payload length of zero as the very last byte asks for nothing beyond the end, so the command
  // is complete.
  Bytes data = {0x00, 0x01, 0x02, 0x00};
  Reader r(data);
  uint32_t values[4] = {};
  EXPECT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 4);
  EXPECT_EQ(values[1], 1u);
  EXPECT_EQ(values[2], 2u);
  EXPECT_EQ(values[3], 0u);
  // The end of the data and a malformed command both return 0. The remaining count tells them
  // apart, being 0 here and unchanged for a malformed command.
  EXPECT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 0);  // the end
}

// A nested command that claims more than its enclosing payload holds stops
// at the enclosing payload's end.
TEST(ItemReader, NestedPayloadCannotOutgrowItsParent) {
  // The outer payload is the three bytes 00 02 00. The inner command's length byte, 05, already
  // lies outside it, although the array goes on.
  Bytes data = {0x00, 0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x05, 0x41, 0x42, 0x43, 0x44};
  Reader outer(data);
  uint32_t values[4] = {};
  ASSERT_EQ(TV_GetVNumArray(&outer.cursor, &outer.remaining, values), 4);
  // To descend into a payload, a reader starts at the outer cursor with values[3] as its count.
  // That length has to be taken before the next call, which overwrites the values.
  Reader inner(data);
  inner.cursor = outer.cursor;
  inner.remaining = int32_t(values[3]);
  EXPECT_EQ(TV_GetVNumArray(&inner.cursor, &inner.remaining, values), 0);
  EXPECT_EQ(inner.cursor, outer.cursor);
  EXPECT_EQ(inner.remaining, 3);
}

TEST(Builder, WritesTheDocumentedLayouts) {
  struct Case {
    const char *what;
    void (*build)(CommandStringBuilder *);
    Bytes bytes;
  } cases[] = {
      {"empty command",
       [](CommandStringBuilder *b) {
         // The payload length is written between the header and the payload, and it is known only
         // once the command is ended.
         TV_StartCommand(b, 29, 1);
         TV_EndCommand(b);
       },
       {0x00, 0x1D, 0x01, 0x00}},
      {"length-prefixed block",
       [](CommandStringBuilder *b) {
         // A block has no zero, code or value, just its length and its bytes.
         TV_StartCommandLen(b);
         TV_AddCommandDATA(b, "ab", 2);
         TV_EndCommandLen(b);
       },
       {0x02, 0x61, 0x62}},
      {"nested commands",
       [](CommandStringBuilder *b) {
         // The inner command takes four bytes, 00 02 00 00, and these make up the outer payload,
         // hence its length 04.
         TV_StartCommand(b, 1, 0);
         TV_StartCommand(b, 2, 0);
         TV_EndCommand(b);
         TV_EndCommand(b);
       },
       {0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00}},
      {"character and command with an SVNUM",
       [](CommandStringBuilder *b) {
         TV_AddCommandVNUM(b, 'H');
         TV_StartCommand(b, 29, 1);
         TV_AddCommandSVNUM(b, -5);
         TV_EndCommand(b);
       },
       {0x48, 0x00, 0x1D, 0x01, 0x01, 0x45}},
      {"wide code and value",
       [](CommandStringBuilder *b) {
         // The code and the value are VNUMs too: 300 takes two bytes and 0xFFFFFFFF five.
         TV_StartCommand(b, 300, 0xFFFFFFFFu);
         TV_EndCommand(b);
       },
       {0x00, 0x82, 0x2C, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
      {"block inside a command",
       [](CommandStringBuilder *b) {
         // The payload counts the block's own length byte: two bytes for 128, one for the length 3
         // and three of data make 6.
         TV_StartCommand(b, 5, 0);
         TV_AddCommandVNUM(b, 128);
         TV_StartCommandLen(b);
         TV_AddCommandDATA(b, "xyz", 3);
         TV_EndCommandLen(b);
         TV_EndCommand(b);
       },
       {0x00, 0x05, 0x00, 0x06, 0x81, 0x00, 0x03, 0x78, 0x79, 0x7A}},
  };
  for (const Case &c : cases) {
    CommandStringBuilder *builder = TV_BeginCommandString();
    ASSERT_NE(builder, nullptr);
    c.build(builder);
    EXPECT_EQ(finish(builder), c.bytes) << c.what;
  }
}

TEST(Builder, LongPayloadsGrowTheBuffers) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  // 128 is the smallest payload whose length needs two bytes, so closing the command has to make
  // room for a longer header.
  Bytes payload(128);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
  TV_StartCommand(builder, 7, 0);
  ASSERT_TRUE(TV_AddCommandDATA(builder, payload.data(), uint32_t(payload.size())));
  ASSERT_TRUE(TV_EndCommand(builder));
  // The values run from 1 to 100, so each takes one byte and none is a zero that would open a
  // command. Growth is thus tried in many small steps, and then in one jump of 700 bytes.
  for (uint32_t i = 1; i <= 1000; ++i) ASSERT_TRUE(TV_AddCommandVNUM(builder, i % 100 + 1));
  Bytes big(700, 0xEE);
  ASSERT_TRUE(TV_AddCommandDATA(builder, big.data(), uint32_t(big.size())));
  Bytes bytes = finish(builder);

  Bytes expected = {0x00, 0x07, 0x00, 0x81, 0x00};  // 128 is announced as 81 00
  expected.insert(expected.end(), payload.begin(), payload.end());
  for (uint32_t i = 1; i <= 1000; ++i) expected.push_back(uint8_t(i % 100 + 1));
  expected.insert(expected.end(), big.begin(), big.end());
  EXPECT_EQ(bytes, expected);
}

// Repeating what a level already holds reads from the buffer being grown.
TEST(Builder, DataMayComeFromTheLevelItself) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  ASSERT_TRUE(TV_AddCommandDATA(builder, "abc", 3));
  // Each pass doubles the level, from 3 to 6 and so on up to 768 bytes. The source pointer is the
  // buffer itself, so it must stay readable until the copy is done, even if growing moves the
  // buffer.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(TV_AddCommandDATA(builder, builder->current->buffer, builder->current->used));
  Bytes bytes = finish(builder);
  ASSERT_EQ(bytes.size(), 3u << 8);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], "abc"[i % 3]) << i;
}

TEST(Builder, TwentiethLevelIsRefusedAndTheStringStaysWhole) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  // The base level isn't a command, so ending it is refused and must not disturb the builder.
  EXPECT_EQ(TV_EndCommand(builder), 0);  // nothing open
  EXPECT_EQ(TV_EndCommandLen(builder), 0);
  TV_AddCommandVNUM(builder, 'A');
  // Nineteen levels can be open above the base.
  for (int level = 1; level <= 19; ++level) ASSERT_TRUE(TV_StartCommand(builder, uint32_t(level), 0)) << level;
  EXPECT_EQ(TV_StartCommand(builder, 20, 0), 0);
  EXPECT_EQ(TV_StartCommandLen(builder), 0);
  EXPECT_EQ(builder->depth, 19);
  // After the refusals, writing goes on in level 19, the innermost one still open. The matching
  // ends below must number 19 again, since a refused start has nothing to close.
  TV_AddCommandVNUM(builder, 'Z');
  for (int level = 19; level >= 1; --level) ASSERT_TRUE(TV_EndCommand(builder)) << level;
  EXPECT_EQ(TV_EndCommand(builder), 0);
  Bytes bytes = finish(builder);

  // Walk down the nest: 'A', then one command a level, 'Z' innermost.
  Reader r(bytes);
  uint32_t values[4] = {};
  ASSERT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 1);
  EXPECT_EQ(values[0], uint32_t('A'));
  // Each read leaves the cursor on a payload that begins with the next command, so repeated calls
  // go down the nest without any extra step. 'Z' is the last byte written, which is why the
  // payload lengths reach exactly to the end.
  for (uint32_t level = 1; level <= 19; ++level) {
    ASSERT_GT(TV_GetVNumArray(&r.cursor, &r.remaining, values), 0) << level;
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[1], level);
    EXPECT_EQ(values[3], uint32_t(r.remaining)) << level;  // each payload runs to the end
  }
  EXPECT_EQ(TV_GetVNumArray(&r.cursor, &r.remaining, values), 1);
  EXPECT_EQ(values[0], uint32_t('Z'));
  EXPECT_EQ(r.remaining, 0);
}

TEST(Builder, NullBuilderAndBadDataFail) {
  EXPECT_EQ(TV_StartCommand(nullptr, 1, 0), 0);
  EXPECT_EQ(TV_StartCommandLen(nullptr), 0);
  EXPECT_EQ(TV_AddCommandVNUM(nullptr, 1), 0);
  EXPECT_EQ(TV_AddCommandSVNUM(nullptr, 1), 0);
  EXPECT_EQ(TV_AddCommandDATA(nullptr, "a", 1), 0);
  EXPECT_EQ(TV_EndCommand(nullptr), 0);
  EXPECT_EQ(TV_EndCommandLen(nullptr), 0);
  // The length is cleared on failure, so a caller that looks at it alone sees an empty result.
  uint32_t length = 5;
  EXPECT_EQ(TV_EndCommandString(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  TV_AbortCommandString(nullptr);
  EXPECT_EQ(TV_MakeVNUM(nullptr, 1), 0);
  EXPECT_EQ(TV_MakeSVNUM(nullptr, 1), 0);

  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  // Null data are an error when a length is claimed, but adding nothing succeeds. Neither call
  // spoils the builder, which still finishes as an empty string.
  EXPECT_EQ(TV_AddCommandDATA(builder, nullptr, 3), 0);
  EXPECT_EQ(TV_AddCommandDATA(builder, nullptr, 0), 1);
  EXPECT_EQ(finish(builder), Bytes{});
}

// Open levels at the end are dropped, not leaked (the sanitizer build checks).
TEST(Builder, UnclosedLevelsAndAbortFreeEverything) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  TV_AddCommandVNUM(builder, 'x');
  TV_StartCommand(builder, 1, 0);
  TV_AddCommandVNUM(builder, 'y');
  TV_StartCommandLen(builder);
  // The 'y' goes with its unclosed command, and no header of that command reaches the result.
  EXPECT_EQ(finish(builder), Bytes{'x'});

  builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  // Abort has to release each open level as well as the base, here with a grown buffer on the
  // innermost one.
  for (int i = 0; i < 5; ++i) TV_StartCommand(builder, 1, 0);
  Bytes big(1000, 1);
  TV_AddCommandDATA(builder, big.data(), uint32_t(big.size()));
  TV_AbortCommandString(builder);
}

// The failure setting is global to the process. Resetting it in TearDown covers a test that leaves
// early on a failed assertion and would otherwise make later tests run out of memory.
class BuilderOutOfMemory : public testing::Test {
 protected:
  void TearDown() override { OS_TestFailAllocationsAfter(-1); }
};

TEST_F(BuilderOutOfMemory, BeginFailsCleanly) {
  // The argument is the number of allocations that still succeed: 0 fails the first one, and -1
  // turns the failures off.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_BeginCommandString(), nullptr);
  OS_TestFailAllocationsAfter(1);  // the builder, not its first buffer
  EXPECT_EQ(TV_BeginCommandString(), nullptr);
}

TEST_F(BuilderOutOfMemory, StartFailsAndLeavesTheBuilder) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  TV_AddCommandVNUM(builder, 'a');
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_StartCommand(builder, 1, 0), 0);
  // A start that can't get its memory must not count as an open level, or the next write would go
  // to a level that doesn't exist.
  EXPECT_EQ(builder->depth, 0);
  EXPECT_EQ(TV_AddCommandVNUM(builder, 'b'), 1);  // room without allocating
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(finish(builder), (Bytes{'a', 'b'}));
}

TEST_F(BuilderOutOfMemory, ClosingIntoAFullLevelLosesOnlyTheClosedLevel) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  ASSERT_NE(builder, nullptr);
  // The base holds 200 bytes. Closing the command would add 104 more, the header 00 03 00 64 and
  // 100 bytes of payload, which needs a larger buffer than the base has.
  Bytes top(200, 'T');
  ASSERT_TRUE(TV_AddCommandDATA(builder, top.data(), uint32_t(top.size())));
  ASSERT_TRUE(TV_StartCommand(builder, 3, 0));
  Bytes inner(100, 'I');
  ASSERT_TRUE(TV_AddCommandDATA(builder, inner.data(), uint32_t(inner.size())));
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_AddCommandDATA(builder, top.data(), uint32_t(top.size())), 0);  // cannot grow either
  // A failed end still closes the level. A caller must not try the end again, as that would close
  // the enclosing level instead.
  EXPECT_EQ(TV_EndCommand(builder), 0);
  EXPECT_EQ(builder->depth, 0);
  OS_TestFailAllocationsAfter(-1);
  // No part of the lost command, not even its header, may remain behind the 200 bytes.
  EXPECT_EQ(finish(builder), top);
}

}  // namespace
