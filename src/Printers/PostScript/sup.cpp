// The writers of the PostScript driver: text, numbers, points and escaped
// characters into the job's file, the feature buffer of the document
// setup, the copier of the outside prolog files and the cancel check. Every
// number in the file gets its look here.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "psdriver.h"

namespace talvenor::ps {

namespace {

// writeline and addline pass the length of this line end as a literal 2, so a change of the text
// must change both.
constexpr char kNewline[] = "\r\n";
constexpr int32_t kCoord = 25400;  // COORD a point
constexpr uint32_t kCopyBlock = 100;
// With blocks of 100 bytes the cancel attribute is read once per 1000 bytes copied.
constexpr uint32_t kBlocksPerCheck = 10;

bool writeBytes(Job &job, const void *bytes, uint32_t length) {
  return job.file && TV_WriteFile(job.file, bytes, length) != 0;
}

// Appends to the text begun by beginadd and fails if there is no buffer yet. One byte more than
// the text is reserved for the closing zero, which featurelength leaves out, so the next piece
// overwrites that zero. The memory is resized before it is locked, because a pointer taken earlier
// could go stale.
bool addBytes(Job &job, const char *bytes, uint32_t length) {
  if (!job.feature) return false;
  if (!TV_MHRealloc(job.feature, job.featurelength + length + 1)) return false;
  auto *buffer = static_cast<char *>(TV_MHLock(job.feature));
  if (!buffer) return false;
  std::memcpy(buffer + job.featurelength, bytes, length);
  job.featurelength += length;
  buffer[job.featurelength] = 0;
  TV_MHUnlock(job.feature);
  return true;
}

}  // namespace

// The quotient is taken in single precision, as the file has always had it,
// then rounded to the nearest hundred-thousandth, a half away from zero.
std::string formatNumber(int32_t value, int32_t divisor) {
  if (divisor == 0) return "0";
  // Single precision shows in the output: 15120000 / 25400 is 595.27559 exactly, but the nearest
  // float gives 595.27557, and the document tests expect the latter.
  const double quotient = static_cast<float>(value) / static_cast<float>(divisor);
  const long long scaled = std::llround(quotient * 100000.0);
  const unsigned long long magnitude = static_cast<unsigned long long>(scaled < 0 ? -scaled : scaled);
  char text[48];
  unsigned long long fraction = magnitude % 100000;
  int digits = 5;
  // Trailing zeros go, and digits keeps the width for the rest. 0.5 is scaled to 50000 and ends as
  // fraction 5 with one digit; 1.00025 keeps fraction 25 with five digits, so the padding prints
  // 00025. A fraction of zero runs digits down to 0 and the point is left out.
  while (digits > 0 && fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  // The sign comes from the rounded value, so a tiny negative quotient prints as 0 and not as -0.
  if (digits)
    std::snprintf(text, sizeof text, "%s%llu.%0*llu", scaled < 0 ? "-" : "", magnitude / 100000, digits, fraction);
  else
    std::snprintf(text, sizeof text, "%s%llu", scaled < 0 ? "-" : "", magnitude / 100000);
  return text;
}

std::string psctoa(int32_t coord) { return formatNumber(coord, kCoord); }

// The division cuts towards zero instead of rounding: 21384000 gives 841, where psctoa gives
// 841.88977.
std::string pscitoa(int32_t coord) { return std::to_string(coord / kCoord); }

bool writestring(Job &job, const char *text) {
  return text && writeBytes(job, text, static_cast<uint32_t>(std::strlen(text)));
}

bool writeline(Job &job, const char *text) {
  // A null text is a bare line end here, while writestring takes null as a failure.
  if (text && !writestring(job, text)) return false;
  return writeBytes(job, kNewline, 2);
}

// The blank after the number separates it from the next operand or operator, so callers add none.
bool writen(Job &job, int32_t value) { return writestring(job, (std::to_string(value) + ' ').c_str()); }

bool writed(Job &job, int32_t value, int32_t divisor) {
  return writestring(job, (formatNumber(value, divisor) + ' ').c_str());
}

bool writec(Job &job, int32_t coord) { return writed(job, coord, kCoord); }

// For distances: neither the origin nor the turn of the y axis is applied, unlike writexy.
bool writedxdy(Job &job, int32_t dx, int32_t dy) { return writec(job, dx) && writec(job, dy); }

// The output's y axis runs up from the origin, the document's down.
bool writexy(Job &job, int32_t x, int32_t y) { return writec(job, x - job.originx) && writec(job, job.originy - y); }

bool writevstring(Job &job, const uint8_t *text, uint32_t length) {
  char native[129] = {};
  // A failed conversion counts as empty text and not as a failed write, so the result reports the
  // file alone.
  if (text && length &&
      !TV_UnicodeToNativeBuffer(job.app, native, sizeof native, text, static_cast<int32_t>(length), 0))
    native[0] = 0;
  return writestring(job, native);
}

bool writeunicode2(Job &job, uint32_t code) {
  // Codes above 255 have no one-byte escape; they are dropped and still count as success.
  if (code > 255) return true;
  char text[8];
  // Brackets and the backslash have a meaning inside a PostScript string, so they are escaped
  // although printable.
  if (code >= 32 && code <= 127 && code != '(' && code != ')' && code != '\\') {
    text[0] = static_cast<char>(code);
    text[1] = 0;
  } else {
    // Three octal digits are written even for small codes, so that a digit following in the text
    // cannot be read as part of the escape: an opening bracket, code 40, becomes \050.
    std::snprintf(text, sizeof text, "\\%03o", code);
  }
  return writestring(job, text);
}

std::string nativeText(apphandle app, const uint8_t *counted, size_t size) {
  if (!counted) return {};
  uint32_t length = 0;
  // The text starts with a four-byte count; memcpy reads it without asking for an aligned address.
  std::memcpy(&length, counted, sizeof length);
  std::string out(size, '\0');
  if (!TV_UnicodeToNativeBuffer(app, out.data(), static_cast<int32_t>(size), counted + sizeof length,
                                static_cast<int32_t>(length), 0))
    return {};
  // The string was made at full capacity for the converter; here it shrinks to the text before the
  // first zero.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// ------------------------------------------------------------ the feature buffer

bool beginadd(Job &job) {
  // Must run before the add functions. A handle left from an earlier feature is reused and cut
  // back to the one byte of the closing zero.
  if (!job.feature) {
    job.feature = TV_MHAlloc(job.app, 1, 0);
    if (!job.feature) return false;
  } else if (!TV_MHRealloc(job.feature, 1)) {
    return false;
  }
  job.featurelength = 0;
  auto *buffer = static_cast<char *>(TV_MHLock(job.feature));
  if (!buffer) return false;
  buffer[0] = 0;
  TV_MHUnlock(job.feature);
  return true;
}

bool addstring(Job &job, const char *text) {
  return text && addBytes(job, text, static_cast<uint32_t>(std::strlen(text)));
}

bool addline(Job &job, const char *text) { return addstring(job, text) && addBytes(job, kNewline, 2); }

bool addn(Job &job, int32_t value) { return addstring(job, (std::to_string(value) + ' ').c_str()); }

bool addc(Job &job, int32_t coord) { return addstring(job, (psctoa(coord) + ' ').c_str()); }

bool adddxdy(Job &job, int32_t dx, int32_t dy) { return addc(job, dx) && addc(job, dy); }

bool endadd(Job &job, std::vector<FeatureBlock> &list, int32_t order) {
  if (!job.feature) return false;
  const auto *buffer = static_cast<const char *>(TV_MHLock(job.feature));
  if (!buffer) return false;
  // The list gets its own copy of the text, so the job's buffer can be used again by the next
  // beginadd.
  list.push_back({order, std::string(buffer, job.featurelength)});
  TV_MHUnlock(job.feature);
  return true;
}

int32_t getorder(const PPDUI *ui) {
  for (const PPDKey *key = ui ? ui->keys : nullptr; key; key = key->next)
    if (key->keyword && !std::strcmp(key->keyword, "OrderDependency"))
      return key->value && *key->value ? static_cast<int32_t>(std::strtol(key->value, nullptr, 10)) : -16;
  return -16;
}

// ------------------------------------------------------------ outside files and cancelling

bool cancelled(const Job &job) {
  return job.output && static_cast<uint16_t>(TVD_GetOutputAttrTag(job.output, OUTATTR_Cancelled)) == 1;
}

bool PS_sendfile(Job &job, const char *name) {
  char *path = TV_CreatePath(job.app, FOLDER_PRINTERS, name);
  if (!path) return false;
  // No such file: the job goes on without it, silently.
  FileHandle *in = TV_DoesFileExist(job.app, path) ? TV_OpenFile(job.app, path, OSFILE_MODE_READ, TAG_END) : nullptr;
  TV_FreePath(path);
  if (!in) return true;
  uint32_t remaining = TV_GetFileSizeFH(in);
  char block[kCopyBlock];
  bool ok = true;
  for (uint32_t blocks = 0; ok && remaining > kCopyBlock; remaining -= kCopyBlock) {
    ok = TV_ReadFile(in, block, kCopyBlock) && writeBytes(job, block, kCopyBlock);
    if (ok && ++blocks % kBlocksPerCheck == 0 && cancelled(job)) ok = false;
  }
  if (ok && remaining) ok = TV_ReadFile(in, block, remaining) && writeBytes(job, block, remaining);
  TV_CloseFile(in);
  return ok;
}

}  // namespace talvenor::ps
