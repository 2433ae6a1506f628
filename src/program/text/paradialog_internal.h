// What the paragraph menu commands and their dialogs share: the road from
// a menu pick to the attributes at the selection, the lines of one step,
// and the controls of a requester read and written as text.
#ifndef VELLUMET_TEXT_PARADIALOG_INTERNAL_H
#define VELLUMET_TEXT_PARADIALOG_INTERNAL_H

#include <stdint.h>

#include <string>

#include "common/common.h"
#include "common/global.h"
#include "text/text.h"
#include "windows/windows.h"

namespace talvenor::vlm::paradialog {

constexpr uint16_t kOK = 1, kCancel = 2;
// Tri-state boxes: 0 off, 1 on, 2 undefined.
constexpr uintptr_t kBoxOff = 0, kBoxOn = 1, kBoxUndefined = 2;

inline bool isMixed(const FormatAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

inline void markMixed(FormatAttributes &record, int bit, bool on) {
  if (on)
    record.mixedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit);
  else
    record.mixedBits[TEXTBIT_WORD(bit)] &= ~TEXTBIT_MASK(bit);
}

// A menu command's start: nothing without a document window; else the
// window's typing first, then the attributes at the selection and the word
// that ends every line, freed after `act`. False when there was no window
// or no record.
template <typename Act>
bool atSelection(Act act) {
  DWindow *window = CurDWindow;
  if (!window) return false;
  VLM_FlushTextBuffer(window);
  const char *word = nullptr;
  TextAttributes *record = VLM_GetTSTextAttributes(&word);
  if (!record) return false;
  act(*window, *record, word);
  TV_MFree(record);
  return true;
}

inline void runWord(const char *name) {
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, name)) TV_ExecuteCmd(cmd);
}

// Lines that form one step: one undo step and one recomposition.
template <typename Issue>
void captured(Issue issue) {
  runWord("BEGINCOMMANDCAPTURE");
  issue();
  runWord("ENDCOMMANDCAPTURE");
}

inline void setText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text ? text : "", TAG_END);
}

inline std::string textOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

inline bool blankText(const std::string &text) { return text.find_first_not_of(" \t") == std::string::npos; }

inline int32_t currentItem(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}

inline void setItem(WindowHandle *requester, uint16_t id, int32_t position) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, static_cast<intptr_t>(position), TAG_END);
}

inline uintptr_t boxState(WindowHandle *requester, uint16_t id) {
  return TV_GetReqObjAttr(requester, id, CTRLATTR_MixedState);
}

inline void setBoxState(WindowHandle *requester, uint16_t id, uintptr_t state) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_MixedState, state, TAG_END);
}

// What a dialog's callback does with a message: -1 ends the dialog (its
// window closed, OK or Cancel), 0 leaves a message that is no control
// event, 1 hands a control event on.
inline int32_t controlEvent(const WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  return message->id == kOK || message->id == kCancel ? -1 : 1;
}

// A text field read as an integer, 0 when it holds none.
inline int32_t integerOf(WindowHandle *requester, uint16_t id) {
  return VLM_AtoI(textOf(requester, id).c_str(), nullptr, nullptr);
}

}  // namespace talvenor::vlm::paradialog

#endif
