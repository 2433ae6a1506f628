// What the object-log plug-in and the tests share: the plug-in serves an
// object kind and writes every event it is sent, with its tags, into the
// log a test handed it.
#ifndef VELLUMET_TESTS_OBJECTLOG_H
#define VELLUMET_TESTS_OBJECTLOG_H

#include <cstdint>

#include "TalvenorApp.h"

#define OBJECTLOG_NAME "ObjectLog"
#define OBJECTLOG_SHOWN "Object log"
#define OBJECTLOG_ENTRIES 64
#define OBJECTLOG_TAGS 48
#define OBJECTLOG_EVENTS 64

struct ObjectLogEntry {
  uint32_t event;
  int32_t tagcount;                     // pairs seen, TAG_MORE followed, control tags left out
  struct TagItem tags[OBJECTLOG_TAGS];  // the first of them
};

// Called with every event before it is answered, when a test set it.
typedef void (*ObjectLogHook)(uint32_t event, const struct TagItem *tags, void *data);

// Handed to the plug-in with a perform call (the object of the call); the
// plug-in answers each event with answers[event] (0 beyond the table),
// unless objectanswer names the event's object and the event.
struct ObjectLog {
  int32_t count;
  struct ObjectLogEntry entries[OBJECTLOG_ENTRIES];
  uintptr_t answers[OBJECTLOG_EVENTS];
  ObjectLogHook hook;
  void *hookdata;
  // One object that answers one event otherwise than answers[] says (no
  // object: none does).
  struct {
    const void *object;
    uint32_t event;
    uintptr_t answer;
  } objectanswer;
};

// Selected parts. The part-selection event (33) hands over a list entry:
// {object, list of part nodes}; each part is {kind, two cell coordinates,
// point index}, and the tests check that the program's entries have this
// layout. The kind steps each point index by the event's mode (2 next: +1,
// 1 previous: -1) and each cell {across, down}: 2 next and 6 right one
// across, 1 previous and 5 left one back, 4 down one down, 3 up one up;
// mode 0 leaves them.
#define OBJECTLOG_TAG_ENTRY 0x8000019Fu
#define OBJECTLOG_TAG_MODE 0x8000019Eu
#define OBJECTLOG_PART_POINT 1
#define OBJECTLOG_PART_CELL 2
struct ObjectLogListEntry {
  void *object;
  struct List *parts;
};
struct ObjectLogPart {
  uint16_t kind;
  uint16_t cell[2];
  intptr_t value;
};

#endif
