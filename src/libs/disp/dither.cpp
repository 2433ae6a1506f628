// Halftone screens and dithering: the dither state of raster outputs, the
// spot functions, the threshold cells of rational-tangent screens and the
// ordered dither matrices.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr uint16_t kLowestFrequency = 100;  // one line per inch
constexpr int32_t kFrequencyStep = 50;      // half a line per inch
constexpr int32_t kOrderedFineResolution = 300;
constexpr int32_t kSpotScale = 32767;
constexpr int kSpotNameLength = 10;  // what a setting's name is compared by
constexpr int kBlack = 3;

// ------------------------------------------------------- ordered matrices

// clang-format off
constexpr std::array<uint8_t, 64> kOrdered8 = {
    8,   129, 38,  160, 16,  137, 46,  167,
    190, 69,  220, 99,  198, 76,  228, 107,
    54,  175, 23,  145, 61,  183, 31,  152,
    236, 114, 205, 84,  243, 122, 213, 91,
    19,  141, 50,  171, 12,  133, 42,  164,
    201, 80,  232, 110, 194, 73,  224, 103,
    65,  186, 35,  156, 57,  179, 27,  148,
    247, 126, 217, 95,  239, 118, 209, 88,
};
// clang-format on

// Two levels of the 4 x 4 Bayer order; the one 255 would print white as a
// dot, so it stays one below.
constexpr std::array<uint8_t, 256> makeOrdered16() {
  // The position inside a 4 x 4 block counts sixteenfold and the block's own position counts once,
  // so pixels of one block differ by multiples of 16. Row 5, column 6 gives 16 * 11 + 4 = 180.
  constexpr uint8_t x[4][4] = {{0, 12, 3, 15}, {8, 4, 11, 7}, {2, 14, 1, 13}, {10, 6, 9, 5}};
  std::array<uint8_t, 256> m{};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) m[size_t(r * 16 + c)] = uint8_t(16 * x[r % 4][c % 4] + x[r / 4][c / 4]);
  m[15] = 254;
  return m;
}
constexpr std::array<uint8_t, 256> kOrdered16 = makeOrdered16();

// ------------------------------------------------------------- helpers

// An unknown name takes the table's first function.
TVD_SpotFunc findSpot(const char *name) {
  // The loop ends at the table's null name, so that entry has to stay last. A null argument
  // matches nothing and falls through to the first function.
  for (const TVD_SpotFunction *entry = _spotfunctable; entry->name; ++entry)
    if (name && TV_stricmp(entry->name, name) == 0) return entry->function;
  return _spotfunctable[0].function;
}

// The name a setting carries, read within its field.
std::string settingName(const TVD_ScreenAttr &setting) {
  // The search is bounded by the field, because a name that fills it has no terminating zero.
  const char *end = static_cast<const char *>(std::memchr(setting.spotname, 0, TVD_SPOTNAME_SIZE));
  const size_t length = end ? size_t(end - setting.spotname) : TVD_SPOTNAME_SIZE;
  // The cut applies to the setting's name but not to the table's: a table entry of more than ten
  // characters could not be found from a setting.
  return std::string(setting.spotname, std::min<size_t>(length, kSpotNameLength));
}

const char *spotName(TVD_SpotFunc spot) {
  for (const TVD_SpotFunction *entry = _spotfunctable; entry->name; ++entry)
    if (entry->function == spot) return entry->name;
  // A function that is not in the table takes the first entry's name, which mirrors what findSpot
  // does with an unknown name.
  return _spotfunctable[0].name;
}

// Only for matrices that buildscreenmatrix allocated. The field is const because it can also point
// into the constant ordered tables, and those must not come here.
void freeMatrix(TVD_Screen &screen) {
  TV_MFree(const_cast<uint8_t *>(screen.matrix));
  screen.matrix = nullptr;
}

// The default setting that a screen of the state stands for.
TVD_ScreenAttr defaultSetting(const TVD_Screen &screen) {
  TVD_ScreenAttr setting{screen.frequency, screen.angle, TVD_SPOT_NAMED, 0, {}};
  // These two functions have kinds of their own, so their name field stays empty; every other
  // function is recorded by name.
  if (screen.spot == ssdot) {
    setting.spotkind = TVD_SPOT_DOT;
  } else if (screen.spot == ssline) {
    setting.spotkind = TVD_SPOT_LINE;
  } else {
    TV_strncpy(setting.spotname, spotName(screen.spot), TVD_SPOTNAME_SIZE - 1);
    setting.namelength = static_cast<int32_t>(std::strlen(setting.spotname));
  }
  return setting;
}

