// Pictures placed and exported beside Scribus 1.5.8, in one run: 50 RGB
// TIFF files of 2400 by 1800 pixels at 300 dpi (LZW, seeded, written with
// libtiff before the clock), one a page on 50 pages, then the document
// exported as PDF with its pictures deflated, then as JPEG.
//
//   whole process: a process of this benchmark (--child) starts the
//              program, places the 50 files with PlaceGraphic, exports
//              twice with ExportPDF and exits, timed from start to exit;
//   native: one child more also saves the document with the iff-doc
//              filter and opens it again, each timed inside it (no peer);
//   in process: the child's placing and each export, timed inside it,
//              beside Scribus placing the same files in 50 image frames
//              (createImage, loadImage, scaled to the frame) and exporting
//              the same two ways (PDFfile().save()), timed inside its
//              script (its start and its document's making left out).
//
// Peak memory: the child's whole process, Scribus's own process at the end.
// Goals: 10 times Scribus's pictures a second, a fifth of its peak memory.
// Every output is checked with qpdf --check, and pdfimages -list must list
// 50 images in each. This side and Scribus run their rounds in turn: the
// child once a round, Scribus once for all rounds (it starts in seconds).
//
// Arguments: --rounds=N (default 2); --no-peers times this side alone;
// --outputs=FOLDER keeps every side's files there; --child=FOLDER is one
// round of this side alone, and with --pictures=N it places only the first
// N pictures (on N pages), for profiling the placing (callgrind with
// --toggle-collect=place_graphic, the pictures written by a run with
// --outputs=FOLDER, the child given FOLDER/vellumet). bench/pictures/install-peers.sh installs the
// peers; one that is missing or cannot run here is reported as such.
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "child_side.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

constexpr int kPictures = 50;
constexpr uint32_t kWidth = 2400, kHeight = 1800, kDpi = 300;
// Where the pictures go on a US Letter page: 8 by 6 inches, centred.
constexpr double kPageWidth = 8.5, kPageHeight = 11, kShownWidth = 8, kShownHeight = 6;

std::string pictureName(int i) { return "picture" + std::to_string(i + 1) + ".tif"; }

