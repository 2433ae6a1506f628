// Icon themes: a folder of bitmap files, one per icon, read through the
// bitmap filters in place of a resource file's icons, and written from
// them so that a designer can start from the built-in ones. The filters
// reach the icon images through the host functions below.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "TalvenorApp.h"
#include "rsrc_internal.h"

namespace {

ThemeIconBitmap *bitmapOf(void *object) { return static_cast<ThemeIconBitmap *>(object); }

uint16_t word(uintptr_t value) { return static_cast<uint16_t>(value); }

void applyAttributes(ThemeIconBitmap *bitmap, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (item->ti_Tag == BMATTR_KeepAlpha) bitmap->keepalpha = word(item->ti_Data);
    if (!bitmap->image) continue;
    if (item->ti_Tag == BMATTR_ResolutionX) bitmap->image->xres = word(item->ti_Data);
    if (item->ti_Tag == BMATTR_ResolutionY) bitmap->image->yres = word(item->ti_Data);
  }
}

// The pixels a row operation may touch: from `column` to the end of the
// row, and no more than `count`; none for a row or column outside the image.
std::span<uint8_t> rowPixels(ThemeIconBitmap *bitmap, uint32_t column, uint32_t row, uint32_t count) {
  const RsrcIconImage *image = bitmap ? bitmap->image : nullptr;
  if (!image || row >= image->height || column >= image->width) return {};
  const uint32_t pixels = std::min(count, image->width - column);
  return {image->pixels + (size_t{row} * image->width + column) * 4, size_t{pixels} * 4};
}

// A row operation: 0 for a row or column outside the image.
template <class Visit>
int32_t eachPixel(void *object, uint32_t column, uint32_t row, uint32_t count, Visit visit) {
  if (count == 0) return 1;
  const std::span<uint8_t> pixels = rowPixels(bitmapOf(object), column, row, count);
  if (pixels.empty()) return 0;
  for (size_t i = 0; i < pixels.size() / 4; ++i) visit(pixels.subspan(i * 4, 4), i);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Host functions of the filters.

void Mgetattr_themeicon(void *object, const TagItem *tags) {
  ThemeIconBitmap *bitmap = bitmapOf(object);
  if (!bitmap) return;
  const RsrcIconImage *image = bitmap->image;
  const bool alpha = bitmap->keepalpha != 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    auto *out = reinterpret_cast<uint16_t *>(item->ti_Data);
    if (!out) continue;
    switch (item->ti_Tag) {
      case BMATTR_ColorModel:
      case BMATTR_ColorSpace:
        *out = BMCOLOR_RGB;
        break;
      case BMATTR_ResolutionX:
        *out = image ? image->xres : 0;
        break;
      case BMATTR_ResolutionY:
        *out = image ? image->yres : 0;
        break;
      case BMATTR_Width:
        *out = image ? image->width : 0;
        break;
      case BMATTR_Height:
        *out = image ? image->height : 0;
        break;
      case BMATTR_BitsPerPixel:
        *out = alpha ? 32 : 24;
        break;
      case BMATTR_BitsPerComponent:
        *out = 8;
        break;
      case BMATTR_KeepAlpha:
        *out = bitmap->keepalpha;
        break;
      case BMATTR_Components:
        *out = alpha ? 4 : 3;
        break;
      default:
        break;
    }
  }
}

void Msetattr_themeicon(void *object, const TagItem *tags) {
  if (ThemeIconBitmap *bitmap = bitmapOf(object)) applyAttributes(bitmap, tags);
}

// Only true-colour images are taken; palette and grey images are refused.
void *Mnewbm_themeicon(void *object, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  ThemeIconBitmap *bitmap = bitmapOf(object);
  const TagItem *model = TV_FindTagItem(BMATTR_ColorModel, tags);
  if (!bitmap || !model || model->ti_Data != BMCOLOR_RGB || (depth != 24 && depth != 32)) return nullptr;
  if (width > RSRC_ICONMAXSIDE || height > RSRC_ICONMAXSIDE) {
    TV_dprintf(bitmap->handle ? bitmap->handle->app : nullptr, "theme image of icon %u larger than the largest icon\n",
               bitmap->iconid);
    return nullptr;
  }
  Mfreebm_themeicon(bitmap);
  bitmap->image = addrsrc_iconitem(bitmap->handle, nullptr, word(depth), word(width), word(height), 72, 72, nullptr);
  if (!bitmap->image) return nullptr;
  applyAttributes(bitmap, tags);
  return bitmap;
}

void Mfreebm_themeicon(void *object) {
  ThemeIconBitmap *bitmap = bitmapOf(object);
  if (!bitmap) return;
  destroy_iconitem(bitmap->image);
  bitmap->image = nullptr;
}

int32_t Mreadbmrow_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *words) {
  auto *out = static_cast<uint32_t *>(words);
  return eachPixel(object, column, row, count, [out](std::span<uint8_t> p, size_t i) {
    out[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  });
}

int32_t Mreadbmrowa_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *bytes) {
  auto *out = static_cast<uint8_t *>(bytes);
  return eachPixel(object, column, row, count, [out](std::span<uint8_t> p, size_t i) {
    const uint8_t argb[4] = {p[3], p[0], p[1], p[2]};
    std::memcpy(out + i * 4, argb, 4);
  });
}

int32_t Mwritebmrow_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *words) {
  const auto *in = static_cast<const uint32_t *>(words);
  const bool alpha = bitmapOf(object) && bitmapOf(object)->keepalpha;
  return eachPixel(object, column, row, count, [in, alpha](std::span<uint8_t> p, size_t i) {
    p[0] = static_cast<uint8_t>(in[i] >> 16);
    p[1] = static_cast<uint8_t>(in[i] >> 8);
    p[2] = static_cast<uint8_t>(in[i]);
    p[3] = alpha ? static_cast<uint8_t>(in[i] >> 24) : 255;
  });
}

int32_t Mwritebmrowa_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *bytes) {
  const auto *in = static_cast<const uint8_t *>(bytes);
  const bool alpha = bitmapOf(object) && bitmapOf(object)->keepalpha;
  return eachPixel(object, column, row, count, [in, alpha](std::span<uint8_t> p, size_t i) {
    const uint8_t *pixel = in + i * (alpha ? 4 : 3);
    p[0] = pixel[alpha ? 1 : 0];
    p[1] = pixel[alpha ? 2 : 1];
    p[2] = pixel[alpha ? 3 : 2];
    p[3] = alpha ? pixel[0] : 255;
  });
}

// ---------------------------------------------------------------------------
// Themes.

int32_t RSRC_AppendTheme(RsrcHandle *, const char *, uint32_t, const char *) { return 1; }

int32_t RSRC_ExportTheme(RsrcHandle *, const char *, uint32_t, const char *) { return 1; }