void setOrdered(TVD_Output &o) {
  // Both directions must reach 300 for the 16 x 16 matrix; a 600 x 200 output gets the 8 x 8 one.
  const bool fine = o.xresolution >= kOrderedFineResolution && o.yresolution >= kOrderedFineResolution;
  for (TVD_Screen &screen : o.halftones) {
    screen.cellwidth = screen.cellheight = fine ? 16 : 8;
    screen.cellsize = static_cast<int16_t>(screen.cellwidth * screen.cellheight);
    // All the screens share one constant table and own nothing. cleanupdither tells this from the
    // dither kind and only clears the pointers.
    screen.matrix = fine ? kOrdered16.data() : kOrdered8.data();
    screen.spare[0] = screen.spare[1] = 0;
  }
}

bool allocateDiffusion(TVD_Output &o, uint32_t rows) {
  o.ditherline = static_cast<uint8_t *>(TV_MAlloc(o.app, o.ditherlinesize));
  if (!o.ditherline) {
    cleanupdither(&o);
    return false;
  }
  const size_t width = size_t(std::max(o.stripwidth, 0)) + 2;
  // One allocation holds the row pointers and, behind them, the rows, so freeing errorrows frees
  // both. With 8-byte pointers, 2 rows and a strip 100 wide, a row is 102 bytes, the block 220,
  // and the rows start at bytes 16 and 118.
  auto *block = static_cast<uint8_t *>(TV_MAlloc(o.app, rows * (sizeof(uint8_t *) + width)));
  if (!block) return false;
  o.errorrows = reinterpret_cast<uint8_t **>(block);
  uint8_t *row = block + rows * sizeof(uint8_t *);
  for (uint32_t i = 0; i < rows; ++i, row += width) o.errorrows[i] = row;
  return true;
}

void setScreens(TVD_Output &o, const uint16_t *frequencies, const int32_t *angles, const char *const *spots) {
  for (int i = 0; i < TVD_SCREENS; ++i) {
    TVD_Screen &screen = o.halftones[i];
    screen.frequency = frequencies[i];
    screen.angle = angles[i];
    screen.spot = findSpot(spots[i]);
    screen.spare[0] = screen.spare[1] = 0;
    // Taken before any matrix is built, so this record keeps the frequency as it was asked for,
    // even where buildscreenmatrix raises the screen's own.
    o.screens[i] = defaultSetting(screen);
  }
  // Outside RGB and CMYK only the black screen gets a matrix; the other three keep their
  // frequency, angle and spot function.
  const bool colour = o.colorspace == TVD_COLORSPACE_RGB || o.colorspace == TVD_COLORSPACE_CMYK;
  for (int i = 0; i < TVD_SCREENS; ++i) {
    if (i == kBlack || colour)
      buildscreenmatrix(o.xresolution, &o.halftones[i], o.yresolution);
    else
      o.halftones[i].matrix = nullptr;
  }
}

// ----------------------------------------------------- screen cells

struct Cell {
  // Magnitudes only; buildscreenmatrix puts the signs back from the cosine and sine.
  int32_t a, b, c, d;  // the cell's sides in whole pixels
  int32_t n;           // pixels of one screen dot
  // The smallest upright rectangle that repeats the slanted pattern. It is held in 64 bits so that
  // the product can be compared with the limit before anything is narrowed.
  int64_t width, height;
};

Cell cellAt(int32_t xr, int32_t yr, int32_t f, double c, double s) {
  // Pixels from one screen line to the next, with f in hundredths of a line per inch: 600 dots at
  // f = 6000 give 10. A frequency above the resolution still gets 1 pixel.
  const int32_t px = std::max(xr * 100 / f, 1), py = std::max(yr * 100 / f, 1);
  Cell cell{};
  // Rounding up keeps a nonzero side at 1 pixel or more. Sine and cosine are never both zero, so
  // neither gcd below can be 0. With 10 pixels at 45 degrees all four sides are 8, n is 128, and
  // the cell is 16 x 16.
  cell.a = static_cast<int32_t>(std::ceil(std::fabs(c * px)));
  cell.b = static_cast<int32_t>(std::ceil(std::fabs(s * py)));
  cell.c = static_cast<int32_t>(std::ceil(std::fabs(s * px)));
  cell.d = static_cast<int32_t>(std::ceil(std::fabs(c * py)));
  cell.n = cell.a * cell.d + cell.b * cell.c;
  cell.width = cell.n / std::gcd(cell.b, cell.d);
  cell.height = cell.n / std::gcd(cell.a, cell.c);
  return cell;
}

