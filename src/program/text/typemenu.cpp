#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"  // for DWindow
// ------------------------------------------------------------ type steps

namespace {

// The sizes of the size menu, in points.
constexpr COORD kPoint = 25400;
constexpr COORD SizeArray[] = {6 * kPoint,  7 * kPoint,  8 * kPoint,  9 * kPoint,   10 * kPoint, 11 * kPoint,
                               12 * kPoint, 13 * kPoint, 14 * kPoint, 15 * kPoint,  16 * kPoint, 18 * kPoint,
                               20 * kPoint, 24 * kPoint, 30 * kPoint, 36 * kPoint,  42 * kPoint, 48 * kPoint,
                               56 * kPoint, 64 * kPoint, 72 * kPoint, 108 * kPoint, 144 * kPoint};
constexpr COORD kLeastSize = 6350;  // a quarter point

bool mixed(const TextAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

// A step works on the attributes at the selection, after what was typed
// went in, and ends its command with the word that says what it acts on
// (selected frames or cells), as the menus do.
template <typename Step>
void typeStep(Step step) {
  DWindow *window = CurDWindow;
  if (!window) return;
  VLM_FlushTextBuffer(window);
  const char *mode = nullptr;
  TextAttributes *record = VLM_GetTSTextAttributes(&mode);
  if (!record) return;
  step(*record, mode);
  TV_MFree(record);
}

// One attribute command with its value written by `add` and the mode word.
template <typename Add>
void issue(const char *name, const char *mode, Add add) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, name);
  if (!cmd) return;
  if (!add(cmd) || (mode && !TV_AddCmdStr(cmd, mode))) {
    TV_FreeCmd(cmd);
    return;
  }
  TV_ExecuteCmd(cmd);
}

void issueSize(COORD size, const char *mode) {
  issue("SETTYPESIZE", mode, [size](MacroCmd *cmd) { return VLM_AddCmdTCOORD(cmd, size) != 0; });
}

// The next size of the size list above the current one.
COORD largerSize(COORD size) {
  for (const COORD entry : SizeArray)
    if (entry > size) return entry;
  return 0;
}

// The size list's entry below the current size: none at the list's ends.
COORD smallerSize(COORD size) {
  for (size_t n = 1; n < std::size(SizeArray); ++n)
    if (SizeArray[n] >= size) return SizeArray[n - 1] < size ? SizeArray[n - 1] : 0;
  return 0;
}

void sizeStep(COORD (*next)(COORD)) {
  typeStep([next](TextAttributes &record, const char *mode) {
    if (mixed(record, TABIT_SIZE)) return;
    if (const COORD size = next(record.typeSize)) issueSize(size, mode);
  });
}

void sizeByPoint(COORD change) {
  typeStep([change](TextAttributes &record, const char *mode) {
    if (mixed(record, TABIT_SIZE)) return;
    const COORD size = std::max<COORD>(kLeastSize, record.typeSize + change);
    if (size != record.typeSize) issueSize(size, mode);
  });
}

void widthStep(int32_t change) {
  typeStep([change](TextAttributes &record, const char *mode) {
    if (mixed(record, TABIT_WIDTH)) return;
    const int32_t width = std::clamp<int32_t>(record.typeWidth + change, 100, 65535);
    if (width == record.typeWidth) return;
    issue("SETTYPEWIDTH", mode, [width](MacroCmd *cmd) { return VLM_AddCmdDec(cmd, width, 100, "%") != 0; });
  });
}

// On a lone caret the step kerns the pair there instead.
void trackStep(int32_t change, int32_t (*kern)(void)) {
  DWindow *window = CurDWindow;
  if (!window) return;
  VLM_FlushTextBuffer(window);
  Document *document = window->document;
  const auto *select = document ? static_cast<TextSelect *>(TV_FirstNode(document->textselections)) : nullptr;
  if (select && TV_CountNodes(document->textselections) == 1 && select->start == select->end) {
    kern();
    return;
  }
  typeStep([change](TextAttributes &record, const char *mode) {
    if (mixed(record, TABIT_TRACKING)) return;
    // The amount is kept in 16 signed bits: a step past them stops there
    // rather than turning the tracking round to its other sign.
    const int32_t tracking = std::clamp<int32_t>(record.tracking + change, INT16_MIN + 1, INT16_MAX);
    issue("SETTRACKING", mode, [tracking](MacroCmd *cmd) { return VLM_AddCmdDec(cmd, tracking, 100, "%") != 0; });
  });
}

