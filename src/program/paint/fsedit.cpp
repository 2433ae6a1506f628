// Fill and stroke edit records: their defaults, reading fill and stroke data
// into them (style references resolved through the style tags), and writing
// them back as fill and stroke data.
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"

using namespace talvenor::vlm;

namespace {

using Bytes = FSDBytes;

// VLM_DefaultGrayColor uses this as its tint, so gray is the black colour's name and definition at
// a lower tint, not a definition of its own.
constexpr uint16_t kHalf = 5000;
// A pattern row with its eight bits set. solidPattern compares rows with it to choose the short
// solid form, and fillPattern fills the rows with it again when it reads that form, so both sides
// must use the same value.
constexpr uint8_t kSolidRow = 0xFF;
// Rows wrap at this number on reading. BuildFill writes it as both width and height of a bitmap,
// which makes a row (8 + 7) / 8 = 1 byte.
constexpr uint32_t kPatternRows = 8;
// A style that names another is read in its place; chains of references
// stop at this depth, and a chain never reads a tag it is already inside.
constexpr int32_t kDeepestStyle = 16;
// Geometry a gradient starts from when its blocks leave it out.
constexpr int32_t kGradientEnd = 1828800;
constexpr int32_t kShapeDistance = 228600;
constexpr uint32_t kColorsOfSolid = 1;

// ------------------------------------------------------------- reading

// The next command of a level, characters passed over; false at the end.
// A payload that runs past the level is cut to it.
bool nextCommand(Bytes &level, uint32_t &code, Bytes &payload) {
  // A level mixes characters and commands, told apart by the first byte: zero opens a command,
  // anything else starts a character.
  while (!level.empty()) {
    if (*level.at != 0) {
      // A character that cannot be skipped leaves the level where it was, so the rest is given up
      // here; without this the loop would meet the same byte forever.
      if (!TV_SkipVNum(&level.at, &level.left)) level.left = 0;
      continue;
    }
    // Past the zero byte come the code, the flags and the payload block. Each read moves the level
    // on, so the order is fixed, and the level ends up at the item after this one even if the
    // caller ignores the payload.
    level.skip(1);
    code = level.number();
    level.number();  // flags: writers give 0, readers ignore them
    payload = level.block();
    return true;
  }
  return false;
}

// The bytes of the longest run of whole characters that fits the capacity.
uint32_t wholeCharacters(const uint8_t *text, uint32_t length, uint32_t capacity) {
  // Adds up character sizes until the next one would not fit. With three characters of two bytes
  // and a capacity of 5, kept goes 2, 4, and then 6 is too much, so the answer is 4.
  Bytes cursor = Bytes::of(text, length);
  uint32_t kept = 0;
  while (!cursor.empty()) {
    const int32_t size = TV_SkipVNum(&cursor.at, &cursor.left);
    // A size of zero or less means the bytes at the cursor are no readable character; what was
    // counted before them still stands.
    if (size <= 0 || kept + static_cast<uint32_t>(size) > capacity) break;
    kept += static_cast<uint32_t>(size);
  }
  return kept;
}

// Characters into a fixed field, cut at a whole character.
void keepCharacters(Bytes text, uint8_t *field, uint32_t capacity, uint32_t &length) {
  // A negative count of bytes left is taken as none. Bytes of the field past the new length keep
  // their old content, so the field has to be read by its length and not up to a zero.
  length = wholeCharacters(text.at, static_cast<uint32_t>(std::max(text.left, 0)), capacity);
  if (length) std::memcpy(field, text.at, length);
}

void keepName(Bytes text, VStr64 &name) { keepCharacters(text, name.text, VSTR_NAMESIZE, name.length); }

// Characters as native text in a field of `size` bytes, cut at a whole
// character and always ended.
void nativeField(Bytes text, char *field, int32_t size) {
  uint32_t length = static_cast<uint32_t>(std::max(text.left, 0));
  std::memset(field, 0, static_cast<size_t>(size));
  // Tries the whole text first and drops the last character after each failure. Passing length - 1
  // as the capacity makes the result shorter each time: 6 bytes of two-byte characters become 4,
  // then 2, then 0, where the loop ends.
  while (length && !TV_UnicodeToNativeBuffer(vlmApp, field, size, text.at, static_cast<int32_t>(length), 0))
    length = wholeCharacters(text.at, length, length - 1);
  // With nothing converted the field must still read as empty, whatever the last failed try wrote
  // into it.
  if (!length) field[0] = 0;
}

// The cast relies on VStr64 beginning with the same layout as VStr. Name comparison and tag search
// both go through it, so a change to one struct has to be matched in the other.
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// What is being read into: the record, the stroke when inside one, the fill
// and the colour of the place; the style tags whose data is being read, the
// outermost first.
struct Place {
  // Searches for style tags start at this element and go upwards from it.
  LayoutElement *element;
  FillStrokeEdit *record;
  // NULL outside a stroke. parseCommand tests it before it tries the stroke items, which is how
  // the same codes are ignored inside a plain fill.
  StrokeEdit *stroke;
  FillEdit *fill;
  ColorEdit *color;
  StyleTag *chain[kDeepestStyle];
  // The number of chain entries in use. Entries at this index and beyond mean nothing, so the
  // chain has to be searched up to here and no further.
  int32_t depth;
};

// Declared ahead because reading is recursive: parseLevel calls parseCommand, which for a style
// reference calls readReferenced, which calls parseLevel on the data of the tag.
void parseLevel(Place &place, Bytes level);

bool onChain(const Place &place, const StyleTag *tag) {
  return std::find(place.chain, place.chain + place.depth, tag) != place.chain + place.depth;
}

// The tag a reference names, found from the element upwards, passing over
// every tag whose data is being read; NULL (error 1006) when none.
StyleTag *referencedTag(const Place &place, const VStr64 &name) {
  // The search is told the outermost and the innermost tag being read. With one tag on the chain
  // both are that tag, and with an empty chain both are NULL.
  StyleTag *outer = place.depth > 0 ? place.chain[0] : nullptr;
  StyleTag *current = place.depth > 0 ? place.chain[place.depth - 1] : nullptr;
  StyleTag *tag = VLM_SearchTag(place.element, outer, current, asVStr(name));
  // A name is unique within its element, so a tag on the chain can only be
  // passed over for the one of that name further up.
  while (tag && onChain(place, tag)) {
    // A tag's parent is the element that owns it, and the next search starts at the element
    // enclosing that owner. Starting at the owner again would find the same tag and the loop would
    // not end.
    auto *owner = static_cast<LayoutElement *>(tag->node.parent);
    LayoutElement *above = owner ? VLM_ParentLE(owner->node.parent) : nullptr;
    tag = above ? VLM_SearchTag(above, outer, current, asVStr(name)) : nullptr;
    // When there is no element further up, no search is made that could report the missing tag, so
    // the error is set here.
    if (!above) SetError(vlmApp, ERR_NOTAG, 0, ERRSTR_NOTAG);
  }
  return tag;
}

// Reads the data of the tag a reference names into the same place; false
// when there is no such tag or the chain is as deep as it may go.
bool readReferenced(Place &place, const VStr64 &name) {
  // The chain has kDeepestStyle slots. Refusing at depth 16 keeps the store below within indexes 0
  // to 15.
  if (place.depth >= kDeepestStyle) return false;
  StyleTag *tag = referencedTag(place, name);
  if (!tag) return false;
  uint32_t length = 0;
  const uint8_t *data = tagStream(tag, &length);
  // The tag goes on the chain before its data is parsed, so a reference to its own name inside
  // that data looks further up instead of reading the tag again. The depth comes back down
  // afterwards, which lets a sibling reference read the same tag a second time.
  place.chain[place.depth++] = tag;
  parseLevel(place, Bytes::of(data, length));
  --place.depth;
  return true;
}

// An object style: its name is kept, and the flag words say only what the
// stream itself holds.
void objectStyle(Place &place, Bytes payload) {
  // The name is the first block of the payload. With no bytes there it stays empty, because the
  // struct starts zeroed.
  VStr64 name{};
  keepName(payload.block(), name);
  FillStrokeEdit &record = *place.record;
  // Reading several streams into one record shows where they differ: a name unlike the one already
  // held replaces it and sets the mixed bit. That includes the first name read into a record whose
  // name is empty.
  if (!VStrsEqual(asVStr(name), asVStr(record.objectstyle))) {
    record.objectstyle = name;
    record.mixedflags |= FSEDIT_OBJECTSTYLE;
  }
  record.contentflags |= FSEDIT_OBJECTSTYLE;
  // The flags are saved after this item's own bit is set, so the restore below keeps it. If the
  // style's data holds FSD_FILLED, record.filled takes the style's value, but FSEDIT_FILLED is
  // gone again afterwards unless the stream had set it earlier. Items later in the stream then
  // overwrite what the style supplied.
  const uint32_t content = record.contentflags, mixed = record.mixedflags;
  readReferenced(place, name);
  record.contentflags = content;
  record.mixedflags = mixed;
}

// A colour style: the colour stays named while its values come from the
// style.
void colorStyle(Place &place, Bytes payload) {
  VStr64 name{};
  keepName(payload.block(), name);
  ColorEdit &color = *place.color;
  if (!VStrsEqual(asVStr(name), asVStr(color.name))) color.name = name;
  // Named and defined exclude each other, and the last of the two items read decides. A definition
  // that follows this reference in the same block turns the colour into a defined one but leaves
  // its name in place.
  color.flags = static_cast<uint8_t>((color.flags & ~(FSCOLOR_NAMED | FSCOLOR_DEFINED)) | FSCOLOR_NAMED);
  // The style's data normally holds a definition, and colorDefinition marks the colour as defined.
  // Putting the flags back keeps it a named colour that carries the style's values.
  const uint8_t flags = color.flags, mixed = color.mixed;
  readReferenced(place, name);
  color.flags = flags;
  color.mixed = mixed;
}

// The name serves for the lookup alone and is not kept, so what a pattern style supplies becomes
// plain values of the fill or stroke being read.
void patternStyle(Place &place, Bytes payload) {
  VStr64 name{};
  keepName(payload.block(), name);
  readReferenced(place, name);
}

// Name bytes follow the ramp number directly and run to the end of the block. For an unnamed ramp
// the old name and length stay behind, which does no harm as long as users test for FSRAMP_NAMED
// first, as rampOf does.
void rampBlock(Bytes block, uint16_t &ramp, uint8_t *name, uint32_t &namelength) {
  ramp = static_cast<uint16_t>(block.number());
  if (ramp == FSRAMP_NAMED) keepCharacters(block, name, FS_NAMESIZE, namelength);
}

// The keyed blocks of a gradient, linear (style 2), radial (3) or shape (4).
struct Gradient {
  // A fill style even when the gradient belongs to a mask; maskStyle converts the kind before it
  // fills this in. The other members point into the FillEdit or MaskEdit being read, so one set of
  // functions serves both.
  uint16_t style;
  // Linear gradients use four values. Radial ones use [0] and [1] for x and y and [2] for the
  // radius, and shape ones use [0] for the distance.
  int32_t *geometry;
  uint8_t *relative;
  uint16_t *ramp;
  uint8_t *rampname;
  uint32_t *rampnamelength;
};

void gradientDefaults(const Gradient &g) {
  // Resets the slots the style uses and leaves the others, as well as the angle and the ramp name,
  // as they were. The default case stands for the shape style, because callers let nothing outside
  // linear to shape through.
  switch (g.style) {
    case TVD_FILL_LINEAR:
      *g.relative = 0;
      g.geometry[0] = g.geometry[1] = 0;
      g.geometry[2] = g.geometry[3] = kGradientEnd;
      break;
    case TVD_FILL_RADIAL:
      g.geometry[0] = g.geometry[1] = 0;
      g.geometry[2] = kGradientEnd;
      break;
    default: g.geometry[0] = kShapeDistance; break;
  }
  *g.ramp = FSRAMP_LINEAR;
}

void gradientBlocks(const Gradient &g, Bytes payload) {
  // Blocks may come in any order. The block is taken off the payload before its key is looked at,
  // so an unknown key is passed over cleanly, and a missing one leaves the value from
  // gradientDefaults.
  while (!payload.empty()) {
    const uint32_t key = payload.number();
    Bytes block = payload.block();
    if (key == FSKEY_RAMP) {
      rampBlock(block, *g.ramp, g.rampname, *g.rampnamelength);
      continue;
    }
    if (key == FSKEY_GEOMETRY) {
      block.number();  // the count of values, which the style fixes
      if (g.style == TVD_FILL_LINEAR)
        for (int i = 0; i < 4; ++i) g.geometry[i] = block.signedNumber();
      else if (g.style == TVD_FILL_RADIAL) {
        g.geometry[0] = block.signedNumber();
        g.geometry[1] = block.signedNumber();
      } else
        g.geometry[0] = static_cast<int32_t>(block.number());
    } else if (key == FSKEY_EXTENT) {
      // The same key means different things by style. For a linear gradient the number is the
      // relative flag itself; for a radial one a count comes first and is passed over, so a block
      // of 1, 900 sets geometry[2] to 900. A shape ignores the block.
      if (g.style == TVD_FILL_LINEAR)
        *g.relative = static_cast<uint8_t>(block.number());
      else if (g.style == TVD_FILL_RADIAL) {
        block.number();
        g.geometry[2] = static_cast<int32_t>(block.number());
      }
    }
  }
}

// A gradient style: its defaults first, so that a second reading starts
// afresh, then the angle of a linear one and the keyed blocks.
void readGradient(const Gradient &g, int32_t *angle, Bytes payload) {
  gradientDefaults(g);
  // The angle stands before the keyed blocks without a key of its own, so it must be taken off
  // first; otherwise gradientBlocks would read it as a key. Radial and shape gradients have none,
  // and their angle field is left alone.
  if (g.style == TVD_FILL_LINEAR) *angle = payload.signedNumber();
  gradientBlocks(g, payload);
}

void fillStyle(FillEdit &fill, Bytes payload) {
  // The number is stored even when it is no gradient. For solid and unknown styles nothing else is
  // read, and the gradient fields keep what they held.
  fill.style = static_cast<uint16_t>(payload.number());
  if (fill.style < TVD_FILL_LINEAR || fill.style > TVD_FILL_SHAPE) return;
  readGradient({fill.style, fill.geometry, &fill.relative, &fill.ramp, fill.rampname, &fill.rampnamelength},
               &fill.angle, payload);
}

// Row r of the stream is pattern row r mod 8, and only its last byte
// counts; rows are never read past the payload.
void fillPattern(FillEdit &fill, Bytes payload) {
  const uint32_t kind = payload.number();
  if (kind == TVD_PATTERN_SOLID) {
    std::memset(fill.pattern, kSolidRow, sizeof fill.pattern);
    return;
  }
  if (kind != TVD_PATTERN_BITMAP) return;
  const uint32_t width = payload.number(), height = payload.number();
  // Bits rounded up to whole bytes: a width of 8 gives 1 and a width of 9 gives 2. A width of 0
  // gives 0, and the test below then leaves the pattern unchanged.
  const int32_t rowbytes = static_cast<int32_t>((width + 7) / 8);
  if (rowbytes <= 0) return;
  // The stream's height is not trusted beyond the bytes present. Ten rows fill rows 0 to 7 and
  // then overwrite 0 and 1; fewer than eight leave the later rows as they were.
  for (uint32_t row = 0; row < height && payload.left >= rowbytes; ++row) {
    fill.pattern[row % kPatternRows] = payload.at[rowbytes - 1];
    payload.skip(rowbytes);
  }
}

void strokeStyle(StrokeEdit &stroke, Bytes payload) {
  stroke.style = static_cast<uint16_t>(payload.number());
  // What remains after the style number is the dash data. Data of FS_DASHSIZE bytes or more is not
  // cut, since part of a dash would be a different dash; the stroke becomes solid instead.
  // BuildStroke writes at most FS_DASHSIZE - 1 bytes, the longest that still reads back.
  if (payload.left >= FS_DASHSIZE) {
    stroke.style = FSSTROKE_SOLID;
    stroke.dashlength = 0;
    return;
  }
  stroke.dashlength = static_cast<uint32_t>(std::max(payload.left, 0));
  if (stroke.dashlength) std::memcpy(stroke.dash, payload.at, stroke.dashlength);
}

void strokeJoin(StrokeEdit &stroke, Bytes payload) {
  stroke.join = static_cast<uint16_t>(payload.number());
  // A miter join without a limit keeps the limit the stroke already had. One below FS_MITERFLOOR
  // is raised to it here, and BuildStroke applies the same floor when writing.
  if (stroke.join == FSJOIN_MITER && !payload.empty())
    stroke.miterlimit = std::max<int32_t>(payload.signedNumber(), FS_MITERFLOOR);
}

void lineEnd(Bytes payload, uint16_t &kind, uint8_t *name, uint32_t &namelength) {
  kind = static_cast<uint16_t>(payload.number());
  if (kind == FSEND_NAMED) keepCharacters(payload, name, FS_NAMESIZE, namelength);
}

// Items of a stroke; false for any other.
bool strokeItem(StrokeEdit &stroke, uint32_t code, Bytes payload) {
  // Answers whether the code belongs to a stroke, so that parseCommand can try the remaining codes
  // as colour items. Weight and offset start with a number that is passed over; BuildStroke writes
  // 1 there.
  switch (code) {
    case FSD_STROKE_STYLE: strokeStyle(stroke, payload); return true;
    case FSD_STROKE_WEIGHT:
      payload.number();
      stroke.weight = static_cast<int32_t>(payload.number());
      return true;
    case FSD_STROKE_OFFSET:
      payload.number();
      stroke.offset = payload.signedNumber();
      return true;
    case FSD_STROKE_JOIN: strokeJoin(stroke, payload); return true;
    case FSD_STROKE_LINESTART:
      lineEnd(payload, stroke.linestart, stroke.linestartname, stroke.linestartnamelength);
      return true;
    case FSD_STROKE_LINEEND:
      lineEnd(payload, stroke.lineend, stroke.lineendname, stroke.lineendnamelength);
      return true;
    case FSD_STROKE_CAPEND: stroke.cap = static_cast<uint16_t>(payload.number()); return true;
    default: return false;
  }
}

void colorDefinition(ColorEdit &color, Bytes payload) {
  // The colour turns from named to defined, with its other flag bits kept. The numbers that follow
  // have no keys, so they must be read in the order colorDefinitionItem writes them.
  color.flags = static_cast<uint8_t>((color.flags & ~(FSCOLOR_NAMED | FSCOLOR_DEFINED)) | FSCOLOR_DEFINED);
  const uint32_t flags = payload.number();
  color.overprint = flags & FSDEFINE_OVERPRINT ? 1 : 0;
  color.spot = flags & FSDEFINE_SPOT ? 1 : 0;
  for (uint16_t &value : color.process) value = static_cast<uint16_t>(payload.number());
  color.definitiontint = static_cast<uint16_t>(payload.number());
  color.model = static_cast<uint16_t>(payload.number());
  int32_t *values = color.values.components;
  // Black and white carry no values in the stream and get them here. HLS and HSV have a signed
  // first value, unlike the other models. An unknown model keeps the component values the colour
  // had before.
  switch (color.model) {
    case FSMODEL_BLACK: values[0] = FS_FULL; break;
    case FSMODEL_WHITE: values[0] = 0; break;
    case FSMODEL_GRAY: values[0] = static_cast<int32_t>(payload.number()); break;
    case FSMODEL_RGB:
      for (int i = 0; i < 3; ++i) values[i] = static_cast<int32_t>(payload.number());
      break;
    case FSMODEL_HLS:
    case FSMODEL_HSV:
      values[0] = payload.signedNumber();
      values[1] = static_cast<int32_t>(payload.number());
      values[2] = static_cast<int32_t>(payload.number());
      break;
    case FSMODEL_CMYK:
      for (int i = 0; i < 4; ++i) values[i] = static_cast<int32_t>(payload.number());
      break;
    case FSMODEL_LIBRARY: {
      // Two blocks, the identifier and then the name. Both are taken before either is converted,
      // and each is cut to its own field size.
      Bytes id = payload.block();
      Bytes name = payload.block();
      nativeField(id, color.values.library.id, FS_LIBRARYID);
      nativeField(name, color.values.library.name, FS_LIBRARYNAME);
      break;
    }
    default: break;
  }
}

void colorBlend(ColorEdit &color, Bytes payload) {
  color.blend = static_cast<uint8_t>(payload.number());
  // The amount is present in the stream for a solid blend alone. For other kinds it is set to 0,
  // so an amount from an earlier reading does not linger.
  color.blendamount = color.blend == FSBLEND_SOLID ? static_cast<uint16_t>(payload.number()) : 0;
}

// Items of a colour; false for any other.
bool colorItem(ColorEdit &color, uint32_t code, Bytes payload) {
  switch (code) {
    case FSD_COLOR_STYLE: colorDefinition(color, payload); return true;
    case FSD_COLOR_TINT: color.tint = static_cast<uint16_t>(payload.number()); return true;
    case FSD_COLOR_BLEND: colorBlend(color, payload); return true;
    default: return false;
  }
}

// Copies the place, chain and depth included, and changes where values go. The pointers still lead
// to the caller's record, so what is read through the copy lands there, while tags pushed on the
// copy's chain do not touch the original.
Place inside(const Place &place, StrokeEdit *stroke, FillEdit *fill, ColorEdit *color) {
  Place moved = place;
  moved.stroke = stroke;
  moved.fill = fill;
  moved.color = color;
  return moved;
}

// Both readers read through the same chain of tags.
void readInside(Place &place, StrokeEdit *stroke, FillEdit *fill, ColorEdit *color, Bytes level) {
  Place moved = inside(place, stroke, fill, color);
  parseLevel(moved, level);
}

// Strokes beyond the record's two are read and dropped.
void strokes(Place &place, Bytes payload) {
  FillStrokeEdit &record = *place.record;
  const uint32_t count = payload.number();
  record.strokecount = static_cast<uint16_t>(std::min<uint32_t>(count, FS_STROKES));
  // Each stroke has one length block, and its items are read with that stroke, its fill and the
  // fill's first colour as the targets. A colour item standing directly in the block therefore
  // changes colour 0.
  for (uint16_t i = 0; i < record.strokecount; ++i) {
    StrokeEdit &stroke = record.strokes[i];
    readInside(place, &stroke, &stroke.fill, &stroke.fill.colors[0], payload.block());
  }
}

// Colours beyond the fill's two are read and dropped.
void colors(Place &place, Bytes payload) {
  const uint32_t count = payload.number();
  // Testing for an empty payload stops a large count from looping over nothing. The block is taken
  // off before the index is checked, so surplus colours are stepped over properly.
  for (uint32_t i = 0; i < count && !payload.empty(); ++i) {
    Bytes block = payload.block();
    if (i < FS_FILLCOLORS) readInside(place, place.stroke, place.fill, &place.fill->colors[i], block);
  }
}

// Screens beyond the record's four are read and dropped.
void screens(FillStrokeEdit &record, Bytes payload) {
  const uint32_t count = payload.number();
  for (uint32_t i = 0; i < count && !payload.empty(); ++i) {
    Bytes block = payload.block();
    if (i < FS_SCREENS) VLM_ParsePlateEdit(nullptr, &record.screens[i], block.at, static_cast<uint32_t>(block.left));
  }
}

void fillTrapping(FillEdit &fill, Bytes payload) {
  // The amount follows for choke and spread alone. Other kinds leave the earlier amount in place,
  // and BuildFill does not write it for them.
  fill.trapping = static_cast<uint8_t>(payload.number());
  if (fill.trapping == FSTRAP_CHOKE || fill.trapping == FSTRAP_SPREAD)
    fill.trappingamount = static_cast<int32_t>(payload.number());
}

void parseCommand(Place &place, uint32_t code, Bytes payload) {
  FillStrokeEdit &record = *place.record;
  switch (code) {
    case FSD_FILLED:
      record.filled = static_cast<uint16_t>(payload.number());
      record.contentflags |= FSEDIT_FILLED;
      return;
    case FSD_STROKED:
      record.stroked = static_cast<uint16_t>(payload.number());
      record.contentflags |= FSEDIT_STROKED;
      return;
    // The stroke is NULL inside the fill, so a stroke item found there is not taken for one.
    // FSD_STROKE below sets up its own place for each stroke in the same way.
    case FSD_FILL: readInside(place, nullptr, &record.fill, &record.fill.colors[0], payload); return;
    case FSD_STROKE: strokes(place, payload); return;
    case FSD_COLOR: colors(place, payload); return;
    case FSD_FILL_STYLE: fillStyle(*place.fill, payload); return;
    case FSD_FILL_PATTERN: fillPattern(*place.fill, payload); return;
    case FSD_FILL_TRAPPING: fillTrapping(*place.fill, payload); return;
    case FSD_SCREEN: screens(record, payload); return;
    case FSD_STYLETAG_OBJECT: objectStyle(place, payload); return;
    case FSD_STYLETAG_COLOR: colorStyle(place, payload); return;
    case FSD_STYLETAG_FPATTERN:
    case FSD_STYLETAG_LPATTERN: patternStyle(place, payload); return;
    default: break;
  }
  // Codes that no case claims go to the stroke first, if there is one, and then to the colour. The
  // last answer is dropped, so an unknown code is passed over and reading goes on.
  if (place.stroke && strokeItem(*place.stroke, code, payload)) return;
  colorItem(*place.color, code, payload);
}

void parseLevel(Place &place, Bytes level) {
  uint32_t code = 0;
  Bytes payload{};
  while (nextCommand(level, code, payload)) parseCommand(place, code, payload);
}

// A mask kind of 3 to 5 reads as fill style 2 to 4.
constexpr uint16_t kMaskToFill = TVD_MASK_LINEAR - TVD_FILL_LINEAR;

void maskStyle(MaskEdit &mask, Bytes payload) {
  // Kinds outside the gradients stop after the number, leaving angle, geometry and ramp untouched.
  // For the gradients, kind 3 becomes style 2, so the reader shared with fills applies.
  mask.kind = static_cast<uint16_t>(payload.number());
  if (mask.kind < TVD_MASK_LINEAR || mask.kind > TVD_MASK_SHAPE) return;
  const uint16_t style = static_cast<uint16_t>(mask.kind - kMaskToFill);
  readGradient({style, mask.geometry, &mask.relative, &mask.ramp, mask.rampname, &mask.rampnamelength}, &mask.angle,
               payload);
}

void maskBlends(MaskEdit &mask, Bytes payload) {
  const uint32_t count = payload.number();
  for (uint32_t i = 0; i < count && !payload.empty(); ++i) {
    Bytes block = payload.block();
    // The mask holds two levels, so further blocks are stepped over. A stream with one block, as
    // written for a uniform mask, leaves the second level unchanged.
    if (i < 2) ParseBlendEdit(nullptr, nullptr, &mask.levels[i], block.at, static_cast<uint32_t>(block.left));
  }
}

// ------------------------------------------------------------- writing

using Builder = CommandStringBuilder;

// An item with numbers as its payload; the results of the adds are left to
// the builder, which fails its string when one fails.
void item(Builder *b, uint32_t code, std::initializer_list<uint32_t> numbers) {
  TV_StartCommand(b, code, 0);
  for (uint32_t number : numbers) TV_AddCommandVNUM(b, number);
  TV_EndCommand(b);
}

// The second number uses the signed form because the readers of stroke offset and miter limit take
// it with signedNumber. The same value added through item would be written in the unsigned form.
void signedPair(Builder *b, uint32_t code, uint32_t first, int32_t second) {
  TV_StartCommand(b, code, 0);
  TV_AddCommandVNUM(b, first);
  TV_AddCommandSVNUM(b, second);
  TV_EndCommand(b);
}

// A keyed block: the key and L{numbers}, the first unsigned.
void keyed(Builder *b, uint32_t key, std::initializer_list<uint32_t> numbers) {
  TV_AddCommandVNUM(b, key);
  TV_StartCommandLen(b);
  for (uint32_t number : numbers) TV_AddCommandVNUM(b, number);
  TV_EndCommandLen(b);
}

// The count goes out as given and is not checked against the list, so a caller has to keep the two
// in step. gradientBlocks passes over the count and reads as many values as the style needs.
void keyedSigned(Builder *b, uint32_t key, uint32_t count, std::initializer_list<int32_t> numbers) {
  TV_AddCommandVNUM(b, key);
  TV_StartCommandLen(b);
  TV_AddCommandVNUM(b, count);
  for (int32_t number : numbers) TV_AddCommandSVNUM(b, number);
  TV_EndCommandLen(b);
}

void nameBlock(Builder *b, const uint8_t *text, uint32_t length, uint32_t capacity) {
  TV_StartCommandLen(b);
  TV_AddCommandDATA(b, text, std::min(length, capacity));
  TV_EndCommandLen(b);
}

void rampOf(Builder *b, uint16_t ramp, const uint8_t *name, uint32_t namelength) {
  TV_AddCommandVNUM(b, FSKEY_RAMP);
  TV_StartCommandLen(b);
  TV_AddCommandVNUM(b, ramp);
  if (ramp == FSRAMP_NAMED) TV_AddCommandDATA(b, name, std::min<uint32_t>(namelength, FS_NAMESIZE));
  TV_EndCommandLen(b);
}

// The payload of a gradient after its type: linear S angle, V 3, L{V
// relative}; radial V 2, L{V 2, S x, S y}, V 3, L{V 1, V radius}; shape
// V 2, L{V 1, V distance}; then the ramp.
void gradient(Builder *b, uint16_t style, int32_t angle, const int32_t *geometry, uint8_t relative, uint16_t ramp,
              const uint8_t *rampname, uint32_t rampnamelength) {
  // The four geometry values of a linear gradient are not written; read back, they come from
  // gradientDefaults. A style that is no gradient returns before the ramp, which leaves just the
  // style number in the item.
  switch (style) {
    case TVD_FILL_LINEAR:
      TV_AddCommandSVNUM(b, angle);
      keyed(b, FSKEY_EXTENT, {relative});
      break;
    case TVD_FILL_RADIAL:
      keyedSigned(b, FSKEY_GEOMETRY, 2, {geometry[0], geometry[1]});
      keyed(b, FSKEY_EXTENT, {1, static_cast<uint32_t>(geometry[2])});
      break;
    case TVD_FILL_SHAPE: keyed(b, FSKEY_GEOMETRY, {1, static_cast<uint32_t>(geometry[0])}); break;
    default: return;
  }
  rampOf(b, ramp, rampname, rampnamelength);
}

bool solidPattern(const FillEdit &fill) {
  return std::all_of(std::begin(fill.pattern), std::end(fill.pattern), [](uint8_t row) { return row == kSolidRow; });
}

// One colour for a solid fill, both for a gradient and none for other styles. BuildFill writes
// this as the count, so a solid fill's second colour does not survive writing and reading into a
// new record.
uint32_t colorCount(uint16_t style) {
  if (style == TVD_FILL_SOLID) return kColorsOfSolid;
  return style >= TVD_FILL_LINEAR && style <= TVD_FILL_SHAPE ? FS_FILLCOLORS : 0;
}

// Mirrors colorDefinition number for number; a change to the order or to the values of a model has
// to be made in both. Black, white and unknown models end after the model number.
void colorDefinitionItem(Builder *b, const ColorEdit &color) {
  TV_StartCommand(b, FSD_COLOR_STYLE, 0);
  TV_AddCommandVNUM(b, (color.overprint ? FSDEFINE_OVERPRINT : 0u) | (color.spot ? FSDEFINE_SPOT : 0u));
  for (uint16_t value : color.process) TV_AddCommandVNUM(b, value);
  TV_AddCommandVNUM(b, color.definitiontint);
  TV_AddCommandVNUM(b, color.model);
  const int32_t *values = color.values.components;
  auto unsignedValues = [&](int from, int to) {
    for (int i = from; i < to; ++i) TV_AddCommandVNUM(b, static_cast<uint32_t>(values[i]));
  };
  switch (color.model) {
    case FSMODEL_GRAY: unsignedValues(0, 1); break;
    case FSMODEL_RGB: unsignedValues(0, 3); break;
    case FSMODEL_HLS:
    case FSMODEL_HSV:
      TV_AddCommandSVNUM(b, values[0]);
      unsignedValues(1, 3);
      break;
    case FSMODEL_CMYK: unsignedValues(0, 4); break;
    case FSMODEL_LIBRARY:
      for (const char *text : {color.values.library.id, color.values.library.name}) {
        const size_t size = text == color.values.library.id ? FS_LIBRARYID : FS_LIBRARYNAME;
        // A library field filled to its last byte has no ending zero, so it is copied into a
        // zeroed buffer one byte larger. This needs FS_LIBRARYID to be no greater than
        // FS_LIBRARYNAME.
        char ended[FS_LIBRARYNAME + 1] = {};
        std::memcpy(ended, text, size);
        int32_t length = 0;
        uint8_t *unicode = reinterpret_cast<uint8_t *>(gd->unicodebuffer);
        // The converted text goes into a buffer shared through gd, so each block has to be added
        // before the next round overwrites it. A failed conversion still writes an empty block,
        // because the reader expects two and would otherwise take the name for the identifier.
        if (!TV_NativeToUnicodeBuffer(vlmApp, unicode, sizeof gd->unicodebuffer, &length, ended, 0)) length = 0;
        nameBlock(b, unicode, static_cast<uint32_t>(length), sizeof gd->unicodebuffer);
      }
      break;
    default: break;
  }
  TV_EndCommand(b);
}

void nameReference(Builder *b, const VStr64 &name) {
  TV_StartCommand(b, FSD_STYLETAG_COLOR, 0);
  nameBlock(b, name.text, name.length, VSTR_NAMESIZE);
  TV_EndCommand(b);
}

void screenBlock(Builder *b, const ScreenEdit &screen) {
  TV_StartCommandLen(b);
  TV_StartCommand(b, FSD_SCREEN_FREQUENCY, 0);
  // An unset frequency or angle is written as an item with no payload, not left out.
  // VLM_ParsePlateEdit turns the empty payload back into FS_UNSET, which also clears a value the
  // target record already had.
  if (screen.frequency != FS_UNSET) TV_AddCommandVNUM(b, static_cast<uint32_t>(screen.frequency));
  TV_EndCommand(b);
  TV_StartCommand(b, FSD_SCREEN_ANGLE, 0);
  if (screen.angle != FS_UNSET) TV_AddCommandSVNUM(b, screen.angle);
  TV_EndCommand(b);
  TV_StartCommand(b, FSD_SCREEN_SPOT, 0);
  if (screen.spotkind == 1) {
    TV_AddCommandVNUM(b, 1);
    TV_AddCommandDATA(b, screen.spotname, std::min<uint32_t>(screen.spotnamelength, FS_NAMESIZE));
  } else if (screen.spotkind != 0)
    TV_AddCommandVNUM(b, screen.spotkind);
  TV_EndCommand(b);
  TV_EndCommandLen(b);
}

void fillItem(Builder *b, const FillEdit &fill, uint32_t options) {
  TV_StartCommand(b, FSD_FILL, 0);
  BuildFill(b, &fill, options);
  TV_EndCommand(b);
}

void strokesItem(Builder *b, const FillStrokeEdit &record, uint32_t options) {
  TV_StartCommand(b, FSD_STROKE, 0);
  // Cut to the size of the record's array, since the count field itself could hold more; the
  // number written then matches the blocks that follow.
  const uint16_t count = std::min<uint16_t>(record.strokecount, FS_STROKES);
  TV_AddCommandVNUM(b, count);
  for (uint16_t i = 0; i < count; ++i) {
    TV_StartCommandLen(b);
    BuildStroke(b, &record.strokes[i], options);
    TV_EndCommandLen(b);
  }
  TV_EndCommand(b);
}

// Runs the steps on a new builder and answers its string.
template <typename Steps>
uint8_t *built(uint32_t *length, Steps steps) {
  // The length is zeroed before anything can fail, so a NULL result comes with length 0. On
  // success the bytes belong to the caller.
  if (length) *length = 0;
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return nullptr;
  steps(builder);
  uint32_t made = 0;
  uint8_t *bytes = TV_EndCommandString(builder, &made);
  if (bytes && length) *length = made;
  return bytes;
}

}  // namespace

