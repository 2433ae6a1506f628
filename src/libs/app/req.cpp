// Requesters: every dialog of the system is a window whose content is a
// control tree built from a REQUESTER description of a resource file. Callers
// build one by id, set the attributes of its controls, run it modally with a
// window callback (or open it and let it report), read the attributes back
// and free it. A sub-requester is never shown itself: it lends its controls
// to a pane of another requester. Built on them: the standard requesters
// (alerts, the file and folder dialogs, progress requesters and the
// screen-resolution requester), and what the framework's own areas ask of
// the user through them.
#include <stdarg.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"
#include "ctrl_internal.h"
#include "host.h"
#include "mod_internal.h"
#include "tagargs.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;

namespace {

TV_TestAlertFunc testAlert = nullptr;
void *testAlertData = nullptr;

// The spacing style of the requester flags: TIGHTEST wins over TIGHT.
uint16_t spacingStyle(uint16_t flags) {
  if (flags & RSRCREQ_TIGHTEST) return 3;
  return flags & RSRCREQ_TIGHT ? 1 : 0;
}

uint16_t windowKind(uint16_t flags, bool subrequester) {
  if (subrequester) return WINKIND_SUBREQUESTER;
  return flags & RSRCREQ_PALETTE ? WINKIND_PALETTE : WINKIND_REQUESTER;
}

const WindowPosition *rememberedPosition(apphandle app, const RsrcRequester *description) {
  for (void *node = TV_FirstNode(app->windowpositions); node; node = TV_NextNode(node))
    if (static_cast<const WindowPosition *>(node)->requester == description)
      return static_cast<const WindowPosition *>(node);
  return nullptr;
}

uintptr_t word(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }
uintptr_t word(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// The creation tags: where the window was when a requester of this
// description last closed, then the window's look from the flags, its help
// text and its id.
std::vector<TagItem> creationTags(apphandle app, RsrcHandle *resources, const RsrcRequester &description) {
  std::vector<TagItem> tags;
  if (const WindowPosition *position = rememberedPosition(app, &description)) {
    tags.push_back({WINATTR_Left, word(position->left)});
    tags.push_back({WINATTR_Top, word(position->top)});
    tags.push_back({WINATTR_Width, word(position->width)});
    tags.push_back({WINATTR_Height, word(position->height)});
  }
  const uint16_t flags = description.flags;
  tags.push_back({WINATTR_CloseBox, (flags & RSRCREQ_CLOSE) != 0});
  tags.push_back({WINATTR_SizeBox, (flags & RSRCREQ_SIZE) != 0});
  tags.push_back({WINATTR_ShowModified, (flags & RSRCREQ_MODIFIED) != 0});
  tags.push_back({WINATTR_Center, (flags & RSRCREQ_CENTER) != 0});
  tags.push_back({WINATTR_SideTitle, (flags & RSRCREQ_MINIDRAGBAR) != 0});
  tags.push_back({WINATTR_Flag1000, (flags & (RSRCREQ_NOTITLE | RSRCREQ_PALETTESTYLE)) != 0});
  if (description.hint)
    tags.push_back({WINATTR_HelpRef, word(TV_GetStringRH(app, resources, RSRC_TABLE_AUTO, description.hint))});
  tags.push_back({WINATTR_RequesterId, description.id});
  tags.push_back({TAG_END, 0});
  return tags;
}

CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) { return controls::findInWindow(requester, id); }

}  // namespace

// ---------------------------------------------------------------------------
// Building and freeing.

WindowHandle *createreq(apphandle app, RsrcHandle *resources, uint16_t id, int32_t subrequester) {
  if (!app) return nullptr;
  const auto *description = static_cast<const RsrcRequester *>(RSRC_GetRsrc(resources, RSRC_KIND_REQUESTER, id));
  if (!description) return nullptr;
  const uint16_t style = spacingStyle(description->flags);
  const int32_t sizelevel = description->flags & RSRCREQ_SMALL ? -1 : 0;
  const std::vector<TagItem> tags = creationTags(app, resources, *description);
  WindowHandle *window = createwhA(app, resources, windowKind(description->flags, subrequester != 0), tags.data());
  if (!window) return nullptr;
  window->spacingtable = style;
  CtrlHandle *root =
      createcontrols(app, window, resources, description->root, style, controls::builtinSpacing(style), sizelevel);
  if (!root) {
    TV_FreeWindow(window);
    return nullptr;
  }
  // W# and H# are the least inner size; a negative one asks for none.
  window->requesterdesc = description;
  window->requesterx = std::max<int32_t>(0, static_cast<int16_t>(description->width));
  window->requestery = std::max<int32_t>(0, static_cast<int16_t>(description->height));
  TV_SetWindowAttr(window, WINATTR_ControlTree, root, TAG_END);
  if (!(description->flags & RSRCREQ_NOTITLE) && description->title)
    TV_SetWindowAttr(window, WINATTR_Title, TV_GetStringRH(app, resources, RSRC_TABLE_AUTO, description->title),
                     TAG_END);
  return window;
}

