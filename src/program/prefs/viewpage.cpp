// The view page of the preferences dialog, and the small RGB editor that
// its colour buttons open. The page edits copies of the view defaults and,
// when the dialog is accepted, issues one SETVIEWDEFAULTS line; it paints
// its colour swatches itself, each in a drawing control of its own.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "prefs/prefs.h"
#include "prefs/prefs_internal.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::CommandLine;
using talvenor::vlm::fieldText;

constexpr uint16_t kStrings = 101, kTitle = 502;
constexpr uint16_t kPageRequester = 3047, kEditorRequester = 3124;

// The page's controls.
constexpr uint16_t kScalePopup = 110, kScaleField = 111, kSpareA = 112, kSpareB = 113;
constexpr uint16_t kGridPlace = 160, kGuidesPlace = 161;  // position 0 in front, 1 behind
// This is also the last index of kCodeOfPosition, so a position clamped to 0..kCustomPosition can
// be looked up there without a further check.
constexpr intptr_t kCustomPosition = 8;

// The editor's controls: channel i has its slider at 10 + 3i, its arrows
// one after it and its number two after it.
constexpr uint16_t kConfirm = 1, kCancel = 2, kFirstSlider = 10, kChannelStep = 3, kEditorSwatch = 20;
constexpr int32_t kChannels = 3, kChannelMost = 255;

// A pen slot that holds none.
constexpr uint32_t kNoPen = 0xFFFFFFFFu;
// The same mark at the width of a window's user data, where the editor keeps its pen.
constexpr uintptr_t kNoPenWord = static_cast<uintptr_t>(-1);

// A swatch leaves this many pixels of its control unpainted on each side.
constexpr int16_t kInset = 2;

// Scale: the code in the low half, the page's own value (tenths of a
// percent) in the high half.
constexpr uint16_t kCodeHundred = 0, kCodeFirstFit = 1, kCodeFirstFixed = 7, kCodeCustom = 13;
// Scale values count tenths of a percent, so 1000 is 100 % and 755 is 75.5 %.
constexpr uint16_t kHundredPercent = 1000, kPercentScale = 10;

// The values index colours and pens in ViewPage as well as kColourRows and kUpdates. A colour
// added or moved here has to be added or moved in both tables too.
enum Colour : int {
  kPageColour,
  kPageBorderColour,
  kPageShadowColour,
  kPasteboardColour,
  kGridColour,
  kPageGuideColour,
  kRulerGuideColour,
  kInvisibleColour,
  kColumnOutlineColour,
  kColourCount
};

// Ties a colour to its command keyword, its controls and its place in the global defaults. A row
// with zeros has no controls here, yet its colour is still copied in and written out with the
// others.
struct ColourRow {
  const char *keyword;
  uint16_t button, swatch;  // 0: none on this page
  uint8_t (GlobalData::*field)[3];
};

// In the order of the view defaults and of the command line.
const ColourRow kColourRows[kColourCount] = {
    {"PAGECOLOR", 0, 0, &GlobalData::pagecolor},
    {"PAGEBORDERCOLOR", 0, 0, &GlobalData::pagebordercolor},
    {"PAGESHADOWCOLOR", 149, 148, &GlobalData::pageshadowcolor},
    {"PASTEBOARDCOLOR", 147, 146, &GlobalData::pasteboardcolor},
    {"GRIDCOLOR", 141, 140, &GlobalData::gridcolor},
    {"PAGEGUIDECOLOR", 143, 142, &GlobalData::pageguidecolor},
    {"RULERGUIDECOLOR", 145, 144, &GlobalData::rulerguidecolor},
    {"INVISIBLECOLOR", 153, 152, &GlobalData::invisiblecolor},
    {"COLUMNOUTLINECOLOR", 155, 154, &GlobalData::columnoutlinecolor},
};

// The check boxes: a bit of the window modes or of the view switches.
struct CheckRow {
  uint16_t id;
  // True selects the page's modes word, false its flags word.
  bool modes;
  uint32_t bit;
};

