// Ligatures from font files: the ligature substitutions of a face's 'GSUB'
// table, or the ligatures its AAT state machines ('morx', else 'mort') form,
// found by walking each machine over the glyph sequences it takes; and the
// user ligature tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

using font::FaceReading;
using font::TableCursor;

// The walks of a table's machines take at most so many steps (glyphs looked
// at) between them: a machine can ask for every glyph of its classes at
// every depth, which grows as the glyph count to the power of the depth,
// and a table may hold thousands of machines.
constexpr uint32_t kStepBudget = 1000000;

constexpr uint32_t kDeepestMorx = 15;
constexpr uint16_t kFirstClass = 4;  // the classes below are the machine's own
constexpr uint16_t kSetComponent = 0x8000, kDontAdvance = 0x4000, kPerformAction = 0x2000;
constexpr uint32_t kLastAction = 0x80000000, kStoreAction = 0x40000000, kActionOffset = 0x3FFFFFFF;

// Adds the ligature of `count` characters to its result's character; a
// character that is unmapped (code 0) adds nothing.
void addLigature(const FaceReading &r, const uint32_t *characters, uint32_t count, uint32_t result) {
  if (result == 0 || count < 2 || count > TVD_LIGATURE_COMPONENTS) return;
  TVD_Ligature entry{};
  entry.result = result;
  entry.count = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (characters[i] == 0) return;
    entry.components[i] = characters[i];
  }
  addligature(r.app(), r.data, &entry);
}

// ------------------------------------------------------------ 'GSUB'

// Ligature substitutions of format 1: for ligature set i the first
// character is that of the coverage's glyph i; each ligature holds its
// glyph, its component count and the further components.
void readLigatureSubstitution(const FaceReading &r, TableCursor table, uint64_t subtable) {
  TableCursor header = table.seek(subtable);
  const uint16_t format = header.u16(), coverage = header.u16(), sets = header.u16();
  if (!header.ok() || format != 1) return;
  font::CoverageGlyphs glyphs(table.seek(subtable + coverage));
  for (uint32_t i = 0; i < sets; ++i) {
    const uint16_t offset = header.u16();
    uint16_t glyph = 0;
    if (!header.ok() || !glyphs.next(glyph)) return;
    uint32_t characters[TVD_LIGATURE_COMPONENTS] = {r.code(glyph)};
    if (!characters[0]) continue;
    TableCursor set = table.seek(subtable + offset);
    const uint16_t count = set.u16();
    for (uint32_t j = 0; j < count; ++j) {
      const uint16_t at = set.u16();
      if (!set.ok()) break;
      TableCursor ligature = table.seek(subtable + offset + at);
      const uint16_t result = ligature.u16(), components = ligature.u16();
      if (!ligature.ok() || components < 2 || components > TVD_LIGATURE_COMPONENTS) continue;
      for (uint32_t k = 1; k < components; ++k) characters[k] = r.code(ligature.u16());
      if (ligature.ok()) addLigature(r, characters, components, r.code(result));
    }
  }
}

// ------------------------------------------------------------ AAT walks

uint64_t rounded4(uint64_t length) { return (length + 3) & ~uint64_t{3}; }

int64_t signed30(uint32_t action) {
  const int64_t offset = action & kActionOffset;
  return offset & 0x20000000 ? offset - 0x40000000 : offset;
}

TableCursor tableOf(const TVD_LigatureWalk &walk) { return TableCursor(walk.table, walk.length).within(walk.end); }

// Whether the walk may take another step; the first step past the budget
// ends it.
bool step(TVD_LigatureWalk &walk) { return ++walk.steps <= kStepBudget; }

void reportBudget(const FaceReading &r, uint32_t steps, const char *table) {
  if (steps > kStepBudget)
    TV_dprintf(r.app(), "%s ligature walk stopped after %d steps font:%s file:%s\n", table,
               static_cast<int32_t>(kStepBudget), r.name(), r.file());
}

