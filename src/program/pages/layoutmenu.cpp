#include "documents/documents.h"
#include "pages/pages.h"
#include "windows/windows.h"
// The Layout menu: the set-up dialogs, pages, grid, guides and rulers.
// The switches of grid, guides and rulers are command lines; the dialogs
// do nothing until they exist.
// STAND-IN: Views, navigation and layout dialogs
void editpage(LayoutElement *, int32_t) {}
// STAND-IN: Views, navigation and layout dialogs
void editmasterpage(MasterPage *) {}
// STAND-IN: Views, navigation and layout dialogs
void editdocument(Document *) {}
// STAND-IN: Views, navigation and layout dialogs
void editchapter(Chapter *) {}
// STAND-IN: Views, navigation and layout dialogs
void newchapter(LayoutElement *, int32_t) {}
// STAND-IN: Views, navigation and layout dialogs
void newmasterpage(LayoutElement *) {}
// STAND-IN: Views, navigation and layout dialogs
void Redit_masterpage(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Redit_document(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Redit_chapter(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Redit_page(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rinsert_page(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rdelete_page(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rmove_page(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rset_grid(void) {}
void Rshow_grid(void) { talvenor::vlm::windows::issueCommand({"DISPLAYGRID", "TOGGLE"}); }
void Rsnap_to_grid(void) { talvenor::vlm::windows::issueCommand({"SNAPTOGRID", "TOGGLE"}); }
// STAND-IN: Views, navigation and layout dialogs
void Rset_guides(void) {}
void Rshow_guides(void) { talvenor::vlm::windows::issueCommand({"DISPLAYGUIDES", "TOGGLE"}); }
void Rsnap_to_guides(void) { talvenor::vlm::windows::issueCommand({"SNAPTOGUIDES", "TOGGLE"}); }
// STAND-IN: Views, navigation and layout dialogs
void Rset_rulers(void) {}
void Rshow_rulers(void) { talvenor::vlm::windows::issueCommand({"DISPLAYRULER", "TOGGLE"}); }
