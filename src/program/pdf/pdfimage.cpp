// PDF images: the bitmaps the display library sends, and the images made
// for fills PDF cannot express, as image XObjects. The colour space and
// depth come from the source, the output's colour mode and a colourising
// fill; rows are converted one at a time and deflated, or handed to the
// "JPEG" or "JPEG2000" encoder plug-in, which reads them back through
// _pdf_bmmodfunctbl. Each image's stream is made in memory before its
// dictionary is written, so that an encoder that fails leaves nothing half
// written: the image is then deflated, its alpha a soft mask of its own.
//
// Deflated samples of 8 bits go through PNG's predictors first (the
// /DecodeParms of FlateDecode): a photograph's neighbouring samples differ
// by little, and their differences deflate in a fraction of the time the
// samples themselves take, to fewer bytes ("ZLib:differenced" deflates
// them for runs first). Packed samples of fewer bits gain nothing from
// differences of their bytes and go as they are.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "paint/paint.h"
#include "pdf/pdf.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

namespace paint = talvenor::vlm::pdfpaint;
namespace pdfstream = talvenor::vlm::pdfstream;

constexpr int32_t kUnitsPerInch = 1828800;
constexpr uint32_t kFull = 10000;

enum Converter {
  GRAYtoGRAY,
  BWtoGRAY,
  PALtoGRAY,
  RGBtoGRAY,
  CMYKtoGRAY,
  RGBtoRGB,
  PALtoRGB,
  CMYKtoRGB,
  GRAYtoRGB,
  CMYKtoCMYK
};
enum Writer { WriteGRAY, WriteRGB, WriteCMYK, WriteColorizeGRAY, WriteColorizeRGB, WriteColorizeCMYK };

// One image: its first member is the writer, as the encoders get it back.
struct ImageContext {
  PDFWriter *writer = nullptr;
  // The source.
  TVD_Bitmap *bitmap = nullptr;
  TVD_BitmapAttrFunc getAttr = nullptr;
  TVD_BitmapRowAFunc readRowA = nullptr;
  uint16_t model = 0, width = 0, height = 0, xres = 72, yres = 72, alpha = 0, bytesPerPixel = 0, bits = 8;
  uint16_t paletteCount = 0;
  uint8_t palette[768] = {};
  uint32_t largest = 255;
  // Rows of the source the image takes: all, or fewer when down-sampled.
  uint32_t sourceWidth = 0, sourceHeight = 0;
  // The destination.
  uint16_t destModel = 2, destWidth = 0, destHeight = 0, destXres = 72, destYres = 72, destAlpha = 0;
  uint16_t destBytesPerPixel = 1, depth = 8, components = 1, kind = 1;
  uint32_t destLargest = 255;
  int32_t colorize[4] = {};
  Converter converter = GRAYtoGRAY;
  Writer write = WriteGRAY;
  // Buffers. A predicted row stays where it was read or converted as the
  // next row's row above, while the next goes into the spare.
  std::vector<uint8_t> sourceRow, destRow, spareSourceRow, spareDestRow;
  std::vector<uint32_t> columns;  // source column of each destination column
  int32_t readRow = -1;           // source row in sourceRow
  // The destination's pixels are the source's bytes as they are (8-bit
  // grey, RGB or CMYK without alpha or colouring): rows are copied.
  bool copiesPixels = false;
};

uint32_t channel(const uint8_t *at, uint16_t bytes) { return bytes == 2 ? uint32_t(at[0]) << 8 | at[1] : at[0]; }

// The components one source pixel hands the writer, alpha first when kept.
int componentsOf(const ImageContext &c, const uint8_t *pixel, uint32_t out[5]) {
  const uint16_t each = c.model == TVD_BITMAP_PALETTE || c.model == TVD_BITMAP_BW ? 1 : (c.bits + 7) / 8;
  int n = 0;
  if (c.alpha) {
    if (c.destAlpha) out[n++] = pixel[0];  // its high byte
    pixel += each;
  }
  const uint32_t m = c.largest;
  const auto v = [&](int i) { return channel(pixel + i * each, each); };
  const auto paletteEntry = [&](int i) {
    const uint32_t index = pixel[0];
    return index < c.paletteCount ? uint32_t(c.palette[3 * index + i]) : 0u;
  };
  const auto grey = [](uint32_t r, uint32_t g, uint32_t b) { return (77 * r + 151 * g + 28 * b) / 256; };
  const auto under = [&](int i) { return m - std::min(m, v(i) + v(3)); };
  switch (c.converter) {
    case GRAYtoGRAY: out[n++] = v(0); break;
    case BWtoGRAY: out[n++] = m - std::min(m, v(0)); break;
    case PALtoGRAY: out[n++] = grey(paletteEntry(0), paletteEntry(1), paletteEntry(2)); break;
    case RGBtoGRAY: out[n++] = grey(v(0), v(1), v(2)); break;
    case CMYKtoGRAY: out[n++] = grey(under(0), under(1), under(2)); break;
    case RGBtoRGB:
      for (int i = 0; i < 3; ++i) out[n++] = v(i);
      break;
    case PALtoRGB:
      for (int i = 0; i < 3; ++i) out[n++] = paletteEntry(i);
      break;
    case CMYKtoRGB:
      for (int i = 0; i < 3; ++i) out[n++] = under(i);
      break;
    case GRAYtoRGB:
      for (int i = 0; i < 3; ++i) out[n++] = v(0);
      break;
    case CMYKtoCMYK:
      for (int i = 0; i < 4; ++i) out[n++] = v(i);
      break;
  }
  return n;
}

