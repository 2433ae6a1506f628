// The spelling scanner: the payload is a text's items (characters as
// VNUMs, commands with their payloads), scanned word after word as the
// Spell Check palette scans it, from the start and then on from each word
// found. Every word lies inside the text, begins and ends at an item's
// offset, holds a letter and fits its room, and the scan moves forward.
#include <cstdint>
#include <set>

#include "common/common.h"
#include "harness.h"
#include "text/spell_internal.h"
#include "text/text.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  const uint8_t *items = payload.data();
  const auto length = static_cast<int32_t>(payload.size());
  // The offsets that begin an item, and the one after the last whole item.
  std::set<uint32_t> offsets;
  const uint8_t *cursor = items;
  int32_t remaining = length;
  talvenor::vlm::TextItem item{};
  offsets.insert(0);
  while (talvenor::vlm::nextTextItem(cursor, remaining, item)) offsets.insert(static_cast<uint32_t>(cursor - items));
  talvenor::vlm::SpellScan scan{};
  uint32_t offset = 0, start = 0, end = 0;
  bool fromStart = true;
  for (int32_t words = 0; words <= length; ++words) {
    bool found = false;
    {
      FailingAllocations failing;
      found = talvenor::vlm::scanSpellWord(scan, items, length, offset, fromStart, start, end);
    }
    if (!found) return;
    if (start >= end || end > static_cast<uint32_t>(length)) Fail("a word outside its text");
    if (!offsets.count(start) || !offsets.count(end)) Fail("a word that does not begin or end at an item");
    if (start < offset || (!fromStart && start == offset)) Fail("the scan did not move on");
    if (scan.word.length == 0 || scan.word.length > VSTR_NAMESIZE) Fail("a word that does not fit its room");
    if (scan.language.length > VSTR_NAMESIZE) Fail("a language that does not fit its room");
    offset = start;
    fromStart = false;
  }
  Fail("more words than bytes");
}

}  // namespace talvenor::fuzz
