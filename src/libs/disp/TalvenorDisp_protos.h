/* TalvenorDisp_protos.h: every function of the display library.
 *
 * One declaration a line, starting at column 0 with TVDISPAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorDisp.h rather than this file.
 */
#ifndef TALVENOR_DISP_PROTOS_H
#define TALVENOR_DISP_PROTOS_H

#endif
