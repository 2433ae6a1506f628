// iff-foreign: the walk over FORM and CAT containers to the filter's form
// and over that form's chunks. Sizes come from the file and are trusted
// only as far as the container that holds them: an item that claims more
// than its container has left ends the walk of that container.
#include <cstdint>

#include "IffForeign.h"

namespace talvenor::iffforeign {

namespace {

constexpr uint32_t kFORM = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kCAT = IFF_ID('C', 'A', 'T', ' ');

uint32_t getU32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// A chunk's data with its pad byte.
uint64_t padded(uint32_t length) { return uint64_t{length} + (length & 1u); }

bool seekTo(WalkState &state, uint64_t position) {
  if (position <= INT32_MAX && TV_SeekFile(state.file, static_cast<int32_t>(position), OSFILE_SEEK_START)) return true;
  state.readFailed = true;
  return false;
}

bool readHeader(WalkState &state, uint32_t &id, uint32_t &length) {
  uint8_t header[8];
  if (!TV_ReadFile(state.file, header, sizeof header)) {
    state.readFailed = true;
    return false;
  }
  id = getU32(header);
  length = getU32(header + 4);
  return true;
}

bool readType(WalkState &state, uint32_t &type) {
  if (readU32(state.file, type)) return true;
  state.readFailed = true;
  return false;
}

const ChunkEntry *find(const ChunkEntry *table, uint32_t id) {
  for (; table && table->id; ++table)
    if (table->id == id) return table;
  return nullptr;
}

// Counts one level of nesting for the scope.
class Deeper {
 public:
  explicit Deeper(WalkState &state) : state_(state) { ++state_.depth; }
  ~Deeper() { --state_.depth; }
  Deeper(const Deeper &) = delete;
  Deeper &operator=(const Deeper &) = delete;
  bool tooDeep() const { return state_.depth > kMaxDepth; }

 private:
  WalkState &state_;
};

}  // namespace

bool readU32(FileHandle *file, uint32_t &value) {
  uint8_t bytes[4];
  if (!TV_ReadFile(file, bytes, sizeof bytes)) return false;
  value = getU32(bytes);
  return true;
}

int32_t recursive_load(WalkState &state, uint32_t length) {
  Deeper level(state);
  uint32_t type = 0;
  if (level.tooDeep() || length < 4 || !readType(state, type)) return 0;
  // The content after the type with its pad byte.
  uint32_t remaining = (length - 3) & ~1u;
  if (type == state.formType && state.container == kFORM) {
    state.entered = true;
    state.progressMax = remaining;
    state.progressPos = 0;
    if (state.progress)
      TV_BusyRequester(state.progress, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Total,
                       remaining, PROGREQ_Current, 0, TAG_END);
    return parse_form(state, remaining);
  }
  while (remaining > 7) {
    uint32_t id = 0, itemLength = 0;
    if (!readHeader(state, id, itemLength)) return 0;
    const uint64_t itemSize = (uint64_t{itemLength} + 9) & ~uint64_t{1};
    if (itemSize > remaining) return 0;
    remaining -= static_cast<uint32_t>(itemSize);
    const uint32_t start = TV_GetFilePos(state.file);
    if (id == kCAT || id == kFORM) {
      state.container = id;
      if (recursive_load(state, itemLength) == 1) return 1;
      // A failure inside the filter's own form is final; after any other
      // nested walk the search goes on with the item after it.
      if (state.entered || !seekTo(state, start + padded(itemLength))) return 0;
    } else if (!seekTo(state, start + padded(itemLength))) {
      return 0;
    }
  }
  return 0;
}

int32_t parse_form(WalkState &state, uint32_t length) {
  Deeper level(state);
  if (level.tooDeep()) return 0;
  while (length != 0) {
    if (state.progress) {
      TV_BusyRequester(state.progress, BUSYREQ_SET, PROGREQ_Total, state.progressMax, PROGREQ_Current,
                       state.progressPos, TAG_END);
      if (TV_BusyRequester(state.progress, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END)) return 0;
    }
    uint32_t id = 0, chunkLength = 0;
    if (!readHeader(state, id, chunkLength)) return 0;
    const uint64_t chunkSize = 8 + padded(chunkLength);
    if (chunkSize > length) return 0;
    const uint32_t start = TV_GetFilePos(state.file);
    if (const ChunkEntry *entry = find(state.chunks, id)) {
      if (!entry->handler(state, chunkLength)) return 0;
    }
    // The next header follows the data and its pad, whatever the handler read.
    if (!seekTo(state, start + padded(chunkLength))) return 0;
    state.progressPos += static_cast<uint32_t>(chunkSize);
    length -= static_cast<uint32_t>(chunkSize);
  }
  return 1;
}

int32_t open_FORM(WalkState &state, uint32_t length) {
  const uint32_t position = state.progressPos;
  uint32_t type = 0;
  if (length < 4 || !readType(state, type)) return 0;
  const ChunkEntry *entry = find(state.forms, type);
  if (!entry) return seekTo(state, uint64_t{TV_GetFilePos(state.file)} + (length - 4)) ? 1 : 0;
  Deeper level(state);
  if (level.tooDeep() || !entry->handler(state, length - 4)) return 0;
  state.progressPos = position;
  return 1;
}

}  // namespace talvenor::iffforeign
