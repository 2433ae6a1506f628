// The mask options dialog: the mask of the selected objects edited on a
// working copy, and on OK issued as SETMASK and SETMASKBLEND lines inside
// one lock capture, so that locked objects are asked about once.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kMaskRequester = 1148;
constexpr uint16_t kAcceptButton = 1, kCancelMask = 2;
constexpr uint16_t kMaskType = 10, kFirstLevel = 11, kSecondLevel = 12;
constexpr uint16_t kRampPopup = 130, kAngleText = 131, kSizeText = 132, kCentreX = 133, kCentreY = 134,
                   kRampLabel = 135;
// Both scales are the steps per shown unit: an angle of 45 degrees is held as 45,000 and a level
// of 50% as 5,000. Filling and reading the fields must use the same scale, and mask.cpp issues its
// words with the same two values.
constexpr uint16_t kLevelScale = 100, kAngleScale = 1000;

// The requester, the page it was opened for, whether its controls were
// filled, and the record being edited.
struct MaskDialog {
  // Borrowed: get_maskoptions creates the requester and frees it, the struct does not.
  WindowHandle *requester;
  void *page;
  // Starts false and is set last in fillControls; until then mask_callback ignores every control
  // except the two buttons.
  bool filled;
  MaskEdit working;
};

const char *degreeUnit() {
  const char *unit = programText(STR_DEGREES);
  return unit ? unit : "";
}

void setText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

// A value written into a buffer of its own (the writers answer where the
// text ends, not where it starts) and shown in the field.
template <typename Write>
void showValue(WindowHandle *requester, uint16_t id, Write write) {
  // Zeroed, so a writer that leaves the buffer alone gives a blank field. The writers are not told
  // the size, so their text and its ending null must fit in 64 bytes.
  char buffer[64] = {};
  write(buffer);
  setText(requester, id, buffer);
}

// Returns a copy, so the text does not depend on the control's own storage; a missing text reads
// as empty.
std::string textOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

void setFlag(WindowHandle *requester, uint16_t id, uint32_t attribute, bool on) {
  TV_SetReqObjAttr(requester, id, attribute, on ? 1 : 0, TAG_END);
}

// A range test, so it relies on the order of the mask type constants. Rsetmask uses the same range
// to decide whether the second level is issued.
bool graded(uint16_t kind) { return kind >= TVD_MASK_LINEAR && kind <= TVD_MASK_SHAPE; }

// The values of the type: the angle, the size or the centre.
void showGeometry(const MaskDialog &dialog, uint16_t kind) {
  WindowHandle *requester = dialog.requester;
  const MaskEdit &mask = dialog.working;
  switch (kind) {
    case TVD_MASK_LINEAR:
      showValue(requester, kAngleText, [&](char *buffer) { TV_DtoA(mask.angle, kAngleScale, degreeUnit(), buffer); });
      break;
    case TVD_MASK_RADIAL:
      showValue(requester, kCentreX, [&](char *buffer) { VLM_HCtoA(mask.geometry[0], buffer); });
      showValue(requester, kCentreY, [&](char *buffer) { VLM_VCtoA(mask.geometry[1], buffer); });
      break;
    case TVD_MASK_SHAPE:
      showValue(requester, kSizeText, [&](char *buffer) { VLM_RCtoA(mask.geometry[0], buffer); });
      break;
    default: break;
  }
}

// Levels are enabled as far as the type has them; the ramp and each value
// are shown only for the types that use them.
void showForType(const MaskDialog &dialog) {
  WindowHandle *requester = dialog.requester;
  const uint16_t kind = dialog.working.kind;
  // A kind outside the known range is treated like no mask: both levels are disabled and every
  // value is hidden.
  const bool none = kind < TVD_MASK_UNIFORM || kind > TVD_MASK_SHAPE;
  setFlag(requester, kFirstLevel, CTRLATTR_Disabled, none);
  setFlag(requester, kSecondLevel, CTRLATTR_Disabled, !graded(kind));
  setFlag(requester, kRampPopup, CTRLATTR_Hidden, !graded(kind));
  setFlag(requester, kRampLabel, CTRLATTR_Hidden, !graded(kind));
  setFlag(requester, kAngleText, CTRLATTR_Hidden, kind != TVD_MASK_LINEAR);
  setFlag(requester, kSizeText, CTRLATTR_Hidden, kind != TVD_MASK_SHAPE);
  setFlag(requester, kCentreX, CTRLATTR_Hidden, kind != TVD_MASK_RADIAL);
  setFlag(requester, kCentreY, CTRLATTR_Hidden, kind != TVD_MASK_RADIAL);
}

void fillControls(MaskDialog &dialog) {
  WindowHandle *requester = dialog.requester;
  const MaskEdit &mask = dialog.working;
  // The popup row is the distance from TVD_MASK_NONE, which mask_callback adds back. An unknown
  // kind shows row 0, but the record keeps it until the user picks a type.
  const intptr_t type = mask.kind >= TVD_MASK_NONE && mask.kind <= TVD_MASK_SHAPE ? mask.kind - TVD_MASK_NONE : 0;
  TV_SetReqObjAttr(requester, kMaskType, CTRLATTR_Current, type, TAG_END);
  showValue(requester, kFirstLevel, [&](char *buffer) { TV_DtoA(mask.levels[0], kLevelScale, "%", buffer); });
  showValue(requester, kSecondLevel, [&](char *buffer) { TV_DtoA(mask.levels[1], kLevelScale, "%", buffer); });
  const intptr_t ramp = mask.ramp >= FSRAMP_INVLINEAR && mask.ramp <= FSRAMP_INVSAW ? mask.ramp - FSRAMP_LINEAR : 0;
  TV_SetReqObjAttr(requester, kRampPopup, CTRLATTR_Current, ramp, TAG_END);
  // The fields of all three gradient types get text, even those about to be hidden. The centre's
  // first value and the size share geometry[0], so both fields start from the same number.
  for (uint16_t kind : {TVD_MASK_LINEAR, TVD_MASK_RADIAL, TVD_MASK_SHAPE}) showGeometry(dialog, kind);
  showForType(dialog);
  dialog.filled = true;
}

