// Script errors, the program's strings and names.
#include <algorithm>
#include <cstring>
#include <vector>

#include "vellumet_internal.h"

// Reports script errors to the application and converts between native C strings and stored names,
// which hold a byte length and characters as variable-length numbers. Setting or comparing a name
// first converts the native text through toCharacters, while reading one back converts straight
// from the field. Conversions and string lookup use vlmApp, so it has to be set first.
int32_t SetError(apphandle app, uint32_t code, uint32_t value, const char *message) {
  TV_SetAppAttr(app, APPATTR_ErrorNumber, code, APPATTR_ErrorDetail, value, APPATTR_ErrorText, message, TAG_END);
  return 0;
}

// The null result lets a function that returns a pointer report and fail in one return statement.
void *SetErrorLP(apphandle app, uint32_t code, uint32_t value, const char *message) {
  SetError(app, code, value, message);
  return nullptr;
}

const ProgramString programStrings[STR_COUNT] = {
#define VLM_STRING_ENTRY(name, table, id) {table, id},
    VLM_PROGRAM_STRINGS(VLM_STRING_ENTRY)
#undef VLM_STRING_ENTRY
};

const char *talvenor::vlm::programText(ProgramStringId string) {
  // An id outside the table gives null, so callers have to allow for a missing text.
  if (string < 0 || string >= STR_COUNT) return nullptr;
  return TV_GetString(vlmApp, programStrings[string].table, programStrings[string].id);
}

// ------------------------------------------------------------------ names

namespace {

// Native text as characters in variable-length numbers; empty when it
// cannot be converted.
std::vector<uint8_t> toCharacters(const char *native) {
  if (!native) return {};
  // Room for the longest encoding of every native byte; the extra byte keeps the buffer from being
  // empty for an empty string.
  std::vector<uint8_t> out(std::strlen(native) * VNUM_MAXBYTES + 1);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, out.data(), static_cast<int32_t>(out.size()), &length, native, 0)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

// The longest run of whole characters from the start that fits.
uint32_t wholeCharacters(const std::vector<uint8_t> &text, uint32_t capacity) {
  const uint8_t *cursor = text.data();
  auto remaining = static_cast<int32_t>(text.size());
  uint32_t kept = 0;
  while (remaining > 0) {
    const int32_t length = TV_SkipVNum(&cursor, &remaining);
    // A character that would cross the limit is left out whole: with a capacity of 5, three
    // characters of 2 bytes keep 4 bytes.
    if (length <= 0 || kept + static_cast<uint32_t>(length) > capacity) break;
    kept += static_cast<uint32_t>(length);
  }
  return kept;
}


uint32_t nextCharacter(const uint8_t *&cursor, int32_t &remaining) {
  uint32_t code = 0;
  return TV_GetVNumL(&cursor, &remaining, &code) > 0 ? code : 0;
}

}  // namespace

void talvenor::vlm::setName(VStr64 &name, const char *native) {
  const std::vector<uint8_t> text = toCharacters(native);
  // Bytes after the new length keep their old content, so the length alone marks the end.
  name.length = wholeCharacters(text, VSTR_NAMESIZE);
  std::memcpy(name.text, text.data(), name.length);
}

// A length beyond the field (a damaged file) is cut to the field.
bool talvenor::vlm::nativeName(const VStr64 &name, char *out, int32_t size) {
  const auto length = static_cast<int32_t>(std::min<uint32_t>(name.length, VSTR_NAMESIZE));
  return TV_UnicodeToNativeBuffer(vlmApp, out, size, name.text, length, 0) != 0;
}

bool talvenor::vlm::sameName(const VStr64 &name, const char *native) {
  const std::vector<uint8_t> text = toCharacters(native);
  if (text.empty() && native && *native) return false;  // text that cannot be converted names nothing
  const uint8_t *a = name.text;
  const uint8_t *b = text.data();
  auto leftA = static_cast<int32_t>(std::min<uint32_t>(name.length, VSTR_NAMESIZE));
  auto leftB = static_cast<int32_t>(text.size());
  while (leftA > 0 && leftB > 0)
    if (TV_MakeUnicodeLower(nextCharacter(a, leftA)) != TV_MakeUnicodeLower(nextCharacter(b, leftB))) return false;
  // Both must run out together: Fig and Figure agree for three characters but differ here.
  return leftA <= 0 && leftB <= 0;
}
