// Character-set conversion in every direction and mode: the first payload
// bytes choose the source and target sets among the built-in ones, the
// room of the output and strictness; the rest is the text.
#include <vector>

#include "app_record.h"

namespace talvenor::fuzz {

namespace {

constexpr const char *kSets[] = {"UTF8", "UTF16", "UCS2", "UCS4", "Amiga", "AtariST", "Macintosh", "MSDos", "Windows"};
constexpr int32_t kSetCount = sizeof kSets / sizeof kSets[0];

// Buffer conversions: native to Unicode and back, and native to native.
void buffers(apphandle app, CharacterSetTable *from, CharacterSetTable *to, Bytes text, int32_t room) {
  const std::vector<char> native(text.begin(), text.end());
  std::vector<char> terminated(native);
  terminated.push_back(0);
  std::vector<uint8_t> unicode(static_cast<size_t>(room));
  int32_t length = -1;
  if (TV_NativeToUnicodeBufferSet(app, unicode.data(), room, &length, terminated.data(), from)) {
    if (length < 0 || length > room) Fail("a Unicode length outside its buffer");
    std::vector<char> back(static_cast<size_t>(room));
    TV_UnicodeToNativeBufferSet(app, back.data(), room, unicode.data(), length, to);
  }
  // The text itself read as the framework's Unicode text.
  std::vector<char> out(static_cast<size_t>(room));
  TV_UnicodeToNativeBufferSet(app, out.data(), room, text.data(), static_cast<int32_t>(text.size()), to);
  TV_NativeToNativeBufferSet(app, out.data(), room, to, native.data(), static_cast<int32_t>(native.size()), from);
  TV_NativeToNativeBufferSet(app, out.data(), room, to, terminated.data(), -1, from);
  const int32_t number = text.empty() ? 0 : text[0] % 9;
  TV_NativeToUnicodeBuffer(app, unicode.data(), room, &length, terminated.data(), number);
  TV_UnicodeToNativeBuffer(app, out.data(), room, text.data(), static_cast<int32_t>(text.size()), number);
}

// Streaming conversions: the text read one character at a time, each
// written again into the target set; and single characters.
void streams(apphandle app, CharacterSetTable *from, CharacterSetTable *to, Bytes text, bool strict) {
  CSetConversion *reader = TV_StartNativeToUnicodeConv(app, from);
  CSetConversion *writer = TV_StartUnicodeToNativeConv(app, to);
  if (writer && strict) TV_SetCSetConvAttr(writer, CSETCONV_Strict, 1, TAG_END);
  size_t at = 0;
  while (reader && at < text.size()) {
    uint32_t code = 0;
    const int32_t used =
        TV_NativeToUnicodeConv(reader, &code, text.data() + at, static_cast<int32_t>(text.size() - at));
    if (used < 0 || static_cast<size_t>(used) > text.size() - at) Fail("a reader consumed more than it was given");
    at += used > 0 ? static_cast<size_t>(used) : 1;
    uint8_t out[8];
    const int32_t written = TV_UnicodeToNativeConv(writer, out, static_cast<int32_t>(sizeof out), code);
    if (written < 0 || written > static_cast<int32_t>(sizeof out)) Fail("a writer wrote past its room");
    uint16_t native = 0;
    TV_UnicodeToNativeSet(app, &native, code, to);
    uint32_t back = 0;
    TV_NativeToUnicodeSet(app, &back, native, from);
  }
  TV_EndNativeToUnicodeConv(reader);
  TV_EndUnicodeToNativeConv(writer);
}

}  // namespace

void Run(Bytes payload) {
  if (payload.size() < 3) return;
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  InitCharacterSets(app);
  CharacterSetTable *from = TV_FindCharacterSet(app, kSets[payload[0] % kSetCount]);
  CharacterSetTable *to = TV_FindCharacterSet(app, kSets[payload[1] % kSetCount]);
  if (!from || !to) Fail("a built-in set is missing");
  const int32_t room = 1 + (payload[2] & 0x7F) * ((payload[2] & 0x80) ? 64 : 1);
  const Bytes text = payload.subspan(3);
  {
    FailingAllocations failing;
    buffers(app, from, to, text, room);
    streams(app, from, to, text, payload[2] & 1);
  }
  TV_GetBestFitCharacterSet(app, text.data(), static_cast<int32_t>(text.size()), nullptr);
}

}  // namespace talvenor::fuzz
