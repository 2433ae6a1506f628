// The event loop: window and application messages and the posted-message
// queue, the loop levels, the loop timer and the timer requests, and the
// host's events turned into messages: keys, the mouse and the wheel, window
// events, scroll bars, the outside commands (open, print, quit, do-script)
// and the quit signals.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "event_internal.h"
#include "host.h"
#include "macros_internal.h"
#include "win_internal.h"

namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;
namespace event = talvenor::app::event;
namespace macros = talvenor::app::macros;

namespace host = talvenor::host;

namespace {

// ------------------------------------------------------------ loop levels

// One running level of the host loop: the application's loop (window NULL)
// or a window's modal loop. A level marked ending returns as soon as it is
// the innermost one again.
struct LoopLevel {
  const WindowHandle *window;
  bool ending;
};

std::vector<LoopLevel> &levels() {
  static std::vector<LoopLevel> running;
  return running;
}

void endLevel(size_t index) {
  std::vector<LoopLevel> &all = levels();
  if (all[index].ending) return;
  all[index].ending = true;
  if (index + 1 == all.size()) host::QuitLoop();
}

void runLevel(const WindowHandle *window) {
  levels().push_back({window, false});
  host::RunLoop();
  levels().pop_back();
  if (!levels().empty() && levels().back().ending) host::QuitLoop();
}

// Quitting ends every level, the modal loops inside the application's too.
void endAllLevels() {
  for (size_t index = levels().size(); index-- > 0;) endLevel(index);
}

bool quitting(const AppRecord &app) { return (app.flags & APPFLAG_QUIT) != 0; }

// Ends the loops when the quit flag is set; true then.
bool endOnQuit(const AppRecord &app) {
  if (!quitting(app)) return false;
  endAllLevels();
  return true;
}

// ------------------------------------------------------------ application messages

bool waiting(const AppRecord &app) { return app.busycount > 0; }

// The screen messages tell a waiting application too.
bool reachesWaiting(uint16_t type) { return type == APPMSG_SCREENCHANGING || type == APPMSG_SCREENCHANGED; }

// Messages whose value is a path: a posted one keeps its own copy.
bool carriesPath(uint16_t type) {
  return type == APPMSG_OPENFILE || type == APPMSG_PRINTFILE || type == APPMSG_OPENSETTINGS ||
         type == APPMSG_OPENSCRIPT;
}

PostedMessage *newAppMessage(uint16_t type, uintptr_t value) {
  const char *path = carriesPath(type) ? reinterpret_cast<const char *>(value) : nullptr;
  auto *node = static_cast<PostedMessage *>(talvenor::app::createNamedNode(sizeof(PostedMessage), path));
  if (!node) return nullptr;
  node->kind = POSTED_APPMSG;
  node->type = type;
  node->value = path ? OS_GetNodeAttr(node, NODEATTR_Name) : value;
  return node;
}

// Puts the parked messages back at the head of the queue, in their order.
void unpark(AppRecord &app) {
  while (void *node = OS_RemoveNodeTail(app.parkedmessages)) OS_AddNodeHead(app.postedmessages, node);
}

// Delivers one node of the queue; 0 to go on.
int32_t deliverPosted(AppRecord &app, PostedMessage *node, bool &parked) {
  if (node->kind == POSTED_APPMSG && waiting(app) && !reachesWaiting(node->type)) {
    OS_AddNodeTail(app.parkedmessages, node);
    parked = true;
    return 0;
  }
  int32_t result = 0;
  if (node->kind == POSTED_WINMSG)
    result = sendwinmsg(node->window, node->type, node->id, node->data, node->wvalue);
  else if (node->kind == POSTED_APPMSG)
    result = sendappmsg(&app, node->type, node->value);
  freepostedmsg(node);
  return result;
}

// Removes and frees the messages of a list that `matches` picks; with
// `firstOnly`, the first of them alone.
template <class Matches>
void dropMessages(List *list, Matches matches, bool firstOnly = false) {
  for (void *node = OS_FirstNode(list), *next = nullptr; node; node = next) {
    next = OS_NextNode(node);
    auto *message = static_cast<PostedMessage *>(node);
    if (!matches(*message)) continue;
    OS_RemoveNode(message);
    freepostedmsg(message);
    if (firstOnly) return;
  }
}

bool refreshWaits(List *queue, const WindowHandle *window) {
  for (void *node = OS_FirstNode(queue); node; node = OS_NextNode(node)) {
    const auto *message = static_cast<PostedMessage *>(node);
    if (message->kind == POSTED_WINMSG && message->window == window && message->type == WINMSG_REFRESH) return true;
  }
  return false;
}

// An outside command reaches the application at once; while it waits, the
// message is queued and parked instead of lost, and so is delivered after
// the wait.
void sendOrPost(apphandle app, uint16_t type, uintptr_t value) {
  if (waiting(*app))
    postappmsg(app, type, value);
  else
    sendappmsg(app, type, value);
}

// ------------------------------------------------------------ timer requests

constexpr uint32_t kSecondsPerDay = 86400;

int64_t realMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

uint32_t clampSeconds(int64_t seconds) { return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, UINT32_MAX)); }

// The host's absolute time in whole seconds; the host's clock is virtual
// without a display, so requests follow it.
uint32_t absoluteNow() {
  const int64_t milliseconds = host::ActiveBackend() != host::Backend::None ? host::WallClock() : realMilliseconds();
  const int64_t seconds = milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
  return clampSeconds(seconds - TIMERREQ_EPOCH);
}

// Days, hours, minutes and seconds of a relative request.
uint32_t relativeInterval(uint32_t days, uint32_t time) {
  return (days & 0xFF) * kSecondsPerDay + (time >> 24) * 3600 + ((time >> 16) & 0xFF) * 60 + ((time >> 8) & 0xFF);
}

