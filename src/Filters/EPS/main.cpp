// EPS: the filter that places Encapsulated PostScript unread into an EPS
// object and writes an EPS object's PostScript out again. It reads plain
// EPS, DOS EPS (whose TIFF preview the TIFF filter loads into a picture of
// the object), IFF FORM AEPS and MacBinary; it writes plain, DOS EPS with
// the object's preview as TIFF, FORM AEPS and MacBinary.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorModule.h"

namespace talvenor::eps {

namespace {

// Host functions and call tags.
constexpr uint32_t kHostGetChild = 13, kHostSetAttr = 15, kHostGetAttr = 16, kHostWriteData = 50, kHostReadData = 51,
                   kHostNewPicture = 52, kHostResolve = 66;
constexpr uint32_t kTagGraphicBox = 0x80000088u, kTagDataKind = 0x800000B8u;
constexpr uint32_t kTagRecordCommand = TAG_USER + 0x1D, kTagArgumentCount = TAG_USER + 0x1E,
                   kTagArguments = TAG_USER + 0x1F;
constexpr uint16_t kChildObjects = 9, kChildBitmap = 10;
constexpr uint32_t kResolveLoad = 0x80000001u, kResolveSave = 0x80000002u;

using ResolveFunc = void *(*)(int32_t version, uint16_t kind, uint32_t operation, const TagItem *tags);
using AttrFunc = int32_t (*)(void *node, const TagItem *tags);
using ChildFunc = void *(*)(void *node, uint16_t kind);
using WriteDataFunc = int32_t (*)(void *object, const uint8_t *bytes, uint32_t length);
using ReadDataFunc = int32_t (*)(void *object, MHandle bytes, uint32_t *length);
using NewPictureFunc = void *(*)(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const TagItem *tags);

// Gives null when there is no table, so callers test the result before they use it. Nothing checks
// `F` against the id, so each id has to be paired with its own signature.
template <typename F>
F hostFunction(const ModuleFunction *table, uint32_t id) {
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

constexpr uint8_t kDosMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr uint32_t kDosHeaderSize = 30, kMacHeaderSize = 128;
constexpr int64_t kPointUnits = 25400;  // COORD units to the point
constexpr uint32_t kLongestComment = 255;
constexpr char kCreator[] = "VLM5";

// Save kinds.
enum SaveKind : int32_t { SaveAscii = 0, SaveDos = 1, SaveIff = 2, SaveMac = 3 };
// Indexed by SaveKind, and the panel's choices count the same way: choice 0 travels as option 1,
// and saveKind turns it back into SaveAscii. The three orders must change together.
constexpr const char *kSaveWords[] = {"ASCIIEPS", "PCEPS", "AEPS", "MACEPS"};

// Alerts of the resource file's string table 100.
constexpr uint16_t kContinueText = 3, kNoMemoryText = 4, kBadTiffText = 5;

uint32_t le32(const uint8_t *b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}
uint32_t be32(const uint8_t *b) {
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}
void putLe32(uint8_t *b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putBe32(uint8_t *b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void putBe16(uint8_t *b, int32_t v) {
  b[0] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8);
  b[1] = static_cast<uint8_t>(v);
}

// A read short of its length fails.
bool readExactly(FileHandle *file, void *buffer, uint32_t length) { return TV_ReadFile(file, buffer, length) != 0; }
bool writeExactly(FileHandle *file, const void *buffer, uint32_t length) {
  return !length || TV_WriteFile(file, buffer, length) != 0;
}
// The seek takes a signed offset, so a position past INT32_MAX fails here instead of turning
// negative.
bool seekTo(FileHandle *file, uint32_t offset) {
  return offset <= INT32_MAX && TV_SeekFile(file, static_cast<int32_t>(offset), OSFILE_SEEK_START) != 0;
}

// The host table without the resolve function: the TIFF filter then works
// on the picture or bitmap it is handed, inside the EPS filter's own load or
// save, instead of resolving the call's context a second time.
std::vector<ModuleFunction> withoutResolve(const ModuleFunction *table) {
  // The rows are copied into one flat table, chained tables included, and the host's own table is
  // left alone. Callers pass the vector's data() to the other filter, so the vector must live
  // until that call returns.
  std::vector<ModuleFunction> rows;
  for (const ModuleFunction *row = table; row && row->mf_ID;) {
    if (row->mf_ID == MODFUNC_CONTINUE) {
      // A continue row holds the address of another table in place of a function. The walk moves
      // there and does not come back, so rows after it are not read.
      row = static_cast<const ModuleFunction *>(row->mf_Func);
      continue;
    }
    if (row->mf_ID != kHostResolve) rows.push_back(*row);
    ++row;
  }
  rows.push_back({0, nullptr});
  return rows;
}

// ------------------------------------------------------------------ reading

// The graphic's box as the comment gives it: left, bottom, right, top.
using Box = std::array<COORD, 4>;

// Where the PostScript lies in the file and where the comment search
// starts; the TIFF preview's offset (0: none).
struct Layout {
  // Offsets count from the start of the file, `searchFrom` too, so load subtracts `offset` before
  // using it as an index into the text. It may lie past the end of a very short section.
  uint32_t offset = 0, length = 0, searchFrom = 0, tiffOffset = 0;
};

// Tells the forms apart by their first 4 bytes and fills in `layout`; false refuses the file. On
// success the PostScript lies within `size`, which load relies on when it allocates and reads
// `length` bytes.
bool findLayout(FileHandle *file, uint32_t size, Layout &layout) {
  uint8_t head[4];
  if (!seekTo(file, 0) || !readExactly(file, head, 4)) return false;
  if (std::memcmp(head, kDosMagic, 4) == 0) {
    uint8_t fields[24];
    if (!readExactly(file, fields, sizeof fields)) return false;
    // `fields` begins at byte 4 of the header, so its bytes 16 to 19 are header bytes 20 to 23,
    // the place where writeDos puts the preview's offset.
    layout.offset = le32(fields);
    layout.length = le32(fields + 4);
    layout.tiffOffset = le32(fields + 16);
    // A PostScript section inside the header or past the file's end is no
    // section: the file is refused rather than read outside its bytes.
    if (layout.offset < kDosHeaderSize || layout.offset > size || layout.length > size - layout.offset) return false;
    // A preview offset outside the file costs only the preview; the PostScript still loads. This
    // also covers a file that writeDos wrote for an object without a picture, where the offset
    // equals the file's size.
    if (layout.tiffOffset >= size) layout.tiffOffset = 0;
    // The comment search starts 12 bytes into the PostScript, where the
    // header's reading leaves the file.
    layout.searchFrom = layout.offset + 12;
    return true;
  }
  if (std::memcmp(head, "%!PS", 4) == 0) {
    layout.offset = 0;
    layout.length = size;
    layout.searchFrom = 0;
    return true;
  }
  if (std::memcmp(head, "FORM", 4) == 0) {
    uint8_t form[8];
    if (!readExactly(file, form, sizeof form)) return false;
    // The form's length leaves out its first 8 bytes. The smaller of the two ends is taken, so the
    // walk stays inside the file whatever that length says, and 64 bits keep the sum from
    // wrapping.
    const uint64_t end = std::min<uint64_t>(uint64_t{be32(form)} + 8, size);
    uint64_t at = 12;
    while (at + 8 <= end) {
      uint8_t chunk[8];
      if (!seekTo(file, static_cast<uint32_t>(at)) || !readExactly(file, chunk, sizeof chunk)) return false;
      const uint32_t length = be32(chunk + 4);
      if (std::memcmp(chunk, "BODY", 4) == 0) {
        if (at + 8 + length > size) return false;
        layout.offset = static_cast<uint32_t>(at + 8);
        layout.length = length;
        layout.searchFrom = layout.offset;
        return true;
      }
      // Chunks start at even positions: a length of 7 advances by 8 + 7 + 1 = 16. The length is
      // widened first, so a huge one moves past `end` and ends the loop instead of wrapping back.
      at += 8 + uint64_t{length} + (length & 1);
    }
    return false;
  }
  // Anything else is taken for MacBinary: the data fork's length, and
  // PostScript right after the 128-byte header.
  uint8_t fields[4];
  if (!seekTo(file, 83) || !readExactly(file, fields, 4)) return false;
  layout.length = be32(fields);
  uint8_t magic[4];
  if (!seekTo(file, kMacHeaderSize) || !readExactly(file, magic, 4) || std::memcmp(magic, "%!PS", 4) != 0) return false;
  // Four bytes at 128 have just been read, so `size` is above 128 and the subtraction cannot wrap.
  if (layout.length > size - kMacHeaderSize) return false;
  layout.offset = kMacHeaderSize;
  layout.searchFrom = kMacHeaderSize;
  return true;
}

// The "%%BoundingBox:" comment's four numbers in points (left, bottom,
// right, top). A line whose values are not all numbers, as "(atend)", is
// passed over so that a trailer's box is found; the end of the file
// without one refuses it.
bool findBoundingBox(apphandle app, const std::vector<uint8_t> &text, uint32_t from, Box &box) {
  // A start beyond the text, possible when a DOS section is shorter than 12 bytes, skips the loop
  // and ends in false.
  size_t at = from;
  const size_t end = text.size();
  while (at + 1 < end) {
    // Two percent signs begin a candidate anywhere in the text, not only at the start of a line.
    if (text[at] != '%' || text[at + 1] != '%') {
      ++at;
      continue;
    }
    at += 2;
    std::string line;
    // The text is gathered up to the line's end or to 255 characters. `at` stays on the character
    // that stopped it, so the outer loop goes on from there.
    while (at < end && line.size() < kLongestComment && text[at] != '\r' && text[at] != '\n' && text[at] != 0)
      line.push_back(static_cast<char>(text[at++]));
    // The comparison starts right after the percent signs, so %%HiResBoundingBox: is no match.
    if (line.compare(0, 12, "BoundingBox:") != 0) continue;
    double values[4] = {};
    size_t p = 12;
    bool numbers = true;
    for (double &value : values) {
      while (p < line.size() && line[p] == ' ') ++p;
      const size_t start = p;
      while (p < line.size() && line[p] != ' ') ++p;
      const std::string word = line.substr(start, p - start);
      // A word must consist of number characters and hold at least one digit: (atend) fails on its
      // bracket, a lone minus sign for want of a digit, and a missing fourth number as an empty
      // word.
      const bool numeric = !word.empty() && word.find_first_not_of("+-.0123456789eE") == std::string::npos &&
                           word.find_first_of("0123456789") != std::string::npos;
      if (!numeric) {
        numbers = false;
        break;
      }
      value = TV_AtoF(word.c_str(), nullptr, nullptr);
    }
    if (!numbers) continue;
    // 612 points become 612 * 25400 = 15544800 units. The clamp comes before the cast because
    // converting a double outside the integer's range is undefined.
    auto coord = [](double points) {
      const double units = points * double(kPointUnits);
      return static_cast<COORD>(std::clamp(units, double(INT32_MIN), double(INT32_MAX)));
    };
    box = {coord(values[0]), coord(values[1]), coord(values[2]), coord(values[3])};
    TV_dprintf(app, "BoundingBox: %f %f %f %f\n", values[0] / 72, values[1] / 72, values[2] / 72, values[3] / 72);
    return true;
  }
  return false;
}

// Alerts come from the module's own resource file, which its record reads.
void alert(apphandle app, WindowHandle *window, uint16_t text) {
  // A record is opened for each alert and closed after it. Cleanup comes last because the
  // requester runs on the record and shows strings fetched through it. If the record or a string
  // is missing, the alert is dropped without a word.
  apphandle strings = TV_ModuleInitA(app, modtags);
  if (!strings) return;
  const char *message = TV_GetString(strings, 100, text);
  const char *button = TV_GetString(strings, 100, kContinueText);
  if (message && button) TV_AlertRequester(strings, window, ALERT_ERROR, message, button);
  TV_ModuleCleanup(strings);
}

// The TIFF section of a DOS EPS file loaded by the TIFF filter into a
// picture of the graphic's size in the target. Its problems are told, never
// failed on.
void loadPreview(apphandle app, const TagItem *tags, FileHandle *file, uint32_t tiffOffset, void *target,
                 const Box &box, const ModuleFunction *host) {
  // The TIFF filter is handed this same file handle, so it must stand at the section's first byte
  // before the call.
  if (!seekTo(file, tiffOffset)) return;
  List *module = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, "TIFF", TAG_END);
  if (!module) return;
  const auto newPicture = hostFunction<NewPictureFunc>(host, kHostNewPicture);
  auto *window = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODTAG_Window, 0));
  // The picture starts at 0, 0, so only the size of the box counts. The subtraction runs in 64
  // bits because two clamped coordinates can lie further apart than 32 signed bits can hold.
  const COORD width = static_cast<COORD>(std::clamp<int64_t>(int64_t{box[2]} - box[0], INT32_MIN, INT32_MAX));
  const COORD height = static_cast<COORD>(std::clamp<int64_t>(int64_t{box[3]} - box[1], INT32_MIN, INT32_MAX));
  void *picture = newPicture ? newPicture(target, 0, 0, width, height, nullptr) : nullptr;
  if (!picture) {
    alert(app, window, kNoMemoryText);
  } else {
    const std::vector<ModuleFunction> table = withoutResolve(host);
    const uintptr_t loaded = TV_DoModule(module, MODCMD_Load, MODSUB_FILTER_BITMAP, picture, MODINFO_Name, "TIFF",
                                         MODTAG_NoInteraction, 1, MODTAG_Progress, 0, MODTAG_HostFunctions,
                                         table.data(), MODTAG_Object, picture, MODTAG_File, file, TAG_MORE, tags);
    if (!loaded) alert(app, window, kBadTiffText);
  }
  TV_CloseModule(module);
}

// ------------------------------------------------------------------ writing

int32_t saveKind(apphandle app, const TagItem *tags) {
  // Three sources are read in rising order of weight: FORM AEPS when nothing is said, then the
  // options value, then the FORMAT argument. An unknown word leaves the earlier choice as it was.
  int32_t kind = SaveIff;
  // Options count from 1, as savegui answers them. A value of 0 gives -1, which is no save kind,
  // and save then writes nothing and fails.
  if (const TagItem *options = TV_FindTagItem(MODTAG_Options, tags)) kind = static_cast<int32_t>(options->ti_Data) - 1;
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, kTagArgumentCount, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, kTagArguments, 0));
  if (words && count > 0) {
    uintptr_t slots[1] = {};
    if (TV_ParseArg(app, count, words, slots, "FORMAT+S"))
      if (const auto *word = reinterpret_cast<const char *>(slots[0]))
        for (int32_t k = SaveAscii; k <= SaveMac; ++k)
          if (!strcasecmp(word, kSaveWords[k])) kind = k;
  }
  if (auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, kTagRecordCommand, 0))) {
    TV_AddCmdStr(command, "FORMAT");
    if (kind >= SaveAscii && kind <= SaveMac) TV_AddCmdStr(command, kSaveWords[kind]);
  }
  return kind;
}

