// The border library: designs, their parts, and the border files they are
// read from and written to.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "borders.h"
#include "library.h"

namespace talvenor::borders {

namespace {

// A border file is a FORM of type BLIB that holds one FORM of type BRDR per design, each with
// NAME, BRDR and PATH chunks. kBrdr therefore serves twice: as the type of a design's form and as
// the id of the record chunk inside it.
constexpr uint32_t kForm = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kBlib = IFF_ID('B', 'L', 'I', 'B');
constexpr uint32_t kBrdr = IFF_ID('B', 'R', 'D', 'R');
constexpr uint32_t kName = IFF_ID('N', 'A', 'M', 'E');
constexpr uint32_t kPath = IFF_ID('P', 'A', 'T', 'H');
// The record starts with two 32-bit sizes, and the part slots follow at offset 8. A longer chunk
// is accepted and its surplus skipped; a shorter one is ignored.
constexpr uint32_t kBrdrChunkSize = 40;
// The library file's name when the resources do not give one.
constexpr const char *kFallbackLibraryName = "Borders.library";

// Memory form, host order.
uint16_t get16(const uint8_t *p) {
  // Copied bytewise because elements need not be aligned: a bare word takes 2 bytes, so what
  // follows it may start at an address that is no multiple of 4.
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
int32_t get32(const uint8_t *p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void put16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t *p, int32_t v) { std::memcpy(p, &v, 4); }
int32_t be32s(const uint8_t *p) { return static_cast<int32_t>(readBE32(p)); }

// Coordinates of a hostile file may be anything: sums wrap as the 32-bit
// values they are instead of overflowing.
int32_t wrapAdd(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the sum is formed unsigned: 0x7FFFFFFF + 1 becomes
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Size of an element of a design path in memory; anything unknown is a
// bare word.
uint32_t memorySize(uint16_t word) {
  // Drawing elements carry a word, a spare word and 32-bit values: 4 + 2 * 4 = 12 for a point, 4 +
  // 6 * 4 = 28 for a curve, 4 + 4 * 4 = 20 for a closing curve. A part header has its number where
  // the others have the spare word, so it is 28 as well.
  switch (word & kElemType) {
    case kMoveTo:
    case kLineTo: return 12;
    case kCurveTo:
    case kPartHeader: return 28;
    case kCloseCurve: return 20;
    default: return 2;
  }
}

// Swaps the type and keeps the flag bits; this is how readpathdata turns an old part header into a
// current one without losing its flags.
uint16_t keptWord(uint16_t word, uint16_t type) { return static_cast<uint16_t>((word & kElemFlags) | type); }

// Size of an element of the file form, arcs and old part headers included;
// an unknown type is a bare word.
uint32_t fileFormSize(uint16_t type) {
  // Drawing elements have no spare word here, so each is 2 bytes shorter than in memory: a lineto
  // is 2 + 2 * 4 = 10 bytes. An arc takes 34 bytes, of which convertArc reads the first 26.
  switch (type) {
    case kMoveTo:
    case kLineTo: return 10;
    case kCurveTo: return 26;
    case kCloseCurve: return 18;
    case kArcLeft:
    case kArcRight: return 34;
    case kOldPartHeader:
    case kPartHeader: return kPartHeaderSize;
    default: return 2;
  }
}

// What one file element needs in memory: an arc gets room for a lineto
// and four curves whatever it sweeps; an unknown type nothing.
uint32_t convertedSize(uint16_t type) {
  // These must be upper bounds of what readpathdata writes for each type, because its output is
  // not checked against the end of the handle. An arc reserves 12 + 4 * 28 = 124 bytes.
  switch (type) {
    case kMoveTo:
    case kLineTo: return 12;
    case kCurveTo:
    case kOldPartHeader:
    case kPartHeader: return 28;
    case kCloseCurve: return 20;
    case kClosePath:
    case kAbovePath:
    case kOnPath:
    case kBelowPath: return 2;
    case kArcLeft:
    case kArcRight: return 12 + 4 * 28;
    default: return 0;
  }
}

// Writes memory-form elements one after the other.
struct ElementOut {
  // Advances with each write and knows no end, so the caller has to allocate enough room
  // beforehand.
  uint8_t *at;
  // `spare` adds the zero word that drawing elements have in memory. It is turned off for bare
  // words and for part headers, whose number goes there instead.
  void word(uint16_t w, bool spare = true) {
    put16(at, w);
    at += 2;
    if (spare) {
      put16(at, 0);
      at += 2;
    }
  }
  void value(int32_t v) {
    put32(at, v);
    at += 4;
  }
  void point(int32_t x, int32_t y) {
    value(x);
    value(y);
  }
};

// An arc element of a file as a lineto to its start, continuing the
// current subpath, and one to four cubic curves of at most a quarter turn.
void convertArc(const uint8_t *element, ElementOut &out) {
  const uint16_t word = readBE16(element);
  const uint16_t type = word & kElemType;
  const uint16_t flags = word & kElemFlags;
  const int32_t cx = be32s(element + 2), cy = be32s(element + 6);
  const int32_t rx = be32s(element + 10), ry = be32s(element + 14);
  const int32_t a0 = be32s(element + 18), a1 = be32s(element + 22);
  // The sweep is taken in the arc's own direction and in 64 bits, since the difference of two
  // 32-bit angles can exceed 32 bits.
  int64_t sweep = type == kArcLeft ? int64_t(a1) - a0 : int64_t(a0) - a1;
  // The remainder of a negative number is negative in C++, hence the added turn: -90000 becomes
  // 270000.
  if (sweep < 0) sweep = (sweep % kFullTurn + kFullTurn) % kFullTurn;
  // Shifting by one keeps whole turns whole: 720000 becomes 360000 rather than 0, and 450000
  // becomes 90000.
  if (sweep > kFullTurn) sweep = (sweep - 1) % kFullTurn + 1;
  // Rounds up to quarter turns: 90000 gives 1 curve, 90001 gives 2 and 360000 gives 4. A sweep of
  // 0 still gives 1, because -1 / 90000 truncates to 0, so the division by count below is sound.
  const int64_t count = (sweep - 1) / kQuarterTurn + 1;
  const int64_t step = sweep / count;
  // The usual length of a cubic's control arms for a circular arc, 4/3 * tan(angle / 4). A quarter
  // turn gives about 0.5523, the largest value possible here, so kx and ky always fit in 32 bits.
  const double k = 4.0 / 3.0 * std::tan(double(step) * 2.0 * M_PI / double(kFullTurn) / 4.0);
  const int32_t kx = static_cast<int32_t>(double(rx) * k);
  const int32_t ky = static_cast<int32_t>(double(ry) * k);
  struct Angle {
    int16_t sine = 0, cosine = 0;
  };
  auto angle = [](int64_t a) {
    Angle result;
    TV_GetSinCos(static_cast<int32_t>(a % kFullTurn), &result.sine, &result.cosine);
    return result;
  };
  auto pointAt = [&](const Angle &a, int32_t &x, int32_t &y) {
    // Angle 0 lies to the right of the centre. The sine is subtracted from y, so a growing angle
    // moves towards smaller y.
    x = wrapAdd(cx, TV_RotateCOORD(rx, a.cosine));
    y = wrapSub(cy, TV_RotateCOORD(ry, a.sine));
  };
  Angle from = angle(a0);
  int32_t x = 0, y = 0;
  pointAt(from, x, y);
  out.word(static_cast<uint16_t>(kLineTo | flags));
  out.point(x, y);
  // Counter-clockwise arcs run forward in angle; clockwise ones back, with
  // the tangent offsets reversed.
  const int32_t sign = type == kArcLeft ? 1 : -1;
  int64_t a = a0;
  for (int64_t segment = 0; segment < count; ++segment) {
    // b is not reduced and may pass a full turn or go below zero; the angle helper takes the
    // remainder before asking for sine and cosine.
    const int64_t b = a + sign * step;
    const Angle to = angle(b);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    pointAt(from, ax, ay);
    pointAt(to, bx, by);
    out.word(static_cast<uint16_t>(kCurveTo | flags));
    // The first control point leaves the start along the tangent, and the second reaches the end
    // against it, which is why the signs are opposite. With y = cy - ry * sin, the tangent for a
    // growing angle is (-rx * sin, -ry * cos).
    out.point(wrapSub(ax, sign * TV_RotateCOORD(kx, from.sine)), wrapSub(ay, sign * TV_RotateCOORD(ky, from.cosine)));
    out.point(wrapAdd(bx, sign * TV_RotateCOORD(kx, to.sine)), wrapAdd(by, sign * TV_RotateCOORD(ky, to.cosine)));
    out.point(bx, by);
    a = b;
    from = to;
  }
}

// ------------------------------------------------------------ names

}  // namespace

std::vector<uint8_t> unicodeName(apphandle app, const char *name) {
  // Room for the longest form of each character; the name must not be null.
  std::vector<uint8_t> unicode(std::strlen(name) * VNUM_MAXBYTES + 8);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(app, unicode.data(), static_cast<int32_t>(unicode.size()), &length, name, CSET_CURRENT))
    return {};
  int32_t cut = 0;
  // Every byte of a character but its last has the high bit set. `cut` moves only past complete
  // characters that end within kNameBytes: if one ends at byte 62 and the next needs two bytes,
  // the result is 62 bytes long.
  for (int32_t i = 0; i < length;) {
    int32_t end = i;
    while (end < length && (unicode[end] & 0x80)) ++end;
    ++end;  // the character's last byte
    if (end > length || end > kNameBytes) break;
    cut = i = end;
  }
  unicode.resize(cut);
  return unicode;
}

namespace {

// A "NAME" chunk's characters in the application's set, cut to at most
// kNameBytes on a whole character.
std::string nativeName(apphandle app, const uint8_t *data, uint32_t length) {
  std::string name;
  const uint8_t *cursor = data;
  int32_t remaining = static_cast<int32_t>(length);
  while (remaining > 0) {
    const uint8_t *start = cursor;
    uint32_t code = 0;
    // Decoding moves the cursor on, so start to cursor is exactly one character. Data that does
    // not decode ends the name and keeps what was gathered.
    if (!TV_GetVNumL(&cursor, &remaining, &code)) break;
    char native[16];
    // Characters are converted one at a time so that one without a native form is left out while
    // the rest of the name survives.
    if (!TV_UnicodeToNativeBuffer(app, native, sizeof native, start, static_cast<int32_t>(cursor - start),
                                  CSET_CURRENT))
      continue;
    const size_t bytes = std::strlen(native);
    // A character may take several native bytes, so it is added whole or the name stops before it.
    if (name.size() + bytes > size_t(kNameBytes)) break;
    name.append(native, bytes);
  }
  return name;
}

// ------------------------------------------------------------ file reading

// Moves `count` bytes on; past the end the file is left at its end, so the
// next read fails.
void skipBytes(FileHandle *file, uint64_t count) {
  const uint64_t position = TV_GetFilePos(file), size = TV_GetFileSizeFH(file);
  if (position + count >= size) {
    TV_SeekFile(file, 0, OSFILE_SEEK_END);
    return;
  }
  TV_SeekFile(file, static_cast<int32_t>(count), OSFILE_SEEK_CURRENT);
}

// Reads `count` bytes when the file holds them, without a buffer larger
// than the file.
bool readBytes(FileHandle *file, std::vector<uint8_t> &bytes, uint64_t count) {
  const uint64_t position = TV_GetFilePos(file), size = TV_GetFileSizeFH(file);
  // The first test keeps the unsigned subtraction from wrapping. Checking before the resize means
  // that a chunk claiming 4 GB in a small file fails without allocating.
  if (position > size || count > size - position) return false;
  bytes.resize(count);
  return count == 0 || TV_ReadFile(file, bytes.data(), static_cast<uint32_t>(count));
}

// Chunk headers are 8 bytes, id then size, both big-endian. The size leaves out the header and the
// pad byte that follows an odd-sized chunk.
bool readHeader(FileHandle *file, uint32_t &id, uint32_t &size) {
  uint8_t header[8];
  if (!TV_ReadFile(file, header, sizeof header)) return false;
  id = readBE32(header);
  size = readBE32(header + 4);
  return true;
}

// Case is ignored, and a design without a name sorts as an empty one.
int32_t compareNames(const BorderDesign *a, const BorderDesign *b) {
  const char *x = designName(a), *y = designName(b);
  return TV_stricmp(x ? x : "", y ? y : "");
}

}  // namespace

// ------------------------------------------------------------------ designs

const char *designName(const BorderDesign *design) {
  // Null for a design that never got a name, as when readbordernode finds no NAME chunk, so
  // callers check before using it.
  return reinterpret_cast<const char *>(OS_GetNodeAttr(const_cast<BorderDesign *>(design), NODEATTR_Name));
}

// Goes to Unicode and back, so the limit of kNameBytes holds in both forms and characters without
// a native form drop out. `out` is emptied first: a null name, or one that does not convert,
// leaves an empty string. A room of 0 or less writes nothing.
void cutName(apphandle app, const char *name, char *out, int32_t room) {
  if (room <= 0) return;
  out[0] = 0;
  if (!name) return;
  const std::vector<uint8_t> unicode = unicodeName(app, name);
  const std::string native = nativeName(app, unicode.data(), static_cast<uint32_t>(unicode.size()));
  const size_t keep = std::min(native.size(), size_t(room - 1));
  std::memcpy(out, native.data(), keep);
  out[keep] = 0;
}

int32_t renameDesign(BorderDesign *design, const char *name) {
  OS_SetNodeAttr(design, NODEATTR_Name, reinterpret_cast<uintptr_t>(name), TAG_END);
  // Success is judged by reading the name back from the node.
  return designName(design) != nullptr;
}

BorderDesign *newDesign(BorderInstance *instance, const char *name) {
  // The list has to exist first; loadborderpaths creates it before it reads any file.
  if (!instance->library) return nullptr;
  auto *design = static_cast<BorderDesign *>(OS_CreateNode(sizeof(BorderDesign), TAG_END));
  if (!design) return nullptr;
  if (name) {
    char kept[kNameBytes + 1];
    cutName(instance->application, name, kept, sizeof kept);
    if (!renameDesign(design, kept)) {
      // The node is not in the list yet, so it is destroyed without being unlinked.
      OS_DestroyNode(design);
      return nullptr;
    }
  }
  OS_AddNodeTail(instance->library, design);
  return design;
}

BorderDesign *findDesign(BorderInstance *instance, const char *name) {
  if (!instance->library || !name) return nullptr;
  // The first match in list order wins, ignoring case. Among designs of equal names, sortLibrary
  // leaves the one loaded or added earliest in front.
  for (void *node = OS_FirstNode(instance->library); node; node = OS_NextNode(node)) {
    const char *own = designName(static_cast<BorderDesign *>(node));
    if (TV_stricmp(own ? own : "", name) == 0) return static_cast<BorderDesign *>(node);
  }
  return nullptr;
}

// A stable sort, so that designs of equal names keep the order in which
// they were loaded or added.
void sortLibrary(BorderInstance *instance) {
  if (!instance->library) return;
  std::vector<BorderDesign *> designs;
  while (void *node = OS_RemoveNodeHead(instance->library)) designs.push_back(static_cast<BorderDesign *>(node));
  std::stable_sort(designs.begin(), designs.end(),
                   [](const BorderDesign *a, const BorderDesign *b) { return compareNames(a, b) < 0; });
  // The same nodes go back in, so pointers to designs stay valid across a sort.
  for (BorderDesign *design : designs) OS_AddNodeTail(instance->library, design);
}

void freeDesign(BorderDesign *design) {
  if (!design) return;
  OS_RemoveNode(design);
  // The path is a handle of its own that the node only points to, so it is freed before the node
  // that holds the pointer.
  if (design->path) TV_MHFree(design->path);
  OS_DestroyNode(design);
}

MHandle copyDesignPath(MHandle path) {
  if (!path) return nullptr;
  // The size covers the length word too, so the copy works with pathLength and findPartOffset as
  // it is.
  MHandle copy = TV_MHAlloc(nullptr, path->size, 0);
  if (copy && path->size) std::memcpy(copy->data, path->data, path->size);
  return copy;
}

// ------------------------------------------------------------------ parts

namespace {

// The elements of a design path: bytes after the length word that both
// the length and the handle hold.
uint32_t pathLength(MHandle path) {
  // A missing handle, or one too small for the length word, counts as an empty path.
  if (!path || !path->data || path->size < 4) return 0;
  const uint32_t length = static_cast<uint32_t>(get32(static_cast<uint8_t *>(path->data)));
  // A length word that claims too much is cut to the handle: 200 in a handle of 100 bytes gives
  // 96. A negative one turns into a huge unsigned value and is cut the same way.
  return std::min<uint64_t>(length, path->size - 4);
}

uint8_t *pathElements(MHandle path) { return static_cast<uint8_t *>(path->data) + 4; }

// The offset after the part that starts at `offset`: the next part header
// or the end of the elements.
uint32_t partEnd(const uint8_t *elements, uint32_t length, uint32_t offset) {
  uint32_t at = offset + kPartHeaderSize;
  while (at + 2 <= length) {
    const uint16_t word = get16(elements + at);
    if ((word & kElemType) == kPartHeader) break;
    const uint32_t size = memorySize(word);
    // An element that runs past the end cannot be followed by another part, so the rest belongs to
    // this one.
    if (at + size > length) return length;
    at += size;
  }
  return std::min(at, length);
}

}  // namespace

int64_t findPartOffset(MHandle path, uint16_t number) {
  const uint32_t length = pathLength(path);
  if (!length) return -1;
  const uint8_t *elements = pathElements(path);
  // Steps from element to element, because a coordinate could hold the same bits as a part header.
  // Each size is at least 2, so the walk always ends.
  for (uint32_t at = 0; at + 2 <= length;) {
    const uint16_t word = get16(elements + at);
    const uint32_t size = memorySize(word);
    if (at + size > length) break;
    if ((word & kElemType) == kPartHeader && get16(elements + at + 2) == number) return at;
    at += size;
  }
  return -1;
}

// Returns 1 when a part was removed and 0 when there was no design or no such part. A design
// without a path ends up in the second case through findPartOffset's -1.
int32_t delborderpath(apphandle, BorderInstance *, BorderDesign *design, uint16_t number) {
  if (!design) return 0;
  const int64_t start = findPartOffset(design->path, number);
  if (start < 0) return 0;
  const uint32_t length = pathLength(design->path);
  uint8_t *elements = pathElements(design->path);
  const uint32_t end = partEnd(elements, length, static_cast<uint32_t>(start));
  const uint32_t removed = end - static_cast<uint32_t>(start);
  // Closes the gap by moving down everything behind the part. With a length of 100 and a part from
  // 30 to 70, the bytes from 70 on move to 30, the length becomes 60 and the handle shrinks by 40.
  std::memmove(elements + start, elements + end, design->path->size - 4 - end);
  put32(static_cast<uint8_t *>(design->path->data), static_cast<int32_t>(length - removed));
  TV_MHShrink(design->path, removed);
  return 1;
}

// Callback of TVD_ProcessPathF for addPartFromOutline. userdata holds the address of four values
// in the order left, top, right, bottom, and each call widens them to take in both points.
int16_t getpathbboxfunc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TVD_ProcessPathInfo *info) {
  auto *box = reinterpret_cast<int32_t *>(info->userdata);
  for (const auto &[x, y] : {std::pair{x0, y0}, std::pair{x1, y1}}) {
    box[0] = std::min(box[0], x);
    box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x);
    box[3] = std::max(box[3], y);
  }
  return 1;
}

