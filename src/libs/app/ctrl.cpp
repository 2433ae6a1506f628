// Controls: the framework every control class shares (the dispatcher, the
// common attributes, labels and the services the classes call), the control
// trees (building from requester descriptions, finding controls, the default,
// escape and focus controls, attaching a tree to a window, sizing the window
// to it and destroying it), and the rows that pop-ups, list views and menus
// share (a list node's record of texts, numbers and icons in columns),
// measured and drawn on a cairo context, with icons turned into images,
// dimmed for disabled states or darkened while pressed.
//
// Row colours are fixed rather than taken from the desktop's theme, so that
// a row looks the same on every machine and in every backend.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "gfx_internal.h"
#include "host.h"
#include "tagargs.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// Components run from 0 to 1, as cairo_set_source_rgb takes them, not from 0 to 255 like the icon
// bytes further down.
struct Colour {
  double red, green, blue;
};

// Also stands in for the highlight while the whole control is disabled (see highlight), so a
// selected row of a disabled control shows no selection.
constexpr Colour kRowBackground{1, 1, 1};
constexpr Colour kSelection{0.6, 0.6, 1.0};
constexpr Colour kNormalText{0, 0, 0};
constexpr Colour kSelectedText{0, 0, 0};
constexpr Colour kDisabledText{0.5, 0.5, 0.5};

// The interface face at the sizes of the system font and the small one.
constexpr double kSystemFontSize = host::kControlTextSize;
constexpr double kSmallSystemFontSize = host::kSmallControlTextSize;

// Menu rows leave room for a check mark.
constexpr double kCheckMarkOffset = 9;
// The columns of a NAMEREC_MENU row start this much further right whether or not the row is
// checked, so checked and unchecked rows line up. For a row at x = 0 the mark is drawn at 2 + 9 =
// 11 and the first column starts at 2 + 19 = 21.
constexpr double kCheckColumn = 19;
constexpr const char *kCheckMark = "\u2713";

constexpr double kRowInset = 2;  // between the row's edges and its columns

// CTRLFONT_SMALLSYSTEM selects the small size; any other number falls back to the system size, so
// an unknown font number still gives a usable font.
host::TextFont fontFor(int32_t font) {
  return {nullptr, font == CTRLFONT_SMALLSYSTEM ? kSmallSystemFontSize : kSystemFontSize};
}

// A negative size level means the small font. createcontrols takes one off the level at each
// RSRCCTRLF_SMALL description and hands the result to the children, so one small box makes its
// whole subtree small. A null control gets the system font.
int32_t fontOf(const CtrlHandle *control) {
  return control && control->sizelevel < 0 ? CTRLFONT_SMALLSYSTEM : CTRLFONT_SYSTEM;
}

apphandle appOf(const CtrlHandle *control) { return control ? control->app : nullptr; }

bool isDisabled(const CtrlHandle *control) { return control && (control->flags & CTRLFLAG_DISABLED); }

void setColour(cairo_t *cr, const Colour &colour) { cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue); }

