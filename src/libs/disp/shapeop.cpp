// Shape set operations: union, intersection and difference of span shapes
// row by row, moving and growing them, handing their spans to fills, the
// free intervals of a band of rows for text wrap, and adding a transformed
// box.
#include <algorithm>
#include <cstring>
#include <limits>

#include "TalvenorDisp.h"
#include "shape_internal.h"

namespace talvenor::disp {

namespace {

constexpr int32_t kMinimum = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaximum = std::numeric_limits<int32_t>::max();

// ------------------------------------------------------------ span kernels
//
// Each kernel reads two span lists and writes the result; the output may
// share memory with the destination list when that list starts at least as
// many values after the output as the source holds, because no result value
// is written before the values it comes from have been read.

// Collects result spans, joining a span to the one before when it starts at
// most one pixel after that one's end.
class SpanWriter {
 public:
  explicit SpanWriter(int32_t *out) : out_(out) {}

  void add(int32_t x1, int32_t x2) {
    if (n_ > 0 && static_cast<int64_t>(x1) <= static_cast<int64_t>(out_[n_ - 1]) + 1) {
      out_[n_ - 1] = std::max(out_[n_ - 1], x2);
      return;
    }
    out_[n_] = x1;
    out_[n_ + 1] = x2;
    n_ += 2;
  }
  int32_t count() const { return n_; }

 private:
  int32_t *out_;
  int32_t n_ = 0;
};

// The spans of a list in order.
class ListSpans {
 public:
  ListSpans(const int32_t *values, int32_t count) : values_(values), end_(count & ~1) {}
  bool more() const { return at_ < end_; }
  int32_t x1() const { return values_[at_]; }
  int32_t x2() const { return values_[at_ + 1]; }
  void advance() { at_ += 2; }

 private:
  const int32_t *values_;
  int32_t end_, at_ = 0;
};

// The intervals between a list's spans and beyond its ends; the ends of the
// list's spans belong to them.
class ComplementSpans {
 public:
  ComplementSpans(const int32_t *values, int32_t count) : values_(values), spans_((count & ~1) / 2) {}
  bool more() const { return at_ <= spans_; }
  int32_t x1() const { return at_ == 0 ? kMinimum : values_[2 * at_ - 1]; }
  int32_t x2() const { return at_ == spans_ ? kMaximum : values_[2 * at_]; }
  void advance() { ++at_; }

