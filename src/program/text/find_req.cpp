// The interactive side of find and replace: the Find and Replace palette
// that stays open across documents and keeps its texts and options, the
// menu items that repeat the last search from anywhere, and the dialog of
// the attributes to find and to put in their place. Every change is one
// command line built here.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Controls and stored state meet in gd->find. A palette button first writes the text fields into
// it, then calls the same Rfind_again, Rreplace_again or Rreplace_all that the menu items call,
// and these build their command from the stored state alone, so they also work with the palette
// closed. Opening the palette fills its controls from that state and closing it reads them back.
// The attributes dialog instead edits private copies of two records and writes them back only when
// it ends with control 1, just before REPLACEATTR reads them.
constexpr uint16_t kPalette = 1013, kAttributes = 3148;
constexpr uint16_t kFind = 1, kReplace = 2, kReplaceAll = 3;
constexpr uint16_t kFindField = 10, kFindCharacter = 11, kReplaceField = 20, kReplaceCharacter = 21;
constexpr uint16_t kScope = 30, kDirection = 31, kWholeWords = 32, kCaseSensitive = 33, kIgnoreAccents = 34;
// These ids belong to the attributes dialog. 11 and 21 also number palette controls, which works
// because each requester has its own callback; the two field ids and kScope serve both requesters.
constexpr uint16_t kSetFind = 11, kClearFind = 12, kSetReplace = 21, kClearReplace = 22;
constexpr int32_t kFieldBytes = 1024, kSummaryBytes = 5000;

// Needs gd to be set, so code that can run without it must test gd before calling this.
FindState &state() { return gd->find; }

// A search string as the field shows it: native text with escapes; empty
// when there is none or it cannot be written.
std::string nativeOf(const VStr *search) {
  if (!search) return {};
  char buffer[kFieldBytes + 1] = {};
  if (!VLM_SearchVStrToNativeBuffer(buffer, sizeof buffer, search->text, search->length)) return {};
  return buffer;
}

// A field's text as a search string; NULL when its escapes do not read.
VStr *fieldSearch(WindowHandle *palette, uint16_t id) {
  const std::string text = fieldText(palette, id);
  // An empty field gives a string of length 0 rather than NULL, so the caller can accept an empty
  // replacement and still recognise a text that does not read. The caller owns the result.
  return text.empty() ? VStrCreate(0, nullptr) : VLM_NativeToSearchVStr(text.c_str());
}

// The find field's text, and with `replace` the replace field's, as the
// stored search strings. Both are read before either is stored: a text
// whose escapes do not read leaves the stored strings as they were and
// answers false.
bool storeFields(WindowHandle *palette, bool replace) {
  VStr *find = fieldSearch(palette, kFindField);
  VStr *with = find && replace ? fieldSearch(palette, kReplaceField) : nullptr;
  // Without `replace` a NULL `with` is normal, so it counts as a failure only when the replace
  // field was asked for.
  if (!find || (replace && !with)) {
    VStrFree(find);
    VStrFree(with);
    return false;
  }
  // From here the stored state owns the new strings, and each old one is freed just before its
  // slot is overwritten.
  FindState &stored = state();
  VStrFree(stored.find);
  stored.find = find;
  if (replace) {
    VStrFree(stored.replace);
    stored.replace = with;
  }
  return true;
}

// An empty find field is stored as a string of length 0, so the pointer alone does not tell
// whether there is something to find.
bool haveFindString() { return state().find && state().find->length; }

const char *truth(uint16_t value) { return value ? "TRUE" : "FALSE"; }

// The options every find and replace line ends with.
void addOptions(CommandLine &line, bool forward) {
  const FindState &find = state();
  line.word("DIRECTION").word(forward ? "FORWARD" : "BACKWARD");
  line.word("WHOLEWORDS").word(truth(find.wholewords));
  line.word("CASESENSITIVE").word(truth(find.casesensitive));
  line.word("IGNOREACCENTS").word(truth(find.ignoreaccents));
  line.word("ALERT");
  // The scope word comes last, so nothing follows DOCUMENT that could be taken for a document's
  // name. The receiving side tests only for DOCUMENT and CHAPTER: scope 1 travels as CHAPTER,
  // while ARTICLE, or no word for a value above 2, ends as scope 0.
  switch (find.scope) {
    case 0: line.word("ARTICLE"); break;
    case 1: line.word("CHAPTER"); break;
    case 2: line.word("DOCUMENT"); break;
    default: break;
  }
}

// Next keeps the palette's direction, previous turns it round.
bool forwardFor(int16_t next) { return (next == 1) == (state().direction == 0); }

uint16_t controlValue(WindowHandle *palette, uint16_t id, uint32_t tag) {
  return static_cast<uint16_t>(TV_GetReqObjAttr(palette, id, tag));
}

