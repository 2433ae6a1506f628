// Output brackets: documents, tiles, strips, pages, thumbnails and objects
// walked on every kind of output. A tile builds the output's transform from
// its resolution, scale and the tile's rectangle, and gives raster outputs
// the raster they render into; pages, thumbnails and objects save the
// transform and restore it when they close; printer and PDF outputs hear of
// each bracket as a command of the driver protocol. While an output is
// disabled (the gathering pass of a print job) the brackets keep transforms,
// labels and counts as they would otherwise, but send nothing and make no
// raster.
#include <algorithm>
#include <cstring>
#include <span>

#include "TalvenorDisp.h"
#include "TalvenorDisp_testing.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::appOf;

namespace disp = talvenor::disp;
using disp::DriverCommand;
using disp::driverOffers;
using disp::screenDrawHandle;
using disp::TransformEntry;
using disp::word;

constexpr int32_t kInch = TVD_COORD_PER_INCH;
constexpr int32_t kThousandths = 1000;
constexpr int32_t kDefaultMarkOffset = 127000;  // 5 points
constexpr int32_t kDefaultMarkLength = 508000;  // 20 points
constexpr uint16_t kOpaque = 10000;
constexpr uint32_t kPostScript = MODSUB_PRINTER_POSTSCRIPT;
constexpr uint32_t kRaster = MODSUB_PRINTER_RASTER;
constexpr uint32_t kEither = MODSUB_PRINTER_POSTSCRIPT | MODSUB_PRINTER_RASTER;

bool isPostScript(const TVD_Output &o) { return o.kind == TVD_OUTPUT_POSTSCRIPT; }
bool isRasterPrinter(const TVD_Output &o) { return o.kind == TVD_OUTPUT_RASTERPRINTER; }
bool isPDF(const TVD_Output &o) { return o.kind == TVD_OUTPUT_PDF; }
bool rendersStrips(const TVD_Output &o) { return isRasterPrinter(o) || o.kind == TVD_OUTPUT_BITMAP; }

// An optional command the output's PostScript driver offers.
bool postScriptOffers(const TVD_Output &o, uint32_t command) { return isPostScript(o) && driverOffers(o, command); }

// Coordinates from callers may lie anywhere in their range: differences
// and negations saturate instead of wrapping.
COORD minus(COORD a, COORD b) { return TV_DoubleToCoord(double(a) - double(b)); }
COORD plus(COORD a, COORD b) { return TV_DoubleToCoord(double(a) + double(b)); }
COORD negated(COORD value) { return minus(0, value); }

// ------------------------------------------------------------ transform stack

bool pushTransform(TVD_Output &o) {
  TM2D *clone = TV_CloneTM2D(o.transform);
  if (!clone) return false;
  const TransformEntry entry{clone, o.rotatex, o.rotatey, o.scalex, o.scaley};
  if (TV_PushStack(o.transformstack, &entry)) return true;
  TV_FreeTM2D(clone);
  return false;
}

// Ends a bracket that pushed; an end without its begin finds nothing. Text
// set up at another scale or angle must be set up again.
void popohtm(TVD_Output &o) {
  TransformEntry entry{};
  if (!TV_PopStack(o.transformstack, &entry)) return;
  TV_CopyTM2D(o.transform, entry.transform);
  TV_FreeTM2D(entry.transform);
  if (entry.scalex != o.scalex || entry.scaley != o.scaley || entry.rotatex != o.rotatex || entry.rotatey != o.rotatey)
    closecurrentfont(&o);
  o.scalex = entry.scalex;
  o.scaley = entry.scaley;
  o.rotatex = entry.rotatex;
  o.rotatey = entry.rotatey;
}

// ------------------------------------------------------------------ tag values

// A tile's scale arrives in thousandths; the output keeps millionths.
int32_t millionths(uintptr_t thousandths) {
  return TV_DoubleToCoord(static_cast<double>(static_cast<int32_t>(thousandths)) * kThousandths);
}

void readScreenRequests(TVD_Output &o, const TVD_ScreenRequest *requests) {
  if (!requests) return;
  for (int i = 0; i < TVD_SCREENS; ++i) {
    if (requests[i].frequencygiven) o.screenrequests[i].frequency = requests[i].frequency;
    if (requests[i].anglegiven) o.screenrequests[i].angle = requests[i].angle;
  }
}

// The plate a tile or a thumbnail is printed for; false for another tag.
bool readPlateTag(TVD_Output &o, uint32_t tag, uintptr_t data) {
  switch (tag) {
    case BRKTAG_ColorMode: o.colormode = static_cast<int16_t>(data); return true;
    case BRKTAG_Knockout: o.knockout = static_cast<uint16_t>(data); return true;
    case BRKTAG_PlateName:
      // The name comes from the document: it is cut to the field.
      if (const auto *name = reinterpret_cast<const char *>(data); name && name[0])
        TV_strncpy(o.platename, name, TVD_PLATENAME_SIZE - 1);
      return true;
    case BRKTAG_Separation: o.separation = static_cast<int16_t>(data); return true;
    case BRKTAG_Screens:
      if (rendersStrips(o)) readScreenRequests(o, reinterpret_cast<const TVD_ScreenRequest *>(data));
      return true;
    default: return false;
  }
}

