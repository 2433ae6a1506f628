// The PostScript driver's options panel (sub-requester 100), embedded in
// the print-setup requester, and the screen requesters it opens (101 to
// edit custom screens, 102 to show a PPD's set).
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "options.h"

namespace talvenor::ps {

namespace {

// Edits a working copy of an option record through the panel's controls and hands back a new
// record made from both. createOptionsPanel fills the copy and hangs a PanelState on the window's
// user pointer, where the callback, readOptionsPanel and freeOptionsPanel find it again. PPD,
// screen, slot, paper and duplex choices go into the copy as their controls report; custom sizes,
// orientation, destination, error handler, font unloading, UCR and GCR stay in the controls until
// readOptionsPanel collects them. A newly chosen PPD runs setnewppd again, which refills the
// cycles that depend on it. The panel has to be read before freeOptionsPanel, which destroys the
// state.
constexpr uint16_t kPanel = 100;
constexpr uint16_t kEditScreens = 101;
constexpr uint16_t kShowScreens = 102;

// Controls of the panel.
constexpr uint16_t kPrinterName = 100;
constexpr uint16_t kChoosePPD = 101;
constexpr uint16_t kScreens = 110;
constexpr uint16_t kScreenButton = 111;
constexpr uint16_t kInputSlot = 130;
constexpr uint16_t kPaper = 131;
constexpr uint16_t kWidth = 132, kHeight = 133, kSize = 134;
constexpr uint16_t kWidthOffset = 135, kHeightOffset = 136, kArea = 137;
constexpr uint16_t kOrientation = 138;
constexpr uint16_t kSendTo = 150;
constexpr uint16_t kEPSPreview = 151;
constexpr uint16_t kSpare1 = 160, kSpare2 = 163;
constexpr uint16_t kErrorHandler = 161;
constexpr uint16_t kFontUnload = 165;
constexpr uint16_t kDuplex = 166;
constexpr uint16_t kUCR = 170, kGCR = 171;
// The screen requesters' fields: frequency and angle of each ink from 10.
constexpr uint16_t kFirstScreenField = 10;
// The control that ends the edit requester with its fields taken over; after any other ending
// edit_screen leaves the record's screens alone.
constexpr uint16_t kAccept = 1;

// Indexes PanelState::lists, one list for each cycle control this code fills. CycleCount gives the
// array its size and has to stay last.
enum Cycle : uint8_t { CycleSendTo, CycleScreens, CycleSlots, CyclePapers, CycleDuplex, CycleCount };

// What one panel needs between calls. It owns the record and the lists; app, strings and parent
// are borrowed and not freed here. It is created value-initialised, so the lists start null, which
// fillCycle and freeOptionsPanel test before freeing.
struct PanelState {
  apphandle app;
  apphandle strings;
  WindowHandle *parent;
  WindowHandle *panel;
  List *lists[CycleCount];
  // The keyword each entry of the slot, paper and duplex cycles stands for.
  std::vector<std::string> slots, papers, duplexes;
  // The panel's working copy, separate from the caller's record and from the ones readOptionsPanel
  // returns.
  PSPPData *record;
  // Units for horizontal and vertical measures. The custom size fields are written and read back
  // with the same pair, otherwise the numbers would change their meaning.
  uint16_t hunit, vunit;
};

// Gives null for a null window, and for a panel whose pointer freeOptionsPanel has already
// cleared; callers test for it.
PanelState *stateOf(WindowHandle *window) {
  return window ? reinterpret_cast<PanelState *>(TV_GetReqWinAttr(window, WINATTR_UserPointer)) : nullptr;
}

void setText(WindowHandle *panel, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(panel, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// A control without a string reads as empty text, so callers can pass the result on as a C string.
std::string getText(WindowHandle *panel, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(panel, id, CTRLATTR_String));
  return text ? text : "";
}

void show(WindowHandle *panel, uint16_t id, bool visible) {
  TV_SetReqObjAttr(panel, id, CTRLATTR_Hidden, visible ? 0 : 1, TAG_END);
}

void enable(WindowHandle *panel, uint16_t id, bool enabled) {
  TV_SetReqObjAttr(panel, id, CTRLATTR_Disabled, enabled ? 0 : 1, TAG_END);
}

// Read as signed, so callers have to expect values below 0 as well as positions past the end of
// their tables.
int32_t current(WindowHandle *panel, uint16_t id) {
  return static_cast<int32_t>(TV_GetReqObjAttr(panel, id, CTRLATTR_Current));
}

// A cycle's entries, made anew: the list is the panel's, the control only
// shows it.
void fillCycle(PanelState &state, Cycle cycle, uint16_t id, const std::vector<std::string> &names, int32_t chosen) {
  // The control lets go of the old list before it is freed, otherwise it would still point at
  // freed nodes.
  TV_SetReqObjAttr(state.panel, id, CTRLATTR_List, nullptr, TAG_END);
  if (state.lists[cycle]) TV_FreeList(state.lists[cycle]);
  state.lists[cycle] = TV_CreateList(state.app, TAG_END);
  // On failure the control is left without a list and the slot stays null, so a later fill or the
  // final cleanup has nothing to free.
  if (!state.lists[cycle]) return;
  for (const std::string &name : names)
    TV_CreateNode(state.app, 0, NODEATTR_Name, reinterpret_cast<uintptr_t>(name.c_str()), NODEATTR_AddTail,
                  state.lists[cycle], TAG_END);
  TV_SetReqObjAttr(state.panel, id, CTRLATTR_List, state.lists[cycle], CTRLATTR_Current, chosen < 0 ? 0 : chosen,
                   TAG_END);
}

std::string coordText(int32_t coord, uint16_t unit) {
  char text[TV_CTOA_SIZE];
  TV_CtoA(coord, unit, text);
  return text;
}

// The value is in tenths of a percent: 125 stands for 12.5%.
std::string percentText(uint16_t tenths) {
  char text[TV_NUMBER_MAXCHARS + 8];
  TV_DtoA(tenths, 10, "%", text);
  return text;
}

// The options of a UI entry of the top level: (keyword, what the cycle
// shows) in file order.
std::vector<std::pair<std::string, std::string>> uiOptions(const PPDDescription *d, const char *name) {
  std::vector<std::pair<std::string, std::string>> options;
  // Without a PPD the result is empty, and a cycle then shows at most the panel's own entry.
  if (!d) return options;
  const auto *ui = reinterpret_cast<const PPDUI *>(PPDGet(d, kPPDDescription, d, kPPDGetUI, name));
  for (auto *key = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDUI, ui, kPPDGetKey, name)); key;
       key = reinterpret_cast<const PPDKey *>(PPDGet(d, kPPDKey, key, kPPDNext, name))) {
    // A key without an option has no keyword the record could store, so it is left out of the
    // cycle.
    if (!key->option) continue;
    options.emplace_back(key->option, key->optiontranslation ? key->optiontranslation : key->option);
  }
  return options;
}

// The position of the record's keyword among a cycle's, -1 when absent.
int32_t chooseKeyword(const std::vector<std::string> &keywords, const char *wanted) {
  // The comparison is exact, and the first of several equal keywords wins.
  for (size_t i = 0; i < keywords.size(); ++i)
    if (keywords[i] == wanted) return static_cast<int32_t>(i);
  return -1;
}

// Compares the bytes of all inks, the given flags included, so equal numbers with different flags
// do not match. The parameters are array references so that sizeof covers the whole array and not
// a pointer.
bool sameScreens(const PSScreen (&a)[InkCount], const PSScreen (&b)[InkCount]) {
  return std::memcmp(a, b, sizeof a) == 0;
}

// The paper's size as the panel shows it: a PPD paper's own, or the fields
// of a custom one.
void update_papertype(PanelState &state) {
  PSPPData &r = *state.record;
  const bool custom = !std::strcmp(r.paper, "Custom");
  for (uint16_t id : {kWidth, kHeight, kWidthOffset, kHeightOffset}) show(state.panel, id, custom);
  for (uint16_t id : {kSize, kArea}) show(state.panel, id, !custom);
  if (custom) {
    setText(state.panel, kWidth, coordText(r.width, state.hunit));
    setText(state.panel, kHeight, coordText(r.height, state.vunit));
    setText(state.panel, kWidthOffset, coordText(r.widthoffset, state.hunit));
    setText(state.panel, kHeightOffset, coordText(r.heightoffset, state.vunit));
    return;
  }
  int32_t width = 0, height = 0, area[4] = {};
  // The PPD's sizes are in points and are scaled to coordinates. When the lookup fails the record
  // keeps the size it had, and that is what the panel shows.
  if (ppdPaperDimension(r.ppd, r.paper, &width, &height)) {
    r.width = width * kPSCoordsPerPoint;
    r.height = height * kPSCoordsPerPoint;
  }
  setText(state.panel, kSize, coordText(r.width, state.hunit) + " x " + coordText(r.height, state.vunit));
  if (ppdImageableArea(r.ppd, r.paper, area))
    for (int i = 0; i < 4; ++i) r.imageable[i] = area[i] * kPSCoordsPerPoint;
  // Elements 0 and 2 are the horizontal edges, 1 and 3 the vertical ones, so the differences are
  // the printable width and height.
  setText(state.panel, kArea,
          coordText(r.imageable[2] - r.imageable[0], state.hunit) + " x " +
              coordText(r.imageable[3] - r.imageable[1], state.vunit));
  // Offsets belong to a custom size only. Switching to Custom later starts from the width and
  // height left in the record here, with zero offsets.
  r.widthoffset = r.heightoffset = 0;
}

// A cycle of a top-level UI entry's options, with an entry of our own
// (`own`, shown as string `ownText`) first when given. The record's keyword
// (`field`, 48 bytes) is chosen, else the entry at `fallback` (the first
// when there are not that many), which the record then takes.
void fillOptions(PanelState &state, Cycle cycle, uint16_t id, const char *ui, const char *own, uint16_t ownText,
                 std::vector<std::string> &keywords, char *field, size_t fallback) {
  const PSPPData &r = *state.record;
  std::vector<std::string> names;
  // keywords and names grow in step, so a position in the control is also the position of its
  // keyword; keywordAt depends on this.
  keywords.clear();
  if (own) {
    keywords.emplace_back(own);
    names.emplace_back(psString(state.strings, ownText));
  }
  for (const auto &[keyword, shown] : uiOptions(r.ppd, ui)) {
    keywords.push_back(keyword);
    names.push_back(shown);
  }
  int32_t chosen = chooseKeyword(keywords, field);
  // With ManualFeed and Upper listed and a fallback of 1, an unknown slot becomes Upper; with
  // ManualFeed alone, position 1 does not exist and 0 is taken.
  if (chosen < 0) chosen = fallback < keywords.size() ? static_cast<int32_t>(fallback) : 0;
  // Written back even when the keyword was found. An empty cycle clears the field, so no keyword
  // of a previous PPD stays in the record.
  psCopyField(field, kPSKeywordSize, keywords.empty() ? "" : keywords[size_t(chosen)].c_str());
  fillCycle(state, cycle, id, names, chosen);
}

// Everything the PPD decides.
void setnewppd(PanelState &state) {
  PSPPData &r = *state.record;
  setText(state.panel, kPrinterName, r.printername);

  // Has to run before the loop below, which reads the sets and their count from the record.
  buildScreenSets(state.app, &r);
  std::vector<std::string> names{psString(state.strings, kStrDefaultScreens), psString(state.strings, kStrCustom)};
  // Positions are 0 for the default screens, 1 for custom and 2 onwards for the PPD's sets. Custom
  // stands until a set matches.
  int32_t chosen = 1;
  bool anyGiven = false;
  for (const PSScreen &screen : r.screens) anyGiven |= screen.frequencygiven || screen.anglegiven;
  for (uint16_t set = 0; set < r.screensetcount; ++set) {
    names.emplace_back(r.screensets[set].name);
    // Testing for 1 keeps the first of several equal sets. A match at set index 2 gives position
    // 4.
    if (chosen == 1 && sameScreens(r.screensets[set].screens, r.screens)) chosen = 2 + set;
  }
  // Without a single given flag the record asks for the default screens, whatever the comparison
  // found.
  if (!anyGiven) chosen = 0;
  fillCycle(state, CycleScreens, kScreens, names, chosen);
  enable(state.panel, kScreenButton, chosen != 0);

  // Input slots: manual feed first when the printer has it, chosen only
  // when the record says so.
  const bool manual = r.ppd && PPDGet(r.ppd, kPPDDescription, r.ppd, kPPDGetUI, "ManualFeed");
  fillOptions(state, CycleSlots, kInputSlot, "InputSlot", manual ? "ManualFeed" : nullptr, kStrManualFeed, state.slots,
              r.inputslot, manual ? 1 : 0);
  // Papers: the custom size first when the printer takes one.
  const bool custom = r.ppd && PPDGet(r.ppd, kPPDDescription, r.ppd, kPPDGetKey, "CustomPageSize");
  fillOptions(state, CyclePapers, kPaper, "PageSize", custom ? "Custom" : nullptr, kStrCustom, state.papers, r.paper,
              0);
  // Comes after the paper cycle, because fillOptions may have replaced the record's paper.
  update_papertype(state);
  TV_SetReqObjAttr(state.panel, kOrientation, CTRLATTR_Current, r.orientation ? 1 : 0, TAG_END);

  fillOptions(state, CycleDuplex, kDuplex, "Duplex", nullptr, 0, state.duplexes, r.duplex, 0);
  // A PPD without duplex options leaves the list empty, and the control is hidden.
  show(state.panel, kDuplex, !state.duplexes.empty());
}

// The ten screen values in the fields of a screen requester.
void showScreens(WindowHandle *requester, apphandle strings, const PSScreen (&screens)[InkCount]) {
  const char *frequencyUnit = psString(strings, kStrFrequencyUnit), *angleUnit = psString(strings, kStrAngleUnit);
  // Each ink takes two neighbouring fields: ink 0 uses 10 and 11, ink 1 uses 12 and 13.
  // Frequencies are in hundredths and angles in thousandths, so 4500 shows as 45 and 45000 as 45.
  for (int ink = 0; ink < InkCount; ++ink) {
    char frequency[TV_NUMBER_MAXCHARS + 16], angle[TV_NUMBER_MAXCHARS + 16];
    TV_DtoA(screens[ink].frequency, 100, frequencyUnit, frequency);
    TV_DtoA(screens[ink].angle, 1000, angleUnit, angle);
    setText(requester, static_cast<uint16_t>(kFirstScreenField + 2 * ink), frequency);
    setText(requester, static_cast<uint16_t>(kFirstScreenField + 2 * ink + 1), angle);
  }
}

// The screens of a requester's fields: numbers, their unit texts left
// out; a field that does not read keeps its value.
void readScreens(WindowHandle *requester, PSScreen (&screens)[InkCount]) {
  for (int ink = 0; ink < InkCount; ++ink) {
    // The scales have to match those in showScreens. Only the numbers are replaced; the given
    // flags stay as they are.
    psReadNumber(getText(requester, static_cast<uint16_t>(kFirstScreenField + 2 * ink)).c_str(), 100,
                 screens[ink].frequency);
    psReadNumber(getText(requester, static_cast<uint16_t>(kFirstScreenField + 2 * ink + 1)).c_str(), 1000,
                 screens[ink].angle);
  }
}

// Controls numbered up to 3 answer -1, while the value fields from 10 on answer 0. edit_screen
// then looks for kAccept in the message that TV_DoRequester returns.
int32_t screensCallback(WinMsg *msg) {
  if (msg->type == WINMSG_CONTROL && msg->id <= 3) return -1;
  return 0;
}

void edit_screen(PanelState &state) {
  const int32_t value = current(state.panel, kScreens);
  // Position 0, the default screens, has no values to show.
  if (value < 1) return;
  const bool custom = value == 1;
  WindowHandle *requester =
      TV_CreateRequester(state.strings ? state.strings : state.app, custom ? kEditScreens : kShowScreens);
  if (!requester) return;
  // Position 3 means set index 1, as the sets start at 2. A position past the last set shows the
  // record's own screens.
  const PSScreen(&shown)[InkCount] = custom || value - 2 >= state.record->screensetcount
                                         ? state.record->screens
                                         : state.record->screensets[value - 2].screens;
  showScreens(requester, state.strings, shown);
  const WinMsg *ended = TV_DoRequester(requester, screensCallback, 0);
  // The fields are read while the requester still exists, and only for custom screens: a PPD's set
  // is for display.
  if (custom && ended && ended->type == WINMSG_CONTROL && ended->id == kAccept)
    readScreens(requester, state.record->screens);
  TV_FreeRequester(requester);
}

// A PPD file chosen by the user, from the PPD folder of the printers folder.
void choosePPD(PanelState &state) {
  char *printers = TV_CreatePath(state.app, FOLDER_PRINTERS, psString(state.strings, kStrPPDFolder));
  char drawer[kPSPathSize] = {}, file[kPSPathSize] = {}, chosen[kPSPathSize] = {};
  psCopyField(drawer, sizeof drawer, printers);
  TV_FreePath(printers);
  // The file requester starts with the last part of the current path, or the whole path when it
  // has no slash.
  const char *name = std::strrchr(state.record->ppdpath, '/');
  psCopyField(file, sizeof file, name ? name + 1 : state.record->ppdpath);
  if (!TV_FileRequester(state.app, FILEREQ_OPEN, chosen, sizeof chosen, FILEREQ_Title,
                        psString(state.strings, kStrPPDFileTitle), FILEREQ_OKText,
                        psString(state.strings, kStrPPDFileOpen), FILEREQ_CancelText,
                        psString(state.strings, kStrFileCancel), FILEREQ_Drawer, drawer, FILEREQ_File, file,
                        FILEREQ_Window, state.parent, TAG_END))
    return;
  // getnewppd is given only the record, so the new path has to be stored there first; setnewppd
  // then shows what was loaded.
  psCopyField(state.record->ppdpath, sizeof state.record->ppdpath, chosen);
  getnewppd(state.app, state.strings, state.record);
  setnewppd(state);
}

void showFileControls(PanelState &state) {
  // Compares a cycle position with a kSend value, so the entries of the send-to cycle have to stay
  // in the order of those values.
  enable(state.panel, kEPSPreview, current(state.panel, kSendTo) == kSendEPSFile);
}

// A position outside the table gives an empty keyword, which the callback then stores as an empty
// field.
std::string keywordAt(const std::vector<std::string> &keywords, int32_t at) {
  return at >= 0 && size_t(at) < keywords.size() ? keywords[size_t(at)] : std::string();
}

int32_t panelCallback(WinMsg *msg) {
  PanelState *state = stateOf(msg->window);
  if (!state) return 0;
  PSPPData &r = *state->record;
  if (msg->type == WINMSG_OPEN) {
    update_papertype(*state);
    showFileControls(*state);
    return 0;
  }
  if (msg->type != WINMSG_CONTROL) return 0;
  switch (msg->id) {
    case kChoosePPD: choosePPD(*state); break;
    case kScreens: {
      const int32_t value = current(state->panel, kScreens);
      if (value == 0 || value == 1) {
        // Only the flags change. Choosing the default keeps the numbers, so going back to custom
        // finds them again.
        for (PSScreen &screen : r.screens) screen.frequencygiven = screen.anglegiven = value == 1;
      } else if (value - 2 < r.screensetcount) {
        // The set is copied whole, flags included, so setnewppd can recognise it later, and a
        // switch to custom starts from its numbers.
        std::memcpy(r.screens, r.screensets[value - 2].screens, sizeof r.screens);
      }
      enable(state->panel, kScreenButton, value != 0);
      break;
    }
    case kScreenButton: edit_screen(*state); break;
    case kInputSlot:
      psCopyField(r.inputslot, sizeof r.inputslot, keywordAt(state->slots, current(state->panel, kInputSlot)).c_str());
      break;
    case kPaper:
      psCopyField(r.paper, sizeof r.paper, keywordAt(state->papers, current(state->panel, kPaper)).c_str());
      // Reads the paper keyword from the record, so it has to follow the copy above.
      update_papertype(*state);
      break;
    case kDuplex:
      psCopyField(r.duplex, sizeof r.duplex, keywordAt(state->duplexes, current(state->panel, kDuplex)).c_str());
      break;
    case kSendTo: showFileControls(*state); break;
    default: break;
  }
  return 0;
}

}  // namespace

