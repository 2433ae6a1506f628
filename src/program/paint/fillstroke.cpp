// Fill and stroke data: the edit records and their defaults, FSD handles,
// and painting objects and interface feedback on outputs.
#include <algorithm>
#include <cstring>
#include <memory>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/hostentry.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kFull = 10000;  // 100 %, and black
constexpr uint16_t kHalf = 5000;
constexpr int32_t kHalfPoint = 12700;  // the default stroke weight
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

// ---------------------------------------------------------------- records

struct FreeRecord {
  void operator()(FillStrokeEdit *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<FillStrokeEdit, FreeRecord>;

// A new command string from the items the builder function appends.
template <typename Items>
uint8_t *commandString(uint32_t *length, Items items) {
  if (length) *length = 0;
  Builder builder(TV_BeginCommandString());
  if (!builder || !items(builder.get())) return nullptr;
  uint32_t made = 0;
  uint8_t *string = TV_EndCommandString(builder.release(), &made);
  if (string && length) *length = made;
  return string;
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

void talvenor::vlm::reboundPaint(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

namespace {

// ------------------------------------------------------------ standard paint

// STYLETAG_COLOR {L{name}}: the colour style named by native text.
bool colorReference(CommandStringBuilder *b, const char *native) {
  VStr64 name{};
  setName(name, native);
  return TV_StartCommand(b, FSD_STYLETAG_COLOR, 0) && TV_StartCommandLen(b) &&
         (name.length == 0 || TV_AddCommandDATA(b, name.text, name.length)) && TV_EndCommandLen(b) && TV_EndCommand(b);
}

// The same for the colour style of the program's text.
bool colorReference(CommandStringBuilder *b, ProgramStringId text) { return colorReference(b, programText(text)); }

// FILL_STYLE {1}, COLOR_TINT {10000}, then the colour's own items.
template <typename Color>
bool solidItems(CommandStringBuilder *b, Color color) {
  return item(b, FSD_FILL_STYLE, {TVD_FILL_SOLID}) && item(b, FSD_COLOR_TINT, {FS_FULL}) && color();
}

// FILL {solid in the colour}.
template <typename Color>
bool standardFill(CommandStringBuilder *b, Color color) {
  return TV_StartCommand(b, FSD_FILL, 0) && solidItems(b, color) && TV_EndCommand(b);
}

// STROKE {1, L{style, half-point weight, solid in the black colour style}}.
bool standardStroke(CommandStringBuilder *b, uint16_t pattern) {
  return oneStroke(b, [&] {
    return strokeStyle(b, pattern) && item(b, FSD_STROKE_WEIGHT, {1, FS_HALFPOINT}) &&
           solidItems(b, [&] { return colorReference(b, STR_BLACKNAME); });
  });
}

// A solid fill in a colour style and a half-point solid black stroke.
bool namedPaint(CommandStringBuilder *b, ProgramStringId fill) {
  return standardFill(b, [&] { return colorReference(b, fill); }) && standardStroke(b, kSolidPatternWord);
}

// Process yellow named after the program's text, and a dotted black stroke:
// the paint of a highlighted text frame.
bool yellowPaint(CommandStringBuilder *b) {
  return standardFill(b,
                      [&] {
                        return item(b, FSD_COLOR_STYLE,
                                    {0, 0, 0, FS_FULL, 0, FS_FULL, FSMODEL_CMYK, 0, 0, FS_FULL, 0}) &&
                               colorReference(b, STR_YELLOWNAME);
                      }) &&
         standardStroke(b, kDashedPatternWord);
}

// Stores the paint the builder function writes on the object, in the handle
// it has or a new one; the object keeps its paint when memory runs out.
template <typename Items>
int32_t storeStandard(Object *object, Items items) {
  if (!object) return 0;
  uint32_t length = 0;
  uint8_t *stream = commandString(&length, items);
  if (!stream) return 0;
  FSD fsd = object->fsd;
  const bool stored = fsd ? TV_MHRealloc(fsd, kLeadingWords + length) != 0
                          : (fsd = TV_MHAlloc(vlmApp, kLeadingWords + length, 0)) != nullptr;
  if (stored) {
    auto *data = static_cast<uint8_t *>(fsd->data);
    const uint32_t words[2] = {0, length};
    std::memcpy(data, words, sizeof words);
    if (length) std::memcpy(data + kLeadingWords, stream, length);
    object->fsd = fsd;
  }
  TV_MFree(stream);
  return stored ? 1 : 0;
}

}  // namespace

int32_t VLM_SetDefaultFSD(Object *object) {
  return storeStandard(object, [](CommandStringBuilder *b) { return namedPaint(b, STR_BLACKNAME); });
}

int32_t VLM_SetColumnFSD(Object *object) {
  return storeStandard(object, [](CommandStringBuilder *b) { return namedPaint(b, STR_WHITENAME); });
}

int32_t VLM_SetYellowColumnFSD(Object *object) { return storeStandard(object, yellowPaint); }

// The paint of one part of a cell: only the fill, or only the stroke, each
// switched on by its own item so that it is drawn without the other.
FSD talvenor::vlm::presetFillFSD(const char *colour, uint32_t tint) {
  uint32_t length = 0;
  uint8_t *stream = commandString(&length, [&](CommandStringBuilder *b) {
    return item(b, kFilled, {1}) && TV_StartCommand(b, kFill, 0) && item(b, kFillStyle, {kSolid}) &&
           item(b, kColorTint, {tint}) && colorReference(b, colour) && TV_EndCommand(b);
  });
  if (!stream) return nullptr;
  FSD fsd = VLM_CreateFSD(stream, length);
  TV_MFree(stream);
  return fsd;
}

FSD talvenor::vlm::presetStrokeFSD(int32_t weight) {
  uint32_t length = 0;
  uint8_t *stream = commandString(&length, [&](CommandStringBuilder *b) {
    return item(b, kStroked, {1}) && oneStroke(b, [&] {
             return item(b, kStrokeStyle, {kSolid}) && item(b, kStrokeWeight, {1, static_cast<uint32_t>(weight)}) &&
                    item(b, kFillStyle, {kSolid}) && item(b, kColorTint, {kFull}) && colorReference(b, STR_BLACKNAME);
           });
  });
  if (!stream) return nullptr;
  FSD fsd = VLM_CreateFSD(stream, length);
  TV_MFree(stream);
  return fsd;
}

// -------------------------------------------------------------- painting

namespace {

// Paint read from fill and stroke data, starting from the defaults, style
// references resolved in the layout element; null when memory runs out.
Record readPaint(LayoutElement *element, FSD fsd) {
  Record record(static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (!record) return nullptr;
  VLM_DefaultFillStrokeEdit(record.get());
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(fsd, &length);
  VLM_ParseFillStrokeEdit(element, nullptr, nullptr, record.get(), nullptr, &record->fill, &record->fill.colors[0],
                          stream, length);
  return record;
}

// An object's paint; its style references resolve in the document or
// chapter above its page.
Record paintOf(Object *object) { return readPaint(VLM_ParentLE(object), object->fsd); }

// Hands an attribute string to the output and frees it; false for none.
bool setString(TVD_Output *output, uint8_t *string, uint32_t length) {
  if (!string) return false;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(string);
  return true;
}

// The fill attributes also set the first stroke's ends flat, so that an
// arrow of a stroke drawn before does not survive into a fill.
bool setFill(TVD_Output *output, const FillStrokeEdit &record) {
  uint32_t length = 0;
  uint8_t *string = VLM_BuildFillAttr(&record, &length);
  return setString(output, string, length);
}

bool setStroke(TVD_Output *output, const FillStrokeEdit &record) {
  uint32_t length = 0;
  uint8_t *string = VLM_BuildStrokeAttr(&record, &length);
  return setString(output, string, length);
}

bool filled(const Object *object) { return (object->flags & OBFLAG_FILLED) != 0; }
bool stroked(const Object *object) { return (object->flags & OBFLAG_STROKED) != 0; }

// The object's fill or stroke set on the output and its pens allocated.
bool fillPens(TVD_Output *output, const FillStrokeEdit &record) {
  return setFill(output, record) && TVD_AddFillPens(output);
}
bool strokePens(TVD_Output *output, const FillStrokeEdit &record) {
  return setStroke(output, record) && TVD_AddStrokePens(output);
}

}  // namespace

FillStrokeEdit *VLM_GetFillStrokeEdit(void) {
  if (!CurDWindow || !CurDWindow->document) return nullptr;
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(CurDWindow->document->selection, &cursor);
  if (!object) return nullptr;
  Record record(static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (!record) return nullptr;
  VLM_DefaultFillStrokeEdit(record.get());
  // Each painted state: 0 off, 1 on, 2 differs among the objects.
  int filled = -1, stroked = -1;
  const auto fold = [](int &state, bool on) { state = state < 0 ? on : (state == static_cast<int>(on) ? state : 2); };
  bool first = true;
  for (; object; object = VLM_NextObject(&cursor)) {
    fold(filled, (object->flags & OBFLAG_FILLED) != 0);
    fold(stroked, (object->flags & OBFLAG_STROKED) != 0);
    if (!object->fsd) continue;
    uint32_t length = 0;
    const uint8_t *stream = fsdStream(object->fsd, &length);
    VLM_ParseFillStrokeEdit(VLM_ParentLE(object), nullptr, nullptr, record.get(), nullptr, &record->fill,
                            &record->fill.colors[0], stream, length);
    if (first) record->mixedflags = 0;  // only differences among the objects are mixed
    first = false;
  }
  record->contentflags |= FSEDIT_FILLED | FSEDIT_STROKED;
  record->filled = filled != 0;
  record->stroked = stroked != 0;
  record->mixedflags = (record->mixedflags & ~(FSEDIT_FILLED | FSEDIT_STROKED)) | (filled == 2 ? FSEDIT_FILLED : 0u) |
                       (stroked == 2 ? FSEDIT_STROKED : 0u);
  return record.release();
}

int32_t VLM_AllocPensFS(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  if (!filled(object) && !stroked(object)) return 1;
  Record record = paintOf(object);
  if (!record) return 0;
  if (filled(object) && !fillPens(output, *record)) return 0;
  return !stroked(object) || strokePens(output, *record) ? 1 : 0;
}

int32_t VLM_AllocPensF(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  if (!filled(object)) return 1;
  Record record = paintOf(object);
  return record && fillPens(output, *record) ? 1 : 0;
}

int32_t VLM_AllocPensS(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  if (!stroked(object)) return 1;
  Record record = paintOf(object);
  return record && strokePens(output, *record) ? 1 : 0;
}

int32_t VLM_BeginDrawObjectF(TVD_Output *output, Object *object) {
  if (!output || !object || !TVD_Newpath(output)) return 0;
  if (!filled(object)) return 1;
  Record record = paintOf(object);
  return record && setFill(output, *record) ? 1 : 0;
}

int32_t VLM_EndDrawObjectF(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  return filled(object) ? TVD_Fill(output) : 1;
}

int32_t VLM_BeginDrawObjectS(TVD_Output *output, Object *object) {
  if (!output || !object || !TVD_Newpath(output)) return 0;
  if (!stroked(object)) return 1;
  Record record = paintOf(object);
  return record && setStroke(output, *record) ? 1 : 0;
}

int32_t VLM_EndDrawObjectS(TVD_Output *output, Object *object) {
  if (!output || !object) return 0;
  return stroked(object) ? TVD_Stroke(output) : 1;
}

// Only the first stroke counts, and a shaped line end may reach six times
// its weight beyond the path. The index is not looked at.
int32_t VLM_GetStrokeWeight(Object *object, int32_t) {
  if (!object || !stroked(object)) return 0;
  Record record = paintOf(object);
  if (!record) return 0;
  const StrokeEdit &stroke = record->strokes[0];
  const bool shaped = stroke.linestart != FSEND_FLAT || stroke.lineend != FSEND_FLAT;
  return shaped ? stroke.weight * kLineEndGrowth : stroke.weight;
}

// Paint of parts without an object flag word (table cells): the data's own
// FILLED switch decides.
int32_t VLM_SetFSDFillOutput(TVD_Output *output, void *node, FSD fsd) {
  if (!output || !node || !fsd) return 0;
  Record record = readPaint(VLM_ParentLE(node), fsd);
  return record && record->filled == 1 && setFill(output, *record) ? 1 : 0;
}

int32_t VLM_SetFSDStrokeOutput(TVD_Output *output, void *node, FSD fsd) {
  if (!output || !node || !fsd) return 0;
  Record record = readPaint(VLM_ParentLE(node), fsd);
  return record && record->stroked == 1 && setStroke(output, *record) ? 1 : 0;
}

// ------------------------------------------------------ interface paint

namespace {

// COLOR {1, L{COLOR_STYLE {definition}, COLOR_TINT {10000}, COLOR_BLEND {1}}}.
bool fixedColor(CommandStringBuilder *b, std::initializer_list<uint32_t> definition) {
  return TV_StartCommand(b, FSD_COLOR, 0) && TV_AddCommandVNUM(b, 1) && TV_StartCommandLen(b) &&
         item(b, FSD_COLOR_STYLE, definition) && item(b, FSD_COLOR_TINT, {FS_FULL}) &&
         item(b, FSD_COLOR_BLEND, {FSBLEND_NONE}) && TV_EndCommandLen(b) && TV_EndCommand(b);
}

// Process black, by the black model.
bool processBlack(CommandStringBuilder *b) { return fixedColor(b, {0, 0, 0, 0, FS_FULL, FS_FULL, FSMODEL_BLACK}); }

// FILL_STYLE {1}, FILL_PATTERN {1} and the colour: a solid fill's items.
template <typename Color>
bool solidFillItems(CommandStringBuilder *b, Color color) {
  return item(b, FSD_FILL_STYLE, {TVD_FILL_SOLID}) && item(b, FSD_FILL_PATTERN, {TVD_PATTERN_SOLID}) && color();
}

// A hairline with bevel joins, flat ends and plain caps in the colour.
template <typename Style, typename Color>
bool hairline(CommandStringBuilder *b, Style style, Color color) {
  return oneStroke(b, [&] {
    return style() && item(b, FSD_STROKE_WEIGHT, {1, 0}) && signedItem(b, FSD_STROKE_OFFSET, 0) &&
           item(b, FSD_STROKE_JOIN, {FSJOIN_BEVEL}) && item(b, FSD_STROKE_LINESTART, {FSEND_FLAT}) &&
           item(b, FSD_STROKE_LINEEND, {FSEND_FLAT}) && item(b, FSD_STROKE_CAPEND, {FSCAP_PLAIN}) &&
           solidFillItems(b, color);
  });
}

// The hairline of interface feedback in process black.
bool interfaceStroke(CommandStringBuilder *b, uint16_t pattern) {
  return hairline(
      b, [&] { return strokeStyle(b, pattern); }, [&] { return processBlack(b); });
}

// Builds an attribute string and hands it to the output; false when it
// cannot be built.
template <typename Items>
bool setAttributes(TVD_Output *output, Items items) {
  if (!output) return false;
  uint32_t length = 0;
  uint8_t *string = commandString(&length, items);
  return setString(output, string, length);
}

}  // namespace

int32_t VLM_SetSimpleFill(TVD_Output *output) {
  return setAttributes(output, [](CommandStringBuilder *b) { return item(b, FSD_FILL_PATTERN, {TVD_PATTERN_SOLID}); });
}

// Only the first stroke's style is set: weight, ends and colour stay as the
// output has them.
int32_t VLM_SetSimpleStroke(TVD_Output *output, uint16_t pattern) {
  return setAttributes(output,
                       [&](CommandStringBuilder *b) { return oneStroke(b, [&] { return strokeStyle(b, pattern); }); });
}

int32_t VLM_SetDashedStroke(TVD_Output *output) {
  return setAttributes(output, [](CommandStringBuilder *b) { return interfaceStroke(b, kDashedPatternWord); });
}

int32_t VLM_SetSolidStroke(TVD_Output *output) {
  return setAttributes(output, [](CommandStringBuilder *b) { return interfaceStroke(b, kSolidPatternWord); });
}

int32_t VLM_SetWireFrameStroke(TVD_Output *output) { return VLM_SetSolidStroke(output); }

// A solid hairline in the text-frame outline colour of the view
// preferences, defined by its RGB values.
int32_t VLM_SetContainerOutlineStroke(TVD_Output *output) {
  if (!output || !gd) return 0;
  uint16_t rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint16_t>(gd->columnoutlinecolor[i] * uint32_t{FS_FULL} / 255);
  uint16_t c = 0, m = 0, y = 0, k = 0;
  TVD_RGBtoCMYK(rgb[0], rgb[1], rgb[2], &c, &m, &y, &k);
  return setAttributes(output, [&](CommandStringBuilder *b) {
    return hairline(
        b, [&] { return item(b, FSD_STROKE_STYLE, {FSSTROKE_SOLID}); },
        [&] {
          return fixedColor(b, {0, c, m, y, k, FS_FULL, FSMODEL_RGB, rgb[0], rgb[1], rgb[2]});
        });
  });
}

// The black and white fills write their items without a FILL wrapper.
int32_t VLM_SetBlackFill(TVD_Output *output) {
  return setAttributes(output,
                       [](CommandStringBuilder *b) { return solidFillItems(b, [&] { return processBlack(b); }); });
}

int32_t VLM_SetWhiteFill(TVD_Output *output) {
  return setAttributes(output, [](CommandStringBuilder *b) {
    return solidFillItems(b, [&] { return fixedColor(b, {0, 0, 0, 0, 0, FS_FULL, FSMODEL_WHITE}); });
  });
}

int32_t VLM_DrawUIStroke(TVD_Output *output) {
  if (!VLM_SetDashedStroke(output)) return 0;
  return TVD_Stroke(output);
}

// ------------------------------------------------------------ host functions

namespace {

// Whether the bytes are whole items: every command's header and payload,
// and every character, end within the bytes. Readers skip what they do not
// know by its length, so a stream cut inside an item would be read out of
// step; plug-ins get such a stream refused.
bool wholeItems(const uint8_t *bytes, uint32_t length) {
  if (length > static_cast<uint32_t>(INT32_MAX)) return false;
  constexpr uint8_t kMoreBytes = 0x80;  // a number's byte that another follows
  const uint8_t *cursor = bytes;
  auto remaining = static_cast<int32_t>(length);
  while (remaining > 0) {
    const bool command = *cursor == 0;
    uint32_t header[4];
    if (!TV_GetVNumArray(&cursor, &remaining, header)) return false;
    if (!command) {
      if (cursor[-1] & kMoreBytes) return false;
      continue;
    }
    cursor += header[3];
    remaining -= static_cast<int32_t>(header[3]);
  }
  return true;
}

// The bytes into the caller's handle, resized to hold just them.
int32_t copyOut(MHandle handle, const uint8_t *bytes, uint32_t length, uint32_t *out) {
  if (out) *out = 0;
  if (!handle || !TV_MHRealloc(handle, length)) return 0;
  if (length) std::memcpy(TV_MHLock(handle), bytes, length);
  TV_MHUnlock(handle);
  if (out) *out = length;
  return 1;
}

// A built attribute string into the caller's handle; 0 when it was not
// built or does not fit.
int32_t copyOutString(MHandle handle, uint8_t *string, uint32_t length, uint32_t *out) {
  if (out) *out = 0;
  if (!string) return 0;
  const int32_t copied = copyOut(handle, string, length, out);
  TV_MFree(string);
  return copied;
}

// An object that shows where it stands: linked, bounded, and not in a
// document a load is still building. The others are bounded when they are
// first read or when their load ends, so their stored bounds stand.
bool placed(Object *object) {
  if (!object->node.parent || (object->flags & OBFLAG_STALEBOUNDS)) return false;
  const Document *document = VLM_ParentDOC(object);
  return !document || !document->loading;
}

// The plug-in's stream becomes the object's paint in a handle of its own;
// the handle it replaces is freed. An object in place takes the extent of
// its new stroke and is redrawn, as after a paint command.
int32_t Mwrite_objectfs(void *node, const uint8_t *bytes, uint32_t length) {
  Object *object = objectOfNode(node);
  if (!object || (!bytes && length) || !wholeItems(bytes, length)) return 0;
  const bool inPlace = placed(object);
  if (inPlace) VLM_DamageObject(object);
  if (!replaceFSD(object, bytes, length)) return 0;
  if (!inPlace) return 1;
  reboundPaint(object);
  VLM_DamageObject(object);
  VLM_ObjectChanged(object);
  return 1;
}

int32_t Mread_objectfs(void *node, MHandle handle, uint32_t *out) {
  Object *object = objectOfNode(node);
  if (out) *out = 0;
  if (!object) return 0;
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(object->fsd, &length);
  return copyOut(handle, stream, length, out);
}

int32_t Mread_objectfillcmd(void *node, MHandle handle, uint32_t *out) {
  Object *object = objectOfNode(node);
  if (out) *out = 0;
  if (!object || !handle) return 0;
  Record record = paintOf(object);
  if (!record) return 0;
  uint32_t length = 0;
  uint8_t *string = VLM_BuildFillAttr(record.get(), &length);
  return copyOutString(handle, string, length, out);
}

int32_t Mread_objectstrokecmd(void *node, MHandle handle, uint32_t *out) {
  Object *object = objectOfNode(node);
  if (out) *out = 0;
  if (!object || !handle) return 0;
  Record record = paintOf(object);
  if (!record) return 0;
  uint32_t length = 0;
  uint8_t *string = VLM_BuildStrokeAttr(record.get(), &length);
  return copyOutString(handle, string, length, out);
}

}  // namespace

// modfunctbl goes on in these entries, and they in the object entries.
const ModuleFunction fillstrokemodfunctbl[] = {
    {VLMHOST_WriteObjectFS, hostEntry<Mwrite_objectfs>()},
    {VLMHOST_ReadObjectFS, hostEntry<Mread_objectfs>()},
    {VLMHOST_ReadObjectFillCmd, hostEntry<Mread_objectfillcmd>()},
    {VLMHOST_ReadObjectStrokeCmd, hostEntry<Mread_objectstrokecmd>()},
    {VLMHOST_EditColor, hostEntry<Medit_color>()},
    {MODFUNC_CONTINUE, objectmodfunctbl},
};
