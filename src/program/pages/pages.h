/* pages/pages.h: master pages, master-page pages, pages and spreads.
 *
 * A layout element (a document or a chapter) holds its master pages and,
 * in page order, its pages and spreads. Each master page owns three
 * master-page pages (MPGs), one per page side, with the ruler guides and
 * the master objects of that side. MPGs, pages and spreads are the
 * page-like nodes: each has a rectangle in layout coordinates and a list of
 * objects.
 */
#ifndef VELLUMET_PAGES_H
#define VELLUMET_PAGES_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorDisp.h"
#include "common/common.h"

struct Document;
struct Chapter;
struct LayoutElement;
struct Object;
struct Spread;
struct UndoCapture;

extern "C" {

/* Bits of MasterPage.flags. */
#define MPFLAG_SIDES 0x3u  /* both set: double-sided; both clear: single-sided */
#define MPFLAG_FACING 0x8u /* facing spreads */
#define MPFLAG_LANDSCAPE 0x10u
#define MPFLAG_SNAPRANGE 0x100u /* grid snapping limited to the snap range */

/* Bits of MPG.flags. */
#define MPGFLAG_GUIDERANGE 0x2000u /* guide snapping limited to the guide snap range */
#define MPGFLAG_EXPANDED 0x10000000u

/* Bits of Page.flags. */
#define PAGEFLAG_SHOWMASTER 0x1u    /* master objects shown */
#define PAGEFLAG_MASTERINFRONT 0x2u /* master objects drawn in front of the page's */
#define PAGEFLAG_EXPANDED 0x10000000u

/* Bits of Spread.flags. */
#define SPREADFLAG_ARRANGEMENT 0x3u /* 0 automatic, 1 vertical, 2 horizontal */
#define SPREADFLAG_EXPANDED 0x10000000u
#define SPREADFLAG_AUTOMATIC 0x40000000u

/* Page sides. */
#define SIDE_LEFT 1
#define SIDE_CENTER 2
#define SIDE_RIGHT 3

/* Page numbers that scripts can name; a page record holds at most
 * PAGE_LASTRECORD. */
#define PAGE_FIRST 1
#define PAGE_LAST 9999
#define PAGE_LASTRECORD 32767

/* Defaults of new master pages and MPGs (COORD). */
#define LETTER_WIDTH 15544800  /* 8.5 in */
#define LETTER_HEIGHT 20116800 /* 11 in */
#define MP_GRIDSPACING 457200
#define MP_MARGININSIDE 914400
#define MP_MARGINOUTSIDE 914400
#define MP_MARGINTOP 1828800
#define MP_MARGINBOTTOM 1828800
#define MP_COLUMNS 2
#define MP_GUTTER 457200
#define MPG_GUIDERANGE 182880

struct MasterPage {
  struct TreeNode node; /* NODETYPE_MASTERPAGE; parent: its layout element */
  uint32_t flags;       /* MPFLAG_, NODE_CHANGED */
  struct VStr64 name;
  struct VStr256 description;
  struct List *revisions;
  struct CBBox rect; /* the page in portrait form: {0, 0, width, height} */
  struct CBBox bleed;
  COORD gridx, gridy; /* snap-grid spacing */
  COORD gridoffsetx, gridoffsety;
  COORD snaprangex, snaprangey;
  uint16_t gridintervalx, gridintervaly; /* draw every n-th grid point */
  uint16_t griddisplayx, griddisplayy;   /* grid points skipped before the first drawn */
  COORD margininside, marginoutside, margintop, marginbottom;
  uint16_t columns;
  COORD gutter;
  struct List *mpgs; /* exactly three MPG records, sides 1, 2, 3 */
};

struct MPG {
  struct TreeNode node; /* NODETYPE_MPG; parent: its master page */
  uint32_t flags;       /* MPGFLAG_, NODE_CHANGED */
  uint16_t side;        /* SIDE_ */
  struct CBBox rect;    /* the master page's rectangle, orientation applied */
  struct List *objects; /* master objects, back to front */
  void *formattedfor;   /* what its text frames were last composed for */
  int32_t formattedpage;
  COORD guiderangex, guiderangey;
  MHandle vguides; /* guide lists (GuideEntry), or NULL when never given a guide */
  MHandle hguides;
  struct List *plates;
};

/* One entry of a guide list: the entries are sorted by position, unique,
 * and end with an entry whose in-use mark is 0. Readers stop at the
 * handle's size too. */
struct GuideEntry {
  uint8_t inuse; /* 1; 0 ends the list */
  uint8_t flags;
  uint8_t spare[2];
  int32_t position;
};

struct Page {
  struct TreeNode node; /* NODETYPE_PAGE; parent: a layout element or a spread */
  uint32_t flags;       /* PAGEFLAG_, NODE_CHANGED */
  struct CBBox rect;    /* within a spread its place there; else {0, 0, width, height} */
  struct List *objects; /* back to front; empty while its spread holds objects */
  struct VStr64 name;
  struct VStr256 description;
  struct List *revisions;
  struct List *plates;
  struct VStr64 masterpage; /* master-page assignment made at this page; empty: none */
  int32_t number;
  int32_t remembered;
};

struct Spread {
  struct TreeNode node; /* NODETYPE_SPREAD; parent: its layout element */
  uint32_t flags;       /* SPREADFLAG_, NODE_CHANGED */
  struct CBBox rect;
  struct List *pages;   /* its pages in number order */
  int32_t first, last;  /* page numbers covered */
  struct List *objects; /* objects lying on the spread */
  struct List *revisions;
  struct List *plates;
};

/* Undo records of these records: each adds the record named to the
 * capture; 1 without a capture, 0 when the record cannot be made. */
int32_t captureundo_createmasterpage(struct MasterPage *masterpage, struct UndoCapture *capture);
int32_t captureundo_deletemasterpage(struct MasterPage *masterpage, struct UndoCapture *capture);
int32_t captureundo_creatempg(struct MPG *mpg, struct UndoCapture *capture);
int32_t captureundo_deletempg(struct MPG *mpg, struct UndoCapture *capture);
int32_t captureundo_createpage(void *node, struct UndoCapture *capture);
int32_t captureundo_deletepage(void *node, struct UndoCapture *capture);
int32_t captureundo_setmpage(struct Page *page, struct UndoCapture *capture);

/* ----------------------------------------------------------- master pages */

/* Records: made with their undo records, deleted (the caller unlinks the
 * master page; its MPGs are unlinked here) into the capture or freed. */
struct MasterPage *VLM_CreateMasterPage(struct LayoutElement *element, struct UndoCapture *capture);
struct MPG *VLM_CreateMPG(struct MasterPage *masterpage, uint16_t side, struct UndoCapture *capture);
int32_t VLM_DeleteMasterPage(struct MasterPage *masterpage, struct UndoCapture *capture);
int32_t VLM_DeleteMPG(struct MPG *mpg, struct UndoCapture *capture);
int32_t destroy_masterpage(struct MasterPage *masterpage);
int32_t destroy_mpg(struct MPG *mpg);

/* Names: set (recorded) and made unique among the master pages of a layout
 * element; 0 only when the undo record cannot be made. */
int32_t VLM_SetMasterPageName(struct MasterPage *masterpage, const char *name, struct UndoCapture *capture);
int32_t VLM_SetMasterPageNameV(struct MasterPage *masterpage, const struct VStr *name, struct UndoCapture *capture);
int32_t VLM_UniqueMasterPageName(struct LayoutElement *element, struct MasterPage *masterpage,
                                 struct UndoCapture *capture);

/* Size and the flags within the mask, recorded; a width or height of 0 or
 * less keeps the one there. */
int32_t VLM_SetMasterPageDim(struct MasterPage *masterpage, COORD width, COORD height, uint32_t values, uint32_t mask,
                             struct UndoCapture *capture);

/* The first master page named so (letters compared without case), in the
 * layout element and then up its parents; NULL when none. */
struct MasterPage *VLM_SearchMasterPage(struct LayoutElement *element, const char *name);
struct MasterPage *VLM_SearchMasterPageV(struct LayoutElement *element, const struct VStr *name);

/* ------------------------------------------------------ geometry, guides */

/* Which master page governs a page, on which side the page falls and which
 * MPG serves that side. */
struct MasterPage *VLM_FindPageMasterPage(struct LayoutElement *element, int32_t number, uint16_t *show,
                                          uint16_t *infront);
int16_t VLM_GetPageSide(struct LayoutElement *element, int32_t number, struct MasterPage *masterpage);
struct MPG *VLM_SearchMPG(struct MasterPage *masterpage, int16_t side);

/* Guide lists: a position into a sorted list (made when there is none),
 * and every entry of a position out of it. */
int32_t VLM_AddGuide(MHandle *guides, int32_t position);
int32_t delete_guide(MHandle *guides, int32_t position);

/* Redraws the windows that show the guides of the MPG. */
void VLM_DamageMPGGuides(struct MPG *mpg);

/* ------------------------------------------------------------------ pages */

/* Pages: found, and made when missing (PAGE_LASTRECORD: any page). */
struct Page *VLM_AutoPage(void *container, int32_t number, struct UndoCapture *capture);
struct Page *VLM_FindPage(struct LayoutElement *element, int32_t number);

/* The walk that finds page n in a list of pages and spreads (from its first
 * node), entering the spread that covers n: the page, or NULL with the
 * node a new page goes before (NULL: the end) and the spread entered (left
 * alone when none). On the way, the highest number passed (pages, and the
 * last pages of spreads) and the master-object bits of each page passed go
 * into highest and flags. */
struct Page *recursive_autopage(void *first, int32_t number, int32_t *highest, struct Spread **entered, void **before,
                                uint32_t *flags);

/* A new page at the end of a layout element's or spread's pages, numbered
 * as the highest there (1 in an empty one), or one past it when a page has
 * that number; NULL past PAGE_LASTRECORD. */
struct Page *appendPage(void *container);
int32_t VLM_SetPageName(struct Page *page, const char *name);
int32_t VLM_SetPageNameV(struct Page *page, const struct VStr *name);
int32_t VLM_SetPageNumber(struct Page *page, int32_t number, struct UndoCapture *capture);
int32_t VLM_SetPageDimensions(void *node, COORD left, COORD top, COORD right, COORD bottom,
                              struct UndoCapture *capture);

/* Deletes a page or spread with what it holds (the caller unlinks it). */
int32_t VLM_DeletePage(void *node, struct UndoCapture *capture);
int32_t destroy_page(void *node);

/* Numbering: chapter numbers, first page numbers, page counts and the
 * automatic spreads of the whole document. */
int32_t VLM_UpdatePageRange(struct Document *document, struct UndoCapture *capture);
int32_t VLM_GetLayoutElementPageCount(struct LayoutElement *element);
int32_t VLM_GetPageCount(struct LayoutElement *element);
int32_t VLM_GetNextPageNumber(struct LayoutElement *element);

/* Displayed page numbers: a page's number within its layout element shown
 * from the element's numbering start, as decimal digits into a buffer of
 * VLM_ITOA_SIZE bytes (answers the buffer), and back from the text of a
 * page field: taken as the internal number when it holds any of "!#$%@",
 * always answered from 1 to 65,535. */
char *VLM_PGNUMtoA(struct LayoutElement *element, int32_t number, char *buffer);
int32_t VLM_AtoPGNUM(struct LayoutElement *element, const char *text);

/* The master-page assignment in force at a page (a VStr for the caller to
 * free, and its master-object bits), and an assignment made there. */
struct VStr *getmpage(struct LayoutElement *element, int32_t number, uint16_t *flags);
int32_t setmpage(struct LayoutElement *element, int32_t number, const struct VStr *name, uint16_t flags,
                 struct UndoCapture *capture);

/* Whether a page, or a spread laid out automatically, is landscape. */
int32_t VLM_IsLandscape(void *node);

/* ---------------------------------------------------------------- spreads */

struct Spread *VLM_MakePageSpread(struct LayoutElement *element, int32_t first, int32_t last,
                                  struct UndoCapture *capture);
int32_t VLM_SetSpreadFlags(struct Spread *spread, uint32_t values, uint32_t mask, struct UndoCapture *capture);
int32_t VLM_SetSpreadStartEnd(struct Spread *spread, int32_t first, int32_t last, struct UndoCapture *capture);
int32_t VLM_GetPageSpread(struct LayoutElement *element, int32_t number, void **node, int32_t *first, int32_t *last);
int32_t VLM_GetPageSpreadDimensions(struct LayoutElement *element, int32_t number, COORD *width, COORD *height);
int32_t VLM_ObjectsIntoSpread(void *node, struct UndoCapture *capture);
int32_t VLM_ObjectsOutOfSpread(struct Spread *spread, struct UndoCapture *capture);
int32_t VLM_CleanOutSpread(void *node, struct UndoCapture *capture);

/* The automatic-spread pass of one layout element, and its layout of a
 * top-level page or spread at (x, y) (0 for another node). */
int32_t autospread(struct LayoutElement *element, struct MasterPage *masterpage, struct UndoCapture *capture);
int32_t recursive_setspreaddimension(struct LayoutElement *element, void *node, COORD x, COORD y,
                                     struct UndoCapture *capture);

/* ------------------------------------------- inserting, deleting, moving */

/* A renumbering of pages and spreads by a page command: each change is made
 * with its undo record in the capture; once a record cannot be made,
 * failed is set and nothing more changes (the command then takes back what
 * it did and fails). */
struct PageRenumbering {
  struct UndoCapture *capture;
  uint16_t failed;
};

/* The walks of InsertPage, DeletePage and MovePage over a list of pages and
 * spreads (a layout element's or a spread's), spreads entered:
 * - recursive_insertpage: from the first node on, pages numbered n or above
 *   gain k; a spread the new numbers fall into grows and is made by hand
 *   (answer 1), one after them moves up whole (answer 0);
 * - recursive_deletepage: pages first..last of the container deleted with
 *   their objects, the pages after them closing the gap, spreads cut;
 * - recursive_movepage1: pages first..last taken out into the holding list
 *   numbered from 0, the pages after them closing the gap;
 * - recursive_movepage2: the held pages put in at number d of the
 *   destination, the nodes after them moving up by k;
 * - recursive_movepageadj: every page and spread from the node to the end
 *   of its list moves by the offset.
 * The last four answer 0 once the renumbering failed.
 * recursive_findbeforepage: the node page n goes before in the container's
 * list (entering the spread that covers n), into *before (NULL: the end)
 * with its container into *into; answers *before. */
int32_t recursive_insertpage(void *first, int32_t number, int32_t count, uint16_t inspread, uint16_t after,
                             struct PageRenumbering *renumbering);
int32_t recursive_deletepage(void *container, int32_t first, int32_t last, struct PageRenumbering *renumbering);
int32_t recursive_movepage1(struct List *held, void *container, int32_t first, int32_t last,
                            struct PageRenumbering *renumbering);
int32_t recursive_movepage2(struct List *held, struct LayoutElement *destination, int32_t number, int32_t count,
                            struct PageRenumbering *renumbering);
int32_t recursive_movepageadj(void *first, int32_t offset, struct PageRenumbering *renumbering);
void *recursive_findbeforepage(void *container, int32_t number, void **into, void **before);

/* Puts an object on the page, spread or pasteboard where it now lies. */
int32_t VLM_FixObjectLocation(void *toppage, struct Object *object, struct UndoCapture *capture);

/* --------------------------------------------------------- script commands */

int32_t new_masterpage(int32_t count, char **words);
int32_t set_masterpagename(int32_t count, char **words);
int32_t set_masterpagedesc(int32_t count, char **words);
int32_t get_masterpagedesc(int32_t count, char **words);
int32_t current_masterpage(int32_t count, char **words);
int32_t current_masterpagepath(int32_t count, char **words);
int32_t get_masterpages(int32_t count, char **words);
int32_t get_defaultpagesizes(int32_t count, char **words);
int32_t move_masterpage(int32_t count, char **words);
int32_t delete_masterpage(int32_t count, char **words);
int32_t set_dimensions(int32_t count, char **words);
int32_t get_dimensions(int32_t count, char **words);
int32_t set_bleed(int32_t count, char **words);
int32_t get_bleed(int32_t count, char **words);
int32_t set_marginguides(int32_t count, char **words);
int32_t get_marginguides(int32_t count, char **words);
int32_t set_columnguides(int32_t count, char **words);
int32_t get_columnguides(int32_t count, char **words);
int32_t set_grid(int32_t count, char **words);
int32_t get_gridsettings(int32_t count, char **words);
int32_t set_guide(int32_t count, char **words);
int32_t get_guide(int32_t count, char **words);
int32_t set_guides(int32_t count, char **words);
int32_t add_guides(int32_t count, char **words);
int32_t delete_guides(int32_t count, char **words);
int32_t get_guides(int32_t count, char **words);
int32_t current_page(int32_t count, char **words);
int32_t current_pagepath(int32_t count, char **words);
int32_t get_pagenumber(int32_t count, char **words);
int32_t set_pagename(int32_t count, char **words);
int32_t get_pagename(int32_t count, char **words);
int32_t set_pagedesc(int32_t count, char **words);
int32_t get_pagedesc(int32_t count, char **words);
int32_t select_masterpage(int32_t count, char **words);
int32_t get_pagemasterpage(int32_t count, char **words);
int32_t make_pagespread(int32_t count, char **words);
int32_t insert_page(int32_t count, char **words);
int32_t delete_page(int32_t count, char **words);
int32_t move_page(int32_t count, char **words);

/* Master pages, their pages, spreads and pages as plug-ins read and build
 * them: the attribute tags of each. A reader also takes an export
 * context's object range standing for the node. */
int32_t Mset_masterpageattr(struct MasterPage *masterpage, const struct TagItem *tags);
int32_t Mget_masterpageattr(void *masterpage, const struct TagItem *tags);
int32_t Mset_mpgattr(struct MPG *mpg, const struct TagItem *tags);
int32_t Mget_mpgattr(void *mpg, const struct TagItem *tags);
int32_t Mset_spreadattr(struct Spread *spread, const struct TagItem *tags);
int32_t Mget_spreadattr(void *spread, const struct TagItem *tags);
int32_t Mset_pageattr(struct Page *page, const struct TagItem *tags);
int32_t Mget_pageattr(void *page, const struct TagItem *tags);
struct MasterPage *Mnew_masterpage(struct LayoutElement *element, const struct TagItem *tags);
struct MPG *Mnew_mpg(struct MasterPage *masterpage, int16_t side, const struct TagItem *tags);
int32_t Mwrite_guidedata(void *mpg, int16_t kind, const int32_t *positions, uint16_t count);
int32_t Mread_guidedata(void *mpg, int16_t kind, MHandle data, uint16_t *count);
struct Spread *Mnew_spread(struct LayoutElement *element, int32_t first, int32_t last, const struct TagItem *tags);
struct Page *Mnew_page(struct LayoutElement *element, int32_t number, const struct TagItem *tags);
}  // extern "C"

