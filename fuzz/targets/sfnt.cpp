// The programs rebuilt from an sfnt face's tables: the payload is the font
// file, opened by the font engine, rebuilt as a PDF program (a TrueType
// file of its tables, or its CFF table) and written as the tables of a
// Type 42 program. Whatever the tables hold, a rebuilt TrueType file sums
// to 0xB1B0AFBA, and nothing is read past a table.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

uint32_t fileSum(const uint8_t *bytes, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t at = 0; at + 4 <= length; at += 4)
    sum += uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
  return sum;
}

}  // namespace

void Run(Bytes payload) {
  AppRecord record;
  if (!record) return;
  FT_Library engine = nullptr;
  if (FT_Init_FreeType(&engine) != 0) return;
  auto display = std::make_unique<TVD_Display>();
  display->app = record.get();
  display->fontengine = engine;
  display->openfaces = TV_CreateList(record.get(), TAG_END);
  display->openfacelimit = 1;
  auto output = std::make_unique<TVD_Output>();
  output->app = record.get();
  output->display = display.get();
  auto entry = std::make_unique<TVD_FontEntry>();
  std::snprintf(entry->name, sizeof entry->name, "Fixture");
  const std::string path = WriteFile("fixture.ttf", payload);
  std::snprintf(entry->fontfile, sizeof entry->fontfile, "%s", path.c_str());
  auto tables = std::make_unique<fontdata>();
  tables->outlinekind = TVD_OUTLINE_SFNT;
  glyphdata data{};
  data.display = display.get();
  data.entry = entry.get();
  data.fontdata = tables.get();

  uint32_t length = 0;
  TVD_PDFFontInfo info{};
  uint8_t *program = nullptr;
  FileHandle *file = TV_OpenFile(record.get(), WriteFile("program.ps", "").c_str(), OSFILE_MODE_CREATE, TAG_END);
  auto *state = static_cast<buildps_state *>(TV_MAlloc(record.get(), sizeof(buildps_state)));
  {
    FailingAllocations failing;
    program = buildpdffont_tt(output.get(), &data, &length, &info);
    if (state && file) {
      state->app = record.get();
      state->output = output.get();
      state->glyphdata = &data;
      state->fontdata = tables.get();
      state->file = file;
      state->face = getftface(display.get(), entry.get());
      if (state->face) print_body(state);
    }
  }
  if (program && info.kind == TVD_PDFFONT_TRUETYPE && fileSum(program, length) != 0xB1B0AFBA)
    Fail("a rebuilt TrueType file that does not sum to 0xB1B0AFBA");
  TV_MFree(program);
  TV_MFree(state);
  TV_CloseFile(file);
  while (void *node = TV_RemoveNodeHead(display->openfaces)) {
    if (FT_Face face = *static_cast<FT_Face *>(node)) FT_Done_Face(face);
    TV_FreeNode(node);
  }
  TV_FreeList(display->openfaces);
  FT_Done_FreeType(engine);
}

}  // namespace talvenor::fuzz
