// Spelling: the Spell Check palette, which walks every text of a document
// word by word and stops at the words the language engines do not know; the
// Look Up Spelling palette, which checks one word and keeps the user
// dictionaries; and the word scanner both rest on.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/paradialog_internal.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "text/text_internal.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::paradialog;
using talvenor::vlm::documents::asVStr;
using talvenor::vlm::windows::closePaletteWindow;
using talvenor::vlm::windows::openPaletteWindow;
using talvenor::vlm::windows::paletteKeyOrMenu;
using talvenor::vlm::windows::paletteTick;

// The palettes' windows while they are open (each one's record its user
// data) and where each was when it last closed (placed: it has been shown);
// the Look Up palette's size too. Kept while the program runs.
namespace {
struct PaletteMemory {
  WindowHandle *window = nullptr;
  PaletteState place{};
  bool placed = false;
};
PaletteMemory spellMemory, lookupMemory;
constexpr uint32_t kRefreshUndoMenu = 0x1000000u;
}  // namespace

WindowHandle *talvenor::vlm::spellcheckPalette() { return spellMemory.window; }
WindowHandle *talvenor::vlm::lookupPalette() { return lookupMemory.window; }

// ============================================================ the word scanner

namespace {

constexpr uint32_t kApostrophe = 0x27, kRightQuote = 0x2019;

enum class ItemKind { Letter, Digit, Apostrophe, Other, Position, Command };

// A language command's payload as a name: its bytes up to the last whole
// character within a name's room.
void takeLanguage(SpellScan &scan, const TextItem &item) {
  VStr64 name{};
  const uint32_t room = std::min<uint32_t>(item.length, VSTR_NAMESIZE);
  for (uint32_t i = 0; i < room; ++i)
    if (!(item.payload[i] & 0x80)) name.length = i + 1;
  if (name.length) std::memcpy(name.text, item.payload, name.length);
  if (!VStrsEqual(asVStr(name), asVStr(scan.language))) scan.languageChanged = true;
  scan.language = name;
}

class WordReader {
 public:
  WordReader(SpellScan &scan, const uint8_t *items, int32_t length, uint32_t offset)
      : scan_(scan), items_(items), cursor_(items + offset), remaining_(length - static_cast<int32_t>(offset)) {}

  uint32_t offset() const { return static_cast<uint32_t>(cursor_ - items_); }

  // The next item's kind and character; false at the end of the text (or
  // at an item cut short, which is never read).
  bool next(ItemKind &kind, uint32_t &character) {
    TextItem item{};
    if (!nextTextItem(cursor_, remaining_, item)) return false;
    character = item.character;
    if (!character) {
      if (item.code == TEXT_LANGUAGE) takeLanguage(scan_, item);
      kind = item.flags & TEXTFLAG_POSITION ? ItemKind::Position : ItemKind::Command;
    } else if (character >= '0' && character <= '9') {
      kind = ItemKind::Digit;
    } else if (character == kApostrophe || character == kRightQuote) {
      kind = ItemKind::Apostrophe;
    } else {
      kind = TV_UnicodeIsLetter(character) ? ItemKind::Letter : ItemKind::Other;
    }
    return true;
  }

 private:
  SpellScan &scan_;
  const uint8_t *items_;
  const uint8_t *cursor_;
  int32_t remaining_;
};

// The word as collected: bytes past the name's room are counted, not kept,
// so that a word too long to hold is known as one.
class Collected {
 public:
  explicit Collected(VStr64 &word) : word_(word) {}
  void clear() { length_ = 0; }
  void append(uint32_t character) {
    uint8_t bytes[VNUM_MAXBYTES];
    const auto count = static_cast<uint32_t>(TV_MakeVNUM(bytes, character));
    if (length_ + count <= VSTR_NAMESIZE) std::memcpy(word_.text + length_, bytes, count);
    length_ += count;
  }
  uint32_t length() const { return length_; }
  void cutTo(uint32_t length) { length_ = length; }
  bool fits() const { return length_ <= VSTR_NAMESIZE; }
  void finish() { word_.length = length_; }

 private:
  VStr64 &word_;
  uint32_t length_ = 0;
};

enum class TokenState { Letters, Digits, Apostrophe, AfterApostrophe };

}  // namespace

