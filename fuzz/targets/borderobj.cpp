// Border objects' stored data, as documents hand it back to the Borders
// extension: the payload is read into a border's kind data. Whatever the
// bytes, reading stays within them; what is read is written, and the
// written form reads back into kind data that writes the same bytes again.
#include <cstring>
#include <vector>

#include "app_record.h"
#include "borders.h"

namespace talvenor::fuzz {

namespace borders = talvenor::borders;

namespace {

std::vector<uint8_t> written(const borders::BorderData &data) {
  MHandle out = TV_MHAlloc(nullptr, 0, 0);
  uint32_t size = 0;
  std::vector<uint8_t> bytes;
  if (out && borders::writeBorderData(data, out, &size))
    bytes.assign(static_cast<const uint8_t *>(out->data), static_cast<const uint8_t *>(out->data) + size);
  TV_MHFree(out);
  return bytes;
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app;
  if (!app) Fail("no application record");
  // An exact copy, so that a read past the payload is caught.
  std::vector<uint8_t> input(payload.begin(), payload.end());
  borders::BorderData data{};
  {
    FailingAllocations failing;
    borders::defaultBorderData(app.get(), data);
    borders::readBorderData(app.get(), data, input.data(), static_cast<uint32_t>(input.size()));
  }
  if (!FailsAllocations()) {
    const std::vector<uint8_t> first = written(data);
    if (first.empty()) Fail("the kind data cannot be written");
    borders::BorderData again{};
    borders::defaultBorderData(app.get(), again);
    borders::readBorderData(app.get(), again, first.data(), static_cast<uint32_t>(first.size()));
    if (written(again) != first) Fail("the written form does not read back the same");
    borders::freeBorderData(again);
  }
  borders::freeBorderData(data);
}

}  // namespace talvenor::fuzz