WindowHandle *TV_CreateRequester(apphandle app, uint16_t id) {
  return app ? createreq(app, static_cast<RsrcHandle *>(app->rsrc), id, 0) : nullptr;
}

WindowHandle *TV_CreateRequesterRH(apphandle app, RsrcHandle *resources, uint16_t id) {
  return createreq(app, resources, id, 0);
}

WindowHandle *TV_CreateSubRequester(apphandle app, uint16_t id) {
  return app ? createreq(app, static_cast<RsrcHandle *>(app->rsrc), id, 1) : nullptr;
}

WindowHandle *TV_CreateSubRequesterRH(apphandle app, RsrcHandle *resources, uint16_t id) {
  return createreq(app, resources, id, 1);
}

void TV_FreeRequester(WindowHandle *requester) { TV_FreeWindow(requester); }
void TV_FreeSubRequester(WindowHandle *requester) { TV_FreeWindow(requester); }

// ---------------------------------------------------------------------------
// Running.

// The requester is held while it runs: a callback that frees it ends the
// loop, and the answer is then NULL.
WinMsg *TV_DoRequester(WindowHandle *requester, TV_WinFunc callback, uintptr_t userdata) {
  if (!requester || !requester->app) return nullptr;
  apphandle app = requester->app;
  auto *record = static_cast<ModalRecord *>(TV_CreateNodeA(app, sizeof(ModalRecord), nullptr));
  if (!record) return nullptr;
  *record = {0, requester->hostwindow, requester, requester->sheetparent};
  ref_window(requester);
  startmodal(app, record);
  const uint16_t pointer = TV_SetAppPointer(app, POINTER_ARROW);
  const TV_WinFunc oldCallback = requester->callback;
  const uintptr_t oldUserData = requester->userdata;
  const uintptr_t wasOpen = TV_GetWindowAttr(requester, WINATTR_Open);
  TV_SetWindowAttr(requester, WINATTR_Callback, callback, WINATTR_UserData, userdata, WINATTR_Open, 1, TAG_END);
  requester->state |= WINSTATE_DOREQUESTER;
  TV_WinEventHandler(requester);
  requester->state &= ~WINSTATE_DOREQUESTER;
  // What ended the loop is the answer, whatever restoring the requester sends.
  const bool kept = requester->references > 1;
  const WinMsg ending = requester->message;
  if (kept) {
    TV_SetWindowAttr(requester, WINATTR_Callback, oldCallback, WINATTR_UserData, oldUserData, TAG_END);
    if (!wasOpen) TV_SetWindowAttr(requester, WINATTR_Open, 0, TAG_END);
    requester->message = ending;
  }
  TV_SetAppPointer(app, pointer);
  endmodal(app, record);
  TV_FreeNode(record);
  TV_FreeWindow(requester);
  return kept ? &requester->message : nullptr;
}

int32_t TV_StartRequester(WindowHandle *requester, TV_WinFunc callback, uintptr_t userdata) {
  if (!requester) return 0;
  TV_SetWindowAttr(requester, WINATTR_Callback, callback, WINATTR_UserData, userdata, WINATTR_Open, 1, TAG_END);
  return 1;
}

void TV_EndRequester(WindowHandle *requester) { TV_SetWindowAttr(requester, WINATTR_Open, 0, TAG_END); }

int32_t TV_IsRequesterOpen(WindowHandle *requester) {
  if (!requester || !requester->hostwindow) return 0;
  return host::IsWindowVisible(win::HostWindow(requester)) || (requester->state & WINSTATE_SHOWING) ? 1 : 0;
}

