// The controls of the GTK backend: a GTK widget for each kind, the
// framework's changes shown on it, and what the user does with it reported.
#include <algorithm>
#include <cmath>

#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

// These kinds report their clicks through onClicked. Toggle and CheckBox do so too, but
// listenToClicks names them itself. ToolButton stays out because makeToolButton gives it listeners
// of its own.
bool isButton(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::BevelButton || kind == ControlKind::FlatButton ||
         kind == ControlKind::RoundButton || kind == ControlKind::HelpButton || kind == ControlKind::PopUpButton;
}

void setClass(GtkWidget *widget, const char *name, bool on) {
  GtkStyleContext *style = gtk_widget_get_style_context(widget);
  if (on)
    gtk_style_context_add_class(style, name);
  else
    gtk_style_context_remove_class(style, name);
}

// 0 is off, 1 is on and 2 is mixed, the same numbers showValue takes. GTK keeps the mixed mark
// apart from the active state, so it has to be asked for first.
int32_t checkValue(GtkWidget *check) {
  if (gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(check))) return 2;
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) ? 1 : 0;
}

int32_t toggleValue(GtkWidget *toggle) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)) ? 1 : 0; }

// ---------------------------------------------------------------- what the user does

// GTK has toggled a toggle or check box before this runs; a check box
// leaves the mixed state on a click, which GTK would keep.
void onClicked(GtkButton *button, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  // gtk_toggle_button_set_active emits "clicked" as well. Without this test a value set through
  // applyControl would come back as a click of the user.
  if (v->setting) return;
  int32_t value = 0;
  if (v->control == ControlKind::CheckBox) {
    GtkToggleButton *check = GTK_TOGGLE_BUTTON(button);
    if (gtk_toggle_button_get_inconsistent(check)) {
      // Setting the active state can emit "clicked" again and run this handler inside itself; the
      // flag makes that inner run return at once. showValue shows 2 as mixed and not active, so a
      // click on a mixed box ends as 1.
      v->setting = true;
      gtk_toggle_button_set_inconsistent(check, FALSE);
      gtk_toggle_button_set_active(check, TRUE);
      v->setting = false;
    }
    value = checkValue(GTK_WIDGET(button));
  } else if (v->control == ControlKind::Toggle) {
    value = toggleValue(GTK_WIDGET(button));
  } else if (v->control == ControlKind::PopUpButton) {
    value = v->value;  // the choice in its menu changes it, not the click
  }
  // The value is stored before the report, so whoever handles the event finds the new one in the
  // view. For a plain button it is 0.
  v->value = value;
  ReportControl(*v, EventKind::ControlHit, value, 0, kButtonPrimary, CurrentQualifiers());
}

// GTK's buttons answer the primary button alone; the others are reported
// as clicks that change nothing.
gboolean onOtherButton(GtkWidget *, GdkEventButton *press, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  const uint16_t button = FrameworkButton(press->button);
  // GTK sends a double click as an extra event besides the two ordinary presses, so counting plain
  // presses alone reports each press once. The primary button is left to GTK, which answers it
  // with "clicked".
  if (button == kButtonPrimary || !button || press->type != GDK_BUTTON_PRESS) return FALSE;
  // GTK has not toggled anything here, so a toggle reports the state it already had.
  const int32_t value = v->control == ControlKind::Toggle ? toggleValue(v->widget) : 0;
  ReportControl(*v, EventKind::ControlHit, value, 0, button, QualifiersOf(press->state));
  return TRUE;
}

// An entry and a text buffer both connect here, hence the untyped first parameter. The report
// carries no text; readControl fetches the text and selection from the widget. A change made by
// applyControl is held back by the setting flag.
void onTextChanged(gpointer, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  if (!v->setting) ReportControl(*v, EventKind::ValueChanged, 0, 0, 0, CurrentQualifiers());
}

void onSliderMoved(GtkRange *range, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  if (v->setting) return;
  // GTK keeps the position as a double, the view as a whole number: 41.6 is stored and reported as
  // 42.
  v->value = static_cast<int32_t>(std::lround(gtk_range_get_value(range)));
  ReportControl(*v, EventKind::ValueChanged, v->value, 0, kButtonPrimary, 0);
}

