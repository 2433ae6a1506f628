// Hyphenation and kerning of the selection: the on and off toggles, the
// hyphenation and kerning dialogs, the soft hyphen, the Define Hyphenation
// dialog that keeps the language engines' exceptions, and the kerning,
// tracking and ligature table editors of the current document.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/paradialog_internal.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::paradialog;
using talvenor::vlm::documents::asVStr;

namespace {

// ------------------------------------------------------------ words

constexpr uint32_t kTilde = '~';
// A word's encoded items fit in this many bytes; a rating beyond the
// largest two-byte VNUM would not fit its command.
constexpr size_t kWordRoom = 256;
constexpr uint32_t kHighestRating = 16383;
// Room in bytes for a word converted to Unicode and for one converted back to the native character
// set.
constexpr int32_t kConvertRoom = 2048, kShownRoom = 1024;
// Words of a list file longer than this are left out.
constexpr size_t kLongestListWord = 255;

// Only the ASCII digits count, so digits of other scripts after a tilde are letters of the word
// and end the rating.
bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// The encoded size depends on the value, so the number is built in a scratch buffer of the largest
// size and only the bytes used are appended.
void putVnum(std::vector<uint8_t> &out, uint32_t value) {
  uint8_t bytes[VNUM_MAXBYTES];
  const int32_t count = TV_MakeVNUM(bytes, value);
  out.insert(out.end(), bytes, bytes + count);
}

// Writes a hyphen command, which a zero byte sets apart from a character. The rating is encoded
// first because the command states its length in bytes ahead of it: 1 for a rating of 5, 2 for
// 16383.
void putHyphen(std::vector<uint8_t> &out, uint32_t rating) {
  uint8_t payload[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(payload, rating);
  out.push_back(0);
  putVnum(out, TEXT_HYPHEN);
  putVnum(out, 1);
  putVnum(out, static_cast<uint32_t>(length));
  out.insert(out.end(), payload, payload + length);
}

// The items of a word in tilde notation (Unicode characters, one VNUM
// each). False for a word of no characters, one whose items overflow the
// word's room, or, with marks, a rating that does not fit its command.
bool wordItems(const uint8_t *unicode, int32_t length, bool marks, std::vector<uint8_t> &items) {
  // With marks, "hy~phen" becomes h, y, a hyphen of rating 0, then p, h, e, n. Without marks the
  // tildes and their ratings are read and dropped, leaving the plain word.
  items.clear();
  bool pending = false, tooHigh = false;
  uint32_t rating = 0, characters = 0;
  const uint8_t *cursor = unicode;
  int32_t remaining = length;
  TextItem item;
  while (nextTextItem(cursor, remaining, item)) {
    const uint32_t c = item.character;
    if (!c) continue;
    if (c == kTilde) {
      // The first tilde starts at rating 0 and each further one adds 1, so "~~~" is 2. The cap
      // sits one above the highest rating: an excessive value stays recognizable and can't
      // overflow, however long the run.
      rating = pending ? std::min(rating + 1, kHighestRating + 1) : 0;
      pending = true;
      continue;
    }
    // Digits belong to a rating only after a tilde. In "mp3" the 3 is a character, while "~12"
    // goes from 0 to 1 to 12.
    if (pending && isDigit(c)) {
      rating = std::min<uint32_t>(rating * 10 + (c - '0'), kHighestRating + 1);
      continue;
    }
    // A hyphen is written only when the character after it arrives, since its rating isn't
    // complete before. A tilde at the end of a word therefore leaves no hyphen.
    if (pending && marks) {
      tooHigh = tooHigh || rating > kHighestRating;
      putHyphen(items, rating);
    }
    pending = false;
    putVnum(items, c);
    ++characters;
    // Tested at each character, so a long input stops soon after the limit instead of being
    // collected whole.
    if (items.size() > kWordRoom) return false;
  }
  return characters > 0 && !tooHigh && items.size() <= kWordRoom;
}

// Packs the items as a 32-bit length followed by the bytes, the layout build_displayword reads.
// The caller owns the handle; null means that no memory could be had or locked.
MHandle wordHandle(const std::vector<uint8_t> &items) {
  MHandle handle = TV_MHAlloc(vlmApp, sizeof(uint32_t) + items.size(), 0);
  if (!handle) return nullptr;
  auto *block = static_cast<uint8_t *>(TV_MHLock(handle));
  if (!block) {
    TV_MHFree(handle);
    return nullptr;
  }
  const auto length = static_cast<uint32_t>(items.size());
  std::memcpy(block, &length, sizeof length);
  if (!items.empty()) std::memcpy(block + sizeof length, items.data(), items.size());
  TV_MHUnlock(handle);
  return handle;
}

// A rating in tilde notation: one to three tildes for 0 to 2, else a
// tilde and the number.
void putRating(std::vector<uint8_t> &out, uint32_t rating) {
  // wordItems reads these forms back to the same number: "~~" is 1 and "~12" is 12.
  if (rating <= 2) {
    for (uint32_t n = 0; n <= rating; ++n) putVnum(out, kTilde);
    return;
  }
  putVnum(out, kTilde);
  for (const char digit : std::to_string(rating)) putVnum(out, static_cast<uint32_t>(digit));
}

}  // namespace

// Null stands for every refusal: no text, a text that can't be converted, or a word wordItems
// rejects. Otherwise the caller frees the handle with TV_MHFree.
MHandle build_hyphenword(const char *text, int16_t marks) {
  if (!text) return nullptr;
  std::vector<uint8_t> unicode(kConvertRoom);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, unicode.data(), kConvertRoom, &length, text, CSET_CURRENT)) return nullptr;
  std::vector<uint8_t> items;
  if (!wordItems(unicode.data(), length, marks != 0, items)) return nullptr;
  return wordHandle(items);
}