// Gives code outside this source the same stepping rules as the readers here: characters passed
// over, payloads cut to the level.
bool talvenor::vlm::nextFSDCommand(FSDBytes &level, uint32_t &code, FSDBytes &payload) {
  return nextCommand(level, code, payload);
}

bool talvenor::vlm::readColorItem(ColorEdit &color, uint32_t code, FSDBytes payload) {
  return colorItem(color, code, payload);
}

// --------------------------------------------------------------- defaults

void VLM_DefaultFillStrokeEdit(FillStrokeEdit *record) {
  if (!record) return;
  record->contentflags = record->mixedflags = 0;
  record->objectstyle.length = 0;
  record->filled = record->stroked = 1;
  VLM_DefaultScreenEdit(record);
  VLM_DefaultFillEdit(&record->fill);
  record->strokecount = 1;
  // Both stroke slots get defaults though the count is 1, so a stream that raises the count to 2
  // reads its second stroke over defined values.
  for (StrokeEdit &stroke : record->strokes) VLM_DefaultStrokeEdit(&stroke);
}

void VLM_DefaultFillEdit(FillEdit *fill) {
  if (!fill) return;
  fill->style = TVD_FILL_SOLID;
  fill->angle = 0;
  std::memset(fill->geometry, 0, sizeof fill->geometry);
  fill->ramp = FSRAMP_LINEAR;
  std::memset(fill->pattern, kSolidRow, sizeof fill->pattern);
  for (ColorEdit &color : fill->colors) VLM_DefaultBlackColor(&color);
  fill->trapping = FSTRAP_DEFAULT;
  fill->trappingamount = 0;
}

