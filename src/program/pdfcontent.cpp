// What the PDF writer calls on that is not built yet: the PDF output's
// drawing callbacks and the outline tree. Until each area lands, a
// document's pages export as empty pages of their own size, and BOOKMARKS
// ON writes no outlines.
#include "vellumet_internal.h"

// Takes every command as done, until the user cancels.
// STAND-IN: PDF output callbacks
int16_t pdf_outputfunc(TVD_Output *output, void *, uint32_t, const TagItem *) {
  return TVD_GetOutputAttrTag(output, OUTATTR_Cancelled) == 1 ? 0 : 1;
}

// STAND-IN: PDF outlines
int32_t pdf_outlines_build(PDFWriter *) { return 1; }

// STAND-IN: PDF outlines
int32_t pdf_outlines_write(PDFWriter *) { return 1; }

// STAND-IN: PDF outlines
void pdf_outlines_free(PDFWriter *) {}