// Bits of a row, most significant first, the last byte filled with zeros.
struct BitPacker {
  uint8_t *out;
  uint32_t current = 0, left = 8;
  void put(uint32_t value, uint32_t bits) {
    if (bits == 8) {
      *out++ = static_cast<uint8_t>(value);
      return;
    }
    for (uint32_t b = bits; b-- > 0;) {
      current = current << 1 | ((value >> b) & 1);
      if (--left == 0) {
        *out++ = static_cast<uint8_t>(current);
        current = 0;
        left = 8;
      }
    }
  }
  void finish() {
    if (left < 8) *out++ = static_cast<uint8_t>(current << left);
    current = 0;
    left = 8;
  }
};

// PNG's Paeth filter on every row: each row goes out as its type byte, 4,
// and its bytes less Paeth's pick of the sample to the left, the one above
// and the one above-left (whichever is nearest to left + above -
// above-left), modulo 256; the row before the first is zeros. On
// photographs and smooth or flat drawings it leaves the smallest
// differences of PNG's filters, or nearly so, and choosing a filter for
// each row would cost the exporting thread several passes over the row.
// The row above is read where the caller left it rather than copied.
class RowPredictor {
 public:
  RowPredictor(uint32_t rowBytes, uint32_t pixelBytes)
      : zeros_(rowBytes, 0), out_(size_t{rowBytes} + 1), pixel_(std::min(pixelBytes, rowBytes)), above_(zeros_.data()) {
    out_[0] = 4;
  }

  // The filtered row: its type byte, then as many bytes as the row. The
  // row must stay as it is until the next row is filtered: it is that
  // row's row above.
  const uint8_t *filter(const uint8_t *row) {
    const size_t n = zeros_.size(), p = pixel_;
    const uint8_t *up = above_;
    uint8_t *to = out_.data() + 1;
    // The first pixel has nothing to its left: the sample above.
    for (size_t i = 0; i < p; ++i) to[i] = static_cast<uint8_t>(row[i] - up[i]);
    size_t i = p;
#if defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128();
    const auto paeth = [zero](__m128i a, __m128i b, __m128i c) {
      const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c), abc = _mm_add_epi16(bc, ac);
      const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
      const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
      const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
      const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      const __m128i cNotB = _mm_cmpgt_epi16(pb, pc);
      const __m128i bOrC = _mm_or_si128(_mm_and_si128(cNotB, c), _mm_andnot_si128(cNotB, b));
      return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
    };
    for (; i + 16 <= n; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i - p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(up + i));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(up + i - p));
      const __m128i low = paeth(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
      const __m128i high = paeth(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_sub_epi8(x, _mm_packus_epi16(low, high)));
    }
#endif
    for (; i < n; ++i) {
      const int a = row[i - p], b = up[i], c = up[i - p];
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      to[i] = static_cast<uint8_t>(row[i] - predicted);
    }
    above_ = row;
    return out_.data();
  }
  uint32_t length() const { return static_cast<uint32_t>(out_.size()); }

 private:
  std::vector<uint8_t> zeros_, out_;
  size_t pixel_;
  const uint8_t *above_;
};

// Deflated samples of 8 bits are predicted.
bool predicts(const ImageContext &c, int32_t kind) { return kind == PDFCOMPRESS_FLATE && c.depth == 8; }

// Scales a source component to the destination's range; colourising
// writers paint the colour where the source is dark.
uint32_t scaled(const ImageContext &c, uint32_t v, int channelIndex) {
  const uint64_t d = c.destLargest, m = std::max<uint32_t>(c.largest, 1);
  const uint64_t plain = v * d / m;
  switch (c.write) {
    case WriteColorizeGRAY:
    case WriteColorizeRGB: return static_cast<uint32_t>(d - (d - plain) * uint64_t(c.colorize[channelIndex]) / kFull);
    case WriteColorizeCMYK: return static_cast<uint32_t>((d - plain) * uint64_t(c.colorize[channelIndex]) / kFull);
    default: return static_cast<uint32_t>(plain);
  }
}

int colorizedInks(const ImageContext &c) {
  return c.write == WriteColorizeCMYK ? 4 : c.write == WriteColorizeRGB ? 3 : c.write == WriteColorizeGRAY ? 1 : 0;
}

// Reads the source row that row `row` of the destination takes into
// sourceRow, unless it is there already.
bool readSourceRow(ImageContext &c, uint32_t row) {
  const uint32_t sourceRow =
      c.destHeight == c.sourceHeight ? row : static_cast<uint32_t>(uint64_t(row) * c.sourceHeight / c.destHeight);
  if (static_cast<int32_t>(sourceRow) != c.readRow) {
    if (!c.readRowA(c.bitmap, 0, sourceRow, c.sourceWidth, c.sourceRow.data())) return false;
    c.readRow = static_cast<int32_t>(sourceRow);
  }
  return true;
}