void VLM_DefaultStrokeEdit(StrokeEdit *stroke) {
  if (!stroke) return;
  stroke->offset = 0;
  stroke->weight = FS_HALFPOINT;
  stroke->style = FSSTROKE_SOLID;
  stroke->cap = FSCAP_PLAIN;
  stroke->join = FSJOIN_MITER;
  stroke->miterlimit = FS_MITERLIMIT;
  stroke->linestart = stroke->lineend = FSEND_FLAT;
  VLM_DefaultFillEdit(&stroke->fill);
}

void VLM_DefaultScreenEdit(FillStrokeEdit *record) {
  if (!record) return;
  for (ScreenEdit &screen : record->screens) VLM_DefaultPlateEdit(&screen);
}

void VLM_DefaultPlateEdit(ScreenEdit *screen) {
  if (!screen) return;
  screen->frequency = screen->angle = FS_UNSET;
  screen->spotkind = 0;
}

void VLM_DefaultColorEdit(ColorEdit *color) { VLM_DefaultBlackColor(color); }

namespace {
void defaultColor(ColorEdit &color, ProgramStringId name, uint16_t tint, uint16_t black) {
  // Clears everything first, since the lines below set few of the fields. Index 3 is the black
  // part of CMYK; it is set in both the model's values and the process values so the two agree.
  // Black passes FS_FULL for it and white passes 0.
  color = ColorEdit{};
  color.flags = FSCOLOR_NAMED;
  setName(color.name, programText(name));
  color.tint = tint;
  color.blend = FSBLEND_NONE;
  color.model = FSMODEL_CMYK;
  color.values.components[3] = black;
  color.process[3] = black;
  color.definitiontint = FS_FULL;
}
}  // namespace

