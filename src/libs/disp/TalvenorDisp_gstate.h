/* TalvenorDisp_gstate.h: the graphics state of an output: text attributes,
 * fills, strokes, colours and screens, and the command codes of the strings
 * that set them. Programs and plug-ins include TalvenorDisp.h rather than this
 * file. */
#ifndef TALVENOR_DISP_GSTATE_H
#define TALVENOR_DISP_GSTATE_H

#include "TalvenorDisp_base.h"

#define TVD_FONTNAME_SIZE 66 /* 65 bytes of name and a zero */
#define TVD_COLORNAME_SIZE 64
#define TVD_SPOTNAME_SIZE 12
#define TVD_RAMPDATA_SIZE 12
#define TVD_LINEENDDATA_SIZE 12
#define TVD_DASHDATA_SIZE 64 /* at most 63 bytes used */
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
  int32_t frequency; /* hundredths of a line per inch; TVD_NOTSET */
  int32_t angle;     /* thousandths of a degree; TVD_NOTSET */
  uint16_t spotkind; /* TVD_SPOT_ */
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
  uint16_t model; /* TVD_MODEL_ */
  uint16_t tint;  /* 0 to 10,000 */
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
  uint16_t ramp; /* TVD_RAMP_CUSTOM, or a built-in ramp from 2 on */
  int32_t ramplength;
  uint8_t rampdata[TVD_RAMPDATA_SIZE];
  struct TVD_ColorAttr colors[TVD_FILLCOLORS];
  uint8_t pattern[TVD_PATTERN_ROWS]; /* bit 7 the leftmost cell */
  uint8_t relative;
  uint8_t trapmode; /* 0 default, 1 knockout, 2 overprint, 3 choke, 4 spread */
  int32_t trapamount;
};

struct TVD_StrokeAttr {
  int32_t offset;     /* COORD */
  int32_t weight;     /* COORD */
  int32_t miterlimit; /* at least 2,000 */
  uint16_t cap;
  uint16_t join;  /* 1 miter */
  uint16_t style; /* 1 solid */
  int32_t dashlength;
  uint8_t dash[TVD_DASHDATA_SIZE];
  uint16_t linestart; /* 1 custom with data */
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
  int32_t typeangle; /* thousandths of a degree */
  int32_t slantangle;
  uint32_t styleflags; /* TVD_STYLE_ */
  int32_t typesize;    /* COORD */
  uint16_t typewidth;  /* percent * 100 */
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
  uint16_t type; /* TVD_MASK_ */
  int32_t angle;
  int32_t geometry[4];
  uint16_t blends[TVD_MASKBLENDS];
  uint16_t ramp;
  int32_t ramplength;
  uint8_t rampdata[TVD_RAMPDATA_SIZE];
};

#endif
