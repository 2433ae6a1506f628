
#include "kinds/kinds.h"
#include "objects/objects.h"
// Text objects: text on or between paths.

// Serves the events of text objects: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: text objects
uintptr_t objectevent_textobj(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the text objects.
// Until the kind exists the command fails.
// STAND-IN: text objects
int32_t get_textobj(int32_t, char **) { return 0; }

// The text events of a text object's text answer 0, as for an event the
// kind does not serve, until the kind exists.
// STAND-IN: text objects
uintptr_t textselectevent_textobj(void *, uint32_t, const TagItem *) { return 0; }

// STAND-IN: text objects
uintptr_t textstructevent_textobj(void *, uint32_t, const TagItem *) { return 0; }

// STAND-IN: text objects
uintptr_t texteditevent_textobj(void *, uint32_t, const TagItem *) { return 0; }

// Applies the tags a plug-in sets on one of the text objects: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: text objects
int32_t Mset_textobjattr(void *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the text objects: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: text objects
int32_t Mget_textobjattr(void *, const TagItem *) { return 0; }

// Makes a text object for a filter. Until the kind exists there is none, and
// a form holding one fails to load.
// STAND-IN: text objects
Object *Mnew_textobj(void *, int32_t, int32_t, const TagItem *) { return nullptr; }

// Until the kind exists no text object can be made, and a formula that
// needs one is not placed.
// STAND-IN: text objects
Object *talvenor::vlm::placeTextObject(void *, COORD, COORD, const uint8_t *, uint32_t, UndoCapture *) {
  return nullptr;
}
