// Text fields: one-line (STRING) and multi-line (MULTILINE) text entry. The
// host's view holds the text; a buffer of the field's maximum size plus its
// zero is where every read and write passes, so reads and writes have one
// limit. The fields know no units: callers read the text, or a number; a
// field set to a length the framework has just written keeps the value
// behind that text, so that reading it unchanged gives the value back.
#include <algorithm>
#include <cstring>
#include <string>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "ctrl_internal.h"
#include "host.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::viewOf;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

constexpr uint16_t kStringChars = 256;
constexpr uint16_t kMultilineChars = 8182;
constexpr const char *kReference = "2";  // the character a field's width counts in

struct Text {
  CtrlHandle common;
  char *buffer;  // chars + 1 bytes
  uint16_t chars;
  int32_t columns;  // width in characters
  int32_t lines;    // height in lines (MULTILINE)
  float single;     // the last number read as CTRLATTR_Float
  double value;     // the last number read as CTRLATTR_Double
  bool length;      // the text was written for a length: shownValue
  COORD shownValue;
  char shownText[TV_CTOA_SIZE];
};

Text *textOf(CtrlHandle *control) { return controls::recordOf<Text>(control); }

bool multiline(const Text &text) { return text.common.kind == CTRLKIND_MULTILINE; }

bool newBuffer(Text &text, uint16_t chars) {
  auto *buffer = static_cast<char *>(TV_MAlloc(text.common.app, size_t{chars} + 1));
  if (!buffer) return false;
  TV_MFree(text.buffer);
  text.buffer = buffer;
  text.chars = chars;
  return true;
}

// The view's text into the buffer; false when it does not fit.
bool readText(Text &text) {
  text.buffer[0] = 0;
  const std::string shown = host::ControlText(viewOf(&text.common));
  if (shown.size() > text.chars) return false;
  std::memcpy(text.buffer, shown.c_str(), shown.size() + 1);
  return true;
}

// The value behind a length the framework wrote, when the field now shows
// that text; any other text is only text.
void rememberLength(Text &text) {
  talvenor::app::forgetFieldLengths(&text.common);
  text.length = talvenor::app::shownLength(text.buffer, text.shownValue);
  if (text.length) std::memcpy(text.shownText, text.buffer, std::strlen(text.buffer) + 1);
}

// A read of the unchanged text tells the unit reader which value it stands for.
void noteLengthRead(Text &text) {
  if (text.length && std::strcmp(text.buffer, text.shownText) == 0)
    talvenor::app::fieldLengthRead(&text.common, text.buffer, text.shownValue);
  else
    talvenor::app::forgetFieldLengths(&text.common);
}

// A text cut at the limit keeps whole characters: a character split there
// could not be shown, and the view would keep its old text.
void writeText(Text &text, const char *value) {
  size_t length = value ? strnlen(value, text.chars) : 0;
  if (value && value[length] != 0)
    while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) --length;
  if (value) std::memmove(text.buffer, value, length);
  text.buffer[length] = 0;
  host::SetControlText(viewOf(&text.common), text.buffer);
  rememberLength(text);
}

void writeFormatted(Text &text, double number) {
  std::string formatted(size_t{text.chars} + 1, '\0');
  TV_sprintf(formatted.data(), text.chars, "%f", number);
  writeText(text, formatted.c_str());
}

struct Selection {
  int32_t start = 0, end = 0;
  bool read = false;
};

Selection selectionOf(const Text &text) {
  Selection selection;
  selection.read = host::TextSelection(viewOf(&text.common), selection.start, selection.end);
  return selection;
}

void select(Text &text, int32_t start, int32_t end) { host::SetTextSelection(viewOf(&text.common), start, end); }

void setSelectionTag(Text &text, uint32_t tag, int32_t value) {
  const Selection now = selectionOf(text);
  if (!now.read) return;
  switch (tag) {
    case CTRLATTR_Min: select(text, value, now.end); break;
    case CTRLATTR_Max: select(text, now.start, value); break;
    case CTRLATTR_Current: select(text, value, value); break;
    case CTRLATTR_Total: select(text, now.start, now.start + value); break;
    default: break;
  }
}

