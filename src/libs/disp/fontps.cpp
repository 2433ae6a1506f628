// PostScript font programs: a face's Type 1 program copied from its file,
// a Type 42 program wrapping its TrueType tables, a Type 3 program drawing
// the outlines of the characters a job used, and its CFF table as a font
// set; written into a driver's file or kept in the font data for the job.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "disp_internal.h"
#include "font_internal.h"
#include "fontprogram_internal.h"

namespace font = talvenor::disp::font;

// clang-format off
const char tv_hexarray[17] = "0123456789ABCDEF";

// Opens the dictionary VornFont and leaves it current: the width, encoding and outline lines
// write_t3 sends next store into its Mx, Encoding and CharacterDefs, and type3str8 ends it.
// FontMatrix makes one unit 1/1000 em. The .notdef entries cover codes that no later line encodes,
// with width 0 and a procedure that draws nothing.
const char type3str1[] =
    "/BuildCharDict 20 dict def\n"
    "/VornFont 14 dict def\n"
    "VornFont begin\n"
    "/WidthFactor 1.0 def\n"
    "/FontType 3 def\n"
    "/FontMatrix [.001 0 0 .001 0 0] def\n"
    "/FontBBox [-75 -200 1238 800] def\n"
    "/Mx 257 dict def\n"
    "Mx /.notdef 0 put\n"
    "/Encoding 256 array def\n"
    "0 1 255 {Encoding exch /.notdef put} for\n"
    "/CharacterDefs 257 dict def\n"
    "CharacterDefs /.notdef {} put\n";

// BuildChar turns a code into a name through Encoding and finds width and procedure by that name.
// A name missing from Mx gets width 500, but one missing from CharacterDefs would raise an error,
// so every encoded name needs a procedure there, even an empty one. The short operators are those
// writeContour and type3_outlines print; m, l and c round each point to whole device pixels. The
// closing slash waits for the font name that write_t3 prints next.
const char type3str8[] =
    "/BuildChar\n"
    "{BuildCharDict begin\n"
    "/char exch def\n"
    "/fontdict exch def\n"
    "/charname fontdict /Encoding get char get def\n"
    "/width fontdict /Mx get dup charname known {charname get}{pop 500} ifelse def\n"
    "/charproc fontdict /CharacterDefs get charname get def\n"
    "\n"
    "width 0 0 -200 1333 800 setcachedevice\n"
    "\n"
    "gsave\n"
    "/f {eofill} def\n"
    "/s {stroke} def\n"
    "/n {newpath} def\n"
    "/e {closepath} def\n"
    "/m {transform round exch round exch itransform moveto} def\n"
    "/l {transform round exch round exch itransform lineto} def\n"
    "/c {transform round exch round exch itransform 6 2 roll\n"
    "transform round exch round exch itransform 6 2 roll\n"
    "transform round exch round exch itransform 6 2 roll\n"
    "curveto} def\n"
    "/a {arc} def\n"
    "/an {arcn} def\n"
    "0 setlinecap 0 setlinejoin 48 setlinewidth .5 setflat charproc\n"
    "grestore\n"
    "end\n"
    "} def\n"
    "end\n"
    "\n"
    "/";
// clang-format on