// A packed date and time read in GMT. Fields out of their range carry over
// as the calendar does (month 13 is January of the next year).
uint32_t absoluteTime(uint32_t date, uint32_t time) {
  tm when{};
  when.tm_year = static_cast<int>(date >> 16) - 1900;
  when.tm_mon = static_cast<int>((date >> 8) & 0xFF) - 1;
  when.tm_mday = static_cast<int>(date & 0xFF);
  when.tm_hour = static_cast<int>(time >> 24);
  when.tm_min = static_cast<int>((time >> 16) & 0xFF);
  when.tm_sec = static_cast<int>((time >> 8) & 0xFF);
  return clampSeconds(static_cast<int64_t>(timegm(&when)) - TIMERREQ_EPOCH);
}

// The first due time not earlier than now. A request without an interval
// would never get there by adding it: it is due again now, so it fires at
// most once a second instead of holding the loop.
void reschedule(TimerRequest &request, uint32_t now) {
  if (request.interval == 0 || request.due >= now) {
    request.due = std::max(request.due, now);
    return;
  }
  const uint64_t behind = now - request.due;
  const uint64_t steps = (behind + request.interval - 1) / request.interval;
  request.due = static_cast<uint32_t>(std::min<uint64_t>(request.due + steps * request.interval, UINT32_MAX));
}

bool holds(List *list, const void *node) {
  for (void *entry = OS_FirstNode(list); entry; entry = OS_NextNode(entry))
    if (entry == node) return true;
  return false;
}

// Fires one request that is due. The callback may end any request or run
// a loop of its own that checks them again, so the request is out of
// reach (rescheduled, or due never) before the message goes.
void fire(AppRecord &app, TimerRequest *request, uint32_t now) {
  const bool repeats = (request->flags & (TIMERREQ_RELATIVE | TIMERREQ_REPEAT)) != 0;
  if (repeats)
    reschedule(*request, now);
  else
    request->due = UINT32_MAX;
  sendappmsg(&app, APPMSG_TIMER, request->userdata);  // lost while the application waits
  if (!repeats && holds(app.timerrequests, request)) TV_EndTimerRequest(request);
}

TimerRequest *firstDue(List *requests, uint32_t now) {
  for (void *node = OS_FirstNode(requests); node; node = OS_NextNode(node))
    if (now > static_cast<TimerRequest *>(node)->due) return static_cast<TimerRequest *>(node);
  return nullptr;
}

// Looks from the head again after each firing: the list may have changed
// under the callback. A request that fired is not due again before now.
void checkTimerRequests(AppRecord &app) {
  const uint32_t now = absoluteNow();
  while (TimerRequest *request = firstDue(app.timerrequests, now)) fire(app, request, now);
}

// ------------------------------------------------------------ the loop timer

// Ticks and the queue go to the front only while the application has an
// active window; timer requests are checked on every tick. While a button
// is held in the window, the press ticks it itself.
void tick(AppRecord &app) {
  if (auto *active = static_cast<WindowHandle *>(app.activewindow)) {
    if (!active->mousebuttons) sendwinmsg(active, WINMSG_TICK, 0, 0, 0);
    sendpostedmsg(&app);
  }
  checkTimerRequests(app);
}

// ------------------------------------------------------------ outside commands

constexpr int32_t kScriptFailed = -1753;

// A path that does not fit the field is skipped, never cut: a cut path names another file.
bool fitsField(const char *path) { return std::strlen(path) < EVENTLOOP_PATHSIZE; }

bool isFolder(apphandle app, const char *path) {
  FileInfo info{};
  return TV_GetExFileInfo(app, path, &info) && info.kind == FILEINFO_FOLDER;
}

void openDocuments(apphandle app, const host::Event &event, uint16_t type) {
  for (uint32_t i = 0; i < event.pathCount; ++i) {
    const char *path = event.paths[i];
    if (!fitsField(path)) {
      TV_dprintf(app, "outside request: a path of %u bytes does not fit; skipped\n",
                 static_cast<unsigned>(std::strlen(path)));
      continue;
    }
    if (type == APPMSG_OPENFILE && isFolder(app, path)) continue;
    char field[EVENTLOOP_PATHSIZE];
    std::memcpy(field, path, std::strlen(path) + 1);
    if (app->callback) sendOrPost(app, type, reinterpret_cast<uintptr_t>(field));
  }
}

// A quit signal must not go unheard: without a callback to ask, the
// application quits at once. Without a display the callback has its say
// first, but a question it asks there has nobody to answer it, so the
// application quits whatever it answered: a signal is how a process run
// without a display is ended.
void quit(apphandle app, const host::Event &event) {
  if (app->callback) sendOrPost(app, APPMSG_QUIT, 0);
  if (event.signal == 0 || quitting(*app)) return;
  if (app->callback && host::ActiveBackend() != host::Backend::NoDisplay) return;
  if (app->callback) TV_dprintf(app, "quit signal %d without a display: quitting\n", event.signal);
  app->flags |= APPFLAG_QUIT;
  endOnQuit(*app);
}

// Without a display nobody is left to drive the application once its
// STARTUP script has run: the run ends there, as a batch job does, whatever
// the script left open. As with a quit signal, the callback has its say
// first.
void endScriptedRun(apphandle app) {
  if (quitting(*app) || host::ActiveBackend() != host::Backend::NoDisplay) return;
  if (app->callback) sendOrPost(app, APPMSG_QUIT, 0);
  if (quitting(*app)) return;
  TV_dprintf(app, "startup script ended without a display: quitting\n");
  app->flags |= APPFLAG_QUIT;
  endOnQuit(*app);
}

// Collects written text in a string.
class StringSink : public macros::Sink {
 public:
  void put(char c) override { text_ += c; }
  using Sink::put;
  const std::string &text() const { return text_; }

 private:
  std::string text_;
};

// Writes words separated by blanks in the command engine's word form, each
// word whole or not at all.
class WordWriter {
 public:
  explicit WordWriter(macros::Sink &out) : out_(out) {}
  void word(std::string_view text) {
    macros::CountingSink counter;
    macros::putMacroWord(counter, text);
    const size_t needed = counter.count() + (first_ ? 0 : 1);
    if (full_ || !out_.fits(needed)) {
      full_ = true;
      return;
    }
    if (!first_) out_.put(' ');
    macros::putMacroWord(out_, text);
    first_ = false;
  }
  bool full() const { return full_; }

