// What the index, the contents and the figure lists share: the walk that
// composes every article and numbers layout elements, master-page pages,
// spreads and pages in reading order.
#ifndef VELLUMET_STYLES_INDEX_INTERNAL_H
#define VELLUMET_STYLES_INDEX_INTERNAL_H

#include <cstdint>

#include "documents/documents.h"
#include "text/text.h"

namespace talvenor::vlm {

// The data every callback of the walk is handed; a text callback's own
// state derives from it.
struct OrderWalk {
  struct Document *document;
  uint32_t next;  // the number the next place takes
  void *own;
};

// Asks the next VLM_SortIndex to sort the topics again.
void wantTopicSort(struct Document *document);

// Where the item at an offset of a text stands: the page its frame lies
// on (else the page the text gives for the offset), the frame and the
// position, as a caret there would be placed.
struct TextPlace {
  void *place;
  struct Object *frame;
  COORD x, y;
};
TextPlace placeOfOffset(struct TextEdit *edit, uint32_t offset);

// Puts generated text at every text cursor of the document within the
// step, as typing would; false when any part fails.
bool insertStyledText(struct Document *document, const uint8_t *text, uint32_t length, struct UndoCapture *capture);

// The reading-order number of a place: of a layout element, master-page
// page, spread or page; 0 for anything else and for none.
uint32_t walkOrderOf(void *place);

// Composes every article and numbers the places from 1, handing each text
// to `text` (which may be NULL) with `state` (or a walk of its own);
// false when the walk cannot start.
bool walkInReadingOrder(struct Document *document, RecursiveFunc text, OrderWalk *state);

}  // namespace talvenor::vlm

#endif
