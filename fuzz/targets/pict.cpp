// PICT pictures: the payload is read by the pict-raster filter into the
// bitmap host of the filters' tests, written again and read back.
#include "bitmap_filter.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const TagItem none[] = {{TAG_END, 0}};
  RunBitmapFilter("pict-raster", payload, none);
}

}  // namespace talvenor::fuzz
