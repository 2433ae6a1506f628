// Script commands that talk to the user: file and folder dialogs, a text,
// a choice, a point or a region on the page, the busy requester, locking
// the interface, and commands served by extension plug-ins.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

using talvenor::vlm::closeFailedStep;
using talvenor::vlm::hasKeyword;
using talvenor::vlm::invalidParameter;
using talvenor::vlm::invalidParameterLP;
using talvenor::vlm::keywordValue;
using talvenor::vlm::recordsIn;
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

// Whether the word is a whole decimal number, and which.
bool decimal(const char *word, long &number) {
  char *end = nullptr;
  number = word ? std::strtol(word, &end, 10) : 0;
  return word && end != word && !*end;
}

// The object a decimal word names; NULL, with Invalid Parameter set, for
// anything else.
void *handleObject(const Handles &handles, const char *word) {
  if (long number = 0; decimal(word, number)) {
    const auto found = handles.live.find(static_cast<int32_t>(number));
    if (found != handles.live.end()) return found->second;
  }
  invalidParameter();
  return nullptr;
}

bool sameWord(const char *word, const char *expected) { return word && TV_stricmp(word, expected) == 0; }

bool interfaceLocked = false;

// The requesters and lists scripts built and left.
void freeScriptBuilt();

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
  // The plug-in keeps no undo: what it changes through the host's object
  // entries is recorded into one step named after the command. A command
  // without a document to work on runs without one.
  Document *document = VLM_GetDocument(count, words);
  if (!document) SetError(vlmApp, 0, 0, nullptr);
  UndoCapture *capture = document ? VLM_BeginUndoCapture(document, words[1]) : nullptr;
  const uint32_t before = recordsIn(capture);
  talvenor::vlm::beginHostRecording(capture);
  const auto answer = static_cast<int16_t>(
      TV_DoModuleA(gd->extensionmodules, MODCMD_ScriptEvent, MODSUB_ENGINE_EXTENSION, nullptr, tags));
  talvenor::vlm::endHostRecording();
  // Whether it succeeded or failed, a step that changed something is kept
  // for undo and one that changed nothing (a command on the design library
  // alone, or a read) is dropped.
  closeFailedStep(capture, before);
  return answer;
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
  freeScriptBuilt();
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

// ---------------------------------------------------------------- requesters built by scripts

