// The colour editor: one colour record edited in grey, CMYK, RGB (as
// percentages, 0 to 255 or hexadecimal), HSV, HLS or picked from a colour
// library, each model a page of its own; switching models converts the
// colour, and every change of a component stores it into the record.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kEditorRequester = 1074;
constexpr uint16_t kEditorOK = 1, kEditorCancel = 2, kNameField = 10, kUnnamedText = 11, kModelPopup = 12,
                   kSpotBox = 13, kOverprintBox = 14, kTintField = 15, kPageHost = 20, kSwatch = 30;
constexpr uint16_t kLibraryList = 600, kLibraryValue = 610, kNotice1 = 620, kNotice2 = 621;
constexpr uint16_t kStrings = 101;

// The pages of the models, in the order the state keeps them.
enum Page : int { kGreyPage, kCMYKPage, kRGBPage, kHSVPage, kHLSPage, kLibraryPage, kPageCount };
// Indexed by Page, so the ids must stay in the enum's order. That is why 3087 stands fifth, out of
// numerical sequence: it belongs to kHLSPage.
constexpr uint16_t kPageIds[kPageCount] = {1075, 1076, 1077, 1078, 3087, 1079};

// The fixed entries of the model pop-up; the libraries follow.
enum Entry : int16_t {
  // Stands for a colour that no entry can show, such as a library colour whose library is not
  // loaded. pageOfEntry turns it into page -1, which leaves the page host empty, and
  // save_colordata then leaves the model and its values alone.
  kNoEntry = -1,
  kGreyEntry,
  kCMYKEntry,
  kPercentRGBEntry,
  kByteRGBEntry,
  kHexRGBEntry,
  kHSVEntry,
  kHLSEntry,
  kFirstLibrary
};
// Indexed by Entry. modelList adds these texts in this order and a row's position in the pop-up is
// used directly as its Entry, so a change to the enum needs the same change here.
constexpr uint16_t kEntryTexts[kFirstLibrary] = {43, 44, 45, 564, 565, 46, 47};

// The bases of the component controls: slider, arrows at base + 1, text at
// base + 2.
constexpr uint16_t kGreyBase = 100, kCyanBase = 200, kRedBase = 300, kHSVBase = 400, kHLSBase = 500;
// Each component takes a block of ten ids: slider, arrows and text at offsets 0, 1 and 2. The
// third CMYK component therefore has its slider at 220, its arrows at 221 and its text at 222, and
// rounding any of these ids down to a multiple of ten gives the slider.
constexpr uint16_t kComponentStep = 10;
constexpr uint16_t kArrowOffset = 1, kTextOffset = 2;
constexpr uint16_t kArrowUp = CTRLARROW_DECREMENT;  // the reversed up-down arrows report 18 upwards
constexpr uint16_t kArrowDown = CTRLARROW_INCREMENT;

constexpr int32_t kFull = FS_FULL;
// Hue is kept in thousandths of a degree, so a full circle is 360,000. That does not fit in 16
// bits, which is why hues travel as int32_t while the other components can be narrowed to
// uint16_t.
constexpr int32_t kFullHue = 360000;
constexpr int32_t kByteTop = 255;
// Units per whole per cent and per whole degree: 12.5 per cent is held as 1,250 and 12.5 degrees
// as 12,500. The steps below move a value by one whole per cent or degree for a press of an arrow.
constexpr uint16_t kPercentScale = 100, kHueScale = 1000;
constexpr int32_t kPercentStep = 100, kHueStep = 1000;

// How a component is read, written, limited and stepped. Percent and Hue values are the stored
// values themselves, while Byte and Hex values run from 0 to 255 and pass through screenValue and
// storedValue on their way from and to the record.
enum class Family { Percent, Byte, Hex, Hue };

// State of one open editor, owned by edit_color and reached by the other functions through the
// requester's user data. The record behind `color` belongs to the caller and is written while the
// dialog runs. `entry` decides which controls are read and how, so it has to agree with the page
// in `shown`. The nodes of `models` and `libraryColors` only point at libraries and colours held
// elsewhere, which must outlive the dialog.
struct ColorEditor {
  WindowHandle *requester;
  WindowHandle *parent;
  LayoutElement *element;
  ColorEdit *color;
  WindowHandle *shown;  // the page shown, or none
  WindowHandle *pages[kPageCount];
  List *models;
  List *libraryColors;
  uint32_t pen;
  bool penHeld;
  int16_t entry;
};

ColorEditor *editorOf(WindowHandle *requester) {
  // The exported functions receive nothing but the requester, so this is how they find their
  // state. It works only after edit_color has set WINATTR_UserData.
  return requester ? reinterpret_cast<ColorEditor *>(TV_GetWindowAttr(requester, WINATTR_UserData)) : nullptr;
}

// ------------------------------------------------------------ controls

std::string textIn(WindowHandle *requester, uint16_t id) {
  // The text is copied into a string of its own, so it stays valid when the control is changed
  // afterwards. A control without text reads as the empty string.
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

void showText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

void setControl(WindowHandle *requester, uint16_t id, uint32_t attribute, intptr_t value) {
  TV_SetReqObjAttr(requester, id, attribute, value, TAG_END);
}

intptr_t controlValue(WindowHandle *requester, uint16_t id, uint32_t attribute) {
  return static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, attribute));
}

const char *degrees() {
  const char *unit = programText(STR_DEGREES);
  return unit ? unit : "";
}

const char *stringOf(uint16_t id) {
  const char *text = TV_GetString(vlmApp, kStrings, id);
  return text ? text : "";
}

// ------------------------------------------------------------ families

int32_t topOf(Family family) {
  switch (family) {
    case Family::Byte:
    case Family::Hex: return kByteTop;
    case Family::Hue: return kFullHue;
    default: return kFull;
  }
}

int32_t stepOf(Family family) {
  switch (family) {
    case Family::Percent: return kPercentStep;
    case Family::Hue: return kHueStep;
    default: return 1;
  }
}

