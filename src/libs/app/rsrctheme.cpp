// Icon themes: a folder of bitmap files, one per icon, read through the
// bitmap filters in place of a resource file's icons, and written from
// them so that a designer can start from the built-in ones. The filters
// reach the icon images through the host functions below.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "rsrc_internal.h"

namespace rsrc = talvenor::app::rsrc;

namespace {

// Carries icon images between a resource handle and the bitmap filter modules, one ThemeIconBitmap
// at a time. On load, a scan of the theme folder picks out files by icon id, and the filter has to
// make the image through Mnewbm_themeicon and fill it through the row writers before it replaces
// the icon's images. On export, a copy of an icon's image is put in the bitmap first and the
// filter is asked to save it. Images hold R, G, B, A bytes while the filters exchange alpha first.
// The bitmap owns its image until replaceIcon takes it.
ThemeIconBitmap *bitmapOf(void *object) { return static_cast<ThemeIconBitmap *>(object); }

// Keeps the low 16 bits only, so 0x10001 becomes 1; a value whose range matters must be checked
// before it comes here.
uint16_t word(uintptr_t value) { return static_cast<uint16_t>(value); }

void applyAttributes(ThemeIconBitmap *bitmap, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (item->ti_Tag == BMATTR_KeepAlpha) bitmap->keepalpha = word(item->ti_Data);
    // The alpha flag lives in the bitmap and is kept even without an image, but a resolution has
    // nowhere to go until one exists. That is why Mnewbm_themeicon applies its tags after making
    // the image.
    if (!bitmap->image) continue;
    if (item->ti_Tag == BMATTR_ResolutionX) bitmap->image->xres = word(item->ti_Data);
    if (item->ti_Tag == BMATTR_ResolutionY) bitmap->image->yres = word(item->ti_Data);
  }
}

// The pixels a row operation may touch: from `column` to the end of the
// row, and no more than `count`; none for a row or column outside the image.
std::span<uint8_t> rowPixels(ThemeIconBitmap *bitmap, uint32_t column, uint32_t row, uint32_t count) {
  const RsrcIconImage *image = bitmap ? bitmap->image : nullptr;
  // The column test must precede the subtraction below, which is unsigned and would wrap for a
  // column past the width.
  if (!image || row >= image->height || column >= image->width) return {};
  // With a width of 32, column 30 and count 10, two pixels are left.
  const uint32_t pixels = std::min(count, image->width - column);
  // Four bytes a pixel, rows without padding: width 32, row 2, column 5 starts at byte (2 * 32 +
  // 5) * 4 = 276.
  return {image->pixels + (size_t{row} * image->width + column) * 4, size_t{pixels} * 4};
}

// A row operation: 0 for a row or column outside the image.
template <class Visit>
int32_t eachPixel(void *object, uint32_t column, uint32_t row, uint32_t count, Visit visit) {
  // An empty request succeeds wherever it points. It has to be answered first, because rowPixels
  // would give an empty span and the call would report failure.
  if (count == 0) return 1;
  const std::span<uint8_t> pixels = rowPixels(bitmapOf(object), column, row, count);
  if (pixels.empty()) return 0;
  // The index handed to visit counts from 0 at the starting column, so the caller's buffer begins
  // with that pixel and not with the row's first. A row cut short at the image's edge still
  // answers 1.
  for (size_t i = 0; i < pixels.size() / 4; ++i) visit(pixels.subspan(i * 4, 4), i);
  return 1;
}