// Turns a word handle back into native text, with its hyphens in tilde notation. The handle
// remains the caller's, and the returned string is a separate block to be released with TV_MFree.
char *build_displayword(MHandle word) {
  if (!word) return nullptr;
  const auto *block = static_cast<const uint8_t *>(TV_MHLock(word));
  if (!block) return nullptr;
  std::vector<uint8_t> shown;
  // A block too small for its length field is read as an empty word.
  if (word->size >= sizeof(uint32_t)) {
    uint32_t length = 0;
    std::memcpy(&length, block, sizeof length);
    const uint8_t *cursor = block + sizeof length;
    // The stored length is held to what the block really contains, as an engine may have rewritten
    // the word since it was built.
    auto remaining = static_cast<int32_t>(std::min<size_t>({length, word->size - sizeof length, INT32_MAX}));
    TextItem item;
    while (nextTextItem(cursor, remaining, item)) {
      if (item.character) {
        putVnum(shown, item.character);
      } else if (item.code == TEXT_HYPHEN || item.code == TEXT_HYPHEN2) {
        const uint8_t *payload = item.payload;
        auto left = static_cast<int32_t>(item.length);
        uint32_t rating = 0;
        // A hyphen command whose payload is absent or unreadable shows as rating 0, a single
        // tilde.
        if (left <= 0 || !TV_GetVNumL(&payload, &left, &rating)) rating = 0;
        putRating(shown, rating);
      }
    }
  }
  // The notation has been collected in a vector by now, so the block can be unlocked before the
  // conversion and its early return.
  TV_MHUnlock(word);
  // Starts as all zeros, and the string length is measured on it after the conversion.
  char native[kShownRoom] = {};
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, kShownRoom, shown.data(), static_cast<int32_t>(shown.size()),
                                CSET_CURRENT))
    return nullptr;
  const size_t size = std::strlen(native) + 1;
  auto *copy = static_cast<char *>(TV_MAlloc(vlmApp, size));
  if (copy) std::memcpy(copy, native, size);
  return copy;
}

std::vector<std::string> talvenor::vlm::hyphenationListWords(std::string_view text) {
  return listFileWords(text, kLongestListWord);
}

// Splits at tabs, spaces and line ends and keeps the order and any duplicates. The limit is in
// bytes, and a word beyond it is dropped whole, not shortened.
std::vector<std::string> talvenor::vlm::listFileWords(std::string_view text, size_t longest) {
  std::vector<std::string> words;
  std::string word;
  const auto close = [&] {
    // The two characters of a CR LF pair, or several spaces, close an empty word in between, which
    // is ignored.
    if (!word.empty() && word.size() <= longest) words.push_back(word);
    word.clear();
  };
  for (const char c : text) {
    // A zero byte ends the list, even when more text follows it.
    if (c == '\0') break;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
      close();
    else
      word.push_back(c);
  }
  // The last word may have no separator after it.
  close();
  return words;
}

// ============================================================ hyphenation and kerning

