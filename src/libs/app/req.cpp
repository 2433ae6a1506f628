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
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"
#include "ctrl_internal.h"
#include "event_internal.h"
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
TV_TestRequesterFunc requesterHook = nullptr;
void *requesterHookData = nullptr;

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

// Nobody can answer a requester of a program without a display that no
// test drives: it answers at once as its cancel button would (its close
// box when it shows none), and its loop does not wait.
namespace {
void answerUnattended(WindowHandle *requester) {
  uint16_t cancel = controls::CancelControl(requester);
  if (cancel && TV_GetReqObjAttr(requester, cancel, CTRLATTR_Hidden)) cancel = 0;
  sendwinmsg(requester, cancel ? WINMSG_CONTROL : WINMSG_CLOSE, cancel, 0, 0);
}
}  // namespace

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
  if (requesterHook) requesterHook(requester, requesterHookData);
  if (!host::Attended()) answerUnattended(requester);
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
    bool wide = false;
    for (++f; *f && (TV_isdigit(*f) || TV_strchr(".h#*lz", *f)); ++f) {
      if (*f == '#' || *f == '*')
        conversion += std::to_string(static_cast<int32_t>(take()));
      else
        conversion += *f;
      wide = wide || *f == 'l' || *f == 'z';
    }
    const char kind = *f;
    if (!kind) break;
    ++f;
    // A number of a length given is a full word, handed on as a long long.
    if (wide && TV_strchr("duoxX", kind)) {
      conversion.erase(conversion.find_first_of("lz"));
      conversion += "ll";
    }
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
        if (wide) {
          TV_sprintf(piece, sizeof piece, conversion.c_str(), static_cast<long long>(take()));
          break;
        }
        [[fallthrough]];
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

host::AlertKind alertKind(int32_t type) {
  switch (type) {
    case ALERT_NOTE: return host::AlertKind::Note;
    case ALERT_WARNING: return host::AlertKind::Warning;
    case ALERT_QUESTION: return host::AlertKind::Question;
    default: return host::AlertKind::Error;
  }
}

const char *programName(apphandle app) {
  const auto *name = app ? reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name)) : nullptr;
  return name ? name : "";
}

int32_t runHostAlert(apphandle app, WindowHandle *window, int32_t type, std::string_view headline,
                     std::string_view explanation, std::span<const talvenor::app::AlertLabel> labels) {
  host::AlertRequest request;
  request.kind = alertKind(type);
  request.title = programName(app);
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

// Ids of the requester that alerts of more than three buttons are built as.
enum AlertControl : uint16_t {
  kAlertFirstButton = 100,
  kAlertIcon = 200,
  kAlertHeadline = 201,
  kAlertGap = 202,
  kAlertExplanation = 203,
  kAlertColumn = 1000,
  kAlertRow = 1001,
  kAlertButtons = 1002,
  kAlertTexts = 1003,
};

uint16_t alertIcon(int32_t type) {
  switch (type) {
    case ALERT_NOTE: return 114;
    case ALERT_WARNING: return 113;
    case ALERT_QUESTION: return 115;
    default: return 112;
  }
}

// A group of the controls of the list, which it owns from then on; NULL
// when it cannot be made, with the controls destroyed.
CtrlHandle *groupOf(apphandle app, uint16_t kind, uint16_t id, List *children, uint16_t spacing = 0) {
  if (!children) return nullptr;
  CtrlHandle *made = CTRL_CreateControl(app, kind, CTRLATTR_Id, id, CTRLATTR_SpacingStyle, spacing, CTRLATTR_Children,
                                        children, TAG_END);
  if (made) return made;
  while (auto *child = static_cast<CtrlHandle *>(TV_RemoveNodeHead(children))) destroycontrol(child);
  TV_FreeList(children);
  return nullptr;
}

// A group of the controls given; NULL ones are left out.
CtrlHandle *group(apphandle app, uint16_t kind, uint16_t id, std::initializer_list<CtrlHandle *> children,
                  uint16_t spacing = 0) {
  List *list = TV_CreateListA(app, nullptr);
  for (CtrlHandle *child : children) {
    if (child && list)
      TV_AddNodeTail(list, child);
    else if (child)
      destroycontrol(child);
  }
  return groupOf(app, kind, id, list, spacing);
}

CtrlHandle *alertText(apphandle app, uint16_t id, std::string_view text, bool small) {
  const std::string copy(text);
  return CTRL_CreateControl(app, CTRLKIND_DISPLAY, CTRLATTR_Id, id, CTRLATTR_String, copy.c_str(), CTRLATTR_ReadOnly, 1,
                            CTRLATTR_SizeLevel, small ? -1 : 0, TAG_END);
}

CtrlHandle *alertButtons(apphandle app, std::span<const talvenor::app::AlertLabel> labels) {
  List *list = TV_CreateListA(app, nullptr);
  if (!list) return nullptr;
  uint16_t id = kAlertFirstButton;
  for (const auto &label : labels) {
    // A button both default and cancel is the default one.
    CtrlHandle *button =
        CTRL_CreateControl(app, CTRLKIND_BUTTON, CTRLATTR_Id, id++, CTRLATTR_Label, label.text.c_str(), CTRLATTR_IsOK,
                           label.answer == 1, CTRLATTR_IsCancel, label.answer == 0, TAG_END);
    if (button) TV_AddNodeTail(list, button);
  }
  return groupOf(app, CTRLKIND_BGROUP, kAlertButtons, list);
}

CtrlHandle *alertControls(apphandle app, int32_t type, std::string_view headline, std::string_view explanation,
                          std::span<const talvenor::app::AlertLabel> labels) {
  auto *framework = static_cast<RsrcHandle *>(app->libraryrsrc);
  CtrlHandle *icon = CTRL_CreateControl(app, CTRLKIND_DISPLAY, CTRLATTR_Id, kAlertIcon, CTRLATTR_Icon,
                                        TV_GetIconRH(app, framework, alertIcon(type)), TAG_END);
  CtrlHandle *gap = CTRL_CreateControl(app, CTRLKIND_DISPLAY, CTRLATTR_Id, kAlertGap, CTRLATTR_Width, 1, TAG_END);
  CtrlHandle *texts = alertText(app, kAlertHeadline, headline, false);
  if (!explanation.empty())
    texts = group(app, CTRLKIND_VBOX, kAlertTexts, {texts, alertText(app, kAlertExplanation, explanation, true)});
  CtrlHandle *row = group(app, CTRLKIND_HBOX, kAlertRow, {icon, gap, texts}, 3);
  return group(app, CTRLKIND_VBOX, kAlertColumn, {row, alertButtons(app, labels)});
}

// The answer is the code of the button whose event ended the requester.
int32_t runAlertRequester(apphandle app, WindowHandle *window, int32_t type, std::string_view headline,
                          std::string_view explanation, std::span<const talvenor::app::AlertLabel> labels) {
  CtrlHandle *root = app ? alertControls(app, type, headline, explanation, labels) : nullptr;
  if (!root) return 0;
  const TagItem tags[] = {{WINATTR_Title, reinterpret_cast<uintptr_t>(programName(app))},
                          {WINATTR_Center, 1},
                          {WINATTR_CloseBox, 0},
                          {WINATTR_SizeBox, 0},
                          {window ? WINATTR_SheetParent : TAG_IGNORE, reinterpret_cast<uintptr_t>(window)},
                          {TAG_END, 0}};
  WindowHandle *requester = createwhA(app, app->libraryrsrc, WINKIND_REQUESTER, tags);
  if (!requester) {
    destroycontrol(root);
    return 0;
  }
  TV_SetWindowAttr(requester, WINATTR_ControlTree, root, TAG_END);
  const WinMsg *ended = TV_DoRequester(requester, nullptr, 0);
  int32_t answer = 0;
  if (ended && ended->type == WINMSG_CONTROL && ended->id >= kAlertFirstButton &&
      ended->id < kAlertFirstButton + labels.size())
    answer = labels[ended->id - kAlertFirstButton].answer;
  TV_FreeRequester(requester);
  return answer;
}

}  // namespace