namespace {

constexpr uint16_t kScriptControls = 200;

// A requester a script builds: which of its controls the script has placed.
// The table is also the requester's user pointer, as plug-ins that look at
// it expect.
struct ScriptRequester {
  WindowHandle *window = nullptr;
  uint8_t placed[kScriptControls] = {};
};

Handles &scriptRequesters() {
  static Handles handles;
  return handles;
}

Handles &scriptLists() {
  static Handles handles;
  return handles;
}

// The first and last control id of each kind a script may place.
struct ControlRange {
  const char *kind;
  uint16_t first, last;
  bool takesHeight;
};
constexpr ControlRange kControlRanges[] = {
    {"EXIT", 10, 18, false},     {"CHECKBOX", 20, 28, false}, {"STRING", 30, 38, false},
    {"POPUP", 40, 48, false},    {"CYCLE", 50, 53, false},    {"SLIDER", 60, 63, false},
    {"SCROLLIST", 70, 73, true}, {"MULTILINE", 80, 83, true}, {"TEXT", 90, 98, false},
};
constexpr uint16_t kFirstExit = 10, kLastExit = 18;

// The words an attribute's value may be, and what each stands for.
struct ValueName {
  const char *word;
  uint16_t value;
};
constexpr ValueName kLabelPositions[] = {
    {"LEFT", 1},         {"RIGHT", 2},      {"ABOVE", 3},      {"ABOVELEFT", 4},   {"ABOVERIGHT", 5},
    {"BELOW", 6},        {"BELOWLEFT", 7},  {"BELOWRIGHT", 8}, {"CENTER", 9},      {"CENTERLEFT", 10},
    {"CENTERRIGHT", 11}, {"LEFTABOVE", 12}, {"LEFTBELOW", 13}, {"RIGHTABOVE", 14}, {"RIGHTBELOW", 15},
};
constexpr ValueName kBorders[] = {{"NONE", 1},   {"RAISED", 2}, {"RECESSED", 3}, {"SHINE", 4},
                                  {"SHADOW", 5}, {"TEXT", 6},   {"BEVELIN", 7},  {"BEVELOUT", 8}};
constexpr ValueName kAlignments[] = {{"LEFT", 1}, {"RIGHT", 2}, {"CENTER", 3}};
constexpr ValueName kOrientations[] = {{"HORIZONTAL", 1}, {"VERTICAL", 2}};

enum class ValueKind { Text, Number, List, Truth, Named };

struct GadgetAttribute {
  const char *name;
  uint32_t tag;
  ValueKind kind;
  const ValueName *names = nullptr;
  size_t nameCount = 0;
};

template <size_t N>
constexpr GadgetAttribute named(const char *name, uint32_t tag, const ValueName (&names)[N]) {
  return {name, tag, ValueKind::Named, names, N};
}

constexpr GadgetAttribute kGadgetAttributes[] = {
    {"LABEL", CTRLATTR_Label, ValueKind::Text},
    {"STRING", CTRLATTR_String, ValueKind::Text},
    {"LEFT", CTRLATTR_Left, ValueKind::Number},
    {"TOP", CTRLATTR_Top, ValueKind::Number},
    {"WIDTH", CTRLATTR_Width, ValueKind::Number},
    {"HEIGHT", CTRLATTR_Height, ValueKind::Number},
    {"CURRENT", CTRLATTR_Current, ValueKind::Number},
    {"TOTAL", CTRLATTR_Total, ValueKind::Number},
    {"LIST", CTRLATTR_Items, ValueKind::List},
    {"HIDDEN", CTRLATTR_Hidden, ValueKind::Truth},
    {"DISABLED", CTRLATTR_Disabled, ValueKind::Truth},
    {"CHECKED", CTRLATTR_State, ValueKind::Truth},
    {"HIGHLABEL", CTRLATTR_Flag20, ValueKind::Truth},
    {"ESCAPE", CTRLATTR_IsCancel, ValueKind::Truth},
    {"READONLY", CTRLATTR_ReadOnly, ValueKind::Truth},
    {"DEFAULT", CTRLATTR_IsOK, ValueKind::Truth},
    named("LABELPOS", CTRLATTR_LabelPos, kLabelPositions),
    named("BORDER", CTRLATTR_Frame, kBorders),
    named("ALIGNMENT", CTRLATTR_Justify, kAlignments),
    named("ORIENTATION", CTRLATTR_Orientation, kOrientations),
};

const GadgetAttribute *gadgetAttribute(const char *name) {
  for (const GadgetAttribute &attribute : kGadgetAttributes)
    if (sameWord(name, attribute.name)) return &attribute;
  return nullptr;
}

// A grid cell a script names by its corner: the control fills that one
// cell, as a control placed in the resource file would.
void addCell(std::vector<TagItem> &tags, uint32_t tag, uintptr_t value) {
  tags.push_back({tag, value});
  if (tag == CTRLATTR_Left) tags.push_back({CTRLATTR_Right, static_cast<uintptr_t>(static_cast<int16_t>(value) + 1)});
  if (tag == CTRLATTR_Top) tags.push_back({CTRLATTR_Bottom, static_cast<uintptr_t>(static_cast<int16_t>(value) + 1)});
}

// The name and value pairs from `first` on, applied to the control in one
// call. An unknown name fails with Invalid Parameter before anything is
// applied; a value its attribute does not know drops that pair alone.
bool applyGadgetPairs(WindowHandle *requester, uint16_t id, int32_t count, char **words, int32_t first) {
  std::vector<TagItem> tags;
  for (int32_t at = first; at + 1 < count; at += 2) {
    const GadgetAttribute *attribute = gadgetAttribute(words[at]);
    if (!attribute) return invalidParameter() != 0;
    const char *value = words[at + 1];
    long number = 0;
    switch (attribute->kind) {
      case ValueKind::Text: tags.push_back({attribute->tag, reinterpret_cast<uintptr_t>(value)}); break;
      case ValueKind::Number:
        addCell(tags, attribute->tag, static_cast<uintptr_t>(std::strtol(value, nullptr, 10)));
        break;
      case ValueKind::List: {
        const auto found = scriptLists().live.find(decimal(value, number) ? static_cast<int32_t>(number) : 0);
        if (found != scriptLists().live.end())
          tags.push_back({attribute->tag, reinterpret_cast<uintptr_t>(found->second)});
        break;
      }
      case ValueKind::Truth:
        if (sameWord(value, "TRUE") || sameWord(value, "FALSE"))
          tags.push_back({attribute->tag, sameWord(value, "TRUE") ? 1u : 0u});
        break;
      case ValueKind::Named:
        for (size_t i = 0; i < attribute->nameCount; ++i)
          if (sameWord(value, attribute->names[i].word)) tags.push_back({attribute->tag, attribute->names[i].value});
        break;
    }
  }
  if (tags.empty()) return true;
  tags.push_back({TAG_END, 0});
  TV_SetReqObjAttrA(requester, id, tags.data());
  return true;
}

ScriptRequester *scriptRequester(const char *word) {
  return static_cast<ScriptRequester *>(handleObject(scriptRequesters(), word));
}

// A control id the table covers; Invalid Parameter for any other word.
bool scriptControl(const char *word, uint16_t &id) {
  long number = 0;
  if (!decimal(word, number) || number < 0 || number >= kScriptControls) return invalidParameter() != 0;
  id = static_cast<uint16_t>(number);
  return true;
}

// Push buttons of the exit range and the close box end the requester.
int32_t endOnExit(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return 1;
  return message->type == WINMSG_CONTROL && message->id >= kFirstExit && message->id <= kLastExit ? 1 : 0;
}

void freeScriptRequester(ScriptRequester *requester) {
  TV_FreeRequester(requester->window);
  delete requester;
}

void freeScriptBuilt() {
  for (const auto &[number, requester] : scriptRequesters().live)
    freeScriptRequester(static_cast<ScriptRequester *>(requester));
  scriptRequesters().live.clear();
  for (const auto &[number, list] : scriptLists().live) TV_FreeList(static_cast<List *>(list));
  scriptLists().live.clear();
}

}  // namespace

