// ASCII: what the plain text filter's files share: its options, the texts
// of its alert and its entry points.
#ifndef TALVENOR_ASCII_H
#define TALVENOR_ASCII_H

#include <cstddef>
#include <cstdint>

#include "TextFrame.h"

namespace talvenor::ascii {

constexpr size_t kCharsetNameSize = 66;

// The options of a load or a save, and the record the panels' read action
// answers (the next call frees it).
struct PlainTextOptions {
  uint16_t convertQuote;
  uint16_t convertDash;
  uint16_t lineHasLF;  // load only
  char charsetName[kCharsetNameSize];
  CharacterSetTable *charset;
  char textcode[textfilter::kCodecNameSize];
};

// Defaults, the panel's record (freed), the script's words, then the words
// added to a command being recorded. False, with the script error set,
// when the words name a character set that is not loaded.
bool get_loadparam(apphandle app, const TagItem *tags, PlainTextOptions &options);
bool get_saveparam(apphandle app, const TagItem *tags, PlainTextOptions &options);

// The options panels by the call's action.
uintptr_t loadgui(apphandle app, const TagItem *tags);
uintptr_t savegui(apphandle app, const TagItem *tags);

// String table 102 of the resource file, read when the module starts: the
// conversion alert's buttons (0) and message (1). Null when unread.
const char *alertText(int index);

uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::ascii

#endif
