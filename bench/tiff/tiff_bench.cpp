// The TIFF filter beside libtiff, in process on both sides, in one run:
//
//   decoding   20 files of 2400 by 1800 pixels (grey, grey with fine
//              detail, RGB, RGB with fine detail and 8-bit palette, each
//              uncompressed, PackBits, LZW and LZW with the predictor),
//              written by libtiff before the clock with 64 rows a strip, read
//              from the page cache: the filter through the module loader
//              into the bitmaps of a host of the benchmark's own (one byte
//              a channel, rows handed over packed), libtiff's
//              TIFFReadEncodedStrip with the same row copy into the same
//              bitmaps;
//   writing    the five images with LZW into files: the filter through the
//              same host, libtiff's TIFFWriteEncodedStrip of the same rows
//              a strip as the filter writes.
//
// Each round times both sides in turn, file set after file set; the figure
// is the median round, the ratio rows a second over libtiff's (goals: 1.2
// decoding, 1.0 writing). Both sides' bitmaps are compared once, before
// the rounds: a decoding that differs is reported and not timed.
//
//   bench_tiff [--rounds=N] [--outputs=FOLDER]
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bitmap_host.h"
#include "whole_process.h"

namespace talvenor::bench {
namespace {

constexpr uint32_t kWidth = 2400, kHeight = 1800, kRowsPerStrip = 64;

struct Source {
  const char *name;
  uint16_t model;  // TVD_BITMAP_GREY, _RGB or _PALETTE
  bool detailed;   // noise over the gradient: what compresses badly
};
constexpr Source kSources[] = {
    {"grey", TVD_BITMAP_GREY, false},     {"grey-detail", TVD_BITMAP_GREY, true}, {"rgb", TVD_BITMAP_RGB, false},
    {"rgb-detail", TVD_BITMAP_RGB, true}, {"palette", TVD_BITMAP_PALETTE, false},
};

struct Compression {
  const char *name;
  uint16_t scheme, predictor;
};
constexpr Compression kCompressions[] = {
    {"none", COMPRESSION_NONE, 1},
    {"packbits", COMPRESSION_PACKBITS, 1},
    {"lzw", COMPRESSION_LZW, 1},
    {"lzw-predictor", COMPRESSION_LZW, 2},
};

uint16_t channelsOf(uint16_t model) { return model == TVD_BITMAP_RGB ? 3 : 1; }

// Seeded pixels: smooth bands, and with detail a noise of a quarter of
// the range over them.
bitmaphost::Bitmap pixelsOf(const Source &source, uint32_t seed) {
  bitmaphost::Bitmap b;
  b.model = source.model;
  b.width = kWidth;
  b.height = kHeight;
  b.depth = static_cast<uint16_t>(8 * channelsOf(source.model));
  b.allocate();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-32, 32);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      for (uint16_t c = 0; c < channelsOf(source.model); ++c) {
        int v = source.model == TVD_BITMAP_PALETTE ? static_cast<int>((x / 40 + y / 30) % 256)
                                                   : static_cast<int>((x * (c + 1) / 10 + y / 8) % 256);
        if (source.detailed) v = std::clamp(v + noise(random), 0, 255);
        b.at(x, y)[c] = static_cast<uint8_t>(v);
      }
  if (source.model == TVD_BITMAP_PALETTE) {
    b.palette.resize(3 * 256);
    for (int i = 0; i < 256; ++i) {
      b.palette[3 * i] = static_cast<uint8_t>(i);
      b.palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
      b.palette[3 * i + 2] = static_cast<uint8_t>(i * 7);
    }
  }
  return b;
}

void setFields(TIFF *tiff, const bitmaphost::Bitmap &b, uint16_t scheme, uint16_t predictor, uint32_t rowsPerStrip) {
  const uint16_t channels = channelsOf(b.model);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t{b.width});
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t{b.height});
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t{8});
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, scheme);
  if (scheme == COMPRESSION_LZW) TIFFSetField(tiff, TIFFTAG_PREDICTOR, predictor);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 72.0f);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 72.0f);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (b.model == TVD_BITMAP_PALETTE) {
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    std::vector<uint16_t> r(256), g(256), bl(256);
    for (int i = 0; i < 256; ++i) {
      r[i] = static_cast<uint16_t>(b.palette[3 * i] * 257);
      g[i] = static_cast<uint16_t>(b.palette[3 * i + 1] * 257);
      bl[i] = static_cast<uint16_t>(b.palette[3 * i + 2] * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, r.data(), g.data(), bl.data());
  } else {
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, b.model == TVD_BITMAP_RGB ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  }
}