namespace {

constexpr uint16_t kHyphenationDialog = 1054, kKerningDialog = 1057;
// There are 1828800 units to the inch and so 25400 to the point, a quarter of which is 6350. It is
// the smallest threshold readKerning accepts.
constexpr COORD kQuarterPoint = 6350;

namespace hy {
// The three data fields are reached as kFirstData plus 0, 1 or 2, so ids 12 to 14 must stay
// together and in order.
constexpr uint16_t kSwitch = 10, kLanguage = 11, kFirstData = 12, kCount = 15, kZone = 16, kChecked = 17;
}  // namespace hy
namespace kern {
constexpr uint16_t kSwitch = 10, kThreshold = 11, kLigatures = 12, kLowest = 13, kHighest = 14;
constexpr uint16_t kHanging = 15, kOptical = 16;
}  // namespace kern

// The switch pop-ups: 0 leaves the attribute, 1 off, 2 on.
constexpr int32_t kNoChange = 0, kSwitchOff = 1, kSwitchOn = 2;

// A mixed attribute shows as no change whatever value the record holds, because that value doesn't
// stand for the whole selection.
int32_t switchItem(const TextAttributes &record, int bit, bool on) {
  return isMixed(record, bit) ? kNoChange : on ? kSwitchOn : kSwitchOff;
}

// The hyphenation data: up to four numbers.
std::vector<uint32_t> dataNumbers(const TextAttributes &record) {
  std::vector<uint32_t> numbers;
  const uint8_t *cursor = record.hyphenData;
  // The length is held to the size of the field, and reading stops at the first number that can't
  // be decoded. Fewer than four numbers may come back.
  auto remaining = static_cast<int32_t>(std::min<uint16_t>(record.hyphenDataLength, TEXT_HYPHENDATA));
  for (uint32_t number = 0; numbers.size() < 4 && remaining > 0 && TV_GetVNumL(&cursor, &remaining, &number);)
    numbers.push_back(number);
  return numbers;
}

void showHyphenData(WindowHandle *requester, const TextAttributes &record) {
  // Numbers that are missing show as 0, and the box is on only for a fourth number of 1. Data of 2
  // and 3 alone shows as 2, 3, 0 with the box off.
  const std::vector<uint32_t> numbers = dataNumbers(record);
  for (uint16_t n = 0; n < 3; ++n)
    setText(requester, static_cast<uint16_t>(hy::kFirstData + n),
            n < numbers.size() ? std::to_string(numbers[n]).c_str() : "0");
  setBoxState(requester, hy::kChecked, numbers.size() > 3 && numbers[3] == 1 ? kBoxOn : kBoxOff);
}

void enableHyphenData(WindowHandle *requester, bool on) {
  for (uint16_t id :
       {uint16_t(hy::kFirstData), uint16_t(hy::kFirstData + 1), uint16_t(hy::kFirstData + 2), uint16_t(hy::kChecked)})
    enableControl(requester, id, on);
}

void enableHyphenZone(WindowHandle *requester, bool on) {
  enableControl(requester, hy::kCount, on);
  enableControl(requester, hy::kZone, on);
}

// The language each entry of a language list stands for, by position, read
// before the list is shown: a pop-up showing a list keeps its entries' user
// data for itself. An entry that stands for none (a separator, a mixed
// language) holds nothing.
std::vector<std::optional<VStr64>> languagesOf(List *list) {
  // Each list position gets an entry, an empty one where there is no language, so the pop-up's
  // current position can be used directly as an index later.
  std::vector<std::optional<VStr64>> names;
  const int32_t count = list ? TV_CountNodes(list) : 0;
  for (int32_t position = 0; position < count; ++position) {
    VStr64 name{};
    if (VLM_GetCurrentLanguage(list, position, asVStr(name), VSTR_NAMESIZE))
      names.emplace_back(name);
    else
      names.emplace_back();
  }
  return names;
}

void readHyphenation(WindowHandle *requester, const std::vector<std::optional<VStr64>> &languages,
                     TextAttributes &record) {
  // The pop-up decides what is read: the count and zone are taken over only for on. Off leaves the
  // record's count and zone alone, and no change marks the attribute as mixed.
  const int32_t item = currentItem(requester, hy::kSwitch);
  if (item == kSwitchOn) {
    record.autoHyphenate = 1;
    // The count is kept in a byte: larger counts are held at its top.
    const int32_t count = std::clamp<int32_t>(integerOf(requester, hy::kCount), 1, 65535);
    // An entry of 0 is kept as 1 and an entry of 300 as 255. Without the upper limit, 300 would
    // wrap to 44 in the byte.
    record.hyphenCount = static_cast<uint8_t>(std::min<int32_t>(count, 255));
    record.hyphenZone =
        static_cast<uint32_t>(std::max<COORD>(0, VLM_AtoHC(textOf(requester, hy::kZone).c_str(), nullptr, nullptr)));
    markMixed(record, TABIT_AHYPHEN, false);
  } else if (item == kSwitchOff) {
    record.autoHyphenate = 0;
    markMixed(record, TABIT_AHYPHEN, false);
  } else {
    markMixed(record, TABIT_AHYPHEN, true);
  }
  // A position without a language, such as a separator, marks the language as mixed and leaves the
  // record's language untouched.
  const int32_t position = currentItem(requester, hy::kLanguage);
  if (position >= 0 && static_cast<size_t>(position) < languages.size() && languages[size_t(position)]) {
    record.hyphenLanguage = *languages[size_t(position)];
    markMixed(record, TABIT_AHYPHENLANGUAGE, false);
  } else {
    markMixed(record, TABIT_AHYPHENLANGUAGE, true);
  }
  // Builds the form dataNumbers reads: three numbers from 0 to 65535, then 1 for a checked box or
  // 2 for any other state.
  std::vector<uint8_t> data;
  for (uint16_t n = 0; n < 3; ++n)
    putVnum(data, static_cast<uint32_t>(
                      std::clamp<int32_t>(integerOf(requester, static_cast<uint16_t>(hy::kFirstData + n)), 0, 65535)));
  putVnum(data, boxState(requester, hy::kChecked) == kBoxOn ? 1 : 2);
  std::memcpy(record.hyphenData, data.data(), std::min<size_t>(data.size(), TEXT_HYPHENDATA));
  record.hyphenDataLength = static_cast<uint16_t>(std::min<size_t>(data.size(), TEXT_HYPHENDATA));
}

void readKerning(WindowHandle *requester, TextAttributes &record) {
  // No change leaves the kerning values in the record and only marks them as mixed, as the last
  // step does for any item but on and off.
  const int32_t kerning = currentItem(requester, kern::kSwitch);
  if (kerning == kSwitchOn) {
    record.kernAuto = 1;
    record.kernAboveSize = static_cast<uint32_t>(
        std::max<COORD>(kQuarterPoint, VLM_AtoTC(textOf(requester, kern::kThreshold).c_str(), nullptr, nullptr)));
  } else if (kerning == kSwitchOff) {
    record.kernAuto = 0;
  }
  markMixed(record, TABIT_AKERN, kerning != kSwitchOn && kerning != kSwitchOff);
  const int32_t ligatures = currentItem(requester, kern::kLigatures);
  // Items 2 and 3 both turn ligatures on and differ in the set: item 2 stores set 1 and item 3
  // stores set 2. Item 1 turns them off and keeps the set and the tracking limits.
  if (ligatures == 2 || ligatures == 3) {
    record.ligatures = 1;
    record.ligatureSet = ligatures == 3 ? 2 : 1;
    // The limits are read with the same factor of 100 that showPercent writes them with; the two
    // must agree for a value to survive OK unchanged.
    record.ligatureTrackMin =
        static_cast<int16_t>(TV_AtoD(textOf(requester, kern::kLowest).c_str(), 100, nullptr, nullptr));
    record.ligatureTrackMax =
        static_cast<int16_t>(TV_AtoD(textOf(requester, kern::kHighest).c_str(), 100, nullptr, nullptr));
  } else if (ligatures == 1) {
    record.ligatures = 0;
  }
  markMixed(record, TABIT_ALIGATURE, ligatures < 1 || ligatures > 3);
  // Each row ties a box to its mixed bit and its field in the record. A box that is neither on nor
  // off marks the attribute as mixed and leaves the field as it was.
  const struct {
    uint16_t box;
    int bit;
    uint8_t FormatAttributes::*field;
  } kBoxes[] = {{kern::kHanging, TABIT_HANGINGPUNC, &FormatAttributes::hangingPunctuation},
                {kern::kOptical, TABIT_OPTICALALIGN, &FormatAttributes::opticalAlign}};
  for (const auto &row : kBoxes) {
    const uintptr_t state = boxState(requester, row.box);
    markMixed(record, row.bit, state != kBoxOn && state != kBoxOff);
    if (state == kBoxOn || state == kBoxOff) record.*row.field = state == kBoxOn ? 1 : 0;
  }
}

// The tracking limits apply only with ligatures on, which is items 2 and 3. Used both when the
// dialog is filled and when the pop-up changes.
void enableLigatureRange(WindowHandle *requester, int32_t item) {
  enableControl(requester, kern::kLowest, item == 2 || item == 3);
  enableControl(requester, kern::kHighest, item == 2 || item == 3);
}

void showPercent(WindowHandle *requester, uint16_t id, int32_t hundredths) {
  char buffer[64] = {};
  TV_DtoA(hundredths, 100, "%", buffer);
  setText(requester, id, buffer);
}

// A dialog command's end: the group issued as one step on OK; otherwise
// the menus' marks are drawn again.
void runGroupDialog(int32_t (*dialog)(WindowHandle *, LayoutElement *, TextAttributes *),
                    void (*issuer)(const TextAttributes *, const char *)) {
  // Set inside the callback, so it stays false both when the dialog is cancelled and when the
  // callback isn't run.
  bool issued = false;
  atSelection([&](DWindow &window, TextAttributes &record, const char *word) {
    if (dialog(window.window, window.layoutelement, &record) != 1) return;
    // Issued only after the dialog has returned 1, with the record it filled in and the word
    // atSelection supplied.
    captured([&] { issuer(&record, word); });
    issued = true;
  });
  if (!issued) RefreshFlags |= REFRESH_MENUS;
}

// A toggle: on unless the value in force is on, the group's other settings
// issued with it.
void toggleGroup(uint8_t FormatAttributes::*field, int bit, void (*issuer)(const TextAttributes *, const char *)) {
  atSelection([&](DWindow &, TextAttributes &record, const char *word) {
    // Any value other than 1 turns on. The mixed mark is then cleared, as the new value is meant
    // for the whole selection.
    record.*field = record.*field == 1 ? 0 : 1;
    markMixed(record, bit, false);
    captured([&] { issuer(&record, word); });
  });
}

}  // namespace