// Ends a drag with the value onSliderMoved stored last. Returning FALSE lets GTK go on with its
// own handling of the release.
gboolean onSliderReleased(GtkWidget *, GdkEventButton *, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  ReportControl(*v, EventKind::ValueDone, v->value, 0, kButtonPrimary, 0);
  return FALSE;
}

// GTK emits "switch-page" before the notebook has changed its current page, so the new index is
// taken from the argument and not asked of the notebook. Rebuilding the tabs in showTabs emits it
// too, which the setting flag keeps from overwriting the stored value.
void onTabChosen(GtkNotebook *, GtkWidget *, guint index, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  if (v->setting) return;
  v->value = static_cast<int32_t>(index);
  ReportControl(*v, EventKind::ControlHit, v->value, 0, kButtonPrimary, CurrentQualifiers());
}

// Each step starts a fresh timer and lets the one that fired end. That way the first wait can be
// kArrowRepeatDelay, set by onArrowPress, and the later ones kArrowRepeatInterval.
gboolean onArrowRepeat(gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  // The new id is stored before the step is reported, so a release handled during the report finds
  // the timer and stops it.
  v->repeat = g_timeout_add(kArrowRepeatInterval, onArrowRepeat, v);
  ReportControl(*v, EventKind::ControlStep, 0, v->part, kButtonPrimary, 0);
  return G_SOURCE_REMOVE;
}

gboolean onArrowPress(GtkWidget *arrow, GdkEventButton *press, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  // A double click also arrives as its two ordinary presses, so its extra event is passed over and
  // does not step a third time.
  if (press->button != 1 || press->type != GDK_BUTTON_PRESS || !v->enabled) return FALSE;
  v->part = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(arrow), "talvenor-part"));
  // The view remembers a single timer id. A timer still running from an earlier press must go
  // first, or its id would be lost and no release could stop it.
  if (v->repeat) g_source_remove(v->repeat);
  v->repeat = g_timeout_add(kArrowRepeatDelay, onArrowRepeat, v);
  ReportControl(*v, EventKind::ControlStep, 0, v->part, kButtonPrimary, QualifiersOf(press->state));
  // The event is passed on so that the button still shows itself pressed.
  return FALSE;
}

gboolean onArrowRelease(GtkWidget *, GdkEventButton *, gpointer data) {
  auto *v = static_cast<GtkHostView *>(data);
  // The id is set to 0 as the timer is removed, because GLib complains when a source that no
  // longer exists is removed again.
  if (v->repeat) g_source_remove(std::exchange(v->repeat, 0));
  return FALSE;
}

// Runs again and again until showProgress removes the timer, once the view is no longer busy.
gboolean onPulse(gpointer data) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(static_cast<GtkHostView *>(data)->widget));
  return G_SOURCE_CONTINUE;
}

// ---------------------------------------------------------------- the widgets of the kinds

// Two small buttons one above the other; a press steps at once and again
// while it is held.
GtkWidget *makeArrows(GtkHostView &v) {
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_set_homogeneous(GTK_BOX(box), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "tv-arrows");
  struct Arrow {
    const char *sign;
    int part;
  };
  // The upper arrow carries part 1 and the lower one -1. onArrowPress reads the number back from
  // the widget, so both arrows can share one handler and one view.
  for (const Arrow &made : {Arrow{"\u25B4", 1}, Arrow{"\u25BE", -1}}) {
    GtkWidget *arrow = gtk_button_new_with_label(made.sign);
    // A click on an arrow leaves the keyboard focus where it was, for example in a text field
    // beside it.
    gtk_widget_set_focus_on_click(arrow, FALSE);
    g_object_set_data(G_OBJECT(arrow), "talvenor-part", GINT_TO_POINTER(made.part));
    g_signal_connect(arrow, "button-press-event", G_CALLBACK(onArrowPress), &v);
    g_signal_connect(arrow, "button-release-event", G_CALLBACK(onArrowRelease), &v);
    gtk_box_pack_start(GTK_BOX(box), arrow, TRUE, TRUE, 0);
    gtk_widget_show(arrow);
  }
  return box;
}

