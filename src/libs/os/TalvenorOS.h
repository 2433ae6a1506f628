/* TalvenorOS.h: types and constants of the operating-system layer.
 *
 * Every OS_ function is declared in TalvenorOS_protos.h, one a line, in the
 * form the include-maker reads; this header defines what those lines need.
 */
#ifndef TALVENOR_OS_H
#define TALVENOR_OS_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

/* Declaration markers of the prototype headers. The S and V forms mark
 * functions that are not vectored and functions with variable arguments;
 * the parameter and register markers carry information for other targets
 * and mean nothing here. */
#ifdef __cplusplus
#define TVOS_EXTERN extern "C"
#else
#define TVOS_EXTERN extern
#endif
#define TVOSAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVOSAPIV TVOSAPI
#define TVOSAPIS TVOSAPI
#define TVOSPARAM
#define TVOSPARAMVOID void
#define TVREG_A0(x) x
#define TVREG_A1(x) x
#define TVREG_A2(x) x
#define TVREG_A3(x) x
#define TVREG_D0(x) x
#define TVREG_D1(x) x
#define TVREG_D2(x) x
#define TVREG_D3(x) x
#define TVREG_D4(x) x
#define TVREG_D5(x) x
#define TVREG_D6(x) x
#define TVREG_D7(x) x
/* Exported for the tests alone: only the *_testing.h headers (and the host
 * layer's header, which its tests drive) declare with it. */
#define TVTESTAPI __attribute__((visibility("default")))

/* ------------------------------------------------------------------ tags */

/* The data word is as wide as a pointer; numbers carried in it are 32-bit. */
struct TagItem {
  uint32_t ti_Tag;
  uintptr_t ti_Data;
};

#define TAG_END 0u
#define TAG_IGNORE 1u
#define TAG_MORE 2u
#define TAG_SKIP 3u
#define TAG_USER 0x80000000u

/* Size of the local array the variable-argument forms copy into; the last
 * place is kept for the terminator. Module calls and window operations use
 * the large size. */
#define TAGARRAY_SIZE 20
#define TAGARRAY_SIZE_LARGE 40

/* The body of a variable-argument tag form: declares `tags`, an array of
 * `size` items, fills it from the arguments after `last`, and runs
 * `onoverflow` (the form's debug line) when a pair had to be dropped. */
#define OS_VARARG_TAGS(tags, size, last, onoverflow)                   \
  struct TagItem tags[size];                                           \
  do {                                                                 \
    va_list tagargs_;                                                  \
    va_start(tagargs_, last);                                          \
    const int32_t dropped_ = OS_CollectTagArgs(&tagargs_, tags, size); \
    va_end(tagargs_);                                                  \
    if (dropped_) onoverflow;                                          \
  } while (0)

/* ----------------------------------------------------------------- lists */

/* Hidden header in front of the user bytes of every node. Its size keeps the
 * user bytes aligned for any type; its alignment stays that of a pointer so
 * that the list header can stand in for a node at either end. */
struct Node {
  struct Node *next;
  struct Node *prev;
  struct NodeRecord *record;
  uint32_t flags;
  uintptr_t userdata;
  uintptr_t reserved;
};

/* head and end read as a pseudo-node before the first node; end and tail as
 * one after the last. end is always NULL. */
struct List {
  struct Node *head;
  struct Node *end;
  struct Node *tail;
  uintptr_t userdata;
};

/* One item of a node's attribute record; a record is an array of them
 * ended by an item of type NRTYPE_END. */
struct NodeRecord {
  uint8_t type;
  uint8_t reserved1;
  uint8_t align;  /* 0 left, 1 centred, 2 right */
  uint8_t flags;  /* NRFLAG_ */
  uint16_t width; /* column width in pixels, 0 the content's */
  uint16_t reserved2;
  uintptr_t value; /* text pointer, icon reference or number */
};

#define NRTYPE_END 0
#define NRTYPE_TEXT 2
#define NRTYPE_ICON 3
#define NRTYPE_NUMBER 4

#define NRALIGN_LEFT 0
#define NRALIGN_CENTER 1
#define NRALIGN_RIGHT 2

#define NRFLAG_GREYHIGHLIGHT 0x01
#define NRFLAG_HIDDEN 0x02
#define NRFLAG_PARTIALHIGHLIGHT 0x04
#define NRFLAG_CONTENTWIDTH 0x08

#define NODEATTR_Record (TAG_USER + 1)
#define NODEATTR_Name (TAG_USER + 2)
#define NODEATTR_Icon (TAG_USER + 3)
#define NODEATTR_Number (TAG_USER + 4)
#define NODEATTR_UserData (TAG_USER + 5)
#define NODEATTR_AddTail (TAG_USER + 6)
#define NODEATTR_AddHead (TAG_USER + 7)
#define NODEATTR_Flags (TAG_USER + 8)
#define NODEATTR_Flag1 (TAG_USER + 9)
#define NODEATTR_Flag2 (TAG_USER + 10)
#define NODEATTR_Flag4 (TAG_USER + 11)
#define NODEATTR_Flag8 (TAG_USER + 12)
#define NODEATTR_Flag16 (TAG_USER + 13)
#define NODEATTR_Flag32 (TAG_USER + 14)