// Every glyph of an extended class lookup with its class, until `visit`
// answers false.
template <class Visit>
void forEachClassedGlyph(const TVD_LigatureWalk &walk, Visit offer) {
  TableCursor lookup = tableOf(walk).seek(walk.classtable);
  switch (walk.lookupformat) {
    case 2:
    case 4: {
      TableCursor segment = lookup.at(12);
      for (uint32_t i = 0; i < walk.unitcount; ++i) {
        const uint16_t last = segment.u16(), first = segment.u16(), value = segment.u16();
        if (!segment.ok()) return;
        if (first == 0xFFFF && last == 0xFFFF) continue;
        TableCursor values = lookup.at(value);  // format 4: a value per glyph
        for (uint32_t glyph = first; glyph <= last; ++glyph)
          if (!offer(glyph, walk.lookupformat == 2 ? value : values.u16()) || !values.ok()) return;
      }
      return;
    }
    case 6: {
      TableCursor pair = lookup.at(12);
      for (uint32_t i = 0; i < walk.unitcount; ++i) {
        const uint16_t glyph = pair.u16(), value = pair.u16();
        if (!pair.ok() || (glyph != 0xFFFF && !offer(glyph, value))) return;
      }
      return;
    }
    case 8: {
      TableCursor values = lookup.at(6);
      for (uint32_t i = 0; i < walk.glyphcount; ++i) {
        const uint16_t value = values.u16();
        if (!values.ok() || !offer(walk.firstglyph + i, value)) return;
      }
      return;
    }
    default: return;
  }
}

// The actions of a step at `depth` from `action` on: each takes the glyph
// one deeper down the stack, and the ligature its store names joins the
// characters from its depth up; the sum of the components is not reset
// after a store.
void performMorxActions(const FaceReading &r, const TVD_LigatureWalk &walk, uint64_t header, int32_t depth,
                        uint32_t action) {
  TableCursor t = tableOf(walk);
  uint64_t sum = 0;
  for (int32_t k = 0; depth - k >= 0; ++k) {
    const uint64_t at = walk.actions + (uint64_t{action} + k) * 4;
    TableCursor read = t.seek(at);
    const uint32_t word = read.u32();
    if (!read.ok()) return;
    const int64_t component = int64_t{walk.components} + (int64_t{walk.stack[depth - k]} + signed30(word)) * 2;
    if (component < static_cast<int64_t>(header)) return;
    TableCursor value = t.seek(static_cast<uint64_t>(component));
    sum += value.u16();
    if (!value.ok()) return;
    if (word & (kLastAction | kStoreAction)) {
      TableCursor ligature = t.seek(walk.ligatures + sum * 2);
      const uint16_t glyph = ligature.u16();
      if (!ligature.ok()) return;
      if (k >= 1 && k < TVD_LIGATURE_COMPONENTS)
        addLigature(r, walk.characters + depth - k, static_cast<uint32_t>(k) + 1, r.code(glyph));
    }
    if (word & kLastAction) return;
  }
}

// The actions of a 'mort' step cover the whole stack, from the step's depth
// down to 0, each with the glyph at its depth; the components' sum, from
// the state table's start, finds the ligature glyph. An address outside the
// subtable drops the ligature.
void performMortActions(const FaceReading &r, const TVD_LigatureWalk &walk, uint64_t header, int32_t depth,
                        uint16_t actions) {
  TableCursor t = tableOf(walk);
  uint64_t sum = 0;
  for (int32_t k = 0; k <= depth; ++k) {
    TableCursor read = t.seek(header + actions + uint64_t{4} * static_cast<uint32_t>(k));
    const uint32_t word = read.u32();
    if (!read.ok()) return;
    const int64_t component = static_cast<int64_t>(header) + (int64_t{walk.stack[depth - k]} + signed30(word)) * 2;
    if (component < static_cast<int64_t>(header)) return;
    TableCursor value = t.seek(static_cast<uint64_t>(component));
    sum += value.u16();
    if (!value.ok()) return;
  }
  if (depth < 1 || depth >= TVD_LIGATURE_COMPONENTS) return;
  TableCursor ligature = t.seek(header + sum);
  const uint16_t glyph = ligature.u16();
  if (ligature.ok()) addLigature(r, walk.characters, static_cast<uint32_t>(depth) + 1, r.code(glyph));
}

// An offset counted from the table's start; one past 32 bits is past any
// table's end, and stays so.
uint32_t absolute(uint64_t base, uint64_t offset) {
  return static_cast<uint32_t>(std::min<uint64_t>(base + offset, UINT32_MAX));
}

