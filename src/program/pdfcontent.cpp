// What the PDF writer calls on that is not built yet: the page arrays of
// printing, the page walk, the text, fonts and images of the PDF output and
// the outline tree. Until each area lands, a page exports its own objects
// without its master pages and without text, a picture fails the export,
// and BOOKMARKS ON writes no outlines.
#include "vellumet_internal.h"

namespace {

// The pages of a layout element and its chapters, spreads opened into
// their pages, in order.
bool collectPages(LayoutElement *element, std::vector<void *> &pages) {
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_SPREAD) {
      for (void *page = TV_FirstNode(static_cast<Spread *>(node)->pages); page; page = TV_NextNode(page))
        pages.push_back(page);
    } else {
      pages.push_back(node);
    }
  }
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    collectPages(&static_cast<Chapter *>(chapter)->le, pages);
  return true;
}

}  // namespace

// Every page of the document the words name, in page order; the page
// selection words are not read yet.
// STAND-IN: page arrays
void **getpagearray(int32_t count, char **words, uint32_t *outcount, int32_t) {
  *outcount = 0;
  Document *document = VLM_GetDocument(count, words);
  if (!document) return nullptr;
  std::vector<void *> pages;
  collectPages(&document->le, pages);
  if (pages.empty()) {
    SetError(vlmApp, ERR_NOPAGE, 0, ERRSTR_NOPAGE);
    return nullptr;
  }
  auto **array = static_cast<void **>(TV_MAlloc(vlmApp, pages.size() * sizeof(void *)));
  if (!array) return nullptr;
  std::copy(pages.begin(), pages.end(), array);
  *outcount = static_cast<uint32_t>(pages.size());
  return array;
}

// Draws the node's own objects in one page bracket, without master pages
// or the pages of a spread.
// STAND-IN: page walk
int32_t printpage(TVD_Output *output, void *node) {
  Object *object = VLM_GetChildOB(node);
  if (!object) return 1;
  CBBox rect{};
  VLM_GetPageDimensions(node, &rect);
  if (!TVD_BeginPageOutput(output, BRKTAG_PageX, rect.left, BRKTAG_PageY, rect.top, BRKTAG_PageFarX, rect.right,
                           BRKTAG_PageFarY, rect.bottom, TAG_END))
    return 0;
  const uint32_t event = TVD_GetOutputAttrTag(output, OUTATTR_Disabled) ? OBJEVENT_REFRESHQ : OBJEVENT_REFRESH;
  bool drawn = true;
  for (; drawn && object; object = static_cast<Object *>(TV_NextNode(object)))
    drawn = VLM_ObjectEvent(object, event, OBJTAG_Output, output, OBJTAG_Region, node) != 0;
  return TVD_EndPageOutput(output) && drawn ? 1 : 0;
}

// Takes text as drawn without writing it.
// STAND-IN: PDF text
int16_t pdf_filltext(TVD_Output *, PDFWriter *, const TagItem *) { return 1; }

// STAND-IN: PDF text
int16_t pdf_stroketext(TVD_Output *, PDFWriter *, const TagItem *) { return 1; }

// Wants no font program.
// STAND-IN: PDF fonts
int16_t pdf_downloadfontq(TVD_Output *, PDFWriter *, const TagItem *) { return 0; }

// STAND-IN: PDF fonts
int16_t pdf_downloadfont(TVD_Output *, PDFWriter *, const TagItem *) { return 1; }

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

// Writes no paint: text and shapes show in the reader's default black.
// STAND-IN: PDF fills
int32_t pdf_outputfill(PDFWriter *, const FillEdit *, const TagItem *) { return 1; }

// Writes no stroke state: outlines show in the reader's default line.
// STAND-IN: PDF strokes
int32_t pdf_outputstroke(PDFWriter *, const uint8_t *, uint32_t) { return 1; }