#define LISTATTR_UserData (TAG_USER + 1)

/* Sort orders and the case flag of the list sorts. */
#define SORT_ASCENDING 1
#define SORT_DESCENDING 2
#define SORT_NOCASE 0
#define SORT_CASE 1

/* Comparisons: negative when a belongs before b. List comparisons take node
 * user pointers and are read as 16-bit; array comparisons take element
 * addresses and are read as 32-bit. */
typedef int32_t (*OS_NodeCompareFunc)(void *a, void *b);
typedef int32_t (*OS_ArrayCompareFunc)(const void *a, const void *b);
typedef int32_t (*OS_NodeTestFunc)(void *node);
typedef int32_t (*OS_NodeVisitFunc)(void *node, void *data);

/* --------------------------------------------------------------- memory */

/* A resizable block reached through a stable handle. */
struct MemoryHandle {
  void *data;
  size_t size;
  uint32_t locks;
};
typedef struct MemoryHandle *MHandle;

/* ----------------------------------------------------------- byte order */

#define OS_BYTEORDER_HOST 1
#define OS_BYTEORDER_BIGENDIAN 2

/* Packed dates and times, as in file information and file formats. */
#define OS_DATE(y, m, d) (((uint32_t)(y) << 16) | ((uint32_t)(m) << 8) | (uint32_t)(d))
#define OS_TIME(h, m, s) (((uint32_t)(h) << 24) | ((uint32_t)(m) << 16) | ((uint32_t)(s) << 8))

/* -------------------------------------------------- files and folders */

/* An open file: a descriptor of the platform's file system. A view made by
 * OS_OpenSubFile shares its parent's descriptor and counts positions from
 * its start offset. */
#define OSFILE_PATHSIZE 260 /* the path copy: 259 bytes and the zero; longer paths are refused */
struct OSFile {
  int32_t fd;       /* descriptor of the file's data */
  uint64_t fileref; /* the file's serial number on its device, from the open */
  uint32_t start;   /* where a view begins; 0 for a whole file */
  uint16_t flags;   /* OSFILEF_ */
  uint16_t mode;    /* OSFILE_MODE_ the file was opened with */
  char path[OSFILE_PATHSIZE];
};

#define OSFILEF_VIEW 0x0001 /* shares its parent's descriptor and does not own it */

/* Open modes. */
#define OSFILE_MODE_READ 1   /* an existing file, read-only, at position 0 */
#define OSFILE_MODE_CREATE 2 /* a new empty file in place of any old one, read and write */
#define OSFILE_MODE_APPEND 3 /* an existing file, read and write, at its end */
#define OSFILE_MODE_UPDATE 4 /* an existing file, read and write, at position 0 */

/* Seek modes. */
#define OSFILE_SEEK_START 1
#define OSFILE_SEEK_CURRENT 2
#define OSFILE_SEEK_END 3

/* Tags of OS_OpenFileA. Type, creator and the hidden-extension flag are
 * accepted for callers written for other platforms and not stored here. */
#define OSFILE_Creator (TAG_USER + 0x01)        /* mode 2: four-character code */
#define OSFILE_FileType (TAG_USER + 0x02)       /* mode 2: four-character code */
#define OSFILE_HideExtension (TAG_USER + 0x0A)  /* uint16_t *: mode 1 receives 0 (never hidden); mode 2 ignores it */
#define OSFILE_WriteProtected (TAG_USER + 0x0C) /* uint16_t *: mode 1 receives 1 when the file is not writable */

/* Catalogue information of a file or folder. */
#define FILEINFO_NAMESIZE 256
struct FileInfo {
  uint32_t size;                /* low 32 bits of a file's length; 0 for a folder */
  uint32_t date;                /* modification date in local time, OS_DATE packing */
  uint32_t time;                /* modification time in local time, OS_TIME packing */
  uint16_t kind;                /* FILEINFO_FILE or FILEINFO_FOLDER */
  char name[FILEINFO_NAMESIZE]; /* UTF-8 name, at most 255 bytes */
};

#define FILEINFO_FILE 1
#define FILEINFO_FOLDER 2

/* A folder scan: the information of the entry last returned, then the
 * platform's folder iterator. */
struct OSDirScan {
  struct FileInfo info;
  void *iterator;
};

/* OS_BackupFile builds each backup's path in a buffer of this size. */
#define OSFILE_BACKUPPATHSIZE 256

/* ------------------------------------------------------- preferences */

