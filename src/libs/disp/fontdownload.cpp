// Font download to vector outputs: the characters a job used in each face,
// the offer of every face a PDF or PostScript output selects to its
// receiver, and the program sent when the receiver asks for it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "disp_internal.h"
#include "font_internal.h"
#include "fontprogram_internal.h"

namespace font = talvenor::disp::font;
using talvenor::disp::appOf;
using talvenor::disp::DriverCommand;
using talvenor::disp::word;

// clang-format off
const ModuleFunction fontdownfunctbl[] = {
    {TVD_FONTFUNC_DOWNLOAD, reinterpret_cast<const void *>(&Mfont_download)},
    {0, nullptr},
};
// clang-format on

namespace {

constexpr size_t kEntry = sizeof(TVD_CSetEntry);
constexpr int32_t kGlyphNameSize = 64;  // of a used glyph's name, its zero included
constexpr size_t kNameHead = 54;        // of a download name too long for the record

// ------------------------------------------------------------ the csetarray

uint32_t codeOf(const TVD_CSetEntry &entry) { return static_cast<uint32_t>(entry.code); }

int sortByCode(const void *a, const void *b) {
  const uint32_t x = codeOf(*static_cast<const TVD_CSetEntry *>(a));
  const uint32_t y = codeOf(*static_cast<const TVD_CSetEntry *>(b));
  return x < y ? -1 : x > y ? 1 : 0;
}

bool recorded(fontdata &data, uint32_t code) {
  const font::CharSet characters(data);
  const std::span<TVD_CSetEntry> entries = characters.entries();
  // Asked for every character sent: halved inline rather than through a
  // comparison function.
  return std::ranges::binary_search(entries, code, {}, codeOf);
}

bool startCharSet(apphandle app, fontdata &data, uint32_t code) {
  data.csetarray = TV_MHAlloc(app, 2 * kEntry, 0);
  if (!data.csetarray) return false;
  const TVD_CSetEntry first{static_cast<int32_t>(code), 0, 0};
  std::memcpy(TV_MHLock(data.csetarray), &first, kEntry);
  TV_MHUnlock(data.csetarray);
  data.csetarraycount = 1;
  data.csetarraybytes = 2 * kEntry;
  return true;
}

// A new entry goes where the zero entry was and the names move up behind
// the new zero entry: characters recorded after naming keep every name.
void addEntry(fontdata &data, uint32_t code) {
  if (!TV_MHGrow(data.csetarray, kEntry)) return;
  const font::CharSet characters(data);
  uint8_t *bytes = characters.bytes();
  const size_t names = (size_t{data.csetarraycount} + 1) * kEntry;
  std::memmove(bytes + names + kEntry, bytes + names, data.csetarraybytes - names);
  for (TVD_CSetEntry &entry : characters.entries())
    if (entry.name) entry.name += kEntry;
  const TVD_CSetEntry added{static_cast<int32_t>(code), 0, 0}, end{};
  std::memcpy(bytes + names - kEntry, &added, kEntry);
  std::memcpy(bytes + names, &end, kEntry);
  ++data.csetarraycount;
  data.csetarraybytes += kEntry;
  std::qsort(bytes, data.csetarraycount, kEntry, sortByCode);
}

// A used glyph's index and name, made once.
struct Naming {
  size_t entry;
  int32_t glyph;
  std::string name;
};

// Gives every entry without a name its glyph index and PostScript name,
// appended behind the names already there; a name that does not fit the
// grown handle is left out, its entry unnamed.
void nameCharacters(TVD_Output &output, glyphdata &data, FT_Face face) {
  fontdata &tables = *data.fontdata;
  std::vector<Naming> namings;
  size_t growth = 0;
  const bool listed = font::tryAll([&] {
    const font::CharSet characters(tables);
    const std::span<TVD_CSetEntry> entries = characters.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      TVD_CSetEntry &entry = entries[i];
      if (entry.name >= tables.csetarraybytes) {
        TV_dprintf(output.app, "csetarray font:%s out of range glyphname for unicode:%d (offset:%d csetarraysize:%d)\n",
                   data.entry->name, entry.code, static_cast<int>(entry.name), static_cast<int>(tables.csetarraybytes));
        entry.name = 0;
      }
      if (entry.name) continue;
      const uint32_t glyph = font::glyphIndexOf(tables, face, codeOf(entry));
      entry.glyph = static_cast<int32_t>(glyph);
      // The glyph's own advance, for the outputs that state widths by it:
      // a ligature or a character outside the face's map has no width of
      // its code.
      addgindexcharwidth(&tables, face, glyph);
      char name[kGlyphNameSize];
      if (getglyphpsname(face, glyph, codeOf(entry), name, kGlyphNameSize) <= 0) continue;
      namings.push_back({i, entry.glyph, name});
      growth += namings.back().name.size() + 1;
    }
  });
  if (!listed || namings.empty() || tables.csetarraybytes + growth > UINT32_MAX || !TV_MHGrow(tables.csetarray, growth))
    return;
  const font::CharSet characters(tables);
  uint8_t *bytes = characters.bytes();
  for (const Naming &naming : namings) {
    std::memcpy(bytes + tables.csetarraybytes, naming.name.c_str(), naming.name.size() + 1);
    characters.entries()[naming.entry].name = tables.csetarraybytes;
    tables.csetarraybytes += static_cast<uint32_t>(naming.name.size() + 1);
  }
}