// Runs for single control events and again for all five options on closing. Ids that are not
// options fall through unchanged, so the palette can pass on any control it does not handle
// itself.
void storeOption(WindowHandle *palette, uint16_t id) {
  FindState &find = state();
  switch (id) {
    case kScope: find.scope = controlValue(palette, id, CTRLATTR_Current); break;
    case kDirection: find.direction = controlValue(palette, id, CTRLATTR_Current); break;
    case kWholeWords: find.wholewords = controlValue(palette, id, CTRLATTR_State) ? 1 : 0; break;
    case kCaseSensitive: find.casesensitive = controlValue(palette, id, CTRLATTR_State) ? 1 : 0; break;
    case kIgnoreAccents: find.ignoreaccents = controlValue(palette, id, CTRLATTR_State) ? 1 : 0; break;
    default: break;
  }
}

// A character chosen in the character selector goes to the end of the
// field, written as the field writes every character. With no text
// selected the selector shows the default attributes.
void pickCharacter(WindowHandle *palette, uint16_t field) {
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  uint32_t character = 0;
  const int32_t chosen = VLM_GetCharacterSelector(palette, attributes, &character, 0, 1, nullptr);
  // The record is needed only while the selector runs; freeing it here covers every return below.
  TV_MFree(attributes);
  // Character 0 marks a command among the items of a search string, so it cannot stand for a
  // chosen character.
  if (!chosen || !character) return;
  VStr *search = fieldSearch(palette, field);
  if (!search) return;
  // The character is added to the encoded bytes, not to the escaped text, and the whole field is
  // then written anew from them.
  ItemBytes bytes(search->text, search->text + search->length);
  VStrFree(search);
  addVnum(bytes, character);
  char buffer[kFieldBytes + 1] = {};
  // When the lengthened string cannot be written into the buffer, the field keeps its old text.
  if (!VLM_SearchVStrToNativeBuffer(buffer, sizeof buffer, bytes.data(), static_cast<uint32_t>(bytes.size()))) return;
  TV_SetReqObjAttr(palette, field, CTRLATTR_String, buffer, TAG_END);
}

void paletteControl(WindowHandle *palette, const WinMsg &message) {
  switch (message.id) {
    case kFind:
      if (storeFields(palette, false)) Rfind_again(1);
      break;
    case kReplace:
    case kReplaceAll:
      // Nothing runs unless both fields read; otherwise the command would work with the strings of
      // an earlier search.
      if (!storeFields(palette, true)) break;
      if (message.id == kReplace)
        Rreplace_again(1);
      else
        Rreplace_all();
      break;
    case kFindCharacter: pickCharacter(palette, kFindField); break;
    case kReplaceCharacter: pickCharacter(palette, kReplaceField); break;
    default: storeOption(palette, message.id); break;
  }
}

// --------------------------------------------- the attributes dialog

struct AttributeDialog {
  // One instance lives in Rreplace_attributes for as long as the dialog runs; the callback and
  // update_replaceattr reach it through the requester's user pointer.
  LayoutElement *element;
  TextAttributes find, replace;
};

// While the dialog is open, an attribute that is not defined counts as mixed. A definedBits word
// of 0x00000005 gives a mixedBits word of 0xFFFFFFFA.
void complementMixed(TextAttributes &record) {
  for (size_t i = 0; i < std::size(record.mixedBits); ++i) record.mixedBits[i] = ~record.definedBits[i];
}

// The way back after editing: whatever is no longer mixed becomes defined, so 0xFFFFFFFA in
// mixedBits gives 0x00000005 in definedBits.
void complementDefined(TextAttributes &record) {
  for (size_t i = 0; i < std::size(record.definedBits); ++i) record.definedBits[i] = ~record.mixedBits[i];
}

// Sets both masks together so that they stay complements. A replace record cleared like this
// defines nothing, and REPLACEATTR then only selects the matching runs without changing them.
void clearRecord(TextAttributes &record) {
  for (uint32_t &word : record.mixedBits) word = ~0u;
  for (uint32_t &word : record.definedBits) word = 0;
}

// The record kept in the global record, made with the defaults the first
// time.
TextAttributes *keptRecord(TextAttributes *&slot) {
  // The record stays allocated until VLM_ExitFind frees it. After a failed allocation the slot is
  // still NULL, so the next call tries again.
  if (!slot) {
    slot = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
    if (slot) VLM_DefaultTextAttributes(slot);
  }
  return slot;
}

