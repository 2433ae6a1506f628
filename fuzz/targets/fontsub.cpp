// The reader of the font substitution file: the payload is the file's text
// in the preferences folder. Whatever the bytes hold, what is read keeps
// names of 1 to 127 bytes, in order of the missing name without case, and
// what is written reads back the same.
#include <cstring>
#include <memory>
#include <string>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

// Everything read, one entry a line, checked on the way.
std::string contents(const TVD_FontSubstitutionHandle &table) {
  std::string text;
  for (uint32_t at = 0; at < table.count; ++at) {
    const TVD_FontSubstitution &entry = table.entries[at];
    for (const char *name : {entry.missing, entry.replacement}) {
      const size_t length = ::strnlen(name, TVD_FONTSUB_NAME_SIZE);
      if (length == 0 || length >= TVD_FONTSUB_NAME_SIZE) Fail("a name of 1 to 127 bytes");
    }
    if (entry.mode > TVD_FONTSUB_CONVERT) Fail("a mode other than convert or display");
    if (at && TV_stricmp(table.entries[at - 1].missing, entry.missing) > 0) Fail("entries out of order");
    text += std::string(entry.missing) + '\t' + entry.replacement + '\t' + std::to_string(entry.mode) + '\n';
  }
  return text;
}

struct Table {
  explicit Table(TVD_Display *display) : table(loadfontsubstitutefile(display)) {}
  ~Table() { TVD_DestroyFontSubstitutionHandle(table); }
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;
  TVD_FontSubstitutionHandle *table;
};

}  // namespace

void Run(Bytes payload) {
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  if (!PutPreference(app, "FontSubstitutionData", payload)) return;
  auto display = std::make_unique<TVD_Display>();
  display->app = app;

  {
    // Memory that runs out leaves entries out, never a broken table.
    FailingAllocations failing;
    Table read(display.get());
    if (read.table) contents(*read.table);
  }
  Table read(display.get());
  if (!read.table) return;
  const std::string first = contents(*read.table);
  if (!savefontsubstitutefile(read.table)) return;
  Table again(display.get());
  if (!again.table || contents(*again.table) != first) Fail("what was written reads back otherwise");
}

}  // namespace talvenor::fuzz
