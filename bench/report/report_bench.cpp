// The document report of the 200 linked frames of the text benchmark, with
// one picture (a BMP file of its own, placed with PlaceGraphic) and two
// colour styles (a box filled with one and stroked with the other) on each
// page, beside poppler's pdffonts and pdfimages -list reading the PDF
// export of the same document, in one run:
//
//   in process: a process of this benchmark (--child) starts the program,
//              makes the document (its article composed as the text
//              benchmark composes it) and builds the full report twice
//              (every section on): the first build, and the rebuild that
//              every option change of the dialog costs; each timed inside
//              the process;
//   whole process: the same child from start to exit;
//   peers:     pdffonts and pdfimages -list on the export, each a whole
//              process, their times summed.
//
// Goal: a full rebuild at most the peers' summed time. This side and the
// peers run in turn each round, after a round untimed, the order turned
// each round; the ratio is also given pair by pair.
//
// Arguments: --rounds=N (default 5); --no-peers times this side alone;
// --outputs=FOLDER keeps the files there; --child=FOLDER is one round of
// this side alone (with --export it also writes the PDF the peers read).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "child_side.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

constexpr const char *kPdf = "vellumet.pdf";
constexpr int kPictureSide = 48;

std::string pictureName(int i) { return "picture" + std::to_string(i + 1) + ".bmp"; }

// A small 24-bit BMP whose colours follow the seed, so that every page's
// picture is its own.
bool writeBmp(const fs::path &file, int seed) {
  const int row = (kPictureSide * 3 + 3) / 4 * 4;
  const uint32_t pixels = static_cast<uint32_t>(row * kPictureSide), size = 54 + pixels;
  std::vector<uint8_t> out(size, 0);
  auto put16 = [&](size_t at, uint32_t v) { out[at] = v & 0xFF, out[at + 1] = (v >> 8) & 0xFF; };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  out[0] = 'B', out[1] = 'M';
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, kPictureSide), put32(22, kPictureSide);
  put16(26, 1), put16(28, 24), put32(34, pixels), put32(38, 2835), put32(42, 2835);
  for (int y = 0; y < kPictureSide; ++y)
    for (int x = 0; x < kPictureSide; ++x) {
      uint8_t *p = &out[54 + static_cast<size_t>(y * row + x * 3)];
      p[0] = static_cast<uint8_t>(x * 5 + seed), p[1] = static_cast<uint8_t>(y * 5 + seed * 3),
      p[2] = static_cast<uint8_t>(seed * 7);
    }
  std::ofstream stream(file, std::ios::binary);
  stream.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(stream);
}

// Each page: its picture placed in the top margin, and a box in the
// bottom margin filled with one colour style of its own and stroked with
// another.
bool dressPages(const fs::path &pictures, std::string &error) {
  for (int i = 0; i < kArticleFrames; ++i) {
    const std::string page = std::to_string(i + 1), ink = "Ink" + page, rule = "Rule" + page;
    const int c = i % 100;
    const std::vector<std::string> lines = {"PlaceGraphic PAGE " + page + " FILTER BMP FILE \"" +
                                                (pictures / pictureName(i)).string() +
                                                "\" NOSTATUS AT 4.25i 0.5i MAXSIZE 0.6i 0.6i",
                                            "NewStyleTag " + ink + " COLOR",
                                            "BEGINSTYLETAG",
                                            "SetColor CMYK " + std::to_string(c) + " 40 0 0 STYLETAG",
                                            "ENDSTYLETAG",
                                            "NewStyleTag " + rule + " COLOR",
                                            "BEGINSTYLETAG",
                                            "SetColor CMYK 0 " + std::to_string(c) + " 60 0 STYLETAG",
                                            "ENDSTYLETAG",
                                            "DrawBox 1i 10.3i 2i 10.7i PAGE " + page};
    for (const std::string &line : lines)
      if (!Program::run(line, &error)) return error = line + ": " + error, false;
    Page *drawn = VLM_FindPage(&CurDocument->le, i + 1);
    const auto *made = drawn ? static_cast<const Object *>(TV_LastNode(drawn->objects)) : nullptr;
    if (!made) return error = "no box on page " + page, false;
    const std::string box = " OBJECTID " + std::to_string(made->id);
    for (const std::string &line : {"Filled ON" + box, "SetColorStyle " + ink + " FILL" + box, "Stroked ON" + box,
                                    "SetColorStyle " + rule + " STROKENUMBER 0" + box})
      if (!Program::run(line, &error)) return error = line + ": " + error, false;
  }
  return true;
}

// The report record as the dialog makes it.
struct Report {
  ReportRecord record{};
  explicit Report(LayoutElement *element) {
    for (List **list : {&record.lines, &record.flagged, &record.others, &record.colors, &record.styletags,
                        &record.fonts, &record.articles, &record.revisions})
      *list = TV_CreateList(vlmApp, TAG_END);
    record.text = TV_MHAlloc(vlmApp, 1, 0);
    record.element = element;
    record.sections = REPORT_ALLSECTIONS;
  }
  ~Report() {
    TV_MHFree(record.text);
    for (List *list : {record.lines, record.flagged, record.others, record.colors, record.styletags, record.fonts,
                       record.articles, record.revisions})
      TV_FreeList(list);
  }
  Report(const Report &) = delete;
  Report &operator=(const Report &) = delete;
};

