// Text object composition: the composer sets the text as it sets a column,
// asking the text object how wide each line may be; the text object then
// places the lines by its effect (from its origin, along its path's
// subpaths, or outlined and warped between or into its path) and gives the
// line renderer a baseline path for text along a path.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// The width of a line that may be as wide as its text needs: 1,000 inches.
constexpr COORD kUnbounded = 1828800000;
// Scales are counted in ten-thousandths, so 10000 is the natural size and 20000 is double.
constexpr uint16_t kFullScale = 10000;
// Written to the formatter's paragraphtop when a line moves on to another subpath, so the depth
// recorded for the earlier one is not carried over.
constexpr COORD kDepthUnset = static_cast<COORD>(0x80000001);
// Tags of the composer's questions.
constexpr uint32_t kTagContext = 0x80000002u;
// The side used when no marker element comes before a subpath, or when the path is empty.
constexpr uint8_t kSideAbove = 13;

TextObj &textOf(Object *object) { return *reinterpret_cast<TextObj *>(object); }

// Sums must reach this already widened to 64 bits, or they overflow before they can be held. The
// lower bound is -COORD_MAX, so a result can also be negated without overflow.
COORD clampCoord(int64_t v) { return static_cast<COORD>(std::clamp<int64_t>(v, -COORD_MAX, COORD_MAX)); }

// Bytes taken by one path element. Those with points have a four-byte head and eight bytes a
// point: 4 + 8 = 12, 4 + 3 * 8 = 28, 4 + 2 * 8 = 20. Other types count as a bare two-byte type, so
// a walk moves forward even over a type it does not know.
uint32_t elementSize(uint16_t type) {
  switch (type & PATH_TYPEMASK) {
    case PATH_MOVETO:
    case PATH_LINETO: return 12;
    case PATH_CURVETO: return 28;
    case PATH_CLOSECURVE: return 20;
    default: return 2;
  }
}

uint16_t typeAt(const uint8_t *at) {
  uint16_t type = 0;
  std::memcpy(&type, at, sizeof type);
  return type;
}

// Composing and drawing both describe the object through this view. It borrows the text and line
// handles; after composing, the caller must take lines and linecount back from it. Without a page
// the parent is looked up from the object itself.
void containerView(ContainerView &view, Object *object, void *page) {
  TextObj &t = textOf(object);
  view = ContainerView{};
  view.kind = TEXTKIND_TEXTOBJ;
  view.shiftlines = 0;
  view.page = page;
  view.element = VLM_ParentLE(page ? page : object);
  view.owner = object;
  view.text = t.text;
  view.start = 0;
  view.end = static_cast<uint32_t>(std::max<int32_t>(textBytes(t.text).length, 0));
  view.lines = t.lines;
  view.linecount = static_cast<int32_t>(t.linecount);
  view.ownerdata[0] = object;
}

// The count is held to what the block has room for, so a linecount larger than the block cannot
// lead a loop past its end. The pointer goes straight into the block and is good only until the
// block is resized or replaced.
LineEntry *linesOf(TextObj &t, int32_t &count) {
  count = 0;
  if (!t.lines || !t.lines->data) return nullptr;
  count = static_cast<int32_t>(std::min<size_t>(t.linecount, t.lines->size / sizeof(LineEntry)));
  return static_cast<LineEntry *>(t.lines->data);
}

// Moves all the positions of a line together. A baseline of 0 is left at 0 whatever dy is.
void moveLine(LineEntry &e, int64_t dx, int64_t dy) {
  e.x = clampCoord(e.x + dx);
  if (e.baseline) e.baseline = clampCoord(e.baseline + dy);
  for (CBBox *box : {&e.linebox, &e.extentbox}) {
    box->left = clampCoord(box->left + dx), box->right = clampCoord(box->right + dx);
    box->top = clampCoord(box->top + dy), box->bottom = clampCoord(box->bottom + dy);
  }
}