// Installing and removing the page both walk this table, so a box is read back into the same bit
// it was shown from. accept_view_prefs doesn't use it: a new row also needs its own keyword there.
const CheckRow kChecks[] = {
    {121, true, WINMODE_GRID},         {122, true, WINMODE_SNAPTOGRID}, {123, true, WINMODE_GUIDES},
    {124, true, WINMODE_SNAPTOGUIDES}, {125, true, WINMODE_RULER},      {126, false, VIEW_PICTURES},
    {127, false, VIEW_DRAWINGS},       {128, false, VIEW_OUTLINE},      {129, false, VIEW_TEXTLINKS},
    {130, false, VIEW_INVISIBLES},     {150, false, VIEW_WIREFRAME},
};

// The scale pop-up: the code each position stands for, and the position a
// stored code shows (the pasteboard fits as the nearest page fit, 150 % as
// 75 %).
const uint16_t kCodeOfPosition[] = {0, 1, 3, 7, 8, 9, 11, 12, kCodeCustom};
// Several codes share a position, so the way back through kCodeOfPosition yields one code for the
// group: code 10 shows at position 5 and is read back as code 9. The custom code 13 lies just past
// the end, which sends positionOfScale to the value instead.
const uint8_t kPositionOfCode[] = {0, 1, 1, 2, 2, 2, 2, 3, 4, 5, 5, 6, 7};
// The page's own value a position proposes (positions 0 to 7).
const uint16_t kValueOfPosition[] = {1000, 1000, 1000, 250, 500, 750, 2000, 4000};
// The fixed zooms of codes 7 to 12, and the fits of codes 1 to 6.
using talvenor::vlm::kFitWords;
using talvenor::vlm::kFixedZooms;

// One page's working state, allocated by create_view_prefs and deleted by free_view_prefs. The
// head must stay the first member, because the dialog holds a pointer to it and pageOf casts that
// pointer back to the whole page.
struct ViewPage {
  PreferencePage head;
  uint32_t modes;  // newwindowmodes
  uint32_t scale;  // code | value << 16
  uint32_t flags;  // viewflags
  uint8_t colours[kColourCount][3];
  // Each slot holds either kNoPen or a pen this page owns and must free once.
  uint32_t pens[kColourCount];
};

ViewPage &pageOf(PreferencePage *page) { return *reinterpret_cast<ViewPage *>(page); }

uint16_t scaleCode(const ViewPage &page) { return static_cast<uint16_t>(page.scale & 0xFFFFu); }
uint16_t scaleValue(const ViewPage &page) { return static_cast<uint16_t>(page.scale >> 16); }
// Both halves are widened before the shift, since a 16-bit value of 0x8000 or more would otherwise
// be shifted as a signed int. Code 7 with value 250 gives 0x00FA0007.
void setScale(ViewPage &page, uint16_t code, uint16_t value) { page.scale = uint32_t{code} | uint32_t{value} << 16; }

// ---------------------------------------------------------------- controls

WindowHandle *controlsOf(const ViewPage &page) { return page.head.subrequester; }

// The attribute is returned signed so that callers can clamp a negative reading to 0 instead of
// seeing a huge number.
intptr_t get(WindowHandle *requester, uint16_t id, uint32_t tag) {
  return static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, tag));
}

void set(WindowHandle *requester, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(requester, id, tag, value, TAG_END);
}

void showText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

void showNumber(WindowHandle *requester, uint16_t id, int32_t value) {
  char text[VLM_ITOA_SIZE];
  VLM_ItoA(value, text);
  showText(requester, id, text);
}

void showPercent(WindowHandle *requester, uint16_t id, uint16_t tenths) {
  char text[TV_CTOA_SIZE];
  TV_DtoA(tenths, kPercentScale, "%", text);
  showText(requester, id, text);
}

// Fills a drawing control with a pen, 2 pixels in from its edges. The
// handle draws in the control's own pixels, so the control's rectangle is
// taken to its origin. A control that is not realised has no handle and is
// left; outside a draw cycle the fill only damages the swatch, whose own
// cycle then asks for it again.
void paintSwatch(WindowHandle *requester, WindowHandle *holder, uint16_t id, uint32_t pen) {
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, id, CTRLATTR_DrawHandle));
  if (!draw) return;
  WinRect box{};
  // The requester is asked first and the window that holds it second; if neither knows the
  // control, there is no rectangle to paint.
  if (!VLM_GetDimensions(requester, id, &box) && !VLM_GetDimensions(holder, id, &box)) return;
  // Edges are relative to the control: one that spans 100 to 140 is 40 wide, so its fill runs from
  // 2 to 38.
  const auto right = static_cast<int16_t>(box.right - box.left - kInset);
  const auto bottom = static_cast<int16_t>(box.bottom - box.top - kInset);
  // A control less than 4 pixels wide or high has nothing left between its two insets.
  if (right < kInset || bottom < kInset) return;
  if (!TV_BeginDraw(draw)) return;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_SetForePen(draw, pen);
  TV_DrawFilledBoxXY(draw, kInset, kInset, right, bottom);
  TV_EndDraw(draw);
}

