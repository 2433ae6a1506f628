// The kerning, ligature and tracking editors: modal requesters that show the
// kern pairs, ligatures and track tables of any catalogue font with a drawn
// sample of the chosen entry. They read the font data through a screen
// output of their own and change nothing in it; the editing handle they are
// given is kept for the day user tables have a content.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;
using talvenor::disp::appOf;
using talvenor::disp::tagData;

namespace {

constexpr uint16_t kKerningRequester = 1058, kLigatureRequester = 1059, kTrackingRequester = 1131;
constexpr uint16_t kDescriptionTable = 101, kDescriptionString = 32;
constexpr char kDescriptionFormat[] = "Family:%s Style:%s\nWeight:%d Width:%d Italic:%d";

// Control ids the three editors share.
enum : uint16_t { kOK = 1, kCancel = 2, kFont = 10, kDescription = 30 };
// The kerning editor's.
enum : uint16_t { kPairs = 11, kPairField = 12, kKernSample = 13, kAmountField = 14, kKernOption = 15 };
// The ligature editor's.
enum : uint16_t { kLigatureList = 11, kLigatureSample = 13, kLigatureText = 15 };
// The tracking editor's.
enum : uint16_t { kAddRange = 5, kTables = 11, kRanges = 12, kSizeField = 20, kTrackAmountField = 21 };

// What a drawing control tells of its area and its scroller.
enum : uintptr_t {
  kClick = 2,
  kPageUp = 5,
  kPageDown = 6,
  kLineUp = 9,
  kLineDown = 10,
  kScrolled = 13,
};

constexpr COORD kSampleScale = 1371600;                      // three quarters of an inch
constexpr int32_t kEm = 10000;                               // font metric units in an em
constexpr int32_t kShownTable = 2;                           // the track table shown first
constexpr TVD_EditTrackRange kNewRange = {152400, -100, 0};  // 6 points, -1 %
constexpr size_t kPairTextSize = 32;                         // what the pair field gives, zero included

// Where the list rows' columns end, in percent of the list's width.
constexpr int32_t kPairColumn = 30, kKernAmountColumn = 60, kSizeColumn = 42, kTrackAmountColumn = 80;
constexpr int32_t kListWidth = 200;  // the width of a list the columns are measured on

// ----------------------------------------------------------------- texts

// An amount in 1/10000 em as percent of the em: "-7.42%".
std::string percent(int32_t amount) {
  char buffer[TV_NUMBER_MAXCHARS + 8];
  TV_DtoA(amount, 100, "%", buffer);
  return buffer;
}

// A size in points with three decimals: "6.000pt". The unit's writer drops
// trailing zeros, which the size column puts back so that the sizes line up.
std::string points(COORD size) {
  constexpr size_t kDecimals = 3;
  char buffer[TV_CTOA_SIZE];
  TV_CtoA(size, TV_UNIT_POINTS, buffer);
  std::string text = buffer;
  const size_t end = text.find_first_not_of("-0123456789.");
  std::string number = text.substr(0, end), suffix = end == std::string::npos ? "" : text.substr(end);
  size_t point = number.find('.');
  if (point == std::string::npos) {
    point = number.size();
    number += '.';
  }
  const size_t decimals = number.size() - point - 1;
  if (decimals < kDecimals) number.append(kDecimals - decimals, '0');
  return number + suffix;
}

// Characters as text of the application's character set.
std::string nativeText(apphandle app, const uint32_t *codes, size_t count) {
  std::string text;
  CSetConversion *conv = TV_StartUnicodeToNativeConv(app, nullptr);
  if (!conv) return text;
  for (size_t i = 0; i < count; ++i) {
    uint8_t bytes[8];
    const int32_t written = TV_UnicodeToNativeConv(conv, bytes, sizeof bytes, codes[i]);
    text.append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(std::max(0, written)));
  }
  TV_EndUnicodeToNativeConv(conv);
  return text;
}

// The characters of a text of the application's character set, at most
// `size` - 1 bytes of it, cut after a whole character.
std::vector<uint32_t> unicodeOf(apphandle app, const char *text, size_t size) {
  std::vector<uint32_t> codes;
  if (!text) return codes;
  char cut[kPairTextSize];
  font::copyText(cut, std::min(size, sizeof cut), text);
  uint8_t numbers[kPairTextSize * 5];
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(app, numbers, sizeof numbers, &length, cut, CSET_CURRENT)) return codes;
  const uint8_t *cursor = numbers;
  uint32_t code = 0;
  while (length > 0 && TV_GetVNumL(&cursor, &length, &code)) codes.push_back(code);
  return codes;
}

