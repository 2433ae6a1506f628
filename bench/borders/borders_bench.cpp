// 500 border objects on 50 pages written as PDF, beside cairo filling the
// same pieces into a PDF surface, in one process and one run.
//
//   this side: the program started without a display makes a design of
//              five parts with the Borders extension's own commands
//              (stretched dashes, middles kept at their size, corners, and
//              a second layer of corners and dashes), draws ten borders of
//              it on each of 50 pages with DrawBorder, and writes the
//              document with ExportPDF; timed is ExportPDF alone, in
//              process (placing every piece, filling it, writing the file);
//   cairo:     every piece the export fills, taken once from the borders'
//              own drawing on a PDF output that records its fills, is
//              filled again by cairo 1.16 on a PDF surface of the same
//              pages, each in its layer's colour, under the same transform
//              (document units to points); timed from the surface's making
//              to its file finished.
//
// Both sides fill the same number of pieces: the figure is pieces a second,
// this side's over cairo's; the goal is at least 1. Every output is checked
// with qpdf --check. Rounds run the two sides in turn (BORDERS_ROUNDS in
// the environment, default 10; BORDERS_KEEP keeps both PDFs); the medians
// are reported with the load average read at the start and the end.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "Vellumet_testing.h"
#include "text_article.h"
#include "common/global.h"
#include "objects/objects.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 50, kPerPage = 10;
constexpr COORD kInch = 1828800;
constexpr double kPageWidth = 612, kPageHeight = 792;  // US Letter in points

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string first;
  in >> first;
  return first;
}

int32_t run(const std::string &line) {
  char **words = nullptr;
  const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
  const int32_t answer = executemacro(vlmApp, count, words);
  TV_DestroyArg(vlmApp, count, words);
  return answer;
}

int32_t resultId() {
  return vlmApp->resultkind == CMDRESULT_INT ? static_cast<int32_t>(static_cast<intptr_t>(vlmApp->cmdresult)) : 0;
}

// A command whose answer is an object's id; 0 when it failed.
int32_t made(const std::string &line) { return run(line) ? resultId() : 0; }

// The design: each part drawn on the first page, taken in, and removed.
bool makeDesign() {
  if (!run("Extension AddBorder Bench")) return false;
  struct Part {
    int number;
    const char *draw;
    const char *size;
  };
  // Each about the page's origin, as a piece is placed by its (0, 0): a
  // corner from its outer corner, dashes and middles centred on x = 0.
  const Part parts[] = {
      {1, "DrawBox 0i 0i 0.25i 0.25i", "0.25i 0.25i"},
      {2, "DrawEllipse 0i 0.125i 0.25i 0.0625i", "0.5i 0.25i"},
      {3, "DrawPolygon 0i 0.125i 0.125i 0.125i SIDES 5 STAR", "0.25i 0.25i"},
      {4, "DrawEllipse 0.125i 0.125i 0.0625i 0.0625i", "0.25i 0.25i"},
      {5, "DrawPolygon 0i 0.125i 0.0625i 0.125i SIDES 4", "0.25i 0.25i"},
  };
  for (const Part &part : parts) {
    const int32_t id = made(part.draw);
    if (!id) return false;
    const std::string object = " OBJECTID " + std::to_string(id);
    if (!run("Extension AddBorderPath Bench " + std::to_string(part.number) + " " + part.size + object)) return false;
    run("DeleteObject" + object);
  }
  return run("Extension SetBorder Bench CORNER ALL 1") && run("Extension SetBorder Bench DASH ALL 2") &&
         run("Extension SetBorder Bench MIDDLE ALL 3 DONTSCALE") && run("Extension SetBorder Bench CORNER2 ALL 4") &&
         run("Extension SetBorder Bench DASH2 ALL 5");
}