void readTileTag(TVD_Output &o, uint32_t tag, uintptr_t data) {
  if (readPlateTag(o, tag, data)) return;
  const auto value = static_cast<int32_t>(data);
  switch (tag) {
    case BRKTAG_Gathering: o.enabled = value ? 0 : 1; break;
    case BRKTAG_Left: o.tileleft = value; break;
    case BRKTAG_Top: o.tiletop = value; break;
    case BRKTAG_Right: o.tileright = value; break;
    case BRKTAG_Bottom: o.tilebottom = value; break;
    case BRKTAG_ScaleX: o.scalex = o.tilescalex = millionths(data); break;
    case BRKTAG_ScaleY: o.scaley = o.tilescaley = millionths(data); break;
    case BRKTAG_Marks: o.marks = static_cast<uint16_t>(data); break;
    case BRKTAG_Mirror: o.mirror = static_cast<uint16_t>(data); break;
    case BRKTAG_Negative: o.negative = static_cast<uint16_t>(data); break;
    case BRKTAG_MarkOffset: o.markoffset = value; break;
    case BRKTAG_MarkLength: o.marklength = value; break;
  }
}

void readThumbnailTag(TVD_Output &o, uint32_t tag, uintptr_t data) {
  if (readPlateTag(o, tag, data)) return;
  const auto value = static_cast<int32_t>(data);
  switch (tag) {
    case BRKTAG_Title:
      if (const auto *label = reinterpret_cast<const char *>(data); label && label[0]) {
        TV_FreeString(o.thumblabel);
        o.thumblabel = TV_DuplicateString(o.app, label);
      }
      break;
    case BRKTAG_Left: o.cellleft = value; break;
    case BRKTAG_Top: o.celltop = value; break;
    case BRKTAG_Right: o.cellright = value; break;
    case BRKTAG_Bottom: o.cellbottom = value; break;
  }
}

template <class Read>
void readTags(TVD_Output &o, const TagItem *tags, Read read) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) read(o, item->ti_Tag, item->ti_Data);
}

// ------------------------------------------------------------------ documents

// The title converted from the caller's counted text, cut to the field.
void setJobTitle(TVD_Output &o, const TagItem *tags) {
  std::memset(o.jobtitle, 0, sizeof o.jobtitle);
  if (const auto *counted = reinterpret_cast<const uint8_t *>(talvenor::disp::tagData(tags, BRKTAG_Title))) {
    uint32_t length = 0;
    std::memcpy(&length, counted, sizeof length);
    TV_UnicodeToNativeBuffer(o.app, o.jobtitle, sizeof o.jobtitle, counted + sizeof length,
                             static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)), 0);
    o.jobtitle[sizeof o.jobtitle - 1] = 0;
  }
  if (o.progress && o.jobtitle[0]) {
    const TagItem title[] = {{PROGREQ_Title, word(o.jobtitle)}, {TAG_END, 0}};
    TV_SetProgressRequesterAttrA(o.progress, title);
  }
}

// A gathering pass counts the tiles of a PostScript job in a new page list.
void startPageList(TVD_Output &o) {
  TV_FreeList(o.pages);
  o.pages = TV_CreateListA(o.app, nullptr);
}

void countTile(TVD_Output &o) {
  if (!o.pages) return;
  const TagItem tail[] = {{NODEATTR_AddTail, word(o.pages)}, {TAG_END, 0}};
  TV_CreateNodeA(o.app, 0, tail);
}

// ---------------------------------------------------------------------- tiles

void resetTile(TVD_Output &o) {
  o.rotatex = o.rotatey = 0;
  o.marks = o.mirror = o.negative = 0;
  o.markoffset = kDefaultMarkOffset;
  o.marklength = kDefaultMarkLength;
  // Colour spaces 1 and 2 start on the grey composite.
  o.colormode = o.colorspace != 1 && o.colorspace != TVD_COLORSPACE_GREY ? TVD_COLORMODE_COLOR : TVD_COLORMODE_GREY;
  o.knockout = 0;
  o.platename[0] = 0;
  o.separation = TVD_SEPARATION_NONE;
  o.scalex = o.scaley = o.tilescalex = o.tilescaley = TVD_SCALE_ONE;
  o.tileleft = o.tiletop = o.tileright = o.tilebottom = 0;
  if (o.kind == TVD_OUTPUT_BITMAP) disp::clearScreenRequests(o);
}

// Document units to device pixels at the tile's scale: a document point p
// lands at resolution / inch * (scale * p - page origin) - device offset.
void buildTileTransform(TVD_Output &o) {
  TM2D *t = o.transform;
  TV_InitTM2D(t);
  disp::clearTransformStack(o);
  TV_TranslateTM2D(t, negated(o.deviceoffsetx), negated(o.deviceoffsety));
  TV_ScaleTM2D(t, o.xresolution, kInch, o.yresolution, kInch);
  TV_TranslateTM2D(t, negated(o.pageleft), negated(o.pagetop));
  TV_ScaleTM2D(t, o.scalex, TVD_SCALE_ONE, o.scaley, TVD_SCALE_ONE);
}

// The area of a tile across by down that falls off a page pw by ph.
double areaCutOff(double across, double down, double pw, double ph) {
  const double ox = std::max(0.0, across - pw), oy = std::max(0.0, down - ph);
  return ((across - ox) * oy + down * ox) / kInch;
}

// The tile is turned a quarter when that cuts off strictly less of it than
// the page's own orientation does. Also answers the tile's device extent.
int16_t tileOrientation(const TVD_Output &o, COORD &dx, COORD &dy) {
  const COORD w = std::max(0, minus(o.tileright, o.tileleft)), h = std::max(0, minus(o.tilebottom, o.tiletop));
  TV_DeltaApplyTM2D(o.transform, &dx, &dy, w, h);
  const double across = double(o.scalex) * w / TVD_SCALE_ONE, down = double(o.scaley) * h / TVD_SCALE_ONE;
  const double upright = areaCutOff(across, down, o.pagewidth, o.pageheight);
  const double turned = areaCutOff(down, across, o.pagewidth, o.pageheight);
  const int16_t landscape = o.landscape ? 1 : 0;
  return turned < upright ? static_cast<int16_t>(1 - landscape) : landscape;
}