// The font description: the resource's format, else the built-in one, with
// its conversions filled in turn. A conversion that is not the one the turn
// needs is written as it stands, so that a translated format cannot read
// arguments that are not there.
std::string describe(const char *format, const TVD_FontEntry &entry) {
  struct Argument {
    char kind;
    std::string text;
  };
  const Argument arguments[] = {{'s', entry.family},
                                {'s', entry.style},
                                {'d', std::to_string(entry.weight)},
                                {'d', std::to_string(entry.width)},
                                {'d', std::to_string(entry.slant)}};
  std::string out;
  size_t next = 0;
  for (const char *p = format; *p; ++p) {
    if (p[0] != '%' || !p[1]) {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
    } else if (next < std::size(arguments) && p[1] == arguments[next].kind) {
      out += arguments[next++].text;
    } else {
      out.append(p, 2);
    }
    ++p;
  }
  return out;
}

// A list row of two text columns ending at `firstEnd` and `secondEnd`
// percent of a list's width; the record copies the texts.
void setColumns(void *node, const std::string &first, uint8_t firstAlign, int32_t firstEnd, const std::string &second,
                int32_t secondEnd) {
  const auto pixels = [](int32_t percent) { return static_cast<uint16_t>(std::max(1, kListWidth * percent / 100)); };
  NodeRecord record[3] = {};
  record[0] = {NRTYPE_TEXT, 0, firstAlign, 0, pixels(firstEnd), 0, reinterpret_cast<uintptr_t>(first.c_str())};
  record[1] = {
      NRTYPE_TEXT, 0, NRALIGN_RIGHT, 0, pixels(secondEnd - firstEnd), 0, reinterpret_cast<uintptr_t>(second.c_str())};
  TV_SetNodeAttr(node, NODEATTR_Record, record, TAG_END);
}

// ----------------------------------------------------------- requesters

// The requester with the editor's record as its user pointer and the
// description hidden; NULL when it cannot be made.
WindowHandle *openRequester(TVD_Display &display, uint16_t id, const TagItem *tags, void *record) {
  WindowHandle *requester = TV_CreateRequesterRH(display.app, display.rsrc, id);
  if (!requester) return nullptr;
  TV_SetReqWinAttr(requester, WINATTR_UserPointer, record, TAG_END);
  if (auto *parent = reinterpret_cast<WindowHandle *>(tagData(tags, EDITTAG_Window)))
    TV_SetReqWinAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  TV_SetReqObjAttr(requester, kDescription, CTRLATTR_Hidden, 1, TAG_END);
  return requester;
}

TVD_Output *openOutput(TVD_Display &display, WindowHandle *requester) {
  return TVD_OpenOutput(&display, TVD_OUTPUT_SCREEN, OUTATTR_Window, requester, TAG_END);
}

// The font named by the tags, else the display's default font.
void startingFont(TVD_Display &display, const TagItem *tags, char (&name)[TVD_EDITFONT_SIZE]) {
  if (const auto *given = reinterpret_cast<const char *>(tagData(tags, EDITTAG_FontName))) {
    font::copyText(name, given);
    return;
  }
  char fallback[TVD_DEFAULTFONT_SIZE] = "";
  TVD_GetDisplayAttr(&display, DISPATTR_DefaultFont, fallback, TAG_END);
  font::copyText(name, fallback);
}

void showFirstFont(TVD_Display &display, WindowHandle *requester, const char *name) {
  TVD_SetFontList(&display, requester, kFont, 0);
  TVD_SetCurrentFont(&display, requester, kFont, name);
}

bool endedWithOK(const WinMsg *ended) { return ended && ended->type == WINMSG_CONTROL && ended->id == kOK; }

void closeEditor(TVD_Display &display, WindowHandle *requester, TVD_Output *output) {
  TVD_ClearFontList(&display, requester, kFont);
  TVD_CloseOutput(output);
  TV_FreeRequester(requester);
}

template <class State>
State *stateOf(WindowHandle *requester) {
  return reinterpret_cast<State *>(TV_GetReqWinAttr(requester, WINATTR_UserPointer));
}

const char *controlText(WindowHandle *requester, uint16_t id) {
  return reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
}

void setText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// ---------------------------------------------------------- the frame

// What sets one editor apart in the frame the three share: its requester,
// the tag of the editing handle it keeps, the list its rows live in (none for
// the ligature editor), what it readies once the requester is open (or
// nothing), the step that shows a newly chosen font and the requester's
// callback.
template <class State>
struct EditorFrame {
  uint16_t requester;
  uint32_t handleTag;
  List *State::*rows = nullptr;
  void (*prepare)(State &) = nullptr;
  void (*newFont)(State *);
  int32_t (*callback)(WinMsg *);
};

