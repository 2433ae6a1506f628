// Paths: the record of packed double-precision elements, its walk as
// flattened segments, its conversions, and path building on outputs with the
// library's fixed-point sines and cosines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

// ------------------------------------------------------------- the record

using talvenor::disp::appOf;
using talvenor::disp::elementSize;
using talvenor::disp::kMaxFlattenDepth;
using talvenor::disp::Locked;
using talvenor::disp::oldElementSize;
using talvenor::disp::Point;
using talvenor::disp::pointAt;
using talvenor::disp::readAt;
using talvenor::disp::resetBox;
using talvenor::disp::typeAt;
using talvenor::disp::widenBox;
using talvenor::disp::writeAt;

// A record's block may be larger than the bytes in use: it grows by
// doubling and a new path keeps it, so that building one small outline
// after another (a marquee asks every object of a page) allocates nothing.
// A block beyond this is given back when the path starts anew.
constexpr size_t kKeptBlock = 64 * 1024;

// Room for `size` more bytes after those in use; false when the memory
// cannot grow.
bool makeRoom(TVD_Path &path, uint32_t size) {
  // The sum is taken in size_t, since both operands are 32-bit and a 32-bit sum could wrap and
  // seem to fit.
  const size_t needed = size_t{path.length} + size;
  const size_t have = path.elements->size;
  if (needed <= have) return true;
  const size_t doubled = have > SIZE_MAX / 2 ? SIZE_MAX : 2 * have;
  // The generous size is tried first and the exact need second, so a path can still grow when
  // memory is too short for doubling. An empty block asked for 20 bytes becomes 256; a full block
  // of 256 becomes 512.
  return TV_MHRealloc(path.elements, std::max({needed, doubled, size_t{256}})) || TV_MHRealloc(path.elements, needed);
}

// Appends one element of `type` with its points; the record is unchanged
// when the memory cannot grow.
int32_t append(TVD_Path *path, uint16_t type, std::initializer_list<Point> points) {
  if (!path || !path->elements) return 0;
  const uint32_t size = elementSize(type);
  // Room comes before the box is widened, so a failed append leaves box, count and length as they
  // were.
  if (!makeRoom(*path, size)) return 0;
  for (Point p : points) widenBox(*path, p);
  // Locked only after makeRoom, because growing may move the block and leave an earlier pointer
  // stale.
  Locked memory(path->elements);
  uint8_t *at = memory.data() + path->length;
  writeAt<uint16_t>(at, type);
  // The points begin four bytes in, after the type and a second 16-bit word that the readers here
  // skip as well.
  at += 2 * sizeof(uint16_t);
  for (Point p : points) {
    writeAt(at, p.x);
    writeAt(at + sizeof(double), p.y);
    at += 2 * sizeof(double);
  }
  path->count += 1;
  path->length += size;
  return 1;
}

// --------------------------------------------------------------- the walk

class Walk {
 public:
  Walk(TVD_SegmentFunc segment, void *userdata, bool close) : segment_(segment), userdata_(userdata), close_(close) {}

  // Walks the elements until the end, until the callback asks to stop, or until an element is
  // unknown or runs past the data. A size of 0 has to end the loop, as the position would never
  // advance.
  void run(const uint8_t *data, uint32_t length) {
    for (uint32_t at = 0; at < length && going_;) {
      const uint16_t type = typeAt(data + at);
      const uint32_t size = elementSize(type);
      if (size == 0 || size > length - at) break;
      element(type, data + at + 2 * sizeof(uint16_t));
      at += size;
    }
    // The last subpath has no following move to close it, so a requested closing segment is sent
    // here.
    if (going_ && pendingClose_ && !(current_ == start_)) emit(current_, start_);
  }

