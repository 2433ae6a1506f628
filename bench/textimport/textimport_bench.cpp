// Text files inserted into an article beside pandoc reading the same files,
// in one run, round after round in turn. The text is the seeded paragraphs
// of the text benchmark's 200-frame article, given headings (a level-two
// heading before every tenth paragraph) and seeded bold and italic words,
// written once as Markdown and made by pandoc into the two files read:
//
//   rtf    `pandoc -s -t rtf`: InsertText FILTER RTF into the empty article
//          of 200 linked frames, beside `pandoc -f rtf -t native -o
//          /dev/null` (pandoc reading the file to its syntax tree);
//   html   `pandoc -s -t html4`: InsertText FILTER HTML, beside `pandoc -f
//          html -t native -o /dev/null`.
//   plain  the same paragraphs as plain text, a paragraph a line with
//          CR line ends, straight quotes, double hyphens and a seeded
//          accented word, in the Macintosh set (made by iconv(3) from
//          UTF-8): InsertText FILTER ASCII CONVERTQUOTE TRUE CONVERTDASH
//          TRUE CHARACTERSET Macintosh, beside glibc's iconv(3) converting
//          the same bytes from MACINTOSH to UTF-8 in the same process
//          (timed inside the child too, after the import, best of five).
//          Like with like, in the same child: the ASCII filter's own read
//          of the same bytes from memory (decoding, quote and dash
//          conversion, the text stream handed to a host that counts and
//          discards it), opened from the run tree, and iconv(3) on them,
//          in turn, five turns each, the best of each.
//
// This side runs in a process of the benchmark's own (`--child`), one a
// round: the program started without a display, the article made and the
// text cursor put in it, and then the InsertText command alone is timed
// inside that process, as a script would run it (the file read, parsed and
// its text and commands inserted with its undo step). The peak memory is
// the child's whole resident set at its highest from before the import to
// its end (the program's own start included, the benchmark's words left
// out). pandoc is timed as a whole process, its peak memory from the
// kernel. LibreOffice converting each file to ODT headless is run once a
// run, for information (a first conversion of a small file makes its
// profile untimed). After the import the child exports the article again
// with ExportText through RTF and through HTML, timed inside it and
// reported with the sizes written.
//
// Goals: each import at least 10 times pandoc's speed (its median over
// ours), with at most a tenth of its peak memory; the plain text filter's
// read at most 3 times iconv's time (the whole InsertText, which lays the
// text out in the article with an undo step, is shown beside it).
//
// Arguments: --rounds=N (default 5); --only=rtf|html|plain; --no-peers;
// --outputs=FOLDER keeps the Markdown, the files read and the exports.
// bench/textimport/install-peers.sh installs pandoc and LibreOffice.
#include <dlfcn.h>
#include <iconv.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "TalvenorModule.h"
#include "VellumetHost.h"
#include "common/global.h"
#include "compose/compose.h"
#include "text/text.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

struct Round {
  const char *name;    // --only's word
  const char *filter;  // the filter InsertText names, with its words
  const char *file;    // the file pandoc writes from the Markdown
  const char *write;   // pandoc's output format for it; NULL: the plain text
  const char *read;    // pandoc's input format when it reads it back
};

constexpr Round kRounds[] = {
    {"rtf", "RTF", "text.rtf", "rtf", "rtf"},
    {"html", "HTML", "text.html", "html4", "html"},
    {"plain", "ASCII CONVERTQUOTE TRUE CONVERTDASH TRUE CHARACTERSET Macintosh", "text.txt", nullptr, nullptr},
};

bool plainRound(const Round &round) { return round.write == nullptr; }

// ------------------------------------------------------------ the text

