// What the display library's own areas share inside the library.
#ifndef TALVENOR_DISP_INTERNAL_H
#define TALVENOR_DISP_INTERNAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "TalvenorDisp_display.h"
#include "TalvenorDisp_driver.h"
#include "TalvenorDisp_output.h"
#include "TalvenorDisp_path.h"
#include "TalvenorDisp_print.h"
#include "TalvenorDisp_shape.h"

// ---------------------------------------------------------------------------
// Functions of areas not built yet. Each has its real signature and C
// linkage, so that the area's own definition, whatever its arguments, meets
// the stand-in at link time; the stand-ins sit in the files their areas
// will fill (scripts/stand-ins.sh lists them).

extern "C" {

// fontsetup.cpp: the folder requester of the font setup (mode 3 of the
// framework's file requester): the folder chosen, starting in `start`,
// written into `folder` (`size` bytes with the zero); false when cancelled.
bool chooseFontFolder(apphandle app, WindowHandle *parent, const char *title, const char *text, const char *start,
                      char *folder, int32_t size);

}  // extern "C"

// Collects the pairs of a variable-argument tag form into `tags`; a pair
// dropped for want of room is reported on the framework's debug output under
// the function's name with `number`, the size the form's text counts
// (TAGARRAY_SIZE items, or the TAGARRAY_SIZE - 1 pairs before the end).
#define COLLECT_TAGS_COUNTED(tags, last, app, name, number) \
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, last, TV_dprintf(app, name " buffer overflow %d\n", number))
#define COLLECT_TAGS(tags, last, app, name) COLLECT_TAGS_COUNTED(tags, last, app, name, TAGARRAY_SIZE)

