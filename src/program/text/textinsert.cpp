// The insert commands of the text: characters named by keyword or code
// point, spaces, dashes, soft and non-breaking items, breaks, controls and
// fields, each turned into one run of items that goes in at every text
// selection as one undo step; and RemoveSoft.
#include <cstring>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

// ====================================================== building items

void talvenor::vlm::addVnum(ItemBytes &out, uint32_t number) {
  // The encoded length is known only once TV_MakeVNUM returns, so the bytes are built in a local
  // array of VNUM_MAXBYTES and just the used part is appended.
  uint8_t encoded[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(encoded, number);
  out.insert(out.end(), encoded, encoded + length);
}

void talvenor::vlm::addBlock(ItemBytes &out, const uint8_t *data, uint32_t length) {
  // The length is written even when it is 0, so an empty block still holds its place among the
  // fields that follow. In that case data may be null, as dateOrTime passes it.
  addVnum(out, length);
  if (length) out.insert(out.end(), data, data + length);
}

void talvenor::vlm::addCommand(ItemBytes &out, uint32_t code, uint32_t flags, const ItemBytes &payload) {
  // An item of this kind is a 0 byte, the code, the flags and then the payload with its length in
  // front. A command without a payload still ends in a length of 0.
  out.push_back(0);
  addVnum(out, code);
  addVnum(out, flags);
  addBlock(out, payload.data(), static_cast<uint32_t>(payload.size()));
}

bool talvenor::vlm::addNativeText(ItemBytes &out, const char *text) {
  // Words are short: one scratch buffer holds whatever a word of a command
  // line becomes.
  constexpr int32_t kScratch = 2048;
  uint8_t scratch[kScratch];
  int32_t length = 0;
  // Null text or text that does not convert answers false before out is touched, so a caller can
  // drop the word or use what it had collected so far.
  if (!text || !TV_NativeToUnicodeBuffer(vlmApp, scratch, kScratch, &length, text, CSET_CURRENT)) return false;
  out.insert(out.end(), scratch, scratch + length);
  return true;
}

bool talvenor::vlm::sameWord(const char *word, const char *keyword) {
  // A null on either side counts as no match, so the result of keywordValue can be passed on
  // without a test of its own.
  return word && keyword && TV_stricmp(word, keyword) == 0;
}

int32_t talvenor::vlm::insertItemsStep(Document *document, const uint8_t *data, uint32_t length, UndoCapture *capture,
                                       bool replace) {
  // The caller hands the capture over: it goes to group::failStep when the insert fails and to
  // VLM_EndUndoCapture when it succeeds, so the caller does not end it again. A null capture
  // returns 0 before the document is touched.
  if (!capture) return 0;
  // The BEFORE and AFTER calls bracket the insert and must stay on their own sides of it; a failed
  // insert returns without the AFTER call.
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE);
  if (!insert_data2(document, data, length, capture, 1, replace ? 1 : 0)) return group::failStep(document, capture);
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
  return VLM_EndUndoCapture(capture);
}

int32_t talvenor::vlm::editEachSelection(Document *document, ProgramStringId name, uint32_t extras,
                                         const std::function<bool(TextSelect *, UndoCapture *, bool &)> &each) {
  // One capture is opened for the whole walk and passed to every call of each, which is what makes
  // the edits at several selections a single undo step. The callback has to record its changes in
  // this capture.
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(name));
  if (!capture) return 0;
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_BEFORE);
  VLM_RefreshTextSelection(document);
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node)) {
    auto *select = static_cast<TextSelect *>(node);
    // Reset for each selection. The callback sets it when it changed something, and a selection
    // that stays false is neither refreshed nor sent TSE_CHANGED.
    bool redraw = false;
    // A failure at one selection gives up the whole step, including what earlier selections
    // already went through. The selection positions are still brought up to date, as on the normal
    // path, but none of the extras is carried out.
    if (!each(select, capture, redraw)) {
      group::failStep(document, capture);
      VLM_GetTSPositions(document);
      VLM_RefreshNewTextSelection(document);
      return 0;
    }
    if (!redraw) continue;
    refreshTS(select, nullptr);
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
  }
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  // The extras are independent bits, tested one by one after every selection has succeeded.
  // RemoveSoft, for instance, passes just TEXTSTEP_REFRESH.
  if (extras & TEXTSTEP_DROPPENDING) VLM_ClearTextCommandDefaults(document);
  if (extras & TEXTSTEP_ONSCREEN) VLM_CursorOnScreen(document);
  if (extras & TEXTSTEP_INPUTRESET) VLM_InputMethodReset(document);
  VLM_TextDamageUndoCapture(capture, document, TEXTDAMAGE_AFTER);
  if (extras & TEXTSTEP_REFRESH) RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
  return VLM_EndUndoCapture(capture);
}

