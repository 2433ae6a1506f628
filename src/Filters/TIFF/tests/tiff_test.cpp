// The TIFF filter through the module loader, against a bitmap host of the
// tests' own: files made here byte by byte read into bitmaps, the checks
// and their alerts, damaged files, and bitmaps written and read back (and,
// where libtiff's tools are installed, read by them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "bitmap_host.h"
#include "tiff.h"
#include "fixture_list.h"

namespace {

using bitmaphost::Bitmap;
using Bytes = std::vector<uint8_t>;

// The size in bytes of one value of a TIFF field type: 2 for SHORT (3), 4 for LONG (4) and SLONG
// (9), 8 for RATIONAL (5), and 1 for whatever else is asked. count() divides raw data by it, and
// directoryOf() multiplies by it to tell whether a field holds its values or an offset to them.
uint32_t typeBytes(uint16_t type) { return type == 3 ? 2 : type == 4 || type == 9 ? 4 : type == 5 ? 8 : 1; }

// ------------------------------------------------------------ making files

struct Field {
  uint16_t tag, type;
  std::vector<uint32_t> values;  // RATIONALs as two values each
  // Bytes given here win over `values` in both data() and count(), and go into the file as they
  // stand, whatever the byte order.
  Bytes raw = {};                // UNDEFINED or forged data
  // A count given here is written even when no data stands behind it, which is how a test claims
  // more values than the file has.
  uint32_t count = 0;            // 0: taken from the values
};

// A TIFF of one directory: the fields in the given order (they are not
// sorted, so that tests can put them out of order), out-of-line data after
// the directory, then each strip. StripOffsets point at the strips unless
// the test gives them.
struct Tiff {
  // Chooses MM or II, and with it the order of each number put16() and put32() write, the field
  // values included.
  bool big = true;
  std::vector<Field> fields;
  std::vector<Bytes> strips;
  // When false, tags 273 and 279 keep the values the test gave them, though the strips are still
  // appended after the directory.
  bool autoOffsets = true;

  // Keeps the low 16 bits of `v` and drops the rest, so a value above 65535 needs a field of type
  // 4 to reach the file whole.
  void put16(Bytes &b, uint32_t v) const {
    if (big)
      b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else
      b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void put32(Bytes &b, uint32_t v) const {
    if (big)
      b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    else
      b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  // The stored bytes of a field's values. Types 3 and 1 have widths of their own; every other type
  // is written as 32-bit words, which suits a RATIONAL because its numerator and denominator are
  // two entries of `values`.
  Bytes data(const Field &f) const {
    if (!f.raw.empty()) return f.raw;
    Bytes d;
    for (uint32_t v : f.values) {
      if (f.type == 3)
        put16(d, v);
      else if (f.type == 1)
        d.push_back(uint8_t(v));
      else
        put32(d, v);
    }
    return d;
  }
  // The count written in the directory entry: the forged one if given, else the number of raw
  // elements, else the number of values. A RATIONAL is two values but counts once, so {300, 1}
  // gives 1.
  uint32_t count(const Field &f) const {
    if (f.count) return f.count;
    if (!f.raw.empty()) return static_cast<uint32_t>(f.raw.size() / typeBytes(f.type));
    return static_cast<uint32_t>(f.type == 5 ? f.values.size() / 2 : f.values.size());
  }
  Field *find(uint16_t tag) {
    for (Field &f : fields)
      if (f.tag == tag) return &f;
    return nullptr;
  }
  // Builds the file twice, because the strips' offsets depend on the directory's length, which
  // depends on how many offsets there are but not on what they say. The first pass fills the
  // fields with offsets counted from 0 and measures where the strips will start; the second
  // repeats the same layout with the real positions and appends the strips. The fields of this
  // object are changed on the way, so a Tiff held as const must be copied first.
  Bytes bytes() {
    uint32_t stripsAt = 0;
    for (int pass = 0; pass < 2; ++pass) {
      if (autoOffsets && !strips.empty()) {
        std::vector<uint32_t> offsets, counts;
        uint32_t at = stripsAt;
        for (const Bytes &s : strips) {
          offsets.push_back(at);
          counts.push_back(static_cast<uint32_t>(s.size()));
          at += static_cast<uint32_t>(s.size());
        }
        // A test may have renamed the offsets' tag to 32768 or erased the counts' field, so each
        // is filled in if it is there and passed over if not.
        if (Field *f = find(273)) f->values = offsets;
        if (Field *f = find(32768)) f->values = offsets;
        if (Field *f = find(279)) f->values = counts;
      }
      Bytes out = {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')};
      put16(out, 42);
      put32(out, 8);
      put16(out, static_cast<uint32_t>(fields.size()));
      Bytes extra;
      // Out-of-line data starts after the 8 header bytes, the 2-byte entry count, 12 bytes an
      // entry and the 4-byte link to a next directory: with nine fields, 10 + 108 + 4 = 122.
      const uint32_t extraAt = 10 + 12 * static_cast<uint32_t>(fields.size()) + 4;
      for (const Field &f : fields) {
        put16(out, f.tag);
        put16(out, f.type);
        put32(out, count(f));
        Bytes d = data(f);
        // Values of four bytes or fewer sit in the entry itself, at its start with zeros after
        // them. A big-endian SHORT of 640 is therefore stored as 02 80 00 00, in the top half of
        // the field.
        if (d.size() <= 4) {
          d.resize(4, 0);
          out.insert(out.end(), d.begin(), d.end());
        } else {
          put32(out, extraAt + static_cast<uint32_t>(extra.size()));
          extra.insert(extra.end(), d.begin(), d.end());
          // Out-of-line values start at even offsets, as TIFF asks. The area itself starts at an
          // even offset, so evening out each item's length is enough.
          if (extra.size() & 1) extra.push_back(0);
        }
      }
      // An offset of 0 ends the chain of directories.
      put32(out, 0);
      out.insert(out.end(), extra.begin(), extra.end());
      if (pass == 0) {
        // The header, directory and out-of-line data are complete here, so their length is the
        // first strip's offset. The second pass writes just as many bytes before the strips.
        stripsAt = static_cast<uint32_t>(out.size());
        continue;
      }
      for (const Bytes &s : strips) out.insert(out.end(), s.begin(), s.end());
      return out;
    }
    return {};
  }
};

// A plain image: its size, samples, photometric and one strip per
// `rowsPerStrip` rows of `pixels` (stored bytes).
Tiff image(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric, const Bytes &pixels,
           uint32_t rowsPerStrip = 0, bool big = true) {
  Tiff t;
  t.big = big;
  // One value a sample: three samples make three SHORTs, six bytes, which bytes() puts out of
  // line, while one or two samples stay in the field.
  std::vector<uint32_t> bps(samples, bits);
  // The zeros for tags 273 and 279 are placeholders that bytes() replaces. The order matters to
  // callers: RowsPerStrip is appended next and so lands at index 7, where one of the reading tests
  // erases it by position.
  t.fields = {{256, 3, {width}},       {257, 3, {height}}, {258, 3, bps},      {259, 3, {1}},
              {262, 3, {photometric}}, {273, 4, {0}},      {277, 3, {samples}}};
  const uint32_t rps = rowsPerStrip ? rowsPerStrip : height;
  t.fields.push_back({278, 4, {rps}});
  t.fields.push_back({279, 4, {0}});
  // Each row is filled up to a whole byte: four pixels of 4 bits take 2 bytes, and eight of 1 bit
  // take 1.
  const size_t rowBytes = (size_t{width} * bits * samples + 7) / 8;
  for (uint32_t row = 0; row < height; row += rps) {
    // The end is held to the pixels given, so an image with no pixels and a single strip gets one
    // empty strip for the caller to replace. With several strips `pixels` must reach at least to
    // the start of the last one, since `from` isn't held back in the same way.
    const size_t from = row * rowBytes, to = std::min<size_t>(pixels.size(), (row + rps) * rowBytes);
    t.strips.emplace_back(pixels.begin() + static_cast<long>(from), pixels.begin() + static_cast<long>(to));
  }
  return t;
}

// Needs a Tiff that has tag 259, as the ones from image() do; find() would answer NULL otherwise.
void setCompression(Tiff &t, uint16_t compression) { t.find(259)->values = {compression}; }

// LZW codes of one width, most or least significant bit first: a
// literal-only stream, which both forms read alike while no code grows.
Bytes lzwCodes(const std::vector<uint32_t> &codes, bool oldForm) {
  // Every code takes 9 bits, so the stream must stay short enough after each Clear that a decoder
  // doesn't move on to 10. Fewer than eight bits are held over from one code to the next. The
  // Clear code 256 comes out as the byte 00 and a following 1 bit in the old form, and as 80 and a
  // following 0 bit in the current one; the reader tells the forms apart by this.
  Bytes out;
  uint32_t acc = 0, held = 0;
  for (uint32_t code : codes) {
    if (oldForm) {
      acc |= code << held;
      held += 9;
      while (held >= 8) {
        out.push_back(uint8_t(acc));
        acc >>= 8;
        held -= 8;
      }
    } else {
      acc = acc << 9 | code;
      held += 9;
      while (held >= 8) {
        held -= 8;
        out.push_back(uint8_t(acc >> held));
      }
      acc &= (1u << held) - 1;
    }
  }
  // The bits left over fill a last byte with zeros for the rest. In the old form they already sit
  // at the low end; in the current form they are moved up to the high end, where the reader looks
  // first.
  if (held) out.push_back(uint8_t(oldForm ? acc : acc << (8 - held)));
  return out;
}
// Each byte stands as the code of its own value, between Clear (256) and EOI (257). Either of the
// two can be left out to see how the reader takes a stream without it.
std::vector<uint32_t> literals(const Bytes &bytes, bool clear = true, bool eoi = true) {
  std::vector<uint32_t> codes;
  if (clear) codes.push_back(256);
  codes.insert(codes.end(), bytes.begin(), bytes.end());
  if (eoi) codes.push_back(257);
  return codes;
}

// Values wrap at 256: ramp(12, 20) runs 0, 20, up to 220, and ramp(640) goes through 0 to 255 two
// and a half times.
Bytes ramp(size_t n, uint32_t step = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * step);
  return b;
}

// ------------------------------------------------------------ the fixture

class TiffTest : public testing::Test {
 protected:
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    modules = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, "TIFF", TAG_END);
    ASSERT_NE(modules, nullptr) << "TIFF is missing from the run tree's Filters folder";
    // Alerts are answered with 1 and kept as "message|buttons", so the tests can compare both in
    // one string. The callback reaches the fixture through the pointer given as its data.
    TV_TestSetAlertAnswer(
        [](int32_t, const char *message, const char *buttons, void *data) {
          static_cast<TiffTest *>(data)->alerts.push_back(std::string(message ? message : "") + "|" +
                                                          (buttons ? buttons : ""));
          return int32_t{1};
        },
        this);
  }
  void TearDown() override {
    // The callback holds a pointer to this fixture, so it is taken away first; then the modules
    // are closed while the app record they were opened with still exists.
    TV_TestSetAlertAnswer(nullptr, nullptr);
    TV_CloseModule(modules);
    freeapprecord(app);
  }

