// What the Borders tests share: an application record whose resources
// folder holds the built extension, and a host function table of the
// test's own that records what the extension asks of it.
#ifndef TALVENOR_BORDERS_FIXTURE_H
#define TALVENOR_BORDERS_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "TalvenorModule.h"
#include "borders.h"

namespace talvenor::borders::test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline fs::path makeTemporaryFolder(const char *stem) {
  std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
  return mkdtemp(pattern.data());
}

// A handle {u32 length, bytes}, as design paths are held.
inline MHandle pathHandle(const Bytes &elements) {
  MHandle handle = TV_MHAlloc(nullptr, 4 + elements.size(), 0);
  auto *bytes = static_cast<uint8_t *>(handle->data);
  const auto length = static_cast<uint32_t>(elements.size());
  std::memcpy(bytes, &length, 4);
  if (!elements.empty()) std::memcpy(bytes + 4, elements.data(), elements.size());
  return handle;
}

// Elements in memory form, in host byte order.
inline void put16(Bytes &out, uint16_t v) {
  const auto *p = reinterpret_cast<const uint8_t *>(&v);
  out.insert(out.end(), p, p + 2);
}
inline void put32(Bytes &out, int32_t v) {
  const auto *p = reinterpret_cast<const uint8_t *>(&v);
  out.insert(out.end(), p, p + 4);
}
inline void memPoint(Bytes &out, uint16_t type, std::initializer_list<int32_t> coords) {
  put16(out, type);
  if (coords.size()) put16(out, 0);
  for (int32_t c : coords) put32(out, c);
}
inline void memPart(Bytes &out, uint16_t number, int32_t width, int32_t height, int32_t left, int32_t top,
                    int32_t right, int32_t bottom, uint16_t word = kPartHeader) {
  put16(out, word);
  put16(out, number);
  for (int32_t v : {width, height, left, top, right, bottom}) put32(out, v);
}
// A part drawn as its box.
inline void memBoxPart(Bytes &out, uint16_t number, int32_t width, int32_t height) {
  memPart(out, number, width, height, 0, 0, width, height);
  memPoint(out, kMoveTo, {0, 0});
  memPoint(out, kLineTo, {width, 0});
  memPoint(out, kLineTo, {width, height});
  memPoint(out, kLineTo, {0, height});
  memPoint(out, kClosePath, {});
}

// Big-endian bytes of the stored forms.
inline void be16(Bytes &out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void be32(Bytes &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
inline void chunk(Bytes &out, const char *id, const Bytes &data, bool pad = true) {
  out.insert(out.end(), id, id + 4);
  be32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (pad && data.size() % 2) out.push_back(0);
}

// An object as the test host keeps it: the header's geometry, then the
// border's kind data where the host's lock finds it.
struct FakeObject {
  COORD box[4] = {};
  int32_t angles[2] = {};
  COORD centre[2] = {};
  int16_t fixed = 0;
  COORD display[4] = {};
  BorderData data{};
};

inline FakeObject *fake(void *object) { return static_cast<FakeObject *>(object); }

// The paint the host reads for an object's fill and stroke: a gray.
inline int32_t fakePaint(void *, MHandle handle, uint32_t *length) {
  BorderColor colour;
  DefaultColorEdit(nullptr, &colour);
  colour.flags = kColorCustom;
  colour.model = kModelGray;
  colour.values[0] = 2500;
  uint32_t made = 0;
  uint8_t *bytes = BuildColorEdit(nullptr, &colour, &made, 0);
  if (!bytes || !TV_MHRealloc(handle, made)) return 0;
  std::memcpy(handle->data, bytes, made);
  TV_MFree(bytes);
  *length = made;
  return 1;
}

inline void *fakeLock(Object *object) { return &fake(object)->data; }
inline int32_t fakeUnlock() { return 1; }
inline int32_t fakeGetAttr(void *object, const TagItem *tags) {
  FakeObject *o = fake(object);
  for (const TagItem *t = tags; t->ti_Tag != TAG_END; ++t) {
    void *to = reinterpret_cast<void *>(t->ti_Data);
    if (t->ti_Tag == kAttrCoordBox) std::memcpy(to, o->box, sizeof o->box);
    if (t->ti_Tag == kAttrAngles) std::memcpy(to, o->angles, sizeof o->angles);
    if (t->ti_Tag == kAttrCentre) std::memcpy(to, o->centre, sizeof o->centre);
    if (t->ti_Tag == kAttrFixedCentre) std::memcpy(to, &o->fixed, sizeof o->fixed);
    if (t->ti_Tag == kAttrDisplayBox) std::memcpy(to, o->display, sizeof o->display);
  }
  return 1;
}
inline int32_t fakeSetAttr(Object *object, const TagItem *tags) {
  for (const TagItem *t = tags; t->ti_Tag != TAG_END; ++t)
    if (t->ti_Tag == kAttrDisplayBox) std::memcpy(fake(object)->display, reinterpret_cast<void *>(t->ti_Data), 16);
  return 1;
}
inline std::vector<std::unique_ptr<FakeObject>> &fakeCopies() {
  static std::vector<std::unique_ptr<FakeObject>> copies;
  return copies;
}
inline Object *fakeDuplicate(void *, Object *object, uint32_t size) {
  if (size != kBorderDataSize) return nullptr;
  fakeCopies().push_back(std::make_unique<FakeObject>(*fake(object)));
  return reinterpret_cast<Object *>(fakeCopies().back().get());
}
inline std::vector<Object *> &fakeListed() {
  static std::vector<Object *> listed;
  return listed;
}
inline void *fakeAddToList(List *, Object *object) {
  fakeListed().push_back(object);
  return object;
}

inline const ModuleFunction kFakeHost[] = {
    {kHostLockObject, reinterpret_cast<const void *>(fakeLock)},
    {kHostUnlockObject, reinterpret_cast<const void *>(fakeUnlock)},
    {kHostGetObjectAttr, reinterpret_cast<const void *>(fakeGetAttr)},
    {kHostSetObjectAttr, reinterpret_cast<const void *>(fakeSetAttr)},
    {kHostDuplicateObject, reinterpret_cast<const void *>(fakeDuplicate)},
    {kHostReadFillCmd, reinterpret_cast<const void *>(fakePaint)},
    {kHostReadStrokeCmd, reinterpret_cast<const void *>(fakePaint)},
    {kHostAddObjectToList, reinterpret_cast<const void *>(fakeAddToList)},
    {0, nullptr},
};

// An event as the host sends it: the code, the object and the event's own
// tags behind a TAG_MORE link.
inline uintptr_t sendEvent(apphandle app, uint32_t code, void *object, std::vector<TagItem> own,
                           BorderInstance *instance = nullptr) {
  own.push_back({TAG_END, 0});
  const TagItem tags[] = {
      {MODTAG_Object, code},
      {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance)},
      {object ? kTagObject : static_cast<uint32_t>(TAG_IGNORE), reinterpret_cast<uintptr_t>(object)},
      {TAG_MORE, reinterpret_cast<uintptr_t>(own.data())}};
  return objectevent_BORDER(app, tags);
}

}  // namespace talvenor::borders::test

#endif
