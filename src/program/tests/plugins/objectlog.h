// What the object-log plug-in and the tests share: the plug-in serves an
// object kind and writes every event it is sent, with its tags, into the
// log a test handed it.
#ifndef VELLUMET_TESTS_OBJECTLOG_H
#define VELLUMET_TESTS_OBJECTLOG_H

#include <cstdint>

#include "TalvenorApp.h"

#define OBJECTLOG_NAME "ObjectLog"
#define OBJECTLOG_ENTRIES 64
#define OBJECTLOG_TAGS 48
#define OBJECTLOG_EVENTS 64

struct ObjectLogEntry {
  uint32_t event;
  int32_t tagcount;                     // pairs seen, TAG_MORE followed, control tags left out
  struct TagItem tags[OBJECTLOG_TAGS];  // the first of them
};

// Handed to the plug-in with a perform call (the object of the call); the
// plug-in answers each event with answers[event] (0 beyond the table),
// unless objectanswer names the event's object and the event.
struct ObjectLog {
  int32_t count;
  struct ObjectLogEntry entries[OBJECTLOG_ENTRIES];
  uintptr_t answers[OBJECTLOG_EVENTS];
  // One object that answers one event otherwise than answers[] says (no
  // object: none does).
  struct {
    const void *object;
    uint32_t event;
    uintptr_t answer;
  } objectanswer;
};

#endif
