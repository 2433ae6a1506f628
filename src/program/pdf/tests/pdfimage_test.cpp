// Bitmaps handed to the PDF writer as the display library sends them, each
// written into a file of one page around it; poppler's tools list the
// images and draw them, qpdf checks the files, and the encoders' streams
// are decoded by OpenJPEG's and libjpeg's own tools; the samples are
// compared as poppler's pdfimages decodes them.

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/global.h"
#include "memoryfile_fixture.h"
#include "paint/paint.h"
#include "pdf/pdf.h"
#include "shell/shell.h"
#include "tests/fsd_fixture.h"
#include "tests/program_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool haveTools() {
  return std::system(
             "command -v pdfimages >/dev/null && command -v pdftoppm >/dev/null && "
             "command -v qpdf >/dev/null") == 0;
}

std::string readText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A P5 or P6 file's pixels.
Bytes pnmPixels(const std::string &path) {
  const std::string text = readText(path);
  std::istringstream in(text);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  const size_t at = static_cast<size_t>(in.tellg()) + 1;
  return at <= text.size() ? Bytes(text.begin() + static_cast<long>(at), text.end()) : Bytes{};
}

struct Image {
  uint16_t model, width, height, depth;
  bool alpha = false;
  uint16_t dpi = 72;
  Bytes pixels;  // the A form: alpha first
  Bytes palette = {};
};

