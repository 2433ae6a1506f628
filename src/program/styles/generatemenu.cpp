#include "styles/styles.h"
// The generated lists' menu items: each opens its generate dialog, which
// issues GenerateIndex, GenerateTOC or GenerateTOF. The commands exist; the
// items do nothing until the dialogs do.
// STAND-IN: Paint, index and figure dialogs
void Rgenerate_index(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rgenerate_toc(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rgenerate_tof(void) {}
