// Reading a resource file in proportion to what a run uses. Most of a
// file's lines are requesters and icons, and a start shows few of them; yet
// the automatic texts of table 100 are numbered in file order, so a
// requester cannot simply be read later without knowing its numbers. The
// first parse of a text therefore keeps, in the file "Resource Index" of
// the settings folder, where each requester and icon lies in it and which
// automatic ids a requester's texts took. A later parse of the same text
// (same size, modification time and contents) passes over those lines and
// reads each requester or icon at its first look-up, into the place and
// under the ids a parse of the whole file gives it. A file whose lines do
// not allow that (a requester or icon id written twice, image lines away
// from their icon, table 100 written by hand) is read whole, and so is
// everything once a caller may walk all of it (a language overlay, a
// theme, an export). An index that does not fit its text, a torn or
// foreign one above all, is ignored and written anew.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "rsrc_internal.h"

namespace rsrc = talvenor::app::rsrc;
using rsrc::Span;
using talvenor::app::keptFields;
using talvenor::app::keptNumber;

namespace {

struct Deferred {
  enum class Mode { kRecording, kPassing, kHolding };
  Mode mode = Mode::kRecording;
  std::vector<Span> spans;  // in file order
  // Passing and holding.
  char *text = nullptr;         // the file's text, owned while holding
  std::vector<void *> records;  // each span's record once read
  std::vector<bool> pending;    // each span not read yet
  std::vector<size_t> texts;    // the requesters' spans, whose automatic ids rise in this order
  size_t left = 0;              // spans not read yet
  size_t next = 0;              // while passing: the next span to meet
  bool failed = false;          // while passing: the text did not meet a span where the index put it
  // Recording.
  void *requesterTail = nullptr, *iconTail = nullptr;
  bool requestersKept = true, iconsKept = true;
  std::optional<size_t> openIcon;  // the icon span that image lines may still extend
};

// What each handle holds for later reading, while it does.
std::unordered_map<const RsrcHandle *, std::unique_ptr<Deferred>> &deferredHandles() {
  static std::unordered_map<const RsrcHandle *, std::unique_ptr<Deferred>> handles;
  return handles;
}

Deferred *deferredOf(const RsrcHandle *handle) {
  auto &handles = deferredHandles();
  if (handles.empty() || !handle) return nullptr;
  auto found = handles.find(handle);
  return found == handles.end() ? nullptr : found->second.get();
}

constexpr char kHeader[] = "Vellumet resource index 1";
constexpr char kFileName[] = "Resource Index";

// ------------------------------------------------------------ the kept file

struct Stamp {
  uint64_t size = 0;
  int64_t modified = 0;
  bool operator==(const Stamp &) const = default;
};

struct Entry {
  Stamp stamp;
  uint64_t hash = 0;
  std::vector<Span> spans;
  bool operator==(const Entry &) const = default;
};

std::optional<Stamp> stampOf(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return Stamp{static_cast<uint64_t>(status.st_size),
               static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// The contents, eight bytes at a time: a text of the same size and time
// that differs is not taken for the one indexed.
uint64_t textHash(std::string_view text) {
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
  auto mix = [&hash](uint64_t word) {
    hash ^= word * 0xBF58476D1CE4E5B9ull;
    hash = ((hash << 27) | (hash >> 37)) * 0x94D049BB133111EBull;
  };
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    mix(word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text.data() + at, text.size() - at);
  mix(tail);
  return hash ^ (hash >> 31);
}

// The check word of the index's own lines.
uint32_t checkWord(std::string_view lines) {
  uint32_t word = 2166136261u;
  for (unsigned char c : lines) word = (word ^ c) * 16777619u;
  return word;
}

std::optional<Span> readSpan(const std::vector<std::string_view> &parts) {
  if (parts.size() != 7 || parts[0] != "span") return std::nullopt;
  auto kind = keptNumber<uint16_t>(parts[1]);
  auto id = keptNumber<uint16_t>(parts[2]);
  auto begin = keptNumber<uint32_t>(parts[3]);
  auto end = keptNumber<uint32_t>(parts[4]);
  auto first = keptNumber<uint16_t>(parts[5]);
  auto next = keptNumber<uint16_t>(parts[6]);
  if (!kind || !id || !begin || !end || !first || !next) return std::nullopt;
  if (*kind != RSRC_KIND_REQUESTER && *kind != RSRC_KIND_ICON) return std::nullopt;
  return Span{*kind, *id, *begin, *end, *first, *next};
}

// Every entry of the index text, or none when any line of it is not one or
// its closing line is missing or does not check.
std::map<std::string, Entry> readEntries(const std::string &text) {
  const size_t endLine = text.rfind("end\t");
  if (text.rfind(std::string(kHeader) + '\n', 0) != 0 || endLine == std::string::npos || text[endLine - 1] != '\n' ||
      text.back() != '\n')
    return {};
  const std::vector<std::string_view> closing =
      keptFields(std::string_view(text).substr(endLine, text.size() - endLine - 1));
  const auto count = closing.size() == 3 ? keptNumber<size_t>(closing[1]) : std::nullopt;
  const auto check = closing.size() == 3 ? keptNumber<uint32_t>(closing[2]) : std::nullopt;
  if (!count || !check || *check != checkWord(std::string_view(text).substr(0, endLine))) return {};
  std::map<std::string, Entry> read;
  std::istringstream in(text.substr(0, endLine));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    const std::vector<std::string_view> parts = keptFields(line);
    auto size = parts.size() == 6 && parts[0] == "file" ? keptNumber<uint64_t>(parts[2]) : std::nullopt;
    auto modified = size ? keptNumber<int64_t>(parts[3]) : std::nullopt;
    auto hash = modified ? keptNumber<uint64_t>(parts[4]) : std::nullopt;
    auto spans = hash ? keptNumber<size_t>(parts[5]) : std::nullopt;
    if (!spans || parts[1].empty() || read.contains(std::string(parts[1]))) return {};
    Entry &entry = read[std::string(parts[1])];
    entry.stamp = {*size, *modified};
    entry.hash = *hash;
    for (size_t i = 0; i < *spans; ++i) {
      std::optional<Span> span = std::getline(in, line) ? readSpan(keptFields(line)) : std::nullopt;
      if (!span) return {};
      entry.spans.push_back(*span);
    }
  }
  return read.size() == *count ? read : std::map<std::string, Entry>{};
}

std::string writeEntries(const std::map<std::string, Entry> &entries) {
  std::string out = std::string(kHeader) + '\n';
  for (const auto &[path, entry] : entries) {
    out.append("file\t").append(path);
    for (uint64_t value :
         {entry.stamp.size, static_cast<uint64_t>(entry.stamp.modified), entry.hash, uint64_t{entry.spans.size()}})
      out.append("\t").append(std::to_string(value));
    out += '\n';
    for (const Span &span : entry.spans) {
      out.append("span");
      for (uint32_t value : {uint32_t{span.kind}, uint32_t{span.id}, span.begin, span.end, uint32_t{span.firstString},
                             uint32_t{span.nextString}})
        out.append("\t").append(std::to_string(value));
      out += '\n';
    }
  }
  const uint32_t check = checkWord(out);
  out.append("end\t").append(std::to_string(entries.size())).append("\t").append(std::to_string(check)) += '\n';
  return out;
}

// The index file of a settings folder, as each resource file's parse finds
// it: read once while it stays the file read (SettingsFileMemo), so that
// a resource file changed within the clock's tick, which keeps its time,
// is still told by its hash.
using Entries = std::map<std::string, Entry>;

struct KeptIndex {
  std::string file;
  const Entries *entries;
};

talvenor::app::SettingsFileMemo<Entries> &knownIndex() {
  static talvenor::app::SettingsFileMemo<Entries> known;
  return known;
}

Entries readIndexFile(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return readEntries(text.str());
}

KeptIndex readIndex(const std::string &file) { return {file, &knownIndex().get(file, readIndexFile)}; }

// Written beside and renamed over, so that a run that stops half-way leaves
// the old file or none; entries of files that are gone are dropped.
void keep(KeptIndex &kept, const std::string &path, Entry entry) {
  auto found = kept.entries->find(path);
  if (found != kept.entries->end() && found->second == entry) return;
  Entries entries = *kept.entries;
  entries[path] = std::move(entry);
  std::erase_if(entries, [](const auto &item) { return !stampOf(item.first); });
  const std::string written = kept.file + ".new";
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << writeEntries(entries);
    if (!out.flush()) return (void)std::remove(written.c_str());
  }
  if (std::rename(written.c_str(), kept.file.c_str()) != 0) return (void)std::remove(written.c_str());
  kept.entries = &knownIndex().written(kept.file, std::move(entries));
}

// The index file of the handle's settings folder, or none when the folder
// does not exist: reading a resource file makes no folder.
std::string indexFile(RsrcHandle *handle) {
  if (!handle->app) return {};
  char *made = TV_CreatePath(handle->app, FOLDER_PREFERENCES, kFileName);
  std::string file = made ? made : "";
  TV_FreePath(made);
  const size_t slash = file.rfind('/');
  struct stat status {};
  if (slash == std::string::npos || stat(file.substr(0, slash).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return {};
  return file;
}

// A path the index can hold on one line.
bool keepable(std::string_view path) { return !path.empty() && path.find_first_of("\t\r\n") == std::string_view::npos; }

// --------------------------------------------------------------- the lines

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }

enum class LineKind { kNone, kRequester, kIcon, kImage, kOther };

// What the parse makes of a line by its first word.
LineKind lineKind(const char *line) {
  const char *p = line;
  while (isBlank(*p)) ++p;
  const char *word = p;
  while (!isBlank(*p) && !isLineEnd(*p) && *p != '#' && *p != ':') ++p;
  if (p == word && (*p == 0 || isLineEnd(*p))) return LineKind::kNone;
  if (*p == '#' || *p == ':') return LineKind::kOther;
  const std::string_view key(word, static_cast<size_t>(p - word));
  auto is = [key](std::string_view name) {
    return key.size() == name.size() &&
           std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return (a & ~0x20) == b; });
  };
  if (is("REQUESTER")) return LineKind::kRequester;
  if (is("ICON")) return LineKind::kIcon;
  if (is("ICONMASK") || is("ICONPART")) return LineKind::kImage;
  return LineKind::kOther;
}

