// Layout groups: HBOX, VBOX, GRID and BGROUP compute every control's minimum
// size, position and size from the contents, the fonts and one spacing
// table, so that requesters are never laid out by coordinates. Groups may
// carry a title (a framed group) and a highlighted background.
//
// Shares are integer arithmetic that multiplies first and truncates toward
// zero, so that the same tree always lays out to the same pixels.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::forEachChild;
using controls::hidden;
using controls::viewOf;
using talvenor::app::tagData;

namespace {

// The common part has to stay the first member: recordOf() turns a CtrlHandle pointer into a Group
// pointer by a plain cast, and the framework passes groups around as CtrlHandle pointers.
struct Group {
  CtrlHandle common;
  char *title;          // without underscores, owned
  RsrcIcon *titleicon;  // not owned
  uint16_t spacingstyle;
  const int16_t *table;
  uint16_t marginless;  // the low 4 bits of the style word
  uint16_t highlight;   // bit 0x8000 of the style word
};

// The cast is unchecked, so the control must have been made by create() below. getlabelh() and
// layout_event_callback() test the kind first; calclabelpos() and buildgridarray() leave that to
// their callers.
Group *groupOf(CtrlHandle *control) { return controls::recordOf<Group>(control); }

bool titledKind(uint16_t kind) { return kind == CTRLKIND_HBOX || kind == CTRLKIND_VBOX || kind == CTRLKIND_GRID; }

// The spacing values of one group: its table, with the margins it uses.
struct Spacing {
  // gx and gy separate a label from its control, sx and sy separate neighbouring children, mx and
  // my are counted on both sides of the contents. bw, bs and ba are read by button rows alone.
  int32_t gx, gy, sx, sy, mx, my, bw, bs, ba;
};

Spacing spacingOf(const Group &group) {
  // The table is read on every measuring and placing pass, so it must be set before the first one;
  // create() stores it before it applies any tag.
  const int16_t *t = group.table;
  const bool margins = !group.marginless;
  return {t[CTRLSPACE_LABELGAPX],
          t[CTRLSPACE_LABELGAPY],
          t[CTRLSPACE_SPACINGX],
          t[CTRLSPACE_SPACINGY],
          margins ? t[CTRLSPACE_MARGINX] : 0,
          margins ? t[CTRLSPACE_MARGINY] : 0,
          t[CTRLSPACE_BUTTONWIDTH],
          t[CTRLSPACE_BUTTONSPACING],
          t[CTRLSPACE_BUTTONALLOWANCE]};
}

// Where a label sits relative to its control.
enum class Side { Beside, Right, Above, Below, Over };

// A position above 15 counts as 0, which sideOf() and the other switches send to their default:
// beside the control, at its left and in the middle of its height.
uint16_t positionOf(const CtrlHandle *child) { return child->labelpos > 15 ? 0 : child->labelpos; }

Side sideOf(uint16_t position) {
  switch (position) {
    case CTRLLABEL_RIGHT:
    case CTRLLABEL_RIGHTABOVE:
    case CTRLLABEL_RIGHTBELOW: return Side::Right;
    case CTRLLABEL_ABOVE:
    case CTRLLABEL_ABOVELEFT:
    case CTRLLABEL_ABOVERIGHT: return Side::Above;
    case CTRLLABEL_BELOW:
    case CTRLLABEL_BELOWLEFT:
    case CTRLLABEL_BELOWRIGHT: return Side::Below;
    case CTRLLABEL_CENTER:
    case CTRLLABEL_CENTERLEFT:
    case CTRLLABEL_CENTERRIGHT: return Side::Over;
    default: return Side::Beside;
  }
}

// The label's width and height are used only when this is true; without a label view they take no
// room whatever they hold.
bool hasLabel(const CtrlHandle *child) { return child->labelview != nullptr; }

// The visible children, and how many spacings they bring: one after every
// visible child that has a successor in the list, visible or not.
struct Children {
  std::vector<CtrlHandle *> visible;
  int32_t spacings = 0;
};

// For A, B and a hidden C after them, visible holds A and B but spacings is 2, because B still has
// a successor. The minimum and the placement both use this count, so the room after B is reserved
// and stays empty.
Children visibleChildren(const CtrlHandle *group) {
  Children children;
  forEachChild(group, [&](CtrlHandle *child) {
    if (hidden(child)) return;
    children.visible.push_back(child);
    if (TV_NextNode(child)) ++children.spacings;
  });
  return children;
}

// A share of `extra` by `weight` of `total`; nothing when the total is 0
// (every growable child has a minimum of 0), where the division has no value.
int32_t share(int32_t size, int32_t extra, int32_t total) {
  // The product is 64 bits wide so that large sizes cannot overflow before the division. With size
  // 50, extra 31 and total 120 the result is 12; with extra -31 it is -12, so a growable child
  // shrinks when room is short. Pixels lost to truncation are given to nobody.
  return total == 0 ? 0 : static_cast<int32_t>(int64_t{size} * extra / total);
}

struct Outer {
  int32_t width, height;
};

// Reads the child's minimum size, so it is meaningful only after the child has been measured.
Outer outerOf(Group &group, CtrlHandle *child) {
  Outer outer{};
  calclabelpos(&group.common, child, &outer.width, &outer.height);
  return outer;
}

// Computes the minimum sizes of the visible children and takes their
// growth flags.
void measureChildren(CtrlHandle *group, const Children &children) {
  // The flags are cleared first so that they describe the children visible now; a child that was
  // hidden since the last pass no longer makes the group growable.
  group->flags &= ~(CTRLFLAG_SIZEX | CTRLFLAG_SIZEY);
  for (CtrlHandle *child : children.visible) {
    // The child is measured before its flags are read, because a child that is itself a group
    // works out its own growth flags during its minimum-size pass.
    CTRL_CalculateMinSize(child);
    group->flags |= child->flags & (CTRLFLAG_SIZEX | CTRLFLAG_SIZEY);
  }
}

bool isButton(const CtrlHandle *child) { return child->kind == CTRLKIND_BUTTON || child->kind == CTRLKIND_HELP; }

// ------------------------------------------------------------ grid tracks

struct Grid {
  // The destructor frees both arrays, so a Grid must not be copied, and whoever passes the arrays
  // on has to clear the pointers first, as buildgridarray() does.
  GridTrack *columns = nullptr, *rows = nullptr;
  // Both ranges are half open: c0 is the first column and c1 the one after the last, in the
  // children's own grid numbers, which need not start at 0.
  int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  ~Grid() {
    TV_MFree(columns);
    TV_MFree(rows);
  }
  // Track c of the range; entry 0 is the one in front of the first.
  GridTrack &column(int32_t c) { return columns[c - c0 + 1]; }
  // With r0 = 2, row 2 is entry 1 and row 1 is entry 0. The array has r1 - r0 + 1 entries, so r
  // may run from r0 - 1 to r1 - 1.
  GridTrack &row(int32_t r) { return rows[r - r0 + 1]; }
};

// Raises a span of tracks to `need` (with the spacing after it, `withSpacing`),
// giving a fresh span's empty tracks equal parts and growing a filled one in
// proportion; the growth each track takes beyond what the control itself
// needs becomes its weight.
void fitSpan(GridTrack *first, int32_t count, int32_t need, int32_t withSpacing, bool grows, bool columns) {
  // These totals are taken before anything is changed: the choice between filling empty tracks and
  // stretching filled ones depends on the span as the earlier children left it.
  int32_t total = 0, zeros = 0, growSum = 0;
  bool growing = false;
  for (int32_t i = 0; i < count; ++i) {
    total += first[i].size;
    zeros += first[i].size == 0 ? 1 : 0;
    if (first[i].grow) {
      growing = true;
      growSum += first[i].size;
    }
  }
  // A growable child marks tracks only when its span has no growing one yet. If some tracks are
  // still empty, just those are marked, so tracks already sized by other children stay fixed. This
  // comes before the early return below, since a child that already fits must still make its
  // tracks grow.
  if (!growing && grows)
    for (int32_t i = 0; i < count; ++i)
      if (zeros == 0 || first[i].size == 0) first[i].grow = 1;
  // `growing` still tells how the span stood before the loop above, so a span marked only now is
  // measured by all its tracks.
  const int32_t known = columns && growing ? growSum : total;
  if (total >= withSpacing) return;
  // Weights are limited to what the control itself needs, so the spacing adds to the size but not
  // to the weight. One empty track with need 100 and 106 with spacing gets size 106 and weight
  // 100.
  int32_t left = std::max(need - known, 0);
  for (int32_t i = 0; i < count; ++i) {
    GridTrack &track = first[i];
    if (zeros > 0) {
      if (track.size != 0) continue;
      // Two empty tracks with need 101 and 107 with spacing get 107 / 2 = 53 each, the odd pixel
      // being dropped. Their weights are 53 and then the remaining 48, which together make the
      // need of 101.
      const int32_t part = (withSpacing - known) / zeros;
      track.size = part;
      track.weight = std::min(part, left);
      left = std::max(left - part, 0);
    } else {
      // In a column span that already had a growing track, the fixed tracks keep their size; in
      // rows every track of the span is stretched.
      if (columns && growing && !track.grow) continue;
      if (known == 0) continue;
      // Tracks of 40 and 60 raised to 150 become 40 * 150 / 100 = 60 and 90. Their weights rise by
      // the 20 and 30 they gained, as long as `left` still covers it.
      const int32_t grown = static_cast<int32_t>(int64_t{track.size} * withSpacing / known);
      const int32_t gained = std::min(grown - track.size, left);
      track.weight += gained;
      track.size = grown;
      left = std::max(left - gained, 0);
    }
  }
}

// Gives each label the track next to its child. This runs before spanTracks() so that a wider
// child crossing such a track finds it filled and does not count it as empty. A child at column 1
// with a label 60 wide and a gap of 6 raises column 0 to at least 66. The indices are valid
// because buildgridarray() has already widened the range for every label.
void labelTracks(Grid &grid, const std::vector<CtrlHandle *> &children, const Spacing &sp) {
  for (CtrlHandle *child : children) {
    if (!hasLabel(child)) continue;
    const int32_t across = child->labelwidth + sp.gx, down = child->labelheight + sp.gy;
    switch (sideOf(positionOf(child))) {
      case Side::Beside:
        grid.column(child->gridleft - 1).size = std::max(grid.column(child->gridleft - 1).size, across);
        break;
      case Side::Right:
        grid.column(child->gridright).size = std::max(grid.column(child->gridright).size, across);
        break;
      case Side::Above: grid.row(child->gridtop - 1).size = std::max(grid.row(child->gridtop - 1).size, down); break;
      case Side::Below: grid.row(child->gridbottom).size = std::max(grid.row(child->gridbottom).size, down); break;
      case Side::Over: break;
    }
  }
}

// For these positions the label shares the child's own columns, so they must be at least as wide
// as the label; spanTracks() asks this for the width and raisesRow() for the height.
bool raisesColumn(uint16_t position) { return position >= 3 && position <= 8; }
bool raisesRow(uint16_t position) { return position == 1 || position == 2 || (position >= 12 && position <= 15); }

void spanTracks(Grid &grid, const std::vector<CtrlHandle *> &children, const Spacing &sp) {
  const int32_t longest = std::max(grid.c1 - grid.c0, grid.r1 - grid.r0);
  // Short spans go first, so that children in a single track settle its size and longer spans only
  // add what is still lacking. One loop serves both directions, hence the longer of the two
  // ranges. A child whose span is 0 or negative matches no round and raises no track.
  for (int32_t span = 1; span <= longest; ++span) {
    for (CtrlHandle *child : children) {
      const uint16_t position = positionOf(child);
      const int32_t labelWidth = hasLabel(child) ? child->labelwidth : 0;
      const int32_t labelHeight = hasLabel(child) ? child->labelheight : 0;
      if (child->gridright - child->gridleft == span) {
        const int32_t need = raisesColumn(position) ? std::max(child->minwidth, labelWidth) : child->minwidth;
        // The spacing becomes part of the track unless the child reaches the last column;
        // placeGrid() takes the same amount off the child's width again.
        fitSpan(&grid.column(child->gridleft), span, need, child->gridright < grid.c1 ? need + sp.sx : need,
                (child->flags & CTRLFLAG_SIZEX) != 0, true);
      }
      if (child->gridbottom - child->gridtop == span) {
        const int32_t need = raisesRow(position) ? std::max(child->minheight, labelHeight) : child->minheight;
        fitSpan(&grid.row(child->gridtop), span, need, child->gridbottom < grid.r1 ? need + sp.sy : need,
                (child->flags & CTRLFLAG_SIZEY) != 0, false);
      }
    }
  }
}

int32_t sum(const GridTrack *tracks, int32_t count) {
  int32_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += tracks[i].size;
  return total;
}

bool anyGrows(const GridTrack *tracks, int32_t count) {
  return std::any_of(tracks, tracks + count, [](const GridTrack &track) { return track.grow != 0; });
}

// The right (bottom) edge of every track from `start`: a growing track
// takes its weight's share of what is free, or an equal share when no
// growing track has a weight.
std::vector<int32_t> edgesOf(const GridTrack *tracks, int32_t count, int32_t start, int32_t available) {
  // Negative when the group is smaller than its tracks; the growing tracks then shrink by their
  // shares and the fixed ones keep their size.
  const int32_t free = available - sum(tracks, count);
  int32_t growers = 0, weights = 0;
  for (int32_t i = 0; i < count; ++i)
    if (tracks[i].grow) ++growers, weights += tracks[i].weight;
  // The result has count + 1 entries: entry i is the left edge of track i and entry i + 1 its
  // right edge. Tracks of 50 (weight 50), 30 (fixed) and 100 (weight 100) in 240 pixels from 0
  // have 60 free, shared as 20 and 40, and give 0, 70, 100, 240.
  std::vector<int32_t> edges{start};
  for (int32_t i = 0; i < count; ++i) {
    int32_t edge = edges.back() + tracks[i].size;
    if (tracks[i].grow) edge += weights ? share(tracks[i].weight, free, weights) : free / growers;
    edges.push_back(edge);
  }
  return edges;
}

// ------------------------------------------------------------ placing labels

void placeLabel(CtrlHandle *child, int32_t x, int32_t y, int32_t width) {
  LOCAL_control_resize(child, child->labelview, x, y, width, child->labelheight + 1);
}

// The top of a label of `labelHeight` beside a span from `top`: level with
// its top or its bottom as the position asks, else in its middle.
int32_t besideTop(uint16_t position, int32_t top, int32_t height, int32_t labelHeight) {
  switch (position) {
    case CTRLLABEL_LEFTABOVE:
    case CTRLLABEL_RIGHTABOVE: return top;
    case CTRLLABEL_LEFTBELOW:
    case CTRLLABEL_RIGHTBELOW: return top + height - labelHeight;
    // A label taller than its control sticks out at both ends: height 20 and label 25 give an
    // offset of -5 / 2 = -2.
    default: return top + (height - labelHeight) / 2;
  }
}

// A label beside or around a child in a row (HBOX, BGROUP): moves the child
// and the running x as the position asks. `bottom` is the row's bottom.
void rowLabel(CtrlHandle *child, int32_t &x, int32_t y0, int32_t height, int32_t bottom, const Spacing &sp) {
  // The caller sets the child's rectangle before this call and hands it on with CTRL_Resize()
  // after it, so the child's fields may still be changed here. The caller then adds only the
  // child's width and the spacing to x; the room for a label at either side has to be added here.
  if (!hasLabel(child)) return;
  const int32_t lw = child->labelwidth, lh = child->labelheight, w = child->width;
  const uint16_t position = positionOf(child);
  switch (sideOf(position)) {
    case Side::Beside:
      placeLabel(child, x + 1, besideTop(position, y0, height, lh), lw);
      // With x = 10, a label 40 wide, a gap of 6, a child 80 wide and a spacing of 8, the label
      // goes to 11, the child to 56 and the next child starts at 144.
      x += lw + sp.gx;
      child->x = x;
      break;
    case Side::Right:
      placeLabel(child, x + w + sp.gx + 1, besideTop(position, y0, height, lh), lw);
      x += lw + sp.gx;
      break;
    case Side::Above:
      placeLabel(child, x + 1, y0, w);
      // In a row the height is shared by all children, so a label above or below takes its room
      // out of the child's height and leaves x alone.
      child->y += lh + sp.gy;
      child->height -= lh + sp.gy;
      break;
    case Side::Below:
      child->height = height - lh - sp.gy;
      placeLabel(child, x + 1, bottom - lh, w);
      break;
    case Side::Over: break;
  }
}

// The counterpart of rowLabel() for columns, with the directions exchanged: a label at the side is
// taken out of the child's width, since all children share the column's width, while one above or
// below moves the running y on. The caller adds the child's height and the spacing afterwards.
void columnLabel(CtrlHandle *child, int32_t x0, int32_t &y, int32_t width, int32_t height, const Spacing &sp) {
  if (!hasLabel(child)) return;
  const int32_t lw = child->labelwidth, lh = child->labelheight;
  const uint16_t position = positionOf(child);
  switch (sideOf(position)) {
    case Side::Beside:
      placeLabel(child, x0 + 1, besideTop(position, y, height, lh), lw);
      child->x += lw + sp.gx;
      child->width -= lw + sp.gx;
      break;
    case Side::Right:
      // The label is set against the right edge of the column, so right-hand labels of different
      // widths end at the same line.
      child->width = width - lw - sp.gx;
      placeLabel(child, x0 + 1 + width - lw, besideTop(position, y, height, lh), lw);
      break;
    case Side::Above:
      placeLabel(child, x0 + 1, y, width);
      y += lh + sp.gy;
      child->y = y;
      break;
    case Side::Below:
      placeLabel(child, x0 + 1, y + height + sp.gy, width);
      // The label is placed from the old y, which is still the child's top; only then is its room
      // added for the next child.
      y += lh + sp.gy;
      break;
    case Side::Over: break;
  }
}

// Unlike the row and column versions this leaves the child's rectangle alone: the label lies
// outside it, in the neighbouring track that labelTracks() sized. A child at x 66 with a label 60
// wide and a gap of 6 gets its label at 1.
void gridLabel(CtrlHandle *child, const Spacing &sp) {
  if (!hasLabel(child)) return;
  const int32_t lw = child->labelwidth, lh = child->labelheight;
  const int32_t x = child->x, y = child->y, w = child->width, h = child->height;
  const int32_t beside = x - lw - sp.gx + 1, right = x + w + sp.gx + 1;
  const int32_t above = y - lh - sp.gy, below = y + h + sp.gy;
  switch (positionOf(child)) {
    case CTRLLABEL_LEFTABOVE: placeLabel(child, beside, y, lw); break;
    case CTRLLABEL_LEFTBELOW: placeLabel(child, beside, y + h - lh, lw); break;
    case CTRLLABEL_RIGHT: placeLabel(child, right, y + (h - lh) / 2, lw); break;
    case CTRLLABEL_RIGHTABOVE: placeLabel(child, right, y, lw); break;
    case CTRLLABEL_RIGHTBELOW: placeLabel(child, right, y + h - lh, lw); break;
    case CTRLLABEL_ABOVE: placeLabel(child, x + (w - lw) / 2 + 1, above, lw); break;
    case CTRLLABEL_ABOVELEFT: placeLabel(child, x + 1, above, lw); break;
    case CTRLLABEL_ABOVERIGHT: placeLabel(child, x + w - lw + 1, above, lw); break;
    case CTRLLABEL_BELOW: placeLabel(child, x + (w - lw) / 2 + 1, below, lw); break;
    case CTRLLABEL_BELOWLEFT: placeLabel(child, x + 1, below, lw); break;
    case CTRLLABEL_BELOWRIGHT: placeLabel(child, x + w - lw + 1, below, lw); break;
    case CTRLLABEL_CENTER:
    case CTRLLABEL_CENTERLEFT:
    case CTRLLABEL_CENTERRIGHT: break;
    default: placeLabel(child, beside, y + (h - lh) / 2, lw); break;
  }
}

void setRect(CtrlHandle *child, int32_t x, int32_t y, int32_t width, int32_t height) {
  child->x = x;
  child->y = y;
  child->width = width;
  child->height = height;
}

// ------------------------------------------------------------ minimum sizes

void minimumOfRow(Group &group, const Children &children, int32_t titleHeight) {
  // Widths add up and the tallest child, label included, sets the height. The spacing count comes
  // from visibleChildren(), the same one placeRow() subtracts.
  const Spacing sp = spacingOf(group);
  int32_t width = sp.sx * children.spacings, height = 0;
  for (CtrlHandle *child : children.visible) {
    const Outer outer = outerOf(group, child);
    width += outer.width;
    height = std::max(height, outer.height);
  }
  group.common.minwidth = width + 2 * sp.mx;
  group.common.minheight = height + titleHeight + 2 * sp.my;
}

void minimumOfColumn(Group &group, const Children &children, int32_t titleHeight) {
  const Spacing sp = spacingOf(group);
  int32_t width = 0, height = sp.sy * children.spacings;
  for (CtrlHandle *child : children.visible) {
    const Outer outer = outerOf(group, child);
    width = std::max(width, outer.width);
    height += outer.height;
  }
  group.common.minwidth = width + 2 * sp.mx;
  group.common.minheight = height + titleHeight + 2 * sp.my;
}

void minimumOfGrid(Group &group, int32_t titleHeight) {
  const Spacing sp = spacingOf(group);
  int32_t width = 0, height = 0;
  Grid grid;
  // The second argument is 0 because minimumSize() has just measured the children. On failure,
  // which includes a group without visible children, the minimum is only the margins and the
  // title.
  if (buildgridarray(&group.common, 0, &grid.columns, &grid.c0, &grid.c1, &grid.rows, &grid.r0, &grid.r1)) {
    const int32_t columns = grid.c1 - grid.c0, rows = grid.r1 - grid.r0;
    // The arrays start with the entry in front of the first track, so the real tracks begin one
    // further on.
    width = sum(grid.columns + 1, columns);
    height = sum(grid.rows + 1, rows);
    if (anyGrows(grid.columns + 1, columns)) group.common.flags |= CTRLFLAG_SIZEX;
    if (anyGrows(grid.rows + 1, rows)) group.common.flags |= CTRLFLAG_SIZEY;
  }
  group.common.minwidth = width + 2 * sp.mx;
  group.common.minheight = height + titleHeight + 2 * sp.my;
}

// Buttons share one width, at least the table's and at least the widest
// button's (with its label, or without it when placing); the others keep
// theirs, with their labels.
struct ButtonRow {
  // count is the number of buttons sharing `width`, others the summed outer widths of the
  // remaining children, and growTotal the summed minimum widths of all growable children, buttons
  // among them.
  int32_t width = 0, count = 0, others = 0, growTotal = 0;
};

ButtonRow buttonRow(Group &group, const Children &children, bool withLabels) {
  ButtonRow row;
  row.width = spacingOf(group).bw;
  for (CtrlHandle *child : children.visible) {
    const int32_t outer = outerOf(group, child).width;
    if (isButton(child)) {
      // The minimum reserves room for a button's label; when placing, the shared width is that of
      // the button alone, since rowLabel() adds the label's room itself.
      row.width = std::max(row.width, withLabels ? outer : child->minwidth);
      ++row.count;
    } else {
      row.others += outer;
    }
    if (child->flags & CTRLFLAG_SIZEX) row.growTotal += child->minwidth;
  }
  return row;
}

void minimumOfButtons(Group &group, const Children &children) {
  const Spacing sp = spacingOf(group);
  const ButtonRow row = buttonRow(group, children, true);
  int32_t height = 0;
  for (CtrlHandle *child : children.visible) height = std::max(height, outerOf(group, child).height);
  group.common.minwidth = row.width * row.count + row.others + sp.bs * children.spacings;
  // The room above the buttons is ba - sy, the same offset placeButtons() starts at: with ba 20,
  // sy 8 and buttons 24 high the row needs 36 and the buttons begin 12 down. Margins and a title
  // play no part in a button row.
  group.common.minheight = sp.ba + height - sp.sy;
}

// The children are measured first because every branch builds on their minimum sizes and, for the
// grid, their growth flags. The default branch is the button row.
uintptr_t minimumSize(Group &group) {
  CtrlHandle *control = &group.common;
  const Children children = visibleChildren(control);
  measureChildren(control, children);
  const int32_t titleHeight = getlabelh(control);
  switch (control->kind) {
    case CTRLKIND_HBOX: minimumOfRow(group, children, titleHeight); break;
    case CTRLKIND_VBOX: minimumOfColumn(group, children, titleHeight); break;
    case CTRLKIND_GRID: minimumOfGrid(group, titleHeight); break;
    default: minimumOfButtons(group, children); break;
  }
  return 0;
}

// ------------------------------------------------------------ placing

void placeRow(Group &group, const Children &children, int32_t titleHeight) {
  const CtrlHandle &c = group.common;
  const Spacing sp = spacingOf(group);
  const int32_t x0 = c.x + sp.mx, y0 = c.y + sp.my + titleHeight;
  const int32_t height = c.height - titleHeight - 2 * sp.my, width = c.width - 2 * sp.mx;
  // What is left after all outer widths and spacings goes to the growable children by minimum
  // width. In 300 pixels with one spacing of 10, growable minimums of 50 and 100 leave 140, shared
  // as 46 and 93; the widths become 96 and 193 and one pixel stays unused.
  int32_t extra = width - sp.sx * children.spacings, weights = 0;
  for (CtrlHandle *child : children.visible) {
    extra -= outerOf(group, child).width;
    if (child->flags & CTRLFLAG_SIZEX) weights += child->minwidth;
  }
  int32_t x = x0;
  for (CtrlHandle *child : children.visible) {
    int32_t w = child->minwidth;
    if (child->flags & CTRLFLAG_SIZEX) w += share(child->minwidth, extra, weights);
    setRect(child, x, y0, w, height);
    // The label may move and shrink the child and push x on, so it has to be settled before
    // CTRL_Resize() uses the rectangle and before x moves to the next child.
    rowLabel(child, x, y0, height, y0 + height, sp);
    CTRL_Resize(child);
    x += w + sp.sx;
  }
}

void placeColumn(Group &group, const Children &children, int32_t titleHeight) {
  const CtrlHandle &c = group.common;
  const Spacing sp = spacingOf(group);
  const int32_t x0 = c.x + sp.mx, width = c.width - 2 * sp.mx;
  int32_t y = c.y + sp.my + titleHeight;
  // The label's room is part of the outer height taken off here, but the shares go by the child's
  // own minimum height, so a label does not make its child grow faster.
  int32_t extra = c.height - titleHeight - 2 * sp.my - sp.sy * children.spacings, weights = 0;
  for (CtrlHandle *child : children.visible) {
    extra -= outerOf(group, child).height;
    if (child->flags & CTRLFLAG_SIZEY) weights += child->minheight;
  }
  for (CtrlHandle *child : children.visible) {
    int32_t h = child->minheight;
    if (child->flags & CTRLFLAG_SIZEY) h += share(child->minheight, extra, weights);
    setRect(child, x0, y, width, h);
    columnLabel(child, x0, y, width, h, sp);
    CTRL_Resize(child);
    y += h + sp.sy;
  }
}

void placeGrid(Group &group, const Children &children, int32_t titleHeight) {
  CtrlHandle &c = group.common;
  const Spacing sp = spacingOf(group);
  Grid grid;
  // The tracks are built anew on each placing from the children's last minimum sizes. Without
  // tracks nothing is placed and the children keep their rectangles.
  if (!buildgridarray(&c, 0, &grid.columns, &grid.c0, &grid.c1, &grid.rows, &grid.r0, &grid.r1)) return;
  const std::vector<int32_t> across = edgesOf(grid.columns + 1, grid.c1 - grid.c0, c.x + sp.mx, c.width - 2 * sp.mx);
  const std::vector<int32_t> down =
      edgesOf(grid.rows + 1, grid.r1 - grid.r0, c.y + sp.my + titleHeight, c.height - titleHeight - 2 * sp.my);
  auto edge = [](const std::vector<int32_t> &edges, int32_t index) {
    // The clamp keeps an index outside the tracks, such as that of a child whose grid coordinates
    // are out of order, on the first or last edge.
    return edges[static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(edges.size()) - 1))];
  };
  for (CtrlHandle *child : children.visible) {
    const int32_t x = edge(across, child->gridleft - grid.c0), y = edge(down, child->gridtop - grid.r0);
    int32_t w = edge(across, child->gridright - grid.c0) - x, h = edge(down, child->gridbottom - grid.r0) - y;
    // Takes off the spacing that spanTracks() put into the track: a track of 106 with a spacing of
    // 6 leaves the child 100. A child at the last column has none to give back.
    if (child->gridright < grid.c1) w -= sp.sx;
    if (child->gridbottom < grid.r1) h -= sp.sy;
    setRect(child, x, y, w, h);
    gridLabel(child, sp);
    CTRL_Resize(child);
  }
}

