// The keyboard text commands the text tool's key tables and compose
// sequences reach: special characters, breaks, cursor movement and
// deletion, and the manual pair kern. Each runs one command line on the
// selection, so that it is recorded and undone as a script's line is.
#include <algorithm>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"  // for DWindow

using namespace talvenor::vlm;

namespace {

bool shifted(const WinMsg *message) { return message && (message->qualifiers & QUAL_SHIFT); }

void runCommand(const char *name, const char *keyword) { CommandLine(name).word(keyword).run(); }

// The cursor keys extend the selection with shift.
void moveCursor(const WinMsg *message, const char *keyword) {
  CommandLine line("TEXTCURSOR");
  line.word(keyword);
  if (shifted(message)) line.word("EXTEND");
  line.run();
}

// A new paragraph takes the next style its paragraph style names, when
// the style at the caret is one style.
void applyNextStyle(DWindow *window) {
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  if (!attributes) return;
  const bool mixed = attributes->mixedBits[TABIT_PARAGRAPHTAG / 32] & (1u << (TABIT_PARAGRAPHTAG % 32));
  char next[TEXT_NAMESIZE] = {};
  if (!mixed && attributes->paragraphTag.length) {
    LayoutElement *element = window->layoutelement ? window->layoutelement : &window->document->le;
    // A paragraph whose style is gone is no error of the key's.
    const bool clean = TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) == 0;
    const StyleTag *tag =
        VLM_SearchTag(element, nullptr, nullptr, reinterpret_cast<const VStr *>(&attributes->paragraphTag));
    if (clean && !tag) SetError(vlmApp, 0, 0, nullptr);
    if (tag && tag->next.length && !nativeName(tag->next, next, sizeof next)) next[0] = 0;
  }
  TV_MFree(attributes);
  if (next[0]) CommandLine("SETPARAGRAPHSTYLE").word(next).run();
}

}  // namespace

// ------------------------------------------------------------ insertions

void Rinsert_indentmark(WinMsg *) { runCommand("INSERTCONTROL", "INDENTHERE"); }
void Rinsert_nbhyphen(WinMsg *) { runCommand("INSERTDASH", "NBHYPHEN"); }
void Rinsert_endash(WinMsg *) { runCommand("INSERTDASH", "EN"); }
void Rinsert_nbendash(WinMsg *) { runCommand("INSERTDASH", "NBEN"); }
void Rinsert_emdash(WinMsg *) { runCommand("INSERTDASH", "EM"); }
void Rinsert_nbemdash(WinMsg *) { runCommand("INSERTDASH", "NBEM"); }

void Rinsert_nbspace(WinMsg *) {
  if (!CurDWindow) return;
  FixSmartSingleQuote(1);
  runCommand("INSERTSPACE", "NBSPACE");
}

void Rinsert_softhyphen(WinMsg *) {
  if (CurDWindow) runCommand("INSERTSOFT", "HYPHEN");
}

void Rinsert_tab(WinMsg *message) {
  if (!CurDWindow) return;
  FixSmartSingleQuote(1);
  runCommand("INSERTCONTROL", shifted(message) ? "RIGHTINDENTTAB" : "TAB");
}

void Rinsert_newpara(WinMsg *message) {
  if (!CurDWindow) return;
  FixSmartSingleQuote(1);
  if (shifted(message)) {
    runCommand("INSERTCONTROL", "NEWLINE");
    return;
  }
  runCommand("INSERTCONTROL", "NEWPARAGRAPH");
  applyNextStyle(CurDWindow);
}

void Rinsert_break(WinMsg *message) {
  if (CurDWindow) runCommand("INSERTBREAK", shifted(message) ? "PAGE" : "COLUMN");
}

// ------------------------------------------------------------ the cursor

