// The font settings keys (UPDATEFONTPATHS, SETFONTCACHE, USESYSTEMFONTS,
// SETFONTPATH): the payload is a settings file read into a fresh record,
// whose keys a display with an empty catalogue then reads. What the display
// took is written back as keys and read by a second display alike.
#include <cstring>
#include <string>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

// A display with the catalogue's lists, empty, and its settings' defaults.
struct Display {
  explicit Display(apphandle app) {
    display.app = app;
    display.fontpaths = TV_CreateList(app, TAG_END);
    display.fonts = TV_CreateList(app, TAG_END);
    display.fontduplicates = TV_CreateList(app, TAG_END);
    display.fontnofaces = TV_CreateList(app, TAG_END);
    display.usesystemfonts = 1;
    display.glyphcachebudget = 512 * 1024;
    display.glyphcacherows = 64;
    display.openfacelimit = 16;
    display.fontfolder = TV_DuplicatePath(app, "/nowhere");
  }
  ~Display() {
    fontpath_remove_all(&display);
    for (List *list : {display.fonts, display.fontduplicates, display.fontnofaces, display.fontpaths})
      TV_FreeList(list);
    TV_FreePath(display.fontfolder);
  }
  Display(const Display &) = delete;
  Display &operator=(const Display &) = delete;

  explicit operator bool() const {
    return display.fontpaths && display.fonts && display.fontduplicates && display.fontnofaces && display.fontfolder;
  }

  TVD_Display display{};
};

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
    Display display(app);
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
  Display again(app);
  if (!again || !TVD_LoadFontSettings(&again.display)) return;
  if (settingsOf(again.display) != first) Fail("the settings written read back otherwise");
}

}  // namespace talvenor::fuzz