// A help button that comes first stays at the left; the rest is pushed to the
// right edge unless a child can grow and takes the room.
void placeButtons(Group &group, const Children &children) {
  const CtrlHandle &c = group.common;
  const Spacing sp = spacingOf(group);
  const ButtonRow row = buttonRow(group, children, false);
  const int32_t rest = c.width - row.others - sp.bs * children.spacings - row.count * row.width;
  const int32_t y = c.y + sp.ba - sp.sy, height = c.height - (sp.ba - sp.sy);
  // Without a growable child the whole rest becomes one gap. A row 400 wide with a help button and
  // two buttons of 80, spaced by 10, has a rest of 140: the help button stays at 0, the buttons
  // stand at 230 and 320 and end at 400.
  int32_t pending = row.growTotal == 0 ? rest : 0;
  int32_t x = c.x;
  for (CtrlHandle *child : children.visible) {
    int32_t w = row.width;
    if (child->kind != CTRLKIND_HELP) {
      x += pending;
      pending = 0;
      if (child->kind != CTRLKIND_BUTTON) w = child->minwidth;
    }
    if (child->flags & CTRLFLAG_SIZEX) w += share(w, rest, row.growTotal);
    setRect(child, x, y, w, height);
    rowLabel(child, x, y, height, c.y + c.height, sp);
    CTRL_Resize(child);
    // A leading help button has not used the pending gap, so it is added after it here; clearing
    // it makes sure the gap appears only once in the row.
    x += w + pending + sp.bs;
    pending = 0;
  }
}