// The pending alignment of a line applied against the slack: centred,
// right, or justified with half the slack to the word spaces and the rest
// between the glyphs; `grow` says what a justified line widens (the boxes
// too, or the width alone).
void alignLine(LineEntry &e, int64_t slack, bool boxes) {
  // Until this runs, paragraphline holds the pending alignment, and on a justified line wordextra
  // and glyphextra hold the numbers of spaces and glyphs, not distances. With slack 1000, 3 spaces
  // and 11 glyphs, each space gets 500 / 3 = 166 (498 in all) and each of the 10 gaps gets 502 /
  // 10 = 50, so the line widens by 998 and the division's remainder is dropped.
  const uint16_t alignment = e.paragraphline;
  switch (alignment) {
    case 1: moveLine(e, slack >> 1, 0); break;
    case 2: moveLine(e, slack, 0); break;
    case 3: {
      auto widen = [&](int64_t by) {
        e.width = clampCoord(e.width + by);
        if (boxes) {
          e.linebox.right = clampCoord(e.linebox.right + by);
          e.extentbox.right = clampCoord(e.extentbox.right + by);
        }
      };
      const auto spaces = static_cast<uint16_t>(e.wordextra);
      int64_t used = 0;
      if (spaces) {
        const int64_t each = (slack >> 1) / spaces;
        e.wordextra = static_cast<int32_t>(each);
        widen(each * spaces);
        used = each * spaces;
      }
      // Glyphs have one gap fewer than their number, so a line of one glyph or none has nothing to
      // widen, and the division below never meets a zero.
      const auto glyphs = static_cast<uint16_t>(e.glyphextra);
      if (glyphs < 2) {
        e.glyphextra = 0;
      } else {
        const int64_t each = (slack - used) / (glyphs - 1);
        e.glyphextra = static_cast<int32_t>(each);
        widen(each * (glyphs - 1));
      }
      break;
    }
    default: break;
  }
  // Clearing the alignment makes a second call harmless; otherwise the distances just stored would
  // be read as counts.
  e.paragraphline = 0;
}

}  // namespace

// Finds subpath n, counted from 0, by walking the elements once. The result points into the
// caller's elements and runs up to the next MOVETO or the end. For MOVETO, LINETO, MOVETO, CURVETO
// and n = 1 it starts at byte 24 and is 12 + 28 = 40 bytes long. The side is that of the last
// marker before the subpath, even one that stood before an earlier subpath. If there is no subpath
// n, start is null and size 0.
void getbaselinepath(const uint8_t *elements, uint32_t length, int32_t n, const uint8_t **start, uint32_t *size,
                     uint8_t *side) {
  const uint8_t *begin = nullptr;
  uint8_t marker = kSideAbove;
  uint32_t at = 0;
  while (at + 2 <= length) {
    const uint16_t type = typeAt(elements + at);
    const uint16_t kind = type & PATH_TYPEMASK;
    const uint32_t step = elementSize(type);
    // An element cut off by the end of the data stops the walk, so a returned subpath holds whole
    // elements only.
    if (at + step > length) break;
    if (kind == PATH_MOVETO) {
      if (begin) break;
      if (n == 0)
        begin = elements + at;
      else
        --n;
    } else if (!begin && (kind == PATH_ABOVEPATH || kind == PATH_ONPATH || kind == PATH_BELOWPATH)) {
      marker = static_cast<uint8_t>(kind);
    }
    at += step;
  }
  if (start) *start = begin;
  if (size) *size = begin ? static_cast<uint32_t>(elements + at - begin) : 0;
  if (side) *side = marker;
}

