// The dialogs of documents, chapters, master pages and pages: what they
// show of the model and the command lines they issue when confirmed. The
// page geometry controls are shared by the master-page dialogs and the New
// dialog of the File menu.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using talvenor::vlm::CommandLine;
using talvenor::vlm::fieldText;
using talvenor::vlm::programText;
using talvenor::vlm::typeOf;
using talvenor::vlm::documents::asVStr;
using talvenor::vlm::documents::nativeText;
using talvenor::vlm::pages::kPageSizeCount;
using talvenor::vlm::pages::kPageSizes;

namespace {

namespace mp = talvenor::vlm::pages::mpcontrols;

// Two sizes name the same page when each side differs by at most this.
constexpr COORD kSizeSlack = 63;

// The size a new geometry falls back to when SETDIMENSIONS is absent or gives fewer than two
// values; portrait, as width and height are kept throughout.
constexpr COORD kLetterWidth = 15544800, kLetterHeight = 20116800;

// Pairs with acrossIn: what this writes with the across converter must be read back with the
// across converter, never with the down one. The zeroed buffer yields an empty string if nothing
// is written to it.
std::string horizontalText(COORD value) {
  char text[TV_CTOA_SIZE] = {};
  VLM_HCtoA(value, text);
  return text;
}

// The down counterpart, paired with downIn in the same way.
std::string verticalText(COORD value) {
  char text[TV_CTOA_SIZE] = {};
  VLM_VCtoA(value, text);
  return text;
}

void setText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

void setBox(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_State, on ? 1 : 0, TAG_END);
}

// The geometry of a master page, or the one the settings give a new one.
struct PageGeometry {
  // Width and height stay portrait even when landscape is set. showSize turns them on the way to
  // the fields and portraitSize turns them back.
  COORD width = kLetterWidth, height = kLetterHeight;  // portrait
  COORD bleedH = 0, bleedV = 0;
  // The order is inside, outside, top, bottom. The margin controls have consecutive ids in the
  // same order, so one index serves both.
  COORD margins[4] = {MP_MARGININSIDE, MP_MARGINOUTSIDE, MP_MARGINTOP, MP_MARGINBOTTOM};
  int32_t columns = MP_COLUMNS;
  COORD gutter = MP_GUTTER;
  bool doubleSided = false, landscape = false, facing = true;
};

// Right and bottom of the rectangle are taken as the page's extents, which presumes that it starts
// at zero. Only the left and top bleeds are read, one for each direction.
PageGeometry geometryOf(const MasterPage &masterpage) {
  PageGeometry g;
  g.width = masterpage.rect.right;
  g.height = masterpage.rect.bottom;
  g.bleedH = masterpage.bleed.left;
  g.bleedV = masterpage.bleed.top;
  g.margins[0] = masterpage.margininside;
  g.margins[1] = masterpage.marginoutside;
  g.margins[2] = masterpage.margintop;
  g.margins[3] = masterpage.marginbottom;
  g.columns = masterpage.columns;
  g.gutter = masterpage.gutter;
  g.doubleSided = (masterpage.flags & MPFLAG_SIDES) != 0;
  g.landscape = (masterpage.flags & MPFLAG_LANDSCAPE) != 0;
  g.facing = (masterpage.flags & MPFLAG_FACING) != 0;
  return g;
}

// A setting's values (the words after its key); 0 values when it is absent.
int32_t setting(const char *key, char **&words) {
  int32_t count = 0;
  words = nullptr;
  // The count covers the key itself at words[0], so the values start at words[1]. A setting of a
  // key and two values gives a count of 3 and returns 2.
  if (!TV_GetAppArgCV(vlmApp, key, &count, &words) || count < 1) return 0;
  return count - 1;
}

// Margins are read in the units SetMarginGuides reads them in: the first
// and third across, the second and fourth down.
COORD marginValue(const char *word, int32_t index) {
  // The index counts from 0, so inside (0) and top (2) use the across converter, outside (1) and
  // bottom (3) the down one. The code that shows, saves and issues margins follows the same
  // parity; change one and a margin is written in one unit and read in another.
  return index % 2 == 0 ? VLM_AtoHC(word, nullptr, nullptr) : VLM_AtoVC(word, nullptr, nullptr);
}

// Starts from the built-in defaults and lets each setting replace its own part. A setting with too
// few values is passed over whole, so a lone bleed value leaves both bleeds at 0.
PageGeometry geometryOfSettings() {
  PageGeometry g;
  char **words = nullptr;
  // Each call to setting points words at another setting's values, so a block must finish reading
  // them before the next call.
  if (setting("SETBLEED", words) >= 2) {
    g.bleedH = VLM_AtoHC(words[1], nullptr, nullptr);
    g.bleedV = VLM_AtoVC(words[2], nullptr, nullptr);
  }
  if (setting("SETMARGINGUIDES", words) >= 4)
    for (int32_t i = 0; i < 4; ++i) g.margins[i] = marginValue(words[i + 1], i);
  if (setting("SETCOLUMNGUIDES", words) >= 2) {
    g.columns = VLM_AtoI(words[1], nullptr, nullptr);
    g.gutter = VLM_AtoHC(words[2], nullptr, nullptr);
  }
  if (const int32_t values = setting("SETDIMENSIONS", words); values > 0) {
    // TV_FindArg searches the whole array with the key included, so it needs the value count plus
    // one. The tests below take 0 as not found, and a real match lies above 0 because the key
    // occupies that place.
    const int32_t count = values + 1;
    if (values >= 2) {
      g.width = VLM_AtoHC(words[1], nullptr, nullptr);
      g.height = VLM_AtoVC(words[2], nullptr, nullptr);
    }
    // PORTRAIT and SINGLE win when their opposites are present too, and with neither word the page
    // is portrait and single-sided.
    g.landscape = TV_FindArg(count, words, "PORTRAIT") == 0 && TV_FindArg(count, words, "LANDSCAPE") > 0;
    g.doubleSided = TV_FindArg(count, words, "SINGLE") == 0 && TV_FindArg(count, words, "DOUBLE") > 0;
    // With neither word the default of facing stays. When both are present INDIVIDUAL wins,
    // because it is tested last.
    if (TV_FindArg(count, words, "FACING") > 0) g.facing = true;
    if (TV_FindArg(count, words, "INDIVIDUAL") > 0) g.facing = false;
  }
  return g;
}

