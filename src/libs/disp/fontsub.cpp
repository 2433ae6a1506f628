// Font substitution: the global and document tables, their file, the
// replacement drawn for a missing font, and the substitution requester that
// both the opening of a document and the table editor run.
//
// The file is plain text that users edit and copy between machines: it is
// read line by line, and a line that does not hold three fields whose names
// fit an entry is passed over whole, since a cut name would name another
// font.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;
using talvenor::disp::tagData;

namespace {

constexpr char kSubstitutionFile[] = "FontSubstitutionData";
constexpr uint32_t kGrowth = 50;  // entries a table grows by
constexpr size_t kNameMax = TVD_FONTSUB_NAME_SIZE - 1;

using Entry = TVD_FontSubstitution;
using Table = TVD_FontSubstitutionHandle;

int32_t compareNames(const char *a, const char *b) { return TV_stricmp(a, b); }

// The first entry not before `name`, and the first after every entry equal
// to it.
Entry *lowerBound(const Table &table, const char *name) {
  return std::lower_bound(table.entries, table.entries + table.count, name,
                          [](const Entry &entry, const char *key) { return compareNames(entry.missing, key) < 0; });
}

Entry *upperBound(const Table &table, const char *name) {
  return std::upper_bound(table.entries, table.entries + table.count, name,
                          [](const char *key, const Entry &entry) { return compareNames(key, entry.missing) < 0; });
}

Entry *findEntry(const Table *table, const char *name) {
  if (!table || !name || !table->count) return nullptr;
  Entry *found = lowerBound(*table, name);
  return found != table->entries + table->count && compareNames(found->missing, name) == 0 ? found : nullptr;
}

// Room for `capacity` entries; false when memory runs out, the table then
// as it was.
bool reserve(Table &table, uint32_t capacity) {
  if (table.count + table.spare >= capacity) return true;
  auto *entries = static_cast<Entry *>(TV_MAlloc(table.display->app, sizeof(Entry) * capacity));
  if (!entries) return false;
  if (table.count) std::memcpy(entries, table.entries, sizeof(Entry) * table.count);
  TV_MFree(table.entries);
  table.entries = entries;
  table.spare = capacity - table.count;
  return true;
}

Table *createTable(TVD_Display *display, uint32_t capacity) {
  if (!display) return nullptr;
  auto *table = static_cast<Table *>(TV_MAlloc(display->app, sizeof(Table)));
  if (!table) return nullptr;
  table->display = display;
  if (!reserve(*table, capacity)) {
    TV_MFree(table);
    return nullptr;
  }
  return table;
}

void removeEntry(Table &table, Entry *entry) {
  const auto after = static_cast<size_t>(table.entries + table.count - entry - 1);
  std::memmove(entry, entry + 1, sizeof(Entry) * after);
  --table.count;
  ++table.spare;
}

bool removeName(Table *table, const char *name) {
  Entry *entry = findEntry(table, name);
  if (!entry) return false;
  removeEntry(*table, entry);
  return true;
}

bool fitsEntry(std::string_view name) { return !name.empty() && name.size() <= kNameMax; }

void copyName(char (&out)[TVD_FONTSUB_NAME_SIZE], std::string_view name) {
  const size_t length = std::min(name.size(), kNameMax);
  std::memcpy(out, name.data(), length);
  out[length] = 0;
}

// ------------------------------------------------------------------ file

// One line's three fields, or nothing when the line has fewer, an empty
// one, or a name that does not fit an entry. Fields after the third are
// passed over.
bool parseLine(std::string_view line, Entry &entry) {
  std::string_view fields[3];
  for (std::string_view &field : fields) {
    if (line.data() == nullptr) return false;
    const size_t tab = line.find('\t');
    field = line.substr(0, tab);
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    if (field.empty() || field.find('\0') != std::string_view::npos) return false;
  }
  if (!fitsEntry(fields[0]) || !fitsEntry(fields[1])) return false;
  entry = {};
  copyName(entry.missing, fields[0]);
  copyName(entry.replacement, fields[1]);
  entry.mode = fields[2][0] == 'C' || fields[2][0] == 'c' ? TVD_FONTSUB_CONVERT : TVD_FONTSUB_DISPLAY;
  return true;
}

// Every line that ends with a CR, an LF or a CR LF; a last line without its
// end is not taken.
template <class Visit>
void forEachLine(std::string_view text, Visit visit) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return;
    visit(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

uint32_t countLines(std::string_view text) {
  uint32_t lines = 0;
  forEachLine(text, [&](std::string_view) { ++lines; });
  return lines;
}

// A name the file cannot hold: its tabs and line ends would split the line.
bool writable(const char *name) { return std::strpbrk(name, "\t\r\n") == nullptr; }

std::string fileText(const Table &table) {
  std::string text;
  for (const Entry *entry = table.entries; entry != table.entries + table.count; ++entry) {
    if (!writable(entry->missing) || !writable(entry->replacement)) {
      TV_dprintf(table.display->app, "font substitution of '%s' not written: its name holds a tab or line end\n",
                 entry->missing);
      continue;
    }
    text += entry->missing;
    text += '\t';
    text += entry->replacement;
    text += entry->mode == TVD_FONTSUB_CONVERT ? "\tC\n" : "\tD\n";
  }
  return text;
}

// ------------------------------------------------------------------ rows

const TVD_Display &displayOf(const Table &table) { return *table.display; }
Table *globalOf(const Table &table) { return table.display->fontsubstitution; }

Entry *rowEntry(void *row) { return static_cast<Entry *>(row); }
bool rowGlobal(void *row) { return TV_GetNodeAttr(row, NODEATTR_UserData) != 0; }
void setRowGlobal(void *row, bool global) { TV_SetNodeAttr(row, NODEATTR_UserData, global ? 1 : 0, TAG_END); }

void *addRow(List *rows, apphandle app, const Entry &entry, bool global) {
  void *row = TV_CreateNode(app, sizeof(Entry), NODEATTR_UserData, global ? 1 : 0, TAG_END);
  if (!row) return nullptr;
  *rowEntry(row) = entry;
  TV_AddNodeTail(rows, row);
  return row;
}

bool addTableRows(List *rows, const Table *table, bool global) {
  if (!table) return true;
  for (uint32_t at = 0; at < table->count; ++at)
    if (!addRow(rows, table->display->app, table->entries[at], global)) return false;
  return true;
}

// A name without its case, blanks and hyphens, to find the installed look-alike
// of a missing font ("Helvetica-Bold" and "Helvetica Bold").
std::string looseName(const char *name) {
  std::string loose;
  for (const char *c = name; *c; ++c)
    if (*c != ' ' && *c != '-') loose += static_cast<char>(tvd_toupper(static_cast<uint8_t>(*c)));
  return loose;
}

// The replacement offered for a font no table knows: the catalogue's
// look-alike, else the default font.
void offerReplacement(const TVD_Display &display, Entry &entry) {
  copyName(entry.replacement, display.defaultfont);
  const std::string wanted = looseName(entry.missing);
  for (TVD_FontEntry *face = font::firstEntry(display); face; face = font::nextEntry(face))
    if (looseName(face->name) == wanted && fitsEntry(face->name)) {
      copyName(entry.replacement, face->name);
      return;
    }
}

const char *nodeName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

void dropNode(void *node) {
  TV_RemoveNode(node);
  TV_FreeNode(node);
}

int32_t byNameWithoutCase(void *a, void *b) {
  const char *left = nodeName(a), *right = nodeName(b);
  return compareNames(left ? left : "", right ? right : "");
}

// One row per font of the document that the catalogue lacks, in the font
// list's order; the fonts the catalogue has leave the list.
bool addMissingRows(List *rows, Table &table, List *fonts) {
  TVD_Display &display = *table.display;
  TV_SortListFunc(fonts, byNameWithoutCase);
  void *next = nullptr;
  for (void *node = TV_FirstNode(fonts); node; node = next) {
    next = TV_NextNode(node);
    const char *name = nodeName(node);
    if (!name || findfontentry(&display, name, nullptr)) {
      dropNode(node);
      continue;
    }
    if (!fitsEntry(name)) {
      // A cut name would name another font: this one is drawn with the
      // default font and left as it is.
      TV_dprintf(display.app, "font substitution: '%.40s...' is too long a name to substitute\n", name);
      dropNode(node);
      continue;
    }
    bool global = false;
    Entry entry{};
    if (const Entry *known = findEntry(&table, name)) {
      entry = *known;
    } else if (const Entry *shared = findEntry(globalOf(table), name)) {
      entry = *shared;
      global = true;
    } else {
      entry.mode = TVD_FONTSUB_DISPLAY;
      copyName(entry.missing, name);
      offerReplacement(display, entry);
    }
    if (!addRow(rows, display.app, entry, global)) return false;
  }
  return true;
}

bool sameSubstitution(const Entry &a, const Entry &b) {
  return a.mode == b.mode && compareNames(a.replacement, b.replacement) == 0;
}

// Stores one row into the tables; true when the global table changed.
// Without a document table (`table` is the global one) a row made local
// leaves the global table.
bool applyRow(Table &table, const Entry &row, bool global) {
  Table *shared = globalOf(table);
  const bool editorOfGlobal = &table == shared;
  Entry *local = editorOfGlobal ? nullptr : findEntry(&table, row.missing);
  Entry *common = findEntry(shared, row.missing);
  if (editorOfGlobal) {
    if (!global) return removeName(shared, row.missing);
    if (common && sameSubstitution(*common, row)) return false;
    if (common)
      *common = row;
    else
      addfontsubentry(shared, &row);
    return true;
  }
  if (global) {
    // The document's own entry would hide the shared one from this document.
    if (local) removeEntry(table, local);
    if (!common) {
      addfontsubentry(shared, &row);
      return true;
    }
    if (sameSubstitution(*common, row)) return false;
    *common = row;
    return true;
  }
  if (local) {
    *local = row;
    return false;
  }
  const bool moved = common && removeName(shared, row.missing);
  addfontsubentry(&table, &row);
  return moved;
}

// A convert row leaves its replacement in the font's buffer; any other font
// leaves the list. A replacement the buffer cannot hold whole would rewrite
// the text to a font that does not exist, so that font stays unconverted.
void settleNode(const TVD_Display &display, void *node, const Entry &row) {
  if (!node) return;
  const auto size = static_cast<size_t>(TV_GetNodeAttr(node, NODEATTR_UserData));
  const size_t length = std::strlen(row.replacement);
  if (row.mode == TVD_FONTSUB_CONVERT && length > 0) {
    if (length < size) {
      std::memcpy(node, row.replacement, length + 1);
      return;
    }
    TV_dprintf(display.app, "font substitution: '%s' does not fit the %u bytes given for '%s', not converted\n",
               row.replacement, static_cast<unsigned>(size), row.missing);
  }
  dropNode(node);
}

bool hasWord(int32_t count, char **words, const char *word) {
  for (int32_t at = 0; words && at < count; ++at)
    if (words[at] && TV_stricmp(words[at], word) == 0) return true;
  return false;
}

void saveIfChanged(Table *global, bool changed) {
  if (changed) savefontsubstitutefile(global);
}

// ------------------------------------------------------------- requester

constexpr uint16_t kRequester = 3136;
constexpr uint16_t kGlobalIcon = 242, kDocumentIcon = 243;
constexpr uint16_t kConvertWord = 50, kDisplayWord = 51;  // strings of table 101
constexpr int32_t kModeWidth = 90, kIconWidth = 20;

enum : uint16_t { kOK = 1, kCancel = 2, kRows = 10, kMode = 20, kReplacement = 21, kGlobal = 22, kChoose = 23 };
constexpr int32_t kConvertItem = 0, kDisplayItem = 1;

// The requester's work record, its window's user pointer.
struct SubstitutionWork {
  TVD_Display *display;
  List *rows;
  int32_t current;  // -1 for none
  void *row;
};

SubstitutionWork *workOf(WindowHandle *requester) {
  return reinterpret_cast<SubstitutionWork *>(TV_GetReqWinAttr(requester, WINATTR_UserPointer));
}

// The widths of the name columns: the list's width less the mode and icon
// columns, shared.
int32_t nameWidth(WindowHandle *requester) {
  const auto width = static_cast<int32_t>(TV_GetReqObjAttr(requester, kRows, CTRLATTR_ViewWidth));
  return std::max(0, (width - kModeWidth - kIconWidth) / 2);
}

NodeRecord column(uint8_t type, int32_t width, const void *value) {
  NodeRecord item{};
  item.type = type;
  item.align = NRALIGN_LEFT;
  item.width = static_cast<uint16_t>(std::clamp(width, 0, int32_t{UINT16_MAX}));
  item.value = reinterpret_cast<uintptr_t>(value);
  return item;
}

// The rows with their four columns, handed to the list view.
void showRows(WindowHandle *requester, const SubstitutionWork &work) {
  TVD_Display &display = *work.display;
  List *shown = TV_CreateList(display.app, TAG_END);
  if (!shown) return;
  const int32_t names = nameWidth(requester);
  RsrcIcon *globalIcon = TV_GetIconRH(display.app, display.rsrc, kGlobalIcon);
  RsrcIcon *documentIcon = TV_GetIconRH(display.app, display.rsrc, kDocumentIcon);
  const char *convert = TV_GetStringRH(display.app, display.rsrc, 101, kConvertWord);
  const char *show = TV_GetStringRH(display.app, display.rsrc, 101, kDisplayWord);
  for (void *row = TV_FirstNode(work.rows); row; row = TV_NextNode(row)) {
    const Entry &entry = *rowEntry(row);
    const char *mode = entry.mode == TVD_FONTSUB_CONVERT ? convert : show;
    const NodeRecord record[5] = {column(NRTYPE_TEXT, names, entry.missing),
                                  column(NRTYPE_TEXT, kModeWidth, mode ? mode : ""),
                                  column(NRTYPE_TEXT, names, entry.replacement),
                                  column(NRTYPE_ICON, kIconWidth, rowGlobal(row) ? globalIcon : documentIcon),
                                  {}};
    TV_CreateNode(display.app, 0, NODEATTR_Record, record, NODEATTR_AddTail, shown, TAG_END);
  }
  TV_SetReqObjAttr(requester, kRows, CTRLATTR_List, shown, CTRLATTR_Current, work.current, TAG_END);
  TV_FreeList(shown);
}

// A click on the current row: its icon column toggles the global flag, its
// mode column the mode.
bool toggleColumn(WindowHandle *requester, SubstitutionWork &work, int32_t x) {
  Entry &entry = *rowEntry(work.row);
  const int32_t names = nameWidth(requester);
  const int32_t at = x - static_cast<int32_t>(TV_GetReqObjAttr(requester, kRows, CTRLATTR_ViewLeft));
  if (at >= 2 * names + kModeWidth && at < 2 * names + kModeWidth + kIconWidth) {
    setRowGlobal(work.row, !rowGlobal(work.row));
    TV_SetReqObjAttr(requester, kGlobal, CTRLATTR_State, rowGlobal(work.row) ? 1 : 0, TAG_END);
    return true;
  }
  if (at >= names && at < names + kModeWidth) {
    entry.mode = entry.mode == TVD_FONTSUB_CONVERT ? TVD_FONTSUB_DISPLAY : TVD_FONTSUB_CONVERT;
    TV_SetReqObjAttr(requester, kMode, CTRLATTR_Current,
                     entry.mode == TVD_FONTSUB_CONVERT ? kConvertItem : kDisplayItem, TAG_END);
    return true;
  }
  return false;
}

void chooseReplacement(WindowHandle *requester, SubstitutionWork &work) {
  Entry &entry = *rowEntry(work.row);
  char name[TVD_FONTSUB_NAME_SIZE];
  TV_strcpy(name, entry.replacement);
  if (!TVD_SelectFont(work.display, requester, nullptr, name, sizeof name, nullptr, 0, nullptr, 0)) return;
  copyName(entry.replacement, name);
  TVD_SetCurrentFont(work.display, requester, kReplacement, entry.replacement);
}

// Controls 20 to 23 change the current row; false when nothing changed.
bool editRow(WindowHandle *requester, SubstitutionWork &work, uint16_t id) {
  if (!work.row) return false;
  Entry &entry = *rowEntry(work.row);
  switch (id) {
    case kMode:
      entry.mode = TV_GetReqObjAttr(requester, kMode, CTRLATTR_Current) == kConvertItem ? TVD_FONTSUB_CONVERT
                                                                                        : TVD_FONTSUB_DISPLAY;
      return true;
    case kReplacement: {
      char name[TVD_FONTTEXT_SIZE];
      if (!TVD_GetCurrentFont(work.display, requester, kReplacement, name)) return false;
      copyName(entry.replacement, name);
      return true;
    }
    case kGlobal: setRowGlobal(work.row, TV_GetReqObjAttr(requester, kGlobal, CTRLATTR_State) != 0); return true;
    case kChoose: chooseReplacement(requester, work); return true;
    default: return false;
  }
}

void clickRows(WindowHandle *requester, SubstitutionWork &work, const WinMsg &msg) {
  const auto clicked = static_cast<int32_t>(TV_GetReqObjAttr(requester, kRows, CTRLATTR_Current));
  if (clicked != work.current || !work.row) {
    selectnewfsenode(requester, clicked);
    return;
  }
  if (toggleColumn(requester, work, msg.x)) showRows(requester, work);
}

// Runs requester 3136 over the rows; true when confirmed.
bool runRequester(TVD_Display &display, List *rows, WindowHandle *parent) {
  WindowHandle *requester = TV_CreateRequesterRH(display.app, display.rsrc, kRequester);
  if (!requester) return false;
  if (parent) TV_SetReqWinAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  SubstitutionWork work{&display, rows, -1, nullptr};
  TV_SetReqWinAttr(requester, WINATTR_UserPointer, &work, TAG_END);
  TVD_SetFontList(&display, requester, kReplacement, 0);
  const WinMsg *ended = TV_DoRequester(requester, fontsub_callback, reinterpret_cast<uintptr_t>(&work));
  const bool confirmed = ended && ended->type == WINMSG_CONTROL && ended->id == kOK;
  TVD_ClearFontList(&display, requester, kReplacement);
  TV_FreeRequester(requester);
  return confirmed;
}

void freeRows(List *rows) { TV_FreeList(rows); }

}  // namespace

// =================================================================== tables

TVD_FontSubstitutionHandle *TVD_CreateFontSubstitutionHandle(TVD_Display *display) {
  return createTable(display, kGrowth);
}

void TVD_DestroyFontSubstitutionHandle(TVD_FontSubstitutionHandle *table) {
  if (!table) return;
  TV_MFree(table->entries);
  TV_MFree(table);
}

TVD_FontSubstitution *addfontsubentry(TVD_FontSubstitutionHandle *table, const TVD_FontSubstitution *entry) {
  if (!table || !entry) return nullptr;
  if (!table->spare && !reserve(*table, table->count + kGrowth)) return nullptr;
  const Entry copy = *entry;  // the entry may lie in the array it joins
  Entry *at = upperBound(*table, copy.missing);
  std::memmove(at + 1, at, sizeof(Entry) * static_cast<size_t>(table->entries + table->count - at));
  *at = copy;
  ++table->count;
  --table->spare;
  return at;
}

const char *getsubstitutefont(TVD_Output *output, const char *name) {
  if (!output || !name) return nullptr;
  const auto *document = reinterpret_cast<const Table *>(output->userdata[0]);
  if (const Entry *entry = findEntry(document, name)) return entry->replacement;
  if (const Entry *entry = findEntry(output->display ? output->display->fontsubstitution : nullptr, name))
    return entry->replacement;
  return nullptr;
}

// =================================================================== file

// Entries join in sorted place, so that a file edited by hand out of order
// still finds every entry.
TVD_FontSubstitutionHandle *loadfontsubstitutefile(TVD_Display *display) {
  if (!display) return nullptr;
  Table *table = nullptr;
  font::tryAll([&] {
    const std::string text = font::readSettingsText(*display, kSubstitutionFile).value_or(std::string());
    table = createTable(display, countLines(text) + kGrowth);
    if (!table) return;
    Entry entry;
    forEachLine(text, [&](std::string_view line) {
      if (parseLine(line, entry)) addfontsubentry(table, &entry);
    });
  });
  return table;
}

int32_t savefontsubstitutefile(TVD_FontSubstitutionHandle *table) {
  if (!table) return 1;
  bool written = false;
  font::tryAll([&] { written = font::writeSettingsText(displayOf(*table), kSubstitutionFile, fileText(*table)); });
  return written ? 1 : 0;
}

// =================================================================== rows

List *buildfontsubdisplaylh(TVD_FontSubstitutionHandle *table, List *fonts) {
  if (!table) return nullptr;
  List *rows = TV_CreateList(table->display->app, TAG_END);
  if (!rows) return nullptr;
  bool made = true;
  font::tryAll([&] {
    if (fonts) {
      made = addMissingRows(rows, *table, fonts);
    } else {
      Table *global = globalOf(*table);
      made = (table == global || addTableRows(rows, table, false)) && addTableRows(rows, global, true);
    }
  });
  if (made) return rows;
  freeRows(rows);
  return nullptr;
}

int32_t applyfontsubtolist(TVD_FontSubstitutionHandle *table, List *rows, List *fonts) {
  if (!table || !rows) return 0;
  bool changed = false;
  void *node = fonts ? TV_FirstNode(fonts) : nullptr;
  for (void *row = TV_FirstNode(rows); row; row = TV_NextNode(row)) {
    void *next = node ? TV_NextNode(node) : nullptr;
    changed = applyRow(*table, *rowEntry(row), rowGlobal(row)) || changed;
    if (fonts) settleNode(displayOf(*table), node, *rowEntry(row));
    node = next;
  }
  return changed ? 1 : 0;
}

// =================================================================== requester

int32_t TVD_SubstituteFontList(TVD_FontSubstitutionHandle *table, List *fonts, const TagItem *tags) {
  if (!fonts) return 1;
  List *rows = buildfontsubdisplaylh(table, fonts);
  if (!rows) return 0;
  if (!TV_FirstNode(rows)) {
    freeRows(rows);
    return 1;
  }
  const auto count = static_cast<int32_t>(tagData(tags, FONTSUBTAG_ArgCount));
  auto **words = reinterpret_cast<char **>(tagData(tags, FONTSUBTAG_ArgWords));
  bool go = hasWord(count, words, "DEFAULTFONTSUBSTITUTION");
  if (!go) {
    auto *parent = reinterpret_cast<WindowHandle *>(tagData(tags, FONTSUBTAG_Parent));
    font::tryAll([&] { go = runRequester(*table->display, rows, parent); });
  }
  if (go) saveIfChanged(globalOf(*table), applyfontsubtolist(table, rows, fonts) != 0);
  freeRows(rows);
  return go ? 1 : 0;
}

int32_t TVD_EditFontSubstitutionHandle(TVD_Display *display, TVD_FontSubstitutionHandle *table, const TagItem *tags) {
  if (!display || !display->fontsubstitution) return 0;
  Table *edited = table ? table : display->fontsubstitution;
  List *rows = buildfontsubdisplaylh(edited, nullptr);
  if (!rows) return 0;
  bool confirmed = false;
  auto *parent = reinterpret_cast<WindowHandle *>(tagData(tags, FONTSUBTAG_Parent));
  font::tryAll([&] { confirmed = runRequester(*display, rows, parent); });
  if (confirmed) saveIfChanged(display->fontsubstitution, applyfontsubtolist(edited, rows, nullptr) != 0);
  freeRows(rows);
  return confirmed ? 1 : 0;
}

void selectnewfsenode(WindowHandle *requester, int32_t row) {
  SubstitutionWork *work = workOf(requester);
  if (!work) return;
  work->row = row >= 0 ? TV_FindNodePos(work->rows, row) : nullptr;
  work->current = work->row ? row : -1;
  const uintptr_t disabled = work->row ? 0 : 1;
  if (work->row) {
    const Entry &entry = *rowEntry(work->row);
    TV_SetReqObjAttr(requester, kMode, CTRLATTR_Current,
                     entry.mode == TVD_FONTSUB_CONVERT ? kConvertItem : kDisplayItem, TAG_END);
    TV_SetReqObjAttr(requester, kGlobal, CTRLATTR_State, rowGlobal(work->row) ? 1 : 0, TAG_END);
    TVD_SetCurrentFont(work->display, requester, kReplacement, entry.replacement);
  }
  for (uint16_t id : {kMode, kReplacement, kGlobal, kChoose})
    TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, disabled, TAG_END);
}

int32_t fontsub_callback(WinMsg *msg) {
  if (!msg) return 0;
  SubstitutionWork *work = workOf(msg->window);
  if (!work) return 0;
  if (msg->type == WINMSG_SIZE || msg->type == WINMSG_OPEN) {
    showRows(msg->window, *work);
    selectnewfsenode(msg->window, work->current);
    return 0;
  }
  if (msg->type != WINMSG_CONTROL) return 0;
  switch (msg->id) {
    case kOK:
    case kCancel: return -1;
    case kRows: clickRows(msg->window, *work, *msg); return 0;
    default:
      if (editRow(msg->window, *work, msg->id)) showRows(msg->window, *work);
      return 0;
  }
}