void VLM_DefaultBlackColor(ColorEdit *color) {
  if (color) defaultColor(*color, STR_BLACKNAME, FS_FULL, FS_FULL);
}

void VLM_DefaultWhiteColor(ColorEdit *color) {
  if (color) defaultColor(*color, STR_WHITENAME, FS_FULL, 0);
}

void VLM_DefaultGrayColor(ColorEdit *color) {
  if (color) defaultColor(*color, STR_BLACKNAME, kHalf, FS_FULL);
}

void VLM_DefaultMaskEdit(MaskEdit *mask) {
  if (!mask) return;
  mask->flags[0] = mask->flags[1] = 0;
  mask->kind = TVD_MASK_NONE;
  mask->angle = 0;
  std::memset(mask->geometry, 0, sizeof mask->geometry);
  mask->levels[0] = mask->levels[1] = 0;
  mask->ramp = 0;
}

// ---------------------------------------------------------------- parsers

void VLM_ParseFillStrokeEdit(LayoutElement *element, void *outertag, void *currenttag, FillStrokeEdit *record,
                             StrokeEdit *stroke, FillEdit *fill, ColorEdit *color, const uint8_t *bytes,
                             uint32_t length) {
  // The stroke may be NULL, and stroke items are then passed over. The record is not given
  // defaults here: what the bytes leave out keeps the caller's values, so a fresh record has to go
  // through VLM_DefaultFillStrokeEdit first.
  if (!record || !fill || !color) return;
  Place place{element, record, stroke, fill, color, {}, 0};
  // Tags the caller is already reading go on the chain, the outer one first, so references cannot
  // lead back into them. If both are the same tag it is entered once, and a current tag given
  // alone counts as the outermost too.
  if (outertag) place.chain[place.depth++] = static_cast<StyleTag *>(outertag);
  if (currenttag && currenttag != outertag) place.chain[place.depth++] = static_cast<StyleTag *>(currenttag);
  parseLevel(place, Bytes::of(bytes, length));
}