namespace {

// A table of these rows ends in a row with an empty keyword. The loops have no other limit, so a
// table without that row would be read past its end.
struct KeywordValue {
  const char *keyword;
  uint16_t value;
};

// clang-format off
constexpr KeywordValue insertchar_func[] = {
    {"OPENDBLQUOTE", 0x201C}, {"CLOSEDBLQUOTE", 0x201D}, {"OPENSNGLQUOTE", 0x2018}, {"CLOSESNGLQUOTE", 0x2019},
    {"OPENDBLGUILLEMOT", 0x00AB}, {"CLOSEDBLGUILLEMOT", 0x00BB}, {"OPENSNGLGUILLEMOT", 0x2039},
    {"CLOSESNGLGUILLEMOT", 0x203A}, {"INCH", 0x2033}, {"FOOT", 0x2032}, {"TM", 0x2122}, {"R", 0x00AE},
    {"C", 0x00A9}, {"P", 0x2117}, {"SM", 0x2120}, {"", 0}};
// insert_space uses these rows twice, as they stand and behind the prefix NB: THIN gives the bare
// character 0x2009, NBTHIN the same character inside a non-breaking item.
constexpr KeywordValue insertspace_func[] = {
    {"SPACE", 0x0020}, {"ENQUAD", 0x2000}, {"EMQUAD", 0x2001}, {"EN", 0x2002}, {"EM", 0x2003},
    {"THREEPEREM", 0x2004}, {"FOURPEREM", 0x2005}, {"SIXPEREM", 0x2006}, {"FIGURE", 0x2007},
    {"PUNCTUATION", 0x2008}, {"THIN", 0x2009}, {"HAIR", 0x200A}, {"", 0}};
// Each row serves three words in insert_dash: EN, NBEN and SOFTEN all carry 0x2013, in a breaking,
// a non-breaking and a soft item.
constexpr KeywordValue insertdash_func[] = {
    {"HYPHEN", 0x002D}, {"FIGURE", 0x2012}, {"EN", 0x2013}, {"EM", 0x2014}, {"QUOTATION", 0x2015}, {"", 0}};
// The values carry a rule: insert_number reads a number from the next word for values of 23 and
// up. A new field without an argument therefore needs a value below 23; the order of the rows does
// not matter.
constexpr KeywordValue insertnumber_func[] = {
    {"PAGE", 1}, {"PREVPAGE", 2}, {"NEXTPAGE", 3}, {"FIRSTPAGE", 4}, {"LASTPAGE", 5}, {"PAGECOUNT", 6},
    {"PAGESTART", 7}, {"PAGEEND", 8}, {"CHAPTER", 9}, {"CHAPTERCOUNT", 10}, {"CHAPTERSTART", 11},
    {"CHAPTEREND", 12}, {"SUBCHAPTERCOUNT", 13}, {"SUBCHAPTERSTART", 14}, {"SUBCHAPTEREND", 15},
    {"COLUMN", 16}, {"COLUMNCOUNT", 17}, {"PREVCOLUMN", 18}, {"NEXTCOLUMN", 19}, {"SECTION", 20},
    {"PARAGRAPH", 21}, {"LINE", 22}, {"MARK", 23}, {"FIGURE", 25}, {"INDEXMARK", 24}, {"INDEXTOPIC", 26},
    {"FIGURENUM", 27}, {"", 0}};
// The sources begin at 1 because dateOrTime writes 0 in front of a fixed value, whether it came
// from CUSTOM or from the clock.
constexpr KeywordValue insertdate_func[] = {
    {"CREATED", 1}, {"MODIFIED", 2}, {"SAVED", 3}, {"LOADED", 4}, {"PRINTED", 5}, {"DOCUMENTREVISION", 6},
    {"CHAPTERREVISION", 7}, {"PAGEREVISION", 8}, {"ARTICLEREVISION", 9}, {"", 0}};
// A time field takes its source from the same rows as a date field.
constexpr const KeywordValue *inserttime_func = insertdate_func;
// DEFAULT is 0, the value NumberOptions starts with, so FORMAT DEFAULT, an unknown format word and
// no FORMAT at all give the same style.
constexpr KeywordValue formatarray[] = {
    {"DEFAULT", 0}, {"LONG", 6}, {"ARABIC", 1}, {"ROMANUPPER", 2}, {"ROMANLOWER", 3}, {"ALPHAUPPER", 4},
    {"ALPHALOWER", 5}, {"", 0}};
// Name kinds; those of 1 take the number or name in the next word.
struct NameKind {
  const char *keyword;
  uint8_t kind;
  uint8_t takesNumber;  // 1 a number, 2 a name
};
constexpr NameKind namekinds[] = {
    {"DOCUMENTNAME", 1, 0}, {"CHAPTER", 2, 0}, {"MASTERPAGE", 3, 0}, {"PAGE", 4, 0}, {"MARK", 6, 1},
    {"INDEXMARK", 7, 1}, {"VARIABLE", 8, 2}, {"FIGURE", 9, 1}, {"INDEXTOPIC", 10, 1}, {"DOCUMENTFILE", 11, 0},
    {"ARTICLE", 12, 0}, {"", 0, 0}};
// clang-format on

const KeywordValue *findRow(const KeywordValue *table, const char *word) {
  // The first matching row wins. A word that is null or stands in no row gives nullptr, which most
  // callers here take as a word to pass over.
  for (const KeywordValue *row = table; row->keyword[0]; ++row)
    if (sameWord(word, row->keyword)) return row;
  return nullptr;
}

// Whether the word is the prefix followed by the keyword.
bool prefixed(const char *word, const char *prefix, const char *keyword) {
  // The rest of the word must be the whole keyword: with NB in front, NBEN matches EN but NBENX
  // does not. The rest is looked at only after the prefix has matched, so word + length stays
  // within the string.
  const size_t length = std::strlen(prefix);
  return word && TV_strnicmp(word, prefix, length) == 0 && sameWord(word + length, keyword);
}

// The words a command reads as its own: DOCUMENT and WINDOW with their
// values name the target and are no words of the text.
bool targetWord(int32_t count, char **words, int32_t &index) {
  // The index is moved onto the value and the loop in eachWord then steps past it: for DOCUMENT at
  // 1 it becomes 2 here and 3 in the loop. As the last word, without a value, DOCUMENT or WINDOW
  // is left to the command.
  if ((sameWord(words[index], "DOCUMENT") || sameWord(words[index], "WINDOW")) && index + 1 < count) {
    ++index;
    return true;
  }
  return false;
}

ItemBytes characterBlock(uint32_t character) {
  // Despite the name this is the bare character without a length in front. Callers wrap it with
  // blockOf or numberAndBlock, which add the length.
  ItemBytes block;
  addVnum(block, character);
  return block;
}

// A payload that holds a block of the given items.
ItemBytes blockOf(const ItemBytes &items) {
  ItemBytes payload;
  addBlock(payload, items.data(), static_cast<uint32_t>(items.size()));
  return payload;
}

// A payload of a leading number and a block of items.
ItemBytes numberAndBlock(uint32_t number, const ItemBytes &items) {
  ItemBytes payload;
  addVnum(payload, number);
  addBlock(payload, items.data(), static_cast<uint32_t>(items.size()));
  return payload;
}

// Code points a text can hold: never 0 (it begins a command), no
// surrogate and nothing past the last plane.
bool storableCharacter(int64_t code) { return code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// The common frame: the items go in at every selection as one step.
int32_t insertItems(Document *document, const ItemBytes &items) {
  // The items are complete by the time the step is begun, so nothing that goes wrong while reading
  // the words can leave a step open.
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTEDIT));
  if (!capture) return 0;
  return insertItemsStep(document, items.data(), static_cast<uint32_t>(items.size()), capture, true);
}

