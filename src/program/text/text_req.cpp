// The keyboard text commands the text tool's key tables and compose
// sequences reach: special characters, breaks, cursor movement and
// deletion. Each runs one command line on the selection, so that it is
// recorded and undone as a script's line is.
#include "common/global.h"
#include "objects/objects.h"
#include "text/text.h"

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
  runCommand("INSERTCONTROL", shifted(message) ? "NEWLINE" : "NEWPARAGRAPH");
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
