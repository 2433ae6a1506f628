// iff-ftxt: reading an FTXT form. The shared walker finds the form among
// nested FORM and CAT containers and hands its chunks to the table below;
// CHRS and UTF8 chunks go through the character-stream conversion into a
// staging buffer and from there onto the gathered text, which the host (or
// a codec) receives only when the whole form was read.
#include <cstring>

#include "IffCommon.h"
#include "ftxt.h"

namespace talvenor::ftxt {

namespace tf = textfilter;
namespace ff = iffforeign;

namespace {

constexpr uint32_t kTab = 10, kNewPara = 12, kEndOfPage = 15;
constexpr uint32_t kCommandFlags = 5;
constexpr uint32_t kEnDash = 0x2013, kEmDash = 0x2014, kOpenSingle = 0x2018, kCloseSingle = 0x2019,
                   kOpenDouble = 0x201C, kCloseDouble = 0x201D;
constexpr uint32_t kEscape = 0x1B, kCsi = 0x9B, kDcs = 0x90, kStringTerminator = 0x9C, kOsc = 0x9D, kApc = 0x9F;

FtxtLoadState &ftxtState(ff::WalkState &state) { return static_cast<FtxtLoadState &>(state); }

// Appends bytes to the staging buffer, emptying it first when they would
// not fit: however long a run of hyphens, nothing is written past it.
bool stage(FtxtLoadState &state, const uint8_t *bytes, uint32_t count) {
  if (state.stagingCount + count > kStagingSize && !flushbuffer(state)) return false;
  std::memcpy(state.staging + state.stagingCount, bytes, count);
  state.stagingCount += count;
  state.stagingPos = state.stagingCount;
  return true;
}

bool stageNumber(FtxtLoadState &state, uint32_t number) {
  uint8_t bytes[VNUM_MAXBYTES];
  return stage(state, bytes, static_cast<uint32_t>(TV_MakeVNUM(bytes, number)));
}

// A command of no payload: a zero, its code, flags 5 and length 0.
bool stageCommand(FtxtLoadState &state, uint32_t code) {
  return stageNumber(state, 0) && stageNumber(state, code) && stageNumber(state, kCommandFlags) &&
         stageNumber(state, 0);
}

// The conversion of one chunk: its quote, line and hyphen states live as
// long as the chunk, and so does an ECMA-48 sequence being passed over.
class Converter {
 public:
  explicit Converter(FtxtLoadState &state) : state_(state), options_(state.options) {}

  bool take(uint32_t c) {
    if (skipped(c)) return true;
    if (options_.convertDash && c == '-') {
      ++hyphens_;
      openQuote_ = false;
      return true;
    }
    if (!hyphenRun()) return false;
    if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0) return printable(c);
    switch (c) {
      case '\t': return command(kTab);
      case '\f': return command(kEndOfPage);
      case '\n':
        if (options_.lineHasLF && lineStart_) {
          openQuote_ = true;
          lineStart_ = false;
          return stageNumber(state_, ' ');
        }
        return command(kNewPara);
      case kEscape: sequence_ = Sequence::kEscape; break;
      case kCsi: sequence_ = Sequence::kControl; break;
      case kDcs:
      case kOsc:
      case kOsc + 1:
      case kApc: sequence_ = Sequence::kString; break;
      default: break;  // every other control character is dropped
    }
    openQuote_ = true;
    return true;
  }

  // The run of hyphens the chunk ends with counts as any other.
  bool finish() { return hyphenRun(); }

 private:
  enum class Sequence { kNone, kEscape, kControl, kString };

  // Passes over the characters of an ECMA-48 sequence; a character that
  // does not belong to it ends the sequence and is taken as it comes.
  bool skipped(uint32_t c) {
    switch (sequence_) {
      case Sequence::kNone: return false;
      case Sequence::kEscape:
        if (c >= 0x20 && c <= 0x2F) return true;
        sequence_ = Sequence::kNone;
        return c >= 0x30 && c <= 0x7E;
      case Sequence::kControl:
        if (c >= 0x20 && c <= 0x3F) return true;
        sequence_ = Sequence::kNone;
        return c >= 0x40 && c <= 0x7E;
      case Sequence::kString:
        if ((c >= 0x20 && c <= 0x2F) || (c >= 0xA0 && c <= 0xFF)) return true;
        sequence_ = Sequence::kNone;
        return c == kStringTerminator;
    }
    return false;
  }

