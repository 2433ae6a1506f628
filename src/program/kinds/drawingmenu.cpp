// The Objects menu's drawing items: each issues its command on the
// selection of the current window.
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using talvenor::vlm::CommandLine;

// "BEST" names no placing word, so the drawing takes the backmost selected
// object's place; so does the layer.
void Rcreate_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("CREATEDRAWING").word("BEST").run();
}

void Rcreate_layer(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("CREATEDRAWING").word("BEST").word("LAYER").run();
}

void Rdissolve_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("DISSOLVEDRAWING").run();
}

void Radd_to_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("ADDTODRAWING").run();
}

void Rremove_from_drawing(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("REMOVEFROMDRAWING").run();
}