// controlEvent gives 1 for a control message left to handle here; any other result is the answer
// to return. The cases only enable or disable fields, and the values are read after the dialog has
// ended.
int32_t hyphenation_callback(WinMsg *message) {
  if (const int32_t event = controlEvent(message); event != 1) return event;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case hy::kSwitch: enableHyphenZone(requester, currentItem(requester, hy::kSwitch) == kSwitchOn); break;
    case hy::kLanguage: enableHyphenData(requester, currentItem(requester, hy::kLanguage) != 0); break;
    default: break;
  }
  return 0;
}

// Returns 1 only on OK, and only then is the record changed. Null or a failed requester gives 0,
// the same as a cancel.
int32_t get_hyphenation(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  if (!record) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kHyphenationDialog);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  List *languages = VLM_CreateLanguageList(element ? VLM_ParentDOC(element) : nullptr, LANGLIST_DEFAULT | 0x2u);
  const int32_t item = switchItem(*record, TABIT_AHYPHEN, record->autoHyphenate == 1);
  setItem(requester, hy::kSwitch, item);
  setText(requester, hy::kCount, std::to_string(record->hyphenCount).c_str());
  char zone[TV_CTOA_SIZE] = {};
  VLM_HCtoA(static_cast<COORD>(record->hyphenZone), zone);
  setText(requester, hy::kZone, zone);
  enableHyphenZone(requester, item == kSwitchOn);
  const bool languageMixed = isMixed(*record, TABIT_AHYPHENLANGUAGE);
  // A null name asks for the entry of a mixed language. The current entry is settled before the
  // names are collected and the list goes to the pop-up, so both refer to the same positions.
  const int32_t language = VLM_SetCurrentLanguage(languages, languageMixed ? nullptr : asVStr(record->hyphenLanguage));
  const std::vector<std::optional<VStr64>> names = languagesOf(languages);
  TV_SetReqObjAttr(requester, hy::kLanguage, CTRLATTR_List, languages, CTRLATTR_Current,
                   static_cast<intptr_t>(language), TAG_END);
  showHyphenData(requester, *record);
  // The same rule the callback applies when the language changes, needed here because no message
  // has arrived yet. A mixed language also disables the fields.
  enableHyphenData(requester, !languageMixed && language != 0);
  const WinMsg *ending = TV_DoRequester(requester, hyphenation_callback, 0);
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  // The controls have to be read while the requester still exists.
  if (accepted) readHyphenation(requester, names, *record);
  // The list is taken out of the pop-up before the requester goes. It belongs to this function,
  // which frees it last, when no control refers to it.
  TV_SetReqObjAttr(requester, hy::kLanguage, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  VLM_FreeLanguageList(languages);
  return accepted ? 1 : 0;
}

