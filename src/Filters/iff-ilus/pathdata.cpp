// Path elements between the object path in memory and the path records of
// FORM "ILUS". In memory an element is its type word, a spare 16-bit word
// (the value of an element of type 16) and its 32-bit values; in the file the
// spare word is left out but for type 16. Older files also hold arcs, which
// become a line and up to four Bezier curves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "ilus.h"

namespace talvenor::ilus {

namespace {

enum ElementType : uint16_t {
  MoveTo = 1,
  LineTo = 2,
  CurveTo = 3,
  ArcUp = 4,
  ArcDown = 5,
  ClosePath = 6,
  CloseCurve = 7,
  OldValued = 8,
  AbovePath = 13,
  OnPath = 14,
  BelowPath = 15,
  Valued = 16,
};

// Bits of the type word that belong to the point and pass through.
constexpr uint16_t kPointFlags = 0x0100 | 0x4000 | 0x8000;
constexpr uint16_t kTypeMask = 0x1F;

// Records are cut once they hold more than this many bytes.
constexpr uint32_t kRecordLimit = 10000;

// Memory bytes of an element; 0 for a type the file has no code for.
uint32_t memorySize(uint16_t type) {
  switch (type) {
    case MoveTo:
    case LineTo: return 12;
    case CurveTo:
    case Valued: return 28;
    case CloseCurve: return 20;
    case ClosePath:
    case AbovePath:
    case OnPath:
    case BelowPath: return 2;
    default: return 0;
  }
}

// File bytes of an element, type word included; 2 for types no element has.
uint32_t fileSize(uint16_t type) {
  switch (type) {
    case MoveTo:
    case LineTo: return 10;
    case CurveTo: return 26;
    case ArcUp:
    case ArcDown: return 34;
    case CloseCurve: return 18;
    case OldValued:
    case Valued: return 28;
    default: return 2;
  }
}

struct Point {
  COORD x, y;
};

void appendWord(std::vector<uint8_t> &out, uint16_t word) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(&word);
  out.insert(out.end(), bytes, bytes + sizeof word);
}

void appendCoords(std::vector<uint8_t> &out, std::initializer_list<int32_t> values) {
  for (int32_t value : values) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
  }
}

void appendLine(std::vector<uint8_t> &out, Point to) {
  appendWord(out, LineTo);
  appendWord(out, 0);
  appendCoords(out, {to.x, to.y});
}

void appendCurve(std::vector<uint8_t> &out, Point c1, Point c2, Point end) {
  appendWord(out, CurveTo);
  appendWord(out, 0);
  appendCoords(out, {c1.x, c1.y, c2.x, c2.y, end.x, end.y});
}

struct Trig {
  int16_t sine, cosine;
};
Trig trig(int32_t angle) {
  Trig t{};
  TV_GetSinCos(angle, &t.sine, &t.cosine);
  return t;
}

// A point's coordinate: offsets from a centre near the ends of the range
// stop at the end rather than wrap round.
COORD offsetBy(COORD from, int64_t by) {
  return static_cast<COORD>(std::clamp<int64_t>(int64_t{from} + by, INT32_MIN, INT32_MAX));
}

// An arc around (cx, cy) with radii (rx, ry) from angle `start` sweeping
// `sweep` (thousandths of a degree), drawn with increasing angles or with
// decreasing ones.
void appendArc(std::vector<uint8_t> &out, const uint8_t *data, bool increasing) {
  const COORD cx = iff::getI32(data), cy = iff::getI32(data + 4);
  const COORD rx = iff::getI32(data + 8), ry = iff::getI32(data + 12);
  const int32_t start = iff::getI32(data + 16), end = iff::getI32(data + 20);
  int64_t sweep = increasing ? int64_t{end} - start : int64_t{start} - end;
  if (sweep < 0) sweep += ((-sweep + ANGLE_FULLTURN - 1) / ANGLE_FULLTURN) * ANGLE_FULLTURN;
  while (sweep > ANGLE_FULLTURN) sweep -= ANGLE_FULLTURN;
  const int32_t steps = static_cast<int32_t>((sweep - 1) / ANGLE_QUARTERTURN + 1);
  const int32_t step = static_cast<int32_t>(sweep / steps);
  const double radians = step / 1000.0 * std::numbers::pi / 180.0;
  const double k = 4.0 / 3.0 * std::tan(radians / 4.0);
  const COORD kx = static_cast<COORD>(rx * k), ky = static_cast<COORD>(ry * k);
  const int32_t sign = increasing ? 1 : -1;
  auto at = [&](int32_t angle) {
    const Trig t = trig(angle);
    return Point{offsetBy(cx, TV_RotateCOORD(rx, t.cosine)), offsetBy(cy, -int64_t{TV_RotateCOORD(ry, t.sine)})};
  };
  // Whole turns change no point; without them the steps cannot overflow.
  int32_t angle = start % ANGLE_FULLTURN;
  Point previous = at(angle);
  appendLine(out, previous);
  for (int32_t i = 0; i < steps; ++i) {
    const Trig from = trig(angle);
    const int32_t next = angle + sign * step;
    const Trig to = trig(next);
    const Point endPoint = at(next);
    const Point c1{offsetBy(previous.x, -int64_t{sign} * TV_RotateCOORD(kx, from.sine)),
                   offsetBy(previous.y, -int64_t{sign} * TV_RotateCOORD(ky, from.cosine))};
    const Point c2{offsetBy(endPoint.x, int64_t{sign} * TV_RotateCOORD(kx, to.sine)),
                   offsetBy(endPoint.y, int64_t{sign} * TV_RotateCOORD(ky, to.cosine))};
    appendCurve(out, c1, c2, endPoint);
    previous = endPoint;
    angle = next;
  }
}

}  // namespace