// Reads source row `row` (of the destination) and converts it into
// destRow: with `mask` only the alpha, else the colour with alpha first
// when the destination keeps it; `withAlpha` false drops it.
bool convertRow(ImageContext &c, uint32_t row, bool withAlpha, bool mask) {
  if (!readSourceRow(c, row)) return false;
  if (c.copiesPixels && !mask) {
    const uint8_t *from = c.sourceRow.data();
    uint8_t *to = c.destRow.data();
    const size_t size = c.bytesPerPixel;
    for (uint32_t x = 0; x < c.destWidth; ++x) std::memcpy(to + x * size, from + size_t(c.columns[x]) * size, size);
    return true;
  }
  BitPacker packer{c.destRow.data()};
  uint32_t values[5];
  for (uint32_t x = 0; x < c.destWidth; ++x) {
    const uint8_t *pixel = c.sourceRow.data() + size_t(c.columns[x]) * c.bytesPerPixel;
    const int n = componentsOf(c, pixel, values);
    const int first = c.destAlpha ? 1 : 0;
    if (mask) {
      packer.put(c.alpha ? values[0] * c.destLargest / 255 : c.destLargest, c.depth);
      continue;
    }
    if (c.destAlpha && withAlpha) packer.put(values[0] * c.destLargest / 255, c.depth);
    // A colourised image spreads its one grey value over every ink of the colour.
    if (const int inks = colorizedInks(c)) {
      for (int i = 0; i < inks; ++i) packer.put(scaled(c, values[first], i), c.depth);
      continue;
    }
    for (int i = first; i < n; ++i) packer.put(scaled(c, values[i], i - first), c.depth);
  }
  packer.finish();
  return true;
}

// The destination's row `row` as convertRow makes it, where it lies: a
// source row whose pixels the destination takes as they are is used as it
// was read, else the row is converted into destRow. Null when the row
// cannot be read.
const uint8_t *samplesOf(ImageContext &c, uint32_t row, bool withAlpha, bool mask) {
  if (c.copiesPixels && !mask && c.destWidth == c.sourceWidth)
    return readSourceRow(c, row) ? c.sourceRow.data() : nullptr;
  return convertRow(c, row, withAlpha, mask) ? c.destRow.data() : nullptr;
}

// A predicted row is left where it lies as the next one's row above: the
// next is read or converted into the spare buffer.
void keepAsRowAbove(ImageContext &c, const uint8_t *samples) {
  if (samples == c.sourceRow.data()) {
    std::swap(c.sourceRow, c.spareSourceRow);
    c.readRow = -1;
  } else {
    std::swap(c.destRow, c.spareDestRow);
  }
}

uint32_t rowBytes(const ImageContext &c, uint32_t componentsWritten) {
  return (uint32_t(c.destWidth) * c.depth * componentsWritten + 7) / 8;
}

// The depth a palette entry's values need: 1 for 0 and 255, 2 for four
// equal 2-bit groups, 4 for two equal nibbles, else 8.
uint16_t depthOf(uint32_t value) {
  if (value == 0 || value == 255) return 1;
  if (value == 0x55 || value == 0xAA) return 2;
  if ((value >> 4) == (value & 15)) return 4;
  return 8;
}

void calcdestbm(ImageContext &c, bool colorized) {
  PDFWriter *writer = c.writer;
  c.kind = c.alpha ? PDFCOMPRESS_JPX : writer->picturecompression;
  const bool colour = writer->color != 0;
  uint16_t depth = c.bits;
  if (colorized) {
    depth = 8;
    const ColorEdit &color = writer->fsedit.fill.colors[0];
    uint16_t process[4];
    for (int i = 0; i < 4; ++i) process[i] = static_cast<uint16_t>(uint32_t(color.process[i]) * color.tint / kFull);
    static constexpr Converter kToGrey[] = {PALtoGRAY, BWtoGRAY, GRAYtoGRAY, RGBtoGRAY, CMYKtoGRAY};
    c.converter = kToGrey[std::min<uint16_t>(c.model, 4)];
    if (!colour) {
      uint16_t grey = 0;
      TVD_CMYKtoGRAY(process[0], process[1], process[2], process[3], &grey);
      c.destModel = TVD_BITMAP_GREY;
      c.colorize[0] = static_cast<int32_t>(kFull - std::min<uint32_t>(grey, kFull));
      c.write = WriteColorizeGRAY;
    } else if (c.kind == PDFCOMPRESS_JPX) {
      uint16_t rgb[3];
      TVD_CMYKtoRGB(process[0], process[1], process[2], process[3], &rgb[0], &rgb[1], &rgb[2]);
      c.destModel = TVD_BITMAP_RGB;
      for (int i = 0; i < 3; ++i) c.colorize[i] = static_cast<int32_t>(kFull - std::min<uint32_t>(rgb[i], kFull));
      c.write = WriteColorizeRGB;
    } else {
      c.destModel = TVD_BITMAP_CMYK;
      for (int i = 0; i < 4; ++i) c.colorize[i] = process[i];
      c.write = WriteColorizeCMYK;
    }
  } else if (c.model == TVD_BITMAP_PALETTE) {
    depth = 1;
    for (uint32_t i = 0; i < c.paletteCount; ++i) {
      const uint8_t *entry = c.palette + 3 * i;
      if (colour) {
        const bool flat = (entry[0] == 0 && entry[1] == 0 && entry[2] == 0) ||
                          (entry[0] == 255 && entry[1] == 255 && entry[2] == 255);
        depth = std::max<uint16_t>(depth, flat ? 1
                                               : std::max({depthOf(entry[0]) == 1 ? 2 : depthOf(entry[0]),
                                                           depthOf(entry[1]) == 1 ? 2 : depthOf(entry[1]),
                                                           depthOf(entry[2]) == 1 ? 2 : depthOf(entry[2])}));
      } else {
        depth = std::max(depth, depthOf((77u * entry[0] + 151u * entry[1] + 28u * entry[2]) / 256));
      }
    }
    c.destModel = colour ? TVD_BITMAP_RGB : TVD_BITMAP_GREY;
    c.converter = colour ? PALtoRGB : PALtoGRAY;
    c.write = colour ? WriteRGB : WriteGRAY;
  } else if (colour) {
    switch (c.model) {
      case TVD_BITMAP_BW: c.destModel = TVD_BITMAP_GREY, c.converter = BWtoGRAY; break;
      case TVD_BITMAP_RGB: c.destModel = TVD_BITMAP_RGB, c.converter = RGBtoRGB; break;
      case TVD_BITMAP_CMYK:
        c.destModel = c.kind == PDFCOMPRESS_JPX ? TVD_BITMAP_RGB : TVD_BITMAP_CMYK;
        c.converter = c.kind == PDFCOMPRESS_JPX ? CMYKtoRGB : CMYKtoCMYK;
        break;
      default: c.destModel = TVD_BITMAP_GREY, c.converter = GRAYtoGRAY; break;
    }
    c.write = c.destModel == TVD_BITMAP_RGB ? WriteRGB : c.destModel == TVD_BITMAP_CMYK ? WriteCMYK : WriteGRAY;
  } else {
    static constexpr Converter kToGrey[] = {PALtoGRAY, BWtoGRAY, GRAYtoGRAY, RGBtoGRAY, CMYKtoGRAY};
    c.destModel = TVD_BITMAP_GREY;
    c.converter = kToGrey[std::min<uint16_t>(c.model, 4)];
    c.write = WriteGRAY;
  }
  if (depth == 3) depth = 4;
  if (depth > 4) depth = 8;
  if (c.kind == PDFCOMPRESS_DCT || c.kind == PDFCOMPRESS_JPX) depth = 8;
  c.depth = depth;
  c.components = c.destModel == TVD_BITMAP_RGB ? 3 : c.destModel == TVD_BITMAP_CMYK ? 4 : 1;
  c.destAlpha = c.alpha;
  c.destLargest = (1u << depth) - 1;
  c.destBytesPerPixel = static_cast<uint16_t>((depth * (c.components + (c.destAlpha ? 1 : 0)) + 7) / 8);
  const bool sameModel = c.converter == GRAYtoGRAY || c.converter == RGBtoRGB || c.converter == CMYKtoCMYK;
  const bool plainWriter = c.write == WriteGRAY || c.write == WriteRGB || c.write == WriteCMYK;
  c.copiesPixels = sameModel && plainWriter && !c.alpha && c.bits == 8 && depth == 8 &&
                   c.bytesPerPixel == c.components && c.destBytesPerPixel == c.components;
}

// ------------------------------------------------------------ encoders

int32_t Mpdf_getbmattr(void *context, const TagItem *tags) {
  const auto &c = *static_cast<const ImageContext *>(context);
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) {
    auto *to = reinterpret_cast<uint16_t *>(item->ti_Data);
    if (!to) continue;
    switch (item->ti_Tag) {
      case BMATTR_ColorModel: *to = c.destModel; break;
      case BMATTR_XResolution: *to = c.destXres; break;
      case BMATTR_YResolution: *to = c.destYres; break;
      case BMATTR_Width: *to = c.destWidth; break;
      case BMATTR_Height: *to = c.destHeight; break;
      case BMATTR_Depth: *to = static_cast<uint16_t>(c.depth * c.components); break;
      case BMATTR_BitsPerChannel: *to = c.depth; break;
      case BMATTR_Channels: *to = c.components; break;
      case BMATTR_Alpha: *to = c.destAlpha; break;
      case BMATTR_BytesPerPixel: *to = c.destBytesPerPixel; break;
      default: break;
    }
  }
  return 1;
}

int32_t Mpdf_readbmrowa(void *context, uint32_t first, uint32_t row, uint32_t count, uint8_t *out) {
  auto &c = *static_cast<ImageContext *>(context);
  if (row >= c.destHeight || first > c.destWidth || count > c.destWidth - first) return 0;
  const uint8_t *samples = samplesOf(c, row, true, false);
  if (!samples) return 0;
  std::memcpy(out, samples + size_t(first) * c.destBytesPerPixel, size_t(count) * c.destBytesPerPixel);
  return 1;
}

}  // namespace