 private:
  void element(uint16_t type, const uint8_t *points) {
    switch (type) {
      case TVD_PATH_MOVETO:
        // A new move ends the previous subpath; if closing was asked for and the point is not back
        // at the start, the missing segment goes out before the start is replaced.
        if (pendingClose_ && !(current_ == start_)) emit(current_, start_);
        current_ = start_ = last_ = pointAt(points);
        pendingClose_ = close_;
        break;
      case TVD_PATH_LINETO:
        emit(current_, pointAt(points));
        current_ = last_ = pointAt(points);
        break;
      case TVD_PATH_CURVETO: {
        const Point end = pointAt(points + 4 * sizeof(double));
        // During flattening current_ stays at the curve's beginning while last_ follows the end of
        // each segment sent. Both must equal the curve's end afterwards, or the next element would
        // start from the wrong point.
        flatten(current_, pointAt(points), pointAt(points + 2 * sizeof(double)), end, 0);
        current_ = last_ = end;
        break;
      }
      case TVD_PATH_CLOSEPATH:
        if (!(current_ == start_)) {
          emit(current_, start_);
          current_ = last_ = start_;
        }
        // The subpath is closed already, so neither the next move nor the end of the walk may
        // close it again.
        pendingClose_ = false;
        break;
    }
  }

  // A callback result of 0 stops the walk. Each further call has to be guarded by going_, because
  // this assignment would overwrite an earlier stop.
  void emit(Point from, Point to) { going_ = segment_(from.x, from.y, to.x, to.y, userdata_) != 0; }

  // Splits the cubic at its middle until each part is flat or the depth limit is reached, then
  // sends one segment from last_ to the part's end. With points (0,0), (0,8), (8,8), (8,0) the
  // middle is (4,6), and the first half gets the controls (0,4) and (2,6).
  void flatten(Point p0, Point p1, Point p2, Point p3, int depth) {
    if (!going_) return;
    // A quarter of a unit from the chord, squared.
    if (depth >= kMaxFlattenDepth || talvenor::disp::isFlatCubic(p0, p1, p2, p3, 0.0625)) {
      // Parts that end where the last segment ended are dropped, so a curve sends no zero-length
      // segments.
      if (!(p3 == last_)) {
        emit(last_, p3);
        last_ = p3;
      }
      return;
    }
    const Point m = 0.125 * (p0 + 3 * p1 + 3 * p2 + p3);
    flatten(p0, 0.5 * (p0 + p1), 0.25 * (p0 + 2 * p1 + p2), m, depth + 1);
    if (going_) flatten(m, 0.25 * (p1 + 2 * p2 + p3), 0.5 * (p2 + p3), p3, depth + 1);
  }

  TVD_SegmentFunc segment_;
  void *userdata_;
  bool close_;
  bool going_ = true;
  bool pendingClose_ = false;
  Point current_{0, 0}, start_{0, 0}, last_{0, 0};
};

// -------------------------------------------------------- the 32-bit layout

// Coordinates an element carries: two for a point, six for a curve.
uint32_t valuesOf(uint16_t type) { return type == TVD_PATH_CURVETO ? 6 : type == TVD_PATH_CLOSEPATH ? 0 : 2; }

// A type that never occurs in a TVD_Path is passed over as its type word and
// adds nothing.
uint32_t oldLayoutSize(const uint8_t *data, uint32_t length) {
  // This walk must skip and stop exactly as writeOldLayout does, since buildoldpath allocates the
  // target from this total.
  uint32_t total = 0;
  for (uint32_t at = 0; at < length;) {
    const uint32_t size = elementSize(typeAt(data + at));
    if (size == 0) {
      at += TVD_OLDPATH_OTHERSIZE;
      continue;
    }
    // An element cut off by the end of the data is not counted, and nothing after it is read.
    if (size > length - at) break;
    total += oldElementSize(typeAt(data + at));
    at += size;
  }
  return total;
}

