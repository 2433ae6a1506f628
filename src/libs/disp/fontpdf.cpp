// PDF font programs: the program of a face in a form a PDF file embeds, a
// TrueType file rebuilt from its tables, its bare CFF table or a Type 1
// program without segment headers, with what the font descriptor needs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disp_internal.h"
#include "font_internal.h"
#include "fontprogram_internal.h"

namespace font = talvenor::disp::font;

namespace {

// The tables needed to draw and map TrueType glyphs; naming and layout tables are left out of the
// embedded file. They stand in ascending tag order, the order of an sfnt directory.
constexpr uint32_t kTrueTypeTables[] = {
    font::sfntTag("cmap"), font::sfntTag("cvt "), font::sfntTag("fpgm"), font::sfntTag("glyf"), font::sfntTag("head"),
    font::sfntTag("hhea"), font::sfntTag("hmtx"), font::sfntTag("loca"), font::sfntTag("maxp"), font::sfntTag("prep")};
constexpr uint32_t kCFF = font::sfntTag("CFF ");
// The first four bytes of an sfnt file, telling TrueType outlines from CFF ones. They are written
// for rebuilt files and tested in buildpdffont_fromsfnt.
constexpr uint32_t kTrueTypeVersion = 0x00010000, kOpenTypeVersion = font::sfntTag("OTTO");

// CFF faces whose PDF program is the whole OpenType file.
constexpr std::string_view kWholeOpenType[] = {"Hiragino Mincho ProN W3", "Hiragino Mincho ProN W6",
                                               "Hiragino Kaku Gothic ProN W3", "Hiragino Kaku Gothic ProN W6"};

constexpr uint32_t kFOND = font::sfntTag("FOND"), kSfnt = font::sfntTag("sfnt"), kPOST = font::sfntTag("POST");
// The pieces of an LWFN program are numbered upwards from this id without gaps, so the first
// missing id also ends the program.
constexpr int16_t kFirstPOST = 501;
constexpr uint8_t kPOSTBinary = 2, kPOSTEnd = 5;
constexpr size_t kPOSTHeader = 2;  // type and a spare byte before a POST resource's data
// Also the answer for null arguments; lookup_lwfn_by_fond keeps 0 for a file that exists and 1 for
// one that does not.
constexpr int32_t kPathTooLong = 6;
constexpr size_t kPostScriptName = 255;

// ------------------------------------------------------------ resources

// This system keeps no resource forks and stores no file types, so no
// resource file opens: the faces of Mac OS suitcases and LWFN files answer
// no program, and suitcases kept in data forks reach the font engine as
// sfnt faces.
TVD_ResourceFile *openResources(const char *) { return nullptr; }
void closeResources(TVD_ResourceFile *) {}
const TVD_Resource *resourceById(TVD_ResourceFile *, uint32_t, int16_t) { return nullptr; }
const TVD_Resource *resourceByIndex(TVD_ResourceFile *, uint32_t, uint32_t) { return nullptr; }
const char *resourceFilePath(TVD_ResourceFile *) { return nullptr; }

using Resources = std::unique_ptr<TVD_ResourceFile, decltype(&closeResources)>;

// ------------------------------------------------------------ helpers

uint8_t *programOf(apphandle app, std::span<const uint8_t> bytes, uint32_t *length) {
  // An empty span, such as that of a missing table, gives no program. The length is written on
  // success alone, which is why the callers set it to 0 beforehand.
  if (bytes.empty() || bytes.size() > UINT32_MAX) return nullptr;
  auto *program = static_cast<uint8_t *>(TV_MAlloc(app, bytes.size()));
  if (!program) return nullptr;
  std::memcpy(program, bytes.data(), bytes.size());
  *length = static_cast<uint32_t>(bytes.size());
  return program;
}

bool wholeOpenType(const TVD_FontEntry &entry) {
  // Compares the catalogue's full name exactly, case included.
  for (std::string_view name : kWholeOpenType)
    if (name == entry.name) return true;
  return false;
}

void describeFace(FT_Face face, TVD_PDFFontInfo &info) {
  const int64_t units = face->units_per_EM;
  const FT_BBox &box = face->bbox;
  const FT_Pos values[4] = {box.xMin, box.yMin, box.xMax, box.yMax};
  // PDF font descriptors measure in thousandths of an em: -200 in a 2048-unit face becomes -200000
  // / 2048 = -97, cut towards zero. Without an em size the box stays zero instead of dividing by
  // it.
  for (int i = 0; i < 4; ++i) info.box[i] = units ? static_cast<int16_t>(values[i] * 1000 / units) : 0;
  const auto *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // The angle is 16.16 fixed point. Division cuts towards zero, so -12.5 (-819200) gives -12,
  // where a right shift would give -13.
  info.italicangle = post ? static_cast<int32_t>(post->italicAngle / 65536) : 0;
}

// The tables laid out as a new sfnt file behind their directory.
std::vector<uint8_t> sfntFile(uint32_t version, std::vector<font::SfntTable> &tables) {
  // The directory goes first and the tables follow in the vector's order, so order and padding
  // here must agree with the offsets the directory holds.
  std::vector<uint8_t> file = font::sfntDirectory(version, tables);
  for (const font::SfntTable &table : tables) {
    file.insert(file.end(), table.bytes.begin(), table.bytes.end());
    // Pads with zeros to a multiple of four, the alignment sfnt tables need: a size of 5 becomes
    // 8, and 8 stays 8.
    file.resize((file.size() + 3) & ~size_t{3});
  }
  return file;
}

// The LWFN name of a PostScript name: at most 5 characters of its first
// word and 3 of every other, a word beginning at a capital; only letters,
// digits and '_' count.
std::string lwfnNameOf(std::string_view postscript) {
  std::string name;
  size_t taken = 0, limit = 5;
  for (char c : postscript) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!kept) continue;
    // The first kept character starts the name with the limit of 5; a capital after that starts a
    // word limited to 3. "Helvetica-BoldOblique" becomes "Helve" + "Bol" + "Obl".
    if (c >= 'A' && c <= 'Z' && !name.empty()) {
      taken = 0;
      limit = 3;
    }
    // `taken` also counts the characters dropped, so the rest of a word stays out until the next
    // capital resets it.
    if (taken++ < limit) name += c;
  }
  return name;
}

