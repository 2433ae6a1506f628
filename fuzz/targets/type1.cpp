// The Type 1 programs of font files: the payload is the file, split into
// its parts for a PDF output (segmented, hexadecimal or plain binary) and
// copied into a PostScript program. Whatever the bytes hold, the parts a
// PDF program counts are the program's length, and nothing is read past
// the file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  AppRecord record;
  if (!record) return;
  // A copy of exactly the file's size, so that a read past it is caught.
  const std::vector<uint8_t> bytes(payload.begin(), payload.end());
  auto display = std::make_unique<TVD_Display>();
  display->app = record.get();
  auto output = std::make_unique<TVD_Output>();
  output->app = record.get();
  output->display = display.get();
  auto entry = std::make_unique<TVD_FontEntry>();
  const std::string path = WriteFile("fixture.t1", Bytes(bytes));
  std::snprintf(entry->fontfile, sizeof entry->fontfile, "%s", path.c_str());
  glyphdata data{};
  data.entry = entry.get();

  uint32_t length = 0;
  TVD_PDFFontInfo info{};
  uint8_t *program = nullptr;
  FileHandle *file = TV_OpenFile(record.get(), WriteFile("program.ps", "").c_str(), OSFILE_MODE_CREATE, TAG_END);
  auto *state = static_cast<buildps_state *>(TV_MAlloc(record.get(), sizeof(buildps_state)));
  if (state) {
    state->app = record.get();
    state->output = output.get();
    state->glyphdata = &data;
    state->file = file;
  }
  {
    FailingAllocations failing;
    program = buildpdffont_pfb(output.get(), &data, bytes.data(), uint32_t(bytes.size()), &length, &info);
    if (state && file) write_t1(state);
  }
  if (program && length != info.length1 + info.length2 + info.length3) Fail("the parts are not the program");
  if (!program && length) Fail("a length without a program");
  TV_MFree(program);
  TV_MFree(state);
  TV_CloseFile(file);
}

}  // namespace talvenor::fuzz