int32_t addPartFromOutline(apphandle app, BorderDesign *design, uint16_t number, COORD width, COORD height,
                           const uint8_t *outline, uint32_t length) {
  if (!design) return 0;
  if (!design->path) {
    // Starts with just the length word; its value is written at the end, once the part is in
    // place.
    design->path = TV_MHAlloc(app, 4, 0);
    if (!design->path) return 0;
  }
  // Removing the old part first keeps each number unique. The outline must not point into this
  // design's own path, since removal and reallocation move those bytes before they are copied.
  delborderpath(app, nullptr, design, number);
  // Read after the removal, which shortens the path.
  const uint32_t old = pathLength(design->path);
  if (!TV_MHRealloc(design->path, 4 + size_t(old) + kPartHeaderSize + length)) return 0;
  // Taken only after the reallocation, which may have moved the data.
  uint8_t *header = pathElements(design->path) + old;
  // The box starts inside out, with the largest value at left and top and -2147483647 at right and
  // bottom, so the first point sets all four sides. An outline that yields no points leaves it
  // inside out.
  PartHeader part{kPartHeader, number, width, height, 0x7FFFFFFF, 0x7FFFFFFF, int32_t(0x80000001), int32_t(0x80000001)};
  if (length) std::memcpy(header + kPartHeaderSize, outline, length);
  int32_t box[4] = {part.left, part.top, part.right, part.bottom};
  TVD_ProcessPathF(header + kPartHeaderSize, static_cast<int32_t>(length), nullptr, getpathbboxfunc,
                   reinterpret_cast<uintptr_t>(box));
  part.left = box[0], part.top = box[1], part.right = box[2], part.bottom = box[3];
  std::memcpy(header, &part, kPartHeaderSize);
  // The new length goes in last, when header and outline are both complete.
  put32(static_cast<uint8_t *>(design->path->data), static_cast<int32_t>(old + kPartHeaderSize + length));
  return 1;
}

