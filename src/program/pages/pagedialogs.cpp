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
#include "pages/pages.h"

using talvenor::vlm::fieldText;
using talvenor::vlm::programText;
using talvenor::vlm::pages::kPageSizeCount;
using talvenor::vlm::pages::kPageSizes;

namespace {

namespace mp = talvenor::vlm::pages::mpcontrols;

// Two sizes name the same page when each side differs by at most this.
constexpr COORD kSizeSlack = 63;

constexpr COORD kLetterWidth = 15544800, kLetterHeight = 20116800;

std::string horizontalText(COORD value) {
  char text[TV_CTOA_SIZE] = {};
  VLM_HCtoA(value, text);
  return text;
}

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
  COORD width = kLetterWidth, height = kLetterHeight;  // portrait
  COORD bleedH = 0, bleedV = 0;
  COORD margins[4] = {MP_MARGININSIDE, MP_MARGINOUTSIDE, MP_MARGINTOP, MP_MARGINBOTTOM};
  int32_t columns = MP_COLUMNS;
  COORD gutter = MP_GUTTER;
  bool doubleSided = false, landscape = false, facing = true;
};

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
  if (!TV_GetAppArgCV(vlmApp, key, &count, &words) || count < 1) return 0;
  return count - 1;
}

// Margins are read in the units SetMarginGuides reads them in: the first
// and third across, the second and fourth down.
COORD marginValue(const char *word, int32_t index) {
  return index % 2 == 0 ? VLM_AtoHC(word, nullptr, nullptr) : VLM_AtoVC(word, nullptr, nullptr);
}

PageGeometry geometryOfSettings() {
  PageGeometry g;
  char **words = nullptr;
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
    const int32_t count = values + 1;
    if (values >= 2) {
      g.width = VLM_AtoHC(words[1], nullptr, nullptr);
      g.height = VLM_AtoVC(words[2], nullptr, nullptr);
    }
    g.landscape = TV_FindArg(count, words, "PORTRAIT") == 0 && TV_FindArg(count, words, "LANDSCAPE") > 0;
    g.doubleSided = TV_FindArg(count, words, "SINGLE") == 0 && TV_FindArg(count, words, "DOUBLE") > 0;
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
  for (size_t row = 0; row < kPageSizeCount; ++row)
    if (TV_DiffCOORD(kPageSizes[row].width, width) <= kSizeSlack &&
        TV_DiffCOORD(kPageSizes[row].height, height) <= kSizeSlack)
      return static_cast<uint32_t>(row);
  return static_cast<uint32_t>(kPageSizeCount);
}

// The first two margins are inside and outside on a double-sided page,
// left and right on a single-sided one.
void labelMargins(WindowHandle *requester, bool doubleSided) {
  TV_SetReqObjAttr(requester, mp::kMargins, CTRLATTR_Label,
                   programText(doubleSided ? STR_MARGIN_INSIDE : STR_MARGIN_LEFT), TAG_END);
  TV_SetReqObjAttr(requester, mp::kMargins + 1, CTRLATTR_Label,
                   programText(doubleSided ? STR_MARGIN_OUTSIDE : STR_MARGIN_RIGHT), TAG_END);
}

// The size fields as the user sees the page: turned for a landscape one.
void showSize(WindowHandle *requester, COORD width, COORD height, bool landscape) {
  setText(requester, mp::kWidth, horizontalText(landscape ? height : width));
  setText(requester, mp::kHeight, verticalText(landscape ? width : height));
}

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
  TV_SetReqObjAttr(requester, mp::kFacing, CTRLATTR_Disabled, g.doubleSided ? 0 : 1, TAG_END);
  showSize(requester, g.width, g.height, g.landscape);
  TV_SetReqObjAttr(requester, mp::kSizePopup, CTRLATTR_Current, sizeItem(g.width, g.height), TAG_END);
  labelMargins(requester, g.doubleSided);
}

// The page's portrait size as the size fields give it.
void portraitSize(WindowHandle *requester, COORD &width, COORD &height) {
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
  if (width == 0 || height == 0) return;
  if (!TV_LoadTempSettings(vlmApp, nullptr)) return;
  const bool doubleSided = isChecked(requester, mp::kDoubleSided);
  std::vector<std::string> dimensions = {"SETDIMENSIONS", horizontalText(width), verticalText(height),
                                         doubleSided ? "DOUBLE" : "SINGLE",
                                         isChecked(requester, mp::kLandscape) ? "LANDSCAPE" : "PORTRAIT"};
  if (doubleSided) dimensions.emplace_back(isChecked(requester, mp::kFacing) ? "FACING" : "INDIVIDUAL");
  std::vector<std::string> bleed = {"SETBLEED", horizontalText(acrossIn(requester, mp::kBleedH)),
                                    verticalText(downIn(requester, mp::kBleedV))};
  std::vector<std::string> margins = {"SETMARGINGUIDES"};
  for (uint16_t i = 0; i < 4; ++i) {
    const auto id = static_cast<uint16_t>(mp::kMargins + i);
    margins.push_back(i % 2 == 0 ? horizontalText(acrossIn(requester, id)) : verticalText(downIn(requester, id)));
  }
  char columns[VLM_ITOA_SIZE] = {};
  VLM_ItoA(VLM_AtoI(fieldText(requester, mp::kColumns).c_str(), nullptr, nullptr), columns);
  std::vector<std::string> guides = {"SETCOLUMNGUIDES", columns, horizontalText(acrossIn(requester, mp::kGutter))};
  for (const std::vector<std::string> *line : {&dimensions, &bleed, &margins, &guides}) {
    std::vector<const char *> words;
    for (const std::string &word : *line) words.push_back(word.c_str());
    TV_SetAppArgCV(vlmApp, static_cast<int32_t>(words.size()), words.data());
  }
  TV_SaveTempSettings(vlmApp, nullptr);
  TV_FreeTempSettings(vlmApp);
}

}  // namespace

void set_editmp(WindowHandle *requester, MasterPage *masterpage) {
  if (!requester) return;
  fill(requester, masterpage ? geometryOf(*masterpage) : geometryOfSettings());
}

int32_t editmasterpage_callback(WinMsg *message) {
  // The close box leaves the dialog as Cancel does.
  if (message && message->type == WINMSG_CLOSE) return -1;
  if (!message || message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case mp::kConfirm:
    case mp::kCancel: return -1;
    case mp::kSizePopup: {
      const auto row = static_cast<size_t>(TV_GetReqObjAttr(requester, mp::kSizePopup, CTRLATTR_Current));
      if (row < kPageSizeCount)
        showSize(requester, kPageSizes[row].width, kPageSizes[row].height, isChecked(requester, mp::kLandscape));
      return 0;
    }
    case mp::kWidth:
    case mp::kHeight: {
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
      const COORD across = acrossIn(requester, mp::kWidth), down = downIn(requester, mp::kHeight);
      setText(requester, mp::kWidth, horizontalText(down));
      setText(requester, mp::kHeight, verticalText(across));
      return 0;
    }
    case mp::kSaveDefaults: saveAsDefaults(requester); return 0;
    default: return 0;
  }
}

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