void TV_TestSetAlertAnswer(TV_TestAlertFunc answer, void *data) {
  testAlert = answer;
  testAlertData = data;
}

void TV_TestSetRequesterHook(TV_TestRequesterFunc hook, void *data) {
  requesterHook = hook;
  requesterHookData = data;
  if (hook) host::NoteDriven(true);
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
  if (labels.size() <= 3) return runHostAlert(app, window, type, headline, explanation, labels);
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

// File names here tell their cases apart and carry their extensions in
// lower case: an extension the dialog writes is written so, whatever case
// the caller gave it in ("VLM" and "vlm" are the same type).
std::string writtenExtension(std::string_view extension) {
  std::string written(extension);
  for (char &c : written) c = static_cast<char>(TV_tolower(c));
  return written;
}

}  // namespace

std::string saveName(std::string_view start, std::string_view extension, std::string_view untitled, bool &added) {
  added = false;
  if (extension.size() > 4) extension = {};
  const std::string written = writtenExtension(extension);
  if (start.empty()) {
    if (extension.empty()) return {};
    added = true;
    return std::string(untitled) + "." + written;
  }
  if (extension.empty()) return std::string(start);
  // The last dot that starts a short ending other than the extension: an
  // ending of the extension's length is taken for another extension and
  // replaced; the extension itself, in any case, is passed over.
  for (size_t dot = start.size() - 1; dot > 0; --dot) {
    const size_t tail = start.size() - dot - 1;
    if (start[dot] != '.' || tail < 1 || tail > 4) continue;
    if (sameIgnoringCase(start.substr(dot + 1), extension)) continue;
    if (tail == extension.size()) return std::string(start.substr(0, dot + 1)) + written;
    break;
  }
  if (start.size() > extension.size() && sameIgnoringCase(start.substr(start.size() - extension.size()), extension))
    return std::string(start);
  added = true;
  return std::string(start) + "." + written;
}

}  // namespace talvenor::app

