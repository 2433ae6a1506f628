// Hyphenation exception dictionaries: words whose breaks are listed rather
// than computed, a main one supplied with the language and a user one grown
// from the define-hyphenation dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LangEngine.h"

namespace talvenor::lang {

namespace {

// Holds word breaks as entries in one byte array, each a length byte followed by its characters
// and hyphen commands, and reaches them through an index of offsets kept in word order. Lookup,
// adding and deleting share one binary search, so whatever touches the index must keep the order
// that compareEntries defines. Loading takes either an IFF file, whose stored order is kept as it
// is, or a text list, which is sorted first. Edits append bytes and move offsets, and writing a
// file copies the indexed entries only. The loaded flag stops repeated reading, and the changed
// flag records what differs from the file.
constexpr uint32_t kForm = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kHyph = IFF_ID('H', 'Y', 'P', 'H');
constexpr uint32_t kBody = IFF_ID('B', 'O', 'D', 'Y');
// FORM and its size, HYPH, BODY and the body's size, four bytes each, stand before the first
// entry.
constexpr size_t kBodyStart = 20;

// The next character of an entry, commands passed over; false at its end.
bool nextCharacter(const uint8_t *&cursor, const uint8_t *end, uint32_t &character) {
  Item item;
  while (nextItem(cursor, end, item))
    if (!item.command) {
      character = item.value;
      return true;
    }
  return false;
}

// The byte at the slot's offset is the entry's length and the entry starts right after it. The
// pointer leads into dict.data, so it is void once that vector grows.
const uint8_t *entryAt(const LangDict &dict, size_t slot, size_t &length) {
  const uint32_t offset = dict.index[slot];
  length = dict.data[offset];
  return dict.data.data() + offset + 1;
}

// The slot of the entry with the word's letters, or where it belongs.
template <class Compare>
size_t searchIndex(const LangDict &dict, Compare compare, bool &found) {
  // The compare answers the order of the sought word against the stored one, so a negative result
  // goes on in the lower half. On a miss low and high meet at the slot where the word has to be
  // inserted to keep the order.
  size_t low = 0, high = dict.index.size();
  found = false;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    size_t length = 0;
    const uint8_t *entry = entryAt(dict, middle, length);
    const int order = compare(entry, length);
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

// Indexes the entries in their stored order; an entry whose length runs
// past the data ends the dictionary there.
void buildindex(LangDict &dict) {
  dict.index.clear();
  size_t offset = 0;
  // The length byte and all that it counts must lie inside the data. With 3 a b c 5 x the first
  // entry ends at 4, the second would end at 10 of 6 bytes, so the walk stops at offset 4.
  while (offset < dict.data.size() && offset + 1 + dict.data[offset] <= dict.data.size()) {
    // An empty entry is stepped over but gets no slot, as it has no characters to search by.
    if (dict.data[offset]) dict.index.push_back(static_cast<uint32_t>(offset));
    offset += 1 + dict.data[offset];
  }
  // Cutting the broken tail off lets later additions start at a whole entry.
  dict.data.resize(offset);
}

// The characters of an exception text line: UTF-8 in the pattern
// languages (a byte that starts no whole sequence stands for itself), one
// character a byte in American.
std::vector<uint32_t> decodeLine(const uint8_t *p, size_t length, bool bytes) {
  std::vector<uint32_t> characters;
  for (size_t i = 0; i < length;) {
    const uint32_t code = p[i];
    // The number of continuation bytes that the lead byte announces; ASCII, stray continuation
    // bytes and the one-byte mode give 0.
    const size_t extra = bytes || code < 0xC0 ? 0 : code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : 1;
    // The mask keeps the lead byte's own value bits: 0xC3 0xA9 has one extra byte, so 0xC3 & 0x1F
    // is 3, and 3 << 6 | 0x29 gives 0xE9.
    uint32_t value = code & (0x3Fu >> extra);
    bool valid = extra > 0 && i + extra < length;
    for (size_t k = 1; valid && k <= extra; ++k) {
      valid = (p[i + k] & 0xC0) == 0x80;
      value = value << 6 | (p[i + k] & 0x3F);
    }
    characters.push_back(valid ? value : code);
    // After a broken sequence only the lead byte is passed, so the bytes after it are decoded
    // afresh.
    i += valid ? extra + 1 : 1;
  }
  return characters;
}

// One line of the text form as an entry: "~" marks a break before the next
// character, each further "~" raising its priority by one, digits after it
// giving the priority outright; a mark at the line's end is dropped.
std::vector<uint8_t> entryOfLine(const std::vector<uint32_t> &line) {
  std::vector<uint8_t> entry;
  bool marking = false, digits = false;
  uint32_t priority = 0;
  for (uint32_t c : line) {
    if (c == '~') {
      // "a~~b" gives priority 0, then 1, and the break is written when b arrives. In "a~3~b" the
      // second mark raises 3 to 4.
      priority = marking ? priority + 1 : 0;
      marking = true;
      digits = false;
      continue;
    }
    if (marking && c >= '0' && c <= '9') {
      // The first digit replaces the priority counted so far and later ones extend it: "~~12" goes
      // from 1 to 1 and then to 12. A digit without a mark before it is an ordinary character.
      priority = (digits ? priority * 10 : 0) + (c - '0');
      digits = true;
      continue;
    }
    if (marking) appendHyphen(entry, priority);
    marking = digits = false;
    appendVnum(entry, c);
  }
  return entry;
}

}  // namespace

// Breaks and case play no part, so "ta~ble" and "Table" are the same word, and adding one replaces
// the other. A word that another one begins with sorts before it.
int compareEntries(const uint8_t *a, size_t aLength, const uint8_t *b, size_t bLength) {
  const uint8_t *pa = a, *ea = a + aLength, *pb = b, *eb = b + bLength;
  for (;;) {
    uint32_t ca = 0, cb = 0;
    if (!nextCharacter(pa, ea, ca)) return pb >= eb ? 0 : -1;
    if (!nextCharacter(pb, eb, cb)) return 1;
    const uint32_t la = lower(ca), lb = lower(cb);
    if (la != lb) return la < lb ? -1 : 1;
  }
}

// This must order words just as compareEntries does, since it searches an index that was sorted by
// that function.
int compareWordToEntry(const uint32_t *word, size_t count, const uint8_t *entry, size_t length) {
  const uint8_t *p = entry, *end = entry + length;
  for (size_t i = 0;; ++i) {
    uint32_t c = 0;
    if (i == count) return p >= end ? 0 : -1;
    if (!nextCharacter(p, end, c)) return 1;
    const uint32_t la = lower(word[i]), lb = lower(c);
    if (la != lb) return la < lb ? -1 : 1;
  }
}

int findhyphenexception(const LangInstance &, const LangDict &dict, const uint32_t *characters, size_t count,
                        std::vector<uint8_t> *out, uint32_t minBefore, uint32_t minAfter) {
  bool found = false;
  const size_t slot = searchIndex(
      dict, [&](const uint8_t *entry, size_t length) { return compareWordToEntry(characters, count, entry, length); },
      found);
  if (!found) return 0;
  // Without an output buffer the call only tells whether the word is listed.
  if (!out) return 1;
  size_t length = 0;
  const uint8_t *entry = entryAt(dict, slot, length);
  out->clear();
  const uint8_t *cursor = entry, *end = entry + length;
  size_t before = 0;
  Item item;
  while (nextItem(cursor, end, item)) {
    if (!item.command) {
      ++before;
    } else if (before < minBefore || before + minAfter > count) {
      continue;
    }
    out->insert(out->end(), item.start, item.end);
  }
  return 1;
}

int addhyphenexception(LangDict &dict, const uint8_t *entry, size_t length) {
  // The length is stored in a single byte, so a longer entry is refused, as is an empty one.
  if (length == 0 || length > kMaxEntryBytes) return 0;
  bool found = false;
  const size_t slot = searchIndex(
      dict,
      [&](const uint8_t *stored, size_t storedLength) { return compareEntries(entry, length, stored, storedLength); },
      found);
  if (found) {
    size_t storedLength = 0;
    const uint8_t *stored = entryAt(dict, slot, storedLength);
    // The same word with the same breaks leaves the dictionary alone, so it isn't marked as
    // changed.
    if (storedLength == length && std::memcmp(stored, entry, length) == 0) return 1;
  }
  try {
    const auto offset = static_cast<uint32_t>(dict.data.size());
    // Room in both vectors is reserved before the first write, so a failed allocation leaves data
    // and index matching. The entry passed in must not lie in dict.data, which may move here.
    dict.data.reserve(dict.data.size() + 1 + length);
    if (!found) dict.index.reserve(dict.index.size() + 1);
    dict.data.push_back(static_cast<uint8_t>(length));
    dict.data.insert(dict.data.end(), entry, entry + length);
    if (found)
      dict.index[slot] = offset;
    else
      dict.index.insert(dict.index.begin() + static_cast<std::ptrdiff_t>(slot), offset);
    dict.changed = 1;
  } catch (const std::bad_alloc &) {
  }
  return 1;
}

int deletehyphenexception(LangDict &dict, const uint8_t *entry, size_t length) {
  bool found = false;
  const size_t slot = searchIndex(
      dict,
      [&](const uint8_t *stored, size_t storedLength) { return compareEntries(entry, length, stored, storedLength); },
      found);
  if (!found) return 0;
  // Only the slot goes. The bytes stay behind, so the offsets of the other entries remain right.
  dict.index.erase(dict.index.begin() + static_cast<std::ptrdiff_t>(slot));
  dict.changed = 1;
  return 1;
}

// Entries are added behind what the dictionary holds, without merging, so it has to be empty on
// entry; loadhyphendict sees to that.
void readHyphenText(const LangInstance &instance, LangDict &dict, const uint8_t *bytes, size_t length) {
  const bool byteCharacters = instance.language->byteExceptionFiles;
  std::vector<std::vector<uint8_t>> entries;
  size_t start = 0;
  while (start < length) {
    size_t stop = start;
    while (stop < length && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
    // Either line-end character ends a line, so CR LF gives an empty line between the two, which
    // is passed over here.
    if (stop > start) {
      std::vector<uint8_t> entry = entryOfLine(decodeLine(bytes + start, stop - start, byteCharacters));
      if (!entry.empty() && entry.size() <= kMaxEntryBytes) entries.push_back(std::move(entry));
    }
    start = stop + 1;
  }
  // Lines out of order (an export joins two sorted parts) are sorted, so
  // that every entry can be found; of equal words the first stays.
  std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
    return compareEntries(a.data(), a.size(), b.data(), b.size()) < 0;
  });
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto &entry = entries[i];
    // Sorting has made equal words neighbours, so a look at the one before finds every repeat,
    // also in a run of three or more.
    if (i > 0 && compareEntries(entries[i - 1].data(), entries[i - 1].size(), entry.data(), entry.size()) == 0)
      continue;
    dict.index.push_back(static_cast<uint32_t>(dict.data.size()));
    dict.data.push_back(static_cast<uint8_t>(entry.size()));
    dict.data.insert(dict.data.end(), entry.begin(), entry.end());
  }
}