// Writes a blank header, the PostScript and the preview in turn, then goes back to fill in the
// header once the lengths are known. With 1000 bytes of PostScript its fields are 30, 1000, 1030
// and the preview's length. Offsets are counted from `p0`, where the header begins.
bool writeDos(apphandle app, const TagItem *tags, FileHandle *file, const std::vector<uint8_t> &ps, void *target,
              const ModuleFunction *host) {
  const uint32_t p0 = TV_GetFilePos(file);
  const uint8_t zeros[kDosHeaderSize] = {};
  if (!writeExactly(file, zeros, sizeof zeros)) return false;
  const uint32_t p1 = TV_GetFilePos(file);
  if (!writeExactly(file, ps.data(), static_cast<uint32_t>(ps.size()))) return false;
  const uint32_t p2 = TV_GetFilePos(file);
  const auto getChild = hostFunction<ChildFunc>(host, kHostGetChild);
  void *child = getChild ? getChild(target, kChildObjects) : nullptr;
  // An object without a picture is no failure: the preview step is skipped and the header gets a
  // preview length of 0.
  void *bitmap = child ? getChild(child, kChildBitmap) : nullptr;
  if (bitmap)
    if (List *module = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, "TIFF", TAG_END)) {
      const std::vector<ModuleFunction> table = withoutResolve(host);
      // The options, arguments and macro record are set to 0 ahead of the call's own tags, so that
      // the ones meant for the EPS save stay out of the TIFF filter's.
      const uintptr_t written =
          TV_DoModule(module, MODCMD_Save, MODSUB_FILTER_BITMAP, bitmap, MODINFO_Name, "TIFF", MODTAG_NoInteraction, 1,
                      MODTAG_Progress, 0, MODTAG_Options, 0, MODTAG_HostFunctions, table.data(), MODTAG_Object, bitmap,
                      kTagArgumentCount, 0, kTagArguments, 0, kTagRecordCommand, 0, TAG_MORE, tags);
      TV_CloseModule(module);
      // A preview that could not be written is no preview: the file ends
      // with the PostScript and says so.
      if (!written && !seekTo(file, p2)) return false;
    }
  const uint32_t p3 = std::max(TV_GetFilePos(file), p2);
  uint8_t header[kDosHeaderSize] = {};
  std::memcpy(header, kDosMagic, 4);
  putLe32(header + 4, p1 - p0);
  putLe32(header + 8, p2 - p1);
  putLe32(header + 20, p2 - p0);
  putLe32(header + 24, p3 - p2);
  header[28] = header[29] = 0xFF;
  // The last seek leaves the file at its end and not just behind the header.
  return seekTo(file, p0) && writeExactly(file, header, sizeof header) && seekTo(file, p3);
}