extern "C" const ModuleFunction _pdf_bmmodfunctbl[] = {
    {TVD_BMFUNC_GETATTR, reinterpret_cast<const void *>(Mpdf_getbmattr)},
    {TVD_BMFUNC_READROWA, reinterpret_cast<const void *>(Mpdf_readbmrowa)},
    {0, nullptr},
};

namespace {

struct CloseImageFile {
  void operator()(FileHandle *file) const { TV_CloseFile(file); }
};
struct FreeImageHandle {
  void operator()(MemoryHandle *handle) const { OS_FreeMemoryHandle(handle); }
};

// The encoder of a kind, opened at its first use in the export.
List *encoderFor(PDFWriter *writer, uint16_t kind) {
  List *&slot = kind == PDFCOMPRESS_DCT ? writer->jpegencoder : writer->jpxencoder;
  bool &tried = kind == PDFCOMPRESS_DCT ? writer->jpegtried : writer->jpxtried;
  if (!slot && !tried) {
    tried = true;
    slot = TV_OpenModule(writer->app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name,
                         kind == PDFCOMPRESS_DCT ? "JPEG" : "JPEG2000", TAG_END);
  }
  return slot;
}

// The encoded image, or empty when the encoder is missing or fails.
std::vector<uint8_t> encoded(ImageContext &c) {
  List *encoder = encoderFor(c.writer, c.kind);
  if (!encoder) return {};
  std::unique_ptr<MemoryHandle, FreeImageHandle> memory(OS_AllocateMemoryHandle(0));
  if (!memory) return {};
  std::unique_ptr<FileHandle, CloseImageFile> file(
      TV_OpenMHandleFile(c.writer->app, memory.get(), OSFILE_MODE_CREATE, TAG_END));
  if (!file) return {};
  const char *name = c.kind == PDFCOMPRESS_DCT ? "JPEG" : "JPEG2000";
  const std::string quality = std::to_string(c.writer->picturequality);
  const char *words[] = {name, "QUALITY", quality.c_str()};
  const TagItem tags[] = {
      {MODINFO_Name, reinterpret_cast<uintptr_t>(name)},
      {MODTAG_File, reinterpret_cast<uintptr_t>(file.get())},
      {MODTAG_NoInteraction, 1},
      {MODTAG_Progress, 0},
      {TAG_USER + 0x1E, 3},
      {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(words)},
      {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(_pdf_bmmodfunctbl)},
      {TAG_END, 0},
  };
  c.readRow = -1;
  if (TV_DoModuleA(encoder, MODCMD_Save, MODSUB_FILTER_BITMAP, &c, tags) != 1) {
    TV_dprintf(c.writer->app, "ExportPDF: the %s encoder failed; the image is deflated\n", name);
    return {};
  }
  const uint32_t length = TV_GetFileSizeFH(file.get());
  const auto *bytes = static_cast<const uint8_t *>(memory->data);
  return std::vector<uint8_t>(bytes, bytes + length);
}

// The image's dictionary up to "stream"; its length is an object of its
// own, written after the stream.
void writeImageDictionary(PDFWriter *writer, PDFObjectRef *image, PDFObjectRef *length, const ImageContext &c,
                          uint16_t model, uint16_t depth, int32_t kind, PDFObjectRef *softMask, bool alphaInData,
                          uint32_t predicted) {
  pdf_beginobj(writer, image, PDFOBJ_DICTIONARY);
  pdf_writeline(writer, "/Type /XObject");
  pdf_writeline(writer, "/Subtype /Image");
  pdf_writelinef(writer, "/Name /I%u", image->number);
  pdf_writelinef(writer, "/Width %u", c.destWidth);
  pdf_writelinef(writer, "/Height %u", c.destHeight);
  pdf_writelinef(writer, "/BitsPerComponent %u", depth);
  pdf_writeline(writer, model == TVD_BITMAP_CMYK  ? "/ColorSpace /DeviceCMYK"
                        : model == TVD_BITMAP_RGB ? "/ColorSpace /DeviceRGB"
                                                  : "/ColorSpace /DeviceGray");
  if (alphaInData) pdf_writeline(writer, "/SMaskInData 1");
  if (softMask) pdf_writelinef(writer, "/SMask %u 0 R", softMask->number);
  pdf_stream_writefilterstring(writer, 1, writer->encryption, kind);
  if (predicted) {
    // Parameters go with the filter they belong to: after an ASCII
    // armour's, which takes none.
    const bool armoured = *pdf_encoding_getfilterstring(writer, 1, writer->encryption, kind) != '\0';
    pdf_writelinef(writer, "/DecodeParms %s<< /Predictor 14 /Colors %u /BitsPerComponent 8 /Columns %u >>%s",
                   armoured ? "[null " : "", predicted, c.destWidth, armoured ? "]" : "");
  }
  pdf_writelinef(writer, "/Length %u 0 R", length->number);
  pdf_writeline(writer, ">>");
  pdf_writeline(writer, "stream");
}

// Every row of the image (or of its alpha, for a mask), packed, handed to
// the stream one at a time: the rows never lie in memory all together.
// With `predicted`, each row filtered as PNG's predictors do.
pdfstream::Producer rowsOf(ImageContext &c, bool withAlpha, bool mask, bool predicted) {
  return [&c, withAlpha, mask, predicted](const pdfstream::Piece &write) {
    const uint32_t written = mask ? 1 : c.components + (withAlpha && c.destAlpha ? 1 : 0);
    const uint32_t bytes = rowBytes(c, written);
    std::unique_ptr<RowPredictor> predictor;
    if (predicted) predictor = std::make_unique<RowPredictor>(bytes, written);
    c.readRow = -1;
    for (uint32_t row = 0; row < c.destHeight; ++row) {
      if (c.writer->output && TVD_GetOutputAttrTag(c.writer->output, OUTATTR_Cancelled) == 1) return false;
      const uint8_t *samples = samplesOf(c, row, withAlpha, mask);
      if (!samples) return false;
      if (!(predictor ? write(predictor->filter(samples), predictor->length()) : write(samples, bytes))) return false;
      if (predictor) keepAsRowAbove(c, samples);
    }
    return true;
  };
}

pdfstream::Producer bytesOf(const std::vector<uint8_t> &data) {
  return [&data](const pdfstream::Piece &write) { return write(data.data(), static_cast<uint32_t>(data.size())); };
}

// One image object and its length object: the stream is made in memory
// first, then the dictionary and the stream are written. Rows that cannot
// be read fail the image alone; a stream that cannot be made or written
// fails the export.
// `predicted` is the components a pixel of rows that PNG's predictors
// filtered, 0 for rows as they are.
bool writeImageObject(PDFWriter *writer, PDFObjectRef *image, PDFObjectRef *length, const ImageContext &c,
                      uint16_t model, uint16_t depth, const pdfstream::Producer &data, int32_t kind,
                      PDFObjectRef *softMask, bool alphaInData, uint32_t predicted = 0) {
  const int32_t compression = kind == PDFCOMPRESS_DCT || kind == PDFCOMPRESS_JPX ? PDFCOMPRESS_NONE : kind;
  bool produced = true;
  uint32_t built = 0;
  const auto rows = [&](const pdfstream::Piece &write) { return produced = data(write); };
  const auto write = [&](const uint8_t *block, uint32_t size) {
    built = size;
    writeImageDictionary(writer, image, length, c, model, depth, kind, softMask, alphaInData, predicted);
    pdf_stream_writedata(writer, block, built);
    return !writer->failed;
  };
  if (!pdfstream::buildStream(writer, image, 1, writer->encryption, compression, rows, write, predicted != 0)) {
    if (produced) writer->failed = true;
    return false;
  }
  pdf_writeline(writer, "endobj");
  pdf_beginobj(writer, length, PDFOBJ_PLAIN);
  pdf_writelinef(writer, "%u", built);
  pdf_endobj(writer, length, PDFOBJ_PLAIN);
  return !writer->failed;
}

// The image's objects: encoded when its kind asks and the encoder serves,
// else deflated with its alpha as a soft mask.
bool writeImage(ImageContext &c, PDFObjectRef *image, PDFObjectRef *length) {
  PDFWriter *writer = c.writer;
  c.destRow.assign(size_t(c.destWidth) * 5 * 2 + 8, 0);
  if (c.kind == PDFCOMPRESS_DCT || c.kind == PDFCOMPRESS_JPX) {
    const std::vector<uint8_t> data = encoded(c);
    if (!data.empty())
      return writeImageObject(writer, image, length, c, c.destModel, 8, bytesOf(data), c.kind, nullptr,
                              c.destAlpha && c.kind == PDFCOMPRESS_JPX);
  }
  const int32_t kind = c.kind == PDFCOMPRESS_NONE ? PDFCOMPRESS_NONE : PDFCOMPRESS_FLATE;
  const bool predicted = predicts(c, kind);
  if (predicted) {
    c.spareSourceRow.assign(c.sourceRow.size(), 0);
    c.spareDestRow.assign(c.destRow.size(), 0);
  }
  PDFObjectRef *mask = nullptr;
  if (c.destAlpha) {
    mask = pdf_createobj(writer);
    PDFObjectRef *maskLength = pdf_createobj(writer);
    if (!mask || !maskLength ||
        !writeImageObject(writer, mask, maskLength, c, TVD_BITMAP_GREY, c.depth, rowsOf(c, false, true, predicted),
                          kind, nullptr, false, predicted ? 1 : 0))
      return false;
  }
  return writeImageObject(writer, image, length, c, c.destModel, c.depth, rowsOf(c, false, false, predicted), kind,
                          mask, false, predicted ? c.components : 0);
}

// Reads the source's attributes through its functions.
bool readSource(ImageContext &c) {
  uint16_t values[8] = {};
  const TagItem ask[] = {
      {BMATTR_ColorModel, reinterpret_cast<uintptr_t>(&values[0])},
      {BMATTR_Width, reinterpret_cast<uintptr_t>(&values[1])},
      {BMATTR_Height, reinterpret_cast<uintptr_t>(&values[2])},
      {BMATTR_XResolution, reinterpret_cast<uintptr_t>(&values[3])},
      {BMATTR_YResolution, reinterpret_cast<uintptr_t>(&values[4])},
      {BMATTR_Alpha, reinterpret_cast<uintptr_t>(&values[5])},
      {BMATTR_BytesPerPixel, reinterpret_cast<uintptr_t>(&values[6])},
      {BMATTR_BitsPerChannel, reinterpret_cast<uintptr_t>(&values[7])},
      {TAG_END, 0},
  };
  if (!c.getAttr(c.bitmap, ask)) return false;
  c.model = values[0], c.width = values[1], c.height = values[2];
  c.xres = values[3] ? values[3] : 72, c.yres = values[4] ? values[4] : 72;
  c.alpha = values[5] ? 1 : 0, c.bytesPerPixel = values[6], c.bits = values[7] ? values[7] : 8;
  if (c.model == TVD_BITMAP_BW) c.bits = 1;
  if (c.model > TVD_BITMAP_CMYK || !c.width || !c.height || !c.bytesPerPixel) return false;
  c.largest = c.model == TVD_BITMAP_PALETTE ? 255 : (1u << std::min<uint16_t>(c.bits, 16)) - 1;
  return true;
}

// Sizes the destination: down-sampled to the target resolution when the
// effective one passes the limit, by nearest source pixels.
void sizeDestination(ImageContext &c, int64_t xscale, int64_t yscale) {
  PDFWriter *writer = c.writer;
  c.sourceWidth = c.width, c.sourceHeight = c.height;
  c.destWidth = c.width, c.destHeight = c.height;
  c.destXres = c.xres, c.destYres = c.yres;
  const int64_t effective = std::max(int64_t{c.xres} * 1000000 / std::max<int64_t>(xscale, 1),
                                     int64_t{c.yres} * 1000000 / std::max<int64_t>(yscale, 1));
  const int64_t limit = writer->downsamplelimit ? writer->downsamplelimit : 10000;
  const int64_t target = writer->downsampletarget ? writer->downsampletarget : 3000;
  if (effective > limit) {
    c.destWidth = static_cast<uint16_t>(std::max<int64_t>(target * c.width / effective, 1));
    c.destHeight = static_cast<uint16_t>(std::max<int64_t>(target * c.height / effective, 1));
    c.destXres = static_cast<uint16_t>(uint32_t{c.xres} * c.destWidth / c.width);
    c.destYres = static_cast<uint16_t>(uint32_t{c.yres} * c.destHeight / c.height);
  }
  c.columns.resize(c.destWidth);
  // Column k takes source pixel 0, then ceil((W / 2 + k W) / w) - 1.
  for (uint32_t k = 0; k < c.destWidth; ++k) {
    const uint64_t at = (uint64_t{c.width} / 2 + uint64_t{k} * c.width + c.destWidth - 1) / c.destWidth;
    c.columns[k] = k == 0 || at == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(at - 1, c.width - 1));
  }
}

