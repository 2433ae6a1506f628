/*
 * Turns the current document's tree into a flat list of rows and turns mouse input on those rows
 * into commands or dialogs. A refresh rebuilds the rows, lays them out and sets the scroll range;
 * drawing and hit tests then read that same list. A press picks a mode, movement during a drag
 * recomputes an action and a target row, and the release carries the action out and clears it.
 * Rows hold bare pointers into the document and the selection and target are row indexes, so a
 * changed tree needs refresh_documentpalette before the list is used again.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "windows/windows.h"
// The document palette: the current document as an indented list of its
// chapters and master pages. Chapters are dragged before, after or into
// elements, master pages to another element, either onto the delete icon;
// the new-chapter and new-master-page icons are dragged into the list, and
// a double-click shows a row or, with shift, edits it. Every change is a
// command line or one of the layout dialogs.
//
// As the page palette, it draws itself from its state in each draw cycle
// of its drawing area, the drag feedback included: a change of state
// damages the area, so nothing drawn needs erasing before a scroll or a
// redraw.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kRequester = 1023, kList = 10;
constexpr uint16_t kIconNewChapter = 366, kIconNewMaster = 360, kIconDelete = 361, kIconDeleteLit = 365;
constexpr uint16_t kIconDocument = 370, kIconChapter = 366, kIconMaster = 367, kIconMasterSided = 368;
// A row's height is one less than the step because hit tests include both edges: the first row
// covers y 4 to 24, the next 25 to 45, with neither gap nor overlap.
constexpr int16_t kHeader = 27, kIndent = 15, kRowStep = 21, kRowHeight = 20, kTextOffset = 17;
constexpr uint32_t kLightPen = 0x3000000u, kDarkPen = 0x4000000u;

// The values index kModes in mouseDown, so the order of both must match. The document's first
// master page has its own kind because it can be selected but not dragged.
enum Kind : int16_t { kDocument = 1, kChapter, kFirstMaster, kMaster };
// The order matters: kNewChapter to kMasterDrag is tested as a range for the modes that may start
// a drag. The two press modes lie beyond it, so those rows only take a selection or a
// double-click.
enum Mode : uint16_t { kNone, kNewChapter, kNewMaster, kChapterDrag, kMasterDrag, kDocumentPress, kFirstMasterPress };
// What the release of the button will do. kNoAction must stay zero, as clearTarget tests the
// action for truth.
enum Action : uint16_t {
  kNoAction,
  kDeleteChapter,
  kDeleteMaster,
  kChapterBefore,
  kChapterInto,
  kChapterAfter,
  kNewBefore,
  kNewInto,
  kNewAfter,
  kMasterTo,
  kNewMasterIn,
  kShow,
  kEdit
};

// One line of the list. The kind tells what node points to: a layout element for the document and
// chapters, otherwise a master page. The row does not own it, and its coordinates are zero until
// layOut runs.
struct Row {
  void *node;
  int32_t chapter;  // a chapter row's number
  int16_t depth, kind, icon;
  int16_t x, y, right, bottom;  // content coordinates
  std::string name;
};

// The selection and the target are indexes into rows, with -1 for none. They mean nothing once
// rows is rebuilt, so a refresh resets both.
struct DocumentPaletteData : PaletteArea {
  std::vector<Row> rows;
  Document *shown = nullptr;
  int32_t selected = -1, target = -1;
  uint16_t mode = kNone, action = kNoAction;
  PaletteRect newchapter, newmaster;
};

// Null while the palette is not open; open_documentpalette uses this to refuse a second window.
WindowHandle *palette = nullptr;
DocumentPaletteData *paletteData = nullptr;

// ------------------------------------------------------------ rows

std::string shownName(const VStr64 &name) {
  char native[sizeof(VStr64::text) * 4 + 1];
  // A name that can't be converted gives an empty text; the row itself is still listed.
  return nativeName(name, native, sizeof(native)) ? native : "";
}

// Compared with the whole mask, so a master page with only part of these bits set does not count
// as having both sides.
bool bothSides(const MasterPage *master) { return (master->flags & MPFLAG_SIDES) == MPFLAG_SIDES; }

// Turns a failed allocation into false. The failed push_back leaves the vector as it was, so the
// rows gathered so far remain valid.
bool addRow(std::vector<Row> &rows, const Row &row) {
  try {
    rows.push_back(row);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The element, its master pages (sorted by name, the document's first
// kept first) and its chapters below it; false when memory ran out.
bool buildRows(std::vector<Row> &rows, LayoutElement *element, int16_t depth) {
  // Starts out as the document's row; a depth above 0 makes it a chapter below.
  Row row{element, 0, depth, kDocument, kIconDocument, 0, 0, 0, 0, shownName(element->name)};
  if (depth > 0) {
    row.kind = kChapter;
    row.icon = kIconChapter;
    row.chapter = VLM_GetChapterNumber(reinterpret_cast<Chapter *>(element));
  }
  if (!addRow(rows, row)) return false;
  // Kept as an index, not an iterator, because the pushes that follow may move the vector's
  // storage.
  const size_t first = rows.size();
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *master = static_cast<MasterPage *>(node);
    // Holds only for the first master page in the document's own list; those of chapters are all
    // plain kMaster and can be dragged.
    const int16_t kind = depth == 0 && rows.size() == first ? kFirstMaster : kMaster;
    const int16_t icon = bothSides(master) ? kIconMasterSided : kIconMaster;
    if (!addRow(rows, {master, 0, static_cast<int16_t>(depth + 1), kind, icon, 0, 0, 0, 0, shownName(master->name)}))
      return false;
  }
  auto from = rows.begin() + static_cast<std::ptrdiff_t>(first);
  if (depth == 0 && from != rows.end()) ++from;  // the document's first master page stays first
  // Must run before the chapters are appended, or their rows would be sorted in among the master
  // pages. Being stable, the sort keeps names that compare equal in their order in the document.
  if (rows.end() - from >= 2)
    std::stable_sort(from, rows.end(),
                     [](const Row &a, const Row &b) { return TV_stricmp(a.name.c_str(), b.name.c_str()) < 0; });
  // Going down before moving on puts each element directly above its whole subtree. elementRow and
  // subtreeEnd find their answers from depth alone and rely on this order.
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    if (!buildRows(rows, static_cast<LayoutElement *>(node), static_cast<int16_t>(depth + 1))) return false;
  return true;
}

// Needs the control's box to be up to date, so callers run readPaletteControl first. Rows get
// content coordinates that ignore scrolling: the fourth row at depth 2 gets x 2 * 15 + 6 = 36 and
// y 4 + 3 * 21 = 67.
void layOut(DocumentPaletteData &data) {
  const PaletteRect &c = data.control;
  data.newchapter = boxIn(c, 6, 4, 19, 21);
  data.newmaster = boxIn(c, 29, 4, 42, 21);
  data.deleteicon = boxIn(c, 52, 4, 65, 21);
  data.area = {c.left, static_cast<int16_t>(c.top + kHeader), c.right, c.bottom};
  // Counts both edge lines of the area: with top 0 and bottom 126 the area starts at 27 and 100
  // lines are visible.
  data.visible = static_cast<int16_t>(c.bottom - c.top - (kHeader - 1));
  scrollBands(data.area.top, c.bottom, data.bandtop, data.bandbottom);
  int16_t y = 4;
  for (Row &row : data.rows) {
    row.x = static_cast<int16_t>(row.depth * kIndent + 6);
    row.y = y;
    // Lets a row be hit anywhere to the right of its icon, however short its name is.
    row.right = 9999;
    row.bottom = static_cast<int16_t>(y + kRowHeight);
    y = static_cast<int16_t>(y + kRowStep);
  }
  data.total = static_cast<int16_t>(4 + kRowStep * static_cast<int32_t>(data.rows.size()));
}

// The row under a content point: 2 on its icon, 1 elsewhere on it, 0 none.
int findRow(const DocumentPaletteData &data, int32_t x, int32_t y, int32_t *index) {
  for (size_t i = 0; i < data.rows.size(); ++i) {
    const Row &row = data.rows[i];
    // All four edges belong to the row. When no row matches, the caller's index is left untouched.
    if (x < row.x || x > row.right || y < row.y || y > row.bottom) continue;
    *index = static_cast<int32_t>(i);
    // For a row at x 6 and y 4 the icon part is x 6 to 20 and y 4 to 20; the rest of the row
    // answers 1. dropTarget uses this to tell "into" from "before" and "after".
    return x <= row.x + 14 && y <= row.bottom - 4 ? 2 : 1;
  }
  return 0;
}

int16_t contentX(const DocumentPaletteData &data, int32_t x) { return static_cast<int16_t>(x - data.area.left); }
// Only the vertical direction scrolls. With the area's top at 27 and a scroll of 42, window y 50
// becomes 65, which lies in the third row (46 to 66).
int16_t contentY(const DocumentPaletteData &data, int32_t y) {
  return static_cast<int16_t>(y - data.area.top + data.scroll);
}

// The element row a row belongs to: itself, or for a master page the
// nearest row above it with a smaller depth.
int32_t elementRow(const DocumentPaletteData &data, int32_t index) {
  const Row &row = data.rows[static_cast<size_t>(index)];
  if (row.kind == kDocument || row.kind == kChapter) return index;
  // Master pages of one element share a depth and stand directly below it, so the walk passes over
  // the siblings and stops at their owner.
  for (int32_t i = index - 1; i >= 0; --i)
    if (data.rows[static_cast<size_t>(i)].depth < row.depth) return i;
  return 0;
}

// The first row after a row's subtree, or the row count.
size_t subtreeEnd(const DocumentPaletteData &data, size_t index) {
  // The index must be valid. With depths 0, 1, 2, 2, 1 the subtree of index 1 ends at 4, the next
  // row of the same depth.
  size_t next = index + 1;
  while (next < data.rows.size() && data.rows[next].depth > data.rows[index].depth) ++next;
  return next;
}

// ------------------------------------------------------------ drawing

void damage() {
  if (paletteData) damagePaletteArea(*paletteData);
}

// A chapter reads " 3: Name ", other rows " Name "; the blanks keep the text off the edges of its
// box.
std::string rowText(const Row &row) {
  if (row.kind != kChapter) return ' ' + row.name + ' ';
  return std::string(" ").append(std::to_string(row.chapter)).append(": ").append(row.name).append(" ");
}

void drawPalette(DocumentPaletteData &data) {
  DrawHandle *draw = data.draw;
  const PaletteRect &c = data.control;
  const auto rows = [&] {
    // These rows are already in window coordinates and limited to those in view, so they are drawn
    // without further offset.
    for (const DocumentPaletteRow &row : documentpaletteRows()) {
      TV_SetForePen(draw, row.selected ? kDarkPen : kLightPen);
      TV_DrawFilledBoxXY(draw, static_cast<int16_t>(row.x + kTextOffset), row.y, c.right,
                         static_cast<int16_t>(row.y + kRowHeight));
      // Set again for the icon, which stays dark even when the selection swaps the pens of the box
      // and the text.
      TV_SetForePen(draw, kDarkPen);
      TV_DrawIcon(draw, row.icon, row.x, row.y);
      TV_SetForePen(draw, row.selected ? kLightPen : kDarkPen);
      TV_DrawText(draw, static_cast<int16_t>(row.x + kTextOffset), static_cast<int16_t>(row.y + 2), row.text.c_str(),
                  -1);
    }
  };
  drawPaletteArea(data, data.shown != nullptr,
                  {{kIconNewChapter, data.newchapter},
                   {kIconNewMaster, data.newmaster},
                   {data.lit ? kIconDeleteLit : kIconDelete, data.deleteicon}},
                  rows);
}

// ------------------------------------------------------------ commands

std::string takePath(char *path) {
  // Takes over the string: the text is copied before the original is freed, so the caller must not
  // use the pointer afterwards.
  std::string text = path ? path : "";
  TV_FreeString(path);
  return text;
}

// On failure path is left unchanged and the callers issue no command.
bool elementPath(LayoutElement *element, std::string &path) {
  char *built = VLM_BuildLayoutElementPath(element);
  if (!built) return false;
  path = takePath(built);
  return true;
}

bool masterPath(MasterPage *master, std::string &path) {
  char *built = VLM_BuildMasterPagePath(master, 1);
  if (!built) return false;
  path = takePath(built);
  return true;
}

const char *elementWord(const LayoutElement *element) {
  return element->node.nodetype == NODETYPE_CHAPTER ? "CHAPTER" : "DOCUMENT";
}

// carryOut uses this only for "before" and "after" targets, which are chapter rows and so have an
// element above them.
LayoutElement *parentOf(LayoutElement *element) { return reinterpret_cast<LayoutElement *>(element->node.parent); }

void moveChapter(Chapter *chapter, const char *where, int32_t number, LayoutElement *parent) {
  std::string path, parentpath;
  // Both paths are built before any word is put together, so a failure sends nothing rather than
  // half a command.
  if (!elementPath(&chapter->le, path) || !elementPath(parent, parentpath)) return;
  std::vector<std::string> words{"MOVECHAPTER", "CHAPTER", path, where};
  // A number goes with BEFORE and AFTER, as in MOVECHAPTER CHAPTER path BEFORE 3 DOCUMENT
  // parentpath. ATEND passes 0 and the word is left out.
  if (number > 0) words.push_back(std::to_string(number));
  words.insert(words.end(), {elementWord(parent), parentpath});
  issueCommand(words);
}

void showRow(const Row &row) {
  if (row.kind == kDocument || row.kind == kChapter) {
    if (char *path = VLM_BuildPagePath(static_cast<LayoutElement *>(row.node), 1, 1))
      issueCommand({"DISPLAY", "PAGE", takePath(path)});
    return;
  }
  auto *master = static_cast<MasterPage *>(row.node);
  // A master page with both sides is shown by its left one, others by the right one. If the search
  // finds nothing, no command is issued.
  MPG *mpg = VLM_SearchMPG(master, bothSides(master) ? SIDE_LEFT : SIDE_RIGHT);
  if (char *path = mpg ? VLM_BuildMPGPath(mpg, 1) : nullptr) issueCommand({"DISPLAY", "MPG", takePath(path)});
}

void editRow(const Row &row) {
  switch (row.kind) {
    case kDocument: editdocument(static_cast<Document *>(row.node)); break;
    case kChapter: editchapter(static_cast<Chapter *>(row.node)); break;
    // Covers both kinds of master page, the document's first included.
    default: editmasterpage(static_cast<MasterPage *>(row.node)); break;
  }
}

// Acts on the state the mouse left behind: selected is what was dragged or clicked, target is
// where it was dropped. It changes none of that state; mouseUp clears it afterwards.
void carryOut(const DocumentPaletteData &data) {
  const uint16_t action = data.action;
  if (action == kNoAction || data.rows.empty()) return;
  // An index of -1 or past the end gives null, and each case checks the rows it needs.
  const auto rowAt = [&](int32_t index) -> const Row * {
    return index >= 0 && static_cast<size_t>(index) < data.rows.size() ? &data.rows[static_cast<size_t>(index)]
                                                                       : nullptr;
  };
  const Row *dragged = rowAt(data.selected), *target = rowAt(data.target);
  // The cast holds because dropTarget only sets rows of the document or of chapters as targets,
  // never master pages.
  auto *targetelement = target ? static_cast<LayoutElement *>(target->node) : nullptr;
  std::string path;
  switch (action) {
    case kDeleteChapter:
      if (dragged && elementPath(static_cast<LayoutElement *>(dragged->node), path))
        issueCommand({"DELETECHAPTER", "CHAPTER", path, "FORCE"});
      break;
    case kDeleteMaster:
      if (dragged && masterPath(static_cast<MasterPage *>(dragged->node), path))
        issueCommand({"DELETEMASTERPAGE", "MASTERPAGE", path, "FORCE"});
      break;
    case kChapterBefore:
    case kChapterAfter:
      if (dragged && target)
        moveChapter(static_cast<Chapter *>(dragged->node), action == kChapterBefore ? "BEFORE" : "AFTER",
                    target->chapter, parentOf(targetelement));
      break;
    case kChapterInto:
      if (dragged && target) moveChapter(static_cast<Chapter *>(dragged->node), "ATEND", 0, targetelement);
      break;
    case kNewBefore:
      // The new chapter takes the target's number; kNewAfter asks for one more than that.
      if (target) newchapter(parentOf(targetelement), target->chapter);
      break;
    case kNewInto:
      // One past the last: an element with three chapters gets its new one as number 4.
      if (target) newchapter(targetelement, static_cast<int32_t>(TV_CountNodes(targetelement->chapters)) + 1);
      break;
    case kNewAfter:
      if (target) newchapter(parentOf(targetelement), target->chapter + 1);
      break;
    case kMasterTo: {
      std::string to;
      if (dragged && target && masterPath(static_cast<MasterPage *>(dragged->node), path) &&
          elementPath(targetelement, to))
        issueCommand({"MOVEMASTERPAGE", "MASTERPAGE", path, "TO", "CHAPTER", to});
      break;
    }
    case kNewMasterIn:
      if (target) newmasterpage(targetelement);
      break;
    case kShow:
      if (dragged) showRow(*dragged);
      break;
    case kEdit:
      if (dragged) editRow(*dragged);
      break;
    default: break;
  }
}

// ------------------------------------------------------------ the mouse

void selectRow(DocumentPaletteData &data, int32_t index) {
  if (index == data.selected) return;
  data.selected = index;
  damage();
}

void setTarget(DocumentPaletteData &data, int32_t target, uint16_t action, const PaletteRect &marker) {
  // Dropping a row on itself would change nothing, so it counts as no target. While a new icon is
  // dragged selected is -1 and this never applies.
  if (target == data.selected) {
    target = -1;
    action = kNoAction;
  }
  // Most small moves stay on one target; returning here leaves the marker as it is.
  if (target == data.target && action == data.action) return;
  data.target = target;
  data.action = action;
  data.marker = marker;
  data.markershown = action != kNoAction;
  damage();
}

void clearTarget(DocumentPaletteData &data) {
  // Tested before the fields are cleared, since afterwards nothing would tell that a marker had
  // been shown.
  if (data.markershown || data.action) damage();
  data.markershown = false;
  data.action = kNoAction;
  data.target = -1;
}

// A frame just outside the icon, in content coordinates: a row at 6, 4 gives 4, 2 to 22, 22.
PaletteRect iconBox(const Row &row) {
  return {static_cast<int16_t>(row.x - 2), static_cast<int16_t>(row.y - 2), static_cast<int16_t>(row.x + 16),
          static_cast<int16_t>(row.y + 18)};
}

PaletteRect lineAbove(const Row &row) {
  return {row.x, static_cast<int16_t>(row.y - 3), row.right, static_cast<int16_t>(row.y - 2)};
}

void dropTarget(DocumentPaletteData &data, int16_t x, int16_t y) {
  int32_t index = -1;
  const int16_t cx = contentX(data, x), cy = contentY(data, y);
  // The area is tested first because a point outside it could still convert to the content
  // position of a row that is scrolled out of view.
  const int answer = data.area.holds(x, y) ? findRow(data, cx, cy, &index) : 0;
  if (answer == 0) return clearTarget(data);
  const bool newicon = data.mode == kNewChapter || data.mode == kNewMaster;
  const Row &row = data.rows[static_cast<size_t>(index)];
  // Master pages have no position to drop at, so any part of a row means the element that it
  // belongs to.
  if (data.mode == kMasterDrag || data.mode == kNewMaster) {
    const int32_t element = elementRow(data, index);
    return setTarget(data, element, newicon ? kNewMasterIn : kMasterTo,
                     iconBox(data.rows[static_cast<size_t>(element)]));
  }
  const uint16_t into = newicon ? kNewInto : kChapterInto, before = newicon ? kNewBefore : kChapterBefore;
  // On a chapter only the icon means "into"; on the document or a master page the whole row does,
  // as neither has a place before or after it for a chapter.
  if (row.kind != kChapter || answer == 2) {
    const int32_t element = elementRow(data, index);
    return setTarget(data, element, into, iconBox(data.rows[static_cast<size_t>(element)]));
  }
  // For a row at y 25 the upper half ends at 34; from 35 on the drop goes behind the chapter.
  if (cy < row.y + kRowHeight / 2) return setTarget(data, index, before, lineAbove(row));
  // The place behind a chapter is below its whole subtree. If a sibling follows there, the drop is
  // given as "before" that sibling, so one gap has one target from either side, and dragging that
  // sibling to it counts as no move.
  const size_t end = subtreeEnd(data, static_cast<size_t>(index));
  if (end < data.rows.size() && data.rows[end].depth == row.depth)
    return setTarget(data, static_cast<int32_t>(end), before, lineAbove(data.rows[end]));
  // With no sibling following, the line is drawn under the last row of the subtree but starts at
  // the chapter's own indent, which shows the level the drop goes to.
  const Row &last = data.rows[end - 1];
  setTarget(data, index, newicon ? kNewAfter : kChapterAfter,
            {row.x, static_cast<int16_t>(last.bottom - 2), row.right, static_cast<int16_t>(last.bottom - 1)});
}

void updateDrag(DocumentPaletteData &data, int16_t x, int16_t y) {
  if (x == data.currentx && y == data.currenty) return;
  data.currentx = x;
  data.currenty = y;
  // The drag feedback follows the pointer, so each new position needs a redraw even when the
  // target stays the same.
  damage();
  if (data.deleteicon.holds(x, y)) {
    data.markershown = false;
    data.target = -1;
    data.action = kNoAction;
    // Only existing chapters and master pages can be deleted; a new icon dropped here leaves no
    // action.
    if (data.mode == kChapterDrag || data.mode == kMasterDrag) {
      data.lit = true;
      data.action = data.mode == kChapterDrag ? kDeleteChapter : kDeleteMaster;
    }
  } else {
    // Leaving the delete icon drops the pending deletion before a target is looked for, so a
    // release elsewhere can't delete.
    if (data.lit) {
      data.lit = false;
      data.action = kNoAction;
    }
    dropTarget(data, x, y);
  }
  // Comes last because it takes the lit state settled above.
  data.autoscroll = autoScrollStep(y, data.bandtop, data.bandbottom, data.lit);
}

// Returns false, with no drag begun, when the mode can't be dragged, no row is selected or memory
// runs out.
bool startDrag(DocumentPaletteData &data, int16_t x, int16_t y) {
  if (data.mode < kNewChapter || data.mode > kMasterDrag) return false;
  std::vector<PaletteOutline> outlines;
  try {
    if (data.mode == kNewChapter || data.mode == kNewMaster) {
      outlines.push_back({-7, -8, 15, 17});
    } else {
      if (data.selected < 0) return false;
      const auto selected = static_cast<size_t>(data.selected);
      const Row &from = data.rows[selected];
      // One outline for each row of the subtree, placed relative to the grabbed row. A child one
      // row down and one level in gets 15 - 6 = 9 and 21 - 7 = 14.
      for (size_t i = selected; i < subtreeEnd(data, selected); ++i)
        outlines.push_back({static_cast<int16_t>(data.rows[i].x - from.x - 6),
                            static_cast<int16_t>(data.rows[i].y - from.y - 7), 15, 17});
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  beginPaletteDrag(data, outlines);
  // Also drops a show or edit that a double-click left waiting, so moving on into a drag cancels
  // it.
  data.action = kNoAction;
  data.target = -1;
  updateDrag(data, x, y);
  return true;
}

// A press on a row only selects it and notes the point, leaving the drag to mouseMove. A press on
// one of the new icons starts the drag at once.
void mouseDown(DocumentPaletteData &data, int16_t x, int16_t y) {
  if (!data.shown) return;
  int32_t index = -1;
  if (data.area.holds(x, y) && findRow(data, contentX(data, x), contentY(data, y), &index)) {
    // Indexed by Kind, whose values start at 1; the first entry only fills place 0.
    static const uint16_t kModes[] = {kNone, kDocumentPress, kChapterDrag, kFirstMasterPress, kMasterDrag};
    data.mode = kModes[data.rows[static_cast<size_t>(index)].kind];
    selectRow(data, index);
    data.pressx = x;
    data.pressy = y;
    data.dragging = false;
    return;
  }
  // Besides clearing the selection for a press on empty space, this gives the new icons the -1
  // that setTarget needs to accept every row.
  selectRow(data, -1);
  data.pressx = x;
  data.pressy = y;
  data.dragging = false;
  if (data.newchapter.holds(x, y))
    data.mode = kNewChapter;
  else if (data.newmaster.holds(x, y))
    data.mode = kNewMaster;
  else
    data.mode = kNone;
  if (data.mode != kNone && !startDrag(data, x, y)) data.mode = kNone;
}

void mouseMove(DocumentPaletteData &data, int16_t x, int16_t y) {
  if (data.dragging)
    updateDrag(data, x, y);
  else if (data.mode >= kNewChapter && data.mode <= kMasterDrag && pastDragSlop(x - data.pressx, y - data.pressy))
    startDrag(data, x, y);
}

void mouseUp(DocumentPaletteData &data) {
  endPaletteDrag(data);
  // Must come before the resets below, which wipe the action and target it reads. A plain click
  // has set no action, so it only selects.
  carryOut(data);
  data.mode = kNone;
  data.action = kNoAction;
  data.target = -1;
}

void doubleClick(DocumentPaletteData &data, int16_t x, int16_t y, uint16_t qualifiers) {
  const int32_t before = data.selected;
  mouseDown(data, x, y);
  // Counts only if the press hit the row that was already selected, so two quick clicks on
  // different rows show nothing. The action waits for mouseUp to carry it out.
  if (data.selected >= 0 && data.selected == before) data.action = (qualifiers & QUAL_SHIFT) ? kEdit : kShow;
}

}  // namespace

// ------------------------------------------------------------ life cycle

void open_documentpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (palette) return;
  auto *data = new (std::nothrow) DocumentPaletteData;
  if (!data) return;
  palette = openPaletteWindow(kRequester, collapsed, left, top, width, height);
  if (!palette) {
    delete data;
    return;
  }
  // Set only once the window exists, and before the refresh, which returns at once unless both
  // pointers are set.
  paletteData = data;
  data->draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(palette, kList, CTRLATTR_DrawHandle));
  data->font = TV_OpenFont(vlmApp, "LucidaGrande", 9);
  refresh_documentpalette();
  // Started last, so the first event finds the drawing handle, the font and the rows in place.
  TV_StartRequester(palette, docpalette_event, 0);
}

void position_documentpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  placePaletteWindow(palette, collapsed, left, top, width, height);
}

void close_documentpalette(void) {
  closePalette(palette, paletteData, gd->palettes[PALETTE_DOCUMENT], true, [](DocumentPaletteData &d) {
    // Gives back the font opened in open_documentpalette.
    if (d.font) TV_CloseFont(d.font);
  });
}

void hide_documentpalette(void) { showPalette(palette, false); }

void reveal_documentpalette(void) { showPalette(palette, true); }

// Rebuilds everything from the current document and resets scroll, selection and mode, since old
// indexes could point at different rows or past the end.
void refresh_documentpalette(void) {
  if (!palette || !paletteData) return;
  DocumentPaletteData &data = *paletteData;
  // Must precede layOut, which derives the icon boxes and the list area from the control's box.
  readPaletteControl(palette, kList, data);
  data.rows.clear();
  data.scroll = 0;
  data.mode = kNone;
  data.action = kNoAction;
  data.selected = data.target = -1;
  if (CurDWindow && CurDocument) {
    data.shown = CurDocument;
    // Rows made before memory ran out stay, but are neither laid out nor
    // drawn.
    if (!buildRows(data.rows, &CurDocument->le, 0)) return;
    layOut(data);
  } else {
    data.shown = nullptr;
    // Still needed without a document, as it places the icons and the area. It also leaves a total
    // of 4 for an empty list, hence the zeros that follow.
    layOut(data);
    data.visible = data.total = 0;
  }
  setScrollValues(palette, kList, data.scroll, data.visible, data.total);
  damage();
}

int32_t docpalette_event(WinMsg *message) {
  if (!message || !paletteData) return 0;
  DocumentPaletteData &data = *paletteData;
  switch (message->type) {
    case WINMSG_CLOSE: issueCommand({"DOCUMENTPALETTE", "TOGGLE"}); break;
    case WINMSG_SIZE:
      // A new size goes back to the top but keeps the rows and the selection, as the document has
      // not changed.
      data.scroll = 0;
      readPaletteControl(palette, kList, data);
      layOut(data);
      if (!data.shown) data.visible = data.total = 0;
      setScrollValues(palette, kList, data.scroll, data.visible, data.total);
      damage();
      break;
    case WINMSG_CONTROL:
      if (message->id == kList)
        paletteAreaEvent(palette, kList, data, *message,
                         {[&](int16_t x, int16_t y, uint16_t) { mouseDown(data, x, y); },
                          [&](int16_t x, int16_t y, uint16_t qualifiers) { doubleClick(data, x, y, qualifiers); },
                          [&](int16_t x, int16_t y) { mouseMove(data, x, y); }, [&] { mouseUp(data); }});
      break;
    case WINMSG_DRAWCONTROL:
      if (message->id == kList) drawPalette(data);
      break;
    case WINMSG_OPEN: refresh_documentpalette(); break;
    case WINMSG_TICK: paletteTick(); break;
    default: paletteKeyOrMenu(message); break;
  }
  return 0;
}

WindowHandle *talvenor::vlm::windows::documentpaletteWindow() { return palette; }

// Gives copies of the rows in view, in window coordinates; empty when the palette is closed or
// shows no document. drawPalette draws from this same list.
std::vector<DocumentPaletteRow> talvenor::vlm::windows::documentpaletteRows() {
  std::vector<DocumentPaletteRow> rows;
  if (!paletteData || !paletteData->shown) return rows;
  const DocumentPaletteData &data = *paletteData;
  const int16_t dy = static_cast<int16_t>(data.area.top - data.scroll), dx = data.area.left;
  for (size_t i = 0; i < data.rows.size(); ++i) {
    const Row &row = data.rows[i];
    // Skips only rows wholly outside the area; one cut by an edge is kept.
    if (row.bottom + dy < data.area.top || row.y + dy > data.area.bottom) continue;
    DocumentPaletteRow shown;
    shown.node = row.node;
    shown.kind = row.kind;
    shown.depth = row.depth;
    shown.icon = static_cast<uint16_t>(row.icon);
    shown.x = static_cast<int16_t>(row.x + dx);
    shown.y = static_cast<int16_t>(row.y + dy);
    // Compared with the index in the full list, as positions in the result shift when rows above
    // are skipped.
    shown.selected = static_cast<int32_t>(i) == data.selected;
    shown.text = rowText(row);
    rows.push_back(shown);
  }
  return rows;
}