// The value of an attribute the filters read; nothing for one unknown.
std::optional<uint16_t> attributeOf(const ThemeIconBitmap &bitmap, uint32_t tag) {
  const RsrcIconImage *image = bitmap.image;
  const bool alpha = bitmap.keepalpha != 0;
  switch (tag) {
    case BMATTR_ColorModel:
    case BMATTR_ColorSpace: return BMCOLOR_RGB;
    case BMATTR_ResolutionX: return image ? image->xres : 0;
    case BMATTR_ResolutionY: return image ? image->yres : 0;
    case BMATTR_Width: return image ? image->width : 0;
    case BMATTR_Height: return image ? image->height : 0;
    // Follows the bitmap's alpha flag, not the depth the image was made with.
    case BMATTR_BitsPerPixel: return alpha ? 32 : 24;
    case BMATTR_BitsPerComponent: return 8;
    case BMATTR_KeepAlpha: return bitmap.keepalpha;
    case BMATTR_Components: return alpha ? 4 : 3;
    default: return std::nullopt;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Host functions of the filters.

void Mgetattr_themeicon(void *object, const TagItem *tags) {
  ThemeIconBitmap *bitmap = bitmapOf(object);
  if (!bitmap) return;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    // For a query the tag's data is the address of a 16-bit variable to fill in. An unknown
    // attribute leaves that variable as it was.
    auto *out = reinterpret_cast<uint16_t *>(item->ti_Data);
    if (!out) continue;
    if (auto value = attributeOf(*bitmap, item->ti_Tag)) *out = *value;
  }
}

void Msetattr_themeicon(void *object, const TagItem *tags) {
  if (ThemeIconBitmap *bitmap = bitmapOf(object)) applyAttributes(bitmap, tags);
}

// Only true-colour images are taken; palette and grey images are refused.
void *Mnewbm_themeicon(void *object, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  ThemeIconBitmap *bitmap = bitmapOf(object);
  const bool trueColour = talvenor::app::tagData(tags, BMATTR_ColorModel) == BMCOLOR_RGB;
  if (!bitmap || !trueColour || (depth != 24 && depth != 32)) return nullptr;
  // Checked while the sizes are still 32 bits wide, before word() narrows them below.
  if (width > RSRC_ICONMAXSIDE || height > RSRC_ICONMAXSIDE) {
    TV_dprintf(bitmap->handle ? bitmap->handle->app : nullptr, "theme image of icon %u larger than the largest icon\n",
               bitmap->iconid);
    return nullptr;
  }
  // A filter may ask for a bitmap twice; the earlier image is released here so that it does not
  // leak. Requests refused above leave it in place.
  Mfreebm_themeicon(bitmap);
  // Starts at a resolution of 72 by 72, which resolution tags can then override. The image reaches
  // an icon's list only later, in replaceIcon.
  bitmap->image = addrsrc_iconitem(bitmap->handle, nullptr, word(depth), word(width), word(height), 72, 72, nullptr);
  if (!bitmap->image) return nullptr;
  applyAttributes(bitmap, tags);
  return bitmap;
}

void Mfreebm_themeicon(void *object) {
  ThemeIconBitmap *bitmap = bitmapOf(object);
  if (!bitmap) return;
  destroy_iconitem(bitmap->image);
  // Cleared so that a later free cannot release the same image again and loadThemeImage can tell
  // that none is left.
  bitmap->image = nullptr;
}

int32_t Mreadbmrow_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *words) {
  auto *out = static_cast<uint32_t *>(words);
  return eachPixel(object, column, row, count, [out](std::span<uint8_t> p, size_t i) {
    // Red 0x11, green 0x22, blue 0x33 and alpha 0xFF give 0xFF112233. Alpha is included whatever
    // keepalpha says.
    out[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  });
}

int32_t Mreadbmrowa_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *bytes) {
  auto *out = static_cast<uint8_t *>(bytes);
  return eachPixel(object, column, row, count, [out](std::span<uint8_t> p, size_t i) {
    // Stored byte by byte, so the order is A, R, G, B on any processor. Each pixel takes four
    // bytes here, while the matching writer reads three when alpha is off.
    const uint8_t argb[4] = {p[3], p[0], p[1], p[2]};
    std::memcpy(out + i * 4, argb, 4);
  });
}

int32_t Mwritebmrow_themeicon(void *object, uint32_t column, uint32_t row, uint32_t count, void *words) {
  const auto *in = static_cast<const uint32_t *>(words);
  // The flag is read before rowPixels gets to check the object, so a null one has to be caught
  // here.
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
    // Pixel 2 starts at byte 8 with alpha and at byte 6 without. With alpha the first byte is the
    // alpha value, which moves each colour one byte along.
    const uint8_t *pixel = in + i * (alpha ? 4 : 3);
    p[0] = pixel[alpha ? 1 : 0];
    p[1] = pixel[alpha ? 2 : 1];
    p[2] = pixel[alpha ? 3 : 2];
    p[3] = alpha ? pixel[0] : 255;
  });
}

// ---------------------------------------------------------------------------
// Themes.

