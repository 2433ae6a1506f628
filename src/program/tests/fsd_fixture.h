// What the paint tests share: fill and stroke data written item by item,
// and read back into edit records.
#ifndef VELLUMET_TESTS_FSD_FIXTURE_H
#define VELLUMET_TESTS_FSD_FIXTURE_H

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"

// A stream written by hand: V and S numbers, raw bytes, commands and
// length blocks, so that a test states the bytes it expects.
struct Stream {
  std::vector<uint8_t> bytes;

  Stream &v(uint32_t number) {
    uint8_t buffer[VNUM_MAXBYTES];
    bytes.insert(bytes.end(), buffer, buffer + TV_MakeVNUM(buffer, number));
    return *this;
  }
  Stream &s(int32_t number) {
    uint8_t buffer[VNUM_MAXBYTES];
    bytes.insert(bytes.end(), buffer, buffer + TV_MakeSVNUM(buffer, number));
    return *this;
  }
  Stream &raw(std::initializer_list<uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return *this;
  }
  // A name as characters, one VNUM each.
  Stream &text(const std::string &name) {
    for (unsigned char c : name) v(c);
    return *this;
  }
  Stream &cmd(uint32_t code, const Stream &payload = Stream()) {
    bytes.push_back(0);
    v(code).v(0).v(static_cast<uint32_t>(payload.bytes.size()));
    bytes.insert(bytes.end(), payload.bytes.begin(), payload.bytes.end());
    return *this;
  }
  Stream &block(const Stream &inside = Stream()) {
    v(static_cast<uint32_t>(inside.bytes.size()));
    bytes.insert(bytes.end(), inside.bytes.begin(), inside.bytes.end());
    return *this;
  }
  const uint8_t *data() const { return bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

inline Stream V(uint32_t number) { return Stream().v(number); }

// Records read from the defaults.
inline FillStrokeEdit defaultRecord() {
  FillStrokeEdit record{};
  VLM_DefaultFillStrokeEdit(&record);
  return record;
}

inline FillStrokeEdit readRecord(const uint8_t *bytes, uint32_t length, LayoutElement *element = nullptr) {
  FillStrokeEdit record = defaultRecord();
  VLM_ParseFillStrokeEdit(element, nullptr, nullptr, &record, nullptr, &record.fill, &record.fill.colors[0], bytes,
                          length);
  return record;
}

inline FillStrokeEdit readRecord(const Stream &stream, LayoutElement *element = nullptr) {
  return readRecord(stream.data(), stream.size(), element);
}

inline std::string nameOf(const VStr64 &name) {
  char native[256];
  return talvenor::vlm::nativeName(name, native, sizeof native) ? native : "<none>";
}

// The object painted with the stream (none: an empty FSD); NULL for none.
inline Object *paintedWith(Object *object, const Stream &paint) {
  if (object && VLM_SetObjectFSD(object, paint.data(), paint.size(), nullptr) != 1) return nullptr;
  return object;
}

// The data of the current document's style tag of that name; none when
// there is no such tag.
inline std::optional<std::vector<uint8_t>> styleTagData(const char *name) {
  VStr *text = NativeToVStr(name);
  StyleTag *tag = VLM_SearchTag(&CurDocument->le, nullptr, nullptr, text);
  VStrFree(text);
  if (!tag) return std::nullopt;
  uint32_t length = 0;
  const uint8_t *bytes = talvenor::vlm::tagStream(tag, &length);
  return std::vector<uint8_t>(bytes, bytes + length);
}

// The stream of an FSD handle as bytes.
inline std::vector<uint8_t> streamOf(FSD fsd) {
  uint32_t length = 0;
  const uint8_t *bytes = talvenor::vlm::fsdStream(fsd, &length);
  return bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>();
}

#endif