bool talvenor::vlm::scanSpellWord(SpellScan &scan, const uint8_t *items, int32_t length, uint32_t offset,
                                  bool fromStart, uint32_t &start, uint32_t &end) {
  if (!items || length <= 0 || offset >= static_cast<uint32_t>(length)) return false;
  WordReader reader(scan, items, length, offset);
  ItemKind kind{};
  uint32_t character = 0;
  if (!fromStart) {
    // The rest of the word the offset lies in, and the item that ends it.
    while (true) {
      if (!reader.next(kind, character)) return false;
      if (kind != ItemKind::Letter && kind != ItemKind::Digit && kind != ItemKind::Apostrophe &&
          kind != ItemKind::Command)
        break;
    }
  }
  Collected word(scan.word);
  while (true) {
    uint32_t tokenStart = reader.offset();
    do {
      tokenStart = reader.offset();
      if (!reader.next(kind, character)) return false;
    } while (kind != ItemKind::Letter && kind != ItemKind::Digit);
    TokenState state = kind == ItemKind::Letter ? TokenState::Letters : TokenState::Digits;
    bool lettered = kind == ItemKind::Letter, endedByItem = true;
    word.clear();
    word.append(character);
    uint32_t apostropheAt = 0, lengthBefore = 0, tokenEnd = 0;
    while (true) {
      tokenEnd = reader.offset();
      if (!reader.next(kind, character)) {
        endedByItem = false;
        break;
      }
      if (kind == ItemKind::Command) continue;
      if (kind == ItemKind::Letter) {
        word.append(character);
        lettered = true;
        if (state == TokenState::Apostrophe) state = TokenState::AfterApostrophe;
        continue;
      }
      if (kind == ItemKind::Digit && (state == TokenState::Letters || state == TokenState::Digits)) {
        word.append(character);
        state = TokenState::Digits;
        continue;
      }
      if (kind == ItemKind::Apostrophe && state == TokenState::Letters) {
        apostropheAt = tokenEnd;
        lengthBefore = word.length();
        word.append(kApostrophe);
        state = TokenState::Apostrophe;
        continue;
      }
      break;
    }
    if (!lettered) continue;
    if (endedByItem && state == TokenState::Apostrophe) {
      tokenEnd = apostropheAt;
      word.cutTo(lengthBefore);
    }
    // A word longer than a name holds is passed over whole.
    if (!word.fits()) continue;
    word.finish();
    start = tokenStart;
    end = tokenEnd;
    return true;
  }
}

int32_t getnextword(SpellScan *scan, MHandle text, uint32_t offset, uint32_t *start, uint32_t *end, int16_t fromstart) {
  if (!scan) return 0;
  const TextBytes bytes = textBytes(text);
  uint32_t s = 0, e = 0;
  if (!scanSpellWord(*scan, bytes.items, bytes.length, offset, fromstart != 0, s, e)) return 0;
  if (start) *start = s;
  if (end) *end = e;
  return 1;
}

std::vector<std::string> talvenor::vlm::spellingListWords(std::string_view text) {
  return listFileWords(text, kLongestSpellingListWord);
}

// ============================================================ language engines

namespace {

constexpr uint16_t kSpellCheckPalette = 1052, kLookUpPalette = 1053;
constexpr uint16_t kStrings = 101;
constexpr uint16_t kNoEngine = 383, kNotLearnt = 384, kNotChanged = 385, kKnown = 386, kSearching = 387,
                   kCheckDone = 388, kNoSuggestions = 390, kUndoName = 391;
constexpr uint16_t kListTitle = 389, kOpenText = 131, kExportTitle = 93, kSaveText = 133, kCancelText = 129;
constexpr uint32_t kTagFound = TAG_USER + 0xFB, kTagList = TAG_USER + 0xFC;

const char *spellText(uint16_t id) {
  const char *found = TV_GetString(vlmApp, kStrings, id);
  return found ? found : "";
}

uintptr_t askEngine(uint32_t command, const std::string &engine, void *object, uint16_t *found = nullptr,
                    List *suggestions = nullptr) {
  if (engine.empty() || !gd->languagemodules) return 0;
  return TV_DoModule(gd->languagemodules, command, MODSUB_ENGINE_LANGUAGE, object, MODINFO_Name, engine.c_str(),
                     MODTAG_NoInteraction, uintptr_t{1}, kTagFound, reinterpret_cast<uintptr_t>(found), kTagList,
                     reinterpret_cast<uintptr_t>(suggestions), TAG_END);
}

// What an engine says of a word: nothing (no engine, or the call failed),
// known, or unknown with its suggestions in the list.
enum class Verdict { Failed, Known, Unknown };

Verdict suggest(const std::string &engine, VStr64 &word, List *suggestions) {
  uint16_t found = 0;
  if (!askEngine(MODCMD_SuggestSpelling, engine, &word, &found, suggestions)) return Verdict::Failed;
  return found ? Verdict::Known : Verdict::Unknown;
}

// Every named engine's changed user dictionaries written.
void saveEdits() {
  TV_AppWaitState(vlmApp, 1);
  List *engines = gd->languagemodules;
  for (void *engine = engines ? TV_FirstNode(engines) : nullptr; engine; engine = TV_NextNode(engine)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name));
    if (name && *name) askEngine(MODCMD_Save, name, nullptr);
  }
  TV_AppWaitState(vlmApp, 0);
}

