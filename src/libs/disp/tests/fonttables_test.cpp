// Kerning and ligatures from font files: the readers of 'kern', 'GPOS',
// 'GSUB', 'morx' and 'mort' tables and of AFM and PFM files, fed with
// tables made here byte by byte, and the tables of the Debian faces.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <functional>
#include <string>

#include "fontdata_fixture.h"

namespace {

using namespace fonttest;

// Without a face every glyph is known by its glyph-index code, and a font
// unit is 10,000 / 256 ten-thousandths of an em.
constexpr uint32_t G(uint32_t glyph) { return TVD_GINDEXCODE | glyph; }

// ------------------------------------------------------------ table bytes

// Big-endian bytes, as sfnt tables hold them.
struct Bytes {
  // A string serves as the buffer, since it can hold zero bytes and is cheap to cut short for the
  // truncation cases.
  std::string data;

  // Only the low eight bits are kept, which the wider writers rely on. Each writer returns the
  // object, so that a table reads as one chain of fields.
  Bytes &u8(uint32_t v) {
    data += static_cast<char>(v & 0xFF);
    return *this;
  }
  // 0x1234 becomes 12 34. A negative value cast to unsigned keeps its two's complement in the low
  // bits: -64 becomes FF C0.
  Bytes &u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Bytes &u32(uint32_t v) { return u16(v >> 16).u16(v); }
  Bytes &u16s(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) u16(v);
    return *this;
  }
  Bytes &add(const Bytes &other) {
    data += other.data;
    return *this;
  }
  uint32_t size() const { return static_cast<uint32_t>(data.size()); }
};

// Parts laid out after a header of `header` bytes: the offset of each from
// the header's start, in order.
std::vector<uint32_t> offsetsAfter(uint32_t header, const std::vector<Bytes> &parts) {
  // `header` doubles as the running position. After a header of 6 bytes, parts of 4 and 10 bytes
  // lie at 6 and 10.
  std::vector<uint32_t> offsets;
  for (const Bytes &part : parts) {
    offsets.push_back(header);
    header += part.size();
  }
  return offsets;
}

// ---- 'kern'

struct KernSub {
  // The low bits are flags: 1 for horizontal, 4 for cross-stream and 8 for override. The high byte
  // is the format, so 0x0201 is a horizontal subtable of format 2.
  uint16_t coverage;
  std::vector<std::array<int32_t, 3>> pairs;  // left glyph, right glyph, value
  int32_t length = -1;                        // the length field when not the true length
};

Bytes kernTable(const std::vector<KernSub> &subtables) {
  Bytes table;
  table.u16(0).u16(static_cast<uint32_t>(subtables.size()));
  for (const KernSub &sub : subtables) {
    // Six bytes of subtable header and eight of pair header come before the pairs, which take six
    // bytes each: two pairs give 26.
    const uint32_t length = 14 + 6 * static_cast<uint32_t>(sub.pairs.size());
    table.u16(0).u16(sub.length >= 0 ? static_cast<uint32_t>(sub.length) : length).u16(sub.coverage);
    // The three search fields after the pair count are left at zero, so a reader that relied on
    // them would find no pairs.
    table.u16(static_cast<uint32_t>(sub.pairs.size())).u16s({0, 0, 0});
    for (const auto &pair : sub.pairs) table.u16(pair[0]).u16(pair[1]).u16(static_cast<uint32_t>(pair[2]));
  }
  return table;
}

// The newer layout: a 32-bit version and count, subtables of a 32-bit length.
Bytes kernVersion1(uint32_t subtables) {
  Bytes table;
  table.u32(0x00010000).u32(subtables);
  // The length of 16 is made up of eight bytes of header and eight of empty content.
  for (uint32_t i = 0; i < subtables; ++i) table.u32(8 + 8).u16(0x0000).u16(0).u32(0).u32(0);
  return table;
}

// ---- 'GPOS' and 'GSUB'

Bytes coverage1(std::initializer_list<uint32_t> glyphs) {
  // A glyph's place in this list, counted from 0, picks its pair set or ligature set in the
  // subtable around it.
  Bytes c;
  c.u16(1).u16(static_cast<uint32_t>(glyphs.size())).u16s(glyphs);
  return c;
}

Bytes coverage2(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  Bytes c;
  c.u16(2).u16(static_cast<uint32_t>(ranges.size()));
  // The false start index makes a reader that did use it go wrong visibly. Places are counted
  // through the ranges in the order they are given.
  for (auto [first, last] : ranges) c.u16(first).u16(last).u16(0xFFFF);  // the start index is not read
  return c;
}

struct Lookup {
  uint16_t type;
  uint16_t flags;
  std::vector<Bytes> subtables;
};

