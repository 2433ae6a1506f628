// Long documents built from many small edits, at four sizes, beside the
// same document built from few edits and beside its peers, in one run:
//
//   paragraphs  a process of this benchmark (--child) starts the program
//               and builds, through script commands, US Letter pages of one
//               3-column text frame each, every frame drawn (DrawColumn)
//               and linked to the end of the chain (SetTextRouting); then
//               the text, a paragraph at a time: the paragraph's tag and
//               bold set as the pending attributes, the first words
//               inserted, bold off, the rest inserted, a paragraph end
//               (SetParagraphStyle, SetBold, Insert, SetBold, Insert,
//               InsertControl), the phase ending with the article
//               composed; then saves the document as a native file,
//               opens it again and exports the opened document as PDF. Each
//               phase is timed inside the process; its peak memory is the
//               whole process's from the first phase on (the words the
//               paragraphs are cut from, made before, are left out);
//   frames      the same document with the text inserted once per frame:
//               each frame's share of the same items (tag references, bold
//               runs, paragraph ends) as one insertion, the lower bound of
//               building by edits;
//   pdfTeX      sets the same paragraphs, bold runs included, in plain TeX
//               on three-column pages of the same measure, as a whole
//               process;
//   Scribus     1.5.8 builds the 200-page size through its script without a
//               window: the pages, a 3-column frame on each, linked, then
//               the paragraphs inserted one at a time, each given a
//               paragraph style and a bold run, timed inside its script
//               (its start left out).
//
// Goals: each phase's time per page at 3,200 pages at most 1.3 times its
// time per page at 50 pages; building by paragraphs at most twice building
// by frames; the 200-page build at least 20 times faster than Scribus's;
// peak memory per page flat.
//
// Arguments: --sizes=50,200,800,3200 (the default); --no-peers times this
// side alone; --outputs=FOLDER keeps every side's input and output there;
// --child=FOLDER --pages=N --by=paragraphs|frames is one size of this side,
// and --until=frames|text|open ends it after that phase (for a profile);
// --walk-offsets has every insertion move the offsets of the containers
// after it at once instead of when read, and --place-carets has every
// insertion's caret placed (its frame composed) at once instead of when
// first read (for a child; their outputs are the same).
// bench/text/install-peers.sh installs the peers; one that is missing or
// cannot run here is reported as such.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

// Characters of text a page: about nine tenths of what a page of three
// 2.17-inch columns of 12-point Nimbus Roman holds, so that the text fills
// every frame but the last few lines of the chain.
constexpr size_t kCharactersPerPage = 3600;
constexpr int kBoldWords = 3;
constexpr const char *kTag = "Body";
constexpr const char *kPhases[] = {"frames", "text", "save", "open", "export"};

// ------------------------------------------------------------- the text

struct Paragraph {
  std::string bold, rest;  // the bold run (with its space) and the words after it
};

std::vector<Paragraph> paragraphsFor(int pages) {
  const size_t wanted = kCharactersPerPage * static_cast<size_t>(pages);
  std::vector<Paragraph> out;
  size_t characters = 0;
  // Enough seeded words for the text, cut into paragraphs of 60 to 160.
  const std::vector<std::string> words = seededWords(3200, static_cast<int>(wanted / 5));
  for (const std::vector<std::string> &p : paragraphsOf(words, 3201)) {
    if (characters >= wanted || p.size() <= kBoldWords) break;
    Paragraph paragraph;
    paragraph.bold = joined({p.begin(), p.begin() + kBoldWords}) + " ";
    paragraph.rest = joined({p.begin() + kBoldWords, p.end()});
    characters += paragraph.bold.size() + paragraph.rest.size() + 1;
    out.push_back(std::move(paragraph));
  }
  return out;
}

// ------------------------------------------------------------ the child

using Phases = std::vector<std::pair<std::string, double>>;

// The child's failure, written where the parent reads it.
class Failure {
 public:
  explicit Failure(const fs::path &file) : file_(file) {}
  int operator()(const std::string &what) const {
    std::ofstream(file_) << what << "\n";
    return 1;
  }

