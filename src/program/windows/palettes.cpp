
#include "common/global.h"
#include "shell/shell.h"
#include "windows/windows.h"
// The floating palettes' shared life cycle: their preference commands open,
// close and place them from what gd keeps; they are hidden while the
// current window is in proof mode, and the toolbox and the edit palette
// give up what depends on the screen while the program is off it.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kToolbox = PALETTE_COUNT;

// A palette whose window is built: how it opens from its state in gd and
// how it is told the rest of its life.
struct PaletteFuncs {
  void (*open)(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
  void (*position)(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height);
  void (*close)();
  void (*hide)();
  void (*reveal)();
  WindowHandle *(*window)();
};

// The palettes that are not sizeable take no width and height.
template <void (*F)(int16_t, int16_t, int16_t)>
void unsized(int16_t collapsed, int16_t left, int16_t top, int16_t, int16_t) {
  F(collapsed, left, top);
}

const PaletteFuncs kToolboxFuncs = {unsized<open_maintoolbox>, unsized<position_maintoolbox>,
                                    close_maintoolbox,         hide_maintoolbox,
                                    reveal_maintoolbox,        maintoolboxWindow};
const PaletteFuncs kEditFuncs = {unsized<open_editpalette>, unsized<position_editpalette>,
                                 close_editpalette,         hide_editpalette,
                                 reveal_editpalette,        editpaletteWindow};
const PaletteFuncs kScriptFuncs = {open_scriptpalette, position_scriptpalette, close_scriptpalette,
                                   hide_scriptpalette, reveal_scriptpalette,   scriptpaletteWindow};

const PaletteFuncs kPageFuncs = {open_pagepalette, position_pagepalette, close_pagepalette,
                                 hide_pagepalette, reveal_pagepalette,   pagepaletteWindow};

const PaletteFuncs *funcsOf(uint16_t palette) {
  if (palette == kToolbox) return &kToolboxFuncs;
  if (palette == PALETTE_EDIT) return &kEditFuncs;
  if (palette == PALETTE_SCRIPT) return &kScriptFuncs;
  if (palette == PALETTE_PAGE) return &kPageFuncs;
  return nullptr;
}

// Where a palette opens and stands, from what gd keeps of it.
void applyState(void (*apply)(int16_t, int16_t, int16_t, int16_t, int16_t), uint16_t palette) {
  if (palette == kToolbox) {
    apply(static_cast<int16_t>(gd->toolboxcollapsed), gd->toolboxx, gd->toolboxy, -1, -1);
    return;
  }
  const PaletteState &state = gd->palettes[palette];
  apply(static_cast<int16_t>(state.collapsed), state.x, state.y, state.width, state.height);
}

uint16_t &openFlag(uint16_t palette) { return palette == kToolbox ? gd->toolboxopen : gd->palettes[palette].open; }

void openBuilt(const PaletteFuncs &funcs, uint16_t palette) {
  applyState(funcs.open, palette);
  openFlag(palette) = funcs.window() != nullptr;
}

bool windowsWithoutDisplay = false;

}  // namespace

void talvenor::vlm::windows::paletteWindowsWithoutDisplay(bool made) { windowsWithoutDisplay = made; }

// Nobody sees a palette without a display, and laying one out measures its
// labels through the font system: such a start keeps which palettes are
// shown and where (the preferences written at the end say so) but makes
// no windows.
bool talvenor::vlm::windows::paletteWindowsWanted() {
  return windowsWithoutDisplay || !TV_GetAppAttr(vlmApp, APPATTR_NoDisplay);
}

void VLM_OpenPalette(uint16_t palette) {
  if (palette > kToolbox) return;
  const PaletteFuncs *funcs = funcsOf(palette);
  if (funcs && paletteWindowsWanted())
    openBuilt(*funcs, palette);
  else
    openFlag(palette) = 1;  // no window (yet): the preference keeps it shown
}

void VLM_ClosePalette(uint16_t palette) {
  if (palette > kToolbox) return;
  if (const PaletteFuncs *funcs = funcsOf(palette)) funcs->close();
  openFlag(palette) = 0;
}

