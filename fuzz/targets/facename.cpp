// Face names as the name records of a font hold them: the payload's first
// six bytes are the record's platform, encoding and language ids (big
// endian), the seventh the size of the field the name goes into, the rest
// the record's string. Whatever the record holds, the field ends in a zero
// within its size and holds well-formed UTF-8, before and after trimming.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

constexpr size_t kIds = 7;

uint16_t idAt(Bytes payload, size_t at) { return static_cast<uint16_t>(payload[at] << 8 | payload[at + 1]); }

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool wellFormed(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    if (!length || at + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    at += length;
  }
  return true;
}

}  // namespace

void Run(Bytes payload) {
  if (payload.size() < kIds) return;
  AppRecord record;
  if (!record) return;
  TVD_Display display{};
  display.app = record.get();
  const Bytes text = payload.subspan(kIds);
  // The string on the heap at its own length, so that a read past it is seen.
  std::vector<FT_Byte> string(text.begin(), text.end());
  FT_SfntName name{};
  name.platform_id = idAt(payload, 0);
  name.encoding_id = idAt(payload, 2);
  name.language_id = idAt(payload, 4);
  name.string = string.empty() ? nullptr : string.data();
  name.string_len = static_cast<FT_UInt>(string.size());
  const size_t size = payload[6] % TVD_FONTTEXT_SIZE + 1;
  const auto out = std::make_unique<char[]>(size);
  out[0] = 0;
  {
    FailingAllocations failing;
    if (fromsfntstring(&display, out.get(), static_cast<int32_t>(size), &name) != out.get())
      Fail("the field is not answered");
  }
  const size_t length = strnlen(out.get(), size);
  if (length == size) Fail("the field does not end within its size");
  if (!wellFormed({out.get(), length})) Fail("the field is no well-formed UTF-8");
  if (cleanname(out.get()) != static_cast<int32_t>(std::strlen(out.get()))) Fail("trimming answers another length");
  const std::string_view trimmed(out.get());
  if (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.back() == ' ')) Fail("blanks left at an end");
  if (!wellFormed(trimmed)) Fail("trimming broke a character");
}

}  // namespace talvenor::fuzz