// Hexadecimal digits after blanks and an optional minus sign, up to the
// first other character.
int32_t readHex(const std::string &text) {
  // Leading blanks have to be skipped because valueText pads a single digit to two places: 10 is
  // shown as " A" and must read back as 10. A text of blanks alone reads as 0.
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  const bool negative = text[at] == '-';
  if (negative) ++at;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const auto character = static_cast<unsigned char>(text[at]);
    if (!std::isxdigit(character)) break;
    const int32_t digit = hexnibble(character);
    // The cap keeps a long run of digits from overflowing. The result is still far above 255, so
    // the callers' clamp turns it into the top value. Ordinary input is unaffected: "FF" goes
    // through 15 to 15 * 16 + 15 = 255.
    value = std::min<int64_t>(value * 16 + digit, INT32_MAX);
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// A family's value as its text shows it: thousandths of a degree, hundredths
// of a per cent, or 0 to 255 on screen.
int32_t readValue(Family family, const std::string &text) {
  switch (family) {
    case Family::Percent: return TV_AtoD(text.c_str(), kPercentScale, nullptr, nullptr);
    case Family::Hue: return TV_AtoD(text.c_str(), kHueScale, nullptr, nullptr);
    case Family::Byte: return TV_AtoI(text.c_str());
    case Family::Hex: return readHex(text);
  }
  return 0;
}

std::string valueText(Family family, int32_t value) {
  char buffer[64] = {};
  switch (family) {
    case Family::Percent: TV_DtoA(value, kPercentScale, "%", buffer); break;
    case Family::Hue: TV_DtoA(value, kHueScale, degrees(), buffer); break;
    case Family::Byte: std::snprintf(buffer, sizeof buffer, "%d", value); break;
    case Family::Hex: std::snprintf(buffer, sizeof buffer, "%2X", static_cast<unsigned>(value)); break;
  }
  return buffer;
}

int32_t sliderOf(Family family, int32_t value) {
  switch (family) {
    // The slider holds whole units only, so the fraction is dropped: 1,234 (12.34 per cent) puts
    // it at 12. For this reason the text field, not the slider, is the source of the value in
    // componentOf.
    case Family::Percent: return value / kPercentScale;
    case Family::Hue: return value / kHueScale;
    default: return value;
  }
}

int32_t fromSlider(Family family, int32_t position) {
  switch (family) {
    case Family::Percent: return position * kPercentScale;
    case Family::Hue: return position * kHueScale;
    default: return position;
  }
}

// A stored component (0 to 10,000) as a value of the family, and back.
int32_t screenValue(Family family, int32_t stored) {
  // Rescales 0 to 10,000 onto 0 to 255, rounding down: 5,000 gives 1,275,000 / 10,000 = 127, and
  // 10,000 gives 255. Percent values, and the hue, need no change.
  return family == Family::Byte || family == Family::Hex ? stored * kByteTop / kFull : stored;
}

int32_t storedValue(Family family, int32_t shown) {
  // Adding half the divisor rounds to the nearest stored value: 128 becomes (1,280,000 + 127) /
  // 255 = 5,020, and 255 becomes exactly 10,000. The product stays well inside 32 bits because
  // componentOf has already limited `shown` to 255.
  return family == Family::Byte || family == Family::Hex ? (shown * kFull + kByteTop / 2) / kByteTop : shown;
}

void showComponent(WindowHandle *requester, uint16_t slider, Family family, int32_t value) {
  // Slider and text are set together so that they cannot drift apart. Only the text carries the
  // full precision, and it is the one read back when the colour is stored.
  setControl(requester, slider, CTRLATTR_Current, sliderOf(family, value));
  showText(requester, static_cast<uint16_t>(slider + kTextOffset), valueText(family, value).c_str());
}

int32_t componentOf(WindowHandle *requester, uint16_t slider, Family family) {
  // Reads the text beside the slider, which keeps fractions the slider cannot hold. Whatever was
  // typed comes back within the family's range, so 150 per cent is taken as 10,000 and a negative
  // number as 0.
  return std::clamp(readValue(family, textIn(requester, static_cast<uint16_t>(slider + kTextOffset))), 0,
                    topOf(family));
}

Family rgbFamily(int16_t entry) {
  // The three RGB entries share one page and one set of controls. Only the entry tells whether a
  // text of "80" there means per cent, a decimal byte or a hexadecimal one.
  return entry == kByteRGBEntry ? Family::Byte : entry == kHexRGBEntry ? Family::Hex : Family::Percent;
}

// The family of a component control's base, in the entry shown.
Family familyOf(uint16_t base, int16_t entry) {
  // Only the first component of the HSV and HLS pages is an angle. Their other bases, such as 410
  // and 520, fall through to Percent.
  if (base == kHSVBase || base == kHLSBase) return Family::Hue;
  if (base >= kRedBase && base < kHSVBase) return rgbFamily(entry);
  return Family::Percent;
}

// Tells component controls from the other ids once an id has been rounded down to ten. Grey has
// one block, CMYK four (200 to 230) and the other models three each, so 230 is accepted but 330 is
// not.
bool componentBase(uint16_t base) {
  if (base == kGreyBase) return true;
  for (uint16_t first : {kCyanBase, kRedBase, kHSVBase, kHLSBase}) {
    const uint16_t count = first == kCyanBase ? 4 : 3;
    if (base >= first && base < first + count * kComponentStep) return true;
  }
  return false;
}

// ------------------------------------------------------------ libraries

const ColorLibrary *libraryOfEntry(const ColorEditor &editor, int16_t entry) {
  // The fixed entries and kNoEntry have no library. From kFirstLibrary on, the entry is the node's
  // position in the whole pop-up list, fixed entries included, so nothing is subtracted.
  if (entry < kFirstLibrary) return nullptr;
  void *node = TV_FindNodePos(editor.models, entry);
  return node ? reinterpret_cast<const ColorLibrary *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

int16_t entryOfLibrary(const ColorEditor &editor, const char *id) {
  int16_t entry = 0;
  // The count runs over the fixed entries too, since the result must be a position in the whole
  // list. Those nodes were created without user data, hence the null test before the id is
  // compared. Case is ignored in the comparison.
  for (void *node = TV_FirstNode(editor.models); node; node = TV_NextNode(node), ++entry) {
    const auto *library = reinterpret_cast<const ColorLibrary *>(TV_GetNodeAttr(node, NODEATTR_UserData));
    if (library && TV_stricmp(library->id, id) == 0) return entry;
  }
  return kNoEntry;
}

const LibraryColor *chosenLibraryColor(const ColorEditor &editor) {
  // A negative row means that nothing is selected and gives no colour. The pointer returned leads
  // into the library itself, not to a copy, as the list's nodes were filled by update_liblist with
  // the library's own colours.
  const auto row = static_cast<int32_t>(controlValue(editor.requester, kLibraryList, CTRLATTR_Current));
  void *node = row >= 0 ? TV_FindNodePos(editor.libraryColors, row) : nullptr;
  return node ? reinterpret_cast<const LibraryColor *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

std::string libraryColorName(const ColorLibrary &library, const LibraryColor &color) {
  return std::string(library.prefix) + color.name + library.suffix;
}

// A library colour's CMYK (converted from its RGB for an RGB library).
void libraryCMYK(const ColorLibrary &library, const LibraryColor &color, uint16_t cmyk[4]) {
  // An RGB library colour has three components to convert; otherwise the four components are taken
  // as CMYK as they stand. No tint is applied here, as setProcess does that afterwards.
  if (library.colortype == FSMODEL_RGB)
    TVD_RGBtoCMYK(color.components[0], color.components[1], color.components[2], &cmyk[0], &cmyk[1], &cmyk[2],
                  &cmyk[3]);
  else
    std::copy(color.components, color.components + 4, cmyk);
}

// --------------------------------------------------------------- colour

uint16_t clampComponent(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, kFull)); }

// The tint typed in the definition tint field.
uint16_t tintShown(WindowHandle *requester) {
  return clampComponent(TV_AtoD(textIn(requester, kTintField).c_str(), kPercentScale, nullptr, nullptr));
}

void setProcess(ColorEdit &color, const uint16_t cmyk[4]) {
  // The process equivalent is stored with the tint already applied: a component of 8,000 at a tint
  // of 5,000 becomes 4,000. The record's definitiontint must therefore be up to date before this
  // is called, and getcebasecmyk has to divide the tint out again. With both factors up to 10,000
  // the product reaches 100,000,000, which fits in int32_t.
  for (int i = 0; i < 4; ++i) color.process[i] = static_cast<uint16_t>(int32_t{cmyk[i]} * color.definitiontint / kFull);
}

void colorRGB(const ColorEdit &color, uint16_t rgb[3]) {
  uint16_t cmyk[4] = {};
  getcebasecmyk(&color, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  // A colour already held as RGB is returned from its own values, without a round trip through
  // CMYK that could change them. The other models go by way of their untinted CMYK.
  if (color.model == FSMODEL_RGB) {
    for (int i = 0; i < 3; ++i) rgb[i] = clampComponent(color.values.components[i]);
    return;
  }
  TVD_CMYKtoRGB(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &rgb[0], &rgb[1], &rgb[2]);
}

// What the page of an entry shows of the colour as it stands.
void showEntryValues(ColorEditor &editor, int16_t entry) {
  WindowHandle *requester = editor.requester;
  const ColorEdit &color = *editor.color;
  const int32_t *values = color.values.components;
  uint16_t cmyk[4] = {};
  // The untinted CMYK is the common ground for conversions between models. Each case below uses it
  // only when the record is in some other model; a record already in the page's model shows its
  // own components, so opening its page does not alter them.
  getcebasecmyk(&color, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  switch (entry) {
    case kGreyEntry: {
      uint16_t grey = 0;
      if (color.model == FSMODEL_GRAY)
        grey = clampComponent(values[0]);
      else
        TVD_CMYKtoGRAY(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &grey);
      showComponent(requester, kGreyBase, Family::Percent, grey);
      break;
    }
    case kCMYKEntry:
      for (int i = 0; i < 4; ++i)
        showComponent(requester, static_cast<uint16_t>(kCyanBase + i * kComponentStep), Family::Percent,
                      color.model == FSMODEL_CMYK ? clampComponent(values[i]) : cmyk[i]);
      break;
    case kPercentRGBEntry:
    case kByteRGBEntry:
    case kHexRGBEntry: {
      uint16_t rgb[3] = {};
      colorRGB(color, rgb);
      const Family family = rgbFamily(entry);
      for (int i = 0; i < 3; ++i) {
        const auto slider = static_cast<uint16_t>(kRedBase + i * kComponentStep);
        // The RGB page is shared by the per cent, byte and hexadecimal entries, so the slider's
        // range has to follow the entry. It is set before the position, as a position such as 200
        // lies outside the range of 0 to 100 left by the per cent entry.
        setControl(requester, slider, CTRLATTR_Max, family == Family::Percent ? kPercentScale : kByteTop);
        showComponent(requester, slider, family, screenValue(family, rgb[i]));
      }
      break;
    }
    case kHSVEntry:
    case kHLSEntry: {
      const bool hsv = entry == kHSVEntry;
      int32_t hue = 0;
      uint16_t second = 0, third = 0;
      // The record's own hue is preferred here because CMYK cannot hold it for every colour: a
      // grey has no hue to recover after a conversion.
      if (color.model == (hsv ? FSMODEL_HSV : FSMODEL_HLS)) {
        hue = std::clamp(values[0], 0, kFullHue);
        second = clampComponent(values[1]);
        third = clampComponent(values[2]);
      } else if (hsv)
        TVD_CMYKtoHSV(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &hue, &second, &third);
      else
        TVD_CMYKtoHLS(cmyk[0], cmyk[1], cmyk[2], cmyk[3], &hue, &second, &third);
      const uint16_t base = hsv ? kHSVBase : kHLSBase;
      showComponent(requester, base, Family::Hue, std::clamp(hue, 0, kFullHue));
      showComponent(requester, static_cast<uint16_t>(base + kComponentStep), Family::Percent, second);
      showComponent(requester, static_cast<uint16_t>(base + 2 * kComponentStep), Family::Percent, third);
      break;
    }
    default: break;
  }
}

// The library colour nearest the colour: the least sum of the component
// differences, the first one found on a tie.
int32_t nearestLibraryColor(const ColorEdit &color, const ColorLibrary &library) {
  uint16_t wanted[4] = {};
  int components = 4;
  // The comparison is made in the library's own colour space: three components for an RGB library,
  // four for the others. `wanted` has room for four, and with an RGB library the last is neither
  // filled nor compared.
  if (library.colortype == FSMODEL_RGB) {
    colorRGB(color, wanted);
    components = 3;
  } else if (color.model == FSMODEL_CMYK)
    for (int i = 0; i < 4; ++i) wanted[i] = clampComponent(color.values.components[i]);
  else
    getcebasecmyk(&color, &wanted[0], &wanted[1], &wanted[2], &wanted[3]);
  int32_t best = 0, row = 0;
  int64_t least = INT64_MAX;
  for (void *node = TV_FirstNode(library.colors); node; node = TV_NextNode(node), ++row) {
    // In a library's colour list the node is the LibraryColor itself, unlike the dialog's lists,
    // whose nodes carry a pointer in their user data. The two kinds of list therefore need
    // different access.
    const auto *candidate = static_cast<const LibraryColor *>(node);
    int64_t sum = 0;
    for (int i = 0; i < components; ++i) sum += std::abs(int32_t{candidate->components[i]} - wanted[i]);
    // The strict comparison keeps the earlier row on a tie. For a wanted 0, 5,000, 5,000, 0 the
    // candidates 0, 4,000, 5,000, 0 and 500, 5,000, 5,500, 0 both differ by 1,000, and the first
    // stays. An empty library gives row 0.
    if (sum < least) {
      least = sum;
      best = row;
    }
  }
  return best;
}

void showLibraryValues(ColorEditor &editor) {
  WindowHandle *requester = editor.requester;
  const ColorLibrary *library = libraryOfEntry(editor, editor.entry);
  const LibraryColor *chosen = chosenLibraryColor(editor);
  const int count = library && library->colortype == FSMODEL_CMYK ? 4 : 3;
  for (int i = 0; i < 4; ++i) {
    const auto id = static_cast<uint16_t>(kLibraryValue + i);
    char buffer[32] = {};
    // The buffer stays empty when no colour is chosen, and for the fourth value of a library that
    // is not CMYK. Writing the empty text clears what the previous colour left in the field.
    if (chosen && i < count) TV_DtoA(chosen->components[i], kPercentScale, "%", buffer);
    showText(requester, id, buffer);
  }
}

// The editor holds at most one pen, and penHeld says whether `pen` is one to give back. Clearing
// the flag lets this be called repeatedly, as update_colorswatch and freeEditor both do.
void releasePen(ColorEditor &editor) {
  if (editor.penHeld) TV_FreePen(vlmApp, editor.pen);
  editor.penHeld = false;
}

void fillSwatch(WindowHandle *requester, uint16_t id, uint32_t pen) {
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, id, CTRLATTR_DrawHandle));
  if (!draw) return;
  const auto width = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Width));
  const auto height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  // The box leaves a margin of two pixels on each side, so a width of 40 is filled from 2 to 37.
  // At a width of 4 the right edge would be 1, left of the left edge, so anything that small is
  // not drawn.
  if (width <= 4 || height <= 4) return;
  TV_BeginDraw(draw);
  TV_SetForePen(draw, pen);
  TV_DrawFilledBoxXY(draw, 2, 2, static_cast<int16_t>(width - 3), static_cast<int16_t>(height - 3));
  TV_EndDraw(draw);
}