void VLM_PositionPalette(uint16_t palette) {
  if (const PaletteFuncs *funcs = funcsOf(palette)) applyState(funcs->position, palette);
}

void VLM_HidePalette(uint16_t palette) {
  if (const PaletteFuncs *funcs = funcsOf(palette)) funcs->hide();
}

void VLM_RevealPalette(uint16_t palette) {
  if (const PaletteFuncs *funcs = funcsOf(palette)) funcs->reveal();
}

void palettesOffScreen() {
  getoffscreen_maintoolbox();
  getoffscreen_editpalette();
}

void palettesOnScreen() {
  getonscreen_maintoolbox();
  getonscreen_editpalette();
}

// At the end of a run the windows go, and the preferences written after
// still say which palettes were shown and where.
void VLM_FreePalettes(void) {
  close_navigator();
  for (uint16_t palette = 0; palette <= kToolbox; ++palette) {
    const PaletteFuncs *funcs = funcsOf(palette);
    if (!funcs || !funcs->window()) continue;
    const uint16_t shown = openFlag(palette);
    funcs->close();
    openFlag(palette) = shown;
  }
}

WindowHandle *talvenor::vlm::windows::openPaletteWindow(uint16_t requester, int16_t collapsed, int16_t left,
                                                        int16_t top, int16_t width, int16_t height) {
  WindowHandle *palette = TV_CreateRequester(vlmApp, requester);
  if (palette) placePaletteWindow(palette, collapsed, left, top, width, height);
  return palette;
}

void talvenor::vlm::windows::placePaletteWindow(WindowHandle *palette, int16_t collapsed, int16_t left, int16_t top,
                                                int16_t width, int16_t height) {
  if (!palette) return;
  TV_SetReqWinAttr(palette, WINATTR_Shaded, collapsed != 0, WINATTR_Left, left, WINATTR_Top, top, TAG_END);
  if (width != -1) TV_SetReqWinAttr(palette, WINATTR_Width, width, TAG_END);
  if (height != -1) TV_SetReqWinAttr(palette, WINATTR_Height, height, TAG_END);
}

void talvenor::vlm::windows::closePaletteWindow(WindowHandle *palette, PaletteState &state, bool sized,
                                                void (*ended)()) {
  if (!palette) return;
  state.x = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Left));
  state.y = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Top));
  if (sized) {
    state.width = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Width));
    state.height = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Height));
  }
  state.collapsed = TV_GetReqWinAttr(palette, WINATTR_Shaded) != 0;
  TV_EndRequester(palette);
  if (ended) ended();
  TV_FreeRequester(palette);
}

bool talvenor::vlm::windows::paletteKeyOrMenu(WinMsg *message) {
  switch (message->type) {
    case WINMSG_KEY: keyevent(message); return true;
    case WINMSG_SYSKEY: syskeyevent(message); return true;
    case WINMSG_MENU: menupick(message->id, message->qualifiers); return true;
    default: return false;
  }
}

void talvenor::vlm::windows::paletteTick() {
  if (CurDWindow) VLM_FlushTextBuffer(CurDWindow);
  if (RefreshFlags) refresh_interface();
}

int32_t talvenor::vlm::windows::issueCommand(const std::vector<std::string> &words) {
  if (words.empty()) return 0;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, words.front().c_str());
  if (!cmd) return 0;
  for (size_t i = 1; i < words.size(); ++i) TV_AddCmdStr(cmd, words[i].c_str());
  return TV_ExecuteCmd(cmd);
}

// STAND-IN: Palettes
void refresh_paragraphstyles() {}
// STAND-IN: Palettes
void refresh_characterstyles() {}
// STAND-IN: Palettes
void refresh_languagelist() {}
// STAND-IN: Palettes
void newta_colorpalette() {}
// STAND-IN: Palettes
void refresh_objectstyles() {}
// STAND-IN: Palettes
void newobj_colorpalette() {}
// STAND-IN: Palettes
void refresh_tagpalette() {}
// STAND-IN: Palettes
void refresh_colorpalette() {}
// STAND-IN: Palettes
void refresh_layerpalette() {}
// STAND-IN: Palettes
void refresh_documentpalette() {}
