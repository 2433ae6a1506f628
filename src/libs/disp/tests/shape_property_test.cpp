// Random small paths and boxes, combined by union, intersection and
// difference, against a plain model that keeps each row's spans and
// applies the operations' rules span by span: two single spans unite
// without joining when they only touch, a span overlaps another only when
// it starts strictly before the end of the one that starts first (the
// source first on equal starts), a difference intersects with the gaps of
// the source including its spans' ends, and results join touching spans.
// A fixed seed and a fixed number of cases keep it repeatable.
#include <map>
#include <random>
#include <set>

#include "shape_text.h"

namespace shape_property_test {
namespace {

using namespace talvenor::test;

using Span = std::pair<int32_t, int32_t>;
using Spans = std::vector<Span>;

// These two limits stand for "no bound on this side" in the first and last gap that subtract
// builds.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A shape flattened to one list of spans a row, so that shapes grouping their rows into records
// differently compare equal. The rectangle is kept apart from the rows because the operations
// carry it forward by rules of their own: after a cut it may be wider than the spans left inside
// it.
struct Model {
  std::map<int32_t, Spans> rows;
  Rect rect{0, 0, 0, 0};
  // Read from the source operand alone, which comes fresh from modelOf; apply does not update it
  // for the destination.
  bool simpleBox = false;  // one record holding one span
};

Model modelOf(const TVD_Shape *shape) {
  Model m;
  for (const TVD_Scanline *r = shape->first; r; r = r->next) {
    Spans spans;
    // The values are a flat list of starts and ends, so a record with four values gives two spans.
    for (int32_t i = 0; i + 1 < r->spans.count; i += 2) spans.emplace_back(r->spans.values[i], r->spans.values[i + 1]);
    // The counter has 64 bits because a record may end at the highest 32-bit row, where a 32-bit
    // counter would overflow before the loop could stop.
    for (int64_t row = r->firstrow; row <= r->lastrow; ++row) m.rows[static_cast<int32_t>(row)] = spans;
  }
  m.rect = rectOf(shape);
  m.simpleBox = isshapesimplebox(const_cast<TVD_Shape *>(shape)) != 0;
  return m;
}

// The runs of the pixels that a set of spans covers.
Spans maximalRuns(const std::set<int64_t> &pixels) {
  // Relies on the set's ascending order: 1, 2, 3 and 5 come out as [1,3] [5,5], since 3 + 1 is not
  // 5.
  Spans out;
  for (int64_t p : pixels) {
    if (!out.empty() && out.back().second + 1 == p)
      ++out.back().second;
    else
      out.emplace_back(static_cast<int32_t>(p), static_cast<int32_t>(p));
  }
  return out;
}

// Both ends are included, and every column costs an insertion. Spans reaching to the limits must
// therefore be cut before they get here, as intersect does with the gaps of a difference.
void addPixels(std::set<int64_t> &pixels, int64_t from, int64_t to) {
  for (int64_t p = from; p <= to; ++p) pixels.insert(p);
}

Spans unite(const Spans &d, const Spans &s) {
  // One span against one is a case of its own because touching spans stay apart here: [0,4] and
  // [5,9] remain two, while [0,5] and [5,9] share a column and become [0,9].
  if (d.size() == 1 && s.size() == 1) {
    const Span a = d[0], b = s[0];
    if (b.second < a.first) return {b, a};
    if (a.second < b.first) return {a, b};
    return {{std::min(a.first, b.first), std::max(a.second, b.second)}};
  }
  // With more than one span on either side touching spans do join: [0,4] [10,12] united with [5,9]
  // gives [0,12].
  std::set<int64_t> pixels;
  for (const Spans *list : {&d, &s})
    for (const Span &span : *list) addPixels(pixels, span.first, span.second);
  return maximalRuns(pixels);
}

// The overlap of a destination span and a source span, each pair on its own.
Spans intersect(const Spans &d, const Spans &s) {
  std::set<int64_t> pixels;
  for (const Span &a : d)
    for (const Span &b : s) {
      // The order of the operands matters on equal starts. Destination [3,3] with source [3,8]
      // keeps column 3, as 3 < 8; destination [3,8] with source [3,3] keeps nothing, as the source
      // comes first and 3 < 3 fails.
      const Span &first = b.first <= a.first ? b : a;
      const Span &later = b.first <= a.first ? a : b;
      if (later.first < first.second) addPixels(pixels, later.first, std::min(first.second, later.second));
    }
  return maximalRuns(pixels);
}

// Gaps share their end columns with the source's spans. Taking [5,10] from [0,20] meets the gaps
// up to 5 and from 10, which leaves [0,5] [10,20]; taking [5,10] from itself leaves nothing,
// because both overlaps fail the strict test in intersect.
Spans subtract(const Spans &d, const Spans &s) {
  Spans gaps;
  int32_t from = kMin;
  for (const Span &span : s) {
    gaps.emplace_back(from, span.first);
    from = span.second;
  }
  gaps.emplace_back(from, kMax);
  return intersect(d, gaps);
}

enum class Op { Union, Intersection, Difference };

// Columns grow even for an intersection or a difference: [0,10] cut with [5,20] leaves the
// rectangle at 0 to 20.
void widen(Model &d, const Model &s) {
  d.rect[0] = std::min(d.rect[0], s.rect[0]);
  d.rect[2] = std::max(d.rect[2], s.rect[2]);
}

// Rows, unlike columns, are measured again from what is left. With no rows both become 0 and the
// columns stay as they are, which is how a difference that removes everything ends.
void rowsToRect(Model &d) {
  d.rect[1] = d.rows.empty() ? 0 : d.rows.begin()->first;
  d.rect[3] = d.rows.empty() ? 0 : d.rows.rbegin()->first;
}

void apply(Op op, Model &d, const Model &s) {
  const Rect &a = d.rect, &b = s.rect;
  if (op == Op::Union) {
    if (s.rows.empty()) return;
    const bool wasEmpty = d.rows.empty();
    // The right side of the assignment is evaluated first, so count runs before the subscript on
    // the left can create the row.
    for (const auto &[row, spans] : s.rows) d.rows[row] = d.rows.count(row) ? unite(d.rows[row], spans) : spans;
    // Widening an empty destination's rectangle would mix in its old columns, so the source's is
    // taken over instead.
    if (wasEmpty) {
      d.rect = s.rect;
      return;
    }
    widen(d, s);
    rowsToRect(d);
    return;
  }
  if (op == Op::Intersection) {
    if (s.rows.empty() || d.rows.empty() || b[3] < a[1] || a[3] < b[1] || b[2] < a[0] || a[2] < b[0]) {
      d = Model{};
      return;
    }
    // Inside a covering box the destination stays untouched, rectangle included. Going row by row
    // would join its touching spans and drop a span [10,10] at the end of a source span [0,10].
    if (s.simpleBox && b[0] <= a[0] && b[1] <= a[1] && a[2] <= b[2] && a[3] <= b[3]) return;
    std::map<int32_t, Spans> rows;
    for (const auto &[row, spans] : d.rows)
      if (s.rows.count(row))
        if (Spans cut = intersect(spans, s.rows.at(row)); !cut.empty()) rows[row] = cut;
    d.rows = rows;
    if (d.rows.empty()) {
      d = Model{};
      return;
    }
    widen(d, s);
    rowsToRect(d);
    return;
  }
  // Only rows are compared here, so a source lying beside the destination still widens its
  // rectangle.
  if (s.rows.empty() || d.rows.empty() || b[3] < a[1] || a[3] < b[1]) return;
  std::map<int32_t, Spans> rows;
  for (const auto &[row, spans] : d.rows) {
    Spans left = s.rows.count(row) ? subtract(spans, s.rows.at(row)) : spans;
    if (!left.empty()) rows[row] = left;
  }
  d.rows = rows;
  widen(d, s);
  rowsToRect(d);
}

// --------------------------------------------------------- random operands

class Operands {
 public:
  explicit Operands(uint32_t seed) : random_(seed) {}

