#include "documents/documents.h"
#include "pages/pages.h"
// The Layout menu: the set-up dialogs, pages, grid, guides and rulers.
// Each item does nothing until its dialogs and commands exist.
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
// STAND-IN: Views, navigation and layout dialogs
void Rshow_grid(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rsnap_to_grid(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rset_guides(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rshow_guides(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rsnap_to_guides(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rset_rulers(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rshow_rulers(void) {}
