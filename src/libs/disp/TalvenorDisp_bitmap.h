/* TalvenorDisp_bitmap.h: bitmaps: colour models, attributes and the callback
 * tables of bitmaps and raster strips. Programs and plug-ins include
 * TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_BITMAP_H
#define TALVENOR_DISP_BITMAP_H

#include "TalvenorDisp_base.h"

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
#define BMATTR_ColorModel (TAG_USER + 0x79)  /* TVD_BITMAP_ */
#define BMATTR_XResolution (TAG_USER + 0x7A) /* dpi, 20 to 9999 */
#define BMATTR_YResolution (TAG_USER + 0x7B)
#define BMATTR_Width (TAG_USER + 0x7C)
#define BMATTR_Height (TAG_USER + 0x7D)
#define BMATTR_Depth (TAG_USER + 0x7E)
#define MOD_BitmapPalette (TAG_USER + 0x7F) /* R, G, B byte triples */
#define BMATTR_PaletteCount (TAG_USER + 0x80)
#define BMATTR_Flags (TAG_USER + 0x9B)   /* 32-bit */
#define BMATTR_Packed (TAG_USER + 0x9C)  /* get: 0 or TVD_BITMAPF_PACKED */
#define BMATTR_Reduced (TAG_USER + 0x9D) /* get: 0 or TVD_BITMAPF_REDUCED */
#define BMATTR_Scratch (TAG_USER + 0x9E) /* get: 0 or TVD_BITMAPF_SCRATCH */
#define BMATTR_UserData (TAG_USER + 0x9F)
#define BMATTR_ReducedWidth (TAG_USER + 0xA0) /* create: a reduced copy's stored width; get: the stored width */
#define BMATTR_ReducedHeight (TAG_USER + 0xA1)
#define BMATTR_ReducedXResolution (TAG_USER + 0xA2) /* create: a reduced copy's resolution at level 4 */
#define BMATTR_ReducedYResolution (TAG_USER + 0xA3)
#define BMATTR_BitsPerChannel (TAG_USER + 0xA4)
#define BMATTR_Channels (TAG_USER + 0xA5) /* the drivers' channel word; 0 */
#define BMATTR_FullWidth (TAG_USER + 0xBE)
#define BMATTR_FullHeight (TAG_USER + 0xBF)
#define BMATTR_FullXResolution (TAG_USER + 0xC0)
#define BMATTR_FullYResolution (TAG_USER + 0xC1)
#define BMATTR_Reduction (TAG_USER + 0xC3) /* a reduced copy's level */
#define BMATTR_Alpha (TAG_USER + 0xDC)
#define BMATTR_BytesPerPixel (TAG_USER + 0xDD)
#define MOD_ColorProfileHandle (TAG_USER + 0xF0) /* get: a use the caller closes */

/* The command that hands a bitmap to a printer driver or the PDF callback,
 * and its tag beside the bitmap attribute tags above; the paint (whether
 * the fill is on, the fill, the screens) comes as a command string in
 * DRVTAG_Data and DRVTAG_DataLength. */
#define TVD_CMD_SENDBITMAP (TAG_USER + 0x3B)
#define DRVTAG_Bitmap (TAG_USER + 0x197) /* the object of the callbacks */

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
typedef int32_t (*TVD_BitmapRowFunc)(struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count,
                                     uint32_t *values);
typedef int32_t (*TVD_BitmapRowAFunc)(struct TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count,
                                      uint8_t *bytes);
typedef int32_t (*TVD_RasterRowFunc)(struct TVD_Output *output, uint32_t x, uint32_t y, uint32_t count,
                                     uint32_t *values);
typedef int32_t (*TVD_RasterRowAFunc)(struct TVD_Output *output, uint32_t x, uint32_t y, uint32_t count,
                                      uint8_t *bytes);

/* The tables: bitmaps handed to printer drivers and the PDF writer, and the
 * strips of raster printer outputs. */
TVDISPAPI const struct ModuleFunction _bmmodfunctbl[];
TVDISPAPI const struct ModuleFunction _rastermodfunctbl[];

#endif