// The object is asked for its box before a byte is written, so a host that cannot give it leaves
// the file untouched. The 36 bytes ahead of the PostScript are built as one block: 12 for the
// form, 16 for PSHD with its contents, 8 for the head of BODY.
bool writeIff(FileHandle *file, const std::vector<uint8_t> &ps, void *target, const ModuleFunction *host) {
  const auto getAttr = hostFunction<AttrFunc>(host, kHostGetAttr);
  COORD box[4] = {};
  const TagItem ask[] = {{kTagGraphicBox, reinterpret_cast<uintptr_t>(box)}, {TAG_END, 0}};
  if (!getAttr || !getAttr(target, ask)) return false;
  const auto length = static_cast<uint32_t>(ps.size());
  const uint32_t pad = length & 1;
  if (uint64_t{length} + pad + 4 + 16 + 8 > UINT32_MAX) return false;
  std::vector<uint8_t> head(12 + 16 + 8);
  std::memcpy(head.data(), "FORM", 4);
  // For 1001 bytes of PostScript the form holds 4 + 16 + 8 + 1001 + 1 = 1030 bytes, while BODY's
  // own length stays 1001: the pad byte counts in the form only.
  putBe32(head.data() + 4, 4 + 16 + 8 + length + pad);
  std::memcpy(head.data() + 8, "AEPS", 4);
  std::memcpy(head.data() + 12, "PSHD", 4);
  putBe32(head.data() + 16, 8);
  // The chunk holds left, bottom, width and height in whole points, not the far corner: a box from
  // 36, 36 to 576, 756 is written as 36, 36, 540, 720. Fractions are cut off towards zero.
  const int64_t points[4] = {box[0] / kPointUnits, box[1] / kPointUnits, (int64_t{box[2]} - box[0]) / kPointUnits,
                             (int64_t{box[3]} - box[1]) / kPointUnits};
  for (int i = 0; i < 4; ++i) putBe16(head.data() + 20 + 2 * i, static_cast<int32_t>(points[i]));
  std::memcpy(head.data() + 28, "BODY", 4);
  putBe32(head.data() + 32, length);
  const uint8_t zero = 0;
  return writeExactly(file, head.data(), static_cast<uint32_t>(head.size())) && writeExactly(file, ps.data(), length) &&
         (!pad || writeExactly(file, &zero, 1));
}