  // Loads the bytes from `offset` on; the bitmap made, or NULL. `workers`
  // decode strips ahead when given (0: each strip in turn).
  static constexpr uintptr_t kFiltersChoice = UINTPTR_MAX;
  // Puts the bytes in a memory handle, opens that as a file placed at `offset`, and runs the
  // filter's Load on it with this host's table. The bitmap belongs to `host.made`, not to the
  // caller, and stays valid until the filter frees it or the test ends; successive loads in one
  // test pile up there, which matters to checks of host.live().
  Bitmap *load(const Bytes &bytes, uint32_t offset = 0, uintptr_t workers = kFiltersChoice) {
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    TV_SeekFile(file, static_cast<int32_t>(offset), OSFILE_SEEK_START);
    // Built anew for each load, so a change of host.missing takes effect from the next call. The
    // vector must outlive the module call, which is given a pointer to its rows.
    const std::vector<ModuleFunction> table = host.table();
    // With kFiltersChoice the tag itself becomes TAG_IGNORE, so the value after it is skipped and
    // the filter decides about workers itself. A plain 0 is different: it is passed on and asks
    // for each strip in turn.
    const uintptr_t answer =
        TV_DoModule(modules, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, "TIFF", MODTAG_File, file,
                    MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1,
                    workers == kFiltersChoice ? TAG_IGNORE : talvenor::tiff::kTagStripWorkers, workers, TAG_END);
    // The file reads from the handle's memory, so it is closed before the handle is freed.
    TV_CloseFile(file);
    TV_MHFree(handle);
    // The answer is the pointer the host's newBitmap() gave the filter, or 0 for a failed load.
    return reinterpret_cast<Bitmap *>(answer);
  }

  // Saves `bitmap` with the script words given (after the command's name);
  // the answer through `answer`, the bytes of the file from `offset` on.
  Bytes save(Bitmap &bitmap, std::vector<const char *> words = {}, uintptr_t *answer = nullptr,
             MacroCmd *record = nullptr, size_t offset = 0, talvenor::tiff::Options *options = nullptr) {
    // A block of room enough: a growing memory handle copies itself over
    // and over for a large image.
    Bytes block(offset + bitmap.pixels.size() * 2 + 65536);
    // The capacity is the size of the whole block, twice the pixels plus 64 KB and the offset, so
    // that coding which makes the data larger still fits. The file writes straight into the
    // block's memory.
    FileHandle *file = TV_OpenMemoryFile(app, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity,
                                         static_cast<uint32_t>(block.size()), TAG_END);
    // Leaves the file position at `offset`, so the save begins there, and gives the bytes before
    // it a value a test can check for afterwards.
    if (offset) {
      const Bytes lead(offset, 0xAB);
      TV_WriteFile(file, lead.data(), static_cast<uint32_t>(offset));
    }
    // The filter is handed the command's name as word 0 and a count that includes it. `words` is
    // this function's own copy, so the caller's list stays as it was.
    words.insert(words.begin(), "ExportGraphic");
    const std::vector<ModuleFunction> table = host.table();
    const uintptr_t saved =
        TV_DoModule(modules, MODCMD_Save, MODSUB_FILTER_BITMAP, &bitmap, MODINFO_Name, "TIFF", MODTAG_File, file,
                    MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, talvenor::tiff::kTagArgumentCount,
                    words.size(), talvenor::tiff::kTagArguments, words.data(), talvenor::tiff::kTagRecordCommand,
                    record, MODTAG_Options, options, TAG_END);
    if (answer) *answer = saved;
    // The position after the save is taken as the end of the file, so this relies on the writer
    // finishing at its last byte even if it went back to fill in offsets. Making the vector
    // shorter doesn't move its memory, so the file still open on it is not left with a stale
    // pointer.
    block.resize(TV_GetFilePos(file));
    TV_CloseFile(file);
    return block;
  }

  apphandle app = nullptr;
  List *modules = nullptr;
  // Making it sets bitmaphost::current, which newBitmap() and freeBitmap() work on, so one host at
  // a time can be in use. It is built before SetUp() runs and lives until the fixture goes.
  bitmaphost::BitmapHost host;
  std::vector<std::string> alerts;
};

// ------------------------------------------------------------ reading

TEST_F(TiffTest, TheReaderTableGivesTheseBitmaps) {
  const Bytes grey = ramp(12, 20);  // 4 x 3, 8-bit
  struct Case {
    const char *name;
    Tiff file;
    Bytes expected;
    uint16_t model = TVD_BITMAP_GREY;
    // Host functions to leave out of the table: without 89 and 90, the filter has to hand over its
    // rows as words.
    std::set<uint32_t> missing = {};
    uint32_t offset = 0;
  };
  std::vector<Case> cases;
  {
    Tiff t = image(4, 3, 8, 1, 1, {});
    setCompression(t, 5);
    t.strips = {lzwCodes(literals(grey), true)};
    // The list takes a copy of `t`, so each later change to `t` shapes the next case and leaves
    // the earlier ones alone.
    cases.push_back({"LZW, old form (00 01)", t, grey});
    t.strips = {lzwCodes(literals(grey), false)};
    cases.push_back({"LZW, current form (80 00)", t, grey});
    t.strips = {lzwCodes(literals(grey, true, false), false)};
    // The strip ends without code 257, and the reader is expected to stop once it has the strip's
    // twelve pixels.
    cases.push_back({"LZW without EOI", t, grey});
  }
  {
    Tiff t = image(4, 3, 8, 1, 1, {});
    setCompression(t, 32773);
    // A count of 128 stands for nothing and has no data byte. The others are 1 for two literals
    // (0, 20), 0xFD for four copies of 7, and 5 for six literals: 2 + 4 + 6 makes the twelve
    // pixels. Taking 128 as a run would swallow the byte after it and shift everything that
    // follows.
    t.strips = {{128, 1, 0, 20, 128, 0xFD, 7, 128, 5, 1, 2, 3, 4, 5, 6}};
    cases.push_back({"PackBits count 128 passed over", t, {0, 20, 7, 7, 7, 7, 1, 2, 3, 4, 5, 6}});
  }
  {
    Tiff t = image(4, 3, 4, 1, 3, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB});
    // A colour map has 3 x 2^bits values, here 3 x 16 = 48. The colours don't matter to the case,
    // which checks that each half byte becomes an index in a byte of its own.
    std::vector<uint32_t> map(48, 0);
    t.fields.push_back({320, 3, map});
    cases.push_back({"4-bit palette indexes", t, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, TVD_BITMAP_PALETTE});
  }
  {
    Tiff t = image(2, 1, 8, 4, 2, {10, 20, 30, 40, 50, 60, 70, 80});
    t.fields.push_back({338, 3, {2}});
    // The file stores alpha last (10, 20, 30, 40) and the host keeps it first (40, 10, 20, 30), so
    // the filter must reorder each pixel.
    cases.push_back({"RGBA packed: A, R, G, B", t, {40, 10, 20, 30, 80, 50, 60, 70}, TVD_BITMAP_RGB});
    // Words carry no alpha, and the six bytes expected for two pixels show that the bitmap must
    // then be made without an alpha channel at all.
    cases.push_back({"RGBA as words: 0x00RRGGBB", t, {10, 20, 30, 50, 60, 70}, TVD_BITMAP_RGB, {89, 90}});
  }
  cases.push_back({"WhiteIsZero: 255 - v", image(4, 3, 8, 1, 0, grey), [&] {
                     Bytes b = grey;
                     for (auto &v : b) v = uint8_t(255 - v);
                     return b;
                   }()});
  {
    Tiff t = image(4, 3, 8, 1, 1, grey);
    Bytes at(5000, 0xEE);
    const Bytes body = t.bytes();
    at.insert(at.end(), body.begin(), body.end());
    Tiff holder;
    cases.push_back({"a TIFF at byte 5000", holder, grey, TVD_BITMAP_GREY, {}, 5000});
    // The loop below takes strips[0] of a case with an offset as the complete file and doesn't
    // call bytes() for it.
    cases.back().file.strips = {at};  // carried whole, see below
  }
  {
    // Three rows at two a strip make strips of 8 and 4 bytes.
    Tiff t = image(4, 3, 8, 1, 1, grey, 2);
    t.find(278)->values = {2};
    cases.push_back({"two strips of SHORT offsets in their field", t, grey});
    // Two LONG offsets need eight bytes and are stored out of line; as SHORTs they need four and
    // move into the entry itself. The reader has to find them in both places.
    t.find(273)->type = 3;
    t.find(279)->type = 3;
    cases.push_back({"the same with SHORT offsets", t, grey});
    t.find(273)->tag = 32768;
    cases.push_back({"tag 32768 as StripOffsets", t, grey});
  }
  {
    Tiff t = image(4, 3, 8, 1, 1, grey);
    // Index 7 is where image() puts tag 278.
    t.fields.erase(t.fields.begin() + 7);  // RowsPerStrip
    cases.push_back({"no RowsPerStrip: one strip", t, grey});
  }
  {
    Tiff t = image(8, 2, 1, 1, 0, {});
    setCompression(t, 2);
    // White 2 (0111), black 3 (10), white 3 (1000); then white 0
    // (00110101), black 8 (000101): one row a byte boundary.
    t.strips = {{0x7A, 0x00, 0x35, 0x14}};
    cases.push_back(
        {"CCITT modified Huffman, WhiteIsZero", t, {0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, TVD_BITMAP_BW});
    // The expected pixels are the same as before: with this compression the colour of the coded
    // runs decides, and the photometric value doesn't turn them over.
    t.find(262)->values = {1};
    cases.push_back({"the same BlackIsZero", t, {0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, TVD_BITMAP_BW});
  }
  {
    // Each stored byte is added to the pixel before it, modulo 256: 10, 10 + 5 = 15, 15 + 5 = 20,
    // and 20 + 250 = 270, which wraps to 14.
    Tiff t = image(4, 1, 8, 1, 1, {10, 5, 5, 250});
    t.fields.push_back({317, 3, {2}});
    cases.push_back({"horizontal differencing undone", t, {10, 15, 20, 14}});
  }
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, so that a case without an entry of its own gets the full table back.
    host.missing = c.missing;
    const Bytes bytes = c.offset ? c.file.strips[0] : c.file.bytes();
    Bitmap *bitmap = load(bytes, c.offset);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->model, c.model);
    EXPECT_EQ(bitmap->pixels, c.expected);
  }
  EXPECT_TRUE(alerts.empty());
}

