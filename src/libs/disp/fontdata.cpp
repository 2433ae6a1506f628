// Font data: the metrics of a face that do not depend on size or output
// (advance widths, kern pairs, ligatures, swashes and track tables), built
// once per catalogue face, the code tables of faces without a Unicode map,
// and the overlays of the symbol faces.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

#include "fontcodes.inc"

// clang-format off
const TVD_TrackPoint tracktable[TVD_TRACKS][TVD_TRACKPOINTS] = {
    {{0, 750}, {304800, 450}, {609600, 250}, {3352800, -250}, {16510000, -1350}},
    {{0, 500}, {304800, 200}, {609600, 0}, {3352800, -500}, {16510000, -1600}},
    {{0, 300}, {304800, 0}, {609600, -200}, {3352800, -700}, {16510000, -1800}},
    {{0, 100}, {304800, -200}, {609600, -400}, {3352800, -900}, {16510000, -2000}},
    {{0, -150}, {304800, -450}, {609600, -650}, {3352800, -1150}, {16510000, -2250}}};
// clang-format on

using font::EntryIndex;
using font::EntrySlot;

namespace {

// Stands in glyphcodes for a glyph that no character leads to. All bits are set because 0 could be
// mistaken for a real code.
constexpr uint32_t kNoCode = 0xFFFFFFFF;
// FT_LOAD_NO_SCALE makes FreeType report advances in font units, so whatever size or transform is
// set on the face has no effect on the widths taken from it.
constexpr FT_Int32 kMetricsLoad = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;

// Compares instead of subtracting, because the difference of two unsigned 32-bit codes does not
// fit an int32_t: 0xFFFFFFFF against 1 would come out negative.
int32_t order(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// A code with this bit names a glyph by its index in the face; one without it is a character code.
// Both kinds share the width, kern and ligature tables.
bool isGlyphCode(uint32_t code) { return (code & TVD_GINDEXCODE) != 0; }

// Makes the index on first use. The allocation can throw, so callers run inside tryAll;
// makeQuickLookups, which does not, allocates without throwing instead.
TVD_FontDataIndex &indexOf(fontdata &data) {
  if (!data.index) data.index = std::make_unique<TVD_FontDataIndex>().release();
  return *data.index;
}

// The index is a C++ object inside a plain memory block, so freeing the block would not run its
// destructor; it has to be deleted separately.
void freeIndex(fontdata &data) {
  std::unique_ptr<TVD_FontDataIndex> gone(data.index);
  data.index = nullptr;
}

// ------------------------------------------------------------ entries

// Appends an entry, doubling the handle's room when it is full; false when
// the kind is full or memory runs out. A table that glyph data read in
// place (locked while a face is in use) cannot move: it takes no entry
// beyond its room.
template <class T>
bool append(apphandle app, MHandle &handle, uint16_t &count, const T &entry) {
  if (count >= TVD_FONTDATA_ENTRIES) return false;
  // Widened to size_t before adding, so the byte count is not worked out in the 16 bits of the
  // count.
  const size_t needed = (size_t{count} + 1) * sizeof(T);
  if (!handle) {
    handle = TV_MHAlloc(app, 16 * sizeof(T), 0);
    if (!handle) return false;
  }
  // Doubling keeps the number of moves small: a table that starts with room for 16 entries grows
  // to 32 when the 17th arrives. The maximum covers a block whose doubled size would still be too
  // small.
  if (handle->size < needed && (handle->locks > 0 || !TV_MHRealloc(handle, std::max(needed, 2 * handle->size))))
    return false;
  // Opened one entry longer than the count, so that the new slot lies within the range before the
  // count is raised.
  font::LockedEntries<T> entries(handle, count + 1);
  entries[count] = entry;
  ++count;
  return true;
}

// Puts an entry where the order wants it, as appending and sorting again
// would; its position, or -1 when it could not be added.
template <class T, class Before>
int64_t insertInOrder(apphandle app, MHandle &handle, uint16_t &count, const T &entry, Before before) {
  // The entry goes in last, then the tail is rotated. With codes 300, 400, 500 and a new 350, it
  // lands at position 3, upper_bound gives 1, and the rotation leaves 300, 350, 400, 500. Entries
  // that compare equal keep their places before the new one. The table must already be in order.
  if (!append(app, handle, count, entry)) return -1;
  font::LockedEntries<T> entries(handle, count);
  T *at = std::upper_bound(entries.begin(), entries.end() - 1, entry, before);
  std::rotate(at, entries.end() - 1, entries.end());
  return at - entries.begin();
}

// ------------------------------------------------------------ widths

bool widthBefore(const TVD_CharWidth &a, const TVD_CharWidth &b) { return a.code < b.code; }

// Setting the flag switches findWidthEntry from a walk to a binary search, so it may be set only
// once the entries really are sorted. addcharwidth clears it again when it appends.
void sortWidths(fontdata &data) {
  font::LockedEntries<TVD_CharWidth> widths(data.widths, data.widthcount);
  std::sort(widths.begin(), widths.end(), widthBefore);
  indexOf(data).widthsinorder = true;
}

// The width entry of a code above 255, or NULL; searched by halving once the
// entries are in order.
const TVD_CharWidth *findWidthEntry(const fontdata &data, uint32_t code) {
  font::LockedEntries<TVD_CharWidth> widths(data.widths, data.widthcount);
  if (data.index && data.index->widthsinorder) {
    const auto *found = std::lower_bound(widths.begin(), widths.end(), code,
                                         [](const TVD_CharWidth &entry, uint32_t key) { return entry.code < key; });
    return found != widths.end() && found->code == code ? found : nullptr;
  }
  // While the entries are unsorted they are walked from the front, so of two with the same code
  // the one added first is found.
  for (const TVD_CharWidth &entry : widths)
    if (entry.code == code) return &entry;
  return nullptr;
}

bool hasWidthEntry(const fontdata &data, uint32_t code) { return findWidthEntry(data, code) != nullptr; }

// Valid only while widthsinorder is set, since the place is found by halving.
bool insertWidth(fontdata &data, const TVD_CharWidth &entry) {
  return insertInOrder(nullptr, data.widths, data.widthcount, entry, widthBefore) >= 0;
}

// ------------------------------------------------------------ entry indexes

size_t firstSlot(uint64_t key, size_t slots) {
  // The mask stands in for a modulo and works only when the number of slots is a power of two,
  // which updateIndex ensures by doubling from 64. The multiplication spreads neighbouring keys
  // apart.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 24) & (slots - 1);
}

// Steps to the neighbouring slot and wraps round at the end: after slot 63 of 64 comes (63 + 1) &
// 63 = 0.
size_t nextSlot(size_t slot, size_t slots) { return (slot + 1) & (slots - 1); }

// The index takes in the entries appended since it last looked, and is
// made anew when it would be more than half full or entries went.
template <class T, class Key>
void updateIndex(EntryIndex &index, std::span<const T> entries, bool anew, Key key) {
  // Keeping the slots at least half empty guarantees that a probe meets a free slot and ends. With
  // 64 slots, 31 entries still fit (2 * 32 = 64); at 32 entries the limit is 66, and the index is
  // made anew with 256 slots, the first power of two not below 4 * 33 = 132.
  if (anew || index.indexed > entries.size() || index.slots.size() < 2 * (entries.size() + 1)) {
    size_t slots = 64;
    while (slots < 4 * (entries.size() + 1)) slots *= 2;
    index.slots.assign(slots, EntrySlot{});
    index.indexed = 0;
  }
  // Starts from the entries already indexed, so appending one entry costs one new slot, not a
  // rebuild.
  for (; index.indexed < entries.size(); ++index.indexed) {
    const uint64_t k = key(entries[index.indexed]);
    size_t slot = firstSlot(k, index.slots.size());
    while (index.slots[slot].at) slot = nextSlot(slot, index.slots.size());
    // The position is stored plus one, because 0 in `at` marks a free slot.
    index.slots[slot] = {k, index.indexed + 1};
  }
}

// The position of the entry that is the same as `wanted`, or -1. Keys may
// be shared by entries that differ; a slot whose entry no longer has its
// key shows that the entries moved.
template <class T, class Key, class Same>
int64_t findEntry(EntryIndex &index, std::span<const T> entries, const T &wanted, Key key, Same same) {
  const uint64_t k = key(wanted);
  // The first pass trusts the index as it stands. A second, with the index rebuilt, runs only if
  // the first met a stale slot; after a rebuild each slot matches its entry, so that answer is
  // final.
  for (bool anew : {false, true}) {
    updateIndex(index, entries, anew, key);
    bool moved = false;
    for (size_t slot = firstSlot(k, index.slots.size()); index.slots[slot].at;
         slot = nextSlot(slot, index.slots.size())) {
      if (index.slots[slot].key != k) continue;
      const uint32_t at = index.slots[slot].at - 1;
      if (at < entries.size() && same(entries[at], wanted)) return at;
      // An entry that has the key but is not the same is a plain collision and no sign of
      // movement. Only a position past the end or a changed key calls for the rebuild.
      moved = moved || at >= entries.size() || key(entries[at]) != k;
    }
    if (!moved) return -1;
  }
  return -1;
}

// ------------------------------------------------------------ kern pairs

uint64_t kernKey(const TVD_KernPair &pair) { return uint64_t{pair.left} << 32 | pair.right; }

// The amount is left out on purpose: addkernpair must find the held pair of the same two codes
// whatever its amount is.
bool samePair(const TVD_KernPair &a, const TVD_KernPair &b) { return kernKey(a) == kernKey(b); }

// The left code fills the high half of the key, so one comparison orders by left and then by
// right, the same order as qsortfunc_sortkernpair.
bool pairBefore(const TVD_KernPair &a, const TVD_KernPair &b) { return kernKey(a) < kernKey(b); }

// ------------------------------------------------------------ ligatures

std::span<const uint32_t> componentsOf(const TVD_Ligature &entry) {
  // The count is capped at the size of the array, so an entry with too large a count cannot lead a
  // reader past its components.
  return {entry.components, std::min<size_t>(entry.count, TVD_LIGATURE_COMPONENTS)};
}

bool sameLigature(const TVD_Ligature &a, const TVD_Ligature &b) {
  return a.result == b.result && a.count == b.count && std::ranges::equal(componentsOf(a), componentsOf(b));
}

// Mixes exactly the fields that sameLigature compares, so equal entries share a key. Different
// entries may share one too, which is harmless because findEntry still compares the entries
// themselves. A field added to one function must be added to the other.
uint64_t ligatureKey(const TVD_Ligature &entry) {
  uint64_t key = 0xCBF29CE484222325ull ^ entry.count;
  key = (key ^ entry.result) * 0x100000001B3ull;
  for (uint32_t code : componentsOf(entry)) key = (key ^ code) * 0x100000001B3ull;
  return key;
}

// The entry starts zeroed, so unused component places hold 0. Components beyond
// TVD_LIGATURE_COMPONENTS are dropped.
TVD_Ligature ligatureOf(std::span<const uint32_t> components, uint32_t result) {
  TVD_Ligature entry{};
  entry.result = result;
  entry.count = static_cast<uint16_t>(std::min<size_t>(components.size(), TVD_LIGATURE_COMPONENTS));
  std::copy_n(components.begin(), entry.count, entry.components);
  return entry;
}

TVD_Ligature ligatureOf(std::initializer_list<uint32_t> components, uint32_t result) {
  return ligatureOf(std::span<const uint32_t>(components.begin(), components.size()), result);
}

// Returns a copy, so callers can go through the ligatures without holding the table locked.
std::vector<TVD_Ligature> ligaturesOf(const fontdata &data) {
  font::LockedEntries<TVD_Ligature> ligatures(data.ligatures, data.ligaturecount);
  return {ligatures.begin(), ligatures.end()};
}

// Goes through the public addligature, which drops a ligature that is already held.
void addLigature(apphandle app, fontdata &data, std::initializer_list<uint32_t> components, uint32_t result) {
  const TVD_Ligature entry = ligatureOf(components, result);
  addligature(app, &data, &entry);
}

// The ligatures of two and three characters by their characters, count
// first, so that a longer ligature finds the shorter ones inside it.
using RunKey = std::array<uint32_t, 4>;
using Runs = std::map<RunKey, std::vector<uint32_t>>;

// The key has room for three codes after the count, so a run may have three at most. f f becomes
// {2, 'f', 'f', 0}; the leading count keeps it apart from any run of three.
RunKey runKey(std::span<const uint32_t> run) {
  RunKey key{static_cast<uint32_t>(run.size())};
  std::ranges::copy(run, key.begin() + 1);
  return key;
}

// One run can have several results, when a face defines the same characters with different
// ligatures, so results are collected in a list.
void noteRun(Runs &runs, const TVD_Ligature &entry) {
  if (entry.count == 2 || entry.count == 3) runs[runKey(componentsOf(entry))].push_back(entry.result);
}

// The ligatures that still form `whole` when a shorter ligature inside it,
// of two characters or (in one of four) three, formed first: its own
// characters with that run replaced by the run's ligature.
std::vector<TVD_Ligature> waysThrough(const TVD_Ligature &whole, const Runs &runs) {
  // For f f i giving 0xFB03, with f f giving 0xFB00 held, the run at start 0 yields 0xFB00 i
  // giving 0xFB03. If f i giving 0xFB01 is held too, the run at start 1 yields f 0xFB01 giving
  // 0xFB03.
  const std::span<const uint32_t> c = componentsOf(whole);
  std::vector<TVD_Ligature> ways;
  // The length stays below that of the whole, so a ligature is not replaced by itself and each way
  // comes out shorter than the ligature it was made from.
  for (size_t length = 2; length < c.size(); ++length)
    for (size_t start = 0; start + length <= c.size(); ++start) {
      const auto found = runs.find(runKey(c.subspan(start, length)));
      if (found == runs.end()) continue;
      for (uint32_t shorter : found->second) {
        std::vector<uint32_t> parts(c.begin(), c.begin() + static_cast<ptrdiff_t>(start));
        parts.push_back(shorter);
        parts.insert(parts.end(), c.begin() + static_cast<ptrdiff_t>(start + length), c.end());
        ways.push_back(ligatureOf(parts, whole.result));
      }
    }
  return ways;
}

// Every ligature of three or four characters gets its ways through the
// shorter ligatures held when the walk reaches it; the walk takes in the
// ligatures it adds.
void deriveLigatures(apphandle app, fontdata &data) {
  // Filled before the walk, so a short ligature counts wherever it stands in the table, even
  // behind the longer one that contains it.
  Runs runs;
  for (const TVD_Ligature &entry : ligaturesOf(data)) noteRun(runs, entry);
  // The count is read again on each round because the loop body adds entries. A ligature of four
  // can yield ways of three, which are visited later in turn; the walk ends because ways keep
  // getting shorter. It relies on new entries going to the end, which holds while ligaturesinorder
  // is unset: an insertion in order would shift entries past the walk's position.
  for (uint32_t i = 0; i < data.ligaturecount; ++i) {
    TVD_Ligature whole;
    {
      font::LockedEntries<TVD_Ligature> ligatures(data.ligatures, data.ligaturecount);
      // Copied out within its own block, so the table is no longer held when addligature may have
      // to grow it.
      whole = ligatures[i];
    }
    if (whole.count != 3 && whole.count != 4) continue;
    for (const TVD_Ligature &way : waysThrough(whole, runs)) {
      // An unchanged count means that the way was already held or could not be added, so only
      // ligatures really added become runs for later ones.
      const uint16_t held = data.ligaturecount;
      addligature(app, &data, &way);
      if (data.ligaturecount != held) noteRun(runs, way);
    }
  }
}

// Sorting, later insertions and the order check in makeQuickLookups all rest on the one comparison
// in qsortfunc_sortligature.
bool ligatureBefore(const TVD_Ligature &a, const TVD_Ligature &b) { return qsortfunc_sortligature(&a, &b) < 0; }

// Sorting leaves the positions in the ligature index out of date. Nothing has to be reset here,
// since findEntry notices entries that no longer have their key and rebuilds.
void sortLigatures(fontdata &data) {
  font::LockedEntries<TVD_Ligature> ligatures(data.ligatures, data.ligaturecount);
  std::sort(ligatures.begin(), ligatures.end(), ligatureBefore);
}

// The standard ligatures of faces that define none, each where the face has
// its character; f f i and f f l only with f f.
void addStandardLigatures(apphandle app, fontdata &data) {
  struct Standard {
    uint32_t first, second, result;
  };
  // The results are the Unicode ligature characters for fi, fl and st.
  constexpr Standard kPairs[] = {{'f', 'i', 0xFB01}, {'f', 'l', 0xFB02}, {'s', 't', 0xFB06}};
  for (const Standard &s : kPairs)
    if (hasWidthEntry(data, s.result)) addLigature(app, data, {s.first, s.second}, s.result);
  if (hasWidthEntry(data, 0xFB00)) {
    addLigature(app, data, {'f', 'f'}, 0xFB00);
    if (hasWidthEntry(data, 0xFB03)) addLigature(app, data, {'f', 'f', 'i'}, 0xFB03);
    if (hasWidthEntry(data, 0xFB04)) addLigature(app, data, {'f', 'f', 'l'}, 0xFB04);
  }
  // The order of the two marks matters: ? followed by ! gives U+2048, while ! followed by ? gives
  // U+2049.
  constexpr Standard kMarks[] = {{'!', '!', 0x203C}, {'?', '?', 0x2047}, {'?', '!', 0x2048}, {'!', '?', 0x2049}};
  for (const Standard &s : kMarks)
    if (hasWidthEntry(data, s.result)) addLigature(app, data, {s.first, s.second}, s.result);
}

// Glyphs that ligatures name by glyph-index code get widths, the derived
// ligatures join, and the table is put in order.
void completeLigatures(apphandle app, fontdata &data, FT_Face face) {
  if (data.ligaturecount < 2) return;
  for (const TVD_Ligature &entry : ligaturesOf(data)) {
    if (isGlyphCode(entry.result)) addgindexcharwidth(&data, face, entry.result);
    for (uint32_t code : componentsOf(entry))
      if (isGlyphCode(code)) addgindexcharwidth(&data, face, code);
  }
  // Derived before sorting, because the new ligatures are appended at the end and the table has to
  // finish in order.
  deriveLigatures(app, data);
  sortLigatures(data);
}

// ------------------------------------------------------------ kern pairs

void completeKerning(fontdata &data, FT_Face face) {
  if (data.kerncount < 2) return;
  // Codes are gathered first and given widths after the pairs are released. Sorting and removing
  // repeats means that each glyph is asked for once, however many pairs name it.
  std::vector<uint32_t> glyphs;
  {
    font::LockedEntries<TVD_KernPair> pairs(data.kernpairs, data.kerncount);
    std::sort(pairs.begin(), pairs.end(), pairBefore);
    for (const TVD_KernPair &pair : pairs)
      for (uint32_t code : {pair.left, pair.right})
        if (isGlyphCode(code)) glyphs.push_back(code);
  }
  std::ranges::sort(glyphs);
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  for (uint32_t code : glyphs) addgindexcharwidth(&data, face, code);
}

// ------------------------------------------------------------ code tables

// The Unicode value of a Shift-JIS code, or 0.
uint32_t fromShiftJis(FT_ULong native) {
  // The table must be sorted by its first column, the Shift-JIS code, for the halving to work. A
  // code beyond its last row ends at `end` and gives 0, which callers take as no conversion.
  const auto *begin = customcmap_shiftjis, *end = customcmap_shiftjis + TVD_SHIFTJIS_PAIRS;
  const auto *found =
      std::lower_bound(begin, end, native, [](const uint16_t(&pair)[2], FT_ULong code) { return pair[0] < code; });
  return found != end && found[0][0] == native ? found[0][1] : 0;
}

template <class Visit>
void forEachCharacter(FT_Face face, Visit visit) {
  // FreeType reports glyph 0 when the map has no further character, which ends the loop. Codes
  // come in ascending order, so the first code met for a glyph is also its lowest.
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph))
    visit(code, glyph);
}

