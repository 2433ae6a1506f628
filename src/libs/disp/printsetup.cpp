// Printing: the printer choices of the display context, the print setup and
// print requesters, the spool file of a PostScript job and its submission,
// and the output defaults query.
#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr COORD kLetterWidth = 15544800;   // 8.5 inches
constexpr COORD kLetterHeight = 20116800;  // 11 inches

}  // namespace

// No printer is chosen: outputs that need one do not open.
// STAND-IN: print setup
int32_t initprintsetup(TVD_Display *) { return 1; }

// STAND-IN: print setup
void cleanupprintsetup(TVD_Display *) {}

// No spool file is ever made, so none is sent.
// STAND-IN: print setup
int32_t sendprintfile(TVD_Output *) { return 0; }

namespace talvenor::disp {

// Without a spool file the job goes only where the driver writes it.
// STAND-IN: print setup
bool makeSpoolFile(TVD_Output &) { return true; }

// STAND-IN: print setup
void discardSpoolFile(TVD_Output &output) { output.spoolpath[0] = 0; }

// The printing system is not asked yet: every page is letter, portrait.
// STAND-IN: print setup
void printRecordPage(const TVD_Print *, uint16_t &landscape, COORD &width, COORD &height) {
  landscape = 0;
  width = kLetterWidth;
  height = kLetterHeight;
}

}  // namespace talvenor::disp
