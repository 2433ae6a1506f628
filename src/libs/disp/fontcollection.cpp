// Font collections: the font settings, the collections of fonts and the
// usage history with their files, the start and end of the selection data,
// and the requesters that list and edit the collections. (The font
// selection requester, whose exported names begin with "fontsel", is
// fontselect.cpp.)
//
// Both files are plain text that users may edit or copy between machines,
// so their readers take any bytes: a line that does not parse is passed
// over, names are cut to 255 bytes after a whole character, and numbers that
// leave their fields break the line rather than wrap.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

constexpr char kCollectionsFile[] = "FontCollections";
constexpr char kUsageFile[] = "FontUsage";
constexpr char kFavorites[] = "Favorites";
constexpr uint32_t kCacheUnit = 1024;  // SETFONTCACHE counts the glyph cache in KB

const char *nameOf(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// ------------------------------------------------------------- settings

// The words of a settings key, or nothing when it is absent.
struct KeyWords {
  int32_t count = 0;
  char **words = nullptr;
};

bool findKey(const TVD_Display &display, const char *key, KeyWords &found) {
  return TV_GetAppArgCV(display.app, key, &found.count, &found.words) != 0;
}

// A rescan asked for in the settings happens once: the request is reset in
// the settings file before the folders are read again.
bool readUpdateRequest(TVD_Display &display) {
  KeyWords key;
  if (!findKey(display, "UPDATEFONTPATHS", key)) return true;
  uintptr_t update = 0;
  if (!TV_ParseArg(display.app, key.count, key.words, &update, "UPDATE/B")) return false;
  if (!update) return true;
  if (!TV_LoadTempSettings(display.app, nullptr)) return false;
  const char *reset[] = {"UPDATEFONTPATHS", "FALSE"};
  TV_SetAppArgCV(display.app, 2, reset);
  TV_SaveTempSettings(display.app, nullptr);
  TV_FreeTempSettings(display.app);
  fontpath_update_all(&display);
  fontentry_update(&display);
  return true;
}

// A number the template read, or nothing when it is negative or its bytes
// would leave 32 bits: the setting then stays as it is.
bool fitsSetting(uintptr_t slot, uint32_t unit) {
  const auto value = static_cast<intptr_t>(slot);
  return value >= 0 && static_cast<uint64_t>(value) * unit <= UINT32_MAX;
}

bool readFontCache(TVD_Display &display) {
  KeyWords key;
  if (!findKey(display, "SETFONTCACHE", key)) return true;
  uintptr_t slots[3] = {display.glyphcachebudget / kCacheUnit, display.glyphcacherows, display.openfacelimit};
  if (!TV_ParseArg(display.app, key.count, key.words, slots, "SIZE/9,HEIGHT/9,OPENFONTS/9")) return false;
  if (fitsSetting(slots[0], kCacheUnit)) display.glyphcachebudget = static_cast<uint32_t>(slots[0]) * kCacheUnit;
  if (fitsSetting(slots[1], 1)) display.glyphcacherows = static_cast<uint32_t>(slots[1]);
  if (fitsSetting(slots[2], 1)) display.openfacelimit = static_cast<uint32_t>(slots[2]);
  return true;
}

// Off only when exactly one word follows the key and says so: a settings
// line of another form keeps the system's fonts.
void readSystemFonts(TVD_Display &display) {
  KeyWords key;
  if (!findKey(display, "USESYSTEMFONTS", key)) return;
  const bool off = key.count == 2 && (TV_stricmp(key.words[1], "FALSE") == 0 || TV_stricmp(key.words[1], "OFF") == 0);
  display.usesystemfonts = off ? 0 : 1;
}

bool readFontPath(TVD_Display &display) {
  KeyWords key;
  if (!findKey(display, "SETFONTPATH", key)) return true;
  uintptr_t path = 0;
  if (!TV_ParseArg(display.app, key.count, key.words, &path, "PATH/S")) return false;
  if (!path) return true;
  if (char *copy = TV_DuplicatePath(display.app, reinterpret_cast<const char *>(path))) {
    TV_FreePath(display.fontfolder);
    display.fontfolder = copy;
  }
  return true;
}

// --------------------------------------------------------------- records

TVD_FontCollection *asCollection(void *node) { return static_cast<TVD_FontCollection *>(node); }
TVD_FontUsage *asUsage(void *node) { return static_cast<TVD_FontUsage *>(node); }

List *membersOf(TVD_FontCollection *collection, int32_t kind) {
  return kind == 1 ? collection->faces : collection->families;
}

void *findMember(List *members, const char *name) {
  return members && name ? TV_FindNodeName(members, name, 1, nullptr) : nullptr;
}

TVD_FontCollection *findCollection(const TVD_Display &display, const char *name) {
  return display.fontcollections ? asCollection(TV_FindNodeName(display.fontcollections, name, 1, nullptr)) : nullptr;
}

void freeCollection(TVD_FontCollection *collection) {
  TV_FreeList(collection->faces);
  TV_FreeList(collection->families);
  TV_FreeNode(collection);
}

bool later(uint32_t date, uint32_t time, uint32_t thanDate, uint32_t thanTime) {
  return date != thanDate ? date > thanDate : time > thanTime;
}

// ----------------------------------------------------------------- files

// Reads a file of the preferences folder with `reader`; false when its path
// cannot be made or memory runs out.
template <class Reader>
bool readSettingsFile(TVD_Display &display, const char *name, Reader reader) {
  bool found = false;
  font::tryAll([&] {
    const auto text = font::readSettingsText(display, name);
    found = text.has_value();
    if (text) reader(display, *text);
  });
  return found;
}

// Lines of a text file; a line ends at a CR or an LF, and the blanks, tabs
// and empty lines before a line's first character are skipped.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool next(std::string_view &line) {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) && text_[at_]) ++at_;
    if (at_ >= text_.size()) return false;
    const size_t end = text_.find_first_of("\r\n", at_);
    line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
    at_ += line.size();
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

void skipBlanks(std::string_view &text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
}

// A name of at most 255 bytes, cut after a whole character.
std::string nameFrom(std::string_view text) {
  char name[TVD_FONTNAME_MAX + 1];
  font::copyText(name, text);
  return name;
}

bool startsWithWord(std::string_view line, std::string_view word) {
  return line.size() >= word.size() && TV_strnicmp(line.data(), word.data(), static_cast<int32_t>(word.size())) == 0;
}

// The keyword of a collections line and its name, or nothing.
enum class CollectionLine { Other, Collection, Family, Font };

CollectionLine parseCollectionLine(std::string_view line, std::string &name) {
  constexpr struct {
    std::string_view word;
    CollectionLine kind;
  } kKeywords[] = {
      {"COLLECTION", CollectionLine::Collection}, {"FAMILY", CollectionLine::Family}, {"FONT", CollectionLine::Font}};
  for (const auto &keyword : kKeywords) {
    if (!startsWithWord(line, keyword.word)) continue;
    line.remove_prefix(keyword.word.size());
    skipBlanks(line);
    name = nameFrom(line);
    return name.empty() ? CollectionLine::Other : keyword.kind;
  }
  return CollectionLine::Other;
}

void readCollections(TVD_Display &display, std::string_view text) {
  LineReader lines(text);
  std::string_view line;
  std::string name;
  TVD_FontCollection *current = nullptr;
  while (lines.next(line)) {
    switch (parseCollectionLine(line, name)) {
      case CollectionLine::Collection:
        // A name met again keeps the first block: its members are not mixed in.
        current = findCollection(display, name.c_str()) ? nullptr : AddCollection(&display, name.c_str());
        break;
      case CollectionLine::Family:
        if (current) AddMemberToCollection(current, name.c_str(), 2);
        break;
      case CollectionLine::Font:
        if (current) AddMemberToCollection(current, name.c_str(), 1);
        break;
      case CollectionLine::Other: break;
    }
  }
}

// Digits of a field that holds at most `limit`; false when there are none or
// the number would exceed it.
bool readNumber(std::string_view &text, uint64_t limit, uint64_t &value) {
  size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    const auto digit = static_cast<uint64_t>(text[digits] - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
    ++digits;
  }
  text.remove_prefix(digits);
  return digits > 0;
}

bool readSeparator(std::string_view &text, char separator) {
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  return true;
}

struct UsageLine {
  uint32_t date = 0, time = 0;
  uint64_t count = 0;
  std::string name;
};

// "yyyy-mm-dd hh:mm:ss count name"; each part of the date and time must fit
// its byte of the packed form (the year its 16 bits).
bool parseUsageLine(std::string_view line, UsageLine &usage) {
  uint64_t year, month, day, hour, minute, second;
  const bool parsed = readNumber(line, 0xFFFF, year) && readSeparator(line, '-') && readNumber(line, 0xFF, month) &&
                      readSeparator(line, '-') && readNumber(line, 0xFF, day) && (skipBlanks(line), true) &&
                      readNumber(line, 0xFF, hour) && readSeparator(line, ':') && readNumber(line, 0xFF, minute) &&
                      readSeparator(line, ':') && readNumber(line, 0xFF, second) && (skipBlanks(line), true) &&
                      readNumber(line, UINT64_MAX, usage.count);
  if (!parsed) return false;
  skipBlanks(line);
  usage.name = nameFrom(line);
  usage.date = static_cast<uint32_t>(year << 16 | month << 8 | day);
  usage.time = static_cast<uint32_t>(hour << 24 | minute << 16 | second << 8);
  return true;
}

void readUsage(TVD_Display &display, std::string_view text) {
  LineReader lines(text);
  std::string_view line;
  UsageLine usage;
  while (lines.next(line)) {
    if (!parseUsageLine(line, usage) || usage.name.empty() || !usage.count || (!usage.date && !usage.time)) continue;
    AddFontToUsageList(&display, usage.name.c_str(), usage.time, usage.date, static_cast<uint32_t>(usage.count),
                       static_cast<uint32_t>(usage.count >> 32));
  }
}

void appendMembers(std::string &text, List *members, const char *format) {
  char line[TVD_FONTNAME_MAX + 16];
  for (void *node = TV_FirstNode(members); node; node = TV_NextNode(node)) {
    TV_sprintf(line, sizeof line, format, nameOf(node));
    text += line;
  }
}

std::string collectionsText(const TVD_Display &display) {
  std::string text;
  char line[TVD_FONTNAME_MAX + 16];
  for (void *node = TV_FirstNode(display.fontcollections); node; node = TV_NextNode(node)) {
    TV_sprintf(line, sizeof line, "COLLECTION %s\n", nameOf(node));
    text += line;
    appendMembers(text, asCollection(node)->families, "\tFAMILY %s\n");
    appendMembers(text, asCollection(node)->faces, "\tFONT %s\n");
    text += "ENDCOLLECTION\n";
  }
  return text;
}

std::string usageText(const TVD_Display &display) {
  std::string text;
  char line[TVD_FONTNAME_MAX + 64];
  for (void *node = TV_FirstNode(display.fontusage); node; node = TV_NextNode(node)) {
    const TVD_FontUsage &usage = *asUsage(node);
    TV_sprintf(line, sizeof line, "%4d-%2d-%2d %2d:%2d:%2d %v %s\n", usage.date >> 16, usage.date >> 8 & 0xFF,
               usage.date & 0xFF, usage.time >> 24, usage.time >> 16 & 0xFF, usage.time >> 8 & 0xFF, usage.count,
               nameOf(node));
    text += line;
  }
  return text;
}

// The usage of every font the catalogue knows reaches its history, so that
// what this run used is written with what earlier runs did.
void gatherUsage(TVD_Display &display) {
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry))
    if (entry->usecount)
      AddFontToUsageList(&display, entry->name, entry->lastusetime, entry->lastusedate,
                         static_cast<uint32_t>(entry->usecount), static_cast<uint32_t>(entry->usecount >> 32));
}