// A seeded picture: bands that move with the seed and a little noise, so
// that each file is its own and compresses as a photograph's sky would.
bool writePicture(const fs::path &file, uint32_t seed) {
  TIFF *tiff = TIFFOpen(file.c_str(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t{8});
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t{3});
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t{16});
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float{kDpi});
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float{kDpi});
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::vector<uint8_t> row(size_t{kWidth} * 3);
  bool ok = true;
  for (uint32_t y = 0; ok && y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x)
      for (uint32_t c = 0; c < 3; ++c) {
        const int v = static_cast<int>((x * (c + 1) / 12 + y / (4 + c) + seed * 37) % 256) + noise(random);
        row[3 * x + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    ok = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

// The child: the program started, a document of 50 pages, the pictures
// placed, then two exports, and in a folder marked for it the native save
// and open; the seconds of the placing and of both exports written into
// vellumet.txt (the placing first, then the exports' sum), every phase (and
// the native file's size) into phases.txt, or what failed into
// vellumet.err.
int child(const fs::path &folder, int pictures) {
  std::ofstream failed(folder / "vellumet.err");
  Program program;
  if (!program.ready()) return failed << "the program did not start, or " << kFontFile << " is missing\n", 1;
  Document *document = VLM_TestCreateDocument(pictures, 0);
  if (!document) return failed << "no document\n", 1;
  CurDocument = document;
  std::string error;
  char at[96];
  std::snprintf(at, sizeof at, " AT %gi %gi MAXSIZE %gi %gi", kPageWidth / 2, kPageHeight / 2, kShownWidth,
                kShownHeight);
  Clock::time_point start = Clock::now();
  for (int i = 0; i < pictures; ++i)
    if (!Program::run("PlaceGraphic PAGE " + std::to_string(i + 1) + " FILTER TIFF FILE \"" +
                          (folder.parent_path() / pictureName(i)).string() + "\" NOSTATUS" + at,
                      &error))
      return failed << "PlaceGraphic failed: " << error << "\n", 1;
  const double placed = since(start);
  std::ofstream phases(folder / "phases.txt");
  phases << placed << "\n";
  start = Clock::now();
  for (const char *compression : {"FLATE", "JPEG"}) {
    const Clock::time_point one = Clock::now();
    if (!Program::run("ExportPDF FILE \"" + (folder / (std::string("vellumet-") + compression + ".pdf")).string() +
                          "\" PICTURECOMPRESSION " + compression,
                      &error))
      return failed << "ExportPDF failed: " << error << "\n", 1;
    phases << since(one) << "\n";
  }
  const double exported = since(start);
  // A child of its own (a marker in its folder) then saves the document in
  // the native format and opens it again, each timed on its own (no peer):
  // the pictures go into the file as bitmap forms.
  if (!fs::exists(folder / "native.flag")) {
    std::ofstream(folder / "vellumet.txt") << placed << "\n" << exported << "\n";
    fs::remove(folder / "vellumet.err");
    return 0;
  }
  const std::string native = (folder / "vellumet.vlm").string();
  const Clock::time_point saving = Clock::now();
  if (!Program::run("SaveDocument FILE \"" + native + "\" FILTER iff-doc FORCE NOSTATUS", &error))
    return failed << "SaveDocument failed: " << error << "\n", 1;
  phases << since(saving) << "\n";
  if (!Program::run("CloseDocument FORCE", &error)) return failed << "CloseDocument failed: " << error << "\n", 1;
  const Clock::time_point loading = Clock::now();
  if (!Program::run("OpenDocument FILE \"" + native + "\" FILTER iff-doc NOSTATUS", &error))
    return failed << "OpenDocument failed: " << error << "\n", 1;
  phases << since(loading) << "\n" << fs::file_size(native) << "\n";
  fs::remove(native);
  std::ofstream(folder / "vellumet.txt") << placed << "\n" << exported << "\n";
  fs::remove(folder / "vellumet.err");
  return 0;
}

// Scribus places the pictures `rounds` times into a document of 50 pages
// (each round's frames deleted after, untimed) and exports the last
// placing both ways `rounds` times; the seconds of each, and its peak
// memory in KiB.
void scribus(const fs::path &folder, int rounds, Figure &placing, Figure &exporting, Side &side) {
  char geometry[128];
  std::snprintf(geometry, sizeof geometry, "%g, %g, %g, %g", (kPageWidth - kShownWidth) / 2 * 72,
                (kPageHeight - kShownHeight) / 2 * 72, kShownWidth * 72, kShownHeight * 72);
  const std::string script =
      "import os, resource, time, scribus\n"
      "here = os.getcwd()\n"
      "def out(name):\n"
      "    return os.path.join(here, name)\n"
      "scribus.newDocument(scribus.PAPER_LETTER, (72, 72, 72, 72), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,"
      " scribus.PAGE_1, 0, " +
      std::to_string(kPictures) +
      ")\n"
      "frames = []\n"
      "def place():\n"
      "    for i in range(" +
      std::to_string(kPictures) +
      "):\n"
      "        scribus.gotoPage(i + 1)\n"
      "        frame = scribus.createImage(" +
      geometry +
      ")\n"
      "        scribus.loadImage(os.path.join(os.path.dirname(here), 'picture%d.tif' % (i + 1)), frame)\n"
      "        scribus.setScaleImageToFrame(True, True, frame)\n"
      "        frames.append(frame)\n"
      "def remove():\n"
      "    for frame in frames:\n"
      "        scribus.deleteObject(frame)\n"
      "    del frames[:]\n"
      "placed = []\n"
      "for r in range(" +
      std::to_string(rounds) +
      "):\n"
      "    if frames:\n"
      "        remove()\n"
      "    start = time.time()\n"
      "    place()\n"
      "    placed.append(time.time() - start)\n"
      "open(out('place.txt'), 'w').write('\\n'.join(map(repr, placed)))\n"
      "exported = []\n"
      "for r in range(" +
      std::to_string(rounds) +
      "):\n"
      "    start = time.time()\n"
      "    for method, name in ((2, 'scribus-FLATE.pdf'), (1, 'scribus-JPEG.pdf')):\n"
      "        pdf = scribus.PDFfile()\n"
      "        pdf.file = out(name)\n"
      "        pdf.compress = True\n"
      "        pdf.compressmtd = method\n"
      "        pdf.downsample = 0\n"
      "        pdf.save()\n"
      "    exported.append(time.time() - start)\n"
      "open(out('export.txt'), 'w').write('\\n'.join(map(repr, exported)))\n"
      "peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
      "open(out('peak.txt'), 'w').write(repr(peak))\n";
  const bool ran = runScribus(folder, script);
  for (double s : numbersIn(folder / "place.txt")) placing.add(s);
  for (double s : numbersIn(folder / "export.txt")) exporting.add(s);
  const std::vector<double> both = numbersIn(folder / "place.txt"), exports = numbersIn(folder / "export.txt");
  for (size_t i = 0; i < both.size() && i < exports.size(); ++i) side.time.add(both[i] + exports[i]);
  for (double kib : numbersIn(folder / "peak.txt")) side.peaksKiB.push_back(kib);
  if (side.time.seconds.empty()) side.time.note = scribusFailure(ran);
}

// The images pdfimages lists in a file, its soft masks left out; -1 when
// it cannot say.
int imagesIn(const fs::path &file) {
  const std::string line = "pdfimages -list '" + file.string() + "' 2>/dev/null | awk 'NR > 2 && $3 == \"image\"'";
  FILE *pipe = popen(line.c_str(), "r");
  if (!pipe) return -1;
  int count = 0;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) ++count;
  return pclose(pipe) == 0 ? count : -1;
}

void checkOutput(const char *name, const fs::path &file) {
  if (!fs::exists(file)) return (void)std::printf("  %-24s no output\n", name);
  std::printf("  %-24s %11ju bytes  qpdf --check %-6s  %d images listed\n", name, fileSize(file), qpdfVerdict(file),
              imagesIn(file));
}

}  // namespace

