/* pdf/pdf.h: the PDF writer. One export runs on one PDFWriter: the file
 * writers and the object table, the page's content buffer, the number
 * forms, the stream chain and string values, the file identifier and the
 * standard security handler, MD5 and RC4. */
#ifndef VELLUMET_PDF_H
#define VELLUMET_PDF_H

#include <stdint.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TalvenorDisp.h"
#include "paint/paint.h"

struct Document;
struct LayoutElement;

/* An indirect object: numbered in creation order, its header's file offset
 * recorded when it is written (0 until then). */
struct PDFObjectRef {
  uint32_t number;
  uint32_t offset;
  uint16_t generation;
};

/* An entry of a page-resource list (fonts, fill and stroke states, colour
 * spaces, patterns): its resource number, its object, whether the current
 * page uses it; a pattern may carry a shading object. */
struct PDFResource {
  uint32_t number;
  struct PDFObjectRef *object;
  struct PDFObjectRef *shading;
  uint16_t used;
  /* What a later use must match to share the entry: a fill or stroke
   * state's opacity, a colour space's name, a tiling pattern's colour and
   * bits; empty for entries never shared. */
  std::string key{};
};

/* Options of an export, read from the command's words. */
#define PDFENCODING_NONE 0
#define PDFENCODING_ASCII85 1
#define PDFENCODING_ASCIIHEX 2
#define PDFENCRYPT_NONE 0
#define PDFENCRYPT_RC4_40 1
#define PDFENCRYPT_RC4_128 2
#define PDFCOMPRESS_NONE 0
#define PDFCOMPRESS_FLATE 1
#define PDFCOMPRESS_DCT 2
#define PDFCOMPRESS_JPX 3

/* ProcSet flags of the current page, in the order they are written. */
#define PDFPROCSET_PDF 0x01u
#define PDFPROCSET_TEXT 0x02u
#define PDFPROCSET_IMAGEB 0x04u
#define PDFPROCSET_IMAGEC 0x08u
#define PDFPROCSET_IMAGEI 0x10u

/* Object kinds of pdf_beginobj and pdf_endobj. */
#define PDFOBJ_PLAIN 0
#define PDFOBJ_DICTIONARY 1
#define PDFOBJ_ARRAY 2

/* Output callbacks, fills and strokes: the drawing state of a page. */

/* A change of the transform inside a sub-object, undone at its end: scale
 * {x numerator, x denominator, y numerator, y denominator}, rotate {first
 * angle, second angle}, translate {dx, dy}; a marker opens a nested one. */
#define PDFCHANGE_MARKER 0
#define PDFCHANGE_SCALE 1
#define PDFCHANGE_ROTATE 2
#define PDFCHANGE_TRANSLATE 3
struct PDFTransformChange {
  uint16_t kind;
  int32_t values[4];
};

/* One object bracket: whether it wrote its "q", the transform when it
 * began, and the changes of its sub-objects once one began. */
struct PDFStateLevel {
  uint16_t qwritten;
  TM2D saved;
  bool subobjects;
  std::vector<struct PDFTransformChange> changes;
};

#define PDF_DASHSIZE 32
struct PDFDash {
  double phase;   /* points */
  uint16_t count; /* 0: solid */
  double lengths[PDF_DASHSIZE];
};

/* Colour spaces last selected with "cs". */
#define PDFSPACE_PATTERN 1
#define PDFSPACE_GRAY 2
#define PDFSPACE_RGB 3
#define PDFSPACE_CMYK 4
#define PDFSPACE_SEPARATION 8

/* What the page's content last set of its paint, so that unchanged state
 * is not written again; cleared wherever the graphics state may have been
 * restored. */
struct PDFFillCache {
  uint16_t space;
  bool stale = true;
  void clear() { stale = true; }
};

#define PDFSTROKE_DASH 0x01u
#define PDFSTROKE_JOIN 0x02u
#define PDFSTROKE_CAP 0x04u
#define PDFSTROKE_WIDTH 0x08u
#define PDFSTROKE_MITER 0x10u
#define PDFSTROKE_ALL 0x1Fu
struct PDFStrokeCache {
  uint32_t stale = PDFSTROKE_ALL; /* PDFSTROKE_ */
  int32_t width;
  int32_t join;
  int32_t cap;
  double miter;
  struct PDFDash dash;
  void clear() { stale = PDFSTROKE_ALL; }
};

#define PDF_SCRATCHSIZE 256
#define PDF_PADDEDSIZE 32 /* a padded password */