void freeCollections(TVD_Display &display) {
  while (void *node = TV_RemoveNodeHead(display.fontcollections)) freeCollection(asCollection(node));
  TV_FreeList(display.fontcollections);
  display.fontcollections = nullptr;
}

void freeFontListControls(TVD_Display &display) {
  for (void *node = TV_FirstNode(display.fontlistcontrols); node; node = TV_NextNode(node))
    clearfontlist(static_cast<TVD_FontListControl *>(node));
  TV_FreeList(display.fontlistcontrols);
  display.fontlistcontrols = nullptr;
}

}  // namespace

// =================================================================== text files

// A file of the preferences folder, or of Defaults when the user has none
// (a missing file reads as empty); nothing when its path cannot be made.
// Memory that runs out throws.
std::optional<std::string> font::readSettingsText(const TVD_Display &display, const char *name) {
  const auto file = preferenceFile(display, name);
  if (!file) return std::nullopt;
  std::string text;
  FileHandle *handle =
      file->read.empty() ? nullptr : TV_OpenFileA(display.app, file->read.c_str(), OSFILE_MODE_READ, nullptr);
  if (!handle) return text;
  text.resize(TV_GetFileSizeFH(handle));
  const bool read = TV_ReadFile(handle, text.data(), static_cast<uint32_t>(text.size())) != 0;
  TV_CloseFile(handle);
  if (!read) text.clear();
  return text;
}