bool readpathdata(std::vector<uint8_t> &elements, const uint8_t *record, uint32_t length) {
  const uint8_t *cursor = record, *end = record + length;
  while (end - cursor >= 2) {
    const uint16_t word = iff::getU16(cursor);
    const uint16_t type = word & kTypeMask, flags = word & kPointFlags;
    const uint32_t size = fileSize(type);
    if (static_cast<uint32_t>(end - cursor) < size) break;
    const uint8_t *data = cursor + 2;
    switch (type) {
      case MoveTo:
      case LineTo:
      case CurveTo:
      case CloseCurve: {
        appendWord(elements, word & (kPointFlags | kTypeMask));
        appendWord(elements, 0);
        for (const uint8_t *value = data; value < cursor + size; value += 4)
          appendCoords(elements, {iff::getI32(value)});
        break;
      }
      case OldValued:
      case Valued: {
        appendWord(elements, static_cast<uint16_t>(flags | Valued));
        appendWord(elements, iff::getU16(data));
        for (const uint8_t *value = data + 2; value < cursor + size; value += 4)
          appendCoords(elements, {iff::getI32(value)});
        break;
      }
      case ClosePath:
      case AbovePath:
      case OnPath:
      case BelowPath: appendWord(elements, word & (kPointFlags | kTypeMask)); break;
      case ArcUp:
      case ArcDown: appendArc(elements, data, type == ArcUp); break;
      default: break;
    }
    cursor += size;
  }
  return true;
}

int32_t writepathdata(IlusSaveState &state, const uint8_t *elements, uint32_t length, uint16_t id) {
  const uint32_t limit = std::min(length, kRecordLimit);
  iff::Bytes record;
  uint32_t at = 0;
  while (at + 2 <= length) {
    uint16_t word = 0;
    std::memcpy(&word, elements + at, sizeof word);
    const uint16_t type = word & kTypeMask;
    const uint32_t size = memorySize(type);
    if (size == 0 || length - at < size) {
      TV_dprintf(state.app, "iff-ilus: a path element of type %u has no form in the file\n", type);
      return 0;
    }
    record.u16(word & (kPointFlags | kTypeMask));
    if (type == Valued) {
      uint16_t value = 0;
      std::memcpy(&value, elements + at + 2, sizeof value);
      record.u16(value);
    }
    for (uint32_t offset = 4; offset < size; offset += 4) {
      int32_t value = 0;
      std::memcpy(&value, elements + at + offset, sizeof value);
      record.i32(value);
    }
    at += size;
    if (record.size() > limit) {
      if (!iff::writePunk(state, id, record.data(), static_cast<uint32_t>(record.size()))) return 0;
      record.clear();
    }
  }
  if (record.size() == 0) return 1;
  return iff::writePunk(state, id, record.data(), static_cast<uint32_t>(record.size()));
}

namespace {
constexpr size_t kLengthWord = 4, kSpare = 4;
}  // namespace

std::span<const uint8_t> pathElements(MHandle path) {
  if (!path || !path->data || path->size < kLengthWord + kSpare) return {};
  int32_t length;
  std::memcpy(&length, path->data, sizeof length);
  if (length <= 0) return {};
  const size_t held = std::min<size_t>(static_cast<uint32_t>(length), path->size - kLengthWord - kSpare);
  return {static_cast<const uint8_t *>(path->data) + kLengthWord, held};
}

MHandle pathBlock(apphandle app, std::span<const uint8_t> elements) {
  if (elements.size() > INT32_MAX - kLengthWord - kSpare) return nullptr;
  MHandle block = TV_MHAlloc(app, kLengthWord + elements.size() + kSpare, 0);
  if (!block) return nullptr;
  std::memset(block->data, 0, block->size);
  const auto length = static_cast<int32_t>(elements.size());
  std::memcpy(block->data, &length, sizeof length);
  if (!elements.empty())
    std::memcpy(static_cast<uint8_t *>(block->data) + kLengthWord, elements.data(), elements.size());
  return block;
}

}  // namespace talvenor::ilus
