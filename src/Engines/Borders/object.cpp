// The border object kind: the events the program sends a border object,
// its kind data and the stored form documents keep of it.
#include <algorithm>
#include <climits>
#include <cstring>

#include "TalvenorModule.h"
#include "borders.h"

namespace talvenor::borders {

// ------------------------------------------------------------ elements

uint32_t elementSize(uint16_t word) {
  // Sizes in memory count the 2-byte word, 2 spare bytes and 4 bytes per coordinate: a line is 2 +
  // 2 + 2 * 4 = 12, a curve 2 + 2 + 6 * 4 = 28. A part header fills the same 28 bytes with its
  // number in the spare place and six 32-bit fields. Types without operands, and unknown ones,
  // count as the bare word.
  switch (word & kElemType) {
    case kMoveTo:
    case kLineTo: return 12;
    case kCurveTo:
    case kPartHeader: return 28;
    case kCloseCurve: return 20;
    default: return 2;
  }
}

// The stored form has no spare 16 bits, so an element with coordinates is 2 bytes shorter than in
// memory: a curve takes 26 bytes instead of 28. An answer of 0 marks an unknown type, which
// readStoredPath steps over one word at a time.
uint32_t fileElementSize(uint16_t word) {
  switch (word & kElemType) {
    case kMoveTo:
    case kLineTo: return 10;
    case kCurveTo: return 26;
    case kClosePath:
    case kAbovePath:
    case kOnPath:
    case kBelowPath: return 2;
    case kCloseCurve: return 18;
    case kOldPartHeader:
    case kPartHeader: return 28;
    default: return 0;
  }
}

namespace {

// The number of coordinates an element carries (after its word, and in
// memory after the spare 16 bits); part headers are handled apart.
int coordinates(uint16_t type) {
  // This count has to agree with both size functions: 2 + 4 * count is the stored size and 4 + 4 *
  // count the memory size. For kCloseCurve, 4 coordinates give 18 and 20.
  switch (type) {
    case kMoveTo:
    case kLineTo: return 2;
    case kCurveTo: return 6;
    case kCloseCurve: return 4;
    default: return 0;
  }
}

// The memory size of a stored element, or 0 when the type is not kept.
uint32_t memorySizeOfStored(uint16_t type) {
  // The types listed here must be the ones fileElementSize knows. A type with a stored size but no
  // memory size would be copied by readStoredPath without being counted in its allocation. An old
  // part header is measured as a new one because it is converted on reading.
  switch (type) {
    case kMoveTo:
    case kLineTo:
    case kCurveTo:
    case kCloseCurve:
    case kClosePath:
    case kAbovePath:
    case kOnPath:
    case kBelowPath:
    case kPartHeader:
    case kOldPartHeader: return elementSize(type == kOldPartHeader ? kPartHeader : type);
    default: return 0;
  }
}

// Joins the given type with the flag bits of the word; bits outside kElemType and kElemFlags are
// dropped.
uint16_t keptWord(uint16_t word, uint16_t type) { return static_cast<uint16_t>(type | (word & kElemFlags)); }

// Converts stored path elements into a design path. An element whose
// operands run past the data ends the path there: what came before it is
// kept.
bool readStoredPath(MHandle path, const uint8_t *bytes, uint32_t size) {
  // The work takes two passes: the first measures the memory form and finds where the last whole
  // element ends, the second converts up to that point without checking bounds again. Both must
  // step through the data in the same way, or the second would write more than was allocated.
  uint32_t total = 0;
  uint32_t end = 0;
  // The subtraction cannot wrap, because at only moves forward by amounts already known to fit in
  // what is left.
  for (uint32_t at = 0; size - at >= 2;) {
    const uint16_t word = readBE16(bytes + at);
    const uint16_t type = word & kElemType;
    const uint32_t stored = fileElementSize(word);
    if (!stored) {
      at += 2;
      end = at;
      continue;
    }
    if (stored > size - at) break;
    total += memorySizeOfStored(type);
    at += stored;
    end = at;
  }
  // The block holds a 32-bit length, the elements and 4 spare zero bytes. A move, a line and a
  // close take 10 + 10 + 2 = 22 bytes stored and 12 + 12 + 2 = 26 in memory, so 34 bytes are
  // allocated and the length reads 26. The length leaves out its own 4 bytes.
  if (!TV_MHRealloc(path, total + 8)) return false;
  auto *out = static_cast<uint8_t *>(path->data);
  // Clearing the block first gives the spare 16 bits of each element a defined value, since the
  // copy below skips them.
  std::memset(out, 0, total + 8);
  std::memcpy(out, &total, 4);
  uint8_t *cursor = out + 4;
  for (uint32_t at = 0; at < end;) {
    const uint16_t word = readBE16(bytes + at);
    uint16_t type = word & kElemType;
    const uint32_t stored = fileElementSize(word);
    if (!stored) {
      at += 2;
      continue;
    }
    const uint8_t *operand = bytes + at + 2;
    if (type == kPartHeader || type == kOldPartHeader) {
      PartHeader header{};
      // An old part header becomes a current one here, so the path in memory holds just one kind
      // and the writer need not know the other.
      header.word = keptWord(word, kPartHeader);
      header.number = readBE16(operand);
      // The loop walks from width over six 32-bit fields in a row, so the order and packing of
      // PartHeader are part of the stored form. The writer relies on the same layout.
      int32_t *fields = &header.width;
      for (int i = 0; i < 6; ++i) fields[i] = static_cast<int32_t>(readBE32(operand + 2 + 4 * i));
      std::memcpy(cursor, &header, sizeof header);
      cursor += sizeof header;
    } else {
      const uint16_t memoryWord = keptWord(word, type);
      std::memcpy(cursor, &memoryWord, 2);
      const int count = coordinates(type);
      if (count) {
        cursor += 4;  // the word and the spare 16 bits
        for (int i = 0; i < count; ++i) {
          const auto value = static_cast<int32_t>(readBE32(operand + 4 * i));
          std::memcpy(cursor, &value, 4);
          cursor += 4;
        }
      } else {
        cursor += 2;
      }
    }
    at += stored;
  }
  return true;
}

// Writes the design path's elements in the stored form at `out`; answers
// the number of bytes written. Elements of other types are stepped over by
// 2 bytes; an element that runs past the path's length ends it.
uint32_t writeStoredPath(const BorderDesign &design, uint8_t *out) {
  // The caller supplies the room at out. The path's own length is enough, since no stored element
  // is larger than its memory form.
  if (!design.path || design.path->size < 4) return 0;
  const auto *bytes = static_cast<const uint8_t *>(design.path->data);
  uint32_t length = 0;
  std::memcpy(&length, bytes, 4);
  // The recorded length is cut to what the block really holds after its 4-byte length, so a wrong
  // length cannot lead the loop past the data.
  length = static_cast<uint32_t>(std::min<size_t>(length, design.path->size - 4));
  bytes += 4;
  uint8_t *cursor = out;
  for (uint32_t at = 0; length - at >= 2;) {
    uint16_t word = 0;
    std::memcpy(&word, bytes + at, 2);
    const uint16_t type = word & kElemType;
    const uint32_t size = elementSize(word);
    const bool stored = memorySizeOfStored(type) != 0 && type != kOldPartHeader;
    if (!stored) {
      at += 2;
      continue;
    }
    if (size > length - at) break;
    writeBE16(cursor, keptWord(word, type));
    if (type == kPartHeader) {
      PartHeader header{};
      std::memcpy(&header, bytes + at, sizeof header);
      writeBE16(cursor + 2, header.number);
      const int32_t *fields = &header.width;
      for (int i = 0; i < 6; ++i) writeBE32(cursor + 4 + 4 * i, static_cast<uint32_t>(fields[i]));
      cursor += kPartHeaderSize;
    } else {
      cursor += 2;
      for (int i = 0; i < coordinates(type); ++i) {
        int32_t value = 0;
        std::memcpy(&value, bytes + at + 4 + 4 * i, 4);
        writeBE32(cursor, static_cast<uint32_t>(value));
        cursor += 4;
      }
    }
    at += size;
  }
  return static_cast<uint32_t>(cursor - out);
}

// A colour of a "BCLR" chunk: its length at `at`, then its bytes, read
// only when both lie inside the chunk. A secondary length above 65,535 was
// written in the other byte order.
uint32_t readColour(const uint8_t *chunk, uint32_t size, uint32_t at, bool secondary, uint8_t **colour,
                    uint32_t *length) {
  // The old colour is released before anything is checked, so a repeated chunk replaces the
  // earlier colour, and a damaged one leaves none rather than a stale one.
  TV_MFree(*colour);
  *colour = nullptr;
  *length = 0;
  // Answering size on failure puts the next read at the chunk's end, where this same test turns it
  // away. A broken primary colour therefore leaves the secondary empty too.
  if (size < 4 || size - 4 < at) return size;
  uint32_t n = readBE32(chunk + at);
  // A length of 12 in the other order reads as 0x0C000000, or 201,326,592, and swapping gives 12
  // again. The swapped value still has to pass the bounds test below.
  if (secondary && n > 65535) n = __builtin_bswap32(n);
  at += 4;
  if (n > size - at) return size;
  if (n) {
    *colour = static_cast<uint8_t *>(TV_MAlloc(nullptr, n));
    if (*colour) {
      std::memcpy(*colour, chunk + at, n);
      *length = n;
    }
  }
  // The offset moves on even when the allocation failed, so the secondary colour can still be
  // found.
  return at + n;
}

}  // namespace

// ---------------------------------------------------------- stored form

void defaultBorderData(apphandle app, BorderData &data) {
  // The fields are overwritten without releasing what they held, so the record must own nothing
  // when this is called. With no flags set, refresh_BORDER paints neither fill nor stroke.
  data.flags = 0;
  data.width = kQuarterInch;
  data.primarylength = data.secondarylength = 0;
  data.primary = data.secondary = nullptr;
  data.design.path = TVO_CreatePath(app);
  data.design.designsize = data.design.defaultsize = kQuarterInch;
  std::memset(data.design.parts, kUnused, sizeof data.design.parts);
}

// Releases what the record owns but not the record itself. Pointers and lengths are cleared
// together, so the record reads as empty afterwards and no length is left without its bytes.
void freeBorderData(BorderData &data) {
  TV_MHFree(data.design.path);
  TV_MFree(data.primary);
  TV_MFree(data.secondary);
  data.design.path = nullptr;
  data.primary = data.secondary = nullptr;
  data.primarylength = data.secondarylength = 0;
}

// Reads a run of chunks, each a 4-character id, a big-endian length and the data, padded to an
// even size. Unknown ids, and a BOBJ of another size, are skipped. Whatever is absent keeps its
// present value, and the answer is 1 even for short or cut-off data, so a caller cannot tell a
// partial read from a full one.
int32_t readBorderData(apphandle app, BorderData &data, const uint8_t *bytes, uint32_t size) {
  if (!data.design.path) data.design.path = TVO_CreatePath(app);
  if (!bytes || size < 9) return 1;
  // More than 8 bytes must remain, so an empty chunk at the very end is not visited.
  for (uint32_t at = 0; size - at > 8;) {
    const uint8_t *id = bytes + at;
    const uint32_t n = readBE32(bytes + at + 4);
    at += 8;
    if (n > size - at) break;
    const uint8_t *chunk = bytes + at;
    if (std::memcmp(id, "BCLR", 4) == 0) {
      const uint32_t next = readColour(chunk, n, 0, false, &data.primary, &data.primarylength);
      readColour(chunk, n, next, true, &data.secondary, &data.secondarylength);
    } else if (std::memcmp(id, "BOBJ", 4) == 0 && n == kBobjSize) {
      // The first 4 bytes of the record are passed over here; writeBorderData puts zero there.
      data.flags = readBE32(chunk + 4);
      data.width = static_cast<COORD>(readBE32(chunk + 8));
      data.design.designsize = static_cast<COORD>(readBE32(chunk + 12));
      data.design.defaultsize = static_cast<COORD>(readBE32(chunk + 16));
      std::memcpy(data.design.parts, chunk + 20, kPartSlots);
    } else if (std::memcmp(id, "PATH", 4) == 0 && data.design.path) {
      readStoredPath(data.design.path, chunk, n);
    }
    // The length excludes the pad byte: a chunk of 5 bytes moves the position by 6. If the last
    // chunk lacks its pad, its contents have already been taken and the loop simply ends.
    if (n + (n & 1) > size - at) break;
    at += n + (n & 1);
  }
  return 1;
}

// Writes the chunks in the order BOBJ, BCLR, PATH. The buffer is sized once for the largest
// possible result, and size receives the bytes really used, which can be fewer than the handle
// holds.
int32_t writeBorderData(const BorderData &data, MHandle out, uint32_t *size) {
  uint32_t length = 0;
  if (data.design.path && data.design.path->size >= 4) std::memcpy(&length, data.design.path->data, 4);
  // The path's memory length is an upper bound for its stored length. The 88 bytes have to cover
  // the fixed parts: three chunk headers of 8 bytes, the BOBJ record, two colour lengths of 4
  // bytes and the padding. Check it whenever kBobjSize grows.
  const size_t bound = size_t{length} + data.primarylength + data.secondarylength + 88;
  if (!out || !size || !TV_MHRealloc(out, bound)) return 0;
  auto *start = static_cast<uint8_t *>(out->data);
  std::memset(start, 0, bound);
  uint8_t *cursor = start;
  auto header = [&](const char *id, uint32_t n) {
    std::memcpy(cursor, id, 4);
    writeBE32(cursor + 4, n);
    cursor += 8;
  };
  // No pad byte follows this record, while the reader skips one after an odd length, so kBobjSize
  // has to be even.
  header("BOBJ", kBobjSize);
  writeBE32(cursor, 0);
  writeBE32(cursor + 4, data.flags);
  writeBE32(cursor + 8, static_cast<uint32_t>(data.width));
  writeBE32(cursor + 12, static_cast<uint32_t>(data.design.designsize));
  writeBE32(cursor + 16, static_cast<uint32_t>(data.design.defaultsize));
  std::memcpy(cursor + 20, data.design.parts, kPartSlots);
  cursor += kBobjSize;
  // The 8 counts the two length fields. With colours of 12 and 5 bytes the chunk is 25 long, and
  // the pad byte added below is not part of that number.
  header("BCLR", data.primarylength + data.secondarylength + 8);
  writeBE32(cursor, data.primarylength);
  if (data.primarylength) std::memcpy(cursor + 4, data.primary, data.primarylength);
  cursor += 4 + data.primarylength;
  writeBE32(cursor, data.secondarylength);
  if (data.secondarylength) std::memcpy(cursor + 4, data.secondary, data.secondarylength);
  cursor += 4 + data.secondarylength;
  if ((cursor - start) & 1) *cursor++ = 0;
  // The path's stored length is known only after it is written, so the header starts with 0 and
  // the field just before pathStart is filled in afterwards.
  header("PATH", 0);
  uint8_t *pathStart = cursor;
  cursor += writeStoredPath(data.design, cursor);
  if ((cursor - start) & 1) *cursor++ = 0;
  writeBE32(pathStart - 4, static_cast<uint32_t>(cursor - pathStart));
  *size = static_cast<uint32_t>(cursor - start);
  return 1;
}

// --------------------------------------------------------------- events

namespace {

// A missing tag and a tag holding zero both come out as null, so a handler's null check covers
// both. Where zero is a valid value, as for the size in load_BORDER, the tag itself is looked up
// instead.
template <typename T>
T tagOf(const TagItem *tags, uint32_t tag) {
  return reinterpret_cast<T>(TVModule_Tag(tags, tag, 0));
}

// The event's own tags: the host links them behind the object's tag.
const TagItem *eventTags(const TagItem *tags) {
  // Follows TAG_MORE links from list to list until the object's tag is found with a link right
  // behind it. Without such a pair the whole list is returned, so setattr_BORDER and
  // getattr_BORDER still have tags to work on.
  for (const TagItem *item = tags; item;) {
    if (item->ti_Tag == TAG_END) break;
    if (item->ti_Tag == kTagObject && item[1].ti_Tag == TAG_MORE)
      return reinterpret_cast<const TagItem *>(item[1].ti_Data);
    if (item->ti_Tag == TAG_MORE) {
      item = reinterpret_cast<const TagItem *>(item->ti_Data);
      continue;
    }
    ++item;
  }
  return tags;
}

// The attribute call fills these fields through untyped variable arguments, so the compiler cannot
// check them: each field's type and array length must match what its attribute stores. The zeros
// stand for whatever the call leaves unset.
struct Geometry {
  COORD box[4] = {};  // left, top, right, bottom
  int32_t angles[2] = {};
  COORD centre[2] = {};
  int16_t fixed = 0;
};

Geometry geometryOf(apphandle app, Object *object) {
  Geometry g;
  TVO_GetObjectAttr(app, object, kAttrCoordBox, g.box, kAttrAngles, g.angles, kAttrCentre, g.centre, kAttrFixedCentre,
                    &g.fixed, TAG_END);
  return g;
}

// The matrix turned about the object's centre by its angles, as a copy.
TM2D *turnedCopy(const TM2D *matrix, const Geometry &g) {
  // The caller owns the copy and releases it with TV_FreeTM2D; the matrix passed in stays as it
  // was. Null means the clone failed.
  TM2D *turned = TV_CloneTM2D(matrix);
  if (turned) TV_RotateTM2D(turned, g.angles[0], 1000, g.angles[1], 1000, g.centre[0], g.centre[1]);
  return turned;
}

// All four corners are needed, because under a turned matrix any of them can be the outermost one.
void growByCorners(const TM2D *matrix, COORD box[4], const Geometry &g) {
  boundpoint(matrix, box, g.box[0], g.box[1]);
  boundpoint(matrix, box, g.box[2], g.box[1]);
  boundpoint(matrix, box, g.box[2], g.box[3]);
  boundpoint(matrix, box, g.box[0], g.box[3]);
}

// On true the output bracket is open and the caller must close it with TVD_EndObjectOutput on
// every way out. On false there is nothing to close.
bool beginTurned(TVD_Output *output, const Geometry &g) {
  if (!TVD_BeginObjectOutput(output)) return false;
  TVD_RotateAbout(output, g.angles[0], g.angles[1], g.centre[0], g.centre[1]);
  return true;
}

// A non-null answer must be matched by TVO_UnlockObject.
BorderData *lockData(apphandle app, Object *object) { return static_cast<BorderData *>(TVO_LockObject(app, object)); }

// Sets command data as the output's fill, as the kinds of the program do.
void setFill(TVD_Output *output, const uint8_t *data, uint32_t length) {
  TVD_SetOutputAttr(output, kOutFillData, data, kOutFillLength, length, TAG_END);
}

}  // namespace

// Adds the object's box as one closed rectangle, in coordinates before turning. Callers turn the
// output first with beginTurned, so filling, stroking, outlining and hit testing share one shape.
int32_t fillpath_border(apphandle app, Object *object, TVD_Output *output) {
  const Geometry g = geometryOf(app, object);
  if (!TVD_BeginSubPath(output)) return 0;
  TVD_Moveto(output, g.box[0], g.box[1]);
  TVD_Lineto(output, g.box[2], g.box[1]);
  TVD_Lineto(output, g.box[2], g.box[3]);
  TVD_Lineto(output, g.box[0], g.box[3]);
  TVD_Closepath(output);
  return TVD_EndSubPath(output) ? 1 : 0;
}

// Nothing is built here: the answer tells the program how many bytes of kind data to keep for an
// object.
uintptr_t create_BORDER(apphandle, Object *, const TagItem *) { return kBorderDataSize; }

uintptr_t buildreport_BORDER(apphandle, Object *object, const TagItem *tags) {
  using Callback = int32_t (*)(Object *, const TagItem *);
  if (auto callback = tagOf<Callback>(tags, kTagCallback)) callback(object, tags);
  return 0;
}

uintptr_t objectcallback_BORDER(apphandle, Object *object, const TagItem *tags) {
  using Callback = int32_t (*)(Object *, const TagItem *);
  auto callback = tagOf<Callback>(tags, kTagCallback);
  // Only the low 16 bits of the answer count, with their sign: 0x10000 becomes 0, while -1 stays
  // -1 across the full width of the result.
  return callback ? static_cast<uintptr_t>(static_cast<int16_t>(callback(object, tags))) : 0;
}

uintptr_t load_BORDER(apphandle app, Object *object, const TagItem *tags) {
  const auto *bytes = tagOf<const uint8_t *>(tags, kTagData);
  const TagItem *size = OS_FindTagItem(kTagSize, tags);
  if (!bytes || !size) return 0;
  BorderData *data = lockData(app, object);
  if (!data) return 0;
  // The defaults go in first because readBorderData keeps what its chunks do not mention, and
  // readColour frees the pointers it finds, which must be null by then.
  defaultBorderData(app, *data);
  const int32_t answer = readBorderData(app, *data, bytes, static_cast<uint32_t>(size->ti_Data));
  TVO_UnlockObject(app, object);
  return static_cast<uintptr_t>(answer);
}

uintptr_t save_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto out = tagOf<MHandle>(tags, kTagData);
  auto *size = tagOf<uint32_t *>(tags, kTagSize);
  if (!out || !size) return 0;
  BorderData *data = lockData(app, object);
  if (!data) return 0;
  const int32_t answer = writeBorderData(*data, out, size);
  TVO_UnlockObject(app, object);
  return static_cast<uintptr_t>(answer);
}