// Each pass waits a millisecond at most; the passes stop when one finds
// nothing to do, or after enough of them that a stream of events cannot keep
// the caller's work from going on.
void TV_DoPendingRequesterEvents(void) {
  constexpr int kMostPasses = 1000;
  for (int pass = 0; pass < kMostPasses && host::Iterate(1); ++pass) {
  }
}

// ---------------------------------------------------------------------------
// Attributes.

uintptr_t TV_GetReqWinAttr(WindowHandle *requester, uint32_t tag) { return TV_GetWindowAttr(requester, tag); }
void TV_SetReqWinAttrA(WindowHandle *requester, const TagItem *tags) { TV_SetWindowAttrA(requester, tags); }

void(TV_SetReqWinAttr)(WindowHandle *requester, ...) {
  COLLECT_TAGS(tags, requester, requester ? requester->app : nullptr, "TV_SetReqWinAttr");
  TV_SetWindowAttrA(requester, tags);
}

uintptr_t TV_GetReqObjAttr(WindowHandle *requester, uint16_t id, uint32_t tag) {
  CtrlHandle *control = controlOf(requester, id);
  return control ? CTRL_GetControlAttr(control, tag) : 0;
}

uintptr_t TV_SetReqObjAttrA(WindowHandle *requester, uint16_t id, const TagItem *tags) {
  CtrlHandle *control = controlOf(requester, id);
  return control ? CTRL_SetControlAttrA(control, tags) : 0;
}

// The id is a full word only so that the variable arguments can follow it.
uintptr_t(TV_SetReqObjAttr)(WindowHandle *requester, uint32_t id, ...) {
  COLLECT_TAGS(tags, id, requester ? requester->app : nullptr, "TV_SetReqObjAttr");
  return id <= UINT16_MAX ? TV_SetReqObjAttrA(requester, static_cast<uint16_t>(id), tags) : 0;
}

int32_t TV_FontRequester(void) { return 0; }

// ---------------------------------------------------------------------------
// Panels of document windows.

void *controls::BuildPanel(WindowHandle *window, uint16_t id) {
  auto *resources = static_cast<RsrcHandle *>(window->resources);
  const auto *description = static_cast<const RsrcRequester *>(RSRC_GetRsrc(resources, RSRC_KIND_REQUESTER, id));
  if (!description) return nullptr;
  const uint16_t style = window->spacingtable;
  CtrlHandle *root = createcontrols(window->app, window, resources, description->root, style, builtinSpacing(style),
                                    description->flags & RSRCREQ_SMALL ? -1 : 0);
  if (root) CTRL_CalculateMinSize(root);
  return root;
}

// ------------------------------------------------------------------ alerts

namespace talvenor::app {

std::vector<AlertLabel> alertLabels(std::string_view buttons) {
  const size_t n = buttons.size();
  // First pass: which items are the default and the cancel button.
  size_t items = 0;
  int64_t defaultItem = -1, cancelItem = -1;
  bool itemStart = true, quotedItem = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = buttons[i];
    if (itemStart) {
      quotedItem = c == '"';
      if (c == '^') defaultItem = static_cast<int64_t>(items);
      if (c == '~') cancelItem = static_cast<int64_t>(items);
      itemStart = false;
    }
    if (c == '\\') {
      ++i;
    } else if (c == '|' || (c == ',' && quotedItem)) {
      ++items;
      itemStart = true;
    }
  }
  if (defaultItem < 0) defaultItem = 0;
  if (cancelItem < 0) cancelItem = static_cast<int64_t>(items);

  // Second pass: the labels. Once an item began with a quote, every later
  // item is read in quote mode too.
  auto marker = [](char c) { return c == '^' || c == '_' || c == '~'; };
  std::vector<AlertLabel> labels;
  bool quoteMode = false;
  int32_t nextAnswer = 2;
  for (size_t i = 0;; ++i) {
    if (i < n && buttons[i] == '"') quoteMode = true;
    while (i < n && marker(buttons[i])) ++i;
    AlertLabel label;
    for (; i < n; ++i) {
      const char c = buttons[i];
      if (c == '\\' && i + 1 < n) {
        label.text += buttons[++i];
        continue;
      }
      if (c == '|' || (quoteMode && c == ',')) break;
      if (quoteMode && c == '"') {
        while (i + 1 < n && marker(buttons[i + 1])) ++i;
        continue;
      }
      label.text += c;
    }
    const auto index = static_cast<int64_t>(labels.size());
    label.answer = index == defaultItem ? 1 : index == cancelItem ? 0 : nextAnswer++;
    labels.push_back(std::move(label));
    if (i >= n) break;
  }
  return labels;
}

}  // namespace talvenor::app

