// The font selection requester: a font chosen from a font list, narrowed to
// a collection or to the recently or most used fonts, with a sample line
// set in it at the height of its drawing area.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

// TVD_SelectFont opens the first requester; get_text_sample opens the second over it to edit the
// sample's text.
constexpr uint16_t kRequester = 3131, kSampleRequester = 3132;
constexpr uint32_t kBackground = 0xFFFFFF;
constexpr uint32_t kBackgroundPen = 0x3000000;  // the window's own background
constexpr int32_t kSampleMargin = 4;            // pixels of the drawing area above and below the sample
constexpr int32_t kSampleLeft = 7;
// The field takes at most 255 characters, one less than this, so that the zero still fits in the
// buffer.
constexpr int32_t kNativeSampleSize = 256;  // the sample as the field shows it, with its zero
constexpr int32_t kEmPerMille = 10000;      // character widths are in 1/10000 em

enum : uint16_t {
  kOK = 1,
  kCancel = 2,
  kFonts = 10,
  kSample = 20,
  kShowSample = 21,
  kEditSample = 22,
  kSpare = 23,
  kViews = 30,
  kCollections = 31
};
// It has the same number as kFonts but belongs to the other requester, so the two never meet in
// one window. kOK, by contrast, is tested for both requesters.
constexpr uint16_t kSampleField = 10;

// Items of the view pop-up and the strings of table 101 that name them.
constexpr uint32_t kAllItem = 20, kFavoritesItem = 21, kRecentItem = 22, kMostUsedItem = 23, kCollectionItem = 30;
constexpr uint16_t kViewStrings[] = {26, 27, 28, 29};
// The pop-up's fixed items are the font list's views in their order, one
// string each: an item's view is its distance from kAllItem.
static_assert(kFavoritesItem - kAllItem == TVD_FONTVIEW_FAVORITES && kRecentItem - kAllItem == TVD_FONTVIEW_RECENT &&
              kMostUsedItem - kAllItem == TVD_FONTVIEW_MOSTUSED &&
              kMostUsedItem - kAllItem + 1 == std::size(kViewStrings));
// This collection has a fixed item of its own, so fillViews leaves it out of the collection items
// and collectionOf looks it up by this name.
constexpr char kFavorites[] = "Favorites";

using Work = TVD_FontSelection;

// The pointer is the one openRequester stores in the window. fontsel_callback ignores messages for
// a window that has none.
Work *workOf(WindowHandle *requester) {
  return reinterpret_cast<Work *>(TV_GetReqWinAttr(requester, WINATTR_UserPointer));
}

const char *nodeName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// Returns 0 for a negative position or one past the last row. No item has the number 0, since they
// start at kAllItem, so callers can take it as "no row".
uint32_t itemAt(const Work &work, int32_t position) {
  void *node = position >= 0 ? TV_FindNodePos(work.views, position) : nullptr;
  return node ? static_cast<uint32_t>(TV_GetNodeAttr(node, NODEATTR_UserData)) : 0;
}

// The item number travels in the node's user data because a row's position does not give it: the
// collection rows skip Favorites.
bool addView(Work &work, const char *name, uint32_t item) {
  return TV_CreateNode(work.app, 0, NODEATTR_Name, name ? name : "", NODEATTR_UserData, item, NODEATTR_AddTail,
                       work.views, TAG_END) != nullptr;
}

// The font list's view for an item of the pop-up.
uint16_t viewOf(uint32_t item) {
  // Collections are tested first, since their numbers also lie above kAllItem. Item 22 gives view
  // 2, the recent fonts; item 32 gives TVD_FONTVIEW_COLLECTION + 2. An item below kAllItem must
  // not get here, which is why chooseView drops 0.
  if (item >= kCollectionItem) return static_cast<uint16_t>(TVD_FONTVIEW_COLLECTION + (item - kCollectionItem));
  return static_cast<uint16_t>(item - kAllItem);
}

