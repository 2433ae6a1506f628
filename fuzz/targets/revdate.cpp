// The date and time text of the revision dialogs: the payload is the text
// as typed, read into an entry's packed date and time. Reading stops at the
// text's end whatever it holds, and the date and time read, written again
// as the dialog writes them, read back the same.
#include <cstdio>
#include <vector>

#include "files/files.h"
#include "harness.h"

namespace talvenor::fuzz {

void Run(Bytes payload) {
  // A block of exactly the text and its end, so that a read past it is
  // caught.
  std::vector<char> text(payload.begin(), payload.end());
  text.push_back('\0');
  RevisionEntry entry{};
  getrevisiondatetime(&entry, text.data());
  if (entry.time & 0xFFFFu) Fail("seconds or more read into the time");
  char written[64];
  std::snprintf(written, sizeof written, "%u/%u/%u %u:%u", entry.date >> 16, (entry.date >> 8) & 0xFFu,
                entry.date & 0xFFu, entry.time >> 24, (entry.time >> 16) & 0xFFu);
  RevisionEntry again{};
  getrevisiondatetime(&again, written);
  if (again.date != entry.date || again.time != entry.time) Fail("a date written and read again differs");
}

}  // namespace talvenor::fuzz
