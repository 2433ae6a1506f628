// The file form of the icon-theme test filter: a header of THEMEFILE_HEADER
// bytes, then one 32-bit word a pixel (alpha, red, green, blue, high byte
// first), rows from the top. Numbers in the header are big-endian.
#ifndef TALVENOR_APP_TESTS_THEMEFILTER_H
#define TALVENOR_APP_TESTS_THEMEFILTER_H

#define THEMEFILE_MAGIC "TVBM"
#define THEMEFILE_HEADER 12 /* magic, width (2), height (2), depth (1), keep alpha (1), resolution (2) */

#endif