  bool hyphenRun() {
    const uint32_t count = hyphens_;
    hyphens_ = 0;
    if (count == 2) return stageNumber(state_, kEnDash);
    if (count == 3) return stageNumber(state_, kEmDash);
    for (uint32_t i = 0; i < count; ++i)
      if (!stageNumber(state_, '-')) return false;
    return true;
  }

  bool printable(uint32_t c) {
    if (options_.convertQuote && c == '"') c = openQuote_ ? kOpenDouble : kCloseDouble;
    if (options_.convertQuote && c == '\'') c = openQuote_ ? kOpenSingle : kCloseSingle;
    openQuote_ = c == ' ';
    lineStart_ = true;
    return stageNumber(state_, c);
  }

  bool command(uint32_t code) {
    openQuote_ = true;
    lineStart_ = true;
    return stageCommand(state_, code);
  }

  FtxtLoadState &state_;
  const FtxtLoadOptions &options_;
  bool openQuote_ = true;
  bool lineStart_ = true;
  uint32_t hyphens_ = 0;
  Sequence sequence_ = Sequence::kNone;
};

// ------------------------------------------------------------- chunks

int32_t open_CSET(ff::WalkState &walk, uint32_t length) {
  FtxtLoadState &state = ftxtState(walk);
  uint32_t id = 0;
  // The 28 bytes after the identifier are the writer's zeros; the walk
  // passes over them.
  if (length < 4 || !ff::readU32(state.file, id)) return 0;
  CharacterSetTable *set = nullptr;
  if (id == 0 || id == 1) {
    set = TV_FindCharacterSet(state.app, CSET_NAMENUMBER(id == 0 ? CSET_AMIGA : CSET_UTF8 + 1));
    if (!set) return 0;
  } else {
    List *sets = TV_CreateListA(state.app, nullptr);
    if (!sets) return 0;
    TV_GetCharacterSetsList(state.app, sets, nullptr);
    for (void *node = TV_FirstNode(sets); node && !set; node = TV_NextNode(node)) {
      auto *candidate = reinterpret_cast<CharacterSetTable *>(TV_GetNodeAttr(node, NODEATTR_UserData));
      if (TV_GetCharacterSetAttr(candidate, CSETATTR_MIBEnum) == id) set = candidate;
    }
    TV_FreeList(sets);
    // An identifier no loaded set carries leaves the set as it was.
    if (!set) return 1;
  }
  state.charset = set;
  state.charsetId = id;
  return 1;
}

int32_t open_CHRS(ff::WalkState &walk, uint32_t length) {
  FtxtLoadState &state = ftxtState(walk);
  return state.utf8Read ? 1 : load_text(state, length, state.charset);
}

// Text of CHRS chunks before the first UTF8 chunk is dropped, and CHRS
// chunks after it are passed over.
int32_t open_UTF8(ff::WalkState &walk, uint32_t length) {
  FtxtLoadState &state = ftxtState(walk);
  CharacterSetTable *utf8 = TV_FindCharacterSet(state.app, CSET_NAMENUMBER(CSET_UTF8 + 1));
  if (!utf8) return 0;
  if (!state.utf8Read) {
    if (!TV_MHRealloc(state.text, 0)) return 0;
    state.length = 0;
    state.utf8Read = true;
  }
  return load_text(state, length, utf8);
}

// The information chunks are the native filters' own readers; what they
// set is kept in the state, so that a form that fails to read leaves the
// target as it was.
const iff::FilterTraits kTraits{kFTXT, MODSUB_FILTER_TEXT, 0, 0, 0, 0, nullptr, nullptr};

int32_t keepInfo(void *node, const TagItem *tags) {
  auto &state = *static_cast<FtxtLoadState *>(node);
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) {
    const auto *text = reinterpret_cast<const VStr *>(item->ti_Data);
    if (text)
      state.info.emplace_back(item->ti_Tag, std::string(reinterpret_cast<const char *>(text->text), text->length));
  }
  return 1;
}

