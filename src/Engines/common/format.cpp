// The formatting calls of a language engine. Until the word tables of each
// language are built (issue 84) every call answers 0, so that callers fall
// back to their own forms.
#include "LangFormat.h"

// STAND-IN: language formats (issue 84)
uintptr_t FormatDate(apphandle, const TagItem *) { return 0; }

// STAND-IN: language formats (issue 84)
uintptr_t FormatTime(apphandle, const TagItem *) { return 0; }

// STAND-IN: language formats (issue 84)
uintptr_t FormatNumber(apphandle, const TagItem *) { return 0; }

// STAND-IN: language formats (issue 84)
uintptr_t FormatRevision(apphandle, const TagItem *) { return 0; }

// STAND-IN: language formats (issue 84)
uintptr_t LocalizeGlyph(apphandle, const TagItem *) { return 0; }

// STAND-IN: language formats (issue 84)
uintptr_t LocalizeString(apphandle, const TagItem *) { return 0; }

// STAND-IN: language formats (issue 84)
uintptr_t GetIndexTopicArray(apphandle, const TagItem *) { return 0; }