namespace {

using talvenor::app::tagData;
using talvenor::app::tagPointer;
using talvenor::app::mod::tagText;

constexpr int32_t kTextBufferSize = 256;  // FILEREQ_Drawer and FILEREQ_File without their sizes
constexpr size_t kSavePathBytes = 1024;
constexpr uint16_t kUntitledString = 17;

// Dialogs of one title share where they were last.
int32_t placeKey(const char *title) {
  uint32_t key = 0;
  for (const char *c = title; c && *c; ++c) key = static_cast<uint32_t>(static_cast<signed char>(*c)) + 2 * key;
  return static_cast<int32_t>(key);
}

std::string textOf(const char *text) { return text ? text : ""; }

// Titles of the dialogs whose callers give none, by mode: string ids of the
// framework's table and the texts without them.
constexpr uint16_t kAllFilesString = 19;
constexpr struct {
  uint16_t id;
  const char *text;
} kDefaultTitles[] = {{20, "Open"}, {21, "Save As"}, {22, "Choose a Folder"}};

const char *frameworkString(apphandle app, uint16_t id) {
  return TV_GetStringRH(app, static_cast<RsrcHandle *>(app->libraryrsrc), RSRC_TABLE_FRAMEWORK, id);
}

// A text of the framework's table, or `fallback` when it has none.
std::string frameworkText(apphandle app, uint16_t id, const char *fallback) {
  const char *text = frameworkString(app, id);
  return text && *text ? text : fallback;
}

// The type list of FILEREQ_FilterLabel: entries of a label and its
// patterns ("*.txt;*.text", or separated by commas), each ended by a zero
// byte, the list by an empty label. The desktop's list ends with a choice
// that shows every file.
std::vector<host::FileFilter> fileFilters(apphandle app, const char *list) {
  std::vector<host::FileFilter> filters;
  if (!list) return filters;
  for (const char *entry = list; *entry;) {
    host::FileFilter filter{entry, {}};
    const char *patterns = entry + std::strlen(entry) + 1;
    std::string_view rest(patterns);
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(";,");
      std::string_view pattern = rest.substr(0, end);
      while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
      if (!pattern.empty()) filter.patterns.emplace_back(pattern);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!filter.patterns.empty()) filters.push_back(std::move(filter));
    if (!*patterns) break;
    entry = patterns + std::strlen(patterns) + 1;
  }
  if (!filters.empty()) filters.push_back({frameworkText(app, kAllFilesString, "All files"), {"*"}});
  return filters;
}

// The deepest folder of the path that is there. A desktop dialog asked to
// start in a folder that is gone opens at the root and lists it; the
// nearest folder that is left is where the user most likely finds what
// moved. Only the path's own folders are looked at, upwards: none is read.
std::string nearestFolder(std::string folder) {
  while (!folder.empty() && !OS_DoesFileExist(folder.c_str())) {
    const size_t last = folder.find_last_not_of('/');
    if (last == std::string::npos) break;
    const size_t slash = folder.rfind('/', last);
    if (slash == std::string::npos) return {};
    folder.erase(slash == 0 ? 1 : slash);
  }
  return folder;
}

host::FileDialogRequest dialogRequest(apphandle app, host::FileDialogMode mode, const TagItem *tags) {
  host::FileDialogRequest request;
  request.mode = mode;
  request.title = textOf(tagText(tags, FILEREQ_Title));
  if (request.title.empty()) {
    const auto &title = kDefaultTitles[static_cast<int>(mode)];
    request.title = frameworkText(app, title.id, title.text);
  }
  request.acceptLabel = textOf(tagText(tags, FILEREQ_OKText));
  request.cancelLabel = textOf(tagText(tags, FILEREQ_CancelText));
  request.message = textOf(tagText(tags, FILEREQ_Message));
  request.client = programName(app);
  request.placeKey = placeKey(tagText(tags, FILEREQ_Title));
  if (const char *drawer = tagText(tags, FILEREQ_Drawer)) {
    talvenor::app::mod::OwnedPath folder(TV_CreatePath(app, drawer, nullptr));
    request.folder = nearestFolder(textOf(folder.get()));
  }
  request.several = mode != host::FileDialogMode::Save && tagData(tags, FILEREQ_FileList) != 0;
  if (mode != host::FileDialogMode::Folder) request.filters = fileFilters(app, tagText(tags, FILEREQ_FilterLabel));
  return request;
}

// The name a save offers: the caller's, fitted to the extension. The
// extension is never hidden here.
void offerSaveName(apphandle app, host::FileDialogRequest &request, const TagItem *tags) {
  bool added = false;
  request.name = talvenor::app::saveName(textOf(tagText(tags, FILEREQ_File)), textOf(tagText(tags, FILEREQ_Extension)),
                                         frameworkText(app, kUntitledString, "Untitled"), added);
}

host::FileDialogAnswer runFileDialog(const host::FileDialogRequest &request, const TagItem *tags) {
  auto *window = tagPointer<WindowHandle>(tags, FILEREQ_Window);
  return host::RunFileDialog(window ? win::HostWindow(window) : nullptr, request);
}

// Every path chosen becomes a node of the caller's list; the last one is
// the answer.
std::string chosenPath(apphandle app, const host::FileDialogAnswer &answer, const TagItem *tags) {
  if (!answer.chosen || answer.paths.empty()) return {};
  if (auto *list = tagPointer<List>(tags, FILEREQ_FileList)) {
    TV_ClearList(list);
    for (const std::string &path : answer.paths)
      TV_CreateNode(app, 0, NODEATTR_Name, path.c_str(), NODEATTR_AddTail, list, TAG_END);
  }
  return answer.paths.back();
}

// The path into the caller's buffer, which is the answer, or a copy the
// caller frees (TV_FreeString); NULL when it does not fit the size given.
char *deliver(apphandle app, const std::string &path, char *buffer, int32_t size) {
  if (size > 0) {
    if (path.size() + 1 >= static_cast<size_t>(size)) return nullptr;
    if (buffer) {
      std::memcpy(buffer, path.c_str(), path.size() + 1);
      return buffer;
    }
  }
  return TV_DuplicateString(app, path.c_str());
}

