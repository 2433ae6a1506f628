// Reading the native forms: exact reads inside a part, the chunk walker, the
// search for the filter's form in a file, and the chunks every native form
// shares. A reader trusts no size it reads: each is checked against what
// remains of its part and of the file before anything is read or made.
#include <algorithm>
#include <cstring>

#include "IffCommon.h"

namespace talvenor::iff {

namespace {

// Forms nested deeper than this are passed over: no file of ours nests
// nearly so deep, and a hostile one must not exhaust the stack.
constexpr int kMaxDepth = 64;

// The node that takes names, notes, the file link and extension records. A filter without its own
// hook gets them on the context's target.
void *informationTarget(LoadContext &context) {
  return context.traits->informationTarget ? context.traits->informationTarget(context) : context.target;
}

// The node that owns revisions, variables and tags; it has its own hook because a filter may keep
// these lists on another node than its texts.
void *listTarget(LoadContext &context) {
  return context.traits->listTarget ? context.traits->listTarget(context) : context.target;
}

// The position is taken in 64 bits because callers add a size read from the file to an offset, and
// that sum must not wrap to a small, valid-looking place. The seek call takes a signed 32-bit
// offset, so anything above INT32_MAX is refused before the cast.
bool seekTo(FileHandle *file, uint64_t position) {
  return position <= INT32_MAX && TV_SeekFile(file, static_cast<int32_t>(position), OSFILE_SEEK_START);
}

// Progress of a form begins once its size is known.
void beginFormProgress(LoadContext &context, uint32_t remaining) {
  Progress &progress = context.progress;
  progress.total = remaining;
  progress.done = 0;
  // Without a given range the bar counts the form's own bytes: range equals total, and the share
  // in stepProgress comes out as done itself.
  if (!progress.rangeGiven) progress.range = remaining;
  if (!progress.requester) return;
  // A shared bar belongs to the outer load, which has set its total; only the current position may
  // be moved here.
  if (progress.shared) {
    TV_BusyRequester(progress.requester, BUSYREQ_SET, PROGREQ_Current, progress.base, TAG_END);
  } else {
    TV_BusyRequester(progress.requester, BUSYREQ_SET, PROGREQ_Total, progress.total, PROGREQ_Current, progress.base,
                     TAG_END);
  }
}

// Picks the bar for this load: its own when MODTAG_Progress names one, else the caller's.
// loadNested passes MODTAG_Progress as 0, so a nested load goes on to the shared tags. With
// neither, the requester stays null and progress is only counted.
void startProgress(LoadContext &context, const TagItem *tags) {
  Progress &progress = context.progress;
  progress = Progress{};
  if (void *own = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0))) {
    progress.requester = own;
    TV_BusyRequester(own, BUSYREQ_OPEN, TAG_END);
    return;
  }
  progress.requester = reinterpret_cast<void *>(TVModule_Tag(tags, kTagSharedProgress, 0));
  if (!progress.requester) return;
  progress.shared = true;
  progress.base = static_cast<uint32_t>(TVModule_Tag(tags, kTagProgressBase, 0));
  // The tag is looked up rather than read with a default of 0, because a given range of 0 differs
  // from none: a nested part whose share rounds down to 0 must keep it, not have beginFormProgress
  // replace it with its byte count.
  if (const TagItem *range = OS_FindTagItem(kTagProgressRange, tags)) {
    progress.range = static_cast<uint32_t>(range->ti_Data);
    progress.rangeGiven = true;
  }
}