 private:
  const int32_t *values_;
  int32_t spans_, at_ = 0;
};

// Sweeps the merged spans of both lists (a source span before destination
// spans with an equal or larger x1); a span overlaps the one before only
// when it starts strictly before that one's end.
template <class Source>
int32_t sweepIntersection(const int32_t *destination, int32_t count, Source source, int32_t *out) {
  SpanWriter writer(out);
  ListSpans d(destination, count);
  bool haveA = false;
  int32_t ax2 = 0;
  for (;;) {
    int32_t bx1, bx2;
    if (source.more() && (!d.more() || source.x1() <= d.x1())) {
      bx1 = source.x1();
      bx2 = source.x2();
      source.advance();
    } else if (d.more()) {
      bx1 = d.x1();
      bx2 = d.x2();
      d.advance();
    } else {
      break;
    }
    if (haveA && bx1 < ax2) {
      writer.add(bx1, std::min(ax2, bx2));
      ax2 = std::max(ax2, bx2);
    } else {
      ax2 = bx2;
      haveA = true;
    }
  }
  return writer.count();
}

int32_t intersectSpans(const int32_t *d, int32_t nd, const int32_t *s, int32_t ns, int32_t *out) {
  if (nd < 2 || ns < 2) return 0;
  return sweepIntersection(d, nd, ListSpans(s, ns), out);
}

int32_t subtractSpans(const int32_t *d, int32_t nd, const int32_t *s, int32_t ns, int32_t *out) {
  if (nd < 2) return 0;
  return sweepIntersection(d, nd, ComplementSpans(s, ns), out);
}

// Two single spans join only when they overlap or share an end pixel; in
// every other case spans whose gap is at most one pixel join too.
int32_t unionSpans(const int32_t *d, int32_t nd, const int32_t *s, int32_t ns, int32_t *out) {
  nd &= ~1;
  ns &= ~1;
  if (ns < 2) {
    std::memmove(out, d, static_cast<size_t>(nd) * sizeof(int32_t));
    return nd;
  }
  if (nd == 2 && ns == 2) {
    const int32_t d1 = d[0], d2 = d[1], s1 = s[0], s2 = s[1];
    if (s2 < d1 || d2 < s1) {
      const bool sourceFirst = s2 < d1;
      out[0] = sourceFirst ? s1 : d1;
      out[1] = sourceFirst ? s2 : d2;
      out[2] = sourceFirst ? d1 : s1;
      out[3] = sourceFirst ? d2 : s2;
      return 4;
    }
    out[0] = std::min(d1, s1);
    out[1] = std::max(d2, s2);
    return 2;
  }
  SpanWriter writer(out);
  ListSpans dl(d, nd), sl(s, ns);
  while (dl.more() || sl.more()) {
    ListSpans &next = sl.more() && (!dl.more() || sl.x1() <= dl.x1()) ? sl : dl;
    const int32_t x1 = next.x1(), x2 = std::max(next.x1(), next.x2());
    next.advance();
    writer.add(x1, x2);
  }
  return writer.count();
}

using SpanKernel = int32_t (*)(const int32_t *, int32_t, const int32_t *, int32_t, int32_t *);

// Runs a kernel in place: the destination's values move up by the source's
// count so that results can be written from the start of the array.
bool combineInPlace(TVD_SpanList &d, const TVD_SpanList &s, apphandle app, SpanKernel kernel,
                    const int32_t *fixed = nullptr) {
  const int32_t ns = s.count & ~1;
  if (!reserveSpans(app, d, ns, fixed)) return false;
  std::memmove(d.values + ns, d.values, static_cast<size_t>(d.count) * sizeof(int32_t));
  const int32_t n = kernel(d.values + ns, d.count, s.values, ns, d.values);
  d.spare += d.count - n;
  d.count = n;
  return true;
}

// destination := destination intersected with the source; 0 when the
// destination's array cannot grow.
int32_t andxspanxspan(TVD_SpanList *destination, const TVD_SpanList *source, apphandle app) {
  if (destination->count < 2 || source->count < 2) {
    destination->spare += destination->count;
    destination->count = 0;
    return 1;
  }
  return combineInPlace(*destination, *source, app, intersectSpans);
}

// The range [first, last) of the spans that remain inside the columns lo to
// hi; spans are removed only at the front and at the back.
bool clippedRange(const TVD_SpanList &list, int32_t lo, int32_t hi, int32_t &first, int32_t &last) {
  const int32_t n = list.count & ~1;
  if (n == 0 || hi < list.values[0] || list.values[n - 1] < lo) return false;
  first = 0;
  while (first < n && list.values[first + 1] < lo) first += 2;
  last = n;
  while (last > first && list.values[last - 2] > hi) last -= 2;
  return first < last;
}

// ------------------------------------------------------ the row-by-row walk

enum class Operation { Union, Intersection, Difference };

// An operand's walk: the first record that ends at or below the row. A
// walk that owns its records hands each one it passes to `passed`.
struct Walk {
  TVD_Scanline *at;
  TVD_Scanline **passed = nullptr;