namespace {

// Whether the file at `path` holds exactly `text`.
bool holdsText(apphandle app, const std::string &path, const std::string &text) {
  FileHandle *handle = TV_OpenFileA(app, path.c_str(), OSFILE_MODE_READ, nullptr);
  if (!handle) return false;
  std::string held(TV_GetFileSizeFH(handle), '\0');
  const bool same = held.size() == text.size() &&
                    (held.empty() || TV_ReadFile(handle, held.data(), static_cast<uint32_t>(held.size())) != 0) &&
                    held == text;
  TV_CloseFile(handle);
  return same;
}

}  // namespace

// The file is written whole beside the old one and takes its place only
// when complete, so that a failed write leaves the old file. A file that
// holds the text already is left alone: most runs change no setting.
bool font::writeSettingsText(const TVD_Display &display, const char *name, const std::string &text) {
  const auto file = preferenceFile(display, name);
  if (!file) return false;
  if (holdsText(display.app, file->write, text)) return true;
  if (!TV_CreateFolder(display.app, FOLDER_PREFERENCES)) return false;
  const std::string temporary = file->write + ".new";
  FileHandle *handle = TV_OpenFileA(display.app, temporary.c_str(), OSFILE_MODE_CREATE, nullptr);
  if (!handle) return false;
  const bool written =
      TV_WriteFile(handle, text.data(), static_cast<uint32_t>(text.size())) != 0 && TV_FlushFile(handle) != 0;
  TV_CloseFile(handle);
  if (written && OS_ReplaceFile(temporary.c_str(), file->write.c_str())) return true;
  OS_DeleteFile(temporary.c_str());
  return false;
}

