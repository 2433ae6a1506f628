// Strokes on a PDF page: the line width, join, miter limit, cap and dash of
// a stroke, its opacity and colour, and the shapes (arrows, balls, ...)
// drawn at the open ends of each stroked subpath as small filled outlines
// in the stroke's colour. Unchanged line state is not written again.
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/common.h"
#include "paint/paint.h"
#include "pdf/pdf.h"

using talvenor::vlm::tagValue;

namespace {

namespace paint = talvenor::vlm::pdfpaint;

// Weights, coordinates and dash lengths are whole numbers, 25400 to the point, and are divided by
// this just before they are written: a weight of 12700 becomes "0.5 w".
constexpr double kUnitsPerPoint = 25400.0;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kPatternBits = 16;

using paint::pathValue;

std::string real(double value) { return paint::realText(value); }
std::string fixed(double value) { return paint::fixedText(value); }

// ------------------------------------------------------------ dashes

void dashList(const StrokeEdit &stroke, PDFDash &dash) {
  // The dash bytes hold variable-length numbers: the phase, a count, then that many lengths.
  // Reading stops at the stated length or at the end of the array, whichever comes first.
  const uint8_t *at = stroke.dash;
  auto left = static_cast<int32_t>(std::min<uint32_t>(stroke.dashlength, sizeof stroke.dash));
  uint32_t phase = 0, count = 0;
  // Returning early leaves the dash as pdf_dash_build emptied it, which is a solid line.
  if (left <= 0 || TV_GetVNumL(&at, &left, &phase) <= 0 || TV_GetVNumL(&at, &left, &count) <= 0) return;
  count = std::min<uint32_t>(count, PDF_DASHSIZE);
  // Counts the lengths really present, so a record that promises four and holds three gives a dash
  // of three.
  uint16_t read = 0;
  for (uint32_t length = 0; read < count && TV_GetVNumL(&at, &left, &length) > 0; ++read)
    dash.lengths[read] = length / kUnitsPerPoint;
  // The phase is stored after this test, so a dash without lengths keeps phase 0 and compares
  // equal to any other solid line.
  if (read == 0) return;
  dash.count = read;
  dash.phase = phase / kUnitsPerPoint;
}

// The period of a 16-bit pattern: as short as its repeats allow.
uint32_t patternPeriod(uint8_t a, uint8_t b) {
  // Works by halving: unequal bytes need all 16 bits, unequal halves of a byte need 8, and so on.
  // 0xF0F0 gives 8, 0xCCCC gives 4 and 0xAAAA gives 2. The result is at least 2, even for bits
  // that are all alike.
  if (a != b) return 16;
  if ((b >> 4) != (b & 0x0F)) return 8;
  return ((b >> 2) & 3) != (b & 3) ? 4 : 2;
}

// Runs of ink and gap, a point a bit, starting with ink.
void dashPattern(const StrokeEdit &stroke, PDFDash &dash) {
  const uint8_t *at = stroke.dash;
  auto left = static_cast<int32_t>(std::min<uint32_t>(stroke.dashlength, sizeof stroke.dash));
  uint32_t bits = 0;
  // The leading number is read just to step past it; the pattern is the two bytes behind it, and
  // both must be there.
  if (TV_GetVNumL(&at, &left, &bits) <= 0 || left < 2) return;
  const uint8_t a = at[0], b = at[1];
  if (a == 0xFF && b == 0xFF) return;
  const uint32_t pattern = uint32_t{a} << 8 | b;
  const uint32_t period = patternPeriod(a, b);
  // Bit 0 is the top bit of the first byte, so the pattern is read from left to right.
  auto ink = [&](uint32_t i) { return (pattern >> (kPatternBits - 1 - i)) & 1; };
  // Alternate ink and gap runs; the first is ink, of no length when the
  // pattern starts with a gap.
  std::vector<double> runs{0};
  uint32_t current = 1;
  for (uint32_t i = 0; i < period; ++i) {
    if (ink(i) != current) {
      runs.push_back(0);
      current = ink(i);
    }
    runs.back() += 1;
  }
  // A final ink run continues the first.
  if (current == 1 && runs.size() > 1) {
    runs.front() += runs.back();
    runs.pop_back();
  }
  if (runs.size() == 1) return;  // ink all through: solid
  // PDF reads a single length as equal ink and gap, so 4, 4 shrinks to 4.
  if (runs.size() == 2 && runs[0] == runs[1]) runs.pop_back();
  // The lengths array has to hold 16 entries: 0x5556 starts and ends with a gap and makes 15 runs,
  // plus the empty ink run in front. A bit is a point, so the runs need no conversion.
  dash.count = static_cast<uint16_t>(runs.size());
  std::copy(runs.begin(), runs.end(), dash.lengths);
}

// ------------------------------------------------------------ line ends

enum Step : uint8_t { kMove, kLine, kCurve };

// A move or a line uses the first pair alone; a curve uses all three, two control points and then
// its end.
struct ShapeStep {
  Step step;
  double points[6];  // (u, v) pairs: across and along the line, in widths
};

// Every outline runs from (0.5, 0) to (-0.5, 0), the two edges of the stroke where it ends. The
// outline member refers to its steps without owning them: the table keeps them alive, but a row
// copied from a temporary would be left dangling.
struct LineEndShape {
  const char *name;
  double length;  // in line widths; the display library shortens the path by it
  std::initializer_list<ShapeStep> outline;
};

// clang-format off
const LineEndShape _pdf_linearrowtable[] = {
    {"Flat", 0, {{kMove, {0.5, 0}}, {kLine, {-0.5, 0}}}},
    {"Round", 0.5, {{kMove, {0.5, 0}}, {kCurve, {0.5, 0.3, 0.3, 0.5, 0, 0.5}}, {kCurve, {-0.3, 0.5, -0.5, 0.3, -0.5, 0}}}},
    {"Arrow", 6, {{kMove, {0.5, 0}}, {kLine, {2, 0}}, {kLine, {0, 6}}, {kLine, {-2, 0}}, {kLine, {-0.5, 0}}}},
    {"Arrow2", 6, {{kMove, {0.5, 0}}, {kLine, {2, -1.5}}, {kLine, {0, 6}}, {kLine, {-2, -1.5}}, {kLine, {-0.5, 0}}}},
    {"Arrow3", 6, {{kMove, {0.5, 0}}, {kCurve, {1, 0, 2, -1, 2, -1.5}}, {kLine, {0, 6}}, {kLine, {-2, -1.5}},
                   {kCurve, {-2, -1, -1, 0, -0.5, 0}}}},
    {"Arrow4", 1.5, {{kMove, {0.5, 0}}, {kLine, {4, -3.5}}, {kCurve, {4.6, -4.1, 5.32, -3.38, 4.72, -2.78}},
                     {kLine, {1.22, 0.72}}, {kCurve, {0.62, 1.32, -0.62, 1.32, -1.22, 0.72}}, {kLine, {-4.72, -2.78}},
                     {kCurve, {-5.32, -3.38, -4.6, -4.1, -4, -3.5}}, {kLine, {-0.5, 0}}}},
    {"Ball", 4, {{kMove, {0.5, 0}}, {kCurve, {1.5, 0, 2, 0.5, 2, 2}}, {kCurve, {2, 3.5, 1.5, 4, 0, 4}},
                 {kCurve, {-1.5, 4, -2, 3.5, -2, 2}}, {kCurve, {-2, 0.5, -1.5, 0, -0.5, 0}}, {kLine, {-0.5, 0}}}},
    {"Box", 4, {{kMove, {0.5, 0}}, {kLine, {2, 0}}, {kLine, {2, 4}}, {kLine, {-2, 4}}, {kLine, {-2, 0}},
                {kLine, {-0.5, 0}}}},
    {"Diamond", 3.5, {{kMove, {0.5, 0}}, {kLine, {2, 1.5}}, {kLine, {0, 3.5}}, {kLine, {-2, 1.5}}, {kLine, {-0.5, 0}}}},
    {"Egg", 8, {{kMove, {0.5, 0}}, {kCurve, {1.5, 0, 2, 0.5, 2, 2}}, {kCurve, {2, 7, 1.5, 8, 0, 8}},
                {kCurve, {-1.5, 8, -2, 7, -2, 2}}, {kCurve, {-2, 0.5, -1.5, 0, -0.5, 0}}, {kLine, {-0.5, 0}}}},
    {"Ellipse", 8, {{kMove, {0.5, 0}}, {kCurve, {1.5, 0, 2, 1, 2, 4}}, {kCurve, {2, 7, 1.5, 8, 0, 8}},
                    {kCurve, {-1.5, 8, -2, 7, -2, 4}}, {kCurve, {-2, 1, -1.5, 0, -0.5, 0}}, {kLine, {-0.5, 0}}}},
    {"Feather1", 6, {{kMove, {0.5, 0}}, {kLine, {2, 2}}, {kLine, {2, 6}}, {kLine, {0, 4}}, {kLine, {-2, 6}},
                     {kLine, {-2, 2}}, {kLine, {-0.5, 0}}}},
    {"Feather2", 6, {{kMove, {0.5, 0}}, {kCurve, {1.5, 0, 2, 0.5, 2, 2}}, {kLine, {2, 6}},
                     {kCurve, {2, 4.5, 1.5, 4, 0, 4}}, {kCurve, {-1.5, 4, -2, 4.5, -2, 6}}, {kLine, {-2, 2}},
                     {kCurve, {-2, 0.5, -1.5, 0, -0.5, 0}}}},
    {"Spike1", 4, {{kMove, {0.5, 0}}, {kLine, {2, 0.5}}, {kLine, {0.5, 1}}, {kLine, {0, 4}}, {kLine, {-0.5, 1}},
                   {kLine, {-2, 0.5}}, {kLine, {-0.5, 0}}}},
    {"Spike2", 4, {{kMove, {0.5, 0}}, {kLine, {2, 1}}, {kLine, {0, 4}}, {kLine, {-2, 1}}, {kLine, {-0.5, 0}}}},
};
// clang-format on

constexpr size_t kFlat = 0, kRound = 1, kArrow = 2;

// Named shapes match by prefix, ignoring case, and the first row that fits wins: "Spike" finds
// Spike1. "Arrow" must therefore stand before "Arrow2" in the table, and the first three rows must
// stay where kFlat, kRound and kArrow expect them. Unknown names fall back to Flat, whose outline
// has no area.
size_t shapeRow(uint16_t type, const uint8_t *name, uint32_t length) {
  if (type == FSEND_ARROW) return kArrow;
  if (type == FSEND_ROUND) return kRound;
  if (type != FSEND_NAMED) return kFlat;
  length = std::min<uint32_t>(length, FS_NAMESIZE);
  for (size_t row = 0; row < std::size(_pdf_linearrowtable); ++row) {
    const char *candidate = _pdf_linearrowtable[row].name;
    // A name shorter than the one asked for cannot match: "Arrow3" passes over the Arrow row here.
    if (std::strlen(candidate) < length) continue;
    if (TV_strnicmp(candidate, reinterpret_cast<const char *>(name), static_cast<int32_t>(length)) == 0) return row;
  }
  return kFlat;
}

// Where a shape point (u across, v along) lies: w line widths from the end
// E, v outward along N->E.
struct EndFrame {
  // The direction (dx, dy) is not normalised; point() divides by length, which must not be zero.
  // drawLineEnd ensures that.
  double ex, ey, dx, dy, length, width;

