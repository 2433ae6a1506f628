/* project_internal.h: documents, chapters, command targets and paths.
 *
 * A document is the root of its tree. Documents and chapters share the
 * leading LayoutElement part, so that whatever works on the current chapter,
 * else the document, takes a layout element.
 */
#ifndef VELLUMET_PROJECT_INTERNAL_H
#define VELLUMET_PROJECT_INTERNAL_H

extern "C" {

struct DWindow;
struct Object;

/* How pages or chapters are counted. */
#define NUMBERING_AUTOMATIC 0
#define NUMBERING_AUTOEVEN 1
#define NUMBERING_AUTOODD 2
#define NUMBERING_CUSTOM 3

struct NumberingSettings {
  uint16_t modes;              /* bits 0-3 start mode, bits 4-7 length mode: NUMBERING_ */
  int32_t start;               /* first page number (or first sub-chapter number) */
  int32_t length;              /* pages counted */
  struct VStr64 masterpage;    /* master page of the element's empty pages; empty: none */
  uint16_t format;             /* number format; 1 arabic */
  struct VStr64 language;
  struct VStr64 prefix;
};

/* Bits of LayoutElement.flags. */
#define LEFLAG_TEMPLATE 0x2u
#define LEFLAG_NAMEFOLLOWSFILE 0x4u

struct LayoutElement {
  struct TreeNode node;        /* NODETYPE_DOCUMENT or NODETYPE_CHAPTER */
  struct List *chapters;
  uint32_t status;             /* NODE_CHANGED */
  struct VStr64 name;
  struct VStr256 description;
  uint32_t flags;              /* LEFLAG_ */
  uint32_t fileword1, fileword2;
  uint16_t pathform;           /* 5: native */
  char *filepath;              /* owned, or NULL */
  char *filtername;            /* owned, or NULL */
  struct VStr64 author;
  struct VStr256 copyright;
  struct List *revisions;
  struct List *articles;
  struct List *styletags;
  struct List *variables;
  struct List *masterpages;    /* MasterPage records; a document's first is its default */
  struct List *pages;          /* Page and Spread records in page order */
  struct List *pasteboard;     /* objects on the pasteboard, back to front */
  struct NumberingSettings chapternumbering;
  struct NumberingSettings pagenumbering;
};

struct Chapter {
  struct LayoutElement le;
  int32_t number;
};

/* The remembered settings of the Transform dialog. */
struct TransformSettings {
  uint16_t copies;
  COORD offsetx, offsety;
  uint16_t scalex, scaley;     /* thousandths: 1,000 = 100 % */
  int32_t angle1, angle2;      /* thousandths of a degree */
  int16_t pageoffset;
  uint16_t infront;
  uint16_t fade;
  struct FillStrokeEdit fadeto;
  uint16_t widthmode, heightmode;
};

struct Document {
  struct LayoutElement le;
  struct VStr64 storedtext;
  uint32_t createddate, createdtime;
  uint32_t modifieddate, modifiedtime;
  uint32_t loadeddate, loadedtime;
  uint32_t saveddate, savedtime;
  uint32_t printeddate, printedtime;
  struct LayoutElement *currentle;  /* what commands that name none address */
  struct MasterPage *currentmasterpage;
  void *currenttoppage;        /* the spread or page holding the current page */
  void *currentpage;           /* Page, or MPG while a master-page page is current */
  int32_t currentpagenumber;   /* 1 at first; below 0 while an MPG is current */
  struct Object *currentcontainer; /* where new objects go, or NULL */
  void *currentstyletag, *currentvariable, *currentrevision, *currentfiguretype, *currentindextopic,
      *currentbookmark;
  struct List *windows;        /* DWindow records */
  uint16_t refreshmode;
  uint16_t lockquestions;      /* nesting of the locked-object question */
  int16_t lockanswer;          /* its remembered answer; -1 none */
  struct UndoCapture *opengroup;
  struct List *undolist;
  uint16_t undocount;
  struct List *redolist;
  uint16_t redocount;
  MHandle commandcapture;      /* DOC_CommandCapture */
  uint32_t capturenesting;
  MHandle commanddefaults;     /* DOC_CommandDefaults */
  MHandle styletagcapture;
  struct List *selection;      /* DOC_SelectedObject: an OBList */
  struct List *textselections;
  uint32_t firstchange, lastchange; /* times of day; 0 none */
  struct TransformSettings transform;
  struct PrintSettings print;  /* a copy of the program's defaults at first */
  struct PDFSettings pdf;
  struct TVD_PrintSetup *printsetup; /* the page format it prints on; owned, or NULL */
  struct TVD_Print *printjob;        /* what the print dialog answered last; owned, or NULL */
};

/* Documents. */
struct Document *VLM_CreateDocument(void);
int32_t VLM_DeleteDocument(struct Document *document);
int32_t VLM_DocumentChanged(struct Document *document);
int32_t VLM_PageChanged(void *node);

/* Command targets from keyword arguments; each sets the script error when
 * it answers none, unless said otherwise. */
struct Document *VLM_GetDocument(int32_t count, char **words);
struct LayoutElement *getlehandle(const char *path);
struct DWindow *VLM_GetWindow(int32_t count, char **words);
int32_t VLM_GetPageNumber(int32_t count, char **words, struct LayoutElement **element, int32_t *number);
int32_t VLM_GetArgPageNumber(const char *text, struct LayoutElement **element, int32_t *number);
void *VLM_GetPage(int32_t count, char **words);
struct MPG *VLM_GetMPG(int32_t count, char **words);
struct MPG *VLM_GetArgMPG(const char *text);
void *VLM_GetObjectParent(int32_t count, char **words);

/* A stored path in the host's form: `form` is the notation it was written
 * in (5 native; 0 or a NULL form: to be found, and stored). Takes the path
 * over and answers it, or a new path (TV_FreePath) with the form set to 5. */
char *VLM_MakeNativeFile(char *path, uint16_t *form);

/* Paths for command lines and results, for the caller to free with
 * TV_FreeString; NULL when memory runs out. */
char *buildlepath(struct LayoutElement *element);
char *VLM_BuildPagePath(struct LayoutElement *element, int32_t number, uint16_t full);
char *VLM_BuildMPGPath(struct MPG *mpg, uint16_t full);

}  // extern "C"

namespace talvenor::vlm {
// The word after a keyword of a command (found among the arguments, letters
// without case); NULL when the keyword is absent or nothing follows it.
const char *keywordValue(int32_t count, char **words, const char *keyword);
// Whether the keyword is there with `values` words after it: a keyword
// counts only with all its values.
bool hasKeyword(int32_t count, char **words, const char *keyword, int32_t values = 0);
}  // namespace talvenor::vlm

#endif