const ModuleFunction themeiconmodfunctbl[] = {
    {HOSTFUNC_GetBitmapAttr, reinterpret_cast<const void *>(Mgetattr_themeicon)},
    {HOSTFUNC_SetBitmapAttr, reinterpret_cast<const void *>(Msetattr_themeicon)},
    {HOSTFUNC_NewBitmap, reinterpret_cast<const void *>(Mnewbm_themeicon)},
    {HOSTFUNC_FreeBitmap, reinterpret_cast<const void *>(Mfreebm_themeicon)},
    {HOSTFUNC_ReadBitmapRow, reinterpret_cast<const void *>(Mreadbmrow_themeicon)},
    {HOSTFUNC_ReadBitmapRowA, reinterpret_cast<const void *>(Mreadbmrowa_themeicon)},
    {HOSTFUNC_WriteBitmapRow, reinterpret_cast<const void *>(Mwritebmrow_themeicon)},
    {HOSTFUNC_WriteBitmapRowA, reinterpret_cast<const void *>(Mwritebmrowa_themeicon)},
    {0, nullptr},
};

namespace {

// Names the filter both when the module is opened and in the save tags; the ".png" ending in
// RSRC_ExportTheme is written separately and must agree with it.
constexpr char kExportFilter[] = "PNG";

struct CloseModules {
  void operator()(List *modules) const { TV_CloseModule(modules); }
};
using ModuleList = std::unique_ptr<List, CloseModules>;

struct ThemePaths {
  std::string folder;  // the resource file's folder, with its '/'
  std::string base;    // the file's name without its extension
};

// A '.' that begins the name starts no extension.
ThemePaths themePaths(std::string_view path) {
  const auto [folder, name] = rsrc::splitPath(path);
  const size_t dot = name.rfind('.');
  // "app.v2.rsrc" gives the base "app.v2", since only the last dot counts; ".app" stays whole.
  return {std::string(folder), std::string(dot != std::string_view::npos && dot > 0 ? name.substr(0, dot) : name)};
}

bool isFolder(apphandle app, const std::string &path) {
  FileInfo info{};
  return TV_GetExFileInfo(app, path.c_str(), &info) && info.kind == FILEINFO_FOLDER;
}

// The icon id of a theme file named base_<digits>..., or none.
std::optional<uint32_t> themeIconId(std::string_view name, std::string_view base) {
  // Room for the '_' and at least one more character, which also keeps the index name[base.size()]
  // within the name.
  if (name.size() < base.size() + 2 ||
      TV_strnicmp(name.data(), std::string(base).c_str(), static_cast<int32_t>(base.size())) != 0 ||
      name[base.size()] != '_')
    return std::nullopt;
  std::string_view digits = name.substr(base.size() + 1);
  // When digits run to the end the search finds nothing and returns npos, which the minimum turns
  // into the full length. With base "app", "app_128.png" leaves "128".
  digits = digits.substr(0, std::min(digits.find_first_not_of("0123456789"), digits.size()));
  if (digits.empty()) return std::nullopt;
  uint32_t id = 0;
  // Stops at 0x10000, one above the largest 16-bit id, so a long run of digits cannot overflow and
  // the caller can still see it is out of range: 70000 gives 65536.
  for (char c : digits) id = std::min<uint32_t>(id * 10 + static_cast<uint32_t>(c - '0'), 0x10000);
  return id;
}

// The theme image becomes the icon's only image.
void replaceIcon(RsrcHandle *handle, uint16_t id, RsrcIconImage *image) {
  // The image is owned from here on, whether it is added or destroyed. When two files carry the
  // same id, the one scanned later wins.
  RsrcIcon *icon = addrsrc_icon(handle, id);
  if (!icon) {
    destroy_iconitem(image);
    return;
  }
  while (auto *old = static_cast<RsrcIconImage *>(TV_RemoveNodeHead(icon->images))) destroy_iconitem(old);
  TV_AddNodeTail(icon->images, image);
}

void loadThemeImage(RsrcHandle *handle, List *filters, uint16_t id, const std::string &file) {
  ThemeIconBitmap bitmap = {handle, id, 0, nullptr};
  const TagItem tags[] = {{MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(themeiconmodfunctbl)},
                          {MODTAG_FileName, reinterpret_cast<uintptr_t>(file.c_str())},
                          {MODTAG_Progress, 0},
                          {MODTAG_NoInteraction, 1},
                          {TAG_END, 0}};
  const uintptr_t loaded = TV_DoModuleA(filters, MODCMD_Load, MODSUB_FILTER_BITMAP, &bitmap, tags);
  // Both are needed: a filter can report success without having made an image.
  if (loaded && bitmap.image) {
    // Taking the pointer out of the bitmap leaves a single owner when replaceIcon receives it.
    replaceIcon(handle, id, std::exchange(bitmap.image, nullptr));
    return;
  }
  TV_dprintf(handle->app, "theme image %s not read\n", file.c_str());
  Mfreebm_themeicon(&bitmap);
}

// A filter is handed a copy of the image, so that whatever it frees is its own.
void saveThemeImage(RsrcHandle *handle, List *filter, const RsrcIcon &icon, const std::string &file) {
  // Only the last image of the list is exported. The list must not be empty, which
  // RSRC_ExportTheme checks before calling.
  const auto *image = static_cast<RsrcIconImage *>(TV_LastNode(icon.images));
  ThemeIconBitmap bitmap = {handle, icon.id, 1,
                            addrsrc_iconitem(handle, nullptr, image->depth, image->width, image->height, image->xres,
                                             image->yres, image->pixels)};
  if (!bitmap.image) return;
  const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(kExportFilter)},
                          {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(themeiconmodfunctbl)},
                          {MODTAG_FileName, reinterpret_cast<uintptr_t>(file.c_str())},
                          {MODTAG_Progress, 0},
                          {MODTAG_NoInteraction, 1},
                          {TAG_END, 0}};
  TV_DoModuleA(filter, MODCMD_Save, MODSUB_FILTER_BITMAP, &bitmap, tags);
  // Releases the copy if the filter has not already done so through the host function, which would
  // have left the pointer null.
  Mfreebm_themeicon(&bitmap);
}

}  // namespace