// Brings a channel from 0 to 10,000 down to the 0 to 255 passed to TV_AllocPenRGB, rounding down:
// 6,000 becomes 153. The clamp comes first, so input out of range cannot go beyond either end.
uint32_t eightBits(int32_t channel) { return static_cast<uint32_t>(std::clamp(channel, 0, kFull) * 255 / kFull); }

// The colour's RGB (0 to 10,000) as the swatch shows it, before the tint.
void swatchRGB(const ColorEdit &color, uint16_t rgb[3]) {
  const int32_t *values = color.values.components;
  switch (color.model) {
    case FSMODEL_BLACK: rgb[0] = rgb[1] = rgb[2] = 0; return;
    case FSMODEL_WHITE: rgb[0] = rgb[1] = rgb[2] = kFull; return;
    // The grey component is an amount of ink, so it is turned round for light: 2,000 of grey gives
    // 8,000 in each channel.
    case FSMODEL_GRAY: rgb[0] = rgb[1] = rgb[2] = clampComponent(kFull - values[0]); return;
    case FSMODEL_RGB:
      for (int i = 0; i < 3; ++i) rgb[i] = clampComponent(values[i]);
      return;
    case FSMODEL_HLS:
      TVD_HLStoRGB(values[0], clampComponent(values[1]), clampComponent(values[2]), &rgb[0], &rgb[1], &rgb[2]);
      return;
    case FSMODEL_HSV:
      TVD_HSVtoRGB(values[0], clampComponent(values[1]), clampComponent(values[2]), &rgb[0], &rgb[1], &rgb[2]);
      return;
    case FSMODEL_LIBRARY: {
      const ColorLibrary *library = nullptr;
      const LibraryColor *found = libraryColor(color.values.library.id, color.values.library.name, &library);
      // Black is set in advance and remains the result when the colour cannot be found in the
      // loaded libraries.
      rgb[0] = rgb[1] = rgb[2] = 0;
      if (!found || !library) return;
      if (library->colortype == FSMODEL_RGB)
        std::copy(found->components, found->components + 3, rgb);
      else
        TVD_CMYKtoRGB(found->components[0], found->components[1], found->components[2], found->components[3], &rgb[0],
                      &rgb[1], &rgb[2]);
      return;
    }
    default:
      TVD_CMYKtoRGB(clampComponent(values[0]), clampComponent(values[1]), clampComponent(values[2]),
                    clampComponent(values[3]), &rgb[0], &rgb[1], &rgb[2]);
  }
}

