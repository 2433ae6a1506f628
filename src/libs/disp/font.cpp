// The font catalogue: one entry per scalable face of the font folders, found
// by name with its style variants, kept sorted, uniquely named and linked to
// its family's other faces; the faces open within a limit, the default font,
// and the catalogue's start and end. Then the glyph data that outputs draw
// and measure with, their cache of rendered glyphs, and the metric queries
// of text composition.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

constexpr char kFallbackFont[] = "Helvetica";
constexpr char kSampleText[] = "123.AaBbCcDdEeFf";
constexpr uint16_t kSampleTextString = 4;  // of table 101
constexpr uint32_t kGlyphCacheBudget = 204800;
constexpr uint32_t kGlyphCacheRows = 100;
constexpr uint32_t kOpenFaceLimit = 10;

int32_t sign(int64_t difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

bool sameName(const char *a, const char *b) { return TV_stricmp(a, b) == 0; }

TVD_FontEntry *asEntry(void *node) { return static_cast<TVD_FontEntry *>(node); }

// ------------------------------------------------------------ name look-up

TVD_FontEntry *lookUp(TVD_Display &display, const char *name) {
  if (display.lastfound && sameName(display.lastfound->name, name)) return display.lastfound;
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry))
    if (sameName(entry->name, name)) return display.lastfound = entry;
  return nullptr;
}

// A style variant to try: the link, and the style bits the face it names
// still lacks.
struct Variant {
  TVD_FontEntry *TVD_FontEntry::*link;
  uint16_t lacking;
};

using E = TVD_FontEntry;
constexpr Variant kBold[] = {{&E::bold, 0}};
constexpr Variant kItalic[] = {{&E::italic, 0}};
constexpr Variant kBoldItalic[] = {{&E::bolditalic, 0}, {&E::bold, 2}, {&E::italic, 1}};
constexpr Variant kSmallCaps[] = {{&E::smallcaps, 0}};
constexpr Variant kBoldSmallCaps[] = {{&E::boldsmallcaps, 0}, {&E::bold, 4}, {&E::smallcaps, 1}};
constexpr Variant kItalicSmallCaps[] = {{&E::italicsmallcaps, 0}, {&E::italic, 4}, {&E::smallcaps, 2}};
constexpr Variant kAllThree[] = {
    {&E::bolditalicsmallcaps, 0}, {&E::bolditalic, 4}, {&E::boldsmallcaps, 2}, {&E::bold, 6},
    {&E::italicsmallcaps, 1},     {&E::italic, 5},     {&E::smallcaps, 3}};
const std::span<const Variant> kVariants[8] = {{},         kBold,          kItalic,          kBoldItalic,
                                               kSmallCaps, kBoldSmallCaps, kItalicSmallCaps, kAllThree};

// The face that gives `style` best, with the bits it leaves to synthesis.
TVD_FontEntry *withStyle(TVD_FontEntry *entry, uint16_t &style) {
  const uint16_t asked = style & 7;
  for (const Variant &variant : kVariants[asked])
    if (TVD_FontEntry *found = entry->*(variant.link)) {
      style = variant.lacking;
      return found;
    }
  style = asked;
  return entry;
}

// ------------------------------------------------------------ detaching

FT_Face &faceOf(void *node) { return *static_cast<FT_Face *>(node); }

void closeFaceNode(TVD_Display &display, void *node) {
  if (faceOf(node)) FT_Done_Face(faceOf(node));
  TV_FreeNode(node);
  --display.openfacecount;
}

void closeOpenFace(TVD_Display &display, const TVD_FontEntry *entry) {
  if (!display.openfaces) return;
  if (void *node = TV_FindNodeUserData(display.openfaces, reinterpret_cast<uintptr_t>(entry), nullptr)) {
    TV_RemoveNode(node);
    closeFaceNode(display, node);
  }
}

// A link from a live face to one about to go would outlive it.
void unlinkFrom(const TVD_Display &display, const TVD_FontEntry *gone) {
  constexpr TVD_FontEntry *TVD_FontEntry::*kLinks[] = {
      &E::bold,          &E::italic,          &E::bolditalic,         &E::smallcaps,
      &E::boldsmallcaps, &E::italicsmallcaps, &E::bolditalicsmallcaps};
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry))
    for (auto link : kLinks)
      if (entry->*link == gone) entry->*link = nullptr;
}

glyphdata *asGlyphData(void *node) { return static_cast<glyphdata *>(node); }

// The glyph data of a face that goes, which no output may keep as its
// current font: their font data goes with the face.
void destroyGlyphDataOf(TVD_Display &display, const TVD_FontEntry *entry) {
  if (display.outputs)
    for (void *node = TV_FirstNode(display.outputs); node; node = TV_NextNode(node))
      if (auto *output = static_cast<TVD_Output *>(node); output->glyphdata && output->glyphdata->entry == entry)
        output->glyphdata = nullptr;
  if (!display.glyphdata) return;
  for (void *node = TV_FirstNode(display.glyphdata); node;) {
    void *next = TV_NextNode(node);
    if (asGlyphData(node)->entry == entry) glyphdata_destroy(asGlyphData(node));
    node = next;
  }
}

// Nothing may keep an entry that leaves the catalogue: not the last
// look-up, not an open face or a glyph data (a new entry at the same
// address would take them for its own), not another face's link.
void detach(TVD_Display &display, TVD_FontEntry *entry) {
  if (display.lastfound == entry) display.lastfound = nullptr;
  closeOpenFace(display, entry);
  destroyGlyphDataOf(display, entry);
  unlinkFrom(display, entry);
  fontdata_destroy(entry->fontdata);
  entry->fontdata = nullptr;
}

// ------------------------------------------------------------ repair

// The catalogue in order, so that runs and pairs can be indexed.
std::vector<TVD_FontEntry *> entriesOf(const TVD_Display &display) {
  std::vector<TVD_FontEntry *> entries;
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry))
    entries.push_back(entry);
  return entries;
}

// Runs of neighbours whose families are equal by `same`; `visit` gets each.
template <class Same, class Visit>
void forEachRun(std::span<TVD_FontEntry *const> entries, Same same, Visit visit) {
  for (size_t first = 0; first < entries.size();) {
    size_t end = first + 1;
    while (end < entries.size() && same(entries[first]->family, entries[end]->family)) ++end;
    visit(entries.subspan(first, end - first));
    first = end;
  }
}

bool sameFamily(const char *a, const char *b) { return std::strcmp(a, b) == 0; }
bool sameFamilyAnyCase(const char *a, const char *b) { return sameName(a, b); }

const char *weightWord(int32_t weight) {
  switch (weight) {
    case 0: return "Thin";
    case 40: return "ExtraLight";
    case 50: return "Light";
    case 80: return "Regular";
    case 100: return "Medium";
    case 180: return "Demi";
    case 200: return "Bold";
    case 205: return "ExtraBold";
    case 210: return "Black";
    default: return "Normal";
  }
}

const char *slantWord(int32_t slant) { return slant == 100 ? "Italic" : slant == 110 ? "Oblique" : ""; }

std::string joined(std::string_view first, std::string_view second) {
  std::string text(first);
  if (!text.empty() && !second.empty()) text += ' ';
  return text.append(second);
}

// A face renamed from its family, weight and slant.
void nameByClass(TVD_FontEntry &entry) {
  font::copyText(entry.style, joined(weightWord(entry.weight), slantWord(entry.slant)));
  font::copyText(entry.name, joined(entry.family, entry.style));
}

// Within one family, two neighbours of one name but another weight or slant
// tell apart no face of the family: all of them are named anew.
bool namesClash(std::span<TVD_FontEntry *const> run) {
  for (size_t i = 1; i < run.size(); ++i) {
    const TVD_FontEntry &a = *run[i - 1], &b = *run[i];
    if (sameName(a.name, b.name) && (a.weight != b.weight || a.slant != b.slant)) return true;
  }
  return false;
}

void repairNames(TVD_Display &display) {
  const std::vector<TVD_FontEntry *> entries = entriesOf(display);
  forEachRun(entries, sameFamily, [&](std::span<TVD_FontEntry *const> run) {
    if (!namesClash(run)) return;
    for (TVD_FontEntry *entry : run) nameByClass(*entry);
    display.fontschanged = 1;
  });
}

std::string lowerCase(const char *text) {
  std::string lower(text);
  for (char &c : lower) c = static_cast<char>(TV_tolower(static_cast<uint8_t>(c)));
  return lower;
}

