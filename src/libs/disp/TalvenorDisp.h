/* TalvenorDisp.h: types and constants of the display library.
 *
 * Every TVD_ function is declared in TalvenorDisp_protos.h, one a line, in
 * the form the include-maker reads; this header defines what those lines
 * need. Each area keeps its types in its own section below.
 */
#ifndef TALVENOR_DISP_H
#define TALVENOR_DISP_H

#include "TalvenorApp.h"

#define TVDISPAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVDISPAPIV TVDISPAPI
#define TVDISPAPIS TVDISPAPI
#define TVDISPPARAM
#define TVDISPPARAMVOID void

struct TVD_Display;
struct TVD_Output;
struct TVD_Bitmap;          /* the bitmaps' record */
struct TVD_Print;           /* the print dialog's record */
struct TVD_ColorProfile;
struct TVD_ColorTransform;
struct TVD_FontEntry;
struct TVD_FontPath;
struct TVD_FontSubstitutionHandle; /* the font substitution's table */
struct TVD_KerningHandle;          /* the user kerning table */
struct TVD_TrackingHandle;         /* the user tracking table */
struct TVD_LigatureHandle;         /* the user ligature table */
struct TVD_FontUsage;              /* a usage record of the font usage history */
struct fontdata;                   /* the size-independent metrics of one face */
struct glyphdata;                  /* one face at one size and transform, shared by outputs */

/* ------------------------------------------------------------ path record */

/* Element types of a TVD_Path and of the 32-bit path layout; readers mask
 * the type word with TVD_PATH_TYPEMASK. */
#define TVD_PATH_MOVETO 1
#define TVD_PATH_LINETO 2
#define TVD_PATH_CURVETO 3
#define TVD_PATH_CLOSEPATH 6
#define TVD_PATH_TYPEMASK 0x1F

/* Element sizes in bytes: type word, two bytes of nothing, coordinates. */
#define TVD_PATH_POINTSIZE 20  /* moveto, lineto: two doubles */
#define TVD_PATH_CURVESIZE 52  /* curveto: six doubles */
#define TVD_PATH_CLOSESIZE 2
#define TVD_OLDPATH_POINTSIZE 12 /* the same in the 32-bit layout */
#define TVD_OLDPATH_CURVESIZE 28
#define TVD_OLDPATH_OTHERSIZE 2
/* A path that buildoldpath made is followed by a zero type word, outside its
 * byte length, so that a walk given too large an element count stops there. */
#define TVD_OLDPATH_ENDSIZE 2

/* The box of a record that holds no point yet: its minimum above its maximum. */
#define TVD_PATH_EMPTYMIN 2147483647.0
#define TVD_PATH_EMPTYMAX -2147483647.0

/* A path: the elements packed back to back in native byte order in a
 * relocatable block, and the box of every coordinate stored (control
 * points included). A record made by buildoldpath holds the 32-bit layout
 * and keeps no box. */
struct TVD_Path {
  uint32_t length;  /* element bytes in use */
  int32_t count;    /* elements */
  double minx, miny, maxx, maxy;
  MHandle elements;
};

/* Called for each straight segment of a walk; 0 ends the walk. */
typedef int16_t (*TVD_SegmentFunc)(double x0, double y0, double x1, double y1, void *userdata);

/* The segment callback of TVD_ProcessPathF: the element that made the
 * segment (TVD_PATH_LINETO, _CURVETO or _CLOSEPATH) and its byte offset from
 * the start of the path, beside the caller's user value. */
struct TVD_ProcessPathInfo {
  uintptr_t userdata;
  uint16_t type;
  uint32_t offset;
};

/* Called for each segment of a 32-bit path walk; 0 ends the walk. */
typedef int16_t (*TVD_ProcessPathFunc)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, struct TVD_ProcessPathInfo *info);

/* Fixed-point sines and cosines: the library's own table holds
 * round(cos(k/8 degree) * 65535) for k = 0 to TVD_COSTABLE_LAST. */
#define TVD_COSTABLE_LAST 720

/* ------------------------------------------------------------ span shapes */

/* A box {left, top, right, bottom}; an empty one holds the largest
 * coordinate in left and top and the smallest in right and bottom. */
struct CBBox {
  COORD left, top, right, bottom;
};

/* The same box in 32-bit device or document units: path boxes and the boxes
 * of the drawing commands. */
typedef struct CBBox LBBox;

/* Values of one row: spans as pairs (x1, x2) of inclusive pixels, sorted and
 * disjoint; while a shape is built from a path, the row's edge crossings. */
struct TVD_SpanList {
  int32_t *values;  /* NULL when none was allocated */
  int32_t count;    /* values in use */
  int32_t spare;    /* further values the array has room for */
};

/* One record of a shape: every row from firstrow to lastrow (inclusive)
 * holds the same spans. runs holds horizontal edges while a shape is built
 * from a path and is empty in a finished shape. */
struct TVD_Scanline {
  struct TVD_Scanline *next;
  struct TVD_SpanList spans;
  struct TVD_SpanList runs;
  int32_t firstrow, lastrow;
};

/* A region of device pixels: records in increasing row order, rows without
 * a record empty. The rectangle is inclusive and all 0 for an empty shape;
 * every allocation of the shape is made on app. */
struct TVD_Shape {
  struct TVD_Scanline *first;  /* NULL when empty */
  apphandle app;
  int32_t x1, y1, x2, y2;
};

/* A transformed box: the images of (left, top), (right, top),
 * (right, bottom) and (left, bottom), in that cyclic order. */
struct TVD_QuadCorner {
  int32_t x, y;
};
struct TVD_Quad {
  struct TVD_QuadCorner corners[4];
};

/* Called for each segment of an integer path walk; 0 ends the walk. */
typedef int16_t (*TVD_IntSegmentFunc)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void *userdata);

/* Called for each run of rows first to last with the pixels x1 to x2. */
typedef void (*TVD_RunFunc)(void *userdata, int32_t x1, int32_t first, int32_t x2, int32_t last);

/* The amount of TVD_ExpandShape that reaches as far as the plane goes, and
 * the far ends it gives. */
#define TVD_EXPAND_INFINITE 2147483647
#define TVD_SHAPE_FARLEFT (-2147483632)
#define TVD_SHAPE_FARRIGHT 2147483632

/* ----------------------------------------------------- graphics state */

#define TVD_FONTNAME_SIZE 66    /* 65 bytes of name and a zero */
#define TVD_COLORNAME_SIZE 64
#define TVD_SPOTNAME_SIZE 12
#define TVD_RAMPDATA_SIZE 12
#define TVD_LINEENDDATA_SIZE 12
#define TVD_DASHDATA_SIZE 64    /* at most 63 bytes used */
#define TVD_PATTERN_ROWS 8
#define TVD_FILLCOLORS 2
#define TVD_SCREENS 4
#define TVD_STROKES 4
#define TVD_MASKBLENDS 2
#define TVD_NOTSET ((int32_t)0x80000000) /* a screen frequency or angle left to the output */

/* Style flags of the text attributes. */
#define TVD_STYLE_BOLD 0x1
#define TVD_STYLE_ITALIC 0x4
#define TVD_STYLE_UNDERLINE 0x8
#define TVD_STYLE_OUTLINE 0x10
#define TVD_STYLE_REVERSE 0x20
#define TVD_STYLE_SHADOW 0x40
#define TVD_STYLE_SMALLCAPS 0x80
#define TVD_STYLE_SUPERSCRIPT 0x100
#define TVD_STYLE_SUBSCRIPT 0x200
#define TVD_STYLE_CASE 0x400

/* Command codes of text attribute strings and of fill and stroke data. */
#define TEXT_TYPEFONT 25
#define TEXT_TYPEWIDTH 26
#define TEXT_TYPESIZE 27
#define TEXT_ROTATE 28
#define TEXT_BOLD 29
#define TEXT_ITALIC 30
#define TEXT_OUTLINE 31
#define TEXT_SHADOW 32
#define TEXT_REVERSE 33
#define TEXT_UNDERLINE 34
#define TEXT_SCRIPT 35
#define TEXT_SMALLCAPS 36
#define TEXT_CASE 37
#define FSD_STYLETAG_COLOR 4
#define FSD_FILL 100
#define FSD_STROKE 101
#define FSD_COLOR 102
#define FSD_FILL_STYLE 103
#define FSD_FILL_PATTERN 104
#define FSD_STROKE_STYLE 105
#define FSD_STROKE_WEIGHT 106
#define FSD_STROKE_JOIN 107
#define FSD_STROKE_LINESTART 108
#define FSD_STROKE_LINEEND 109
#define FSD_STROKE_CAPEND 110
#define FSD_COLOR_STYLE 111
#define FSD_COLOR_TINT 112
#define FSD_STROKE_OFFSET 113
#define FSD_SCREEN 114
#define FSD_SCREEN_FREQUENCY 115
#define FSD_SCREEN_ANGLE 116
#define FSD_SCREEN_SPOT 117
#define FSD_FILL_TRAPPING 118
#define FSD_COLOR_BLEND 119
#define FSD_MASK 120
#define FSD_MASK_TYPE 121
#define FSD_MASK_BLENDS 122
#define FSD_MASK_BLEND 123
#define FSD_FILLED 126
#define FSD_STROKED 127

/* Fill styles, pattern types and colour models. */
#define TVD_FILL_SOLID 1
#define TVD_FILL_LINEAR 2
#define TVD_FILL_RADIAL 3
#define TVD_FILL_SHAPE 4
#define TVD_PATTERN_SOLID 1
#define TVD_PATTERN_BITMAP 2
#define TVD_RAMP_CUSTOM 1
#define TVD_RAMP_LINEAR 2
#define TVD_MASK_NONE 1
#define TVD_MASK_UNIFORM 2
#define TVD_MASK_LINEAR 3
#define TVD_MASK_RADIAL 4
#define TVD_MASK_SHAPE 5
#define TVD_MODEL_BLACK 1
#define TVD_MODEL_WHITE 2
#define TVD_MODEL_GREY 3
#define TVD_MODEL_RGB 4
#define TVD_MODEL_HLS 5
#define TVD_MODEL_HSV 6
#define TVD_MODEL_CMYK 7
#define TVD_MODEL_LIBRARY 8

struct TVD_ScreenAttr {
  int32_t frequency;  /* hundredths of a line per inch; TVD_NOTSET */
  int32_t angle;      /* thousandths of a degree; TVD_NOTSET */
  uint16_t spotkind;  /* TVD_SPOT_ */
  int32_t namelength;
  char spotname[TVD_SPOTNAME_SIZE];
};

/* Spot kinds of screen settings. */
#define TVD_SPOT_DEFAULT 0
#define TVD_SPOT_NAMED 1
#define TVD_SPOT_DOT 2
#define TVD_SPOT_LINE 3

struct TVD_ColorAttr {
  int32_t namelength; /* colour style */
  char name[TVD_COLORNAME_SIZE];
  union {
    int32_t values[4]; /* the model's values */
    struct {           /* library colours: native text, not terminated at 8 bytes */
      char id[8];
      char name[8];
    } library;
  } model_values;
  uint16_t model;     /* TVD_MODEL_ */
  uint16_t tint;      /* 0 to 10,000 */
  uint8_t blendtype;
  uint16_t blendamount;
  uint16_t c, m, y, k; /* 0 to 10,000, tint applied */
  uint16_t definitiontint;
  uint8_t overprint;
  uint8_t spot;
};

struct TVD_FillAttr {
  int32_t geometry[4]; /* COORD: radial centre offsets and radius, shape size, linear box */
  int32_t angle;       /* linear angle, thousandths of a degree */
  uint16_t style;      /* TVD_FILL_ */
  uint16_t patterntype;
  uint16_t ramp;       /* TVD_RAMP_CUSTOM, or a built-in ramp from 2 on */
  int32_t ramplength;
  uint8_t rampdata[TVD_RAMPDATA_SIZE];
  struct TVD_ColorAttr colors[TVD_FILLCOLORS];
  uint8_t pattern[TVD_PATTERN_ROWS]; /* bit 7 the leftmost cell */
  uint8_t relative;
  uint8_t trapmode;    /* 0 default, 1 knockout, 2 overprint, 3 choke, 4 spread */
  int32_t trapamount;
};

