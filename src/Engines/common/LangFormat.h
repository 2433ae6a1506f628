// The formatting calls of a language engine: dates, times, numbers,
// revisions, quote glyphs, localised strings and index topics.
#ifndef TALVENOR_LANG_FORMAT_H
#define TALVENOR_LANG_FORMAT_H

#include "TalvenorApp.h"

uintptr_t FormatDate(apphandle app, const struct TagItem *tags);
uintptr_t FormatTime(apphandle app, const struct TagItem *tags);
uintptr_t FormatNumber(apphandle app, const struct TagItem *tags);
uintptr_t FormatRevision(apphandle app, const struct TagItem *tags);
uintptr_t LocalizeGlyph(apphandle app, const struct TagItem *tags);
uintptr_t LocalizeString(apphandle app, const struct TagItem *tags);
uintptr_t GetIndexTopicArray(apphandle app, const struct TagItem *tags);

#endif