// The content that draws the image on the box (COORD, document space).
void placeImage(PDFWriter *writer, PDFObjectRef *image, int32_t left, int32_t bottom, int64_t width, int64_t height) {
  int32_t x = 0, y = 0;
  pdf_convertxy(writer, left, bottom, &x, &y);
  char a[32], b[32];
  pdf_bufferlinef(writer, "q 1 0 0 1 %s %s cm", pdf_realtoa(a, x / 25400.0), pdf_realtoa(b, y / 25400.0));
  pdf_bufferlinef(writer, "%s 0 0 %s 0 0 cm", pdf_realtoa(a, width / 25400.0), pdf_realtoa(b, height / 25400.0));
  pdf_bufferlinef(writer, "/I%u Do Q", image->number);
  writer->images.push_back(image);
  writer->procset |= PDFPROCSET_PDF | PDFPROCSET_IMAGEB | PDFPROCSET_IMAGEC | PDFPROCSET_IMAGEI;
}

template <typename T>
const T *tagPointer(const TagItem *tags, uint32_t tag) {
  const TagItem *item = TV_FindTagItem(tag, tags);
  return item ? reinterpret_cast<const T *>(item->ti_Data) : nullptr;
}

// The image's two objects, the content that draws it and its objects
// written; 0 (the export failed) when any of it is lost.
int16_t placeAndWrite(ImageContext &c, int32_t left, int32_t bottom, int64_t width, int64_t height) {
  PDFObjectRef *image = pdf_createobj(c.writer);
  PDFObjectRef *length = pdf_createobj(c.writer);
  if (!image || !length) return 0;
  placeImage(c.writer, image, left, bottom, width, height);
  if (writeImage(c, image, length)) return 1;
  c.writer->failed = true;
  return 0;
}

