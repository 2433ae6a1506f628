// The colour samples the encoders take from a packed row: for every colour
// model, with and without alpha, inverted or not, the samples a pixel at a
// time would give.
#include <gtest/gtest.h>

#include <vector>

#include "Encoder.h"

namespace {

using talvenor::bitmap::colourSamples;

// A pixel and a sample at a time: alpha first, then the colour samples.
std::vector<uint8_t> sampleBySample(const std::vector<uint8_t> &row, size_t width, unsigned channels, bool alpha,
                                    bool invert) {
  std::vector<uint8_t> samples(width * channels);
  const size_t step = channels + (alpha ? 1 : 0), skip = alpha ? 1 : 0;
  for (size_t x = 0; x < width; ++x)
    for (size_t c = 0; c < channels; ++c) {
      const uint8_t value = row[x * step + skip + c];
      samples[x * channels + c] = invert ? static_cast<uint8_t>(255 - value) : value;
    }
  return samples;
}

TEST(EncoderSamples, EveryModelGivesThePixelsSampleBySample) {
  const struct {
    const char *name;
    unsigned channels;
    bool alpha, invert;
  } cases[] = {
      {"grey", 1, false, false},          {"grey with alpha", 1, true, false},
      {"RGB", 3, false, false},           {"RGB with alpha", 3, true, false},
      {"CMYK inverted", 4, false, true},  {"CMYK with alpha inverted", 4, true, true},
      {"CMYK as it is", 4, false, false}, {"two samples with alpha", 2, true, true},
  };
  for (const auto &c : cases)
    for (size_t width : {1u, 7u, 2400u}) {
      const size_t step = c.channels + (c.alpha ? 1 : 0);
      std::vector<uint8_t> row(width * step);
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + i / 251);
      // A sentinel past the samples shows a write beyond the row.
      std::vector<uint8_t> samples(width * c.channels + 1, 0xA5);
      colourSamples(row.data(), samples.data(), width, c.channels, c.alpha, c.invert);
      EXPECT_EQ(samples.back(), 0xA5) << c.name << ", " << width;
      samples.pop_back();
      EXPECT_EQ(samples, sampleBySample(row, width, c.channels, c.alpha, c.invert)) << c.name << ", " << width;
    }
}

}  // namespace