// The header takes 10 bytes and the lookup list follows at once. The script and feature offsets
// are 0, so the cases rest on the lookups alone.
Bytes layoutTable(const std::vector<Lookup> &lookups, uint32_t version = 0x00010000) {
  std::vector<Bytes> blobs;
  for (const Lookup &lookup : lookups) {
    Bytes blob;
    blob.u16(lookup.type).u16(lookup.flags).u16(static_cast<uint32_t>(lookup.subtables.size()));
    // The offsets in a lookup count from its own start. With one lookup of one subtable the list
    // is at 10, the lookup at 14 and the subtable at 22.
    const uint32_t header = 6 + 2 * static_cast<uint32_t>(lookup.subtables.size());
    for (uint32_t offset : offsetsAfter(header, lookup.subtables)) blob.u16(offset);
    for (const Bytes &subtable : lookup.subtables) blob.add(subtable);
    blobs.push_back(blob);
  }
  Bytes table;
  table.u32(version).u16(0).u16(0).u16(10);
  table.u16(static_cast<uint32_t>(blobs.size()));
  // These offsets count from the start of the lookup list, not of the table, hence a header of
  // just the count and the offsets themselves.
  for (uint32_t offset : offsetsAfter(2 + 2 * static_cast<uint32_t>(blobs.size()), blobs)) table.u16(offset);
  for (const Bytes &blob : blobs) table.add(blob);
  return table;
}

struct PairValue {
  uint32_t second;
  // Each record must have as many fields as its format has bits set: one for 0x0004, three for
  // 0x0007. Otherwise the pairs after it are read from the wrong bytes.
  std::vector<int32_t> first, other;  // the fields of the two value records
};

Bytes pairPos(const Bytes &coverage, uint16_t format1, uint16_t format2,
              const std::vector<std::vector<PairValue>> &sets) {
  // The coverage goes in as part 0, so offsets[0] is its offset and the sets start at 1. The sets
  // must be in the order of the coverage's places.
  std::vector<Bytes> parts{coverage};
  for (const auto &set : sets) {
    Bytes blob;
    blob.u16(static_cast<uint32_t>(set.size()));
    for (const PairValue &pair : set) {
      blob.u16(pair.second);
      for (int32_t v : pair.first) blob.u16(static_cast<uint32_t>(v));
      for (int32_t v : pair.other) blob.u16(static_cast<uint32_t>(v));
    }
    parts.push_back(blob);
  }
  const std::vector<uint32_t> offsets = offsetsAfter(10 + 2 * static_cast<uint32_t>(sets.size()), parts);
  Bytes subtable;
  subtable.u16(1).u16(offsets[0]).u16(format1).u16(format2).u16(static_cast<uint32_t>(sets.size()));
  for (size_t i = 1; i < offsets.size(); ++i) subtable.u16(offsets[i]);
  for (const Bytes &part : parts) subtable.add(part);
  return subtable;
}

// A set of ligatures of one first glyph: {ligature glyph, further components}.
using LigatureSet = std::vector<std::pair<uint32_t, std::vector<uint32_t>>>;

// A `count` of 0 or more is written in place of the true number of components, for tables that
// contradict themselves.
Bytes ligatureSubst(const Bytes &coverage, const std::vector<LigatureSet> &sets, int32_t count = -1) {
  std::vector<Bytes> parts{coverage};
  for (const LigatureSet &set : sets) {
    std::vector<Bytes> ligatures;
    for (const auto &[glyph, rest] : set) {
      Bytes ligature;
      // The component count includes the first glyph, which is known from the coverage and not
      // listed again. Four further components are written as a count of 5.
      ligature.u16(glyph).u16(count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(rest.size()) + 1);
      for (uint32_t component : rest) ligature.u16(component);
      ligatures.push_back(ligature);
    }
    Bytes blob;
    blob.u16(static_cast<uint32_t>(ligatures.size()));
    // These offsets count from the start of the ligature set, past its count and its own offsets.
    for (uint32_t offset : offsetsAfter(2 + 2 * static_cast<uint32_t>(ligatures.size()), ligatures)) blob.u16(offset);
    for (const Bytes &ligature : ligatures) blob.add(ligature);
    parts.push_back(blob);
  }
  const std::vector<uint32_t> offsets = offsetsAfter(6 + 2 * static_cast<uint32_t>(sets.size()), parts);
  Bytes subtable;
  subtable.u16(1).u16(offsets[0]).u16(static_cast<uint32_t>(sets.size()));
  for (size_t i = 1; i < offsets.size(); ++i) subtable.u16(offsets[i]);
  for (const Bytes &part : parts) subtable.add(part);
  return subtable;
}

// ---- 'morx' and 'mort'

uint32_t action(int32_t offset, uint32_t flags = 0) { return flags | (static_cast<uint32_t>(offset) & 0x3FFFFFFF); }

// A ligature machine: its class count and the parts after its header.
struct Machine {
  uint32_t classes;
  // The parts are laid out in this order by both table writers, and the offsets written inside
  // mortFs() depend on it.
  Bytes lookup, states, entries, actions, components, ligatures;
};

// One chain of `copies` ligature subtables, each the machine.
Bytes morxTable(const Machine &m, uint32_t coverage = 2, uint32_t copies = 1) {
  const std::vector<Bytes> parts{m.lookup, m.states, m.entries, m.actions, m.components, m.ligatures};
  Bytes body;
  body.u32(m.classes);
  // The header is seven 32-bit fields, the class count and six offsets, hence 28 bytes.
  for (uint32_t offset : offsetsAfter(28, parts)) body.u32(offset);
  for (const Bytes &part : parts) body.add(part);
  Bytes subtable;
  // Length, coverage and flags take 12 bytes, and the length counts them too. The 2 in the
  // coverage's low byte marks a ligature subtable.
  subtable.u32(12 + body.size()).u32(coverage).u32(1).add(body);
  Bytes table;
  // The chain's length covers its own 16 bytes of header and every copy. The feature count is 0,
  // so the subtables follow directly.
  table.u32(0x00020000).u32(1).u32(1).u32(16 + copies * subtable.size()).u32(0).u32(copies);
  for (uint32_t i = 0; i < copies; ++i) table.add(subtable);
  return table;
}