  TVD_Shape *next() {
    switch (pick(0, 3)) {
      case 0: return TVD_CreateShapeFromBox(nullptr, coordinate(), coordinate(), coordinate(), coordinate());
      case 1: return polygon();
      case 2: return withCurve();
      default: return twoSubpaths();
    }
  }

 private:
  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random_); }
  // Such a small range makes operands overlap often, takes in negative coordinates and keeps the
  // pixel sets small.
  int32_t coordinate() { return pick(-2, 24); }

  TVD_Shape *fromPath(const Path32 &path) {
    return TVD_CreateShapeFromPath(nullptr, path.data(), path.count(), nullptr);
  }

  void addPolygon(Path32 &path) {
    const int32_t corners = pick(3, 6);
    path.move(coordinate(), coordinate());
    for (int32_t i = 1; i < corners; ++i) path.line(coordinate(), coordinate());
    if (pick(0, 1)) path.close();
  }

  TVD_Shape *polygon() {
    Path32 path;
    addPolygon(path);
    return fromPath(path);
  }

  TVD_Shape *withCurve() {
    Path32 path;
    path.move(coordinate(), coordinate()).line(coordinate(), coordinate());
    path.curve(coordinate(), coordinate(), coordinate(), coordinate(), coordinate(), coordinate()).close();
    return fromPath(path);
  }

