// The objects that carry more than attributes: text (nested FORM "CTXT" and
// raw "CTXT" chunks, handed to the text filter or the host), pictures with
// their bitmaps (the bitmap filter's FORM "ILBM"), EPS objects with their
// data (the EPS filter's form, or FORM "PICT" of raw bytes), text objects,
// and tables with their cells.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "records.h"

namespace talvenor::ilus {

namespace {

using CellMakerFunc = void *(*)(void *table, int32_t column, int32_t row, int32_t columnSpan, int32_t rowSpan,
                                const TagItem *tags);
using WriteEPSFunc = int32_t (*)(void *object, const uint8_t *bytes, uint32_t length);
using ReadEPSFunc = int32_t (*)(void *object, MHandle bytes, uint32_t *length);

// The proxy quality that names its resolution itself.
constexpr uint16_t kProxyCustom = 4;

// ------------------------------------------------------------ saving

// Path elements fetched under `tag` into the scratch handle, written as
// records of `id`; an empty path writes none.
int32_t savePath(IlusSaveState &state, void *object, uint32_t tag, uint16_t id) {
  // The scratch handle is shared by the fetches of a save, so it is reset before the host writes
  // into it; otherwise bytes of an earlier answer could pass for this path. The span points into
  // the handle and holds only until the next reset.
  if (!iff::resetScratch(state) || !getTags(state, object, {{tag, pointer(state.scratch)}})) return 0;
  const std::span<const uint8_t> path = pathElements(state.scratch);
  return writepathdata(state, path.data(), static_cast<uint32_t>(path.size()), id);
}

// What the host handed into the scratch handle as {uint32 length, bytes}:
// the bytes, cut to what the handle holds; none when it handed nothing.
std::span<const uint8_t> handedBytes(const IlusSaveState &state) {
  // The length word comes from the host and is checked against the handle: a 10-byte handle that
  // claims 20 bytes yields 6, the 10 less the 4 of the length itself. The result is a view into
  // the scratch handle, so it must be used before the next resetScratch.
  const MHandle handle = state.scratch;
  if (!handle || !handle->data || handle->size < sizeof(uint32_t)) return {};
  uint32_t length;
  std::memcpy(&length, handle->data, sizeof length);
  length = static_cast<uint32_t>(std::min<size_t>(length, handle->size - sizeof length));
  return {static_cast<const uint8_t *>(handle->data) + sizeof length, length};
}

// A kind word with its text, fetched together ("CF" and "CV").
int32_t saveKindText(IlusSaveState &state, void *cell, uint16_t id, uint32_t kindTag, uint32_t textTag) {
  // The kind answers into a local and the text into the scratch handle, which is why one getTags
  // call can fetch both.
  Answer kind;
  if (!iff::resetScratch(state) || !getTags(state, cell, {{kindTag, kind.where()}, {textTag, pointer(state.scratch)}}))
    return 0;
  const std::span<const uint8_t> text = handedBytes(state);
  iff::Bytes bytes;
  // Ten bytes stand before the text: a zero word, the kind at offset 2 and the length at 6, the
  // places readKindText reads them from. A text of 3 bytes makes a record of 13, and an empty text
  // still writes the 10.
  bytes.u16(0).u32(static_cast<uint32_t>(kind.v[0])).u32(static_cast<uint32_t>(text.size()));
  bytes.raw(text.data(), text.size());
  return writeRecord(state, id, bytes);
}

}  // namespace

// Writes the frame record and path, the info, the bitmap filter's form and, for a linked picture,
// the bitmap's true measures. The form stays open across the nested save, so a failure in between
// returns 0 and leaves it unclosed.
int32_t save_PICTURE(IlusSaveState &state, void *object) {
  Answer coords, reference, quality, xResolution, yResolution;
  // Both resolutions start at 75, which is what the record stores if the host leaves the answers
  // untouched.
  xResolution.v[0] = 75;
  yResolution.v[0] = 75;
  iff::FileLink link{};
  if (!getTags(state, object,
               {{AttrBox, coords.where()},
                {AttrReferenceSize, reference.where()},
                {iff::kAttrFileLink, pointer(&link)},
                {AttrProxyQuality, quality.where()},
                {AttrProxyXResolution, xResolution.where()},
                {AttrProxyYResolution, yResolution.where()}}))
    return 0;
  const bool external = (link.flags & iff::kLinkExternal) != 0;
  // The records are written from inside saveChunk, which takes this as a callback. The fixed one
  // has 32 bytes: a zero word, the box at 2, the reference size at 18 and 22, then quality and the
  // two resolutions at 26, 28 and 30. load_PI reads the same offsets.
  const auto records = [&] {
    iff::Bytes bytes;
    box(bytes.u16(0), coords).i32(reference.v[0]).i32(reference.v[1]);
    bytes.u16(quality.u16()).u16(xResolution.u16()).u16(yResolution.u16());
    return writeRecord(state, kPI, bytes) && savePath(state, object, AttrFramePath, kFP);
  };
  if (!TV_BeginFORM(state.writer, kIOBJ) || !saveChunk(state, object, kPI, records) || !iff::save_info(state, object))
    return 0;
  // Every picture needs the bitmap filter, with a bitmap or without.
  if (!openSlot(*state.instance, state.app, state.window, SlotBitmap, MsgNoBitmapSave)) return 0;
  if (void *bitmap = state.getChild(object, kChildBitmap)) {
    // The bitmap filter writes a proxy as it would a picture of its own; the
    // flag goes back whatever the nested save answered.
    if (external && !setSaveTags(state, bitmap, {{AttrBitmapReduced, 0}})) return 0;
    const int32_t saved =
        iff::saveNested(state, state.instance->slots[SlotBitmap], "iff-ilbm", MODSUB_FILTER_BITMAP, bitmap);
    if (external && !setSaveTags(state, bitmap, {{AttrBitmapReduced, 1}})) return 0;
    if (!saved) return 0;
    // For a linked picture the nested form holds a proxy, so the bitmap's own width, height and
    // resolutions follow in a chunk. They are asked for once the reduced flag is back at 1. The
    // chunk must come after the form, because open_OBMH sets the values on a bitmap that has to
    // exist by then.
    if (external) {
      Answer width, height, xDpi, yDpi;
      if (!getTags(state, bitmap,
                   {{AttrBitmapWidth, width.where()},
                    {AttrBitmapHeight, height.where()},
                    {AttrBitmapXResolution, xDpi.where()},
                    {AttrBitmapYResolution, yDpi.where()}}))
        return 0;
      iff::Bytes size;
      size.u16(width.u16()).u16(height.u16()).u16(xDpi.u16()).u16(yDpi.u16());
      if (!writeChunk(state, kOBMH, size)) return 0;
    }
  }
  return TV_EndFORM(state.writer) ? 1 : 0;
}

// The data type decides the shape of the data: stored code 0 goes through the EPS filter as a
// nested form, codes 1 to 3 are written here as raw bytes in FORM "PICT". A linked object ends
// after its records and info.
int32_t save_EPS(IlusSaveState &state, void *object) {
  Answer coords, type, graphic, page, pages, reference;
  iff::FileLink link{};
  if (!getTags(state, object,
               {{AttrBox, coords.where()},
                {AttrEPSDataType, type.where()},
                {AttrGraphicBox, graphic.where()},
                {AttrSourcePage, page.where()},
                {AttrSourcePageCount, pages.where()},
                {AttrReferenceSize, reference.where()},
                {iff::kAttrFileLink, pointer(&link)}}))
    return 0;
  const uint16_t dataType = type.u16();
  // Types 2 to 4 are stored one lower, so type 3 becomes code 2, and dataTypeOf adds the 1 again.
  // Type 1 and whatever lies outside the range share code 0.
  const uint16_t code = dataType >= 2 && dataType <= 4 ? static_cast<uint16_t>(dataType - 1) : 0;
  const auto records = [&] {
    iff::Bytes bytes;
    // The record is 34 bytes long: the code, the box at 2, the reference size at 18 and 22, the
    // page at 26 and the page count at 30. A field may only be added behind these, or load_PS
    // reads the wrong offsets.
    box(bytes.u16(code), coords).i32(reference.v[0]).i32(reference.v[1]).i32(page.v[0]).i32(pages.v[0]);
    return writeRecord(state, kPS, bytes) && savePath(state, object, AttrFramePath, kFP);
  };
  if (!TV_BeginFORM(state.writer, kIOBJ) || !saveChunk(state, object, kPS, records) || !iff::save_info(state, object))
    return 0;
  // A linked object's data and children live in its file.
  if (link.flags & iff::kLinkExternal) return TV_EndFORM(state.writer) ? 1 : 0;
  if (code) {
    // This host function is not in kSaveFunctions, so a host without it can still save every
    // drawing that has no raw EPS data. It is looked up here, and its absence fails the save only
    // when such an object turns up.
    auto read = iff::hostFunction<ReadEPSFunc>(state.host, HostReadEPSData);
    uint32_t length = 0;
    if (!read) {
      TV_dprintf(state.app, "iff-ilus: the host gives no EPS data to save\n");
      return 0;
    }
    if (!iff::resetScratch(state) || !read(object, state.scratch, &length)) return 0;
    const std::span<const uint8_t> data = iff::scratchBytes(state, length);
    iff::Bytes bounds;
    box(bounds.u16(0), graphic);
    // The bounds go before the bytes. On loading, open_PICT takes the first chunk as the graphic
    // box and open_BODY hands the second to the host.
    if (!TV_BeginFORM(state.writer, kPICT) || !writeChunk(state, kPICT, bounds) ||
        !iff::writeChunk(state, kBODY, data.data(), static_cast<uint32_t>(data.size())) || !TV_EndFORM(state.writer))
      return 0;
  } else {
    if (!openSlot(*state.instance, state.app, state.window, SlotEPS, MsgNoEPSSave) ||
        !iff::saveNested(state, state.instance->slots[SlotEPS], "EPS", MODSUB_FILTER_EPS, object))
      return 0;
  }
  return saveWrap(state, object) && TV_EndFORM(state.writer) ? 1 : 0;
}

// Writes the box, the effect and the effect path as records, then the children if there are any,
// and last the text through the text filter, which gets the object itself as its source.
int32_t save_TEXTOBJ(IlusSaveState &state, void *object) {
  Answer coords, mode, distort, bend, fit;
  if (!getTags(state, object,
               {{AttrBox, coords.where()},
                {AttrEffectMode, mode.where()},
                {AttrDistortX, distort.where()},
                {AttrBendLines, bend.where()},
                {AttrScaleToFit, fit.where()}}))
    return 0;
  const auto records = [&] {
    iff::Bytes bytes;
    box(bytes.u16(0), coords);
    if (!writeRecord(state, kTO, bytes)) return 0;
    // An object without an effect mode gets no effect record, so its three switches are not stored
    // either. The path below does not depend on the mode; savePath drops it only when it is empty.
    if (mode.u16()) {
      // The switches are packed as bits 1, 2 and 4: distort and fit without bend give 1 | 4 = 5.
      // load_TO takes them apart in the same order.
      const auto flags = static_cast<uint16_t>((distort.u16() ? 1 : 0) | (bend.u16() ? 2 : 0) | (fit.u16() ? 4 : 0));
      iff::Bytes effect;
      effect.u16(flags).u16(mode.u16());
      if (!writeRecord(state, kFX, effect)) return 0;
    }
    return savePath(state, object, AttrEffectPath, kEP);
  };
  if (!TV_BeginFORM(state.writer, kIOBJ) || !saveChunk(state, object, kTO, records)) return 0;
  if (state.getChild(object, VLMCHILD_OBJECTS) && !saveWrap(state, object)) return 0;
  if (!openSlot(*state.instance, state.app, state.window, SlotText, MsgNoTextSave) ||
      !iff::saveNested(state, state.instance->slots[SlotText], "iff-ctxt", MODSUB_FILTER_TEXT, object))
    return 0;
  return TV_EndFORM(state.writer) ? 1 : 0;
}

// The table's own records come first, then one FORM "WRAP" with the cells followed by the other
// children. The form is left out when the table has neither.
int32_t save_TABLE(IlusSaveState &state, void *object) {
  Answer coords, rows, columns;
  if (!getTags(state, object,
               {{AttrBox, coords.where()}, {AttrRows, rows.where()}, {AttrColumnCount, columns.where()}}))
    return 0;
  const auto rowCount = static_cast<uint16_t>(rows.v[0]), columnCount = static_cast<uint16_t>(columns.v[0]);
  // One size per row or column, the count field one less than their number.
  const auto sizes = [&](uint16_t id, uint32_t tag, uint16_t count) {
    // The vector has one element for each row or column because the host fills it in place. Three
    // rows give a count field of 2 and a record of 6 + 12 = 18 bytes. With none the field wraps to
    // 65535 and no values follow; readSizes limits the count to the bytes present and so takes
    // none.
    std::vector<int32_t> values(count, 0);
    if (count && !getTags(state, object, {{tag, pointer(values.data())}})) return 0;
    iff::Bytes bytes;
    bytes.u16(0).u16(0).u16(static_cast<uint16_t>(count - 1));
    for (int32_t value : values) bytes.i32(value);
    return writeRecord(state, id, bytes);
  };
  const auto records = [&] {
    iff::Bytes bytes;
    box(bytes.u16(0), coords).u16(rowCount).u16(columnCount);
    // The row and column counts must precede the sizes, since load_TA needs them to know how many
    // values the host will read from each size list.
    return writeRecord(state, kTA, bytes) && sizes(kRH, AttrRowHeights, rowCount) &&
           sizes(kCW, AttrColumnWidths, columnCount);
  };
  if (!TV_BeginFORM(state.writer, kIOBJ) || !saveChunk(state, object, kTA, records) || !iff::save_info(state, object))
    return 0;
  void *firstCell = state.getChild(object, kChildCells);
  if (firstCell || state.getChild(object, VLMCHILD_OBJECTS)) {
    if (!TV_BeginFORM(state.writer, kWRAP)) return 0;
    for (void *cell = firstCell; cell; cell = state.getNext(cell))
      if (!SaveCell(state, cell)) return 0;
    if (!saveChildren(state, object) || !TV_EndFORM(state.writer)) return 0;
  }
  return TV_EndFORM(state.writer) ? 1 : 0;
}

// A cell is a FORM "CELL" holding one "CELL" chunk of records and then its text form. The range
// record has to be the first in the chunk: open_CELL makes the cell from it and passes the chunk
// over if another record stands there.
int32_t SaveCell(IlusSaveState &state, void *cell) {
  Answer column, row, columnSpan, rowSpan;
  if (!TV_BeginFORM(state.writer, kCELL) || !TV_BeginCHUNK(state.writer, kCELL) ||
      !getTags(state, cell,
               {{AttrCellColumn, column.where()},
                {AttrCellRow, row.where()},
                {AttrCellColumnSpan, columnSpan.where()},
                {AttrCellRowSpan, rowSpan.where()}}))
    return 0;
  iff::Bytes range;
  // 18 bytes: a zero word, the column at 2, the row at 6 and the two spans at 10 and 14, the
  // column before the row throughout as the host's cell maker expects them.
  range.u16(0).i32(column.v[0]).i32(row.v[0]).i32(columnSpan.v[0]).i32(rowSpan.v[0]);
  if (!writeRecord(state, kCE, range) || !saveKindText(state, cell, kCF, AttrCellFormatKind, AttrCellFormatText) ||
      !saveKindText(state, cell, kCV, AttrCellValueKind, AttrCellValueText))
    return 0;
  // The fill and the four edges, each record id with the attribute it carries. open_CELLfunc and
  // its readers hold the same pairs for loading, so a change here needs the same change there.
  static constexpr struct {
    uint16_t id;
    uint32_t tag;
  } kPaints[] = {
      {kAT, AttrCellFill}, {kLS, AttrCellLeft}, {kTS, AttrCellTop}, {kRS, AttrCellRight}, {kBS, AttrCellBottom}};
  for (const auto &paint : kPaints) {
    // The paints are fetched one at a time because they all pass through the one scratch handle;
    // each is written before the next reset discards it.
    if (!iff::resetScratch(state) || !getTags(state, cell, {{paint.tag, pointer(state.scratch)}})) return 0;
    const std::span<const uint8_t> fsd = handedBytes(state);
    if (!iff::writePunk(state, paint.id, fsd.data(), static_cast<uint32_t>(fsd.size()))) return 0;
  }
  // The chunk is closed before the text form begins, and the text comes after it so that on
  // loading the cell already exists and open_FORMCTXT finds it in state.cell.
  if (!TV_EndCHUNK(state.writer) || !openSlot(*state.instance, state.app, state.window, SlotText, MsgNoTextSave) ||
      !iff::saveNested(state, state.instance->slots[SlotText], "iff-ctxt", MODSUB_FILTER_TEXT, cell))
    return 0;
  return TV_EndFORM(state.writer) ? 1 : 0;
}

// ------------------------------------------------------------ loading

// The text goes to the current cell, else the current object, else the
// current article, else a new article of the load target.
int32_t open_FORMCTXT(IlusLoadState &state, uint32_t size) {
  void *target = state.cell ? state.cell : state.object ? state.object : state.article;
  // A new article made here is not noted in state.article by this method; it serves this one form.
  if (!target && !(target = state.newArticle(state.target, nullptr))) return 0;
  if (!openSlot(*state.instance, state.app, state.window, SlotText, MsgNoTextLoad)) return 0;
  return iff::loadNested(state, state.instance->slots[SlotText], "iff-ctxt", MODSUB_FILTER_TEXT, target, size);
}

// Raw text goes to the current object only, through the host instead of the text filter. An empty
// chunk or one outside an object is no error. Both vectors must live until writeText returns,
// since the converted text may point into either.
int32_t open_CTXT(IlusLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes, converted;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  if (bytes.empty() || !state.object) return 1;
  const std::span<const uint8_t> text = iff::currentData(state, bytes, converted);
  return state.writeText(state.object, text.data(), static_cast<uint32_t>(text.size())) ? 1 : 0;
}

namespace {

// Functions outside kLoadFunctions, such as those for tables, cells and raw EPS data, may come
// back null, so their callers test the result before use.
template <typename F>
F host(const IlusLoadState &state, uint32_t id) {
  return iff::hostFunction<F>(state.host, id);
}

// Makes an object of a kind of this file with its maker, as open_IOBJ does
// for the simple kinds; NULL fails the load.
bool made(IlusLoadState &state, void *object, bool container) {
  if (!object) {
    TV_dprintf(state.app, "iff-ilus: the host made no object for a record\n");
    return false;
  }
  state.object = object;
  // A container becomes the parent of the objects made after it; for the others the parent stays,
  // and the next object lands beside them.
  if (container) state.parent = object;
  // Path records add to state.path. Without clearing it, elements gathered for an earlier object
  // would end up in the path of this one.
  state.path.clear();
  state.pathGiven = false;
  return true;
}

// The object is made with zeros for its frame, and the box in its record sets the real one. A
// missing maker gives null, which made() turns into a failed load.
void *makeFramed(IlusLoadState &state, uint32_t id) {
  auto maker = host<MakerFunc>(state, id);
  return maker ? maker(state.parent, 0, 0, 0, 0, nullptr) : nullptr;
}

// Called for each record of a picture. A frame path is only gathered here, and open_PI sets it
// after the last record; unknown ids answer 1, so they pass without failing the load.
int32_t load_PI(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kFP) return collectPath(state, size) ? 1 : 0;
  if (id != kPI) return 1;
  Fixed<32> r;
  if (!r.read(state, size)) return 0;
  const Quad coords = quadAt(r.bytes + 2);
  const int32_t reference[2] = {r.i32(18), r.i32(22)};
  // Older records end before the proxy: the host keeps its own.
  const auto proxy = [&](uint32_t tag) { return size > 31 ? tag : static_cast<uint32_t>(TAG_IGNORE); };
  // The proxy fields count only if the record holds all 32 bytes. One of 26 bytes sets the box and
  // the reference size, while the three proxy tags turn into TAG_IGNORE and leave the host's
  // values alone.
  return setTags(state, state.object,
                 {{AttrBox, pointer(coords.v)},
                  {AttrReferenceSize, pointer(reference)},
                  {proxy(AttrProxyQuality), r.u16(26)},
                  {proxy(AttrProxyXResolution), r.u16(28)},
                  {proxy(AttrProxyYResolution), r.u16(30)}})
             ? 1
             : 0;
}

// Stored codes 0 to 3 are data types 1 to 4; others are no type the host
// knows.
uint16_t dataTypeOf(uint16_t code) { return code <= 3 ? static_cast<uint16_t>(code + 1) : 0; }

// Reads what save_EPS writes at the same offsets. The first word is the stored code, so a 2 there
// sets data type 3.
int32_t load_PS(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kFP) return collectPath(state, size) ? 1 : 0;
  if (id != kPS) return 1;
  Fixed<34> r;
  if (!r.read(state, size)) return 0;
  const Quad coords = quadAt(r.bytes + 2);
  const int32_t reference[2] = {r.i32(18), r.i32(22)};
  return setTags(state, state.object,
                 {{AttrEPSDataType, dataTypeOf(r.u16(0))},
                  {AttrBox, pointer(coords.v)},
                  {AttrReferenceSize, pointer(reference)},
                  {AttrSourcePage, static_cast<uint32_t>(r.i32(26))},
                  {AttrSourcePageCount, static_cast<uint32_t>(r.i32(30))}})
             ? 1
             : 0;
}