uintptr_t setattr_BORDER(apphandle app, Object *object, const TagItem *tags) {
  return static_cast<uintptr_t>(static_cast<int16_t>(TVO_SetObjectAttrA(app, object, eventTags(tags))));
}

uintptr_t getattr_BORDER(apphandle app, Object *object, const TagItem *tags) {
  return static_cast<uintptr_t>(static_cast<int16_t>(TVO_GetObjectAttrA(app, object, eventTags(tags))));
}

// Only the memory hanging off the kind data is released; the object itself is not freed here.
uintptr_t delete_BORDER(apphandle app, Object *object, const TagItem *) {
  if (BorderData *data = lockData(app, object)) {
    freeBorderData(*data);
    TVO_UnlockObject(app, object);
  }
  return 1;
}

uintptr_t duplicate_BORDER(apphandle app, Object *object, const TagItem *tags) {
  void *parent = tagOf<void *>(tags, kTagParent);
  if (!parent) return 0;
  Object *copy = TVO_DuplicateObject(app, parent, object, kBorderDataSize);
  if (!copy) return 0;
  BorderData *data = lockData(app, copy);
  if (!data) return reinterpret_cast<uintptr_t>(copy);
  // The copy holds the original's pointers until it has its own.
  MHandle path = data->design.path;
  // The shared pointer is dropped before allocating, so a failed allocation ends in a fresh path
  // and not in two objects owning the same one.
  data->design.path = nullptr;
  if (path && path->size >= 4) {
    data->design.path = TV_MHAlloc(app, path->size, 0);
    if (data->design.path) std::memcpy(data->design.path->data, path->data, path->size);
  }
  if (!data->design.path) data->design.path = TVO_CreatePath(app);
  for (auto [colour, length] :
       {std::pair{&data->primary, &data->primarylength}, std::pair{&data->secondary, &data->secondarylength}}) {
    const uint8_t *original = *colour;
    *colour = nullptr;
    if (!original) continue;
    *colour = static_cast<uint8_t *>(TV_MAlloc(app, *length));
    // If the copy cannot be allocated its length becomes 0, which keeps writeBorderData from
    // reading bytes that are not there.
    if (*colour && *length)
      std::memcpy(*colour, original, *length);
    else if (!*colour)
      *length = 0;
  }
  TVO_UnlockObject(app, copy);
  return reinterpret_cast<uintptr_t>(copy);
}

