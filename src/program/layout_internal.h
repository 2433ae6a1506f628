/* layout_internal.h: master pages, master-page pages, pages and spreads.
 *
 * A layout element (a document or a chapter) holds its master pages and,
 * in page order, its pages and spreads. Each master page owns three
 * master-page pages (MPGs), one per page side, with the ruler guides and
 * the master objects of that side. MPGs, pages and spreads are the
 * page-like nodes: each has a rectangle in layout coordinates and a list of
 * objects.
 */
#ifndef VELLUMET_LAYOUT_INTERNAL_H
#define VELLUMET_LAYOUT_INTERNAL_H

extern "C" {

/* Bits of MasterPage.flags. */
#define MPFLAG_SIDES 0x3u        /* both set: double-sided; both clear: single-sided */
#define MPFLAG_FACING 0x8u       /* facing spreads */
#define MPFLAG_LANDSCAPE 0x10u
#define MPFLAG_SNAPRANGE 0x100u  /* grid snapping limited to the snap range */

/* Bits of MPG.flags. */
#define MPGFLAG_GUIDERANGE 0x2000u  /* guide snapping limited to the guide snap range */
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
  struct TreeNode node;        /* NODETYPE_MASTERPAGE; parent: its layout element */
  uint32_t flags;              /* MPFLAG_, NODE_CHANGED */
  struct VStr64 name;
  struct VStr256 description;
  struct List *revisions;
  struct CBBox rect;           /* the page in portrait form: {0, 0, width, height} */
  struct CBBox bleed;
  COORD gridx, gridy;          /* snap-grid spacing */
  COORD gridoffsetx, gridoffsety;
  COORD snaprangex, snaprangey;
  uint16_t gridintervalx, gridintervaly;     /* draw every n-th grid point */
  uint16_t griddisplayx, griddisplayy;       /* grid points skipped before the first drawn */
  COORD margininside, marginoutside, margintop, marginbottom;
  uint16_t columns;
  COORD gutter;
  struct List *mpgs;           /* exactly three MPG records, sides 1, 2, 3 */
};

struct MPG {
  struct TreeNode node;        /* NODETYPE_MPG; parent: its master page */
  uint32_t flags;              /* MPGFLAG_, NODE_CHANGED */
  uint16_t side;               /* SIDE_ */
  struct CBBox rect;           /* the master page's rectangle, orientation applied */
  struct List *objects;        /* master objects, back to front */
  void *formattedfor;          /* what its text frames were last composed for */
  int32_t formattedpage;
  COORD guiderangex, guiderangey;
  MHandle vguides;             /* guide lists (GuideEntry), or NULL when never given a guide */
  MHandle hguides;
  struct List *plates;
};

/* One entry of a guide list: the entries are sorted by position, unique,
 * and end with an entry whose in-use mark is 0. Readers stop at the
 * handle's size too. */
struct GuideEntry {
  uint8_t inuse;               /* 1; 0 ends the list */
  uint8_t flags;
  uint8_t spare[2];
  int32_t position;
};

struct Page {
  struct TreeNode node;        /* NODETYPE_PAGE; parent: a layout element or a spread */
  uint32_t flags;              /* PAGEFLAG_, NODE_CHANGED */
  struct CBBox rect;           /* within a spread its place there; else {0, 0, width, height} */
  struct List *objects;        /* back to front; empty while its spread holds objects */
  struct VStr64 name;
  struct VStr256 description;
  struct List *revisions;
  struct List *plates;
  struct VStr64 masterpage;    /* master-page assignment made at this page; empty: none */
  int32_t number;
  int32_t remembered;
};

struct Spread {
  struct TreeNode node;        /* NODETYPE_SPREAD; parent: its layout element */
  uint32_t flags;              /* SPREADFLAG_, NODE_CHANGED */
  struct CBBox rect;
  struct List *pages;          /* its pages in number order */
  int32_t first, last;         /* page numbers covered */
  struct List *objects;        /* objects lying on the spread */
  struct List *revisions;
  struct List *plates;
};

struct LayoutElement;
struct Document;
struct Object;

/* Records. */
struct MasterPage *VLM_CreateMasterPage(struct LayoutElement *element, struct UndoCapture *capture);
struct MPG *VLM_CreateMPG(struct MasterPage *masterpage, uint16_t side, struct UndoCapture *capture);
int32_t destroy_page(void *node);
void destroy_masterpage(struct MasterPage *masterpage);
/* Deletes a master page, or a page or spread with what it holds (the
 * caller unlinks it), into the capture or freed. */
int32_t VLM_DeleteMasterPage(struct MasterPage *masterpage, struct UndoCapture *capture);
int32_t VLM_DeletePage(void *node, struct UndoCapture *capture);

/* The first master page named so (letters compared without case), in the
 * layout element and then up its parents; NULL when none. */
struct MasterPage *VLM_SearchMasterPage(struct LayoutElement *element, const char *name);

/* Pages: found, and made when missing. */
struct Page *VLM_AutoPage(void *container, int32_t number, struct UndoCapture *capture);
struct Page *VLM_FindPage(struct LayoutElement *element, int32_t number);
int32_t VLM_UpdatePageRange(struct Document *document, struct UndoCapture *capture);

/* Which master page governs a page, on which side the page falls and which
 * MPG serves that side. */
struct MasterPage *VLM_FindPageMasterPage(struct LayoutElement *element, int32_t number, uint16_t *show,
                                          uint16_t *infront);
int16_t VLM_GetPageSide(struct LayoutElement *element, int32_t number, struct MasterPage *masterpage);
struct MPG *VLM_SearchMPG(struct MasterPage *masterpage, int16_t side);

/* Guides: a position into a sorted guide list, made when there is none. */
int32_t VLM_AddGuide(MHandle *guides, int32_t position);

/* Puts an object on the page, spread or pasteboard where it now lies. */
int32_t VLM_FixObjectLocation(void *toppage, struct Object *object, struct UndoCapture *capture);

}  // extern "C"

namespace talvenor::vlm {
// The master page's size with its orientation applied.
COORD effectiveWidth(const struct MasterPage &masterpage);
COORD effectiveHeight(const struct MasterPage &masterpage);
}  // namespace talvenor::vlm

#endif
