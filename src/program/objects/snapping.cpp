// Snapping: points and boxes to the grid and the page and ruler guides.

#include <utility>

#include "common/common.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::objects;

// ================================================================ snapping

namespace {

// The starting guide candidate, which any real one beats.
constexpr int64_t kFar = static_cast<int32_t>(0xC0000001u);

int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// Only a strictly nearer candidate replaces the best: on equal distances
// the earlier one stays.
void consider(int64_t candidate, COORD value, int64_t &best) {
  if (distance(candidate, value) < distance(best, value)) best = candidate;
}

// The grid line nearest the value; none on an axis whose spacing is below
// one unit (a damaged file), which would divide by zero. The remainder
// truncates, as stored layouts were snapped with it.
bool gridLine(COORD value, COORD spacing, COORD offset, int64_t &line) {
  if (spacing < 1) return false;
  const int64_t shifted = int64_t{value} + (spacing >> 1);
  line = shifted - (shifted - offset) % spacing;
  return true;
}

// The page's edges, margins and columns as candidates of both axes.
void pageGuides(const MasterPage &masterpage, uint16_t side, const COORD point[2], int64_t best[2]) {
  const int64_t width = effectiveWidth(masterpage), height = effectiveHeight(masterpage);
  int64_t left = masterpage.margininside, right = masterpage.marginoutside;
  if (side == SIDE_CENTER) right = masterpage.margininside;
  if (side == SIDE_LEFT) std::swap(left, right);
  for (int64_t y : {int64_t{0}, int64_t{masterpage.margintop}, height - masterpage.marginbottom, height})
    consider(y, point[1], best[1]);
  for (int64_t x : {int64_t{0}, left, width - right, width}) consider(x, point[0], best[0]);
  const int64_t columns = masterpage.columns, gutter = masterpage.gutter;
  if (columns < 2) return;
  const int64_t column = (width - right - left - (columns - 1) * gutter) / columns;
  for (int64_t i = 1; i < columns; ++i) {
    consider(left + i * column + (i - 1) * gutter, point[0], best[0]);
    consider(left + i * (column + gutter), point[0], best[0]);
  }
}

// Ruler guides in list order; a list read from a file may lack its end
// mark, so the walk also stops at the handle's size.
void rulerGuides(MHandle guides, COORD value, int64_t &best) {
  if (!guides || !guides->data) return;
  const auto *entries = static_cast<const GuideEntry *>(guides->data);
  const size_t count = guides->size / sizeof(GuideEntry);
  for (size_t i = 0; i < count && entries[i].inuse; ++i) consider(entries[i].position, value, best);
}

void dropBeyond(int64_t &candidate, COORD value, COORD range, int64_t none) {
  if (distance(candidate, value) > range) candidate = none;
}

// The guide when it is strictly nearer than the grid line, else the grid
// line; false when the axis has neither.
bool choose(bool hasGrid, int64_t grid, int64_t guide, COORD &value) {
  const bool hasGuide = guide != kFar;
  if (hasGuide && (!hasGrid || distance(guide, value) < distance(grid, value)))
    value = saturate(guide);
  else if (hasGrid)
    value = saturate(grid);
  else
    return false;
  return true;
}

}  // namespace

