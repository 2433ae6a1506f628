// The conversion of command data written by the first version of the native
// forms (style-tag references, font names, sizes, spacing, indents, fills,
// strokes and colours, language names) into the current command codes.
#include "IffCommon.h"

namespace talvenor::iff {

// Until the conversion is built, older data reach the host as they are
// stored, as the callers do whenever the conversion yields nothing.
// STAND-IN: text version conversion
bool convertVersion1(LoadContext &, std::span<const uint8_t>, std::vector<uint8_t> &) { return false; }

}  // namespace talvenor::iff