// The walk's end and its parts (class table, state array, entry table,
// actions, components, ligatures), given as offsets from the state table.
void placeParts(TVD_LigatureWalk &walk, uint64_t header, uint64_t end, const uint32_t (&offsets)[6]) {
  walk.end = static_cast<uint32_t>(end);
  uint32_t *parts[] = {&walk.classtable, &walk.statearray, &walk.entrytable,
                       &walk.actions,    &walk.components, &walk.ligatures};
  for (size_t i = 0; i < 6; ++i) *parts[i] = absolute(header, offsets[i]);
}

// The walk of the 'morx' ligature subtable at `subtable`, whose extended
// state table header follows its own 12 bytes; false when it does not fit.
bool startMorxWalk(TableCursor table, uint64_t subtable, uint64_t end, TVD_LigatureWalk &walk) {
  const uint64_t header = subtable + 12;
  TableCursor fields = table.within(end).seek(header);
  walk.classes = fields.u32();
  uint32_t offsets[6];
  for (uint32_t &offset : offsets) offset = fields.u32();
  if (!fields.ok()) return false;
  placeParts(walk, header, end, offsets);
  TableCursor lookup = table.within(end).seek(walk.classtable);
  walk.lookupformat = lookup.u16();
  if (walk.lookupformat == 8) {
    walk.firstglyph = lookup.u16();
    walk.glyphcount = lookup.u16();
  } else {
    lookup.skip(2);  // the unit size, which the format fixes
    walk.unitcount = lookup.u16();
  }
  return lookup.ok();
}

// The walk of the 'mort' ligature subtable at `subtable`, whose state table
// header follows its own 8 bytes; false when it does not fit.
bool startMortWalk(TableCursor table, uint64_t subtable, uint64_t end, TVD_LigatureWalk &walk) {
  const uint64_t header = subtable + 8;
  TableCursor fields = table.within(end).seek(header);
  walk.classes = fields.u16();
  uint32_t offsets[6];
  for (uint32_t &offset : offsets) offset = fields.u16();
  if (!fields.ok()) return false;
  placeParts(walk, header, end, offsets);
  TableCursor classes = table.within(end).seek(walk.classtable);
  walk.firstglyph = classes.u16();
  walk.glyphcount = classes.u16();
  return classes.ok();
}

// The deepest 'mort' walk: shallower for faces whose machines go deep.
int32_t deepestMort(const FaceReading &r) {
  if (r.named("Apple Chancery")) return 2;
  for (const char *name :
       {"Hoefler Text", "Hoefler Text Black", "Hoefler Text Black Italic", "Hoefler Text Italic", "Skia Regular"})
    if (r.named(name)) return 3;
  return 4;
}

// The chains of a 'morx' (extended) or 'mort' table: `visit` gets each
// subtable's offset, end and coverage word.
template <class Visit>
void forEachChainSubtable(TableCursor table, bool extended, Visit visit) {
  const uint32_t chains = table.u32At(4);
  const uint32_t chainheader = extended ? 16 : 12, subheader = extended ? 12 : 8;
  uint64_t at = 8;
  for (uint32_t c = 0; c < chains; ++c) {
    TableCursor chain = table.seek(at);
    chain.skip(4);  // the default flags
    const uint32_t length = chain.u32();
    const uint32_t features = extended ? chain.u32() : chain.u16();
    const uint32_t subtables = extended ? chain.u32() : chain.u16();
    if (!chain.ok() || length == 0) return;
    uint64_t sub = at + chainheader + uint64_t{12} * features;
    for (uint32_t s = 0; s < subtables; ++s) {
      TableCursor header = table.seek(sub);
      const uint32_t sublength = extended ? header.u32() : header.u16();
      const uint32_t coverage = extended ? header.u32() : header.u16();
      if (!header.ok() || sublength < subheader) break;
      visit(sub, std::min<uint64_t>(sub + sublength, table.end()), coverage);
      sub += sublength;
    }
    at += rounded4(length);
  }
}

}  // namespace

// =================================================================== choice

int32_t loadfontdata_ligatures(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face) {
  const auto ftface = static_cast<FT_Face>(face);
  if (!data || !ftface || !FT_IS_SFNT(ftface)) return 1;
  for (const FT_ULong tag : {TTAG_GSUB, TTAG_morx, TTAG_mort}) {
    if (!font::hasSfntTable(ftface, tag)) continue;
    const std::vector<uint8_t> table = font::sfntTable(ftface, tag);
    const auto length = static_cast<uint32_t>(table.size());
    if (tag == TTAG_GSUB)
      loadfontdata_sfnt_GSUB(display, entry, data, face, table.data(), length);
    else if (tag == TTAG_morx)
      loadfontdata_sfnt_morx(display, entry, data, face, table.data(), length);
    else
      loadfontdata_sfnt_mort(display, entry, data, face, table.data(), length);
    return 1;
  }
  return 1;
}

