// Portable paths: stored paths written on other systems (Amiga volumes,
// classic Macintosh colon paths, Windows drive paths, file URLs), turned
// into the host's form.
#include <cctype>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "files/files.h"

using talvenor::vlm::invalidParameter;

namespace {

// The numbers are kept with stored paths, and 1 to 3 also serve as character set numbers in
// decode, so they cannot be renumbered on their own.
constexpr uint16_t kUndetermined = 0, kAmiga = 1, kMacintosh = 2, kWindows = 3, kURL = 4, kNative = 5;
// The longest path taken in, and the longest made.
constexpr size_t kLongestInput = 511, kLongestOutput = 1023;

// Guesses the notation by counting separators, and the order of the tests decides mixed cases. It
// never answers kURL: that form comes only from the caller.
uint16_t detectForm(const char *path) {
  size_t slashes = 0, backslashes = 0, colons = 0;
  for (const char *c = path; *c; ++c) {
    slashes += *c == '/';
    backslashes += *c == '\\';
    colons += *c == ':';
  }
  if (path[0] == ':') return kMacintosh;
  if (!slashes && !backslashes && !colons) return kNative;
  if (!colons && backslashes > slashes) return kWindows;
  // "C:\a.txt" has one colon, one backslash and no slash. The colon must be the second character,
  // otherwise "Work:a\b" would pass for a drive path; it falls through to Macintosh instead.
  if (colons == 1 && backslashes > slashes && path[1] == ':') return kWindows;
  // Takes "Work:docs/a.txt" and also a plain "/home/a.txt", whose slashes rebuild leaves as they
  // are.
  if (colons <= 1 && slashes && !backslashes) return kAmiga;
  if (colons > slashes) return kMacintosh;
  if (colons < slashes && colons <= 1) return kAmiga;
  // Reached by "a:b:c/d/e", for instance: two colons against two slashes favour neither notation,
  // and the caller then leaves the path alone.
  return kUndetermined;
}

char separatorOf(uint16_t form) { return form == kMacintosh ? ':' : form == kWindows ? '\\' : '/'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file URL's percent escapes are bytes of its UTF-8 text; a '%' that
// no two hexadecimal digits follow stays, with what was read after it.
std::string unescape(const std::string &text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. A character of several bytes is put together
      // only later, in decode.
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      bytes += '%';
      if (high >= 0) {
        // "%aG" comes out as "%AG": the one valid digit is kept in upper case and stepped over,
        // and G is read as ordinary text.
        bytes += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        ++i;
      }
    }
  }
  return bytes;
}

// The text's characters, read in the form's character set.
bool decode(const std::string &bytes, uint16_t form, std::u32string &characters) {
  const int32_t set = form == kURL || form == kNative ? CSET_UTF8 : form;
  CSetConversion *conversion = TV_StartNativeToUnicodeConv(vlmApp, CSET_SETNUMBER(set));
  if (!conversion) return false;
  const auto *at = reinterpret_cast<const uint8_t *>(bytes.data());
  size_t left = bytes.size();
  bool read = true;
  while (left && read) {
    uint32_t code = 0;
    const int32_t used = TV_NativeToUnicodeConv(conversion, &code, at, static_cast<int32_t>(left));
    // A count of zero or less, or one beyond the remaining bytes, ends the loop and fails the
    // whole path, so no partly read name is used.
    read = used > 0 && static_cast<size_t>(used) <= left;
    if (!read) break;
    characters += static_cast<char32_t>(code);
    at += used;
    left -= static_cast<size_t>(used);
  }
  TV_EndNativeToUnicodeConv(conversion);
  return read;
}

bool encodeNative(const std::u32string &characters, std::string &native) {
  CSetConversion *conversion = TV_StartUnicodeToNativeConv(vlmApp, CSET_SETNUMBER(CSET_UTF8));
  if (!conversion) return false;
  bool written = true;
  for (char32_t code : characters) {
    uint8_t bytes[8];
    const int32_t length = TV_UnicodeToNativeConv(conversion, bytes, sizeof bytes, code);
    if (length <= 0) {
      written = false;
      break;
    }
    native.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
  }
  TV_EndUnicodeToNativeConv(conversion);
  // The limit is in bytes, not characters, and is checked once the whole path is written.
  return written && native.size() <= kLongestOutput;
}

// The path rebuilt with '/' between its names.
std::u32string rebuild(const std::u32string &characters, uint16_t form) {
  const char32_t separator = static_cast<char32_t>(separatorOf(form));
  std::u32string path;
  for (size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == separator) {
      // A leading Macintosh colon is dropped, since a slash there would make the path absolute:
      // ":docs:a" becomes "docs/a", while "HD:docs:a" becomes "HD/docs/a".
      if (!(separator == U':' && i == 0)) path += U'/';
    } else if (c == U':' && (form == kAmiga || form == kWindows)) {
      // The volume or drive colon also ends a name, so "Work:docs/a" becomes "Work/docs/a". In a
      // URL a colon is copied unchanged.
      path += U'/';
    } else {
      path += c;
    }
  }
  return path;
}

}  // namespace

// The caller must go on with the returned pointer alone: on success the old path has been freed,
// on failure the same pointer comes back still owned and unchanged.
char *VLM_MakeNativeFile(char *path, uint16_t *form) {
  if (!path) return nullptr;
  uint16_t kind = form ? *form : kUndetermined;
  if (kind == kNative) return path;
  if (kind == kUndetermined) {
    kind = detectForm(path);
    // The guess is stored even if the conversion fails below, so a later call with this form skips
    // the detection.
    if (form) *form = kind;
    if (kind == kNative || kind == kUndetermined) return path;
  }
  if (kind > kNative) kind = kWindows;
  std::string text(path);
  if (text.size() > kLongestInput) {
    TV_dprintf(vlmApp, "VLM_MakeNativeFile: a path of %u bytes is too long\n", static_cast<uint32_t>(text.size()));
    invalidParameter();
    return path;
  }
  if (kind == kURL) {
    if (text.rfind("file://", 0) == 0) text.erase(0, 7);
    text = unescape(text);
  }
  std::u32string characters;
  std::string native;
  if (!decode(text, kind, characters) || !encodeNative(rebuild(characters, kind), native)) {
    TV_dprintf(vlmApp, "VLM_MakeNativeFile: %s cannot be made native\n", path);
    invalidParameter();
    return path;
  }
  char *made = TV_CreatePath(vlmApp, native.c_str(), nullptr);
  if (!made) return path;
  // The old path is freed only once its replacement exists, and the form turns native only then,
  // so path and form stay in step.
  TV_FreePath(path);
  if (form) *form = kNative;
  return made;
}

char *VLM_MakeNativeFilePath(char **path, uint16_t *form) {
  if (!path) return nullptr;
  *path = VLM_MakeNativeFile(*path, form);
  // The field was overwritten first because the conversion may have freed the path it held. A NULL
  // path in the field stays NULL.
  return *path;
}