// Runs an editor: its requester with a screen output on it and the starting
// font, the first font shown; 1 when OK closed it, 0 otherwise or without a
// display or a requester.
template <class State>
int32_t runEditor(TVD_Display *display, const TagItem *tags, State &state, const EditorFrame<State> &frame) {
  if (!display) return 0;
  state.app = display->app;
  state.display = display;
  state.handle = reinterpret_cast<decltype(state.handle)>(tagData(tags, frame.handleTag));
  state.requester = openRequester(*display, frame.requester, tags, &state);
  if (!state.requester) return 0;
  state.output = openOutput(*display, state.requester);
  List *rows = frame.rows ? (state.*frame.rows = TV_CreateList(display->app, TAG_END)) : nullptr;
  startingFont(*display, tags, state.fontname);
  if (frame.prepare) frame.prepare(state);
  bool ok = false;
  if (state.output && (rows || !frame.rows)) {
    showFirstFont(*display, state.requester, state.fontname);
    frame.newFont(&state);
    if constexpr (requires { state.ready; }) state.ready = 1;
    ok = endedWithOK(TV_DoRequester(state.requester, frame.callback, 0));
  }
  TV_FreeList(rows);
  closeEditor(*display, state.requester, state.output);
  return ok ? 1 : 0;
}

// A row of an editor's list holding `value`, its columns not yet written;
// NULL when memory runs out.
template <class Entry>
void *newRow(apphandle app, const Entry &value) {
  void *node = TV_CreateNode(app, sizeof(Entry), TAG_END);
  if (node) *static_cast<Entry *>(node) = value;
  return node;
}

// The list of an editor's rows, each an Entry: its control, where the
// editor keeps it, the two fields that show the chosen row, and the steps
// that write a row's columns and choose a row.
template <class State, class Entry>
struct RowList {
  uint16_t control;
  List *State::*rows;
  uint16_t fields[2];
  void (*name)(State *, void *, int32_t);
  void (*choose)(State *, int32_t);
};

// Lists anew the rows a font gives, shows them and chooses the first:
// `rowOf(i, row)` makes the i-th of `count` entries a row, false for one the
// list leaves out. Rows stop where memory runs out.
template <class State, class Entry, class RowOf>
void listRows(State &state, const RowList<State, Entry> &list, int32_t count, RowOf rowOf) {
  List *rows = state.*list.rows;
  TV_ClearList(rows);
  for (int32_t i = 0; i < count; ++i) {
    Entry value{};
    if (!rowOf(i, value)) continue;
    void *node = newRow(state.app, value);
    if (!node) break;
    list.name(&state, node, -1);
    TV_AddNodeTail(rows, node);
  }
  TV_SetReqObjAttr(state.requester, list.control, CTRLATTR_List, rows, TAG_END);
  list.choose(&state, 0);
}

// Writes the columns of a row (`columns` gives them for its entry); a row
// already listed (an index of 0 or more) is shown again in the list, chosen.
template <class State, class Entry, class Columns>
void nameRow(State *state, const RowList<State, Entry> &list, void *node, int32_t index, Columns columns) {
  if (!state || !node) return;
  font::tryAll([&] { columns(*static_cast<const Entry *>(node)); });
  if (index >= 0)
    TV_SetReqObjAttr(state->requester, list.control, CTRLATTR_List, state->*list.rows, CTRLATTR_Current, index,
                     TAG_END);
}

// The row at `index` made the chosen one, its two texts (`texts` gives them
// for its entry) in the fields; NULL, with the fields emptied, when the list
// has no such row.
template <class State, class Entry, class Texts>
const Entry *chooseRow(State &state, const RowList<State, Entry> &list, int32_t index, Texts texts) {
  const auto *entry = static_cast<const Entry *>(index >= 0 ? TV_FindNodePos(state.*list.rows, index) : nullptr);
  if (!entry) {
    for (uint16_t field : list.fields) setText(state.requester, field, "");
    return nullptr;
  }
  TV_SetReqObjAttr(state.requester, list.control, CTRLATTR_Current, index, TAG_END);
  font::tryAll([&] {
    const auto [first, second] = texts(*entry);
    setText(state.requester, list.fields[0], first);
    setText(state.requester, list.fields[1], second);
  });
  return entry;
}

constexpr RowList<editkern_state, TVD_EditKernPair> kPairList{
    kPairs, &editkern_state::pairs, {kPairField, kAmountField}, setkpename, newkp_editkern};
constexpr RowList<edittrack_state, TVD_EditTrackRange> kRangeList{
    kRanges, &edittrack_state::ranges, {kSizeField, kTrackAmountField}, settrename, newrange_edittrack};

// The kerning and tracking editors' frames; the ligature editor's follows the
// steps it names.
constexpr EditorFrame<editkern_state> kKerningFrame{.requester = kKerningRequester,
                                                    .handleTag = EDITTAG_KerningHandle,
                                                    .rows = &editkern_state::pairs,
                                                    .newFont = newfont_editkern,
                                                    .callback = editkerning_callback};
constexpr EditorFrame<edittrack_state> kTrackingFrame{.requester = kTrackingRequester,
                                                      .handleTag = EDITTAG_TrackingHandle,
                                                      .rows = &edittrack_state::ranges,
                                                      .newFont = newfont_edittrack,
                                                      .callback = edittracking_callback};

// ------------------------------------------------------------- the font

// A text attribute string of the commands given, each with its numbers.
struct Command {
  uint32_t code, value;
  std::vector<int32_t> numbers;
  bool signedNumbers;
};

