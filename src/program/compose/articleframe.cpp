// Article frames as composition and drawing see them: the free segments of
// a container's free area at a line's height in its columns, the column
// edges, and the drawing of a frame's text with the overflow marker.
#include <algorithm>
#include <cstdlib>

#include "common/common.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kShapeDPI = 266;
constexpr COORD kCoordPerInch = 1828800;
// Without a baseline grid a line that finds no room moves down a pixel.
constexpr COORD kPixelStep = 6875;
constexpr uint32_t kTagFormat = 0x80000002u, kTagColumn = 0x80000003u, kTagGrid = 0x80000004u,
                   kTagLeftIndent = 0x80000005u, kTagRightIndent = 0x80000006u;
constexpr uint32_t kOverset = 0x1;
// The overflow marker: its icon in its own colours, drawn with its top-left
// corner this many output units left of the frame's bottom-right corner.
constexpr uint16_t kOverflowIcon = 274;
constexpr int32_t kOwnColours = -1;
constexpr int16_t kMarkerOffset = 10;
constexpr uint32_t kOutputDraw = 0x80000008u;
constexpr uint32_t kMarkerPen = 0x2000000;

int32_t px(int64_t value) { return mulDivCOORD(value, kShapeDPI, kCoordPerInch); }
COORD coord(int32_t pixels) { return mulDivCOORD(pixels, kCoordPerInch, kShapeDPI); }

// The container the view was made for, which it carries beside the
// container's position; found by the position when it carries none.
Container *containerOf(const ContainerView *view) {
  auto *article = static_cast<Article *>(view->ownerdata[1]);
  if (!article) return nullptr;
  const auto position = static_cast<int32_t>(reinterpret_cast<intptr_t>(view->ownerdata[2]));
  if (auto *carried = static_cast<Container *>(view->ownerdata[0]); carried && carried->position == position)
    return carried;
  return static_cast<Container *>(TV_FindNodePos(article->containers, position));
}

// The free spans over a band of pixel rows, from the container's cache
// when it holds that band.
int32_t spansOver(Container *container, int32_t top, int32_t bottom) {
  if (container->spantop != top || container->spanbottom != bottom) {
    container->spancount = TVD_GetShapeRect(container->shape, top, bottom, container->spans);
    container->spantop = top;
    container->spanbottom = bottom;
  }
  return container->spancount / 2;
}

// The next line top from `top`: the first grid step not above the line's
// bottom, or the bottom itself without a grid.
COORD nextTop(COORD top, COORD height, COORD grid) {
  if (grid <= 0) return saturateAboveMarks(static_cast<int64_t>(top) + height);
  const int64_t steps = (std::max<int64_t>(height, 0) + grid - 1) / grid;
  return saturateAboveMarks(top + steps * grid);
}

ColumnMargins marginsOf(const Container *container) {
  return container->marginsused ? *container->marginsused : ColumnMargins{};
}

// The pixel limits of a column for the line being placed: left and right
// within the indents, top and bottom within the margins.
struct Limits {
  int32_t left, right, top, bottom;
};

Limits limitsOf(const Container *container, uint16_t column, COORD indent, COORD rightIndent) {
  COORD l = 0, r = 0;
  columnEdges(container, column, &l, &r);
  const ColumnMargins margins = marginsOf(container);
  const CBBox &box = container->textbox;
  Limits limits{px(int64_t{indent} + l + margins.left), px(int64_t{r} - rightIndent - margins.right),
                px(int64_t{box.top} + margins.top), px(int64_t{box.bottom} - margins.bottom)};
  if (limits.top < container->pixelbox[1]) ++limits.top;
  return limits;
}

// The line moves to the start of the next row: the row counter goes up,
// the line is as high as its leading and starts a new paragraph top.
void newRow(FormatStruct *f, int32_t left, COORD top) {
  FormatContext &c = f->current;
  c.linex = coord(left);
  ++f->row;
  c.linetop = top;
  c.lineheight = c.leading;
  f->paragraphtop = COORD_UNSET;
}