  const TVD_SpanList *covering(int64_t row) {
    while (at && at->lastrow < row) {
      TVD_Scanline *done = at;
      at = at->next;
      if (passed) {
        done->next = *passed;
        *passed = done;
      }
    }
    return at && at->firstrow <= row ? &at->spans : nullptr;
  }
  // The next row where the covering record changes.
  int64_t nextChange(int64_t row) const {
    if (!at) return std::numeric_limits<int64_t>::max();
    return at->firstrow <= row ? static_cast<int64_t>(at->lastrow) + 1 : at->firstrow;
  }
};

// Where only the destination covers a row, a union and a difference keep
// its spans as they are.
bool keepsDestination(Operation op) { return op != Operation::Intersection; }

// Whether a row covered by these records can hold spans after the operation.
bool makesSpans(Operation op, const TVD_SpanList *d, const TVD_SpanList *s) {
  switch (op) {
    case Operation::Union: return d || s;
    case Operation::Intersection: return d && s;
    case Operation::Difference: return d;
  }
  return false;
}

int32_t copySpans(const TVD_SpanList &list, int32_t *out) {
  std::copy(list.values, list.values + list.count, out);
  return list.count;
}

// The spans of a new record for a row that makesSpans says can hold some.
int32_t rowContent(Operation op, const TVD_SpanList *d, const TVD_SpanList *s, int32_t *out) {
  switch (op) {
    case Operation::Union:
      if (d && s) return unionSpans(d->values, d->count, s->values, s->count, out);
      return copySpans(d ? *d : *s, out);
    case Operation::Intersection: return intersectSpans(d->values, d->count, s->values, s->count, out);
    case Operation::Difference:
      return s ? subtractSpans(d->values, d->count, s->values, s->count, out) : copySpans(*d, out);
  }
  return 0;
}

// The record list a combination makes. A record whose spans equal those of
// the record just above it lengthens that one instead, and one without
// spans is not kept, so the list comes out collapsed.
struct Output {
  TVD_Scanline **tail;
  TVD_Scanline *last;

