// HTML: what the filter's three files share: the fifteen style names of
// its blocks, its instance and option records, the entity table, and its
// entry points.
#ifndef TALVENOR_HTML_H
#define TALVENOR_HTML_H

#include <cstdint>

#include "TextFrame.h"

namespace talvenor::html {

using textfilter::block;
using textfilter::Bytes;
using textfilter::command;
using textfilter::vnum;

constexpr size_t kStyleNameSize = 64;
constexpr int kStyleCount = 15;

// A style name as a VStr of at most 64 bytes of Unicode text.
struct StyleName {
  uint32_t length;
  uint8_t text[kStyleNameSize];
  Bytes bytes() const { return Bytes(reinterpret_cast<const char *>(text), length); }
};

// H1 to H6, P, PRE, ADDRESS, UL, DIR, MENU, OL, DLDD, DLDT, in this order.
struct HtmlStyleNames {
  StyleName names[kStyleCount];
};
enum StyleIndex { kH1 = 0, kP = 6, kPre = 7, kAddress = 8, kUl = 9, kDir, kMenu, kOl, kDldd, kDldt };

// One per module list: the names the panels last read, the defaults of the
// next calls.
struct HtmlInstance {
  uintptr_t unused;
  HtmlStyleNames names;
};

// The options of a load (the formatting switch and the names), and the
// record the panels' read action answers; a save uses the names alone.
struct HtmlParams {
  uint32_t retainFormat;
  HtmlStyleNames names;
};

// The fifteen words themselves, in the application's character set.
void defaultNames(apphandle app, HtmlStyleNames &names);

struct Entity {
  const char *name;
  uint32_t code;
};
extern const Entity ampcmd[];  // ended by a null name

uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::html

#endif
