#include "text/text.h"
// The Type menu: font, size, width, style, paragraph, alignment, hyphenation, kerning and case; the type definitions of
// the Edit menu. Each item does nothing until its dialogs and commands exist. STAND-IN: Type dialogs and menus
void Rfont(void) {}
// STAND-IN: Type dialogs and menus
void Rfont_chooser(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_other(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set7(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set8(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set9(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set10(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set11(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set12(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set13(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set14(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set15(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set16(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set18(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set20(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set24(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set30(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set36(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set42(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set48(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set56(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set64(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set72(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set108(void) {}
// STAND-IN: Type dialogs and menus
void Rsize_set144(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_other(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set50(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set75(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set80(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set85(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set90(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set95(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set100(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set105(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set110(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set115(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set120(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set125(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set150(void) {}
// STAND-IN: Type dialogs and menus
void Rwidth_set200(void) {}
// STAND-IN: Type dialogs and menus
void Rstyle_set(void) {}
// STAND-IN: Type dialogs and menus
void Rstyle_normal(void) {}
// STAND-IN: Type dialogs and menus
void Rbold(void) {}
// STAND-IN: Type dialogs and menus
void Ritalic(void) {}
// STAND-IN: Type dialogs and menus
void Ritalic_style(void) {}
// STAND-IN: Type dialogs and menus
void Runderline(void) {}
// STAND-IN: Type dialogs and menus
void Runderline_style(void) {}
// STAND-IN: Type dialogs and menus
void Routline(void) {}
// STAND-IN: Type dialogs and menus
void Routline_style(void) {}
// STAND-IN: Type dialogs and menus
void Rreverse(void) {}
// STAND-IN: Type dialogs and menus
void Rreverse_style(void) {}
// STAND-IN: Type dialogs and menus
void Rshadow(void) {}
// STAND-IN: Type dialogs and menus
void Rshadow_style(void) {}
// STAND-IN: Type dialogs and menus
void Rsmallcaps(void) {}
// STAND-IN: Type dialogs and menus
void Rsmallcaps_style(void) {}
// STAND-IN: Type dialogs and menus
void Rsuperscript(void) {}
// STAND-IN: Type dialogs and menus
void Rsuperscript_style(void) {}
// STAND-IN: Type dialogs and menus
void Rsubscript(void) {}
// STAND-IN: Type dialogs and menus
void Rsubscript_style(void) {}
// STAND-IN: Type dialogs and menus
void Rattributes(void) {}
// STAND-IN: Type dialogs and menus
void Rtracking(void) {}
// STAND-IN: Type dialogs and menus
void Rleading(void) {}
// STAND-IN: Type dialogs and menus
void Rset_tabruler(void) {}
// STAND-IN: Type dialogs and menus
void Rparagraph_format(void) {}
// STAND-IN: Type dialogs and menus
void Rparagraph_rules(void) {}
// STAND-IN: Type dialogs and menus
void Ralign_text_left(void) {}
// STAND-IN: Type dialogs and menus
void Ralign_text_center(void) {}
// STAND-IN: Type dialogs and menus
void Ralign_text_right(void) {}
// STAND-IN: Type dialogs and menus
void Ralign_text_justify(void) {}
// STAND-IN: Type dialogs and menus
void Rhyphenation_set(void) {}
// STAND-IN: Type dialogs and menus
void Rhyphenation(void) {}
// STAND-IN: Type dialogs and menus
void Rinsert_soft_hyphen(void) {}
// STAND-IN: Type dialogs and menus
void Rkerning_set(void) {}
// STAND-IN: Type dialogs and menus
void Rkerning(void) {}
// STAND-IN: Type dialogs and menus
void Rset_pairkern(void) {}
// STAND-IN: Type dialogs and menus
void Rindent_left(void) {}
// STAND-IN: Type dialogs and menus
void Rindent_right(void) {}
// STAND-IN: Type dialogs and menus
void Rhanging_indent(void) {}
// STAND-IN: Type dialogs and menus
void Rdefine_textstyles(void) {}
// STAND-IN: Type dialogs and menus
void Rdefine_hyphenation(void) {}
// STAND-IN: Type dialogs and menus
void Rdefine_kerning(void) {}
// STAND-IN: Type dialogs and menus
void Rdefine_tracking(void) {}
// STAND-IN: Type dialogs and menus
void Rdefine_ligatures(void) {}
// STAND-IN: Type dialogs and menus
void execute_paragraphstylesmenu(uint16_t, uint16_t) {}
// STAND-IN: Type dialogs and menus
void execute_characterstylesmenu(uint16_t, uint16_t) {}
// STAND-IN: Type dialogs and menus
void execute_languagelistmenu(uint16_t) {}
// The type steps of the text tool's keys: size, width, tracking (or the
// pair kern on a caret) and leading; each does nothing until the type
// commands' steps exist.
// STAND-IN: Type dialogs and menus
void Rtypesize_larger(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypesize_larger1pt(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypesize_smaller(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypesize_smaller1pt(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypewidth_larger5e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypewidth_larger1e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypewidth_smaller5e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtypewidth_smaller1e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtrack_looser5e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtrack_looser1e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtrack_tighter5e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rtrack_tighter1e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rleading_looser5e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rleading_looser1e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rleading_tighter5e(WinMsg *) {}
// STAND-IN: Type dialogs and menus
void Rleading_tighter1e(WinMsg *) {}