// =================================================================== settings

int32_t TVD_LoadFontSettings(TVD_Display *display) {
  if (!display) return 0;
  if (!readUpdateRequest(*display) || !readFontCache(*display)) return 0;
  readSystemFonts(*display);
  return readFontPath(*display) ? 1 : 0;
}

int32_t TVD_SaveFontSettings(TVD_Display *display) {
  if (!display) return 0;
  char size[12], height[12], open[12];
  TV_sprintf(size, sizeof size, "%u", display->glyphcachebudget / kCacheUnit);
  TV_sprintf(height, sizeof height, "%u", display->glyphcacherows);
  TV_sprintf(open, sizeof open, "%u", display->openfacelimit);
  const char *cache[] = {"SETFONTCACHE", size, height, "OPENFONTS", open};
  TV_SetAppArgCV(display->app, 5, cache);
  const char *system[] = {"USESYSTEMFONTS", display->usesystemfonts ? "TRUE" : "FALSE"};
  TV_SetAppArgCV(display->app, 2, system);
  if (display->fontfolder) {
    const char *path[] = {"SETFONTPATH", display->fontfolder};
    TV_SetAppArgCV(display->app, 2, path);
  }
  return 1;
}

// =================================================================== start, end

int32_t initselectfont(TVD_Display *display) {
  if (!display) return 0;
  for (int32_t &side : display->fontrequesterframe) side = -1;
  display->showfontsample = 1;
  display->fontlistcontrols = TV_CreateList(display->app, TAG_END);
  display->fontcollections = TV_CreateList(display->app, TAG_END);
  display->fontusage = TV_CreateList(display->app, TAG_END);
  LoadCollectionList(display);
  LoadUsageList(display);
  // The catalogue was repaired before the history was read: its faces take
  // their usage now, so that this run's uses add to the earlier runs'.
  for (TVD_FontEntry *entry = font::firstEntry(*display); entry; entry = font::nextEntry(entry))
    UpdateFontEntryFromUsageList(display, entry);
  return 1;
}

void cleanupselectfont(TVD_Display *display) {
  if (!display) return;
  SaveCollectionList(display);
  SaveUsageList(display);
  freeFontListControls(*display);
  freeCollections(*display);
  TV_FreeList(display->fontusage);
  display->fontusage = nullptr;
}