// Whether the spans of an index can be those of this text: in order, on
// whole lines that begin with their keyword, with ids and automatic texts
// that a parse can have given.
bool spansFit(const std::vector<Span> &spans, std::string_view text) {
  uint32_t after = 0;
  uint16_t strings = 1;
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  for (const Span &span : spans) {
    if (span.begin < after || span.end <= span.begin || span.end > text.size() || span.id == 0) return false;
    if (span.begin > 0 && text[span.begin - 1] != '\n' && text[span.begin - 1] != '\r') return false;
    if (span.end < text.size() && text[span.end - 1] != '\n' && text[span.end - 1] != '\r') return false;
    const LineKind kind = lineKind(text.data() + span.begin);
    if (kind != (span.kind == RSRC_KIND_REQUESTER ? LineKind::kRequester : LineKind::kIcon)) return false;
    if (span.kind == RSRC_KIND_REQUESTER) {
      if (span.firstString < strings || span.nextString < span.firstString) return false;
      strings = span.nextString;
    }
    ids.emplace_back(span.kind, span.id);
    after = span.end;
  }
  std::ranges::sort(ids);
  return std::ranges::adjacent_find(ids) == ids.end();
}

RsrcStringLanguage *autoStrings(RsrcHandle *handle) {
  RsrcStringTable *table = rsrc::findTable(handle, RSRC_TABLE_AUTO);
  return table ? rsrc::findLanguage(table, handle->defaultlanguage) : nullptr;
}

