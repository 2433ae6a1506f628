/* TalvenorApp_tags.h: the framework's wider tag lists.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_TAGS_H
#define TALVENOR_APP_TAGS_H

#include "TalvenorApp_base.h"

/* Items of the framework's wider tag lists: a get list's items carry four
 * data words (value, buffer size, length out, buffer), a set list's three.
 * The last data word holds the control data of TAG_MORE and TAG_SKIP. */
struct GetTagItem {
  uint32_t gti_Tag;
  uintptr_t gti_Data[4];
};
struct SetTagItem {
  uint32_t sti_Tag;
  uintptr_t sti_Data[3];
};

#endif