// ------------------------------------------------------------ path data

MHandle readpathdata(apphandle app, const uint8_t *data, uint32_t length) {
  // An element whose operands do not all lie in the chunk ends the path.
  uint64_t total = 0;
  // First pass: adds up the room needed. It must step and stop exactly as the second pass does, or
  // the writes below would not match the allocation.
  for (uint32_t at = 0; at + 2 <= length;) {
    const uint16_t type = readBE16(data + at) & kElemType;
    const uint32_t size = fileFormSize(type);
    if (size > length - at) break;
    total += convertedSize(type);
    at += size;
  }
  MHandle path = TV_MHAlloc(app, 4 + total, 0);
  if (!path) return nullptr;
  ElementOut out{pathElements(path)};
  for (uint32_t at = 0; at + 2 <= length;) {
    const uint8_t *element = data + at;
    const uint16_t word = readBE16(element);
    const uint16_t type = word & kElemType;
    const uint32_t size = fileFormSize(type);
    // Compared with what is left, not as at + size, so the sum cannot wrap; `at` never exceeds
    // length here.
    if (size > length - at) break;
    switch (type) {
      case kMoveTo:
      case kLineTo:
      case kCurveTo:
      case kCloseCurve:
        out.word(keptWord(word, type));
        // File operands start right after the 2-byte word, while in memory they follow the spare
        // word that out.word has just written.
        for (uint32_t v = 2; v < size; v += 4) out.value(be32s(element + v));
        break;
      case kClosePath:
      case kAbovePath:
      case kOnPath:
      case kBelowPath: out.word(keptWord(word, type), false); break;
      case kOldPartHeader:
      case kPartHeader:
        // Old part headers are stored as current ones, so the rest of the code only meets one
        // kind.
        out.word(keptWord(word, kPartHeader), false);
        put16(out.at, readBE16(element + 2));
        out.at += 2;
        for (uint32_t v = 4; v < size; v += 4) out.value(be32s(element + v));
        break;
      case kArcLeft:
      case kArcRight: convertArc(element, out); break;
      default: break;
    }
    at += size;
  }
  const uint32_t written = static_cast<uint32_t>(out.at - pathElements(path));
  put32(static_cast<uint8_t *>(path->data), static_cast<int32_t>(written));
  // Gives back what arcs did not use: a quarter turn reserves 124 bytes but writes 12 + 28 = 40,
  // so 84 are returned.
  if (written < total) TV_MHShrink(path, total - written);
  return path;
}

