/* Vellumet_testing.h: what the program's tests and benchmarks build their
 * scenes with, and what they read of the stand-ins of areas not built yet.
 * Not for the program itself. */
#ifndef VELLUMET_TESTING_H
#define VELLUMET_TESTING_H

#include "TalvenorApp.h"

extern "C" {

/* Starts the framework and the program as the program does, without a
 * display and with the words given as its command line (NULL words: none);
 * answers the application record, or NULL when either start failed (then
 * nothing is left running). VLM_TestEndProgram takes both down. */
apphandle VLM_TestStartProgram(int32_t count, const char *const *words);
void VLM_TestEndProgram(void);
/* The same on the display the environment names, as the program starts
 * when it is run on a desktop (without one it starts as above). */
apphandle VLM_TestStartProgramOnDisplay(int32_t count, const char *const *words);

/* Whether the next VLM_TestStartProgram makes the floating palettes'
 * windows, as a start with a display does (1, the default), or keeps only
 * their state, as the program started without a display does (0). */
void VLM_TestPaletteWindows(int32_t made);

/* A document of one layout element with one master page (8.5 x 11 in,
 * margins, two columns, grid and the three master-page pages) and the
 * pages 1 to `pages`, each 8.5 x 11 in. With `spreads`, the master page is
 * double-sided with facing pages and every even page forms a spread with
 * the page after it, side by side, as the automatic spreads lay them out.
 * The document becomes the current one; NULL when memory runs out. */
struct Document *VLM_TestCreateDocument(int32_t pages, int32_t spreads);

/* A document window of `width` x `height` content pixels on the document
 * at `zoom` (1,000 = 100 %), showing its current page, with a framework
 * window (no display) holding a drawing view and a screen output on it.
 * The window becomes the current one. VLM_TestCloseDWindow frees it. */
struct DWindow *VLM_TestOpenDWindow(struct Document *document, uint16_t width, uint16_t height, uint16_t zoom);
void VLM_TestCloseDWindow(struct DWindow *window);

/* The last menu pick since the last call (its id and qualifier keys), 1;
 * 0 when none reached the menu dispatcher. */
int32_t VLM_TestTakeMenuPick(uint16_t *id, uint16_t *qualifiers);

/* Whether the text tool of the window shows its caret or range highlight
 * now (1) or has it hidden by the blink or a lost focus (0); -1 when the
 * window is not in the text tool. */
int32_t VLM_TestTextCaretShown(struct DWindow *window);

/* The smallest number of segments from which uncrossing and classifying
 * node paths find their pairs through an index rather than trying every
 * pair (0: always, UINT32_MAX: never); answers the number before. */
uint32_t VLM_TestIndexNodePathsFrom(uint32_t segments);
/* How far beyond a segment that index first looks for what may split it
 * (1 unit unless changed; it looks farther once the nodes splitting left
 * on a straight segment stray from it by more than half of that); answers
 * the distance before. */
double VLM_TestNodePathIndexSlack(double units);
/* The most objects for which classifying node paths through the index
 * answers the test rays of each direction in one sweep rather than from
 * tables of bands (0: never); answers the number before. */
uint32_t VLM_TestSweepNodePathRaysUpTo(uint32_t objects);
/* How many beginnings and endings of pieces that sweep takes before it
 * gives up, as where two pieces stray from their order, and leaves its
 * rays to the tables (UINT32_MAX: no limit); answers the number before. */
uint32_t VLM_TestNodePathSweepGivesUpAfter(uint32_t events);

}  // extern "C"

#endif