TEST_F(TiffTest, ByteOrderWrappersAndResolutions) {
  // "MM" with a SHORT width in the field's top half; "II" in its low half.
  for (const bool big : {true, false}) {
    Tiff t = image(640, 1, 8, 1, 1, ramp(640), 0, big);
    Bitmap *bitmap = load(t.bytes());
    ASSERT_NE(bitmap, nullptr) << big;
    EXPECT_EQ(bitmap->width, 640);
    EXPECT_EQ(bitmap->pixels, ramp(640));
  }
  // Every other first pair counts as big-endian.
  {
    Bytes bytes = image(4, 1, 8, 1, 1, ramp(4)).bytes();
    bytes[0] = bytes[1] = 'X';
    // A MacBinary header is 128 bytes with the four-letter file type at byte 65; the TIFF follows
    // directly after it.
    Bytes mac(128, 0);
    std::memcpy(mac.data() + 65, "TIFF", 4);
    Bytes wrapped = mac;
    const Bytes plain = image(4, 1, 8, 1, 1, ramp(4)).bytes();
    wrapped.insert(wrapped.end(), plain.begin(), plain.end());
    ASSERT_NE(load(wrapped), nullptr) << "MacBinary";
    // DOS EPS: the TIFF section's offset at byte 20.
    Bytes eps(32, 0);
    // The DOS EPS magic, then the little-endian offset 32 for the TIFF section, just after this
    // header. The section's length fits the one byte written at 24: the little image takes 122
    // bytes up to its strip and 4 pixels, 126 in all.
    eps[0] = 0xC5, eps[1] = 0xD0, eps[2] = 0xD3, eps[3] = 0xC6, eps[20] = 32;
    eps[24] = static_cast<uint8_t>(plain.size());
    eps.insert(eps.end(), plain.begin(), plain.end());
    Bitmap *bitmap = load(eps);
    ASSERT_NE(bitmap, nullptr) << "DOS EPS";
    EXPECT_EQ(bitmap->pixels, ramp(4));
  }
  // Tag 282 as a numerator and a denominator. 600/2 gives 300, while a zero on either side gives
  // 75. The vertical tag is not in the file, so it should come out as 75 too; a new host bitmap
  // starts at 72, so 75 shows that the filter set it.
  const struct {
    uint32_t numerator, denominator;
    uint16_t dpi;
  } resolutions[] = {{300, 1, 300}, {72, 0, 75}, {0, 1, 75}, {600, 2, 300}};
  for (const auto &r : resolutions) {
    Tiff t = image(4, 1, 8, 1, 1, ramp(4));
    t.fields.push_back({282, 5, {r.numerator, r.denominator}});
    Bitmap *bitmap = load(t.bytes());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->xdpi, r.dpi) << r.numerator << "/" << r.denominator;
    EXPECT_EQ(bitmap->ydpi, 75);
  }
}

TEST_F(TiffTest, TheChecksRefuseWithTheirAlerts) {
  // A file that loads as it is, so each case below is refused for the one tag it changes.
  const auto base = [] { return image(4, 1, 8, 1, 1, ramp(4)); };
  // Changes the field when the base file has it and otherwise appends it at the end, which leaves
  // the directory out of tag order.
  const auto with = [&](uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    Tiff t = base();
    if (Field *f = t.find(tag))
      f->values = values, f->type = type;
    else
      t.fields.push_back({tag, type, values});
    return t;
  };
  const auto without = [&](uint16_t tag) {
    Tiff t = base();
    std::erase_if(t.fields, [&](const Field &f) { return f.tag == tag; });
    return t;
  };
  // The width of 70000 is written as a LONG, since it doesn't fit a SHORT. A RowsPerStrip of 0
  // gives the same alert as a missing byte count.
  const struct {
    Tiff file;
    std::string alert;
  } cases[] = {
      {without(256), "Missing WIDTH tag required to read this file."},
      {without(257), "Missing HEIGHT tag required to read this file."},
      {with(256, 4, {70000}), "Unsupported image size: 70000 x 1"},
      {without(279), "Missing STRIPOFFSET or STRIPBYTECOUNT tag required to read this file."},
      {with(278, 4, {0}), "Missing STRIPOFFSET or STRIPBYTECOUNT tag required to read this file."},
      {with(322, 3, {16}), "Unsupported tiled image in this file."},
      {with(259, 3, {3}), "Unsupported compression type: 3"},
      {with(259, 3, {4}), "Unsupported compression type: 4"},
      {with(259, 3, {8}), "Unsupported compression type: 8"},
      {with(317, 3, {3}), "Unsupported predictor type: 3"},
      {with(284, 3, {2}), "Unsupported planar type: 2"},
      {with(258, 3, {16}), "Unsupported bits per sample: 16"},
      {with(338, 3, {2}), "Unsupported samples per pixel: 1 extra samples per pixel:1 (real:1)"},
      {with(262, 3, {2}), "Unsupported samples per pixel: 1 extra samples per pixel:-1 (real:3)"},
      {with(262, 3, {3}), "Unsupported photometric interpretation type: 3"},
      {with(262, 3, {8}), "Unsupported photometric interpretation type: 8"},
  };
  for (const auto &c : cases) {
    alerts.clear();
    // bytes() fills in the fields of the Tiff it is called on, and the cases are const.
    Tiff file = c.file;
    EXPECT_EQ(load(file.bytes()), nullptr) << c.alert;
    ASSERT_EQ(alerts.size(), 1u) << c.alert;
    EXPECT_EQ(alerts[0], c.alert + "|Stop");
  }
  // No refused file may leave a bitmap behind in the host.
  EXPECT_EQ(host.live(), 0u);
}

// Codes, each of its own width, most or least significant bit first.
Bytes packCodes(const std::vector<std::pair<uint32_t, uint32_t>> &codes, bool oldForm) {
  // Like lzwCodes() but with a width for each code. Fewer than eight bits are left over between
  // codes and codes have at most 12, so the pending bits are far from filling the accumulator.
  Bytes out;
  uint64_t acc = 0;
  uint32_t held = 0;
  for (const auto &[code, bits] : codes) {
    if (oldForm) {
      acc |= uint64_t{code} << held;
      held += bits;
      for (; held >= 8; held -= 8, acc >>= 8) out.push_back(uint8_t(acc));
    } else {
      // Bits already written stay above the pending ones and move up with each code; the cut to a
      // byte on output drops them.
      acc = acc << bits | code;
      held += bits;
      for (; held >= 8; held -= 8) out.push_back(uint8_t(acc >> (held - 8)));
    }
  }
  if (held) out.push_back(uint8_t(oldForm ? acc : acc << (8 - held)));
  return out;
}

// Seeded LZW streams of both forms with the code widths a decoder reads:
// mostly literals and codes already made, some Clears, codes one past the
// newest entry, codes not made since the last Clear, and no EOI. What each
// decodes to (or that it fails) is fixed: odd streams decode as they always
// did.
struct LzwStream {
  bool oldForm;
  Bytes bytes;
};
// Follows the decoder's state along with the codes, so that every code is written with the width
// it will be read with, even where the code itself is wrong. `highest` is the last entry the width
// allows before it grows: 511 in the old form, and 510 in the current one, which widens one entry
// sooner. 1500 codes can't bring the table past entry 1757, so widths end at 11 bits.
LzwStream seededLzw(uint32_t seed, bool oldForm) {
  std::vector<std::pair<uint32_t, uint32_t>> codes;  // code, width
  uint32_t width = 9, next = 258, highest = oldForm ? 511 : 510, madeBefore = 258;
  bool afterClear = true;
  codes.emplace_back(256, 9);
  const auto random = [&](uint32_t n) {
    // A generator of its own keeps the streams the same on every library. The low 8 bits are
    // dropped, as they repeat after short periods in a generator of this kind. Any change here
    // changes the hashes that the test below expects.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 1500; ++i) {
    const uint32_t kind = random(1000);
    uint32_t code = random(256);
    // The order of these branches matters. About one code in eighty is a Clear; right after a
    // Clear most are literals; later nearly half refer to table entries, up to and including
    // `next`, the entry the decoder makes while reading that very code. The last two branches are
    // rare on purpose, since one bad code can end the whole strip.
    if (kind < 12)
      code = 256;
    else if (afterClear)
      code = kind < 20 ? 256 + random(30) : code;
    else if (kind < 450)
      code = 258 + random(next - 258 + 1);  // made already, or the one made now
    else if (kind < 453)
      code = madeBefore > next + 1 ? next + 1 + random(madeBefore - next - 1) : code;  // made before the last Clear
    else if (kind < 454)
      code = std::min<uint32_t>(next + 1 + random(50), (1u << width) - 1);
    codes.emplace_back(code, width);
    if (code == 256) {
      // Remembers how far the table ever got, because entries past `next` may still hold strings
      // from before this Clear.
      madeBefore = std::max(madeBefore, next);
      width = 9, next = 258, highest = oldForm ? 511 : 510, afterClear = true;
      continue;
    }
    // The first code after a Clear makes no entry, having no string before it, so `next` stays
    // where it is.
    if (afterClear) {
      afterClear = false;
      continue;
    }
    if (++next > highest && width < 12) {
      ++width;
      highest = oldForm ? (1u << width) - 1 : (1u << width) - 2;
    }
  }
  return {oldForm, packCodes(codes, oldForm)};
}