uintptr_t place(Group &group) {
  CtrlHandle *control = &group.common;
  // Both branches end at the same bottom edge, y + height + 1; an icon title only starts the
  // group's view 4 pixels lower. The group's own view is set before its children are placed.
  if (group.titleicon)
    LOCAL_control_resize(control, nullptr, control->x, control->y + 4, control->width + 1, control->height - 3);
  else
    LOCAL_control_resize(control, nullptr, control->x, control->y, control->width + 1, control->height + 1);
  const Children children = visibleChildren(control);
  const int32_t titleHeight = getlabelh(control);
  switch (control->kind) {
    case CTRLKIND_HBOX: placeRow(group, children, titleHeight); break;
    case CTRLKIND_VBOX: placeColumn(group, children, titleHeight); break;
    case CTRLKIND_GRID: placeGrid(group, children, titleHeight); break;
    default: placeButtons(group, children); break;
  }
  return 0;
}

// ------------------------------------------------------------ the class

void takeChildren(Group &group, List *children) {
  CtrlHandle *control = &group.common;
  control->children = children;
  // Cleared so that the flags come from this list alone; a button row keeps its flags here and
  // gets them in measureChildren().
  if (titledKind(control->kind)) control->flags &= ~(CTRLFLAG_SIZEX | CTRLFLAG_SIZEY);
  host::Window *home = host::ViewWindow(viewOf(control));
  forEachChild(control, [&](CtrlHandle *child) {
    child->parent = control;
    if (titledKind(control->kind)) control->flags |= child->flags & (CTRLFLAG_SIZEX | CTRLFLAG_SIZEY);
    // The children's views, with everything below them, move to the window the group's view is in.
    // That view must therefore exist before the children arrive, which is why create() makes it
    // before calling set().
    recursive_addsubview(home, child);
  });
}

