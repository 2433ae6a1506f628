// The readers of a face's kerning and ligature tables and of its metrics
// files: the payload's first byte chooses the reader ('kern', 'GPOS',
// 'GSUB', 'morx', 'mort', a PFM file, an AFM file; the byte modulo 7, in
// that order) and the rest is the table, or the metrics file the font entry
// names. Without a face every glyph is known by its glyph-index code.
// Whatever the bytes hold, what the readers add is what font data can hold.
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

enum Reader : uint8_t { kKern, kGpos, kGsub, kMorx, kMort, kPfm, kAfm, kReaders };

// Calls `visit` with each entry of a handle of font data.
template <class T, class Visit>
void forEachEntry(MHandle handle, uint16_t count, Visit visit) {
  if (!handle) return;
  for (const T &entry : std::span(static_cast<const T *>(TV_MHLock(handle)), count)) visit(entry);
  TV_MHUnlock(handle);
}

void check(const fontdata &data, bool fromtables) {
  if (data.widthcount || data.swashcount) Fail("a reader added widths or swashes");
  forEachEntry<TVD_Ligature>(data.ligatures, data.ligaturecount, [](const TVD_Ligature &ligature) {
    if (ligature.count < 2 || ligature.count > TVD_LIGATURE_COMPONENTS) Fail("a ligature of 2 to 5 characters");
    if (ligature.result == 0) Fail("a ligature of an unmapped character");
    for (uint16_t i = 0; i < ligature.count; ++i)
      if (ligature.components[i] == 0) Fail("a ligature of an unmapped character");
  });
  // Only a PFM file's bytes may stand for no character.
  if (fromtables)
    forEachEntry<TVD_KernPair>(data.kernpairs, data.kerncount, [](const TVD_KernPair &pair) {
      if (pair.left == 0 || pair.right == 0) Fail("a kern pair of an unmapped glyph");
    });
}

void read(Reader reader, TVD_Display &display, TVD_FontEntry &entry, fontdata *data,
          const std::vector<uint8_t> &bytes) {
  const uint8_t *table = bytes.data();
  const auto length = static_cast<uint32_t>(bytes.size());
  switch (reader) {
    case kKern: loadfontdata_sfnt_kern(&display, &entry, data, nullptr, table, length); break;
    case kGpos: loadfontdata_sfnt_GPOS(&display, &entry, data, nullptr, table, length); break;
    case kGsub: loadfontdata_sfnt_GSUB(&display, &entry, data, nullptr, table, length); break;
    case kMorx: loadfontdata_sfnt_morx(&display, &entry, data, nullptr, table, length); break;
    case kMort: loadfontdata_sfnt_mort(&display, &entry, data, nullptr, table, length); break;
    case kPfm:
    case kAfm: loadfontdata_kerning(&display, &entry, data, nullptr); break;
    default: break;
  }
}

}  // namespace

void Run(Bytes payload) {
  if (payload.empty()) return;
  const auto reader = static_cast<Reader>(payload[0] % kReaders);
  // A copy of exactly the table's size, so that a read past it is caught.
  const std::vector<uint8_t> bytes(payload.begin() + 1, payload.end());
  AppRecord record;
  if (!record) return;
  auto display = std::make_unique<TVD_Display>();
  display->app = record.get();
  auto entry = std::make_unique<TVD_FontEntry>();
  std::snprintf(entry->name, sizeof entry->name, "Fixture");
  std::snprintf(entry->fontfile, sizeof entry->fontfile, "fixture.ttf");
  if (reader == kPfm || reader == kAfm) {
    const std::string path = WriteFile(reader == kPfm ? "fixture.pfm" : "fixture.afm", Bytes(bytes));
    std::snprintf(entry->metricsfile, sizeof entry->metricsfile, "%s", path.c_str());
  }
  auto *data = static_cast<fontdata *>(TV_MAlloc(display->app, sizeof(fontdata)));
  if (!data) return;
  {
    FailingAllocations failing;
    read(reader, *display, *entry, data, bytes);
  }
  check(*data, reader != kPfm);
  fontdata_destroy(data);
}

}  // namespace talvenor::fuzz