namespace {

constexpr uint32_t kType3Characters = 9;  // a face with no more used characters goes as Type 3
constexpr uint32_t kBinaryLine = 64;      // bytes of a Type 1 program's hexadecimal line
constexpr uint32_t kHexLine = 32;         // bytes of a Type 42 string's line
// With its extra zero a full string has 65,535 bytes, the most a PostScript string can hold.
constexpr uint32_t kStringBytes = 65534;  // data bytes of a Type 42 string, its extra zero not counted
constexpr uint32_t kMinimumTables = 4;
constexpr uint8_t kLongOffsets = 1;  // 'head' byte 51: 'loca' holds 32-bit offsets
constexpr size_t kLocaFormat = 51;
// 72 points at 1,000 dpi make one em 1,000 pixels, the unit of the FontMatrix in type3str1. Size,
// resolution and matrix have to change together, or the outlines come out at the wrong scale.
constexpr FT_F26Dot6 kType3Size = 72 * 64;  // 72 points ...
constexpr FT_UInt kType3Resolution = 1000;  // ... at 1,000 dpi: 1/64 pixel is 1/64000 em

// The order here has no effect: sfntTables only tests whether a tag is in the list and returns the
// tables in the face's own order.
constexpr uint32_t kType42Tables[] = {font::sfntTag("cvt "), font::sfntTag("fpgm"), font::sfntTag("glyf"),
                                      font::sfntTag("head"), font::sfntTag("hhea"), font::sfntTag("hmtx"),
                                      font::sfntTag("loca"), font::sfntTag("maxp"), font::sfntTag("prep"),
                                      font::sfntTag("vhea"), font::sfntTag("vmtx")};
constexpr uint32_t kGlyf = font::sfntTag("glyf"), kHead = font::sfntTag("head"), kLoca = font::sfntTag("loca");
constexpr uint32_t kCFF = font::sfntTag("CFF ");

FT_Face faceOf(const buildps_state &s) { return static_cast<FT_Face>(s.face); }

std::vector<uint8_t> *memoryOf(const buildps_state &s) { return static_cast<std::vector<uint8_t> *>(s.memory); }

// Straight to the target: the driver's file, or the program in memory.
void writeOut(buildps_state &s, const void *bytes, size_t length) {
  // The first failure sticks and turns later writes into nothing, so the writers can go on
  // printing and the result is looked at once, after the last flush.
  if (s.failed || length == 0) return;
  if (s.file) {
    if (length > UINT32_MAX || !TV_WriteFile(s.file, bytes, static_cast<uint32_t>(length))) s.failed = 1;
    return;
  }
  std::vector<uint8_t> *memory = memoryOf(s);
  const auto *from = static_cast<const uint8_t *>(bytes);
  if (!memory || !font::tryAll([&] { memory->insert(memory->end(), from, from + length); })) s.failed = 1;
}

// Has to run before anything goes to writeOut directly, or those bytes would land ahead of the
// ones still waiting in the buffer. The count returns to 0 even after a failed write, which keeps
// the buffer usable.
void flush(buildps_state &s) {
  writeOut(s, s.buffer, s.count);
  s.count = 0;
}

// Keeps `count` below TVD_BUILDPS_FLUSH. With 10 bytes waiting, a piece of TVD_BUILDPS_FLUSH - 10
// bytes flushes first, while one byte less is still added. A piece of TVD_BUILDPS_FLUSH bytes or
// more passes the buffer by; the flush before it keeps the order.
void append(buildps_state &s, const void *bytes, size_t length) {
  if (s.count && s.count + length >= TVD_BUILDPS_FLUSH) flush(s);
  if (length < TVD_BUILDPS_FLUSH) {
    std::memcpy(s.buffer + s.count, bytes, length);
    s.count += static_cast<uint32_t>(length);
  } else {
    writeOut(s, bytes, length);
  }
}

// The line goes out as it stands, with no formatting: "%%" here is two percent signs, where
// buildps_printf needs "%%%%".
void text(buildps_state &s, std::string_view line) { append(s, line.data(), line.size()); }

void hexByte(buildps_state &s, uint8_t byte) {
  if (s.count + 2 >= TVD_BUILDPS_FLUSH) flush(s);
  s.buffer[s.count++] = static_cast<uint8_t>(tv_hexarray[byte >> 4]);
  s.buffer[s.count++] = static_cast<uint8_t>(tv_hexarray[byte & 15]);
}

// ------------------------------------------------------------ Type 42 strings

// Where the glyphs of a 'glyf' table begin, by its 'loca' table, ascending
// and within the table; nothing when an offset descends or lies beyond it.
std::optional<std::vector<uint32_t>> glyphBoundaries(std::span<const uint8_t> head, std::span<const uint8_t> loca,
                                                     uint64_t glyflength) {
  if (head.size() <= kLocaFormat) return std::nullopt;
  const bool longOffsets = head[kLocaFormat] == kLongOffsets;
  const size_t size = longOffsets ? 4 : 2;
  std::vector<uint32_t> boundaries;
  if (!font::tryAll([&] { boundaries.reserve(loca.size() / size); })) return std::nullopt;
  uint64_t previous = 0;
  // Bytes at the end too few for a whole offset are left out.
  for (size_t at = 0; at + size <= loca.size(); at += size) {
    // Short offsets are stored halved: a stored 100 means byte 200 of 'glyf'.
    const uint64_t offset = longOffsets ? font::sfntU32(loca, at) : uint64_t{font::sfntU16(loca, at)} * 2;
    // Equal neighbours pass, since a glyph without an outline takes no bytes; the cutting in
    // stringStarts relies on the ascending order.
    if (offset < previous || offset > glyflength) return std::nullopt;
    boundaries.push_back(static_cast<uint32_t>(offset));
    previous = offset;
  }
  return boundaries;
}

// Where the strings of a table after the first begin: every 65,534 bytes,
// or for 'glyf' at the last glyph boundary before the limit; a glyph longer
// than the limit is cut in pieces of its own.
std::vector<uint32_t> stringStarts(uint32_t length, std::span<const uint32_t> boundaries) {
  std::vector<uint32_t> starts;
  if (length <= kStringBytes) return starts;
  if (boundaries.empty()) {
    for (uint32_t at = kStringBytes; at < length; at += kStringBytes) starts.push_back(at);
    return starts;
  }
  // `start` is where the current string begins and `last` the furthest boundary that still fits in
  // it. With boundaries 0, 40000, 60000 and 90000, the last one is too far from 0, so a string
  // begins at 60000 and the remaining 30,000 bytes fit in it.
  uint32_t start = 0, last = 0;
  auto reach = [&](uint32_t boundary) {
    if (boundary <= start) return;
    if (boundary - start <= kStringBytes) {
      last = boundary;
      return;
    }
    if (last > start) {
      starts.push_back(last);
      start = last;
      if (boundary - start <= kStringBytes) {
        last = boundary;
        return;
      }
    }
    // Only a glyph longer than a string gets here. With boundaries 0, 70000 and 80000, cuts fall
    // at 65534 and, for the next glyph, at 70000.
    while (boundary - start > kStringBytes) {
      start += kStringBytes;
      starts.push_back(start);
    }
    // A cut at the table's very end would open a string without data.
    if (boundary < length) starts.push_back(boundary);
    start = last = boundary;
  };
  for (uint32_t boundary : boundaries) reach(boundary);
  // Bytes after the last boundary are cut by the same rule; when that boundary is already the end,
  // this adds no cut.
  reach(length);
  return starts;
}

// A line feed and two blanks before every 32nd byte of a string.
void stringByte(buildps_state &s, uint8_t byte, uint32_t &position) {
  if (position % kHexLine == 0) text(s, "\n  ");
  hexByte(s, byte);
  ++position;
}

// Every string ends with one zero byte more than its data.
void endString(buildps_state &s, uint32_t position) {
  // The closing zero follows the same line rule as data. For an empty table the position is 0, so
  // its string holds just this zero on a line of its own.
  if (position % kHexLine == 0) text(s, "\n  ");
  text(s, "00\n >");
}

void writeStrings(buildps_state &s, std::span<const uint8_t> bytes, std::span<const uint32_t> starts) {
  text(s, "\n <");
  uint32_t position = 0;
  size_t next = 0;
  // `at` counts through the whole table, while `position` starts again with each string to lay out
  // its lines. The starts ascend and lie above 0, so one cursor is enough and the first string
  // never closes empty here.
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (next < starts.size() && at == starts[next]) {
      endString(s, position);
      text(s, "\n <");
      position = 0;
      ++next;
    }
    stringByte(s, bytes[at], position);
  }
  // sfntDirectory rounds each table's offset up to a multiple of 4 but records the true length, so
  // the data must carry the same filling: a table of 10 bytes gets 2 zeros. Without them every
  // later table would be read from the wrong place.
  for (size_t at = bytes.size(); at % 4; ++at) stringByte(s, 0, position);
  endString(s, position);
}

