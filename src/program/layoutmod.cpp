// Master pages, their pages, spreads, pages and guides as plug-ins read
// and build them through the host function table.
#include "vellumet_internal.h"

// Each writer applies the tags a plug-in sets on its node, each reader
// answers those asked of it. Until they are built nothing is applied or
// answered, and the plug-in is told so.

// STAND-IN: pages for plug-ins
int32_t Mset_masterpageattr(MasterPage *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mget_masterpageattr(void *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mset_mpgattr(MPG *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mget_mpgattr(void *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mset_spreadattr(Spread *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mget_spreadattr(void *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mset_pageattr(Page *, const TagItem *) { return 0; }

// STAND-IN: pages for plug-ins
int32_t Mget_pageattr(void *, const TagItem *) { return 0; }
