/* TalvenorApp_strings.h: the framework's strings and formatting: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_STRINGS_H
#define TALVENOR_APP_STRINGS_H

#include "TalvenorApp_base.h"

/* The framework's formatter (TV_vsprintf, and TV_sprintf, TV_StringPrintF
 * and the debug output built on it) is not the host's printf: it never
 * looks at the locale, and its rules are the system's own, on which stored
 * files and command lines depend.
 *
 * After '%' come a width ('#' or '*' takes it from the next argument, an
 * int; otherwise decimal digits, a leading 0 being just a digit), then
 * optionally '.' and a precision (the same forms; '.' alone is 0), then
 * optionally 'h', which is passed over, then optionally a length ('l',
 * 'll' or 'z'), then the conversion. Each conversion reads its argument
 * with va_arg as the C type named here:
 *
 *   %d  int                  signed decimal; '-' does not count in the width
 *   %u  unsigned int         decimal
 *   %v  int64_t              its 64-bit unsigned value in decimal
 *   %o  unsigned int         octal
 *   %x  unsigned int         hexadecimal, digits 0-9a-f (%X: 0-9A-F)
 *   %f  double               fixed point, below
 *   %c  int                  its low byte; no width
 *   %s  const char *         the text; no width or precision; NULL "<NULL>"
 *   %y  int, then const void *   that many bytes, each as %x with the
 *                            width (%Y: as %X); a NULL address "<NODATA>"
 *
 * With a length, %d %u %o %x %X read a long ('l'), a long long ('ll') or a
 * size_t ('z') instead of an int, as C callers write them (%ld, %lu, %zu),
 * and write all its digits; other conversions pass the length over.
 *
 * A width is a minimum number of digits, filled with zeros (0 and 1 fill
 * nothing). Any other character after '%', '%' itself included, is written
 * as it is and takes no argument: %i writes "i".
 *
 * %f rounds half away from zero: precision 1 to 4 gives exactly that many
 * decimals; any other nonzero precision exactly five; none (or 0) at most
 * five, trailing zeros and a bare point dropped. The width applies to the
 * integer part. A value too large for that form (more than about 1.8e14
 * at five decimals) or infinite writes "inf", NaN "nan".
 *
 * The output holds at most size - 1 characters and a terminator; a size of
 * 0 or less means at most TV_FORMAT_MAXCHARS characters, so that buffer
 * must hold TV_FORMAT_MAXCHARS + 1 bytes. */
#define TV_FORMAT_MAXCHARS 10000

/* Working buffer of TV_StringPrintF and TV_StringVPrintF: longer results
 * are cut to its size - 1 characters. */
#define TV_STRINGPRINTF_SIZE 512

#endif