struct TVD_StrokeAttr {
  int32_t offset;      /* COORD */
  int32_t weight;      /* COORD */
  int32_t miterlimit;  /* at least 2,000 */
  uint16_t cap;
  uint16_t join;       /* 1 miter */
  uint16_t style;      /* 1 solid */
  int32_t dashlength;
  uint8_t dash[TVD_DASHDATA_SIZE];
  uint16_t linestart;  /* 1 custom with data */
  int32_t linestartlength;
  uint8_t linestartdata[TVD_LINEENDDATA_SIZE];
  uint16_t lineend;
  int32_t lineendlength;
  uint8_t lineenddata[TVD_LINEENDDATA_SIZE];
  struct TVD_FillAttr fill;
};

struct TVD_Paint {
  uint16_t filled;
  uint16_t stroked;
  uint16_t strokecount; /* 0 to TVD_STROKES */
  struct TVD_ScreenAttr screens[TVD_SCREENS];
  struct TVD_FillAttr fill;
  struct TVD_StrokeAttr strokes[TVD_STROKES];
};

/* An output's text, fill, stroke and screen attributes. The meaning of the
 * effect values is the text composition's. */
struct TVD_GraphicsState {
  struct TVD_Paint textpaint;
  int32_t typeangle;    /* thousandths of a degree */
  int32_t slantangle;
  uint32_t styleflags;  /* TVD_STYLE_ */
  int32_t typesize;     /* COORD */
  uint16_t typewidth;   /* percent * 100 */
  char fontname[TVD_FONTNAME_SIZE];
  int32_t italicangle;
  uint8_t italictype;
  struct TVD_Paint underlinepaint;
  int16_t underlinevalue;
  uint8_t underlinetype;
  uint8_t underlinevalue2;
  struct TVD_Paint outlinepaint;
  uint8_t outlinetype;
  struct TVD_Paint reversepaint;
  int16_t reversevalues[4];
  uint8_t reversetype;
  int32_t shadowvalue3, shadowvalue4;
  struct TVD_Paint shadowpaint;
  int16_t shadowvalue1, shadowvalue2;
  uint8_t shadowtype;
  uint16_t smallcapsvalue1, smallcapsvalue2;
  uint8_t smallcapstype;
  uint8_t smallcapsvalue3;
  uint16_t supervalue1, supervalue2;
  int16_t superoffset;
  uint8_t supertype;
  uint16_t subvalue1, subvalue2;
  int16_t suboffset;
  uint8_t subtype;
  uint8_t casemode;
};

/* The transparency mask that clipping uses, beside the graphics state. */
struct TVD_MaskState {
  uint8_t relative;
  uint16_t type;       /* TVD_MASK_ */
  int32_t angle;
  int32_t geometry[4];
  uint16_t blends[TVD_MASKBLENDS];
  uint16_t ramp;
  int32_t ramplength;
  uint8_t rampdata[TVD_RAMPDATA_SIZE];
};

/* ---------------------------------------------------------------- strokes */

/* Stroke attribute values: caps, joins, styles and line-end kinds. */
#define TVD_CAP_BUTT 1
#define TVD_CAP_ROUND 2
#define TVD_CAP_SQUARE 3
#define TVD_JOIN_MITER 1
#define TVD_JOIN_ROUND 2
#define TVD_JOIN_BEVEL 3
#define TVD_STROKE_SOLID 1
#define TVD_STROKE_BITS 2     /* dash data: VNUM bit count, then a 16-bit pattern, high byte first */
#define TVD_STROKE_DASHES 3   /* dash data: VNUM phase, VNUM count, count VNUM lengths (COORD) */
#define TVD_LINEEND_NAMED 1   /* the data is the name of a row of _linearrowtable */
#define TVD_LINEEND_NONE 2
#define TVD_LINEEND_ROUND 3
#define TVD_LINEEND_ARROW 4

/* Points in device units, as the stroker flattens a subpath: the head of a
 * TVD_Path with a closed flag in place of the byte length. The memory holds
 * `count` pairs of doubles x, y from its first byte and may hold more room
 * after them; the box is that of every point stored. */
struct TVD_PointList {
  uint16_t closed;      /* 1 when the subpath was closed by a closepath */
  uint32_t count;
  double minx, miny, maxx, maxy;
  MHandle points;
};

/* A line-end shape: its length along the line for a line width, and its
 * outline appended to a point list for the end point (x, y) and the vector
 * (nx, ny) across the line, the width times (F.y, -F.x) for the unit vector
 * F pointing out of the line. */
typedef float (*TVD_LineEndLength)(float width);
typedef int32_t (*TVD_LineEndOutline)(struct TVD_PointList *list, double x, double y, double nx, double ny, float width, float tolerance);

struct TVD_LineArrow {
  const char *name;              /* NULL in the row that ends the table */
  TVD_LineEndLength getlen;
  TVD_LineEndOutline capline;
};

#define TVD_LINEARROWS 15  /* rows of _linearrowtable before its end row */

/* The fifteen line-end shapes by row: 0 "Flat", 1 "Round", 2 "Arrow", ...
 * Rows are fixed: files and drivers name them. */
TVDISPAPI const struct TVD_LineArrow _linearrowtable[TVD_LINEARROWS + 1];

#define TVD_DASHES 32

/* Dash data converted to device units: lengths[0] is drawn, lengths[1] a
 * gap, and so on; the list repeats with the roles alternating on. */
struct TVD_DashRecord {
  float phase;
  uint32_t count;
  float lengths[TVD_DASHES];
};

/* --------------------------------------------------------- display context */

#define DISPATTR_DefaultFont (TAG_USER + 0x53) /* text; get copies TVD_DEFAULTFONT_SIZE bytes at most */
#define TVD_DEFAULTFONT_SIZE 128  /* the default font name with its zero */
#define TVD_SAMPLETEXT_SIZE 65    /* the preview text: 64 characters and a zero */

#define TVD_OUTLINE_POINTS 0x8000 /* the rasteriser's outline buffer */
#define TVD_PRINTERNAME_SIZE 64

/* Printer-driver types of the print setup. */
#define TVD_DRIVER_NONE 0
#define TVD_DRIVER_POSTSCRIPT 4
#define TVD_DRIVER_RASTER 5
#define TVD_DRIVER_OTHER 7

#define TVD_DESCRIPTION_SIZE 66

/* The printer that printer outputs use, chosen by the print setup. */
struct TVD_PrinterChoice {
  struct List *printers;       /* TVD_PrinterEntry nodes */
  uint16_t drivertype;         /* TVD_DRIVER_ */
  char drivername[TVD_PRINTERNAME_SIZE];  /* the driver module */
  char destination[TVD_PRINTERNAME_SIZE]; /* the CUPS queue, or the driver's own name */
  char description[TVD_DESCRIPTION_SIZE]; /* the queue's instance; empty when none */
  void *settings;              /* the driver's settings record, or NULL */
};

/* One printer of the print setup's list, a node named by the text the
 * printer list shows. The node's user data (NODEATTR_UserData) holds
 * settings read from the setup requester and not yet accepted. */
struct TVD_PrinterEntry {
  uint16_t drivertype;
  char drivername[TVD_PRINTERNAME_SIZE];
  char destination[TVD_PRINTERNAME_SIZE];
  char description[TVD_DESCRIPTION_SIZE];
  uint16_t hasdescription;     /* a choice without one matches only an empty one */
  void *settings;              /* the driver's settings record, or NULL */
  int32_t optioncount;         /* the queue's CUPS options, the entry's own */
  void *options;               /* cups_option_t * */
};

/* A page format: the record documents keep with their print settings, in
 * the text form of TVD_SavePrintSetup. Sizes in points, of the paper
 * upright; orientation 1 is portrait, 2 landscape. */
#define TVD_PAPERNAME_SIZE 64
#define TVD_PORTRAIT 1
#define TVD_LANDSCAPE 2
struct TVD_PageFormat {
  char paper[TVD_PAPERNAME_SIZE];
  double width, height;
  uint16_t orientation;
  double left, top, right, bottom; /* margins */
};

struct TVD_PrintSetup {
  struct TVD_Display *display;
  struct TVD_PageFormat *pageformat; /* the record's own, or NULL */
};

/* What the print dialog chose. Pages 0 to 0 print every page. */
#define TVD_JOBNAME_SIZE 256
struct TVD_PrintSettings {
  char jobname[TVD_JOBNAME_SIZE];
  uint16_t copies;             /* 0 when not known */
  int32_t firstpage, lastpage;
  uint16_t collate, duplex;
};

struct TVD_Print {
  struct TVD_Display *display;
  struct TVD_PageFormat *pageformat; /* the print setup's, or the record's own */
  struct TVD_PrintSettings settings;
  uint16_t ownformat;          /* the page format is freed with the record */
};

/* Tags of the print requesters. */
#define PRTTAG_HUnit (TAG_USER + 0x29)          /* 16: measurement units of the driver's options */
#define PRTTAG_VUnit (TAG_USER + 0x2A)
#define PRTTAG_JobName (TAG_USER + 0x2B)        /* UTF-8 text */
#define PRTTAG_Parent (TAG_USER + 0x5A)         /* WindowHandle * */
#define PRTTAG_PrintSetup (TAG_USER + 0x5B)     /* TVD_PrintSetup * */
#define PRTTAG_FirstPage (TAG_USER + 0x5D)
#define PRTTAG_LastPage (TAG_USER + 0x5E)       /* nonzero: the pages offered end here */

/* Print attributes (TVD_GetPrintAttrA): 16-bit values but for the pages. */
#define PRINTATTR_Color (TAG_USER + 0x02)
#define PRINTATTR_Copies (TAG_USER + 0x30)
#define PRINTATTR_FirstPage (TAG_USER + 0x5D)   /* 32: 0 for every page */
#define PRINTATTR_LastPage (TAG_USER + 0x5E)    /* 32: 0 for every page */
#define PRINTATTR_Collate (TAG_USER + 0x5F)
#define PRINTATTR_Duplex (TAG_USER + 0x60)
#define TVD_ALLPAGES_ABOVE 1000000              /* a last page beyond this prints every page */

/* Tags of TVD_GetDefaultOutputAttrA. Each value points to the caller's
 * variable, except the kind and the print setup, which are values. */
#define DEFATTR_Kind OUTATTR_Kind               /* value 0: the screen's defaults */
#define DEFATTR_HUnit (TAG_USER + 0x29)
#define DEFATTR_VUnit (TAG_USER + 0x2A)
#define DEFATTR_Printer (TAG_USER + 0x2B)       /* text, TVD_PRINTERNAME_SIZE bytes at most */
#define DEFATTR_Setting (TAG_USER + 0x2F)       /* 16 */
#define DEFATTR_Copies (TAG_USER + 0x30)        /* 16 */
#define DEFATTR_ToFile (TAG_USER + 0x31)        /* 16: the driver writes a file of its own */
#define DEFATTR_PageWidth (TAG_USER + 0x32)     /* 32, COORD */
#define DEFATTR_PageHeight (TAG_USER + 0x33)    /* 32, COORD */
#define DEFATTR_Screens (TAG_USER + 0x35)       /* TVD_ScreenRequest[TVD_DEFAULTSCREENS] */
#define DEFATTR_FileName (TAG_USER + 0x54)
#define DEFATTR_PrintSetup (TAG_USER + 0x5B)    /* value: a TVD_PrintSetup * */
#define DEFATTR_Profile (TAG_USER + 0x61)       /* TVD_ColorProfile **: a use of "*srgb", the caller's */
#define TVD_DEFAULTSCREENS 5

/* Output defaults before any output opens; nothing fills them yet. */
struct TVD_PaperDefaults {
  uint16_t copies, papersource;
  uint16_t xresolution, yresolution;
  uint16_t width, height;
  uint16_t landscape;
};

/* The display library's process-wide state: one per application. Parts
 * typed void * belong to areas that keep their own records. */
