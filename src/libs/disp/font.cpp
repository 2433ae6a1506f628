// Fonts: the font catalogue with its cache and folder scans, face names and
// classes, font data, glyphs and the glyph cache, and the metric queries.
#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr char kFallbackFont[] = "Helvetica";

}  // namespace

// STAND-IN: font catalogue
int32_t initfonts(TVD_Display *) { return 1; }

// STAND-IN: font catalogue
void cleanupfonts(TVD_Display *) {}

// With no font catalogued every default is the fallback name.
// STAND-IN: font catalogue
void setdefaultfont(TVD_Display *display, const char *) {
  TV_strncpy(display->defaultfont, kFallbackFont, TVD_FONTNAME_SIZE);
}

// No output selects a font yet.
// STAND-IN: glyph data
int32_t closecurrentfont(TVD_Output *) { return 0; }