// The module name of each entry's engine, by position (empty for none),
// read when the list is handed to a pop-up: the pop-up shows a copy.
std::vector<std::string> enginesOf(List *list) {
  std::vector<std::string> engines;
  for (void *entry = list ? TV_FirstNode(list) : nullptr; entry; entry = TV_NextNode(entry)) {
    void *engine = reinterpret_cast<void *>(TV_GetNodeAttr(entry, NODEATTR_UserData));
    const auto *name = engine ? reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name)) : nullptr;
    engines.emplace_back(name ? name : "");
  }
  return engines;
}

// The language new text gets: the default attributes', else the
// program's default language.
VStr64 defaultLanguage() {
  const TextAttributes *defaults = gd->textdefaults;
  if (defaults && defaults->language.length) return defaults->language;
  VStr64 name{};
  setName(name, programText(STR_DEFAULTLANGUAGE));
  return name;
}

// A field's text as a word of at most a name's room, cut at a whole
// character.
VStr64 wordOf(WindowHandle *palette, uint16_t id) {
  VStr64 word{};
  setName(word, textOf(palette, id).c_str());
  return word;
}

void showMessage(WindowHandle *palette, uint16_t text) { setText(palette, 13, spellText(text)); }

void setHidden(WindowHandle *palette, uint16_t id, bool hidden) {
  TV_SetReqObjAttr(palette, id, CTRLATTR_Hidden, hidden ? 1 : 0, TAG_END);
}

void showList(WindowHandle *palette, uint16_t id, List *list) {
  TV_SetReqObjAttr(palette, id, CTRLATTR_List, list, CTRLATTR_Current, intptr_t{-1}, TAG_END);
}

std::string rowText(WindowHandle *palette, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, id, CTRLATTR_String));
  return text ? text : "";
}

}  // namespace

// ============================================================ Spell Check

namespace {

namespace check {
constexpr uint16_t kReplace = 1, kReplaceAll = 2, kSkip = 3, kIgnoreAll = 4, kLearn = 5, kCheck = 6, kLanguage = 10,
                   kSuggestions = 11, kMessage = 13, kWord = 15;
}  // namespace check

struct ChangeAll {
  VStr64 word, replacement;  // an empty replacement: the word is ignored
};

struct SpellCheck {
  Document *document = nullptr;
  UndoCapture *capture = nullptr;
  SpellScan scan{};    // the language at the current word, and the word
  std::string engine;  // of that language; empty when none
  List *languages = nullptr, *suggestions = nullptr;
  std::vector<std::string> shownEngines;  // by the pop-up's positions
  std::vector<ChangeAll> changeAll;
  VStr64 replacement{};
  int32_t languageRow = -1;
  bool startPending = true, firstSearch = true, popupStale = true, messageShown = true, textChanged = false;
  // Set by a search that could not build a text it had to check (out of
  // memory): its "no further word" is then a failure, not the end.
  bool walkFailed = false;
};

SpellCheck *spellRecord() {
  WindowHandle *palette = spellMemory.window;
  return palette ? reinterpret_cast<SpellCheck *>(TV_GetReqWinAttr(palette, WINATTR_UserData)) : nullptr;
}

void freeSpellRecord(SpellCheck *record) {
  if (!record) return;
  VLM_FreeLanguageList(record->languages);
  TV_FreeList(record->suggestions);
  delete record;
}

void showLanguages(WindowHandle *palette, SpellCheck &record) {
  TV_SetReqObjAttr(palette, check::kLanguage, CTRLATTR_List, record.languages, CTRLATTR_Current,
                   static_cast<intptr_t>(record.languageRow), TAG_END);
  record.shownEngines = enginesOf(record.languages);
}

std::string pickedEngine(WindowHandle *palette, const SpellCheck &record) {
  const int32_t position = currentItem(palette, check::kLanguage);
  return position >= 0 && static_cast<size_t>(position) < record.shownEngines.size()
             ? record.shownEngines[size_t(position)]
             : "";
}

void spellMessage(WindowHandle *palette, SpellCheck &record, uint16_t text) {
  showMessage(palette, text);
  setHidden(palette, check::kSuggestions, true);
  setHidden(palette, check::kMessage, false);
  record.messageShown = true;
}

void spellSuggestions(WindowHandle *palette, SpellCheck &record) {
  showList(palette, check::kSuggestions, record.suggestions);
  setHidden(palette, check::kMessage, true);
  setHidden(palette, check::kSuggestions, false);
  record.messageShown = false;
}

bool isObject(void *node) { return typeOf(node) == NODETYPE_OBJECT; }

// Every list of objects the walk visits, in its order: per layout element
// its pasteboard, then its pages and spreads in page order (a spread before
// its pages), then its chapters the same way. Groups' members and master
// pages are not visited.
void holdersOf(LayoutElement *element, std::vector<void *> &holders) {
  holders.push_back(element);
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    holders.push_back(node);
    for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page)) holders.push_back(page);
  }
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    holdersOf(static_cast<LayoutElement *>(chapter), holders);
}