  void add(TVD_Scanline *record, int64_t first, int64_t lastRow, TVD_Scanline *&spare) {
    const int32_t n = record->spans.count;
    if (n == 0 ||
        (last && static_cast<int64_t>(last->lastrow) + 1 == first && sameSpans(last->spans, record->spans.values, n))) {
      if (n > 0) last->lastrow = static_cast<int32_t>(lastRow);
      record->next = spare;
      spare = record;
      return;
    }
    record->firstrow = static_cast<int32_t>(first);
    record->lastrow = static_cast<int32_t>(lastRow);
    *tail = last = record;
    tail = &record->next;
  }
};

// Destination records that end before `limit`, a row the source does not
// reach before, move over as they are, from `row` on. Answers the next row
// that either operand covers.
int64_t moveUntouched(Walk &d, int64_t limit, int64_t row, Output &out, TVD_Scanline *&spare) {
  while (d.at && d.at->lastrow < limit) {
    TVD_Scanline *record = d.at;
    if (record->next) __builtin_prefetch(record->next);
    d.at = record->next;
    out.add(record, std::max<int64_t>(record->firstrow, row), record->lastrow, spare);
    row = static_cast<int64_t>(record->lastrow) + 1;
  }
  return d.at && d.at->firstrow < limit ? std::max<int64_t>(row, d.at->firstrow) : limit;
}

// Copies of a list's records; a copy that cannot be allocated is left out.
TVD_Scanline *copyRecords(const TVD_Scanline *from, apphandle app, TVD_Scanline **last = nullptr) {
  TVD_Scanline *head = nullptr, **tail = &head, *none = nullptr, *copy = nullptr;
  for (; from; from = from->next) {
    TVD_Scanline *made = newScanline(app, none, from->spans.count);
    if (!made) continue;
    copy = made;
    std::copy(from->spans.values, from->spans.values + from->spans.count, copy->spans.values);
    copy->spans.spare -= from->spans.count;
    copy->spans.count = from->spans.count;
    copy->firstrow = from->firstrow;
    copy->lastrow = from->lastrow;
    *tail = copy;
    tail = &copy->next;
  }
  if (last) *last = copy;
  return head;
}

// Replaces the destination's records with new ones for rows lo to hi: one
// record for each run of rows over which neither operand's covering record
// changes. A run whose spans equal those of the record just above it
// lengthens that record, and a run left without spans makes none, so the
// list comes out collapsed. The destination's records are reused as the
// walk passes them. Where memory runs out, that run of rows is left out.
void combine(Operation op, const TVD_Shape &source, TVD_Shape &destination, int64_t lo, int64_t hi) {
  apphandle app = destination.app;
  TVD_Scanline *spare = nullptr;
  // A shape combined with itself reads a copy of itself.
  TVD_Scanline *own = &source == &destination ? copyRecords(source.first, app) : nullptr;
  Walk d{destination.first, &spare}, s{own ? own : source.first};
  destination.first = nullptr;
  Output out{&destination.first, nullptr};
  for (int64_t row = lo; row <= hi;) {
    const TVD_SpanList *dl = d.covering(row), *sl = s.covering(row);
    if (dl && !sl && keepsDestination(op)) {
      const int64_t limit = std::min(s.nextChange(row), hi + 1);
      if (d.at->lastrow < limit) {
        row = moveUntouched(d, limit, row, out, spare);
        continue;
      }
    }
    const int64_t end = std::min({d.nextChange(row), s.nextChange(row), hi + 1}) - 1;
    // The lists are walked in order: fetching the next records now hides
    // the wait for them behind this run's work.
    if (d.at && d.at->next) __builtin_prefetch(d.at->next);
    if (s.at && s.at->next) __builtin_prefetch(s.at->next);
    if (makesSpans(op, dl, sl)) {
      if (TVD_Scanline *record = newScanline(app, spare, (dl ? dl->count : 0) + (sl ? sl->count : 0))) {
        const int32_t n = rowContent(op, dl, sl, record->spans.values);
        record->spans.spare += record->spans.count - n;
        record->spans.count = n;
        out.add(record, row, end, spare);
      }
    }
    row = end + 1;
  }
  *out.tail = nullptr;
  destroyscanlines(d.at);
  destroyscanlines(spare);
  destroyscanlines(own);
  destination.y1 = destination.first ? destination.first->firstrow : 0;
  destination.y2 = out.last ? out.last->lastrow : 0;
}

void replaceRecords(TVD_Shape &shape, TVD_Scanline *records) {
  destroyscanlines(shape.first);
  shape.first = records;
}

void widenColumns(TVD_Shape &shape, const TVD_Shape &other) {
  shape.x1 = std::min(shape.x1, other.x1);
  shape.x2 = std::max(shape.x2, other.x2);
}

void emptyShape(TVD_Shape &shape) {
  replaceRecords(shape, nullptr);
  shape.x1 = shape.y1 = shape.x2 = shape.y2 = 0;
}

bool hasRecords(const TVD_Shape *shape) { return shape && shape->first; }

// ------------------------------------------------------------------- fills

void fillRecord(const TVD_Scanline &record, int32_t first, int32_t last, TVD_RunFunc run, void *userdata) {
  for (int32_t i = 0; i + 1 < record.spans.count; i += 2)
    run(userdata, record.spans.values[i], first, record.spans.values[i + 1], last);
}

void fillClipped(const TVD_Scanline &record, const int32_t *clip, TVD_RunFunc run, void *userdata) {
  const int32_t first = std::max(record.firstrow, clip[1]), last = std::min(record.lastrow, clip[3]);
  const int32_t lo = std::min(clip[0], clip[2]), hi = std::max(clip[0], clip[2]);
  int32_t from, to;
  if (!clippedRange(record.spans, lo, hi, from, to)) return;
  const int32_t *v = record.spans.values;
  for (int32_t i = from; i < to; i += 2)
    run(userdata, i == from ? std::max(v[i], lo) : v[i], first, i + 2 == to ? std::min(v[i + 1], hi) : v[i + 1], last);
}

// -------------------------------------------------------------- expansion

void moveOuterEnds(TVD_Shape &shape, int32_t left, int32_t right) {
  shape.x1 = left == TVD_EXPAND_INFINITE ? TVD_SHAPE_FARLEFT : clamp32(static_cast<int64_t>(shape.x1) - left);
  shape.x2 = right == TVD_EXPAND_INFINITE ? TVD_SHAPE_FARRIGHT : clamp32(static_cast<int64_t>(shape.x2) + right);
  for (TVD_Scanline *record = shape.first; record; record = record->next) {
    TVD_SpanList &spans = record->spans;
    if (spans.count < 2) continue;
    if (left == TVD_EXPAND_INFINITE) {
      spans.values[1] = spans.values[spans.count - 1];
      spans.spare += spans.count - 2;
      spans.count = 2;
      spans.values[0] = TVD_SHAPE_FARLEFT;
    } else if (left != 0) {
      spans.values[0] = clamp32(static_cast<int64_t>(spans.values[0]) - left);
    }
    if (right == TVD_EXPAND_INFINITE) {
      spans.spare += spans.count - 2;
      spans.count = 2;
      spans.values[1] = TVD_SHAPE_FARRIGHT;
    } else if (right != 0) {
      spans.values[spans.count - 1] = clamp32(static_cast<int64_t>(spans.values[spans.count - 1]) + right);
    }
  }
}

void addBox(TVD_Shape &collect, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  TVD_Shape *box = TVD_CreateShapeFromBox(collect.app, clamp32(x1), clamp32(y1), clamp32(x2), clamp32(y2));
  if (!box) return;
  TVD_OrShapeShape(box, &collect);
  TVD_FreeShape(box);
}

void growRecord(TVD_Shape &collect, const TVD_Scanline &record, int32_t left, int32_t top, int32_t right,
                int32_t bottom) {
  const int64_t r1 = static_cast<int64_t>(record.firstrow) - top, r2 = static_cast<int64_t>(record.lastrow) + bottom;
  const TVD_SpanList &spans = record.spans;
  if (r1 > r2 || spans.count < 2) return;
  if (left == TVD_EXPAND_INFINITE || right == TVD_EXPAND_INFINITE) {
    const int64_t x1 = left == TVD_EXPAND_INFINITE ? TVD_SHAPE_FARLEFT : static_cast<int64_t>(spans.values[0]) - left;
    const int64_t x2 =
        right == TVD_EXPAND_INFINITE ? TVD_SHAPE_FARRIGHT : static_cast<int64_t>(spans.values[spans.count - 1]) + right;
    addBox(collect, x1, r1, x2, r2);
    return;
  }
  for (int32_t i = 0; i + 1 < spans.count; i += 2) {
    const int64_t x1 = static_cast<int64_t>(spans.values[i]) - left,
                  x2 = static_cast<int64_t>(spans.values[i + 1]) + right;
    if (x1 <= x2) addBox(collect, x1, r1, x2, r2);
  }
}

// ------------------------------------------------------------ boxes

struct BuildContext {
  TVD_Shape *shape;
  TVD_Scanline **spare;
  TVD_Scanline *last;
  bool failed;
};

// A run's ends come from the two sides of the quadrilateral; under a
// mirroring transform the sides swap, so the span takes them in order.
void fsf_buildshape(void *userdata, int32_t x1, int32_t first, int32_t x2, int32_t last) {
  BuildContext &c = *static_cast<BuildContext *>(userdata);
  TVD_Scanline *record = newScanline(c.shape->app, *c.spare, 2);
  if (!record) {
    c.failed = true;
    return;
  }
  record->spans.values[0] = std::min(x1, x2);
  record->spans.values[1] = std::max(x1, x2);
  record->spans.count = 2;
  record->spans.spare -= 2;
  record->firstrow = first;
  record->lastrow = last;
  (c.last ? c.last->next : c.shape->first) = record;
  c.last = record;
}

}  // namespace

// --------------------------------------------------------------- span lists

bool uniteRecordSpans(TVD_Scanline &record, const TVD_SpanList &source, apphandle app) {
  if (source.count < 2) return true;
  return combineInPlace(record.spans, source, app, unionSpans, inlineValues(&record));
}

}  // namespace talvenor::disp

