// The GIF, BMP and PCX filters beside their peers, in one run:
//
//   GIF decoding   20 files of 2400 by 1800 pixels, 8 bits a pixel (ten
//                  images of smooth bands and of noisy detail, each plain
//                  and interlaced), written by giflib before the clock and
//                  read from the page cache: the filter through the module
//                  loader into the bitmaps of the TIFF tests' host, giflib's
//                  DGifSlurp (which puts interlaced rows in their places)
//                  with the same row copy into the same bitmaps (a row of
//                  words a pixel through the host's row function, as the
//                  filter hands them); in process;
//   GIF encoding   the ten images written as GIF: the filter through the
//                  same host, giflib's EGifPutLine of the same rows; in
//                  process;
//   BMP and PCX    files of 4000 by 3000 pixels, 8-bit palette and 24-bit
//   decoding       RGB, written by the filters before the clock: the filter
//                  in process as above, netpbm's bmptopnm and pcxtoppm and
//                  ImageMagick's convert to PPM on standard output (thrown
//                  away) as whole processes, each spawned alone (no shell,
//                  no fork).
//
// Each round times every side in turn (the GIF sides in the other order
// every second round); the figures are the median rounds,
// the ratios pixels (GIF) or file bytes (BMP, PCX) a second over the
// peer's. Both GIF sides' bitmaps are compared before the rounds. Beside
// each BMP and PCX side go the page faults of a read (the filter's in this
// process, the peer's in its whole process): a new bitmap's fresh pages
// cost more than its decoding. After each round's last peer the host makes
// a new 24-bit bitmap of the same size, writes it and frees it, timed
// alone: the fresh memory a 24-bit read pays before any decoding.
//
//   bench_bitmapformats [--rounds=N] [--outputs=FOLDER] [--gif-only | --no-gif]
//                       [--warm-heap]
//
// --gif-only times the GIF sides alone (BMP and PCX are left out), --no-gif
// the BMP and PCX sides alone. --warm-heap keeps freed memory in the
// process's heap, however large (no separate mappings, no trim), so that a
// new bitmap reuses the last one's pages, cleared by calloc: what the
// program's bitmaps do once its heap keeps what it frees (after it freed a
// block of 18 MB or more, or with live memory above the bitmap). Without it
// each new bitmap takes fresh pages, as the program's do in a heap that
// gives freed memory back.
// --outputs keeps every file of the run in FOLDER (the filter's GIF files
// are ours<i>.gif), so that two builds' files can be compared.
#include <gif_lib.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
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

constexpr uint32_t kGifWidth = 2400, kGifHeight = 1800, kWidth = 4000, kHeight = 3000;

template <typename F>
double timed(F work) {
  const Clock::time_point start = Clock::now();
  work();
  return since(start);
}

double median(std::vector<double> s) {
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[s.size() / 2];
}

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Seeded 8-bit images: bands, or bands under noise.
bitmaphost::Bitmap paletteImage(uint32_t width, uint32_t height, uint32_t seed, bool detailed) {
  bitmaphost::Bitmap b;
  b.model = TVD_BITMAP_PALETTE;
  b.depth = 8;
  b.width = static_cast<uint16_t>(width);
  b.height = static_cast<uint16_t>(height);
  b.allocate();
  std::mt19937 random(seed);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t v = (x / (30 + seed) + y / 25) % 256;
      if (detailed) v = (v + random() % 16) % 256;
      b.at(x, y)[0] = static_cast<uint8_t>(v);
    }
  b.palette.resize(768);
  for (int i = 0; i < 256; ++i) {
    b.palette[3 * i] = static_cast<uint8_t>(i);
    b.palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
    b.palette[3 * i + 2] = static_cast<uint8_t>(i * 7 + seed);
  }
  return b;
}

