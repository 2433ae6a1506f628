// The control framework and control trees: building a requester's controls
// from its resource, attaching them to a window, sizing, placing and focus;
// and the rows that pop-ups, list views and menus share (a list node's
// record of texts, numbers and icons in columns), measured and drawn on a
// cairo context, and icons turned into images, dimmed for disabled states or
// darkened while pressed.
//
// Row colours are fixed rather than taken from the desktop's theme, so that
// a row looks the same on every machine and in every backend.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "TalvenorApp.h"
#include "gfx_internal.h"
#include "host.h"
#include "win_internal.h"

namespace host = talvenor::host;

namespace {

struct Colour {
  double red, green, blue;
};

constexpr Colour kRowBackground{1, 1, 1};
constexpr Colour kSelection{0.6, 0.6, 1.0};
constexpr Colour kNormalText{0, 0, 0};
constexpr Colour kSelectedText{0, 0, 0};
constexpr Colour kDisabledText{0.5, 0.5, 0.5};

// The interface face at the sizes of the system font and the small one.
constexpr double kSystemFontSize = 13;
constexpr double kSmallSystemFontSize = 11;

// Menu rows leave room for a check mark.
constexpr double kCheckMarkOffset = 9;
constexpr double kCheckMarkWidth = 10;
constexpr double kCheckColumn = 19;
constexpr const char *kCheckMark = "\u2713";

constexpr double kRowInset = 2;  // between the row's edges and its columns

host::TextFont fontFor(int32_t font) {
  return {nullptr, font == CTRLFONT_SMALLSYSTEM ? kSmallSystemFontSize : kSystemFontSize};
}

int32_t fontOf(const CtrlHandle *control) {
  return control && control->sizelevel < 0 ? CTRLFONT_SMALLSYSTEM : CTRLFONT_SYSTEM;
}

apphandle appOf(const CtrlHandle *control) { return control ? control->app : nullptr; }

bool isDisabled(const CtrlHandle *control) { return control && (control->flags & CTRLFLAG_DISABLED); }

void setColour(cairo_t *cr, const Colour &colour) { cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue); }