 private:
  fs::path file_;
};

// A script command's integer result.
int32_t resultInt() {
  return vlmApp->resultkind == CMDRESULT_INT ? static_cast<int32_t>(static_cast<intptr_t>(vlmApp->cmdresult)) : 0;
}

std::string quoted(const std::string &text) { return "\"" + text + "\""; }

// The document, its master page and its paragraph tag (Nimbus Roman 12,
// justified), all by script.
bool startDocument(const Program &program, std::string &error) {
  const std::string font = quoted(program.font());
  for (const std::string &line :
       {std::string("NewDocument Scaling"), std::string("NewMasterPage Letter 8.5i 11i"),
        "NewStyleTag " + std::string(kTag) + " PARAGRAPH", "BeginStyleTag STYLETAG " + std::string(kTag),
        "SetFont " + font + " STYLETAG " + kTag, "SetTypeSize 12 STYLETAG " + std::string(kTag),
        "SetAlignment STYLETAG " + std::string(kTag), "EndStyleTag STYLETAG " + std::string(kTag)})
    if (!Program::run(line, &error)) return error = line + ": " + error, false;
  return true;
}

// A 3-column frame on each page, each linked to the end of the chain; the
// first frame's id.
bool makeFrames(int pages, int32_t &first, std::string &error) {
  int32_t previous = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string draw = "DrawColumn 0.75i 0.75i 7.75i 10.25i COLUMNS 3 PAGE " + std::to_string(page);
    if (!Program::run(draw, &error)) return error = draw + ": " + error, false;
    const int32_t id = resultInt();
    if (page == 1) first = id;
    if (previous) {
      const std::string link =
          "SetTextRouting FROM OBJECTID " + std::to_string(previous) + " TO OBJECTID " + std::to_string(id);
      if (!Program::run(link, &error)) return error = link + ": " + error, false;
    }
    previous = id;
  }
  return true;
}

bool placeCarets = false;

// The carets placed after an insertion, as something reading them would.
void placedIfAsked() {
  if (placeCarets) VLM_GetTSPositions(CurDocument);
}

bool byParagraphs(const std::vector<Paragraph> &paragraphs, std::string &error) {
  const std::string tag = std::string("SetParagraphStyle ") + kTag;
  for (const Paragraph &p : paragraphs)
    for (const std::string &line :
         {tag, std::string("SetBold ON"), "Insert " + quoted(p.bold), std::string("SetBold OFF"),
          "Insert " + quoted(p.rest), std::string("InsertControl NEWPARAGRAPH")}) {
      if (!Program::run(line, &error)) return error = line + ": " + error, false;
      if (line.compare(0, 6, "Insert") == 0) placedIfAsked();
    }
  return true;
}

// A command as the program writes it for the attributes of a record.
Stream written(uint32_t code, const TextAttributes &record) {
  uint32_t length = 0;
  uint8_t *bytes = gd->textarrays->getcmd[code](&record, &length);
  Stream out;
  if (!bytes) return out;
  out.raw(bytes, length);
  TV_MFree(bytes);
  return out;
}

// The same items the paragraphs leave in the text: the tag once, each
// bold run between bold on and off, each paragraph ended.
std::vector<Stream> frameShares(const std::vector<Paragraph> &paragraphs, int frames) {
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  std::snprintf(reinterpret_cast<char *>(record.paragraphTag.text), sizeof record.paragraphTag.text, "%s", kTag);
  record.paragraphTag.length = static_cast<uint32_t>(std::strlen(kTag));
  const Stream tag = written(STYLETAG_PARAGRAPH, record);
  record.styleBits |= TEXTSTYLE_BOLD;
  const Stream on = written(TEXT_BOLD, record);
  record.styleBits &= ~TEXTSTYLE_BOLD;
  const Stream off = written(TEXT_BOLD, record);
  std::vector<Stream> shares(static_cast<size_t>(frames));
  const size_t each = (paragraphs.size() + static_cast<size_t>(frames) - 1) / static_cast<size_t>(frames);
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    Stream &share = shares[std::min(i / each, shares.size() - 1)];
    if (i == 0) share.append(tag);
    share.append(on).chars(paragraphs[i].bold).append(off).chars(paragraphs[i].rest).command(TEXT_NEWPARA, 5);
  }
  return shares;
}