Bytes mortTable(const Machine &m) {
  const std::vector<Bytes> parts{m.lookup, m.states, m.entries, m.actions, m.components, m.ligatures};
  Bytes body;
  body.u16(m.classes);
  // The same seven fields as in 'morx', but 16 bits wide, so the parts start at 14.
  for (uint32_t offset : offsetsAfter(14, parts)) body.u16(offset);
  for (const Bytes &part : parts) body.add(part);
  Bytes subtable;
  subtable.u16(8 + body.size()).u16(2).u32(1).add(body);
  Bytes table;
  // The older chain header counts features and subtables in 16 bits each, which makes it 12 bytes
  // long, not 16.
  table.u32(0x00010000).u32(1).u32(1).u32(12 + subtable.size()).u16(0).u16(1).add(subtable);
  return table;
}

// f (glyph 10, class 4) goes to state 2, where i (11, class 5) ends the
// ligature f i, glyph 20.
Machine morxFi() {
  Machine m{6, {}, {}, {}, {}, {}, {}};
  // A trimmed array: format 8, first glyph 10, two glyphs, then their classes 4 and 5.
  m.lookup.u16s({8, 10, 2, 4, 5});
  // Three states of six classes each. Class 4 leads to entry 1 from every state; class 5 leads to
  // entry 2 from state 2 alone.
  m.states.u16s({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2});
  // An entry is the next state, flags and the index of an action. 0x8000 pushes the glyph; 0xA000
  // pushes it and performs the actions as well.
  m.entries.u16s({0, 0, 0, 2, 0x8000, 0, 0, 0xA000, 0});
  m.actions.u32(action(-10)).u32(action(-10, 0xC0000000));  // i's component, then f's, stored
  // The action's -10 turns glyph 11 into component 1 and glyph 10 into component 0. Both hold 0,
  // so the sum picks ligature 0, glyph 20.
  m.components.u16s({0, 0});
  m.ligatures.u16(20);
  return m;
}

// Sixty glyphs that each go on to state 2 from any state: every sequence
// is taken, as deep as the walk goes.
Machine morxEverything() {
  Machine m{5, {}, {}, {}, {}, {}, {}};
  // The first glyph is 10 and all sixty get class 4. Sequences of four glyphs alone number 60 × 60
  // × 60 × 60, or 12,960,000, far beyond a budget of a million steps.
  m.lookup.u16s({8, 10, 60});
  for (int i = 0; i < 60; ++i) m.lookup.u16(4);
  for (int row = 0; row < 3; ++row) m.states.u16s({0, 0, 0, 0, 1});
  // Entry 1 pushes the glyph and returns to state 2 but performs no action, so the walk forms no
  // ligature however long it runs.
  m.entries.u16s({0, 0, 0, 2, 0x8000, 0});
  return m;
}

// f (glyph 10, class 4) in state 2 forms the ligature of every f so far:
// the first action finds the ligature table's offset, each other adds 2,
// so that n f's find glyph 19 + n.
Machine mortFs() {
  Machine m{5, {}, {}, {}, {}, {}, {}};
  // First glyph 10, one glyph, its class 4, and a byte of padding that keeps the states at an even
  // offset.
  m.lookup.u16s({10, 1}).u8(4).u8(0);
  // Three rows of five classes, a byte each, and one byte of padding. The first f takes entry 1
  // from state 0 or 1; later ones take entry 2 from state 2.
  m.states.u8(0).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0).u8(2).u8(0);
  // Offsets from the state table's start: lookup 14 (6 bytes), states 20
  // (16), entries 36 (12), actions 48 (20), components 68 (4), ligatures 72.
  const uint32_t row2 = 20 + 2 * 5;
  // Next states here are byte offsets from the state table's start, not row numbers: 20 is row 0
  // and 30 is row 2. The last entry's low bits hold 48, the offset of the actions.
  m.entries.u16s({20, 0, row2, 0x8000, row2, 0x8000 | 48});
  // Offsets count in 16-bit words and the glyph is added to them: 24 + 10 is word 34, byte 68, the
  // first component. The other four actions reach byte 70, the second.
  m.actions.u32(action(68 / 2 - 10));
  for (int k = 1; k < 5; ++k) m.actions.u32(action(70 / 2 - 10));
  // The first component is the byte offset of the ligatures, the second moves on by one glyph.
  // Three f's add up to 72 + 2 + 2 = 76, the third ligature, glyph 22. A sum of 72, for a single
  // f, would find the 0.
  m.components.u16s({72, 2});
  m.ligatures.u16s({0, 21, 22, 23, 24});
  return m;
}

// ---- PFM and AFM