// Depth-first search for the first form of the filter's type. The file stands just after the size
// field, and size counts the four type bytes read here. A result of 1 ends the whole search; when
// a nested form fails, the search goes on with the part after it.
int32_t recursiveLoad(LoadContext &context, uint32_t size, int32_t (*readForm)(LoadContext &, uint32_t), int depth) {
  uint32_t type = 0;
  if (size < 4 || !readU32(context.file, type)) return 0;
  if (type == context.traits->formType) {
    beginFormProgress(context, size - 4);
    return readForm(context, size - 4);
  }
  // The size less the type's four bytes, rounded up to even: size 11 leaves 7, so (11 - 3) & ~1 =
  // 8. The test for size < 4 above keeps the subtraction from wrapping.
  uint32_t remaining = (size - 3) & ~1u;
  while (remaining >= 8) {
    uint8_t header[8];
    if (!readExact(context.file, header, sizeof header)) return 0;
    const uint32_t id = getU32(header), partSize = getU32(header + 4);
    // Header and padded data together: a part of 5 bytes takes (5 + 9) & ~1 = 14, which is 8 + 6.
    // The sum is made in 64 bits so that a size near 0xFFFFFFFF cannot wrap, and is held to what
    // remains so that the loop ends.
    remaining -= static_cast<uint32_t>(std::min<uint64_t>(remaining, (uint64_t{partSize} + 9) & ~uint64_t{1}));
    const uint32_t start = TV_GetFilePos(context.file);
    // Only FORM and CAT parts are entered. At the depth limit they are stepped over like any other
    // chunk.
    if ((id == kFORM || id == kCAT) && depth < kMaxDepth && recursiveLoad(context, partSize, readForm, depth + 1) == 1)
      return 1;
    // Counted from the part's start, since the recursion may have stopped anywhere inside it.
    if (!seekTo(context.file, start + paddedSize(partSize))) return 0;
  }
  return 0;
}

// The same walk as recursiveLoad, but it only looks for the type and changes nothing except the
// file position. A failed read or seek answers no. The two walks must stay in step, or a file
// could be accepted here and then not found by the load.
int32_t recursiveCheck(FileHandle *file, uint32_t size, uint32_t formType, int depth) {
  uint32_t type = 0;
  if (size < 4 || !readU32(file, type)) return MODCHECK_NO;
  if (type == formType) return MODCHECK_YES;
  uint32_t remaining = (size - 3) & ~1u;
  while (remaining >= 8) {
    uint8_t header[8];
    if (!readExact(file, header, sizeof header)) return MODCHECK_NO;
    const uint32_t id = getU32(header), partSize = getU32(header + 4);
    remaining -= static_cast<uint32_t>(std::min<uint64_t>(remaining, (uint64_t{partSize} + 9) & ~uint64_t{1}));
    const uint32_t start = TV_GetFilePos(file);
    if ((id == kFORM || id == kCAT) && depth < kMaxDepth &&
        recursiveCheck(file, partSize, formType, depth + 1) == MODCHECK_YES)
      return MODCHECK_YES;
    if (!seekTo(file, start + paddedSize(partSize))) return MODCHECK_NO;
  }
  return MODCHECK_NO;
}

}  // namespace

// ------------------------------------------------------------ byte order

uint16_t getU16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }
// The same 16 bits read as signed: FF FE gives -2.
int16_t getI16(const uint8_t *bytes) { return static_cast<int16_t>(getU16(bytes)); }
// Each byte is widened before its shift; a first byte of 0x80 or more shifted by 24 as a plain int
// would reach the sign bit. Bytes 00 00 01 02 give 258.
uint32_t getU32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}
int32_t getI32(const uint8_t *bytes) { return static_cast<int32_t>(getU32(bytes)); }

// Most significant byte first, the order getU16 reads: 0x0102 is stored as 01 02.
void putU16(uint8_t *bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}
// High half first, so getU32 reads back the same value.
void putU32(uint8_t *bytes, uint32_t value) {
  putU16(bytes, static_cast<uint16_t>(value >> 16));
  putU16(bytes + 2, static_cast<uint16_t>(value));
}

// ----------------------------------------------------------------- texts

OwnedVStr::OwnedVStr(const void *text, uint32_t length) : block_((sizeof(uint32_t) + length + 1 + 3) / 4, 0) {
  get()->length = length;
  // With length 0 the pointer may be null, as write_FILE passes it for a missing filter name. The
  // block starts as zeros with room for one byte after the text, so the text ends in a NUL: 5
  // characters need (4 + 5 + 1 + 3) / 4 = 3 words.
  if (length) std::memcpy(get()->text, text, length);
}

// --------------------------------------------------------------- reading

bool readExact(FileHandle *file, void *buffer, uint32_t length) {
  // A short read is a failure even when the call itself succeeds. Length 0 succeeds without
  // touching the file, so an empty vector's data pointer may be passed.
  uint32_t count = 0;
  return length == 0 || (TV_ReadFileV(file, buffer, length, &count) && count == length);
}

// For records that grew over time: what the file has is read and the rest is zero. With 4 bytes
// available and 8 wanted, the last 4 are zero. Bytes beyond length stay unread, for the walker to
// step over.
bool readFixed(FileHandle *file, uint32_t available, void *out, uint32_t length) {
  const uint32_t taken = std::min(available, length);
  std::memset(static_cast<uint8_t *>(out) + taken, 0, length - taken);
  return readExact(file, out, taken);
}

