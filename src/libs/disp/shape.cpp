// Span shapes: regions of device pixels held as row records of inclusive
// spans. They are made from 32-bit paths by even-odd scan conversion, from
// boxes and from ellipses; a transformed box is scan-filled run by run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <tuple>

#include "TalvenorDisp.h"
#include "shape_internal.h"

namespace talvenor::disp {

namespace {

constexpr int32_t kNoRowAsked = 2147483647;

// A record with the first span array it carries.
struct ScanlineBlock {
  TVD_Scanline record;
  int32_t values[kSpanRoom];
};
static_assert(offsetof(ScanlineBlock, values) == sizeof(TVD_Scanline));

// ------------------------------------------------------------- path walk

struct IntPoint {
  int32_t x, y;
  bool operator==(const IntPoint &) const = default;
};

constexpr size_t kTypeHead = 2 * sizeof(uint16_t);  // type word and two bytes of nothing

IntPoint intPointAt(const uint8_t *at) { return {readAt<int32_t>(at), readAt<int32_t>(at + sizeof(int32_t))}; }

class PathWalk {
 public:
  PathWalk(TVD_IntSegmentFunc segment, void *userdata, bool close)
      : segment_(segment), userdata_(userdata), close_(close) {}

  // `length` bounds the bytes read; a zero type word ends the path early,
  // as buildoldpath leaves one after the last element.
  void walk(const uint8_t *data, int32_t count, size_t length) {
    size_t at = 0;
    for (int32_t i = 0; i < count && going_; ++i) {
      if (length - at < sizeof(uint16_t)) break;
      const uint16_t type = readAt<uint16_t>(data + at) & TVD_PATH_TYPEMASK;
      if (type == 0) break;
      const size_t size = oldElementSize(type);
      if (length - at < size) break;
      element(type, data + at + kTypeHead);
      at += size;
    }
    if (going_ && pending_ && current_ != start_) line(current_, start_);
  }

 private:
  void element(uint16_t type, const uint8_t *values) {
    switch (type) {
      case TVD_PATH_MOVETO:
        if (pending_ && current_ != start_) line(current_, start_);
        if (close_) pending_ = true;
        current_ = start_ = intPointAt(values);
        break;
      case TVD_PATH_LINETO: {
        const IntPoint to = intPointAt(values);
        if (to != current_) line(current_, to);
        current_ = to;
        break;
      }
      case TVD_PATH_CURVETO:
        curve(intPointAt(values), intPointAt(values + 2 * sizeof(int32_t)), intPointAt(values + 4 * sizeof(int32_t)));
        break;
      case TVD_PATH_CLOSEPATH:
        if (current_ != start_) line(current_, start_);
        pending_ = false;
        current_ = start_;
        break;
      default: break;
    }
  }

  // Fixed steps chosen from the size of the control polygon: the steps
  // along t are multiples of 1/256, so every point is reproducible.
  void curve(IntPoint c1, IntPoint c2, IntPoint end) {
    const IntPoint p0 = current_;
    current_ = end;
    const double legs = squared(c1, p0) + squared(c2, c1) + squared(end, c2);
    IntPoint previous = p0;
    if (legs >= 13) {
      const int32_t n = legs < 49 ? 4 : legs < 193 ? 8 : legs < 3072 ? 16 : legs < 12289 ? 32 : 64;
      const double ax = 3.0 * (static_cast<double>(c1.x) - p0.x), ay = 3.0 * (static_cast<double>(c1.y) - p0.y);
      const double bx = 3.0 * (static_cast<double>(c2.x) - c1.x) - ax,
                   by = 3.0 * (static_cast<double>(c2.y) - c1.y) - ay;
      const double cx = (static_cast<double>(end.x) - p0.x) - ax - bx,
                   cy = (static_cast<double>(end.y) - p0.y) - ay - by;
      for (int32_t k = 1; k < n; ++k) {
        const double t = (k * (256 / n)) / 256.0;
        const IntPoint q{TV_DoubleToCoord(p0.x + std::trunc(((cx * t + bx) * t + ax) * t)),
                         TV_DoubleToCoord(p0.y + std::trunc(((cy * t + by) * t + ay) * t))};
        if (q == previous) continue;
        if (!line(previous, q)) return;
        previous = q;
      }
    }
    if (end != previous) line(previous, end);
  }

