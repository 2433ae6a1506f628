// What the shape tests share: a compact text form of shapes, one line per
// record ("first..last [x1,x2] [x1,x2]", a single row as "row [x1,x2]"), so
// that a table row states a whole shape and a failure shows it; shapes made
// from that form; 32-bit paths built element by element; and a recorder of
// run callbacks.
#ifndef TALVENOR_DISP_TESTS_SHAPE_TEXT_H
#define TALVENOR_DISP_TESTS_SHAPE_TEXT_H

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"

namespace talvenor::test {

using Rect = std::array<int32_t, 4>;

inline std::string describe(const TVD_Shape *shape) {
  std::ostringstream out;
  for (const TVD_Scanline *r = shape ? shape->first : nullptr; r; r = r->next) {
    out << r->firstrow;
    if (r->lastrow != r->firstrow) out << ".." << r->lastrow;
    for (int32_t i = 0; i + 1 < r->spans.count; i += 2)
      out << " [" << r->spans.values[i] << ',' << r->spans.values[i + 1] << ']';
    if (r->spans.count % 2) out << " odd:" << r->spans.values[r->spans.count - 1];
    out << '\n';
  }
  return out.str();
}

inline Rect rectOf(const TVD_Shape *shape) { return {shape->x1, shape->y1, shape->x2, shape->y2}; }

// Reads the text form; records are separated by line ends or ';'. The
// rectangle is the tight one.
inline TVD_Shape *shapeFromText(apphandle app, std::string_view text) {
  TVD_Shape *shape = TVD_CreateEmptyShape(app);
  TVD_Scanline **tail = &shape->first;
  std::string normalised(text);
  for (char &c : normalised)
    if (c == ';' || c == '[' || c == ']' || c == ',') c = c == ';' ? '\n' : ' ';
  std::istringstream lines(normalised);
  bool any = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string rows;
    if (!(in >> rows)) continue;
    const size_t dots = rows.find("..");
    const int32_t first = std::stoi(rows.substr(0, dots));
    const int32_t last = dots == std::string::npos ? first : std::stoi(rows.substr(dots + 2));
    std::vector<int32_t> values;
    for (int32_t v; in >> v;) values.push_back(v);
    auto *record = static_cast<TVD_Scanline *>(TV_MAlloc(app, sizeof(TVD_Scanline)));
    const int32_t room = static_cast<int32_t>(values.size()) + 10;
    record->spans.values = static_cast<int32_t *>(TV_MAlloc(app, room * sizeof(int32_t)));
    std::memcpy(record->spans.values, values.data(), values.size() * sizeof(int32_t));
    record->spans.count = static_cast<int32_t>(values.size());
    record->spans.spare = room - record->spans.count;
    record->firstrow = first;
    record->lastrow = last;
    *tail = record;
    tail = &record->next;
    const int32_t left = values.front(), right = values.back();
    shape->x1 = any ? std::min(shape->x1, left) : left;
    shape->x2 = any ? std::max(shape->x2, right) : right;
    shape->y1 = any ? shape->y1 : first;
    shape->y2 = last;
    any = true;
  }
  return shape;
}

// Frees the shape when the test ends.
struct ShapeDeleter {
  void operator()(TVD_Shape *shape) const { TVD_FreeShape(shape); }
};
using ShapePtr = std::unique_ptr<TVD_Shape, ShapeDeleter>;

// A path in the 32-bit layout.
class Path32 {
 public:
  Path32 &move(int32_t x, int32_t y) { return point(TVD_PATH_MOVETO, {x, y}); }
  Path32 &line(int32_t x, int32_t y) { return point(TVD_PATH_LINETO, {x, y}); }
  Path32 &curve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    return point(TVD_PATH_CURVETO, {x1, y1, x2, y2, x3, y3});
  }
  Path32 &close() { return point(TVD_PATH_CLOSEPATH, {}); }
  Path32 &other(uint16_t type) { return point(type, {}); }
  // A polygon: moveto the first point, lineto the others.
  Path32 &polygon(std::initializer_list<std::array<int32_t, 2>> points) {
    bool first = true;
    for (const auto &p : points) {
      if (first)
        move(p[0], p[1]);
      else
        line(p[0], p[1]);
      first = false;
    }
    return *this;
  }

  const void *data() const { return bytes_.data(); }
  int32_t count() const { return count_; }
  size_t size() const { return bytes_.size(); }

 private:
  Path32 &point(uint16_t type, std::initializer_list<int32_t> values) {
    const size_t at = bytes_.size();
    bytes_.resize(at + (values.size() ? 4 + 4 * values.size() : 2));
    std::memcpy(bytes_.data() + at, &type, sizeof type);
    size_t offset = at + 4;
    for (int32_t v : values) {
      std::memcpy(bytes_.data() + offset, &v, sizeof v);
      offset += sizeof v;
    }
    ++count_;
    return *this;
  }

  std::vector<uint8_t> bytes_;
  int32_t count_ = 0;
};

// Run callbacks as (x1, first row, x2, last row).
using Runs = std::vector<std::array<int32_t, 4>>;

inline void recordRun(void *userdata, int32_t x1, int32_t first, int32_t x2, int32_t last) {
  static_cast<Runs *>(userdata)->push_back({x1, first, x2, last});
}

// What every finished shape keeps: records in increasing, disjoint rows,
// each with sorted, non-overlapping spans, all inside the rectangle's
// columns, and y1 and y2 at the first and last rows. Answers what is wrong,
// or nothing.
inline std::string invalidity(const TVD_Shape *shape) {
  if (!shape) return "no shape";
  std::ostringstream out;
  if (!shape->first) {
    if (shape->y1 != 0 || shape->y2 != 0) out << "empty with rows " << shape->y1 << ".." << shape->y2 << '\n';
    return out.str();
  }
  if (shape->y1 != shape->first->firstrow) out << "y1 " << shape->y1 << '\n';
  const TVD_Scanline *last = nullptr;
  for (const TVD_Scanline *r = shape->first; r; r = r->next) {
    if (r->firstrow > r->lastrow) out << "rows reversed at " << r->firstrow << '\n';
    if (last && r->firstrow <= last->lastrow) out << "rows out of order at " << r->firstrow << '\n';
    if (r->spans.count < 2 || r->spans.count % 2) out << "count " << r->spans.count << " at " << r->firstrow << '\n';
    if (r->spans.spare < 0 || r->runs.count != 0) out << "lists at " << r->firstrow << '\n';
    for (int32_t i = 0; i + 1 < r->spans.count; i += 2) {
      if (r->spans.values[i] > r->spans.values[i + 1]) out << "span reversed at " << r->firstrow << '\n';
      if (i > 0 && r->spans.values[i] <= r->spans.values[i - 1]) out << "spans overlap at " << r->firstrow << '\n';
    }
    if (r->spans.count >= 2 && (r->spans.values[0] < shape->x1 || r->spans.values[r->spans.count - 1] > shape->x2))
      out << "outside the rectangle at " << r->firstrow << '\n';
    last = r;
  }
  if (shape->y2 != last->lastrow) out << "y2 " << shape->y2 << '\n';
  return out.str();
}

inline void expectValid(const TVD_Shape *shape) { EXPECT_EQ(invalidity(shape), "") << describe(shape); }

}  // namespace talvenor::test

#endif
