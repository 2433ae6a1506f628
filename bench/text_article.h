// What the benchmarks of composed text share: the program started with one
// font, the seeded words and paragraphs, documents of one frame a page
// linked into one article, the text streams they hold, and the peers given
// the same text: pdfTeX in plain TeX, timed as whole processes (with its
// start and PDF writing, and net of its start: see TeXForms), and Scribus
// 1.5.8 scripted without a window, timed inside its own script (its start
// and the document's set-up left out); the figures printed as pages a
// second and ratios. The run tree holds the resources.
#ifndef TALVENOR_BENCH_TEXT_ARTICLE_H
#define TALVENOR_BENCH_TEXT_ARTICLE_H

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/text.h"
#include "whole_process.h"

namespace talvenor::bench {

constexpr COORD kInch = 1828800, kPoint = 25400;
constexpr COORD kLeft = kInch, kTop = kInch, kRight = kInch * 15 / 2, kBottom = 10 * kInch;
constexpr int kArticleFrames = 200;
inline const char *const kFontFile = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";

// ------------------------------------------------------------- the words

// Seeded words of two to four syllables, a comma or a full stop now and
// then; the same seed gives the same text on every side.
inline std::vector<std::string> seededWords(uint32_t seed, int count) {
  static const char *const syllables[] = {"ka", "lo",  "mir", "ten", "sa",  "ve", "dor", "pi",  "lun", "re",
                                          "to", "bra", "ni",  "est", "gal", "mo", "ser", "qui", "an",  "ful"};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pick(0, std::size(syllables) - 1), length(1, 4), mark(0, 29);
  std::vector<std::string> words;
  for (int i = 0; i < count; ++i) {
    std::string word;
    for (int n = length(random); n > 0; --n) word += syllables[pick(random)];
    const int m = mark(random);
    if (m == 0) word += '.';
    if (m == 1) word += ',';
    words.push_back(word);
  }
  return words;
}

// Paragraphs of the words: 60 to 160 words each.
inline std::vector<std::vector<std::string>> paragraphsOf(const std::vector<std::string> &words, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> length(60, 160);
  std::vector<std::vector<std::string>> out;
  for (size_t at = 0; at < words.size();) {
    const size_t n = std::min<size_t>(length(random), words.size() - at);
    out.emplace_back(words.begin() + static_cast<long>(at), words.begin() + static_cast<long>(at + n));
    at += n;
  }
  return out;
}

inline std::string joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// -------------------------------------------------------------- streams

class Stream {
 public:
  // A byte below 128 is a number of one byte, itself.
  Stream &chars(const std::string &text) {
    for (unsigned char c : text)
      if (c < 0x80)
        bytes_.push_back(c);
      else
        vnum(c);
    return *this;
  }
  Stream &command(uint32_t code, uint32_t flags, std::initializer_list<uint32_t> values = {}) {
    std::vector<uint8_t> payload;
    for (uint32_t v : values) vnum(v, &payload);
    return command(code, flags, payload);
  }
  Stream &command(uint32_t code, uint32_t flags, const std::vector<uint8_t> &payload) {
    vnum(0);
    vnum(code);
    vnum(flags);
    vnum(static_cast<uint32_t>(payload.size()));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  // Items written elsewhere, taken as they are.
  Stream &raw(const uint8_t *data, size_t length) {
    bytes_.insert(bytes_.end(), data, data + length);
    return *this;
  }
  Stream &append(const Stream &more) {
    bytes_.insert(bytes_.end(), more.bytes_.begin(), more.bytes_.end());
    return *this;
  }
  const std::vector<uint8_t> &bytes() const { return bytes_; }
  // Room for `more` bytes at once, where a caller knows the length.
  void reserve(size_t more) { bytes_.reserve(bytes_.size() + more); }

 private:
  void vnum(uint32_t n, std::vector<uint8_t> *to = nullptr) {
    uint8_t buffer[VNUM_MAXBYTES];
    const int32_t count = TV_MakeVNUM(buffer, n);
    (to ? *to : bytes_).insert((to ? *to : bytes_).end(), buffer, buffer + count);
  }
  std::vector<uint8_t> bytes_;
};

// ------------------------------------------------------------ the program

class Program {
 public:
  // Without a display, unless `display` asks for the one the environment
  // names (set up already, so that the first-run questions are not asked);
  // `words` are the command line's. The settings live in a folder of the
  // run's own, removed at the end, unless `settings` names one that stays,
  // as a user's does from one start to the next.
  explicit Program(bool display = false, std::vector<const char *> words = {}, const fs::path &settings = {})
      : kept_(!settings.empty()) {
    char pattern[] = "/tmp/talvenor-bench-text-XXXXXX";
    root_ = kept_ ? settings : fs::path(mkdtemp(pattern));
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 0);
    if (!display) {
      // As the program itself starts without one: the palettes keep their
      // state but make no windows, so the start loads neither cairo nor pango.
      unsetenv("DISPLAY");
      VLM_TestPaletteWindows(0);
    }
    fs::create_directories(root_ / "Vellumet5");
    if (!fs::exists(root_ / "Vellumet5" / "Vellumet5.prefs"))
      std::ofstream(root_ / "Vellumet5" / "Vellumet5.prefs") << PREFERENCEFILE_HEADER << "\nINSTALLED TRUE\n";
    const auto count = static_cast<int32_t>(words.size());
    if (!(display ? VLM_TestStartProgramOnDisplay : VLM_TestStartProgram)(count, words.data())) return;
    started_ = true;
    // The font from a folder of the run's own, as the tests load it.
    const fs::path folder = root_ / "fonts";
    fs::create_directories(folder);
    std::error_code error;
    fs::copy_file(kFontFile, folder / fs::path(kFontFile).filename(), fs::copy_options::skip_existing, error);
    if (error) return;
    TVD_FontPath *fonts = fontpath_add(gd->display, folder.c_str(), TVD_FONTPATH_USER);
    if (!fonts) return;
    fontpath_update(gd->display, fonts, TVD_RESCAN_ALL);
    fontentry_update(gd->display);
    for (void *node = TV_FirstNode(gd->display->fonts); node; node = TV_NextNode(node)) {
      const auto *entry = static_cast<TVD_FontEntry *>(node);
      if (fs::path(entry->fontfile).filename() == fs::path(kFontFile).filename()) font_ = entry->name;
    }
  }
  ~Program() {
    if (started_) VLM_TestEndProgram();
    if (!kept_) fs::remove_all(root_);
  }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;
  bool ready() const { return started_ && !font_.empty(); }
  const std::string &font() const { return font_; }
  const fs::path &root() const { return root_; }

