// The small helpers that reading and writing FORM "ILUS" share: tag lists
// built in one call, zeroed room for the host's answers, fixed records and
// chunk writes. Inline, so that every source (and a unity unit of several)
// holds one definition.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "ilus.h"

namespace talvenor::ilus {

inline uintptr_t pointer(const void *data) { return reinterpret_cast<uintptr_t>(data); }

// Sets the tags on a node in one call.
inline bool setTags(IlusLoadState &state, void *node, std::initializer_list<TagItem> tags) {
  std::vector<TagItem> list(tags);
  list.push_back({TAG_END, 0});
  return state.setAttr(node, list.data()) != 0;
}

inline bool getTags(IlusSaveState &state, void *node, std::initializer_list<TagItem> tags) {
  std::vector<TagItem> list(tags);
  list.push_back({TAG_END, 0});
  return state.getAttr(node, list.data()) != 0;
}

inline bool setSaveTags(IlusSaveState &state, void *node, std::initializer_list<TagItem> tags) {
  std::vector<TagItem> list(tags);
  list.push_back({TAG_END, 0});
  return state.setAttr(node, list.data()) != 0;
}

// One answer of the host, zeroed first; wide enough for any record a tag
// answers with (the host writes standoffs as four values). The host writes
// 16 or 32 bits, and either reads back from the start of the room.
struct Answer {
  int32_t v[8] = {};
  uintptr_t where() { return pointer(v); }
  int16_t i16() const {
    int16_t value;
    std::memcpy(&value, v, sizeof value);
    return value;
  }
  uint16_t u16(size_t at = 0) const {
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(v) + 2 * at, sizeof value);
    return value;
  }
};

inline int32_t writeRecord(IlusSaveState &state, uint16_t id, const iff::Bytes &bytes) {
  return iff::writePunk(state, id, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline int32_t writeChunk(IlusSaveState &state, uint32_t id, const iff::Bytes &bytes) {
  return iff::writeChunk(state, id, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline iff::Bytes &box(iff::Bytes &bytes, const Answer &box) {
  return bytes.i32(box.v[0]).i32(box.v[1]).i32(box.v[2]).i32(box.v[3]);
}

// A record of a fixed layout; the part may hold less (the rest reads as 0).
template <size_t N>
struct Fixed {
  uint8_t bytes[N];
  bool read(IlusLoadState &state, uint32_t available) { return iff::readFixed(state.file, available, bytes, N); }
  int32_t i32(size_t at) const { return iff::getI32(bytes + at); }
  uint32_t u32(size_t at) const { return iff::getU32(bytes + at); }
  uint16_t u16(size_t at) const { return iff::getU16(bytes + at); }
  int16_t i16(size_t at) const { return iff::getI16(bytes + at); }
};

struct Quad {
  int32_t v[4];
};
inline Quad quadAt(const uint8_t *bytes) {
  return {{iff::getI32(bytes), iff::getI32(bytes + 4), iff::getI32(bytes + 8), iff::getI32(bytes + 12)}};
}

// An object's children, back to front, and the same inside FORM "WRAP".
inline int32_t saveChildren(IlusSaveState &state, void *object) {
  for (void *child = state.getChild(object, VLMCHILD_OBJECTS); child; child = state.getNext(child))
    if (!SaveObject(state, child)) return 0;
  return 1;
}

inline int32_t saveWrap(IlusSaveState &state, void *object) {
  return TV_BeginFORM(state.writer, kWRAP) && saveChildren(state, object) && TV_EndFORM(state.writer) ? 1 : 0;
}

// A chunk "IOBJ" of OB, the common records and the kind's records.
template <typename Records>
inline int32_t saveChunk(IlusSaveState &state, void *object, uint16_t code, Records records) {
  return TV_BeginCHUNK(state.writer, kIOBJ) && saveIOBJ(state, object, code) && records() && TV_EndCHUNK(state.writer)
             ? 1
             : 0;
}

}  // namespace talvenor::ilus