// Frees the slot's old pen before taking a new one, so repeated repaints don't pile up pens. The
// slot must hold kNoPen or a live pen on entry; a stale number would be freed a second time.
void renewPen(uint32_t &pen, const uint8_t rgb[3]) {
  if (pen != kNoPen) TV_FreePen(vlmApp, pen);
  pen = TV_AllocPenRGB(vlmApp, rgb[0], rgb[1], rgb[2]);
}

// -------------------------------------------------------- the RGB editor

uint16_t sliderOf(int32_t channel) { return static_cast<uint16_t>(kFirstSlider + kChannelStep * channel); }

// The channel whose slider, arrows or number this is, or -1.
int32_t channelOf(uint16_t id) {
  // The accepted ids are 10 to 18, which leaves out OK, Cancel and the swatch at 20. Id 15, for
  // example, gives (15 - 10) / 3 = 1, the second channel's number.
  if (id < kFirstSlider || id >= kFirstSlider + kChannelStep * kChannels) return -1;
  return (id - kFirstSlider) / kChannelStep;
}

uint8_t sliderValue(WindowHandle *editor, int32_t channel) {
  // The clamp comes before the narrowing, as 256 cast straight to a byte would become 0.
  return static_cast<uint8_t>(std::clamp<intptr_t>(get(editor, sliderOf(channel), CTRLATTR_Current), 0, kChannelMost));
}

// Mixes the three sliders into a new pen and keeps it in the window's user data, so that the next
// call can free it. The user data must therefore start as kNoPenWord, which edit_rgbcolor passes
// when it runs the dialog.
void update_editrgbcolor(WindowHandle *editor) {
  const uintptr_t held = TV_GetWindowAttr(editor, WINATTR_UserData);
  if (held != kNoPenWord) TV_FreePen(vlmApp, static_cast<uint32_t>(held));
  const uint32_t pen = TV_AllocPenRGB(vlmApp, sliderValue(editor, 0), sliderValue(editor, 1), sliderValue(editor, 2));
  TV_SetWindowAttr(editor, WINATTR_UserData, uintptr_t{pen}, TAG_END);
  paintSwatch(editor, editor, kEditorSwatch, pen);
}

// A number typed into a channel's field: its 16-bit form below 0 is 0,
// above 255 is 255.
int32_t channelNumber(const std::string &text) {
  // Narrowing first decides where large numbers land: 40000 becomes -25536 and so 0, while 70000
  // becomes 4464 and so 255.
  const auto value = static_cast<int16_t>(VLM_AtoI(text.c_str(), nullptr, nullptr));
  return std::clamp<int32_t>(value, 0, kChannelMost);
}

// Writes the limited number back to the field as well as to the slider, so the two agree. It
// leaves the swatch alone; a caller that keeps the editor open has to update it.
void takeTypedNumber(WindowHandle *editor, int32_t channel) {
  const auto field = static_cast<uint16_t>(sliderOf(channel) + 2);
  const int32_t value = channelNumber(fieldText(editor, field));
  showNumber(editor, field, value);
  set(editor, sliderOf(channel), CTRLATTR_Current, static_cast<uintptr_t>(value));
}

// The slider is the channel's real value; the number and the swatch are both derived from it.
void sliderMoved(WindowHandle *editor, int32_t channel) {
  showNumber(editor, static_cast<uint16_t>(sliderOf(channel) + 2), sliderValue(editor, channel));
  update_editrgbcolor(editor);
}

