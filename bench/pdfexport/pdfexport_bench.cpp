// The 200-page document of the text benchmark composed and exported as PDF
// beside its peers, in one run, the same seeded paragraphs on every side,
// in two forms:
//
//   whole processes (the headline): a process of this benchmark (--child)
//              reads the paragraphs from a text file, starts the program
//              with the settings an earlier start left (as a user's start
//              finds them), makes the 200 linked frames, puts the text in,
//              composes it and writes the 200 pages with ExportPDF, and
//              exits; pdfTeX reads the same paragraphs in plain TeX and
//              sets them into a PDF; each process timed from start to exit;
//   in process: the child's composition (the text put in included) and
//              export, timed inside it, beside pdfTeX net of its start
//              (TeXForms: the run writing its pages, and the run throwing
//              them away, each less an empty document's run); Scribus 1.5.8
//              lays the same text out in 200 linked frames without a window
//              and exports them as PDF, the export timed inside its script
//              (its start, the set-up and the layout left out).
//
// Peak memory: this side's and pdfTeX's whole processes, Scribus's own
// process at the end. Goals: at least pdfTeX's pages a second as whole
// processes; 18 times Scribus's pages a second; a tenth of Scribus's peak
// memory. Every output is checked with qpdf --check; its pages and the
// characters pdftotext reads are reported beside its size. This side and
// pdfTeX run in turn each round, after a round untimed, the order turned
// each round (this side first in the odd rounds); the whole processes'
// ratio is also given pair by pair, and this side's time in the rounds it
// ran first and in those it ran after pdfTeX. Scribus starts once (2 to 5 s measured
// here) and exports as many times.
//
// Arguments: --rounds=N (default 5); --no-peers times this side alone;
// --outputs=FOLDER keeps every side's input and output there (vellumet/,
// pdftex/, scribus/, and settings/, the settings folder of this side's
// starts); --child=FOLDER is one round of this side alone, with the
// settings folder beside FOLDER.
// bench/text/install-peers.sh installs the peers; one that is missing or
// cannot run here is reported as such.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_side.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

constexpr const char *kOurs = "vellumet.pdf";

// The paragraphs the frames hold, one a line, as the parent gives them to
// the child: the child reads its text as pdfTeX reads text.tex.
constexpr const char *kText = "text.txt";

// The child: the document made, its text read and put in, composed and
// exported into the folder; the seconds of composition (the text put in
// included) and of export written into vellumet.txt, or what failed into
// vellumet.err. The parent has written the paragraphs that fill the frames
// (text.txt) and made the settings folder a user's start finds (settings/,
// beside the round's folder), so that the child composes once and starts
// as a user's process would.
int child(const fs::path &folder) {
  std::ofstream failed(folder / "vellumet.err");
  // Read whole and split, as pdfTeX reads its file: a line at a time
  // through the stream grew each paragraph's string from nothing.
  std::vector<std::string> texts;
  {
    std::ifstream in(folder / kText, std::ios::binary);
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string all = std::move(whole).str();
    for (size_t at = 0; at < all.size();) {
      const size_t end = std::min(all.find('\n', at), all.size());
      texts.emplace_back(all, at, end - at);
      at = end + 1;
    }
  }
  if (texts.empty()) return failed << "no text from the parent\n", 1;
  Program program(false, {}, folder.parent_path() / "settings");
  if (!program.ready()) return failed << "the program did not start, or " << kFontFile << " is missing\n", 1;
  Scene scene(kArticleFrames);
  if (!scene.ok()) return failed << "no scene\n", 1;
  for (int i = 0; i < kArticleFrames; ++i)
    if (!scene.addFrame()) return failed << "no frame\n", 1;
  Clock::time_point start = Clock::now();
  if (!loadAndCompose(program, scene, texts, true)) return failed << "composition failed\n", 1;
  const double composed = since(start);
  std::string error;
  start = Clock::now();
  if (!Program::run("ExportPDF FILE \"" + (folder / kOurs).string() + "\"", &error))
    return failed << "ExportPDF failed: " << error << "\n", 1;
  const double exported = since(start);
  std::ofstream(folder / "vellumet.txt") << composed << "\n" << exported << "\n";
  fs::remove(folder / "vellumet.err");
  return 0;
}

