// What the font data tests share: faces of the Debian font packages and the
// fixtures made into catalogue entries, font data that frees itself, and
// readers of its tables.
#ifndef TALVENOR_DISP_TESTS_FONTDATA_FIXTURE_H
#define TALVENOR_DISP_TESTS_FONTDATA_FIXTURE_H

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "font_fixture.h"

namespace fonttest {

inline const fs::path kLiberation = "/usr/share/fonts/truetype/liberation2";  // fonts-liberation2

struct FreeFontData {
  void operator()(fontdata *data) const { fontdata_destroy(data); }
};
using FontData = std::unique_ptr<fontdata, FreeFontData>;

// An empty record, as the readers of tables and files fill it.
inline FontData emptyFontData(apphandle app) {
  return FontData(static_cast<fontdata *>(TV_MAlloc(app, sizeof(fontdata))));
}

template <class T>
std::vector<T> entriesOf(MHandle handle, uint16_t count) {
  if (!handle || count == 0) return {};
  const auto *first = static_cast<const T *>(TV_MHLock(handle));
  std::vector<T> entries(first, first + count);
  TV_MHUnlock(handle);
  return entries;
}

inline std::vector<TVD_CharWidth> widthsOf(const fontdata &data) {
  return entriesOf<TVD_CharWidth>(data.widths, data.widthcount);
}
inline std::vector<TVD_KernPair> pairsOf(const fontdata &data) {
  return entriesOf<TVD_KernPair>(data.kernpairs, data.kerncount);
}
inline std::vector<TVD_Ligature> ligaturesOf(const fontdata &data) {
  return entriesOf<TVD_Ligature>(data.ligatures, data.ligaturecount);
}

// A code's width: its slot, or its entry found by halving as the metric
// queries find it; nothing when it has none.
inline std::optional<int16_t> widthOf(const fontdata &data, uint32_t code) {
  if (code < TVD_WIDTHTABLE_SIZE) {
    if (data.widthtable[code] == TVD_NOWIDTH) return std::nullopt;
    return data.widthtable[code];
  }
  const std::vector<TVD_CharWidth> widths = widthsOf(data);
  if (widths.empty()) return std::nullopt;
  const void *found =
      std::bsearch(&code, widths.data(), widths.size(), sizeof(TVD_CharWidth), bsearchfunc_getcharwidth);
  if (!found) return std::nullopt;
  return static_cast<const TVD_CharWidth *>(found)->width;
}

// A pair's amount found by halving over the sorted pairs.
inline std::optional<int16_t> kernOf(const fontdata &data, uint32_t left, uint32_t right) {
  const std::vector<TVD_KernPair> pairs = pairsOf(data);
  const TVD_KernPair key{left, right, 0, 0};
  if (pairs.empty()) return std::nullopt;
  const void *found = std::bsearch(&key, pairs.data(), pairs.size(), sizeof(TVD_KernPair), qsortfunc_sortkernpair);
  if (!found) return std::nullopt;
  return static_cast<const TVD_KernPair *>(found)->amount;
}

// A ligature as its components and result, for comparisons.
struct Lig {
  std::vector<uint32_t> components;
  uint32_t result;
  bool operator==(const Lig &) const = default;
};

inline std::vector<Lig> ligsOf(const fontdata &data) {
  std::vector<Lig> ligs;
  for (const TVD_Ligature &entry : ligaturesOf(data))
    ligs.push_back({{entry.components, entry.components + entry.count}, entry.result});
  return ligs;
}

inline bool hasLig(const fontdata &data, const Lig &lig) {
  const std::vector<Lig> ligs = ligsOf(data);
  return std::find(ligs.begin(), ligs.end(), lig) != ligs.end();
}

inline void PrintTo(const Lig &lig, std::ostream *out) {
  for (uint32_t code : lig.components) *out << std::hex << code << ' ';
  *out << "-> " << lig.result << std::dec;
}

// The catalogue's entries of font files copied into a folder of the test.
class FontDataTest : public FontTest {
 protected:
  using FontTest::FontTest;

  // The entry of the file's first face, read from a folder of its own with
  // the other files named (metrics files).
  TVD_FontEntry *entryOf(const fs::path &file, const std::vector<fs::path> &beside = {}) {
    std::vector<fs::path> files{file};
    files.insert(files.end(), beside.begin(), beside.end());
    const fs::path folder = folderOf(file.stem().string(), files);
    addFolder(folder);
    return byFile(folder / file.filename());
  }

  FontData dataOf(TVD_FontEntry *entry) { return FontData(createfontdata(display, entry)); }
};

}  // namespace fonttest

#endif