int32_t alloc_arexxrequester(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  auto *requester = new (std::nothrow) ScriptRequester;
  if (!requester) return 0;
  requester->window = TV_CreateRequester(vlmApp, REQ_SCRIPTBUILT);
  if (!requester->window) {
    delete requester;
    return 0;
  }
  TV_SetWindowAttr(requester->window, WINATTR_Title, words[1], WINATTR_UserPointer, requester->placed, TAG_END);
  const int32_t handle = addHandle(scriptRequesters(), requester);
  if (!handle) {
    freeScriptRequester(requester);
    return 0;
  }
  return TV_SetCmdResultInt(vlmApp, handle);
}

int32_t add_arexxgadget(int32_t count, char **words) {
  if (count < 6) return invalidParameter();
  ScriptRequester *requester = scriptRequester(words[1]);
  if (!requester) return 0;
  const ControlRange *range = nullptr;
  for (const ControlRange &candidate : kControlRanges)
    if (sameWord(words[2], candidate.kind)) range = &candidate;
  if (!range || (range->takesHeight && count < 7)) return invalidParameter();
  uint16_t id = range->first;
  while (id <= range->last && requester->placed[id]) ++id;
  if (id > range->last) return invalidParameter();
  requester->placed[id] = 1;
  std::vector<TagItem> place;
  addCell(place, CTRLATTR_Left, static_cast<uintptr_t>(std::strtol(words[3], nullptr, 10)));
  addCell(place, CTRLATTR_Top, static_cast<uintptr_t>(std::strtol(words[4], nullptr, 10)));
  place.push_back({CTRLATTR_Width, static_cast<uintptr_t>(std::strtol(words[5], nullptr, 10))});
  if (range->takesHeight)
    place.push_back({CTRLATTR_Height, static_cast<uintptr_t>(std::strtol(words[6], nullptr, 10))});
  place.push_back({TAG_END, 0});
  TV_SetReqObjAttrA(requester->window, id, place.data());
  TV_SetCmdResultInt(vlmApp, id);
  return applyGadgetPairs(requester->window, id, count, words, range->takesHeight ? 7 : 6) ? 1 : 0;
}