bool isChecked(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0; }

COORD acrossIn(WindowHandle *requester, uint16_t id) {
  return VLM_AtoHC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

COORD downIn(WindowHandle *requester, uint16_t id) {
  return VLM_AtoVC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

// The first named size within the slack of the portrait pair, else the
// item after the named ones.
uint32_t sizeItem(COORD width, COORD height) {
  // Both sides must match in the same row. A side that is 63 units off still matches, one that is
  // 64 off does not. Callers pass the portrait pair, so a landscape page finds its size too.
  for (size_t row = 0; row < kPageSizeCount; ++row)
    if (TV_DiffCOORD(kPageSizes[row].width, width) <= kSizeSlack &&
        TV_DiffCOORD(kPageSizes[row].height, height) <= kSizeSlack)
      return static_cast<uint32_t>(row);
  // This item lies past the table, so the popup handler, which tests the row against
  // kPageSizeCount, leaves the size fields alone when it is chosen.
  return static_cast<uint32_t>(kPageSizeCount);
}

// The first two margins are inside and outside on a double-sided page,
// left and right on a single-sided one.
void labelMargins(WindowHandle *requester, bool doubleSided) {
  // Only the first two labels depend on the sides; the top and bottom ones keep theirs.
  TV_SetReqObjAttr(requester, mp::kMargins, CTRLATTR_Label,
                   programText(doubleSided ? STR_MARGIN_INSIDE : STR_MARGIN_LEFT), TAG_END);
  TV_SetReqObjAttr(requester, mp::kMargins + 1, CTRLATTR_Label,
                   programText(doubleSided ? STR_MARGIN_OUTSIDE : STR_MARGIN_RIGHT), TAG_END);
}

// The size fields as the user sees the page: turned for a landscape one.
void showSize(WindowHandle *requester, COORD width, COORD height, bool landscape) {
  // A portrait 15544800 by 20116800 page shows 20116800 as its width once landscape is set. The
  // swap comes before the conversion, so each field still gets text in the units of its own
  // direction.
  setText(requester, mp::kWidth, horizontalText(landscape ? height : width));
  setText(requester, mp::kHeight, verticalText(landscape ? width : height));
}

// Sets every geometry control from one PageGeometry, both for an existing master page and for a
// new one, so the dialog's dependent states (labels, ghosting, popup) start out in agreement with
// the boxes.
void fill(WindowHandle *requester, const PageGeometry &g) {
  setText(requester, mp::kBleedH, horizontalText(g.bleedH));
  setText(requester, mp::kBleedV, verticalText(g.bleedV));
  for (uint16_t i = 0; i < 4; ++i)
    setText(requester, static_cast<uint16_t>(mp::kMargins + i),
            i % 2 == 0 ? horizontalText(g.margins[i]) : verticalText(g.margins[i]));
  char columns[VLM_ITOA_SIZE] = {};
  VLM_ItoA(g.columns, columns);
  setText(requester, mp::kColumns, columns);
  setText(requester, mp::kGutter, horizontalText(g.gutter));
  setBox(requester, mp::kDoubleSided, g.doubleSided);
  setBox(requester, mp::kLandscape, g.landscape);
  setBox(requester, mp::kFacing, g.facing);
  // Facing has a meaning only for double-sided pages. The box keeps its state while disabled, so
  // it comes back unchanged when Double-sided is checked again.
  TV_SetReqObjAttr(requester, mp::kFacing, CTRLATTR_Disabled, g.doubleSided ? 0 : 1, TAG_END);
  showSize(requester, g.width, g.height, g.landscape);
  // The stored portrait pair goes to the lookup, not the turned values that showSize has just put
  // in the fields.
  TV_SetReqObjAttr(requester, mp::kSizePopup, CTRLATTR_Current, sizeItem(g.width, g.height), TAG_END);
  labelMargins(requester, g.doubleSided);
}

// The page's portrait size as the size fields give it.
void portraitSize(WindowHandle *requester, COORD &width, COORD &height) {
  // Undoes showSize: with Landscape checked, fields of 20116800 across and 15544800 down give a
  // width of 15544800 and a height of 20116800. This holds only while the box and the fields
  // agree, which the Landscape case of the callback sees to.
  const COORD across = acrossIn(requester, mp::kWidth), down = downIn(requester, mp::kHeight);
  const bool landscape = isChecked(requester, mp::kLandscape);
  width = landscape ? down : across;
  height = landscape ? across : down;
}

// The dialog's geometry kept as the settings new master pages start from;
// the dialog stays open.
void saveAsDefaults(WindowHandle *requester) {
  COORD width = 0, height = 0;
  portraitSize(requester, width, height);
  // An empty page size is refused before the settings are loaded, so nothing has to be undone
  // here.
  if (width == 0 || height == 0) return;
  // The lines below are set between this load and the save. From here on the function must reach
  // TV_FreeTempSettings at its end; an added early return would skip it.
  if (!TV_LoadTempSettings(vlmApp, nullptr)) return;
  const bool doubleSided = isChecked(requester, mp::kDoubleSided);
  // The portrait size goes first and the orientation is a word of its own, which is the form
  // geometryOfSettings reads back. Writing the turned size here would turn the page twice when it
  // is next shown.
  std::vector<std::string> dimensions = {"SETDIMENSIONS", horizontalText(width), verticalText(height),
                                         doubleSided ? "DOUBLE" : "SINGLE",
                                         isChecked(requester, mp::kLandscape) ? "LANDSCAPE" : "PORTRAIT"};
  // FACING or INDIVIDUAL is written only for double-sided pages. Without it geometryOfSettings
  // keeps its default, facing.
  if (doubleSided) dimensions.emplace_back(isChecked(requester, mp::kFacing) ? "FACING" : "INDIVIDUAL");
  std::vector<std::string> bleed = {"SETBLEED", horizontalText(acrossIn(requester, mp::kBleedH)),
                                    verticalText(downIn(requester, mp::kBleedV))};
  std::vector<std::string> margins = {"SETMARGINGUIDES"};
  for (uint16_t i = 0; i < 4; ++i) {
    const auto id = static_cast<uint16_t>(mp::kMargins + i);
    margins.push_back(i % 2 == 0 ? horizontalText(acrossIn(requester, id)) : verticalText(downIn(requester, id)));
  }
  char columns[VLM_ITOA_SIZE] = {};
  // The field's text goes through a number and back, so the setting holds a plain integer and not
  // whatever was typed.
  VLM_ItoA(VLM_AtoI(fieldText(requester, mp::kColumns).c_str(), nullptr, nullptr), columns);
  std::vector<std::string> guides = {"SETCOLUMNGUIDES", columns, horizontalText(acrossIn(requester, mp::kGutter))};
  for (const std::vector<std::string> *line : {&dimensions, &bleed, &margins, &guides}) {
    // These pointers borrow from the strings of the four vectors, which outlive the loop. Nothing
    // may be added to a line once its words are collected.
    std::vector<const char *> words;
    for (const std::string &word : *line) words.push_back(word.c_str());
    TV_SetAppArgCV(vlmApp, static_cast<int32_t>(words.size()), words.data());
  }
  TV_SaveTempSettings(vlmApp, nullptr);
  TV_FreeTempSettings(vlmApp);
}

}  // namespace

// A null master page means a new one, which starts from the settings; newmasterpage relies on
// this.
void set_editmp(WindowHandle *requester, MasterPage *masterpage) {
  if (!requester) return;
  fill(requester, masterpage ? geometryOf(*masterpage) : geometryOfSettings());
}

// Returning -1 ends the dialog and 0 keeps it open. OK and Cancel both return -1; the caller tells
// them apart afterwards from the ending message. Nothing reaches the model from here, so Cancel
// has nothing to restore.
int32_t editmasterpage_callback(WinMsg *message) {
  // The close box leaves the dialog as Cancel does.
  if (message && message->type == WINMSG_CLOSE) return -1;
  if (!message || message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case mp::kConfirm:
    case mp::kCancel: return -1;
    case mp::kSizePopup: {
      // The unsigned cast turns a current item of -1 into a huge row, so the one comparison below
      // rejects both no choice and the item after the named sizes.
      const auto row = static_cast<size_t>(TV_GetReqObjAttr(requester, mp::kSizePopup, CTRLATTR_Current));
      if (row < kPageSizeCount)
        showSize(requester, kPageSizes[row].width, kPageSizes[row].height, isChecked(requester, mp::kLandscape));
      return 0;
    }
    case mp::kWidth:
    case mp::kHeight: {
      // A typed size is looked up again, so the popup moves to the matching name, or to the item
      // after the names when there is none. The lookup uses the portrait pair, whichever way the
      // fields are turned.
      COORD width = 0, height = 0;
      portraitSize(requester, width, height);
      TV_SetReqObjAttr(requester, mp::kSizePopup, CTRLATTR_Current, sizeItem(width, height), TAG_END);
      return 0;
    }
    case mp::kDoubleSided: {
      const bool doubleSided = isChecked(requester, mp::kDoubleSided);
      labelMargins(requester, doubleSided);
      TV_SetReqObjAttr(requester, mp::kFacing, CTRLATTR_Disabled, doubleSided ? 0 : 1, TAG_END);
      return 0;
    }
    case mp::kLandscape: {
      // Both fields are read before either is written, or the second would receive its own value
      // back. Exchanging them keeps the portrait size the same under the new state of the box, so
      // the size popup needs no update.
      const COORD across = acrossIn(requester, mp::kWidth), down = downIn(requester, mp::kHeight);
      setText(requester, mp::kWidth, horizontalText(down));
      setText(requester, mp::kHeight, verticalText(across));
      return 0;
    }
    case mp::kSaveDefaults: saveAsDefaults(requester); return 0;
    default: return 0;
  }
}

// Gives the size as portrait with the orientation apart. Facing is read even while its box is
// disabled, so it counts only together with doubleSided.
void talvenor::vlm::pages::readPageGeometry(WindowHandle *requester, PageSetup &setup) {
  portraitSize(requester, setup.width, setup.height);
  setup.doubleSided = isChecked(requester, mp::kDoubleSided);
  setup.landscape = isChecked(requester, mp::kLandscape);
  setup.facing = isChecked(requester, mp::kFacing);
  for (uint16_t i = 0; i < 4; ++i) {
    const auto id = static_cast<uint16_t>(mp::kMargins + i);
    setup.margins[i] = i % 2 == 0 ? acrossIn(requester, id) : downIn(requester, id);
  }
  setup.columns = VLM_AtoI(fieldText(requester, mp::kColumns).c_str(), nullptr, nullptr);
  setup.gutter = acrossIn(requester, mp::kGutter);
}

// ============================================================ element dialogs

namespace {

// The controls of the Document and Chapter dialogs.
namespace le {
constexpr uint16_t kRequesterDocument = 1103, kRequesterChapter = 1105;
constexpr uint16_t kName = 10, kDescription = 11, kNumber = 12;
constexpr uint16_t kChapterStart = 20, kChapterStartValue = 21, kPageStart = 22, kPageStartValue = 23;
constexpr uint16_t kPageCount = 24, kPageCountValue = 25, kMasterPages = 26;
constexpr uint16_t kPageFormat = 30, kPagePrefix = 32, kChapterFormat = 34, kChapterPrefix = 36;
// The chapter-start popup has two items, the page popups four.
constexpr uint32_t kChapterCustom = 1, kPageCustom = 3;
}  // namespace le

constexpr uint16_t kMasterPageRequester = 1142, kMasterPageName = 12, kMasterPageDescription = 13;

// The number formats in the popups' order, and the item each stored code
// shows: the stored codes list the roman and alphabetic pairs the other way
// round.
const char *const kFormatWords[] = {"LONG", "ARABIC", "ROMANLOWER", "ROMANUPPER", "ALPHALOWER", "ALPHAUPPER"};

// Code 2 gives item 3, ROMANUPPER, and code 3 gives item 2, ROMANLOWER; 4 and 5 cross over
// likewise. Code 6 gives item 0, LONG, and any other code shows as ARABIC.
uint32_t formatItem(uint16_t code) {
  switch (code) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    case 6: return 0;
    default: return 1;
  }
}

// No choice, -1, becomes a very large number here, so callers that index a table must test the
// upper bound, as formatWord and addMode do.
uint32_t currentItem(WindowHandle *requester, uint16_t id) {
  return static_cast<uint32_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current));
}