// How far each block of rows of the cell starts to the right of the one
// above it. The walk stays within q - d .. q + b; one that comes back to
// where it was would never reach q.
int32_t rowShift(const Cell &cell, int32_t a, int32_t b, int32_t c, int32_t d) {
  const auto w = static_cast<int32_t>(cell.width);
  const auto q = static_cast<int32_t>(cell.n / cell.width);
  // When q equals the height a single block fills the cell and nothing shifts, as at 0 degrees,
  // where a 10-pixel dot is its own 10 x 10 cell.
  if (q <= 0 || q >= cell.height) return 0;
  // For the 45 degree cell with sides of 8, w is 16 and q is 8: one step takes j to 8 and shift to
  // -8, which wraps to 8. The lower eight rows therefore start half a cell along.
  int32_t j = 0, shift = 0;
  for (int32_t steps = 0; j != q; ++steps) {
    if (steps > cell.b + cell.d + 1) return 0;
    if (j <= q) {
      j += cell.b;
      shift += b < 0 ? a : -a;
    } else {
      j -= cell.d;
      shift += d < 0 ? -c : c;
    }
    // Neither a nor c exceeds w, so one correction per step brings the shift back into 0 .. w - 1.
    if (shift < 0) shift += w;
    if (shift >= w) shift -= w;
  }
  return shift;
}

// The thresholds of the cell's first q rows: each pixel ranked by its spot
// value, equal values in the order the sort leaves them.
std::vector<uint8_t> thresholds(const TVD_Screen &screen, int32_t n, int32_t w, int32_t a, int32_t b, int32_t c,
                                int32_t d) {
  std::vector<int16_t> spot(static_cast<size_t>(n));
  const double dn = n;
  for (int32_t i = 0; i < n; ++i) {
    const double x = i % w + 0.5, y = i / w + 0.5;
    // The signed b and c are never of the same sign, so a * d - b * c equals n and these two lines
    // apply the inverse of the cell's sides. The whole part tells which dot the pixel centre lies
    // in, and the fraction where in that dot; the spot function gets it stretched to -1 .. 1.
    const double sx = (d / dn) * x - (c / dn) * y;
    const double sy = (a / dn) * y - (b / dn) * x;
    const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
    // The clamp keeps the scaled value within 16 bits whatever a spot function returns.
    const double value = std::clamp(screen.spot(2 * fx - 1, 2 * fy - 1), -1.0, 1.0);
    spot[size_t(i)] = static_cast<int16_t>(std::floor(value * kSpotScale + 0.5));
  }
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // This shell sort's gaps decide the order of equal spot values, which
  // the printed dots follow.
  for (int32_t g = n;;) {
    // For n = 128 the gaps are 43, 15, 6, 3, 2 and 1. The last pass has g of 2 or less and so a
    // gap of 1, which completes the sort.
    const int32_t gap = g / 3 + 1;
    for (int32_t k = gap; k < n; ++k) {
      const int32_t entry = order[size_t(k)];
      int32_t m = k;
      for (; m >= gap && spot[size_t(order[size_t(m - gap)])] > spot[size_t(entry)]; m -= gap)
        order[size_t(m)] = order[size_t(m - gap)];
      order[size_t(m)] = entry;
    }
    if (g <= 2) break;
    g = gap;
  }
  std::vector<uint8_t> level(static_cast<size_t>(n));
  // Ranks are spread over the byte range with rounding: of 128 pixels, rank 0 gets 0, rank 64 gets
  // 128 and rank 127 gets 253.
  for (int32_t k = 0; k < n; ++k) level[size_t(order[size_t(k)])] = static_cast<uint8_t>((255 * k + n / 2) / n);
  return level;
}