  // A command line run as a script runs it; false when the command failed,
  // with the error it set (or its number) in `error`.
  static bool run(const std::string &line, std::string *error = nullptr) {
    SetError(vlmApp, 0, 0, nullptr);
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    const int32_t answer = executemacro(vlmApp, count, words);
    TV_DestroyArg(vlmApp, count, words);
    if (answer != 0) return true;
    if (error) {
      const auto *text = reinterpret_cast<const char *>(TV_GetAppAttr(vlmApp, APPATTR_ErrorText));
      const auto number = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber));
      *error = (text && *text ? std::string(text) : "error") + " (" + std::to_string(number) + ")";
    }
    return false;
  }

 private:
  bool kept_;
  fs::path root_;
  bool started_ = false;
  std::string font_;
};

// A document of one frame a page, all frames of one article.
class Scene {
 public:
  explicit Scene(int pages) : document_(VLM_TestCreateDocument(pages, 0)) {
    if (document_) article_ = VLM_CreateArticle(&document_->le, nullptr);
  }
  ~Scene() {
    if (document_) VLM_DeleteDocument(document_);
  }
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;
  bool ok() const { return article_ != nullptr; }
  Article *article() const { return article_; }
  LayoutElement *element() const { return &document_->le; }
  Document *document() const { return document_; }

  bool addFrame() {
    Page *page = VLM_FindPage(&document_->le, static_cast<int32_t>(frames_.size()) + 1);
    Object *box = page ? Mnew_box(page, kLeft, kTop, kRight, kBottom, nullptr) : nullptr;
    if (!box || !VLM_AddContainer(article_, box, nullptr, nullptr)) return false;
    frames_.push_back(box);
    pages_.push_back(page);
    return true;
  }
  int frames() const { return static_cast<int>(frames_.size()); }
  Object *frame(int i) const { return frames_[static_cast<size_t>(i)]; }
  Page *page(int i) const { return pages_[static_cast<size_t>(i)]; }