// Keeps the threshold usable only with kerning on and the tracking limits only with ligatures on,
// as get_kerning sets them at the start.
int32_t kern_callback(WinMsg *message) {
  if (const int32_t event = controlEvent(message); event != 1) return event;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case kern::kSwitch:
      enableControl(requester, kern::kThreshold, currentItem(requester, kern::kSwitch) == kSwitchOn);
      break;
    case kern::kLigatures: enableLigatureRange(requester, currentItem(requester, kern::kLigatures)); break;
    default: break;
  }
  return 0;
}

// Follows the contract of get_hyphenation, so that runGroupDialog can run either one: 1 on OK with
// the record filled in, otherwise 0 with the record untouched. The layout element isn't needed
// here.
int32_t get_kerning(WindowHandle *parent, LayoutElement *, TextAttributes *record) {
  if (!record) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kKerningDialog);
  if (!requester) return 0;
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  // Any nonzero kernAuto shows as on, and readKerning then stores it as 1.
  const int32_t kerning = switchItem(*record, TABIT_AKERN, record->kernAuto != 0);
  setItem(requester, kern::kSwitch, kerning);
  char size[TV_CTOA_SIZE] = {};
  VLM_TCtoA(static_cast<COORD>(record->kernAboveSize), size);
  setText(requester, kern::kThreshold, size);
  enableControl(requester, kern::kThreshold, kerning == kSwitchOn);
  // A mode other than any ligature shows as the one without ff, ffi and
  // ffl, which it becomes on OK.
  const int32_t ligatures = isMixed(*record, TABIT_ALIGATURE) ? kNoChange
                            : !record->ligatures              ? 1
                            : record->ligatureSet == 1        ? 2
                                                              : 3;
  setItem(requester, kern::kLigatures, ligatures);
  showPercent(requester, kern::kLowest, record->ligatureTrackMin);
  showPercent(requester, kern::kHighest, record->ligatureTrackMax);
  enableLigatureRange(requester, ligatures);
  // An undefined box stands for a mixed attribute. If it is left that way, readKerning keeps the
  // attribute mixed.
  setBoxState(requester, kern::kHanging,
              isMixed(*record, TABIT_HANGINGPUNC) ? kBoxUndefined
              : record->hangingPunctuation        ? kBoxOn
                                                  : kBoxOff);
  setBoxState(requester, kern::kOptical,
              isMixed(*record, TABIT_OPTICALALIGN) ? kBoxUndefined
              : record->opticalAlign               ? kBoxOn
                                                   : kBoxOff);
  const WinMsg *ending = TV_DoRequester(requester, kern_callback, 0);
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) readKerning(requester, *record);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

// The dialog commands and the toggles below share their issuers, Rsethyphenation and Rsetkerning.
// Only the way the record gets its new values differs.
void Rhyphenation_set(void) { runGroupDialog(get_hyphenation, Rsethyphenation); }
void Rkerning_set(void) { runGroupDialog(get_kerning, Rsetkerning); }
void Rhyphenation(void) { toggleGroup(&FormatAttributes::autoHyphenate, TABIT_AHYPHEN, Rsethyphenation); }
void Rkerning(void) { toggleGroup(&FormatAttributes::kernAuto, TABIT_AKERN, Rsetkerning); }

void Rinsert_soft_hyphen(void) {
  DWindow *window = CurDWindow;
  // A soft hyphen goes in at the text selection, so nothing is run without a window, a document
  // and a selection in it.
  if (!window || !window->document || TV_IsListEmpty(window->document->textselections)) return;
  CommandLine("INSERTSOFT").word("HYPHEN").run();
}

// ============================================================ Define Hyphenation

