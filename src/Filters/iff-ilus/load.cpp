// Reading FORM "ILUS": the chunk and form tables, the page-level chunks,
// articles, and the object records with their common and kind records.
// What a chunk acts on is decided by where the reader stands (the current
// article, parent, object and cell), not by how deep the chunk is nested.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "records.h"

namespace talvenor::ilus {

namespace {

// ------------------------------------------------------------- page level

int32_t open_PGDM(IlusLoadState &state, uint32_t size) {
  Fixed<36> r;
  if (!r.read(state, size)) return 0;
  const Quad rect = quadAt(r.bytes + 4), bleed = quadAt(r.bytes + 20);
  return setTags(state, state.target,
                 {{AttrLandscape, r.u32(0) & 1u}, {AttrPageRect, pointer(rect.v)}, {AttrBleed, pointer(bleed.v)}});
}

int32_t open_GRID(IlusLoadState &state, uint32_t size) {
  Fixed<32> r;
  if (!r.read(state, size)) return 0;
  const int32_t grid[7] = {
      static_cast<int32_t>(r.u32(0) & 1u), r.i32(4), r.i32(8), r.i32(12), r.i32(16), r.i32(20), r.i32(24)};
  const uint16_t interval[2] = {r.u16(28), r.u16(30)};
  return setTags(state, state.target, {{AttrGrid, pointer(grid)}, {AttrGridInterval, pointer(interval)}});
}

int32_t open_MRGN(IlusLoadState &state, uint32_t size) {
  Fixed<26> r;
  if (!r.read(state, size)) return 0;
  const Quad margins = quadAt(r.bytes + 4);
  const Columns columns{static_cast<int16_t>(r.u16(20)), r.i32(22)};
  return setTags(state, state.target, {{AttrMargins, pointer(margins.v)}, {AttrColumns, pointer(&columns)}});
}

int32_t readGuides(IlusLoadState &state, uint32_t size, uint32_t tag, int16_t direction) {
  Fixed<8> head;
  if (!head.read(state, size)) return 0;
  const int32_t range[2] = {static_cast<int32_t>(head.u32(0) & 1u), head.i32(4)};
  if (!setTags(state, state.target, {{tag, pointer(range)}})) return 0;
  for (uint32_t remaining = size > 8 ? size - 8 : 0; remaining >= 6; remaining -= 6) {
    Fixed<6> guide;
    if (!guide.read(state, 6)) return 0;
    const int32_t position = guide.i32(2);
    if (!state.writeGuides(state.target, direction, &position, 1)) return 0;
  }
  return 1;
}

int32_t open_HGUI(IlusLoadState &state, uint32_t size) { return readGuides(state, size, AttrHGuideRange, 0); }
int32_t open_VGUI(IlusLoadState &state, uint32_t size) { return readGuides(state, size, AttrVGuideRange, 1); }

int32_t open_ARTIchunk(IlusLoadState &state, uint32_t size) {
  Fixed<12> r;
  if (!r.read(state, size)) return 0;
  if (!state.article) {
    TV_dprintf(state.app, "iff-ilus: an article number outside an article passed over\n");
    return 1;
  }
  return setTags(state, state.article, {{AttrArticleNumber, static_cast<uint32_t>(r.i32(4))}});
}

// ------------------------------------------------------------ nested forms

int32_t open_FORMARTI(IlusLoadState &state, uint32_t size) {
  state.article = state.newArticle(state.target, nullptr);
  if (!state.article) return 0;
  const int32_t read = parse_form(state, size);
  state.article = nullptr;
  return read;
}

int32_t open_FORMWRAP(IlusLoadState &state, uint32_t size) {
  void *object = state.object;
  const int32_t read = parse_form(state, size);
  state.object = object;
  return read;
}

int32_t open_FORMIOBJ(IlusLoadState &state, uint32_t size) {
  void *parent = state.parent, *object = state.object;
  const int32_t read = parse_form(state, size);
  state.parent = parent;
  state.object = object;
  return read;
}

using FormHandler = int32_t (*)(IlusLoadState &, uint32_t);
struct FormEntry {
  uint32_t type;
  FormHandler open;
};

const FormEntry openf_func[] = {
    {kARTI, open_FORMARTI}, {kCTXT, open_FORMCTXT}, {kWRAP, open_FORMWRAP},
    {kIOBJ, open_FORMIOBJ}, {kILBM, open_FORMILBM}, {kAEPS, open_FORMAEPS},
    {kAPDF, open_FORMAPDF}, {kPICT, open_FORMPICT}, {kCELL, open_FORMCELL},
};

// A nested form counts once in the walk that met it, as one chunk.
int32_t open_FORM(IlusLoadState &state, uint32_t size) {
  uint32_t type = 0;
  if (size < 4) return 1;
  if (!iff::readU32(state.file, type)) return 0;
  for (const FormEntry &entry : openf_func) {
    if (entry.type != type) continue;
    const uint32_t done = state.progress.done;
    const int32_t read = entry.open(state, size - 4);
    state.progress.done = done;
    return read;
  }
  return 1;
}

// ---------------------------------------------------- the shared chunks

int32_t open_XDAT(IlusLoadState &state, uint32_t size) { return iff::open_XDAT(state, size, state.object); }

template <int32_t (*Handler)(IlusLoadState &, uint32_t)>
constexpr iff::ChunkHandler own = iff::handler<IlusLoadState, Handler>;

const iff::ChunkEntry openc_func[] = {
    {iff::kFORM, own<open_FORM>},
    {kPGDM, own<open_PGDM>},
    {kGRID, own<open_GRID>},
    {kMRGN, own<open_MRGN>},
    {kVGUI, own<open_VGUI>},
    {kHGUI, own<open_HGUI>},
    {kARTI, own<open_ARTIchunk>},
    {kCTXT, own<open_CTXT>},
    {iff::kCTAG, iff::open_CTAG},
    {iff::kVARI, iff::open_VARI},
    {iff::kREVS, iff::open_REVS},
    {iff::kFILE, iff::open_FILE},
    {iff::kXTND, iff::open_XTND},
    {iff::kNAME, iff::open_NAME},
    {iff::kANNO, iff::open_ANNO},
    {iff::kAUTH, iff::open_AUTH},
    {iff::kCOPY, iff::open__C_b},
    {iff::kVERS, iff::open_VERS},
    {kIOBJ, own<open_IOBJ>},
    {kOBMH, own<open_OBMH>},
    {kBODY, own<open_BODY>},
    {kPICT, own<open_PICT>},
    {kCELL, own<open_CELL>},
    {iff::kXDAT, own<open_XDAT>},
    {0, nullptr},
};

// ------------------------------------------------------- common records

int32_t read_RT(IlusLoadState &state, uint32_t size) {
  Fixed<20> r;
  if (!r.read(state, size)) return 0;
  const int32_t angles[2] = {r.i32(4), r.i32(8)}, centre[2] = {r.i32(12), r.i32(16)};
  return setTags(state, state.object,
                 {{AttrFixedCentre, r.u32(0) & 1u}, {AttrAngles, pointer(angles)}, {AttrCentre, pointer(centre)}});
}

// The precise scale comes last, so that it wins over the 16-bit one.
int32_t read_FR(IlusLoadState &state, uint32_t size) {
  Fixed<34> r;
  if (!r.read(state, size)) return 0;
  const int32_t offset[2] = {r.i32(6), r.i32(10)}, rotation[2] = {r.i32(18), r.i32(22)};
  const int16_t scale[2] = {static_cast<int16_t>(r.u16(14)), static_cast<int16_t>(r.u16(16))};
  const int32_t precise[2] = {r.i32(26), r.i32(30)};
  return setTags(state, state.object,
                 {{AttrFramed, r.u16(4)},
                  {AttrContentOffset, pointer(offset)},
                  {AttrContentScale, pointer(scale)},
                  {AttrContentRotation, pointer(rotation)},
                  {size >= 34 ? AttrPreciseScale : TAG_IGNORE, pointer(precise)}});
}

int32_t read_AT(IlusLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes, converted;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  const std::span<const uint8_t> data = iff::currentData(state, bytes, converted);
  return state.writeFS(state.object, data.data(), static_cast<uint32_t>(data.size())) ? 1 : 0;
}

// A frame of an article this form does not hold stays an ordinary object.
int32_t read_TC(IlusLoadState &state, uint32_t size) {
  Fixed<18> r;
  if (!r.read(state, size)) return 0;
  if (!setTags(state, state.object, {{AttrTextFrame, 1}, {AttrFrameArticle, r.u32(8)}, {AttrFrameNumber, r.u32(4)}})) {
    return setTags(state, state.object, {{AttrTextFrame, 0}}) ? 1 : 0;
  }
  const Columns columns{static_cast<int16_t>(r.u16(12)), r.i32(14)};
  return setTags(state, state.object, {{AttrColumns, pointer(&columns)}});
}

int32_t read_IN(IlusLoadState &state, uint32_t size) {
  Fixed<16> r;
  if (!r.read(state, size)) return 0;
  const Quad insets = quadAt(r.bytes);
  setTags(state, state.object, {{AttrMargins, pointer(insets.v)}});
  return 1;
}

int32_t read_CC(IlusLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!iff::readAll(state.file, size, bytes) || bytes.size() < 2) return 1;
  const uint16_t count = iff::getU16(bytes.data());
  const size_t values = std::min<size_t>(2 * size_t{count} - (count ? 1 : 0), (bytes.size() - 2) / 4);
  if (count == 0) return 1;
  // The host counts columns in 16 signed bits: a larger count is no column
  // list, and is passed over as a refused one is.
  if (count > INT16_MAX) {
    TV_dprintf(state.app, "iff-ilus: a column list of %u columns is passed over\n", unsigned{count});
    return 1;
  }
  std::vector<int32_t> block(1 + 2 * size_t{count}, 0);
  auto *columns = reinterpret_cast<CustomColumns *>(block.data());
  columns->count = static_cast<int16_t>(count);
  for (size_t i = 0; i < values; ++i) columns->values[i] = iff::getI32(bytes.data() + 2 + 4 * i);
  setTags(state, state.object, {{AttrCustomColumns, pointer(columns)}});
  return 1;
}

// Wrap modes and regions this system does not know leave the wrap as it was.
int32_t read_TW(IlusLoadState &state, uint32_t size) {
  Fixed<22> r;
  if (!r.read(state, size)) return 0;
  const uint8_t mode = r.bytes[4], region = r.bytes[5];
  const int32_t standoffs[2] = {r.i32(6), r.i32(10)};
  return setTags(state, state.object,
                 {{mode <= 5 ? AttrWrapMode : TAG_IGNORE, mode},
                  {region <= 2 ? AttrWrapRegion : TAG_IGNORE, region},
                  {AttrStandoffs, pointer(standoffs)}});
}

int32_t read_IL(IlusLoadState &state, uint32_t size) {
  Fixed<4> r;
  if (!r.read(state, size)) return 0;
  return setTags(state, state.object, {{AttrAnchor, r.u32(0)}});
}

// ---------------------------------------------------------- kind readers

bool appendPath(IlusLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes;
  if (!iff::readAll(state.file, size, bytes)) return false;
  state.pathGiven = true;
  return readpathdata(state.path, bytes.data(), size);
}

// Corner types above the known ones read as normal corners.
uint16_t cornerType(uint16_t stored) {
  const uint16_t type = stored & 0x0F;
  return type > 4 ? 0 : type;
}
constexpr uintptr_t kAllCorners = 4;

int32_t load_BX(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kBX || id == kRB) {
    Fixed<26> r;
    if (!r.read(state, size)) return 0;
    const Quad box = quadAt(r.bytes + 2);
    const int32_t radii[2] = {id == kRB ? r.i32(18) : 0, id == kRB ? r.i32(22) : 0};
    return setTags(state, state.object,
                   {{AttrBox, pointer(box.v)},
                    {AttrCornerIndex, kAllCorners},
                    {AttrCornerType, cornerType(r.u16(0))},
                    {AttrCornerRadii, pointer(radii)}});
  }
  if (id != kBC) return 1;
  Fixed<40> r;
  if (!r.read(state, size)) return 0;
  int32_t radii[4][2];
  std::vector<TagItem> tags;
  for (size_t corner = 0; corner < 4; ++corner) {
    const uint8_t *at = r.bytes + 10 * corner;
    radii[corner][0] = iff::getI32(at + 2);
    radii[corner][1] = iff::getI32(at + 6);
    tags.push_back({AttrCornerIndex, corner});
    tags.push_back({AttrCornerType, cornerType(iff::getU16(at))});
    tags.push_back({AttrCornerRadii, pointer(radii[corner])});
  }
  tags.push_back({TAG_END, 0});
  return state.setAttr(state.object, tags.data()) ? 1 : 0;
}