uintptr_t tagWord(const TagItem *tags, uint32_t tag) {
  const TagItem *item = TV_FindTagItem(tag, tags);
  return item ? item->ti_Data : 0;
}

}  // namespace

int16_t pdf_sendbitmap(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  const auto *table = tagPointer<ModuleFunction>(tags, DRVTAG_Table);
  auto *bitmap = reinterpret_cast<TVD_Bitmap *>(const_cast<void *>(tagPointer<void>(tags, DRVTAG_Bitmap)));
  if (!writer || !table || !bitmap) return 0;
  for (const uint32_t required :
       {BMATTR_ColorModel, BMATTR_Width, BMATTR_Height, BMATTR_Depth, BMATTR_XResolution, BMATTR_YResolution,
        BMATTR_Alpha, BMATTR_BytesPerPixel, BMATTR_BitsPerChannel, BMATTR_Channels})
    if (!TV_FindTagItem(required, tags)) return 0;
  ImageContext c;
  c.writer = writer;
  c.bitmap = bitmap;
  c.getAttr = reinterpret_cast<TVD_BitmapAttrFunc>(TV_FindModuleFunc(table, TVD_BMFUNC_GETATTR));
  c.readRowA = reinterpret_cast<TVD_BitmapRowAFunc>(TV_FindModuleFunc(table, TVD_BMFUNC_READROWA));
  if (!c.getAttr || !c.readRowA) return 0;
  try {
    if (!readSource(c)) return 0;
    if (const auto *palette = tagPointer<uint8_t>(tags, MOD_BitmapPalette)) {
      c.paletteCount = static_cast<uint16_t>(std::min<uintptr_t>(tagWord(tags, BMATTR_PaletteCount), 256));
      std::memcpy(c.palette, palette, size_t(c.paletteCount) * 3);
    }
    int64_t xscale = 1000000, yscale = 1000000;
    if (const auto *scale = tagPointer<int32_t>(tags, DRVTAG_LScale)) {
      xscale = scale[0], yscale = scale[1];
    } else if (const auto *shortScale = tagPointer<int16_t>(tags, DRVTAG_Scale)) {
      xscale = int64_t{shortScale[0]} * 1000, yscale = int64_t{shortScale[1]} * 1000;
    }
    int32_t position[2] = {0, 0};
    if (const auto *at = tagPointer<int32_t>(tags, DRVTAG_Position)) position[0] = at[0], position[1] = at[1];

    // Images paint opaquely whatever opacity the object's fill had.
    ColorEdit opaque{};
    opaque.blend = 1;
    if (PDFResource *state = paint::opacityState(writer, false, opaque)) {
      state->used = 1;
      pdf_bufferlinef(writer, "/Fs%u gs", state->number);
    }
    const int64_t width = int64_t{kUnitsPerInch} * c.width / c.xres * xscale / 1000000;
    const int64_t height = int64_t{kUnitsPerInch} * c.height / c.yres * yscale / 1000000;
    sizeDestination(c, xscale, yscale);

    VLM_DefaultFillStrokeEdit(&writer->fsedit);
    writer->fsedit.filled = 0;
    const auto *fsd = tagPointer<uint8_t>(tags, DRVTAG_Data);
    const auto fsdLength = static_cast<uint32_t>(tagWord(tags, DRVTAG_DataLength));
    if (fsd && fsdLength)
      VLM_ParseFillStrokeEdit(writer->layoutelement, nullptr, nullptr, &writer->fsedit, nullptr, &writer->fsedit.fill,
                              &writer->fsedit.fill.colors[0], fsd, fsdLength);
    calcdestbm(c, writer->fsedit.filled != 0);
    c.sourceRow.assign(size_t(c.width + 1) * c.bytesPerPixel, 0);

    return placeAndWrite(c, position[0], static_cast<int32_t>(position[1] + height), width, height);
  } catch (const std::bad_alloc &) {
    writer->failed = true;
    return 0;
  }
}

