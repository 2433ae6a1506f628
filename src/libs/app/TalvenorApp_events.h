/* TalvenorApp_events.h: the framework's event loop: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_EVENTS_H
#define TALVENOR_APP_EVENTS_H

#include "TalvenorApp_base.h"

/* Application messages (AppMsg.type) and what their value holds. A path is
 * valid only during the call. */
#define APPMSG_OPENFILE 1        /* path of a file to open */
#define APPMSG_TIMER 2           /* user data of the timer request that fired */
#define APPMSG_FILENOTIFY 3      /* the struct FileWatch whose file changed */
#define APPMSG_PRINTFILE 4       /* path of a file to print */
#define APPMSG_QUIT 5            /* 0: the user or the system asked to quit */
#define APPMSG_MENU 6            /* item id << 16 | qualifiers */
#define APPMSG_TOOLBAR 7         /* a message of the WinMsg layout: type 16, id, qualifiers */
#define APPMSG_OPENSETTINGS 10   /* path of a settings file */
#define APPMSG_OPENSCRIPT 11     /* path of a script file */
#define APPMSG_SCREENCHANGING 12 /* 0; also delivered while the application waits */
#define APPMSG_SCREENCHANGED 13  /* 0; likewise */

/* Keyboard qualifier bits of messages, kept in AppRecord.qualifiers. */
#define QUAL_OPTION 0x01
#define QUAL_SHIFT 0x02
#define QUAL_CONTROL 0x04
#define QUAL_COMMAND 0x10
#define QUAL_FUNCTION 0x20

/* Kinds of PostedMessage. */
#define POSTED_WINMSG 1
#define POSTED_APPMSG 2

/* A message waiting in AppRecord.postedmessages (or, held back while the
 * application waits, in AppRecord.parkedmessages). An application message
 * that carries a path keeps a copy of it as the node's name, and value
 * points to that copy. */
struct PostedMessage {
  uint16_t kind;               /* POSTED_ */
  uint16_t type;               /* WINMSG_ or APPMSG_ code */
  uint16_t id;                 /* window messages: the control id */
  uint16_t wvalue;             /* window messages: the value */
  struct WindowHandle *window; /* window messages */
  uintptr_t data;              /* window messages: the data */
  uintptr_t value;             /* application messages: the value */
};

/* Flags of TV_StartNewTimerRequest. */
#define TIMERREQ_RELATIVE 0x01 /* an interval from now, repeated */
#define TIMERREQ_REPEAT 0x02

/* Times are whole seconds of the absolute time: seconds since
 * 1 January 2001 00:00 GMT. */
#define TIMERREQ_EPOCH 978307200 /* that moment in seconds since 1970 */

/* A timer request: the user bytes of a node of AppRecord.timerrequests,
 * whose node user data is the request's user data too. */
struct TimerRequest {
  apphandle app;
  uint32_t flags; /* TIMERREQ_ */
  uint32_t userdata;
  uint32_t due;      /* absolute time at which it fires (once it has passed) */
  uint32_t interval; /* seconds; 0 for absolute requests */
};

/* The loop timer ticks every this many milliseconds. */
#define EVENTLOOP_TICK 140

/* An outside open or print request hands each path over in a field of this
 * size; a longer path is skipped, never cut. */
#define EVENTLOOP_PATHSIZE 512

#endif