// The value is set only when both bytes arrive; on failure it keeps what the caller put there.
bool readU16(FileHandle *file, uint16_t &value) {
  uint8_t bytes[2];
  if (!readExact(file, bytes, sizeof bytes)) return false;
  value = getU16(bytes);
  return true;
}

bool readU32(FileHandle *file, uint32_t &value) {
  uint8_t bytes[4];
  if (!readExact(file, bytes, sizeof bytes)) return false;
  value = getU32(bytes);
  return true;
}

// Turned into an absolute position so that the sum is made in 64 bits and passes the range test in
// seekTo.
bool skipBytes(FileHandle *file, uint64_t count) { return seekTo(file, TV_GetFilePos(file) + count); }

// A size the file cannot hold is refused before any memory is taken for it.
bool readAll(FileHandle *file, uint32_t size, std::vector<uint8_t> &out) {
  const uint32_t position = TV_GetFilePos(file);
  const uint32_t fileSize = TV_GetFileSizeFH(file);
  // The position is tested first, so that the subtraction cannot wrap. At 90 in a file of 100
  // bytes, a size of 10 passes and 11 is refused.
  if (position > fileSize || size > fileSize - position) return false;
  out.resize(size);
  return readExact(file, out.data(), size);
}

// The in-memory counterpart of readFixed. The count returned is how far the caller's cursor moves:
// a 10-byte record read into 12 fixed bytes gives 10, which puts the cursor at the end, so the
// texts after the fixed part are taken as absent.
size_t takeFixed(const std::vector<uint8_t> &bytes, void *out, size_t length) {
  const size_t taken = std::min(bytes.size(), length);
  std::memset(out, 0, length);
  if (taken) std::memcpy(out, bytes.data(), taken);
  return taken;
}

// A text with a 16-bit count, read at the file position with no pad byte after it. The output
// changes only on success.
bool readvstr(FileHandle *file, OwnedVStr &out) {
  uint16_t length = 0;
  if (!readU16(file, length)) return false;
  std::vector<uint8_t> bytes;
  if (!readAll(file, length, bytes)) return false;
  out = OwnedVStr(bytes.data(), length);
  return true;
}

// The same text taken from memory. The cursor moves past count and text on success and stays put
// on failure. With 5 bytes left, a count of 3 fits and a count of 4 is refused.
bool takevstr(const uint8_t *&cursor, const uint8_t *end, OwnedVStr &out) {
  if (end - cursor < 2) return false;
  const uint16_t length = getU16(cursor);
  if (end - cursor - 2 < length) return false;
  out = OwnedVStr(cursor + 2, length);
  cursor += 2 + length;
  return true;
}

// -------------------------------------------------------------- the walk

int32_t beginCall(CallContext &context, apphandle app, const TagItem *tags, const FilterTraits &traits,
                  std::span<const uint32_t> required, uint32_t operation) {
  // Shared start of loads and saves. The context is filled before anything can fail, but the
  // target is set only at the end, so a caller may go on only after a result of 1.
  context.app = app;
  context.tags = tags;
  context.traits = &traits;
  context.window = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODTAG_Window, 0));
  context.file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  context.host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  // A window may be missing; the file and the host's function table may not.
  if (!context.file || !context.host) return 0;
  // Some host functions are called later without a test, such as setAttr in openVSTR and getAttr
  // in save_info, so a filter that uses those paths must name them in its required list.
  for (uint32_t id : required) {
    if (!TV_FindModuleFunc(context.host, id)) {
      TV_dprintf(app, "native filter: the host lacks function %u\n", static_cast<unsigned>(id));
      return 0;
    }
  }
  auto resolve = hostFunction<VLMHost_NewResolveFunc>(context.host, VLMHOST_NewResolveData);
  // The host picks the object to work on from the filter's data kind and the operation; without
  // one there is nothing to load into or save from.
  context.target = resolve ? resolve(1, traits.dataKind, operation, tags) : nullptr;
  return context.target ? 1 : 0;
}