// Runs a builder that reads the words into items; it answers false after
// setting the script error. Out of memory is a failure too.
template <class Build>
int32_t insertBuilt(int32_t count, char **words, Build build) {
  // The document is looked up before any word is read, and a builder that answers false ends the
  // command before an undo step exists. A refused command therefore leaves the document as it was.
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  try {
    ItemBytes items;
    if (!build(items)) return 0;
    return insertItems(document, items);
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

// Walks the words after the command name, passing over the target's.
template <class Visit>
void eachWord(int32_t count, char **words, Visit visit) {
  // The walk begins at 1 to leave out the command's name. A visitor may take the index by
  // reference and move it forward over words it has used itself, as insert_char does for the code
  // after UNICODE.
  for (int32_t index = 1; index < count; ++index)
    if (!targetWord(count, words, index)) visit(index);
}

// The text after a keyword converted into items; false when the keyword
// or its word is missing or the text does not convert.
bool keywordText(int32_t count, char **words, const char *keyword, ItemBytes &out) {
  const char *value = keywordValue(count, words, keyword);
  return value && addNativeText(out, value);
}

// A language block: empty for the paragraph's own language.
ItemBytes languageText(int32_t count, char **words) {
  ItemBytes text;
  const char *language = keywordValue(count, words, "LANGUAGE");
  // DEFAULT, a missing LANGUAGE and a name that does not convert all leave the text empty, so the
  // command goes on with the paragraph's language.
  if (language && !sameWord(language, "DEFAULT")) addNativeText(text, language);
  return text;
}

void addFourBytes(ItemBytes &out, uint32_t packed) {
  // The high byte comes first whatever the machine's byte order: 0x07E80305 is stored as 07 E8 03
  // 05.
  const uint8_t bytes[4] = {static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                            static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
  addBlock(out, bytes, 4);
}

int32_t number(const char *word) { return VLM_AtoI(word, nullptr, nullptr); }

// A date or time field: CUSTOM with its words, a source keyword of the
// table, or now; then the FORMAT text and, only with it, the language.
ItemBytes dateOrTime(int32_t count, char **words, const KeywordValue *sources, int32_t customWords, uint32_t now) {
  ItemBytes payload;
  const int32_t custom = TV_FindArg(count, words, "CUSTOM");
  // CUSTOM counts only when all its words are there. InsertDate CUSTOM 2024 3 5 has a count of 5,
  // and 1 + 3 < 5 holds; with the last word left off, 4 < 4 fails and the field falls back to a
  // source keyword or the current value.
  if (custom > 0 && custom + customWords < count) {
    uint32_t packed = 0;
    // The number of words picks the packing. Three words take 16, 8 and 8 bits, so 2024 3 5
    // becomes 0x07E80305; four take 8 bits each, so 13 45 30 0 becomes 0x0D2D1E00. A part that
    // gets 8 bits keeps just its low byte.
    if (customWords == 3)
      packed = (static_cast<uint32_t>(number(words[custom + 1])) << 16) |
               ((static_cast<uint32_t>(number(words[custom + 2])) & 0xFF) << 8) |
               (static_cast<uint32_t>(number(words[custom + 3])) & 0xFF);
    else
      for (int32_t part = 1; part <= 4; ++part)
        packed = (packed << 8) | (static_cast<uint32_t>(number(words[custom + part])) & 0xFF);
    addVnum(payload, 0);
    addFourBytes(payload, packed);
  } else {
    const KeywordValue *source = nullptr;
    // The table's order decides, not the order of the words: with both MODIFIED and CREATED on the
    // command line, CREATED is taken.
    for (const KeywordValue *row = sources; row->keyword[0] && !source; ++row)
      if (TV_FindArg(count, words, row->keyword) > 0) source = row;
    if (source) {
      addVnum(payload, source->value);
      // A source keyword has no value to store, but the empty block keeps the format at the same
      // place as in a field with a fixed value.
      addBlock(payload, nullptr, 0);
    } else {
      addVnum(payload, 0);
      addFourBytes(payload, now);
    }
  }
  ItemBytes format;
  if (keywordText(count, words, "FORMAT", format)) {
    addBlock(payload, format.data(), static_cast<uint32_t>(format.size()));
    // The blocks carry no tags and are told apart by position. A language written without a format
    // before it could not be told from a format, so LANGUAGE alone is left out.
    if (keywordValue(count, words, "LANGUAGE")) {
      const ItemBytes language = languageText(count, words);
      addBlock(payload, language.data(), static_cast<uint32_t>(language.size()));
    }
  }
  return payload;
}

// The options InsertNumber reads once for all its fields.
struct NumberOptions {
  uint32_t style = 0;
  ItemBytes language;
  // 0 writes no level at all, 1 stands for CURRENT and 2 for FULL.
  uint32_t levelMode = 0;
  ItemBytes divider;
  // Kept apart from the text because an empty divider alone would not show whether DIVIDER was
  // given.
  bool hasDivider = false;
};

NumberOptions numberOptions(int32_t count, char **words) {
  NumberOptions options;
  if (const char *format = keywordValue(count, words, "FORMAT"))
    if (const KeywordValue *row = findRow(formatarray, format)) options.style = row->value;
  options.language = languageText(count, words);
  if (const char *level = keywordValue(count, words, "LEVEL")) {
    if (sameWord(level, "CURRENT")) {
      options.levelMode = 1;
    } else if (sameWord(level, "FULL")) {
      options.levelMode = 2;
      // DIVIDER is read only with LEVEL FULL, the one mode for which numberField writes it.
      options.hasDivider = keywordText(count, words, "DIVIDER", options.divider);
    }
  }
  return options;
}

ItemBytes numberField(uint32_t kind, const ItemBytes &argument, const NumberOptions &options) {
  ItemBytes payload;
  addVnum(payload, kind);
  addBlock(payload, argument.data(), static_cast<uint32_t>(argument.size()));
  addVnum(payload, options.style);
  addBlock(payload, options.language.data(), static_cast<uint32_t>(options.language.size()));
  // The level and its divider are a tail that is simply absent in mode 0, while the argument and
  // language blocks before it are written even when empty.
  if (options.levelMode) {
    addVnum(payload, options.levelMode);
    if (options.levelMode == 2 && options.hasDivider)
      addBlock(payload, options.divider.data(), static_cast<uint32_t>(options.divider.size()));
  }
  return payload;
}

// Whether the word is an option of InsertNumber whose value follows.
bool numberOption(const char *word) {
  // The values of these options have to be passed over along with their keywords. In DIVIDER PAGE
  // the second word is the divider's text and would otherwise be inserted as a page field.
  return sameWord(word, "FORMAT") || sameWord(word, "LANGUAGE") || sameWord(word, "LEVEL") || sameWord(word, "DIVIDER");
}

// What a selection range holds of soft breaks and hyphenation points goes;
// the walk stays where an item went.
bool removeSoftItems(TextSelect *select, UndoCapture *capture, bool &removed) {
  // The TextEdit built here is released by the TV_MFree at the end, so the loop leaves through
  // break or ok and never returns directly. When none can be built, the false answer gives up the
  // whole step.
  TextEdit *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
  if (!edit) return false;
  bool ok = true;
  // A selection may run backwards, with start behind end, so the lower of the two begins the walk.
  // With both equal the loop does not run and the selection counts as done without a change.
  uint32_t offset = std::min(select->start, select->end);
  while (ok && offset < std::max(select->start, select->end)) {
    // Fetched again on each pass, because a deletion changes the text and a pointer from the pass
    // before may no longer hold.
    const TextBytes bytes = textBytes(select->text);
    if (offset >= static_cast<uint32_t>(bytes.length)) break;
    const uint8_t *cursor = bytes.items + offset;
    int32_t remaining = bytes.length - static_cast<int32_t>(offset);
    TextItem item{};
    if (!nextTextItem(cursor, remaining, item)) break;
    // nextTextItem moves the cursor past the item, so the distance it went is the item's size. If
    // a soft break of 6 bytes at offset 40 is deleted, the offset stays 40, where the following
    // item now begins; an item that is kept moves it on by its size.
    const uint32_t size = static_cast<uint32_t>(cursor - (bytes.items + offset));
    if (!item.character && (item.code == TEXT_HYPHEN || item.code == TEXT_HYPHEN2 || item.code == TEXT_SOFTBREAK)) {
      ok = VLM_RawDelete(edit, offset, size, capture) != 0;
      // Set only after a deletion that worked. It reaches editEachSelection as its redraw flag, so
      // a selection without soft items is not redrawn.
      removed = removed || ok;
    } else {
      offset += size;
    }
  }
  TV_MFree(edit);
  return ok;
}

}  // namespace

// ============================================================== commands

int32_t insert(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  CharacterSetTable *set = nullptr;
  if (const char *name = keywordValue(count, words, "CHARACTERSET")) set = TV_FindCharacterSet(vlmApp, name);
  // A CHARACTERSET name that is not found falls back to the current set, just like a missing one,
  // and is not an error.
  if (!set) set = TV_FindCharacterSet(vlmApp, CSET_NAMENUMBER(CSET_CURRENT));
  const char *text = words[1];
  // An empty word is a success with nothing to do, and it makes no undo step.
  if (!text[0]) return 1;
  try {
    // Each byte of the word becomes at most one character of six bytes.
    ItemBytes items(std::strlen(text) * 6 + 1);
    int32_t length = 0;
    if (!TV_NativeToUnicodeBufferSet(vlmApp, items.data(), static_cast<int32_t>(items.size()), &length, text, set))
      return 0;
    // The buffer was sized for the worst case, 19 bytes for a word of 3, so it is cut to what the
    // conversion wrote. The unused rest would otherwise go into the text as items.
    items.resize(static_cast<size_t>(length));
    return insertItems(document, items);
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int32_t insert_char(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    eachWord(count, words, [&](int32_t &index) {
      if (sameWord(words[index], "UNICODE") && index + 1 < count) {
        const int64_t code = number(words[++index]);
        // A code that a text cannot hold is dropped and the other words still count: UNICODE 8364
        // adds 0x20AC, while UNICODE 55296, which is 0xD800, adds nothing.
        if (storableCharacter(code)) addVnum(items, static_cast<uint32_t>(code));
      } else if (const KeywordValue *row = findRow(insertchar_func, words[index])) {
        addVnum(items, row->value);
      }
    });
    return true;
  });
}

int32_t insert_space(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    eachWord(count, words, [&](int32_t index) {
      for (const KeywordValue *row = insertspace_func; row->keyword[0]; ++row) {
        if (sameWord(words[index], row->keyword)) {
          addVnum(items, row->value);
          break;
        }
        // The prefixed form is tried against the same row, which is why the table is walked here
        // instead of asking findRow.
        if (prefixed(words[index], "NB", row->keyword)) {
          addCommand(items, TEXT_NONBREAKING, TEXTFLAG_STRUCTURAL, blockOf(characterBlock(row->value)));
          break;
        }
      }
    });
    return true;
  });
}

