// The PackBits packer against hand-counted rows, and every packed row
// unpacked to what went in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitmapCommon.h"

namespace {

using talvenor::bitmap::packBitsRow;
using talvenor::bitmap::unpackBits;

std::vector<uint8_t> bytes(const std::string &text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> packed(const std::vector<uint8_t> &row) {
  std::vector<uint8_t> out;
  packBitsRow(row, out);
  return out;
}

TEST(PackBits, RowsPackAsCounted) {
  // A literal of n bytes starts with n - 1, a run of n with 257 - n. Inside a literal a pair is
  // not worth a run: "abbc" takes 5 bytes as one literal but would take 6 if split into a, bb and
  // c.
  const struct {
    const char *name;
    std::vector<uint8_t> row, expected;
  } cases[] = {
      {"one byte", bytes("a"), {0, 'a'}},
      {"two equal bytes at the start run", bytes("aa"), {0xFF, 'a'}},
      {"two equal bytes inside a literal stay", bytes("abbc"), {3, 'a', 'b', 'b', 'c'}},
      {"three equal bytes end the literal", bytes("abbbc"), {0, 'a', 0xFE, 'b', 0, 'c'}},
      {"a run of 128", std::vector<uint8_t>(128, 7), {0x81, 7}},
      {"a run of 129 splits", std::vector<uint8_t>(129, 7), {0x81, 7, 0, 7}},
  };
  for (const auto &c : cases) EXPECT_EQ(packed(c.row), c.expected) << c.name;
}

TEST(PackBits, LiteralsSplitAt128AndEveryRowComesBack) {
  std::vector<uint8_t> rising(300);
  // Neighbours differ by 7 modulo 251, so there are no runs and the 300 bytes split into literals
  // of 128, 128 and 44. The second header follows the first and its 128 bytes, at 129.
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<uint8_t>(i * 7 % 251);
  const std::vector<uint8_t> out = packed(rising);
  ASSERT_GT(out.size(), 130u);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[129], 127);

  std::vector<std::vector<uint8_t>> rows = {rising, bytes("aabbbbccccccccdxdxdxeeee"), std::vector<uint8_t>(1000, 0)};
  // The last row gets 600 bytes in runs of five, cycling through 0, 1 and 2, and keeps 400 zeros
  // at its end, a run that has to be split several times.
  for (size_t n = 0; n < 600; ++n) rows.back()[n] = static_cast<uint8_t>(n / 5 % 3);
  for (const auto &row : rows) {
    std::vector<uint8_t> back(row.size());
    // The buffer is exactly as long as the row, so the count shows that unpacking filled it and
    // the comparison that it filled it rightly.
    EXPECT_EQ(unpackBits(packed(row), back), row.size());
    EXPECT_EQ(back, row);
  }
}

TEST(PackBits, UnpackingStopsAtTheBufferAndSkips128) {
  // The filler 0xEE occurs nowhere in the data, so a byte left unwritten would show.
  std::vector<uint8_t> out(4, 0xEE);
  // 128 is nothing; a run of 3 'x'; a literal of 5 of which only one fits.
  const std::vector<uint8_t> data = {128, 0xFE, 'x', 4, 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(unpackBits(data, out), 4u);
  EXPECT_EQ(out, bytes("xxxa"));
  // A literal whose bytes are missing copies what there is.
  std::vector<uint8_t> wide(8, 0);
  // Header 5 promises six bytes but one follows, so one is written. The run below lacks the byte
  // to repeat and writes nothing.
  EXPECT_EQ(unpackBits(std::vector<uint8_t>{5, 'q'}, wide), 1u);
  EXPECT_EQ(unpackBits(std::vector<uint8_t>{0xFE}, wide), 0u);
}

}  // namespace