uint64_t characterCount(FT_Face face) {
  uint64_t count = 0;
  forEachCharacter(face, [&](FT_ULong, FT_UInt) { ++count; });
  return count;
}

// A face without a selected map takes the one with the most characters,
// the first on ties.
void selectLargestMap(FT_Face face) {
  FT_CharMap best = nullptr;
  uint64_t most = 0;
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    // Counting works on the selected map, so each candidate has to be selected first. FreeType
    // refuses some maps, such as those holding only variation sequences, and these are passed
    // over.
    if (FT_Set_Charmap(face, face->charmaps[i]) != 0) continue;
    const uint64_t count = characterCount(face);
    // The test on `best` lets the first selectable map win even if it has no characters, so the
    // face still ends up with a map.
    if (!best || count > most) {
      best = face->charmaps[i];
      most = count;
    }
  }
  // The loop leaves the last map it tried selected, so the winner has to be selected again.
  if (best) FT_Set_Charmap(face, best);
}

// A Shift-JIS map's characters as code points, in the map's order; a code
// the conversion lacks leaves its glyph to its glyph-index code.
void makeShiftJisTable(apphandle app, fontdata &data, FT_Face face) {
  std::vector<TVD_CodePair> pairs;
  forEachCharacter(face, [&](FT_ULong native, FT_UInt glyph) {
    if (const uint32_t code = fromShiftJis(native)) pairs.push_back({glyph, code});
  });
  // With no pair to store, codetable stays unset and the face's codes are used as they are.
  if (pairs.empty()) return;
  data.codetable = static_cast<TVD_CodePair *>(TV_MAlloc(app, pairs.size() * sizeof(TVD_CodePair)));
  if (!data.codetable) return;
  std::ranges::copy(pairs, data.codetable);
  // The count is set last, once the pairs are in place. The block comes from TV_MAlloc because
  // fontdata_destroy releases it with TV_MFree.
  data.codetablecount = static_cast<uint32_t>(pairs.size());
}