using namespace talvenor::disp;

// --------------------------------------------------------------- span lists

int32_t orxspanxspan(TVD_SpanList *destination, const TVD_SpanList *source, apphandle app) {
  if (source->count < 2) return 1;
  return combineInPlace(*destination, *source, app, unionSpans);
}

void andx1x2xspan(TVD_SpanList *list, int32_t a, int32_t b) {
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  int32_t first = 0, last = 0;
  if (!clippedRange(*list, lo, hi, first, last)) first = last = 0;
  std::memmove(list->values, list->values + first, static_cast<size_t>(last - first) * sizeof(int32_t));
  list->spare += list->count - (last - first);
  list->count = last - first;
  if (list->count == 0) return;
  list->values[0] = std::max(list->values[0], lo);
  list->values[list->count - 1] = std::min(list->values[list->count - 1], hi);
}

// ---------------------------------------------------------- set operations

int32_t TVD_OrShapeShape(TVD_Shape *source, TVD_Shape *destination) {
  if (!destination || !hasRecords(source)) return 1;
  TVD_Shape &d = *destination;
  const TVD_Shape &s = *source;
  if (!d.first) {
    d.first = copyRecords(s.first, d.app);
    d.x1 = s.x1;
    d.y1 = s.y1;
    d.x2 = s.x2;
    d.y2 = s.y2;
    return 1;
  }
  if (s.y2 < d.y1) {
    TVD_Scanline *end = nullptr;
    TVD_Scanline *copies = copyRecords(s.first, d.app, &end);
    if (end) {
      end->next = d.first;
      d.first = copies;
    }
    d.y1 = s.y1;
    widenColumns(d, s);
    return 1;
  }
  if (s.y1 > d.y2) {
    lastScanline(d.first)->next = copyRecords(s.first, d.app);
    d.y2 = s.y2;
    widenColumns(d, s);
    return 1;
  }
  combine(Operation::Union, s, d, std::min(s.y1, d.y1), std::max(s.y2, d.y2));
  widenColumns(d, s);
  return 1;
}