// A PFM file of `size` bytes whose kern table (at offset 131 of the
// extension at 0) holds the pairs {first byte, second byte, value}.
std::string pfmFile(const std::vector<std::array<int32_t, 3>> &pairs, uint32_t size = 200, uint32_t table = 150) {
  // The buffer is first made large enough for all that is written and cut to `size` at the end. A
  // table can thus lie partly or wholly past the end of the file without a write outside the
  // buffer.
  std::string file(std::max<size_t>(size, table + 2 + 4 * pairs.size()), '\0');
  // PFM files are little-endian, unlike the sfnt tables above: -80 in two bytes becomes B0 FF.
  auto little = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  little(131, table, 4);
  little(table, static_cast<uint32_t>(pairs.size()), 2);
  for (size_t i = 0; i < pairs.size(); ++i) {
    file[table + 2 + 4 * i] = static_cast<char>(pairs[i][0]);
    file[table + 3 + 4 * i] = static_cast<char>(pairs[i][1]);
    little(table + 4 + 4 * i, static_cast<uint32_t>(pairs[i][2]), 2);
  }
  file.resize(size);
  return file;
}

// Character metrics with ligatures, then kern pairs, read by the line
// rules: a word alone on its line ("Notice") takes the next line with it,
// and nothing after "EndFontMetrics" is read.
const char kAfm[] =
    "StartFontMetrics 4.1\n"
    "Comment made for the tests\n"
    "UnderlinePosition -100\n"
    "StartCharMetrics 4\n"
    "C 102 ; WX 333 ; N f ; B 0 0 10 10 ; L i fi ; L l fl ;\n"
    "C 105 ; WX 222 ; N i ; B 0 0 10 10 ;\n"
    "C 101 ; WX 500 ; N unknownname ; L i fi ;\n"
    "C -1 ; WX 500 ; N othername ; L l fl ;\n"
    "EndCharMetrics\n"
    "StartKernData\n"
    "StartKernPairs 6\n"
    "KPX A V -74\n"
    "KPX A unknownname -50\n"
    "KPX T o 70000\n"
    "KPX L quoteright -92.5\n"
    "Notice\n"
    "KPX A W -30\n"
    "KPX A V -80\n"
    "EndKernPairs\n"
    "EndKernData\n"
    "EndFontMetrics\n"
    "StartKernData\n"
    "StartKernPairs 1\n"
    "KPX A y -30\n";

// ------------------------------------------------------------ the cases

enum class Reader { Kern, Gpos, Gsub, Morx, Mort, Pfm, Afm };

struct Pair {
  uint32_t left, right;
  // Ten-thousandths of an em in 16 bits, so large amounts wrap, as several cases expect.
  int16_t amount;
  bool operator==(const Pair &) const = default;
};

// GoogleTest finds this by its name and signature. Codes are shown in hexadecimal because they are
// characters or marked glyph indices.
void PrintTo(const Pair &pair, std::ostream *out) {
  *out << std::hex << pair.left << ' ' << pair.right << std::dec << ' ' << pair.amount;
}

struct Case {
  const char *what;
  Reader reader;
  std::string bytes;
  // To be listed by left and then right code, since the test sorts what was read before it
  // compares.
  std::vector<Pair> pairs;
  std::vector<Lig> ligatures = {};
  std::vector<std::pair<std::string, size_t>> lines = {};  // debug lines beginning so, and how many
  // The name of the font the bytes are read for. Some names change how a reader treats the same
  // bytes.
  const char *name = "Fixture";
};