int32_t bufferSize(const TagItem *tags, uint32_t tag) {
  return static_cast<int32_t>(static_cast<uint16_t>(tagData(tags, tag, kTextBufferSize)));
}

// The caller's folder and name texts take the chosen ones when it asks;
// a part that does not fit leaves its text as it was.
void updateCallerTexts(const std::string &path, const TagItem *tags) {
  auto *drawer = tagPointer<char>(tags, FILEREQ_Drawer);
  if (drawer && tagData(tags, FILEREQ_UpdateDrawer)) {
    char folder[OSFILE_PATHSIZE];
    if (OS_GetFilePath(path.c_str(), folder, sizeof folder) &&
        TV_strlen(folder) < static_cast<size_t>(bufferSize(tags, FILEREQ_DrawerSize)))
      std::strcpy(drawer, folder);
  }
  auto *file = tagPointer<char>(tags, FILEREQ_File);
  if (file && tagData(tags, FILEREQ_UpdateFile)) {
    char name[OSFILE_PATHSIZE];
    if (OS_GetFileName(path.c_str(), name, sizeof name) &&
        TV_strlen(name) < static_cast<size_t>(bufferSize(tags, FILEREQ_FileSize)))
      std::strcpy(file, name);
  }
}

void clearOutWord(const TagItem *tags, uint32_t tag) {
  if (auto *word = tagPointer<int16_t>(tags, tag)) *word = 0;
}

}  // namespace

char *TV_FileRequesterA(apphandle app, int32_t mode, char *buffer, int32_t size, const TagItem *tags) {
  if (mode == FILEREQ_FOLDER) return drawer_requester(app, buffer, size, tags);
  if (buffer && size > 0) *buffer = '\0';
  if (!app || (mode != FILEREQ_OPEN && mode != FILEREQ_SAVE)) return nullptr;
  const bool save = mode == FILEREQ_SAVE;
  host::FileDialogRequest request =
      dialogRequest(app, save ? host::FileDialogMode::Save : host::FileDialogMode::Open, tags);
  if (save) offerSaveName(app, request, tags);
  const host::FileDialogAnswer answer = runFileDialog(request, tags);
  const std::string path = chosenPath(app, answer, tags);
  if (path.empty() || path.size() > kSavePathBytes) return nullptr;
  clearOutWord(tags, FILEREQ_Stationery);
  if (save) clearOutWord(tags, FILEREQ_HideExtension);
  char *delivered = deliver(app, path, buffer, size);
  if (delivered) updateCallerTexts(path, tags);
  return delivered;
}

char *(TV_FileRequester)(apphandle app, int32_t mode, char *buffer, int32_t size, ...) {
  COLLECT_TAGS(tags, size, app, "TV_FileRequester");
  return TV_FileRequesterA(app, mode, buffer, size, tags);
}

char *drawer_requester(apphandle app, char *buffer, int32_t size, const TagItem *tags) {
  if (!app) return nullptr;
  const host::FileDialogAnswer answer = runFileDialog(dialogRequest(app, host::FileDialogMode::Folder, tags), tags);
  const std::string path = chosenPath(app, answer, tags);
  if (path.empty()) return nullptr;
  char *delivered = deliver(app, path, buffer, size);
  auto *drawer = tagPointer<char>(tags, FILEREQ_Drawer);
  if (delivered && drawer && tagData(tags, FILEREQ_UpdateDrawer) &&
      path.size() < static_cast<size_t>(bufferSize(tags, FILEREQ_DrawerSize)))
    std::memcpy(drawer, path.c_str(), path.size() + 1);
  return delivered;
}

// The desktop's dialog shows no previews.
int32_t myPreviewProc(void *) { return 0; }

// Folders, and files of type TEXT: on this system, text files by their
// extension.
int32_t myFilterProc(const char *item, const FileInfo *information) {
  if (!information || information->kind == FILEINFO_FOLDER) return 1;
  const std::string_view name = item ? item : information->name;
  for (std::string_view extension : {".txt", ".text"})
    if (name.size() > extension.size() &&
        talvenor::app::sameIgnoringCase(name.substr(name.size() - extension.size()), extension))
      return 1;
  return 0;
}

// ------------------------------------------------------ progress requesters