uintptr_t gettm2d_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *matrix = tagOf<TM2D *>(tags, kTagTM2D);
  if (!matrix) return 0;
  const Geometry g = geometryOf(app, object);
  // The caller's own matrix is turned in place, unlike in bound_BORDER, which works on a copy.
  TV_RotateTM2D(matrix, g.angles[0], 1000, g.angles[1], 1000, g.centre[0], g.centre[1]);
  return 1;
}

uintptr_t setoutputtm2d_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  if (!output) return 0;
  const Geometry g = geometryOf(app, object);
  TVD_RotateAbout(output, g.angles[0], g.angles[1], g.centre[0], g.centre[1]);
  return 1;
}

uintptr_t bound_BORDER(apphandle app, Object *object, const TagItem *tags) {
  const auto *matrix = tagOf<const TM2D *>(tags, kTagTM2D);
  if (!matrix) return 0;
  const Geometry g = geometryOf(app, object);
  TM2D *turned = turnedCopy(matrix, g);
  if (!turned) return 0;
  // The box starts inside out, so the first corner sets all four sides.
  COORD box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  growByCorners(turned, box, g);
  TV_FreeTM2D(turned);
  const COORD margin = VLM_GetStrokeWeight();
  // The stroke can reach outside the shape, so the box is widened by its weight: corners spanning
  // 100, 100 to 300, 200 with a margin of 10 are stored as 90, 90 to 310, 210. inrange_BORDER and
  // getdisplaybbox_BORDER read this stored box, so it has to be brought up to date when the
  // geometry changes.
  COORD display[4] = {box[0] - margin, box[1] - margin, box[2] + margin, box[3] + margin};
  TVO_SetObjectAttr(app, object, kAttrDisplayBox, display, TAG_END);
  return 1;
}