// The collection an item of the pop-up stands for, or none.
TVD_FontCollection *collectionOf(const Work &work, uint32_t item) {
  // A collection item holds the collection's position in the display's list, counted from 0 with
  // Favorites included. It therefore holds only as long as that list is unchanged; after an edit
  // the pop-up has to be filled again. The three fixed views other than Favorites give null.
  List *collections = work.display->fontcollections;
  if (!collections) return nullptr;
  if (item == kFavoritesItem)
    return static_cast<TVD_FontCollection *>(TV_FindNodeName(collections, kFavorites, 1, nullptr));
  if (item >= kCollectionItem)
    return static_cast<TVD_FontCollection *>(TV_FindNodePos(collections, static_cast<int32_t>(item - kCollectionItem)));
  return nullptr;
}

// ------------------------------------------------------------------ sample

// The sample's characters, as variable-length numbers.
std::vector<uint8_t> sampleBytes(const TVD_Display &display) {
  // The result carries no closing zero; its length is the vector's size. The vector may throw when
  // memory runs out, so the call belongs inside font::tryAll, as in get_text_sample.
  std::vector<uint8_t> bytes;
  for (const uint32_t *code = display.sampletext; *code; ++code) {
    uint8_t number[8];
    const int32_t length = TV_MakeVNUM(number, *code);
    bytes.insert(bytes.end(), number, number + length);
  }
  return bytes;
}

// The characters of `bytes` that fit the sample whole: at most 64 bytes as
// variable-length numbers and the array's characters.
void storeSample(TVD_Display &display, const uint8_t *bytes, int32_t length) {
  size_t count = 0;
  int32_t used = 0;
  uint32_t code = 0;
  const uint8_t *cursor = bytes;
  // One place in the array is kept for the closing zero. Reading also stops at the first number
  // that cannot be decoded, and what came before it is kept.
  while (count + 1 < TVD_SAMPLETEXT_SIZE && length > 0) {
    const uint8_t *before = cursor;
    if (TV_GetVNumL(&cursor, &length, &code) <= 0) break;
    used += static_cast<int32_t>(cursor - before);
    // The character that would pass the limit is dropped with everything after it: with 63 bytes
    // used, a two-byte number makes 65 and ends the loop before it is stored.
    if (used > TVD_SAMPLETEXT_BYTES) break;
    // A zero is skipped, though its bytes count, because zero ends the array and would cut off the
    // characters behind it.
    if (code) display.sampletext[count++] = code;
  }
  display.sampletext[count] = 0;
}

// The text attributes of the sample: the font chosen at `size`.
std::unique_ptr<uint8_t, void (*)(void *)> sampleAttributes(const char *name, uint32_t size, uint32_t &length) {
  // An empty pointer means failure, and `length` is set only when the string was completed. The
  // deleter is TV_MFree, to match the memory that TV_EndCommandString returns.
  std::unique_ptr<uint8_t, void (*)(void *)> none(nullptr, TV_MFree);
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return none;
  const bool built = TV_StartCommand(builder, TEXT_TYPEFONT, 0) &&
                     TV_AddCommandDATA(builder, name, static_cast<uint32_t>(std::strlen(name))) &&
                     TV_EndCommand(builder) && TV_StartCommand(builder, TEXT_TYPESIZE, 0) &&
                     TV_AddCommandVNUM(builder, size) && TV_EndCommand(builder);
  // The chain above stops at the first step that fails. The builder is then given up here;
  // otherwise TV_EndCommandString finishes it, so each builder meets exactly one of the two.
  if (!built) {
    TV_AbortCommandString(builder);
    return none;
  }
  return {TV_EndCommandString(builder, &length), TV_MFree};
}

// The sample line in the current strip, from x 0 on the baseline.
void drawSampleLine(TVD_Output &output, const TVD_Display &display) {
  // Needs an open strip, the sample font already set and the origin moved to the baseline, because
  // the characters are placed at y 0.
  TVD_BeginTextLine(&output);
  COORD x = 0;
  for (const uint32_t *code = display.sampletext; *code; ++code) {
    // The product is taken in 64 bits before dividing, as 32 could overflow. A width of 5000, half
    // an em, at type size 1200 gives an advance of 600.
    const int64_t advance = int64_t{TVD_GetCharWidth(&output, *code)} * output.gstate.typesize / kEmPerMille;
    TVD_OutputChar(&output, x, 0, *code, static_cast<COORD>(advance));
    x = talvenor::disp::clamp32(x + advance);
  }
  TVD_EndTextLine(&output);
}

