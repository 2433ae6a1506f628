// Writing FORM "ILUS": the page-level chunks of a master page or page, its
// articles, and one record per object, back to front. Every attribute is
// fetched into zeroed fields; every fetch and every write is tested, and the
// first failure ends the save.
#include <cstring>
#include <initializer_list>

#include "records.h"

namespace talvenor::ilus {

namespace {

// The identity an article or object has for the time of one save.
uint32_t identity(const void *node) {
  // The number is the low 32 bits of the node's address, so a node at 0x7F1234567890 gets
  // 0x34567890. It holds only as long as the node stays where it is.
  const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node));
  // A value whose low half is zero becomes 1, so the result is never 0.
  return value ? value : 1;
}

// ------------------------------------------------------------- page level

int32_t save_PGDM(IlusSaveState &state, void *target) {
  // The fields start at zero, so a tag the host leaves unanswered is written as 0 rather than as
  // stack contents.
  Answer landscape, rect, bleed;
  if (!getTags(state, target,
               {{AttrLandscape, landscape.where()}, {AttrPageRect, rect.where()}, {AttrBleed, bleed.where()}}))
    return 0;
  iff::Bytes bytes;
  // Only the exact value 1 is stored as landscape; any other answer is stored as 0.
  bytes.u32(landscape.i16() == 1 ? 1 : 0);
  box(bytes, rect);
  box(bytes, bleed);
  return writeChunk(state, kPGDM, bytes);
}

// Writes the first seven 32-bit values of the grid answer, then the two 16-bit halves of the
// interval, 32 bytes in all.
int32_t save_snapGRID(IlusSaveState &state, void *target) {
  Answer grid, interval;
  if (!getTags(state, target, {{AttrGrid, grid.where()}, {AttrGridInterval, interval.where()}})) return 0;
  iff::Bytes bytes;
  bytes.u32(static_cast<uint32_t>(grid.v[0]));
  // Starts at 1 because the first value has already gone out as the leading word.
  for (size_t i = 1; i <= 6; ++i) bytes.i32(grid.v[i]);
  bytes.u16(interval.u16(0)).u16(interval.u16(1));
  return writeChunk(state, kGRID, bytes);
}

// Margins fit an Answer, while the columns have a struct of their own, whose address goes into the
// tag directly. The chunk is a zero word, four margins, a 16-bit column count and a 32-bit gutter.
int32_t save_MRGN(IlusSaveState &state, void *target) {
  Answer margins;
  Columns columns{};
  if (!getTags(state, target, {{AttrMargins, margins.where()}, {AttrColumns, pointer(&columns)}})) return 0;
  iff::Bytes bytes;
  bytes.u32(0);
  box(bytes, margins);
  bytes.u16(static_cast<uint16_t>(columns.count)).i32(columns.gutter);
  return writeChunk(state, kMRGN, bytes);
}

// Serves both guide chunks: save_ILUS passes direction 0 with the horizontal tag and id, and 1
// with the vertical ones. The four arguments belong together and must be changed as a set.
int32_t save_guides(IlusSaveState &state, void *target, uint32_t id, uint32_t tag, int16_t direction) {
  Answer range;
  uint16_t count = 0;
  // The order matters: the scratch block is shared with the other writers, so it is reset before
  // readGuides fills it, and count means something only after that call succeeds.
  if (!getTags(state, target, {{tag, range.where()}}) || !iff::resetScratch(state) ||
      !state.readGuides(target, direction, state.scratch, &count))
    return 0;
  // The count is in guides but scratchBytes takes bytes, so 3 guides ask for 12.
  const std::span<const uint8_t> positions = iff::scratchBytes(state, uint32_t{count} * 4);
  iff::Bytes bytes;
  bytes.u32(static_cast<uint32_t>(range.v[0])).i32(range.v[1]);
  // Walks what the span really holds, not the reported count; a tail shorter than four bytes is
  // ignored, and with no guides the chunk holds just the range. The copy through memcpy avoids
  // relying on the alignment of the bytes.
  for (size_t at = 0; at + 4 <= positions.size(); at += 4) {
    int32_t position;
    std::memcpy(&position, positions.data() + at, sizeof position);
    // Each guide takes six bytes: a zero word and its position.
    bytes.u16(0).i32(position);
  }
  return writeChunk(state, id, bytes);
}

// Frames refer to their article by the number written here, so each article
// is numbered with its identity before it is written.
int32_t save_ARTI(IlusSaveState &state, void *first) {
  // A page without articles succeeds here without opening the text slot.
  if (!first) return 1;
  // Opened once, ahead of the loop, so that a failure shows before any article FORM has been
  // started.
  if (!openSlot(*state.instance, state.app, state.window, SlotText, MsgNoTextSave)) return 0;
  for (void *article = first; article; article = state.getNext(article)) {
    const TagItem number[] = {{AttrArticleNumber, identity(article)}, {TAG_END, 0}};
    Answer written, frames;
    iff::FileLink link{};
    // The number is set first and then read back with the other attributes, so the file gets the
    // value the host reports for the article. saveIOBJ later fetches a frame's article number from
    // the host too, which is why save_ILUS must run this before it saves the objects.
    if (!state.setAttr(article, number) || !getTags(state, article,
                                                    {{AttrArticleNumber, written.where()},
                                                     {AttrArticleFrames, frames.where()},
                                                     {iff::kAttrFileLink, pointer(&link)}}))
      return 0;
    iff::Bytes head;
    head.u32(0).i32(written.v[0]).i32(frames.v[0]);
    if (!TV_BeginFORM(state.writer, kARTI) || !writeChunk(state, kARTI, head) || !iff::save_info(state, article) ||
        !iff::save_REVS(state, article))
      return 0;
    // An article linked to an external file keeps its head, info and revisions here, but its text
    // is not nested in the FORM.
    if (!(link.flags & iff::kLinkExternal) &&
        !iff::saveNested(state, state.instance->slots[SlotText], "iff-ctxt", MODSUB_FILTER_TEXT, article))
      return 0;
    if (!TV_EndFORM(state.writer)) return 0;
  }
  return 1;
}

// ------------------------------------------------------------ the kinds

// Corner types this system does not know are stored as normal corners.
uint16_t storedCorner(int16_t type) { return type >= 1 && type <= 4 ? static_cast<uint16_t>(type) : 0; }

// Chooses the shortest form that describes the corners: BX when all are alike with zero radii, RB
// when all are alike with some radius, and RB followed by BC when they differ.
int32_t save_BOX(IlusSaveState &state, void *object) {
  Answer coords, types[4], radii[4];
  std::vector<TagItem> tags = {{AttrBox, coords.where()}};
  // The type and radii tags carry no corner number, so each group starts with the index tag that
  // says which corner is meant. Keep that order within the list.
  for (uintptr_t corner = 0; corner < 4; ++corner) {
    tags.push_back({AttrCornerIndex, corner});
    tags.push_back({AttrCornerType, types[corner].where()});
    tags.push_back({AttrCornerRadii, radii[corner].where()});
  }
  tags.push_back({TAG_END, 0});
  if (!state.getAttr(object, tags.data())) return 0;
  // The comparison uses the types as the host gave them, before storedCorner maps them. Types 0
  // and 9 would both be stored as 0, yet they count as different and lead to a BC record.
  bool equal = true;
  for (size_t corner = 1; corner < 4; ++corner)
    equal = equal && types[corner].i16() == types[0].i16() && radii[corner].v[0] == radii[0].v[0] &&
            radii[corner].v[1] == radii[0].v[1];
  // The type plays no part beyond being equal: four corners of type 3 with zero radii still give
  // BX, whose first word keeps the 3.
  const bool square = equal && radii[0].v[0] == 0 && radii[0].v[1] == 0;
  // The code has to be settled before this call, because saveChunk writes it in the OB record
  // ahead of the kind's own records.
  return saveChunk(state, object, square ? kBX : kRB, [&] {
    iff::Bytes first;
    box(first.u16(storedCorner(types[0].i16())), coords);
    if (square) return writeRecord(state, kBX, first);
    first.i32(radii[0].v[0]).i32(radii[0].v[1]);
    if (!writeRecord(state, kRB, first)) return 0;
    // With differing corners the RB record holds those of corner 0 only, and BC follows with all
    // four, corner 0 included, at ten bytes each.
    if (equal) return 1;
    iff::Bytes corners;
    for (size_t corner = 0; corner < 4; ++corner)
      corners.u16(storedCorner(types[corner].i16())).i32(radii[corner].v[0]).i32(radii[corner].v[1]);
    return writeRecord(state, kBC, corners);
  });
}

// Lines, columns: a spare word and the box.
int32_t saveBoxed(IlusSaveState &state, void *object, uint16_t code) {
  // The box is fetched before the chunk is begun, so a failed fetch leaves no half-written chunk
  // behind.
  Answer coords;
  if (!getTags(state, object, {{AttrBox, coords.where()}})) return 0;
  return saveChunk(state, object, code, [&] {
    iff::Bytes bytes;
    box(bytes.u16(0), coords);
    return writeRecord(state, code, bytes);
  });
}

int32_t save_LINE(IlusSaveState &state, void *object) { return saveBoxed(state, object, kLN); }
int32_t save_COLUMN(IlusSaveState &state, void *object) { return saveBoxed(state, object, kCO); }

int32_t save_ELLIPSE(IlusSaveState &state, void *object) {
  Answer coords, kind, angles;
  if (!getTags(state, object,
               {{AttrBox, coords.where()}, {AttrArcKind, kind.where()}, {AttrArcAngles, angles.where()}}))
    return 0;
  // Kind 0 is a whole ellipse, stored as CI without angles. Any other kind is an AR, whose first
  // word is 1 for kind 2 and 0 for the rest, with the two angles after the box.
  const bool arc = kind.i16() != 0;
  const uint16_t code = arc ? kAR : kCI;
  return saveChunk(state, object, code, [&] {
    iff::Bytes bytes;
    box(bytes.u16(arc && kind.i16() == 2 ? 1 : 0), coords);
    if (arc) bytes.i32(angles.v[0]).i32(angles.v[1]);
    return writeRecord(state, code, bytes);
  });
}

// An upright rectangle needs only two of its corners.
int32_t save_GRID(IlusSaveState &state, void *object) {
  Answer corners, divisions;
  if (!getTags(state, object, {{AttrGridCorners, corners.where()}, {AttrGridDivisions, divisions.where()}})) return 0;
  const int32_t *c = corners.v;
  // The values are four x, y pairs going round the grid. Corners 10,20 then 110,20 then 110,70
  // then 10,70 pass the test, and the first and third pair, 10,20 and 110,70, are enough to
  // rebuild them. A rotated or skewed grid fails it and keeps all eight values under G3.
  const bool upright = c[0] == c[6] && c[1] == c[3] && c[4] == c[2] && c[5] == c[7];
  const uint16_t code = upright ? kGD : kG3;
  return saveChunk(state, object, code, [&] {
    iff::Bytes bytes;
    bytes.u16(0);
    if (upright)
      bytes.i32(c[0]).i32(c[1]).i32(c[4]).i32(c[5]);
    else
      for (size_t i = 0; i < 8; ++i) bytes.i32(c[i]);
    bytes.u16(divisions.u16(0)).u16(divisions.u16(1));
    return writeRecord(state, code, bytes);
  });
}

int32_t save_POLYGON(IlusSaveState &state, void *object) {
  Answer shape, coords, sides, offset, deflection, angleDeflection;
  if (!getTags(state, object,
               {{AttrPolygonShape, shape.where()},
                {AttrBox, coords.where()},
                {AttrPolygonSides, sides.where()},
                {AttrPolygonOffset, offset.where()},
                {AttrPolygonDeflection, deflection.where()},
                {AttrPolygonAngleDeflection, angleDeflection.where()}}))
    return 0;
  // Shapes outside 1 to 5 are stored as 0, so an unknown shape does not stop the save.
  const int16_t stored = shape.i16();
  return saveChunk(state, object, kPO, [&] {
    iff::Bytes bytes;
    box(bytes.u16(stored >= 1 && stored <= 5 ? static_cast<uint16_t>(stored) : 0), coords);
    bytes.u16(sides.u16()).i32(offset.v[0]).u16(deflection.u16()).u16(static_cast<uint16_t>(angleDeflection.i16()));
    return writeRecord(state, kPO, bytes);
  });
}

// Paths, groups and compounds: the box and the size their contents are
// scaled against.
iff::Bytes sizedRecord(const Answer &coords, const Answer &reference) {
  // The 26 bytes are a spare word, the four box values and the two reference values.
  iff::Bytes bytes;
  box(bytes.u16(0), coords);
  bytes.i32(reference.v[0]).i32(reference.v[1]);
  return bytes;
}

int32_t save_PATH(IlusSaveState &state, void *object) {
  Answer coords, reference;
  if (!getTags(state, object, {{AttrBox, coords.where()}, {AttrReferenceSize, reference.where()}})) return 0;
  // The path is read inside the callback on purpose: saveIOBJ runs before it and uses the same
  // scratch block for paint and custom columns, so elements fetched earlier would be overwritten.
  return saveChunk(state, object, kPA, [&] {
    uint32_t length = 0;
    if (!writeRecord(state, kPA, sizedRecord(coords, reference)) || !iff::resetScratch(state) ||
        !state.readPath(object, state.scratch, &length))
      return 0;
    const std::span<const uint8_t> elements = iff::scratchBytes(state, length);
    // An empty path writes no PD record and still succeeds. An element type without a file form
    // makes writepathdata return 0, which fails the whole save.
    return writepathdata(state, elements.data(), static_cast<uint32_t>(elements.size()), kPD);
  });
}

int32_t saveContainer(IlusSaveState &state, void *object, uint16_t code) {
  Answer coords, reference;
  if (!getTags(state, object, {{AttrBox, coords.where()}, {AttrReferenceSize, reference.where()}})) return 0;
  // Nests the chunk, the info and FORM "WRAP" with the children inside one FORM "IOBJ". The
  // children go through SaveObject again, so groups within groups recurse. The && chain fixes the
  // order and stops at the first failure.
  return TV_BeginFORM(state.writer, kIOBJ) &&
                 saveChunk(state, object, code,
                           [&] { return writeRecord(state, code, sizedRecord(coords, reference)); }) &&
                 iff::save_info(state, object) && saveWrap(state, object) && TV_EndFORM(state.writer)
             ? 1
             : 0;
}

int32_t save_GROUP(IlusSaveState &state, void *object) { return saveContainer(state, object, kGR); }
int32_t save_COMPOUND(IlusSaveState &state, void *object) { return saveContainer(state, object, kCM); }

// A drawing whose file link is external keeps its objects in that file.
int32_t save_DRAWING(IlusSaveState &state, void *object) {
  Answer coords, layer, invisible, locked;
  iff::FileLink link{};
  if (!getTags(state, object,
               {{AttrBox, coords.where()},
                {AttrLayer, layer.where()},
                {AttrInvisible, invisible.where()},
                {AttrNotEditable, locked.where()},
                {iff::kAttrFileLink, pointer(&link)}}))
    return 0;
  // The three answers are packed as bits 1, 2 and 4, so a drawing that is invisible and locked but
  // has no layer answer gives 6.
  const uint16_t flags =
      static_cast<uint16_t>((layer.i16() ? 1 : 0) | (invisible.i16() ? 2 : 0) | (locked.i16() ? 4 : 0));
  // As for paths, the scratch block may be filled only after saveIOBJ has finished with it, hence
  // the deferred fetch.
  const auto records = [&] {
    iff::Bytes bytes;
    box(bytes.u16(flags), coords);
    if (!writeRecord(state, kDR, bytes) || !iff::resetScratch(state) ||
        !getTags(state, object, {{AttrFramePath, pointer(state.scratch)}}))
      return 0;
    // The host's answer is a block with a length word in front and spare bytes behind, which
    // pathElements strips. A drawing with no frame path yields an empty span, and then no FP
    // record is written.
    const std::span<const uint8_t> frame = pathElements(state.scratch);
    return writepathdata(state, frame.data(), static_cast<uint32_t>(frame.size()), kFP);
  };
  if (!TV_BeginFORM(state.writer, kIOBJ) || !saveChunk(state, object, kDR, records) || !iff::save_info(state, object))
    return 0;
  // With an external link only the WRAP part is left out; the FORM is still closed below.
  if (!(link.flags & iff::kLinkExternal) && !saveWrap(state, object)) return 0;
  return TV_EndFORM(state.writer) ? 1 : 0;
}

// Kinds that extensions add: their box and their own data.
int32_t saveExtension(IlusSaveState &state, void *object, uint16_t kind) {
  Answer coords;
  if (!getTags(state, object, {{AttrBox, coords.where()}})) return 0;
  // The kind is added to a base code, so each extension kind has its own code in OB, while the
  // record with the box is DM for all of them.
  const auto code = static_cast<uint16_t>(kXA + kind);
  uint32_t length = 0;
  if (!TV_BeginFORM(state.writer, kIOBJ) ||
      !saveChunk(state, object, code,
                 [&] {
                   iff::Bytes bytes;
                   box(bytes.u16(0), coords);
                   return writeRecord(state, kDM, bytes);
                 }) ||
      !iff::save_info(state, object) || !iff::resetScratch(state) ||
      !state.saveObjectData(object, state.scratch, &length))
    return 0;
  // A reported length of 0 is taken as "not told", and the whole scratch block is written instead.
  const std::span<const uint8_t> data =
      iff::scratchBytes(state, length ? length : static_cast<uint32_t>(state.scratch->size));
  return iff::writeChunk(state, iff::kXDAT, data.data(), static_cast<uint32_t>(data.size())) && TV_EndFORM(state.writer)
             ? 1
             : 0;
}

using KindWriter = int32_t (*)(IlusSaveState &, void *);
// Pairs an object kind with the function that writes it; SaveObject searches the table below.
struct SaveEntry {
  uint16_t kind;
  KindWriter save;
};

// A kind listed here gets its own records, and any other goes to saveExtension. Adding or removing
// an entry therefore changes how that kind is laid out in the file.
const SaveEntry save_func[] = {
    {KindDrawing, save_DRAWING},    {KindGroup, save_GROUP},
    {KindCompound, save_COMPOUND},  {KindBox, save_BOX},
    {KindLine, save_LINE},          {KindEllipse, save_ELLIPSE},
    {KindGrid, save_GRID},          {KindPolygon, save_POLYGON},
    {KindColumn, save_COLUMN},      {KindPath, save_PATH},
    {KindPicture, save_PICTURE},    {KindEPS, save_EPS},
    {KindTextObject, save_TEXTOBJ}, {KindTable, save_TABLE},
};

}  // namespace

// Writes the version, then the page-level chunks if the target is a page, then the objects, all
// within one FORM.
int32_t save_ILUS(IlusSaveState &state, void *target) {
  if (!TV_BeginFORM(state.writer, kILUS) || !iff::writeVERS(state)) return 0;
  // Targets with a lower node type have no page attributes to store, so only their children are
  // written.
  if (state.getType(target) >= kNodeMasterPage) {
    if (!iff::save_info(state, target) || !save_PGDM(state, target) || !save_snapGRID(state, target) ||
        !save_MRGN(state, target) || !save_guides(state, target, kHGUI, AttrHGuideRange, 0) ||
        !save_guides(state, target, kVGUI, AttrVGuideRange, 1) || !iff::save_REVS(state, target) ||
        !iff::save_CTAG(state, target) || !iff::save_VARI(state, target) ||
        !save_ARTI(state, state.getChild(target, VLMCHILD_ARTICLES)))
      return 0;
  }
  // The objects come after the articles because text frames store the article numbers that
  // save_ARTI has just assigned.
  return saveChildren(state, target) && TV_EndFORM(state.writer) ? 1 : 0;
}

int32_t SaveObject(IlusSaveState &state, void *object) {
  Answer kind;
  if (!getTags(state, object, {{AttrKind, kind.where()}})) return 0;
  // Both sides are compared as int, so a negative kind matches no entry and falls through to
  // saveExtension.
  for (const SaveEntry &entry : save_func)
    if (entry.kind == kind.i16()) return entry.save(state, object);
  return saveExtension(state, object, static_cast<uint16_t>(kind.i16()));
}

// Writes the records common to all kinds. OB is unconditional; the others appear only when the
// object departs from the default, so a plain object stays small. The order of the records is
// fixed by the order of the steps.
int32_t saveIOBJ(IlusSaveState &state, void *object, uint16_t code) {
  Answer locked, constrain, noPrint, filled, stroked, anchorX, anchorY, display, angles, fixedCentre, centre, textFrame,
      framed, scale, precise, offset, rotation;
  // The scale is preset to 1000 before the fetch. If the host leaves the tag alone, the zeroed
  // answer would otherwise read as a scale of 0 and force an FR record.
  const int16_t unscaled[2] = {1000, 1000};
  std::memcpy(scale.v, unscaled, sizeof unscaled);
  if (!getTags(state, object,
               {{AttrLocked, locked.where()},
                {AttrConstrain, constrain.where()},
                {AttrNoPrint, noPrint.where()},
                {AttrFilled, filled.where()},
                {AttrStroked, stroked.where()},
                {AttrAnchorX, anchorX.where()},
                {AttrAnchorY, anchorY.where()},
                {AttrDisplayBox, display.where()},
                {AttrAngles, angles.where()},
                {AttrFixedCentre, fixedCentre.where()},
                {AttrCentre, centre.where()},
                {AttrTextFrame, textFrame.where()},
                {AttrFramed, framed.where()},
                {AttrContentScale, scale.where()},
                {AttrPreciseScale, precise.where()},
                {AttrContentOffset, offset.where()},
                {AttrContentRotation, rotation.where()}}))
    return 0;
  // Turns an answer into its flag bit: a locked, filled and stroked object gives 1 | 0x100 | 0x200
  // = 0x301.
  const auto bit = [](const Answer &flag, uint32_t value) { return flag.i16() ? value : 0u; };
  iff::Bytes ob;
  ob.u32(bit(locked, 1) | bit(constrain, 2) | bit(noPrint, 4) | bit(filled, 0x100) | bit(stroked, 0x200) |
         bit(anchorX, 0x1000) | bit(anchorY, 0x2000))
      .u16(code);
  if (!writeRecord(state, kOB, box(ob, display))) return 0;

  // A centre by itself is not reason enough: without the fixed flag or an angle it is not stored.
  if (fixedCentre.i16() || angles.v[0] || angles.v[1]) {
    iff::Bytes rt;
    rt.u32(fixedCentre.i16() ? 1 : 0).i32(angles.v[0]).i32(angles.v[1]).i32(centre.v[0]).i32(centre.v[1]);
    if (!writeRecord(state, kRT, rt)) return 0;
  }
  const int16_t scaleH = static_cast<int16_t>(scale.u16(0)), scaleV = static_cast<int16_t>(scale.u16(1));
  if (framed.i16() || scaleH != 1000 || scaleV != 1000 || offset.v[0] || offset.v[1] || rotation.v[0] ||
      rotation.v[1]) {
    iff::Bytes fr;
    fr.u32(0).u16(static_cast<uint16_t>(framed.i16())).i32(offset.v[0]).i32(offset.v[1]);
    fr.u16(static_cast<uint16_t>(scaleH)).u16(static_cast<uint16_t>(scaleV)).i32(rotation.v[0]).i32(rotation.v[1]);
    // The precise scales are optional at the end of the record, which is 26 bytes without them and
    // 34 with them. A pair of zeros is dropped while the 16-bit scales still say something; if
    // those are both 0 as well, the zeros are written out.
    const bool noPrecise = precise.v[0] == 0 && precise.v[1] == 0 && (scaleH != 0 || scaleV != 0);
    if (!noPrecise) fr.i32(precise.v[0]).i32(precise.v[1]);
    if (!writeRecord(state, kFR, fr)) return 0;
  }

  uint32_t paintLength = 0;
  if (!iff::resetScratch(state) || !state.readFS(object, state.scratch, &paintLength)) return 0;
  // No paint data means no AT record, which is not an error.
  if (paintLength) {
    const std::span<const uint8_t> paint = iff::scratchBytes(state, paintLength);
    if (!iff::writePunk(state, kAT, paint.data(), static_cast<uint32_t>(paint.size()))) return 0;
  }

  if (textFrame.i16()) {
    Answer article, container, insets;
    Columns columns{};
    // The paint is already written, so the scratch block can be reused. It becomes a single zeroed
    // 16-bit count, which reads as no custom columns if the host does not answer.
    if (!TV_MHRealloc(state.scratch, sizeof(int16_t))) return 0;
    std::memset(state.scratch->data, 0, sizeof(int16_t));
    if (!getTags(state, object,
                 {{AttrFrameArticle, article.where()},
                  {AttrFrameNumber, container.where()},
                  {AttrColumns, pointer(&columns)},
                  {AttrMargins, insets.where()},
                  {AttrCustomColumns, pointer(state.scratch)}}))
      return 0;
    iff::Bytes tc, in;
    tc.u32(0).i32(container.v[0]).i32(article.v[0]).u16(static_cast<uint16_t>(columns.count)).i32(columns.gutter);
    if (!writeRecord(state, kTC, tc) || !writeRecord(state, kIN, box(in, insets))) return 0;
    // The size is taken after the fetch, since the host may have changed the block to hold its
    // answer.
    const std::span<const uint8_t> custom = iff::scratchBytes(state, static_cast<uint32_t>(state.scratch->size));
    int16_t count = 0;
    if (custom.size() >= sizeof count) std::memcpy(&count, custom.data(), sizeof count);
    // This test also protects the arithmetic below, where a count of 0 would make 2 * count - 1
    // wrap round to a huge unsigned value.
    if (count > 0) {
      // A count of n stands for 2n - 1 values, so 3 columns have 5. The values begin at byte 4,
      // and the second bound keeps the loop inside the block: 16 bytes have room for (16 - 4) / 4
      // = 3.
      const size_t values =
          std::min<size_t>(2 * static_cast<size_t>(count) - 1, custom.size() > 4 ? (custom.size() - 4) / 4 : 0);
      iff::Bytes cc;
      cc.u16(static_cast<uint16_t>(count));
      for (size_t i = 0; i < values; ++i) {
        int32_t value;
        std::memcpy(&value, custom.data() + 4 + 4 * i, sizeof value);
        cc.i32(value);
      }
      if (!writeRecord(state, kCC, cc)) return 0;
    }
  }

  Answer mode, region, standoffs;
  if (!getTags(state, object,
               {{AttrWrapMode, mode.where()}, {AttrWrapRegion, region.where()}, {AttrStandoffs, standoffs.where()}}))
    return 0;
  // With mode 0 the region and standoffs are not stored at all.
  if (mode.i16() != 0) {
    const int16_t m = mode.i16(), r = region.i16();
    iff::Bytes tw;
    // Unknown modes and regions become 0, but the record is still written: mode 7 with region 2
    // gives the bytes 0 and 2.
    tw.u32(0).u8(m >= 1 && m <= 5 ? static_cast<uint8_t>(m) : 0).u8(r == 1 || r == 2 ? static_cast<uint8_t>(r) : 0);
    tw.i32(standoffs.v[0]).i32(standoffs.v[1]).zeros(8);
    if (!writeRecord(state, kTW, tw)) return 0;
  }

  // Pointer-sized and zeroed, so it has room for a full address and reads as no anchor if left
  // unanswered.
  uintptr_t anchor = 0;
  if (!getTags(state, object, {{AttrAnchor, pointer(&anchor)}})) return 0;
  // Without an anchor the common records are complete, and this is the normal successful end.
  if (anchor == 0) return 1;
  iff::Bytes il;
  il.u32(static_cast<uint32_t>(anchor));
  return writeRecord(state, kIL, il);
}

}  // namespace talvenor::ilus
