// The PDF writer's primitives (number forms, objects, lines, the content
// buffer and the path writer), MD5 and RC4, and the stream plug-ins the
// writer's chain runs through.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/global.h"
#include "memoryfile_fixture.h"
#include "pdf/pdf.h"
#include "tests/program_fixture.h"

namespace {

// Digits are lower case with the high half first, so byte 0xBB gives "bb"; the expected digests
// and ciphertexts below are compared as text and depend on both.
std::string hex(const uint8_t *bytes, size_t length) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string md5(const std::string &text) {
  uint8_t digest[16];
  md5_buffer(text.data(), text.size(), digest);
  return hex(digest, 16);
}

class PDFPrimitives : public ProgramTest {
 protected:
  // The writer gets its application and file before pdf_init runs. If pdf_init fails, the fatal
  // assertion keeps the test body from running, but TearDown still cleans up.
  void SetUp() override {
    ProgramTest::SetUp();
    writer_.app = vlmApp;
    writer_.file = memory_.file();
    ASSERT_EQ(pdf_init(&writer_), 1);
  }
  void TearDown() override {
    pdf_cleanup(&writer_);
    ProgramTest::TearDown();
  }
  // Value-initialised, so the fields SetUp does not set start as zero, false or empty, and
  // pdf_cleanup has defined values to look at even after a failed pdf_init.
  PDFWriter writer_{};
  MemoryFile memory_;
};

TEST_F(PDFPrimitives, NumbersTakeAtMostFiveDecimals) {
  char buffer[32];
  // Coordinates count 1/25400 of a point: 1828800 / 25400 = 72 and 12700 / 25400 = 0.5. A single
  // unit is 0.0000394 points, which five decimals round up to 0.00004.
  EXPECT_STREQ(pdf_ctoa(buffer, 1828800), "72");
  EXPECT_STREQ(pdf_ctoa(buffer, 12700), "0.5");
  EXPECT_STREQ(pdf_ctoa(buffer, 1), "0.00004");
  EXPECT_STREQ(pdf_ctoa(buffer, -1828800), "-72");
  // -1 / 1000000 is -0.000001 and rounds to zero at five decimals. This form keeps the minus sign,
  // while pdf_realtoa drops it, so the two are not interchangeable where bytes are compared.
  EXPECT_STREQ(pdf_dtoa(buffer, -1, 1000000), "-0") << "a negative value that rounds to zero keeps its sign";
  EXPECT_STREQ(pdf_dtoa(buffer, 1, 3), "0.33333");
  EXPECT_STREQ(pdf_realtoa(buffer, 2.0), "2");
  EXPECT_STREQ(pdf_realtoa(buffer, 1 / 25.4), "0.03937");
  EXPECT_STREQ(pdf_realtoa(buffer, 0.0), "0");
  EXPECT_STREQ(pdf_realtoa(buffer, -0.25), "-0.25");
  // 15567660 / 25400 is exactly 612.9, so this case tells cutting off from rounding, which would
  // give 613.
  EXPECT_STREQ(pdf_citoa(buffer, 15567660), "612") << "612.9 points are 612 whole points";
}

// The real form is the framework's "%.6f" (five decimals, halves away
// from zero) with trailing zeros, a bare point and the sign of zero dropped.
TEST_F(PDFPrimitives, RealNumbersMatchTheFrameworksConversion) {
  // The rows sit on the edges of the conversion: 0.000005 is a half and moves away from zero,
  // 0.0000049 falls to "0", and 9.999996 carries through all its digits to "10". At 1e20 the text
  // is "inf" with its sign, while 184467440737 is still written out in full.
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {12.005, "12.005"},
      {0.000005, "0.00001"},
      {0.0000049, "0"},
      {-0.0000049, "0"},
      {-0.000005, "-0.00001"},
      {-0.0, "0"},
      {100.0, "100"},
      {0.1, "0.1"},
      {-12.34567, "-12.34567"},
      {1234.567891, "1234.56789"},
      {0.00001, "0.00001"},
      {9.999996, "10"},
      {1e20, "inf"},
      {-1e20, "-inf"},
      {184467440737.0, "184467440737"},
  };
  char buffer[32];
  for (const auto &c : cases) EXPECT_STREQ(pdf_realtoa(buffer, c.value), c.text) << c.value;
  // Across the values a page's text gives, against the formatter itself.
  for (int32_t coord = -30000000; coord <= 30000000; coord += 7919) {
    // Each coordinate gives three values: the quotient by 25400 reaches about 1181 points either
    // way, and the other two bring different fractions and sizes. The step of 7919 does not land
    // on 0, which the table above covers.
    for (double value : {coord / 25400.0, coord / 997.0, coord * 0.01}) {
      char formatted[64];
      TV_sprintf(formatted, sizeof formatted, "%.6f", value);
      std::string expected = formatted;
      // Zeros may be cut only behind a point; without this check a text such as "100" would shrink
      // to "1". "12.50000" becomes "12.5", and "72.00000" becomes "72." and then loses its point.
      if (expected.find('.') != std::string::npos) {
        expected.erase(expected.find_last_not_of('0') + 1);
        if (expected.back() == '.') expected.pop_back();
      }
      // A small negative value arrives as "-0.00000" and has been trimmed to "-0" by now, so the
      // sign can only be dropped after the trimming.
      if (expected == "-0") expected = "0";
      // The assertion is fatal so that a broken conversion stops at its first value instead of
      // reporting thousands.
      ASSERT_EQ(pdf_realtoa(buffer, value), expected) << value;
    }
  }
}

