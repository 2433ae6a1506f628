// Tracking, leading, the paragraph's format and its rules. Each dialog edits
// a copy of the caller's record and copies it back only on OK, so that the
// menu, the text attributes dialog and the style-tag dialogs can all hand it
// their record and issue (or keep) what comes back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace parareq {
namespace {

// All four requesters use these two ids for their ending buttons. The callbacks end the run on
// either, and runDialog counts kOK alone as acceptance.
constexpr uint16_t kOK = 1, kCancel = 2;
constexpr uint16_t kTextStrings = 101, kBulletLabel = 37, kDropCapLabel = 38;
// The floor readLeading puts under fixed and grid leading, so a typed 0 becomes 6350. It is a
// quarter of the 25400 that leading_events doubles for its automatic preset.
constexpr COORD kQuarterPoint = 6350;

// A set bit says the record holds no single value for that attribute. The fill functions then show
// a blank field or no pop-up item, and the read functions set the bit again for whatever is still
// blank.
bool isMixed(const FormatAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

// Touches the one bit and leaves the attribute's stored value alone, so a field marked mixed still
// carries its old number. Code that reads the value has to test the bit first.
void markMixed(FormatAttributes &record, int bit, bool on) {
  if (on)
    record.mixedBits[TEXTBIT_WORD(bit)] |= TEXTBIT_MASK(bit);
  else
    record.mixedBits[TEXTBIT_WORD(bit)] &= ~TEXTBIT_MASK(bit);
}

// ------------------------------------------------------------ controls

bool emptyField(WindowHandle *requester, uint16_t id) {
  // Spaces and tabs alone count as empty. The read functions rely on this test to tell "leave as
  // it is" from a typed 0, so it has to come before any conversion of the field.
  return fieldText(requester, id).find_first_not_of(" \t") == std::string::npos;
}

// The control attribute says hidden, not shown, so the flag is turned round here.
void show(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Hidden, on ? 0 : 1, TAG_END);
}

// Distances in the text unit (leading, paragraph space, rules) and in the
// horizontal one (indents, the last line's flush).
void showTextDistance(WindowHandle *requester, uint16_t id, COORD value) {
  char buffer[TV_CTOA_SIZE] = {};
  VLM_TCtoA(value, buffer);
  setControlText(requester, id, buffer);
}

void showAcross(WindowHandle *requester, uint16_t id, COORD value) {
  char buffer[TV_CTOA_SIZE] = {};
  VLM_HCtoA(value, buffer);
  setControlText(requester, id, buffer);
}

void showNumber(WindowHandle *requester, uint16_t id, int32_t value) {
  setControlText(requester, id, std::to_string(value).c_str());
}

// A field read as hundredths (100 times the number typed) within bounds.
int32_t percentWithin(WindowHandle *requester, uint16_t id, int32_t least, int32_t most) {
  // The bounds are in hundredths as well, since the clamp follows the scaling: 120 typed gives
  // 12000, and a limit of 65535 stands for 655.35. Callers pick limits that fit the record field
  // they cast to.
  return std::clamp<int32_t>(TV_AtoD(fieldText(requester, id).c_str(), 100, nullptr, nullptr), least, most);
}

// The same clamp with a factor of 1, for counts of lines and characters: 70000 typed comes back as
// 65535 when that is the upper bound.
int32_t numberWithin(WindowHandle *requester, uint16_t id, int32_t least, int32_t most) {
  return std::clamp<int32_t>(TV_AtoD(fieldText(requester, id).c_str(), 1, nullptr, nullptr), least, most);
}

// No bounds are applied here or in acrossDistance. A caller whose field can't hold a negative
// distance has to clamp the result itself.
COORD textDistance(WindowHandle *requester, uint16_t id) {
  return VLM_AtoTC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

COORD acrossDistance(WindowHandle *requester, uint16_t id) {
  return VLM_AtoHC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

// Tri-state boxes: 0 off, 1 on, 2 undefined.
constexpr uintptr_t kOff = 0, kOn = 1, kUndefined = 2;

// Can return any of the three states, so a reader has to deal with kUndefined before it stores a
// plain 0 or 1.
uintptr_t boxState(WindowHandle *requester, uint16_t id) {
  return TV_GetReqObjAttr(requester, id, CTRLATTR_MixedState);
}

void setBox(WindowHandle *requester, uint16_t id, uintptr_t state) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_MixedState, state, TAG_END);
}

// One character as native text, and the first character of native text.
std::string characterText(uint32_t code) {
  // Code 0 stands for "no character" and gives empty text, as does a character that the current
  // character set can't express. The control then shows blank.
  if (!code) return {};
  uint8_t encoded[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(encoded, code);
  char native[32] = {};
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, encoded, length, CSET_CURRENT)) return {};
  return native;
}

// Returns 0 for empty text and for text that can't be converted. A stored bulletChar of 0 means
// there is no bullet, so callers can store the result directly.
uint32_t firstCharacter(const std::string &text) {
  if (text.empty()) return 0;
  // Every byte of native text gives at most one character.
  std::vector<uint8_t> codes(text.size() * VNUM_MAXBYTES + 1);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, codes.data(), static_cast<int32_t>(codes.size()), &length, text.c_str(),
                                CSET_CURRENT))
    return 0;
  const uint8_t *cursor = codes.data();
  int32_t remaining = length;
  uint32_t code = 0;
  // Decodes a single value from the front of the buffer; further characters in the field are
  // ignored, so "ab" gives the code of "a".
  return TV_GetVNumL(&cursor, &remaining, &code) ? code : 0;
}

// The requester's user data: where it was opened and the copy it edits.
struct ParagraphDialog {
  // Lives on the heap for the length of one runDialog call. The requester is created and freed by
  // runDialog, not by this struct, and `working` is the record that the callbacks and the nested
  // dialogs change while the requester is up.
  WindowHandle *parent;
  LayoutElement *element;
  TextAttributes working;
  WindowHandle *requester;
};

// The dialogs without work of their own while they run: OK and Cancel end
// them.
int32_t ending_callback(WinMsg *message) {
  // A result of -1 ends the run, for Cancel and the close box as much as for OK. Which of them it
  // was is sorted out afterwards in runDialog from the ending message.
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type == WINMSG_CONTROL && (message->id == kOK || message->id == kCancel)) return -1;
  return 0;
}

// The default `release` of runDialog, for dialogs whose fill attaches nothing that has to be let
// go.
void keepAll(ParagraphDialog &) {}

