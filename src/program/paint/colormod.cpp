// Colour editing for plug-ins: a colour a plug-in keeps as a stream of
// colour items is read into a colour record, edited in the colour-style
// dialog (a style reference) or the colour editor (a definition), and
// written back into the plug-in's handle when the user accepts.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "windows/windows.h"  // for DWindow

using namespace talvenor::vlm;

namespace {

// Colour lists inside colour lists and styles that name each other are
// read this deep at most, as the paint reader resolves styles.
constexpr int32_t kDeepestColorRead = 16;
constexpr uint8_t kColorKinds = FSCOLOR_NAMED | FSCOLOR_DEFINED;
constexpr uint8_t kMixedBits = 0x3u;

struct ColorReading {
  LayoutElement *element;
  int32_t depth;
  bool refused;  // a style name longer than the record's name field
};

void readColorLevel(ColorReading &reading, ColorEdit &color, FSDBytes level);

void readNested(ColorReading &reading, ColorEdit &color, FSDBytes level) {
  if (reading.depth >= kDeepestColorRead) return;
  ++reading.depth;
  readColorLevel(reading, color, level);
  --reading.depth;
}

// A style reference: the colour becomes that style, named, with the
// style's present values when the style exists.
void readStyleReference(ColorReading &reading, ColorEdit &color, FSDBytes payload) {
  const FSDBytes name = payload.block();
  if (name.left > VSTR_NAMESIZE) {
    reading.refused = true;
    return;
  }
  color.name.length = static_cast<uint32_t>(std::max(name.left, 0));
  if (color.name.length) std::memcpy(color.name.text, name.at, color.name.length);
  color.flags = static_cast<uint8_t>((color.flags & ~kColorKinds) | FSCOLOR_NAMED);
  StyleTag *tag = reading.element ? Msearch_tag(reading.element, reinterpret_cast<const VStr *>(&color.name)) : nullptr;
  if (!tag) return;
  uint32_t length = 0;
  const uint8_t *data = tagStream(tag, &length);
  const uint8_t flags = color.flags;
  readNested(reading, color, FSDBytes::of(data, length));
  color.flags = flags;
}

void readColorLevel(ColorReading &reading, ColorEdit &color, FSDBytes level) {
  uint32_t code = 0;
  FSDBytes payload{};
  while (!reading.refused && nextFSDCommand(level, code, payload)) {
    if (code == FSD_COLOR) {
      if (payload.number() != 0 && !payload.empty()) readNested(reading, color, payload.block());
    } else if (code == FSD_STYLETAG_COLOR)
      readStyleReference(reading, color, payload);
    else
      readColorItem(color, code, payload);
  }
}

// The plug-in's handle holds `length` bytes at most as far as it goes.
uint32_t bytesHeld(MHandle handle, uint32_t length) {
  return handle && handle->data ? static_cast<uint32_t>(std::min<size_t>(length, handle->size)) : 0;
}

}  // namespace

int32_t ParseColorEdit(LayoutElement *element, ColorEdit *color, const uint8_t *bytes, uint32_t length) {
  if (!color) return 0;
  ColorReading reading{element, 0, false};
  readColorLevel(reading, *color, FSDBytes::of(bytes, length));
  return reading.refused ? 0 : 1;
}

uint8_t *talvenor::vlm::colorEditStream(const ColorEdit &color, uint32_t *length) {
  if (length) *length = 0;
  ColorEdit written = color;
  // Any blend but a solid one is written as none.
  if (written.blend != FSBLEND_SOLID) written.blend = FSBLEND_NONE;
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return nullptr;
  TV_StartCommand(builder, FSD_COLOR, 0);
  TV_AddCommandVNUM(builder, 1);
  TV_StartCommandLen(builder);
  BuildColor(builder, &written, FSBUILD_BYNAME);
  TV_EndCommandLen(builder);
  TV_EndCommand(builder);
  uint32_t made = 0;
  uint8_t *bytes = TV_EndCommandString(builder, &made);
  if (bytes && length) *length = made;
  return bytes;
}

int32_t Medit_color(void *object, MHandle handle, uint32_t *length) {
  if (!handle || !length) return 0;
  std::unique_ptr<ColorEdit> color(new (std::nothrow) ColorEdit{});
  if (!color) return 0;
  VLM_DefaultColorEdit(color.get());
  LayoutElement *element = object ? VLM_ParentLE(object) : nullptr;
  const uint32_t held = bytesHeld(handle, *length);
  if (!ParseColorEdit(element, color.get(), static_cast<const uint8_t *>(handle->data), held)) return 0;
  WindowHandle *window = CurDWindow ? CurDWindow->window : nullptr;
  const bool style = color->flags & FSCOLOR_NAMED;
  const int32_t answer =
      style ? define_colorstyle(window, element, &color->name) : edit_color(window, element, color.get());
  // Cancel leaves the plug-in's colour as it was, byte for byte: a rewrite
  // would keep only the first colour of a list and drop the items this
  // reader does not know.
  if (answer != 1) return 0;
  color->flags = static_cast<uint8_t>((color->flags & ~kColorKinds) | (style ? FSCOLOR_NAMED : FSCOLOR_DEFINED));
  color->mixed = static_cast<uint8_t>(color->mixed & ~kMixedBits);
  uint32_t made = 0;
  uint8_t *stream = colorEditStream(*color, &made);
  if (!stream) return 0;
  const bool stored = TV_MHRealloc(handle, made);
  if (stored) {
    if (made) std::memcpy(TV_MHLock(handle), stream, made);
    TV_MHUnlock(handle);
    *length = made;
  }
  TV_MFree(stream);
  return stored ? 1 : 0;
}