// A frame path record is accepted here like an effect path, and open_TO sets both as the effect
// path; save_TEXTOBJ writes only the second kind.
int32_t load_TO(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kEP || id == kFP) return collectPath(state, size) ? 1 : 0;
  if (id == kTO) {
    Fixed<18> r;
    if (!r.read(state, size)) return 0;
    const Quad coords = quadAt(r.bytes + 2);
    return setTags(state, state.object, {{AttrBox, pointer(coords.v)}}) ? 1 : 0;
  }
  if (id != kFX) return 1;
  Fixed<4> r;
  if (!r.read(state, size)) return 0;
  const uint16_t flags = r.u16(0);
  // All three switches are set, also those whose bit is clear. Flags of 5 set distort to 1, bend
  // to 0 and fit to 1.
  return setTags(state, state.object,
                 {{AttrEffectMode, r.u16(2)},
                  {AttrDistortX, flags & 1u},
                  {AttrBendLines, (flags >> 1) & 1u},
                  {AttrScaleToFit, (flags >> 2) & 1u}})
             ? 1
             : 0;
}

// Row heights or column widths: the stored count + 1 values, no more than
// the record holds. The host reads one value for every row or column the
// table has, so the room is never smaller than that.
int32_t readSizes(IlusLoadState &state, uint32_t size, uint32_t tag, uint16_t lines) {
  std::vector<uint8_t> bytes;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  // Below 6 bytes the record has no count, and the sizes the table already has stay as they are.
  if (bytes.size() < 6) return 1;
  // The sum is made in size_t, so a stored 65535 means 65536 lines and does not wrap to 0.
  const size_t stored = size_t{iff::getU16(bytes.data() + 4)} + 1;
  const size_t count = std::min(stored, (bytes.size() - 6) / 4);
  // Lines without a stored value get 0. A 14-byte record that claims 5 values holds (14 - 6) / 4 =
  // 2; for a table of 3 rows the vector has 3 elements, the last of them 0.
  std::vector<int32_t> values(std::max<size_t>(count, lines), 0);
  for (size_t i = 0; i < count; ++i) values[i] = iff::getI32(bytes.data() + 6 + 4 * i);
  return setTags(state, state.object, {{tag, pointer(values.data())}}) ? 1 : 0;
}