// Runs a requester over the parent on a copy of the record: `fill` shows the
// copy, `read` takes the controls back into it after OK, when the copy
// replaces the record; `release` lets go of what `fill` attached, on every
// path, before the requester is freed.
template <typename Fill, typename Read, typename Release = void (*)(ParagraphDialog &)>
int32_t runDialog(uint16_t id, WindowHandle *parent, LayoutElement *element, TextAttributes *record,
                  TV_WinFunc callback, Fill fill, Read read, Release release = keepAll) {
  // Returns 1 only when OK was pressed and the record replaced. Cancel, closing, a null record and
  // a requester that can't be created all give 0 and leave the caller's record as it was.
  if (!record) return 0;
  // The nothrow form turns a failed allocation into a plain 0. The unique_ptr covers the early
  // return below, and on the normal path it deletes the dialog after TV_FreeRequester, so the user
  // data outlives the window that points to it.
  std::unique_ptr<ParagraphDialog> dialog(new (std::nothrow) ParagraphDialog{});
  if (!dialog) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (!requester) return 0;
  // A null parent is allowed: the requester then runs without being attached to a window.
  if (parent) TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  dialog->parent = parent;
  dialog->element = element;
  dialog->working = *record;
  dialog->requester = requester;
  // Has to be set before the requester runs, because the format and rules callbacks get their
  // ParagraphDialog back from the message's user data and do nothing when it is null.
  TV_SetWindowAttr(requester, WINATTR_UserData, reinterpret_cast<uintptr_t>(dialog.get()), TAG_END);
  fill(*dialog);
  const WinMsg *ending = TV_DoRequester(requester, callback, reinterpret_cast<uintptr_t>(dialog.get()));
  // A null message, the close box and Cancel all count as not accepted.
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) {
    // The controls are read only now, so whatever the callbacks wrote into the copy meanwhile
    // (paint, outdent, bullet) reaches the caller on OK and is dropped with the copy otherwise.
    read(*dialog);
    *record = dialog->working;
  }
  release(*dialog);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

// ------------------------------------------------------------ tracking

constexpr uint16_t kTrackTable = 10, kTracking = 11, kLastLineFlush = 12, kRangeFirst = 20, kStretchFirst = 30;

// The tracking tables in the pop-up's order (items 1 to 7).
constexpr uint8_t kTrackTables[] = {0, 10, 15, 20, 25, 30, 1};

// Each mixed attribute leaves its control blank, which readTracking takes as "keep". An OK without
// edits therefore marks the same attributes mixed again.
void fillTracking(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  const TextAttributes &record = dialog.working;
  int32_t table = 0;
  // Looks the stored table number up in kTrackTables: 15 is at index 2 and shows item 3. A number
  // that isn't listed leaves 0, so the pop-up shows no item, just as for a mixed table.
  if (!isMixed(record, TABIT_TRACKTABLE))
    for (int32_t n = 0; n < 7; ++n)
      if (kTrackTables[n] == record.trackTable) table = n + 1;
  showControlItem(r, kTrackTable, table);
  if (isMixed(record, TABIT_TRACKING))
    setControlText(r, kTracking, "");
  else
    showControlPercent(r, kTracking, record.tracking);
  if (isMixed(record, TABIT_LASTLINEFLUSH))
    setControlText(r, kLastLineFlush, "");
  else
    showAcross(r, kLastLineFlush, static_cast<COORD>(record.lastLineFlush));
  // One mixed bit covers all six range fields and another the three stretch fields, so each group
  // is shown whole or left blank whole.
  const bool range = !isMixed(record, TABIT_TRACKRANGE), stretch = !isMixed(record, TABIT_TRACKSTRETCH);
  for (uint16_t n = 0; n < 3; ++n) {
    // Control ids run on from the group's first: spacings are 20 to 22, scales 23 to 25, stretches
    // 30 to 32. readTracking computes the same ids, so the two have to change together.
    const auto spacing = static_cast<uint16_t>(kRangeFirst + n), scale = static_cast<uint16_t>(kRangeFirst + 3 + n),
               stretched = static_cast<uint16_t>(kStretchFirst + n);
    range ? showControlPercent(r, spacing, record.trackRange.spacing[n]) : setControlText(r, spacing, "");
    range ? showControlPercent(r, scale, record.trackRange.scale[n]) : setControlText(r, scale, "");
    stretch ? showControlPercent(r, stretched, record.trackStretch[n]) : setControlText(r, stretched, "");
  }
}

void readTracking(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  const int32_t table = controlItem(r, kTrackTable);
  // No item chosen marks the table mixed and leaves trackTable as it was; items 1 to 7 map back
  // through kTrackTables, so item 3 stores 15.
  markMixed(record, TABIT_TRACKTABLE, table < 1 || table > 7);
  if (table >= 1 && table <= 7) record.trackTable = kTrackTables[table - 1];
  markMixed(record, TABIT_TRACKING, emptyField(r, kTracking));
  // The limits are those of the signed 16-bit field: 400 typed would be 40000, is clamped to
  // 32767, and so survives the cast.
  if (!emptyField(r, kTracking)) record.tracking = static_cast<int16_t>(percentWithin(r, kTracking, -32767, 32767));
  markMixed(record, TABIT_LASTLINEFLUSH, emptyField(r, kLastLineFlush));
  // The flush is stored unsigned. Without the floor of 0 a negative entry would wrap to a huge
  // distance in the cast.
  if (!emptyField(r, kLastLineFlush))
    record.lastLineFlush = static_cast<uint32_t>(std::max<COORD>(0, acrossDistance(r, kLastLineFlush)));
  // The range is one setting: any field left empty leaves all of it.
  bool range = true, stretch = true;
  // Goes over ids 20 to 25, spacings and scales together. One blank among the six makes the whole
  // range mixed, and the five typed values are then not read.
  for (uint16_t n = 0; n < 6; ++n) range = range && !emptyField(r, static_cast<uint16_t>(kRangeFirst + n));
  for (uint16_t n = 0; n < 3; ++n) stretch = stretch && !emptyField(r, static_cast<uint16_t>(kStretchFirst + n));
  markMixed(record, TABIT_TRACKRANGE, !range);
  markMixed(record, TABIT_TRACKSTRETCH, !stretch);
  // Spacings may be negative and are held to a signed 16-bit range, while scales and stretches are
  // unsigned and start at 0. Both sets of limits keep the casts from changing a value.
  for (uint16_t n = 0; n < 3; ++n) {
    if (range) {
      record.trackRange.spacing[n] =
          static_cast<int16_t>(percentWithin(r, static_cast<uint16_t>(kRangeFirst + n), -32767, 32767));
      record.trackRange.scale[n] =
          static_cast<uint16_t>(percentWithin(r, static_cast<uint16_t>(kRangeFirst + 3 + n), 0, 65535));
    }
    if (stretch)
      record.trackStretch[n] =
          static_cast<uint16_t>(percentWithin(r, static_cast<uint16_t>(kStretchFirst + n), 0, 65535));
  }
}