// Writes the elements with their coordinates truncated toward zero.
void writeOldLayout(const uint8_t *data, uint32_t length, uint8_t *out, const uint8_t *outEnd) {
  constexpr uint32_t head = 2 * sizeof(uint16_t);
  for (uint32_t at = 0; at < length;) {
    const uint16_t type = typeAt(data + at);
    const uint32_t size = elementSize(type);
    if (size == 0) {
      at += TVD_OLDPATH_OTHERSIZE;
      continue;
    }
    // Stops at a cut-off element or when the output has no room for the next one, so nothing is
    // written past outEnd.
    if (size > length - at || static_cast<size_t>(outEnd - out) < oldElementSize(type)) return;
    std::memcpy(out, data + at, sizeof(uint16_t));
    // Coordinates shrink from eight bytes to four behind a head of the same size: a curve's third
    // one moves from byte 20 to byte 12 of its element.
    for (uint32_t i = 0; i < valuesOf(type); ++i)
      writeAt<int32_t>(out + head + i * sizeof(int32_t),
                       TV_DoubleToCoord(readAt<double>(data + at + head + i * sizeof(double))));
    out += oldElementSize(type);
    at += size;
  }
}

// ------------------------------------------------------- sines and cosines

constexpr int32_t kFullTurn = 360000;
constexpr int32_t kHalfTurn = 180000;
constexpr int32_t kQuarterTurn = 90000;
constexpr int32_t kThreeQuarters = 270000;
constexpr int32_t kTableStep = 125;  // thousandths of a degree per table entry

// round(cos(k/8 degree) * 65535), k = 0 to 720.
const std::array<uint16_t, TVD_COSTABLE_LAST + 1> &cosineTable() {
  // Computed once, on first use, and shared by all later calls.
  static const auto table = [] {
    std::array<uint16_t, TVD_COSTABLE_LAST + 1> t{};
    for (size_t k = 0; k < t.size(); ++k)
      t[k] = static_cast<uint16_t>(std::lround(std::cos(double(k) * std::numbers::pi / 1440.0) * 65535.0));
    return t;
  }();
  return table;
}

// Brings an angle into 0 to 359999. The remainder takes the sign of the angle, so -90000 first
// stays -90000 and then becomes 270000. The 64-bit parameter lets callers add or subtract angles
// without overflow.
int32_t reduce(int64_t angle) {
  const int64_t r = angle % kFullTurn;
  return static_cast<int32_t>(r < 0 ? r + kFullTurn : r);
}

// Expects an angle already reduced to one turn and mirrors it into the table's single quarter:
// 120000 gives minus the cosine of 60000. Angles between table entries take the entry below within
// that quarter. The shift brings 65535 down to the wanted bits, so the cosine of 0 is 16383 at 14
// bits, not 16384.
int16_t cosineOf(int32_t a, int bits) {
  auto c = [bits](int32_t theta) { return static_cast<int16_t>(cosineTable()[theta / kTableStep] >> (16 - bits)); };
  if (a <= kQuarterTurn) return c(a);
  if (a < kHalfTurn) return static_cast<int16_t>(-c(kHalfTurn - a));
  if (a <= kThreeQuarters) return static_cast<int16_t>(-c(a - kHalfTurn));
  return c(kFullTurn - a);
}

// ------------------------------------------------------------------ arcs

constexpr double kOne14 = 16384.0;

COORD trunc32(double v) { return TV_DoubleToCoord(v); }
// The product is truncated toward zero before the base is added, so equal offsets on either side
// of a centre stay symmetrical whatever the sign of the base.
COORD offset(COORD base, double product) { return TV_DoubleToCoord(double(base) + double(trunc32(product))); }

struct SinCos {
  int16_t sine, cosine;
};

SinCos sinCos14(int64_t angle) {
  SinCos s{};
  getanglesincos(reduce(angle), &s.sine, &s.cosine, 14);
  return s;
}

struct ArcPoint {
  COORD x, y;
};

// Turns an angle difference into a sweep of 0 to 360000. Positive multiples of a turn stay a full
// turn instead of vanishing: 720000 gives 360000 and 450000 gives 90000. Negative differences
// wrap, so -90000 gives 270000 and -360000 gives 0.
int32_t sweepOf(int64_t d) {
  if (d >= 0) return static_cast<int32_t>(d > kFullTurn ? (d - 1) % kFullTurn + 1 : d);
  return reduce(d);
}

