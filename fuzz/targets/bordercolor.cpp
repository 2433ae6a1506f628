// Border colour strings, as border objects keep them: the payload is parsed
// into a colour record, with the document's colour styles answering every
// style reference with the payload itself (so that references recurse as
// deep as the parser lets them). Whatever the bytes, parsing stays within
// them and ends; the record built into a string parses back into a record
// that builds the same string.
#include <cstring>
#include <vector>

#include "app_record.h"
#include "borders.h"

namespace talvenor::fuzz {

namespace borders = talvenor::borders;

namespace {

std::vector<uint8_t> styleData;
int styleTag = 0;
int lookups = 0;

void *searchTag(void *, const void *) {
  ++lookups;
  return &styleTag;
}

int32_t getTag(void *, uint16_t *, uint16_t *, void **, void **, MHandle data, uint32_t *length) {
  if (!TV_MHRealloc(data, styleData.size())) return 0;
  if (!styleData.empty()) std::memcpy(data->data, styleData.data(), styleData.size());
  *length = static_cast<uint32_t>(styleData.size());
  return 1;
}

const ModuleFunction kHost[] = {{borders::kHostSearchTag, reinterpret_cast<const void *>(searchTag)},
                                {borders::kHostGetTag, reinterpret_cast<const void *>(getTag)},
                                {0, nullptr}};

std::vector<uint8_t> built(apphandle app, const borders::BorderColor &record, int16_t colouronly) {
  uint32_t length = 0;
  uint8_t *bytes = borders::BuildColorEdit(app, &record, &length, colouronly);
  std::vector<uint8_t> out;
  if (bytes) out.assign(bytes, bytes + length);
  TV_MFree(bytes);
  return out;
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app;
  if (!app) Fail("no application record");
  TV_SetAppAttr(app.get(), APPATTR_UserData, kHost, TAG_END);
  styleData.assign(payload.begin(), payload.end());
  std::vector<uint8_t> input(payload.begin(), payload.end());
  int context = 0;
  auto *object = reinterpret_cast<Object *>(&context);
  borders::BorderColor record;
  lookups = 0;
  {
    FailingAllocations failing;
    borders::DefaultColorEdit(app.get(), &record);
    borders::ParseColorEdit(app.get(), object, &record, input.data(), static_cast<uint32_t>(input.size()));
  }
  if (lookups > borders::kColorDepth) Fail("style references followed too deep");
  if (record.namelength > sizeof record.name) Fail("a style name longer than its field");
  if (FailsAllocations()) return;
  for (int16_t colouronly : {0, 1}) {
    const std::vector<uint8_t> first = built(app.get(), record, colouronly);
    if (first.empty()) Fail("the record cannot be built");
    borders::BorderColor again;
    borders::DefaultColorEdit(app.get(), &again);
    borders::ParseColorEdit(app.get(), nullptr, &again, first.data(), static_cast<uint32_t>(first.size()));
    if (built(app.get(), again, colouronly) != first) Fail("a built colour does not parse back the same");
  }
}

}  // namespace talvenor::fuzz
