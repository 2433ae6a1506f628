// Text written in a character set: characters put through the set's
// conversion into a small buffer that goes to its sink about a hundred
// bytes at a time, and the typewriter's stand-ins for dashes and quotes
// the set lacks. The plain text and FTXT writers share it.
#pragma once

#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::textfilter {

// Characters of the text stream that writers turn into the set's own.
constexpr uint32_t kEnDash = 0x2013, kEmDash = 0x2014, kOpenSingle = 0x2018, kCloseSingle = 0x2019,
                   kOpenDouble = 0x201C, kCloseDouble = 0x201D;

// `Sink` is called with (bytes, count) and answers false when it could not
// write them. A write that fails is remembered: the caller fails the save.
template <class Sink>
class EncodedOutput {
 public:
  EncodedOutput(Sink sink, CSetConversion *conversion) : sink_(sink), conversion_(conversion) {}

  // One character in the set; false when the set cannot hold it (or there
  // is no conversion).
  bool put(uint32_t code) {
    const int32_t written =
        conversion_ ? TV_UnicodeToNativeConv(conversion_, buffer_ + used_, kBufferSize - used_, code) : 0;
    if (written <= 0) return false;
    used_ += written;
    if (used_ > kFlushAt) flush();
    return true;
  }
  void put(const char *text) {
    for (; *text; ++text) put(static_cast<uint8_t>(*text));
  }
  void flush() {
    if (used_ && !sink_(buffer_, static_cast<uint32_t>(used_))) failed_ = true;
    used_ = 0;
  }
  bool failed() const { return failed_; }

 private:
  static constexpr int32_t kBufferSize = 110;
  static constexpr int32_t kFlushAt = 100;
  Sink sink_;
  CSetConversion *conversion_;
  uint8_t buffer_[kBufferSize];
  int32_t used_ = 0;
  bool failed_ = false;
};

// A character the set lacks: the typewriter's stand-in where the options
// ask for one, else nothing.
template <class Output>
void putFallBack(Output &out, uint32_t code, bool convertDash, bool convertQuote) {
  if (convertDash && code == kEnDash) out.put("--");
  if (convertDash && code == kEmDash) out.put("---");
  if (convertQuote && (code == kOpenSingle || code == kCloseSingle)) out.put("'");
  if (convertQuote && (code == kOpenDouble || code == kCloseDouble)) out.put("\"");
}

}  // namespace talvenor::textfilter