namespace {

// Requester 100 of the framework's resources and its controls.
constexpr uint16_t kProgressRequester = 100;
constexpr uint16_t kProgressText = 100;
constexpr uint16_t kProgressBar = 101;
constexpr uint16_t kProgressStop = 102;

// A delayed requester opens only for a task that is still far from its end
// once it ran this long (ticks of 1/60 second) ...
constexpr int64_t kOpenDelayTicks = 60;
// ... that is, below this percentage.
constexpr uint64_t kFarFromDonePercent = 60;

int64_t ticks() { return host::Now() * 60 / 1000; }

struct ProgressRequester {
  apphandle app;
  WindowHandle *window;
  bool delayed = true;
  bool open = false;
  // When a delayed opening began to wait; none while it does not.
  std::optional<int64_t> waitingSince;
  bool cancelled = false;
  ModalRecord *modal = nullptr;
};

ProgressRequester *progressOf(void *record) { return static_cast<ProgressRequester *>(record); }

int32_t progressCallback(WinMsg *message) {
  auto *progress = reinterpret_cast<ProgressRequester *>(message->userdata);
  if (message->type == WINMSG_CONTROL && message->id == kProgressStop) progress->cancelled = true;
  return 0;
}

void openNow(ProgressRequester &progress) {
  progress.waitingSince.reset();
  auto *modal = static_cast<ModalRecord *>(TV_CreateNodeA(progress.app, sizeof(ModalRecord), nullptr));
  if (!modal) return;
  *modal = {0, progress.window->hostwindow, progress.window, progress.window->sheetparent};
  startmodal(progress.app, modal);
  progress.modal = modal;
  TV_SetWindowAttr(progress.window, WINATTR_Callback, progressCallback, WINATTR_UserData, &progress, WINATTR_Open, 1,
                   TAG_END);
  progress.open = true;
}

void closeNow(ProgressRequester &progress) {
  progress.waitingSince.reset();
  if (!progress.open) return;
  TV_SetWindowAttr(progress.window, WINATTR_Open, 0, TAG_END);
  endmodal(progress.app, progress.modal);
  TV_FreeNode(progress.modal);
  progress.modal = nullptr;
  progress.open = false;
}

// A task that finishes quickly, or is well on its way after a second,
// never shows its requester.
void checkDelayedOpen(ProgressRequester &progress) {
  if (!progress.waitingSince || ticks() - *progress.waitingSince <= kOpenDelayTicks) return;
  const auto total = static_cast<uint32_t>(TV_GetReqObjAttr(progress.window, kProgressBar, CTRLATTR_Total));
  const auto current = static_cast<uint32_t>(TV_GetReqObjAttr(progress.window, kProgressBar, CTRLATTR_Current));
  if (total == 0 || uint64_t{current} * 100 / total < kFarFromDonePercent) openNow(progress);
}

void setControl(ProgressRequester &progress, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(progress.window, id, tag, value, TAG_END);
}

void applyProgressTag(ProgressRequester &progress, const TagItem &item) {
  switch (item.ti_Tag) {
    case PROGREQ_Total:
      setControl(progress, kProgressBar, CTRLATTR_Total, item.ti_Data);
      checkDelayedOpen(progress);
      break;
    case PROGREQ_Current:
      setControl(progress, kProgressBar, CTRLATTR_Current, item.ti_Data);
      checkDelayedOpen(progress);
      break;
    case PROGREQ_Text: setControl(progress, kProgressText, CTRLATTR_String, item.ti_Data); break;
    case PROGREQ_Title: TV_SetWindowAttr(progress.window, WINATTR_Title, item.ti_Data, TAG_END); break;
    case PROGREQ_ButtonText: setControl(progress, kProgressStop, CTRLATTR_Label, item.ti_Data); break;
    case PROGREQ_ButtonDisabled: setControl(progress, kProgressStop, CTRLATTR_Disabled, item.ti_Data != 0); break;
    case PROGREQ_BarDisabled: setControl(progress, kProgressBar, CTRLATTR_Disabled, item.ti_Data != 0); break;
    case PROGREQ_Cancelled: progress.cancelled = item.ti_Data != 0; break;
    case PROGREQ_Delayed: progress.delayed = item.ti_Data != 0; break;
    case PROGREQ_Window: TV_SetWindowAttr(progress.window, WINATTR_SheetParent, item.ti_Data, TAG_END); break;
    default: break;
  }
}

void setProgress(ProgressRequester &progress, const TagItem *tags) {
  std::optional<bool> openAsked;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    if (item->ti_Tag == PROGREQ_Open)
      openAsked = item->ti_Data != 0;
    else
      applyProgressTag(progress, *item);
  }
  if (openAsked == true && !progress.open) {
    if (progress.delayed)
      progress.waitingSince = ticks();
    else
      openNow(progress);
  } else if (openAsked == false) {
    closeNow(progress);
  }
  TV_DoPendingRequesterEvents();
}

}  // namespace

void *TV_CreateProgressRequesterA(apphandle app, const TagItem *tags) {
  if (!app) return nullptr;
  WindowHandle *window = createreq(app, static_cast<RsrcHandle *>(app->libraryrsrc), kProgressRequester, 0);
  if (!window) return nullptr;
  auto *progress = static_cast<ProgressRequester *>(TV_CreateNodeA(app, sizeof(ProgressRequester), nullptr));
  if (!progress) {
    TV_FreeRequester(window);
    return nullptr;
  }
  new (progress) ProgressRequester{.app = app, .window = window, .waitingSince = std::nullopt};
  setProgress(*progress, tags);
  return progress;
}

void *(TV_CreateProgressRequester)(apphandle app, ...) {
  COLLECT_TAGS(tags, app, app, "TV_CreateProgressRequester");
  return TV_CreateProgressRequesterA(app, tags);
}

void TV_SetProgressRequesterAttrA(void *record, const TagItem *tags) {
  if (ProgressRequester *progress = progressOf(record)) setProgress(*progress, tags);
}

void(TV_SetProgressRequesterAttr)(void *record, ...) {
  COLLECT_TAGS(tags, record, record ? progressOf(record)->app : nullptr, "TV_SetProgressRequesterAttr");
  TV_SetProgressRequesterAttrA(record, tags);
}