int32_t writepathdata(apphandle app, IFFWriter *writer, const uint8_t *elements, uint32_t length) {
  // The buffer is flushed once it holds more than the threshold. Before each element it holds at
  // most that much, and an element adds at most 28 bytes, so the extra 50 are enough. The file
  // form is never longer than the memory form, so a path of up to 10000 bytes goes out in one
  // write.
  const uint32_t threshold = std::min<uint32_t>(length, 10000);
  auto *buffer = static_cast<uint8_t *>(TV_MAlloc(app, threshold + 50));
  if (!buffer) return 0;
  uint32_t fill = 0;
  bool ok = true;
  for (uint32_t at = 0; ok && at + 2 <= length;) {
    const uint8_t *element = elements + at;
    const uint16_t word = get16(element);
    const uint16_t type = word & kElemType;
    const uint32_t size = memorySize(word);
    if (size > length - at) break;
    uint8_t *o = buffer + fill;
    switch (type) {
      case kMoveTo:
      case kLineTo:
      case kCurveTo:
      case kCloseCurve:
        writeBE16(o, keptWord(word, type));
        // Drops the spare word: the value at offset 4 in memory goes to offset 2 in the file.
        for (uint32_t v = 4; v < size; v += 4) writeBE32(o + v - 2, static_cast<uint32_t>(get32(element + v)));
        fill += size - 2;
        break;
      case kPartHeader:
        writeBE16(o, keptWord(word, type));
        writeBE16(o + 2, get16(element + 2));
        for (uint32_t v = 4; v < size; v += 4) writeBE32(o + v, static_cast<uint32_t>(get32(element + v)));
        fill += size;
        break;
      case kClosePath:
      case kAbovePath:
      case kOnPath:
      case kBelowPath:
        writeBE16(o, keptWord(word, type));
        fill += 2;
        break;
      default: break;
    }
    at += size;
    if (fill > threshold) {
      ok = TV_WriteDATA(writer, buffer, fill) != 0;
      fill = 0;
    }
  }
  if (ok && fill) ok = TV_WriteDATA(writer, buffer, fill) != 0;
  TV_MFree(buffer);
  return ok ? 1 : 0;
}