// ------------------------------------------------------------ leading

constexpr uint16_t kLeadingMode = 10, kLeadingValue = 11, kBaseline = 12, kBaselinePercent = 13, kMaintain = 15;

// The leading pop-up's items: automatic, relative, fixed, local grid.
constexpr uint8_t kLeadingModes[] = {1, 3, 2, 4};

// `mode` is the record's number, not the pop-up item: 3 is relative and shows as a percentage. The
// other modes hold a distance.
void showLeadingValue(WindowHandle *r, uint8_t mode, int32_t value) {
  if (mode == 3)
    showControlPercent(r, kLeadingValue, value);
  else
    showTextDistance(r, kLeadingValue, value);
}

void fillLeading(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  const TextAttributes &record = dialog.working;
  // Record modes and pop-up items are ordered differently: mode 3 is item 2, and mode 2 is item 3.
  // kLeadingModes translates in both directions, here by search and in readLeading by index.
  int32_t mode = 0;
  if (!isMixed(record, TABIT_LEADINGMODE))
    for (int32_t n = 0; n < 4; ++n)
      if (kLeadingModes[n] == record.leadingMode) mode = n + 1;
  showControlItem(r, kLeadingMode, mode);
  enableControl(r, kLeadingValue, mode != 0);
  // Without a known mode the number could be a percentage or a distance, so it is left blank even
  // when the value itself isn't mixed.
  if (isMixed(record, TABIT_LEADING) || mode == 0)
    setControlText(r, kLeadingValue, "");
  else
    showLeadingValue(r, record.leadingMode, record.leading);

  // The baseline pop-up offers relative 80 % and 100 %, grid (relative to
  // the type, 0 %) and any other relative value.
  int32_t baseline = 0;
  // Says whether the stored value can be shown as a percentage. It stays true when one of the four
  // baseline items is found and goes false when none is, which blanks the field.
  bool percentShown = true;
  const bool modeMixed = isMixed(record, TABIT_BASELINELEADMODE), valueMixed = isMixed(record, TABIT_BASELINELEAD);
  const auto value = static_cast<int32_t>(record.baselineLead);
  // Mode 2 with 8000 is item 1, with 10000 item 2, and with 9000 or a mixed value item 4. Mode 4
  // is the grid item only when its value is a known 0. Any other pairing shows no item, so that an
  // OK leaves it mixed instead of turning it into something else.
  if (modeMixed)
    percentShown = false;
  else if (record.baselineLeadMode == 2)
    baseline = valueMixed ? 4 : value == 8000 ? 1 : value == 10000 ? 2 : 4;
  else if (record.baselineLeadMode == 4 && value == 0 && !valueMixed)
    baseline = 3;
  else
    percentShown = false;
  showControlItem(r, kBaseline, baseline);
  // The percentage can be edited under item 4 alone, since readLeading takes the other items'
  // values from the item itself and not from the field.
  enableControl(r, kBaselinePercent, baseline == 4);
  if (percentShown && !valueMixed)
    showControlPercent(r, kBaselinePercent, value);
  else
    setControlText(r, kBaselinePercent, "");
  setBox(r, kMaintain, isMixed(record, TABIT_MAINTAINLEAD) ? kUndefined : record.maintainLeading ? kOn : kOff);
}

void readLeading(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  // Reads the leading, the baseline and the maintain box on their own, so one of them left
  // undefined doesn't keep the others from being stored.
  const int32_t mode = controlItem(r, kLeadingMode);
  if (mode >= 1 && mode <= 4) {
    record.leadingMode = kLeadingModes[mode - 1];
    markMixed(record, TABIT_LEADINGMODE, false);
    // A value left empty stays as each paragraph has it, as every empty
    // field of these dialogs does: an unchanged OK on paragraphs whose
    // leadings differ must not give them all 0.
    const bool empty = emptyField(r, kLeadingValue);
    markMixed(record, TABIT_LEADING, empty);
    // Automatic leading takes the distance as typed, without a floor. Relative leading runs from
    // 100 to 65535 hundredths, so 0 typed becomes 1 %. Fixed and grid leading get at least
    // kQuarterPoint.
    if (!empty) {
      if (mode == 1)
        record.leading = textDistance(r, kLeadingValue);
      else if (mode == 2)
        record.leading = percentWithin(r, kLeadingValue, 100, 65535);
      else
        record.leading = std::max<COORD>(kQuarterPoint, textDistance(r, kLeadingValue));
    }
  } else {
    // With no mode chosen, the value can't be interpreted either, so both bits are set and the
    // stored numbers stay untouched.
    markMixed(record, TABIT_LEADINGMODE, true);
    markMixed(record, TABIT_LEADING, true);
  }
  const int32_t baseline = controlItem(r, kBaseline);
  // Starts as mixed for anything outside items 1 to 4; the switch adds the one further case, item
  // 4 with an empty field.
  bool baselineMixed = baseline < 1 || baseline > 4;
  switch (baseline) {
    case 1: record.baselineLeadMode = 2, record.baselineLead = 8000; break;
    case 2: record.baselineLeadMode = 2, record.baselineLead = 10000; break;
    case 3: record.baselineLeadMode = 4, record.baselineLead = 0; break;
    case 4:
      if (emptyField(r, kBaselinePercent)) {
        baselineMixed = true;
      } else {
        // Other relative values share mode 2 with the first two items. Typing 80 here stores 8000,
        // which fillLeading shows as item 1 when the dialog is next opened.
        record.baselineLeadMode = 2;
        record.baselineLead = static_cast<uint32_t>(percentWithin(r, kBaselinePercent, 0, 65535));
      }
      break;
    default: break;
  }
  // The baseline mode and its value are set or cleared as a pair, because a value has no meaning
  // without its mode.
  markMixed(record, TABIT_BASELINELEADMODE, baselineMixed);
  markMixed(record, TABIT_BASELINELEAD, baselineMixed);
  const uintptr_t maintain = boxState(r, kMaintain);
  markMixed(record, TABIT_MAINTAINLEAD, maintain == kUndefined);
  if (maintain != kUndefined) record.maintainLeading = maintain == kOn ? 1 : 0;
}