// A tile smaller than the device page lies in its middle.
void centreTile(TVD_Output &o, COORD dx, COORD dy) {
  const int32_t available[2] = {o.orientation ? o.pixelheight : o.pixelwidth,
                                o.orientation ? o.pixelwidth : o.pixelheight};
  COORD x = dx > 0 && dx < available[0] ? (available[0] - dx) >> 1 : 0;
  COORD y = dy > 0 && dy < available[1] ? (available[1] - dy) >> 1 : 0;
  if (!x && !y) return;
  COORD mappedx = 0, mappedy = 0;
  TV_InverseApplyTM2D(o.transform, &mappedx, &mappedy, x, y);
  x = o.orientation ? mappedy : mappedx;
  y = o.orientation ? mappedx : mappedy;
  TV_TranslateTM2D(o.transform, x, y);
}

// Printers and PDF place the tile's corner at the page's; windows pass the
// negated scroll position, which moves the other way.
void placeTile(TVD_Output &o) {
  if (!o.tileleft && !o.tiletop) return;
  if (isPDF(o) || isPostScript(o) || isRasterPrinter(o))
    TV_TranslateTM2D(o.transform, negated(o.tileleft), negated(o.tiletop));
  else
    TV_TranslateTM2D(o.transform, o.tileleft, o.tiletop);
}

// A raster printer turns and mirrors the tile itself, and starts at its top.
void turnRasterTile(TVD_Output &o) {
  o.stripx = o.stripy = 0;
  const COORD back = minus(o.tileleft, o.tileright);
  if (o.orientation == 1) {
    TV_RotateTM2D(o.transform, 90, 1, 90, 1, 0, 0);
    o.rotatex += 90000;
    o.rotatey += 90000;
    TV_TranslateTM2D(o.transform, back, 0);
  }
  if (o.mirror) {
    TV_RotateTM2D(o.transform, 0, 1, 180, 1, 0, 0);
    o.rotatey += 180000;
    TV_TranslateTM2D(o.transform, back, 0);
  }
}

void freeTileRasters(TVD_Output &o) {
  for (zz_raster **raster : {&o.tileraster, &o.clipraster, &o.patternraster, &o.gradientraster}) {
    zz_raster_free(*raster);
    *raster = nullptr;
  }
}

uint16_t rasterKindOf(uint16_t colorspace) {
  switch (colorspace) {
    case TVD_COLORSPACE_RGB: return TVD_RASTER_RGB;
    case TVD_COLORSPACE_CMYK: return TVD_RASTER_CMYK;
    case 5:  // a raster driver's own 24-bit space
      return TVD_RASTER_BGR;
    default: return TVD_RASTER_GREY;
  }
}

void forgetRing(TVD_Output &o);

// The raster kept across tiles while its size stays; the pens start white.
void prepareTileRaster(TVD_Output &o, int32_t width, int32_t height, uint16_t kind, int16_t alpha) {
  const zz_raster *kept = o.tileraster;
  if (kept && (kept->width != width || kept->height != height)) freeTileRasters(o);
  if (o.tileraster) {
    o.rasterfresh = 0;
  } else {
    o.tileraster = zz_raster_new(o.app, kind, alpha, width, height);
    forgetRing(o);
  }
  get_pen_from_uems_cmyk(&o, 0, 0, 0, 0, kOpaque, &o.pen);
  o.backpen = o.pen;
}

int32_t drawAttr(DrawHandle *draw, uint32_t tag) {
  return std::max<int32_t>(0, static_cast<int16_t>(TV_GetDrawAttr(draw, tag)));
}

// A window's strip renders only what the window's clip lets show while it
// is drawn: the rest of the kept tile raster is the picture already shown,
// which the tile's end copies again. The part is rendered into a raster
// over the part's pixels, with the transform moved by the part's corner,
// so that every drawing routine stops at its edges as at the tile's. A
// raster just made is rendered whole, having no picture yet.
//
// The kept raster of a screen is a ring: a scroll turns its origin and
// moves no pixel, so that a step costs what its strip costs. The
// picture's pixel (x, y) lies at column (x + originx) mod width and row
// (y + originy) mod height of the raster. A part that runs across the
// ring's edges is rendered in a scratch raster and copied into the ring
// piece by piece; a whole render, or a part too large for the scratch to
// pay, first turns the pixels back to origin 0. The output's work record
// keeps the whole raster while a part is rendered, and the ring's origin.
struct ScreenPart {
  zz_raster *whole;
  zz_raster part;
  int32_t originx, originy;
  const uint8_t *ringdata;  // the raster's pixels the origin belongs to
  uint8_t *scratch;
  size_t scratchsize;
  int32_t partleft, parttop;  // the picture's corner of a part in scratch
  bool apart;
};

ScreenPart *screenPart(TVD_Output &o) {
  if (!o.work) o.work = TV_MAlloc(o.app, sizeof(ScreenPart));
  return static_cast<ScreenPart *>(o.work);
}

void forgetRing(TVD_Output &o) {
  if (auto *record = static_cast<ScreenPart *>(o.work)) record->ringdata = nullptr;
}

// The origin of the ring over `r`: none for a raster the record's origin
// was not turned for (one made or handed in since).
struct RingOrigin {
  int32_t x = 0, y = 0;
};

RingOrigin ringOrigin(const TVD_Output &o, const zz_raster &r) {
  const auto *record = static_cast<const ScreenPart *>(o.work);
  if (!record || !r.data || record->ringdata != r.data || record->originx >= r.width || record->originy >= r.height)
    return {};
  return {record->originx, record->originy};
}