void setCurrent(WindowHandle *requester, uint16_t id, intptr_t item) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, item, TAG_END);
}

void ghost(WindowHandle *requester, uint16_t id, bool ghosted) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, ghosted ? 1 : 0, TAG_END);
}

std::string decimal(int64_t value) { return std::to_string(value); }

// Passing the text through VLM_AtoI means the command line gets a decimal number in place of the
// raw text of the field.
std::string integerIn(WindowHandle *requester, uint16_t id) {
  return decimal(VLM_AtoI(fieldText(requester, id).c_str(), nullptr, nullptr));
}

// What a dialog of a layout element keeps while it runs: the element it
// edits (none for a new chapter), its master-page list.
struct ElementDialog {
  LayoutElement *element = nullptr;
  // Created by runElementDialog and freed by it on every way out, after the requester that shows
  // it is gone.
  List *masterpages = nullptr;
};

// The master page chosen in a list of master pages; rows of elements name
// none.
MasterPage *chosenMasterPage(WindowHandle *requester, uint16_t id, List *list) {
  // The list mixes elements and master pages, so the node's type must be tested before the cast.
  void *node = talvenor::vlm::pages::chosenRow(requester, id, list);
  return node && typeOf(node) == NODETYPE_MASTERPAGE ? static_cast<MasterPage *>(node) : nullptr;
}