template <int32_t (*Reader)(iff::LoadContext &, uint32_t)>
int32_t info(ff::WalkState &walk, uint32_t length) {
  FtxtLoadState &state = ftxtState(walk);
  iff::LoadContext context;
  context.app = state.app;
  context.file = state.file;
  context.host = state.host;
  context.traits = &kTraits;
  context.target = &state;
  context.setAttr = keepInfo;
  return Reader(context, length);
}

bool setInfo(FtxtLoadState &state) {
  for (const auto &[tag, bytes] : state.info) {
    iff::OwnedVStr text(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const TagItem set[] = {{tag, reinterpret_cast<uintptr_t>(text.get())}, {TAG_END, 0}};
    if (!state.setAttr(state.target, set)) return false;
  }
  return true;
}

const ff::ChunkEntry kChunks[] = {
    {IFF_ID('F', 'O', 'R', 'M'), ff::open_FORM},
    {kCHRS, open_CHRS},
    {kUTF8, open_UTF8},
    {kCSET, open_CSET},
    {iff::kNAME, info<iff::open_NAME>},
    {iff::kANNO, info<iff::open_ANNO>},
    {iff::kAUTH, info<iff::open_AUTH>},
    {iff::kCOPY, info<iff::open__C_b>},
    {0, nullptr},
};

// Nested forms are passed over whole.
const ff::ChunkEntry kForms[] = {{0, nullptr}};

void copyCodec(char (&to)[tf::kCodecNameSize], const char *from) {
  std::memset(to, 0, sizeof to);
  if (from) std::memcpy(to, from, strnlen(from, tf::kCodecNameSize - 1));
}

struct Cleanup {
  FtxtLoadState &state;
  ~Cleanup() {
    TV_MHFree(state.chunk);
    TV_MHFree(state.text);
  }
};

}  // namespace

int32_t flushbuffer(FtxtLoadState &state) {
  const uint64_t grown = uint64_t{state.length} + state.stagingCount;
  if (grown > UINT32_MAX || !TV_MHRealloc(state.text, static_cast<size_t>(grown))) {
    TV_MHFree(state.chunk);
    state.chunk = nullptr;
    return 0;
  }
  std::memcpy(static_cast<uint8_t *>(state.text->data) + state.length, state.staging, state.stagingCount);
  state.length = static_cast<uint32_t>(grown);
  state.stagingCount = state.stagingPos = 0;
  if (state.progress) {
    TV_BusyRequester(state.progress, BUSYREQ_SET, PROGREQ_Total, state.progressMax, PROGREQ_Current,
                     state.progressPos + (state.chunkLength - state.chunkLeft), TAG_END);
    if (TV_BusyRequester(state.progress, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END)) {
      TV_MHFree(state.chunk);
      state.chunk = nullptr;
      return 0;
    }
  }
  return 1;
}

int32_t load_text(FtxtLoadState &state, uint32_t length, CharacterSetTable *set) {
  // A chunk that claims more than the file holds is not read at all.
  const uint32_t position = TV_GetFilePos(state.file), size = TV_GetFileSizeFH(state.file);
  if (position > size || length > size - position) return 0;
  state.chunk = TV_MHAlloc(state.app, length, 0);
  if (!state.chunk || (length && !TV_ReadFile(state.file, state.chunk->data, length))) {
    TV_MHFree(state.chunk);
    state.chunk = nullptr;
    return 0;
  }
  state.chunkLength = state.chunkLeft = length;
  state.stagingCount = state.stagingPos = 0;
  CSetConversion *conversion = TV_StartNativeToUnicodeConv(state.app, set);
  bool done = true;
  if (conversion) {
    Converter converter(state);
    const auto *cursor = static_cast<const uint8_t *>(state.chunk->data);
    while (done && state.chunkLeft) {
      uint32_t code = 0;
      const int32_t used = TV_NativeToUnicodeConv(conversion, &code, cursor, static_cast<int32_t>(state.chunkLeft));
      if (used <= 0 || static_cast<uint32_t>(used) > state.chunkLeft) break;
      cursor += used;
      state.chunkLeft -= static_cast<uint32_t>(used);
      done = converter.take(code) && (state.stagingCount < kStagingFlush || flushbuffer(state));
    }
    done = done && converter.finish();
    TV_EndNativeToUnicodeConv(conversion);
  }
  done = done && (state.stagingCount == 0 || flushbuffer(state));
  TV_MHFree(state.chunk);
  state.chunk = nullptr;
  return done ? 1 : 0;
}