bool setTextAttributes(TVD_Output *output, const char *name, const std::vector<Command> &commands) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return false;
  bool ok = true;
  if (name) {
    ok = TV_StartCommand(builder, TEXT_TYPEFONT, 0) &&
         TV_AddCommandDATA(builder, name, static_cast<uint32_t>(std::strlen(name))) && TV_EndCommand(builder);
  }
  for (const Command &command : commands) {
    ok = ok && TV_StartCommand(builder, command.code, command.value);
    for (int32_t number : command.numbers)
      ok = ok && (command.signedNumbers ? TV_AddCommandSVNUM(builder, number)
                                        : TV_AddCommandVNUM(builder, static_cast<uint32_t>(number)));
    ok = ok && TV_EndCommand(builder);
  }
  if (!ok) {
    TV_AbortCommandString(builder);
    return false;
  }
  uint32_t length = 0;
  uint8_t *string = TV_EndCommandString(builder, &length);
  if (!string) return false;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(string);
  return true;
}

// The chosen font at full width, upright, without effects, before any of
// its tables is read.
void setFont(TVD_Output *output, const char *name) {
  constexpr uint32_t kEffect = 16;
  std::vector<Command> commands = {{TEXT_TYPEWIDTH, 0, {kEm}, false}, {TEXT_ROTATE, 0, {0}, true}};
  for (uint32_t code = TEXT_BOLD; code <= TEXT_UNDERLINE; ++code) commands.push_back({code, kEffect, {0}, false});
  for (uint32_t code : {TEXT_SMALLCAPS, TEXT_SCRIPT, TEXT_CASE}) commands.push_back({code, kEffect, {0}, false});
  setTextAttributes(output, name, commands);
}

void setTextSize(TVD_Output *output, COORD size) {
  setTextAttributes(output, nullptr, {{TEXT_TYPESIZE, 0, {size}, false}});
}

// Reads the chosen font of control 10 into `name`, sets it on the output
// and describes it in control 30; false when the output has no font.
bool showFont(TVD_Display &display, WindowHandle *requester, TVD_Output *output, char (&name)[TVD_EDITFONT_SIZE]) {
  char chosen[TVD_EDITFONT_SIZE] = "";
  if (TVD_GetCurrentFont(&display, requester, kFont, chosen)) font::copyText(name, chosen);
  setFont(output, name);
  if (!currentfont(output) || !output->glyphdata || !output->glyphdata->entry) {
    setText(requester, kDescription, "");
    return false;
  }
  const char *format = TV_GetStringRH(display.app, display.rsrc, kDescriptionTable, kDescriptionString);
  setText(requester, kDescription, describe(format ? format : kDescriptionFormat, *output->glyphdata->entry));
  return true;
}

// ---------------------------------------------------------- drawing

// A drawing control's area in its own pixels.
struct Area {
  DrawHandle *draw;
  int32_t width, height;
};

Area areaOf(WindowHandle *requester, uint16_t id) {
  return {reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, id, CTRLATTR_DrawHandle)),
          static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_ViewWidth))),
          static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_ViewHeight)))};
}

int32_t verticalResolution(WindowHandle *requester) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetWindowAttr(requester, WINATTR_DPIY)));
}

// The text size of three quarters of `pixels` at the screen's resolution;
// 0 when either is 0 or less.
COORD sizeOf(int64_t pixels, int32_t resolution) {
  if (resolution <= 0 || pixels <= 0) return 0;
  return static_cast<COORD>(std::min<int64_t>(kSampleScale * pixels / resolution, INT32_MAX));
}

struct Point {
  COORD x, y;
};

Point documentPoint(TVD_Output *output, int32_t x, int32_t y) {
  int32_t point[2] = {0, 0};
  TVD_ApplyITM2D(output, point, x, y);
  return {point[0], point[1]};
}

COORD advanceOf(COORD size, int32_t width) { return static_cast<COORD>(int64_t{size} * width / kEm); }

// Draws on a drawing control through the output: `paint` runs for each
// strip, cleared white; nothing happens when drawing cannot begin.
template <class Paint>
void drawOn(TVD_Output *output, DrawHandle *draw, Paint paint) {
  if (!output || !draw) return;
  TVD_SetOutputAttr(output, OUTATTR_Target, draw, TAG_END);
  if (!TV_BeginDraw(draw)) return;
  if (TVD_BeginTileOutput(output, TAG_END)) {
    for (int16_t more = 1; more && TVD_BeginStripOutput(output);) {
      TVD_DrawPageBorders(output, 0, nullptr, 0xFFFFFF, 0, 0, 0, 0);
      paint();
      TVD_EndStripOutput(output, &more);
    }
    TVD_EndTileOutput(output);
  }
  TV_EndDraw(draw);
}

void setInk(TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  setoutputfillcolorCMYK(output, c, m, y, k);
  setoutputstrokecolorCMYK(output, 0, c, m, y, k);
}