struct TVD_Display {
  apphandle app;               /* every allocation of the library is made on it */
  struct RsrcHandle *rsrc;     /* "TalvenorDisp.rsc" with its language and theme overlays */
  struct List *outputs;        /* every open TVD_Output, in opening order */
  char defaultfont[TVD_DEFAULTFONT_SIZE];
  /* The font catalogue, built by initfonts and freed by cleanupfonts. */
  struct TVD_FontEntry *lastfound;     /* the entry the last name look-up found */
  void *fontengine;            /* FreeType's FT_Library; the rasteriser renders outlines with it too */
  struct List *openfaces;      /* user data the entry, content its FT_Face; most recently used first */
  struct List *glyphdata;      /* every glyphdata of every output, newest first */
  uint32_t sampletext[TVD_SAMPLETEXT_SIZE]; /* preview text of font menus, Unicode, zero-ended */
  uint16_t fontsready;         /* 1 once initfonts has finished */
  uint16_t openfacecount;
  uint32_t glyphcachebytes;    /* held by cached glyph bitmaps */
  uint32_t glyphcachebudget;   /* bytes, 204,800 by default */
  uint32_t glyphcacherows;     /* the largest glyph cached, rows; 100 by default */
  uint32_t openfacelimit;      /* faces kept open; 10 by default, never below 1 */
  char *fontfolder;            /* the SETFONTPATH folder, owned */
  uint16_t usesystemfonts;
  uint16_t systemfontschanged; /* the system font cache is rewritten at the end when set */
  struct List *fontmodules;    /* closed at the end when present */
  struct List *fonts;          /* the catalogue: TVD_FontEntry nodes in catalogue order */
  struct List *fontpaths;      /* TVD_FontPath nodes in the order added; user data the identifier */
  uint32_t nextfontpathid;     /* from 1 */
  uint16_t fontschanged;       /* entries made, destroyed or renamed since the last repair */
  /* Kept for the cache files, so that the next start need not open their
   * files again: faces dropped as duplicates, and font folder files that
   * hold no face (entries with only their font path, file and stamp). */
  struct List *fontduplicates;
  struct List *fontnofaces;
  struct TVD_FontSubstitutionHandle *fontsubstitution;
  struct TVD_KerningHandle *kerning;
  struct TVD_TrackingHandle *tracking;
  long outlinepoints[TVD_OUTLINE_POINTS][2]; /* 1/64 pixel, laid out as the font engine's points */
  uint8_t outlinetags[TVD_OUTLINE_POINTS];
  int16_t outlinecontours[TVD_OUTLINE_POINTS];
  uint16_t outlinecapacity, outlinecapacity2;
  struct List *profiles;       /* TVD_ColorProfile nodes, newest first */
  struct List *transforms;     /* TVD_ColorTransform nodes, newest first */
  void *cmscontext;            /* the colour engine's context; its user data is the application */
  void *shaper;
  struct List *printerdrivers; /* module list of the printer family, sorted by name; NULL when none */
  struct TVD_PrinterChoice printsetup;
  struct TVD_PaperDefaults paper;
  struct List *fontcollections, *fontusage, *fontrecent;
  /* The font selection data, made by initselectfont: the collections'
   * changed flag, the records of the font list controls, and the frame of
   * the font selection requester when it was last closed (-1 until then). */
  uint16_t collectionschanged;
  struct List *fontlistcontrols;
  int32_t fontrequesterframe[4]; /* left, top, width, height */
  uint16_t showfontsample;      /* the font selection requester shows its sample line */
};

/* ------------------------------------------------------ rasters and pens */

/* What a pixel of a raster holds after its optional leading alpha byte. */
#define TVD_RASTER_GREY 0   /* coverage, clip amount or grey level */
#define TVD_RASTER_INDEX 1  /* an index into the raster's pen table */
#define TVD_RASTER_RGB 2
#define TVD_RASTER_CMYK 3
#define TVD_RASTER_BGR 4    /* any higher kind has no channel */

#define TVD_RASTER_PENS 256 /* the pen table of an index raster */

/* What one drawing operation paints: channel values in the order of the
 * raster kind it was made for, and an opacity per channel (255 = opaque);
 * opacity[0] also serves the alpha byte. For index rasters value[0] is the
 * pen index written. */
struct zz_pen {
  uint8_t kind;       /* the low byte of the raster kind the pen was made for */
  uint8_t spare;
  uint8_t value[4];
  uint8_t opacity[4];
};

/* A byte raster, row 0 first, rows padded to 4 bytes. */
struct zz_raster {
  uint16_t kind;          /* TVD_RASTER_ */
  uint16_t bytesperpixel; /* channels, plus 1 with an alpha byte */
  uint16_t channels;
  int16_t alpha;          /* nonzero: every pixel starts with an alpha byte */
  int32_t width, height;
  int32_t rowbytes;
  struct zz_pen *pens;    /* index rasters only: TVD_RASTER_PENS pens */
  uint8_t *data;
};

/* A run of pixels x .. x + length - 1 of one row, covered to 0..255. The
 * layout is the font engine's span record, which the rasteriser hands on
 * unchanged. */
struct TVD_Span {
  int16_t x;
  uint16_t length;
  uint8_t coverage;
};

/* A span filler: composites `count` spans of raster row y. */
typedef void (*TVD_SpanFunc)(int32_t y, int32_t count, const struct TVD_Span *spans, void *userdata);

/* The user data of zz_flatfill. */
struct TVD_FlatFill {
  apphandle app;
  struct zz_raster *raster;
  const struct zz_pen *pen;
};

/* Colour modes of outputs: which plate a colour is separated for. */
#define TVD_COLORMODE_GREY 0   /* grey composite */
#define TVD_COLORMODE_COLOR 1  /* colour composite: colours untouched */
#define TVD_COLORMODE_CYAN 2
#define TVD_COLORMODE_MAGENTA 3
#define TVD_COLORMODE_YELLOW 4
#define TVD_COLORMODE_BLACK 5
#define TVD_COLORMODE_SPOT 6   /* the spot colour named by the plate colour name */

/* Separation modes: 0 prints no separations. */
#define TVD_SEPARATION_NONE 0
#define TVD_SEPARATION_SPOTSONPROCESS 2 /* spot colours also print on the process plates */
#define TVD_SEPARATION_BYNAME 3         /* any colour named as the plate colour prints on the spot plate */

#define TVD_TONETABLE_SIZE 256

/* ------------------------------------------------------- halftone screens */

/* A spot function: the dot's height at (x, y), each -1 to 1 across the cell. */
typedef double (*TVD_SpotFunc)(double x, double y);

/* The spot function table: by name, ended by an empty pair. */
struct TVD_SpotFunction {
  const char *name;
  TVD_SpotFunc function;
};
TVDISPAPI const struct TVD_SpotFunction _spotfunctable[];

#define TVD_SCREENCELL_LIMIT 32767 /* a screen cell holds fewer pixels */

/* Dither kinds of raster outputs. */
#define TVD_DITHER_NONE 0
#define TVD_DITHER_ORDERED 1        /* and 2 */
#define TVD_DITHER_SCREEN 3         /* and 4 */
#define TVD_DITHER_DIFFUSION 5

/* One ink's halftone: a threshold matrix of cell width x cell height
 * bytes, row by row; NULL when the cell could not be made. The ordered
 * dithers share constant matrices. */
struct TVD_Screen {
  TVD_SpotFunc spot;
  int32_t angle;                /* thousandths of a degree */
  uint16_t frequency;           /* hundredths of a line per inch, 100 at least */
  uint16_t spare[2];
  uint16_t cellwidth, cellheight;
  int16_t cellsize;
  const uint8_t *matrix;
};

/* The error-diffusion entry points. */
typedef int32_t (*TVD_DitherFunc)(struct TVD_Output *output);

/* ------------------------------------------------------------------ outputs */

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
#define TVD_SCALE_ONE 1000000       /* an output's scale, millionths */
#define TVD_GRAPHICKINDS_VECTOR 18  /* bits 1 and 4: embedded graphics EPS, PostScript and PDF outputs take unchanged */
#define TVD_JOBTITLE_SIZE 256
#define TVD_PLATENAME_SIZE 64
#define TVD_SPOOLPATH_SIZE 1024
#define TVD_DRIVEROFFERS 14
#define TVD_DRIVERCALL_PAIRS 36     /* driver-call block of printer and EPS outputs */
#define TVD_PDFCALL_PAIRS 32        /* of PDF outputs */

/* Tags of TVD_OpenOutputA and of the output attributes. Pointer-valued
 * attributes (window, draw context, path data, transform, progress
 * requester, print record) are read as pointer-wide words; every other
 * attribute at the width its comment gives. */
#define OUTATTR_Kind (TAG_USER + 0x01)           /* get 16: 4 and 5 read as 2 */
#define OUTATTR_Color (TAG_USER + 0x02)          /* open: printer, EPS; 1 asks for colour */
#define OUTATTR_XResolution (TAG_USER + 0x03)    /* dpi; get 16 by list, 32 by tag */
#define OUTATTR_YResolution (TAG_USER + 0x04)
#define OUTATTR_Window (TAG_USER + 0x05)         /* open: all kinds */
#define OUTATTR_DisplayFlags (TAG_USER + 0x06)   /* 32, kept for the caller */
#define OUTATTR_GraphicKinds (TAG_USER + 0x07)   /* get 32 */
#define OUTATTR_Target (TAG_USER + 0x08)         /* open: draw context, bitmap or EPS file; set/get: screen draw context */
#define OUTATTR_ProgressValue (TAG_USER + 0x15)  /* 32 */
#define OUTATTR_ProgressMax (TAG_USER + 0x16)    /* 32 */
#define OUTATTR_Cancelled (TAG_USER + 0x17)      /* get 16 */
#define OUTATTR_Progress (TAG_USER + 0x18)       /* open: a progress requester; set: its text */
#define OUTATTR_Disabled (TAG_USER + 0x19)       /* 16 */
#define OUTATTR_ArgCount (TAG_USER + 0x1A)       /* open: printer, EPS driver options */
#define OUTATTR_ArgWords (TAG_USER + 0x1B)
#define OUTATTR_PageRect (TAG_USER + 0x1C)       /* get: four int32_t */
#define OUTATTR_PathBox (TAG_USER + 0x1D)        /* get: four int32_t */
#define OUTATTR_PathData (TAG_USER + 0x1E)       /* get: the 32-bit path, rebuilt */
#define OUTATTR_PathLength (TAG_USER + 0x1F)     /* get 32 */
#define OUTATTR_TextAttrs (TAG_USER + 0x20)      /* set: a command string; needs OUTATTR_TextAttrsLength */
#define OUTATTR_TextAttrsLength (TAG_USER + 0x21)
#define OUTATTR_PathCount (TAG_USER + 0x22)      /* get 32 */
#define OUTATTR_Transform (TAG_USER + 0x23)      /* get: TM2D * */
#define OUTATTR_RasterFresh (TAG_USER + 0x24)    /* get 16 */
#define OUTATTR_JobText (TAG_USER + 0x2B)        /* open: raster printer */
#define OUTATTR_Copies (TAG_USER + 0x30)         /* open: printer */
#define OUTATTR_PageWidth (TAG_USER + 0x32)      /* set */
#define OUTATTR_PageHeight (TAG_USER + 0x33)     /* set */
#define OUTATTR_PageLeft (TAG_USER + 0x3D)       /* open: bitmap, EPS */
#define OUTATTR_PageTop (TAG_USER + 0x3E)
#define OUTATTR_PageRight (TAG_USER + 0x3F)
#define OUTATTR_PageBottom (TAG_USER + 0x40)
#define OUTATTR_UserData1 (TAG_USER + 0x4E)      /* pointer-sized user data words */
#define OUTATTR_UserData2 (TAG_USER + 0x4F)
#define OUTATTR_UserData3 (TAG_USER + 0x50)
#define OUTATTR_FontSubstitution OUTATTR_UserData1 /* the document's TVD_FontSubstitutionHandle */
#define OUTATTR_PDFCallback (TAG_USER + 0x51)    /* open: PDF */
#define OUTATTR_PDFUserData (TAG_USER + 0x52)
#define OUTATTR_FileName (TAG_USER + 0x54)       /* open: PostScript printer */
#define OUTATTR_ProgressHandle (TAG_USER + 0x59) /* get */
#define OUTATTR_Print (TAG_USER + 0x5C)          /* TVD_Print *; get by tag only */