int32_t beginLoad(LoadContext &context, apphandle app, const TagItem *tags, const FilterTraits &traits,
                  std::span<const uint32_t> required) {
  if (!beginCall(context, app, tags, traits, required, MODCMD_Load)) return 0;
  // Functions the filter did not require may be null here; the readers of revisions, variables,
  // tags and object data test theirs before use.
  context.setAttr = hostFunction<VLMHost_AttrFunc>(context.host, VLMHOST_SetAttr);
  context.newRevision = hostFunction<NewRevisionFunc>(context.host, VLMHOST_NewRevision);
  context.newTag = hostFunction<NewTagFunc>(context.host, VLMHOST_NewTag);
  context.newVariable = hostFunction<NewVariableFunc>(context.host, kHostNewVariable);
  context.loadObjectData = hostFunction<LoadObjectDataFunc>(context.host, VLMHOST_LoadObjectData);
  // A form is taken as version 1 until its VERS chunk says otherwise, so tag data that comes
  // before VERS, or in a form without one, goes through the old conversion.
  context.version = 1;
  context.revision = 0;
  startProgress(context, tags);
  return 1;
}

// Moves the bar and asks whether the user cancelled; false means stop, and parseForm then fails
// the load. Without a requester it always says go on.
bool stepProgress(LoadContext &context) {
  Progress &progress = context.progress;
  if (!progress.requester) return true;
  // Computed in float because done times range can pass 32 bits. With 500 of 2000 bytes done, a
  // range of 100 and a base of 40, the bar shows 40 + 25 = 65. A total of 0 gives no division.
  const float share = progress.total ? static_cast<float>(progress.done) * static_cast<float>(progress.range) /
                                           static_cast<float>(progress.total)
                                     : 0.0f;
  TV_BusyRequester(progress.requester, BUSYREQ_SET, PROGREQ_Current, progress.base + static_cast<uint32_t>(share),
                   TAG_END);
  const TagItem asked[] = {{PROGREQ_Cancelled, 0}, {TAG_END, 0}};
  return TV_BusyRequesterA(progress.requester, BUSYREQ_GET, asked) == 0;
}

namespace {

// An IFF id is four characters from space to tilde, the first no space: a
// header holding anything else is damage, not a chunk whose size can be
// trusted, and the form cannot be read.
bool isChunkId(const uint8_t *id) {
  if (id[0] == ' ') return false;
  return std::all_of(id, id + 4, [](uint8_t c) { return c >= ' ' && c <= '~'; });
}

}  // namespace

// Fewer than a header's bytes at the end of a form are padding, not a chunk:
// reading a header there would read the next part's bytes.
int32_t parseForm(LoadContext &context, const ChunkEntry *table, uint32_t remaining) {
  FileHandle *file = context.file;
  // Each turn reads one chunk. The table ends with an entry whose id is 0, and a chunk not found
  // in it is stepped over, so newer chunks do not stop a load.
  while (remaining > 0) {
    if (!stepProgress(context)) return 0;
    if (remaining < 8) return skipBytes(file, remaining) ? 1 : 0;
    uint8_t header[8];
    if (!readExact(file, header, sizeof header)) return 0;
    if (!isChunkId(header)) {
      TV_dprintf(context.app, "native filter: a damaged chunk header ends the load\n");
      return 0;
    }
    remaining -= 8;
    const uint32_t id = getU32(header), size = getU32(header + 4);
    // A chunk that claims more than its form holds ends the walk, but not as a failure: its reader
    // is not called, and what was loaded so far is kept.
    if (size > remaining) {
      const uint64_t rest = paddedSize(remaining);
      skipBytes(file, rest);
      context.progress.done += static_cast<uint32_t>(rest);
      return 1;
    }
    const uint32_t start = TV_GetFilePos(file);
    const ChunkEntry *entry = table;
    while (entry->id && entry->id != id) ++entry;
    // A reader may leave part of its chunk unread, since the seek below starts from the noted
    // position. Only its 0 fails the form.
    if (entry->id && !entry->open(context, size)) return 0;
    const uint64_t end = uint64_t{start} + size;
    // The position itself is rounded up to even: data from 20 with size 5 ends at 25, and the next
    // header is read at 26.
    if (!seekTo(file, end + (end & 1u))) return 0;
    context.progress.done += static_cast<uint32_t>((uint64_t{size} + 9) & ~uint64_t{1});
    // Held to what remains because the last chunk may lack its pad byte: 5 bytes left and a size
    // of 5 would otherwise subtract 6 and wrap.
    remaining -= static_cast<uint32_t>(std::min<uint64_t>(remaining, paddedSize(size)));
  }
  return 1;
}