// The output is opened at the first drawing and kept in `work` for later ones, until
// closeRequester closes it. The caller's text attributes are set just once, at opening, ahead of
// the sample font that setSampleFont sets at each drawing.
bool openSample(Work &work, DrawHandle *draw) {
  if (work.sample) return true;
  work.sample =
      TVD_OpenOutput(work.display, TVD_OUTPUT_SCREEN, OUTATTR_Window, work.requester, OUTATTR_Target, draw, TAG_END);
  if (!work.sample) return false;
  if (work.textattrs && work.textattrslength > 0)
    TVD_SetOutputAttr(work.sample, OUTATTR_TextAttrs, work.textattrs, OUTATTR_TextAttrsLength, work.textattrslength,
                      TAG_END);
  return true;
}

// Fills the tile with the background and moves the origin to the sample's
// baseline.
void startSampleTile(Work &work, int32_t height) {
  // Leaves a tile and its first strip open: drawSample ends the strips and
  // update_fontsel_textsample then ends the tile. The background is drawn before the origin moves,
  // so it is placed from the tile's own origin.
  TVD_Output &output = *work.sample;
  TVD_BeginTileOutput(&output, TAG_END);
  TVD_BeginStripOutput(&output);
  TVD_DrawPageBorders(&output, 0, nullptr, work.background, work.background, 0, 0, work.background);
  int32_t origin[2] = {0, 0};
  // The baseline lies at 84% of the usable height, plus 2 pixels. An area 54 pixels high has 50
  // usable, so the baseline is at 42 + 2 = 44. The point is converted by TVD_ApplyITM2D before it
  // serves as a translation.
  TVD_ApplyITM2D(&output, origin, kSampleLeft, (height - kSampleMargin) * 84 / 100 + 2);
  TVD_Translate(&output, origin[0], origin[1]);
}

// The type size that makes the font as tall as the drawing area less its
// margins; 0 when the area or the resolution leaves none.
uint32_t sampleSize(int32_t height, int32_t resolution) {
  // An area 54 pixels high at 100 pixels per inch leaves 50 pixels, half an inch, so the size is
  // half of TVD_COORD_PER_INCH. A height of exactly kSampleMargin already gives 0, which
  // setSampleFont takes as nothing to draw.
  if (resolution <= 0 || height <= kSampleMargin) return 0;
  return static_cast<uint32_t>(int64_t{TVD_COORD_PER_INCH} * (height - kSampleMargin) / resolution);
}

// Sets the chosen font at the sample's size on the sample output; false
// when there is nothing to set in it.
bool setSampleFont(Work &work, int32_t height, int32_t resolution) {
  const uint32_t size = sampleSize(height, resolution);
  if (!work.display->sampletext[0] || !work.name[0] || !size) return false;
  uint32_t length = 0;
  const auto attributes = sampleAttributes(work.name, size, length);
  if (!attributes) return false;
  TVD_SetOutputAttr(work.sample, OUTATTR_TextAttrs, attributes.get(), OUTATTR_TextAttrsLength, length, TAG_END);
  return true;
}

// The first strip is already open on entry. The whole line is drawn again in each strip, and a new
// strip is begun only while TVD_EndStripOutput reports more. Without text the strips still have to
// run to the end, so that the background gets out.
void drawSample(Work &work, int32_t height, int32_t resolution) {
  const bool text = setSampleFont(work, height, resolution);
  for (int16_t more = 1; more;) {
    if (text) drawSampleLine(*work.sample, *work.display);
    TVD_EndStripOutput(work.sample, &more);
    if (more) TVD_BeginStripOutput(work.sample);
  }
}

// -------------------------------------------------------------- view pop-up