int32_t pdf_outputbm(PDFWriter *writer, TVD_Bitmap *bitmap, const CBBox *box) {
  if (!writer || !bitmap || !box) return 0;
  ImageContext c;
  c.writer = writer;
  c.bitmap = bitmap;
  c.getAttr = Mget_bmattr;
  c.readRowA = Mread_bmrowa;
  try {
    if (!readSource(c)) return 0;
    sizeDestination(c, 1000000, 1000000);
    c.destWidth = c.width, c.destHeight = c.height;
    c.destModel = TVD_BITMAP_RGB;
    c.converter = c.model == TVD_BITMAP_RGB ? RGBtoRGB : c.model == TVD_BITMAP_CMYK ? CMYKtoRGB : GRAYtoRGB;
    c.write = WriteRGB;
    c.kind = PDFCOMPRESS_JPX;
    c.depth = 8;
    c.components = 3;
    c.destAlpha = c.alpha;
    c.destLargest = 255;
    c.destBytesPerPixel = static_cast<uint16_t>(3 + (c.alpha ? 1 : 0));
    c.sourceRow.assign(size_t(c.width + 1) * c.bytesPerPixel, 0);
    return placeAndWrite(c, box->left, box->bottom, int64_t{box->right} - box->left, int64_t{box->bottom} - box->top);
  } catch (const std::bad_alloc &) {
    writer->failed = true;
    return 0;
  }
}