// An object's number is settled when it is created, its offset only when it is begun. Objects can
// therefore be referred to before they are written, and written in another order than they were
// numbered.
TEST_F(PDFPrimitives, ObjectsAreNumberedInCreationOrder) {
  PDFObjectRef *first = pdf_createobj(&writer_);
  PDFObjectRef *second = pdf_createobj(&writer_);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->number, 1u);
  EXPECT_EQ(second->number, 2u);
  pdf_writestring(&writer_, "xx");
  // The second object goes out first, so that number and file order differ. It starts at 2, behind
  // "xx", and takes 9 + 4 + 4 + 8 = 25 bytes with its line ends, which puts the first object at
  // 27.
  pdf_beginobj(&writer_, second, PDFOBJ_DICTIONARY);
  pdf_endobj(&writer_, second, PDFOBJ_DICTIONARY);
  pdf_beginobj(&writer_, first, PDFOBJ_ARRAY);
  pdf_endobj(&writer_, first, PDFOBJ_ARRAY);
  EXPECT_EQ(memory_.text(), "xx2 0 obj\r\n<<\r\n>>\r\nendobj\r\n1 0 obj\r\n[\r\n]\r\nendobj\r\n");
  EXPECT_EQ(second->offset, 2u);
  EXPECT_EQ(first->offset, 27u);
}

TEST_F(PDFPrimitives, LongFormattedLinesAreWrittenWhole) {
  const std::string title(600, 'a');
  pdf_writelinef(&writer_, "/Title (%s)", title.c_str());
  EXPECT_EQ(memory_.text(), "/Title (" + title + ")\r\n");
  // The refusal is an answer of -1 and nothing more: the check of the failed flag at the end shows
  // that a line offered outside a page does not spoil the writer.
  EXPECT_EQ(pdf_bufferline(&writer_, "q"), -1) << "no content buffer outside a page";
  // Setting the flag by hand stands for an open page, so the content buffer can be looked at
  // without the output a real page would add.
  writer_.hascontent = true;
  pdf_bufferlinef(&writer_, "(%s) Tj", title.c_str());
  EXPECT_EQ(writer_.content, "(" + title + ") Tj\r\n");
  EXPECT_FALSE(writer_.failed);
}

TEST_F(PDFPrimitives, AFailedWriteMarksTheWriter) {
  // Eight bytes hold the first line, "%PDF" with CR LF being 6, but not the second, which needs 10
  // where 2 are left. The same writer is thus seen before and after its file runs full.
  uint8_t block[8];
  FileHandle *small = TV_OpenMemoryFile(vlmApp, block, OSFILE_MODE_CREATE, FHOPEN_Capacity, sizeof block, TAG_END);
  ASSERT_NE(small, nullptr);
  writer_.file = small;
  EXPECT_GT(pdf_writeline(&writer_, "%PDF"), 0);
  EXPECT_FALSE(writer_.failed);
  EXPECT_EQ(pdf_writeline(&writer_, "%PDF-1.7"), 0);
  EXPECT_TRUE(writer_.failed);
  TV_CloseFile(small);
}

// A path of 32-bit elements: type word, two bytes of nothing, coordinates.
void addPoint(std::vector<uint8_t> &path, uint16_t type, int32_t x, int32_t y) {
  const size_t at = path.size();
  // An element takes 12 bytes: the type at 0, the coordinates at 4 and 8. Growing the vector fills
  // the new bytes with zero, so the two unused ones at offset 2 have a fixed value.
  path.resize(at + 12);
  std::memcpy(&path[at], &type, 2);
  std::memcpy(&path[at + 4], &x, 4);
  std::memcpy(&path[at + 8], &y, 4);
}