uint32_t modeItem(uint16_t mode) {
  // The mode doubles as the popup's item, so the three constants must equal the positions of their
  // words in kModeWords, with Custom at kPageCustom. Any other mode shows as item 0, automatic.
  return mode == NUMBERING_AUTOEVEN || mode == NUMBERING_AUTOODD || mode == NUMBERING_CUSTOM ? mode : 0;
}

// The numbering controls from an element's blocks; the chapter numbers'
// format and prefix only when `chapterLook`.
void fillNumbering(WindowHandle *requester, LayoutElement *element, List *masterpages, bool chapterLook) {
  const NumberingSettings &chapters = element->chapternumbering, &pages = element->pagenumbering;
  // Only the low four bits hold the start mode. The chapter popup has no even or odd items, so any
  // mode other than custom shows as automatic.
  const bool customChapters = (chapters.modes & 0xF) == NUMBERING_CUSTOM;
  setCurrent(requester, le::kChapterStart, customChapters ? le::kChapterCustom : 0);
  setText(requester, le::kChapterStartValue, decimal(chapters.start));
  ghost(requester, le::kChapterStartValue, !customChapters);
  // One field packs both page modes: the start in the low four bits, the length in the next four.
  // A value of 0x31 splits into start 1 and length 3.
  const uint32_t start = modeItem(pages.modes & 0xF), length = modeItem((pages.modes >> 4) & 0xF);
  setCurrent(requester, le::kPageStart, start);
  // The stored number is shown even when its field is ghosted, so the user sees what Custom would
  // start from.
  setText(requester, le::kPageStartValue, decimal(pages.start));
  ghost(requester, le::kPageStartValue, start != le::kPageCustom);
  setCurrent(requester, le::kPageCount, length);
  setText(requester, le::kPageCountValue, decimal(pages.length));
  ghost(requester, le::kPageCountValue, length != le::kPageCustom);
  setCurrent(requester, le::kPageFormat, formatItem(pages.format));
  setText(requester, le::kPagePrefix, nativeText(pages.prefix));
  // When this is skipped, as for a new chapter, the chapter format and prefix controls stay as the
  // requester made them.
  if (chapterLook) {
    setCurrent(requester, le::kChapterFormat, formatItem(chapters.format));
    setText(requester, le::kChapterPrefix, nativeText(chapters.prefix));
  }
  // The list is filled before it is attached to its control, and the row returned becomes the
  // current one. The selection follows the page numbering's master page, though on confirming the
  // one choice goes into both numbering lines.
  const int32_t row = update_mplist(masterpages, element, VLM_SearchMasterPageV(element, asVStr(pages.masterpage)));
  TV_SetReqObjAttr(requester, le::kMasterPages, CTRLATTR_List, masterpages, CTRLATTR_Current, intptr_t{row}, TAG_END);
}

