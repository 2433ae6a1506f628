/* TalvenorApp_cmdstring.h: the framework's command strings: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_CMDSTRING_H
#define TALVENOR_APP_CMDSTRING_H

#include "TalvenorApp_base.h"

/* A command string is a run of items: a character is a nonzero VNUM; a
 * command is the byte 0, VNUM code, VNUM value, VNUM payload length and the
 * payload. VNUMs take 1 to 5 bytes (VNUM_MAXBYTES), SVNUMs likewise. */
#define VNUM_MAXBYTES 5
#define CMDSTRING_LEVELS 20  /* the top level and at most 19 nested ones */
#define CMDSTRING_GROWTH 256 /* first size of a level's buffer, and its least growth */

/* One open level of a command-string builder. A level's buffer always has
 * at least one free byte. */
struct CommandLevel {
  uint8_t *buffer;
  uint32_t used;
  uint32_t free;
  uint32_t code; /* of the command the level will close into */
  uint32_t value;
};

/* The builder behind TV_BeginCommandString: levels[0] is the top level,
 * whose buffer becomes the result; depth counts the levels open above it. */
struct CommandStringBuilder {
  struct CommandLevel *current;
  struct CommandLevel levels[CMDSTRING_LEVELS];
  int16_t depth;
};

#endif
