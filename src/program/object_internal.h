/* object_internal.h: the common object record and the object kinds.
 *
 * Every page object is one list node that starts with this header; the
 * kind's own data follows it in the same block. All behaviour of a kind is
 * reached through its event handler.
 */
#ifndef VELLUMET_OBJECT_INTERNAL_H
#define VELLUMET_OBJECT_INTERNAL_H

extern "C" {

/* Object kinds. */
#define KIND_DRAWING 2
#define KIND_GROUP 3
#define KIND_COMPOUND 4
#define KIND_BOX 5
#define KIND_LINE 6
#define KIND_ELLIPSE 7
#define KIND_GRID 8
#define KIND_POLYGON 9
#define KIND_PATH 10
#define KIND_COLUMN 11
#define KIND_PICTURE 12
#define KIND_EPS 13
#define KIND_TEXTOBJ 14
#define KIND_EXTENSION 15
#define KIND_TABLE 16

/* Bits of Object.flags. */
#define OBFLAG_WRAPMODE 0x0000000Fu
#define OBFLAG_WRAPSHAPE 0x00000030u
#define OBFLAG_FILLED 0x00000100u
#define OBFLAG_STROKED 0x00000200u
#define OBFLAG_NOPRINT 0x00000400u
#define OBFLAG_FIXEDCENTER 0x00000800u
#define OBFLAG_FRAMED 0x00002000u
#define OBFLAG_LOCKED 0x00004000u
#define OBFLAG_CONSTRAINED 0x00008000u
#define OBFLAG_STALEBOUNDS 0x02000000u
#define OBFLAG_PASTEBOARDV 0x10000000u
#define OBFLAG_PASTEBOARDH 0x20000000u
#define OBFLAG_ATTACHED 0x40000000u
#define OBFLAG_TEXTFRAME 0x80000000u

struct Object {
  struct TreeNode node;        /* NODETYPE_OBJECT; parent: the node whose object list holds it */
  int16_t kind;                /* KIND_ */
  uint32_t flags;              /* OBFLAG_ */
  struct CBBox coordbox;       /* the unrotated geometry, in the parent's coordinates */
  struct CBBox displaybox;     /* everything the object paints */
  COORD centerx, centery;      /* rotation centre */
  int32_t angle1, angle2;      /* slant and twist, thousandths of a degree */
  COORD standoffx, standoffy;  /* text-wrap distances */
  FSD fsd;                     /* the paint, or NULL */
  struct List *xdata;          /* extension data {id, data handle}, or NULL */
  uintptr_t attachment;
};

/* An object kind's event handler: the object, the event code and its tags;
 * the answer is an integer or a pointer, per event, and 0 for an event the
 * kind does not serve. */
typedef uintptr_t (*ObjectEventFunc)(struct Object *object, uint32_t event, const struct TagItem *tags);

/* Handlers and Get commands of the built-in kinds. */
uintptr_t objectevent_drawing(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_line(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_ellipse(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_grid(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_polygon(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_path(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_column(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_picture(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_eps(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_textobj(struct Object *object, uint32_t event, const struct TagItem *tags);
uintptr_t objectevent_table(struct Object *object, uint32_t event, const struct TagItem *tags);
int32_t get_drawing(int32_t count, char **words);
int32_t get_line(int32_t count, char **words);
int32_t get_ellipse(int32_t count, char **words);
int32_t get_grid(int32_t count, char **words);
int32_t get_polygon(int32_t count, char **words);
int32_t get_path(int32_t count, char **words);
int32_t get_column(int32_t count, char **words);
int32_t get_picture(int32_t count, char **words);
int32_t get_eps(int32_t count, char **words);
int32_t get_textobj(int32_t count, char **words);
int32_t Cget_table(int32_t count, char **words);

}  // extern "C"

#endif
