// What the kinds share whose path (or frame path) can lose its last point:
// the object then goes as a deletion does, into the event's capture.
#ifndef VELLUMET_KINDS_EMPTIED_INTERNAL_H
#define VELLUMET_KINDS_EMPTIED_INTERNAL_H

#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"

namespace talvenor::vlm {

inline int32_t deleteEmptiedObject(Object *object, const TagItem *tags) {
  Document *document = VLM_ParentDOC(object);
  UndoCapture *capture = captureOf(tags);
  VLM_RemoveObjectFromSelection(object);
  if (!VLM_RemoveObject(object, capture)) return 0;
  VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  if (document) VLM_ClearTextSelection(document);
  return 1;
}

}  // namespace talvenor::vlm

#endif