// Scribus exports into one file `rounds` times; the seconds of each, one a
// line, and its peak memory in KiB.
void scribus(const fs::path &folder, const std::vector<std::vector<std::string>> &paragraphs, int rounds, Side &side) {
  side.time.pages = kArticleFrames;
  side.output = folder / "scribus.pdf";
  const std::string script = scribusFrames(folder, kArticleFrames, paragraphs) + scribusSetText() +
                             "pdf = scribus.PDFfile()\n"
                             "pdf.file = out('scribus.pdf')\n"
                             "timed('export.txt', " +
                             std::to_string(rounds) +
                             ", pdf.save)\n"
                             "peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                             "open(out('peak.txt'), 'w').write(repr(peak))\n";
  const bool ran = runScribus(folder, script);
  for (double s : numbersIn(folder / "export.txt")) side.time.add(s);
  for (double kib : numbersIn(folder / "peak.txt")) side.peaksKiB.push_back(kib);
  if (side.time.seconds.empty()) side.time.note = scribusFailure(ran);
}

// Pages a second over the peer's, round by round (the runs of a round
// follow one another): the median and the range.
void pairedRatio(const char *what, const Figure &ours, const Figure &peer) {
  std::vector<double> ratios = pairRatios(ours.seconds, peer.seconds);
  if (ratios.empty() || ours.pages <= 0 || peer.pages <= 0) return;
  for (double &r : ratios) r = ours.pages / (peer.pages * r);
  std::sort(ratios.begin(), ratios.end());
  std::printf("  %-30s %.2f (%.2f to %.2f)\n", what, ratios[ratios.size() / 2], ratios.front(), ratios.back());
}

// What a shell command prints, its first line holding `key`, past the key.
std::string lineOf(const std::string &command, const std::string &key) {
  std::string found;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
      if (found.empty() && std::strncmp(line, key.c_str(), key.size()) == 0) found = line + key.size();
    pclose(pipe);
  }
  found.erase(0, found.find_first_not_of(' '));
  found.erase(found.find_last_not_of(" \n") + 1);
  return found;
}

