// A shared object in a plug-in folder that is no module: it has a module's
// data but no entry.
#include "TalvenorModule.h"

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("NoEntry")},
    {TAG_END, 0},
};
