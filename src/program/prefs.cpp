// The program preferences.
#include "vellumet_internal.h"

namespace {

constexpr int32_t kUndoLevels = 4;
constexpr uint16_t kDragDelay = 3;
constexpr COORD kNudgeStep = 228600;       // 1/8 inch
constexpr COORD kNudgeAlternate = 22860;   // 1/80 inch
constexpr int32_t kRotateStep = 5000;      // 5 degrees
constexpr int32_t kRotateAlternate = 500;  // 0.5 degree
constexpr COORD kDuplicateOffset = 457200; // 1/4 inch
constexpr COORD kMoveOffset = 457200;

}  // namespace

// Sets every preference to its default, then reads the stored preference
// lines over them. Until then only the defaults the objects read are set.
// STAND-IN: preferences
int32_t VLM_InitProgramPrefs(void) {
  if (!gd) return 0;
  gd->undolevels = kUndoLevels;
  gd->hunit = UNIT_INCHES;
  gd->vunit = UNIT_SAMEAS;
  gd->runit = UNIT_SAMEAS;
  gd->tunit = UNIT_POINTS;
  gd->measurefromspread = 0;
  gd->reverseangle = 0;
  gd->dragdelay = kDragDelay;
  gd->nudgescaleview = 1;
  gd->nudgestep = kNudgeStep;
  gd->nudgeminor = 0;
  gd->nudgealternate = kNudgeAlternate;
  gd->nudgealternateminor = 0;
  gd->rotatestep = kRotateStep;
  gd->rotatealternate = kRotateAlternate;
  gd->duplicatex = gd->duplicatey = kDuplicateOffset;
  gd->pasteincenter = 1;
  gd->movex = gd->movey = kMoveOffset;
  gd->movesnap = 0;
  gd->alignref = gd->alignh = gd->alignv = 0;
  gd->alignx = gd->aligny = 0;
  return 1;
}

// Releases what the preferences hold; they hold nothing yet.
// STAND-IN: preferences
void VLM_ExitProgramPrefs(void) {}