// A popup and the number it enables: choosing anything but Custom puts the
// stored value back and ghosts the number; typing a number chooses Custom.
void followCustom(WindowHandle *requester, uint16_t id, const ElementDialog &dialog) {
  // Ties each popup to its number field, to the item that means Custom there and to the stored
  // value, so that one loop serves all three pairs. The member pointer picks start or length;
  // chapters picks the block it is read from.
  struct Pair {
    uint16_t popup, field;
    uint32_t custom;
    int32_t NumberingSettings::*value;
    bool chapters;
  };
  static constexpr Pair kPairs[] = {
      {le::kChapterStart, le::kChapterStartValue, le::kChapterCustom, &NumberingSettings::start, true},
      {le::kPageStart, le::kPageStartValue, le::kPageCustom, &NumberingSettings::start, false},
      {le::kPageCount, le::kPageCountValue, le::kPageCustom, &NumberingSettings::length, false},
  };
  for (const Pair &pair : kPairs) {
    if (id == pair.field) {
      // Typing in the field is taken as choosing Custom, so the number is not dropped when the
      // line is built: addMode sends it only for that item.
      setCurrent(requester, pair.popup, pair.custom);
      ghost(requester, pair.field, false);
    } else if (id == pair.popup) {
      const bool custom = currentItem(requester, pair.popup) == pair.custom;
      // If the stored start is 5 and the user typed 12, moving the popup away from Custom shows 5
      // again. A new chapter has no element, so there the typed number stays, ghosted.
      if (!custom && dialog.element) {
        const NumberingSettings &block =
            pair.chapters ? dialog.element->chapternumbering : dialog.element->pagenumbering;
        setText(requester, pair.field, decimal(block.*pair.value));
      }
      ghost(requester, pair.field, !custom);
    }
  }
}

int32_t elementCallback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == mp::kConfirm || message->id == mp::kCancel) return -1;
  // The user data is the address of the ElementDialog on the stack of runElementDialog, which is
  // still running while the dialog is.
  followCustom(message->window, message->id, *reinterpret_cast<const ElementDialog *>(message->userdata));
  return 0;
}

const char *const kModeWords[] = {"AUTOMATIC", "AUTOEVEN", "AUTOODD", "CUSTOM"};

// A start or length choice: its mode word, and the number beside Custom.
void addMode(CommandLine &line, WindowHandle *requester, uint16_t popup, uint16_t field, uint32_t custom) {
  const uint32_t item = currentItem(requester, popup);
  if (item == custom) {
    line.word("CUSTOM").word(integerIn(requester, field).c_str());
    return;
  }
  // The chapter popup has only automatic and Custom, so its remaining item is always AUTOMATIC.
  // For the page popups the item indexes the words, and one out of range, such as no choice, falls
  // back to AUTOMATIC.
  line.word(custom == le::kChapterCustom || item >= std::size(kModeWords) ? "AUTOMATIC" : kModeWords[item]);
}

const char *formatWord(WindowHandle *requester, uint16_t popup) {
  const uint32_t item = currentItem(requester, popup);
  // An item outside the table falls back to ARABIC, the same default that formatItem uses.
  return kFormatWords[item < std::size(kFormatWords) ? item : 1];
}

void addMasterPage(CommandLine &line, WindowHandle *requester, List *masterpages) {
  // With no master page chosen, or with the row of an element chosen, the MASTERPAGE words are
  // left out altogether.
  if (MasterPage *masterpage = chosenMasterPage(requester, le::kMasterPages, masterpages))
    line.word("MASTERPAGE").word(nativeText(masterpage->name).c_str());
}

// The numbering lines of every element dialog; a new chapter sends no
// chapter-number prefix.
void issueNumbering(WindowHandle *requester, List *masterpages, bool prefix) {
  // Neither line names the element it is for, so the caller must first have issued a line that
  // makes the right one current, such as the name or NEWCHAPTER.
  CommandLine chapters("SETCHAPTERNUMBERING");
  chapters.word("START");
  addMode(chapters, requester, le::kChapterStart, le::kChapterStartValue, le::kChapterCustom);
  chapters.word("FORMAT").word(formatWord(requester, le::kChapterFormat));
  if (prefix) chapters.word("PREFIX").word(fieldText(requester, le::kChapterPrefix).c_str());
  addMasterPage(chapters, requester, masterpages);
  chapters.run();
  CommandLine pages("SETPAGENUMBERING");
  pages.word("START");
  addMode(pages, requester, le::kPageStart, le::kPageStartValue, le::kPageCustom);
  pages.word("LENGTH");
  addMode(pages, requester, le::kPageCount, le::kPageCountValue, le::kPageCustom);
  pages.word("FORMAT").word(formatWord(requester, le::kPageFormat));
  pages.word("PREFIX").word(fieldText(requester, le::kPagePrefix).c_str());
  addMasterPage(pages, requester, masterpages);
  pages.run();
}

// A dialog's requester; a beep when the resources cannot make it.
WindowHandle *dialogRequester(uint16_t id) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (!requester) TV_Beep();
  return requester;
}

// A missing ending message and the close box both count as cancelled; only the OK control
// confirms.
bool confirmed(const WinMsg *ending) { return ending && ending->type == WINMSG_CONTROL && ending->id == mp::kConfirm; }