// The pascal strings of a style-mapping table's name table, 1 being the
// family's base name; empty past the table's end.
std::string_view nameString(std::span<const uint8_t> names, uint32_t count, uint32_t number) {
  size_t at = 0;
  // Strings have no index, so the walk starts at the first each time. Number 0, or one above the
  // count, skips the loop and gives an empty view.
  for (uint32_t i = 1; number && number <= count && at < names.size(); ++i) {
    const uint8_t length = names[at];
    // A length byte that points past the table ends the walk. The subtraction cannot wrap, as `at`
    // is below the size here.
    if (length > names.size() - at - 1) break;
    if (i == number) return {reinterpret_cast<const char *>(names.data() + at + 1), length};
    at += 1 + size_t{length};
  }
  return {};
}

}  // namespace

// ================================================================ choosing

int32_t buildpdffont(TVD_Output *output, glyphdata *data, TVD_FontDownload *record, TagItem *tags) {
  if (!tags) return 0;
  // Ended at once, so a caller that gets 0 still holds a valid, empty list. The array needs room
  // for six items: kind and weight, then either ascent, box and angle or the three lengths, and
  // the end tag.
  tags[0] = {TAG_END, 0};
  if (!output || !output->display || !data || !data->entry || !data->fontdata || !record) return 0;
  TVD_PDFFontInfo info{};
  uint32_t length = 0;
  uint8_t *program = nullptr;
  // For an sfnt face the program comes from its tables; otherwise the file's first bytes decide,
  // and a file with no data at all is tried as a resource file.
  if (data->fontdata->outlinekind == TVD_OUTLINE_SFNT) {
    program = buildpdffont_tt(output, data, &length, &info);
  } else {
    const std::vector<uint8_t> file = font::entryFile(*output->display, data->entry->fontfile);
    // Besides segmented files, Type 1 programs come as text with their
    // encrypted part in hexadecimal or in plain bytes.
    const bool type1 = file.size() >= 2 && ((file[0] == 0x80 && file[1] == 0x01) || (file[0] == '%' && file[1] == '!'));
    if (type1) program = buildpdffont_pfb(output, data, file.data(), uint32_t(file.size()), &length, &info);
    // An empty result can also mean a failed read. Asking for the size tells the two apart, so a
    // file that has bytes but could not be read is not taken for a suitcase.
    if (file.empty() && TV_GetFileSize(output->app, data->entry->fontfile) == 0)
      program = buildpdffont_fromsuitcase(output, data, data->entry->fontfile, data->entry->faceindex, &length, &info);
  }
  // On failure the record is left untouched.
  if (!program) return 0;
  record->program = program;
  record->length = length;
  int at = 0;
  tags[at++] = {DRVTAG_PDFFontKind, info.kind};
  tags[at++] = {DRVTAG_PDFFontWeight, info.weight};
  if (info.ascent) tags[at++] = {DRVTAG_PDFFontAscent, info.ascent};
  if (info.kind == TVD_PDFFONT_TRUETYPE || info.kind == TVD_PDFFONT_OPENTYPE || info.kind == TVD_PDFFONT_OPENTYPEALL) {
    // The tag carries the address of the box, and `info` ends with this call, so the box is first
    // copied into the font data, which lives on.
    std::memcpy(data->fontdata->pdfbbox, info.box, sizeof info.box);
    tags[at++] = {DRVTAG_PDFFontBox, talvenor::disp::word(data->fontdata->pdfbbox)};
    // Going through uint32_t keeps the upper half of a 64-bit tag value zero: -12 travels as
    // 0xFFFFFFF4, and the reader has to turn it back into a signed 32-bit number.
    tags[at++] = {DRVTAG_PDFFontAngle, static_cast<uintptr_t>(static_cast<uint32_t>(info.italicangle))};
  }
  if (info.kind == TVD_PDFFONT_TYPE1) {
    tags[at++] = {DRVTAG_PDFFontLength1, info.length1};
    tags[at++] = {DRVTAG_PDFFontLength2, info.length2};
    tags[at++] = {DRVTAG_PDFFontLength3, info.length3};
  }
  tags[at] = {TAG_END, 0};
  return 1;
}

