// Documents, chapters and revisions as plug-ins read and build them
// through the host function table.
#include "vellumet_internal.h"

// Applies the tags a plug-in sets on a document: its own, then those of
// every layout element. Until they are built nothing is applied, and the
// plug-in is told so.
// STAND-IN: documents for plug-ins
int32_t Mset_docattr(Document *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of a document or a reference to one.
// Until they are built nothing is answered, and the plug-in is told so.
// STAND-IN: documents for plug-ins
int32_t Mget_docattr(void *, const TagItem *) { return 0; }

// Applies the tags a plug-in sets on a chapter: its number, then those of
// every layout element. Until they are built nothing is applied.
// STAND-IN: documents for plug-ins
int32_t Mset_chapattr(Chapter *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of a chapter or a reference to one.
// Until they are built nothing is answered.
// STAND-IN: documents for plug-ins
int32_t Mget_chapattr(void *, const TagItem *) { return 0; }
