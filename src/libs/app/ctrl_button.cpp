// Buttons: push buttons, toggles and check boxes (one class), little arrows
// that repeat while held, and help buttons that open the help book at a page.
// A button's label is its title, never a label beside it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::fixedMinimum;
using controls::viewOf;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// ------------------------------------------------------------ buttons, toggles, check boxes

struct Button {
  // The shared part of the record. Control calls take its address, and buttonOf goes from there
  // back to the whole Button, which is why newControl is given the size of the larger struct.
  CtrlHandle common;
  char *title;     // owned, without underscores
  RsrcIcon *icon;  // not owned; shown while CTRLFLAG_ICONLABEL is set
};

Button *buttonOf(CtrlHandle *control) { return controls::recordOf<Button>(control); }

// A fixed minimum of 0 or none is no minimum.
constexpr int32_t kNoMinimum = -1;

// The kind of view is settled once, at creation. Check boxes and toggles ignore the flags; then
// CTRLFLAG_CLASS2000 wins over size and icon. A small button or one created with an icon gets the
// flat or bevel look, so a label icon set later changes the picture but not the kind of view.
host::ControlKind buttonView(uint16_t kind, const TagItem *tags, int32_t sizelevel) {
  const auto flags = static_cast<uint16_t>(tagData(tags, CTRLATTR_Flags, 0));
  switch (kind) {
    case CTRLKIND_CHECKBOX: return host::ControlKind::CheckBox;
    case CTRLKIND_TOGGLE: return host::ControlKind::Toggle;
    default: break;
  }
  if (flags & CTRLFLAG_CLASS2000) return host::ControlKind::RoundButton;
  if (sizelevel >= 0 && !tagData(tags, CTRLATTR_LabelIcon, 0)) return host::ControlKind::PushButton;
  return flags & CTRLFLAG_CLASS8000 ? host::ControlKind::FlatButton : host::ControlKind::BevelButton;
}

bool hasState(uint16_t kind) { return kind == CTRLKIND_TOGGLE || kind == CTRLKIND_CHECKBOX; }

// Only 1 and 2 pass through; a view value such as -1 or 3 reads as 0, so callers see just 0, 1 or
// 2.
int32_t state(const CtrlHandle *control) {
  const int32_t value = host::ControlValue(viewOf(control));
  return value == 1 || value == 2 ? value : 0;
}

// Serves creation as well as later changes. The common attributes go first, then the tags are
// applied in list order, so when a label and an icon are both given the later one decides what
// shows.
uintptr_t setButton(Button &button, const TagItem *tags) {
  CtrlHandle *control = &button.common;
  set_ctrlhandle_attrA(control, tags, controls::kTitleIgnore);
  host::View *view = viewOf(control);
  bool content = false;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    switch (item->ti_Tag) {
      case CTRLATTR_Label:
        // A null label is skipped and leaves the old title in place, unlike a null icon, which is
        // stored.
        if (!data) break;
        TV_FreeString(button.title);
        button.title = fixlabelstring(control->app, reinterpret_cast<const char *>(data), nullptr);
        // Clearing the flag makes buttonMinimum measure the title again; the icon pointer itself
        // stays and can still be read through CTRLATTR_LabelIcon.
        control->flags &= ~CTRLFLAG_ICONLABEL;
        host::SetControlImage(view, 0, 0, nullptr);
        host::SetControlText(view, button.title);
        content = true;
        break;
      case CTRLATTR_LabelIcon:
        // No icon gives the title back, and the size follows what shows.
        button.icon = reinterpret_cast<RsrcIcon *>(data);
        if (button.icon)
          control->flags |= CTRLFLAG_ICONLABEL;
        else
          control->flags &= ~CTRLFLAG_ICONLABEL;
        controls::showIcon(control->app, view, button.icon);
        content = true;
        break;
      case CTRLATTR_State:
        // Data counts as a truth value here: 5 sets 1. The mixed value 2 can only be set through
        // CTRLATTR_MixedState.
        if (hasState(control->kind)) host::SetControlValue(view, data ? 1 : 0);
        break;
      case CTRLATTR_MixedState:
        if (!hasState(control->kind)) break;
        // The range is widened before the value is set, so that 2 lies inside it. Data above 2
        // leaves the current value alone, though the range has been widened by then.
        host::SetControlRange(view, 0, 2);
        if (data <= 2) host::SetControlValue(view, static_cast<int32_t>(data));
        break;
      case CTRLATTR_Hint:
        LOCAL_control_addhint(control->app, control, view, reinterpret_cast<const char *>(data));
        break;
      default: break;
    }
  }
  // Reported once after the loop, so a list with both a label and an icon causes a single size
  // change, measured from the final content.
  if (content) LOCAL_control_changedsize(control);
  return 0;
}