// An empty or negative rectangle draws nothing. The path is cleared first because cairo_fill fills
// the whole current path, and a leftover from an earlier caller would be painted along with the
// rectangle.
void fillRect(cairo_t *cr, const Colour &colour, double x, double y, double width, double height) {
  if (width <= 0 || height <= 0) return;
  setColour(cr, colour);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

// Disabled wins over selected: a greyed row stays grey even while it is the selected one.
const Colour &textColour(bool disabled, bool selected) {
  return disabled ? kDisabledText : selected ? kSelectedText : kNormalText;
}

// A highlighted column, or its background while the control is disabled.
const Colour &highlight(bool controlDisabled) { return controlDisabled ? kRowBackground : kSelection; }

// The items of a record before its end item.
std::span<const NodeRecord> itemsOf(const NodeRecord *record) {
  // The count runs up to the NRTYPE_END item, so a record must have one; without it the loop reads
  // past the array. A null record gives an empty span. The span only borrows the record, which has
  // to outlive it.
  size_t count = 0;
  if (record)
    while (record[count].type != NRTYPE_END) ++count;
  return {record, count};
}

// The text a text or number item shows; NULL for other items.
class ItemText {
 public:
  // A text item's string is borrowed through its value, while a number is written into the
  // object's own buffer, so text() is valid only as long as both the item's string and this object
  // live. The number is narrowed to 32 bits before it is formatted.
  explicit ItemText(const NodeRecord &item) {
    if (item.type == NRTYPE_TEXT) {
      text_ = reinterpret_cast<const char *>(item.value);
    } else if (item.type == NRTYPE_NUMBER) {
      TV_ItoA(static_cast<int32_t>(item.value), number_);
      text_ = number_;
    }
  }
  // Copying is ruled out because text_ may point into number_: a copy would keep pointing into the
  // buffer of the object it was made from.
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
  // Missing and empty texts measure 0 by 0 without asking the host. Other extents are rounded up,
  // so a text 33.2 wide gets 34 and is not clipped by a column sized from the result.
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
  // The walk starts at the first image with i = 1, so index 3 takes two steps and ends on the
  // third image. An index past the last image runs off the list and gives null, as does a negative
  // one.
  if (!icon || index < 0) return nullptr;
  if (index == 0) return TV_GetIconItem(app, icon);
  void *node = TV_FirstNode(icon->images);
  for (int32_t i = 1; node && i < index; ++i) node = TV_NextNode(node);
  return static_cast<const RsrcIconImage *>(node);
}

// Dimming halves the contrast and lifts it: 0 to 255 becomes 128 to 255, or 48 to 175 when the
// icon is pressed as well. Pressing alone takes 80 off and stops at 0, so 200 becomes 120 and 60
// becomes 0. The last line is also what a call with neither flag would get, so the caller checks
// for at least one first.
uint8_t dim(uint8_t value, bool pressed, bool dimmed) {
  if (pressed && dimmed) return static_cast<uint8_t>(value / 2 + 48);
  if (dimmed) return static_cast<uint8_t>(value / 2 + 128);
  return value > 80 ? static_cast<uint8_t>(value - 80) : 0;
}

// cairo paints premultiplied pixels.
uint32_t premultiplied(const uint8_t *rgba) {
  // Reads bytes in the order red, green, blue, alpha and packs them with alpha on top, as cairo's
  // ARGB32 has them. Adding 127 rounds the division to nearest: 200 at alpha 128 gives (25600 +
  // 127) / 255 = 100.
  const uint32_t alpha = rgba[3];
  auto channel = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
  return alpha << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

// What one row draws with.
struct Row {
  cairo_t *cr;
  CtrlHandle *control;
  // A reference, not a copy: the caller's rectangle must live as long as the Row. draw_name_rec
  // builds the Row as a temporary for a single drawItems call, which meets this.
  const NameRect &rect;
  uint32_t flags;
  // In columnMode the row's background is left plain and each column paints its own highlight,
  // apart from those flagged NRFLAG_PARTIALHIGHLIGHT. rowDisabled greys the texts, while
  // controlDisabled also takes the highlight away and dims the icons.
  bool selected, rowDisabled, controlDisabled, columnMode;
};

// Draws an icon item in its column; answers the column's width.
double drawIconItem(const Row &row, const NodeRecord &item, double left, double width, double right) {
  auto *icon = reinterpret_cast<RsrcIcon *>(item.value);
  const RsrcIconImage *image = imageOf(appOf(row.control), item);
  if (!image) return width;
  // A column width of 0 means as wide as the image, cut to the room left in the row. The answer
  // has to be this final width, since drawItems places the next column by it.
  if (width == 0) width = std::min<double>(image->width, right - left);
  if (row.columnMode && !(item.flags & NRFLAG_PARTIALHIGHLIGHT))
    fillRect(row.cr, highlight(row.controlDisabled), left, row.rect.y, width, row.rect.height);
  // For a column 40 wide and an image 16 wide the spare is 24: a right-aligned icon moves by 24
  // and a centred one by 12. An image wider than its column makes the spare negative, so those two
  // alignments start left of the column.
  const double spare = width - image->width;
  const double across = item.align == NRALIGN_RIGHT ? spare : item.align == NRALIGN_CENTER ? spare / 2 : 0;
  const double down = std::trunc((row.rect.height - image->height) / 2);
  const bool dimmed = row.controlDisabled || (item.flags & NRFLAG_GREYHIGHLIGHT);
  // Index 0 lets draw_icon pick the same image that imageOf measured above, so the offsets fit
  // what is drawn.
  draw_icon(appOf(row.control), row.cr, icon, 0, left + across, row.rect.y + down, 0, dimmed ? 1 : 0);
  return width;
}

void drawSeparator(cairo_t *cr, const NameRect &rect, const Colour &colour) {
  // A stroke one unit wide is centred on its path, so the line runs through the middle of a pixel
  // row to stay sharp. For y = 10 and height 9 this gives floor(14.5) + 0.5 = 14.5, which covers
  // exactly 14 to 15.
  const double y = std::floor(rect.y + rect.height / 2) + 0.5;
  setColour(cr, colour);
  cairo_new_path(cr);
  cairo_move_to(cr, rect.x, y);
  cairo_line_to(cr, rect.x + rect.width - 2, y);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Lays the columns out from left to right: each drawing helper answers the width it used, and that
// moves left for the next item. right is the fixed limit that the widths are cut against, with the
// inset kept free at both edges.
void drawItems(const Row &row, const NodeRecord *record) {
  double left = row.rect.x + kRowInset;
  const double right = row.rect.x + row.rect.width - kRowInset;
  if (row.flags & NAMEREC_MENU) {
    if (row.flags & NAMEREC_CHECKMARK) {
      setColour(row.cr, textColour(row.rowDisabled, row.selected));
      // The mark is drawn whole: the interface face's is a little wider
      // than its column, and a box would cut it to an ellipsis.
      const host::TextFont font = fontFor(fontOf(row.control));
      const host::TextExtent mark = host::MeasureText(font, kCheckMark, host::kMaxTextLength);
      host::DrawTextLine(row.cr, font, left + kCheckMarkOffset, row.rect.y + mark.height, kCheckMark,
                         host::kMaxTextLength);
    }
    left += kCheckColumn;
  }
  for (const NodeRecord &item : itemsOf(record)) {
    // Once the room is used up the remaining items are skipped; going on would hand the helpers
    // negative widths.
    if (right <= left) break;
    if (item.flags & NRFLAG_HIDDEN) continue;
    // A width of 0 survives this cut and reaches the helpers, which take it as a request to
    // measure the content. A hidden item is left out before this point and takes no room, although
    // calcnamefieldsize does count it.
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
    // A fixed width wins over the measured one, even when it is narrower; 0 or NRFLAG_CONTENTWIDTH
    // takes the content's. With a text 34 wide, a column set to 60 adds 60 and a column set to 0
    // adds 34. The sum covers the columns alone: the row's insets and a menu's check column are
    // not in it.
    rowWidth += item.width != 0 && !(item.flags & NRFLAG_CONTENTWIDTH) ? item.width : measured.width;
    rowHeight = std::max(rowHeight, measured.height);
  }
  // The cap keeps the conversion defined, since turning a double beyond the int32_t range into an
  // integer has no defined result and many wide columns could add up to one.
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
  // A node without a record, or no node at all, leaves record null, and the row is then drawn as a
  // separator line. This is how the bare nodes that buildctrldatalist makes for "-" come out as
  // dividers.
  const auto *record = node ? reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)) : nullptr;
  const bool controlDisabled = disabled || isDisabled(control);
  const bool rowDisabled = controlDisabled || (node && TV_GetNodeAttr(node, NODEATTR_Flag1));
  const auto items = itemsOf(record);
  const bool columnMode = selected && std::ranges::any_of(items, [](const NodeRecord &item) {
                            return (item.flags & NRFLAG_PARTIALHIGHLIGHT) != 0;
                          });
  // Saving and restoring gives the caller back its own colour and line width, which the drawing
  // below changes.
  cairo_save(cr);
  // With NAMEREC_NOFILL whatever the caller painted stays, and so does its highlight or lack of
  // one. In column mode the fill here is the plain background, because a filled selection would
  // also cover the columns that must stay out of it.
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

// Draws one text column and answers the width it took. Missing or empty text answers the width it
// was given, so an empty column of fixed width still holds its place and one of width 0 takes
// none.
double draw_name_rec_text(void *context, CtrlHandle *, uint32_t, const NodeRecord *item, const char *text, int32_t font,
                          double left, double width, double right, const NameRect *rect, int32_t rowdisabled,
                          int32_t controldisabled, int32_t selected, int32_t columnmode) {
  auto *cr = static_cast<cairo_t *>(context);
  if (!cr || !rect || !text || !*text) return width;
  if (width == 0) width = measure(font, text).width;
  // The box ends at the row's limit: with left 50, right 120 and width 100 it is 70 wide. The
  // outer maximum keeps it from going negative when left already lies past right.
  const double boxWidth = std::max(0.0, std::min(right - left, width));
  const uint8_t itemFlags = item ? item->flags : 0;
  cairo_save(cr);
  // Outside column mode draw_name_rec has painted the background, so only the text colour is set
  // here. In column mode the column paints its own highlight, unless its flag keeps it out.
  // NRFLAG_GREYHIGHLIGHT greys the text just in that highlighted case.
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
  // Sets the colour as the context's source for what the caller paints next; nothing is drawn
  // here. A disabled item gets the plain background even when it is selected, matching the fill in
  // draw_name_rec.
  if (context) setColour(static_cast<cairo_t *>(context), !disabled && selected ? kSelection : kRowBackground);
}

// ---------------------------------------------------------------------------
// Icons.

// Only pixels that show change: a transparent pixel keeps its bytes.
IconImage *get_imageref_from_icon(apphandle app, RsrcIcon *icon, int32_t index, NameRect *rect, int32_t pressed,
                                  int32_t dimmed) {
  // Makes a private copy of the icon's pixels, so pressing or dimming leaves the shared resource
  // as it was. The caller owns the copy and frees it with a single TV_MFree. Without a matching
  // image, pixels or memory the answer is null and rect is not written.
  const RsrcIconImage *source = iconImage(app, icon, index);
  if (!source || !source->pixels) return nullptr;
  const size_t bytes = size_t{source->width} * source->height * 4;
  // Header and pixels share one block, with the pixels right behind the header. That is why one
  // TV_MFree releases both and why the pixels pointer must never be freed by itself.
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
  // Clamping to a thousand million on either side keeps the conversion to an integer defined for
  // huge positions. Adding 0.5 before floor rounds halves upward for both signs: 10.5 becomes 11
  // and -0.5 becomes 0.
  const auto top = static_cast<int64_t>(std::floor(std::clamp(y, -1e9, 1e9) + 0.5));
  talvenor::app::gfx::PaintPixels(cr, left, top, image->width, image->height, [image](int64_t column, int64_t row) {
    return premultiplied(image->pixels + (size_t(row) * image->width + size_t(column)) * 4);
  });
  // The lambda above reads the copied pixels through a bare pointer, so they may be released only
  // once PaintPixels has returned.
  TV_MFree(image);
}

// ===========================================================================
// The control framework.

namespace {

using controls::forEachChild;
using controls::viewOf;

// The class function of each kind; kinds without one are no controls here.
TV_CtrlFunc classOf(uint16_t kind) {
  // Several kinds share one class function, which tells them apart by the control's kind. For a
  // kind that is not listed CTRL_DoControl answers 0, so creating one gives a null control. A new
  // kind needs its case here and, if it can appear in requester descriptions, one in kindTags too.
  switch (kind) {
    case CTRLKIND_POPUP: return dopopup;
    case CTRLKIND_MINIMENU: return dominimenu;
    case CTRLKIND_FONTPOPUP:
    case CTRLKIND_FONTLIST: return dofont;
    case CTRLKIND_LISTVIEW: return dolistview;
    case CTRLKIND_DRAWING: return dodrawing;
    case CTRLKIND_FLYOUT: return doflyout;
    case CTRLKIND_BUTTON:
    case CTRLKIND_TOGGLE:
    case CTRLKIND_CHECKBOX: return dobutton;
    case CTRLKIND_STRING: return dostring;
    case CTRLKIND_MULTILINE: return domultiline;
    case CTRLKIND_THERM: return dotherm;
    case CTRLKIND_SLIDER: return doslider;
    case CTRLKIND_ARROW: return doarrow;
    case CTRLKIND_TAB:
    case CTRLKIND_PANE:
    case CTRLKIND_GROUP: return doparent;
    case CTRLKIND_DISPLAY: return dodisplay;
    case CTRLKIND_HBOX:
    case CTRLKIND_VBOX:
    case CTRLKIND_GRID:
    case CTRLKIND_BGROUP: return dolayout;
    case CTRLKIND_HELP: return dohelp;
    case CTRLKIND_SPACE: return dospace;
    default: return nullptr;
  }
}

// The message lives on the stack for the length of the call, so a class must not keep its address.
// A null control is caught in CTRL_DoControl, so the public wrappers built on send can be called
// with one and answer 0.
uintptr_t send(CtrlHandle *control, uint16_t operation, uintptr_t argument) {
  CtrlMsg message{control, 0, argument, operation};
  return CTRL_DoControl(&message);
}

template <class T>
uintptr_t word(T *pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}
// Going through intptr_t extends the sign, so -1 becomes a word of all ones and a reader that
// casts back to a narrower signed type gets -1 again, as init_ctrlhandleA does with the size
// level.
uintptr_t word(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// The flag each single-bit tag stands for.
struct FlagTag {
  uint32_t tag;
  uint16_t flag;
};
// Tags in this table are handled alike in both directions: set_ctrlhandle_attrA turns the bit on
// for nonzero data and off for 0, and get_ctrlhandle_attr answers the bit, CTRLATTR_Flag80
// excepted. A further single-bit attribute needs just an entry here.
constexpr FlagTag kFlagTags[] = {
    {CTRLATTR_Disabled, CTRLFLAG_DISABLED},   {CTRLATTR_Hidden, CTRLFLAG_HIDDEN},
    {CTRLATTR_Flag20, CTRLFLAG_FLAG20},       {CTRLATTR_ReadOnly, CTRLFLAG_READONLY},
    {CTRLATTR_IsCancel, CTRLFLAG_ISCANCEL},   {CTRLATTR_IsOK, CTRLFLAG_ISOK},
    {CTRLATTR_Flag80, CTRLFLAG_FLAG80},       {CTRLATTR_Flag40, CTRLFLAG_FLAG40},
    {CTRLATTR_LeaveRoom, CTRLFLAG_LEAVEROOM}, {CTRLATTR_Flag200, CTRLFLAG_FLAG200},
    {CTRLATTR_SizeX, CTRLFLAG_SIZEX},         {CTRLATTR_SizeY, CTRLFLAG_SIZEY},
};

// Asked for every tag a control is made or changed with: a plain loop.
const FlagTag *flagTag(uint32_t tag) {
  for (const FlagTag &flag : kFlagTags)
    if (flag.tag == tag) return &flag;
  return nullptr;
}

bool ignored(const TagItem *ignore, uint32_t tag) { return tagData(ignore, tag) != 0; }

host::TextAlign labelAlign(uint16_t position) {
  // Left is for labels whose text starts at the control, centre for those above, below or on it.
  // The positions not listed, among them CTRLLABEL_LEFTABOVE that a new control starts with, end
  // up right-aligned.
  switch (position) {
    case CTRLLABEL_RIGHT:
    case CTRLLABEL_ABOVELEFT:
    case CTRLLABEL_BELOWLEFT:
    case CTRLLABEL_CENTERLEFT:
    case CTRLLABEL_RIGHTABOVE:
    case CTRLLABEL_RIGHTBELOW: return host::TextAlign::Left;
    case CTRLLABEL_ABOVE:
    case CTRLLABEL_BELOW:
    case CTRLLABEL_CENTER: return host::TextAlign::Centre;
    default: return host::TextAlign::Right;
  }
}

void showViews(CtrlHandle *control, bool show) {
  host::ShowView(viewOf(control), show);
  host::ShowView(static_cast<host::View *>(control->labelview), show);
}

void enableViews(CtrlHandle *control, bool enabled) {
  host::EnableControl(viewOf(control), enabled);
  host::EnableControl(static_cast<host::View *>(control->labelview), enabled);
}

// A label view appears with the first label that has text.
bool giveLabel(CtrlHandle *control, const char *text) {
  // The answer tells set_ctrlhandle_attrA whether the label was measured again and the layout has
  // to follow. Text the host cannot show is refused before anything is changed, so the old label
  // stays.
  if (text && !host::ShowableText(text)) {
    TV_dprintf(control->app, "set_ctrl_attr newlabel bad string:%s\n", text);
    return false;
  }
  // A text label belongs to the control and is freed, whereas an icon label is only borrowed from
  // the resources. The flag that tells them apart must therefore be tested here, before the next
  // line clears it.
  if (!(control->flags & CTRLFLAG_ICONLABEL)) TV_FreeString(static_cast<char *>(control->label));
  control->flags &= ~CTRLFLAG_ICONLABEL;
  control->label = fixlabelstring(control->app, text, &control->shortcut);
  if (!control->labelview && control->label && *static_cast<char *>(control->label)) {
    host::View *view = host::CreateControl(nullptr, host::ControlKind::Label, {0, 0, 70, 16}, control);
    if (control->sizelevel < 0) host::SetControlSmall(view, true);
    // The label view may be made long after the control was hidden or disabled, and those changes
    // found no label to act on, so the present state is applied here. set_ctrlhandle_attrA stores
    // the new flags before it calls this, so tags given together with the label count as well.
    if (controls::hidden(control)) host::ShowView(view, false);
    if (control->flags & CTRLFLAG_DISABLED) host::EnableControl(view, false);
    // A control already in a window takes its label there.
    if (control->window) host::MoveView(view, win::HostWindow(control->window));
    control->labelview = view;
  }
  if (!control->labelview) return false;
  controls::showLabelText(control);
  calclabelsize(control);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared with the classes.

namespace talvenor::app::controls {

// Both lists have the form that set_ctrlhandle_attrA takes as its ignore argument: a tag listed
// with nonzero data is skipped there, which leaves it to the class. The second list lets
// CTRLATTR_LabelIcon through.
const TagItem kTitleIgnore[] = {{CTRLATTR_Label, 1}, {CTRLATTR_LabelIcon, 1}, {CTRLATTR_LabelPos, 1}, {TAG_END, 0}};
const TagItem kGroupIgnore[] = {{CTRLATTR_Label, 1}, {CTRLATTR_LabelPos, 1}, {TAG_END, 0}};

// Controls are list nodes with a larger body, which is what lets a parent keep its children in a
// List. The size must be that of the class's whole structure, beginning with the CtrlHandle, and
// the memory goes back through TV_FreeNode, as in release.
CtrlHandle *allocate(apphandle app, size_t size) {
  return static_cast<CtrlHandle *>(TV_CreateNodeA(app, static_cast<uint32_t>(size), nullptr));
}

// During CTRLOP_CREATE the message's control is just the temporary header from
// CTRL_CreateControlA, with nothing but app and kind filled in. The lasting control is the one
// allocated here, and a class must go on with that one.
CtrlHandle *newControl(const CtrlMsg &msg, size_t size) {
  CtrlHandle *control = allocate(msg.control->app, size);
  if (control) init_ctrlhandleA(msg.control->app, control, msg.control->kind, creationTags(msg));
  return control;
}

// A tag the common part does not know answers 0, which cannot be told from a stored 0; a caller
// that must know the difference uses get_ctrlhandle_attr and its return value.
uintptr_t commonAttr(CtrlHandle *control, uint32_t tag) {
  uintptr_t value = 0;
  get_ctrlhandle_attr(&value, control, tag);
  return value;
}

uintptr_t placeInRect(CtrlHandle *control) {
  LOCAL_control_resize(control, nullptr, control->x, control->y, control->width, control->height);
  return 0;
}

// Views and label go first, since their pointers are read from the control that TV_FreeNode then
// releases. Children are not touched here: destroycontrol takes them away before it sends
// CTRLOP_DESTROY.
void release(CtrlHandle *control) {
  cleanup_ctrlhandle(control);
  TV_FreeNode(control);
}

host::View *makeView(CtrlHandle *control, host::ControlKind kind, int32_t width, int32_t height) {
  host::View *view = host::CreateControl(nullptr, kind, {0, 0, width, height}, control);
  control->view = view;
  return view;
}

// The leading :: reaches the function above that answers a font number; inside this namespace the
// plain name would find this function itself.
host::TextFont fontOf(const CtrlHandle *control) { return fontFor(::fontOf(control)); }

// A control that is not attached to a window yet reports nothing, so values set while a requester
// is being built cause no messages.
void sendControl(CtrlHandle *control, uintptr_t data, uint16_t value) {
  if (control && control->window) sendwinmsg(control->window, WINMSG_CONTROL, control->id, data, value);
}

char *copyText(apphandle app, const char *text) { return text ? TV_DuplicateString(app, text) : nullptr; }

// Makes new nodes that carry on each item's record and, when asked, its flags; other attributes
// are not passed on. A null items gives an empty list, so a null answer means that something could
// not be allocated, and then the part already made is freed.
List *copyItems(apphandle app, List *items, bool withFlags) {
  List *copy = TV_CreateListA(app, nullptr);
  if (!copy) return nullptr;
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node)) {
    const uintptr_t flags = withFlags ? TV_GetNodeAttr(node, NODEATTR_Flags) : 0;
    void *made =
        TV_CreateNode(app, 0, NODEATTR_Record, TV_GetNodeAttr(node, NODEATTR_Record), NODEATTR_Flags, flags, TAG_END);
    if (!made) {
      TV_FreeList(copy);
      return nullptr;
    }
    TV_AddNodeTail(copy, made);
  }
  return copy;
}

const char *nameOf(void *node) {
  const auto *name = node ? reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)) : nullptr;
  return name && *name ? name : nullptr;
}

// Nodes without a name are counted but never match, so the answer is a position in the full list.
// For a nameless divider, "Red" and "red", looking for "RED" gives 1: case is ignored and the
// first match wins.
int32_t findName(List *items, const char *name) {
  int32_t position = 0;
  for (void *node = items && name ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node), ++position)
    if (const char *own = nameOf(node); own && TV_stricmp(own, name) == 0) return position;
  return -1;
}

// Straight alpha, unlike premultiplied above: the pixels handed to host::SetControlImage keep
// their full colour values, and showImage undoes cairo's premultiplication for the same reason.
uint32_t argb(const uint8_t *rgba) {
  return uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
}

bool showIcon(apphandle app, host::View *view, RsrcIcon *icon) {
  IconImage *image = icon ? get_imageref_from_icon(app, icon, 0, nullptr, 0, 0) : nullptr;
  if (!image) {
    host::SetControlImage(view, 0, 0, nullptr);
    return false;
  }
  std::vector<uint32_t> pixels(size_t{image->width} * image->height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = argb(image->pixels + i * 4);
  host::SetControlImage(view, image->width, image->height, pixels.data());
  TV_MFree(image);
  return true;
}

void showImage(host::View *view, cairo_surface_t *surface) {
  // cairo may hold back drawing, so the surface must be flushed before its memory is read
  // directly.
  cairo_surface_flush(surface);
  const int32_t width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Rows lie stride bytes apart, which can be more than width * 4, so the row address is
      // worked out in bytes before the cast. The surface must hold 32-bit pixels with alpha on
      // top.
      const uint32_t pixel = reinterpret_cast<const uint32_t *>(data + stride * y)[x];
      const uint32_t alpha = pixel >> 24;
      // Divides the alpha back out, rounded to nearest: 100 at alpha 128 gives (25500 + 64) / 128
      // = 199. A fully transparent pixel gives 0 and so avoids dividing by zero.
      auto channel = [&](int shift) { return alpha ? ((pixel >> shift & 0xFF) * 255 + alpha / 2) / alpha : 0; };
      pixels[static_cast<size_t>(y) * width + x] = alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
  host::SetControlImage(view, width, height, pixels.data());
}

void followHidden(const CtrlHandle *control, host::View *view) { host::ShowView(view, !hidden(control)); }

host::View *companionOf(CtrlHandle *control) {
  switch (control->kind) {
    case CTRLKIND_DISPLAY: return displayTextView(control);
    case CTRLKIND_LISTVIEW:
    case CTRLKIND_FONTLIST: return win::ListWidgetBar(control->view);
    case CTRLKIND_DRAWING: return drawingBar(control);
    default: return nullptr;
  }
}

// Also serves controls with an icon label: the text is then cleared, since label points to an icon
// and must not be read as a string. A position above 15 is treated as 0 when the alignment is
// chosen.
void showLabelText(CtrlHandle *control) {
  auto *view = static_cast<host::View *>(control->labelview);
  if (!view) return;
  const bool text = !(control->flags & CTRLFLAG_ICONLABEL);
  host::SetControlText(view, text ? static_cast<const char *>(control->label) : nullptr);
  host::SetControlAlign(view, labelAlign(control->labelpos > 15 ? 0 : control->labelpos));
}

}  // namespace talvenor::app::controls

// ---------------------------------------------------------------------------
// The dispatcher and its wrappers.

// Nothing thrown inside a class leaves the framework: a class that runs out
// of memory answers as if it had failed.
uintptr_t CTRL_DoControl(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  msg->result = 0;
  const TV_CtrlFunc function = classOf(msg->control->kind);
  if (!function) return 0;
  try {
    return function(msg);
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

CtrlHandle *CTRL_CreateControlA(apphandle app, uint16_t kind, const TagItem *tags) {
  if (!app) return nullptr;
  // There is no control yet to send the message to, so a header on the stack carries the two
  // things the dispatcher and the class need, the kind to choose the function and the app to
  // allocate from. The class answers the new control's address as a plain word.
  CtrlHandle header{};
  header.app = app;
  header.kind = kind;
  return reinterpret_cast<CtrlHandle *>(send(&header, CTRLOP_CREATE, word(tags)));
}

// The kind is a full word only so that the variable arguments can follow it.
CtrlHandle *(CTRL_CreateControl)(apphandle app, uint32_t kind, ...) {
  COLLECT_TAGS(tags, kind, app, "CTRL_CreateContrl");
  // A kind that does not fit 16 bits is refused; cut down, 0x10001 would quietly create a control
  // of kind 1.
  return kind <= UINT16_MAX ? CTRL_CreateControlA(app, static_cast<uint16_t>(kind), tags) : nullptr;
}

uintptr_t CTRL_DestroyControl(CtrlHandle *control) { return send(control, CTRLOP_DESTROY, 0); }
uintptr_t CTRL_GetControlAttr(CtrlHandle *control, uint32_t tag) { return send(control, CTRLOP_GET, tag); }
uintptr_t CTRL_SetControlAttrA(CtrlHandle *control, const TagItem *tags) {
  return send(control, CTRLOP_SET, word(tags));
}

// The parentheses around the name keep a function-like macro of that name from being expanded in
// the definition.
uintptr_t(CTRL_SetControlAttr)(CtrlHandle *control, ...) {
  COLLECT_TAGS(tags, control, control ? control->app : nullptr, "TV_SetControlAttr");
  return CTRL_SetControlAttrA(control, tags);
}

uintptr_t CTRL_CalculateMinSize(CtrlHandle *control) { return send(control, CTRLOP_MINSIZE, 0); }
uintptr_t CTRL_Resize(CtrlHandle *control) { return send(control, CTRLOP_PLACE, 0); }
uint16_t CTRL_WantFocus(CtrlHandle *control) { return static_cast<uint16_t>(send(control, CTRLOP_WANTFOCUS, 0)); }
uintptr_t CTRL_Reparent(CtrlHandle *control, void *window) { return send(control, CTRLOP_REPARENT, word(window)); }

// ---------------------------------------------------------------------------
// The common part of every control.

int32_t init_ctrlhandleA(apphandle app, CtrlHandle *control, uint16_t kind, const TagItem *tags) {
  // Sets just the fields named here; position, window and children stay as the allocation left
  // them. The size level is read at this point and not in set_ctrlhandle_attrA, so a control keeps
  // the font size it was created with.
  if (!control) return 0;
  control->app = app;
  control->id = 0;
  control->flags = 0;
  control->kind = kind;
  control->labelpos = CTRLLABEL_LEFTABOVE;
  control->view = control->labelview = control->label = nullptr;
  control->sizelevel = static_cast<int16_t>(static_cast<intptr_t>(tagData(tags, CTRLATTR_SizeLevel, 0)));
  return 1;
}

// Frees what the common part owns: a text label, but not a borrowed icon, and both views. The
// pointers are cleared, so nothing reached through the control afterwards finds a released view or
// string.
void cleanup_ctrlhandle(CtrlHandle *control) {
  if (!control) return;
  if (!(control->flags & CTRLFLAG_ICONLABEL)) TV_FreeString(static_cast<char *>(control->label));
  control->label = nullptr;
  host::DestroyView(static_cast<host::View *>(control->labelview));
  host::DestroyView(viewOf(control));
  control->labelview = control->view = nullptr;
}

int32_t get_ctrlhandle_attr(uintptr_t *out, CtrlHandle *control, uint32_t tag) {
  if (!out || !control) return 0;
  // The answer is the masked bit and not 1, so callers should test for nonzero. CTRLATTR_Flag80 is
  // left out of this path and, having no case below, makes the call answer 0 with *out unwritten.
  if (const FlagTag *flag = flagTag(tag); flag && tag != CTRLATTR_Flag80) {
    *out = control->flags & flag->flag;
    return 1;
  }
  switch (tag) {
    // With an icon label the pointer leads to an RsrcIcon, so the answer is 0 rather than an
    // address the caller would read as text.
    case CTRLATTR_Label: *out = control->flags & CTRLFLAG_ICONLABEL ? 0 : word(control->label); return 1;
    case CTRLATTR_LabelPos: *out = control->labelpos; return 1;
    case CTRLATTR_Id: *out = control->id; return 1;
    case CTRLATTR_Flags: *out = control->flags; return 1;
    case CTRLATTR_Kind: *out = control->kind; return 1;
    default: return 0;
  }
}

// Works in two passes: the loop gathers flags and the label and stores the plain fields, then the
// flags are applied together, followed by the label and at most one layout. Handling each tag at
// once would lay the window out again and again. Tags the common part does not know are passed
// over.
int32_t set_ctrlhandle_attrA(CtrlHandle *control, const TagItem *tags, const TagItem *ignore) {
  if (!control) return 0;
  // The two masks stay disjoint, as each flag tag enters one and leaves the other. The last tag
  // for a bit therefore wins: Hidden 1 followed by Hidden 0 leaves the bit in clearMask alone.
  uint16_t setMask = 0, clearMask = 0;
  bool sizeChanged = false, labelGiven = false;
  const char *label = nullptr;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    if (ignored(ignore, item->ti_Tag)) continue;
    if (const FlagTag *flag = flagTag(item->ti_Tag)) {
      (item->ti_Data ? setMask : clearMask) |= flag->flag;
      (item->ti_Data ? clearMask : setMask) &= static_cast<uint16_t>(~flag->flag);
      continue;
    }
    const auto number = static_cast<int16_t>(item->ti_Data);
    switch (item->ti_Tag) {
      // A whole flag word replaces what earlier tags gathered, while flag tags after it still
      // adjust the result. Its complement goes into clearMask, so bits that are not given are
      // turned off.
      case CTRLATTR_Flags:
        setMask = static_cast<uint16_t>(item->ti_Data);
        clearMask = static_cast<uint16_t>(~setMask);
        break;
      case CTRLATTR_Left: control->gridleft = number, sizeChanged = true; break;
      case CTRLATTR_Top: control->gridtop = number, sizeChanged = true; break;
      case CTRLATTR_Right: control->gridright = number, sizeChanged = true; break;
      case CTRLATTR_Bottom: control->gridbottom = number, sizeChanged = true; break;
      case CTRLATTR_LabelPos: control->labelpos = static_cast<uint16_t>(item->ti_Data); break;
      case CTRLATTR_Id: control->id = static_cast<uint16_t>(item->ti_Data); break;
      case CTRLATTR_Label:
        // Only remembered here. Applied inside the loop, the label view could be made before a
        // Hidden or Disabled tag later in the same list had taken effect.
        label = reinterpret_cast<const char *>(item->ti_Data);
        labelGiven = true;
        break;
      default: break;
    }
  }
  const uint16_t before = control->flags;
  // Bits the classes own (the icon label) stay unless a whole word is given.
  control->flags = static_cast<uint16_t>((before & ~clearMask) | setMask);
  // Holds just the bits that really differ, so hiding a hidden control or disabling a disabled one
  // touches no view and starts no layout.
  const uint16_t changed = before ^ control->flags;
  const bool hiddenOn = (changed & CTRLFLAG_HIDDEN) && controls::hidden(control);
  const bool hiddenOff = (changed & CTRLFLAG_HIDDEN) && !controls::hidden(control);
  // Hiding comes before the label and the layout, and showing comes after the label is in place,
  // so a control that appears has its new text from the start. The layout runs last, when flags,
  // label and grid place are all final.
  if (hiddenOn) {
    showViews(control, false);
    sizeChanged = true;
  }
  if (changed & CTRLFLAG_DISABLED) enableViews(control, !(control->flags & CTRLFLAG_DISABLED));
  if (labelGiven && giveLabel(control, label)) sizeChanged = true;
  if (hiddenOff) showViews(control, true);
  if (hiddenOff || sizeChanged) LOCAL_control_changedsize(control);
  return 0;
}

char *fixlabelstring(apphandle app, const char *text, uint16_t *key) {
  if (!text) return nullptr;
  char *copy = TV_DuplicateString(app, text);
  if (!copy) return nullptr;
  // Letters are moved down within the copy while underscores drop out, so the result is never
  // longer than the original and the duplicate has room enough. "Save _As" becomes "Save As" with
  // the key 'a'. When several underscores mark a character, the last one sets the key.
  char *out = copy;
  for (const char *in = text; *in; ++in) {
    if (*in != '_') {
      *out++ = *in;
      continue;
    }
    // The key is the character after the underscore, lower-cased when it
    // is an ASCII letter; a multi-byte character is taken whole.
    const auto next = static_cast<unsigned char>(in[1]);
    if (next && next != '_' && key) {
      uint32_t character = next;
      if (next >= 0xC0) {
        // The lead byte gives the length, and the mask keeps its payload bits. For C3 A9 the
        // length is 2, the mask 0xFF >> 3 = 0x1F leaves 3, and 3 << 6 | 0x29 gives 0xE9. The loop
        // stops at the first byte that is no continuation, so a cut-off sequence is not read past
        // the string's end.
        const int length = next >= 0xF0 ? 4 : next >= 0xE0 ? 3 : 2;
        character = next & (0xFFu >> (length + 1));
        for (int i = 1; i < length && (static_cast<unsigned char>(in[1 + i]) & 0xC0) == 0x80; ++i)
          character = character << 6 | (static_cast<unsigned char>(in[1 + i]) & 0x3F);
      }
      if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
      *key = static_cast<uint16_t>(character <= 0xFFFF ? character : 0);
    }
  }
  *out = 0;
  return copy;
}

void calclabelsize(CtrlHandle *control) {
  if (!control) return;
  // Starting from 0 means that a missing label, a missing icon image or an empty text leaves no
  // room taken beside the control. Otherwise the width has one unit added to what was measured.
  control->labelwidth = control->labelheight = 0;
  if (!control->label) return;
  if (control->flags & CTRLFLAG_ICONLABEL) {
    RsrcIconImage *image = TV_GetIconItem(control->app, static_cast<RsrcIcon *>(control->label));
    if (!image) return;
    control->labelwidth = image->width + 1;
    control->labelheight = image->height;
    return;
  }
  int32_t width = 0, height = 0;
  if (!calcstringsize(control, control->labelview, static_cast<const char *>(control->label), &width, &height, 0))
    return;
  control->labelwidth = width + 1;
  control->labelheight = height;
}

// Whole pixels that hold the text.
int32_t calcstringsize(CtrlHandle *control, void *, const char *text, int32_t *width, int32_t *height, int32_t wrap) {
  // With wrap set, width works both ways: a positive *width is the line width to wrap at, and on
  // return it holds the width the text needed. Empty text sets both results to 0 and answers 0,
  // which calclabelsize takes as nothing to measure.
  const host::TextFont font = controls::fontOf(control);
  host::TextExtent extent;
  if (text && *text) {
    extent = wrap && width && *width > 0 ? host::MeasureWrappedText(font, text, host::kMaxTextLength + 1, *width)
                                         : host::MeasureText(font, text, host::kMaxTextLength + 1);
  }
  if (width) *width = static_cast<int32_t>(std::ceil(extent.width));
  if (height) *height = static_cast<int32_t>(std::ceil(extent.height));
  return text && *text ? 1 : 0;
}

void LOCAL_control_setminsize(CtrlHandle *control, void *, int32_t width, int32_t height) {
  if (!control) return;
  control->fixedminwidth = width;
  control->fixedminheight = height;
}

void LOCAL_control_resize(CtrlHandle *control, void *view, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Without a view the control's own is placed. Negative sizes, which a layout squeezed below its
  // minimum can produce, become 0.
  if (!view && control) view = control->view;
  host::SetViewFrame(static_cast<host::View *>(view), {x, y, std::max(0, width), std::max(0, height)});
}

void LOCAL_control_show(void *view) { host::ShowView(static_cast<host::View *>(view), true); }

void LOCAL_control_setfontsize(apphandle, CtrlHandle *, void *view, int32_t sizelevel) {
  // Only ever switches to small: a level of 0 or more leaves the view as it is, so this cannot
  // make a small view normal again.
  if (sizelevel < 0) host::SetControlSmall(static_cast<host::View *>(view), true);
}

void LOCAL_control_addhint(apphandle app, CtrlHandle *, void *view, const char *text) {
  if (!text) return;
  if (!host::ShowableText(text)) {
    TV_dprintf(app, "LOCAL_control_addhint failed string:%s\n", text);
    return;
  }
  host::SetControlHint(static_cast<host::View *>(view), text);
}

// A font is given as its name, optionally a comma and a size. The name is
// cut to CTRL_FONTNAMESIZE - 1 bytes after a whole character.
int32_t parsefontspec(const char *fontspec, char *name, int32_t *size, int32_t *style) {
  // "Sans,12" gives the name "Sans" and size 12, and "Sans" alone gives size 0. A buffer passed as
  // name must hold CTRL_FONTNAMESIZE bytes. Each output may be null, and a null font answers 0
  // with nothing written.
  if (!fontspec) return 0;
  const char *comma = std::strchr(fontspec, ',');
  size_t length = comma ? static_cast<size_t>(comma - fontspec) : std::strlen(fontspec);
  if (name) {
    if (length >= CTRL_FONTNAMESIZE) {
      // After the cut, fontspec[length] is the first byte left out. If it is a UTF-8 continuation
      // byte the cut lies inside a character, and the loop steps back until that character is left
      // out whole.
      length = CTRL_FONTNAMESIZE - 1;
      while (length > 0 && (static_cast<unsigned char>(fontspec[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(name, fontspec, length);
    name[length] = 0;
  }
  if (size) *size = comma ? OS_AtoI(comma + 1) : 0;
  if (style) *style = 0;
  return 1;
}

int32_t getctrlfont(apphandle app, RsrcHandle *resources, uint16_t id, char *name, int32_t *size, int32_t *style) {
  // A missing string counts as "default", and both "default" and "talvenor1" are replaced by the
  // application's DEFAULTFONTSPEC. If that is not set either, an empty specification is parsed,
  // which gives an empty name and size 0 but still answers 1.
  const char *fontspec = TV_GetStringRH(app, resources, RSRC_TABLE_AUTO, id);
  if (!fontspec) fontspec = "default";
  if (TV_stricmp(fontspec, "default") == 0 || TV_stricmp(fontspec, "talvenor1") == 0) {
    const char *fallback = TV_GetAppArgData(app, "DEFAULTFONTSPEC", 1);
    fontspec = fallback ? fallback : "";
  }
  return parsefontspec(fontspec, name, size, style);
}

int32_t getspacing(int32_t choice, int32_t a, int32_t b, int32_t c) {
  // Choice 2 lies halfway between b and c, rounded toward zero: 4 and 7 give 5. Any number outside
  // 1 to 3 takes a.
  switch (choice) {
    case 1: return b;
    case 2: return (b + c) / 2;
    case 3: return c;
    default: return a;
  }
}

// ===========================================================================
// Control trees.

namespace {

// The built-in spacing tables, one per spacing style.
constexpr int16_t kSpacing[CTRLSPACE_STYLES][CTRLSPACE_COUNT] = {
    {20, 16, 20, 18, 8, 6, 8, 8, 12, 12, 68, 12, 20},
    {10, 10, 10, 10, 6, 3, 4, 4, 8, 8, 68, 10, 10},
    {2, 2, 2, 2, 5, 2, 2, 2, 4, 4, 68, 8, 6},
    {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 68, 8, 2},
};

// A data word of a description; words past the end read as 0.
int16_t dataWord(const RsrcControl &description, size_t index) {
  // Short descriptions are allowed: a word that is not there reads as 0, so kindTags can ask for
  // its words without checking the count first.
  return description.data && index < description.datacount ? static_cast<int16_t>(description.data[index]) : 0;
}

// The zero-ended item ids from a data word on: a copy that ends for sure.
std::vector<int16_t> itemIds(const RsrcControl &description, size_t first) {
  std::vector<int16_t> ids;
  // Stops at the first 0 or at the end of the data, whichever comes first. The 0 added afterwards
  // is what ends buildctrldatalist's loop when the description has no end mark of its own.
  for (size_t index = first; description.data && index < description.datacount && description.data[index]; ++index)
    ids.push_back(static_cast<int16_t>(description.data[index]));
  ids.push_back(0);
  return ids;
}

const char *autoText(apphandle app, RsrcHandle *resources, int32_t id) {
  return id > 0 ? TV_GetStringRH(app, resources, RSRC_TABLE_AUTO, static_cast<uint16_t>(id)) : nullptr;
}

// What building one description gathers: the tags by kind, then the common
// tags they continue into, and an item list the control copies.
struct Creation {
  // Both vectors must live until the control has been created, because the tag list handed over is
  // their memory. kindTags gets no TAG_END of its own: createcontrols ends it with a TAG_MORE that
  // leads to commonTags.
  std::vector<TagItem> kindTags;
  std::vector<TagItem> commonTags;
  List *items = nullptr;
  bool makes = true;  // false: a kind that makes no control
};

void addTag(std::vector<TagItem> &tags, uint32_t tag, uintptr_t data) { tags.push_back({tag, data}); }

void itemTags(Creation &made, apphandle app, RsrcHandle *resources, const RsrcControl &description, size_t first) {
  const std::vector<int16_t> ids = itemIds(description, first);
  made.items = buildctrldatalist(app, resources, ids.data());
  // A control whose item list could not be built is not made at all, rather than shown empty. The
  // list stays with the Creation, and createcontrols frees it.
  made.makes = made.items != nullptr;
  addTag(made.kindTags, CTRLATTR_List, word(made.items));
}

void kindTags(Creation &made, apphandle app, RsrcHandle *resources, const RsrcControl &d) {
  auto &tags = made.kindTags;
  // Numbers keep their sign on the way into the tag, so a stored -1 arrives as -1. Words that are
  // meant as unsigned are cast separately below.
  auto number = [&](size_t index) { return word(int32_t{dataWord(d, index)}); };
  switch (d.kind) {
    case CTRLKIND_BUTTON:
    case CTRLKIND_TOGGLE: addTag(tags, CTRLATTR_Width, number(0)); break;
    case CTRLKIND_STRING:
    case CTRLKIND_MULTILINE:
      // A count of 0 leaves the tag out, so the class's own default applies. The cast brings large
      // counts back: 40000 is stored in a 16-bit word, read by dataWord as -25536, and becomes
      // 40000 again.
      if (dataWord(d, 0)) addTag(tags, CTRLATTR_NumChars, static_cast<uint16_t>(dataWord(d, 0)));
      addTag(tags, CTRLATTR_String, word(autoText(app, resources, dataWord(d, 1))));
      addTag(tags, CTRLATTR_Width, number(2));
      addTag(tags, CTRLATTR_Height, number(3));
      break;
    case CTRLKIND_CHECKBOX:
    case CTRLKIND_THERM:
    case CTRLKIND_FONTPOPUP: break;
    case CTRLKIND_POPUP:
    case CTRLKIND_TAB:
    case CTRLKIND_FLYOUT:
    case CTRLKIND_MINIMENU: itemTags(made, app, resources, d, 0); break;
    case CTRLKIND_LISTVIEW:
      addTag(tags, CTRLATTR_Width, number(0));
      addTag(tags, CTRLATTR_Height, number(1));
      addTag(tags, CTRLATTR_MultiSelect, d.flags & RSRCCTRLF_MULTISELECT ? 1 : 0);
      // The first two words are the size, so the item ids start at word 2.
      itemTags(made, app, resources, d, 2);
      break;
    case CTRLKIND_SLIDER:
      addTag(tags, CTRLATTR_Orientation, number(0));
      addTag(tags, CTRLATTR_Min, number(1));
      addTag(tags, CTRLATTR_Max, number(2));
      break;
    case CTRLKIND_ARROW: addTag(tags, CTRLATTR_Style, number(0)); break;
    case CTRLKIND_DISPLAY:
      addTag(tags, CTRLATTR_Width, number(0));
      addTag(tags, CTRLATTR_Height, number(1));
      addTag(tags, CTRLATTR_Justify, number(2));
      addTag(tags, CTRLATTR_Frame, number(3));
      // The sign of word 4 chooses the content: a positive number is a string id, a negative one
      // the id of an icon with the sign removed, so -130 shows icon 130, and 0 gives neither.
      // Labels in commonTags and ids in buildctrldatalist follow the same scheme.
      if (dataWord(d, 4) > 0) addTag(tags, CTRLATTR_String, word(autoText(app, resources, dataWord(d, 4))));
      if (dataWord(d, 4) < 0)
        addTag(tags, CTRLATTR_Icon, word(TV_GetIconRH(app, resources, static_cast<uint16_t>(-dataWord(d, 4)))));
      break;
    case CTRLKIND_DRAWING:
      addTag(tags, CTRLATTR_Orientation, number(0));
      addTag(tags, CTRLATTR_Frame, number(1));
      addTag(tags, CTRLATTR_Width, number(2));
      addTag(tags, CTRLATTR_Height, number(3));
      break;
    case CTRLKIND_FONTLIST:
    case CTRLKIND_SPACE:
      addTag(tags, CTRLATTR_Width, number(0));
      addTag(tags, CTRLATTR_Height, number(1));
      break;
    case CTRLKIND_PANE: addTag(tags, CTRLATTR_Frame, CTRLFRAME_NONE); break;
    case CTRLKIND_GROUP: addTag(tags, CTRLATTR_Frame, number(0)); break;
    case CTRLKIND_HBOX:
    case CTRLKIND_VBOX:
    case CTRLKIND_GRID:
    case CTRLKIND_BGROUP: addTag(tags, CTRLATTR_Style, static_cast<uint16_t>(dataWord(d, 0))); break;
    case CTRLKIND_HELP:
      addTag(tags, CTRLATTR_Style, number(0));
      addTag(tags, CTRLATTR_String, word(autoText(app, resources, dataWord(d, 1))));
      break;
    default: made.makes = false; break;
  }
}

void commonTags(Creation &made, apphandle app, RsrcHandle *resources, const RsrcControl &d, List *children,
                uint16_t style, const int16_t *table, int32_t level) {
  auto &tags = made.commonTags;
  addTag(tags, CTRLATTR_Id, d.id);
  addTag(tags, CTRLATTR_Flags, d.flags);
  if (d.label > 0) addTag(tags, CTRLATTR_Label, word(autoText(app, resources, d.label)));
  if (d.label < 0)
    addTag(tags, CTRLATTR_LabelIcon, word(TV_GetIconRH(app, resources, static_cast<uint16_t>(-d.label))));
  addTag(tags, CTRLATTR_LabelPos, d.labelpos);
  addTag(tags, CTRLATTR_Children, word(children));
  addTag(tags, CTRLATTR_Left, word(int32_t{d.left}));
  addTag(tags, CTRLATTR_Top, word(int32_t{d.top}));
  addTag(tags, CTRLATTR_Right, word(int32_t{d.right}));
  addTag(tags, CTRLATTR_Bottom, word(int32_t{d.bottom}));
  addTag(tags, CTRLATTR_SpacingStyle, style);
  addTag(tags, CTRLATTR_SpacingTable, word(table));
  addTag(tags, CTRLATTR_Reserved41, 0);
  addTag(tags, CTRLATTR_SizeLevel, word(level));
  if (d.hint) addTag(tags, CTRLATTR_Hint, word(autoText(app, resources, d.hint)));
  addTag(tags, TAG_END, 0);
}

// Children a control did not take (or that lost their parent to a failed
// creation) are destroyed with their list.
void dropChildren(List *children) {
  if (!children) return;
  while (auto *child = static_cast<CtrlHandle *>(TV_RemoveNodeHead(children))) {
    // The child has just left the list, and destroycontrol takes a child with a parent out of its
    // list. Clearing the parent keeps it from being removed twice.
    child->parent = nullptr;
    destroycontrol(child);
  }
  TV_FreeList(children);
}

List *buildChildren(apphandle app, WindowHandle *window, RsrcHandle *resources, const RsrcControl &description,
                    uint16_t style, const int16_t *table, int32_t level) {
  // No children and no memory for the list both give null. A child that cannot be built is left
  // out and its siblings stay, so one bad description does not cost the whole requester.
  if (!description.children || TV_IsListEmpty(description.children)) return nullptr;
  List *children = TV_CreateListA(app, nullptr);
  if (!children) return nullptr;
  for (void *node = TV_FirstNode(description.children); node; node = TV_NextNode(node))
    if (CtrlHandle *child =
            createcontrols(app, window, resources, static_cast<const RsrcControl *>(node), style, table, level))
      TV_AddNodeTail(children, child);
  return children;
}

// Depth first, a control before its children; the first that `matches`.
template <class Matches>
CtrlHandle *search(CtrlHandle *control, Matches matches) {
  if (!control) return nullptr;
  if (matches(control)) return control;
  CtrlHandle *found = nullptr;
  forEachChild(control, [&](CtrlHandle *child) {
    // forEachChild offers no early end, so the test on found turns the remaining visits into
    // nothing and keeps the first match from being replaced by a later one.
    if (!found) found = search(child, matches);
  });
  return found;
}

template <class Visit>
void walk(CtrlHandle *control, Visit visit) {
  if (!control) return;
  // The children are read after the visit, so visit must not destroy the control it is given.
  visit(control);
  forEachChild(control, [&](CtrlHandle *child) { walk(child, visit); });
}

int32_t focusRank(uint16_t kind) {
  switch (kind) {
    case CTRLKIND_STRING:
    case CTRLKIND_MULTILINE: return 3;
    case CTRLKIND_LISTVIEW:
    case CTRLKIND_FONTLIST: return 2;
    case CTRLKIND_BUTTON:
    case CTRLKIND_SLIDER:
    case CTRLKIND_FLYOUT:
    case CTRLKIND_HELP: return 0;
    default: return 1;
  }
}

// The inner size the window needs for its tree: the window's margins around
// the root's minimum, less the group margins the root brings itself.
struct Needed {
  int32_t width, height;
};

Needed neededSize(const WindowHandle *window, const CtrlHandle *root) {
  // Say the window margins are 20 on each side, the group margin is 8 and the root's minimum width
  // is 300: the window needs 20 + 300 + 20 - 16 = 324. controls_resize does the reverse, and the
  // two must change together or a window of minimum size will not fit its tree.
  const int16_t *t = controls::windowSpacing(window);
  return {t[CTRLSPACE_WINLEFT] + root->minwidth + t[CTRLSPACE_WINRIGHT] - 2 * t[CTRLSPACE_MARGINX],
          t[CTRLSPACE_WINTOP] + root->minheight + t[CTRLSPACE_WINBOTTOM] - 2 * t[CTRLSPACE_MARGINY]};
}

// The window's inner size, its minimum and, in the directions the tree may
// not grow, its maximum, in one call. A window never asks for more than its
// screen shows: its controls are then laid out smaller than they want, the
// growing ones giving up their share first.
void sizeWindow(WindowHandle *window, const CtrlHandle *root, int32_t width, int32_t height, Needed minimum) {
  const host::Size largest = win::LargestContent(window);
  width = std::min(width, largest.width);
  height = std::min(height, largest.height);
  minimum = {std::min(minimum.width, largest.width), std::min(minimum.height, largest.height)};
  // -1 stands for no maximum. Where the root may not grow, the maximum equals the size asked for,
  // already cut to the screen, so the window cannot be pulled larger in that direction.
  const int32_t maxWidth = root->flags & CTRLFLAG_SIZEX ? -1 : width;
  const int32_t maxHeight = root->flags & CTRLFLAG_SIZEY ? -1 : height;
  TV_SetWindowAttr(window, WINATTR_InnerWidth, width, WINATTR_InnerHeight, height, WINATTR_InnerMinWidth, minimum.width,
                   WINATTR_InnerMinHeight, minimum.height, WINATTR_InnerMaxWidth, maxWidth, WINATTR_InnerMaxHeight,
                   maxHeight, TAG_END);
}

CtrlHandle *mainTree(const WindowHandle *window) {
  return window ? static_cast<CtrlHandle *>(window->maintree) : nullptr;
}

}  // namespace

namespace talvenor::app::controls {

const int16_t *builtinSpacing(uint32_t style) { return kSpacing[style >= 1 && style <= 3 ? style : 0]; }

const int16_t *spacingOf(const TagItem *tags) {
  // A table given by the caller takes precedence over the style number; the built-in tables are
  // the fallback, with style 0 for a missing or unknown style.
  if (const auto *table = tagPointer<const int16_t>(tags, CTRLATTR_SpacingTable)) return table;
  return builtinSpacing(static_cast<uint32_t>(tagData(tags, CTRLATTR_SpacingStyle, 0)));
}

const int16_t *windowSpacing(const WindowHandle *window) { return builtinSpacing(window ? window->spacingtable : 0); }

CtrlHandle *findInWindow(const WindowHandle *window, uint16_t id) {
  if (!window) return nullptr;
  // The order decides between equal ids: the main tree hides the lent one, and both hide the
  // panels and the top bar. FindControl, by contrast, looks in the main tree alone.
  for (void *tree :
       {window->maintree, window->lenttree, window->bottompaneltree, window->sidepaneltree, window->topbartree})
    if (CtrlHandle *found = getcontrol(static_cast<CtrlHandle *>(tree), id)) return found;
  return nullptr;
}

CtrlHandle *treeOf(void *tree) { return static_cast<CtrlHandle *>(tree); }

// The host keeps a window's buttons and forgets one that goes away.
uint16_t DefaultControl(const WindowHandle *window) {
  // The view's data is the control that was given when the view was made, which is how a host
  // button leads back to an id. 0 means that there is none, so a button with id 0 cannot be told
  // from no button.
  const auto *control = static_cast<CtrlHandle *>(host::ViewData(host::DefaultButton(win::HostWindow(window))));
  return control ? control->id : 0;
}

uint16_t CancelControl(const WindowHandle *window) {
  const auto *control = static_cast<CtrlHandle *>(host::ViewData(host::CancelButton(win::HostWindow(window))));
  return control ? control->id : 0;
}

bool IsPushButton(WindowHandle *window, uint16_t id) {
  CtrlHandle *control = findInWindow(window, id);
  return control && CTRL_GetControlAttr(control, CTRLATTR_Kind) == CTRLKIND_BUTTON;
}

uint16_t FocusedControl(WindowHandle *window) {
  host::Window *shown = win::HostWindow(window);
  for (void *tree : {window->maintree, window->lenttree}) {
    CtrlHandle *found =
        search(treeOf(tree), [](CtrlHandle *control) { return control->view && host::ViewHasFocus(viewOf(control)); });
    // A focused view counts only when it sits in this window's host window; otherwise the search
    // goes on with the next tree and finally answers 0.
    if (found && host::ViewWindow(viewOf(found)) == shown) return found->id;
  }
  return 0;
}

void *FindControl(WindowHandle *window, uint16_t id) { return getcontrol(mainTree(window), id); }

void FocusControl(WindowHandle *, void *control) { host::FocusView(viewOf(treeOf(control))); }

void FocusFirstControl(WindowHandle *window) {
  if (CtrlHandle *control = getfocuscontrol(mainTree(window))) FocusControl(window, control);
}

void AttachTree(WindowHandle *window, void *tree) {
  CtrlHandle *root = treeOf(tree);
  if (!root) return;
  // The order matters: the views are put into the host window, then the controls learn their
  // window, and the default and cancel buttons are named last, when their views already belong to
  // it.
  recursive_addsubview(window->hostwindow, root);
  addctrlwh(root, window);
  setdefctrl(root, window);
}

void DestroyTree(void *tree) { destroycontrol(treeOf(tree)); }

Size MinimumSize(void *tree) {
  const CtrlHandle *root = treeOf(tree);
  return root ? Size{root->minwidth, root->minheight} : Size{0, 0};
}

Size CurrentSize(void *tree) {
  const CtrlHandle *root = treeOf(tree);
  return root ? Size{root->width, root->height} : Size{0, 0};
}

void PlaceTree(void *tree, int32_t left, int32_t top, int32_t width, int32_t height) {
  CtrlHandle *root = treeOf(tree);
  if (!root) return;
  // The rectangle is handed over through the root's own fields, since CTRLOP_PLACE carries no
  // argument; they must be set before CTRL_Resize.
  root->x = left;
  root->y = top;
  root->width = width;
  root->height = height;
  CTRL_Resize(root);
}

void SizeWindowToControls(WindowHandle *window) {
  // The first step gives the window a size that fits the tree, and the second lays the tree out in
  // the size the window really got, which the screen may have made smaller.
  controls_initsize(window);
  controls_resize(window);
}

void LayoutControls(WindowHandle *window) { controls_resize(window); }

}  // namespace talvenor::app::controls

// ---------------------------------------------------------------------------
// Building.

// Children are built before their parent reads its own tags, each with the
// size level this control passes on.
CtrlHandle *createcontrols(apphandle app, WindowHandle *window, RsrcHandle *resources, const RsrcControl *description,
                           uint16_t spacingstyle, const int16_t *spacingtable, int32_t sizelevel) {
  if (!description || !app) return nullptr;
  const int32_t level = description->flags & RSRCCTRLF_SMALL ? sizelevel - 1 : sizelevel;
  Creation made;
  kindTags(made, app, resources, *description);
  // Checked before the children are built, so a kind that makes no control leaves just its item
  // list to free.
  if (!made.makes) {
    TV_FreeList(made.items);
    return nullptr;
  }
  List *children = buildChildren(app, window, resources, *description, spacingstyle, spacingtable, level);
  commonTags(made, app, resources, *description, children, spacingstyle, spacingtable, level);
  // The address is taken only once commonTags is complete, because a vector may move its storage
  // while it grows and the chained tag would then point to released memory.
  addTag(made.kindTags, TAG_MORE, word(made.commonTags.data()));
  CtrlHandle *control = CTRL_CreateControlA(app, description->kind, made.kindTags.data());
  TV_FreeList(made.items);
  // Ownership of the children passes only if the control stored this very list. If the creation
  // failed, or the kind keeps no children, they still belong here and are destroyed.
  if (!control || control->children != children) dropChildren(children);
  return control;
}

List *buildctrldatalist(apphandle app, RsrcHandle *resources, const int16_t *ids) {
  List *list = TV_CreateListA(app, nullptr);
  if (!list) return nullptr;
  for (const int16_t *id = ids; id && *id; ++id) {
    void *node = nullptr;
    if (*id > 0) {
      const char *text = autoText(app, resources, *id);
      // The text "-" and a missing string both give a bare node without a name, which keeps its
      // place in the list, so positions still match the ids. A missing icon is treated the same
      // way.
      node = text && std::strcmp(text, "-") != 0 ? TV_CreateNode(app, 0, NODEATTR_Name, text, TAG_END)
                                                 : TV_CreateNodeA(app, 0, nullptr);
    } else {
      RsrcIcon *icon = TV_GetIconRH(app, resources, static_cast<uint16_t>(-*id));
      node = icon ? TV_CreateNode(app, 0, NODEATTR_Icon, icon, TAG_END) : TV_CreateNodeA(app, 0, nullptr);
    }
    if (!node) {
      TV_FreeList(list);
      return nullptr;
    }
    TV_AddNodeTail(list, node);
  }
  return list;
}

// ---------------------------------------------------------------------------
// Finding.

CtrlHandle *getcontrol(CtrlHandle *root, uint16_t id) {
  return search(root, [id](CtrlHandle *control) { return control->id == id; });
}

CtrlHandle *getdefaultcontrol(CtrlHandle *root) {
  return search(root, [](CtrlHandle *control) { return (control->flags & CTRLFLAG_ISOK) != 0; });
}

CtrlHandle *getesccontrol(CtrlHandle *root) {
  return search(root, [](CtrlHandle *control) { return (control->flags & CTRLFLAG_ISCANCEL) != 0; });
}

// Text fields before lists before the rest, then the top-most and the
// left-most; buttons, sliders, fly-outs and help buttons only above or left
// of the origin.
CtrlHandle *getfocuscontrol(CtrlHandle *root) {
  // Starting at rank 0 and position 0, 0 makes any control of rank 1 or more beat the starting
  // values. A text field at y = 40 beats a list at y = 10, since 3 outranks 2, and of two fields
  // at y = 40 the one with the smaller x wins. On a full tie the one met first stays.
  CtrlHandle *best = nullptr;
  int32_t bestRank = 0, bestX = 0, bestY = 0;
  walk(root, [&](CtrlHandle *control) {
    if (control->flags & (CTRLFLAG_HIDDEN | CTRLFLAG_DISABLED) || !CTRL_WantFocus(control)) return;
    const int32_t rank = focusRank(control->kind);
    const bool better =
        rank > bestRank || (rank == bestRank && (control->y < bestY || (control->y == bestY && control->x < bestX)));
    if (!better) return;
    best = control;
    bestRank = rank;
    bestX = control->x;
    bestY = control->y;
  });
  return best;
}

// ---------------------------------------------------------------------------
// Attaching.

void setdefctrl(CtrlHandle *root, WindowHandle *window) {
  if (!window) return;
  host::Window *shown = win::HostWindow(window);
  walk(root, [shown](CtrlHandle *control) {
    if (control->flags & CTRLFLAG_ISOK) host::SetDefaultButton(shown, viewOf(control));
    if (control->flags & CTRLFLAG_ISCANCEL) host::SetCancelButton(shown, viewOf(control));
  });
}

void addctrlwh(CtrlHandle *root, WindowHandle *window) {
  walk(root, [window](CtrlHandle *control) {
    // The field is set before the tag is sent, so a class that handles CTRLATTR_Window already
    // finds the control attached.
    control->window = window;
    CTRL_SetControlAttr(control, CTRLATTR_Window, window, TAG_END);
  });
}

void addreqctrl(WindowHandle *window, CtrlHandle *root) {
  // Handing over the tree the window already has changes nothing; going on would destroy it and
  // then attach the released root.
  if (!window || root == window->maintree) return;
  if (CtrlHandle *old = mainTree(window)) {
    recursive_removesubview(old);
    // Cleared before the old tree is destroyed, so anything that looks up a control through the
    // window meanwhile does not find one that is being freed.
    window->maintree = nullptr;
    destroycontrol(old);
  }
  window->maintree = root;
  if (root) {
    controls::AttachTree(window, root);
    controls::SizeWindowToControls(window);
  }
  window->state &= ~WINSTATE_BUSY;
}

void destroycontrol(CtrlHandle *control) {
  if (!control) return;
  // Root controls have no parent and are in no list, so removal is for children alone. The
  // children taken off below have their parent cleared first, which makes this step pass them
  // over.
  if (control->parent) {  // still in its parent's list
    TV_RemoveNode(control);
    control->parent = nullptr;
  }
  controls::returnLentTree(control);
  // Children go before the control itself, because its class frees the structure their list hangs
  // on. The list pointer is cleared as well, so the class finds no released list when
  // CTRL_DestroyControl reaches it.
  if (control->children) {
    while (auto *child = static_cast<CtrlHandle *>(TV_RemoveNodeHead(control->children))) {
      child->parent = nullptr;
      destroycontrol(child);
    }
    TV_FreeList(control->children);
    control->children = nullptr;
  }
  CTRL_DestroyControl(control);
}

// ---------------------------------------------------------------------------
// Sizing.

int32_t controls_initsize(WindowHandle *window) {
  CtrlHandle *root = window ? mainTree(window) : nullptr;
  if (!root) return 0;
  root->x = root->y = 0;
  CTRL_CalculateMinSize(root);
  const Needed needed = neededSize(window, root);
  // The requested size may enlarge the window but not push it below its need: asking for 400 when
  // 324 are needed gives 400, and asking for 200 gives 324. The result also serves as the minimum,
  // so the user cannot shrink the window below its first size.
  const Needed inner{std::max(window->requesterx, needed.width), std::max(window->requestery, needed.height)};
  sizeWindow(window, root, inner.width, inner.height, inner);
  return 0;
}

uintptr_t controls_resize(WindowHandle *window) {
  CtrlHandle *root = window ? mainTree(window) : nullptr;
  if (!root) return 0;
  const int16_t *t = controls::windowSpacing(window);
  const int32_t mh = t[CTRLSPACE_MARGINX], mv = t[CTRLSPACE_MARGINY];
  // The root starts outside the window margin by its own group margin, which it adds again inside.
  // With window margins of 20, a group margin of 8 and a width of 324, x is 12 and the width is
  // 324 + 16 - 40 = 300.
  root->x = t[CTRLSPACE_WINLEFT] - mh;
  root->y = t[CTRLSPACE_WINTOP] - mv;
  root->width = window->draw.width + 2 * mh - t[CTRLSPACE_WINLEFT] - t[CTRLSPACE_WINRIGHT];
  root->height = window->draw.height + 2 * mv - t[CTRLSPACE_WINTOP] - t[CTRLSPACE_WINBOTTOM];
  return CTRL_Resize(root);
}

// A grown control relays its window out when the window is large enough,
// and otherwise enlarges it, raising its minimum size to what it now needs.
void LOCAL_control_changedsize(CtrlHandle *control) {
  if (!control) return;
  // This also runs for controls without a window, whose new minimum is then simply there for the
  // later layout of their tree.
  CTRL_CalculateMinSize(control);
  WindowHandle *window = control->window;
  if (!window) return;
  CtrlHandle *root = mainTree(window);
  if (!root) {
    // The panels are measured again at the origin, then go back to their
    // places around the view: left at the origin, a bottom panel would
    // cover the view's top.
    // The view then has the size the panels leave it: the window hears of
    // a new size at once, as after a resize, and does not wait for one.
    if (window->kind == WINKIND_DOCUMENT) {
      // Kept from before the panels are measured, since both calls below may change the view's
      // size and the comparison needs the old one.
      const int16_t width = window->draw.width, height = window->draw.height;
      initscroll(window);
      reposition_window_decorations(window);
      // An unchanged size sends nothing, and neither does a window that is busy or closed.
      if ((window->draw.width != width || window->draw.height != height) &&
          !(window->state & (WINSTATE_BUSY | WINSTATE_CLOSED)))
        sendwinmsg(window, WINMSG_SIZE, 0, 0, 0);
    }
    return;
  }
  const int16_t *t = controls::windowSpacing(window);
  root->x = t[CTRLSPACE_WINLEFT] - t[CTRLSPACE_MARGINX];
  root->y = t[CTRLSPACE_WINTOP] - t[CTRLSPACE_MARGINY];
  CTRL_CalculateMinSize(root);
  const Needed needed = neededSize(window, root);
  const int32_t width = window->draw.width, height = window->draw.height;
  // Both directions must fit; if one is too small the window is enlarged below, and the other
  // keeps its present size.
  if (width >= needed.width && height >= needed.height) {
    controls_resize(window);
    return;
  }
  // A window of 500 by 200 whose tree now needs 324 by 260 becomes 500 by 260, with a minimum of
  // 324 by 260. It never shrinks here except to fit the screen, so room the user gave it is kept.
  sizeWindow(window, root, std::max(width, needed.width), std::max(height, needed.height), needed);
  // A window already as large as its screen lets it does not change, and so
  // lays nothing out: its controls are laid out again here.
  if (window->draw.width == width && window->draw.height == height) controls_resize(window);
}

// ---------------------------------------------------------------------------
// The host's events of controls.

namespace {

void drawControl(CtrlHandle *control, const host::Event &event) {
  if (!event.cairo) return;
  switch (control->kind) {
    case CTRLKIND_HBOX:
    case CTRLKIND_VBOX:
    case CTRLKIND_GRID: layout_event_callback(control, event.cairo); break;
    case CTRLKIND_DISPLAY: controls::displayDraw(control, event.cairo); break;
    default: break;
  }
}

void controlEvent(CtrlHandle *control, const host::Event &event) {
  switch (control->kind) {
    case CTRLKIND_BUTTON:
    case CTRLKIND_TOGGLE:
    case CTRLKIND_CHECKBOX: controls::buttonHit(control, event); break;
    case CTRLKIND_HELP: showhelp(control); break;
    case CTRLKIND_ARROW: controls::arrowStep(control, event.part); break;
    case CTRLKIND_STRING:
    case CTRLKIND_MULTILINE: controls::textChanged(control); break;
    // Moving and letting go share one path: the last argument is true for ValueDone alone, so
    // sliderMoved can tell the final value from those on the way.
    case CTRLKIND_SLIDER: controls::sliderMoved(control, event.value, event.kind == host::EventKind::ValueDone); break;
    case CTRLKIND_TAB: tabitem_clicked_callback(control, event.value); break;
    case CTRLKIND_POPUP:
    case CTRLKIND_MINIMENU:
    case CTRLKIND_FONTPOPUP: controls::menuButtonHit(control, event); break;
    case CTRLKIND_FLYOUT: controls::flyoutMouse(control, event); break;
    default: break;
  }
}

void menuChosen(CtrlHandle *control, const host::Event &event) {
  switch (control->kind) {
    case CTRLKIND_POPUP: controls::popupChosen(control, event.part); break;
    case CTRLKIND_MINIMENU: controls::miniMenuChosen(control, event.part); break;
    case CTRLKIND_FONTPOPUP: controls::fontChosen(control, event.part, event.value); break;
    default: break;
  }
}

// A control whose window is held while `handle` runs: a callback may free
// the requester meanwhile.
template <class Handle>
void whileHeld(CtrlHandle *control, Handle handle) {
  // The window is copied out of the control first, because the control may be gone when handle
  // returns; reading control->window afterwards would touch freed memory. TV_FreeWindow gives back
  // the hold that ref_window took.
  WindowHandle *window = control->window;
  ref_window(window);
  handle();
  TV_FreeWindow(window);
}

// Events of views that are not host controls: the rows of menus the
// framework draws, the drawings' scroll bars and the fly-outs' pop-outs.
bool ownViewEvent(host::Event &event, int32_t &answer) {
  // answer is written only together with a true result. A drawn menu row counts as handled even
  // when no pop-up belongs to it, so the event goes no further.
  if (event.kind == host::EventKind::MenuItemDraw) {
    auto *control = static_cast<CtrlHandle *>(event.menuData);
    if (control && control->kind == CTRLKIND_POPUP) controls::popupRowDraw(control, event);
    answer = 1;
    return true;
  }
  if (controls::drawingEvent(event) || controls::flyoutEvent(event)) {
    answer = 1;
    return true;
  }
  return false;
}

}  // namespace

void controls::ListChanged(CtrlHandle *control) {
  if (control->kind == CTRLKIND_LISTVIEW) controls::listViewChanged(control);
  if (control->kind == CTRLKIND_FONTLIST) controls::fontListChanged(control);
}

// A control's window is held while its event is handled: a callback may
// free the requester meanwhile.
bool controls::HandleControlEvent(host::Event &event, int32_t &answer) {
  // These events come first because their views are not host controls, and the IsControl test
  // below would turn them away.
  if (ownViewEvent(event, answer)) return true;
  if (!host::IsControl(event.view)) return false;
  auto *control = static_cast<CtrlHandle *>(event.viewData);
  if (!control) return false;
  switch (event.kind) {
    case host::EventKind::Draw: drawControl(control, event); break;
    case host::EventKind::MouseDown:
    case host::EventKind::MouseMove:
    case host::EventKind::MouseUp:
      // Plain mouse events matter to fly-outs only. For other kinds the answer is false, which
      // leaves the event, and answer itself, to the caller.
      if (control->kind != CTRLKIND_FLYOUT) return false;
      [[fallthrough]];
    case host::EventKind::ControlHit:
    case host::EventKind::ControlStep:
    case host::EventKind::ValueChanged:
    case host::EventKind::ValueDone: whileHeld(control, [&] { controlEvent(control, event); }); break;
    case host::EventKind::MenuChosen: whileHeld(control, [&] { menuChosen(control, event); }); break;
    default: return false;  // keys and the focus are the window's
  }
  answer = 1;
  return true;
}