// Fonts and text

/* One character of a font written to the file: its Unicode, its glyph in
 * the font program, the code the page text uses for it and, for one that
 * WinAnsi has no code for, its glyph's PostScript name (empty when none). */
struct PDFFontCode {
  uint32_t unicode;
  uint32_t glyph;
  uint16_t code;
  std::string name;
};

#define PDFFONT_NAMESIZE 128

/* A font of the export, known by the name the text lines use for it: its
 * codes, its metrics and its objects (NULL when absent). It is written to
 * the file once, at its first download. */
struct PDFFont {
  uint16_t format;             /* TVD_PDFFONT_ and the CID-keyed 6 and 7 */
  char name[PDFFONT_NAMESIZE]; /* the download name */
  std::string psname;          /* the name, or the standard name it stands for */
  uint32_t number;             /* resource name /F<number> */
  size_t resource;             /* its entry in the writer's fonts */
  uint16_t encoding;           /* characters addressed through an encoding */
  uint16_t allwinansi, standard, twobyte;
  bool written;
  int16_t box[4];
  int32_t italicangle, ascent, descent, capheight, stemv;
  struct PDFObjectRef *fontobject, *descendant, *descriptor, *encodingobject, *fontfile, *tounicode;
  uint32_t firstcode, lastcode;
  std::vector<struct PDFFontCode> codes;            /* by code */
  std::unordered_map<uint32_t, uint32_t> byunicode; /* Unicode to the lowest code's entry */
  /* The same for Unicode below 256, by place: the entry plus one, 0 for
   * none. Every character of a text asks, and most are there. */
  std::array<uint32_t, 256> lowunicode{};
};

/* What the page's text state holds since the last BT, so that an unchanged
 * value is not written again. A "Q" restores the text state of its "q", so
 * every value is forgotten then, and at each page start. */
struct PDFTextCache {
  struct PDFFont *font;
  bool fontset, widthset, charspacingset, wordspacingset;
  std::string fontname;
  int32_t size;
  int32_t width;
  int32_t charspacing, wordspacing; /* COORD, in text space */
  uint16_t bold;
  void clear() {
    font = nullptr;
    fontset = widthset = charspacingset = wordspacingset = false;
    fontname.clear();
    size = width = charspacing = wordspacing = 0;
    bold = 0;
  }
};

/* One item of the outline: a document or chapter, or a bookmark or
 * contents entry below one; it jumps to a position on an exported page. */
struct PDFOutlineItem {
  struct PDFObjectRef *object;
  std::vector<uint8_t> title; /* characters */
  void *element;              /* the layout element it stands for; NULL for marks and entries */
  int32_t level;              /* of a contents entry; kept, not written */
  struct PDFObjectRef *page;
  COORD x, y; /* y measured upward */
  struct PDFOutlineItem *parent;
  std::vector<std::unique_ptr<struct PDFOutlineItem>> children;
};

struct PDFWriter {
  apphandle app;
  struct WindowHandle *window; /* of the current document window, for alerts; may be NULL */
  struct Document *document;
  struct LayoutElement *layoutelement; /* of the page being written */
  void *page;

  struct FileHandle *file; /* the new file being written */
  struct TVD_Output *output;
  /* The current page's content stream; it exists only while a page of the
   * second pass is written. */
  std::string content;
  bool hascontent;
  std::string path; /* the file the export makes */
  char scratch[PDF_SCRATCHSIZE];
  uint8_t fileid[16];

  /* Security values. The passwords live here only until the O and U values
   * and the file key are made, and are wiped then. */
  int32_t permissions;
  std::string ownerpassword;
  uint8_t O[32];
  std::string userpassword;
  uint8_t U[32];
  uint8_t filekey[16];

  /* Options. */
  uint16_t color;
  uint16_t compression;
  uint16_t picturecompression;
  uint16_t picturequality;
  uint16_t downsamplelimit, downsampletarget;
  uint16_t encoding;
  uint16_t encryption;
  uint16_t fontembedding;
  uint16_t bookmarks, includetoc, includemarks;
  uint16_t noprint, noedit, nocopy, noform;
  uint16_t fullpage;

  /* Document-level objects (encrypt and outlines may be NULL). */
  struct PDFObjectRef *catalog, *pages, *info, *names, *encrypt, *outlines;
  std::vector<struct PDFObjectRef *> pageobjects, contentsobjects, lengthobjects;
  uint32_t pagecount;
  void **pagearray;