// A name cut into a native field of `size` bytes, always ended.
void copyNative(char *field, size_t size, const char *text) {
  // Clearing the whole field first supplies the closing zero and leaves no remains of a longer
  // earlier name. At most size - 1 bytes are copied, so a text of 40 characters in a field of 32
  // keeps its first 31. `size` must be at least 1, and `text` must not lie inside the field, which
  // is cleared before the copy.
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

void storeLibraryColor(ColorEditor &editor, ColorEdit &color) {
  const ColorLibrary *library = libraryOfEntry(editor, editor.entry);
  const LibraryColor *chosen = chosenLibraryColor(editor);
  // With no row chosen the record keeps the model and values it had, since nothing in it has been
  // touched up to here except the tint, which save_colordata stores beforehand.
  if (!library || !chosen) return;
  color.model = FSMODEL_LIBRARY;
  copyNative(color.values.library.id, FS_LIBRARYID, library->id);
  copyNative(color.values.library.name, FS_LIBRARYNAME, chosen->name);
  uint16_t cmyk[4] = {};
  libraryCMYK(*library, *chosen, cmyk);
  setProcess(color, cmyk);
}

void storeHueModel(WindowHandle *requester, ColorEdit &color, bool hsv) {
  const uint16_t base = hsv ? kHSVBase : kHLSBase;
  // The values go into the record as shown, hue in thousandths of a degree, and the CMYK
  // equivalent is worked out from the same numbers. The record thus keeps the exact hue even where
  // the equivalent no longer shows it.
  const int32_t hue = componentOf(requester, base, Family::Hue);
  const int32_t second = componentOf(requester, static_cast<uint16_t>(base + kComponentStep), Family::Percent);
  const int32_t third = componentOf(requester, static_cast<uint16_t>(base + 2 * kComponentStep), Family::Percent);
  color.model = hsv ? FSMODEL_HSV : FSMODEL_HLS;
  color.values.components[0] = hue;
  color.values.components[1] = second;
  color.values.components[2] = third;
  uint16_t cmyk[4] = {};
  if (hsv)
    TVD_HSVtoCMYK(hue, clampComponent(second), clampComponent(third), &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  else
    TVD_HLStoCMYK(hue, clampComponent(second), clampComponent(third), &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
  setProcess(color, cmyk);
}

// --------------------------------------------------------------- pages

void showPage(ColorEditor &editor, int page) {
  WindowHandle *wanted = page >= 0 && page < kPageCount ? editor.pages[page] : nullptr;
  // `shown` mirrors what the page host holds, so a change between entries that share a page, such
  // as per cent to hexadecimal RGB, leaves the page in place. The host is emptied only when no
  // page is wanted; one page following another needs just the add.
  if (wanted == editor.shown) return;
  if (wanted)
    TV_AddSubRequester(editor.requester, wanted, kPageHost);
  else
    TV_RemSubRequester(editor.requester, kPageHost);
  editor.shown = wanted;
}

int pageOfEntry(int16_t entry) {
  switch (entry) {
    case kNoEntry: return -1;
    case kGreyEntry: return kGreyPage;
    case kCMYKEntry: return kCMYKPage;
    case kPercentRGBEntry:
    case kByteRGBEntry:
    case kHexRGBEntry: return kRGBPage;
    case kHSVEntry: return kHSVPage;
    case kHLSEntry: return kHLSPage;
    default: return kLibraryPage;
  }
}

// The library page for the entry's library, its colour `row` chosen.
void showLibrary(ColorEditor &editor, const ColorLibrary *library, int32_t row) {
  // The list has to be filled before a row can be chosen in it, and the row chosen before
  // showLibraryValues can read it back. editor.entry must already be the library's entry, since
  // showLibraryValues looks the library up by it.
  update_liblist(editor.requester, library);
  setControl(editor.requester, kLibraryList, CTRLATTR_Current, row);
  showLibraryValues(editor);
}

int32_t rowOfName(const ColorLibrary &library, const char *name) {
  int32_t row = 0;
  for (void *node = TV_FirstNode(library.colors); node; node = TV_NextNode(node), ++row)
    if (TV_stricmp(static_cast<const LibraryColor *>(node)->name, name) == 0) return row;
  // No such name: passed on as the current row, -1 leaves no colour chosen, and chosenLibraryColor
  // then returns nothing.
  return -1;
}

void switchModel(ColorEditor &editor, int16_t entry) {
  // Choosing the entry already shown must do nothing, as refilling the page and storing it again
  // could lose precision. The other tests drop a missing selection and positions beyond the end of
  // the list.
  if (entry == editor.entry || entry < 0 || entry >= TV_CountNodes(editor.models)) return;
  showPage(editor, pageOfEntry(entry));
  // The new entry is set before the page is filled, because the library functions and
  // save_colordata find their controls through it. The page is in turn filled from the record
  // before save_colordata overwrites that record with the new model. The conversion is therefore
  // lasting: a red switched to grey and then to RGB comes back as a grey.
  editor.entry = entry;
  if (entry >= kFirstLibrary) {
    const ColorLibrary *library = libraryOfEntry(editor, entry);
    showLibrary(editor, library, library ? nearestLibraryColor(*editor.color, *library) : 0);
  } else
    showEntryValues(editor, entry);
  save_colordata(editor.requester);
  update_colorswatch(editor.requester);
}

void libraryColorChosen(ColorEditor &editor) {
  const ColorLibrary *library = libraryOfEntry(editor, editor.entry);
  const LibraryColor *chosen = chosenLibraryColor(editor);
  showLibraryValues(editor);
  if (!library || !chosen) return;
  // Picking a library colour replaces the name in the field with the colour's full name, prefix
  // and suffix included, and sets the spot box by the library's kind of separation. Both are only
  // control states here; edit_color moves them into the record when OK is pressed.
  showText(editor.requester, kNameField, libraryColorName(*library, *chosen).c_str());
  setControl(editor.requester, kSpotBox, CTRLATTR_State, library->separation == COLORLIB_PROCESS ? 0 : 1);
  save_colordata(editor.requester);
  update_colorswatch(editor.requester);
}

// The model list: the seven fixed entries, then the loaded libraries by
// name.
List *modelList() {
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return nullptr;
  // These must go in first and in order, since a row's position is its Entry and the libraries
  // count on from kFirstLibrary.
  for (uint16_t text : kEntryTexts)
    if (void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, stringOf(text), TAG_END)) TV_AddNodeTail(list, node);
  std::vector<const ColorLibrary *> libraries;
  for (void *node = TV_FirstNode(gd ? gd->colorlibraries : nullptr); node; node = TV_NextNode(node))
    libraries.push_back(static_cast<const ColorLibrary *>(node));
  // Libraries are sorted by name without regard to case, and those with equal names keep the order
  // in which they were loaded. Only the local pointers are sorted; the global list is left as it
  // is.
  std::stable_sort(libraries.begin(), libraries.end(),
                   [](const ColorLibrary *a, const ColorLibrary *b) { return TV_stricmp(a->name, b->name) < 0; });
  for (const ColorLibrary *library : libraries)
    if (void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, library->name, NODEATTR_UserData, library, TAG_END))
      TV_AddNodeTail(list, node);
  return list;
}

// The entry a colour opens on: black, white and grey on the grey page, a
// library colour on its library's entry while the library is loaded (else
// none), every model not named on the CMYK page.
int16_t openingEntry(const ColorEditor &editor) {
  const ColorEdit &color = *editor.color;
  switch (color.model) {
    case FSMODEL_BLACK:
    case FSMODEL_WHITE:
    case FSMODEL_GRAY: return kGreyEntry;
    case FSMODEL_RGB: return kPercentRGBEntry;
    case FSMODEL_HLS: return kHLSEntry;
    case FSMODEL_HSV: return kHSVEntry;
    // Depends on the model list having been built, as the library is looked up there by its id. If
    // it is not found, the result is kNoEntry and the editor opens without a page.
    case FSMODEL_LIBRARY: return entryOfLibrary(editor, color.values.library.id);
    default: return kCMYKEntry;
  }
}

// The page of the opening entry filled with the colour's own values.
void showOpeningValues(ColorEditor &editor) {
  const ColorEdit &color = *editor.color;
  if (editor.entry == kGreyEntry) {
    showComponent(editor.requester, kGreyBase, Family::Percent, clampComponent(color.values.components[0]));
  } else if (editor.entry >= kFirstLibrary) {
    const ColorLibrary *library = libraryOfEntry(editor, editor.entry);
    // The stored name picks the row here, where switchModel looks for the nearest colour, so an
    // existing library colour opens on itself. A name the library does not contain gives -1 and no
    // selection.
    showLibrary(editor, library, library ? rowOfName(*library, color.values.library.name) : -1);
  } else if (editor.entry != kNoEntry)
    showEntryValues(editor, editor.entry);
}

void showTint(WindowHandle *requester, uint16_t tint) {
  char buffer[32] = {};
  TV_DtoA(tint, kPercentScale, "%", buffer);
  showText(requester, kTintField, buffer);
}

void freeEditor(ColorEditor &editor) {
  // The order matters: the page leaves its host and the lists leave their controls before they are
  // freed, so that the requester is not left with pointers to freed memory. The requester goes
  // last because the earlier calls still need it. Pages that could not be created are skipped,
  // which lets edit_color use this after a partial set-up. The ColorEditor itself is not freed
  // here.
  releasePen(editor);
  TV_RemSubRequester(editor.requester, kPageHost);
  setControl(editor.requester, kLibraryList, CTRLATTR_List, 0);
  setControl(editor.requester, kModelPopup, CTRLATTR_List, 0);
  for (WindowHandle *&page : editor.pages) {
    if (page) TV_FreeSubRequester(page);
    page = nullptr;
  }
  TV_FreeList(editor.libraryColors);
  TV_FreeList(editor.models);
  TV_FreeRequester(editor.requester);
}

// ----------------------------------------------------------- handlers

void componentEvent(ColorEditor &editor, const WinMsg &message) {
  // Rounding down gives the slider of the block and the remainder tells which control acted: 232
  // is base 230 with offset 2, the text of the fourth CMYK component. editcolor_callback has
  // already checked the base.
  const auto base = static_cast<uint16_t>(message.id - message.id % kComponentStep);
  const Family family = familyOf(base, editor.entry);
  WindowHandle *requester = editor.requester;
  const auto text = static_cast<uint16_t>(base + kTextOffset);
  switch (message.id - base) {
    case 0:
      if (family == Family::Percent) colorslider(requester, base, text);
      if (family == Family::Byte) colorslider255(requester, base, text);
      if (family == Family::Hex) colorsliderFF(requester, base, text);
      if (family == Family::Hue) colorslider2(requester, base, text);
      break;
    case kArrowOffset: {
      const auto arrow = static_cast<uint16_t>(message.data);
      if (family == Family::Percent) colorarrow(requester, base, text, arrow);
      if (family == Family::Byte) colorarrow255(requester, base, text, arrow);
      if (family == Family::Hex) colorarrowFF(requester, base, text, arrow);
      if (family == Family::Hue) colorarrow2(requester, base, text, arrow);
      break;
    }
    case kTextOffset:
      if (family == Family::Percent) colortext(requester, base, text);
      if (family == Family::Byte) colortext255(requester, base, text);
      if (family == Family::Hex) colortextFF(requester, base, text);
      if (family == Family::Hue) colortext2(requester, base, text);
      break;
    default: break;
  }
}

void storeAndShow(WindowHandle *requester) {
  // Storing comes first because the swatch is painted from the record, not from the controls; only
  // the tint is read from its field.
  save_colordata(requester);
  update_colorswatch(requester);
}

void sliderMoved(WindowHandle *requester, uint16_t slider, uint16_t text, Family family) {
  const int32_t value = fromSlider(family, static_cast<int32_t>(controlValue(requester, slider, CTRLATTR_Current)));
  // The text must be written before the colour is stored, since save_colordata reads the texts.
  // Moving the slider sets a whole unit, so a typed 12.34 per cent becomes 13 per cent when the
  // slider goes to 13.
  showText(requester, text, valueText(family, std::clamp(value, 0, topOf(family))).c_str());
  storeAndShow(requester);
}

void arrowPressed(WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow, Family family) {
  const int32_t top = topOf(family);
  // Starts from the text rather than the slider, so a fraction survives the step: 12.34 per cent
  // goes up to 13.34. Near an end the step is shortened, so 99.50 goes to 100 and 0.50 to 0. A
  // value already at the end returns early, with nothing stored or repainted.
  int32_t value = std::clamp(readValue(family, textIn(requester, text)), 0, top);
  if (arrow == kArrowUp) {
    if (value >= top) return;
    value = std::min(value + stepOf(family), top);
  } else if (arrow == kArrowDown) {
    if (value <= 0) return;
    value = std::max(value - stepOf(family), 0);
  } else
    return;
  showComponent(requester, slider, family, value);
  storeAndShow(requester);
}

void textTyped(WindowHandle *requester, uint16_t slider, uint16_t text, Family family) {
  const int32_t read = readValue(family, textIn(requester, text));
  const int32_t value = std::clamp(read, 0, topOf(family));
  // The text is rewritten only when the value had to be brought into range. A valid entry stays
  // just as it was typed, while 150 per cent is replaced by the text for 10,000.
  if (value != read) showText(requester, text, valueText(family, value).c_str());
  setControl(requester, slider, CTRLATTR_Current, sliderOf(family, value));
  storeAndShow(requester);
}

}  // namespace