// Approximates an elliptical arc with one Bézier curve per quarter turn or less, all computed in
// 14-bit fixed point. For a centre of (0,0), radii of 1000 and a counterclockwise sweep from 0 to
// 90000, the curve runs from (999,0) through the controls (999,-551) and (551,-999) to (0,-999).
int32_t addArc(TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end, bool clockwise) {
  if (!output) return 0;
  const int32_t s = sweepOf(clockwise ? int64_t(start) - end : int64_t(end) - start);
  // Rounds up to whole quarters: 90000 gives one piece and 90001 two. A sweep of 0 still gives one
  // piece, which keeps the division below from dividing by zero.
  const int32_t n = (s - 1) / kQuarterTurn + 1;
  const int32_t sigma = s / n;
  const SinCos quarter = sinCos14(sigma >> 2);
  // The control distance is 4/3 of the tangent of a quarter of the piece's angle. For 90000 that
  // is 6269 over 15136, giving 9046, or about 0.552 of the radius. Pieces never exceed a quarter
  // turn, so the cosine here is never zero.
  const auto kappa = static_cast<int16_t>((int32_t(quarter.sine) * 16384 / quarter.cosine * 4) / 3);
  const double hx = trunc32(double(rx) * kappa / kOne14), hy = trunc32(double(ry) * kappa / kOne14);
  auto pointAt = [&](SinCos a) {
    // The sine is subtracted, so with positive radii a growing angle moves from the right toward
    // smaller y.
    return ArcPoint{offset(cx, double(rx) * a.cosine / kOne14), offset(cy, -double(ry) * a.sine / kOne14)};
  };

  SinCos previous = sinCos14(start);
  ArcPoint q = pointAt(previous);
  // An arc continues a path that already has elements with a line to its first point; on an empty
  // path it starts with a move.
  const int32_t joined =
      output->devicepath && output->devicepath->count > 0 ? TVD_Lineto(output, q.x, q.y) : TVD_Moveto(output, q.x, q.y);
  if (!joined) return 0;
  const double sign = clockwise ? 1.0 : -1.0;
  int32_t result = 1;
  for (int32_t i = 1; i <= n; ++i) {
    // Each end is measured from the start angle, in 64 bits so that angles near the 32-bit limits
    // do not overflow.
    const SinCos next = sinCos14(clockwise ? int64_t(start) - int64_t(i) * sigma : int64_t(start) + int64_t(i) * sigma);
    const ArcPoint e = pointAt(next);
    // The controls lie on the tangents at the two ends, one ahead of the piece's start and the
    // other behind its end; the sign turns both round for the clockwise direction.
    const ArcPoint c1{offset(q.x, sign * previous.sine * hx / kOne14),
                      offset(q.y, sign * previous.cosine * hy / kOne14)};
    const ArcPoint c2{offset(e.x, -sign * next.sine * hx / kOne14), offset(e.y, -sign * next.cosine * hy / kOne14)};
    result = TVD_Curveto(output, c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    // Pieces added before a failure stay in the path.
    if (result != 1) return result;
    previous = next;
    q = e;
  }
  return result;
}

Point toDevice(const TVD_Output *output, COORD x, COORD y) {
  const double x0 = x, y0 = y;
  Point p{x0, y0};
  TV_ApplyTM2DF(output->transform, &p.x, &p.y, &x0, &y0);
  return p;
}

}  // namespace

// ================================================================ the record

TVD_Path *zz_path_create(TVD_Display *display) {
  apphandle app = appOf(display);
  auto *path = static_cast<TVD_Path *>(TV_MAlloc(app, sizeof(TVD_Path)));
  if (!path) return nullptr;
  path->elements = TV_MHAlloc(app, 0, 0);
  // Without an element block the record is given back and null returned, so a created path has a
  // block to append to.
  if (!path->elements) {
    TV_MFree(path);
    return nullptr;
  }
  resetBox(*path);
  return path;
}