bool fillViews(Work &work) {
  // Stops at the first node that cannot be added and returns false; the rows added so far stay in
  // the list.
  TVD_Display &display = *work.display;
  for (size_t at = 0; at < std::size(kViewStrings); ++at)
    if (!addView(work, TV_GetStringRH(work.app, display.rsrc, 101, kViewStrings[at]),
                 kAllItem + static_cast<uint32_t>(at)))
      return false;
  uint32_t position = 0;
  // The position advances for Favorites too, although it gets no row here. With the collections
  // Favorites, A and B, A becomes item 31 and B item 32, which collectionOf turns back into
  // positions 1 and 2.
  for (void *node = TV_FirstNode(display.fontcollections); node; node = TV_NextNode(node), ++position)
    if (TV_strcmp(nodeName(node), kFavorites) != 0 && !addView(work, nodeName(node), kCollectionItem + position))
      return false;
  return true;
}

// ------------------------------------------------------------------ run

void openRequester(Work &work, const char *name, int32_t size, uint16_t *mixed) {
  TVD_Display &display = *work.display;
  WindowHandle *requester = work.requester;
  TV_SetReqObjAttr(requester, kSpare, CTRLATTR_Hidden, 1, TAG_END);
  // This has to come before TV_DoRequester, since fontsel_callback finds the selection only
  // through this pointer.
  TV_SetReqWinAttr(requester, WINATTR_UserPointer, &work, TAG_END);
  if (work.parent) TV_SetReqWinAttr(requester, WINATTR_SheetParent, work.parent, TAG_END);
  // The length is bounded by `size`, so a name that fills its buffer without a closing zero is not
  // read past its end.
  if (name && size > 0) font::copyText(work.name, std::string_view(name, ::strnlen(name, static_cast<size_t>(size))));
  work.mixed = mixed && *mixed ? 1 : 0;
  // A caller who passes no `mixed` could not be told of a mixed result, so the option is taken off
  // before the font list is set up.
  if (!mixed) work.options &= ~TVD_FONTLIST_MIXED;
  TVD_SetFontList(&display, requester, kFonts, work.options | TVD_FONTLIST_PLAIN);
  update_fontsel_collectionlist(&work);
  TVD_SetCurrentFont(&display, requester, kFonts, work.mixed ? nullptr : work.name);
  TV_SetReqObjAttr(requester, kShowSample, CTRLATTR_State, display.showfontsample ? 1 : 0, TAG_END);
  const int32_t *frame = display.fontrequesterframe;
  // A width or height of zero means that no frame has been kept yet, and the requester stays where
  // its resource puts it.
  if (frame[2] > 0 && frame[3] > 0)
    TV_SetReqWinAttr(requester, WINATTR_Left, frame[0], WINATTR_Top, frame[1], WINATTR_Width, frame[2], WINATTR_Height,
                     frame[3], WINATTR_Center, 0, TAG_END);
}

// Must run before the requester is freed, because it reads the window's frame and the state of its
// controls. Frame and sample switch are kept on the display even after a cancel; the caller's name
// and mixed flag change only when the choice was confirmed.
void closeRequester(Work &work, bool confirmed, char *name, int32_t size, uint16_t *mixed) {
  TVD_Display &display = *work.display;
  WindowHandle *requester = work.requester;
  const uint32_t sides[] = {WINATTR_Left, WINATTR_Top, WINATTR_Width, WINATTR_Height};
  for (size_t at = 0; at < std::size(sides); ++at)
    display.fontrequesterframe[at] = static_cast<int32_t>(TV_GetReqWinAttr(requester, sides[at]));
  display.showfontsample = TV_GetReqObjAttr(requester, kShowSample, CTRLATTR_State) ? 1 : 0;
  if (confirmed) {
    if (name && size > 0) font::copyText(name, static_cast<size_t>(size), work.name);
    if (mixed) *mixed = work.mixed;
  }
  TVD_ClearFontList(&display, requester, kFonts);
  TVD_CloseOutput(work.sample);
  work.sample = nullptr;
}