// Records of a box, its two end points for a line, a column or an
// extension object: a spare word and the box.
int32_t readBoxRecord(IlusLoadState &state, uint32_t size) {
  Fixed<18> r;
  if (!r.read(state, size)) return 0;
  const Quad box = quadAt(r.bytes + 2);
  return setTags(state, state.object, {{AttrBox, pointer(box.v)}});
}

int32_t load_LN(IlusLoadState &state, uint16_t id, uint32_t size) { return id == kLN ? readBoxRecord(state, size) : 1; }
int32_t load_CO(IlusLoadState &state, uint16_t id, uint32_t size) { return id == kCO ? readBoxRecord(state, size) : 1; }
int32_t load_Xx(IlusLoadState &state, uint16_t id, uint32_t size) { return id == kDM ? readBoxRecord(state, size) : 1; }

int32_t load_EL(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kCI) return readBoxRecord(state, size);
  if (id != kAR) return 1;
  Fixed<26> r;
  if (!r.read(state, size)) return 0;
  const Quad box = quadAt(r.bytes + 2);
  const int32_t angles[2] = {r.i32(18), r.i32(22)};
  return setTags(state, state.object,
                 {{AttrArcKind, (r.u16(0) & 1u) + 1u}, {AttrBox, pointer(box.v)}, {AttrArcAngles, pointer(angles)}});
}