/* The user bytes of a preference item, a node named by its key. words[0]
 * is the node's own name; words 1 to count - 1 belong to the item. */
struct PreferenceItem {
  char **words;
  uint16_t count;
};

/* The first line of every preference file. */
#define PREFERENCEFILE_HEADER "PREFERENCE FILE"

/* ------------------------------------------------- argument templates */

/* OS_ParseArgv fills an array of pointer-wide slots, numbered through the
 * template: one per modifier letter, one per switch. Text and switch slots
 * receive pointers into the caller's argument vector; number slots hold
 * 32-bit values sign-extended to the full word. Slots that receive nothing
 * keep what the caller put there. */

/* ----------------------------------------------- expression evaluator */

/* Limits of OS_EvaluateExpression: an expression (the text before the first
 * tab, line feed or carriage return) longer than OS_EXPRESSION_MAXTEXT bytes,
 * a word longer than OS_EXPRESSION_MAXWORD bytes or more than
 * OS_EXPRESSION_MAXTOKENS numbers and operators is refused as a whole. */
#define OS_EXPRESSION_MAXTEXT 259
#define OS_EXPRESSION_MAXWORD 63
#define OS_EXPRESSION_MAXTOKENS 50

/* Gives the value of one word of an expression, such as a number with a unit;
 * returns 0 to let the evaluator read the word as a plain number. */
typedef int32_t (*OS_ExpressionWordFunc)(const char *word, void *userdata, double *value);

#include "TalvenorOS_protos.h"

/* The layer's debug print checks its format like printf. */
TVOSAPI void OS_dprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Field comparisons by record item 0 to 9: ascending, ascending without
 * case, descending, descending without case. */
TVOSAPI const OS_NodeCompareFunc sortfuncA[10];
TVOSAPI const OS_NodeCompareFunc sortfuncAI[10];
TVOSAPI const OS_NodeCompareFunc sortfuncD[10];
TVOSAPI const OS_NodeCompareFunc sortfuncDI[10];

#ifdef __cplusplus
/* Variable-argument tag forms read every argument after the fixed ones as a
 * full word. The argument-passing rules leave the upper half of an int
 * undefined, so calls from C++ go through these macros, which widen each
 * argument first: a signed number sign-extends, a pointer keeps its value. */
#include <type_traits>
namespace talvenor {
template <class T>
constexpr uintptr_t tagword(T v) {
  if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(v);
  } else if constexpr (std::is_enum_v<T>) {
    return tagword(static_cast<std::underlying_type_t<T>>(v));
  } else {
    static_assert(std::is_integral_v<T>, "tag data is a number or a pointer");
    if constexpr (std::is_signed_v<T>)
      return static_cast<uintptr_t>(static_cast<intptr_t>(v));
    else
      return static_cast<uintptr_t>(v);
  }
}
}  // namespace talvenor

#define TV_TAGW_PARENS ()
#define TV_TAGW_EXPAND(...) TV_TAGW_EXPAND4(TV_TAGW_EXPAND4(TV_TAGW_EXPAND4(TV_TAGW_EXPAND4(__VA_ARGS__))))
#define TV_TAGW_EXPAND4(...) TV_TAGW_EXPAND3(TV_TAGW_EXPAND3(TV_TAGW_EXPAND3(TV_TAGW_EXPAND3(__VA_ARGS__))))
#define TV_TAGW_EXPAND3(...) TV_TAGW_EXPAND2(TV_TAGW_EXPAND2(TV_TAGW_EXPAND2(TV_TAGW_EXPAND2(__VA_ARGS__))))
#define TV_TAGW_EXPAND2(...) TV_TAGW_EXPAND1(TV_TAGW_EXPAND1(TV_TAGW_EXPAND1(TV_TAGW_EXPAND1(__VA_ARGS__))))
#define TV_TAGW_EXPAND1(...) __VA_ARGS__
#define TV_TAGW_ONE(a, ...) ::talvenor::tagword(a) __VA_OPT__(, TV_TAGW_AGAIN TV_TAGW_PARENS(__VA_ARGS__))
#define TV_TAGW_AGAIN() TV_TAGW_ONE
/* TV_TAGWORDS(a, b, ...) gives talvenor::tagword(a), talvenor::tagword(b), ... */
#define TV_TAGWORDS(...) __VA_OPT__(TV_TAGW_EXPAND(TV_TAGW_ONE(__VA_ARGS__)))

#define OS_CreateNode(size, ...) (OS_CreateNode)(size, TV_TAGWORDS(__VA_ARGS__))
#define OS_SetNodeAttr(node, ...) (OS_SetNodeAttr)(node, TV_TAGWORDS(__VA_ARGS__))
#define OS_SetListAttr(list, ...) (OS_SetListAttr)(list, TV_TAGWORDS(__VA_ARGS__))
#define OS_OpenFile(path, mode, ...) (OS_OpenFile)(path, mode, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif
