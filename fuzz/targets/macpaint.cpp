// Mac paint files: the payload is read by the Pixmural filter into the
// bitmap host of the filters' tests. The filter only loads, so nothing is
// written back.
#include "bitmap_filter.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const TagItem none[] = {{TAG_END, 0}};
  RunBitmapFilter("Pixmural", payload, none);
}

}  // namespace talvenor::fuzz