void Rcursor_charleft(WinMsg *message) { moveCursor(message, "LEFT"); }
void Rcursor_charright(WinMsg *message) { moveCursor(message, "RIGHT"); }
void Rcursor_lineup(WinMsg *message) { moveCursor(message, "UP"); }
void Rcursor_linedown(WinMsg *message) { moveCursor(message, "DOWN"); }
void Rcursor_wordleft(WinMsg *message) { moveCursor(message, "WORDLEFT"); }
void Rcursor_wordright(WinMsg *message) { moveCursor(message, "WORDRIGHT"); }
void Rcursor_beginofline(WinMsg *message) { moveCursor(message, "BOL"); }
void Rcursor_endofline(WinMsg *message) { moveCursor(message, "EOL"); }
void Rcursor_beginofpara(WinMsg *message) { moveCursor(message, "BOP"); }
void Rcursor_endofpara(WinMsg *message) { moveCursor(message, "EOP"); }
void Rcursor_beginofcolumn(WinMsg *message) { moveCursor(message, "BOC"); }
void Rcursor_endofcolumn(WinMsg *message) { moveCursor(message, "EOC"); }
void Rcursor_beginofframe(WinMsg *message) { moveCursor(message, "BOF"); }
void Rcursor_endofframe(WinMsg *message) { moveCursor(message, "EOF"); }
void Rcursor_beginofarticle(WinMsg *message) { moveCursor(message, "BOA"); }
void Rcursor_endofarticle(WinMsg *message) { moveCursor(message, "EOA"); }

// ------------------------------------------------------------ deletion

void Rtext_backspace(WinMsg *) { runCommand("EDITTEXT", "BACKSPACE"); }
void Rtext_delete(WinMsg *) { runCommand("EDITTEXT", "DELETE"); }
void Rtext_delwordleft(WinMsg *) { runCommand("EDITTEXT", "DELETEWORDLEFT"); }
void Rtext_delwordright(WinMsg *) { runCommand("EDITTEXT", "DELETEWORDRIGHT"); }

// ------------------------------------------------------------ menu items

void Rremove_hyphenation(void) { CommandLine("REMOVESOFT").run(); }
void Rremove_pairkern(void) { CommandLine("REMOVEPAIRKERN").run(); }
void Rmake_uppercase(void) { CommandLine("MAKEUPPERCASE").run(); }
void Rmake_lowercase(void) { CommandLine("MAKELOWERCASE").run(); }
void Rmake_capitalized(void) { CommandLine("MAKECAPITALIZED").run(); }

// ------------------------------------------------------------ pair kerns

namespace {

// A kern amount as the commands write it: a percentage of the em.
std::string kernText(int32_t amount) {
  char buffer[TV_CTOA_SIZE] = {};
  TV_DtoA(amount, 100, "%", buffer);
  return buffer;
}

// What the items before the caret say of the pair: the last character,
// and a manual kern that follows it (one after a positional command, such
// as a tab, kerns nothing of the pair).
struct KernWalk {
  uint32_t left = 0;
  int16_t amount = 0, manual = 0;
  bool sawCharacter = false, afterPosition = false;

  void before(const TextItem &item) {
    if (item.character) {
      left = item.character;
      amount = manual = 0;
      sawCharacter = true;
      afterPosition = false;
    } else if (item.flags & TEXTFLAG_POSITION) {
      afterPosition = true;
    } else if (isKernItem(item) && !afterPosition) {
      take(item);
    }
  }
  void take(const TextItem &item) {
    const uint8_t *payload = item.payload;
    auto remaining = static_cast<int32_t>(item.length);
    int16_t value = 0;
    if (TV_GetSVNumW(&payload, &remaining, &value)) amount = value, manual = 1;
  }
  static bool isKernItem(const TextItem &item) { return item.code == TEXT_KERN || item.code == TEXT_KERN2; }
};

// The automatic kern of the font in force at the right character.
int16_t automaticKern(TextSelect *select, uint32_t at, uint32_t left, uint32_t right) {
  if (!gd || !gd->measuringoutput) return 0;
  auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
  LayoutElement *element = edit ? edit->element : nullptr;
  TV_MFree(edit);
  uint32_t length = 0;
  uint8_t *set = VLM_BuildAttributeSet(select->text, at, &length);
  if (!set) return 0;
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  VLM_GetTA(element, nullptr, &record, set, length);
  TV_MFree(set);
  if (record.kernAuto != 1 || VLM_GetTAFontSize(&record) < static_cast<COORD>(record.kernAboveSize)) return 0;
  uint8_t *attributes = VLM_BuildTextAttr(&record, &length);
  if (!attributes) return 0;
  TVD_Output *output = gd->measuringoutput;
  TVD_BeginTileOutputA(output, nullptr);
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, attributes, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(attributes);
  const int16_t amount = TVD_GetKernAmount(output, left, right);
  TVD_EndTileOutput(output);
  return amount;
}

Document *currentDocument() { return CurDWindow ? CurDWindow->document : CurDocument; }

// The pair at the caret, its amount changed by a step, as a manual kern.
int32_t kernStep(int32_t step) {
  uint32_t left = 0, right = 0;
  int16_t amount = 0, manual = 0;
  if (!getkernpairs(&left, &right, &amount, &manual)) return 0;
  return CommandLine("SETPAIRKERN").word("AMOUNT").word(kernText(amount + step).c_str()).run();
}

}  // namespace

