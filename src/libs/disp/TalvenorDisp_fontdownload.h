/* TalvenorDisp_fontdownload.h: font download: the offer of faces to receivers
 * and the font programs built for them. Programs and plug-ins include
 * TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTDOWNLOAD_H
#define TALVENOR_DISP_FONTDOWNLOAD_H

#include "TalvenorDisp_base.h"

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
#define DRVTAG_PDFFontKind (TAG_USER + 0x1C0) /* TVD_PDFFONT_ */
#define DRVTAG_PDFFontBox (TAG_USER + 0x1C1)  /* int16_t[4], per 1000 em, kept in the font data */
#define DRVTAG_PDFFontWeight (TAG_USER + 0x1C2)
#define DRVTAG_PDFFontAngle (TAG_USER + 0x1C3) /* whole degrees */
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
#define TVD_PDFFONT_TRUETYPE 1    /* a TrueType file */
#define TVD_PDFFONT_TYPE1 2       /* a Type 1 program without segment headers, lengths 1 to 3 */
#define TVD_PDFFONT_CFF 3         /* the face's bare 'CFF ' table */
#define TVD_PDFFONT_OPENTYPE 5    /* an OpenType file as stored */
#define TVD_PDFFONT_OPENTYPEALL 7 /* an OpenType file rebuilt with all its tables */
struct TVD_PDFFontInfo {
  uint16_t kind;
  uint32_t length1, length2, length3; /* clear text, binary, trailer */
  int16_t box[4];                     /* xMin, yMin, xMax, yMax per 1000 em */
  uint16_t weight;
  uint16_t ascent;
  int32_t italicangle; /* whole degrees */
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
#define TVD_BUILDPS_FLUSH 32768 /* the fill that writes the buffer out */
#define TVD_BUILDPS_FORMAT 512  /* at most so many bytes of one buildps_printf */
struct buildps_state {
  apphandle app;
  struct TVD_Output *output;
  struct glyphdata *glyphdata;
  struct fontdata *fontdata;
  uint32_t flags;          /* TVD_DOWNLOAD_ bits */
  struct FileHandle *file; /* NULL: into memory */
  void *face;              /* FreeType's FT_Face of the font entry */
  void *memory;            /* where a program without file goes; the library's own */
  int32_t failed;          /* a write failed or memory ran out */
  uint32_t count;          /* bytes in the buffer */
  uint8_t buffer[TVD_BUILDPS_BUFFER];
};

/* The hexadecimal digits of every program, and the two fixed parts of a
 * Type 3 program. */
TVDISPAPI const char tv_hexarray[17];
TVDISPAPI const char type3str1[];
TVDISPAPI const char type3str8[];

#endif