// A rectangle of the picture where it lies in the ring: its corner in the
// picture and in the raster, and its size.
struct RingPiece {
  int32_t x, y, px, py, width, height;
};

struct RingPieces {
  RingPiece piece[4];
  int count = 0;
};

// The picture's rectangle [left, right) x [top, bottom), inside the raster,
// in at most four pieces that do not cross the ring's edges.
RingPieces ringPieces(const zz_raster &r, RingOrigin origin, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  struct Span {
    int32_t at, to, length;
  };
  const auto spans = [](int32_t from, int32_t end, int32_t shift, int32_t size, Span out[2]) {
    const int32_t to = (from + shift) % size;
    const int32_t first = std::min(end - from, size - to);
    out[0] = {from, to, first};
    if (first == end - from) return 1;
    out[1] = {from + first, 0, end - from - first};
    return 2;
  };
  RingPieces pieces;
  if (right <= left || bottom <= top) return pieces;
  Span columns[2], rows[2];
  const int across = spans(left, right, origin.x, r.width, columns);
  const int down = spans(top, bottom, origin.y, r.height, rows);
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i)
      pieces.piece[pieces.count++] = {columns[i].at, rows[j].at,        columns[i].to,
                                      rows[j].to,    columns[i].length, rows[j].length};
  return pieces;
}

uint8_t *ringPixel(const zz_raster &r, int32_t px, int32_t py) {
  return r.data + static_cast<size_t>(py) * static_cast<size_t>(r.rowbytes) + static_cast<size_t>(px) * r.bytesperpixel;
}

// Copies the picture's rectangle between the ring and a packed buffer of
// its rows (`out` true: from the ring into the buffer).
void copyRingRect(const zz_raster &r, RingOrigin origin, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  uint8_t *buffer, size_t rowbytes, bool out) {
  const RingPieces pieces = ringPieces(r, origin, left, top, right, bottom);
  for (const RingPiece &p : std::span(pieces.piece, static_cast<size_t>(pieces.count))) {
    const size_t bytes = static_cast<size_t>(p.width) * r.bytesperpixel;
    for (int32_t row = 0; row < p.height; ++row) {
      uint8_t *ring = ringPixel(r, p.px, p.py + row);
      uint8_t *packed =
          buffer + static_cast<size_t>(p.y - top + row) * rowbytes + static_cast<size_t>(p.x - left) * r.bytesperpixel;
      if (out)
        std::memcpy(packed, ring, bytes);
      else
        std::memcpy(ring, packed, bytes);
    }
  }
}

// The scratch rows for `bytes`, grown when short; null when memory is.
uint8_t *scratchOf(TVD_Output &o, ScreenPart &record, size_t bytes) {
  if (record.scratchsize >= bytes) return record.scratch;
  auto *grown = static_cast<uint8_t *>(TV_MAlloc(o.app, bytes));
  if (!grown) return nullptr;
  TV_MFree(record.scratch);
  record.scratch = grown;
  record.scratchsize = bytes;
  return grown;
}

void setRingOrigin(ScreenPart &record, const zz_raster &r, int32_t x, int32_t y) {
  record.originx = x;
  record.originy = y;
  record.ringdata = r.data;
}

// The ring's pixels back in the picture's order, origin 0: into new rows
// when memory allows, else turned in place.
void straightenRing(TVD_Output &o, zz_raster &r) {
  const RingOrigin origin = ringOrigin(o, r);
  if (!origin.x && !origin.y) return;
  auto *record = static_cast<ScreenPart *>(o.work);
  const size_t rowbytes = static_cast<size_t>(r.rowbytes), total = rowbytes * static_cast<size_t>(r.height);
  if (auto *rows = static_cast<uint8_t *>(TV_MAlloc(o.app, total))) {
    copyRingRect(r, origin, 0, 0, r.width, r.height, rows, rowbytes, true);
    TV_MFree(r.data);
    r.data = rows;
  } else {
    std::rotate(r.data, r.data + static_cast<size_t>(origin.y) * rowbytes, r.data + total);
    const size_t used = static_cast<size_t>(r.width) * r.bytesperpixel;
    for (int32_t y = 0; y < r.height; ++y) {
      uint8_t *row = ringPixel(r, 0, y);
      std::rotate(row, row + static_cast<size_t>(origin.x) * r.bytesperpixel, row + used);
    }
  }
  setRingOrigin(*record, r, 0, 0);
}

void moveTransforms(TVD_Output &o, double dx, double dy) {
  for (TM2D *transform : {o.transform, o.basetransform}) {
    double values[6] = {};
    TV_GetTM2DF(transform, values);
    values[4] += dx;
    values[5] += dy;
    TV_SetTM2DF(transform, values);
  }
}

// The picture moved within its raster, overlap-safe: rows are taken from
// the side the picture moves away from. The band it leaves keeps its pixels.
void movePicture(zz_raster &r, int32_t dx, int32_t dy) {
  const int32_t rows = r.height - std::abs(dy);
  const size_t bytes = static_cast<size_t>(r.width - std::abs(dx)) * r.bytesperpixel;
  const int32_t fromx = dx < 0 ? -dx : 0, tox = dx > 0 ? dx : 0;
  const int32_t fromy = dy < 0 ? -dy : 0, toy = dy > 0 ? dy : 0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t row = dy > 0 ? rows - 1 - i : i;
    std::memmove(ringPixel(r, tox, toy + row), ringPixel(r, fromx, fromy + row), bytes);
  }
}