std::vector<uint8_t> faceTable(FT_Face face, uint32_t tag, uint32_t length) {
  std::vector<uint8_t> table;
  FT_ULong loaded = length;
  // The order of the tests matters: nothing is loaded unless the buffer was made. A table that is
  // missing, or shorter than the caller said, comes back empty.
  if (!font::tryAll([&] { table.resize(length); }) ||
      (length && FT_Load_Sfnt_Table(face, tag, 0, table.data(), &loaded) != 0) || loaded != length)
    table.clear();
  return table;
}

// The result points into `tables` and holds only while that storage stays in place.
const font::SfntTable *findTable(std::span<const font::SfntTable> tables, uint32_t tag) {
  for (const font::SfntTable &table : tables)
    if (table.tag == tag) return &table;
  return nullptr;
}

// ------------------------------------------------------------ Type 3 outlines

struct OutlinePoint {
  double x, y;
};

// FreeType gives coordinates in 1/64 pixel; at the Type 3 size a pixel is 1/1000 em, so 32000
// becomes 500, half an em.
OutlinePoint pointOf(const FT_Outline &outline, int index) {
  return {outline.points[index].x / 64.0, outline.points[index].y / 64.0};
}

void moveTo(buildps_state &s, OutlinePoint p) { buildps_printf(&s, "%f %f m\n", p.x, p.y); }
void lineTo(buildps_state &s, OutlinePoint p) { buildps_printf(&s, "%f %f l\n", p.x, p.y); }
void curveTo(buildps_state &s, OutlinePoint a, OutlinePoint b, OutlinePoint c) {
  buildps_printf(&s, "%f %f %f %f %f %f c\n", a.x, a.y, b.x, b.y, c.x, c.y);
}