int32_t widthOf(TVD_Output *output, uint32_t code) { return static_cast<int16_t>(TVD_GetCharWidth(output, code)); }

// One text line of characters at their points, each advancing by its width
// at `size`.
void writeLine(TVD_Output *output, COORD size, const std::vector<std::pair<Point, uint32_t>> &characters) {
  if (characters.empty() || !TVD_BeginTextLine(output)) return;
  for (const auto &[at, code] : characters)
    TVD_OutputChar(output, at.x, at.y, code, advanceOf(size, widthOf(output, code)));
  TVD_EndTextLine(output);
}

}  // namespace

// =================================================================== kerning

int32_t TVD_EditKerningHandleA(TVD_Display *display, const TagItem *tags) {
  editkern_state state{};
  return runEditor(display, tags, state, kKerningFrame);
}

void setkpename(editkern_state *state, void *node, int32_t index) {
  nameRow(state, kPairList, node, index, [&](const TVD_EditKernPair &pair) {
    const uint32_t codes[2] = {pair.left, pair.right};
    setColumns(node, nativeText(state->app, codes, 2), NRALIGN_LEFT, kPairColumn, percent(pair.amount),
               kKernAmountColumn);
  });
}

void newfont_editkern(editkern_state *state) {
  if (!state) return;
  font::tryAll([&] {
    const bool shown = showFont(*state->display, state->requester, state->output, state->fontname);
    const TVD_KernPair *pairs = nullptr;
    int32_t count = 0;
    if (!shown || !getkernpairlist(state->output, &pairs, &count)) count = 0;
    const auto rowOf = [&](int32_t i, TVD_EditKernPair &row) {
      row = {pairs[i].left, pairs[i].right, pairs[i].amount, 0};
      return row.amount != 0;
    };
    listRows(*state, kPairList, count, rowOf);
  });
}

void newkp_editkern(editkern_state *state, int32_t index) {
  if (!state) return;
  font::tryAll([&] {
    const auto *pair = chooseRow(*state, kPairList, index, [&](const TVD_EditKernPair &chosen) {
      const uint32_t codes[2] = {chosen.left, chosen.right};
      return std::pair{nativeText(state->app, codes, 2), percent(chosen.amount)};
    });
    state->left = pair ? pair->left : 0;
    state->right = pair ? pair->right : 0;
    state->amount = pair ? pair->amount : int16_t{0};
    refresh_editkern(state);
  });
}

namespace {

// Two characters typed: the first pair of the list they form is selected,
// and they become the sample's pair with the amount shown before.
void typedPair(editkern_state &state) {
  std::vector<uint32_t> codes;
  font::tryAll([&] { codes = unicodeOf(state.app, controlText(state.requester, kPairField), kPairTextSize); });
  if (codes.size() < 2) return;
  int32_t index = 0;
  for (void *node = TV_FirstNode(state.pairs); node; node = TV_NextNode(node), ++index) {
    const auto *pair = static_cast<const TVD_EditKernPair *>(node);
    if (pair->left != codes[0] || pair->right != codes[1]) continue;
    TV_SetReqObjAttr(state.requester, kPairs, CTRLATTR_Current, index, TAG_END);
    break;
  }
  state.left = codes[0];
  state.right = codes[1];
  refresh_editkern(&state);
}

}  // namespace

void refresh_editkern(editkern_state *state) {
  if (!state || !state->ready || !state->output) return;
  font::tryAll([&] {
    const Area area = areaOf(state->requester, kKernSample);
    const int32_t resolution = verticalResolution(state->requester);
    const COORD size = sizeOf(area.height - 5, resolution);
    if (size <= 0) return;
    TVD_Output *output = state->output;
    setTextSize(output, size);
    drawOn(output, area.draw, [&] {
      if (!state->left || !state->right) return;
      setInk(output, 0, 0, 0, 10000);
      const Point origin = documentPoint(output, 7, 2 + (area.height - 5) * 80 / 100);
      // The kern is signed: a kern wider than the character moves the right
      // one back over the left.
      const int32_t step = widthOf(output, state->left) + state->amount;
      writeLine(output, size, {{origin, state->left}, {{origin.x + advanceOf(size, step), origin.y}, state->right}});
    });
  });
}

int32_t editkerning_callback(WinMsg *msg) {
  if (!msg) return 0;
  editkern_state *state = stateOf<editkern_state>(msg->window);
  if (!state) return 0;
  switch (msg->type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN: refresh_editkern(state); return 0;
    case WINMSG_DRAWCONTROL:
      if (msg->id == kKernSample) refresh_editkern(state);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (msg->id) {
    case kOK:
    case kCancel: return -1;
    case kFont: newfont_editkern(state); break;
    case kPairs: newkp_editkern(state, static_cast<int32_t>(static_cast<intptr_t>(msg->data))); break;
    case kPairField: typedPair(*state); break;
    case kAmountField:
    case kKernOption: refresh_editkern(state); break;
    default: break;
  }
  return 0;
}

// =================================================================== ligatures

namespace {

// A box inside a drawing control's area: 2 pixels in at the top left, 3 at
// the bottom right.
WinRect insetBox(const Area &area) {
  const auto clamp16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, 0, 0x7FFF)); };
  return {2, 2, clamp16(std::max(2, area.width - 3)), clamp16(std::max(2, area.height - 3))};
}