Object *firstObjectFrom(const std::vector<void *> &holders, size_t from) {
  for (size_t i = from; i < holders.size(); ++i)
    if (auto *object = static_cast<Object *>(TV_FirstNode(get_obhlisthandle(holders[i])))) return object;
  return nullptr;
}

// The language new text of a text starts in.
void startLanguage(SpellCheck &record) {
  const VStr64 language = defaultLanguage();
  if (VStrsEqual(asVStr(language), asVStr(record.scan.language))) return;
  record.scan.language = language;
  record.scan.languageChanged = true;
}

// After a search: the engine of the language the scan ended in.
void settleLanguage(SpellCheck &record) {
  if (!record.scan.languageChanged) return;
  record.engine.clear();
  record.languageRow = VLM_SetCurrentLanguage(record.languages, asVStr(record.scan.language));
  if (void *entry = record.languageRow >= 0 ? TV_FindNodePos(record.languages, record.languageRow) : nullptr) {
    void *engine = reinterpret_cast<void *>(TV_GetNodeAttr(entry, NODEATTR_UserData));
    const auto *name = engine ? reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name)) : nullptr;
    if (name) record.engine = name;
  }
  record.scan.languageChanged = false;
  record.popupStale = true;
}

// Scans an object's texts from the first given on; the text holding the
// next word, which the document's selection then covers.
bool searchTexts(SpellCheck &record, TextEdit *edit) {
  while (edit) {
    startLanguage(record);
    uint32_t start = 0, end = 0;
    if (getnextword(&record.scan, edit->text, 0, &start, &end, 1)) {
      VLM_ClearTextSelection(record.document);
      // A word that cannot be selected is not reached: the palette would
      // show it with nothing selected.
      const bool selected = VLM_TextEditEvent(edit, TEE_ADDTEXTSELECT, TEETAG_Start, start, TEETAG_End, end, TAG_END);
      TV_MFree(edit);
      if (!selected) record.walkFailed = true;
      return selected;
    }
    TextEdit *next = followingText(edit, record.walkFailed);
    TV_MFree(edit);
    edit = next;
  }
  return false;
}

// An object's first text for the walk: a frame's article from its first
// frame only, else the object's own first text (a table's first cell).
TextEdit *walkText(SpellCheck &record, Object *object) {
  return object->flags & OBFLAG_TEXTFRAME ? objectText(object) : firstObjectText(object, record.walkFailed);
}

bool findNextWord(SpellCheck &record) {
  Document *document = record.document;
  keepFirstSelection(document);
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (select && !record.firstSearch) {
    uint32_t start = 0, end = 0;
    if (getnextword(&record.scan, select->text, select->start, &start, &end, 0)) {
      select->start = start;
      select->end = end;
      select->flags &= static_cast<uint8_t>(~TEXTSELECT_BACKWARDS);
      VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
      return true;
    }
  }
  Object *object = nullptr;
  TextEdit *first = nullptr;
  if (select) {
    object = selectionObject(select);
    auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
    // The selection's own text that cannot be built cannot tell where the
    // walk goes on.
    if (!edit) record.walkFailed = true;
    if (record.firstSearch) {
      first = edit;
    } else if (edit) {
      first = followingText(edit, record.walkFailed);
      TV_MFree(edit);
    }
    if (record.walkFailed) {
      TV_MFree(first);
      return false;
    }
    if (!first) object = object ? getnextobject(object) : nullptr;
  } else {
    object = getfirstleobject(&document->le);
  }
  if (first && searchTexts(record, first)) return true;
  if (first) object = object ? getnextobject(object) : nullptr;
  for (; object && !record.walkFailed; object = getnextobject(object))
    if (TextEdit *edit = walkText(record, object); edit && searchTexts(record, edit)) return true;
  return false;
}

void spelldisableIn(WindowHandle *palette, bool disable) {
  for (uint16_t id : {check::kReplace, check::kReplaceAll, check::kSkip, check::kIgnoreAll, check::kLearn,
                      check::kCheck, check::kLanguage, check::kSuggestions, check::kWord})
    TV_SetReqObjAttr(palette, id, CTRLATTR_Disabled, disable ? 1 : 0, TAG_END);
}

// The replacement put over the selected word.
bool replaceSelected(SpellCheck &record, const VStr64 &with) {
  if (!insert_data(record.document, with.text, with.length, record.capture, 0)) return false;
  record.textChanged = true;
  return true;
}