int main(int argc, char **argv) {
  const ChildArguments arguments(argc, argv, 2);
  if (!arguments.child.empty()) {
    int pictures = kPictures;
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], "--pictures=", 11) == 0) pictures = std::clamp(std::atoi(argv[i] + 11), 1, kPictures);
    return child(arguments.child, pictures);
  }
  const int rounds = arguments.rounds;
  const bool peers = arguments.peers, keep = !arguments.root.empty();
  fs::path root = arguments.root;
  char pattern[] = "/tmp/talvenor-bench-pictures-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path here = root / "vellumet", peer = root / "scribus";
  for (const fs::path &folder : {here, peer}) fs::create_directories(folder);
  for (int i = 0; i < kPictures; ++i)
    if (!writePicture(root / pictureName(i), static_cast<uint32_t>(i + 1)))
      return std::fprintf(stderr, "libtiff could not write %s\n", pictureName(i).c_str()), 1;

  std::printf(
      "pictures: %d RGB TIFF files of %u x %u pixels placed one a page and exported as PDF twice"
      " (pictures deflated, then JPEG), %d rounds, load average %.1f\n",
      kPictures, kWidth, kHeight, rounds, loadAverage());
  Side ours, scribusSide;
  Figure placing, exporting, whole, theirPlacing, theirExporting;
  ours.time.pages = placing.pages = exporting.pages = whole.pages = kPictures;
  scribusSide.time.pages = theirPlacing.pages = theirExporting.pages = kPictures;
  ours.output = here / "vellumet-FLATE.pdf";
  Figure flate, jpeg, nativeSave, nativeLoad;
  flate.pages = jpeg.pages = nativeSave.pages = nativeLoad.pages = kPictures;
  double nativeBytes = 0;
  for (int round = 0; round < rounds; ++round) {
    oursRound(self, here, ours, placing, exporting, &whole);
    // The child's phases: the placing, then each export.
    if (const std::vector<double> phases = numbersIn(here / "phases.txt"); phases.size() >= 3)
      flate.add(phases[1]), jpeg.add(phases[2]);
  }
  // The native save and open: one child more, whose other figures are not
  // counted above.
  const fs::path nativeFolder = root / "native";
  fs::create_directories(nativeFolder);
  std::ofstream(nativeFolder / "native.flag") << "\n";
  double nativePeakKiB = 0;
  const auto nativeRun = runMeasured(nativeFolder, "'" + self.string() + "' --child='" + nativeFolder.string() + "'");
  if (const std::vector<double> phases = numbersIn(nativeFolder / "phases.txt"); nativeRun && phases.size() == 6) {
    nativeSave.add(phases[3]), nativeLoad.add(phases[4]), nativeBytes = phases[5];
    nativePeakKiB = static_cast<double>(nativeRun->peakKiB);
  } else {
    nativeSave.note = nativeLoad.note = firstLine(nativeFolder / "vellumet.err");
  }
  if (!peers)
    scribusSide.time.note = "--no-peers";
  else if (installed("scribus"))
    scribus(peer, rounds, theirPlacing, theirExporting, scribusSide);
  else
    scribusSide.time.note = "scribus is not installed (bench/pictures/install-peers.sh)";

  std::printf("whole process (start, placing, two exports, exit); \"pages\" are pictures\n");
  print("Vellumet5 child process", whole);
  std::printf("in process\n");
  print("Vellumet5 place + export", ours.time);
  print("  of it placing", placing);
  print("  of it both exports", exporting);
  print("    the deflated one", flate);
  print("    the JPEG one", jpeg);
  print("Vellumet5 native save", nativeSave);
  print("Vellumet5 native open", nativeLoad);
  if (nativeBytes > 0)
    std::printf("  %-30s %.0f bytes, that child's peak memory %.1f MiB\n", "native file (iff-doc)", nativeBytes,
                nativePeakKiB / 1024);
  print("Scribus 1.5.8 place + export", scribusSide.time);
  print("  of it placing", theirPlacing);
  print("  of it both exports", theirExporting);
  ratio("pictures/s over Scribus's", ours.time, scribusSide.time);
  ratio("placing over Scribus's", placing, theirPlacing);
  ratio("exports over Scribus's", exporting, theirExporting);
  std::printf("peak memory\n");
  printPeak("Vellumet5 (whole process)", ours);
  printPeak("Scribus 1.5.8", scribusSide);
  if (ours.peakKiB() > 0 && scribusSide.peakKiB() > 0)
    std::printf("  %-30s %.3f\n", "peak memory over Scribus's", ours.peakKiB() / scribusSide.peakKiB());
  std::printf("outputs\n");
  for (const char *compression : {"FLATE", "JPEG"}) {
    checkOutput((std::string("Vellumet5 ") + compression).c_str(),
                here / (std::string("vellumet-") + compression + ".pdf"));
    checkOutput((std::string("Scribus 1.5.8 ") + compression).c_str(),
                peer / (std::string("scribus-") + compression + ".pdf"));
  }
  std::printf("load average at the end %.1f\n", loadAverage());
  if (!keep) fs::remove_all(root);
  return 0;
}