/* Module commands of the printer-driver protocol. */
#define TVD_CMD_OUTPUTQ (TAG_USER + 0x29)
#define TVD_CMD_OPENOUTPUT (TAG_USER + 0x2A)
#define TVD_CMD_CLOSEOUTPUT (TAG_USER + 0x2B)
#define TVD_CMD_BEGINDOCUMENT (TAG_USER + 0x2C)  /* optional, as are the brackets up to ENDSUBOBJECT */
#define TVD_CMD_ENDDOCUMENT (TAG_USER + 0x2D)
#define TVD_CMD_BEGINTILE (TAG_USER + 0x2E)
#define TVD_CMD_ENDTILE (TAG_USER + 0x2F)
#define TVD_CMD_BEGINTHUMBNAIL (TAG_USER + 0x30)
#define TVD_CMD_ENDTHUMBNAIL (TAG_USER + 0x31)
#define TVD_CMD_BEGINPAGE (TAG_USER + 0x32)
#define TVD_CMD_ENDPAGE (TAG_USER + 0x33)
#define TVD_CMD_0x34 (TAG_USER + 0x34)           /* only asked for at open */
#define TVD_CMD_ENDSTRIP (TAG_USER + 0x35)
#define TVD_CMD_BEGINOBJECT (TAG_USER + 0x36)
#define TVD_CMD_ENDOBJECT (TAG_USER + 0x37)
#define TVD_CMD_BEGINSUBOBJECT (TAG_USER + 0x55)
#define TVD_CMD_ENDSUBOBJECT (TAG_USER + 0x56)
#define TVD_CMD_ROTATETM (TAG_USER + 0x43)       /* vector outputs: the transform changes */
#define TVD_CMD_SCALETM (TAG_USER + 0x44)
#define TVD_CMD_TRANSLATETM (TAG_USER + 0x45)
#define TVD_CMD_BEGINCLIP (TAG_USER + 0x38)      /* painting: every vector output takes these */
#define TVD_CMD_FILLPATH (TAG_USER + 0x39)
#define TVD_CMD_STROKEPATH (TAG_USER + 0x3A)
#define TVD_CMD_ENDCLIP (TAG_USER + 0x46)
#define TVD_CMD_SENDEPS (TAG_USER + 0x3C)        /* vector outputs: EPS data placed on the page */

/* Tags of the printer-driver protocol: the call tags of outputq, OpenOutput
 * and CloseOutput, and the query tags of outputq. The module loader reads
 * the driver name, which routes the call, the window and the no-choice flag,
 * which keeps the call free of requesters and alerts. Query answers are
 * 16-bit except where marked 32-bit. */
#define DRVTAG_Name MODINFO_Name                 /* the driver module's name */
#define DRVTAG_Output (TAG_USER + 0x01)          /* the output (raster) */
#define DRVTAG_File (TAG_USER + 0x0A)            /* the spool or EPS file */
#define DRVTAG_Table (TAG_USER + 0x0D)           /* the raster callback table */
#define DRVTAG_Settings (TAG_USER + 0x17)        /* the driver's settings record */
#define DRVTAG_NoChoice MODTAG_NoInteraction     /* 1 */
#define DRVTAG_ArgCount (TAG_USER + 0x1E)        /* the caller's argument count */
#define DRVTAG_ArgWords (TAG_USER + 0x1F)        /* and words */
#define DRVTAG_Title (TAG_USER + 0x29)           /* job title; query: printer name */
#define DRVTAG_Landscape (TAG_USER + 0x3C)
#define DRVTAG_ColorSpace (TAG_USER + 0x79)
#define DRVTAG_XRes (TAG_USER + 0x7A)            /* dots per inch */
#define DRVTAG_YRes (TAG_USER + 0x7B)
#define DRVTAG_PixelWidth (TAG_USER + 0x7C)
#define DRVTAG_PixelHeight (TAG_USER + 0x7D)     /* query: the strip granularity in rows */
#define DRVTAG_Depth (TAG_USER + 0x7E)           /* bits per pixel */
#define DRVTAG_Window MODTAG_Window
#define DRVTAG_Copies (TAG_USER + 0x192)
#define DRVTAG_OwnFile (TAG_USER + 0x193)        /* the driver writes its own file */
#define DRVTAG_PaperWidth (TAG_USER + 0x194)     /* 32-bit, COORD */
#define DRVTAG_PaperHeight (TAG_USER + 0x195)    /* 32-bit, COORD */
#define DRVTAG_Left (TAG_USER + 0x19E)           /* the page box */
#define DRVTAG_Top (TAG_USER + 0x19F)
#define DRVTAG_Right (TAG_USER + 0x1A0)
#define DRVTAG_Bottom (TAG_USER + 0x1A1)
#define DRVTAG_Dither (TAG_USER + 0x1AB)
#define DRVTAG_Gamma (TAG_USER + 0x1AD)          /* four, percent */
#define DRVTAG_UCR (TAG_USER + 0x1AE)            /* 0 to 10,000 */
#define DRVTAG_GCR (TAG_USER + 0x1AF)            /* 0 to 10,000 */
#define DRVTAG_Values (TAG_USER + 0x1B0)         /* 32-bit, six, up to DRVTAG_DeviceY */
#define DRVTAG_DeviceX (TAG_USER + 0x1B4)        /* 32-bit, the device offset */
#define DRVTAG_DeviceY (TAG_USER + 0x1B5)        /* 32-bit */
#define DRVTAG_Frequencies (TAG_USER + 0x1B6)    /* four plates, 16-bit each */
#define DRVTAG_Angles (TAG_USER + 0x1B7)         /* four plates, 32-bit each */
#define DRVTAG_Spots (TAG_USER + 0x1B8)          /* four spot-function names */
#define DRVTAG_FileName (TAG_USER + 0x1BA)       /* the suggested output file name */

/* The driver's options and settings (TVD_CMD_SHOWGUI): its own tag list. */
#define TVD_CMD_SHOWGUI MODCMD_ShowGUI
#define DRVTAG_PrinterFile MODTAG_FileName       /* the queue's printer description, a path */
#define DRVTAG_Action (TAG_USER + 0x18)          /* TVD_SHOWGUI_ */
#define DRVTAG_SubRequester (TAG_USER + 0x19)
#define DRVTAG_Destination (TAG_USER + 0x29)
#define DRVTAG_Description (TAG_USER + 0x2A)
#define TVD_SHOWGUI_CREATE 1     /* the options sub-requester for DRVTAG_Settings */
#define TVD_SHOWGUI_FREEGUI 2    /* frees DRVTAG_SubRequester */
#define TVD_SHOWGUI_READ 3       /* new settings read from DRVTAG_SubRequester */
#define TVD_SHOWGUI_NEW 4        /* new settings for a destination, saved or default */
#define TVD_SHOWGUI_SAVE 5       /* stores DRVTAG_Settings in the application's settings */
#define TVD_SHOWGUI_FREE 6       /* frees DRVTAG_Settings */

/* Tags of the bracket and transform commands. The brackets pass their
 * callers' tags on under the driver's names (BRKTAG_ below gives each
 * caller's tag its driver's name); values go unchanged. */
#define DRVTAG_HUnit (TAG_USER + 0x12D)          /* measurement units */
#define DRVTAG_VUnit (TAG_USER + 0x12E)
#define DRVTAG_For (TAG_USER + 0x2B)             /* whom the job is for */
#define DRVTAG_Copyright (TAG_USER + 0x2C)
#define DRVTAG_Setting (TAG_USER + 0x191)        /* 16-bit */
#define DRVTAG_Screens (TAG_USER + 0x196)        /* TVD_ScreenRequest[TVD_SCREENS] */
#define DRVTAG_PageX (TAG_USER + 0x19A)          /* the page's offsets on the tile */
#define DRVTAG_PageY (TAG_USER + 0x19B)
#define DRVTAG_PageFarX (TAG_USER + 0x19C)
#define DRVTAG_PageFarY (TAG_USER + 0x19D)
#define DRVTAG_ScaleX (TAG_USER + 0x1A2)         /* thousandths */
#define DRVTAG_ScaleY (TAG_USER + 0x1A3)
#define DRVTAG_Marks (TAG_USER + 0x1A4)
#define DRVTAG_Mirror (TAG_USER + 0x1A5)
#define DRVTAG_Negative (TAG_USER + 0x1A6)
#define DRVTAG_ColorMode (TAG_USER + 0x1A7)      /* TVD_COLORMODE_ */
#define DRVTAG_Knockout (TAG_USER + 0x1A8)
#define DRVTAG_PlateName (TAG_USER + 0x1A9)
#define DRVTAG_Separation (TAG_USER + 0x1AA)
#define DRVTAG_MarkOffset (TAG_USER + 0x1BB)
#define DRVTAG_MarkLength (TAG_USER + 0x1BC)
#define DRVTAG_PageList (TAG_USER + 0x1CF)       /* BeginDocument: a List with a node per tile */
#define DRVTAG_Target (TAG_USER + 0x4A)          /* int32_t[2]: where ScaleTM carries its centre */
#define DRVTAG_Scale (TAG_USER + 0x5A)           /* int16_t[2], thousandths */
#define DRVTAG_Position (TAG_USER + 0x5B)        /* int32_t[2]: a centre or an offset */
#define DRVTAG_Rotation (TAG_USER + 0x5C)        /* int32_t[2], thousandths of a degree */
#define DRVTAG_LScale (TAG_USER + 0xC8)          /* int32_t[2], millionths */

/* Tags of the painting commands. Boxes, corners and the centre are device
 * units; the paths are the document path in the 32-bit layout. What a
 * receiver keeps it copies: the records live for the command only. */
#define DRVTAG_PathPaint (TAG_USER + 0x01)       /* FillPath, StrokePath: TVD_PathPaint * */
#define DRVTAG_Data (TAG_USER + 0x198)           /* BeginClip: the path's first element; SendEps: the EPS text; SendBitmap: the paint */
#define DRVTAG_DataLength (TAG_USER + 0x199)     /* its byte length */
#define DRVTAG_PathBox (TAG_USER + 0x1C9)        /* LBBox *: the device path's box */
#define DRVTAG_GradientAngle (TAG_USER + 0x1CA)  /* linear: thousandths of a degree, 0 to 359,999 */
#define DRVTAG_GradientCorners (TAG_USER + 0x1CB) /* linear: int32_t[8], the box in the gradient's frame */
#define DRVTAG_GradientExtent (TAG_USER + 0x1CC) /* linear: along the gradient */
#define DRVTAG_GradientRadius (TAG_USER + 0x1CD) /* radial */
#define DRVTAG_GradientCentre (TAG_USER + 0x1CE) /* radial: int32_t[2] */

/* What FillPath and StrokePath point to: the path in the 32-bit layout and
 * its paint, a command string of fill (or stroke) and screens. */
struct TVD_PathPaint {
  uint32_t pathlength;
  const void *path;
  uint32_t paintlength;
  const uint8_t *paint;
};

/* Tags of SendEps beside DRVTAG_Data and DRVTAG_DataLength: a pointer to
 * the EPS file's bounding box {left, top, right, bottom}; with them go the
 * scale in both forms, the device point and the rotation angles. */
#define DRVTAG_EPSBox (TAG_USER + 0x88)

/* Tags of the output brackets. Texts: the document's title, person and
 * copyright are counted strings (a 32-bit byte length, then the text in the
 * framework's Unicode form); a page name and a thumbnail label are native
 * text. The tile's and the thumbnail's box tags share their numbers: the
 * thumbnail's are its cell (BRKTAG_Left, BRKTAG_Top the page's offset in
 * the cell, minus BRKTAG_Right, BRKTAG_Bottom its size). */
#define BRKTAG_Gathering (TAG_USER + 0x19)       /* tile: nonzero for a pass that sends nothing */
#define BRKTAG_HUnit (TAG_USER + 0x29)
#define BRKTAG_VUnit (TAG_USER + 0x2A)
#define BRKTAG_Title (TAG_USER + 0x2B)           /* document title, page name, thumbnail label */
#define BRKTAG_For (TAG_USER + 0x2D)
#define BRKTAG_Copyright (TAG_USER + 0x2E)
#define BRKTAG_Setting (TAG_USER + 0x2F)
#define BRKTAG_Copies (TAG_USER + 0x30)          /* 16-bit */
#define BRKTAG_ToFile (TAG_USER + 0x31)
#define BRKTAG_Screens (TAG_USER + 0x35)         /* TVD_ScreenRequest[TVD_SCREENS] */
#define BRKTAG_Left (TAG_USER + 0x3D)            /* COORD */
#define BRKTAG_Top (TAG_USER + 0x3E)
#define BRKTAG_Right (TAG_USER + 0x3F)
#define BRKTAG_Bottom (TAG_USER + 0x40)
#define BRKTAG_PageX (TAG_USER + 0x41)           /* page: its offset on the tile */
#define BRKTAG_PageY (TAG_USER + 0x42)
#define BRKTAG_PageFarX (TAG_USER + 0x43)        /* page: its far corner, for the driver */
#define BRKTAG_PageFarY (TAG_USER + 0x44)
#define BRKTAG_ScaleX (TAG_USER + 0x45)          /* thousandths */
#define BRKTAG_ScaleY (TAG_USER + 0x46)
#define BRKTAG_Marks (TAG_USER + 0x47)
#define BRKTAG_Mirror (TAG_USER + 0x48)
#define BRKTAG_Negative (TAG_USER + 0x49)
#define BRKTAG_ColorMode (TAG_USER + 0x4A)       /* TVD_COLORMODE_ */
#define BRKTAG_Knockout (TAG_USER + 0x4B)
#define BRKTAG_PlateName (TAG_USER + 0x4C)       /* native text; at most TVD_PLATENAME_SIZE - 1 bytes kept */
#define BRKTAG_Separation (TAG_USER + 0x4D)      /* TVD_SEPARATION_ */
#define BRKTAG_FileName (TAG_USER + 0x54)
#define BRKTAG_MarkOffset (TAG_USER + 0x55)      /* COORD */
#define BRKTAG_MarkLength (TAG_USER + 0x56)