namespace {

constexpr uint16_t kDefineHyphenation = 1055;
namespace define {
// The word buttons and the two ending buttons take the ids 1 to 6; the controls that hold a value
// start at 10.
constexpr uint16_t kLanguage = 10, kWord = 11, kHyphenate = 2, kFind = 3, kAdd = 4, kDelete = 5, kDone = 1, kCancel = 6,
                   kWordLists = 20;
// Positions in the word list pop-up, so they must match the order of its entries.
constexpr int32_t kImport = 0, kExport = 1, kHyphenateList = 2;
constexpr uint16_t kStrings = 101, kListTitle = 389, kOpenText = 131, kExportTitle = 93, kSaveText = 133,
                   kCancelText = 129;
}  // namespace define

// The dialog's user data: its language list and, by the list's positions,
// the module name of each entry's engine (empty for none), read before the
// list is shown.
struct DefineDialog {
  // Created and freed by Rdefine_hyphenation; the struct only carries the pointer.
  List *languages = nullptr;
  std::vector<std::string> engines;
};

// Each list entry adds one name, an empty one if it has no engine, which keeps the vector in step
// with the list. The names are copied, so they can be used without going back to the list.
std::vector<std::string> enginesOf(List *list) {
  std::vector<std::string> engines;
  for (void *entry = list ? TV_FirstNode(list) : nullptr; entry; entry = TV_NextNode(entry)) {
    void *engine = reinterpret_cast<void *>(TV_GetNodeAttr(entry, NODEATTR_UserData));
    const auto *name = engine ? reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name)) : nullptr;
    engines.emplace_back(name ? name : "");
  }
  return engines;
}

// The engine's module name behind the pop-up's current entry; empty when
// there is none.
std::string engineName(WindowHandle *requester, const DefineDialog &dialog) {
  // No current entry, a position past the end and an entry without an engine all give an empty
  // name, for which the callback does nothing.
  const int32_t position = currentItem(requester, define::kLanguage);
  return position >= 0 && static_cast<size_t>(position) < dialog.engines.size() ? dialog.engines[size_t(position)] : "";
}

// Sends one command to the engine of the given name. What the object is depends on the command: a
// word handle, a file path, or null for saving and cancelling. Without language modules the result
// is 0, which callers take as failure.
uintptr_t askEngine(uint32_t command, const std::string &engine, void *object, uint16_t *found = nullptr,
                    WindowHandle *parent = nullptr) {
  if (!gd->languagemodules) return 0;
  return TV_DoModule(gd->languagemodules, command, MODSUB_ENGINE_LANGUAGE, object, MODINFO_Name, engine.c_str(),
                     MODTAG_NoInteraction, uintptr_t{1}, TAG_USER + 0xFB, reinterpret_cast<uintptr_t>(found),
                     MODTAG_Window, reinterpret_cast<uintptr_t>(parent), TAG_END);
}

// A word handed to the engine, shown back in the field when the engine
// rewrote it and `show` says so.
bool wordCall(WindowHandle *requester, const std::string &engine, uint32_t command, const char *text, bool marks,
              bool show, uint16_t *found = nullptr) {
  // The word handle lives only for this call: the engine may rewrite it, the result is shown if
  // wanted, and then it is freed whatever the outcome.
  MHandle word = build_hyphenword(text, marks ? 1 : 0);
  if (!word) return false;
  // With a found flag the engine must both succeed and set the flag. A search that ran but met no
  // entry therefore gives false and leaves the field as typed.
  const bool done = askEngine(command, engine, word, found) != 0 && (!found || *found);
  if (done && show) {
    if (char *shown = build_displayword(word)) {
      setText(requester, define::kWord, shown);
      TV_MFree(shown);
    }
  }
  TV_MHFree(word);
  return done;
}

// The tilde notation of a word the engine hyphenated; empty when it did not.
std::string hyphenatedText(WindowHandle *requester, const std::string &engine, const std::string &text) {
  // Unlike the Hyphenate button, this passes on hyphens already marked in the word. The result
  // also goes into the field, so a list being worked through can be followed there.
  MHandle word = build_hyphenword(text.c_str(), 1);
  if (!word) return {};
  std::string result;
  if (askEngine(MODCMD_HyphenateWord, engine, word)) {
    if (char *shown = build_displayword(word)) {
      result = shown;
      setText(requester, define::kWord, shown);
      TV_MFree(shown);
    }
  }
  TV_MHFree(word);
  return result;
}

// The texts are looked up by id, and one that isn't found becomes an empty string, so the file
// dialog never gets a null.
std::string chooseFile(WindowHandle *requester, int32_t mode, uint16_t title, uint16_t ok) {
  const auto text = [](uint16_t id) {
    const char *found = TV_GetString(vlmApp, define::kStrings, id);
    return found ? found : "";
  };
  return chooseTextFile(requester, mode, text(title), text(ok), text(define::kCancelText));
}