bool byFrames(const std::vector<Paragraph> &paragraphs, int frames, std::string &error) {
  for (const Stream &share : frameShares(paragraphs, frames)) {
    if (share.bytes().empty()) continue;
    UndoCapture *capture = VLM_BeginUndoCapture(CurDocument, "Insert");
    const auto length = static_cast<uint32_t>(share.bytes().size());
    if (!capture || !talvenor::vlm::insertItemsStep(CurDocument, share.bytes().data(), length, capture, true))
      return error = "a frame's insertion failed", false;
    placedIfAsked();
  }
  return true;
}

// The article's byte length and whether it is overset, composed.
std::string articleState(Document *document) {
  auto *article = document ? static_cast<Article *>(TV_FirstNode(document->le.articles)) : nullptr;
  if (!article) return "no article";
  const int32_t overset = VLM_GetArticleOverset(article);
  std::ostringstream out;
  out << talvenor::vlm::textBytes(article->text).length << " bytes, " << article->containercount << " frames"
      << (overset ? ", overset" : "");
  return out.str();
}

// The phases timed, written as far as they went; `until` ends the run
// after the phase of that name (for a profile of the phases before).
void writePhases(const fs::path &folder, const Phases &phases, const std::string &state) {
  std::ofstream out(folder / "vellumet.txt");
  for (const auto &[name, seconds] : phases) out << name << " " << seconds << "\n";
  if (!state.empty()) out << "state " << state << "\n";
}

int child(const fs::path &folder, int pages, bool paragraphsEach, const std::string &until) {
  const Failure failed(folder / "vellumet.err");
  Program program;
  if (!program.ready()) return failed(std::string("the program did not start, or ") + kFontFile + " is missing");
  vlmApp->flags |= APPFLAG_RESULTS;  // DrawColumn answers the frame's id
  const std::vector<Paragraph> paragraphs = paragraphsFor(pages);
  // The word lists the paragraphs were cut from are gone, but the peak they
  // made stays: it is the benchmark's own, many times what the document
  // holds, so the peak counts from here (the paragraphs stay, as a
  // script's text would).
  std::ofstream("/proc/self/clear_refs") << "5";
  Phases phases;
  std::string error;
  Clock::time_point start = Clock::now();
  int32_t first = 0;
  if (!startDocument(program, error) || !makeFrames(pages, first, error)) return failed(error);
  Document *built = CurDocument;
  phases.emplace_back("frames", since(start));
  if (until == "frames") return writePhases(folder, phases, {}), fs::remove(folder / "vellumet.err"), 0;

  start = Clock::now();
  if (!Program::run("SelectText INOBJECT " + std::to_string(first), &error)) return failed("SelectText: " + error);
  if (!(paragraphsEach ? byParagraphs(paragraphs, error) : byFrames(paragraphs, pages, error))) return failed(error);
  // The phase ends with the article composed: the edits leave the
  // composing of what nothing has read yet to the first reader.
  const std::string state = articleState(built);
  phases.emplace_back("text", since(start));
  if (until == "text") return writePhases(folder, phases, state), fs::remove(folder / "vellumet.err"), 0;

  const fs::path file = folder / "scaling.vlm";
  start = Clock::now();
  if (!Program::run("SaveDocument FILE " + quoted(file.string()) + " FILTER iff-doc FORCE NOSTATUS", &error))
    return failed("SaveDocument: " + error);
  phases.emplace_back("save", since(start));

  start = Clock::now();
  if (!Program::run("OpenDocument FILE " + quoted(file.string()) + " FILTER iff-doc NOSTATUS", &error))
    return failed("OpenDocument: " + error);
  if (CurDocument == built) return failed("OpenDocument made no document");
  phases.emplace_back("open", since(start));
  if (until == "open") return writePhases(folder, phases, state), fs::remove(folder / "vellumet.err"), 0;

  start = Clock::now();
  if (!Program::run("ExportPDF FILE " + quoted((folder / "scaling.pdf").string()), &error))
    return failed("ExportPDF: " + error);
  phases.emplace_back("export", since(start));

  writePhases(folder, phases, state);
  fs::remove(folder / "vellumet.err");
  return 0;
}