  // With E at (100000, 0), N at the origin and a width of 25400, the arrow's tip (0, 6) lands at
  // (252400, 0), six points beyond the end, and its corner (2, 0) at (100000, 50800).
  std::string point(PDFWriter *writer, double u, double v) const {
    const auto x = static_cast<int32_t>(ex + width * (v * dx - u * dy) / length);
    const auto y = static_cast<int32_t>(ey + width * (v * dy + u * dx) / length);
    int32_t px, py;
    // The point is placed in the path's own coordinates first and converted to the page's
    // afterwards, as the end and its neighbour are given unconverted.
    pdf_convertxy(writer, x, y, &px, &py);
    return real(px / kUnitsPerPoint) + " " + real(py / kUnitsPerPoint);
  }
};

// PDF needs a current point before a line or curve, so an outline has to begin with a kMove step.
void pdf_addarrowpointM(PDFWriter *writer, const EndFrame &frame, const double *p) {
  pdf_bufferline(writer, (frame.point(writer, p[0], p[1]) + " m").c_str());
}

void pdf_addarrowpoint(PDFWriter *writer, const EndFrame &frame, const double *p) {
  pdf_bufferline(writer, (frame.point(writer, p[0], p[1]) + " l").c_str());
}

void pdf_addarrowcurve(PDFWriter *writer, const EndFrame &frame, const double *p) {
  pdf_bufferline(writer, (frame.point(writer, p[0], p[1]) + " " + frame.point(writer, p[2], p[3]) + " " +
                          frame.point(writer, p[4], p[5]) + " c")
                             .c_str());
}

// The shape of a row at an end, filled in the stroke's colour. An end whose
// neighbour coincides with it has no direction: it gets no shape.
int32_t drawLineEnd(PDFWriter *writer, const StrokeEdit &stroke, uint16_t type, const uint8_t *name,
                    uint32_t namelength, const int32_t end[2], const int32_t neighbour[2], int32_t width) {
  // Widened to double before subtracting, because the difference of two far-apart 32-bit
  // coordinates could overflow.
  const double dx = double(end[0]) - neighbour[0], dy = double(end[1]) - neighbour[1];
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return 1;
  const EndFrame frame{double(end[0]), double(end[1]), dx, dy, length, double(width)};
  for (const ShapeStep &step : _pdf_linearrowtable[shapeRow(type, name, namelength)].outline) {
    if (step.step == kMove) pdf_addarrowpointM(writer, frame, step.points);
    if (step.step == kLine) pdf_addarrowpoint(writer, frame, step.points);
    if (step.step == kCurve) pdf_addarrowcurve(writer, frame, step.points);
  }
  pdf_outputfill(writer, &stroke.fill, nullptr);
  // Filling closes an open outline by itself, so the table's outlines need no closing step.
  pdf_bufferline(writer, "f*");
  return 1;
}

// One subpath of a stroked path: its start, the points next to its ends,
// its last point, whether it is closed and how many segments it has.
struct Subpath {
  // The neighbouring points give the direction at either end and mean nothing while segments is 0.
  // After a move to A and lines to B and C, start is A, afterStart and beforeEnd are both B, and
  // last is C.
  int32_t start[2] = {}, afterStart[2] = {}, beforeEnd[2] = {}, last[2] = {};
  int segments = 0;
  bool closed = false;
};

// Walks the path records and calls visit once for every subpath begun by a move. Segments before
// the first move are dropped, and a record cut short ends the walk, though the subpath read so far
// is still visited.
template <class Visit>
void eachSubpath(const uint8_t *path, uint32_t length, Visit visit) {
  Subpath current;
  bool open = false;
  auto finish = [&] {
    if (open) visit(current);
    current = Subpath{};
    open = false;
  };
  uint32_t at = 0;
  while (path && at + 2 <= length) {
    uint16_t type;
    // Copied out rather than read through a cast, since a record need not be aligned; the mask
    // then strips the bits that are not part of the type.
    std::memcpy(&type, path + at, sizeof type);
    type &= TVD_PATH_TYPEMASK;
    const uint8_t *p = path + at + 4;
    if (type == TVD_PATH_MOVETO || type == TVD_PATH_LINETO) {
      if (at + TVD_OLDPATH_POINTSIZE > length) break;
      const int32_t point[2] = {pathValue(p), pathValue(p + 4)};
      if (type == TVD_PATH_MOVETO) {
        // A move is what ends the subpath before it; closing one only marks it, so segments after
        // a close still count towards the closed subpath.
        finish();
        open = true;
        std::copy(point, point + 2, current.start);
      } else {
        if (current.segments++ == 0) std::copy(point, point + 2, current.afterStart);
        // Must come before last is overwritten below: the old last point is the new end's
        // neighbour.
        std::copy(current.last, current.last + 2, current.beforeEnd);
      }
      std::copy(point, point + 2, current.last);
      at += TVD_OLDPATH_POINTSIZE;
    } else if (type == TVD_PATH_CURVETO) {
      if (at + TVD_OLDPATH_CURVESIZE > length) break;
      // A curve leaves its start towards its first control point and reaches its end from its
      // second, so these serve as the neighbours and the shapes follow the tangents.
      if (current.segments++ == 0) current.afterStart[0] = pathValue(p), current.afterStart[1] = pathValue(p + 4);
      current.beforeEnd[0] = pathValue(p + 8), current.beforeEnd[1] = pathValue(p + 12);
      current.last[0] = pathValue(p + 16), current.last[1] = pathValue(p + 20);
      at += TVD_OLDPATH_CURVESIZE;
    } else {
      if (type == TVD_PATH_CLOSEPATH) current.closed = true;
      at += TVD_OLDPATH_OTHERSIZE;
    }
  }
  // The last subpath has no move after it to report it.
  finish();
}

// The stroke's join code and, for a miter, its limit.
int32_t joinCode(const StrokeEdit &stroke, double &limit) {
  // The codes are PDF's own: 0 miter, 1 round, 2 bevel. The limit is left untouched for the last
  // two.
  if (stroke.join == FSJOIN_ROUND) return 1;
  if (stroke.join == FSJOIN_BEVEL) return 2;
  // PDF wants the ratio 1 / sin(angle / 2), while the record has the angle in thousandths of a
  // degree, hence 360000: 60000 is 60 degrees, its half has a sine of 0.5, and the limit is 2.
  limit = 1.0 / std::sin(stroke.miterlimit * kPi / 360000.0);
  return 0;
}

}  // namespace