class PDFImages : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    fresh();
  }
  // A new writer on a new file in the middle of a page of colour output,
  // with the export's defaults.
  void fresh() {
    pdf_cleanup(&writer_);
    writer_ = PDFWriter{};
    memory_ = std::make_unique<MemoryFile>();
    writer_.app = vlmApp;
    writer_.file = memory_->file();
    ASSERT_EQ(pdf_init(&writer_), 1);
    writer_.color = 1;
    writer_.compression = 1;
    writer_.picturecompression = PDFCOMPRESS_FLATE;
    writer_.picturequality = 25;
    writer_.downsamplelimit = 10000;
    writer_.downsampletarget = 3000;
    writer_.hascontent = true;
    pdf_writeline(&writer_, "%PDF-1.5");
  }
  void TearDown() override {
    for (TVD_Bitmap *bitmap : bitmaps_) TVD_FreeBitmap(bitmap);
    pdf_cleanup(&writer_);
    ProgramTest::TearDown();
  }

  // Sends the image as TVD_OutputRasterL does, at `scale` millionths.
  int16_t send(const Image &image, int32_t scale = 1000000, const Bytes &paint = {},
               const ModuleFunction *table = _bmmodfunctbl) {
    TVD_Bitmap *bitmap = TVD_CreateBitmap(vlmApp, image.model, image.width, image.height, image.depth, BMATTR_Alpha,
                                          image.alpha ? 1 : 0, BMATTR_XResolution, image.dpi, BMATTR_YResolution,
                                          image.dpi, BMATTR_PaletteCount, image.palette.size() / 3, MOD_BitmapPalette,
                                          image.palette.empty() ? nullptr : image.palette.data(), TAG_END);
    if (!bitmap) return -1;
    bitmaps_.push_back(bitmap);
    uint16_t bytes = 0, bits = 0, channels = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_BytesPerPixel, &bytes, BMATTR_BitsPerChannel, &bits, BMATTR_Channels, &channels,
                      TAG_END);
    Bytes row(size_t(image.width) * bytes);
    for (uint16_t y = 0; y < image.height; ++y) {
      std::copy_n(image.pixels.begin() + long(y) * long(row.size()), row.size(), row.begin());
      TVD_WriteBitmapRowA(bitmap, 0, y, image.width, row.data());
    }
    const int32_t longScale[2] = {scale, scale};
    const int32_t position[2] = {0, 0};
    // Poppler's page: the image's size at its resolution.
    width_ = int64_t{kInch} * image.width / image.dpi * scale / 1000000;
    height_ = int64_t{kInch} * image.height / image.dpi * scale / 1000000;
    writer_.pagerect = writer_.pagebox = {0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
    const std::vector<TagItem> tags = {
        {DRVTAG_Table, reinterpret_cast<uintptr_t>(table)},
        {DRVTAG_Bitmap, reinterpret_cast<uintptr_t>(bitmap)},
        {DRVTAG_LScale, reinterpret_cast<uintptr_t>(longScale)},
        {DRVTAG_Position, reinterpret_cast<uintptr_t>(position)},
        {BMATTR_ColorModel, image.model},
        {BMATTR_Width, image.width},
        {BMATTR_Height, image.height},
        {BMATTR_Depth, image.depth},
        {BMATTR_XResolution, image.dpi},
        {BMATTR_YResolution, image.dpi},
        {BMATTR_Alpha, image.alpha},
        {BMATTR_BytesPerPixel, bytes},
        {BMATTR_BitsPerChannel, bits},
        {BMATTR_Channels, channels},
        {BMATTR_PaletteCount, image.palette.size() / 3},
        {MOD_BitmapPalette, reinterpret_cast<uintptr_t>(image.palette.empty() ? nullptr : image.palette.data())},
        {paint.empty() ? TAG_IGNORE : DRVTAG_Data, reinterpret_cast<uintptr_t>(paint.data())},
        {paint.empty() ? TAG_IGNORE : DRVTAG_DataLength, paint.size()},
        {TAG_END, 0},
    };
    return pdf_outputfunc(nullptr, &writer_, TVD_CMD_SENDBITMAP, tags.data());
  }

  // The file of one page drawing what was sent; its path.
  std::string finish(const std::string &name) {
    PDFObjectRef *page = pdf_createobj(&writer_), *pages = pdf_createobj(&writer_);
    PDFObjectRef *contents = pdf_createobj(&writer_), *catalog = pdf_createobj(&writer_);
    char w[32], h[32];
    pdf_beginobj(&writer_, page, PDFOBJ_DICTIONARY);
    pdf_writeline(&writer_, "/Type /Page");
    pdf_writelinef(&writer_, "/Parent %u 0 R", pages->number);
    pdf_writelinef(&writer_, "/MediaBox [0 0 %s %s]", pdf_ctoa(w, int32_t(width_)), pdf_ctoa(h, int32_t(height_)));
    std::string resources = "/Resources << /XObject <<";
    for (PDFObjectRef *image : writer_.images)
      resources += " /I" + std::to_string(image->number) + " " + std::to_string(image->number) + " 0 R";
    resources += " >> /ExtGState <<";
    for (const PDFResource &state : writer_.fillstates)
      resources += " /Fs" + std::to_string(state.number) + " " + std::to_string(state.object->number) + " 0 R";
    resources += " >> >>";
    pdf_writeline(&writer_, resources.c_str());
    pdf_writelinef(&writer_, "/Contents %u 0 R", contents->number);
    pdf_endobj(&writer_, page, PDFOBJ_DICTIONARY);
    pdf_beginobj(&writer_, pages, PDFOBJ_DICTIONARY);
    pdf_writelinef(&writer_, "/Type /Pages /Count 1 /Kids [%u 0 R]", page->number);
    pdf_endobj(&writer_, pages, PDFOBJ_DICTIONARY);
    pdf_beginobj(&writer_, contents, PDFOBJ_DICTIONARY);
    pdf_endobj_stringstream(&writer_, contents, writer_.content.c_str());
    pdf_beginobj(&writer_, catalog, PDFOBJ_DICTIONARY);
    pdf_writelinef(&writer_, "/Type /Catalog /Pages %u 0 R", pages->number);
    pdf_endobj(&writer_, catalog, PDFOBJ_DICTIONARY);
    const uint32_t xref = TV_GetFilePos(writer_.file);
    pdf_writelinef(&writer_, "xref\r\n0 %u", writer_.counter + 1);
    pdf_writestring(&writer_, "0000000000 65535 f\r\n");
    for (const PDFObjectRef &object : writer_.objects) pdf_writestringf(&writer_, "%010u 00000 n\r\n", object.offset);
    pdf_writelinef(&writer_, "trailer\r\n<< /Size %u /Root %u 0 R >>", writer_.counter + 1, catalog->number);
    pdf_writelinef(&writer_, "startxref\r\n%u\r\n%%%%EOF", xref);
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary) << memory_->text();
    return file;
  }

  static std::string list(const std::string &file) {
    const std::string out = file + ".list";
    std::system(("pdfimages -list \"" + file + "\" > \"" + out + "\" 2>&1").c_str());
    return readText(out);
  }
  static bool checks(const std::string &file) {
    return std::system(("qpdf --check \"" + file + "\" >/dev/null 2>&1").c_str()) == 0;
  }
  // The first image's samples as poppler decodes them (pdfimages): grey
  // and RGB as they are, 1-bit images a byte a pixel, 0 for black.
  static Bytes drawn(const std::string &file, bool grey) {
    const std::string prefix = file + ".image";
    std::system(("pdfimages '" + file + "' '" + prefix + "' 2>/dev/null").c_str());
    for (const char *extension : {"-000.pbm", "-000.pgm", "-000.ppm"}) {
      const std::string text = readText(prefix + extension);
      if (text.empty()) continue;
      if (extension[6] != 'b') {
        Bytes pixels = pnmPixels(prefix + extension);
        // pdfimages writes grey images as PPM too.
        if (grey && extension[6] == 'p') {
          Bytes one;
          for (size_t i = 0; i < pixels.size(); i += 3) one.push_back(pixels[i]);
          return one;
        }
        return pixels;
      }
      std::istringstream in(text);
      std::string magic;
      int w = 0, h = 0;
      in >> magic >> w >> h;
      const size_t at = static_cast<size_t>(in.tellg()) + 1, stride = (size_t(w) + 7) / 8;
      Bytes pixels;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels.push_back(((uint8_t(text[at + y * stride + x / 8]) >> (7 - x % 8)) & 1) ? 0 : 255);
      return pixels;
    }
    return {};
  }

  PDFWriter writer_{};
  std::unique_ptr<MemoryFile> memory_;
  std::vector<TVD_Bitmap *> bitmaps_;
  int64_t width_ = 0, height_ = 0;
};