void runAttributes(WindowHandle *requester, AttributeDialog &dialog, TextAttributes &record, uint16_t field) {
  if (!get_textattributes(requester, dialog.element, &record)) return;
  // The editor's result is taken from mixedBits, so definedBits must be derived again before the
  // summary is shown or the record is kept.
  complementDefined(record);
  update_replaceattr(requester, field == kFindField, field == kReplaceField);
}

}  // namespace

// ============================================================ the palette

void open_findreplace(void) {
  FindState &find = state();
  // Only one palette exists at a time; a second call leaves the open one as it is.
  if (find.palette) return;
  WindowHandle *palette = TV_CreateRequester(vlmApp, kPalette);
  if (!palette) return;
  TV_SetReqWinAttr(palette, WINATTR_Shaded, find.collapsed != 0, WINATTR_Left, find.left, WINATTR_Top, find.top,
                   TAG_END);
  TV_SetReqObjAttr(palette, kFindField, CTRLATTR_String, nativeOf(find.find).c_str(), TAG_END);
  TV_SetReqObjAttr(palette, kReplaceField, CTRLATTR_String, nativeOf(find.replace).c_str(), TAG_END);
  // Article scope searches the text holding the selection. With no selection in the current
  // document it could find nothing, so the stored scope itself moves to the whole document.
  if (CurDWindow && CurDWindow->document && !TV_FirstNode(CurDWindow->document->textselections) && find.scope == 0)
    find.scope = 2;
  TV_SetReqObjAttr(palette, kScope, CTRLATTR_Current, uintptr_t{find.scope}, TAG_END);
  TV_SetReqObjAttr(palette, kDirection, CTRLATTR_Current, uintptr_t{find.direction}, TAG_END);
  TV_SetReqObjAttr(palette, kWholeWords, CTRLATTR_State, uintptr_t{find.wholewords}, TAG_END);
  TV_SetReqObjAttr(palette, kCaseSensitive, CTRLATTR_State, uintptr_t{find.casesensitive}, TAG_END);
  TV_SetReqObjAttr(palette, kIgnoreAccents, CTRLATTR_State, uintptr_t{find.ignoreaccents}, TAG_END);
  // Set before the requester starts, because the callback ignores every message while this pointer
  // is NULL.
  find.palette = palette;
  TV_StartRequester(palette, findreplace_callback, 0);
  TV_SetReqWinAttr(palette, WINATTR_FocusControl, kFindField, TAG_END);
}

void close_findreplace(void) {
  if (!gd || !gd->find.palette) return;
  FindState &find = state();
  WindowHandle *palette = find.palette;
  // Position, texts and options must all be read before the requester is freed below.
  find.left = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Left));
  find.top = static_cast<int16_t>(TV_GetReqWinAttr(palette, WINATTR_Top));
  find.collapsed = TV_GetReqWinAttr(palette, WINATTR_Shaded) ? 1 : 0;
  // Closing keeps each field that reads.
  for (auto [id, slot] : {std::pair{kFindField, &find.find}, std::pair{kReplaceField, &find.replace}})
    if (VStr *made = fieldSearch(palette, id)) {
      VStrFree(*slot);
      *slot = made;
    }
  for (uint16_t id : {kScope, kDirection, kWholeWords, kCaseSensitive, kIgnoreAccents}) storeOption(palette, id);
  // Cleared before the requester is ended, so a message arriving during the shutdown finds no
  // palette and is dropped.
  find.palette = nullptr;
  TV_EndRequester(palette);
  TV_FreeRequester(palette);
}

int32_t findreplace_callback(WinMsg *message) {
  WindowHandle *palette = gd ? gd->find.palette : nullptr;
  if (!message || !palette) return 0;
  switch (message->type) {
    // The palette is freed by this call, so nothing after the switch may use the local pointer.
    case WINMSG_CLOSE: close_findreplace(); break;
    case WINMSG_KEY: keyevent(message); break;
    case WINMSG_SYSKEY: syskeyevent(message); break;
    case WINMSG_MENU: menupick(message->id, message->qualifiers); break;
    case WINMSG_TICK:
      if (CurDWindow) VLM_FlushTextBuffer(CurDWindow);
      break;
    case WINMSG_CONTROL: paletteControl(palette, *message); break;
    default: break;
  }
  return 0;
}

// ====================================================== the command lines

int32_t Rfind_again(int16_t next) {
  if (!haveFindString()) return 0;
  CommandLine line("FINDTEXT");
  // The command reads this text back into a new search string and frees the stored one, so no
  // pointer to state().find may be held across run().
  line.word("FIND").word(nativeOf(state().find).c_str());
  addOptions(line, forwardFor(next));
  return line.run();
}