void get_loadparam(apphandle app, const TagItem *tags, FtxtLoadOptions &options) {
  options.convertQuote = 1;
  options.convertDash = 1;
  options.lineHasLF = 0;
  options.retainFormat = 1;
  copyCodec(options.textcode, nullptr);
  if (auto *chosen = reinterpret_cast<FtxtLoadOptions *>(TVModule_Tag(tags, MODTAG_Options, 0))) {
    chosen->textcode[tf::kCodecNameSize - 1] = 0;
    options = *chosen;
    TV_MFree(chosen);
  }
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, tf::kTagArgumentCount, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, tf::kTagArguments, 0));
  if (words && count >= 2) {
    uintptr_t slots[5] = {options.convertQuote, options.convertDash, options.lineHasLF, options.retainFormat, 0};
    TV_ParseArg(app, count, words, slots, "CONVERTQUOTE+B,CONVERTDASH+B,LINEHASLF+B,RETAINFORMAT+B,TEXTCODE+S");
    options.convertQuote = slots[0] ? 1 : 0;
    options.convertDash = slots[1] ? 1 : 0;
    options.lineHasLF = slots[2] ? 1 : 0;
    options.retainFormat = slots[3] ? 1 : 0;
    if (const auto *name = reinterpret_cast<const char *>(slots[4])) copyCodec(options.textcode, name);
  }
  if (const TagItem *plain = OS_FindTagItem(tf::kTagPlainText, tags)) options.retainFormat = plain->ti_Data ? 0 : 1;
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, tf::kTagRecordCommand, 0));
  ff::recordSwitch(command, "CONVERTQUOTE", options.convertQuote);
  ff::recordSwitch(command, "CONVERTDASH", options.convertDash);
  ff::recordSwitch(command, "LINEHASLF", options.lineHasLF);
  ff::recordCodec(command, options.textcode);
}

uintptr_t load(apphandle app, const TagItem *tags) {
  FtxtLoadState state;
  const auto *instance = reinterpret_cast<const tf::TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  state.app = app;
  state.file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  state.host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  state.resolve = tf::hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData);
  state.writeText = tf::hostFunction<tf::WriteTextFunc>(tags, VLMHOST_WriteText);
  state.setAttr = tf::hostFunction<VLMHost_AttrFunc>(tags, VLMHOST_SetAttr);
  if (!instance || !state.file || !state.host || !OS_FindTagItem(MODTAG_Object, tags) || !state.resolve ||
      !state.writeText || !state.setAttr) {
    // The panel's record is this call's to free, whatever becomes of it.
    TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0)));
    return 0;
  }
  get_loadparam(app, tags, state.options);
  state.target = state.resolve(1, MODSUB_FILTER_TEXT, 0x80000001u, tags);
  uint32_t length = 0;
  if (!state.target || !ff::readU32(state.file, state.container) || !ff::readU32(state.file, length)) return 0;
  state.charset = TV_FindCharacterSet(app, CSET_NAMENUMBER(CSET_AMIGA));
  state.text = TV_MHAlloc(app, 0, 0);
  Cleanup cleanup{state};
  if (!state.text) return 0;
  state.progress = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0));
  if (state.progress) TV_BusyRequester(state.progress, BUSYREQ_OPEN, TAG_END);
  state.formType = kFTXT;
  state.chunks = kChunks;
  state.forms = kForms;
  if (!ff::recursive_load(state, length)) {
    // A file that holds no FTXT form imports nothing; a walk that failed,
    // by a read error, a chunk or a cancel, fails the import.
    return state.entered || state.readFailed ? 0 : 1;
  }
  if (!setInfo(state)) return 0;
  tf::TextLoadParams params{};
  copyCodec(params.textcode, state.options.textcode);
  if (!(params.textcode[0] && instance->codecs) && !state.length) return 1;
  return tf::deliverText(app, instance, params, tags, state.target, state.text, state.length) ? 1 : 0;
}

}  // namespace talvenor::ftxt