void chooseView(Work &work) {
  const auto position = static_cast<int32_t>(TV_GetReqObjAttr(work.requester, kViews, CTRLATTR_Current));
  // Choosing the view already shown leaves the font list alone. The new position is remembered
  // only once it is known to have an item, so viewposition keeps naming a real row.
  if (position == work.viewposition) return;
  const uint32_t item = itemAt(work, position);
  if (!item) return;
  work.viewposition = position;
  tvd_SetFontListView(work.display, work.requester, kFonts, viewOf(item));
}

void editCollections(Work &work) {
  // `chosen` is null when the current view is not a collection. After a change the pop-up is
  // rebuilt first, as its item numbers follow the positions in the collection list, and then the
  // font list is brought up to date.
  TVD_FontCollection *chosen = collectionOf(work, itemAt(work, work.viewposition));
  if (!define_collections(work.display, work.requester, chosen)) return;
  update_fontsel_collectionlist(&work);
  TVD_UpdateFontList(work.display, work.requester, kFonts);
}

void readChoice(Work &work) {
  char name[TVD_FONTTEXT_SIZE];
  if (TVD_GetCurrentFont(work.display, work.requester, kFonts, name)) {
    font::copyText(work.name, name);
    work.mixed = 0;
  } else {
    // The name is left as it was, so the sample goes on showing the last font chosen. A caller
    // that passes `mixed` has to look at it before using the name.
    work.mixed = 1;
  }
}

}  // namespace

// =================================================================== requester

int32_t TVD_SelectFont(TVD_Display *display, WindowHandle *parent, void *reserved, char *name, int32_t size,
                       uint16_t *mixed, uint32_t options, const uint8_t *textattrs, int32_t textattrslength) {
  if (!display) return 0;
  auto *work = static_cast<Work *>(TV_MAlloc(display->app, sizeof(Work)));
  if (!work) return 0;
  *work = {display->app, display, parent,  nullptr,     reserved, textattrs, textattrslength,
           nullptr,      0,       nullptr, kBackground, {},       0,         static_cast<uint16_t>(options)};
  work->requester = TV_CreateRequesterRH(display->app, display->rsrc, kRequester);
  bool confirmed = false;
  if (work->requester) {
    openRequester(*work, name, size, mixed);
    // The requester runs until fontsel_callback returns -1, which it does for kOK and kCancel. The
    // message that ended it tells them apart, and is read before the window is closed.
    const WinMsg *ended = TV_DoRequester(work->requester, fontsel_callback, reinterpret_cast<uintptr_t>(work));
    confirmed = ended && ended->type == WINMSG_CONTROL && ended->id == kOK;
    closeRequester(*work, confirmed, name, size, mixed);
    TV_FreeRequester(work->requester);
  }
  // The pop-up shows this list, so it is freed only after the requester that holds the control.
  TV_FreeList(work->views);
  TV_MFree(work);
  return confirmed ? 1 : 0;
}

void update_fontsel_collectionlist(TVD_FontSelection *work) {
  if (!work) return;
  TV_FreeList(work->views);
  work->views = TV_CreateList(work->app, TAG_END);
  if (!work->views) return;
  font::tryAll([&] { fillViews(*work); });
  // Keeps the position inside a list that may have shrunk: position 5 in a list of 5 rows becomes
  // 4. The inner maximum holds the upper bound at 0 for an empty list, since std::clamp must not
  // get an upper bound below the lower one.
  work->viewposition = std::clamp(work->viewposition, 0, std::max(0, TV_CountNodes(work->views) - 1));
  TV_SetReqObjAttr(work->requester, kViews, CTRLATTR_List, work->views, CTRLATTR_Current, work->viewposition, TAG_END);
}

