// What the PostScript and PDF font programs are made of: the parts of Type 1
// files and the tables of sfnt faces rebuilt into new files.
#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <string_view>

#include "font_internal.h"
#include "fontprogram_internal.h"

namespace font = talvenor::disp::font;

namespace {

constexpr uint8_t kSegmentMarker = 0x80;
constexpr uint8_t kTextSegment = 0x01;
constexpr uint8_t kBinarySegment = 0x02;
constexpr size_t kSegmentHeader = 6;  // marker, type, 32-bit length

// The zeros a Type 1 trailer begins with: the encrypted part never holds
// more than these before it.
constexpr size_t kTrailerZeros = 512;

uint32_t littleEndian32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

std::vector<font::Type1Segment> pfbSegments(std::span<const uint8_t> file) {
  std::vector<font::Type1Segment> segments;
  size_t at = 0;
  while (file.size() - at >= kSegmentHeader && file[at] == kSegmentMarker &&
         (file[at + 1] == kTextSegment || file[at + 1] == kBinarySegment)) {
    const uint32_t length = littleEndian32(file, at + 2);
    if (length > file.size() - at - kSegmentHeader) break;
    segments.push_back({file[at + 1] == kTextSegment ? font::Type1Part::Text : font::Type1Part::Binary,
                        file.subspan(at + kSegmentHeader, length)});
    at += kSegmentHeader + length;
  }
  return segments;
}

bool isBlank(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

int hexValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// Where the encrypted part begins: after the line of "eexec", whose end is
// CR, LF or CR LF; nothing without one.
std::optional<size_t> afterEexecLine(std::string_view text) {
  size_t at = 0;
  while ((at = text.find("eexec", at)) != std::string_view::npos) {
    size_t end = at + 5;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
    if (end < text.size() && (text[end] == '\r' || text[end] == '\n')) {
      if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
      return end + 1;
    }
    at += 5;
  }
  return std::nullopt;
}

// Where the trailer begins: at the first of the zeros before the last
// "cleartomark", counting at most 512 zeros back over blanks and line ends.
size_t trailerStart(std::string_view text, size_t from) {
  const size_t mark = text.rfind("cleartomark");
  if (mark == std::string_view::npos || mark < from) return text.size();
  size_t start = mark, zeros = 0;
  for (size_t at = mark; at > from && zeros < kTrailerZeros; --at) {
    const auto byte = static_cast<uint8_t>(text[at - 1]);
    if (byte == '0') {
      ++zeros;
      start = at - 1;
    } else if (!isBlank(byte)) {
      break;
    }
  }
  return start;
}

// A PFA or plain binary file: clear text, encrypted part, trailer.
std::vector<font::Type1Segment> textSegments(std::span<const uint8_t> file) {
  const std::string_view text(reinterpret_cast<const char *>(file.data()), file.size());
  if (!text.starts_with("%!")) return {};
  const std::optional<size_t> encrypted = afterEexecLine(text);
  if (!encrypted) return {};
  const size_t trailer = trailerStart(text, *encrypted);
  // A hexadecimal encrypted part begins with four hexadecimal digits; the
  // bytes of a binary one would be these by chance one time in 24,000.
  const std::span<const uint8_t> body = file.subspan(*encrypted, trailer - *encrypted);
  const bool hex =
      body.size() >= 4 && std::all_of(body.begin(), body.begin() + 4, [](uint8_t b) { return hexValue(b) >= 0; });
  return {{font::Type1Part::Text, file.first(*encrypted)},
          {hex ? font::Type1Part::Hex : font::Type1Part::Binary, body},
          {font::Type1Part::Text, file.subspan(trailer)}};
}

}  // namespace

std::vector<font::Type1Segment> font::type1Segments(std::span<const uint8_t> file) {
  std::vector<Type1Segment> segments;
  tryAll([&] {
    if (file.size() >= 2 && file[0] == kSegmentMarker)
      segments = pfbSegments(file);
    else
      segments = textSegments(file);
  });
  return segments;
}

std::vector<uint8_t> font::hexBytes(std::span<const uint8_t> text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;
  for (uint8_t byte : text) {
    const int value = hexValue(byte);
    if (value < 0) continue;
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  return bytes;
}

// ------------------------------------------------------------ sfnt files

namespace {

constexpr uint32_t kHead = font::sfntTag("head");
constexpr size_t kAdjustment = 8;  // of the 'head' table
constexpr uint32_t kFileSum = 0xB1B0AFBA;
constexpr size_t kDirectoryHeader = 12, kDirectoryEntry = 16;

void putU32(uint8_t *at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

void putU16(uint8_t *at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

size_t padded(size_t length) { return (length + 3) & ~size_t{3}; }

}  // namespace

std::optional<std::vector<font::SfntTable>> font::sfntTables(FT_Face face, std::span<const uint32_t> keep) {
  if (!face || !FT_IS_SFNT(face)) return std::nullopt;
  FT_ULong count = 0;
  if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0) return std::nullopt;
  std::vector<SfntTable> tables;
  bool ok = true;
  const bool done = tryAll([&] {
    for (FT_UInt i = 0; i < count && ok; ++i) {
      FT_ULong tag = 0, length = 0;
      if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) continue;
      if (!keep.empty() && std::ranges::find(keep, static_cast<uint32_t>(tag)) == keep.end()) continue;
      SfntTable table{static_cast<uint32_t>(tag), std::vector<uint8_t>(length)};
      FT_ULong loaded = length;
      // A table the engine cannot give whole has no place in a program.
      if (length && (FT_Load_Sfnt_Table(face, tag, 0, table.bytes.data(), &loaded) != 0 || loaded != length)) {
        ok = false;
        return;
      }
      tables.push_back(std::move(table));
    }
  });
  if (!done || !ok) return std::nullopt;
  return tables;
}

uint32_t font::sfntChecksum(uint32_t tag, std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (size_t at = 0; at < bytes.size(); at += 4) {
    std::array<uint8_t, 4> word{};
    std::copy_n(bytes.begin() + at, std::min<size_t>(4, bytes.size() - at), word.begin());
    if (tag == kHead && at == kAdjustment) word = {};
    sum += sfntU32(word, 0);
  }
  return sum;
}

std::vector<uint8_t> font::sfntDirectory(uint32_t version, std::vector<SfntTable> &tables) {
  const auto n = static_cast<uint32_t>(tables.size());
  uint32_t power = 0;
  while (n >> (power + 1)) ++power;
  const uint32_t searchRange = n ? 16u << power : 0;
  std::vector<uint8_t> directory(kDirectoryHeader + kDirectoryEntry * n);
  putU32(&directory[0], version);
  putU16(&directory[4], n);
  putU16(&directory[6], searchRange);
  putU16(&directory[8], n ? power : 0);
  putU16(&directory[10], 16 * n - searchRange);
  uint32_t offset = static_cast<uint32_t>(directory.size()), sums = 0;
  SfntTable *head = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    SfntTable &table = tables[i];
    const uint32_t sum = sfntChecksum(table.tag, table.bytes);
    uint8_t *entry = &directory[kDirectoryHeader + kDirectoryEntry * i];
    putU32(entry, table.tag);
    putU32(entry + 4, sum);
    putU32(entry + 8, offset);
    putU32(entry + 12, static_cast<uint32_t>(table.bytes.size()));
    offset += static_cast<uint32_t>(padded(table.bytes.size()));
    sums += sum;
    if (table.tag == kHead && table.bytes.size() >= kAdjustment + 4) head = &table;
  }
  if (head) putU32(&head->bytes[kAdjustment], kFileSum - sums - sfntChecksum(0, directory));
  return directory;
}
