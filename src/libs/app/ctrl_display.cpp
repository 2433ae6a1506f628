// Display texts and spaces: a DISPLAY shows a read-only text (wrapped when
// long) or an icon in a box, justified and inset for a frame style; a SPACE
// has no view at all and only claims room in a layout.
#include <cairo.h>

#include <algorithm>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::fixedMinimum;
using controls::viewOf;
using talvenor::app::tagData;

namespace {

constexpr int32_t kWrapWidth = 200;      // a longer text is broken into lines this wide
constexpr const char *kReference = "2";  // what an empty display measures

struct Display {
  CtrlHandle common;
  uint16_t justify;      // CTRLJUSTIFY_
  uint16_t frame;        // CTRLFRAME_
  RsrcIcon *icon;        // not owned; shown instead of the text
  char *text;            // owned
  // Null while no text is shown. It is a view of its own, so hiding, moving and destroying the
  // container's control must each deal with it separately.
  host::View *textview;  // the text, over the container
  // Size of the content alone, without the frame's inset. measure writes it; positionText and
  // displayMinimum read it.
  int32_t contentwidth, contentheight;
};

Display *displayOf(CtrlHandle *control) { return controls::recordOf<Display>(control); }

bool framed(const Display &display) { return display.frame != CTRLFRAME_NONE; }

// The size of the text, or of "2" without one, raised to a line's height,
// broken into lines when it is wider than 200 (or the fixed minimum width
// beyond that); or the icon's size; 8 by 8 when there is neither.
void measure(Display &display) {
  CtrlHandle *control = &display.common;
  int32_t w = 8, h = 8;
  if (display.icon) {
    // An icon without an image keeps 8 by 8; the text is not measured in its place.
    if (RsrcIconImage *image = TV_GetIconItem(control->app, display.icon)) {
      w = static_cast<int32_t>(TV_GetIconItemAttr(image, ICONITEMATTR_Width));
      h = static_cast<int32_t>(TV_GetIconItemAttr(image, ICONITEMATTR_Height));
    }
  } else {
    const char *text = display.text && *display.text ? display.text : kReference;
    calcstringsize(control, control->view, text, &w, &h, 0);
    h = std::max(h, control->sizelevel < 0 ? 12 : 17);
    // With no fixed minimum above 200, a text 500 wide is broken at 200. With a fixed minimum of
    // 300 it is broken at 300, and a text 260 wide stays on one line because it fits.
    if (w > kWrapWidth && w > control->fixedminwidth) {
      // w goes into the second call as the width to break at and comes back as the measured width,
      // so it must be set before that call.
      w = control->fixedminwidth >= kWrapWidth ? control->fixedminwidth : kWrapWidth;
      calcstringsize(control, control->view, text, &w, &h, 1);
    }
  }
  display.contentwidth = w;
  display.contentheight = h;
}

// The text view over the container, placed by the justification inside the
// frame's inset.
void positionText(Display &display) {
  if (!display.textview) return;
  // The frame is the container's, and the text view lies in the same window rather than inside the
  // container, so the box's own x and y are part of the result.
  const host::Rect box = host::ViewFrame(viewOf(&display.common));
  int32_t x0 = box.x, y0 = box.y, width = box.width, height = box.height;
  if (framed(display)) {
    x0 += 3, y0 += 4;
    width -= 6, height -= 8;
  }
  // For a framed box at x 10, 100 wide, with content 40 wide, x0 is 13, the room 94 and spare 54:
  // left gives 13, centre 40 and right 67. Content wider than the room makes spare negative, so
  // right-justified text keeps its right edge and runs over on the left.
  const int32_t spare = width - display.contentwidth;
  const int32_t x = display.justify == CTRLJUSTIFY_RIGHT    ? x0 + spare
                    : display.justify == CTRLJUSTIFY_CENTER ? x0 + spare / 2
                                                            : x0;
  const int32_t y = y0 + (height - display.contentheight) / 2;
  host::SetViewFrame(display.textview, {x, y, display.contentwidth, display.contentheight});
}

void dropTextView(Display &display) {
  host::DestroyView(display.textview);
  // The null is what makes positionText return early until showText has made a new view.
  display.textview = nullptr;
}

// A text that cannot be shown is kept but shown by no view.
void showText(Display &display) {
  CtrlHandle *control = &display.common;
  if (!display.text || !host::ShowableText(display.text)) return;
  host::View *view = host::CreateControl(nullptr, host::ControlKind::Label, {0, 0, 300, 300}, control);
  if (!view) return;
  host::SetControlText(view, display.text);
  if (control->sizelevel < 0) host::SetControlSmall(view, true);
  // Hidden before it is moved into the window, so the text of a hidden display does not appear
  // there for a moment.
  if (control->flags & CTRLFLAG_HIDDEN) host::ShowView(view, false);
  host::MoveView(view, host::ViewWindow(viewOf(control)));
  // Stored before positionText, which does nothing without it; measure has to run in between,
  // because the position depends on the content size.
  display.textview = view;
  measure(display);
  positionText(display);
}

// Takes ownership of the text it is given. The old view goes with the old text, and a null or
// unshowable new text leaves the display without one.
void replaceText(Display &display, char *text) {
  TV_FreeString(display.text);
  display.text = text;
  dropTextView(display);
  showText(display);
}

uintptr_t setDisplay(Display &display, const TagItem *tags) {
  CtrlHandle *control = &display.common;
  set_ctrlhandle_attrA(control, tags, nullptr);
  // The text view follows the control's hidden flag, read after the common attributes have been
  // applied.
  host::ShowView(display.textview, !(control->flags & CTRLFLAG_HIDDEN));
  bool resized = false;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    switch (item->ti_Tag) {
      case CTRLATTR_String:
        // The new copy is made before replaceText frees the old text, so a caller may pass back
        // the very pointer that getDisplay returned.
        replaceText(display, controls::copyText(control->app, reinterpret_cast<const char *>(data)));
        resized = true;
        break;
      case CTRLATTR_Number:
        replaceText(display, TV_StringPrintF(control->app, "%d", static_cast<int32_t>(data)));
        resized = true;
        break;
      case CTRLATTR_Frame: display.frame = static_cast<uint16_t>(data); break;
      case CTRLATTR_Justify:
        display.justify = static_cast<uint16_t>(data);
        positionText(display);
        break;
      case CTRLATTR_Icon:
        display.icon = reinterpret_cast<RsrcIcon *>(data);
        // The icon takes over from the text view, but the text stays stored and can still be read
        // through CTRLATTR_String.
        dropTextView(display);
        resized = true;
        break;
      case CTRLATTR_Hint:
        LOCAL_control_addhint(control->app, control, control->view, reinterpret_cast<const char *>(data));
        break;
      default: break;
    }
  }
  // Once for the whole list, however many texts or icons it held.
  if (resized) LOCAL_control_changedsize(control);
  return 0;
}