void writeContour(buildps_state &s, const FT_Outline &outline, int first, int last) {
  const OutlinePoint start = pointOf(outline, first);
  OutlinePoint current = start;
  moveTo(s, start);
  // A curve whose points run past the contour's end closes on its start point.
  auto pointOr = [&](int index) { return index <= last ? pointOf(outline, index) : start; };
  for (int i = first + 1; i <= last; ++i) {
    const OutlinePoint p = pointOf(outline, i);
    switch (FT_CURVE_TAG(outline.tags[i])) {
      case FT_CURVE_TAG_ON:
        lineTo(s, p);
        current = p;
        break;
      case FT_CURVE_TAG_CUBIC:
        // A cubic takes two control points and an end point, so the loop skips the two points used
        // here. `current` is kept for the conic case, which needs the point where its curve
        // begins.
        current = pointOr(i + 2);
        curveTo(s, p, pointOr(i + 1), current);
        i += 2;
        break;
      case FT_CURVE_TAG_CONIC: {
        OutlinePoint end = pointOr(i + 1);
        // Between two conic control points in a row TrueType implies a point on the curve halfway:
        // controls (0, 0) and (40, 20) meet at (20, 10).
        if (i < last && FT_CURVE_TAG(outline.tags[i + 1]) == FT_CURVE_TAG_CONIC)
          end = {(p.x + end.x) / 2, (p.y + end.y) / 2};
        // PostScript has no quadratic curve, so it is raised to the same curve as a cubic, each
        // control point two thirds of the way from an end to the conic one. From (0, 0) over (30,
        // 60) to (60, 0) they are (20, 40) and (40, 40).
        const OutlinePoint c1{current.x + 2 * (p.x - current.x) / 3, current.y + 2 * (p.y - current.y) / 3};
        const OutlinePoint c2{p.x + (end.x - p.x) / 3, p.y + (end.y - p.y) / 3};
        curveTo(s, c1, c2, end);
        current = end;
        break;
      }
      default: break;
    }
  }
  text(s, "e\n");
}

void writeOutline(buildps_state &s, const FT_Outline &outline) {
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    // A contour that is empty or reaches beyond the outline's points is passed over, and the next
    // one still begins after its recorded end.
    if (last >= first && last < outline.n_points) writeContour(s, outline, first, last);
    first = last + 1;
  }
}

// The named characters of the job, in code order, with their names.
template <class Visit>
void forEachNamed(const buildps_state &s, Visit visit) {
  if (!s.fontdata) return;
  // The lock lasts through all the visits, so the entry and name a visitor gets are good during
  // its call and must not be kept beyond it.
  const font::CharSet characters(*s.fontdata);
  for (const TVD_CSetEntry &entry : characters.entries())
    if (const char *name = characters.nameOf(entry)) visit(entry, name);
}

