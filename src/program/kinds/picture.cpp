
#include "kinds/kinds.h"
#include "objects/objects.h"
// Pictures.

// Serves the events of pictures: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: pictures
uintptr_t objectevent_picture(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the pictures.
// Until the kind exists the command fails.
// STAND-IN: pictures
int32_t get_picture(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the pictures: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: pictures
int32_t Mset_pictureattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the pictures: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: pictures
int32_t Mget_pictureattr(void *, const TagItem *) { return 0; }

// Sets the attributes of a picture's bitmap for a plug-in. Until bitmaps
// exist there is none to set.
// STAND-IN: pictures
int32_t Mset_bmattrA(void *, const TagItem *) { return 0; }

// Answers the attributes of a picture's bitmap for a plug-in. Until
// bitmaps exist there is none to read.
// STAND-IN: pictures
int32_t Mget_bmattrA(void *, const TagItem *) { return 0; }

// Makes a picture for a filter. Until the kind exists there is none, and a
// form holding one fails to load.
// STAND-IN: pictures
Object *Mnew_picture(void *, COORD, COORD, COORD, COORD, const TagItem *) { return nullptr; }

// Until the kind exists no picture holds a mask.
// STAND-IN: pictures
bool talvenor::vlm::pictureHasMask(const Object *) { return false; }
