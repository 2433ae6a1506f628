// A bitmap filter for the icon-theme tests: it reads and writes the small
// file form of themefilter.h through the host's bitmap functions, as every
// bitmap filter does.
#include <array>
#include <cstring>
#include <vector>

#include "TalvenorModule.h"
#include "themefilter.h"

namespace {

using Header = std::array<uint8_t, THEMEFILE_HEADER>;

// The shift is done in int, so the bytes 0x01 0x2C give 256 + 44 = 300, whatever the byte order of
// the machine.
uint16_t get16(const uint8_t *bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// The inverse of get16: 300 is stored as 0x01, then 0x2C. The second cast keeps the low eight bits
// by itself, so no mask is needed.
void put16(uint8_t *bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}

// Looks a host function up by its identifier in the table that came with the tags and casts it to
// the type the caller names. The compiler cannot tell whether Function fits id, so each call has
// to pair them correctly. Without a table the answer is null, which load and save test before they
// call anything.
template <class Function>
Function host(const TagItem *tags, uint32_t id) {
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  return table ? reinterpret_cast<Function>(TV_FindModuleFunc(table, id)) : nullptr;
}

// Reads from the current file position, so load must have taken the header first. A short read or
// a refused row stops it at once; the half-filled bitmap is left to load, which frees it.
bool readRows(FileHandle *file, void *bitmap, uint16_t width, uint16_t height, TV_HostBitmapRowFunc writeRow) {
  std::vector<uint8_t> bytes(size_t{width} * 4);
  std::vector<uint32_t> words(width);
  for (uint16_t y = 0; y < height; ++y) {
    if (!TV_ReadFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()))) return false;
    for (uint16_t x = 0; x < width; ++x)
      words[x] = uint32_t{bytes[x * 4]} << 24 | uint32_t{bytes[x * 4 + 1]} << 16 | uint32_t{bytes[x * 4 + 2]} << 8 |
                 bytes[x * 4 + 3];
    if (!writeRow(bitmap, 0, y, width, words.data())) return false;
  }
  return true;
}

// Answers the new bitmap as an integer, or 0 on failure, and leaves no bitmap behind when it
// fails.
uintptr_t load(apphandle, const TagItem *tags) {
  void *bitmap = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  auto newBitmap = host<TV_HostNewBitmapFunc>(tags, HOSTFUNC_NewBitmap);
  auto freeBitmap = host<TV_HostFreeBitmapFunc>(tags, HOSTFUNC_FreeBitmap);
  auto writeRow = host<TV_HostBitmapRowFunc>(tags, HOSTFUNC_WriteBitmapRow);
  Header header;
  // The read stands last in the chain, so the file position does not move when a host function is
  // missing.
  if (!file || !newBitmap || !freeBitmap || !writeRow || !TV_ReadFile(file, header.data(), THEMEFILE_HEADER)) return 0;
  // Bytes 0 to 3 hold the magic, which checkload compares; the numbers start at offset 4.
  const uint16_t width = get16(&header[4]), height = get16(&header[6]), resolution = get16(&header[10]);
  // The file stores one resolution, so both axes are given the same value.
  const TagItem attributes[] = {{BMATTR_ColorModel, BMCOLOR_RGB},
                                {BMATTR_ResolutionX, resolution},
                                {BMATTR_ResolutionY, resolution},
                                {BMATTR_KeepAlpha, header[9]},
                                {TAG_END, 0}};
  void *made = newBitmap(bitmap, width, height, header[8], attributes);
  if (!made) return 0;
  // The bitmap belongs to this function until it is returned, so a failure here has to release it.
  if (!readRows(file, made, width, height, writeRow)) {
    freeBitmap(made);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(made);
}

// Answers 1 when the header and all rows are written, else 0. A failure part of the way through
// leaves the rows already written in the file.
uintptr_t save(apphandle, const TagItem *tags) {
  void *bitmap = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  auto getAttr = host<TV_HostBitmapAttrFunc>(tags, HOSTFUNC_GetBitmapAttr);
  auto readRow = host<TV_HostBitmapRowFunc>(tags, HOSTFUNC_ReadBitmapRow);
  if (!file || !getAttr || !readRow) return 0;
  // The host stores through the addresses in the tag list below; an attribute it leaves unwritten
  // goes into the file as 0.
  uint16_t width = 0, height = 0, bits = 0, alpha = 0, resolution = 0;
  const TagItem asked[] = {{BMATTR_Width, reinterpret_cast<uintptr_t>(&width)},
                           {BMATTR_Height, reinterpret_cast<uintptr_t>(&height)},
                           {BMATTR_BitsPerPixel, reinterpret_cast<uintptr_t>(&bits)},
                           {BMATTR_KeepAlpha, reinterpret_cast<uintptr_t>(&alpha)},
                           {BMATTR_ResolutionX, reinterpret_cast<uintptr_t>(&resolution)},
                           {TAG_END, 0}};
  getAttr(bitmap, asked);
  // The initialiser sets the eight bytes after the magic to 0; the lines below fill them at the
  // offsets load reads.
  Header header = {'T', 'V', 'B', 'M'};
  put16(&header[4], width);
  put16(&header[6], height);
  header[8] = static_cast<uint8_t>(bits);
  header[9] = static_cast<uint8_t>(alpha);
  put16(&header[10], resolution);
  if (!TV_WriteFile(file, header.data(), THEMEFILE_HEADER)) return 0;
  std::vector<uint32_t> words(width);
  std::vector<uint8_t> bytes(size_t{width} * 4);
  for (uint16_t y = 0; y < height; ++y) {
    if (!readRow(bitmap, 0, y, width, words.data())) return 0;
    // The shift falls from 24 to 0, so the word 0x80FF0010 is written as 80 FF 00 10, the order
    // readRows puts together again.
    for (uint16_t x = 0; x < width; ++x)
      for (int b = 0; b < 4; ++b) bytes[x * 4 + b] = static_cast<uint8_t>(words[x] >> (24 - 8 * b));
    if (!TV_WriteFile(file, bytes.data(), static_cast<uint32_t>(bytes.size()))) return 0;
  }
  return 1;
}

// Decides from the first bytes of a file, without reading the file itself.
uintptr_t checkload(apphandle, const TagItem *tags) {
  const auto *header = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 0);
  // The length is tested before the magic, so a header shorter than the fixed twelve bytes is
  // answered with no and not compared.
  return header && length >= THEMEFILE_HEADER && std::memcmp(header, THEMEFILE_MAGIC, 4) == 0 ? MODCHECK_YES
                                                                                              : MODCHECK_NO;
}

// Only loading has a check; the table is closed by its end entry, as cmd is.
const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, checkload),
    TVMODULE_END,
};

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_FUNCTION(MODCMD_Save, save),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT(THEMEFILTER_NAME)},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_ColorModels, BMCOLOR_RGB},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