namespace talvenor::vlm {
// The master page's size with its orientation applied.
COORD effectiveWidth(const struct MasterPage &masterpage);
COORD effectiveHeight(const struct MasterPage &masterpage);
// A description as native text, and native text into one, cut at a whole
// character.
std::string pageText(const struct VStr256 &text);
void setPageText(struct VStr256 &field, const char *native);
// Deletes every revision of a list; the list stays.
void freeRevisions(struct List *revisions);
// The master pages of a layout element's pages, asked for by rising page
// number, each answered as VLM_FindPageMasterPage answers it, the pages
// walked once for all the questions while the list stays as it was when
// the walk was made.
class MasterPageWalk {
 public:
  // What a walk of the pages up to a number finds: the last assignment
  // made on the way and the master-object bits of the last page passed;
  // whether the page of that number holds objects.
  struct Assignment {
    const struct VStr64 *name = nullptr;
    uint32_t flags = PAGEFLAG_SHOWMASTER;
    bool occupied = false;
  };

  explicit MasterPageWalk(struct LayoutElement *element);
  struct MasterPage *at(int32_t number, uint16_t *show = nullptr, uint16_t *infront = nullptr);

 private:
  struct LayoutElement *element_;
  bool ordered_ = true;
  std::vector<void *> nodes_;
  std::vector<struct Page *> pages_;
  size_t passed_ = 0, covering_ = 0;
  int32_t asked_ = INT32_MIN;
  Assignment found_;
};
}  // namespace talvenor::vlm