// The first code stays. If glyph 3 serves both 32 and 160, an ascending walk notes 32, and 160
// changes nothing. Glyphs beyond the size of the table are ignored.
void noteGlyphCode(TVD_FontDataIndex &index, FT_ULong code, FT_UInt glyph) {
  if (glyph < index.glyphcodes.size() && index.glyphcodes[glyph] == kNoCode)
    index.glyphcodes[glyph] = static_cast<uint32_t>(code);
}

std::span<const TVD_CodePair> codeTableOf(const fontdata &data) {
  return data.codetable ? std::span<const TVD_CodePair>(data.codetable, data.codetablecount)
                        : std::span<const TVD_CodePair>();
}

// The first code of each glyph, from the code table, else from the face's
// selected map (which the widths' walk of the map fills on its way).
void indexGlyphCodes(fontdata &data, FT_Face face, bool withmap = true) {
  // `withmap` is false when build calls, since readWidths is about to walk the same map and fills
  // the codes then; this call still sizes the table for it.
  TVD_FontDataIndex &index = indexOf(data);
  uint32_t glyphs = face ? static_cast<uint32_t>(std::max<FT_Long>(face->num_glyphs, 0)) : 0;
  // The table is made large enough for the highest glyph in the code table, whatever the face
  // reports, so the loop below can index it without a check.
  for (const TVD_CodePair &pair : codeTableOf(data)) glyphs = std::max(glyphs, pair.glyph + 1);
  index.glyphcodes.assign(glyphs, kNoCode);
  if (data.codetable) {
    for (const TVD_CodePair &pair : codeTableOf(data))
      if (index.glyphcodes[pair.glyph] == kNoCode) index.glyphcodes[pair.glyph] = pair.code;
    // A second copy, ordered by code, serves the binary search in getcharindex. The stable sort
    // keeps pairs with the same code in map order, so that search finds the same pair as a walk of
    // the table would.
    index.bycode.assign(codeTableOf(data).begin(), codeTableOf(data).end());
    std::ranges::stable_sort(index.bycode, {}, &TVD_CodePair::code);
  } else if (face && face->charmap && withmap) {
    forEachCharacter(face, [&](FT_ULong code, FT_UInt glyph) { noteGlyphCode(index, code, glyph); });
  }
}

// ------------------------------------------------------------ building

bool sameName(const char *a, const char *b) { return TV_stricmp(a, b) == 0; }

// The symbol faces, by the names of the Adobe faces and of their Linux
// counterparts in URW's base fonts.
const uint16_t *overlayFor(const char *name) {
  // The names are compared without regard to case. The overlay returned is shared by all faces
  // that use it, so fontdata_destroy must not free it.
  for (const char *symbol : {"Symbol", "Standard Symbols PS"})
    if (sameName(name, symbol)) return cmapoverlay_symbols;
  for (const char *dingbats : {"Zapf Dingbats", "D050000L"})
    if (sameName(name, dingbats)) return cmapoverlay_dingbats;
  return nullptr;
}

// Codes below TVD_WIDTHTABLE_SIZE are looked up directly; larger ones are appended in whatever
// order they come, and build sorts them afterwards.
void setWidth(fontdata &data, uint32_t code, int16_t width) {
  if (code < TVD_WIDTHTABLE_SIZE)
    data.widthtable[code] = width;
  else
    append(nullptr, data.widths, data.widthcount, TVD_CharWidth{code, width, 0});
}

// Every character of the selected map gets its glyph's width under its
// code: the character code itself, or with a code table the glyph's code
// point.
void readWidths(fontdata &data, FT_Face face) {
  const uint32_t unitsperem = font::unitsPerEm(face);
  TVD_FontDataIndex &index = indexOf(data);
  // A reference, not a copy: without a code table, the walk below fills these codes as it goes.
  const std::vector<uint32_t> &codes = index.glyphcodes;
  forEachCharacter(face, [&](FT_ULong character, FT_UInt glyph) {
    if (!data.codetable) noteGlyphCode(index, character, glyph);
    FT_Fixed advance = 0;
    // A glyph whose advance cannot be read is left without a width instead of being given 0.
    if (FT_Get_Advance(face, glyph, kMetricsLoad, &advance) != 0) return;
    uint32_t code = static_cast<uint32_t>(character);
    // With a code table the map's own code is not used for the width. A glyph that the table lacks
    // is filed under its index with the glyph bit set, where getindexchar will also point.
    if (data.codetable) code = glyph < codes.size() && codes[glyph] != kNoCode ? codes[glyph] : glyph | TVD_GINDEXCODE;
    setWidth(data, code, font::wrap16(font::emUnits(advance, unitsperem)));
  });
}

