// The iff-ilbm filter beside netpbm, in one run:
//
//   decoding   two ILBM files of 2400 by 1800 pixels, ByteRun1-packed,
//              written by ppmtoilbm before the clock and read from the page
//              cache: 8 planes with a colour map (a 256-colour image of
//              bands under noise) and 24 planes (an RGB image of ramps
//              under noise). The filter in process through the module
//              loader into the display library's bitmaps (rows handed over
//              packed), the bitmap freed after each file; ilbmtoppm as a
//              whole process, its PPM thrown away;
//   writing    the filter writing the decoded bitmaps as ILBM files, in
//              process; ppmtoilbm writing the same pictures from PPM files
//              (-maxplanes 8 and -24force) as a whole process, its ILBM
//              thrown away.
//
// Each round times every side in turn, the filter first in even rounds;
// the figures are the median rounds, the ratios the peer's time over the
// filter's on the same picture (bytes a second of the same file, or of
// the same picture written; goal 3 both ways). Before the rounds the
// filter's pixels are compared with ilbmtoppm's, and the filter's files
// are read back by ilbmtoppm to the same pixels; a difference is reported
// and nothing is timed. The start of ilbmtoppm on a 16 by 16 file gives
// the share of process start in the peer's time.
//
//   bench_ilbm [--rounds=N] [--outputs=FOLDER] [--warm-heap]
//
// --warm-heap keeps the memory of freed bitmaps in the process (no trim,
// no separate mappings), as a long-running program's heap is: a decoding
// then pays no page faults for its new bitmap.
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "bench_app.h"
#include "whole_process.h"