// The child: the program started, the document made (its text composed
// as the text benchmark cuts it), the report built and built again; the seconds of both
// into vellumet.txt, the report's size into report.txt, or what failed
// into vellumet.err; with --export the PDF the peers read.
int child(const fs::path &folder, bool exportPdf) {
  std::ofstream failed(folder / "vellumet.err");
  Program program(false, {}, folder.parent_path() / "settings");
  if (!program.ready()) return failed << "the program did not start, or " << kFontFile << " is missing\n", 1;
  Scene scene(kArticleFrames);
  if (!scene.ok()) return failed << "no scene\n", 1;
  CurDocument = scene.document();
  fillFrames(program, scene);
  std::string error;
  if (!dressPages(folder.parent_path(), error)) return failed << error << "\n", 1;
  Report report(scene.element());
  Clock::time_point start = Clock::now();
  if (!buildreport(&report.record)) return failed << "the report was not built\n", 1;
  const double first = since(start);
  start = Clock::now();
  if (!buildreport(&report.record)) return failed << "the report was not built again\n", 1;
  const double again = since(start);
  std::ofstream(folder / "report.txt") << TV_CountNodes(report.record.lines) << " lines, " << report.record.textlength
                                       << " bytes, " << report.record.objects << " objects\n";
  if (exportPdf && !Program::run("ExportPDF FILE \"" + (folder / kPdf).string() + "\"", &error))
    return failed << "ExportPDF failed: " << error << "\n", 1;
  std::ofstream(folder / "vellumet.txt") << first << "\n" << again << "\n";
  fs::remove(folder / "vellumet.err");
  return 0;
}

// The peers: each a whole process on the export, their times summed.
bool peersRound(const fs::path &folder, Figure &fonts, Figure &images, Figure &sum) {
  const auto a = runMeasured(folder, std::string("pdffonts ") + kPdf, 600, (folder / "pdffonts.txt").string());
  const auto b = runMeasured(folder, std::string("pdfimages -list ") + kPdf, 600, (folder / "pdfimages.txt").string());
  if (!a || !b) return false;
  fonts.add(a->seconds);
  images.add(b->seconds);
  sum.add(a->seconds + b->seconds);
  return true;
}

int linesOf(const fs::path &file) {
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

void printRatio(const char *what, const Figure &ours, const Figure &peer) {
  std::vector<double> ratios = pairRatios(ours.seconds, peer.seconds);
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  std::printf("  %-34s %.4f (pair by pair %.4f to %.4f)\n", what, ours.median() / peer.median(), ratios.front(),
              ratios.back());
}

void printSeconds(const char *what, const Figure &f) {
  if (f.seconds.empty()) return (void)std::printf("  %-34s not timed: %s\n", what, f.note.c_str());
  const auto [low, high] = std::minmax_element(f.seconds.begin(), f.seconds.end());
  std::printf("  %-34s median %9.4f s (%.4f to %.4f)\n", what, f.median(), *low, *high);
}

}  // namespace

int main(int argc, char **argv) {
  ChildArguments arguments(argc, argv, 5);
  bool exportPdf = false;
  for (int i = 1; i < argc; ++i) exportPdf = exportPdf || std::strcmp(argv[i], "--export") == 0;
  if (!arguments.child.empty()) return child(arguments.child, exportPdf);
  fs::path root = arguments.root;
  const bool keep = !root.empty();
  char pattern[] = "/tmp/talvenor-bench-report-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  const fs::path here = root / "vellumet";
  fs::create_directories(here);
  for (int i = 0; i < kArticleFrames; ++i)
    if (!writeBmp(root / pictureName(i), i)) return std::fprintf(stderr, "cannot write the pictures\n"), 1;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::printf("report: %d linked frames, a picture and two colour styles a page; %d rounds; load average %.2f\n",
              kArticleFrames, arguments.rounds, loadAverage());
  // The round untimed writes the export the peers read.
  const auto made = runMeasured(here, "'" + self.string() + "' --export --child='" + here.string() + "'");
  if (!made || !fs::exists(here / kPdf)) {
    std::printf("  the child failed: %s\n", firstLine(here / "vellumet.err").c_str());
    return 1;
  }
  Side ours;
  Figure first, again, whole, fonts, images, peers;
  const bool peersHere = arguments.peers && installed("pdffonts") && installed("pdfimages");
  if (!peersHere) peers.note = arguments.peers ? "poppler-utils is not installed" : "--no-peers";
  if (peersHere) {
    Figure a, b, c;
    peersRound(here, a, b, c);
  }
  for (int round = 0; round < arguments.rounds; ++round)
    inTurn(
        round, [&] { oursRound(self, here, ours, first, again, &whole); },
        [&] {
          if (peersHere) peersRound(here, fonts, images, peers);
        });
  std::printf("this side: %s", firstLine(here / "report.txt").c_str());
  std::printf(" (shown text); the export %ju bytes, qpdf --check %s\n", fileSize(here / kPdf),
              qpdfVerdict(here / kPdf));
  if (peersHere)
    std::printf("peers: pdffonts lists %d fonts, pdfimages -list %d images\n", linesOf(here / "pdffonts.txt") - 2,
                linesOf(here / "pdfimages.txt") - 2);
  std::printf("in process\n");
  printSeconds("Vellumet5 first build", first);
  printSeconds("Vellumet5 full rebuild", again);
  std::printf("whole processes\n");
  printSeconds("Vellumet5 child (start to exit)", whole);
  printSeconds("pdffonts", fonts);
  printSeconds("pdfimages -list", images);
  printSeconds("pdffonts + pdfimages -list", peers);
  std::printf("ratios (this side's time over the peers' summed)\n");
  printRatio("full rebuild", again, peers);
  printRatio("first build", first, peers);
  printRatio("whole child process", whole, peers);
  std::printf("load average at the end %.2f\n", loadAverage());
  if (!keep) fs::remove_all(root);
  return ours.time.note.empty() ? 0 : (std::printf("  this side failed: %s\n", ours.time.note.c_str()), 1);
}
