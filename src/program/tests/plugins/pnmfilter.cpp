// A bitmap filter for the program's tests: it reads binary PGM (P5) and
// PPM (P6) files of 8-bit samples into the bitmap of the call's target
// picture, or into a free-standing bitmap when the call has no target,
// through the host function table it is given, as every bitmap filter
// does. A resolution line "# dpi N" before the size sets both
// resolutions (72 without). A file whose samples are cut short is refused
// before any bitmap is made. The words of the command that called it are
// kept for the tests.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorModule.h"
#include "VellumetHost.h"
#include "keptwords.h"

namespace {

constexpr uint32_t kColorModel = TAG_USER + 0x79, kXRes = TAG_USER + 0x7A, kYRes = TAG_USER + 0x7B;
constexpr uint32_t kGrey = 2, kRGB = 3;
constexpr uint32_t kNewBitmap = 53, kWriteRow = 57;

using NewBitmap = void *(*)(void *object, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags);
using WriteRow = int32_t (*)(void *bitmap, uint32_t x, uint32_t y, uint32_t count, uint32_t *values);

struct Image {
  bool colour = false;
  uint32_t width = 0, height = 0, dpi = 72;
  std::vector<uint8_t> samples;
};

// The header's next number, passing over blanks and comments; a "# dpi N"
// comment sets the resolution.
bool number(const std::string &text, size_t &at, uint32_t &value, Image &image) {
  for (;;) {
    while (at < text.size() && std::strchr(" \t\r\n", text[at])) ++at;
    if (at < text.size() && text[at] == '#') {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.rfind("# dpi ", 0) == 0) image.dpi = static_cast<uint32_t>(std::atoi(line.c_str() + 6));
      at = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    break;
  }
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + uint32_t(text[at++] - '0');
  return true;
}

bool parse(const std::string &text, Image &image) {
  if (text.size() < 2 || text[0] != 'P' || (text[1] != '5' && text[1] != '6')) return false;
  image.colour = text[1] == '6';
  size_t at = 2;
  uint32_t maximum = 0;
  if (!number(text, at, image.width, image) || !number(text, at, image.height, image) ||
      !number(text, at, maximum, image) || maximum != 255 || at >= text.size())
    return false;
  ++at;
  const size_t needed = size_t{image.width} * image.height * (image.colour ? 3 : 1);
  if (!image.width || !image.height || text.size() - at < needed) return false;
  image.samples.assign(text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(at + needed));
  return true;
}

// The command's words the last load was handed (its options), joined by
// spaces, for the tests.
std::string lastWords;

uintptr_t checkLoad(apphandle, const TagItem *tags) {
  const auto *header = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const auto length = TVModule_Tag(tags, MODTAG_HeaderLength, 0);
  return header && length >= 2 && header[0] == 'P' && (header[1] == '5' || header[1] == '6') ? MODCHECK_YES
                                                                                             : MODCHECK_NO;
}

uintptr_t load(apphandle, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  void *object = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  keepWords(lastWords, tags);
  if (!file || !table) return 0;
  // A load into a document hands a context, which the host turns into the
  // picture to fill; a picture or no target at all is used as it is.
  auto resolve = reinterpret_cast<VLMHost_NewResolveFunc>(TV_FindModuleFunc(table, VLMHOST_NewResolveData));
  if (object && resolve) object = resolve(1, MODSUB_FILTER_BITMAP, MODCMD_Load, tags);
  if (object == nullptr && TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  auto newBitmap = reinterpret_cast<NewBitmap>(TV_FindModuleFunc(table, kNewBitmap));
  auto writeRow = reinterpret_cast<WriteRow>(TV_FindModuleFunc(table, kWriteRow));
  if (!newBitmap || !writeRow) return 0;
  std::string text(TV_GetFileSizeFH(file), '\0');
  Image image;
  if ((!text.empty() && !TV_ReadFile(file, text.data(), static_cast<uint32_t>(text.size()))) || !parse(text, image))
    return 0;
  const TagItem bitmapTags[] = {
      {kColorModel, image.colour ? kRGB : kGrey}, {kXRes, image.dpi}, {kYRes, image.dpi}, {TAG_END, 0}};
  void *bitmap = newBitmap(object, image.width, image.height, image.colour ? 24 : 8, bitmapTags);
  if (!bitmap) return 0;
  std::vector<uint32_t> row(image.width);
  const uint8_t *at = image.samples.data();
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      if (image.colour) {
        row[x] = uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
        at += 3;
      } else {
        row[x] = *at++;
      }
    }
    writeRow(bitmap, 0, y, image.width, row.data());
  }
  return 1;
}

}  // namespace

TVMODULE_EXPORT const char *pnmfilter_lastwords(void) { return lastWords.c_str(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_END,
};

const ModuleFunction check[] = {
    TVMODULE_FUNCTION(MODCMD_Load, checkLoad),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("pnm")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Test bitmaps")},
    {MODINFO_Extension, TVMODULE_TEXT("pnm")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(check)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