// ============================================================ the editor

void colorslider(WindowHandle *requester, uint16_t slider, uint16_t text) {
  // In this group of functions the family is fixed by the function called, not looked up from the
  // entry. componentEvent makes the choice, so a new family needs its slider, arrow and text
  // functions as well as its branches there.
  sliderMoved(requester, slider, text, Family::Percent);
}
void colorarrow(WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow) {
  arrowPressed(requester, slider, text, arrow, Family::Percent);
}
void colortext(WindowHandle *requester, uint16_t slider, uint16_t text) {
  textTyped(requester, slider, text, Family::Percent);
}
void colorslider255(WindowHandle *requester, uint16_t slider, uint16_t text) {
  sliderMoved(requester, slider, text, Family::Byte);
}
void colorarrow255(WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow) {
  arrowPressed(requester, slider, text, arrow, Family::Byte);
}
void colortext255(WindowHandle *requester, uint16_t slider, uint16_t text) {
  textTyped(requester, slider, text, Family::Byte);
}
void colorsliderFF(WindowHandle *requester, uint16_t slider, uint16_t text) {
  sliderMoved(requester, slider, text, Family::Hex);
}
void colorarrowFF(WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow) {
  arrowPressed(requester, slider, text, arrow, Family::Hex);
}
void colortextFF(WindowHandle *requester, uint16_t slider, uint16_t text) {
  textTyped(requester, slider, text, Family::Hex);
}
void colorslider2(WindowHandle *requester, uint16_t slider, uint16_t text) {
  sliderMoved(requester, slider, text, Family::Hue);
}
void colorarrow2(WindowHandle *requester, uint16_t slider, uint16_t text, uint16_t arrow) {
  arrowPressed(requester, slider, text, arrow, Family::Hue);
}
void colortext2(WindowHandle *requester, uint16_t slider, uint16_t text) {
  textTyped(requester, slider, text, Family::Hue);
}

// Black, white and a colour whose library is gone keep only their process
// equivalent, which the tint has already been applied to.
void getcebasecmyk(const ColorEdit *color, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  // Gives the colour's CMYK before the tint, whatever its model. A null colour yields zeros, and
  // any of the four result pointers may be null if that component is not wanted.
  uint16_t cmyk[4] = {};
  if (color) {
    const int32_t *values = color->values.components;
    const ColorLibrary *library = nullptr;
    const LibraryColor *found = color->model == FSMODEL_LIBRARY
                                    ? libraryColor(color->values.library.id, color->values.library.name, &library)
                                    : nullptr;
    switch (color->model) {
      // Grey is ink in the black component alone; the other three stay 0.
      case FSMODEL_GRAY: cmyk[3] = clampComponent(values[0]); break;
      case FSMODEL_RGB:
        TVD_RGBtoCMYK(clampComponent(values[0]), clampComponent(values[1]), clampComponent(values[2]), &cmyk[0],
                      &cmyk[1], &cmyk[2], &cmyk[3]);
        break;
      case FSMODEL_HLS:
        TVD_HLStoCMYK(values[0], clampComponent(values[1]), clampComponent(values[2]), &cmyk[0], &cmyk[1], &cmyk[2],
                      &cmyk[3]);
        break;
      case FSMODEL_HSV:
        TVD_HSVtoCMYK(values[0], clampComponent(values[1]), clampComponent(values[2]), &cmyk[0], &cmyk[1], &cmyk[2],
                      &cmyk[3]);
        break;
      case FSMODEL_CMYK:
        for (int i = 0; i < 4; ++i) cmyk[i] = clampComponent(values[i]);
        break;
      default:
        // A loaded library is the better source, as its components carry no tint. Otherwise the
        // tint is divided out of the stored equivalent: 4,000 at a tint of 5,000 gives 4,000 *
        // 10,000 / 5,000 = 8,000. The clamp catches an equivalent larger than its tint, where
        // 6,000 at 5,000 would come to 12,000.
        if (found && library) {
          libraryCMYK(*library, *found, cmyk);
          break;
        }
        // A tint of 0 leaves nothing to divide by: the equivalent as stored.
        for (int i = 0; i < 4; ++i)
          cmyk[i] = color->definitiontint ? clampComponent(int32_t{color->process[i]} * kFull / color->definitiontint)
                                          : color->process[i];
        break;
    }
  }
  if (c) *c = cmyk[0];
  if (m) *m = cmyk[1];
  if (y) *y = cmyk[2];
  if (k) *k = cmyk[3];
}

