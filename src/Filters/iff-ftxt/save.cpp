// iff-ftxt: writing a text as an FTXT form: the information chunks, the
// character set and the characters in one CHRS chunk. Text the "Amiga" set
// can hold is written in it; anything beyond Latin-1 makes the form UTF-8.
#include <cstring>

#include "EncodedOutput.h"
#include "ftxt.h"

namespace talvenor::ftxt {

namespace tf = textfilter;
namespace ff = iffforeign;

namespace {

// A load stages only the codes 10, 12 and 15, so a new line or an end of column written here comes
// back as a new paragraph or an end of page.
constexpr uint32_t kTab = 10, kNewPara = 12, kNewLine = 13, kEndOfColumn = 14, kEndOfPage = 15;
// Runs parallel to kInfoChunks: the text asked for under entry i is written into the chunk named
// by entry i, so both tables must keep the same order.
constexpr uint32_t kInfoTags[] = {0x80000029u, 0x8000002Au, 0x8000002Bu, 0x8000002Cu};
constexpr uint32_t kInfoChunks[] = {IFF_ID('N', 'A', 'M', 'E'), IFF_ID('A', 'N', 'N', 'O'), IFF_ID('A', 'U', 'T', 'H'),
                                    IFF_ID('(', 'C', ')', ' ')};

// The CHRS chunk's bytes, about a hundred at a time.
struct ChunkSink {
  IFFWriter *writer;
  bool operator()(const uint8_t *bytes, uint32_t count) const { return TV_WriteDATA(writer, bytes, count) != 0; }
};

// Calls a function on each character of a CommandString, passing over
// commands with their payloads; `command` gets the commands' codes.
template <class Character, class Command>
void walkText(const uint8_t *text, uint32_t length, Character character, Command command) {
  // Values are variable-length numbers. A nonzero one is a character; a zero opens a command of
  // code, flags, payload length and payload. The numbers 65, 0, 10, 5, 0 thus give the character
  // 65 and then the command 10 with no payload.
  const uint8_t *cursor = text;
  auto remaining = static_cast<int32_t>(length);
  uint32_t value = 0;
  while (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &value)) {
    if (value) {
      // A character function that returns false ends the whole walk, which lets a search stop at
      // its first hit.
      if (!character(value)) return;
      continue;
    }
    uint32_t code = 0, flags = 0, payload = 0;
    // A command cut short, or a payload longer than what remains, ends the walk without an error,
    // so the cursor never moves past the text.
    if (!TV_GetVNumL(&cursor, &remaining, &code) || !TV_GetVNumL(&cursor, &remaining, &flags) ||
        !TV_GetVNumL(&cursor, &remaining, &payload) || payload > static_cast<uint32_t>(remaining))
      return;
    command(code);
    cursor += payload;
    remaining -= static_cast<int32_t>(payload);
  }
}

// Frees the text and ends the conversion on every way out of save_FTXT, so the early returns need
// no cleanup of their own.
struct Work {
  MHandle text = nullptr;
  CSetConversion *conversion = nullptr;
  ~Work() {
    TV_EndUnicodeToNativeConv(conversion);
    TV_MHFree(text);
  }
};

}  // namespace