// The lists go before the requester that shows them.
void closeDialog(WindowHandle *requester, std::initializer_list<std::pair<uint16_t, List *>> lists) {
  // Each list is first detached from its control, then the requester is freed, and the lists
  // themselves go last, so no control is left pointing at a freed list.
  for (const auto &[id, list] : lists) TV_SetReqObjAttr(requester, id, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  for (const auto &[id, list] : lists) TV_FreeList(list);
}

// Runs an element dialog filled by `fill`; `commit` issues its lines when
// it is confirmed (with the qualifiers OK was hit with).
template <typename Fill, typename Commit>
void runElementDialog(uint16_t id, LayoutElement *element, Fill fill, Commit commit) {
  ElementDialog dialog{element, TV_CreateList(vlmApp, TAG_END)};
  // The requester is made only when the list exists, so one test below covers both failures. The
  // beep comes only from a failed requester.
  WindowHandle *requester = dialog.masterpages ? dialogRequester(id) : nullptr;
  if (!requester) return TV_FreeList(dialog.masterpages);
  fill(requester, dialog);
  const WinMsg *ending = TV_DoRequester(requester, elementCallback, reinterpret_cast<uintptr_t>(&dialog));
  // The commit reads the fields, so it must run before closeDialog. The qualifiers are taken from
  // the ending message here for the same reason.
  if (confirmed(ending)) commit(requester, dialog, ending->qualifiers);
  closeDialog(requester, {{le::kMasterPages, dialog.masterpages}});
}

void fillNameAndDescription(WindowHandle *requester, LayoutElement *element) {
  setText(requester, le::kName, nativeText(element->name));
  setText(requester, le::kDescription, nativeText(element->description));
}

// The Master Page dialog's geometry lines after its size: bleed, margins
// and columns, each value in the unit of its field.
void issueGeometry(WindowHandle *requester) {
  // None of these lines carries a master-page path. Both callers issue them after the line that
  // names or creates the master page.
  CommandLine("SETBLEED").across(acrossIn(requester, mp::kBleedH)).down(downIn(requester, mp::kBleedV)).run();
  CommandLine margins("SETMARGINGUIDES");
  for (uint16_t i = 0; i < 4; ++i) {
    const auto id = static_cast<uint16_t>(mp::kMargins + i);
    if (i % 2 == 0)
      margins.across(acrossIn(requester, id));
    else
      margins.down(downIn(requester, id));
  }
  margins.run();
  CommandLine("SETCOLUMNGUIDES")
      .word(integerIn(requester, mp::kColumns).c_str())
      .across(acrossIn(requester, mp::kGutter))
      .run();
}

void issueMasterPage(WindowHandle *requester, MasterPage *masterpage) {
  talvenor::vlm::pages::PageSetup setup;
  talvenor::vlm::pages::readPageGeometry(requester, setup);
  // The size is tested before the first line is issued, so an unusable one leaves the master page
  // wholly unchanged, its name included.
  if (setup.width <= 0 || setup.height <= 0) return;
  // The path is built from the master page as it stands, before the rename, because the
  // SETMASTERPAGENAME line needs it to find the page.
  char *path = VLM_BuildMasterPagePath(masterpage, 0);
  if (!path) return;
  // REFRESH WAIT and the CONTINUE at the end enclose the whole series of edits. Both early returns
  // lie above this line; one placed below it would leave the WAIT without its CONTINUE.
  CommandLine("REFRESH").word("WAIT").run();
  CommandLine("SETMASTERPAGENAME")
      .word(fieldText(requester, kMasterPageName).c_str())
      .word("MASTERPAGE")
      .word(path)
      .run();
  TV_FreeString(path);
  CommandLine("SETMASTERPAGEDESC").word(fieldText(requester, kMasterPageDescription).c_str()).run();
  CommandLine dimensions("SETDIMENSIONS");
  // As in the saved settings, the size is the portrait one and LANDSCAPE is said separately.
  dimensions.across(setup.width).down(setup.height);
  dimensions.word(setup.doubleSided ? "DOUBLE" : "SINGLE").word(setup.landscape ? "LANDSCAPE" : "PORTRAIT");
  if (setup.doubleSided) dimensions.word(setup.facing ? "FACING" : "INDIVIDUAL");
  dimensions.run();
  issueGeometry(requester);
  CommandLine("REFRESH").word("CONTINUE").run();
}

void issueNewMasterPage(WindowHandle *requester, LayoutElement *element) {
  // Without a path to the owning element nothing is issued. The later description and geometry
  // lines name no target, so NEWMASTERPAGE has to run before them.
  char *path = VLM_BuildLayoutElementPath(element);
  if (!path) return;
  talvenor::vlm::pages::PageSetup setup;
  talvenor::vlm::pages::readPageGeometry(requester, setup);
  CommandLine("NEWMASTERPAGE")
      .word(fieldText(requester, kMasterPageName).c_str())
      .across(setup.width)
      .down(setup.height)
      .word("CHAPTER")
      .word(path)
      .word(setup.doubleSided ? "DOUBLE" : "SINGLE")
      .word(setup.landscape ? "LANDSCAPE" : "PORTRAIT")
      .run();
  TV_FreeString(path);
  CommandLine("SETMASTERPAGEDESC").word(fieldText(requester, kMasterPageDescription).c_str()).run();
  issueGeometry(requester);
}

// Runs the Master Page dialog filled by `fill`.
template <typename Fill, typename Commit>
void runMasterPageDialog(Fill fill, Commit commit) {
  WindowHandle *requester = dialogRequester(kMasterPageRequester);
  if (!requester) return;
  fill(requester);
  // The callback gets no user data because it works from the controls alone. The commit reads the
  // fields and so comes before the requester is freed.
  if (confirmed(TV_DoRequester(requester, editmasterpage_callback, 0))) commit(requester);
  TV_FreeRequester(requester);
}

}  // namespace

void *talvenor::vlm::pages::chosenRow(WindowHandle *requester, uint16_t id, List *list) {
  // Kept signed so that -1, no choice, can be told from a row.
  const auto row = static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current));
  if (!list || row < 0) return nullptr;
  void *node = TV_FirstNode(list);
  // Row 0 takes no steps and row 2 takes two. A row beyond the end runs out of nodes and gives
  // null. What is returned is the model object held in the node's user data, not the list node,
  // and callers must still test its type.
  for (intptr_t i = 0; node && i < row; ++i) node = TV_NextNode(node);
  return node ? reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

void editdocument(Document *document) {
  if (!document || !CurDWindow) return;
  runElementDialog(
      le::kRequesterDocument, &document->le,
      [](WindowHandle *requester, ElementDialog &dialog) {
        fillNameAndDescription(requester, dialog.element);
        fillNumbering(requester, dialog.element, dialog.masterpages, true);
      },
      [](WindowHandle *requester, ElementDialog &dialog, uint16_t) {
        // The name goes first: it makes the document the current element,
        // which the numbering lines act on.
        CommandLine("SETDOCUMENTNAME").word(fieldText(requester, le::kName).c_str()).run();
        CommandLine("SETDOCUMENTDESC").word(fieldText(requester, le::kDescription).c_str()).run();
        issueNumbering(requester, dialog.masterpages, true);
      });
}