// =================================================================== files

int32_t LoadCollectionList(TVD_Display *display) {
  if (!display || !display->fontcollections) return 0;
  const bool found = readSettingsFile(*display, kCollectionsFile, readCollections);
  if (!findCollection(*display, kFavorites)) AddCollection(display, kFavorites);
  display->collectionschanged = 0;
  return found ? 1 : 0;
}

int32_t LoadUsageList(TVD_Display *display) {
  if (!display || !display->fontusage) return 0;
  return readSettingsFile(*display, kUsageFile, readUsage) ? 1 : 0;
}

int32_t SaveCollectionList(TVD_Display *display) {
  if (!display || !display->fontcollections || !display->collectionschanged) return 1;
  font::tryAll([&] { font::writeSettingsText(*display, kCollectionsFile, collectionsText(*display)); });
  display->collectionschanged = 0;
  return 1;
}

int32_t SaveUsageList(TVD_Display *display) {
  if (!display || !display->fontusage) return 1;
  gatherUsage(*display);
  font::tryAll([&] { font::writeSettingsText(*display, kUsageFile, usageText(*display)); });
  return 1;
}

// =================================================================== collections

TVD_FontCollection *AddCollection(TVD_Display *display, const char *name) {
  if (!display || !display->fontcollections || !name || findCollection(*display, name)) return nullptr;
  auto *collection = asCollection(font::createNamedNode(display->app, sizeof(TVD_FontCollection), name));
  if (!collection) return nullptr;
  collection->app = display->app;
  collection->display = display;
  collection->faces = TV_CreateList(display->app, TAG_END);
  collection->families = TV_CreateList(display->app, TAG_END);
  if (!collection->faces || !collection->families) {
    freeCollection(collection);
    return nullptr;
  }
  TV_AddNodeTail(display->fontcollections, collection);
  display->collectionschanged = 1;
  return collection;
}

int32_t AddMemberToCollection(TVD_FontCollection *collection, const char *name, int32_t kind) {
  if (!collection || !name) return 0;
  List *members = membersOf(collection, kind);
  if (findMember(members, name)) return 0;
  void *member = font::createNamedNode(collection->app, 0, name);
  if (!member) return 0;
  TV_AddNodeTail(members, member);
  collection->display->collectionschanged = 1;
  return 1;
}

int32_t RemoveMemberFromCollection(TVD_FontCollection *collection, const char *name, int32_t kind) {
  if (!collection) return 0;
  void *member = findMember(membersOf(collection, kind), name);
  if (!member) return 0;
  TV_RemoveNode(member);
  TV_FreeNode(member);
  collection->display->collectionschanged = 1;
  return 1;
}

void RemoveCollection(TVD_FontCollection *collection) {
  if (!collection) return;
  collection->display->collectionschanged = 1;
  TV_RemoveNode(collection);
  freeCollection(collection);
}

int32_t FontIsInCollection(TVD_FontCollection *collection, const char *name) {
  return collection && findMember(collection->faces, name) ? 1 : 0;
}

int32_t FamilyIsInCollection(TVD_FontCollection *collection, const char *family) {
  return collection && findMember(collection->families, family) ? 1 : 0;
}

// =================================================================== usage

TVD_FontUsage *AddFontToUsageList(TVD_Display *display, const char *name, uint32_t time, uint32_t date,
                                  uint32_t countlow, uint32_t counthigh) {
  if (!display || !display->fontusage || !name) return nullptr;
  const uint64_t count = uint64_t{counthigh} << 32 | countlow;
  auto *usage = asUsage(TV_FindNodeName(display->fontusage, name, 1, nullptr));
  if (!usage) {
    usage = asUsage(font::createNamedNode(display->app, sizeof(TVD_FontUsage), name));
    if (!usage) return nullptr;
    TV_AddNodeTail(display->fontusage, usage);
  }
  if (later(date, time, usage->date, usage->time)) {
    usage->date = date;
    usage->time = time;
  }
  if (count > usage->count) usage->count = count;
  return usage;
}