bool writeMac(FileHandle *file, const std::vector<uint8_t> &ps) {
  FileInfo info{};
  if (!TV_GetExFileInfoFH(file, &info)) return false;
  uint8_t header[kMacHeaderSize] = {};
  // With 63 characters at most the name ends at byte 64, just before the type at 65.
  const size_t name = std::min<size_t>(std::strlen(info.name), 63);
  header[1] = static_cast<uint8_t>(name);
  std::memcpy(header + 2, info.name, name);
  std::memcpy(header + 65, "EPSF", 4);
  std::memcpy(header + 69, kCreator, 4);
  header[74] = 1;
  putBe32(header + 83, static_cast<uint32_t>(ps.size()));
  return writeExactly(file, header, sizeof header) && writeExactly(file, ps.data(), static_cast<uint32_t>(ps.size()));
}

}  // namespace

// Tests only as much as `length` allows, shortest mark first: 4 bytes for plain and DOS EPS, 12
// for the IFF type, 132 for PostScript after a MacBinary header. It looks at no length field;
// findLayout holds those against the file's size when the file is loaded.
uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 0);
  if (!length) length = 256;
  if (!bytes || length < 4) return MODCHECK_NO;
  if (std::memcmp(bytes, "%!PS", 4) == 0 || std::memcmp(bytes, kDosMagic, 4) == 0) return MODCHECK_YES;
  if (length < 12) return MODCHECK_NO;
  if (std::memcmp(bytes + 8, "AEPS", 4) == 0) return MODCHECK_YES;
  if (length < 132) return MODCHECK_NO;
  return std::memcmp(bytes + 128, "%!PS", 4) == 0 ? MODCHECK_YES : MODCHECK_NO;
}