// ----------------------------------------------------------- the parent

struct Side {
  Phases phases;
  long peakKiB = 0;
  std::string state, note;
  double phase(const std::string &name) const {
    for (const auto &[each, seconds] : phases)
      if (each == name) return seconds;
    return 0;
  }
};

// One size of this side in a process of its own.
Side runChild(const fs::path &exe, const fs::path &folder, int pages, const char *by) {
  Side side;
  fs::create_directories(folder);
  const std::string line =
      "'" + exe.string() + "' --child='" + folder.string() + "' --pages=" + std::to_string(pages) + " --by=" + by;
  const std::optional<Finished> done = runMeasured(folder, line, 7200);
  std::ifstream in(folder / "vellumet.txt");
  for (std::string name; in >> name;) {
    if (name == "state") {
      std::getline(in >> std::ws, side.state);
      continue;
    }
    double seconds = 0;
    in >> seconds;
    side.phases.emplace_back(name, seconds);
  }
  if (done) side.peakKiB = done->peakKiB;
  if (!done) {
    std::ifstream err(folder / "vellumet.err");
    std::getline(err, side.note);
    if (side.note.empty()) side.note = "the process failed or ran past its time";
  }
  return side;
}

// Plain TeX on pages of three columns of the frames' measure (7 inches
// less two 0.25-inch gutters), each paragraph's first words in bold.
void writeColumnsTeX(const fs::path &file, const std::vector<Paragraph> &paragraphs) {
  std::ofstream out(file);
  out << "\\hsize=2.1667in \\vsize=9.5in \\parindent=0pt \\parskip=0pt \\nopagenumbers\n"
         "\\font\\body=cmr10 at 12pt \\font\\bold=cmbx10 at 12pt \\body \\baselineskip=14.4pt\n"
         "\\newbox\\first \\newbox\\second \\newcount\\column\n"
         "\\output={\\ifcase\\column \\global\\setbox\\first=\\box255 \\global\\column=1\n"
         "  \\or \\global\\setbox\\second=\\box255 \\global\\column=2\n"
         "  \\else \\shipout\\hbox{\\box\\first\\hskip0.25in\\box\\second\\hskip0.25in\\box255}"
         "\\global\\column=0 \\fi}\n";
  // Short input lines: TeX reads a line into a buffer of its own size.
  for (const Paragraph &p : paragraphs) {
    out << "{\\bold " << p.bold << "}";
    size_t column = 0;
    for (char c : p.rest) {
      const bool breakHere = c == ' ' && column > 70;
      out << (breakHere ? '\n' : c);
      column = breakHere ? 0 : column + 1;
    }
    out << "\n\n";
  }
  out << "\\loop\\ifnum\\column>0 \\hbox{}\\vfill\\eject\\repeat\n\\bye\n";
}

// Scribus builds the chain by its script, then the paragraphs one at a
// time, each given the paragraph style and its first words in bold.
std::string scribusScript(const fs::path &folder, int pages, const std::vector<Paragraph> &paragraphs) {
  std::vector<std::vector<std::string>> lines;
  for (const Paragraph &p : paragraphs) lines.push_back({p.bold.substr(0, p.bold.size() - 1), p.rest});
  return scribusFrames(folder, pages, lines) +
         "for f in frames:\n"
         "    scribus.setColumns(3, f)\n"
         "    scribus.setColumnGap(18, f)\n"
         "scribus.createParagraphStyle(name='Body', alignment=scribus.ALIGN_BLOCK)\n"
         "style = getattr(scribus, 'setParagraphStyle', None) or scribus.setStyle\n"
         "def build():\n"
         "    at = 0\n"
         "    for para in text.split('\\r'):\n"
         "        if not para: continue\n"
         "        words = para.split(' ')\n"
         "        bold = ' '.join(words[:" +
         std::to_string(kBoldWords) +
         "]) + ' '\n"
         "        whole = para + '\\r'\n"
         "        scribus.insertText(whole, -1, frames[0])\n"
         "        scribus.selectText(at, len(whole), frames[0])\n"
         "        style('Body', frames[0])\n"
         "        scribus.setFont('Nimbus Roman Regular', frames[0])\n"
         "        scribus.setFontSize(12, frames[0])\n"
         "        scribus.selectText(at, len(bold), frames[0])\n"
         "        scribus.setFont('Nimbus Roman Bold', frames[0])\n"
         "        at += len(whole)\n"
         "    scribus.layoutTextChain(frames[0])\n"
         "timed('seconds.txt', 1, build)\n";
}

