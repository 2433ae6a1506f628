// Measuring a text of 10,000 characters of Liberation Sans as text
// composition does, beside HarfBuzz shaping the same text, in one run.
//
//   Measure_talvenor   the width of every character (TVD_GetCharWidth) and
//                      the kerning of every pair (TVD_GetKernAmount) on a
//                      measuring output whose current font is made once
//   Measure_harfbuzz   hb_shape of the text with HarfBuzz's own FreeType
//                      font functions on the same face, font made once
//   Measure_ratio      both in turn, round after round: the ratio of their
//                      fastest rounds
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

const fs::path kFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr size_t kTextLength = 10000;

// Words of English prose with their capitals and punctuation, drawn from a
// fixed seed, so that every run measures the same text and its pairs meet
// the face's kerning as prose does.
std::vector<uint32_t> prose() {
  static const char *const kWords[] = {
      "The",   "layout", "of",     "a",    "page", "AV",   "WAVE",     "To",      "Yes",      "quickly", "fox",
      "jumps", "over",   "lazy",   "dog",  "and",  "type", "Tracking", "kerning", "ligature", "office",  "affine",
      "flow",  "text",   "Vellum", "YAWN", "T.",   "F.",   "P.",       "Lyon",    "Avignon",  "y'all"};
  std::mt19937 random(20261213);
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1), mark(0, 9);
  std::vector<uint32_t> text;
  while (text.size() < kTextLength) {
    for (const char *c = kWords[word(random)]; *c; ++c) text.push_back(static_cast<uint8_t>(*c));
    const size_t m = mark(random);
    if (m == 0) text.push_back(',');
    if (m == 1) text.push_back('.');
    text.push_back(' ');
  }
  text.resize(kTextLength);
  return text;
}

const std::vector<uint32_t> &text() {
  static const std::vector<uint32_t> shared = prose();
  return shared;
}

talvenor::bench::MeasuringFace &setting() {
  static talvenor::bench::MeasuringFace shared("GlyphsBench", kFace, "Liberation Sans");
  return shared;
}

// ------------------------------------------------------------ this system

int64_t talvenorRound() {
  TVD_Output *output = setting().output();
  int64_t advance = 0;
  uint32_t previous = 0;
  for (uint32_t code : text()) {
    advance += TVD_GetCharWidth(output, code);
    if (previous) advance += TVD_GetKernAmount(output, previous, code);
    previous = code;
  }
  return advance;
}

// ------------------------------------------------------------ HarfBuzz

// The face at 12 points and 72 dpi; the text as English set left to right.
talvenor::bench::HarfBuzzFont &shaper() {
  static talvenor::bench::HarfBuzzFont shared(kFace.c_str(), 12 * 64, 72);
  return shared;
}

int64_t harfbuzzRound() {
  hb_buffer_t *buffer = shaper().emptyBuffer();
  hb_buffer_add_utf32(buffer, text().data(), static_cast<int>(text().size()), 0, static_cast<int>(text().size()));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
  hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
  return shaper().shapedAdvance();
}

// ------------------------------------------------------------ benchmarks

bool ready(benchmark::State &state) {
  if (setting().ready() && shaper().ready()) return true;
  state.SkipWithError("no display, or Liberation Sans is missing: install scripts/packages.txt");
  return false;
}

void Measure_talvenor(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(talvenorRound());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void Measure_harfbuzz(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(harfbuzzRound());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void Measure_ratio(benchmark::State &state) {
  if (!ready(state)) return;
  talvenor::bench::fastestRoundsRatio(
      state, "harfbuzz", [] { benchmark::DoNotOptimize(talvenorRound()); },
      [] { benchmark::DoNotOptimize(harfbuzzRound()); });
}

BENCHMARK(Measure_talvenor)->Unit(benchmark::kMicrosecond);
BENCHMARK(Measure_harfbuzz)->Unit(benchmark::kMicrosecond);
BENCHMARK(Measure_ratio)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