void UpdateFontEntryFromUsageList(TVD_Display *display, TVD_FontEntry *entry) {
  if (!display || !display->fontusage || !entry) return;
  const auto *usage = asUsage(TV_FindNodeName(display->fontusage, entry->name, 1, nullptr));
  if (!usage) return;
  if (later(usage->date, usage->time, entry->lastusedate, entry->lastusetime)) {
    entry->lastusedate = usage->date;
    entry->lastusetime = usage->time;
  }
  if (usage->count > entry->usecount) entry->usecount = usage->count;
}

// =================================================================== requesters

namespace {

constexpr uint16_t kEditorRequester = 3133, kCollectionsRequester = 3134;
constexpr uint16_t kFavoritesString = 27, kNewCollectionName = 33;
constexpr uint16_t kIconIn = 100, kIconOut = 101, kIconFamilyIn = 102;
constexpr int32_t kFaceIndent = 17;  // pixels of a face row under its family row
constexpr int32_t kIconWidth = 15;

// Control ids of the collection editor and the collection list.
enum : uint16_t {
  kOK = 1,
  kCancel = 2,
  kNew = 5,
  kEdit = 6,
  kRemove = 7,
  kNameField = 10,
  kNameText = 11,
  kRows = 100
};
constexpr uint16_t kCollections = 10;

bool isFavoritesName(const char *name) { return name && TV_stricmp(name, kFavorites) == 0; }

bool endedWith(const WinMsg *ended, uint16_t id) { return ended && ended->type == WINMSG_CONTROL && ended->id == id; }

void openOver(WindowHandle *requester, WindowHandle *parent) {
  if (parent) TV_SetReqWinAttr(requester, WINATTR_SheetParent, parent, TAG_END);
}

constexpr size_t kNoFamily = SIZE_MAX;

bool sameFamily(const TVD_FontEntry *a, const TVD_FontEntry *b) {
  return a && b && TV_stricmp(a->family, b->family) == 0;
}

// An item of a row's record: a text or an icon in a column of `width`
// pixels (0: as wide as it is).
NodeRecord recordItem(uint8_t type, int32_t width, const void *value) {
  NodeRecord item{};
  item.type = type;
  item.align = NRALIGN_LEFT;
  item.width = static_cast<uint16_t>(width);
  item.value = reinterpret_cast<uintptr_t>(value);
  return item;
}

// A row of the collection editor: a family of two faces or more, a face
// under its family's row, or a face alone.
enum class RowKind : uintptr_t { Family = 0, FamilyFace = 1, LoneFace = 2 };

struct EditorRow {
  std::string name;
  RowKind kind;
  bool checked;
  size_t family;  // the row of a face's family, kNoFamily for a lone face
};

class CollectionEditor {
 public:
  CollectionEditor(TVD_Display &display, TVD_FontCollection &collection, WindowHandle *requester)
      : display_(display), collection_(collection), requester_(requester) {}

  void build() {
    TVD_FontEntry *previous = nullptr;
    size_t family = kNoFamily;
    for (TVD_FontEntry *entry = font::firstEntry(display_); entry; entry = font::nextEntry(entry)) {
      if (!sameFamily(previous, entry)) {
        family = kNoFamily;
        if (sameFamily(entry, font::nextEntry(entry))) {
          family = rows_.size();
          rows_.push_back(
              {entry->family, RowKind::Family, FamilyIsInCollection(&collection_, entry->family) != 0, kNoFamily});
        }
      }
      rows_.push_back({entry->name, family == kNoFamily ? RowKind::LoneFace : RowKind::FamilyFace,
                       FontIsInCollection(&collection_, entry->name) != 0, family});
      previous = entry;
    }
  }

  const std::vector<EditorRow> &rows() const { return rows_; }

  // The rows as the list view shows them: the indent, the membership icon
  // and the name.
  void show(int32_t current) {
    List *list = TV_CreateList(display_.app, TAG_END);
    if (!list) return;
    for (const EditorRow &row : rows_) {
      NodeRecord record[4] = {};
      size_t at = 0;
      if (row.kind == RowKind::FamilyFace) record[at++] = recordItem(NRTYPE_TEXT, kFaceIndent, "");
      record[at++] = recordItem(NRTYPE_ICON, kIconWidth, TV_GetIconRH(display_.app, display_.rsrc, iconOf(row)));
      record[at++] = recordItem(NRTYPE_TEXT, 0, row.name.c_str());
      TV_CreateNode(display_.app, 0, NODEATTR_Record, record, NODEATTR_UserData, static_cast<uintptr_t>(row.kind),
                    NODEATTR_AddTail, list, TAG_END);
    }
    TV_SetReqObjAttr(requester_, kRows, CTRLATTR_List, list, CTRLATTR_Current, current, TAG_END);
    TV_FreeList(list);
  }

