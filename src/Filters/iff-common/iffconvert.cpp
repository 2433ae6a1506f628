// Command data written by the first version of the native forms (style-tag
// references, font names, sizes, spacing, indents, fills, strokes and
// colours, language names) in the current command codes: the shared text
// version conversion, as the common chunk readers take it.
#include "IffCommon.h"
#include "textversion.h"

namespace talvenor::iff {

bool convertVersion1(LoadContext &, std::span<const uint8_t> data, std::vector<uint8_t> &out) {
  TextConversion how;
  ConvertedText converted;
  if (!convertVersion1(data, how, converted) || !converted.bytes) return false;
  out.assign(converted.bytes.get(), converted.bytes.get() + converted.length);
  return true;
}

}  // namespace talvenor::iff