namespace talvenor::disp {

// The application a record of the library was made on; none for no record.
template <class Record>
apphandle appOf(const Record *record) {
  return record ? record->app : nullptr;
}

// A pointer carried as a tag's data.
template <class T>
uintptr_t word(T *pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}

// The data of a tag of a list (NULL is an empty list), or `otherwise` when
// the list does not hold the tag.
inline uintptr_t tagData(const TagItem *tags, uint32_t tag, uintptr_t otherwise = 0) {
  const TagItem *item = TV_FindTagItem(tag, tags);
  return item ? item->ti_Data : otherwise;
}

// Whether an output writes PDF or PostScript rather than pixels.
inline bool isVector(const TVD_Output &output) {
  return output.kind == TVD_OUTPUT_PDF || output.kind == TVD_OUTPUT_POSTSCRIPT;
}

// A 64-bit sum or product pinned to the 32-bit range: coordinates near its
// ends stay at the ends rather than wrap to the other side of the plane.
inline int32_t clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Path elements are packed without alignment, so every access copies bytes.
template <class T>
T readAt(const uint8_t *at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void writeAt(uint8_t *at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// A point or a vector, in device or document units.
struct Point {
  double x, y;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(double f, Point a) { return {f * a.x, f * a.y}; }
inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

// Subdividing a curve stops here even when the flatness test has not.
// Curves of any extent a 32-bit coordinate space holds are flat long before;
// far larger ones would otherwise take more segments than any walk can emit.
constexpr int kMaxFlattenDepth = 20;

// Whether a cubic may stand as its chord: a chord shorter than about 0.032
// units, or both control points within the tolerance (given squared) of the
// chord's line and projecting onto the chord's own half at their end; all
// in squares. Coordinates too large or not numbers end the subdivision.
inline bool isFlatCubic(Point p0, Point p1, Point p2, Point p3, double tolerance2) {
  const Point c = p3 - p0;
  const double b = dot(c, c);
  if (b < 0.001) return true;
  const double t = tolerance2 * b;
  const double c1 = cross(c, p1 - p0), c2 = cross(c, p3 - p2);
  const double d1 = dot(c, p1 - p0), d2 = dot(c, p3 - p2);
  if (!std::isfinite(b) || !std::isfinite(c1) || !std::isfinite(c2) || !std::isfinite(d1) || !std::isfinite(d2))
    return true;
  return c1 * c1 <= t && c2 * c2 <= t && (d1 >= 0 || d1 * d1 <= t) && (d2 >= 0 || d2 * d2 <= t) && 2 * d1 <= b &&
         2 * d2 <= b;
}

// The element type at the start of an element, and a point stored at `at`.
inline uint16_t typeAt(const uint8_t *at) { return readAt<uint16_t>(at) & TVD_PATH_TYPEMASK; }
inline Point pointAt(const uint8_t *at) { return {readAt<double>(at), readAt<double>(at + sizeof(double))}; }

// The box of a path or point list: empty, or widened by a point.
template <class Record>
void resetBox(Record &r) {
  r.minx = r.miny = TVD_PATH_EMPTYMIN;
  r.maxx = r.maxy = TVD_PATH_EMPTYMAX;
}

template <class Record>
void widenBox(Record &r, Point p) {
  r.minx = std::fmin(r.minx, p.x);
  r.miny = std::fmin(r.miny, p.y);
  r.maxx = std::fmax(r.maxx, p.x);
  r.maxy = std::fmax(r.maxy, p.y);
}

// Memory of a handle held locked for a scope.
class Locked {
 public:
  explicit Locked(MHandle handle) : handle_(handle), data_(static_cast<uint8_t *>(TV_MHLock(handle))) {}
  ~Locked() { TV_MHUnlock(handle_); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  uint8_t *data() const { return data_; }

 private:
  MHandle handle_;
  uint8_t *data_;
};

// The bytes of each element type in one of the two path layouts.
struct ElementSizes {
  uint32_t point, curve, close, other;
};

inline uint32_t elementSizeIn(const ElementSizes &sizes, uint16_t type) {
  switch (type) {
    case TVD_PATH_MOVETO:
    case TVD_PATH_LINETO: return sizes.point;
    case TVD_PATH_CURVETO: return sizes.curve;
    case TVD_PATH_CLOSEPATH: return sizes.close;
    default: return sizes.other;
  }
}

// Bytes of an element of a TVD_Path; 0 for a type that never occurs there.
inline uint32_t elementSize(uint16_t type) {
  constexpr ElementSizes kSizes{TVD_PATH_POINTSIZE, TVD_PATH_CURVESIZE, TVD_PATH_CLOSESIZE, 0};
  return elementSizeIn(kSizes, type);
}

// Bytes of an element of the 32-bit layout; types that never occur in a
// path count as their bare type word.
inline uint32_t oldElementSize(uint16_t type) {
  constexpr ElementSizes kSizes{TVD_OLDPATH_POINTSIZE, TVD_OLDPATH_CURVESIZE, TVD_OLDPATH_OTHERSIZE,
                                TVD_OLDPATH_OTHERSIZE};
  return elementSizeIn(kSizes, type);
}

// The optional commands of the printer drivers, in the order of an output's
// offer flags.
// clang-format off
inline constexpr uint32_t kOptionalCommands[TVD_DRIVEROFFERS] = {
    TVD_CMD_BEGINDOCUMENT,  TVD_CMD_ENDDOCUMENT,  TVD_CMD_BEGINTILE,      TVD_CMD_ENDTILE,
    TVD_CMD_BEGINTHUMBNAIL, TVD_CMD_ENDTHUMBNAIL, TVD_CMD_BEGINPAGE,      TVD_CMD_ENDPAGE,
    TVD_CMD_BEGINOBJECT,    TVD_CMD_ENDOBJECT,    TVD_CMD_BEGINSUBOBJECT, TVD_CMD_ENDSUBOBJECT,
    TVD_CMD_0x34,           TVD_CMD_ENDSTRIP};
// clang-format on

// drivercall.cpp: the next command of a printer or PDF output. Its pairs go
// into the output's driver-call block behind the fixed pairs; what does not
// fit is dropped, with one debug line naming the caller.
class DriverCommand {
 public:
  DriverCommand(TVD_Output &output, const char *caller);
  DriverCommand &add(uint32_t tag, uintptr_t data);
  // A bracket caller's tags under the driver's names; tags the driver has
  // no name for are dropped.
  DriverCommand &addTranslated(const TagItem *tags);
  // Ends the pairs and hands the command to the output's driver (subtype:
  // the drivers that may answer) or its PDF callback: 1 when the answer was
  // not 0.
  int32_t send(uint32_t command, uint32_t subtype);
  // The same, answering what the receiver answered (a PDF callback's
  // 16 bits).
  uintptr_t answer(uint32_t command, uint32_t subtype);

 private:
  TVD_Output &output_;
  const char *caller_;
  int32_t used_, room_;
};

// color.cpp: whether the pen of every 8-bit RGB colour on the output is
// that colour, opaque, in the order of an RGB tile raster: a colour
// composite without negative.
bool rgbPensArePlain(const TVD_Output &output);

// textline.cpp: drops the output's text line with its glyph data use.
void freeTextLine(TVD_Output &output);

// decoration.cpp: forgets the handles a group gathered without drawing
// them (an output closed inside its group).
void dropHandleGroup(TVD_Output &output);

// drivercall.cpp: whether the output's driver offers an optional command
// (false on outputs without a driver); a command to the PDF callback
// without a tag list (0 when it answered 0 or there is none).
bool driverOffers(const TVD_Output &output, uint32_t command);
int32_t callPDF(TVD_Output &output, uint32_t command);

// paint.cpp: what gradients measure on every output: the device path's box,
// each double truncated toward zero; a linear gradient's angle turned as the
// tile turns and mirrors the page (with the output's rotation when bit 0 of
// `relative` is set), 0 to 359,999; a radial gradient's centre, the box's
// middle moved by the offset (document units) taken to the device.
LBBox deviceBox(const TVD_Output &output);
int32_t gradientAngle(const TVD_Output &output, int32_t angle, uint8_t relative);
void radialCentre(const TVD_Output &output, const LBBox &box, int32_t dx, int32_t dy, int32_t *centre);

// rasterpaint.cpp: the device path made the output's clip raster, shaded by
// its mask and laid inside the clip raster it replaces (which the slot still
// holds, saved by the caller); false, with no clip raster in force, when it
// cannot be made.
bool buildClipRaster(TVD_Output &output);

// What a pushing bracket saves on the output's transform stack; the clone
// belongs to the entry.
struct TransformEntry {
  TM2D *transform;
  int32_t rotatex, rotatey;
  int32_t scalex, scaley;
};

// bracket.cpp: sets the per-plate screen requests to none; empties the
// transform stack, freeing the saved clones; the drawing area a screen
// output shows its tile in (the draw context it was given, else its
// window's own); shows a screen output's tile raster in its window.
void clearScreenRequests(TVD_Output &output);
void clearTransformStack(TVD_Output &output);
DrawHandle *screenDrawHandle(const TVD_Output &output);
void showScreenTile(TVD_Output &output);
// The tile raster's picture moved by (dx, dy), each less than its side (the
// kept raster turns as a ring), and the window's picture with it: the
// window moves the pixels it keeps and draws again only what nothing moved
// into. Inside a draw pass, or drawing elsewhere than into the window, the
// whole tile is shown instead.
void scrollScreenTile(TVD_Output &output, int32_t dx, int32_t dy);
// Where the picture's pixel (0, 0) lies in the screen's tile raster.
void screenTileOrigin(const TVD_Output &output, int32_t &x, int32_t &y);
// Frees the screen's work record: the strip's part, the ring, the scratch.
void dropScreenRecord(TVD_Output &output);
// The window a screen output draws into through the window's own draw
// handle; null when it draws elsewhere.
WindowHandle *ownWindow(const TVD_Output &output);
// Gives back the tile raster a screen strip rendering part of a window
// looked into (nothing when none does); the output's work record keeps it.
void endScreenStrip(TVD_Output &output);

// marks.cpp: what a raster printer draws itself: the printer marks around
// the tile, into each strip, and a thumbnail's frame, shadow and label.
void drawPrinterMarks(TVD_Output &output);
void drawThumbnailFrame(TVD_Output &output);

// printsetup.cpp: the "tvps%d" spool file of a PostScript job and its
// removal when the job is not sent; false when it cannot be made.
bool makeSpoolFile(TVD_Output &output);
void discardSpoolFile(TVD_Output &output);

// printsetup.cpp: the printer choices listed (initprintsetup) at their
// first need, unless they are; a choice written into the display's record
// before then stands.
void readPrinterChoices(TVD_Display &display);

// printsetup.cpp: the page the print dialog's record describes, in COORD.
void printRecordPage(const TVD_Print *print, uint16_t &landscape, COORD &width, COORD &height);

// printdialog.cpp: the desktop's page-setup dialog, editing a page format,
// and its print dialog, choosing copies, pages, collating and duplex for a
// page format; true when the user accepted, and only then is anything
// changed.
bool runPageSetupDialog(TVD_Display &display, WindowHandle *parent, TVD_PageFormat &format);
bool runPrintDialog(TVD_Display &display, WindowHandle *parent, const TVD_PageFormat &format,
                    TVD_PrintSettings &settings);

}  // namespace talvenor::disp

#endif