int32_t getkernpairs(uint32_t *left, uint32_t *right, int16_t *amount, int16_t *manual) {
  Document *document = currentDocument();
  if (!document || TV_CountNodes(document->textselections) != 1) return 0;
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (!select || select->start != select->end || !select->text) return 0;
  KernWalk walk;
  bool found = false;
  uint32_t rightAt = 0;
  TV_MHLock(select->text);
  const TextBytes text = textBytes(select->text);
  const uint32_t caret = std::min(select->start, static_cast<uint32_t>(text.length));
  // Read back from near the caret until a character settles the left side.
  fromBoundaries(select, caret, [&](uint32_t from) {
    walk = KernWalk{};
    const uint8_t *cursor = text.items + from;
    auto remaining = static_cast<int32_t>(caret - from);
    TextItem item{};
    while (nextTextItem(cursor, remaining, item)) walk.before(item);
    return walk.sawCharacter;
  });
  // On from the caret to the first character: any kern in between counts.
  const uint8_t *cursor = text.items + caret;
  auto remaining = static_cast<int32_t>(text.length) - static_cast<int32_t>(caret);
  TextItem item{};
  while (!found && nextTextItem(cursor, remaining, item)) {
    if (item.character) {
      found = true;
      rightAt = static_cast<uint32_t>(cursor - text.items);
      *right = item.character;
    } else if (KernWalk::isKernItem(item)) {
      walk.take(item);
    }
  }
  TV_MHUnlock(select->text);
  if (!found) return 0;
  *left = walk.left;
  if (!walk.manual && walk.left) walk.amount = automaticKern(select, rightAt, walk.left, *right);
  *amount = walk.amount;
  *manual = walk.manual;
  return 1;
}

int32_t Rkern_tighter1e(void) { return kernStep(-100); }
int32_t Rkern_tighter5e(void) { return kernStep(-500); }
int32_t Rkern_looser1e(void) { return kernStep(100); }
int32_t Rkern_looser5e(void) { return kernStep(500); }

// ------------------------------------------------------ the kern dialog

namespace {

namespace kern {
constexpr uint16_t kOk = 1, kCancel = 2, kRemove = 3, kAmount = 10, kArrows = 11, kPreview = 20, kLabel = 30;
constexpr uint16_t kAutomaticLabel = 247, kManualLabel = 248, kStrings = 101;
}  // namespace kern
// Kern amounts are ten-thousandths of an em.
constexpr int32_t kKernPerEm = 10000;

struct KernDialog {
  int16_t amount = 0, initial = 0;
  int16_t manual = 0, initialManual = 0;
  uint32_t left = 0, right = 0;
  TextAttributes *attributes = nullptr;  // at the selection, for the preview
  TVD_Output *output = nullptr;          // the preview's
};

// The pair large in the preview, the right character moved by the kern
// being edited; a guide marks where it stands without a kern.
void drawKernPreview(const KernDialog &dialog) {
  int32_t width = 0, height = 0;
  if (!dialog.attributes || !beginGlyphArea(dialog.output, &width, &height)) return;
  TVD_Output *output = dialog.output;
  const COORD across = glyphCoordX(output, width), down = glyphCoordY(output, height);
  // The pair fits the area whichever way it was stretched.
  const COORD size = std::min(down * 3 / 5, across * 2 / 5), baseline = down * 3 / 4;
  uint32_t length = 0;
  uint8_t *look = setGlyphLook(output, dialog.attributes, size, &length);
  const COORD leftAdvance = dialog.left ? glyphAdvance(output, dialog.left, size) : 0;
  const COORD rightAdvance = glyphAdvance(output, dialog.right, size);
  const auto kernWidth = static_cast<COORD>(int64_t{dialog.amount} * size / kKernPerEm);
  const COORD x = (across - leftAdvance - kernWidth - rightAdvance) / 2;
  if (dialog.left) drawGlyph(output, x, baseline, dialog.left, leftAdvance);
  drawGlyph(output, x + leftAdvance + kernWidth, baseline, dialog.right, rightAdvance);
  drawGlyphGuide(output, x + leftAdvance, 0, x + leftAdvance, down);
  endGlyphArea(output);
  TV_MFree(look);
}

void showKern(WindowHandle *requester, const KernDialog &dialog) {
  TV_SetReqObjAttr(requester, kern::kAmount, CTRLATTR_String, kernText(dialog.amount).c_str(), TAG_END);
}

void labelKern(WindowHandle *requester, bool manual) {
  const char *label = TV_GetString(vlmApp, kern::kStrings, manual ? kern::kManualLabel : kern::kAutomaticLabel);
  TV_SetReqObjAttr(requester, kern::kLabel, CTRLATTR_String, label ? label : "", TAG_END);
}

// The amount the user changed becomes a manual kern; OK waits for a
// change unless the kern is an automatic one the user may confirm.
void kernEdited(WindowHandle *requester, KernDialog &dialog) {
  if (!dialog.manual) {
    dialog.manual = 1;
    labelKern(requester, true);
  }
  const bool unchanged = dialog.amount == dialog.initial && dialog.initialManual;
  TV_SetReqObjAttr(requester, kern::kOk, CTRLATTR_Disabled, unchanged ? 1 : 0, TAG_END);
}

int16_t kernAmountOf(const std::string &text) {
  return static_cast<int16_t>(std::clamp<int32_t>(TV_AtoD(text.c_str(), 100, nullptr, nullptr), INT16_MIN, INT16_MAX));
}

}  // namespace

