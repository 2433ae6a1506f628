// Writing the native forms: records built field by field, chunks and PUNKs
// through the framework's IFF writer, and the chunks every native form
// shares. Every write and every host answer is tested; a text or record too
// long for its 16-bit count fails the save instead of being cut.
#include <cstring>

#include "IffCommon.h"

namespace talvenor::iff {

namespace {

// A null text and one of length 0 count alike, and neither gets a chunk.
bool isEmpty(const VStr *text) { return !text || text->length == 0; }

// Leaving out an empty text is success, so save_info can chain these calls.
int32_t writeText(SaveContext &context, uint32_t id, const VStr *text) {
  return isEmpty(text) ? 1 : writeChunk(context, id, text->text, text->length);
}

// The items of one child list of a node, each written as one PUNK of a
// chunk; nothing when the list is empty.
template <typename Each>
int32_t writeList(SaveContext &context, void *owner, uint16_t childKind, uint32_t chunk, Each each) {
  // The first item is fetched before the chunk is begun, so that an empty list leaves no empty
  // chunk in the file. The first item that fails ends the save of the list at once.
  void *item = context.getChild(owner, childKind);
  if (!item) return 1;
  if (!TV_BeginCHUNK(context.writer, chunk)) return 0;
  for (; item; item = context.getNext(item))
    if (!each(item)) return 0;
  return TV_EndCHUNK(context.writer) ? 1 : 0;
}

}  // namespace

Bytes &Bytes::u8(uint8_t value) {
  bytes_.push_back(value);
  return *this;
}
// Stored high byte first through putU16, as the readers expect; each call returns the object so
// that fields can be chained in file order.
Bytes &Bytes::u16(uint16_t value) {
  uint8_t field[2];
  putU16(field, value);
  return raw(field, sizeof field);
}
Bytes &Bytes::u32(uint32_t value) {
  uint8_t field[4];
  putU32(field, value);
  return raw(field, sizeof field);
}
// Grown, then copied into: g++ 12 at -O3 misreads vector::insert's
// reallocation here as a write past the new block (a false
// -Wstringop-overflow).
Bytes &Bytes::raw(const void *data, size_t length) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  if (!length) return *this;
  // The old end is noted before the resize, which may move the buffer. For the same reason data
  // must not point into this object's own bytes.
  const size_t end = bytes_.size();
  bytes_.resize(end + length);
  std::memcpy(bytes_.data() + end, bytes, length);
  return *this;
}
Bytes &Bytes::zeros(size_t count) {
  bytes_.insert(bytes_.end(), count, 0);
  return *this;
}

int32_t beginSave(SaveContext &context, apphandle app, const TagItem *tags, const FilterTraits &traits,
                  std::span<const uint32_t> required) {
  // Nothing has been allocated when this fails, so there is nothing to give back.
  if (!beginCall(context, app, tags, traits, required, MODCMD_Save)) return 0;
  context.getAttr = hostFunction<VLMHost_AttrFunc>(context.host, VLMHOST_GetAttr);
  context.setAttr = hostFunction<VLMHost_AttrFunc>(context.host, VLMHOST_SetAttr);
  context.getChild = hostFunction<VLMHost_ChildFunc>(context.host, VLMHOST_GetChild);
  context.getNext = hostFunction<VLMHost_NodeFunc>(context.host, VLMHOST_GetNext);
  context.getType = hostFunction<VLMHost_TypeFunc>(context.host, VLMHOST_GetType);
  context.getRevision = hostFunction<GetRevisionFunc>(context.host, VLMHOST_GetRevision);
  context.getTag = hostFunction<GetTagFunc>(context.host, VLMHOST_GetTag);
  context.getVariable = hostFunction<GetVariableFunc>(context.host, kHostGetVariable);
  // An empty handle that the host fills with the data of one tag or variable at a time.
  context.scratch = TV_MHAlloc(app, 0, 0);
  context.writer = context.scratch ? TV_BeginIFFSave(app, context.file) : nullptr;
  if (context.writer) return 1;
  // Gives back the scratch handle when the writer could not be begun. The caller therefore needs
  // endSave only after a result of 1.
  endSave(context);
  return 0;
}