// ================================================================ sfnt faces

uint8_t *buildpdffont_tt(TVD_Output *output, glyphdata *data, uint32_t *length, TVD_PDFFontInfo *info) {
  if (!output || !output->display || !data || !data->entry || !length || !info) return nullptr;
  *length = 0;
  *info = {};
  const auto face = static_cast<FT_Face>(getftface(output->display, data->entry));
  if (!face) return nullptr;
  const bool cff = font::hasSfntTable(face, kCFF);
  // The face's tables and name decide the form: no CFF table means a rebuilt TrueType file, a
  // listed name the whole OpenType file, and the rest give the bare CFF table.
  info->kind = !cff ? TVD_PDFFONT_TRUETYPE : wholeOpenType(*data->entry) ? TVD_PDFFONT_OPENTYPEALL : TVD_PDFFONT_CFF;
  info->weight = static_cast<uint16_t>(data->entry->weight);
  describeFace(face, *info);
  if (info->kind == TVD_PDFFONT_CFF) return programOf(output->app, font::sfntTable(face, kCFF), length);
  const bool truetype = info->kind == TVD_PDFFONT_TRUETYPE;
  // The empty list stands for no selection, as the whole-file form must keep all its tables, while
  // a TrueType face is cut down to kTrueTypeTables.
  std::optional<std::vector<font::SfntTable>> tables =
      font::sfntTables(face, truetype ? std::span<const uint32_t>(kTrueTypeTables) : std::span<const uint32_t>());
  if (!tables || tables->empty()) return nullptr;
  std::vector<uint8_t> file;
  // Assembling the file allocates memory; if that fails, the answer is no program rather than an
  // exception leaving this method.
  if (!font::tryAll([&] { file = sfntFile(truetype ? kTrueTypeVersion : kOpenTypeVersion, *tables); })) return nullptr;
  return programOf(output->app, file, length);
}

// ================================================================ Type 1 files