// ------------------------------------------------------------ dashes

void pdf_dash_build(const StrokeEdit *stroke, PDFDash *dash) {
  *dash = PDFDash{};
  // A count of 0 stands for a solid line, which is what a null stroke, any other style or
  // unreadable dash data leaves.
  if (!stroke) return;
  if (stroke->style == FSSTROKE_DASH) dashList(*stroke, *dash);
  if (stroke->style == FSSTROKE_PATTERN) dashPattern(*stroke, *dash);
}

// Entries past the count are ignored, which lets pdf_dash_copy leave old values there.
int32_t pdf_dash_equal(const PDFDash *a, const PDFDash *b) {
  if (a->phase != b->phase || a->count != b->count) return 0;
  for (uint16_t i = 0; i < a->count; ++i)
    if (a->lengths[i] != b->lengths[i]) return 0;
  return 1;
}

void pdf_dash_copy(PDFDash *destination, const PDFDash *source) {
  destination->phase = source->phase;
  destination->count = source->count;
  std::copy(source->lengths, source->lengths + source->count, destination->lengths);
}

// ------------------------------------------------------------ stroke state

int32_t pdf_outputstroke(PDFWriter *writer, const uint8_t *bytes, uint32_t length) {
  // The paint is parsed into the writer's own record, and callers read it there afterwards.
  // Without bytes the record is used as it stands: stroked text fills it in before calling.
  FillStrokeEdit &record = writer->fsedit;
  StrokeEdit &stroke = record.strokes[0];
  if (bytes && length)
    VLM_ParseFillStrokeEdit(writer->layoutelement, nullptr, nullptr, &record, &stroke, &stroke.fill,
                            &stroke.fill.colors[0], bytes, length);
  PDFStrokeCache &cache = writer->strokecache;
  // A stale bit means the value in force is unknown, so the operator is written even if the cached
  // value matches. The settings below follow the same pattern.
  if ((cache.stale & PDFSTROKE_WIDTH) || cache.width != stroke.weight) {
    pdf_bufferlinef(writer, "%s w", real(stroke.weight / kUnitsPerPoint).c_str());
    cache.width = stroke.weight;
    cache.stale &= ~PDFSTROKE_WIDTH;
  }
  double limit = 0;
  const int32_t join = joinCode(stroke, limit);
  if ((cache.stale & PDFSTROKE_JOIN) || cache.join != join) {
    pdf_bufferlinef(writer, "%d j", join);
    cache.join = join;
    cache.stale &= ~PDFSTROKE_JOIN;
  }
  // The limit matters to miter joins alone. For other joins its cache and stale bit are left as
  // they are, so the next miter join is still compared with the limit last written.
  if (join == 0 && ((cache.stale & PDFSTROKE_MITER) || cache.miter != limit)) {
    pdf_bufferlinef(writer, "%s M", fixed(limit).c_str());
    cache.miter = limit;
    cache.stale &= ~PDFSTROKE_MITER;
  }
  const int32_t cap = stroke.cap == FSCAP_SQUARE ? 2 : stroke.cap == FSCAP_ROUND ? 1 : 0;
  if ((cache.stale & PDFSTROKE_CAP) || cache.cap != cap) {
    pdf_bufferlinef(writer, "%d J", cap);
    cache.cap = cap;
    cache.stale &= ~PDFSTROKE_CAP;
  }
  PDFDash dash;
  pdf_dash_build(&stroke, &dash);
  if ((cache.stale & PDFSTROKE_DASH) || !pdf_dash_equal(&dash, &cache.dash)) {
    // The cache must be updated together with the output, or a later stroke would be compared with
    // a dash no longer in force.
    pdf_dash_copy(&cache.dash, &dash);
    cache.stale &= ~PDFSTROKE_DASH;
    // A solid line comes out as an empty array, which is needed to switch off an earlier dash.
    std::string line = "[";
    for (uint16_t i = 0; i < dash.count; ++i) line.append(i ? " " : "").append(fixed(dash.lengths[i]));
    pdf_bufferline(writer, (line + "] " + fixed(dash.phase) + " d").c_str());
  }
  const ColorEdit &color = stroke.fill.colors[0];
  // No state means no opacity operator for this colour.
  if (PDFResource *state = paint::opacityState(writer, true, color)) {
    state->used = 1;
    pdf_bufferlinef(writer, "/Ss%u gs", state->number);
  }
  // Spot colours are stroked in their process values.
  const paint::DeviceColor device = paint::deviceColor(writer, color, 0, color.tint);
  // Indexed by the number of colour components: 1 is grey, 3 is RGB and 4 is CMYK. The capitals
  // are the stroking forms of the operators.
  static constexpr const char *kOperators[] = {"", "G", "", "RG", "K"};
  paint::selectSpace(writer, device.space);
  pdf_bufferlinef(writer, "%s %s", paint::operands(device).c_str(), kOperators[device.count]);
  return 1;
}