// An empty text still creates the file, only without a write. The flush is part of the result, so
// data that can't be written out counts as a failure before the file is closed.
bool writeWholeFile(const std::string &path, const std::string &text) {
  FileHandle *file = TV_OpenFile(vlmApp, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
  if (!file) return false;
  const bool written =
      (text.empty() || TV_WriteFile(file, text.data(), static_cast<uint32_t>(text.size()))) && TV_FlushFile(file);
  TV_CloseFile(file);
  return written;
}

// Each word goes into the field and then to the engine with its tilde marks kept. A word that is
// refused is passed over and the rest are still added.
void importList(WindowHandle *requester, const std::string &engine) {
  const std::string path = chooseFile(requester, FILEREQ_OPEN, define::kListTitle, define::kOpenText);
  std::string text;
  if (path.empty() || !readWholeFile(path, text)) return;
  for (const std::string &word : hyphenationListWords(text)) {
    setText(requester, define::kWord, word.c_str());
    wordCall(requester, engine, MODCMD_AddHyphenation, word.c_str(), true, false);
  }
}

// The engine gets the path itself and the requester as its window; no text passes through this
// function.
void exportExceptions(WindowHandle *requester, const std::string &engine) {
  std::string path = chooseFile(requester, FILEREQ_SAVE, define::kExportTitle, define::kSaveText);
  if (path.empty()) return;
  askEngine(MODCMD_ExportHyphenation, engine, path.data(), nullptr, requester);
}

// All words are hyphenated before the output file is asked for, so cancelling that second dialog
// discards the result. Words the engine didn't hyphenate are left out. Each line holds one word in
// tilde notation, a form importList can read.
void hyphenateList(WindowHandle *requester, const std::string &engine) {
  const std::string path = chooseFile(requester, FILEREQ_OPEN, define::kListTitle, define::kOpenText);
  std::string text;
  if (path.empty() || !readWholeFile(path, text)) return;
  std::string lines;
  for (const std::string &word : hyphenationListWords(text)) {
    const std::string hyphenated = hyphenatedText(requester, engine, word);
    if (!hyphenated.empty()) lines.append(hyphenated).append("\r\n");
  }
  const std::string out = chooseFile(requester, FILEREQ_SAVE, define::kExportTitle, define::kSaveText);
  if (!out.empty()) writeWholeFile(out, lines);
}

// The engines' pending edits kept or dropped as the dialog ended.
void endEdits(bool keep) {
  // Goes through all the engines, not just the current one, because the language may have been
  // switched between edits.
  List *engines = gd->languagemodules;
  for (void *engine = engines ? TV_FirstNode(engines) : nullptr; engine; engine = TV_NextNode(engine)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name));
    if (name && *name) askEngine(keep ? MODCMD_Save : MODCMD_CancelEdits, name, nullptr);
  }
}

// The language the dialog starts with: the default attributes' hyphenation
// language, else their language, else the program's default language.
VStr64 startLanguage() {
  // A name counts as set when its length isn't zero. If the program's default can't be converted
  // either, the result is a name of length 0.
  const TextAttributes *defaults = gd->textdefaults;
  if (defaults && defaults->hyphenLanguage.length) return defaults->hyphenLanguage;
  if (defaults && defaults->language.length) return defaults->language;
  VStr64 name{};
  const char *fallback = programText(STR_DEFAULTLANGUAGE);
  int32_t length = 0;
  if (fallback && TV_NativeToUnicodeBuffer(vlmApp, name.text, sizeof name.text, &length, fallback, CSET_CURRENT))
    name.length = static_cast<uint32_t>(length);
  return name;
}

}  // namespace

// Runs the word buttons and the word list pop-up against the engine of the current language. It
// returns -1 to end the dialog and 0 to go on; whether the edits are kept is decided afterwards,
// from the message that ended it.
int32_t definehyphenation_callback(WinMsg *message) {
  if (!message) return 0;
  // Closing the window ends the dialog as its cancel button does.
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  const uint16_t id = message->id;
  if (id == define::kDone || id == define::kCancel) return -1;
  // Other controls, the language pop-up among them, need no action, because the engine is looked
  // up again at each command.
  if (id != define::kHyphenate && id != define::kFind && id != define::kAdd && id != define::kDelete &&
      id != define::kWordLists)
    return 0;
  const auto *dialog = reinterpret_cast<const DefineDialog *>(message->userdata);
  if (!dialog) return 0;
  const std::string engine = engineName(requester, *dialog);
  // Leaves before the wait state is set. From there to the end nothing may return early, or the
  // program would stay in that state.
  if (engine.empty()) return 0;
  TV_AppWaitState(vlmApp, 1);
  const std::string text = textOf(requester, define::kWord);
  switch (id) {
    // Marks are dropped, so the engine gets the plain word and its answer replaces what was typed.
    case define::kHyphenate: wordCall(requester, engine, MODCMD_HyphenateWord, text.c_str(), false, true); break;
    case define::kFind: {
      // Starts at 0, so that an engine that doesn't set it counts as having found nothing.
      uint16_t found = 0;
      wordCall(requester, engine, MODCMD_FindHyphenation, text.c_str(), false, true, &found);
      break;
    }
    // The marks are the very thing being stored here, so they are kept. Deleting below needs only
    // the plain word.
    case define::kAdd: wordCall(requester, engine, MODCMD_AddHyphenation, text.c_str(), true, false); break;
    case define::kDelete: wordCall(requester, engine, MODCMD_DeleteHyphenation, text.c_str(), false, false); break;
    case define::kWordLists:
      switch (currentItem(requester, define::kWordLists)) {
        case define::kImport: importList(requester, engine); break;
        case define::kExport: exportExceptions(requester, engine); break;
        case define::kHyphenateList: hyphenateList(requester, engine); break;
        default: break;
      }
      break;
    default: break;
  }
  TV_AppWaitState(vlmApp, 0);
  return 0;
}