namespace talvenor::vlm::pages {
// The page sizes offered by name, portrait, each with the measurement
// system it is defined in.
struct PageSize {
  ProgramStringId name;
  uint16_t unit;
  COORD width, height;
};
constexpr size_t kPageSizeCount = 20;
extern const PageSize kPageSizes[kPageSizeCount];

// The page geometry controls the master-page dialogs and the New dialog
// share: 14 the named size (the item after the names: none of them), 15
// and 16 the size as the user sees the page, 17 and 18 the bleed, 21 to 24
// the margins, 25 and 26 the columns and their gutter, 40 double-sided, 41
// landscape, 42 facing spreads; 3 keeps the geometry as the defaults.
namespace mpcontrols {
constexpr uint16_t kConfirm = 1, kCancel = 2, kSaveDefaults = 3;
constexpr uint16_t kSizePopup = 14, kWidth = 15, kHeight = 16, kBleedH = 17, kBleedV = 18;
constexpr uint16_t kMargins = 21, kColumns = 25, kGutter = 26;
constexpr uint16_t kDoubleSided = 40, kLandscape = 41, kFacing = 42;
}  // namespace mpcontrols

// What the geometry controls hold: the portrait size, the sides, the
// margins in the order SetMarginGuides reads them, the columns.
struct PageSetup {
  COORD width = 0, height = 0;
  bool doubleSided = false, landscape = false, facing = false;
  COORD margins[4] = {};
  int32_t columns = 0;
  COORD gutter = 0;
};
void readPageGeometry(struct WindowHandle *requester, PageSetup &setup);
// A page number as the user types it in a list of pages: the number shown
// back to the internal one, 0 when the text names no page of the element
// (no digits, or below its first number).
int32_t namedPageNumber(struct LayoutElement *element, const char *text);
// Whether a page from a to b (internal numbers) holds objects, in its own
// list or in its spread's.
bool rangeHoldsObjects(struct LayoutElement *element, int32_t a, int32_t b);
// Whether the user lets pages a to b go with their objects.
bool confirmDelete(int32_t a, int32_t b);
// The record of the row chosen in a requester's list of `list`; NULL for
// none.
void *chosenRow(struct WindowHandle *requester, uint16_t id, struct List *list);

// The automatic-spread pass's pairing of each left page with the right
// page after it, number by number: the shown number of page n is n plus
// the offset; facing follows the master pages the pages name.
struct Pairing {
  struct LayoutElement *element;
  int32_t offset;
  bool facing;
  int32_t pending = 0;  // the left page waiting for its right page, 0 none
  int32_t next = 1;     // the next number to step
  std::vector<std::pair<int32_t, int32_t>> wanted{};
};

// Every change that the automatic-spread pass reads (the page lists, page
// numbers, assignments, sizes, spreads, master pages, numbering, and the
// objects of pages whose master page or spread depends on them) counts one
// page edit. A layout element laid out by the pass since the last edit is
// settled: the pass over it again would change nothing, and is left out.
void notePageEdit();
// A node added to or taken from a list under `parent`: an edit of the
// pages unless it is an object whose page it leaves as the pass sees it.
void notePageListEdit(void *parent, void *node);
// Whether an element is settled with its pairing facing nowhere past its
// last page; after a page numbered above all its pages was added at its
// end, it is settled again: that page pairs with none and every other
// page keeps its master page, and it was made at its master page's size.
bool settledWithoutFacing(struct LayoutElement *element);
void appendedToSettled(struct LayoutElement *element);
// The element's numbering length changed: it matters only where the
// pairing faces past the last page.
void noteLengthEdit(struct LayoutElement *element);
// The element is destroyed: another made at its address starts unsettled.
void forgetLayout(const struct LayoutElement *element);
// The top-level pages and spreads the pass laid out so far.
uint64_t pagesLaidOut();
// A hand-made spread numbered past every page and spread of the element,
// linked at the end of its list without walking it.
struct Spread *appendSpread(struct LayoutElement *element, int32_t first, int32_t last, struct UndoCapture *capture);
// The automatic-spread pass, left out where the element is settled.
int32_t autospreadChanged(struct LayoutElement *element, struct MasterPage *masterpage, struct UndoCapture *capture);

// The page edits less those of objects alone: what changes the page index.
uint64_t pageListEdits();
// A layout element's top-level pages and spreads and every page in list
// order, read again after a page list, number or master-page assignment
// changed, so that a page, its place and its master page are found by a
// search rather than a walk. Used only where numbers rise along the list
// (as the walks' early stops assume); whether pages hold objects is read
// live. NULL for a list out of order or when memory runs out.
struct PageIndex {
  uint64_t at = 0;  // pageListEdits() when read
  bool ordered = false;
  uint64_t reads = 0;  // how often the list was read
  std::vector<void *> nodes;
  std::vector<size_t> pagesBefore;  // per node: the pages of the nodes before it
  std::vector<struct Page *> pages;
  std::vector<ptrdiff_t> named;  // per page: the last page up to it naming a master page, or -1
};
const PageIndex *pageIndexOf(struct LayoutElement *element);
// A page just linked at the end of an element's top-level list, numbered
// above every other: an index read before it grows by it.
void pageAppended(struct LayoutElement *element, struct Page *page, uint64_t before);
void forgetPageIndex(const struct LayoutElement *element);
// The page edits since `before` changed nothing but the attributes of
// `edited` (NULL: nothing at all): what appending to the element keeps of
// its pages, so that a file read back page by page does not walk every
// page made before each one, still stands if `edited` is its last page.
void keepTail(struct LayoutElement *element, const struct Page *edited, uint64_t before);
// The master page a page shows that holds no objects, its number's last
// assignment naming `name` (NULL: none).
struct MasterPage *unoccupiedMasterPage(struct LayoutElement *element, const struct VStr64 *name);
// The highest number a top-level node covers.
int32_t lastNumberOf(const void *node);
// The node of an index that covers a number or would come after it: the
// first whose last number is not below it.
size_t coveringNode(const PageIndex &index, int32_t number);
// The answers the index stands for, walked along the list.
int32_t walkedPageCount(struct LayoutElement *element);
struct MasterPage *walkedMasterPage(struct LayoutElement *element, int32_t number, uint16_t *show, uint16_t *infront);
}  // namespace talvenor::vlm::pages