  struct CBBox pagerect; /* of the page being written, in COORD units */
  struct CBBox pagebox;  /* the current page box */

  uint32_t counter; /* the last object number given out */
  uint32_t xrefoffset;
  std::deque<struct PDFObjectRef> objects;                          /* in creation order; addresses stay */
  std::vector<std::unique_ptr<struct PDFOutlineItem>> outlineitems; /* top-level items */

  uint32_t procset;                          /* PDFPROCSET_ of the current page */
  std::vector<struct PDFObjectRef *> images; /* of the current page */
  std::vector<struct PDFResource> fonts, fillstates, strokestates, colorspaces, patterns;

  /* Output callbacks, fills and strokes: the object levels, the transform
   * the content has set, the clips open, the record paint is read into and
   * what was last written of it. */
  std::vector<struct PDFStateLevel> states;
  TM2D transform;
  uint32_t clips;
  struct FillStrokeEdit fsedit;
  struct PDFFillCache fillcache;
  struct PDFStrokeCache strokecache;

  /* Set when any byte of the file was lost: the export then fails. */
  bool failed;
  /* The error text of an area that failed the export with its own
   * message; NULL for the writer's own. It outlives the writer. */
  const char *errortext;

  // Fonts and text
  std::deque<struct PDFFont> fontlist; /* addresses stay */
  uint32_t fontnumber;                 /* the last font number given out */
  struct PDFTextCache textcache;
  struct FillEdit textfill; /* the paint of filled text */

  // What every text line's paint starts from, made at the first line.
  bool paintdefaultsmade = false;
  struct FillStrokeEdit defaultfsedit;
  struct FillEdit defaulttextfill;

  // The commands before the first character of the last text line, as
  // read: the lines of a page mostly start with the same font and paint.
  std::shared_ptr<struct PDFLineStart> linestart;

