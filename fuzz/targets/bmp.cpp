// BMP files: the payload is read by the BMP filter into the bitmap host of
// the filters' tests, written again and read back; a payload whose first
// byte is odd is taken in the headerless form, as the clipboard hands it.
#include "bitmap_filter.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const bool headerless = !payload.empty() && (payload[0] & 1);
  const TagItem tags[] = {{headerless ? TAG_USER + 0xDA : TAG_IGNORE, 0}, {TAG_END, 0}};
  RunBitmapFilter("BMP", headerless ? payload.subspan(1) : payload, tags);
}

}  // namespace talvenor::fuzz