// Builds the record, then the view, then applies the tags. A failure at either of the first two
// steps returns 0, and a record without a view is released before that.
uintptr_t createButton(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Button));
  if (!control) return 0;
  apphandle app = control->app;
  const uint16_t kind = control->kind;
  const int32_t width = fixedMinimum(tags, CTRLATTR_Width, 1, kNoMinimum),
                height = fixedMinimum(tags, CTRLATTR_Height, 1, kNoMinimum);
  if (!controls::makeView(control, buttonView(kind, tags, control->sizelevel), 50, 50)) {
    controls::release(control);
    return 0;
  }
  // A check box takes no fixed minimum from its width and height tags; its size comes from
  // buttonMinimum.
  if (kind != CTRLKIND_CHECKBOX) LOCAL_control_setminsize(control, control->view, width, height);
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  // Last, because setButton writes the text, image and value into the view, which has to exist by
  // then.
  setButton(*buttonOf(control), tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroyButton(Button &button) {
  // Copied out first, so that nothing reads the record once release has run.
  char *title = button.title;
  controls::release(&button.common);
  TV_FreeString(title);
}

// The label is handed out as the button's own pointer, not a copy: it holds until the next label
// is set or the button is destroyed. A plain push button answers 0 for both state tags.
uintptr_t getButton(Button &button, uint32_t tag) {
  CtrlHandle *control = &button.common;
  switch (tag) {
    case CTRLATTR_Label: return reinterpret_cast<uintptr_t>(button.title);
    case CTRLATTR_LabelIcon: return reinterpret_cast<uintptr_t>(button.icon);
    case CTRLATTR_State:
    case CTRLATTR_MixedState: return hasState(control->kind) ? static_cast<uintptr_t>(state(control)) : 0;
    default: {
      return controls::commonAttr(control, tag);
    }
  }
}

// The title, else the icon, else 8 by 8; a text button is at most 20 high.
uintptr_t buttonMinimum(Button &button) {
  CtrlHandle *control = &button.common;
  int32_t w = 8, h = 8;
  const bool icon = control->flags & CTRLFLAG_ICONLABEL;
  if (button.title && !icon) {
    // An icon whose image cannot be found leaves the 8 by 8 start values, as does a button with
    // neither title nor icon.
    calcstringsize(control, control->view, button.title, &w, &h, 0);
  } else if (RsrcIconImage *image = icon ? TV_GetIconItem(control->app, button.icon) : nullptr) {
    w = static_cast<int32_t>(TV_GetIconItemAttr(image, ICONITEMATTR_Width));
    h = static_cast<int32_t>(TV_GetIconItemAttr(image, ICONITEMATTR_Height));
  }
  // The room added around the content depends on kind and size. For a 60 by 14 title, a check box
  // needs 86 by 18, a small button 64 by 18 and a normal one 80 by 20, since 14 + 8 = 22 is cut to
  // 20. A 16 by 16 icon on a normal button needs 26 by 26.
  const bool small = control->sizelevel < 0;
  if (control->kind == CTRLKIND_CHECKBOX) {
    control->minwidth = w + (small ? 20 : 26);
    control->minheight = std::max(h, small ? 15 : 18);
  } else if (small) {
    control->minwidth = w + 4;
    control->minheight = h + 4;
  } else if (!icon) {
    control->minwidth = w + 20;
    control->minheight = std::min(h + 8, 20);
  } else {
    control->minwidth = w + 10;
    control->minheight = h + 10;
  }
  // Applied after the cut to 20, so a fixed minimum height of 40 does make a text button 40 high.
  // kNoMinimum is negative and never wins here.
  control->minwidth = std::max(control->minwidth, control->fixedminwidth);
  control->minheight = std::max(control->minheight, control->fixedminheight);
  return 0;
}

// Framed at the rectangle's corner at their own minimum size, whatever room
// the layout gives them.
uintptr_t placeAtMinimum(CtrlHandle *control) {
  // Reads the minimum size stored in the control, so the minimum must have been worked out before
  // the control is placed.
  LOCAL_control_resize(control, nullptr, control->x, control->y, control->minwidth, control->minheight);
  return 0;
}

// ------------------------------------------------------------ little arrows

struct Arrow {
  CtrlHandle common;
  int32_t style;
};

Arrow *arrowOf(CtrlHandle *control) { return controls::recordOf<Arrow>(control); }

uintptr_t setArrow(Arrow &arrow, const TagItem *tags) {
  set_ctrlhandle_attrA(&arrow.common, tags, nullptr);
  // Looked up by presence rather than by value: a list without the tag keeps the current style,
  // while a tag holding 0 stores 0.
  if (const TagItem *style = OS_FindTagItem(CTRLATTR_Style, tags)) arrow.style = static_cast<int32_t>(style->ti_Data);
  return 0;
}

uintptr_t createArrow(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Arrow));
  if (!control) return 0;
  apphandle app = control->app;
  control->labelpos = CTRLLABEL_LEFT;
  // The default has to be in place before setArrow runs at the end, which replaces it only when
  // the tags name a style.
  arrowOf(control)->style = CTRLARROW_RUPDOWN;
  if (!controls::makeView(control, host::ControlKind::Arrows, 50, 50)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  setArrow(*arrowOf(control), tags);
  return reinterpret_cast<uintptr_t>(control);
}