// A button showing its text, or an image instead, and a drop-down mark.
GtkWidget *makePopUpButton(GtkHostView &v) {
  // A GtkButton holds a single child, so the label, the picture and the mark share a box. Text
  // must therefore go to v.label, as showText does it: gtk_button_set_label would put a child of
  // its own in place of the box.
  GtkWidget *button = gtk_button_new();
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  v.label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(v.label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(v.label), PANGO_ELLIPSIZE_END);
  // The picture is not shown yet. showPopUpImage later keeps exactly one of the label and the
  // picture visible.
  v.picture = gtk_image_new();
  GtkWidget *mark = gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_MENU);
  gtk_box_pack_start(GTK_BOX(box), v.label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), v.picture, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(box), mark, FALSE, FALSE, 0);
  gtk_widget_show(v.label);
  gtk_widget_show(mark);
  gtk_widget_show(box);
  gtk_container_add(GTK_CONTAINER(button), box);
  return button;
}

GtkWidget *makeEntry(GtkHostView &v) {
  GtkWidget *entry = gtk_entry_new();
  g_signal_connect(entry, "changed", G_CALLBACK(onTextChanged), &v);
  return entry;
}

GtkWidget *makeTextArea(GtkHostView &v) {
  GtkWidget *scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  // The view's widget is the scrolled window, while the text lives in v.inner. Code that reads or
  // changes the text, the selection or the lock has to use v.inner.
  v.inner = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(v.inner), GTK_WRAP_WORD_CHAR);
  gtk_container_add(GTK_CONTAINER(scrolled), v.inner);
  gtk_widget_show(v.inner);
  // "changed" is a signal of the text buffer, not of the text view. Giving the view another buffer
  // would lose this connection.
  g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner)), "changed", G_CALLBACK(onTextChanged), &v);
  return scrolled;
}

GtkWidget *makeSlider(GtkHostView &v, bool vertical) {
  // The range from 0 to 100 holds until showValue sets the view's own minimum and maximum.
  GtkWidget *scale =
      gtk_scale_new_with_range(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_range_set_inverted(GTK_RANGE(scale), vertical);  // the maximum at the top
  g_signal_connect(scale, "value-changed", G_CALLBACK(onSliderMoved), &v);
  g_signal_connect(scale, "button-release-event", G_CALLBACK(onSliderReleased), &v);
  return scale;
}

GtkWidget *makeTabs(GtkHostView &v) {
  GtkWidget *notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  g_signal_connect(notebook, "switch-page", G_CALLBACK(onTabChosen), &v);
  return notebook;
}

GtkWidget *makeLabel() {
  GtkWidget *label = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  return label;
}

GtkWidget *makeToolButton(GtkHostView &v) {
  GtkWidget *button = gtk_toggle_button_new();
  ListenToToolButtonInput(button, &v);
  return button;
}

// Draws, and lets the mouse through.
GtkWidget *makePanel(GtkHostView &v) {
  GtkWidget *panel = gtk_drawing_area_new();
  // Without a window of its own the panel receives no mouse events; they go to what lies beneath
  // it.
  gtk_widget_set_has_window(panel, FALSE);
  // The conversion to View happens before the pointer loses its type. A derived object and its
  // base may have different addresses, and a gpointer cannot be adjusted afterwards.
  g_signal_connect(panel, "draw", G_CALLBACK(DrawView), static_cast<View *>(&v));
  return panel;
}

// Kinds that need handlers or inner widgets get the view, so that their makers can connect to it
// and fill in label, picture or inner. The result itself is not shown here.
GtkWidget *makeWidget(GtkHostView &v, ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::BevelButton:
    case ControlKind::FlatButton:
    case ControlKind::RoundButton: return gtk_button_new();
    case ControlKind::HelpButton: return gtk_button_new_with_label("?");
    case ControlKind::Toggle: return gtk_toggle_button_new();
    case ControlKind::CheckBox: return gtk_check_button_new();
    case ControlKind::Arrows: return makeArrows(v);
    case ControlKind::Entry: return makeEntry(v);
    case ControlKind::TextArea: return makeTextArea(v);
    case ControlKind::Slider: return makeSlider(v, false);
    case ControlKind::VerticalSlider: return makeSlider(v, true);
    case ControlKind::Progress: return gtk_progress_bar_new();
    case ControlKind::Tabs: return makeTabs(v);
    case ControlKind::Frame: return gtk_frame_new(nullptr);
    case ControlKind::Label: return makeLabel();
    case ControlKind::PopUpButton: return makePopUpButton(v);
    case ControlKind::ToolButton: return makeToolButton(v);
    case ControlKind::Panel: return makePanel(v);
  }
  return makePanel(v);  // a kind this backend does not know yet shows as a panel
}