int32_t set_arexxgadget(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  ScriptRequester *requester = scriptRequester(words[1]);
  uint16_t id = 0;
  if (!requester || !scriptControl(words[2], id)) return 0;
  return applyGadgetPairs(requester->window, id, count, words, 3) ? 1 : 0;
}

int32_t get_arexxgadget(int32_t count, char **words) {
  if (count != 4) return invalidParameter();
  ScriptRequester *requester = scriptRequester(words[1]);
  uint16_t id = 0;
  if (!requester || !scriptControl(words[2], id)) return 0;
  for (const char *name : {"LABEL", "STRING"})
    if (sameWord(words[3], name)) {
      const auto *text =
          reinterpret_cast<const char *>(TV_GetReqObjAttr(requester->window, id, gadgetAttribute(name)->tag));
      return TV_SetCmdResultStr(vlmApp, text ? text : "");
    }
  for (const char *name : {"WIDTH", "HEIGHT", "LEFT", "TOP", "CURRENT", "TOTAL", "CHECKED"})
    if (sameWord(words[3], name))
      return TV_SetCmdResultInt(
          vlmApp, static_cast<int32_t>(TV_GetReqObjAttr(requester->window, id, gadgetAttribute(name)->tag)));
  return invalidParameter();
}

int32_t do_arexxrequester(int32_t count, char **words) {
  if (count != 2) return invalidParameter();
  ScriptRequester *requester = scriptRequester(words[1]);
  if (!requester) return 0;
  for (uint16_t id = 0; id < kScriptControls; ++id)
    if (!requester->placed[id]) TV_SetReqObjAttr(requester->window, id, CTRLATTR_Hidden, 1, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester->window, endOnExit, 0);
  return TV_SetCmdResultInt(vlmApp, ending ? ending->type : 0);
}

int32_t free_arexxrequester(int32_t count, char **words) {
  if (count != 2) return invalidParameter();
  ScriptRequester *requester = scriptRequester(words[1]);
  if (!requester) return 0;
  scriptRequesters().live.erase(static_cast<int32_t>(std::strtol(words[1], nullptr, 10)));
  freeScriptRequester(requester);
  return 1;
}

int32_t alloc_arexxlist(int32_t count, char **) {
  if (count != 1) return invalidParameter();
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return 0;
  const int32_t handle = addHandle(scriptLists(), list);
  if (!handle) {
    TV_FreeList(list);
    return 0;
  }
  return TV_SetCmdResultInt(vlmApp, handle);
}

int32_t add_arexxlist(int32_t count, char **words) {
  if (count != 3) return invalidParameter();
  auto *list = static_cast<List *>(handleObject(scriptLists(), words[1]));
  if (!list) return 0;
  void *node = TV_CreateNode(vlmApp, sizeof(Node), NODEATTR_Name, words[2], TAG_END);
  if (!node) return 0;
  TV_AddNodeTail(list, node);
  return 1;
}

int32_t free_arexxlist(int32_t count, char **words) {
  if (count != 2) return invalidParameter();
  auto *list = static_cast<List *>(handleObject(scriptLists(), words[1]));
  if (!list) return 0;
  scriptLists().live.erase(static_cast<int32_t>(std::strtol(words[1], nullptr, 10)));
  TV_FreeList(list);
  return 1;
}