// The picture moves by (dx, dy), each less than the raster's side: the
// ring's origin turns the other way. The band the move uncovers keeps its
// old pixels, as a move in place leaves them: they go by the scratch rows
// to where the band lies after the turn. A part being rendered, or a ring
// without scratch, is moved in place.
void turnRing(TVD_Output &o, zz_raster &r, int32_t dx, int32_t dy) {
  if (!dx && !dy) return;
  ScreenPart *record = o.kind == TVD_OUTPUT_SCREEN ? screenPart(o) : nullptr;
  if (!record || record->whole) {
    movePicture(r, dx, dy);
    return;
  }
  const int32_t w = r.width, h = r.height;
  struct Band {
    int32_t left, top, right, bottom;
    size_t rowbytes, at;
  };
  Band bands[2] = {};
  int count = 0;
  if (dy) bands[count++] = dy > 0 ? Band{0, 0, w, dy, 0, 0} : Band{0, h + dy, w, h, 0, 0};
  if (dx) {
    const int32_t top = std::max(dy, 0), bottom = h + std::min(dy, 0);
    bands[count++] = dx > 0 ? Band{0, top, dx, bottom, 0, 0} : Band{w + dx, top, w, bottom, 0, 0};
  }
  size_t bytes = 0;
  for (Band &band : std::span(bands, static_cast<size_t>(count))) {
    band.rowbytes = static_cast<size_t>(band.right - band.left) * r.bytesperpixel;
    band.at = bytes;
    bytes += band.rowbytes * static_cast<size_t>(band.bottom - band.top);
  }
  uint8_t *saved = scratchOf(o, *record, bytes);
  if (!saved) {
    straightenRing(o, r);
    movePicture(r, dx, dy);
    return;
  }
  const RingOrigin before = ringOrigin(o, r);
  for (const Band &band : std::span(bands, static_cast<size_t>(count)))
    copyRingRect(r, before, band.left, band.top, band.right, band.bottom, saved + band.at, band.rowbytes, true);
  setRingOrigin(*record, r, ((before.x - dx) % w + w) % w, ((before.y - dy) % h + h) % h);
  const RingOrigin after = ringOrigin(o, r);
  for (const Band &band : std::span(bands, static_cast<size_t>(count)))
    copyRingRect(r, after, band.left, band.top, band.right, band.bottom, saved + band.at, band.rowbytes, false);
}

void limitScreenStrip(TVD_Output &o) {
  zz_raster *whole = o.tileraster;
  auto *window = talvenor::disp::ownWindow(o);
  if (!whole || !whole->data) return;
  const auto *clip = window && !o.rasterfresh
                         ? reinterpret_cast<const WinRect *>(TV_GetWindowAttr(window, WINATTR_ClipBounds))
                         : nullptr;
  if (!clip) {
    straightenRing(o, *whole);
    return;
  }
  const int32_t left = std::clamp<int32_t>(clip->left, 0, whole->width);
  const int32_t top = std::clamp<int32_t>(clip->top, 0, whole->height);
  const int32_t right = std::clamp<int32_t>(int32_t{clip->right} + 1, left, whole->width);
  const int32_t bottom = std::clamp<int32_t>(int32_t{clip->bottom} + 1, top, whole->height);
  if (left == 0 && top == 0 && right == whole->width && bottom == whole->height) {
    straightenRing(o, *whole);
    return;
  }
  ScreenPart *record = screenPart(o);
  if (!record || record->whole) return;
  record->part = *whole;
  record->part.width = right - left;
  record->part.height = bottom - top;
  RingOrigin origin = ringOrigin(o, *whole);
  RingPieces pieces = ringPieces(*whole, origin, left, top, right, bottom);
  if (pieces.count > 1) {
    // A part of at most half the picture is rendered apart and copied in;
    // a larger one pays less for turning the ring back.
    const size_t rowbytes = (static_cast<size_t>(record->part.width) * whole->bytesperpixel + 3) & ~size_t{3};
    const size_t bytes = rowbytes * static_cast<size_t>(record->part.height);
    uint8_t *scratch = 2 * bytes <= static_cast<size_t>(whole->rowbytes) * static_cast<size_t>(whole->height)
                           ? scratchOf(o, *record, bytes)
                           : nullptr;
    if (scratch) {
      copyRingRect(*whole, origin, left, top, right, bottom, scratch, rowbytes, true);
      record->part.data = scratch;
      record->part.rowbytes = static_cast<int32_t>(rowbytes);
      record->partleft = left;
      record->parttop = top;
      record->apart = true;
    } else {
      straightenRing(o, *whole);
      origin = {};
      pieces = ringPieces(*whole, origin, left, top, right, bottom);
    }
  }
  if (!record->apart)
    record->part.data = pieces.count ? ringPixel(*whole, pieces.piece[0].px, pieces.piece[0].py) : whole->data;
  record->whole = whole;
  o.tileraster = &record->part;
  o.stripx = left;
  o.stripy = top;
  o.stripwidth = record->part.width;
  o.stripheight = record->part.height;
  moveTransforms(o, -left, -top);
}

int32_t startEnabledTile(TVD_Output &o, const TagItem *tags) {
  o.rasterfresh = 1;
  if (rendersStrips(o)) {
    prepareTileRaster(o, o.stripwidth, o.stripheight, rasterKindOf(o.colorspace), o.alpha);
    if (isRasterPrinter(o) && driverOffers(o, TVD_CMD_BEGINTILE))
      return DriverCommand(o, "TVD_BeginTileOutput").addTranslated(tags).send(TVD_CMD_BEGINTILE, kRaster);
  } else if (o.kind == TVD_OUTPUT_SCREEN) {
    DrawHandle *draw = screenDrawHandle(o);
    prepareTileRaster(o, drawAttr(draw, DRAWATTR_Width), drawAttr(draw, DRAWATTR_Height), TVD_RASTER_RGB, 0);
  } else if (postScriptOffers(o, TVD_CMD_BEGINTILE)) {
    return DriverCommand(o, "TVD_BeginTileOutput")
        .add(DRVTAG_Landscape, static_cast<uint16_t>(o.orientation))
        .addTranslated(tags)
        .send(TVD_CMD_BEGINTILE, kPostScript);
  }
  return 1;
}

