// Typing with the text tool: keys collected in the document window's
// typing buffer and sent into the text as one burst, the key tables that
// give chords to commands, compose sequences (two keys, or a decimal code)
// and smart punctuation (dashes, bullets, quotes in the text's language).
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// The window's compose state (its dragstate word, which mouse presses
// reset).
constexpr int32_t kComposeNone = 0, kComposeKeys = 1, kComposeDecimal = 2;
// A code of five digits ends by itself in typedCharacter, so composefirst reaches at most 99999
// and stays within Unicode. A shorter code waits for a key that is not a digit.
constexpr int16_t kDecimalDigits = 5;
// Special keys carry the top bit, which no Unicode character reaches, so one 32-bit value can hold
// either kind of key and Rsyskey_text can tell them apart with a single test.
constexpr uint32_t kSpecialKey = 0x80000000u, kEscapeKey = 0x8000001Bu;
// Shift is left out on purpose: Rsyskey_text masks the qualifiers with this, so Shift with an
// arrow finds the plain arrow's row, while the handler still sees the shift bit in the message.
constexpr uint16_t kSpecialQualifiers = QUAL_OPTION | QUAL_CONTROL | QUAL_COMMAND;
// Native text of one INSERT line stays below this many bytes, so that a
// line never grows past what a command word is expected to hold.
constexpr size_t kLineLimit = 1024;

// The key tables' qualifiers and special keys.
constexpr uint16_t kC = QUAL_CONTROL, kS = QUAL_SHIFT, kO = QUAL_OPTION, kM = QUAL_COMMAND;
constexpr uint32_t kLeft = 0x80000036u, kRight = 0x80000037u, kUp = 0x80000034u, kDown = 0x80000035u;
constexpr uint32_t kHome = 0x8000003Cu, kEnd = 0x8000003Du, kPageUp = 0x8000003Au, kPageDown = 0x8000003Bu;
constexpr uint32_t kTab = 0x8000003Fu, kReturn = 0x80000040u, kEnter = 0x80000041u;
constexpr uint32_t kBackspace = 0x8000003Eu, kDelete = 0x8000007Fu;

constexpr uint32_t kEnDash = 0x2013, kEmDash = 0x2014, kBullet = 0x2022;
constexpr uint32_t kOpenSingle = 0x2018, kCloseSingle = 0x2019, kOpenDouble = 0x201C, kCloseDouble = 0x201D;
// The result of PreviousWalk when a position item that does not count as a character stands before
// the caret. It matches no case in smartQuote's switch, so it lands in the default there instead
// of opening a quote the way 0 does.
constexpr uint32_t kAfterField = 0xFFFF;

// The precondition shared by both key handlers and FixSmartSingleQuote. Past this test, window,
// document and typing buffer can be used without further null checks.
bool typingWindow(const DWindow *window) { return window && window->document && window->typing && !window->proofmode; }

