/* tiff.h: the TIFF filter's own declarations: the state of one load and one
 * save, the host functions they call and what its files share. */
#ifndef TALVENOR_TIFF_H
#define TALVENOR_TIFF_H

#include <cstdint>
#include <span>
#include <vector>

#include "TalvenorModule.h"
#include "TalvenorDisp.h"

namespace talvenor::tiff {

/* Call tags beyond the module header's. */
constexpr uint32_t kTagRecordCommand = TAG_USER + 0x1D;
constexpr uint32_t kTagArgumentCount = TAG_USER + 0x1E;
constexpr uint32_t kTagArguments = TAG_USER + 0x1F;
constexpr uint32_t kTagDisplay = TAG_USER + 0xEE;
/* How many workers decode strips ahead of the rows handed over: 0 decodes
 * every strip in turn. Without it the filter chooses by the image's size
 * and the cores it may use. */
constexpr uint32_t kTagStripWorkers = TAG_USER + 0x7A1;

/* Host function ids and their shapes. */
constexpr uint32_t kHostResolve = 66, kHostGetAttr = 16, kHostNewBitmap = 53, kHostFreeBitmap = 54;
constexpr uint32_t kHostWriteRow = 57, kHostReadRow = 58, kHostReadRowA = 89, kHostWriteRowA = 90;
using ResolveFunc = void *(*)(int32_t version, uint16_t kind, uint32_t operation, const TagItem *tags);
using AttrFunc = int32_t (*)(void *node, const TagItem *tags);
using NewBitmapFunc = void *(*)(void *picture, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags);
using FreeBitmapFunc = int32_t (*)(void *bitmap);
using RowFunc = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values);
using RowAFunc = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes);

template <typename F>
F hostFunction(const ModuleFunction *table, uint32_t id) {
  return reinterpret_cast<F>(TV_FindModuleFunc(table, id));
}

/* TIFF tags and values the filter reads or writes. */
enum Tag : uint16_t {
  TagWidth = 256,
  TagHeight = 257,
  TagBitsPerSample = 258,
  TagCompression = 259,
  TagPhotometric = 262,
  TagStripOffsets = 273,
  TagSamplesPerPixel = 277,
  TagRowsPerStrip = 278,
  TagStripByteCounts = 279,
  TagXResolution = 282,
  TagYResolution = 283,
  TagPlanar = 284,
  TagSoftware = 305,
  TagPredictor = 317,
  TagColorMap = 320,
  TagTileWidth = 322,
  TagTileLength = 323,
  TagTileOffsets = 324,
  TagTileByteCounts = 325,
  TagExtraSamples = 338,
  TagOldStripOffsets = 32768,
  TagICCProfile = 34675,
};
enum FieldType : uint16_t { TypeByte = 1, TypeAscii, TypeShort, TypeLong, TypeRational, TypeUndefined = 7 };
constexpr uint16_t kCompressionNone = 1, kCompressionCCITT = 2, kCompressionLZW = 5, kCompressionPackBits = 32773;
constexpr uint16_t kWhiteIsZero = 0, kBlackIsZero = 1;

uint32_t typeSize(uint16_t type);

/* Alerts of the resource file's string table 101. */
enum Alert : uint16_t {
  AlertStop = 1,
  AlertNoWidth,
  AlertNoHeight,
  AlertNoStrips,
  AlertTiled,
  AlertCompression,
  AlertPredictor,
  AlertPlanar,
  AlertBitsPerSample,
  AlertSamples,
  AlertPhotometric,
  AlertSize,
};

/* The module's instance: its record with the resource file's texts. */
struct Instance {
  apphandle app;
  apphandle strings;
};

/* The LZW code table entry and decoder state. */
struct alignas(8) LzwEntry {  // eight bytes: an entry is found by a shift
  int16_t link;               // entry of the prefix, -1 for a single byte
  uint16_t length;
  uint8_t last, first;
};
constexpr size_t kLzwEntries = 5119;
/* The table, and for each entry made in a strip where its string was
 * written, so that a later code copies it from there. The quick decoder
 * keeps its own: where each entry's string starts and its length, and the
 * bytes of the strip buffer ahead of what it wrote. */
struct LzwTable {
  std::vector<LzwEntry> entries;
  std::vector<uint32_t> offsets;
  std::vector<const uint8_t *> starts;
  std::vector<uint16_t> lengths;
  std::vector<uint8_t> kept;
};

struct Reader {
  apphandle app = nullptr;
  apphandle strings = nullptr;
  WindowHandle *window = nullptr;
  TVD_Display *display = nullptr;
  void *progress = nullptr;
  FileHandle *file = nullptr;
  uint32_t fileSize = 0;
  AttrFunc getAttr = nullptr;
  RowFunc writeRow = nullptr;
  RowAFunc writeRowA = nullptr;
  FreeBitmapFunc freeBitmap = nullptr;
  void *bitmap = nullptr;
  TVD_ColorProfile *profile = nullptr;
  uint32_t base = 0;
  uint32_t directory = 0;
  bool bigEndian = true;