// Whether table 100 holds only the automatic texts, in the order of their
// ids, as a file that writes none of it by hand gives.
bool autoStringsInOrder(RsrcHandle *handle) {
  RsrcStringLanguage *strings = autoStrings(handle);
  int32_t last = 0;
  for (void *node = strings ? TV_FirstNode(strings->strings) : nullptr; node; node = TV_NextNode(node)) {
    const auto *string = static_cast<RsrcString *>(node);
    if (string->id <= last || string->context == 0) return false;
    last = string->id;
  }
  return true;
}

// ------------------------------------------------------------ reading later

List *listOf(RsrcHandle *handle, uint16_t kind) {
  return kind == RSRC_KIND_REQUESTER ? handle->requesters : handle->icons;
}

// Moves a record read later to where the whole parse put it: after the
// record of the nearest span before it that has been read, or first.
void placeRecord(RsrcHandle *handle, Deferred &deferred, size_t index, void *record) {
  List *list = listOf(handle, deferred.spans[index].kind);
  OS_RemoveNode(record);
  for (size_t before = index; before-- > 0;) {
    if (deferred.spans[before].kind == deferred.spans[index].kind && deferred.records[before]) {
      OS_AddNodeAfter(list, deferred.records[before], record);
      return;
    }
  }
  OS_AddNodeHead(list, record);
}