// A bitmap output's tile goes into its bitmap row by row.
void writeTileToBitmap(TVD_Output &o) {
  const zz_raster *r = o.tileraster;
  if (!r || !o.bitmap) return;
  const auto width = static_cast<uint16_t>(std::min(r->width, int32_t{UINT16_MAX}));
  const int32_t rows = std::min(r->height, int32_t{UINT16_MAX});
  for (int32_t y = 0; y < rows; ++y)
    TVD_WriteBitmapRowA(o.bitmap, 0, static_cast<uint16_t>(y), width, r->data + static_cast<size_t>(y) * r->rowbytes);
}

// --------------------------------------------------------------------- objects

// An object or sub-object command; a PostScript driver without the command
// is given its fallback when it offers that.
int32_t sendObjectCommand(TVD_Output &o, uint32_t command, uint32_t fallback, const char *caller) {
  if (!o.enabled) return 1;
  if (isPDF(o)) return disp::callPDF(o, command);
  if (postScriptOffers(o, command)) return DriverCommand(o, caller).send(command, kPostScript);
  if (fallback && postScriptOffers(o, fallback)) return DriverCommand(o, caller).send(fallback, kPostScript);
  return 1;
}

int32_t beginObject(TVD_Output *o, uint32_t command, uint32_t fallback, const char *caller) {
  if (!o || !pushTransform(*o)) return 0;
  const int32_t result = sendObjectCommand(*o, command, fallback, caller);
  if (!result) popohtm(*o);
  return result;
}

int32_t endObject(TVD_Output *o, uint32_t command, uint32_t fallback, const char *caller) {
  if (!o) return 0;
  const int32_t result = sendObjectCommand(*o, command, fallback, caller);
  popohtm(*o);
  return result;
}

}  // namespace

namespace talvenor::disp {

void clearScreenRequests(TVD_Output &o) {
  for (TVD_ScreenAttr &request : o.screenrequests) request = {TVD_NOTSET, TVD_NOTSET, 0, 0, {}};
}

void clearTransformStack(TVD_Output &o) {
  for (TransformEntry entry{}; TV_PopStack(o.transformstack, &entry);) TV_FreeTM2D(entry.transform);
}

void endScreenStrip(TVD_Output &o) {
  auto *record = static_cast<ScreenPart *>(o.work);
  if (o.kind != TVD_OUTPUT_SCREEN || !record || !record->whole) return;
  o.tileraster = record->whole;
  record->whole = nullptr;
  if (record->apart) {
    const zz_raster &part = record->part;
    copyRingRect(*o.tileraster, ringOrigin(o, *o.tileraster), record->partleft, record->parttop,
                 record->partleft + part.width, record->parttop + part.height, part.data,
                 static_cast<size_t>(part.rowbytes), false);
    record->apart = false;
  }
  moveTransforms(o, o.stripx, o.stripy);
  o.stripx = o.stripy = 0;
}

void dropScreenRecord(TVD_Output &o) {
  if (auto *record = static_cast<ScreenPart *>(o.work)) TV_MFree(record->scratch);
  TV_MFree(o.work);
  o.work = nullptr;
}

DrawHandle *screenDrawHandle(const TVD_Output &o) {
  if (o.drawcontext) return static_cast<DrawHandle *>(o.drawcontext);
  return reinterpret_cast<DrawHandle *>(TV_GetWindowAttr(static_cast<WindowHandle *>(o.window), WINATTR_DrawHandle));
}

// The ring's pieces, each where the picture has it.
void showScreenTile(TVD_Output &o) {
  const zz_raster *r = o.tileraster;
  if (!r || !r->data) return;
  const RingPieces pieces = ringPieces(*r, ringOrigin(o, *r), 0, 0, std::min(r->width, int32_t{INT16_MAX}),
                                       std::min(r->height, int32_t{INT16_MAX}));
  for (const RingPiece &p : std::span(pieces.piece, static_cast<size_t>(pieces.count)))
    TV_DrawRGB(screenDrawHandle(o), static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
               static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height), static_cast<uint32_t>(r->rowbytes),
               ringPixel(*r, p.px, p.py));
}

WindowHandle *ownWindow(const TVD_Output &o) {
  auto *window = static_cast<WindowHandle *>(o.window);
  if (!window || o.kind != TVD_OUTPUT_SCREEN) return nullptr;
  if (o.drawcontext && o.drawcontext != reinterpret_cast<void *>(TV_GetWindowAttr(window, WINATTR_DrawHandle)))
    return nullptr;
  return window;
}

void scrollScreenTile(TVD_Output &o, int32_t dx, int32_t dy) {
  zz_raster *r = o.tileraster;
  auto *window = ownWindow(o);
  if (!r || !r->data) return;
  turnRing(o, *r, dx, dy);
  // In a draw pass the window clip's bounds are known: the pass paints.
  if (!window || TV_GetWindowAttr(window, WINATTR_ClipBounds)) {
    showScreenTile(o);
    return;
  }
  TV_MoveWindowPixels(screenDrawHandle(o), 0, 0, static_cast<int16_t>(std::min(r->width, int32_t{INT16_MAX}) - 1),
                      static_cast<int16_t>(std::min(r->height, int32_t{INT16_MAX}) - 1), static_cast<int16_t>(dx),
                      static_cast<int16_t>(dy));
}