bool sameBox(const WinRect &a, const WinRect &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int32_t heightOf(const WinRect &box) { return box.bottom - box.top; }

void setScroller(editligature_state &state) {
  TV_SetReqObjAttr(state.requester, kLigatureList, CTRLATTR_Total, state.count, CTRLATTR_ViewSize, state.visible,
                   CTRLATTR_ScrollPos, state.top, TAG_END);
}

// The top row kept within the list: a list that fits starts at row 0, a
// longer one ends with its last ligature in view at most.
int32_t clampedTop(const editligature_state &state, int32_t top) {
  if (state.count <= state.visible) return 0;
  return std::clamp(top, 0, state.count - state.visible);
}

void setTop(editligature_state &state, int32_t top) {
  state.top = clampedTop(state, top);
  setScroller(state);
}

// "U66", or "g#12" for the glyph of a glyph-index code.
std::string codeText(uint32_t code) {
  char buffer[16];
  if (code & TVD_GINDEXCODE)
    TV_sprintf(buffer, sizeof buffer, "g#%d", static_cast<int32_t>(code & ~TVD_GINDEXCODE));
  else
    TV_sprintf(buffer, sizeof buffer, "U%X", code);
  return buffer;
}

std::string ligatureText(const TVD_Ligature &ligature) {
  std::string text;
  const uint16_t count = std::min<uint16_t>(ligature.count, TVD_LIGATURE_COMPONENTS);
  for (uint16_t i = 0; i < count; ++i) text += (i ? " + " : "") + codeText(ligature.components[i]);
  return text + " = " + codeText(ligature.result);
}

const TVD_Ligature *selectedLigature(const editligature_state &state) {
  if (!state.ligatures || state.selected < 0 || state.selected >= state.count) return nullptr;
  return &state.ligatures[state.selected];
}

void freeLigatures(editligature_state &state) {
  TV_MFree(state.ligatures);
  state.ligatures = nullptr;
  state.count = 0;
}

// The current font's ligatures, copied: the tables the font hands out last
// only as long as the output keeps that font, and every size change drops it.
void takeLigatures(editligature_state &state) {
  freeLigatures(state);
  const TVD_Ligature *ligatures = nullptr;
  int32_t count = 0;
  if (!getligaturelist(state.output, &ligatures, &count) || count <= 0 || !ligatures) return;
  state.ligatures =
      static_cast<TVD_Ligature *>(TV_MAlloc(state.app, sizeof(TVD_Ligature) * static_cast<size_t>(count)));
  if (!state.ligatures) return;
  std::copy_n(ligatures, count, state.ligatures);
  state.count = count;
}

// A row of the list: its components from the left, each in a cell at least
// as wide as the widest letter (an outlined cell for one without width),
// the result at the right.
void drawRow(editligature_state &state, const TVD_Ligature &ligature, int32_t rowTop, COORD size, int32_t widest) {
  TVD_Output *output = state.output;
  const WinRect &box = state.listbox;
  const bool selected = &ligature == selectedLigature(state);
  if (selected) {
    setInk(output, 10000, 10000, 0, 0);
    const Point a = documentPoint(output, box.left + 1, rowTop);
    const Point b = documentPoint(output, box.right - 1, rowTop + state.rowheight - 1);
    const CBBox band = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    TVD_FillCBBox(output, &band);
    setInk(output, 0, 0, 0, 0);
  } else {
    setInk(output, 0, 0, 0, 10000);
  }
  const COORD baseline = documentPoint(output, 0, rowTop + state.rowheight * 24 / 32).y;
  const Point cellTop = documentPoint(output, 0, rowTop + 1);
  const Point cellBottom = documentPoint(output, 0, rowTop + state.rowheight - 2);
  COORD x = documentPoint(output, box.left + 5, 0).x;
  std::vector<std::pair<Point, uint32_t>> characters;
  const uint16_t count = std::min<uint16_t>(ligature.count, TVD_LIGATURE_COMPONENTS);
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t code = ligature.components[i];
    const int32_t width = widthOf(output, code);
    const COORD advance = advanceOf(size, std::max(width, widest));
    if (width == 0) {
      setoutputstrokedash(output, 0);
      TVD_Newpath(output);
      TVD_Moveto(output, x, cellTop.y);
      TVD_Lineto(output, x + advance, cellTop.y);
      TVD_Lineto(output, x + advance, cellBottom.y);
      TVD_Lineto(output, x, cellBottom.y);
      TVD_Closepath(output);
      TVD_Stroke(output);
    }
    characters.push_back({{x, baseline}, code});
    x += advance;
  }
  const COORD right = documentPoint(output, box.right - 5, 0).x;
  characters.push_back({{right - advanceOf(size, widthOf(output, ligature.result)), baseline}, ligature.result});
  writeLine(output, size, characters);
}

