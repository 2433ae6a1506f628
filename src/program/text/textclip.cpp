
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"
// Text between the document and the clipboard (CutText, CopyText,
// PasteText), a selected range moved or copied to a point (DropText), and
// deletion (DeleteText, EditText). Each change is one undo step bracketed
// by text-damage records; the clipboard formats are the clipboard
// plug-in's affair.

using namespace talvenor::vlm;

namespace {

// What the clipboard plug-in and the contexts read beside the host tags:
// the loader stores the name of the plug-in that loaded where the first
// points.
constexpr uint32_t kTagLoadedBy = MODTAG_CalledName;
constexpr uint32_t kTagCapture = TAG_USER + 0xC2;
constexpr uint32_t kTagNoFormatting = TAG_USER + 0xEA;
constexpr uint32_t kTagInteractive = TAG_USER + 0x01;
// The position tag that answers what owns a selection's text.
constexpr uint32_t kTagOwner = TAG_USER + 0x21;
constexpr uint16_t kTextData = MODSUB_FILTER_TEXT;
// Pictures, drawings, text and EPS data: what an article or a cell takes.
constexpr uint32_t kAnyData = MODSUB_FILTER_BITMAP | MODSUB_FILTER_VECTOR | MODSUB_FILTER_TEXT | MODSUB_FILTER_EPS;
// Half the side of the box a drop point finds its text in: 1/32 inch.
constexpr COORD kDropReach = 57150;

int32_t noSelection() { return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION); }

// STATUS wins over NOSTATUS; neither leaves the plug-in's own choice.
void addStatus(std::vector<TagItem> &tags, int32_t count, char **words) {
  if (TV_FindArg(count, words, "STATUS") > 0)
    tags.push_back({MODTAG_Progress, 1});
  else if (TV_FindArg(count, words, "NOSTATUS") > 0)
    tags.push_back({MODTAG_Progress, 0});
}

TextEdit *buildTextEdit(TextSelect *select) {
  return reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
}

void changed(TextSelect *select) {
  refreshTS(select, nullptr);
  VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
}

// Positions, the new highlight and what the menus and palettes show after
// the selections moved.
void selectionsMoved(Document *document) {
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
}

// A caret widened over the position item before it (BACKSPACE) or after
// it (DELETE), with the attribute items between; a range as it is.
void widen(TextSelect *select, bool backwards) {
  if (select->start != select->end) return;
  const uint32_t caret = select->start;
  char left[] = "LEFT", right[] = "RIGHT";
  char *words[] = {backwards ? left : right};
  if (backwards) {
    cursorleftTS(select, 1, words);
    select->end = caret;
  } else {
    cursorrightTS(select, 1, words);
    select->start = caret;
  }
}

// Copies the source range into the target's text at its caret; the target
// then spans the copy.
bool dropCopy(Document *document, TextSelect *source, TextSelect *target, UndoCapture *capture) {
  MHandle copy = TV_MHAlloc(vlmApp, 0, 0);
  if (!copy) return false;
  uint32_t length = 0;
  bool done = readlocaltextdata(document, source->text, source->start, source->end, copy, &length) != 0;
  if (done) {
    TextEdit *edit = buildTextEdit(target);
    uint32_t position = target->end;
    done = edit &&
           writetextdata(document, edit, &position, static_cast<const uint8_t *>(copy->data), length, capture) != 0;
    TV_MFree(edit);
  }
  TV_MHFree(copy);
  if (done) changed(target);
  return done;
}

}  // namespace

// ============================================================ clipboard

int32_t CopyText(Document *document, int32_t count, char **words) {
  if (!document) return 0;
  std::vector<TagItem> tags = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                               {MODINFO_Name, reinterpret_cast<uintptr_t>("Clipboard")},
                               {MODTAG_NoInteraction, 1}};
  addStatus(tags, count, words);
  tags.push_back({TAG_END, 0});
  SaveContext *context = VLM_BeginSaveA(kTextData, document, nullptr);
  if (!context) return 0;
  if (!TV_DoModuleA(gd->clipboardmodules, MODCMD_Save, kTextData, context, tags.data())) {
    VLM_AbortSave(context);
    return 0;
  }
  VLM_EndSaveA(context, tags.data());
  return 1;
}

int32_t copy_text(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  BusyPointer busy;
  return CopyText(document, count, words);
}

int32_t cut_text(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  BusyPointer busy;
  return CopyText(document, count, words) ? DeleteText(document) : 0;
}