int32_t VLM_SnapMPPoint(MasterPage *masterpage, LayoutElement *element, int32_t number, uint32_t mode, COORD *point) {
  if (!masterpage || !point) return 0;
  const int16_t side =
      number >= 0 ? VLM_GetPageSide(element, number, masterpage) : static_cast<int16_t>(number & 0xFFFF);
  const MPG *mpg = VLM_SearchMPG(masterpage, side);
  bool hasGrid[2] = {false, false};
  int64_t grid[2] = {0, 0};
  if (mode & DWFLAG_SNAPGRID) {
    hasGrid[0] = gridLine(point[0], masterpage->gridx, masterpage->gridoffsetx, grid[0]);
    hasGrid[1] = gridLine(point[1], masterpage->gridy, masterpage->gridoffsety, grid[1]);
    if (masterpage->flags & MPFLAG_SNAPRANGE) {
      hasGrid[0] = hasGrid[0] && distance(grid[0], point[0]) <= masterpage->snaprangex;
      hasGrid[1] = hasGrid[1] && distance(grid[1], point[1]) <= masterpage->snaprangey;
    }
  }
  int64_t guide[2] = {kFar, kFar};
  // Without a master-page page for the side there are no guide settings:
  // only the grid applies.
  if ((mode & DWFLAG_SNAPGUIDES) && mpg) {
    if (mode & DWFLAG_SNAPPAGEGUIDES) pageGuides(*masterpage, mpg->side, point, guide);
    if (mode & DWFLAG_SNAPRULERGUIDES) {
      rulerGuides(mpg->vguides, point[0], guide[0]);
      rulerGuides(mpg->hguides, point[1], guide[1]);
    }
    if (mpg->flags & MPGFLAG_GUIDERANGE) {
      dropBeyond(guide[0], point[0], mpg->guiderangex, kFar);
      dropBeyond(guide[1], point[1], mpg->guiderangey, kFar);
    }
  }
  int32_t bits = 0;
  if (choose(hasGrid[0], grid[0], guide[0], point[0])) bits |= 1;
  if (choose(hasGrid[1], grid[1], guide[1], point[1])) bits |= 2;
  return bits;
}

int32_t VLM_SnapPoint(DWindow *window, COORD *point) {
  if (!window || !point) return 0;
  if (typeOf(window->toppage) == NODETYPE_SPREAD) {
    for (void *node = TV_FirstNode(static_cast<Spread *>(window->toppage)->pages); node; node = TV_NextNode(node)) {
      const auto *page = static_cast<Page *>(node);
      const CBBox &r = page->rect;
      if (point[0] < r.left || point[0] >= r.right || point[1] < r.top || point[1] >= r.bottom) continue;
      MasterPage *masterpage = VLM_FindPageMasterPage(window->layoutelement, page->number, nullptr, nullptr);
      COORD local[2] = {saturate(int64_t{point[0]} - r.left), saturate(int64_t{point[1]} - r.top)};
      const int32_t bits = VLM_SnapMPPoint(masterpage, window->layoutelement, page->number, window->flags, local);
      point[0] = saturate(int64_t{local[0]} + r.left);
      point[1] = saturate(int64_t{local[1]} + r.top);
      return bits;
    }
  }
  return VLM_SnapMPPoint(window->masterpage, window->layoutelement, window->pagenumber, window->flags, point);
}

namespace {

// The offset of one axis from the corners' snaps: the nearer of two moved
// corners (the far one on a tie), the one that moved, or none.
int64_t cornerOffset(bool nearMoved, int64_t nearOffset, bool farMoved, int64_t farOffset) {
  if (nearMoved && farMoved) return distance(nearOffset, 0) < distance(farOffset, 0) ? nearOffset : farOffset;
  if (nearMoved) return nearOffset;
  return farMoved ? farOffset : 0;
}

template <class Snap>
int32_t snapBox(CBBox *box, COORD *offset, Snap snap) {
  if (!box) return 0;
  COORD first[2] = {box->left, box->top}, second[2] = {box->right, box->bottom};
  const int32_t a = snap(first), b = snap(second);
  const int64_t dx = cornerOffset(a & 1, int64_t{box->left} - first[0], b & 1, int64_t{box->right} - second[0]);
  const int64_t dy = cornerOffset(a & 2, int64_t{box->top} - first[1], b & 2, int64_t{box->bottom} - second[1]);
  *box = {saturate(box->left - dx), saturate(box->top - dy), saturate(box->right - dx), saturate(box->bottom - dy)};
  if (offset) {
    offset[0] = saturate(dx);
    offset[1] = saturate(dy);
  }
  return a | b;
}

}  // namespace

int32_t VLM_SnapBBox(DWindow *window, CBBox *box, COORD *offset) {
  return snapBox(box, offset, [window](COORD *point) { return VLM_SnapPoint(window, point); });
}

int32_t VLM_SnapMPBBox(MasterPage *masterpage, LayoutElement *element, int32_t number, uint32_t mode, CBBox *box,
                       COORD *offset) {
  return snapBox(box, offset, [&](COORD *point) { return VLM_SnapMPPoint(masterpage, element, number, mode, point); });
}