TEST_F(PDFPrimitives, PathsMapToPointsFromTheBottomAndBreakLongLines) {
  // The page is 612 by 792 points in units of 1/25400. Heights in a path count down from the top
  // and PDF counts up from the bottom, so y = 0 becomes 792 and y = 72 becomes 792 - 72 = 720.
  writer_.pagerect = writer_.pagebox = {0, 0, 612 * 25400, 792 * 25400};
  writer_.hascontent = true;
  std::vector<uint8_t> path;
  addPoint(path, TVD_PATH_MOVETO, 0, 0);
  addPoint(path, TVD_PATH_LINETO, 1828800, 1828800);
  // A closing element is its type word alone, without coordinates, so the path is 12 + 12 + 2 = 26
  // bytes long. A 16-bit variable is needed here because exactly its two bytes are copied.
  const uint16_t close = TVD_PATH_CLOSEPATH;
  path.insert(path.end(), reinterpret_cast<const uint8_t *>(&close), reinterpret_cast<const uint8_t *>(&close) + 2);
  ASSERT_EQ(pdf_outputpath(&writer_, path.data(), static_cast<uint32_t>(path.size())), 1);
  EXPECT_EQ(writer_.content, "0 792 m 72 720 l h\r\n");

  writer_.content.clear();
  path.clear();
  // The points lie half a unit of a point apart, so items differ in length: "10 782 l " has 9
  // characters, "10.5 781.5 l " has 13. The hundred items come to about 1080 characters, enough
  // for several lines, and no item is long enough to carry a line from 240 to 260.
  for (int i = 0; i < 100; ++i) addPoint(path, TVD_PATH_LINETO, 12700 * i, 12700 * i);
  pdf_outputpath(&writer_, path.data(), static_cast<uint32_t>(path.size()));
  // Every line but the last passes 240 bytes by less than one item.
  size_t lines = 0;
  for (size_t start = 0; start < writer_.content.size(); ++lines) {
    const size_t end = writer_.content.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end + 2 < writer_.content.size()) {
      EXPECT_GT(end - start, 240u);
      EXPECT_LT(end - start, 260u);
    }
    start = end + 2;
  }
  // The last line is excused from the length check, so output without any break would pass the
  // loop; this count rules that out.
  EXPECT_GT(lines, 2u);
}

// ----------------------------------------------------------- MD5 and RC4

TEST(MD5, TheSuiteOfTheStandard) {
  // The lengths matter as well as the texts. MD5 works on blocks of 64 bytes and appends a marker
  // byte and 8 bytes of length: 62 characters still fit one block but their padding does not, and
  // 80 characters fill a block and leave 16 over.
  const std::pair<std::string, std::string> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto &[text, digest] : suite) EXPECT_EQ(md5(text), digest) << text;
}

