// Halftone screens and dithering: screen cells and threshold matrices, the
// ordered and error-diffusion dithers of raster outputs.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// Until screens are built the output keeps the screens it was asked for.
// STAND-IN: halftone screens
int32_t initdither(TVD_Output *output, uint16_t kind, const uint16_t *frequencies, const int32_t *angles,
                   const char *const *spots) {
  output->dithertype = kind;
  for (int i = 0; i < TVD_SCREENS; ++i) {
    TVD_ScreenAttr &screen = output->screens[i];
    screen = TVD_ScreenAttr{frequencies[i], angles[i], 1, 0, {}};
    TV_strncpy(screen.spotname, spots[i], TVD_SPOTNAME_SIZE - 1);
    screen.namelength = static_cast<int32_t>(TV_strlen(screen.spotname));
  }
  return 1;
}

// STAND-IN: halftone screens
void cleanupdither(TVD_Output *) {}
