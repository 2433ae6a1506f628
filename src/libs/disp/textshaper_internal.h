// What the text shaper's files share: the Unicode property tables, made by
// scripts/gen-unicode-tables.py into textshaper_tables.cpp, and their
// look-ups.
#ifndef TALVENOR_DISP_TEXTSHAPER_INTERNAL_H
#define TALVENOR_DISP_TEXTSHAPER_INTERNAL_H

#include <cstdint>
#include <span>

namespace talvenor::disp::shaper {

// A range of code points by its first one, up to the next range's first;
// in the mirroring table a code point and its mirror.
struct UnicodeRange {
  uint32_t first;
  uint32_t value;
};

// Ascending by first code point, each ending with a range at 0x1FFFFF.
extern const std::span<const UnicodeRange> general_category_data;
extern const std::span<const UnicodeRange> combining_class_data;
extern const std::span<const UnicodeRange> unicode_script_data;
extern const std::span<const UnicodeRange> eastasian_width_data;
extern const std::span<const UnicodeRange> bidi_class_data;
// Ascending by code point, exact matches only.
extern const std::span<const UnicodeRange> bidi_mirroring_data;

// The value of the range whose first code point is the largest not above
// `code`.
inline uint32_t rangeValue(std::span<const UnicodeRange> table, uint32_t code) {
  size_t low = 0, high = table.size();  // the answer lies in [low, high)
  while (high - low > 1) {
    const size_t middle = low + (high - low) / 2;
    if (table[middle].first <= code)
      low = middle;
    else
      high = middle;
  }
  return table.empty() ? 0 : table[low].value;
}

// The mirror of `code`, or nothing (false).
inline bool mirrorOf(uint32_t code, uint32_t &mirror) {
  size_t low = 0, high = bidi_mirroring_data.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (bidi_mirroring_data[middle].first < code)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == bidi_mirroring_data.size() || bidi_mirroring_data[low].first != code) return false;
  mirror = bidi_mirroring_data[low].value;
  return true;
}

}  // namespace talvenor::disp::shaper

#endif