/* One plate's screen as a tile asks for it; a value counts only when its
 * flag is nonzero. */
struct TVD_ScreenRequest {
  uint16_t frequencygiven, anglegiven;
  int32_t frequency;  /* hundredths of a line per inch */
  int32_t angle;      /* thousandths of a degree */
};

/* What a PDF output hands every primitive to. */
typedef int16_t (*TVD_OutputFunc)(struct TVD_Output *output, void *userdata, uint32_t command, const struct TagItem *tags);

/* One drawing target. The node of the display context's output list;
 * fields typed void * hold records of areas that keep their own types. */
struct TVD_Output {
  struct TVD_Display *display;
  apphandle app;
  void *window;                 /* WindowHandle or NULL */
  uintptr_t userdata[3];        /* OUTATTR_UserData1 to 3; the first is the document's font substitution table */
  struct TVD_Path *devicepath;  /* through the current transform */
  struct TVD_Path *documentpath;/* in the caller's coordinates */
  struct TVD_Path *oldpath;     /* the device path in the 32-bit layout */
  struct Stack *rasterstack;    /* clip rasters (void *) saved by clip nesting */
  struct Stack *transformstack; /* what the brackets saved, clones owned */
  TM2D *transform;              /* document to device */
  TM2D *basetransform;          /* the initial transform */
  void *progress;               /* progress requester or NULL */
  struct FileHandle *file;      /* the EPS file (the caller's) or the spool file */
  int32_t gsavedepth;
  const char *drivername;       /* the EPS driver's, or drivermodule */
  struct TagItem *drivercall;   /* driver-call block; fixed pairs first */
  int32_t fixedpairs;
  void *work;
  struct TVD_Scanline *scanlines; /* spare shape records that screen fills reuse */
  struct TVD_GraphicsState gstate;
  struct TVD_MaskState mask;
  int32_t scalex, scaley;       /* millionths */
  int32_t tilescalex, tilescaley;
  int32_t rotatex, rotatey;
  int32_t startx, starty;       /* subpath start, document coordinates */
  int32_t currentx, currenty;   /* current point */
  COORD pageleft, pagetop;
  COORD pagewidth, pageheight;
  COORD tileleft, tiletop, tileright, tilebottom;
  COORD cellleft, celltop, cellright, cellbottom;
  int32_t xresolution, yresolution; /* dpi */
  int32_t deviceoffsetx, deviceoffsety;
  void *driverinstance;         /* what the driver's OpenOutput returned */
  uint32_t displayflags;
  uint32_t graphickinds;
  int32_t stripx, stripy;
  int32_t stripwidth, stripheight; /* pixels on raster kinds, COORD on vector kinds */
  uint16_t kind;                /* TVD_OUTPUT_, as kept */
  uint16_t renderclass;         /* TVD_CLASS_ */
  uint16_t pixelwidth, pixelheight;
  uint16_t bitsperpixel;        /* raster printers */
  uint16_t landscape;
  uint16_t colorspace;          /* TVD_COLORSPACE_, or a driver's own */
  int16_t alpha;
  int16_t orientation, separation, colormode;
  uint16_t enabled;             /* 0 during a gathering pass */
  uint16_t textchanged;
  uint16_t waitstate;           /* 1 while this output holds the application's wait state */
  char jobtitle[TVD_JOBTITLE_SIZE];
  char platename[TVD_PLATENAME_SIZE];
  char *thumblabel;
  void *drawcontext;
  uint16_t rasterfresh;
  struct TVD_Bitmap *bitmap;
  struct zz_raster *tileraster, *clipraster, *patternraster, *gradientraster;
  struct zz_pen pen, backpen;   /* current and background pen */
  struct TVD_ScreenAttr screens[TVD_SCREENS];
  struct TVD_ScreenAttr screenrequests[TVD_SCREENS]; /* the tile's, per plate; TVD_NOTSET when not asked */
  uint16_t dithertype;          /* TVD_DITHER_ */
  struct TVD_Screen halftones[TVD_SCREENS]; /* cyan, magenta, yellow, black (grey, one bit) */
  TVD_DitherFunc ditherfunc;    /* error diffusion */
  uint8_t *ditherline;
  uint32_t ditherlinesize;
  uint8_t **errorrows;          /* in one block with their pointers */
  uint16_t ucr, gcr;            /* 0 to 10,000 */
  uint16_t gamma[4];            /* hundredths */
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
  struct glyphdata *glyphdata;  /* holding one use; NULL until then */
  uint32_t fontcounter;         /* raised whenever a new current glyph data is made */
  uint32_t tiletime, tiledate;  /* when the current tile began (OS_TIME, OS_DATE packing) */
  struct TVD_TextLine *textline; /* made by the first TVD_BeginTextLine; NULL until then */
};

/* ------------------------------------------------------------ text lines */

/* Characters of equal attributes on one baseline, gathered to be drawn or
 * sent as one unit. An entry's position is the character's document x on
 * raster outputs, and on vector outputs the gap between its x and the end
 * of the character before (0 for the first); its code is the one whose
 * width was taken. */
#define TVD_TEXTLINE_SIZE 256
struct TVD_TextLineEntry {
  int32_t position;
  int32_t code;
};
struct TVD_TextLine {
  struct glyphdata *glyphdata;  /* holding one use while the line holds characters */
  struct TVD_GraphicsState state; /* the output's when the first character came */
  int32_t startx, baseline, endx; /* COORD */
  uint32_t count;               /* 0 to TVD_TEXTLINE_SIZE */
  struct TVD_TextLineEntry entries[TVD_TEXTLINE_SIZE];
};

/* ------------------------------------------------------------ text shapes */

/* A run of characters shaped into positioned glyphs. A shape collects its
 * characters (holding the display's shaping buffer) until it is built, and
 * holds its glyphs from then on. Offsets and advances are 1/10000 em. */
#define TVD_TEXTSHAPE_UNKNOWNSCRIPT 0x5A7A7A7Au /* 'Zzzz' */
#define TVD_TEXTSHAPE_UNKNOWNDIRECTION 255
#define TVD_TEXTSHAPE_LEFTTORIGHT 0
#define TVD_TEXTSHAPE_RIGHTTOLEFT 1
#define TVD_TEXTSHAPE_LANGUAGESIZE 16
#define TVD_TEXTSHAPE_LIMIT 65535   /* characters a shape takes, glyphs it keeps */
#define TVD_TEXTSHAPE_TOTALADVANCE 0x80000002u /* tags of TVD_GetTextShapeAttrTag */
#define TVD_TEXTSHAPE_ADVANCEUNIT 0x80000003u
struct TVD_TextShapeGlyph {
  uint32_t code;       /* the character that gives the glyph, or its glyph-index code */
  int32_t xoffset, yoffset, xadvance, yadvance;
};
struct TVD_TextShape {
  struct TVD_Display *display;
  uint16_t count;      /* characters added; each one's cluster number */
  void *buffer;        /* HarfBuzz's hb_buffer_t of the display while collecting; NULL once built */
  uint32_t script;     /* ISO 15924 tag as a big-endian number; TVD_TEXTSHAPE_UNKNOWNSCRIPT until known */
  uint32_t direction;  /* TVD_TEXTSHAPE_ */
  char language[TVD_TEXTSHAPE_LANGUAGESIZE]; /* empty: nothing sets it */
  int32_t totaladvance; /* the glyphs' x advances */
  int32_t advanceunit; /* 10000 per em */
  uint16_t glyphcount;
  struct TVD_TextShapeGlyph *glyphs; /* owned (TV_MAlloc), NULL until built */
};

/* HarfBuzz's types, for the shaper's callbacks (hb.h defines them). */
struct hb_font_t;
struct hb_unicode_funcs_t;
struct hb_glyph_extents_t;

/* What FillText and StrokeText hand the driver or the PDF callback under
 * DRVTAG_TextLine: the line's box along its baseline and its command
 * string (the text attributes, the paint, the characters). */
#define TVD_CMD_FILLTEXT (TAG_USER + 0x3F)
#define TVD_CMD_STROKETEXT (TAG_USER + 0x40)
#define DRVTAG_TextLine (TAG_USER + 0x01)
struct TVD_TextCommand {
  int32_t x, y, endx;           /* COORD */
  int32_t length;
  const uint8_t *string;
};

/* Flags of drawchar: the output's rendering class, with the bitmap fast
 * path (cached coverage) in the bit of value 2. */
#define TVD_DRAWCHAR_BITMAP 2

/* ------------------------------------------------------- colour profiles */

/* Pixel formats of the library's own beside the colour engine's words. */
#define TVD_FORMAT_CHANNELS 0        /* the profile's channels, one byte each */
#define TVD_FORMAT_CHANNELSEXTRA 0x10000 /* the same with an extra byte, swapped: BGRA for three */

/* A profile shared by name: the node's name is what it was opened by,
 * "Custom" for one made from memory. */
struct TVD_ColorProfile {
  struct TVD_Display *display;
  uint16_t usecount;
  uint16_t channels;
  void *profile;                /* the colour engine's profile */
  uint32_t iccsize;
  uint8_t *iccdata;             /* one spare byte at the end; or NULL */
  uint32_t colorspace;          /* ICC colour-space signature */
};

struct TVD_ColorTransform {
  struct TVD_Display *display;
  uint16_t usecount;
  uint32_t sourceformat, destinationformat;
  struct TVD_ColorProfile *source, *destination; /* cleared when the profile ends */
  void *transform;              /* the colour engine's transform */
};

/* ------------------------------------------------------------------ bitmaps */

/* Colour models of bitmaps, with the depths (bits a pixel without alpha)
 * each takes: palette 1 to 8; black and white 1 (a byte a pixel, 0 or 1);
 * grey 1 to 16; RGB and CMYK 1 to 48 and 64 in whole channels. A pixel is
 * stored as its alpha channel, when it has one, then its colour channels,
 * each channel (bits + 7) / 8 bytes, high byte first: the pixel's A form. */
#define TVD_BITMAP_PALETTE 0
#define TVD_BITMAP_BW 1
#define TVD_BITMAP_GREY 2
#define TVD_BITMAP_RGB 3
#define TVD_BITMAP_CMYK 4

/* Bits of a bitmap's flags word; the others are kept for their owner. */
#define TVD_BITMAPF_PACKED 0x1u  /* plain values exchange one channel a byte */
#define TVD_BITMAPF_REDUCED 0x2u /* a reduced copy of a larger picture */
#define TVD_BITMAPF_SCRATCH 0x4u /* blocks may move out to a scratch file */

/* Pixels are kept in blocks of at most this many bytes. */
#define TVD_BITMAP_BLOCKBYTES 65536

/* Attribute tags of TVD_CreateBitmapA, TVD_GetBitmapAttrA and
 * TVD_SetBitmapAttrA. Get stores 16-bit numbers, except where marked; the
 * user data and the profile are pointer-wide words. */