// Tab and return fall below 32 and so are never buffered as typed characters; they reach the text
// through the commands in textsyskey_func.
bool storable(uint32_t code) { return code >= 32 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// Appends a character; when memory for it runs short, what is buffered
// goes into the text first so the buffer can start again.
void append(DWindow *window, uint32_t character) {
  // The flush empties the buffer and shrinks it to nothing, so the second attempt asks for room
  // for this one character only.
  if (VLM_AddTextBuffer(window, character)) return;
  VLM_FlushTextBuffer(window);
  VLM_AddTextBuffer(window, character);
}

// A decimal code ends: codes below 32 and those that are no character
// (surrogate halves, beyond Unicode) insert nothing.
void appendCode(DWindow *window, uint32_t code) {
  if (storable(code)) append(window, code);
}

// ------------------------------------------------------------ languages

bool localisedBy(const char *language, uint32_t &glyph) {
  if (!language || !*language || !gd->languagemodules) return false;
  // The module works on a copy, so a call that fails cannot leave a changed glyph behind for the
  // caller's next attempt.
  uint32_t asked = glyph;
  if (!TV_DoModule(gd->languagemodules, MODCMD_LocalizeGlyph, MODSUB_ENGINE_LANGUAGE, &asked, MODINFO_Name, language,
                   MODTAG_NoInteraction, uintptr_t{1}, TAG_END))
    return false;
  glyph = asked;
  return true;
}

// The language of the text at the caret: the first selection's, else the
// layout element's default.
void caretLanguage(const DWindow *window, char (&name)[TEXT_NAMESIZE]) {
  // An empty name is a valid outcome: localisedBy refuses it, and localised then goes on to the
  // default language.
  name[0] = 0;
  auto *select = static_cast<TextSelect *>(TV_FirstNode(window->document->textselections));
  placeTS(select);
  if (select && select->attributes.language.length && nativeName(select->attributes.language, name, sizeof name))
    return;
  // Clears whatever the failed conversion may have left in the name before the fallback is tried.
  name[0] = 0;
  const LayoutElement *element = window->layoutelement ? window->layoutelement : &window->document->le;
  if (!nativeName(element->pagenumbering.language, name, sizeof name)) name[0] = 0;
}

// A typographic glyph in the form the text's language writes it, asked of
// the default language's engine when the text's own does not answer.
uint32_t localised(const DWindow *window, uint32_t glyph) {
  char name[TEXT_NAMESIZE];
  caretLanguage(window, name);
  // localisedBy changes the glyph only on success, so when neither language answers, the glyph
  // passed in is returned as it was.
  if (!localisedBy(name, glyph)) localisedBy(programText(STR_DEFAULTLANGUAGE), glyph);
  return glyph;
}

// ------------------------------------------------------ previous character

// What the items before the caret say, and whether the part walked so far
// settles each answer whatever came before it.
struct PreviousWalk {
  // result is the last character seen, 0 for nothing, or kAfterField; code is the last position
  // item's code. onlyBlanks tells whether only spaces and tabs stand since the last line or
  // paragraph start.
  uint32_t result = 0, code = 0;
  bool onlyBlanks = true;
  // Each flag means that text further back can no longer change that answer. A run of spaces
  // settles result but not onlyBlanks, since a word may stand before it.
  bool resultKnown = false, codeKnown = false, blanksKnown = false;

  void character(uint32_t character) {
    result = character;
    resultKnown = true;
    if (character != ' ') onlyBlanks = false, blanksKnown = true;
  }
  void item(const TextItem &item) {
    // Items with neither a character nor the position flag fall through the next test and change
    // nothing, so they are invisible to the smart punctuation.
    if (item.character) return character(item.character);
    if (!(item.flags & TEXTFLAG_POSITION)) return;
    code = item.code;
    // A position item that also has the character flag reports 0, the same as the start of the
    // text, so a quote typed after it opens.
    result = (item.flags & TEXTFLAG_CHARACTER) ? 0 : kAfterField;
    resultKnown = codeKnown = true;
    if (item.code == TEXT_NEWPARA || item.code == TEXT_NEWLINE) {
      // A new line starts the count again whatever preceded it: after "abc", a line break and two
      // spaces, onlyBlanks is true and a typed asterisk may become a bullet.
      onlyBlanks = true;
      blanksKnown = true;
    } else if (item.code != TEXT_TAB) {
      onlyBlanks = false;
      blanksKnown = true;
    }
  }
  // Answers the caller did not ask for are not waited for, which lets the common case of a plain
  // previous character stop at the first boundary that yields one.
  bool settled(bool wantCode, bool wantBlanks) const {
    return resultKnown && (codeKnown || !wantCode) && (blanksKnown || !wantBlanks);
  }
};

// Walks the selection's text from `from` up to its start.
void walkTo(const TextSelect *select, uint32_t from, PreviousWalk &walk) {
  const TextBytes text = textBytes(select->text);
  // The caret offset is clamped to the text's length, so a selection start beyond the end cannot
  // make the walk read past the bytes.
  const uint32_t end = std::min(select->start, static_cast<uint32_t>(text.length));
  if (from >= end) return;
  const uint8_t *cursor = text.items + from;
  auto remaining = static_cast<int32_t>(end - from);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) walk.item(item);
}

// ------------------------------------------------------------- the flush

// A character's text in the application's character set, when reading
// that text back gives the character again.
bool nativeForm(uint32_t character, std::string &out) {
  // The character is converted to the native set and back, and the two encodings are compared byte
  // for byte. A conversion that succeeds by putting in a substitute is caught this way, and out is
  // left alone on failure.
  uint8_t vnum[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(vnum, character);
  char native[32];
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, vnum, length, CSET_CURRENT)) return false;
  uint8_t back[32];
  int32_t backLength = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, back, sizeof back, &backLength, native, CSET_CURRENT)) return false;
  if (backLength != length || std::memcmp(back, vnum, static_cast<size_t>(length)) != 0) return false;
  out = native;
  return true;
}

// One command line of a flush: INSERT with native text, or INSERTCHAR
// UNICODE for a character the character set cannot carry.
struct TypedLine {
  // A nonzero character marks an INSERTCHAR line and leaves text empty; zero means text holds the
  // native run. typedLines and runTyped both rely on this distinction.
  std::string text;
  uint32_t character = 0;
};

// Splits the decoded burst in typing order. With "ab", one character the set cannot carry, then
// "cd", it gives three lines: INSERT ab, INSERTCHAR with the code, INSERT cd.
std::vector<TypedLine> typedLines(const std::vector<uint8_t> &typed) {
  std::vector<TypedLine> lines;
  const uint8_t *cursor = typed.data();
  auto remaining = static_cast<int32_t>(typed.size());
  std::string native;
  uint32_t character = 0;
  while (TV_GetVNumL(&cursor, &remaining, &character)) {
    if (!nativeForm(character, native)) {
      lines.push_back({{}, character});
      continue;
    }
    // A new line starts after an INSERTCHAR line or when the limit would be reached: 1021 bytes
    // plus 2 still fit as 1023, but 1022 plus 2 make 1024 and open another. The cut falls between
    // whole characters, so a multibyte one is never split.
    if (lines.empty() || lines.back().character || lines.back().text.size() + native.size() >= kLineLimit)
      lines.push_back({});
    lines.back().text += native;
  }
  return lines;
}