// Expects the file at the outer header. The outer id is read but not tested; the type that follows
// the size decides.
int32_t loadForm(LoadContext &context, int32_t (*readForm)(LoadContext &, uint32_t)) {
  uint32_t id = 0, size = 0;
  if (!readU32(context.file, id) || !readU32(context.file, size)) return 0;
  return recursiveLoad(context, size, readForm, 0);
}

// Answers from the header bytes when the outermost form is already the right type, and only
// otherwise walks the file.
uintptr_t checkForm(const TagItem *tags, uint32_t formType) {
  const auto *header = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  if (!header || TVModule_Tag(tags, MODTAG_HeaderLength, 0) < 13) return MODCHECK_NO;
  const uint32_t first = getU32(header);
  if (first != kFORM && first != kCAT) return MODCHECK_NO;
  if (getU32(header + 8) == formType) return MODCHECK_YES;
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  // The header shows a container of another type that may hold the form deeper down; without a
  // file that cannot be settled.
  if (!file) return MODCHECK_MAYBE;
  uint32_t id = 0, size = 0;
  uintptr_t answer = MODCHECK_NO;
  if (TV_SeekFile(file, 0, OSFILE_SEEK_START) && readU32(file, id) && readU32(file, size))
    answer = recursiveCheck(file, size, formType, 0);
  // Put back to the start whatever the answer, as the walk leaves the file anywhere.
  TV_SeekFile(file, 0, OSFILE_SEEK_START);
  return answer;
}

// Walks the small records inside a chunk, each with a 16-bit id and a 16-bit size. A record that
// overruns the chunk, or fewer than 4 bytes at the end, finishes the walk with success; a
// callback's 0 fails it. The callback may read less than its record.
int32_t forEachPunk(LoadContext &context, uint32_t size,
                    const std::function<int32_t(uint16_t id, uint32_t size)> &each) {
  uint32_t remaining = size;
  while (remaining >= 4) {
    uint8_t header[4];
    if (!readExact(context.file, header, sizeof header)) return 0;
    remaining -= 4;
    const uint16_t id = getU16(header), punkSize = getU16(header + 2);
    if (punkSize > remaining) return 1;
    const uint32_t start = TV_GetFilePos(context.file);
    if (!each(id, punkSize)) return 0;
    if (!seekTo(context.file, start + paddedSize(punkSize))) return 0;
    remaining -= static_cast<uint32_t>(std::min<uint64_t>(remaining, paddedSize(punkSize)));
  }
  return 1;
}

// ------------------------------------------------------ the shared chunks

int32_t openVSTR(LoadContext &context, uint32_t size, uint32_t tag) {
  // The chunk has no count of its own: all of its bytes are the text.
  std::vector<uint8_t> bytes;
  if (!readAll(context.file, size, bytes)) return 0;
  OwnedVStr text(bytes.data(), size);
  const TagItem set[] = {{tag, reinterpret_cast<uintptr_t>(text.get())}, {TAG_END, 0}};
  return context.setAttr(informationTarget(context), set) ? 1 : 0;
}

// The four text chunks differ only in the attribute they set.
int32_t open_NAME(LoadContext &context, uint32_t size) { return openVSTR(context, size, kAttrName); }
int32_t open_ANNO(LoadContext &context, uint32_t size) { return openVSTR(context, size, kAttrDescription); }
int32_t open_AUTH(LoadContext &context, uint32_t size) { return openVSTR(context, size, kAttrAuthor); }
int32_t open__C_b(LoadContext &context, uint32_t size) { return openVSTR(context, size, kAttrCopyright); }

// Older files end the chunk after the path: their filter name is empty.
int32_t open_FILE(LoadContext &context, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!readAll(context.file, size, bytes)) return 0;
  uint8_t fixed[12] = {};
  const uint8_t *cursor = bytes.data() + takeFixed(bytes, fixed, sizeof fixed);
  const uint8_t *end = bytes.data() + bytes.size();
  OwnedVStr path, filter;
  // A missing text is allowed and stays empty, but one that has begun and runs past the chunk
  // fails the load.
  if (cursor < end && !takevstr(cursor, end, path)) return 0;
  if (cursor < end && !takevstr(cursor, end, filter)) return 0;
  // The link borrows the path's characters, so path must outlive the setAttr call below.
  FileLink link{getU16(fixed), getU16(fixed + 2), getU32(fixed + 4), getU32(fixed + 8),
                const_cast<char *>(path.c_str())};
  const TagItem set[] = {{kAttrFileLink, reinterpret_cast<uintptr_t>(&link)},
                         {kAttrFilterName, filter.length() ? reinterpret_cast<uintptr_t>(filter.c_str()) : 0},
                         {TAG_END, 0}};
  return context.setAttr(informationTarget(context), set) ? 1 : 0;
}