namespace {

// A borrowed stretch of the object's path, good only while that path is unchanged. A null start
// means there is no such subpath.
struct Subpath {
  const uint8_t *start = nullptr;
  uint32_t size = 0;
  uint8_t side = kSideAbove;
};

Subpath subpathOf(TextObj &t, int32_t n) {
  Subpath s;
  const PathSpan span = pathSpan(t.path);
  if (span.begin)
    getbaselinepath(span.begin, static_cast<uint32_t>(span.end - span.begin), n, &s.start, &s.size, &s.side);
  return s;
}

bool pathEmpty(TextObj &t) { return !pathSpan(t.path).begin; }

// The callback adds each piece to the double whose address it is handed. Pass a null map when the
// points have already been mapped.
double lengthOf(const uint8_t *elements, uint32_t size, const TM2D *map) {
  double length = 0;
  TVD_ProcessPathF(elements, static_cast<int32_t>(size), map, getpathlengthfunc, reinterpret_cast<uintptr_t>(&length));
  return length;
}

// Places text without an effect. The composed lines are relative to zero, so they are first moved
// to the object's origin; x1 and y1 stay and the box takes its right and bottom from the lines.
// Empty text leaves a box of no size at the origin.
void placeNone(Object *object) {
  TextObj &t = textOf(object);
  TM2D *before = VLM_CreateObjectPageTM2D(object);
  COORD p0x = t.x1, p0y = t.y1;
  if (before) TV_ApplyTM2D(before, &p0x, &p0y, t.x1, t.y1);
  TV_FreeTM2D(before);
  int32_t count = 0;
  LineEntry *lines = linesOf(t, count);
  int64_t right = t.x1, bottom = t.y1;
  for (int32_t i = 0; i < count; ++i) {
    moveLine(lines[i], t.x1, t.y1);
    right = std::max<int64_t>(right, lines[i].linebox.right);
    bottom = std::max<int64_t>(bottom, lines[i].linebox.bottom);
  }
  t.x2 = clampCoord(right), t.y2 = clampCoord(bottom);
  const bool about = (object->flags & OBFLAG_FIXEDCENTER) != 0;
  if (!about)
    object->centerx = clampCoord((int64_t{t.x1} + t.x2) >> 1),
    object->centery = clampCoord((int64_t{t.y1} + t.y2) >> 1);
  // The first line stays where it shows on the page when the centre of a
  // turned object moves with its growing box.
  if (TM2D *after = VLM_CreateObjectPageTM2D(object)) {
    COORD p1x = t.x1, p1y = t.y1;
    TV_ApplyTM2D(after, &p1x, &p1y, t.x1, t.y1);
    TV_FreeTM2D(after);
    // Box, centre and lines must all move by the same amount, or the lines would no longer lie in
    // their box.
    const int64_t dx = int64_t{p0x} - p1x, dy = int64_t{p0y} - p1y;
    if (dx || dy) {
      t.x1 = clampCoord(t.x1 + dx), t.x2 = clampCoord(t.x2 + dx), t.y1 = clampCoord(t.y1 + dy),
      t.y2 = clampCoord(t.y2 + dy);
      if (!about)
        object->centerx = clampCoord(object->centerx + dx), object->centery = clampCoord(object->centery + dy);
      for (int32_t i = 0; i < count; ++i) moveLine(lines[i], dx, dy);
    }
  }
  // Alignment waits until the box is final, since the slack is measured to its right edge. In a
  // box ending at 1000, a line ending at 700 has slack 300 and moves 150 if centred, 300 if right
  // aligned.
  for (int32_t i = 0; i < count; ++i) alignLine(lines[i], int64_t{t.x2} - lines[i].linebox.right, true);
}

// The lines stay relative to zero and are aligned to the widest of them. The object's box is left
// alone, because makeGenerated later fits the outline into it.
void placeOutlined(TextObj &t) {
  int32_t count = 0;
  LineEntry *lines = linesOf(t, count);
  int64_t right = 0;
  for (int32_t i = 0; i < count; ++i) right = std::max<int64_t>(right, lines[i].linebox.right);
  for (int32_t i = 0; i < count; ++i) alignLine(lines[i], right - lines[i].linebox.right, true);
}

// Each line's row is the number of the subpath it runs along, the same number that hole counts up
// while composing. The object's box becomes the union of the line boxes.
void placeAlong(Object *object) {
  TextObj &t = textOf(object);
  TM2D *map = textobjEffectMap(object);
  CBBox total;
  VLM_ClearCBBox(&total);
  int32_t count = 0;
  LineEntry *lines = linesOf(t, count);
  bool any = false;
  for (int32_t i = 0; i < count && !pathEmpty(t); ++i) {
    LineEntry &e = lines[i];
    const Subpath s = subpathOf(t, e.row);
    // Twelve bytes is a lone MOVETO, which has no length to set text on.
    if (!s.start || s.size <= 12) continue;
    const double len = lengthOf(s.start, s.size, map);
    const int64_t whole = static_cast<int64_t>(std::trunc(len));
    const int64_t h = int64_t{e.linebox.bottom} - e.linebox.top;
    int64_t grow = h;
    if (textOf(object).effectflags & TEXTMORPH_SCALETOFIT) {
      e.wordextra = e.glyphextra = 0;
      grow = e.width ? static_cast<int64_t>(std::trunc(double(h) * len / e.width)) : h;
    } else {
      // Here the slack is what the line leaves free of the subpath's length. Centring and right
      // alignment move only x, the distance along the path, since the line box is replaced by the
      // path's bounds below.
      const int64_t slack = whole - e.width;
      if (e.paragraphline == 3)
        alignLine(e, slack, false);
      else if (e.paragraphline == 2)
        e.x = clampCoord(e.x + slack);
      else if (e.paragraphline == 1)
        e.x = clampCoord(e.x + (slack >> 1));
    }
    e.paragraphline = 0;
    LBBox box{};
    if (TVD_CalcPathLBBox(&box, s.start, static_cast<int32_t>(s.size), map)) {
      // The text may stand to any side of a curving path, so the bounds are widened by the line's
      // height in all four directions.
      e.linebox = {clampCoord(box.left - grow), clampCoord(box.top - grow), clampCoord(box.right + grow),
                   clampCoord(box.bottom + grow)};
      e.extentbox = {clampCoord(e.extentbox.left - grow), clampCoord(e.extentbox.top - grow),
                     clampCoord(e.extentbox.right + grow), clampCoord(e.extentbox.bottom + grow)};
      total.left = std::min(total.left, e.linebox.left), total.top = std::min(total.top, e.linebox.top);
      total.right = std::max(total.right, e.linebox.right), total.bottom = std::max(total.bottom, e.linebox.bottom);
      any = true;
    }
  }
  TV_FreeTM2D(map);
  // No line on any subpath: the effect box is what the path shows.
  if (!any) total = t.effectbox;
  t.x1 = total.left, t.y1 = total.top, t.x2 = total.right, t.y2 = total.bottom;
}

// The outlined text of BETWEEN and WARP: the object's own outline (its
// glyphs) as a path object, warped into its box by the effect path.
void makeGenerated(Object *object) {
  // The outline is linked to the object before any warping, so the returns below leave it owned,
  // and the next composition deletes it.
  TextObj &t = textOf(object);
  Object *g = VLM_PathObjClone(object, nullptr);
  if (!g) return;
  g->flags &= ~OBFLAG_TEXTFRAME;
  VLM_AddOBTail(object, g, nullptr);
  const CBBox box{t.x1, t.y1, t.x2, t.y2};
  if (!t.path) return;
  if (t.mode == TEXTMORPH_WARP) {
    VLM_PathInPath(g, &box, t.path, (t.effectflags & TEXTMORPH_DISTORTX) ? 0 : 1,
                   (t.effectflags & TEXTMORPH_BENDLINES) ? 1 : 0, nullptr);
    return;
  }
  // Two subpaths are needed to warp between; with fewer, the outline stays as cloned.
  const Subpath first = subpathOf(t, 0), second = subpathOf(t, 1);
  if (first.start && second.start)
    VLM_PathBetweenPaths(g, &box, first.start, first.size, second.start, second.size,
                         (t.effectflags & TEXTMORPH_DISTORTX) ? 1 : 0, (t.effectflags & TEXTMORPH_BENDLINES) ? 1 : 0,
                         nullptr);
}

}  // namespace

