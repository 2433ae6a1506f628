// Sliders, which report every movement while dragged and once more when let
// go, and progress bars, which code fills or shows as busy.
#include <algorithm>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::viewOf;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// Sign extension matters here because limits and values may be negative: a minimum of -10 must
// read back as -10 from the wider word.
uintptr_t number(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// ------------------------------------------------------------ sliders

struct Slider {
  CtrlHandle common;
  // A copy of the view's range, by which setSlider sees whether a limit has changed. The slider's
  // value has no field: it is held by the view alone.
  int32_t maximum, minimum;
  // Chosen once in createSlider, together with the kind of view that fits it; setSlider does not
  // change it.
  int32_t orientation;  // CTRLORIENT_
};

Slider *sliderOf(CtrlHandle *control) { return controls::recordOf<Slider>(control); }

bool vertical(const Slider &slider) { return slider.orientation == CTRLORIENT_VERTICAL; }

uintptr_t setSlider(Slider &slider, const TagItem *tags) {
  CtrlHandle *control = &slider.common;
  host::View *view = viewOf(control);
  const int32_t shown = host::ControlValue(view);
  set_ctrlhandle_attrA(control, tags, nullptr);
  const int32_t oldMaximum = slider.maximum, oldMinimum = slider.minimum;
  bool requested = false;
  int32_t value = shown;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const auto data = static_cast<int32_t>(item->ti_Data);
    if (item->ti_Tag == CTRLATTR_Max) slider.maximum = data;
    if (item->ti_Tag == CTRLATTR_Min) slider.minimum = data;
    if (item->ti_Tag == CTRLATTR_Current) value = data, requested = true;
  }
  // The range is set before the value, whatever the order of the tags. A slider from 0 to 100 that
  // gets a maximum of 200 and a current of 150 in one call has room for 150 when the value is set.
  if (slider.maximum != oldMaximum || slider.minimum != oldMinimum)
    host::SetControlRange(view, slider.minimum, slider.maximum);
  if (requested && value != shown) host::SetControlValue(view, value);
  return 0;
}

uintptr_t createSlider(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Slider));
  if (!control) return 0;
  apphandle app = control->app;
  control->labelpos = CTRLLABEL_LEFT;
  Slider &slider = *sliderOf(control);
  slider.maximum = 100;
  // Anything but CTRLORIENT_VERTICAL, a missing tag included, makes a horizontal slider.
  slider.orientation =
      tagData(tags, CTRLATTR_Orientation, 0) == CTRLORIENT_VERTICAL ? CTRLORIENT_VERTICAL : CTRLORIENT_HORIZONTAL;
  const bool upright = vertical(slider);
  if (!controls::makeView(control, upright ? host::ControlKind::VerticalSlider : host::ControlKind::Slider,
                          upright ? 19 : 80, upright ? 80 : 18)) {
    controls::release(control);
    return 0;
  }
  // setSlider sets the range only when a limit differs from the record, so the starting range has
  // to be given to the view here.
  host::SetControlRange(viewOf(control), slider.minimum, slider.maximum);
  LOCAL_control_setminsize(control, control->view, upright ? 8 : 100, upright ? 100 : 8);
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  setSlider(slider, tags);
  return reinterpret_cast<uintptr_t>(control);
}

uintptr_t getSlider(Slider &slider, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &slider.common, tag)) return value;
  switch (tag) {
    // Asked of the view, so the answer includes what the user has dragged; the limits come from
    // the record.
    case CTRLATTR_Current: return number(host::ControlValue(viewOf(&slider.common)));
    case CTRLATTR_Max: return number(slider.maximum);
    case CTRLATTR_Min: return number(slider.minimum);
    default: return 0;
  }
}

uintptr_t sliderMinimum(Slider &slider) {
  CtrlHandle *control = &slider.common;
  const bool small = control->sizelevel < 0;
  // A horizontal slider needs 76 by 19, or 44 by 11 when small; a vertical one needs 18 by 72, or
  // 11 by 44. A larger fixed minimum takes the place of either measure.
  const int32_t across = small ? 44 : 76, thick = small ? 11 : 19;
  control->minwidth = std::max(vertical(slider) ? (small ? 11 : 18) : across, control->fixedminwidth);
  control->minheight = std::max(vertical(slider) ? (small ? 44 : 72) : thick, control->fixedminheight);
  return 0;
}

// ------------------------------------------------------------ progress bars

struct Therm {
  CtrlHandle common;
  char *text;  // owned, without underscores
  // A total of 0 means that the amount of work is unknown, and the bar shows as busy.
  int32_t total, current;
};

Therm *thermOf(CtrlHandle *control) { return controls::recordOf<Therm>(control); }