void screenTileOrigin(const TVD_Output &o, int32_t &x, int32_t &y) {
  const RingOrigin origin = o.tileraster ? ringOrigin(o, *o.tileraster) : RingOrigin{};
  x = origin.x;
  y = origin.y;
}

}  // namespace talvenor::disp

void TVD_TestScreenTileOrigin(const TVD_Output *output, int32_t *x, int32_t *y) {
  int32_t ox = 0, oy = 0;
  if (output) talvenor::disp::screenTileOrigin(*output, ox, oy);
  if (x) *x = ox;
  if (y) *y = oy;
}

// =================================================================== documents

int32_t TVD_BeginDocumentOutputA(TVD_Output *output, const TagItem *tags) {
  if (!output) return 0;
  TVD_Output &o = *output;
  setJobTitle(o, tags);
  if (!o.enabled) {
    if (isPostScript(o)) startPageList(o);
    return 1;
  }
  if (postScriptOffers(o, TVD_CMD_BEGINDOCUMENT)) {
    DriverCommand command(o, "TVD_BeginDocumentOutput");
    if (o.pages) command.add(DRVTAG_PageList, word(o.pages));
    return command.addTranslated(tags).send(TVD_CMD_BEGINDOCUMENT, kPostScript);
  }
  if (isRasterPrinter(o) && driverOffers(o, TVD_CMD_BEGINDOCUMENT))
    return DriverCommand(o, "TVD_BeginDocumentOutput").addTranslated(tags).send(TVD_CMD_BEGINDOCUMENT, kRaster);
  return 1;
}

int32_t(TVD_BeginDocumentOutput)(TVD_Output *output, ...) {
  COLLECT_TAGS(tags, output, appOf(output), "TVD_BeginDocumentOutput");
  return TVD_BeginDocumentOutputA(output, tags);
}

int32_t TVD_EndDocumentOutput(TVD_Output *output) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (o.enabled && (isPostScript(o) || isRasterPrinter(o)) && driverOffers(o, TVD_CMD_ENDDOCUMENT))
    return DriverCommand(o, "TVD_EndDocumentOutput").send(TVD_CMD_ENDDOCUMENT, kEither);
  return 1;
}

// ======================================================================= tiles

int32_t TVD_BeginTileOutputA(TVD_Output *output, const TagItem *tags) {
  if (!output) return 0;
  TVD_Output &o = *output;
  closecurrentfont(&o);
  disp::endScreenStrip(o);
  // The faces this tile selects count as used when it first selects one:
  // a tile that selects none (composition's free areas, most redraws of
  // shapes) never reads the clock.
  o.tileunstamped = 1;
  resetTile(o);
  readTags(o, tags, readTileTag);
  buildTileTransform(o);
  if (o.kind != TVD_OUTPUT_SCREEN) {
    COORD dx = 0, dy = 0;
    o.orientation = tileOrientation(o, dx, dy);
    centreTile(o, dx, dy);
  }
  placeTile(o);
  if (isRasterPrinter(o)) turnRasterTile(o);
  TV_CopyTM2D(o.basetransform, o.transform);
  if (!o.enabled) {
    countTile(o);
    o.rasterfresh = 0;
    return 1;
  }
  return startEnabledTile(o, tags);
}

int32_t(TVD_BeginTileOutput)(TVD_Output *output, ...) {
  COLLECT_TAGS(tags, output, appOf(output), "TVD_BeginTileOutput");
  return TVD_BeginTileOutputA(output, tags);
}

int32_t TVD_EndTileOutput(TVD_Output *output) {
  if (!output) return 0;
  TVD_Output &o = *output;
  closecurrentfont(&o);
  disp::endScreenStrip(o);
  if (!o.enabled) return 1;
  if (o.kind == TVD_OUTPUT_SCREEN) {
    talvenor::disp::showScreenTile(o);
  } else if (o.kind == TVD_OUTPUT_BITMAP) {
    writeTileToBitmap(o);
  } else if ((isPostScript(o) || isRasterPrinter(o)) && driverOffers(o, TVD_CMD_ENDTILE)) {
    return DriverCommand(o, "TVD_EndTileOutput").send(TVD_CMD_ENDTILE, kEither);
  }
  return 1;
}

// ====================================================================== strips

int32_t TVD_BeginStripOutput(TVD_Output *output) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (rendersStrips(o) && o.enabled) {
    // Paper white, or transparent where the target keeps alpha.
    get_pen_from_uems_cmyk(&o, 0, 0, 0, 0, o.alpha ? 0 : kOpaque, &o.backpen);
    if (o.tileraster) zz_raster_clear(o.tileraster, &o.backpen);
  } else if (o.kind == TVD_OUTPUT_SCREEN) {
    o.stripx = o.stripy = 0;
    auto *draw = static_cast<DrawHandle *>(o.drawcontext);
    auto *window = static_cast<WindowHandle *>(o.window);
    o.stripwidth =
        draw ? drawAttr(draw, DRAWATTR_Width) : static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_InnerWidth));
    o.stripheight =
        draw ? drawAttr(draw, DRAWATTR_Height) : static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_InnerHeight));
    if (o.enabled) limitScreenStrip(o);
  }
  return 1;
}