// Which of the four settings a screen takes: a one-bit output has only the
// black screen; separations start at the plate being printed.
int firstSetting(const TVD_Output &o, int first) {
  if (!o.separation) return first;
  switch (o.colormode) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    default: return kBlack;
  }
}

}  // namespace

// ======================================================== spot functions

double ssdot(double x, double y) { return 1 - (x * x + y * y); }

// 1 at the centre, 0 at the middle of each edge and -1 at the corners.
double ssnewdot(double x, double y) { return (std::cos(std::numbers::pi * x) + std::cos(std::numbers::pi * y)) / 2; }

// Highest on the circle of radius 1 and 0 at both the centre and the corners.
double ssring(double x, double y) { return 1 - std::fabs(1 - (x * x + y * y)); }

// Highest at radius 0.5; the centre gets 0.5.
double ssdonut(double x, double y) { return 1 - std::fabs(std::sqrt(x * x + y * y) - 0.5); }

// Independent of x; the value rises from 0 on the middle line to 1 at the upper and lower edges.
double ssline(double, double y) { return std::fabs(y); }

double sstriangle(double x, double y) { return (2 - y - 2 * std::fabs(x)) / 3; }

namespace {

double tanDegrees(int degrees) { return std::tan(degrees * kRadiansPerDegree); }

// The whole degree (0 to 45) whose tangent is nearest the ratio.
int nearestDegree(double ratio) {
  int lo = 0, hi = 45, m = 22;
  do {
    // Cutting to hundredths accepts a tangent less than 0.01 away at once. For 0.5, 22 degrees is
    // too low, 33 too high, and 27 is close enough to return.
    const auto d = static_cast<int>((ratio - tanDegrees(m)) * 100);
    if (d == 0) return m;
    if (d > 0)
      lo = m;
    else
      hi = m;
    m = (lo + hi) >> 1;
  } while (hi - lo > 1);
  return ratio - tanDegrees(lo) < tanDegrees(hi) - ratio ? lo : hi;
}

}  // namespace

double sspropeller(double x, double y) {
  const double xs = x + 0.001;
  const auto ix = static_cast<int>(xs * 100), iy = static_cast<int>(y * 100);
  const int sx = ix > 0 ? 1 : -1, sy = iy < 0 ? -1 : 1;
  const int ax = std::abs(ix), ay = std::abs(iy);
  int a = 0;
  // The smaller coordinate is divided by the larger, so the ratio stays within nearestDegree's 0
  // to 45 degrees; the lines below unfold the angle to the full circle.
  if (ax != 0 && ay != 0) a = ax == ay ? 45 : nearestDegree(ay < ax ? std::fabs(y / xs) : std::fabs(xs / y));
  const bool turnedQuadrant = sx > 0 && sy < 0;
  const bool flip = ay < ax ? !turnedQuadrant : turnedQuadrant;
  const int b = flip ? 90 - a : a;
  int r = b;
  if (sx < 0 && sy < 0)
    r = 180 - b;
  else if (sx > 0 && sy < 0)
    r = 270 - b;
  else if (sx > 0 && sy > 0)
    r = 360 - b;
  // The mean of the round dot and a ramp that restarts every 72 degrees, which makes five blades.
  // At (0.5, 0.5) r is 315, the ramp 45 / 72 = 0.625, the dot 0.5 and the result 0.5625.
  return (1 - (x * x + y * y) + (72 - (r % 72)) / 72.0) / 2;
}

// The first entry is the fallback of both look-ups, so reordering the table changes what unknown
// names print with.
const TVD_SpotFunction _spotfunctable[] = {
    {"Dot", ssdot},   {"NewDot", ssnewdot},     {"Ring", ssring},           {"Donut", ssdonut},
    {"Line", ssline}, {"Triangle", sstriangle}, {"Propeller", sspropeller}, {nullptr, nullptr},
};

// ============================================================ the state