// Returning -1 ends the requester; 0 lets it run on.
int32_t fontsel_callback(WinMsg *msg) {
  if (!msg) return 0;
  Work *work = workOf(msg->window);
  if (!work) return 0;
  switch (msg->type) {
    case WINMSG_SIZE:
    case WINMSG_REFRESH:
    case WINMSG_OPEN: fontsel_display(msg->window, work); return 0;
    case WINMSG_DRAWCONTROL:
      if (msg->id == kSample) fontsel_display(msg->window, work);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (msg->id) {
    case kOK:
    case kCancel: return -1;
    case kFonts:
      readChoice(*work);
      fontsel_display(msg->window, work);
      return 0;
    case kShowSample: {
      const uint16_t shown = TV_GetReqObjAttr(msg->window, kShowSample, CTRLATTR_State) ? 1 : 0;
      // The flag is stored before drawing because fontsel_display reads it from the display to
      // decide between sample and plain background.
      if (shown != work->display->showfontsample) {
        work->display->showfontsample = shown;
        fontsel_display(msg->window, work);
      }
      return 0;
    }
    case kEditSample:
      if (get_text_sample(work->display, msg->window)) fontsel_display(msg->window, work);
      return 0;
    case kViews: chooseView(*work); return 0;
    case kCollections: editCollections(*work); return 0;
    default: return 0;
  }
}

// With the sample switched off, the area is filled with the window's own background, which also
// wipes a sample drawn earlier.
void fontsel_display(WindowHandle *requester, TVD_FontSelection *work) {
  if (!requester || !work) return;
  if (work->display->showfontsample) {
    update_fontsel_textsample(requester, kSample, work);
    return;
  }
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, kSample, CTRLATTR_DrawHandle));
  if (!draw) return;
  TV_BeginDraw(draw);
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_SetForePen(draw, kBackgroundPen);
  const auto width = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Width));
  const auto height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  // The box takes 16-bit corners, so larger areas are cut at 32767 rather than wrapping to
  // negative values.
  TV_DrawFilledBoxXY(draw, 0, 0, static_cast<int16_t>(std::min(width - 1, 0x7FFF)),
                     static_cast<int16_t>(std::min(height - 1, 0x7FFF)));
  TV_EndDraw(draw);
}

// The result 1 says that the control had a draw handle, not that a sample was set: with no text,
// name or usable size, only the background is drawn.
int32_t update_fontsel_textsample(WindowHandle *requester, uint16_t control, TVD_FontSelection *work) {
  if (!requester || !work) return 0;
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, control, CTRLATTR_DrawHandle));
  if (!draw) return 0;
  const auto resolution = static_cast<int32_t>(TV_GetWindowAttr(requester, WINATTR_DPIY));
  const auto height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  TV_BeginDraw(draw);
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  if (openSample(*work, draw)) {
    startSampleTile(*work, height);
    drawSample(*work, height, resolution);
    TVD_EndTileOutput(work->sample);
  }
  TV_EndDraw(draw);
  return 1;
}

int32_t get_text_sample(TVD_Display *display, WindowHandle *parent) {
  if (!display) return 0;
  WindowHandle *requester = TV_CreateRequesterRH(display->app, display->rsrc, kSampleRequester);
  if (!requester) return 0;
  if (parent) TV_SetReqWinAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  bool stored = false;
  // The early returns inside leave only the lambda, so the requester is still freed below and
  // `stored` stays false.
  font::tryAll([&] {
    const std::vector<uint8_t> sample = sampleBytes(*display);
    char shown[kNativeSampleSize] = "";
    TV_UnicodeToNativeBuffer(display->app, shown, sizeof shown, sample.data(), static_cast<int32_t>(sample.size()), 0);
    TV_SetReqObjAttr(requester, kSampleField, CTRLATTR_NumChars, kNativeSampleSize - 1, CTRLATTR_String, shown,
                     TAG_END);
    const WinMsg *ended = TV_DoRequester(requester, nullptr, 0);
    const char *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kSampleField, CTRLATTR_String));
    // A cancelled or empty entry keeps the old sample.
    if (!ended || ended->type != WINMSG_CONTROL || ended->id != kOK || !text || !text[0]) return;
    // Room for five bytes for each byte of text, and one more: 3 bytes of text get 16.
    std::vector<uint8_t> unicode(std::strlen(text) * 5 + 1);
    int32_t length = 0;
    if (!TV_NativeToUnicodeBuffer(display->app, unicode.data(), static_cast<int32_t>(unicode.size()), &length, text, 0))
      return;
    storeSample(*display, unicode.data(), length);
    stored = true;
  });
  TV_FreeRequester(requester);
  return stored ? 1 : 0;
}