uintptr_t getdisplaybbox_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *box = tagOf<COORD *>(tags, kTagBox);
  if (!box) return 0;
  COORD display[4] = {};
  TVO_GetObjectAttr(app, object, kAttrDisplayBox, display, TAG_END);
  // The caller's box is widened and never replaced, so one box can gather several objects.
  box[0] = std::min(box[0], display[0]);
  box[1] = std::min(box[1], display[1]);
  box[2] = std::max(box[2], display[2]);
  box[3] = std::max(box[3], display[3]);
  return 1;
}

uintptr_t getcoordbbox_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *box = tagOf<COORD *>(tags, kTagBox);
  const auto *matrix = tagOf<const TM2D *>(tags, kTagTM2D);
  if (!box || !matrix) return 0;
  const Geometry g = geometryOf(app, object);
  TM2D *turned = turnedCopy(matrix, g);
  if (!turned) return 0;
  // The result is added to the caller's box, which must hold valid starting values. No stroke
  // margin is included here.
  growByCorners(turned, box, g);
  TV_FreeTM2D(turned);
  return 1;
}

uintptr_t inrange_BORDER(apphandle app, Object *object, const TagItem *tags) {
  const auto *region = tagOf<const CBBox *>(tags, kTagBox);
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  if (!region || !output) return 0;
  const auto mode = static_cast<uint8_t>(TVModule_Tag(tags, kTagMode, 0));
  COORD display[4] = {};
  TVO_GetObjectAttr(app, object, kAttrDisplayBox, display, TAG_END);
  // A cheap test on the upright display box spares most misses the path work. Boxes that merely
  // touch go on to the exact test.
  if (display[0] > region->right || display[1] > region->bottom || display[2] < region->left ||
      display[3] < region->top)
    return 0;
  const Geometry g = geometryOf(app, object);
  if (!beginTurned(output, g)) return 0;
  uint32_t flags = 0;
  if (BorderData *data = lockData(app, object)) {
    flags = data->flags;
    TVO_UnlockObject(app, object);
  }
  int32_t hit = 0;
  // The test reads the path the bracket holds, so it is made before the
  // bracket closes.
  if (TVD_Newpath(output) && fillpath_border(app, object, output)) {
    // Mode 2 tests closeness to the outline. Mode 0 does so only for a border with a stroke and no
    // fill, whose inside is empty to the eye; other cases test the inside. If the data could not
    // be locked, flags is 0 and mode 0 tests the inside.
    const bool near = mode == 2 || (mode == 0 && (flags & 3) == kBorderStroke);
    hit = near ? TVD_PointNearPath(output, region) : TVD_PointInPath(output, region);
  }
  TVD_EndObjectOutput(output);
  return hit ? 1 : 0;
}