// ------------------------------------------------------------ border files

int32_t readbordernode(BorderInstance *instance, FileHandle *file, int64_t remaining) {
  apphandle app = instance->application;
  // The design joins the library before its chunks are read, so it stays there with whatever it
  // has when a later read fails. The chunks may come in any order.
  BorderDesign *design = newDesign(instance, nullptr);
  if (!design) {
    // Out of memory: the design is passed over, the file read on.
    skipBytes(file, remaining > 0 ? uint64_t(remaining) : 0);
    return 1;
  }
  std::vector<uint8_t> bytes;
  while (remaining > 8) {
    uint32_t id = 0, size = 0;
    if (!readHeader(file, id, size)) return 0;
    const uint64_t padded = uint64_t(size) + (size & 1);
    // The pad byte counts towards the form: a chunk of 5 bytes uses 8 + 6 = 14. A chunk that
    // claims more than the form holds makes this negative, which ends the loop.
    remaining -= int64_t(padded) + 8;
    if (id == kPath) {
      if (!readBytes(file, bytes, size)) return 0;
      // A repeated PATH chunk replaces the earlier one, which would otherwise leak.
      if (design->path) TV_MHFree(design->path);
      design->path = readpathdata(app, bytes.data(), size);
      if (size & 1) skipBytes(file, 1);
    } else if (id == kName) {
      if (!readBytes(file, bytes, size)) return 0;
      const std::string name = nativeName(app, bytes.data(), size);
      renameDesign(design, name.c_str());
      if (size & 1) skipBytes(file, 1);
    } else if (id == kBrdr && size >= kBrdrChunkSize) {
      uint8_t record[kBrdrChunkSize];
      if (!TV_ReadFile(file, record, sizeof record)) return 0;
      design->designsize = be32s(record);
      design->defaultsize = be32s(record + 4);
      // The slots are copied as raw bytes, unlike the two sizes, which are big-endian.
      std::memcpy(design->parts, record + 8, kPartSlots);
      skipBytes(file, padded - kBrdrChunkSize);
    } else {
      // Unknown chunks, and a "BRDR" too short to hold the record.
      skipBytes(file, padded);
    }
  }
  return 1;
}