// Ten borders a page, two columns of five, of sizes that differ from
// border to border, in both colours.
bool drawBorders(std::vector<int32_t> &ids) {
  for (int page = 1; page <= kPages; ++page)
    for (int i = 0; i < kPerPage; ++i) {
      const double left = 0.5 + (i % 2) * 4.0, top = 0.5 + (i / 2) * 2.0;
      const double width = 3.0 + 0.05 * ((page + i) % 10), height = 1.5 + 0.03 * ((page * 3 + i) % 10);
      char line[256];
      std::snprintf(line, sizeof line,
                    "Extension DrawBorder %.3fi %.3fi %.3fi %.3fi PAGE %d BORDERSTYLE Bench THICKNESS 0.25i", left, top,
                    left + width, top + height, page);
      const int32_t id = made(line);
      if (!id) return false;
      ids.push_back(id);
      if (i % 2 && !run("Extension SetBorderColor SECONDARY CUSTOM RGB 100 0 0 OBJECTID " + std::to_string(id)))
        return false;
    }
  return true;
}

// ------------------------------------------------------- the recorded pieces

struct Piece {
  int page;
  int colour;  // the index of its paint among those seen
  std::vector<uint16_t> types;
  std::vector<double> points;  // document units
};

struct Recorder {
  std::vector<Piece> pieces;
  std::map<std::string, int> paints;
  int page = 0;
};

int16_t record(TVD_Output *output, void *data, uint32_t command, const TagItem *tags) {
  auto *recorder = static_cast<Recorder *>(data);
  if (command != TVD_CMD_FILLPATH) return 1;
  const TagItem *item = OS_FindTagItem(DRVTAG_PathPaint, tags);
  if (!item) return 1;
  const auto *paint = reinterpret_cast<const TVD_PathPaint *>(item->ti_Data);
  const std::string key(reinterpret_cast<const char *>(paint->paint), paint->paintlength);
  Piece piece{recorder->page, recorder->paints.emplace(key, int(recorder->paints.size())).first->second, {}, {}};
  const auto *bytes = static_cast<const uint8_t *>(paint->path);
  for (uint32_t at = 0; at + 2 <= paint->pathlength;) {
    uint16_t word = 0;
    std::memcpy(&word, bytes + at, 2);
    const uint16_t type = word & TVD_PATH_TYPEMASK;
    const uint32_t size = type == TVD_PATH_CURVETO                             ? TVD_OLDPATH_CURVESIZE
                          : type == TVD_PATH_MOVETO || type == TVD_PATH_LINETO ? TVD_OLDPATH_POINTSIZE
                                                                               : TVD_OLDPATH_OTHERSIZE;
    if (at + size > paint->pathlength) break;
    piece.types.push_back(type);
    for (uint32_t v = 4; v + 8 <= size; v += 8) {
      int32_t xy[2] = {};
      std::memcpy(xy, bytes + at + v, sizeof xy);
      int32_t point[2] = {};
      TVD_ApplyITM2D(output, point, xy[0], xy[1]);
      piece.points.push_back(point[0]);
      piece.points.push_back(point[1]);
    }
    at += size;
  }
  recorder->pieces.push_back(std::move(piece));
  return 1;
}

bool recordPieces(const std::vector<int32_t> &ids, Recorder &recorder) {
  TVD_Output *output =
      TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, record, OUTATTR_PDFUserData, &recorder, TAG_END);
  if (!output) return false;
  CBBox region = {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  bool ok = true;
  for (size_t i = 0; ok && i < ids.size(); ++i) {
    Object *object = talvenor::vlm::objectOfId(std::to_string(ids[i]).c_str());
    recorder.page = static_cast<int>(i) / kPerPage;
    ok = object && VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region, &region) == 1;
  }
  TVD_CloseOutput(output);
  return ok;
}

// cairo's side: the pieces page by page into a PDF file.
void cairoPieces(const Recorder &recorder, const std::string &file) {
  cairo_surface_t *surface = cairo_pdf_surface_create(file.c_str(), kPageWidth, kPageHeight);
  cairo_t *cr = cairo_create(surface);
  cairo_scale(cr, 72.0 / kInch, 72.0 / kInch);
  const double colours[][3] = {{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 0, 0}, {0.5, 0, 0}};
  int page = 0;
  for (const Piece &piece : recorder.pieces) {
    while (page < piece.page) {
      cairo_show_page(cr);
      ++page;
    }
    const double *p = piece.points.data();
    for (uint16_t type : piece.types) {
      switch (type) {
        case TVD_PATH_MOVETO: cairo_move_to(cr, p[0], p[1]), p += 2; break;
        case TVD_PATH_LINETO: cairo_line_to(cr, p[0], p[1]), p += 2; break;
        case TVD_PATH_CURVETO: cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]), p += 6; break;
        case TVD_PATH_CLOSEPATH: cairo_close_path(cr); break;
        default: break;
      }
    }
    const double *rgb = colours[piece.colour % 4];
    cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
    cairo_fill(cr);
  }
  while (page++ < kPages) cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