// A raster printer's page goes to its driver band by band; every other
// kind's tile is one strip.
int32_t TVD_EndStripOutput(TVD_Output *output, int16_t *more) {
  if (!output) return 0;
  TVD_Output &o = *output;
  disp::endScreenStrip(o);
  if (!isRasterPrinter(o)) {
    if (more) *more = 0;
    return 1;
  }
  int32_t result = 1;
  if (o.enabled && driverOffers(o, TVD_CMD_ENDSTRIP)) {
    if (o.marks) talvenor::disp::drawPrinterMarks(o);
    result = DriverCommand(o, "TVD_EndStripOutput")
                 .add(DRVTAG_Output, word(&o))
                 .add(DRVTAG_ColorSpace, o.colorspace)
                 .add(DRVTAG_PixelWidth, static_cast<uint32_t>(o.stripwidth))
                 .add(DRVTAG_PixelHeight, static_cast<uint32_t>(o.stripheight))
                 .send(TVD_CMD_ENDSTRIP, kRaster);
  }
  o.stripy = plus(o.stripy, o.stripheight);
  if (more) *more = o.stripy < o.pixelheight ? 1 : 0;
  // The next band's rows come up to the top of the raster.
  COORD dx = 0, dy = 0;
  TV_InverseDeltaApplyTM2D(o.transform, &dx, &dy, 0, negated(o.stripheight));
  TV_TranslateTM2D(o.transform, dx, dy);
  return result;
}

// ======================================================================= pages

int32_t TVD_BeginPageOutputA(TVD_Output *output, const TagItem *tags) {
  if (!output) return 0;
  TVD_Output &o = *output;
  if (!pushTransform(o)) return 0;
  COORD x = 0, y = 0;
  readTags(o, tags, [&x, &y](TVD_Output &, uint32_t tag, uintptr_t data) {
    if (tag == BRKTAG_PageX) x = static_cast<COORD>(data);
    if (tag == BRKTAG_PageY) y = static_cast<COORD>(data);
  });
  if (x || y) TV_TranslateTM2D(o.transform, x, y);
  TV_CopyTM2D(o.basetransform, o.transform);
  if (!o.enabled) return 1;
  int32_t result = 1;
  if ((isPDF(o) && o.pdfcallback) || postScriptOffers(o, TVD_CMD_BEGINPAGE))
    result = DriverCommand(o, "TVD_BeginPageOutput").addTranslated(tags).send(TVD_CMD_BEGINPAGE, kPostScript);
  if (!result) popohtm(o);
  return result;
}

int32_t(TVD_BeginPageOutput)(TVD_Output *output, ...) {
  COLLECT_TAGS(tags, output, appOf(output), "TVD_BeginPageOutput");
  return TVD_BeginPageOutputA(output, tags);
}

// A PDF output hears of no page end.
int32_t TVD_EndPageOutput(TVD_Output *output) {
  if (!output) return 0;
  TVD_Output &o = *output;
  int32_t result = 1;
  if (o.enabled && postScriptOffers(o, TVD_CMD_ENDPAGE))
    result = DriverCommand(o, "TVD_EndPageOutput").send(TVD_CMD_ENDPAGE, kPostScript);
  popohtm(o);
  return result;
}

// ================================================================== thumbnails

int32_t TVD_BeginThumbnailOutputA(TVD_Output *output, const TagItem *tags) {
  if (!output) return 0;
  TVD_Output &o = *output;
  TV_FreeString(o.thumblabel);
  o.thumblabel = nullptr;
  if (!pushTransform(o)) return 0;
  o.cellleft = o.celltop = o.cellright = o.cellbottom = 0;
  readTags(o, tags, readThumbnailTag);
  if (o.cellleft || o.celltop) TV_TranslateTM2D(o.transform, o.cellleft, o.celltop);
  if (o.enabled && postScriptOffers(o, TVD_CMD_BEGINTHUMBNAIL) &&
      !DriverCommand(o, "TVD_BeginThumbnailOutput").addTranslated(tags).send(TVD_CMD_BEGINTHUMBNAIL, kPostScript)) {
    popohtm(o);
    return 0;
  }
  return 1;
}

int32_t(TVD_BeginThumbnailOutput)(TVD_Output *output, ...) {
  COLLECT_TAGS(tags, output, appOf(output), "TVD_BeginThumbnailOutput");
  return TVD_BeginThumbnailOutputA(output, tags);
}

// A raster printer frames the thumbnail itself, in the thumbnail's
// coordinates, before they are given up.
int32_t TVD_EndThumbnailOutput(TVD_Output *output) {
  if (!output) return 0;
  TVD_Output &o = *output;
  int32_t result = 1;
  if (o.enabled && postScriptOffers(o, TVD_CMD_ENDTHUMBNAIL))
    result = DriverCommand(o, "TVD_EndThumbnailOutput").send(TVD_CMD_ENDTHUMBNAIL, kPostScript);
  else if (o.enabled && isRasterPrinter(o))
    talvenor::disp::drawThumbnailFrame(o);
  popohtm(o);
  return result;
}

// ===================================================================== objects

int32_t TVD_BeginObjectOutput(TVD_Output *output) {
  return beginObject(output, TVD_CMD_BEGINOBJECT, 0, "TVD_BeginObjectOutput");
}

int32_t TVD_EndObjectOutput(TVD_Output *output) {
  return endObject(output, TVD_CMD_ENDOBJECT, 0, "TVD_EndObjectOutput");
}

int32_t TVD_BeginSubObjectOutput(TVD_Output *output) {
  return beginObject(output, TVD_CMD_BEGINSUBOBJECT, TVD_CMD_BEGINOBJECT, "TVD_BeginSubObjectOutput");
}

int32_t TVD_EndSubObjectOutput(TVD_Output *output) {
  return endObject(output, TVD_CMD_ENDSUBOBJECT, TVD_CMD_ENDOBJECT, "TVD_EndSubObjectOutput");
}

int32_t TVD_BeginSubPath(TVD_Output *) { return 1; }

int32_t TVD_EndSubPath(TVD_Output *) { return 1; }

int32_t savegstate(TVD_Output *output) {
  if (!output) return 0;
  ++output->gsavedepth;
  return 1;
}

int32_t restoregstate(TVD_Output *output) {
  if (!output) return 0;
  --output->gsavedepth;
  return 1;
}