// The free width at the line's place, moving the line right, down and into
// the next columns until a segment wide enough is found; 0 when the
// container has no more room.
uint32_t freeSegment(const ContainerView *view, const TagItem *tags) {
  const TagItem *formatTag = tagItem(tags, kTagFormat), *gridTag = tagItem(tags, kTagGrid),
                *leftTag = tagItem(tags, kTagLeftIndent), *rightTag = tagItem(tags, kTagRightIndent);
  if (!formatTag || !gridTag || !leftTag || !rightTag) return invalidParameter();
  Container *container = containerOf(view);
  if (!container || !container->shape || !container->spans) return 0;
  auto *f = reinterpret_cast<FormatStruct *>(formatTag->ti_Data);
  FormatContext &c = f->current;
  const auto grid = static_cast<COORD>(static_cast<intptr_t>(gridTag->ti_Data));
  const auto indent = static_cast<COORD>(static_cast<intptr_t>(leftTag->ti_Data));
  const auto rightIndent = static_cast<COORD>(static_cast<intptr_t>(rightTag->ti_Data));
  Limits limits = limitsOf(container, c.column, indent, rightIndent);
  int32_t m = limits.left, l = limits.right;
  const int32_t o = limits.top, t = limits.bottom;
  const COORD least =
      f->tabstate ? 0 : std::min<COORD>(static_cast<COORD>(f->line.minLineLength), coord(std::abs(l - m)) / 2);
  int32_t w = px(c.linex);
  if (c.linex == COORD_UNSET || w < m) {
    c.linex = coord(m);
    w = m;
  }
  int32_t a = px(c.linetop);
  if (c.linetop == COORD_UNSET || a < o) {
    c.linetop = coord(o);
    a = o;
  }
  COORD next = nextTop(c.linetop, c.lineheight, grid);
  COORD width = 0;
  do {
    if (w >= l) {
      newRow(f, m, next);
      a = px(next);
      next = saturateAboveMarks(static_cast<int64_t>(next) + (grid > 0 ? grid : kPixelStep));
      w = m;
    }
    if (px(static_cast<int64_t>(c.linetop) + c.lineheight) > t) {
      if (++c.column >= container->columnsused) return 0;
      limits = limitsOf(container, c.column, indent, rightIndent);
      m = limits.left;
      l = limits.right;
      newRow(f, m, coord(o));
      next = nextTop(c.linetop, c.lineheight, grid);
      a = o;
      w = m;
    }
    const int32_t count = spansOver(container, a, px(static_cast<int64_t>(c.linetop) + c.lineheight));
    const auto *spans = static_cast<const int32_t *>(TV_MHLock(container->spans));
    int32_t i = 0;
    while (i < count && spans[2 * i + 1] <= w) ++i;
    width = 0;
    if (count == 0) {
      c.linex = coord(l);
      w = l;
    } else if (i < count) {
      if (w < spans[2 * i]) {
        w = spans[2 * i];
        c.linex = coord(w);
      }
      width = coord(std::min(spans[2 * i + 1], l)) - c.linex;
    }
    if (width < least) {
      w = i + 1 < count ? std::min(spans[2 * (i + 1)], l) : l;
      c.linex = coord(w);
    }
    TV_MHUnlock(container->spans);
  } while (width < least);
  return static_cast<uint32_t>(std::max<COORD>(width, 0));
}

// A column's edge with the margins applied, as tab stops and alignment
// measure from it.
uintptr_t columnEdge(const ContainerView *view, const TagItem *tags, bool left) {
  const TagItem *columnTag = tagItem(tags, kTagColumn);
  if (!columnTag) return invalidParameter();
  const Container *container = containerOf(view);
  if (!container || !container->shape) return 0;
  COORD l = 0, r = 0;
  columnEdges(container, static_cast<uint16_t>(columnTag->ti_Data), &l, &r);
  const ColumnMargins margins = marginsOf(container);
  const COORD edge =
      left ? saturateAboveMarks(int64_t{l} + margins.left) : saturateAboveMarks(int64_t{r} - margins.right);
  return static_cast<uintptr_t>(static_cast<intptr_t>(edge));
}

// Draws a frame's text after composing the article up to it, and for a
// full redraw the overflow marker of an overset article's last frame.
int32_t drawContainer(TVD_Output *output, void *page, Object *frame, bool quick) {
  Article *article = nullptr;
  Container *container = nullptr;
  if (!output || !VLM_FindArticle2(frame, &article, &container) || !article || !container) return 0;
  VLM_FormatTextContainer(page, article, container);
  ContainerView view{};
  articleView(view, article, container, page);
  PositionStruct *p = VLM_CreatePositionStruct(output, &view);
  if (!p) return 0;
  const int32_t result = quick ? RefreshQLTable(p) : RefreshLTable(p);
  if (!quick) {
    TV_MHFree(container->savedlines);
    container->savedlines = nullptr;
    container->savedlinecount = 0;
    if (container == TV_LastNode(article->containers) && (article->flags & kOverset)) {
      if (auto *draw = reinterpret_cast<DrawHandle *>(TVD_GetOutputAttrTag(output, kOutputDraw)))
        TV_SetForePen(draw, kMarkerPen);
      TVD_DrawIcon(output, kOverflowIcon, kOwnColours, kMarkerOffset, 0, frame->displaybox.right,
                   frame->displaybox.bottom);
    }
  }
  VLM_FreePositionStruct(p);
  return result;
}

}  // namespace

void talvenor::vlm::columnEdges(const Container *container, uint16_t column, COORD *left, COORD *right) {
  const CBBox &box = container->textbox;
  int64_t l = box.left, r = box.left;
  if (const ColumnWidths *widths = container->widthsused) {
    for (uint16_t k = 0; k < column && k < widths->count; ++k)
      l += int64_t{widths->columns[k].width} + widths->columns[k].gutter;
    r = l + (column < widths->count ? widths->columns[column].width : 0);
  } else {
    const int64_t count = std::max<uint16_t>(container->columnsused, 1);
    const int64_t gutter = container->gutterused;
    const int64_t width = (int64_t{box.right} - box.left - gutter * (count - 1)) / count;
    l += column * (width + gutter);
    r = l + width;
  }
  if (left) *left = saturateAboveMarks(l);
  if (right) *right = saturateAboveMarks(r);
}

uintptr_t textstructevent_article(void *target, uint32_t event, const TagItem *tags) {
  const auto *view = static_cast<const ContainerView *>(target);
  if (!view) return 0;
  switch (event) {
    case TSTR_GETHHOLE: return freeSegment(view, tags);
    case TSTR_GETHLEFTEDGE: return columnEdge(view, tags, true);
    case TSTR_GETHRIGHTEDGE: return columnEdge(view, tags, false);
    default: return 0;
  }
}

int32_t allocpens_container(TVD_Output *, Object *) { return 1; }

int32_t refresh_container(TVD_Output *output, void *page, Object *frame) {
  return drawContainer(output, page, frame, false);
}

int32_t refreshq_container(TVD_Output *output, void *page, Object *frame) {
  return drawContainer(output, page, frame, true);
}
