/* paint/paint.h: fills, strokes and colours, the colour libraries and
 * colour lists.
 *
 * An FSD is the paint of an object: a memory handle holding a leading word
 * (always 0), the byte length of the stream and the stream. Everything that
 * looks at paint or changes it works on the parsed form, the edit records
 * below; the builders write a stream back. Colour libraries are the
 * ready-made colours read at start-up from the two colour folders.
 */
#ifndef VELLUMET_PAINT_H
#define VELLUMET_PAINT_H

#include "TalvenorDisp.h"
#include "common/common.h"

struct LayoutElement;
struct Object;
struct StyleTag;
struct UndoCapture;

extern "C" {

/* The colour libraries read at start-up and freed at shut-down. */
int32_t VLM_InitColors(void);
void VLM_ExitColors(void);

typedef MHandle FSD;

/* Sizes of the records' fixed text fields. */
#define FS_NAMESIZE 12    /* ramp, spot and line-end names: VNUM characters */
#define FS_DASHSIZE 64    /* dash data; at most 63 bytes are taken */
#define FS_LIBRARYID 8    /* a library colour's library id, native text */
#define FS_LIBRARYNAME 24 /* its colour name, native text */
#define FS_SCREENS 4
#define FS_FILLCOLORS 2
#define FS_STROKES 2

/* A screen frequency or angle left to the output. */
#define FS_UNSET ((int32_t)0x80000000)

/* Bits of FillStrokeEdit.contentflags and .mixedflags. */
#define FSEDIT_OBJECTSTYLE 0x1u
#define FSEDIT_FILLED 0x2u
#define FSEDIT_STROKED 0x4u

/* Bits of ColorEdit.flags. */
#define FSCOLOR_NAMED 0x1u
#define FSCOLOR_DEFINED 0x2u

/* Item codes of fill and stroke data beyond those the display library reads
 * itself (its header names the rest, FSD_STYLETAG_COLOR and FSD_FILL to
 * FSD_STROKED): the style references whose data is read in their place. */
#define FSD_STYLETAG_OBJECT 3
#define FSD_STYLETAG_FPATTERN 5
#define FSD_STYLETAG_LPATTERN 6
#define FSD_MASK_STYLE FSD_MASK_TYPE /* 121 */

/* Keys of the geometry blocks of gradient fills and masks. */
#define FSKEY_RAMP 1     /* L{V ramp, and for FSRAMP_NAMED the name} */
#define FSKEY_GEOMETRY 2 /* linear: four positions; radial: centre; shape: distance */
#define FSKEY_EXTENT 3   /* linear: relative; radial: radius */

/* Ramps of gradients. */
#define FSRAMP_NAMED 1
#define FSRAMP_LINEAR 2
#define FSRAMP_INVLINEAR 3
#define FSRAMP_LOG 4
#define FSRAMP_INVLOG 5
#define FSRAMP_SIN 6
#define FSRAMP_INVSIN 7
#define FSRAMP_SAW 8
#define FSRAMP_INVSAW 9

/* Stroke styles; a bit pattern has 16 positions, the first the most
 * significant bit of its first byte. */
#define FSSTROKE_SOLID 1
#define FSSTROKE_PATTERN 2
#define FSSTROKE_DASH 3
#define FS_PATTERNPOSITIONS 16

/* Joins, line ends and caps of strokes. */
#define FSJOIN_MITER 1
#define FSJOIN_ROUND 2
#define FSJOIN_BEVEL 3
#define FS_MITERFLOOR 2000 /* thousandths: a smaller miter limit reads as this */
#define FSEND_NAMED 1
#define FSEND_FLAT 2
#define FSEND_ROUND 3
#define FSEND_ARROW 4
#define FSCAP_PLAIN 1
#define FSCAP_ROUND 2
#define FSCAP_SQUARE 3

/* Trapping of fills. */
#define FSTRAP_DEFAULT 0
#define FSTRAP_KNOCKOUT 1
#define FSTRAP_OVERPRINT 2
#define FSTRAP_CHOKE 3
#define FSTRAP_SPREAD 4

/* Blends of colours, and the flag bits of a colour definition. */
#define FSBLEND_NONE 1
#define FSBLEND_SOLID 2
#define FSDEFINE_OVERPRINT 0x1u
#define FSDEFINE_SPOT 0x2u

/* Standard values: 100 % (and black) in ten-thousandths, the weight of a
 * half-point stroke, the miter limit of a new stroke. */
#define FS_FULL 10000
#define FS_HALFPOINT 12700
#define FS_MITERLIMIT 11000

/* Options of the builders: write FILLED and STROKED; write every colour
 * both by name and by definition; write a named colour by name, any other
 * by definition. */
#define FSBUILD_SWITCHES 0x1u
#define FSBUILD_BOTH 0x2u
#define FSBUILD_BYNAME 0x4u
#define FSBUILD_USUAL (FSBUILD_SWITCHES | FSBUILD_BOTH)

/* Colour models. */
#define FSMODEL_BLACK 1
#define FSMODEL_WHITE 2
#define FSMODEL_GRAY 3
#define FSMODEL_RGB 4
#define FSMODEL_HLS 5
#define FSMODEL_HSV 6
#define FSMODEL_CMYK 7
#define FSMODEL_LIBRARY 8
#define FSMODEL_TRUMATCH 9 /* models 9 to 13 carry no values */
#define FSMODEL_FOCALTONE 10
#define FSMODEL_CIE 11
#define FSMODEL_YCC 12
#define FSMODEL_YIQ 13

struct ScreenEdit {
  int32_t frequency; /* hundredths of a line per inch, or FS_UNSET */
  int32_t angle;     /* thousandths of a degree, or FS_UNSET */
  uint16_t spotkind; /* 0 default, 1 named, 2 dot, 3 line */
  uint32_t spotnamelength;
  uint8_t spotname[FS_NAMESIZE];
};

struct ColorEdit {
  uint8_t flags;        /* FSCOLOR_ */
  uint8_t mixed;        /* bit 0: the colour is mixed among several objects */
  struct VStr64 name;   /* colour-style name, or the display name */
  uint16_t tint;        /* 0 to 10,000 */
  uint8_t blend;        /* 1 none, 2 solid */
  uint16_t blendamount; /* 0 to 10,000 */
  uint16_t model;       /* FSMODEL_ */
  union {
    int32_t components[4]; /* models 1 to 7 */
    struct {
      char id[FS_LIBRARYID];
      char name[FS_LIBRARYNAME];
    } library; /* model 8 */
  } values;
  uint8_t overprint;
  uint8_t spot;
  uint16_t process[4]; /* C, M, Y, K with the tint applied */
  uint16_t definitiontint;
};

struct FillEdit {
  uint16_t style;      /* 1 solid, 2 linear, 3 radial, 4 shape */
  int32_t angle;       /* linear angle */
  int32_t geometry[4]; /* linear: four positions; radial: centre x, y, radius; shape: distance */
  uint16_t ramp;       /* 1 to 9 */
  uint32_t rampnamelength;
  uint8_t rampname[FS_NAMESIZE];
  uint8_t pattern[8]; /* rows of the 8 by 8 pattern; all bits set is solid */
  struct ColorEdit colors[FS_FILLCOLORS];
  uint8_t relative; /* linear angle relative (1) or absolute (0) */
  uint8_t trapping; /* 0 default, 1 knockout, 2 overprint, 3 choke, 4 spread */
  int32_t trappingamount;
};

struct StrokeEdit {
  int32_t offset;
  int32_t weight;
  uint16_t style; /* 1 solid, 2 bit pattern, 3 dash list */
  uint32_t dashlength;
  uint8_t dash[FS_DASHSIZE];
  uint16_t cap;       /* 1 plain, 2 round, 3 square */
  uint16_t join;      /* 1 miter, 2 round, 3 bevel */
  int32_t miterlimit; /* thousandths */
  uint16_t linestart; /* 1 named, 2 flat, 3 round, 4 arrow */
  uint32_t linestartnamelength;
  uint8_t linestartname[FS_NAMESIZE];
  uint16_t lineend;
  uint32_t lineendnamelength;
  uint8_t lineendname[FS_NAMESIZE];
  struct FillEdit fill;
};

struct FillStrokeEdit {
  uint32_t contentflags; /* FSEDIT_: what was read */
  uint32_t mixedflags;   /* FSEDIT_: what differs among the objects read into the record */
  struct VStr64 objectstyle;
  uint16_t filled;
  uint16_t stroked;
  struct ScreenEdit screens[FS_SCREENS];
  struct FillEdit fill;
  uint16_t strokecount; /* 0 to FS_STROKES */
  struct StrokeEdit strokes[FS_STROKES];
};

struct MaskEdit {
  uint8_t flags[2];
  uint8_t relative;
  uint16_t kind; /* 1 none, 2 basic, 3 linear, 4 radial, 5 shape */
  int32_t angle;
  int32_t geometry[4];
  uint16_t levels[2];
  uint16_t ramp;
  uint32_t rampnamelength;
  uint8_t rampname[FS_NAMESIZE];
};

/* Defaults of the records. */
void VLM_DefaultFillStrokeEdit(struct FillStrokeEdit *record);
/* The paint of the current window's selected objects as one new record
 * (freed with TV_MFree): filled and stroked from the objects' flags, bit
 * FSEDIT_FILLED or FSEDIT_STROKED of the mixed word set when the objects
 * differ in them, every other mixed bit from differences after the first
 * object; NULL without a window, a selection or memory. */
struct FillStrokeEdit *VLM_GetFillStrokeEdit(void);
void VLM_DefaultFillEdit(struct FillEdit *fill);
void VLM_DefaultStrokeEdit(struct StrokeEdit *stroke);
void VLM_DefaultScreenEdit(struct FillStrokeEdit *record);
void VLM_DefaultPlateEdit(struct ScreenEdit *screen);
void VLM_DefaultColorEdit(struct ColorEdit *color);
void VLM_DefaultBlackColor(struct ColorEdit *color);
void VLM_DefaultWhiteColor(struct ColorEdit *color);
void VLM_DefaultGrayColor(struct ColorEdit *color);
void VLM_DefaultMaskEdit(struct MaskEdit *mask);

/* Parsing a stream into records and building streams from them. */
void VLM_ParseFillStrokeEdit(struct LayoutElement *element, void *outertag, void *currenttag,
                             struct FillStrokeEdit *record, struct StrokeEdit *stroke, struct FillEdit *fill,
                             struct ColorEdit *color, const uint8_t *bytes, uint32_t length);
void VLM_ParseMaskEdit(void *context, struct MaskEdit *mask, const uint8_t *bytes, uint32_t length);
void VLM_ParsePlateEdit(void *ignored, struct ScreenEdit *screen, const uint8_t *bytes, uint32_t length);
uint8_t *VLM_BuildFillStrokeAttr(const struct FillStrokeEdit *record, uint32_t *length);
int32_t BuildFillStrokeAttr(struct CommandStringBuilder *builder, const struct FillStrokeEdit *record,
                            uint32_t options);
int32_t BuildFillAttr(struct CommandStringBuilder *builder, const struct FillStrokeEdit *record, uint32_t options);
int32_t BuildStrokeAttr(struct CommandStringBuilder *builder, const struct FillStrokeEdit *record, uint32_t options);
uint8_t *VLM_BuildFillAttr(const struct FillStrokeEdit *record, uint32_t *length);
uint8_t *VLM_BuildStrokeAttr(const struct FillStrokeEdit *record, uint32_t *length);
uint8_t *VLM_BuildScreenAttr(const struct FillStrokeEdit *record, uint32_t *length);
uint8_t *VLM_BuildMaskAttr(const struct MaskEdit *mask, uint32_t *length);

/* FSD handles. */
FSD VLM_CreateFSD(const uint8_t *bytes, uint32_t length);
FSD VLM_DuplicateFSData(FSD fsd);
int32_t VLM_DeleteFSData(FSD fsd);
int32_t VLM_SetDefaultFSD(struct Object *object);
int32_t VLM_SetColumnFSD(struct Object *object);
int32_t VLM_SetYellowColumnFSD(struct Object *object);
int32_t VLM_SetObjectFSD(struct Object *object, const uint8_t *bytes, uint32_t length, int32_t *changed);

/* Painting objects on outputs. */
int32_t VLM_AllocPensFS(struct TVD_Output *output, struct Object *object);
int32_t VLM_AllocPensF(struct TVD_Output *output, struct Object *object);
int32_t VLM_AllocPensS(struct TVD_Output *output, struct Object *object);
int32_t VLM_BeginDrawObjectF(struct TVD_Output *output, struct Object *object);
int32_t VLM_EndDrawObjectF(struct TVD_Output *output, struct Object *object);
int32_t VLM_BeginDrawObjectS(struct TVD_Output *output, struct Object *object);
int32_t VLM_EndDrawObjectS(struct TVD_Output *output, struct Object *object);
int32_t VLM_GetStrokeWeight(struct Object *object, int32_t index);
int32_t VLM_SetFSDFillOutput(struct TVD_Output *output, void *node, FSD fsd);
int32_t VLM_SetFSDStrokeOutput(struct TVD_Output *output, void *node, FSD fsd);
int32_t VLM_BuildColorListFS(struct Object *object, const struct TagItem *tags, uint32_t mask);
/* The colours in force over the bytes [start, end) of a text stream (end
 * cut to the text; UINT32_MAX: to its end); 0 without a list or when no
 * attribute state can be made. */
int32_t VLM_BuildColorListText(void *list, struct LayoutElement *element, MHandle text, uint32_t start, uint32_t end);

/* The fixed strokes and fills of interface drawing. */
int32_t VLM_SetSimpleFill(struct TVD_Output *output);
int32_t VLM_SetSimpleStroke(struct TVD_Output *output, uint16_t pattern);
int32_t VLM_SetDashedStroke(struct TVD_Output *output);
int32_t VLM_SetSolidStroke(struct TVD_Output *output);
int32_t VLM_SetWireFrameStroke(struct TVD_Output *output);
int32_t VLM_SetContainerOutlineStroke(struct TVD_Output *output);
int32_t VLM_SetBlackFill(struct TVD_Output *output);
int32_t VLM_SetWhiteFill(struct TVD_Output *output);
int32_t VLM_DrawUIStroke(struct TVD_Output *output);

/* The paint entries of the host function table (ids 31, 32, 313, 314). */
extern const struct ModuleFunction fillstrokemodfunctbl[];

/* The line-and-fill dialog edits a copy of the record and copies it back
 * on OK (1; 0 when cancelled or when the dialog cannot be made, the record
 * untouched). The mode says what may be edited: the strokes, the fill, and
 * with LINEFILL_SEVERAL up to two strokes; the apply function, when given,
 * is called with the copy each time Apply is pressed. The pattern editors
 * change the stroke's dash or the eight pattern rows in place on OK (1). */
#define LINEFILL_STROKES 0x1u
#define LINEFILL_FILL 0x2u
#define LINEFILL_SEVERAL 0x8000u
typedef void (*LineFillApply)(struct LayoutElement *element, struct FillStrokeEdit *record, void *context);
int32_t get_linefill(struct WindowHandle *window, struct LayoutElement *element, struct FillStrokeEdit *record,
                     uint16_t mode, LineFillApply apply, void *context);
int32_t get_linepattern(struct WindowHandle *window, struct LayoutElement *element, struct StrokeEdit *stroke);
int32_t get_fillpattern(struct WindowHandle *window, struct LayoutElement *element, uint8_t *pattern);
/* The issuers: each attribute of the record as one command line run at
 * once, the words appended to every line (the target); the answer of the
 * last line. */
int32_t Rsetfsfill(struct FillStrokeEdit *record, int32_t count, char **words);
int32_t Rsetfsstroke(struct FillStrokeEdit *record, int32_t count, char **words);
/* SETOBJECTSTYLE with the record's object style and the words, unless the
 * style is mixed (then 0 and nothing issued). */
int32_t Rsetobjectstyle(struct FillStrokeEdit *record, int32_t count, char **words);
int32_t Rsetfill(struct FillEdit *fill, int32_t count, char **words);
int32_t Rsetstroke(struct StrokeEdit *stroke, int32_t count, char **words);
int32_t Rsetscreen(struct ScreenEdit *screens, int32_t count, char **words);
/* RAMP and the ramp's word appended to a command line; 0 when a word
 * cannot be added. */
int32_t makerampmacro(struct MacroCmd *cmd, const struct FillEdit *fill);
/* The colour-style dialogs and files (1 when the user confirmed and the
 * commands were issued), the colour dialog of an unnamed colour (1 when
 * confirmed, the record edited), and SETCOLOR issued for a colour with the
 * words given. */
int32_t new_colorstyle(struct WindowHandle *window, struct LayoutElement *element, struct StyleTag *model,
                       struct VStr64 *name);
int32_t edit_colorstyle(struct WindowHandle *window, struct StyleTag *style, struct VStr64 *name);
int32_t delete_colorstyle(struct WindowHandle *window, struct StyleTag *style);
int32_t append_colorstyle(struct WindowHandle *window);
int32_t save_colorstyle(void);
int32_t saveas_colorstyle(struct WindowHandle *window);
int32_t edit_color(struct WindowHandle *window, struct LayoutElement *element, struct ColorEdit *color);
int32_t Rsetcolor(struct ColorEdit *color, int32_t count, char **words);

/* The colour editor (requester 1074) and its parts: the callback, the
 * colour shown stored into the record, the swatch, the page of a colour
 * library, a colour's CMYK before its definition tint; the handlers of the
 * component controls (slider, arrows, text) of each family: percent,
 * 0 to 255, hexadecimal and hue. */
int32_t editcolor_callback(struct WinMsg *message);
void save_colordata(struct WindowHandle *requester);
void update_colorswatch(struct WindowHandle *requester);
void update_liblist(struct WindowHandle *requester, const struct ColorLibrary *library);
void getcebasecmyk(const struct ColorEdit *color, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k);
void colorslider(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorarrow(struct WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow);
void colortext(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorslider255(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorarrow255(struct WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow);
void colortext255(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorsliderFF(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorarrowFF(struct WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow);
void colortextFF(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorslider2(struct WindowHandle *requester, uint16_t slider, uint16_t text);
void colorarrow2(struct WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow);
void colortext2(struct WindowHandle *requester, uint16_t slider, uint16_t text);

/* The colour styles dialog (requester 3086) of the element's document: the
 * style named is selected when it opens; 1 when the user closed it with
 * its close button, the name then holding the style last selected. */
int32_t define_colorstyle(struct WindowHandle *window, struct LayoutElement *element, struct VStr64 *name);
int32_t colortag_callback(struct WinMsg *message);
void update_colorstylereq(struct WindowHandle *requester);
void update_colorswatch2(struct WindowHandle *requester);

/* Colour editing for plug-ins (host function 335): the colour items of a
 * plug-in's stream read into a colour record (the first colour of a list,
 * a style reference resolved through the element's styles); 0 when a
 * style name does not fit the record's name, else 1. */
int32_t ParseColorEdit(struct LayoutElement *element, struct ColorEdit *color, const uint8_t *bytes, uint32_t length);
int32_t Medit_color(void *object, MHandle handle, uint32_t *length);

/* The parts of an edit record: a colour definition and blend, a mask's
 * payload, one mask level; the builders of each part. */
void VLM_ParseColorEdit(void *ignored, struct ColorEdit *color, const uint8_t *bytes, uint32_t length);
void ParseMaskEdit(void *context, struct MaskEdit *mask, const uint8_t *bytes, uint32_t length);
void ParseBlendEdit(void *ignored, void *ignored2, uint16_t *level, const uint8_t *bytes, uint32_t length);
int32_t BuildFill(struct CommandStringBuilder *builder, const struct FillEdit *fill, uint32_t options);
int32_t BuildStroke(struct CommandStringBuilder *builder, const struct StrokeEdit *stroke, uint32_t options);
int32_t BuildColor(struct CommandStringBuilder *builder, const struct ColorEdit *color, uint32_t options);
int32_t BuildScreen(struct CommandStringBuilder *builder, const struct ScreenEdit *screens);
int32_t BuildMask(struct CommandStringBuilder *builder, const struct MaskEdit *mask);
int32_t BuildBlend(struct CommandStringBuilder *builder, uint16_t level);

/* The fill, stroke and colour commands. Each merges one item into the
 * paint of its targets at an address: stroke -1 the top level, 0 the fill,
 * n the n-th stroke; colour -1 that level, k the (k+1)-th colour; every
 * item of the code (and of the second code; 0xFFFF: every paint item) at
 * the target level is replaced. A count command gives no item. */
int32_t set_fscommand(apphandle app, int32_t count, char **words, int16_t stroke, int16_t color, uint16_t code,
                      uint32_t length, const uint8_t *bytes, uint16_t second);
int32_t setfs_recursive(struct CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length, int16_t stroke,
                        int16_t color, uint16_t code, uint32_t newlength, const uint8_t *newbytes, uint16_t second);
int32_t captureundo_fsdhandle(FSD *handle, struct UndoCapture *capture);
int32_t captureundo_taghandle(struct StyleTag *tag, struct UndoCapture *capture);
int32_t hexnibble(int32_t character);
void getrampmacro(struct CommandStringBuilder *builder, int32_t index, int32_t count, char **words);
int32_t set_filled(int32_t count, char **words);
int32_t set_stroked(int32_t count, char **words);
int32_t set_objectstyle(int32_t count, char **words);
int32_t set_strokestyle(int32_t count, char **words);
int32_t set_fpatternstyle(int32_t count, char **words);
int32_t set_colorstyle(int32_t count, char **words);
int32_t set_strokecount(int32_t count, char **words);
int32_t set_stroke(int32_t count, char **words);
int32_t set_strokeweight(int32_t count, char **words);
int32_t set_strokejoin(int32_t count, char **words);
int32_t set_strokebegin(int32_t count, char **words);
int32_t set_strokeend(int32_t count, char **words);
int32_t set_strokecap(int32_t count, char **words);
int32_t set_strokeoffset(int32_t count, char **words);
int32_t set_fill(int32_t count, char **words);
int32_t set_fpattern(int32_t count, char **words);
int32_t set_trapping(int32_t count, char **words);
int32_t set_colorcount(int32_t count, char **words);
int32_t set_color(int32_t count, char **words);
int32_t Sset_colorblend(int32_t count, char **words);
int32_t set_colortint(int32_t count, char **words);
int32_t set_screen(int32_t count, char **words);

/* The transparency-mask commands. Each merges one item into the mask item
 * 120 of its targets' paint (the objects, or a style tag's data): blend
 * number -1 the type item 121, n the (n+1)-th block of the blend list 122.
 * The merges append to an open builder and answer 1. */
int32_t Sset_mask(int32_t count, char **words);
int32_t Sset_maskblend(int32_t count, char **words);
int32_t set_maskcommand(int32_t count, char **words, int16_t blend, uint16_t code, uint32_t length,
                        const uint8_t *bytes);
int32_t setmask_recursive1(struct CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length, int16_t blend,
                           uint16_t code, uint32_t newlength, const uint8_t *newbytes);
int32_t setmask_recursive2(struct CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length, int16_t blend,
                           uint16_t code, uint32_t newlength, const uint8_t *newbytes);
/* The mask commands that reproduce a mask record, the words appended to
 * each line (the target): SETMASK, then for a basic mask the first level
 * and for a gradient both; one level alone as the first blend. The answer
 * of the last line. */
int32_t Rsetmask(struct MaskEdit *mask, int32_t count, char **words);
int32_t Rsetblend(uint16_t level, int32_t count, char **words);
/* The mask options dialog for the page: 1 when accepted, the record then
 * holding the new values; 0 when cancelled or when it cannot be shown. Its
 * callback answers -1 to end it. */
int32_t get_maskoptions(void *page, struct MaskEdit *mask);
int32_t mask_callback(struct WinMsg *message);
/* The menu item: the dialog for the selected objects of the current
 * window's object tool, its lines issued in one lock capture. */
void Rmask_options(void);
}  // extern "C"

namespace talvenor::vlm {
// The default paint of the text targets from its kept preference line,
// over the default text attributes read so far; a target word or paint
// that does not read is passed over.
void readDefaultTextPaint();
// The stream of an FSD and its length; NULL and 0 for none.
const uint8_t *fsdStream(FSD fsd, uint32_t *length);
// The object's bounds follow its paint, whose stroke reaches past its shape.
void reboundPaint(struct Object *object);
// Paint of one part alone: FILLED and a solid fill of the colour style
// named by native text at the tint (hundredths of a percent), or STROKED
// and one solid stroke of the weight in the black colour style. NULL when
// memory runs out.
FSD presetFillFSD(const char *colour, uint32_t tint);
FSD presetStrokeFSD(int32_t weight);
// Fill and stroke data being read: numbers that are missing read as 0, and
// nothing is read past the end.
struct FSDBytes {
  const uint8_t *at;
  int32_t left;

  uint32_t number() {
    uint32_t value = 0;
    TV_GetVNumL(&at, &left, &value);
    return value;
  }
  int32_t signedNumber() {
    int32_t value = 0;
    TV_GetSVNumL(&at, &left, &value);
    return value;
  }
  bool empty() const { return left <= 0; }
  void skip(int32_t count) {
    count = count < left ? count : (left > 0 ? left : 0);
    at += count;
    left -= count;
  }
  // A length block: its byte count and that many bytes, cut to what is left.
  FSDBytes block() {
    const uint32_t count = number();
    const int32_t taken =
        left > 0 && count < static_cast<uint32_t>(left) ? static_cast<int32_t>(count) : (left > 0 ? left : 0);
    FSDBytes inside{at, taken};
    skip(taken);
    return inside;
  }
  // NULL bytes are none.
  static FSDBytes of(const uint8_t *bytes, uint32_t length) {
    if (!bytes) return {nullptr, 0};
    return {bytes, static_cast<int32_t>(length < 0x7FFFFFFFu ? length : 0x7FFFFFFFu)};
  }
};

// The next item of a level, characters passed over: its code and its
// payload cut to the level; false at the end.
bool nextFSDCommand(FSDBytes &level, uint32_t &code, FSDBytes &payload);
// A colour's own items (COLOR_STYLE, COLOR_TINT, COLOR_BLEND) read into
// it; false for any other code.
bool readColorItem(struct ColorEdit &color, uint32_t code, FSDBytes payload);
}  // namespace talvenor::vlm

extern "C" {

/* Paint blends: the records step i of n of the way from the first to the
 * second (Transform's fading copies). Step 0 copies the first and step n
 * the second; the destination may be either of them. The whole-record
 * blend answers 0 when neither the fills nor the strokes could blend (both
 * filled, both stroked), else i. */
int32_t blend_fillstrokeedit(struct FillStrokeEdit *destination, const struct FillStrokeEdit *first,
                             const struct FillStrokeEdit *second, uint16_t i, uint16_t n);
void blend_filledit(struct FillEdit *destination, const struct FillEdit *first, const struct FillEdit *second,
                    uint16_t i, uint16_t n);
void blend_strokeedit(struct StrokeEdit *destination, const struct StrokeEdit *first, const struct StrokeEdit *second,
                      uint16_t i, uint16_t n);
void blend_coloredit(struct ColorEdit *destination, const struct ColorEdit *first, const struct ColorEdit *second,
                     uint16_t i, uint16_t n);

/* ---------------------------------------------------- colour libraries */

/* Texts of a library are native text of at most COLORLIB_TEXTSIZE - 1
 * bytes. */
#define COLORLIB_TEXTSIZE 48
#define COLORLIB_SPOT 1
#define COLORLIB_PROCESS 0

/* One colour of a library: cyan, magenta, yellow and black for a CMYK
 * library; red, green, blue and 0 for an RGB one; each 0 to 10,000. */
struct LibraryColor {
  char name[COLORLIB_TEXTSIZE];
  uint16_t components[4];
};

/* One library file: a node of gd->colorlibraries. */
struct ColorLibrary {
  char id[COLORLIB_TEXTSIZE];
  char name[COLORLIB_TEXTSIZE];
  char copyright1[COLORLIB_TEXTSIZE];
  char copyright2[COLORLIB_TEXTSIZE];
  char prefix[COLORLIB_TEXTSIZE];
  char suffix[COLORLIB_TEXTSIZE];
  uint16_t pagesize;
  uint16_t separation; /* COLORLIB_SPOT or COLORLIB_PROCESS */
  uint16_t colortype;  /* FSMODEL_CMYK or FSMODEL_RGB */
  uint16_t range;      /* what stands for 100 % in the file */
  uint16_t colorcount;
  struct List *colors; /* LibraryColor nodes */
};

int32_t loadcolorlibraryfolder(apphandle app, const char *folder);
int32_t loadcolorlibrary(apphandle app, const char *path);
const char *cmpstring(const char *text, int32_t ignored, const char *keyword);
void geteol(const char **cursor, uint32_t *remaining);
const char *getstr(char *buffer, const char *text);

/* ---------------------------------------------------------- colour lists */

/* A colour list holds one node per display name (without case), whose user
 * bytes are a ColorEdit. */
int32_t buildcolorlist_fill(struct List *list, const struct FillEdit *fill);
int32_t buildcolorlist_color(struct List *list, const struct ColorEdit *color);
/* The colours of every fill and stroke the text attributes paint with: 0 as
 * soon as one fill has no known style. */
int32_t buildcolorlist_text(struct List *list, const struct TextAttributes *attributes);

/* The display name of a colour, in gd's text buffer until its next user. */
char *generatecolorname(const struct ColorEdit *color);
}  // extern "C"

namespace talvenor::vlm {
// A colour as plug-ins keep it: one colour list holding the style
// reference (a named colour) or the definition, then the tint and the
// blend (solid, or none). A new string the caller frees with TV_MFree;
// NULL when memory runs out.
uint8_t *colorEditStream(const struct ColorEdit &color, uint32_t *length);
// The library of that id and its colour of that name (both without case,
// the first match of the lists winning); NULL when either is missing.
const struct LibraryColor *libraryColor(const char *id, const char *name, const struct ColorLibrary **library);
}  // namespace talvenor::vlm

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rlinefill(void);
void Rdefine_colors(void);
}  // extern "C"

#endif