TEST_F(TiffTest, OddLzwStreamsDecodeAsTheyDid) {
  const struct {
    bool oldForm;
    uint32_t succeeded;
    uint64_t hash;
  } cases[] = {{false, 16, 0xf4852d72a73be0b8ull}, {true, 78, 0xf50ccf86fc164281ull}};
  for (const auto &c : cases) {
    uint32_t succeeded = 0;
    // One FNV-1a hash runs over the pixels of every stream that loads, so a single changed byte in
    // one of them shows. Streams that fail add nothing to it, which is why the number of successes
    // is checked as well.
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
      // Twenty rows a strip make two strips, both replaced by seeded streams; the image loads when
      // both of them decode.
      Tiff t = image(96, 40, 8, 1, 1, Bytes(96 * 40), 20);
      setCompression(t, 5);
      t.strips = {seededLzw(seed, c.oldForm).bytes, seededLzw(seed + 1000, c.oldForm).bytes};
      const Bitmap *bitmap = load(t.bytes());
      if (!bitmap) continue;
      ++succeeded;
      for (const uint8_t byte : bitmap->pixels) hash = (hash ^ byte) * 1099511628211ull;
    }
    EXPECT_EQ(succeeded, c.succeeded) << (c.oldForm ? "old form" : "current form");
    // Prints the new hash in the form the table above is written in.
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash << "ull";
  }
}

// ------------------------------------------------------------ LZW against a plain decoder

// A plain decoder of the filter's LZW rules, each string walked through its
// links: the strip into `buffer`, which keeps what the strip before left
// where a walk ends early; false where the filter fails the strip.
bool plainLzw(const Bytes &data, Bytes &buffer, size_t expected) {
  // Both forms start with Clear, 256 in 9 bits. Least significant bit first that gives a byte 00
  // and then a 1 in the lowest bit; most significant first it gives 80.
  const bool oldForm = data.size() >= 2 && data[0] == 0 && (data[1] & 1);
  const uint64_t bits = uint64_t{data.size()} * 8;
  uint64_t at = 0;
  const auto take = [&](uint32_t width, uint32_t &code) {
    // A code that the remaining bits can't fill isn't read at all, not even in part, and counts as
    // the end of the data.
    if (at + width > bits) return false;
    code = 0;
    for (uint32_t i = 0; i < width; ++i, ++at) {
      const uint32_t bit = (data[at >> 3] >> (oldForm ? at & 7 : 7 - (at & 7))) & 1;
      code = oldForm ? code | bit << i : code << 1 | bit;
    }
    return true;
  };
  struct Entry {
    int32_t link = 0;
    uint32_t length = 0;
    uint8_t first = 0, last = 0;
  };
  // Entries not made yet keep length 0, which marks a code as bad below. A Clear doesn't wipe the
  // table, so codes from before it can still be followed.
  std::vector<Entry> table(5119);
  // Literals have the link -1, which ends the walk through a string.
  for (uint32_t i = 0; i < 256; ++i) table[i] = {-1, 1, uint8_t(i), uint8_t(i)};
  uint32_t width = 9, next = 258;
  int32_t previous = -1;
  size_t written = 0;
  while (written < expected) {
    uint32_t code = 0;
    // The end of the data and EOI both just stop the loop; whether the strip counts as decoded
    // depends on how much was written by then.
    if (!take(width, code) || code == 257) break;
    if (code == 256) {
      width = 9;
      next = 258;
      // The code after a Clear is read at 9 bits and written as one byte without a look at the
      // table, even when it is 256 or more. It makes no entry but becomes the string the next one
      // builds on.
      if (!take(9, code) || code == 257) break;
      buffer[written++] = uint8_t(code);
      previous = int32_t(code);
      continue;
    }
    // Fails on a strip that doesn't start with a Clear, where there is no string to extend, and on
    // one that goes on without a Clear until the table is full.
    if (next >= table.size() || previous < 0) return false;
    // A copy, because the entry being made can be the same one: if 258 is the first code after a
    // Clear, `previous` and `next` are both 258, and the new entry then links to itself.
    const Entry before = table[size_t(previous)];
    // The new string is the previous one plus the first byte of the current one. When the code is
    // the entry being made, its first byte is that of the previous string, so the entry has to be
    // complete before the code is looked up below.
    table[next] = {previous, before.length + 1, before.first, code < next ? table[code].first : before.first};
    // With `next` at 512 the old form goes to 10 bits, the current form already at 511; from 12
    // bits on the width stays.
    if (++next > (oldForm ? (1u << width) - 1 : (1u << width) - 2)) width = std::min(width + 1, 12u);
    int32_t link = int32_t(code);
    const size_t length = table[code].length;
    if (!length) return false;
    // Walks from the string's last byte back to its first and drops what would land past the
    // strip. If the links run out before the length does, the front of the string isn't written
    // and the buffer keeps its older bytes there.
    for (size_t i = length; i-- > 0 && link >= 0; link = table[size_t(link)].link)
      if (written + i < expected) buffer[written + i] = table[size_t(link)].last;
    if (link >= 0 && !oldForm) return false;  // a loop in the table
    written = std::min(expected, written + length);
    previous = int32_t(code);
  }
  return written == expected;
}

// The codes a coder of these rules writes for `bytes`: a Clear, the codes,
// a Clear again once the table reaches `clearAt` entries (never with 0),
// and EOI.
std::vector<uint32_t> lzwEncode(const Bytes &bytes, uint32_t clearAt) {
  // `string` is the code of the longest known string matched so far, -1 before the first byte.
  // Empty input gives just Clear and EOI.
  std::vector<uint32_t> codes{256};
  std::map<std::pair<uint32_t, uint8_t>, uint32_t> known;
  uint32_t next = 258;
  int32_t string = -1;
  for (const uint8_t byte : bytes) {
    if (string < 0) {
      string = byte;
      continue;
    }
    if (const auto found = known.find({uint32_t(string), byte}); found != known.end()) {
      string = int32_t(found->second);
      continue;
    }
    codes.push_back(uint32_t(string));
    // Codes stop at 4095, the most 12 bits hold; with `clearAt` 0 the coder goes on using the full
    // table.
    if (next < 4096) known[{uint32_t(string), byte}] = next++;
    // The string in progress is written before the Clear, and the byte that didn't fit it starts
    // the next one, so no string reaches across a Clear.
    if (clearAt && next >= clearAt) {
      codes.push_back(256);
      known.clear();
      next = 258;
    }
    string = byte;
  }
  if (string >= 0) codes.push_back(uint32_t(string));
  codes.push_back(257);
  return codes;
}

// The entry the decoder makes with each code (0 for a code that makes
// none), and the width it reads each code with.
struct CodeSteps {
  std::vector<uint32_t> makes, widths;
};
// Replays the decoder's counting without decoding. The current form widens one entry early, hence
// the 1 added to `next`: with `next` at 511 it reads 10 bits, while the old form still reads 9. A
// Clear, an EOI and the first code after a Clear make no entry and are marked 0.
CodeSteps lzwSteps(const std::vector<uint32_t> &codes, bool oldForm) {
  CodeSteps steps;
  uint32_t next = 258;
  bool first = true;
  for (const uint32_t code : codes) {
    const uint32_t n = next + (oldForm ? 0 : 1);
    steps.widths.push_back(first ? 9 : n < 512 ? 9 : n < 1024 ? 10 : n < 2048 ? 11 : 12);
    steps.makes.push_back(code == 256 || code == 257 || first ? 0 : next);
    if (code == 256)
      next = 258, first = true;
    else if (first)
      first = false;
    else
      ++next;
  }
  return steps;
}

// The codes at the widths the decoder reads them with.
Bytes packLzw(const std::vector<uint32_t> &codes, bool oldForm) {
  const CodeSteps steps = lzwSteps(codes, oldForm);
  std::vector<std::pair<uint32_t, uint32_t>> sized;
  // Each code is cut to its width, so that a damaged one can't spill bits into its neighbours.
  for (size_t i = 0; i < codes.size(); ++i)
    sized.emplace_back(codes[i] & ((1u << steps.widths[i]) - 1), steps.widths[i]);
  return packCodes(sized, oldForm);
}

