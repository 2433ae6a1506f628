/* TalvenorApp_charset.h: the framework's character sets: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_CHARSET_H
#define TALVENOR_APP_CHARSET_H

#include "TalvenorApp_base.h"

/* A character set maps the 256 codes of a native 8-bit text to Unicode, or,
 * for the Unicode encodings, converts through its routines. The sets of an
 * application are the nodes of its character-set list; the node's name is
 * the set's name.
 *
 * Functions that take a set by name (const char *) or a set (struct
 * CharacterSetTable *) also take a character-set number in its place, cast
 * to the pointer type with CSET_NAMENUMBER or CSET_SETNUMBER. Values below
 * CSET_NUMBERLIMIT are never addresses; of them, 8 and above name no set. */
#define CSET_CURRENT 0 /* the application's current set */
#define CSET_AMIGA 1
#define CSET_MACINTOSH 2
#define CSET_WINDOWS 3
#define CSET_UTF8 4  /* and 5 */
#define CSET_UTF16 6 /* and 7 */
#define CSET_NUMBERS 8
#define CSET_NUMBERLIMIT 0x1000
#define CSET_NAMENUMBER(n) ((const char *)(uintptr_t)(n))
#define CSET_SETNUMBER(n) ((struct CharacterSetTable *)(uintptr_t)(n))

#define CSET_NAMESIZE 64 /* name and user-interface name: 63 bytes and the zero */
#define CSET_ALIASES 5
#define CSET_BUILTINS 9 /* the sets every application has, first in its list */

/* Newline kinds. */
#define CSET_NEWLINE_CR 1
#define CSET_NEWLINE_LF 2
#define CSET_NEWLINE_CRLF 3

/* Tags of TV_GetCharacterSetAttr. */
#define CSETATTR_LibID (TAG_USER + 1)   /* int32_t library id */
#define CSETATTR_Name (TAG_USER + 2)    /* const char * */
#define CSETATTR_GUIName (TAG_USER + 3) /* const char * */
#define CSETATTR_NewLine (TAG_USER + 4) /* CSET_NEWLINE_ */
#define CSETATTR_MIBEnum (TAG_USER + 5) /* IANA character-set number, 0 none */

/* Tag of TV_SetCSetConvAttr: nonzero makes a character the set cannot hold
 * fail TV_UnicodeToNativeConv instead of being replaced. */
#define CSETCONV_Strict (TAG_USER + 1)

/* Character-set files of the CSets folder begin with this text. Their
 * values are cut to CSETFILE_VALUESIZE - 1 bytes; files larger than
 * CSETFILE_MAXSIZE bytes are passed over. */
#define CSETFILE_HEADER "APP LIBRARY CHARACTER SET"
#define CSETFILE_VALUESIZE 256
#define CSETFILE_MAXSIZE (1024 * 1024)

/* Native escapes: a code point a native set cannot hold is written as a
 * backslash and five decimal digits. */
#define CSET_ESCAPESIZE 6
#define CSET_ESCAPEMAX 99999
#define CSET_REPLACEMENT 0xFFFD /* stands for a character that cannot be carried */

/* One entry of a set's reverse table. */
struct CharacterSetNative {
  uint32_t unicode;
  uint16_t native;
};

struct CharacterSetTable;

/* A streaming conversion. The state belongs to the set's routines: the
 * byte-order mark still to write, or the byte order being read. */
struct CSetConversion {
  apphandle app;
  struct CharacterSetTable *set;
  uint16_t state;
  uint16_t strict;
};

/* The routines of the Unicode sets. A writer puts one code point into the
 * buffer and returns the bytes written; a reader takes one code point from
 * the bytes available and returns the bytes consumed; both return 0 on
 * failure. The conversion may be NULL (no marks, big-endian reading). */
typedef struct CSetConversion *(*CSetStartFunc)(apphandle app, struct CharacterSetTable *set);
typedef int32_t (*CSetEndFunc)(struct CSetConversion *conv);
typedef int32_t (*CSetToNativeFunc)(struct CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code);
typedef int32_t (*CSetToUnicodeFunc)(struct CSetConversion *conv, const uint8_t *buffer, int32_t length,
                                     uint32_t *code);

/* The user bytes of a character-set node. */
struct CharacterSetTable {
  apphandle app;                      /* the application that loaded the set */
  int32_t libid;                      /* library id; 1 for the Unicode sets */
  int32_t mibenum;                    /* IANA character-set number, 0 when not given */
  char name[CSET_NAMESIZE];           /* also the node's name */
  char guiname[CSET_NAMESIZE];        /* the name shown in lists */
  char *aliases[CSET_ALIASES];        /* owned texts or NULL */
  uint16_t asciicompatible;           /* 1 when codes 32 to 127 map to themselves */
  uint32_t newline;                   /* CSET_NEWLINE_ */
  uint32_t table[256];                /* code point of each native code; 0 unmapped */
  uint16_t nativecount;               /* entries of natives */
  struct CharacterSetNative *natives; /* one per mapped code, by code point ascending; owned */
  CSetStartFunc starttonative;        /* routines of the Unicode sets; NULL for table sets */
  CSetToNativeFunc tonative;
  CSetEndFunc endtonative;
  CSetStartFunc starttounicode;
  CSetToUnicodeFunc tounicode;
  CSetEndFunc endtounicode;
};

#endif