  static double squared(IntPoint a, IntPoint b) {
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
  }

  bool line(IntPoint from, IntPoint to) {
    going_ = segment_(from.x, from.y, to.x, to.y, userdata_);
    return going_ != 0;
  }

  TVD_IntSegmentFunc segment_;
  void *userdata_;
  bool close_;
  int16_t going_ = 1;
  bool pending_ = false;
  IntPoint current_{0, 0}, start_{0, 0};
};

// ---------------------------------------------------------- shape builder

struct TVD_ShapeBuilder {
  TVD_Shape *shape;
  TVD_Scanline *spare;
  TVD_Scanline *cached, *cachedprevious;  // the lookup cache
  int32_t cachedrow;
  int32_t clip[4];  // x1, y1, x2, y2
  bool clipping;
  int32_t extent[4];  // min x, min y, max x, max y
  bool tracking;
};

void clearBuilder(TVD_ShapeBuilder &b, TVD_Shape *shape, const int32_t *clip) {
  b = TVD_ShapeBuilder{};
  b.shape = shape;
  b.cachedrow = kNoRowAsked;
  if (clip) {
    std::copy(clip, clip + 4, b.clip);
    b.clipping = true;
  }
}

bool outsideClipRows(const TVD_ShapeBuilder &b, int64_t row) {
  return b.clipping && (row < b.clip[1] || row > b.clip[3]);
}

// Edges arrive in path order, so the next row asked for is usually at or
// just after the one asked for last.
TVD_Scanline *getscanline(TVD_ShapeBuilder &b, int32_t row) {
  TVD_Scanline *previous = nullptr, *at = b.shape->first;
  if (b.cached && row >= b.cachedrow) {
    previous = b.cachedprevious;
    at = b.cached;
  }
  while (at && at->firstrow < row) {
    previous = at;
    at = at->next;
  }
  if (!at || at->firstrow != row) {
    if (outsideClipRows(b, row)) return nullptr;
    TVD_Scanline *record = newScanline(b.shape->app, b.spare, kSpanRoom);
    if (!record) return nullptr;
    record->firstrow = record->lastrow = row;
    record->next = at;
    (previous ? previous->next : b.shape->first) = record;
    at = record;
  }
  b.cached = at;
  b.cachedprevious = previous;
  b.cachedrow = row;
  return at;
}

void addCrossing(TVD_ShapeBuilder &b, int32_t row, int32_t x) {
  TVD_Scanline *record = getscanline(b, row);
  if (!record || !reserveSpans(b.shape->app, record->spans, 1, inlineValues(record))) return;
  TVD_SpanList &list = record->spans;
  int32_t at = list.count;
  for (; at > 0 && list.values[at - 1] > x; --at) list.values[at] = list.values[at - 1];
  list.values[at] = x;
  ++list.count;
  --list.spare;
}

void addRun(TVD_ShapeBuilder &b, int32_t row, int32_t a, int32_t c) {
  TVD_Scanline *record = getscanline(b, row);
  if (!record) return;
  int32_t run[2] = {std::min(a, c), std::max(a, c)};
  const TVD_SpanList one{run, 2, 0};
  orxspanxspan(&record->runs, &one, b.shape->app);
}

// The error term after `adds` additions of adx, each followed by as many
// steps of one pixel as bring it back to at most dy: the state depends only
// on the total, so a walk can start at any row without stepping to it.
struct EdgeState {
  int64_t steps, error;
};

EdgeState edgeStateAfter(int64_t adx, int64_t dy, int64_t adds) {
  using Wide = __int128;
  const Wide total = static_cast<Wide>(adx) + adx / 2 + static_cast<Wide>(adds) * adx;
  const Wide steps = total > dy ? (total - 1) / dy : 0;
  return {static_cast<int64_t>(steps), static_cast<int64_t>(total - steps * dy)};
}

// An edge covers the rows (ytop, ybot]: a vertex shared by two edges counts
// once, a local top never and a local bottom twice.
int16_t ppf_addlinetoshape(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void *userdata) {
  TVD_ShapeBuilder &b = *static_cast<TVD_ShapeBuilder *>(userdata);
  IntPoint up{x0, y0}, down{x1, y1};
  if (y1 < y0) std::swap(up, down);
  if (b.tracking) {
    b.extent[0] = std::min({b.extent[0], up.x, down.x});
    b.extent[2] = std::max({b.extent[2], up.x, down.x});
    b.extent[1] = std::min(b.extent[1], up.y);
    b.extent[3] = std::max(b.extent[3], down.y);
  }
  if (b.clipping && (up.y > b.clip[3] || down.y < b.clip[1])) return 1;
  if (up.y == down.y) {
    addRun(b, up.y, up.x, down.x);
    return 1;
  }
  const int64_t dy = static_cast<int64_t>(down.y) - up.y;
  const int64_t dx = static_cast<int64_t>(down.x) - up.x;
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t step = dx < 0 ? -1 : 1;
  // Rows outside the clip get no record, so the walk starts and ends inside it.
  int64_t first = static_cast<int64_t>(up.y) + 1, last = static_cast<int64_t>(down.y) - 1;
  if (b.clipping) {
    first = std::max<int64_t>(first, b.clip[1]);
    last = std::min<int64_t>(last, b.clip[3]);
  }
  EdgeState state = edgeStateAfter(adx, dy, first - (up.y + 1));
  int64_t x = up.x + step * state.steps;
  for (int64_t row = first; row <= last; ++row) {
    addCrossing(b, static_cast<int32_t>(row), static_cast<int32_t>(x));
    state.error += adx;
    if (state.error > dy) {
      const int64_t k = (state.error - 1) / dy;
      x += step * k;
      state.error -= k * dy;
    }
  }
  if (!outsideClipRows(b, down.y)) addCrossing(b, down.y, down.x);
  return 1;
}

// Even-odd pairs; an odd count of three or more loses its rightmost crossing.
void pairCrossings(TVD_SpanList &list) {
  if (list.count == 1 && list.spare > 0) {
    list.values[1] = list.values[0];
    list.count = 2;
    --list.spare;
  } else if (list.count % 2) {
    --list.count;
    ++list.spare;
  }
}

// Spans that touch or overlap become one.
void mergeNeighbours(TVD_SpanList &list) {
  int32_t out = 0;
  for (int32_t i = 0; i + 1 < list.count; i += 2) {
    if (out > 0 && static_cast<int64_t>(list.values[i]) <= static_cast<int64_t>(list.values[out - 1]) + 1) {
      list.values[out - 1] = std::max(list.values[out - 1], list.values[i + 1]);
      continue;
    }
    list.values[out] = list.values[i];
    list.values[out + 1] = list.values[i + 1];
    out += 2;
  }
  list.spare += list.count - out;
  list.count = out;
}

void releaseList(TVD_SpanList &list) {
  TV_MFree(list.values);
  list = TVD_SpanList{};
}

// The crossings and runs of one row become its spans.
void finishRow(TVD_ShapeBuilder &b, TVD_Scanline &record) {
  TVD_SpanList &spans = record.spans;
  pairCrossings(spans);
  mergeNeighbours(spans);
  const TVD_SpanList &runs = record.runs;
  if (runs.count >= 2 && spans.count == 0) {
    if (reserveSpans(b.shape->app, spans, runs.count, inlineValues(&record))) {
      std::copy(runs.values, runs.values + runs.count, spans.values);
      spans.count = runs.count;
      spans.spare -= runs.count;
    }
  } else if (runs.count >= 2) {
    uniteRecordSpans(record, runs, b.shape->app);
  }
  releaseList(record.runs);
  if (b.clipping) andx1x2xspan(&spans, b.clip[0], b.clip[2]);
}

void finishshape(TVD_ShapeBuilder &b) {
  TVD_Shape &shape = *b.shape;
  TVD_Scanline **link = &shape.first;
  bool any = false;
  int32_t x1 = 0, x2 = 0;
  while (TVD_Scanline *record = *link) {
    finishRow(b, *record);
    if (record->spans.count < 2) {
      *link = record->next;
      record->next = b.spare;
      b.spare = record;
      continue;
    }
    const int32_t left = record->spans.values[0], right = record->spans.values[record->spans.count - 1];
    x1 = any ? std::min(x1, left) : left;
    x2 = any ? std::max(x2, right) : right;
    any = true;
    link = &record->next;
  }
  shape.x1 = x1;
  shape.x2 = x2;
  shape.y1 = shape.first ? shape.first->firstrow : 0;
  shape.y2 = shape.first ? lastScanline(shape.first)->lastrow : 0;
  b.cached = b.cachedprevious = nullptr;
  b.cachedrow = kNoRowAsked;
}

void buildFromPath(TVD_ShapeBuilder &b, const void *elements, int32_t count, size_t length) {
  if (elements) PathWalk(ppf_addlinetoshape, &b, true).walk(static_cast<const uint8_t *>(elements), count, length);
  finishshape(b);
}

// The edges of a path, as far as four of them: a fifth stops the walk.
struct FourEdges {
  std::array<IntPoint, 4> from{}, to{};
  int32_t count = 0;
};

int16_t keepEdge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void *userdata) {
  FourEdges &edges = *static_cast<FourEdges *>(userdata);
  if (edges.count == 4) {
    ++edges.count;
    return 0;
  }
  edges.from[static_cast<size_t>(edges.count)] = {x0, y0};
  edges.to[static_cast<size_t>(edges.count)] = {x1, y1};
  ++edges.count;
  return 1;
}

// Whether the path is one upright rectangle of some width and height, and
// its corners into `box`: four edges end to end, each horizontal or
// vertical, turning at every corner. The scan conversion of such a path
// is one record of one span, from its top row to its bottom one; a frame
// is most often one, and its edges alone would make a record for every
// row, to be merged into one again.
bool uprightRectangle(const void *elements, int32_t count, int32_t (&box)[4]) {
  if (!elements || count <= 0) return false;
  FourEdges edges;
  PathWalk(keepEdge, &edges, true)
      .walk(static_cast<const uint8_t *>(elements), count, std::numeric_limits<size_t>::max());
  if (edges.count != 4) return false;
  // The walk makes no edge of no length, so an edge is horizontal or
  // vertical, never both.
  const bool firstHorizontal = edges.from[0].y == edges.to[0].y;
  for (size_t i = 0; i < 4; ++i) {
    const IntPoint a = edges.from[i], b = edges.to[i];
    const bool horizontal = a.y == b.y, upright = horizontal || a.x == b.x;
    const bool turns = horizontal == (i % 2 == 0 ? firstHorizontal : !firstHorizontal);
    if (!upright || !turns || !(b == edges.from[(i + 1) % 4])) return false;
  }
  std::tie(box[0], box[2]) = std::minmax({edges.from[0].x, edges.from[1].x, edges.from[2].x, edges.from[3].x});
  std::tie(box[1], box[3]) = std::minmax({edges.from[0].y, edges.from[1].y, edges.from[2].y, edges.from[3].y});
  return true;
}

// ----------------------------------------------------------- quad fill

// One side of a quadrilateral: its first edge, then from the vertex on.
struct Chain {
  int64_t x = 0, step = 1, adx = 0, ady = 0, error = 0;
  int32_t endrow = 0;
  bool second = false;