// libtiff writing the bitmap, a strip at a time; false when it failed.
bool libtiffWrite(const fs::path &file, const bitmaphost::Bitmap &b, uint16_t scheme, uint16_t predictor,
                  uint32_t rowsPerStrip) {
  TIFF *tiff = TIFFOpen(file.c_str(), "w");
  if (!tiff) return false;
  setFields(tiff, b, scheme, predictor, rowsPerStrip);
  const size_t rowBytes = size_t{b.width} * channelsOf(b.model);
  std::vector<uint8_t> strip(rowBytes * rowsPerStrip);
  bool ok = true;
  for (uint32_t y = 0, n = 0; ok && y < b.height; y += rowsPerStrip, ++n) {
    const uint32_t rows = std::min(rowsPerStrip, uint32_t{b.height} - y);
    // The predictor works on the strip in place: a copy is handed over.
    std::memcpy(strip.data(), b.pixels.data() + y * rowBytes, rows * rowBytes);
    ok = TIFFWriteEncodedStrip(tiff, n, strip.data(), static_cast<tmsize_t>(rows * rowBytes)) >= 0;
  }
  TIFFClose(tiff);
  return ok;
}

// libtiff reading a file into a new bitmap of the host's form: each strip
// decoded, its rows copied in.
bool libtiffRead(const fs::path &file, bitmaphost::Bitmap &b) {
  TIFFSetWarningHandler(nullptr);
  TIFF *tiff = TIFFOpen(file.c_str(), "r");
  if (!tiff) return false;
  uint32_t width = 0, height = 0, rowsPerStrip = 0;
  uint16_t channels = 1, photometric = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  b = {};
  b.model = photometric == PHOTOMETRIC_PALETTE ? TVD_BITMAP_PALETTE : channels == 3 ? TVD_BITMAP_RGB : TVD_BITMAP_GREY;
  b.width = static_cast<uint16_t>(width);
  b.height = static_cast<uint16_t>(height);
  b.depth = static_cast<uint16_t>(8 * channels);
  b.allocate();
  if (b.model == TVD_BITMAP_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
    TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &bl);
    b.palette.resize(3 * 256);
    for (int i = 0; r && i < 256; ++i) {
      b.palette[3 * i] = static_cast<uint8_t>(r[i] >> 8);
      b.palette[3 * i + 1] = static_cast<uint8_t>(g[i] >> 8);
      b.palette[3 * i + 2] = static_cast<uint8_t>(bl[i] >> 8);
    }
  }
  const size_t rowBytes = size_t{width} * channels;
  std::vector<uint8_t> strip(TIFFStripSize(tiff));
  bool ok = true;
  for (uint32_t n = 0, y = 0; ok && y < height; ++n, y += rowsPerStrip) {
    ok = TIFFReadEncodedStrip(tiff, n, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0;
    const uint32_t rows = std::min(rowsPerStrip, height - y);
    for (uint32_t r = 0; ok && r < rows; ++r) std::memcpy(b.at(0, y + r), strip.data() + r * rowBytes, rowBytes);
  }
  TIFFClose(tiff);
  return ok;
}

