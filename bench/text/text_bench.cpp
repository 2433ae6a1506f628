// Composed text beside its peers, each pair in turn in one run, the same
// seeded words on both sides, 12-point type in 6.5 by 9 inch frames. This
// side's composition figures hold what Scribus's hold: the plain text made
// into the article's text stream and handed over, then every frame laid out.
//
//   article    200 linked frames of ordinary paragraphs (60 to 160 words),
//              the headline figure; the same text set by pdfTeX and laid
//              out by Scribus (goal: 8 times Scribus, half pdfTeX's pages a
//              second);
//   paragraph  one justified paragraph of 33,000 words through a chain of
//              page frames until nothing is overset; pdfTeX sets the same
//              paragraph in plain TeX; Scribus 1.5.8 lays it out in linked
//              frames without a window: its worst case, kept for that
//              (goal: 20 times Scribus, half pdfTeX's pages a second);
//   hyphenation the 200 frames of the article, and then the justified
//              paragraph, composed again with automatic hyphenation on
//              (zone 0.25 inch) in American and in British, each beside
//              the same text without hyphenation and pdfTeX (which
//              hyphenates by default); the hyphenated lines are counted
//              (goals: half pdfTeX's pages a second, and hyphenation adding
//              at most half to the time without it);
//   draw       the 200 composed frames drawn at 100 dpi on a bitmap output;
//              pango lays out and draws the text of each frame in a layout
//              of the frame's width through cairo at 100 dpi (goal: at
//              least pango's pages a second); then each frame drawn again
//              beside cairo showing the same glyphs at the same points, and
//              how far the coverage differs.
//
// This side is timed inside its running process. pdfTeX runs as whole
// processes each round (see TeXForms): net of its start (pages made and
// thrown away, less an empty document's run), the like of this side's
// figure, and whole, printed beside. Scribus is timed inside its script,
// once a run (its start and the document's set-up left out). A peer that
// is not installed, or cannot run here, is reported as such.
// bench/text/install-peers.sh installs them.
//
// Arguments: --rounds=N (default 5); --only=article|paragraph|hyphenation|draw;
// --draw_images=FOLDER writes the first drawn page of each side there.
#include <cairo-ft.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/global.h"
#include "compose/compose.h"
#include "frame_glyphs.h"
#include "raster/raster_scene.h"
#include "text/text.h"
#include "text_article.h"

namespace {

using namespace talvenor::bench;

constexpr int kParagraphWords = 33000, kDrawDpi = 100;

// ----------------------------------------------------------- composition

struct Peers {
  TeXForms tex;
  Figure scribus;
};

// pdfTeX once each round, beside this system's round; Scribus in the first.
void timePeers(const fs::path &folder, const std::vector<std::vector<std::string>> &paragraphs, int pages, int round,
               Peers &peers) {
  if (round == 0) {
    peers.tex.write(folder, paragraphs);
    if (!installed("scribus")) peers.scribus.note = "scribus is not installed (bench/text/install-peers.sh)";
  }
  peers.tex.round(folder);
  // Scribus lays the text out once, timed inside its script.
  if (peers.scribus.note.empty() && round == 0) {
    const std::string script = scribusFrames(folder, pages, paragraphs) + "start = time.time()\n" + scribusSetText() +
                               "open(out('seconds.txt'), 'w').write(repr(time.time() - start))\n";
    const std::vector<double> seconds =
        runScribus(folder, script) ? numbersIn(folder / "seconds.txt") : std::vector<double>{};
    if (!seconds.empty() && seconds[0] > 0) {
      peers.scribus.add(seconds[0]);
      peers.scribus.pages = pages;
    } else {
      peers.scribus.note = "scribus -g -py under xvfb-run wrote no time";
    }
  }
}

// This side's figure beside the peers'. This side is timed in a running
// process, so its like is pdfTeX net of its start, pages made but not
// written; pdfTeX as a whole process is printed beside it for information
// (its start and PDF writing included: pdfexport compares whole processes).
void printPeers(const Figure &ours, const Peers &peers) {
  print("pdfTeX, whole process", peers.tex.whole);
  print("pdfTeX net of its start", peers.tex.net);
  print("Scribus 1.5.8", peers.scribus);
  ratio("pages/s over pdfTeX's net", ours, peers.tex.net);
  ratio("pages/s over pdfTeX's whole", ours, peers.tex.whole);
  ratio("pages/s over Scribus's", ours, peers.scribus);
}

void paragraphBench(const Program &program, int rounds) {
  std::printf("paragraph: %d seeded words, justified, one paragraph\n", kParagraphWords);
  const std::vector<std::string> words = seededWords(33, kParagraphWords);
  const std::vector<std::string> texts{joined(words)};
  Scene scene(400);
  Stream text = textStart(program);
  text.chars(texts[0]);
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
    const bool composed = loadAndCompose(program, scene, texts, false);
    ours.add(since(start));
    if (!composed || scene.overset()) return (void)std::printf("  composition failed\n");
    timePeers(program.root() / "paragraph", {words}, ours.pages, round, peers);
  }
  print("Vellumet5 text in, composed", ours);
  printPeers(ours, peers);
}

