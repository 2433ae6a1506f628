// Script commands that talk to the user: file and folder dialogs, a text,
// a choice, a point or a region on the page, the busy requester, locking
// the interface, and commands served by extension plug-ins.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

using talvenor::vlm::hasKeyword;
using talvenor::vlm::invalidParameter;
using talvenor::vlm::invalidParameterLP;
using talvenor::vlm::keywordValue;
using talvenor::vlm::windows::EndMouseDragOf;

namespace {

// Requesters a script holds by number. A number that names no live
// requester of this kind finds nothing, so a stale or made-up number never
// reaches memory.
struct Handles {
  std::map<int32_t, void *> live;
  int32_t next = 1;
};

Handles &busyRequesters() {
  static Handles handles;
  return handles;
}

int32_t addHandle(Handles &handles, void *object) {
  if (handles.next <= 0) return 0;
  const int32_t number = handles.next++;
  handles.live[number] = object;
  return number;
}

// The object a decimal word names; NULL, with Invalid Parameter set, for
// anything else.
void *handleObject(const Handles &handles, const char *word) {
  char *end = nullptr;
  const long number = word ? std::strtol(word, &end, 10) : 0;
  if (word && end != word && !*end) {
    const auto found = handles.live.find(static_cast<int32_t>(number));
    if (found != handles.live.end()) return found->second;
  }
  invalidParameter();
  return nullptr;
}

bool sameWord(const char *word, const char *expected) { return word && TV_stricmp(word, expected) == 0; }

bool interfaceLocked = false;

}  // namespace

// ---------------------------------------------------------------- the program

int32_t lock_interface(int32_t count, char **words) {
  const bool lock = !(count >= 2 && sameWord(words[1], "FALSE"));
  // One lock however often it is asked, so that one FALSE always frees the
  // interface again.
  if (lock != interfaceLocked) TV_AppWaitState(vlmApp, lock ? 1 : 0);
  interfaceLocked = lock;
  return 1;
}

int32_t extension(int32_t count, char **words) {
  if (count < 2 || !gd->scripthandlers) return invalidParameter();
  const auto *handler = static_cast<const ScriptHandler *>(TV_FindNodeName(gd->scripthandlers, words[1], 0, nullptr));
  if (!handler) return invalidParameter();
  const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(handler->modulename)},
                          {MODTAG_NoInteraction, 1},
                          {VLMSCRIPT_Count, static_cast<uintptr_t>(count - 1)},
                          {VLMSCRIPT_Words, reinterpret_cast<uintptr_t>(words + 1)},
                          {TAG_END, 0}};
  return static_cast<int16_t>(
      TV_DoModuleA(gd->extensionmodules, MODCMD_ScriptEvent, MODSUB_ENGINE_EXTENSION, nullptr, tags));
}

// ---------------------------------------------------------------- file dialogs

namespace {

int32_t runFileDialog(int32_t mode, int32_t count, char **words) {
  char folder[TV_PATHSIZE] = {}, file[TV_PATHSIZE] = {}, chosen[TV_PATHSIZE] = {};
  const char *start = keywordValue(count, words, "PATH");
  const char *name = mode == FILEREQ_FOLDER ? nullptr : keywordValue(count, words, "FILE");
  if (start) TV_strncpy(folder, start, sizeof folder - 1);
  if (name) TV_strncpy(file, name, sizeof file - 1);
  const char *title = keywordValue(count, words, "TITLE");
  const char *ok = keywordValue(count, words, "POSBUTTON");
  const char *cancel = keywordValue(count, words, "NEGBUTTON");
  const bool selectApp = mode != FILEREQ_FOLDER && hasKeyword(count, words, "SELECTAPP");
  const TagItem tags[] = {{start ? FILEREQ_Drawer : TAG_IGNORE, reinterpret_cast<uintptr_t>(folder)},
                          {start ? FILEREQ_DrawerSize : TAG_IGNORE, sizeof folder},
                          {name ? FILEREQ_File : TAG_IGNORE, reinterpret_cast<uintptr_t>(file)},
                          {name ? FILEREQ_FileSize : TAG_IGNORE, sizeof file},
                          {selectApp ? FILEREQ_NoPackages : TAG_IGNORE, 1},
                          {title ? FILEREQ_Title : TAG_IGNORE, reinterpret_cast<uintptr_t>(title)},
                          {ok ? FILEREQ_OKText : TAG_IGNORE, reinterpret_cast<uintptr_t>(ok)},
                          {cancel ? FILEREQ_CancelText : TAG_IGNORE, reinterpret_cast<uintptr_t>(cancel)},
                          {TAG_END, 0}};
  if (!TV_FileRequesterA(vlmApp, mode, chosen, sizeof chosen, tags)) return 0;
  return TV_SetCmdResultStr(vlmApp, chosen);
}

}  // namespace