void VLM_ParsePlateEdit(void *, ScreenEdit *screen, const uint8_t *bytes, uint32_t length) {
  if (!screen) return;
  Bytes level = Bytes::of(bytes, length);
  uint32_t code = 0;
  Bytes payload{};
  while (nextCommand(level, code, payload)) {
    // An empty payload means the value is explicitly unset, while a missing item leaves the field
    // as it was. The spot name is read for kind 1 alone and follows the number without a length of
    // its own.
    if (code == FSD_SCREEN_FREQUENCY)
      screen->frequency = payload.empty() ? FS_UNSET : static_cast<int32_t>(payload.number());
    else if (code == FSD_SCREEN_ANGLE)
      screen->angle = payload.empty() ? FS_UNSET : payload.signedNumber();
    else if (code == FSD_SCREEN_SPOT) {
      screen->spotkind = static_cast<uint16_t>(payload.number());
      if (screen->spotkind == 1) keepCharacters(payload, screen->spotname, FS_NAMESIZE, screen->spotnamelength);
    }
  }
}

void VLM_ParseColorEdit(void *, ColorEdit *color, const uint8_t *bytes, uint32_t length) {
  if (!color) return;
  Bytes level = Bytes::of(bytes, length);
  uint32_t code = 0;
  Bytes payload{};
  // Tint items and style references are passed over: this reader takes a definition and a blend
  // and has no element from which to look up a tag.
  while (nextCommand(level, code, payload))
    if (code == FSD_COLOR_STYLE || code == FSD_COLOR_BLEND) colorItem(*color, code, payload);
}