void fillRect(cairo_t *cr, const Colour &colour, double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  setColour(cr, colour);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

const Colour &textColour(bool disabled, bool selected) {
  return disabled ? kDisabledText : selected ? kSelectedText : kNormalText;
}

// A highlighted column, or its background while the control is disabled.
const Colour &highlight(bool controlDisabled) { return controlDisabled ? kRowBackground : kSelection; }

// The items of a record before its end item.
std::span<const NodeRecord> itemsOf(const NodeRecord *record) {
  size_t count = 0;
  if (record)
    while (record[count].type != NRTYPE_END) ++count;
  return {record, count};
}

// The text a text or number item shows; NULL for other items.
class ItemText {
 public:
  explicit ItemText(const NodeRecord &item) {
    if (item.type == NRTYPE_TEXT) {
      text_ = reinterpret_cast<const char *>(item.value);
    } else if (item.type == NRTYPE_NUMBER) {
      TV_ItoA(static_cast<int32_t>(item.value), number_);
      text_ = number_;
    }
  }
  ItemText(const ItemText &) = delete;
  ItemText &operator=(const ItemText &) = delete;

  const char *text() const { return text_; }

 private:
  char number_[TV_NUMBER_MAXCHARS + 1] = {};
  const char *text_ = nullptr;
};

const RsrcIconImage *imageOf(apphandle app, const NodeRecord &item) {
  return item.type == NRTYPE_ICON ? TV_GetIconItem(app, reinterpret_cast<RsrcIcon *>(item.value)) : nullptr;
}

// Whole pixels that hold the text.
host::TextExtent measure(int32_t font, const char *text) {
  if (!text || !*text) return {};
  const host::TextExtent extent = host::MeasureText(fontFor(font), text, host::kMaxTextLength + 1);
  return {std::ceil(extent.width), std::ceil(extent.height)};
}

host::TextAlign alignOf(const NodeRecord &item) {
  if (item.align == NRALIGN_CENTER) return host::TextAlign::Centre;
  if (item.align == NRALIGN_RIGHT) return host::TextAlign::Right;
  return host::TextAlign::Left;
}

// The icon of an image index: 0 the image that suits the screen, n the
// icon's n-th image.
const RsrcIconImage *iconImage(apphandle app, RsrcIcon *icon, int32_t index) {
  if (!icon || index < 0) return nullptr;
  if (index == 0) return TV_GetIconItem(app, icon);
  void *node = TV_FirstNode(icon->images);
  for (int32_t i = 1; node && i < index; ++i) node = TV_NextNode(node);
  return static_cast<const RsrcIconImage *>(node);
}

uint8_t dim(uint8_t value, bool pressed, bool dimmed) {
  if (pressed && dimmed) return static_cast<uint8_t>(value / 2 + 48);
  if (dimmed) return static_cast<uint8_t>(value / 2 + 128);
  return value > 80 ? static_cast<uint8_t>(value - 80) : 0;
}

// cairo paints premultiplied pixels.
uint32_t premultiplied(const uint8_t *rgba) {
  const uint32_t alpha = rgba[3];
  auto channel = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
  return alpha << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

// What one row draws with.
struct Row {
  cairo_t *cr;
  CtrlHandle *control;
  const NameRect &rect;
  uint32_t flags;
  bool selected, rowDisabled, controlDisabled, columnMode;
};

// Draws an icon item in its column; answers the column's width.
double drawIconItem(const Row &row, const NodeRecord &item, double left, double width, double right) {
  auto *icon = reinterpret_cast<RsrcIcon *>(item.value);
  const RsrcIconImage *image = imageOf(appOf(row.control), item);
  if (!image) return width;
  if (width == 0) width = std::min<double>(image->width, right - left);
  if (row.columnMode && !(item.flags & NRFLAG_PARTIALHIGHLIGHT))
    fillRect(row.cr, highlight(row.controlDisabled), left, row.rect.y, width, row.rect.height);
  const double spare = width - image->width;
  const double across = item.align == NRALIGN_RIGHT ? spare : item.align == NRALIGN_CENTER ? spare / 2 : 0;
  const double down = std::trunc((row.rect.height - image->height) / 2);
  const bool dimmed = row.controlDisabled || (item.flags & NRFLAG_GREYHIGHLIGHT);
  draw_icon(appOf(row.control), row.cr, icon, 0, left + across, row.rect.y + down, 0, dimmed ? 1 : 0);
  return width;
}

void drawSeparator(cairo_t *cr, const NameRect &rect, const Colour &colour) {
  const double y = std::floor(rect.y + rect.height / 2) + 0.5;
  setColour(cr, colour);
  cairo_new_path(cr);
  cairo_move_to(cr, rect.x, y);
  cairo_line_to(cr, rect.x + rect.width - 2, y);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void drawItems(const Row &row, const NodeRecord *record) {
  double left = row.rect.x + kRowInset;
  const double right = row.rect.x + row.rect.width - kRowInset;
  if (row.flags & NAMEREC_MENU) {
    if (row.flags & NAMEREC_CHECKMARK) {
      setColour(row.cr, textColour(row.rowDisabled, row.selected));
      host::DrawTextInBox(row.cr, fontFor(fontOf(row.control)), left + kCheckMarkOffset, row.rect.y, kCheckMarkWidth,
                          row.rect.height, host::TextAlign::Left, kCheckMark, host::kMaxTextLength);
    }
    left += kCheckColumn;
  }
  for (const NodeRecord &item : itemsOf(record)) {
    if (right <= left) break;
    if (item.flags & NRFLAG_HIDDEN) continue;
    double width = std::min<double>(item.width, right - left);
    const ItemText shown(item);
    if (shown.text())
      width = draw_name_rec_text(row.cr, row.control, row.flags, &item, shown.text(), fontOf(row.control), left, width,
                                 right, &row.rect, row.rowDisabled, row.controlDisabled, row.selected, row.columnMode);
    else if (item.type == NRTYPE_ICON)
      width = drawIconItem(row, item, left, width, right);
    left += width;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows.

// Hidden columns count: a row keeps its size when a column is hidden.
int32_t calcnamefieldsize(CtrlHandle *control, const NodeRecord *record, int32_t *width, int32_t *height) {
  double rowWidth = 0, rowHeight = 0;
  for (const NodeRecord &item : itemsOf(record)) {
    host::TextExtent measured;
    if (const ItemText shown(item); shown.text()) {
      measured = measure(fontOf(control), shown.text());
    } else if (const RsrcIconImage *image = imageOf(appOf(control), item)) {
      measured = {static_cast<double>(image->width), static_cast<double>(image->height)};
    } else {
      continue;
    }
    rowWidth += item.width != 0 && !(item.flags & NRFLAG_CONTENTWIDTH) ? item.width : measured.width;
    rowHeight = std::max(rowHeight, measured.height);
  }
  if (width) *width = static_cast<int32_t>(std::min(rowWidth, static_cast<double>(INT32_MAX)));
  if (height) *height = static_cast<int32_t>(rowHeight);
  return 1;
}

// A disabled row is one of a disabled control, one asked to be drawn
// disabled, or one whose node is marked so. A selected row with a column that
// keeps out of the highlight highlights its other columns one by one.
void draw_name_rec(void *context, CtrlHandle *control, void *node, const NameRect *rect, int32_t selected,
                   int32_t disabled, uint32_t flags) {
  auto *cr = static_cast<cairo_t *>(context);
  if (!cr || !rect) return;
  const auto *record = node ? reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)) : nullptr;
  const bool controlDisabled = disabled || isDisabled(control);
  const bool rowDisabled = controlDisabled || (node && TV_GetNodeAttr(node, NODEATTR_Flag1));
  const auto items = itemsOf(record);
  const bool columnMode = selected && std::ranges::any_of(items, [](const NodeRecord &item) {
                            return (item.flags & NRFLAG_PARTIALHIGHLIGHT) != 0;
                          });
  cairo_save(cr);
  if (!(flags & NAMEREC_NOFILL)) {
    const bool highlighted = !controlDisabled && selected && !columnMode;
    fillRect(cr, highlighted ? kSelection : kRowBackground, rect->x, rect->y, rect->width, rect->height);
  }
  if (!record)
    drawSeparator(cr, *rect, textColour(rowDisabled, selected));
  else
    drawItems({cr, control, *rect, flags, selected != 0, rowDisabled, controlDisabled, columnMode}, record);
  cairo_restore(cr);
}

double draw_name_rec_text(void *context, CtrlHandle *, uint32_t, const NodeRecord *item, const char *text, int32_t font,
                          double left, double width, double right, const NameRect *rect, int32_t rowdisabled,
                          int32_t controldisabled, int32_t selected, int32_t columnmode) {
  auto *cr = static_cast<cairo_t *>(context);
  if (!cr || !rect || !text || !*text) return width;
  if (width == 0) width = measure(font, text).width;
  const double boxWidth = std::max(0.0, std::min(right - left, width));
  const uint8_t itemFlags = item ? item->flags : 0;
  cairo_save(cr);
  if (!columnmode || (itemFlags & NRFLAG_PARTIALHIGHLIGHT)) {
    setColour(cr, textColour(rowdisabled, selected));
  } else {
    fillRect(cr, highlight(controldisabled), left, rect->y, boxWidth, rect->height);
    setColour(cr, rowdisabled || (itemFlags & NRFLAG_GREYHIGHLIGHT) ? kDisabledText : kSelectedText);
  }
  host::DrawTextInBox(cr, fontFor(font), left, rect->y, boxWidth, rect->height,
                      item ? alignOf(*item) : host::TextAlign::Left, text, host::kMaxTextLength + 1);
  cairo_restore(cr);
  return boxWidth;
}

void setforecolor(CtrlHandle *, void *context, int32_t disabled, int32_t selected) {
  if (context) setColour(static_cast<cairo_t *>(context), textColour(disabled, selected));
}

void setbackcolor(CtrlHandle *, void *context, int32_t disabled, int32_t selected, uint32_t) {
  if (context) setColour(static_cast<cairo_t *>(context), !disabled && selected ? kSelection : kRowBackground);
}

// ---------------------------------------------------------------------------
// Icons.

// Only pixels that show change: a transparent pixel keeps its bytes.
IconImage *get_imageref_from_icon(apphandle app, RsrcIcon *icon, int32_t index, NameRect *rect, int32_t pressed,
                                  int32_t dimmed) {
  const RsrcIconImage *source = iconImage(app, icon, index);
  if (!source || !source->pixels) return nullptr;
  const size_t bytes = size_t{source->width} * source->height * 4;
  auto *image = static_cast<IconImage *>(TV_MAlloc(app, sizeof(IconImage) + bytes));
  if (!image) return nullptr;
  image->width = source->width;
  image->height = source->height;
  image->pixels = reinterpret_cast<uint8_t *>(image + 1);
  std::copy_n(source->pixels, bytes, image->pixels);
  if (pressed || dimmed) {
    for (size_t at = 0; at < bytes; at += 4) {
      if (image->pixels[at + 3] == 0) continue;
      for (size_t channel = 0; channel < 3; ++channel)
        image->pixels[at + channel] = dim(image->pixels[at + channel], pressed, dimmed);
    }
  }
  if (rect) *rect = {0, 0, static_cast<double>(image->width), static_cast<double>(image->height)};
  return image;
}

void draw_icon(apphandle app, void *context, RsrcIcon *icon, int32_t index, double x, double y, int32_t pressed,
               int32_t dimmed) {
  auto *cr = static_cast<cairo_t *>(context);
  if (!cr) return;
  IconImage *image = get_imageref_from_icon(app, icon, index, nullptr, pressed, dimmed);
  if (!image) return;
  // Whole pixels keep the icon sharp.
  const auto left = static_cast<int64_t>(std::floor(std::clamp(x, -1e9, 1e9) + 0.5));
  const auto top = static_cast<int64_t>(std::floor(std::clamp(y, -1e9, 1e9) + 0.5));
  talvenor::app::gfx::PaintPixels(cr, left, top, image->width, image->height, [image](int64_t column, int64_t row) {
    return premultiplied(image->pixels + (size_t(row) * image->width + size_t(column)) * 4);
  });
  TV_MFree(image);
}

// ---------------------------------------------------------------------------
// Control trees.

// No control is built yet: a window has no panels and no controls.
namespace talvenor::app::controls {

// STAND-IN: controls
void *BuildPanel(WindowHandle *, uint16_t) { return nullptr; }

// STAND-IN: controls
void DestroyTree(void *) {}

// STAND-IN: controls
void AttachTree(WindowHandle *, void *) {}

// STAND-IN: controls
Size MinimumSize(void *) { return {0, 0}; }

// STAND-IN: controls
Size CurrentSize(void *) { return {0, 0}; }

// STAND-IN: controls
void PlaceTree(void *, int32_t, int32_t, int32_t, int32_t) {}

// STAND-IN: controls
void SizeWindowToControls(WindowHandle *) {}

// STAND-IN: controls
void LayoutControls(WindowHandle *) {}

// STAND-IN: controls
void FocusFirstControl(WindowHandle *) {}

// STAND-IN: controls
void *FindControl(WindowHandle *, uint16_t) { return nullptr; }

// STAND-IN: controls
void FocusControl(WindowHandle *, void *) {}

// STAND-IN: controls
uint16_t FocusedControl(WindowHandle *) { return 0; }

// STAND-IN: controls
uint16_t DefaultControl(const WindowHandle *) { return 0; }

// STAND-IN: controls
uint16_t CancelControl(const WindowHandle *) { return 0; }

// STAND-IN: controls
bool IsPushButton(WindowHandle *, uint16_t) { return false; }

}  // namespace talvenor::app::controls
