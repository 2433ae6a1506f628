// Tables filled, recalculated and exported as PDF beside Scribus building
// the same tables, in one run:
//
//   Vellumet5  a process of this benchmark (--child) starts the program and
//              draws a 20 by 10 table on each of 20 pages; SetCell fills
//              nine columns of numbers and puts "=SUM(A<n>:I<n>)" in the
//              tenth of every row (each SetCell recalculates its table),
//              then ExportPDF composes every cell and writes the pages. The
//              filling and the export are timed inside it; its peak memory
//              is the whole process's;
//   Scribus    1.5.8 builds the same 20 tables with its scripter
//              (createTable, setCellText, the sums worked out in Python and
//              set as text) and exports them as PDF, without a window; the
//              building and the export of each round are timed inside its
//              script (its start left out); its peak memory is its own
//              process's at the end.
//
// Goals: 10 times Scribus's cells a second and a fifth of its peak memory.
// Every output is checked with qpdf --check, and pdftotext must find every
// cell's text (the numbers and the sums) on its pages.
//
// Arguments: --rounds=N (default 5); --no-peers times this side alone;
// --outputs=FOLDER keeps every side's files there (vellumet/, scribus/);
// --child=FOLDER is one round of this side alone. bench/text/install-peers.sh
// installs Scribus; a peer that is missing or cannot run here is reported
// as such.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_side.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

constexpr int kPages = 20, kRows = 20, kColumns = 10;
constexpr int kCells = kPages * kRows * kColumns;
constexpr const char *kOurs = "vellumet.pdf";

// The number in a cell of the nine numbered columns, the same on both sides.
int valueOf(int page, int row, int column) { return (page * 131 + row * 17 + column * 7) % 1000; }
int sumOf(int page, int row) {
  int sum = 0;
  for (int column = 0; column < kColumns - 1; ++column) sum += valueOf(page, row, column);
  return sum;
}

// Every cell's text, as pdftotext should find it.
std::map<std::string, int> expectedCells() {
  std::map<std::string, int> cells;
  for (int page = 0; page < kPages; ++page)
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns - 1; ++column) ++cells[std::to_string(valueOf(page, row, column))];
      ++cells[std::to_string(sumOf(page, row))];
    }
  return cells;
}

// The child: the tables drawn and filled, then exported into the folder;
// the seconds of filling and of export written into vellumet.txt, or what
// failed into vellumet.err.
int child(const fs::path &folder) {
  std::ofstream failed(folder / "vellumet.err");
  Program program;
  if (!program.ready()) return failed << "the program did not start, or " << kFontFile << " is missing\n", 1;
  Document *document = VLM_TestCreateDocument(kPages, 0);
  if (!document) return failed << "no document\n", 1;
  std::vector<std::string> tables;
  for (int page = 0; page < kPages; ++page) {
    vlmApp->flags |= APPFLAG_RESULTS;
    std::string error;
    if (!Program::run("DrawTable 0.5 0.5 8 10.5 ROWS " + std::to_string(kRows) + " COLUMNS " +
                          std::to_string(kColumns) + " PAGE " + std::to_string(page + 1),
                      &error))
      return failed << "DrawTable failed: " << error << "\n", 1;
    if (vlmApp->resultkind != CMDRESULT_INT) return failed << "DrawTable gave no id\n", 1;
    tables.push_back(std::to_string(static_cast<intptr_t>(vlmApp->cmdresult)));
  }
  vlmApp->flags &= ~APPFLAG_RESULTS;
  Clock::time_point start = Clock::now();
  for (int page = 0; page < kPages; ++page)
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column) {
        const std::string value = column < kColumns - 1
                                      ? std::to_string(valueOf(page, row, column))
                                      : "=SUM(A" + std::to_string(row + 1) + ":I" + std::to_string(row + 1) + ")";
        std::string error;
        if (!Program::run("SetCell VALUE " + value + " CELLINDEX " + std::to_string(column) + " " +
                              std::to_string(row) + " OBJECTID " + tables[static_cast<size_t>(page)],
                          &error))
          return failed << "SetCell failed: " << error << "\n", 1;
      }
  const double filled = since(start);
  std::string error;
  start = Clock::now();
  if (!Program::run("ExportPDF FILE \"" + (folder / kOurs).string() + "\"", &error))
    return failed << "ExportPDF failed: " << error << "\n", 1;
  const double exported = since(start);
  VLM_DeleteDocument(document);
  std::ofstream(folder / "vellumet.txt") << filled << "\n" << exported << "\n";
  fs::remove(folder / "vellumet.err");
  return 0;
}

