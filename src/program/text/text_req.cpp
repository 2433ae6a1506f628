// The keyboard text commands the text tool's key tables and compose
// sequences reach: special characters, breaks, cursor movement and
// deletion. Each runs one command line on the selection, so that it is
// recorded and undone as a script's line is.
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