// The strings of [first, next) that a requester read later appended to
// table 100, taken off its end; answered in id order.
std::vector<RsrcString *> takeStrings(RsrcStringLanguage *strings, uint16_t first, uint16_t next) {
  std::vector<RsrcString *> made;
  if (!strings) return made;
  for (void *node = TV_LastNode(strings->strings); node;) {
    auto *string = static_cast<RsrcString *>(node);
    if (string->id < first || string->id >= next) break;
    node = TV_PrevNode(node);
    OS_RemoveNode(string);
    made.push_back(string);
  }
  std::ranges::reverse(made);
  return made;
}

// ... put back where a whole parse puts them, by id.
void placeStrings(RsrcStringLanguage *strings, const std::vector<RsrcString *> &made) {
  if (made.empty()) return;
  void *before = TV_FirstNode(strings->strings);
  while (before && static_cast<RsrcString *>(before)->id < made.front()->id) before = TV_NextNode(before);
  for (RsrcString *string : made) {
    if (before)
      OS_AddNodeBefore(strings->strings, before, string);
    else
      TV_AddNodeTail(strings->strings, string);
  }
}

// The string an overlay language gives for an id, as the cache of that
// language takes it: the last one.
RsrcString *overlayString(RsrcHandle *handle, uint32_t language, uint16_t id) {
  RsrcString *found = nullptr;
  RsrcStringTable *table = rsrc::findTable(handle, RSRC_TABLE_AUTO);
  for (void *l = table ? TV_FirstNode(table->languages) : nullptr; l; l = TV_NextNode(l)) {
    auto *strings = static_cast<RsrcStringLanguage *>(l);
    if (strings->language != language) continue;
    for (void *s = TV_FirstNode(strings->strings); s; s = TV_NextNode(s))
      if (static_cast<RsrcString *>(s)->id == id) found = static_cast<RsrcString *>(s);
  }
  return found;
}

// The caches of table 100 built before a requester's strings were read,
// each with a new block of entries that holds room for them; none when a
// block cannot be had, so that the strings stay out of every cache or go
// into all of them.
struct CacheGrowth {
  RsrcStringCache *cache;
  RsrcString **entries;
};

std::optional<std::vector<CacheGrowth>> growCaches(RsrcHandle *handle, size_t added) {
  std::vector<CacheGrowth> grown;
  if (added == 0) return grown;
  for (void *node = TV_FirstNode(handle->stringcaches); node; node = TV_NextNode(node)) {
    auto *cache = static_cast<RsrcStringCache *>(node);
    if (cache->id != RSRC_TABLE_AUTO || size_t{cache->count} + added > 0xFFFF) continue;
    auto *entries = static_cast<RsrcString **>(TV_MAlloc(handle->app, sizeof(RsrcString *) * (cache->count + added)));
    if (!entries) {
      for (const CacheGrowth &growth : grown) TV_MFree(growth.entries);
      return std::nullopt;
    }
    grown.push_back({cache, entries});
  }
  return grown;
}