// Only adjusts controls and doesn't touch the working copy; the window comes from the message, so
// no user data is needed. The result is taken by readLeading after OK.
int32_t leading_events(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOK || message->id == kCancel) return -1;
  WindowHandle *r = message->window;
  if (!r) return 0;
  if (message->id == kLeadingMode) {
    const int32_t mode = controlItem(r, kLeadingMode);
    // A new mode changes the unit of the value field, so the old text is replaced: a preset
    // distance for automatic, 120 % for relative, blank for fixed and grid. If the blank is left,
    // readLeading marks the value mixed.
    if (mode == 1)
      showTextDistance(r, kLeadingValue, 2 * 25400);
    else if (mode == 2)
      showControlPercent(r, kLeadingValue, 12000);
    else if (mode == 3 || mode == 4)
      setControlText(r, kLeadingValue, "");
    enableControl(r, kLeadingValue, mode >= 1 && mode <= 4);
  } else if (message->id == kBaseline) {
    const int32_t baseline = controlItem(r, kBaseline);
    // Items 1 and 2 write their percentage into a field that is then disabled. Going on to item 4
    // leaves that number there as a starting point, now open to editing.
    if (baseline == 1 || baseline == 2) showControlPercent(r, kBaselinePercent, baseline == 1 ? 8000 : 10000);
    if (baseline == 3) setControlText(r, kBaselinePercent, "");
    enableControl(r, kBaselinePercent, baseline == 4);
  }
  return 0;
}

// ------------------------------------------------------------ paragraph format

constexpr uint16_t kLeftIndent = 10, kRightIndent = 11, kFirstLine = 13, kSpaceBefore = 20, kSpaceAfter = 22,
                   kWidowOrphan = 30, kWidowLines = 31, kOrphanLines = 32, kDecoration = 40, kDecorationFont = 41,
                   kDecorationText = 42, kDropCapChars = 43, kCharacterButton = 44, kFontButton = 45, kOutdentBox = 46,
                   kDecorationPaint = 47, kAlignment = 50;

// The decoration pop-up's items.
constexpr int32_t kNoDecoration = 1, kBullet = 2, kDropCap = 3, kNumbered = 4;

// The paragraph space pop-ups: 1 none, 2 relative, 3 fixed; the grid modes
// and a mixed mode show no item.
int32_t spaceItem(uint8_t mode) { return mode == 0 ? 1 : mode == 2 ? 2 : mode == 1 ? 3 : 0; }

// Serves both paragraph spaces. The value field's id is the pop-up's plus one, 21 for 20 and 23
// for 22, which readSpace and the callback depend on too.
void fillSpace(WindowHandle *r, uint16_t popup, const TextAttributes &record, int modeBit, int valueBit, uint8_t mode,
               int32_t value) {
  // Mode 1, fixed, is item 3, and mode 2, relative, is item 2. The grid modes give item 0, so the
  // field is blank and disabled for them.
  const int32_t item = isMixed(record, modeBit) ? 0 : spaceItem(mode);
  showControlItem(r, popup, item);
  const auto field = static_cast<uint16_t>(popup + 1);
  enableControl(r, field, item == 2 || item == 3);
  if (isMixed(record, valueBit) || (item != 2 && item != 3))
    setControlText(r, field, "");
  else if (item == 2)
    showControlPercent(r, field, value);
  else
    showTextDistance(r, field, value);
}

// `mode` and `value` refer straight into the record, so on the paths where they aren't assigned,
// the record keeps what it had.
void readSpace(WindowHandle *r, uint16_t popup, TextAttributes &record, int modeBit, int valueBit, uint8_t &mode,
               int32_t &value) {
  const int32_t item = controlItem(r, popup);
  const auto field = static_cast<uint16_t>(popup + 1);
  // Covers mixed modes and grid modes alike, neither of which has an item. Marking both bits
  // leaves them to each paragraph instead of replacing them with one of the three choices.
  if (item < 1 || item > 3) {
    markMixed(record, modeBit, true);
    markMixed(record, valueBit, true);
    return;
  }
  markMixed(record, modeBit, false);
  markMixed(record, valueBit, false);
  // For "none" the mode alone is enough: the old value stays in the record, and fillSpace doesn't
  // show it for this item.
  if (item == 1) {
    mode = 0;
    return;
  }
  // The inverse of spaceItem: item 3 stores mode 1 and item 2 stores mode 2.
  mode = item == 3 ? 1 : 2;
  // Left empty, the value stays as each paragraph has it.
  if (emptyField(r, field))
    markMixed(record, valueBit, true);
  else
    value = item == 3 ? std::max<COORD>(0, textDistance(r, field)) : percentWithin(r, field, 0, 65535);
}

// The decoration the record holds alone: 0 when mixed or when several are
// set together.
int32_t decorationItem(const TextAttributes &record) {
  // One mixed bit is enough for no item, since the pop-up can only name a decoration that holds
  // for the whole selection.
  if (isMixed(record, TABIT_BULLET) || isMixed(record, TABIT_DROPCAP) || isMixed(record, TABIT_NUMBERED)) return 0;
  // The text keeps a drop cap's lines when it is off: its character count
  // is what says whether there is one.
  const bool bullet = record.bulletChar != 0, dropCap = record.dropCapChars != 0, numbered = record.numbering != 0;
  // Adds the flags as 0 or 1: a bullet together with numbering makes 2 and shows no item. If the
  // user leaves it so, readFormat marks all three mixed and doesn't clear either.
  if (bullet + dropCap + numbered > 1) return 0;
  return bullet ? kBullet : dropCap ? kDropCap : numbered ? kNumbered : kNoDecoration;
}

// The font, outdent switch and paint of the decoration an item stands for.
struct Decoration {
  // Pointers into a TextAttributes record, not copies: writing through them changes that record,
  // and they hold only as long as it exists. `font` points to a name array of TEXT_NAMESIZE bytes.
  char *font;
  uint8_t *outdent;
  FillStrokeEdit *paint;
};

// Returns false for "none" and for no item, and then leaves `out` as it was, so callers have to
// test the result before they use the pointers.
bool decorationOf(TextAttributes &record, int32_t item, Decoration &out) {
  switch (item) {
    case kBullet: out = {record.bulletFont, &record.bulletOutdent, &record.bulletPaint}; return true;
    case kDropCap: out = {record.dropCapFont, &record.dropCapOutdent, &record.dropCapPaint}; return true;
    case kNumbered: out = {record.numberFont, &record.numberOutdent, &record.numberPaint}; return true;
    default: return false;
  }
}

