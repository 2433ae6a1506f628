// The font catalogue: one entry per scalable face of the font folders, found
// by name with its style variants, kept sorted, uniquely named and linked to
// its family's other faces; the faces open within a limit, the default font,
// and the catalogue's start and end.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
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

// Nothing may keep an entry that leaves the catalogue: not the last
// look-up, not an open face (a new entry at the same address would take it
// for its own), not another face's link.
void detach(TVD_Display &display, TVD_FontEntry *entry) {
  if (display.lastfound == entry) display.lastfound = nullptr;
  closeOpenFace(display, entry);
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
  TV_FreeList(display.glyphdata);
  display.glyphdata = nullptr;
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
  char path[FOLDER_PATHSIZE];
  if (!TV_MakePathAH(display.app, FOLDER_PREFERENCES, name.data(), path, sizeof path)) return std::nullopt;
  font::CacheFile file{path, {}};
  if (TV_DoesFileExist(display.app, path))
    file.read = path;
  else if (TV_MakePathAH(display.app, FOLDER_DEFAULTS, name.data(), path, sizeof path) &&
           TV_DoesFileExist(display.app, path))
    file.read = path;
  return file;
}

}  // namespace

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

// =================================================================== stand-ins

// No output selects a font yet.
// STAND-IN: glyph data
int32_t closecurrentfont(TVD_Output *) { return 0; }

// STAND-IN: glyph data
void closecurentfonts(TVD_Display *display) {
  if (!display || !display->outputs) return;
  for (void *output = TV_FirstNode(display->outputs); output; output = TV_NextNode(output))
    closecurrentfont(static_cast<TVD_Output *>(output));
}