uintptr_t TV_GetProgressRequesterAttr(void *record, uint32_t tag) {
  ProgressRequester *progress = progressOf(record);
  if (!progress) return 0;
  WindowHandle *window = progress->window;
  switch (tag) {
    case PROGREQ_Total: return TV_GetReqObjAttr(window, kProgressBar, CTRLATTR_Total);
    case PROGREQ_Current: return TV_GetReqObjAttr(window, kProgressBar, CTRLATTR_Current);
    case PROGREQ_Text: return TV_GetReqObjAttr(window, kProgressText, CTRLATTR_String);
    case PROGREQ_Title: return TV_GetWindowAttr(window, WINATTR_Title);
    case PROGREQ_ButtonText: return TV_GetReqObjAttr(window, kProgressStop, CTRLATTR_Label);
    case PROGREQ_ButtonDisabled: return TV_GetReqObjAttr(window, kProgressStop, CTRLATTR_Disabled);
    case PROGREQ_BarDisabled: return TV_GetReqObjAttr(window, kProgressBar, CTRLATTR_Disabled);
    case PROGREQ_Cancelled:
      // The Stop button is seen without the caller handling any events.
      TV_DoPendingRequesterEvents();
      return progress->cancelled;
    case PROGREQ_Open: return progress->open;
    case PROGREQ_Delayed: return progress->delayed;
    case PROGREQ_Window: return TV_GetWindowAttr(window, WINATTR_SheetParent);
    default: return 0;
  }
}

void TV_DestroyProgressRequester(void *record) {
  ProgressRequester *progress = progressOf(record);
  if (!progress) return;
  closeNow(*progress);
  TV_FreeRequester(progress->window);
  progress->~ProgressRequester();
  TV_FreeNode(progress);
}

uintptr_t TV_BusyRequesterA(void *record, int32_t operation, const TagItem *tags) {
  ProgressRequester *progress = progressOf(record);
  switch (operation) {
    case BUSYREQ_CREATE:
      return reinterpret_cast<uintptr_t>(
          TV_CreateProgressRequesterA(reinterpret_cast<apphandle>(tagData(tags, PROGREQ_App)), tags));
    case BUSYREQ_FREE: TV_DestroyProgressRequester(record); return 1;
    case BUSYREQ_OPEN: {
      if (!progress) return 0;
      const TagItem open[] = {{PROGREQ_Open, 1}, {TAG_END, 0}};
      setProgress(*progress, open);
      return progress->open;
    }
    case BUSYREQ_CLOSE: {
      const TagItem close[] = {{PROGREQ_Open, 0}, {TAG_END, 0}};
      TV_SetProgressRequesterAttrA(record, close);
      return 1;
    }
    case BUSYREQ_GET: return tags ? TV_GetProgressRequesterAttr(record, tags->ti_Tag) : 0;
    case BUSYREQ_SET: TV_SetProgressRequesterAttrA(record, tags); return 1;
    default: return 1;
  }
}

uintptr_t(TV_BusyRequester)(void *record, int32_t operation, ...) {
  COLLECT_TAGS(tags, operation, record ? progressOf(record)->app : nullptr, "TV_BusyRequester");
  return TV_BusyRequesterA(record, operation, tags);
}

// ------------------------------------------------------- screen requester

namespace {

// Requester 103 of the framework's resources: fields 10 and 11 the dots per
// inch across and down; button 1 uses them, 3 also keeps them in the
// settings.
constexpr uint16_t kScreenRequester = 103;
constexpr uint16_t kScreenAcross = 10;
constexpr uint16_t kScreenDown = 11;
constexpr uint16_t kScreenUse = 1;
constexpr uint16_t kScreenKeep = 3;

struct Resolution {
  int32_t across = 0, down = 0;
  bool operator==(const Resolution &) const = default;
};

int32_t fieldNumber(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? std::clamp(OS_AtoI(text), 0, int32_t{UINT16_MAX}) : 0;
}

// The resolution the user gave: both numbers, or none.
Resolution enteredResolution(WindowHandle *requester) {
  const Resolution entered{fieldNumber(requester, kScreenAcross), fieldNumber(requester, kScreenDown)};
  return entered.across > 0 && entered.down > 0 ? entered : Resolution{};
}

Resolution shownResolution(apphandle app, WindowHandle *requester) {
  if (!TV_FindAppArg(app, "SCREENDPI")) return {};
  const Resolution shown{static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ResolutionX)),
                         static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ResolutionY))};
  char text[16];
  TV_sprintf(text, sizeof text, "%d", shown.across);
  TV_SetReqObjAttr(requester, kScreenAcross, CTRLATTR_String, text, TAG_END);
  TV_sprintf(text, sizeof text, "%d", shown.down);
  TV_SetReqObjAttr(requester, kScreenDown, CTRLATTR_String, text, TAG_END);
  return shown;
}

// No resolution given means the screen's own again, found as at start-up:
// the record never holds 0, since units are divided by it.
void applyResolution(apphandle app, const Resolution &resolution) {
  constexpr int32_t kUnmeasured = 72;
  const Resolution applied = resolution.across > 0 ? resolution : Resolution{kUnmeasured, kUnmeasured};
  TV_SetAppAttr(app, APPATTR_ResolutionX, applied.across, APPATTR_ResolutionY, applied.down, TAG_END);
  if (resolution.across <= 0) talvenor::app::event::measureHostDisplays(*app);
}

