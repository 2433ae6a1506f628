// Tip files of the welcome navigator: the payload is a tip file's text,
// read as the navigator reads it for every kind of step. Whatever it holds,
// a tip shown is among the tips the file announces and holds, and its text
// is whole UTF-8 characters taken from the file.
#include <string>
#include <string_view>

#include "harness.h"
#include "windows/windows.h"

namespace talvenor::fuzz {

namespace {

bool wholeUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead >= 0x80 && lead < 0xC2) return false;
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    at += length;
  }
  return true;
}

}  // namespace

void Run(Bytes payload) {
  const std::string_view file(reinterpret_cast<const char *>(payload.data()), payload.size());
  const struct {
    uint32_t current;
    int32_t step;
    uint32_t random;
  } kSteps[] = {{0, 0, 0}, {0, 0, 16384}, {0, 0, 32767}, {0, -1, 0}, {3, 10, 0}, {7, -10, 0}, {0, 1, 0}};
  for (const auto &step : kSteps) {
    talvenor::vlm::windows::NavigatorTip tip;
    if (!talvenor::vlm::windows::navigatorTipText(file, step.current, step.step, step.random, tip)) continue;
    if (tip.count == 0 || tip.index >= tip.count) Fail("a tip outside the tips counted");
    if (tip.text.size() > file.size()) Fail("a tip longer than its file");
    if (!wholeUtf8(tip.text)) Fail("a tip of broken characters");
  }
}

}  // namespace talvenor::fuzz