// Walks one level of chunks without calling itself. Forms of type BRDR become designs; other forms
// and chunks are stepped over.
int32_t recursive_loadborder(BorderInstance *instance, FileHandle *file, int64_t remaining) {
  while (remaining > 8) {
    uint32_t id = 0, size = 0;
    if (!readHeader(file, id, size)) return 0;
    const uint64_t padded = uint64_t(size) + (size & 1);
    remaining -= int64_t(padded) + 8;
    if (id == kForm && size >= 4) {
      uint8_t type[4];
      if (!TV_ReadFile(file, type, sizeof type)) return 0;
      if (readBE32(type) == kBrdr) {
        // The form's size includes the 4 bytes of its type, which have already been read.
        if (!readbordernode(instance, file, int64_t(size) - 4)) return 0;
        if (size & 1) skipBytes(file, 1);
      } else {
        skipBytes(file, padded - 4);
      }
    } else {
      skipBytes(file, padded);
    }
  }
  return 1;
}

int32_t loadborderfile(BorderInstance *instance, const char *path) {
  // A file that is not there or cannot be opened is passed over.
  if (!TV_DoesFileExist(instance->application, path)) return 1;
  FileHandle *file = TV_OpenFile(instance->application, path, OSFILE_MODE_READ, TAG_END);
  if (!file) return 1;
  int32_t result = 1;
  uint8_t head[12];
  // The 12 bytes are the form's id, size and type. A file too short for them, or unreadable, gives
  // 0, while a file of some other kind is passed over with 1.
  if (TV_GetFileSizeFH(file) < sizeof head || !TV_ReadFile(file, head, sizeof head))
    result = 0;
  else if (readBE32(head) == kForm && readBE32(head + 8) == kBlib)
    result = recursive_loadborder(instance, file, int64_t(readBE32(head + 4)) - 4);
  TV_CloseFile(file);
  return result;
}

