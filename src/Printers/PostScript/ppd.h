// PostScript driver: the PPD reader. A PPD file, and every file it
// includes, becomes a tree of groups (*OpenGroup), user-interface entries
// (*OpenUI) and keys (every other main-keyword line) that keeps each line's
// keyword, option, translations and value as text; nothing but the
// structure keywords is interpreted. The driver's options and its output
// look up what they need.
#ifndef TALVENOR_POSTSCRIPT_PPD_H
#define TALVENOR_POSTSCRIPT_PPD_H

#include <cstddef>
#include <cstdint>

#include "TalvenorApp.h"

namespace talvenor::ps {

// Keywords and *Include names are read into buffers of this size (up to
// 47 bytes); translations are converted in buffers of kPPDTextSize (up to
// 399 bytes). Longer ones are cut at a whole character.
constexpr size_t kPPDKeywordSize = 48;
constexpr size_t kPPDTextSize = 400;
// How deep *Include lines may nest: a file that includes itself stops here.
constexpr int32_t kPPDIncludeDepth = 8;

// Value types of a key.
constexpr uint16_t kPPDNoValue = 0;
constexpr uint16_t kPPDText = 1;
constexpr uint16_t kPPDSymbol = 3;
constexpr uint16_t kPPDQuoted = 4;

// Types of a UI entry.
constexpr uint16_t kPPDPickOne = 1;
constexpr uint16_t kPPDPickMany = 2;
constexpr uint16_t kPPDBoolean = 3;

// Container kinds of PPDGet.
constexpr uint16_t kPPDDescription = 0;
constexpr uint16_t kPPDGroup = 1;
constexpr uint16_t kPPDUI = 2;
constexpr uint16_t kPPDKey = 3;

// What PPDGet answers (see PPDGet for which apply to which container).
constexpr uint16_t kPPDNext = 0;
constexpr uint16_t kPPDGetGroup = 1;
constexpr uint16_t kPPDGetUI = 2;
constexpr uint16_t kPPDGetKey = 3;
constexpr uint16_t kPPDName = 4;  // a group's or UI entry's name, a key's keyword
constexpr uint16_t kPPDOption = 5;
constexpr uint16_t kPPDOptionTranslation = 6;
constexpr uint16_t kPPDValue = 7;
constexpr uint16_t kPPDValueTranslation = 8;
constexpr uint16_t kPPDType = 9;  // a UI entry's type, a key's value type

// Every text is a zero-terminated copy of its own, owned by its entry, or
// NULL; every list keeps the order of the file.
struct PPDKey {
  PPDKey *next;
  char *keyword;  // without its '*'
  char *option;
  char *optiontranslation;
  uint16_t type;  // kPPDNoValue ... kPPDQuoted
  char *value;    // a quoted string without its quotes, a symbol without its '^'
  char *valuetranslation;
};

struct PPDUI {
  PPDUI *next;
  uint16_t type;  // kPPDPickOne, kPPDPickMany, kPPDBoolean
  char *name;     // the option keyword of the *OpenUI line, without its '*'
  PPDKey *keys;
};

struct PPDGroup {
  PPDGroup *next;
  char *name;
  PPDGroup *groups;
  PPDUI *uis;
  PPDKey *keys;
};

struct PPDDescription {
  apphandle app;
  uint16_t uses;
  PPDGroup *groups;
  PPDUI *uis;
  PPDKey *keys;
  // Where translations are converted from the Amiga set to the
  // application's own.
  char text[kPPDTextSize];
  uint8_t unicode[kPPDTextSize];
};

// A new description of the file (with one use), or NULL when the file is
// missing, empty or unreadable or does not parse; the reasons go to the
// debug output.
PPDDescription *PPDParse(apphandle app, const char *path);
// One more use of the description (NULL for NULL); descriptions are shared,
// never copied.
PPDDescription *PPDClone(PPDDescription *description);
// Drops a use; the last frees the whole tree. NULL is ignored.
void PPDFree(PPDDescription *description);
// One lookup in a container of the description (the description itself, a
// group, a UI entry or a key, as `kind` says); `name` may be NULL. Answers
// an entry, a text or a number as the table of kinds and questions gives,
// 0 for every other question.
//   description: 1 first top-level group named `name` (NULL: the first),
//                2 the same of UI entries, 3 of keys by keyword
//   group:       0 or 1 the next group, 2 its UI entry named, 3 its key
//                with that keyword, 4 its name
//   UI entry:    0 or 2 the next UI entry, 3 its key with that keyword,
//                4 its name, 9 its type
//   key:         0 or 3 the next key (with a name: the next of that
//                keyword), 4 keyword, 5 option, 6 option translation,
//                7 value, 8 value translation, 9 value type
uintptr_t PPDGet(const PPDDescription *description, uint16_t kind, const void *container, uint16_t what,
                 const char *name);

// ------------------------------------------- the lookups the driver makes

// A UI entry by name at the top level or, failing that, inside a group
// (groups searched in file order, nested ones before the next); NULL when
// there is none.
const PPDUI *ppdFindUI(const PPDDescription *description, const char *name);
// A group by name at the top level or nested in one; NULL when none.
const PPDGroup *ppdFindGroup(const PPDDescription *description, const char *name);
// The UI entry of that name inside the group (or its nested groups).
const PPDUI *ppdFindGroupUI(const PPDGroup *group, const char *name);
// The option chosen in a UI entry: the first of its keys with the keyword
// whose option keyword is `option` and which has a value; NULL when none.
const PPDKey *ppdChooseOption(const PPDUI *ui, const char *keyword, const char *option);
// The invocation code of an option: the value of the option chosen in the
// UI entry named `keyword`; NULL when there is none.
const char *ppdOptionCode(const PPDDescription *description, const char *keyword, const char *option);
// The value of the first top-level key with the keyword, or NULL.
const char *ppdTopValue(const PPDDescription *description, const char *keyword);
// The first top-level key with the keyword and option, or NULL.
const PPDKey *ppdTopKey(const PPDDescription *description, const char *keyword, const char *option);
// The printer's NickName, or NULL.
const char *ppdNickName(const PPDDescription *description);
// The size of a PPD paper in points: its top-level PaperDimension (width,
// height); false when the PPD has none for it.
bool ppdPaperDimension(const PPDDescription *description, const char *paper, int32_t *width, int32_t *height);
// The imageable area of a PPD paper in points (left, bottom, right, top);
// false when the PPD has none for it.
bool ppdImageableArea(const PPDDescription *description, const char *paper, int32_t area[4]);

// The length of the longest start of text[0..length) of at most `room`
// bytes that ends at a whole character: a UTF-8 sequence cut by the limit
// is left out whole.
size_t ppdWholeCharacters(const char *text, size_t length, size_t room);

}  // namespace talvenor::ps

#endif