// Returns -1 to end the dialog and 0 to keep it running. It never touches the caller's colour
// bytes: edit_rgbcolor reads the sliders after the dialog has ended.
int32_t editrgbcolor_callback(WinMsg *message) {
  if (!message) return 0;
  WindowHandle *editor = message->window;
  switch (message->type) {
    case WINMSG_CLOSE: return -1;
    case WINMSG_REFRESH:
    case WINMSG_OPEN: update_editrgbcolor(editor); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == kEditorSwatch) update_editrgbcolor(editor);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  if (message->id == kConfirm) {
    // A number typed but not yet entered is what the person sees: it is
    // taken as if entered, so that OK never drops it.
    for (int32_t channel = 0; channel < kChannels; ++channel)
      if (channelNumber(fieldText(editor, static_cast<uint16_t>(sliderOf(channel) + 2))) !=
          sliderValue(editor, channel))
        takeTypedNumber(editor, channel);
    // By now the sliders match the fields, which matters because the result is taken from the
    // sliders.
    return -1;
  }
  if (message->id == kCancel) return -1;
  const int32_t channel = channelOf(message->id);
  if (channel < 0) return 0;
  // The remainder tells the three controls of a channel apart: 0 is the slider, 1 the arrows, 2
  // the number.
  switch ((message->id - kFirstSlider) % kChannelStep) {
    case 0: sliderMoved(editor, channel); break;
    case 1: {
      const int32_t step = message->data == CTRLARROW_INCREMENT ? -1 : 1;
      // At either end of the range a further step leaves the value where it is.
      const int32_t value = std::clamp<int32_t>(sliderValue(editor, channel) + step, 0, kChannelMost);
      set(editor, sliderOf(channel), CTRLATTR_Current, static_cast<uintptr_t>(value));
      sliderMoved(editor, channel);
      break;
    }
    default:
      // A field speaks at every key; its number counts once it is entered.
      if (message->data != CTRLTEXT_RETURN) break;
      takeTypedNumber(editor, channel);
      update_editrgbcolor(editor);
      break;
  }
  return 0;
}

// Edits three colour bytes in place: 1 when confirmed, else 0 and the
// bytes untouched.
int32_t edit_rgbcolor(uint8_t rgb[3]) {
  WindowHandle *editor = TV_CreateRequester(vlmApp, kEditorRequester);
  // An editor that can't be created looks like a cancelled one to the caller.
  if (!editor) return 0;
  // The sliders are filled before the dialog runs, because its opening message already mixes the
  // first pen from them.
  for (int32_t channel = 0; channel < kChannels; ++channel) {
    set(editor, sliderOf(channel), CTRLATTR_Current, rgb[channel]);
    showNumber(editor, static_cast<uint16_t>(sliderOf(channel) + 2), rgb[channel]);
  }
  const WinMsg *ended = TV_DoRequester(editor, editrgbcolor_callback, kNoPenWord);
  int32_t result = 0;
  if (ended && ended->type == WINMSG_CONTROL && ended->id == kConfirm) {
    // The sliders have to be read before the requester is freed below.
    for (int32_t channel = 0; channel < kChannels; ++channel) rgb[channel] = sliderValue(editor, channel);
    result = 1;
  }
  // The callback frees a pen only when it replaces it, so the last one is still held here.
  if (ended && ended->userdata != kNoPenWord) TV_FreePen(vlmApp, static_cast<uint32_t>(ended->userdata));
  TV_FreeRequester(editor);
  return result;
}

// ------------------------------------------------------------- the swatches

void updateSwatch(ViewPage &page, Colour colour) {
  // The pen is renewed first because the painting uses whatever the slot holds.
  renewPen(page.pens[colour], page.colours[colour]);
  paintSwatch(controlsOf(page), page.head.parent, kColourRows[colour].swatch, page.pens[colour]);
}

// These seven wrappers give each colour that has a swatch a function with the one signature
// kUpdates can store.
void update_viewprefcolor_grid(ViewPage &page) { updateSwatch(page, kGridColour); }
void update_viewprefcolor_pageguide(ViewPage &page) { updateSwatch(page, kPageGuideColour); }
void update_viewprefcolor_rulerguide(ViewPage &page) { updateSwatch(page, kRulerGuideColour); }
void update_viewprefcolor_pasteboard(ViewPage &page) { updateSwatch(page, kPasteboardColour); }
void update_viewprefcolor_pageshadow(ViewPage &page) { updateSwatch(page, kPageShadowColour); }
void update_viewprefcolor_invisible(ViewPage &page) { updateSwatch(page, kInvisibleColour); }
void update_viewprefcolor_columnoutline(ViewPage &page) { updateSwatch(page, kColumnOutlineColour); }