int32_t insert_dash(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    eachWord(count, words, [&](int32_t index) {
      for (const KeywordValue *row = insertdash_func; row->keyword[0]; ++row) {
        const ItemBytes dash = characterBlock(row->value);
        if (sameWord(words[index], row->keyword)) {
          // Unlike a plain space, a plain dash is no bare character but a breaking item. Its
          // payload and the soft one lead with the number 0; the non-breaking payload has the
          // block alone.
          addCommand(items, TEXT_BREAKING, TEXTFLAG_STRUCTURAL, numberAndBlock(0, dash));
        } else if (prefixed(words[index], "NB", row->keyword)) {
          addCommand(items, TEXT_NONBREAKING, TEXTFLAG_STRUCTURAL, blockOf(dash));
        } else if (prefixed(words[index], "SOFT", row->keyword)) {
          addCommand(items, TEXT_SOFTBREAK, TEXTFLAG_MARKER, numberAndBlock(0, dash));
        } else {
          // Goes on to the next row. The break below is reached only when one of the three forms
          // matched.
          continue;
        }
        break;
      }
    });
    return true;
  });
}

namespace {

// InsertSoft and InsertNonBreaking: every word must be theirs.
template <class Put>
int32_t insertStrict(int32_t count, char **words, bool softBreak, Put put) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    bool ok = true;
    eachWord(count, words, [&](int32_t &index) {
      // eachWord cannot be stopped from inside, so after the first wrong word the remaining visits
      // do nothing.
      if (!ok) return;
      ItemBytes text;
      if (softBreak && sameWord(words[index], "NEWLINE")) {
        // A soft new line is the soft item with an empty text. InsertNonBreaking does not take the
        // word and refuses it.
        put(items, text);
      } else if (sameWord(words[index], "HYPHEN")) {
        put(items, characterBlock(0x2D));
      } else if (sameWord(words[index], "TEXT") && index + 1 < count && addNativeText(text, words[index + 1])) {
        // The index moves on only once the text has converted. Text that does not convert ends in
        // the branch below and refuses the whole command.
        ++index;
        put(items, text);
      } else {
        ok = false;
      }
    });
    // Answering false makes insertBuilt drop the items built so far, so one wrong word means that
    // nothing is inserted.
    if (!ok) invalidParameter();
    return ok;
  });
}

}  // namespace

