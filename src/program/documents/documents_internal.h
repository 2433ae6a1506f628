/* documents/documents_internal.h: what a new document is given that the
 * program's test seam gives its documents too (documentcmd.cpp, testing.cpp).
 */
#ifndef VELLUMET_DOCUMENTS_DOCUMENTS_INTERNAL_H
#define VELLUMET_DOCUMENTS_DOCUMENTS_INTERNAL_H

#include "documents/documents.h"

namespace talvenor::vlm::documents {
// The two locked colour styles, "White" and "Black" in the program's text,
// that every document starts with and the preset paints of new objects name.
void addLockedColors(Document *document);
}  // namespace talvenor::vlm::documents

#endif