uint8_t *buildpdffont_pfb(TVD_Output *output, glyphdata *data, const uint8_t *bytes, uint32_t size, uint32_t *length,
                          TVD_PDFFontInfo *info) {
  if (!output || !bytes || !length || !info) return nullptr;
  *length = 0;
  *info = {};
  info->kind = TVD_PDFFONT_TYPE1;
  info->weight = data && data->entry ? static_cast<uint16_t>(data->entry->weight) : 0;
  std::vector<uint8_t> program;
  const bool built = font::tryAll([&] {
    // Segments are joined in file order, and their sizes add up to the three lengths a PDF states.
    // Text of 4000 bytes, 30000 encrypted bytes and 530 of trailing text give 4000, 30000 and 530;
    // text counts as the third part once length2 is no longer zero.
    for (const font::Type1Segment &segment : font::type1Segments({bytes, size})) {
      if (segment.part == font::Type1Part::Text) {
        program.insert(program.end(), segment.bytes.begin(), segment.bytes.end());
        (info->length2 ? info->length3 : info->length1) += static_cast<uint32_t>(segment.bytes.size());
        continue;
      }
      // PDF files hold the encrypted part as bytes.
      const std::vector<uint8_t> decoded =
          segment.part == font::Type1Part::Hex ? font::hexBytes(segment.bytes) : std::vector<uint8_t>();
      // The span may point into `decoded`, which therefore has to live until the bytes are
      // appended. The length is counted after decoding, when hexadecimal "4A6F" is two bytes.
      const std::span<const uint8_t> binary = segment.part == font::Type1Part::Hex ? decoded : segment.bytes;
      program.insert(program.end(), binary.begin(), binary.end());
      info->length2 += static_cast<uint32_t>(binary.size());
    }
  });
  // A program without its encrypted part draws nothing.
  if (!built || info->length2 == 0) {
    *info = {};
    return nullptr;
  }
  // The vector ends with this call, so its bytes are handed out as a copy from TV_MAlloc.
  return programOf(output->app, program, length);
}

// ================================================================ Mac OS resource files

uint8_t *buildpdffont_fromlfwn(TVD_Output *output, const char *path, uint32_t *length, TVD_PDFFontInfo *info) {
  if (!output || !path || !length || !info) return nullptr;
  *length = 0;
  *info = {};
  const Resources file(openResources(path), closeResources);
  if (!file) return nullptr;
  // Collected apart from `info`, which stays zeroed unless a whole program comes out.
  TVD_PDFFontInfo made{};
  made.kind = TVD_PDFFONT_TYPE1;
  std::vector<uint8_t> program;
  const bool built = font::tryAll([&] {
    for (int16_t id = kFirstPOST;; ++id) {
      const TVD_Resource *post = resourceById(file.get(), kPOST, id);
      // The size is checked before the type byte is read. An end mark or a resource too short for
      // its header stops the walk just as a missing one does.
      if (!post || post->size < kPOSTHeader || post->bytes[0] == kPOSTEnd) break;
      const uint32_t payload = post->size - static_cast<uint32_t>(kPOSTHeader);
      program.insert(program.end(), post->bytes + kPOSTHeader, post->bytes + post->size);
      // Binary pieces belong to the encrypted part; any other type counts as clear text, before it
      // while length2 is zero and as the trailer afterwards.
      uint32_t &counted = post->bytes[0] == kPOSTBinary ? made.length2 : made.length2 ? made.length3 : made.length1;
      counted += payload;
    }
  });
  if (!built || made.length2 == 0) return nullptr;
  uint8_t *out = programOf(output->app, program, length);
  if (out) *info = made;
  return out;
}