// A source without records (or none at all) leaves nothing of the destination.
int32_t TVD_AndShapeShape(TVD_Shape *source, TVD_Shape *destination) {
  if (!destination) return 1;
  TVD_Shape &d = *destination;
  if (!hasRecords(source) || !d.first || source->y2 < d.y1 || d.y2 < source->y1 || source->x2 < d.x1 ||
      d.x2 < source->x1) {
    emptyShape(d);
    return 1;
  }
  const TVD_Shape &s = *source;
  if (isshapesimplebox(source) && s.x1 <= d.x1 && s.y1 <= d.y1 && d.x2 <= s.x2 && d.y2 <= s.y2) return 1;
  combine(Operation::Intersection, s, d, std::max(s.y1, d.y1), std::min(s.y2, d.y2));
  if (!d.first) {
    emptyShape(d);
    return 1;
  }
  widenColumns(d, s);
  return 1;
}

int32_t TVD_NAndShapeShape(TVD_Shape *source, TVD_Shape *destination) {
  if (!hasRecords(destination) || !hasRecords(source)) return 1;
  TVD_Shape &d = *destination;
  const TVD_Shape &s = *source;
  if (s.y2 < d.y1 || d.y2 < s.y1) return 1;
  combine(Operation::Difference, s, d, d.y1, d.y2);
  widenColumns(d, s);
  return 1;
}

TVD_Shape *TVD_CreateShapeFromPathAndShape(apphandle app, const void *elements, int32_t count, const int32_t *clip,
                                           TVD_Shape *shape) {
  TVD_Shape *path = shapeFromPath(app, elements, count, clip, false);
  if (path) TVD_AndShapeShape(shape, path);
  return path;
}

// ------------------------------------------------------- moving, growing

// Values that would leave the 32-bit plane stop at its edge.
void TVD_TranslateShape(TVD_Shape *shape, int32_t dx, int32_t dy) {
  if (!shape) return;
  auto move = [](int32_t &v, int32_t by) { v = clamp32(static_cast<int64_t>(v) + by); };
  move(shape->x1, dx);
  move(shape->x2, dx);
  move(shape->y1, dy);
  move(shape->y2, dy);
  for (TVD_Scanline *record = shape->first; record; record = record->next) {
    move(record->firstrow, dy);
    move(record->lastrow, dy);
    for (int32_t i = 0; i < record->spans.count; ++i) move(record->spans.values[i], dx);
  }
}

int32_t TVD_ExpandShape(TVD_Shape *shape, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!shape) return 1;
  if (top == 0 && bottom == 0) {
    if (left != 0 || right != 0) moveOuterEnds(*shape, left, right);
    return 1;
  }
  TVD_Shape *collect = TVD_CreateEmptyShape(shape->app);
  if (!collect) return 1;
  for (const TVD_Scanline *record = shape->first; record; record = record->next)
    growRecord(*collect, *record, left, top, right, bottom);
  replaceRecords(*shape, collect->first);
  shape->x1 = collect->x1;
  shape->y1 = collect->y1;
  shape->x2 = collect->x2;
  shape->y2 = collect->y2;
  TV_MFree(collect);
  return 1;
}