// Needs v.widget to be set already. A check box gets no report for the other buttons; the
// remaining kinds here get both handlers.
void listenToClicks(GtkHostView &v, ControlKind kind) {
  if (!isButton(kind) && kind != ControlKind::Toggle && kind != ControlKind::CheckBox) return;
  g_signal_connect(v.widget, "clicked", G_CALLBACK(onClicked), &v);
  if (kind != ControlKind::CheckBox) g_signal_connect(v.widget, "button-press-event", G_CALLBACK(onOtherButton), &v);
}

void styleControl(GtkWidget *widget, ControlKind kind) {
  if (kind == ControlKind::FlatButton) gtk_button_set_relief(GTK_BUTTON(widget), GTK_RELIEF_NONE);
  if (kind == ControlKind::RoundButton || kind == ControlKind::HelpButton) setClass(widget, "circular", true);
  setClass(widget, "tv-control", true);
}

// ---------------------------------------------------------------- the framework's changes shown

// GTK counts characters, the framework UTF-16 units.
void storeSelection(View &view, int32_t startCharacter, int32_t endCharacter) {
  const char *text = view.text.c_str();
  // Turns a character offset into a byte offset. The clamp matters because
  // g_utf8_offset_to_pointer does not stop at the end of the text.
  const auto offset = [&](int32_t characters) {
    const glong length = g_utf8_strlen(text, -1);
    return static_cast<size_t>(g_utf8_offset_to_pointer(text, std::clamp<glong>(characters, 0, length)) - text);
  };
  // view.text must already be the text the offsets were counted in, so the readers store the text
  // first. In "a😀b", characters 1 to 2 are bytes 1 to 5 and so units 1 to 3, since the emoji takes
  // four bytes and two units. Offsets given in reverse are put in order.
  view.selectionStart = UnitsBefore(view.text, offset(std::min(startCharacter, endCharacter)));
  view.selectionEnd = UnitsBefore(view.text, offset(std::max(startCharacter, endCharacter)));
}

// The way back from storeSelection, again by way of the byte offset: in "a😀b", unit 3 is byte 5
// and therefore character 2.
gint charactersOf(const std::string &text, int32_t units) {
  return static_cast<gint>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + OffsetOfUnits(text, units)));
}

void showText(GtkHostView &v) {
  const char *text = v.text.c_str();
  switch (v.control) {
    // The help button keeps the "?" it was made with.
    case ControlKind::HelpButton: break;
    case ControlKind::Entry: gtk_entry_set_text(GTK_ENTRY(v.widget), text); break;
    case ControlKind::TextArea:
      gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner)), text, -1);
      break;
    // A null label takes the label away, where an empty string would still set one.
    case ControlKind::Frame: gtk_frame_set_label(GTK_FRAME(v.widget), v.text.empty() ? nullptr : text); break;
    case ControlKind::Label: gtk_label_set_text(GTK_LABEL(v.widget), text); break;
    case ControlKind::Progress:
      gtk_progress_bar_set_text(GTK_PROGRESS_BAR(v.widget), v.text.empty() ? nullptr : text);
      gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(v.widget), !v.text.empty());
      break;
    case ControlKind::Arrows:
    case ControlKind::Slider:
    case ControlKind::VerticalSlider:
    case ControlKind::Tabs:
    case ControlKind::Panel: break;
    case ControlKind::PopUpButton: gtk_label_set_text(GTK_LABEL(v.label), text); break;
    default:  // buttons: an image stands in for the title
      // With an image on the button the text just waits in v.text; showButtonImage puts it back as
      // the label when the image is removed.
      if (v.image.empty()) gtk_button_set_label(GTK_BUTTON(v.widget), text);
      break;
  }
}

