// The fill and stroke records of the PostScript driver, read from the paint
// of each painting. Until they are read, the reader refuses every paint with
// a debug line, so that the painting command fails.
#include "psdriver.h"

namespace talvenor::ps {

// STAND-IN: PostScript painting
bool ParseFillStrokeAttr(Job &job, const uint8_t *, uint32_t) {
  TV_dprintf(job.app, "PostScript: fill and stroke data are not read yet\n");
  return false;
}

}  // namespace talvenor::ps