namespace {

// Alert texts end after the last whole character that fits this many bytes.
constexpr size_t kAlertTextBytes = 255;

// The message from an array of argument words: each conversion is handed to
// the framework's formatter with the words it takes, so both forms of the
// alert format alike.
std::string formatWords(const char *format, const uintptr_t *args) {
  std::string text;
  size_t next = 0;
  auto take = [&]() -> uintptr_t { return args ? args[next++] : 0; };
  char piece[1024];
  for (const char *f = format ? format : ""; *f;) {
    if (*f != '%') {
      text += *f++;
      continue;
    }
    std::string conversion = "%";
    for (++f; *f && (TV_isdigit(*f) || *f == '.' || *f == 'h' || *f == '#' || *f == '*'); ++f) {
      if (*f == '#' || *f == '*')
        conversion += std::to_string(static_cast<int32_t>(take()));
      else
        conversion += *f;
    }
    const char kind = *f;
    if (!kind) break;
    ++f;
    conversion += kind;
    switch (kind) {
      case 's': TV_sprintf(piece, sizeof piece, conversion.c_str(), reinterpret_cast<const char *>(take())); break;
      case 'f': {
        const uintptr_t bits = take();
        double value = 0;
        if constexpr (sizeof bits == sizeof value) std::memcpy(&value, &bits, sizeof value);
        TV_sprintf(piece, sizeof piece, conversion.c_str(), value);
        break;
      }
      case 'v': TV_sprintf(piece, sizeof piece, conversion.c_str(), static_cast<int64_t>(take())); break;
      case 'y':
      case 'Y': {
        const auto count = static_cast<int32_t>(take());
        TV_sprintf(piece, sizeof piece, conversion.c_str(), count, reinterpret_cast<const void *>(take()));
        break;
      }
      case 'd':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'c': TV_sprintf(piece, sizeof piece, conversion.c_str(), static_cast<int32_t>(take())); break;
      default: TV_sprintf(piece, sizeof piece, conversion.c_str()); break;
    }
    text += piece;
    if (text.size() > kAlertTextBytes + 4) break;
  }
  text.resize(talvenor::app::wholeCharacters(text, kAlertTextBytes));
  return text;
}

const talvenor::app::AlertLabel *labelAnswering(std::span<const talvenor::app::AlertLabel> labels, bool other,
                                                int32_t answer) {
  for (const auto &label : labels)
    if (other ? label.answer >= 2 : label.answer == answer) return &label;
  return nullptr;
}

int32_t runHostAlert(WindowHandle *window, std::string_view headline, std::string_view explanation,
                     std::span<const talvenor::app::AlertLabel> labels) {
  host::AlertRequest request;
  request.headline = headline;
  request.explanation = explanation;
  if (const auto *label = labelAnswering(labels, false, 1)) request.defaultLabel = label->text;
  if (const auto *label = labelAnswering(labels, false, 0)) request.cancelLabel = label->text;
  if (const auto *label = labelAnswering(labels, true, 0)) request.otherLabel = label->text;
  switch (host::RunAlert(win::HostWindow(window), request)) {
    case host::AlertAnswer::Default: return 1;
    case host::AlertAnswer::Other: return 2;
    case host::AlertAnswer::Cancel: break;
  }
  return 0;
}

// An alert of more than three buttons is a requester of the framework's own;
// until it is built, such an alert is answered as if cancelled.
// STAND-IN: standard requesters
int32_t runAlertRequester(apphandle, WindowHandle *, int32_t, std::string_view, std::string_view,
                          std::span<const talvenor::app::AlertLabel>) {
  return 0;
}

}  // namespace

void TV_TestSetAlertAnswer(TV_TestAlertFunc answer, void *data) {
  testAlert = answer;
  testAlertData = data;
}