namespace talvenor::bench {
namespace {

constexpr uint32_t kWidth = 2400, kHeight = 1800;
using Bytes = std::vector<uint8_t>;

apphandle hostApp = nullptr;

// The host's bitmap functions: the display library's own table, with a new
// and a free of the display library's bitmaps.
void *newBitmap(void *, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  const TagItem *model = OS_FindTagItem(BMATTR_ColorModel, tags);
  return TVD_CreateBitmapA(hostApp, model ? static_cast<uint32_t>(model->ti_Data) : TVD_BITMAP_RGB, width, height,
                           depth, tags);
}
int32_t freeBitmap(void *bitmap) {
  TVD_FreeBitmap(static_cast<TVD_Bitmap *>(bitmap));
  return 1;
}
std::vector<ModuleFunction> hostTable() {
  std::vector<ModuleFunction> table;
  for (const ModuleFunction *f = _bmmodfunctbl; f->mf_ID; ++f) table.push_back(*f);
  table.push_back({53, reinterpret_cast<const void *>(&newBitmap)});
  table.push_back({54, reinterpret_cast<const void *>(&freeBitmap)});
  table.push_back({0, nullptr});
  return table;
}

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The wall time of the work, and its processor time into `cpu`.
template <typename F>
double timed(F work, std::vector<double> &cpu) {
  const double before = processorSeconds();
  const Clock::time_point start = Clock::now();
  work();
  const double wall = since(start);
  cpu.push_back(processorSeconds() - before);
  return wall;
}

double median(std::vector<double> s) {
  std::sort(s.begin(), s.end());
  return s.empty() ? 0 : s[s.size() / 2];
}

Bytes readFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pictures as PPM files: RGB triples of 256 colours, or of ramps.
Bytes picture(bool palette) {
  Bytes rgb(size_t{kWidth} * kHeight * 3);
  std::mt19937 random(palette ? 3 : 5);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t *p = rgb.data() + (size_t{y} * kWidth + x) * 3;
      if (palette) {
        const uint32_t i = ((x / 33 + y / 25) + random() % 16) % 256;
        p[0] = static_cast<uint8_t>(i);
        p[1] = static_cast<uint8_t>(255 - i);
        p[2] = static_cast<uint8_t>(i * 7 + 3);
      } else {
        p[0] = static_cast<uint8_t>(x / 10);
        p[1] = static_cast<uint8_t>(y / 8);
        p[2] = static_cast<uint8_t>((x + y) / 17 + random() % 4);
      }
    }
  return rgb;
}

bool writePpm(const fs::path &path, const Bytes &rgb, uint32_t width, uint32_t height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  out.write(reinterpret_cast<const char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  return static_cast<bool>(out);
}

// The pixels of a P6 file of maxval 255.
Bytes ppmPixels(const Bytes &data) {
  size_t at = 0;
  for (int fields = 0; fields < 4 && at < data.size(); ++fields) {
    while (at < data.size() && !std::isspace(data[at])) ++at;
    ++at;
  }
  return at <= data.size() ? Bytes(data.begin() + static_cast<std::ptrdiff_t>(at), data.end()) : Bytes{};
}

// A bitmap's pixels as RGB triples.
Bytes rgbOf(TVD_Bitmap *bitmap) {
  uint16_t model = 0, width = 0, height = 0, bytes = 0;
  TVD_GetBitmapAttr(bitmap, BMATTR_ColorModel, &model, BMATTR_Width, &width, BMATTR_Height, &height,
                    BMATTR_BytesPerPixel, &bytes, TAG_END);
  uint8_t palette[768] = {};
  if (model == TVD_BITMAP_PALETTE) TVD_GetBitmapAttr(bitmap, MOD_BitmapPalette, palette, TAG_END);
  Bytes row(size_t{width} * bytes), out;
  out.reserve(size_t{width} * height * 3);
  for (uint16_t y = 0; y < height; ++y) {
    TVD_ReadBitmapRowA(bitmap, 0, y, width, row.data());
    for (uint16_t x = 0; x < width; ++x) {
      const uint8_t *p = row.data() + size_t{x} * bytes;
      if (model == TVD_BITMAP_PALETTE)
        out.insert(out.end(), palette + 3 * p[0], palette + 3 * p[0] + 3);
      else
        out.insert(out.end(), p, p + 3);
    }
  }
  return out;
}

// What the host's part of a decoding costs alone: a bitmap of the
// decoded one's form made, every row written from one buffer, and freed.
void hostAlone(TVD_Bitmap *like) {
  uint16_t model = 0, width = 0, height = 0, depth = 0, bytes = 0;
  TVD_GetBitmapAttr(like, BMATTR_ColorModel, &model, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_Depth, &depth,
                    BMATTR_BytesPerPixel, &bytes, TAG_END);
  TVD_Bitmap *bitmap = TVD_CreateBitmap(hostApp, model, width, height, depth, TAG_END);
  Bytes row(size_t{width} * bytes, 0x5A);
  for (uint16_t y = 0; y < height; ++y) TVD_WriteBitmapRowA(bitmap, 0, y, width, row.data());
  TVD_FreeBitmap(bitmap);
}

class Filter {
 public:
  explicit Filter(apphandle app)
      : app_(app),
        modules_(TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, "iff-ilbm", TAG_END)) {}
  ~Filter() {
    if (modules_) TV_CloseModule(modules_);
  }
  Filter(const Filter &) = delete;
  Filter &operator=(const Filter &) = delete;
  bool ready() const { return modules_ != nullptr; }
  TVD_Bitmap *read(const fs::path &file) {
    FileHandle *in = TV_OpenFile(app_, file.c_str(), OSFILE_MODE_READ, TAG_END);
    if (!in) return nullptr;
    const uintptr_t answer =
        TV_DoModule(modules_, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, "iff-ilbm", MODTAG_File, in,
                    MODTAG_HostFunctions, table_.data(), MODTAG_NoInteraction, 1, TAG_END);
    TV_CloseFile(in);
    return reinterpret_cast<TVD_Bitmap *>(answer);
  }
  bool write(const fs::path &file, TVD_Bitmap *bitmap) {
    FileHandle *out = TV_OpenFile(app_, file.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!out) return false;
    const uintptr_t saved =
        TV_DoModule(modules_, MODCMD_Save, MODSUB_FILTER_BITMAP, bitmap, MODINFO_Name, "iff-ilbm", MODTAG_File, out,
                    MODTAG_HostFunctions, table_.data(), MODTAG_NoInteraction, 1, TAG_END);
    TV_CloseFile(out);
    return saved != 0;
  }

 private:
  apphandle app_;
  List *modules_;
  std::vector<ModuleFunction> table_ = hostTable();
};

// Runs a command line through the shell in a folder, its output thrown
// away, as a process spawned without a copy of this one's page tables: a
// forked child would leave every page of this process's heap to be copied
// again on its next write, which the filter's next bitmap would pay for.
std::optional<Finished> runSpawned(const fs::path &folder, const std::string &line) {
  const std::string full = "cd '" + folder.string() + "' && exec " + line + " >/dev/null 2>&1";
  const char *argv[] = {"sh", "-c", full.c_str(), nullptr};
  std::fflush(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t child = -1;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0)
    return std::nullopt;
  return finished(child, start);
}

// Runs a command line in a folder, untimed, its standard output into `to`.
bool runInto(const fs::path &folder, const std::string &line, const fs::path &to) {
  const std::string full = "cd '" + folder.string() + "' && " + line + " >'" + to.string() + "' 2>/dev/null";
  return std::system(full.c_str()) == 0;
}

void line(const char *what, const std::vector<double> &seconds, double bytes) {
  if (seconds.empty()) return (void)std::printf("  %-30s not timed\n", what);
  const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
  std::printf("  %-30s median %8.4f s (%.4f to %.4f)  %8.1f MB/s\n", what, median(seconds), *low, *high,
              bytes / median(seconds) / 1e6);
}

}  // namespace
}  // namespace talvenor::bench