void showProgress(GtkHostView &v) {
  if (v.busy) {
    // While the view is busy this may run again for other changes. The test keeps a second timer
    // from being started beside the first.
    if (!v.pulse) v.pulse = g_timeout_add(100, onPulse, &v);
    return;
  }
  if (v.pulse) g_source_remove(std::exchange(v.pulse, 0));
  // At least 1, so that a maximum of 0 does not divide by zero, and a double, so that the division
  // keeps its fraction. A value of 30 with a maximum of 120 fills a quarter; 150 is clamped to a
  // full bar.
  const double total = std::max(1, v.maximum);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(v.widget), std::clamp(v.value / total, 0.0, 1.0));
}

void showValue(GtkHostView &v) {
  switch (v.control) {
    case ControlKind::Toggle:
    case ControlKind::ToolButton: gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v.widget), v.value != 0); break;
    case ControlKind::CheckBox:
      gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(v.widget), v.value == 2);
      // The mixed state is shown with the active state off, which is what lets the next click turn
      // it on.
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v.widget), v.value == 1);
      break;
    case ControlKind::Slider:
    case ControlKind::VerticalSlider:
      // The range comes before the value because GTK clamps a value to the range it has: going
      // from 0..100 to 0..200 with the value 150 would otherwise stop at 100. The upper end is
      // kept at least one above the minimum, so 5 and 5 become 5..6.
      gtk_range_set_range(GTK_RANGE(v.widget), v.minimum, std::max(v.minimum + 1, v.maximum));
      gtk_range_set_value(GTK_RANGE(v.widget), v.value);
      break;
    case ControlKind::Progress: showProgress(v); break;
    case ControlKind::Tabs:
      // GTK takes a negative page number to mean the last page, so a value below 0 leaves the page
      // as it is.
      if (v.value >= 0) gtk_notebook_set_current_page(GTK_NOTEBOOK(v.widget), v.value);
      break;
    default: break;
  }
}

void showAlign(GtkHostView &v) {
  if (v.control != ControlKind::Label) return;
  const float x = v.align == TextAlign::Right ? 1.0f : v.align == TextAlign::Centre ? 0.5f : 0.0f;
  // The alignment places the text within the label, the justification lines up its wrapped lines
  // with each other. A label of several lines needs both.
  gtk_label_set_xalign(GTK_LABEL(v.widget), x);
  gtk_label_set_justify(GTK_LABEL(v.widget), v.align == TextAlign::Right    ? GTK_JUSTIFY_RIGHT
                                             : v.align == TextAlign::Centre ? GTK_JUSTIFY_CENTER
                                                                            : GTK_JUSTIFY_LEFT);
}

// A locked field refuses typing but keeps its text selectable, unlike a disabled one, which
// applyControl makes insensitive as a whole.
void showLocked(GtkHostView &v) {
  if (v.control == ControlKind::Entry) gtk_editable_set_editable(GTK_EDITABLE(v.widget), !v.locked);
  if (v.control == ControlKind::TextArea) gtk_text_view_set_editable(GTK_TEXT_VIEW(v.inner), !v.locked);
}

void showPopUpImage(GtkHostView &v) {
  // If no pixbuf can be made, the pointer is null and the label shows instead, just as with no
  // image.
  GdkPixbuf *pixbuf = v.image.empty() ? nullptr : PixbufOf(v.image, v.imageWidth, v.imageHeight);
  gtk_image_set_from_pixbuf(GTK_IMAGE(v.picture), pixbuf);
  gtk_widget_set_visible(v.picture, pixbuf != nullptr);
  gtk_widget_set_visible(v.label, pixbuf == nullptr);
  // The image widget holds its own reference, so the one PixbufOf handed over is given up here.
  if (pixbuf) g_object_unref(pixbuf);
}

void showButtonImage(GtkHostView &v) {
  GtkButton *button = GTK_BUTTON(v.widget);
  if (v.image.empty()) {
    gtk_button_set_image(button, nullptr);
    gtk_button_set_label(button, v.text.c_str());
    return;
  }
  GdkPixbuf *pixbuf = PixbufOf(v.image, v.imageWidth, v.imageHeight);
  // Without a pixbuf the button keeps what it showed before.
  if (!pixbuf) return;
  // A GtkButton can show a label and an image together, so the label is taken away first.
  gtk_button_set_label(button, nullptr);
  gtk_button_set_image(button, gtk_image_new_from_pixbuf(pixbuf));
  // Otherwise the desktop's setting for images in buttons could hide it.
  gtk_button_set_always_show_image(button, TRUE);
  g_object_unref(pixbuf);
}