// =================================================================== 'GSUB'

int32_t loadfontdata_sfnt_GSUB(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                               const uint8_t *table, uint32_t length) {
  if (const auto list = font::lookupListOf(TableCursor(table, length)))
    loadfontdata_sfnt_GSUB_lookuplist(display, entry, data, face, table, length, *list);
  return 1;
}

int32_t loadfontdata_sfnt_GSUB_lookuplist(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                          const uint8_t *table, uint32_t length, uint32_t lookuplist) {
  font::forEachLookup(TableCursor(table, length), lookuplist, [&](uint64_t lookup) {
    if (lookup <= UINT32_MAX)
      loadfontdata_sfnt_GSUB_lookup(display, entry, data, face, table, length, static_cast<uint32_t>(lookup));
  });
  return 1;
}

int32_t loadfontdata_sfnt_GSUB_lookup(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                      const uint8_t *table, uint32_t length, uint32_t lookup) {
  constexpr uint16_t kLigatureSubstitution = 4;
  font::forEachSubtable(TableCursor(table, length), lookup, kLigatureSubstitution,
                        [&](uint64_t subtable, uint16_t flags) {
                          if (subtable <= UINT32_MAX)
                            loadfontdata_sfnt_GSUB_lookup_lig(display, entry, data, face, table, length,
                                                              static_cast<uint32_t>(subtable), flags);
                        });
  return 1;
}

int32_t loadfontdata_sfnt_GSUB_lookup_lig(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                          const uint8_t *table, uint32_t length, uint32_t subtable, uint16_t) {
  if (!data) return 1;
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  font::tryAll([&] { readLigatureSubstitution(reading, TableCursor(table, length), subtable); });
  return 1;
}

// =================================================================== 'morx'

int32_t loadfontdata_sfnt_morx(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                               const uint8_t *table, uint32_t length) {
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  const TableCursor cursor(table, length);
  if (!data || reading.named("Sathu") || length < 8 || cursor.u32At(0) != 0x00020000) return 1;
  uint32_t steps = 0;  // of every machine so far: the budget is the table's
  forEachChainSubtable(cursor, true, [&](uint64_t subtable, uint64_t end, uint32_t coverage) {
    // Every ligature subtable counts, whatever feature turns it on.
    const bool verticalonly = (coverage & 0x80000000) && !(coverage & 0x20000000);
    TVD_LigatureWalk walk{};
    walk.table = table;
    walk.length = length;
    walk.steps = steps;
    if (steps > kStepBudget || (coverage & 0xFF) != 2 || verticalonly || !startMorxWalk(cursor, subtable, end, walk))
      return;
    loadfontdata_sfnt_morx_lig(display, entry, data, face, static_cast<uint32_t>(subtable + 12), &walk, walk.statearray,
                               0);
    steps = walk.steps;
  });
  reportBudget(reading, steps, "morx");
  return 1;
}

int32_t loadfontdata_sfnt_morx_lig(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                   uint32_t header, TVD_LigatureWalk *walk, uint32_t row, int32_t depth) {
  if (!walk || depth < 0 || depth >= TVD_AATSTACK_SIZE) return 1;
  forEachClassedGlyph(*walk, [&](uint32_t glyph, uint16_t glyphclass) {
    if (!step(*walk)) return false;
    if (glyphclass >= kFirstClass)
      loadfontdata_sfnt_morx_lig_gindex(display, entry, data, face, header, walk, row, depth, glyph, glyphclass);
    return true;
  });
  return 1;
}

