// The menu items that show and hide the palettes and the tool bar, store
// the settings and the palette layout, open the help book, and lead into
// the display library's printer and font setup and the framework's screen
// settings. Like every menu item they change nothing themselves: the
// switches build one command line and run it (so that a recorded macro
// replays them), the others hand over to a requester of its owner.
#include <stdint.h>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "prefs/prefs.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::issueCommand;

// The help book and its pages and anchors: string 1 names the book, each
// handler its page and anchor after it.
constexpr uint16_t kHelpTable = 103, kHelpBook = 1;

int32_t showHelp(uint16_t page) {
  return TV_Help(vlmApp, TV_GetString(vlmApp, kHelpTable, kHelpBook), TV_GetString(vlmApp, kHelpTable, page),
                 TV_GetString(vlmApp, kHelpTable, static_cast<uint16_t>(page + 1)));
}

}  // namespace

void Rtoolbar(void) { issueCommand({"TOOLBAR", "TOGGLE"}); }
void Rmain_toolbox(void) { issueCommand({"MAINTOOLBOX", "TOGGLE"}); }
void Redit_palette(void) { issueCommand({"EDITPALETTE", "TOGGLE"}); }
void Rcolor_palette(void) { issueCommand({"COLORPALETTE", "TOGGLE"}); }
void Rtag_palette(void) { issueCommand({"STYLEPALETTE", "TOGGLE"}); }
void Rscript_palette(void) { issueCommand({"SCRIPTPALETTE", "TOGGLE"}); }
void Rpage_palette(void) { issueCommand({"PAGEPALETTE", "TOGGLE"}); }
void Rdocument_palette(void) { issueCommand({"DOCUMENTPALETTE", "TOGGLE"}); }
void Rsave_snapshot(void) { issueCommand({"SAVESNAPSHOT", "DEFAULT"}); }
void Rsave_settings(void) { issueCommand({"SAVESETTINGS", "DEFAULT"}); }

int32_t Rhelp(void) { return showHelp(2); }
void Rhelp_scripting(void) { showHelp(4); }
void Rtechhelp(void) { showHelp(6); }
void Rhelp_index(void) { showHelp(8); }
void Rhelp_tutorials(void) { showHelp(10); }
void Rhelp_ontheweb(void) { showHelp(12); }
void Rhelp_quickref(void) { showHelp(14); }
void Rhelp_howtouse(void) { showHelp(16); }

// The system's print setup belongs to the document only when the system's
// printing is in use; otherwise the display's own printer choice is set.
void Rprint_prefs(void) {
  TVD_PrintSetup *setup = gd->usesystemprinting && CurDocument ? CurDocument->printsetup : nullptr;
  TV_dprintf(vlmApp, "Rprint_prefs usesystemprinting:%d printsetuph:%X\n", gd->usesystemprinting,
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(setup)));
  const uint16_t across = gd->hunit, down = gd->vunit == UNIT_SAMEAS ? gd->hunit : gd->vunit;
  TVD_PrintSetupRequester(gd->display, PRTTAG_PrintSetup, setup, PRTTAG_Parent,
                          CurDWindow ? CurDWindow->window : nullptr, PRTTAG_HUnit, across, PRTTAG_VUnit, down, TAG_END);
}

// A confirmed setup may have added or removed fonts: the framework's copy
// of the names and the edit palette's list follow.
void Rfont_prefs(void) {
  if (!TVD_FontSetup(gd->display)) return;
  if (List *fonts = TVD_GetFontList(gd->display, 0)) {
    TV_SetAppAttr(vlmApp, APPATTR_FontNames, fonts, TAG_END);
    TVD_FreeFontList(fonts);
  }
  update_editpalette_fontlist();
}

void Rset_screen_mode(void) { TV_ScreenRequester(vlmApp); }