void rememberResolution(apphandle app, const Resolution &resolution) {
  if (resolution.across <= 0) {
    TV_DeleteAppArg(app, "SCREENDPI");
    return;
  }
  char across[16], down[16];
  TV_sprintf(across, sizeof across, "%d", resolution.across);
  TV_sprintf(down, sizeof down, "%d", resolution.down);
  const char *words[] = {"SCREENDPI", across, down};
  TV_SetAppArgCV(app, 3, words);
}

}  // namespace

int32_t TV_ScreenRequester(apphandle app) {
  WindowHandle *requester =
      app ? createreq(app, static_cast<RsrcHandle *>(app->libraryrsrc), kScreenRequester, 0) : nullptr;
  if (!requester) return 0;
  const Resolution old = shownResolution(app, requester);
  const WinMsg *ended = TV_DoRequester(requester, nullptr, 0);
  const uint16_t button = ended && ended->type == WINMSG_CONTROL ? ended->id : 0;
  if (button == kScreenUse || button == kScreenKeep) {
    const Resolution entered = enteredResolution(requester);
    const bool changed = entered != old;
    if (changed) {
      sendappmsg(app, APPMSG_SCREENCHANGING, 0);
      applyResolution(app, entered);
    }
    if (button == kScreenKeep) TV_LoadTempSettings(app, nullptr);
    rememberResolution(app, entered);
    if (button == kScreenKeep) {
      TV_SaveTempSettings(app, nullptr);
      TV_FreeTempSettings(app);
    }
    if (changed) sendappmsg(app, APPMSG_SCREENCHANGED, 0);
  }
  TV_FreeRequester(requester);
  return 0;
}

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

namespace {

// Framework string table 101: the button of the module calls' alerts.
constexpr uint16_t kModuleAlertButton = 4;

// Requester 101 of the framework's resources and its controls.
constexpr uint16_t kChoiceRequester = 101;
constexpr uint16_t kChoiceConfirm = 1;
constexpr uint16_t kChoiceCancel = 2;
constexpr uint16_t kChoiceList = 10;
constexpr uint16_t kChoiceName = 11;
constexpr uint16_t kModulePlace = 12;
constexpr uint16_t kCallerPlace = 13;

// What the choice requester's callback works on.
struct Choice {
  WindowHandle *requester;
  std::span<const Candidate> candidates;
  size_t selected;
};

auto *panelOf(void *panel) { return static_cast<WindowHandle *>(panel); }

// The selected candidate's panels take their places; a place without a
// panel is hidden.
void showPanels(const Choice &choice) {
  const Candidate &candidate = choice.candidates[choice.selected];
  for (auto [place, panel] : {std::pair{kModulePlace, candidate.modulePanel}, {kCallerPlace, candidate.callerPanel}}) {
    TV_RemSubRequester(choice.requester, place);
    if (panel) TV_AddSubRequester(choice.requester, panelOf(panel), place);
    TV_SetReqObjAttr(choice.requester, place, CTRLATTR_Hidden, panel == nullptr, TAG_END);
  }
}

// Each panel's own callback sees the requester's messages with its own user
// pointer in place of the requester's.
int32_t passToPanels(const Choice &choice, WinMsg *message) {
  const Candidate &candidate = choice.candidates[choice.selected];
  int32_t answer = 0;
  for (void *panel : {candidate.modulePanel, candidate.callerPanel}) {
    if (!panel) continue;
    auto callback = reinterpret_cast<TV_WinFunc>(TV_GetWindowAttr(panelOf(panel), WINATTR_Callback));
    if (!callback) continue;
    const uintptr_t own = TV_GetWindowAttr(choice.requester, WINATTR_UserPointer);
    TV_SetWindowAttr(choice.requester, WINATTR_UserPointer, TV_GetWindowAttr(panelOf(panel), WINATTR_UserPointer),
                     TAG_END);
    answer = callback(message);
    TV_SetWindowAttr(choice.requester, WINATTR_UserPointer, own, TAG_END);
  }
  return answer;
}

int32_t selmod_callback(WinMsg *message) {
  auto *choice = reinterpret_cast<Choice *>(message->userdata);
  if (message->type == WINMSG_CONTROL) {
    if (message->id == kChoiceConfirm || message->id == kChoiceCancel) return 1;
    if (message->id == kChoiceList) {
      const auto row = static_cast<intptr_t>(TV_GetReqObjAttr(choice->requester, kChoiceList, CTRLATTR_Current));
      if (row >= 0 && static_cast<size_t>(row) < choice->candidates.size() &&
          static_cast<size_t>(row) != choice->selected) {
        choice->selected = static_cast<size_t>(row);
        showPanels(*choice);
      }
    }
  }
  return passToPanels(*choice, message);
}

void listCandidates(const Choice &choice) {
  if (choice.candidates.size() == 1) {
    TV_SetReqObjAttr(choice.requester, kChoiceList, CTRLATTR_Hidden, 1, TAG_END);
    TV_SetReqObjAttr(choice.requester, kChoiceName, CTRLATTR_String, choice.candidates.front().display, TAG_END);
    return;
  }
  List *names = TV_CreateList(choice.requester->app, TAG_END);
  if (!names) return;
  for (const Candidate &candidate : choice.candidates)
    TV_CreateNode(choice.requester->app, 0, NODEATTR_Name, candidate.display, NODEATTR_AddTail, names, TAG_END);
  TV_SetReqObjAttr(choice.requester, kChoiceList, CTRLATTR_List, names, CTRLATTR_Current, choice.selected, TAG_END);
  TV_SetReqObjAttr(choice.requester, kChoiceName, CTRLATTR_String, "", TAG_END);
  TV_FreeList(names);
}

void labelChoice(WindowHandle *requester, const TagItem *tags) {
  if (const char *title = tagText(tags, MODTAG_ChoiceTitle)) TV_SetWindowAttr(requester, WINATTR_Title, title, TAG_END);
  if (const char *label = tagText(tags, MODTAG_ChoiceButton1))
    TV_SetReqObjAttr(requester, kChoiceConfirm, CTRLATTR_Label, label, TAG_END);
  if (const char *label = tagText(tags, MODTAG_ChoiceButton2))
    TV_SetReqObjAttr(requester, kChoiceCancel, CTRLATTR_Label, label, TAG_END);
  if (auto window = tagData(tags, MODTAG_Window)) TV_SetWindowAttr(requester, WINATTR_SheetParent, window, TAG_END);
}

// The extension, creator and type the file requester gets: the caller's,
// else the module's.
uintptr_t fileDetail(const TagItem *tags, const ModuleRecord *module, uint32_t tag) {
  return tagData(tags, tag, module ? infoValue(*module, tag) : 0);
}

// The caller's folder and name texts are written back only as far as the
// sizes it gives; without a size its text is not touched (it may be a
// literal). Sizes past what the file requester takes are cut to it.
uintptr_t callerSize(const TagItem *tags, uint32_t tag) { return std::min<uintptr_t>(tagData(tags, tag), UINT16_MAX); }

}  // namespace

