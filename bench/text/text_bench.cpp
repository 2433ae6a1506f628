// Composed text beside its peers, each pair in turn in one run, the same
// seeded words on both sides, 12-point type in 6.5 by 9 inch frames:
//
//   paragraph  one justified paragraph of 33,000 words composed through a
//              chain of page frames until nothing is overset; pdfTeX sets
//              the same paragraph in plain TeX; Scribus 1.5.8 lays it out
//              in linked frames without a window (goal: 20 times Scribus,
//              half pdfTeX's pages a second);
//   article    200 linked frames of paragraphs, all stale, composed; the
//              same text set by pdfTeX and laid out by Scribus (goal: 8
//              times Scribus, half pdfTeX's pages a second);
//   draw       the 200 composed frames drawn at 100 dpi on a bitmap output;
//              pango lays out and draws the text of each frame in a layout
//              of the frame's width through cairo at 100 dpi (goal: at
//              least pango's pages a second).
//
// The peers' times are whole processes as one would run them (pdfTeX's
// start included; Scribus's start and document set-up left out, timed
// inside its script, once a run). A peer that is not installed, or cannot run here,
// is reported as such. bench/text/install-peers.sh installs them.
//
// Arguments: --rounds=N (default 5); --only=paragraph|article|draw.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Vellumet_testing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr COORD kInch = 1828800, kPoint = 25400;
constexpr COORD kLeft = kInch, kTop = kInch, kRight = kInch * 15 / 2, kBottom = 10 * kInch;
constexpr int kParagraphWords = 33000, kArticleFrames = 200, kDrawDpi = 100;
const char *const kFontFile = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ------------------------------------------------------------- the words