int32_t initdither(TVD_Output *output, uint16_t kind, const uint16_t *frequencies, const int32_t *angles,
                   const char *const *spots) {
  TVD_Output &o = *output;
  // Bytes of a one-bit row, rounded up, and one more: a strip of 100 pixels gives 13 + 1 = 14.
  // Colour outputs take this once per ink.
  const uint32_t n = ((uint32_t(std::max(o.stripwidth, 0)) + 7) >> 3) + 1;
  uint32_t rows = 8;
  switch (o.colorspace) {
    case TVD_COLORSPACE_GREY:
      o.ditherfunc = gs_floyddither_bw;
      o.ditherlinesize = n;
      rows = 2;
      break;
    case TVD_COLORSPACE_RGB:
    case 5:
      o.ditherfunc = rgb_floyddither_cmy;
      o.ditherlinesize = 3 * n;
      rows = 6;
      break;
    case TVD_COLORSPACE_CMYK:
      o.ditherfunc = cmyk_floyddither_cmyk;
      o.ditherlinesize = 4 * n;
      break;
    default:
      o.ditherfunc = nullptr;
      kind = TVD_DITHER_NONE;
      break;
  }
  // Set before anything is allocated, because a failed allocation calls cleanupdither, which reads
  // it.
  o.dithertype = kind;
  switch (kind) {
    case TVD_DITHER_ORDERED:
    case TVD_DITHER_ORDERED + 1: setOrdered(o); break;
    case TVD_DITHER_DIFFUSION:
      if (!allocateDiffusion(o, rows)) return 0;
      break;
    case TVD_DITHER_SCREEN:
    case TVD_DITHER_SCREEN + 1: setScreens(o, frequencies, angles, spots); break;
    default: break;
  }
  return 1;
}

void cleanupdither(TVD_Output *output) {
  TVD_Output &o = *output;
  TV_MFree(o.ditherline);
  TV_MFree(o.errorrows);
  o.ditherline = nullptr;
  o.errorrows = nullptr;
  // Only screened outputs own their matrices. Ordered ones point into constant tables, which must
  // not be freed.
  if (o.dithertype == TVD_DITHER_SCREEN || o.dithertype == TVD_DITHER_SCREEN + 1)
    for (TVD_Screen &screen : o.halftones) freeMatrix(screen);
  for (TVD_Screen &screen : o.halftones) screen.matrix = nullptr;
}

// ======================================================== screen cells

void buildscreenmatrix(int32_t xresolution, TVD_Screen *screen, int32_t yresolution) {
  TVD_Screen &sc = *screen;
  int32_t f = std::max(sc.frequency, kLowestFrequency);
  sc.frequency = static_cast<uint16_t>(f);
  const double theta = sc.angle / 1000.0 * kRadiansPerDegree;
  const double c = std::cos(theta), s = std::sin(theta);
  const int32_t xr = std::max(xresolution, 1), yr = std::max(yresolution, 1);
  // Bounds the search by the steps from f up to one line per pixel: 600 dots and f = 6000 give
  // 54000 / 50 = 1080.
  const int64_t tries = std::max<int64_t>(1, std::abs(int64_t(std::max(xr, yr)) * 100 - f) / kFrequencyStep);
  Cell cell = cellAt(xr, yr, f, c, s);
  // Coarser screens until the cell fits; the frequency stays a 16-bit number.
  for (int64_t t = 1; t < tries && cell.width * cell.height >= TVD_SCREENCELL_LIMIT && f + kFrequencyStep <= 0xFFFF;
       ++t) {
    // A higher frequency means fewer pixels per dot and so shorter sides. The value is written
    // back to the screen, which then states the frequency really built.
    f += kFrequencyStep;
    sc.frequency = static_cast<uint16_t>(f);
    cell = cellAt(xr, yr, f, c, s);
  }
  // The old pointer is overwritten, not freed, so a caller rebuilding a screen must free its
  // matrix first. Only a non-null matrix afterwards tells that a cell was built.
  sc.matrix = nullptr;
  if (cell.width * cell.height >= TVD_SCREENCELL_LIMIT) {
    sc.cellwidth = sc.cellheight = 0;
    sc.cellsize = 0;
    return;
  }
  const int32_t a = c < 0 ? -cell.a : cell.a, d = c < 0 ? -cell.d : cell.d;
  // b and c get opposite signs, as in a rotation; thresholds and rowShift rely on that.
  const int32_t b = s < 0 ? -cell.b : cell.b, cc = s < 0 ? cell.c : -cell.c;
  const auto w = static_cast<int32_t>(cell.width), h = static_cast<int32_t>(cell.height);
  const int32_t q = cell.n / w;
  const int32_t shift = rowShift(cell, a, b, cc, d);
  const std::vector<uint8_t> level = thresholds(sc, cell.n, w, a, b, cc, d);
  sc.cellwidth = static_cast<uint16_t>(w);
  sc.cellheight = static_cast<uint16_t>(h);
  sc.cellsize = static_cast<int16_t>(w * h);
  auto *matrix = static_cast<uint8_t *>(TV_MAlloc(nullptr, size_t(w) * size_t(h)));
  if (!matrix) return;
  for (int32_t row = 0; row < h; ++row) {
    // Only the first q rows were computed; each further block of q rows repeats them, moved by
    // another shift. In the 16 x 16 example row 9 reads source row 1 from column 8.
    const int32_t c0 = int32_t(int64_t(row / q) * shift % w);
    const uint8_t *from = level.data() + size_t(row % q) * size_t(w);
    for (int32_t x = 0; x < w; ++x) matrix[size_t(row) * size_t(w) + size_t(x)] = from[(c0 + x) % w];
  }
  sc.matrix = matrix;
}

