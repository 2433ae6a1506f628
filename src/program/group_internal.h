/* group_internal.h: groups, and what compounds build on them.
 *
 * A group is an object that owns a list of members and passes its events on
 * to them; a compound is the same record painted as one shape. Members keep
 * the coordinates of the group's parent: the group's own rectangle (bounds)
 * and content values ride along, but they are never applied to the members
 * when drawing. The shared steps below take the kind from the object, so a
 * compound's handler can hand every event it does not treat itself to
 * talvenor::vlm::group::event.
 */
#ifndef VELLUMET_GROUP_INTERNAL_H
#define VELLUMET_GROUP_INTERNAL_H

#include "vellumet_internal.h"

extern "C" {

/* The record of groups and compounds. */
struct Group {
  struct ContainerObject container;   /* the header and the members, back to front */
  struct CBBox bounds;                /* the rectangle in the group's own unrotated frame */
  COORD basewidth, baseheight;        /* the rectangle's size when first set */
  COORD contentoffset[2];             /* x, y */
  int16_t contentscale[2];            /* h, v: tenths of a percent (1000 = 100 %) */
  int32_t contentslant, contenttwist; /* thousandths of a degree */
};

/* Undo records: the geometry (bounds, boxes, centre and the content values
 * a scale changes), the deletion (its release frees the member list) and
 * the creation. No capture records nothing (1); 0 when the record cannot
 * be made. */
int32_t captureundo_group(struct Object *group, struct UndoCapture *capture);
int32_t captureundo_deletegroup(struct Object *group, struct UndoCapture *capture);
int32_t captureundo_creategroup(struct Object *group, struct UndoCapture *capture);
void destroy_group(struct Object *group);

/* The display box, rectangle and rotation centre from the members (a
 * FRAMED group: from its own rectangle) through the map, which the step
 * may change. */
int32_t bound_group(struct Object *group, TM2D *map);

/* Script commands. */
int32_t create_group(int32_t count, char **words);
int32_t dissolve_group(int32_t count, char **words);
int32_t edit_group(int32_t count, char **words);
int32_t get_group(int32_t count, char **words);

/* Host functions: a new group under a parent (no undo), and the group
 * tags, which fall through to the common object tags. */
struct Object *Mnew_group(void *parent, COORD left, COORD top, COORD right, COORD bottom, const struct TagItem *tags);
int32_t Mset_groupattr(struct Object *group, const struct TagItem *tags);
int32_t Mget_groupattr(void *group, const struct TagItem *tags);

/* The interactive events of groups and compounds (information, edit
 * palette, resize, window messages, handle grab) are one code run per
 * kind from this table. Key rows match a key code and the qualifiers
 * (option 1, shift 2, control 4) exactly; a table ends with key code 0. */
typedef void (*ObjectKeyFunc)(void);
struct ObjectKeyRow {
  uint32_t key;
  uint16_t qualifiers;
  ObjectKeyFunc handler;
};
struct ContainerKindRow {
  int16_t kind;
  const char *editcommand; /* the command its palette and drags issue */
  uint16_t paletteicon;
  const struct ObjectKeyRow *keys, *syskeys;
  enum ProgramStringId information;
};
extern const struct ObjectKeyRow groupkey_func[];
extern const struct ObjectKeyRow groupsyskey_func[];

/* The delete and backspace keys of object kinds. */
void Rdelete_object(void);

/* Compounds: the group's record painted as one shape with the compound's
 * own fill and stroke. Events 11 (dissolve) and the drawing and hit-test
 * events are the compound's; every other event is the group's. */
extern const struct ObjectKeyRow compoundkey_func[];
extern const struct ObjectKeyRow compoundsyskey_func[];
int32_t dissolve_COMPOUND(struct Object *compound, const struct TagItem *tags);
int32_t create_compound(int32_t count, char **words);
int32_t dissolve_compound(int32_t count, char **words);
int32_t edit_compound(int32_t count, char **words);
int32_t get_compound(int32_t count, char **words);
struct Object *Mnew_compound(void *parent, COORD left, COORD top, COORD right, COORD bottom,
                             const struct TagItem *tags);

}  // extern "C"

namespace talvenor::vlm::group {

inline struct Group &groupOf(struct Object *object) { return *reinterpret_cast<struct Group *>(object); }

// The row of a kind in the table of interactive events; NULL for a kind
// without one.
const struct ContainerKindRow *kindRow(int16_t kind);
// Runs one of the interactive events for the kind's row.
uintptr_t interactiveEvent(const struct ContainerKindRow &row, struct Object *object, uint32_t event,
                           const struct TagItem *tags);

// The events groups and compounds share, by the object's kind; 0 for an
// event neither serves.
uintptr_t event(struct Object *object, uint32_t code, const struct TagItem *tags);

// A new record's content values and member list; false when the list
// cannot be made.
bool initRecord(struct Object *object);

// Whether the display box meets the probe box: what a hit test asks
// before it asks the members.
bool touches(const struct Object *object, const struct CBBox &probe);

// Sends every member the event with the tags; 0 at the first member that
// answers 0, else 1.
uintptr_t membersFollow(struct Object *object, uint32_t code, const struct TagItem *tags);

// The keywords that CreateGroup and CreateCompound read into a new record
// (POSITION, FRAMED, content values, CONSTRAIN, NOPRINT, ABOUT).
void readCreateKeywords(struct Object *object, int32_t count, char **words);

// Whether INBACK without INFRONT was given.
bool wantsBack(int32_t count, char **words);

// EditGroup and EditCompound: a compound hands its members its own map
// (with its rotation) and tells its text container nothing.
struct EditWays {
  int16_t kind;
  bool ownMap;
  bool scaleContainer;
};
int32_t edit(int32_t count, char **words, const EditWays &ways);

// GetGroup and GetCompound: the error of another kind.
int32_t get(int32_t count, char **words, int16_t kind, uint32_t error, const char *text);

// Mnew_group and Mnew_compound.
struct Object *newRecord(void *parent, int16_t kind, const struct CBBox &box, const struct TagItem *tags);

// A failed command's step: taken back and freed when it is its own, kept
// when it is part of an open group (whose undo then takes it back); 0.
int32_t failStep(struct Document *document, struct UndoCapture *capture);

}  // namespace talvenor::vlm::group

#endif
