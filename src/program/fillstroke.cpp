// Fill and stroke data: the edit records and their defaults, FSD handles,
// and painting objects and interface feedback on outputs.
#include <algorithm>
#include <cstring>
#include <memory>

#include "vellumet_internal.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kFull = 10000;        // 100 %, and black
constexpr uint16_t kHalf = 5000;
constexpr int32_t kHalfPoint = 12700;    // the default stroke weight
constexpr int32_t kMiterLimit = 11000;
constexpr uint16_t kFlatEnd = 2;
constexpr uint16_t kDefaultRamp = 2;
constexpr int32_t kLineEndGrowth = 6;
constexpr uint8_t kSolidPattern = 0xFF;
constexpr uint32_t kLeadingWords = 2 * sizeof(uint32_t);

// Item codes of fill and stroke data.
constexpr uint32_t kFill = 100;
constexpr uint32_t kStroke = 101;
constexpr uint32_t kColor = 102;
constexpr uint32_t kFillStyle = 103;
constexpr uint32_t kFillPattern = 104;
constexpr uint32_t kStrokeStyle = 105;
constexpr uint32_t kStrokeWeight = 106;
constexpr uint32_t kStrokeJoin = 107;
constexpr uint32_t kStrokeLineStart = 108;
constexpr uint32_t kStrokeLineEnd = 109;
constexpr uint32_t kStrokeCapEnd = 110;
constexpr uint32_t kColorStyle = 111;
constexpr uint32_t kColorTint = 112;
constexpr uint32_t kStrokeOffset = 113;
constexpr uint32_t kColorBlend = 119;
constexpr uint32_t kFilled = 126;
constexpr uint32_t kStroked = 127;

constexpr uint32_t kSolid = 1;
constexpr uint32_t kBitPattern = 2;
constexpr uint32_t kPatternPositions = 16;
constexpr uint32_t kBevel = 3;
constexpr uint32_t kMiter = 1;
constexpr uint32_t kPlainCap = 1;
constexpr uint16_t kSolidPatternWord = 0xFFFF;
constexpr uint16_t kDashedPatternWord = 0x5555;

// ------------------------------------------------------ attribute strings

struct FreeBuilder {
  void operator()(CommandStringBuilder *builder) const { TV_AbortCommandString(builder); }
};
using Builder = std::unique_ptr<CommandStringBuilder, FreeBuilder>;

// One item with numbers as its payload.
bool item(CommandStringBuilder *b, uint32_t code, std::initializer_list<uint32_t> numbers) {
  if (!TV_StartCommand(b, code, 0)) return false;
  for (uint32_t number : numbers)
    if (!TV_AddCommandVNUM(b, number)) return false;
  return TV_EndCommand(b) != 0;
}

bool colorStyle(CommandStringBuilder *b, const ColorEdit &color) {
  if (!TV_StartCommand(b, kColorStyle, 0)) return false;
  const uint32_t flags = (color.overprint ? 1u : 0u) | (color.spot ? 2u : 0u);
  bool ok = TV_AddCommandVNUM(b, flags);
  for (uint16_t value : color.process) ok = ok && TV_AddCommandVNUM(b, value);
  ok = ok && TV_AddCommandVNUM(b, color.definitiontint);
  // A library colour is painted by its process values.
  const bool library = color.model == FSMODEL_LIBRARY;
  ok = ok && TV_AddCommandVNUM(b, library ? FSMODEL_CMYK : color.model);
  const int32_t *values = color.values.components;
  switch (library ? FSMODEL_CMYK : color.model) {
    case FSMODEL_GRAY: ok = ok && TV_AddCommandVNUM(b, static_cast<uint32_t>(values[0])); break;
    case FSMODEL_RGB:
      for (int i = 0; i < 3; ++i) ok = ok && TV_AddCommandVNUM(b, static_cast<uint32_t>(values[i]));
      break;
    case FSMODEL_HLS:
    case FSMODEL_HSV:
      ok = ok && TV_AddCommandSVNUM(b, values[0]) && TV_AddCommandVNUM(b, static_cast<uint32_t>(values[1])) &&
           TV_AddCommandVNUM(b, static_cast<uint32_t>(values[2]));
      break;
    case FSMODEL_CMYK:
      for (int i = 0; i < 4; ++i)
        ok = ok && TV_AddCommandVNUM(b, library ? color.process[i] : static_cast<uint32_t>(values[i]));
      break;
    default: break;
  }
  return ok && TV_EndCommand(b);
}

