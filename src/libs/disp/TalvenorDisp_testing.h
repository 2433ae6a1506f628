/* TalvenorDisp_testing.h: what tests reach in the display library and
 * programs do not.
 * Not for programs. */
#ifndef TALVENOR_DISP_TESTING_H
#define TALVENOR_DISP_TESTING_H

#include "TalvenorDisp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A memory budget for the bitmaps' blocks: while it is set (not 0), the
 * trial allocations by which the bitmaps judge whether memory is short fail
 * once the resident blocks of all bitmaps and the trial together would pass
 * `bytes`, so that blocks move out to the scratch files as they would when
 * memory runs out. 0 removes it. */
TVTESTAPI void TVD_TestSetMemoryBudget(size_t bytes);

/* The bytes that bitmaps allowing scratch storage keep in memory together
 * before their least recently used blocks move out (0: the library's own
 * cap); what their blocks hold in memory now, and what the blocks of all
 * bitmaps hold. */
TVTESTAPI void TVD_TestSetScratchCap(size_t bytes);
TVTESTAPI size_t TVD_TestResidentScratchBytes(void);
TVTESTAPI size_t TVD_TestResidentBitmapBytes(void);

/* The bytes mapped now for the blocks of large bitmaps, which keep them in
 * a mapping of their own. */
TVTESTAPI size_t TVD_TestMappedBitmapBytes(void);

/* The bitmaps' own steps. makeroom answers 1 when `size` bytes can be
 * expected to be had, after moving the least recently used blocks of the
 * bitmaps that allow it out to their scratch files. drawzzpenarray lays
 * `count` pens into the output's tile raster from (x, y) rightwards, through
 * its clip raster. */
TVTESTAPI int32_t makeroom(apphandle app, uint32_t size);
TVTESTAPI void drawzzpenarray(struct TVD_Output *output, int32_t x, int32_t y, const struct zz_pen *pens,
                              uint32_t count);

/* The font setup's folder requester for tests: while an
 * answer is set it is asked in the user's place, with the folder it would
 * start in; it writes the chosen folder into `folder` (at most `size` bytes
 * with the zero) and answers 1, or answers 0 to cancel. NULL removes it. */
typedef int32_t (*TVD_TestFolderFunc)(const char *start, char *folder, int32_t size, void *data);
TVTESTAPI void TVD_TestSetFolderAnswer(TVD_TestFolderFunc answer, void *data);

/* The desktop's page-setup and print dialogs for tests: while an answer is
 * set it is asked in the user's place, on a display or not, with the page
 * format shown and, for the print dialog, the print settings offered (NULL
 * for the page setup). It may change them and answers 1 to accept, 0 to
 * cancel. NULL removes it. */
typedef int32_t (*TVD_TestPrintDialogFunc)(struct TVD_PageFormat *format, struct TVD_PrintSettings *settings,
                                           void *data);
TVTESTAPI void TVD_TestSetPrintDialogAnswer(TVD_TestPrintDialogFunc answer, void *data);

/* The font a shaping uses for the output's current font: HarfBuzz's font
 * with the shaper's callbacks and their font data, its face sized and its
 * transform reset as a build does, so that tests can ask each callback.
 * NULL without a current font; hb_font_destroy frees it. */
TVTESTAPI struct hb_font_t *TVD_TestShapingFont(struct TVD_Output *output);

/* Where the picture's pixel (0, 0) lies in a screen output's tile raster:
 * the kept raster scrolls as a ring, its pixel (x, y) at column
 * (x + origin x) mod width and row (y + origin y) mod height. */
TVTESTAPI void TVD_TestScreenTileOrigin(const struct TVD_Output *output, int32_t *x, int32_t *y);

#ifdef __cplusplus
}
#endif

#endif