// The size records depend on the counts kept from the table record, so they are read correctly
// only after it, the order in which save_TABLE writes them.
int32_t load_TA(IlusLoadState &state, uint16_t id, uint32_t size) {
  if (id == kRH) return readSizes(state, size, AttrRowHeights, state.tableRows);
  if (id == kCW) return readSizes(state, size, AttrColumnWidths, state.tableColumns);
  if (id != kTA) return 1;
  Fixed<22> r;
  if (!r.read(state, size)) return 0;
  const Quad coords = quadAt(r.bytes + 2);
  if (!setTags(state, state.object,
               {{AttrBox, pointer(coords.v)}, {AttrRows, r.u16(18)}, {AttrColumnCount, r.u16(20)}}))
    return 0;
  // The counts only grow. A record with 0 rows keeps the 1 set by open_TA, and a later smaller
  // record cannot make the room in readSizes shorter than an earlier one required.
  state.tableRows = std::max(state.tableRows, r.u16(18));
  state.tableColumns = std::max(state.tableColumns, r.u16(20));
  return 1;
}

// A host without tables makes a box of the table: its records pass by.
int32_t load_none(IlusLoadState &, uint16_t, uint32_t) { return 1; }

}  // namespace

// The picture must exist before its records are read, because load_PI sets them on state.object.
// Its path may come in several records and is set once they are all in.
int32_t open_PI(IlusLoadState &state, uint32_t size, const uint8_t *ob) {
  if (!made(state, makeFramed(state, VLMHOST_NewPicture), false)) return 0;
  return load_IOBJpunks(state, size, ob, load_PI) && setCollectedPath(state, AttrFramePath) ? 1 : 0;
}