int32_t insert_soft(int32_t count, char **words) {
  return insertStrict(count, words, true, [](ItemBytes &items, const ItemBytes &text) {
    addCommand(items, TEXT_SOFTBREAK, TEXTFLAG_MARKER, numberAndBlock(0, text));
  });
}

int32_t insert_nonbreaking(int32_t count, char **words) {
  return insertStrict(count, words, false, [](ItemBytes &items, const ItemBytes &text) {
    addCommand(items, TEXT_NONBREAKING, TEXTFLAG_STRUCTURAL, blockOf(text));
  });
}

int32_t insert_break(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    eachWord(count, words, [&](int32_t index) {
      if (sameWord(words[index], "COLUMN")) addCommand(items, TEXT_EOC, TEXTFLAG_STRUCTURAL, {});
      // Each matching word adds its own item, so PAGE PAGE inserts two page breaks; other words
      // are passed over.
      if (sameWord(words[index], "PAGE")) addCommand(items, TEXT_EOP, TEXTFLAG_STRUCTURAL, {});
    });
    return true;
  });
}

int32_t insert_control(int32_t count, char **words) {
  // clang-format off
  static constexpr KeywordValue controls[] = {
      {"TAB", TEXT_TAB}, {"RIGHTINDENTTAB", TEXT_RINDENTTAB}, {"INDENTHERE", TEXT_INDENTMARK},
      {"NEWLINE", TEXT_NEWLINE}, {"NEWPARAGRAPH", TEXT_NEWPARA}, {"", 0}};
  // clang-format on
  return insertBuilt(count, words, [&](ItemBytes &items) {
    eachWord(count, words, [&](int32_t index) {
      if (const KeywordValue *row = findRow(controls, words[index]))
        addCommand(items, row->value, TEXTFLAG_STRUCTURAL, {});
    });
    return true;
  });
}