/* The pairing step for one page number. */
void check_autospread(talvenor::vlm::pages::Pairing &pairing, int32_t number);

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Redit_masterpage(void);
void Redit_document(void);
void Redit_chapter(void);
void Redit_page(void);
void Rinsert_page(void);
void Rdelete_page(void);
void Rmove_page(void);
void Rset_grid(void);
void Rshow_grid(void);
void Rsnap_to_grid(void);
void Rset_guides(void);
void Rshow_guides(void);
void Rsnap_to_guides(void);
void Rset_rulers(void);
void Rshow_rulers(void);
/* The Page dialog of a page of a layout element (the page need not exist)
 * and the Master Page dialog of a master page (nothing for none). */
void editpage(struct LayoutElement *element, int32_t number);
void editmasterpage(struct MasterPage *masterpage);
/* The document palette's dialogs: the Document and Chapter dialogs, a new
 * chapter made a child of the element at the number given, and a new
 * master page of the element. */
void editdocument(struct Document *document);
void editchapter(struct Chapter *chapter);
void newchapter(struct LayoutElement *parent, int32_t number);
void newmasterpage(struct LayoutElement *element);
/* A chapter or master page deleted by its command line, unasked. */
void delete_element(void *node);
/* The geometry controls of a master-page dialog or the New dialog filled
 * from a master page, or for none from the settings new master pages start
 * from; the callback those requesters run with. */
void set_editmp(struct WindowHandle *requester, struct MasterPage *masterpage);
int32_t editmasterpage_callback(struct WinMsg *message);
}  // extern "C"

#endif