// ------------------------------------------------------------ the offer

uint32_t nameHash(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The download name as the record holds it: whole when it fits, else its
// head, '-' and a hash of the whole, so that no two long names meet.
void recordName(char (&out)[TVD_DOWNLOADRECORDNAME_SIZE], std::string_view name) {
  if (name.size() < TVD_DOWNLOADRECORDNAME_SIZE) {
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = 0;
    return;
  }
  std::memcpy(out, name.data(), kNameHead);
  TV_sprintf(out + kNameHead, TVD_DOWNLOADRECORDNAME_SIZE - int32_t(kNameHead), "-%08X", nameHash(name));
}

// The question and the program carry the same tags; DownloadFont on a PDF
// output the description after them.
DriverCommand offerCommand(TVD_Output &output, TVD_FontDownload &record, glyphdata &data, const uint8_t *characters) {
  DriverCommand command(output, "downloadfont");
  command.add(DRVTAG_FontDownload, word(&record)).add(DRVTAG_FontCounter, output.fontcounter);
  if (characters) command.add(DRVTAG_CharSet, word(characters));
  command.add(DRVTAG_Table, word(fontdownfunctbl)).add(DRVTAG_GlyphData, word(&data));
  return command;
}

void offerToPDF(TVD_Output &output, TVD_FontDownload &record, glyphdata &data, const uint8_t *characters) {
  if (!offerCommand(output, record, data, characters).send(TVD_CMD_DOWNLOADFONTQ, 0)) return;
  TagItem description[TVD_PDFFONT_TAGS];
  if (!buildpdffont(&output, &data, &record, description)) return;
  DriverCommand command = offerCommand(output, record, data, characters);
  for (const TagItem *item = description; item->ti_Tag != TAG_END; ++item) command.add(item->ti_Tag, item->ti_Data);
  command.send(TVD_CMD_DOWNLOADFONT, 0);
  TV_MFree(record.program);
  record.program = nullptr;
}

void offerToDriver(TVD_Output &output, TVD_FontDownload &record, glyphdata &data, const uint8_t *characters) {
  const auto formats = static_cast<uint32_t>(
      offerCommand(output, record, data, characters).answer(TVD_CMD_DOWNLOADFONTQ, MODSUB_PRINTER_POSTSCRIPT));
  if (!formats) return;
  fontdata &tables = *data.fontdata;
  if (!tables.fontprogram) buildpsfont(&output, &data, formats, nullptr);
  if (!tables.fontprogram) return;
  record.program = tables.fontprogram;
  record.length = tables.fontprogramlength;
  offerCommand(output, record, data, characters).send(TVD_CMD_DOWNLOADFONT, MODSUB_PRINTER_POSTSCRIPT);
}

}  // namespace

// ================================================================ csetarray

font::CharSet::CharSet(fontdata &data)
    : data_(data),
      entries_(data.csetarray ? static_cast<TVD_CSetEntry *>(TV_MHLock(data.csetarray)) : nullptr),
      count_(entries_ ? data.csetarraycount : 0) {}

font::CharSet::~CharSet() {
  if (entries_) TV_MHUnlock(data_.csetarray);
}

const char *font::CharSet::nameOf(const TVD_CSetEntry &entry) const {
  const uint32_t bytes = data_.csetarraybytes;
  const size_t names = (count_ + 1) * kEntry;
  if (!entries_ || entry.name < names || entry.name >= bytes) return nullptr;
  const char *name = reinterpret_cast<const char *>(this->bytes()) + entry.name;
  if (!std::memchr(name, 0, bytes - entry.name) || !*name) return nullptr;
  return name;
}

