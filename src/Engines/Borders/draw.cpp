// Drawing a border design around a rectangle: the design scaled to the
// border width, each side's pieces counted and stretched to fit its
// length, every piece filled as a path, layer 1 in the primary colour and
// layer 2 in the secondary colour.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

#include "borders.h"

namespace talvenor::borders {

namespace {

// The design path's elements: the bytes after the length word, bounded by
// the handle's size.
struct Elements {
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
};

// Returns an empty view when the handle is null, has no data or is too short for the length word.
// Otherwise the stored length is cut down to the bytes really held, so a 100-byte block claiming
// 500 gives 96. The view borrows the handle's memory and copies nothing.
Elements elementsOf(MHandle path) {
  Elements e;
  if (!path || !path->data || path->size < 4) return e;
  std::memcpy(&e.length, path->data, 4);
  e.length = static_cast<uint32_t>(std::min<size_t>(e.length, path->size - 4));
  e.bytes = static_cast<const uint8_t *>(path->data) + 4;
  return e;
}

// Copies the word out because elements need not sit at an aligned address. The caller must make
// sure two bytes remain at the offset.
uint16_t wordAt(const Elements &e, uint32_t at) {
  uint16_t word = 0;
  std::memcpy(&word, e.bytes + at, 2);
  return word;
}

// The offset of the part header with the number, or the length when none.
uint32_t partOffset(const Elements &e, uint8_t part) {
  // Subtracting before comparing keeps the unsigned test from wrapping, and it holds because at
  // never passes length: an element larger than what remains ends the search as not found.
  for (uint32_t at = 0; e.length - at >= 2;) {
    const uint16_t word = wordAt(e, at);
    const uint32_t size = elementSize(word);
    if (size > e.length - at) break;
    if ((word & kElemType) == kPartHeader) {
      uint16_t number = 0;
      std::memcpy(&number, e.bytes + at + 2, 2);
      // Masking with kPartNumber drops the flag bits that a slot's part byte also carries, so the
      // same piece is found whatever its flags are.
      if (number == (part & kPartNumber)) return at;
    }
    at += size;
  }
  return e.length;
}

// Factors are in ten-thousandths: an extent of 250 at factor 5000 gives 125.
COORD scaled(int32_t extent, float factor) {
  const double value = static_cast<double>(extent) * factor / 10000.0;
  // Written as a negated range test so that a NaN factor also ends up here; the cast below would
  // be undefined for it or for a value beyond 32 bits.
  if (!(value > INT32_MIN && value < INT32_MAX)) return 0;
  return static_cast<COORD>(value);  // truncated toward zero
}

bool used(uint8_t part) { return !(part & kUnused); }

}  // namespace

// The pointer returned leads into the path's own data, so it lasts no longer than that memory. It
// may be unaligned, which is why the measuring functions below copy fields out by byte offset
// instead of reading members.
const PartHeader *findPart(MHandle path, uint8_t part) {
  if (!used(part)) return nullptr;
  const Elements e = elementsOf(path);
  const uint32_t at = partOffset(e, part);
  return at < e.length ? reinterpret_cast<const PartHeader *>(e.bytes + at) : nullptr;
}

// A part that is unused or absent from the path measures 0, and fitRun relies on this when it
// divides only by widths above zero.
COORD getpartwidth(MHandle path, uint8_t part, float factor) {
  const PartHeader *header = findPart(path, part);
  if (!header) return 0;
  int32_t width = 0;
  std::memcpy(&width, reinterpret_cast<const uint8_t *>(header) + 4, 4);
  return scaled(width, factor);
}

COORD getpartheight(MHandle path, uint8_t part, float factor) {
  const PartHeader *header = findPart(path, part);
  if (!header) return 0;
  int32_t height = 0;
  std::memcpy(&height, reinterpret_cast<const uint8_t *>(header) + 8, 4);
  return scaled(height, factor);
}

// Transforms the point, then grows box, held as left, top, right, bottom, to include it. The box
// is only ever widened, so the caller must start it from a real point or from inverted extremes.
// Returns the same array it was given.
COORD *boundpoint(const TM2D *matrix, COORD box[4], COORD x, COORD y) {
  TV_ApplyTM2D(matrix, &x, &y, x, y);
  box[0] = std::min(box[0], x);
  box[1] = std::min(box[1], y);
  box[2] = std::max(box[2], x);
  box[3] = std::max(box[3], y);
  return box;
}

// Draws one part at x, y and returns 0 on failure. A part that is unused or missing from the path
// counts as success, so a design with empty slots still draws as a whole.
int32_t border_draw(apphandle app, TVD_Output *output, MHandle path, uint8_t part, COORD x, COORD y, float xfactor,
                    float yfactor, int32_t angle, int16_t mirrorx, int16_t mirrory, const uint8_t *fill,
                    uint32_t filllength) {
  if (!used(part)) return 1;
  const Elements e = elementsOf(path);
  const uint32_t start = partOffset(e, part);
  if (start >= e.length) return 1;
  PartHeader header{};
  std::memcpy(&header, e.bytes + start, sizeof header);
  TM2D *matrix = TV_CreateTM2D(app);
  if (!matrix) return 0;
  // The factor becomes a fraction over 10000, so 10000 leaves the size alone. The cast drops any
  // fraction: 10526.3 is applied as 10526.
  TV_ScaleTM2D(matrix, static_cast<int32_t>(xfactor), 10000, static_cast<int32_t>(yfactor), 10000);
  // A kDontFlip part keeps its upright shape: the mirroring and the listed angles are replaced by
  // shifts worked out from the header's bounds, then cleared so that the rotations below are
  // skipped. An angle not listed in the switch is still applied.
  if ((part & kDontFlip) && (mirrorx || mirrory || angle)) {
    const COORD l = header.left, t = header.top, r = header.right, b = header.bottom;
    if (mirrorx) TV_TranslateTM2D(matrix, l - r, 0);
    if (mirrory) TV_TranslateTM2D(matrix, 0, t - b);
    switch (angle) {
      // Angles are in thousandths of a degree. For bounds 0, 0, 100, 40 the shift here is (-50,
      // -20).
      case -90000: TV_TranslateTM2D(matrix, (l - r) >> 1, (t - b) >> 1), angle = 0; break;
      case 90000: TV_TranslateTM2D(matrix, (r - l) >> 1, (t - b) >> 1), angle = 0; break;
      case 180000: TV_TranslateTM2D(matrix, 0, t - b), angle = 0; break;
      case 270000: TV_TranslateTM2D(matrix, (l - r) >> 1, (t - b) >> 1), angle = 0; break;
      default: break;
    }
    mirrorx = mirrory = 0;
  }
  // A mirror is made by giving one axis a half turn while the other stays at 0. A real rotation
  // passes the same angle for both.
  if (mirrorx) TV_RotateTM2D(matrix, 0, 1, 180, 1, 0, 0);
  if (mirrory) TV_RotateTM2D(matrix, 180, 1, 0, 1, 0, 0);
  if (angle) TV_RotateTM2D(matrix, angle, 1000, angle, 1000, 0, 0);
  // Without fill data the output keeps whatever fill attributes it already has.
  if (fill && filllength) TVD_SetOutputAttr(output, kOutFillData, fill, kOutFillLength, filllength, TAG_END);
  // The position is added after the matrix is applied, so x and y are neither scaled nor rotated
  // with the piece. An element's first point starts 4 bytes in, and further points follow every 8
  // bytes.
  auto point = [&](uint32_t at) {
    int32_t px = 0, py = 0;
    std::memcpy(&px, e.bytes + at, 4);
    std::memcpy(&py, e.bytes + at + 4, 4);
    COORD dx = 0, dy = 0;
    TV_ApplyTM2D(matrix, &dx, &dy, px, py);
    return std::pair<COORD, COORD>{x + dx, y + dy};
  };
  int32_t answer = TVD_BeginSubPath(output);
  if (answer) {
    TVD_Newpath(output);
    for (uint32_t at = start + kPartHeaderSize; e.length - at >= 2;) {
      const uint16_t word = wordAt(e, at);
      const uint32_t size = elementSize(word);
      if (size > e.length - at) break;
      const uint16_t type = word & kElemType;
      // A part has no end mark of its own; its outline runs until the next part header or the end
      // of the data.
      if (type == kPartHeader) break;
      if (type == kMoveTo || type == kLineTo) {
        const auto [px, py] = point(at + 4);
        type == kMoveTo ? TVD_Moveto(output, px, py) : TVD_Lineto(output, px, py);
      } else if (type == kCurveTo) {
        const auto [x1, y1] = point(at + 4);
        const auto [x2, y2] = point(at + 12);
        const auto [x3, y3] = point(at + 20);
        TVD_Curveto(output, x1, y1, x2, y2, x3, y3);
      } else if (type == kClosePath) {
        TVD_Closepath(output);
      }
      // Element types not handled above are stepped over by their size, so they don't stop the
      // outline.
      at += size;
    }
    answer = TVD_EndSubPath(output);
    // The path is filled only once its subpath has closed successfully. The matrix is released on
    // either outcome.
    if (answer) TVD_Fill(output);
  }
  TV_FreeTM2D(matrix);
  return answer;
}

namespace {

// One run of copies along a side: its factor, count and gap.
struct Run {
  // factor applies along the side, and gap is the space before, between and after the copies. With
  // draws false, nothing is painted but the cursor still moves by gap.
  float factor = 0;
  uint32_t count = 0;
  COORD gap = 0;
  bool draws = false;
};

constexpr uint32_t kMostCopies = 65535;

// Fits a run of `part` over the length x whose natural length is d; x and d
// come back as the fitting leaves them.
Run fitRun(MHandle path, uint8_t part, float s, COORD &x, COORD &d) {
  Run run;
  run.factor = s;
  // An empty slot takes no length and leaves x and d alone, so the corners and middle absorb the
  // whole side.
  if (!used(part)) {
    run.count = 1;
    return run;
  }
  const COORD w = getpartwidth(path, part, s);
  int64_t n = 0;
  if (!findPart(path, part))
    n = 0;
  else if (part & kJustOne)
    n = 1;
  else if (w > 0)
    n = std::max<int64_t>(0, (int64_t{x} - d) / w);
  // Capping the count bounds the drawing loop when a tiny piece meets a very long side.
  run.count = static_cast<uint32_t>(std::min<int64_t>(n, kMostCopies));
  run.draws = run.count > 0;
  const int64_t taken = int64_t{run.count} * w;
  // A fixed-size run uses up available length, while a stretching run joins the natural length.
  // With x 1000, d 200 and w 150, five copies fit. Fixed, they leave x at 250 for the 200 that
  // stretches. Stretching, they raise d to 950, so a factor of 10000 becomes about 10526.
  if (part & kDontScale) {
    x = static_cast<COORD>(x - taken);
  } else {
    d = static_cast<COORD>(d + taken);
    // A run that holds nothing that stretches keeps its size.
    if (d != 0) run.factor = static_cast<float>(static_cast<double>(x) * s / d);
  }
  // When nothing can stretch, the leftover is shared out as gaps, one more than the copies. With x
  // 1000, d 0 and fixed copies 150 wide, six take 900 and the remaining 100 gives seven gaps of
  // 14.
  run.gap = d == 0 ? static_cast<COORD>(x / (int64_t{run.count} + 1)) : 0;
  return run;
}

// Gives the factor that makes d fill x. Fixed-size parts keep s, as their length was already taken
// out of x, and the d test avoids dividing by zero.
float stretch(uint8_t part, COORD x, COORD d, float s) {
  if (!used(part) || (part & kDontScale) || d == 0) return s;
  return static_cast<float>(static_cast<double>(x) * s / d);
}

// One side fitted: its corners' along factors, its runs and its middle.
struct Side {
  float startFactor = 0, endFactor = 0, middleFactor = 0;
  bool split = false;
  Run first, second;
  bool fits = true;
};

// Sides: 0 top, 1 right, 2 bottom, 3 left. Their start and end corners,
// and whether corners measure width (top, bottom) or height.
constexpr int kStartCorner[4] = {0, 1, 2, 3};
// Corners are numbered clockwise from the top left, and each side is walked in that direction, so
// one side's end corner is the next side's start corner.
constexpr int kEndCorner[4] = {1, 2, 3, 0};

// Corners are mirrored but not turned, so along the right and left sides it is their height that
// takes up length. Dashes and middles are turned, so their width is used on all four sides.
COORD cornerExtent(MHandle path, uint8_t corner, int side, float s) {
  return side % 2 == 0 ? getpartwidth(path, corner, s) : getpartheight(path, corner, s);
}

Side fitSide(const BorderDesign &design, int side, COORD length, float s, bool noFitTest) {
  Side fitted;
  const uint8_t *parts = design.parts;
  const uint8_t a = parts[kCorners + kStartCorner[side]], b = parts[kCorners + kEndCorner[side]];
  // The second half takes the odd unit, so a length of 101 splits into 50 and 51 and nothing is
  // lost.
  COORD A = length / 2, B = length - length / 2;
  COORD da = used(a) ? cornerExtent(design.path, a, side, s) : 0;
  COORD db = used(b) ? cornerExtent(design.path, b, side, s) : 0;
  // A fixed-size corner is subtracted from its half; a stretching one stays in da or db to be
  // scaled with the rest.
  if (used(a) && (a & kDontScale)) A -= da, da = 0;
  if (used(b) && (b & kDontScale)) B -= db, db = 0;
  if (!noFitTest && (A < da || B < db)) {
    fitted.fits = false;
    return fitted;
  }
  const uint8_t middle = parts[kMiddles + side], dash = parts[kDashes + side], alternate = parts[kAltDashes + side];
  fitted.split = used(middle) || used(alternate);
  // With neither a middle nor an alternate dash, the side is fitted as one run, so both corners
  // share the same ratio. The second run is then left unset, and sidePieces returns before
  // reaching it.
  if (!fitted.split) {
    COORD x = A + B, d = da + db;
    fitted.first = fitRun(design.path, dash, s, x, d);
    fitted.startFactor = stretch(a, x, d, s);
    fitted.endFactor = stretch(b, x, d, s);
    fitted.middleFactor = s;
    return fitted;
  }
  // The middle straddles the centre, so each half is charged with half its width.
  const COORD h = used(middle) ? getpartwidth(design.path, middle, s) >> 1 : 0;
  if (used(middle) && (middle & kDontScale)) {
    A -= h;
    B -= h;
  } else {
    da += h;
    db += h;
  }
  fitted.first = fitRun(design.path, dash, s, A, da);
  fitted.second = fitRun(design.path, used(alternate) ? alternate : dash, s, B, db);
  fitted.startFactor = stretch(a, A, da, s);
  // The middle is one piece and takes its factor from the first half, although the two halves may
  // end up with different ratios.
  fitted.middleFactor = stretch(middle, A, da, s);
  fitted.endFactor = stretch(b, B, db, s);
  return fitted;
}

// What drawing needs besides the sides.
struct Drawing {
  // Holds borrowed pointers and a reference to the design, all of which must outlive the drawing.
  // Once ok turns false, piece draws nothing more, which lets callers go on without checking each
  // result.
  apphandle app;
  TVD_Output *output;
  const BorderDesign &design;
  const uint8_t *primary;
  uint32_t primarylength;
  const uint8_t *secondary;
  uint32_t secondarylength;
  bool ok = true;
};

// A layer-1 piece and, right after it, the layer-2 piece of its slot.
void piece(Drawing &d, int slot, uint8_t layer2, COORD x, COORD y, float xf, float yf, int32_t angle, int16_t mx,
           int16_t my) {
  if (!d.ok) return;
  const uint8_t part = d.design.parts[slot];
  if (used(part) &&
      !border_draw(d.app, d.output, d.design.path, part, x, y, xf, yf, angle, mx, my, d.primary, d.primarylength))
    d.ok = false;
  if (d.ok && used(layer2) &&
      !border_draw(d.app, d.output, d.design.path, layer2, x, y, xf, yf, angle, mx, my, d.secondary, d.secondarylength))
    d.ok = false;
}

void corner(Drawing &d, int index, COORD x, COORD y, float xf, float yf) {
  // Right-hand corners are mirrored across and bottom ones down, so corner art is designed in its
  // top-left orientation.
  const int16_t mx = index == 1 || index == 2, my = index == 2 || index == 3;
  piece(d, kCorners + index, d.design.parts[kLayer2 + kCorners + index], x, y, xf, yf, 0, mx, my);
}

// The pieces of one side from the cursor c, growing along top and right,
// falling along bottom and left; `fixed` is the side's other coordinate
// (y of top and bottom, x of right and left).
void sidePieces(Drawing &d, int side, const Side &fitted, COORD c, COORD fixed, float across) {
  const uint8_t *parts = d.design.parts;
  constexpr int32_t kAngles[4] = {0, -90000, 180000, 90000};
  const bool falling = side >= 2;
  const bool horizontal = side % 2 == 0;
  // On the right and left sides the coordinates and the factors trade places, because the side
  // then runs along y.
  auto draw = [&](int slot, uint8_t layer2, COORD position, float along) {
    if (horizontal)
      piece(d, slot, layer2, position, fixed, along, across, kAngles[side], 0, 0);
    else
      piece(d, slot, layer2, fixed, position, across, along, kAngles[side], 0, 0);
  };
  auto run = [&](const Run &r, int slot, uint8_t layer2) {
    // The width is measured again at the fitted factor, so spacing follows the size the copies are
    // drawn at.
    const COORD w = getpartwidth(d.design.path, parts[slot], r.factor);
    if (r.draws)
      for (uint32_t i = 0; i < r.count && d.ok; ++i) {
        // Pieces are placed by their centre. With w 100 and gap 14 the first two centres lie 64
        // and 178 from the cursor.
        const int64_t offset = int64_t{r.gap} + (w >> 1) + int64_t{i} * (int64_t{w} + r.gap);
        draw(slot, layer2, static_cast<COORD>(falling ? c - offset : c + offset), r.factor);
      }
    // Moves past all copies and the gaps around them. For six copies 100 wide with gap 14 that is
    // 698. An undrawn run still skips its gap, which keeps the middle in its place.
    const int64_t advance =
        r.draws ? int64_t{r.count} * w + (int64_t{r.count} + 1) * r.gap : static_cast<int64_t>(r.gap);
    c = static_cast<COORD>(falling ? c - advance : c + advance);
  };
  const uint8_t dash2 = parts[kLayer2 + kDashes + side];
  run(fitted.first, kDashes + side, dash2);
  if (!fitted.split) return;
  const int middleSlot = kMiddles + side;
  if (used(parts[middleSlot])) {
    const COORD m = getpartwidth(d.design.path, parts[middleSlot], fitted.middleFactor);
    draw(middleSlot, parts[kLayer2 + middleSlot], falling ? c - (m >> 1) : c + (m >> 1), fitted.middleFactor);
    c = falling ? c - m : c + m;
  }
  const bool alternate = used(parts[kAltDashes + side]);
  const uint8_t alternate2 = parts[kLayer2 + kAltDashes + side];
  // The second half falls back to the plain dash, as fitSide did when it counted the copies. Layer
  // 2 falls back separately, so an alternate dash with no second layer of its own uses the plain
  // dash's.
  run(fitted.second, alternate ? kAltDashes + side : kDashes + side, used(alternate2) ? alternate2 : dash2);
}

// Fits and draws. The top strip fits the top side alone, draws it even
// when a corner is longer than its half, and draws every piece with the
// base factor across.
int16_t drawDesign(apphandle app, TVD_Output *output, const BorderDesign *design, const COORD rect[4], COORD width,
                   const uint8_t *primary, uint32_t primarylength, const uint8_t *secondary, uint32_t secondarylength,
                   bool topOnly) {
  if (!design || !design->path) return 0;
  // A design size of 0 gives no scale to draw at.
  if (design->designsize <= 0) return 1;
  // The scale in ten-thousandths: a width of 50 for a design size of 200 gives 2500.
  const float s = static_cast<float>(static_cast<double>(width) * 10000.0 / design->designsize);
  // Sorting the edges lets the rectangle arrive with its corners in either order.
  const COORD left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
  const COORD top = std::min(rect[1], rect[3]), bottom = std::max(rect[1], rect[3]);
  const COORD W = TV_DiffCOORD(right, left), H = TV_DiffCOORD(bottom, top);
  Side sides[4];
  // All sides are fitted before the output is touched, so a border that doesn't fit leaves no
  // partial drawing.
  for (int side = 0; side < (topOnly ? 1 : 4); ++side) {
    sides[side] = fitSide(*design, side, side % 2 == 0 ? W : H, s, topOnly);
    if (!sides[side].fits) return 1;
  }
  Drawing d{app, output, *design, primary, primarylength, secondary, secondarylength};
  if (!TVD_BeginSubPath(output)) return 0;
  const uint8_t *parts = design->parts;
  // Each corner's (horizontal, vertical) factors come from its two sides.
  float ch[4], cv[4];
  if (topOnly) {
    std::fill(std::begin(ch), std::end(ch), s);
    std::fill(std::begin(cv), std::end(cv), s);
    ch[0] = sides[0].startFactor;
    ch[1] = sides[0].endFactor;
  } else {
    // A corner is stretched across by its horizontal side and down by its vertical one, so it
    // meets both. Corner 0 starts the top and ends the left, hence sides 0 and 3.
    ch[0] = sides[0].startFactor, cv[0] = sides[3].endFactor;
    ch[1] = sides[0].endFactor, cv[1] = sides[1].startFactor;
    ch[2] = sides[2].startFactor, cv[2] = sides[1].endFactor;
    ch[3] = sides[2].endFactor, cv[3] = sides[3].startFactor;
  }
  // Measures a corner at its final factor, giving the point where the side's first run begins. An
  // unused corner takes no room.
  auto extent = [&](int index, bool widthwise, float f) {
    const uint8_t part = parts[kCorners + index];
    if (!used(part)) return COORD{0};
    return widthwise ? getpartwidth(design->path, part, f) : getpartheight(design->path, part, f);
  };
  corner(d, 0, left, top, ch[0], cv[0]);
  // The last argument sets the strip's thickness from an adjoining corner's factor, so that dashes
  // and corner match across the border.
  sidePieces(d, 0, sides[0], left + extent(0, true, ch[0]), top, topOnly ? s : cv[0]);
  corner(d, 1, right, top, ch[1], cv[1]);
  if (!topOnly) {
    sidePieces(d, 1, sides[1], top + extent(1, false, cv[1]), right, ch[1]);
    corner(d, 2, right, bottom, ch[2], cv[2]);
    sidePieces(d, 2, sides[2], right - extent(2, true, ch[2]), bottom, cv[3]);
    corner(d, 3, left, bottom, ch[3], cv[3]);
    sidePieces(d, 3, sides[3], bottom - extent(3, false, cv[3]), left, ch[0]);
  }
  // Closed even after a failed piece, so the subpath opened above is always balanced.
  const int32_t closed = TVD_EndSubPath(output);
  return d.ok ? static_cast<int16_t>(closed) : 0;
}

}  // namespace

// Draws all four sides, or nothing at all if any side is too short for its corners.
int16_t drawborder(apphandle app, TVD_Output *output, const BorderDesign *draw, const COORD rect[4], COORD width,
                   const uint8_t *primary, uint32_t primarylength, const uint8_t *secondary, uint32_t secondarylength) {
  return drawDesign(app, output, draw, rect, width, primary, primarylength, secondary, secondarylength, false);
}

int16_t drawbordertop(apphandle app, TVD_Output *output, const BorderDesign *draw, const COORD rect[4], COORD width,
                      const uint8_t *primary, uint32_t primarylength, const uint8_t *secondary,
                      uint32_t secondarylength) {
  return drawDesign(app, output, draw, rect, width, primary, primarylength, secondary, secondarylength, true);
}

// The object stays locked until drawing ends, because the design and both colour strings are read
// from its data. Each exit after the lock has to release it.
int16_t refresh_border(apphandle app, Object *object, TVD_Output *output) {
  auto *data = static_cast<BorderData *>(TVO_LockObject(app, object));
  if (!data) return 0;
  if (!data->design.path) {
    TVO_UnlockObject(app, object);
    return 0;
  }
  COORD box[4] = {};
  TVO_GetObjectAttr(app, object, kAttrCoordBox, box, TAG_END);
  auto *record = static_cast<BorderColor *>(TV_MAlloc(app, sizeof(BorderColor)));
  if (!record) {
    TVO_UnlockObject(app, object);
    return 0;
  }
  uint32_t lengths[2] = {};
  uint8_t *fills[2] = {};
  const uint8_t *strings[2] = {data->primary, data->secondary};
  const uint32_t stored[2] = {data->primarylength, data->secondarylength};
  for (int i = 0; i < 2; ++i) {
    // One record serves both colours, so it is reset before each parse to keep primary settings
    // from carrying over into the secondary.
    DefaultColorEdit(app, record);
    ParseColorEdit(app, object, record, strings[i], stored[i]);
    fills[i] = BuildColorEdit(app, record, &lengths[i], 0);
  }
  TV_MFree(record);
  const int16_t answer =
      drawborder(app, output, &data->design, box, data->width, fills[0], lengths[0], fills[1], lengths[1]);
  // The built fills are handed to the drawing by pointer, so they can be released only after
  // drawborder returns.
  TV_MFree(fills[0]);
  TV_MFree(fills[1]);
  TVO_UnlockObject(app, object);
  return answer;
}

}  // namespace talvenor::borders