// Unlike a picture, an EPS object is a container: objects that follow inside its form are made as
// its children.
int32_t open_PS(IlusLoadState &state, uint32_t size, const uint8_t *ob) {
  if (!made(state, makeFramed(state, VLMHOST_NewEPS), true)) return 0;
  return load_IOBJpunks(state, size, ob, load_PS) && setCollectedPath(state, AttrFramePath) ? 1 : 0;
}

// The text object's maker takes two numbers instead of four, so makeFramed cannot serve it.
int32_t open_TO(IlusLoadState &state, uint32_t size, const uint8_t *ob) {
  auto maker = host<TextObjectMakerFunc>(state, VLMHOST_NewTextObject);
  if (!made(state, maker ? maker(state.parent, 0, 0, nullptr) : nullptr, true)) return 0;
  return load_IOBJpunks(state, size, ob, load_TO) && setCollectedPath(state, AttrEffectPath) ? 1 : 0;
}

// The table function is optional for a host. Without it a plain box takes the table's place and is
// no container, so state.parent does not change.
int32_t open_TA(IlusLoadState &state, uint32_t size, const uint8_t *ob) {
  if (!host<MakerFunc>(state, HostNewTable)) {
    if (!made(state, makeFramed(state, VLMHOST_NewBox), false)) return 0;
    return load_IOBJpunks(state, size, ob, load_none);
  }
  if (!made(state, makeFramed(state, HostNewTable), true)) return 0;
  state.tableRows = 1;  // a new table has one row and one column
  state.tableColumns = 1;
  return load_IOBJpunks(state, size, ob, load_TA);
}

