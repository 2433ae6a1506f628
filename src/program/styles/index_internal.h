// What the index, the contents and the figure lists share: the walk that
// composes every article and numbers layout elements, master-page pages,
// spreads and pages in reading order.
#ifndef VELLUMET_STYLES_INDEX_INTERNAL_H
#define VELLUMET_STYLES_INDEX_INTERNAL_H

#include <cstdint>
#include <functional>

#include "common/common.h"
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

// Names by their characters lower-cased, as unsigned code points; a name
// that is the start of the other comes first.
int32_t compareLowered(const struct VStr64 &a, const struct VStr64 &b);

// Calls visit(item, offset, size) for each command of the code in the text,
// in text order, until it answers false.
void eachTextCommand(MHandle text, uint32_t code,
                     const std::function<bool(const TextItem &item, uint32_t offset, uint32_t size)> &visit);

// A LANGUAGE word into a setting: "DEFAULT" empties it.
void setLanguageSetting(struct VStr64 &field, const char *value);

// One command's undo step: the body's false abandons it (answer 0).
int32_t undoableStep(struct Document *document, enum ProgramStringId name,
                     const std::function<bool(struct UndoCapture *capture)> &body);

// A Generate command: the step, the text `build` makes, put at every text
// cursor; 0, the document unchanged, when any part fails.
int32_t generateAtCursors(struct Document *document, enum ProgramStringId name,
                          const std::function<uint8_t *(uint32_t &length)> &build);

// Ends generated text with the empty paragraph style that closes it; the
// text for the caller to free, or NULL (the builder freed) when a write
// failed.
uint8_t *finishGeneratedText(Writer &out, uint32_t &length);

}  // namespace talvenor::vlm

#endif