#define BMATTR_ColorModel (TAG_USER + 0x79)        /* TVD_BITMAP_ */
#define BMATTR_XResolution (TAG_USER + 0x7A)       /* dpi, 20 to 9999 */
#define BMATTR_YResolution (TAG_USER + 0x7B)
#define BMATTR_Width (TAG_USER + 0x7C)
#define BMATTR_Height (TAG_USER + 0x7D)
#define BMATTR_Depth (TAG_USER + 0x7E)
#define MOD_BitmapPalette (TAG_USER + 0x7F)        /* R, G, B byte triples */
#define BMATTR_PaletteCount (TAG_USER + 0x80)
#define BMATTR_Flags (TAG_USER + 0x9B)             /* 32-bit */
#define BMATTR_Packed (TAG_USER + 0x9C)            /* get: 0 or TVD_BITMAPF_PACKED */
#define BMATTR_Reduced (TAG_USER + 0x9D)           /* get: 0 or TVD_BITMAPF_REDUCED */
#define BMATTR_Scratch (TAG_USER + 0x9E)           /* get: 0 or TVD_BITMAPF_SCRATCH */
#define BMATTR_UserData (TAG_USER + 0x9F)
#define BMATTR_ReducedWidth (TAG_USER + 0xA0)      /* create: a reduced copy's stored width; get: the stored width */
#define BMATTR_ReducedHeight (TAG_USER + 0xA1)
#define BMATTR_ReducedXResolution (TAG_USER + 0xA2) /* create: a reduced copy's resolution at level 4 */
#define BMATTR_ReducedYResolution (TAG_USER + 0xA3)
#define BMATTR_BitsPerChannel (TAG_USER + 0xA4)
#define BMATTR_Channels (TAG_USER + 0xA5)          /* the drivers' channel word; 0 */
#define BMATTR_FullWidth (TAG_USER + 0xBE)
#define BMATTR_FullHeight (TAG_USER + 0xBF)
#define BMATTR_FullXResolution (TAG_USER + 0xC0)
#define BMATTR_FullYResolution (TAG_USER + 0xC1)
#define BMATTR_Reduction (TAG_USER + 0xC3)         /* a reduced copy's level */
#define BMATTR_Alpha (TAG_USER + 0xDC)
#define BMATTR_BytesPerPixel (TAG_USER + 0xDD)
#define MOD_ColorProfileHandle (TAG_USER + 0xF0)   /* get: a use the caller closes */

/* The command that hands a bitmap to a printer driver or the PDF callback,
 * and its tag beside the bitmap attribute tags above; the paint (whether
 * the fill is on, the fill, the screens) comes as a command string in
 * DRVTAG_Data and DRVTAG_DataLength. */
#define TVD_CMD_SENDBITMAP (TAG_USER + 0x3B)
#define DRVTAG_Bitmap (TAG_USER + 0x197)           /* the object of the callbacks */

/* Ids of the callback tables that plug-ins reach bitmaps and rasters
 * through (TV_FindModuleFunc), with the shapes of their functions. The
 * object is the bitmap, or the output whose strip is read; x, y and count
 * are used as 16-bit numbers. */
#define TVD_BMFUNC_SETATTR 15
#define TVD_BMFUNC_GETATTR 16
#define TVD_BMFUNC_WRITEROW 57
#define TVD_BMFUNC_READROW 58
#define TVD_BMFUNC_READROWA 89
#define TVD_BMFUNC_WRITEROWA 90
typedef int32_t (*TVD_BitmapAttrFunc)(struct TVD_Bitmap *bitmap, const struct TagItem *tags);
typedef int32_t (*TVD_BitmapRowFunc)(struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values);
typedef int32_t (*TVD_BitmapRowAFunc)(struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes);
typedef int32_t (*TVD_RasterRowFunc)(struct TVD_Output *output, uint32_t x, uint32_t y, uint32_t count, uint32_t *values);
typedef int32_t (*TVD_RasterRowAFunc)(struct TVD_Output *output, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes);

/* The tables: bitmaps handed to printer drivers and the PDF writer, and the
 * strips of raster printer outputs. */
TVDISPAPI const struct ModuleFunction _bmmodfunctbl[];
TVDISPAPI const struct ModuleFunction _rastermodfunctbl[];

/* ---------------------------------------------------------- font catalogue */

#define TVD_FONTTEXT_SIZE 128  /* full name, family and style with their zero */
#define TVD_FONTFILE_SIZE 256  /* font and metrics file paths with their zero */

/* Style bits of findfontentry: asked for, and those the face found lacks. */
#define TVD_FONTSTYLE_BOLD 1
#define TVD_FONTSTYLE_ITALIC 2
#define TVD_FONTSTYLE_SMALLCAPS 4

/* Kinds of face. */
#define TVD_FONTTYPE_OTHER 0
#define TVD_FONTTYPE_SFNT 1        /* an sfnt face with an OS/2 table */
#define TVD_FONTTYPE_POSTSCRIPT 2  /* a face with PostScript font information */

/* Font folders and the cache files that keep them: the system font folders
 * and the folders the user added in the font setup. */
#define TVD_FONTPATH_SYSTEM 1
#define TVD_FONTPATH_USER 2

/* Modes of fontpath_update. */
#define TVD_RESCAN_CHANGED 0  /* open only the files that are new or changed */
#define TVD_RESCAN_ALL 1      /* make every face anew */

/* One font folder: a node of the display's font path list, whose node user
 * data is its identifier. */
struct TVD_FontPath {
  uint16_t flags;  /* TVD_FONTPATH_ */
  char *folder;    /* as given, owned */
};

/* Weights: 0 thin, 40 extra light, 50 light, 75 book, 80 regular, 100
 * medium, 180 semibold, 200 bold, 205 extra bold, 209 heavy, 210 black, 215
 * extra black. Widths in per cent: 50 ultra condensed to 200 ultra expanded,
 * 100 normal. Slants: 0 upright, 100 italic, 110 oblique. */
struct TVD_FontEntry {
  uint16_t checkcount;           /* how often the system font check met the face */
  struct fontdata *fontdata;     /* built on first use, owned */
  struct TVD_FontEntry *bold;    /* the next heavier face of the family, same width and slant */
  struct TVD_FontEntry *italic;  /* the slanted face of the same weight and width */
  struct TVD_FontEntry *bolditalic; /* the lightest slanted face heavier than this one */
  struct TVD_FontEntry *smallcaps, *boldsmallcaps, *italicsmallcaps, *bolditalicsmallcaps; /* never set */
  char name[TVD_FONTTEXT_SIZE];  /* unique in the catalogue without regard to case */
  uint64_t usecount;
  uint32_t lastusetime, lastusedate; /* OS_TIME and OS_DATE packing */
  char family[TVD_FONTTEXT_SIZE];
  char style[TVD_FONTTEXT_SIZE];
  int32_t width, weight, slant;
  uint16_t sm;                   /* kept through the cache, read by nothing */
  struct TVD_FontPath *fontpath; /* the folder the face came from */
  uint16_t type;                 /* TVD_FONTTYPE_ */
  uint16_t faceindex;
  char fontfile[TVD_FONTFILE_SIZE];
  char metricsfile[TVD_FONTFILE_SIZE]; /* an attached AFM or PFM file, or empty */
  uint32_t stamp[3];             /* the font file's size, date and time when scanned */
};

/* A row of the style word tables: a word and its value; a word beginning
 * with '<' matches only as a whole word. The tables end with a NULL word. */
struct TVD_WordValue {
  const char *word;
  int32_t value;
};

/* The tables by which style names give weights, widths and slants. */
TVDISPAPI const struct TVD_WordValue ps_weights[];
TVDISPAPI const struct TVD_WordValue ps_widths[];
TVDISPAPI const struct TVD_WordValue ps_slants[];

/* ------------------------------------------ font collections and usage */

#define TVD_FONTNAME_MAX 255   /* characters of a name in the collections and usage files */

/* A named collection of fonts: a node of the display's collection list,
 * named by the collection. Member nodes are named by full names (faces)
 * and family names (families); members compare with case. */
struct TVD_FontCollection {
  apphandle app;
  struct TVD_Display *display;
  struct List *faces;
  struct List *families;
};

/* The usage of a font across runs: a node of the display's usage list,
 * named by the font's full name. */
struct TVD_FontUsage {
  uint32_t time;    /* hour << 24 | minute << 16 | second << 8 */
  uint32_t date;    /* year << 16 | month << 8 | day */
  uint64_t count;   /* uses, low word first in memory */
};

/* Item ids of font lists. */
#define TVD_FONTITEM_NONE 1
#define TVD_FONTITEM_MIXED 2
#define TVD_FONTITEM_EXTRA 3
#define TVD_FONTITEM_BYFACE 10
#define TVD_FONTITEM_BYFAMILY 11
#define TVD_FONTITEM_VIEW 20          /* + the view 0 to 3 */
#define TVD_FONTITEM_NEWCOLLECTION 28
#define TVD_FONTITEM_EDITCOLLECTION 29
#define TVD_FONTITEM_COLLECTION 30    /* + the collection's position */
#define TVD_FONTITEM_FONT 1000        /* fonts, families and styles from here */

/* Views of font lists. */
#define TVD_FONTVIEW_ALL 0
#define TVD_FONTVIEW_FAVORITES 1
#define TVD_FONTVIEW_RECENT 2
#define TVD_FONTVIEW_MOSTUSED 3
#define TVD_FONTVIEW_COLLECTION 0x8000 /* + the collection's position, "Favorites" counted */

/* Groupings of font lists. */
#define TVD_FONTGROUP_FACES 0
#define TVD_FONTGROUP_FAMILIES 1
#define TVD_FONTGROUP_STYLES 2  /* families with a submenu of their styles */

/* Options of TVD_SetFontList. */
#define TVD_FONTLIST_MIXED 0x01u
#define TVD_FONTLIST_NONE 0x02u
#define TVD_FONTLIST_PLAIN 0x80u  /* no view or grouping submenus, one item per face */

/* An item of a font list: its node's name is the text shown (none: a
 * separator). Laid out as the font choosers' FontListFamily. */
struct TVD_FontMenuItem {
  struct List *submenu;        /* TVD_FontMenuItem nodes, or NULL */
  uint32_t id;                 /* TVD_FONTITEM_ */
  struct TVD_FontEntry *entry; /* the catalogue entry the item stands for, or NULL */
};

/* The font list of one control of one requester: a node of the display's
 * list of font list controls, kept for the run. */
struct TVD_FontListControl {
  apphandle app;
  struct TVD_Display *display;
  struct WindowHandle *requester;  /* the one last attached */
  uint16_t requesterid, controlid;
  uint16_t offernone, offermixed;
  uint16_t menukind;               /* 20 with the view and grouping submenus, 21 without */
  uint16_t grouping;               /* TVD_FONTGROUP_ */
  uint16_t view;                   /* TVD_FONTVIEW_ */
  uint16_t mixed;                  /* the selection holds several fonts */
  struct List *items;              /* TVD_FontMenuItem nodes, the control shows them */
  char current[TVD_FONTTEXT_SIZE];
  void *optionseparator, *noneitem, *mixeditem, *extraitem, *fontseparator;
};

/* ------------------------------------------------ font selection requester */

#define TVD_SELECTFONT_NAME_SIZE 256
#define TVD_SAMPLETEXT_BYTES 64  /* the sample line's characters as variable-length numbers */

/* The work record of one run of the font selection requester, its window's
 * user pointer. */
struct TVD_FontSelection {
  apphandle app;
  struct TVD_Display *display;
  struct WindowHandle *parent;
  struct WindowHandle *requester;
  void *reserved;               /* the caller's third argument, kept unused */
  const uint8_t *textattrs;     /* the caller's text attributes, or NULL */
  int32_t textattrslength;
  struct List *views;           /* the items of the view pop-up; node user data the item id */
  int32_t viewposition;         /* the pop-up's current item */
  struct TVD_Output *sample;    /* opened on the first drawing of the sample */
  uint32_t background;          /* 0xRRGGBB behind the sample */
  char name[TVD_SELECTFONT_NAME_SIZE];
  uint16_t mixed;
  uint16_t options;             /* TVD_FONTLIST_ */
};

/* ------------------------------------------------------ font substitution */

/* One substitution: the font a document names that the catalogue lacks, and
 * the installed font that replaces it. "Convert to" rewrites the document's
 * text to the replacement, "Display as" only draws with it. */
#define TVD_FONTSUB_DISPLAY 0
#define TVD_FONTSUB_CONVERT 1
#define TVD_FONTSUB_NAME_SIZE 128  /* each name with its zero */
struct TVD_FontSubstitution {
  uint16_t mode;  /* TVD_FONTSUB_ */
  char missing[TVD_FONTSUB_NAME_SIZE];
  char replacement[TVD_FONTSUB_NAME_SIZE];
};

/* A table of substitutions, sorted by missing font without case; an entry
 * equal to others goes after them. The global table hangs in the display,
 * each document has one of its own. */
struct TVD_FontSubstitutionHandle {
  struct TVD_Display *display;
  struct TVD_FontSubstitution *entries;
  uint32_t count;
  uint32_t spare;  /* free entries left in the array */
};