// The picture is filled as an embedded one, so that the bitmap filter keeps
// the bitmap it reads; a linked picture gets its link back afterwards.
int32_t open_FORMILBM(IlusLoadState &state, uint32_t size) {
  if (!openSlot(*state.instance, state.app, state.window, SlotBitmap, MsgNoBitmapLoad)) return 0;
  void *picture = state.object;
  if (!picture) {
    TV_dprintf(state.app, "iff-ilus: a bitmap outside a picture\n");
    return 0;
  }
  iff::FileLink link{};
  const TagItem ask[] = {{iff::kAttrFileLink, pointer(&link)}, {TAG_END, 0}};
  if (!state.getAttr(picture, ask)) return 0;
  // The path is copied before the link is first set, so that restoring the link does not depend on
  // the host's string outliving that change.
  const std::string path = link.path ? link.path : "";
  const bool external = (link.flags & iff::kLinkExternal) != 0;
  iff::FileLink changed = link;
  changed.path = const_cast<char *>(path.c_str());
  if (external) {
    changed.flags = static_cast<uint16_t>(link.flags & ~iff::kLinkExternal);
    if (!setTags(state, picture, {{iff::kAttrFileLink, pointer(&changed)}})) return 0;
  }
  // The result is kept instead of returned at once, since a linked picture must get its external
  // flag back even when the nested load fails.
  const int32_t loaded =
      iff::loadNested(state, state.instance->slots[SlotBitmap], "iff-ilbm", MODSUB_FILTER_BITMAP, picture, size);
  if (external) {
    changed.flags = link.flags;
    if (!setTags(state, picture, {{iff::kAttrFileLink, pointer(&changed)}})) return 0;
  }
  if (loaded && external) {
    // The proxy was saved at the picture's custom resolution, which the
    // bitmap filter's own resolution field cannot always carry (below 20
    // dpi it reads back as 72); the picture takes its resolution back from
    // the bitmap once loaded, so the bitmap gets the one the record kept.
    Answer level, xResolution, yResolution;
    const TagItem proxy[] = {{AttrProxyQuality, level.where()},
                             {AttrProxyXResolution, xResolution.where()},
                             {AttrProxyYResolution, yResolution.where()},
                             {TAG_END, 0}};
    void *bitmap = state.getChild(picture, kChildBitmap);
    // Only the custom quality names its resolution in the record; with another quality, or when
    // the host does not answer, the bitmap keeps what its filter read.
    if (bitmap && state.getAttr(picture, proxy) && level.u16() == kProxyCustom &&
        !setTags(state, bitmap, {{AttrProxyXResolution, xResolution.u16()}, {AttrProxyYResolution, yResolution.u16()}}))
      return 0;
  }
  return loaded;
}