int32_t bsearchfunc_getcsetarray(const void *key, const void *entry) {
  const uint32_t code = *static_cast<const uint32_t *>(key);
  const uint32_t other = codeOf(*static_cast<const TVD_CSetEntry *>(entry));
  return code < other ? -1 : code > other ? 1 : 0;
}

// Every character sent asks: a one-byte code recorded before is known
// without a search, while the csetarray is the one that was noted.
int32_t usescharacter(TVD_Output *output, fontdata *data, uint32_t code) {
  if (!data) return 1;
  code = font::throughOverlay(*data, code);
  TVD_FontDataIndex *index = data->index;
  const bool noted =
      index && index->usedhandle && index->usedhandle == data->csetarray && index->usedcount == data->csetarraycount;
  const bool oneByte = code < TVD_WIDTHTABLE_SIZE;
  const uint64_t bit = uint64_t{1} << (code % 64);
  if (noted && oneByte && index->used[code / 64] & bit) return 1;
  bool held = true;
  if (!data->csetarray) {
    held = startCharSet(appOf(output), *data, code);
  } else if (!recorded(*data, code)) {
    const uint32_t count = data->csetarraycount;
    addEntry(*data, code);
    held = data->csetarraycount != count;
  }
  if (!index) return 1;
  if (!noted) std::ranges::fill(index->used, 0);
  if (oneByte && held) index->used[code / 64] |= bit;
  index->usedhandle = data->csetarray;
  index->usedcount = data->csetarraycount;
  return 1;
}

void clearpsfontdata(fontdata *data) {
  if (!data) return;
  TV_MFree(data->fontprogram);
  data->fontprogram = nullptr;
  data->fontprogramlength = 0;
  TV_MHFree(data->csetarray);
  data->csetarray = nullptr;
  data->csetarraycount = data->csetarraybytes = 0;
  if (data->index) data->index->usedhandle = nullptr;
}

void clearpsfonts(TVD_Output *output) {
  if (!output || !output->display) return;
  for (TVD_FontEntry *entry = font::firstEntry(*output->display); entry; entry = font::nextEntry(entry))
    clearpsfontdata(entry->fontdata);
}

// ================================================================ the offer

int32_t downloadfont(TVD_Output *output, glyphdata *data) {
  if (!output || !output->display || !data || !data->entry || !data->fontdata || !data->display) return 1;
  TVD_Output &o = *output;
  const char *name = font::downloadNameOf(*data);
  if (!*name) return 1;
  TVD_FontDownload record{};
  recordName(record.name, name);
  record.one = 1;
  fontdata &tables = *data->fontdata;
  const auto face = static_cast<FT_Face>(getftface(o.display, data->entry));
  if (face && tables.csetarray) nameCharacters(o, *data, face);
  const font::CharSet characters(tables);
  const uint8_t *used = face ? characters.bytes() : nullptr;
  if (o.kind == TVD_OUTPUT_PDF)
    offerToPDF(o, record, *data, used);
  else if (o.kind == TVD_OUTPUT_POSTSCRIPT)
    offerToDriver(o, record, *data, used);
  return 1;
}

int32_t Mfont_download(TVD_Output *output, FileHandle *file, const TagItem *tags) {
  const TagItem *record = TV_FindTagItem(DRVTAG_FontDownload, tags);
  const TagItem *glyphs = TV_FindTagItem(DRVTAG_GlyphData, tags);
  if (!output || !record || !record->ti_Data || !glyphs || !glyphs->ti_Data) return 0;
  auto &data = *reinterpret_cast<glyphdata *>(glyphs->ti_Data);
  const TagItem *flags = TV_FindTagItem(DRVTAG_DownloadFlags, tags);
  const fontdata *tables = data.fontdata;
  if (tables && tables->fontprogram) return TV_WriteFile(file, tables->fontprogram, tables->fontprogramlength) ? 1 : 0;
  // The driver's file takes the program as it is made: a write that fails
  // spoils the job, which the driver must learn.
  const uint32_t formats = flags ? static_cast<uint32_t>(flags->ti_Data) : TVD_DOWNLOAD_DEFAULT;
  return file && font::buildPostScriptFont(*output, data, formats, file) ? 1 : 0;
}