void editchapter(Chapter *chapter) {
  if (!chapter) return;
  runElementDialog(
      le::kRequesterChapter, &chapter->le,
      [chapter](WindowHandle *requester, ElementDialog &dialog) {
        fillNameAndDescription(requester, dialog.element);
        // The number is for display: the commit below does not read the field back.
        setText(requester, le::kNumber, decimal(chapter->number));
        fillNumbering(requester, dialog.element, dialog.masterpages, true);
      },
      [](WindowHandle *requester, ElementDialog &dialog, uint16_t) {
        // The path is needed by the first line only. The description and numbering lines follow
        // without one, so the name line must stay first.
        char *path = VLM_BuildLayoutElementPath(dialog.element);
        if (!path) return;
        CommandLine("SETCHAPTERNAME").word(fieldText(requester, le::kName).c_str()).word("CHAPTER").word(path).run();
        TV_FreeString(path);
        CommandLine("SETCHAPTERDESC").word(fieldText(requester, le::kDescription).c_str()).run();
        issueNumbering(requester, dialog.masterpages, true);
      });
}

void newchapter(LayoutElement *parent, int32_t number) {
  if (!parent) return;
  runElementDialog(
      le::kRequesterChapter, nullptr,
      [parent, number](WindowHandle *requester, ElementDialog &dialog) {
        const char *name = programText(STR_CHAPTERNAME);
        setText(requester, le::kName, name ? name : "");
        setText(requester, le::kDescription, "");
        setText(requester, le::kNumber, decimal(number));
        // The numbering starts as a copy of the parent's, without the look of its chapter numbers,
        // which is also why the commit sends no chapter prefix.
        fillNumbering(requester, parent, dialog.masterpages, false);
      },
      [parent, number](WindowHandle *requester, ElementDialog &dialog, uint16_t qualifiers) {
        char *path = VLM_BuildLayoutElementPath(parent);
        if (!path) return;
        CommandLine line("NEWCHAPTER");
        // The number is the one the caller passed, and the path is the parent's, under which the
        // chapter is made.
        line.word(fieldText(requester, le::kName).c_str()).word(decimal(number).c_str()).word("CHAPTER").word(path);
        TV_FreeString(path);
        // Set when OK was hit with the qualifier of bit value 2.
        if (qualifiers & 2) line.word("PAGESFROMDOCUMENT");
        line.run();
        CommandLine("SETCHAPTERDESC").word(fieldText(requester, le::kDescription).c_str()).run();
        issueNumbering(requester, dialog.masterpages, false);
      });
}

void editmasterpage(MasterPage *masterpage) {
  // The null test also serves the page dialog, which passes on its chosen master page without
  // checking that there is one.
  if (!masterpage || !CurDWindow) return;
  runMasterPageDialog(
      [masterpage](WindowHandle *requester) {
        setText(requester, kMasterPageName, nativeText(masterpage->name));
        setText(requester, kMasterPageDescription, nativeText(masterpage->description));
        set_editmp(requester, masterpage);
      },
      [masterpage](WindowHandle *requester) { issueMasterPage(requester, masterpage); });
}

void newmasterpage(LayoutElement *element) {
  if (!element) return;
  runMasterPageDialog(
      [](WindowHandle *requester) {
        const char *name = programText(STR_MASTERPAGENAME);
        setText(requester, kMasterPageName, name ? name : "");
        setText(requester, kMasterPageDescription, "");
        // Null selects the geometry of the settings, as last saved by the dialog's own defaults
        // button.
        set_editmp(requester, nullptr);
      },
      [element](WindowHandle *requester) { issueNewMasterPage(requester, element); });
}

// ============================================================ the page dialog

namespace {

namespace pg {
constexpr uint16_t kRequester = 1019, kElements = 10, kPage = 11, kName = 20, kDescription = 21;
constexpr uint16_t kMasterPages = 30, kShow = 31, kOpenMasterPage = 5;
}  // namespace pg

struct PageDialog {
  List *elements = nullptr, *masterpages = nullptr;
};

// Either separator makes a range, even with nothing after it: 3-7 and 3- both count.
bool holdsRange(const std::string &text) { return text.find_first_of(",-") != std::string::npos; }

int32_t editpage_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  const auto &dialog = *reinterpret_cast<const PageDialog *>(message->userdata);
  switch (message->id) {
    case mp::kConfirm:
    case mp::kCancel: return -1;
    case pg::kPage: {
      // Name and description belong to a single page, so they are ghosted while the page field
      // holds a range; issuePage sends them only when the first and last page are the same.
      const bool range = holdsRange(fieldText(requester, pg::kPage));
      ghost(requester, pg::kName, range);
      ghost(requester, pg::kDescription, range);
      return 0;
    }
    case pg::kOpenMasterPage:
      // Runs the Master Page dialog on top of this one, which stays open afterwards. Its changes
      // are issued at once if it is confirmed and stay even if the page dialog is then cancelled.
      editmasterpage(chosenMasterPage(requester, pg::kMasterPages, dialog.masterpages));
      return 0;
    default: return 0;
  }
}