  TVD_Shape *twoSubpaths() {
    Path32 path;
    addPolygon(path);
    addPolygon(path);
    return fromPath(path);
  }

  std::mt19937 random_;
};

std::string describeModel(const Model &m) {
  std::ostringstream out;
  for (const auto &[row, spans] : m.rows) {
    out << row;
    for (const Span &s : spans) out << " [" << s.first << ',' << s.second << ']';
    out << '\n';
  }
  return out.str();
}

TEST(ShapeProperties, OperationsAgreeWithARowModel) {
  constexpr int32_t kCases = 1000;
  constexpr int32_t kOperationsPerCase = 3;
  constexpr Op kOps[] = {Op::Union, Op::Intersection, Op::Difference};
  constexpr int32_t (*kFunctions[])(TVD_Shape *, TVD_Shape *) = {TVD_OrShapeShape, TVD_AndShapeShape,
                                                                 TVD_NAndShapeShape};
  Operands operands(20260112);
  // The operations are drawn from a second generator, so changing how they are chosen leaves the
  // sequence of operands as it was.
  std::mt19937 choose(7);
  int32_t nonEmptyResults = 0;
  for (int32_t c = 0; c < kCases; ++c) {
    ShapePtr destination(operands.next());
    // The model starts from the real shape and from then on follows its own rules, so the
    // operations are tested and the scan conversion is not.
    Model model = modelOf(destination.get());
    for (int32_t k = 0; k < kOperationsPerCase; ++k) {
      ShapePtr source(operands.next());
      const size_t op = std::uniform_int_distribution<size_t>(0, 2)(choose);
      const Model before = model, operand = modelOf(source.get());
      kFunctions[op](source.get(), destination.get());
      apply(kOps[op], model, operand);
      const Model result = modelOf(destination.get());
      if (result.rows != model.rows || result.rect != model.rect || !invalidity(destination.get()).empty()) {
        ADD_FAILURE() << "case " << c << " operation " << op << "\ndestination:\n"
                      << describeModel(before) << "source:\n"
                      << describeModel(operand) << "result:\n"
                      << describe(destination.get()) << "model:\n"
                      << describeModel(model) << invalidity(destination.get());
        // Later operations would build on a destination that already differs, so the first
        // mismatch ends the test.
        return;
      }
      if (!model.rows.empty()) ++nonEmptyResults;
    }
  }
  // The cases are worth their time only when most results hold something.
  EXPECT_GT(nonEmptyResults, kCases * kOperationsPerCase / 3);
}

}  // namespace
}  // namespace shape_property_test