TEST(MD5, PiecesGiveTheDigestOfTheWhole) {
  std::string text;
  // Since 7 and 256 share no factor, the thousand bytes run through every byte value, zero and
  // those above 127 included.
  for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7 + 3);
  const std::string whole = md5(text);
  // The sizes surround the block of 64 bytes: 63 leaves the context one byte short, 64 fills it
  // exactly and 65 spills one byte into the next block. Each size starts with a fresh context, as
  // a finished one has no state left to continue from.
  for (size_t piece : {1, 63, 64, 65}) {
    md5_ctx context;
    md5_init_ctx(&context);
    for (size_t at = 0; at < text.size(); at += piece)
      md5_process_bytes(text.data() + at, std::min(piece, text.size() - at), &context);
    uint8_t digest[16];
    md5_finish_ctx(&context, digest);
    EXPECT_EQ(hex(digest, 16), whole) << "pieces of " << piece;
  }
  // 56 bytes waiting at the end take a second padding block.
  EXPECT_EQ(md5(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(RC4, EnciphersAsPublishedAndTwiceGivesTheText) {
  const std::string key = "Key", text = "Plaintext";
  std::vector<uint8_t> out(text.size());
  rc4_encrypt_buffer(reinterpret_cast<const uint8_t *>(key.data()), 3, reinterpret_cast<const uint8_t *>(text.data()),
                     static_cast<uint32_t>(text.size()), out.data());
  EXPECT_EQ(hex(out.data(), out.size()), "bbf316e8d940af0ad3");
  // RC4 combines the text with a key stream by exclusive or, so the same call deciphers. This
  // depends on each call starting the key stream anew, and it also shows that input and output may
  // be the same buffer.
  rc4_encrypt_buffer(reinterpret_cast<const uint8_t *>(key.data()), 3, out.data(), static_cast<uint32_t>(out.size()),
                     out.data());
  EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

// -------------------------------------------------------- stream plug-ins

class StreamPlugins : public ProgramTest {
 protected:
  // The text a stream writes for data given in pieces of `piece` bytes.
  std::string encode(const char *module, const std::string &data, size_t piece = 0, const TagItem *tags = nullptr) {
    // The target is declared before the stream is opened and outlives it, because the stream
    // writes into it until it is closed.
    MemoryFile target;
    FileHandle *stream = TV_OpenStreamA(vlmApp, module, OSFILE_MODE_CREATE, target.file(), tags);
    if (!stream) return "<not opened>";
    // A piece of 0 asks for a single write of everything. Empty data gets a step of 1, yet the
    // loop does not run, so the result is just what opening and closing a stream produce.
    if (piece == 0) piece = data.size() ? data.size() : 1;
    for (size_t at = 0; at < data.size(); at += piece)
      if (!TV_WriteFile(stream, data.data() + at, static_cast<uint32_t>(std::min(piece, data.size() - at))))
        return "<write failed>";
    // Closing has to come before the text is fetched: only then can the stream know that the data
    // has ended and write an incomplete group and its end mark.
    TV_CloseFile(stream);
    return target.text();
  }
};

TEST_F(StreamPlugins, Base85) {
  // Four bytes become five digits, and a rest of n bytes becomes n + 1. The byte FF counts as
  // FF000000 = 4278190080, whose first two digits in base 85 are both 81, and "!" + 81 is "r". The
  // short form "z" is for four zero bytes only: a lone zero gives "!!", and five give "z!!".
  const struct {
    std::string data, text;
  } cases[] = {
      {"", "~>\r\n"},       {std::string(4, '\0'), "z~>\r\n"}, {std::string(1, '\0'), "!!~>\r\n"},
      {"\xFF", "rr~>\r\n"}, {"Man ", "9jqo^~>\r\n"},           {std::string(5, '\0'), "z!!~>\r\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(encode("base85-stream", c.data), c.text) << c.text;
    // Pieces of 1 to 3 bytes are smaller than a group, so the stream has to carry a started group
    // from one write to the next and still give the same text.
    for (size_t piece : {1, 2, 3}) EXPECT_EQ(encode("base85-stream", c.data, piece), c.text) << c.text << piece;
  }
  // A line breaks after the group that takes it past 239 characters.
  const std::string text = encode("base85-stream", std::string(4 * 60, '\x01'));
  EXPECT_EQ(text.find("\r\n"), 240u);
  EXPECT_EQ(text.substr(text.size() - 4), "~>\r\n");
}

TEST_F(StreamPlugins, HexLinesHold240Digits) {
  // 120 bytes fill one line exactly, which shows that the break follows the 240th digit at once
  // and that the end mark then adds no empty line before itself.
  const std::string data(120, '\xA5');
  std::string digits;
  for (int i = 0; i < 120; ++i) digits += "A5";
  EXPECT_EQ(encode("hex-stream", data), digits + "\r\n>\r\n");
  EXPECT_EQ(encode("hex-stream", ""), ">\r\n");
}

TEST_F(StreamPlugins, ARC4EnciphersAcrossWritesAndFlushes) {
  const std::string key = "Key";
  // The key travels as an address with a separate length, so no terminating zero is needed, and
  // the string behind it has to live at least as long as the tags are used.
  const TagItem tags[] = {
      {MODTAG_StreamKey, reinterpret_cast<uintptr_t>(key.data())}, {MODTAG_StreamKeyLength, 3}, {TAG_END, 0}};
  const std::string whole = encode("ARC4", "Plaintext", 0, tags);
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t *>(whole.data()), whole.size()), "bbf316e8d940af0ad3");
  // One byte per write shows that the key stream runs on between writes; starting it again each
  // time would encipher all nine letters with the same key byte.
  EXPECT_EQ(encode("ARC4", "Plaintext", 1, tags), whole);

  MemoryFile target;
  FileHandle *stream = TV_OpenStreamA(vlmApp, "ARC4", OSFILE_MODE_CREATE, target.file(), tags);
  ASSERT_NE(stream, nullptr);
  TV_WriteFile(stream, "Plain", 5);
  // A flush hands the first five bytes to the file but must leave the cipher where it is: the four
  // letters written later have to match the tail of the text enciphered in one go.
  EXPECT_EQ(TV_FlushFile(stream), 1);
  EXPECT_EQ(target.text(), whole.substr(0, 5));
  TV_WriteFile(stream, "text", 4);
  EXPECT_EQ(TV_GetFilePos(stream), 9u);
  TV_CloseFile(stream);
  EXPECT_EQ(target.text(), whole);

  const TagItem empty[] = {
      {MODTAG_StreamKey, reinterpret_cast<uintptr_t>(key.data())}, {MODTAG_StreamKeyLength, 0}, {TAG_END, 0}};
  EXPECT_EQ(encode("ARC4", "Plaintext", 0, empty), "<not opened>") << "no key, no cipher";
  EXPECT_EQ(encode("ARC4", "Plaintext"), "<not opened>");
}

// The third text is past the size from which a stream is deflated in
// pieces on several cores, as a picture's samples are.
TEST_F(StreamPlugins, ZLibWritesWhatInflateReads) {
  std::string data, large;
  for (uint32_t i = 0; i < 100000; ++i) data += static_cast<char>('a' + (i * i) % 26);
  // Overlapping slices of 20000 letters make the bulk, and at every third step a short number
  // comes between them, so the text is not one even repetition. Slices start below 1000, well
  // inside the 100000 letters.
  for (uint32_t i = 0; large.size() < 3000000; ++i) large += i % 3 ? data.substr(i % 1000, 20000) : std::to_string(i);
  for (const std::string &input : {data, std::string(), large}) {
    const std::string compressed = encode("ZLib", input, 7000);
    ASSERT_GT(compressed.size(), 2u);
    // The spare byte lets an output that is one byte too long show as a wrong length, and gives
    // the empty text a real buffer to inflate into.
    std::vector<uint8_t> output(input.size() + 1);
    uLongf length = output.size();
    ASSERT_EQ(uncompress(output.data(), &length, reinterpret_cast<const Bytef *>(compressed.data()), compressed.size()),
              Z_OK);
    EXPECT_EQ(std::string(output.begin(), output.begin() + static_cast<long>(length)), input);
  }
}

// A picture's stream made on one core is the one made on many: the ZLib
// plug-in cuts and primes its pieces alike whatever the workers (it once
// deflated in one pass below three cores, so a PDF's bytes hung on the
// machine). Eight streams open at once under the one core make sure that
// most of them are new, not records kept from streams made before.
TEST_F(StreamPlugins, ZLibGivesTheSameBytesOnOneCoreAsOnMany) {
  std::string data;
  uint32_t seed = 4242;
  for (uint32_t i = 0; data.size() < (size_t{3} << 20); ++i) {
    // Three short rows that compress well are followed by 3000 pseudo-random bytes that hardly
    // compress, so the stream holds both kinds in turn. The top byte of the generator is taken, as
    // its low bits repeat after short cycles.
    if (i % 4 == 3) {
      for (int k = 0; k < 3000; ++k) data += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    } else {
      data += "row " + std::to_string(i * 7 % 1000) + " of the picture; ";
    }
  }
  // The reference has to be made before the process is bound to one core, and it is inflated
  // first, so that the eight streams are compared with bytes known to be right.
  const std::string many = encode("ZLib", data, 7200);
  std::vector<uint8_t> output(data.size() + 1);
  uLongf length = output.size();
  ASSERT_EQ(uncompress(output.data(), &length, reinterpret_cast<const Bytef *>(many.data()), many.size()), Z_OK);
  ASSERT_EQ(std::string(output.begin(), output.begin() + static_cast<long>(length)), data);

  OneCore core;
  ASSERT_TRUE(core.pinned());
  // The vector has its final size from the start; growing it later could move the files away from
  // under the streams that write to them.
  std::vector<MemoryFile> targets(8);
  std::vector<FileHandle *> streams;
  for (MemoryFile &target : targets)
    streams.push_back(TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_CREATE, target.file(), TAG_END));
  for (size_t at = 0; at < data.size(); at += 7200)
    for (FileHandle *stream : streams)
      if (stream)
        TV_WriteFile(stream, data.data() + at, static_cast<uint32_t>(std::min<size_t>(7200, data.size() - at)));
  for (FileHandle *stream : streams)
    if (stream) TV_CloseFile(stream);
  // A stream that did not open is skipped up to here and asserted on only below, so the others are
  // closed and the cores given back before a fatal assertion can leave the test.
  core.release();
  for (size_t i = 0; i < streams.size(); ++i) {
    ASSERT_NE(streams[i], nullptr) << i;
    // The plain comparison keeps megabytes of compressed data out of the failure message.
    EXPECT_TRUE(targets[i].text() == many) << "stream " << i << " on one core differs from the one on every core";
  }
}

// A stream opened after others have closed, or beside another one still
// open, compresses as a lone stream does: nothing of an earlier text, a
// failed stream or a neighbour reaches its bytes. The second text passes
// the size past which a stream is compressed more quickly, which the next
// stream must not inherit.
TEST_F(StreamPlugins, ZLibStreamsCompressAloneWhateverCameBefore) {
  // The seed changes the order of the font digits, so the two texts differ in content as well as
  // in length and anything carried over would show.
  auto text = [](uint32_t seed, size_t size) {
    std::string data;
    for (uint32_t i = 0; data.size() < size; ++i)
      data += "BT /F" + std::to_string((seed * i) % 7) + " 12 Tf (word) Tj ET\r\n";
    return data;
  };
  auto inflated = [](const std::string &compressed, size_t size) {
    std::vector<uint8_t> output(size + 1);
    uLongf length = output.size();
    if (uncompress(output.data(), &length, reinterpret_cast<const Bytef *>(compressed.data()), compressed.size()) !=
        Z_OK)
      return std::string("<not zlib>");
    return std::string(output.begin(), output.begin() + static_cast<long>(length));
  };
  const std::string first = text(3, 20000), second = text(5, 1200000);
  const std::string alone = encode("ZLib", first);
  ASSERT_EQ(inflated(alone, first.size()), first);
  ASSERT_EQ(inflated(encode("ZLib", second, 4096), second.size()), second);
  EXPECT_EQ(encode("ZLib", first), alone) << "after a longer stream";
  EXPECT_EQ(encode("ZLib", first, 1000), alone) << "in pieces";

  // A stream whose file refused its bytes, then one that writes well.
  uint8_t block[100];
  FileHandle *small = TV_OpenMemoryFile(vlmApp, block, OSFILE_MODE_CREATE, FHOPEN_Capacity, sizeof block, TAG_END);
  FileHandle *failing = TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_CREATE, small, TAG_END);
  ASSERT_NE(failing, nullptr);
  // The answer is not looked at here: what counts is that the stream has met a full file of 100
  // bytes before it is closed, and that the next one shows no trace of it.
  TV_WriteFile(failing, second.data(), static_cast<uint32_t>(second.size()));
  TV_CloseFile(failing);
  TV_CloseFile(small);
  EXPECT_EQ(encode("ZLib", first), alone) << "after a failed stream";

  // Two streams open at once, written in turn and closed in either order.
  for (bool firstClosesFirst : {true, false}) {
    MemoryFile one, two;
    FileHandle *a = TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_CREATE, one.file(), TAG_END);
    FileHandle *b = TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_CREATE, two.file(), TAG_END);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first text is used up after four turns of 5000 bytes. Its stream then stays open and
    // idle while the second goes on for more than 200 turns, so any state they shared would be
    // disturbed before the first is closed.
    for (size_t at = 0; at < second.size(); at += 5000) {
      if (at < first.size())
        TV_WriteFile(a, first.data() + at, static_cast<uint32_t>(std::min<size_t>(5000, first.size() - at)));
      TV_WriteFile(b, second.data() + at, static_cast<uint32_t>(std::min<size_t>(5000, second.size() - at)));
    }
    TV_CloseFile(firstClosesFirst ? a : b);
    TV_CloseFile(firstClosesFirst ? b : a);
    EXPECT_EQ(one.text(), alone) << firstClosesFirst;
    // For the second text no lone stream was kept to compare with, so it is only checked by
    // inflating it.
    EXPECT_EQ(inflated(two.text(), second.size()), second) << firstClosesFirst;
  }
}