// An upright grid stores two corners; the other two follow from them.
int32_t load_GD(IlusLoadState &state, uint16_t id, uint32_t size) {
  int32_t corners[8];
  uint16_t divisions[2];
  if (id == kGD) {
    Fixed<22> r;
    if (!r.read(state, size)) return 0;
    const int32_t x1 = r.i32(2), y1 = r.i32(6), x3 = r.i32(10), y3 = r.i32(14);
    const int32_t rebuilt[8] = {x1, y1, x3, y1, x3, y3, x1, y3};
    std::memcpy(corners, rebuilt, sizeof corners);
    divisions[0] = r.u16(18), divisions[1] = r.u16(20);
  } else if (id == kG3) {
    Fixed<38> r;
    if (!r.read(state, size)) return 0;
    for (size_t i = 0; i < 8; ++i) corners[i] = r.i32(2 + 4 * i);
    divisions[0] = r.u16(34), divisions[1] = r.u16(36);
  } else {
    return 1;
  }
  return setTags(state, state.object, {{AttrGridCorners, pointer(corners)}, {AttrGridDivisions, pointer(divisions)}});
}

int32_t load_PO(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id != kPO) return 1;
  Fixed<28> r;
  if (!r.read(state, size)) return 0;
  const uint16_t shape = r.u16(0) & 0x0F;
  const Quad box = quadAt(r.bytes + 2);
  return setTags(state, state.object,
                 {{AttrPolygonShape, shape > 5 ? 0u : shape},
                  {AttrBox, pointer(box.v)},
                  {AttrPolygonSides, r.u16(18)},
                  {AttrPolygonOffset, static_cast<uint32_t>(r.i32(20))},
                  {AttrPolygonDeflection, r.u16(24)},
                  {AttrPolygonAngleDeflection, static_cast<uintptr_t>(static_cast<intptr_t>(r.i16(26)))}});
}