 private:
  macros::Sink &out_;
  bool first_ = true;
  bool full_ = false;
};

std::string numberText(const char *format, auto value) {
  char text[64];
  TV_sprintf(text, sizeof text, format, value);
  return text;
}

std::string variablesText(List *entries);

// A variable's value as one word; an array is the words of its entries.
std::string valueText(const MacroVar &entry) {
  switch (entry.kind) {
    case MACROVAR_TEXT: return entry.text ? entry.text : "";
    case MACROVAR_INT: return numberText("%d", entry.integer);
    case MACROVAR_DEC: return numberText("%f", static_cast<double>(entry.decimal));
    case MACROVAR_ARRAY: return variablesText(entry.entries);
    default: return "";
  }
}

void writeVariables(WordWriter &out, List *entries) {
  for (void *node = OS_FirstNode(entries); node; node = OS_NextNode(node)) {
    const auto *entry = static_cast<MacroVar *>(node);
    out.word(entry->name);
    out.word(valueText(*entry));
  }
}

std::string variablesText(List *entries) {
  StringSink sink;
  WordWriter out(sink);
  writeVariables(out, entries);
  return sink.text();
}

// The command result as a word; false for kinds that have no word form.
bool resultText(const AppRecord &app, std::string &text) {
  if (app.resultkind == CMDRESULT_TEXT) {
    const char *result = reinterpret_cast<const char *>(app.cmdresult);
    text = result ? result : "";
    return true;
  }
  if (app.resultkind == CMDRESULT_INT) {
    text = numberText("%d", static_cast<int32_t>(app.cmdresult));
    return true;
  }
  return false;
}

// The reply: the command result alone, or the result variables as name and
// value words followed by "cmdresult" and the result.
void writeScriptReply(apphandle app, char *reply, size_t size) {
  if (!reply || size == 0) return;
  macros::BufferSink sink(reply, size);
  WordWriter out(sink);
  std::string result;
  const bool hasResult = resultText(*app, result);
  if (OS_IsListEmpty(app->resultvariables)) {
    if (hasResult) out.word(result);
  } else {
    writeVariables(out, app->resultvariables);
    if (hasResult) {
      out.word("cmdresult");
      out.word(result);
    }
  }
  if (out.full()) TV_dprintf(app, "do-script: the reply does not fit; cut after its last whole word\n");
}

// Variables left by earlier commands do not belong to this reply, and those
// of a failed command belong to none.
void runScript(apphandle app, int32_t count, char **words, host::Event &event) {
  clearmacrovarlist(app->resultvariables);
  app->flags |= APPFLAG_RESULTS;
  if (executemacro(app, count, words))
    writeScriptReply(app, event.reply, event.replySize);
  else
    event.status = kScriptFailed;
  clearmacrovarlist(app->resultvariables);
  app->flags &= ~APPFLAG_RESULTS;
  destroycmdresult(app);
}

void doScript(apphandle app, host::Event &event) {
  event.status = host::kStatusOk;
  auto *copy = static_cast<char *>(OS_AllocateMemory(event.textLength + 1));
  if (!copy) {  // a script that could not run must not answer as if it had
    event.status = kScriptFailed;
    return;
  }
  if (event.textLength) std::memcpy(copy, event.text, event.textLength);
  const int32_t wanted = OS_CreateArgv(copy, nullptr);
  char **words = nullptr;
  const int32_t count = wanted > 0 ? OS_CreateArgv(copy, &words) : 0;
  if (count > 0)
    runScript(app, count, words, event);
  else if (wanted > 0)
    event.status = kScriptFailed;
  OS_DestroyArgv(count, words);
  OS_FreeMemory(copy);
}

// ------------------------------------------------------------ keys

// A key code 0x80000000 + n of a system key or a raw key.
constexpr uint32_t key(uint32_t n) { return host::kKeyCodeBase + n; }

struct KeyRow {
  uint32_t key;
  uint32_t code;
};

// Special characters typed in document windows.
constexpr KeyRow kSysKeys[] = {
    {9, key(0x3F)},   {3, key(0x41)},  {13, key(0x40)}, {27, key(0x1B)}, {8, key(0x3E)},
    {127, key(0x7F)}, {28, key(0x36)}, {30, key(0x34)}, {29, key(0x37)}, {31, key(0x35)},
    {1, key(0x3C)},   {11, key(0x3A)}, {12, key(0x3B)}, {4, key(0x3D)},
};

// Raw keys by typed character: digits and the arithmetic signs report
// themselves, the arrows their key codes.
constexpr KeyRow kRawCharacterKeys[] = {
    {'0', '0'}, {'1', '1'},      {'2', '2'},      {'3', '3'},      {'4', '4'},      {'5', '5'}, {'6', '6'},
    {'7', '7'}, {'8', '8'},      {'9', '9'},      {'.', '.'},      {'+', '+'},      {'-', '-'}, {'*', '*'},
    {'/', '/'}, {28, key(0x36)}, {30, key(0x34)}, {29, key(0x37)}, {31, key(0x35)},
};

// Raw keys by the host's key code: the keypad digits.
constexpr KeyRow kRawCodeKeys[] = {
    {host::kKeyKeypad0 + 0, key(0x100)}, {host::kKeyKeypad0 + 1, key(0x101)}, {host::kKeyKeypad0 + 2, key(0x102)},
    {host::kKeyKeypad0 + 3, key(0x103)}, {host::kKeyKeypad0 + 4, key(0x104)}, {host::kKeyKeypad0 + 5, key(0x105)},
    {host::kKeyKeypad0 + 6, key(0x106)}, {host::kKeyKeypad0 + 7, key(0x107)}, {host::kKeyKeypad0 + 8, key(0x108)},
    {host::kKeyKeypad0 + 9, key(0x109)},
};