void save_colordata(WindowHandle *requester) {
  ColorEditor *editor = editorOf(requester);
  if (!editor || !editor->color) return;
  ColorEdit &color = *editor->color;
  // Must come before any store below, because setProcess multiplies by the record's tint. It is
  // also the one field written when there is no entry, so a colour whose library is not loaded
  // keeps its model, library id and colour name.
  color.definitiontint = tintShown(requester);
  switch (editor->entry) {
    case kNoEntry: return;
    case kGreyEntry: {
      const int32_t grey = componentOf(requester, kGreyBase, Family::Percent);
      color.model = FSMODEL_GRAY;
      color.values.components[0] = grey;
      // The same split as in getcebasecmyk: grey goes entirely into black, so converting the
      // record back gives the same amount.
      const uint16_t cmyk[4] = {0, 0, 0, clampComponent(grey)};
      setProcess(color, cmyk);
      return;
    }
    case kCMYKEntry: {
      uint16_t cmyk[4] = {};
      color.model = FSMODEL_CMYK;
      for (int i = 0; i < 4; ++i) {
        color.values.components[i] =
            componentOf(requester, static_cast<uint16_t>(kCyanBase + i * kComponentStep), Family::Percent);
        cmyk[i] = clampComponent(color.values.components[i]);
      }
      setProcess(color, cmyk);
      return;
    }
    case kPercentRGBEntry:
    case kByteRGBEntry:
    case kHexRGBEntry: {
      const Family family = rgbFamily(editor->entry);
      uint16_t rgb[3] = {};
      color.model = FSMODEL_RGB;
      for (int i = 0; i < 3; ++i) {
        const int32_t shown = componentOf(requester, static_cast<uint16_t>(kRedBase + i * kComponentStep), family);
        // The record holds RGB in 0 to 10,000 whichever way it was typed, so the byte and
        // hexadecimal entries are rescaled here. Which of the three entries was used is not
        // recorded, and openingEntry always opens an RGB colour as percentages.
        color.values.components[i] = storedValue(family, shown);
        rgb[i] = clampComponent(color.values.components[i]);
      }
      uint16_t cmyk[4] = {};
      TVD_RGBtoCMYK(rgb[0], rgb[1], rgb[2], &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
      setProcess(color, cmyk);
      return;
    }
    case kHSVEntry: storeHueModel(requester, color, true); return;
    case kHLSEntry: storeHueModel(requester, color, false); return;
    default: storeLibraryColor(*editor, color); return;
  }
}

void update_colorswatch(WindowHandle *requester) {
  ColorEditor *editor = editorOf(requester);
  if (!editor || !editor->color) return;
  uint16_t rgb[3] = {};
  swatchRGB(*editor->color, rgb);
  // The tint comes from its field, not the record, because an event of that field repaints without
  // storing. The swatch thus follows what is typed at once.
  const int32_t tint = tintShown(requester);
  uint32_t channels[3] = {};
  // The tint mixes the colour with white by scaling each channel's distance from full light. A
  // channel of 2,000 at a tint of 5,000 gives 10,000 - 8,000 * 5,000 / 10,000 = 6,000, or 153 in
  // eight bits. A tint of 0 gives white and a full tint the colour itself.
  for (int i = 0; i < 3; ++i) channels[i] = eightBits(kFull - (kFull - rgb[i]) * tint / kFull);
  releasePen(*editor);
  editor->pen = TV_AllocPenRGB(vlmApp, channels[0], channels[1], channels[2]);
  editor->penHeld = true;
  fillSwatch(requester, kSwatch, editor->pen);
}

void update_liblist(WindowHandle *requester, const ColorLibrary *library) {
  ColorEditor *editor = editorOf(requester);
  if (!editor) return;
  TV_AppWaitState(vlmApp, 1);
  // The list is taken off the control while its nodes are cleared and refilled, and handed back
  // once complete, so the control does not work on a list in the middle of a change. A null
  // library leaves the list empty and clears both notices.
  setControl(requester, kLibraryList, CTRLATTR_List, 0);
  TV_ClearList(editor->libraryColors);
  if (library)
    for (void *node = TV_FirstNode(library->colors); node; node = TV_NextNode(node)) {
      const auto *color = static_cast<const LibraryColor *>(node);
      const std::string line = libraryColorName(*library, *color);
      // Each node points at the library's own colour, which is what chosenLibraryColor returns
      // later. Rows follow the order of the library's list, as nearestLibraryColor and rowOfName
      // count their rows there.
      if (void *entry = TV_CreateNode(vlmApp, 0, NODEATTR_Name, line.c_str(), NODEATTR_UserData, color, TAG_END))
        TV_AddNodeTail(editor->libraryColors, entry);
    }
  const bool cmyk = library && library->colortype == FSMODEL_CMYK;
  const uint16_t labels[4] = {static_cast<uint16_t>(cmyk ? 33 : 30), static_cast<uint16_t>(cmyk ? 34 : 31),
                              static_cast<uint16_t>(cmyk ? 35 : 32), 223};
  for (int i = 0; i < 4; ++i)
    TV_SetReqObjAttr(requester, static_cast<uint16_t>(kLibraryValue + i), CTRLATTR_Label, stringOf(labels[i]), TAG_END);
  // The fourth value exists only for CMYK libraries. Its field stays hidden for the others, and
  // showLibraryValues leaves its text empty to match.
  setControl(requester, kLibraryValue + 3, CTRLATTR_Hidden, cmyk ? 0 : 1);
  showText(requester, kNotice1, library ? library->copyright1 : "");
  showText(requester, kNotice2, library ? library->copyright2 : "");
  setControl(requester, kLibraryList, CTRLATTR_List, reinterpret_cast<intptr_t>(editor->libraryColors));
  TV_AppWaitState(vlmApp, 0);
}

int32_t editcolor_callback(WinMsg *message) {
  if (!message) return 0;
  // Returning -1 ends the dialog and 0 keeps it open. Closing the window is answered before the
  // user data is looked at, so it works even without an editor.
  if (message->type == WINMSG_CLOSE) return -1;
  ColorEditor *editor = reinterpret_cast<ColorEditor *>(message->userdata);
  if (!editor) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN: update_colorswatch(editor->requester); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == kSwatch) update_colorswatch(editor->requester);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case kEditorOK:
    // OK and Cancel end the dialog alike; edit_color tells them apart by the id in the message
    // that TV_DoRequester returns.
    case kEditorCancel: return -1;
    case kModelPopup:
      switchModel(*editor, static_cast<int16_t>(controlValue(editor->requester, kModelPopup, CTRLATTR_Current)));
      return 0;
    // Only the swatch follows the tint here. The record takes it with the next save_colordata, at
    // the latest when OK is pressed. The name, spot and overprint controls need no case of their
    // own, as they are read at OK.
    case kTintField: update_colorswatch(editor->requester); return 0;
    case kLibraryList: libraryColorChosen(*editor); return 0;
    default: break;
  }
  const auto base = static_cast<uint16_t>(message->id - message->id % kComponentStep);
  if (componentBase(base)) componentEvent(*editor, *message);
  return 0;
}

int32_t edit_color(WindowHandle *parent, LayoutElement *element, ColorEdit *color) {
  // Returns 1 for OK and 0 for anything else, including a failed set-up. Changes are written to
  // *color while the dialog runs and are not undone on Cancel, so a caller should pass a copy and
  // drop it on 0, as new_colorstyle and edit_colorstyle do with their local record.
  if (!color) return 0;
  std::unique_ptr<ColorEditor> editor(new (std::nothrow) ColorEditor{});
  if (!editor) return 0;
  editor->requester = TV_CreateRequester(vlmApp, kEditorRequester);
  if (!editor->requester) return 0;
  editor->parent = parent;
  editor->element = element;
  editor->color = color;
  editor->entry = kNoEntry;
  if (parent) TV_SetWindowAttr(editor->requester, WINATTR_SheetParent, parent, TAG_END);
  // Needed before the first call that takes only the requester: update_liblist, reached through
  // showOpeningValues, finds the editor through this attribute and would do nothing without it.
  TV_SetWindowAttr(editor->requester, WINATTR_UserData, editor.get(), TAG_END);
  bool made = true;
  // The creation stands left of the `&&`, so each page is attempted even after one has failed.
  // freeEditor then releases those that were made.
  for (int i = 0; i < kPageCount; ++i) made = (editor->pages[i] = TV_CreateSubRequester(vlmApp, kPageIds[i])) && made;
  editor->models = modelList();
  editor->libraryColors = TV_CreateList(vlmApp, TAG_END);
  if (!made || !editor->models || !editor->libraryColors) {
    freeEditor(*editor);
    return 0;
  }
  WindowHandle *requester = editor->requester;
  setControl(requester, kModelPopup, CTRLATTR_List, reinterpret_cast<intptr_t>(editor->models));
  const std::string name = nameText(color->name);
  showText(requester, kNameField, name.c_str());
  // The name field is shown only for a colour with FSCOLOR_NAMED; any other shows the fixed text
  // in its place. The style functions set that flag so that their name can be edited.
  const bool named = color->flags & FSCOLOR_NAMED;
  setControl(requester, kUnnamedText, CTRLATTR_Hidden, named ? 1 : 0);
  setControl(requester, kNameField, CTRLATTR_Hidden, named ? 0 : 1);
  // The entry needs the finished model list, and showOpeningValues needs the entry and its page.
  // The record is not written during this set-up, so merely opening the editor leaves the colour
  // as it was.
  editor->entry = openingEntry(*editor);
  showPage(*editor, pageOfEntry(editor->entry));
  showOpeningValues(*editor);
  setControl(requester, kModelPopup, CTRLATTR_Current, editor->entry);
  setControl(requester, kSpotBox, CTRLATTR_State, color->spot ? 1 : 0);
  setControl(requester, kOverprintBox, CTRLATTR_State, color->overprint ? 1 : 0);
  showTint(requester, color->definitiontint);
  const WinMsg *ending = TV_DoRequester(requester, editcolor_callback, reinterpret_cast<uintptr_t>(editor.get()));
  // Worked out before freeEditor, so that the message is not read after the requester is gone.
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kEditorOK;
  if (accepted) {
    setName(color->name, textIn(requester, kNameField).c_str());
    // Stores once more, so that the record takes what the controls show at the moment of OK,
    // whatever events came before.
    save_colordata(requester);
    color->spot = controlValue(requester, kSpotBox, CTRLATTR_State) == 1 ? 1 : 0;
    color->overprint = controlValue(requester, kOverprintBox, CTRLATTR_State) == 1 ? 1 : 0;
    color->definitiontint = tintShown(requester);
  }
  freeEditor(*editor);
  return accepted ? 1 : 0;
}

