#include "windows/windows.h"
// The View menu's program-wide switches of what new windows show, and the
// layer palette; each a recorded command line. The scales and the window
// menu are the view commands'.
namespace {
void toggleViewDefault(const char *what) { talvenor::vlm::windows::issueCommand({"SETVIEWDEFAULTS", what, "TOGGLE"}); }
}  // namespace

void Rviewwireframe_toggle(void) { toggleViewDefault("WIREFRAME"); }
void Rviewpictures_toggle(void) { toggleViewDefault("PICTURES"); }
void Rviewdrawings_toggle(void) { toggleViewDefault("DRAWINGS"); }
void Rviewoutline_toggle(void) { toggleViewDefault("OUTLINE"); }
void Rviewtextlinks_toggle(void) { toggleViewDefault("TEXTLINKS"); }
void Rviewinvisibles_toggle(void) { toggleViewDefault("INVISIBLES"); }
void Rlayer_palette(void) { talvenor::vlm::windows::issueCommand({"LAYERPALETTE", "TOGGLE"}); }