int32_t get_file(int32_t count, char **words) {
  return runFileDialog(hasKeyword(count, words, "SAVE") ? FILEREQ_SAVE : FILEREQ_OPEN, count, words);
}

int32_t get_filepath(int32_t count, char **words) { return runFileDialog(FILEREQ_FOLDER, count, words); }

// ---------------------------------------------------------------- requesters

namespace {

constexpr uint16_t kOkButton = 1, kSecondButton = 2, kThirdButton = 3;
constexpr uint16_t kTextControl = 10;

// Any button or the close box ends a script's requester.
int32_t endOnButton(WinMsg *message) {
  return message && (message->type == WINMSG_CONTROL || message->type == WINMSG_CLOSE) ? 1 : 0;
}

void setLabel(WindowHandle *requester, uint16_t id, const char *text) {
  if (text) TV_SetReqObjAttr(requester, id, CTRLATTR_Label, text, TAG_END);
}

// The button that closed the requester, 0 for the close box or none.
uint16_t closingButton(const WinMsg *ending) { return ending && ending->type == WINMSG_CONTROL ? ending->id : 0; }

}  // namespace

int32_t get_string(int32_t count, char **words) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_GETSTRING);
  if (!requester) return 0;
  if (const char *text = keywordValue(count, words, "STRING"))
    TV_SetReqObjAttr(requester, kTextControl, CTRLATTR_String, text, TAG_END);
  setLabel(requester, kTextControl, keywordValue(count, words, "TITLE"));
  setLabel(requester, kOkButton, keywordValue(count, words, "POSBUTTON"));
  setLabel(requester, kSecondButton, keywordValue(count, words, "NEGBUTTON"));
  const WinMsg *ending = TV_DoRequester(requester, endOnButton, 0);
  int32_t answer = 0;
  if (closingButton(ending) == kOkButton) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kTextControl, CTRLATTR_String));
    answer = TV_SetCmdResultStr(vlmApp, text ? text : "");
  }
  TV_FreeRequester(requester);
  return answer;
}

int32_t get_choice(int32_t count, char **words) {
  const char *message = keywordValue(count, words, "MESSAGE");
  const char *first = keywordValue(count, words, "BUTTON1");
  if (!message || !first) return invalidParameter();
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_GETCHOICE);
  if (!requester) return 0;
  TV_SetReqObjAttr(requester, kTextControl, CTRLATTR_String, message, TAG_END);
  setLabel(requester, kOkButton, first);
  const struct {
    uint16_t id;
    const char *keyword;
  } others[] = {{kSecondButton, "BUTTON2"}, {kThirdButton, "BUTTON3"}};
  for (const auto &button : others) {
    const char *label = keywordValue(count, words, button.keyword);
    setLabel(requester, button.id, label);
    if (!label) TV_SetReqObjAttr(requester, button.id, CTRLATTR_Hidden, 1, TAG_END);
  }
  const uint16_t chosen = closingButton(TV_DoRequester(requester, endOnButton, 0));
  TV_FreeRequester(requester);
  if (chosen < kOkButton || chosen > kThirdButton) return 0;
  return TV_SetCmdResultInt(vlmApp, chosen);
}

// ---------------------------------------------------------------- busy requester

namespace {

// The settings words of a busy requester, applied in one call when any is
// given.
void setBusy(void *requester, int32_t count, char **words) {
  const char *message = keywordValue(count, words, "MESSAGE");
  const char *bar = keywordValue(count, words, "THERMOMETER");
  const char *abort = keywordValue(count, words, "ABORT");
  const char *total = keywordValue(count, words, "TOTAL");
  const char *current = keywordValue(count, words, "CURRENT");
  if (!message && !bar && !abort && !total && !current) return;
  const TagItem tags[] = {
      {message ? PROGREQ_Text : TAG_IGNORE, reinterpret_cast<uintptr_t>(message)},
      {bar ? PROGREQ_BarDisabled : TAG_IGNORE, sameWord(bar, "DISABLED")},
      {abort ? PROGREQ_ButtonDisabled : TAG_IGNORE, sameWord(abort, "DISABLED")},
      {total ? PROGREQ_Total : TAG_IGNORE, static_cast<uintptr_t>(total ? std::strtol(total, nullptr, 10) : 0)},
      {current ? PROGREQ_Current : TAG_IGNORE, static_cast<uintptr_t>(current ? std::strtol(current, nullptr, 10) : 0)},
      {TAG_END, 0}};
  TV_BusyRequesterA(requester, BUSYREQ_SET, tags);
}

}  // namespace