// The caches take the strings in, as they would have had them from the
// start.
void addToCaches(RsrcHandle *handle, const std::vector<CacheGrowth> &grown, const std::vector<RsrcString *> &made) {
  for (const auto &[cache, entries] : grown) {
    const size_t count = cache->count + made.size();
    std::copy_n(cache->entries, cache->count, entries);
    for (size_t i = 0; i < made.size(); ++i) {
      RsrcString *overlay =
          cache->language != handle->defaultlanguage ? overlayString(handle, cache->language, made[i]->id) : nullptr;
      entries[cache->count + i] = overlay ? overlay : made[i];
    }
    std::sort(entries, entries + count, [](const RsrcString *a, const RsrcString *b) { return a->id < b->id; });
    if (cache->entries != reinterpret_cast<RsrcString **>(cache + 1)) TV_MFree(cache->entries);
    cache->entries = entries;
    cache->count = static_cast<uint16_t>(count);
    cache->localise = 1;
  }
}

Deferred *holding(const RsrcHandle *handle) {
  Deferred *deferred = deferredOf(handle);
  return deferred && deferred->mode == Deferred::Mode::kHolding ? deferred : nullptr;
}

void release(RsrcHandle *handle) {
  auto found = deferredHandles().find(handle);
  if (found == deferredHandles().end()) return;
  TV_MFree(found->second->text);
  deferredHandles().erase(found);
}

// What a read that ran short of memory made goes again.
void takeBack(void *made, const std::vector<RsrcString *> &strings, uint16_t kind) {
  for (RsrcString *string : strings) destroy_str(string);
  if (!made) return;
  OS_RemoveNode(made);
  if (kind == RSRC_KIND_REQUESTER)
    destroy_requester(static_cast<RsrcRequester *>(made));
  else
    destroy_icon(static_cast<RsrcIcon *>(made));
}

// What the parse of a span made, before it is put in place.
struct SpanRead {
  void *made = nullptr;               // the requester or icon
  std::vector<RsrcString *> strings;  // a requester's automatic texts, off table 100
  std::vector<CacheGrowth> caches;
};

// Parses a span; none when it ran short of memory, with what it made taken
// back, since a record left missing or torn would stay so for the rest of
// the run.
std::optional<SpanRead> parseSpanWhole(RsrcHandle *handle, const Deferred &deferred, size_t index) {
  const Span &span = deferred.spans[index];
  List *list = listOf(handle, span.kind);
  void *tail = TV_LastNode(list);
  const uint32_t shortfalls = rsrc::shortfalls();
  const char *text = deferred.text;
  const uint16_t next = rsrc::parseSpan(handle, text, text + span.begin, text + span.end, span.firstString);
  SpanRead read;
  read.made = TV_LastNode(list) != tail ? TV_LastNode(list) : nullptr;
  if (span.kind == RSRC_KIND_REQUESTER)
    read.strings = takeStrings(autoStrings(handle), span.firstString, span.nextString);
  auto caches = rsrc::shortfalls() == shortfalls ? growCaches(handle, read.strings.size()) : std::nullopt;
  if (!caches) {
    takeBack(read.made, read.strings, span.kind);
    return std::nullopt;
  }
  read.caches = std::move(*caches);
  if (span.kind == RSRC_KIND_REQUESTER && next != span.nextString)
    TV_dprintf(handle->app, "resource file %s: requester %u read later took other texts than its index says\n",
               handle->path, span.id);
  return read;
}