// The rows and drawing areas the ligature editor measures on its requester.
void measureAreas(editligature_state &state) {
  state.resolution = verticalResolution(state.requester);
  state.rowheight = std::max(1, state.resolution / 4);
  state.listdraw = areaOf(state.requester, kLigatureList).draw;
  state.sampledraw = areaOf(state.requester, kLigatureSample).draw;
}

constexpr EditorFrame<editligature_state> kLigatureFrame{.requester = kLigatureRequester,
                                                         .handleTag = EDITTAG_LigatureHandle,
                                                         .prepare = measureAreas,
                                                         .newFont = newfont_editligature,
                                                         .callback = editligature_callback};

}  // namespace

int32_t TVD_EditLigatureHandleA(TVD_Display *display, const TagItem *tags) {
  editligature_state state{};
  state.selected = -1;
  const int32_t ok = runEditor(display, tags, state, kLigatureFrame);
  freeLigatures(state);
  return ok;
}

void newfont_editligature(editligature_state *state) {
  if (!state) return;
  font::tryAll([&] {
    freeLigatures(*state);
    if (showFont(*state->display, state->requester, state->output, state->fontname)) takeLigatures(*state);
    state->selected = state->count > 0 ? 0 : -1;
    state->top = 0;
    setScroller(*state);
    draw_editligature(state);
  });
}

void size_editligature(editligature_state *state) {
  if (!state) return;
  font::tryAll([&] {
    const WinRect list = insetBox(areaOf(state->requester, kLigatureList));
    const WinRect sample = insetBox(areaOf(state->requester, kLigatureSample));
    if (!sameBox(list, state->listbox)) {
      state->listbox = list;
      state->visible = std::max(0, heightOf(list) / state->rowheight);
      setTop(*state, state->top);
      drawlist_editligature(state);
    }
    if (!sameBox(sample, state->samplebox)) {
      state->samplebox = sample;
      drawsample_editligature(state);
    }
  });
}

void draw_editligature(editligature_state *state) {
  drawlist_editligature(state);
  drawsample_editligature(state);
}

void drawlist_editligature(editligature_state *state) {
  if (!state || !state->ready || !state->output) return;
  font::tryAll([&] {
    const COORD size = sizeOf(state->rowheight, state->resolution);
    if (size <= 0) return;
    TVD_Output *output = state->output;
    setTextSize(output, size);
    const int32_t widest = currentfont(output) && output->glyphdata && output->glyphdata->fontdata
                               ? output->glyphdata->fontdata->widest
                               : 0;
    drawOn(output, state->listdraw, [&] {
      for (int32_t row = 0; row < state->visible && state->top + row < state->count; ++row)
        drawRow(*state, state->ligatures[state->top + row], state->listbox.top + row * state->rowheight, size, widest);
    });
  });
}

void drawsample_editligature(editligature_state *state) {
  if (!state) return;
  const TVD_Ligature *ligature = selectedLigature(*state);
  font::tryAll([&] {
    setText(state->requester, kLigatureText, ligature ? ligatureText(*ligature) : "");
    if (!state->ready || !state->output) return;
    const WinRect &box = state->samplebox;
    const COORD size = sizeOf(heightOf(box), state->resolution);
    if (size <= 0) return;
    TVD_Output *output = state->output;
    setTextSize(output, size);
    drawOn(output, state->sampledraw, [&] {
      if (!ligature || !ligature->result) return;
      setInk(output, 0, 0, 0, 10000);
      writeLine(output, size,
                {{documentPoint(output, box.left + 5, box.top + heightOf(box) * 75 / 100), ligature->result}});
    });
  });
}

void mousedown_editligature(editligature_state *state, uintptr_t, int32_t y) {
  if (!state || y < state->listbox.top) return;
  const int32_t row = state->top + (y - state->listbox.top) / state->rowheight;
  if (row >= state->count || row == state->selected) return;
  state->selected = static_cast<int16_t>(row);
  draw_editligature(state);
}

namespace {

void scrollList(editligature_state &state, uintptr_t how, int32_t y) {
  switch (how) {
    case kClick: mousedown_editligature(&state, how, y); return;
    case kPageUp: setTop(state, state.top - state.visible); break;
    case kPageDown: setTop(state, state.top + state.visible); break;
    case kLineUp: setTop(state, state.top - 1); break;
    case kLineDown: setTop(state, state.top + 1); break;
    case kScrolled:
      setTop(state, static_cast<int32_t>(
                        static_cast<intptr_t>(TV_GetReqObjAttr(state.requester, kLigatureList, CTRLATTR_ScrollPos))));
      break;
    default: return;
  }
  drawlist_editligature(&state);
  if (how == kPageUp) drawsample_editligature(&state);
}

}  // namespace