// Reading, layout and bounding box are all settled before the host is asked to resolve a target,
// so a file that fails them resolves nothing. Then the box is set, the PostScript handed over and
// last the preview loaded, whose outcome does not change the answer.
uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  void *target = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto setAttr = hostFunction<AttrFunc>(host, kHostSetAttr);
  const auto writeData = hostFunction<WriteDataFunc>(host, kHostWriteData);
  if (!file || !host || !setAttr || !writeData || !hostFunction<NewPictureFunc>(host, kHostNewPicture)) return 0;
  const uint32_t size = TV_GetFileSizeFH(file);
  Layout layout;
  if (!findLayout(file, size, layout)) return 0;
  // The PostScript is read once, with one byte to spare; its length is
  // bounded by the file's.
  std::vector<uint8_t> ps;
  try {
    ps.resize(size_t{layout.length} + 1);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (!seekTo(file, layout.offset) || !readExactly(file, ps.data(), layout.length)) return 0;
  ps.resize(layout.length);
  Box box{};
  if (!findBoundingBox(app, ps, layout.searchFrom - layout.offset, box)) return 0;
  while (!ps.empty() && (ps.back() == 0 || ps.back() == 3 || ps.back() == 4)) ps.pop_back();
  if (ps.empty()) return 0;
  if (const auto resolve = hostFunction<ResolveFunc>(host, kHostResolve)) {
    // Where the host can resolve, its answer replaces the object from the tags, which may then be
    // missing.
    target = resolve(1, MODSUB_FILTER_EPS, kResolveLoad, tags);
    if (!target) return 0;
  }
  if (!target) return 0;
  const TagItem boxTags[] = {{kTagGraphicBox, reinterpret_cast<uintptr_t>(box.data())}, {TAG_END, 0}};
  if (!setAttr(target, boxTags) || !writeData(target, ps.data(), static_cast<uint32_t>(ps.size()))) return 0;
  if (layout.tiffOffset) loadPreview(app, tags, file, layout.tiffOffset, target, box, host);
  return 1;
}