int32_t runTyped(const TypedLine &line) {
  if (line.character) {
    // The code is written in decimal, so U+20AC, for instance, would go out as INSERTCHAR UNICODE
    // 8364.
    const std::string code = std::to_string(line.character);
    return CommandLine("INSERTCHAR").word("UNICODE").word(code.c_str()).run();
  }
  return CommandLine("INSERT").word(line.text.c_str()).run();
}

// -------------------------------------------------------------- the keys

const TextKeyRow *findKey(const TextKeyRow *table, uint32_t key, uint16_t qualifiers) {
  // The qualifiers must match exactly, so a chord with an extra modifier needs its own row. The
  // row with key 0 ends the table; a table without it would be read past its end.
  for (const TextKeyRow *row = table; row->key; ++row)
    if (row->key == key && row->qualifiers == qualifiers) return row;
  return nullptr;
}

// Compose keys are ASCII: a typed character beyond it matches no row.
bool composeKey(char row, uint32_t typed) {
  // The row's char is widened with its sign, so an ASCII key such as 'f' compares as 0x66, while a
  // byte with the high bit set would become a huge value that equals no typed character.
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(row))) == typed;
}

// Looks the pair up in the order typed, characters first and commands second, and the first
// matching row wins. A pair found in neither table inserts nothing. The character goes straight to
// append, past the smart punctuation.
void composeTwo(DWindow *window, WinMsg *message) {
  const uint32_t first = window->composefirst, second = window->composesecond;
  for (const ComposeRow *row = controlctable; row->character; ++row)
    if (composeKey(row->first, first) && composeKey(row->second, second)) return append(window, row->character);
  for (const ComposeFuncRow *row = controlcfunctable; row->handler; ++row)
    if (composeKey(row->first, first) && composeKey(row->second, second)) {
      // Command rows act on the text itself, so what was typed earlier has to be in the text
      // before the handler runs.
      VLM_FlushTextBuffer(window);
      row->handler(message);
      return;
    }
}

// The quote a straight quote becomes: opening after nothing, a space, an
// opening bracket or dash, or the other kind's opening quote; closing
// otherwise.
void smartQuote(DWindow *window, uint32_t reference, uint32_t opening, uint32_t closing, bool localiseClosing) {
  // The previous character may be in the typing buffer or already in the text; the lookup covers
  // both, so the quote's direction does not depend on when the last flush happened.
  const uint32_t previous = VLM_GetPreviousCharacter(window, nullptr, nullptr);
  bool opens = false;
  switch (previous) {
    case 0:
    case ' ':
    case '(':
    case '-':
    case '<':
    case '[':
    case '{':
    case kEnDash:
    case kEmDash: opens = true; break;
    // The other kind's opening quote was stored in its localised form, so the reference is
    // localised before comparing. Typing ' and then " at the start of a paragraph thus gives two
    // opening quotes, not an opening and a closing one.
    default: opens = previous == localised(window, reference); break;
  }
  if (opens)
    append(window, localised(window, opening));
  else
    append(window, localiseClosing ? localised(window, closing) : closing);
}

// A key of no sequence, through the smart-punctuation switches.
void ordinaryKey(DWindow *window, uint32_t character) {
  const uint16_t smart = gd->smartflags;
  if ((smart & SMART_DASHES) && character == '-') {
    // Dashes grow one key at a time: the second hyphen turns the first into U+2013, the third
    // turns that into U+2014, and a fourth finds the em dash, which matches neither test, and is
    // added as a plain hyphen.
    const uint32_t previous = VLM_GetPreviousCharacter(window, nullptr, nullptr);
    if (previous == '-' || previous == kEnDash) {
      // The old dash is removed before the longer one is added. If it has already been flushed,
      // the removal runs as a command on the text, while the replacement still goes into the
      // buffer.
      VLM_DeletePreviousCharacter(window);
      append(window, previous == '-' ? kEnDash : kEmDash);
    } else {
      append(window, '-');
    }
  } else if ((smart & SMART_BULLETS) && character == '*') {
    int16_t blanks = 1;
    // The bullet appears only where nothing but spaces and tabs precede the asterisk on its line;
    // in "2*3" the asterisk stays as typed.
    VLM_GetPreviousCharacter(window, nullptr, &blanks);
    append(window, blanks ? kBullet : '*');
  } else if ((smart & SMART_DOUBLEQUOTES) && character == '"') {
    smartQuote(window, kOpenSingle, kOpenDouble, kCloseDouble, true);
  } else if ((smart & SMART_SINGLEQUOTES) && character == '\'') {
    // The closing single quote is also the apostrophe inside words: it
    // takes the language's form only when the word ends.
    smartQuote(window, kOpenDouble, kOpenSingle, kCloseSingle, false);
  } else if (character == ' ') {
    // A space ends the word, so a closing single quote just before it can now take the language's
    // form. This has to happen before the space is buffered, or the space would be the previous
    // character.
    FixSmartSingleQuote(0);
    append(window, ' ');
  } else {
    append(window, character);
  }
}

