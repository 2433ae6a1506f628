/*
 * Opens a small window when no visible document window exists and closes it again once one does;
 * update_navigator makes that choice, and a repeated call leaves an open navigator as it is. The
 * window and its NavigatorData are a pair of globals, set together on opening and cleared together
 * on closing. Ticks reaching navigator_event run two countdowns in turn, one up to the first tip
 * and one for idle time. For a tip, navigator_tip chooses the file, navigator_tip_set reads it and
 * fills the window, and navigatorTipText parses the bytes without touching the window.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "windows/windows.h"
// The welcome navigator, shown while no document window is: new, open,
// preferences and quit, and a tip from the help folder every so often.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kNavigator = 3014, kTipText = 10, kVersionText = 11, kTipNumber = 36;
constexpr uint16_t kStringTable = 101, kTipFileName = 141, kTipOf = 230, kWelcome = 249;
// Counted in messages, not in seconds; the open message counts as a tick too.
constexpr uint32_t kHelpTicks = 6000, kWelcomeTicks = 60, kFirstTipTicks = 4;
constexpr const char *kProgramName = "Vellumet5";
constexpr std::string_view kCountKey = "@Count=";
// The read loop stops once it has passed this size, so up to one more buffer than 4,194,304 bytes
// can be held.
constexpr size_t kLargestTipFile = 1 << 22;

// Lives as long as the window, so a reopened navigator starts again with the welcome text and tip
// 0. currenttip counts from zero, while the file and the display count from one.
struct NavigatorData {
  uint32_t tipcountdown = 0;
  uint32_t helpcountdown = kHelpTicks;
  uint32_t currenttip = 0;
  uint32_t started = 0;
};

WindowHandle *navigator = nullptr;
NavigatorData *navigatorData = nullptr;

const char *tableText(uint16_t id) { return TV_GetString(vlmApp, kStringTable, id); }

void showText(uint16_t id, const std::string &text) {
  // The character limit is set along with the string, ten above its byte length, so it grows with
  // long tips.
  TV_SetReqObjAttr(navigator, id, CTRLATTR_NumChars, text.size() + 10, CTRLATTR_String, text.c_str(),
                   CTRLATTR_ScrollPos, 0, TAG_END);
}

// The number right after the first "@Count=", or -1 when there is none.
int64_t countOf(std::string_view file) {
  const size_t at = file.find(kCountKey);
  if (at == std::string_view::npos) return -1;
  size_t digit = at + kCountKey.size();
  // A digit must follow the key directly: "@Count= 5" gives -1, and so does a key at the very end
  // of the file.
  if (digit >= file.size() || file[digit] < '0' || file[digit] > '9') return -1;
  int64_t count = 0;
  // Capping at every digit keeps the product within 64 bits however long the run of digits is.
  for (; digit < file.size() && file[digit] >= '0' && file[digit] <= '9'; ++digit)
    count = std::min<int64_t>(count * 10 + (file[digit] - '0'), INT32_MAX);
  return count;
}

// How many tips the file holds at most: its "@node" lines.
int64_t nodesIn(std::string_view file) {
  int64_t nodes = 0;
  // "@endnode" does not match, since the search wants "node" right after the at sign.
  for (size_t at = file.find("@node"); at != std::string_view::npos; at = file.find("@node", at + 1)) ++nodes;
  return nodes;
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The length of the whole UTF-8 character at `at`, 0 when none starts there.
size_t characterLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
  // upwards would lie beyond U+10FFFF, so none of them can lead a character.
  const size_t length = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                      : 0;
  if (!length || at + length > text.size()) return 0;
  // The mask keeps the lead byte's payload bits. For E2 82 AC the length is 3, the mask 0x0F, and
  // the code grows from 2 to 0x82 to 0x20AC.
  uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Indexed by length: the smallest code that needs that many bytes. A smaller one is an overlong
  // form and is refused, as are surrogates.
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0;
  return length;
}

// The tip's text as whole characters; a byte that starts none shows as '?'.
std::string wholeCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = characterLength(text, at);
    out.append(length ? text.substr(at, length) : std::string_view("?"));
    // A bad byte moves the position by one, so the loop ends and the next good character survives:
    // 41 FF 42 becomes "A?B".
    at += length ? length : 1;
  }
  return out;
}

}  // namespace

// Picks a tip by number and cuts out its text. Step 0 takes a random tip, another step moves from
// current and wraps at both ends. When it returns false, tip has not been written.
bool talvenor::vlm::windows::navigatorTipText(std::string_view file, uint32_t current, int32_t step, uint32_t random,
                                              NavigatorTip &tip) {
  int64_t count = countOf(file);
  // A count beyond the tips present would mostly pick tips that are not
  // there.
  count = std::min(count, nodesIn(file));
  if (count <= 0) return false;
  int64_t index = 0;
  if (step == 0) {
    // Scales 0 to 32767 onto the tips. With 5 tips, 16383 gives index 2, and 32767 gives 5, which
    // the next line brings back to 4.
    index = count * std::min<uint32_t>(random, 32767) / 32767;
    if (index == count) --index;
  } else {
    // The remainder keeps the sign of the sum, hence the correction below: tip 2 of 7 with step
    // -10 gives -8, then -1, then 6.
    index = (static_cast<int64_t>(current) + step) % count;
    if (index < 0) index += count;
  }
  char node[32];
  // Nodes are numbered from one in the file, so index 0 looks for "@node 1".
  std::snprintf(node, sizeof(node), "@node %lld", static_cast<long long>(index + 1));
  size_t at = file.find(node);
  if (at == std::string_view::npos) return false;
  while (at < file.size() && !isLineEnd(file[at])) ++at;
  while (at < file.size() && isLineEnd(file[at])) ++at;
  size_t end = file.size();
  // A mark that is not found yields npos, the largest value, so the minimum ignores it and the
  // text may run to the end of the file.
  for (std::string_view stop : {"@endnode", "@next", "@prev"}) end = std::min(end, file.find(stop, at));
  while (end > at && isLineEnd(file[end - 1])) --end;
  tip.text = wholeCharacters(file.substr(at, end - at));
  tip.index = static_cast<uint32_t>(index);
  tip.count = static_cast<uint32_t>(count);
  return true;
}

// Returns 1 when a tip was picked and 0 when the file or the tip can't be had; on 0 the current
// tip and the window stay as they were, so the caller can try another file.
int32_t navigator_tip_set(void *record, int32_t step, const char *path) {
  auto *data = static_cast<NavigatorData *>(record);
  if (!data || !path) return 0;
  FileHandle *file = TV_OpenFile(vlmApp, path, OSFILE_MODE_READ, TAG_END);
  if (!file) return 0;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    uint32_t got = 0;
    TV_ReadFileV(file, buffer, sizeof(buffer), &got);
    bytes.append(buffer, std::min<uint32_t>(got, sizeof(buffer)));
    // A short read ends the loop. As got starts at 0 each round, a read that delivers nothing ends
    // it too.
    if (got < sizeof(buffer) || bytes.size() > kLargestTipFile) break;
  }
  TV_CloseFile(file);
  NavigatorTip tip;
  if (!navigatorTipText(bytes, data->currenttip, step, TV_RandomNumber(vlmApp, 32768), tip)) return 0;
  data->currenttip = tip.index;
  // The new position is kept even when there is no window to show it in.
  if (!navigator) return 1;
  showText(kTipText, tip.text);
  const char *of = tableText(kTipOf);
  showText(kTipNumber, std::to_string(tip.index + 1) + " " + (of ? of : "") + " " + std::to_string(tip.count));
  return 1;
}

namespace {

std::string tipPath(const std::string &base) {
  const char *pattern = tableText(kTipFileName);
  char name[256];
  std::snprintf(name, sizeof(name), pattern && *pattern ? pattern : "%s", base.c_str());
  char *path = TV_CreatePath(vlmApp, FOLDER_HELP, name);
  std::string made = path ? path : "";
  TV_FreePath(path);
  return made;
}

// Builds a name such as "Vellumet5_en_US" when the locale's code is "en_US". The text is copied
// into base before it is freed.
std::string localeBase() {
  const auto code = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_Locale));
  auto *text = reinterpret_cast<char *>(TV_GetLocaleAttr(vlmApp, code, LOCALEATTR_Code));
  std::string base = std::string(kProgramName) + "_" + (text ? text : "");
  TV_FreeString(text);
  return base;
}

}  // namespace

void navigator_tip(int32_t step) {
  if (!navigatorData) return;
  // Asking for a tip counts as activity and restarts the idle time.
  navigatorData->helpcountdown = kHelpTicks;
  const std::string local = tipPath(localeBase());
  if (navigator_tip_set(navigatorData, step, local.c_str())) return;
  // The path of the file that failed stands in the tip field until a fallback succeeds and
  // replaces it; if both fail, it stays there.
  if (navigator) showText(kTipText, local);
  for (const std::string &base : {std::string(kProgramName) + "_en_US", std::string(kProgramName)})
    if (navigator_tip_set(navigatorData, step, tipPath(base).c_str())) return;
}

// ------------------------------------------------------------ life cycle

void open_navigator(void) {
  // Without a display nobody sees the welcome window, and making it reads
  // its resources and lays out its controls at the first tick of every
  // headless start.
  if (navigator || !paletteWindowsWanted()) return;
  auto *data = new (std::nothrow) NavigatorData;
  if (!data) return;
  navigator = TV_CreateRequester(vlmApp, kNavigator);
  if (!navigator) {
    delete data;
    return;
  }
  // Set before TV_StartRequester, because navigator_event needs the data for its first countdown.
  navigatorData = data;
  // -1 means that no size is remembered, and the requester keeps its own.
  if (gd->navigatorwidth != -1) TV_SetReqWinAttr(navigator, WINATTR_Width, gd->navigatorwidth, TAG_END);
  if (gd->navigatorheight != -1) TV_SetReqWinAttr(navigator, WINATTR_Height, gd->navigatorheight, TAG_END);
  TV_SetReqObjAttr(navigator, kVersionText, CTRLATTR_String, rev_userstring, TAG_END);
  TV_StartRequester(navigator, navigator_event, 0);
}

void close_navigator(void) {
  if (!navigator) return;
  TV_EndRequester(navigator);
  TV_FreeRequester(navigator);
  navigator = nullptr;
  // navigator_event checks this pointer before counting, so it has to be null once the data is
  // gone.
  delete navigatorData;
  navigatorData = nullptr;
}

void update_navigator(int16_t) {
  // One window without the hidden flag is enough to close the navigator; documents whose windows
  // are all hidden count as none.
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
    for (void *view = TV_FirstNode(static_cast<Document *>(node)->windows); view; view = TV_NextNode(view))
      if (!(static_cast<DWindow *>(view)->flags & DWFLAG_HIDDEN)) {
        close_navigator();
        VLM_ActivateCurDWindow(0);
        return;
      }
  open_navigator();
}

WindowHandle *talvenor::vlm::windows::navigatorWindow() { return navigator; }

// ------------------------------------------------------------ events

namespace {

// Run once per open or tick message. The idle time starts to fall after the first tip has come.
void countDown(NavigatorData &data) {
  if (!data.started) {
    const char *welcome = tableText(kWelcome);
    if (welcome && *welcome) {
      showText(kTipText, welcome);
      showText(kTipNumber, "");
      // The same message also takes one off, so the tip replaces the welcome text on the 60th
      // message, or comes on the 4th when there is no welcome text.
      data.tipcountdown = kWelcomeTicks;
    } else {
      data.tipcountdown = kFirstTipTicks;
    }
    data.started = 1;
  }
  if (data.tipcountdown) {
    if (--data.tipcountdown == 0) navigator_tip(0);
    return;
  }
  if (data.helpcountdown) --data.helpcountdown;
  if (data.helpcountdown) return;
  if (TV_FindAppArg(vlmApp, "NOAUTOHELP")) Rhelp();
  data.helpcountdown = kHelpTicks;
}

// Previous (back) or next: control a random tip, shift the other way, option
// ten tips.
int32_t tipStep(uint16_t qualifiers, bool back) {
  if (qualifiers & QUAL_CONTROL) return 0;
  const int32_t direction = (qualifiers & QUAL_SHIFT) ? (back ? 1 : -1) : (back ? -1 : 1);
  // Shift wins over option: with both held, the next button goes back one tip, not ten.
  return (qualifiers & QUAL_OPTION) && !(qualifiers & QUAL_SHIFT) ? direction * 10 : direction;
}

void navigatorControl(const WinMsg &message) {
  // Controls 30 to 35 act as 20 to 25. The tip number field, 36, becomes 26 and falls through to
  // the default.
  const uint16_t id = message.id >= 30 ? static_cast<uint16_t>(message.id - 10) : message.id;
  switch (id) {
    case 20: message.qualifiers &QUAL_SHIFT ? Rnew_document() : Rnew_document_default(); break;
    case 21: Ropen_document(); break;
    case 22:
      Rpreferences();
      // The idle time starts afresh after the preferences; the pointer is tested again as the
      // navigator may be closed by then.
      if (navigatorData) navigatorData->helpcountdown = kHelpTicks;
      break;
    case 23: navigator_tip(tipStep(message.qualifiers, true)); break;
    case 24: navigator_tip(tipStep(message.qualifiers, false)); break;
    case 25: Rquit_vellumet(); break;
    default: break;
  }
}

}  // namespace

int32_t navigator_event(WinMsg *message) {
  if (!message) return 0;
  switch (message->type) {
    case WINMSG_CONTROL: navigatorControl(*message); break;
    case WINMSG_OPEN:
    case WINMSG_TICK:
      if (navigatorData) countDown(*navigatorData);
      if (RefreshFlags) refresh_interface();
      break;
    default: paletteKeyOrMenu(message); break;
  }
  return 0;
}
