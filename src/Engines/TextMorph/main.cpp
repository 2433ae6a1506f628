// The text-effect extension: it lets text objects take their effect
// modes, and gives the text-object edit palette an edit-frame requester
// whose buttons set one of the preset shapes as the object's effect path,
// through an EDITTEXTOBJ line.
#include <cstring>
#include <initializer_list>

#include "TalvenorModule.h"
#include "TextMorph.h"
#include "VellumetHost.h"

namespace {

// Tags of the text object's effect as the host reads it.
constexpr uint32_t kTagEffectMode = 0x80000092u, kTagDistortX = 0x80000093u, kTagBendLines = 0x80000094u,
                   kTagScaleToFit = 0x80000095u, kTagEffectPath = 0x800000ADu;
// The extension event of the call, and the events it serves.
constexpr uint32_t kTagEvent = 0x80000191u;
// Zero is a real event number here, so an absent event tag must be told apart from a tag that
// carries 0; extensionevent does that by testing the tag pointer first.
constexpr uintptr_t kEventEditFrame = 0;
constexpr uint16_t kTextObjectKind = 14;
constexpr uint16_t kFrameRequester = 100;
// Controls of the edit-frame requester.
constexpr uint16_t kOk = 1, kCancel = 2, kApply = 5, kScaleToFit = 10, kDistortX = 11, kBendLines = 12, kNoShape = 20,
                   kLastPick = 199;
// A memory handle for data that may grow.
constexpr uint32_t kHandleFlags = 4;
// Inches with the letter i, as command lines take them.
constexpr uint16_t kInchesWritten = 0x8001;
// One thousandth of an inch is 1828.8 units, not a whole number, so a coordinate in the shape
// strings has to be a multiple of 0.005 inch: 0.125 is 228600 units, while 0.001 is refused.
constexpr int64_t kCoordsPerInch = 1828800;

// Made by openInstance and freed by cleanupinstance. It borrows the host's function table and does
// not own it.
struct TextMorphInstance {
  const ModuleFunction *host;
};

// ------------------------------------------------------------ the presets

struct MorphShape {
  // Both the id of the button in the requester and the key by which textmorphpath and its table
  // row find the shape.
  uint16_t id;
  // kind is also the effect mode the host reports. forced 1 means horizontal distortion is on
  // whatever the switch says; distort is the state the switch takes when the button is picked.
  // Rows with forced 1 have distort 1 too.
  int16_t kind, forced, distort;
  // M x,y; L x,y; C x1,y1 x2,y2 x3,y3; A, O and B the markers; inches,
  // x to the right and y down.
  const char *elements;
};

// clang-format off
constexpr MorphShape kShapes[] = {
    {21, kMorphBetween, 0, 0, "M 0,0; L 3,1; L 6,0; M 0,3; L 6,3"},
    {22, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,3; L 3,2; L 6,3"},
    {23, kMorphBetween, 0, 0, "M 0,0; L 3,1; L 6,0; M 0,2; L 3,3; L 6,2"},
    {24, kMorphBetween, 0, 0, "M 0,1; L 3,0; L 6,1; M 0,3; L 3,2; L 6,3"},
    {25, kMorphBetween, 0, 0, "M 0,0; L 3,1; L 6,0; M 0,3; L 3,2; L 6,3"},
    {26, kMorphBetween, 0, 0, "M 0,2; L 3,0; L 6,2; M 0,3; L 6,3"},
    {27, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,1; L 3,3; L 6,1"},
    {28, kMorphBetween, 0, 0, "M 0,0; L 6,2; M 0,3; L 6,3"},
    {29, kMorphBetween, 0, 0, "M 0,2; L 6,0; M 0,3; L 6,3"},
    {30, kMorphBetween, 0, 0, "M 0,1; L 6,0; M 0,2; L 6,3"},
    {31, kMorphBetween, 0, 0, "M 0,0; L 6,1; M 0,3; L 6,2"},
    {32, kMorphBetween, 1, 1, "M 1,0; L 5,0; M 0,3; L 6,3"},
    {33, kMorphBetween, 1, 1, "M 0,0; L 6,0; M 1,3; L 5,3"},
    {34, kMorphBetween, 0, 0, "M 0,0; C 1,1.5 5,1.5 6,0; M 0,2; C 2,4 4,4 6,2"},
    {35, kMorphBetween, 0, 0, "M 0,2; C 2,0 4,0 6,2; M 0,4; C 1,2.5 5,2.5 6,4"},
    {36, kMorphBetween, 0, 0, "M -2.57,1.43; C -2.57,0.27 -1.9,0 -1.43,0; C -0.97,0 -0.49,0 0,0.65; C 0.49,0 0.97,0 1.43,0; C 1.9,0 2.57,0.27 2.57,1.43; M -2.57,1.83; C -2.57,2.4 -2,2.94 -1.54,3.4; L 0,4.92; L 1.54,3.4; C 2,2.94 2.57,2.4 2.57,1.93"},
    {37, kMorphBetween, 0, 0, "M 0,1; L 3,0; L 6,1; M 0,2; L 3,3; L 6,2"},
    {38, kMorphBetween, 0, 0, "M 0,0; C 1,2 5,2 6,0; M 0,3; L 6,3"},
    {39, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,3; C 1,1 5,1 6,3"},
    {40, kMorphBetween, 0, 0, "M 0,0; C 1,1 5,1 6,0; M 0,3; C 1,2 5,2 6,3"},
    {41, kMorphBetween, 0, 0, "M 0,0.75; C 1,0.75 2,0 3,0; C 4,0 5,0.75 6,0.75; M 0,2.25; C 1,2.25 2,3 3,3; C 4,3 5,2.25 6,2.25"},
    {42, kMorphBetween, 1, 1, "M 1,1; C 1.5,0 2.5,0 3,1; M 0,4; C 1.25,3 2.75,3 4,4"},
    {43, kMorphBetween, 0, 1, "M 0,0.6; C 0,0 2,0 2,0.6; C 2,1.2 4,1.2 4,0.6; C 4,0 6,0 6,0.6; M 0,2.4; C 0,1.8 2,1.8 2,2.4; C 2,3 4,3 4,2.4; C 4,1.8 6,1.8 6,2.4"},
    {44, kMorphBetween, 0, 0, "M 0,1; C 0.5,1 2,0 3,0; C 4,0 5.5,1 6,1; M 0,3; L 6,3"},
    {45, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,2.25; C 0.5,2.25 2,3 3,3; C 4,3 5.5,2.25 6,2.25"},
    {46, kMorphBetween, 1, 1, "M 0,0.25; C 1,0 5,0 5.5,1; M 2,3; C 3,2 5,2 6,2"},
    {47, kMorphBetween, 1, 1, "M 0.5,1; C 1,0 5,0 6,0.25; M 0,2; C 1,2 3,2 4,3"},
    {48, kMorphBetween, 0, 0, "M 0,1; L 2,0; L 4,0; L 6,1; M 0,2; L 2,3; L 4,3; L 6,2"},
    {49, kMorphBetween, 0, 0, "M 0,1.4; C 0,0 6,0 6,1.4; M 0,1.6; C 0,3 6,3 6,1.6"},
    {50, kMorphBetween, 0, 0, "M 0,0.5; L 6,0; M 0,3; L 6,1"},
    {51, kMorphBetween, 0, 0, "M 0,0; L 6,0.5; M 0,1; L 6,3"},
    {52, kMorphBetween, 0, 1, "M 0,1; C 1,1 5,1 6,0; M 0,2; C 1,2 5,2 6,3"},
    {53, kMorphBetween, 0, 1, "M 0,0; C 1,1 5,1 6,1; M 0,3; C 1,2 5,2 6,2"},
    {54, kMorphBetween, 0, 1, "M 0,0; C 1,1 5,1 6,0.5; M 0,3; C 1,3 4,3 6,1.75"},
    {55, kMorphBetween, 0, 1, "M 0,0.5; C 1,1 5,1 6,0; M 0,1.75; C 2,3 5,3 6,3"},
    {56, kMorphBetween, 1, 1, "M 0,1.5; C 1,0 5,0 6,1.5; M 1,3; C 2,2 4,2 5,3"},
    {57, kMorphBetween, 1, 1, "M 1,0; C 2,1 4,1 5,0; M 0,1.5; C 1,3 5,3 6,1.5"},
    {58, kMorphBetween, 0, 1, "M 0,0.75; C 0,0 2,0 2,0.75; C 2,1.5 4,1.5 4,0.75; M 0,2.25; C 0,1.5 2,1.5 2,2.25; C 2,3 4,3 4,2.25"},
    {59, kMorphBetween, 0, 1, "M 0,0.75; C 0,1.5 2,1.5 2,0.75; C 2,0 4,0 4,0.75; M 0,2.25; C 0,3 2,3 2,2.25; C 2,1.5 4,1.5 4,2.25"},
    {60, kMorphBetween, 0, 0, "M 0,1; C 0,0 6,0 6,1; M 0,2; C 0,3 6,3 6,2"},
    {61, kMorphBetween, 0, 0, "M 0,1.25; C 2,0 4,0 6,1.25; M 0,1.75; C 2,3 4,3 6,1.75"},
    {62, kMorphBetween, 0, 0, "M 0,2; C 0,0 6,0 6,2; M 0,3; L 6,3"},
    {63, kMorphBetween, 0, 0, "M 0,2; L 6,0; M 0,3; L 6,2.5"},
    {64, kMorphBetween, 0, 1, "M 0,0; C 1,0 4,0 6,1.25; M 0,3; C 1,2 5,2 6,2.5"},
    {65, kMorphBetween, 0, 0, "M 0,1.25; L 2,0; L 4,0; L 6,1.25; M 0,1.75; L 2,3; L 4,3; L 6,1.75"},
    {66, kMorphBetween, 0, 0, "M -2.57,-0.2; C -2.57,-1.36 -1.9,-1.63 -1.43,-1.63; C -0.97,-1.63 -0.49,-1.63 0,-0.98; C 0.49,-1.63 0.97,-1.63 1.43,-1.63; C 1.9,-1.63 2.57,-1.36 2.57,-0.2; M -2.57,0.2; C -2.57,1.36 -1.9,1.63 -1.43,1.63; C -0.97,1.63 -0.49,1.63 0,0.98; C 0.49,1.63 0.97,1.63 1.43,1.63; C 1.9,1.63 2.57,1.36 2.57,0.2"},
    {67, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,1; C 0,3 6,3 6,1"},
    {68, kMorphBetween, 0, 0, "M 0,0; L 6,2; M 0,2.5; L 6,3"},
    {69, kMorphBetween, 0, 1, "M 0,1.25; C 2,0 5,0 6,0; M 0,2.5; C 1,2 5,2 6,3"},
    {80, kMorphAlong, 0, 0, "M 1.5,3; C 0.66,3 0,2.33 0,1.5; C 0,0.66 0.66,0 1.5,0; C 2.33,0 3,0.66 3,1.5; C 3,2.33 2.33,3 1.5,3"},
    {81, kMorphAlong, 0, 0, "M 0,1.5; C 0,0.66 0.66,0 1.5,0; C 2.33,0 3,0.66 3,1.5; B; M 0,1.5; C 0,2.33 0.66,3 1.5,3; C 2.33,3 3,2.33 3,1.5"},
    {82, kMorphAlong, 0, 0, "M 0,1.5; C 0,0.66 0.66,0 1.5,0; C 2.33,0 3,0.66 3,1.5; O; M 0.1,1.5; L 2.9,1.5; B; M 0,1.5; C 0,2.33 0.66,3 1.5,3; C 2.33,3 3,2.33 3,1.5"},
    {83, kMorphAlong, 0, 0, "B; M 0,1.5; C 0,2.33 0.66,3 1.5,3; C 2.33,3 3,2.33 3,1.5"},
    {84, kMorphAlong, 0, 0, "M 0,1.5; C 0,0.66 0.66,0 1.5,0; C 2.33,0 3,0.66 3,1.5"},
    {85, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,1; L 6,3"},
    {86, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,3; L 6,1"},
    {87, kMorphBetween, 0, 0, "M 0,2; C 1,0.5 3,0 6,0; M 0,3; L 6,3"},
    {88, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,1; C 1,2.5 3,3 6,3"},
    {89, kMorphBetween, 0, 0, "M 0,0; C 3,0 5,0.5 6,2; M 0,3; L 6,3"},
    {95, kMorphAlong, 0, 0, "M 0,1.5; C 1,0.75 2,0.75 3,1.5; M 0,2.5; C 1,1.75 2,1.75 3,2.5; M 0,3.5; C 1,2.75 2,2.75 3,3.5"},
    {96, kMorphAlong, 0, 0, "M 0,0; C 1,0.75 2,0.75 3,0; M 0,1; C 1,1.75 2,1.75 3,1; M 0,2; C 1,2.75 2,2.75 3,2"},
    {97, kMorphAlong, 0, 0, "M 0,1.5; C 1,0.75 2,0.75 3,1.5; M 0,2.5; C 1,1.75 2,1.75 3,2.5"},
    {98, kMorphAlong, 0, 0, "M 0,0; C 1,0.75 2,0.75 3,0; M 0,1; C 1,1.75 2,1.75 3,1"},
    {99, kMorphAlong, 0, 0, "M 0,2; C 0,1 1,0.125 2,0.125; C 3,0.125 3.75,1 3.75,2; C 3.75,3 3,3.625 2,3.625; C 1.125,3.625 0.5,2.875 0.5,2; C 0.5,1.125 1.125,0.625 2,0.625; C 2.75,0.625 3.25,1.25 3.25,2"},
    {100, kMorphAlong, 0, 0, "M 0,0.75; C 0.5,1.5 1.5,1.5 2,0.75; C 2.5,0 3.5,0 4,0.75"},
    {101, kMorphAlong, 0, 0, "M 0,0.75; C 0.5,0 1.5,0 2,0.75; C 2.5,1.5 3.5,1.5 4,0.75"},
    {102, kMorphAlong, 0, 0, "M 0,0; C 0.5,0.5 1.5,0.75 2,0.75; L 4,0.75; B; M 0,1.75; C 0.5,1.25 1.5,1 2,1; L 4,1"},
    {103, kMorphAlong, 0, 0, "M 0,0.75; L 2,0.75; C 2.5,0.75 3.5,0.5 4,0; B; M 0,1; L 2,1; C 2.5,1 3.5,1.25 4,1.75"},
    {104, kMorphAlong, 0, 0, "M 0,0; C 0.5,0.5 1.5,0.75 2,0.75; L 4,0.75; O; M 0,1; L 4,1; B; M 0,2; C 0.5,1.5 1.5,1.25 2,1.25; L 4,1.25"},
    {105, kMorphBetween, 0, 0, "M 0,1.25; L 3,0.25; L 4.5,0.75; L 6,0; M 0,3.25; L 3,2.25; L 4.5,2.75; L 6,2"},
    {106, kMorphBetween, 0, 0, "M 0,0; L 1.5,0.75; L 3,0.25; L 6,1.25; M 0,2; L 1.5,2.75; L 3,2.25; L 6,3.25"},
    {107, kMorphBetween, 1, 1, "M 0,1; C 1,1 3,1 4,0; M 0.5,2; C 1,3 5,3 6,2.75"},
    {108, kMorphBetween, 1, 1, "M 2,0; C 3,1 5,1 6,1; M 0,2.75; C 1,3 5,3 5.5,2"},
    {109, kMorphBetween, 0, 0, "M 0,1.25; L 3,0; L 6,1.25; M 0,1.75; L 3,3; L 6,1.75"},
    {110, kMorphBetween, 1, 1, "M 0,0; C 1.25,1 2.75,1 4,0; M 1,3; C 1.5,4 2.5,4 3,3"},
    {111, kMorphBetween, 0, 0, "M 0,2; C 2.5,1.75 4,1.5 6,0; M 0,3; L 6,3"},
    {112, kMorphBetween, 0, 0, "M 0,0; C 2,1.5 3.5,1.75 6,2; M 0,3; L 6,3"},
    {113, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,1; C 2.5,1.25 4,1.5 6,3"},
    {114, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,3; C 2,1.5 3.5,1.25 6,1"},
    {115, kMorphBetween, 0, 0, "M 0,0; L 6,0; M 0,3; C 3,3 5,2.5 6,1"},
    {117, kMorphAlong, 0, 0, "M 4,2; C 4,1 3,0.125 2,0.125; C 1,0.125 0.25,1 0.25,2; C 0.25,3 1,3.625 2,3.625; C 2.875,3.625 3.5,2.875 3.5,2; C 3.5,1.125 2.875,0.625 2,0.625; C 1.25,0.625 0.75,1.25 0.75,2"},
    {118, kMorphAlong, 0, 0, "M 0,0; C 0,0.84 0.66,1.5 1.5,1.5; C 2.33,1.5 3,0.84 3,0; B; M 0,3; C 0,2.17 0.66,1.5 1.5,1.5; C 2.33,1.5 3,2.17 3,3"},
    {119, kMorphAlong, 0, 0, "M 0,0.75; L 2,0.75; C 2.5,0.75 3.5,0.5 4,0; O; M 0,1; L 4,1; B; M 0,1.25; L 2,1.25; C 2.5,1.25 3.5,1.5 4,2"},
};
// clang-format on

constexpr const MorphShape &shapeOf(uint16_t id) {
  // Being constexpr, this search can run inside the static_assert of textmorphpath, so an id
  // without a shape stops the build instead of failing when a button is pressed.
  for (const MorphShape &shape : kShapes)
    if (shape.id == id) return shape;
  // An unknown id falls back to the first shape, 21. The result therefore has to be checked
  // against the id asked for.
  return kShapes[0];
}

// A number of inches written with at most three decimals; false when it is
// not a whole number of coordinate units or does not read.
bool readInches(const char *&at, COORD &value) {
  // The sign is kept apart and applied at the end, so the digits are gathered as a positive
  // number.
  bool negative = false;
  if (*at == '-') negative = true, ++at;
  // A digit must come before the point: 0.5 reads, .5 does not.
  if (*at < '0' || *at > '9') return false;
  int64_t thousandths = 0;
  while (*at >= '0' && *at <= '9') thousandths = thousandths * 10 + (*at++ - '0');
  // From here the value counts thousandths of an inch, so 2 becomes 2000 before the decimals are
  // added.
  thousandths *= 1000;
  if (*at == '.') {
    ++at;
    // The decimals weigh 100, 10 and 1. After the third the scale is 0, so a fourth digit is
    // refused instead of being dropped unnoticed.
    int64_t scale = 100;
    for (; *at >= '0' && *at <= '9'; ++at, scale /= 10) {
      if (scale == 0) return false;
      thousandths += (*at - '0') * scale;
    }
  }
  // For -2.57 the count is 2570 and the product 4700016000, beyond 32 bits, hence the 64-bit
  // arithmetic. Divided by 1000 it gives 4700016, and the sign makes it -4700016.
  const int64_t units = thousandths * kCoordsPerInch;
  // The product is in thousandths of a unit; a remainder would mean rounding, and rounded
  // coordinates could break the byte comparison in recognise.
  if (units % 1000 != 0) return false;
  value = static_cast<COORD>((negative ? -units : units) / 1000);
  return true;
}

// The array needs room for two coordinates per point. Spaces may stand before a pair but not
// around its comma. After a failure the position may have moved already, so the caller has to
// stop, as buildShape does.
bool readPoints(const char *&at, COORD *points, int count) {
  for (int i = 0; i < count; ++i) {
    while (*at == ' ') ++at;
    if (!readInches(at, points[2 * i]) || *at++ != ',' || !readInches(at, points[2 * i + 1])) return false;
  }
  return true;
}

int32_t buildShape(const MorphShape &shape, MHandle handle, uint32_t *used, int16_t *forced, int16_t *distort,
                   int16_t *kind) {
  // The outputs are answered before the handle is looked at, so a call without one is a pure
  // query; editframe_callback uses it to set the switches.
  if (kind) *kind = shape.kind;
  if (forced) *forced = shape.forced;
  if (distort) *distort = shape.distort;
  if (!handle) return 1;
  uint32_t local = 0;
  // Without a counter from the caller the path is built from byte 0 of the handle.
  if (!used) used = &local;
  for (const char *at = shape.elements; *at;) {
    while (*at == ' ' || *at == ';') ++at;
    // Separators at the end of a string lead to its terminator, which must not be taken for an
    // element letter.
    if (!*at) break;
    const char letter = *at++;
    // Six coordinates are enough for the largest element, the three points of a curve.
    COORD p[6] = {};
    // Stays 0 for an unknown letter, for coordinates that do not read and for a handle that does
    // not grow, so all three end in the same return below.
    int32_t done = 0;
    switch (letter) {
      case 'M': done = readPoints(at, p, 1) && AddMoveTo(handle, used, p[0], p[1]); break;
      case 'L': done = readPoints(at, p, 1) && AddLineTo(handle, used, p[0], p[1]); break;
      case 'C': done = readPoints(at, p, 3) && AddCurveTo(handle, used, p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case 'A': done = AddAbovePath(handle, used); break;
      case 'O': done = AddOnPath(handle, used); break;
      case 'B': done = AddBelowPath(handle, used); break;
      default: break;
    }
    // Elements appended before the failure remain in the handle and in the counter. The callers
    // must drop such a path, and both addShapeWords and recognise do.
    if (!done) return 0;
  }
  return 1;
}

// The function type carries no id, so each preset gets an instance of its own with the id compiled
// in.
template <uint16_t Id>
int32_t textmorphpath(MHandle handle, uint32_t *used, int16_t *forced, int16_t *distort, int16_t *kind) {
  static_assert(shapeOf(Id).id == Id, "every row has its shape");
  return buildShape(shapeOf(Id), handle, used, forced, distort, kind);
}

// One element written at the counter: the handle is sized to end with it.
bool appendElement(MHandle handle, uint32_t *used, uint16_t type, const COORD *points, int count) {
  if (!handle || !used) return false;
  // The markers have the highest type numbers, 13 to 15, so one comparison separates them from the
  // move and line types 1 and 2.
  const uint32_t size = type == kMorphCurveTo     ? kMorphCurveSize
                        : type >= kMorphAbovePath ? kMorphMarkerSize
                                                  : kMorphPointSize;
  // The sum is tested before it is formed, so the counter cannot wrap. The handle gets exactly the
  // new length, which also shrinks one left longer by an earlier build that started again at 0.
  if (*used > UINT32_MAX - size || !TV_MHRealloc(handle, *used + size)) return false;
  auto *bytes = static_cast<uint8_t *>(TV_MHLock(handle));
  if (!bytes) return false;
  uint8_t *at = bytes + *used;
  // Copied bytewise because the address may be unaligned. Shape 83 begins with a marker, so its
  // MOVETO starts at byte 2 and the coordinates at byte 6.
  std::memcpy(at, &type, sizeof type);
  const uint16_t zero = 0;
  // The two bytes between the type and the first coordinate are written as zero, because recognise
  // compares whole paths byte by byte. Markers end after their type and have no such gap.
  if (count > 0) std::memcpy(at + 2, &zero, sizeof zero);
  for (int i = 0; i < count; ++i) std::memcpy(at + 4 + 4 * i, &points[i], sizeof points[i]);
  TV_MHUnlock(handle);
  *used += size;
  return true;
}

}  // namespace

// ------------------------------------------------------------ builders

int32_t AddMoveTo(MHandle handle, uint32_t *used, COORD x, COORD y) {
  // The count passed on is of coordinates, not of points: one point makes two, and 4 + 2 * 4 gives
  // the 12 bytes of the element.
  const COORD p[] = {x, y};
  return appendElement(handle, used, kMorphMoveTo, p, 2) ? 1 : 0;
}

int32_t AddLineTo(MHandle handle, uint32_t *used, COORD x, COORD y) {
  const COORD p[] = {x, y};
  return appendElement(handle, used, kMorphLineTo, p, 2) ? 1 : 0;
}

int32_t AddCurveTo(MHandle handle, uint32_t *used, COORD x1, COORD y1, COORD x2, COORD y2, COORD x3, COORD y3) {
  // Two control points and then the end point, in the order a C entry lists them. With six
  // coordinates the element takes 4 + 24 = 28 bytes.
  const COORD p[] = {x1, y1, x2, y2, x3, y3};
  return appendElement(handle, used, kMorphCurveTo, p, 6) ? 1 : 0;
}

int32_t AddAbovePath(MHandle handle, uint32_t *used) {
  // A marker has no coordinates, so the null pointer is never read and the element is its type
  // alone.
  return appendElement(handle, used, kMorphAbovePath, nullptr, 0) ? 1 : 0;
}

int32_t AddOnPath(MHandle handle, uint32_t *used) {
  return appendElement(handle, used, kMorphOnPath, nullptr, 0) ? 1 : 0;
}

int32_t AddBelowPath(MHandle handle, uint32_t *used) {
  return appendElement(handle, used, kMorphBelowPath, nullptr, 0) ? 1 : 0;
}

// One number fills both the id and the template argument, so a row cannot point to the function of
// another shape. The second field is padding.
#define kRow(id) \
  { id, 0, textmorphpath<id> }
// The ids have gaps, 70 to 79, 90 to 94 and 116, so an id cannot be turned into an index. A new
// preset needs a row both here and in kShapes; recognise walks this table too.
const TextMorphPathRow textmorphpath_func[] = {
    kRow(21),  kRow(22),  kRow(23),  kRow(24),        kRow(25),  kRow(26),  kRow(27),  kRow(28),  kRow(29),  kRow(30),
    kRow(31),  kRow(32),  kRow(33),  kRow(34),        kRow(35),  kRow(36),  kRow(37),  kRow(38),  kRow(39),  kRow(40),
    kRow(41),  kRow(42),  kRow(43),  kRow(44),        kRow(45),  kRow(46),  kRow(47),  kRow(48),  kRow(49),  kRow(50),
    kRow(51),  kRow(52),  kRow(53),  kRow(54),        kRow(55),  kRow(56),  kRow(57),  kRow(58),  kRow(59),  kRow(60),
    kRow(61),  kRow(62),  kRow(63),  kRow(64),        kRow(65),  kRow(66),  kRow(67),  kRow(68),  kRow(69),  kRow(80),
    kRow(81),  kRow(82),  kRow(83),  kRow(84),        kRow(85),  kRow(86),  kRow(87),  kRow(88),  kRow(89),  kRow(95),
    kRow(96),  kRow(97),  kRow(98),  kRow(99),        kRow(100), kRow(101), kRow(102), kRow(103), kRow(104), kRow(105),
    kRow(106), kRow(107), kRow(108), kRow(109),       kRow(110), kRow(111), kRow(112), kRow(113), kRow(114), kRow(115),
    kRow(117), kRow(118), kRow(119), {0, 0, nullptr},
};
#undef kRow

const TextMorphPathRow *findmorphrow(uint16_t id) {
  // 0 is the end mark of the table and what pickedButton answers when no button is on, so it never
  // names a preset.
  if (id == 0) return nullptr;
  for (const TextMorphPathRow *row = textmorphpath_func; row->id; ++row)
    if (row->id == id) return row;
  return nullptr;
}

// Answers 0 when the text could not be added, which addPathWords takes as a reason to give up the
// command.
int16_t TV_AddCmdHCOORD(MacroCmd *cmd, COORD value) {
  char text[32];
  TV_CtoA(value, kInchesWritten, text);
  return static_cast<int16_t>(TV_AddCmdStr(cmd, text));
}

int16_t TV_AddCmdVCOORD(MacroCmd *cmd, COORD value) {
  char text[32];
  TV_CtoA(value, kInchesWritten, text);
  return static_cast<int16_t>(TV_AddCmdStr(cmd, text));
}

// ------------------------------------------------------------ the requester

namespace {

// Any nonzero state becomes 1, so the callers can treat the answer as a plain flag.
uint16_t stateOf(WindowHandle *requester, uint16_t id) {
  return TV_GetReqObjAttr(requester, id, CTRLATTR_State) ? 1 : 0;
}

void setControl(WindowHandle *requester, uint16_t id, uintptr_t value, uintptr_t disabled) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_State, value, CTRLATTR_Disabled, disabled, TAG_END);
}

void setDisabled(WindowHandle *requester, uint16_t id, uintptr_t disabled) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, disabled, TAG_END);
}

// The shape buttons and the no-shape button are one group: only the picked
// one is on.
void pickButton(WindowHandle *requester, uint16_t picked) {
  // Runs over the ids 20 to 199 whether or not a preset exists for them. With 0 as the picked id
  // nothing matches and the whole group is switched off, which is how a path that fits no preset
  // is shown.
  for (uint16_t id = kNoShape; id <= kLastPick; ++id)
    TV_SetReqObjAttr(requester, id, CTRLATTR_State, id == picked ? 1 : 0, TAG_END);
}

uint16_t pickedButton(WindowHandle *requester) {
  // The lowest id that is on wins; pickButton leaves at most one.
  for (uint16_t id = kNoShape; id <= kLastPick; ++id)
    if (TV_GetReqObjAttr(requester, id, CTRLATTR_State)) return id;
  return 0;
}

bool addWord(MacroCmd *cmd, const char *word) { return TV_AddCmdStr(cmd, word) != 0; }

// The words of a built path; an element of an unknown type ends them.
bool addPathWords(MacroCmd *cmd, const uint8_t *bytes, uint32_t length) {
  // The position moves by whole elements. For shape 28, M L M L, it stands at 0, 12, 24 and 36 and
  // stops at 48.
  uint32_t at = 0;
  while (at + 2 <= length) {
    uint16_t type = 0;
    std::memcpy(&type, bytes + at, sizeof type);
    // The known types, 15 at most, fit in the low five bits; bits above them are ignored.
    type &= 0x1F;
    const char *word = nullptr;
    int points = 0;
    switch (type) {
      case kMorphMoveTo: word = "MOVETO", points = 1; break;
      case kMorphLineTo: word = "LINETO", points = 1; break;
      case kMorphCurveTo: word = "CURVETO", points = 3; break;
      case kMorphAbovePath: word = "ABOVEPATH"; break;
      case kMorphOnPath: word = "ONPATH"; break;
      case kMorphBelowPath: word = "BELOWPATH"; break;
      // Stopping here counts as success: the words added so far stay in the command. Only a word
      // that cannot be added makes the result false.
      default: return true;
    }
    const uint32_t size = points == 3 ? kMorphCurveSize : points ? kMorphPointSize : kMorphMarkerSize;
    // An element that would run past the end is left out. The subtraction cannot wrap, since the
    // loop condition keeps the position below the length.
    if (size > length - at) return true;
    if (!addWord(cmd, word)) return false;
    for (int i = 0; i < points; ++i) {
      COORD x = 0, y = 0;
      // Points follow the four leading bytes, eight bytes each: the third point of a curve has x
      // at 20 and y at 24, which ends at the element size of 28.
      std::memcpy(&x, bytes + at + 4 + 8 * i, sizeof x);
      std::memcpy(&y, bytes + at + 8 + 8 * i, sizeof y);
      if (!TV_AddCmdHCOORD(cmd, x) || !TV_AddCmdVCOORD(cmd, y)) return false;
    }
    at += size;
  }
  return true;
}

// The command of a preset: its mode and switches, then its path.
bool addShapeWords(MacroCmd *cmd, WindowHandle *requester, const TextMorphPathRow &row, MHandle path) {
  uint32_t used = 0;
  int16_t forced = 0, kind = 0;
  // The counter starts at 0, so the path is built from the beginning of the handle. The kind and
  // the forced flag come from the same call and decide the words below.
  if (!row.func(path, &used, &forced, nullptr, &kind)) return false;
  bool built = addWord(cmd, "TEXTMORPH");
  if (kind == kMorphBetween) {
    // A forced preset writes TRUE without asking the switch. For shape 28 with both switches off
    // the command reads TEXTMORPH BETWEEN DISTORTX FALSE BENDLINES FALSE, then TEXTMORPHPATH and
    // the elements.
    built = built && addWord(cmd, "BETWEEN") && addWord(cmd, "DISTORTX") &&
            addWord(cmd, forced || stateOf(requester, kDistortX) ? "TRUE" : "FALSE") && addWord(cmd, "BENDLINES") &&
            addWord(cmd, stateOf(requester, kBendLines) ? "TRUE" : "FALSE");
  } else {
    // Text along a path knows neither distortion nor bent lines, so scaling to fit is its one
    // switch.
    built = built && addWord(cmd, "ALONG") && addWord(cmd, "SCALETOFIT") &&
            addWord(cmd, stateOf(requester, kScaleToFit) ? "TRUE" : "FALSE");
  }
  if (!built || !addWord(cmd, "TEXTMORPHPATH")) return false;
  const auto *bytes = static_cast<const uint8_t *>(TV_MHLock(path));
  // The length is the counter and not the size of the handle, so just the bytes built in this call
  // become words.
  built = bytes && addPathWords(cmd, bytes, used);
  TV_MHUnlock(path);
  return built;
}

// The preset the stored effect path is, by building each and comparing
// bytes; 0 when none is. `forced` is left with the flag of the last preset
// built.
uint16_t recognise(apphandle app, VLMHost_AttrFunc getattr, void *object, uint16_t mode, int16_t &forced, bool &read) {
  // Set first, so each way out below reports an unread path unless the length has been checked.
  // editframe passes its shown flag here and opens no requester when this stays false.
  read = false;
  MHandle stored = TV_MHAlloc(app, 0, kHandleFlags);
  MHandle built = TV_MHAlloc(app, 0, kHandleFlags);
  uint16_t picked = 0;
  // The host is handed the handle itself and fills it; the size is therefore read after the call.
  const TagItem tags[] = {{kTagEffectPath, reinterpret_cast<uintptr_t>(stored)}, {TAG_END, 0}};
  if (stored && built && getattr(object, tags)) {
    const size_t size = stored->size;
    const auto *bytes = static_cast<const uint8_t *>(TV_MHLock(stored));
    uint32_t length = 0;
    // The stored data begins with a 32-bit length, followed by the elements. Fewer than four bytes
    // cannot hold it.
    if (bytes && size >= sizeof length) {
      std::memcpy(&length, bytes, sizeof length);
      // The length must fit in what follows it, or the comparison below would read past the end.
      // Extra bytes after the path are allowed.
      read = length <= size - sizeof length;
    }
    for (const TextMorphPathRow *row = textmorphpath_func; read && row->id; ++row) {
      uint32_t used = 0;
      int16_t kind = 0;
      if (!row->func(built, &used, &forced, nullptr, &kind)) continue;
      // The kind and length sort out most presets cheaply. Shapes 21 and 22 both have five 12-byte
      // elements, 60 bytes, so the length alone does not decide and the bytes have to be compared.
      if (kind != static_cast<int16_t>(mode) || used != length) continue;
      const void *made = TV_MHLock(built);
      // The stored elements start after the length field, while the built path has no such field.
      const bool same = made && TV_memcmp(made, bytes + sizeof length, length) == 0;
      TV_MHUnlock(built);
      if (same) {
        picked = row->id;
        break;
      }
    }
    // The stored bytes are compared in every round of the loop, so their lock is given back after
    // it.
    TV_MHUnlock(stored);
  }
  TV_MHFree(built);
  TV_MHFree(stored);
  return picked;
}

}  // namespace

void apply_frame(WindowHandle *requester) {
  // The record lives on the stack of editframe, which sets the pointer before the requester runs
  // and frees the requester before returning.
  const auto *data = reinterpret_cast<const TextMorphFrameData *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (!data) return;
  // Switched on here and off at the end of the function; an early return added between the two
  // would leave the module in its waiting state.
  TV_AppWaitState(data->module, 1);
  const uint16_t picked = pickedButton(requester);
  // No shape is a choice of its own and has no row. If no button is on, or the id has no preset,
  // the row is null as well but neither branch below runs, so the object keeps its effect.
  const TextMorphPathRow *row = picked == kNoShape ? nullptr : findmorphrow(picked);
  if (picked == kNoShape) {
    // The command belongs to the application of the call, not to the extension's own module, which
    // supplies just the path handle and the waiting state.
    MacroCmd *cmd = TV_BeginCmd(data->app, "EDITTEXTOBJ");
    if (cmd && addWord(cmd, "TEXTMORPH") && addWord(cmd, "NONE"))
      TV_ExecuteCmd(cmd);
    else
      TV_FreeCmd(cmd);
  } else if (row) {
    MHandle path = TV_MHAlloc(data->module, 0, kHandleFlags);
    MacroCmd *cmd = path ? TV_BeginCmd(data->app, "EDITTEXTOBJ") : nullptr;
    // A command cut short would set a different path: it runs whole or not.
    if (cmd && addShapeWords(cmd, requester, *row, path))
      TV_ExecuteCmd(cmd);
    else
      TV_FreeCmd(cmd);
    // The command holds the path as words, so the handle is no longer needed once the command has
    // run or been dropped.
    TV_MHFree(path);
  }
  TV_AppWaitState(data->module, 0);
}

int32_t editframe_callback(WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  const uint16_t id = message->id;
  if (id >= kNoShape && id <= kLastPick) {
    if (id == kNoShape) {
      pickButton(requester, id);
      // Without an effect none of the switches has a meaning. Their states are left as they are
      // and only locked.
      for (uint16_t box : {kScaleToFit, kDistortX, kBendLines}) setDisabled(requester, box, 1);
      return 0;
    }
    // An id without a preset leaves no shape picked: OK then builds nothing.
    pickButton(requester, id);
    const TextMorphPathRow *row = findmorphrow(id);
    if (!row) return 0;
    int16_t kind = 0, forced = 0, distort = 0;
    // The null handle makes this a query of the three flags; no path is built until the choice is
    // applied.
    if (!row->func(nullptr, nullptr, &forced, &distort, &kind)) return 0;
    if (kind == kMorphBetween) {
      setDisabled(requester, kScaleToFit, 1);
      // State and lock are set together. Shape 32, forced, shows the switch on and locked; shape
      // 43, with just the default, shows it on but free; shape 21 shows it off and free.
      TV_SetReqObjAttr(requester, kDistortX, CTRLATTR_Disabled, forced ? 1 : 0, CTRLATTR_State,
                       forced ? 1 : (distort ? 1 : 0), TAG_END);
      setDisabled(requester, kBendLines, 0);
    } else {
      setDisabled(requester, kScaleToFit, 0);
      setDisabled(requester, kDistortX, 1);
      setDisabled(requester, kBendLines, 1);
    }
    return 0;
  }
  if (id == kApply) {
    // Apply runs the command and returns 0, so the requester stays open and another shape can be
    // tried.
    apply_frame(requester);
    return 0;
  }
  // OK and Cancel both answer -1. The difference is made in editframe, which looks at the id of
  // the ending message and applies the choice for OK.
  return id == kOk || id == kCancel ? -1 : 0;
}

uintptr_t editframe(apphandle app, const TagItem *tags) {
  void *object = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  // Both come in as tags of the call. Without the object or the host's functions there is nothing
  // to read the effect from.
  if (!object || !host) return 0;
  // The requester is created on this module record and not on the calling application, so both
  // failure and normal exits have to clean it up.
  TextMorphFrameData data = {app, TV_ModuleInitA(app, modtags)};
  if (!data.module) return 0;
  WindowHandle *requester = TV_CreateRequester(data.module, kFrameRequester);
  if (!requester) {
    TV_ModuleCleanup(data.module);
    return 0;
  }
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &data, TAG_END);
  auto getattr = reinterpret_cast<VLMHost_AttrFunc>(TV_FindModuleFunc(host, VLMHOST_GetAttr));
  uint16_t mode = 0, distortx = 0, bendlines = 0, scaletofit = 0;
  // The host writes through these addresses into the four 16-bit variables above, which start at
  // 0.
  const TagItem effect[] = {{kTagEffectMode, reinterpret_cast<uintptr_t>(&mode)},
                            {kTagDistortX, reinterpret_cast<uintptr_t>(&distortx)},
                            {kTagBendLines, reinterpret_cast<uintptr_t>(&bendlines)},
                            {kTagScaleToFit, reinterpret_cast<uintptr_t>(&scaletofit)},
                            {TAG_END, 0}};
  // False when the host has no attribute function or the call fails; the requester is then freed
  // without having been opened.
  bool shown = getattr && getattr(object, effect);
  uint16_t picked = 0;
  if (shown && mode == 0) {
    for (uint16_t box : {kScaleToFit, kDistortX, kBendLines}) setControl(requester, box, 0, 1);
    picked = kNoShape;
  } else if (shown && (mode == kMorphBetween || mode == kMorphAlong)) {
    int16_t forced = 0;
    // The forced flag comes back together with the id. If no preset fits, the id is 0 and no
    // button will be on, so OK changes nothing until a shape is picked.
    picked = recognise(app, getattr, object, mode, forced, shown);
    if (mode == kMorphBetween) {
      setControl(requester, kScaleToFit, 1, 1);
      // The switch shows what the object has, and is locked if the recognised preset forces the
      // distortion.
      setControl(requester, kDistortX, distortx ? 1 : 0, forced ? 1 : 0);
      setControl(requester, kBendLines, bendlines ? 1 : 0, 0);
    } else {
      setControl(requester, kScaleToFit, scaletofit ? 1 : 0, 0);
      setControl(requester, kDistortX, 0, 1);
      setControl(requester, kBendLines, 0, 1);
    }
  }
  if (shown) {
    pickButton(requester, picked);
    const WinMsg *ending = TV_DoRequester(requester, editframe_callback, 0);
    // The requester still exists here, which apply_frame needs in order to read the buttons and
    // switches.
    if (ending && ending->type == WINMSG_CONTROL && ending->id == kOk) apply_frame(requester);
  }
  // The requester was made on the module, so it goes first and the module after it.
  TV_FreeRequester(requester);
  TV_ModuleCleanup(data.module);
  return 0;
}

// ------------------------------------------------------------ the frame

namespace {

void *openInstance(apphandle app, const TagItem *tags) {
  auto *instance = static_cast<TextMorphInstance *>(TV_MAlloc(app, sizeof(TextMorphInstance)));
  if (!instance) return nullptr;
  instance->host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto install =
      instance->host ? reinterpret_cast<VLMHost_TagFunc>(TV_FindModuleFunc(instance->host, VLMHOST_Install)) : nullptr;
  // Without the host's install function the modes could not be offered, so the instance is given
  // up and its memory returned at once.
  if (!install) {
    TV_MFree(instance);
    return nullptr;
  }
  // Item 0 offers the between and along modes and the edit-frame button,
  // item 1 warping and the effect-path commands.
  for (uintptr_t item = 0; item < 2; ++item) {
    // The loop counter is the kind of the item, 0 and then 1; both are tied to the text object by
    // the same subkind.
    const TagItem effect[] = {{VLMINSTALL_Kind, item},
                              {VLMINSTALL_SubKind, kTextObjectKind},
                              {VLMINSTALL_Name, TVMODULE_TEXT("TextMorph")},
                              {TAG_END, 0}};
    install(effect);
  }
  return instance;
}

uintptr_t extensionevent(apphandle app, const TagItem *tags) {
  const TagItem *event = OS_FindTagItem(kTagEvent, tags);
  // Other events pass without effect and get the same answer, 0.
  if (event && event->ti_Data == kEventEditFrame) editframe(app, tags);
  return 0;
}

[[maybe_unused]] const char kVersion[] = "$VER: TextMorph 2.0d (12.12.97)";

}  // namespace

void *initinstance(apphandle app, const TagItem *tags) { return openInstance(app, tags); }

void cleanupinstance(apphandle, void *instance) { TV_MFree(instance); }

// The counterpart of TV_SystemInit in newinit, for the case where the start succeeded.
void cleanup() { TV_SystemCleanup(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_FUNCTION(MODCMD_ExtensionEvent, extensionevent),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_EXTENSION},
    {MODINFO_Name, TVMODULE_TEXT("TextMorph")},
    {MODINFO_DisplayName, TVMODULE_TEXT("TextMorph")},
    {MODINFO_Author, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

// Used twice: by newinit to find the string table and by editframe to set up the module that owns
// the requester.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("TextMorph")},
    {APPATTR_Author, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("2.0d")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Date, TVMODULE_TEXT("12/12/97")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_ENGINES)},
    {TAG_END, 0},
};

// The extension starts only beside its resource file: string table 100
// must read; its texts are read later through the module's own record.
// Table 100 is the framework's automatic table, which any file that reads
// answers, the module's own library included when no resource file lies
// beside it: only a table with texts counts as read.
const TagItem *newinit(apphandle app, uint32_t interface) {
  if (!TV_SystemInit()) return nullptr;
  // From here on the system has been initialised, so each refusal has to undo that before it
  // returns null.
  if (interface != TVMODULE_INTERFACE) {
    TV_SystemCleanup();
    return nullptr;
  }
  char **strtable = nullptr;
  int32_t strcount = 0;
  const bool read = TV_GetStringTableAH(app, &strtable, &strcount, 100, modtags) && strcount > 0;
  // Released before the result is examined, so the refused and the accepted start both leave no
  // table behind; the flag already holds what is needed.
  TV_FreeStringTable(&strtable, &strcount);
  if (!read) {
    TV_SystemCleanup();
    return nullptr;
  }
  // The system stays initialised on this path alone, until the module's cleanup function runs.
  return mi;
}
