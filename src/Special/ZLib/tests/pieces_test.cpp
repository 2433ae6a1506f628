// The piece deflater takes a zlib stream over from a plain compressor, as
// the ZLib plug-in hands it a picture's samples, and must end it as one
// stream that zlib's own inflate reads back byte for byte, whatever the
// sizes, the data, the number of workers, and wherever the failures fall.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pieces.h"

namespace {

using talvenor::zlib::kWindow;
using talvenor::zlib::PieceDeflater;
using Bytes = std::vector<uint8_t>;

// What inflate makes of a stream, with its answer; `flushed` reads a
// stream that is not ended yet (flushed to a byte boundary).
struct Inflated {
  int result = Z_OK;
  Bytes bytes;
};
Inflated inflateAll(const Bytes &compressed, bool flushed = false) {
  Inflated out;
  z_stream zip{};
  if (inflateInit(&zip) != Z_OK) return {Z_MEM_ERROR, {}};
  zip.next_in = const_cast<Bytef *>(compressed.data());
  zip.avail_in = static_cast<uInt>(compressed.size());
  uint8_t buffer[65536];
  do {
    zip.next_out = buffer;
    zip.avail_out = sizeof buffer;
    out.result = inflate(&zip, flushed ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    out.bytes.insert(out.bytes.end(), buffer, buffer + (sizeof buffer - zip.avail_out));
  } while (out.result == Z_OK && (zip.avail_in > 0 || zip.avail_out == 0));
  inflateEnd(&zip);
  return out;
}

// A stream made the plug-in's way: the first `head` bytes through a plain
// level-3 compressor flushed to a byte boundary, the rest through the
// deflater in writes of `chunk` bytes. `refuseAfter` makes the sink refuse
// once that many bytes reached it.
struct Made {
  bool written = true;  // every write answered true
  bool finished = false;
  Bytes bytes;
};
using Matching = PieceDeflater::Matching;
Made makeStream(const Bytes &input, size_t head, PieceDeflater::Settings settings, size_t chunk = 7200,
                size_t refuseAfter = SIZE_MAX, Matching matching = Matching::Strings) {
  Made made;
  z_stream zip{};
  EXPECT_EQ(deflateInit(&zip, 3), Z_OK);
  head = std::min(head, input.size());
  made.bytes.resize(compressBound(static_cast<uLong>(head)) + 16);
  zip.next_in = const_cast<Bytef *>(input.data());
  zip.avail_in = static_cast<uInt>(head);
  zip.next_out = made.bytes.data();
  zip.avail_out = static_cast<uInt>(made.bytes.size());
  EXPECT_EQ(deflate(&zip, Z_SYNC_FLUSH), Z_OK);
  made.bytes.resize(made.bytes.size() - zip.avail_out);
  uint8_t window[kWindow];
  uInt windowLength = 0;
  EXPECT_EQ(deflateGetDictionary(&zip, window, &windowLength), Z_OK);
  PieceDeflater deflater(settings, [&](const uint8_t *bytes, size_t length) {
    if (made.bytes.size() + length > refuseAfter) return false;
    made.bytes.insert(made.bytes.end(), bytes, bytes + length);
    return true;
  });
  if (deflater.start(zip.adler, window, windowLength, matching))
    for (size_t at = head; at < input.size(); at += chunk)
      made.written = deflater.write(input.data() + at, std::min(chunk, input.size() - at)) && made.written;
  else
    made.written = false;
  made.finished = deflater.finish();
  deflateEnd(&zip);
  return made;
}

Bytes patterned(size_t size, uint32_t seed) {
  // Text-like: words from a small list, so matches reach across pieces.
  static const char *const words[] = {"picture ", "sample ", "deflate ", "window ", "piece ", "stream "};
  std::mt19937 random(seed);
  Bytes data;
  while (data.size() < size) {
    const char *word = words[random() % 6];
    data.insert(data.end(), word, word + std::char_traits<char>::length(word));
  }
  data.resize(size);
  return data;
}

Bytes noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (uint8_t &byte : data) byte = static_cast<uint8_t>(random());
  return data;
}

// What a predictor makes of a smooth picture with a little noise: small
// differences around zero, with runs where the picture is flat.
Bytes differenced(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes data(size);
  for (size_t at = 0; at < size; ++at)
    data[at] = (at / 5000) % 3 == 0 ? 0 : static_cast<uint8_t>(static_cast<int>(random() % 7) - 3);
  return data;
}

TEST(PieceDeflater, InflatesToTheInputAroundThePieceSize) {
  for (const size_t piece : {size_t{1000}, size_t{50000}})
    for (const unsigned threads : {0u, 4u})
      for (const size_t size : {size_t{0}, size_t{1}, piece - 1, piece, piece + 1, 9 * piece + 13})
        for (const int kind : {0, 1, 2})
          for (const bool headFirst : {false, true}) {
            const size_t head = headFirst ? 70000 : 0;
            const Bytes body = kind == 0 ? patterned(size, 7) : kind == 1 ? noise(size, 11) : Bytes(size, 0);
            Bytes input = patterned(head, 3);
            input.insert(input.end(), body.begin(), body.end());
            SCOPED_TRACE("piece " + std::to_string(piece) + ", " + std::to_string(threads) + " threads, size " +
                         std::to_string(size) + ", kind " + std::to_string(kind) + ", head " + std::to_string(head));
            // Writes that straddle the cuts, or one write of everything.
            const Made made = makeStream(input, head, {threads, piece, 1}, headFirst ? input.size() + 1 : 777);
            ASSERT_TRUE(made.written);
            ASSERT_TRUE(made.finished);
            const Inflated back = inflateAll(made.bytes);
            ASSERT_EQ(back.result, Z_STREAM_END);
            ASSERT_EQ(back.bytes, input);
          }
}

// Each piece is primed with the window before it: a block repeated across
// the cuts is found again in every piece, and costs its bytes once.
TEST(PieceDeflater, PiecesLookBackAcrossTheCuts) {
  const Bytes block = noise(10000, 5);
  Bytes input;
  while (input.size() < 400000) input.insert(input.end(), block.begin(), block.end());
  const Made made = makeStream(input, 0, {4, 50000, 1});
  ASSERT_TRUE(made.finished);
  EXPECT_EQ(inflateAll(made.bytes).bytes, input);
  // Unprimed, each of the 8 pieces would hold the block's 10,000 bytes.
  EXPECT_LT(made.bytes.size(), 20000u);
}

// The pieces are cut and primed the same whatever the workers, and the
// caller deflates a piece as a worker does, so a stream's bytes do not
// depend on how many cores made them nor on who deflated which piece: a
// PDF exported on one core is the one exported on eight. The reference is
// made by one worker alone; with no workers the caller makes every piece.
TEST(PieceDeflater, TheBytesAreTheSameWhoeverDeflates) {
  struct Case {
    const char *name;
    Bytes input;
    size_t head, chunk;
    Matching matching = Matching::Strings;
  };
  Bytes mixed = patterned(250000, 21);
  const Bytes tail = noise(180000, 22);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  const Case cases[] = {
      {"text", patterned(600000, 17), 70000, 7200},
      {"noise", noise(500000, 19), 0, 777},
      {"text then noise", mixed, 1000, 65536},
      {"one byte", Bytes(1, 42), 0, 1},
      {"shorter than a piece", patterned(15000, 23), 0, 4096},
      {"differences, runs first", differenced(400000, 24), 0, 7201, Matching::RunsFirst},
      {"text, runs first", patterned(300000, 25), 0, 7200, Matching::RunsFirst},
      {"text then noise, runs first", mixed, 0, 65536, Matching::RunsFirst},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Made workers =
        makeStream(c.input, c.head, {1, 20000, 1, /*callerDeflates=*/false}, c.chunk, SIZE_MAX, c.matching);
    ASSERT_TRUE(workers.finished);
    ASSERT_EQ(inflateAll(workers.bytes).bytes, c.input);
    for (const unsigned threads : {0u, 1u, 3u, 7u}) {
      const Made made = makeStream(c.input, c.head, {threads, 20000, 1}, c.chunk, SIZE_MAX, c.matching);
      ASSERT_TRUE(made.finished) << threads;
      EXPECT_EQ(made.bytes, workers.bytes) << threads << " workers and the caller";
    }
  }
}

// Differenced samples are deflated for runs, to fewer bytes than the
// string search makes of them; where runs save too little (text, which
// repeats in strings), a piece is deflated again with the string search,
// to the very bytes a stream of strings alone makes. Either way the
// stream inflates to its input.
TEST(PieceDeflater, RunsFirstKeepsTheSmallerOfRunsAndStrings) {
  struct Case {
    const char *name;
    Bytes input;
    bool runsWin;
  };
  Bytes mixed = differenced(200000, 31);
  const Bytes text = patterned(200000, 32);
  mixed.insert(mixed.end(), text.begin(), text.end());
  const Case cases[] = {
      {"differences", differenced(600000, 30), true},
      {"text", patterned(600000, 33), false},
      {"differences then text", mixed, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Made strings = makeStream(c.input, 0, {3, 50000, 1});
    const Made runs = makeStream(c.input, 0, {3, 50000, 1}, 7200, SIZE_MAX, Matching::RunsFirst);
    ASSERT_TRUE(strings.finished);
    ASSERT_TRUE(runs.finished);
    const Inflated back = inflateAll(runs.bytes);
    EXPECT_EQ(back.result, Z_STREAM_END);
    EXPECT_EQ(back.bytes, c.input);
    if (c.runsWin)
      EXPECT_LT(runs.bytes.size(), strings.bytes.size() * 15 / 16);
    else
      EXPECT_EQ(runs.bytes, strings.bytes);
  }
}

// Differences that hardly ever repeat a byte four times (a photograph's
// noise) give a search for runs nothing to find: each piece is Huffman
// coded alone, to the bytes zlib makes of it that way.
TEST(PieceDeflater, PiecesWithoutRunsAreHuffmanCodedAlone) {
  std::mt19937 random(40);
  Bytes input(300000);
  for (uint8_t &byte : input) byte = static_cast<uint8_t>(static_cast<int>(random() % 7) - 3);
  const size_t piece = 50000;
  // The stream's head as the deflater is handed it, without its end (the
  // last block and the checksum).
  Bytes expected = makeStream({}, 0, {1, piece, 1}).bytes;
  expected.resize(expected.size() - 6);
  for (size_t at = 0; at < input.size(); at += piece) {
    z_stream zip{};
    ASSERT_EQ(deflateInit2(&zip, 1, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY), Z_OK);
    Bytes out(compressBound(static_cast<uLong>(piece)) + 64);
    zip.next_in = input.data() + at;
    zip.avail_in = static_cast<uInt>(std::min(piece, input.size() - at));
    zip.next_out = out.data();
    zip.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zip, Z_SYNC_FLUSH), Z_OK);
    expected.insert(expected.end(), out.begin(), out.end() - zip.avail_out);
    deflateEnd(&zip);
  }
  const uLong adler = adler32(adler32(0, nullptr, 0), input.data(), static_cast<uInt>(input.size()));
  expected.insert(expected.end(), {0x03, 0x00, static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                                   static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)});
  for (const unsigned threads : {0u, 3u}) {
    const Made made = makeStream(input, 0, {threads, piece, 1}, 7200, SIZE_MAX, Matching::RunsFirst);
    ASSERT_TRUE(made.finished);
    EXPECT_EQ(made.bytes, expected) << threads << " workers";
    EXPECT_EQ(inflateAll(made.bytes).bytes, input);
  }
}

