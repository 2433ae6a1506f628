// An effect plug-in for the program's tests: it turns every sample of the
// bitmap it is handed into its complement (255 - value), row by row,
// through the bitmap functions of the host table it is given, as every
// effect does. It asks nothing, whatever the call says.
#include <cstdint>
#include <vector>

#include "TalvenorModule.h"

namespace {

constexpr uint32_t kColorModel = TAG_USER + 0x79, kWidth = TAG_USER + 0x7C, kHeight = TAG_USER + 0x7D;
constexpr uint32_t kGetAttr = 16, kReadRow = 58, kWriteRow = 57;
constexpr uint32_t kRGB = 3, kCMYK = 4;

using GetAttr = int32_t (*)(void *bitmap, const TagItem *tags);
using Row = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values);

uintptr_t perform(apphandle, const TagItem *tags) {
  void *bitmap = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!bitmap || !table) return 0;
  auto getAttr = reinterpret_cast<GetAttr>(TV_FindModuleFunc(table, kGetAttr));
  auto readRow = reinterpret_cast<Row>(TV_FindModuleFunc(table, kReadRow));
  auto writeRow = reinterpret_cast<Row>(TV_FindModuleFunc(table, kWriteRow));
  if (!getAttr || !readRow || !writeRow) return 0;
  uint32_t width = 0, height = 0, model = 0;
  const TagItem ask[] = {{kWidth, reinterpret_cast<uintptr_t>(&width)},
                         {kHeight, reinterpret_cast<uintptr_t>(&height)},
                         {kColorModel, reinterpret_cast<uintptr_t>(&model)},
                         {TAG_END, 0}};
  if (!getAttr(bitmap, ask) || !width || !height) return 0;
  const uint32_t mask = model == kCMYK ? 0xFFFFFFFFu : model == kRGB ? 0xFFFFFFu : 0xFFu;
  std::vector<uint32_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    if (!readRow(bitmap, 0, y, width, row.data())) return 0;
    for (uint32_t &value : row) value ^= mask;
    if (!writeRow(bitmap, 0, y, width, row.data())) return 0;
  }
  return 1;
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Perform, perform),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_EFFECT},          {MODINFO_SubTypes, MODSUB_EFFECT_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("Negate")}, {MODINFO_DisplayName, TVMODULE_TEXT("Negative")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)}, {TAG_END, 0},
};

TVMODULE_NEWINIT