const ChangeAll *changeFor(const SpellCheck &record) {
  for (const ChangeAll &entry : record.changeAll)
    if (VStrsEqual(asVStr(entry.word), asVStr(record.scan.word))) return &entry;
  return nullptr;
}

void endSearch(WindowHandle *palette, SpellCheck &record) {
  spelldisableIn(palette, true);
  spellMessage(palette, record, kCheckDone);
}

// A search that ran short has not reached the end: the palette shows the
// error instead of the end message and keeps its controls, so that Skip
// tries again from the same word.
void searchFailed(WindowHandle *palette, SpellCheck &record) {
  const auto *error = reinterpret_cast<const char *>(TV_GetAppAttr(vlmApp, APPATTR_ErrorText));
  setText(palette, check::kMessage, error ? error : "");
  setHidden(palette, check::kSuggestions, true);
  setHidden(palette, check::kMessage, false);
  record.messageShown = true;
}

// The end of the document, or a search that failed.
void stopSearch(WindowHandle *palette, SpellCheck &record) {
  if (record.walkFailed)
    searchFailed(palette, record);
  else
    endSearch(palette, record);
}

// The walk to the next word the engine does not know, stopped there with
// the word selected and shown.
void nextUnknownWord(WindowHandle *palette, SpellCheck &record) {
  spellMessage(palette, record, kSearching);
  Document *document = record.document;
  VLM_RefreshTextSelection(document);
  if (!getword_document(&record)) {
    stopSearch(palette, record);
  } else {
    while (true) {
      const Verdict verdict = suggest(record.engine, record.scan.word, record.suggestions);
      if (verdict == Verdict::Failed) {
        setText(palette, check::kWord, nameText(record.scan.word).c_str());
        spellMessage(palette, record, kNoEngine);
        break;
      }
      if (verdict == Verdict::Unknown) {
        const ChangeAll *change = changeFor(record);
        if (!change) {
          if (record.popupStale) {
            showLanguages(palette, record);
            record.popupStale = false;
          }
          if (TV_IsListEmpty(record.suggestions)) {
            spellMessage(palette, record, kNoSuggestions);
          } else {
            if (void *blank = TV_CreateNode(vlmApp, 0, NODEATTR_Name, "", TAG_END))
              TV_AddNodeHead(record.suggestions, blank);
            spellSuggestions(palette, record);
          }
          setText(palette, check::kWord, nameText(record.scan.word).c_str());
          break;
        }
        if (change->replacement.length) replaceSelected(record, change->replacement);
      }
      if (!getword_document(&record)) {
        stopSearch(palette, record);
        break;
      }
    }
  }
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
  VLM_ClearTextCommandDefaults(document);
  VLM_CursorOnScreen(document);
  RefreshFlags |= REFRESH_MENUS | REFRESH_TEXTATTRIBUTES;
}

void checkField(WindowHandle *palette, SpellCheck &record) {
  record.replacement = wordOf(palette, check::kWord);
  switch (suggest(pickedEngine(palette, record), record.replacement, record.suggestions)) {
    case Verdict::Failed: spellMessage(palette, record, kNoEngine); break;
    case Verdict::Known: spellMessage(palette, record, kKnown); break;
    case Verdict::Unknown:
      if (TV_IsListEmpty(record.suggestions))
        spellMessage(palette, record, kNoSuggestions);
      else
        spellSuggestions(palette, record);
      break;
  }
}

void spellControl(WindowHandle *palette, SpellCheck &record, uint16_t id) {
  switch (id) {
    case check::kReplace:
    case check::kReplaceAll:
      record.replacement = wordOf(palette, check::kWord);
      replaceSelected(record, record.replacement);
      if (id == check::kReplaceAll) record.changeAll.push_back({record.scan.word, record.replacement});
      nextUnknownWord(palette, record);
      break;
    case check::kSkip: nextUnknownWord(palette, record); break;
    case check::kIgnoreAll:
      record.changeAll.push_back({record.scan.word, VStr64{}});
      nextUnknownWord(palette, record);
      break;
    case check::kLearn:
      record.replacement = wordOf(palette, check::kWord);
      if (askEngine(MODCMD_AddSpelling, pickedEngine(palette, record), &record.replacement))
        nextUnknownWord(palette, record);
      else
        spellMessage(palette, record, kNotLearnt);
      break;
    case check::kLanguage:
      record.popupStale = true;
      checkField(palette, record);
      break;
    case check::kCheck: checkField(palette, record); break;
    case check::kSuggestions: {
      const std::string text = rowText(palette, check::kSuggestions);
      setName(record.replacement, text.c_str());
      setText(palette, check::kWord, text.c_str());
      break;
    }
    default: break;
  }
}