std::vector<Case> cases() {
  // 64 × 10,000 / 256 = 2,500, at 256 units to the em.
  constexpr int16_t k64 = 2500;  // 64 units
  std::vector<Case> all;
  // 'kern'
  all.push_back({"kern: newer layout",
                 Reader::Kern,
                 kernVersion1(2).data,
                 {},
                 {},
                 {{"Unsupported SFNT kern subtable!", 2},
                  {"loadfontdata_sfnt_kern subtable#:1 version:1", 1},
                  {"loadfontdata_sfnt_kern subtable#:0 horz:", 1}}});
  // The pair 1 2 gets 64 units from each subtable, 128 in all, which is the 5,000 that the other
  // pair gets from a single value.
  all.push_back({"kern: two subtables add",
                 Reader::Kern,
                 kernTable({{0x0001, {{1, 2, 64}, {3, 4, 128}}}, {0x0001, {{1, 2, 64}}}}).data,
                 {{G(1), G(2), 2 * k64}, {G(3), G(4), 2 * k64}}});
  // The coverage adds the override bit to the horizontal one. Without it the two values would
  // cancel to 0.
  all.push_back({"kern: the second overrides",
                 Reader::Kern,
                 kernTable({{0x0001, {{1, 2, 64}}}, {0x0009, {{1, 2, -64}}}}).data,
                 {{G(1), G(2), -k64}}});
  // The second subtable claims 14 bytes, room for no pairs, but counts two. Being the last, it is
  // read by its count up to the end of the table.
  all.push_back({"kern: a last subtable longer than its length says",
                 Reader::Kern,
                 kernTable({{0x0001, {{5, 6, 64}}}, {0x0001, {{1, 2, 64}, {3, 4, 64}}, 14}}).data,
                 {{G(1), G(2), k64}, {G(3), G(4), k64}, {G(5), G(6), k64}},
                 {},
                 {{"accommodating illegal extra long kern table in font Fixture", 1}}});
  // Here the false length matters: 14 bytes on from the first subtable lies its own first pair,
  // not the second subtable. Neither the pairs of the one nor of the other are found.
  all.push_back({"kern: a short subtable that is not the last",
                 Reader::Kern,
                 kernTable({{0x0001, {{1, 2, 64}, {3, 4, 64}}, 14}, {0x0001, {{5, 6, 64}}}}).data,
                 {}});
  all.push_back({"kern: vertical, cross-stream and format 2",
                 Reader::Kern,
                 kernTable({{0x0000, {{1, 2, 64}}}, {0x0005, {{1, 2, 64}}}, {0x0201, {{1, 2, 64}}}}).data,
                 {},
                 {},
                 {{"Unsupported SFNT kern subtable!", 3}}});
  // The low horizontal bit is not set here, as in the vertical subtable above, yet with the top
  // bit set the subtable is taken as horizontal.
  all.push_back({"kern: the other layout, horizontal",
                 Reader::Kern,
                 kernTable({{0x8000, {{1, 2, 64}}}}).data,
                 {{G(1), G(2), k64}}});
  // 1,024 units are 40,000 ten-thousandths, which 16 signed bits hold as -25,536. The wrapped
  // amount is what the reader is expected to store.
  all.push_back({"kern: 40,000 wraps to 16 bits",
                 Reader::Kern,
                 kernTable({{0x0001, {{1, 2, 1024}}}}).data,
                 {{G(1), G(2), static_cast<int16_t>(40000 - 65536)}}});
  // The same kind of table yields its pair under another name. The name is in lower case here, so
  // the test also covers a match without case.
  all.push_back({"kern: Gessele-Script is passed over",
                 Reader::Kern,
                 kernTable({{0x0001, {{1, 2, 64}}}}).data,
                 {},
                 {},
                 {},
                 "gessele-script"});
  // The first pair ends at byte 24, so 26 bytes leave two bytes of the second. The whole pair is
  // kept and the partial one dropped.
  all.push_back({"kern: cut short",
                 Reader::Kern,
                 kernTable({{0x0001, {{1, 2, 64}, {3, 4, 64}}}}).data.substr(0, 26),
                 {{G(1), G(2), k64}}});
  // 'GPOS'
  const Bytes av = pairPos(coverage1({1}), 0x0004, 0, {{{2, {-64}, {}}}});
  // In 'GPOS' the amounts do not add up as they do in 'kern': the result is -128 units from the
  // second lookup, not -192.
  all.push_back({"GPOS: the later lookup's amount stays",
                 Reader::Gpos,
                 layoutTable({{2, 0, {av}}, {2, 0, {pairPos(coverage1({1}), 0x0004, 0, {{{2, {-128}, {}}}})}}}).data,
                 {{G(1), G(2), -2 * k64}}});
  all.push_back({"GPOS: a right-to-left lookup adds nothing", Reader::Gpos, layoutTable({{2, 0x0001, {av}}}).data, {}});
  all.push_back({"GPOS: other lookup types and class pairs",
                 Reader::Gpos,
                 layoutTable({{1, 0, {av}}, {9, 0, {av}}, {2, 0, {Bytes().u16(2).add(av)}}}).data,
                 {}});
  // The ones are placements that must not count. The sum is -64 of advance and -64 of placement,
  // -128 units. The pair 3 4 comes to 0 and is not stored.
  all.push_back({"GPOS: x advance after the placements, plus the second's x placement",
                 Reader::Gpos,
                 layoutTable({{2,
                               0,
                               {pairPos(coverage1({1, 3}), 0x0007, 0x0003,
                                        {{{2, {1, 1, -64}, {-64, 1}}}, {{4, {1, 1, 0}, {0, 0}}}})}}})
                     .data,
                 {{G(1), G(2), -2 * k64}}});
  // The ranges count on in the order given: glyph 5 has place 0, glyph 6 place 1 and glyph 1 place
  // 2, which picks the third set with its -64.
  all.push_back({"GPOS: coverage ranges",
                 Reader::Gpos,
                 layoutTable({{2,
                               0,
                               {pairPos(coverage2({{5, 6}, {1, 1}}), 0x0004, 0,
                                        {{{9, {64}, {}}}, {{9, {128}, {}}}, {{9, {-64}, {}}}})}}})
                     .data,
                 {{G(1), G(9), -k64}, {G(5), G(9), k64}, {G(6), G(9), 2 * k64}}});
  all.push_back({"GPOS: coverage format 3",
                 Reader::Gpos,
                 layoutTable({{2, 0, {pairPos(Bytes().u16(3).u16(1).u16(1), 0x0004, 0, {{{2, {64}, {}}}})}}}).data,
                 {}});
  all.push_back({"GPOS: another version", Reader::Gpos, layoutTable({{2, 0, {av}}}, 0x00010001).data, {}});
  // The subtable starts at 22 and its header and coverage take 18 bytes, so 40 bytes end exactly
  // where the pair set would begin.
  all.push_back({"GPOS: cut short", Reader::Gpos, layoutTable({{2, 0, {av}}}).data.substr(0, 40), {}});
  // 'GSUB'
  all.push_back(
      {"GSUB: five components are added, six not",
       Reader::Gsub,
       layoutTable(
           {{4, 0, {ligatureSubst(coverage1({1, 2}), {{{20, {2, 3, 4, 5}}, {21, {2, 3, 4, 5, 6}}}, {{22, {3}}}})}}})
           .data,
       {},
       {{{G(1), G(2), G(3), G(4), G(5)}, G(20)}, {{G(2), G(3)}, G(22)}}});
  all.push_back(
      {"GSUB: counts of 0 and 1 add nothing",
       Reader::Gsub,
       layoutTable(
           {{4, 0, {ligatureSubst(coverage1({1}), {{{20, {}}}}, 0), ligatureSubst(coverage1({1}), {{{21, {}}}}, 1)}}})
           .data,
       {},
       {}});
  // The first lookup is of the right type but flagged right to left; the second has type 7. Each
  // holds a ligature that would otherwise be added.
  all.push_back({"GSUB: right to left, other types",
                 Reader::Gsub,
                 layoutTable({{4, 1, {ligatureSubst(coverage1({1}), {{{20, {2}}}})}},
                              {7, 0, {ligatureSubst(coverage1({1}), {{{20, {2}}}})}}})
                     .data,
                 {},
                 {}});
  // 'morx' and 'mort'
  all.push_back({"morx: f i", Reader::Morx, morxTable(morxFi()).data, {}, {{{G(10), G(11)}, G(20)}}});
  // The top bit of the coverage restricts the subtable to vertical text; the machine itself is the
  // one that gives f i above.
  all.push_back({"morx: vertical only", Reader::Morx, morxTable(morxFi(), 0x80000002).data, {}, {}});
  all.push_back({"morx: a machine that takes everything stops",
                 Reader::Morx,
                 morxTable(morxEverything()).data,
                 {},
                 {},
                 {{"morx ligature walk stopped after 1000000 steps font:Fixture", 1}}});
  // Each machine alone would take the whole budget: a table of thousands
  // of them would walk for billions of steps.
  all.push_back({"morx: machines share one budget",
                 Reader::Morx,
                 morxTable(morxEverything(), 2, 8).data,
                 {},
                 {},
                 {{"morx ligature walk stopped after 1000000 steps font:Fixture", 1}}});
  // This is the table that gives a ligature for the name Fixture. For this font name the reader
  // passes it over.
  all.push_back({"morx: Sathu", Reader::Morx, morxTable(morxFi()).data, {}, {}, {}, "Sathu"});
  all.push_back({"mort: two to five f's",
                 Reader::Mort,
                 mortTable(mortFs()).data,
                 {},
                 {{{G(10), G(10)}, G(21)},
                  {{G(10), G(10), G(10)}, G(22)},
                  {{G(10), G(10), G(10), G(10)}, G(23)},
                  {{G(10), G(10), G(10), G(10), G(10)}, G(24)}}});
  // The bytes are those of the case above, but the walk goes at most two glyphs past the first, so
  // the ligatures of four and five f's are absent.
  all.push_back({"mort: Apple Chancery goes two deep",
                 Reader::Mort,
                 mortTable(mortFs()).data,
                 {},
                 {{{G(10), G(10)}, G(21)}, {{G(10), G(10), G(10)}, G(22)}},
                 {},
                 "Apple Chancery"});
  // PFM and AFM
  all.push_back({"PFM: pairs in thousandths, bytes through code page 1252",
                 Reader::Pfm,
                 pfmFile({{'A', 'V', -80}, {0x81, 'A', 10}, {0x92, 's', 3300}}),
                 {{0, 'A', 100}, {'A', 'V', -800}, {0x2019, 's', static_cast<int16_t>(33000 - 65536)}}});
  // The file ends before offset 131, where the offset of the kern table would be.
  all.push_back({"PFM: 100 bytes", Reader::Pfm, pfmFile({{'A', 'V', -80}}).substr(0, 100), {}});
  // The count is at 150 and the pair at 152 to 155, so a file of 155 bytes lacks the last byte of
  // the value.
  all.push_back({"PFM: pairs past the end", Reader::Pfm, pfmFile({{'A', 'V', -80}}, 155), {}});
  // The offset field itself is whole, but it points to 600 in a file of 140 bytes.
  all.push_back({"PFM: a table past the end", Reader::Pfm, pfmFile({}, 140, 600), {}});
  // 70,000 is 4,464 in 16 bits; ten times that wraps again. The unknown
  // name of character 101 makes it 'e'; character -1 has none.
  const std::vector<Lig> afmligatures = {{{'f', 'i'}, 0xFB01}, {{'f', 'l'}, 0xFB02}, {{'e', 'i'}, 0xFB01}};
  // The second A V replaces the first, -80 for -74. The fraction of -92.5 is dropped before the
  // multiplication by ten, which gives -920. A W is lost with the line after "Notice", and A y
  // stands behind the end.
  all.push_back({"AFM: pairs, ligatures and the line rules",
                 Reader::Afm,
                 kAfm,
                 {{'A', 'V', -800}, {'L', 0x2019, -920}, {'T', 'o', static_cast<int16_t>(44640 - 65536)}},
                 afmligatures});
  const std::string afm(kAfm);
  // The text stops after its first pair, so the later A V is not there to replace -74. The
  // promised six pairs and the closing words are missing too, and what came before is kept.
  all.push_back(
      {"AFM: cut short", Reader::Afm, afm.substr(0, afm.find("KPX A unknownname")), {{'A', 'V', -740}}, afmligatures});
  return all;
}