int32_t zz_path_free(TVD_Path *path) {
  if (!path) return 0;
  // The block goes first, because its handle is read from the record.
  TV_MHFree(path->elements);
  TV_MFree(path);
  return 1;
}

int32_t zz_path_new(TVD_Path *path) {
  if (!path || !path->elements) return 1;
  path->length = 0;
  path->count = 0;
  resetBox(*path);
  // Smaller blocks keep their size, so makeRoom finds the space at once for the next outline.
  if (path->elements->size > kKeptBlock) TV_MHRealloc(path->elements, 0);
  return 1;
}

int32_t zz_path_moveto(TVD_Path *path, double x, double y) { return append(path, TVD_PATH_MOVETO, {{x, y}}); }
int32_t zz_path_lineto(TVD_Path *path, double x, double y) { return append(path, TVD_PATH_LINETO, {{x, y}}); }

int32_t zz_path_curveto(TVD_Path *path, double x1, double y1, double x2, double y2, double x3, double y3) {
  return append(path, TVD_PATH_CURVETO, {{x1, y1}, {x2, y2}, {x3, y3}});
}

// A close carries no points and leaves the box as it is.
int32_t zz_path_close(TVD_Path *path) { return append(path, TVD_PATH_CLOSEPATH, {}); }

void zz_path_process(TVD_Path *path, TVD_SegmentFunc segment, void *userdata, int16_t close) {
  if (!path || !path->elements || !segment) return;
  // The elements stay locked throughout the walk, so the callback must not append to this path,
  // which could move its block.
  Locked memory(path->elements);
  Walk(segment, userdata, close != 0).run(memory.data(), path->length);
}

// Makes a path of moves and lines alone. Curves are not flattened: each becomes three lines
// through its two controls and its end, and a close becomes a line back to the subpath's start.
int32_t zz_path_convert(TVD_Path *source, TVD_Path *target) {
  if (!target) return 0;
  // Source and target must be different paths, as the target is emptied before the source is read.
  zz_path_new(target);
  if (!source || !source->elements) return 1;
  Locked memory(source->elements);
  const uint8_t *data = memory.data();
  Point start{0, 0};
  for (uint32_t at = 0; at < source->length;) {
    const uint16_t type = typeAt(data + at);
    const uint32_t size = elementSize(type);
    if (size == 0 || size > source->length - at) break;
    const uint8_t *points = data + at + 2 * sizeof(uint16_t);
    switch (type) {
      case TVD_PATH_MOVETO:
        start = pointAt(points);
        zz_path_moveto(target, start.x, start.y);
        break;
      case TVD_PATH_LINETO: zz_path_lineto(target, pointAt(points).x, pointAt(points).y); break;
      case TVD_PATH_CURVETO:
        for (int i = 0; i < 3; ++i) {
          const Point p = pointAt(points + i * 2 * sizeof(double));
          zz_path_lineto(target, p.x, p.y);
        }
        break;
      case TVD_PATH_CLOSEPATH: zz_path_lineto(target, start.x, start.y); break;
    }
    at += size;
  }
  return 1;
}

// A target whose memory cannot take the converted path is left empty and the
// failure reported, so that no caller reads a half-written path. A zero type
// word after the path stops a walk whose element count is too large (one
// read before the path was rebuilt).
int32_t buildoldpath(apphandle, TVD_Path *source, TVD_Path *target) {
  if (!source || !source->elements || !target || !target->elements) return 0;
  Locked from(source->elements);
  const uint32_t size = oldLayoutSize(from.data(), source->length);
  if (!TV_MHRealloc(target->elements, size + TVD_OLDPATH_ENDSIZE)) {
    target->length = 0;
    target->count = 0;
    return 0;
  }
  target->length = size;
  target->count = source->count;
  Locked to(target->elements);
  writeOldLayout(from.data(), source->length, to.data(), to.data() + size);
  // The end word lies just past the target's length, in the extra bytes asked for above, and is
  // not counted in that length.
  writeAt<uint16_t>(to.data() + size, 0);
  return 1;
}