// Strips of 128 by 64 grey pixels, coded from pictures of several kinds and
// then damaged in several ways, decoded by the filter (each strip in turn,
// and ahead on a worker) and by the plain decoder: the same answer, and
// the same pixels where both decode.
TEST_F(TiffTest, LzwStripsDecodeAsThePlainDecoder) {
  enum class Picture { Noise, FewBytes, Runs, Gradient };
  enum class Damage { None, NoEoi, CutShort, EarlyEoi, PastTheTable, BeforeTheClear, EntryAfterClear, NoClearFirst };
  enum class Answer { Loads, Fails };
  // `clearAt` goes to lzwEncode(). The two answers differ where the forms treat stale entries
  // differently: a string that still has links left after its full length fails a strip in the
  // current form and is accepted in the old.
  const struct {
    const char *what;
    Picture picture;
    uint32_t clearAt;
    Damage damage;
    Answer current, old;  // each form's
  } cases[] = {
      {"noise, all four widths, a Clear when the table is full", Picture::Noise, 4094, Damage::None, Answer::Loads,
       Answer::Loads},
      {"noise without Clears: the table outgrows its entries", Picture::Noise, 0, Damage::None, Answer::Fails,
       Answer::Fails},
      {"three bytes at random: codes of the entry being made", Picture::FewBytes, 4094, Damage::None, Answer::Loads,
       Answer::Loads},
      {"runs: long strings", Picture::Runs, 4094, Damage::None, Answer::Loads, Answer::Loads},
      {"a gradient with a Clear every 700 entries", Picture::Gradient, 700, Damage::None, Answer::Loads, Answer::Loads},
      {"noise without EOI", Picture::Noise, 4094, Damage::NoEoi, Answer::Loads, Answer::Loads},
      {"runs without EOI", Picture::Runs, 4094, Damage::NoEoi, Answer::Loads, Answer::Loads},
      {"noise cut short", Picture::Noise, 4094, Damage::CutShort, Answer::Fails, Answer::Fails},
      {"three bytes cut short", Picture::FewBytes, 4094, Damage::CutShort, Answer::Fails, Answer::Fails},
      {"runs with an early EOI", Picture::Runs, 4094, Damage::EarlyEoi, Answer::Fails, Answer::Fails},
      {"noise with a code past every entry made", Picture::Noise, 4094, Damage::PastTheTable, Answer::Fails,
       Answer::Fails},
      {"three bytes with codes from before a Clear", Picture::FewBytes, 700, Damage::BeforeTheClear, Answer::Fails,
       Answer::Loads},
      {"noise with codes from before a Clear", Picture::Noise, 700, Damage::BeforeTheClear, Answer::Loads,
       Answer::Loads},
      {"runs with an entry first after a Clear", Picture::Runs, 300, Damage::EntryAfterClear, Answer::Fails,
       Answer::Loads},
      {"noise with no Clear first", Picture::Noise, 4094, Damage::NoClearFirst, Answer::Fails, Answer::Fails},
  };
  constexpr uint32_t kWidth = 128, kRows = 64;
  constexpr size_t kStrip = size_t{kWidth} * kRows;
  // Draws one number for each step even where the picture has no use for it. Runs are 1 to 300
  // bytes of one value, cut off at the end of the strip.
  const auto picture = [&](Picture kind, std::mt19937 &random) {
    Bytes bytes(kStrip);
    for (size_t i = 0; i < kStrip;) {
      const uint32_t r = random();
      switch (kind) {
        case Picture::Noise: bytes[i++] = uint8_t(r); break;
        case Picture::FewBytes: bytes[i++] = uint8_t(0x40 + r % 3); break;
        case Picture::Runs:
          for (uint32_t n = 1 + (r >> 8) % 300; n-- && i < kStrip;) bytes[i++] = uint8_t(r);
          break;
        case Picture::Gradient: bytes[i] = uint8_t(i / 37 + (i % kWidth) / 9), ++i; break;
      }
    }
    return bytes;
  };
  // Works on its own copy of the codes. `steps` describes them before the damage, so the entry
  // numbers and widths used below are those of the sound stream.
  const auto damage = [](std::vector<uint32_t> codes, Damage kind, bool oldForm, std::mt19937 &random) {
    const CodeSteps steps = lzwSteps(codes, oldForm);
    // An index from 2 to the last but one, which spares the leading Clear, the literal after it
    // and the EOI at the end.
    const auto somewhere = [&] { return 2 + random() % (codes.size() - 3); };
    std::vector<size_t> clears;  // the Clears past the first
    for (size_t i = 1; i + 1 < codes.size(); ++i)
      if (codes[i] == 256) clears.push_back(i);
    switch (kind) {
      case Damage::None:
      case Damage::CutShort: break;
      case Damage::NoEoi: codes.pop_back(); break;
      case Damage::EarlyEoi: codes[somewhere()] = 257; break;
      case Damage::NoClearFirst: codes.erase(codes.begin()); break;
      case Damage::PastTheTable:
        // Before the strip's second Clear, where no entry past the one being
        // made was made yet.
        for (size_t tries = 0; tries < 100; ++tries) {
          const size_t at = somewhere();
          if (!clears.empty() && at > clears.front()) continue;
          // There must be at least one code above the entry being made that its width can express.
          // With entry 300 and 9 bits the choice below is 301 + r % 211, so 301 to 511.
          if (steps.makes[at] && steps.makes[at] + 1 < (1u << steps.widths[at])) {
            codes[at] = steps.makes[at] + 1 + random() % ((1u << steps.widths[at]) - steps.makes[at] - 1);
            break;
          }
        }
        break;
      case Damage::BeforeTheClear:
        for (size_t clear : clears) {
          // A few codes after the Clear, one of an entry made before it.
          const size_t at = clear + 2 + random() % 20;
          if (at >= codes.size() || !steps.makes[at]) continue;
          const uint32_t highest = std::min(steps.makes[clear - 1] - 1, (1u << steps.widths[at]) - 1);
          if (steps.makes[at] < highest) codes[at] = steps.makes[at] + 1 + random() % (highest - steps.makes[at]);
        }
        break;
      case Damage::EntryAfterClear:
        // Replaces the literal that should follow a Clear with another Clear or with an entry from
        // 258 to 297.
        for (size_t clear : clears) codes[clear + 1] = random() % 2 ? 256 : 258 + random() % 40;
        break;
    }
    return codes;
  };
  for (const auto &c : cases) {
    for (const bool oldForm : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (oldForm ? ", old form" : ", current form"));
      // The seed comes from the case's own numbers and the form, so a case gives the same strips
      // on every run and doesn't depend on the cases before it.
      std::mt19937 random(static_cast<uint32_t>(c.clearAt * 31 + static_cast<uint32_t>(c.damage) * 7 +
                                                static_cast<uint32_t>(c.picture) + (oldForm ? 1000 : 0)));
      uint32_t loaded = 0, failed = 0;
      for (uint32_t seed = 0; seed < 6; ++seed) {
        Tiff t = image(kWidth, 2 * kRows, 8, 1, 1, Bytes(2 * kStrip), kRows);
        setCompression(t, 5);
        // One buffer serves both strips and isn't cleared between them, since a string that breaks
        // off early leaves bytes of the strip before in view, and the filter's pixels must show
        // the same ones.
        Bytes buffer(kStrip + kWidth, 0), pixels;
        bool plain = true;
        t.strips.clear();
        for (int strip = 0; strip < 2; ++strip) {
          const Bytes source = picture(c.picture, random);
          Bytes bytes = packLzw(damage(lzwEncode(source, c.clearAt), c.damage, oldForm, random), oldForm);
          // Keeps 50 to 94 percent of the strip.
          if (c.damage == Damage::CutShort) bytes.resize(bytes.size() * (50 + random() % 45) / 100);
          t.strips.push_back(bytes);
          // Once a strip has failed the next isn't decoded; the pixels gathered are then of no
          // use, as the filter must refuse the image too.
          plain = plain && plainLzw(bytes, buffer, kStrip);
          pixels.insert(pixels.end(), buffer.begin(), buffer.begin() + static_cast<long>(kStrip));
          // Checks the plain decoder itself against the source, so that the two decoders can't
          // agree on a wrong result for sound strips.
          if (c.damage == Damage::None && plain) {
            EXPECT_TRUE(std::equal(source.begin(), source.end(), buffer.begin())) << "the plain decoder";
          }
        }
        (plain ? loaded : failed)++;
        const Bytes file = t.bytes();
        for (const uintptr_t workers : {0u, 1u}) {
          const Bitmap *bitmap = load(file, 0, workers);
          ASSERT_EQ(bitmap != nullptr, plain) << "seed " << seed << ", " << workers << " workers";
          if (bitmap) {
            ASSERT_EQ(bitmap->pixels, pixels) << "seed " << seed << ", " << workers << " workers";
          }
        }
      }
      const Answer answer = oldForm ? c.old : c.current;
      // All six seeds have to go the way the table says; a case with mixed results fails.
      EXPECT_EQ(loaded, answer == Answer::Fails ? 0u : 6u);
    }
  }
}