void setTitle(Group &group, const char *text) {
  TV_FreeString(group.title);
  // The group owns this copy and frees it on the next title or in destroy(). The host control gets
  // the text as it was passed in.
  group.title = fixlabelstring(group.common.app, text, nullptr);
  host::SetControlText(viewOf(&group.common), text);
}

uintptr_t set(Group &group, const TagItem *tags) {
  CtrlHandle *control = &group.common;
  // The common attributes are applied first; the ignore list names the label tags that a group
  // handles itself in the loop below.
  set_ctrlhandle_attrA(control, tags, controls::kGroupIgnore);
  const bool titled = titledKind(control->kind);
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case CTRLATTR_LabelIcon:
        if (!titled) break;
        group.titleicon = reinterpret_cast<RsrcIcon *>(item->ti_Data);
        // The view's text becomes a single blank, as the title is then the icon that
        // layout_event_callback() draws.
        host::SetControlText(viewOf(control), " ");
        break;
      case CTRLATTR_Children:
        if (item->ti_Data) takeChildren(group, reinterpret_cast<List *>(item->ti_Data));
        break;
      case CTRLATTR_Label:
        if (titled) setTitle(group, reinterpret_cast<const char *>(item->ti_Data));
        break;
      default: break;
    }
  }
  return 0;
}