// The list behind this control has to be set up first, which get_paragraphformat does before it
// calls fillFormat.
void showFont(WindowHandle *r, const char *name) { TVD_SetCurrentFont(gd->display, r, kDecorationFont, name); }

// The companions of the decoration pop-up for an item; `values` also shows
// the record's character, counts and switch (on opening).
void showDecoration(ParagraphDialog &dialog, int32_t item, bool values) {
  // Called from fillFormat on opening and from the callback when the pop-up changes. Everything it
  // enables depends on the item passed in, not on what the record holds.
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  Decoration decoration{};
  const bool on = decorationOf(record, item, decoration);
  for (uint16_t id : {kDecorationFont, kFontButton, kOutdentBox, kDecorationPaint}) enableControl(r, id, on);
  // One field serves two purposes: the bullet's character, or the number of lines of a drop cap.
  // The label is switched below to match.
  enableControl(r, kDecorationText, item == kBullet || item == kDropCap);
  enableControl(r, kDropCapChars, item == kDropCap);
  show(r, kCharacterButton, item == kBullet);
  if (item == kBullet || item == kDropCap) {
    // A string that can't be found leaves the label as it stands.
    const char *label = TV_GetString(vlmApp, kTextStrings, item == kBullet ? kBulletLabel : kDropCapLabel);
    if (label) TV_SetReqObjAttr(r, kDecorationText, CTRLATTR_Label, label, TAG_END);
  }
  // With no decoration chosen, the disabled controls keep their last contents; there is no record
  // field to show in them.
  if (!on) return;
  showFont(r, decoration.font);
  setBox(r, kOutdentBox, *decoration.outdent ? kOn : kOff);
  if (!values) return;
  if (item == kBullet) {
    setControlText(r, kDecorationText, characterText(record.bulletChar).c_str());
  } else if (item == kDropCap) {
    showNumber(r, kDecorationText, record.dropCapLines);
    showNumber(r, kDropCapChars, record.dropCapChars);
  }
}

// The font control's font, or empty when no font of the catalogue is shown.
void chosenFont(WindowHandle *r, char (&font)[TEXT_NAMESIZE]) {
  // An empty result stands for the text's own font. Checking against the catalogue keeps other
  // text shown in the control from being stored as a font name. The array reference in the
  // signature fixes the buffer at TEXT_NAMESIZE, so no length is passed.
  char name[TVD_FONTTEXT_SIZE] = {};
  font[0] = 0;
  if (TVD_GetCurrentFont(gd->display, r, kDecorationFont, name) && name[0] && findfontentry(gd->display, name, nullptr))
    TV_strncpy(font, name, TEXT_NAMESIZE - 1);
}

void fillFormat(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  isMixed(record, TABIT_LEFTINDENT) ? setControlText(r, kLeftIndent, "")
                                    : showAcross(r, kLeftIndent, static_cast<COORD>(record.leftIndent));
  isMixed(record, TABIT_RIGHTINDENT) ? setControlText(r, kRightIndent, "")
                                     : showAcross(r, kRightIndent, static_cast<COORD>(record.rightIndent));
  isMixed(record, TABIT_FIRSTLINE) ? setControlText(r, kFirstLine, "")
                                   : showAcross(r, kFirstLine, record.firstLineIndent);
  fillSpace(r, kSpaceBefore, record, TABIT_SPACEBEFOREMODE, TABIT_SPACEBEFORE, record.spaceBeforeMode,
            record.spaceBefore);
  fillSpace(r, kSpaceAfter, record, TABIT_SPACEAFTERMODE, TABIT_SPACEAFTER, record.spaceAfterMode, record.spaceAfter);
  // Modes 0 to 2 become items 1 to 3; a mixed or higher mode shows none.
  const int32_t widow =
      isMixed(record, TABIT_WIDOWORPHAN) || record.widowOrphanMode > 2 ? 0 : record.widowOrphanMode + 1;
  showControlItem(r, kWidowOrphan, widow);
  // The two counts are shown for every mode but can be edited under item 3 alone, the one case in
  // which readFormat reads them.
  showNumber(r, kWidowLines, record.widowOrphanLines[0]);
  showNumber(r, kOrphanLines, record.widowOrphanLines[1]);
  enableControl(r, kWidowLines, widow == 3);
  enableControl(r, kOrphanLines, widow == 3);
  const int32_t decoration = decorationItem(record);
  showControlItem(r, kDecoration, decoration);
  // Comes after the pop-up is set and passes true, so that the stored character or counts are
  // shown as well.
  showDecoration(dialog, decoration, true);
  // Alignments 0 to 3 become items 1 to 4; anything higher shows no item and is therefore kept as
  // mixed on OK.
  showControlItem(
      r, kAlignment,
      isMixed(record, TABIT_ALIGNMENT) || record.alignment > 3 ? 0 : static_cast<int32_t>(record.alignment) + 1);
}