// The spaces of typesetting, where the face has no width for them.
void addSpaces(fontdata &data) {
  // Widths count in ten-thousandths of an em: the en space is 5000, the em space 10000 and the
  // thin space 2000, a fifth of an em.
  constexpr TVD_CharWidth kSpaces[] = {{0x2002, 5000, 0}, {0x2003, 10000, 0}, {0x2009, 2000, 0}};
  for (const TVD_CharWidth &space : kSpaces)
    if (!hasWidthEntry(data, space.code)) append(nullptr, data.widths, data.widthcount, space);
}

// Looks at space to question mark and the plain Latin letters. Codes without a width are skipped,
// and a face with none of these characters gives 0.
uint16_t widestCharacter(const fontdata &data) {
  constexpr std::pair<uint32_t, uint32_t> kRanges[] = {{32, 63}, {65, 90}, {97, 122}};
  int32_t widest = 0;
  for (auto [first, last] : kRanges)
    for (uint32_t code = first; code <= last; ++code)
      if (data.widthtable[code] != TVD_NOWIDTH) widest = std::max<int32_t>(widest, data.widthtable[code]);
  return static_cast<uint16_t>(widest);
}

void copyTrackTables(apphandle app, fontdata &data) {
  for (size_t track = 0; track < TVD_TRACKS; ++track) {
    // Each fontdata gets its own copies, since fontdata_destroy frees them one by one. If memory
    // runs out for one track, it is left out and the others are still tried.
    auto *points = static_cast<TVD_TrackPoint *>(TV_MAlloc(app, sizeof tracktable[track]));
    if (!points) continue;
    std::memcpy(points, tracktable[track], sizeof tracktable[track]);
    data.tracks[track] = points;
    data.trackcounts[track] = TVD_TRACKPOINTS;
  }
}

void build(TVD_Display &display, TVD_FontEntry &entry, fontdata &data, FT_Face face) {
  data.outlinekind = FT_IS_SFNT(face) ? TVD_OUTLINE_SFNT : TVD_OUTLINE_OTHER;
  // FreeType selects a Unicode map by itself on opening a face, so this branch serves faces that
  // have none. Only here can a code table arise.
  if (!face->charmap) {
    selectLargestMap(face);
    if (face->charmap && face->charmap->encoding == FT_ENCODING_SJIS) makeShiftJisTable(display.app, data, face);
  }
  data.overlay = overlayFor(entry.name);
  // Must come before readWidths, so that codes the face lacks are told apart from codes with a
  // width.
  std::fill(std::begin(data.widthtable), std::end(data.widthtable), TVD_NOWIDTH);
  // Comes after the code table is made and before readWidths, which needs the code of each glyph
  // to file its width.
  indexGlyphCodes(data, face, false);
  if (face->charmap) readWidths(data, face);
  addSpaces(data);
  loadfontdata_ligatures(&display, &entry, &data, face);
  // Widths were appended unsorted up to here. From now on look-ups search by halving, and widths
  // that the ligature and kerning steps add are put in their place.
  sortWidths(data);
  if (data.ligaturecount == 0) addStandardLigatures(display.app, data);
  completeLigatures(display.app, data, face);
  if (data.swashcount >= 2) {
    font::LockedEntries<TVD_Swash> swashes(data.swashes, data.swashcount);
    std::sort(swashes.begin(), swashes.end(),
              [](const TVD_Swash &a, const TVD_Swash &b) { return qsortfunc_sortswash(&a, &b) < 0; });
  }
  // The metrics file of a Type 1 face brings its ligatures with its kerning.
  const uint16_t ligatures = data.ligaturecount;
  loadfontdata_kerning(&display, &entry, &data, face);
  completeKerning(data, face);
  if (data.ligaturecount != ligatures) completeLigatures(display.app, data, face);
  data.widest = widestCharacter(data);
  copyTrackTables(display.app, data);
  // Built, the tables are in their order, and entries added later keep it.
  TVD_FontDataIndex &index = indexOf(data);
  // Until here addkernpair and addligature only append, leaving the sorting to the completion
  // steps; from here on they insert in order. A table of one entry, which those steps pass over,
  // is in order as it is.
  index.kernsinorder = index.ligaturesinorder = true;
}

}  // namespace

// =================================================================== helpers

std::vector<uint8_t> font::sfntTable(FT_Face face, FT_ULong tag) {
  std::vector<uint8_t> table;
  FT_ULong length = 0;
  // With a null buffer FreeType fills in only the length of the table. Missing, empty and
  // unreadable tables all come back as an empty vector.
  if (!face || !FT_IS_SFNT(face) || FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
    return table;
  tryAll([&] {
    table.resize(length);
    if (FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length) != 0) table.clear();
  });
  return table;
}

// Unlike sfntTable, this accepts a table of length zero: it asks whether the table is present, not
// whether it holds anything.
bool font::hasSfntTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return face && FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0;
}

