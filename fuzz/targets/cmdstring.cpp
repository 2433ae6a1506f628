// Command strings and variable-length numbers: every reader walks the
// payload without reading past it, each number survives its encoder, and
// the items walked, built again with the builder, read back the same.
#include <vector>

#include "TalvenorApp.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

struct Item {
  uint32_t values[4];
  std::vector<uint8_t> payload;
  bool operator==(const Item &other) const {
    if (values[0] != other.values[0]) return false;
    return values[0] != 0 || (values[1] == other.values[1] && values[2] == other.values[2] && payload == other.payload);
  }
};

// Checks that a reader took exactly what it answered, and no more than there
// was; called after the reader, with the cursor and count it left.
void checkStep(const uint8_t *before, int32_t remainingBefore, const uint8_t *after, int32_t remainingAfter,
               int32_t read) {
  if (read < 0 || after - before != read || remainingBefore - remainingAfter != read)
    Fail("a reader's answer and its cursor disagree");
  if (remainingBefore > 0 && read > remainingBefore) Fail("a reader read past the remaining bytes");
  if (remainingBefore <= 0 && read != 0) Fail("a reader read with nothing remaining");
}

std::vector<Item> walk(const uint8_t *cursor, int32_t remaining) {
  std::vector<Item> items;
  while (remaining > 0) {
    Item item{};
    const uint8_t *before = cursor;
    const int32_t had = remaining;
    const int32_t read = TV_GetVNumArray(&cursor, &remaining, item.values);
    // A command cut short is no item: nothing is read, and the walk ends.
    if (read == 0) {
      if (cursor != before || remaining != had) Fail("an item that is none moved the cursor");
      break;
    }
    checkStep(before, had, cursor, remaining, read);
    if (item.values[0] == 0) {
      if (item.values[3] > static_cast<uint32_t>(remaining)) Fail("a command's payload runs past the data");
      item.payload.assign(cursor, cursor + item.values[3]);
      cursor += item.values[3];
      remaining -= static_cast<int32_t>(item.values[3]);
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Each reader once over the whole payload, from the start.
void readAll(const uint8_t *start, int32_t size) {
  const uint8_t *cursor = start;
  int32_t remaining = size;
  while (remaining > 0) {
    const uint8_t *before = cursor;
    const int32_t had = remaining;
    switch (*cursor % 9) {
      case 0: {
        uint32_t value = 0;
        {
          const int32_t read = TV_GetVNumL(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        uint8_t encoded[5];
        const int32_t length = TV_MakeVNUM(encoded, value);
        const uint8_t *again = encoded;
        int32_t left = length;
        uint32_t decoded = ~value;
        if (length < 1 || length > 5 || TV_GetVNumL(&again, &left, &decoded) != length || decoded != value)
          Fail("a VNUM does not survive its encoder");
        break;
      }
      case 1: {
        int32_t value = 0;
        {
          const int32_t read = TV_GetSVNumL(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        uint8_t encoded[5];
        const int32_t length = TV_MakeSVNUM(encoded, value);
        const uint8_t *again = encoded;
        int32_t left = length;
        int32_t decoded = ~value;
        if (length < 1 || length > 5 || TV_GetSVNumL(&again, &left, &decoded) != length || decoded != value)
          Fail("an SVNUM does not survive its encoder");
        break;
      }
      case 2: {
        uint16_t value;
        {
          const int32_t read = TV_GetVNumW(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        break;
      }
      case 3: {
        uint8_t value;
        {
          const int32_t read = TV_GetVNumB(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        break;
      }
      case 4: {
        int16_t value;
        {
          const int32_t read = TV_GetSVNumW(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        break;
      }
      case 5: {
        const int32_t read = TV_SkipVNum(&cursor, &remaining);
        checkStep(before, had, cursor, remaining, read);
      } break;
      case 6: {
        uint32_t value;
        {
          const int32_t read = TV_GetNumL(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        break;
      }
      case 7: {
        int16_t value;
        {
          const int32_t read = TV_GetNumW(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        break;
      }
      default: {
        uint8_t value;
        {
          const int32_t read = TV_GetNumB(&cursor, &remaining, &value);
          checkStep(before, had, cursor, remaining, read);
        }
        break;
      }
    }
    // A fixed-size number short of bytes reads nothing: step over one byte.
    if (cursor == before) {
      ++cursor;
      --remaining;
    }
  }
}

// The items built again; empty when the builder ran out of memory.
std::vector<uint8_t> build(const std::vector<Item> &items) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return {};
  bool ok = true;
  for (const Item &item : items) {
    if (item.values[0]) {
      ok = ok && TV_AddCommandVNUM(builder, item.values[0]);
    } else {
      ok = ok && TV_StartCommand(builder, item.values[1], item.values[2]);
      ok = ok && TV_AddCommandDATA(builder, item.payload.data(), static_cast<uint32_t>(item.payload.size()));
      ok = ok && TV_EndCommand(builder);
    }
  }
  if (!ok) {
    TV_AbortCommandString(builder);
    return {};
  }
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(builder, &length);
  if (!string) return {};
  std::vector<uint8_t> bytes(string, string + length);
  TV_MFree(string);
  return bytes;
}

}  // namespace

void Run(Bytes payload) {
  // A copy of exactly the payload's size, so that a read past it is caught.
  const std::vector<uint8_t> copy(payload.begin(), payload.end());
  const auto size = static_cast<int32_t>(copy.size());
  readAll(copy.data(), size);
  const std::vector<Item> items = walk(copy.data(), size);
  std::vector<uint8_t> built;
  {
    FailingAllocations failing;
    built = build(items);
  }
  if (!built.empty() && walk(built.data(), static_cast<int32_t>(built.size())) != items)
    Fail("the items built again read back otherwise");
}

}  // namespace talvenor::fuzz