void update_viewprefcolors(ViewPage &page) {
  update_viewprefcolor_grid(page);
  update_viewprefcolor_pageguide(page);
  update_viewprefcolor_rulerguide(page);
  update_viewprefcolor_pasteboard(page);
  update_viewprefcolor_pageshadow(page);
  update_viewprefcolor_invisible(page);
  update_viewprefcolor_columnoutline(page);
  // These two colours have no swatch on the page, so just their pens are renewed.
  renewPen(page.pens[kPageColour], page.colours[kPageColour]);
  renewPen(page.pens[kPageBorderColour], page.colours[kPageBorderColour]);
}

// The one swatch a drawing control's draw cycle asks for.
void repaintSwatchOf(ViewPage &page, uint16_t id) {
  // Indexed by Colour. The two null entries belong to the colours without a swatch; the test for a
  // nonzero swatch in the loop keeps them from being called, even for a message with id 0.
  static void (*const kUpdates[kColourCount])(ViewPage &) = {
      nullptr,
      nullptr,
      update_viewprefcolor_pageshadow,
      update_viewprefcolor_pasteboard,
      update_viewprefcolor_grid,
      update_viewprefcolor_pageguide,
      update_viewprefcolor_rulerguide,
      update_viewprefcolor_invisible,
      update_viewprefcolor_columnoutline,
  };
  for (int colour = 0; colour < kColourCount; ++colour)
    if (kColourRows[colour].swatch && kColourRows[colour].swatch == id) kUpdates[colour](page);
}

// ------------------------------------------------------------------ the page

uint16_t positionOfScale(const ViewPage &page) {
  // Finds the pop-up position for the stored scale. Codes 0 to 12 are looked up; from 13 on the
  // value decides, so a custom scale of 500 shows as the fixed position 4, and 333 shows as
  // custom.
  const uint16_t code = scaleCode(page);
  if (code < std::size(kPositionOfCode)) return kPositionOfCode[code];
  switch (scaleValue(page)) {
    case 1000: return 0;
    case 2000: return 6;
    case 4000: return 7;
    case 250: return 3;
    case 500: return 4;
    case 750: return 5;
    default: return kCustomPosition;
  }
}

void install_view_prefs(ViewPage &page) {
  WindowHandle *controls = controlsOf(page);
  const uint16_t position = positionOfScale(page);
  set(controls, kScalePopup, CTRLATTR_Current, position);
  showPercent(controls, kScaleField, scaleValue(page));
  set(controls, kScaleField, CTRLATTR_Disabled, position != kCustomPosition);
  set(controls, kSpareA, CTRLATTR_Hidden, 1);
  set(controls, kSpareB, CTRLATTR_Hidden, 1);
  for (const CheckRow &check : kChecks)
    set(controls, check.id, CTRLATTR_State, ((check.modes ? page.modes : page.flags) & check.bit) ? 1 : 0);
  set(controls, kGridPlace, CTRLATTR_Current, (page.flags & VIEW_GRIDINFRONT) ? 0 : 1);
  set(controls, kGuidesPlace, CTRLATTR_Current, (page.flags & VIEW_GUIDESINFRONT) ? 0 : 1);
  // renewPen frees whatever isn't kNoPen, so the slots must be marked empty before the first
  // update.
  std::fill(std::begin(page.pens), std::end(page.pens), kNoPen);
  TV_AddSubRequester(page.head.parent, controls, PREFPAGE_HOST);
  // This follows the attaching of the controls, as paintSwatch skips a control that has no draw
  // handle yet.
  update_viewprefcolors(page);
}