// REPLACETEXT searches from the start of the selection without skipping anything, so a match that
// was just found is the one replaced; the next match is then selected. FINDTEXT, by contrast,
// steps past the start of a selected range.
int32_t Rreplace_again(int16_t next) {
  if (!haveFindString()) return 0;
  CommandLine line("REPLACETEXT");
  line.word("FIND").word(nativeOf(state().find).c_str()).word("REPLACE").word(nativeOf(state().replace).c_str());
  addOptions(line, forwardFor(next));
  return line.run();
}

int32_t Rreplace_all(void) {
  if (!haveFindString()) return 0;
  CommandLine line("REPLACETEXT");
  line.word("FIND").word(nativeOf(state().find).c_str()).word("REPLACE").word(nativeOf(state().replace).c_str());
  // ALL makes the command repeat until no match is left, under a single undo capture, and a
  // failure on the way takes back what was replaced.
  line.word("ALL");
  addOptions(line, state().direction != 1);
  return line.run();
}

// ============================================================= menu items

void Rfindreplace(void) {
  if (gd->find.palette)
    close_findreplace();
  else
    open_findreplace();
}

void Rfind_next(void) { Rfind_again(1); }

void Rfind_previous(void) { Rfind_again(0); }

void Rreplace_next(void) { Rreplace_again(1); }

void Rreplace_previous(void) { Rreplace_again(0); }

// ================================================ the attributes dialog

void update_replaceattr(WindowHandle *requester, int16_t showfind, int16_t showreplace) {
  auto *dialog = reinterpret_cast<AttributeDialog *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (!dialog) return;
  auto summary = std::make_unique<char[]>(kSummaryBytes);
  const auto show = [&](const TextAttributes &record, uint16_t field) {
    // Emptied first, so that the field never shows the summary of the record before it.
    summary[0] = 0;
    VLM_GetTextAttributesString(&record, summary.get());
    TV_SetReqObjAttr(requester, field, CTRLATTR_String, summary.get(), TAG_END);
  };
  if (showfind) show(dialog->find, kFindField);
  if (showreplace) show(dialog->replace, kReplaceField);
}

int32_t replaceattr_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  auto *dialog = reinterpret_cast<AttributeDialog *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (!dialog) return -1;
  switch (message->id) {
    case 1:
    // Both ids end the dialog with -1; Rreplace_attributes tells them apart by the ending message
    // and applies the edits only for 1.
    case 2: return -1;
    case kSetFind: runAttributes(requester, *dialog, dialog->find, kFindField); break;
    case kSetReplace: runAttributes(requester, *dialog, dialog->replace, kReplaceField); break;
    case kClearFind:
      clearRecord(dialog->find);
      update_replaceattr(requester, 1, 0);
      break;
    case kClearReplace:
      clearRecord(dialog->replace);
      update_replaceattr(requester, 0, 1);
      break;
    default: break;
  }
  return 0;
}

void Rreplace_attributes(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  FindState &find = state();
  TextAttributes *findRecord = keptRecord(find.findattributes);
  TextAttributes *replaceRecord = keptRecord(find.replaceattributes);
  // If only one record could be made, it stays in the stored state for the next attempt.
  if (!findRecord || !replaceRecord) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kAttributes);
  if (!requester) return;
  auto dialog = std::make_unique<AttributeDialog>();
  dialog->element = window->layoutelement;
  // Edits go to these copies, so ending the dialog any other way than with control 1 leaves the
  // kept records untouched.
  std::memcpy(&dialog->find, findRecord, sizeof(TextAttributes));
  std::memcpy(&dialog->replace, replaceRecord, sizeof(TextAttributes));
  complementMixed(dialog->find);
  complementMixed(dialog->replace);
  if (window->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
  // Must be set before update_replaceattr and the callback run, since both look up the dialog
  // here.
  TV_SetWindowAttr(requester, WINATTR_UserPointer, dialog.get(), TAG_END);
  const uint16_t scope = find.attributescope <= 1 ? find.attributescope : 2;
  TV_SetReqObjAttr(requester, kScope, CTRLATTR_Current, uintptr_t{scope}, TAG_END);
  update_replaceattr(requester, 1, 1);
  const WinMsg *ending = TV_DoRequester(requester, replaceattr_callback, 0);
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    // The command line carries only the scope, so the records have to be stored before it runs.
    std::memcpy(findRecord, &dialog->find, sizeof(TextAttributes));
    std::memcpy(replaceRecord, &dialog->replace, sizeof(TextAttributes));
    // Read while the requester still exists; the command itself stores the choice as
    // attributescope.
    const auto chosen = static_cast<uint16_t>(TV_GetReqObjAttr(requester, kScope, CTRLATTR_Current));
    CommandLine("REPLACEATTR").word(chosen == 2 ? "DOCUMENT" : chosen == 1 ? "CHAPTER" : "ARTICLE").run();
  }
  TV_FreeRequester(requester);
}