void articleBench(const Program &program, int rounds) {
  std::printf("article: %d linked frames of seeded paragraphs\n", kArticleFrames);
  Scene scene(kArticleFrames);
  if (!scene.ok()) return (void)std::printf("  no scene\n");
  const std::vector<std::vector<std::string>> paragraphs = fillFrames(program, scene);
  const std::vector<std::string> texts = joinedEach(paragraphs);
  Figure ours;
  Peers peers;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const bool composed = loadAndCompose(program, scene, texts, true);
    ours.add(since(start));
    if (!composed) return (void)std::printf("  composition failed\n");
    ours.pages = scene.usedFrames();
    timePeers(program.root() / "article", paragraphs, kArticleFrames, round, peers);
  }
  print("Vellumet5 text in, composed", ours);
  printPeers(ours, peers);
}

// ----------------------------------------------------------- hyphenation

// The article's text with hyphenation on in a language, or off when the
// language is empty.
Stream hyphenatedText(const Program &program, const std::vector<std::vector<std::string>> &paragraphs,
                      const std::string &language) {
  Stream text = textStart(program);
  if (!language.empty()) {
    std::vector<uint8_t> names{static_cast<uint8_t>(language.size())};
    names.insert(names.end(), language.begin(), language.end());
    names.push_back(0);
    text.command(TEXT_AHYPHEN, 0, {1, static_cast<uint32_t>(kInch / 4), 0});
    text.command(TEXT_AHYPHENLANGUAGE, 0, names);
  }
  for (const auto &p : paragraphs) text.chars(joined(p)).command(TEXT_NEWPARA, 5);
  return text;
}

// The lines of the composed frames that end in an automatic hyphen.
int hyphenatedLines(const Scene &scene) {
  int count = 0;
  for (int i = 0; i < scene.frames(); ++i) {
    const Container *c = scene.container(i);
    if (!c || c->linecount <= 0) continue;
    const auto *entries = static_cast<const LineEntry *>(TV_MHLock(c->lines));
    for (int32_t k = 0; k < c->linecount; ++k) count += (entries[k].flags & LINE_AUTOHYPHEN) ? 1 : 0;
    TV_MHUnlock(c->lines);
  }
  return count;
}

// One text composed with hyphenation off, in American and in British,
// beside pdfTeX setting the same paragraphs (it hyphenates by default).
// The scene's frames hold the text without hyphenation; a frame is added
// while a language's text is overset.
void hyphenationCase(const Program &program, const char *name, Scene &scene,
                     const std::vector<std::vector<std::string>> &paragraphs, int rounds) {
  Peers peers;
  peers.scribus.note = "not run: hyphenation is compared with pdfTeX";  // Scribus does not hyphenate here
  Figure off;
  for (const char *language : {"", "American", "British"}) {
    Figure ours;
    for (int round = 0; round < rounds; ++round) {
      if (!scene.setText(hyphenatedText(program, paragraphs, language).bytes()))
        return (void)std::printf("  no text\n");
      const Clock::time_point start = Clock::now();
      const bool composed = scene.compose();
      ours.add(since(start));
      if (!composed || scene.overset()) return (void)std::printf("  composition failed or overset\n");
      ours.pages = scene.usedFrames();
      if (*language) timePeers(program.root() / name, paragraphs, ours.pages, round, peers);
    }
    if (!*language) {
      print("Vellumet5 composition, hyphenation off", ours);
      off = ours;
      continue;
    }
    std::printf("  %s: %d hyphenated lines\n", language, hyphenatedLines(scene));
    print((std::string("Vellumet5 composition, ") + language).c_str(), ours);
    ratio("pages/s over pdfTeX's net", ours, peers.tex.net);
    ratio("pages/s over pdfTeX's whole", ours, peers.tex.whole);
    ratio("pages/s over hyphenation off's", ours, off);
  }
  print("pdfTeX, whole process", peers.tex.whole);
  print("pdfTeX net of its start", peers.tex.net);
}

void hyphenationBench(const Program &program, int rounds) {
  std::printf("hyphenation: %d linked frames of seeded paragraphs, zone 0.25 in\n", kArticleFrames);
  {
    Scene scene(kArticleFrames);
    if (!scene.ok()) return (void)std::printf("  no scene\n");
    const std::vector<std::vector<std::string>> paragraphs = fillFrames(program, scene);
    hyphenationCase(program, "hyphenation", scene, paragraphs, rounds);
  }
  std::printf("hyphenation: one justified paragraph of %d seeded words, zone 0.25 in\n", kParagraphWords);
  Scene scene(400);
  const std::vector<std::vector<std::string>> paragraph = {seededWords(33, kParagraphWords)};
  if (!scene.ok() || !scene.setText(hyphenatedText(program, paragraph, "").bytes()))
    return (void)std::printf("  no scene\n");
  for (int i = 0; i < 40; ++i) scene.addFrame();
  while (scene.compose(), scene.overset())
    for (int i = 0; i < 10; ++i)
      if (!scene.addFrame()) return (void)std::printf("  out of pages\n");
  hyphenationCase(program, "hyphenation-paragraph", scene, paragraph, rounds);
}

