// Loaded and exported content: the places built for pictures, drawings,
// EPS objects and text in import contexts and their placing when the
// context ends, the object and text ranges of export contexts with their
// renderings, and the preparing of a loaded document (marks renumbered,
// the clean-up walk, fonts substituted).
#include "vellumet_internal.h"

// Until loaded content is placed, no place is built for a picture, a
// drawing or an EPS object: the plug-in fails and its caller aborts.
// STAND-IN: loaded and exported content
void *VLM_ResolveBitmapLoad(LoadContext *) { return nullptr; }

// STAND-IN: loaded and exported content
void *VLM_ResolveVectorLoad(LoadContext *) { return nullptr; }

// STAND-IN: loaded and exported content
void *VLM_ResolveEPSLoad(LoadContext *) { return nullptr; }

// Nothing is placed: the end fails, and the temporary document goes with
// the context.
// STAND-IN: loaded and exported content
void *VLM_EndBitmapLoad(LoadContext *, const TagItem *) { return nullptr; }

// STAND-IN: loaded and exported content
void *VLM_EndVectorLoad(LoadContext *, const TagItem *) { return nullptr; }

// STAND-IN: loaded and exported content
void *VLM_EndEPSLoad(LoadContext *, const TagItem *) { return nullptr; }

// STAND-IN: loaded and exported content
void *VLM_EndTextLoad(LoadContext *, const TagItem *) { return nullptr; }

// No object or text range is built, so exports of objects and text do not
// begin.
// STAND-IN: loaded and exported content
int32_t VLM_BuildExportRange(SaveContext *) { return 0; }

// STAND-IN: loaded and exported content
void *VLM_ResolveContentSave(SaveContext *, const TagItem *) { return nullptr; }

// STAND-IN: loaded and exported content
void VLM_FreeExportRange(SaveContext *) {}

// A loaded document goes on as it was read: its marks keep their numbers
// and its fonts are not substituted.
// STAND-IN: loaded and exported content
int32_t VLM_PrepareLoadedDocument(Document *, Document *, const TagItem *, int16_t) { return 1; }
