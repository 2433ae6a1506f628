#include "text/text.h"
// The Type menu's Insert items: special characters, fields and breaks.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Text tool and text dialogs I
void Rinsert_special(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_page_number(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_page_number_define(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_page_count(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_page_count_define(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_prevpage_number(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_prevpage_number_define(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_nextpage_number(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_nextpage_number_define(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_chapter_number(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_chapter_number_define(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_chapter_count(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_chapter_count_define(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_document_name(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_chapter_name(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_masterpage_name(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_page_name(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_article_name(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_date(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_time(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_revision_number(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_textmark(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_textmarkpage(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_textmarkname(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_figure(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_figurenumber(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_figurepage(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_figurename(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_variable(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_indexmark(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_column_break(void) {}
// STAND-IN: Text tool and text dialogs I
void Rinsert_page_break(void) {}