// Compared without sign, a negative current fills the bar.
void showProgress(Therm &therm) {
  host::View *view = viewOf(&therm.common);
  // Also called with false, so that a busy bar goes back to showing an amount once it has a total.
  host::SetControlBusy(view, therm.total == 0);
  if (therm.total == 0) return;
  host::SetControlRange(view, 0, therm.total);
  // With a total of 100, a current of 30 shows 30 and one of 130 shows 100. A current of -1 is
  // 4294967295 without its sign, which is not below 100, so the bar shows 100.
  const bool below = static_cast<uint32_t>(therm.current) < static_cast<uint32_t>(therm.total);
  host::SetControlValue(view, below ? therm.current : therm.total);
}

uintptr_t setTherm(Therm &therm, const TagItem *tags) {
  CtrlHandle *control = &therm.common;
  set_ctrlhandle_attrA(control, tags, nullptr);
  // The old numbers are kept so that the bar is brought up to date once, after all tags. A total
  // of 200 and a current of 50 in one call do not show 50 of the old total in between, and
  // unchanged numbers cause no update.
  const int32_t total = therm.total, current = therm.current;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case CTRLATTR_Current: therm.current = static_cast<int32_t>(item->ti_Data); break;
      case CTRLATTR_Total: therm.total = static_cast<int32_t>(item->ti_Data); break;
      case CTRLATTR_String:
        TV_FreeString(therm.text);
        // The record keeps the string made by fixlabelstring, not the caller's pointer, and
        // getTherm answers CTRLATTR_String with it.
        therm.text = fixlabelstring(control->app, reinterpret_cast<const char *>(item->ti_Data), nullptr);
        host::SetControlText(viewOf(control), therm.text);
        break;
      default: break;
    }
  }
  if (therm.total != total || therm.current != current) showProgress(therm);
  return 0;
}

uintptr_t createTherm(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(Therm));
  if (!control) return 0;
  apphandle app = control->app;
  control->labelpos = CTRLLABEL_LEFT;
  Therm &therm = *thermOf(control);
  // 0 would stand for busy. A caller that gives only CTRLATTR_Current counts up to 100.
  therm.total = 100;
  if (!controls::makeView(control, host::ControlKind::Progress, 50, 20)) {
    controls::release(control);
    return 0;
  }
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  setTherm(therm, tags);
  return reinterpret_cast<uintptr_t>(control);
}

void destroyTherm(Therm &therm) {
  // Taken out of the record first, because the record must not be read after release.
  char *text = therm.text;
  controls::release(&therm.common);
  TV_FreeString(text);
}

uintptr_t getTherm(Therm &therm, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &therm.common, tag)) return value;
  switch (tag) {
    case CTRLATTR_Current: return number(therm.current);
    case CTRLATTR_Total: return number(therm.total);
    // The bar still owns this string; it is valid until the next CTRLATTR_String is set or the
    // control is destroyed.
    case CTRLATTR_String: return reinterpret_cast<uintptr_t>(therm.text);
    default: return 0;
  }
}

uintptr_t thermMinimum(CtrlHandle *control) {
  // The text plays no part in the size, which is 10 by 16 unless a fixed minimum is larger.
  control->minwidth = std::max(10, control->fixedminwidth);
  control->minheight = std::max(16, control->fixedminheight);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t doslider(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  // createSlider makes the record, so creation must not reach sliderOf below.
  if (msg->operation == CTRLOP_CREATE) return createSlider(*msg);
  Slider &slider = *sliderOf(msg->control);
  switch (msg->operation) {
    // A slider's record owns no list, menu or string, so releasing the control is enough.
    case CTRLOP_DESTROY: controls::release(msg->control); return 0;
    case CTRLOP_GET: return getSlider(slider, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setSlider(slider, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return sliderMinimum(slider);
    case CTRLOP_PLACE: return controls::placeInRect(msg->control);
    default: return 0;
  }
}

uintptr_t dotherm(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createTherm(*msg);
  Therm &therm = *thermOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyTherm(therm); return 0;
    case CTRLOP_GET: return getTherm(therm, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setTherm(therm, reinterpret_cast<const TagItem *>(msg->argument));
    // CTRLOP_WANTFOCUS is not answered here and ends in the default 0: a progress bar takes no
    // focus, unlike a slider.
    case CTRLOP_ISCONTROL: return 1;
    case CTRLOP_MINSIZE: return thermMinimum(msg->control);
    case CTRLOP_PLACE: return controls::placeInRect(msg->control);
    default: return 0;
  }
}

// Nothing is stored here, as the view holds the value. The receiver gets the value with the
// message and tells a movement from the end of a drag by SLIDER_SLIDING or SLIDER_FINISH.
void controls::sliderMoved(CtrlHandle *control, int32_t value, bool finished) {
  TV_dprintf(control->app, finished ? "SLIDER_FINISH %d\n" : "SLIDER_SLIDING %d\n", value);
  sendControl(control, number(value), finished ? SLIDER_FINISH : SLIDER_SLIDING);
}
