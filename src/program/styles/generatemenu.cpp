#include "styles/styles.h"
// The generated lists: index, contents and figures.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Indexes, contents, figure lists and PDF outlines
void Rgenerate_index(void) {}
// STAND-IN: Indexes, contents, figure lists and PDF outlines
void Rgenerate_toc(void) {}
// STAND-IN: Indexes, contents, figure lists and PDF outlines
void Rgenerate_tof(void) {}