  void start(TVD_QuadCorner from, TVD_QuadCorner to) {
    const int64_t dx = static_cast<int64_t>(to.x) - from.x, dy = static_cast<int64_t>(to.y) - from.y;
    x = from.x;
    step = dx < 0 ? -1 : 1;
    adx = dx < 0 ? -dx : dx;
    ady = dy < 0 ? -dy : dy;
    error = adx / 2;
    endrow = to.y;
  }

  // The next row whose advance can change x: the vertex row of the first
  // edge; never for a vertical or horizontal second edge.
  int64_t nextEvent(int64_t row, int64_t last) const {
    if (!second) return adx == 0 || ady == 0 ? endrow : row + 1;
    return adx == 0 || ady == 0 ? last : row + 1;
  }

  // A horizontal edge never steps, also where rounding puts it below its row.
  void advance(int64_t row, TVD_QuadCorner vertex, TVD_QuadCorner end) {
    if (!second && row == endrow) {
      start(vertex, end);
      second = true;
      return;
    }
    if (ady == 0) return;
    error += adx;
    if (error > ady) {
      const int64_t k = (error - 1) / ady;
      x += step * k;
      error -= k * ady;
    }
  }
};

}  // namespace

// ------------------------------------------------------------- records

const int32_t *inlineValues(const TVD_Scanline *record) {
  return reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(record) + sizeof(TVD_Scanline));
}