  bool setText(const std::vector<uint8_t> &bytes) {
    const auto length = static_cast<int32_t>(bytes.size());
    if (!TV_MHRealloc(article_->text, sizeof length + bytes.size())) return false;
    auto *data = static_cast<uint8_t *>(TV_MHLock(article_->text));
    std::memcpy(data, &length, sizeof length);
    std::memcpy(data + sizeof length, bytes.data(), bytes.size());
    TV_MHUnlock(article_->text);
    return true;
  }

  // Every container stale, its free area and its lines; then composed.
  bool compose() {
    for (void *node = TV_FirstNode(article_->containers); node; node = TV_NextNode(node))
      static_cast<Container *>(node)->flags |= CONTAINER_LINES | CONTAINER_SHAPE;
    return VLM_FormatTextContainer(nullptr, article_, nullptr) == 1;
  }
  bool overset() const { return article_->flags & 1; }

  // The frames that hold text.
  int usedFrames() const {
    int used = 0;
    talvenor::vlm::settleOffsets(article_);
    for (void *node = TV_FirstNode(article_->containers); node; node = TV_NextNode(node)) {
      const auto *c = static_cast<Container *>(node);
      if (c->textend > c->textstart) ++used;
    }
    return used;
  }

  Container *container(int i) const {
    Container *found = nullptr;
    return VLM_FindArticle2(frame(i), nullptr, &found) ? found : nullptr;
  }

 private:
  Document *document_;
  Article *article_ = nullptr;
  std::vector<Object *> frames_;
  std::vector<Page *> pages_;
};

inline Stream textStart(const Program &program) {
  Stream s;
  const std::string &font = program.font();
  s.command(TEXT_TYPEFONT, 0, std::vector<uint8_t>(font.begin(), font.end()));
  s.command(TEXT_TYPESIZE, 0, {static_cast<uint32_t>(12 * kPoint)});
  s.command(TEXT_ALIGNMENT, 0, {3});
  return s;
}

// The article's text: paragraphs of seeded words, cut where the last of
// its 200 frames ends, so that every side sets the same text. The frames
// are added to the scene, which holds the text uncomposed.
inline std::vector<std::vector<std::string>> articleParagraphs() { return paragraphsOf(seededWords(200, 150000), 200); }

inline std::vector<std::vector<std::string>> fillFrames(const Program &program, Scene &scene) {
  std::vector<std::vector<std::string>> paragraphs = articleParagraphs();
  for (int i = 0; i < kArticleFrames; ++i) scene.addFrame();
  Stream text = textStart(program);
  for (const auto &p : paragraphs) text.chars(joined(p)).command(TEXT_NEWPARA, 5);
  scene.setText(text.bytes());
  scene.compose();
  // Keep the paragraphs that end in the last frame or before.
  Container *last = scene.container(kArticleFrames - 1);
  talvenor::vlm::settleOffsets(scene.article(), last);
  const uint32_t end = last ? last->textend : 0;
  Stream kept = textStart(program);
  size_t count = 0;
  for (const auto &p : paragraphs) {
    Stream next;
    next.chars(joined(p)).command(TEXT_NEWPARA, 5);
    if (kept.bytes().size() + next.bytes().size() > end) break;
    kept.append(next);
    ++count;
  }
  paragraphs.resize(count);
  scene.setText(kept.bytes());
  return paragraphs;
}

// The bytes of a paragraph end: a zero, the code, the flags and no payload.
constexpr size_t kParagraphEnd = 4;

// What Scribus's figure holds, on this side too: the plain texts made into
// the article's text stream (type, size and justification first, as
// Scribus sets its font, size and alignment) and handed to the article,
// then every frame composed. `ends` puts a paragraph end after each text.
inline bool loadAndCompose(const Program &program, Scene &scene, const std::vector<std::string> &texts, bool ends) {
  Stream text = textStart(program);
  size_t length = 0;
  for (const std::string &t : texts) length += t.size() + kParagraphEnd;
  text.reserve(length);
  for (const std::string &t : texts) {
    text.chars(t);
    if (ends) text.command(TEXT_NEWPARA, 5);
  }
  return scene.setText(text.bytes()) && scene.compose();
}

