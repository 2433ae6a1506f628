// The Edit menu: each item acts on the text with the text tool and on the
// object selection with an object tool, by one command line; other tools
// leave every item but Undo and Redo alone.
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kPointerBusy = 2;
constexpr uint16_t kPasteSpecial = 1149, kPasteSpecialOk = 1, kPasteSpecialCancel = 2;
constexpr int32_t kKindPicture = KIND_PICTURE;

enum class Mode { None, Objects, Text };

Mode modeOf(int32_t mode) {
  if (mode == TOOL_OBJECT || mode == TOOL_LASSO || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE)
    return Mode::Objects;
  return mode == TOOL_TEXT ? Mode::Text : Mode::None;
}

// The mode of the current window's tool, None without a window or a
// document.
Mode toolMode() {
  DWindow *window = CurDWindow;
  return window && window->document ? modeOf(window->toolmode) : Mode::None;
}

void issue(std::initializer_list<const char *> words) {
  auto word = words.begin();
  CommandLine line(*word);
  for (++word; word != words.end(); ++word) line.word(*word);
  line.run();
}

bool objectsSelected() { return VLM_OBListCount(CurDWindow->document->selection) > 0; }
bool textRange() { return VLM_TextSelectIsRange(CurDWindow->document->textselections) != 0; }

// Cut and Copy: of the objects when some are selected, of the text when
// its selection is one range.
void clip(const char *objects, const char *text) {
  const Mode mode = toolMode();
  if (mode == Mode::Objects && objectsSelected()) issue({objects});
  if (mode == Mode::Text && textRange()) issue({text});
}

int32_t pasteSpecialEvent(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type == WINMSG_CONTROL && (message->id == kPasteSpecialOk || message->id == kPasteSpecialCancel))
    return 1;
  return 0;
}

}  // namespace

void Rundo(void) {
  if (CurDWindow) issue({"UNDO"});
}

void Rredo(void) {
  if (CurDWindow) issue({"REDO"});
}

void Rcut(void) { clip("CUTOBJECT", "CUTTEXT"); }
void Rcopy(void) { clip("COPYOBJECT", "COPYTEXT"); }

// With paste-in-centre the objects land in the middle of what the window
// shows, wherever it was scrolled to.
void Rpaste(void) {
  const Mode mode = toolMode();
  if (mode == Mode::Text) return issue({"PASTETEXT"});
  if (mode != Mode::Objects) return;
  if (!gd->pasteincenter) return issue({"PASTEOBJECT", "USER"});
  const CBBox &visible = CurDWindow->visible;
  CommandLine("PASTEOBJECT")
      .word("AT")
      .across(static_cast<COORD>((int64_t{visible.left} + visible.right) >> 1))
      .down(static_cast<COORD>((int64_t{visible.top} + visible.bottom) >> 1))
      .run();
}

void Rpaste_asis(void) {
  const Mode mode = toolMode();
  if (mode == Mode::Objects) issue({"PASTEOBJECT", "ASIS"});
  if (mode == Mode::Text) issue({"PASTETEXT", "NOFORMATTING"});
}

void Rdelete(void) {
  const Mode mode = toolMode();
  if (mode == Mode::Objects) issue({"DELETEOBJECT"});
  if (mode == Mode::Text) issue({"DELETETEXT"});
}

// Selecting every object of a full page takes a while: the busy pointer
// shows meanwhile and the tool's comes back at the next move.
void Rselect_all(void) {
  const Mode mode = toolMode();
  if (mode == Mode::Text) return issue({"SELECTTEXT", "ALL"});
  if (mode != Mode::Objects) return;
  DWindow *window = CurDWindow;
  TV_SetWindowPointer(window->window, kPointerBusy);
  issue({"SELECTOBJECT", "ALL"});
  if (CurDWindow == window) window->flags |= DWFLAG_POINTER;
}

void Rdeselect_all(void) {
  const Mode mode = toolMode();
  if (mode == Mode::Objects && VLM_ObjectSelected(CurDocument, CurDWindow)) issue({"SELECTOBJECT", "NONE"});
  if (mode == Mode::Text) issue({"SELECTTEXT", "NONE"});
}

// Information and Line and Fill read the mouse mode, which holds a drag's
// mode while one runs: during a drag they do nothing.
void Rinformation(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  const Mode mode = modeOf(window->mousemode);
  if (mode == Mode::Objects) Robject_info();
  if (mode == Mode::Text) Redit_article();
}

void Rlinefill(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  const Mode mode = modeOf(window->mousemode);
  if (mode == Mode::Objects) Robject_linefill();
  if (mode == Mode::Text) Rtype_linefill();
}

// The outside editor of what is selected: the bitmap editor for one
// picture, the drawing editor for any other objects, the text editor for
// one text selection; anything else beeps.
void Rsend_to_editor(void) {
  DWindow *window = CurDWindow;
  const Mode mode = window && window->document ? modeOf(window->toolmode) : Mode::None;
  const char *editor = nullptr;
  if (mode == Mode::Objects) {
    List *selection = window->document->selection;
    OBEntry *cursor = nullptr;
    Object *first = VLM_FirstObject(selection, &cursor);
    if (first) {
      const bool onePicture = VLM_OBListCount(selection) == 1 && first->kind == kKindPicture;
      editor = onePicture ? gd->bitmapeditor : gd->drawingeditor;
    }
  } else if (mode == Mode::Text && TV_CountNodes(window->document->textselections) == 1) {
    editor = gd->texteditor;
  }
  if (!editor) return TV_Beep();
  issue({"RX", editor});
}

void Rpaste_special(void) {
  if (!CurDWindow) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kPasteSpecial);
  if (!requester) return;
  const WinMsg *ending = TV_DoRequester(requester, pasteSpecialEvent, 0);
  const bool ok = ending && ending->type == WINMSG_CONTROL && ending->id == kPasteSpecialOk;
  TV_FreeRequester(requester);
  if (ok) issue({"PASTETEXT"});
}