  // The picture encoder plug-ins "JPEG" and "JPEG2000", opened at their
  // first use in the export (NULL when missing) and closed by pdf_cleanup.
  struct List *jpegencoder = nullptr, *jpxencoder = nullptr;
  bool jpegtried = false, jpxtried = false;
};
extern "C" {

/* ---------------------------------------------------- writer primitives */

/* Lines end CR LF. The writers answer the bytes written, 0 when the file
 * refused them (the writer is then marked failed). Formatted lines are
 * written whole, however long. */
int32_t pdf_writeline(struct PDFWriter *writer, const char *text);
int32_t pdf_writestring(struct PDFWriter *writer, const char *text);
int32_t pdf_writelinef(struct PDFWriter *writer, const char *format, ...);
int32_t pdf_writestringf(struct PDFWriter *writer, const char *format, ...);
int32_t pdf_writenewline(struct PDFWriter *writer);
int32_t pdf_writedata(struct PDFWriter *writer, const void *bytes, uint32_t count);
int32_t pdf_writeline_fh(struct FileHandle *file, const char *text);
int32_t pdf_writelinef_fh(struct FileHandle *file, const char *format, ...);

/* Objects: made in creation order; begun at the current file position. */
struct PDFObjectRef *pdf_createobj(struct PDFWriter *writer);
int32_t pdf_beginobj(struct PDFWriter *writer, struct PDFObjectRef *object, int32_t kind);
int32_t pdf_endobj(struct PDFWriter *writer, struct PDFObjectRef *object, int32_t kind);

int32_t pdf_init(struct PDFWriter *writer);
void pdf_cleanup(struct PDFWriter *writer);

/* The content buffer: appends answer the bytes added, -1 when there is no
 * buffer or it cannot grow (nothing added; the writer is marked failed when
 * a buffer lost text). */
int32_t pdf_bufferline(struct PDFWriter *writer, const char *text);
int32_t pdf_bufferlinef(struct PDFWriter *writer, const char *format, ...);
int32_t pdf_bufferstring(struct PDFWriter *writer, const char *text);
int32_t pdf_bufferstringf(struct PDFWriter *writer, const char *format, ...);
int32_t pdf_bufferdata(struct PDFWriter *writer, const void *bytes, uint32_t count);
int32_t pdf_buffernewline(struct PDFWriter *writer);

/* Numbers: COORD / 25,400 in points, and a quotient, with at most five
 * decimals (rounded half up on the magnitude, trailing zeros and point
 * dropped); the real form of a double; a COORD as whole points. The
 * buffers hold at least 32 bytes; each answers its buffer. */
char *pdf_ctoa(char *buffer, int32_t value);
char *pdf_dtoa(char *buffer, int32_t numerator, uint32_t denominator);
char *pdf_realtoa(char *buffer, double value);
char *pdf_citoa(char *buffer, int32_t value);

/* A document point to PDF units (COORD, y upward from the page's bottom). */
void pdf_convertxy(struct PDFWriter *writer, int32_t x, int32_t y, int32_t *outx, int32_t *outy);

/* Appends a path in the 32-bit layout as path-construction operators. */
int32_t pdf_outputpath(struct PDFWriter *writer, const uint8_t *path, uint32_t length);

/* Bytes as a hexadecimal string "<...>" ended by CR LF, enciphered with the
 * object's key when encrypting; 0 (the writer failed) when lost. */
int32_t pdf_encryption_writehex(struct PDFWriter *writer, struct PDFObjectRef *object, const uint8_t *bytes,
                                uint32_t length);

/* ------------------------------------------------------------ MD5 and RC4 */

struct md5_ctx {
  uint32_t A, B, C, D;
  uint32_t total[2]; /* bytes processed: low, high */
  uint32_t buflen;
  uint8_t buffer[128];
};

void md5_init_ctx(struct md5_ctx *context);
void md5_process_bytes(const void *data, size_t length, struct md5_ctx *context);
void md5_process_block(const void *data, size_t length, struct md5_ctx *context);
void *md5_finish_ctx(struct md5_ctx *context, void *digest);
void *md5_read_ctx(const struct md5_ctx *context, void *digest);
void *md5_buffer(const void *data, size_t length, void *digest);
void rc4_encrypt_buffer(const uint8_t *key, uint32_t keylength, const uint8_t *input, uint32_t length, uint8_t *output);

/* ------------------------------------------- streams and string values */

/* The layers of a stream's chain over a handle, each a stream plug-in or a
 * view of the handle when it does not apply; NULL when it cannot open. */
struct FileHandle *pdf_encoding_openstream(struct PDFWriter *writer, struct FileHandle *file, int32_t binary,
                                           int32_t encryption, int32_t compression);
struct FileHandle *pdf_encryption_openstream(struct PDFWriter *writer, struct FileHandle *file,
                                             struct PDFObjectRef *object);
struct FileHandle *pdf_compression_openstream(struct PDFWriter *writer, struct FileHandle *file, int32_t compression);
const char *pdf_encoding_getfilterstring(struct PDFWriter *writer, int32_t binary, int32_t encryption,
                                         int32_t compression);
const char *pdf_compression_getfilterstring(int32_t compression);
int32_t pdf_stream_writefilterstring(struct PDFWriter *writer, int32_t binary, int32_t encryption, int32_t compression);

/* The data after the whole chain, in a block of the caller's (TV_MFree);
 * NULL on failure. */
uint8_t *pdf_stream_build(struct PDFWriter *writer, struct PDFObjectRef *object, const void *data, uint32_t length,
                          int32_t binary, int32_t encryption, int32_t compression, uint32_t *outlength);
/* A built stream's bytes, then the line end readers expect before
 * "endstream" (which the stream's length does not count, unless the data
 * ends with one of its own) and "endstream". */
int32_t pdf_stream_writedata(struct PDFWriter *writer, const uint8_t *bytes, uint32_t length);
int32_t pdf_endobj_stringstream(struct PDFWriter *writer, struct PDFObjectRef *object, const char *text);
int32_t pdf_endobj_binarystream(struct PDFWriter *writer, struct PDFObjectRef *object, const void *bytes,
                                uint32_t count);

/* One named string value, as a byte string (native text) or a text string
 * (a counted name of variable-length character codes). */
int32_t pdf_encryption_writestring(struct PDFWriter *writer, struct PDFObjectRef *object, const char *key,
                                   const char *text);
int32_t pdf_encryption_writeunistring(struct PDFWriter *writer, struct PDFObjectRef *object, const char *key,
                                      const uint8_t *characters, uint32_t length);

/* ------------------------------------ file identifier and security handler */

int32_t pdf_encryption_begin(struct PDFWriter *writer);
int32_t pdf_encryption_write(struct PDFWriter *writer);
int32_t pdf_encryption_trailer(struct PDFWriter *writer);

/* Wipes the passwords and the file key; every export ends with it. */
int32_t pdf_encryption_end(struct PDFWriter *writer);

/* The RC4 key of an object's strings and streams; its length (10 or 16). */
uint32_t pdf_encryption_objectkey(struct PDFWriter *writer, const struct PDFObjectRef *object, uint8_t key[16]);

/* The password of the standard padded to 32 bytes. */
void pdf_encryption_pad(const std::string &password, uint8_t padded[PDF_PADDEDSIZE]);

/* ----------------------------------------------------------- the export */

int32_t export_pdf(int32_t count, char **words);

/* The Export PDF menu item: the PDF dialog over the current document. */
void Rsave_pdf(void);
int32_t pdf_catalog(struct PDFWriter *writer);
int32_t pdf_info(struct PDFWriter *writer);
int32_t pdf_pages(struct PDFWriter *writer);
int32_t pdf_names(struct PDFWriter *writer);

/* The program's name and version as the Producer and the identifier name it. */
const char *pdf_producer(void);

// Output callbacks, fills and strokes
/* The handlers of the PDF output's commands answer 1 when done, 0 when the
 * primitive failed. */
int16_t pdf_beginpage(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_beginobject(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_endobject(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_beginsubobject(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_endsubobject(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_rotatetm(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_scaletm(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_translatetm(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_sendeps(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_beginclip(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_endclip(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_beginpath(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_moveto(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_lineto(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_curveto(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_closepath(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_writepath(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_fillpath(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_strokepath(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);

/* Images: a bitmap the display library sends, and a fill drawn as an
 * image on a box. */
int16_t pdf_sendbitmap(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int32_t pdf_outputbm(struct PDFWriter *writer, struct TVD_Bitmap *bitmap, const struct CBBox *box);

/* What the picture encoders read an image through: the destination's
 * attributes (id 16) and its converted rows (id 89), the object being the
 * image's context. */
extern const struct ModuleFunction _pdf_bmmodfunctbl[];

/* The graphic-state stack: "q" written only once a level changes the
 * state; popping writes its "Q" and brings back its transform. */
int32_t pdf_changecurstate(struct PDFWriter *writer);
int32_t pdf_pushstate(struct PDFWriter *writer);
int32_t pdf_popstate(struct PDFWriter *writer);
struct PDFTransformChange *pdf_pushtm2dchange(struct PDFWriter *writer);
int32_t pdf_tm2dscale(struct PDFWriter *writer, int32_t xnumerator, int32_t xdenominator, int32_t ynumerator,
                      int32_t ydenominator);
int32_t pdf_tm2drotate(struct PDFWriter *writer, int32_t xangle, int32_t yangle);
int32_t pdf_tm2dtranslate(struct PDFWriter *writer, int32_t dx, int32_t dy);

/* Forgets what the content last set of its paint and text. */
void pdf_clearcurrentta(struct PDFWriter *writer);

/* A page's drawing state made fresh before it renders, and whatever its
 * objects left open closed after it. */
void pdf_beginpagestate(struct PDFWriter *writer);
void pdf_endpagestate(struct PDFWriter *writer);

/* Fills: the operators that select a fill's paint, with the resource
 * objects they need; a fill PDF cannot express, painted as an image. */
int32_t pdf_outputfill(struct PDFWriter *writer, const struct FillEdit *fill, const struct TagItem *tags);
int32_t render_complexfill(struct PDFWriter *writer, const uint8_t *path, uint32_t length);

/* Strokes: the state and colour operators of the writer's stroke, read
 * first from paint bytes when given; dashes. */
int32_t pdf_outputstroke(struct PDFWriter *writer, const uint8_t *bytes, uint32_t length);
void pdf_dash_build(const struct StrokeEdit *stroke, struct PDFDash *dash);
int32_t pdf_dash_equal(const struct PDFDash *a, const struct PDFDash *b);
void pdf_dash_copy(struct PDFDash *destination, const struct PDFDash *source);

/* The line-end shapes of a stroked path's open ends: E the end, N its
 * neighbouring point. */
int32_t pdf_strokepath_startarrow(struct PDFWriter *writer, const struct StrokeEdit *stroke, const int32_t end[2],
                                  const int32_t neighbour[2], int32_t width);
int32_t pdf_strokepath_endarrow(struct PDFWriter *writer, const struct StrokeEdit *stroke, const int32_t end[2],
                                const int32_t neighbour[2], int32_t width);

/* What the PDF output sends the writer while pages render. */
int16_t pdf_outputfunc(struct TVD_Output *output, void *userdata, uint32_t command, const struct TagItem *tags);

/* The outline tree of the document's table of contents and bookmarks. */
int32_t pdf_outlines_build(struct PDFWriter *writer);
int32_t pdf_outlines_write(struct PDFWriter *writer);
void pdf_outlines_free(struct PDFWriter *writer);

/* ------------------------------------------------------ fonts and text */

// Fonts and text
int16_t pdf_downloadfontq(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_downloadfont(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_filltext(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);
int16_t pdf_stroketext(struct TVD_Output *output, struct PDFWriter *writer, const struct TagItem *tags);

/* Finds the font of that name (marking it used on the page) or makes it
 * with its codes from the character list (12-byte entries ended by a
 * Unicode 0; none for only WinAnsi); NULL when it cannot be made. */
struct PDFFont *pdf_addfont(struct PDFWriter *writer, const char *name, uint16_t encoding, const uint8_t *characters);

/* The written font of that name, else the first written one, marked used
 * on the page; NULL when no font has been written. */
struct PDFFont *pdf_setfont(struct PDFWriter *writer, const char *name);

/* A name's bytes as a PDF name writes them (without the "/"), cut to fit
 * the buffer; answers the buffer. */
char *pdf_convertstring(char *out, size_t size, const char *name);

/* Orders spacing counts falling (PDFSpacing records). */
int pdf_cwsort(const void *a, const void *b);

/* One text line as a text object; 1, or 0 when nothing could be written. */
int32_t showtext(struct PDFWriter *writer, const struct TagItem *tags, int32_t fill);

/* One character in the current font's code; 0 when the buffer cannot grow. */
int32_t pdf_bufferunicode(struct PDFWriter *writer, uint32_t unicode);

/* A spacing value of a text line and how many characters have it. */
struct PDFSpacing {
  int32_t value;
  uint16_t count;
};
}  // extern "C"

/* A stream made in memory from pieces: the producer hands each piece to
 * the function it is given (false: the piece failed) and answers false on
 * a failure of its own; the consumer then gets the bytes after the whole
 * chain, which live only while it runs. False when any step fails. Large
 * streams (images) so never hold their data twice. `differenced`: the
 * bytes are samples a predictor made into differences, which the "ZLib"
 * stream deflates its quicker way. */
namespace talvenor::vlm::pdfstream {
using Piece = std::function<bool(const void *data, uint32_t length)>;
using Producer = std::function<bool(const Piece &write)>;
using Consumer = std::function<bool(const uint8_t *bytes, uint32_t length)>;
bool buildStream(struct PDFWriter *writer, struct PDFObjectRef *object, int32_t binary, int32_t encryption,
                 int32_t compression, const Producer &produce, const Consumer &consume, bool differenced = false);
}  // namespace talvenor::vlm::pdfstream

/* What fills and strokes share of a colour: the device space a colour is
 * written in, its components there (0 to 10,000), the fill-space operator
 * written only when the space changed, and the opacity states. */
namespace talvenor::vlm::pdfpaint {
struct DeviceColor {
  uint16_t space; /* PDFSPACE_ */
  int count;
  int32_t values[4];
};
uint16_t familyOf(const struct ColorEdit &color);
/* In grey output always grey; else in the space given, 0 for the colour's
 * own family; the tint applied as given. */
DeviceColor deviceColor(const struct PDFWriter *writer, const struct ColorEdit &color, uint16_t space, int32_t tint);
void selectSpace(struct PDFWriter *writer, uint16_t space);
std::string operands(const DeviceColor &color);
/* The fill (ca) or stroke (CA) state of a colour's opacity, written at its
 * first use; NULL when it cannot be made. */
struct PDFResource *opacityState(struct PDFWriter *writer, bool stroke, const struct ColorEdit &color);
/* A solid fill of a device colour as pdf_outputfill last wrote it: its
 * operators again, for the next text line of the same fill. Kept only
 * when the colour space in force already was the fill's, so that the
 * operators hold no space selection. */
struct RepeatedFill {
  bool valid = false;
  uint16_t color = 0; /* the writer's colour mode it was written in */
  uint16_t space = 0;
  uint32_t state = 0; /* its opacity state's number */
  struct FillEdit fill;
  std::string bytes;
};
/* pdf_outputfill, the bytes of a repeated solid fill written again
 * without working them out. */
void outputRepeatedFill(struct PDFWriter *writer, const struct FillEdit &fill, RepeatedFill &kept);
/* A number in the real form and in the "%f" form; a 32-bit value of a
 * path element. */
std::string realText(double value);
std::string fixedText(double value);
int32_t pathValue(const uint8_t *at);
}  // namespace talvenor::vlm::pdfpaint

#endif