int32_t save_FTXT(ff::IffSaveContext &context, void *source) {
  // Entries the source does not fill stay null, and the loop below writes no chunk for them.
  VStr *info[4] = {};
  const TagItem asked[] = {{kInfoTags[0], reinterpret_cast<uintptr_t>(&info[0])},
                           {kInfoTags[1], reinterpret_cast<uintptr_t>(&info[1])},
                           {kInfoTags[2], reinterpret_cast<uintptr_t>(&info[2])},
                           {kInfoTags[3], reinterpret_cast<uintptr_t>(&info[3])},
                           {TAG_END, 0}};
  if (!context.getAttr(source, asked)) return 0;
  if (!TV_BeginFORM(context.writer, kFTXT)) return 0;
  for (int i = 0; i < 4; ++i) {
    if (!info[i]) continue;
    if (!TV_BeginCHUNK(context.writer, kInfoChunks[i]) ||
        !TV_WriteDATA(context.writer, info[i]->text, info[i]->length) || !TV_EndCHUNK(context.writer))
      return 0;
  }

  Work work;
  work.text = TV_MHAlloc(context.app, 0, 0);
  uint32_t length = 0;
  // The reported length is held against the handle's real size, because both walks below read that
  // many bytes.
  if (!work.text || !context.readText(source, work.text, &length) || length > work.text->size) return 0;

  // "Amiga" holds Latin-1; a character beyond it makes the form UTF-8.
  bool wide = false;
  // A first pass that only picks the set: 0xFF still fits, while 0x100 or a typographic dash such
  // as 0x2013 stops the walk and makes the form wide.
  walkText(
      static_cast<const uint8_t *>(work.text->data), length,
      [&](uint32_t c) {
        wide = c >= 256;
        return !wide;
      },
      [](uint32_t) {});
  context.charset = TV_FindCharacterSet(context.app, CSET_NAMENUMBER(wide ? CSET_UTF8 : CSET_AMIGA));
  // Identifier 0 is what open_CSET reads back as the "Amiga" set; other sets go by their MIB
  // number.
  context.charsetId = wide ? static_cast<uint32_t>(TV_GetCharacterSetAttr(context.charset, CSETATTR_MIBEnum)) : 0;
  // The chunk is 32 bytes: the identifier with its highest byte first, whatever the machine's byte
  // order, and 28 zeros.
  uint8_t cset[32] = {};
  cset[0] = static_cast<uint8_t>(context.charsetId >> 24);
  cset[1] = static_cast<uint8_t>(context.charsetId >> 16);
  cset[2] = static_cast<uint8_t>(context.charsetId >> 8);
  cset[3] = static_cast<uint8_t>(context.charsetId);
  if (!TV_BeginCHUNK(context.writer, kCSET) || !TV_WriteDATA(context.writer, cset, sizeof cset) ||
      !TV_EndCHUNK(context.writer))
    return 0;

  // With a codec chosen, what it leaves in work.text is written in place of the text read above.
  // The set was picked before this step and is not picked again, so characters the codec brings in
  // beyond it depend on the fallback below.
  if (context.options.textcode[0] && context.instance->codecs) {
    tf::CodecTextBlock block{source, work.text, 0, 0, reinterpret_cast<uintptr_t>(context.charset)};
    if (!TV_DoModule(context.instance->codecs, MODCMD_Save, MODSUB_ENGINE_CODEC, &block, MODTAG_HostFunctions,
                     context.host, tf::kTagCodecName, context.options.textcode, TAG_END) ||
        block.length > work.text->size)
      return 0;
    length = block.length;
  }

  if (!TV_BeginCHUNK(context.writer, kCHRS)) return 0;
  work.conversion = TV_StartUnicodeToNativeConv(context.app, context.charset);
  if (work.conversion) TV_SetCSetConvAttr(work.conversion, CSETCONV_Strict, 1, TAG_END);
  tf::EncodedOutput<ChunkSink> out(ChunkSink{context.writer}, work.conversion);
  const FtxtSaveOptions &options = context.options;
  walkText(
      static_cast<const uint8_t *>(work.text->data), length,
      [&](uint32_t c) {
        // A character that put refuses is handed to putFallBack, with the dash and quote options
        // deciding about substitutes.
        if (work.conversion && !out.put(c)) tf::putFallBack(out, c, options.convertDash, options.convertQuote);
        // The walk goes on even after a failed write; failed() is asked once at the end.
        return true;
      },
      [&](uint32_t code) {
        // Only these commands leave a trace in the file; all others disappear together with their
        // payloads.
        if (code == kTab) out.put('\t');
        if (code == kNewPara || code == kNewLine) out.put('\n');
        if (code == kEndOfColumn || code == kEndOfPage) out.put('\f');
      });
  // Has to come before the chunk is closed, since bytes still collected in out belong to it, and
  // before failed(), so that this last write is counted too.
  out.flush();
  if (out.failed() || !TV_EndCHUNK(context.writer) || !TV_EndFORM(context.writer)) return 0;
  return 1;
}

uintptr_t save(apphandle app, const TagItem *tags) { return ff::save(app, tags, save_FTXT); }

}  // namespace talvenor::ftxt