int32_t loadborderpath(BorderInstance *instance, const char *folder) {
  OSDirScan *scan = TV_BeginExamine(instance->application, folder);
  if (!scan) return 1;
  int32_t result = 1;
  // Folders are entered recursively. A result of 0 from any file or subfolder stops the scan, yet
  // the path and the scan are still released.
  for (FileInfo *info = TV_ExamineFirstFile(scan); info && result; info = TV_ExamineNextFile(scan)) {
    char *path = TV_CreatePath(instance->application, folder, info->name);
    if (!path) continue;
    result = info->kind == FILEINFO_FOLDER ? loadborderpath(instance, path) : loadborderfile(instance, path);
    TV_FreePath(path);
  }
  TV_EndExamine(scan);
  return result;
}

namespace {

// The same name is used for the shipped file in FOLDER_ENGINES and the user's file in
// FOLDER_BORDERS. An empty string from the resources counts as none.
const char *libraryFileName(BorderInstance *instance) {
  const char *name = instance->moduleapp ? TV_GetString(instance->moduleapp, kStringTable, kLibraryString) : nullptr;
  return name && *name ? name : kFallbackLibraryName;
}

}  // namespace

int32_t loadborderpaths(BorderInstance *instance) {
  // An existing list means the library has been loaded, even if it is empty, so later calls do not
  // read the files again.
  if (instance->library) return 1;
  instance->library = OS_CreateListA(nullptr);
  if (!instance->library) return 0;
  if (char *shipped = TV_CreatePath(instance->application, FOLDER_ENGINES, libraryFileName(instance))) {
    loadborderfile(instance, shipped);
    TV_FreePath(shipped);
  }
  // Results are ignored, so a folder that fails does not keep the next from loading. The order
  // matters: it decides which of several designs of equal names comes first after the sort.
  loadborderpath(instance, FOLDER_ENGINEBORDERS);
  loadborderpath(instance, FOLDER_BORDERS);
  sortLibrary(instance);
  return 1;
}