int32_t TV_AlertRequesterA(apphandle app, WindowHandle *window, int32_t type, const char *format, const char *buttons,
                           const uintptr_t *args) {
  const std::string message = formatWords(format, args);
  if (testAlert) return testAlert(type, message.c_str(), buttons, testAlertData);
  const size_t bar = message.find('|');
  const std::string_view text(message);
  const std::string_view headline = text.substr(0, bar);
  const std::string_view explanation = bar == std::string::npos ? std::string_view() : text.substr(bar + 1);
  const std::vector<talvenor::app::AlertLabel> labels = talvenor::app::alertLabels(buttons ? buttons : "");
  if (labels.size() <= 3) return runHostAlert(window, headline, explanation, labels);
  return runAlertRequester(app, window, type, headline, explanation, labels);
}

uint16_t(TV_AlertRequester)(apphandle app, WindowHandle *window, int32_t type, const char *format, const char *buttons,
                            ...) {
  // The arguments are formatted here, where they are still a va_list, and
  // the alert gets the text as its one argument.
  char message[kAlertTextBytes * 4 + 1];
  va_list args;
  va_start(args, buttons);
  TV_vsprintf(message, sizeof message, format, args);
  va_end(args);
  const uintptr_t words[] = {reinterpret_cast<uintptr_t>(message)};
  return static_cast<uint16_t>(TV_AlertRequesterA(app, window, type, "%s", buttons, words));
}

// ------------------------------------------------------------ file dialogs

namespace talvenor::app {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && TV_strnicmp(a.data(), b.data(), static_cast<int32_t>(a.size())) == 0;
}

}  // namespace

std::string saveName(std::string_view start, std::string_view extension, std::string_view untitled, bool &added) {
  added = false;
  if (extension.size() > 4) extension = {};
  if (start.empty()) {
    if (extension.empty()) return {};
    added = true;
    return std::string(untitled) + "." + std::string(extension);
  }
  if (extension.empty()) return std::string(start);
  // The last dot that starts a short ending other than the extension: an
  // ending of the extension's length is taken for another extension and
  // replaced; the extension itself, in any case, is passed over.
  for (size_t dot = start.size() - 1; dot > 0; --dot) {
    const size_t tail = start.size() - dot - 1;
    if (start[dot] != '.' || tail < 1 || tail > 4) continue;
    if (sameIgnoringCase(start.substr(dot + 1), extension)) continue;
    if (tail == extension.size()) return std::string(start.substr(0, dot + 1)) + std::string(extension);
    break;
  }
  if (start.size() > extension.size() && sameIgnoringCase(start.substr(start.size() - extension.size()), extension))
    return std::string(start);
  added = true;
  return std::string(start) + "." + std::string(extension);
}

}  // namespace talvenor::app

// ------------------------------------------------------ progress requesters

// No progress requester is shown yet: callers get none and go on without.
// STAND-IN: standard requesters
void *TV_CreateProgressRequesterA(apphandle, const TagItem *) { return nullptr; }

// STAND-IN: standard requesters
void TV_SetProgressRequesterAttrA(void *, const TagItem *) {}

// STAND-IN: standard requesters
uintptr_t TV_GetProgressRequesterAttr(void *, uint32_t) { return 0; }

// STAND-IN: standard requesters
void TV_DestroyProgressRequester(void *) {}

// ------------------------------------------------------------ debug alerts

namespace talvenor::app {

void showDebugAlert(apphandle app, std::string_view text) {
  const std::string line(text);
  const uintptr_t words[] = {reinterpret_cast<uintptr_t>(line.c_str())};
  TV_AlertRequesterA(app, nullptr, 1, "%s", "Ok", words);
}

}  // namespace talvenor::app

// ------------------------------------------------------------ module calls

namespace talvenor::app::mod {

// STAND-IN: standard requesters
void showAlert(apphandle, const TagItem *, int32_t) {}

// Without a requester the selection is confirmed as it stands.
// STAND-IN: standard requesters
int32_t runChoiceRequester(apphandle, std::span<const Candidate>, size_t selected, const TagItem *) {
  return static_cast<int32_t>(selected);
}

// STAND-IN: standard requesters
void *openProgressRequester(apphandle, int32_t, const char *) { return nullptr; }

// STAND-IN: standard requesters
void closeProgressRequester(void *) {}

// Without a file requester every question is answered as if cancelled.
// STAND-IN: standard requesters
char *fileRequester(apphandle, bool, const TagItem *, const char *) { return nullptr; }

}  // namespace talvenor::app::mod