// Every kind made of a GtkButton shows an image in place of its title.
void showImage(GtkHostView &v) {
  switch (v.control) {
    case ControlKind::PopUpButton: showPopUpImage(v); break;
    case ControlKind::PushButton:
    case ControlKind::BevelButton:
    case ControlKind::FlatButton:
    case ControlKind::RoundButton:
    case ControlKind::ToolButton:
    case ControlKind::Toggle: showButtonImage(v); break;
    default: break;
  }
}

void showTabs(GtkHostView &v) {
  // The tabs are rebuilt from scratch. Removing and adding pages changes the current page, but
  // applyControl has set the flag that makes onTabChosen return early, so v.value survives for the
  // last step.
  GtkNotebook *notebook = GTK_NOTEBOOK(v.widget);
  while (gtk_notebook_get_n_pages(notebook) > 0) gtk_notebook_remove_page(notebook, -1);
  for (const std::string &title : v.tabs) {
    // The pages are empty and stand there for their tabs. Each must be shown, since GTK gives a
    // hidden page no visible tab.
    GtkWidget *page = gtk_label_new("");
    gtk_widget_show(page);
    gtk_notebook_append_page(notebook, page, gtk_label_new(title.c_str()));
  }
  if (v.value >= 0) gtk_notebook_set_current_page(notebook, v.value);
}

void showSelection(GtkHostView &v) {
  // The units are counted in v.text, so it has to match what the widget shows for the offsets to
  // fit.
  const gint start = charactersOf(v.text, v.selectionStart), end = charactersOf(v.text, v.selectionEnd);
  if (v.control == ControlKind::Entry) {
    gtk_editable_select_region(GTK_EDITABLE(v.widget), start, end);
  } else if (v.control == ControlKind::TextArea) {
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner));
    GtkTextIter first, last;
    gtk_text_buffer_get_iter_at_offset(buffer, &first, start);
    gtk_text_buffer_get_iter_at_offset(buffer, &last, end);
    // The first position given is where the cursor goes, so it ends up at the end of the
    // selection.
    gtk_text_buffer_select_range(buffer, &last, &first);
  }
}

// ---------------------------------------------------------------- what the user changed, read back

void readEntry(GtkHostView &v) {
  // GTK owns the string it returns; it is copied into the view and must not be freed.
  v.text = gtk_entry_get_text(GTK_ENTRY(v.widget));
  gint start = 0, end = 0;
  // With nothing selected both bounds are the cursor position, which is stored as an empty
  // selection.
  gtk_editable_get_selection_bounds(GTK_EDITABLE(v.widget), &start, &end);
  storeSelection(v, start, end);
}

void readTextArea(GtkHostView &v) {
  GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner));
  GtkTextIter first, last;
  gtk_text_buffer_get_bounds(buffer, &first, &last);
  // Unlike the entry's text, this is a new string that belongs to the caller.
  gchar *text = gtk_text_buffer_get_text(buffer, &first, &last, FALSE);
  v.text = text;
  g_free(text);
  gtk_text_buffer_get_selection_bounds(buffer, &first, &last);
  storeSelection(v, gtk_text_iter_get_offset(&first), gtk_text_iter_get_offset(&last));
}

}  // namespace

// Makes a new pixbuf that the caller must unref, or returns null when GTK cannot make one, as with
// a width or height of 0. The image must hold at least width times height pixels, row after row
// without gaps.
GdkPixbuf *PixbufOf(const std::vector<uint32_t> &image, int32_t width, int32_t height) {
  GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  if (!pixbuf) return nullptr;
  guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t argb = image[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // GTK may pad its rows, so a row begins at a multiple of the stride and not of four times
      // the width.
      guchar *p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
      // GTK wants the bytes in the order red, green, blue, alpha: 0x80FF4020 becomes FF 40 20 80.
      p[0] = static_cast<guchar>(argb >> 16);
      p[1] = static_cast<guchar>(argb >> 8);
      p[2] = static_cast<guchar>(argb);
      p[3] = static_cast<guchar>(argb >> 24);
    }
  return pixbuf;
}