uintptr_t arrowMinimum(CtrlHandle *control) {
  const bool small = control->sizelevel < 0;
  // 13 by 21, or 11 by 15 when small, unless the fixed minimum is larger. With a fixed width of
  // 30, a normal arrow becomes 30 by 21.
  control->minwidth = std::max(small ? 11 : 13, control->fixedminwidth);
  control->minheight = std::max(small ? 15 : 21, control->fixedminheight);
  return 0;
}

uintptr_t getArrow(Arrow &arrow, uint32_t tag) {
  if (tag == CTRLATTR_Style) return static_cast<uintptr_t>(arrow.style);
  return controls::commonAttr(&arrow.common, tag);
}

// ------------------------------------------------------------ help buttons

struct Help {
  CtrlHandle common;
  int16_t sizelevel;
  uint16_t style;
  char *reference;  // owned: a page, optionally "#" and an anchor
};

Help *helpOf(CtrlHandle *control) { return controls::recordOf<Help>(control); }

// The help tag of the framework's resource file serves until one is given.
constexpr uint16_t kHelpButtonHint = 12;

// Handles the reference and the hint after the common attributes. The style is not among them: it
// is read only in createHelp and stays as it was at creation.
uintptr_t setHelp(Help &help, const TagItem *tags) {
  CtrlHandle *control = &help.common;
  set_ctrlhandle_attrA(control, tags, controls::kTitleIgnore);
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const auto *text = reinterpret_cast<const char *>(item->ti_Data);
    if (item->ti_Tag == CTRLATTR_String) {
      TV_FreeString(help.reference);
      help.reference = controls::copyText(control->app, text);
    } else if (item->ti_Tag == CTRLATTR_Hint) {
      LOCAL_control_addhint(control->app, control, control->view, text);
    }
  }
  return 0;
}