void VLM_ParseMaskEdit(void *context, MaskEdit *mask, const uint8_t *bytes, uint32_t length) {
  if (!mask) return;
  Bytes level = Bytes::of(bytes, length);
  uint32_t code = 0;
  Bytes payload{};
  // Expects a stream with whole mask items in it and hands the content of each to ParseMaskEdit,
  // which expects to be inside one already. Several mask items are read over each other in order.
  while (nextCommand(level, code, payload))
    if (code == FSD_MASK) ParseMaskEdit(context, mask, payload.at, static_cast<uint32_t>(std::max(payload.left, 0)));
}

void ParseMaskEdit(void *, MaskEdit *mask, const uint8_t *bytes, uint32_t length) {
  if (!mask) return;
  Bytes level = Bytes::of(bytes, length);
  uint32_t code = 0;
  Bytes payload{};
  while (nextCommand(level, code, payload)) {
    if (code == FSD_MASK_STYLE) maskStyle(*mask, payload);
    if (code == FSD_MASK_BLENDS) maskBlends(*mask, payload);
  }
}

void ParseBlendEdit(void *, void *, uint16_t *level, const uint8_t *bytes, uint32_t length) {
  if (!level) return;
  Bytes items = Bytes::of(bytes, length);
  uint32_t code = 0;
  Bytes payload{};
  // The level changes only if a blend item is found, and the last one found counts.
  while (nextCommand(items, code, payload))
    if (code == FSD_MASK_BLEND) *level = static_cast<uint16_t>(payload.number());
}

