/* text/spell_internal.h: spelling. The Spell Check palette (menu item
 * 230) walks the current document's texts and stops at each word the
 * language engines do not know; the Look Up Spelling palette (231) checks
 * one word and keeps the user dictionaries; both rest on the word scanner
 * and on word lists read from files. The menu items are declared with the
 * other text menu items in compose/compose.h. */
#ifndef VELLUMET_TEXT_SPELL_INTERNAL_H
#define VELLUMET_TEXT_SPELL_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"

struct Document;
struct LayoutElement;
struct Object;
struct TextEdit;
struct TextSelect;
struct WinMsg;
struct WindowHandle;

namespace talvenor::vlm {
/* The words of a word-list file: split at tabs, spaces, carriage returns
 * and line feeds, ended by a zero byte; words over `longest` bytes are left
 * out. A hyphenation word list keeps words of up to 255 bytes, a spelling
 * word list of up to 1,024. */
std::vector<std::string> listFileWords(std::string_view text, size_t longest);
constexpr size_t kLongestSpellingListWord = 1024;
std::vector<std::string> spellingListWords(std::string_view text);

/* The spelling scanner's state: the language of the text where it stands
 * (a language command it passes makes its payload, cut at a whole
 * character, the language, and sets the flag when that differs without
 * regard to case), and the word it found last as encoded characters with
 * apostrophes as U+0027. */
struct SpellScan {
  VStr64 language;
  bool languageChanged;
  VStr64 word;
};
/* The next word of a text's items from a byte offset (with `fromStart`
 * false, after the rest of the word the offset lies in): a run of letters,
 * digits and one inner apostrophe that holds a letter, as the byte offsets
 * of its first item and of the item that ended it. A word longer than
 * VSTR_NAMESIZE encoded bytes is passed over. False when the text holds no
 * further word. */
bool scanSpellWord(SpellScan &scan, const uint8_t *items, int32_t length, uint32_t offset, bool fromStart,
                   uint32_t &start, uint32_t &end);

/* The walks over a document's texts that find and replace and the spell
 * check share (text/findreplace.cpp). The object whose text a selection
 * is part of: an article's first frame, or the object a text object's or
 * cell's selection names. */
struct Object *selectionObject(struct TextSelect *select);
/* Only the first of the document's text selections is kept. */
void keepFirstSelection(struct Document *document);
/* The text an object of a walk stands for: a text frame its article's,
 * from the article's first frame only, so that an article is walked once;
 * any other object its first text; NULL for objects without text. */
struct TextEdit *objectText(struct Object *object);
struct TextEdit *nextText(struct TextEdit *edit);

/* The word-list files of the hyphenation and spelling dialogs
 * (text/hyphen_req.cpp): a text file chosen in the text folder, "" when
 * none was; a file read whole, false when it cannot be. */
std::string chooseTextFile(struct WindowHandle *window, int32_t mode, const char *title, const char *ok,
                           const char *cancel);
bool readWholeFile(const std::string &path, std::string &text);

/* The open palettes, or NULL. */
struct WindowHandle *spellcheckPalette();
struct WindowHandle *lookupPalette();

/* The Spell Check palette is closed, its replacements dropped with the
 * document's undo, when its document goes. */
void spellcheckDocumentGone(struct Document *document);
}  // namespace talvenor::vlm

extern "C" {
/* The spell check: getnextword is the scanner over a text handle;
 * getword_document moves the palette's record (its `data`) to the next
 * word of its document and selects it; the object walk visits every
 * layout element's pasteboard, pages and spreads (a spread before its
 * pages) and chapters in order, not groups' members nor master pages. */
void close_spellcheck(void);
int32_t spellcheck_callback(struct WinMsg *message);
void SpellNextWord(void);
int32_t getword_document(void *data);
int32_t getnextword(talvenor::vlm::SpellScan *scan, MHandle text, uint32_t offset, uint32_t *start, uint32_t *end,
                    int16_t fromstart);
struct Object *getfirstleobject(struct LayoutElement *element);
struct Object *getnextobject(struct Object *object);
void ReplaceWord(void *data, const struct VStr *text);
void spelldisable(int16_t flag);
void open_lookupspelling(void);
void close_lookupspelling(void);
int32_t lookupspelling_callback(struct WinMsg *message);
}  // extern "C"

#endif