void issuePage(WindowHandle *requester, const PageDialog &dialog) {
  void *node = talvenor::vlm::pages::chosenRow(requester, pg::kElements, dialog.elements);
  if (!node) return;
  auto *element = static_cast<LayoutElement *>(node);
  const std::string text = fieldText(requester, pg::kPage);
  // For 3-7 the cut is at index 1: 3 is the first page and, past the separator, 7 is the last. A
  // plain 3 has no cut, so the whole text is the first page and last equals it.
  const size_t cut = text.find_first_of(",-");
  const int32_t first = VLM_AtoPGNUM(element, text.substr(0, cut).c_str());
  int32_t last = first;
  if (cut != std::string::npos) {
    const size_t rest = text.find_first_not_of(",-", cut);
    // An open range such as 3- has nothing after the separators and gets a last page of 0, the
    // mark for RIPPLE below. The search skips a run of separators, so 3--7 reads like 3-7.
    last = rest == std::string::npos ? 0 : VLM_AtoPGNUM(element, text.c_str() + rest);
  }
  char *path = VLM_BuildPagePath(element, first, 0);
  if (!path) return;
  if (first == last) {
    CommandLine("SETPAGENAME").word(fieldText(requester, pg::kName).c_str()).word("PAGE").word(path).run();
    CommandLine("SETPAGEDESC").word(fieldText(requester, pg::kDescription).c_str()).word("PAGE").word(path).run();
  }
  CommandLine line("SELECTMASTERPAGE");
  // With no master page chosen the NAME words are left out and the line carries only the show
  // state and the pages.
  if (MasterPage *masterpage = chosenMasterPage(requester, pg::kMasterPages, dialog.masterpages))
    line.word("NAME").word(nativeText(masterpage->name).c_str());
  // The items are 0 in front, 1 in back and 2 hidden, the same order editpage uses to set the
  // popup. The two must be changed together.
  switch (currentItem(requester, pg::kShow)) {
    case 2: line.word("HIDE"); break;
    case 1: line.word("SHOW").word("INBACK"); break;
    default: line.word("SHOW").word("INFRONT"); break;
  }
  // The path is that of the first page; the words added after it extend the line to the rest of a
  // range.
  line.word("PAGE").word(path);
  TV_FreeString(path);
  if (last == 0)
    line.word("RIPPLE");
  else if (last != first)
    line.word("TO").word(decimal(last).c_str());
  line.run();
}

}  // namespace

void editpage(LayoutElement *element, int32_t number) {
  if (!element) return;
  PageDialog dialog{TV_CreateList(vlmApp, TAG_END), TV_CreateList(vlmApp, TAG_END)};
  // A requester is made only when both lists exist, so beyond the test below both can be used
  // freely.
  WindowHandle *requester = dialog.elements && dialog.masterpages ? dialogRequester(pg::kRequester) : nullptr;
  if (!requester) {
    TV_FreeList(dialog.elements);
    return TV_FreeList(dialog.masterpages);
  }
  uint16_t show = 0, infront = 0;
  // show and infront are filled in by this call and must be read after it; they start at 0, which
  // would show as hidden.
  MasterPage *governing = VLM_FindPageMasterPage(element, number, &show, &infront);
  Page *page = VLM_FindPage(element, number);
  const int32_t elementRow = update_lelist(dialog.elements, element);
  TV_SetReqObjAttr(requester, pg::kElements, CTRLATTR_List, dialog.elements, CTRLATTR_Current, intptr_t{elementRow},
                   TAG_END);
  char shown[VLM_ITOA_SIZE] = {};
  setText(requester, pg::kPage, VLM_PGNUMtoA(element, number, shown));
  // An element may have no page object for this number; the name and description then start empty.
  setText(requester, pg::kName, page ? nativeText(page->name) : "");
  setText(requester, pg::kDescription, page ? nativeText(page->description) : "");
  const int32_t masterRow = update_mplist(dialog.masterpages, element, governing);
  // Without a governing master page no row is selected. chosenRow turns the -1 into null, so
  // confirming without a choice sends no NAME.
  TV_SetReqObjAttr(requester, pg::kMasterPages, CTRLATTR_List, dialog.masterpages, CTRLATTR_Current,
                   intptr_t{governing ? masterRow : -1}, TAG_END);
  // Hidden is tested first, so infront matters only for a master page that is shown.
  setCurrent(requester, pg::kShow, !show ? 2 : infront ? 0 : 1);
  if (confirmed(TV_DoRequester(requester, editpage_callback, reinterpret_cast<uintptr_t>(&dialog))))
    issuePage(requester, dialog);
  closeDialog(requester, {{pg::kElements, dialog.elements}, {pg::kMasterPages, dialog.masterpages}});
}

void delete_element(void *node) {
  if (!node) return;
  char *path = nullptr;
  const char *command = nullptr, *keyword = nullptr;
  // Only master pages and chapters can be deleted here. Any other node leaves the path null and
  // returns below, before the equally null command and keyword are used.
  if (typeOf(node) == NODETYPE_MASTERPAGE) {
    path = VLM_BuildMasterPagePath(static_cast<MasterPage *>(node), 0);
    command = "DELETEMASTERPAGE";
    keyword = "MASTERPAGE";
  } else if (typeOf(node) == NODETYPE_CHAPTER) {
    path = VLM_BuildLayoutElementPath(static_cast<LayoutElement *>(node));
    command = "DELETECHAPTER";
    keyword = "CHAPTER";
  }
  if (!path) return;
  CommandLine(command).word(keyword).word(path).run();
  TV_FreeString(path);
}

void Redit_document(void) {
  // A window without a document is caught by the null test in editdocument.
  if (CurDWindow) editdocument(CurDWindow->document);
}

void Redit_chapter(void) {
  // The type is tested before the cast because the window may be showing an element that is not a
  // chapter. The cast also needs the le member to sit at the start of Chapter.
  if (CurDWindow && CurDWindow->layoutelement && typeOf(CurDWindow->layoutelement) == NODETYPE_CHAPTER)
    editchapter(reinterpret_cast<Chapter *>(CurDWindow->layoutelement));
}

void Redit_masterpage(void) {
  if (CurDWindow && CurDWindow->masterpage) editmasterpage(CurDWindow->masterpage);
}

void Redit_page(void) {
  // With the DW_MPGVIEW bit set the value is not a plain page number, so no page dialog opens. A
  // missing layout element is turned away by editpage.
  if (CurDWindow && !(CurDWindow->pagenumber & DW_MPGVIEW)) editpage(CurDWindow->layoutelement, CurDWindow->pagenumber);
}
