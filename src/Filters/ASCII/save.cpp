// ASCII: writing a text as plain text in the chosen set. Characters the set
// cannot hold fall back to typewriter dashes and quotes or are dropped;
// paragraph and line ends become the set's own line end.
#include <cstring>

#include "EncodedOutput.h"
#include "ascii.h"

namespace talvenor::ascii {

namespace tf = textfilter;

namespace {

constexpr uint32_t kTab = 10, kNewPara = 12, kNewLine = 13, kEndOfColumn = 14, kEndOfPage = 15;

// The output in pieces of about a hundred bytes. A write that fails is
// remembered, and fails the save: the old file then stays.
struct FileSink {
  FileHandle *file;
  bool operator()(const uint8_t *bytes, uint32_t count) const { return TV_WriteFile(file, bytes, count) != 0; }
};
using Output = tf::EncodedOutput<FileSink>;

// The structural commands as the control characters of plain text, put
// through the set like any character, so that a two-byte set stays whole.
void command(Output &out, uint32_t code, uint32_t newline) {
  switch (code) {
    case kTab: out.put('\t'); break;
    case kNewPara:
    case kNewLine:
      if (newline == CSET_NEWLINE_CR)
        out.put('\r');
      else if (newline == CSET_NEWLINE_LF)
        out.put('\n');
      else
        out.put("\r\n");
      break;
    case kEndOfColumn:
    case kEndOfPage: out.put('\f'); break;
    default: break;
  }
}

struct Work {
  MHandle text = nullptr;
  CSetConversion *conversion = nullptr;
  ~Work() {
    TV_EndUnicodeToNativeConv(conversion);
    TV_MHFree(text);
  }
};

}  // namespace

uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *instance = reinterpret_cast<const tf::TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  auto resolve = tf::hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData);
  if (!instance || !file || !resolve || !tf::hostFunction<tf::ReadTextFunc>(tags, VLMHOST_ReadText)) {
    TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0)));
    return 0;
  }
  PlainTextOptions options{};
  if (!get_saveparam(app, tags, options)) return 0;
  void *source = resolve(1, MODSUB_FILTER_TEXT, 0x80000002u, tags);
  if (!source) return 0;
  Work work;
  work.text = TV_MHAlloc(app, 0, 0);
  if (!work.text) return 0;
  tf::TextSaveParams params{};
  std::memcpy(params.textcode, options.textcode, sizeof params.textcode);
  uint32_t length = 0;
  if (!tf::fetchText(app, instance, params, tags, source, work.text, length,
                     reinterpret_cast<uintptr_t>(options.charset)))
    return 0;

  work.conversion = TV_StartUnicodeToNativeConv(app, options.charset);
  if (!work.conversion) return 1;
  TV_SetCSetConvAttr(work.conversion, CSETCONV_Strict, 1, TAG_END);
  const auto newline = static_cast<uint32_t>(TV_GetCharacterSetAttr(work.conversion->set, CSETATTR_NewLine));
  Output out(FileSink{file}, work.conversion);
  const auto *cursor = static_cast<const uint8_t *>(work.text->data);
  auto remaining = static_cast<int32_t>(length);
  uint32_t value = 0;
  while (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &value)) {
    if (value) {
      if (!out.put(value)) tf::putFallBack(out, value, options.convertDash, options.convertQuote);
      continue;
    }
    uint32_t code = 0, flags = 0, payload = 0;
    if (!TV_GetVNumL(&cursor, &remaining, &code) || !TV_GetVNumL(&cursor, &remaining, &flags) ||
        !TV_GetVNumL(&cursor, &remaining, &payload))
      break;
    command(out, code, newline);
    if (payload > static_cast<uint32_t>(remaining)) break;
    cursor += payload;
    remaining -= static_cast<int32_t>(payload);
  }
  out.flush();
  return out.failed() ? 0 : 1;
}

}  // namespace talvenor::ascii