// Angles run from above -pi to pi; the point (0,0) gives 0. For a negative x, atan alone lands in
// the opposite quadrant, so half a turn is added or taken: y = 1, x = -1 gives -pi/4 + pi = 3pi/4.
double TVD_atan2(double y, double x) {
  if (x > 0) return std::atan(y / x);
  if (x < 0) return y >= 0 ? std::atan(y / x) + std::numbers::pi : std::atan(y / x) - std::numbers::pi;
  if (y > 0) return std::numbers::pi / 2;
  if (y < 0) return -std::numbers::pi / 2;
  return 0;
}

// ==================================================== path building on outputs

int32_t TVD_Newpath(TVD_Output *output) {
  if (!output) return 1;
  zz_path_new(output->devicepath);
  zz_path_new(output->documentpath);
  return 1;
}

int32_t TVD_Moveto(TVD_Output *output, COORD x, COORD y) {
  if (!output) return 0;
  const Point device = toDevice(output, x, y);
  // The device path is extended first; if it cannot grow, the document path and the current point
  // stay untouched.
  if (!zz_path_moveto(output->devicepath, device.x, device.y)) return 0;
  const int32_t result = zz_path_moveto(output->documentpath, x, y);
  output->startx = output->currentx = x;
  output->starty = output->currenty = y;
  return result;
}

int32_t TVD_Lineto(TVD_Output *output, COORD x, COORD y) {
  if (!output) return 0;
  const Point device = toDevice(output, x, y);
  if (!zz_path_lineto(output->devicepath, device.x, device.y)) return 0;
  const int32_t result = zz_path_lineto(output->documentpath, x, y);
  // The current point is kept in document coordinates, not transformed ones.
  output->currentx = x;
  output->currenty = y;
  return result;
}

int32_t TVD_Curveto(TVD_Output *output, COORD x1, COORD y1, COORD x2, COORD y2, COORD x3, COORD y3) {
  if (!output) return 0;
  const Point c1 = toDevice(output, x1, y1), c2 = toDevice(output, x2, y2), end = toDevice(output, x3, y3);
  if (!zz_path_curveto(output->devicepath, c1.x, c1.y, c2.x, c2.y, end.x, end.y)) return 0;
  const int32_t result = zz_path_curveto(output->documentpath, x1, y1, x2, y2, x3, y3);
  output->currentx = x3;
  output->currenty = y3;
  return result;
}

int32_t TVD_Closepath(TVD_Output *output) {
  if (!output || !zz_path_close(output->devicepath)) return 0;
  return zz_path_close(output->documentpath);
}

// Sweeps toward growing angles: from 0 to 90000 covers a quarter turn.
int32_t TVD_Arcto(TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end) {
  return addArc(output, cx, cy, rx, ry, start, end, false);
}

// Sweeps toward falling angles: from 0 to 90000 covers the other 270000, in three pieces.
int32_t TVD_Arcnto(TVD_Output *output, COORD cx, COORD cy, COORD rx, COORD ry, int32_t start, int32_t end) {
  return addArc(output, cx, cy, rx, ry, start, end, true);
}

// Fraction bits above 15 would not fit the signed 16-bit results; they
// count as 15.
void getanglesincos(int32_t angle, int16_t *sine, int16_t *cosine, int16_t fractionbits) {
  const int bits = fractionbits < 0 ? 0 : fractionbits > 15 ? 15 : fractionbits;
  const int32_t a = reduce(angle);
  if (cosine) *cosine = cosineOf(a, bits);
  // The sine is the cosine a quarter turn earlier, so one table serves both. Either result pointer
  // may be null.
  if (sine) *sine = cosineOf(reduce(int64_t(a) - kQuarterTurn), bits);
}