// Paths, groups and compounds: the box and the size their contents are
// scaled against.
int32_t readSizedRecord(IlusLoadState &state, uint32_t size) {
  Fixed<26> r;
  if (!r.read(state, size)) return 0;
  const Quad box = quadAt(r.bytes + 2);
  const int32_t reference[2] = {r.i32(18), r.i32(22)};
  return setTags(state, state.object, {{AttrBox, pointer(box.v)}, {AttrReferenceSize, pointer(reference)}});
}

int32_t load_PA(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kPA) return readSizedRecord(state, size);
  if (id == kPD) return appendPath(state, size) ? 1 : 0;
  return 1;
}
int32_t load_GR(IlusLoadState &state, uint16_t id, uint32_t size) {
  return id == kGR ? readSizedRecord(state, size) : 1;
}
int32_t load_CM(IlusLoadState &state, uint16_t id, uint32_t size) {
  return id == kCM ? readSizedRecord(state, size) : 1;
}

int32_t load_DR(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kFP) return appendPath(state, size) ? 1 : 0;
  if (id != kDR) return 1;
  Fixed<18> r;
  if (!r.read(state, size)) return 0;
  const uint16_t flags = r.u16(0);
  const Quad box = quadAt(r.bytes + 2);
  return setTags(state, state.object,
                 {{AttrLayer, flags & 1u},
                  {AttrInvisible, (flags >> 1) & 1u},
                  {AttrNotEditable, (flags >> 2) & 1u},
                  {AttrBox, pointer(box.v)}});
}