TEST_F(StreamPlugins, AFileThatRefusesBytesFailsTheWrite) {
  const std::string key = "Key";
  const TagItem keyed[] = {
      {MODTAG_StreamKey, reinterpret_cast<uintptr_t>(key.data())}, {MODTAG_StreamKeyLength, 3}, {TAG_END, 0}};
  // Bytes that do not compress, so that every plug-in has to write.
  std::string data(40000, '\0');
  uint32_t seed = 12345;
  for (char &byte : data) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  for (const char *module : {"hex-stream", "base85-stream", "ARC4", "ZLib"}) {
    uint8_t block[100];
    FileHandle *small = TV_OpenMemoryFile(vlmApp, block, OSFILE_MODE_CREATE, FHOPEN_Capacity, sizeof block, TAG_END);
    // All four modules get the key tags, which only ARC4 needs; the encoders and ZLib have to open
    // with them just the same.
    FileHandle *stream = TV_OpenStreamA(vlmApp, module, OSFILE_MODE_CREATE, small, keyed);
    ASSERT_NE(stream, nullptr) << module;
    int32_t answer = 1;
    // A stream may hold bytes back before it writes, so one successful write proves nothing. Up to
    // 800000 bytes are offered to a file of 100, and the loop ends at the first refusal.
    for (int i = 0; i < 20 && answer; ++i)
      answer = TV_WriteFile(stream, data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_EQ(answer, 0) << module;
    TV_CloseFile(stream);
    TV_CloseFile(small);
  }
}

// A stream deflated in pieces learns of a refused write only when a piece
// is done: its writes or at the latest its flush answer 0, so that the PDF
// writer, which flushes before it closes, never takes a short stream.
TEST_F(StreamPlugins, ZLibInPiecesReportsARefusedWriteByItsFlush) {
  std::string data(size_t{3} << 20, '\0');
  uint32_t seed = 777;
  for (char &byte : data) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  // The data is 3145728 bytes and does not shrink. The first file, 4194304 bytes, has room for it;
  // the second, 1572864, holds only half.
  for (const size_t capacity : {size_t{4} << 20, size_t{3} << 19}) {
    std::vector<uint8_t> block(capacity);
    FileHandle *file = TV_OpenMemoryFile(vlmApp, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, capacity, TAG_END);
    FileHandle *stream = TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_CREATE, file, TAG_END);
    ASSERT_NE(stream, nullptr);
    bool written = true;
    // The call stands before "&& written", so writing goes on after a refusal and a later success
    // cannot hide the earlier failure.
    for (size_t at = 0; at < data.size(); at += 7200)
      written =
          TV_WriteFile(stream, data.data() + at, static_cast<uint32_t>(std::min<size_t>(7200, data.size() - at))) &&
          written;
    // The 4096 bytes allow for the little that deflate adds to data it cannot compress.
    const bool fits = capacity > data.size() + 4096;
    // The flush is asked only if all writes succeeded; either place may report the failure, and
    // the two together have to agree with whether the file was large enough.
    EXPECT_EQ(written && TV_FlushFile(stream) == 1, fits) << capacity;
    TV_CloseFile(stream);
    if (fits) {
      std::vector<uint8_t> output(data.size() + 1);
      uLongf length = output.size();
      // The file's size is the length of the compressed data, so it is read after the stream has
      // closed and before the file does.
      ASSERT_EQ(uncompress(output.data(), &length, block.data(), TV_GetFileSizeFH(file)), Z_OK);
      EXPECT_EQ(std::string(output.begin(), output.begin() + static_cast<long>(length)), data);
    }
    TV_CloseFile(file);
  }
}

