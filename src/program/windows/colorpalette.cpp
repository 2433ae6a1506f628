/*
 * Keeps a floating window of colour rows in step with the paint of the selection, and turns
 * clicks, keys and menu picks in it into commands. Refreshing binds two shared style lists to the
 * current window's element, reads the selection's paint and moves the highlight or rebuilds the
 * rows; drawing happens later, when the damaged area asks for it. Input travels the other way: the
 * event handler moves the highlight, and releasing the pointer commits the row. One heap record
 * holds the window's state and lives as long as the window. While colour commands run, a busy mark
 * in it keeps refreshes from overwriting that state.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"
// The colour palette: the colour styles of the current window's document
// or chapter as rows of swatches and names. It shows the colour the
// selection's fill, stroke or both use, and applies a chosen row and the
// tint field to them; every change is a command line.
//
// It draws its rows from its state in each draw cycle of its drawing area:
// a change damages the area, or the rows that changed.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

// The tab ids must stay consecutive and in the order of Mode, because controlEvent computes the
// mode from the id: kStrokeTab gives 22 - 21 + 1 = 2, which is kStroke. The two colour buttons
// rely on the same rule.
constexpr uint16_t kRequester = 1115, kRows = 10, kInUse = 15, kFillTab = 21, kStrokeTab = 22, kBothTab = 23;
constexpr uint16_t kFirstColour = 24, kSecondColour = 25, kTint = 32, kMenu = 50;
constexpr uint16_t kImageLocked = 549, kImageAll = 550, kImageInUse = 551, kImageDrawing = 326;
constexpr int16_t kRowHeight = 15;
constexpr uint32_t kNoSwatch = DRAWPEN_BACKGROUND, kTextPen = DRAWPEN_FOREGROUND, kHighlightPen = 0x5000000u;
constexpr uint32_t kReturnKey = 0x80000040u, kEnterKey = 0x80000041u;
constexpr uint16_t kListsFlags = STYLELIST_NOCOLOR | STYLELIST_CURRENT;
constexpr uint16_t kPaletteChange = 1;  // the change bit of the lists this palette tests and clears

// The values are bits as well as choices: kBoth is kFill | kStroke, so a test such as mode &
// kStroke holds for the stroke alone and for both.
enum Mode : int16_t { kFill = 1, kStroke = 2, kBoth = 3 };
// Decides what release does with the row. kShiftPressed means apply and then edit; release also
// sets it by itself when row 0 is newly chosen.
enum DragState : int16_t { kIdle, kPressed, kDoubleClicked, kShiftPressed };
// Compared with the data word of the row control's messages. The two arrow codes are also stored
// in scrollcode, so that holding the pointer outside the rows scrolls as the arrows do.
enum ControlEvent : uintptr_t {
  kPress = 2,
  kRelease = 3,
  kMove = 4,
  kPageUp = 5,
  kPageDown = 6,
  kArrowUp = 9,
  kArrowDown = 10,
  kThumb = 13,
  kHeld = 17,
  kDoubleClick = 20
};

// A row without a style is either the unnamed colour at index 0 or a separator, which has no name.
// The style pointer belongs to the list, so rows must be rebuilt when the list changes.
struct ColorRow {
  uint32_t pen;            // an RGB pen, or kNoSwatch
  bool owned;              // the pen was allocated for the row
  uint16_t locked, drawn;  // the colour style's flags 0x1 and 0x4
  char name[32];
  StyleTag *style;
};

// The highlighted row is current, which follows the pointer during a drag; previous is the row
// last committed or shown, to which a drag that ends on nothing returns. The box starts at right
// and bottom -1, a width and height of 0, so the first refresh with a real size lays it out.
struct ColorPaletteData {
  DrawHandle *draw = nullptr;
  void *font = nullptr;
  std::vector<ColorRow> rows;
  FillStrokeEdit colours{};  // the selection's paint as last shown
  int32_t previous = -1, current = -1;
  int16_t mode = kFill;
  uint16_t colournumber = 0;
  int16_t dragstate = kIdle;
  int16_t left = 0, top = 0, right = -1, bottom = -1;  // the drawing box
  int16_t areabottom = -1;                             // the row area's bottom
  int16_t first = 0, visible = 0, scrollcode = 0;
  int16_t imagex = 0, swatchx = 0, textx = 0;
  bool busy = false;
};

// Both pointers are null while the palette is closed. A refresh or an event can come at such a
// time, so the entry points test them first.
WindowHandle *palette = nullptr;
ColorPaletteData *paletteData = nullptr;

// The colour lists' state the palette keeps across its life: which list
// it shows and the current entry of each.
bool inUseOnly = false;
int32_t allCurrent = -1, inUseCurrent = -1;

// Returned by reference so that refresh_colorpalette can store a newly created list in the global
// slot.
List *&allList() { return gd->stylelists[0]; }
List *&inUseList() { return gd->inusestylelists[0]; }
List *shownList() { return inUseOnly ? inUseList() : allList(); }
int32_t shownCurrent() { return inUseOnly ? inUseCurrent : allCurrent; }

int16_t rowCount(const ColorPaletteData &data) { return static_cast<int16_t>(data.rows.size()); }

// ------------------------------------------------------------ rows

void freeRows(ColorPaletteData &data) {
  // Rows without a swatch hold the shared background pen, which must not be freed; owned tells the
  // two apart.
  for (const ColorRow &row : data.rows)
    if (row.owned) TV_FreePen(vlmApp, row.pen);
  data.rows.clear();
}

// The style's colour as an RGB pen: its process inks taken from white.
uint32_t swatchPen(StyleTag *style) {
  // Channels are worked out in ten-thousandths. With an ink of 2500 and process[3] at 5000, light
  // is 2500 and the channel 2500 * 255 / 10000 = 63. Inks adding up to more than 10000 would go
  // below zero, hence the clamp to 0.
  ColorEdit colour;
  VLM_DefaultColorEdit(&colour);
  uint32_t length = 0;
  const uint8_t *stream = tagStream(style, &length);
  VLM_ParseColorEdit(nullptr, &colour, stream, length);
  const auto channel = [&](int ink) {
    const int32_t light = std::max(0, 10000 - colour.process[ink] - colour.process[3]);
    return static_cast<uint32_t>(light * 255 / 10000);
  };
  // The caller owns this pen and must mark its row as owned, or freeRows will pass it by.
  return TV_AllocPenRGB(vlmApp, channel(0), channel(1), channel(2));
}

void setScroll(const ColorPaletteData &data) {
  // visible is held at 0 or more before the cast, since a negative number would become a huge
  // unsigned one.
  TV_SetReqObjAttr(palette, kRows, CTRLATTR_Total, static_cast<uintptr_t>(data.rows.size()), CTRLATTR_ViewSize,
                   static_cast<uintptr_t>(std::max<int16_t>(data.visible, 0)), CTRLATTR_ScrollPos,
                   static_cast<uintptr_t>(data.first), TAG_END);
}

void damageRows(const ColorPaletteData &data) {
  // Nothing is drawn here: the area is only marked, and drawPalette paints it when the draw
  // message arrives.
  if (data.draw) TV_DrawDamage(data.draw, data.left, data.top, data.right, data.bottom);
}

void updateData(ColorPaletteData &data) {
  // The old rows go first, so without a current window the palette is left with none, and drawing
  // and pointer input then do nothing.
  freeRows(data);
  damageRows(data);
  if (!CurDWindow) return;
  data.current = data.previous = shownCurrent();
  List *list = shownList();
  const auto count = static_cast<int16_t>(list ? TV_CountNodes(list) : 0);
  // Pulls the view back when the list got shorter: with 12 entries, 8 visible and first at 6,
  // first becomes 4, so that no blank rows show at the end.
  if (count < data.first + data.visible) data.first = static_cast<int16_t>(std::max(0, count - data.visible));
  // Then scrolls just far enough to show the current entry: with 8 visible, first 0 and current
  // 11, first becomes 11 - 8 + 1 = 4 and the entry is the last row shown.
  if (data.current >= 0) {
    if (data.current < data.first)
      data.first = static_cast<int16_t>(data.current);
    else if (data.current >= data.first + data.visible)
      data.first = static_cast<int16_t>(std::max<int32_t>(0, data.current - data.visible + 1));
  }
  // If memory runs out, the rows already added stay, and the scroll range below is set from their
  // number.
  try {
    for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node)) {
      ColorRow row{kNoSwatch, false, 0, 0, {}, nullptr};
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      TV_strncpy(row.name, name ? name : "", sizeof(row.name));
      row.style = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData));
      // Three cases: a style gets its own swatch, a nameless entry without a style becomes a grey
      // line, and a named entry without a style keeps kNoSwatch, so its text starts where a swatch
      // would.
      if (row.style) {
        row.pen = swatchPen(row.style);
        row.owned = true;
        row.locked = static_cast<uint16_t>(row.style->flags & 0x1u);
        row.drawn = static_cast<uint16_t>(row.style->flags & 0x4u);
      } else if (!row.name[0]) {
        row.pen = TV_AllocPenRGB(vlmApp, 136, 136, 136);  // the separator's line
        row.owned = true;
      }
      data.rows.push_back(row);
    }
  } catch (const std::bad_alloc &) {
  }
  setScroll(data);
}

// Only whole rows count as visible. A view 100 high gives bottom 99, visible 100 / 15 = 6 and
// areabottom 89; the 10 pixels left over belong to no row, and pointing there scrolls down.
void newSize(ColorPaletteData &data) {
  const auto width = static_cast<int16_t>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_ViewWidth));
  const auto height = static_cast<int16_t>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_ViewHeight));
  data.left = 0;
  data.top = 0;
  data.right = static_cast<int16_t>(width - 1);
  data.bottom = static_cast<int16_t>(height - 1);
  data.swatchx = static_cast<int16_t>(data.left + 2);
  data.textx = static_cast<int16_t>(data.left + 20);
  data.imagex = static_cast<int16_t>(data.right - 13);
  data.visible = static_cast<int16_t>((data.bottom - data.top + 1) / kRowHeight);
  // A taller view may reach past the last row, so first moves back before the scroll bar is told
  // of it.
  if (rowCount(data) < data.first + data.visible)
    data.first = static_cast<int16_t>(std::max(0, rowCount(data) - data.visible));
  setScroll(data);
  data.areabottom = static_cast<int16_t>(data.top + kRowHeight * data.visible - 1);
  damageRows(data);
}

// ------------------------------------------------------------ drawing

void drawRow(const ColorPaletteData &data, const ColorRow &row, int16_t y, bool highlighted) {
  DrawHandle *draw = data.draw;
  // The box is 14 pixels high in a pitch of 15, which leaves one line of background between rows.
  // On a highlighted row the text is drawn with the background pen to stand out.
  TV_SetForePen(draw, highlighted ? kHighlightPen : kNoSwatch);
  TV_DrawFilledBoxXY(draw, data.left, y, data.right, static_cast<int16_t>(y + 13));
  if (!row.name[0]) {
    TV_SetForePen(draw, row.pen);
    TV_DrawLine(draw, data.left, static_cast<int16_t>(y + 7), data.right, static_cast<int16_t>(y + 7));
    return;
  }
  int16_t textx = data.swatchx;
  if (row.pen != kNoSwatch) {
    TV_SetForePen(draw, row.pen);
    TV_DrawFilledBoxXY(draw, data.swatchx, y, static_cast<int16_t>(data.swatchx + 13), static_cast<int16_t>(y + 13));
    textx = data.textx;
  }
  TV_SetForePen(draw, highlighted ? kNoSwatch : kTextPen);
  TV_DrawText(draw, textx, static_cast<int16_t>(y + 1), row.name, -1);
  if (row.locked) TV_DrawIcon(draw, kImageLocked, data.imagex, static_cast<int16_t>(y + 2));
  if (row.drawn) TV_DrawIcon(draw, kImageDrawing, data.imagex, static_cast<int16_t>(y + 3));
}

void drawPalette(const ColorPaletteData &data) {
  // With no rows the area is left as it is, not cleared.
  if (!data.draw || data.rows.empty()) return;
  DrawHandle *draw = data.draw;
  TV_BeginDraw(draw);
  TV_DrawClearClip(draw);
  // Drawing is confined to the palette's own box, and the full clip is put back before the cycle
  // ends. The background fill also covers the strip below the last whole row, which no row paints.
  TV_DrawOrClip(draw, data.left, data.top, data.right, data.bottom);
  TV_SetForePen(draw, kNoSwatch);
  TV_DrawFilledBoxXY(draw, data.left, data.top, data.right, data.bottom);
  if (data.font) TV_SetFont(draw, data.font);
  for (int32_t k = 0; k < data.visible && data.first + k < rowCount(data); ++k) {
    const int32_t index = data.first + k;
    drawRow(data, data.rows[static_cast<size_t>(index)], static_cast<int16_t>(data.top + kRowHeight * k),
            index == data.current);
  }
  TV_DrawSetClipFull(draw);
  TV_EndDraw(draw);
}

void damageRow(const ColorPaletteData &data, int32_t index) {
  // Rows scrolled out of view have no place in the area. For one in view, the position counts from
  // first: with first 4, index 6 lies 30 pixels below the top.
  if (!data.draw || index < data.first || index >= data.first + data.visible) return;
  const auto y = static_cast<int16_t>(data.top + kRowHeight * (index - data.first));
  TV_DrawDamage(data.draw, data.left, y, data.right, static_cast<int16_t>(y + kRowHeight - 1));
}

// Moves current alone; previous is left to the caller, so a drag can still be taken back. A row of
// -1 just removes the highlight.
void newHighlight(ColorPaletteData &data, int32_t row) {
  if (row == data.current) return;
  damageRow(data, data.current);
  data.current = row;
  if (row < 0) return;
  if (row >= data.first && row < data.first + data.visible) return damageRow(data, row);
  // Scrolls by the least that shows the row: at the top if it lies above, else at the bottom. The
  // control may accept another position than the one asked for, so first is taken from what it
  // reports.
  const int32_t wanted = row < data.first ? row : row - data.visible + 1;
  TV_SetReqObjAttr(palette, kRows, CTRLATTR_ScrollPos, static_cast<uintptr_t>(std::max(0, wanted)), TAG_END);
  const auto accepted = static_cast<int16_t>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_ScrollPos));
  if (accepted != data.first) {
    data.first = accepted;
    damageRows(data);
  }
}

void scrollRows(ColorPaletteData &data, uintptr_t code) {
  int32_t first = data.first;
  // The highest first that still fills the view, or 0 when all rows fit. The arrow and page steps
  // stop there; a thumb position is taken as the control reports it.
  const int32_t last = std::max(0, rowCount(data) - data.visible);
  switch (code) {
    case kArrowUp:
      if (first > 0) --first;
      break;
    case kPageUp: first = std::max(0, first - data.visible); break;
    case kArrowDown:
      if (first < last) ++first;
      break;
    case kPageDown: first = std::min(last, first + data.visible); break;
    case kThumb: first = static_cast<int32_t>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_ScrollPos)); break;
    default: return;
  }
  if (first == data.first) return;
  data.first = static_cast<int16_t>(first);
  damageRows(data);
  TV_SetReqObjAttr(palette, kRows, CTRLATTR_ScrollPos, static_cast<uintptr_t>(first), TAG_END);
}

// ------------------------------------------------------------ the selection's colours

ColorEdit &fillColour(FillStrokeEdit &record, uint16_t n) { return record.fill.colors[n]; }
// The palette works on stroke 0 only, which matches the STROKENUMBER 0 in its commands.
ColorEdit &strokeColour(FillStrokeEdit &record, uint16_t n) { return record.strokes[0].fill.colors[n]; }
bool named(const ColorEdit &colour) { return (colour.flags & FSCOLOR_NAMED) != 0; }

// The fraction is padded to two digits: 705 gives "7.05", where an unpadded number would read as
// 7.5.
std::string tintText(uint16_t tint) {
  char text[16];  // "655.35" at most
  std::snprintf(text, sizeof(text), "%u.%02u", tint / 100u, tint % 100u);
  return text;
}

void setTint(const std::string &text) { TV_SetReqObjAttr(palette, kTint, CTRLATTR_String, text.c_str(), TAG_END); }

// The shown list rebuilt when it changed for the palette, else the
// highlight moved to its current entry.
void showCurrent(ColorPaletteData &data) {
  List *list = shownList();
  if (list && VLM_HasStyleListChanged(list, kPaletteChange)) {
    updateData(data);
    return;
  }
  // allCurrent and inUseCurrent must be set before this, because a rebuild reads them as well. On
  // either path previous ends equal to current: what is shown counts as committed.
  newHighlight(data, shownCurrent());
  data.previous = data.current;
}

void showNoColour(ColorPaletteData &data) {
  allCurrent = VLM_NoCurrentStyle(allList());
  inUseCurrent = VLM_NoCurrentStyle(inUseList());
  showCurrent(data);
  setTint("");
}

// Takes a copy of the record, so the caller may free its own at once. A null record means there is
// no paint to show: the highlight follows the lists' no-current entry and the tint field is
// emptied.
void showColours(const FillStrokeEdit *record) {
  if (!palette || !paletteData || paletteData->busy) return;
  ColorPaletteData &data = *paletteData;
  if (!record) return showNoColour(data);
  data.colours = *record;
  const uint16_t n = data.colournumber;
  const ColorEdit &fill = fillColour(data.colours, n), &stroke = strokeColour(data.colours, n);
  const VStr *name = nullptr;
  static const VStr64 kEmpty{};
  std::string tint;
  switch (data.mode) {
    case kFill:
    case kStroke: {
      const ColorEdit &colour = data.mode == kFill ? fill : stroke;
      name = reinterpret_cast<const VStr *>(named(colour) ? &colour.name : &kEmpty);
      tint = tintText(colour.tint);
      break;
    }
    default:
      // For both paints, name is set only when they agree: the same style name, or both unnamed.
      // Otherwise it stays null, which is distinct from kEmpty. The tint follows the same idea:
      // 5000 and 5000 show "50.00", while 5000 and 10000 leave the field blank.
      if (named(fill) && named(stroke) &&
          VStrsEqual(reinterpret_cast<const VStr *>(&fill.name), reinterpret_cast<const VStr *>(&stroke.name)))
        name = reinterpret_cast<const VStr *>(&fill.name);
      else if (!named(fill) && !named(stroke))
        name = reinterpret_cast<const VStr *>(&kEmpty);
      if (fill.tint == stroke.tint) tint = tintText(fill.tint);
      break;
  }
  // Both lists are told, not just the shown one, so the current entry is right when the other list
  // is switched in.
  allCurrent = VLM_SetCurrentStyle(allList(), name, 0);
  inUseCurrent = VLM_SetCurrentStyle(inUseList(), name, 0);
  showCurrent(data);
  setTint(tint);
}

// ------------------------------------------------------------ commands

// The target word of the current window's tool: objects with the object
// tool, text with the text tool, none with any other.
const char *targetWord() {
  if (!CurDWindow) return nullptr;
  if (CurDWindow->mousemode == TOOL_OBJECT) return "OBJECT";
  if (CurDWindow->mousemode == TOOL_TEXT) return "TEXT";
  return nullptr;
}

// The tint field as hundredths of a percent; false when it is empty or
// unreadable.
bool readTint(uint32_t &tint) {
  const auto *field = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, kTint, CTRLATTR_String));
  // Works on a copy, trimmed of trailing spaces and percent signs and of leading blanks, so " 12.5
  // % " is read as "12.5". The number test comes before the conversion, and tint is left untouched
  // on each failure.
  std::string text = field ? field : "";
  while (!text.empty() && (text.back() == ' ' || text.back() == '%')) text.pop_back();
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  text.erase(0, start);
  char *word = text.data();
  if (!numberWords(&word, 1)) return false;
  const int32_t value = TV_AtoD(text.c_str(), 100, nullptr, nullptr);
  if (value < 0) return false;
  tint = static_cast<uint32_t>(value);
  return true;
}

// Hundredths of a percent as the command's percentage: "50%", "12.5%".
std::string percentWord(uint32_t tint) {
  // Drops zeros that carry nothing but keeps the one after the point: 1205 has a rest of 5 and
  // gives "12.05%", 1250 gives "12.5%" and 5000 gives "50%".
  std::string text = std::to_string(tint / 100u);
  if (const uint32_t rest = tint % 100u) {
    text.append(".").append(std::to_string(rest / 10u));
    if (rest % 10u) text.append(std::to_string(rest % 10u));
  }
  return text.append("%");
}

// Does nothing without a target or a readable tint, so an empty field leaves the tints alone. Each
// tint is followed by the command that switches its paint on.
void applyTint(const ColorPaletteData &data) {
  const char *target = targetWord();
  uint32_t tint = 0;
  if (!target || !readTint(tint)) return;
  const std::string n = std::to_string(data.colournumber), percent = percentWord(tint);
  if (data.mode & kFill) {
    issueCommand({"SETCOLORTINT", percent, "COLORNUMBER", n, "FILL", target});
    issueCommand({"FILLED", "ON", target});
  }
  if (data.mode & kStroke) {
    issueCommand({"SETCOLORTINT", percent, "COLORNUMBER", n, "STROKENUMBER", "0", target});
    issueCommand({"STROKED", "ON", target});
  }
}

// The words are taken by value because Rsetcolor wants writable strings. The pointers lead into
// them, so words must not change after the loop.
bool setColour(ColorEdit &colour, std::vector<std::string> words) {
  std::vector<char *> pointers;
  for (std::string &word : words) pointers.push_back(word.data());
  return Rsetcolor(&colour, static_cast<int32_t>(pointers.size()), pointers.data()) != 0;
}

void applyColour(ColorPaletteData &data) {
  const char *target = targetWord();
  if (!target) return;
  // The commands can cause a refresh, which would replace the colours and rows being read here.
  // While busy is set, the refresh entry points and showColours return at once.
  data.busy = true;
  const std::string n = std::to_string(data.colournumber);
  const ColorRow *row =
      data.current >= 0 && data.current < rowCount(data) ? &data.rows[static_cast<size_t>(data.current)] : nullptr;
  if (row && row->style) {
    char name[sizeof(VStr64::text) * 4 + 1];
    const std::string style = nativeName(row->style->name, name, sizeof(name)) ? name : "";
    if (data.mode & kFill) {
      issueCommand({"SETCOLORSTYLE", style, "COLORNUMBER", n, "FILL", target});
      issueCommand({"FILLED", "ON"});
    }
    if (data.mode & kStroke) {
      issueCommand({"SETCOLORSTYLE", style, "COLORNUMBER", n, "STROKENUMBER", "0", target});
      issueCommand({"STROKED", "ON"});
    }
  } else if (data.current == 0) {
    if ((data.mode & kFill) &&
        setColour(fillColour(data.colours, data.colournumber), {target, "COLORNUMBER", n, "FILL"}))
      issueCommand({"FILLED", "ON"});
    if ((data.mode & kStroke) && setColour(strokeColour(data.colours, data.colournumber),
                                           {target, "COLORNUMBER", n, "STROKE", "STROKENUMBER", "0"}))
      issueCommand({"STROKED", "ON"});
  }
  // Cleared before the tint commands so that the palette can follow their result. Since busy kept
  // showColours away, the tint field still holds what the user saw, and that tint goes onto the
  // new colour.
  data.busy = false;
  applyTint(data);
}

WindowHandle *documentWindow() { return CurDWindow ? CurDWindow->window : nullptr; }

// A style row opens the style itself, unless it is locked. Row 0 edits the palette's copy of the
// paint, which reaches the document only through applyColour; cancelling therefore changes nothing
// there.
void editColour(ColorPaletteData &data) {
  if (data.current < 0 || data.current >= rowCount(data)) return;
  const ColorRow &row = data.rows[static_cast<size_t>(data.current)];
  if (row.style) {
    if (!row.locked) edit_colorstyle(documentWindow(), row.style, nullptr);
    return;
  }
  if (data.current != 0 || !CurDWindow) return;
  const uint16_t n = data.colournumber;
  // With both paints chosen the fill's colour is the one edited, and it is then copied over the
  // stroke's.
  ColorEdit &colour = (data.mode & kFill) ? fillColour(data.colours, n) : strokeColour(data.colours, n);
  if (!edit_color(documentWindow(), CurDWindow->layoutelement, &colour)) return;
  if (data.mode == kBoth) strokeColour(data.colours, n) = colour;
  applyColour(data);
}

// ------------------------------------------------------------ events

int32_t rowAt(const ColorPaletteData &data, int32_t y) {
  // With first 4 and a point 50 pixels below the top, the row is 4 + 50 / 15 = 7. Points outside
  // the area give rows beyond the view, held to the first and last row of the list.
  const int32_t row = data.first + (y - data.top) / kRowHeight;
  return std::clamp(row, 0, std::max(0, rowCount(data) - 1));
}

void pointerAt(ColorPaletteData &data, int32_t y) {
  newHighlight(data, rowAt(data, y));
  // A code is kept while the pointer is outside the rows, and each held event then scrolls one
  // step; back inside, 0 stops it.
  uintptr_t code = 0;
  if (y < data.top)
    code = kArrowUp;
  else if (y > data.areabottom)
    code = kArrowDown;
  data.scrollcode = static_cast<int16_t>(code);
}

void release(ColorPaletteData &data) {
  data.scrollcode = 0;
  const int32_t row = data.current;
  // Row 1 and later rows without a style are separators and cannot be chosen: the highlight
  // returns to the committed row and no command is issued.
  const bool nothing =
      row < 0 || row == 1 || (row >= 2 && (row >= rowCount(data) || !data.rows[static_cast<size_t>(row)].style));
  if (nothing) {
    newHighlight(data, data.previous);
    data.dragstate = kIdle;
    return;
  }
  // Choosing row 0 afresh opens the colour editor without Shift: going from row 3 to row 0 first
  // applies the unnamed colour and then edits it.
  if (row == 0 && data.previous != 0) data.dragstate = kShiftPressed;
  const bool changed = row != data.previous;
  switch (data.dragstate) {
    case kShiftPressed:
      if (changed) applyColour(data);
      editColour(data);
      break;
    case kDoubleClicked: editColour(data); break;
    case kPressed:
      if (changed) applyColour(data);
      break;
    default: break;
  }
  // Read from data and not from row, because the commands above may have refreshed the palette and
  // moved the highlight.
  data.previous = data.current;
  data.dragstate = kIdle;
}

void rowsEvent(ColorPaletteData &data, const WinMsg &message) {
  if (data.rows.empty() && message.data != kRelease) return;
  switch (message.data) {
    case kPress:
    case kDoubleClick: {
      const int32_t before = data.current;
      data.dragstate = (message.qualifiers & QUAL_SHIFT) ? kShiftPressed : kPressed;
      pointerAt(data, message.y);
      // The second click counts as a double click only if it hits the row already highlighted; on
      // another row it acts as a plain or shifted press.
      if (message.data == kDoubleClick && data.current == before) data.dragstate = kDoubleClicked;
      break;
    }
    case kMove:
      if (data.dragstate != kIdle) pointerAt(data, message.y);
      break;
    case kHeld:
      if (data.scrollcode) {
        scrollRows(data, static_cast<uintptr_t>(data.scrollcode));
        // After the step the same pointer position lies over another row, so the highlight must be
        // worked out again.
        pointerAt(data, message.y);
      }
      break;
    case kPageUp:
    case kPageDown:
    case kArrowUp:
    case kArrowDown:
    case kThumb: scrollRows(data, message.data); break;
    case kRelease:
      if (!data.rows.empty()) release(data);
      break;
    default: break;
  }
}

void showModes(const ColorPaletteData &data) {
  TV_SetReqObjAttr(palette, kFillTab, CTRLATTR_State, data.mode == kFill, TAG_END);
  TV_SetReqObjAttr(palette, kStrokeTab, CTRLATTR_State, data.mode == kStroke, TAG_END);
  TV_SetReqObjAttr(palette, kBothTab, CTRLATTR_State, data.mode == kBoth, TAG_END);
  TV_SetReqObjAttr(palette, kFirstColour, CTRLATTR_State, data.colournumber == 0, TAG_END);
  TV_SetReqObjAttr(palette, kSecondColour, CTRLATTR_State, data.colournumber == 1, TAG_END);
}

void showInUseImage() {
  TV_SetReqObjAttr(palette, kInUse, CTRLATTR_LabelIcon, TV_GetIcon(vlmApp, inUseOnly ? kImageInUse : kImageAll),
                   TAG_END);
}

void menuEntry(ColorPaletteData &data, uintptr_t entry) {
  // The menu acts on a style only. Rows 0 and 1 never hold one to act on here, and a separator
  // further down gives null, so deleting is skipped for them.
  StyleTag *chosen =
      data.current >= 2 && data.current < rowCount(data) ? data.rows[static_cast<size_t>(data.current)].style : nullptr;
  switch (entry) {
    case 0:
      if (CurDWindow) new_colorstyle(documentWindow(), CurDWindow->layoutelement, chosen, nullptr);
      break;
    case 1: editColour(data); break;
    case 2:
      if (chosen) delete_colorstyle(documentWindow(), chosen);
      break;
    case 4: append_colorstyle(documentWindow()); break;
    case 6: save_colorstyle(); break;
    case 7: saveas_colorstyle(documentWindow()); break;
    default: break;
  }
}

void controlEvent(ColorPaletteData &data, const WinMsg &message) {
  switch (message.id) {
    case kRows: rowsEvent(data, message); return;  // the pointer stays with the palette
    case kInUse:
      inUseOnly = !inUseOnly;
      if (inUseOnly) RefreshFlags |= REFRESH_TAGSINUSE | 0x40000u | 0x80000u | 0x100000u | 0x80u | 0x40u;
      showInUseImage();
      break;
    case kFillTab:
    case kStrokeTab:
    case kBothTab:
      // The palette keeps what was highlighted for the old mode until the refresh reads the
      // selection again. With no rows, as when they were released off screen, that refresh is left
      // out.
      data.mode = static_cast<int16_t>(message.id - kFillTab + kFill);
      showModes(data);
      if (!data.rows.empty()) refresh_colorpalette();
      break;
    case kFirstColour:
    case kSecondColour:
      data.colournumber = static_cast<uint16_t>(message.id - kFirstColour);
      showModes(data);
      if (!data.rows.empty()) refresh_colorpalette();
      break;
    case kMenu: menuEntry(data, message.data); break;
    default: break;
  }
  VLM_ActivateCurDWindow(0);
}

}  // namespace

// ------------------------------------------------------------ life cycle

void open_colorpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (palette) return;
  palette = TV_CreateRequester(vlmApp, kRequester);
  if (!palette) return;
  auto *data = new (std::nothrow) ColorPaletteData;
  if (!data) {
    TV_FreeRequester(palette);
    palette = nullptr;
    return;
  }
  paletteData = data;
  data->draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_DrawHandle));
  data->font = TV_OpenFont(vlmApp, "LucidaGrande", 9);
  // The list may outlive an earlier palette with its change bit already cleared. Setting the bit
  // makes the first refresh build the rows instead of only moving a highlight.
  if (List *list = shownList()) VLM_SetStyleListChanged(list, kPaletteChange);
  placePaletteWindow(palette, collapsed, left, top, width, height);
  // The layout comes before the refresh, since the number of visible rows decides where the list
  // is scrolled to. Events start last, once the state they use is complete.
  newSize(*data);
  showModes(*data);
  showInUseImage();
  refresh_colorpalette();
  TV_StartRequester(palette, color_event, 0);
}

void position_colorpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (!palette || !paletteData) return;
  placePaletteWindow(palette, collapsed, left, top, width, height);
  newSize(*paletteData);
}

void close_colorpalette(void) {
  // Rows and font are given back here because the record's own destruction frees neither the pens
  // nor the font.
  closePalette(palette, paletteData, gd->palettes[PALETTE_COLOR], true, [](ColorPaletteData &d) {
    freeRows(d);
    if (d.font) TV_CloseFont(d.font);
  });
}

void hide_colorpalette(void) { showPalette(palette, false); }

void reveal_colorpalette(void) { showPalette(palette, true); }

void getoffscreen_colorpalette(void) {
  // Gives the pens back while the palette is off screen; the window and its record stay, and
  // getonscreen_colorpalette builds the rows again.
  if (paletteData) freeRows(*paletteData);
}

void getonscreen_colorpalette(void) {
  if (palette && paletteData) updateData(*paletteData);
}

void refresh_colorpalette(void) {
  if (!palette || !paletteData || paletteData->busy) return;
  // The drawing area has its size only once the window is laid out.
  ColorPaletteData &data = *paletteData;
  const auto width = static_cast<int16_t>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_ViewWidth));
  const auto height = static_cast<int16_t>(TV_GetReqObjAttr(palette, kRows, CTRLATTR_ViewHeight));
  if (width != data.right - data.left + 1 || height != data.bottom - data.top + 1) newSize(data);
  LayoutElement *element = CurDWindow ? CurDWindow->layoutelement : nullptr;
  // Both lists are created or bound to the current element whichever is shown, because showColours
  // sets the current entry in each. This has to precede the tool branches below.
  for (auto [list, flags] : {std::pair{&allList(), kListsFlags},
                             std::pair{&inUseList(), static_cast<uint16_t>(kListsFlags | STYLELIST_INUSE)}}) {
    if (!*list)
      *list = VLM_CreateStyleList(element, STYLEKIND_COLOR, flags);
    else
      VLM_SetStyleList(*list, element, STYLEKIND_COLOR, flags);
  }
  const int32_t mode = CurDWindow ? CurDWindow->mousemode : 0;
  if (mode == TOOL_OBJECT || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE || mode == TOOL_LASSO) {
    newobj_colorpalette();
  } else if (mode == TOOL_TEXT) {
    newta_colorpalette();
  } else {
    showColours(nullptr);
  }
  // The rows follow the lists even when the selection's colour did not
  // move: a window of another element lists other styles.
  if (data.rows.empty() && CurDWindow) updateData(data);
}

void newobj_colorpalette(void) {
  if (!palette || !paletteData || paletteData->busy) return;
  FillStrokeEdit *record = VLM_GetFillStrokeEdit();
  showColours(record);
  // Freed only after showColours, which has copied what it needs.
  TV_MFree(record);
}

void newta_colorpalette(void) {
  if (!palette || !paletteData || paletteData->busy) return;
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  // The paint lies inside the attributes block, so the block must stay allocated until the colours
  // are shown.
  showColours(attributes ? &attributes->textPaint : nullptr);
  TV_MFree(attributes);
}

int32_t color_event(WinMsg *message) {
  if (!message || !paletteData) return 0;
  ColorPaletteData &data = *paletteData;
  switch (message->type) {
    // Closing goes through the same command as elsewhere, so the window is not taken down directly
    // from its own event.
    case WINMSG_CLOSE: issueCommand({"COLORPALETTE", "TOGGLE"}); break;
    case WINMSG_SIZE: newSize(data); break;
    case WINMSG_SYSKEY: {
      const auto key = static_cast<uint32_t>(message->data);
      // Return and Enter commit the tint field; other keys are passed on as general shortcuts.
      if (key == kReturnKey || key == kEnterKey)
        applyTint(data);
      else
        syskeyevent(message);
      break;
    }
    case WINMSG_MENU:
      menupick(message->id, message->qualifiers);
      VLM_ActivateCurDWindow(0);
      break;
    case WINMSG_CONTROL: controlEvent(data, *message); break;
    case WINMSG_OPEN:
      // Sizes first: updateData needs the visible count to scroll to the current entry.
      newSize(data);
      updateData(data);
      break;
    case WINMSG_TICK: paletteTick(); break;
    case WINMSG_DRAWCONTROL:
      if (message->id == kRows) drawPalette(data);
      break;
    default: break;
  }
  return 0;
}

WindowHandle *talvenor::vlm::windows::colorpaletteWindow() { return palette; }

std::vector<ColorPaletteRow> talvenor::vlm::windows::colorpaletteRows() {
  std::vector<ColorPaletteRow> rows;
  if (!paletteData) return rows;
  const ColorPaletteData &data = *paletteData;
  // Walks the same rows at the same heights as drawPalette, and the two loops must stay alike. The
  // names are copied, so the result outlives a rebuild; a separator reports no swatch although it
  // has a pen for its line.
  for (int32_t k = 0; k < data.visible && data.first + k < rowCount(data); ++k) {
    const int32_t index = data.first + k;
    const ColorRow &row = data.rows[static_cast<size_t>(index)];
    ColorPaletteRow shown;
    shown.index = index;
    shown.y = static_cast<int16_t>(data.top + kRowHeight * k);
    shown.name = row.name;
    shown.swatch = row.pen != kNoSwatch && row.name[0];
    shown.pen = row.pen;
    shown.highlighted = index == data.current;
    rows.push_back(shown);
  }
  return rows;
}