// The state only borrows the output, glyph data, file and face, which have to outlive it; the
// deleter frees the state alone. A failed allocation gives a null pointer.
std::unique_ptr<buildps_state, decltype(&TV_MFree)> newState(TVD_Output &output, glyphdata &data, uint32_t flags,
                                                             FileHandle *file, FT_Face face) {
  std::unique_ptr<buildps_state, decltype(&TV_MFree)> state(
      static_cast<buildps_state *>(TV_MAlloc(output.app, sizeof(buildps_state))), TV_MFree);
  if (!state) return state;
  buildps_state &s = *state;
  s.app = output.app;
  s.output = &output;
  s.glyphdata = &data;
  s.fontdata = data.fontdata;
  s.flags = flags;
  s.file = file;
  s.face = face;
  return state;
}

}  // namespace

// ================================================================ building

bool font::buildPostScriptFont(TVD_Output &output, glyphdata &data, uint32_t flags, FileHandle *file) {
  fontdata *tables = data.fontdata;
  // A program already kept in the font data ends the call with success, whether or not a file is
  // given.
  if (!tables || !data.entry || !output.display || tables->fontprogram) return true;
  const auto face = static_cast<FT_Face>(getftface(output.display, data.entry));
  if (!face) return true;
  auto state = newState(output, data, flags, file, face);
  if (!state) return true;
  std::vector<uint8_t> memory;
  // `memory` lives in this call only, and the state's pointer to it is used no later than the
  // flush below.
  if (!file) state->memory = &memory;
  useglyphdata(&data);
  const int32_t written = write_psfont(state.get());
  // The last bytes are still in the buffer here, and writing them can fail too, so `failed` is
  // read only after this.
  flush(*state);
  unuseglyphdata(&data);
  if (file) return !state->failed;
  // Without a file no failure is reported: the font data stays without a program, and a later call
  // tries again.
  if (!written || state->failed || memory.empty() || memory.size() > UINT32_MAX) return true;
  auto *program = static_cast<uint8_t *>(TV_MAlloc(output.app, memory.size()));
  if (!program) return true;
  // The vector ends with this call, so the font data gets a copy in a block of its own. Pointer
  // and length are set only once the copy is complete.
  std::memcpy(program, memory.data(), memory.size());
  tables->fontprogram = program;
  tables->fontprogramlength = static_cast<uint32_t>(memory.size());
  return true;
}

// The result is 1 whatever happens, also for null arguments; the outcome of writing into the file
// is known only from buildPostScriptFont.
int32_t buildpsfont(TVD_Output *output, glyphdata *data, uint32_t flags, FileHandle *file) {
  if (output && data) font::buildPostScriptFont(*output, *data, flags, file);
  return 1;
}

int32_t write_psfont(buildps_state *state) {
  if (!state || !state->fontdata || !state->face) return 0;
  buildps_state &s = *state;
  // A Type 1 or Type 42 program that cannot be made would leave the job
  // without the font: the characters' outlines still can be.
  if (s.fontdata->csetarraycount <= kType3Characters) return write_t3(state);
  if (s.fontdata->outlinekind != TVD_OUTLINE_SFNT) return write_t1(state) || write_t3(state);
  if ((s.flags & TVD_DOWNLOAD_TYPE42) && !font::hasSfntTable(faceOf(s), kCFF))
    return write_t42(state) || write_t3(state);
  return write_t3(state);
}

int32_t buildps_printf(buildps_state *state, const char *format, ...) {
  if (!state || !format) return 0;
  // Holds one formatted piece; long or fixed text goes through text() and needs no room here.
  char formatted[TVD_BUILDPS_FORMAT + 1];
  va_list args;
  va_start(args, format);
  const char *end = TV_vsprintf(formatted, sizeof formatted, format, args);
  va_end(args);
  if (!end) return 0;
  append(*state, formatted, static_cast<size_t>(end - formatted));
  return 1;
}

// ================================================================ Type 1