// The filter, opened once through the module loader from the run tree.
class Filter {
 public:
  explicit Filter(apphandle app)
      : app_(app), modules_(TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, "TIFF", TAG_END)) {}
  ~Filter() {
    if (modules_) TV_CloseModule(modules_);
  }
  Filter(const Filter &) = delete;
  Filter &operator=(const Filter &) = delete;
  bool ready() const { return modules_ != nullptr; }

  // The file read into a new bitmap of the host; null when it failed.
  bitmaphost::Bitmap *read(const fs::path &file) {
    FileHandle *in = TV_OpenFile(app_, file.c_str(), OSFILE_MODE_READ, TAG_END);
    if (!in) return nullptr;
    const uintptr_t answer =
        TV_DoModule(modules_, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, "TIFF", MODTAG_File, in,
                    MODTAG_HostFunctions, table_.data(), MODTAG_NoInteraction, 1, TAG_END);
    TV_CloseFile(in);
    return reinterpret_cast<bitmaphost::Bitmap *>(answer);
  }

  bool writeLzw(const fs::path &file, bitmaphost::Bitmap &b) {
    FileHandle *out = TV_OpenFile(app_, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!out) return false;
    const char *words[] = {"ExportGraphic", "COMPRESSION", "LZW"};
    const uintptr_t saved = TV_DoModule(modules_, MODCMD_Save, MODSUB_FILTER_BITMAP, &b, MODINFO_Name, "TIFF",
                                        MODTAG_File, out, MODTAG_HostFunctions, table_.data(), MODTAG_NoInteraction, 1,
                                        TAG_USER + 0x1E, 3, TAG_USER + 0x1F, words, TAG_END);
    TV_CloseFile(out);
    return saved != 0;
  }

  // The bitmaps the filter made, let go.
  void forget() { host_.made.clear(); }

 private:
  apphandle app_;
  List *modules_;
  bitmaphost::BitmapHost host_;
  std::vector<ModuleFunction> table_ = host_.table();
};

// Rows per strip as the filter writes them: 8128 bytes a strip at most,
// counted in half rows (the writer's rule), at least one row.
uint32_t filterRowsPerStrip(const bitmaphost::Bitmap &b) {
  const uint32_t half = std::max<uint32_t>(1, uint32_t{b.width} * channelsOf(b.model) / 2);
  return std::max<uint32_t>(1, 8128 / half);
}

struct Figures {
  std::vector<double> seconds;
  double median() const {
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[s.size() / 2];
  }
  void print(const char *what, double rows) const {
    if (seconds.empty()) return (void)std::printf("  %-26s not timed\n", what);
    const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
    std::printf("  %-26s median %8.4f s (%.4f to %.4f)  %10.0f rows/s\n", what, median(), *low, *high, rows / median());
  }
};

// Each compression's and each image's files: the medians of each file's
// times added up, both sides, and their ratio.
void printEach(const std::vector<Figures> &ours, const std::vector<Figures> &theirs) {
  const size_t kinds = std::size(kCompressions);
  const auto line = [&](const std::string &what, auto chosen) {
    double a = 0, b = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      if (chosen(i)) a += ours[i].median(), b += theirs[i].median();
    std::printf("    %-24s %8.4f s against %8.4f s: %.2f\n", what.c_str(), a, b, a > 0 ? b / a : 0);
  };
  for (size_t k = 0; k < kinds; ++k) line(kCompressions[k].name, [&](size_t i) { return i % kinds == k; });
  for (size_t n = 0; n < std::size(kSources); ++n) line(kSources[n].name, [&](size_t i) { return i / kinds == n; });
}

template <typename F>
double timed(F work) {
  const Clock::time_point start = Clock::now();
  work();
  return since(start);
}

}  // namespace
}  // namespace talvenor::bench