// Scribus builds and exports the tables `rounds` times, a new document
// each round; the seconds of each round, one a line, and its peak memory.
void scribus(const fs::path &folder, int rounds, Side &side) {
  side.output = folder / "scribus.pdf";
  std::string values = "values = [";
  for (int page = 0; page < kPages; ++page) {
    values += "[";
    for (int row = 0; row < kRows; ++row) {
      values += "[";
      for (int column = 0; column < kColumns - 1; ++column) values += std::to_string(valueOf(page, row, column)) + ",";
      values += "],";
    }
    values += "],";
  }
  values += "]\n";
  const std::string script =
      "import os, resource, time, scribus\n"
      "here = os.getcwd()\n"
      "def out(name):\n"
      "    return os.path.join(here, name)\n" +
      values +
      "def build():\n"
      "    scribus.newDocument(scribus.PAPER_LETTER, (36, 36, 36, 36), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,"
      " scribus.PAGE_1, 0, " +
      std::to_string(kPages) +
      ")\n"
      "    for p in range(" +
      std::to_string(kPages) +
      "):\n"
      "        scribus.gotoPage(p + 1)\n"
      "        t = scribus.createTable(36, 36, 540, 720, " +
      std::to_string(kRows) + ", " + std::to_string(kColumns) +
      ")\n"
      "        for r, row in enumerate(values[p]):\n"
      "            for c, v in enumerate(row):\n"
      "                scribus.setCellText(r, c, str(v), t)\n"
      "            scribus.setCellText(r, " +
      std::to_string(kColumns - 1) +
      ", str(sum(row)), t)\n"
      "    pdf = scribus.PDFfile()\n"
      "    pdf.file = out('scribus.pdf')\n"
      "    pdf.save()\n"
      "    scribus.closeDoc()\n"
      "seconds = []\n"
      "for r in range(" +
      std::to_string(rounds) +
      "):\n"
      "    start = time.time()\n"
      "    build()\n"
      "    seconds.append(time.time() - start)\n"
      "open(out('rounds.txt'), 'w').write('\\n'.join(map(repr, seconds)))\n"
      "peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
      "open(out('peak.txt'), 'w').write(repr(peak))\n";
  const bool ran = runScribus(folder, script);
  for (double s : numbersIn(folder / "rounds.txt")) side.time.add(s);
  for (double kib : numbersIn(folder / "peak.txt")) side.peaksKiB.push_back(kib);
  if (side.time.seconds.empty()) side.time.note = scribusFailure(ran);
}

// The output's size, qpdf's verdict, and how many of the cells' texts
// pdftotext finds.
void checkOutput(const char *name, const fs::path &file) {
  if (!fs::exists(file)) return (void)std::printf("  %-14s no output\n", name);
  const std::string quoted = "'" + file.string() + "'";
  const int status = std::system(("qpdf --check " + quoted + " >/dev/null 2>&1").c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const char *verdict = code == 0 ? "passes" : code == 3 ? "warns" : code == 127 ? "qpdf missing" : "FAILS";
  std::map<std::string, int> words;
  if (FILE *pipe = popen(("pdftotext -layout " + quoted + " - 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::string text;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    std::istringstream in(text);
    for (std::string word; in >> word;) ++words[word];
  }
  int found = 0;
  for (const auto &[cell, count] : expectedCells()) found += std::min(count, words[cell]);
  std::printf("  %-14s %10ju bytes  qpdf --check %-6s  pdftotext finds %d of %d cells\n", name, fileSize(file), verdict,
              found, kCells);
}

void printCells(const char *what, const Figure &f) {
  if (f.seconds.empty()) return (void)std::printf("  %-30s not timed: %s\n", what, f.note.c_str());
  const auto [low, high] = std::minmax_element(f.seconds.begin(), f.seconds.end());
  std::printf("  %-30s %5d cells  median %8.4f s (%.4f to %.4f)  %10.0f cells/s\n", what, kCells, f.median(), *low,
              *high, f.median() > 0 ? kCells / f.median() : 0.0);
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
  char pattern[] = "/tmp/talvenor-bench-tables-XXXXXX";
  if (!keep && !mkdtemp(pattern)) return 1;
  if (!keep) root = pattern;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path here = root / "vellumet", peer = root / "scribus";
  for (const fs::path &folder : {here, peer}) fs::create_directories(folder);

  std::printf(
      "tables: %d pages of a %d by %d table (nine columns of numbers, a column of sums), filled, "
      "recalculated and exported as PDF, %d rounds, load average %.1f\n",
      kPages, kRows, kColumns, rounds, loadAverage());
  Side ours, scribusSide;
  Figure fill, exported;
  ours.output = here / kOurs;
  if (!peers) scribusSide.time.note = "--no-peers";
  for (int round = 0; round < rounds; ++round) oursRound(self, here, ours, fill, exported);
  if (peers && installed("scribus"))
    scribus(peer, rounds, scribusSide);
  else if (peers)
    scribusSide.time.note = "scribus is not installed (bench/text/install-peers.sh)";

  printCells("Vellumet5 fill + export", ours.time);
  printCells("  of it SetCell and recalculation", fill);
  printCells("  of it composition and export", exported);
  printCells("Scribus 1.5.8 build + export", scribusSide.time);
  printPeak("Vellumet5 (whole process)", ours);
  printPeak("Scribus 1.5.8", scribusSide);
  if (ours.time.median() > 0 && scribusSide.time.median() > 0)
    std::printf("  %-30s %.3f (the goal: at most 0.1)\n", "time over Scribus's",
                ours.time.median() / scribusSide.time.median());
  if (ours.peakKiB() > 0 && scribusSide.peakKiB() > 0)
    std::printf("  %-30s %.3f (the goal: at most 0.2)\n", "peak memory over Scribus's",
                ours.peakKiB() / scribusSide.peakKiB());
  std::printf("outputs\n");
  checkOutput("Vellumet5", ours.output);
  checkOutput("Scribus 1.5.8", scribusSide.output);
  if (!keep) fs::remove_all(root);
  return 0;
}