class FontTables : public FontDataTest {
 protected:
  // Feeds the bytes to the reader as a table, or as the entry's metrics file.
  void feed(const Case &c, fontdata *data) {
    // The entry is shared by all the cases, so its name is set anew each time; a special name
    // would otherwise carry over to the next case.
    TV_strcpy(entry_->name, c.name);
    const auto *bytes = reinterpret_cast<const uint8_t *>(c.bytes.data());
    const auto length = static_cast<uint32_t>(c.bytes.size());
    switch (c.reader) {
      // The table readers get no face, so glyphs cannot be turned into characters and the results
      // carry glyph-index codes.
      case Reader::Kern: loadfontdata_sfnt_kern(display, entry_, data, nullptr, bytes, length); break;
      case Reader::Gpos: loadfontdata_sfnt_GPOS(display, entry_, data, nullptr, bytes, length); break;
      case Reader::Gsub: loadfontdata_sfnt_GSUB(display, entry_, data, nullptr, bytes, length); break;
      case Reader::Morx: loadfontdata_sfnt_morx(display, entry_, data, nullptr, bytes, length); break;
      case Reader::Mort: loadfontdata_sfnt_mort(display, entry_, data, nullptr, bytes, length); break;
      case Reader::Pfm:
      case Reader::Afm: {
        const fs::path file = scratch / (c.reader == Reader::Pfm ? "metrics.pfm" : "metrics.afm");
        writeFile(file, c.bytes);
        // The metrics readers take a path and not bytes, so the case goes through a file in the
        // scratch folder, overwritten by the next one.
        TV_strcpy(entry_->metricsfile, file.c_str());
        loadfontdata_kerning(display, entry_, data, nullptr);
        break;
      }
    }
  }