int main(int argc, char **argv) {
  using namespace talvenor::bench;
  int rounds = 5;
  fs::path root;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--outputs=", 10) == 0) root = fs::absolute(argv[i] + 10);
  }
  const bool keep = !root.empty();
  char pattern[] = "/tmp/talvenor-bench-tiff-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  fs::create_directories(root);
  BenchApp app("BenchTIFF");
  if (!app.get()) return std::fprintf(stderr, "no application record\n"), 1;
  Filter filter(app.get());
  if (!filter.ready()) return std::fprintf(stderr, "the TIFF filter is missing from the run tree\n"), 1;

  // The files, written by libtiff before the clock.
  std::vector<bitmaphost::Bitmap> images;
  std::vector<fs::path> files;
  for (const Source &source : kSources) {
    images.push_back(pixelsOf(source, static_cast<uint32_t>(images.size() + 1)));
    for (const Compression &c : kCompressions) {
      files.push_back(root / (std::string(source.name) + "-" + c.name + ".tif"));
      if (!libtiffWrite(files.back(), images.back(), c.scheme, c.predictor, kRowsPerStrip))
        return std::fprintf(stderr, "libtiff could not write %s\n", files.back().c_str()), 1;
    }
  }
  // Both sides' bitmaps compared once.
  size_t differing = 0;
  for (const fs::path &file : files) {
    bitmaphost::Bitmap theirs;
    const bitmaphost::Bitmap *ours = filter.read(file);
    if (!ours || !libtiffRead(file, theirs) || ours->pixels != theirs.pixels || ours->model != theirs.model) {
      std::printf("  %s: the filter's bitmap differs from libtiff's\n", file.filename().c_str());
      ++differing;
    }
    filter.forget();
  }
  const double rows = double{kHeight} * static_cast<double>(files.size());
  const double writtenRows = double{kHeight} * static_cast<double>(images.size());
  std::printf("tiff: %zu files of %u x %u pixels decoded, %zu written with LZW, %d rounds, load average %.1f\n",
              files.size(), kWidth, kHeight, images.size(), rounds, loadAverage());
  if (differing) return std::printf("  %zu files differ: not timed\n", differing), 1;

  Figures oursRead, theirsRead, oursWrite, theirsWrite;
  std::vector<Figures> oursEach(files.size()), theirsEach(files.size());
  for (int round = 0; round < rounds; ++round) {
    oursRead.seconds.push_back(timed([&] {
      for (size_t i = 0; i < files.size(); ++i)
        oursEach[i].seconds.push_back(timed([&] {
          filter.read(files[i]);
          filter.forget();
        }));
    }));
    theirsRead.seconds.push_back(timed([&] {
      for (size_t i = 0; i < files.size(); ++i)
        theirsEach[i].seconds.push_back(timed([&] {
          bitmaphost::Bitmap b;
          libtiffRead(files[i], b);
        }));
    }));
    bool written = true;
    oursWrite.seconds.push_back(timed([&] {
      for (size_t i = 0; i < images.size(); ++i)
        written = filter.writeLzw(root / ("ours-" + std::to_string(i) + ".tif"), images[i]) && written;
    }));
    theirsWrite.seconds.push_back(timed([&] {
      for (size_t i = 0; i < images.size(); ++i)
        written = libtiffWrite(root / ("libtiff-" + std::to_string(i) + ".tif"), images[i], COMPRESSION_LZW, 1,
                               filterRowsPerStrip(images[i])) &&
                  written;
    }));
    if (!written) return std::printf("  a write failed\n"), 1;
  }
  uintmax_t oursBytes = 0, theirsBytes = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    oursBytes += fs::file_size(root / ("ours-" + std::to_string(i) + ".tif"));
    theirsBytes += fs::file_size(root / ("libtiff-" + std::to_string(i) + ".tif"));
  }
  std::printf("decoding (in process, files in the page cache)\n");
  oursRead.print("TIFF filter", rows);
  theirsRead.print("libtiff 4", rows);
  std::printf("  %-26s %.2f (goal 1.2)\n", "rows/s over libtiff's", theirsRead.median() / oursRead.median());
  printEach(oursEach, theirsEach);
  std::printf("LZW writing (in process)\n");
  oursWrite.print("TIFF filter", writtenRows);
  theirsWrite.print("libtiff 4", writtenRows);
  std::printf("  %-26s %.2f (goal 1.0)\n", "rows/s over libtiff's", theirsWrite.median() / oursWrite.median());
  std::printf("  %-26s %ju bytes against libtiff's %ju\n", "written", oursBytes, theirsBytes);
  std::printf("load average at the end %.1f\n", loadAverage());
  if (!keep) fs::remove_all(root);
  return 0;
}