// Reads a span at its first look-up; one that runs short of memory waits
// for the next look-up to try again.
void readSpan(RsrcHandle *handle, size_t index) {
  Deferred &deferred = *deferredOf(handle);
  if (!deferred.pending[index]) return;
  deferred.pending[index] = false;  // the parse's own look-ups of this id find it read
  std::optional<SpanRead> read = parseSpanWhole(handle, deferred, index);
  if (!read) {
    deferred.pending[index] = true;
    return;
  }
  if (read->made) placeRecord(handle, deferred, index, read->made);
  deferred.records[index] = read->made;
  placeStrings(autoStrings(handle), read->strings);
  addToCaches(handle, read->caches, read->strings);
  if (--deferred.left == 0) release(handle);
}

// ---------------------------------------------------------------- parsing

// Passes the file over the spans of a kept entry; false when the text does
// not meet them where the entry puts them.
bool parsePassing(RsrcHandle *handle, const Entry &entry) {
  auto *deferred = new (std::nothrow) Deferred;
  if (!deferred) return false;
  deferredHandles()[handle].reset(deferred);
  deferred->mode = Deferred::Mode::kPassing;
  deferred->spans = entry.spans;
  deferred->records.assign(entry.spans.size(), nullptr);
  deferred->pending.assign(entry.spans.size(), false);
  for (size_t i = 0; i < entry.spans.size(); ++i)
    if (entry.spans[i].kind == RSRC_KIND_REQUESTER) deferred->texts.push_back(i);
  const bool parsed = parsersrcfile(handle, handle->defaultlanguage) != 0;
  if (!parsed || deferred->failed || deferred->next != deferred->spans.size()) {
    release(handle);
    return false;
  }
  deferred->mode = Deferred::Mode::kHolding;
  deferred->text = handle->text;
  handle->text = nullptr;
  if (deferred->left == 0) release(handle);
  return true;
}

// Reads the whole file; `spans` are those a later parse may pass over, none
// when they could not be told.
bool parseRecording(RsrcHandle *handle, std::optional<std::vector<Span>> &spans) {
  auto *deferred = new (std::nothrow) Deferred;
  if (deferred) deferredHandles()[handle].reset(deferred);
  const bool parsed = parsersrcfile(handle, handle->defaultlanguage) != 0;
  if (!deferred) return parsed;
  const bool requesters = deferred->requestersKept && autoStringsInOrder(handle);
  const bool icons = deferred->iconsKept;
  spans = std::move(deferred->spans);
  release(handle);
  std::erase_if(*spans, [&](const Span &span) { return span.kind == RSRC_KIND_REQUESTER ? !requesters : !icons; });
  return parsed;
}

// The handle's text, kept only for what is read later.
int32_t freeText(RsrcHandle *handle, int32_t parsed) {
  TV_MFree(handle->text);
  handle->text = nullptr;
  return parsed;
}

}  // namespace

// ---------------------------------------------------------------------------

int32_t rsrc::parseFileText(RsrcHandle *handle) {
  const std::string file = keepable(handle->path) ? indexFile(handle) : std::string();
  const std::optional<Stamp> stamp = file.empty() ? std::nullopt : stampOf(handle->path);
  if (!stamp) return freeText(handle, parsersrcfile(handle, handle->defaultlanguage));
  const std::string_view text(handle->text);
  KeptIndex kept = readIndex(file);
  const uint64_t hash = textHash(text);
  auto found = kept.entries->find(handle->path);
  if (found != kept.entries->end() && found->second.stamp == *stamp && found->second.hash == hash &&
      spansFit(found->second.spans, text)) {
    if (parsePassing(handle, found->second)) return freeText(handle, 1);
    clearRecords(handle);
  }
  std::optional<std::vector<Span>> spans;
  if (!parseRecording(handle, spans)) return freeText(handle, 0);
  if (spans) keep(kept, handle->path, Entry{*stamp, hash, std::move(*spans)});
  return freeText(handle, 1);
}

bool rsrc::indexing(const RsrcHandle *handle) { return deferredOf(handle) != nullptr; }