// Seeded words of two to four syllables, a comma or a full stop now and
// then; the same seed gives the same text on every side.
std::vector<std::string> seededWords(uint32_t seed, int count) {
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
std::vector<std::vector<std::string>> paragraphsOf(const std::vector<std::string> &words, uint32_t seed) {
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

std::string joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// -------------------------------------------------------------- streams

class Stream {
 public:
  Stream &chars(const std::string &text) {
    for (unsigned char c : text) vnum(c);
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
  const std::vector<uint8_t> &bytes() const { return bytes_; }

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
  Program() {
    char pattern[] = "/tmp/talvenor-bench-text-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 0);
    unsetenv("DISPLAY");
    if (!VLM_TestStartProgram(0, nullptr)) return;
    started_ = true;
    // The font from a folder of the run's own, as the tests load it.
    const fs::path folder = root_ / "fonts";
    fs::create_directories(folder);
    std::error_code error;
    fs::copy_file(kFontFile, folder / fs::path(kFontFile).filename(), error);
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
    fs::remove_all(root_);
  }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;
  bool ready() const { return started_ && !font_.empty(); }
  const std::string &font() const { return font_; }
  const fs::path &root() const { return root_; }

 private:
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

Stream textStart(const Program &program) {
  Stream s;
  const std::string &font = program.font();
  s.command(TEXT_TYPEFONT, 0, std::vector<uint8_t>(font.begin(), font.end()));
  s.command(TEXT_TYPESIZE, 0, {static_cast<uint32_t>(12 * kPoint)});
  s.command(TEXT_ALIGNMENT, 0, {3});
  return s;
}

// ---------------------------------------------------------------- peers

// Runs a command line in a folder, its output thrown away; the wall time
// in seconds, or nothing when it failed.
std::optional<double> runTimed(const fs::path &folder, const std::string &line, int timeout = 600) {
  const std::string full =
      "cd '" + folder.string() + "' && timeout " + std::to_string(timeout) + " " + line + " >/dev/null 2>&1";
  const Clock::time_point start = Clock::now();
  const int status = std::system(full.c_str());
  const double seconds = since(start);
  if (status != 0) return std::nullopt;
  return seconds;
}

bool installed(const char *program) {
  const std::string line = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// Plain TeX of the paragraphs, set justified in the frames' measure; pdfTeX
// says in its log how many pages it made.
void writeTeX(const fs::path &file, const std::vector<std::vector<std::string>> &paragraphs) {
  std::ofstream out(file);
  out << "\\hsize=6.5in \\vsize=9in \\parindent=0pt \\parskip=0pt \\nopagenumbers\n"
         "\\font\\body=cmr10 at 12pt \\body \\baselineskip=14.4pt\n";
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

int texPages(const fs::path &log) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (const auto at = line.find("Output written on"); at != std::string::npos) {
      const auto open = line.find('(', at);
      if (open != std::string::npos) return std::atoi(line.c_str() + open + 1);
    }
  return 0;
}

// A Scribus script that makes `pages` linked frames of the same measure,
// puts the text in, lays the chain out and writes the time that took.
void writeScribus(const fs::path &folder, int pages, const std::string &text) {
  std::ofstream(folder / "text.txt") << text;
  std::ofstream out(folder / "layout.py");
  out << "import os, time, scribus\n"
         "text = open('text.txt').read()\n"
         "scribus.newDocument(scribus.PAPER_LETTER, (72, 72, 72, 72), scribus.PORTRAIT, 1, scribus.UNIT_POINTS,"
         " scribus.PAGE_1, 0, "
      << pages
      << ")\n"
         "frames = []\n"
         "for i in range(scribus.pageCount()):\n"
         "    scribus.gotoPage(i + 1)\n"
         "    frames.append(scribus.createText(72, 72, 468, 648))\n"
         "for a, b in zip(frames, frames[1:]):\n"
         "    scribus.linkTextFrames(a, b)\n"
         "start = time.time()\n"
         "scribus.setText(text, frames[0])\n"
         "scribus.setFont('Nimbus Roman Regular', frames[0])\n"
         "scribus.setFontSize(12, frames[0])\n"
         "scribus.setLineSpacing(14.4, frames[0])\n"
         "scribus.setTextAlignment(scribus.ALIGN_BLOCK, frames[0])\n"
         "scribus.layoutTextChain(frames[0])\n"
         "open('seconds.txt', 'w').write(repr(time.time() - start))\n"
         "os._exit(0)\n";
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

void print(const char *what, const Figure &f) {
  if (f.seconds.empty()) {
    std::printf("  %-30s not timed: %s\n", what, f.note.c_str());
    return;
  }
  const auto [low, high] = std::minmax_element(f.seconds.begin(), f.seconds.end());
  std::printf("  %-30s %4d pages  median %9.4f s (%.4f to %.4f)  %9.1f pages/s\n", what, f.pages, f.median(), *low,
              *high, f.pagesPerSecond());
}

void ratio(const char *what, const Figure &ours, const Figure &peer) {
  if (ours.pagesPerSecond() > 0 && peer.pagesPerSecond() > 0)
    std::printf("  %-30s %.2f\n", what, ours.pagesPerSecond() / peer.pagesPerSecond());
}

// ----------------------------------------------------------- composition

struct Peers {
  Figure tex, scribus;
};

// pdfTeX once each round, beside this system's round; Scribus in the first.
void timePeers(const fs::path &folder, const std::vector<std::vector<std::string>> &paragraphs, int pages, int round,
               Peers &peers) {
  if (round == 0) {
    fs::create_directories(folder);
    writeTeX(folder / "text.tex", paragraphs);
    std::string text;
    for (const auto &p : paragraphs) text += joined(p) + "\r";
    writeScribus(folder, pages, text);
    if (!installed("pdftex")) peers.tex.note = "pdftex is not installed (bench/text/install-peers.sh)";
    if (!installed("scribus")) peers.scribus.note = "scribus is not installed (bench/text/install-peers.sh)";
  }
  if (peers.tex.note.empty()) {
    if (auto s = runTimed(folder, "pdftex -interaction=batchmode text.tex")) {
      peers.tex.add(*s);
      peers.tex.pages = texPages(folder / "text.log");
    } else {
      peers.tex.note = "pdftex failed";
    }
  }
  // Scribus takes half a minute to start here; it lays the text out once.
  if (peers.scribus.note.empty() && round == 0) {
    fs::remove(folder / "seconds.txt");
    runTimed(folder, "xvfb-run -a scribus -g -ns -py layout.py", 900);
    std::ifstream in(folder / "seconds.txt");
    double seconds = 0;
    if (in >> seconds && seconds > 0) {
      peers.scribus.add(seconds);
      peers.scribus.pages = pages;
    } else {
      peers.scribus.note = "scribus -g -py under xvfb-run wrote no time";
    }
  }
}

void paragraphBench(const Program &program, int rounds) {
  std::printf("paragraph: %d seeded words, justified, one paragraph\n", kParagraphWords);
  const std::vector<std::string> words = seededWords(33, kParagraphWords);
  Scene scene(400);
  Stream text = textStart(program);
  text.chars(joined(words));
  if (!scene.ok() || !scene.setText(text.bytes())) return (void)std::printf("  no scene\n");
  // Frames a page until nothing is overset.
  for (int i = 0; i < 40; ++i) scene.addFrame();
  while (scene.compose(), scene.overset())
    for (int i = 0; i < 10; ++i)
      if (!scene.addFrame()) return (void)std::printf("  out of pages\n");
  Figure ours;
  ours.pages = scene.usedFrames();
  Peers peers;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const bool composed = scene.compose();
    ours.add(since(start));
    if (!composed || scene.overset()) return (void)std::printf("  composition failed\n");
    timePeers(program.root() / "paragraph", {words}, ours.pages, round, peers);
  }
  print("Vellumet5 composition", ours);
  print("pdfTeX", peers.tex);
  print("Scribus 1.5.8", peers.scribus);
  ratio("pages/s over pdfTeX's", ours, peers.tex);
  ratio("pages/s over Scribus's", ours, peers.scribus);
}

// The article's text: paragraphs of seeded words, cut where the last of
// its 200 frames ends, so that every side sets the same text.
std::vector<std::vector<std::string>> fillFrames(const Program &program, Scene &scene) {
  std::vector<std::vector<std::string>> paragraphs = paragraphsOf(seededWords(200, 150000), 200);
  for (int i = 0; i < kArticleFrames; ++i) scene.addFrame();
  Stream text = textStart(program);
  for (const auto &p : paragraphs) text.chars(joined(p)).command(TEXT_NEWPARA, 5);
  scene.setText(text.bytes());
  scene.compose();
  // Keep the paragraphs that end in the last frame or before.
  Container *last = scene.container(kArticleFrames - 1);
  const uint32_t end = last ? last->textend : 0;
  Stream kept = textStart(program);
  size_t count = 0;
  for (const auto &p : paragraphs) {
    Stream next = kept;
    next.chars(joined(p)).command(TEXT_NEWPARA, 5);
    if (next.bytes().size() > end) break;
    kept = next;
    ++count;
  }
  paragraphs.resize(count);
  scene.setText(kept.bytes());
  return paragraphs;
}

void articleBench(const Program &program, int rounds) {
  std::printf("article: %d linked frames of seeded paragraphs\n", kArticleFrames);
  Scene scene(kArticleFrames);
  if (!scene.ok()) return (void)std::printf("  no scene\n");
  const std::vector<std::vector<std::string>> paragraphs = fillFrames(program, scene);
  Figure ours;
  Peers peers;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const bool composed = scene.compose();
    ours.add(since(start));
    if (!composed) return (void)std::printf("  composition failed\n");
    ours.pages = scene.usedFrames();
    timePeers(program.root() / "article", paragraphs, kArticleFrames, round, peers);
  }
  print("Vellumet5 composition", ours);
  print("pdfTeX", peers.tex);
  print("Scribus 1.5.8", peers.scribus);
  ratio("pages/s over pdfTeX's", ours, peers.tex);
  ratio("pages/s over Scribus's", ours, peers.scribus);
}

// --------------------------------------------------------------- drawing

constexpr int kPageWidth = 850, kPageHeight = 1100;  // US Letter at 100 dpi

// The characters of a container's text as UTF-8, paragraph ends as new
// lines: what pango lays out for the frame.
std::string frameText(Article *article, const Container *c) {
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(article->text));
  const uint8_t *cursor = data + 4 + c->textstart;
  auto left = static_cast<int32_t>(c->textend - c->textstart);
  std::string out;
  talvenor::vlm::TextItem item;
  while (talvenor::vlm::nextTextItem(cursor, left, item)) {
    if (item.character < 0x80 && item.character)
      out += static_cast<char>(item.character);
    else if (!item.character && item.code == TEXT_NEWPARA)
      out += '\n';
  }
  TV_MHUnlock(article->text);
  return out;
}

void drawBench(const Program &program, int rounds) {
  std::printf("draw: %d composed frames at %d dpi\n", kArticleFrames, kDrawDpi);
  Scene scene(kArticleFrames);
  if (!scene.ok()) return (void)std::printf("  no scene\n");
  fillFrames(program, scene);
  if (!scene.compose()) return (void)std::printf("  composition failed\n");

  TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_RGB, kPageWidth, kPageHeight, 24, TAG_END);
  TVD_Output *output = target ? TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target,
                                               OUTATTR_XResolution, kDrawDpi, OUTATTR_YResolution, kDrawDpi, TAG_END)
                              : nullptr;
  if (!output || !TVD_BeginTileOutput(output, TAG_END) || !TVD_BeginStripOutput(output) || !output->tileraster)
    return (void)std::printf("  no bitmap output\n");
  zz_raster *raster = output->tileraster;
  std::vector<ContainerView> views(kArticleFrames);
  std::vector<std::string> texts(kArticleFrames);
  for (int i = 0; i < kArticleFrames; ++i) {
    Container *c = scene.container(i);
    if (!c) return (void)std::printf("  a frame lost its container\n");
    ContainerView &v = views[static_cast<size_t>(i)];
    v.kind = TEXTKIND_ARTICLE;
    v.shiftlines = 1;
    v.element = scene.element();
    v.page = scene.page(i);
    v.owner = scene.frame(i);
    v.text = scene.article()->text;
    v.start = c->textstart;
    v.end = c->textend;
    v.lines = c->lines;
    v.linecount = c->linecount;
    v.ownerdata[1] = scene.article();
    texts[static_cast<size_t>(i)] = frameText(scene.article(), c);
  }

  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight);
  cairo_t *cr = cairo_create(surface);
  PangoLayout *layout = pango_cairo_create_layout(cr);
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), kDrawDpi);
  pango_layout_context_changed(layout);
  PangoFontDescription *font = pango_font_description_from_string("Nimbus Roman 12");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, static_cast<int>(6.5 * kDrawDpi * PANGO_SCALE));
  pango_layout_set_justify(layout, TRUE);

  Figure ours, pango;
  ours.pages = pango.pages = kArticleFrames;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    for (const ContainerView &view : views) {
      std::memset(raster->data, 255, static_cast<size_t>(raster->rowbytes) * kPageHeight);
      ContainerView v = view;
      PositionStruct *p = VLM_CreatePositionStruct(output, &v);
      if (p) RefreshLTable(p);
      VLM_FreePositionStruct(p);
    }
    ours.add(since(start));
    start = Clock::now();
    for (const std::string &text : texts) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, kDrawDpi, kDrawDpi);
      pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
      pango_cairo_show_layout(cr, layout);
    }
    cairo_surface_flush(surface);
    pango.add(since(start));
  }
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  TVD_CloseOutput(output);
  TVD_FreeBitmap(target);
  print("Vellumet5 drawing", ours);
  print("pango and cairo", pango);
  ratio("pages/s over pango's", ours, pango);
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = 5;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
  }
  Program program;
  if (!program.ready()) {
    std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile);
    return 1;
  }
  if (only.empty() || only == "paragraph") paragraphBench(program, rounds);
  if (only.empty() || only == "article") articleBench(program, rounds);
  if (only.empty() || only == "draw") drawBench(program, rounds);
  return 0;
}