TEST_F(StreamPlugins, StreamsOpenForWritingOrForReadingWhereTheyDecode) {
  MemoryFile target;
  for (const char *module : {"base85-stream", "hex-stream", "ZLib"})
    EXPECT_EQ(TV_OpenStream(vlmApp, module, OSFILE_MODE_UPDATE, target.file(), TAG_END), nullptr) << module;
  EXPECT_EQ(TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_READ, target.file(), TAG_END), nullptr) << "ZLib only writes";
  for (const char *module : {"base85-stream", "hex-stream"}) {
    FileHandle *reading = TV_OpenStream(vlmApp, module, OSFILE_MODE_READ, target.file(), TAG_END);
    ASSERT_NE(reading, nullptr) << module;
    EXPECT_EQ(TV_WriteFile(reading, "ab", 2), 0) << module << ": a reading stream takes no bytes";
    TV_CloseFile(reading);
    FileHandle *writing = TV_OpenStream(vlmApp, module, OSFILE_MODE_CREATE, target.file(), TAG_END);
    ASSERT_NE(writing, nullptr) << module;
    char byte = 0;
    // The count starts at 1 so that the 0 expected below must come from the call itself.
    uint32_t count = 1;
    EXPECT_EQ(TV_ReadFileV(writing, &byte, 1, &count), 0) << module << ": a writing stream hands nothing out";
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(TV_WriteFile(writing, "abcde", 5), 1);
    // Both position and size count the bytes handed in: "abcde" takes ten digits in the hex
    // stream, but the answer is 5.
    EXPECT_EQ(TV_GetFilePos(writing), 5u) << module << ": the bytes written through it";
    EXPECT_EQ(TV_GetFileSizeFH(writing), 5u) << module;
    EXPECT_EQ(TV_SeekFile(writing, 0, OSFILE_SEEK_START), 0) << module << ": an encoder cannot go back";
    TV_CloseFile(writing);
  }
}