  // A click that falls on the icon of the current row toggles it.
  void click(const WinMsg &msg) {
    const auto current = static_cast<int32_t>(TV_GetReqObjAttr(requester_, kRows, CTRLATTR_Current));
    if (current < 0 || static_cast<size_t>(current) >= rows_.size()) return;
    const auto left = static_cast<int32_t>(TV_GetReqObjAttr(requester_, kRows, CTRLATTR_ViewLeft));
    const int32_t indent = rows_[current].kind == RowKind::FamilyFace ? kFaceIndent : 0;
    const int32_t x = msg.x - left;
    if (x < indent || x >= indent + kIconWidth) return;
    rows_[current].checked = !rows_[current].checked;
    show(current);
  }

  // Both member lists become the checked rows.
  void apply() {
    TV_ClearList(collection_.faces);
    TV_ClearList(collection_.families);
    for (const EditorRow &row : rows_)
      if (row.checked) AddMemberToCollection(&collection_, row.name.c_str(), row.kind == RowKind::Family ? 2 : 1);
    display_.collectionschanged = 1;
  }

 private:
  uint16_t iconOf(const EditorRow &row) const {
    if (row.checked) return kIconIn;
    return row.family != kNoFamily && rows_[row.family].checked ? kIconFamilyIn : kIconOut;
  }

  TVD_Display &display_;
  TVD_FontCollection &collection_;
  WindowHandle *requester_;
  std::vector<EditorRow> rows_;
};

struct EditorRun {
  CollectionEditor *editor;
  TVD_FontCollection *collection;
  bool favorites;
};

// A name another collection has, or none, would merge or lose collections
// at the next start: it is refused and the requester stays.
bool acceptsName(const TVD_FontCollection &collection, WindowHandle *requester) {
  const char *name = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kNameField, CTRLATTR_String));
  if (!name || !name[0]) return false;
  TVD_FontCollection *named = findCollection(*collection.display, name);
  return !named || named == &collection;
}

int32_t editorCallback(WinMsg *msg) {
  if (!msg || msg->type != WINMSG_CONTROL) return 0;
  auto &run = *reinterpret_cast<EditorRun *>(msg->userdata);
  switch (msg->id) {
    case kOK:
      if (run.favorites || acceptsName(*run.collection, msg->window)) return -1;
      TV_Beep();
      return 0;
    case kCancel: return -1;
    case kRows: run.editor->click(*msg); return 0;
    default: return 0;
  }
}

void renameCollection(TVD_FontCollection &collection, WindowHandle *requester) {
  const char *name = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kNameField, CTRLATTR_String));
  if (name && TV_strcmp(name, nameOf(&collection)) != 0) {
    const std::string copy = name;  // the field's text may go with the node's
    TV_SetNodeAttr(&collection, NODEATTR_Name, copy.c_str(), TAG_END);
  }
}

bool runEditor(TVD_Display &display, WindowHandle *parent, TVD_FontCollection &collection) {
  WindowHandle *requester = TV_CreateRequesterRH(display.app, display.rsrc, kEditorRequester);
  if (!requester) return false;
  openOver(requester, parent);
  const bool favorites = isFavoritesName(nameOf(&collection));
  TV_SetReqObjAttr(requester, favorites ? kNameField : kNameText, CTRLATTR_Hidden, 1, TAG_END);
  if (favorites)
    TV_SetReqObjAttr(requester, kNameText, CTRLATTR_String,
                     TV_GetStringRH(display.app, display.rsrc, 101, kFavoritesString), TAG_END);
  else
    TV_SetReqObjAttr(requester, kNameField, CTRLATTR_String, nameOf(&collection), TAG_END);
  CollectionEditor editor(display, collection, requester);
  editor.build();
  editor.show(-1);
  EditorRun run{&editor, &collection, favorites};
  const bool confirmed = endedWith(TV_DoRequester(requester, editorCallback, reinterpret_cast<uintptr_t>(&run)), kOK);
  if (confirmed) {
    if (!favorites) renameCollection(collection, requester);
    editor.apply();
  }
  TV_FreeRequester(requester);
  return confirmed;
}