bool rsrc::beginLine(RsrcParser *parser, const char **cursor) {
  RsrcHandle *handle = parser->handle;
  Deferred &deferred = *deferredOf(handle);
  if (deferred.mode == Deferred::Mode::kRecording) {
    deferred.requesterTail = TV_LastNode(handle->requesters);
    deferred.iconTail = TV_LastNode(handle->icons);
    parser->requester = nullptr;  // so that the line's own requester shows
    return false;
  }
  if (deferred.mode != Deferred::Mode::kPassing || deferred.next >= deferred.spans.size()) return false;
  const Span &span = deferred.spans[deferred.next];
  const char *at = handle->text + span.begin;
  if (*cursor < at) return false;
  if (*cursor > at || (span.kind == RSRC_KIND_REQUESTER && parser->nextstringid != span.firstString)) {
    deferred.failed = true;
    deferred.next = deferred.spans.size();
    return false;
  }
  *cursor = handle->text + span.end;
  if (span.kind == RSRC_KIND_REQUESTER) parser->nextstringid = span.nextString;
  deferred.pending[deferred.next++] = true;
  ++deferred.left;
  return true;
}

void rsrc::endLine(RsrcParser *parser, const char *start, const char *end, uint16_t firstString) {
  RsrcHandle *handle = parser->handle;
  Deferred &deferred = *deferredOf(handle);
  if (deferred.mode != Deferred::Mode::kRecording) return;
  const auto begin = static_cast<uint32_t>(start - handle->text);
  const auto stop = static_cast<uint32_t>(end - handle->text);
  auto extends = [&] { return deferred.openIcon && deferred.spans[*deferred.openIcon].end == begin; };
  switch (lineKind(start)) {
    case LineKind::kRequester: {
      void *tail = TV_LastNode(handle->requesters);
      if (tail != deferred.requesterTail) {
        const uint16_t id = static_cast<RsrcRequester *>(tail)->id;
        deferred.spans.push_back({RSRC_KIND_REQUESTER, id, begin, stop, firstString, parser->nextstringid});
      } else if (parser->requester) {
        deferred.requestersKept = false;  // an id written again changes the first one's controls
      }
      deferred.openIcon.reset();
      break;
    }
    case LineKind::kIcon: {
      void *tail = TV_LastNode(handle->icons);
      deferred.openIcon.reset();
      if (tail != deferred.iconTail) {
        deferred.openIcon = deferred.spans.size();
        deferred.spans.push_back({RSRC_KIND_ICON, static_cast<RsrcIcon *>(tail)->id, begin, stop, 0, 0});
      } else {
        deferred.iconsKept = false;  // images for an icon made before
      }
      break;
    }
    case LineKind::kImage:
      if (extends())
        deferred.spans[*deferred.openIcon].end = stop;
      else
        deferred.iconsKept = false;
      break;
    case LineKind::kNone:
      if (extends()) deferred.spans[*deferred.openIcon].end = stop;
      break;
    case LineKind::kOther: deferred.openIcon.reset(); break;
  }
}

void rsrc::readRecord(RsrcHandle *handle, uint32_t kind, uint16_t id) {
  const Deferred *deferred = holding(handle);
  if (!deferred) return;
  const std::vector<Span> &spans = deferred->spans;
  for (size_t i = 0; i < spans.size(); ++i)
    if (spans[i].kind == kind && spans[i].id == id) return readSpan(handle, i);
}

void rsrc::readAutoString(RsrcHandle *handle, uint16_t id, const RsrcStringLanguage *strings) {
  const Deferred *deferred = holding(handle);
  if (!deferred || (strings && strings != autoStrings(handle))) return;
  const std::vector<Span> &spans = deferred->spans;
  const std::vector<size_t> &texts = deferred->texts;
  auto after = std::ranges::upper_bound(texts, id, {}, [&spans](size_t i) { return spans[i].firstString; });
  if (after == texts.begin()) return;
  const size_t i = *std::prev(after);
  if (id < spans[i].nextString) readSpan(handle, i);
}

void rsrc::readAll(RsrcHandle *handle) {
  for (size_t i = 0; holding(handle) && i < holding(handle)->spans.size(); ++i) readSpan(handle, i);
}

void rsrc::dropDeferred(RsrcHandle *handle) {
  if (handle) release(handle);
}