  // Each test has to set this before it calls feed(), which writes the name and the metrics path
  // into it.
  TVD_FontEntry *entry_ = nullptr;
};

TEST_F(FontTables, EachReaderOnItsBytes) {
  entry_ = handMade("Fixture", "Fixture", 80);
  TV_strcpy(entry_->fontfile, "fixture.ttf");
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    // Fresh data for each case, since the readers add to what they are given.
    const FontData data = emptyFontData(app);
    ASSERT_NE(data, nullptr);
    const std::string said = debugOutput([&] { feed(c, data.get()); });
    std::vector<Pair> pairs;
    for (const TVD_KernPair &pair : pairsOf(*data)) pairs.push_back({pair.left, pair.right, pair.amount});
    // The expected pairs are listed in this order, so the comparison does not depend on the order
    // in which a reader stores them.
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair &a, const Pair &b) { return a.left != b.left ? a.left < b.left : a.right < b.right; });
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(ligsOf(*data), c.ligatures);
    // Only the lines named by the case are counted; other messages do not fail the test.
    for (const auto &[start, count] : c.lines) EXPECT_EQ(linesStartingWith(said, start), count) << said;
  }
}

// The prefixes of every case's bytes read without a read past their end.
TEST_F(FontTables, EveryPrefixOfEveryTableReads) {
  // There are no expectations on the results. The test passes if no read goes astray, which shows
  // best under a memory checker.
  entry_ = handMade("Fixture", "Fixture", 80);
  debugOutput([&] {
    // The case is copied because its bytes are replaced in the loop below.
    for (Case c : cases()) {
      const std::string_view what = c.what;
      // These two may walk up to a million steps for a single prefix, which is too slow to repeat
      // for each length.
      if (what == "morx: a machine that takes everything stops" || what == "morx: machines share one budget") continue;
      // Files go through the file system: every seventh length of theirs.
      const std::string whole = c.bytes;
      const size_t step = c.reader == Reader::Afm || c.reader == Reader::Pfm ? 7 : 1;
      // The full length is left out, as the test above reads it.
      for (size_t length = 0; length < whole.size(); length += step) {
        // A copy of exactly that many bytes, so that a read past it is caught.
        c.bytes = whole.substr(0, length);
        const FontData data = emptyFontData(app);
        feed(c, data.get());
      }
    }
  });
}

// ------------------------------------------------------------ the faces' tables

std::vector<uint8_t> tableOf(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  std::vector<uint8_t> table;
  // With no buffer and a length of 0, FreeType only reports the table's length; the second call
  // fills the buffer. A face without the table gives an empty vector.
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0) {
    table.resize(length);
    FT_Load_Sfnt_Table(face, tag, 0, table.data(), &length);
  }
  return table;
}