// Bitmap functions whose row reads fail from row `failingRow` on.
uint32_t failingRow = 0;
int32_t readRowUntilFailing(TVD_Bitmap *bitmap, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes) {
  return y >= failingRow ? 0 : Mread_bmrowa(bitmap, x, y, count, bytes);
}
const ModuleFunction failingRows[] = {
    {TVD_BMFUNC_GETATTR, reinterpret_cast<const void *>(Mget_bmattr)},
    {TVD_BMFUNC_READROWA, reinterpret_cast<const void *>(readRowUntilFailing)},
    {0, nullptr},
};

Bytes ramp(size_t n, uint32_t step = 1, uint32_t start = 0) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(start + i * step);
  return b;
}

// The columns "type width height color comp bpc enc" of pdfimages -list.
std::vector<std::string> rows(const std::string &listing) {
  std::vector<std::string> found;
  std::istringstream in(listing);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string page, num, type, w, h, color, comp, bpc, enc;
    words >> page >> num >> type >> w >> h >> color >> comp >> bpc >> enc;
    found.push_back(type + " " + w + " " + h + " " + color + " " + comp + " " + bpc + " " + enc);
  }
  return found;
}

TEST_F(PDFImages, ImagesAreWrittenInTheirSpaceAndDepth) {
  if (!haveTools()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  const Bytes rgb = ramp(8 * 6 * 3, 5);
  // 3.6 MB of samples, deflated in pieces past the first megabyte: bands
  // that repeat across the cuts, with noise.
  Bytes large(1200 * 1000 * 3);
  uint32_t seed = 99;
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = uint8_t((i % 3600) / 15 + ((seed = seed * 1103515245u + 12345u) >> 29));
  const struct Case {
    const char *name;
    Image image;
    bool grey = false;
    std::vector<std::string> listed;
    Bytes drawn = {};
  } cases[] = {
      {"72 dpi RGB, deflated", {TVD_BITMAP_RGB, 8, 6, 24, false, 72, rgb}, false, {"image 8 6 rgb 3 8 image"}, rgb},
      {"1-bit black and white: black is 0",
       {TVD_BITMAP_BW, 4, 2, 1, false, 72, {1, 0, 1, 0, 0, 0, 1, 1}},
       true,
       {"image 4 2 gray 1 1 image"},
       {0, 255, 0, 255, 255, 255, 0, 0}},
      {"palette black, white, 0x80: 8 bits",
       {TVD_BITMAP_PALETTE, 3, 1, 2, false, 72, {0, 1, 2}, {0, 0, 0, 255, 255, 255, 0x80, 0x80, 0x80}},
       false,
       {"image 3 1 rgb 3 8 image"},
       {0, 0, 0, 255, 255, 255, 0x80, 0x80, 0x80}},
      {"palette black, white, 0x55: 2 bits",
       {TVD_BITMAP_PALETTE, 3, 1, 2, false, 72, {0, 1, 2}, {0, 0, 0, 255, 255, 255, 0x55, 0x55, 0x55}},
       false,
       {"image 3 1 rgb 3 2 image"},
       {0, 0, 0, 255, 255, 255, 0x55, 0x55, 0x55}},
      {"large RGB, deflated in pieces",
       {TVD_BITMAP_RGB, 1200, 1000, 24, false, 300, large},
       false,
       {"image 1200 1000 rgb 3 8 image"},
       large},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ASSERT_EQ(send(c.image), 1);
    const std::string file = finish(std::string("image") + std::to_string(&c - cases) + ".pdf");
    EXPECT_TRUE(checks(file));
    EXPECT_EQ(rows(list(file)), c.listed);
    if (!c.drawn.empty()) {
      EXPECT_EQ(drawn(file, c.grey), c.drawn);
    }
  }
}

// The samples of an image object as qpdf decodes its stream (FlateDecode
// with its predictor, any armour before it); empty when qpdf cannot.
Bytes decodedSamples(const std::string &file, uint32_t object) {
  const std::string out = file + "." + std::to_string(object) + ".samples";
  const std::string command = "qpdf --show-object=" + std::to_string(object) + " --filtered-stream-data '" + file +
                              "' > '" + out + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  const std::string text = readText(out);
  return Bytes(text.begin(), text.end());
}

// The number after `key` in the dictionary of object `object`, 0 when none.
uint32_t referenceIn(const std::string &pdf, uint32_t object, const std::string &key) {
  const size_t start = pdf.find("\n" + std::to_string(object) + " 0 obj");
  if (start == std::string::npos) return 0;
  const size_t end = pdf.find(">>", start), at = pdf.find(key + " ", start);
  return at < end ? static_cast<uint32_t>(std::stoul(pdf.substr(at + key.size() + 1))) : 0;
}

// Deflated samples of 8 bits go through PNG's Paeth predictor, each row
// with its type byte, and read back as they were sent in every form the
// export writes: qpdf decodes each image's stream (and its soft mask's)
// to the samples, poppler draws the grey and RGB ones to them too, and
// qpdf --check passes. Packed samples of fewer bits go unpredicted.
TEST_F(PDFImages, DeflatedSamplesAreFilteredAndReadBackTheSame) {
  if (!haveTools()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  // Ramps and bands under noise: rows whose pixels differ by little and
  // by much, of widths past and short of the vector steps.
  const auto picture = [](uint16_t width, uint16_t height, int channels, uint32_t seed) {
    Bytes bytes;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        for (int k = 0; k < channels; ++k) {
          seed = seed * 1103515245u + 12345u;
          const uint32_t band = (x / 7 + y / 3) % 4 == 0 ? 250 : x * (k + 3) + y * 2;
          bytes.push_back(uint8_t(band + (seed >> 29)));
        }
    return bytes;
  };
  const auto channel = [](const Bytes &pixels, int channels, int from, int count) {
    Bytes out;
    for (size_t i = 0; i < pixels.size(); i += channels)
      out.insert(out.end(), pixels.begin() + long(i) + from, pixels.begin() + long(i) + from + count);
    return out;
  };
  const Bytes rgba = picture(45, 9, 4, 4);
  const Bytes large = picture(1100, 400, 3, 5);
  const Bytes grey = picture(37, 11, 1, 1);
  const Bytes rgb = picture(23, 7, 3, 2);
  const Bytes cmyk = picture(19, 6, 4, 3);
  const struct Case {
    const char *name;
    Image image;
    uint16_t encoding;
    const char *listed;  // the image's pdfimages -list row
    Bytes samples;       // what its stream decodes to
    Bytes mask = {};     // what its soft mask's stream decodes to
    bool predicted = true;
    bool drawnToo = false;  // poppler draws the samples as they are
  } cases[] = {
      {"grey",
       {TVD_BITMAP_GREY, 37, 11, 8, false, 72, grey},
       PDFENCODING_NONE,
       "image 37 11 gray 1 8 image",
       grey,
       {},
       true,
       true},
      {"RGB",
       {TVD_BITMAP_RGB, 23, 7, 24, false, 72, rgb},
       PDFENCODING_NONE,
       "image 23 7 rgb 3 8 image",
       rgb,
       {},
       true,
       true},
      {"CMYK", {TVD_BITMAP_CMYK, 19, 6, 32, false, 72, cmyk}, PDFENCODING_NONE, "image 19 6 cmyk 4 8 image", cmyk},
      {"RGB with alpha, its soft mask predicted too",
       {TVD_BITMAP_RGB, 45, 9, 24, true, 72, rgba},
       PDFENCODING_NONE,
       "image 45 9 rgb 3 8 image",
       channel(rgba, 4, 1, 3),
       channel(rgba, 4, 0, 1)},
      {"RGB armoured in base 85",
       {TVD_BITMAP_RGB, 23, 7, 24, false, 72, rgb},
       PDFENCODING_ASCII85,
       "image 23 7 rgb 3 8 image",
       rgb,
       {},
       true,
       true},
      {"RGB armoured in hexadecimal",
       {TVD_BITMAP_RGB, 23, 7, 24, false, 72, rgb},
       PDFENCODING_ASCIIHEX,
       "image 23 7 rgb 3 8 image",
       rgb},
      {"large RGB, in pieces",
       {TVD_BITMAP_RGB, 1100, 400, 24, false, 300, large},
       PDFENCODING_NONE,
       "image 1100 400 rgb 3 8 image",
       large,
       {},
       true,
       true},
      {"palette of 8 bits: RGB samples",
       {TVD_BITMAP_PALETTE, 3, 2, 2, false, 72, {0, 1, 2, 2, 1, 0}, {0, 0, 0, 255, 255, 255, 0x80, 0x80, 0x80}},
       PDFENCODING_NONE,
       "image 3 2 rgb 3 8 image",
       {0, 0, 0, 255, 255, 255, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 255, 255, 255, 0, 0, 0}},
      {"palette of 2 bits: packed, unpredicted",
       {TVD_BITMAP_PALETTE, 3, 1, 2, false, 72, {0, 1, 2}, {0, 0, 0, 255, 255, 255, 0x55, 0x55, 0x55}},
       PDFENCODING_NONE,
       "image 3 1 rgb 3 2 image",
       {0x03, 0xF5, 0x40},
       {},
       false},
      {"1 bit: packed, unpredicted",
       {TVD_BITMAP_BW, 4, 2, 1, false, 72, {1, 0, 1, 0, 0, 0, 1, 1}},
       PDFENCODING_NONE,
       "image 4 2 gray 1 1 image",
       {0x50, 0xC0},
       {},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    writer_.encoding = c.encoding;
    writer_.jpxtried = writer_.jpegtried = true;  // alpha deflated, with a soft mask
    ASSERT_EQ(send(c.image), 1);
    ASSERT_FALSE(writer_.images.empty());
    const uint32_t image = writer_.images[0]->number;
    const std::string file = finish(std::string("filtered") + std::to_string(&c - cases) + ".pdf");
    const std::string pdf = readText(file);
    EXPECT_TRUE(checks(file));
    const std::vector<std::string> listed = rows(list(file));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0], c.listed);
    EXPECT_EQ(pdf.find("/Predictor 14") != std::string::npos, c.predicted);
    EXPECT_EQ(decodedSamples(file, image), c.samples);
    if (!c.mask.empty()) {
      const uint32_t mask = referenceIn(pdf, image, "/SMask");
      ASSERT_NE(mask, 0u);
      EXPECT_EQ(decodedSamples(file, mask), c.mask);
    }
    if (c.drawnToo) {
      EXPECT_EQ(drawn(file, c.image.model == TVD_BITMAP_GREY), c.samples);
    }
  }
}

// The file an image makes is the same whether its stream was deflated on
// one core or on many: grey, RGB, CMYK, alpha (a soft mask of its own
// here, the encoders left out), one pixel, and samples past the size from
// which they go in pieces. Eight ZLib streams held open through the
// one-core export take every stream record kept from earlier streams, so
// that the export's own are made under the one core.
TEST_F(PDFImages, AnImageIsWrittenTheSameOnOneCoreAsOnMany) {
  if (!haveTools()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  const auto samples = [](size_t count, uint32_t seed) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
      bytes[i] = uint8_t((i % 2400) / 10 + ((seed = seed * 1103515245u + 12345u) >> 29));
    return bytes;
  };
  const struct Case {
    const char *name;
    Image image;
  } cases[] = {
      {"grey", {TVD_BITMAP_GREY, 1600, 1000, 8, false, 300, samples(1600 * 1000, 1)}},
      {"RGB", {TVD_BITMAP_RGB, 1000, 700, 24, false, 300, samples(1000 * 700 * 3, 2)}},
      {"CMYK", {TVD_BITMAP_CMYK, 800, 600, 32, false, 300, samples(800 * 600 * 4, 3)}},
      {"RGB with alpha", {TVD_BITMAP_RGB, 900, 600, 24, true, 300, samples(900 * 600 * 4, 4)}},
      {"one pixel", {TVD_BITMAP_RGB, 1, 1, 24, false, 72, {10, 20, 30}}},
      {"large RGB", {TVD_BITMAP_RGB, 2400, 1800, 24, false, 300, samples(2400 * 1800 * 3, 5)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    writer_.jpxtried = writer_.jpegtried = true;
    ASSERT_EQ(send(c.image), 1);
    const std::string many = readText(finish("many.pdf"));

    std::vector<MemoryFile> held(8);
    std::vector<FileHandle *> blockers;
    for (MemoryFile &target : held)
      blockers.push_back(TV_OpenStream(vlmApp, "ZLib", OSFILE_MODE_CREATE, target.file(), TAG_END));
    OneCore core;
    ASSERT_TRUE(core.pinned());
    fresh();
    writer_.jpxtried = writer_.jpegtried = true;
    const int16_t sent = send(c.image);
    const std::string file = finish("one.pdf");
    core.release();
    for (FileHandle *blocker : blockers)
      if (blocker) TV_CloseFile(blocker);
    ASSERT_EQ(sent, 1);
    EXPECT_TRUE(readText(file) == many) << "the file differs from the one made on every core";
    EXPECT_TRUE(checks(file));
  }
}

// A large image, its differenced samples deflated in pieces from their
// first byte on, written to a file that stops taking bytes at its start,
// 600 KB in, half-way or a hundred bytes before its end, or read from a
// bitmap whose rows fail from the first, the tenth, the 300th or the last
// on: the image answers failure and the writer is marked failed (the
// export then keeps the old file), never an image whose stream is cut
// short.
TEST_F(PDFImages, AFailedWriteOrRowInTheMiddleFailsTheExport) {
  Bytes large(1600 * 1000 * 3);
  uint32_t seed = 7;
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = uint8_t((i % 4800) / 19 + ((seed = seed * 1103515245u + 12345u) >> 29));
  const Image image{TVD_BITMAP_RGB, 1600, 1000, 24, false, 300, large};
  ASSERT_EQ(send(image), 1);
  const size_t whole = memory_->text().size();
  ASSERT_GT(whole, size_t{2} << 20) << "large enough for the failures to fall in many pieces";
  for (const size_t capacity : {size_t{200}, size_t{600} << 10, whole / 2, whole - 100}) {
    SCOPED_TRACE("a file of " + std::to_string(capacity) + " bytes");
    fresh();
    std::vector<uint8_t> block(capacity);
    FileHandle *small = TV_OpenMemoryFile(vlmApp, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, capacity, TAG_END);
    ASSERT_NE(small, nullptr);
    writer_.file = small;
    EXPECT_EQ(send(image), 0);
    EXPECT_TRUE(writer_.failed);
    writer_.file = memory_->file();
    TV_CloseFile(small);
  }
  for (const uint32_t row : {0u, 10u, 300u, 999u}) {
    SCOPED_TRACE("rows failing from " + std::to_string(row));
    fresh();
    failingRow = row;
    EXPECT_EQ(send(image, 1000000, {}, failingRows), 0);
    EXPECT_TRUE(writer_.failed);
    EXPECT_EQ(memory_->text().find("endstream"), std::string::npos) << "no image object is ended";
  }
}

TEST_F(PDFImages, GreyOutputColourisingAndResampling) {
  if (!haveTools()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  // CMYK in grey output: DeviceGray through CMYKtoGRAY.
  writer_.color = 0;
  ASSERT_EQ(send({TVD_BITMAP_CMYK, 2, 1, 32, false, 72, {0, 0, 0, 255, 0, 0, 0, 0}}), 1);
  std::string file = finish("cmyk.pdf");
  EXPECT_TRUE(checks(file));
  EXPECT_EQ(rows(list(file)), std::vector<std::string>{"image 2 1 gray 1 8 image"});
  EXPECT_EQ(drawn(file, true), (Bytes{0, 255}));

  // A grey image under a fill of full magenta in colour output: CMYK.
  fresh();
  FillStrokeEdit record = defaultRecord();
  record.filled = 1;
  record.fill.colors[0].model = FSMODEL_CMYK;
  record.fill.colors[0].flags = FSCOLOR_DEFINED;
  record.fill.colors[0].tint = 10000;
  record.fill.colors[0].definitiontint = 10000;
  record.fill.colors[0].values.components[0] = 0;
  record.fill.colors[0].values.components[1] = 10000;
  record.fill.colors[0].values.components[2] = 0;
  record.fill.colors[0].values.components[3] = 0;
  const uint16_t magenta[4] = {0, 10000, 0, 0};
  std::copy(magenta, magenta + 4, record.fill.colors[0].process);
  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildFillStrokeAttr(&record, &length);
  ASSERT_NE(bytes, nullptr);
  const Bytes paint(bytes, bytes + length);
  TV_MFree(bytes);
  ASSERT_EQ(send({TVD_BITMAP_GREY, 2, 1, 8, false, 72, {0, 255}}, 1000000, paint), 1);
  file = finish("magenta.pdf");
  EXPECT_TRUE(checks(file));
  EXPECT_EQ(rows(list(file)), std::vector<std::string>{"image 2 1 cmyk 4 8 image"});
  // The dark pixel takes the magenta (as poppler shows full magenta: no
  // green, much red and blue), the white one stays white.
  const Bytes shown = drawn(file, false);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[1], 0);
  EXPECT_GT(shown[0], 200);
  EXPECT_GT(shown[2], 100);
  EXPECT_EQ(Bytes(shown.begin() + 3, shown.end()), (Bytes{255, 255, 255}));

  // 12,000 dpi effective: resampled to 3,000.
  fresh();
  ASSERT_EQ(send({TVD_BITMAP_GREY, 40, 20, 8, false, 1200, ramp(800)}, 100000), 1);
  file = finish("fine.pdf");
  EXPECT_TRUE(checks(file));
  EXPECT_EQ(rows(list(file)), std::vector<std::string>{"image 10 5 gray 1 8 image"});
}

TEST_F(PDFImages, EncodersAndTheirFallback) {
  if (!haveTools()) GTEST_SKIP() << "poppler-utils or qpdf is not installed";
  const bool decoders = std::system("command -v opj_decompress >/dev/null && command -v djpeg >/dev/null") == 0;
  // Alpha: JPEG 2000 whatever the settings, the alpha in the stream.
  Bytes rgba;
  for (int i = 0; i < 6 * 4; ++i) {
    const Bytes pixel = {uint8_t(i * 10), uint8_t(i * 3), uint8_t(255 - i * 7), uint8_t(i * 9)};
    rgba.insert(rgba.end(), pixel.begin(), pixel.end());
  }
  ASSERT_EQ(send({TVD_BITMAP_RGB, 6, 4, 24, true, 72, rgba}), 1);
  std::string file = finish("alpha.pdf");
  EXPECT_TRUE(checks(file));
  EXPECT_NE(readText(file).find("/SMaskInData 1"), std::string::npos);
  EXPECT_EQ(rows(list(file)), std::vector<std::string>{"image 6 4 rgb 3 8 jpx"});
  if (decoders) {
    const std::string stem = path("alpha-image");
    const std::string command = "pdfimages -jp2 '" + file + "' '" + stem + "' && opj_decompress -i '" + stem +
                                "-000.jp2' -o '" + stem + ".pnm' >/dev/null 2>&1";
    std::system(command.c_str());
    const std::string pam = readText(stem + ".pnm");
    const size_t end = pam.find("ENDHDR\n");
    ASSERT_NE(end, std::string::npos);
    Bytes expected;
    for (size_t i = 0; i < rgba.size(); i += 4)
      expected.insert(expected.end(), {rgba[i + 1], rgba[i + 2], rgba[i + 3], rgba[i]});
    EXPECT_EQ(Bytes(pam.begin() + long(end + 7), pam.end()), expected);
  }

  // JPEG at quality 90: djpeg's pixels within 2 levels on average.
  fresh();
  writer_.picturecompression = PDFCOMPRESS_DCT;
  writer_.picturequality = 90;
  Bytes smooth;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) smooth.insert(smooth.end(), {uint8_t(x * 8), uint8_t(y * 8), uint8_t(128)});
  ASSERT_EQ(send({TVD_BITMAP_RGB, 16, 16, 24, false, 72, smooth}), 1);
  file = finish("jpeg.pdf");
  EXPECT_TRUE(checks(file));
  EXPECT_EQ(rows(list(file)), std::vector<std::string>{"image 16 16 rgb 3 8 jpeg"});
  if (decoders) {
    const std::string stem = path("jpeg-image");
    const std::string command =
        "pdfimages -j '" + file + "' '" + stem + "' && djpeg -pnm -outfile '" + stem + ".ppm' '" + stem + "-000.jpg'";
    std::system(command.c_str());
    const Bytes decoded = pnmPixels(stem + ".ppm");
    ASSERT_EQ(decoded.size(), smooth.size());
    double error = 0;
    for (size_t i = 0; i < smooth.size(); ++i) error += std::abs(int(decoded[i]) - int(smooth[i]));
    EXPECT_LT(error / double(smooth.size()), 2.0);
  }

  // Without the encoders: deflated, the alpha a soft mask of its own.
  fresh();
  writer_.jpxtried = writer_.jpegtried = true;
  ASSERT_EQ(send({TVD_BITMAP_RGB, 6, 4, 24, true, 72, rgba}), 1);
  file = finish("fallback.pdf");
  EXPECT_TRUE(checks(file));
  EXPECT_EQ(readText(file).find("/SMaskInData"), std::string::npos);
  EXPECT_EQ(rows(list(file)), (std::vector<std::string>{"image 6 4 rgb 3 8 image", "smask 6 4 gray 1 8 image"}));
}

}  // namespace
