// A filter that does nothing but carry a name, built several times under
// names that differ only in letter case: TWIN_NAME the internal name,
// TWIN_SHOWN its display name, TWIN_AUTHOR (when given) its author.
#include "TalvenorModule.h"

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT(TWIN_NAME)},
    {MODINFO_DisplayName, TVMODULE_TEXT(TWIN_SHOWN)},
#ifdef TWIN_AUTHOR
    {MODINFO_Author, TVMODULE_TEXT(TWIN_AUTHOR)},
#endif
    {TAG_END, 0},
};

TVMODULE_NEWINIT