uintptr_t savecheck(apphandle, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  void *target = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto getAttr = hostFunction<AttrFunc>(host, kHostGetAttr);
  if (!getAttr || !target) return MODCHECK_NO;
  if (const auto resolve = hostFunction<ResolveFunc>(host, kHostResolve)) {
    target = resolve(1, MODSUB_FILTER_EPS, kResolveSave, tags);
    if (!target) return MODCHECK_NO;
  }
  // Starting at 0 means that a host which does not fill in the kind gets a no.
  uint16_t kind = 0;
  const TagItem ask[] = {{kTagDataKind, reinterpret_cast<uintptr_t>(&kind)}, {TAG_END, 0}};
  getAttr(target, ask);
  return kind == 1 ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t save(apphandle app, const TagItem *tags) {
  const int32_t kind = saveKind(app, tags);
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  void *target = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto readData = hostFunction<ReadDataFunc>(host, kHostReadData);
  if (!file || !host || !target || !hostFunction<AttrFunc>(host, kHostGetAttr) ||
      !hostFunction<ChildFunc>(host, kHostGetChild) || !readData)
    return 0;
  if (const auto resolve = hostFunction<ResolveFunc>(host, kHostResolve)) {
    target = resolve(1, MODSUB_FILTER_EPS, kResolveSave, tags);
    if (!target) return 0;
  }
  MHandle data = TV_MHAlloc(app, 0, 0);
  if (!data) return 0;
  uint32_t length = 0;
  bool done = false;
  if (readData(target, data, &length)) {
    const auto *bytes = static_cast<const uint8_t *>(data->data);
    const std::vector<uint8_t> ps(bytes, bytes + length);
    switch (kind) {
      case SaveAscii: done = writeExactly(file, ps.data(), length); break;
      case SaveDos: done = writeDos(app, tags, file, ps, target, host); break;
      case SaveIff: done = writeIff(file, ps, target, host); break;
      case SaveMac: done = writeMac(file, ps); break;
      default: done = false; break;
    }
  }
  TV_MHFree(data);
  return done ? 1 : 0;
}

// The options panel: the layout to write.
uintptr_t savegui(apphandle app, const TagItem *tags);

}  // namespace talvenor::eps