// --------------------------------------------------------------- drawing

constexpr int kPageWidth = 850, kPageHeight = 1100;  // US Letter at 100 dpi

// The characters of a container's text as UTF-8, paragraph ends as new
// lines: what pango lays out for the frame.
std::string frameText(Article *article, const Container *c) {
  talvenor::vlm::settleOffsets(article, c);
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

// Each frame drawn once more on white by this system and by cairo showing
// the same glyphs of the same face at the same device points (from the
// frame's line table), the coverage of each pixel compared over all pages.
// `images` names a folder for the first page of each side (PGM, ink black).
void compareDrawn(Scene &scene, TVD_Output *output, const std::vector<ContainerView> &views, const char *images) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) {
    if (library) FT_Done_FreeType(library);
    return (void)std::printf("  coverage not compared: %s unreadable\n", kFontFile);
  }
  zz_raster *raster = output->tileraster;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight);
  cairo_font_face_t *font = cairo_ft_font_face_create_for_ft_face(face, 0);
  const double pixelSize = 12.0 * kDrawDpi / 72;
  const auto toDevice = [](COORD x, COORD y, int32_t *point) {
    point[0] = static_cast<int32_t>(std::lround(static_cast<double>(x) * kDrawDpi / kInch));
    point[1] = static_cast<int32_t>(std::lround(static_cast<double>(y) * kDrawDpi / kInch));
  };
  std::vector<uint8_t> ours(size_t(kPageWidth) * kPageHeight), theirs(ours.size());
  int64_t inked = 0, over32 = 0;
  double sum = 0;
  int largest = 0;
  for (size_t i = 0; i < views.size(); ++i) {
    std::memset(raster->data, 255, static_cast<size_t>(raster->rowbytes) * kPageHeight);
    ContainerView v = views[i];
    PositionStruct *p = VLM_CreatePositionStruct(output, &v);
    if (p) RefreshLTable(p);
    VLM_FreePositionStruct(p);
    std::vector<cairo_glyph_t> shown;
    // Kerned as composition kerned: the output's font is the text's after its drawing.
    const auto kern = [&](char32_t left, char32_t right) {
      return TVD_GetKernAmount(output, left, right) * pixelSize / 10000;
    };
    for (const Glyph &g :
         frameGlyphs(face, scene.article(), scene.container(static_cast<int>(i)), pixelSize, toDevice, kern))
      shown.push_back({g.index, g.x, g.y});
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_font_face(cr, font);
    cairo_set_font_size(cr, pixelSize);
    cairo_show_glyphs(cr, shown.data(), static_cast<int>(shown.size()));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) {
        const size_t at = size_t(y) * kPageWidth + size_t(x);
        ours[at] = static_cast<uint8_t>(255 - raster->data[size_t(y) * raster->rowbytes + size_t(x) * 3]);
        theirs[at] = static_cast<uint8_t>(255 - data[size_t(y) * stride + size_t(x) * 4 + 2]);
      }
    if (images && i == 0)
      for (const auto &[name, ink] : {std::pair{"text-draw-vellumet.pgm", &ours}, {"text-draw-cairo.pgm", &theirs}}) {
        std::ofstream out(fs::path(images) / name, std::ios::binary);
        out << "P5\n" << kPageWidth << " " << kPageHeight << "\n255\n";
        for (const uint8_t v : *ink) out.put(static_cast<char>(255 - v));
      }
    const CoverageDifference d =
        compareCoverage(ours.data(), kPageWidth, theirs.data(), kPageWidth, kPageWidth, kPageHeight);
    inked += d.inked;
    sum += d.meanPerInked * static_cast<double>(d.inked);
    over32 += std::llround(d.shareOver32 * static_cast<double>(d.inked));
    largest = std::max(largest, d.largest);
  }
  cairo_font_face_destroy(font);
  cairo_surface_destroy(surface);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!inked) return (void)std::printf("  coverage: nothing inked on either side\n");
  std::printf(
      "  coverage against cairo's glyphs over %zu pages: %lld pixels inked, mean difference %.3f a pixel, %.3f %% "
      "off by more than 32, largest %d\n",
      views.size(), static_cast<long long>(inked), sum / static_cast<double>(inked),
      100.0 * static_cast<double>(over32) / static_cast<double>(inked), largest);
}

void drawBench(const Program &program, int rounds, const char *images) {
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
    talvenor::vlm::settleOffsets(scene.article(), c);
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
  compareDrawn(scene, output, views, images);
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
  const char *images = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
    if (std::strncmp(argv[i], "--draw_images=", 14) == 0) images = argv[i] + 14;
  }
  Program program;
  if (!program.ready()) {
    std::fprintf(stderr, "the program did not start, or %s is missing\n", kFontFile);
    return 1;
  }
  if (only.empty() || only == "article") articleBench(program, rounds);
  if (only.empty() || only == "paragraph") paragraphBench(program, rounds);
  if (only.empty() || only == "hyphenation") hyphenationBench(program, rounds);
  if (only.empty() || only == "draw") drawBench(program, rounds, images);
  return 0;
}