void readFormat(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  // Left and right indent follow the same rule, so one loop handles both through a pointer to the
  // field. They are stored unsigned, hence the floor of 0 before the cast.
  for (const auto &[id, bit, value] : {std::tuple{kLeftIndent, TABIT_LEFTINDENT, &record.leftIndent},
                                       std::tuple{kRightIndent, TABIT_RIGHTINDENT, &record.rightIndent}}) {
    markMixed(record, bit, emptyField(r, id));
    if (!emptyField(r, id)) *value = static_cast<uint32_t>(std::max<COORD>(0, acrossDistance(r, id)));
  }
  markMixed(record, TABIT_FIRSTLINE, emptyField(r, kFirstLine));
  // Unlike the two indents, the first line's is signed and may be negative, so no floor is
  // applied.
  if (!emptyField(r, kFirstLine)) record.firstLineIndent = acrossDistance(r, kFirstLine);
  readSpace(r, kSpaceBefore, record, TABIT_SPACEBEFOREMODE, TABIT_SPACEBEFORE, record.spaceBeforeMode,
            record.spaceBefore);
  readSpace(r, kSpaceAfter, record, TABIT_SPACEAFTERMODE, TABIT_SPACEAFTER, record.spaceAfterMode, record.spaceAfter);
  const int32_t widow = controlItem(r, kWidowOrphan);
  markMixed(record, TABIT_WIDOWORPHAN, widow < 1 || widow > 3);
  if (widow >= 1 && widow <= 3) record.widowOrphanMode = static_cast<uint8_t>(widow - 1);
  // The counts are read for item 3 alone; with another item the record keeps the numbers it had.
  // The limits match the 16-bit fields.
  if (widow == 3) {
    record.widowOrphanLines[0] = static_cast<uint16_t>(numberWithin(r, kWidowLines, 0, 65535));
    record.widowOrphanLines[1] = static_cast<uint16_t>(numberWithin(r, kOrphanLines, 0, 65535));
  }

  const int32_t decoration = controlItem(r, kDecoration);
  // The three decorations are settled together: a chosen item clears all three mixed bits, and no
  // item sets all three and skips the block below, so the fields stay as they are.
  const bool chosen = decoration >= kNoDecoration && decoration <= kNumbered;
  for (int bit : {TABIT_BULLET, TABIT_DROPCAP, TABIT_NUMBERED}) markMixed(record, bit, !chosen);
  if (chosen) {
    char font[TEXT_NAMESIZE] = {};
    chosenFont(r, font);
    // An undefined box counts as off here, since the record's switch has no mixed state of its
    // own.
    const uint8_t outdent = boxState(r, kOutdentBox) == kOn ? 1 : 0;
    // Each decoration excludes the others.
    record.bulletChar = 0;
    // The character count has to go to 0 too, because decorationItem judges a drop cap by it and
    // not by the lines.
    record.dropCapLines = record.dropCapChars = 0;
    record.numbering = 0;
    if (decoration == kBullet) {
      // An empty field gives 0, which decorationItem reads as no bullet. The paint isn't read here
      // or in the other branches: the callback has already edited it in the copy.
      record.bulletChar = firstCharacter(fieldText(r, kDecorationText));
      std::memcpy(record.bulletFont, font, sizeof font);
      record.bulletOutdent = outdent;
    } else if (decoration == kDropCap) {
      // The counts are kept in a byte each: a larger count stops at 255.
      record.dropCapLines = static_cast<uint8_t>(std::min(numberWithin(r, kDecorationText, 0, 65535), 255));
      // A count of 0 characters means there is no drop cap, whatever the line count says.
      record.dropCapChars = static_cast<uint8_t>(std::min(numberWithin(r, kDropCapChars, 0, 65535), 255));
      std::memcpy(record.dropCapFont, font, sizeof font);
      record.dropCapOutdent = outdent;
    } else if (decoration == kNumbered) {
      record.numbering = 1;
      std::memcpy(record.numberFont, font, sizeof font);
      record.numberOutdent = outdent;
    }
  }
  const int32_t alignment = controlItem(r, kAlignment);
  markMixed(record, TABIT_ALIGNMENT, alignment < 1 || alignment > 4);
  if (alignment >= 1 && alignment <= 4) record.alignment = static_cast<uint8_t>(alignment - 1);
}

// The bullet character from the character selector, in the font the font
// control shows; the copy's own font is kept.
void chooseBullet(ParagraphDialog &dialog) {
  // The selector is handed the whole working record, so the font to start with has to be put into
  // its fontName for the call. The text's own name is saved first and put back on every path.
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  char own[TEXT_NAMESIZE];
  std::memcpy(own, record.fontName, sizeof own);
  char font[TVD_FONTTEXT_SIZE] = {};
  // When the control shows no font, fontName isn't replaced and the selector starts in the text's
  // own font.
  if (TVD_GetCurrentFont(gd->display, r, kDecorationFont, font) && font[0])
    TV_strncpy(record.fontName, font, TEXT_NAMESIZE - 1);
  uint32_t character = firstCharacter(fieldText(r, kDecorationText));
  // A cancelled selector, or character 0, changes neither the bullet nor its font.
  if (VLM_GetCharacterSelector(r, &record, &character, 1, 1, nullptr) == 1 && character) {
    record.bulletChar = character;
    // The field has to be updated along with the record, because readFormat takes the character
    // and the font from the controls again on OK and would otherwise store the old ones.
    setControlText(r, kDecorationText, characterText(character).c_str());
    std::memcpy(record.bulletFont, record.fontName, TEXT_NAMESIZE);
    showFont(r, record.bulletFont);
  }
  std::memcpy(record.fontName, own, sizeof own);
}

// The decoration's font from the font dialog, started on the font the
// control shows.
void chooseDecorationFont(ParagraphDialog &dialog) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  char own[TEXT_NAMESIZE];
  std::memcpy(own, record.fontName, sizeof own);
  // The font's mixed bit is borrowed for the call as well as the name, so both have to be saved
  // and restored. Otherwise choosing a decoration font would change the font of the text itself.
  const bool ownMixed = isMixed(record, TABIT_FONT);
  char font[TVD_FONTTEXT_SIZE] = {};
  TVD_GetCurrentFont(gd->display, r, kDecorationFont, font);
  TV_strncpy(record.fontName, font, TEXT_NAMESIZE - 1);
  markMixed(record, TABIT_FONT, false);
  Decoration decoration{};
  // A font is taken only if the dialog was accepted and the font's bit is still clear; a set bit
  // means that no single font came back.
  if (get_font(r, dialog.element, &record, 1) == 1 && !isMixed(record, TABIT_FONT)) {
    showFont(r, record.fontName);
    // The item is read from the pop-up, since the copy's decoration fields follow the pop-up only
    // on OK.
    if (decorationOf(record, controlItem(r, kDecoration), decoration))
      std::memcpy(decoration.font, record.fontName, TEXT_NAMESIZE);
  }
  std::memcpy(record.fontName, own, sizeof own);
  markMixed(record, TABIT_FONT, ownMixed);
}