int32_t manualkern_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *dialog = reinterpret_cast<KernDialog *>(message->userdata);
  WindowHandle *requester = message->window;
  switch (message->type) {
    // The framework asks the preview to draw when it shows or changes size.
    case WINMSG_DRAWCONTROL:
      if (dialog && message->id == kern::kPreview) drawKernPreview(*dialog);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case kern::kOk:
    case kern::kCancel:
    case kern::kRemove: return -1;
    case kern::kAmount:
      if (!dialog) return 0;
      dialog->amount = kernAmountOf(fieldText(requester, kern::kAmount));
      kernEdited(requester, *dialog);
      redrawGlyphArea(dialog->output);
      return 0;
    case kern::kArrows: {
      if (!dialog) return 0;
      const int32_t step = message->data == CTRLARROW_DECREMENT ? 100 : message->data == CTRLARROW_INCREMENT ? -100 : 0;
      if (!step) return 0;
      dialog->amount = static_cast<int16_t>(std::clamp<int32_t>(dialog->amount + step, INT16_MIN, INT16_MAX));
      showKern(requester, *dialog);
      kernEdited(requester, *dialog);
      redrawGlyphArea(dialog->output);
      return 0;
    }
    default: return 0;
  }
}

void Rset_pairkern(void) {
  DWindow *window = CurDWindow;
  Document *document = window ? window->document : nullptr;
  if (!document || TV_IsListEmpty(document->textselections)) return;
  const auto *first = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  // Over ranges the item takes every manual kern out and asks nothing.
  if (TV_CountNodes(document->textselections) > 1 || first->start != first->end) {
    CommandLine("REMOVEPAIRKERN").run();
    return;
  }
  KernDialog dialog;
  if (!getkernpairs(&dialog.left, &dialog.right, &dialog.initial, &dialog.initialManual)) return;
  dialog.amount = dialog.initial;
  dialog.manual = dialog.initialManual;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_MANUALKERN);
  if (!requester) return;
  // Without them the preview stays blank; the kern is still set.
  dialog.attributes = VLM_GetTSTextAttributes(nullptr);
  dialog.output = openGlyphArea(requester, kern::kPreview);
  showKern(requester, dialog);
  labelKern(requester, dialog.manual != 0);
  TV_SetReqObjAttr(requester, kern::kOk, CTRLATTR_Disabled, 1, TAG_END);
  if (!dialog.initialManual) TV_SetReqObjAttr(requester, kern::kRemove, CTRLATTR_Disabled, 1, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, manualkern_callback, reinterpret_cast<uintptr_t>(&dialog));
  const uint16_t pressed = ending && ending->type == WINMSG_CONTROL ? ending->id : 0;
  const std::string typed = fieldText(requester, kern::kAmount);
  if (dialog.output) TVD_CloseOutput(dialog.output);
  TV_MFree(dialog.attributes);
  TV_FreeRequester(requester);
  if (pressed == kern::kRemove)
    CommandLine("SETPAIRKERN").word("REMOVE").run();
  else if (pressed == kern::kOk && dialog.manual)
    CommandLine("SETPAIRKERN").word("AMOUNT").word(kernText(kernAmountOf(typed)).c_str()).run();
}
