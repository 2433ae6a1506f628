// The PDF writer's primitives: lines, formatted lines and object headers
// written to the file, the object table, the page's content buffer, the
// number forms of content and objects, and the path writer.
//
// Every write is checked: a byte the file refused marks the writer failed,
// and the export then fails rather than leave a damaged file behind.
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "compose/compose.h"
#include "pdf/pdf.h"

namespace {

// pdf_writenewline and pdf_buffernewline pass the length 2 as a literal, so a change of this text
// must change them too.
constexpr char kNewline[] = "\r\n";
constexpr double kUnitsPerPoint = 25400.0;
// A caller of pdf_realtoa must supply at least this much. quotient and pdf_citoa pass the same 32
// to the formatter as a literal.
constexpr size_t kNumberSize = 32;      // the least a number's buffer holds
constexpr size_t kPathLineBreak = 240;  // a path's content line breaks once longer than this

// The framework's formatter into a text that grows until the whole result
// fits: a formatted line is never cut.
std::string format(const char *pattern, va_list args) {
  // The buffer starts at 256 bytes and grows fourfold: 256, 1024, 4096 and so on. The size bound
  // of 2^24 bytes ends the loop in every case.
  std::string text(256, '\0');
  for (;;) {
    va_list copy;
    // Formatting uses up an argument list, so each round works on a fresh copy and args stays
    // usable for the next, larger try.
    va_copy(copy, args);
    const char *end = TV_vsprintf(text.data(), static_cast<int32_t>(text.size()), pattern, copy);
    va_end(copy);
    // A null end counts as length 0, which passes the test below and returns an empty text.
    const size_t length = end ? static_cast<size_t>(end - text.data()) : 0;
    // A result that stops one short of the end may have been cut.
    if (length + 1 < text.size() || text.size() >= (1u << 24)) {
      text.resize(length);
      return text;
    }
    text.resize(text.size() * 4);
  }
}

// Returns the bytes written. A result of 0 means no file, nothing to write or a refused write; of
// these only the refused write sets failed, so callers learn of damage from that flag and not from
// the count.
int32_t writeBytes(PDFWriter *writer, const void *bytes, size_t count) {
  if (!writer || !writer->file) return 0;
  if (count == 0) return 0;
  if (!TV_WriteFile(writer->file, bytes, static_cast<uint32_t>(count))) {
    writer->failed = true;
    return 0;
  }
  return static_cast<int32_t>(count);
}

// Text and line end go out in a single write, and the returned count includes the two bytes of the
// line end.
int32_t writeText(PDFWriter *writer, const std::string &text, bool newline) {
  std::string line = text;
  if (newline) line += kNewline;
  return writeBytes(writer, line.data(), line.size());
}

// Returns -1 when no content is open or memory runs out, which keeps failure apart from the valid
// 0 of an empty append. Only running out of memory marks the writer failed.
int32_t appendContent(PDFWriter *writer, const char *bytes, size_t count) {
  if (!writer || !writer->hascontent) return -1;
  try {
    writer->content.append(bytes, count);
  } catch (const std::bad_alloc &) {
    writer->failed = true;
    return -1;
  }
  return static_cast<int32_t>(count);
}

// Drops trailing zeros of a fraction, and its point when nothing follows.
char *trimFraction(char *buffer) {
  // Without a point the text is left alone, so the zeros of a whole number such as "100" survive.
  char *point = std::strchr(buffer, '.');
  if (!point) return buffer;
  char *end = buffer + std::strlen(buffer);
  while (end > point + 1 && end[-1] == '0') --end;
  // "12.50000" ends after the 5 and gives "12.5"; "3.00000" loses all five zeros, ends right
  // behind the point and gives "3".
  if (end == point + 1) end = point;
  *end = '\0';
  return buffer;
}

// A quotient computed in single precision, printed with five decimals
// rounded half up on its magnitude.
char *quotient(char *buffer, float value) {
  // Widening to double before scaling keeps the scaling from adding single precision error. For
  // 1/3 the scaled value is 33333, printed as "0.33333". The sign is taken from the value before
  // rounding, so a tiny negative value prints as "-0", unlike in pdf_realtoa.
  const double magnitude = std::fabs(static_cast<double>(value));
  const auto scaled = static_cast<uint64_t>(magnitude * 100000.0 + 0.5);
  TV_sprintf(buffer, 32, "%s%u.%05u", value < 0 ? "-" : "", static_cast<uint32_t>(scaled / 100000),
             static_cast<uint32_t>(scaled % 100000));
  return trimFraction(buffer);
}

// Copied bytewise because a path record's coordinates need not be aligned for an int32_t; the byte
// order is the machine's own.
int32_t readInt(const uint8_t *at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

// ------------------------------------------------------------ file writers

int32_t pdf_writeline(PDFWriter *writer, const char *text) { return writeText(writer, text ? text : "", true); }

int32_t pdf_writestring(PDFWriter *writer, const char *text) {
  return text ? writeBytes(writer, text, std::strlen(text)) : 0;
}

int32_t pdf_writelinef(PDFWriter *writer, const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const std::string text = format(pattern, args);
  va_end(args);
  return writeText(writer, text, true);
}

int32_t pdf_writestringf(PDFWriter *writer, const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const std::string text = format(pattern, args);
  va_end(args);
  return writeText(writer, text, false);
}

int32_t pdf_writenewline(PDFWriter *writer) { return writeBytes(writer, kNewline, 2); }

// Returns a success flag, not a count. Empty data is success, and has to be tested here because
// writeBytes answers 0 for it as well as for a failure.
int32_t pdf_writedata(PDFWriter *writer, const void *bytes, uint32_t count) {
  return count == 0 ? 1 : writeBytes(writer, bytes, count) != 0 ? 1 : 0;
}

// There is no writer to mark as failed here, so the returned 0 is the only sign of a refused
// write.
int32_t pdf_writeline_fh(FileHandle *file, const char *text) {
  const std::string line = std::string(text ? text : "") + kNewline;
  return TV_WriteFile(file, line.data(), static_cast<uint32_t>(line.size())) ? static_cast<int32_t>(line.size()) : 0;
}

int32_t pdf_writelinef_fh(FileHandle *file, const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const std::string text = format(pattern, args);
  va_end(args);
  return pdf_writeline_fh(file, text.c_str());
}

// ---------------------------------------------------------------- objects

PDFObjectRef *pdf_createobj(PDFWriter *writer) {
  try {
    // The entry is stored before the counter moves, so a failed allocation uses up no number.
    // Numbering starts at 1, since PDF reserves object 0 for the head of the free list.
    writer->objects.push_back({writer->counter + 1, 0, 0});
  } catch (const std::bad_alloc &) {
    writer->failed = true;
    return nullptr;
  }
  writer->counter += 1;
  return &writer->objects.back();
}

int32_t pdf_beginobj(PDFWriter *writer, PDFObjectRef *object, int32_t kind) {
  if (!object) return 0;
  // The position must be taken before the header is written, because a PDF cross-reference entry
  // points at the first digit of the object's number, as in "7 0 obj".
  object->offset = TV_GetFilePos(writer->file);
  int32_t written = pdf_writelinef(writer, "%u %u obj", object->number, static_cast<uint32_t>(object->generation));
  if (kind == PDFOBJ_DICTIONARY) written += pdf_writeline(writer, "<<");
  if (kind == PDFOBJ_ARRAY) written += pdf_writeline(writer, "[");
  return written;
}

// The kind must be the one given to pdf_beginobj, or the opening and closing brackets won't match;
// nothing here remembers it.
int32_t pdf_endobj(PDFWriter *writer, PDFObjectRef *, int32_t kind) {
  int32_t written = 0;
  if (kind == PDFOBJ_DICTIONARY) written += pdf_writeline(writer, ">>");
  if (kind == PDFOBJ_ARRAY) written += pdf_writeline(writer, "]");
  return written + pdf_writeline(writer, "endobj");
}

// Clears the object table, so pointers handed out earlier by pdf_createobj are dead afterwards.
// Content starts closed, and buffer calls return -1 until hascontent is set.
int32_t pdf_init(PDFWriter *writer) {
  if (!writer) return 0;
  writer->objects.clear();
  writer->counter = 0;
  writer->content.clear();
  writer->hascontent = false;
  writer->failed = false;
  pdf_beginpagestate(writer);
  return 1;
}

// Leaves failed and counter as they are; pdf_init resets both.
void pdf_cleanup(PDFWriter *writer) {
  if (!writer) return;
  pdf_outlines_free(writer);
  TV_CloseModule(writer->jpegencoder);
  TV_CloseModule(writer->jpxencoder);
  // Clearing the handles keeps a second cleanup from closing the same modules again.
  writer->jpegencoder = writer->jpxencoder = nullptr;
  writer->jpegtried = writer->jpxtried = false;
  writer->fonts.clear();
  writer->fillstates.clear();
  writer->strokestates.clear();
  writer->colorspaces.clear();
  writer->patterns.clear();
  writer->images.clear();
  writer->states.clear();
  writer->pageobjects.clear();
  writer->contentsobjects.clear();
  writer->lengthobjects.clear();
  writer->objects.clear();
  writer->content.clear();
  // clear alone keeps the string's capacity; this asks for the memory back.
  writer->content.shrink_to_fit();
  writer->hascontent = false;
}

// ---------------------------------------------------------- content buffer

int32_t pdf_bufferline(PDFWriter *writer, const char *text) {
  std::string line = std::string(text ? text : "") + kNewline;
  return appendContent(writer, line.data(), line.size());
}

int32_t pdf_bufferlinef(PDFWriter *writer, const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const std::string text = format(pattern, args);
  va_end(args);
  return pdf_bufferline(writer, text.c_str());
}

int32_t pdf_bufferstring(PDFWriter *writer, const char *text) {
  return text ? appendContent(writer, text, std::strlen(text)) : 0;
}

int32_t pdf_bufferstringf(PDFWriter *writer, const char *pattern, ...) {
  va_list args;
  va_start(args, pattern);
  const std::string text = format(pattern, args);
  va_end(args);
  return appendContent(writer, text.data(), text.size());
}

int32_t pdf_bufferdata(PDFWriter *writer, const void *bytes, uint32_t count) {
  // Tests for a negative result, so an empty append still counts as success.
  return appendContent(writer, static_cast<const char *>(bytes), count) < 0 ? 0 : 1;
}

int32_t pdf_buffernewline(PDFWriter *writer) { return appendContent(writer, kNewline, 2); }

// ---------------------------------------------------------------- numbers

char *pdf_ctoa(char *buffer, int32_t value) {
  // For example, 12700 divided by 25400 gives "0.5".
  return quotient(buffer, static_cast<float>(value) / static_cast<float>(kUnitsPerPoint));
}

char *pdf_dtoa(char *buffer, int32_t numerator, uint32_t denominator) {
  // A zero denominator yields "0" instead of an infinity, which the integer conversion in quotient
  // couldn't take.
  if (denominator == 0) return std::strcpy(buffer, "0");
  return quotient(buffer, static_cast<float>(numerator) / static_cast<float>(denominator));
}

char *pdf_realtoa(char *buffer, double value) {
  // The framework's "%.6f" conversion, which writes five decimals rounded
  // half away from zero, with its trailing zeros and a bare point dropped
  // and "-0" written "0"; made here without the formatter, as several
  // numbers of every text line take this way.
  constexpr double kScale = 100000.0, kNoRoom = 18446744073709551616.0;
  constexpr uint64_t kUnits = 100000;
  if (std::isnan(value)) return std::strcpy(buffer, "nan");
  const bool negative = value < 0;
  // Adding a half and then truncating rounds the magnitude, so halves move away from zero for both
  // signs.
  const double scaled = (negative ? -value : value) * kScale + 0.5;
  // A double of 2^64 or more can't be converted to uint64_t. The negated test sends infinities
  // here as well.
  if (!(scaled < kNoRoom)) return std::strcpy(buffer, negative ? "-inf" : "inf");
  const auto units = static_cast<uint64_t>(scaled);
  if (units == 0) return std::strcpy(buffer, "0");
  char *out = buffer;
  if (negative) *out++ = '-';
  // The end limit holds back one byte for the terminator. The whole part has at most 15 digits, so
  // sign, point and five decimals also fit.
  out = std::to_chars(out, buffer + kNumberSize - 1, units / kUnits).ptr;
  uint64_t rest = units % kUnits;
  if (rest != 0) {
    int decimals = 5;
    // Each zero stripped on the right costs one decimal. For 0.05 the rest is 5000, which becomes
    // 5 with two decimals left.
    for (; rest % 10 == 0; rest /= 10) --decimals;
    *out++ = '.';
    // Digits are filled from the right, and places left over once rest reaches 0 become zeros: 5
    // with two decimals is written "05", giving "0.05".
    for (int i = decimals - 1; i >= 0; --i, rest /= 10) out[i] = static_cast<char>('0' + rest % 10);
    out += decimals;
  }
  *out = '\0';
  return buffer;
}

char *pdf_citoa(char *buffer, int32_t value) {
  // Integer division truncates toward zero, so 38099 gives "1" and -38099 gives "-1".
  TV_sprintf(buffer, 32, "%d", static_cast<int>(value / 25400));
  return buffer;
}

// Shifts by the box's offset and flips y, as PDF's y axis runs upward. With page top 0, page
// bottom 1000 and box top 100, y 20 becomes 880.
void pdf_convertxy(PDFWriter *writer, int32_t x, int32_t y, int32_t *outx, int32_t *outy) {
  const CBBox &page = writer->pagerect;
  const CBBox &box = writer->pagebox;
  *outx = x + box.left - page.left;
  *outy = page.bottom + page.top - y - box.top;
}

// ------------------------------------------------------------ path writer

int32_t pdf_outputpath(PDFWriter *writer, const uint8_t *path, uint32_t length) {
  if (!path) return 0;
  // Line length is counted from here, so content already in the buffer doesn't bring the first
  // break forward.
  size_t lineStart = writer->content.size();
  bool lineUsed = false;
  // A break falls only between items, so an operator stays on one line with its operands. The
  // length is checked after appending, so a line can exceed the limit by part of its last item.
  auto item = [&](const std::string &text) {
    if (lineUsed) pdf_bufferstring(writer, " ");
    pdf_bufferstring(writer, text.c_str());
    lineUsed = true;
    if (writer->content.size() - lineStart > kPathLineBreak) {
      pdf_buffernewline(writer);
      lineStart = writer->content.size();
      lineUsed = false;
    }
  };
  auto point = [&](const uint8_t *at) {
    int32_t x, y;
    pdf_convertxy(writer, readInt(at), readInt(at + 4), &x, &y);
    char a[32], b[32];
    return std::string(pdf_realtoa(a, x / kUnitsPerPoint)) + " " + pdf_realtoa(b, y / kUnitsPerPoint);
  };
  uint32_t at = 0;
  // A record begins with a 16-bit type, and its points start at byte 4, each an x and a y of four
  // bytes. A single leftover byte at the end is ignored.
  while (at + 2 <= length) {
    uint16_t type;
    std::memcpy(&type, path + at, sizeof type);
    switch (type & TVD_PATH_TYPEMASK) {
      case TVD_PATH_MOVETO:
      case TVD_PATH_LINETO:
        // A point or curve record that runs past the end stops the path with 0; items written
        // before it stay in the content.
        if (at + TVD_OLDPATH_POINTSIZE > length) return 0;
        item(point(path + at + 4) + ((type & TVD_PATH_TYPEMASK) == TVD_PATH_MOVETO ? " m" : " l"));
        at += TVD_OLDPATH_POINTSIZE;
        break;
      case TVD_PATH_CURVETO:
        if (at + TVD_OLDPATH_CURVESIZE > length) return 0;
        item(point(path + at + 4) + " " + point(path + at + 12) + " " + point(path + at + 20) + " c");
        at += TVD_OLDPATH_CURVESIZE;
        break;
      case TVD_PATH_CLOSEPATH:
        item("h");
        at += TVD_OLDPATH_OTHERSIZE;
        break;
      // Unknown types are stepped over without output, and the path goes on.
      default: at += TVD_OLDPATH_OTHERSIZE; break;
    }
  }
  // Ends a line still open, so that the next content starts on its own line; after a break just
  // made there is nothing to end.
  if (lineUsed) pdf_buffernewline(writer);
  return 1;
}