// The palette and its record gone; the capture, already closed or
// discarded, is not touched.
void endSpellPalette(WindowHandle *palette, SpellCheck *record) {
  closePaletteWindow(palette, spellMemory.place, false);
  spellMemory.placed = true;
  spellMemory.window = nullptr;
  freeSpellRecord(record);
}

}  // namespace

int32_t getword_document(void *data) {
  auto *record = static_cast<SpellCheck *>(data);
  if (!record || !record->document) return 0;
  VLM_SetBusyPointer(vlmApp);
  bool found = false;
  record->walkFailed = false;
  try {
    found = findNextWord(*record);
  } catch (const std::bad_alloc &) {
    record->walkFailed = true;
  }
  // A search that ran short answers 0 with the error, error 2 when the
  // failing step set none.
  if (!found && record->walkFailed && !TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) invalidParameter();
  record->firstSearch = false;
  VLM_RestorePointer(vlmApp);
  settleLanguage(*record);
  return found ? 1 : 0;
}

Object *getfirstleobject(LayoutElement *element) {
  if (!element) return nullptr;
  std::vector<void *> holders;
  holdersOf(element, holders);
  return firstObjectFrom(holders, 0);
}

Object *getnextobject(Object *object) {
  if (!object) return nullptr;
  if (void *sibling = TV_NextNode(object)) return static_cast<Object *>(sibling);
  void *holder = object->node.parent;
  Document *document = VLM_ParentDOC(object);
  if (!document || isObject(holder)) return nullptr;
  std::vector<void *> holders;
  holdersOf(&document->le, holders);
  const auto at = std::find(holders.begin(), holders.end(), holder);
  return at == holders.end() ? nullptr : firstObjectFrom(holders, size_t(at - holders.begin()) + 1);
}

void spelldisable(int16_t flag) {
  if (spellMemory.window) spelldisableIn(spellMemory.window, flag != 0);
}

void SpellNextWord(void) {
  if (SpellCheck *record = spellRecord()) nextUnknownWord(spellMemory.window, *record);
}

void ReplaceWord(void *data, const VStr *text) {
  auto *record = static_cast<SpellCheck *>(data);
  if (!record || !text) return;
  VStr64 with{};
  VStrCopy(asVStr(with), text, VSTR_NAMESIZE);
  replaceSelected(*record, with);
}

int32_t spellcheck_callback(WinMsg *message) {
  if (!message) return 0;
  auto *record = reinterpret_cast<SpellCheck *>(message->userdata);
  WindowHandle *palette = message->window;
  if (!record || !palette) return 0;
  switch (message->type) {
    case WINMSG_CLOSE: close_spellcheck(); break;
    case WINMSG_OPEN:
      if (record->startPending) {
        record->startPending = false;
        TV_AppWaitState(vlmApp, 1);
        nextUnknownWord(palette, *record);
        TV_AppWaitState(vlmApp, 0);
      }
      break;
    case WINMSG_CONTROL:
      TV_AppWaitState(vlmApp, 1);
      spellControl(palette, *record, message->id);
      TV_AppWaitState(vlmApp, 0);
      break;
    case WINMSG_TICK: paletteTick(); break;
    default: paletteKeyOrMenu(message); break;
  }
  return 0;
}

void Rspell_check(void) {
  if (!gd) return;
  if (spellMemory.window) {
    close_spellcheck();
    return;
  }
  Document *document = CurDocument;
  if (!document) return;
  if (CurDWindow) VLM_FlushTextBuffer(CurDWindow);
  const PaletteState &place = spellMemory.place;
  WindowHandle *palette =
      spellMemory.placed
          ? openPaletteWindow(kSpellCheckPalette, static_cast<int16_t>(place.collapsed), place.x, place.y)
          : TV_CreateRequester(vlmApp, kSpellCheckPalette);
  if (!palette) return;
  auto *record = new (std::nothrow) SpellCheck;
  if (!record) {
    TV_FreeRequester(palette);
    return;
  }
  record->document = document;
  record->capture = VLM_BeginUndoCapture(document, spellText(kUndoName));
  record->languages = VLM_CreateLanguageList(document, 0);
  record->suggestions = TV_CreateList(vlmApp, TAG_END);
  if (!record->capture || !VLM_TextDamageUndoCapture(record->capture, document, TEXTDAMAGE_BEFORE) ||
      !record->languages || !record->suggestions) {
    VLM_AbortUndoCapture(record->capture);
    freeSpellRecord(record);
    TV_FreeRequester(palette);
    return;
  }
  record->scan.languageChanged = true;
  showList(palette, check::kSuggestions, nullptr);
  setHidden(palette, check::kSuggestions, true);
  setHidden(palette, check::kMessage, false);
  spellMemory.window = palette;
  TV_StartRequester(palette, spellcheck_callback, reinterpret_cast<uintptr_t>(record));
}