namespace eps = talvenor::eps;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("EPS")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("2.0a")},
    {APPATTR_Date, TVMODULE_TEXT("12/3/97")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {TAG_END, 0},
};

TVMODULE_EXPORT const char rev_version[] = "2.0a";
TVMODULE_EXPORT const char rev_date[] = "12/3/97";
TVMODULE_EXPORT const char rev_verstring[] = "$VER: EPS 2.0a (3.12.97)";

namespace talvenor::eps {

namespace {
constexpr uint16_t kPanel = 100, kFormatChoice = 101;
}

// The module record opened for the panel must live as long as the panel does, so it travels in the
// panel's user pointer from creation to destruction. If the panel cannot be made, the record is
// given back at once.
uintptr_t savegui(apphandle app, const TagItem *tags) {
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: {
      apphandle record = TV_ModuleInitA(app, modtags);
      WindowHandle *made = record ? TV_CreateSubRequester(record, kPanel) : nullptr;
      if (!made) {
        TV_ModuleCleanup(record);
        return 0;
      }
      TV_SetReqObjAttr(made, kFormatChoice, CTRLATTR_Current, 0, TAG_END);
      TV_SetWindowAttr(made, WINATTR_UserPointer, record, TAG_END);
      return reinterpret_cast<uintptr_t>(made);
    }
    case MODOPT_DESTROY: {
      if (!panel) return 0;
      // Fetched before the panel is freed, since the pointer is stored in it. The record is closed
      // only after the panel that was made from it.
      auto record = reinterpret_cast<apphandle>(TV_GetWindowAttr(panel, WINATTR_UserPointer));
      TV_FreeSubRequester(panel);
      TV_ModuleCleanup(record);
      return 1;
    }
    case MODOPT_READ:
      if (!panel) return 0;
      // One is added so that the first choice answers 1 and 0 is left for a missing panel;
      // saveKind takes it off again.
      return TV_GetReqObjAttr(panel, kFormatChoice, CTRLATTR_Current) + 1;
    default: return 0;
  }
}

}  // namespace talvenor::eps

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, eps::load),
    TVMODULE_FUNCTION(MODCMD_Save, eps::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, eps::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, eps::savecheck),
    TVMODULE_END,
};

const ModuleFunction guicmd[] = {
    TVMODULE_FUNCTION(MODCMD_Save, eps::savegui),
    TVMODULE_END,
};

namespace {
const uint32_t kMacTypes[] = {IFF_ID('E', 'P', 'S', 'F'), IFF_ID('E', 'P', 'S', ' '), 0};
const char *const kMimeTypes[] = {"application/eps", "application/postscript", nullptr};
}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_EPS},
    {MODINFO_Name, TVMODULE_TEXT("EPS")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_DisplayName, TVMODULE_TEXT("EPS")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guicmd)},
    {MODINFO_FileType, IFF_ID('E', 'P', 'S', 'F')},
    {MODINFO_FileTypes, TVMODULE_LIST(kMacTypes)},
    {MODINFO_Extension, TVMODULE_TEXT("EPS")},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {MODINFO_ColorModels, 0x1F},
    {MODINFO_FlagDC, 1},
    {TAG_END, 0},
};

// The filter starts only with its resource file beside it: its alerts and
// options panel come from there.
TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) {
  TV_SystemInit();
  char **strings = nullptr;
  int32_t count = 0;
  // The string table is fetched only to prove that the resource file can be read, and is freed at
  // once; alert opens its own record when it needs a text. A different interface number also ends
  // in null, before the table is asked for.
  if (interface != TVMODULE_INTERFACE || !TV_GetStringTableAH(app, &strings, &count, 100, modtags)) return nullptr;
  TV_FreeStringTable(&strings, &count);
  return mi;
}
