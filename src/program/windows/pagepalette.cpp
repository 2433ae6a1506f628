/*
 * Turns a layout element's pages into blocks of cells, lays them out in rows, and translates mouse
 * work on them into commands. refresh_pagepalette rebuilds the blocks when the element or its
 * numbering changes, layOut gives them positions, and pagepaletteCells turns these into what is
 * drawn. A press sets a mode, movement sets an action and a target page, and the release hands
 * both to carryOut. Blocks, cells and markers are kept in content coordinates, which ignore
 * scrolling, while mouse points arrive in window coordinates. The palette window and its data are
 * shared globals, and open_pagepalette sets the data before its first refresh, which needs it.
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
// The page palette: the pages of the current window's document or chapter
// as small icons, one block per page or spread, wrapped into rows. Pages
// are selected, dragged before, after or into spreads, dropped on the
// delete icon, inserted by dragging the new-page icon, shown by a
// double-click and given a master page; every change is a command line.
//
// The palette draws itself from its state in each draw cycle of its
// drawing area, the drag feedback included: a change of state damages the
// area, so nothing drawn ever needs erasing before a scroll or a redraw.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kRequester = 1132, kMasterList = 10, kPages = 20, kMenu = 22;
constexpr uint16_t kIconPlain = 357, kIconLeft = 358, kIconRight = 359, kIconNew = 360, kIconDelete = 361;
constexpr uint16_t kIconWide = 362, kIconWideLeft = 363, kIconWideRight = 364, kIconDeleteLit = 365;
constexpr uint16_t kStringTable = 101, kMixedMasterPages = 260;
// Cells are 21 by 25 pixels when upright and swapped for landscape pages. kMargin is the gap
// between blocks, kHeader the strip above the pages that holds the two icons, and kEdge the width
// of a cell's drop zone.
constexpr int16_t kCellWidth = 21, kCellHeight = 25, kMargin = 10, kHeader = 26, kEdge = 4, kScrollStep = 16;
constexpr uint32_t kLightPen = 0x3000000u, kDarkPen = 0x4000000u;
constexpr uintptr_t kElementRow = 1;  // the master-page list's heading rows

// What the pressed mouse button is doing; set by mouseDown and back to kNone after mouseUp.
enum Mode : uint16_t { kNone, kNewPage, kPageDrag, kRectangle };
// The order matters: values up to kBeforeBlock are drop places and index the word table in
// issueDrop, and carryOut tells them from the rest by comparison.
enum Action : uint16_t {
  kNoAction,
  kSpreadLeft,
  kSpreadRight,
  kSpreadTop,
  kSpreadBottom,
  kAfterBlock,
  kBeforeBlock,
  kDelete,
  kShow,
  kShowMaster,
  kPageDialog,
  kMasterDialog
};

using Rect = PaletteRect;
using Outline = PaletteOutline;

// One block: a page or a spread shown as cells side by side or stacked.
struct Block {
  // Page numbers count from 1 and include both ends. The width and height hold the margin to the
  // right and below as well as the cells; the position stays zero until layOut fills it.
  uint32_t first, last;
  int16_t width, height, x, y, right, bottom;
  int16_t arrangement;  // 0 single page, 1 side by side, 2 stacked
};

// Adds the pages to the shared palette area. A first of 0 means nothing is selected. pressed is
// the cell under the last press, in content coordinates, and offset turns a page's position into
// its displayed number. placeholder is true while the "mixed" entry and its separator head the
// master list.
struct PagePaletteData : PaletteArea {
  std::vector<Block> blocks;
  List *masters = nullptr;
  LayoutElement *element = nullptr;
  uint32_t first = 0, last = 0, target = 0;
  int32_t offset = 0;
  int32_t cachedstart = 0, cachedlength = 0;
  uint16_t mode = kNone, action = kNoAction;
  Rect newicon, pressed;
  bool placeholder = false, rectangle = false;
  Rect selectionbox;  // the selection rectangle, in content coordinates
};

WindowHandle *palette = nullptr;
PagePaletteData *paletteData = nullptr;

// ------------------------------------------------------------ pages and cells

MasterPage *masterOf(LayoutElement *element, uint32_t page) {
  // The call fills both values, but the palette needs just the master page.
  uint16_t show = 0, infront = 0;
  return VLM_FindPageMasterPage(element, static_cast<int32_t>(page), &show, &infront);
}

bool landscape(const MasterPage *master) { return master && (master->flags & MPFLAG_LANDSCAPE); }

// Gives 25 instead of 21 for a landscape master, and cellHeight swaps the other way. A page
// without a master counts as upright.
int16_t cellWidth(LayoutElement *element, uint32_t page) {
  return landscape(masterOf(element, page)) ? kCellHeight : kCellWidth;
}

int16_t cellHeight(LayoutElement *element, uint32_t page) {
  return landscape(masterOf(element, page)) ? kCellWidth : kCellHeight;
}

// The pages the palette shows: the element's numbering length, or the
// last page of the spread that holds page 1.
uint32_t shownCount(LayoutElement *element) {
  // The result is at least 1, so an element without a fixed length still shows a page.
  if (element->pagenumbering.length > 0) return static_cast<uint32_t>(element->pagenumbering.length);
  void *node = nullptr;
  int32_t first = 0, last = 0;
  if (VLM_GetPageSpread(element, 1, &node, &first, &last) && last > 0) return static_cast<uint32_t>(last);
  return 1;
}

// Settles an open arrangement and computes the outer size. Two upright pages side by side are 21 +
// 21 - 1 = 41 pixels wide and 25 high, so with the margin the block is 51 by 35.
void sizeBlock(LayoutElement *element, Block &block) {
  const uint32_t pages = block.last - block.first + 1;
  if (block.arrangement == 0 && pages > 1) {
    // A spread without a stated arrangement follows its first page: landscape pages are stacked,
    // upright ones stand side by side. Without a master page it stays 0, which is laid out side by
    // side.
    if (MasterPage *master = masterOf(element, block.first)) block.arrangement = landscape(master) ? 2 : 1;
  }
  int32_t along = 0, across = 0;
  const bool stacked = block.arrangement == 2;
  for (uint32_t page = block.first; page <= block.last; ++page) {
    const int16_t w = cellWidth(element, page), h = cellHeight(element, page);
    along += stacked ? h : w;
    across = std::max<int32_t>(across, stacked ? w : h);
  }
  // Neighbouring cells share a one-pixel border, so one pixel goes for every cell after the first.
  // eachCell steps in the same way, and the two must agree.
  along -= static_cast<int32_t>(pages) - 1;
  block.width = static_cast<int16_t>((stacked ? across : along) + kMargin);
  block.height = static_cast<int16_t>((stacked ? along : across) + kMargin);
}

bool addBlock(PagePaletteData &data, uint32_t first, uint32_t last, int16_t arrangement) {
  Block block{first, last, 0, 0, 0, 0, 0, 0, arrangement};
  sizeBlock(data.element, block);
  try {
    data.blocks.push_back(block);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The element's pages and spreads in order: pages no node holds get a
// block each, a spread one block for its pages.
bool buildBlocks(PagePaletteData &data) {
  data.blocks.clear();
  const uint32_t count = shownCount(data.element);
  uint32_t next = 1;
  void *node = TV_FirstNode(data.element->pages);
  while (next <= count) {
    uint32_t first = next, last = next;
    int16_t arrangement = 0;
    if (node) {
      const auto *tree = static_cast<const TreeNode *>(node);
      if (tree->nodetype == NODETYPE_SPREAD) {
        const auto *spread = static_cast<const Spread *>(node);
        // Negative numbers become 0 before the conversion, as they would otherwise turn into huge
        // page numbers.
        first = static_cast<uint32_t>(std::max(spread->first, 0));
        last = static_cast<uint32_t>(std::max(spread->last, 0));
        const uint32_t kind = spread->flags & SPREADFLAG_ARRANGEMENT;
        // The spread's flag and the block count the other way round: 1 in the flag is stacked,
        // which is 2 here, and 2 is side by side, which is 1 here.
        arrangement = kind == 1 ? 2 : kind == 2 ? 1 : 0;
      } else {
        first = last = static_cast<uint32_t>(std::max(static_cast<const Page *>(node)->number, 0));
      }
      node = TV_NextNode(node);
      // The node has already been advanced, so skipping it can't loop forever, and once the nodes
      // run out the remaining pages get single blocks.
      if (last < first || last < next) continue;  // out of order: shown where its numbers fall
    }
    // Fills the gap before this node with single pages.
    for (uint32_t page = next; page < std::min(count, first); ++page)
      if (!addBlock(data, page, page, 0)) return false;
    // Cuts the node's range to what is still free and within the count. A spread of 2 to 5 that
    // comes when next is 4 and the count is 4 gives a block for page 4 alone.
    const uint32_t from = std::max(next, std::min(count, first));
    const uint32_t to = count < first ? count : std::min(count, last);
    if (!addBlock(data, from, to, arrangement)) return false;
    next = to + 1;
  }
  return true;
}

// Cells of a block: each overlaps its neighbour by one pixel.
template <typename Each>
void eachCell(LayoutElement *element, const Block &block, const Each &each) {
  int16_t x = block.x, y = block.y;
  for (uint32_t page = block.first; page <= block.last; ++page) {
    const int16_t w = cellWidth(element, page), h = cellHeight(element, page);
    // Rectangles include their right and bottom pixels: a cell at x 10 that is 21 wide ends at 30,
    // and its neighbour starts at 30 as well.
    each(page, Rect{x, y, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h - 1)});
    if (block.arrangement == 2)
      y = static_cast<int16_t>(y + h - 1);
    else
      x = static_cast<int16_t>(x + w - 1);
  }
}

// Needs blocks that sizeBlock has measured and a current control rectangle. It changes positions
// but not the grouping, so a new window size needs just this step.
void layOut(PagePaletteData &data) {
  const Rect &c = data.control;
  data.newicon = boxIn(c, 6, 4, 19, 20);
  data.deleteicon = boxIn(c, 29, 4, 42, 20);
  data.area = {c.left, static_cast<int16_t>(c.top + kHeader), c.right, c.bottom};
  scrollBands(data.area.top, c.bottom, data.bandtop, data.bandbottom);
  const int32_t width = c.right - c.left;
  int32_t x = kMargin, y = kMargin, tallest = 0;
  for (Block &block : data.blocks) {
    // A block that doesn't fit wraps unless it starts in the left third, so a very wide spread
    // never leaves an empty row behind. At a width of 150, single pages 31 wide start at 10, 41,
    // 72 and 103; the fifth would start at 134 and end at 164, so it wraps.
    if (x + block.width - 1 > width && x > width / 3) {
      x = kMargin;
      y += tallest;
      tallest = 0;
    }
    block.x = static_cast<int16_t>(x);
    block.y = static_cast<int16_t>(y);
    block.right = static_cast<int16_t>(x + block.width - 1);
    block.bottom = static_cast<int16_t>(y + block.height - 1);
    x += block.width;
    tallest = std::max<int32_t>(tallest, block.height);
  }
  // Both values are in pixels and feed the scroll bar: the height of the page area and the height
  // of the rows.
  data.visible = static_cast<int16_t>(c.bottom - (c.top + kHeader) + 1);
  data.total = static_cast<int16_t>(data.blocks.empty() ? 0 : y + tallest);
}

// What lies under a content point: 0 nothing, 1 a block between or beside
// its cells, 2 a cell (its page and rectangle given).
int findPageData(const PagePaletteData &data, int32_t x, int32_t y, const Block **found, uint32_t *page, Rect *cell) {
  for (const Block &block : data.blocks) {
    // The margin right of and below the cells belongs to the block, so a point there answers 1,
    // which dropTarget uses for drops between blocks.
    if (x < block.x || x > block.right || y < block.y || y > block.bottom) continue;
    *found = &block;
    int answer = 1;
    eachCell(data.element, block, [&](uint32_t number, const Rect &r) {
      // Where two cells share a border pixel, the earlier page gets it.
      if (answer == 2 || !r.holds(x, y)) return;
      answer = 2;
      *page = number;
      *cell = r;
    });
    return answer;
  }
  return 0;
}

// There is no sideways scrolling, so x needs just the area's origin, while y adds the scroll
// position: 5 pixels below the area's top with a scroll of 16 is content row 21.
int16_t contentX(const PagePaletteData &data, int32_t x) { return static_cast<int16_t>(x - data.area.left); }
int16_t contentY(const PagePaletteData &data, int32_t y) {
  return static_cast<int16_t>(y - data.area.top + data.scroll);
}

bool selected(const PagePaletteData &data, uint32_t page) {
  // Testing first keeps an empty selection, 0 to 0, from matching a page number 0.
  return data.first && page >= data.first && page <= data.last;
}

// ------------------------------------------------------------ drawing

void damage() {
  if (paletteData) damagePaletteArea(*paletteData);
}

// Reads the cells from pagepaletteCells, so what is drawn and what that function reports can't
// differ.
void drawPalette(PagePaletteData &data) {
  DrawHandle *draw = data.draw;
  const auto cells = [&] {
    for (const PagePaletteCell &cell : pagepaletteCells()) {
      // The page icons are opaque: the selection's fill goes over the icon.
      TV_DrawIcon(draw, cell.icon, cell.x, cell.y);
      if (cell.selected) {
        TV_SetForePen(draw, kDarkPen);
        // Leaves the icon's outline visible: in a cell 21 wide at x 10 the fill runs from 13 to
        // 27.
        TV_DrawFilledBoxXY(draw, static_cast<int16_t>(cell.x + 3), static_cast<int16_t>(cell.y + 4),
                           static_cast<int16_t>(cell.x + cell.width - 4),
                           static_cast<int16_t>(cell.y + cell.height - 4));
      }
      TV_SetForePen(draw, cell.selected ? kLightPen : kDarkPen);
      const auto centred = [&](const std::string &text, int32_t y) {
        const int32_t width = TV_CalcTextLength(draw, text.c_str(), -1);
        TV_DrawText(draw, static_cast<int16_t>(cell.x + (cell.width + 1 - width) / 2), static_cast<int16_t>(y),
                    text.c_str(), -1);
      };
      // The number sits around the middle of the cell; a remembered number goes 12 pixels below
      // it.
      centred(cell.number, cell.y + cell.height / 2 - 6);
      if (!cell.remembered.empty()) centred(cell.remembered, cell.y + cell.height / 2 + 6);
    }
  };
  // The delete icon changes while a page drag hovers over it, and the selection box is passed
  // during a rectangle selection alone.
  drawPaletteArea(data, data.element != nullptr,
                  {{kIconNew, data.newicon}, {data.lit ? kIconDeleteLit : kIconDelete, data.deleteicon}}, cells,
                  data.rectangle ? &data.selectionbox : nullptr);
}

// Chooses the icon from the master page's format and the page's side. In a spread the first page
// is a left one, the last a right one, and those between have no side.
uint16_t iconOf(LayoutElement *element, const Block &block, uint32_t page, int32_t shown) {
  MasterPage *master = masterOf(element, page);
  const bool wide = landscape(master);
  if (!master) return kIconPlain;
  if (!(master->flags & MPFLAG_FACING)) return wide ? kIconWide : kIconPlain;
  const uint16_t left = wide ? kIconWideLeft : kIconLeft, right = wide ? kIconWideRight : kIconRight;
  // A single page takes its side from the displayed number, not its position: if numbering starts
  // at 2, page 1 is shown as 2 and gets the left icon.
  if (block.first == block.last) return shown % 2 == 0 ? left : right;
  if (page == block.first) return left;
  if (page == block.last) return right;
  return wide ? kIconWide : kIconPlain;
}

// ------------------------------------------------------------ selection

void selectMasterEntry(PagePaletteData &data) {
  if (!data.first || !data.element) return;
  MasterPage *master = masterOf(data.element, data.first);
  for (uint32_t page = data.first + 1; master && page <= data.last; ++page)
    if (masterOf(data.element, page) != master) master = nullptr;
  if (data.placeholder) {
    for (int i = 0; i < 2; ++i)
      if (void *node = TV_RemoveNodeHead(data.masters)) TV_FreeNode(node);
    data.placeholder = false;
  }
  TV_SetReqObjAttr(palette, kMasterList, CTRLATTR_List, nullptr, TAG_END);
  int32_t row = -1;
  if (master) {
    row = update_mplist(data.masters, data.element, master);
  } else {
    const char *mixed = TV_GetString(vlmApp, kStringTable, kMixedMasterPages);
    void *separator = TV_CreateNode(vlmApp, 0, NODEATTR_Name, "-", TAG_END);
    void *entry = TV_CreateNode(vlmApp, 0, NODEATTR_Name, mixed ? mixed : "", TAG_END);
    // Both go to the head, so the separator is added first and ends up under the entry, which
    // becomes row 0.
    if (separator) TV_AddNodeHead(data.masters, separator);
    if (entry) TV_AddNodeHead(data.masters, entry);
    data.placeholder = entry && separator;
    row = data.placeholder ? 0 : -1;
  }
  TV_SetReqObjAttr(palette, kMasterList, CTRLATTR_List, data.masters, CTRLATTR_Current, static_cast<uintptr_t>(row),
                   TAG_END);
}

void selectPageRange(PagePaletteData &data, uint32_t first, uint32_t last) {
  // Dragging calls this for every movement, so an unchanged range must not redraw or rebuild the
  // master list.
  if (first == data.first && last == data.last) return;
  data.first = first;
  data.last = last;
  damage();
  selectMasterEntry(data);
}

// ------------------------------------------------------------ commands

std::string pagePath(LayoutElement *element, uint32_t page) {
  if (char *path = VLM_BuildPagePath(element, static_cast<int32_t>(page), 1)) {
    std::string text = path;
    TV_FreeString(path);
    return text;
  }
  return std::to_string(page);
}

// Adds "PAGE path", or "PAGE path TO path" for more than one page. Callers make sure that
// something is selected.
void addRange(std::vector<std::string> &words, const PagePaletteData &data) {
  words.push_back("PAGE");
  words.push_back(pagePath(data.element, data.first));
  if (data.last != data.first) {
    words.push_back("TO");
    words.push_back(pagePath(data.element, data.last));
  }
}

void issueDrop(const PagePaletteData &data, uint16_t mode) {
  // Indexed by Action, from kNoAction with no words to kBeforeBlock; a new drop place needs an
  // entry here at the same position.
  static const std::vector<std::string> kPlaces[] = {{},
                                                     {"INSPREAD", "HORIZONTAL", "BEFORE"},
                                                     {"INSPREAD", "HORIZONTAL", "AFTER"},
                                                     {"INSPREAD", "VERTICAL", "BEFORE"},
                                                     {"INSPREAD", "VERTICAL", "AFTER"},
                                                     {"AFTER"},
                                                     {"BEFORE"}};
  // A new page after page 4 gives INSERTPAGE AFTER PAGE, the path of 4, COUNT 1. Moving pages to
  // that place gives MOVEPAGE AFTER 4 followed by the selected range.
  std::vector<std::string> words{mode == kNewPage ? "INSERTPAGE" : "MOVEPAGE"};
  words.insert(words.end(), kPlaces[data.action].begin(), kPlaces[data.action].end());
  if (mode == kNewPage) {
    words.insert(words.end(), {"PAGE", pagePath(data.element, data.target), "COUNT", "1"});
  } else {
    words.push_back(std::to_string(data.target));
    addRange(words, data);
  }
  issueCommand(words);
}

void showMasterPage(const PagePaletteData &data) {
  MasterPage *master = masterOf(data.element, data.first);
  if (!master) return;
  // A master page can differ by side, so the side on which the first selected page lies decides
  // which MPG is displayed.
  MPG *mpg = VLM_SearchMPG(master, VLM_GetPageSide(data.element, static_cast<int32_t>(data.first), master));
  if (char *path = mpg ? VLM_BuildMPGPath(mpg, 1) : nullptr) {
    issueCommand({"DISPLAY", "MPG", path});
    TV_FreeString(path);
  }
}

// Runs at the release of the button, for drops and double-clicks alike. A plain click has left
// kNoAction and ends here.
void carryOut(const PagePaletteData &data, uint16_t mode) {
  const uint16_t action = data.action;
  if (!data.element || action == kNoAction) return;
  if (action <= kBeforeBlock) {
    // A new page needs no selection, since pressing its icon has just cleared it; a move needs
    // one.
    if (mode == kNewPage || (mode == kPageDrag && data.first)) issueDrop(data, mode);
    return;
  }
  if (!data.first) return;
  switch (action) {
    case kDelete: {
      std::vector<std::string> words{"DELETEPAGE", "FORCE"};
      addRange(words, data);
      issueCommand(words);
      break;
    }
    case kShow: issueCommand({"DISPLAY", "PAGE", pagePath(data.element, data.first)}); break;
    case kShowMaster: showMasterPage(data); break;
    case kPageDialog: editpage(data.element, static_cast<int32_t>(data.first)); break;
    case kMasterDialog: editmasterpage(masterOf(data.element, data.first)); break;
    default: break;
  }
}

// The master page chosen in the list; the placeholder answers true with
// none, a heading or the separator false.
bool chosenMaster(const PagePaletteData &data, MasterPage **master) {
  *master = nullptr;
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(palette, kMasterList, CTRLATTR_Current));
  // The "mixed" row is a valid choice without a master page, so callers must test the pointer as
  // well as the answer.
  if (data.placeholder && row == 0) return true;
  void *node = row >= 0 ? TV_FindNodePos(data.masters, row) : nullptr;
  // Heading rows name elements, not master pages, and carry the flag.
  if (!node || (TV_GetNodeAttr(node, NODEATTR_Flags) & kElementRow)) return false;
  auto *tree = reinterpret_cast<TreeNode *>(TV_GetNodeAttr(node, NODEATTR_UserData));
  if (!tree || tree->nodetype != NODETYPE_MASTERPAGE) return false;
  *master = reinterpret_cast<MasterPage *>(tree);
  return true;
}

void changeMasterPage(PagePaletteData &data) {
  MasterPage *master = nullptr;
  if (!data.first || !data.element || !chosenMaster(data, &master)) return;
  std::string name;
  // Leaves room for four bytes for each byte of the stored name, and the terminator.
  char native[sizeof(VStr64::text) * 4 + 1];
  if (master && nativeName(master->name, native, sizeof(native))) name = native;
  std::vector<std::string> words{"SELECTMASTERPAGE", "NAME", name};
  addRange(words, data);
  issueCommand(words);
}

// ------------------------------------------------------------ the mouse

void setMarker(PagePaletteData &data, uint16_t action, uint32_t target, const Rect &marker) {
  // An unchanged target skips the redraw, unless the marker was switched off in between, as
  // happens over the delete icon.
  if (action == data.action && target == data.target && data.markershown == (action != kNoAction)) return;
  data.action = action;
  data.target = target;
  data.marker = marker;
  data.markershown = action != kNoAction;
  damage();
}

void clearMarker(PagePaletteData &data) {
  // Redraws just when there was something to take away, since this runs for much of a drag.
  if (data.markershown || data.action) damage();
  data.markershown = false;
  data.action = kNoAction;
}

// The edge of a cell the pointer lies on, as the action of a drop there.
uint16_t edgeAction(const Block &block, const Rect &cell, int32_t x, int32_t y, Rect &marker) {
  // A spread accepts drops along its own direction; a single page accepts all four sides, and the
  // drop decides how the new spread is arranged.
  const bool across = block.arrangement != 2, down = block.arrangement != 1;
  const auto l = cell.left, t = cell.top, r = cell.right, b = cell.bottom;
  if (across && x < l + kEdge) {
    marker = {static_cast<int16_t>(l + 1), static_cast<int16_t>(t + 1), static_cast<int16_t>(l + 4),
              static_cast<int16_t>(b - 1)};
    return kSpreadLeft;
  }
  if (down && y < t + kEdge) {
    marker = {static_cast<int16_t>(l + 1), static_cast<int16_t>(t + 1), static_cast<int16_t>(r - 1),
              static_cast<int16_t>(t + 4)};
    return kSpreadTop;
  }
  if (across && x > r - kEdge) {
    marker = {static_cast<int16_t>(r - 4), static_cast<int16_t>(t + 1), static_cast<int16_t>(r - 1),
              static_cast<int16_t>(b - 1)};
    return kSpreadRight;
  }
  if (down && y > b - kEdge) {
    marker = {static_cast<int16_t>(l + 1), static_cast<int16_t>(b - 4), static_cast<int16_t>(r - 1),
              static_cast<int16_t>(b - 1)};
    return kSpreadBottom;
  }
  return kNoAction;
}

// Turns a pointer position into a drop place: a cell's edge joins its spread, the gap beside a
// block puts the pages before or after it, and anything else clears the marker.
void dropTarget(PagePaletteData &data, int16_t x, int16_t y) {
  bool moved = false;
  int32_t probe = x;
  // The left margin belongs to no block, so the test point moves to where the first block of a row
  // starts. A pointer left of the area is treated alike, and moved makes the drop go before that
  // block.
  if (x - data.area.left < kMargin) {
    probe = data.area.left + kMargin;
    moved = true;
  }
  const Block *block = nullptr;
  uint32_t page = 0;
  Rect cell, marker;
  const int16_t cx = contentX(data, probe), cy = contentY(data, y);
  const int answer = findPageData(data, cx, cy, &block, &page, &cell);
  if (answer == 0) return clearMarker(data);
  if (answer == 2 && !moved) {
    // Pages can't be dropped into a cell that is itself part of the selection.
    if (selected(data, page)) return clearMarker(data);
    const uint16_t action = edgeAction(*block, cell, cx, cy, marker);
    if (action == kNoAction) return clearMarker(data);
    return setMarker(data, action, page, marker);
  }
  // Removes the margin again to get the cells' outline: a single block at x 10 ends at 40, its
  // cell at 30. The marker after it covers 34 to 37, inside the gap.
  const Rect cells{block->x, block->y, static_cast<int16_t>(block->right - kMargin),
                   static_cast<int16_t>(block->bottom - kMargin)};
  if (moved || cx < cells.left)
    return setMarker(
        data, kBeforeBlock, block->first,
        {static_cast<int16_t>(cells.left - 7), cells.top, static_cast<int16_t>(cells.left - 4), cells.bottom});
  // Compares addresses, which works because the found block points into data.blocks. A new page
  // gets no marker in the gap after the last block.
  const bool lastBlock = block == &data.blocks.back();
  if (cx > cells.right && !(data.mode == kNewPage && lastBlock))
    return setMarker(
        data, kAfterBlock, block->last,
        {static_cast<int16_t>(cells.right + 4), cells.top, static_cast<int16_t>(cells.right + 7), cells.bottom});
  clearMarker(data);
}

void setAutoScroll(PagePaletteData &data, int16_t y) {
  data.autoscroll = autoScrollStep(y, data.bandtop, data.bandbottom, data.lit);
}

void updatePageDrag(PagePaletteData &data, int16_t x, int16_t y) {
  // A pointer that hasn't moved leaves the drag's picture and target as they are.
  if (x == data.currentx && y == data.currenty) return;
  data.currentx = x;
  data.currenty = y;
  damage();
  if (data.deleteicon.holds(x, y)) {
    // Over the delete icon no drop marker may remain. Dragged pages light the icon and get the
    // delete action; a new page gets no action, so releasing it there does nothing.
    data.markershown = false;
    if (data.mode == kPageDrag) {
      data.lit = true;
      data.action = kDelete;
    } else {
      data.action = kNoAction;
    }
  } else {
    // Leaving the icon must take back the delete action before a new target is looked for.
    if (data.lit) {
      data.lit = false;
      data.action = kNoAction;
    }
    dropTarget(data, x, y);
  }
  setAutoScroll(data, y);
}

// Collects the outlines that follow the pointer and begins the drag. Returns false if memory runs
// out, and the callers then drop the mode.
bool startPageDrag(PagePaletteData &data, int16_t x, int16_t y) {
  std::vector<Outline> outlines;
  try {
    if (data.mode == kNewPage) {
      MasterPage *master = nullptr;
      chosenMaster(data, &master);
      // The offsets centre the new page on the pointer: 21 / 2 is 10 and 25 / 2 is 12. The master
      // page chosen in the list decides the format.
      outlines.push_back(landscape(master) ? Outline{-12, -10, kCellHeight, kCellWidth}
                                           : Outline{-10, -12, kCellWidth, kCellHeight});
    } else {
      // Outlines are relative to the middle of the pressed cell, so all selected pages keep their
      // places around it. For a cell from 10 to 30 the middle is 20 and its own outline starts at
      // -10.
      const int16_t cx = static_cast<int16_t>((data.pressed.left + data.pressed.right) / 2);
      const int16_t cy = static_cast<int16_t>((data.pressed.top + data.pressed.bottom) / 2);
      for (const Block &block : data.blocks)
        eachCell(data.element, block, [&](uint32_t page, const Rect &r) {
          if (selected(data, page))
            outlines.push_back({static_cast<int16_t>(r.left - cx), static_cast<int16_t>(r.top - cy),
                                static_cast<int16_t>(r.right - r.left + 1),
                                static_cast<int16_t>(r.bottom - r.top + 1)});
        });
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  beginPaletteDrag(data, outlines);
  // Forgets an action left by a double-click, so that dragging afterwards does not also open a
  // dialog or a page.
  data.action = kNoAction;
  updatePageDrag(data, x, y);
  return true;
}

// Expects the press point in content coordinates, which mouseMove has seen to, so the box stays
// fixed to the pages while the area scrolls.
void updateDragSelect(PagePaletteData &data, int16_t x, int16_t y) {
  const int16_t cx = contentX(data, x), cy = contentY(data, y);
  data.selectionbox = {std::min(data.pressx, cx), std::min(data.pressy, cy), std::max(data.pressx, cx),
                       std::max(data.pressy, cy)};
  data.rectangle = true;
  uint32_t low = 0, high = 0;
  const Rect &box = data.selectionbox;
  for (const Block &block : data.blocks)
    eachCell(data.element, block, [&](uint32_t page, const Rect &r) {
      if (r.right < box.left || r.left > box.right || r.bottom < box.top || r.top > box.bottom) return;
      // The selection is one range, so pages between the lowest and the highest touched are
      // included even if the box misses them. Touching pages 2 and 6 selects 2 to 6; touching none
      // leaves 0 and 0, which clears it.
      if (!low || page < low) low = page;
      high = std::max(high, page);
    });
  selectPageRange(data, low, high);
  data.currentx = x;
  data.currenty = y;
  setAutoScroll(data, y);
  damage();
}

void mouseDown(PagePaletteData &data, int16_t x, int16_t y, uint16_t qualifiers) {
  if (!data.element) return;
  data.pressx = x;
  data.pressy = y;
  data.dragging = false;
  if (data.area.holds(x, y)) {
    const Block *block = nullptr;
    uint32_t page = 0;
    Rect cell;
    if (findPageData(data, contentX(data, x), contentY(data, y), &block, &page, &cell) == 2) {
      data.pressed = cell;
      // A press on a selected page keeps the whole range, so that it can be dragged.
      if (!selected(data, page)) {
        // Shift extends the range towards the page: with 3 to 5 selected, page 8 gives 3 to 8 and
        // page 2 gives 2 to 5.
        if ((qualifiers & QUAL_SHIFT) && data.first)
          page < data.first ? selectPageRange(data, page, data.last) : selectPageRange(data, data.first, page);
        else
          selectPageRange(data, page, page);
      }
      data.mode = kPageDrag;
    } else {
      selectPageRange(data, 0, 0);
      data.mode = kRectangle;
    }
    return;
  }
  // A press in the header clears the selection, on its icons too.
  selectPageRange(data, 0, 0);
  if (data.newicon.holds(x, y)) {
    data.mode = kNewPage;
    // The new page begins its drag with the press, without waiting for the pointer to move.
    if (!startPageDrag(data, x, y)) data.mode = kNone;
  } else {
    data.mode = kNone;
  }
}

void mouseMove(PagePaletteData &data, int16_t x, int16_t y) {
  const int32_t dx = std::abs(x - data.pressx), dy = std::abs(y - data.pressy);
  if (data.mode == kNewPage || data.mode == kPageDrag) {
    if (data.dragging)
      updatePageDrag(data, x, y);
    else if (pastDragSlop(dx, dy) && !startPageDrag(data, x, y))
      data.mode = kNone;
  } else if (data.mode == kRectangle) {
    if (!data.dragging) {
      // Here two pixels are enough, as there is no click on empty space to protect.
      if (dx < 2 && dy < 2) return;
      data.dragging = true;
      // Converted once, when dragging starts: mouseDown stored window coordinates, and
      // updateDragSelect compares with content coordinates.
      data.pressx = contentX(data, data.pressx);
      data.pressy = contentY(data, data.pressy);
    }
    updateDragSelect(data, x, y);
  }
}

void mouseUp(PagePaletteData &data) {
  // Kept aside so that carryOut gets the mode of this press; the drag display is ended before the
  // command is issued.
  const uint16_t mode = data.mode;
  if (mode == kNewPage || mode == kPageDrag) {
    endPaletteDrag(data);
    carryOut(data, mode);
  } else if (mode == kRectangle && data.rectangle) {
    data.rectangle = false;
    damage();
  }
  data.dragging = false;
  data.mode = kNone;
  data.action = kNoAction;
}

// Sets an action for mouseUp to carry out, so nothing opens while the button is down.
void doubleClick(PagePaletteData &data, int16_t x, int16_t y, uint16_t qualifiers) {
  const uint32_t before = data.first;
  mouseDown(data, x, y, qualifiers);
  // The second press must find the same selection start and land on a page; otherwise it stays an
  // ordinary press.
  if (!data.first || data.first != before || data.mode != kPageDrag) return;
  const bool shift = qualifiers & QUAL_SHIFT, option = qualifiers & QUAL_OPTION;
  // Plain shows the page, option its master page; shift opens the page's dialog, and shift with
  // option the master page's.
  data.action = shift ? (option ? kMasterDialog : kPageDialog) : (option ? kShowMaster : kShow);
}

void menuEntry(PagePaletteData &data, uintptr_t entry) {
  // The entry numbers are positions in the palette's menu; 2 and 5 have no action.
  switch (entry) {
    case 0:
      if (data.first && data.element) editpage(data.element, static_cast<int32_t>(data.first));
      break;
    case 1: Rdelete_page(); break;
    case 3: Rinsert_page(); break;
    case 4: Rmove_page(); break;
    case 6: {
      MasterPage *master = nullptr;
      if (chosenMaster(data, &master) && master) editmasterpage(master);
      break;
    }
    default: break;
  }
}

// Notes the current number of every page in the open documents, so that the palette can show where
// a page came from after it has moved.
void rememberNumbers() {
  for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc)) {
    RecursiveContext *context = VLM_InitRecursive(static_cast<LayoutElement *>(doc));
    if (!context) continue;
    context->page = [](void *node, void *) -> int32_t {
      if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_PAGE) {
        auto *page = static_cast<Page *>(node);
        page->remembered = page->number;
      }
      // The callback records page nodes and passes over the others; it returns 0 for both.
      return 0;
    };
    VLM_Recursive(context, nullptr);
  }
}

}  // namespace

// ------------------------------------------------------------ life cycle

void open_pagepalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (palette) return;
  auto *data = new (std::nothrow) PagePaletteData;
  if (!data) return;
  data->masters = TV_CreateList(vlmApp, TAG_END);
  palette = data->masters ? openPaletteWindow(kRequester, collapsed, left, top, width, height) : nullptr;
  if (!palette) {
    TV_FreeList(data->masters);
    delete data;
    return;
  }
  paletteData = data;
  data->draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(palette, kPages, CTRLATTR_DrawHandle));
  data->font = TV_OpenFont(vlmApp, "LucidaGrande", 9);
  // Numbers are noted before the first refresh, so a freshly opened palette starts without old
  // numbers in brackets.
  rememberNumbers();
  // Forces the first refresh to build the blocks.
  gd->pagepaletterebuild = 1;
  refresh_pagepalette();
  TV_StartRequester(palette, pagepalette_event, 0);
}

void position_pagepalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  placePaletteWindow(palette, collapsed, left, top, width, height);
}

void close_pagepalette(void) {
  closePalette(palette, paletteData, gd->palettes[PALETTE_PAGE], true, [](PagePaletteData &d) {
    // Releases what this palette has of its own, the master list and the font; the common part is
    // left to closePalette.
    TV_FreeList(d.masters);
    if (d.font) TV_CloseFont(d.font);
  });
}

void hide_pagepalette(void) { showPalette(palette, false); }

void reveal_pagepalette(void) { showPalette(palette, true); }

// Brings the palette in line with the current window. The blocks are rebuilt on a change of
// element or numbering or when the rebuild flag is set; the selection is dropped in either case.
void refresh_pagepalette(void) {
  if (!palette || !paletteData) return;
  PagePaletteData &data = *paletteData;
  readPaletteControl(palette, kPages, data);
  // The control lets go of the list while its nodes change and gets it back, with the current row,
  // further down.
  TV_SetReqObjAttr(palette, kMasterList, CTRLATTR_List, nullptr, TAG_END);
  if (!CurDWindow || !CurDWindow->layoutelement) {
    TV_ClearList(data.masters);
    data.element = nullptr;
    data.cachedstart = data.cachedlength = 0;
    data.blocks.clear();
    data.scroll = data.visible = data.total = 0;
  } else {
    LayoutElement *element = CurDWindow->layoutelement;
    const int32_t start = element->pagenumbering.start, length = element->pagenumbering.length;
    // The flag reports changes to the pages that leave the numbering alone, which this comparison
    // can't see.
    const bool same = element == data.element && start == data.cachedstart && length == data.cachedlength;
    if (gd->pagepaletterebuild || !same) {
      // Another element or numbering starts at the top; a mere rebuild keeps the scroll position
      // if it still fits.
      if (!same) data.scroll = 0;
      gd->pagepaletterebuild = 0;
      data.element = element;
      data.cachedstart = start;
      data.cachedlength = length;
      // With numbering that starts at 5 the offset is 4, so page 1 is shown as 5.
      data.offset = start - 1;
      if (buildBlocks(data)) layOut(data);
      // Returns to the top when the rows have become too short: a total of 100 with scroll 48 and
      // 60 visible would reach 108.
      if (data.total < data.scroll + data.visible) data.scroll = 0;
    }
  }
  data.placeholder = false;
  // The pages may have changed, so a range or a pending action from before must not be applied to
  // them.
  data.first = data.last = 0;
  data.mode = kNone;
  data.action = kNoAction;
  const int32_t row = data.element ? update_mplist(data.masters, data.element, CurDWindow->masterpage) : -1;
  TV_SetReqObjAttr(palette, kMasterList, CTRLATTR_List, data.masters, CTRLATTR_Current, static_cast<uintptr_t>(row),
                   TAG_END);
  setScrollValues(palette, kPages, data.scroll, data.visible, data.total);
  damage();
}

int32_t pagepalette_event(WinMsg *message) {
  if (!message || !paletteData) return 0;
  PagePaletteData &data = *paletteData;
  switch (message->type) {
    // Closing goes through a command, like the other changes made here.
    case WINMSG_CLOSE: issueCommand({"PAGEPALETTE", "TOGGLE"}); break;
    case WINMSG_SIZE:
      // A new width wraps the rows differently, so the old scroll position means nothing; the
      // blocks themselves stay.
      data.scroll = 0;
      readPaletteControl(palette, kPages, data);
      layOut(data);
      setScrollValues(palette, kPages, data.scroll, data.visible, data.total);
      damage();
      break;
    case WINMSG_CONTROL:
      if (message->id == kPages)
        paletteAreaEvent(palette, kPages, data, *message,
                         {[&](int16_t x, int16_t y, uint16_t qualifiers) { mouseDown(data, x, y, qualifiers); },
                          [&](int16_t x, int16_t y, uint16_t qualifiers) { doubleClick(data, x, y, qualifiers); },
                          [&](int16_t x, int16_t y) { mouseMove(data, x, y); }, [&] { mouseUp(data); }});
      else if (message->id == kMenu)
        menuEntry(data, message->data);
      else if (message->id == kMasterList)
        changeMasterPage(data);
      break;
    case WINMSG_DRAWCONTROL:
      if (message->id == kPages) drawPalette(data);
      break;
    case WINMSG_TICK: paletteTick(); break;
    default: paletteKeyOrMenu(message); break;
  }
  return 0;
}

WindowHandle *talvenor::vlm::windows::pagepaletteWindow() { return palette; }

// Lists the cells at least partly inside the page area, in window coordinates. Without a palette
// or an element the list is empty.
std::vector<PagePaletteCell> talvenor::vlm::windows::pagepaletteCells() {
  std::vector<PagePaletteCell> cells;
  if (!paletteData || !paletteData->element) return cells;
  PagePaletteData &data = *paletteData;
  const int16_t dy = static_cast<int16_t>(data.area.top - data.scroll), dx = data.area.left;
  for (const Block &block : data.blocks)
    eachCell(data.element, block, [&](uint32_t page, const Rect &r) {
      // Scrolled rows outside the area are left out; one that crosses its border is kept whole.
      if (r.bottom + dy < data.area.top || r.top + dy > data.area.bottom) return;
      PagePaletteCell cell;
      cell.page = page;
      cell.x = static_cast<int16_t>(r.left + dx);
      cell.y = static_cast<int16_t>(r.top + dy);
      cell.width = static_cast<int16_t>(r.right - r.left + 1);
      cell.height = static_cast<int16_t>(r.bottom - r.top + 1);
      const int32_t shown = static_cast<int32_t>(page) + data.offset;
      cell.icon = iconOf(data.element, block, page, shown);
      cell.selected = selected(data, page);
      cell.number = std::to_string(shown);
      if (Page *record = VLM_FindPage(data.element, static_cast<int32_t>(page))) {
        // A page met without a remembered number takes its present one, so it appears without
        // brackets until it moves.
        if (record->remembered == 0) record->remembered = record->number;
        if (record->remembered != record->number) {
          char text[16];  // "(%d)" of an int32_t
          // Both numbers get the same offset. A page that went from position 3 to 5 shows 5 with
          // (3) below, or 15 with (13) when numbering starts at 11.
          std::snprintf(text, sizeof(text), "(%d)", record->remembered + data.offset);
          cell.remembered = text;
        }
      }
      cells.push_back(cell);
    });
  return cells;
}