TVD_Scanline *newScanline(apphandle app, TVD_Scanline *&spare, int32_t room) {
  if (TVD_Scanline *record = spare) {
    spare = record->next;
    record->next = nullptr;
    record->spans.spare += record->spans.count;
    record->spans.count = 0;
    record->runs.spare += record->runs.count;
    record->runs.count = 0;
    if (reserveSpans(app, record->spans, room, inlineValues(record))) return record;
    record->next = spare;
    spare = record;
    return nullptr;
  }
  auto *block = static_cast<ScanlineBlock *>(TV_MAlloc(app, sizeof(ScanlineBlock)));
  if (!block) return nullptr;
  TVD_Scanline *record = &block->record;
  record->spans.values = block->values;
  record->spans.spare = kSpanRoom;
  if (!reserveSpans(app, record->spans, room, block->values)) {
    TV_MFree(block);
    return nullptr;
  }
  return record;
}

// Arrays grow by at least half again, so a row built value by value costs
// linear time.
bool reserveSpans(apphandle app, TVD_SpanList &list, int32_t more, const int32_t *fixed) {
  if (list.spare >= more) return true;
  constexpr int64_t kMostValues = std::numeric_limits<int32_t>::max() / static_cast<int64_t>(sizeof(int32_t));
  const int64_t capacity = static_cast<int64_t>(list.count) + list.spare;
  const int64_t needed = static_cast<int64_t>(list.count) + more;
  if (more < 0 || needed > kMostValues) return false;
  const int64_t size =
      std::min(kMostValues, std::max({needed, capacity + capacity / 2, static_cast<int64_t>(kSpanRoom)}));
  auto *values = static_cast<int32_t *>(TV_MAlloc(app, static_cast<size_t>(size) * sizeof(int32_t)));
  if (!values) return false;
  if (list.count > 0) std::memcpy(values, list.values, static_cast<size_t>(list.count) * sizeof(int32_t));
  if (list.values != fixed) TV_MFree(list.values);
  list.values = values;
  list.spare = static_cast<int32_t>(size - list.count);
  return true;
}