int32_t RSRC_AppendTheme(RsrcHandle *handle, const char *path, uint32_t, const char *theme) {
  if (!handle || !path || !theme || !*theme) return 1;
  apphandle app = handle->app;
  const ThemePaths paths = themePaths(path);
  std::string folder = paths.folder + theme;
  // For "Res/app.rsrc" and theme "Dark", "Res/Dark" is tried first and "Res/Locale/Dark" is the
  // fallback.
  if (!isFolder(app, folder)) folder = paths.folder + "Locale/" + theme;
  OSDirScan *scan = TV_BeginExamine(app, folder.c_str());
  if (!scan) return 1;
  // Theme images are added to the file's icons.
  rsrc::readAll(handle);
  ModuleList filters;
  while (const FileInfo *info = TV_ExamineNextFile(scan)) {
    if (info->kind != FILEINFO_FILE) continue;
    const auto id = themeIconId(info->name, paths.base);
    if (!id) continue;
    const std::string file = folder + "/" + info->name;
    // Must come before the cast below, which would turn 65536 into icon 0.
    if (*id > 0xFFFF) {
      TV_dprintf(app, "theme image %s: icon id out of range\n", file.c_str());
      continue;
    }
    // Opened at the first matching file, so a folder without theme images loads no module.
    if (!filters) filters.reset(TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, TAG_END));
    if (filters) loadThemeImage(handle, filters.get(), static_cast<uint16_t>(*id), file);
  }
  TV_EndExamine(scan);
  return 1;
}

int32_t RSRC_ExportTheme(RsrcHandle *handle, const char *path, uint32_t, const char *theme) {
  rsrc::readAll(handle);
  if (!handle || !path || !theme || !*theme) return 1;
  apphandle app = handle->app;
  const ThemePaths paths = themePaths(path);
  // Written under Locale only, whereas RSRC_AppendTheme prefers a folder of the same name beside
  // the resource file; such a folder hides the exported one.
  const std::string folder = paths.folder + "Locale/" + theme;
  TV_CreateFolder(app, folder.c_str());
  ModuleList filter;
  bool tried = false;
  for (void *node = TV_FirstNode(handle->icons); node; node = TV_NextNode(node)) {
    const auto *icon = static_cast<RsrcIcon *>(node);
    if (TV_IsListEmpty(icon->images)) continue;
    if (!tried) {
      // Waits for the first icon that has an image, and asks for the one named filter, where
      // loading opens the bitmap filters without a name.
      filter.reset(TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, kExportFilter, TAG_END));
      tried = true;
      if (!filter) TV_dprintf(app, "the %s filter is missing: theme %s is not exported\n", kExportFilter, theme);
    }
    if (!filter) break;
    char id[TV_ITOA_SIZE];
    TV_ItoA(icon->id, id);
    // Must keep the form themeIconId reads back: base "app" and id 128 give "app_128.png".
    saveThemeImage(handle, filter.get(), *icon, folder + "/" + paths.base + "_" + id + ".png");
  }
  return 1;
}
