// Drawing composed text: the lines of a container on an output, and after
// an edit only the lines that changed.
#include "vellumet_internal.h"

// Draws every line of the container. Until drawing exists nothing is drawn.
// STAND-IN: text drawing
int32_t RefreshLTable(PositionStruct *) { return 1; }

// Draws every line of the container quickly. Until drawing exists nothing
// is drawn.
// STAND-IN: text drawing
int32_t RefreshQLTable(PositionStruct *) { return 1; }

// Damages the lines that differ from the old table. Until drawing exists
// nothing is damaged.
// STAND-IN: text drawing
int32_t RefreshTSLTable(PositionStruct *, TextSelect *, MHandle, int32_t, uint32_t, uint32_t) { return 1; }