int32_t insert_number(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    // Read before the walk, so an option holds for every field wherever it stands: PAGE FORMAT
    // ROMANLOWER PAGECOUNT gives both fields style 3.
    const NumberOptions options = numberOptions(count, words);
    bool ok = true;
    eachWord(count, words, [&](int32_t &index) {
      if (!ok) return;
      if (numberOption(words[index])) {
        if (index + 1 < count) ++index;
        return;
      }
      const KeywordValue *row = findRow(insertnumber_func, words[index]);
      if (!row) return;
      ItemBytes argument;
      if (row->value >= 23) {
        // A missing argument refuses the whole command, while insert_name merely leaves that one
        // name out.
        if (index + 1 >= count) {
          ok = false;
          return;
        }
        addVnum(argument, static_cast<uint32_t>(number(words[++index])));
      }
      addCommand(items, TEXT_NUMBER, TEXTFLAG_INLINE, numberField(row->value, argument, options));
    });
    if (!ok) invalidParameter();
    return ok;
  });
}

int32_t insert_name(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    eachWord(count, words, [&](int32_t &index) {
      for (const NameKind *row = namekinds; row->keyword[0]; ++row) {
        if (!sameWord(words[index], row->keyword)) continue;
        ItemBytes payload;
        addVnum(payload, row->kind);
        // A kind without an argument writes its number alone, with no empty block behind it.
        if (row->takesNumber) {
          if (index + 1 >= count) return;
          ItemBytes argument;
          if (row->takesNumber == 1)
            addVnum(argument, static_cast<uint32_t>(number(words[++index])));
          else if (!addNativeText(argument, words[++index]))
            return;
          addBlock(payload, argument.data(), static_cast<uint32_t>(argument.size()));
        }
        addCommand(items, TEXT_NAME, TEXTFLAG_INLINE, payload);
        return;
      }
    });
    return true;
  });
}

