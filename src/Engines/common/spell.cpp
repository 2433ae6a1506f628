// Spelling dictionaries: the main word list and the user's, looked up with
// capitals matching small letters, and suggestions that sound alike.
#include <algorithm>
#include <cstring>

#include "LangEngine.h"

namespace talvenor::lang {

namespace {

// Soundex digits of a to z.
constexpr char kSoundexDigits[] = "01230120022455012623010202";
constexpr size_t kKeyDigits = 6;
constexpr size_t kMaxNameBytes = 255;

// Accent and capital both go, so é, É and e count as the same letter.
uint32_t soundForm(uint32_t character) { return lower(TV_StripUnicodeAccent(character)); }

// An entry is a length byte and then that many bytes; the index holds the offset of the length
// byte. Nothing is checked here, and the pointer goes stale once dict.data grows.
const uint8_t *entryBytes(const LangDict &dict, size_t slot, size_t &length) {
  const uint32_t offset = dict.index[slot];
  length = dict.data[offset];
  return dict.data.data() + offset + 1;
}

// The characters of an entry into a buffer that holds any entry (at most
// 255 bytes, so at most 255 characters); answers their count.
size_t decodeEntry(const LangDict &dict, size_t slot, uint32_t (&out)[kMaxEntryBytes]) {
  size_t length = 0;
  const uint8_t *p = entryBytes(dict, slot, length), *end = p + length;
  size_t count = 0;
  while (p < end) {
    if (*p == 0) {  // a command: rare in a word list, read the slow way
      Item item;
      if (!nextItem(p, end, item)) break;
      continue;
    }
    // Seven bits a byte, the high bit set on all but the last: 0x81 0x69 gives 1, then 1 * 128 +
    // 105 = 233. A number cut off by the end of the entry is dropped.
    uint32_t value = 0;
    while (p < end && (*p & 0x80)) value = value << 7 | (*p++ & 0x7F);
    if (p == end) break;
    out[count++] = value << 7 | *p++;
  }
  return count;
}

// The slot of an entry the comparison calls equal, or where the word belongs.
template <class Compare>
size_t search(const LangDict &dict, const std::vector<uint32_t> &word, Compare compare, bool &found) {
  // The slot sought stays within low to high. compare places the word against the entry, negative
  // when the word comes first; on a miss low is where inserting keeps the order.
  size_t low = 0, high = dict.index.size();
  found = false;
  uint32_t entry[kMaxEntryBytes];
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const size_t count = decodeEntry(dict, middle, entry);
    const int order = compare(word.data(), word.size(), entry, count);
    if (order == 0) {
      found = true;
      return middle;
    }
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

// index and keys run in parallel and must lose the same slot. The entry's bytes stay in dict.data,
// but spellDictionaryFile goes by the index and so leaves them out of the file.
void removeSlot(LangDict &dict, size_t slot) {
  dict.index.erase(dict.index.begin() + static_cast<std::ptrdiff_t>(slot));
  dict.keys.erase(dict.keys.begin() + static_cast<std::ptrdiff_t>(slot));
  dict.changed = 1;
}

void loadspelldict(const LangInstance &instance, LangDict &dict, const std::string &name) {
  freespelldict(dict);
  // Set even when the file cannot be read, so loadspelling does not try again at its next call.
  dict.loaded = 1;
  if (readDictionaryFile(instance, name, dict.data)) buildspelldictindex(dict);
  dict.data.shrink_to_fit();
}

// Entries go out in index order, not in the order of dict.data, where addspelling appends at the
// end. buildspelldictindex keeps the file's order, so the file must be written sorted.
std::vector<uint8_t> spellDictionaryFile(const LangDict &dict) {
  std::vector<uint8_t> file;
  for (size_t slot = 0; slot < dict.index.size(); ++slot) {
    size_t length = 0;
    const uint8_t *entry = entryBytes(dict, slot, length);
    file.push_back(static_cast<uint8_t>(length));
    file.insert(file.end(), entry, entry + length);
  }
  return file;
}

}  // namespace

std::vector<uint32_t> entryCharacters(const LangDict &dict, size_t slot) {
  size_t length = 0;
  const uint8_t *entry = entryBytes(dict, slot, length);
  return charactersOf(entry, length);
}

// The key is the first letter above one digit a sound. A character equal to the one before is
// skipped and a run of zero digits counts once, so "letter" and "leter" both give l with 4 0 3 0
// 6. Until a digit has been made, first moves along, so a leading apostrophe does not become the
// key's letter.
uint32_t getsoundex(const uint32_t *word, size_t count) {
  uint32_t first = 0, digits = 0;
  size_t made = 0;
  int last = -1;
  for (size_t i = 0; i < count && made < kKeyDigits; ++i) {
    if (i > 0 && word[i] == word[i - 1]) continue;
    const uint32_t form = soundForm(word[i]);
    if (made == 0) first = form;
    if (form < 'a' || form > 'z') continue;
    const int digit = kSoundexDigits[form - 'a'] - '0';
    if (digit == 0 && last == 0) continue;
    digits = digits << 3 | static_cast<uint32_t>(digit);
    last = digit;
    ++made;
  }
  // Six digits reach into the letter's bits: keys are compared only for
  // equality.
  return first << 16 | digits;
}

// A shorter word sorts before its extensions. addspelling and deletespelling find their slot with
// this comparison, so it sets the order of the user's entries.
int vstricmp(const uint32_t *word, size_t wordLength, const uint32_t *entry, size_t entryLength) {
  for (size_t i = 0; i < wordLength && i < entryLength; ++i) {
    const uint32_t a = lower(word[i]), b = lower(entry[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (wordLength == entryLength) return 0;
  return wordLength < entryLength ? -1 : 1;
}

// A capital in the word matches a small letter in the entry, not the reverse: "DOG" finds "dog",
// but "paris" against "Paris" gives 1. Differing letters or lengths decide first, so the order
// agrees with vstricmp.
int vstrIcmp(const uint32_t *word, size_t wordLength, const uint32_t *entry, size_t entryLength) {
  int mismatch = 0;
  for (size_t i = 0; i < wordLength && i < entryLength; ++i) {
    const uint32_t a = word[i], b = entry[i];
    if (a == b || lower(a) == b) continue;
    const uint32_t la = lower(a), lb = lower(b);
    if (la != lb) return la < lb ? -1 : 1;
    mismatch = 1;  // a small letter of the word against the dictionary's capital
  }
  if (wordLength != entryLength) return wordLength < entryLength ? -1 : 1;
  return mismatch;
}

void buildspelldictindex(LangDict &dict) {
  dict.index.clear();
  dict.keys.clear();
  size_t offset = 0;
  // The length byte and the bytes it announces must lie within the data; entryBytes relies on that
  // later. Empty entries get no slot. Nothing is sorted, so search depends on the order in the
  // file.
  while (offset < dict.data.size() && offset + 1 + dict.data[offset] <= dict.data.size()) {
    const size_t length = dict.data[offset];
    const std::vector<uint32_t> word = charactersOf(dict.data.data() + offset + 1, length);
    if (length) {
      dict.index.push_back(static_cast<uint32_t>(offset));
      dict.keys.push_back(getsoundex(word.data(), word.size()));
    }
    offset += 1 + length;
  }
  // An entry whose length runs past the file ends the dictionary.
  dict.data.resize(offset);
}

void loadspelling(LangInstance &instance) {
  // A loaded dictionary is left alone, since reading it again would lose unsaved words.
  if (!instance.mainSpelling.loaded) loadspelldict(instance, instance.mainSpelling, fileName(instance, "Spelling"));
  if (!instance.userSpelling.loaded) loadspelldict(instance, instance.userSpelling, fileName(instance, "UserSpelling"));
}

void savespelling(LangInstance &instance, bool &failed) {
  saveDictionaries(instance, instance.mainSpelling, "Spelling", instance.userSpelling, "UserSpelling",
                   spellDictionaryFile, failed);
}

void freespelldict(LangDict &dict) { dict = LangDict{}; }

void freespelling(LangInstance &instance) {
  freespelldict(instance.mainSpelling);
  freespelldict(instance.userSpelling);
}

bool findword(const LangDict &dict, const std::vector<uint32_t> &word) {
  bool found = false;
  search(dict, word, vstrIcmp, found);
  return found;
}

void addspelling(LangInstance &instance, const std::vector<uint32_t> &word) {
  // findword is strict about the dictionary's capitals, so "paris" passes here although the user
  // has "Paris". The search below ignores capitals and finds that slot, and the small form, which
  // matches both, takes its place.
  if (word.empty() || findword(instance.userSpelling, word) || findword(instance.mainSpelling, word)) return;
  std::vector<uint8_t> bytes;
  appendCharacters(bytes, word);
  if (bytes.size() > kMaxEntryBytes) return;
  LangDict &dict = instance.userSpelling;
  bool found = false;
  size_t slot = search(dict, word, vstricmp, found);
  try {
    // Room is made before anything changes, so running out of memory leaves the dictionary whole
    // and the inserts below need not allocate.
    dict.index.reserve(dict.index.size() + 1);
    dict.keys.reserve(dict.keys.size() + 1);
    dict.data.reserve(dict.data.size() + 1 + bytes.size());
  } catch (const std::bad_alloc &) {
    return;
  }
  if (found) removeSlot(dict, slot);
  // The bytes go to the end of the data whatever the word; the order lives in the index alone.
  const auto offset = static_cast<uint32_t>(dict.data.size());
  dict.data.push_back(static_cast<uint8_t>(bytes.size()));
  dict.data.insert(dict.data.end(), bytes.begin(), bytes.end());
  dict.index.insert(dict.index.begin() + static_cast<std::ptrdiff_t>(slot), offset);
  dict.keys.insert(dict.keys.begin() + static_cast<std::ptrdiff_t>(slot), getsoundex(word.data(), word.size()));
  dict.changed = 1;
}

int deletespelling(LangInstance &instance, const std::vector<uint32_t> &word) {
  LangDict &dict = instance.userSpelling;
  bool found = false;
  const size_t slot = search(dict, word, vstricmp, found);
  if (!found) return 0;
  removeSlot(dict, slot);
  return 1;
}

void getsuggestions(const LangInstance &instance, const LangDict &dict, const std::vector<uint32_t> &word, List *list) {
  if (word.empty()) return;
  const uint32_t key = getsoundex(word.data(), word.size());
  std::vector<bool> upper(word.size());
  // Capitals typed are carried over by position, and letters past the word's end follow its last
  // one: "HELO" turns "hello" into "HELLO".
  for (size_t i = 0; i < word.size(); ++i) upper[i] = TV_UnicodeIsUpper(word[i]) != 0;
  for (size_t slot = 0; slot < dict.index.size(); ++slot) {
    if (dict.keys[slot] != key) continue;
    std::vector<uint32_t> suggestion = entryCharacters(dict, slot);
    for (size_t i = 0; i < suggestion.size(); ++i)
      if (upper[std::min(i, word.size() - 1)]) suggestion[i] = TV_MakeUnicodeUpper(suggestion[i]);
    std::vector<uint8_t> bytes;
    appendCharacters(bytes, suggestion);
    std::string name = nativeText(instance.app, suggestion);
    if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
    // The node holds the byte count and then the whole entry, even when the name was shortened. If
    // a node cannot be made, the suggestions already in the list stay.
    const auto length = static_cast<uint32_t>(bytes.size());
    auto *node = static_cast<uint8_t *>(
        TV_CreateNode(instance.app, sizeof length + length, NODEATTR_Name, name.c_str(), TAG_END));
    if (!node) return;
    std::memcpy(node, &length, sizeof length);
    std::memcpy(node + sizeof length, bytes.data(), length);
    TV_SetNodeAttr(node, NODEATTR_UserData, reinterpret_cast<uintptr_t>(node), TAG_END);
    TV_AddNodeTail(list, node);
  }
}

}  // namespace talvenor::lang
