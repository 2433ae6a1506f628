
#include "pdf/pdf.h"
// What the PDF writer calls on that is not built yet: the images of the PDF
// output. Until that area lands, a picture fails the export.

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