int32_t insert_date(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    // The 3 is both the number of words after CUSTOM and the choice of packing; insert_time passes
    // 4.
    addCommand(items, TEXT_DATE, TEXTFLAG_INLINE, dateOrTime(count, words, insertdate_func, 3, TV_GetDate()));
    return true;
  });
}

int32_t insert_time(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    addCommand(items, TEXT_TIME, TEXTFLAG_INLINE, dateOrTime(count, words, inserttime_func, 4, TV_GetTime()));
    return true;
  });
}

int32_t insert_revision(int32_t count, char **words) {
  return insertBuilt(count, words, [&](ItemBytes &items) {
    // The document's revision is the default. With several keywords given, the order of the tests
    // decides: chapter, then page, then article.
    uint32_t kind = 1;
    if (TV_FindArg(count, words, "CHAPTERREVISION") > 0)
      kind = 2;
    else if (TV_FindArg(count, words, "PAGEREVISION") > 0)
      kind = 3;
    else if (TV_FindArg(count, words, "ARTICLEREVISION") > 0)
      kind = 4;
    ItemBytes payload, format;
    addVnum(payload, kind);
    // The result is not needed: without FORMAT the block stays empty. Both blocks are written in
    // every case here, unlike in dateOrTime, so the language needs no format before it.
    keywordText(count, words, "FORMAT", format);
    addBlock(payload, format.data(), static_cast<uint32_t>(format.size()));
    const ItemBytes language = languageText(count, words);
    addBlock(payload, language.data(), static_cast<uint32_t>(language.size()));
    addCommand(items, TEXT_REVISION, TEXTFLAG_INLINE, payload);
    return true;
  });
}

int32_t remove_soft(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  // Tested before editEachSelection, which would otherwise begin an undo step and walk an empty
  // list.
  if (TV_IsListEmpty(document->textselections)) return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  return editEachSelection(document, STR_UNDO_TEXTATTRIBUTES, TEXTSTEP_REFRESH, removeSoftItems);
}