int32_t paragraphformat_events(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOK || message->id == kCancel) return -1;
  // The dialog set by runDialog, whose working copy is edited here directly. Cancel discards these
  // edits together with the copy.
  auto *dialog = reinterpret_cast<ParagraphDialog *>(message->userdata);
  if (!dialog) return 0;
  WindowHandle *r = dialog->requester;
  Decoration decoration{};
  switch (message->id) {
    case kSpaceBefore:
    case kSpaceAfter: {
      const auto field = static_cast<uint16_t>(message->id + 1);
      const int32_t item = controlItem(r, message->id);
      // The old text is in the other unit: 150 as a percentage would otherwise be read as a
      // distance of 150. Left blank, the value is kept as mixed by readSpace.
      if (item == 2 || item == 3) setControlText(r, field, "");
      enableControl(r, field, item == 2 || item == 3);
      break;
    }
    case kWidowOrphan:
      enableControl(r, kWidowLines, controlItem(r, kWidowOrphan) == 3);
      enableControl(r, kOrphanLines, controlItem(r, kWidowOrphan) == 3);
      break;
    // Brings up the font and outdent switch that the copy holds for the newly chosen decoration,
    // since each decoration has its own.
    case kDecoration: showDecoration(*dialog, controlItem(r, kDecoration), false); break;
    case kCharacterButton:
      if (controlItem(r, kDecoration) == kBullet) chooseBullet(*dialog);
      break;
    case kFontButton: chooseDecorationFont(*dialog); break;
    // Stored at once and not just on OK, because showDecoration sets the box from the copy: going
    // to another decoration and back would otherwise lose the change.
    case kOutdentBox:
      if (decorationOf(dialog->working, controlItem(r, kDecoration), decoration))
        *decoration.outdent = boxState(r, kOutdentBox) == kOn ? 1 : 0;
      break;
    // The paint has no control for readFormat to read, so the nested dialog works on the copy's
    // field itself. With no decoration chosen there is nothing to edit.
    case kDecorationPaint:
      if (decorationOf(dialog->working, controlItem(r, kDecoration), decoration))
        get_linefill(r, dialog->element, decoration.paint, LINEFILL_STROKES | LINEFILL_FILL, nullptr, nullptr);
      break;
    default: break;
  }
  return 0;
}

// ------------------------------------------------------------ rules

// The controls of one rule (the rule below's are ten higher) and its
// fields in the record.
struct RuleControls {
  // The order matters, because kAbove and kBelow fill these by position. `right` comes last since
  // its id, 66 or 76, follows the paint's.
  uint16_t offset, value, insets, left, width, paint, right;
};
constexpr RuleControls kAbove{60, 61, 62, 63, 64, 65, 66}, kBelow{70, 71, 72, 73, 74, 75, 76};

// References into the record, so one set of functions can serve both rules. Even a const
// RuleFields writes through to the record, which is how readRule stores its results.
struct RuleFields {
  uint8_t &mode, &insetKind, &widthKind;
  int32_t &offset;
  int32_t (&insets)[2];
  FillStrokeEdit &paint;
  int bit;  // the first of five: mode, offset, inset kind, insets, width kind
};

// The members are bound by position, and the record's names differ from those here: insetKind is
// the record's WidthMode field and widthKind its Style field. The callers also count up from
// `bit`, so the five attribute bits of a rule have to stay consecutive and in the listed order.
RuleFields ruleOf(TextAttributes &record, bool below) {
  if (below)
    return {record.ruleBelowMode,   record.ruleBelowWidthMode, record.ruleBelowStyle, record.ruleBelowOffset,
            record.ruleBelowInsets, record.ruleBelowPaint,     TABIT_RULEBELOWMODE};
  return {record.ruleAboveMode,   record.ruleAboveWidthMode, record.ruleAboveStyle, record.ruleAboveOffset,
          record.ruleAboveInsets, record.ruleAbovePaint,     TABIT_RULEABOVEMODE};
}

// The inset kinds the record knows: 1 and 3 relative, 2 and 4 fixed (3 and
// 4 once held two insets; both sides are kept either way).
int32_t insetItem(uint8_t kind) { return kind == 0 ? 1 : kind == 1 || kind == 3 ? 2 : kind == 2 || kind == 4 ? 3 : 0; }

// Takes a pop-up item, not a stored kind. Items 0 and 1 blank the field, which fillRule uses to
// hide a mixed inset by passing 0.
void showInset(WindowHandle *r, uint16_t id, int32_t item, int32_t value) {
  if (item == 2)
    showControlPercent(r, id, value);
  else if (item == 3)
    showTextDistance(r, id, value);
  else
    setControlText(r, id, "");
}

// What the pop-ups of a rule allow: its other controls only for a rule that
// is on, its insets only with a kind of inset, the paint only for a custom
// rule.
void enableRule(WindowHandle *r, const RuleControls &c) {
  // Works from what the pop-ups show and not from the record, so they have to be set before it is
  // called. The callback can use it unchanged after each choice.
  const int32_t offset = controlItem(r, c.offset), insets = controlItem(r, c.insets), width = controlItem(r, c.width);
  const bool on = offset == 2 || offset == 3;
  enableControl(r, c.value, on);
  enableControl(r, c.insets, on);
  enableControl(r, c.width, on);
  enableControl(r, c.left, on && (insets == 2 || insets == 3));
  enableControl(r, c.right, on && (insets == 2 || insets == 3));
  // Item 3 is the custom rule, stored as widthKind 2.
  enableControl(r, c.paint, on && width == 3);
}

void fillRule(ParagraphDialog &dialog, const RuleControls &c, bool below) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  const RuleFields rule = ruleOf(record, below);
  // Modes 1 and 2 both show as relative, item 2. readRule writes 2 for that item, so a rule stored
  // with mode 1 comes back from an OK as mode 2.
  const int32_t offset = isMixed(record, rule.bit)          ? 0
                         : rule.mode == 0                   ? 1
                         : rule.mode == 1 || rule.mode == 2 ? 2
                         : rule.mode == 3                   ? 3
                                                            : 0;
  showControlItem(r, c.offset, offset);
  // The offset is blank when it is mixed, and also when the rule is off or its mode unknown, as
  // there is then no unit to show it in.
  if (isMixed(record, rule.bit + 1) || offset < 2)
    setControlText(r, c.value, "");
  else if (offset == 2)
    showControlPercent(r, c.value, rule.offset);
  else
    showTextDistance(r, c.value, rule.offset);
  const int32_t insets = isMixed(record, rule.bit + 2) ? 0 : insetItem(rule.insetKind);
  showControlItem(r, c.insets, insets);
  const bool insetsShown = !isMixed(record, rule.bit + 3);
  // With mixed insets, item 0 is passed to blank both fields, while the pop-up above still shows
  // the kind if that is known.
  showInset(r, c.left, insetsShown ? insets : 0, rule.insets[0]);
  // Below, one inset for both sides shows in the left field alone.
  showInset(r, c.right, insetsShown && (!below || rule.insets[1] != rule.insets[0]) ? insets : 0, rule.insets[1]);
  // Kinds past custom draw as the thin rule.
  showControlItem(r, c.width, isMixed(record, rule.bit + 4) ? 0 : rule.widthKind <= 2 ? rule.widthKind + 1 : 1);
  // Last, because it reads the three pop-ups set above.
  enableRule(r, c);
}