// A character key, through the chord table and the compose states.
void typedCharacter(DWindow *window, WinMsg *message, uint32_t character) {
  // The framework hands a character beyond the first plane over as two
  // UTF-16 halves: the first waits for the second.
  if (character >= 0xD800 && character <= 0xDBFF) {
    // A second high half simply replaces the first one that was waiting.
    window->highsurrogate = character;
    return;
  }
  if (character >= 0xDC00 && character <= 0xDFFF) {
    const uint32_t high = window->highsurrogate;
    window->highsurrogate = 0;
    if (!high) return;
    // For example, the halves D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    character = 0x10000 + ((high - 0xD800) << 10) + (character - 0xDC00);
  }
  // A waiting half is valid only for the very next character. Without this reset, it could pair
  // with an unrelated low half that arrives later.
  window->highsurrogate = 0;

  const uint16_t qualifiers = message->qualifiers;
  // Chords are looked up before the compose states, so the chords that start a sequence also work
  // in the middle of one and restart it. Option alone with no matching row goes on as ordinary
  // text.
  if (qualifiers & (QUAL_OPTION | QUAL_CONTROL)) {
    if (const TextKeyRow *row = findKey(textkey_func, character, qualifiers)) {
      VLM_FlushTextBuffer(window);
      row->handler(message);
      return;
    }
    // No control character reaches the text.
    if (qualifiers & QUAL_CONTROL) return;
  }

  if (window->dragstate == kComposeDecimal) {
    if (character >= '0' && character <= '9') {
      window->composefirst = window->composefirst * 10 + (character - '0');
      // With kDecimalDigits reached, the code is inserted at once: 0, 8, 3, 6, 4 gives U+20AC on
      // the last digit with no closing key.
      if (++window->composecount >= kDecimalDigits) {
        window->dragstate = kComposeNone;
        appendCode(window, window->composefirst);
      }
      return;
    }
    // A first key that is no digit turns the decimal state into the two-key state and counts as
    // its first key, so one chord can start either kind of sequence.
    if (window->composecount == 0) {
      window->dragstate = kComposeKeys;
      window->composefirst = character;
      window->composecount = 1;
      return;
    }
    // A character that ends a shorter code is not consumed: after 8364 and then x, the code goes
    // in here and x carries on below as an ordinary key, so both reach the text in that order.
    window->dragstate = kComposeNone;
    appendCode(window, window->composefirst);
  } else if (window->dragstate == kComposeKeys) {
    if (window->composecount == 0)
      window->composefirst = character;
    else
      window->composesecond = character;
    if (++window->composecount >= 2) {
      // The state is cleared before the lookup, so the sequence is over whether or not a row
      // matches, and a handler run from composeTwo starts with no sequence pending.
      window->dragstate = kComposeNone;
      composeTwo(window, message);
    }
    return;
  }

  // Control characters and lone halves are no text.
  if (!storable(character) || character == 0x7F) return;
  ordinaryKey(window, character);
}

// Starts a sequence afresh, dropping any half-finished one. composecount counts keys in one state
// and digits in the other, and composefirst holds a key or the number so far, so all of them must
// start at zero.
void beginCompose(int32_t state) {
  DWindow *window = CurDWindow;
  if (!window) return;
  window->dragstate = state;
  window->composecount = 0;
  window->composefirst = window->composesecond = 0;
}

}  // namespace

// ============================================================ key tables

