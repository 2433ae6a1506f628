// Old native text data: every conversion ends on any input, reads it only
// within its bounds (the sanitizers watch), and makes command data whose
// items all read back whole.
#include "TalvenorApp.h"
#include "harness.h"
#include "textversion.h"

namespace talvenor::fuzz {

namespace {

namespace iff = talvenor::iff;

uint32_t resolve(void *, uint32_t id) { return id ^ 0x5A5A; }

bool carryOn(void *, uint32_t) { return true; }

void checkWhole(const iff::ConvertedText &out) {
  const uint8_t *cursor = out.bytes.get();
  auto remaining = static_cast<int32_t>(out.length);
  uint32_t values[4] = {};
  while (remaining > 0) {
    if (!TV_GetVNumArray(&cursor, &remaining, values)) Fail("a conversion made an item that does not read back");
    if (values[0]) continue;
    cursor += values[3];
    remaining -= static_cast<int32_t>(values[3]);
  }
}

}  // namespace

void Run(Bytes payload) {
  FailingAllocations failing;
  for (uint32_t version : {1u, 2u}) {
    for (uint32_t revision : {0u, 1u}) {
      iff::TextConversion how{version == 1 && revision == 1, carryOn, resolve, nullptr};
      iff::ConvertedText out;
      if (iff::convertText(version, revision, payload, how, out) && out.bytes) checkWhole(out);
    }
  }
}

}  // namespace talvenor::fuzz
