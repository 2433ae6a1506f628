/* TalvenorDisp_output.h: outputs: their kinds, attributes and the output
 * record. Programs and plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_OUTPUT_H
#define TALVENOR_DISP_OUTPUT_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_gstate.h"
#include "TalvenorDisp_raster.h"
#include "TalvenorDisp_halftone.h"

/* Kinds as callers give them to TVD_OpenOutputA, and the kept kinds of
 * printers: an EPS output is kept as a PostScript printer. */
#define TVD_OUTPUT_SCREEN 0
#define TVD_OUTPUT_SPECIAL 1
#define TVD_OUTPUT_PRINTER 2
#define TVD_OUTPUT_PDF 3
#define TVD_OUTPUT_POSTSCRIPT 4
#define TVD_OUTPUT_RASTERPRINTER 5
#define TVD_OUTPUT_BITMAP 6
#define TVD_OUTPUT_EPS 8

/* Rendering classes. */
#define TVD_CLASS_SPECIAL 1
#define TVD_CLASS_RASTER 3
#define TVD_CLASS_VECTOR 4

/* Colour spaces of outputs. */
#define TVD_COLORSPACE_GREY 2
#define TVD_COLORSPACE_RGB 3
#define TVD_COLORSPACE_CMYK 4

#define TVD_COORD_PER_INCH 1828800
#define TVD_SCALE_ONE 1000000 /* an output's scale, millionths */
#define TVD_GRAPHICKINDS_VECTOR                                                        \
  18 /* bits 1 and 4: embedded graphics EPS, PostScript and PDF outputs take unchanged \
      */
#define TVD_JOBTITLE_SIZE 256
#define TVD_PLATENAME_SIZE 64
#define TVD_SPOOLPATH_SIZE 1024

#define TVD_PRINTERNAME_SIZE 64

#define TVD_DRIVEROFFERS 14
#define TVD_DRIVERCALL_PAIRS 36 /* driver-call block of printer and EPS outputs */
#define TVD_PDFCALL_PAIRS 32    /* of PDF outputs */

/* Tags of TVD_OpenOutputA and of the output attributes. Pointer-valued
 * attributes (window, draw context, path data, transform, progress
 * requester, print record) are read as pointer-wide words; every other
 * attribute at the width its comment gives. */