namespace {

// Data of an EPS object outside any object has nothing to go to.
bool haveObject(IlusLoadState &state, const char *what) {
  if (state.object) return true;
  TV_dprintf(state.app, "iff-ilus: %s outside an object\n", what);
  return false;
}

}  // namespace

int32_t open_FORMAEPS(IlusLoadState &state, uint32_t size) {
  if (!haveObject(state, "EPS data")) return 0;
  if (!openSlot(*state.instance, state.app, state.window, SlotEPS, MsgNoEPSLoad)) return 0;
  return iff::loadNested(state, state.instance->slots[SlotEPS], "EPS", MODSUB_FILTER_EPS, state.object, size);
}

// PDF data has a slot and a filter of its own, though both it and the EPS filter are looked up
// under the same subtype.
int32_t open_FORMAPDF(IlusLoadState &state, uint32_t size) {
  if (!haveObject(state, "PDF data")) return 0;
  if (!openSlot(*state.instance, state.app, state.window, SlotPDF, MsgNoPDFLoad)) return 0;
  return iff::loadNested(state, state.instance->slots[SlotPDF], "PDF", MODSUB_FILTER_EPS, state.object, size);
}

// Parent and object are put back whether or not the parse succeeds, so whatever the chunks inside
// change, the records that follow still belong to the same object.
int32_t open_FORMPICT(IlusLoadState &state, uint32_t size) {
  void *parent = state.parent, *object = state.object;
  const int32_t read = parse_form(state, size);
  state.parent = parent;
  state.object = object;
  return read;
}

// The chunk corrects the measures of a bitmap already loaded; with no object or no bitmap it has
// nothing to act on and passes.
int32_t open_OBMH(IlusLoadState &state, uint32_t size) {
  void *bitmap = state.object ? state.getChild(state.object, kChildBitmap) : nullptr;
  if (!bitmap) return 1;
  Fixed<8> r;
  if (!r.read(state, size)) return 0;
  // The 16-bit values are widened with their sign to the full width of a tag value: a stored 65530
  // arrives as -6.
  const auto signed16 = [&](size_t at) {
    return static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int16_t>(r.u16(at))));
  };
  return setTags(state, bitmap,
                 {{AttrBitmapWidth, signed16(0)},
                  {AttrBitmapHeight, signed16(2)},
                  {AttrBitmapXResolution, signed16(4)},
                  {AttrBitmapYResolution, signed16(6)}})
             ? 1
             : 0;
}

int32_t open_PICT(IlusLoadState &state, uint32_t size) {
  if (!haveObject(state, "a data box")) return 0;
  Fixed<18> r;
  if (!r.read(state, size)) return 0;
  const Quad bounds = quadAt(r.bytes + 2);
  return setTags(state, state.object, {{AttrGraphicBox, pointer(bounds.v)}}) ? 1 : 0;
}

// The host's writer is optional and missed only when raw data turns up. An empty chunk still
// reaches it, with length 0.
int32_t open_BODY(IlusLoadState &state, uint32_t size) {
  auto write = host<WriteEPSFunc>(state, HostWriteEPSData);
  if (!haveObject(state, "EPS data")) return 0;
  if (!write) {
    TV_dprintf(state.app, "iff-ilus: the host takes no EPS data\n");
    return 0;
  }
  std::vector<uint8_t> bytes;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  return write(state.object, bytes.data(), static_cast<uint32_t>(bytes.size())) ? 1 : 0;
}

// A host that cannot make cells passes the whole form by. Otherwise the former cell is put back
// afterwards, on failure too; if it stayed, later text would go to this cell, which open_FORMCTXT
// prefers to the object.
int32_t open_FORMCELL(IlusLoadState &state, uint32_t size) {
  if (!host<CellMakerFunc>(state, HostNewCell)) return 1;
  void *cell = state.cell;
  const int32_t read = parse_form(state, size);
  state.cell = cell;
  return read;
}

namespace {

// The record's bytes in a handle {uint32 length, bytes}, set under `tag`
// after `before` (the kind that must be known before its text).
int32_t setHanded(IlusLoadState &state, const uint8_t *bytes, uint32_t length, uint32_t tag, TagItem before) {
  // The handle belongs to this method from here on and is freed after setTags, whether the host
  // accepted it or not.
  MHandle handle = TV_MHAlloc(state.app, sizeof(uint32_t) + length, 0);
  if (!handle) return 0;
  std::memcpy(handle->data, &length, sizeof length);
  // An empty vector may give a null pointer, which memcpy must not receive even for 0 bytes.
  if (length) std::memcpy(static_cast<uint8_t *>(handle->data) + sizeof length, bytes, length);
  const bool set = setTags(state, state.cell, {before, {tag, pointer(handle)}});
  TV_MHFree(handle);
  return set ? 1 : 0;
}

// "CF" and "CV": the kind and a text of the stored length, cut to what the
// record holds.
int32_t readKindText(IlusLoadState &state, uint32_t size, uint32_t kindTag, uint32_t textTag) {
  std::vector<uint8_t> bytes;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  // The head starts as zeros, so a record cut short within it reads the missing part as kind 0 or
  // length 0.
  uint8_t head[10] = {};
  iff::takeFixed(bytes, head, sizeof head);
  const size_t held = bytes.size() > sizeof head ? bytes.size() - sizeof head : 0;
  // The stored length is limited to the bytes behind the head: a 13-byte record that claims 20
  // yields 3. The smaller offset in the call below keeps the pointer inside the buffer when the
  // record is shorter than the head.
  const auto length = static_cast<uint32_t>(std::min<size_t>(iff::getU32(head + 6), held));
  return setHanded(state, bytes.data() + std::min(bytes.size(), sizeof head), length, textTag,
                   {kindTag, iff::getU32(head + 2)});
}

int32_t readPaint(IlusLoadState &state, uint32_t size, uint32_t tag) {
  std::vector<uint8_t> bytes;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  // A paint has no kind to set first, so an ignored tag fills that place, and the whole record is
  // the value.
  return setHanded(state, bytes.data(), static_cast<uint32_t>(bytes.size()), tag, {TAG_IGNORE, 0});
}

int32_t open_CELL_CF(IlusLoadState &state, uint32_t size) {
  return readKindText(state, size, AttrCellFormatKind, AttrCellFormatText);
}
int32_t open_CELL_CV(IlusLoadState &state, uint32_t size) {
  return readKindText(state, size, AttrCellValueKind, AttrCellValueText);
}
int32_t open_CELL_AT(IlusLoadState &state, uint32_t size) { return readPaint(state, size, AttrCellFill); }
int32_t open_CELL_LS(IlusLoadState &state, uint32_t size) { return readPaint(state, size, AttrCellLeft); }
int32_t open_CELL_TS(IlusLoadState &state, uint32_t size) { return readPaint(state, size, AttrCellTop); }
int32_t open_CELL_RS(IlusLoadState &state, uint32_t size) { return readPaint(state, size, AttrCellRight); }
int32_t open_CELL_BS(IlusLoadState &state, uint32_t size) { return readPaint(state, size, AttrCellBottom); }

// One record id with its reader. The reader gets the size without padding and need not consume it
// all, since open_CELL seeks to the record's end afterwards.
struct CellEntry {
  uint16_t id;
  int32_t (*open)(IlusLoadState &, uint32_t);
};

const CellEntry open_CELLfunc[] = {
    {kCF, open_CELL_CF}, {kCV, open_CELL_CV}, {kAT, open_CELL_AT}, {kLS, open_CELL_LS},
    {kTS, open_CELL_TS}, {kRS, open_CELL_RS}, {kBS, open_CELL_BS},
};

}  // namespace

// Makes the cell from the leading range record, then hands each further record to its reader in
// open_CELLfunc. It needs state.parent to be the table, which open_TA sees to by making the table
// a container.
int32_t open_CELL(IlusLoadState &state, uint32_t size) {
  uint8_t header[4];
  if (size < 4) return 1;
  if (!iff::readExact(state.file, header, sizeof header)) return 0;
  if (iff::getU16(header) != kCE) return 1;
  const uint32_t available = size - 4;
  const uint16_t ceSize = iff::getU16(header + 2);
  Fixed<18> r;
  // At most 18 bytes are read, fewer if the record or the chunk is shorter. A range record of 20
  // bytes in a chunk of 64 leaves 60 available: 18 are read, 2 skipped, and 40 remain for the
  // other records.
  const uint32_t ceRead = std::min<uint32_t>({ceSize, available, 18u});
  if (!r.read(state, ceRead)) return 0;
  const auto ceTaken = static_cast<uint32_t>(std::min<uint64_t>(iff::paddedSize(ceSize), available));
  if (!iff::skipBytes(state.file, ceTaken - ceRead)) return 0;
  auto maker = host<CellMakerFunc>(state, HostNewCell);
  void *cell = maker ? maker(state.parent, r.i32(2), r.i32(6), r.i32(10), r.i32(14), nullptr) : nullptr;
  if (!cell) {
    TV_dprintf(state.app, "iff-ilus: the host made no cell for a record\n");
    return 0;
  }
  // Set before the loop because the readers work on state.cell; it stays set after the chunk so
  // that the text form behind it finds the cell.
  state.cell = cell;
  // A record needs its 4-byte header and at least one byte more; a shorter rest ends the loop
  // unread.
  for (uint32_t remaining = available - ceTaken; remaining >= 5;) {
    if (!iff::readExact(state.file, header, sizeof header)) return 0;
    remaining -= 4;
    const uint16_t id = iff::getU16(header), recordSize = iff::getU16(header + 2);
    // A record running past its chunk ends the list.
    if (recordSize > remaining) return iff::skipBytes(state.file, remaining) ? 1 : 0;
    const uint32_t start = TV_GetFilePos(state.file);
    for (const CellEntry &entry : open_CELLfunc)
      if (entry.id == id && !entry.open(state, recordSize)) return 0;
    // The position is computed from the record's start, not from where its reader stopped, so
    // unknown ids and partly read records are stepped over alike. The sum is kept in 64 bits and
    // checked because TV_SeekFile takes a signed 32-bit offset.
    const uint64_t end = start + iff::paddedSize(recordSize);
    if (end > INT32_MAX || !TV_SeekFile(state.file, static_cast<int32_t>(end), OSFILE_SEEK_START)) return 0;
    // The pad byte of an odd last record may lie outside the chunk: with 13 bytes left and a
    // record of 13, the padded 14 is cut to 13 and the rest becomes 0 instead of wrapping around.
    remaining -= static_cast<uint32_t>(std::min<uint64_t>(remaining, iff::paddedSize(recordSize)));
  }
  return 1;
}

}  // namespace talvenor::ilus