// Text at a scale of 100 is cut to the range 0 to FS_FULL: 150% reads as 15,000 and is stored as
// 10,000.
uint16_t levelOf(const std::string &text) {
  return static_cast<uint16_t>(std::clamp<int32_t>(TV_AtoD(text.c_str(), kLevelScale, nullptr, nullptr), 0, FS_FULL));
}

// What the user entered, read into the working record.
void readControls(MaskDialog &dialog) {
  WindowHandle *requester = dialog.requester;
  MaskEdit &mask = dialog.working;
  mask.levels[0] = levelOf(textOf(requester, kFirstLevel));
  mask.levels[1] = levelOf(textOf(requester, kSecondLevel));
  // The kind and ramp are already current, because mask_callback stores them on each choice. Only
  // the fields of the final kind are read, so a hidden size cannot overwrite the centre in
  // geometry[0].
  switch (mask.kind) {
    case TVD_MASK_SHAPE: mask.geometry[0] = VLM_AtoRC(textOf(requester, kSizeText).c_str(), nullptr, nullptr); break;
    case TVD_MASK_RADIAL:
      mask.geometry[0] = VLM_AtoHC(textOf(requester, kCentreX).c_str(), nullptr, nullptr);
      mask.geometry[1] = VLM_AtoVC(textOf(requester, kCentreY).c_str(), nullptr, nullptr);
      break;
    case TVD_MASK_LINEAR:
      mask.angle = TV_AtoD(textOf(requester, kAngleText).c_str(), kAngleScale, nullptr, nullptr);
      break;
    default: break;
  }
}

bool objectTool(int32_t tool) {
  return tool == TOOL_OBJECT || tool == TOOL_LASSO || tool == TOOL_RESHAPE || tool == TOOL_CROP || tool == TOOL_ROTATE;
}

// The first word names the command and the rest are its arguments, so the list must hold at least
// one word.
void runWords(std::initializer_list<const char *> words) {
  auto word = words.begin();
  CommandLine line(*word);
  for (++word; word != words.end(); ++word) line.word(*word);
  line.run();
}

}  // namespace

int32_t mask_callback(WinMsg *message) {
  if (!message) return 0;
  // The close box ends the dialog as Cancel does, or the modal loop would
  // never end.
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  // Both buttons end the loop with the same answer; get_maskoptions tells them apart by the id of
  // the ending message.
  if (message->id == kAcceptButton || message->id == kCancelMask) return -1;
  auto *dialog = reinterpret_cast<MaskDialog *>(message->userdata);
  if (!dialog || !dialog->filled) return 0;
  const auto index = static_cast<int32_t>(TV_GetReqObjAttr(dialog->requester, message->id, CTRLATTR_Current));
  if (message->id == kRampPopup)
    dialog->working.ramp = static_cast<uint16_t>(index >= 1 && index <= 7 ? index + FSRAMP_LINEAR : FSRAMP_LINEAR);
  // The fields of the new type are refilled from the record, which typed text reaches only on OK.
  // A value typed earlier in those fields is therefore replaced when the type is chosen again.
  if (message->id == kMaskType) {
    dialog->working.kind = static_cast<uint16_t>(index >= 1 && index <= 4 ? index + TVD_MASK_NONE : TVD_MASK_NONE);
    showGeometry(*dialog, dialog->working.kind);
    showForType(*dialog);
  }
  return 0;
}

int32_t get_maskoptions(void *page, MaskEdit *mask) {
  if (!mask) return 0;
  // Must outlive TV_DoRequester, which hands this pointer to mask_callback as user data; it is
  // released on every return.
  std::unique_ptr<MaskDialog> dialog(new (std::nothrow) MaskDialog{});
  if (!dialog) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kMaskRequester);
  if (!requester) return 0;
  if (CurDWindow) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  dialog->requester = requester;
  dialog->page = page;
  dialog->working = *mask;
  fillControls(*dialog);
  const WinMsg *ending = TV_DoRequester(requester, mask_callback, reinterpret_cast<uintptr_t>(dialog.get()));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kAcceptButton;
  if (accepted) {
    // The fields must be read before the requester is freed. On any other ending the caller's
    // record stays unchanged.
    readControls(*dialog);
    *mask = dialog->working;
  }
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

void Rmask_options(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document || !objectTool(window->toolmode)) return;
  if (!VLM_ObjectSelected(CurDocument, window)) return;
  MaskEdit *mask = VLM_GetMaskEdit();
  if (!mask) return;
  if (get_maskoptions(window->currentpage, mask) == 1) {
    // A writable array, since the word list takes char pointers and a literal is const. Rsetmask
    // appends this word to each line it issues.
    char object[] = "OBJECT";
    char *farray2[] = {object};
    runWords({"BEGINLOCKCAPTURE", "MASK"});
    // Issues one to three lines: no mask gives SETMASK alone, a uniform one adds the first level,
    // a gradient both. The capture is closed whatever the answer.
    Rsetmask(mask, 1, farray2);
    runWords({"ENDLOCKCAPTURE"});
  }
  // The record from VLM_GetMaskEdit is freed here after OK and Cancel alike; the returns above
  // come before there is one.
  TV_MFree(mask);
}