// Reads the controls back into the page, then gives up the pens and detaches the requester.
// accept_view_prefs looks at the page alone, so changes to the scale, the check boxes and the
// placements reach the command through this step.
void remove_view_prefs(ViewPage &page) {
  WindowHandle *controls = controlsOf(page);
  const auto position = std::clamp<intptr_t>(get(controls, kScalePopup, CTRLATTR_Current), 0, kCustomPosition);
  uint16_t value = scaleValue(page);
  // The field counts just for the custom position. For the others the value stays as the page
  // holds it, normally the one scaleChosen stored.
  if (position == kCustomPosition)
    value = static_cast<uint16_t>(
        BOUND_VSCALE(TV_AtoD(fieldText(controls, kScaleField).c_str(), kPercentScale, nullptr, nullptr)));
  setScale(page, kCodeOfPosition[position], value);
  for (const CheckRow &check : kChecks) {
    uint32_t &bits = check.modes ? page.modes : page.flags;
    // State 1 sets the bit; a different reading clears it.
    bits = get(controls, check.id, CTRLATTR_State) == 1 ? bits | check.bit : bits & ~check.bit;
  }
  const auto place = [&](uint16_t id, uint32_t bit) {
    page.flags = get(controls, id, CTRLATTR_Current) == 0 ? page.flags | bit : page.flags & ~bit;
  };
  place(kGridPlace, VIEW_GRIDINFRONT);
  place(kGuidesPlace, VIEW_GUIDESINFRONT);
  // Marking the slots empty keeps free_view_prefs from freeing the same pens again and lets the
  // page be installed anew.
  for (uint32_t &pen : page.pens) {
    if (pen != kNoPen) TV_FreePen(vlmApp, pen);
    pen = kNoPen;
  }
  // Detaching doesn't free the requester: the page owns it until free_view_prefs.
  TV_RemSubRequester(page.head.parent, PREFPAGE_HOST);
}

void addScale(CommandLine &line, const ViewPage &page) {
  // Codes 1 to 6 index the fit words and 7 to 12 the fixed zooms, both from 0, so code 3 takes
  // kFitWords[2] and code 9 takes kFixedZooms[2]. The stored value is written just for codes of 13
  // and above.
  const uint16_t code = scaleCode(page);
  if (code == kCodeHundred)
    line.decimal(kHundredPercent, kPercentScale, "%");
  else if (code < kCodeFirstFixed)
    line.word(kFitWords[code - kCodeFirstFit]);
  else if (code < kCodeCustom)
    line.decimal(kFixedZooms[code - kCodeFirstFixed], kPercentScale, "%");
  else
    line.decimal(scaleValue(page), kPercentScale, "%");
}

// Builds the whole command from the page's copies and runs it once at the end. The global defaults
// aren't written here directly.
void accept_view_prefs(const ViewPage &page, bool save) {
  CommandLine line("SETVIEWDEFAULTS");
  line.word("SCALE");
  addScale(line, page);
  // The flag tests below pass a masked word as a bool, so whichever bit is set counts as on.
  const auto shown = [&](const char *keyword, bool on) { line.word(keyword).word(on ? "SHOW" : "HIDE"); };
  const auto turned = [&](const char *keyword, bool on) { line.word(keyword).word(on ? "ON" : "OFF"); };
  const auto placed = [&](const char *keyword, bool front) { line.word(keyword).word(front ? "INFRONT" : "INBACK"); };
  shown("GRID", page.modes & WINMODE_GRID);
  turned("SNAPTOGRID", page.modes & WINMODE_SNAPTOGRID);
  placed("DISPLAYGRID", page.flags & VIEW_GRIDINFRONT);
  shown("GUIDES", page.modes & WINMODE_GUIDES);
  turned("SNAPTOGUIDES", page.modes & WINMODE_SNAPTOGUIDES);
  placed("DISPLAYGUIDES", page.flags & VIEW_GUIDESINFRONT);
  shown("RULER", page.modes & WINMODE_RULER);
  shown("PICTURES", page.flags & VIEW_PICTURES);
  shown("DRAWINGS", page.flags & VIEW_DRAWINGS);
  shown("OUTLINE", page.flags & VIEW_OUTLINE);
  shown("TEXTLINKS", page.flags & VIEW_TEXTLINKS);
  shown("INVISIBLES", page.flags & VIEW_INVISIBLES);
  shown("WIREFRAME", page.flags & VIEW_WIREFRAME);
  for (int colour = 0; colour < kColourCount; ++colour) {
    line.word(kColourRows[colour].keyword);
    for (uint8_t component : page.colours[colour]) {
      char text[VLM_ITOA_SIZE];
      // A failed conversion still writes a number, so that each keyword keeps its three
      // components.
      line.word(VLM_ItoA(component, text) ? text : "0");
    }
  }
  if (save) line.word("SAVE");
  line.run();
}