// The view is on the heap before a handler is connected, so the address the signals keep stays the
// same when ownership passes to the caller. The widget must exist before listenToClicks and
// styleControl use it.
std::unique_ptr<View> GtkBackend::makeControl(Window &, ControlKind kind) {
  auto view = std::make_unique<GtkHostView>();
  GtkHostView &v = *view;
  v.widget = makeWidget(v, kind);
  listenToClicks(v, kind);
  styleControl(v.widget, kind);
  g_object_set_data(G_OBJECT(v.widget), kViewKey, &v);
  // The inner text view carries the key too, so the view can be found from either widget.
  if (v.inner) g_object_set_data(G_OBJECT(v.inner), kViewKey, &v);
  return view;
}

void GtkBackend::applyControl(View &view, ControlChange change) {
  GtkHostView &v = host(view);
  // GTK emits the same signals for changes made by code as for those of the user. The flag stays
  // up during the whole change so that the handlers which test it report nothing.
  v.setting = true;
  switch (change) {
    case ControlChange::Text: showText(v); break;
    // These share one function because a slider or a progress bar is drawn from several of these
    // fields together.
    case ControlChange::Value:
    case ControlChange::Range:
    case ControlChange::Busy: showValue(v); break;
    case ControlChange::Enabled: gtk_widget_set_sensitive(v.widget, view.enabled); break;
    case ControlChange::Small: setClass(v.widget, "tv-small", view.small); break;
    case ControlChange::Hint:
      gtk_widget_set_tooltip_text(v.widget, view.hint.empty() ? nullptr : view.hint.c_str());
      break;
    case ControlChange::Align: showAlign(v); break;
    case ControlChange::Locked: showLocked(v); break;
    case ControlChange::Image: showImage(v); break;
    case ControlChange::Tabs: showTabs(v); break;
    case ControlChange::Selection: showSelection(v); break;
  }
  v.setting = false;
}

// The widget's text, value and selection, which the user changes.
void GtkBackend::readControl(View &view) {
  GtkHostView &v = host(view);
  switch (view.control) {
    case ControlKind::Entry: readEntry(v); break;
    case ControlKind::TextArea: readTextArea(v); break;
    case ControlKind::Toggle: view.value = toggleValue(v.widget); break;
    case ControlKind::CheckBox: view.value = checkValue(v.widget); break;
    case ControlKind::Slider:
    case ControlKind::VerticalSlider:
      // Rounded as in onSliderMoved, so that a value read here agrees with the one reported.
      view.value = static_cast<int32_t>(std::lround(gtk_range_get_value(GTK_RANGE(v.widget))));
      break;
    // GTK answers -1 for a notebook without pages.
    case ControlKind::Tabs: view.value = gtk_notebook_get_current_page(GTK_NOTEBOOK(v.widget)); break;
    default: break;
  }
}

void GtkBackend::applyDefault(Window &window) {
  GtkWindow *shown = GTK_WINDOW(host(window).widget);
  if (!window.defaultButton) {
    gtk_window_set_default(shown, nullptr);
    return;
  }
  GtkWidget *button = host(*window.defaultButton).widget;
  // GTK accepts a widget as the window's default only if it is marked as able to be one, so this
  // comes first.
  gtk_widget_set_can_default(button, TRUE);
  gtk_window_set_default(shown, button);
}

// The setting flag is not raised here, so onTabChosen stores and reports the change as if the user
// had clicked the tab. The range test keeps out negative numbers, which GTK would take for the
// last page.
void GtkBackend::chooseTab(View &view, int32_t index) {
  if (index >= 0 && index < static_cast<int32_t>(view.tabs.size()))
    gtk_notebook_set_current_page(GTK_NOTEBOOK(host(view).widget), index);
}

// Acts as a user's drag: a move goes through onSliderMoved, which stores and reports the value
// after GTK has clamped it to the range. A release ignores the value given and reports the one the
// view holds, so the moves have to come first.
void GtkBackend::moveSlider(View &view, int32_t value, bool release) {
  if (release)
    ReportControl(view, EventKind::ValueDone, view.value, 0, kButtonPrimary, 0);
  else
    gtk_range_set_value(GTK_RANGE(host(view).widget), value);
}

}  // namespace talvenor::host::gtk