  // Fields of the directory, with their defaults.
  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, compression = kCompressionNone, photometric = kBlackIsZero;
  uint16_t samplesPerPixel = 1, planar = 1, predictor = 1;
  uint32_t rowsPerStrip = UINT32_MAX;
  uint16_t xResolution = 75, yResolution = 75;
  uint32_t tileWidth = 0, tileLength = 0;
  bool tiles = false;
  int32_t extraSamples = -1;
  bool stripOffsetsRead = false, stripCountsRead = false;
  std::vector<uint32_t> stripOffsets, stripByteCounts;
  std::vector<uint8_t> colorMap;  // RGB triples

  // Derived values.
  uint16_t colorModel = TVD_BITMAP_GREY, colorSamples = 0, depth = 0;
  uint32_t bitsPerPixel = 0, bytesPerRow = 0, bytesPerPixel = 4;
  bool alpha = false;

  std::vector<uint8_t> stripBuffer, rowBuffer;
  uint32_t row = 0;
  uintptr_t stripWorkers = UINTPTR_MAX;  // kTagStripWorkers, or the filter's choice
  uint32_t progressLeft = 0, progressInterval = 1;

  LzwTable lzwTable;
  std::vector<uint8_t> stripData;  // one strip's bytes as read
};

/* Decodes strip `strip` into bitmap rows; 1 when all its rows reached the
 * host. */
int32_t decodeStrip(Reader &reader, uint16_t strip);

/* The pieces of decodeStrip, for strips decoded ahead of their turn.
 * The rows of the strip starting at reader.row. */
uint32_t stripRows(const Reader &reader);
/* Reads the strip's bytes: uncompressed ones straight into `out`, the
 * rest into `buffer`; `data` is what was read. */
int32_t readStrip(Reader &reader, uint16_t strip, std::span<uint8_t> out, std::vector<uint8_t> &buffer,
                  std::span<const uint8_t> &data);
/* Undoes the strip's compression into `out`. `whole` is false when some
 * bytes of `out` were left as they were, which a strip decoded in turn
 * takes from the strip before it. A NULL `app` writes no debug text. */
int32_t expandStrip(apphandle app, const Reader &reader, LzwTable &table, std::span<const uint8_t> data,
                    std::span<uint8_t> out, uint32_t rows, uint32_t row, bool &whole);
/* One row of the strip in the form the host takes, into `buffer` (of
 * reader.rowBuffer's size). */
void rowForHost(const Reader &reader, const uint8_t *in, uint8_t *buffer);
/* Hands the row in `buffer` to the host as row reader.row and moves on;
 * 0 when the progress requester was cancelled. */
int32_t handRow(Reader &reader, uint8_t *buffer);
/* Whether rowForHost writes every byte of a pixel the host reads, so that
 * a row depends on its strip alone. */
bool rowsStandAlone(const Reader &reader);

/* Decodes every strip with `workers` threads decoding strips ahead while
 * this one hands the rows over in order, with the same rows and answers as
 * decodeStrip strip after strip. -1 when no worker could start (nothing
 * was decoded). */
int32_t decodeStripsAhead(Reader &reader, unsigned workers);

/* Decodes LZW data into `out` (current or old form by its first bytes);
 * answers 1 when `out` was filled, `whole` false when a string's walk
 * ended early. `table` was primed by primeLzw, which makes its
 * kLzwEntries entries and the 256 single bytes. */
int32_t decodeLzw(apphandle app, LzwTable &table, const uint8_t *data, uint32_t size, std::span<uint8_t> out,
                  uint32_t row, bool &whole);
void primeLzw(LzwTable &table);

/* A debug text of a strip's decoder; none with a NULL `app`. */
__attribute__((format(printf, 2, 3))) void decoderNote(apphandle app, const char *format, ...);

/* Decodes CCITT modified Huffman rows of `width` pixels into `out`, one
 * row of `bytesPerRow` bytes after the other. */
int32_t decodeCcitt(apphandle app, const uint8_t *data, uint32_t size, uint32_t width, uint32_t bytesPerRow,
                    uint32_t rows, uint16_t photometric, std::span<uint8_t> out);

/* The entries of the module. */
uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);
uintptr_t savegui(apphandle app, const TagItem *tags);
uintptr_t savecheck(apphandle app, const TagItem *tags);
uintptr_t loadcheck(apphandle app, const TagItem *tags);

/* The save options record of the options panel. */
struct Options {
  uint16_t compression;
  uint16_t predictor;
  uint16_t byteOrder;  // 1 little-endian, 2 big-endian
};

}  // namespace talvenor::tiff

#endif