// ====================================================== the colour styles

namespace {

constexpr uint16_t kStylesRequester = 3086;
constexpr uint16_t kStylesClose = 2, kNewStyle = 5, kEditStyle = 6, kDeleteStyle = 7, kAppendStyles = 8,
                   kSaveStylesAs = 9, kStyleList = 10, kSaveStyles = 11, kElementPopup = 15, kStyleSwatch = 30;
constexpr uint16_t kNewStyleName = 63, kAppendColorsTitle = 161, kSaveColorsTitle = 162;
constexpr uint32_t kRefreshColorPalette = 0x40u;

// State of the colour styles dialog, which lives on the stack of define_colorstyle. `name` is the
// style to select when the list is rebuilt and also the result handed to the caller. `target` is
// the element that new styles are created in. As in the editor, penHeld tells whether `pen` has to
// be given back.
struct ColorStyles {
  WindowHandle *requester;
  WindowHandle *parent;
  LayoutElement *target;
  List *elements;
  List *styles;
  VStr64 name;
  uint32_t pen;
  bool penHeld;
};

ColorStyles *stylesOf(WindowHandle *requester) {
  return requester ? reinterpret_cast<ColorStyles *>(TV_GetWindowAttr(requester, WINATTR_UserData)) : nullptr;
}

StyleTag *styleOfRow(const ColorStyles &dialog, int32_t row) {
  void *node = row >= 0 ? TV_FindNodePos(dialog.styles, row) : nullptr;
  return node ? reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

StyleTag *currentStyle(const ColorStyles &dialog) {
  return styleOfRow(dialog, static_cast<int32_t>(TV_GetReqObjAttr(dialog.requester, kStyleList, CTRLATTR_Current)));
}

// The selected rows in order.
std::vector<int32_t> selectedRows(const ColorStyles &dialog) {
  std::vector<int32_t> rows;
  const auto *array =
      reinterpret_cast<const int32_t *>(TV_GetReqObjAttr(dialog.requester, kStyleList, CTRLATTR_SelectionArray));
  // The array ends at the first negative row, and a missing array counts as no selection. The rows
  // are copied out, so later changes to the list control do not disturb a loop over them.
  for (; array && *array >= 0; ++array) rows.push_back(*array);
  return rows;
}

// A missing style counts as locked, so callers can pass the result of a failed lookup and have
// editing refused.
bool unlocked(const StyleTag *tag) { return tag && !(tag->flags & STYLEFLAG_LOCKED); }

// A cast, not a conversion: it holds only while VStr64 is laid out like VStr, and the result lives
// no longer than the name passed in.
const VStr *asVStrName(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

void enableEditing(const ColorStyles &dialog, bool edit, bool remove) {
  setControl(dialog.requester, kEditStyle, CTRLATTR_Disabled, edit ? 0 : 1);
  setControl(dialog.requester, kDeleteStyle, CTRLATTR_Disabled, remove ? 0 : 1);
}

int32_t runWords(std::initializer_list<std::string> words) {
  // The first word is the command and the rest are its arguments, so the list must not be empty. A
  // command that cannot be completed is freed here and gives 0 without running; once passed to
  // TV_ExecuteCmd it is not touched again.
  MacroCmd *cmd = TV_BeginCmd(vlmApp, words.begin()->c_str());
  if (!cmd) return 0;
  for (auto word = words.begin() + 1; word != words.end(); ++word)
    if (!TV_AddCmdStr(cmd, word->c_str())) {
      TV_FreeCmd(cmd);
      return 0;
    }
  return TV_ExecuteCmd(cmd);
}

// The style's colour as its definition gives it.
void styleColor(const StyleTag &style, ColorEdit &color) {
  // The defaults go in first and the style's stream is parsed over them, so the record has been
  // filled before the parser sees it.
  VLM_DefaultColorEdit(&color);
  uint32_t length = 0;
  const uint8_t *data = tagStream(&style, &length);
  VLM_ParseColorEdit(nullptr, &color, data, length);
}

// The colour defined inside the style being filled by BEGINSTYLETAG.
void issueStyleColor(ColorEdit &color) {
  // Rsetcolor takes an array of modifiable strings, which a string literal cannot supply, hence
  // the local array. BEGINSTYLETAG is given no path, so the command naming the style has to run
  // just before, as NEWSTYLETAG and SETSTYLETAGNAME do in the two callers.
  char styletag[] = "STYLETAG";
  char *ctarray[] = {styletag};
  runWords({"BEGINSTYLETAG"});
  Rsetcolor(&color, 1, ctarray);
  runWords({"ENDSTYLETAG"});
}

void selectionChanged(ColorStyles &dialog) {
  const std::vector<int32_t> rows = selectedRows(dialog);
  if (rows.empty()) {
    enableEditing(dialog, false, false);
    update_colorswatch2(dialog.requester);
    return;
  }
  bool locked = false;
  for (int32_t row : rows) {
    StyleTag *style = styleOfRow(dialog, row);
    if (!style) continue;
    // The name of the last style visited is remembered, so a rebuilt list comes back to it. A
    // locked style ends the loop and is then the one remembered.
    dialog.name = style->name;
    if (!unlocked(style)) {
      locked = true;
      break;
    }
  }
  // Editing needs exactly one style and deleting takes any number, but a single locked one rules
  // out both. Three selected styles allow only deletion; if one of them is locked, neither button
  // is enabled.
  enableEditing(dialog, !locked && rows.size() == 1, !locked);
  update_colorswatch2(dialog.requester);
}

// Every name a deletion needs is read before the first style goes, so that
// no name is read from a style deleted in the same action.
void deleteSelected(ColorStyles &dialog) {
  struct Doomed {
    StyleTag *style;
    VStr64 following;
  };
  std::vector<Doomed> doomed;
  const int32_t count = TV_CountNodes(dialog.styles);
  for (int32_t row : selectedRows(dialog)) {
    StyleTag *style = styleOfRow(dialog, row);
    if (!style) continue;
    // The style to select afterwards is the next row, or the previous one for the last row. With
    // rows 1 and 2 of five selected and both deleted, the second deletion leaves the name of row
    // 3. Deleting the only style finds no neighbour, so the name becomes empty and nothing is
    // selected.
    const StyleTag *neighbour = styleOfRow(dialog, row + 1 < count ? row + 1 : row - 1);
    doomed.push_back({style, neighbour ? neighbour->name : VStr64{}});
  }
  bool deleted = false;
  for (const Doomed &entry : doomed)
    if (delete_colorstyle(dialog.parent, entry.style)) {
      dialog.name = entry.following;
      deleted = true;
    }
  // The list is rebuilt once, after all deletions, and only if one succeeded. By then dialog.name
  // holds the style to select.
  if (deleted) update_colorstylereq(dialog.requester);
}

void freeStyles(ColorStyles &dialog) {
  if (dialog.penHeld) TV_FreePen(vlmApp, dialog.pen);
  dialog.penHeld = false;
  // Both lists are detached from their controls before being freed, and the requester goes last.
  // The style list has its own release function because VLM_CreateStyleList made it, while the
  // elements are a plain list. The ColorStyles itself is a local of define_colorstyle and is not
  // freed.
  setControl(dialog.requester, kStyleList, CTRLATTR_List, 0);
  setControl(dialog.requester, kElementPopup, CTRLATTR_List, 0);
  TV_FreeList(dialog.elements);
  VLM_FreeStyleList(dialog.styles);
  TV_FreeRequester(dialog.requester);
}

}  // namespace

int32_t new_colorstyle(WindowHandle *parent, LayoutElement *element, StyleTag *model, VStr64 *name) {
  if (!element) return 0;
  ColorEdit color{};
  // An existing style lends the new one its colour as a starting point; the name is set afresh
  // below, so the model's name is not taken over.
  if (model)
    styleColor(*model, color);
  else
    VLM_DefaultColorEdit(&color);
  setName(color.name, stringOf(kNewStyleName));
  // Clears both flags and sets only FSCOLOR_NAMED, which makes edit_color show the name field.
  // Other flags are kept.
  color.flags = static_cast<uint8_t>((color.flags & ~(FSCOLOR_NAMED | FSCOLOR_DEFINED)) | FSCOLOR_NAMED);
  if (!edit_color(parent, element, &color)) return 0;
  if (name) *name = color.name;
  char *path = VLM_BuildLayoutElementPath(element);
  if (!path) return 0;
  // The path is copied so that the toolkit's string can be released at once, before any command
  // runs.
  const std::string where = path;
  TV_FreeString(path);
  runWords({"NEWSTYLETAG", nameText(color.name), "COLOR", "CHAPTER", where});
  issueStyleColor(color);
  return 1;
}

int32_t edit_colorstyle(WindowHandle *parent, StyleTag *style, VStr64 *name) {
  if (!style) return 0;
  ColorEdit color{};
  styleColor(*style, color);
  // The style's own name replaces whatever the parsed definition gave, so the editor shows the
  // name under which the style is listed.
  color.name = style->name;
  color.flags = static_cast<uint8_t>((color.flags & ~(FSCOLOR_NAMED | FSCOLOR_DEFINED)) | FSCOLOR_NAMED);
  if (!edit_color(parent, VLM_ParentLE(style), &color)) return 0;
  char *path = VLM_BuildTagPath(style, 1);
  if (!path) return 0;
  const std::string tagpath = path;
  TV_FreeString(path);
  runWords({"SETSTYLETAGNAME", nameText(color.name), "STYLETAG", tagpath});
  issueStyleColor(color);
  // Read from the style after the rename command, so the caller gets the name the style now bears,
  // and the list can find it again.
  if (name) *name = style->name;
  return 1;
}

int32_t delete_colorstyle(WindowHandle *, StyleTag *style) {
  // Refuses a missing or locked style even if the caller's button state has not caught up. The
  // path is built before the command, and the style is not touched after it, since the pointer may
  // no longer be valid then.
  if (!unlocked(style)) return 0;
  char *path = VLM_BuildTagPath(style, 1);
  if (!path) return 0;
  const std::string tagpath = path;
  TV_FreeString(path);
  runWords({"DELETESTYLETAG", "STYLETAG", tagpath});
  RefreshFlags |= kRefreshColorPalette;
  return 1;
}

int32_t append_colorstyle(WindowHandle *parent) {
  // colortag_callback rebuilds the style list only when this returns non-zero.
  return tagFileCommand(
      "APPENDSTYLETAGS", "COLOR",
      chooseTagFile(parent, FILEREQ_OPEN, stringOf(kAppendColorsTitle), STR_OPENBUTTON, STR_COLORSTYLESFILE));
}

int32_t save_colorstyle(void) { return tagFileCommand("SAVESTYLETAGS", "COLOR", defaultTagFile(STR_COLORSTYLESFILE)); }

int32_t saveas_colorstyle(WindowHandle *parent) {
  return tagFileCommand(
      "SAVESTYLETAGS", "COLOR",
      chooseTagFile(parent, FILEREQ_SAVE, stringOf(kSaveColorsTitle), STR_SAVEBUTTON, STR_COLORSTYLESFILE));
}

void update_colorstylereq(WindowHandle *requester) {
  ColorStyles *dialog = stylesOf(requester);
  if (!dialog) return;
  // The list is detached while it is updated and then handed back with its current row in one
  // call. The row is found by name because positions may have moved after a style was added,
  // renamed or deleted; an empty name selects nothing.
  setControl(requester, kStyleList, CTRLATTR_List, 0);
  VLM_UpdateStyleList(dialog->styles);
  const int32_t row = dialog->name.length ? VLM_SetCurrentStyle(dialog->styles, asVStrName(dialog->name), 0)
                                          : VLM_NoCurrentStyle(dialog->styles);
  TV_SetReqObjAttr(requester, kStyleList, CTRLATTR_List, dialog->styles, CTRLATTR_Current, row, TAG_END);
  // A row without a style counts as locked, so an empty selection disables both buttons.
  const bool editable = unlocked(styleOfRow(*dialog, row));
  enableEditing(*dialog, editable, editable);
  update_colorswatch2(requester);
}

void update_colorswatch2(WindowHandle *requester) {
  ColorStyles *dialog = stylesOf(requester);
  if (!dialog) return;
  if (dialog->penHeld) TV_FreePen(vlmApp, dialog->pen);
  dialog->penHeld = false;
  const StyleTag *style = currentStyle(*dialog);
  // With no current style the old pen has already been released and nothing is drawn.
  if (!style) return;
  ColorEdit color{};
  styleColor(*style, color);
  uint16_t rgb[3] = {};
  // Uses the process equivalent, which already includes the tint. Unlike update_colorswatch, this
  // must not mix in the tint again, or a half tint would appear as a quarter.
  TVD_CMYKtoRGB(color.process[0], color.process[1], color.process[2], color.process[3], &rgb[0], &rgb[1], &rgb[2]);
  dialog->pen = TV_AllocPenRGB(vlmApp, eightBits(rgb[0]), eightBits(rgb[1]), eightBits(rgb[2]));
  dialog->penHeld = true;
  fillSwatch(requester, kStyleSwatch, dialog->pen);
}

int32_t colortag_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *dialog = reinterpret_cast<ColorStyles *>(message->userdata);
  if (!dialog) return 0;
  WindowHandle *requester = dialog->requester;
  switch (message->type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN: update_colorswatch2(requester); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == kStyleSwatch) update_colorswatch2(requester);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case kStylesClose: return -1;
    case kNewStyle:
      // The current style serves as the model for the new one. The new name is written straight
      // into dialog->name, so that the rebuilt list selects the new style.
      if (new_colorstyle(requester, dialog->target, currentStyle(*dialog), &dialog->name))
        update_colorstylereq(requester);
      break;
    case kEditStyle:
      if (StyleTag *style = currentStyle(*dialog); style && edit_colorstyle(requester, style, &dialog->name))
        update_colorstylereq(requester);
      break;
    case kDeleteStyle: deleteSelected(*dialog); break;
    case kAppendStyles:
      if (append_colorstyle(requester)) update_colorstylereq(requester);
      break;
    case kSaveStylesAs: saveas_colorstyle(requester); break;
    case kStyleList: selectionChanged(*dialog); break;
    case kSaveStyles: save_colorstyle(); break;
    case kElementPopup: {
      const auto row = static_cast<int32_t>(TV_GetReqObjAttr(requester, kElementPopup, CTRLATTR_Current));
      void *node = row >= 0 ? TV_FindNodePos(dialog->elements, row) : nullptr;
      // Changes only where the next new style will be created. The style list is not rebuilt, as
      // it covers the whole document.
      if (auto *element = node ? reinterpret_cast<LayoutElement *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr)
        dialog->target = element;
      break;
    }
    default: break;
  }
  return 0;
}