inline std::vector<std::string> joinedEach(const std::vector<std::vector<std::string>> &paragraphs) {
  std::vector<std::string> out;
  for (const auto &p : paragraphs) out.push_back(joined(p));
  return out;
}

// ---------------------------------------------------------------- peers

// Plain TeX of the paragraphs, set justified in the frames' measure; pdfTeX
// says in its log how many pages it made. With `discard` every page is made
// and thrown away by the output routine, so that nothing is written.
inline void writeTeX(const fs::path &file, const std::vector<std::vector<std::string>> &paragraphs,
                     bool discard = false) {
  std::ofstream out(file);
  out << "\\hsize=6.5in \\vsize=9in \\parindent=0pt \\parskip=0pt \\nopagenumbers\n"
         "\\font\\body=cmr10 at 12pt \\body \\baselineskip=14.4pt\n";
  // A page thrown away is no page shipped: the dead-cycle count is reset by
  // hand, or TeX would stop after 25 of them.
  if (discard) out << "\\output={\\setbox0=\\box255 \\deadcycles=0 }\n";
  // Short input lines: TeX reads a line into a buffer of its own size.
  for (const auto &p : paragraphs) {
    size_t column = 0;
    for (const std::string &word : p) {
      out << word << (column > 70 ? "\n" : " ");
      column = column > 70 ? 0 : column + word.size() + 1;
    }
    out << "\n\n";
  }
  out << "\\bye\n";
}

inline int texPages(const fs::path &log) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (const auto at = line.find("Output written on"); at != std::string::npos) {
      const auto open = line.find('(', at);
      if (open != std::string::npos) return std::atoi(line.c_str() + open + 1);
    }
  return 0;
}

// The start of a Scribus script: the paragraphs, one a line, in text.txt
// beside it, a US Letter document of `pages` pages with a frame of the
// same measure on each, the frames linked. out(name) names a file of the
// folder; timed(name, rounds, action, after) calls action `rounds` times,
// after each after untimed, and writes the seconds of each call into
// out(name), one a line. What the script does with the text follows:
// scribusSetText.
inline std::string scribusFrames(const fs::path &folder, int pages,
                                 const std::vector<std::vector<std::string>> &paragraphs) {
  std::string text;
  for (const auto &p : paragraphs) text += joined(p) + "\r";
  std::ofstream(folder / "text.txt") << text;
  // Scribus resolves a relative name against the last document's folder.
  return "import os, resource, time, scribus\n"
         "here = os.getcwd()\n"
         "def out(name):\n"
         "    return os.path.join(here, name)\n"
         "def timed(name, rounds, action, after=lambda: None):\n"
         "    seconds = []\n"
         "    for r in range(rounds):\n"
         "        start = time.time()\n"
         "        action()\n"
         "        seconds.append(time.time() - start)\n"
         "        after()\n"
         "    open(out(name), 'w').write('\\n'.join(map(repr, seconds)))\n"
         "text = open(out('text.txt')).read()\n"
         "scribus.newDocument(scribus.PAPER_LETTER, (72, 72, 72, 72), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,"
         " scribus.PAGE_1, 0, " +
         std::to_string(pages) +
         ")\n"
         "frames = []\n"
         "for i in range(scribus.pageCount()):\n"
         "    scribus.gotoPage(i + 1)\n"
         "    frames.append(scribus.createText(72, 72, 468, 648))\n"
         "for a, b in zip(frames, frames[1:]):\n"
         "    scribus.linkTextFrames(a, b)\n";
}

// The text into the chain in 12-point Nimbus Roman, justified, and laid out.
inline const char *scribusSetText() {
  return "scribus.setText(text, frames[0])\n"
         "scribus.setFont('Nimbus Roman Regular', frames[0])\n"
         "scribus.setFontSize(12, frames[0])\n"
         "scribus.setLineSpacing(14.4, frames[0])\n"
         "scribus.setTextAlignment(scribus.ALIGN_BLOCK, frames[0])\n"
         "scribus.layoutTextChain(frames[0])\n";
}