int32_t open_busyrequester(int32_t count, char **words) {
  const char *delayed = keywordValue(count, words, "DELAYEDOPEN");
  const TagItem create[] = {{PROGREQ_App, reinterpret_cast<uintptr_t>(vlmApp)},
                            {PROGREQ_Delayed, sameWord(delayed, "ENABLED")},
                            {TAG_END, 0}};
  void *requester = reinterpret_cast<void *>(TV_BusyRequesterA(nullptr, BUSYREQ_CREATE, create));
  if (!requester) return 0;
  const int32_t handle = addHandle(busyRequesters(), requester);
  if (!handle) {
    TV_BusyRequesterA(requester, BUSYREQ_FREE, nullptr);
    return 0;
  }
  TV_BusyRequesterA(requester, BUSYREQ_OPEN, nullptr);
  setBusy(requester, count, words);
  return TV_SetCmdResultInt(vlmApp, handle);
}

int32_t set_busyrequester(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  void *requester = handleObject(busyRequesters(), words[1]);
  if (!requester) return 0;
  setBusy(requester, count, words);
  return 1;
}

int32_t get_busyrequester(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  void *requester = handleObject(busyRequesters(), words[1]);
  if (!requester) return 0;
  const TagItem asked[] = {{PROGREQ_Cancelled, 0}, {TAG_END, 0}};
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(TV_BusyRequesterA(requester, BUSYREQ_GET, asked)));
}

int32_t close_busyrequester(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  void *requester = handleObject(busyRequesters(), words[1]);
  if (!requester) return 0;
  busyRequesters().live.erase(static_cast<int32_t>(std::strtol(words[1], nullptr, 10)));
  TV_BusyRequesterA(requester, BUSYREQ_FREE, nullptr);
  return 1;
}

void *talvenor::vlm::busyRequester(int32_t handle) {
  const auto found = busyRequesters().live.find(handle);
  return found == busyRequesters().live.end() ? nullptr : found->second;
}

// The busy requesters scripts left open go with the program.
void VLM_ExitScriptDialogs(void) {
  for (const auto &[number, requester] : busyRequesters().live) TV_BusyRequesterA(requester, BUSYREQ_FREE, nullptr);
  busyRequesters().live.clear();
  if (interfaceLocked && vlmApp) TV_AppWaitState(vlmApp, 0);
  interfaceLocked = false;
}

// ---------------------------------------------------------------- points and regions

namespace {

constexpr int32_t kPickDragMode = 108;
constexpr int32_t kNothingTaken = 0, kFirstCornerTaken = 1, kPointShown = 2;
constexpr uint16_t kStartPattern = 0xF0F0;
constexpr uint32_t kHairPen = 0x2000000;
constexpr int16_t kDrawNormal = 1, kDrawComplement = 3;
constexpr uint16_t kEditPalettePick = 3016, kPickIcon = 157;
constexpr uint16_t kCancelPick = 1;

// What a pick keeps beside the window's drag fields: whether the user
// completed it, whether its hook ended (the window may be gone then), and
// the message requester while it is open.
struct Pick {
  bool region = false;
  bool completed = false;
  bool ended = false;
  WindowHandle *requester = nullptr;
};

// A page point in window pixels.
void toPixels(DWindow *window, const COORD *point, int32_t *pixel) {
  TVD_ApplyTM2D(window->output, pixel, point[0], point[1]);
}

// The snapped page point under the pointer.
void pagePoint(DWindow *window, const WinMsg *message, COORD *point) {
  int32_t page[2] = {};
  TVD_ApplyITM2D(window->output, page, message->x, message->y);
  point[0] = page[0];
  point[1] = page[1];
  VLM_SnapPoint(window, point);
}

int16_t clampPixel(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767)); }

void line(DWindow *window, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TV_DrawLine(window->draw, clampPixel(x1), clampPixel(y1), clampPixel(x2), clampPixel(y2));
}

// The cross through the point, out to the view's edges.
void drawHairLines(DWindow *window) {
  int32_t pixel[2] = {};
  toPixels(window, window->workpoints[0], pixel);
  const int32_t x = pixel[0], y = pixel[1];
  line(window, x, 0, x, y);
  line(window, x, window->viewheight, x, y);
  line(window, 0, y, x, y);
  line(window, window->viewwidth, y, x, y);
}