void loadhyphendict(const LangInstance &instance, LangDict &dict, const std::string &name) {
  freehyphendict(dict);
  // Set before the file is read, so a missing or empty file counts as an empty dictionary and is
  // not looked for again at each call.
  dict.loaded = 1;
  std::vector<uint8_t> bytes;
  if (!readDictionaryFile(instance, name, bytes) || bytes.empty()) return;
  // The first four bytes decide between the two file forms; anything that doesn't start with FORM
  // is read as text.
  if (bytes.size() >= 4 && bigEndian(bytes.data()) == kForm) {
    if (bytes.size() < kBodyStart) return;
    // The body's length is read only as far as the file goes.
    const size_t length = std::min<size_t>(bigEndian(bytes.data() + 16), bytes.size() - kBodyStart);
    dict.data.assign(bytes.begin() + kBodyStart, bytes.begin() + static_cast<std::ptrdiff_t>(kBodyStart + length));
    buildindex(dict);
    return;
  }
  readHyphenText(instance, dict, bytes.data(), bytes.size());
  // Counting as changed, a user dictionary read from text is dropped by cancelhyphenedit and read
  // again by the next loadhyphenation.
  dict.changed = 1;
}

std::vector<uint8_t> hyphenDictionaryFile(const LangDict &dict) {
  std::vector<uint8_t> body;
  for (size_t slot = 0; slot < dict.index.size(); ++slot) {
    size_t length = 0;
    const uint8_t *entry = entryAt(dict, slot, length);
    body.push_back(static_cast<uint8_t>(length));
    body.insert(body.end(), entry, entry + length);
  }
  // An IFF chunk is padded to an even length, which the FORM size counts and the BODY size does
  // not. A body of 5 bytes gives a BODY size of 5, a FORM size of 18 and a file of 26 bytes.
  const size_t padded = body.size() + (body.size() & 1);
  std::vector<uint8_t> file;
  putBigEndian(file, kForm);
  putBigEndian(file, static_cast<uint32_t>(4 + 8 + padded));
  putBigEndian(file, kHyph);
  putBigEndian(file, kBody);
  putBigEndian(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  if (body.size() & 1) file.push_back(0);
  return file;
}

void loadhyphenation(LangInstance &instance) {
  if (!instance.mainHyphen.loaded) loadhyphendict(instance, instance.mainHyphen, fileName(instance, "Hyphenation"));
  if (!instance.userHyphen.loaded) loadhyphendict(instance, instance.userHyphen, fileName(instance, "UserHyphenation"));
}

void savehyphenation(LangInstance &instance, bool &failed) {
  saveDictionaries(instance, instance.mainHyphen, "Hyphenation", instance.userHyphen, "UserHyphenation",
                   hyphenDictionaryFile, failed);
}

// The loaded flag goes too, so the next loadhyphenation reads the file again.
void freehyphendict(LangDict &dict) { dict = LangDict{}; }

void cancelhyphenedit(LangInstance &instance) {
  // Dropping the whole dictionary undoes the edits, because the next load brings back what the
  // file holds.
  if (instance.userHyphen.changed) freehyphendict(instance.userHyphen);
  // American reads its main dictionary from a text file too: the changes
  // made then are dropped as well.
  if (instance.language->rules && instance.mainHyphen.changed) freehyphendict(instance.mainHyphen);
}

void freehyphenation(LangInstance &instance) {
  freehyphendict(instance.mainHyphen);
  freehyphendict(instance.userHyphen);
  free_hyphen_rules(instance);
}

// The reverse of entryOfLine, giving a line that readHyphenText can take in again.
std::string exceptionLine(apphandle app, const uint8_t *entry, size_t length) {
  std::string line;
  std::vector<uint32_t> run;
  // Characters are gathered and converted together; the run must be flushed before a mark is
  // written, or the mark would land ahead of them.
  auto flush = [&] {
    line += nativeText(app, run);
    run.clear();
  };
  const uint8_t *cursor = entry, *end = entry + length;
  Item item;
  while (nextItem(cursor, end, item)) {
    if (!item.command) {
      run.push_back(item.value);
      continue;
    }
    if (item.value != kTextHyphen && item.value != kTextHyphen2) continue;
    const uint8_t *p = item.payload;
    auto left = static_cast<int32_t>(item.payloadLength);
    uint32_t priority = 0;
    TV_GetVNumL(&p, &left, &priority);
    flush();
    // Priorities 0 to 2 become one to three tildes and higher ones a number, as in "~3".
    // entryOfLine reads both forms back to the same priority.
    if (priority < 3) {
      line.append(priority + 1, '~');
    } else {
      char mark[16];
      std::snprintf(mark, sizeof mark, "~%u", priority);
      line += mark;
    }
  }
  flush();
  return line;
}

}  // namespace talvenor::lang