int32_t write_t1(buildps_state *state) {
  if (!state || !state->output || !state->glyphdata || !state->glyphdata->entry) return 0;
  buildps_state &s = *state;
  // The segments are views into `file`, which therefore has to live until the last one is written.
  const std::vector<uint8_t> file = font::entryFile(*s.output->display, s.glyphdata->entry->fontfile);
  const std::vector<font::Type1Segment> segments = font::type1Segments(file);
  // A program without its encrypted part would define no glyphs.
  if (std::ranges::none_of(segments, [](const font::Type1Segment &segment) {
        return segment.part != font::Type1Part::Text && !segment.bytes.empty();
      }))
    return 0;
  for (const font::Type1Segment &segment : segments) {
    if (segment.part != font::Type1Part::Binary) {
      // These bytes are copied as they are, past the buffer, so what is waiting in it must go
      // first.
      flush(s);
      writeOut(s, segment.bytes.data(), segment.bytes.size());
      continue;
    }
    // PostScript files take the encrypted part as hexadecimal text, so each byte becomes two
    // digits, 128 to a line. 130 bytes make two full lines and one of 2 bytes; the line feed after
    // the loop ends only such a short line, and keeps the next segment from joining its digits.
    for (size_t at = 0; at < segment.bytes.size(); ++at) {
      hexByte(s, segment.bytes[at]);
      if ((at + 1) % kBinaryLine == 0) text(s, "\n");
    }
    if (segment.bytes.size() % kBinaryLine) text(s, "\n");
  }
  return 1;
}

// ================================================================ Type 42

int32_t write_t42(buildps_state *state) {
  if (!state) return 0;
  // The header is still in the buffer when the body fails: a failed
  // program leaves nothing behind.
  const uint32_t start = state->count;
  if (print_header(state) && print_body(state)) return print_trailer(state);
  state->count = start;
  return 0;
}

// Begins the font dictionary and leaves it open: print_body adds /sfnts to it, and print_trailer
// adds /CharStrings and defines the font. All checks come before the first write. The 'head' and
// 'post' structures belong to the face and are not freed here.
int32_t print_header(buildps_state *state) {
  if (!state || !state->face || !state->glyphdata) return 0;
  buildps_state &s = *state;
  const FT_Face face = faceOf(s);
  const auto *head = static_cast<const TT_Header *>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto *post = static_cast<const TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // The divisor of the box and underline values: with the identity FontMatrix one unit is a whole
  // em, so -512 in a face of 2,048 units is written as -0.25. A zero would make the divisions
  // meaningless and is refused below.
  const double units = face->units_per_EM;
  const char *name = font::downloadNameOf(*s.glyphdata);
  if (!head || !post || units == 0 || !*name) return 0;
  text(s, "%!PS-TrueTypeFont\n");
  if (post->minMemType42 && post->maxMemType42)
    buildps_printf(state, "%%%%VMUsage: %u %u\n", static_cast<unsigned>(post->minMemType42),
                   static_cast<unsigned>(post->maxMemType42));
  buildps_printf(state, "%d dict begin\n", 11);
  buildps_printf(state, "/FontName /%s def\n", name);
  text(s, "/Encoding ISOLatin1Encoding def\n/PaintType 0 def\n/FontMatrix [1 0 0 1 0 0] def\n");
  buildps_printf(state, "/FontBBox [%f %f %f %f] def\n", head->xMin / units, head->yMin / units, head->xMax / units,
                 head->yMax / units);
  text(s, "/FontType 42 def\n/FontInfo 8 dict dup begin\n");
  // The revision is a 16.16 fixed-point number: 0x00018000 prints as 1.5.
  buildps_printf(state, "/version (%f) def\n", head->Font_Revision / 65536.0);
  buildps_printf(state, "/isFixedPitch %s def\n", post->isFixedPitch ? "true" : "false");
  buildps_printf(state, "/UnderlinePosition %f def\n", post->underlinePosition / units);
  buildps_printf(state, "/UnderlineThickness %f def\n", post->underlineThickness / units);
  text(s, "end readonly def\n");
  return 1;
}