// Scribus took 2 to 5 s to start here (2026-12-16), so it starts once a
// run: a script of its own writes what it measured into files of the folder; false when it did not
// run to its end (it writes done.txt last).
inline bool runScribus(const fs::path &folder, const std::string &script) {
  std::ofstream(folder / "script.py") << script << "open(out('done.txt'), 'w').write('1')\nos._exit(0)\n";
  fs::remove(folder / "done.txt");
  // Its settings and run-time files go into the folder, not into the
  // program's, which may be gone by then.
  const std::string own = "env XDG_CONFIG_HOME='" + (folder / "settings").string() + "' XDG_RUNTIME_DIR='" +
                          (folder / "runtime").string() + "' ";
  runTimed(folder, own + "xvfb-run -a scribus -g -ns -py script.py", 900);
  return fs::exists(folder / "done.txt");
}

// Why a Scribus figure is missing, by whether its script ran to its end.
inline const char *scribusFailure(bool ran) {
  return ran ? "scribus wrote no time" : "scribus -g -py under xvfb-run did not finish its script";
}

// The numbers a peer's script wrote into a file, one a line; none when
// the file is missing.
inline std::vector<double> numbersIn(const fs::path &file) {
  std::ifstream in(file);
  std::vector<double> numbers;
  for (double n; in >> n;) numbers.push_back(n);
  return numbers;
}

// A file's size in bytes; 0 when it is missing.
inline uintmax_t fileSize(const fs::path &file) {
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  return error ? 0 : size;
}

// ------------------------------------------------------------- figures

struct Figure {
  std::vector<double> seconds;
  int pages = 0;
  std::string note;
  void add(double s) { seconds.push_back(s); }
  double median() const {
    if (seconds.empty()) return 0;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  double pagesPerSecond() const { return median() > 0 ? pages / median() : 0; }
};

inline void print(const char *what, const Figure &f) {
  if (f.seconds.empty()) {
    std::printf("  %-30s not timed: %s\n", what, f.note.c_str());
    return;
  }
  const auto [low, high] = std::minmax_element(f.seconds.begin(), f.seconds.end());
  std::printf("  %-30s %4d pages  median %9.4f s (%.4f to %.4f)  %9.1f pages/s\n", what, f.pages, f.median(), *low,
              *high, f.pagesPerSecond());
}

inline void ratio(const char *what, const Figure &ours, const Figure &peer) {
  if (ours.pagesPerSecond() > 0 && peer.pagesPerSecond() > 0)
    std::printf("  %-30s %.2f\n", what, ours.pagesPerSecond() / peer.pagesPerSecond());
}

// pdfTeX on the same text in two forms, each process run in turn in every
// round:
//   whole   text.tex, the pages written into text.pdf, the whole process
//           (its start and its PDF writing included), as one would run it;
//   net     pdfTeX's own setting of the text apart from its start:
//           discarded.tex (every page made and thrown away, nothing
//           written) less empty.tex (the same set-up, no text), round by
//           round; `written` is text.tex less empty.tex, the setting and
//           the PDF writing apart from the start.
// The pages are those text.tex made.
struct TeXForms {
  Figure whole, net, written;
  std::vector<double> peaksKiB;
  std::string note;

  void write(const fs::path &folder, const std::vector<std::vector<std::string>> &paragraphs) {
    fs::create_directories(folder);
    writeTeX(folder / "text.tex", paragraphs);
    writeTeX(folder / "discarded.tex", paragraphs, true);
    writeTeX(folder / "empty.tex", {}, true);
    if (!installed("pdftex")) note = "pdftex is not installed (bench/text/install-peers.sh)";
    whole.note = net.note = written.note = note;
  }
  void round(const fs::path &folder) {
    if (!note.empty()) return;
    const auto run = [&](const char *name) {
      return runMeasured(folder, std::string("pdftex -interaction=batchmode ") + name);
    };
    const auto kept = run("text.tex"), discarded = run("discarded.tex"), empty = run("empty.tex");
    if (!kept || !discarded || !empty) {
      note = whole.note = net.note = written.note = "pdftex failed";
      return;
    }
    whole.pages = net.pages = written.pages = texPages(folder / "text.log");
    whole.add(kept->seconds);
    net.add(discarded->seconds - empty->seconds);
    written.add(kept->seconds - empty->seconds);
    peaksKiB.push_back(static_cast<double>(kept->peakKiB));
  }
};

}  // namespace talvenor::bench

#endif
