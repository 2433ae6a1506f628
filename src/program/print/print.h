/* print/print.h: print settings, and what printing lays out and draws
 * before any printer hears of it.
 *
 * The program's print defaults live in the global record (gd), and every
 * document keeps its own copy. A print or export command first collects its
 * pages into a page array (getpagearray), then lays them out on sheets, one
 * sheet list node per sheet of paper and plate: the print job's record as
 * the sheet builders read it, the plate record, sheets and their
 * placements. Every page is drawn by the page walk (printpage); the
 * separation plates of a page come last.
 */
#ifndef VELLUMET_PRINT_H
#define VELLUMET_PRINT_H

#include <stdint.h>
#include <string>

#include "TalvenorDisp.h"
#include "common/common.h"

struct Document;
struct LayoutElement;
struct PDFSettings;
struct PrintSettings;

extern "C" {

/* The program's defaults (all but the drawings and mail-merge switches,
 * which keep theirs); a copy that owns its merge file (0 when memory ran
 * out: the copy has none); the release of what a record owns. */
void VLM_DefaultPrintSettings(struct PrintSettings *settings);
int32_t VLM_CopyPrintSettings(struct PrintSettings *to, const struct PrintSettings *from);
void VLM_FreePrintSettings(struct PrintSettings *settings);

/* Frees what a document's print settings own, its printer setup and its
 * print job; before it is deleted. */
void VLM_DeletePrintPrefs(struct Document *document);

/* After a document is loaded on its own: its variables bound to the mail-
 * merge columns the loaded print data named (every other binding
 * cleared), and that data freed. */
void VLM_AdjustPrintPrefs(struct Document *document);

/* A new document's PDF export settings. */
void VLM_DefaultPDFSettings(struct PDFSettings *settings);

/* The print data a document file keeps (host functions 87 and 86): the
 * document's print and PDF settings and its printer setup as a command
 * string. The getter resizes the handle to the data and writes its length
 * (0 when it could not be built); the setter takes the values of whole
 * data and leaves the document as it was when the data is damaged. Both
 * answer 1 for a document, 0 without one. */
int32_t Mget_printprefs(struct Document *document, MHandle handle, uint32_t *length);
int32_t Mset_printprefs(struct Document *document, const uint8_t *data, uint32_t length);

/* Applies a SetPrintDefaults line: to the program's defaults when loading
 * (the PRINTDEFAULTS preference) or with DEFAULT (then kept as a
 * preference), else to the document the words name. */
int32_t Pset_printdefaults(int32_t argc, char **argv, int32_t loading);
int32_t Cset_printdefaults(int32_t argc, char **argv);

/* Output modes of a print job. */
#define PRINTOUTPUT_GRAYSCALE 0
#define PRINTOUTPUT_COLOR 1
#define PRINTOUTPUT_SEPARATIONS 2
#define PRINTOUTPUT_PROCESS 3
#define PRINTOUTPUT_SPOT 4

/* Sides a page array keeps: odd, even or both displayed page numbers. */
#define PRINTSIDES_ODD 1
#define PRINTSIDES_EVEN 2
#define PRINTSIDES_BOTH 3

/* The five screens of a job and a plate record, in this order. */
#define PLATESCREEN_CYAN 0
#define PLATESCREEN_MAGENTA 1
#define PLATESCREEN_YELLOW 2
#define PLATESCREEN_BLACK 3
#define PLATESCREEN_SPOT 4
#define PLATE_SCREENS 5

/* Mail merge reads its file through a buffer of at most this many bytes;
 * a field is collected in a work buffer of MAILMERGE_FIELDSIZE bytes (the
 * zero included) and reaches its variable as at most MAILMERGE_VALUESIZE
 * bytes of characters. */
#define MAILMERGE_BUFFERSIZE 5000
#define MAILMERGE_FIELDSIZE 1024
#define MAILMERGE_VALUESIZE 256
#define MAILMERGE_LASTRECORD 0x7FFFFFFFu /* an open-ended record range */

/* Where mail merge reads: bytes of the file not yet read, the file
 * position of the buffer's first byte, the bytes in the buffer, the read
 * position in it and the 0-based number of the next record. */
struct MailMergeLocation {
  uint32_t left, bufferpos, inbuffer, readpos, record;
};
struct MailMergeState {
  struct FileHandle *file; /* open from VLM_BeginMailMerge to VLM_EndMailMerge */
  uint8_t *buffer;
  uint32_t capacity;
  uint8_t lineend; /* CR or LF once one was met, else 0 */
  struct MailMergeLocation at, saved;
};

/* The print job as the sheet builders and the plates read it; the print
 * command fills it from its words and the printer's defaults (and owns the
 * page array and the merge file's path). */
struct PrintJob {
  struct Document *document;
  uint32_t pagecount;
  void **pages;            /* the page array: pages, or spreads printed whole */
  uint16_t sides;          /* PRINTSIDES_ */
  uint16_t collatedcopies; /* 0: nothing is laid out */
  uint16_t pagecopies;
  uint16_t output;  /* PRINTOUTPUT_ */
  uint16_t reverse; /* last page first */
  uint16_t thumbnails;
  COORD paperwidth, paperheight;
  uint16_t imposition; /* PRINTIMPOSE_ */
  uint16_t signaturefirst, signaturesecond;
  COORD signatureoffset;
  uint16_t repeatcolumns, repeatrows;
  COORD repeathgap, repeatvgap;
  struct TVD_ScreenRequest screens[PLATE_SCREENS]; /* the printer's defaults */
  uint16_t copies;                                 /* asked of the output */
  uint16_t mailmerge;
  char *mergepath; /* TV_DuplicateString, or NULL: asked for when printing starts */
  uint16_t rangegiven;
  uint32_t firstrecord, lastrecord; /* 0-based; MAILMERGE_LASTRECORD when open-ended */
  struct MailMergeState merge;
};

/* Plate numbers of a plate record (the colour mode a tile asks for). */
#define PLATE_GRAYSCALE 0
#define PLATE_COLOR 1
#define PLATE_CYAN 2
#define PLATE_MAGENTA 3
#define PLATE_YELLOW 4
#define PLATE_BLACK 5
#define PLATE_SPOT 6

/* The working record of a print job: scales, marks and the plate being
 * drawn. Sheets and placements keep copies, which own no plate list. */
#define PLATE_NAMESIZE TVD_PLATENAME_SIZE
struct PlateRecord {
  uint16_t scalex, scaley; /* thousandths: 1,000 = 100 % */
  uint16_t printermarks;
  COORD markoffset, marklength;
  uint16_t mirror, negative;
  uint16_t separation; /* 0 composite, else the output mode less 1 */
  uint16_t plate;      /* PLATE_ */
  uint16_t overprint;
  char platename[PLATE_NAMESIZE];
  struct CBBox pagerect;
  struct CBBox tilerect; /* a tile of the page, or {0, 0, sheet extents} */
  struct TVD_ScreenRequest screens[PLATE_SCREENS];
  struct List *plates; /* the page's plates still to print (PagePlate nodes); owned */
};

/* One sheet of paper for one plate: a list node named by the sheet's name.
 * Normal sheets show one page (or a tile of it); thumbnail and imposition
 * sheets hold placements. */
struct PrintSheet {
  struct List *placements; /* SheetPlacement nodes, or NULL */
  void *page;
  struct PlateRecord plate;
};

/* One page placed on a sheet: a list node named by the page's name. The
 * offsets are {x - left, y - top, x - right, y - bottom}, (x, y) being the
 * point of the sheet that takes the page's top-left corner. */
struct SheetPlacement {
  void *page;
  uint16_t thumbnail;
  struct PlateRecord plate;
  struct CBBox pagerect;
  int32_t offsets[4];
};

/* Sheet names: a page's name, or a tile's with its column and row. */
#define SHEET_NAMESIZE 64

/* Page arrays: every page of a layout element and its chapters, and one
 * page when it qualifies; 0 only when memory runs out. The array is a
 * handle of page pointers, `count` of them in use. */
int32_t recursive_getpagearray(MHandle array, uint32_t *count, uint16_t sides, struct LayoutElement *element,
                               uint16_t printblank);
int32_t addtopagearray(MHandle array, uint32_t *count, uint16_t sides, struct LayoutElement *element, int32_t number,
                       uint16_t printblank);

/* A range of displayed page numbers as the internal numbers PAGERANGE
 * reads, for the caller to free (TV_FreeString); NULL when memory runs out. */
char *simplifypagerange(struct LayoutElement *element, const char *text);

/* Sheet lists of the four layouts, built from the command's words, the job
 * and the plate record; NULL with the script error set for a bad scale or
 * overlap, NULL when memory runs out. freepaperlist frees one whole. */
struct List *build_normal_paperlist(int32_t count, char **words, struct PrintJob *job, struct TVD_Output *output,
                                    struct PlateRecord *plate);
struct List *build_thumbnail_paperlist(int32_t count, char **words, struct PrintJob *job, struct TVD_Output *output,
                                       struct PlateRecord *plate);
struct List *build_signature_paperlist(int32_t count, char **words, struct PrintJob *job, struct TVD_Output *output,
                                       struct PlateRecord *plate);
struct List *build_repeating_paperlist(int32_t count, char **words, struct PrintJob *job, struct TVD_Output *output,
                                       struct PlateRecord *plate);
void freepaperlist(struct List *sheets);

/* The page walk's parts: the master objects of a run of page numbers behind
 * (0) or in front (1) of the page's, and a page-like node's own objects
 * after those of its pages. */
int32_t print_mpg(struct TVD_Output *output, struct LayoutElement *element, int32_t first, int32_t last, int16_t front);
int32_t recursive_printpage(struct TVD_Output *output, void *top, void *node, const struct CBBox *rect);

/* The short name of a page (its displayed number), a spread (first-last)
 * or a master-page page (its side), at most VLM_PAGENAME_SIZE bytes with
 * the zero; other nodes leave the buffer as it was. */
#define VLM_PAGENAME_SIZE 32
void VLM_BuildPageName(void *node, char *buffer);

/* ------------------------------------------------------------- plates */

/* Bits of PagePlate.flags: the kind in the low bits, then the settings. */
#define PAGEPLATE_SPOT 0x1u
#define PAGEPLATE_CYAN 0x2u
#define PAGEPLATE_MAGENTA 0x4u
#define PAGEPLATE_YELLOW 0x8u
#define PAGEPLATE_BLACK 0x10u
#define PAGEPLATE_KIND 0x1Fu
#define PAGEPLATE_NOPRINT 0x1000u
#define PAGEPLATE_OVERPRINT 0x2000u /* clear: knock out */
#define PAGEPLATE_FREQUENCY 0x4000u
#define PAGEPLATE_ANGLE 0x8000u
#define PAGEPLATE_SETTINGS 0xF000u

/* A plate of a page: a list node named by the plate's name. The plate
 * settings of a page-like node keep only plates that differ from the
 * defaults. */
struct PagePlate {
  uint16_t flags;
  int32_t frequency; /* hundredths of a line per inch */
  int32_t angle;     /* thousandths of a degree */
  struct VStr64 name;
};

/* The first plate of a node (1, the plate fields filled) or none (0), and
 * each further one; composites have one. */
int32_t start_color(void *node, struct PrintJob *job, struct PlateRecord *plate);
int32_t continue_color(struct PrintJob *job, struct PlateRecord *plate);

/* The plates of a node for a separating mode, in print order; the caller
 * frees the list (TV_FreeList). NULL when memory runs out. */
struct List *VLM_BuildPagePlateList(void *node, uint16_t mode);

/* The setting of a plate on the node's top page-like parent, or NULL; a
 * target node is filled with the setting, or else with the defaults. */
struct PagePlate *VLM_GetPagePlate(void *node, uint16_t kind, const char *name, struct PagePlate *target);

/* The colours a node and its master pages paint with (colour-list nodes);
 * the caller frees the list. NULL when memory runs out. */
struct List *buildcolorlist(void *node);
int32_t recursive_buildcolorlist(void *node, struct List *list);

/* SetPagePlate. */
int32_t set_pageplate(int32_t count, char **words);

/* ------------------------------------------- areas the writer calls on */

/* The pages a print or export command's words select, in order (a block of
 * the caller's, TV_MFree), their number in *count; NULL with the script
 * error set when there is none. */
void **getpagearray(int32_t count, char **words, uint32_t *outcount, int32_t signatures);

/* Draws a page or spread on an output; 1 when every bracket and object
 * succeeded. */
int32_t printpage(struct TVD_Output *output, void *node);

/* ------------------------------------------------------------ print job */

/* PrintDocument; the document its words print; the sheet loop, which
 * prints every sheet of the list (once for each merge record); 1 on
 * success. */
int32_t print_document(int32_t count, char **words);

/* The Print menu item: the print dialog over the current document. */
void Rprint_document(void);
struct Document *getprintdocument(int32_t count, char **words);
int32_t printpaperlist(struct PrintJob *job, struct TVD_Output *output, struct List *sheets);

/* ----------------------------------------------------------- mail merge */

/* The merge file of the job opened (asked for when it has none or it does
 * not open) and its buffer made: 1, or 0 when the user cancelled or memory
 * ran out. The next record read into the document's merge variables: 1
 * with *more = 1 for a record, 1 with *more = 0 at the end, 0 when reading
 * failed. The location saved and gone back to (the variables keep what
 * they hold); the file closed. */
int32_t VLM_BeginMailMerge(struct PrintJob *job);
int32_t VLM_GetFirstMailMerge(struct PrintJob *job, uint16_t *more);
int32_t VLM_GetNextMailMerge(struct PrintJob *job, uint16_t *more);
int32_t VLM_SaveMailMergeLocation(struct PrintJob *job);
int32_t VLM_RestoreMailMergeLocation(struct PrintJob *job);
int32_t VLM_EndMailMerge(struct PrintJob *job);
}  // extern "C"

namespace talvenor::vlm::print {
// The words of the output modes, by mode (PRINTOUTPUT_), as print and PDF
// export lines write them; the last is the printer's own.
extern const char *const _outputarray[6];

// The file requester of the merge file, starting where the named file lies
// (else in the mail-merge folder); the chosen path, empty when cancelled.
// The folder chosen is kept for the rest of the run.
std::string chooseMergeFile(const char *named);

// The document's printed date and time made today's and now, the fields
// that show them marked for recomposition: dates only when the day
// changed. False when marking failed.
bool notePrinted(struct Document &document);

// Opens a page bracket with the rectangle of the page it belongs to and
// answers the part of the page the output shows within it. A bracket that
// did not open is not closed either: its end would close the caller's.
bool beginPage(TVD_Output *output, const CBBox &rect, CBBox &visible);

// An object is drawn unless its display box lies wholly outside the visible
// rectangle; touching edges count as inside.
bool overlaps(const struct Object &object, const CBBox &visible);
}  // namespace talvenor::vlm::print

#endif