// Of the faces of one name, the one sorting last stays; the others are kept
// aside, out of the catalogue, for the cache. Each goes in catalogue order,
// named beside the next face of its name.
void dropDuplicates(TVD_Display &display) {
  const std::vector<TVD_FontEntry *> entries = entriesOf(display);
  std::vector<TVD_FontEntry *> nextOfName(entries.size());
  std::unordered_map<std::string, TVD_FontEntry *> later;
  for (size_t i = entries.size(); i-- > 0;) {
    TVD_FontEntry *&next = later[lowerCase(entries[i]->name)];
    nextOfName[i] = next;
    next = entries[i];
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!nextOfName[i]) continue;
    TVD_FontEntry *entry = entries[i];
    TV_dprintf(display.app, "Duplicate font:%s file1:%s file2:%s\n", entry->name, entry->fontfile,
               nextOfName[i]->fontfile);
    TV_RemoveNode(entry);
    detach(display, entry);
    TV_AddNodeTail(display.fontduplicates, entry);
  }
}

// The links of one face among the other faces of its family and width.
void linkFace(TVD_FontEntry &entry, std::span<TVD_FontEntry *const> family) {
  TVD_FontEntry *italic = nullptr, *bolditalic = nullptr, *bold = nullptr;
  for (TVD_FontEntry *other : family) {
    if (other == &entry || !sameFamily(other->family, entry.family) || other->width != entry.width) continue;
    if (entry.slant == 0 && other->slant != 0) {
      if (other->weight == entry.weight) italic = other;
      if (other->weight > entry.weight && (!bolditalic || other->weight < bolditalic->weight)) bolditalic = other;
    }
    if (other->slant == entry.slant && other->weight > entry.weight && (!bold || other->weight < bold->weight))
      bold = other;
  }
  if (italic) entry.italic = italic;
  if (bolditalic) entry.bolditalic = bolditalic;
  if (bold) entry.bold = bold;
}

void linkStyles(const TVD_Display &display) {
  const std::vector<TVD_FontEntry *> entries = entriesOf(display);
  forEachRun(entries, sameFamilyAnyCase, [](std::span<TVD_FontEntry *const> run) {
    for (TVD_FontEntry *entry : run) linkFace(*entry, run);
  });
}

// Names repaired; after a change, duplicates dropped and styles linked anew.
void repairCatalogue(TVD_Display &display) {
  repairNames(display);
  if (!display.fontschanged) return;
  TV_SortListFunc(display.fonts, sortfunc_fontentryfamily);
  dropDuplicates(display);
  linkStyles(display);
  display.fontschanged = 0;
}

// ------------------------------------------------------------ open faces

FT_Face openFace(TVD_Display &display, const TVD_FontEntry &entry) {
  char *file = createlocalpath(display.app, entry.fontfile);
  FT_Face face = nullptr;
  if (file && FT_New_Face(font::engineOf(display), file, entry.faceindex, &face) != 0) face = nullptr;
  freelocalpath(file);
  if (face && entry.metricsfile[0]) {
    // A metrics file that does not attach leaves the face as it is.
    char *metrics = createlocalpath(display.app, entry.metricsfile);
    if (metrics) FT_Attach_File(face, metrics);
    freelocalpath(metrics);
  }
  return face;
}

// ------------------------------------------------------------ start and end

// Decodes the preview text from the application's character set.
void setSampleText(TVD_Display &display) {
  const char *text = TV_GetStringRH(display.app, display.rsrc, 101, kSampleTextString);
  if (!text) text = kSampleText;
  std::vector<uint8_t> unicode(std::strlen(text) * 5 + 1);
  int32_t length = 0;
  size_t count = 0;
  if (TV_NativeToUnicodeBuffer(display.app, unicode.data(), static_cast<int32_t>(unicode.size()), &length, text, 0)) {
    const uint8_t *cursor = unicode.data();
    uint32_t code = 0;
    while (count + 1 < TVD_SAMPLETEXT_SIZE && length > 0 && TV_GetVNumL(&cursor, &length, &code) > 0)
      display.sampletext[count++] = code;
  } else {
    for (const char *c = kSampleText; *c; ++c) display.sampletext[count++] = static_cast<uint8_t>(*c);
  }
  display.sampletext[count] = 0;
}

void setDefaults(TVD_Display &display) {
  display.usesystemfonts = 1;
  display.systemfontschanged = 0;
  display.glyphcachebudget = kGlyphCacheBudget;
  display.glyphcacherows = kGlyphCacheRows;
  display.openfacelimit = kOpenFaceLimit;
  display.fontfolder = createspecialpath(display.app, FOLDER_HOME);
}

// The catalogue's lists; false when one cannot be made.
bool makeLists(TVD_Display &display) {
  display.fontpaths = TV_CreateList(display.app, TAG_END);
  display.nextfontpathid = 1;
  display.fonts = TV_CreateList(display.app, TAG_END);
  display.fontduplicates = TV_CreateList(display.app, TAG_END);
  display.fontnofaces = TV_CreateList(display.app, TAG_END);
  display.fontschanged = 0;
  return display.fontpaths && display.fonts && display.fontduplicates && display.fontnofaces;
}

bool makeFaceLists(TVD_Display &display) {
  display.lastfound = nullptr;
  display.openfaces = TV_CreateList(display.app, TAG_END);
  display.glyphdata = TV_CreateList(display.app, TAG_END);
  display.openfacecount = 0;
  display.glyphcachebytes = 0;
  return display.openfaces && display.glyphdata;
}

bool readUserCache(TVD_Display &display) {
  const auto cache = font::cacheFile(display, font::kUserCacheString, font::kUserCacheNameSize);
  if (!cache) return false;
  if (!cache->read.empty()) fontlist_append(&display, cache->read.c_str(), TVD_FONTPATH_USER);
  return true;
}

void loadTables(TVD_Display &display) {
  display.fontsubstitution = loadfontsubstitutefile(&display);
  display.kerning = loadkerningfile(&display);
  display.tracking = loadtrackingfile(&display);
}

// Everything that initfonts makes, settings before folders and the system's
// folders before the user's, each step only after the one before succeeded.
bool startCatalogue(TVD_Display &display) {
  setDefaults(display);
  if (!makeLists(display)) return false;
  TVD_LoadFontSettings(&display);
  if (!initfontslocal(&display) || !readUserCache(display)) return false;
  fontentry_update(&display);
  if (!makeFaceLists(display)) return false;
  loadTables(display);
  setdefaultfont(&display, TV_GetStringRH(display.app, display.rsrc, 102, font::kDefaultFontString));
  setSampleText(display);
  display.fontsready = 1;
  return true;
}

void saveSystemCache(TVD_Display &display) {
  const auto cache = font::cacheFile(display, font::kSystemCacheString, font::kSystemCacheNameSize);
  if (cache && !fontlist_save(&display, cache->write.c_str(), TVD_FONTPATH_SYSTEM))
    TV_dprintf(display.app, "display font cache '%s' not saved\n", cache->write.c_str());
}

void freeTables(TVD_Display &display) {
  TVD_DestroyFontSubstitutionHandle(display.fontsubstitution);
  TVD_DestroyKerningHandle(display.kerning);
  TVD_DestroyTrackingHandle(display.tracking);
  display.fontsubstitution = nullptr;
  display.kerning = nullptr;
  display.tracking = nullptr;
}

// Every glyph data goes, the outputs' current ones too.
void destroyGlyphData(TVD_Display &display) {
  if (!display.glyphdata) return;
  closecurentfonts(&display);
  while (void *node = TV_FirstNode(display.glyphdata)) glyphdata_destroy(asGlyphData(node));
  TV_FreeList(display.glyphdata);
  display.glyphdata = nullptr;
}

void closeOpenFaces(TVD_Display &display) {
  if (!display.openfaces) return;
  while (void *node = TV_RemoveNodeHead(display.openfaces)) closeFaceNode(display, node);
  TV_FreeList(display.openfaces);
  display.openfaces = nullptr;
}

// At the end the links do not matter: every entry goes.
void freeEntries(List *&list) {
  if (!list) return;
  while (auto *entry = asEntry(TV_RemoveNodeHead(list))) {
    fontdata_destroy(entry->fontdata);
    TV_FreeNode(entry);
  }
  TV_FreeList(list);
  list = nullptr;
}

void freeFontPaths(TVD_Display &display) {
  if (!display.fontpaths) return;
  while (auto *path = static_cast<TVD_FontPath *>(TV_RemoveNodeHead(display.fontpaths)))
    fontpath_destroy(&display, path);
  TV_FreeList(display.fontpaths);
  display.fontpaths = nullptr;
}

// What cleanupfonts frees after saving, and what a failed start undoes.
void freeCatalogue(TVD_Display &display) {
  freeTables(display);
  destroyGlyphData(display);
  closeOpenFaces(display);
  TV_FreePath(display.fontfolder);
  display.fontfolder = nullptr;
  freeEntries(display.fonts);
  freeEntries(display.fontduplicates);
  freeEntries(display.fontnofaces);
  display.lastfound = nullptr;
  freeFontPaths(display);
  TV_CloseModule(display.fontmodules);
  display.fontmodules = nullptr;
  if (display.fontengine) FT_Done_FreeType(font::engineOf(display));
  display.fontengine = nullptr;
  display.fontsready = 0;
}

}  // namespace

// =================================================================== shared

size_t font::copyText(char *out, size_t size, std::string_view text) {
  if (!out || size == 0) return 0;
  size_t length = std::min(text.size(), size - 1);
  // A cut inside a character backs off to the character's first byte.
  if (length < text.size())
    while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(out, text.data(), length);
  out[length] = 0;
  return length;
}

bool font::debugWord(apphandle app, const char *word) {
  int32_t count = 0;
  char **words = nullptr;
  return TV_GetAppArgCV(app, "DEBUG", &count, &words) && TV_FindArg(count, words, word) != 0;
}

bool font::fitsFileField(const TVD_Display &display, std::string_view path) {
  if (path.size() < TVD_FONTFILE_SIZE) return true;
  TV_dprintf(display.app, "font file path too long:%s\n", std::string(path).c_str());
  return false;
}

namespace {

// The format's first "%s" takes the name and "%%" is one percent sign; no
// other conversion is made, so a format from a language file can ask for no
// argument that is not there.
std::string withName(std::string_view format, std::string_view name) {
  std::string text;
  bool named = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '%' || (format[i + 1] == 's' && !named))) {
      if (format[++i] == 's') {
        text.append(name);
        named = true;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

std::optional<font::CacheFile> findCacheFile(const TVD_Display &display, uint16_t id, size_t namesize) {
  const char *format = TV_GetStringRH(display.app, display.rsrc, 102, id);
  const auto *appname = reinterpret_cast<const char *>(TV_GetAppAttr(display.app, APPATTR_Name));
  std::vector<char> name(namesize);
  if (!format || !font::copyText(name.data(), name.size(), withName(format, appname ? appname : "")))
    return std::nullopt;
  return font::preferenceFile(display, name.data());
}

}  // namespace

std::optional<font::CacheFile> font::preferenceFile(const TVD_Display &display, const char *name) {
  char path[FOLDER_PATHSIZE];
  if (!TV_MakePathAH(display.app, FOLDER_PREFERENCES, name, path, sizeof path)) return std::nullopt;
  font::CacheFile file{path, {}};
  if (TV_DoesFileExist(display.app, path))
    file.read = path;
  else if (TV_MakePathAH(display.app, FOLDER_DEFAULTS, name, path, sizeof path) && TV_DoesFileExist(display.app, path))
    file.read = path;
  return file;
}

std::optional<font::CacheFile> font::cacheFile(const TVD_Display &display, uint16_t id, size_t namesize) {
  std::optional<CacheFile> file;
  tryAll([&] { file = findCacheFile(display, id, namesize); });
  return file;
}

// =================================================================== start, end

int32_t initfonts(TVD_Display *display) {
  if (!display) return 0;
  FT_Library engine = nullptr;
  if (FT_Init_FreeType(&engine) != 0) {
    TV_dprintf(display->app, "display init FT_Init_FreeType fail\n");
    return 0;
  }
  display->fontengine = engine;
  // A failed start is not ended by cleanupfonts: it frees what it made.
  bool started = false;
  font::tryAll([&] { started = startCatalogue(*display); });
  if (started && inittextshaper(display)) return 1;
  freeCatalogue(*display);
  return 0;
}

void cleanupfonts(TVD_Display *display) {
  if (!display) return;
  cleanuptextshaper(display);
  if (display->systemfontschanged) saveSystemCache(*display);
  freeCatalogue(*display);
}

// =================================================================== look-up

TVD_FontEntry *findfontentry(TVD_Display *display, const char *name, uint16_t *style) {
  if (!display || !name) return nullptr;
  TVD_FontEntry *entry = lookUp(*display, name);
  if (entry && style) entry = withStyle(entry, *style);
  return entry;
}

void setdefaultfont(TVD_Display *display, const char *name) {
  if (!display) return;
  const char *chosen = kFallbackFont;
  if (name && findfontentry(display, name, nullptr))
    chosen = name;
  else if (!findfontentry(display, kFallbackFont, nullptr))
    if (TVD_FontEntry *first = font::firstEntry(*display)) chosen = first->name;
  font::copyText(display->defaultfont, chosen);
}

// =================================================================== entries

TVD_FontEntry *fontentry_create(TVD_Display *display) {
  if (!display || !display->fonts) return nullptr;
  auto *entry = asEntry(TV_CreateNode(display->app, sizeof(TVD_FontEntry), NODEATTR_AddTail, display->fonts, TAG_END));
  if (!entry) return nullptr;
  entry->width = 100;
  entry->weight = 100;
  display->fontschanged = 1;
  return entry;
}

void fontentry_destroy(TVD_Display *display, TVD_FontEntry *entry) {
  if (!display || !entry) return;
  detach(*display, entry);
  TV_FreeNode(entry);
  display->fontschanged = 1;
}

void fontentry_update(TVD_Display *display) {
  if (!display || !display->fonts) return;
  TV_SortListFunc(display->fonts, sortfunc_fontentryfamily);
  font::tryAll([&] { repairCatalogue(*display); });
  for (TVD_FontEntry *entry = font::firstEntry(*display); entry; entry = font::nextEntry(entry))
    UpdateFontEntryFromUsageList(display, entry);
}

// Family, width, weight, slant, name, folder. Faces that agree in all of
// them fall back on their file and face index, so that the order, and which
// duplicate stays, never depends on the order the folders were read in.
int32_t sortfunc_fontentryfamily(void *a, void *b) {
  const TVD_FontEntry &x = *asEntry(a), &y = *asEntry(b);
  if (int32_t order = sign(TV_stricmp(x.family, y.family))) return order;
  if (int32_t order = sign(int64_t{x.width} - y.width)) return order;
  if (int32_t order = sign(int64_t{x.weight} - y.weight)) return order;
  if (int32_t order = sign(int64_t{x.slant} - y.slant)) return order;
  if (int32_t order = sign(TV_stricmp(x.name, y.name))) return order;
  if (int32_t order = sign(int64_t{font::pathIdentifier(x.fontpath)} - font::pathIdentifier(y.fontpath))) return order;
  if (int32_t order = sign(std::strcmp(x.fontfile, y.fontfile))) return order;
  return sign(int64_t{x.faceindex} - y.faceindex);
}

int32_t sortfunc_fontentryname(void *a, void *b) { return sign(TV_stricmp(asEntry(a)->name, asEntry(b)->name)); }

// =================================================================== faces

void *getftface(TVD_Display *display, TVD_FontEntry *entry) {
  if (!display || !entry || !display->openfaces || !display->fontengine) return nullptr;
  if (void *node = TV_FindNodeUserData(display->openfaces, reinterpret_cast<uintptr_t>(entry), nullptr)) {
    TV_RemoveNode(node);
    TV_AddNodeHead(display->openfaces, node);
    return faceOf(node);
  }
  // A limit of 0 would leave nothing to close and no room for the face.
  const uint32_t limit = std::max<uint32_t>(display->openfacelimit, 1);
  while (display->openfacecount >= limit) {
    void *oldest = TV_RemoveNodeTail(display->openfaces);
    if (!oldest) break;
    closeFaceNode(*display, oldest);
  }
  void *node = TV_CreateNode(display->app, sizeof(FT_Face), NODEATTR_UserData, entry, NODEATTR_AddHead,
                             display->openfaces, TAG_END);
  if (!node) return nullptr;
  ++display->openfacecount;
  // A face that does not open keeps its place, empty, until it is closed.
  faceOf(node) = openFace(*display, *entry);
  return faceOf(node);
}

// =================================================================== glyph data

namespace {

constexpr int32_t kInch = TVD_COORD_PER_INCH;
constexpr int64_t kFixedOne = 65536;            // 1.0 in 16.16
constexpr int64_t kSixtyFourthsPerInch = 4608;  // 1/64 point
constexpr int32_t kItalicSlant = -10000;        // a synthesised italic, thousandths of a degree
constexpr int32_t kItalicFace = 2;              // the italic type that asks for a face of its own
constexpr int64_t kPerCent = 10000;             // 100 % in hundredths

using talvenor::disp::clamp32;
using talvenor::disp::isVector;

uint16_t clamp16u(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX)); }

uint32_t clamp32u(__int128 value) { return static_cast<uint32_t>(std::clamp<__int128>(value, 0, UINT32_MAX)); }

// ------------------------------------------------------------ requests

// The first face of these names that the catalogue has, with the style
// bits it leaves to synthesis: the text's font, its replacement, the
// default font, the first face. A replacement that is not found stands
// when there is no default font to fall to.
const char *resolvedName(TVD_Output &output, const char *name, uint16_t &style) {
  TVD_Display &display = *output.display;
  if (const TVD_FontEntry *entry = findfontentry(&display, name, &style)) return entry->name;
  const char *replacement = getsubstitutefont(&output, name);
  if (replacement)
    if (const TVD_FontEntry *entry = findfontentry(&display, replacement, &style)) return entry->name;
  if (display.defaultfont[0]) {
    if (const TVD_FontEntry *entry = findfontentry(&display, display.defaultfont, &style)) return entry->name;
  } else if (replacement) {
    return replacement;
  }
  const TVD_FontEntry *first = font::firstEntry(display);
  if (!first) return nullptr;
  return findfontentry(&display, first->name, &style)->name;
}

// A size and width scaled by a style's size and width per cents. A size
// per cent of 0 would divide the width by 0: the style then changes
// neither.
void scaleBy(int32_t &size, uint16_t &width, uint16_t sizepercent, uint16_t widthpercent) {
  if (sizepercent == 0) return;
  size = clamp32(int64_t{sizepercent} * size / kPerCent);
  width = clamp16u(int64_t{width} * widthpercent / sizepercent);
}

// Superscript and subscript keep their width and size per cents in their
// first and second values; small caps too, its case mode in the third.
void setSizes(glyphedit &request, const TVD_GraphicsState &state, bool smallcaps) {
  int32_t size = state.typesize;
  uint16_t width = state.typewidth;
  if (state.styleflags & TVD_STYLE_SUPERSCRIPT)
    scaleBy(size, width, state.supervalue2, state.supervalue1);
  else if (state.styleflags & TVD_STYLE_SUBSCRIPT)
    scaleBy(size, width, state.subvalue2, state.subvalue1);
  request.size = request.smallcapssize = size;
  request.width = request.smallcapswidth = width;
  if (!smallcaps) return;
  request.style |= TVD_STYLE_SMALLCAPS;
  request.smallcapskind = state.smallcapstype;
  request.smallcapscase = state.smallcapsvalue3;
  scaleBy(request.smallcapssize, request.smallcapswidth, state.smallcapsvalue2, state.smallcapsvalue1);
}

// ------------------------------------------------------------ tracks

int64_t floorDivide(int64_t numerator, int64_t denominator) {
  const int64_t quotient = numerator / denominator;
  return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// A track's amount at a size, between the two columns around it, rounded
// half up; past the last column, the last column's.
int16_t trackAt(const TVD_TrackPoint (&points)[TVD_TRACKPOINTS], int64_t size) {
  for (size_t column = 1; column < TVD_TRACKPOINTS; ++column) {
    const TVD_TrackPoint &low = points[column - 1], &high = points[column];
    if (size >= high.size) continue;
    const int64_t span = int64_t{high.size} - low.size;
    const int64_t rise = (int64_t{high.amount} - low.amount) * (size - low.size);
    return font::wrap16(low.amount + floorDivide(2 * rise + span, 2 * span));
  }
  return font::wrap16(points[TVD_TRACKPOINTS - 1].amount);
}

// ------------------------------------------------------------ the font engine

// A width, a size and a scale of up to 32 bits each: their product needs
// more than 64.
uint32_t sixtyFourths(int64_t width, int64_t size, int64_t scale) {
  const __int128 scaled = __int128{width} * size * scale / kFixedOne / kPerCent;
  return clamp32u(scaled * kSixtyFourthsPerInch / kInch);
}

// The output's transform turned by the text's angles (and slanted for a
// synthesised italic), per dot of its resolution, in 16.16.
std::array<int32_t, 4> glyphTransform(const TVD_Output &output, int32_t angle1, int32_t angle2, bool italic) {
  TM2D matrix{};
  TV_InitTM2D(&matrix);
  TV_CopyTM2D(&matrix, output.transform);
  TV_RotateTM2D(&matrix, angle1, 1000, angle2, 1000, 0, 0);
  if (italic) TV_RotateTM2D(&matrix, kItalicSlant, 1000, 0, 1000, 0, 0);
  TV_ScaleTM2D(&matrix, kInch, output.xresolution, kInch, output.yresolution);
  int32_t values[6];
  TV_GetTM2D(&matrix, values, static_cast<int32_t>(kFixedOne));
  return {values[0], values[1], values[2], values[3]};
}

// How a raster output's font engine renders the glyph data: its matrix,
// character sizes and resolutions. A special output measures at a low
// resolution; the others render at theirs, halved only where the engine's
// range ends, with the matrix brought to at most 1 and its scale moved into
// the sizes. False for an output without a resolution or a transform that
// flattens everything. Vector outputs render nothing: all of it stays 0.
bool setEngine(glyphdata &data, const TVD_Output &output) {
  if (isVector(output)) return true;
  if (output.xresolution <= 0 || output.yresolution <= 0) return false;
  std::array<int32_t, 4> m =
      glyphTransform(output, data.angle1, data.angle2, (data.synthetic & TVD_FONTSTYLE_ITALIC) != 0);
  int64_t x = output.xresolution, y = output.yresolution, size = data.size, smallcapssize = data.smallcapssize;
  int64_t scale = kFixedOne;
  if (output.kind == TVD_OUTPUT_SPECIAL) {
    while (x >= 128 || y >= 128) {
      x /= 2;
      y /= 2;
    }
  } else {
    while (x > 32767 || y > 32767) {
      x /= 2;
      y /= 2;
      size *= 2;
      smallcapssize *= 2;
    }
    scale = 0;
    for (int32_t value : m) scale = std::max<int64_t>(scale, std::abs(int64_t{value}));
    if (scale == 0) return false;
    for (int32_t &value : m) value = static_cast<int32_t>(value * kFixedOne / scale);
  }
  data.matrix[0] = m[0];
  data.matrix[1] = clamp32(-int64_t{m[2]});
  data.matrix[2] = clamp32(-int64_t{m[1]});
  data.matrix[3] = m[3];
  data.xsize = sixtyFourths(data.width, size, scale);
  data.ysize = sixtyFourths(kPerCent, size, scale);
  data.smallcapsxsize = sixtyFourths(data.smallcapswidth, smallcapssize, scale);
  data.smallcapsysize = sixtyFourths(kPerCent, smallcapssize, scale);
  data.enginexresolution = static_cast<uint32_t>(x);
  data.engineyresolution = static_cast<uint32_t>(y);
  return true;
}

// ------------------------------------------------------------ finding and making

// The glyph data that a request asks for on an output, whole but for its
// display, cache and uses; nothing when the output cannot render it.
std::optional<glyphdata> glyphDataFor(const TVD_Output &output, const glyphedit &request, TVD_FontEntry &entry,
                                      uint32_t synthetic) {
  glyphdata data{};
  data.entry = &entry;
  data.fontdata = entry.fontdata;
  data.size = request.size;
  data.smallcapssize = request.smallcapssize;
  data.width = request.width;
  data.smallcapswidth = request.smallcapswidth;
  data.xresolution = output.xresolution;
  data.yresolution = output.yresolution;
  data.synthetic = synthetic;
  if (const TM2D *transform = output.transform) {
    const double coefficients[4] = {transform->a, transform->b, transform->c, transform->d};
    std::copy(std::begin(coefficients), std::end(coefficients), data.transform);
  } else {
    data.transform[0] = data.transform[3] = 1;
  }
  data.angle1 = request.angle1;
  data.angle2 = request.angle2;
  for (size_t track = 0; track < TVD_TRACKS; ++track) data.tracks[track] = trackAt(tracktable[track], data.size);
  data.smallcapskind = request.smallcapskind;
  data.smallcapscase = request.smallcapscase;
  if (!setEngine(data, output)) return std::nullopt;
  return data;
}

// The whole transform is compared: in 16.16 a transform to device pixels
// keeps too few digits to tell one zoom from the next. So is the engine,
// so that outputs of another kind, which would render the face otherwise,
// do not share it.
bool sameGlyphData(const glyphdata &a, const glyphdata &b) {
  return a.entry == b.entry && a.fontdata == b.fontdata && a.size == b.size && a.width == b.width &&
         a.smallcapskind == b.smallcapskind && a.smallcapscase == b.smallcapscase &&
         a.smallcapssize == b.smallcapssize && a.smallcapswidth == b.smallcapswidth && a.xresolution == b.xresolution &&
         a.yresolution == b.yresolution && a.synthetic == b.synthetic && std::ranges::equal(a.transform, b.transform) &&
         a.angle1 == b.angle1 && a.angle2 == b.angle2 && std::ranges::equal(a.matrix, b.matrix) && a.xsize == b.xsize &&
         a.ysize == b.ysize && a.smallcapsxsize == b.smallcapsxsize && a.smallcapsysize == b.smallcapsysize &&
         a.enginexresolution == b.enginexresolution && a.engineyresolution == b.engineyresolution;
}

glyphdata *findGlyphData(const TVD_Display &display, const glyphdata &wanted) {
  for (void *node = TV_FirstNode(display.glyphdata); node; node = TV_NextNode(node))
    if (sameGlyphData(*asGlyphData(node), wanted)) return asGlyphData(node);
  return nullptr;
}

// Composition asks for the kerning of every pair it sets, and most pairs
// have none: the pairs of a one-byte left code are found among its own.
void indexKernPairs(glyphdata &data) {
  const font::LockedEntries<const TVD_KernPair> pairs(data.fontdata->kernpairs, data.fontdata->kerncount);
  size_t at = 0;
  for (uint32_t code = 0; code <= TVD_WIDTHTABLE_SIZE; ++code) {
    while (at < pairs.size() && pairs[at].left < code) ++at;
    data.kernstarts[code] = static_cast<uint16_t>(at);
  }
}

// A new glyph data at the front of the display's list, with one use.
glyphdata *makeGlyphData(TVD_Display &display, const glyphdata &wanted) {
  List *glyphs = TV_CreateList(display.app, TAG_END);
  if (!glyphs) return nullptr;
  auto *data = asGlyphData(TV_CreateNode(display.app, sizeof(glyphdata), TAG_END));
  if (!data) {
    TV_FreeList(glyphs);
    return nullptr;
  }
  *data = wanted;
  data->display = &display;
  data->glyphs = glyphs;
  indexKernPairs(*data);
  TV_AddNodeHead(display.glyphdata, data);
  useglyphdata(data);
  return data;
}

void downloadTo(TVD_Output &output, glyphdata *data) {
  if (isVector(output) && output.enabled) downloadfont(&output, data);
}

// ------------------------------------------------------------ the glyph cache

ftglyph *asGlyph(void *node) { return static_cast<ftglyph *>(node); }

uint32_t glyphBytes(uint32_t width, uint32_t rows) { return static_cast<uint32_t>(sizeof(ftglyph)) + width * rows; }

void dropGlyph(TVD_Display &display, void *node) {
  display.glyphcachebytes -= std::min(display.glyphcachebytes, glyphBytes(asGlyph(node)->width, asGlyph(node)->rows));
  TV_RemoveNode(node);
  TV_FreeNode(node);
}

// The oldest glyph data give up their least recently used glyphs until the
// bytes in use are below the budget; one left with no glyph and no use
// goes, one still used is passed over. When every one left is used and
// holds no glyph the budget cannot be met: the walk ends at the newest and
// the glyph is cached over it.
void makeRoom(TVD_Display &display, const glyphdata *adding) {
  void *node = TV_LastNode(display.glyphdata);
  while (node && display.glyphcachebytes >= display.glyphcachebudget) {
    glyphdata &data = *asGlyphData(node);
    if (void *oldest = TV_LastNode(data.glyphs)) {
      dropGlyph(display, oldest);
      if (TV_FirstNode(data.glyphs)) continue;
    }
    if (data.usecount == 0 && &data != adding) {
      glyphdata_destroy(&data);
      node = TV_LastNode(display.glyphdata);
    } else {
      node = TV_PrevNode(node);
    }
  }
}

}  // namespace