// COLOR {1, L{COLOR_STYLE, COLOR_TINT, COLOR_BLEND}}: one colour block.
bool colorBlock(CommandStringBuilder *b, const ColorEdit &color) {
  return TV_StartCommand(b, kColor, 0) && TV_AddCommandVNUM(b, 1) && TV_StartCommandLen(b) && colorStyle(b, color) &&
         item(b, kColorTint, {color.tint}) && item(b, kColorBlend, {kSolid}) && TV_EndCommandLen(b) && TV_EndCommand(b);
}

// The items of a solid fill in the fill's first colour.
bool solidFill(CommandStringBuilder *b, const FillEdit &fill) {
  return item(b, kFillStyle, {kSolid}) && item(b, kFillPattern, {kSolid}) && colorBlock(b, fill.colors[0]);
}

// STROKE {1, L{items}}: one stroke; the items go between the brackets.
template <typename Items>
bool oneStroke(CommandStringBuilder *b, Items items) {
  return TV_StartCommand(b, kStroke, 0) && TV_AddCommandVNUM(b, 1) && TV_StartCommandLen(b) && items() &&
         TV_EndCommandLen(b) && TV_EndCommand(b);
}

bool strokeStyle(CommandStringBuilder *b, uint16_t pattern) {
  if (pattern == kSolidPatternWord) return item(b, kStrokeStyle, {kSolid});
  const uint8_t bytes[2] = {static_cast<uint8_t>(pattern >> 8), static_cast<uint8_t>(pattern & 0xFF)};
  return TV_StartCommand(b, kStrokeStyle, 0) && TV_AddCommandVNUM(b, kBitPattern) &&
         TV_AddCommandVNUM(b, kPatternPositions) && TV_AddCommandDATA(b, bytes, sizeof bytes) && TV_EndCommand(b);
}

bool signedItem(CommandStringBuilder *b, uint32_t code, int32_t value) {
  return TV_StartCommand(b, code, 0) && TV_AddCommandVNUM(b, 1) && TV_AddCommandSVNUM(b, value) && TV_EndCommand(b);
}

bool join(CommandStringBuilder *b, const StrokeEdit &stroke) {
  if (stroke.join != kMiter) return item(b, kStrokeJoin, {stroke.join});
  return TV_StartCommand(b, kStrokeJoin, 0) && TV_AddCommandVNUM(b, kMiter) &&
         TV_AddCommandSVNUM(b, stroke.miterlimit) && TV_EndCommand(b);
}

// The first stroke as a solid line with flat ends in its fill's first colour.
bool firstStroke(CommandStringBuilder *b, const StrokeEdit &stroke) {
  return oneStroke(b, [&] {
    return item(b, kStrokeStyle, {kSolid}) && item(b, kStrokeWeight, {1, static_cast<uint32_t>(stroke.weight)}) &&
           signedItem(b, kStrokeOffset, stroke.offset) && join(b, stroke) &&
           item(b, kStrokeLineStart, {kFlatEnd}) && item(b, kStrokeLineEnd, {kFlatEnd}) &&
           item(b, kStrokeCapEnd, {stroke.cap}) && solidFill(b, stroke.fill);
  });
}

// The hairline of interface feedback: bevel joins, flat ends, plain caps,
// process black.
bool interfaceStroke(CommandStringBuilder *b, uint16_t pattern) {
  ColorEdit black{};
  VLM_DefaultBlackColor(&black);
  black.model = FSMODEL_BLACK;
  return oneStroke(b, [&] {
    return strokeStyle(b, pattern) && item(b, kStrokeWeight, {1, 0}) && signedItem(b, kStrokeOffset, 0) &&
           item(b, kStrokeJoin, {kBevel}) && item(b, kStrokeLineStart, {kFlatEnd}) &&
           item(b, kStrokeLineEnd, {kFlatEnd}) && item(b, kStrokeCapEnd, {kPlainCap}) &&
           item(b, kFillStyle, {kSolid}) && item(b, kFillPattern, {kSolid}) && colorBlock(b, black);
  });
}