int32_t paste_text(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // Without its undo step a paste could not be taken back: it fails.
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return 0;
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE);
  const char *loadedBy = nullptr;
  std::vector<TagItem> tags = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(modfunctbl)},
                               {kTagLoadedBy, reinterpret_cast<uintptr_t>(&loadedBy)},
                               {MODINFO_Name, reinterpret_cast<uintptr_t>("Clipboard")},
                               {kTagCapture, reinterpret_cast<uintptr_t>(capture)},
                               {MODTAG_NoInteraction, 1}};
  addStatus(tags, count, words);
  if (TV_FindArg(count, words, "NOFORMATTING") > 0) tags.push_back({kTagNoFormatting, 1});
  tags.push_back({TAG_END, 0});
  BusyPointer busy;
  void *owner = nullptr;
  auto *first = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (first && !TV_NextNode(first)) VLM_TextSelectEvent(first, TSE_GETPOSITION, kTagOwner, &owner, TAG_END);
  const TagItem contextTags[] = {{kTagInteractive, 0}, {TAG_END, 0}};
  LoadContext *context = VLM_BeginLoadA(kTextData, document, owner, contextTags);
  const uint32_t kinds = owner ? kAnyData : kTextData;
  if (!context || !TV_DoModuleA(gd->clipboardmodules, MODCMD_Load, kinds, context, tags.data())) {
    if (context) VLM_AbortLoad(context);
    return group::failStep(document, capture);
  }
  VLM_EndLoadA(context, tags.data());
  VLM_InputMethodReset(document);
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
  VLM_EndUndoCapture(capture);
  return 1;
}

// ================================================================= drop

int32_t Cdrop_text(int32_t count, char **words) {
  void *page = VLM_GetPage(count, words);
  if (!page) return 0;
  Document *document = VLM_ParentDOC(VLM_TopParentPG(page));
  const int32_t at = TV_FindArg(count, words, "AT");
  if (!document || at <= 0 || at + 2 >= count) return invalidParameter();
  const COORD x = VLM_AtoHC(words[at + 1], nullptr, nullptr);
  const COORD y = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  const CBBox box = {x - kDropReach, y - kDropReach, x + kDropReach, y + kDropReach};
  const bool keepSource = TV_FindArg(count, words, "COPY") > 0;
  const bool frontFirst = TV_FindArg(count, words, "BACKMOST") <= 0;
  auto *source = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (!source || source->start >= source->end) return invalidParameter();
  void *root = document->currentcontainer ? static_cast<void *>(document->currentcontainer) : page;
  TextSelect *target = VLM_GetSelection(page, root, &box, x, y, frontFirst ? 1 : 0);
  if (!target) return invalidParameter();
  // A drop into its own source would be deleted with the source.
  if (target->text == source->text && target->end >= source->start && target->end <= source->end) {
    TV_FreeNode(target);
    return invalidParameter();
  }
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) {
    TV_FreeNode(target);
    return invalidParameter();
  }
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE);
  VLM_RefreshTextSelection(document);
  TV_AddNodeTail(document->textselections, target);
  bool done = dropCopy(document, source, target, capture);
  if (done && !keepSource) {
    done = deleteTS(source, capture) != 0;
    if (done) {
      changed(source);
      TV_RemoveNode(source);
      TV_FreeNode(source);
    }
  }
  if (!done) {
    TV_RemoveNode(target);
    TV_FreeNode(target);
    group::failStep(document, capture);
    selectionsMoved(document);
    return invalidParameter();
  }
  selectionsMoved(document);
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
  VLM_EndUndoCapture(capture);
  VLM_ClearTextCommandDefaults(document);
  VLM_CursorOnScreen(document);
  VLM_InputMethodReset(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  return 1;
}

// ============================================================= deletion

int32_t DeleteText(Document *document) {
  if (!document) return 0;
  if (TV_IsListEmpty(document->textselections)) return noSelection();
  return editEachSelection(document, STR_UNDO_DELETE, TEXTSTEP_INPUTRESET | TEXTSTEP_REFRESH,
                           [](TextSelect *select, UndoCapture *capture, bool &redraw) {
                             redraw = true;
                             return deleteTS(select, capture) != 0;
                           });
}

int32_t delete_text(int32_t count, char **words) { return DeleteText(VLM_GetDocument(count, words)); }

int32_t edit_text(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  if (TV_IsListEmpty(document->textselections)) return noSelection();
  const bool backspace = TV_FindArg(count, words, "BACKSPACE") > 0;
  if (!backspace && TV_FindArg(count, words, "DELETE") <= 0) return 1;
  constexpr uint32_t kExtras = TEXTSTEP_DROPPENDING | TEXTSTEP_ONSCREEN | TEXTSTEP_INPUTRESET | TEXTSTEP_REFRESH;
  return editEachSelection(document, STR_UNDO_TEXTEDIT, kExtras,
                           [backspace](TextSelect *select, UndoCapture *capture, bool &redraw) {
                             widen(select, backspace);
                             if (select->start == select->end) return true;
                             redraw = true;
                             return deleteTS(select, capture) != 0;
                           });
}