bool selectionTag(const Text &text, uint32_t tag) {
  const bool one = tag == CTRLATTR_Min || tag == CTRLATTR_Max;
  const bool multi = tag == CTRLATTR_Current || tag == CTRLATTR_Total;
  return multiline(text) ? multi : one;
}

uintptr_t set(Text &text, const TagItem *tags) {
  CtrlHandle *control = &text.common;
  const uint16_t readOnly = control->flags & CTRLFLAG_READONLY;
  set_ctrlhandle_attrA(control, tags, nullptr);
  bool resized = false;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    const auto number = static_cast<int32_t>(data);
    if (selectionTag(text, item->ti_Tag)) {
      setSelectionTag(text, item->ti_Tag, number);
      continue;
    }
    switch (item->ti_Tag) {
      case CTRLATTR_NumChars:
        if (static_cast<uint16_t>(data) != text.chars) newBuffer(text, static_cast<uint16_t>(data));
        break;
      case CTRLATTR_String: writeText(text, reinterpret_cast<const char *>(data)); break;
      case CTRLATTR_Number: {
        char digits[TV_NUMBER_MAXCHARS + 1] = {};
        writeText(text, TV_ItoA(number, digits) ? digits : "");
        break;
      }
      case CTRLATTR_Float:
        if (data && !multiline(text)) writeFormatted(text, *reinterpret_cast<const float *>(data));
        break;
      case CTRLATTR_Double:
        if (data && !multiline(text)) writeFormatted(text, *reinterpret_cast<const double *>(data));
        break;
      case CTRLATTR_Width:
        if (number) text.columns = number, resized |= multiline(text);
        break;
      case CTRLATTR_Height:
        if (number && multiline(text)) text.lines = number, resized = true;
        break;
      case CTRLATTR_Hint:
        if (multiline(text))
          LOCAL_control_addhint(control->app, control, control->view, reinterpret_cast<const char *>(data));
        break;
      default: break;
    }
  }
  if ((control->flags & CTRLFLAG_READONLY) != readOnly)
    host::SetControlLocked(viewOf(control), (control->flags & CTRLFLAG_READONLY) != 0);
  if (resized) LOCAL_control_changedsize(control);
  return 0;
}

uintptr_t create(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Text));
  if (!control) return 0;
  apphandle app = control->app;
  const uint16_t kind = control->kind;
  Text &text = *textOf(control);
  const bool area = kind == CTRLKIND_MULTILINE;
  control->labelpos = area ? CTRLLABEL_LEFTABOVE : CTRLLABEL_LEFT;
  text.columns = static_cast<int32_t>(tagData(tags, CTRLATTR_Width, 0));
  if (text.columns == 0) text.columns = 8;
  text.lines = area ? static_cast<int32_t>(tagData(tags, CTRLATTR_Height, 0)) : 1;
  if (text.lines == 0) text.lines = 1;
  const host::ControlKind view = area ? host::ControlKind::TextArea : host::ControlKind::Entry;
  if (!controls::makeView(control, view, 50, area ? 50 : 10) ||
      !newBuffer(text, area ? kMultilineChars : kStringChars)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  if (!area) LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  set(text, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroy(Text &text) {
  char *buffer = text.buffer;
  talvenor::app::forgetFieldLengths(&text.common);
  controls::release(&text.common);
  TV_MFree(buffer);
}

uintptr_t address(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }

uintptr_t get(Text &text, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &text.common, tag)) return value;
  const bool area = multiline(text);
  switch (tag) {
    case CTRLATTR_NumChars: return text.chars;
    case CTRLATTR_String: {
      const bool whole = readText(text);
      if (whole) noteLengthRead(text);
      return whole || area ? address(text.buffer) : 0;
    }
    case CTRLATTR_Number:
      return readText(text) ? static_cast<uintptr_t>(static_cast<intptr_t>(TV_AtoI(text.buffer))) : 0;
    case CTRLATTR_Float:
      if (area || !readText(text)) return 0;
      text.single = static_cast<float>(TV_AtoF(text.buffer, nullptr, nullptr));
      return address(&text.single);
    case CTRLATTR_Double:
      if (area || !readText(text)) return 0;
      text.value = TV_AtoF(text.buffer, nullptr, nullptr);
      return address(&text.value);
    default: break;
  }
  if (!selectionTag(text, tag)) return 0;
  const Selection selection = selectionOf(text);
  const auto answer = [](int32_t number) { return static_cast<uintptr_t>(static_cast<intptr_t>(number)); };
  if (!selection.read) return area ? answer(-1) : 0;
  switch (tag) {
    case CTRLATTR_Min:
    case CTRLATTR_Current: return answer(selection.start);
    case CTRLATTR_Max: return answer(selection.end);
    default: return answer(selection.end - selection.start);
  }
}