int32_t print_body(buildps_state *state) {
  if (!state || !state->face) return 0;
  buildps_state &s = *state;
  std::optional<std::vector<font::SfntTable>> tables = font::sfntTables(faceOf(s), kType42Tables);
  if (!tables || tables->size() < kMinimumTables) return 0;
  // 'glyf' is cut at glyph boundaries, which 'loca' must give soundly.
  std::vector<uint32_t> boundaries;
  if (const font::SfntTable *glyf = findTable(*tables, kGlyf)) {
    const font::SfntTable *head = findTable(*tables, kHead), *loca = findTable(*tables, kLoca);
    // Without these two the glyph boundaries cannot be found, and write_psfont falls back to
    // outlines.
    if (!head || !loca) return 0;
    std::optional<std::vector<uint32_t>> found = glyphBoundaries(head->bytes, loca->bytes, glyf->bytes.size());
    if (!found) return 0;
    boundaries = std::move(*found);
  }
  // Everything is made before anything is written, so that a failure
  // leaves no part of the program behind.
  std::vector<uint8_t> directory;
  std::vector<std::vector<uint32_t>> starts;
  const bool made = font::tryAll([&] {
    // This also writes the checksum adjustment into the 'head' bytes in `tables`, so it has to
    // come before any table is written. The version is the one of sfnt files with TrueType
    // outlines.
    directory = font::sfntDirectory(0x00010000, *tables);
    for (const font::SfntTable &table : *tables)
      starts.push_back(stringStarts(static_cast<uint32_t>(table.bytes.size()),
                                    table.tag == kGlyf ? boundaries : std::vector<uint32_t>{}));
  });
  if (!made) return 0;
  text(s, "/sfnts [");
  // The directory forms the first string; the tables follow in the order it lists them, as its
  // offsets count on.
  writeStrings(s, directory, {});
  for (size_t i = 0; i < tables->size(); ++i) writeStrings(s, (*tables)[i].bytes, starts[i]);
  text(s, "\n] def\n");
  return 1;
}

int32_t buildps_write_table(buildps_state *state, const uint8_t *bytes, uint32_t length, int32_t split,
                            uint32_t headlength, uint32_t localength) {
  if (!state || (!bytes && length)) return 0;
  std::vector<uint32_t> boundaries, starts;
  // The boundaries are needed only for a table that has to be cut; a shorter one never has 'head'
  // and 'loca' loaded.
  if (split && length > kStringBytes) {
    const FT_Face face = faceOf(*state);
    if (!face) return 0;
    const std::vector<uint8_t> head = faceTable(face, kHead, headlength), loca = faceTable(face, kLoca, localength);
    std::optional<std::vector<uint32_t>> found = glyphBoundaries(head, loca, length);
    // An empty 'loca' would pass glyphBoundaries with no boundaries at all, and stringStarts would
    // then cut through glyphs at fixed distances.
    if (head.empty() || loca.empty() || !found) return 0;
    boundaries = std::move(*found);
  }
  if (!font::tryAll([&] { starts = stringStarts(length, boundaries); })) return 0;
  writeStrings(*state, std::span<const uint8_t>(bytes, length), starts);
  return 1;
}

int32_t print_trailer(buildps_state *state) {
  if (!state || !state->face || !state->glyphdata) return 0;
  buildps_state &s = *state;
  const FT_Face face = faceOf(s);
  const auto glyphs = static_cast<uint32_t>(face->num_glyphs);
  // The first code that maps to each glyph, with 0 for none. FreeType walks the codes upwards, so
  // a glyph reached from 0x41 and 0x391 keeps 0x41.
  std::vector<uint32_t> firstCode;
  if (!font::tryAll([&] { firstCode.assign(glyphs, 0); })) return 0;
  uint32_t mapped = 0;
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
    ++mapped;
    // A character map can name glyphs beyond the face's count; those must not index the array.
    if (glyph < glyphs && firstCode[glyph] == 0) firstCode[glyph] = static_cast<uint32_t>(code);
  }
  if (mapped > glyphs)
    TV_dprintf(s.app, "WARNING: font %s contains %d glyphs but claims only %d\n", s.glyphdata->entry->name,
               static_cast<int>(mapped), static_cast<int>(glyphs));
  // Every glyph gets its name: a character map may count fewer entries
  // than the face has glyphs, and the characters past it must still show.
  buildps_printf(state, "/CharStrings %d dict dup begin\n", static_cast<int>(glyphs));
  char name[256];
  for (uint32_t g = 0; g < glyphs; ++g) {
    // A glyph no character maps to is named by its index, as used
    // characters of it are.
    const uint32_t code = firstCode[g] ? firstCode[g] : g | TVD_GINDEXCODE;
    // A glyph that gets no name is left out, so the dictionary size above is an upper limit. In a
    // Type 42 font the value of an entry is the glyph's index.
    if (getglyphpsname(face, g, code, name, sizeof name) > 0) buildps_printf(state, "/%s %d def\n", name, int(g));
  }
  // FontName is looked up while the dictionary is still open; only then is it closed and handed to
  // definefont.
  text(s, "end readonly def\nFontName currentdict end definefont pop\n");
  return 1;
}

// ================================================================ CFF font set