// Builds an attribute string and hands it to the output; false when it
// cannot be built.
template <typename Items>
bool setAttributes(TVD_Output *output, Items items) {
  Builder builder(TV_BeginCommandString());
  if (!builder || !items(builder.get())) return false;
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(builder.release(), &length);
  if (!string) return false;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(string);
  return true;
}

bool setFill(TVD_Output *output, const FillStrokeEdit &record) {
  return setAttributes(output, [&](CommandStringBuilder *b) {
    return item(b, kFilled, {1}) && TV_StartCommand(b, kFill, 0) && solidFill(b, record.fill) && TV_EndCommand(b) &&
           oneStroke(b, [&] { return item(b, kStrokeLineStart, {kFlatEnd}) && item(b, kStrokeLineEnd, {kFlatEnd}); });
  });
}

bool setStroke(TVD_Output *output, const FillStrokeEdit &record) {
  return setAttributes(output, [&](CommandStringBuilder *b) {
    return item(b, kStroked, {1}) && (record.strokecount == 0 || firstStroke(b, record.strokes[0]));
  });
}

// ---------------------------------------------------------------- records

struct FreeRecord {
  void operator()(FillStrokeEdit *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<FillStrokeEdit, FreeRecord>;

// An object's paint as an edit record, starting from the defaults.
Record paintOf(Object *object) {
  Record record(static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (!record) return nullptr;
  VLM_DefaultFillStrokeEdit(record.get());
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(object->fsd, &length);
  VLM_ParseFillStrokeEdit(VLM_ParentLE(object), nullptr, nullptr, record.get(), nullptr, &record->fill,
                          &record->fill.colors[0], stream, length);
  return record;
}

void defaultColor(ColorEdit &color, ProgramStringId name, uint16_t tint, uint16_t black) {
  color = ColorEdit{};
  color.flags = FSCOLOR_NAMED;
  setName(color.name, programText(name));
  color.tint = tint;
  color.blend = 1;
  color.model = FSMODEL_CMYK;
  color.values.components[3] = black;
  color.process[3] = black;
  color.definitiontint = kFull;
}

// Replaces an object's paint with a copy of the bytes; the object is left
// as it was when memory runs out.
bool replaceFSD(Object *object, const uint8_t *bytes, uint32_t length) {
  FSD fsd = VLM_CreateFSD(bytes, length);
  if (!fsd) return false;
  VLM_DeleteFSData(object->fsd);
  object->fsd = fsd;
  return true;
}

}  // namespace

void VLM_DefaultFillStrokeEdit(FillStrokeEdit *record) {
  if (!record) return;
  record->contentflags = record->mixedflags = 0;
  record->objectstyle.length = 0;
  record->filled = record->stroked = 1;
  VLM_DefaultScreenEdit(record);
  VLM_DefaultFillEdit(&record->fill);
  record->strokecount = 1;
  for (StrokeEdit &stroke : record->strokes) VLM_DefaultStrokeEdit(&stroke);
}

void VLM_DefaultFillEdit(FillEdit *fill) {
  if (!fill) return;
  fill->style = kSolid;
  fill->angle = 0;
  std::memset(fill->geometry, 0, sizeof fill->geometry);
  fill->ramp = kDefaultRamp;
  std::memset(fill->pattern, kSolidPattern, sizeof fill->pattern);
  for (ColorEdit &color : fill->colors) VLM_DefaultBlackColor(&color);
  fill->trapping = 0;
  fill->trappingamount = 0;
}

void VLM_DefaultStrokeEdit(StrokeEdit *stroke) {
  if (!stroke) return;
  stroke->offset = 0;
  stroke->weight = kHalfPoint;
  stroke->style = kSolid;
  stroke->cap = kPlainCap;
  stroke->join = kMiter;
  stroke->miterlimit = kMiterLimit;
  stroke->linestart = stroke->lineend = kFlatEnd;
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

void VLM_DefaultBlackColor(ColorEdit *color) {
  if (color) defaultColor(*color, STR_BLACKNAME, kFull, kFull);
}

void VLM_DefaultWhiteColor(ColorEdit *color) {
  if (color) defaultColor(*color, STR_WHITENAME, kFull, 0);
}

void VLM_DefaultGrayColor(ColorEdit *color) {
  if (color) defaultColor(*color, STR_BLACKNAME, kHalf, kFull);
}

void VLM_DefaultMaskEdit(MaskEdit *mask) {
  if (!mask) return;
  mask->flags[0] = mask->flags[1] = 0;
  mask->kind = 1;
  mask->angle = 0;
  std::memset(mask->geometry, 0, sizeof mask->geometry);
  mask->levels[0] = mask->levels[1] = 0;
  mask->ramp = 0;
}

// Reads fill and stroke data into the record over what it holds, style
// references resolved in the layout element. Until the stream codec exists
// an FSD holds the bytes of an edit record: such a stream is copied into
// the record, what the record already read kept in its flag words; any
// other stream leaves the record as it was.
// STAND-IN: fills, strokes and colours
void VLM_ParseFillStrokeEdit(LayoutElement *, void *, void *, FillStrokeEdit *record, StrokeEdit *, FillEdit *,
                             ColorEdit *, const uint8_t *bytes, uint32_t length) {
  if (!record || !bytes || length != sizeof(FillStrokeEdit)) return;
  const uint32_t content = record->contentflags, mixed = record->mixedflags;
  std::memcpy(record, bytes, sizeof *record);
  record->contentflags |= content;
  record->mixedflags |= mixed;
}

// Reads the mask of fill and stroke data into the mask record; until the
// stream codec exists no mask is read.
// STAND-IN: fills, strokes and colours
void VLM_ParseMaskEdit(void *, MaskEdit *, const uint8_t *, uint32_t) {}

// Writes the record as fill and stroke data; until the stream codec exists
// the data are the record's bytes.
// STAND-IN: fills, strokes and colours
uint8_t *VLM_BuildFillStrokeAttr(const FillStrokeEdit *record, uint32_t *length) {
  if (length) *length = 0;
  if (!record) return nullptr;
  auto *bytes = static_cast<uint8_t *>(TV_MAlloc(vlmApp, sizeof *record));
  if (!bytes) return nullptr;
  std::memcpy(bytes, record, sizeof *record);
  if (length) *length = sizeof *record;
  return bytes;
}

// Appends the record as fill and stroke data to the builder; until the
// stream codec exists the data are the record's bytes.
// STAND-IN: fills, strokes and colours
int32_t BuildFillStrokeAttr(CommandStringBuilder *builder, const FillStrokeEdit *record, uint32_t) {
  return record ? TV_AddCommandDATA(builder, record, sizeof *record) : 0;
}

// ------------------------------------------------------------ FSD handles

FSD VLM_CreateFSD(const uint8_t *bytes, uint32_t length) {
  if (!bytes && length) return nullptr;
  FSD fsd = TV_MHAlloc(vlmApp, kLeadingWords + length, 0);
  if (!fsd) return nullptr;
  auto *data = static_cast<uint8_t *>(fsd->data);
  std::memcpy(data + sizeof(uint32_t), &length, sizeof length);
  if (length) std::memcpy(data + kLeadingWords, bytes, length);
  return fsd;
}

FSD VLM_DuplicateFSData(FSD fsd) {
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(fsd, &length);
  return fsd ? VLM_CreateFSD(stream, length) : nullptr;
}

int32_t VLM_DeleteFSData(FSD fsd) {
  TV_MHFree(fsd);
  return 1;
}

// A length word beyond the handle (a damaged file) is cut to the handle.
const uint8_t *talvenor::vlm::fsdStream(FSD fsd, uint32_t *length) {
  *length = 0;
  if (!fsd || fsd->size < kLeadingWords) return nullptr;
  const auto *data = static_cast<const uint8_t *>(fsd->data);
  uint32_t stored = 0;
  std::memcpy(&stored, data + sizeof(uint32_t), sizeof stored);
  *length = static_cast<uint32_t>(std::min<size_t>(stored, fsd->size - kLeadingWords));
  return data + kLeadingWords;
}

// Gives the object the default paint of new objects: a solid fill and one
// half-point solid stroke, both in the black colour style; until the stream
// codec exists, as the bytes of the default record.
// STAND-IN: fills, strokes and colours
int32_t VLM_SetDefaultFSD(Object *object) {
  if (!object) return 0;
  FillStrokeEdit record{};
  VLM_DefaultFillStrokeEdit(&record);
  return replaceFSD(object, reinterpret_cast<const uint8_t *>(&record), sizeof record) ? 1 : 0;
}

// Replaces the object's paint, recording the old one in the capture. Until
// that record exists, a change that could not be undone is not made.
// STAND-IN: fills, strokes and colours
int32_t VLM_SetObjectFSD(Object *object, const uint8_t *bytes, uint32_t length, UndoCapture *capture) {
  if (!object || capture) return 0;
  return replaceFSD(object, bytes, length) ? 1 : 0;
}

// -------------------------------------------------------------- painting

// Sets the output's fill and stroke attributes from the object's paint and
// allocates their pens; until the display library's pens exist, only the
// attributes are set.
// STAND-IN: fills, strokes and colours
int32_t VLM_AllocPensFS(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  if (!(object->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) return 1;
  Record record = paintOf(object);
  if (!record) return 0;
  if ((object->flags & OBFLAG_FILLED) && !setFill(output, *record)) return 0;
  return !(object->flags & OBFLAG_STROKED) || setStroke(output, *record) ? 1 : 0;
}

// Starts a new path and, for a filled object, sets the output's fill from
// the object's paint. Until the stream codec exists the fill is painted
// solid in its first colour; gradients and patterns wait for it.
// STAND-IN: fills, strokes and colours
int32_t VLM_BeginDrawObjectF(TVD_Output *output, Object *object) {
  if (!output || !object || !TVD_Newpath(output)) return 0;
  if (!(object->flags & OBFLAG_FILLED)) return 1;
  Record record = paintOf(object);
  return record && setFill(output, *record) ? 1 : 0;
}

int32_t VLM_EndDrawObjectF(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  return object->flags & OBFLAG_FILLED ? TVD_Fill(output) : 1;
}

// Starts a new path and, for a stroked object, sets the output's strokes
// from the object's paint. Until the stream codec exists the first stroke is
// painted as a solid line with flat ends; dashes, line ends and a second
// stroke wait for it.
// STAND-IN: fills, strokes and colours
int32_t VLM_BeginDrawObjectS(TVD_Output *output, Object *object) {
  if (!output || !object || !TVD_Newpath(output)) return 0;
  if (!(object->flags & OBFLAG_STROKED)) return 1;
  Record record = paintOf(object);
  return record && setStroke(output, *record) ? 1 : 0;
}

int32_t VLM_EndDrawObjectS(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  return object->flags & OBFLAG_STROKED ? TVD_Stroke(output) : 1;
}

int32_t VLM_GetStrokeWeight(Object *object, int32_t) {
  if (!object || !(object->flags & OBFLAG_STROKED)) return 0;
  Record record = paintOf(object);
  if (!record) return 0;
  const StrokeEdit &stroke = record->strokes[0];
  const bool shaped = stroke.linestart != kFlatEnd || stroke.lineend != kFlatEnd;
  return shaped ? stroke.weight * kLineEndGrowth : stroke.weight;
}

int32_t VLM_SetSimpleStroke(TVD_Output *output, uint16_t pattern) {
  return setAttributes(output, [&](CommandStringBuilder *b) {
    return oneStroke(b, [&] { return strokeStyle(b, pattern); });
  });
}

int32_t VLM_SetDashedStroke(TVD_Output *output) {
  return setAttributes(output, [](CommandStringBuilder *b) { return interfaceStroke(b, kDashedPatternWord); });
}

int32_t VLM_SetSolidStroke(TVD_Output *output) {
  return setAttributes(output, [](CommandStringBuilder *b) { return interfaceStroke(b, kSolidPatternWord); });
}

int32_t VLM_SetWireFrameStroke(TVD_Output *output) { return VLM_SetSolidStroke(output); }