// Decodes each revision and hands it to the callback, so that a filter can decide what to do with
// it. Records with other ids are passed over.
int32_t readREVS(LoadContext &context, uint32_t size, const std::function<int32_t(const RevisionRecord &)> &each) {
  return forEachPunk(context, size, [&](uint16_t id, uint32_t punkSize) -> int32_t {
    if (id != kRV) return 1;
    std::vector<uint8_t> bytes;
    if (!readAll(context.file, punkSize, bytes)) return 0;
    // Fourteen bytes: kind 2, date 4, time 4, major 2, minor 2. A shorter record leaves the
    // missing fields at zero and both texts empty.
    uint8_t fixed[14] = {};
    const uint8_t *cursor = bytes.data() + takeFixed(bytes, fixed, sizeof fixed);
    const uint8_t *end = bytes.data() + bytes.size();
    RevisionRecord record;
    if (cursor < end && !takevstr(cursor, end, record.user)) return 0;
    if (cursor < end && !takevstr(cursor, end, record.description)) return 0;
    // A user name over the filter's limit is dropped whole, not cut; a limit of 0 means none.
    if (context.traits->revisionNameMax && record.user.length() > context.traits->revisionNameMax)
      record.user = OwnedVStr();
    record.kind = getU16(fixed);
    record.date = getU32(fixed + 2);
    record.time = getU32(fixed + 6);
    record.major = getU16(fixed + 10);
    record.minor = getU16(fixed + 12);
    return each(record);
  });
}

int32_t newRevision(LoadContext &context, void *owner, const RevisionRecord &record) {
  return context.newRevision && context.newRevision(owner, record.kind, record.date, record.time, record.major,
                                                    record.minor, record.user.get(), record.description.get())
             ? 1
             : 0;
}

int32_t open_REVS(LoadContext &context, uint32_t size) {
  // Tested before the walk, so even an empty chunk fails when the host cannot make revisions.
  if (!context.newRevision) return 0;
  return readREVS(context, size,
                  [&](const RevisionRecord &record) { return newRevision(context, listTarget(context), record); });
}

// A variable's or tag's data run to its stated length or the record's end,
// whichever comes first.
int32_t open_VARI(LoadContext &context, uint32_t size) {
  if (!context.newVariable) return 0;
  return forEachPunk(context, size, [&](uint16_t id, uint32_t punkSize) -> int32_t {
    if (id != kVA) return 1;
    std::vector<uint8_t> bytes;
    if (!readAll(context.file, punkSize, bytes)) return 0;
    const uint8_t *cursor = bytes.data(), *end = cursor + bytes.size();
    OwnedVStr name;
    // A record too short for kind and flags is passed over, while one whose name or data count is
    // damaged fails the load.
    if (end - cursor < 4) return 1;
    const uint16_t kind = getU16(cursor), flags = getU16(cursor + 2);
    cursor += 4;
    if (!takevstr(cursor, end, name) || end - cursor < 2) return 0;
    // A stated length of 10 with 6 bytes left after the count gives 6. The test above guarantees
    // the two count bytes, so the subtraction cannot go below zero.
    const uint32_t length = std::min<uint32_t>(getU16(cursor), static_cast<uint32_t>(end - cursor - 2));
    cursor += 2;
    return context.newVariable(listTarget(context), kind, flags, name.get(), cursor, length) ? 1 : 0;
  });
}