// ---------------------------------------------------------- object makers

enum class Maker { Plain, Polygon, Grid };
struct ObjectEntry {
  uint16_t code;
  uint32_t host;
  Maker maker;
  bool container;
  KindReader reader;
};

const ObjectEntry open_IOBJfunc[] = {
    {kGR, VLMHOST_NewGroup, Maker::Plain, true, load_GR},      {kDR, VLMHOST_NewDrawing, Maker::Plain, true, load_DR},
    {kCM, VLMHOST_NewCompound, Maker::Plain, true, load_CM},   {kBX, VLMHOST_NewBox, Maker::Plain, false, load_BX},
    {kRB, VLMHOST_NewBox, Maker::Plain, false, load_BX},       {kLN, VLMHOST_NewLine, Maker::Plain, false, load_LN},
    {kCI, VLMHOST_NewEllipse, Maker::Plain, false, load_EL},   {kAR, VLMHOST_NewEllipse, Maker::Plain, false, load_EL},
    {kPO, VLMHOST_NewPolygon, Maker::Polygon, false, load_PO}, {kGD, VLMHOST_NewGrid, Maker::Grid, false, load_GD},
    {kG3, VLMHOST_NewGrid, Maker::Grid, false, load_GD},       {kCO, VLMHOST_NewColumn, Maker::Plain, false, load_CO},
    {kPA, VLMHOST_NewPath, Maker::Plain, false, load_PA},
};

void *makeObject(IlusLoadState &state, const ObjectEntry &entry) {
  void *function = TV_FindModuleFunc(state.host, entry.host);
  if (!function) return nullptr;
  switch (entry.maker) {
    case Maker::Polygon: return reinterpret_cast<PolygonMakerFunc>(function)(state.parent, 0, 0, 0, 0, 0, nullptr);
    case Maker::Grid: return reinterpret_cast<GridMakerFunc>(function)(state.parent, 0, 0, 0, 0, 0, 0, nullptr);
    default: return reinterpret_cast<MakerFunc>(function)(state.parent, 0, 0, 0, 0, nullptr);
  }
}

// After its records a path object takes its elements, a drawing its frame.
int32_t finishPath(IlusLoadState &state, uint16_t code) {
  if (!state.pathGiven) return 1;
  if (code != kPA) return setCollectedPath(state, AttrFramePath);
  std::vector<uint8_t> elements;
  elements.swap(state.path);
  state.pathGiven = false;
  return state.writePath(state.object, elements.data(), static_cast<uint32_t>(elements.size())) ? 1 : 0;
}

}  // namespace

int32_t parse_form(IlusLoadState &state, uint32_t remaining) { return iff::parseForm(state, openc_func, remaining); }

bool collectPath(IlusLoadState &state, uint32_t size) { return appendPath(state, size); }

int32_t setCollectedPath(IlusLoadState &state, uint32_t tag) {
  if (!state.pathGiven) return 1;
  std::vector<uint8_t> elements;
  elements.swap(state.path);
  state.pathGiven = false;
  MHandle handle = pathBlock(state.app, elements);
  if (!handle) return 0;
  const bool set = setTags(state, state.object, {{tag, pointer(handle)}});
  TV_MHFree(handle);
  return set ? 1 : 0;
}

int32_t readILUS(iff::LoadContext &context, uint32_t remaining) {
  return parse_form(static_cast<IlusLoadState &>(context), remaining);
}