void showAlert(apphandle app, const TagItem *tags, int32_t id) {
  const char *text = frameworkString(app, static_cast<uint16_t>(id));
  const uintptr_t words[] = {reinterpret_cast<uintptr_t>(text ? text : "")};
  TV_AlertRequesterA(app, tagPointer<WindowHandle>(tags, MODTAG_Window), ALERT_ERROR, "%s",
                     frameworkString(app, kModuleAlertButton), words);
}

int32_t runChoiceRequester(apphandle app, std::span<const Candidate> candidates, size_t selected, const TagItem *tags) {
  if (candidates.empty()) return -1;
  WindowHandle *requester = createreq(app, static_cast<RsrcHandle *>(app->libraryrsrc), kChoiceRequester, 0);
  if (!requester) return -1;
  Choice choice{requester, candidates, std::min(selected, candidates.size() - 1)};
  labelChoice(requester, tags);
  listCandidates(choice);
  showPanels(choice);
  const WinMsg *ended = TV_DoRequester(requester, selmod_callback, reinterpret_cast<uintptr_t>(&choice));
  const bool confirmed = ended && ended->type == WINMSG_CONTROL && ended->id == kChoiceConfirm;
  TV_RemSubRequester(requester, kModulePlace);
  TV_RemSubRequester(requester, kCallerPlace);
  TV_FreeRequester(requester);
  return confirmed ? static_cast<int32_t>(choice.selected) : -1;
}

// Opens once the module's work proves long.
void *openProgressRequester(apphandle app, int32_t title, const char *fileName) {
  const char *text = title ? frameworkString(app, static_cast<uint16_t>(title)) : nullptr;
  const TagItem tags[] = {{text ? PROGREQ_Title : TAG_IGNORE, reinterpret_cast<uintptr_t>(text)},
                          {fileName ? PROGREQ_Text : TAG_IGNORE, reinterpret_cast<uintptr_t>(fileName)},
                          {PROGREQ_Open, 1},
                          {TAG_END, 0}};
  return TV_CreateProgressRequesterA(app, tags);
}

void closeProgressRequester(void *requester) { TV_DestroyProgressRequester(requester); }

char *fileRequester(apphandle app, bool save, const TagItem *tags, const char *patterns, const ModuleRecord *module) {
  const uintptr_t folderSize = callerSize(tags, MODTAG_FolderSize);
  const uintptr_t nameSize = callerSize(tags, MODTAG_FileNameSize);
  const TagItem request[] = {{FILEREQ_Title, tagData(tags, MODTAG_RequesterTitle)},
                             {FILEREQ_Drawer, tagData(tags, MODTAG_Folder)},
                             {FILEREQ_File, tagData(tags, MODTAG_FileName)},
                             {FILEREQ_UpdateDrawer, folderSize != 0},
                             {FILEREQ_DrawerSize, folderSize},
                             {FILEREQ_UpdateFile, nameSize != 0},
                             {FILEREQ_FileSize, nameSize},
                             {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>(patterns)},
                             {FILEREQ_Extension, fileDetail(tags, module, MODINFO_Extension)},
                             {FILEREQ_Creator, fileDetail(tags, module, MODINFO_Creator)},
                             {FILEREQ_Type, fileDetail(tags, module, MODINFO_FileType)},
                             {FILEREQ_Window, tagData(tags, MODTAG_Window)},
                             {TAG_END, 0}};
  return TV_FileRequesterA(app, save ? FILEREQ_SAVE : FILEREQ_OPEN, nullptr, 0, request);
}

}  // namespace talvenor::app::mod