int32_t define_colorstyle(WindowHandle *parent, LayoutElement *element, VStr64 *name) {
  // The element serves only to find its document: the styles listed and the first target are the
  // document's, whichever element was passed.
  Document *document = element ? VLM_ParentDOC(element) : nullptr;
  if (!document) return 0;
  ColorStyles dialog{};
  dialog.requester = TV_CreateRequester(vlmApp, kStylesRequester);
  if (!dialog.requester) return 0;
  dialog.styles = VLM_CreateStyleList(&document->le, STYLEKIND_COLOR, STYLELIST_TREE);
  dialog.elements = TV_CreateList(vlmApp, TAG_END);
  if (!dialog.styles || !dialog.elements) {
    freeStyles(dialog);
    return 0;
  }
  dialog.parent = parent;
  if (parent) TV_SetWindowAttr(dialog.requester, WINATTR_SheetParent, parent, TAG_END);
  // From here on update_colorstylereq and update_colorswatch2 can find the dialog. The attribute
  // points at a local variable, so the requester must be freed before this function returns.
  TV_SetWindowAttr(dialog.requester, WINATTR_UserData, &dialog, TAG_END);
  // The caller's name has to be in place before the first update_colorstylereq, which selects the
  // style bearing it.
  if (name) dialog.name = *name;
  dialog.target = &document->le;
  const int32_t elementRow = update_lelist(dialog.elements, dialog.target);
  TV_SetReqObjAttr(dialog.requester, kElementPopup, CTRLATTR_List, dialog.elements, CTRLATTR_Current, elementRow,
                   TAG_END);
  setControl(dialog.requester, kStyleList, CTRLATTR_MultiSelect, 1);
  update_colorstylereq(dialog.requester);
  const WinMsg *ending = TV_DoRequester(dialog.requester, colortag_callback, reinterpret_cast<uintptr_t>(&dialog));
  const bool closed = ending && ending->type == WINMSG_CONTROL && ending->id == kStylesClose;
  // The name goes back only when the dialog was ended by its close button; closing the window
  // leaves the caller's name alone and returns 0. Styles changed in the meantime stay changed
  // either way, as each action ran its commands at once.
  if (closed && name) *name = dialog.name;
  freeStyles(dialog);
  return closed ? 1 : 0;
}