std::vector<uint8_t> font::entryFile(const TVD_Display &display, const char *path) {
  std::vector<uint8_t> bytes;
  // Both the path and the file are held by owners that release them on each way out, including
  // when the buffer cannot be allocated.
  const std::unique_ptr<char, decltype(&freelocalpath)> local(createlocalpath(display.app, path), freelocalpath);
  if (!local) return bytes;
  const std::unique_ptr<FileHandle, decltype(&TV_CloseFile)> in(
      TV_OpenFileA(display.app, local.get(), OSFILE_MODE_READ, nullptr), TV_CloseFile);
  const uint32_t size = in ? TV_GetFileSizeFH(in.get()) : 0;
  uint32_t got = 0;
  // The result is the whole file or nothing: a read that fails or stops short clears the buffer,
  // so callers need to test only for empty.
  if (size && tryAll([&] { bytes.resize(size); }) && !(TV_ReadFileV(in.get(), bytes.data(), size, &got) && got == size))
    bytes.clear();
  return bytes;
}

// An empty result means that the advance could not be read, which differs from a glyph whose width
// really is 0.
std::optional<int16_t> font::glyphWidth(FT_Face face, uint32_t glyph) {
  FT_Fixed advance = 0;
  if (!face || FT_Get_Advance(face, glyph, kMetricsLoad, &advance) != 0) return std::nullopt;
  return wrap16(emUnits(advance, unitsPerEm(face)));
}

// =================================================================== building

fontdata *createfontdata(TVD_Display *display, TVD_FontEntry *entry) {
  if (!display || !entry) return nullptr;
  auto face = static_cast<FT_Face>(getftface(display, entry));
  if (!face) return nullptr;
  // build reads the counts, handles and index without setting them first, so this depends on the
  // block arriving zeroed.
  auto *data = static_cast<fontdata *>(TV_MAlloc(display->app, sizeof(fontdata)));
  if (!data) return nullptr;
  // Vectors and the index can throw halfway through the build. tryAll reports that as false, and
  // the partly filled data is released the same way as a finished one.
  if (!font::tryAll([&] { build(*display, *entry, *data, face); })) {
    fontdata_destroy(data);
    return nullptr;
  }
  return data;
}

// The index goes before the block that holds its pointer. `overlay` is not freed, as it points to
// a table that the data does not own.
void fontdata_destroy(fontdata *data) {
  if (!data) return;
  for (MHandle handle : {data->widths, data->kernpairs, data->ligatures, data->swashes, data->csetarray})
    TV_MHFree(handle);
  for (TVD_TrackPoint *points : data->tracks) TV_MFree(points);
  TV_MFree(data->fontprogram);
  TV_MFree(data->codetable);
  freeIndex(*data);
  TV_MFree(data);
}

// =================================================================== adding

namespace {

// A new entry of a table: put in its place while the table is in order,
// else appended for its builder to sort. The index follows the entries,
// and the quick look-ups are made again.
template <class T, class Key, class Before>
void addEntry(apphandle app, fontdata &data, MHandle &handle, uint16_t &count, EntryIndex &index, bool inorder,
              const T &entry, Key key, Before before) {
  const int64_t at = inorder ? insertInOrder(app, handle, count, entry, before)
                             : (append(app, handle, count, entry) ? int64_t{count} - 1 : -1);
  // When the entry could not be added, the table, the index and the quick look-ups all stay as
  // they were.
  if (at < 0) return;
  // Quick look-ups store positions in the tables, which an insertion may shift, so they are marked
  // for makeQuickLookups to make again.
  indexOf(data).quick.made = false;
  font::LockedEntries<T> entries(handle, count);
  // An entry put before others moved them: their places are taken anew.
  updateIndex(index, std::span<const T>(entries.begin(), entries.end()), at + 1 < count, key);
}

}  // namespace

// Returns 1 even when there is no data or no room, so the result does not tell whether the pair
// was stored.
int32_t addkernpair(apphandle app, fontdata *data, uint32_t left, uint32_t right, int32_t amount, int32_t replace) {
  if (!data) return 1;
  const TVD_KernPair added{left, right, font::wrap16(amount), 0};
  font::tryAll([&] {
    TVD_FontDataIndex &tables = indexOf(*data);
    {
      // The block ends before addEntry is called, because append cannot enlarge a table that is
      // locked.
      font::LockedEntries<TVD_KernPair> pairs(data->kernpairs, data->kerncount);
      const int64_t at = findEntry(tables.kernpairs, std::span<const TVD_KernPair>(pairs.begin(), pairs.end()), added,
                                   kernKey, samePair);
      if (at >= 0) {
        TVD_KernPair &pair = pairs[static_cast<size_t>(at)];
        // If the pair holds -50 and the amount is -30, `replace` sets -30, otherwise the pair ends
        // at -80. The sum is taken in 64 bits before wrap16 narrows it. The quick look-ups remain
        // valid, since they keep positions and not amounts.
        pair.amount = font::wrap16(replace ? int64_t{amount} : int64_t{pair.amount} + amount);
        return;
      }
    }
    addEntry(app, *data, data->kernpairs, data->kerncount, tables.kernpairs, tables.kernsinorder, added, kernKey,
             pairBefore);
  });
  return 1;
}

// Takes from two to TVD_LIGATURE_COMPONENTS characters and ignores other entries. The same
// characters with a different result count as another ligature and are kept as well. The return
// value is 1 in all cases.
int32_t addligature(apphandle app, fontdata *data, const TVD_Ligature *entry) {
  if (!data || !entry || entry->count < 2 || entry->count > TVD_LIGATURE_COMPONENTS) return 1;
  // Works on a copy with its unused components cleared, so a caller may pass an entry that lies in
  // the table about to grow.
  const TVD_Ligature copy = ligatureOf(componentsOf(*entry), entry->result);
  font::tryAll([&] {
    TVD_FontDataIndex &tables = indexOf(*data);
    {
      font::LockedEntries<TVD_Ligature> ligatures(data->ligatures, data->ligaturecount);
      if (findEntry(tables.ligatures, std::span<const TVD_Ligature>(ligatures.begin(), ligatures.end()), copy,
                    ligatureKey, sameLigature) >= 0)
        return;
    }
    addEntry(app, *data, data->ligatures, data->ligaturecount, tables.ligatures, tables.ligaturesinorder, copy,
             ligatureKey, ligatureBefore);
  });
  return 1;
}

int32_t addligature2(apphandle app, fontdata *data, uint32_t first, uint32_t second, uint32_t result) {
  const TVD_Ligature entry = ligatureOf({first, second}, result);
  return addligature(app, data, &entry);
}

int32_t addligature3(apphandle app, fontdata *data, uint32_t first, uint32_t second, uint32_t third, uint32_t result) {
  const TVD_Ligature entry = ligatureOf({first, second, third}, result);
  return addligature(app, data, &entry);
}