int32_t open_IOBJ(IlusLoadState &state, uint32_t size) {
  uint8_t header[4];
  if (size < 4 || !iff::readExact(state.file, header, sizeof header)) return 0;
  if (iff::getU16(header) != kOB) {
    TV_dprintf(state.app, "iff-ilus: an object record that does not start with OB\n");
    return 0;
  }
  const uint32_t available = size - 4;
  const uint16_t obSize = iff::getU16(header + 2);
  uint8_t ob[22];
  const uint32_t obRead = std::min<uint32_t>({obSize, available, uint32_t{sizeof ob}});
  if (!iff::readFixed(state.file, obRead, ob, sizeof ob)) return 0;
  const uint32_t obTaken = static_cast<uint32_t>(std::min<uint64_t>(iff::paddedSize(obSize), available));
  if (!iff::skipBytes(state.file, obTaken - obRead)) return 0;
  const uint16_t code = iff::getU16(ob + 4);
  state.path.clear();
  state.pathGiven = false;
  for (const ObjectEntry &entry : open_IOBJfunc) {
    if (entry.code != code) continue;
    void *object = makeObject(state, entry);
    if (!object) {
      TV_dprintf(state.app, "iff-ilus: the host made no object for a record\n");
      return 0;
    }
    state.object = object;
    if (entry.container) state.parent = object;
    if (!load_IOBJpunks(state, available - obTaken, ob, entry.reader)) return 0;
    return finishPath(state, code);
  }
  switch (code) {
    case kPI: return open_PI(state, available - obTaken, ob);
    case kPS: return open_PS(state, available - obTaken, ob);
    case kTO: return open_TO(state, available - obTaken, ob);
    case kTA: return open_TA(state, available - obTaken, ob);
    default: break;
  }
  const auto kind = static_cast<int16_t>(static_cast<uint16_t>(code - kXA));
  void *object = state.loadObject(state.parent, kind);
  if (!object) {
    TV_dprintf(state.app, "iff-ilus: no installed extension makes objects of kind %d\n", kind);
    return 0;
  }
  state.object = object;
  return load_IOBJpunks(state, available - obTaken, ob, load_Xx);
}

int32_t load_IOBJpunks(IlusLoadState &state, uint32_t remaining, const uint8_t *ob, KindReader reader) {
  const uint32_t flags = iff::getU32(ob);
  const Quad display = quadAt(ob + 6);
  if (!setTags(state, state.object,
               {{AttrLocked, flags & 1u},
                {AttrConstrain, (flags >> 1) & 1u},
                {AttrNoPrint, (flags >> 2) & 1u},
                {AttrFilled, (flags >> 8) & 1u},
                {AttrStroked, (flags >> 9) & 1u},
                {AttrAnchorX, (flags >> 12) & 1u},
                {AttrAnchorY, (flags >> 13) & 1u},
                {AttrDisplayBox, pointer(display.v)}}))
    return 0;
  while (remaining > 4) {
    uint8_t header[4];
    if (!iff::readExact(state.file, header, sizeof header)) return 0;
    remaining -= 4;
    const uint16_t id = iff::getU16(header), size = iff::getU16(header + 2);
    if (size > remaining) return iff::skipBytes(state.file, remaining) ? 1 : 0;
    const uint32_t start = TV_GetFilePos(state.file);
    int32_t read = 1;
    switch (id) {
      case kRT: read = read_RT(state, size); break;
      case kFR: read = read_FR(state, size); break;
      case kAT: read = read_AT(state, size); break;
      case kTC: read = read_TC(state, size); break;
      case kIN: read = read_IN(state, size); break;
      case kCC: read = read_CC(state, size); break;
      case kTW: read = read_TW(state, size); break;
      case kIL: read = read_IL(state, size); break;
      case kTL: break;
      default: read = reader(state, id, size); break;
    }
    if (!read) return 0;
    const uint64_t end = start + iff::paddedSize(size);
    if (end > INT32_MAX || !TV_SeekFile(state.file, static_cast<int32_t>(end), OSFILE_SEEK_START)) return 0;
    remaining -= static_cast<uint32_t>(std::min<uint64_t>(remaining, iff::paddedSize(size)));
  }
  return 1;
}

}  // namespace talvenor::ilus