// --------------------------------------------------------------- builders

int32_t BuildFillStrokeAttr(CommandStringBuilder *builder, const FillStrokeEdit *record, uint32_t options) {
  // Answers 0 for a missing argument alone; a failed add shows up later, when the string is ended.
  // The object style's name is not written, so a caller who wants the reference kept must add it.
  if (!builder || !record) return 0;
  // The switches are written on request. A value other than 1 in the record goes out as 0, so the
  // stream holds a plain yes or no.
  if (options & FSBUILD_SWITCHES) item(builder, FSD_FILLED, {record->filled == 1 ? 1u : 0u});
  fillItem(builder, record->fill, options);
  if (options & FSBUILD_SWITCHES) item(builder, FSD_STROKED, {record->stroked == 1 ? 1u : 0u});
  strokesItem(builder, *record, options);
  BuildScreen(builder, record->screens);
  return 1;
}

int32_t BuildFillAttr(CommandStringBuilder *builder, const FillStrokeEdit *record, uint32_t options) {
  if (!builder || !record) return 0;
  if (options & FSBUILD_SWITCHES) item(builder, FSD_FILLED, {record->filled == 1 ? 1u : 0u});
  fillItem(builder, record->fill, options);
  BuildScreen(builder, record->screens);
  return 1;
}

int32_t BuildStrokeAttr(CommandStringBuilder *builder, const FillStrokeEdit *record, uint32_t options) {
  if (!builder || !record) return 0;
  if (options & FSBUILD_SWITCHES) item(builder, FSD_STROKED, {record->stroked == 1 ? 1u : 0u});
  strokesItem(builder, *record, options);
  BuildScreen(builder, record->screens);
  return 1;
}

// Adds the fill's items to whatever command or block is open. fillItem opens FSD_FILL around them,
// while BuildStroke calls this directly, so a stroke's fill lies among the stroke's own items,
// where the reader's place points to that stroke's fill.
int32_t BuildFill(CommandStringBuilder *builder, const FillEdit *fill, uint32_t options) {
  if (!builder || !fill) return 0;
  TV_StartCommand(builder, FSD_FILL_STYLE, 0);
  TV_AddCommandVNUM(builder, fill->style);
  gradient(builder, fill->style, fill->angle, fill->geometry, fill->relative, fill->ramp, fill->rampname,
           fill->rampnamelength);
  TV_EndCommand(builder);
  TV_StartCommand(builder, FSD_FILL_PATTERN, 0);
  if (solidPattern(*fill))
    TV_AddCommandVNUM(builder, TVD_PATTERN_SOLID);
  else {
    // Kind, width 8 and height 8, followed by the rows at one byte each, the layout fillPattern
    // reads back row by row.
    for (uint32_t number : {uint32_t{TVD_PATTERN_BITMAP}, kPatternRows, kPatternRows})
      TV_AddCommandVNUM(builder, number);
    TV_AddCommandDATA(builder, fill->pattern, sizeof fill->pattern);
  }
  TV_EndCommand(builder);
  if (fill->trapping == FSTRAP_CHOKE || fill->trapping == FSTRAP_SPREAD)
    item(builder, FSD_FILL_TRAPPING, {fill->trapping, static_cast<uint32_t>(fill->trappingamount)});
  else
    item(builder, FSD_FILL_TRAPPING, {fill->trapping});
  const uint32_t count = colorCount(fill->style);
  TV_StartCommand(builder, FSD_COLOR, 0);
  TV_AddCommandVNUM(builder, count);
  for (uint32_t i = 0; i < count; ++i) {
    TV_StartCommandLen(builder);
    BuildColor(builder, &fill->colors[i], options);
    TV_EndCommandLen(builder);
  }
  TV_EndCommand(builder);
  return 1;
}