uintptr_t getselection_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *list = tagOf<List *>(tags, kTagData);
  if (!list) return 0;
  // The same tag list serves the hit test, so it must also carry the region and the output. A miss
  // still answers 1; only a missing list gives 0.
  if (inrange_BORDER(app, object, tags)) TVO_AddObjectToList(app, list, object);
  return 1;
}

uintptr_t allocpens_BORDER(apphandle, Object *, const TagItem *tags) {
  return OS_FindTagItem(kTagOutput, tags) ? 1 : 0;
}

uintptr_t refresh_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  BorderInstance *instance = instanceOf(tags);
  if (!output || !OS_FindTagItem(kTagRegion, tags) || !instance) return 0;
  const Geometry g = geometryOf(app, object);
  if (!beginTurned(output, g)) return 0;
  BorderData *data = lockData(app, object);
  if (!data) {
    TVD_EndObjectOutput(output);
    return 0;
  }
  bool done = true;
  uint32_t length = 0;
  // Painting runs from back to front: fill, then the border design, then stroke. A failed step
  // skips the later ones, but the unlock and the closing of the bracket still take place.
  if (data->flags & kBorderFill) {
    done = TVD_Newpath(output) && fillpath_border(app, object, output) &&
           TVO_ReadObjectFillCmd(app, object, instance->scratch, &length);
    if (done) {
      // The scratch block starts with size 0 and is shared by the instance, so its data pointer is
      // taken only after the command has been read into it.
      setFill(output, static_cast<const uint8_t *>(instance->scratch->data), length);
      done = TVD_Fill(output) != 0;
    }
  }
  if (done) done = refresh_border(app, object, output) != 0;
  if (done && (data->flags & kBorderStroke)) {
    // The outline is built again, since the one made for the fill exists only when kBorderFill is
    // set.
    done = TVD_Newpath(output) && fillpath_border(app, object, output) &&
           TVO_ReadObjectStrokeCmd(app, object, instance->scratch, &length);
    if (done) {
      setFill(output, static_cast<const uint8_t *>(instance->scratch->data), length);
      done = TVD_Stroke(output) != 0;
    }
  }
  TVO_UnlockObject(app, object);
  const int32_t closed = TVD_EndObjectOutput(output);
  return done ? static_cast<uintptr_t>(static_cast<int16_t>(closed)) : 0;
}