int32_t buildglyphedit(TVD_Output *output, glyphedit *request, const TVD_GraphicsState *state, int32_t resolve) {
  if (!request) return 0;
  *request = {};
  if (!output || !output->display || !state) return 0;
  int64_t angle1 = state->typeangle;
  uint16_t style = 0;
  if (state->styleflags & TVD_STYLE_BOLD) style |= TVD_FONTSTYLE_BOLD;
  if (state->styleflags & TVD_STYLE_ITALIC) {
    if (state->italictype == kItalicFace)
      style |= TVD_FONTSTYLE_ITALIC;
    else
      angle1 -= state->italicangle;
  }
  if (state->styleflags & TVD_STYLE_SMALLCAPS) style |= TVD_FONTSTYLE_SMALLCAPS;
  const char *name = resolve ? resolvedName(*output, state->fontname, style) : state->fontname;
  if (!name) return 0;
  font::copyText(request->fontname, name);
  request->angle1 = static_cast<int32_t>(angle1);
  request->angle2 = state->slantangle;
  if (style & TVD_FONTSTYLE_BOLD) request->style |= TVD_STYLE_BOLD;
  if (style & TVD_FONTSTYLE_ITALIC) request->style |= TVD_STYLE_ITALIC;
  setSizes(*request, *state, (style & TVD_FONTSTYLE_SMALLCAPS) != 0);
  return 1;
}

glyphdata *createglyphdata(TVD_Output *output, const glyphedit *request) {
  if (!output || !output->display || !output->display->glyphdata || !request) return nullptr;
  TVD_Display &display = *output->display;
  uint16_t synthetic = 0;
  if (request->style & TVD_STYLE_BOLD) synthetic |= TVD_FONTSTYLE_BOLD;
  if (request->style & TVD_STYLE_ITALIC) synthetic |= TVD_FONTSTYLE_ITALIC;
  if (request->style & TVD_STYLE_SMALLCAPS) synthetic |= TVD_FONTSTYLE_SMALLCAPS;
  TVD_FontEntry *entry = findfontentry(&display, request->fontname, &synthetic);
  if (!entry) return nullptr;
  if (!entry->fontdata) entry->fontdata = createfontdata(&display, entry);
  if (!entry->fontdata) return nullptr;
  const std::optional<glyphdata> wanted = glyphDataFor(*output, *request, *entry, synthetic);
  if (!wanted) return nullptr;
  if (glyphdata *found = findGlyphData(display, *wanted)) {
    downloadTo(*output, found);
    useglyphdata(found);
    return found;
  }
  glyphdata *made = makeGlyphData(display, *wanted);
  if (made) downloadTo(*output, made);
  return made;
}

int32_t currentfont(TVD_Output *output) {
  if (!output) return 0;
  if (output->glyphdata) return 1;
  ++output->fontcounter;
  glyphedit request;
  if (!buildglyphedit(output, &request, &output->gstate, 1)) return 0;
  output->glyphdata = createglyphdata(output, &request);
  if (!output->glyphdata) return 0;
  TVD_FontEntry &entry = *output->glyphdata->entry;
  ++entry.usecount;
  if (output->tileunstamped) {
    output->tiletime = TV_GetTime();
    output->tiledate = TV_GetDate();
    output->tileunstamped = 0;
  }
  entry.lastusetime = output->tiletime;
  entry.lastusedate = output->tiledate;
  return 1;
}

int32_t closecurrentfont(TVD_Output *output) {
  if (!output || !output->glyphdata) return 0;
  unuseglyphdata(output->glyphdata);
  output->glyphdata = nullptr;
  return 1;
}

void closecurentfonts(TVD_Display *display) {
  if (!display || !display->outputs) return;
  for (void *output = TV_FirstNode(display->outputs); output; output = TV_NextNode(output))
    closecurrentfont(static_cast<TVD_Output *>(output));
}