std::string qpdfVerdict(const std::string &file) {
  const int status = std::system(("qpdf --check '" + file + "' >/dev/null 2>&1").c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code == 0 ? "passes" : code == 3 ? "warns" : code == 127 ? "qpdf missing" : "FAILS";
}

void Borders(benchmark::State &state) {
  // Started as the text benchmarks start it: its settings say the program
  // is installed, so the start asks no first-run questions.
  static talvenor::bench::Program program;
  if (!program.ready()) return state.SkipWithError("the program did not start");
  vlmApp->flags |= APPFLAG_RESULTS;
  if (!run("NewDocument BORDERS") || !run("NewMasterPage Default 8.5i 11i SINGLE PORTRAIT"))
    return state.SkipWithError("no document");
  if (!makeDesign()) return state.SkipWithError("the design could not be made (is Borders.ext in the run tree?)");
  std::vector<int32_t> ids;
  if (!drawBorders(ids)) return state.SkipWithError("DrawBorder failed");
  Recorder recorder;
  if (!recordPieces(ids, recorder) || recorder.pieces.empty()) return state.SkipWithError("no pieces recorded");

  const char *roundsText = std::getenv("BORDERS_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 10);
  const fs::path folder = fs::temp_directory_path() / ("talvenor-bench-borders-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string ours = (folder / "vellumet.pdf").string(), theirs = (folder / "cairo.pdf").string();
  const std::string loadBefore = loadAverage();
  std::vector<double> ourTimes, cairoTimes;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point start = Clock::now();
      if (!run("ExportPDF FILE \"" + ours + "\"")) {
        const auto *text = reinterpret_cast<const char *>(TV_GetAppAttr(vlmApp, APPATTR_ErrorText));
        std::printf("ExportPDF: %s (%u)\n", text ? text : "no error text",
                    static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)));
        return state.SkipWithError("ExportPDF failed");
      }
      ourTimes.push_back(seconds(start));
      start = Clock::now();
      cairoPieces(recorder, theirs);
      cairoTimes.push_back(seconds(start));
    }
  }
  const double pieces = static_cast<double>(recorder.pieces.size());
  const double our = median(ourTimes), peer = median(cairoTimes);
  state.counters["pieces"] = pieces;
  state.counters["export_s"] = our;
  state.counters["cairo_s"] = peer;
  state.counters["pieces_per_s"] = pieces / our;
  state.counters["cairo_pieces_per_s"] = pieces / peer;
  state.counters["over_cairo"] = peer / our;
  std::printf(
      "borders: %zu objects on %d pages, %.0f pieces; ExportPDF median %.4f s (%.4f to %.4f), cairo median "
      "%.4f s (%.4f to %.4f); pieces a second over cairo's %.3f; load average %s to %s\n",
      ids.size(), kPages, pieces, our, *std::min_element(ourTimes.begin(), ourTimes.end()),
      *std::max_element(ourTimes.begin(), ourTimes.end()), peer,
      *std::min_element(cairoTimes.begin(), cairoTimes.end()), *std::max_element(cairoTimes.begin(), cairoTimes.end()),
      peer / our, loadBefore.c_str(), loadAverage().c_str());
  std::printf("  vellumet.pdf %ju bytes, qpdf --check %s; cairo.pdf %ju bytes, qpdf --check %s\n",
              static_cast<uintmax_t>(fs::file_size(ours)), qpdfVerdict(ours).c_str(),
              static_cast<uintmax_t>(fs::file_size(theirs)), qpdfVerdict(theirs).c_str());
  if (!std::getenv("BORDERS_KEEP")) fs::remove_all(folder);
}

BENCHMARK(Borders)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