// Composes the text, places the lines by the effect, then derives the boxes and any generated
// outline. The stale flag is cleared once the composer has run, even if it failed, which leaves no
// lines; the returns before that keep the flag, so a later draw tries again.
int32_t calculate_textobjltable(Object *object, void *page) {
  if (!object || object->kind != KIND_TEXTOBJ) return 0;
  TextObj &t = textOf(object);
  if (!t.lines && !(t.lines = TV_MHAlloc(vlmApp, 0, 0))) return 0;
  ContainerView view;
  containerView(view, object, page);
  FormatStruct *format = VLM_CreateFormatStruct(&view);
  if (!format) return 0;
  const int32_t composed = CalculateLTable(format);
  VLM_FreeFormatStruct(format);
  // The composer may have changed the handle or the count in the view, and the placing functions
  // read both from the object, so they are stored back first.
  t.lines = view.lines;
  t.linecount = composed ? static_cast<uint32_t>(std::max(view.linecount, 0)) : 0;
  object->flags &= ~TEXTOBJ_STALE;
  // An effect whose path is missing is placed as plain text.
  const uint16_t mode = t.path ? t.mode : TEXTMORPH_NONE;
  switch (mode) {
    case TEXTMORPH_ALONG: placeAlong(object); break;
    case TEXTMORPH_BETWEEN:
    case TEXTMORPH_WARP: placeOutlined(t); break;
    default: placeNone(object); break;
  }
  TM2D *map = VLM_CreateObjectPageTM2D(object);
  if (!map) return 0;
  if (!(object->flags & OBFLAG_FIXEDCENTER))
    object->centerx = clampCoord((int64_t{t.x1} + t.x2) >> 1),
    object->centery = clampCoord((int64_t{t.y1} + t.y2) >> 1);
  keepCoordBox(*object, {t.x1, t.y1, t.x2, t.y2});
  CBBox &display = object->displaybox;
  VLM_ClearCBBox(&display);
  // All four corners are needed: once the box is turned, two opposite corners no longer bound it.
  boundPoint(map, &display, t.x1, t.y1);
  boundPoint(map, &display, t.x2, t.y1);
  boundPoint(map, &display, t.x2, t.y2);
  boundPoint(map, &display, t.x1, t.y2);
  const COORD weight = VLM_GetStrokeWeight(object, 0);
  display = {clampCoord(int64_t{display.left} - weight), clampCoord(int64_t{display.top} - weight),
             clampCoord(int64_t{display.right} + weight), clampCoord(int64_t{display.bottom} + weight)};
  // The old outline goes in every mode, so none is left after an effect is removed, and the first
  // node found below is the one just made.
  deleteObjects(t.container.objects);
  if (mode == TEXTMORPH_BETWEEN || mode == TEXTMORPH_WARP) {
    makeGenerated(object);
    if (Object *g = static_cast<Object *>(TV_FirstNode(t.container.objects))) {
      VLM_ObjectEvent(g, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
      // A warped outline need not fill the box or keep within it, so its own bounds replace those
      // worked out above.
      object->displaybox = g->displaybox;
    }
  }
  TV_FreeTM2D(map);
  return 1;
}

// ======================================================= composer answers

namespace {

// Answers how wide the composer may make the line at the current row; 0 means there is no room. An
// unset or negative start is put to zero first, because the width left is measured from linex.
uintptr_t hole(Object *object, FormatStruct *f) {
  TextObj &t = textOf(object);
  FormatContext &c = f->current;
  if (c.linex == COORD_UNSET || c.linex < 0) c.linex = 0;
  if (c.linetop == COORD_UNSET || c.linetop < 0) c.linetop = 0;
  if (t.mode != TEXTMORPH_ALONG) return kUnbounded;
  if (!t.path) return 0;
  // The line will be stretched to its subpath, so the length does not matter here, only that the
  // subpath exists.
  if (t.effectflags & TEXTMORPH_SCALETOFIT) {
    const Subpath s = subpathOf(t, f->row);
    return s.start && s.size > 12 ? kUnbounded : 0;
  }
  TM2D *map = textobjEffectMap(object);
  uintptr_t answer = 0;
  while (!pathEmpty(t)) {
    const Subpath s = subpathOf(t, f->row);
    if (!s.start || s.size <= 12) break;
    // What is left of the subpath after linex. With subpaths of 500 and 3000, a minimum of 800 and
    // linex 0, the first is passed over, row goes up by one and the answer is 3000. When the
    // subpaths run out the answer stays 0.
    const int64_t w = static_cast<int64_t>(std::trunc(lengthOf(s.start, s.size, map))) - c.linex;
    if (w >= static_cast<int64_t>(f->paragraph.minLineLength)) {
      answer = static_cast<uintptr_t>(std::min<int64_t>(w, COORD_MAX));
      break;
    }
    // The rest of this subpath is too short: the line goes to the next.
    c.linex = 0;
    ++f->row;
    c.linetop = clampCoord(int64_t{c.linetop} + c.lineheight);
    f->paragraphtop = kDepthUnset;
  }
  TV_FreeTM2D(map);
  return answer;
}

// Gives the position its own mapped copy of the line's subpath, freeing the one from an earlier
// call, so it can be asked again for each line. The position keeps the copy until TSTR_RELEASE.
// Text without a path to follow succeeds with no baseline; only a failed allocation returns 0.
uintptr_t baselinePath(Object *object, PositionStruct *p) {
  TextObj &t = textOf(object);
  TV_MFree(p->baselinepath);
  p->baselinepath = nullptr;
  p->baselinecount = 0;
  if (t.mode != TEXTMORPH_ALONG || !t.path) return 1;
  if (pathEmpty(t)) {
    p->valign = kSideAbove;
    return 1;
  }
  if (!p->line) return 1;
  const Subpath s = subpathOf(t, p->line->row);
  p->valign = s.side;
  if (!s.start) return 1;
  auto *copy = static_cast<uint8_t *>(TV_MAlloc(vlmApp, s.size));
  if (!copy) return 0;
  std::memcpy(copy, s.start, s.size);
  TM2D *map = textobjEffectMap(object);
  // No check against a cut-off element is needed, as getbaselinepath returns whole elements only.
  for (uint32_t at = 0; at + 2 <= s.size;) {
    const uint16_t type = typeAt(copy + at);
    const uint32_t step = elementSize(type);
    int points = 0;
    switch (type & PATH_TYPEMASK) {
      case PATH_MOVETO:
      case PATH_LINETO: points = 1; break;
      case PATH_CURVETO: points = 3; break;
      case PATH_CLOSECURVE: points = 2; break;
      default: break;
    }
    for (int i = 0; i < points; ++i) {
      auto *xy = reinterpret_cast<COORD *>(copy + at + 4 + 8 * i);
      COORD x = 0, y = 0;
      // A marker takes only two bytes, so points after one may not lie on a four-byte boundary;
      // they are copied out and back bytewise.
      std::memcpy(&x, xy, 4), std::memcpy(&y, reinterpret_cast<uint8_t *>(xy) + 4, 4);
      TV_ApplyTM2D(map, &x, &y, x, y);
      std::memcpy(xy, &x, 4), std::memcpy(reinterpret_cast<uint8_t *>(xy) + 4, &y, 4);
    }
    at += step;
  }
  TV_FreeTM2D(map);
  p->baselinepath = copy;
  p->baselinecount = static_cast<int32_t>(s.size);
  uint16_t scale = kFullScale;
  if ((t.effectflags & TEXTMORPH_SCALETOFIT) && p->line->width > 0) {
    const double length = lengthOf(copy, s.size, nullptr);
    // The scale is a 16-bit count of ten-thousandths: a line stretched
    // beyond that is drawn at the largest scale it can hold.
    scale = static_cast<uint16_t>(std::min(std::trunc(length * kFullScale / p->line->width), 65535.0));
  }
  p->sizescale = scale;
  return 1;
}

}  // namespace

// Answers the questions put to a view made by containerView. What the context tag carries depends
// on the event: a PositionStruct for building and releasing a baseline, a FormatStruct for the
// line width, and a 16-bit flag for the left edge.
uintptr_t textstructevent_textobj(void *target, uint32_t event, const TagItem *tags) {
  auto *view = static_cast<ContainerView *>(target);
  if (!view || view->kind != TEXTKIND_TEXTOBJ || !view->owner) return 0;
  const TagItem *context = TV_FindTagItem(kTagContext, tags);
  if (!context) return static_cast<uintptr_t>(invalidParameter());
  Object *object = view->owner;
  switch (event) {
    case TSTR_BUILDBASELINEPATH: return baselinePath(object, reinterpret_cast<PositionStruct *>(context->ti_Data));
    case TSTR_RELEASE: {
      auto *p = reinterpret_cast<PositionStruct *>(context->ti_Data);
      if (p) {
        TV_MFree(p->baselinepath);
        // The pointer is cleared so that a later build or release does not free the same block
        // again.
        p->baselinepath = nullptr;
        p->baselinecount = 0;
      }
      return 1;
    }
    case TSTR_GETHHOLE: return hole(object, reinterpret_cast<FormatStruct *>(context->ti_Data));
    case TSTR_GETHLEFTEDGE:
      // Going through intptr_t keeps the sign of a negative left edge when it is widened to the
      // return type.
      return static_cast<uint16_t>(context->ti_Data) ? static_cast<uintptr_t>(static_cast<intptr_t>(textOf(object).x1))
                                                     : 0;
    default: return 0;
  }
}

// ================================================================ drawing

namespace {

// Stale text is composed first, so the renderer gets lines that match the text. Having no lines
// counts as success, with nothing drawn.
int32_t drawLines(Object *object, TVD_Output *output, void *page, bool quick) {
  if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, page);
  TextObj &t = textOf(object);
  if (!t.linecount) return 1;
  ContainerView view;
  containerView(view, object, page);
  PositionStruct *position = VLM_CreatePositionStruct(output, &view);
  if (!position) return 0;
  const int32_t drawn = quick ? RefreshQLTable(position) : RefreshLTable(position);
  VLM_FreePositionStruct(position);
  return drawn;
}

}  // namespace

int32_t refresh_textobj(Object *object, TVD_Output *output, void *page) {
  return drawLines(object, output, page, false);
}

int32_t refreshq_textobj(Object *object, TVD_Output *output, void *page) {
  return drawLines(object, output, page, true);
}
