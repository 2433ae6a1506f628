// Article frames as composition sees them: the free segments of a
// container's free area at a line's height, and its column edges.
#include <algorithm>
#include <cstdlib>

#include "vellumet_internal.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kShapeDPI = 266;
constexpr COORD kCoordPerInch = 1828800;
// Without a baseline grid a line that finds no room moves down a pixel.
constexpr COORD kPixelStep = 6875;
constexpr uint32_t kTagFormat = 0x80000002u, kTagGrid = 0x80000004u, kTagLeftIndent = 0x80000005u,
                   kTagRightIndent = 0x80000006u;

int32_t px(int64_t value) { return static_cast<int32_t>(value * kShapeDPI / kCoordPerInch); }
COORD coord(int32_t pixels) { return static_cast<COORD>(static_cast<int64_t>(pixels) * kCoordPerInch / kShapeDPI); }

Container *containerOf(const ContainerView *view) {
  auto *article = static_cast<Article *>(view->ownerdata[1]);
  if (!article) return nullptr;
  const auto position = static_cast<int32_t>(reinterpret_cast<intptr_t>(view->ownerdata[2]));
  return static_cast<Container *>(TV_FindNodePos(article->containers, position));
}

const TagItem *tagOf(const TagItem *tags, uint32_t tag) { return TV_FindTagItem(tag, tags); }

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
  if (grid <= 0) return clampCoord(static_cast<int64_t>(top) + height);
  const int64_t steps = (std::max<int64_t>(height, 0) + grid - 1) / grid;
  return clampCoord(top + steps * grid);
}

// The free width at the line's place, moving the line right and down until
// a segment wide enough is found; 0 when the container has no more room.
uint32_t freeSegment(const ContainerView *view, const TagItem *tags) {
  const TagItem *formatTag = tagOf(tags, kTagFormat), *gridTag = tagOf(tags, kTagGrid),
                *leftTag = tagOf(tags, kTagLeftIndent), *rightTag = tagOf(tags, kTagRightIndent);
  if (!formatTag || !gridTag || !leftTag || !rightTag)
    return SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER);
  Container *container = containerOf(view);
  if (!container || !container->shape || !container->spans) return 0;
  auto *f = reinterpret_cast<FormatStruct *>(formatTag->ti_Data);
  FormatContext &c = f->current;
  const auto grid = static_cast<COORD>(static_cast<intptr_t>(gridTag->ti_Data));
  const auto indent = static_cast<COORD>(static_cast<intptr_t>(leftTag->ti_Data));
  const auto rightIndent = static_cast<COORD>(static_cast<intptr_t>(rightTag->ti_Data));
  const CBBox &box = container->textbox;
  const int32_t m = px(static_cast<int64_t>(indent) + box.left), l = px(static_cast<int64_t>(box.right) - rightIndent),
                t = px(box.bottom);
  int32_t o = px(box.top);
  if (o < container->pixelbox[1]) ++o;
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
      c.linex = coord(m);
      ++f->row;
      c.linetop = next;
      c.lineheight = c.leading;
      f->paragraphtop = COORD_UNSET;
      a = px(next);
      next = clampCoord(static_cast<int64_t>(next) + (grid > 0 ? grid : kPixelStep));
      w = m;
    }
    if (px(static_cast<int64_t>(c.linetop) + c.lineheight) > t) {
      // One column: past its bottom the container is full.
      ++c.column;
      return 0;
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
  if (left) *left = clampCoord(l);
  if (right) *right = clampCoord(r);
}

// Answers composition from the container's free area as one column; the
// frame's columns, custom widths and margins come with article frames.
// STAND-IN: article frame geometry
uintptr_t textstructevent_article(void *target, uint32_t event, const TagItem *tags) {
  const auto *view = static_cast<const ContainerView *>(target);
  Container *container = view ? containerOf(view) : nullptr;
  switch (event) {
    case TSTR_GETHHOLE: return view ? freeSegment(view, tags) : 0;
    case TSTR_GETHLEFTEDGE: return container ? static_cast<uintptr_t>(container->textbox.left) : 0;
    case TSTR_GETHRIGHTEDGE: return container ? static_cast<uintptr_t>(container->textbox.right) : 0;
    default: return 0;
  }
}