// The output's size, qpdf's verdict, its pages and the characters of its text.
void checkOutput(const char *name, const fs::path &file) {
  if (!fs::exists(file)) return (void)std::printf("  %-14s no output\n", name);
  const std::string quoted = "'" + file.string() + "'";
  const int status = std::system(("qpdf --check " + quoted + " >/dev/null 2>&1").c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const char *verdict = code == 0 ? "passes" : code == 3 ? "warns" : code == 127 ? "qpdf missing" : "FAILS";
  const std::string pages = lineOf("pdfinfo " + quoted + " 2>/dev/null", "Pages:");
  const std::string chars = lineOf("pdftotext " + quoted + " - 2>/dev/null | tr -d ' \\n\\f' | wc -c", "");
  std::printf("  %-14s %10ju bytes  qpdf --check %-6s  %s pages  %s characters of text\n", name, fileSize(file),
              verdict, pages.empty() ? "?" : pages.c_str(), chars.empty() ? "?" : chars.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 5;
  bool peers = true;
  fs::path root;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--outputs=", 10) == 0) root = fs::absolute(argv[i] + 10);
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--child=", 8) == 0) return child(argv[i] + 8);
  }
  const bool keep = !root.empty();
  char pattern[] = "/tmp/talvenor-bench-pdfexport-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  // The parent's own start is the first: it writes the settings and caches
  // the children's starts read.
  std::vector<std::vector<std::string>> paragraphs;
  {
    Program program(false, {}, root / "settings");
    if (!program.ready()) {
      std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile);
      return 1;
    }
    Scene scene(kArticleFrames);
    if (!scene.ok()) return std::printf("  no scene\n"), 1;
    paragraphs = fillFrames(program, scene);
  }
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path here = root / "vellumet", tex = root / "pdftex", peer = root / "scribus";
  for (const fs::path &folder : {here, tex, peer}) fs::create_directories(folder);
  {
    std::ofstream text(here / kText);
    for (const std::string &p : joinedEach(paragraphs)) text << p << "\n";
  }
  TeXForms pdftex;
  pdftex.write(tex, paragraphs);
  if (!peers) pdftex.note = pdftex.whole.note = pdftex.net.note = pdftex.written.note = "--no-peers";

  std::printf("pdfexport: %d linked frames of seeded paragraphs composed and exported as PDF, %d rounds\n",
              kArticleFrames, rounds);
  Side ours, scribusSide;
  Figure compose, exported, whole;
  ours.time.pages = compose.pages = exported.pages = whole.pages = kArticleFrames;
  ours.output = here / kOurs;
  if (!peers) scribusSide.time.note = "--no-peers";
  // A round untimed first, so that neither side's first timed run reads
  // its program and files from the disk.
  {
    TeXForms warmTeX = pdftex;
    warmTeX.round(tex);
    Side warmSide;
    Figure first, second, warmWhole;
    oursRound(self, here, warmSide, first, second, &warmWhole);
  }
  for (int round = 0; round < rounds; ++round)
    inTurn(
        round, [&] { oursRound(self, here, ours, compose, exported, &whole); }, [&] { pdftex.round(tex); });
  if (peers && installed("scribus"))
    scribus(peer, paragraphs, rounds, scribusSide);
  else if (peers)
    scribusSide.time.note = "scribus is not installed (bench/text/install-peers.sh)";

  std::printf("whole processes (start, set-up, composition, export, exit)\n");
  print("Vellumet5 child process", whole);
  print("pdfTeX", pdftex.whole);
  ratio("pages/s over pdfTeX's", whole, pdftex.whole);
  pairedRatio("  pair by pair", whole, pdftex.whole);
  if (whole.seconds.size() > 1 && !pdftex.whole.seconds.empty()) {
    Figure first, second;
    first.pages = second.pages = whole.pages;
    for (size_t i = 0; i < whole.seconds.size(); ++i) (i % 2 == 0 ? first : second).add(whole.seconds[i]);
    print("  of it first in its round", first);
    print("  of it run after pdfTeX", second);
  }
  std::printf("in process (pdfTeX: an empty document's run subtracted)\n");
  print("Vellumet5 compose + export", ours.time);
  print("  of it composition", compose);
  print("  of it export", exported);
  print("pdfTeX setting and writing", pdftex.written);
  print("pdfTeX setting, pages discarded", pdftex.net);
  print("Scribus 1.5.8 export", scribusSide.time);
  ratio("pages/s over pdfTeX's written", ours.time, pdftex.written);
  ratio("composition over pdfTeX's net", compose, pdftex.net);
  ratio("pages/s over Scribus's", ours.time, scribusSide.time);
  std::printf("peak memory\n");
  printPeak("Vellumet5 (whole process)", ours);
  if (!pdftex.peaksKiB.empty()) {
    Side texPeak;
    texPeak.peaksKiB = pdftex.peaksKiB;
    printPeak("pdfTeX", texPeak);
  }
  printPeak("Scribus 1.5.8", scribusSide);
  if (ours.peakKiB() > 0 && scribusSide.peakKiB() > 0)
    std::printf("  %-30s %.3f\n", "peak memory over Scribus's", ours.peakKiB() / scribusSide.peakKiB());
  std::printf("outputs\n");
  checkOutput("Vellumet5", ours.output);
  checkOutput("pdfTeX", tex / "text.pdf");
  checkOutput("Scribus 1.5.8", scribusSide.output);
  if (!keep) fs::remove_all(root);
  return 0;
}