void Rdefine_hyphenation(void) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, kDefineHyphenation);
  if (!requester) return;
  DefineDialog dialog;
  List *languages = dialog.languages = VLM_CreateLanguageList(nullptr, 0);
  VStr64 start = startLanguage();
  const int32_t current = VLM_SetCurrentLanguage(languages, asVStr(start));
  // The engine names have to be collected here, before the pop-up takes the list over.
  dialog.engines = enginesOf(languages);
  TV_SetReqObjAttr(requester, define::kLanguage, CTRLATTR_List, languages, CTRLATTR_Current,
                   static_cast<intptr_t>(current), TAG_END);
  // The dialog data is a local variable handed over by address, which works because the call
  // doesn't return until the dialog has ended.
  const WinMsg *ending = TV_DoRequester(requester, definehyphenation_callback, reinterpret_cast<uintptr_t>(&dialog));
  // Only Done keeps the edits. Cancel, closing the window and a dialog that gave no message all
  // drop them.
  endEdits(ending && ending->type == WINMSG_CONTROL && ending->id == define::kDone);
  // Detached first, so the pop-up doesn't refer to the list when the list is freed.
  TV_SetReqObjAttr(requester, define::kLanguage, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  VLM_FreeLanguageList(languages);
}

// ============================================================ table editors

namespace {

using TableEditor = int32_t (*)(TVD_Display *, const TagItem *);

// The editor's table of the current document, its parent the document
// window, its first font the one at the selection.
void editTable(TableEditor editor, uint32_t handleTag, void *(*tableOf)(Document *)) {
  // Tags are added only for what exists, so the editor can also open without a document, a window
  // or a selection. The end tag is always last, since the editor gets a bare pointer and no count.
  std::vector<TagItem> tags;
  if (Document *document = CurDocument)
    if (void *table = tableOf(document)) tags.push_back({handleTag, reinterpret_cast<uintptr_t>(table)});
  if (DWindow *window = CurDWindow) tags.push_back({EDITTAG_Window, reinterpret_cast<uintptr_t>(window->window)});
  const char *word = nullptr;
  TextAttributes *record = CurDocument ? VLM_GetTSTextAttributes(&word) : nullptr;
  if (record) tags.push_back({EDITTAG_FontName, reinterpret_cast<uintptr_t>(record->fontName)});
  tags.push_back({TAG_END, 0});
  editor(gd->display, tags.data());
  // Freed only after the editor has returned, because the font name tag points into this record.
  TV_MFree(record);
}

}  // namespace

// The table is looked up by a small function passed in, which lets the three commands share
// editTable. A null table means its tag is left out.
void Rdefine_kerning(void) {
  editTable(TVD_EditKerningHandleA, EDITTAG_KerningHandle,
            [](Document *document) -> void * { return document->kerning; });
}

void Rdefine_tracking(void) {
  editTable(TVD_EditTrackingHandleA, EDITTAG_TrackingHandle,
            [](Document *document) -> void * { return document->tracking; });
}

// Documents keep no ligature table of their own: the editor shows the
// font's.
void Rdefine_ligatures(void) {
  editTable(TVD_EditLigatureHandleA, EDITTAG_LigatureHandle, [](Document *) -> void * { return nullptr; });
}

// Returns the chosen path, or an empty string when the dialog is cancelled or fails.
std::string talvenor::vlm::chooseTextFile(WindowHandle *window, int32_t mode, const char *title, const char *ok,
                                          const char *cancel) {
  char folder[TV_PATHSIZE] = {};
  // The array starts as zeros and the copy leaves its last byte alone, so the folder name is
  // terminated even if it had to be cut.
  TV_strncpy(folder, gd->textpath, sizeof folder - 1);
  // The label and its patterns are separate strings in one array. The final \0 together with the
  // literal's own terminator forms the empty string that ends the list.
  static const char kFilter[] = "Ascii (*.txt,*.text)\0*.txt;*.text\0";
  const auto text = [](const char *words) { return reinterpret_cast<uintptr_t>(words); };
  const TagItem tags[] = {{FILEREQ_Title, text(title)},
                          {FILEREQ_OKText, text(ok)},
                          {FILEREQ_CancelText, text(cancel)},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_Type, IFF_ID('T', 'E', 'X', 'T')},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>(kFilter)},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("TXT")},
                          {FILEREQ_Window, reinterpret_cast<uintptr_t>(window)},
                          {TAG_END, 0}};
  char path[TV_PATHSIZE] = {};
  return TV_FileRequesterA(vlmApp, mode, path, sizeof path, tags) ? path : "";
}

// If the file can't be opened the text isn't touched. Otherwise it is replaced, even when the read
// fails, so callers must go by the result.
bool talvenor::vlm::readWholeFile(const std::string &path, std::string &text) {
  FileHandle *file = TV_OpenFile(vlmApp, path.c_str(), OSFILE_MODE_READ, TAG_END);
  if (!file) return false;
  const uint32_t size = TV_GetFileSizeFH(file);
  text.assign(size, '\0');
  uint32_t count = 0;
  // An empty file counts as read, without asking for zero bytes.
  const bool read = size == 0 || TV_ReadFileV(file, text.data(), size, &count);
  TV_CloseFile(file);
  // Cuts the text to the bytes that arrived, so a short read leaves no zeros at the end.
  text.resize(count);
  return read;
}