// Ends the writer before the scratch memory goes, and clears both pointers so that a later call
// does not end the same writer twice.
void endSave(SaveContext &context) {
  if (context.writer) TV_EndIFFSave(context.writer);
  TV_MHFree(context.scratch);
  context.writer = nullptr;
  context.scratch = nullptr;
}

// The host's reported length is held to the size of the handle: 100 reported with 60 held gives
// 60. The span points into the handle and is good only until the next resetScratch or host call
// that fills it.
std::span<const uint8_t> scratchBytes(const SaveContext &context, uint32_t length) {
  if (!context.scratch || !context.scratch->data) return {};
  return {static_cast<const uint8_t *>(context.scratch->data), std::min<size_t>(length, context.scratch->size)};
}

// Shrunk to nothing before each item, so that bytes of the one before cannot be taken for its
// data.
bool resetScratch(SaveContext &context) { return TV_MHRealloc(context.scratch, 0) != 0; }

// Begin, data and end must come in this order; the first step that fails stops the rest.
int32_t writeChunk(SaveContext &context, uint32_t id, const void *data, uint32_t length) {
  return TV_BeginCHUNK(context.writer, id) && TV_WriteDATA(context.writer, data, length) && TV_EndCHUNK(context.writer)
             ? 1
             : 0;
}

int32_t writePunk(SaveContext &context, uint16_t id, const void *data, uint32_t length) {
  // Tested before the record is begun, so that a record too long leaves nothing half written.
  if (length > kMaxCounted) {
    TV_dprintf(context.app, "native filter: a record of %u bytes does not fit its 16-bit size\n",
               static_cast<unsigned>(length));
    return 0;
  }
  return TV_BeginPUNK(context.writer, id) && TV_WriteDATA(context.writer, data, length) && TV_EndPUNK(context.writer)
             ? 1
             : 0;
}

// Appends count and characters without padding: "AB" becomes 00 02 41 42, and a null text becomes
// a count of 0. On false nothing has been appended.
bool putvstr(Bytes &bytes, const VStr *text) {
  const uint32_t length = text ? text->length : 0;
  if (length > kMaxCounted) return false;
  bytes.u16(static_cast<uint16_t>(length));
  if (length) bytes.raw(text->text, length);
  return true;
}

int32_t writevstr(SaveContext &context, const VStr *text) {
  Bytes bytes;
  if (!putvstr(bytes, text)) {
    // The text cannot be null here, since a null one counts as length 0 and always fits.
    TV_dprintf(context.app, "native filter: a text of %u bytes does not fit its 16-bit count\n",
               static_cast<unsigned>(text->length));
    return 0;
  }
  return TV_WriteDATA(context.writer, bytes.data(), static_cast<uint32_t>(bytes.size())) ? 1 : 0;
}