void freeScanline(TVD_Scanline *record) {
  if (record->spans.values != inlineValues(record)) TV_MFree(record->spans.values);
  TV_MFree(record->runs.values);
  TV_MFree(record);
}

TVD_Scanline *lastScanline(TVD_Scanline *first) {
  if (!first) return nullptr;
  while (first->next) first = first->next;
  return first;
}

void appendScanlines(TVD_Scanline *&list, TVD_Scanline *records) {
  TVD_Scanline **end = &list;
  while (*end) end = &(*end)->next;
  *end = records;
}

TVD_Shape *shapeFromPath(apphandle app, const void *elements, int32_t count, const int32_t *clip, bool collapse) {
  int32_t box[4];
  if (!clip && collapse && uprightRectangle(elements, count, box))
    if (TVD_Shape *shape = TVD_CreateShapeFromBox(app, box[0], box[1], box[2], box[3])) return shape;
  TVD_Shape *shape = TVD_CreateEmptyShape(app);
  if (!shape) return nullptr;
  TVD_ShapeBuilder b;
  clearBuilder(b, shape, clip);
  buildFromPath(b, elements, count, std::numeric_limits<size_t>::max());
  if (collapse) collapseshapey(shape);
  destroyscanlines(b.spare);
  return shape;
}

}  // namespace talvenor::disp

using namespace talvenor::disp;

void collapseshapey(TVD_Shape *shape) {
  while (shape->first && shape->first->spans.count < 2) {
    TVD_Scanline *empty = shape->first;
    shape->first = empty->next;
    freeScanline(empty);
  }
  if (!shape->first) {
    shape->y1 = shape->y2 = 0;
    return;
  }
  shape->y1 = shape->first->firstrow;
  TVD_Scanline *record = shape->first;
  bool freedTail = false;
  while (TVD_Scanline *next = record->next) {
    if (next->spans.count < 2) {
      record->next = next->next;
      freeScanline(next);
      freedTail = !record->next;
      continue;
    }
    if (static_cast<int64_t>(next->firstrow) == static_cast<int64_t>(record->lastrow) + 1 &&
        sameSpans(record->spans, next->spans.values, next->spans.count)) {
      record->lastrow = next->lastrow;
      record->next = next->next;
      freeScanline(next);
      continue;
    }
    record = next;
  }
  if (freedTail) shape->y2 = record->lastrow;
}