void close_spellcheck(void) {
  WindowHandle *palette = spellMemory.window;
  SpellCheck *record = spellRecord();
  if (!palette) return;
  saveEdits();
  if (record && record->capture) {
    if (record->textChanged) {
      // When the selections cannot be recorded again the step is kept all
      // the same: undo then takes the replaced words back, only without
      // putting the selections back.
      VLM_TextDamageUndoCapture(record->capture, record->document, TEXTDAMAGE_AFTER);
      VLM_EndUndoCapture(record->capture);
      RefreshFlags |= kRefreshUndoMenu;
    } else {
      VLM_AbortUndoCapture(record->capture);
    }
    record->capture = nullptr;
  }
  endSpellPalette(palette, record);
}

void talvenor::vlm::spellcheckDocumentGone(Document *document) {
  SpellCheck *record = spellRecord();
  if (!record || record->document != document) return;
  // The document takes its undo steps with it: nothing to keep.
  VLM_AbortUndoCapture(record->capture);
  record->capture = nullptr;
  endSpellPalette(spellMemory.window, record);
}

// ============================================================ Look Up

namespace {

namespace lookup {
constexpr uint16_t kLookUp = 1, kLearn = 2, kForget = 3, kLanguage = 10, kShort = 11, kTall = 12, kMessage = 13,
                   kWord = 15, kWordLists = 20;
constexpr int32_t kImport = 0, kExport = 1;
constexpr int32_t kTallAbove = 139;
}  // namespace lookup

struct LookUp {
  List *languages = nullptr, *suggestions = nullptr;
  std::vector<std::string> shownEngines;
  VStr64 word{};
  bool messageShown = false;
  std::string path;
};

LookUp *lookupRecord() {
  WindowHandle *palette = lookupMemory.window;
  return palette ? reinterpret_cast<LookUp *>(TV_GetReqWinAttr(palette, WINATTR_UserData)) : nullptr;
}

void freeLookUp(LookUp *record) {
  if (!record) return;
  VLM_FreeLanguageList(record->languages);
  TV_FreeList(record->suggestions);
  delete record;
}

bool isTall(WindowHandle *palette) {
  return static_cast<int32_t>(TV_GetReqWinAttr(palette, WINATTR_Height)) > lookup::kTallAbove;
}

// The message, or the list that fits the palette's height, shown.
void arrangeLookUp(WindowHandle *palette, const LookUp &record) {
  const bool tall = isTall(palette);
  setHidden(palette, lookup::kMessage, !record.messageShown);
  setHidden(palette, lookup::kShort, record.messageShown || tall);
  setHidden(palette, lookup::kTall, record.messageShown || !tall);
}

void lookupMessage(WindowHandle *palette, LookUp &record, uint16_t text) {
  showMessage(palette, text);
  record.messageShown = true;
  arrangeLookUp(palette, record);
}

std::string lookupEngine(WindowHandle *palette, const LookUp &record) {
  const int32_t position = currentItem(palette, lookup::kLanguage);
  return position >= 0 && static_cast<size_t>(position) < record.shownEngines.size()
             ? record.shownEngines[size_t(position)]
             : "";
}

void lookUpWord(WindowHandle *palette, LookUp &record) {
  record.word = wordOf(palette, lookup::kWord);
  switch (suggest(lookupEngine(palette, record), record.word, record.suggestions)) {
    case Verdict::Failed: lookupMessage(palette, record, kNoEngine); break;
    case Verdict::Known: lookupMessage(palette, record, kKnown); break;
    case Verdict::Unknown:
      if (TV_IsListEmpty(record.suggestions)) {
        lookupMessage(palette, record, kNoSuggestions);
        break;
      }
      showList(palette, lookup::kShort, record.suggestions);
      showList(palette, lookup::kTall, record.suggestions);
      record.messageShown = false;
      arrangeLookUp(palette, record);
      break;
  }
}

std::string chooseFile(WindowHandle *palette, int32_t mode, uint16_t title, uint16_t ok) {
  return chooseTextFile(palette, mode, spellText(title), spellText(ok), spellText(kCancelText));
}

void importWords(WindowHandle *palette, LookUp &record) {
  const std::string path = chooseFile(palette, FILEREQ_OPEN, kListTitle, kOpenText);
  std::string text;
  if (path.empty() || !readWholeFile(path, text)) return;
  const std::string engine = lookupEngine(palette, record);
  // Room for the encoding of any word the list keeps.
  std::vector<uint8_t> items(kLongestSpellingListWord * VNUM_MAXBYTES + 1);
  for (const std::string &word : spellingListWords(text)) {
    setText(palette, lookup::kMessage, word.c_str());
    // A word that does not fit a name would be learnt cut: it is passed
    // over.
    int32_t length = 0;
    if (!TV_NativeToUnicodeBuffer(vlmApp, items.data(), static_cast<int32_t>(items.size()), &length, word.c_str(),
                                  CSET_CURRENT) ||
        length <= 0 || length > VSTR_NAMESIZE)
      continue;
    record.word.length = static_cast<uint32_t>(length);
    std::memcpy(record.word.text, items.data(), static_cast<size_t>(length));
    if (!askEngine(MODCMD_AddSpelling, engine, &record.word)) {
      lookupMessage(palette, record, kNotLearnt);
      return;
    }
  }
  lookupMessage(palette, record, kKnown);
}

void exportWords(WindowHandle *palette, LookUp &record) {
  record.path = chooseFile(palette, FILEREQ_SAVE, kExportTitle, kSaveText);
  if (record.path.empty()) return;
  if (!askEngine(MODCMD_ExportSpelling, lookupEngine(palette, record), record.path.data()))
    lookupMessage(palette, record, kNotChanged);
}

void lookupControl(WindowHandle *palette, LookUp &record, const WinMsg &message) {
  switch (message.id) {
    case lookup::kLookUp:
    case lookup::kLanguage: lookUpWord(palette, record); break;
    case lookup::kLearn:
      record.word = wordOf(palette, lookup::kWord);
      lookupMessage(palette, record,
                    askEngine(MODCMD_AddSpelling, lookupEngine(palette, record), &record.word) ? kKnown : kNotLearnt);
      break;
    case lookup::kForget:
      record.word = wordOf(palette, lookup::kWord);
      if (askEngine(MODCMD_DeleteSpelling, lookupEngine(palette, record), &record.word))
        lookUpWord(palette, record);
      else
        lookupMessage(palette, record, kNotChanged);
      break;
    case lookup::kWordLists:
      switch (currentItem(palette, lookup::kWordLists)) {
        case lookup::kImport: importWords(palette, record); break;
        case lookup::kExport: exportWords(palette, record); break;
        default: break;
      }
      break;
    default: break;
  }
}

}  // namespace