// Returns a panel that is to be released with freeOptionsPanel, or null on failure. The caller's
// record is only read; without one the defaults are used. A ppdpath that is not empty replaces the
// record's own path and is loaded at once.
WindowHandle *createOptionsPanel(apphandle app, apphandle strings, const PSPPData *record, const char *ppdpath,
                                 WindowHandle *parent, uint16_t hunit, uint16_t vunit) {
  auto *state = new (std::nothrow) PanelState{};
  if (!state) return nullptr;
  state->app = app;
  state->strings = strings;
  state->parent = parent;
  state->hunit = hunit;
  state->vunit = vunit;
  state->record = NewPSPPData(app);
  state->panel = TV_CreateSubRequester(strings ? strings : app, kPanel);
  // One check covers both the record and the panel, so whichever of them was made is released
  // along with the state.
  if (!state->record || !state->panel) {
    if (state->panel) TV_FreeSubRequester(state->panel);
    FreePSPPData(state->record);
    delete state;
    return nullptr;
  }
  PSPPData &r = *state->record;
  if (record)
    CopyPSPPData(app, &r, record);
  else
    DefaultPSPPData(app, strings, &r);
  if (ppdpath && *ppdpath) {
    psCopyField(r.ppdpath, sizeof r.ppdpath, ppdpath);
    getnewppd(app, strings, &r);
  }
  // From here on the callback can reach the state, so the record is filled beforehand.
  TV_SetReqWinAttr(state->panel, WINATTR_UserPointer, state, WINATTR_Callback, panelCallback, TAG_END);
  setnewppd(*state);
  // The order of the entries is the numbering of the kSend values, since readOptionsPanel stores
  // the position itself. A value beyond the last one shows the first entry.
  fillCycle(
      *state, CycleSendTo, kSendTo,
      {psString(strings, kStrSendPrinter), psString(strings, kStrSendDiskFile), psString(strings, kStrSendEPSFile)},
      r.sendto <= kSendEPSFile ? r.sendto : 0);
  for (uint16_t id : {kEPSPreview, kSpare1, kSpare2}) show(state->panel, id, false);
  TV_SetReqObjAttr(state->panel, kErrorHandler, CTRLATTR_State, r.errorhandler ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(state->panel, kFontUnload, CTRLATTR_Current, r.fontunload <= kUnloadUnlimited ? r.fontunload : 0,
                   TAG_END);
  setText(state->panel, kUCR, percentText(r.ucr));
  setText(state->panel, kGCR, percentText(r.gcr));
  return state->panel;
}

// The caller owns the returned record; null means no state or no memory. The working copy is not
// changed, so the panel can be read more than once.
PSPPData *readOptionsPanel(apphandle app, WindowHandle *panel) {
  PanelState *state = stateOf(panel);
  if (!state) return nullptr;
  PSPPData *made = NewPSPPData(app);
  if (!made) return nullptr;
  CopyPSPPData(app, made, state->record);
  // Custom measures exist only as text until now. For a PPD paper update_papertype has already put
  // the size into the working copy.
  if (!std::strcmp(made->paper, "Custom")) {
    made->width = TV_AtoC(getText(panel, kWidth).c_str(), state->hunit, nullptr, nullptr);
    made->height = TV_AtoC(getText(panel, kHeight).c_str(), state->vunit, nullptr, nullptr);
    made->widthoffset = TV_AtoC(getText(panel, kWidthOffset).c_str(), state->hunit, nullptr, nullptr);
    made->heightoffset = TV_AtoC(getText(panel, kHeightOffset).c_str(), state->vunit, nullptr, nullptr);
  }
  made->orientation = current(panel, kOrientation) == 1 ? 1 : 0;
  const int32_t sendto = current(panel, kSendTo);
  made->sendto = static_cast<uint16_t>(sendto >= 0 && sendto <= kSendEPSFile ? sendto : kSendPrinter);
  // eps and tofile follow from sendto so that the three agree: an EPS file sets both, a disk file
  // only tofile, the printer neither.
  made->eps = made->sendto == kSendEPSFile;
  made->tofile = made->sendto != kSendPrinter;
  made->errorhandler = TV_GetReqObjAttr(panel, kErrorHandler, CTRLATTR_State) ? 1 : 0;
  const int32_t unload = current(panel, kFontUnload);
  made->fontunload = static_cast<uint16_t>(unload >= 0 && unload <= kUnloadUnlimited ? unload : kUnloadDocument);
  for (auto [id, field] : {std::pair{kUCR, &PSPPData::ucr}, std::pair{kGCR, &PSPPData::gcr}}) {
    int32_t tenths = 0;
    // The field is read in tenths, so 12.5 gives 125. Text that does not read as a number leaves
    // the value copied from the working record.
    if (psReadNumber(getText(panel, id).c_str(), 10, tenths)) made->*field = psPercentTenths(tenths);
  }
  return made;
}

void freeOptionsPanel(WindowHandle *panel) {
  PanelState *state = stateOf(panel);
  if (!state) return;
  // The pointer goes first: a message that arrives while the controls are being freed finds no
  // state, and the callback returns 0.
  TV_SetReqWinAttr(panel, WINATTR_UserPointer, 0, TAG_END);
  FreePSPPData(state->record);
  // The cycles show the lists: they go after the controls.
  TV_FreeSubRequester(panel);
  for (List *list : state->lists)
    if (list) TV_FreeList(list);
  delete state;
}

}  // namespace talvenor::ps