int32_t addligature4(apphandle app, fontdata *data, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                     uint32_t result) {
  const TVD_Ligature entry = ligatureOf({first, second, third, fourth}, result);
  return addligature(app, data, &entry);
}

// deriveLigatures handles ligatures of three and four characters only, so one of five forms from
// exactly the characters given here.
int32_t addligature5(apphandle app, fontdata *data, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                     uint32_t fifth, uint32_t result) {
  const TVD_Ligature entry = ligatureOf({first, second, third, fourth, fifth}, result);
  return addligature(app, data, &entry);
}

// Appends without looking for duplicates; the swashes have no index, and build sorts them once
// after the ligatures are loaded.
int32_t addswash(apphandle app, fontdata *data, uint32_t previous, uint32_t code, uint32_t next, uint32_t replacement) {
  if (data) append(app, data->swashes, data->swashcount, TVD_Swash{0, 0, previous, code, next, replacement});
  return 1;
}

int32_t addgindexcharwidth(fontdata *data, void *face, uint32_t glyph) {
  if (!data) return 1;
  // The glyph may come with or without the glyph bit: it is set here for the table and taken off
  // again to ask the face.
  const uint32_t code = glyph | TVD_GINDEXCODE;
  bool added = true;
  font::tryAll([&] {
    if (hasWidthEntry(*data, code)) return;
    const std::optional<int16_t> width = font::glyphWidth(static_cast<FT_Face>(face), code & ~TVD_GINDEXCODE);
    if (!width) return;
    if (indexOf(*data).widthsinorder) {
      added = insertWidth(*data, TVD_CharWidth{code, *width, 0});
    } else {
      added = append(nullptr, data->widths, data->widthcount, TVD_CharWidth{code, *width, 0});
      sortWidths(*data);
    }
  });
  // Returns 0 only when the table could not take the entry. A width already held, or a glyph whose
  // advance cannot be read, counts as success.
  return added ? 1 : 0;
}

int32_t charwidthexists(const fontdata *data, uint32_t code) {
  if (!data || code == 0) return 0;
  // In a symbol face the overlay redirects the code first. The replacement may lie beyond the
  // direct table, so the range is tested again below. An overlay value of 0 leaves the code as it
  // is.
  if (code < TVD_WIDTHTABLE_SIZE && data->overlay && data->overlay[code]) code = data->overlay[code];
  // A slot of 0, or marked as having none, holds no width.
  if (code < TVD_WIDTHTABLE_SIZE) {
    const int16_t width = data->widthtable[code];
    return width != 0 && width != TVD_NOWIDTH ? 1 : 0;
  }
  return hasWidthEntry(*data, code) ? 1 : 0;
}

// A small code overwrites its slot. A larger one is appended without a look for duplicates, and
// clearing the flag makes look-ups walk the entries until they are next sorted.
int32_t addcharwidth(fontdata *data, uint32_t code, int32_t width) {
  if (!data) return 0;
  if (code < TVD_WIDTHTABLE_SIZE) {
    data->widthtable[code] = font::wrap16(width);
    return 1;
  }
  bool added = false;
  font::tryAll([&] {
    added = append(nullptr, data->widths, data->widthcount, TVD_CharWidth{code, font::wrap16(width), 0});
    if (added) indexOf(*data).widthsinorder = false;
  });
  return added ? 1 : 0;
}

// =================================================================== quick look-ups

const font::QuickLookups &font::makeQuickLookups(fontdata &data) {
  // Without room for them, every code is worth the search.
  static const QuickLookups kSearchEvery = [] {
    // A set bit means that a code or pair may be in the tables, a clear one that it is not. With
    // all bits set the caller searches each time, which is slower but misses nothing.
    QuickLookups every;
    std::ranges::fill(every.starts, ~uint64_t{0});
    std::ranges::fill(every.pairstarts, ~uint64_t{0});
    std::ranges::fill(every.kerned, ~uint64_t{0});
    every.made = true;
    return every;
  }();
  // Runs outside tryAll, so the allocation must report failure by a null pointer and not by
  // throwing.
  if (!data.index) data.index = new (std::nothrow) TVD_FontDataIndex;
  if (!data.index) return kSearchEvery;
  QuickLookups &quick = data.index->quick;
  if (quick.matches(data)) return quick;
  // The bits are packed 64 to a word: bit 70 is bit 6 of word 1.
  const auto setBit = [](uint64_t *bits, uint32_t bit) { bits[bit / 64] |= uint64_t{1} << (bit % 64); };
  std::ranges::fill(quick.starts, 0);
  std::ranges::fill(quick.pairstarts, 0);
  std::ranges::fill(quick.kerned, 0);
  {
    const LockedEntries<const TVD_Ligature> ligatures(data.ligatures, data.ligaturecount);
    // Stays true only while `firsts` names the first character of all the ligatures and the
    // ligatures are in order, each with two or more characters. Too many different first
    // characters for the list also clears it.
    quick.listed = true;
    quick.firstcount = 0;
    const TVD_Ligature *previous = nullptr;
    for (const TVD_Ligature &entry : ligatures) {
      // Compares with the entry before; equal characters with different results are allowed, so
      // only a step backwards counts as out of order.
      if (entry.count < 2 || (previous && qsortfunc_sortligature(previous, &entry) > 0)) quick.listed = false;
      previous = &entry;
      if (entry.count == 0) continue;
      const uint32_t first = entry.components[0];
      setBit(quick.starts, QuickLookups::startBit(first));
      if (entry.count >= 2) setBit(quick.pairstarts, QuickLookups::pairBit(first, entry.components[1]));
      if (quick.isFirst(first)) continue;
      if (quick.firstcount == QuickLookups::kFirsts)
        quick.listed = false;
      else
        quick.firsts[quick.firstcount++] = first;
    }
  }
  {
    const LockedEntries<const TVD_KernPair> pairs(data.kernpairs, data.kerncount);
    // Only pairs with both codes in the direct table get a bit, at left * TVD_WIDTHTABLE_SIZE +
    // right. With 256 codes, A V (65, 86) is bit 65 * 256 + 86 = 16726.
    for (const TVD_KernPair &pair : pairs)
      if (pair.left < TVD_WIDTHTABLE_SIZE && pair.right < TVD_WIDTHTABLE_SIZE)
        setBit(quick.kerned, pair.left * TVD_WIDTHTABLE_SIZE + pair.right);
    const auto before = [](const TVD_KernPair &a, const TVD_KernPair &b) { return kernKey(a) < kernKey(b); };
    quick.kernslots.clear();
    // A search finds the same pair as the slots only in pairs in order,
    // each once; others are searched as they stand.
    const bool ordered = std::is_sorted(pairs.begin(), pairs.end(), before) &&
                         std::adjacent_find(pairs.begin(), pairs.end(), samePair) == pairs.end();
    const auto makeSlots = [&] {
      // At least twice as many slots as pairs, so a probe reaches a free one; 20 pairs get 64
      // slots. The size stays a power of two for the mask used when stepping on.
      size_t slots = 16;
      while (slots < 2 * pairs.size()) slots *= 2;
      quick.kernslots.assign(slots, 0);
    };
    // If there is no memory for the slots they stay empty, which leaves pairs to be searched in
    // the table itself.
    if (ordered && !font::tryAll(makeSlots)) quick.kernslots.clear();
    for (size_t at = 0; !quick.kernslots.empty() && at < pairs.size(); ++at) {
      size_t slot = QuickLookups::kernSlot(pairs[at].left, pairs[at].right, quick.kernslots.size());
      while (quick.kernslots[slot]) slot = (slot + 1) & (quick.kernslots.size() - 1);
      // Stored plus one, since 0 marks a free slot.
      quick.kernslots[slot] = static_cast<uint32_t>(at + 1);
    }
  }
  // The counts record which state of the tables these look-ups were made from.
  quick.kerncount = data.kerncount;
  quick.ligaturecount = data.ligaturecount;
  quick.made = true;
  return quick;
}