#define OUTATTR_Kind (TAG_USER + 0x01)        /* get 16: 4 and 5 read as 2 */
#define OUTATTR_Color (TAG_USER + 0x02)       /* open: printer, EPS; 1 asks for colour */
#define OUTATTR_XResolution (TAG_USER + 0x03) /* dpi; get 16 by list, 32 by tag */
#define OUTATTR_YResolution (TAG_USER + 0x04)
#define OUTATTR_Window (TAG_USER + 0x05)       /* open: all kinds */
#define OUTATTR_DisplayFlags (TAG_USER + 0x06) /* 32, kept for the caller */
#define OUTATTR_GraphicKinds (TAG_USER + 0x07) /* get 32 */
#define OUTATTR_Target (TAG_USER + 0x08) /* open: draw context, bitmap or EPS file; set/get: screen draw context */
#define OUTATTR_ProgressValue (TAG_USER + 0x15) /* 32 */
#define OUTATTR_ProgressMax (TAG_USER + 0x16)   /* 32 */
#define OUTATTR_Cancelled (TAG_USER + 0x17)     /* get 16 */
#define OUTATTR_Progress (TAG_USER + 0x18)      /* open: a progress requester; set: its text */
#define OUTATTR_Disabled (TAG_USER + 0x19)      /* 16 */
#define OUTATTR_ArgCount (TAG_USER + 0x1A)      /* open: printer, EPS driver options */
#define OUTATTR_ArgWords (TAG_USER + 0x1B)
#define OUTATTR_PageRect (TAG_USER + 0x1C)   /* get: four int32_t */
#define OUTATTR_PathBox (TAG_USER + 0x1D)    /* get: four int32_t */
#define OUTATTR_PathData (TAG_USER + 0x1E)   /* get: the 32-bit path, rebuilt */
#define OUTATTR_PathLength (TAG_USER + 0x1F) /* get 32 */
#define OUTATTR_TextAttrs (TAG_USER + 0x20)  /* set: a command string; needs OUTATTR_TextAttrsLength */
#define OUTATTR_TextAttrsLength (TAG_USER + 0x21)
#define OUTATTR_PathCount (TAG_USER + 0x22)   /* get 32 */
#define OUTATTR_Transform (TAG_USER + 0x23)   /* get: TM2D * */
#define OUTATTR_RasterFresh (TAG_USER + 0x24) /* get 16 */
#define OUTATTR_JobText (TAG_USER + 0x2B)     /* open: raster printer */
#define OUTATTR_Copies (TAG_USER + 0x30)      /* open: printer */
#define OUTATTR_PageWidth (TAG_USER + 0x32)   /* set */
#define OUTATTR_PageHeight (TAG_USER + 0x33)  /* set */
#define OUTATTR_PageLeft (TAG_USER + 0x3D)    /* open: bitmap, EPS */
#define OUTATTR_PageTop (TAG_USER + 0x3E)
#define OUTATTR_PageRight (TAG_USER + 0x3F)
#define OUTATTR_PageBottom (TAG_USER + 0x40)
#define OUTATTR_UserData1 (TAG_USER + 0x4E) /* pointer-sized user data words */
#define OUTATTR_UserData2 (TAG_USER + 0x4F)
#define OUTATTR_UserData3 (TAG_USER + 0x50)
#define OUTATTR_FontSubstitution OUTATTR_UserData1 /* the document's TVD_FontSubstitutionHandle */
#define OUTATTR_PDFCallback (TAG_USER + 0x51)      /* open: PDF */
#define OUTATTR_PDFUserData (TAG_USER + 0x52)
#define OUTATTR_FileName (TAG_USER + 0x54)       /* open: PostScript printer */
#define OUTATTR_ProgressHandle (TAG_USER + 0x59) /* get */
#define OUTATTR_Print (TAG_USER + 0x5C)          /* TVD_Print *; get by tag only */

/* What a PDF output hands every primitive to. */
typedef int16_t (*TVD_OutputFunc)(struct TVD_Output *output, void *userdata, uint32_t command,
                                  const struct TagItem *tags);

/* One drawing target. The node of the display context's output list;
 * fields typed void * hold records of areas that keep their own types. */