namespace talvenor::vlm {

// clang-format off

const TextKeyRow textkey_func[] = {
    {'>', kC | kS, Rtypesize_larger},      {'>', kC | kS | kO, Rtypesize_larger1pt},
    {'<', kC | kS, Rtypesize_smaller},     {'<', kC | kS | kO, Rtypesize_smaller1pt},
    {'/', kC, Rinsert_indentmark},
    {'\'', kC, Rleading_looser5e},         {'\'', kC | kO, Rleading_looser1e},
    {';', kC, Rleading_tighter5e},         {';', kC | kO, Rleading_tighter1e},
    {'=', kC, Rinsert_nbhyphen},           {'-', kC, Rinsert_softhyphen},
    {' ', kC, Rinsert_nbspace},            {' ', kO, Rinsert_nbspace},
    {'}', kC | kS, Rtypewidth_larger5e},   {'}', kC | kS | kO, Rtypewidth_larger1e},
    {'{', kC | kS, Rtypewidth_smaller5e},  {'{', kC | kS | kO, Rtypewidth_smaller1e},
    {']', kC, Rtrack_looser5e},            {']', kC | kO, Rtrack_looser1e},
    {'[', kC, Rtrack_tighter5e},           {'[', kC | kO, Rtrack_tighter1e},
    {'A', kC, Rcontrol_c},                 {'C', kC, Rcontrol_c},
    {'D', kC | kS, Rcontrol_c},            {'D', kC, Rcontrol_d},
    {'a', kC, Rcontrol_c},                 {'c', kC, Rcontrol_c},
    {'d', kC | kS, Rcontrol_c},            {'d', kC, Rcontrol_d},
    {0, 0, nullptr}};

// Searched with shift masked out, so a row listing kS could never match. The rows without the
// special bit near the end work because Rsyskey_text looks here before it treats such a key as a
// character.
const TextKeyRow textsyskey_func[] = {
    {kLeft, 0, Rcursor_charleft},               {kRight, 0, Rcursor_charright},
    {kUp, 0, Rcursor_lineup},                   {kDown, 0, Rcursor_linedown},
    {kLeft, kO, Rcursor_wordleft},              {kRight, kO, Rcursor_wordright},
    {kUp, kO, Rcursor_beginofpara},             {kDown, kO, Rcursor_endofpara},
    {kLeft, kM, Rcursor_beginofline},           {kRight, kM, Rcursor_endofline},
    {kUp, kM, Rcursor_beginofarticle},          {kDown, kM, Rcursor_endofarticle},
    {kLeft, kM | kO, Rcursor_beginofframe},     {kRight, kM | kO, Rcursor_endofframe},
    {kUp, kM | kO, Rcursor_beginofcolumn},      {kDown, kM | kO, Rcursor_endofcolumn},
    {kLeft, kC, Rcursor_wordleft},              {kRight, kC, Rcursor_wordright},
    {kUp, kC, Rcursor_beginofpara},             {kDown, kC, Rcursor_endofpara},
    {kLeft, kC | kO, Rcursor_beginofframe},     {kRight, kC | kO, Rcursor_endofframe},
    {kUp, kC | kO, Rcursor_beginofcolumn},      {kDown, kC | kO, Rcursor_endofcolumn},
    {kHome, 0, Rcursor_beginofline},            {kEnd, 0, Rcursor_endofline},
    {kHome, kC, Rcursor_beginofarticle},        {kEnd, kC, Rcursor_endofarticle},
    {kPageUp, 0, Rcursor_beginofpara},          {kPageDown, 0, Rcursor_endofpara},
    {kPageUp, kC, Rcursor_beginofcolumn},       {kPageDown, kC, Rcursor_endofcolumn},
    {kTab, 0, Rinsert_tab},                     {kReturn, 0, Rinsert_newpara},
    {kEnter, 0, Rinsert_break},
    {kBackspace, 0, Rtext_backspace},           {kDelete, 0, Rtext_delete},
    {kBackspace, kC, Rtext_delwordleft},        {kDelete, kC, Rtext_delwordright},
    {0x80000001u, kC, Rcontrol_c},              {0x80000003u, kC, Rcontrol_c},
    {0x80000004u, kC, Rcontrol_d},
    {0x1D, kC, Rtrack_looser5e},                {0x1B, kC, Rtrack_tighter5e},
    {0x9D, kC | kO, Rtrack_looser1e},           {0x9B, kC | kO, Rtrack_tighter1e},
    {0, 0, nullptr}};

// Order within a pair matters and case is exact, so variants such as 'S','V' and 'S','v' each have
// a row. The rows for '"', '\'' and '*' typed twice give the plain character even while the smart
// switches are on.
const ComposeRow controlctable[] = {
    {0xFB00, 'f', 'f'}, {0xFB01, 'f', 'i'}, {0xFB02, 'f', 'l'}, {0xFB03, 'i', 'i'}, {0xFB04, 'l', 'l'},
    {0xFB05, 'f', 't'}, {0xFB06, 's', 't'}, {0x0022, '"', '"'}, {0x0027, '\'', '\''}, {0x002A, '*', '*'},
    {0x00A1, '!', '!'}, {0x00A2, 'c', '/'}, {0x00A2, 'C', '/'}, {0x00A2, 'c', '!'}, {0x00A2, 'C', '!'},
    {0x00A2, 'c', '|'}, {0x00A2, 'C', '|'}, {0x00A3, 'L', '-'}, {0x00A3, 'l', '-'}, {0x00A4, 'x', 'o'},
    {0x00A4, 'X', 'O'}, {0x00A5, 'y', '-'}, {0x00A5, 'Y', '-'}, {0x00A5, 'y', '='}, {0x00A5, 'Y', '='},
    {0x00A6, ':', ':'}, {0x00A7, 's', 'e'}, {0x00A9, 'c', 'o'}, {0x00A9, 'C', 'O'}, {0x00AA, 'a', '_'},
    {0x00AA, 'A', '_'}, {0x00AB, '<', '<'}, {0x00AC, 'l', 'n'}, {0x00AC, '!', '('}, {0x00AE, 'r', 'm'},
    {0x00AE, 'R', 'M'}, {0x00AE, 'r', 'o'}, {0x00AE, 'R', 'O'}, {0x00AE, 'r', 't'}, {0x00AE, 'R', 'T'},
    {0x00AF, '-', '-'}, {0x00B0, '0', '^'}, {0x00B1, '+', '-'}, {0x00B2, '^', '2'}, {0x00B3, '^', '3'},
    {0x00B5, '/', 'u'}, {0x00B5, '/', 'U'}, {0x00B6, 'p', '!'}, {0x00B6, 'P', '!'}, {0x00B7, '.', '^'},
    {0x00B9, '^', '1'}, {0x00BA, 'o', '_'}, {0x00BA, 'O', '_'}, {0x00BB, '>', '>'}, {0x00BC, '1', '4'},
    {0x00BD, '1', '2'}, {0x00BE, '3', '4'}, {0x00BF, '?', '?'}, {0x00C0, 'A', '`'}, {0x00C1, 'A', '\''},
    {0x00C2, 'A', '^'}, {0x00C3, 'A', '~'}, {0x00C4, 'A', '"'}, {0x00C5, 'A', '*'}, {0x00C6, 'A', 'E'},
    {0x00C7, 'C', ','}, {0x00C8, 'E', '`'}, {0x00C9, 'E', '\''}, {0x00CA, 'E', '^'}, {0x00CB, 'E', '"'},
    {0x00CC, 'I', '`'}, {0x00CD, 'I', '\''}, {0x00CE, 'I', '^'}, {0x00CF, 'I', '"'}, {0x00D0, 'D', '-'},
    {0x00D1, 'N', '~'}, {0x00D2, 'O', '`'}, {0x00D3, 'O', '\''}, {0x00D4, 'O', '^'}, {0x00D5, 'O', '~'},
    {0x00D6, 'O', '"'}, {0x00D7, 'x', 'x'}, {0x00D8, 'O', '/'}, {0x00D9, 'U', '`'}, {0x00DA, 'U', '\''},
    {0x00DB, 'U', '^'}, {0x00DC, 'U', '"'}, {0x00DD, 'Y', '\''}, {0x00DE, 'T', 'h'}, {0x00DF, 's', 's'},
    {0x00DF, 'S', 'S'}, {0x00DF, 's', 'o'}, {0x00DF, 'S', 'O'}, {0x00DF, 's', '!'}, {0x00DF, 'S', '!'},
    {0x00E0, 'a', '`'}, {0x00E1, 'a', '\''}, {0x00E2, 'a', '^'}, {0x00E3, 'a', '~'}, {0x00E4, 'a', '"'},
    {0x00E5, 'a', '*'}, {0x00E6, 'a', 'e'}, {0x00E7, 'c', ','}, {0x00E8, 'e', '`'}, {0x00E9, 'e', '\''},
    {0x00EA, 'e', '^'}, {0x00EB, 'e', '"'}, {0x00EC, 'i', '`'}, {0x00ED, 'i', '\''}, {0x00EE, 'i', '^'},
    {0x00EF, 'i', '"'}, {0x00F0, 'd', '-'}, {0x00F1, 'n', '~'}, {0x00F2, 'o', '`'}, {0x00F3, 'o', '\''},
    {0x00F4, 'o', '^'}, {0x00F5, 'o', '~'}, {0x00F6, 'o', '"'}, {0x00F7, '/', '-'}, {0x00F8, 'o', '/'},
    {0x00F9, 'u', '`'}, {0x00FA, 'u', '\''}, {0x00FB, 'u', '^'}, {0x00FC, 'u', '"'}, {0x00FD, 'y', '\''},
    {0x00FE, 't', 'h'}, {0x00FF, 'y', '"'}, {0x0141, 'L', '/'}, {0x0142, 'l', '/'}, {0x0152, 'O', 'E'},
    {0x0153, 'o', 'e'}, {0x0160, 'S', 'V'}, {0x0160, 'S', 'v'}, {0x0161, 's', 'v'}, {0x0161, 's', 'V'},
    {0x0178, 'Y', '"'}, {0x017D, 'Z', 'V'}, {0x017D, 'Z', 'v'}, {0x017E, 'z', 'v'}, {0x017E, 'z', 'V'},
    {0x0192, 'f', '-'}, {0x03C0, 'p', 'i'}, {0x03C0, '~', '|'}, {0x2002, 'n', ' '}, {0x2003, 'm', ' '},
    {0x2004, '3', ' '}, {0x2005, '4', ' '}, {0x2006, '6', ' '}, {0x2007, 'f', ' '}, {0x2008, 'p', ' '},
    {0x2009, 't', ' '}, {0x200A, 'h', ' '}, {0x200B, '0', ' '}, {0x2018, '\'', 'l'}, {0x2019, '\'', 'r'},
    {0x201A, '\'', 'v'}, {0x201C, '"', 'l'}, {0x201C, '"', 'o'}, {0x201D, '"', 'r'}, {0x201D, '"', 'c'},
    {0x201E, '"', 'v'}, {0x2020, '|', '-'}, {0x2021, '|', '='}, {0x2022, 'b', 'u'}, {0x2024, '.', '^'},
    {0x2026, '.', '.'}, {0x2030, '%', '%'}, {0x2039, '<', 'a'}, {0x2039, 'l', 't'}, {0x203A, '>', 'a'},
    {0x203A, 'g', 't'}, {0x2044, '/', '/'}, {0x2048, '?', '!'}, {0x2049, '!', '?'}, {0x2070, '^', '0'},
    {0x2071, '^', 'i'}, {0x2074, '^', '4'}, {0x2075, '^', '5'}, {0x2076, '^', '6'}, {0x2077, '^', '7'},
    {0x2078, '^', '8'}, {0x2079, '^', '9'}, {0x207A, '^', '+'}, {0x207B, '^', '-'}, {0x207C, '^', '='},
    {0x207D, '^', '('}, {0x207E, '^', ')'}, {0x207F, '^', 'n'}, {0x2080, 'v', '0'}, {0x2081, 'v', '1'},
    {0x2082, 'v', '2'}, {0x2083, 'v', '3'}, {0x2084, 'v', '4'}, {0x2085, 'v', '5'}, {0x2086, 'v', '6'},
    {0x2087, 'v', '7'}, {0x2088, 'v', '8'}, {0x2089, 'v', '9'}, {0x208A, 'v', '+'}, {0x208B, 'v', '-'},
    {0x208C, 'v', '='}, {0x208D, 'v', '('}, {0x208E, 'v', ')'}, {0x2090, 'v', 'a'}, {0x2091, 'v', 'e'},
    {0x2092, 'v', 'o'}, {0x2093, 'v', 'x'}, {0x2094, 'v', 's'}, {0x20A4, 'l', '='}, {0x20A4, 'L', '='},
    {0x20A7, 'P', 't'}, {0x20AC, 'e', 'u'}, {0x20AC, 'e', '$'}, {0x20AC, 'e', '-'}, {0x2122, 't', 'm'},
    {0x2153, '1', '3'}, {0x2154, '2', '3'}, {0x2155, '1', '5'}, {0x2156, '2', '5'}, {0x2157, '3', '5'},
    {0x2158, '4', '5'}, {0x2159, '1', '6'}, {0x215A, '5', '6'}, {0x215B, '1', '8'}, {0x215C, '3', '8'},
    {0x215D, '5', '8'}, {0x215E, '7', '8'}, {0x215F, '1', '/'}, {0x2190, '<', '-'}, {0x2191, '^', '|'},
    {0x2192, '-', '>'}, {0x2193, '|', 'v'}, {0x2194, '<', '>'}, {0x2195, '^', 'v'}, {0x2206, 'd', 'e'},
    {0x2212, 'm', 'i'}, {0x221A, 's', 'r'}, {0x221E, 'o', 'o'}, {0x221E, '8', '8'}, {0x2248, '~', '~'},
    {0x2260, '!', '='}, {0x2260, '/', '='}, {0x2261, '=', '='}, {0x2264, '<', '='}, {0x2265, '>', '='},
    {0, 0, 0}};

// These pairs run a command instead of adding a character, and are reached only when controlctable
// has no row for the pair. The null handler ends the table.
const ComposeFuncRow controlcfunctable[] = {
    {Rinsert_endash, 'n', '-', 0x2013}, {Rinsert_nbendash, 'n', '=', 0},
    {Rinsert_emdash, 'm', '-', 0x2014}, {Rinsert_nbemdash, 'm', '=', 0},
    {nullptr, 0, 0, 0}};
// clang-format on

}  // namespace talvenor::vlm