void normalizebox(TVD_Quad *quad, int32_t *rect) {
  TVD_QuadCorner *c = quad->corners;
  int32_t top = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (c[i].y < c[top].y) top = i;
  std::rotate(c, c + top, c + 4);
  if (!rect) return;
  const auto [minx, maxx] = std::minmax({c[0].x, c[1].x, c[2].x, c[3].x});
  const auto [miny, maxy] = std::minmax({c[0].y, c[1].y, c[2].y, c[3].y});
  rect[0] = minx;
  rect[1] = miny;
  rect[2] = maxx;
  rect[3] = maxy;
}

// ------------------------------------------------------------ constructors

TVD_Shape *TVD_CreateEmptyShape(apphandle app) {
  auto *shape = static_cast<TVD_Shape *>(TV_MAlloc(app, sizeof(TVD_Shape)));
  if (shape) shape->app = app;
  return shape;
}

TVD_Shape *TVD_CreateShapeFromPath(apphandle app, const void *elements, int32_t count, const int32_t *clip) {
  return shapeFromPath(app, elements, count, clip, true);
}

TVD_Shape *TVD_CreateShapeFromBox(apphandle app, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TVD_Shape *shape = TVD_CreateEmptyShape(app);
  if (!shape) return nullptr;
  TVD_Scanline *none = nullptr;
  TVD_Scanline *record = newScanline(app, none, 2);
  if (!record) {
    TV_MFree(shape);
    return nullptr;
  }
  std::tie(shape->x1, shape->x2) = std::minmax(x1, x2);
  std::tie(shape->y1, shape->y2) = std::minmax(y1, y2);
  record->firstrow = shape->y1;
  record->lastrow = shape->y2;
  record->spans.values[0] = shape->x1;
  record->spans.values[1] = shape->x2;
  record->spans.count = 2;
  record->spans.spare -= 2;
  shape->first = record;
  return shape;
}

// The squares are formed in 64 bits: radii above 46,340 would overflow 32.
// Where rounding takes the radicand of the top row just below zero, that row
// is the centre's pixel, as it is in exact arithmetic.
TVD_Shape *TVD_CreateShapeFromEllipse(apphandle app, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
  TVD_Shape *shape = TVD_CreateEmptyShape(app);
  if (!shape || rx <= 0 || ry <= 0) return shape;
  const int64_t rx2 = static_cast<int64_t>(rx) * rx, ry2 = static_cast<int64_t>(ry) * ry;
  const double ratio = static_cast<double>(rx2) / static_cast<double>(ry2);
  TVD_Scanline **tail = &shape->first;
  TVD_Scanline *none = nullptr;
  for (int64_t k = -static_cast<int64_t>(ry); k < ry; ++k) {
    const int64_t row = cy + k;
    if (row < std::numeric_limits<int32_t>::min() || row > std::numeric_limits<int32_t>::max()) continue;
    const double radicand = static_cast<double>(rx2) - static_cast<double>(k * k) * ratio;
    const int64_t h = radicand > 0 ? static_cast<int64_t>(std::floor(std::sqrt(radicand) + 0.5)) : 0;
    TVD_Scanline *record = newScanline(app, none, 2);
    if (!record) {
      TVD_FreeShape(shape);
      return nullptr;
    }
    record->firstrow = record->lastrow = static_cast<int32_t>(row);
    record->spans.values[0] = clamp32(cx - h);
    record->spans.values[1] = clamp32(cx + h);
    record->spans.count = 2;
    record->spans.spare -= 2;
    *tail = record;
    tail = &record->next;
  }
  shape->x1 = clamp32(static_cast<int64_t>(cx) - rx);
  shape->y1 = clamp32(static_cast<int64_t>(cy) - ry);
  shape->x2 = clamp32(static_cast<int64_t>(cx) + rx);
  shape->y2 = clamp32(static_cast<int64_t>(cy) + ry);
  return shape;
}

