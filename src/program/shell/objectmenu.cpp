// The one-shot actions of the Object menu and the arrow-key steps: each
// checks that an object tool has a selection to act on and issues one
// command line, so that it is recorded and undone like any other.
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kAngleSuffixTable = 101, kAngleSuffix = 259;

// Runs the words when an object tool has a selection (beeps without a
// document or window).
void onSelection(std::initializer_list<const char *> words) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  auto word = words.begin();
  CommandLine line(*word);
  for (++word; word != words.end(); ++word) line.word(*word);
  line.run();
}

void rotateBy(int32_t angle) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  const char *suffix = TV_GetString(vlmApp, kAngleSuffixTable, kAngleSuffix);
  CommandLine("ROTATE").decimal(angle, 1000, suffix ? suffix : "").run();
}

// The variants of the nudge: the command, and the words after the
// direction; only the plain nudge and tap are scaled by the view.
struct Nudge {
  const char *command;
  const char *first, *second;
  bool scaled;
};

constexpr Nudge kNudge{"NUDGE", nullptr, nullptr, true};
constexpr Nudge kTap{"NUDGE", "TAP", nullptr, true};
constexpr Nudge kNudgeFrame{"NUDGE", "FRAMEONLY", nullptr, false};
constexpr Nudge kTapFrame{"NUDGE", "TAP", "FRAMEONLY", false};
constexpr Nudge kNudgeContent{"NUDGE", "CONTENTONLY", nullptr, false};
constexpr Nudge kTapContent{"NUDGE", "TAP", "CONTENTONLY", false};
constexpr Nudge kNudgePoint{"NUDGEPOINT", nullptr, nullptr, false};
constexpr Nudge kTapPoint{"NUDGEPOINT", "TAP", nullptr, false};

// "SCALE" makes the step cover the same distance on screen at any zoom.
void nudge(const Nudge &variant, const char *direction) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  CommandLine line(variant.command);
  line.word(direction);
  if (variant.first) line.word(variant.first);
  if (variant.second) line.word(variant.second);
  if (variant.scaled && gd->nudgescaleview) line.word("SCALE").decimal(CurDWindow->zoom, 10, "%");
  line.run();
}

}  // namespace

void Rduplicate(void) { onSelection({"DUPLICATE"}); }
void Rduplicate_nooffset(void) { onSelection({"DUPLICATE", "NOOFFSET"}); }
void Rdelete_object(void) { onSelection({"DELETEOBJECT"}); }
void Rdissolve_object(void) { onSelection({"DISSOLVEOBJECT"}); }
void Rlock_object(void) { onSelection({"LOCK"}); }
void Runlock_object(void) { onSelection({"UNLOCK"}); }
void Rbring_to_front(void) { onSelection({"BRINGTOFRONT"}); }
void Rbring_forward(void) { onSelection({"BRINGFORWARD"}); }
void Rsend_to_back(void) { onSelection({"SENDTOBACK"}); }
void Rsend_backward(void) { onSelection({"SENDBACKWARD"}); }
void Rmake_mask(void) { onSelection({"MAKEMASK"}); }
void Rrelease_mask(void) { onSelection({"RELEASEMASK"}); }
void Rclear_mask(void) { onSelection({"CLEARMASK"}); }
void Rgenerate_mask(void) { onSelection({"GENERATEMASK"}); }

void Rrotate_cw(void) { rotateBy(-gd->rotatestep); }
void Rrotate_ccw(void) { rotateBy(gd->rotatestep); }
void Rrotate_tap_cw(void) { rotateBy(-gd->rotatealternate); }
void Rrotate_tap_ccw(void) { rotateBy(gd->rotatealternate); }

void Rnudge_up(void) { nudge(kNudge, "UP"); }
void Rnudge_down(void) { nudge(kNudge, "DOWN"); }
void Rnudge_left(void) { nudge(kNudge, "LEFT"); }
void Rnudge_right(void) { nudge(kNudge, "RIGHT"); }
void Rtap_up(void) { nudge(kTap, "UP"); }
void Rtap_down(void) { nudge(kTap, "DOWN"); }
void Rtap_left(void) { nudge(kTap, "LEFT"); }
void Rtap_right(void) { nudge(kTap, "RIGHT"); }
void Rnudgeframe_up(void) { nudge(kNudgeFrame, "UP"); }
void Rnudgeframe_down(void) { nudge(kNudgeFrame, "DOWN"); }
void Rnudgeframe_left(void) { nudge(kNudgeFrame, "LEFT"); }
void Rnudgeframe_right(void) { nudge(kNudgeFrame, "RIGHT"); }
void Rtapframe_up(void) { nudge(kTapFrame, "UP"); }
void Rtapframe_down(void) { nudge(kTapFrame, "DOWN"); }
void Rtapframe_left(void) { nudge(kTapFrame, "LEFT"); }
void Rtapframe_right(void) { nudge(kTapFrame, "RIGHT"); }
void Rnudgecontent_up(void) { nudge(kNudgeContent, "UP"); }
void Rnudgecontent_down(void) { nudge(kNudgeContent, "DOWN"); }
void Rnudgecontent_left(void) { nudge(kNudgeContent, "LEFT"); }
void Rnudgecontent_right(void) { nudge(kNudgeContent, "RIGHT"); }
void Rtapcontent_up(void) { nudge(kTapContent, "UP"); }
void Rtapcontent_down(void) { nudge(kTapContent, "DOWN"); }
void Rtapcontent_left(void) { nudge(kTapContent, "LEFT"); }
void Rtapcontent_right(void) { nudge(kTapContent, "RIGHT"); }
void Rnudgepoint_up(void) { nudge(kNudgePoint, "UP"); }
void Rnudgepoint_down(void) { nudge(kNudgePoint, "DOWN"); }
void Rnudgepoint_left(void) { nudge(kNudgePoint, "LEFT"); }
void Rnudgepoint_right(void) { nudge(kNudgePoint, "RIGHT"); }
void Rtappoint_up(void) { nudge(kTapPoint, "UP"); }
void Rtappoint_down(void) { nudge(kTapPoint, "DOWN"); }
void Rtappoint_left(void) { nudge(kTapPoint, "LEFT"); }
void Rtappoint_right(void) { nudge(kTapPoint, "RIGHT"); }

// The mask settings of the selection: the no-mask record, then each
// painted object's mask parsed into it; only differences among those mark
// the result as mixed.
MaskEdit *VLM_GetMaskEdit(void) {
  DWindow *window = CurDWindow;
  Document *document = window ? window->document : nullptr;
  if (!document || !VLM_OBListCount(document->selection)) return nullptr;
  auto *mask = static_cast<MaskEdit *>(TV_MAlloc(vlmApp, sizeof(MaskEdit)));
  if (!mask) return nullptr;
  VLM_DefaultMaskEdit(mask);
  bool parsed = false;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(document->selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    if (!object->fsd) continue;
    uint32_t length = 0;
    const uint8_t *stream = fsdStream(object->fsd, &length);
    VLM_ParseMaskEdit(window->currentpage, mask, stream, length);
    if (!parsed) mask->flags[1] = 0;
    parsed = true;
  }
  return mask;
}