// Damaged files: each answers 0 without reading past a buffer, and a bitmap
// made before the damage showed is freed.
TEST_F(TiffTest, DamagedFilesFailCleanly) {
  const Bytes grey = ramp(12, 20);
  const auto lzw = [&](const Bytes &strip) {
    Tiff t = image(4, 3, 8, 1, 1, {});
    setCompression(t, 5);
    t.strips = {strip};
    return t.bytes();
  };
  std::vector<std::pair<const char *, Bytes>> cases;
  {
    Bytes eps(32, 0);
    // Little-endian 0x7F0000FF, far past the 32 bytes of this file.
    eps[0] = 0xC5, eps[1] = 0xD0, eps[20] = 0xFF, eps[23] = 0x7F;
    cases.emplace_back("DOS EPS offset past the end", eps);
    // The 128-byte header leaves two bytes for the TIFF, too few for its own header.
    Bytes mac(130, 0);
    std::memcpy(mac.data() + 65, "TIFF", 4);
    cases.emplace_back("MacBinary header past the end", mac);
  }
  {
    Bytes b = image(4, 3, 8, 1, 1, grey).bytes();
    // Bytes 8 and 9 are the entry count, since bytes() puts the directory right after the header.
    b[8] = b[9] = 0;
    cases.emplace_back("a directory of 0 entries", b);
    b[8] = b[9] = 0xFF;
    cases.emplace_back("a directory of 65,535 entries", b);
    Bytes d = image(4, 3, 8, 1, 1, grey).bytes();
    // The low byte of the directory's offset becomes 240, while the file has 122 + 12 = 134 bytes.
    d[7] = 0xF0;
    cases.emplace_back("a directory past the end", d);
  }
  {
    Tiff t = image(4, 3, 8, 1, 1, grey);
    // No data but a count of 2^30 SHORTs: two gigabytes that the file doesn't have.
    t.fields.push_back({320, 3, {}, {}, 0x40000000u});
    cases.emplace_back("values past the end", t.bytes());
    Tiff m = image(4, 3, 8, 1, 1, grey);
    m.find(262)->values = {3};
    // 8 bits need 3 x 256 = 768 values, and 700 are given.
    m.fields.push_back({320, 3, std::vector<uint32_t>(700, 0)});
    cases.emplace_back("a colour map shorter than 3 x 2^bits", m.bytes());
    Tiff s = image(4, 3, 8, 1, 1, grey, 1);
    s.autoOffsets = false;
    // The offsets are set by hand so that the number of entries can be wrong: three offsets here
    // with two byte counts, and below two of each for three rows of one strip each.
    s.find(273)->values = {300, 304, 308};
    s.find(279)->values = {4, 4};
    cases.emplace_back("fewer byte counts than offsets", s.bytes());
    Tiff o = image(4, 3, 8, 1, 1, grey, 1);
    o.autoOffsets = false;
    o.find(273)->values = {300, 304};
    o.find(279)->values = {4, 4};
    cases.emplace_back("fewer strips than the rows need", o.bytes());
    Tiff p = image(4, 3, 8, 1, 1, grey);
    p.autoOffsets = false;
    p.find(273)->values = {0x7FFFFFF0};
    p.find(279)->values = {12};
    cases.emplace_back("a strip past the end", p.bytes());
  }
  // Only one literal has come since the Clear, so the table is at 258 and code 400 has no entry.
  cases.emplace_back("LZW: a code not yet in the table", lzw(lzwCodes({256, 1, 400, 257}, false)));
  cases.emplace_back("LZW: no Clear first", lzw(lzwCodes({1, 2, 3, 257}, false)));
  cases.emplace_back("LZW: too short", lzw(lzwCodes({256, 1, 2, 257}, false)));
  cases.emplace_back("LZW, old form: a code not yet in the table", lzw(lzwCodes({256, 1, 400, 257}, true)));
  {
    Tiff t = image(8, 2, 1, 1, 0, {});
    setCompression(t, 2);
    t.strips = {{0x00, 0x00, 0x00}};
    cases.emplace_back("CCITT: a code of no colour", t.bytes());
  }
  for (const auto &[name, bytes] : cases) {
    EXPECT_EQ(load(bytes), nullptr) << name;
    EXPECT_EQ(host.live(), 0u) << name;
  }
  EXPECT_GE(host.frees, 4);  // the LZW and CCITT strips failed after the bitmap was made

  // Runs past the strip are dropped; a byte count past the end is cut.
  Tiff runs = image(4, 3, 8, 1, 1, {});
  setCompression(runs, 32773);
  // 0x81 asks for 128 copies of 9, of which the strip's twelve pixels take the first twelve. The
  // rest of that run and all later ones must be dropped, or an 8 or a 1 would show up in the
  // result.
  runs.strips = {{0x81, 9, 0x81, 8, 127, 1}};
  Bitmap *bitmap = load(runs.bytes());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->pixels, Bytes(12, 9));
  Tiff cut = image(4, 3, 8, 1, 1, grey);
  cut.autoOffsets = false;
  Bytes bytes = cut.bytes();
  bytes.resize(bytes.size() - 2);
  cut.find(279)->values = {0x7FFFFFFF};
  ASSERT_NE(load(bytes), nullptr);
}

// ------------------------------------------------------------ writing

Bitmap bitmapOf(uint16_t model, uint16_t width, uint16_t height, uint16_t depth, bool alpha = false) {
  Bitmap b;
  b.model = model;
  b.width = width;
  b.height = height;
  b.depth = depth;
  b.alpha = alpha;
  // The size comes from the model, alpha, width and height, so those have to be set before this.
  b.allocate();
  for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = uint8_t((i * 37 / 5) ^ (i >> 7));
  if (model == TVD_BITMAP_BW)
    for (auto &v : b.pixels) v &= 1;
  // Indexes are held below 2^depth and the palette has three bytes for each possible one, 48 at
  // depth 4, so no index points outside it.
  if (model == TVD_BITMAP_PALETTE) {
    for (auto &v : b.pixels) v &= uint8_t((1u << depth) - 1);
    b.palette = ramp(3u << depth, 7);
  }
  return b;
}

// The directory of a written file: tag to {type, count, field or data}.
struct Directory {
  bool big = true;
  std::map<uint16_t, std::tuple<uint16_t, uint32_t, Bytes>> entries;
  // Value `i` of a tag, read in the file's byte order: two bytes for SHORT and four for any other
  // type. A tag the file lacks makes at() throw, which fails the test.
  uint32_t value(uint16_t tag, uint32_t i = 0) const {
    const auto &[type, count, data] = entries.at(tag);
    const uint8_t *p = data.data() + i * typeBytes(type);
    if (type == 3) return big ? uint32_t(p[0] << 8 | p[1]) : uint32_t(p[1] << 8 | p[0]);
    return big ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
               : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
  }
  uint32_t count(uint16_t tag) const { return std::get<1>(entries.at(tag)); }
};
Directory directoryOf(const Bytes &file) {
  Directory d;
  d.big = file[0] == 'M';
  const auto g16 = [&](size_t at) {
    return d.big ? uint32_t(file[at] << 8 | file[at + 1]) : uint32_t(file[at + 1] << 8 | file[at]);
  };
  const auto g32 = [&](size_t at) { return d.big ? g16(at) << 16 | g16(at + 2) : g16(at + 2) << 16 | g16(at); };
  const uint32_t n = g16(g32(4));
  for (uint32_t i = 0; i < n; ++i) {
    // Entries of 12 bytes follow the 2-byte count: tag, type, count, and then the field at byte 8.
    const size_t at = g32(4) + 2 + 12 * i;
    const uint16_t type = uint16_t(g16(at + 2));
    const uint32_t count = g32(at + 4), size = typeBytes(type) * count;
    // The same rule as in Tiff::bytes(): up to four bytes lie in the entry, more at the offset it
    // holds.
    const size_t from = size <= 4 ? at + 8 : g32(at + 8);
    // At least four bytes are kept, because value() reads four for every type but SHORT.
    d.entries[uint16_t(g16(at))] = {type, count,
                                    Bytes(file.begin() + long(from), file.begin() + long(from + std::max(size, 4u)))};
  }
  return d;
}

TEST_F(TiffTest, WrittenBitmapsComeBackAsTheyWere) {
  // Without a COMPRESSION word the file is expected to be LZW (5). HDIFF gives predictor 2 for
  // RGB, CMYK and grey, but 1 for palette bitmaps, whose indexes are written as they are.
  const struct {
    Bitmap bitmap;
    std::vector<const char *> words;
    uint16_t compression, predictor;
  } cases[] = {
      {bitmapOf(TVD_BITMAP_RGB, 33, 17, 24), {"COMPRESSION", "NONE"}, 1, 1},
      {bitmapOf(TVD_BITMAP_RGB, 33, 17, 24), {"COMPRESSION", "packbits", "BYTEORDER", "INTEL"}, 32773, 1},
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {"COMPRESSION", "LZW", "HDIFF"}, 5, 2},
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {}, 5, 1},
      {bitmapOf(TVD_BITMAP_CMYK, 40, 9, 32), {"HDIFF"}, 5, 2},
      {bitmapOf(TVD_BITMAP_GREY, 97, 41, 8, true), {"BYTEORDER", "INTEL", "HDIFF"}, 5, 2},
      {bitmapOf(TVD_BITMAP_PALETTE, 31, 7, 4), {"HDIFF"}, 5, 1},
      {bitmapOf(TVD_BITMAP_PALETTE, 31, 7, 8), {"COMPRESSION", "PACKBITS"}, 32773, 1},
      {bitmapOf(TVD_BITMAP_BW, 70, 5, 1), {"COMPRESSION", "NONE"}, 1, 1},
      {bitmapOf(TVD_BITMAP_GREY, 2000, 300, 8), {}, 5, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.bitmap.model << " " << c.bitmap.width << " x " << c.bitmap.height);
    Bitmap source = c.bitmap;
    uintptr_t answer = 0;
    const Bytes file = save(source, c.words, &answer);
    ASSERT_EQ(answer, 1u);
    const Directory d = directoryOf(file);
    EXPECT_EQ(d.value(259), c.compression);
    EXPECT_EQ(d.value(317), c.predictor);
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->model, source.model);
    EXPECT_EQ(back->alpha, source.alpha);
    EXPECT_EQ(back->pixels, source.pixels);
    EXPECT_EQ(back->palette.size(), source.model == TVD_BITMAP_PALETTE ? 3u << source.depth : 0u);
    // The word form writes the same file but for alpha.
    if (!source.alpha) {
      // Without the byte-row functions the filter reads the same bitmap as words, and the file
      // must not differ by a byte. Bitmaps with alpha are left out, because words don't carry it.
      host.missing = {89, 90};
      const Bytes words = save(source, c.words, &answer);
      EXPECT_EQ(words, file);
      host.missing.clear();
    }
  }
}

