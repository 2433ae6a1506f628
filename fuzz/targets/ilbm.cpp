// IFF ILBM files: the payload is read by the iff-ilbm filter into the
// bitmap host of the filters' tests, written again and read back.
#include "bitmap_filter.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const TagItem none[] = {{TAG_END, 0}};
  RunBitmapFilter("iff-ilbm", payload, none);
}

}  // namespace talvenor::fuzz
