// The Pixmural filter through the module loader, against the bitmap host
// of the TIFF tests: Mac paint files made here row by row, plain and in a
// MacBinary wrapper, the file check, and files cut short.
#include <gtest/gtest.h>

#include <cstring>

#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

class PixmuralTest : public filtertest::FilterTest {
 protected:
  PixmuralTest() : FilterTest("Pixmural") {}
};

// A plain file: the 512-byte header (version 2), then the coded rows; the
// rows not given are white runs.
Bytes paint(const std::vector<Bytes> &rows) {
  Bytes file(512, 0);
  file[3] = 2;
  for (size_t y = 0; y < 720; ++y) {
    const Bytes row = y < rows.size() ? rows[y] : Bytes{0xB9, 0x00};
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

Bytes wrapped(const Bytes &plain) {
  Bytes mac(128, 0);
  mac[1] = 5;  // the name's length, then the name
  std::memcpy(mac.data() + 2, "paint", 5);
  std::memcpy(mac.data() + 65, "PNTGMPNT", 8);
  mac.insert(mac.end(), plain.begin(), plain.end());
  return mac;
}

// Row y of the bitmap as 72 bytes of 8 pixels, a set bit black.
Bytes packedRow(const Bitmap &b, size_t y) {
  Bytes out(72, 0);
  for (size_t x = 0; x < 576; ++x)
    if (b.pixels[y * 576 + x]) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return out;
}

TEST_F(PixmuralTest, RowsDecodeAsCounted) {
  Bytes literalPast = {0x7F};  // a literal of 128 bytes: 72 kept, 56 dropped
  for (int i = 0; i < 128; ++i) literalPast.push_back(static_cast<uint8_t>(i));
  Bytes mixed = {0x80, 0x00, 0xAA, 0x80, 0xBB, 0x0F};  // 0x80 passed over; 1 literal byte; 70 x 0x0F
  mixed.push_back(0x00);
  mixed.push_back(0x55);  // the last byte: one literal
  const std::vector<Bytes> rows = {{0xB9, 0xFF}, {0x81, 0x00}, literalPast, mixed, {0xB9, 0xFF}};
  Bytes expectLiteral(72), expectMixed(72, 0x0F);
  for (int i = 0; i < 72; ++i) expectLiteral[i] = static_cast<uint8_t>(i);
  expectMixed[0] = 0xAA;
  expectMixed[71] = 0x55;
  for (const Bytes &file : {paint(rows), wrapped(paint(rows))}) {
    Bitmap *b = load(file);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->model, TVD_BITMAP_BW);
    EXPECT_EQ(b->width, 576);
    EXPECT_EQ(b->height, 720);
    EXPECT_EQ(b->xdpi, 72);
    EXPECT_EQ(b->ydpi, 72);
    EXPECT_EQ(packedRow(*b, 0), Bytes(72, 0xFF)) << "0xB9 0xFF: a black row";
    EXPECT_EQ(packedRow(*b, 1), Bytes(72, 0)) << "0x81 0x00: a white row";
    EXPECT_EQ(packedRow(*b, 2), expectLiteral) << "a literal past the row keeps its first 72";
    EXPECT_EQ(packedRow(*b, 3), expectMixed) << "0x80 changes nothing";
    EXPECT_EQ(packedRow(*b, 4), Bytes(72, 0xFF)) << "the next row starts after the dropped bytes";
    EXPECT_EQ(packedRow(*b, 719), Bytes(72, 0));
  }
}

TEST_F(PixmuralTest, FilesCutShortFail) {
  const Bytes whole = paint({});
  const struct {
    const char *name;
    Bytes file;
  } cases[] = {
      {"512 zero bytes and nothing else", Bytes(512, 0)},
      {"the last row missing", Bytes(whole.begin(), whole.end() - 2)},
      {"a run's byte missing", Bytes(whole.begin(), whole.end() - 1)},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(load(c.file), nullptr) << c.name;
    EXPECT_EQ(host.live(), 0u) << c.name;
  }
}

TEST_F(PixmuralTest, LoadcheckTellsMaybeAndYes) {
  Bytes version2(256, 0xEE);
  version2[0] = version2[1] = version2[2] = 0;
  version2[3] = 2;
  Bytes zeros(512, 0);
  Bytes notZeros(512, 0);
  notZeros[300] = 1;
  Bytes mac = wrapped(Bytes(512, 0));
  Bytes big(256, 0);
  big[3] = 5;
  const struct {
    const char *name;
    Bytes header;
    intptr_t length;
    uintptr_t answer;
  } cases[] = {
      {"version 2", version2, 256, MODCHECK_MAYBE},   {"version 2, no length", version2, -1, MODCHECK_MAYBE},
      {"512 zero bytes", zeros, 512, MODCHECK_MAYBE}, {"zeros but one", notZeros, 512, MODCHECK_NO},
      {"MacBinary of PNTG", mac, 256, MODCHECK_YES},  {"MacBinary of PNTG, 129 bytes", mac, 129, MODCHECK_NO},
      {"version 5", big, 256, MODCHECK_NO},           {"four bytes", version2, 4, MODCHECK_NO},
  };
  for (const auto &c : cases) EXPECT_EQ(loadcheck(c.header, c.length), c.answer) << c.name;
}

}  // namespace