int32_t loadfontdata_sfnt_morx_lig_gindex(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                          uint32_t header, TVD_LigatureWalk *walk, uint32_t row, int32_t depth,
                                          uint32_t glyph, uint32_t glyphclass) {
  if (!data || !walk || depth < 0 || depth >= TVD_AATSTACK_SIZE || glyphclass >= walk->classes) return 1;
  const TableCursor t = tableOf(*walk);
  const uint16_t index = t.seek(uint64_t{row} + uint64_t{glyphclass} * 2).u16();
  TableCursor entryfields = t.seek(walk->entrytable + uint64_t{index} * 6);
  const uint16_t next = entryfields.u16(), flags = entryfields.u16(), action = entryfields.u16();
  if (!entryfields.ok() || (flags & (kSetComponent | kDontAdvance)) != kSetComponent) return 1;
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  walk->stack[depth] = glyph;
  walk->characters[depth] = reading.code(glyph);
  if (flags & kPerformAction) font::tryAll([&] { performMorxActions(reading, *walk, header, depth, action); });
  if (next >= 2 && static_cast<uint32_t>(depth) < kDeepestMorx)
    loadfontdata_sfnt_morx_lig(display, entry, data, face, header, walk,
                               absolute(walk->statearray, uint64_t{next} * walk->classes * 2), depth + 1);
  return 1;
}

// =================================================================== 'mort'

int32_t loadfontdata_sfnt_mort(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                               const uint8_t *table, uint32_t length) {
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  const TableCursor cursor(table, length);
  if (!data || length < 8 || cursor.u32At(0) != 0x00010000) return 1;
  const int32_t deepest = deepestMort(reading);
  uint32_t steps = 0;  // of every machine so far: the budget is the table's
  forEachChainSubtable(cursor, false, [&](uint64_t subtable, uint64_t end, uint32_t coverage) {
    const bool verticalonly = ((coverage >> 8) & 0xA0) == 0x80;
    TVD_LigatureWalk walk{};
    walk.table = table;
    walk.length = length;
    walk.steps = steps;
    if (steps > kStepBudget || (coverage & 7) != 2 || verticalonly || !startMortWalk(cursor, subtable, end, walk))
      return;
    loadfontdata_sfnt_mort_lig(display, entry, data, face, static_cast<uint32_t>(subtable + 8), &walk, walk.statearray,
                               0, deepest);
    steps = walk.steps;
  });
  reportBudget(reading, steps, "mort");
  return 1;
}

int32_t loadfontdata_sfnt_mort_lig(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                   uint32_t header, TVD_LigatureWalk *walk, uint32_t row, int32_t depth,
                                   int32_t deepest) {
  if (!data || !walk || depth < 0 || depth >= TVD_AATSTACK_SIZE) return 1;
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  const TableCursor t = tableOf(*walk);
  TableCursor classes = t.seek(uint64_t{walk->classtable} + 4);
  for (uint32_t i = 0; i < walk->glyphcount; ++i) {
    const uint8_t glyphclass = classes.u8();
    if (!classes.ok() || !step(*walk)) return 1;
    if (glyphclass < kFirstClass || glyphclass >= walk->classes) continue;
    const uint8_t index = t.seek(uint64_t{row} + glyphclass).u8();
    TableCursor entryfields = t.seek(walk->entrytable + uint64_t{index} * 4);
    const uint16_t next = entryfields.u16(), flags = entryfields.u16();
    if (!entryfields.ok() || (flags & (kSetComponent | kDontAdvance)) != kSetComponent) continue;
    const uint32_t glyph = walk->firstglyph + i;
    walk->stack[depth] = glyph;
    walk->characters[depth] = reading.code(glyph);
    if (const uint16_t actions = flags & 0x3FFF)
      font::tryAll([&] { performMortActions(reading, *walk, header, depth, actions); });
    const uint64_t deeper = uint64_t{walk->statearray} + uint64_t{walk->classes} * 2;
    if (uint64_t{header} + next >= deeper && depth < deepest)
      loadfontdata_sfnt_mort_lig(display, entry, data, face, header, walk, absolute(header, next), depth + 1, deepest);
  }
  return 1;
}

// =================================================================== user tables

namespace {
constexpr char kLigatureFile[] = "LigatureData";
}  // namespace

TVD_LigatureHandle *TVD_CreateLigatureHandle(TVD_Display *owner) {
  return font::createUserHandle<TVD_LigatureHandle>(owner);
}

void TVD_DestroyLigatureHandle(TVD_LigatureHandle *handle) { font::destroyUserHandle(handle); }

TVD_LigatureHandle *loadligaturefile(TVD_Display *owner) {
  font::readUserTable(owner, kLigatureFile);
  return nullptr;
}

int32_t saveligaturefile(TVD_LigatureHandle *handle) {
  if (!handle) return 1;
  return handle->owner && font::saveUserTable(handle->owner, kLigatureFile) ? 1 : 0;
}
