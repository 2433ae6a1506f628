/* TalvenorApp_units.h: the framework's measurement units: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_UNITS_H
#define TALVENOR_APP_UNITS_H

#include "TalvenorApp_base.h"

/* Measurement units. A unit argument is 16 bits: the unit number in bits 0
 * to 13 and two flags for TV_CtoA above it. A unit number outside 1 to 11
 * counts as inches, written with three decimals and no suffix. */
#define TV_UNIT_INCHES 1
#define TV_UNIT_CENTIMETERS 2
#define TV_UNIT_MILLIMETERS 3
#define TV_UNIT_PICAS 4
#define TV_UNIT_POINTS 5
#define TV_UNIT_PRINTERPICAS 6
#define TV_UNIT_PRINTERPOINTS 7
#define TV_UNIT_CICEROS 8
#define TV_UNIT_DIDOTPOINTS 9
#define TV_UNIT_FEET 10
#define TV_UNIT_METERS 11

#define TV_UNIT_NUMBERMASK 0x3FFF
/* the number alone: no suffix and no compound form such as 1p6 */
#define TV_UNIT_NUMBERONLY 0x4000
/* the command-line suffixes: letters instead of quote marks (1i, 1f) */
#define TV_UNIT_COMMANDFORM 0x8000

/* The names under which scripts and preferences give the units. */
#define TV_UNITWORD_INCHES "INCHES"
#define TV_UNITWORD_CENTIMETERS "CENTIMETERS"
#define TV_UNITWORD_MILLIMETERS "MILLIMETERS"
#define TV_UNITWORD_PICAS "PICAS"
#define TV_UNITWORD_POINTS "POINTS"
#define TV_UNITWORD_PRINTERPICAS "PRINTERPICAS"
#define TV_UNITWORD_PRINTERPOINTS "PRINTERPOINTS"
#define TV_UNITWORD_CICEROS "CICEROS"
#define TV_UNITWORD_DIDOTPOINTS "DIDOTPOINTS"
#define TV_UNITWORD_FEET "FEET"
#define TV_UNITWORD_METERS "METERS"

/* TV_CtoA writes at most a sign, two numbers of at most TV_NUMBER_MAXCHARS
 * characters each and a two-letter suffix between them, or one number and
 * a suffix of at most three letters: a buffer of TV_CTOA_SIZE bytes always
 * holds its text and the terminator. TV_DtoA writes one such number, then
 * the caller's suffix. */
#define TV_NUMBER_MAXCHARS 31
#define TV_CTOA_SIZE (1 + TV_NUMBER_MAXCHARS + 2 + TV_NUMBER_MAXCHARS + 1)

/* TV_ItoA writes at most a sign and ten digits: a buffer of TV_ITOA_SIZE
 * bytes holds its text and the terminator. */
#define TV_ITOA_SIZE 12

/* The reader record that TV_AtoD and TV_AtoF hand the evaluator with
 * eef_atod: the caller's word callback (may be NULL) and its data. */
struct TV_NumberReader {
  OS_ExpressionWordFunc callback;
  void *userdata;
};

#endif