struct Peer {
  double seconds = 0;
  int pages = 0;
  long peakKiB = 0;
  std::string note;
};

Peer runTeX(const fs::path &folder, const std::vector<Paragraph> &paragraphs) {
  Peer peer;
  if (!installed("pdftex")) return peer.note = "pdftex is not installed (bench/text/install-peers.sh)", peer;
  fs::create_directories(folder);
  writeColumnsTeX(folder / "text.tex", paragraphs);
  const std::optional<Finished> done = runMeasured(folder, "pdftex -interaction=batchmode text.tex", 3600);
  if (!done) return peer.note = "pdftex failed", peer;
  peer.seconds = done->seconds;
  peer.peakKiB = done->peakKiB;
  peer.pages = texPages(folder / "text.log");
  return peer;
}

Peer runScribusBuild(const fs::path &folder, int pages, const std::vector<Paragraph> &paragraphs) {
  Peer peer;
  if (!installed("scribus")) return peer.note = "scribus is not installed (bench/text/install-peers.sh)", peer;
  fs::create_directories(folder);
  const bool ran = runScribus(folder, scribusScript(folder, pages, paragraphs));
  const std::vector<double> seconds = numbersIn(folder / "seconds.txt");
  if (seconds.empty() || seconds[0] <= 0) return peer.note = scribusFailure(ran), peer;
  peer.seconds = seconds[0];
  peer.pages = pages;
  return peer;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void printSide(const char *what, int pages, const Side &side) {
  if (!side.note.empty()) std::printf("  %-22s %5d pages  failed: %s\n", what, pages, side.note.c_str());
  if (side.phases.empty()) return;
  std::printf("  %-22s %5d pages ", what, pages);
  for (const auto &[name, seconds] : side.phases)
    std::printf(" %s %.3f s (%.2f ms/page)", name.c_str(), seconds, 1000 * seconds / pages);
  std::printf("  peak %.1f MiB (%.1f KiB/page)\n", side.peakKiB / 1024.0, static_cast<double>(side.peakKiB) / pages);
  if (!side.state.empty()) std::printf("  %-22s %5s        %s\n", "", "", side.state.c_str());
}

// Each phase's time a page at every size over its time a page at the first.
void printGrowth(const std::vector<int> &sizes, const std::vector<Side> &sides) {
  if (sides.size() < 2 || sides[0].phases.empty()) return;
  std::printf("  per-page time over the %d-page size's:\n", sizes[0]);
  for (const char *name : kPhases) {
    const double base = sides[0].phase(name) / sizes[0];
    if (base <= 0) continue;
    std::printf("    %-8s", name);
    for (size_t i = 1; i < sides.size(); ++i)
      if (const double at = sides[i].phase(name); at > 0) std::printf("  %d: %.2f", sizes[i], at / sizes[i] / base);
    std::printf("\n");
  }
  // What each size's peak holds beyond the size before, a page.
  std::printf("  peak memory a page beyond the size before:");
  for (size_t i = 1; i < sides.size(); ++i)
    if (sides[i].peakKiB > 0 && sides[i - 1].peakKiB > 0)
      std::printf("  %d: %.1f KiB", sizes[i],
                  static_cast<double>(sides[i].peakKiB - sides[i - 1].peakKiB) / (sizes[i] - sizes[i - 1]));
  std::printf("\n");
}

int parent(const std::vector<int> &sizes, bool peers, const fs::path &outputs) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  std::printf("scaling: load average %s at the start\n", loadAverage().c_str());
  std::vector<Side> byParagraph;
  for (int pages : sizes) {
    const fs::path folder = outputs / std::to_string(pages);
    const Side paragraphs = runChild(exe, folder / "paragraphs", pages, "paragraphs");
    const Side frames = runChild(exe, folder / "frames", pages, "frames");
    printSide("by paragraphs", pages, paragraphs);
    printSide("by frames", pages, frames);
    if (const double f = frames.phase("text"); f > 0 && paragraphs.phase("text") > 0)
      std::printf("  %-22s %5d pages  text by paragraphs over by frames %.2f\n", "", pages,
                  paragraphs.phase("text") / f);
    byParagraph.push_back(paragraphs);
    if (!peers) continue;
    const std::vector<Paragraph> text = paragraphsFor(pages);
    const Peer tex = runTeX(folder / "pdftex", text);
    if (tex.note.empty())
      std::printf("  %-22s %5d pages  %.3f s whole process (%.2f ms/page of ours), peak %.1f MiB\n", "pdfTeX",
                  tex.pages, tex.seconds, 1000 * tex.seconds / pages, tex.peakKiB / 1024.0);
    else
      std::printf("  %-22s not timed: %s\n", "pdfTeX", tex.note.c_str());
    if (pages != 200) continue;
    const Peer scribus = runScribusBuild(folder / "scribus", pages, text);
    if (scribus.note.empty()) {
      std::printf("  %-22s %5d pages  build %.3f s inside its script\n", "Scribus", pages, scribus.seconds);
      const double ours = paragraphs.phase("frames") + paragraphs.phase("text");
      if (ours > 0) std::printf("  %-22s %.1f\n", "Scribus build over ours", scribus.seconds / ours);
    } else {
      std::printf("  %-22s not timed: %s\n", "Scribus", scribus.note.c_str());
    }
  }
  printGrowth(sizes, byParagraph);
  std::printf("scaling: load average %s at the end\n", loadAverage().c_str());
  return 0;
}