// Strips decoded ahead on workers give the bitmap decoding each strip in
// turn gives, whatever the layout, compression, model or row form.
TEST_F(TiffTest, StripsDecodedAheadGiveTheRowsDecodedInTurn) {
  const struct {
    Bitmap bitmap;
    std::vector<const char *> words;
    bool wordRows;  // the host takes rows as words
  } cases[] = {
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {"COMPRESSION", "NONE"}, false},
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {"COMPRESSION", "PACKBITS"}, false},
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {"COMPRESSION", "LZW"}, false},
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {"COMPRESSION", "LZW", "HDIFF"}, false},
      {bitmapOf(TVD_BITMAP_RGB, 300, 90, 24), {"COMPRESSION", "LZW", "HDIFF"}, true},
      {bitmapOf(TVD_BITMAP_CMYK, 200, 121, 32), {"HDIFF", "BYTEORDER", "INTEL"}, false},
      {bitmapOf(TVD_BITMAP_GREY, 397, 101, 8, true), {"HDIFF"}, false},
      {bitmapOf(TVD_BITMAP_GREY, 2000, 300, 8), {}, false},
      {bitmapOf(TVD_BITMAP_GREY, 2000, 300, 8), {"COMPRESSION", "PACKBITS"}, true},
      {bitmapOf(TVD_BITMAP_PALETTE, 1000, 300, 4), {"HDIFF"}, false},
      {bitmapOf(TVD_BITMAP_PALETTE, 800, 200, 8), {"COMPRESSION", "PACKBITS"}, false},
      {bitmapOf(TVD_BITMAP_BW, 2000, 400, 1), {"COMPRESSION", "NONE"}, false},
      {bitmapOf(TVD_BITMAP_BW, 2000, 400, 1), {"COMPRESSION", "LZW"}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.bitmap.model << " " << c.bitmap.width << " x " << c.bitmap.height
                                    << (c.wordRows ? ", rows as words" : ""));
    Bitmap source = c.bitmap;
    uintptr_t answer = 0;
    const Bytes file = save(source, c.words, &answer);
    ASSERT_EQ(answer, 1u);
    // With only a few strips the workers would have next to nothing to do and the comparison would
    // prove little.
    ASSERT_GT(directoryOf(file).count(273), 4u) << "the case needs strips to decode ahead";
    if (c.wordRows) host.missing = {89, 90};
    // Zero workers gives the reference; the loads below are measured against it.
    const Bitmap *inTurn = load(file, 0, 0);
    ASSERT_NE(inTurn, nullptr);
    if (!c.wordRows) {
      EXPECT_EQ(inTurn->pixels, source.pixels);
    }
    for (const uintptr_t workers : {1u, 2u, 5u}) {
      const Bitmap *ahead = load(file, 0, workers);
      ASSERT_NE(ahead, nullptr) << workers << " workers";
      EXPECT_EQ(ahead->pixels, inTurn->pixels) << workers << " workers";
      EXPECT_EQ(ahead->palette, inTurn->palette) << workers << " workers";
    }
    host.missing.clear();
  }
}

// Strips a worker cannot decode whole are decoded again in turn: short
// strips that keep bytes of the strip before them, damaged LZW (links
// from before a Clear, bad codes, missing data) in the middle of an image,
// and a file cut short. The bitmap, or the failure and the freed bitmap,
// are the same as decoding each strip in turn.
TEST_F(TiffTest, StripsDecodedAheadFailAndFallBackAsInTurn) {
  // Loads a file in turn and then with 1 and 3 workers, and compares success, pixels, alerts and
  // the number of live bitmaps. It answers whether the file loads, which the callers check for
  // themselves, since two equal failures would also count as the same.
  const auto same = [&](const Bytes &file, const char *what) {
    SCOPED_TRACE(what);
    alerts.clear();
    const Bitmap *inTurn = load(file, 0, 0);
    const std::vector<std::string> inTurnAlerts = alerts;
    const Bytes inTurnPixels = inTurn ? Bytes(inTurn->pixels.begin(), inTurn->pixels.end()) : Bytes{};
    for (const uintptr_t workers : {1u, 3u}) {
      alerts.clear();
      // Bitmaps from earlier loads are still alive in the host, so what counts is the change: one
      // more after a success, none after a failure.
      const size_t live = host.live();
      const Bitmap *ahead = load(file, 0, workers);
      EXPECT_EQ(ahead != nullptr, inTurn != nullptr) << workers << " workers";
      if (ahead && inTurn) {
        EXPECT_EQ(ahead->pixels, inTurnPixels) << workers << " workers";
      }
      EXPECT_EQ(host.live(), live + (ahead ? 1 : 0)) << "a failed load leaves no bitmap";
      EXPECT_EQ(alerts, inTurnAlerts);
    }
    return inTurn != nullptr;
  };
  const Bytes pixels = ramp(64 * 30, 7);
  for (const uint16_t compression : {uint16_t{1}, uint16_t{32773}}) {
    // Thirty rows at three a strip: ten strips of 192 bytes.
    Tiff t = image(64, 30, 8, 1, 1, pixels, 3);
    setCompression(t, compression);
    // PackBits: a run of 128 and one of 64 make a strip's 192 bytes.
    if (compression == 32773)
      for (Bytes &strip : t.strips) strip = {0x81, strip[0], 0xC1, strip[100]};
    // Half of strip 4 is left, and one byte of strip 7, which for PackBits is a count without its
    // data. The image must load all the same, with the missing part filled as decoding in turn
    // fills it.
    t.strips[4].resize(t.strips[4].size() / 2);
    t.strips[7].resize(1);
    EXPECT_TRUE(same(t.bytes(), compression == 1 ? "short uncompressed strips" : "short PackBits strips"));
  }
  for (const bool oldForm : {false, true}) {
    // Sound strips of literals, a Clear every 160 so that no code grows,
    // around two seeded ones.
    std::vector<uint32_t> sound;
    // 480 pixels are one strip, five rows of 96. With a Clear before every 160 literals the table
    // stays near entry 417, well under the 510 where codes would grow past 9 bits.
    for (size_t i = 0; i < 480; ++i) {
      if (i % 160 == 0) sound.push_back(256);
      sound.push_back(pixels[i]);
    }
    sound.push_back(257);
    int loaded = 0, failed = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      // Eight strips, of which 2 and 5 are the seeded ones, so sound strips come before, between
      // and after the odd ones.
      Tiff t = image(96, 40, 8, 1, 1, Bytes(96 * 40), 5);
      setCompression(t, 5);
      for (uint32_t i = 0; i < 8; ++i)
        t.strips[i] = i == 2 || i == 5 ? seededLzw(seed + 1000 * i, oldForm).bytes : lzwCodes(sound, oldForm);
      (same(t.bytes(), oldForm ? "seeded old-form LZW" : "seeded LZW") ? loaded : failed)++;
    }
    // The seeds have to bring both outcomes, or one of the two paths would go untested.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
  }
  {
    Bitmap source = bitmapOf(TVD_BITMAP_RGB, 300, 90, 24);
    const Bytes file = save(source, {"COMPRESSION", "LZW", "HDIFF"});
    // The first strip's offset tells where the strips' bytes begin, and the cut is made halfway
    // between there and the end of the file.
    const Directory d = directoryOf(file);
    // Cut in the middle of the strips' bytes: the byte counts run past the
    // end and are cut to it, and the strip that loses its end fails.
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(d.value(273) + file.size()) / 2);
    EXPECT_FALSE(same(cut, "a file cut in the middle of its strips"));
  }
}

TEST_F(TiffTest, TheWritersLayout) {
  // A row is 3000 bytes, so the expected 5 rows a strip make 15000 bytes, and 1000 rows make 200
  // strips, the last of them full.
  Bitmap big = bitmapOf(TVD_BITMAP_RGB, 1000, 1000, 24);
  Directory d = directoryOf(save(big, {"COMPRESSION", "NONE"}));
  EXPECT_EQ(d.value(278), 5u);
  EXPECT_EQ(d.count(273), 200u);
  EXPECT_EQ(d.count(279), 200u);
  EXPECT_EQ(d.value(279, 199), 15000u);

  Bitmap greyAlpha = bitmapOf(TVD_BITMAP_GREY, 10, 1, 8, true);
  const Bytes file = save(greyAlpha);
  d = directoryOf(file);
  EXPECT_EQ(d.value(277), 2u);
  EXPECT_EQ(d.count(258), 2u);
  EXPECT_EQ(d.value(258, 0), 8u);
  EXPECT_EQ(d.value(258, 1), 8u);
  EXPECT_EQ(d.value(338), 2u);
  EXPECT_EQ(d.count(273), 1u);  // a single strip: offset and count in their fields
  // The strip ends the file, so its offset plus its byte count is the file's size.
  EXPECT_EQ(d.value(273), file.size() - d.value(279));

  // At byte 5000: the bytes before stay, offsets count from 5000.
  uintptr_t answer = 0;
  Bitmap small = bitmapOf(TVD_BITMAP_GREY, 8, 8, 8);
  const Bytes placed = save(small, {}, &answer, nullptr, 5000);
  ASSERT_EQ(answer, 1u);
  EXPECT_EQ(Bytes(placed.begin(), placed.begin() + 5000), Bytes(5000, 0xAB));
  const Bytes tiff(placed.begin() + 5000, placed.end());
  // The low byte of the big-endian directory offset: still 8, so it counts from the start of the
  // TIFF and not from the start of the file.
  EXPECT_EQ(tiff[7], 8);
  Bitmap *back = load(placed, 5000);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pixels, small.pixels);

  // The options record, then the words: {none, hdiff, little-endian} with
  // COMPRESSION LZW HDIFF gives LZW, predictor 2, little-endian; the record
  // is the writer's to free.
  auto *options = static_cast<talvenor::tiff::Options *>(TV_MAlloc(app, sizeof(talvenor::tiff::Options)));
  *options = {1, 1, 2};
  Bitmap rgb = bitmapOf(TVD_BITMAP_RGB, 8, 8, 24);
  // The writer adds the words of the options it used to this command, as a script would have to
  // give them to repeat the save.
  MacroCmd *command = TV_BeginCmd(app, "ExportGraphic");
  d = directoryOf(save(rgb, {"COMPRESSION", "LZW", "HDIFF"}, &answer, command, 0, options));
  // No BYTEORDER word is given, so the order comes from the options record: the file is
  // big-endian, and the recorded words name MOTOROLA accordingly.
  EXPECT_TRUE(d.big);
  EXPECT_EQ(d.value(259), 5u);
  EXPECT_EQ(d.value(317), 2u);
  std::vector<std::string> recorded;
  for (void *node = TV_FirstNode(command->words); node; node = TV_NextNode(node))
    recorded.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  // The names were copied into strings before this, so the comparison below doesn't touch the
  // freed command.
  TV_FreeCmd(command);
  EXPECT_EQ(recorded,
            (std::vector<std::string>{"ExportGraphic", "BYTEORDER", "MOTOROLA", "COMPRESSION", "LZW", "HDIFF"}));
}