// The rectangle as eight half-edges from the middle of each edge to its
// corners.
void drawRegionLines(DWindow *window) {
  int32_t a[2] = {}, b[2] = {};
  toPixels(window, window->workpoints[0], a);
  toPixels(window, window->workpoints[1], b);
  window->dragrect[0] = a[0];
  window->dragrect[1] = a[1];
  window->dragrect[2] = b[0];
  window->dragrect[3] = b[1];
  const int32_t middleX = (a[0] + b[0]) / 2, middleY = (a[1] + b[1]) / 2;
  for (const int32_t y : {a[1], b[1]}) {
    line(window, middleX, y, a[0], y);
    line(window, middleX, y, b[0], y);
  }
  for (const int32_t x : {a[0], b[0]}) {
    line(window, x, middleY, x, a[1]);
    line(window, x, middleY, x, b[1]);
  }
}

// Draws what the pick shows in complement mode with the dash pattern, so
// that drawing it again removes it; inside a draw bracket of its own unless
// the window's refresh opened one. Nothing until a point is shown.
void drawPick(DWindow *window, const Pick &pick, uint16_t pattern, bool bracket) {
  if (window->dragstate != kPointShown || !window->output) return;
  if (bracket && !VLM_BeginPageDraw(window)) return;
  TV_SetForePen(window->draw, kHairPen);
  TV_SetLineStyle(window->draw, pattern);
  TV_SetDrawMode(window->draw, kDrawComplement);
  pick.region ? drawRegionLines(window) : drawHairLines(window);
  TV_SetDrawMode(window->draw, kDrawNormal);
  if (bracket) VLM_EndDraw(window);
}

void erasePick(DWindow *window, const Pick &pick) {
  drawPick(window, pick, static_cast<uint16_t>(window->marqueepattern), true);
}

// The dashes move two pixels on: drawn once with the pattern that turns the
// dashes shown into the next ones, which are kept for the next erase.
void marchDashes(DWindow *window, const Pick &pick) {
  const auto phase = static_cast<uint32_t>(window->marqueephase);
  drawPick(window, pick, static_cast<uint16_t>(0xCCCCCCCCu >> phase), true);
  window->marqueephase = static_cast<int32_t>((phase + 2) % 8);
  window->marqueepattern = static_cast<uint16_t>(0xF0F0F0F0u >> window->marqueephase);
}

bool overView(const DWindow *window, const WinMsg *message) {
  return message->x >= 0 && message->y >= 0 && message->x < window->viewwidth && message->y < window->viewheight;
}

int32_t endPick(DWindow *window, Pick &pick) {
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  EndMouseDragOf(window);
  RefreshFlags |= REFRESH_EDITPALETTE;
  pick.ended = true;
  return -1;
}

void movePoint(DWindow *window, Pick &pick, const WinMsg *message, COORD *point) {
  erasePick(window, pick);
  window->dragstate = kPointShown;
  pagePoint(window, message, point);
  VLM_OnScreen(window, point[0], point[1]);
  drawPick(window, pick, static_cast<uint16_t>(window->marqueepattern), true);
}

}  // namespace

int32_t Rget_coord(DWindow *window, WinMsg *message, void *data) {
  auto &pick = *static_cast<Pick *>(data);
  if (!message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH: drawPick(window, pick, static_cast<uint16_t>(window->marqueepattern), false); return 0;
    case WINMSG_BUTTONDOWN:
      if (window->dragstate != kPointShown) return 0;
      erasePick(window, pick);
      pick.completed = true;
      return endPick(window, pick);
    case WINMSG_DRAGABORT: erasePick(window, pick); return endPick(window, pick);
    case WINMSG_TICK:
      if (overView(window, message)) {
        marchDashes(window, pick);
        return 0;
      }
      movePoint(window, pick, message, window->workpoints[0]);
      return 0;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: movePoint(window, pick, message, window->workpoints[0]); return 0;
    default: return 0;
  }
}