uint8_t *buildpdffont_fromsuitcase(TVD_Output *output, glyphdata *data, const char *path, uint32_t faceindex,
                                   uint32_t *length, TVD_PDFFontInfo *info) {
  if (!output || !path || !length || !info) return nullptr;
  *length = 0;
  *info = {};
  const Resources file(openResources(path), closeResources);
  if (!file) return nullptr;
  // Resource indexes start at 1. `faceindex` counts through all families of the suitcase: with two
  // faces in the first and one in the second, index 2 passes the first, becomes 0 and picks the
  // second's face.
  for (uint32_t index = 1;; ++index) {
    const TVD_Resource *fond = resourceByIndex(file.get(), kFOND, index);
    if (!fond) return nullptr;
    int32_t hassfnt = 0;
    int16_t sfntid = 0;
    char lwfn[kPostScriptName + 1] = {};
    if (!parse_fond(fond->bytes, fond->size, 0, &hassfnt, &sfntid, lwfn, sizeof lwfn)) continue;
    char lwfnpath[TVD_FONTFILE_SIZE];
    // A family that has no sfnt but a PostScript file beside the suitcase counts as a single face,
    // whatever its table lists.
    const bool lwfnface = lwfn[0] && !hassfnt && lookup_lwfn_by_fond(lwfn, path, lwfnpath, sizeof lwfnpath) == 0;
    const uint32_t faces = lwfnface ? 1 : [&] {
      font::TableCursor table(fond->bytes, fond->size);
      // The table stores its number of entries less one. The cast lets 0xFFFF wrap to 0, an empty
      // table.
      const uint32_t entries = static_cast<uint16_t>(table.u16At(52) + 1);
      uint32_t scalable = 0;
      // Each entry is checked to lie inside the resource before its size is read, so a count that
      // is too large ends the loop early. A size of 0 marks a scalable entry.
      for (uint32_t i = 0; i < entries && table.at(54 + 6 * i).fits(1, 6); ++i)
        if (table.u16At(54 + 6 * i) == 0) ++scalable;
      return scalable;
    }();
    if (faceindex < faces)
      return buildpdffont_fromfond(output, data, const_cast<TVD_Resource *>(fond), faceindex, length, info);
    faceindex -= faces;
  }
}

uint8_t *buildpdffont_fromfond(TVD_Output *output, glyphdata *data, TVD_Resource *fond, uint32_t faceindex,
                               uint32_t *length, TVD_PDFFontInfo *info) {
  if (!output || !fond || fond->type != kFOND || !length || !info) return nullptr;
  *length = 0;
  *info = {};
  int32_t hassfnt = 0;
  int16_t sfntid = 0;
  char lwfn[kPostScriptName + 1] = {};
  if (!parse_fond(fond->bytes, fond->size, faceindex, &hassfnt, &sfntid, lwfn, sizeof lwfn)) return nullptr;
  const char *suitcase = resourceFilePath(fond->file);
  char lwfnpath[TVD_FONTFILE_SIZE];
  // The path is used only when the lookup answers 0, as it may be unset otherwise. An sfnt in the
  // suitcase takes precedence over a PostScript file.
  if (lwfn[0] && suitcase && !hassfnt && lookup_lwfn_by_fond(lwfn, suitcase, lwfnpath, sizeof lwfnpath) == 0)
    return buildpdffont_fromlfwn(output, lwfnpath, length, info);
  if (hassfnt) return buildpdffont_fromsfnt(output, data, fond->file, sfntid, length, info);
  return nullptr;
}

uint8_t *buildpdffont_fromsfnt(TVD_Output *output, glyphdata *data, TVD_ResourceFile *file, int16_t id,
                               uint32_t *length, TVD_PDFFontInfo *info) {
  if (!output || !output->display || !length || !info) return nullptr;
  *length = 0;
  *info = {};
  const TVD_Resource *sfnt = file ? resourceById(file, kSfnt, id) : nullptr;
  if (!sfnt || !sfnt->bytes) return nullptr;
  const std::span<const uint8_t> bytes(sfnt->bytes, sfnt->size);
  uint8_t *program = programOf(output->app, bytes, length);
  if (!program) return nullptr;
  // The length is tested before the version is read, so a resource too short to hold one counts as
  // TrueType.
  info->kind =
      bytes.size() > 4 && font::sfntU32(bytes, 0) == kOpenTypeVersion ? TVD_PDFFONT_OPENTYPE : TVD_PDFFONT_TRUETYPE;
  info->weight = data && data->entry ? static_cast<uint16_t>(data->entry->weight) : 0;
  FT_Face face = nullptr;
  // The face is opened on the copy, which outlives it. If FreeType refuses it the program is still
  // returned, with ascent, box and angle zero, and buildpdffont then leaves out the ascent tag.
  if (FT_New_Memory_Face(font::engineOf(*output->display), program, static_cast<FT_Long>(*length), 0, &face) == 0) {
    info->ascent = static_cast<uint16_t>(face->ascender);
    describeFace(face, *info);
    FT_Done_Face(face);
  }
  return program;
}

