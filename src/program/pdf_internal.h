/* pdf_internal.h: the PDF writer. One export runs on one PDFWriter: the
 * file writers and the object table, the page's content buffer, the number
 * forms, the stream chain and string values, the file identifier and the
 * standard security handler, MD5 and RC4. */
#ifndef VELLUMET_PDF_INTERNAL_H
#define VELLUMET_PDF_INTERNAL_H

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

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

#define PDF_SCRATCHSIZE 256
#define PDF_PADDEDSIZE 32 /* a padded password */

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
  std::deque<struct PDFObjectRef> objects; /* in creation order; addresses stay */

  uint32_t procset;                          /* PDFPROCSET_ of the current page */
  std::vector<struct PDFObjectRef *> images; /* of the current page */
  std::vector<struct PDFResource> fonts, fillstates, strokestates, colorspaces, patterns;

  /* Set when any byte of the file was lost: the export then fails. */
  bool failed;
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
int32_t pdf_catalog(struct PDFWriter *writer);
int32_t pdf_info(struct PDFWriter *writer);
int32_t pdf_pages(struct PDFWriter *writer);
int32_t pdf_names(struct PDFWriter *writer);

/* The program's name and version as the Producer and the identifier name it. */
const char *pdf_producer(void);

/* ------------------------------------------- areas the writer calls on */

/* The pages a print or export command's words select, in order (a block of
 * the caller's, TV_MFree), their number in *count; NULL with the script
 * error set when there is none. */
void **getpagearray(int32_t count, char **words, uint32_t *outcount, int32_t signatures);
/* Draws a page or spread on an output; 1 when every bracket and object
 * succeeded. */
int32_t printpage(struct TVD_Output *output, void *node);
/* What the PDF output sends the writer while pages render. */
int16_t pdf_outputfunc(struct TVD_Output *output, void *userdata, uint32_t command, const struct TagItem *tags);
/* The outline tree of the document's table of contents and bookmarks. */
int32_t pdf_outlines_build(struct PDFWriter *writer);
int32_t pdf_outlines_write(struct PDFWriter *writer);
void pdf_outlines_free(struct PDFWriter *writer);

}  // extern "C"

#endif