// =================================================================== codes

uint32_t getcharindex(const fontdata *data, uint32_t code) {
  if (!data) return 0;
  if (isGlyphCode(code)) return code & ~TVD_GINDEXCODE;
  // Without a code table the character code is returned unchanged, for the face's own map to
  // resolve; with one, the result is a glyph index.
  if (!data->codetable) return code;
  if (data->index && !data->index->bycode.empty()) {
    const auto &bycode = data->index->bycode;
    const auto found = std::ranges::lower_bound(bycode, code, {}, &TVD_CodePair::code);
    return found != bycode.end() && found->code == code ? found->glyph : 0;
  }
  // Gives the same answer by walking the table when no sorted copy exists yet.
  for (const TVD_CodePair &pair : codeTableOf(*data))
    if (pair.code == code) return pair.glyph;
  return 0;
}

// The reverse of getcharindex. A face without a code table gets the glyph-index code here even if
// its map has a character for the glyph; getgindexunicode is the one that consults the map.
uint32_t getindexchar(const fontdata *data, uint32_t glyph) {
  if (!data) return 0;
  if (data->index && data->codetable) {
    const auto &codes = data->index->glyphcodes;
    return glyph < codes.size() && codes[glyph] != kNoCode ? codes[glyph] : glyph | TVD_GINDEXCODE;
  }
  for (const TVD_CodePair &pair : codeTableOf(*data))
    if (pair.glyph == glyph) return pair.code;
  return glyph | TVD_GINDEXCODE;
}

uint32_t getgindexunicode(fontdata *data, void *face, uint32_t glyph) {
  if (!data) return 0;
  glyph &= ~TVD_GINDEXCODE;
  uint32_t code = kNoCode;
  font::tryAll([&] {
    // The codes are made on first use if they are missing, and only then is `face` needed. If that
    // fails, `code` keeps kNoCode and the glyph-index code is returned.
    if (!data->index || data->index->glyphcodes.empty()) indexGlyphCodes(*data, static_cast<FT_Face>(face));
    const auto &codes = data->index->glyphcodes;
    if (glyph < codes.size()) code = codes[glyph];
  });
  return code != kNoCode ? code : glyph | TVD_GINDEXCODE;
}

// =================================================================== orders

int32_t qsortfunc_sortwidthentry(const void *a, const void *b) {
  return order(static_cast<const TVD_CharWidth *>(a)->code, static_cast<const TVD_CharWidth *>(b)->code);
}

// For bsearch: the first argument points to a bare code and the second to a width entry, so the
// two cannot be swapped.
int32_t bsearchfunc_getcharwidth(const void *key, const void *entry) {
  return order(*static_cast<const uint32_t *>(key), static_cast<const TVD_CharWidth *>(entry)->code);
}

int32_t qsortfunc_sortkernpair(const void *a, const void *b) {
  const auto &x = *static_cast<const TVD_KernPair *>(a), &y = *static_cast<const TVD_KernPair *>(b);
  if (int32_t left = order(x.left, y.left)) return left;
  return order(x.right, y.right);
}

// Orders character by character, with a run before the longer ones that begin with it: f f, then f
// f i, then f i. The result is not compared, so ligatures of the same characters count as equal.
int32_t qsortfunc_sortligature(const void *a, const void *b) {
  const auto x = componentsOf(*static_cast<const TVD_Ligature *>(a));
  const auto y = componentsOf(*static_cast<const TVD_Ligature *>(b));
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    if (int32_t component = order(x[i], y[i])) return component;
  return order(static_cast<uint32_t>(x.size()), static_cast<uint32_t>(y.size()));
}

// Orders by the character before, then the character itself, then the one after; the replacement
// plays no part.
int32_t qsortfunc_sortswash(const void *a, const void *b) {
  const auto &x = *static_cast<const TVD_Swash *>(a), &y = *static_cast<const TVD_Swash *>(b);
  if (int32_t previous = order(x.previous, y.previous)) return previous;
  if (int32_t code = order(x.code, y.code)) return code;
  return order(x.next, y.next);
}

// Vector receivers know a face by the name its program declares; a face
// without one goes by its catalogue name, which must be one word there.
const char *font::downloadNameOf(TVD_Display &display, TVD_FontEntry &entry, fontdata &data) {
  // The name is worked out once and kept in the font data, so the returned pointer is good for as
  // long as the data lives.
  char *name = data.downloadname;
  if (name[0]) return name;
  const char *postscript = FT_Get_Postscript_Name(static_cast<FT_Face>(getftface(&display, &entry)));
  if (postscript && *postscript) {
    // Copied because the string belongs to the FreeType face.
    font::copyText(data.downloadname, postscript);
  } else {
    font::copyText(data.downloadname, entry.name);
    // Turns "Zapf Dingbats" into "Zapf-Dingbats", for example.
    std::replace(name, name + std::strlen(name), ' ', '-');
  }
  return name;
}