int main(int argc, char **argv) {
  using namespace talvenor::bench;
  int rounds = 3;
  fs::path root;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--outputs=", 10) == 0) root = fs::absolute(argv[i] + 10);
    if (std::strcmp(argv[i], "--warm-heap") == 0) {
      mallopt(M_TRIM_THRESHOLD, 1 << 30);
      mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
    }
  }
  const bool keep = !root.empty();
  char pattern[] = "/tmp/talvenor-bench-ilbm-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  fs::create_directories(root);
  if (!installed("ilbmtoppm") || !installed("ppmtoilbm"))
    return std::fprintf(stderr, "netpbm is missing: bench/ilbm/install-peers.sh installs it\n"), 1;
  BenchApp app("BenchIlbm");
  if (!app.get()) return std::fprintf(stderr, "no application record\n"), 1;
  hostApp = app.get();
  TVD_Display *display = TVD_DisplayInit(app.get(), TAG_END);
  if (!display) return std::fprintf(stderr, "no display context\n"), 1;
  int status = 0;
  {
    Filter filter(app.get());
    if (!filter.ready()) return std::fprintf(stderr, "iff-ilbm is missing from the run tree\n"), 1;
    struct Side {
      const char *name, *options;
      fs::path ppm, ilbm, ours;
      Bytes pixels;
      TVD_Bitmap *bitmap = nullptr;
      std::vector<double> decode = {}, netpbmDecode = {}, encode = {}, netpbmEncode = {};
      std::vector<double> decodeCpu = {}, netpbmDecodeCpu = {}, encodeCpu = {}, netpbmEncodeCpu = {};
      std::vector<double> host = {}, hostCpu = {};
    };
    Side sides[] = {
        {"8 planes", "-maxplanes 8", root / "palette.ppm", root / "palette.iff", root / "ours8.iff", {}, nullptr},
        {"24 planes", "-24force", root / "rgb.ppm", root / "rgb.iff", root / "ours24.iff", {}, nullptr}};
    for (Side &side : sides) {
      side.pixels = picture(&side == &sides[0]);
      if (!writePpm(side.ppm, side.pixels, kWidth, kHeight) ||
          !runInto(root, std::string("ppmtoilbm ") + side.options + " " + side.ppm.string(), side.ilbm))
        return std::fprintf(stderr, "ppmtoilbm could not write %s\n", side.ilbm.c_str()), 1;
      side.bitmap = filter.read(side.ilbm);
      const fs::path theirs = root / "theirs.ppm";
      runInto(root, "ilbmtoppm " + side.ilbm.string(), theirs);
      if (!side.bitmap || rgbOf(side.bitmap) != side.pixels || ppmPixels(readFile(theirs)) != side.pixels)
        return std::printf("  %s: the filter's (%s) or ilbmtoppm's (%s) pixels differ from the picture: not timed\n",
                           side.name,
                           !side.bitmap                        ? "none"
                           : rgbOf(side.bitmap) != side.pixels ? "differ"
                                                               : "same",
                           ppmPixels(readFile(theirs)) != side.pixels ? "differ" : "same"),
               1;
      if (!filter.write(side.ours, side.bitmap) || !runInto(root, "ilbmtoppm " + side.ours.string(), theirs) ||
          ppmPixels(readFile(theirs)) != side.pixels)
        return std::printf("  %s: ilbmtoppm reads the filter's file to other pixels: not timed\n", side.name), 1;
    }
    // Process start: ilbmtoppm on a picture of 16 by 16.
    writePpm(root / "small.ppm", Bytes(16 * 16 * 3, 7), 16, 16);
    runInto(root, "ppmtoilbm small.ppm", root / "small.iff");
    std::vector<double> start, startCpu;

    std::printf("ilbm: 2 ILBM files of %u x %u pixels (ByteRun1, written by ppmtoilbm), %d rounds, load average %.1f\n",
                kWidth, kHeight, rounds, loadAverage());
    for (int round = 0; round < rounds; ++round) {
      for (Side &side : sides) {
        const auto ours = [&] {
          side.decode.push_back(timed([&] { TVD_FreeBitmap(filter.read(side.ilbm)); }, side.decodeCpu));
          side.host.push_back(timed([&] { hostAlone(side.bitmap); }, side.hostCpu));
          side.encode.push_back(timed(
              [&] {
                if (!filter.write(side.ours, side.bitmap)) status = 1;
              },
              side.encodeCpu));
        };
        const auto theirs = [&] {
          if (auto t = runSpawned(root, "ilbmtoppm " + side.ilbm.string())) {
            side.netpbmDecode.push_back(t->seconds);
            side.netpbmDecodeCpu.push_back(t->cpuSeconds);
          }
          if (auto t = runSpawned(root, std::string("ppmtoilbm ") + side.options + " " + side.ppm.string())) {
            side.netpbmEncode.push_back(t->seconds);
            side.netpbmEncodeCpu.push_back(t->cpuSeconds);
          }
        };
        if (round % 2) {
          theirs();
          ours();
        } else {
          ours();
          theirs();
        }
      }
      if (auto t = runSpawned(root, "ilbmtoppm small.iff")) {
        start.push_back(t->seconds);
        startCpu.push_back(t->cpuSeconds);
      }
    }
    for (Side &side : sides) {
      const double fileBytes = static_cast<double>(fs::file_size(side.ilbm));
      const double pictureBytes = static_cast<double>(side.pixels.size());
      std::printf("%s: decoding a file of %.0f bytes (the filter in process, ilbmtoppm as a process)\n", side.name,
                  fileBytes);
      line("iff-ilbm", side.decode, fileBytes);
      line("ilbmtoppm", side.netpbmDecode, fileBytes);
      line("of which the host's bitmap", side.host, fileBytes);
      std::printf("  %-30s %.2f (goal 3); processor time %.4f s against %.4f s: %.2f\n", "bytes/s over ilbmtoppm's",
                  median(side.netpbmDecode) / median(side.decode), median(side.decodeCpu), median(side.netpbmDecodeCpu),
                  median(side.netpbmDecodeCpu) / median(side.decodeCpu));
      std::printf("%s: writing the picture, %.0f bytes of pixels (%ju bytes written by the filter, %s)\n", side.name,
                  pictureBytes, static_cast<uintmax_t>(fs::file_size(side.ours)), "ppmtoilbm from PPM as a process");
      line("iff-ilbm", side.encode, pictureBytes);
      line(std::string("ppmtoilbm ").append(side.options).c_str(), side.netpbmEncode, pictureBytes);
      std::printf("  %-30s %.2f (goal 3); processor time %.4f s against %.4f s: %.2f\n", "bytes/s over ppmtoilbm's",
                  median(side.netpbmEncode) / median(side.encode), median(side.encodeCpu), median(side.netpbmEncodeCpu),
                  median(side.netpbmEncodeCpu) / median(side.encodeCpu));
      TVD_FreeBitmap(side.bitmap);
    }
    std::printf(
        "ilbmtoppm on 16 x 16 pixels (process start): median %.4f s, %.1f %% of its 8-plane decoding; processor time "
        "%.4f s, %.1f %%\n",
        median(start), 100 * median(start) / std::max(1e-9, median(sides[0].netpbmDecode)), median(startCpu),
        100 * median(startCpu) / std::max(1e-9, median(sides[0].netpbmDecodeCpu)));
    std::printf("load average at the end %.1f\n", loadAverage());
  }
  TVD_DisplayExit(display);
  if (!keep) fs::remove_all(root);
  return status;
}