char *libraryFilePath(BorderInstance *instance) {
  // Lies in a folder that loadborderpaths scans, which is how a saved library is found again.
  return TV_CreatePath(instance->application, FOLDER_BORDERS, libraryFileName(instance));
}

int32_t writebordernode(BorderInstance *instance, IFFWriter *writer, BorderDesign *design) {
  apphandle app = instance->application;
  bool ok = TV_BeginFORM(writer, kBrdr) != 0;
  // A design without a name gets no NAME chunk. From here on `ok` guards each step, so nothing
  // more is written after the first failure.
  if (const char *name = designName(design); ok && name) {
    const std::vector<uint8_t> unicode = unicodeName(app, name);
    ok = TV_BeginCHUNK(writer, kName) &&
         (unicode.empty() || TV_WriteDATA(writer, unicode.data(), static_cast<uint32_t>(unicode.size()))) &&
         TV_EndCHUNK(writer);
  }
  uint8_t record[kBrdrChunkSize];
  writeBE32(record, static_cast<uint32_t>(design->designsize));
  writeBE32(record + 4, static_cast<uint32_t>(design->defaultsize));
  std::memcpy(record + 8, design->parts, kPartSlots);
  ok = ok && TV_BeginCHUNK(writer, kBrdr) && TV_WriteDATA(writer, record, sizeof record) && TV_EndCHUNK(writer);
  ok = ok && TV_BeginCHUNK(writer, kPath);
  // The length word is left out, since the chunk's own size replaces it.
  if (ok && design->path) ok = writepathdata(app, writer, pathElements(design->path), pathLength(design->path));
  ok = ok && TV_EndCHUNK(writer) && TV_EndFORM(writer);
  return ok ? 1 : 0;
}

int32_t saveborderpaths(BorderInstance *instance) {
  if (!instance->library) return 1;
  apphandle app = instance->application;
  char *target = libraryFilePath(instance);
  if (!target) return 0;
  // The user's border folder, and the settings folder that holds it, may
  // not exist yet on a new installation.
  for (const char *special : {FOLDER_PREFERENCES, FOLDER_BORDERS})
    if (char *folder = createspecialpath(app, special)) {
      if (!TV_DoesFileExist(app, folder)) TV_CreateFolder(app, folder);
      TV_FreePath(folder);
    }
  // Written beside the old file under a name of its own, which takes the
  // old one's place only when whole and on the disk.
  std::string fresh;
  // Kept across calls, so every attempt in this process uses a new number; the process id
  // separates programs saving at the same time.
  static uint32_t serial = 0;
  for (int attempt = 0; attempt < 100 && fresh.empty(); ++attempt) {
    std::string name = std::string(target) + ".tvsave-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    if (!TV_DoesFileExist(app, name.c_str())) fresh = name;
  }
  int32_t saved = 0;
  FileHandle *file =
      fresh.empty() ? nullptr
                    : TV_OpenFile(app, fresh.c_str(), OSFILE_MODE_CREATE, OSFILE_FileType, IFF_ID('C', 'T', 'A', 'G'),
                                  TAG_USER + 0x04, reinterpret_cast<uintptr_t>("TAG"), TAG_END);
  if (file) {
    IFFWriter *writer = TV_BeginIFFSave(app, file);
    bool ok = writer && TV_BeginFORM(writer, kBlib);
    // An empty library still produces a complete BLIB form with no designs in it.
    for (void *node = ok ? OS_FirstNode(instance->library) : nullptr; ok && node; node = OS_NextNode(node))
      ok = writebordernode(instance, writer, static_cast<BorderDesign *>(node)) != 0;
    ok = ok && TV_EndFORM(writer);
    if (writer) TV_EndIFFSave(writer);
    // Flushed while the file is still open and after the writer has ended, so that the replacement
    // below only happens with the data written out.
    ok = ok && TV_FlushFile(file);
    TV_CloseFile(file);
    saved = ok && OS_ReplaceFile(fresh.c_str(), target);
    // Removes the partial file after a failure, so that failed saves do not pile up in the folder.
    if (!saved) OS_DeleteFile(fresh.c_str());
  }
  TV_FreePath(target);
  return saved;
}

}  // namespace talvenor::borders
