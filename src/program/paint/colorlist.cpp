// Colour lists: every colour an object or a text paints with, each under
// the display name that identifies it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// A value of `scale` units per whole printed with up to `decimals`
// decimals, trailing zeros and a trailing point dropped.
std::string decimal(int32_t value, int32_t scale, int decimals) {
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  std::string text = std::string(value < 0 ? "-" : "").append(std::to_string(magnitude / scale));
  std::string fraction = std::to_string(magnitude % scale + scale).substr(1, decimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

std::string percent(int32_t value) { return decimal(value, 100, 2) + "%"; }

std::string degrees(int32_t value) {
  const char *suffix = programText(STR_DEGREES);
  return decimal(value, 1000, 3) + (suffix ? suffix : "");
}

// What follows "Custom" in the name of an unnamed colour.
std::string modelText(const ColorEdit &color) {
  const int32_t *v = color.values.components;
  switch (color.model) {
    case FSMODEL_BLACK: return " Black";
    case FSMODEL_WHITE: return " White";
    case FSMODEL_GRAY:
      if (v[0] == 0) return " White";
      if (v[0] == 10000) return " Black";
      return " Gray:" + percent(v[0]);
    case FSMODEL_RGB: return " R:" + percent(v[0]) + " G:" + percent(v[1]) + " B:" + percent(v[2]);
    case FSMODEL_HLS: return " H:" + degrees(v[0]) + " L:" + percent(v[1]) + " S:" + percent(v[2]);
    case FSMODEL_HSV: return " H:" + degrees(v[0]) + " S:" + percent(v[1]) + " V:" + percent(v[2]);
    case FSMODEL_CMYK:
      return " C:" + percent(v[0]) + " M:" + percent(v[1]) + " Y:" + percent(v[2]) + " K:" + percent(v[3]);
    case FSMODEL_LIBRARY: {
      const auto &library = color.values.library;
      return " Library:" + std::string(library.id, strnlen(library.id, sizeof library.id)) + " " +
             std::string(library.name, strnlen(library.name, sizeof library.name));
    }
    default: return "";
  }
}

struct FreeRecord {
  void operator()(FillStrokeEdit *record) const { TV_MFree(record); }
};

struct PositionFree {
  void operator()(PositionStruct *context) const { VLM_FreePositionStruct(context); }
};

// A rule drawn with paint of its own rather than a standard thick or thin
// line.
constexpr uint8_t kOwnRulePaint = 2;

// The paint of a text record: its fill when filled, its first stroke's fill
// when stroked.
bool addPaint(List *list, const FillStrokeEdit &paint) {
  if (paint.filled && !buildcolorlist_fill(list, &paint.fill)) return false;
  return !paint.stroked || buildcolorlist_fill(list, &paint.strokes[0].fill);
}

}  // namespace

// A name longer than the buffer is cut to it.
char *generatecolorname(const ColorEdit *color) {
  char *buffer = gd->textbuffer;
  buffer[0] = 0;
  if (!color) return buffer;
  if (color->flags & FSCOLOR_NAMED) {
    if (!nativeName(color->name, buffer, GD_TEXTBUFFER)) buffer[0] = 0;
    return buffer;
  }
  std::snprintf(buffer, GD_TEXTBUFFER, "Custom%s", modelText(*color).c_str());
  return buffer;
}

int32_t buildcolorlist_color(List *list, const ColorEdit *color) {
  if (!list || !color) return 1;
  const char *name = generatecolorname(color);
  if (TV_FindNodeName(list, name, 0, nullptr)) return 1;
  auto *node = static_cast<ColorEdit *>(
      TV_CreateNode(vlmApp, sizeof(ColorEdit), NODEATTR_Name, reinterpret_cast<uintptr_t>(name), TAG_END));
  if (!node) return 1;
  *node = *color;
  TV_AddNodeTail(list, node);
  return 1;
}

// A gradient lists the colour it runs to before the one it starts from.
int32_t buildcolorlist_fill(List *list, const FillEdit *fill) {
  if (!fill) return 0;
  switch (fill->style) {
    case 1: return buildcolorlist_color(list, &fill->colors[0]);
    case 2:
    case 3:
    case 4: return buildcolorlist_color(list, &fill->colors[1]) && buildcolorlist_color(list, &fill->colors[0]);
    default: return 0;
  }
}

int32_t VLM_BuildColorListFS(Object *object, const TagItem *tags, uint32_t mask) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  if (!list || !object) return 0;
  const uint32_t painted = mask & object->flags;
  if (!(painted & (OBFLAG_FILLED | OBFLAG_STROKED))) return 1;
  std::unique_ptr<FillStrokeEdit, FreeRecord> record(
      static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (!record) return 0;
  VLM_DefaultFillStrokeEdit(record.get());
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(object->fsd, &length);
  VLM_ParseFillStrokeEdit(VLM_ParentLE(object), nullptr, nullptr, record.get(), nullptr, &record->fill,
                          &record->fill.colors[0], stream, length);
  if (painted & OBFLAG_FILLED) buildcolorlist_fill(list, &record->fill);
  if (painted & OBFLAG_STROKED) buildcolorlist_fill(list, &record->strokes[0].fill);
  return 1;
}

// The effects' paint while they are on, the outline's in place of the
// text's own; rules with paint of their own; ornaments whose paint named a
// fill.
int32_t buildcolorlist_text(List *list, const TextAttributes *attributes) {
  if (!attributes) return 0;
  const TextAttributes &a = *attributes;
  const uint32_t styles = a.styleBits;
  const auto ornament = [](const FillStrokeEdit &paint) { return (paint.contentflags & FSEDIT_FILLED) != 0; };
  const struct {
    bool on;
    const FillStrokeEdit &paint;
  } parts[] = {
      {(styles & TEXTSTYLE_UNDERLINE) != 0, a.underlinePaint},
      {(styles & TEXTSTYLE_SHADOW) != 0, a.shadowPaint},
      {(styles & TEXTSTYLE_REVERSE) != 0, a.reversePaint},
      {true, (styles & TEXTSTYLE_OUTLINE) ? a.outlinePaint : a.textPaint},
      {a.ruleAboveMode != 0 && a.ruleAboveStyle == kOwnRulePaint, a.ruleAbovePaint},
      {a.ruleBelowMode != 0 && a.ruleBelowStyle == kOwnRulePaint, a.ruleBelowPaint},
      {a.dropCapChars != 0 && ornament(a.dropCapPaint), a.dropCapPaint},
      {a.bulletChar != 0 && ornament(a.bulletPaint), a.bulletPaint},
      {a.numbering != 0 && ornament(a.numberPaint), a.numberPaint},
  };
  for (const auto &part : parts)
    if (part.on && !addPaint(list, part.paint)) return 0;
  return 1;
}

// The attributes are followed from the text's start; within the range the
// colours in force are added where content shows after commands changed
// them (a range of one look adds them once). A run whose paint has no
// known fill adds what it can; the walk goes on.
int32_t VLM_BuildColorListText(void *list, LayoutElement *element, MHandle text, uint32_t start, uint32_t end) {
  auto *colours = static_cast<List *>(list);
  if (!colours || !gd || !gd->textarrays) return 0;
  const TextBytes bytes = textBytes(text);
  const auto size = static_cast<uint32_t>(std::max(bytes.length, 0));
  start = std::min(start, size);
  end = std::clamp(end, start, size);
  ContainerView view{};
  view.element = element;
  view.text = text;
  std::unique_ptr<PositionStruct, PositionFree> context(VLM_CreatePositionStruct(gd->measuringoutput, &view));
  if (!context) return 0;
  TextCommandFunc const *getattr = gd->textarrays->getattr;
  walkTextCommands(context.get(), getattr, bytes.items, start);
  const uint8_t *cursor = bytes.items + start;
  auto remaining = static_cast<int32_t>(end - start);
  bool changed = true;
  TextItem item{};
  for (const uint8_t *at = cursor; nextTextItem(cursor, remaining, item); at = cursor) {
    if (!item.character) walkTextCommands(context.get(), getattr, at, static_cast<uint32_t>(cursor - at));
    if (!item.character && !(item.flags & TEXTFLAG_FIELD)) {
      changed = true;
    } else if (changed) {
      buildcolorlist_text(colours, &context->current.attributes);
      changed = false;
    }
  }
  return 1;
}
