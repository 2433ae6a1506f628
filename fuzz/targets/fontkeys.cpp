// The font settings keys (UPDATEFONTPATHS, SETFONTCACHE, USESYSTEMFONTS,
// SETFONTPATH): the payload is a settings file read into a fresh record,
// whose keys a display with an empty catalogue then reads. What the display
// took is written back as keys and read by a second display alike.
#include <cstring>
#include <string>

#include "font_display.h"

namespace talvenor::fuzz {

namespace {

std::string settingsOf(const TVD_Display &display) {
  return std::to_string(display.usesystemfonts) + " " + std::to_string(display.glyphcachebudget) + " " +
         std::to_string(display.glyphcacherows) + " " + std::to_string(display.openfacelimit) + " " +
         (display.fontfolder ? display.fontfolder : "(none)");
}

}  // namespace

void Run(Bytes payload) {
  const std::string file = WriteFile("input.prefs", payload);
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  if (!TV_LoadSettings(app, file.c_str())) return;
  std::string first;
  {
    FontDisplay display(app);
    if (!display) return;
    int32_t read = 0;
    {
      FailingAllocations failing;
      read = TVD_LoadFontSettings(&display.display);
    }
    if (display.display.usesystemfonts > 1) Fail("the system fonts switch is neither on nor off");
    if (display.display.glyphcachebudget % 1024) Fail("a glyph cache budget of no whole KB");
    if (!read || !TVD_SaveFontSettings(&display.display)) return;
    first = settingsOf(display.display);
  }
  FontDisplay again(app);
  if (!again || !TVD_LoadFontSettings(&again.display)) return;
  if (settingsOf(again.display) != first) Fail("the settings written read back otherwise");
}

}  // namespace talvenor::fuzz