int32_t Rget_region(DWindow *window, WinMsg *message, void *data) {
  auto &pick = *static_cast<Pick *>(data);
  if (!message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  switch (message->type) {
    case WINMSG_REFRESH: drawPick(window, pick, static_cast<uint16_t>(window->marqueepattern), false); return 0;
    case WINMSG_BUTTONDOWN:
      if (window->dragstate == kNothingTaken) {
        window->dragstate = kFirstCornerTaken;
        pagePoint(window, message, window->workpoints[0]);
      }
      return 0;
    case WINMSG_BUTTONUP:
      if (window->dragstate == kNothingTaken) return 0;
      if (window->dragstate != kPointShown) {
        window->workpoints[1][0] = window->workpoints[0][0];
        window->workpoints[1][1] = window->workpoints[0][1];
      }
      erasePick(window, pick);
      pick.completed = true;
      return endPick(window, pick);
    case WINMSG_DRAGABORT: erasePick(window, pick); return endPick(window, pick);
    case WINMSG_TICK:
      if (window->dragstate == kPointShown) marchDashes(window, pick);
      return 0;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN:
      if (window->dragstate != kNothingTaken) movePoint(window, pick, message, window->workpoints[1]);
      return 0;
    default: return 0;
  }
}

namespace {

// The message requester's button gives the pick up: the hook of the
// pick's window (the requester's user data), current or not, erases what
// it shows and ends the pick.
int32_t cancelPick(WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL || message->id != kCancelPick) return 0;
  if (auto *window = reinterpret_cast<DWindow *>(message->userdata); window && window->dragcallback)
    APP_SendWinMsg(window->window, nullptr, WINMSG_DRAGABORT, 0, 0);
  return 0;
}

WindowHandle *openPickMessage(DWindow *window, const char *message, bool atWindowFrame) {
  if (!message) return nullptr;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_PICKMESSAGE);
  if (!requester) return nullptr;
  TV_SetReqObjAttr(requester, kTextControl, CTRLATTR_String, message, TAG_END);
  if (atWindowFrame)
    TV_SetWindowAttr(requester, WINATTR_Left, static_cast<intptr_t>(gd->windowx), WINATTR_Top,
                     static_cast<intptr_t>(gd->windowy), TAG_END);
  TV_StartRequester(requester, cancelPick, reinterpret_cast<uintptr_t>(window));
  return requester;
}

// The user points at the page of the current window (a region: drags a
// rectangle) while every other message is served; true when the pick was
// completed.
bool runPick(DWindow *window, Pick &pick, const char *message) {
  pick.requester = openPickMessage(window, message, pick.region);
  window->dragstate = kNothingTaken;
  window->marqueephase = 0;
  window->marqueepattern = kStartPattern;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
  TV_ActivateWindow(window->window);
  set_editpalette(kEditPalettePick, kPickIcon, nullptr, nullptr);
  BeginMouseDrag(kPickDragMode, pick.region ? Rget_region : Rget_coord, &pick);
  TV_WinEventHandler(window->window);
  // The loop also ends when the program quits, or at once when nobody can
  // answer: the hook goes with it. A window closed meanwhile ended the
  // hook (and is gone).
  if (!pick.ended) endPick(window, pick);
  if (pick.requester) {
    TV_EndRequester(pick.requester);
    TV_FreeRequester(pick.requester);
  }
  // A cancelled pick is no error, whatever the messages served meanwhile
  // left.
  if (!pick.completed) SetError(vlmApp, 0, 0, nullptr);
  return pick.completed;
}

// Checks shared by both picks: the variable's name and a current window.
DWindow *pickWindow(int32_t count) {
  if (count < 2) return static_cast<DWindow *>(invalidParameterLP());
  if (!CurDWindow || !CurDWindow->output)
    return static_cast<DWindow *>(SetErrorLP(vlmApp, ERR_NOWINDOW, 0, ERRSTR_NOWINDOW));
  return CurDWindow;
}

}  // namespace

int32_t get_coord(int32_t count, char **words) {
  DWindow *window = pickWindow(count);
  if (!window) return 0;
  Pick pick;
  if (!runPick(window, pick, keywordValue(count, words, "MESSAGE"))) return 0;
  const COORD *point = window->workpoints[0];
  return talvenor::vlm::setArray(words[1], [point](MacroArray *array) {
    return VLM_AddMacroArrayHCOORD(array, "X", point[0]) && VLM_AddMacroArrayVCOORD(array, "Y", point[1]);
  });
}

int32_t get_region(int32_t count, char **words) {
  DWindow *window = pickWindow(count);
  if (!window) return 0;
  Pick pick;
  pick.region = true;
  if (!runPick(window, pick, keywordValue(count, words, "MESSAGE"))) return 0;
  const COORD *first = window->workpoints[0], *second = window->workpoints[1];
  return talvenor::vlm::setArray(words[1], [first, second](MacroArray *array) {
    return VLM_AddMacroArrayHCOORD(array, "X1", first[0]) && VLM_AddMacroArrayVCOORD(array, "Y1", first[1]) &&
           VLM_AddMacroArrayHCOORD(array, "X2", second[0]) && VLM_AddMacroArrayVCOORD(array, "Y2", second[1]);
  });
}
