
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
// EPS objects.

// Serves the events of EPS objects: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: EPS objects
uintptr_t objectevent_eps(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the EPS objects.
// Until the kind exists the command fails.
// STAND-IN: EPS objects
int32_t get_eps(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the EPS objects: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: EPS objects
int32_t Mset_epsattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the EPS objects: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: EPS objects
int32_t Mget_epsattr(void *, const TagItem *) { return 0; }

// Makes an EPS object for a filter. Until the kind exists there is none, and
// a form holding one fails to load.
// STAND-IN: EPS objects
Object *Mnew_eps(void *, COORD, COORD, COORD, COORD, const TagItem *) { return nullptr; }

// Until the kind exists no EPS object holds a mask.
// STAND-IN: EPS objects
bool talvenor::vlm::epsHasMask(const Object *) { return false; }

// Until drawings and EPS objects are drawn into bitmaps and EPS files, an
// export that needs a rendering gets none and fails.
// STAND-IN: Drawings and EPS objects
TVD_Bitmap *VLM_RenderObjects(Document *, List *, uint16_t, uint16_t, uint16_t, uint16_t) { return nullptr; }

// STAND-IN: Drawings and EPS objects
int32_t VLM_RenderEPS(Document *, List *, FileHandle *, CBBox *) { return 0; }
