// The display context: the library's process-wide state, its start and end,
// its resource file and printer-driver family, and the default font name.
#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::appOf;

constexpr char kResourceFile[] = "TalvenorDisp.rsc";
constexpr uint32_t kAnyPrinterSubtype = 7;

// Without a printer driver the list stays NULL: the display still starts,
// and the outputs that need a driver do not open.
void openPrinterDrivers(TVD_Display &display) {
  display.printerdrivers = TV_OpenModuleA(display.app, MODTYPE_PRINTER, kAnyPrinterSubtype, nullptr);
  if (display.printerdrivers) TV_SortList(display.printerdrivers, SORT_ASCENDING, SORT_NOCASE);
}

// The parts after the resource file, undone in reverse when one fails.
bool startParts(TVD_Display &display) {
  apphandle app = display.app;
  if (!initcolors(&display)) {
    TV_dprintf(app, "display init color profiles fail\n");
    return false;
  }
  if (!initbitmaps(&display)) {
    TV_dprintf(app, "display init bitmaps fail\n");
    cleanupcolors(&display);
    return false;
  }
  if (!initfonts(&display)) {
    TV_dprintf(app, "display init fonts fail\n");
    cleanupbitmaps();
    cleanupcolors(&display);
    return false;
  }
  // The printer choices are read when printing first needs them
  // (readPrinterChoices): listing them loads CUPS.
  openPrinterDrivers(display);
  initselectfont(&display);
  return true;
}

void freeContext(TVD_Display *display) {
  TV_FreeList(display->outputs);
  TV_MFree(display);
}

}  // namespace

// =================================================================== start, end

TVD_Display *TVD_DisplayInitA(apphandle app, const TagItem *tags) {
  auto *display = static_cast<TVD_Display *>(TV_MAlloc(app, sizeof(TVD_Display)));
  if (!display) {
    TV_dprintf(app, "display init alloc fail\n");
    return nullptr;
  }
  display->app = app;
  display->outlinecapacity = display->outlinecapacity2 = TVD_OUTLINE_POINTS;
  char *path = TV_CreatePath(app, FOLDER_RESOURCES, kResourceFile);
  display->outputs = TV_CreateListA(app, nullptr);
  if (!path || !display->outputs) {
    TV_FreePath(path);
    freeContext(display);
    return nullptr;
  }
  display->rsrc = RSRC_CreateRsrcHandle(app, path);
  if (!display->rsrc) {
    TV_dprintf(app, "display init rsrc load fail '%s'\n", path);
    TV_FreePath(path);
    freeContext(display);
    return nullptr;
  }
  // The library's texts follow the application's language and theme.
  RSRC_ApplyOverlays(app, display->rsrc, path);
  const bool started = startParts(*display);
  TV_FreePath(path);
  if (!started) {
    RSRC_DestroyRsrcHandle(display->rsrc);
    freeContext(display);
    return nullptr;
  }
  TVD_SetDisplayAttrA(display, tags);
  return display;
}

TVD_Display *(TVD_DisplayInit)(apphandle app, ...) {
  COLLECT_TAGS(tags, app, app, "TVD_DisplayInit");
  return TVD_DisplayInitA(app, tags);
}

void TVD_DisplayExit(TVD_Display *display) {
  if (!display) return;
  while (auto *output = static_cast<TVD_Output *>(TV_FirstNode(display->outputs))) TVD_CloseOutput(output);
  TV_FreeList(display->outputs);
  display->outputs = nullptr;
  cleanupselectfont(display);
  cleanupprintsetup(display);
  cleanupfonts(display);
  cleanupbitmaps();
  cleanupcolors(display);
  RSRC_DestroyRsrcHandle(display->rsrc);
  TV_CloseModule(display->printerdrivers);
  TV_MFree(display);
}

// =================================================================== attributes

int32_t TVD_SetDisplayAttrA(TVD_Display *display, const TagItem *tags) {
  if (!display) return 1;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Tag == DISPATTR_DefaultFont) setdefaultfont(display, reinterpret_cast<const char *>(item->ti_Data));
  return 1;
}

int32_t(TVD_SetDisplayAttr)(TVD_Display *display, ...) {
  COLLECT_TAGS(tags, display, appOf(display), "TVD_SetDisplayAttr");
  return TVD_SetDisplayAttrA(display, tags);
}

// The caller's buffer takes TVD_DEFAULTFONT_SIZE bytes, the zero included.
int32_t TVD_GetDisplayAttrA(TVD_Display *display, const TagItem *tags) {
  if (!display) return 1;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Tag == DISPATTR_DefaultFont && item->ti_Data)
      TV_strncpy(reinterpret_cast<char *>(item->ti_Data), display->defaultfont, TVD_DEFAULTFONT_SIZE - 1);
  return 1;
}

int32_t(TVD_GetDisplayAttr)(TVD_Display *display, ...) {
  COLLECT_TAGS(tags, display, appOf(display), "TVD_GetDisplayAttr");
  return TVD_GetDisplayAttrA(display, tags);
}

uintptr_t TVD_GetDisplayAttrTag(TVD_Display *display, uint32_t tag) {
  if (!display || tag != DISPATTR_DefaultFont) return 0;
  return reinterpret_cast<uintptr_t>(display->defaultfont);
}