// ----------------------------------------------------------- reading back

class StreamReading : public StreamPlugins {
 protected:
  // What a stream opened for reading hands out from the text, read in
  // pieces of `piece` bytes; "<failed>" when a read answers failure.
  std::string decode(const char *module, const std::string &text, size_t piece = 4096, const TagItem *tags = nullptr) {
    // The added zero byte gives an empty text a valid address to open. The length passed is that
    // of the text, so the byte is not part of the file.
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    FileHandle *source = TV_OpenMemoryFile(vlmApp, bytes.data(), OSFILE_MODE_READ, FHOPEN_Length, text.size(), TAG_END);
    if (!source) return "<no file>";
    FileHandle *stream = TV_OpenStreamA(vlmApp, module, OSFILE_MODE_READ, source, tags);
    std::string out = stream ? readAll(stream, piece) : "<not opened>";
    if (stream) TV_CloseFile(stream);
    TV_CloseFile(source);
    return out;
  }

  // A read shorter than asked for marks the end. When the data is an exact multiple of the piece,
  // one more read must succeed with a count of 0. The piece must not be 0, as no count could then
  // be smaller and the loop would not end.
  static std::string readAll(FileHandle *stream, size_t piece) {
    std::string out;
    std::vector<char> buffer(piece);
    for (;;) {
      uint32_t count = 0;
      if (!TV_ReadFileV(stream, buffer.data(), static_cast<uint32_t>(piece), &count)) return "<failed>";
      out.append(buffer.data(), count);
      if (count < piece) return out;
    }
  }

  // Each run of 50 bytes opens with nine zeros, enough to contain a whole aligned group of four
  // and so a "z" in base 85. The seed is local, so the same size gives the same data, and a
  // shorter sample is the start of a longer one.
  static std::string sample(size_t size) {
    std::string data(size, '\0');
    uint32_t seed = 99;
    for (size_t i = 0; i < size; ++i)
      data[i] = i % 50 < 9 ? '\0' : static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    return data;
  }

  // The key is declared before the tags because members are initialised in that order and the tags
  // take its address.
  const std::string key = "Key";
  const TagItem keyed[3] = {
      {MODTAG_StreamKey, reinterpret_cast<uintptr_t>(key.data())}, {MODTAG_StreamKeyLength, 3}, {TAG_END, 0}};
};

// Whatever was written, in whatever pieces, reads back byte for byte.
TEST_F(StreamReading, WhatAStreamWroteReadsBack) {
  for (const char *module : {"base85-stream", "hex-stream", "ARC4"}) {
    const TagItem *tags = std::string(module) == "ARC4" ? keyed : nullptr;
    // Sizes 0 to 5 and 8 cover each rest of a four-byte group, and 121 is one byte more than a hex
    // line holds.
    for (size_t size : {0, 1, 2, 3, 4, 5, 8, 121, 2000, 70000}) {
      const std::string data = sample(size);
      const std::string text = encode(module, data, 0, tags);
      for (size_t piece : {1, 7, 4096}) {
        if (piece == 1 && size > 2000) continue;  // a call per byte: the small sizes show it
        EXPECT_TRUE(decode(module, text, piece, tags) == data) << module << " " << size << " in " << piece;
      }
    }
  }
}