// Markdown of the paragraphs: a heading of a few capitalised words before
// every tenth, and now and then a word or two in bold or in italic (words
// of letters alone, so that no mark meets a comma or a full stop).
std::string markdownOf(const std::vector<std::vector<std::string>> &paragraphs) {
  std::mt19937 random(97);
  std::uniform_int_distribution<int> marked(0, 11), span(1, 2), headingWords(3, 6);
  const auto letters = [](const std::string &w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  };
  std::string out;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const std::vector<std::string> &words = paragraphs[p];
    if (p % 10 == 0) {
      std::string heading;
      for (int i = headingWords(random), k = 0; k < i && k < static_cast<int>(words.size()); ++k) {
        std::string w = words[static_cast<size_t>(k)];
        while (!w.empty() && (w.back() == '.' || w.back() == ',')) w.pop_back();
        heading += (heading.empty() ? "" : " ") + w;
      }
      if (!heading.empty()) heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
      out += "## " + heading + "\n\n";
    }
    std::string line;
    size_t column = 0;
    for (size_t i = 0; i < words.size(); ++i) {
      std::string piece = words[i];
      const int m = marked(random);
      if (m < 2 && letters(piece)) {
        const int n = span(random);
        for (int k = 1; k < n && i + 1 < words.size() && letters(words[i + 1]); ++k) piece += " " + words[++i];
        piece = (m == 0 ? "**" : "*") + piece + (m == 0 ? "**" : "*");
      }
      // Lines of about 72 characters, as one would write Markdown.
      if (column > 0 && column + piece.size() > 72) {
        line += "\n";
        column = 0;
      } else if (column > 0) {
        line += " ";
        ++column;
      }
      line += piece;
      column += piece.size();
    }
    out += line + "\n\n";
  }
  return out;
}

// The paragraphs as plain text, a paragraph a line with CR line ends:
// now and then a word in straight double quotes, one with a straight
// apostrophe, a double hyphen between two words and an accented word, so
// that the conversions have work to do. UTF-8, for iconv to convert.
std::string plainOf(const std::vector<std::vector<std::string>> &paragraphs) {
  std::mt19937 random(98);
  std::uniform_int_distribution<int> marked(0, 19);
  std::string out;
  for (const std::vector<std::string> &words : paragraphs) {
    for (size_t i = 0; i < words.size(); ++i) {
      if (i > 0) out += marked(random) == 0 ? " -- " : " ";
      const int m = marked(random);
      if (m == 0)
        out += "\"" + words[i] + "\"";
      else if (m == 1)
        out += "'" + words[i] + "'s";
      else if (m == 2)
        out += "caf\u00e9 " + words[i];
      else
        out += words[i];
    }
    out += "\r";
  }
  return out;
}

// The bytes converted by iconv(3); empty when it cannot.
std::string iconvBytes(const std::string &bytes, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(bytes.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(bytes.data());
  char *put = out.data();
  size_t inLeft = bytes.size(), outLeft = out.size();
  const size_t done = iconv(cd, &in, &inLeft, &put, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

// ----------------------------------------------------------- the child

long statusKiB(const char *field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

struct Counts {
  long characters = 0, paragraphs = 0, bold = 0, italic = 0, commands = 0;
};

Counts countsOf(Article *article) {
  Counts counts;
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(article->text));
  int32_t left = 0;
  std::memcpy(&left, data, sizeof left);
  const uint8_t *cursor = data + sizeof left;
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, left, item)) {
    if (item.character) {
      ++counts.characters;
      continue;
    }
    ++counts.commands;
    counts.paragraphs += item.code == TEXT_NEWPARA;
    counts.bold += item.code == TEXT_BOLD;
    counts.italic += item.code == TEXT_ITALIC;
  }
  TV_MHUnlock(article->text);
  return counts;
}

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// The ASCII filter's read alone, as its loader calls it, into a host that
// counts what it is handed and keeps none of it (but for one untimed read
// whose text is kept to be counted): the like of iconv's conversion, with
// no article, no layout and no undo step.
struct CountingHost {
  int target = 0;
  bool keep = false;
  std::string kept;
  uint64_t bytes = 0;
};
CountingHost *countingHost = nullptr;

void *resolveCounting(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  return kind == MODSUB_FILTER_TEXT ? &countingHost->target : nullptr;
}

int32_t writeCounting(void *node, const uint8_t *data, uint32_t length) {
  if (node != &countingHost->target) return 0;
  countingHost->bytes += length;
  if (countingHost->keep) countingHost->kept.append(reinterpret_cast<const char *>(data), length);
  return 1;
}

template <typename F>
ModuleFunction hostRow(uint32_t id, F function) {
  return {id, reinterpret_cast<const void *>(function)};
}

const ModuleFunction kCountingHost[] = {
    hostRow(VLMHOST_NewResolveData, resolveCounting), hostRow(VLMHOST_WriteText, writeCounting), {0, nullptr}};

// The filter's module opened once more from the run tree (the program's
// loader has it open already) and an instance of its own for the reads.
class AsciiRead {
 public:
  explicit AsciiRead(apphandle app) : app_(app) {
    library_ = dlopen(TALVENOR_RUN_DIR "/Filters/ASCII.tfl", RTLD_NOW);
    const auto *info = library_ ? static_cast<const TagItem *>(dlsym(library_, "mi")) : nullptr;
    const auto *functions =
        info ? reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_Functions, 0)) : nullptr;
    if (!functions) return;
    const auto init = reinterpret_cast<TV_ModuleInitInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_InitInstance));
    cleanup_ = reinterpret_cast<TV_ModuleCleanupInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_CleanupInstance));
    load_ = reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Load));
    if (init && cleanup_ && load_) instance_ = init(app, nullptr);
  }
  ~AsciiRead() {
    if (instance_) cleanup_(app_, instance_);
    if (library_) dlclose(library_);
  }
  AsciiRead(const AsciiRead &) = delete;
  AsciiRead &operator=(const AsciiRead &) = delete;
  bool ready() const { return instance_ != nullptr; }

  // One read of the bytes in `handle` (a memory file, as iconv reads from
  // memory) with the round's words; the filter's answer.
  uintptr_t read(MHandle handle, size_t length) {
    FileHandle *file = TV_OpenMHandleFile(app_, handle, OSFILE_MODE_READ, FHOPEN_Length, length, TAG_END);
    if (!file) return 0;
    static const char *const words[] = {"InsertText", "CONVERTQUOTE", "TRUE",     "CONVERTDASH",
                                        "TRUE",       "CHARACTERSET", "Macintosh"};
    const TagItem tags[] = {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(kCountingHost)},
                            {MODTAG_Object, 1},
                            {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)},
                            {MODTAG_SubTypes, MODSUB_FILTER_TEXT},
                            {TAG_USER + 0x1E, std::size(words)},
                            {TAG_USER + 0x1F, reinterpret_cast<uintptr_t>(words)},
                            {TAG_END, 0}};
    const uintptr_t done = load_(app_, tags);
    TV_CloseFile(file);
    return done;
  }

 private:
  apphandle app_;
  void *library_ = nullptr;
  TV_ModuleCommandFunc load_ = nullptr;
  TV_ModuleCleanupInstanceFunc cleanup_ = nullptr;
  void *instance_ = nullptr;
};

