/* text/text_internal.h: helpers shared by the text area's own files. */
#ifndef VELLUMET_TEXT_TEXT_INTERNAL_H
#define VELLUMET_TEXT_TEXT_INTERNAL_H

struct Object;
struct TextEdit;

namespace talvenor::vlm {
/* The text that follows an edit in its object (a table's next cell), or
 * NULL. A NULL is the end only when nothing follows: a cell that has a
 * following cell whose text could not be built (out of memory) sets
 * `failed`, which is never cleared here, so a walk checks it once at its
 * end. */
struct TextEdit *followingText(struct TextEdit *edit, bool &failed);
/* The first text an object holds (a table's first cell), or NULL. A table
 * that has cells but gets no text for the first could not build it: that
 * sets `failed`. */
struct TextEdit *firstObjectText(struct Object *object, bool &failed);
}  // namespace talvenor::vlm

#endif