// The first use locks the font data's tables, so that the queries read
// their entries in place; the last unlocks them.
int32_t useglyphdata(glyphdata *data) {
  if (!data) return 0;
  if (data->usecount++ == 0) {
    fontdata &tables = *data->fontdata;
    data->widths = static_cast<const TVD_CharWidth *>(TV_MHLock(tables.widths));
    data->kernpairs = static_cast<const TVD_KernPair *>(TV_MHLock(tables.kernpairs));
    data->ligatures = static_cast<const TVD_Ligature *>(TV_MHLock(tables.ligatures));
  }
  return data->usecount;
}

int32_t unuseglyphdata(glyphdata *data) {
  if (!data || data->usecount == 0) return 0;
  if (--data->usecount == 0) {
    fontdata &tables = *data->fontdata;
    TV_MHUnlock(tables.widths);
    TV_MHUnlock(tables.kernpairs);
    TV_MHUnlock(tables.ligatures);
    data->widths = nullptr;
    data->kernpairs = nullptr;
    data->ligatures = nullptr;
  }
  return data->usecount;
}

void glyphdata_destroy(glyphdata *data) {
  if (!data) return;
  if (data->usecount) {
    data->usecount = 1;
    unuseglyphdata(data);
  }
  if (data->glyphs) {
    while (void *node = TV_FirstNode(data->glyphs)) dropGlyph(*data->display, node);
    TV_FreeList(data->glyphs);
  }
  TV_RemoveNode(data);
  TV_FreeNode(data);
}

ftglyph *findftglyph(TVD_Display *, glyphdata *data, uint32_t code) {
  if (!data || !data->glyphs) return nullptr;
  for (void *node = TV_FirstNode(data->glyphs); node; node = TV_NextNode(node))
    if (asGlyph(node)->code == code) {
      TV_RemoveNode(node);
      TV_AddNodeHead(data->glyphs, node);
      return asGlyph(node);
    }
  return nullptr;
}

ftglyph *addftglyph(TVD_Display *display, glyphdata *data, uint32_t code, uint16_t width, uint16_t rows) {
  if (!display || !display->glyphdata || !data || !data->glyphs || rows > display->glyphcacherows) return nullptr;
  const uint32_t bytes = glyphBytes(width, rows);
  display->glyphcachebytes += bytes;
  makeRoom(*display, data);
  void *node = TV_CreateNode(display->app, bytes, NODEATTR_AddHead, data->glyphs, TAG_END);
  if (!node) {
    display->glyphcachebytes -= bytes;
    return nullptr;
  }
  ftglyph &glyph = *asGlyph(node);
  glyph.code = code;
  glyph.width = width;
  glyph.rows = rows;
  return &glyph;
}

// =================================================================== metric queries

namespace {

constexpr uint32_t kSpace = 0x0020;
constexpr uint32_t kFallbackCode = 255;
constexpr uint16_t kFallbackWidth = 4000;
constexpr int32_t kLigatureKey = 6;  // the longest run a composer asks about

// Every query asks first, so the current font that is there is taken
// without a call.
glyphdata *currentOf(TVD_Output *output) {
  if (!output) return nullptr;
  return output->glyphdata || currentfont(output) ? output->glyphdata : nullptr;
}

template <class T>
std::span<const T> tableOf(const T *entries, uint16_t count) {
  return entries ? std::span<const T>(entries, count) : std::span<const T>();
}

std::span<const TVD_CharWidth> widthsOf(const glyphdata &data) {
  return tableOf(data.widths, data.fontdata->widthcount);
}
std::span<const TVD_KernPair> kernPairsOf(const glyphdata &data) {
  return tableOf(data.kernpairs, data.fontdata->kerncount);
}
std::span<const TVD_Ligature> ligaturesOf(const glyphdata &data) {
  return tableOf(data.ligatures, data.fontdata->ligaturecount);
}

}  // namespace

uint32_t font::throughOverlay(const fontdata &data, uint32_t code) {
  return code < TVD_WIDTHTABLE_SIZE && data.overlay && data.overlay[code] ? data.overlay[code] : code;
}

namespace {

using font::throughOverlay;

// The width entry of a code above 255.
std::optional<int16_t> entryWidthOf(const glyphdata &data, uint32_t code) {
  const std::span<const TVD_CharWidth> widths = widthsOf(data);
  const auto found = std::ranges::lower_bound(widths, code, {}, &TVD_CharWidth::code);
  if (found == widths.end() || found->code != code || found->width == TVD_NOWIDTH) return std::nullopt;
  return found->width;
}

// Asked for every character: a one-byte code's slot is read in place.
inline std::optional<int16_t> widthOf(const glyphdata &data, uint32_t code) {
  code = throughOverlay(*data.fontdata, code);
  if (code >= TVD_WIDTHTABLE_SIZE) return entryWidthOf(data, code);
  const int16_t width = data.fontdata->widthtable[code];
  if (width == TVD_NOWIDTH) return std::nullopt;
  return width;
}

// The pair's amount: found through the face's slots while its pairs are in
// order, else by halving among the pairs of its left code when that is
// below 256, else among all the others. Pairs are ordered by left, then
// right code, as one 64-bit key orders them.
int16_t kernAmount(const glyphdata &data, uint32_t left, uint32_t right) {
  const std::span<const TVD_KernPair> pairs = kernPairsOf(data);
  if (pairs.empty()) return 0;
  left = throughOverlay(*data.fontdata, left);
  right = throughOverlay(*data.fontdata, right);
  // Most pairs of one-byte codes are not kerned, and the others are found
  // where they are: they need no search.
  const font::QuickLookups &quick = font::quickLookupsOf(*data.fontdata);
  if (left < TVD_WIDTHTABLE_SIZE && right < TVD_WIDTHTABLE_SIZE && !quick.isKerned(left, right)) return 0;
  if (const std::span<const uint32_t> slots = quick.kernslots; !slots.empty()) {
    for (size_t slot = font::QuickLookups::kernSlot(left, right, slots.size()); slots[slot];
         slot = (slot + 1) & (slots.size() - 1)) {
      const size_t at = slots[slot] - 1;
      if (at < pairs.size() && pairs[at].left == left && pairs[at].right == right) return pairs[at].amount;
    }
    return 0;
  }
  const size_t first = data.kernstarts[std::min<uint32_t>(left, TVD_WIDTHTABLE_SIZE)];
  const size_t end = left < TVD_WIDTHTABLE_SIZE ? data.kernstarts[left + 1] : pairs.size();
  if (first >= end || end > pairs.size()) return 0;
  const auto keyOf = [](const TVD_KernPair &pair) { return uint64_t{pair.left} << 32 | pair.right; };
  const uint64_t key = uint64_t{left} << 32 | right;
  const TVD_KernPair *base = pairs.data() + first;
  for (size_t count = end - first; count > 1; count -= count / 2)
    base = keyOf(base[count / 2 - 1]) < key ? base + count / 2 : base;
  return keyOf(*base) == key ? base->amount : 0;
}

// Whether the face's quick look-ups, while they match its tables, tell
// that a pair of one-byte codes is not kerned. Asked for every glyph
// composed and drawn, and most pairs are not: answered without the
// search's call.
inline bool plainlyUnkerned(const glyphdata &data, uint32_t left, uint32_t right) {
  const fontdata &tables = *data.fontdata;
  if (left >= TVD_WIDTHTABLE_SIZE || right >= TVD_WIDTHTABLE_SIZE || tables.overlay || !tables.index) return false;
  const font::QuickLookups &quick = tables.index->quick;
  return quick.matches(tables) && !quick.isKerned(left, right);
}

// The character whose width stands in for one the face lacks.
uint32_t substituteOf(uint32_t code) {
  switch (code) {
    case 0x00A0:
    case 0x2002:
    case 0x2003:
    case 0x2009: return kSpace;
    case 0x20A4: return 0x00A3;
    case 0xF7FE: return 0xFB02;
    case 0xF7FF: return 0xFB01;
    default: return TV_StripUnicodeAccent(code);
  }
}

// The width of a one-byte code read straight from its slot, for a face
// without an overlay whose slot holds one; kNoSlotWidth otherwise. Every
// glyph is measured twice (composed and drawn), and most are such codes:
// they skip the fallbacks' call.
constexpr int32_t kNoSlotWidth = -1;
inline int32_t slotWidth(const glyphdata &data, uint32_t code) {
  const fontdata &tables = *data.fontdata;
  if (code >= TVD_WIDTHTABLE_SIZE || tables.overlay) return kNoSlotWidth;
  const int16_t width = tables.widthtable[code];
  return width == TVD_NOWIDTH ? kNoSlotWidth : static_cast<uint16_t>(width);
}

// The width the query answers: the code's, its substitute's, code 255's,
// else 4,000; `used` gets the code whose width it is.
uint16_t widthWithFallback(const glyphdata &data, uint32_t code, uint32_t *used) {
  uint32_t taken = code;
  std::optional<int16_t> width = widthOf(data, code);
  if (!width) {
    taken = substituteOf(code);
    width = widthOf(data, taken);
  }
  if (!width) {
    taken = kFallbackCode;
    width = widthOf(data, taken);
  }
  if (used) *used = taken;
  return width ? static_cast<uint16_t>(*width) : kFallbackWidth;
}

}  // namespace