bitmaphost::Bitmap rgbImage(uint32_t width, uint32_t height) {
  bitmaphost::Bitmap b;
  b.model = TVD_BITMAP_RGB;
  b.depth = 24;
  b.width = static_cast<uint16_t>(width);
  b.height = static_cast<uint16_t>(height);
  b.allocate();
  std::mt19937 random(5);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t *p = b.at(x, y);
      p[0] = static_cast<uint8_t>(x / 16);
      p[1] = static_cast<uint8_t>(y / 12);
      p[2] = static_cast<uint8_t>((x + y) / 28 + random() % 4);
    }
  return b;
}

// giflib writing the image with EGifPutLine, plain or interlaced.
bool giflibWrite(const fs::path &file, const bitmaphost::Bitmap &b, bool interlaced) {
  int error = 0;
  GifFileType *gif = EGifOpenFileName(file.c_str(), false, &error);
  if (!gif) return false;
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) colours[i] = {b.palette[3 * i], b.palette[3 * i + 1], b.palette[3 * i + 2]};
  ColorMapObject *map = GifMakeMapObject(256, colours.data());
  bool ok = EGifPutScreenDesc(gif, b.width, b.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, b.width, b.height, interlaced, nullptr) == GIF_OK;
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  std::vector<GifPixelType> row(b.width);
  const auto put = [&](int y) {
    std::memcpy(row.data(), b.pixels.data() + size_t(y) * b.width, b.width);
    ok = ok && EGifPutLine(gif, row.data(), b.width) == GIF_OK;
  };
  if (interlaced) {
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < b.height; y += kStep[pass]) put(y);
  } else {
    for (int y = 0; y < b.height; ++y) put(y);
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// giflib reading the first image into a bitmap of the host's form.
bool giflibRead(const fs::path &file, bitmaphost::Bitmap &b) {
  int error = 0;
  GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
  if (!gif) return false;
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok) {
    const SavedImage &image = gif->SavedImages[0];
    const GifImageDesc &d = image.ImageDesc;
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    b = {};
    b.model = TVD_BITMAP_PALETTE;
    b.width = static_cast<uint16_t>(d.Width);
    b.height = static_cast<uint16_t>(d.Height);
    b.depth = 8;
    b.allocate();
    b.palette.assign(768, 0);
    for (int i = 0; map && i < map->ColorCount; ++i) {
      b.palette[3 * i] = map->Colors[i].Red;
      b.palette[3 * i + 1] = map->Colors[i].Green;
      b.palette[3 * i + 2] = map->Colors[i].Blue;
    }
    // DGifSlurp puts interlaced rows in their places itself; each row goes
    // to the host as the filter hands it, a word a pixel.
    std::vector<uint32_t> words(d.Width);
    for (int y = 0; y < d.Height; ++y) {
      const GifByteType *row = image.RasterBits + size_t(y) * d.Width;
      for (int x = 0; x < d.Width; ++x) words[x] = row[x];
      bitmaphost::writeRow(&b, 0, static_cast<uint32_t>(y), static_cast<uint32_t>(d.Width), words.data());
    }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

// A new 24-bit bitmap of the large files' size made by the host, every
// byte written once and freed, as a read's bitmap is: what its fresh memory
// costs before any decoding. On this machine's virtual machine a 2 MB block
// freed is handed back to the hypervisor at once, and a new bitmap's huge
// pages are supplied again on first touch, which may cost more than the
// whole decoding; this line shows how much in the same rounds.
double freshBitmap(long &faults) {
  const long before = minorFaults();
  const double seconds = timed([] {
    bitmaphost::Bitmap b;
    b.width = static_cast<uint16_t>(kWidth);
    b.height = static_cast<uint16_t>(kHeight);
    b.allocate();
    std::memset(b.pixels.data(), 1, b.pixels.size());
  });
  faults = minorFaults() - before;
  return seconds;
}

// A filter, opened once through the module loader from the run tree.
class Filter {
 public:
  Filter(apphandle app, const char *name)
      : app_(app),
        name_(name),
        modules_(TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, name, TAG_END)) {}
  ~Filter() {
    if (modules_) TV_CloseModule(modules_);
  }
  Filter(const Filter &) = delete;
  Filter &operator=(const Filter &) = delete;
  bool ready() const { return modules_ != nullptr; }

  // The host's functions keep their bitmaps in the host made last: each
  // call points them at this filter's own, so that forget() frees what the
  // call made.
  bitmaphost::Bitmap *read(const fs::path &file) {
    bitmaphost::current = &host_;
    FileHandle *in = TV_OpenFile(app_, file.c_str(), OSFILE_MODE_READ, TAG_END);
    if (!in) return nullptr;
    const uintptr_t answer =
        TV_DoModule(modules_, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, name_, MODTAG_File, in,
                    MODTAG_HostFunctions, table_.data(), MODTAG_NoInteraction, 1, TAG_END);
    TV_CloseFile(in);
    return reinterpret_cast<bitmaphost::Bitmap *>(answer);
  }
  bool write(const fs::path &file, bitmaphost::Bitmap &b) {
    bitmaphost::current = &host_;
    FileHandle *out = TV_OpenFile(app_, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!out) return false;
    const uintptr_t saved =
        TV_DoModule(modules_, MODCMD_Save, MODSUB_FILTER_BITMAP, &b, MODINFO_Name, name_, MODTAG_File, out,
                    MODTAG_HostFunctions, table_.data(), MODTAG_NoInteraction, 1, TAG_END);
    TV_CloseFile(out);
    return saved != 0;
  }
  void forget() { host_.made.clear(); }

 private:
  apphandle app_;
  const char *name_;
  List *modules_;
  bitmaphost::BitmapHost host_;
  std::vector<ModuleFunction> table_ = host_.table();
};

void line(const char *what, const std::vector<double> &seconds, double amount, const char *unit,
          const std::vector<double> &faults = {}) {
  if (seconds.empty()) return (void)std::printf("  %-34s not timed\n", what);
  const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
  std::printf("  %-34s median %8.4f s (%.4f to %.4f)  %8.1f M%s/s", what, median(seconds), *low, *high,
              amount / median(seconds) / 1e6, unit);
  if (!faults.empty()) std::printf("  %6.0f page faults", median(faults));
  std::printf("\n");
}

}  // namespace
}  // namespace talvenor::bench