struct TVD_Output {
  struct TVD_Display *display;
  apphandle app;
  void *window;                  /* WindowHandle or NULL */
  uintptr_t userdata[3];         /* OUTATTR_UserData1 to 3; the first is the document's font substitution table */
  struct TVD_Path *devicepath;   /* through the current transform */
  struct TVD_Path *documentpath; /* in the caller's coordinates */
  struct TVD_Path *oldpath;      /* the device path in the 32-bit layout */
  struct Stack *rasterstack;     /* clip rasters (void *) saved by clip nesting */
  struct Stack *transformstack;  /* what the brackets saved, clones owned */
  TM2D *transform;               /* document to device */
  TM2D *basetransform;           /* the initial transform */
  void *progress;                /* progress requester or NULL */
  struct FileHandle *file;       /* the EPS file (the caller's) or the spool file */
  int32_t gsavedepth;
  const char *drivername;     /* the EPS driver's, or drivermodule */
  struct TagItem *drivercall; /* driver-call block; fixed pairs first */
  int32_t fixedpairs;
  void *work;
  struct TVD_Scanline *scanlines; /* spare shape records that screen fills reuse */
  struct TVD_GraphicsState gstate;
  struct TVD_MaskState mask;
  int32_t scalex, scaley; /* millionths */
  int32_t tilescalex, tilescaley;
  int32_t rotatex, rotatey;
  int32_t startx, starty;     /* subpath start, document coordinates */
  int32_t currentx, currenty; /* current point */
  COORD pageleft, pagetop;
  COORD pagewidth, pageheight;
  COORD tileleft, tiletop, tileright, tilebottom;
  COORD cellleft, celltop, cellright, cellbottom;
  int32_t xresolution, yresolution; /* dpi */
  int32_t deviceoffsetx, deviceoffsety;
  void *driverinstance; /* what the driver's OpenOutput returned */
  uint32_t displayflags;
  uint32_t graphickinds;
  int32_t stripx, stripy;
  int32_t stripwidth, stripheight; /* pixels on raster kinds, COORD on vector kinds */
  uint16_t kind;                   /* TVD_OUTPUT_, as kept */
  uint16_t renderclass;            /* TVD_CLASS_ */
  uint16_t pixelwidth, pixelheight;
  uint16_t bitsperpixel; /* raster printers */
  uint16_t landscape;
  uint16_t colorspace; /* TVD_COLORSPACE_, or a driver's own */
  int16_t alpha;
  int16_t orientation, separation, colormode;
  uint16_t enabled; /* 0 during a gathering pass */
  uint16_t textchanged;
  uint16_t waitstate; /* 1 while this output holds the application's wait state */
  char jobtitle[TVD_JOBTITLE_SIZE];
  char platename[TVD_PLATENAME_SIZE];
  char *thumblabel;
  void *drawcontext;
  uint16_t rasterfresh;
  struct TVD_Bitmap *bitmap;
  struct zz_raster *tileraster, *clipraster, *patternraster, *gradientraster;
  struct zz_pen pen, backpen; /* current and background pen */
  struct TVD_ScreenAttr screens[TVD_SCREENS];
  struct TVD_ScreenAttr screenrequests[TVD_SCREENS]; /* the tile's, per plate; TVD_NOTSET when not asked */
  uint16_t dithertype;                               /* TVD_DITHER_ */
  struct TVD_Screen halftones[TVD_SCREENS];          /* cyan, magenta, yellow, black (grey, one bit) */
  TVD_DitherFunc ditherfunc;                         /* error diffusion */
  uint8_t *ditherline;
  uint32_t ditherlinesize;
  uint8_t **errorrows; /* in one block with their pointers */
  uint16_t ucr, gcr;   /* 0 to 10,000 */
  uint16_t gamma[4];   /* hundredths */
  uint8_t ucrtable[TVD_TONETABLE_SIZE], gcrtable[TVD_TONETABLE_SIZE];
  uint8_t gammatables[4][TVD_TONETABLE_SIZE];
  struct TVD_Print *print;
  TVD_OutputFunc pdfcallback;
  void *pdfuserdata;
  char spoolpath[TVD_SPOOLPATH_SIZE];
  uint16_t copies;
  struct List *pages;
  uint16_t driveroffers[TVD_DRIVEROFFERS];
  char drivermodule[TVD_PRINTERNAME_SIZE]; /* the printer chosen when the output opened */
  uint16_t knockout, mirror, negative, marks;
  int32_t markoffset, marklength;
  struct TVD_ColorProfile *outputprofile;
  struct TVD_ColorProfile *sourceprofiles[3]; /* grey, RGB, CMYK */
  struct TVD_ColorTransform *sourcetransforms[3];
  /* The current font, made from the text state when a text call needs it. */
  struct glyphdata *glyphdata;   /* holding one use; NULL until then */
  uint32_t fontcounter;          /* raised whenever a new current glyph data is made */
  uint32_t tiletime, tiledate;   /* when the current tile first used a face (OS_TIME, OS_DATE packing) */
  uint8_t tileunstamped;         /* the tile has not read the clock yet: the first face it uses does */
  struct TVD_TextLine *textline; /* made by the first TVD_BeginTextLine; NULL until then */
  void *handlegroup;             /* handles gathered since TVD_BeginHandleGroup; NULL when they draw at once */
};

#endif