uintptr_t createHelp(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Help));
  if (!control) return 0;
  apphandle app = control->app;
  Help &help = *helpOf(control);
  help.sizelevel = control->sizelevel;
  help.style = static_cast<uint16_t>(tagData(tags, CTRLATTR_Style, 0));
  // Tested after the cast to 16 bits, so a missing style, 0 and 65536 all become 1, and getHelp
  // never answers 0 for the style.
  if (help.style == 0) help.style = 1;
  if (!controls::makeView(control, host::ControlKind::HelpButton, 50, 50)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_setminsize(control, control->view, fixedMinimum(tags, CTRLATTR_Width, 8, kNoMinimum),
                           fixedMinimum(tags, CTRLATTR_Height, 16, kNoMinimum));
  // Comes before setHelp, so that a hint among the creation tags is added after the default one.
  LOCAL_control_addhint(
      app, control, control->view,
      TV_GetStringRH(app, static_cast<RsrcHandle *>(app->libraryrsrc), RSRC_TABLE_FRAMEWORK, kHelpButtonHint));
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  setHelp(help, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroyHelp(Help &help) {
  // Same order as in destroyButton: the pointer is taken out, the record released, and the text
  // freed last.
  char *reference = help.reference;
  controls::release(&help.common);
  TV_FreeString(reference);
}

uintptr_t getHelp(Help &help, uint32_t tag) {
  if (tag == CTRLATTR_Style) return help.style;
  // The stored pointer itself, null when the button has no reference of its own; the window's
  // reference that showhelp falls back on is not reported here.
  if (tag == CTRLATTR_String) return reinterpret_cast<uintptr_t>(help.reference);
  return controls::commonAttr(&help.common, tag);
}

uintptr_t helpMinimum(CtrlHandle *control) {
  // At least 20 by 20 at every size level; only a larger fixed minimum changes it.
  control->minwidth = std::max(20, control->fixedminwidth);
  control->minheight = std::max(20, control->fixedminheight);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dobutton(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  // Creation is answered before msg->control is treated as a Button, because it is createButton
  // that makes the record. The other operations rely on that record being there.
  if (msg->operation == CTRLOP_CREATE) return createButton(*msg);
  Button &button = *buttonOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyButton(button); return 0;
    // The argument's meaning follows the operation: a single tag for CTRLOP_GET, a pointer to a
    // tag list for CTRLOP_SET.
    case CTRLOP_GET: return getButton(button, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setButton(button, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return buttonMinimum(button);
    case CTRLOP_PLACE: return controls::placeInRect(msg->control);
    default: return 0;
  }
}

uintptr_t doarrow(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createArrow(*msg);
  Arrow &arrow = *arrowOf(msg->control);
  switch (msg->operation) {
    // An Arrow owns no text, so releasing the control is enough. Unlike buttons and help buttons,
    // arrows answer 0 when asked whether they want the focus.
    case CTRLOP_DESTROY: controls::release(msg->control); return 0;
    case CTRLOP_GET: return getArrow(arrow, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setArrow(arrow, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL: return 1;
    case CTRLOP_MINSIZE: return arrowMinimum(msg->control);
    case CTRLOP_PLACE: return placeAtMinimum(msg->control);
    default: return 0;
  }
}

uintptr_t dohelp(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createHelp(*msg);
  Help &help = *helpOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyHelp(help); return 0;
    case CTRLOP_GET: return getHelp(help, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setHelp(help, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return helpMinimum(msg->control);
    case CTRLOP_PLACE: return placeAtMinimum(msg->control);
    default: return 0;
  }
}

// The control's own reference, else its window's: the page before the first
// "#", the anchor after it.
int32_t showhelp(CtrlHandle *control) {
  if (!control || control->kind != CTRLKIND_HELP) return 0;
  const char *reference = helpOf(control)->reference;
  // Only a null reference falls back to the window's; an empty one counts as given.
  if (!reference && control->window) reference = control->window->helpref;
  if (!reference) return 0;
  const std::string copy(reference);
  const size_t mark = copy.find('#');
  // "intro#setup" gives page "intro" and anchor "setup"; "a#b#c" gives "a" and "b#c". Without a
  // "#", find returns npos, and substr then takes the whole text as the page.
  const std::string page = copy.substr(0, mark);
  const std::string anchor = mark == std::string::npos ? std::string() : copy.substr(mark + 1);
  apphandle app = control->app;
  // No "#" passes a null anchor, while a trailing "#" passes an empty one, so the two stay
  // distinct for TV_Help. Both strings live until the call returns.
  TV_Help(app, app->helpfolder, page.c_str(), mark == std::string::npos ? nullptr : anchor.c_str());
  return 1;
}

// A click tells the window first of changed qualifier keys, then of itself:
// a secondary or middle click as such, a primary one as a control event with
// the value after the click.
void controls::buttonHit(CtrlHandle *control, const host::Event &event) {
  WindowHandle *window = control->window;
  if (!window) return;
  // A check box reports its new state and nothing else: neither the qualifier message nor the
  // secondary and middle click messages apply to it.
  if (control->kind == CTRLKIND_CHECKBOX) {
    sendControl(control, static_cast<uintptr_t>(event.value == 1 || event.value == 2 ? event.value : 0));
    return;
  }
  apphandle app = control->app;
  if (event.qualifiers != app->qualifiers) {
    const bool larger = event.qualifiers > app->qualifiers;
    // Stored before the message goes out, so a handler that looks at the app sees the new keys.
    // The two sets are compared as numbers: going from 1 to 3 sends WINMSG_QUALDOWN, from 3 to 1
    // WINMSG_QUALUP.
    app->qualifiers = event.qualifiers;
    sendwinmsg(window, larger ? WINMSG_QUALDOWN : WINMSG_QUALUP, 0, 0, 0);
  }
  // An event without a button number counts as a primary click.
  const uint16_t button = event.button ? event.button : host::kButtonPrimary;
  const uint16_t type = button == host::kButtonSecondary ? WINMSG_BUTTON2DOWN
                        : button == host::kButtonMiddle  ? WINMSG_BUTTON3DOWN
                                                         : WINMSG_CONTROL;
  // Widening through intptr_t keeps the sign, so a value of -1 is still -1 when the receiver casts
  // it back.
  sendwinmsg(window, type, control->id, static_cast<uintptr_t>(static_cast<intptr_t>(event.value)), 0);
}

// Which value each arrow reports depends on the style.
void controls::arrowStep(CtrlHandle *control, int32_t part) {
  if (part == 0) return;
  const int32_t style = arrowOf(control)->style;
  const bool reversed = style == CTRLARROW_LEFTRIGHT || style == CTRLARROW_ANGLE || style == CTRLARROW_RUPDOWN;
  const bool up = part > 0;
  // The two tests cancel out: a positive part sends an increment for ordinary styles and a
  // decrement for the reversed ones, and a negative part the opposite. With the default
  // CTRLARROW_RUPDOWN, a part of 1 therefore sends CTRLARROW_DECREMENT.
  sendControl(control, up != reversed ? CTRLARROW_INCREMENT : CTRLARROW_DECREMENT);
}
