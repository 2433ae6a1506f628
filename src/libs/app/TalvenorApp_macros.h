/* TalvenorApp_macros.h: the framework's command and macro engine: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_MACROS_H
#define TALVENOR_APP_MACROS_H

#include "TalvenorApp_base.h"

/* Bit of AppRecord.flags set while TV_PlayMacro runs a macro. */
#define APPFLAG_PLAYING 0x04u

/* A command object: one command line being built or run, and a node of a
 * macro list. Each node of words carries one word as its name, in order;
 * word 0 is the command name. */
struct MacroCmd {
  struct List *words;
  apphandle app;  /* whose command tables run it */
  uint32_t flags; /* CMDFLAG_ */
};
#define CMDFLAG_COMPLETE 0x01
#define CMDFLAG_HELD 0x02 /* a member of a macro list, which alone frees it */

/* Words a command passes to its handler without a heap array. */
#define CMD_INPLACEWORDS 64

/* Kinds of AppRecord.resultkind. AppRecord.cmdresult holds an owned copy of
 * the text, the integer itself (sign-extended) or an owned List of MacroVar
 * entries. */
#define CMDRESULT_NONE 0
#define CMDRESULT_TEXT 1
#define CMDRESULT_INT 2
#define CMDRESULT_ARRAY 3

/* One typed value: a variable of AppRecord.resultvariables, or an entry of
 * a result array or of a nested array. Only the field of its kind means
 * anything; the others stay zero. */
#define MACROVAR_NAMESIZE 64 /* a name of at most 63 characters; longer names are refused */
struct MacroVar {
  char *text;           /* MACROVAR_TEXT: an owned copy */
  float decimal;        /* MACROVAR_DEC */
  int32_t integer;      /* MACROVAR_INT */
  struct List *entries; /* MACROVAR_ARRAY: owned MacroVar entries */
  uint16_t kind;        /* MACROVAR_ */
  uint16_t numbered;    /* 1 when added without a name: the name is its position */
  char name[MACROVAR_NAMESIZE];
};
#define MACROVAR_TEXT 1
#define MACROVAR_INT 2
#define MACROVAR_DEC 3
#define MACROVAR_ARRAY 4

/* A result array being built by a handler; the calls that store it move
 * its entries out, and the handler frees it with TV_FreeMacroArray. */
struct MacroArray {
  struct List *entries;
};

/* Folds the next recorded command into the kept one when it answers
 * nonzero (read as 16 bits); both are the commands' word lists. */
typedef int32_t (*TV_MacroMergeFunc)(struct List *kept, struct List *next);

/* The longest header line of a saved script, its line end included. */
#define MACRO_HEADERLINE 511

#endif