uintptr_t createDisplay(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Display));
  if (!control) return 0;
  apphandle app = control->app;
  Display &display = *displayOf(control);
  // Defaults go in before setDisplay, so that the tags can override them. setDisplay itself has to
  // wait for the view, since showText takes its window and frame from it.
  display.justify = CTRLJUSTIFY_LEFT;
  display.frame = CTRLFRAME_NONE;
  control->labelpos = CTRLLABEL_LEFT;
  if (!controls::makeView(control, host::ControlKind::Panel, 500, 500)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  LOCAL_control_setminsize(control, control->view, fixedMinimum(tags, CTRLATTR_Width, 8),
                           fixedMinimum(tags, CTRLATTR_Height, 16));
  setDisplay(display, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroyDisplay(Display &display) {
  char *text = display.text;
  // The text view was created with this control as its owner, so it goes while the control still
  // exists. The text pointer was copied out above and is freed after the record is released.
  dropTextView(display);
  controls::release(&display.common);
  TV_FreeString(text);
}

uintptr_t getDisplay(Display &display, uint32_t tag) {
  switch (tag) {
    // The display's own pointer, valid until the next text or number is set or the display is
    // destroyed.
    case CTRLATTR_String: return reinterpret_cast<uintptr_t>(display.text);
    case CTRLATTR_Icon: return reinterpret_cast<uintptr_t>(display.icon);
    case CTRLATTR_Justify: return display.justify;
    case CTRLATTR_Frame: return display.frame;
    default: {
      return controls::commonAttr(&display.common, tag);
    }
  }
}

uintptr_t displayMinimum(Display &display) {
  CtrlHandle *control = &display.common;
  // Measured afresh on every request, because the size level and the fixed minimum width also
  // affect the result.
  measure(display);
  const bool inset = framed(display);
  // The 6 and 8 match what positionText takes off a framed box and must change together with it:
  // content of 60 by 17 needs 66 by 25 when framed.
  control->minwidth = std::max(display.contentwidth + (inset ? 6 : 0), control->fixedminwidth);
  control->minheight = std::max(display.contentheight + (inset ? 8 : 0), control->fixedminheight);
  return 0;
}

uintptr_t placeDisplay(Display &display) {
  // The container is placed first, since positionText reads the frame it has just been given.
  controls::placeInRect(&display.common);
  positionText(display);
  return 0;
}

// ------------------------------------------------------------ spaces

uintptr_t createSpace(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  // A space keeps nothing of its own, so its record is the bare CtrlHandle. No view is made, and
  // the null goes on to LOCAL_control_setminsize.
  CtrlHandle *control = controls::newControl(msg, sizeof(CtrlHandle));
  if (!control) return 0;
  LOCAL_control_setminsize(control, nullptr, fixedMinimum(tags, CTRLATTR_Width, 1),
                           fixedMinimum(tags, CTRLATTR_Height, 1));
  set_ctrlhandle_attrA(control, tags, nullptr);
  return reinterpret_cast<uintptr_t>(control);
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dodisplay(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createDisplay(*msg);
  Display &display = *displayOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyDisplay(display); return 0;
    case CTRLOP_GET: return getDisplay(display, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setDisplay(display, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL: return 1;
    case CTRLOP_MINSIZE: return displayMinimum(display);
    case CTRLOP_PLACE: return placeDisplay(display);
    default: return 0;
  }
}

uintptr_t dospace(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  CtrlHandle *control = msg->control;
  switch (msg->operation) {
    case CTRLOP_CREATE: return createSpace(*msg);
    case CTRLOP_DESTROY: controls::release(control); return 0;
    case CTRLOP_GET: {
      return controls::commonAttr(control, static_cast<uint32_t>(msg->argument));
    }
    case CTRLOP_SET: return set_ctrlhandle_attrA(control, reinterpret_cast<const TagItem *>(msg->argument), nullptr);
    case CTRLOP_ISCONTROL: return 1;
    case CTRLOP_MINSIZE:
      control->minwidth = std::max(1, control->fixedminwidth);
      control->minheight = std::max(1, control->fixedminheight);
      return 0;
    // Placing ends here too: a space has no view to move, so it needs no work beyond the room it
    // claimed.
    default: return 0;
  }
}

// The icon, centred and greyed when the display is disabled.
void controls::displayDraw(CtrlHandle *control, void *context) {
  Display &display = *displayOf(control);
  if (!display.icon) return;
  RsrcIconImage *image = TV_GetIconItem(control->app, display.icon);
  if (!image) return;
  const host::Rect box = host::ViewFrame(viewOf(control));
  // Relative to the container's own corner, so the box's x and y are left out. The division is
  // done in whole numbers: a box 101 wide with an icon 16 wide gives 42, not 42.5, which keeps the
  // icon on whole units.
  const double x = (box.width - image->width) / 2, y = (box.height - image->height) / 2;
  draw_icon(control->app, context, display.icon, 0, x, y, 0, control->flags & CTRLFLAG_DISABLED ? 1 : 0);
}

host::View *controls::displayTextView(CtrlHandle *display) {
  // The kind is checked first, because only a display's record may be read as a Display. The
  // answer is also null for a display that shows no text.
  return display && display->kind == CTRLKIND_DISPLAY ? displayOf(display)->textview : nullptr;
}
