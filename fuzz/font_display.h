// A display with an empty font catalogue and the settings' defaults, for
// the targets of the catalogue's readers: taken down as the program ends
// its fonts, without writing the system cache.
#ifndef TALVENOR_FUZZ_FONT_DISPLAY_H
#define TALVENOR_FUZZ_FONT_DISPLAY_H

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

struct FontDisplay {
  explicit FontDisplay(apphandle app) {
    display.app = app;
    display.fontpaths = TV_CreateList(app, TAG_END);
    display.nextfontpathid = 1;
    display.fonts = TV_CreateList(app, TAG_END);
    display.fontduplicates = TV_CreateList(app, TAG_END);
    display.fontnofaces = TV_CreateList(app, TAG_END);
    display.openfaces = TV_CreateList(app, TAG_END);
    display.glyphdata = TV_CreateList(app, TAG_END);
    display.usesystemfonts = 1;
    display.glyphcachebudget = 512 * 1024;
    display.glyphcacherows = 64;
    display.openfacelimit = 16;
    display.fontfolder = TV_DuplicatePath(app, "/nowhere");
  }
  ~FontDisplay() {
    display.systemfontschanged = 0;
    cleanupfonts(&display);
  }
  FontDisplay(const FontDisplay &) = delete;
  FontDisplay &operator=(const FontDisplay &) = delete;

  explicit operator bool() const {
    return display.fontpaths && display.fonts && display.fontduplicates && display.fontnofaces && display.openfaces &&
           display.glyphdata && display.fontfolder;
  }

  TVD_Display display{};
};

}  // namespace talvenor::fuzz

#endif