// ================================================================ FOND resources

int32_t parse_fond(const uint8_t *fond, uint32_t size, uint32_t faceindex, int32_t *hassfnt, int16_t *sfntid,
                   char *lwfnname, int32_t namesize) {
  // All outputs are optional, and are cleared first so that they read as "nothing found" on each
  // early return.
  if (hassfnt) *hassfnt = 0;
  if (sfntid) *sfntid = 0;
  if (lwfnname && namesize > 0) lwfnname[0] = 0;
  const font::TableCursor table(fond, size);
  const uint32_t entries = static_cast<uint16_t>(table.u16At(52) + 1);
  // The whole table, six bytes an entry from offset 54, must lie inside the resource, so the reads
  // below need no check of their own.
  if (!table.ok() || !table.at(54).fits(entries, 6)) return 0;
  auto scalableEntry = [&](uint32_t index) { return index < entries && table.u16At(54 + 6 * index) == 0; };
  // An index that names no scalable entry falls back to the first entry; if that is not scalable
  // either, `entries` stands for no choice. The call can still succeed with a PostScript name
  // alone.
  const uint32_t chosen = scalableEntry(faceindex) ? faceindex : scalableEntry(0) ? 0 : entries;
  if (chosen < entries) {
    if (hassfnt) *hassfnt = 1;
    // The resource id is the third word of an entry: for entry 1, which starts at 60, it is read
    // at 64.
    if (sfntid) *sfntid = static_cast<int16_t>(table.u16At(54 + 6 * chosen + 4));
  }
  const uint32_t styles = table.u32At(24);
  // Without a style-mapping table there is no PostScript name to build; the sfnt answer above
  // still counts as success.
  if (styles == 0 || !lwfnname || namesize <= 0) return 1;
  const font::TableCursor style = table.seek(styles);
  const uint8_t suffixes = style.at(10).u8();
  const uint16_t count = style.u16At(58);
  // Summed in 64 bits so that a huge offset cannot wrap round to a small one; if it lies past the
  // end, the names are empty.
  const uint64_t first = uint64_t{styles} + 60;
  const std::span<const uint8_t> names =
      first < size ? std::span(fond + first, size - first) : std::span<const uint8_t>();
  std::string postscript(nameString(names, count, 1));
  // The string numbered `suffixes` is not text: each of its bytes is the number of another string
  // to append. With 1 "Helvetica", 2 holding the bytes 3 and 4, 3 "-" and 4 "Bold", `suffixes` 2
  // gives "Helvetica-Bold", whose file name is "HelveBol".
  for (char number : nameString(names, count, suffixes)) {
    // The cast undoes the sign of char, so numbers from 128 up do not turn into huge ones.
    const std::string_view suffix = nameString(names, count, static_cast<uint8_t>(number));
    if (postscript.size() + suffix.size() > kPostScriptName) break;
    postscript += suffix;
  }
  font::copyText(lwfnname, static_cast<size_t>(namesize), lwfnNameOf(postscript));
  return 1;
}

int32_t lookup_lwfn_by_fond(const char *lwfnname, const char *suitcase, char *path, int32_t size) {
  if (!lwfnname || !suitcase || !path || size <= 0) return kPathTooLong;
  const std::string_view file(suitcase);
  const size_t slash = file.rfind('/');
  // The PostScript file is looked for in the suitcase's own folder: "/Fonts/Suite" and "HelveBol"
  // give "/Fonts/HelveBol". A path without a slash means the current folder.
  const std::string made = std::string(slash == std::string_view::npos ? "." : file.substr(0, slash)) + "/" + lwfnname;
  // Equal sizes are refused too, as the terminating zero needs a byte.
  if (made.size() >= static_cast<size_t>(size)) return kPathTooLong;
  std::memcpy(path, made.c_str(), made.size() + 1);
  // `path` is filled in even when no such file exists, so the return value has to be checked, not
  // the text.
  return TV_DoesFileExist(nullptr, path) ? 0 : 1;
}
