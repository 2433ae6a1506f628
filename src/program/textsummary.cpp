// Summaries of text attributes and the queries on text selections.
#include "vellumet_internal.h"

// Finds no text under a box until the selection queries exist.
// STAND-IN: selection queries
TextSelect *recursive_gettextselect(void *, void *, const CBBox *, int16_t) { return nullptr; }