uintptr_t outline_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  if (!output) return 0;
  if (!beginTurned(output, geometryOf(app, object))) return 0;
  if (TVD_Newpath(output) && fillpath_border(app, object, output)) TVD_SimpleStroke(output);
  return static_cast<uintptr_t>(static_cast<int16_t>(TVD_EndObjectOutput(output)));
}

uintptr_t generatefillpath_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  if (!output) return 0;
  if (!beginTurned(output, geometryOf(app, object))) return 0;
  // The path is only laid down, without TVD_Newpath or any painting, which sets this apart from
  // outline_BORDER.
  fillpath_border(app, object, output);
  return static_cast<uintptr_t>(static_cast<int16_t>(TVD_EndObjectOutput(output)));
}

uintptr_t drawhandles_BORDER(apphandle app, Object *object, const TagItem *tags) {
  auto *output = tagOf<TVD_Output *>(tags, kTagOutput);
  const auto mode = static_cast<uint16_t>(TVModule_Tag(tags, kTagMode, 0));
  // A mode with no handles to draw counts as success, even without an output.
  if (mode == 0 || mode > 3) return 1;
  if (!output) return 0;
  const Geometry g = geometryOf(app, object);
  if (!beginTurned(output, g)) return 0;
  const COORD l = g.box[0], t = g.box[1], r = g.box[2], b = g.box[3];
  // The shift halves and rounds down: edges at 100 and 301 give 401 >> 1 = 200.
  const COORD mx = (l + r) >> 1, my = (t + b) >> 1;
  const COORD points[8][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {mx, t}, {r, my}, {mx, b}, {l, my}};
  for (const auto &p : points) TVD_DrawHandle(output, 0, p[0], p[1]);
  if (g.fixed) TVD_DrawHandle(output, 2, g.centre[0], g.centre[1]);
  TVD_EndObjectOutput(output);
  return 1;
}