int32_t editligature_callback(WinMsg *msg) {
  if (!msg) return 0;
  editligature_state *state = stateOf<editligature_state>(msg->window);
  if (!state) return 0;
  switch (msg->type) {
    case WINMSG_SIZE:
    case WINMSG_REFRESH:
    case WINMSG_OPEN: size_editligature(state); return 0;
    case WINMSG_DRAWCONTROL:
      if (msg->id == kLigatureSample) drawsample_editligature(state);
      if (msg->id == kLigatureList) drawlist_editligature(state);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (msg->id) {
    case kOK:
    case kCancel: return -1;
    case kFont: newfont_editligature(state); break;
    case kLigatureList: scrollList(*state, msg->data, msg->y); break;
    default: break;
  }
  return 0;
}

// =================================================================== tracking

int32_t TVD_EditTrackingHandleA(TVD_Display *display, const TagItem *tags) {
  edittrack_state state{};
  state.unit = TV_UNIT_POINTS;
  state.current = -1;
  state.parent = reinterpret_cast<WindowHandle *>(tagData(tags, EDITTAG_Window));
  return runEditor(display, tags, state, kTrackingFrame);
}

void settrename(edittrack_state *state, void *node, int32_t index) {
  nameRow(state, kRangeList, node, index, [&](const TVD_EditTrackRange &range) {
    setColumns(node, points(range.size), NRALIGN_RIGHT, kSizeColumn, percent(range.amount), kTrackAmountColumn);
  });
}

void newfont_edittrack(edittrack_state *state) {
  if (!state) return;
  font::tryAll([&] {
    showFont(*state->display, state->requester, state->output, state->fontname);
    newtable_edittrack(state, kShownTable);
  });
}

namespace {

void addRange(edittrack_state &state) {
  void *node = newRow(state.app, kNewRange);
  if (!node) return;
  settrename(&state, node, -1);
  TV_AddNodeHead(state.ranges, node);
  TV_SetReqObjAttr(state.requester, kRanges, CTRLATTR_List, state.ranges, TAG_END);
  newrange_edittrack(&state, 0);
}

}  // namespace

void newtable_edittrack(edittrack_state *state, int32_t table) {
  if (!state) return;
  font::tryAll([&] {
    TV_SetReqObjAttr(state->requester, kTables, CTRLATTR_Current, table, TAG_END);
    state->current = -1;
    const TVD_TrackPoint *points = nullptr;
    int32_t count = 0;
    if (!currentfont(state->output) || !gettracktable(state->output, table, &points, &count)) count = 0;
    const auto rowOf = [&](int32_t i, TVD_EditTrackRange &row) {
      row = {points[i].size, static_cast<int16_t>(points[i].amount), 0};
      return true;
    };
    listRows(*state, kRangeList, count, rowOf);
  });
}

void newrange_edittrack(edittrack_state *state, int32_t index) {
  if (!state) return;
  font::tryAll([&] {
    const auto texts = [](const TVD_EditTrackRange &range) {
      return std::pair{points(range.size), percent(range.amount)};
    };
    if (!chooseRow(*state, kRangeList, index, texts)) return;
    state->current = index;
    TV_SetReqObjAttr(state->requester, kSizeField, CTRLATTR_Disabled, index == 0 ? 1 : 0, TAG_END);
  });
}

int32_t edittracking_callback(WinMsg *msg) {
  if (!msg || msg->type != WINMSG_CONTROL) return 0;
  edittrack_state *state = stateOf<edittrack_state>(msg->window);
  if (!state) return 0;
  const auto value = static_cast<int32_t>(static_cast<intptr_t>(msg->data));
  switch (msg->id) {
    case kOK:
    case kCancel: return -1;
    case kAddRange: addRange(*state); break;
    case kFont: newfont_edittrack(state); break;
    case kTables: newtable_edittrack(state, value); break;
    case kRanges: newrange_edittrack(state, value); break;
    default: break;
  }
  return 0;
}

// =================================================================== paired forms

int32_t(TVD_EditKerningHandle)(TVD_Display *display, ...) {
  COLLECT_TAGS_COUNTED(tags, display, appOf(display), "TVD_EditKerningHandle", TAGARRAY_SIZE - 1);
  return TVD_EditKerningHandleA(display, tags);
}

int32_t(TVD_EditLigatureHandle)(TVD_Display *display, ...) {
  COLLECT_TAGS_COUNTED(tags, display, appOf(display), "TVD_EditLigatureHandle", TAGARRAY_SIZE - 1);
  return TVD_EditLigatureHandleA(display, tags);
}

int32_t(TVD_EditTrackingHandle)(TVD_Display *display, ...) {
  COLLECT_TAGS_COUNTED(tags, display, appOf(display), "TVD_EditTrackingHandle", TAGARRAY_SIZE - 1);
  return TVD_EditTrackingHandleA(display, tags);
}