// Function keys by the host's key code, when the key types the function-key character.
constexpr KeyRow kFunctionKeys[] = {
    {host::kKeyF1 + 0, key(0x20)}, {host::kKeyF1 + 1, key(0x21)}, {host::kKeyF1 + 2, key(0x22)},
    {host::kKeyF1 + 3, key(0x23)}, {host::kKeyF1 + 4, key(0x24)}, {host::kKeyF1 + 5, key(0x25)},
    {host::kKeyF1 + 6, key(0x26)}, {host::kKeyF1 + 7, key(0x27)},
};

constexpr uint16_t kControlQualifiers = QUAL_CONTROL;  // and anything above it: control, command, function

uintptr_t word(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// Sends one message per row whose key is `key`.
void sendRows(WindowHandle *window, std::span<const KeyRow> rows, uint32_t key, uint16_t type) {
  for (const KeyRow &row : rows)
    if (row.key == key) sendwinmsg(window, type, 0, row.code, 0);
}

// New qualifier bits: stored, and told to `window` as going up or down.
void takeQualifiers(AppRecord &app, uint16_t qualifiers, WindowHandle *window) {
  if (qualifiers == app.qualifiers) return;
  const bool larger = qualifiers > app.qualifiers;
  app.qualifiers = qualifiers;
  if (window) sendwinmsg(window, larger ? WINMSG_QUALDOWN : WINMSG_QUALUP, 0, 0, 0);
}

// Return, Enter and Escape (or command-period) work the window's buttons.
// Answers whether the unit was taken: a plain character goes on to the
// host's own controls as well.
bool requesterKey(WindowHandle *window, uint32_t unit, uint16_t qualifiers) {
  uint16_t control = 0;
  if (unit == 3 || unit == 13)
    control = controls::DefaultControl(window);
  else if (unit == 27 || (unit == '.' && qualifiers == QUAL_COMMAND))
    control = controls::CancelControl(window);
  else if (unit == 9)
    return false;  // the host moves the focus to the next control
  if (control) {
    sendwinmsg(window, WINMSG_CONTROL, control, 0, 0);
    return true;
  }
  sendwinmsg(window, WINMSG_KEY, 0, unit, 0);
  return unit == 3 || unit == 13 || unit == 27;
}

void documentKey(WindowHandle *window, uint32_t unit, uint16_t qualifiers) {
  if ((qualifiers & QUAL_CONTROL) && unit >= 1 && unit <= 26) {
    sendwinmsg(window, WINMSG_SYSKEY, 0, key(unit), 0);
    return;
  }
  const auto special = std::ranges::find(kSysKeys, unit, &KeyRow::key);
  if (special != std::end(kSysKeys))
    sendwinmsg(window, WINMSG_SYSKEY, 0, special->code, 0);
  else
    sendwinmsg(window, qualifiers >= kControlQualifiers ? WINMSG_SYSKEY : WINMSG_KEY, 0, unit, 0);
}

// The function qualifier turns "0" to "9" and "a" to "k" into function key
// codes ("9" and "a" share one); 0 for any other unit.
uint32_t functionCode(uint32_t unit) {
  if (unit >= '0' && unit <= '9') return key(0x20 + unit - '0');
  if (unit >= 'a' && unit <= 'k') return key(0x29 + unit - 'a');
  if (unit >= 'A' && unit <= 'K') return key(0x29 + unit - 'A');
  return 0;
}

// One UTF-16 unit of typed text; true when it was taken.
bool typedUnit(WindowHandle *window, uint32_t unit, uint16_t qualifiers) {
  if (unit == 27 && window->mousebuttons && (window->flags & WINFLAG_DRAGGING)) {
    sendwinmsg(window, WINMSG_DRAGABORT, 0, 0, 0);
    return true;
  }
  if (qualifiers & QUAL_FUNCTION) {
    if (const uint32_t code = functionCode(unit)) {
      sendwinmsg(window, WINMSG_SYSKEY, 0, code, 0);
      return true;
    }
  }
  if (window->kind == WINKIND_DOCUMENT) {
    documentKey(window, unit, qualifiers);
    return true;
  }
  return requesterKey(window, unit, qualifiers);
}

// The typed character as UTF-16 units, as the text of a key event comes.
bool typedText(WindowHandle *window, uint32_t character, uint16_t qualifiers) {
  if (character < 0x10000) return typedUnit(window, character, qualifiers);
  const uint32_t above = character - 0x10000;
  bool taken = typedUnit(window, 0xD800 + (above >> 10), qualifiers);
  return typedUnit(window, 0xDC00 + (above & 0x3FF), qualifiers) || taken;
}

// A document window hears the keyboard only while its drawing area has the focus.
bool hearsKeys(const WindowHandle *window) { return window->kind != WINKIND_DOCUMENT || window->draw.hasfocus; }

// A function key types a character of its own that is no text.
bool isFunctionKey(const host::Event &event) { return event.character == host::kFunctionKeyCharacter && event.code; }

// A text field with the focus sees each key first, wherever it is; what it
// types stays its own, and only the keys that work the window's buttons and
// the focus go on to the window.
int32_t keyDown(WindowHandle *window, const host::Event &event) {
  takeQualifiers(*window->app, event.qualifiers, window);
  const controls::TextKey field =
      isFunctionKey(event) ? controls::TextKey::NoField : controls::TextFieldKey(window, event);
  if (field == controls::TextKey::Handled) return 1;
  if (!hearsKeys(window)) return 0;
  if (!event.repeat) {
    sendRows(window, kRawCharacterKeys, event.character, WINMSG_RAWKEYDOWN);
    sendRows(window, kRawCodeKeys, event.code, WINMSG_RAWKEYDOWN);
  }
  if (isFunctionKey(event)) {
    sendRows(window, kFunctionKeys, event.code, WINMSG_SYSKEY);
    return 1;
  }
  if (event.character == 0 || field == controls::TextKey::Field) return 0;
  return typedText(window, event.character, event.qualifiers) ? 1 : 0;
}

int32_t keyUp(WindowHandle *window, const host::Event &event) {
  takeQualifiers(*window->app, event.qualifiers, window);
  if (!hearsKeys(window)) return 0;
  sendRows(window, kRawCharacterKeys, event.character, WINMSG_RAWKEYUP);
  sendRows(window, kRawCodeKeys, event.code, WINMSG_RAWKEYUP);
  return 0;
}

// ------------------------------------------------------------ the mouse and the wheel

int16_t clamp16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

// The last mouse position, in the window's content.
void notePointer(WindowHandle *window, const host::Event &event) {
  window->mousex = clamp16(event.x);
  window->mousey = clamp16(event.y);
}

// The mouse over a window; the qualifier news go to the active window.
WindowHandle *pointerWindow(AppRecord &app, const host::Event &event) {
  takeQualifiers(app, event.qualifiers, static_cast<WindowHandle *>(app.activewindow));
  WindowHandle *window = win::WindowOfHost(event.window);
  if (window) notePointer(window, event);
  return window;
}

int32_t mouseMoved(WindowHandle *window) {
  sendwinmsg(window, WINMSG_MOUSEMOVE, 0, 0, 0);
  return 0;
}

int32_t wheel(WindowHandle *window, const host::Event &event) {
  if (event.deltaY != 0)
    sendwinmsg(window, event.deltaY > 0 ? WINMSG_WHEELUP : WINMSG_WHEELDOWN, 0, word(event.deltaY), 0);
  if (event.deltaX != 0)
    sendwinmsg(window, event.deltaX > 0 ? WINMSG_WHEELLEFT : WINMSG_WHEELRIGHT, 0, word(event.deltaX), 0);
  return 1;
}

// ------------------------------------------------------------ scroll bars

// A value the user gave the bar; changes the framework made itself, while
// the window was busy or being shown, are not news.
int32_t scrollValue(WindowHandle *window, const host::Event &event) {
  if (window->state & (WINSTATE_BUSY | WINSTATE_SHOWING)) return 0;
  const bool horizontal = event.view == window->hscroll;
  int32_t &stored = horizontal ? window->hvalue : window->vvalue;
  if (event.value == stored) return 0;
  stored = event.value;
  sendwinmsg(window, horizontal ? WINMSG_HSCROLL : WINMSG_VSCROLL, 0, word(event.value), 0);
  return 0;
}

// The arrows report the bar's value; the host moves the bar for the page areas.
int32_t scrollArrow(WindowHandle *window, const host::Event &event) {
  if (inmodal(window->app)) return 0;
  const bool horizontal = event.view == window->hscroll;
  const bool back = event.part < 0;
  const uint16_t type =
      horizontal ? (back ? WINMSG_SCROLLLEFT : WINMSG_SCROLLRIGHT) : (back ? WINMSG_SCROLLUP : WINMSG_SCROLLDOWN);
  sendwinmsg(window, type, 0, word(event.value), 0);
  return 1;
}

bool isScrollBarOf(const WindowHandle *window, const host::View *view) {
  return view && (view == window->hscroll || view == window->vscroll);
}

// ------------------------------------------------------------ window events

// The plain-key menu equivalents of document windows go on and off with the
// flag, once per change.
void documentMenus(AppRecord &app, bool on) {
  app.documentmenus = on ? 1 : 0;
  enabledocwindow(&app, on ? 1 : 0);
}

// The application comes to the front when one of its windows does while
// none was active: the watched files are looked at then.
int32_t activated(WindowHandle *window) {
  AppRecord &app = *window->app;
  const bool wasInBackground = app.activewindow == nullptr;
  win::MakeActiveAndFocus(window);
  if (window->kind == WINKIND_DOCUMENT && !app.documentmenus) documentMenus(app, true);
  if (wasInBackground) TV_CheckFileNotify(&app);
  return 1;
}

// Only the window that was active gives up the application's active and
// focus windows: the host may report another window's activation first.
int32_t deactivated(WindowHandle *window) {
  AppRecord &app = *window->app;
  if (window->mousebuttons && (window->flags & WINFLAG_DRAGGING)) sendwinmsg(window, WINMSG_DRAGABORT, 0, 0, 0);
  const bool wasActive = app.activewindow == window;
  const bool hadFocus = app.focuswindow == window;
  if (wasActive) app.activewindow = nullptr;
  if (hadFocus) app.focuswindow = nullptr;
  if (wasActive && window->kind == WINKIND_DOCUMENT && app.documentmenus) documentMenus(app, false);
  if (wasActive) sendwinmsg(window, WINMSG_INACTIVE, 0, 0, 0);
  if (hadFocus) sendwinmsg(window, WINMSG_FOCUSOUT, 0, 0, 0);
  return 1;
}

int32_t boundsChanged(WindowHandle *window, const host::Event &event) {
  const host::Bounds &frame = event.bounds;
  const int32_t width = frame.right - frame.left + 1;
  const int32_t height = frame.bottom - frame.top + 1;
  window->left = frame.left;
  window->top = frame.top;
  if (width == window->lastwidth && height == window->lastheight) return 0;
  window->lastwidth = window->width = width;
  window->lastheight = window->height = height;
  reposition_window_decorations(window);
  if (!(window->state & (WINSTATE_BUSY | WINSTATE_CLOSED))) sendwinmsg(window, WINMSG_SIZE, 0, 0, 0);
  return 0;
}

int32_t closeBox(WindowHandle *window) {
  if (!window->callback) return 0;
  if (const uint16_t control = controls::CancelControl(window))
    sendwinmsg(window, WINMSG_CONTROL, control, 0, 0);
  else
    sendwinmsg(window, WINMSG_CLOSE, 0, 0, 0);
  return 0;
}

int32_t windowEvent(AppRecord &app, WindowHandle *window, const host::Event &event) {
  switch (event.kind) {
    case host::EventKind::ContextMenuKey: sendwinmsg(window, WINMSG_BUTTON2DOWN, 0, 1, 0); return 1;
    case host::EventKind::MouseMove: return mouseMoved(window);
    case host::EventKind::Wheel: return wheel(window, event);
    case host::EventKind::WindowActivated: return activated(window);
    case host::EventKind::WindowDeactivated: return deactivated(window);
    case host::EventKind::WindowBounds: return boundsChanged(window, event);
    case host::EventKind::WindowClose: return closeBox(window);
    case host::EventKind::KeyDown: return keyDown(window, event);
    case host::EventKind::KeyUp: return keyUp(window, event);
    case host::EventKind::Qualifiers: takeQualifiers(app, event.qualifiers, window); return 0;
    case host::EventKind::ScrollValue: return isScrollBarOf(window, event.view) ? scrollValue(window, event) : 0;
    case host::EventKind::ScrollArrow: return isScrollBarOf(window, event.view) ? scrollArrow(window, event) : 0;
    default: return 0;
  }
}

// ------------------------------------------------------------ host events

// The events of one of the application's windows. A callback may release
// the window meanwhile: it is kept until its messages are sent.
int32_t ofWindow(AppRecord &app, const host::Event &event) {
  const bool pointer = event.kind == host::EventKind::MouseMove || event.kind == host::EventKind::Wheel;
  WindowHandle *window = pointer ? pointerWindow(app, event) : win::WindowOfHost(event.window);
  if (!window) return 0;  // another program's window, or the parking window
  ref_window(window);
  const int32_t answer = windowEvent(app, window, event);
  TV_FreeWindow(window);
  return answer;
}

// The toolkit's views take their own events (draw cycles, presses and the
// tracking of a held button, their focus) before the rest is turned into
// messages here.
int32_t dispatch(AppRecord &app, host::Event &event) {
  int32_t answer = 0;
  if (win::HandleViewEvent(event, answer)) return answer;
  if (controls::HandleControlEvent(event, answer)) return answer;
  switch (event.kind) {
    case host::EventKind::ScreenChanged: event::measureHostDisplays(app); return 0;
    case host::EventKind::Timer:
      if (event.timer == app.looptimer) tick(app);
      return 1;
    case host::EventKind::OpenDocuments: openDocuments(&app, event, APPMSG_OPENFILE); return 1;
    case host::EventKind::PrintDocuments: openDocuments(&app, event, APPMSG_PRINTFILE); return 1;
    case host::EventKind::Quit: quit(&app, event); return 1;
    case host::EventKind::DoScript: doScript(&app, event); return 1;
    case host::EventKind::Command:
      takeQualifiers(app, event.qualifiers, static_cast<WindowHandle *>(app.activewindow));
      return talvenor::app::menuCommand(&app, static_cast<uint32_t>(event.value), event.qualifiers) ? 1 : 0;
    default: return ofWindow(app, event);
  }
}

// A quit flag set where no message was delivered (a script command, say)
// ends the loops all the same once the event is over.
int32_t onHostEvent(host::Event &event, void *data) {
  auto &app = *static_cast<apphandle>(data);
  const int32_t answer = dispatch(app, event);
  endOnQuit(app);
  return answer;
}

// ------------------------------------------------------------ start-up

// Pixels / (millimetres / 25.4), truncated; 0 (unusable: units are divided
// by it) when there are no pixels.
uint16_t resolution(int32_t pixels, int32_t millimetres) {
  if (pixels <= 0 || millimetres <= 0) return 0;
  return static_cast<uint16_t>(std::min<int64_t>(int64_t{pixels} * 254 / (int64_t{millimetres} * 10), 0xFFFF));
}

// The port is named by the PORTNAME argument, else by the record's port name.
const char *portName(apphandle app) {
  if (const char *word = TV_GetAppArgData(app, "PORTNAME", 1)) return word;
  return app->portname[0] ? app->portname : nullptr;
}

// Whether this process listens on the command port.
bool portOpen = false;

// A program run without a display and without a script shows nothing and
// does nothing of itself: rather than sit silent it says so, and what it
// can be given to do. Only someone at a terminal is told: a service or a
// script that starts it and keeps its output asked for nothing.
void tellHeadlessUse(apphandle app) {
  if (host::ActiveBackend() != host::Backend::NoDisplay || !app->outsidecommands) return;
  if (!isatty(STDERR_FILENO)) return;
  const auto *named = reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name));
  const char *name = named && *named ? named : "The program";
  std::string text = std::string(name) + " has no display to show its windows on, and no STARTUP script to run.\n";
  text.append("Give it a script to run: ").append(name).append(" \"STARTUP=<script file> [words]\"\n");
  char path[host::kPortPathSize];
  const char *port = portName(app);
  if (portOpen && port && host::CommandPortPath(port, path, sizeof path))
    text.append("or send it commands: it listens on ").append(path).append("\n");
  text.append("End it with Ctrl-C.\n");
  std::fputs(text.c_str(), stderr);
}