std::vector<int> sizesOf(const char *list) {
  std::vector<int> sizes;
  for (const char *at = list; *at;) {
    if (const int n = std::atoi(at); n > 0) sizes.push_back(n);
    const char *comma = std::strchr(at, ',');
    if (!comma) break;
    at = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char **argv) {
  fs::path childFolder, outputs;
  int pages = 50;
  bool paragraphsEach = true, peers = true;
  std::vector<int> sizes = {50, 200, 800, 3200};
  std::string until;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--until=", 8) == 0) until = argv[i] + 8;
    if (std::strncmp(argv[i], "--child=", 8) == 0) childFolder = argv[i] + 8;
    if (std::strncmp(argv[i], "--pages=", 8) == 0) pages = std::max(1, std::atoi(argv[i] + 8));
    if (std::strcmp(argv[i], "--by=frames") == 0) paragraphsEach = false;
    if (std::strncmp(argv[i], "--sizes=", 8) == 0) sizes = sizesOf(argv[i] + 8);
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
    if (std::strncmp(argv[i], "--outputs=", 10) == 0) outputs = argv[i] + 10;
    if (std::strcmp(argv[i], "--walk-offsets") == 0) talvenor::vlm::deferOffsetShifts(false);
    if (std::strcmp(argv[i], "--place-carets") == 0) placeCarets = true;
  }
  if (!childFolder.empty()) return child(childFolder, pages, paragraphsEach, until);
  if (sizes.empty()) return std::fprintf(stderr, "--sizes names no size\n"), 1;
  // Outputs of a run of its own, gone after it unless asked for.
  const bool keep = !outputs.empty();
  if (!keep) {
    char pattern[] = "/tmp/talvenor-bench-scaling-XXXXXX";
    if (!mkdtemp(pattern)) return std::fprintf(stderr, "no folder for the outputs\n"), 1;
    outputs = pattern;
  }
  const int result = parent(sizes, peers, fs::absolute(outputs));
  if (!keep) fs::remove_all(outputs);
  return result;
}