TEST_F(FontDataTest, DejaVuSansKernTableReadAlone) {
  REQUIRE_FOLDER(kDejaVu);
  TVD_FontEntry *entry = entryOf(kDejaVu / "DejaVuSans.ttf");
  auto face = static_cast<FT_Face>(getftface(display, entry));
  ASSERT_NE(face, nullptr);
  const std::vector<uint8_t> kern = tableOf(face, TTAG_kern);
  ASSERT_FALSE(kern.empty());
  const FontData data = emptyFontData(app);
  const std::string said = debugOutput([&] {
    loadfontdata_sfnt_kern(display, entry, data.get(), face, kern.data(), static_cast<uint32_t>(kern.size()));
  });
  EXPECT_EQ(data->kerncount, 2727);
  auto *pairs = static_cast<TVD_KernPair *>(TV_MHLock(data->kernpairs));
  // The reader is called on its own here, so the test itself puts the pairs in order before
  // kernOf() is asked for one.
  std::qsort(pairs, data->kerncount, sizeof(TVD_KernPair), qsortfunc_sortkernpair);
  // The pointer is valid only while the block is locked, so it is not used past this line.
  TV_MHUnlock(data->kernpairs);
  EXPECT_EQ(kernOf(*data, 'A', 'V'), -639);
}

TEST_F(FontDataTest, GsubBesideMorxIsTheOneReadEvenWhenItCannotBe) {
  TVD_FontEntry *entry = entryOf(kFixtures / "FixtureMorx.ttf");
  const FontData data = dataOf(entry);
  ASSERT_NE(data, nullptr);
  // The font's 'morx' table does hold a ligature, as the direct call below shows. A count of 0
  // therefore means that the presence of 'GSUB' kept it from being read.
  EXPECT_EQ(data->ligaturecount, 0);
  // The machine itself makes f i into A.
  auto face = static_cast<FT_Face>(getftface(display, entry));
  const std::vector<uint8_t> morx = tableOf(face, TTAG_morx);
  const FontData alone = emptyFontData(app);
  // The real face is passed this time, so the result is in characters and not in glyph-index
  // codes.
  loadfontdata_sfnt_morx(display, entry, alone.get(), face, morx.data(), static_cast<uint32_t>(morx.size()));
  EXPECT_EQ(ligsOf(*alone), (std::vector<Lig>{{{'f', 'i'}, 'A'}}));
}

// ------------------------------------------------------------ AFM words

TEST(FontAfmWords, GlyphNamesAreFoundByHalvingInByteOrder) {
  // The search by halving needs strictly ascending names. The strict comparison also rules out two
  // rows of the same name, of which only one could be found.
  for (size_t i = 1; i < TVD_ENCODINGTABLE_SIZE; ++i)
    ASSERT_LT(std::string_view(encodingtable[i - 1].name), std::string_view(encodingtable[i].name)) << i;
  uint32_t code = 0;
  for (const TVD_GlyphName &row : encodingtable) {
    const std::string_view name(row.name);
    // The name is handed over as a start and an end, without need of a closing zero, so that words
    // can be looked up in place in the file's text.
    ASSERT_TRUE(findencoding(name.data(), name.data() + name.size(), &code)) << row.name;
    EXPECT_EQ(code, row.code);
  }
  // The names whose rows other tables give wrongly.
  const std::pair<const char *, uint32_t> mended[] = {{"Lambda", 0x039B},  {"Omega", 0x03A9}, {"Phi", 0x03A6},
                                                      {"Upsilon", 0x03A5}, {"ring", 0x02DA},  {"dotlessj", 0x0237},
                                                      {"ff", 0xFB00}};
  for (auto [name, value] : mended) {
    ASSERT_TRUE(findencoding(name, name + std::strlen(name), &code)) << name;
    EXPECT_EQ(code, value) << name;
  }
  const char fi[] = "fix";
  // The end pointer decides the word: two letters are "fi", which is known, three are "fix", which
  // is not. An empty word is not found either.
  EXPECT_TRUE(findencoding(fi, fi + 2, &code));
  EXPECT_FALSE(findencoding(fi, fi + 3, &code));
  EXPECT_FALSE(findencoding(fi, fi, &code));
}

TEST(FontAfmWords, WordsNumbersAndLines) {
  const char text[] = "  \tKPX  Aacute -70000 \r\nnext line\nlast";
  afm_state state{};
  state.position = text;
  // sizeof counts the literal's closing zero, which is not part of the text.
  state.end = text + sizeof text - 1;
  const char *word = nullptr;
  // Leading blanks are skipped and the length is returned, while `word` points into the text. The
  // calls that follow share one position and cannot be reordered.
  EXPECT_EQ(getstring(&state, &word), 3);
  EXPECT_TRUE(comparestring(word, 3, "KPX"));
  // The length has to match as well; the first two letters of the word do not count as a match.
  EXPECT_FALSE(comparestring(word, 2, "KPX"));
  uint32_t code = 0;
  EXPECT_TRUE(getcharnum(&state, &code));
  EXPECT_EQ(code, 0x00C1u);
  // -70,000 does not fit in 16 bits and wraps to -4,464.
  EXPECT_EQ(getnum(&state), static_cast<int16_t>(-70000));
  EXPECT_EQ(gettoeol(&state, &word), 1);   // " ", past the carriage return
  EXPECT_EQ(getstring(&state, &word), 4);  // the line feed was a blank
  EXPECT_EQ(gettoeol(&state, &word), 5);   // " line", past its end
  skipws(&state);
  EXPECT_EQ(getstring(&state, &word), 4);
  EXPECT_EQ(getstring(&state, &word), 0);  // the end
  // At the end of the text a number reads as 0, the same as a written 0, whereas a word shows the
  // end by its length of 0.
  EXPECT_EQ(getnum(&state), 0);
}

}  // namespace