// Widths count the character "2" of the field's font.
uintptr_t minimumSize(Text &text) {
  CtrlHandle *control = &text.common;
  int32_t w = 0, h = 0;
  calcstringsize(control, control->view, kReference, &w, &h, 0);
  if (multiline(text)) {
    control->minwidth = w * text.columns + 2;
    control->minheight = h * text.lines + 2;
  } else {
    control->minwidth = w * text.columns + 6;
    control->minheight = std::max(h, control->sizelevel < 0 ? 17 : 22);
  }
  control->minwidth = std::max(control->minwidth, control->fixedminwidth);
  control->minheight = std::max(control->minheight, control->fixedminheight);
  return 0;
}

// A one-line field keeps its own height however tall its cell is.
uintptr_t place(Text &text) {
  CtrlHandle *c = &text.common;
  const int32_t height = multiline(text) ? c->height : c->minheight;
  LOCAL_control_resize(c, nullptr, c->x + 3, c->y + 3, c->width - 6, height - 6);
  return 0;
}

uintptr_t dotext(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return create(*msg);
  Text &text = *textOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroy(text); return 0;
    case CTRLOP_GET: return get(text, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return set(text, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return minimumSize(text);
    case CTRLOP_PLACE: return place(text);
    default: return 0;
  }
}

bool windowKey(uint32_t character, uint16_t qualifiers) {
  return character == 27 || character == 9 || (character == '.' && qualifiers == QUAL_COMMAND);
}

}  // namespace

uintptr_t dostring(CtrlMsg *msg) { return dotext(msg); }
uintptr_t domultiline(CtrlMsg *msg) { return dotext(msg); }

void controls::textChanged(CtrlHandle *control) {
  sendControl(control, control->kind == CTRLKIND_STRING ? CTRLTEXT_CHANGED : 0);
}

// A one-line field tells of every key before the view takes it, and of
// Return or Enter, which a requester's default button then takes too. Keys
// that work the window's buttons or the focus go on to the window.
controls::TextKey controls::TextFieldKey(WindowHandle *window, const host::Event &event) {
  if (!host::IsControl(event.view) || event.character == 0) return TextKey::NoField;
  auto *control = static_cast<CtrlHandle *>(event.viewData);
  if (!control || (control->kind != CTRLKIND_STRING && control->kind != CTRLKIND_MULTILINE)) return TextKey::NoField;
  const uint32_t character = event.character;
  if (control->kind == CTRLKIND_MULTILINE) {
    sendControl(control, 0);
    return windowKey(character, event.qualifiers) ? TextKey::Window : TextKey::Field;
  }
  if (character == 3 || character == 13) {
    sendControl(control, CTRLTEXT_RETURN);
    return window->kind == WINKIND_DOCUMENT ? TextKey::Handled : TextKey::Window;
  }
  sendControl(control, CTRLTEXT_CHANGED);
  return windowKey(character, event.qualifiers) ? TextKey::Window : TextKey::Field;
}