int32_t write_t2(buildps_state *state) {
  if (!state || !state->face || !state->glyphdata) return 0;
  buildps_state &s = *state;
  const std::vector<uint8_t> table = font::sfntTable(faceOf(s), kCFF);
  const char *name = font::downloadNameOf(*s.glyphdata);
  if (table.empty() || !*name) return 0;
  const auto length = static_cast<unsigned>(table.size());
  text(s, "%!PS-Adobe-3.0 Resource-FontSet\n%%DocumentNeedResources: ProcSet (FontSetInit)\n");
  buildps_printf(state, "%%%%Title: (FontSet/%s)\n", name);
  text(s, "%%Version: 1.000\n%%EndComments\n%%IncludeResource: ProcSet (FontSetInit)\n");
  buildps_printf(state, "%%%%BeginResource: FontSet (%s)\n", name);
  text(s, "/FontSetInit /ProcSet findresource begin\n");
  buildps_printf(state, "%%%%BeginData: %u Binary Bytes\n", length);
  buildps_printf(state, "/%s %u StartData\n", name, length);
  // StartData reads exactly `length` raw bytes after its line, so the table goes out unchanged,
  // right behind the buffered text.
  flush(s);
  writeOut(s, table.data(), table.size());
  text(s, "%%EndData\n%%EndResource\n%%EOF\n");
  return 1;
}

// ================================================================ Type 3

int32_t write_t3(buildps_state *state) {
  if (!state || !state->glyphdata || !state->face) return 0;
  const char *name = font::downloadNameOf(*state->glyphdata);
  if (!*name) return 0;
  // The order is fixed: the three middle steps print entries for the dictionary this text opens,
  // and type3str8 closes it and ends with the slash that the name below completes.
  text(*state, type3str1);
  type3_width(state);
  type3_encoding(state);
  type3_outlines(state);
  text(*state, type3str8);
  buildps_printf(state, "%s VornFont definefont pop\n", name);
  return 1;
}

int32_t type3_width(buildps_state *state) {
  if (!state || !state->glyphdata) return 0;
  forEachNamed(*state, [&](const TVD_CSetEntry &entry, const char *name) {
    const uint16_t width = getcharwidth(state->glyphdata, static_cast<uint32_t>(entry.code), nullptr);
    // Mx holds widths in the 1/1000 em of the FontMatrix; the integer division drops the
    // remainder, so 5569 becomes 556.
    buildps_printf(state, "Mx /%s %d put\n", name, width / 10);
  });
  return 1;
}

int32_t type3_encoding(buildps_state *state) {
  if (!state) return 0;
  forEachNamed(*state, [&](const TVD_CSetEntry &entry, const char *name) {
    const auto code = static_cast<uint32_t>(entry.code);
    // Other codes have no slot here, but their names still get a width and a procedure.
    if (code >= 32 && code <= 255) buildps_printf(state, "Encoding %d /%s put\n", int(code), name);
  });
  return 1;
}

int32_t type3_outlines(buildps_state *state) {
  if (!state || !state->face) return 0;
  const FT_Face face = faceOf(*state);
  // A transform set earlier on the face would otherwise distort the outlines. The face keeps the
  // cleared transform and the size set next after this call.
  FT_Set_Transform(face, nullptr, nullptr);
  const bool sized = FT_Set_Char_Size(face, kType3Size, kType3Size, kType3Resolution, kType3Resolution) == 0;
  // Each name gets its procedure even when the size cannot be set or the glyph does not load: "{ }
  // put" draws nothing and keeps BuildChar's lookup from failing. Each load replaces the outline
  // in the face's slot, so it is written before the next one.
  forEachNamed(*state, [&](const TVD_CSetEntry &entry, const char *name) {
    buildps_printf(state, "CharacterDefs /%s\n", name);
    text(*state, "{ \n");
    // The glyph was found when the character was named, through the
    // face's code table where it has one.
    if (sized && FT_Load_Glyph(face, static_cast<FT_UInt>(entry.glyph), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
      // All contours go into one path and are filled once by the even-odd rule, so that inner
      // contours become holes; filling each alone would close them.
      text(*state, "n\n");
      writeOutline(*state, face->glyph->outline);
      text(*state, "f\n");
    }
    text(*state, "} put\n");
  });
  return 1;
}