TEST_F(TiffTest, AFailedWriteFailsTheSave) {
  Bitmap bitmap = bitmapOf(TVD_BITMAP_RGB, 200, 100, 24);
  for (const char *compression : {"NONE", "PACKBITS", "LZW"}) {
    // The pixels alone are 60000 bytes. The small sizes run out at different points of the file,
    // none of which may be answered as a success; 200000 is enough for all three compressions and
    // shows that the failures come from the lack of room.
    for (const uint32_t room : {0u, 100u, 300u, 20000u, 200000u}) {
      // One byte more than the capacity, so that data() is a real pointer even with no room at
      // all.
      std::vector<uint8_t> block(room + 1);
      FileHandle *file = TV_OpenMemoryFile(app, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, room, TAG_END);
      ASSERT_NE(file, nullptr);
      std::vector<const char *> words = {"ExportGraphic", "COMPRESSION", compression};
      const std::vector<ModuleFunction> table = host.table();
      const uintptr_t answer =
          TV_DoModule(modules, MODCMD_Save, MODSUB_FILTER_BITMAP, &bitmap, MODINFO_Name, "TIFF", MODTAG_File, file,
                      MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, talvenor::tiff::kTagArgumentCount,
                      words.size(), talvenor::tiff::kTagArguments, words.data(), TAG_END);
      TV_CloseFile(file);
      EXPECT_EQ(answer, room == 200000u ? 1u : 0u) << compression << " in " << room << " bytes";
    }
  }
}

// A bitmap that makes the LZW coder work: smooth bands, a noisy band that
// fills the table to 12-bit codes and Clear, and long runs.
Bitmap mixedBitmap(uint16_t model, uint16_t width, uint16_t height, uint16_t depth, bool alpha = false) {
  Bitmap b = bitmapOf(model, width, height, depth, alpha);
  uint32_t seed = 12345;
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Of every 16 rows, 0 to 4 are noise, 5 to 8 hold one value a row, and 9 to 15 keep the
    // pattern bitmapOf() gave them.
    const size_t row = i / (size_t{width} * b.bytesPerPixel());
    if (row % 16 < 5)
      b.pixels[i] = uint8_t(seed >> 16);
    else if (row % 16 < 9)
      b.pixels[i] = uint8_t(row * 3);
  }
  // The noise and the bands wrote over the values bitmapOf() had limited, so they are limited
  // again to what the depth can store.
  if (model == TVD_BITMAP_BW)
    for (auto &v : b.pixels) v &= 1;
  if (model == TVD_BITMAP_PALETTE)
    for (auto &v : b.pixels) v &= uint8_t((1u << depth) - 1);
  return b;
}

// 64-bit FNV-1a of a written file.
uint64_t fingerprint(const Bytes &bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// The bytes written stay what they were for the same bitmap and options:
// stored files and their readers rely on them, and a faster coder must
// give the same codes.
TEST_F(TiffTest, TheWrittenBytesStayTheSame) {
  // Size and hash of each whole file. They depend on mixedBitmap() and bitmapOf() as much as on
  // the writer, so a change to either pattern changes them all.
  const struct {
    Bitmap bitmap;
    std::vector<const char *> words;
    size_t size;
    uint64_t hash;
  } cases[] = {
      {mixedBitmap(TVD_BITMAP_RGB, 601, 97, 24), {}, 151980, 0xd2f20095a717151aull},
      {mixedBitmap(TVD_BITMAP_RGB, 601, 97, 24), {"HDIFF", "BYTEORDER", "INTEL"}, 127946, 0x8f687fe887d65a13ull},
      {mixedBitmap(TVD_BITMAP_GREY, 1999, 61, 8, true), {"HDIFF"}, 177444, 0x57c4246d2feedbc2ull},
      {mixedBitmap(TVD_BITMAP_GREY, 3001, 40, 8), {}, 103207, 0x6a91a3f18047060dull},
      {mixedBitmap(TVD_BITMAP_CMYK, 257, 33, 32), {"HDIFF"}, 25301, 0x8b6b5471ca9229cfull},
      {mixedBitmap(TVD_BITMAP_PALETTE, 777, 50, 4), {}, 14900, 0x8f1f2db63fe419b1ull},
      {mixedBitmap(TVD_BITMAP_BW, 1203, 70, 1), {}, 6417, 0x7c3f8207e8cf331ull},
      {mixedBitmap(TVD_BITMAP_RGB, 300, 41, 24), {"COMPRESSION", "PACKBITS"}, 26728, 0x8ebd99d3a2427561ull},
      {mixedBitmap(TVD_BITMAP_GREY, 300, 41, 8), {"COMPRESSION", "NONE"}, 12474, 0x8c561208c125e8adull},
  };
  for (const auto &c : cases) {
    Bitmap source = c.bitmap;
    uintptr_t answer = 0;
    const Bytes file = save(source, c.words, &answer);
    ASSERT_EQ(answer, 1u);
    EXPECT_EQ(file.size(), c.size) << "model " << source.model << " " << source.width;
    EXPECT_EQ(fingerprint(file), c.hash) << std::hex << "0x" << fingerprint(file) << "ull";
    // Reading the file back shows that the fixed bytes also stand for the right pixels.
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixels, source.pixels);
  }
}

// libtiff's own tools read what the writer writes, when they are installed.
TEST_F(TiffTest, LibtiffReadsTheWrittenFiles) {
  if (std::system("command -v tiffinfo >/dev/null 2>&1 && command -v tiff2rgba >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libtiff-tools is not installed";
  // mkdtemp() writes the folder's name over the X's, so this must be an array that can be changed
  // and not a pointer to a literal.
  char folder[] = "/tmp/tifftestXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/out.tif", raw = std::string(folder) + "/out.rgba";
  const struct {
    std::vector<const char *> words;
    const char *scheme;
  } cases[] = {{{"COMPRESSION", "NONE"}, "None"},
               {{"COMPRESSION", "PACKBITS"}, "PackBits"},
               {{"COMPRESSION", "LZW", "HDIFF", "BYTEORDER", "INTEL"}, "LZW"},
               {{"COMPRESSION", "LZW"}, "LZW"}};
  for (const auto &c : cases) {
    Bitmap bitmap = bitmapOf(TVD_BITMAP_RGB, 1000, 40, 24);
    const Bytes file = save(bitmap, c.words);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the tools open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()), long(file.size()));
    const std::string info = "tiffinfo " + path + " 2>&1 | grep -q 'Compression Scheme: " + c.scheme + "'";
    EXPECT_EQ(std::system(info.c_str()), 0) << c.scheme;
    // tiff2rgba decodes through libtiff; its raw output is the pixels.
    const std::string decode = "tiff2rgba -c none " + path + " " + raw + ".tif >/dev/null 2>&1";
    ASSERT_EQ(std::system(decode.c_str()), 0) << c.scheme;
    FileHandle *decoded = TV_OpenFile(app, (raw + ".tif").c_str(), OSFILE_MODE_READ, TAG_END);
    ASSERT_NE(decoded, nullptr);
    Bytes bytes(TV_GetFileSizeFH(decoded));
    TV_ReadFile(decoded, bytes.data(), static_cast<uint32_t>(bytes.size()));
    TV_CloseFile(decoded);
    // The tool's output is itself a TIFF, uncompressed and with alpha, and is read back through
    // the filter.
    Bitmap *back = load(bytes);
    ASSERT_NE(back, nullptr) << c.scheme;
    ASSERT_TRUE(back->alpha);
    Bytes rgb;
    // Four bytes a pixel with alpha first, so the three after it are the colours to compare.
    for (size_t i = 0; i < back->pixels.size(); i += 4)
      rgb.insert(rgb.end(), back->pixels.begin() + long(i) + 1, back->pixels.begin() + long(i) + 4);
    EXPECT_EQ(rgb, bitmap.pixels) << c.scheme;
  }
  std::system((std::string("rm -rf ") + folder).c_str());
}

// ------------------------------------------------------------ fixtures

Bytes readFile(const std::string &path) {
  // A file that can't be opened gives no bytes instead of an error; the caller checks for that.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A bitmap's pixels as the fixtures' references hold them: palette
// entries as RGB, alpha last, the black-and-white model's 1 for black.
Bytes referenceForm(const Bitmap &bitmap) {
  Bytes out;
  const size_t n = bitmap.bytesPerPixel();
  for (size_t at = 0; at < bitmap.pixels.size(); at += n) {
    // The host keeps alpha as the first byte of a pixel, so the colours start one further on;
    // alpha itself is added after them below.
    const uint8_t *pixel = bitmap.pixels.data() + at + (bitmap.alpha ? 1 : 0);
    if (bitmap.model == TVD_BITMAP_PALETTE)
      out.insert(out.end(), bitmap.palette.begin() + 3 * pixel[0], bitmap.palette.begin() + 3 * pixel[0] + 3);
    else
      out.insert(out.end(), pixel, pixel + bitmap.channels());
    if (bitmap.alpha) out.push_back(bitmap.pixels[at]);
  }
  return out;
}

TEST_F(TiffTest, TheFixturesGiveTheToolsPixels) {
  const std::string folder = TIFF_FIXTURES;
  // The reference has the fixture's name with the last extension replaced, so grey-macbinary.bin
  // goes with grey-macbinary.pixels.
  for (const std::string name : talvenor::tiff::fixtures::kReadable) {
    const Bytes file = readFile(folder + "/" + name),
                expected = readFile(folder + "/" + name.substr(0, name.rfind('.')) + ".pixels");
    ASSERT_FALSE(file.empty()) << name;
    Bitmap *bitmap = load(file);
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_EQ(bitmap->width, 64) << name;
    EXPECT_EQ(bitmap->height, 48) << name;
    // Compared inside EXPECT_TRUE, so a difference prints the fixture's name and not thousands of
    // bytes.
    EXPECT_TRUE(referenceForm(*bitmap) == expected) << name;
  }
  for (const auto &r : talvenor::tiff::fixtures::kRefused) {
    alerts.clear();
    EXPECT_EQ(load(readFile(folder + "/" + r.name)), nullptr) << r.name;
    // The whole list is compared, so a second alert for the same file would fail too.
    EXPECT_EQ(alerts, std::vector<std::string>{std::string(r.alert) + "|Stop"}) << r.name;
  }
  EXPECT_TRUE(alerts.size() <= 1);
}

}  // namespace