TEST_F(StreamReading, TextsOfTheEncodingsAreReadAsTheirStandardsSay) {
  // "s8W-!" would be 4294967295, the largest 32-bit value, so the last digit one higher is the
  // first that must fail. "rr" followed by zero digits makes 4277994750, just short of FF000000,
  // so a partial group has to be rounded up to give FF. A lone hex digit counts as the high half:
  // "4" is 0x40.
  const struct {
    const char *module;
    std::string text, data;
  } cases[] = {
      {"base85-stream", "9jqo^~>", "Man "},
      {"base85-stream", "9j qo\r\n^\t~>", "Man "},
      {"base85-stream", "z!!~>\r\n", std::string(5, '\0')},
      {"base85-stream", "rr~>", "\xFF"},
      {"base85-stream", "9jqo^", "Man "},  // the end of the file ends the text
      {"base85-stream", "9jqo^~>garbage", "Man "},
      {"base85-stream", "", ""},
      {"base85-stream", "9j{o^~>", "<failed>"},   // not a digit
      {"base85-stream", "9jqo^!~>", "<failed>"},  // a lone last digit
      {"base85-stream", "s8W-\"~>", "<failed>"},  // beyond 32 bits
      {"base85-stream", "9jqo^~x", "<failed>"},   // a broken end mark
      {"base85-stream", "!z!!!~>", "<failed>"},   // "z" inside a group
      {"hex-stream", "48 65\r\n6c6C6F>", "Hello"},
      {"hex-stream", "4>", "\x40"},
      {"hex-stream", "41>42", "A"},
      {"hex-stream", "4G>", "<failed>"},
  };
  for (const auto &c : cases) EXPECT_EQ(decode(c.module, c.text), c.data) << c.module << " " << c.text;
  EXPECT_EQ(decode("ARC4", "Plaintext"), "<not opened>") << "no key, no cipher";
}

// Positions count decoded bytes; going back starts the data again from
// where the stream opened, the bytes before it in the file left alone.
TEST_F(StreamReading, SeekPositionAndSizeAreInTheDecodedBytes) {
  const std::string data = sample(1000);
  for (const char *module : {"base85-stream", "hex-stream", "ARC4"}) {
    SCOPED_TRACE(module);
    const TagItem *tags = std::string(module) == "ARC4" ? keyed : nullptr;
    std::string file = "HEADER" + encode(module, data, 0, tags);
    FileHandle *source = TV_OpenMemoryFile(vlmApp, file.data(), OSFILE_MODE_READ, FHOPEN_Length, file.size(), TAG_END);
    ASSERT_NE(source, nullptr);
    // The stream is opened with the file standing behind "HEADER", so a return to decoded position
    // 0 must lead to byte 6 of the file, not to its start.
    ASSERT_EQ(TV_SeekFile(source, 6, OSFILE_SEEK_START), 1);
    FileHandle *stream = TV_OpenStreamA(vlmApp, module, OSFILE_MODE_READ, source, tags);
    ASSERT_NE(stream, nullptr);
    char bytes[10];
    ASSERT_EQ(TV_ReadFile(stream, bytes, 3), 1);
    EXPECT_EQ(std::string(bytes, 3), data.substr(0, 3));
    EXPECT_EQ(TV_GetFileSizeFH(stream), 1000u);
    EXPECT_EQ(TV_GetFilePos(stream), 3u) << "finding the size leaves the position";
    ASSERT_EQ(TV_SeekFile(stream, 500, OSFILE_SEEK_START), 1);
    ASSERT_EQ(TV_ReadFile(stream, bytes, 10), 1);
    EXPECT_EQ(std::string(bytes, 10), data.substr(500, 10));
    EXPECT_EQ(TV_GetFilePos(stream), 510u);
    // 510 - 505 = 5 lies behind the current position, so the decoder has to begin again; for ARC4
    // this means the key stream too, or the byte would not match.
    ASSERT_EQ(TV_SeekFile(stream, -505, OSFILE_SEEK_CURRENT), 1);
    ASSERT_EQ(TV_ReadFile(stream, bytes, 1), 1);
    EXPECT_EQ(bytes[0], data[5]);
    ASSERT_EQ(TV_SeekFile(stream, -1, OSFILE_SEEK_END), 1);
    ASSERT_EQ(TV_ReadFile(stream, bytes, 1), 1);
    EXPECT_EQ(bytes[0], data[999]);
    // TV_ReadFile answers 0 when it cannot deliver what was asked, unlike TV_ReadFileV, which
    // readAll relies on to succeed with a short count at the end.
    EXPECT_EQ(TV_ReadFile(stream, bytes, 1), 0) << "nothing after the end";
    EXPECT_EQ(TV_SeekFile(stream, 1001, OSFILE_SEEK_START), 0) << "past the end";
    EXPECT_EQ(TV_SeekFile(stream, -1, OSFILE_SEEK_START), 0);
    TV_CloseFile(stream);
    TV_CloseFile(source);
  }
}

}  // namespace
