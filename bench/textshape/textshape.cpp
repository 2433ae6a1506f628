// Shaping 1,000 runs of Latin, Hebrew and Arabic words in DejaVu Sans
// through the text shaper, beside HarfBuzz shaping the same runs, in one
// run.
//
//   Shape_talvenor   each run made into a shape, its characters added and
//                    the shape built (TVD_BuildTextShape) with the current
//                    font of a measuring output, then freed
//   Shape_harfbuzz   each run added to one buffer and shaped (hb_shape) with
//                    HarfBuzz's own FreeType font functions on the same face
//                    at the same size (720/64 point at 1,000 dpi, glyphs
//                    loaded with the default flags), font made once
//   Shape_ratio      both in turn, round after round: the ratio of their
//                    fastest rounds
//
// Nothing is written outside a temporary folder, removed at the end.
#include <benchmark/benchmark.h>
#include <hb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "TalvenorDisp.h"
#include "bench_ratio.h"
#include "hb_ft_font.h"
#include "measuring_face.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr size_t kRuns = 1000;

// Words of the three scripts, drawn from a fixed seed so that every run
// shapes the same runs: Latin with its kerning and ligatures, Hebrew with
// and without points, Arabic with its joining forms and lam-alef.
std::vector<std::vector<uint32_t>> words() {
  static const std::vector<std::vector<uint32_t>> kWords = {
      {'T', 'o', 'w', 'a', 'r', 'd'},
      {'A', 'V', 'A', 'T', 'A', 'R'},
      {'o', 'f', 'f', 'i', 'c', 'e'},
      {'W', 'a', 'v', 'e', 's'},
      {'l', 'a', 'y', 'o', 'u', 't'},
      {'k', 'e', 'r', 'n', 'i', 'n', 'g'},
      {0x5E9, 0x5DC, 0x5D5, 0x5DD},
      {0x5E2, 0x5D1, 0x5E8, 0x5D9, 0x5EA},
      {0x5E1, 0x5E4, 0x5E8},
      {0x5E9, 0x5C1, 0x5B8, 0x5DC, 0x5D5, 0x5B9, 0x5DD},
      {0x5DE, 0x5B4, 0x5DC, 0x5B8, 0x5BC, 0x5D4},
      {0x644, 0x627},
      {0x645, 0x631, 0x62D, 0x628, 0x627},
      {0x643, 0x62A, 0x627, 0x628},
      {0x627, 0x644, 0x639, 0x631, 0x628, 0x64A, 0x629},
      {0x633, 0x644, 0x627, 0x645},
      {0x62D, 0x631, 0x648, 0x641},
  };
  std::mt19937 random(20261214);
  std::uniform_int_distribution<size_t> pick(0, kWords.size() - 1);
  std::vector<std::vector<uint32_t>> runs;
  for (size_t i = 0; i < kRuns; ++i) runs.push_back(kWords[pick(random)]);
  return runs;
}

const std::vector<std::vector<uint32_t>> &runs() {
  static const std::vector<std::vector<uint32_t>> shared = words();
  return shared;
}

talvenor::bench::MeasuringFace &setting() {
  static talvenor::bench::MeasuringFace shared("TextShapeBench", kFace, "DejaVu Sans");
  return shared;
}

// ------------------------------------------------------------ this system

int64_t talvenorRound() {
  int64_t advance = 0;
  for (const std::vector<uint32_t> &run : runs()) {
    TVD_TextShape *shape = TVD_CreateTextShape(setting().display());
    for (uint32_t code : run) TVD_AddTextShapeChar(shape, code);
    TVD_BuildTextShape(setting().output(), shape);
    advance += shape->totaladvance;
    TVD_FreeTextShape(shape);
  }
  return advance;
}

// ------------------------------------------------------------ HarfBuzz

// The face at the shaper's own size: 720/64 point at 1,000 dpi, default
// load flags.
talvenor::bench::HarfBuzzFont &shaper() {
  static talvenor::bench::HarfBuzzFont shared(kFace.c_str(), 720, 1000, FT_LOAD_DEFAULT);
  return shared;
}

int64_t harfbuzzRound() {
  int64_t advance = 0;
  for (const std::vector<uint32_t> &run : runs()) {
    hb_buffer_t *buffer = shaper().emptyBuffer();
    hb_buffer_add_utf32(buffer, run.data(), static_cast<int>(run.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    advance += shaper().shapedAdvance();
  }
  return advance;
}

// ------------------------------------------------------------ benchmarks

bool ready(benchmark::State &state) {
  if (setting().ready() && shaper().ready()) return true;
  state.SkipWithError("no display, or DejaVu Sans is missing: install scripts/packages.txt");
  return false;
}

void Shape_talvenor(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(talvenorRound());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * runs().size()));
}

void Shape_harfbuzz(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(harfbuzzRound());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * runs().size()));
}

void Shape_ratio(benchmark::State &state) {
  if (!ready(state)) return;
  talvenor::bench::fastestRoundsRatio(
      state, "harfbuzz", [] { benchmark::DoNotOptimize(talvenorRound()); },
      [] { benchmark::DoNotOptimize(harfbuzzRound()); });
}

BENCHMARK(Shape_talvenor)->Unit(benchmark::kMicrosecond);
BENCHMARK(Shape_harfbuzz)->Unit(benchmark::kMicrosecond);
BENCHMARK(Shape_ratio)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
