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

// The help book, then each handler's page and the anchor on it.
int32_t showHelp(ProgramStringId page, ProgramStringId anchor) {
  using talvenor::vlm::programText;
  return TV_Help(vlmApp, programText(STR_HELPBOOK), programText(page), programText(anchor));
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

int32_t Rhelp(void) { return showHelp(STR_HELPCONTENTSPAGE, STR_HELPCONTENTSANCHOR); }
void Rhelp_scripting(void) { showHelp(STR_HELPSCRIPTINGPAGE, STR_HELPSCRIPTINGANCHOR); }
void Rtechhelp(void) { showHelp(STR_HELPTECHNICALPAGE, STR_HELPTECHNICALANCHOR); }
void Rhelp_index(void) { showHelp(STR_HELPINDEXPAGE, STR_HELPINDEXANCHOR); }
void Rhelp_tutorials(void) { showHelp(STR_HELPTUTORIALSPAGE, STR_HELPTUTORIALSANCHOR); }
void Rhelp_ontheweb(void) { showHelp(STR_HELPWEBPAGE, STR_HELPWEBANCHOR); }
void Rhelp_quickref(void) { showHelp(STR_HELPQUICKREFPAGE, STR_HELPQUICKREFANCHOR); }
void Rhelp_howtouse(void) { showHelp(STR_HELPHOWTOUSEPAGE, STR_HELPHOWTOUSEANCHOR); }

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