void get_spot_data_from_plateedit(const TVD_ScreenAttr *setting, const TVD_ScreenAttr *tile,
                                  const TVD_ScreenAttr *fallback, TVD_SpotFunc *function, uint16_t *frequency,
                                  int32_t *angle) {
  // Spot, frequency and angle are each taken from the first record that sets them, so one result
  // can mix all three records. What no record sets leaves the caller's value as it was.
  const TVD_ScreenAttr *records[] = {setting, tile, fallback};
  for (const TVD_ScreenAttr *r : records) {
    if (!r || r->spotkind == TVD_SPOT_DEFAULT) continue;
    if (r->spotkind == TVD_SPOT_DOT) {
      *function = ssdot;
    } else if (r->spotkind == TVD_SPOT_LINE) {
      *function = ssline;
    } else {
      *function = findSpot(settingName(*r).c_str());
    }
    break;
  }
  for (const TVD_ScreenAttr *r : records)
    if (r && r->frequency != TVD_NOTSET) {
      *frequency = static_cast<uint16_t>(std::clamp<int32_t>(r->frequency, 0, 0xFFFF));
      break;
    }
  for (const TVD_ScreenAttr *r : records)
    if (r && r->angle != TVD_NOTSET) {
      *angle = r->angle;
      break;
    }
}

void setupscreen(TVD_Output *output, const TVD_ScreenAttr *settings) {
  TVD_Output &o = *output;
  if (o.kind != TVD_OUTPUT_BITMAP || (o.dithertype != TVD_DITHER_SCREEN && o.dithertype != TVD_DITHER_SCREEN + 1))
    return;
  // For a separation in colour mode 3 on other than a one-bit output, screens 0, 1 and 2 take
  // settings 1, 2 and 3, and screen 3 is left alone.
  const int first = o.colorspace == 1 ? kBlack : 0;
  // Separations of other than one-bit outputs start past the first setting;
  // the walk ends with the fourth.
  for (int i = first, k = firstSetting(o, first); i < TVD_SCREENS && k < TVD_SCREENS; ++i, ++k) {
    TVD_Screen &screen = o.halftones[i];
    // The screen's present values go in as defaults, since the look-up writes only what it finds.
    TVD_SpotFunc spot = screen.spot;
    uint16_t frequency = screen.frequency;
    int32_t angle = screen.angle;
    get_spot_data_from_plateedit(settings ? &settings[k] : nullptr, &o.screenrequests[k], &o.screens[k], &spot,
                                 &frequency, &angle);
    if (spot == screen.spot && frequency == screen.frequency && angle == screen.angle) continue;
    // Must come before the rebuild, which drops the old pointer.
    freeMatrix(screen);
    screen.spot = spot;
    screen.frequency = frequency;
    screen.angle = angle;
    buildscreenmatrix(o.xresolution, &screen, o.yresolution);
  }
}

// ================================================== error diffusion

// The state is kept for the outputs that ask for it; the tile raster is
// not diffused.
int32_t gs_floyddither_bw(TVD_Output *) { return 1; }
int32_t rgb_floyddither_cmy(TVD_Output *) { return 1; }
int32_t cmyk_floyddither_cmyk(TVD_Output *) { return 1; }