// Relative leading steps by a percentage, automatic leading by the amount
// added to it; fixed and grid leading are not stepped.
void leadingStep(int32_t relative, COORD automatic) {
  typeStep([relative, automatic](TextAttributes &record, const char *mode) {
    if (mixed(record, TABIT_LEADINGMODE) || mixed(record, TABIT_LEADING)) return;
    if (record.leadingMode == 3) {
      const int32_t leading = record.leading + relative;
      issue("SETLEADING", mode, [leading](MacroCmd *cmd) {
        return TV_AddCmdStr(cmd, "RELATIVE") && VLM_AddCmdDec(cmd, leading, 100, "%");
      });
    } else if (record.leadingMode == 1) {
      const COORD leading = record.leading + automatic;
      issue("SETLEADING", mode,
            [leading](MacroCmd *cmd) { return TV_AddCmdStr(cmd, "AUTOMATIC") && VLM_AddCmdTCOORD(cmd, leading); });
    }
  });
}

}  // namespace

void Rtypesize_larger(WinMsg *) { sizeStep(largerSize); }
void Rtypesize_smaller(WinMsg *) { sizeStep(smallerSize); }
void Rtypesize_larger1pt(WinMsg *) { sizeByPoint(kPoint); }
void Rtypesize_smaller1pt(WinMsg *) { sizeByPoint(-kPoint); }
void Rtypewidth_larger5e(WinMsg *) { widthStep(500); }
void Rtypewidth_larger1e(WinMsg *) { widthStep(100); }
void Rtypewidth_smaller5e(WinMsg *) { widthStep(-500); }
void Rtypewidth_smaller1e(WinMsg *) { widthStep(-100); }
void Rtrack_looser5e(WinMsg *) { trackStep(500, Rkern_looser5e); }
void Rtrack_looser1e(WinMsg *) { trackStep(100, Rkern_looser1e); }
void Rtrack_tighter5e(WinMsg *) { trackStep(-500, Rkern_tighter5e); }
void Rtrack_tighter1e(WinMsg *) { trackStep(-100, Rkern_tighter1e); }
void Rleading_looser5e(WinMsg *) { leadingStep(500, kPoint); }
void Rleading_looser1e(WinMsg *) { leadingStep(100, kPoint / 2); }
void Rleading_tighter5e(WinMsg *) { leadingStep(-500, -kPoint); }
void Rleading_tighter1e(WinMsg *) { leadingStep(-100, -kPoint / 2); }

// ------------------------------------------------------------ paragraph items

namespace typemenu {
namespace {

void runWord(const char *name) {
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, name)) TV_ExecuteCmd(cmd);
}

// A paragraph dialog on the attributes at the selection; on OK its issuers
// in one capture, so that the change is one undo step.
void paragraphDialog(int32_t (*dialog)(WindowHandle *, LayoutElement *, TextAttributes *),
                     std::initializer_list<void (*)(const TextAttributes *, const char *)> issuers) {
  typeStep([&](TextAttributes &record, const char *word) {
    DWindow *window = CurDWindow;
    if (!window || dialog(window->window, window->layoutelement, &record) != 1) return;
    runWord("BEGINCOMMANDCAPTURE");
    for (auto issuer : issuers) issuer(&record, word);
    runWord("ENDCOMMANDCAPTURE");
  });
}

void alignText(uint8_t alignment) {
  typeStep([alignment](TextAttributes &record, const char *word) {
    record.alignment = alignment;
    record.mixedBits[TEXTBIT_WORD(TABIT_ALIGNMENT)] &= ~TEXTBIT_MASK(TABIT_ALIGNMENT);
    Rsetalignment(&record, word);
  });
}

}  // namespace
}  // namespace typemenu

void Rtracking(void) { typemenu::paragraphDialog(get_tracking, {Rsettracking}); }
void Rleading(void) { typemenu::paragraphDialog(get_leading, {Rsetleading}); }
void Rparagraph_format(void) { typemenu::paragraphDialog(get_paragraphformat, {Rsetparagraphformat, Rsetalignment}); }
void Rparagraph_rules(void) { typemenu::paragraphDialog(get_paragraphrules, {Rsetparagraphrules}); }
void Ralign_text_left(void) { typemenu::alignText(0); }
void Ralign_text_center(void) { typemenu::alignText(1); }
void Ralign_text_right(void) { typemenu::alignText(2); }
void Ralign_text_justify(void) { typemenu::alignText(3); }

// The language menu lists the program's languages from 57000 on; the
// default entry has no name and sets the document's default language. The
// pick names no target and leaves the typing buffer alone.
void execute_languagelistmenu(uint16_t id) {
  if (!CurDWindow || id < 57000) return;
  List *list = talvenor::vlm::windows::languageList();
  auto record = std::make_unique<TextAttributes>();
  if (!list || !VLM_GetCurrentLanguage(list, id - 57000, reinterpret_cast<VStr *>(&record->language), VSTR_NAMESIZE))
    return;
  Rsetlanguage(record.get(), nullptr);
}
