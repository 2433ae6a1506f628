// An engine of the subtype that brings the File menu's Formats item.
#include "TalvenorModule.h"

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, 16},
    {MODINFO_Name, TVMODULE_TEXT("Formats")},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