// ------------------------------------------------------------------ queries

void TVD_FillShape(TVD_Shape *shape, const int32_t *clip, TVD_RunFunc run, void *userdata) {
  if (!shape || !run) return;
  const TVD_Shape &s = *shape;
  const bool inside = clip && clip[0] <= s.x1 && clip[1] <= s.y1 && s.x2 <= clip[2] && s.y2 <= clip[3];
  if (!clip || inside) {
    for (const TVD_Scanline *record = s.first; record; record = record->next)
      fillRecord(*record, record->firstrow, record->lastrow, run, userdata);
    return;
  }
  if (s.x2 < clip[0] || s.y2 < clip[1] || clip[2] < s.x1 || clip[3] < s.y1) return;
  for (const TVD_Scanline *record = s.first; record; record = record->next)
    if (record->lastrow >= clip[1] && record->firstrow <= clip[3]) fillClipped(*record, clip, run, userdata);
}

// The answer is the intersection of the spans of every record from the one
// covering the top row to the one covering the bottom row; a row of the
// band that no record covers leaves nothing free.
int32_t TVD_GetShapeRect(TVD_Shape *shape, int32_t top, int32_t bottom, MHandle handle) {
  if (!hasRecords(shape) || top < shape->y1 || bottom > shape->y2 || !handle) return 0;
  auto covers = [](const TVD_Scanline *r, int32_t row) { return r->firstrow <= row && row <= r->lastrow; };
  const TVD_Scanline *record = shape->first;
  while (record && record->lastrow < top) record = record->next;
  if (!record || !covers(record, top)) return 0;
  TVD_SpanList band{};
  if (!reserveSpans(shape->app, band, record->spans.count)) return 0;
  std::copy(record->spans.values, record->spans.values + record->spans.count, band.values);
  band.spare -= record->spans.count;
  band.count = record->spans.count;
  while (!covers(record, bottom)) {
    const TVD_Scanline *next = record->next;
    if (!next || static_cast<int64_t>(next->firstrow) != static_cast<int64_t>(record->lastrow) + 1 ||
        !andxspanxspan(&band, &next->spans, shape->app) || band.count == 0) {
      band.count = 0;
      break;
    }
    record = next;
  }
  int32_t count = band.count;
  if (count > 0 && TV_MHRealloc(handle, static_cast<size_t>(count) * sizeof(int32_t))) {
    std::memcpy(TV_MHLock(handle), band.values, static_cast<size_t>(count) * sizeof(int32_t));
    TV_MHUnlock(handle);
  } else {
    count = 0;
  }
  TV_MFree(band.values);
  return count;
}

// Records of the box that the shape does not take go to the output's spare
// records for later fills.
int32_t TVD_OrCBBoxShape(TVD_Output *output, const CBBox *box, TVD_Shape *shape) {
  if (!output || output->kind != TVD_OUTPUT_SCREEN || !box || !shape) return 0;
  const COORD xs[4] = {box->left, box->right, box->right, box->left};
  const COORD ys[4] = {box->top, box->top, box->bottom, box->bottom};
  TVD_Quad quad;
  for (int32_t i = 0; i < 4; ++i) {
    quad.corners[i] = {xs[i], ys[i]};
    TV_ApplyTM2D(output->transform, &quad.corners[i].x, &quad.corners[i].y, xs[i], ys[i]);
  }
  int32_t rect[4];
  normalizebox(&quad, rect);
  TVD_Shape temporary{nullptr, output->app, rect[0], rect[1], rect[2], rect[3]};
  BuildContext context{&temporary, &output->scanlines, nullptr, false};
  fillbox(&quad, fsf_buildshape, &context);
  if (!context.failed) {
    if (!shape->first) {
      *shape = TVD_Shape{temporary.first, shape->app, temporary.x1, temporary.y1, temporary.x2, temporary.y2};
      temporary.first = nullptr;
    } else {
      TVD_OrShapeShape(&temporary, shape);
    }
  }
  appendScanlines(output->scanlines, temporary.first);
  return context.failed ? 0 : 1;
}