// The paths of the open-file messages start-up queued.
std::vector<const char *> queuedFiles(apphandle app) {
  std::vector<const char *> paths;
  for (void *node = OS_FirstNode(app->postedmessages); node; node = OS_NextNode(node)) {
    const auto *message = static_cast<PostedMessage *>(node);
    if (message->kind == POSTED_APPMSG && message->type == APPMSG_OPENFILE)
      paths.push_back(reinterpret_cast<const char *>(message->value));
  }
  return paths;
}

// Another instance listens on the port: it opens this start-up's files,
// when there are any; true when it took them.
bool handOver(apphandle app, const char *port) {
  const std::vector<const char *> files = queuedFiles(app);
  if (files.empty()) return false;
  std::vector<char> payload(host::kMaxRequestPayload);
  const uint32_t length =
      host::BuildPathsPayload(files.data(), static_cast<int32_t>(files.size()), payload.data(), payload.size());
  if (length == 0) return false;
  const int32_t status = host::SendCommandRequest(port, host::RequestKind::Open, payload.data(), length, nullptr, 0);
  if (status == host::kStatusUnavailable) return false;
  TV_dprintf(app, "the files went to the instance on port %s\n", port);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu and tool-bar commands.

MenuItem *find_menuitem(apphandle app, uint16_t id) {
  auto *bar = app ? static_cast<MenuBar *>(app->menubar) : nullptr;
  if (!bar) return nullptr;
  for (auto *title = static_cast<MenuItem *>(OS_FirstNode(bar->titles)); title;
       title = static_cast<MenuItem *>(OS_NextNode(title)))
    for (auto *item = static_cast<MenuItem *>(title->children ? OS_FirstNode(title->children) : nullptr); item;
         item = static_cast<MenuItem *>(OS_NextNode(item))) {
      const bool parent = item->children && !OS_IsListEmpty(item->children);
      for (auto *entry = parent ? static_cast<MenuItem *>(OS_FirstNode(item->children)) : item; entry;
           entry = parent ? static_cast<MenuItem *>(OS_NextNode(entry)) : nullptr)
        if (entry->id == id && !(entry->flags & MENUFLAG_DISABLED)) return entry;
    }
  return nullptr;
}

namespace {

constexpr uint32_t kAboutCommand = 0x61626F75;  // 'abou'
constexpr uint32_t kPrefsCommand = 0x70726566;  // 'pref'
constexpr uint32_t kFontPicksEnd = MENU_FIRSTFONT + MENU_MAXFONTS;

// The id the application hears for a host command; 0 passes it on.
uint16_t commandId(AppRecord &app, uint32_t command) {
  if (command == kAboutCommand) return app.menucommands[0];
  if (command == kPrefsCommand) return app.prefscommand;
  if ((command & 0xFF000000u) != MENU_COMMAND) return 0;
  const uint32_t id = command - MENU_COMMAND;
  const MenuItem *item = id <= 0xFFFF ? find_menuitem(&app, static_cast<uint16_t>(id)) : nullptr;
  if (!item || (item->flags & MENUFLAG_CHANGING)) return 0;
  if (id < MENU_FIRSTFONT || id >= kFontPicksEnd) return item->id;
  app.pickedfontitem = static_cast<int32_t>(id);
  return app.fontsubmenuitem;
}

}  // namespace

bool talvenor::app::menuCommand(apphandle app, uint32_t command, uint16_t qualifiers) {
  if (!app) return false;
  if ((command & 0xFF000000u) == TOOLBAR_COMMAND) {
    WinMsg message{};
    message.type = WINMSG_CONTROL;
    message.id = static_cast<uint16_t>(command & 0xFFFF);
    message.qualifiers = qualifiers;
    sendappmsg(app, APPMSG_TOOLBAR, reinterpret_cast<uintptr_t>(&message));
    return true;
  }
  const uint16_t id = commandId(*app, command);
  if (!id) return false;
  sendappmsg(app, APPMSG_MENU, static_cast<uintptr_t>(id) << 16 | qualifiers);
  return true;
}

// ---------------------------------------------------------------------------
// Application messages and the queue.

int32_t sendappmsg(apphandle app, uint16_t type, uintptr_t value) {
  if (!app || !app->callback || (waiting(*app) && !reachesWaiting(type))) return 0;
  app->appmsg = {app, app->msguserdata, value, type};
  app->callback(&app->appmsg);
  return endOnQuit(*app) ? 1 : 0;
}

void postappmsg(apphandle app, uint16_t type, uintptr_t value) {
  if (!app || !app->postedmessages) return;
  if (PostedMessage *node = newAppMessage(type, value)) OS_AddNodeTail(app->postedmessages, node);
}

int32_t sendpostedmsg(apphandle app) {
  if (!app || !(app->flags & APPFLAG_LOOPRUNNING)) return 0;
  bool parked = false;
  int32_t result = 0;
  while (result == 0) {
    auto *node = static_cast<PostedMessage *>(OS_RemoveNodeHead(app->postedmessages));
    if (!node) break;
    result = deliverPosted(*app, node, parked);
  }
  if (parked) unpark(*app);
  return result;
}

void clearpostedmsg(apphandle app) {
  if (!app) return;
  for (List *list : {app->postedmessages, app->parkedmessages})
    while (auto *node = static_cast<PostedMessage *>(OS_RemoveNodeHead(list))) freepostedmsg(node);
}

// The node must be out of its list.
void freepostedmsg(PostedMessage *node) { OS_DestroyNode(node); }

// ---------------------------------------------------------------------------
// Window messages.

int16_t APP_SendWinMsg(WindowHandle *window, void *, uint16_t type, uint16_t id, uintptr_t data) {
  return static_cast<int16_t>(sendwinmsg(window, type, id, data, 0));
}

int16_t APP_SendWinMsgExt(WindowHandle *window, void *, uint16_t type, uint16_t id, uintptr_t data, uint16_t value) {
  return static_cast<int16_t>(sendwinmsg(window, type, id, data, value));
}

void APP_PostWinMsg(WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data) {
  postwinmsg(window, type, id, data, 0);
}

// A busy window is in its own callback: what it posts to itself is not
// queued. One waiting refresh redraws all there is.
void postwinmsg(WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data, uint16_t value) {
  if (!window || !window->app || (window->state & WINSTATE_BUSY)) return;
  List *queue = window->app->postedmessages;
  if (!queue || (type == WINMSG_REFRESH && refreshWaits(queue, window))) return;
  auto *node = static_cast<PostedMessage *>(OS_CreateNodeA(sizeof(PostedMessage), nullptr));
  if (!node) return;
  *node = {POSTED_WINMSG, type, id, value, window, data, 0};
  OS_AddNodeTail(queue, node);
}

void cancelwinmsg(WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data) {
  if (!window || !window->app) return;
  dropMessages(
      window->app->postedmessages,
      [=](const PostedMessage &message) {
        return message.kind == POSTED_WINMSG && message.window == window && message.type == type && message.id == id &&
               message.data == data;
      },
      true);
}

void clearpostedwinmsg(WindowHandle *window) {
  if (!window || !window->app) return;
  dropMessages(window->app->postedmessages, [window](const PostedMessage &message) {
    return message.kind == POSTED_WINMSG && message.window == window;
  });
}

// ---------------------------------------------------------------------------
// The loop.

int32_t TV_AppEventHandler(apphandle app) {
  if (!app) return 0;
  app->flags |= APPFLAG_LOOPRUNNING;
  if (app->flags & APPFLAG_LATESTARTUP) {
    app->flags &= ~APPFLAG_LATESTARTUP;
    if (talvenor::app::runStartupScript(app)) endScriptedRun(app);
  }
  if (!TV_FindAppArg(app, "STARTUP")) tellHeadlessUse(app);
  if (sendpostedmsg(app) == 1) return 1;
  if (!quitting(*app)) runLevel(nullptr);
  return 1;
}

int32_t TV_WinEventHandler(WindowHandle *window) {
  if (!window || !window->app) return 0;
  apphandle app = window->app;
  app->flags |= APPFLAG_LOOPRUNNING;
  if (sendpostedmsg(app) == 1) return 1;
  window->inmodalloop = 1;
  // Without a display and without a test driving the program nobody could
  // ever end the level: it ends at once.
  if (!quitting(*app) && host::Attended()) runLevel(window);
  if (quitting(*app)) endAllLevels();  // however the inner loop ended, quitting ends the outer ones too
  return 1;
}

// ---------------------------------------------------------------------------
// Timer requests.

TimerRequest *TV_StartNewTimerRequest(apphandle app, uint32_t date, uint32_t time, uint32_t flags, uint32_t userdata) {
  if (!app || !app->timerrequests) return nullptr;
  auto *request =
      static_cast<TimerRequest *>(OS_CreateNode(sizeof(TimerRequest), NODEATTR_UserData, uintptr_t{userdata}, TAG_END));
  if (!request) return nullptr;
  request->app = app;
  request->flags = flags;
  request->userdata = userdata;
  if (flags & TIMERREQ_RELATIVE) {
    request->interval = relativeInterval(date, time);
    request->due = clampSeconds(int64_t{absoluteNow()} + request->interval);
  } else {
    request->due = absoluteTime(date, time);
  }
  OS_AddNodeTail(app->timerrequests, request);
  return request;
}

int32_t TV_EndTimerRequest(TimerRequest *timer) {
  if (!timer) return 0;
  OS_RemoveNode(timer);
  OS_DestroyNode(timer);
  return 1;
}

// ---------------------------------------------------------------------------
// What window delivery, start-up, clean-up and the file watches call.

void event::endModalLoop(const WindowHandle *window) {
  std::vector<LoopLevel> &all = levels();
  for (size_t index = all.size(); index-- > 0;) {
    if (all[index].window != window) continue;
    endLevel(index);
    return;
  }
}

bool event::endLoopsOnQuit(apphandle app) { return app && endOnQuit(*app); }

void event::installLoopTimer(apphandle app) {
  if (host::ActiveBackend() == host::Backend::None) return;
  host::SetEventHandler(onHostEvent, app);
  app->looptimer = host::StartTimer(EVENTLOOP_TICK, true, app);
}

void event::removeLoopTimer(apphandle app) {
  host::StopTimer(static_cast<host::Timer *>(app->looptimer));
  app->looptimer = nullptr;
  host::SetEventHandler(nullptr, nullptr);
}

bool event::installOutsideCommandHandlers(apphandle app) {
  if (!app->outsidecommands || host::ActiveBackend() == host::Backend::None) return true;
  host::CatchQuitSignals(true);
  const char *port = portName(app);
  if (!port) return true;
  portOpen = host::OpenCommandPort(port);
  if (portOpen) return true;
  if (handOver(app, port)) return false;
  TV_dprintf(app, "the command port %s cannot be opened; outside commands go unheard\n", port);
  return true;
}

void event::removeOutsideCommandHandlers(apphandle) {
  host::CloseCommandPort();
  portOpen = false;
  host::CatchQuitSignals(false);
}

// The main display gives the screen size and, from its physical size, the
// resolution; the extent covers every display (the first ten).
void event::measureHostDisplays(AppRecord &app) {
  constexpr int32_t kMaxDisplays = 10;
  host::ScreenInfo main;
  if (!host::GetScreen(0, main)) return;
  const host::Size size{main.bounds.right - main.bounds.left + 1, main.bounds.bottom - main.bounds.top + 1};
  if (size.width > 0 && size.height > 0) {
    app.screenwidth = app.desktopright = static_cast<uint32_t>(size.width);
    app.screenheight = app.desktopbottom = static_cast<uint32_t>(size.height);
  }
  const int32_t count = std::min(host::ScreenCount(), kMaxDisplays);
  for (int32_t index = 0; index < count; ++index) {
    host::ScreenInfo screen;
    if (!host::GetScreen(index, screen) || screen.bounds.right < screen.bounds.left ||
        screen.bounds.bottom < screen.bounds.top)
      continue;
    app.desktopright =
        std::max<uint32_t>(app.desktopright, static_cast<uint32_t>(std::max(0, screen.bounds.right + 1)));
    app.desktopbottom =
        std::max<uint32_t>(app.desktopbottom, static_cast<uint32_t>(std::max(0, screen.bounds.bottom + 1)));
  }
  if (app.osversion >= 1003 && main.widthMm > 0 && main.heightMm > 0) {
    if (const uint16_t x = resolution(size.width, main.widthMm)) app.resolutionx = x;
    if (const uint16_t y = resolution(size.height, main.heightMm)) app.resolutiony = y;
  }
}

void event::endTimerRequests(apphandle app) {
  while (auto *request = static_cast<TimerRequest *>(OS_FirstNode(app->timerrequests))) TV_EndTimerRequest(request);
}

// A module's record may have queued it, or the application above it.
void event::cancelappmsg(apphandle app, uint16_t type, uintptr_t value) {
  auto matches = [type, value](const PostedMessage &message) {
    return message.kind == POSTED_APPMSG && message.type == type && message.value == value;
  };
  for (apphandle record = app; record; record = record->parent) {
    dropMessages(record->postedmessages, matches);
    dropMessages(record->parkedmessages, matches);
  }
}