// Reads in order of dependence: the mode first, since no mode or "off" ends the matter, then
// offset, insets and width, each with its own mixed bit.
void readRule(ParagraphDialog &dialog, const RuleControls &c, bool below) {
  WindowHandle *r = dialog.requester;
  TextAttributes &record = dialog.working;
  const RuleFields rule = ruleOf(record, below);
  const int32_t offset = controlItem(r, c.offset);
  if (offset < 1 || offset > 3) {
    // The five bits of the rule, mode to width kind, are marked together and its stored values
    // left alone.
    for (int bit = rule.bit; bit < rule.bit + 5; ++bit) markMixed(record, bit, true);
    return;
  }
  if (offset == 1) {
    // A rule turned off needs no offset, inset or width of its own.
    rule.mode = 0;
    // "Off" is a definite choice, so no bit may stay mixed. The numbers remain in the record but
    // aren't shown for mode 0.
    for (int bit = rule.bit; bit < rule.bit + 5; ++bit) markMixed(record, bit, false);
    return;
  }
  markMixed(record, rule.bit, false);
  rule.mode = offset == 2 ? 2 : 3;
  const bool noValue = emptyField(r, c.value);
  markMixed(record, rule.bit + 1, noValue);
  // Offsets may be negative in either unit. The relative one is held to 32767 hundredths each way,
  // and the fixed one is taken as typed.
  if (!noValue) rule.offset = offset == 2 ? percentWithin(r, c.value, -32767, 32767) : textDistance(r, c.value);

  const int32_t insets = controlItem(r, c.insets);
  if (insets == 2 || insets == 3) {
    // Stores kind 1 for relative and 2 for fixed, so a record with kind 3 or 4 is brought to the
    // matching lower kind here.
    rule.insetKind = insets == 2 ? 1 : 2;
    markMixed(record, rule.bit + 2, false);
    const auto inset = [&](uint16_t id) {
      return insets == 2 ? percentWithin(r, id, -32767, 32767) : textDistance(r, id);
    };
    const bool noLeft = emptyField(r, c.left);
    // The left field decides for the pair: left blank, both insets stay as each paragraph has
    // them, and the right field isn't read.
    markMixed(record, rule.bit + 3, noLeft);
    if (!noLeft) {
      rule.insets[0] = inset(c.left);
      // A blank right field repeats the left inset. This matches fillRule, which shows equal
      // insets of the rule below in the left field alone: 1000 on both sides shows as 10 and
      // blank, and reads back as 1000 twice.
      rule.insets[1] = emptyField(r, c.right) ? rule.insets[0] : inset(c.right);
    }
  } else if (insets == 1) {
    // No inset is a definite choice too, so both bits are cleared; the old distances stay in the
    // record but fillRule no longer shows them.
    rule.insetKind = 0;
    markMixed(record, rule.bit + 2, false);
    markMixed(record, rule.bit + 3, false);
  } else {
    markMixed(record, rule.bit + 2, true);
    markMixed(record, rule.bit + 3, true);
  }

  const int32_t width = controlItem(r, c.width);
  // Items 1 to 3 store kinds 0 to 2. A higher kind was shown as item 1, so an OK turns it into 0.
  markMixed(record, rule.bit + 4, width < 1 || width > 3);
  if (width >= 1 && width <= 3) rule.widthKind = static_cast<uint8_t>(width - 1);
}

int32_t paragraphrules_events(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOK || message->id == kCancel) return -1;
  auto *dialog = reinterpret_cast<ParagraphDialog *>(message->userdata);
  if (!dialog) return 0;
  // Both rules go through the same tests with their own set of ids. The sets don't overlap, so a
  // message can match one rule at most.
  for (const bool below : {false, true}) {
    const RuleControls &c = below ? kBelow : kAbove;
    if (message->id == c.paint) {
      // Edits the paint inside the working copy, since readRule has no control to read it from.
      // Strokes alone are offered here, whereas a decoration's paint has a fill as well.
      get_linefill(dialog->requester, dialog->element, &ruleOf(dialog->working, below).paint, LINEFILL_STROKES, nullptr,
                   nullptr);
      return 0;
    }
    if (message->id == c.offset || message->id == c.insets || message->id == c.width) enableRule(dialog->requester, c);
  }
  return 0;
}

}  // namespace
}  // namespace parareq

// Needs no callback of its own: none of its controls affects another while the dialog runs, so the
// shared ending_callback is enough.
int32_t get_tracking(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace parareq;
  return runDialog(1046, parent, element, record, ending_callback, fillTracking, readTracking);
}

// A function outside the unnamed namespace that passes on to leading_events, so the callback has a
// global name; the format and rules callbacks are set up the same way.
int32_t leading_callback(WinMsg *message) {
  using namespace parareq;
  return leading_events(message);
}

// Like the other three entry points, returns 1 when the record was replaced and 0 when it was left
// alone, so the caller issues a change only on 1.
int32_t get_leading(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace parareq;
  return runDialog(1047, parent, element, record, leading_callback, fillLeading, readLeading);
}

int32_t paragraphformat_callback(WinMsg *message) {
  using namespace parareq;
  return paragraphformat_events(message);
}

int32_t get_paragraphformat(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace parareq;
  // This dialog passes a `release`, because its fill attaches a font list to a control. runDialog
  // calls it after Cancel as well as OK, before the requester is freed.
  return runDialog(
      1048, parent, element, record, paragraphformat_callback,
      [](ParagraphDialog &dialog) {
        // No font is the text's own: the list offers it as none, not as mixed.
        TVD_SetFontList(gd->display, dialog.requester, kDecorationFont, TVD_FONTLIST_NONE);
        // Has to follow the font list, since filling the format selects the decoration's font in
        // that control.
        fillFormat(dialog);
      },
      readFormat, [](ParagraphDialog &dialog) { TVD_ClearFontList(gd->display, dialog.requester, kDecorationFont); });
}

int32_t paragraphrules_callback(WinMsg *message) {
  using namespace parareq;
  return paragraphrules_events(message);
}

int32_t get_paragraphrules(WindowHandle *parent, LayoutElement *element, TextAttributes *record) {
  using namespace parareq;
  return runDialog(
      1151, parent, element, record, paragraphrules_callback,
      [](ParagraphDialog &dialog) {
        // The two rules have separate controls and separate record fields, so either can be
        // filled, or read below, without regard to the other.
        fillRule(dialog, kAbove, false);
        fillRule(dialog, kBelow, true);
      },
      [](ParagraphDialog &dialog) {
        readRule(dialog, kAbove, false);
        readRule(dialog, kBelow, true);
      });
}
