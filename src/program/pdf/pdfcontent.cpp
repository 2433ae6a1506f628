
#include "pdf/pdf.h"
// What the PDF writer calls on that is not built yet: the images of the PDF
// output and the outline tree. Until each area lands, a picture fails the
// export, and BOOKMARKS ON writes no outlines.

// A picture cannot be written yet: the export fails rather than leave it
// out.
// STAND-IN: PDF images
int16_t pdf_sendbitmap(TVD_Output *, PDFWriter *writer, const TagItem *) {
  writer->failed = true;
  return 0;
}

// STAND-IN: PDF images
int32_t pdf_outputbm(PDFWriter *writer, TVD_Bitmap *, const CBBox *) {
  writer->failed = true;
  return 0;
}

// STAND-IN: PDF outlines
int32_t pdf_outlines_build(PDFWriter *) { return 1; }

// STAND-IN: PDF outlines
int32_t pdf_outlines_write(PDFWriter *) { return 1; }

// STAND-IN: PDF outlines
void pdf_outlines_free(PDFWriter *) {}
