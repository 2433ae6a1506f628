// The font data of three faces beside HarfBuzz making fonts of the same
// faces, in one run. Each round opens every face anew on both sides.
//
//   FontData_talvenor   createfontdata for DejaVu Sans, Liberation Sans and
//                       NimbusSans-Regular.otf: the face opened, the widths
//                       of all its characters, its 'GSUB' ligatures and
//                       'GPOS' pairs
//   FontData_harfbuzz   for the same faces: blob, face and font made, the
//                       advances of all their characters, and the glyphs of
//                       every lookup of 'GSUB' and 'GPOS' collected
//   FontData_ratio      both in turn, round after round: the ratio of their
//                       fastest rounds
//   FontData_type1      createfontdata for NimbusSans-Regular.t1 with its AFM
//                       file (HarfBuzz reads no Type 1 face)
//
// Nothing is written outside a temporary folder, removed at the end.
#include <benchmark/benchmark.h>
#include <hb-ot.h>
#include <hb.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"
#include "bench_app.h"
#include "bench_ratio.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"};
const fs::path kType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const fs::path kType1Metrics = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm";

// A temporary home and configuration, a display without the system's font
// folders, and the faces in a font folder of its own.
class Setting {
 public:
  Setting() {
    char pattern[] = "/tmp/talvenor-bench-fontdata-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "fonts");
    for (const fs::path &file : kFaces) fs::copy_file(file, root_ / "fonts" / file.filename());
    for (const fs::path &file : {kType1, kType1Metrics}) fs::copy_file(file, root_ / "fonts" / file.filename());
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 1);
    app_ = createapprecord();
    TV_SetAppAttr(app_, APPATTR_Name, "FontDataBench", TAG_END);
    InitCharacterSets(app_);
    talvenor::bench::useOwnFontsQuietly(app_);
    display_ = TVD_DisplayInitA(app_, nullptr);
    TVD_FontPath *path = fontpath_add(display_, (root_ / "fonts").c_str(), TVD_FONTPATH_USER);
    fontpath_update(display_, path, TVD_RESCAN_ALL);
    fontentry_update(display_);
    // One face open at a time: each face, taken in turn, opens anew.
    display_->openfacelimit = 1;
  }
  ~Setting() {
    TVD_DisplayExit(display_);
    freeapprecord(app_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  TVD_Display *display() const { return display_; }

  TVD_FontEntry *entry(const fs::path &file) const {
    for (void *node = TV_FirstNode(display_->fonts); node; node = TV_NextNode(node)) {
      auto *entry = static_cast<TVD_FontEntry *>(node);
      if (fs::path(entry->fontfile).filename() == file.filename()) return entry;
    }
    return nullptr;
  }

 private:
  fs::path root_;
  apphandle app_ = nullptr;
  TVD_Display *display_ = nullptr;
};

Setting &setting() {
  static Setting shared;
  return shared;
}

std::vector<TVD_FontEntry *> entries() {
  std::vector<TVD_FontEntry *> all;
  for (const fs::path &file : kFaces) all.push_back(setting().entry(file));
  return all;
}

// ------------------------------------------------------------ this system

uint32_t talvenorRound(const std::vector<TVD_FontEntry *> &faces) {
  uint32_t items = 0;
  for (TVD_FontEntry *entry : faces) {
    fontdata *data = createfontdata(setting().display(), entry);
    if (data) items += data->widthcount + data->kerncount + data->ligaturecount;
    fontdata_destroy(data);
  }
  return items;
}

// ------------------------------------------------------------ HarfBuzz

uint32_t collectLookups(hb_face_t *face, hb_tag_t table) {
  uint32_t glyphs = 0;
  const unsigned lookups = hb_ot_layout_table_get_lookup_count(face, table);
  hb_set_t *input = hb_set_create(), *output = hb_set_create();
  for (unsigned lookup = 0; lookup < lookups; ++lookup) {
    hb_set_clear(input);
    hb_set_clear(output);
    hb_ot_layout_lookup_collect_glyphs(face, table, lookup, nullptr, input, nullptr, output);
    glyphs += hb_set_get_population(input) + hb_set_get_population(output);
  }
  hb_set_destroy(input);
  hb_set_destroy(output);
  return glyphs;
}

uint32_t harfbuzzFace(const fs::path &file) {
  hb_blob_t *blob = hb_blob_create_from_file(file.c_str());
  hb_face_t *face = hb_face_create(blob, 0);
  hb_font_t *font = hb_font_create(face);
  hb_set_t *characters = hb_set_create();
  hb_face_collect_unicodes(face, characters);
  std::vector<hb_codepoint_t> codes;
  for (hb_codepoint_t code = HB_SET_VALUE_INVALID; hb_set_next(characters, &code);) codes.push_back(code);
  std::vector<hb_codepoint_t> glyphs(codes.size());
  std::vector<hb_position_t> advances(codes.size());
  const unsigned mapped = hb_font_get_nominal_glyphs(font, static_cast<unsigned>(codes.size()), codes.data(),
                                                     sizeof(hb_codepoint_t), glyphs.data(), sizeof(hb_codepoint_t));
  hb_font_get_glyph_h_advances(font, mapped, glyphs.data(), sizeof(hb_codepoint_t), advances.data(),
                               sizeof(hb_position_t));
  const uint32_t items = mapped + collectLookups(face, HB_OT_TAG_GSUB) + collectLookups(face, HB_OT_TAG_GPOS);
  hb_set_destroy(characters);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return items;
}

uint32_t harfbuzzRound() {
  uint32_t items = 0;
  for (const fs::path &file : kFaces) items += harfbuzzFace(file);
  return items;
}

// ------------------------------------------------------------ benchmarks

bool ready(benchmark::State &state, const std::vector<TVD_FontEntry *> &faces) {
  if (std::all_of(faces.begin(), faces.end(), [](TVD_FontEntry *entry) { return entry != nullptr; })) return true;
  state.SkipWithError("a face is missing: install scripts/packages.txt");
  return false;
}

void FontData_talvenor(benchmark::State &state) {
  const std::vector<TVD_FontEntry *> faces = entries();
  if (!ready(state, faces)) return;
  for (auto _ : state) benchmark::DoNotOptimize(talvenorRound(faces));
}

void FontData_harfbuzz(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(harfbuzzRound());
}

void FontData_ratio(benchmark::State &state) {
  const std::vector<TVD_FontEntry *> faces = entries();
  if (!ready(state, faces)) return;
  talvenor::bench::fastestRoundsRatio(
      state, "harfbuzz", [&] { benchmark::DoNotOptimize(talvenorRound(faces)); },
      [] { benchmark::DoNotOptimize(harfbuzzRound()); });
}

void FontData_type1(benchmark::State &state) {
  const std::vector<TVD_FontEntry *> faces{setting().entry(kType1), setting().entry(kFaces[0])};
  if (!ready(state, faces)) return;
  for (auto _ : state) {
    // Another face takes the open place, so that this one opens anew.
    state.PauseTiming();
    getftface(setting().display(), faces[1]);
    state.ResumeTiming();
    benchmark::DoNotOptimize(talvenorRound({faces[0]}));
  }
}

BENCHMARK(FontData_talvenor)->Unit(benchmark::kMillisecond);
BENCHMARK(FontData_harfbuzz)->Unit(benchmark::kMillisecond);
BENCHMARK(FontData_ratio)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(FontData_type1)->Unit(benchmark::kMillisecond);

}  // namespace