// ------------------------------------------------------------ stroked paths

int32_t pdf_strokepath_startarrow(PDFWriter *writer, const StrokeEdit *stroke, const int32_t end[2],
                                  const int32_t neighbour[2], int32_t width) {
  // The shape points outward, from the neighbour through the end, so a start passes the point
  // after it and an end the point before it.
  return drawLineEnd(writer, *stroke, stroke->linestart, stroke->linestartname, stroke->linestartnamelength, end,
                     neighbour, width);
}

int32_t pdf_strokepath_endarrow(PDFWriter *writer, const StrokeEdit *stroke, const int32_t end[2],
                                const int32_t neighbour[2], int32_t width) {
  return drawLineEnd(writer, *stroke, stroke->lineend, stroke->lineendname, stroke->lineendnamelength, end, neighbour,
                     width);
}

int16_t pdf_strokepath(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  const auto *request = tagValue<const TVD_PathPaint *>(tags, DRVTAG_PathPaint);
  // Without a request nothing is drawn, and that does not count as a failure.
  if (!request) return 1;
  const auto *path = static_cast<const uint8_t *>(request->path);
  pdf_outputpath(writer, path, request->pathlength);
  pdf_outputstroke(writer, request->paint, request->paintlength);
  pdf_bufferline(writer, "S");
  // Valid only after pdf_outputstroke has parsed this request's paint; read earlier, it would
  // still describe the previous stroke.
  const StrokeEdit &stroke = writer->fsedit.strokes[0];
  // The shapes come after "S", which ends the stroked path; sooner, their outlines would become
  // part of it.
  if (stroke.linestart != FSEND_FLAT)
    eachSubpath(path, request->pathlength, [&](const Subpath &sub) {
      // A closed subpath has no ends, and a lone move has no direction for a shape to point in.
      if (!sub.closed && sub.segments > 0)
        pdf_strokepath_startarrow(writer, &stroke, sub.start, sub.afterStart, stroke.weight);
    });
  if (stroke.lineend != FSEND_FLAT)
    eachSubpath(path, request->pathlength, [&](const Subpath &sub) {
      if (!sub.closed && sub.segments > 0)
        pdf_strokepath_endarrow(writer, &stroke, sub.last, sub.beforeEnd, stroke.weight);
    });
  writer->procset |= PDFPROCSET_PDF;
  return 1;
}