/* Tags of TVD_SubstituteFontList and TVD_EditFontSubstitutionHandle. */
#define FONTSUBTAG_ArgCount (TAG_USER + 0x1A)  /* the words of the command that opens the document */
#define FONTSUBTAG_ArgWords (TAG_USER + 0x1B)  /* char ** */
#define FONTSUBTAG_Parent (TAG_USER + 0x5A)    /* WindowHandle * */

/* ---------------------------------------------------------- font data */

/* Character codes: a code point, or a glyph-index code (the glyph index with
 * TVD_GINDEXCODE set) for a glyph that no character maps to; 0 is unmapped.
 * Codes compare as unsigned numbers, so glyph-index codes sort last. Widths,
 * kern amounts and track amounts are signed 16-bit values in 1/10000 em. */
#define TVD_GINDEXCODE 0x80000000u
#define TVD_NOWIDTH (-32768)        /* a width-table slot without a width (0x8000) */
#define TVD_WIDTHTABLE_SIZE 256     /* codes 0 to 255 have a slot each */
#define TVD_LIGATURE_COMPONENTS 5   /* a ligature joins 2 to 5 characters */
#define TVD_TRACKS 5                /* track tables, loosest first */
#define TVD_TRACKPOINTS 5           /* points of each track table */
#define TVD_DOWNLOADNAME_SIZE 256   /* the download name with its zero */
#define TVD_FONTDATA_ENTRIES 65535  /* at most so many entries of each kind */

/* Outline kinds of font data. */
#define TVD_OUTLINE_SFNT 1   /* TrueType or OpenType */
#define TVD_OUTLINE_OTHER 2

/* The entries of font data, each kind in a memory handle, in its order. */
struct TVD_CharWidth {  /* codes above 255, glyph-index codes included */
  uint32_t code;
  int16_t width;
  uint16_t spare;
};
struct TVD_KernPair {  /* by left, then right code */
  uint32_t left, right;
  int16_t amount;
  uint16_t spare;
};
struct TVD_Ligature {  /* by qsortfunc_sortligature */
  uint32_t result;
  uint16_t count;      /* components, 2 to 5 */
  uint16_t spare;
  uint32_t components[TVD_LIGATURE_COMPONENTS];
};
struct TVD_Swash {  /* by previous, code, next */
  uint16_t zero;
  uint16_t spare;
  uint32_t previous, code, next, replacement;
};

/* A point of a track table: at this size (COORD) the amount (1/10000 em). */
struct TVD_TrackPoint {
  COORD size;
  int32_t amount;
};

/* A pair of the code table of a face whose character map is not Unicode. */
struct TVD_CodePair {
  uint32_t glyph;
  uint32_t code;
};

struct TVD_FontDataIndex;  /* look-ups the library keeps beside the tables */

/* The size-independent metrics of one face, built by createfontdata and
 * owned by its font entry. A zero-filled record from TV_MAlloc is an empty
 * one that the add functions fill. The handles and the code table are held
 * in their orders once the record is built; the counts never exceed
 * TVD_FONTDATA_ENTRIES. */
struct fontdata {
  MHandle widths;      /* struct TVD_CharWidth */
  MHandle kernpairs;   /* struct TVD_KernPair */
  MHandle ligatures;   /* struct TVD_Ligature */
  MHandle swashes;     /* struct TVD_Swash; nothing adds any */
  uint16_t widthcount, kerncount, ligaturecount, swashcount;
  uint16_t widest;     /* the largest width of the codes 32 to 63, 65 to 90 and 97 to 122 that have one */
  int16_t widthtable[TVD_WIDTHTABLE_SIZE]; /* TVD_NOWIDTH where a code has none */
  char downloadname[TVD_DOWNLOADNAME_SIZE]; /* the name the face is sent under to vector outputs */
  uint32_t fontprogramlength;
  uint8_t *fontprogram;  /* of the current vector job, owned (TV_MAlloc) */
  uint16_t outlinekind;  /* TVD_OUTLINE_ */
  const uint16_t *overlay; /* code points of the one-byte codes of a symbol face, 256, or NULL */
  struct TVD_CodePair *codetable; /* in the character map's order, owned (TV_MAlloc), or NULL */
  uint32_t codetablecount;
  MHandle csetarray;     /* the characters used on the current vector job */
  uint32_t csetarraycount, csetarraybytes;
  struct TVD_TrackPoint *tracks[TVD_TRACKS]; /* owned (TV_MAlloc) */
  uint16_t trackcounts[TVD_TRACKS];
  int16_t pdfbbox[4];    /* xMin, yMin, xMax, yMax per 1000 em */
  struct TVD_FontDataIndex *index; /* the library's own, NULL until it needs one */
};

/* The track tables every face starts with: five tracks, loosest first, at
 * 0, 12, 24, 132 and 650 points. */
TVDISPAPI const struct TVD_TrackPoint tracktable[TVD_TRACKS][TVD_TRACKPOINTS];

/* The code points of the one-byte codes of the Symbol and Zapf Dingbats
 * encodings, 0 where a code has none. */
TVDISPAPI const uint16_t cmapoverlay_symbols[256];
TVDISPAPI const uint16_t cmapoverlay_dingbats[256];

/* Shift-JIS codes and their code points, by code, ended by a pair of zeros. */
#define TVD_SHIFTJIS_PAIRS 7037
TVDISPAPI const uint16_t customcmap_shiftjis[TVD_SHIFTJIS_PAIRS + 1][2];

/* ---------------------------------------------------------- glyph data */

/* What an output's text attributes ask for: the face resolved by name, the
 * styles it lacks (TVD_STYLE_BOLD, TVD_STYLE_ITALIC, TVD_STYLE_SMALLCAPS),
 * and the sizes after superscript, subscript and small caps. */
struct glyphedit {
  int32_t angle1, angle2;       /* thousandths of a degree */
  uint32_t style;
  int32_t size;                 /* COORD */
  int32_t smallcapssize;        /* of small capitals, or the size */
  uint16_t width;               /* 10000 = 100 % */
  uint16_t smallcapswidth;
  uint8_t smallcapskind, smallcapscase; /* 0 without small caps */
  char fontname[TVD_FONTTEXT_SIZE];
};

/* A rendered glyph of a glyph data's cache: a list node of 12 bytes and
 * rows x width bytes of 8-bit coverage behind them. */
struct ftglyph {
  uint32_t code;
  int16_t xoffset;   /* the origin's x minus the bitmap's left edge */
  int16_t yoffset;   /* the bitmap's top above the origin */
  uint16_t width;    /* bytes a row */
  uint16_t rows;
};
#define TVD_FTGLYPH_COVERAGE(glyph) ((uint8_t *)((glyph) + 1))

/* Small-caps case modes: which characters are drawn as small capitals. */
#define TVD_CASEMODE_ALL 0
#define TVD_CASEMODE_LOWER 1      /* lower-case letters */
#define TVD_CASEMODE_UPPER 2      /* upper-case letters */
#define TVD_CASEMODE_NOTLOWER 3
#define TVD_CASEMODE_NOTUPPER 4

/* One face at one size, width, angle pair, synthetic style, resolution and
 * transform: a node of the display's glyph data list, shared by every
 * output that draws with it and counted by their uses. While it is used the
 * font data's tables are locked and their entries readable here: nothing
 * may add to them meanwhile, as an added entry can move them. */
struct glyphdata {
  uint16_t usecount;
  struct TVD_Display *display;
  struct TVD_FontEntry *entry;
  struct fontdata *fontdata;
  int32_t size, smallcapssize;  /* COORD */
  uint16_t width, smallcapswidth;
  int32_t xresolution, yresolution; /* the output's when it was made */
  uint32_t synthetic;           /* TVD_FONTSTYLE_ bits the face lacks and imitates */
  double transform[4];          /* a, b, c, d of the output transform, for matching */
  int32_t angle1, angle2;
  struct List *glyphs;          /* struct ftglyph nodes, most recently used first */
  int16_t tracks[TVD_TRACKS];   /* amounts of tracks 10, 15, 20, 25 and 30 at this size */
  const struct TVD_CharWidth *widths;   /* NULL while unused */
  const struct TVD_KernPair *kernpairs;
  const struct TVD_Ligature *ligatures;
  int32_t matrix[4];            /* xx, xy, yx, yy in 16.16 for the font engine (raster outputs) */
  uint32_t xsize, ysize, smallcapsxsize, smallcapsysize; /* 1/64 point */
  uint32_t enginexresolution, engineyresolution;
  uint8_t smallcapskind, smallcapscase;
  /* Where the kern pairs of each left code below 256 begin, and at 256
   * those of every other left code. */
  uint16_t kernstarts[TVD_WIDTHTABLE_SIZE + 1];
};

/* The get-attribute item of TVD_GetUnicodeAttrEx that asks for a glyph's
 * display name: tag UNIATTR_Name, value TVD_UNIATTR_NAME (compared under
 * TVD_UNIATTR_MASK), buffer size, a pointer to a 32-bit length, buffer. */
#define UNIATTR_Name (TAG_USER + 0x02)
#define TVD_UNIATTR_NAME 0x8002
#define TVD_UNIATTR_MASK 0x80FF

/* ------------------------------------------- kerning and ligatures of files */

/* A PostScript glyph name of metrics files and its code point. */
struct TVD_GlyphName {
  const char *name;
  uint16_t code;
};

/* The glyph names metrics files may use, in byte order of the names. */
#define TVD_ENCODINGTABLE_SIZE 357
TVDISPAPI const struct TVD_GlyphName encodingtable[TVD_ENCODINGTABLE_SIZE];

/* The code points of the bytes of PFM kern pairs: Windows code page 1252
 * with the controls, and the bytes it leaves undefined, at 0. */
TVDISPAPI const uint16_t tvd_windows_cset[256];

struct TVD_AFMKeyword;

/* The state of an AFM file's reading. Its text ends at `end` or at a zero
 * byte, whichever comes first; the handlers and word functions move
 * `position` past what they consumed. */
struct afm_state {
  apphandle app;
  struct TVD_Display *display;
  struct TVD_FontEntry *entry;
  struct fontdata *fontdata;
  void *face;                  /* FreeType's FT_Face, or NULL */
  const char *position, *end;
  const struct TVD_AFMKeyword *table; /* the keywords the reading knows at this point */
  int16_t lineended;           /* the blanks after the last keyword held a line end */
  int32_t code;                /* of the last "C" */
  uint32_t character;          /* of the last "N", or the left of a "KPX" */
  int32_t value;               /* the last width or kern amount */
};

/* A keyword and its handler, which answers 0 to end the reading. The tables
 * end with a NULL keyword. */
struct TVD_AFMKeyword {
  const char *keyword;
  int32_t (*handler)(struct afm_state *state);
};
TVDISPAPI const struct TVD_AFMKeyword table0[]; /* the file's top level */
TVDISPAPI const struct TVD_AFMKeyword table1[]; /* character metrics */
TVDISPAPI const struct TVD_AFMKeyword table2[]; /* kern data */
TVDISPAPI const struct TVD_AFMKeyword table3[]; /* kern pairs */
TVDISPAPI const struct TVD_AFMKeyword table4[]; /* composites */

/* The walk of one AAT ligature machine over the glyph sequences it takes.
 * Offsets count from the start of the table; the walk's functions take the
 * state table's offset beside it. A walk ends at its step budget. */
#define TVD_AATSTACK_SIZE 16
struct TVD_LigatureWalk {
  const uint8_t *table;
  uint32_t length;
  uint32_t end;                /* of the subtable */
  uint32_t classes;            /* classes per state (a state row's width) */
  uint32_t classtable, statearray, entrytable, actions, components, ligatures;
  uint16_t lookupformat;       /* of the extended class lookup */
  uint16_t firstglyph, glyphcount; /* format 8, and the old class table */
  uint16_t unitcount;          /* formats 2, 4 and 6 */
  uint32_t steps;              /* taken so far */
  uint32_t stack[TVD_AATSTACK_SIZE];      /* glyph indexes by depth */
  uint32_t characters[TVD_AATSTACK_SIZE]; /* their codes */
};

/* ----------------------------------------------------------- font download */

/* A PDF or PostScript output offers each face it selects to its receiver
 * with DownloadFontQ; the receiver's nonzero answer asks for the face (a
 * PostScript driver's answer is the set of program formats it takes, in
 * TVD_DOWNLOAD_ bits), and DownloadFont then hands over the program. Both
 * carry the tags below after the output's own. */
