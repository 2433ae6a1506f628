// Words and files of the language engines: command-string items, the
// caller's word handles, the language's files and the hyphenation settings
// a word carries.
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "LangEngine.h"

namespace talvenor::lang {

// ------------------------------------------------------------------ items

bool nextItem(const uint8_t *&cursor, const uint8_t *end, Item &item) {
  // An item is either a character, stored as a variable-length number, or a command: a zero byte,
  // then value, flags, payload length and payload. At the end and on malformed input the result is
  // false and the cursor stays where it was, as the work is done on a copy; item is then not to be
  // used.
  if (!cursor || cursor >= end) return false;
  const uint8_t *p = cursor;
  if (*p != 0 && *p < 0x80) {  // the usual case: a character of one byte
    item = Item{};
    item.start = p;
    item.value = *p;
    item.end = cursor = p + 1;
    return true;
  }
  auto remaining = static_cast<int32_t>(end - p);
  item = Item{};
  item.start = p;
  if (*p != 0) {
    uint32_t value = 0;
    // A zero spelled in more than one byte is refused, so a character's value is never 0.
    if (!TV_GetVNumL(&p, &remaining, &value) || value == 0) return false;
    item.value = value;
  } else {
    ++p;
    --remaining;
    // The payload length is checked against the bytes left, which keeps the payload inside the
    // input.
    uint32_t length = 0;
    if (!TV_GetVNumL(&p, &remaining, &item.value) || !TV_GetVNumL(&p, &remaining, &item.flags) ||
        !TV_GetVNumL(&p, &remaining, &length) || length > static_cast<uint32_t>(remaining))
      return false;
    item.command = true;
    // The payload is not copied: it points into the caller's bytes, which must outlive the item.
    item.payload = p;
    item.payloadLength = length;
    p += length;
  }
  item.end = p;
  cursor = p;
  return true;
}

std::vector<uint32_t> charactersOf(const uint8_t *bytes, size_t length) {
  std::vector<uint32_t> characters;
  const uint8_t *cursor = bytes, *end = bytes + length;
  Item item;
  // Reading ends at the first malformed item, and the characters before it are kept.
  while (nextItem(cursor, end, item))
    if (!item.command) characters.push_back(item.value);
  return characters;
}

void appendVnum(std::vector<uint8_t> &out, uint32_t value) {
  // Small values take the same one-byte form that nextItem reads on its short path.
  if (value < 0x80) {
    out.push_back(static_cast<uint8_t>(value));
    return;
  }
  uint8_t buffer[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(buffer, value);
  out.insert(out.end(), buffer, buffer + length);
}

void appendCharacters(std::vector<uint8_t> &out, const std::vector<uint32_t> &characters) {
  for (uint32_t character : characters) appendVnum(out, character);
}

void appendHyphen(std::vector<uint8_t> &out, uint32_t priority) {
  // The payload is built first because its length is written ahead of it. Priority 0 gives a
  // length of 1 and a single zero byte.
  std::vector<uint8_t> payload;
  appendVnum(payload, priority);
  out.push_back(0);
  appendVnum(out, kTextHyphen);
  appendVnum(out, kHyphenFlags);
  appendVnum(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

uint32_t lower(uint32_t character) {
  if (character < 0x80) return character >= 'A' && character <= 'Z' ? character + 32 : character;
  return TV_MakeUnicodeLower(character);
}

// ------------------------------------------------------------------ handles

bool readHandle(MHandle handle, std::vector<uint8_t> &bytes) {
  if (!handle) return false;
  const auto *block = static_cast<const uint8_t *>(TV_MHLock(handle));
  if (!block) return false;
  // The block begins with a four-byte length that does not count itself. The text is copied, so it
  // stays valid after the unlock.
  uint32_t length = 0;
  std::memcpy(&length, block, sizeof length);
  bytes.assign(block + sizeof length, block + sizeof length + length);
  TV_MHUnlock(handle);
  return true;
}

bool writeHandle(MHandle handle, const std::vector<uint8_t> &bytes) {
  // Resizing comes before locking, so that the address used below belongs to the resized block.
  // Six bytes of text need a block of ten.
  if (!TV_MHRealloc(handle, sizeof(uint32_t) + bytes.size())) return false;
  auto *block = static_cast<uint8_t *>(TV_MHLock(handle));
  if (!block) return false;
  const auto length = static_cast<uint32_t>(bytes.size());
  std::memcpy(block, &length, sizeof length);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(block + sizeof length, bytes.data(), bytes.size());
  TV_MHUnlock(handle);
  return true;
}

// ------------------------------------------------------------------ files

std::string fileName(const LangInstance &instance, const char *suffix) {
  return std::string(instance.language->name).append(".").append(suffix);
}

namespace {

bool pathOf(const LangInstance &instance, const char *folder, const std::string &name, char (&path)[FOLDER_PATHSIZE]) {
  // The path is passed as a reference to an array, so sizeof gives its full size and not that of a
  // pointer.
  return TV_MakePathAH(instance.app, folder, name.c_str(), path, sizeof path) != nullptr;
}

}  // namespace

bool readFile(const LangInstance &instance, const char *folder, const std::string &name, std::vector<uint8_t> &bytes) {
  char path[FOLDER_PATHSIZE];
  // A missing file is usual (no user dictionary yet): not worth a debug line.
  if (!pathOf(instance, folder, name, path) || !TV_DoesFileExist(instance.app, path)) return false;
  FileHandle *file = TV_OpenFile(instance.app, path, OSFILE_MODE_READ, TAG_END);
  if (!file) return false;
  bytes.resize(TV_GetFileSizeFH(file));
  uint32_t count = 0;
  // An empty file counts as read and leaves bytes empty. Otherwise count holds what was really
  // read, and bytes is cut to it below.
  const bool read = bytes.empty() || TV_ReadFileV(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &count);
  TV_CloseFile(file);
  bytes.resize(count);
  return read;
}

bool writeFile(const LangInstance &instance, const char *folder, const std::string &name,
               const std::vector<uint8_t> &bytes) {
  TV_CreateFolder(instance.app, folder);
  char path[FOLDER_PATHSIZE];
  return pathOf(instance, folder, name, path) && replaceFile(instance.app, path, bytes);
}

// The bytes go to a new file beside the old one, under a name nothing has
// yet, and take the old one's name only when all of them are written: a
// failure leaves the old file as it was and removes the new one.
bool replaceFile(apphandle app, const char *path, const std::vector<uint8_t> &bytes, uint32_t fileType) {
  char folder[FOLDER_PATHSIZE], fresh[FOLDER_PATHSIZE];
  if (!path || !OS_GetFilePath(path, folder, sizeof folder)) return false;
  // The process number keeps programs apart, and the serial keeps saves within one program apart,
  // even when an earlier file is still there.
  static uint32_t serial = 0;
  bool named = false;
  for (int attempt = 0; attempt < 100 && !named; ++attempt) {
    char name[40];
    TV_sprintf(name, sizeof name, ".tvsave-%u-%u", static_cast<uint32_t>(getpid()), ++serial);
    named = OS_MakePath(folder, name, fresh, sizeof fresh) && !TV_DoesFileExist(app, fresh);
  }
  if (!named) return false;
  // With file type 0 the tag becomes TAG_IGNORE, so the value that follows it has no effect.
  FileHandle *file = TV_OpenFile(app, fresh, OSFILE_MODE_CREATE, fileType ? OSFILE_FileType : TAG_IGNORE,
                                 static_cast<uintptr_t>(fileType), TAG_END);
  if (!file) return false;
  bool written = bytes.empty() || TV_WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The flush stands first in the expression so that it runs even after a failed write. Both must
  // succeed, and the file must be closed, before it may replace the old one.
  written = TV_FlushFile(file) && written;
  TV_CloseFile(file);
  if (written && OS_ReplaceFile(fresh, path)) return true;
  TV_DeleteFile(app, fresh);
  return false;
}

void saveDictionaries(LangInstance &instance, LangDict &main, const char *mainSuffix, LangDict &user,
                      const char *userSuffix, DictionaryForm form, bool &failed) {
  const std::pair<LangDict *, const char *> dictionaries[] = {{&main, mainSuffix}, {&user, userSuffix}};
  for (const auto &[dict, suffix] : dictionaries) {
    // Only changed dictionaries are written. The mark is cleared after a successful write alone,
    // so a failed one is tried again at the next save, and the other dictionary is still saved.
    // failed is never reset here: the caller starts it as false.
    if (!dict->changed) continue;
    if (writeFile(instance, instance.dictionariesFolder, fileName(instance, suffix), form(*dict)))
      dict->changed = 0;
    else
      failed = true;
  }
}

uint32_t bigEndian(const uint8_t *p) {
  // The bytes are widened before the shift, because a byte of 128 or more shifted by 24 would not
  // fit a signed int. The bytes 0, 0, 1, 44 give 300.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

void putBigEndian(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

bool readDictionaryFile(const LangInstance &instance, const std::string &name, std::vector<uint8_t> &bytes) {
  // An empty file in the dictionaries folder counts as missing, so the engine's own file is used
  // then.
  if (readFile(instance, instance.dictionariesFolder, name, bytes) && !bytes.empty()) return true;
  return readFile(instance, instance.enginesFolder, name, bytes);
}

std::string nativeText(apphandle app, const std::vector<uint32_t> &characters) {
  std::vector<uint8_t> unicode;
  appendCharacters(unicode, characters);
  // Four bytes for each character plus eight spare: three characters get 20. The text is cut at
  // its terminating zero afterwards.
  std::string text(characters.size() * 4 + 8, '\0');
  if (!TV_UnicodeToNativeBuffer(app, text.data(), static_cast<int32_t>(text.size()), unicode.data(),
                                static_cast<int32_t>(unicode.size()), 0))
    return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

void debugLine(const LangInstance &instance, const char *format, ...) {
  va_list args;
  va_start(args, format);
  TV_vdprintf(instance.app, format, args);
  va_end(args);
}

// ------------------------------------------------------------------ settings

namespace {

bool isUpper(uint32_t character) {
  if (character < 0x80) return character >= 'A' && character <= 'Z';
  return TV_UnicodeIsUpper(character) != 0;
}

// Command 79: the language's name as a block, then a block whose first four
// numbers are the settings. A short block leaves the rest as they were.
void readSettings(const Item &command, HyphenSettings &settings) {
  const uint8_t *p = command.payload;
  auto remaining = static_cast<int32_t>(command.payloadLength);
  uint32_t length = 0;
  if (!TV_GetVNumL(&p, &remaining, &length) || length > static_cast<uint32_t>(remaining)) return;
  p += length;
  remaining -= static_cast<int32_t>(length);
  if (!TV_GetVNumL(&p, &remaining, &length) || length > static_cast<uint32_t>(remaining)) return;
  // The second block has its own count, so the settings are not read past its end even when more
  // payload follows.
  auto left = static_cast<int32_t>(length);
  uint32_t *fields[] = {&settings.minimumWord, &settings.minimumBefore, &settings.minimumAfter, &settings.capitalsMode};
  for (uint32_t *field : fields) {
    // Each number is read into a local first, so a failed read leaves the field alone. A block
    // with just 4 and 3 sets minimumWord and minimumBefore and keeps the other two.
    uint32_t value = 0;
    if (!TV_GetVNumL(&p, &left, &value)) break;
    *field = value;
  }
}

}  // namespace

void readHyphenWord(const Language &language, const std::vector<uint8_t> &bytes, HyphenWord &word) {
  // Everything is reset first, so a caller may use the same HyphenWord again for another word.
  word.characters.clear();
  word.settings = HyphenSettings{};
  word.capitalised = false;
  word.settings.capitalsMode = language.capitalsMode;
  const uint8_t *cursor = bytes.data(), *end = bytes.data() + bytes.size();
  Item item;
  // The limit is tested before the next item is taken, and commands do not count towards it.
  // Characters beyond it are dropped, not reported.
  while (static_cast<int>(word.characters.size()) < kMaxWordLetters && nextItem(cursor, end, item)) {
    if (item.command) {
      // A command with a position flag ends the word; others are passed over, apart from the
      // language command, whose settings are taken.
      if (item.flags & kPositionFlags) break;
      if (item.value == kTextHyphenLanguage) readSettings(item, word.settings);
      continue;
    }
    // The mode is tested letter by letter, so a settings command affects the letters after it.
    // With mode 2 set ahead of "Ababab", the word is not marked as capitalised.
    if (word.settings.capitalsMode == 1 && isUpper(item.value)) word.capitalised = true;
    word.characters.push_back(item.value);
  }
  // At 0 a mark on the first character would put a hyphen in front of the whole word.
  if (word.settings.minimumBefore == 0) word.settings.minimumBefore = 1;
  if (word.settings.minimumAfter == 0) word.settings.minimumAfter = 1;
}

void hyphenatedWord(const HyphenWord &word, const std::vector<uint8_t> &marks, std::vector<uint8_t> &out) {
  const size_t n = word.characters.size();
  out.clear();
  bool any = false;
  for (size_t j = 0; j < n; ++j) {
    // A mark at j asks for a hyphen before character j. With six letters and minimums of 2 and 2,
    // j may be 2, 3 or 4. marks may be shorter than the word; positions past its end get no break.
    if (j < marks.size() && marks[j] && j >= word.settings.minimumBefore && n - j >= word.settings.minimumAfter) {
      appendHyphen(out, 0);
      any = true;
    }
    appendVnum(out, word.characters[j]);
  }
  // An empty result means that no break was placed, so the caller keeps the original bytes.
  // Otherwise out is built from the characters alone and holds none of the commands the word
  // carried.
  if (!any) out.clear();
}

}  // namespace talvenor::lang