// A flush leaves in the sink everything written so far, on a byte
// boundary; the stream then goes on and ends whole, and the next stream
// goes through the same workers.
TEST(PieceDeflater, AFlushWritesEverythingTakenSoFarAndTheWorkersStay) {
  const Bytes input = patterned(300000, 9);
  Bytes sunk;
  PieceDeflater deflater({3, 40000, 1}, [&](const uint8_t *bytes, size_t length) {
    sunk.insert(sunk.end(), bytes, bytes + length);
    return true;
  });
  // A stream without a head: the zlib header by hand (deflate, 32 KiB).
  sunk = {0x78, 0x01};
  ASSERT_TRUE(deflater.start(adler32(0, nullptr, 0), nullptr, 0));
  ASSERT_TRUE(deflater.write(input.data(), 123457));
  ASSERT_TRUE(deflater.flush());
  const Inflated part = inflateAll(sunk, true);
  EXPECT_EQ(part.bytes, Bytes(input.begin(), input.begin() + 123457));
  ASSERT_TRUE(deflater.write(input.data() + 123457, input.size() - 123457));
  ASSERT_TRUE(deflater.finish());
  const Inflated whole = inflateAll(sunk);
  EXPECT_EQ(whole.result, Z_STREAM_END);
  EXPECT_EQ(whole.bytes, input);
  EXPECT_FALSE(deflater.write(input.data(), 10)) << "an ended stream takes nothing";
  EXPECT_FALSE(deflater.flush());

  // The next stream, by the same workers and pieces, owes nothing to the
  // one before.
  sunk = {0x78, 0x01};
  ASSERT_TRUE(deflater.start(adler32(0, nullptr, 0), nullptr, 0));
  ASSERT_TRUE(deflater.write(input.data() + 1000, 200000));
  ASSERT_TRUE(deflater.finish());
  EXPECT_EQ(inflateAll(sunk).bytes, Bytes(input.begin() + 1000, input.begin() + 201000));
}

// Workers that cannot compress, or a sink that refuses bytes, fail the
// stream: never a short stream that answers success.
TEST(PieceDeflater, FailuresFailTheStream) {
  const Bytes input = noise(600000, 13);
  for (const unsigned threads : {0u, 1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // zlib refuses level 42: neither a worker nor the caller has a
    // compressor.
    Made made = makeStream(input, 1000, {threads, 30000, 42});
    EXPECT_FALSE(made.written);
    EXPECT_FALSE(made.finished);
    // The sink refuses in the middle, in the checksum, and at once.
    const Made whole = makeStream(input, 0, {threads, 30000, 1});
    ASSERT_TRUE(whole.finished);
    for (const size_t refuse : {size_t{200000}, whole.bytes.size() - 2, size_t{0}}) {
      made = makeStream(input, 0, {threads, 30000, 1}, 7200, refuse);
      EXPECT_FALSE(made.finished) << refuse;
      EXPECT_NE(inflateAll(made.bytes).result, Z_STREAM_END) << refuse;
    }
  }
}

}  // namespace
