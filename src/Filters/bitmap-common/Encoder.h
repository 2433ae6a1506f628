/* Encoder.h: what the save-only picture encoders share: the image they
 * are handed, read through the table of the call (attributes, id 16; rows
 * in the packed form, id 89), and the QUALITY word of the call. */
#ifndef TALVENOR_BITMAP_ENCODER_H
#define TALVENOR_BITMAP_ENCODER_H

#include <strings.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TalvenorModule.h"
#include "TalvenorDisp.h"

namespace talvenor::bitmap {

struct EncoderImage {
  void *object = nullptr;
  TVD_BitmapRowAFunc readRow = nullptr;
  uint16_t model = 0, width = 0, height = 0, bits = 8, channels = 0, alpha = 0, bytesPerPixel = 0;
  uint16_t xres = 72, yres = 72;
  int quality = 75;
  FileHandle *file = nullptr;

  // Reads the call's image; false when something it needs is missing or
  // is not 8 bits a channel.
  bool open(const TagItem *tags) {
    const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
    object = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
    file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
    if (!table || !object || !file) return false;
    using AttrFunc = int32_t (*)(void *, const TagItem *);
    const auto getAttr = reinterpret_cast<AttrFunc>(TV_FindModuleFunc(table, TVD_BMFUNC_GETATTR));
    readRow = reinterpret_cast<TVD_BitmapRowAFunc>(TV_FindModuleFunc(table, TVD_BMFUNC_READROWA));
    if (!getAttr || !readRow) return false;
    const TagItem ask[] = {
        {BMATTR_ColorModel, reinterpret_cast<uintptr_t>(&model)},
        {BMATTR_Width, reinterpret_cast<uintptr_t>(&width)},
        {BMATTR_Height, reinterpret_cast<uintptr_t>(&height)},
        {BMATTR_BitsPerChannel, reinterpret_cast<uintptr_t>(&bits)},
        {BMATTR_Alpha, reinterpret_cast<uintptr_t>(&alpha)},
        {BMATTR_BytesPerPixel, reinterpret_cast<uintptr_t>(&bytesPerPixel)},
        {BMATTR_XResolution, reinterpret_cast<uintptr_t>(&xres)},
        {BMATTR_YResolution, reinterpret_cast<uintptr_t>(&yres)},
        {TAG_END, 0},
    };
    if (!getAttr(object, ask)) return false;
    channels = model == TVD_BITMAP_RGB ? 3 : model == TVD_BITMAP_CMYK ? 4 : 1;
    if (!width || !height || bits != 8 || bytesPerPixel != channels + (alpha ? 1 : 0)) return false;
    const auto count = static_cast<int>(TVModule_Tag(tags, TAG_USER + 0x1E, 0));
    const auto *words = reinterpret_cast<const char *const *>(TVModule_Tag(tags, TAG_USER + 0x1F, 0));
    for (int i = 1; words && i + 1 < count; ++i) {
      if (strcasecmp(words[i], "QUALITY") != 0) continue;
      int value = 0;
      const char *text = words[i + 1];
      if (std::from_chars(text, text + std::strlen(text), value).ec == std::errc()) quality = value;
    }
    if (quality < 1) quality = 1;
    if (quality > 100) quality = 100;
    return true;
  }

  // Row y in the packed form: alpha first when there is one.
  bool row(uint32_t y, std::vector<uint8_t> &bytes) {
    bytes.resize(size_t{width} * bytesPerPixel);
    return readRow(static_cast<TVD_Bitmap *>(object), 0, y, width, bytes.data()) != 0;
  }
};

namespace detail {

// Pixels of C colour samples after an alpha byte.
template <unsigned C>
void afterAlpha(const uint8_t *row, uint8_t *samples, size_t width, bool invert) {
  const uint8_t flip = invert ? 0xFF : 0;
  for (size_t x = 0; x < width; ++x, row += C + 1, samples += C)
    for (unsigned c = 0; c < C; ++c) samples[c] = static_cast<uint8_t>(row[1 + c] ^ flip);
}

}  // namespace detail

// The colour samples of a packed row, `channels` a pixel, without the
// alpha byte that leads each pixel when there is one, and each 255 less
// itself when `invert` asks it. Whole rows at a time: a picture's rows pass
// here on their way to every encoder.
inline void colourSamples(const uint8_t *row, uint8_t *samples, size_t width, unsigned channels, bool alpha,
                          bool invert) {
  if (!alpha) {
    const size_t count = width * channels;
    if (!invert) {
      std::memcpy(samples, row, count);
      return;
    }
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint8_t>(255 - row[i]);
    return;
  }
  switch (channels) {
    case 1: return detail::afterAlpha<1>(row, samples, width, invert);
    case 3: return detail::afterAlpha<3>(row, samples, width, invert);
    case 4: return detail::afterAlpha<4>(row, samples, width, invert);
    default: {
      const uint8_t flip = invert ? 0xFF : 0;
      for (size_t x = 0; x < width; ++x)
        for (size_t c = 0; c < channels; ++c)
          samples[x * channels + c] = static_cast<uint8_t>(row[x * (channels + 1) + 1 + c] ^ flip);
    }
  }
}

}  // namespace talvenor::bitmap

/* The module frame of an encoder: save-only, no resource file of its own,
 * its `save` and `savecheck` defined before. */
#define TALVENOR_ENCODER_MODULE(name, display, extension)                                                         \
  const TagItem modtags[] = {                                                                                     \
      {APPATTR_Name, TVMODULE_TEXT(name)},                                                                        \
      {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},                                                               \
      {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},                                                \
      {APPATTR_Version, TVMODULE_TEXT("1.0")},                                                                    \
      {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},                                       \
      {RSRCINIT_OwnFile, 0},                                                                                      \
      {TAG_END, 0},                                                                                               \
  };                                                                                                              \
  void cleanup(void) {}                                                                                           \
  const ModuleFunction cmd[] = {TVMODULE_FUNCTION(MODCMD_Save, save), TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup), \
                                TVMODULE_END};                                                                    \
  const ModuleFunction checkcmd[] = {TVMODULE_FUNCTION(MODCMD_Save, savecheck), TVMODULE_END};                    \
  const TagItem mi[] = {                                                                                          \
      {MODINFO_Type, MODTYPE_FILTER},                                                                             \
      {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},                                                                   \
      {MODINFO_Name, TVMODULE_TEXT(name)},                                                                        \
      {MODINFO_DisplayName, TVMODULE_TEXT(display)},                                                              \
      {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},                                                               \
      {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},                                                \
      {MODINFO_Functions, TVMODULE_LIST(cmd)},                                                                    \
      {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},                                                          \
      {MODINFO_Extension, TVMODULE_TEXT(extension)},                                                              \
      {TAG_END, 0},                                                                                               \
  };                                                                                                              \
  TVMODULE_NEWINIT

#endif
