/* fillstroke_internal.h: fills, strokes and colours.
 *
 * An FSD is the paint of an object: a memory handle holding a leading word
 * (always 0), the byte length of the stream and the stream. Everything that
 * looks at paint or changes it works on the parsed form, the edit records
 * below; the builders write a stream back.
 */
#ifndef VELLUMET_FILLSTROKE_INTERNAL_H
#define VELLUMET_FILLSTROKE_INTERNAL_H

extern "C" {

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

/* Colour models. */
#define FSMODEL_BLACK 1
#define FSMODEL_WHITE 2
#define FSMODEL_GRAY 3
#define FSMODEL_RGB 4
#define FSMODEL_HLS 5
#define FSMODEL_HSV 6
#define FSMODEL_CMYK 7
#define FSMODEL_LIBRARY 8

struct ScreenEdit {
  int32_t frequency; /* hundredths of a line per inch, or FS_UNSET */
  int32_t angle;     /* thousandths of a degree, or FS_UNSET */
  uint16_t spotkind; /* 0 default, 1 named, 2 dot, 3 line */
  uint32_t spotnamelength;
  uint8_t spotname[FS_NAMESIZE];
};

struct ColorEdit {
  uint8_t flags;         /* FSCOLOR_ */
  uint8_t mixed;         /* bit 0: the colour is mixed among several objects */
  struct VStr64 name;    /* colour-style name, or the display name */
  uint16_t tint;         /* 0 to 10,000 */
  uint8_t blend;         /* 1 none, 2 solid */
  uint16_t blendamount;  /* 0 to 10,000 */
  uint16_t model;        /* FSMODEL_ */
  union {
    int32_t components[4]; /* models 1 to 7 */
    struct {
      char id[FS_LIBRARYID];
      char name[FS_LIBRARYNAME];
    } library;             /* model 8 */
  } values;
  uint8_t overprint;
  uint8_t spot;
  uint16_t process[4];   /* C, M, Y, K with the tint applied */
  uint16_t definitiontint;
};

struct FillEdit {
  uint16_t style;        /* 1 solid, 2 linear, 3 radial, 4 shape */
  int32_t angle;         /* linear angle */
  int32_t geometry[4];   /* linear: four positions; radial: centre x, y, radius; shape: distance */
  uint16_t ramp;         /* 1 to 9 */
  uint32_t rampnamelength;
  uint8_t rampname[FS_NAMESIZE];
  uint8_t pattern[8];    /* rows of the 8 by 8 pattern; all bits set is solid */
  struct ColorEdit colors[FS_FILLCOLORS];
  uint8_t relative;      /* linear angle relative (1) or absolute (0) */
  uint8_t trapping;      /* 0 default, 1 knockout, 2 overprint, 3 choke, 4 spread */
  int32_t trappingamount;
};

struct StrokeEdit {
  int32_t offset;
  int32_t weight;
  uint16_t style;        /* 1 solid, 2 bit pattern, 3 dash list */
  uint32_t dashlength;
  uint8_t dash[FS_DASHSIZE];
  uint16_t cap;          /* 1 plain, 2 round, 3 square */
  uint16_t join;         /* 1 miter, 2 round, 3 bevel */
  int32_t miterlimit;    /* thousandths */
  uint16_t linestart;    /* 1 named, 2 flat, 3 round, 4 arrow */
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
  uint16_t strokecount;  /* 0 to FS_STROKES */
  struct StrokeEdit strokes[FS_STROKES];
};

struct MaskEdit {
  uint8_t flags[2];
  uint8_t relative;
  uint16_t kind;         /* 1 none, 2 basic, 3 linear, 4 radial, 5 shape */
  int32_t angle;
  int32_t geometry[4];
  uint16_t levels[2];
  uint16_t ramp;
  uint32_t rampnamelength;
  uint8_t rampname[FS_NAMESIZE];
};

struct Object;
struct LayoutElement;

/* Defaults of the records. */
void VLM_DefaultFillStrokeEdit(struct FillStrokeEdit *record);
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
uint8_t *VLM_BuildFillStrokeAttr(const struct FillStrokeEdit *record, uint32_t *length);
int32_t BuildFillStrokeAttr(struct CommandStringBuilder *builder, const struct FillStrokeEdit *record,
                            uint32_t options);

/* FSD handles. */
FSD VLM_CreateFSD(const uint8_t *bytes, uint32_t length);
FSD VLM_DuplicateFSData(FSD fsd);
int32_t VLM_DeleteFSData(FSD fsd);
int32_t VLM_SetDefaultFSD(struct Object *object);
int32_t VLM_SetObjectFSD(struct Object *object, const uint8_t *bytes, uint32_t length, struct UndoCapture *capture);

/* Painting objects on outputs. */
int32_t VLM_AllocPensFS(struct TVD_Output *output, struct Object *object);
int32_t VLM_BeginDrawObjectF(struct TVD_Output *output, struct Object *object);
int32_t VLM_EndDrawObjectF(struct TVD_Output *output, struct Object *object);
int32_t VLM_BeginDrawObjectS(struct TVD_Output *output, struct Object *object);
int32_t VLM_EndDrawObjectS(struct TVD_Output *output, struct Object *object);
int32_t VLM_GetStrokeWeight(struct Object *object, int32_t index);
int32_t VLM_BuildColorListFS(struct Object *object, const struct TagItem *tags, uint32_t mask);
int32_t VLM_BuildColorListText(void *list, struct LayoutElement *element, MHandle text, uint32_t start, uint32_t end);

/* The fixed strokes of interface drawing. */
int32_t VLM_SetSimpleStroke(struct TVD_Output *output, uint16_t pattern);
int32_t VLM_SetDashedStroke(struct TVD_Output *output);
int32_t VLM_SetSolidStroke(struct TVD_Output *output);
int32_t VLM_SetWireFrameStroke(struct TVD_Output *output);

/* The line-and-fill dialog and the commands that reproduce a record. */
int32_t get_linefill(struct WindowHandle *window, struct LayoutElement *element, struct FillStrokeEdit *record,
                     int32_t mode, void *apply, struct UndoCapture **capture);
int32_t Rsetfsfill(struct FillStrokeEdit *record, int32_t count, char **words);
int32_t Rsetfsstroke(struct FillStrokeEdit *record, int32_t count, char **words);

}  // extern "C"

namespace talvenor::vlm {
// The stream of an FSD and its length; NULL and 0 for none.
const uint8_t *fsdStream(FSD fsd, uint32_t *length);
}  // namespace talvenor::vlm

#endif