int32_t BuildStroke(CommandStringBuilder *builder, const StrokeEdit *stroke, uint32_t options) {
  if (!builder || !stroke) return 0;
  TV_StartCommand(builder, FSD_STROKE_STYLE, 0);
  TV_AddCommandVNUM(builder, stroke->style);
  if (stroke->style != FSSTROKE_SOLID)
    TV_AddCommandDATA(builder, stroke->dash, std::min<uint32_t>(stroke->dashlength, FS_DASHSIZE - 1));
  TV_EndCommand(builder);
  // The leading 1 is the number strokeItem passes over before the weight; leaving it out would
  // make the reader skip the weight itself. The offset below has the same form.
  item(builder, FSD_STROKE_WEIGHT, {1, static_cast<uint32_t>(stroke->weight)});
  signedPair(builder, FSD_STROKE_OFFSET, 1, stroke->offset);
  if (stroke->join == FSJOIN_MITER)
    signedPair(builder, FSD_STROKE_JOIN, FSJOIN_MITER, std::max<int32_t>(stroke->miterlimit, FS_MITERFLOOR));
  else
    item(builder, FSD_STROKE_JOIN, {stroke->join});
  // Start and end differ in code and fields alone, so one loop writes both. Name bytes go out for
  // a named end and fill the rest of the item, as lineEnd expects.
  const struct {
    uint32_t code;
    uint16_t kind;
    const uint8_t *name;
    uint32_t namelength;
  } ends[] = {{FSD_STROKE_LINESTART, stroke->linestart, stroke->linestartname, stroke->linestartnamelength},
              {FSD_STROKE_LINEEND, stroke->lineend, stroke->lineendname, stroke->lineendnamelength}};
  for (const auto &end : ends) {
    TV_StartCommand(builder, end.code, 0);
    TV_AddCommandVNUM(builder, end.kind);
    if (end.kind == FSEND_NAMED) TV_AddCommandDATA(builder, end.name, std::min<uint32_t>(end.namelength, FS_NAMESIZE));
    TV_EndCommand(builder);
  }
  item(builder, FSD_STROKE_CAPEND, {stroke->cap});
  return BuildFill(builder, &stroke->fill, options);
}

// A colour that is not named is written under its display name.
int32_t BuildColor(CommandStringBuilder *builder, const ColorEdit *color, uint32_t options) {
  if (!builder || !color) return 0;
  // Works on a copy because the name may be replaced below, and the caller's colour is const.
  ColorEdit written = *color;
  if (!(written.flags & FSCOLOR_NAMED)) setName(written.name, generatecolorname(&written));
  // FSBUILD_BOTH wins if both options are set. Under FSBUILD_BYNAME an unnamed colour goes out as
  // a definition without its generated name, since the flag is unchanged by setName. With neither
  // option just the tint and blend are written.
  if (options & FSBUILD_BOTH) {
    nameReference(builder, written.name);
    colorDefinitionItem(builder, written);
  } else if (options & FSBUILD_BYNAME) {
    if (written.flags & FSCOLOR_NAMED)
      nameReference(builder, written.name);
    else
      colorDefinitionItem(builder, written);
  }
  item(builder, FSD_COLOR_TINT, {written.tint});
  if (written.blend == FSBLEND_SOLID)
    item(builder, FSD_COLOR_BLEND, {written.blend, written.blendamount});
  else
    item(builder, FSD_COLOR_BLEND, {written.blend});
  return 1;
}

int32_t BuildScreen(CommandStringBuilder *builder, const ScreenEdit *screens) {
  if (!builder || !screens) return 0;
  TV_StartCommand(builder, FSD_SCREEN, 0);
  // The full number of screens goes out even when they are unset, so a reader's screens are
  // matched by position and unset ones overwrite older values.
  TV_AddCommandVNUM(builder, FS_SCREENS);
  for (int i = 0; i < FS_SCREENS; ++i) screenBlock(builder, screens[i]);
  TV_EndCommand(builder);
  return 1;
}

int32_t BuildMask(CommandStringBuilder *builder, const MaskEdit *mask) {
  if (!builder || !mask) return 0;
  TV_StartCommand(builder, FSD_MASK, 0);
  TV_StartCommand(builder, FSD_MASK_STYLE, 0);
  TV_AddCommandVNUM(builder, mask->kind);
  const bool graded = mask->kind >= TVD_MASK_LINEAR && mask->kind <= TVD_MASK_SHAPE;
  if (graded)
    gradient(builder, static_cast<uint16_t>(mask->kind - kMaskToFill), mask->angle, mask->geometry, mask->relative,
             mask->ramp, mask->rampname, mask->rampnamelength);
  TV_EndCommand(builder);
  // A uniform mask writes one level and a gradient two, one for each colour-like end. Other kinds,
  // such as none, get no blends item, and the mask item holds the style alone.
  if (mask->kind == TVD_MASK_UNIFORM || graded) {
    const uint32_t count = graded ? 2 : 1;
    TV_StartCommand(builder, FSD_MASK_BLENDS, 0);
    TV_AddCommandVNUM(builder, count);
    for (uint32_t i = 0; i < count; ++i) {
      TV_StartCommandLen(builder);
      BuildBlend(builder, mask->levels[i]);
      TV_EndCommandLen(builder);
    }
    TV_EndCommand(builder);
  }
  TV_EndCommand(builder);
  return 1;
}

int32_t BuildBlend(CommandStringBuilder *builder, uint16_t level) {
  if (!builder) return 0;
  item(builder, FSD_MASK_BLEND, {level});
  return 1;
}

uint8_t *VLM_BuildFillStrokeAttr(const FillStrokeEdit *record, uint32_t *length) {
  // Zeroed here as well as in built, because a NULL record returns before built is reached.
  if (length) *length = 0;
  if (!record) return nullptr;
  return built(length, [&](Builder *b) { BuildFillStrokeAttr(b, record, FSBUILD_USUAL); });
}

// The fill alone, with strokes that only say their ends are flat.
uint8_t *VLM_BuildFillAttr(const FillStrokeEdit *record, uint32_t *length) {
  if (length) *length = 0;
  if (!record) return nullptr;
  return built(length, [&](Builder *b) {
    item(b, FSD_FILLED, {record->filled == 1 ? 1u : 0u});
    fillItem(b, record->fill, FSBUILD_USUAL);
    BuildScreen(b, record->screens);
    // Written by hand instead of through strokesItem, so weight, join, dash and the stroke's
    // colours are absent and a reader keeps its own. No FSD_STROKED item is written either.
    TV_StartCommand(b, FSD_STROKE, 0);
    TV_AddCommandVNUM(b, 1);
    TV_StartCommandLen(b);
    item(b, FSD_STROKE_LINESTART, {FSEND_FLAT});
    item(b, FSD_STROKE_LINEEND, {FSEND_FLAT});
    TV_EndCommandLen(b);
    TV_EndCommand(b);
  });
}

uint8_t *VLM_BuildStrokeAttr(const FillStrokeEdit *record, uint32_t *length) {
  if (length) *length = 0;
  if (!record) return nullptr;
  return built(length, [&](Builder *b) { BuildStrokeAttr(b, record, FSBUILD_USUAL); });
}

uint8_t *VLM_BuildScreenAttr(const FillStrokeEdit *record, uint32_t *length) {
  if (length) *length = 0;
  if (!record) return nullptr;
  return built(length, [&](Builder *b) { BuildScreen(b, record->screens); });
}

uint8_t *VLM_BuildMaskAttr(const MaskEdit *mask, uint32_t *length) {
  if (length) *length = 0;
  if (!mask) return nullptr;
  // BuildMask opens its own FSD_MASK item, so these bytes are for VLM_ParseMaskEdit; ParseMaskEdit
  // takes what lies inside that item.
  return built(length, [&](Builder *b) { BuildMask(b, mask); });
}
