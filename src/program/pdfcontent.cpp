// What the PDF writer calls on that is not built yet: the page arrays of
// printing, the page walk, the PDF output's drawing callbacks and the
// outline tree. Until each area lands, a document's pages export as empty
// pages of their own size, and BOOKMARKS ON writes no outlines.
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

// Draws nothing of the page yet.
// STAND-IN: page walk
int32_t printpage(TVD_Output *, void *) { return 1; }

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

// Writes no paint: text and shapes show in the reader's default black.
// STAND-IN: PDF fills
int32_t pdf_outputfill(PDFWriter *, const FillEdit *, const TagItem *) { return 1; }

// Writes no stroke state: outlines show in the reader's default line.
// STAND-IN: PDF strokes
int32_t pdf_outputstroke(PDFWriter *, const uint8_t *, uint32_t) { return 1; }