uintptr_t create(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Group));
  if (!control) return 0;
  apphandle app = control->app;
  const uint16_t kind = control->kind;
  Group &group = *groupOf(control);
  const auto style = static_cast<uint16_t>(tagData(tags, CTRLATTR_Style, 0));
  group.spacingstyle = static_cast<uint16_t>(tagData(tags, CTRLATTR_SpacingStyle, 0));
  group.table = controls::spacingOf(tags);
  // Any nonzero value here switches both margins off in spacingOf(); how large it is makes no
  // difference.
  group.marginless = style & 0x000F;
  group.highlight = style & RSRCGROUP_HIGHLIGHT ? 1 : 0;
  // A text title is the desktop's group frame; an icon title is drawn here.
  const bool framed = titledKind(kind) && tagData(tags, CTRLATTR_Label, 0) && !tagData(tags, CTRLATTR_LabelIcon, 0);
  // The kind of view is chosen once, at creation: a label set later changes the text but not the
  // view's kind. The size of 500 by 500 is only a start, as place() sets the real one.
  if (!controls::makeView(control, framed ? host::ControlKind::Frame : host::ControlKind::Panel, 500, 500)) {
    // No title has been copied yet, so releasing the common part and the node is enough.
    controls::release(control);
    return 0;
  }
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  set(group, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroy(Group &group) {
  // The record goes with release(), so the title's pointer is saved first and freed afterwards.
  char *title = group.title;
  controls::release(&group.common);
  TV_FreeString(title);
}

uintptr_t get(Group &group, uint32_t tag) {
  // The title stays the group's property; the pointer is good until the next title is set or the
  // group is destroyed.
  if (tag == CTRLATTR_Label) return reinterpret_cast<uintptr_t>(group.title);
  if (tag == CTRLATTR_LabelIcon) return reinterpret_cast<uintptr_t>(group.titleicon);
  return controls::commonAttr(&group.common, tag);
}

void strokeRect(cairo_t *cr, double grey, double x, double y, double width, double height) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_set_line_width(cr, 1);
  // Cairo centres a line on its path, so the half pixel makes a line of width 1 fill whole pixels.
  // A width of 100 runs from 0.5 to 99.5 and covers pixels 0 to 99.
  cairo_rectangle(cr, x + 0.5, y + 0.5, width - 1, height - 1);
  cairo_stroke(cr);
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dolayout(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  // Creation is served before the cast below, because the Group record comes into being only in
  // create(). Its message still needs a control to pass the check above.
  if (msg->operation == CTRLOP_CREATE) return create(*msg);
  Group &group = *groupOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroy(group); return 0;
    case CTRLOP_GET: return get(group, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return set(group, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL: return 1;
    case CTRLOP_MINSIZE: return minimumSize(group);
    case CTRLOP_PLACE: return place(group);
    default: return 0;
  }
}

// Builds the tracks of a grid's visible children. With 1 the caller owns both arrays and frees
// them with TV_MFree(); with 0 both pointers are NULL, unless an argument check failed. A nonzero
// `compute` measures the children first; otherwise their minimum sizes must be up to date.
int32_t buildgridarray(CtrlHandle *group, int32_t compute, GridTrack **columns, int32_t *firstcolumn,
                       int32_t *columnend, GridTrack **rows, int32_t *firstrow, int32_t *rowend) {
  if (!group || !columns || !rows) return 0;
  *columns = *rows = nullptr;
  const Children children = visibleChildren(group);
  // The starting values form an empty range, so a group without visible children fails the test
  // below. Grid coordinates have to stay under 1000 for the minimum to be found.
  int32_t c0 = 1000, r0 = 1000, c1 = 0, r1 = 0;
  for (CtrlHandle *child : children.visible) {
    if (compute) CTRL_CalculateMinSize(child);
    c0 = std::min<int32_t>(c0, child->gridleft);
    r0 = std::min<int32_t>(r0, child->gridtop);
    c1 = std::max<int32_t>(c1, child->gridright);
    r1 = std::max<int32_t>(r1, child->gridbottom);
    if (!hasLabel(child)) continue;
    // A label needs a track beside its child, so the range grows by one where the child lies at
    // the border. A child from column 1 to 3 with a label at its left gives c0 = 0 and c1 = 3:
    // three tracks, four entries.
    switch (sideOf(positionOf(child))) {
      case Side::Right: c1 = std::max(c1, child->gridright + 1); break;
      case Side::Above: r0 = std::min(r0, child->gridtop - 1); break;
      case Side::Below: r1 = std::max(r1, child->gridbottom + 1); break;
      case Side::Over: break;
      default: c0 = std::min(c0, child->gridleft - 1); break;
    }
  }
  if (c1 <= c0 || r1 <= r0) return 0;
  Grid grid;
  grid.c0 = c0, grid.c1 = c1, grid.r0 = r0, grid.r1 = r1;
  // labelTracks() and fitSpan() read sizes, weights and growth without setting them first, so this
  // relies on the memory coming zero-filled.
  grid.columns = static_cast<GridTrack *>(TV_MAlloc(group->app, sizeof(GridTrack) * static_cast<size_t>(c1 - c0 + 1)));
  grid.rows = static_cast<GridTrack *>(TV_MAlloc(group->app, sizeof(GridTrack) * static_cast<size_t>(r1 - r0 + 1)));
  // If only one allocation succeeded, the local Grid frees it on the way out.
  if (!grid.columns || !grid.rows) return 0;
  const Spacing sp = spacingOf(*groupOf(group));
  labelTracks(grid, children.visible, sp);
  spanTracks(grid, children.visible, sp);
  *columns = std::exchange(grid.columns, nullptr);
  *rows = std::exchange(grid.rows, nullptr);
  if (firstcolumn) *firstcolumn = c0;
  if (columnend) *columnend = c1;
  if (firstrow) *firstrow = r0;
  if (rowend) *rowend = r1;
  return 1;
}

// The room a child takes with its label. A child of 80 by 20 with a label of 40 by 25 and gaps of
// 6 and 4 takes 126 by 25 with the label at a side and 80 by 49 with it above or below. A label
// over the child adds nothing. Either result pointer may be NULL.
void calclabelpos(CtrlHandle *group, CtrlHandle *child, int32_t *width, int32_t *height) {
  if (!group || !child) return;
  const Spacing sp = spacingOf(*groupOf(group));
  int32_t w = child->minwidth, h = child->minheight;
  if (hasLabel(child)) {
    switch (sideOf(positionOf(child))) {
      case Side::Over: break;
      case Side::Above:
      case Side::Below:
        w = std::max(w, child->labelwidth);
        h += child->labelheight + sp.gy;
        break;
      default:
        w += child->labelwidth + sp.gx;
        h = std::max(h, child->labelheight);
        break;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
}

int32_t getlabelh(CtrlHandle *group) {
  if (!group || !titledKind(group->kind)) return 0;
  const Group &g = *groupOf(group);
  if (g.titleicon) {
    RsrcIconImage *image = TV_GetIconItem(group->app, g.titleicon);
    // An icon without an image takes no title room, so the contents start at the top margin.
    return image ? image->height + 4 : 0;
  }
  int32_t height = 0;
  // The text is measured with the group's own view, so the title height follows the font set on
  // it.
  calcstringsize(group, group->view, g.title, nullptr, &height, 0);
  return height;
}

void recursive_addsubview(void *window, CtrlHandle *control) {
  auto *home = static_cast<host::Window *>(window);
  if (!control || !home) return;
  host::MoveView(viewOf(control), home);
  host::MoveView(static_cast<host::View *>(control->labelview), home);
  host::MoveView(controls::companionOf(control), home);
  // Hidden children move too, so that a child shown later is already in the right window.
  forEachChild(control, [home](CtrlHandle *child) { recursive_addsubview(home, child); });
}

// Views live in a window; taken out of one they wait in the parking window.
void recursive_removesubview(CtrlHandle *control) { recursive_addsubview(host::ParkingWindow(), control); }

// Draws the highlight and the icon title of a titled group in its view's own coordinates, from 0,
// 0. Returns 1 when it drew something; a group with a plain text title gives 0.
int32_t layout_event_callback(CtrlHandle *group, void *context) {
  auto *cr = static_cast<cairo_t *>(context);
  if (!group || !cr || !titledKind(group->kind)) return 0;
  const Group &g = *groupOf(group);
  const host::Rect frame = host::ViewFrame(viewOf(group));
  const double width = frame.width, height = frame.height;
  cairo_save(cr);
  if (g.highlight) {
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    strokeRect(cr, 0.5, 0, 0, width, height);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Fills the pixel row just inside the top border with white, using the line width of 1 that
    // strokeRect() left set.
    cairo_move_to(cr, 0, 1.5);
    cairo_line_to(cr, width, 1.5);
    cairo_stroke(cr);
  }
  if (g.titleicon) {
    strokeRect(cr, 0.6, 0, 18, width, height - 18);
    // Drawn after the frame, so that the icon lies on top where the two meet.
    draw_icon(group->app, cr, g.titleicon, 0, 12, 0, 0, group->flags & CTRLFLAG_DISABLED ? 1 : 0);
  }
  cairo_restore(cr);
  return g.highlight || g.titleicon ? 1 : 0;
}