// The characters and paragraph ends of a text stream as the filter hands
// it over.
Counts countsOfStream(const std::string &stream) {
  Counts counts;
  const auto *cursor = reinterpret_cast<const uint8_t *>(stream.data());
  auto left = static_cast<int32_t>(stream.size());
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, left, item)) {
    if (item.character) {
      ++counts.characters;
      continue;
    }
    ++counts.commands;
    counts.paragraphs += item.code == TEXT_NEWPARA;
  }
  return counts;
}

// A 32-bit FNV-1a hash of the text stream, to tell two builds of the
// filter apart by what they produce.
uint32_t streamHash(const std::string &stream) {
  uint32_t hash = 2166136261u;
  for (const char c : stream) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The filter's read and iconv(3) on the same bytes in the same process,
// in turn, five turns each; the best of each side into `out`.
bool readBesideIconv(const std::string &bytes, std::ostream &out, std::string &error) {
  AsciiRead filter(vlmApp);
  if (!filter.ready()) return error = "the ASCII filter could not be opened from the run tree", false;
  MHandle handle = TV_MHAlloc(vlmApp, bytes.size(), 0);
  if (!handle) return error = "no memory for the file", false;
  std::memcpy(handle->data, bytes.data(), bytes.size());
  CountingHost host;
  countingHost = &host;
  host.keep = true;
  const bool read = filter.read(handle, bytes.size()) != 0;
  host.keep = false;
  const Counts counts = countsOfStream(host.kept);
  double bestRead = 0, bestIconv = 0;
  size_t converted = 0;
  for (int i = 0; read && i < 5; ++i) {
    Clock::time_point begun = Clock::now();
    if (!filter.read(handle, bytes.size())) return TV_MHFree(handle), error = "the filter's read failed", false;
    const double readTook = since(begun);
    begun = Clock::now();
    converted = iconvBytes(bytes, "MACINTOSH", "UTF-8").size();
    const double iconvTook = since(begun);
    if (i == 0 || readTook < bestRead) bestRead = readTook;
    if (i == 0 || iconvTook < bestIconv) bestIconv = iconvTook;
  }
  TV_MHFree(handle);
  countingHost = nullptr;
  if (!read) return error = "the filter's read failed", false;
  if (!converted) return error = "iconv could not convert the file", false;
  out << "filterRead " << bestRead << "\nfilterIconv " << bestIconv << "\nfilterCharacters " << counts.characters
      << "\nfilterParagraphs " << counts.paragraphs << "\nfilterStream " << host.kept.size() << "\nfilterHash "
      << streamHash(host.kept) << "\n";
  return true;
}

// One import in a process of its own: the figures, one "name value" a
// line, into vellumet.txt of the folder, or the failure into vellumet.err.
int child(const fs::path &folder, const std::string &file, const std::string &filter) {
  const auto failed = [&](const std::string &what) {
    std::ofstream(folder / "vellumet.err") << what << "\n";
    return 1;
  };
  Program program;
  if (!program.ready()) return failed(std::string("the program did not start, or ") + kFontFile + " is missing");
  Scene scene(kArticleFrames);
  for (int i = 0; i < kArticleFrames; ++i)
    if (!scene.addFrame()) return failed("no frames");
  CurDocument = scene.document();
  std::string error;
  if (!Program::run("SelectText INOBJECT " + std::to_string(scene.frame(0)->id), &error))
    return failed("SelectText: " + error);
  const long started = statusKiB("VmHWM:");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak counts from here
  const Clock::time_point start = Clock::now();
  if (!Program::run("InsertText FILE " + quoted(file) + " FILTER " + filter + " NOSTATUS", &error))
    return failed("InsertText: " + error);
  const double seconds = since(start);
  const long peak = statusKiB("VmHWM:");
  const Counts counts = countsOf(scene.article());
  std::ofstream out(folder / "vellumet.txt");
  out << "import " << seconds << "\npeak " << peak << "\nstart " << started << "\ncharacters " << counts.characters
      << "\nparagraphs " << counts.paragraphs << "\nbold " << counts.bold << "\nitalic " << counts.italic
      << "\ncommands " << counts.commands << "\n";
  if (filter.rfind("ASCII", 0) == 0) {
    // The peer in the same process: the same bytes to UTF-8, the best of
    // five conversions (each opens its converter, as a program would).
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double best = 0;
    size_t converted = 0;
    for (int i = 0; i < 5; ++i) {
      const Clock::time_point begun = Clock::now();
      converted = iconvBytes(bytes, "MACINTOSH", "UTF-8").size();
      const double took = since(begun);
      if (i == 0 || took < best) best = took;
    }
    if (!converted) return failed("iconv could not convert the file");
    out << "iconv " << best << "\niconvBytes " << converted << "\n";
    if (!readBesideIconv(bytes, out, error)) return failed(error);
  }
  if (!Program::run("SelectText ALL", &error)) return failed("SelectText ALL: " + error);
  for (const char *to : {"RTF", "HTML"}) {
    const fs::path exported = folder / (std::string("export.") + (to[0] == 'R' ? "rtf" : "html"));
    const Clock::time_point begun = Clock::now();
    if (!Program::run("ExportText FILE " + quoted(exported.string()) + " FILTER " + to + " NOSTATUS", &error))
      return failed(std::string("ExportText ") + to + ": " + error);
    out << "export" << to << " " << since(begun) << "\nbytes" << to << " " << fileSize(exported) << "\n";
  }
  return 0;
}

// ---------------------------------------------------------- the parent

struct Side {
  std::vector<double> seconds;
  long peakKiB = 0;  // the largest of the rounds
  std::string note;
  double median() const {
    if (seconds.empty()) return 0;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  void add(double s, long kib) {
    seconds.push_back(s);
    peakKiB = std::max(peakKiB, kib);
  }
};

struct Ours {
  Side import, exportRtf, exportHtml;
  Side iconv;                                        // the plain round's peer, in the same child
  Side filterRead, filterIconv;                      // the filter's read alone beside iconv, in turn
  Side whole;                                        // the child's whole process: start, import, exports, end
  std::vector<std::pair<std::string, double>> last;  // the last child's figures
  double figure(const std::string &name) const {
    for (const auto &[n, v] : last)
      if (n == name) return v;
    return 0;
  }
};

bool runOurs(const fs::path &exe, const fs::path &folder, const fs::path &file, const Round &round, Ours &ours) {
  std::error_code ignored;
  fs::remove(folder / "vellumet.txt", ignored);
  fs::remove(folder / "vellumet.err", ignored);
  const std::string line = "'" + exe.string() + "' --child='" + folder.string() + "' --file='" + file.string() +
                           "' --filter='" + round.filter + "'";
  const std::optional<Finished> done = runMeasured(folder, line, 600);
  std::ifstream in(folder / "vellumet.txt");
  ours.last.clear();
  std::string name;
  for (double value = 0; in >> name >> value;) ours.last.emplace_back(name, value);
  if (!done || ours.last.empty()) {
    std::ifstream err(folder / "vellumet.err");
    std::getline(err, ours.import.note);
    if (ours.import.note.empty()) ours.import.note = "the child failed or ran past its time";
    return false;
  }
  ours.import.add(ours.figure("import"), static_cast<long>(ours.figure("peak")));
  ours.whole.add(done->seconds, done->peakKiB);
  ours.exportRtf.add(ours.figure("exportRTF"), 0);
  ours.exportHtml.add(ours.figure("exportHTML"), 0);
  if (ours.figure("iconv") > 0) ours.iconv.add(ours.figure("iconv"), 0);
  if (ours.figure("filterRead") > 0) ours.filterRead.add(ours.figure("filterRead"), 0);
  if (ours.figure("filterIconv") > 0) ours.filterIconv.add(ours.figure("filterIconv"), 0);
  return true;
}

void printSide(const char *what, const Side &side, bool memory = true) {
  if (side.seconds.empty()) return (void)std::printf("  %-44s not timed: %s\n", what, side.note.c_str());
  const auto [low, high] = std::minmax_element(side.seconds.begin(), side.seconds.end());
  std::printf("  %-44s median %8.4f s (%.4f to %.4f, %zu rounds)", what, side.median(), *low, *high,
              side.seconds.size());
  if (memory && side.peakKiB) std::printf("  peak %.1f MiB", side.peakKiB / 1024.0);
  std::printf("\n");
}

void libreOffice(const fs::path &folder, const fs::path &file) {
  if (!installed("soffice")) return (void)std::printf("  LibreOffice: not installed (install-peers.sh)\n");
  const fs::path profile = folder / "lo-profile";
  const std::string command = "soffice -env:UserInstallation=file://" + profile.string() +
                              " --headless --convert-to odt --outdir '" + (folder / "lo").string() + "' ";
  // Its first start makes the profile: on a small file, untimed.
  std::ofstream(folder / "warm.rtf") << "{\\rtf1\\ansi warm\\par}";
  runMeasured(folder, command + "warm.rtf", 300);
  const std::optional<Finished> done = runMeasured(folder, command + "'" + file.string() + "'", 600);
  if (!done) return (void)std::printf("  LibreOffice to ODT: failed\n");
  std::printf("  %-44s %8.4f s (one run, whole process)  peak %.1f MiB\n", "LibreOffice to ODT, for information",
              done->seconds, done->peakKiB / 1024.0);
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 5;
  bool peers = true;
  std::string only, childFolder, childFile, childFilter, outputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](const char *key) { return a.rfind(key, 0) == 0 ? a.substr(std::strlen(key)) : ""; };
    if (a.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::atoi(a.c_str() + 9));
    if (a == "--no-peers") peers = false;
    if (!value("--only=").empty()) only = value("--only=");
    if (!value("--child=").empty()) childFolder = value("--child=");
    if (!value("--file=").empty()) childFile = value("--file=");
    if (!value("--filter=").empty()) childFilter = value("--filter=");
    if (!value("--outputs=").empty()) outputs = value("--outputs=");
  }
  if (!childFolder.empty()) return child(childFolder, childFile, childFilter);

  // The paragraphs of the article, cut where its 200th frame ends.
  std::vector<std::vector<std::string>> paragraphs;
  fs::path root;
  {
    Program program;
    if (!program.ready()) return std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile), 1;
    Scene scene(kArticleFrames);
    if (!scene.ok()) return std::printf("no scene\n"), 1;
    paragraphs = fillFrames(program, scene);
  }
  char pattern[] = "/tmp/talvenor-bench-textimport-XXXXXX";
  root = outputs.empty() ? fs::path(mkdtemp(pattern)) : fs::path(outputs);
  fs::create_directories(root);
  std::ofstream(root / "text.md") << markdownOf(paragraphs);
  const bool pandocThere = installed("pandoc");
  if (!pandocThere && only != "plain")
    return std::printf("pandoc is not installed (bench/textimport/install-peers.sh): no files to read\n"), 1;
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  std::printf("textimport: %zu seeded paragraphs of the %d-frame article, %ju bytes of Markdown, load average %.1f\n",
              paragraphs.size(), kArticleFrames, fileSize(root / "text.md"), loadAverage());
  for (const Round &round : kRounds) {
    if (!only.empty() && only != round.name) continue;
    const fs::path file = root / round.file;
    if (plainRound(round)) {
      const std::string mac = iconvBytes(plainOf(paragraphs), "UTF-8", "MACINTOSH");
      if (mac.empty()) return std::printf("iconv could not write the plain text in MACINTOSH\n"), 1;
      std::ofstream(file, std::ios::binary) << mac;
    } else if (!runMeasured(
                   root, std::string("pandoc -s -f markdown -t ") + round.write + " -o " + round.file + " text.md")) {
      return std::printf("pandoc could not write %s\n", round.file), 1;
    }
    std::printf("%s: %s, %ju bytes\n", round.name, round.file, fileSize(file));
    const fs::path folder = root / round.name;
    fs::create_directories(folder);
    Ours ours;
    Side pandoc;
    if (!peers) pandoc.note = "--no-peers";
    for (int r = 0; r < rounds; ++r) {
      if (!runOurs(exe, folder, file, round, ours)) break;
      if (!peers || plainRound(round)) continue;
      const std::string line =
          std::string("pandoc -f ") + round.read + " -t native -o /dev/null '" + file.string() + "'";
      if (const std::optional<Finished> done = runMeasured(folder, line, 600))
        pandoc.add(done->seconds, done->peakKiB);
      else
        pandoc.note = "pandoc failed";
    }
    std::printf("  imported: %.0f characters, %.0f paragraph ends, %.0f bold and %.0f italic commands, %.0f in all\n",
                ours.figure("characters"), ours.figure("paragraphs"), ours.figure("bold"), ours.figure("italic"),
                ours.figure("commands"));
    const std::string filterName(round.filter, std::strcspn(round.filter, " "));
    printSide(("Vellumet5 InsertText FILTER " + filterName + ", in-process").c_str(), ours.import);
    std::printf("  %-44s %.1f MiB\n", "  the child's resident peak before it", ours.figure("start") / 1024.0);
    printSide("  the child, whole process, for information", ours.whole);
    if (plainRound(round)) {
      std::printf("  %-44s %.0f bytes in, %.0f bytes of UTF-8 out\n", "  the file", static_cast<double>(fileSize(file)),
                  ours.figure("iconvBytes"));
      printSide("iconv(3) MACINTOSH to UTF-8, in-process", ours.iconv, false);
      if (ours.import.median() > 0 && ours.iconv.median() > 0)
        std::printf("  %-44s %.1f (for information)\n", "time: InsertText over iconv's",
                    ours.import.median() / ours.iconv.median());
      std::printf("  %-44s %.0f characters, %.0f paragraph ends, %.0f bytes of text stream\n",
                  "the ASCII filter's read alone", ours.figure("filterCharacters"), ours.figure("filterParagraphs"),
                  ours.figure("filterStream"));
      std::printf("  %-44s %08x\n", "  the stream's FNV-1a hash", static_cast<uint32_t>(ours.figure("filterHash")));
      printSide("  the filter's read, in-process", ours.filterRead, false);
      printSide("  iconv(3) in turn with it, in-process", ours.filterIconv, false);
      if (ours.filterRead.median() > 0 && ours.filterIconv.median() > 0)
        std::printf("  %-44s %.2f (goal at most 3)\n", "time: the filter's read over iconv's",
                    ours.filterRead.median() / ours.filterIconv.median());
    } else {
      printSide("pandoc 2.17 to its syntax tree, whole process", pandoc);
    }
    if (ours.import.median() > 0 && pandoc.median() > 0) {
      std::printf("  %-44s %.1f (goal 10)\n", "speed: pandoc's time over ours", pandoc.median() / ours.import.median());
      std::printf("  %-44s %.3f (goal 0.1)\n", "peak memory: ours over pandoc's",
                  static_cast<double>(ours.import.peakKiB) / static_cast<double>(pandoc.peakKiB));
    }
    printSide("ExportText FILTER RTF of the article", ours.exportRtf, false);
    std::printf("  %-44s %.0f bytes\n", "  written", ours.figure("bytesRTF"));
    printSide("ExportText FILTER HTML of the article", ours.exportHtml, false);
    std::printf("  %-44s %.0f bytes\n", "  written", ours.figure("bytesHTML"));
    if (peers && !plainRound(round)) libreOffice(folder, file);
  }
  std::printf("load average at the end %.1f\n", loadAverage());
  if (outputs.empty()) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  return 0;
}
