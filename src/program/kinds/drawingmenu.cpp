// The Objects menu's drawing items: each issues its command on the
// selection of the current window.
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using talvenor::vlm::CommandLine;

void Rcreate_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("CREATEDRAWING").run();
}

// "BEST" names no placing word, so the layer takes the backmost selected
// object's place, as a drawing made from the menu does.
void Rcreate_layer(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("CREATEDRAWING").word("BEST").word("LAYER").run();
}

void Rdissolve_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("DISSOLVEDRAWING").run();
}

void Radd_to_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("ADDTODRAWING").run();
}