bool font::drawnAsSmallCapital(uint8_t casemode, uint32_t code) {
  switch (casemode) {
    case TVD_CASEMODE_ALL: return true;
    case TVD_CASEMODE_LOWER: return TV_UnicodeIsLower(code) != 0;
    case TVD_CASEMODE_UPPER: return TV_UnicodeIsUpper(code) != 0;
    case TVD_CASEMODE_NOTLOWER: return TV_UnicodeIsLower(code) == 0;
    case TVD_CASEMODE_NOTUPPER: return TV_UnicodeIsUpper(code) == 0;
    default: return false;
  }
}

namespace {

using font::drawnAsSmallCapital;

bool synthesisesSmallCaps(const glyphdata &data) { return (data.synthetic & TVD_FONTSTYLE_SMALLCAPS) != 0; }

// A code as ligatures look it up: upper-cased where it is drawn as a small
// capital, and through the overlay.
uint32_t ligatureCode(const glyphdata &data, uint32_t code) {
  if (synthesisesSmallCaps(data) && drawnAsSmallCapital(data.smallcapscase, code)) code = TV_MakeUnicodeUpper(code);
  return throughOverlay(*data.fontdata, code);
}

// How an entry orders against a run of codes, as the table is sorted:
// component by component over the shorter, then the shorter first.
int32_t compareRun(const TVD_Ligature &entry, std::span<const uint32_t> run) {
  const size_t count = std::min<size_t>(entry.count, TVD_LIGATURE_COMPONENTS);
  for (size_t i = 0; i < std::min(count, run.size()); ++i)
    if (entry.components[i] != run[i]) return entry.components[i] < run[i] ? -1 : 1;
  return count < run.size() ? -1 : count > run.size() ? 1 : 0;
}

// The first entry that does not order before the run.
std::span<const TVD_Ligature>::iterator firstFrom(std::span<const TVD_Ligature> ligatures,
                                                  std::span<const uint32_t> run) {
  return std::partition_point(ligatures.begin(), ligatures.end(),
                              [&](const TVD_Ligature &entry) { return compareRun(entry, run) < 0; });
}

bool startsWith(const TVD_Ligature &entry, std::span<const uint32_t> run) {
  return entry.count >= run.size() && std::equal(run.begin(), run.end(), entry.components);
}

// F of small capitals: their size and width over the size, in single
// precision, cut to 16 bits.
uint16_t smallCapsFactor(const glyphdata &data) {
  const float factor = float(data.smallcapssize) * float(data.smallcapswidth) / float(data.size);
  return std::fabs(factor) < 2147483648.0f ? static_cast<uint16_t>(static_cast<int32_t>(factor)) : 0;
}

bool hangsLeft(uint32_t code) {
  switch (code) {
    case 0x00AB:
    case 0x00BB:
    case 0x2013:
    case 0x2014:
    case 0x2039:
    case 0x203A: return true;
    default: return code >= 0x2018 && code <= 0x201F;
  }
}

bool hangsRight(uint32_t code) {
  switch (code) {
    case '!':
    case '\'':
    case ',':
    case '-':
    case '.':
    case '?': return true;
    default: return hangsLeft(code);
  }
}

// ------------------------------------------------------------ glyph names

// The characters of fixed display names; the others show their PostScript
// names. The hyphens' names are spelt as the program has always shown them.
// clang-format off
constexpr std::pair<uint32_t, const char *> kDisplayNames[] = {
    {0x0020, "space"},                   {0x00A0, "non-breaking space"},      {0x00AD, "soft hyphen"},
    {0x2000, "en quad"},                 {0x2001, "em quad"},                 {0x2002, "en space"},
    {0x2003, "em space"},                {0x2004, "three-per-em space"},      {0x2005, "four-per-em space"},
    {0x2006, "six-per-em space"},        {0x2007, "figure space"},            {0x2008, "punctuation space"},
    {0x2009, "thin space"},              {0x200A, "hair space"},              {0x200B, "zero width space"},
    {0x200C, "zero width non-joiner"},   {0x200D, "zero width joiner"},       {0x2010, "hypen"},
    {0x2011, "non-breaking hypen"},      {0x2012, "figure dash"},             {0x2013, "en dash"},
    {0x2014, "em dash"},                 {0x2015, "horizontal bar"}};
// clang-format on

// Upper-case hexadecimal digits of a value, at least `digits` of them.
void appendHex(std::string &text, uint32_t value, int digits) {
  char reversed[8];
  int count = 0;
  do {
    reversed[count++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value || count < digits);
  while (count > 0) text += reversed[--count];
}

// The name the face gives the glyph, when it gives one worth having.
std::optional<std::string> faceGlyphName(FT_Face face, uint32_t glyph) {
  char name[256];
  if (!face || !FT_HAS_GLYPH_NAMES(face) || FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0) return {};
  if (!name[0] || sameName(name, ".notdef")) return {};
  return std::string(name);
}

std::string postScriptName(FT_Face face, uint32_t glyph, uint32_t code) {
  if (glyph == 0) return ".notdef";
  if (std::optional<std::string> name = faceGlyphName(face, glyph)) return *name;
  std::string name;
  if (code & TVD_GINDEXCODE) {
    name = "glyphIndex";
    appendHex(name, glyph, 1);
  } else if (code < 0x10000) {
    name = "uni";
    appendHex(name, code, 4);
  } else {
    name = "u";
    appendHex(name, code, 1);
  }
  return name;
}

int32_t writeName(char *buffer, int32_t size, std::string_view name) {
  if (!buffer || size <= 0) return 0;
  return static_cast<int32_t>(font::copyText(buffer, static_cast<size_t>(size), name));
}

}  // namespace

uint32_t font::glyphIndexOf(const fontdata &data, FT_Face face, uint32_t code) {
  if (code & TVD_GINDEXCODE) return code & ~TVD_GINDEXCODE;
  if (data.codetable) {
    const uint32_t glyph = getcharindex(&data, code);
    return glyph ? glyph : code;
  }
  return FT_Get_Char_Index(face, code);
}

using font::glyphIndexOf;

uint16_t getcharwidth(glyphdata *data, uint32_t code, uint32_t *codeused) {
  if (!data) return 0;
  if (const int32_t width = slotWidth(*data, code); width != kNoSlotWidth) {
    if (codeused) *codeused = code;
    return static_cast<uint16_t>(width);
  }
  return widthWithFallback(*data, code, codeused);
}

uint16_t TVD_GetCharWidth(TVD_Output *output, uint32_t code) {
  const glyphdata *data = currentOf(output);
  if (!data) return 0;
  if (!synthesisesSmallCaps(*data) || !drawnAsSmallCapital(data->smallcapscase, code)) {
    const int32_t width = slotWidth(*data, code);
    return width != kNoSlotWidth ? static_cast<uint16_t>(width) : widthWithFallback(*data, code, nullptr);
  }
  // A size of 0 has no small capitals to scale to.
  if (data->size == 0) return 0;
  const uint32_t width = widthWithFallback(*data, TV_MakeUnicodeUpper(code), nullptr);
  return static_cast<uint16_t>(width * smallCapsFactor(*data) / kPerCent);
}

int16_t getkernamount(glyphdata *data, uint32_t left, uint32_t right) {
  return data ? kernAmount(*data, left, right) : 0;
}

int16_t TVD_GetKernAmount(TVD_Output *output, uint32_t left, uint32_t right) {
  const glyphdata *data = currentOf(output);
  if (!data) return 0;
  return plainlyUnkerned(*data, left, right) ? 0 : kernAmount(*data, left, right);
}

int16_t TVD_GetLeftOverhang(TVD_Output *output, uint32_t code) { return TVD_GetKernAmount(output, 0, code); }

int16_t TVD_GetRightOverhang(TVD_Output *output, uint32_t code) { return TVD_GetKernAmount(output, code, 0); }

int32_t TVD_IsLeftHangPunctuation(TVD_Output *, uint32_t code) { return hangsLeft(code) ? 1 : 0; }

int32_t TVD_IsRightHangPunctuation(TVD_Output *, uint32_t code) { return hangsRight(code) ? 1 : 0; }

uint32_t getligaturedisplay(glyphdata *data, uint32_t first, uint32_t second) {
  if (!data) return 0;
  const uint32_t run[] = {ligatureCode(*data, first), ligatureCode(*data, second)};
  const std::span<const TVD_Ligature> ligatures = ligaturesOf(*data);
  const auto found = firstFrom(ligatures, run);
  return found != ligatures.end() && compareRun(*found, run) == 0 ? found->result : 0;
}

uint32_t TVD_GetLigature(TVD_Output *output, uint32_t first, uint32_t second) {
  return getligaturedisplay(currentOf(output), first, second);
}

namespace {

// The run looked up in the table: 1 when a longer entry begins with it, its
// own ligature into `result`.
[[gnu::noinline]] int32_t searchRun(glyphdata &data, std::span<const TVD_Ligature> ligatures, uint16_t length,
                                    const uint32_t *codes, uint32_t *result) {
  uint32_t key[kLigatureKey];
  for (uint16_t i = 0; i < length; ++i) key[i] = ligatureCode(data, codes[i]);
  // Most characters, and most pairs of them, begin no ligature: they need
  // no search. In a table in its order, of entries of two codes or more, a
  // single code that begins one is followed by a longer one.
  if (length) {
    const font::QuickLookups &quick = font::quickLookupsOf(*data.fontdata);
    if (!quick.mayStart(key[0]) || (length >= 2 && !quick.mayStart(key[0], key[1]))) return 0;
    if (length == 1 && quick.listed) return quick.isFirst(key[0]) ? 1 : 0;
  }
  const std::span<const uint32_t> run(key, length);
  // Shorter entries sort before longer ones that begin alike, so the run's
  // own ligature comes before any that goes on.
  for (auto entry = firstFrom(ligatures, run); entry != ligatures.end() && startsWith(*entry, run); ++entry) {
    if (entry->count > length) return 1;
    if (result) *result = entry->result;
  }
  return 0;
}

}  // namespace

int32_t TVD_GetLigatureArray(TVD_Output *output, int32_t count, const uint32_t *codes, uint32_t *result) {
  if (result) *result = 0;
  const auto length = static_cast<uint16_t>(count);
  if (length > kLigatureKey || (length && !codes)) return 0;
  glyphdata *data = currentOf(output);
  if (!data) return 0;
  const std::span<const TVD_Ligature> ligatures = ligaturesOf(*data);
  if (ligatures.empty()) return 0;
  // Every character composed or drawn is asked about alone first, three
  // times over an export (composition, gathering, drawing), and most begin
  // nothing: that answer takes no run built.
  if (length == 1 && !font::quickLookupsOf(*data->fontdata).mayStart(ligatureCode(*data, codes[0]))) return 0;
  return searchRun(*data, ligatures, length, codes, result);
}

uint32_t getswashdisplay(glyphdata *data, uint32_t previous, uint32_t code, uint32_t next) {
  if (!data || !data->fontdata->swashcount) return 0;
  const fontdata &tables = *data->fontdata;
  const TVD_Swash key{
      0, 0, throughOverlay(tables, previous), throughOverlay(tables, code), throughOverlay(tables, next), 0};
  const font::LockedEntries<const TVD_Swash> swashes(tables.swashes, tables.swashcount);
  const auto found = std::partition_point(
      swashes.begin(), swashes.end(), [&](const TVD_Swash &swash) { return qsortfunc_sortswash(&swash, &key) < 0; });
  return found != swashes.end() && qsortfunc_sortswash(found, &key) == 0 ? found->replacement : 0;
}

uint32_t TVD_GetSwash(TVD_Output *output, uint32_t previous, uint32_t code, uint32_t next) {
  return getswashdisplay(currentOf(output), previous, code, next);
}

int16_t TVD_GetTrackAmount(TVD_Output *output, COORD, int32_t selector, uint32_t code) {
  glyphdata *data = currentOf(output);
  if (!data) return 0;
  switch (selector & 0xFF) {
    case 1: {
      // Every character spaced to the widest.
      const int32_t width = widthWithFallback(*data, code, nullptr), widest = data->fontdata->widest;
      return widest > width ? font::wrap16(widest - width) : 0;
    }
    case 10: return data->tracks[0];
    case 15: return data->tracks[1];
    case 20: return data->tracks[2];
    case 25: return data->tracks[3];
    case 30: return data->tracks[4];
    default: return 0;
  }
}

int32_t getkernpairlist(TVD_Output *output, const TVD_KernPair **pairs, int32_t *count) {
  glyphdata *data = currentOf(output);
  if (!data) return 0;
  if (pairs) *pairs = data->kernpairs;
  if (count) *count = static_cast<int32_t>(kernPairsOf(*data).size());
  return 1;
}

int32_t getligaturelist(TVD_Output *output, const TVD_Ligature **ligatures, int32_t *count) {
  glyphdata *data = currentOf(output);
  if (!data) return 0;
  if (ligatures) *ligatures = data->ligatures;
  if (count) *count = static_cast<int32_t>(ligaturesOf(*data).size());
  return 1;
}

int32_t gettracktable(TVD_Output *output, int32_t index, const TVD_TrackPoint **table, int32_t *count) {
  glyphdata *data = currentOf(output);
  if (!data || index < 0 || index >= TVD_TRACKS) return 0;
  if (table) *table = data->fontdata->tracks[index];
  if (count) *count = data->fontdata->trackcounts[index];
  return 1;
}

int32_t TVD_GetCharSet(TVD_Output *output, MHandle handle) {
  if (!handle) return 0;
  glyphdata *data = currentOf(output);
  if (!data) return 0;
  const fontdata &tables = *data->fontdata;
  // A slot without a width holds TVD_NOWIDTH, not 0, and counts.
  const auto counts = [&](uint32_t code) {
    return tables.widthtable[code] != 0 || (tables.overlay && tables.overlay[code]);
  };
  const std::span<const TVD_CharWidth> widths = widthsOf(*data);
  size_t count = widths.size();
  for (uint32_t code = 1; code < TVD_WIDTHTABLE_SIZE; ++code) count += counts(code) ? 1 : 0;
  if (!TV_MHRealloc(handle, count * sizeof(uint32_t))) return 0;
  auto *codes = static_cast<uint32_t *>(TV_MHLock(handle));
  size_t at = 0;
  for (uint32_t code = 1; code < TVD_WIDTHTABLE_SIZE; ++code)
    if (counts(code)) codes[at++] = code;
  for (const TVD_CharWidth &width : widths) codes[at++] = width.code;
  TV_MHUnlock(handle);
  return static_cast<int32_t>(count);
}

int32_t TVD_GetUnicodeAttrEx(TVD_Output *output, uint32_t code, const GetTagItem *list) {
  glyphdata *data = currentOf(output);
  if (!data || !list) return 1;
  auto face = static_cast<FT_Face>(getftface(output->display, data->entry));
  if (!face) return 1;
  code = throughOverlay(*data->fontdata, code);
  const uint32_t glyph = glyphIndexOf(*data->fontdata, face, code);
  const GetTagItem *cursor = list;
  while (const GetTagItem *item = TV_NextGetTagItem(&cursor)) {
    auto *buffer = reinterpret_cast<char *>(item->gti_Data[3]);
    if (item->gti_Tag != UNIATTR_Name || (item->gti_Data[0] & TVD_UNIATTR_MASK) != TVD_UNIATTR_NAME || !buffer)
      continue;
    const auto size = static_cast<int32_t>(std::min<uintptr_t>(item->gti_Data[1], INT32_MAX));
    const int32_t length = getglyphguiname(face, glyph, code, buffer, size);
    if (auto *out = reinterpret_cast<uint32_t *>(item->gti_Data[2])) *out = static_cast<uint32_t>(length);
  }
  return 1;
}

int32_t getglyphguiname(void *face, uint32_t glyph, uint32_t code, char *buffer, int32_t size) {
  for (const auto &[named, name] : kDisplayNames)
    if (named == code) return writeName(buffer, size, name);
  return getglyphpsname(face, glyph, code, buffer, size);
}

int32_t getglyphpsname(void *face, uint32_t glyph, uint32_t code, char *buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  std::string name;
  if (!font::tryAll([&] { name = postScriptName(static_cast<FT_Face>(face), glyph, code); })) name.clear();
  return writeName(buffer, size, name);
}