// Stores just the value of the chosen position and leaves the code as it was; the code follows
// from the pop-up when the page is removed. Choosing position 6 stores 2000 here, and
// remove_view_prefs then sets code 11.
void scaleChosen(ViewPage &page, intptr_t position) {
  WindowHandle *controls = controlsOf(page);
  set(controls, kScaleField, CTRLATTR_Disabled, position != kCustomPosition);
  // Custom keeps the number already in the field as the starting point for typing.
  if (position == kCustomPosition) return;
  // A position outside the table leaves the value unchanged, and the field then shows the old one
  // again.
  if (position >= 0 && position < static_cast<intptr_t>(std::size(kValueOfPosition)))
    setScale(page, scaleCode(page), kValueOfPosition[position]);
  showPercent(controls, kScaleField, scaleValue(page));
}

void callback_view_prefs(ViewPage &page, const WinMsg &message) {
  switch (message.type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN: update_viewprefcolors(page); return;
    case WINMSG_DRAWCONTROL: repaintSwatchOf(page, message.id); return;
    case WINMSG_CONTROL: break;
    default: return;
  }
  if (message.id == kScalePopup) {
    scaleChosen(page, static_cast<intptr_t>(message.data));
    return;
  }
  // Rows without a button hold 0, so they are skipped explicitly lest a message with id 0 match
  // them.
  for (int colour = 0; colour < kColourCount; ++colour)
    if (kColourRows[colour].button && kColourRows[colour].button == message.id) {
      // The editor writes straight into the page's colour bytes; a cancelled edit leaves them
      // untouched and needs no repaint.
      if (edit_rgbcolor(page.colours[colour])) update_viewprefcolors(page);
      return;
    }
}

void free_view_prefs(PreferencePage *head) {
  // Takes ownership back from the dialog, so the page is deleted on return and head must not be
  // used afterwards.
  std::unique_ptr<ViewPage> page(&pageOf(head));
  // After a removal the slots are already empty; this frees the pens of a page that is still
  // installed.
  for (uint32_t pen : page->pens)
    if (pen != kNoPen) TV_FreePen(vlmApp, pen);
  if (page->head.subrequester) TV_FreeSubRequester(page->head.subrequester);
}

// The single entry through which the dialog drives the page. It returns 1 when a free, install,
// remove or accept was carried out, and 0 otherwise, including for callbacks and a null page.
int32_t event_view_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  if (!head) return 0;
  ViewPage &page = pageOf(head);
  switch (event) {
    case PREFPAGE_FREE: free_view_prefs(head); return 1;
    case PREFPAGE_INSTALL: install_view_prefs(page); return 1;
    case PREFPAGE_REMOVE: remove_view_prefs(page); return 1;
    case PREFPAGE_ACCEPT: {
      const TagItem *save = OS_FindTagItem(PREFPAGE_TAG, tags);
      // Without the tag nothing is issued. A tag whose data is 0 still accepts the page, but
      // leaves SAVE off the command.
      if (!save) return 0;
      accept_view_prefs(page, save->ti_Data != 0);
      return 1;
    }
    case PREFPAGE_CALLBACK: {
      const TagItem *message = OS_FindTagItem(PREFPAGE_TAG, tags);
      if (message && message->ti_Data) callback_view_prefs(page, *reinterpret_cast<const WinMsg *>(message->ti_Data));
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

// Returns null when the page or its requester can't be created. On success the caller holds the
// page and gives it up by sending PREFPAGE_FREE to its event function.
PreferencePage *create_view_prefs(WindowHandle *parent) {
  std::unique_ptr<ViewPage> page(new (std::nothrow) ViewPage{});
  if (!page) return nullptr;
  const char *title = TV_GetString(vlmApp, kStrings, kTitle);
  page->head.title = title ? title : "";
  page->head.event = event_view_prefs;
  page->head.parent = parent;
  // From here on the page works on copies, so a dialog that is never accepted leaves the defaults
  // as they were.
  page->modes = gd->newwindowmodes;
  setScale(*page, gd->viewscalemode, gd->viewscale);
  page->flags = gd->viewflags;
  for (int colour = 0; colour < kColourCount; ++colour)
    std::memcpy(page->colours[colour], gd->*kColourRows[colour].field, 3);
  // The page starts out zeroed, and 0 would pass for a pen to be freed.
  std::fill(std::begin(page->pens), std::end(page->pens), kNoPen);
  page->head.subrequester = TV_CreateSubRequester(vlmApp, kPageRequester);
  // The smart pointer deletes the page on this path; no pen has been allocated yet.
  if (!page->head.subrequester) return nullptr;
  return &page.release()->head;
}
