// RTF: what the filter's three files share: its entry points, the command
// codes it reads and writes, and the small helpers that build them.
#ifndef TALVENOR_RTF_H
#define TALVENOR_RTF_H

#include <cstdint>

#include "TextFrame.h"

namespace talvenor::rtf {

// Text command codes of the text stream.
enum : uint32_t {
  kStyleParagraph = 1,
  kStyleColor = 4,
  kTab = 10,
  kNewPara = 12,
  kNewLine = 13,
  kEndOfColumn = 14,
  kEndOfPage = 15,
  kNumber = 16,
  kDate = 18,
  kTime = 19,
  kTypeFont = 25,
  kTypeWidth = 26,
  kTypeSize = 27,
  kBold = 29,
  kItalic = 30,
  kOutline = 31,
  kShadow = 32,
  kUnderline = 34,
  kScript = 35,
  kSmallCaps = 36,
  kCase = 37,
  kAlignment = 53,
  kParaLeadBefore = 60,
  kLeftIndent = 64,
  kFirstLine = 65,
  kAutoHyphen = 78,
  kSoftBreak = 80,
  kTabRuler = 86,
  kRightIndent = 92,
  kParaLeadAfter = 93,
  kFill = 100,
  kColor = 102,
  kFillStyle = 103,
  kFillPattern = 104,
  kColorStyle = 111,
};

using textfilter::block;
using textfilter::Bytes;
using textfilter::command;
using textfilter::svnum;
using textfilter::vnum;

uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::rtf

#endif