int32_t lookupspelling_callback(WinMsg *message) {
  if (!message) return 0;
  auto *record = reinterpret_cast<LookUp *>(message->userdata);
  WindowHandle *palette = message->window;
  if (!record || !palette) return 0;
  switch (message->type) {
    case WINMSG_CLOSE: close_lookupspelling(); break;
    case WINMSG_SIZE:
    case WINMSG_REFRESH:
    case WINMSG_OPEN: arrangeLookUp(palette, *record); break;
    case WINMSG_CONTROL:
      TV_AppWaitState(vlmApp, 1);
      lookupControl(palette, *record, *message);
      TV_AppWaitState(vlmApp, 0);
      break;
    case WINMSG_TICK: paletteTick(); break;
    default: paletteKeyOrMenu(message); break;
  }
  return 0;
}

void open_lookupspelling(void) {
  if (!gd || lookupMemory.window) return;
  const PaletteState &place = lookupMemory.place;
  WindowHandle *palette =
      lookupMemory.placed ? openPaletteWindow(kLookUpPalette, static_cast<int16_t>(place.collapsed), place.x, place.y,
                                              place.width > 0 ? place.width : -1, place.height > 0 ? place.height : -1)
                          : TV_CreateRequester(vlmApp, kLookUpPalette);
  if (!palette) return;
  auto *record = new (std::nothrow) LookUp;
  if (record) {
    record->languages = VLM_CreateLanguageList(nullptr, 0);
    record->suggestions = TV_CreateList(vlmApp, TAG_END);
  }
  if (!record || !record->languages || !record->suggestions) {
    freeLookUp(record);
    TV_FreeRequester(palette);
    return;
  }
  const VStr64 language = defaultLanguage();
  const int32_t row = VLM_SetCurrentLanguage(record->languages, asVStr(language));
  TV_SetReqObjAttr(palette, lookup::kLanguage, CTRLATTR_List, record->languages, CTRLATTR_Current,
                   static_cast<intptr_t>(row), TAG_END);
  record->shownEngines = enginesOf(record->languages);
  lookupMemory.window = palette;
  arrangeLookUp(palette, *record);
  TV_StartRequester(palette, lookupspelling_callback, reinterpret_cast<uintptr_t>(record));
}

void close_lookupspelling(void) {
  WindowHandle *palette = lookupMemory.window;
  if (!palette) return;
  LookUp *record = lookupRecord();
  saveEdits();
  freeLookUp(record);
  closePaletteWindow(palette, lookupMemory.place, true);
  lookupMemory.placed = true;
  lookupMemory.window = nullptr;
}

void Rlookup_spelling(void) {
  if (!gd) return;
  if (lookupMemory.window)
    close_lookupspelling();
  else
    open_lookupspelling();
}