// ------------------------------------------------------- collection list

class CollectionList {
 public:
  CollectionList(TVD_Display &display, WindowHandle *requester) : display_(display), requester_(requester) {}

  void show(TVD_FontCollection *current) {
    struct Shown {
      std::string name;
      TVD_FontCollection *collection;
    };
    std::vector<Shown> shown;
    for (void *node = TV_FirstNode(display_.fontcollections); node; node = TV_NextNode(node)) {
      const char *name = TV_strcmp(nameOf(node), kFavorites) == 0
                             ? TV_GetStringRH(display_.app, display_.rsrc, 101, kFavoritesString)
                             : nameOf(node);
      shown.push_back({name ? name : nameOf(node), asCollection(node)});
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown &a, const Shown &b) { return TV_stricmp(a.name.c_str(), b.name.c_str()) < 0; });
    collections_.clear();
    List *list = TV_CreateList(display_.app, TAG_END);
    if (!list) return;
    int32_t row = -1;
    for (const Shown &entry : shown) {
      if (entry.collection == current) row = static_cast<int32_t>(collections_.size());
      collections_.push_back(entry.collection);
      TV_CreateNode(display_.app, 0, NODEATTR_Name, entry.name.c_str(), NODEATTR_AddTail, list, TAG_END);
    }
    TV_SetReqObjAttr(requester_, kCollections, CTRLATTR_List, list, CTRLATTR_Current, row, TAG_END);
    TV_FreeList(list);
    select(row);
  }

  void select(int32_t row) {
    current_ = row >= 0 && static_cast<size_t>(row) < collections_.size() ? collections_[row] : nullptr;
    TV_SetReqObjAttr(requester_, kEdit, CTRLATTR_Disabled, current_ ? 0 : 1, TAG_END);
    TV_SetReqObjAttr(requester_, kRemove, CTRLATTR_Disabled, current_ ? 0 : 1, TAG_END);
  }

  void add() {
    const char *name = TV_GetStringRH(display_.app, display_.rsrc, 101, kNewCollectionName);
    if (!name || findCollection(display_, name)) return;
    TVD_FontCollection *made = AddCollection(&display_, name);
    if (!made) return;
    if (runEditor(display_, requester_, *made))
      show(made);
    else
      RemoveCollection(made);
  }

  void edit() {
    if (current_ && runEditor(display_, requester_, *current_)) show(current_);
  }

  void remove() {
    if (!current_) return;
    RemoveCollection(current_);
    show(nullptr);
  }

 private:
  TVD_Display &display_;
  WindowHandle *requester_;
  std::vector<TVD_FontCollection *> collections_;  // by row
  TVD_FontCollection *current_ = nullptr;
};

int32_t collectionsCallback(WinMsg *msg) {
  if (!msg || msg->type != WINMSG_CONTROL) return 0;
  auto &list = *reinterpret_cast<CollectionList *>(msg->userdata);
  switch (msg->id) {
    case kOK:
    case kCancel: return -1;
    case kNew: list.add(); return 0;
    case kEdit: list.edit(); return 0;
    case kRemove: list.remove(); return 0;
    case kCollections:
      list.select(static_cast<int32_t>(TV_GetReqObjAttr(msg->window, kCollections, CTRLATTR_Current)));
      return 0;
    default: return 0;
  }
}

}  // namespace

int32_t edit_collection(TVD_Display *display, WindowHandle *parent, TVD_FontCollection *collection) {
  if (!display || !collection) return 0;
  bool confirmed = false;
  font::tryAll([&] { confirmed = runEditor(*display, parent, *collection); });
  return confirmed ? 1 : 0;
}

int32_t define_collections(TVD_Display *display, WindowHandle *parent, TVD_FontCollection *select) {
  if (!display || !display->fontcollections) return 0;
  WindowHandle *requester = TV_CreateRequesterRH(display->app, display->rsrc, kCollectionsRequester);
  if (!requester) return 0;
  openOver(requester, parent);
  bool confirmed = false;
  font::tryAll([&] {
    CollectionList list(*display, requester);
    list.show(select);
    confirmed = endedWith(TV_DoRequester(requester, collectionsCallback, reinterpret_cast<uintptr_t>(&list)), kOK);
  });
  TV_FreeRequester(requester);
  return confirmed ? 1 : 0;
}