#define TVD_CMD_DOWNLOADFONTQ (TAG_USER + 0x3E)
#define TVD_CMD_DOWNLOADFONT (TAG_USER + 0x3D)
#define DRVTAG_FontDownload (TAG_USER + 0x01)    /* struct TVD_FontDownload * */
#define DRVTAG_DownloadFlags (TAG_USER + 0x07)   /* Mfont_download: the formats to build for */
#define DRVTAG_CharSet (TAG_USER + 0xE4)         /* the locked csetarray: TVD_CSetEntry, then the names */
#define DRVTAG_GlyphData (TAG_USER + 0xC5)       /* struct glyphdata * */
#define DRVTAG_FontCounter (TAG_USER + 0x1B9)    /* the output's font counter */
#define DRVTAG_PDFFontLength1 (TAG_USER + 0x1BD) /* DownloadFont on PDF outputs: the description */
#define DRVTAG_PDFFontLength2 (TAG_USER + 0x1BE)
#define DRVTAG_PDFFontLength3 (TAG_USER + 0x1BF)
#define DRVTAG_PDFFontKind (TAG_USER + 0x1C0)    /* TVD_PDFFONT_ */
#define DRVTAG_PDFFontBox (TAG_USER + 0x1C1)     /* int16_t[4], per 1000 em, kept in the font data */
#define DRVTAG_PDFFontWeight (TAG_USER + 0x1C2)
#define DRVTAG_PDFFontAngle (TAG_USER + 0x1C3)   /* whole degrees */
#define DRVTAG_PDFFontAscent (TAG_USER + 0x1C4)

/* Program formats a PostScript driver takes: Type 42 changes the choice;
 * a caller that names none builds for TVD_DOWNLOAD_DEFAULT. */
#define TVD_DOWNLOAD_TYPE42 8
#define TVD_DOWNLOAD_DEFAULT 5

/* What DownloadFontQ and DownloadFont point to: the program (none for the
 * question), its length, the name the text commands use for the face and
 * the word 1. A name longer than the field ends in '-' and 8 hexadecimal
 * digits of a hash of the whole, so that no two faces share one. */
#define TVD_DOWNLOADRECORDNAME_SIZE 64
struct TVD_FontDownload {
  uint8_t *program;
  uint32_t length;
  char name[TVD_DOWNLOADRECORDNAME_SIZE];
  uint16_t one;
};

/* The characters a vector job used in a face, in the font data's csetarray
 * handle: entries sorted by code as unsigned numbers, one all-zero entry,
 * then the glyph names, each ended by a zero; a name offset counts from the
 * handle's start, 0 while the entry has no name. */
struct TVD_CSetEntry {
  int32_t code;
  int32_t glyph;
  uint32_t name;
};

/* The table a PostScript driver gets under DRVTAG_Table: the function that
 * writes a face's program into the driver's own file. */
#define TVD_FONTFUNC_DOWNLOAD 0x5B
typedef int32_t (*TVD_FontDownloadFunc)(struct TVD_Output *output, struct FileHandle *file, const struct TagItem *tags);
TVDISPAPI const struct ModuleFunction fontdownfunctbl[];

/* What the PDF writer learns of a face's program. */
#define TVD_PDFFONT_TRUETYPE 1  /* a TrueType file */
#define TVD_PDFFONT_TYPE1 2     /* a Type 1 program without segment headers, lengths 1 to 3 */
#define TVD_PDFFONT_CFF 3       /* the face's bare 'CFF ' table */
#define TVD_PDFFONT_OPENTYPE 5  /* an OpenType file as stored */
#define TVD_PDFFONT_OPENTYPEALL 7 /* an OpenType file rebuilt with all its tables */
struct TVD_PDFFontInfo {
  uint16_t kind;
  uint32_t length1, length2, length3; /* clear text, binary, trailer */
  int16_t box[4];               /* xMin, yMin, xMax, yMax per 1000 em */
  uint16_t weight;
  uint16_t ascent;
  int32_t italicangle;          /* whole degrees */
};
/* The tags buildpdffont writes after DownloadFont's own, its end included. */
#define TVD_PDFFONT_TAGS 8

/* A resource of a Mac OS resource file, and the file, from which the PDF
 * builders take the faces of suitcases and LWFN files: a resource's bytes
 * with its type and id, and the file that holds it. This system has no
 * resource forks and opens no such file. */
struct TVD_ResourceFile;
struct TVD_Resource {
  uint32_t type;
  int16_t id;
  const uint8_t *bytes;
  uint32_t size;
  struct TVD_ResourceFile *file;
};

/* The building of one PostScript font program: text is gathered in the
 * buffer and written to the driver's file, or kept in memory to be stored
 * in the font data. */
#define TVD_BUILDPS_BUFFER 32832
#define TVD_BUILDPS_FLUSH 32768         /* the fill that writes the buffer out */
#define TVD_BUILDPS_FORMAT 512          /* at most so many bytes of one buildps_printf */
struct buildps_state {
  apphandle app;
  struct TVD_Output *output;
  struct glyphdata *glyphdata;
  struct fontdata *fontdata;
  uint32_t flags;                       /* TVD_DOWNLOAD_ bits */
  struct FileHandle *file;              /* NULL: into memory */
  void *face;                           /* FreeType's FT_Face of the font entry */
  void *memory;                         /* where a program without file goes; the library's own */
  int32_t failed;                       /* a write failed or memory ran out */
  uint32_t count;                       /* bytes in the buffer */
  uint8_t buffer[TVD_BUILDPS_BUFFER];
};

/* The hexadecimal digits of every program, and the two fixed parts of a
 * Type 3 program. */
TVDISPAPI const char tv_hexarray[17];
TVDISPAPI const char type3str1[];
TVDISPAPI const char type3str8[];

/* ------------------------------------------------------- screen furniture */

/* What the segments of a quick stroke remember between them: the last end
 * point drawn to, in pixels, and whether the next segment is the first. */
struct TVD_QuickStroke {
  struct TVD_Output *output;
  int32_t lastx, lasty;
  int16_t first;
};

/* Selection handle kinds of TVD_DrawHandle: squares of 5, 7 and 3 pixels
 * outlined or filled, circles, a cross, a whirl and a diamond. */
#define TVD_HANDLE_SQUARE 0
#define TVD_HANDLE_FILLEDSQUARE 1
#define TVD_HANDLE_CROSS 2
#define TVD_HANDLE_CIRCLE 3
#define TVD_HANDLE_DISC 4
#define TVD_HANDLE_BIGSQUARE 5
#define TVD_HANDLE_FILLEDBIGSQUARE 6
#define TVD_HANDLE_WHIRL 7
#define TVD_HANDLE_DIAMOND 8
#define TVD_HANDLE_DOT 9

/* The colour of TVD_DrawIcon that keeps the icon's own colours. */
#define TVD_ICON_OWNCOLORS (-1)

/* ------------------------------------ user kerning, ligature and tracking */

/* The editing handles of the user tables: documents hold a kerning and a
 * tracking handle, the display one slot of each kind for the tables read
 * at the start. Their lists stay empty: the user files hold no content the
 * system reads. */
struct TVD_KerningHandle {
  struct TVD_Display *owner;
  struct List *list;
};
struct TVD_LigatureHandle {
  struct TVD_Display *owner;
  struct List *list;
};
struct TVD_TrackingHandle {
  struct TVD_Display *owner;
  struct List *list;
};

/* Tags of the kerning, ligature and tracking editors. */
#define EDITTAG_KerningHandle (TAG_USER + 0x4F)
#define EDITTAG_TrackingHandle (TAG_USER + 0x50)
#define EDITTAG_FontName (TAG_USER + 0x53)     /* the font shown first; the display's default font when absent */
#define EDITTAG_LigatureHandle (TAG_USER + 0x57)
#define EDITTAG_Window (TAG_USER + 0x5A)       /* the parent window */

#define TVD_EDITFONT_SIZE 256  /* an editor's font name with its zero */

/* A pair the kerning editor lists: the user bytes of its list nodes. */
struct TVD_EditKernPair {
  uint32_t left, right;
  int16_t amount;
  uint16_t spare;
};

/* A range the tracking editor lists: the user bytes of its list nodes. */
struct TVD_EditTrackRange {
  COORD size;
  int16_t amount;
  uint16_t spare;
};

/* The record of an open kerning editor. The selected pair is the sample's:
 * typing a pair the font lacks keeps the amount of the one before. */
struct editkern_state {
  struct WindowHandle *requester;
  apphandle app;
  struct TVD_Display *display;
  struct TVD_KerningHandle *handle; /* kept, not used */
  char fontname[TVD_EDITFONT_SIZE];
  struct List *pairs;               /* struct TVD_EditKernPair nodes */
  uint32_t left, right;             /* 0: no pair */
  int16_t amount;
  uint16_t ready;                   /* drawing waits for the first font */
  struct TVD_Output *output;        /* a screen output on the requester */
};

/* The record of an open ligature editor; boxes are in pixels of their
 * drawing areas. */
struct editligature_state {
  struct WindowHandle *requester;
  apphandle app;
  struct TVD_Display *display;
  struct TVD_LigatureHandle *handle; /* kept, not used */
  char fontname[TVD_EDITFONT_SIZE];
  int16_t selected;                  /* -1 none */
  int32_t top, visible;              /* the first row shown and the rows that fit */
  struct TVD_Ligature *ligatures;    /* a copy of the current font's (TV_MAlloc), the editor's own */
  int32_t count;
  int32_t resolution, rowheight;     /* vertical dots per inch; a quarter of them, at least 1 */
  struct WinRect listbox, samplebox;
  uint16_t ready;
  struct TVD_Output *output;
  struct DrawHandle *listdraw, *sampledraw;
};

/* The record of an open tracking editor. Ranges added in it live in its
 * list only. */
struct edittrack_state {
  struct WindowHandle *requester;
  apphandle app;
  struct TVD_Display *display;
  struct WindowHandle *parent;
  struct TVD_Output *output;
  uint16_t unit;                     /* TV_UNIT_POINTS */
  struct TVD_TrackingHandle *handle; /* kept, not used */
  char fontname[TVD_EDITFONT_SIZE];
  struct List *ranges;               /* struct TVD_EditTrackRange nodes */
  int32_t current;                   /* -1 none */
};

#include "TalvenorDisp_protos.h"

#ifdef __cplusplus
#define TVD_DisplayInit(app, ...) (TVD_DisplayInit)(app, TV_TAGWORDS(__VA_ARGS__))
#define TVD_SetDisplayAttr(display, ...) (TVD_SetDisplayAttr)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetDisplayAttr(display, ...) (TVD_GetDisplayAttr)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_OpenOutput(display, kind, ...) (TVD_OpenOutput)(display, kind, TV_TAGWORDS(__VA_ARGS__))
#define TVD_SetOutputAttr(output, ...) (TVD_SetOutputAttr)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetOutputAttr(output, ...) (TVD_GetOutputAttr)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginDocumentOutput(output, ...) (TVD_BeginDocumentOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginTileOutput(output, ...) (TVD_BeginTileOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginPageOutput(output, ...) (TVD_BeginPageOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_BeginThumbnailOutput(output, ...) (TVD_BeginThumbnailOutput)(output, TV_TAGWORDS(__VA_ARGS__))
#define TVD_CreateBitmap(app, model, width, height, depth, ...) \
  (TVD_CreateBitmap)(app, model, width, height, depth, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetBitmapAttr(bitmap, ...) (TVD_GetBitmapAttr)(bitmap, TV_TAGWORDS(__VA_ARGS__))
#define TVD_SetBitmapAttr(bitmap, ...) (TVD_SetBitmapAttr)(bitmap, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetPrintAttr(print, ...) (TVD_GetPrintAttr)(print, TV_TAGWORDS(__VA_ARGS__))
#define TVD_PrintSetupRequester(display, ...) (TVD_PrintSetupRequester)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_PrintRequester(display, ...) (TVD_PrintRequester)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_GetDefaultOutputAttr(display, ...) (TVD_GetDefaultOutputAttr)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_EditKerningHandle(display, ...) (TVD_EditKerningHandle)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_EditLigatureHandle(display, ...) (TVD_EditLigatureHandle)(display, TV_TAGWORDS(__VA_ARGS__))
#define TVD_EditTrackingHandle(display, ...) (TVD_EditTrackingHandle)(display, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif
