// ASCII: reading a plain text. The file's bytes are decoded one character
// at a time in the chosen set (through the set's own table when it has no
// routines of its own); tabs, line ends and form feeds become the text's
// structural commands, and typewriter quotes and runs of hyphens may
// become typographic ones. Characters are gathered and handed to the
// command string a run at a time. For a drawing the text goes into a new
// table's cell.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ascii.h"

namespace talvenor::ascii {

namespace tf = textfilter;

namespace {

constexpr uint32_t kTab = 10, kNewPara = 12, kEndOfPage = 15;
constexpr uint32_t kCommandFlags = 5;
constexpr uint32_t kResolveImport = 0x80000001u;
constexpr uint32_t kProgressStep = 101;
constexpr uint32_t kEnDash = 0x2013, kEmDash = 0x2014, kOpenSingle = 0x2018, kCloseSingle = 0x2019,
                   kOpenDouble = 0x201C, kCloseDouble = 0x201D;

using TableFunc = void *(*)(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags);
using CellFunc = void *(*)(void *table, int32_t column, int32_t row, int32_t columnspan, int32_t rowspan,
                           const TagItem *tags);

enum class Quote { kOpening, kClosing, kDigit };
enum class LineEnd { kNone, kLineFeed, kReturn };

// What one import makes, freed whatever becomes of it.
struct Work {
  uint8_t *bytes = nullptr;
  CommandStringBuilder *builder = nullptr;
  CSetConversion *conversion = nullptr;
  MHandle text = nullptr;
  ~Work() {
    TV_EndNativeToUnicodeConv(conversion);
    TV_AbortCommandString(builder);
    TV_MFree(bytes);
    TV_MHFree(text);
  }
};

// A set of one byte a character, read through its table: each byte's
// character as the command string holds it, when the character needs
// none of the stream's rules (its length is then nonzero).
struct PlainBytes {
  uint32_t code[256];
  uint8_t encoded[256][4];
  uint8_t length[256];
  PlainBytes(const uint32_t *table, const PlainTextOptions &options) {
    for (int b = 0; b < 256; ++b) {
      const uint32_t c = table[b];
      code[b] = c;
      std::memset(encoded[b], 0, sizeof encoded[b]);
      const bool ruled =
          c < 0x20 || (options.convertDash && c == '-') || (options.convertQuote && (c == '"' || c == '\''));
      length[b] = ruled || c > 0x1FFFFF ? 0 : static_cast<uint8_t>(TV_MakeVNUM(encoded[b], c));
    }
  }
};

class Decoder {
 public:
  Decoder(CommandStringBuilder *builder, const PlainTextOptions &options) : builder_(builder), options_(options) {}

  // Hands the characters gathered so far to the command string; false
  // when it cannot grow. A run of hyphens still open stays open.
  bool flush() {
    if (!staged_) return true;
    const uint32_t count = staged_;
    staged_ = 0;
    return TV_AddCommandDATA(builder_, staging_, count) != 0;
  }

  // The longest run from `cursor` to `end` of bytes whose characters need
  // none of the rules, taken at once; where the run stopped.
  const uint8_t *plainRun(const uint8_t *cursor, const uint8_t *end, const PlainBytes &plain) {
    if (hyphens_ || cursor == end || !plain.length[*cursor]) return cursor;
    uint8_t last = 0;
    while (cursor != end && plain.length[*cursor]) {
      if (staged_ > sizeof staging_ - VNUM_MAXBYTES && !flush()) return nullptr;
      last = *cursor++;
      std::memcpy(staging_ + staged_, plain.encoded[last], sizeof plain.encoded[last]);
      staged_ += plain.length[last];
    }
    lineHasText_ = true;
    quote_ = nextQuote(plain.code[last]);
    return cursor;
  }

  // One decoded character; false when the text cannot grow.
  bool take(uint32_t c) {
    if (options_.convertDash && c == '-') {
      ++hyphens_;
      return true;
    }
    if (!flushHyphens()) return false;
    if (c < 0x20) return control(c);
    if (options_.convertQuote && quote_ != Quote::kDigit) {
      if (c == '"') c = quote_ == Quote::kOpening ? kOpenDouble : kCloseDouble;
      if (c == '\'') c = quote_ == Quote::kOpening ? kOpenSingle : kCloseSingle;
    }
    if (!put(c)) return false;
    lineHasText_ = true;
    quote_ = nextQuote(c);
    return true;
  }

 private:
  static Quote nextQuote(uint32_t c) {
    if (c >= '0' && c <= '9') return Quote::kDigit;
    switch (c) {
      case ' ':
      case '(':
      case '-':
      case ':':
      case '>':
      case '[':
      case '{':
      case kOpenSingle:
      case kOpenDouble: return Quote::kOpening;
      default: return Quote::kClosing;
    }
  }

  bool flushHyphens() {
    if (!hyphens_) return true;
    const uint32_t count = hyphens_;
    hyphens_ = 0;
    if (count == 2) return put(kEnDash);
    if (count == 3) return put(kEmDash);
    for (uint32_t i = 0; i < count; ++i)
      if (!put('-')) return false;
    return true;
  }

  // One character as the command string holds it, gathered in the staging
  // buffer: a call into the framework for each would cost more than the
  // decoding.
  bool put(uint32_t c) {
    if (staged_ > sizeof staging_ - VNUM_MAXBYTES && !flush()) return false;
    if (c < 0x80)
      staging_[staged_++] = static_cast<uint8_t>(c);
    else
      staged_ += static_cast<uint32_t>(TV_MakeVNUM(staging_ + staged_, c));
    return true;
  }

  bool command(uint32_t code) {
    return flush() && TV_StartCommand(builder_, code, kCommandFlags) && TV_EndCommand(builder_);
  }

  // A line end that follows the other kind of line end is the second half
  // of a pair and is passed over.
  bool lineEnd(LineEnd kind) {
    const LineEnd other = kind == LineEnd::kLineFeed ? LineEnd::kReturn : LineEnd::kLineFeed;
    if (last_ == other) return true;
    last_ = kind;
    if (options_.lineHasLF && lineHasText_) {
      lineHasText_ = false;
      return put(' ');
    }
    lineHasText_ = true;
    return command(kNewPara);
  }

  bool control(uint32_t c) {
    quote_ = Quote::kOpening;
    switch (c) {
      case '\t': lineHasText_ = true; return command(kTab);
      case '\f': lineHasText_ = true; return command(kEndOfPage);
      case '\n': return lineEnd(LineEnd::kLineFeed);
      case '\r': return lineEnd(LineEnd::kReturn);
      default: return true;
    }
  }

  CommandStringBuilder *builder_;
  const PlainTextOptions &options_;
  uint32_t hyphens_ = 0;
  Quote quote_ = Quote::kOpening;
  LineEnd last_ = LineEnd::kNone;
  bool lineHasText_ = true;
  uint8_t staging_[4096];
  uint32_t staged_ = 0;
};

// Answers the alert over the bytes the set could not convert: false when
// the user chose to give the import up.
bool keepConverted(apphandle app, const TagItem *tags) {
  const char *buttons = alertText(0);
  const char *message = alertText(1);
  if (!buttons || !message) return false;
  auto *window = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODTAG_Window, 0));
  const uintptr_t args[] = {reinterpret_cast<uintptr_t>(message)};
  return TV_AlertRequesterA(app, window, ALERT_ERROR, "%s", buttons, args) != 0;
}

// A new table of one cell in the drawing; the cell, or the drawing when
// either cannot be made.
void *tableCell(const TagItem *tags, void *drawing) {
  auto newTable = tf::hostFunction<TableFunc>(tags, VLMHOST_NewTable);
  auto newCell = tf::hostFunction<CellFunc>(tags, VLMHOST_NewCell);
  const TagItem tableTags[] = {{0x800000C9u, 2}, {0x800000DEu, 2}, {TAG_END, 0}};
  void *table = newTable(drawing, 0, 0, 0, 0, tableTags);
  if (!table) return drawing;
  // One column and one row wide: the host's tables show no cell that
  // spans nothing.
  const TagItem cellTags[] = {{0x800000D0u, 0}, {0x800000D2u, 4}, {TAG_END, 0}};
  void *cell = newCell(table, 0, 0, 1, 1, cellTags);
  return cell ? cell : drawing;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  const bool tableMode = (TVModule_Tag(tags, MODTAG_SubTypes, 0) & MODSUB_FILTER_VECTOR) != 0;
  const auto *instance = reinterpret_cast<const tf::TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const bool hostFound = tf::hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData) &&
                         tf::hostFunction<tf::WriteTextFunc>(tags, VLMHOST_WriteText) &&
                         (!tableMode || (tf::hostFunction<VLMHost_AttrFunc>(tags, VLMHOST_SetAttr) &&
                                         tf::hostFunction<TableFunc>(tags, VLMHOST_NewTable) &&
                                         tf::hostFunction<CellFunc>(tags, VLMHOST_NewCell)));
  PlainTextOptions options{};
  if (!instance || !file || !hostFound) {
    // The panel's record is this call's to free, whatever becomes of it.
    TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0)));
    return 0;
  }
  if (!get_loadparam(app, tags, options)) return 0;
  auto resolve = tf::hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData);
  void *target = resolve(1, tableMode ? MODSUB_FILTER_VECTOR : MODSUB_FILTER_TEXT, kResolveImport, tags);
  if (!target) return 0;
  const uint32_t size = TV_GetFileSizeFH(file);
  if (!size) return 0;
  tf::Progress progress(tags, size);

  Work work;
  work.bytes = static_cast<uint8_t *>(TV_MAlloc(app, size));
  work.builder = work.bytes ? TV_BeginCommandString() : nullptr;
  if (!work.builder || !TV_SeekFile(file, 0, OSFILE_SEEK_START) || !TV_ReadFile(file, work.bytes, size)) return 0;

  work.conversion = TV_StartNativeToUnicodeConv(app, options.charset);
  if (work.conversion) {
    Decoder decoder(work.builder, options);
    const uint8_t *cursor = work.bytes;
    uint32_t remaining = size, sinceUpdate = 0;
    // A set of one byte a character is read through its table, as the
    // conversion would read it, a byte a step; a zero entry is a byte the
    // set cannot convert.
    const CharacterSetTable *set = work.conversion->set;
    const uint32_t *table = set && !set->tounicode ? set->table : nullptr;
    std::unique_ptr<PlainBytes> plain(table ? new (std::nothrow) PlainBytes(table, options) : nullptr);
    while (remaining) {
      if (plain) {
        // Runs stop at the progress steps, where the loop below would
        // report.
        const uint8_t *stop = cursor + std::min(remaining, kProgressStep - sinceUpdate);
        const uint8_t *after = decoder.plainRun(cursor, stop, *plain);
        if (!after) return 0;
        const auto taken = static_cast<uint32_t>(after - cursor);
        cursor = after;
        remaining -= taken;
        sinceUpdate += taken;
        if (sinceUpdate >= kProgressStep) {
          sinceUpdate = 0;
          if (progress.at(size - remaining)) return 0;
        }
        if (!remaining) break;
      }
      uint32_t code = 0;
      int32_t used = 1;
      if (table) {
        code = table[*cursor];
        if (!code) break;
      } else {
        used = TV_NativeToUnicodeConv(work.conversion, &code, cursor,
                                      static_cast<int32_t>(std::min<uint32_t>(remaining, INT32_MAX)));
        if (used <= 0 || static_cast<uint32_t>(used) > remaining) break;
      }
      cursor += used;
      remaining -= static_cast<uint32_t>(used);
      if (!decoder.take(code)) return 0;
      sinceUpdate += static_cast<uint32_t>(used);
      if (sinceUpdate >= kProgressStep) {
        sinceUpdate = 0;
        if (progress.at(size - remaining)) return 0;
      }
    }
    // A run of hyphens that ends the text is not written.
    if (!decoder.flush()) return 0;
    TV_EndNativeToUnicodeConv(work.conversion);
    work.conversion = nullptr;
    // A lone zero byte ends many a text file; anything else unread is the
    // user's to judge.
    if ((remaining > 1 || (remaining == 1 && *cursor != 0)) && !keepConverted(app, tags)) return 0;
  }
  progress.finish();

  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(work.builder, &length);
  work.builder = nullptr;
  work.text = string ? TV_MHAlloc(app, length, 0) : nullptr;
  if (work.text && length) std::memcpy(work.text->data, string, length);
  TV_MFree(string);
  if (!work.text) return 0;

  if (tableMode) target = tableCell(tags, target);
  tf::TextLoadParams params{};
  std::memcpy(params.textcode, options.textcode, sizeof params.textcode);
  if (params.textcode[0] && instance->codecs)
    return tf::deliverText(app, instance, params, tags, target, work.text, length) ? 1 : 0;
  if (!length) return 1;
  return tf::deliverText(app, instance, params, tags, target, work.text, length) ? 1 : 0;
}

}  // namespace talvenor::ascii
