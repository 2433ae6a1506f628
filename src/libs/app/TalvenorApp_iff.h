/* TalvenorApp_iff.h: the framework's IFF writer: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_IFF_H
#define TALVENOR_APP_IFF_H

#include "TalvenorApp_base.h"

/* Four-character codes with the first character in the top byte; a PUNK's
 * identifier has two. */
#define IFF_ID(a, b, c, d)                                                                           \
  (((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | ((uint32_t)(uint8_t)(c) << 8) | \
   (uint32_t)(uint8_t)(d))
#define IFF_PUNKID(a, b) ((uint16_t)(((uint8_t)(a) << 8) | (uint8_t)(b)))

/* Kinds of part. */
#define IFFPART_ROOT 0 /* the whole file */
#define IFFPART_FORM 1
#define IFFPART_LIST 2
#define IFFPART_CHUNK 5
#define IFFPART_PUNK 6 /* 2-byte identifier and 2-byte size */

/* The largest size a PUNK can record; a longer one is refused. */
#define IFF_PUNKMAXSIZE 0xFFFF

/* An open part: where its data begin in the file and how many bytes it
 * counts so far. */
struct IFFPart {
  uint16_t kind; /* IFFPART_ */
  uint32_t start;
  uint32_t size;
};

/* The writer works on the caller's handle from its position 0 on; a writer
 * nested inside another format is given a view. The handle must be
 * seekable: each size is written back when its part ends. */
struct IFFWriter {
  apphandle app;
  struct Stack *parts; /* IFFPart items, the root at the bottom */
  struct FileHandle *file;
};

#endif