int main(int argc, char **argv) {
  using namespace talvenor::bench;
  int rounds = 3;
  fs::path root;
  bool gifOnly = false, noGif = false, warmHeap = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gif-only") == 0) gifOnly = true;
    if (std::strcmp(argv[i], "--no-gif") == 0) noGif = true;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--outputs=", 10) == 0) root = fs::absolute(argv[i] + 10);
    if (std::strcmp(argv[i], "--warm-heap") == 0) {
      warmHeap = true;
      mallopt(M_MMAP_MAX, 0);
      mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
  }
  const bool keep = !root.empty();
  char pattern[] = "/tmp/talvenor-bench-bitmapformats-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  fs::create_directories(root);
  BenchApp app("BenchBitmapFormats");
  if (!app.get()) return std::fprintf(stderr, "no application record\n"), 1;
  Filter gif(app.get(), "GIF"), bmp(app.get(), "BMP"), pcx(app.get(), "PCX");
  if (!gif.ready() || !bmp.ready() || !pcx.ready())
    return std::fprintf(stderr, "a filter is missing from the run tree\n"), 1;

  // GIF: ten images, each written plain and interlaced by giflib.
  std::vector<bitmaphost::Bitmap> images;
  std::vector<fs::path> gifs;
  for (uint32_t i = 0; i < (noGif ? 0 : 10); ++i) {
    images.push_back(paletteImage(kGifWidth, kGifHeight, i + 1, i % 2 == 1));
    for (bool interlaced : {false, true}) {
      gifs.push_back(root / ("image" + std::to_string(i) + (interlaced ? "-interlaced" : "") + ".gif"));
      if (!giflibWrite(gifs.back(), images.back(), interlaced))
        return std::fprintf(stderr, "giflib could not write %s\n", gifs.back().c_str()), 1;
    }
  }
  for (const fs::path &file : gifs) {
    bitmaphost::Bitmap theirs;
    const bitmaphost::Bitmap *ours = gif.read(file);
    if (!ours || !giflibRead(file, theirs) || ours->pixels != theirs.pixels)
      return std::printf("  %s: the filter's bitmap differs from giflib's: not timed\n", file.filename().c_str()), 1;
    gif.forget();
  }
  // BMP and PCX: 8-bit and 24-bit files written by the filters.
  bitmaphost::Bitmap big8 = paletteImage(kWidth, kHeight, 3, true), big24 = rgbImage(kWidth, kHeight);
  struct Big {
    const char *name;
    Filter *filter;
    fs::path file;
    const char *netpbm;
  };
  std::vector<Big> bigs = {{"BMP 8-bit", &bmp, root / "big8.bmp", "bmptopnm"},
                           {"BMP 24-bit", &bmp, root / "big24.bmp", "bmptopnm"},
                           {"PCX 8-bit", &pcx, root / "big8.pcx", "pcxtoppm"},
                           {"PCX 24-bit", &pcx, root / "big24.pcx", "pcxtoppm"}};
  for (Big &big : bigs)
    if (!big.filter->write(big.file, std::strstr(big.name, "24") ? big24 : big8))
      return std::fprintf(stderr, "could not write %s\n", big.file.c_str()), 1;
  const bool peers = installed("bmptopnm") && installed("pcxtoppm") && installed("convert");

  std::printf(
      "bitmapformats: %zu GIF files of %u x %u pixels, 4 BMP and PCX files of %u x %u, %d rounds%s, load "
      "average %.1f\n",
      gifs.size(), kGifWidth, kGifHeight, kWidth, kHeight, rounds, warmHeap ? ", freed memory kept in the heap" : "",
      loadAverage());
  std::vector<double> oursDecode, theirsDecode, oursEncode, theirsEncode;
  std::vector<std::vector<double>> bigOurs(bigs.size()), bigNetpbm(bigs.size()), bigMagick(bigs.size());
  std::vector<std::vector<double>> oursFaults(bigs.size()), netpbmFaults(bigs.size()), magickFaults(bigs.size());
  std::vector<double> fresh, freshFaults;
  for (int round = 0; round < rounds; ++round) {
    // The sides take turns at going first, so that neither always starts
    // where the peers' processes of the round before left the machine.
    const auto ourDecoding = [&] {
      oursDecode.push_back(timed([&] {
        for (const fs::path &file : gifs) {
          gif.read(file);
          gif.forget();
        }
      }));
    };
    const auto theirDecoding = [&] {
      theirsDecode.push_back(timed([&] {
        for (const fs::path &file : gifs) {
          bitmaphost::Bitmap b;
          giflibRead(file, b);
        }
      }));
    };
    bool written = true;
    const auto ourEncoding = [&] {
      oursEncode.push_back(timed([&] {
        for (size_t i = 0; i < images.size(); ++i)
          written = gif.write(root / ("ours" + std::to_string(i) + ".gif"), images[i]) && written;
      }));
    };
    const auto theirEncoding = [&] {
      theirsEncode.push_back(timed([&] {
        for (size_t i = 0; i < images.size(); ++i)
          written = giflibWrite(root / ("giflib" + std::to_string(i) + ".gif"), images[i], false) && written;
      }));
    };
    if (!noGif && round % 2) {
      theirDecoding();
      ourDecoding();
      theirEncoding();
      ourEncoding();
    } else if (!noGif) {
      ourDecoding();
      theirDecoding();
      ourEncoding();
      theirEncoding();
    }
    if (!written) return std::printf("  a GIF write failed\n"), 1;
    for (size_t i = 0; i < (gifOnly ? 0 : bigs.size()); ++i) {
      const long faults = minorFaults();
      bigOurs[i].push_back(timed([&] {
        bigs[i].filter->read(bigs[i].file);
        bigs[i].filter->forget();
      }));
      oursFaults[i].push_back(static_cast<double>(minorFaults() - faults));
      if (!peers) continue;
      // Each peer started itself, its output thrown away: a shell and a
      // timer process between would add two program starts to its time.
      // Spawned, not forked: a fork's copy of this process's page tables
      // would count as the peer's, and the filter's next bitmap would pay
      // a fault for each page of the heap it reuses.
      if (auto done = spawnDirect(root, {bigs[i].netpbm, bigs[i].file.string()}, "/dev/null")) {
        bigNetpbm[i].push_back(done->seconds);
        netpbmFaults[i].push_back(static_cast<double>(done->minorFaults));
      }
      if (auto done = spawnDirect(root, {"convert", bigs[i].file.string(), "ppm:-"}, "/dev/null")) {
        bigMagick[i].push_back(done->seconds);
        magickFaults[i].push_back(static_cast<double>(done->minorFaults));
      }
    }
    // After the round's last peer, as the next round's first 24-bit read
    // comes after peers: nothing of this process's follows it at once.
    if (!gifOnly) {
      long faults = 0;
      fresh.push_back(freshBitmap(faults));
      freshFaults.push_back(static_cast<double>(faults));
    }
  }
  const double gifPixels = double{kGifWidth} * kGifHeight * static_cast<double>(gifs.size());
  const double encodedPixels = double{kGifWidth} * kGifHeight * static_cast<double>(images.size());
  if (!noGif) {
    std::printf("GIF decoding (in process, files in the page cache)\n");
    line("GIF filter", oursDecode, gifPixels, "pixels");
    line("giflib 5 (DGifSlurp)", theirsDecode, gifPixels, "pixels");
    std::printf("  %-34s %.2f (goal 1.2)\n", "pixels/s over giflib's", median(theirsDecode) / median(oursDecode));
    std::printf("GIF encoding (in process)\n");
    line("GIF filter", oursEncode, encodedPixels, "pixels");
    line("giflib 5 (EGifPutLine)", theirsEncode, encodedPixels, "pixels");
    std::printf("  %-34s %.2f (goal 1.0)\n", "pixels/s over giflib's", median(theirsEncode) / median(oursEncode));
    uintmax_t oursBytes = 0, theirsBytes = 0;
    for (size_t i = 0; i < images.size(); ++i) {
      oursBytes += fs::file_size(root / ("ours" + std::to_string(i) + ".gif"));
      theirsBytes += fs::file_size(root / ("giflib" + std::to_string(i) + ".gif"));
    }
    std::printf("  %-34s %ju bytes against giflib's %ju\n", "written", oursBytes, theirsBytes);
  }
  std::printf("BMP and PCX decoding (the filters in process; the peers as processes, PPM thrown away)\n");
  for (size_t i = 0; i < bigs.size(); ++i) {
    const double bytes = static_cast<double>(fs::file_size(bigs[i].file));
    std::printf(" %s, %.0f bytes\n", bigs[i].name, bytes);
    line("filter", bigOurs[i], bytes, "B", oursFaults[i]);
    line(bigs[i].netpbm, bigNetpbm[i], bytes, "B", netpbmFaults[i]);
    line("convert ... ppm:-", bigMagick[i], bytes, "B", magickFaults[i]);
    if (!bigNetpbm[i].empty())
      std::printf("  %-34s %.2f over %s's, %.2f over ImageMagick's (goal 2)\n", "bytes/s",
                  median(bigNetpbm[i]) / median(bigOurs[i]), bigs[i].netpbm, median(bigMagick[i]) / median(bigOurs[i]));
  }
  if (!gifOnly) {
    std::printf(" a new 24-bit bitmap alone (made by the host, written once, freed; after the peers)\n");
    line("memory", fresh, double{kWidth} * kHeight * 3, "B", freshFaults);
  }
  std::printf("load average at the end %.1f\n", loadAverage());
  if (!keep) fs::remove_all(root);
  return 0;
}