// The output's spare records are the builder's, so that screen fills reuse
// the rows and arrays of earlier fills.
TVD_Shape *createshapefromfill(TVD_Output *output, int32_t *extent, int16_t collapse) {
  if (!output) return nullptr;
  const int32_t clip[4] = {0, 0, clamp32(static_cast<int64_t>(output->stripwidth) - 1),
                           clamp32(static_cast<int64_t>(output->stripheight) - 1)};
  const TVD_Path *device = output->devicepath;
  TVD_Shape *shape = TVD_CreateEmptyShape(output->app);
  if (!shape) return nullptr;
  TVD_ShapeBuilder b;
  clearBuilder(b, shape, clip);
  b.clipping = !device || device->minx < 0 || device->miny < 0 || device->maxx > clip[2] || device->maxy > clip[3];
  if (extent) {
    b.tracking = true;
    b.extent[0] = b.extent[1] = std::numeric_limits<int32_t>::max();
    b.extent[2] = b.extent[3] = std::numeric_limits<int32_t>::min();
  }
  b.spare = output->scanlines;
  TVD_Path *old = output->oldpath;
  if (device && old && buildoldpath(output->app, output->devicepath, old)) {
    const void *data = TV_MHLock(old->elements);
    buildFromPath(b, data, old->count, old->length);
    TV_MHUnlock(old->elements);
  } else {
    finishshape(b);
  }
  if (collapse) collapseshapey(shape);
  output->scanlines = b.spare;
  if (extent) std::copy(b.extent, b.extent + 4, extent);
  return shape;
}

// ------------------------------------------------------- freeing, queries

void TVD_FreeShape(TVD_Shape *shape) {
  if (!shape) return;
  destroyscanlines(shape->first);
  TV_MFree(shape);
}

void destroyshape(TVD_Output *output, TVD_Shape *shape) {
  if (!shape) return;
  if (!output) {
    TVD_FreeShape(shape);
    return;
  }
  appendScanlines(output->scanlines, shape->first);
  TV_MFree(shape);
}

void destroyscanlines(TVD_Scanline *first) {
  while (first) {
    TVD_Scanline *next = first->next;
    freeScanline(first);
    first = next;
  }
}

void getshapebbox(TVD_Shape *shape, int32_t *rect) {
  if (!shape || !rect) return;
  rect[0] = shape->x1;
  rect[1] = shape->y1;
  rect[2] = shape->x2;
  rect[3] = shape->y2;
}

int32_t isshapesimplebox(TVD_Shape *shape) {
  return shape && shape->first && !shape->first->next && shape->first->spans.count == 2;
}

void processpath(const void *elements, int32_t count, TVD_IntSegmentFunc segment, void *userdata, int16_t close) {
  if (!elements || !segment) return;
  PathWalk(segment, userdata, close != 0)
      .walk(static_cast<const uint8_t *>(elements), count, std::numeric_limits<size_t>::max());
}

// A row uses the chain positions reached after the row before; chain A
// gives the run's x1 and chain B its x2.
void fillbox(const TVD_Quad *quad, TVD_RunFunc run, void *userdata) {
  if (!quad || !run) return;
  TVD_Quad q = *quad;
  int32_t rect[4];
  normalizebox(&q, rect);
  const TVD_QuadCorner *p = q.corners;
  Chain a, b;
  a.start(p[0], p[3]);
  b.start(p[0], p[1]);
  int64_t runx1 = p[0].x, runx2 = p[0].x, runfirst = rect[1];
  auto emit = [&](int64_t last) {
    run(userdata, clamp32(runx1), static_cast<int32_t>(runfirst), clamp32(runx2), static_cast<int32_t>(last));
  };
  for (int64_t row = rect[1]; row <= rect[3]; ++row) {
    if (a.x != runx1 || b.x != runx2) {
      emit(row - 1);
      runx1 = a.x;
      runx2 = b.x;
      runfirst = row;
    }
    a.advance(row, p[3], p[2]);
    b.advance(row, p[1], p[2]);
    // Rows over which neither side moves add nothing to the run.
    if (a.x == runx1 && b.x == runx2)
      row = std::max(row, std::min(a.nextEvent(row, rect[3]), b.nextEvent(row, rect[3])) - 1);
  }
  emit(rect[3]);
}