int32_t open_CTAG(LoadContext &context, uint32_t size) {
  if (!context.newTag) return 0;
  return forEachPunk(context, size, [&](uint16_t id, uint32_t punkSize) -> int32_t {
    if (id != kTG) return 1;
    std::vector<uint8_t> bytes;
    if (!readAll(context.file, punkSize, bytes)) return 0;
    const uint8_t *cursor = bytes.data(), *end = cursor + bytes.size();
    if (end - cursor < 4) return 1;
    const uint16_t kind = getU16(cursor), flags = getU16(cursor + 2);
    cursor += 4;
    OwnedVStr name, next;
    if (!takevstr(cursor, end, name) || !takevstr(cursor, end, next) || end - cursor < 2) return 0;
    const uint32_t length = std::min<uint32_t>(getU16(cursor), static_cast<uint32_t>(end - cursor - 2));
    cursor += 2;
    // Declared outside the conversion because data may point into it; it must live until newTag
    // returns.
    std::vector<uint8_t> converted;
    const std::span<const uint8_t> data = currentData(context, {cursor, length}, converted);
    // The filter's own flag bits are added to those stored in the file.
    return context.newTag(listTarget(context), kind, flags | context.traits->tagFlagsAdded, name.get(), next.get(),
                          data.data(), static_cast<uint32_t>(data.size()))
               ? 1
               : 0;
  });
}

int32_t open_VERS(LoadContext &context, uint32_t size) {
  // A short chunk reads as zeros in the missing fields, so an empty one gives version 0, which
  // currentData treats like version 1.
  uint8_t fields[8];
  if (!readFixed(context.file, size, fields, sizeof fields)) return 0;
  context.version = getU32(fields);
  context.revision = getU32(fields + 4);
  // The version is stored before this test and governs the chunks that follow. Too new a form
  // tells the user and fails the load.
  if (context.version < kRefusedVersion) return 1;
  TV_dprintf(context.app, "native filter: form version %u is too new\n", static_cast<unsigned>(context.version));
  showAlert(context.strings, context.window, *context.traits, context.traits->alertTooNew);
  return 0;
}

int32_t open_XDAT(LoadContext &context, uint32_t size, void *object) {
  // Nothing is read here, and the result is still success; parseForm steps over the data.
  if (!object) {
    TV_dprintf(context.app, "native filter: extension data without an object passed over\n");
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (!context.loadObjectData || !readAll(context.file, size, bytes)) return 0;
  return context.loadObjectData(object, bytes.data(), size) ? 1 : 0;
}

// Each record becomes one extension-data entry: {u32 n, data} in a memory
// handle that the host copies.
int32_t open_XTND(LoadContext &context, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!readAll(context.file, size, bytes)) return 0;
  const uint8_t *cursor = bytes.data(), *end = cursor + bytes.size();
  // A record starts with 8 bytes, of which the id at 0 and the signed size at 4 are used. Fewer
  // than 8 bytes left end the loop.
  while (end - cursor > 7) {
    const uint16_t id = getU16(cursor);
    const int16_t stated = getI16(cursor + 4);
    cursor += 8;
    // A negative size counts as 0, which makes an entry without data.
    const uint32_t length = static_cast<uint32_t>(std::max<int16_t>(stated, 0));
    if (end - cursor < length) break;
    MHandle handle = TV_MHAlloc(context.app, sizeof(uint32_t) + length, 0);
    if (!handle) return 0;
    // The count goes in as a native 32-bit value, not in the file's byte order, as it is for
    // memory and not for a file.
    std::memcpy(handle->data, &length, sizeof length);
    if (length) std::memcpy(static_cast<uint8_t *>(handle->data) + sizeof length, cursor, length);
    const TagItem set[] = {{kAttrXDataId, id}, {kAttrXData, reinterpret_cast<uintptr_t>(handle)}, {TAG_END, 0}};
    const int32_t done = context.setAttr(informationTarget(context), set);
    // Freed before the result is tested, so that a refusal by the host does not leak the handle.
    TV_MHFree(handle);
    if (!done) return 0;
    // A record of 5 bytes moves the cursor by 6, unless the chunk ends without the pad byte.
    cursor += std::min<size_t>(static_cast<size_t>(end - cursor), paddedSize(length));
  }
  return 1;
}

std::span<const uint8_t> currentData(LoadContext &context, std::span<const uint8_t> data,
                                     std::vector<uint8_t> &converted) {
  // A filter's own converter replaces the shared one entirely, version test included. If nothing
  // was converted, or the result is empty, the original bytes are used. The span returned points
  // into one of the two arguments, so both must outlive it.
  const bool done = context.convert ? context.convert(context, data, converted)
                                    : context.version <= 1 && convertVersion1(context, data, converted);
  return done && !converted.empty() ? std::span<const uint8_t>(converted) : data;
}

}  // namespace talvenor::iff
