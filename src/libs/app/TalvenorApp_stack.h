/* TalvenorApp_stack.h: the framework's stacks: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_STACK_H
#define TALVENOR_APP_STACK_H

#include "TalvenorApp_base.h"

/* A stack of fixed-size items copied in and out by value. Its buffer grows
 * by STACK_GROWTH items when full and may move then: pointers into the
 * stack are good only until the next push. */
#define STACK_GROWTH 64

struct Stack {
  apphandle app;
  uint8_t *buffer;
  uint8_t *next;    /* the next free place */
  uint8_t *current; /* the top item; NULL when empty */
  uint32_t count;   /* items */
  uint32_t itemsize;
  uint32_t buffersize; /* bytes */
  uint32_t used;       /* bytes */
  uint32_t free;       /* places */
};

#endif