// The reader takes a form as version 1 until it meets this chunk, so it has to stand before any
// tag data.
int32_t writeVERS(SaveContext &context) {
  Bytes bytes;
  bytes.u32(kWrittenVersion).u32(kWrittenRevision);
  return writeChunk(context, kVERS, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int32_t save_info(SaveContext &context, void *node) {
  VStr *name = nullptr, *description = nullptr, *author = nullptr, *copyright = nullptr;
  const char *filter = nullptr;
  FileLink link{};
  // All are asked for in one call. The variables start as null and zero, so an attribute the host
  // leaves unset is written as absent.
  const TagItem asked[] = {{kAttrName, reinterpret_cast<uintptr_t>(&name)},
                           {kAttrDescription, reinterpret_cast<uintptr_t>(&description)},
                           {kAttrAuthor, reinterpret_cast<uintptr_t>(&author)},
                           {kAttrCopyright, reinterpret_cast<uintptr_t>(&copyright)},
                           {kAttrFileLink, reinterpret_cast<uintptr_t>(&link)},
                           {kAttrFilterName, reinterpret_cast<uintptr_t>(&filter)},
                           {TAG_END, 0}};
  if (!context.getAttr(node, asked)) return 0;
  return writeText(context, kNAME, name) && writeText(context, kANNO, description) &&
                 writeText(context, kAUTH, author) && writeText(context, kCOPY, copyright) &&
                 write_FILE(context, link, filter)
             ? 1
             : 0;
}

int32_t write_FILE(SaveContext &context, const FileLink &link, const char *filterName) {
  const bool noPath = !link.path || !*link.path;
  // With neither path nor flags there is no link to record. Flags alone still write the chunk,
  // with an empty path.
  if (noPath && link.flags == 0) return 1;
  // The length is measured only when there is a path, as strlen must not be given null.
  const OwnedVStr path(link.path, noPath ? 0 : static_cast<uint32_t>(std::strlen(link.path)));
  const OwnedVStr filter(filterName, filterName ? static_cast<uint32_t>(std::strlen(filterName)) : 0);
  Bytes bytes;
  // Twelve fixed bytes, then two counted texts, in the order open_FILE takes them.
  bytes.u16(link.flags).u16(link.pathform).u32(link.date).u32(link.time);
  if (!putvstr(bytes, path.get()) || !putvstr(bytes, filter.get())) return 0;
  return writeChunk(context, kFILE, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int32_t save_REVS(SaveContext &context, void *owner) {
  return writeList(context, owner, VLMCHILD_REVISIONS, kREVS, [&](void *revision) {
    uint16_t kind = 0, major = 0, minor = 0;
    uint32_t date = 0, time = 0;
    VStr *user = nullptr, *description = nullptr;
    if (!context.getRevision(revision, &kind, &date, &time, &major, &minor, &user, &description)) return 0;
    Bytes bytes;
    // Fourteen bytes in the order readREVS decodes them; a change here needs the same change
    // there.
    bytes.u16(kind).u32(date).u32(time).u16(major).u16(minor);
    if (!putvstr(bytes, user) || !putvstr(bytes, description)) return 0;
    return writePunk(context, kRV, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

// Bit 0 of a variable's flags belongs to the running program alone.
int32_t save_VARI(SaveContext &context, void *owner) {
  return writeList(context, owner, VLMCHILD_VARIABLES, kVARI, [&](void *variable) {
    uint16_t kind = 0, flags = 0;
    uint32_t length = 0;
    VStr *name = nullptr;
    // The reset must come first: the host writes into the same handle for each variable.
    if (!resetScratch(context) || !context.getVariable(variable, &kind, &flags, &name, context.scratch, &length))
      return 0;
    const std::span<const uint8_t> data = scratchBytes(context, length);
    Bytes bytes;
    // Bit 0 is cleared on the way out: flags of 5 are stored as 4.
    bytes.u16(kind).u16(flags & ~1u);
    // The data count has 16 bits as well. Writing the record tests the whole once more, since name
    // and data can each fit and still be too long together.
    if (!putvstr(bytes, name) || data.size() > kMaxCounted) return 0;
    bytes.u16(static_cast<uint16_t>(data.size())).raw(data.data(), data.size());
    return writePunk(context, kVA, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

// Laid out as open_CTAG reads it: kind, flags, name, next, then counted data. Unlike a variable's,
// the flags are written whole.
int32_t save_CTAG(SaveContext &context, void *owner) {
  return writeList(context, owner, VLMCHILD_STYLETAGS, kCTAG, [&](void *tag) {
    uint16_t kind = 0, flags = 0;
    uint32_t length = 0;
    VStr *name = nullptr, *next = nullptr;
    if (!resetScratch(context) || !context.getTag(tag, &kind, &flags, &name, &next, context.scratch, &length)) return 0;
    const std::span<const uint8_t> data = scratchBytes(context, length);
    Bytes bytes;
    bytes.u16(kind).u16(flags);
    if (!putvstr(bytes, name) || !putvstr(bytes, next) || data.size() > kMaxCounted) return 0;
    bytes.u16(static_cast<uint16_t>(data.size())).raw(data.data(), data.size());
    return writePunk(context, kTG, bytes.data(), static_cast<uint32_t>(bytes.size()));
  });
}

}  // namespace talvenor::iff