uintptr_t objectevent_BORDER(apphandle app, const TagItem *tags) {
  const TagItem *code = OS_FindTagItem(MODTAG_Object, tags);
  if (!code) return 0;
  const uintptr_t event = code->ti_Data;
  // Creation is answered before the object is looked up, because there is no object yet. The event
  // number comes from MODTAG_Object and the object itself from kTagObject.
  if (event == 54) return create_BORDER(app, nullptr, tags);
  auto *object = tagOf<Object *>(tags, kTagObject);
  if (!object || event < 1 || event > 52) return 0;
  switch (event) {
    case 1: return buildreport_BORDER(app, object, tags);
    case 2: return 1;
    case 3: return objectcallback_BORDER(app, object, tags);
    case 4: return 1;
    case 5: return load_BORDER(app, object, tags);
    case 6: return save_BORDER(app, object, tags);
    case 7: return setattr_BORDER(app, object, tags);
    case 8: return getattr_BORDER(app, object, tags);
    case 10: return delete_BORDER(app, object, tags);
    case 12: return duplicate_BORDER(app, object, tags);
    case 13: return gettm2d_BORDER(app, object, tags);
    case 14: return setoutputtm2d_BORDER(app, object, tags);
    // These three events all work out the display box again.
    case 15:
    case 21:
    case 23: return bound_BORDER(app, object, tags);
    case 16: return getdisplaybbox_BORDER(app, object, tags);
    case 17: return getcoordbbox_BORDER(app, object, tags);
    case 18: return inrange_BORDER(app, object, tags);
    case 20: return getselection_BORDER(app, object, tags);
    case 22:
    case 25:
    case 52: return 1;
    case 24: return allocpens_BORDER(app, object, tags);
    case 26: return refresh_BORDER(app, object, tags);
    case 27: return outline_BORDER(app, object, tags);
    case 28: return drawhandles_BORDER(app, object, tags);
    case 30:
    case 31:
    case 32: return generatefillpath_BORDER(app, object, tags);
    case 39: return info_BORDER(app, object, tags);
    case 40: return editpalette_BORDER(app, object, tags);
    case 41: return resize_BORDER(app, object, tags);
    case 47: return winmsg_BORDER(app, object, tags);
    default: return 0;
  }
}

}  // namespace talvenor::borders
