// Measurements and numbers: the first payload byte picks the unit and its
// flags, the rest is the text read by every expression reader; a value read
// is written again in its unit.
#include <string>

#include "TalvenorApp.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

// Answers words that start with '$' as 2, as a caller's symbols would be.
int32_t symbols(const char *word, void *, double *value) {
  if (word[0] != '$') return 0;
  *value = 2;
  return 1;
}

}  // namespace

void Run(Bytes payload) {
  if (payload.empty()) return;
  const uint16_t unit = static_cast<uint16_t>((payload[0] & 0x0F) | ((payload[0] & 0xC0) << 8));
  const std::string text = Text(payload.subspan(1));
  const uint16_t scales[] = {1, 10, 100, 1000, 10000, 7};
  for (OS_ExpressionWordFunc callback : {static_cast<OS_ExpressionWordFunc>(nullptr), symbols}) {
    const COORD coord = TV_AtoC(text.c_str(), unit, callback, nullptr);
    char written[256];
    if (TV_CtoA(coord, unit, written) > written + sizeof written) Fail("a coordinate's text ran past its buffer");
    TV_AtoF(text.c_str(), callback, nullptr);
    const int32_t value = TV_AtoD(text.c_str(), scales[payload[0] % 6], callback, nullptr);
    TV_DtoA(value, scales[payload[0] % 6], "%", written);
  }
  TV_AtoI(text.c_str());
  TV_AtoH(text.c_str());
}

}  // namespace talvenor::fuzz