// ============================================================ the buffer

int32_t VLM_AddTextBuffer(DWindow *window, uint32_t character) {
  // Returns 1 once the character is stored and 0 when there is no buffer or no memory; on 0 the
  // count is unchanged, so the buffered text is still whole.
  if (!window || !window->typing) return 0;
  uint8_t vnum[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(vnum, character);
  // typingcount counts bytes of variable-length numbers, not characters. The data pointer is
  // fetched only after the resize, which may move the block.
  if (TV_MHRealloc(window->typing, window->typingcount + static_cast<uint32_t>(length)) != 1) return 0;
  std::memcpy(static_cast<uint8_t *>(window->typing->data) + window->typingcount, vnum, static_cast<size_t>(length));
  window->typingcount += static_cast<uint32_t>(length);
  return 1;
}

// The burst goes in whole: runs of characters the character set carries
// as INSERT lines, each below the line limit, and any other character as
// INSERTCHAR UNICODE; more than one line is one undo step.
int32_t VLM_FlushTextBuffer(DWindow *window) {
  if (!window || !window->typing || !window->typingcount) return 1;
  const auto *data = static_cast<const uint8_t *>(window->typing->data);
  // The commands work from this copy, because the window's own buffer is given up before they run.
  const std::vector<uint8_t> typed(data, data + window->typingcount);
  // Emptied before the commands run: they may flush again.
  window->typingcount = 0;
  TV_MHRealloc(window->typing, 0);
  const std::vector<TypedLine> lines = typedLines(typed);
  if (lines.size() == 1) {
    runTyped(lines.front());
    return 1;
  }
  CommandLine("BEGINUNDOGROUP").run();
  for (const TypedLine &line : lines) runTyped(line);
  CommandLine("ENDUNDOGROUP").run();
  return 1;
}

// Works out the character before the caret from the text first, then from the buffer, whose
// contents come after it. code and onlyblanks may be null, which also shortens the search.
uint32_t VLM_GetPreviousCharacter(DWindow *window, uint32_t *code, int16_t *onlyblanks) {
  PreviousWalk found;
  if (window && window->document) {
    if (auto *select = static_cast<TextSelect *>(TV_FirstNode(window->document->textselections))) {
      TV_MHLock(select->text);
      // Read back only as far as the paragraph's start (or what settles
      // the answers asked for), never from the text's start each key.
      fromBoundaries(select, select->start, [&](uint32_t from) {
        // Each boundary offered lies further back, so the walk starts from a clean state and reads
        // forward to the caret again. If nothing settles the answers, the result of the last walk
        // stands.
        found = PreviousWalk{};
        walkTo(select, from, found);
        return found.settled(code != nullptr, onlyblanks != nullptr);
      });
      TV_MHUnlock(select->text);
    }
  }
  // Buffered characters are replayed on top of what the text gave, so the last one becomes the
  // result and any of them that is not a space clears onlyBlanks. code still refers to the text,
  // as the buffer holds no position items.
  if (window && window->typing && window->typingcount) {
    const auto *cursor = static_cast<const uint8_t *>(window->typing->data);
    auto remaining = static_cast<int32_t>(window->typingcount);
    uint32_t character = 0;
    while (TV_GetVNumL(&cursor, &remaining, &character)) found.character(character);
  }
  if (code) *code = found.code;
  if (onlyblanks) *onlyblanks = found.onlyBlanks ? 1 : 0;
  return found.result;
}

// Returns 1 when the character was taken from the buffer and 0 when the text had to be edited by
// command instead.
int32_t VLM_DeletePreviousCharacter(DWindow *window) {
  if (window && window->typing && window->typingcount) {
    const auto *data = static_cast<const uint8_t *>(window->typing->data);
    const uint8_t *cursor = data;
    auto remaining = static_cast<int32_t>(window->typingcount);
    uint32_t last = 0;
    while (remaining > 0) {
      // The numbers vary in length, so the last one is found by stepping forward and noting where
      // each begins. With entries of 1 and 3 bytes, last ends at 1, and cutting there removes just
      // the second.
      last = static_cast<uint32_t>(cursor - data);
      if (!TV_SkipVNum(&cursor, &remaining)) break;
    }
    window->typingcount = last;
    TV_MHRealloc(window->typing, last);
    return 1;
  }
  CommandLine("EDITTEXT").word("BACKSPACE").run();
  return 0;
}

// Gives a closing or straight single quote before the caret its language's closing form, for use
// when a word ends. A nonzero flush then sends the buffer into the text, whether or not a quote
// was changed.
void FixSmartSingleQuote(int16_t flush) {
  DWindow *window = CurDWindow;
  if (!typingWindow(window)) return;
  if (gd->smartflags & SMART_SINGLEQUOTES) {
    const uint32_t previous = VLM_GetPreviousCharacter(window, nullptr, nullptr);
    if (previous == kCloseSingle || previous == '\'') {
      const uint32_t closing = localised(window, kCloseSingle);
      // Replacing a quote with itself is skipped, which also avoids a needless backspace command
      // when the quote is already in the text.
      if (closing != previous) {
        VLM_DeletePreviousCharacter(window);
        append(window, closing);
      }
    }
  }
  if (flush) VLM_FlushTextBuffer(window);
}

void Rcontrol_c(WinMsg *) { beginCompose(kComposeKeys); }

void Rcontrol_d(WinMsg *message) {
  // textkey_func has its own row for D with shift, but the special-key table is searched without
  // shift, so the message has to be asked here to tell the two chords apart.
  beginCompose(message && (message->qualifiers & QUAL_SHIFT) ? kComposeKeys : kComposeDecimal);
}

// ============================================================ the keys

int32_t Rkey_text(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!message || !typingWindow(window)) return 1;
  typedCharacter(window, message, static_cast<uint32_t>(message->data));
  return 1;
}

int32_t Rsyskey_text(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!message || !typingWindow(window)) return 1;
  // The full qualifiers stay in the message; only the lookup uses the masked ones.
  const auto key = static_cast<uint32_t>(message->data);
  const TextKeyRow *row = findKey(textsyskey_func, key, message->qualifiers & kSpecialQualifiers);
  // The framework sends a character typed with control as a special key:
  // it is still a character key, for the chords and the compose keys.
  if (!row && !(key & kSpecialKey)) {
    typedCharacter(window, message, key);
    return 1;
  }
  // A special key breaks a surrogate pair just as another character does.
  window->highsurrogate = 0;
  if (window->dragstate == kComposeDecimal) {
    window->dragstate = kComposeNone;
    // Escape drops the digits typed so far, while another special key inserts them. The code is
    // added before the flush below, so it lands at the old caret position before, say, an arrow
    // key moves the caret.
    if (key != kEscapeKey && window->composecount > 0) appendCode(window, window->composefirst);
  }
  if (row) {
    // Cursor moves, deletions and breaks act on the text, so the burst has to go in first;
    // otherwise a backspace would remove a character typed before the buffered ones.
    VLM_FlushTextBuffer(window);
    row->handler(message);
  }
  return 1;
}
