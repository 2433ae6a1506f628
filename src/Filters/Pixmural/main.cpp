// Pixmural: imports Mac paint images, 576 x 720 black-and-white pixels in
// PackBits rows, plain or behind a MacBinary header. It only loads.
#include <cstring>
#include <new>
#include <vector>

#include "FilterHost.h"

namespace talvenor::pixmural {

namespace {

namespace bm = talvenor::bitmap;

// Recognises and decodes the picture, then describes the module to its host through static tables.
// loadcheck() judges from the leading bytes alone, while load() finds the start of the rows
// itself, asks the host for a bitmap and fills it from the top down. For each row unpackRow()
// yields 72 packed bytes, which load() spreads into one value per pixel. The rows carry no lengths
// or index, so each must use up exactly its own bytes for the next to start in the right place.
constexpr uint32_t kWidth = 576, kHeight = 720, kRowBytes = 72;

// Unpacks one row; a run that would pass the row's end is cut there, the
// excess bytes of a literal read and dropped.
bool unpackRow(bm::FileReader &file, uint8_t *row) {
  // The count byte selects the form: 0 to 127 is a literal of count + 1 bytes, 129 to 255 repeats
  // the next byte 257 - count times, and 128 is passed over. 0xB9 is 185, so one run of 257 - 185
  // = 72 fills a whole row.
  uint32_t at = 0;
  while (at < kRowBytes) {
    uint8_t count = 0;
    if (!file.byte(count)) return false;
    if (count == 128) continue;
    if (count < 128) {
      for (uint32_t i = 0; i <= count; ++i) {
        uint8_t byte = 0;
        if (!file.byte(byte)) return false;
        if (at < kRowBytes) row[at++] = byte;
      }
    } else {
      uint8_t byte = 0;
      if (!file.byte(byte)) return false;
      const uint32_t n = std::min<uint32_t>(257u - count, kRowBytes - at);
      std::memset(row + at, byte, n);
      at += n;
    }
  }
  return true;
}

}  // namespace

uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  if (!bytes) return MODCHECK_NO;
  const TagItem *given = OS_FindTagItem(MODTAG_HeaderLength, tags);
  const uintptr_t length = given ? given->ti_Data : 256;
  // A MacBinary header starts with 0 and then the length of a name, so its first four bytes read
  // as a number far above 4 and it falls through to the type test at the end.
  if (!given || length > 4) {
    const uint32_t v = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                       static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    if (v >= 1 && v <= 4) return MODCHECK_MAYBE;
    if (v == 0) {
      // A zero version counts only if all the bytes at hand, up to 512, are zero too.
      const size_t n = std::min<uintptr_t>(length, 512);
      for (size_t i = 0; i < n; ++i)
        if (bytes[i]) return MODCHECK_NO;
      return MODCHECK_MAYBE;
    }
  }
  return length >= 130 && std::memcmp(bytes + 65, "PNTG", 4) == 0 ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !host || !OS_FindTagItem(MODTAG_Object, tags)) return 0;
  const auto newBitmap = bm::hostFunction<bm::NewBitmapFunc>(host, bm::kHostNewBitmap);
  const auto freeBitmap = bm::hostFunction<bm::FreeBitmapFunc>(host, bm::kHostFreeBitmap);
  const auto writeRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostWriteRow);
  if (!newBitmap || !writeRow) return 0;
  bool resolved = true;
  void *target = bm::callTarget(host, tags, MODCMD_Load, true, resolved);
  if (!resolved) return 0;
  void *bitmap = nullptr;
  // Captures bitmap by reference, and bitmap is declared outside the try block, so the catch can
  // release it as well.
  const auto fail = [&]() -> uintptr_t {
    if (bitmap && freeBitmap) freeBitmap(bitmap);
    return 0;
  };
  try {
    bm::FileReader input(file);
    uint8_t type[4] = {};
    const bool wrapped = input.seek(65) && input.read(type, 4) && std::memcmp(type, "PNTG", 4) == 0;
    const TagItem create[] = {
        {BMATTR_ColorModel, TVD_BITMAP_BW}, {BMATTR_XResolution, 72}, {BMATTR_YResolution, 72}, {TAG_END, 0}};
    bitmap = newBitmap(target, kWidth, kHeight, 1, create);
    if (!bitmap) return 0;
    // The rows follow a 512-byte header; the wrapper puts 128 bytes more in front. The type test
    // moved the file position, so both cases need the seek.
    if (!input.seek(wrapped ? 640 : 512)) return fail();
    std::vector<uint32_t> pixels(kWidth);
    uint8_t row[kRowBytes];
    bm::Progress progress(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0)), kHeight, 36);
    for (uint32_t y = 0; y < kHeight; ++y) {
      std::memset(row, 0, sizeof row);
      if (!unpackRow(input, row)) return fail();
      // The leftmost pixel is the highest bit: x = 10 takes row[1] >> 5 & 1.
      for (uint32_t x = 0; x < kWidth; ++x) pixels[x] = row[x / 8] >> (7 - x % 8) & 1;
      writeRow(bitmap, 0, y, kWidth, pixels.data());
      if (!progress.row(y + 1)) return fail();
    }
    return reinterpret_cast<uintptr_t>(bitmap);
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "Pixmural: out of memory while loading\n");
    return fail();
  }
}

}  // namespace talvenor::pixmural

namespace pixmural = talvenor::pixmural;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("Pixmural")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0b")},
    {APPATTR_Date, TVMODULE_TEXT("9/17/97")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {RSRCINIT_OwnFile, 0},
    {TAG_END, 0},
};

namespace {
[[maybe_unused]] const char kVersion[] = "$VER: Pixmural 1.0b (17.9.97)";
// The closing nullptr marks the end, as the list carries no count.
const char *const kExtensions[] = {"MPT", "MAC", nullptr};
const char *const kMimeTypes[] = {"image/pixmural", nullptr};
}  // namespace

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, pixmural::load),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

// Uses the same command as cmd; mi keeps the two apart as functions and check functions.
const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, pixmural::loadcheck),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("Pixmural")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("Pixmural")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('P', 'N', 'T', 'G')},
    {MODINFO_Extension, TVMODULE_TEXT("MPT")},
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
