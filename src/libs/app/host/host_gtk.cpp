// The GTK 3 backend on X11: what users see. Every window holds one container
// that puts each view exactly at the framework's rectangle (the framework, not
// GTK, lays out); an application style sheet takes away GTK's minimum sizes
// so that controls fit the framework's layouts.
// The host layer's own names come first: Xlib defines None and Window.
#include "host_internal.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#undef None
#undef FocusIn
#undef FocusOut

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace talvenor::host {

namespace {

// GTK keeps what it sets up once per process, and its accessibility bridge
// drops some of that on the floor; in the sanitizer build those blocks are
// not this program's leaks.
bool initGtk() {
#if defined(__SANITIZE_ADDRESS__)
  // The guard lives until the function returns, so the call in the return statement still runs
  // inside it.
  __lsan::ScopedDisabler ignoreGtkSetUp;
#endif
  // The checking form reports a display that cannot be opened as FALSE, where gtk_init would end
  // the process. With null for both arguments GTK parses no command line.
  return gtk_init_check(nullptr, nullptr);
}

// ---------------------------------------------------------------- the container

// Children sit at the rectangles they are given; the container asks for the
// content size it is told to have, and for no minimum while the window may be
// resized.
struct TvLayoutChild {
  // Borrowed: the parent link made in layoutAdd holds the reference, not this record.
  GtkWidget *widget;
  // Relative to the container's own corner. It is all zero between layoutAdd and the moment
  // placeInLayout fills it in.
  GdkRectangle rect;
};

// The instance record of a GObject type. The parent has to stay the first member, because GObject
// and GTK cast the same pointer to their own types. GObject hands out zeroed memory, so the list
// starts empty and fixedSize starts FALSE without any code here.
struct TvLayout {
  GtkContainer parent;
  GList *children;  // TvLayoutChild
  // The content size that applyFrame or onConfigure last settled. It is reported as the natural
  // size, and as the minimum too when fixedSize is set.
  int wantWidth, wantHeight;
  gboolean fixedSize;
};

struct TvLayoutClass {
  GtkContainerClass parent;
};

GType tv_layout_get_type();
// The macro declares tv_layout_init and tv_layout_class_init, which follow below, and defines the
// tv_layout_parent_class pointer through which layoutFinalize chains up.
G_DEFINE_TYPE(TvLayout, tv_layout, GTK_TYPE_CONTAINER)

TvLayout *asLayout(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, tv_layout_get_type(), TvLayout); }

// A linear search by widget pointer. Null means the widget is not a child, which placeInLayout
// takes as the sign to add it and layoutRemove as nothing to do.
TvLayoutChild *findChild(TvLayout *layout, GtkWidget *widget) {
  for (GList *item = layout->children; item; item = item->next) {
    auto *child = static_cast<TvLayoutChild *>(item->data);
    if (child->widget == widget) return child;
  }
  return nullptr;
}

// Without a window of its own the container shares the GdkWindow of its parent, so allocations are
// counted in that window and layoutAllocate has to add the container's own offset. The 1 by 1 size
// stands until applyFrame gives a real one.
void tv_layout_init(TvLayout *layout) {
  gtk_widget_set_has_window(GTK_WIDGET(layout), FALSE);
  layout->wantWidth = layout->wantHeight = 1;
}

// Behind gtk_container_add. The new record has an empty rectangle, so a caller that goes round
// placeInLayout gets a child of 1 by 1 at the container's corner. Setting the parent takes over
// the floating reference of a fresh widget.
void layoutAdd(GtkContainer *container, GtkWidget *widget) {
  TvLayout *layout = asLayout(container);
  auto *child = g_new0(TvLayoutChild, 1);
  child->widget = widget;
  layout->children = g_list_append(layout->children, child);
  gtk_widget_set_parent(widget, GTK_WIDGET(container));
}

// Behind gtk_container_remove, and reached as well when a child widget is destroyed while it still
// has its parent. Unparenting may drop the last reference to the widget, so after that line just
// the record is used, not the widget.
void layoutRemove(GtkContainer *container, GtkWidget *widget) {
  TvLayout *layout = asLayout(container);
  TvLayoutChild *child = findChild(layout, widget);
  if (!child) return;
  gtk_widget_unparent(widget);
  layout->children = g_list_remove(layout->children, child);
  g_free(child);
}

// GTK walks the children through this for drawing, mapping and destroying. The unnamed flag asks
// for internal children too; this container has none, so both kinds of walk are the same.
void layoutForall(GtkContainer *container, gboolean, GtkCallback callback, gpointer data) {
  TvLayout *layout = asLayout(container);
  for (GList *item = layout->children; item;) {
    auto *child = static_cast<TvLayoutChild *>(item->data);
    item = item->next;  // the callback may remove the child
    callback(child->widget, data);
  }
}

// Turns the framework's rectangles into GTK allocations. With the container at (0, 60) below the
// bars, a child whose rectangle is x 10, y 5, width 0, height 20 lands at (10, 65) with the size 1
// by 20: a side of zero is raised to 1. Hidden children get no allocation until they are visible
// and a new layout pass runs.
void layoutAllocate(GtkWidget *widget, GtkAllocation *allocation) {
  gtk_widget_set_allocation(widget, allocation);
  for (GList *item = asLayout(widget)->children; item; item = item->next) {
    auto *child = static_cast<TvLayoutChild *>(item->data);
    if (!gtk_widget_get_visible(child->widget)) continue;
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(child->widget, &minimum, nullptr);  // GTK wants to be asked first
    GtkAllocation place{allocation->x + child->rect.x, allocation->y + child->rect.y, std::max(1, child->rect.width),
                        std::max(1, child->rect.height)};
    gtk_widget_size_allocate(child->widget, &place);
  }
}

// With a wanted width of 400 the answer is a natural width of 400, and a minimum of 400 in a fixed
// window or 1 in a sizable one. A larger minimum in a sizable window would keep the user from
// making it smaller. layoutHeight follows the same rule.
void layoutWidth(GtkWidget *widget, int *minimum, int *natural) {
  TvLayout *layout = asLayout(widget);
  *natural = layout->wantWidth;
  *minimum = layout->fixedSize ? layout->wantWidth : 1;
}

void layoutHeight(GtkWidget *widget, int *minimum, int *natural) {
  TvLayout *layout = asLayout(widget);
  *natural = layout->wantHeight;
  *minimum = layout->fixedSize ? layout->wantHeight : 1;
}

// Frees the records that are still in the list, not the widgets. The parent class must be called
// last, since it releases the memory the list pointer was read from.
void layoutFinalize(GObject *object) {
  g_list_free_full(asLayout(object)->children, g_free);
  G_OBJECT_CLASS(tv_layout_parent_class)->finalize(object);
}

// Runs once, before the first instance exists, and fills the table through which GTK calls the
// functions above. Drawing is not replaced, so GtkContainer's own handler goes on to draw the
// children.
void tv_layout_class_init(TvLayoutClass *layoutClass) {
  G_OBJECT_CLASS(layoutClass)->finalize = layoutFinalize;
  GtkWidgetClass *widgetClass = GTK_WIDGET_CLASS(layoutClass);
  widgetClass->size_allocate = layoutAllocate;
  widgetClass->get_preferred_width = layoutWidth;
  widgetClass->get_preferred_height = layoutHeight;
  GtkContainerClass *containerClass = GTK_CONTAINER_CLASS(layoutClass);
  containerClass->add = layoutAdd;
  containerClass->remove = layoutRemove;
  containerClass->forall = layoutForall;
}

// The first call for a widget adds it, later calls just change its rectangle, so callers need not
// know which case they have. Nothing moves at once: the queued resize leads to layoutAllocate in
// the next layout pass, and several placements in a row share that pass.
void placeInLayout(GtkWidget *layoutWidget, GtkWidget *widget, const Rect &rect) {
  TvLayout *layout = asLayout(layoutWidget);
  TvLayoutChild *child = findChild(layout, widget);
  if (!child) {
    gtk_container_add(GTK_CONTAINER(layoutWidget), widget);
    child = findChild(layout, widget);
    if (!child) return;  // GTK refuses a widget that has another parent
  }
  child->rect = {rect.x, rect.y, rect.width, rect.height};
  gtk_widget_queue_resize(layoutWidget);
}

// Buttons and entries of the theme want 34 pixels; the framework's layouts
// give 20 to 22. Controls show their text in the face and at the sizes the
// framework measures with, so that what it sized fits.
constexpr char kStyleSheet[] =
    "button, entry, spinbutton, combobox button, checkbutton, radiobutton {"
    " min-height: 0; min-width: 0; padding: 1px 4px; }\n"
    "entry { padding-top: 0; padding-bottom: 0; }\n"
    ".tv-control, .tv-control * { font-family: sans-serif; font-size: 13px; }\n"
    ".tv-control.tv-small, .tv-control.tv-small * { font-size: 11px; }\n"
    ".tv-arrows button { min-height: 0; min-width: 0; padding: 0; }\n"
    "progressbar.tv-control trough, progressbar.tv-control progress { min-height: 0; min-width: 0; }\n"
    "scale.tv-control { min-height: 0; min-width: 0; padding: 3px 8px; }\n"
    "scale.tv-control.vertical { padding: 8px 3px; }\n"
    "scale.tv-control trough { min-height: 4px; min-width: 4px; margin: 0; }\n"
    "scale.tv-control slider { min-height: 13px; min-width: 13px; margin: -5px; }\n"
    "notebook.tv-control tab { min-height: 0; min-width: 0; padding: 2px 6px; }\n";

// The View a widget of a control stands for is kept on the widget.
constexpr const char *kViewKey = "talvenor-view";

// ---------------------------------------------------------------- handles

class Gtk;
// Declared ahead of the class because the static signal handlers inside it reach the backend this
// way; the data GTK hands them is the window or the view, not the backend.
Gtk &gtk();

// Owns the top-level widget. The container, the bars and the widgets inside go when that widget is
// destroyed, so the other pointers here are borrowed. The destructor is defined after Gtk because
// it has to call into it.
struct GtkHostWindow : Window {
  ~GtkHostWindow() override;
  GtkWidget *widget = nullptr;
  // The TvLayout that holds the views. In a document window it sits in a box below the bars; in
  // other windows it is the direct child.
  GtkWidget *layout = nullptr;
  // Document windows: the menu bar and the tool bar above the content, in
  // a box of their own.
  GtkWidget *bars = nullptr;
  // Null until showBars builds it, then replaced whenever the menu model changes, so the pointer
  // must not be kept elsewhere.
  GtkWidget *menuBar = nullptr;
  GtkWidget *toolRow = nullptr;
  // Ties a widget to its place in the menu model. The pair of menu pointer and position is the key
  // barWidget searches by, while onBarItem searches by widget. Neither pointer is owned.
  struct BarEntry {
    Menu *menu;
    int32_t position;
    GtkWidget *widget;
  };
  std::vector<BarEntry> barEntries;  // the menu bar's items, as last built
  int barsShown = 0;                 // the bars' height the window's size allows for
};

// The order in the destructor matters: the timers carry this object as their data and must be gone
// before it is. Destroying the widget takes it out of its container and drops the signal handlers
// connected to it.
struct GtkHostView : View {
  ~GtkHostView() override {
    stopTimers();
    if (widget) gtk_widget_destroy(widget);
  }
  // The id is set to 0 as the source is removed, so a second call finds nothing to do and GLib is
  // not asked to remove a source twice.
  void stopTimers() {
    for (guint *source : {&repeat, &pulse})
      if (*source) g_source_remove(std::exchange(*source, 0));
  }
  GtkWidget *widget = nullptr;
  GtkWidget *inner = nullptr;  // what takes the focus and the text: a text area's text view
  GtkWidget *label = nullptr, *picture = nullptr;  // a pop-up button's text and image
  // Set for scroll bars alone, null for drawing views and controls. The scroll bar widget holds
  // the reference.
  GtkAdjustment *adjustment = nullptr;
  // True while applyScrollBar writes the adjustment, so that onScrollValue can tell the
  // framework's change from the user's.
  bool settingBar = false;
  bool setting = false;  // the framework changes the widget: no event
  guint repeat = 0;      // held little arrows
  // The direction of the little arrow that was pressed last, 1 for up and -1 for down.
  // onArrowRepeat reads it because a timer has no event to take it from.
  int32_t part = 0;
  guint pulse = 0;  // a busy progress bar
};

// A source of 0 means the timer is not armed. The source's data is this object, so the destructor
// must remove a source that is still waiting.
struct GtkTimer : Timer {
  ~GtkTimer() override {
    if (source) g_source_remove(source);
  }
  guint source = 0;
};

// Holds one reference to the GDK cursor. showPointer takes a reference of its own, so this object
// may go while its image is still on the screen.
struct GtkCursor : Cursor {
  ~GtkCursor() override { g_object_unref(cursor); }
  GdkCursor *cursor = nullptr;
};

// Allocated on its own and held by pointer in watches_: GLib gets the address as callback data,
// and a record stored in the vector directly would move when the vector grows.
struct FdWatch {
  int fd;
  FdCallback callback;
  void *data;
  guint source;
};

// Unchecked casts. They hold because makeWindow, makeView and makeControl create these derived
// types; a handle from another backend must not come here.
GtkHostWindow &host(Window &window) { return static_cast<GtkHostWindow &>(window); }
GtkHostView &host(View &view) { return static_cast<GtkHostView &>(view); }

// ---------------------------------------------------------------- keys and qualifiers

uint16_t qualifiersOf(guint state) {
  // GDK may report the Super key through its own mask or through Mod4, so either one counts as the
  // command qualifier. Locks such as Caps Lock have no bit here and drop out.
  uint16_t bits = 0;
  if (state & GDK_MOD1_MASK) bits |= kQualOption;
  if (state & GDK_SHIFT_MASK) bits |= kQualShift;
  if (state & GDK_CONTROL_MASK) bits |= kQualControl;
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) bits |= kQualCommand;
  return bits;
}

// The way back from qualifiersOf, used for the driver's key events and for the keys shown in
// menus. Command sets both Super masks, and qualifiersOf turns the pair into the one bit again, so
// a round trip keeps the qualifiers.
guint stateOf(uint16_t qualifiers) {
  guint state = 0;
  if (qualifiers & kQualOption) state |= GDK_MOD1_MASK;
  if (qualifiers & kQualShift) state |= GDK_SHIFT_MASK;
  if (qualifiers & kQualControl) state |= GDK_CONTROL_MASK;
  if (qualifiers & kQualCommand) state |= GDK_SUPER_MASK | GDK_MOD4_MASK;
  return state;
}

// The qualifier bit of a modifier key, 0 for another key.
uint16_t qualifierKey(guint keyval) {
  // The left and the right key of a pair give the same bit. onKey uses a result other than 0 to
  // send a qualifier event instead of a key event.
  switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return kQualShift;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return kQualControl;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
      return kQualOption;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
      return kQualCommand;
    default:
      return 0;
  }
}

// One row of the table that is read in both directions: by keyval in frameworkKey, by code in
// keyvalOf.
struct KeyName {
  guint keyval;
  uint32_t code;
};

// Several keyvals may share a code, and the search from code to keyval stops at the first row, so
// the main key must stand before its keypad twin: kKeyLeft gives GDK_KEY_Left, not
// GDK_KEY_KP_Left. The function keys count up from kKeyF1, so F3 is kKeyF1 + 2, and the keypad
// digits count up from kKeyKeypad0 in the same way.
constexpr KeyName kKeyNames[] = {
    {GDK_KEY_Left, kKeyLeft},          {GDK_KEY_KP_Left, kKeyLeft},         {GDK_KEY_Right, kKeyRight},
    {GDK_KEY_KP_Right, kKeyRight},     {GDK_KEY_Up, kKeyUp},                {GDK_KEY_KP_Up, kKeyUp},
    {GDK_KEY_Down, kKeyDown},          {GDK_KEY_KP_Down, kKeyDown},         {GDK_KEY_Home, kKeyHome},
    {GDK_KEY_KP_Home, kKeyHome},       {GDK_KEY_End, kKeyEnd},              {GDK_KEY_KP_End, kKeyEnd},
    {GDK_KEY_Page_Up, kKeyPageUp},     {GDK_KEY_KP_Page_Up, kKeyPageUp},    {GDK_KEY_Page_Down, kKeyPageDown},
    {GDK_KEY_KP_Page_Down, kKeyPageDown}, {GDK_KEY_Return, kKeyReturn},     {GDK_KEY_KP_Enter, kKeyEnter},
    {GDK_KEY_Tab, kKeyTab},            {GDK_KEY_ISO_Left_Tab, kKeyTab},     {GDK_KEY_KP_Tab, kKeyTab},
    {GDK_KEY_Escape, kKeyEscape},      {GDK_KEY_BackSpace, kKeyBackspace},  {GDK_KEY_Delete, kKeyDelete},
    {GDK_KEY_KP_Delete, kKeyDelete},   {GDK_KEY_F1, kKeyF1},                {GDK_KEY_F2, kKeyF1 + 1},
    {GDK_KEY_F3, kKeyF1 + 2},          {GDK_KEY_F4, kKeyF1 + 3},            {GDK_KEY_F5, kKeyF1 + 4},
    {GDK_KEY_F6, kKeyF1 + 5},          {GDK_KEY_F7, kKeyF1 + 6},            {GDK_KEY_F8, kKeyF1 + 7},
    {GDK_KEY_KP_0, kKeyKeypad0},       {GDK_KEY_KP_1, kKeyKeypad0 + 1},     {GDK_KEY_KP_2, kKeyKeypad0 + 2},
    {GDK_KEY_KP_3, kKeyKeypad0 + 3},   {GDK_KEY_KP_4, kKeyKeypad0 + 4},     {GDK_KEY_KP_5, kKeyKeypad0 + 5},
    {GDK_KEY_KP_6, kKeyKeypad0 + 6},   {GDK_KEY_KP_7, kKeyKeypad0 + 7},     {GDK_KEY_KP_8, kKeyKeypad0 + 8},
    {GDK_KEY_KP_9, kKeyKeypad0 + 9},
};

// The framework's view of a key: its character (a control character for the
// special keys, and for control with a letter as the keyboard types it) and
// its special key code.
void frameworkKey(guint keyval, guint state, uint32_t &character, uint32_t &code) {
  // Both results start at 0, and a key with neither a row in the table nor a character leaves them
  // so. onKey takes that pair as a key it has nothing to report for.
  character = code = 0;
  auto named = std::ranges::find(kKeyNames, keyval, &KeyName::keyval);
  if (named != std::end(kKeyNames)) {
    code = named->code;
    CompleteKey(character, code);
    return;
  }
  character = gdk_keyval_to_unicode(keyval);
  const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  // Control with C gives 3 whether Shift is down or not: 'c' is 0x63 and 'C' is 0x43, and both
  // keep 3 in their low five bits. Digits and punctuation pass unchanged.
  if ((state & GDK_CONTROL_MASK) && letter) character &= 0x1F;
}

// The key GTK would report for a framework key.
guint keyvalOf(uint32_t character, uint32_t code) {
  // A special key code wins over the character. A code without a row in the table falls through to
  // the character.
  if (code) {
    auto named = std::ranges::find(kKeyNames, code, &KeyName::code);
    if (named != std::end(kKeyNames)) return named->keyval;
  }
  // 3 becomes GDK_KEY_c. Tab, Return and Backspace are control characters too, so a caller that
  // means the special key has to pass its code: a bare 9 gives the letter i. The control modifier
  // itself is not implied and comes from the qualifiers.
  if (character >= 1 && character <= 26) return GDK_KEY_a + character - 1;  // control with a letter
  return gdk_unicode_to_keyval(character);
}

// Picks the left key of the pair. The 0 for no known bit tells key() that there is no event to
// make.
guint keyvalOfQualifier(uint16_t bit) {
  switch (bit) {
    case kQualShift:
      return GDK_KEY_Shift_L;
    case kQualControl:
      return GDK_KEY_Control_L;
    case kQualOption:
      return GDK_KEY_Alt_L;
    case kQualCommand:
      return GDK_KEY_Super_L;
    default:
      return 0;
  }
}

// GDK numbers the right button 3 and the middle one 2; the framework the other way round.
uint16_t frameworkButton(guint button) {
  // Buttons beyond these three give 0, which the press handlers take as a button to leave alone.
  switch (button) {
    case 1:
      return kButtonPrimary;
    case 2:
      return kButtonMiddle;
    case 3:
      return kButtonSecondary;
    default:
      return 0;
  }
}

// The other way round for the test driver; a value that is neither secondary nor middle is sent as
// the primary button.
unsigned int xButton(uint16_t button) { return button == kButtonSecondary ? 3 : button == kButtonMiddle ? 2 : 1; }

// ---------------------------------------------------------------- the backend

// ---------------------------------------------------------------- clipboard

constexpr const char *kUtf8TextType = "text/plain;charset=utf-8";

// Targets that describe the selection rather than hold its data.
bool isBookkeepingTarget(std::string_view name) {
  // Keeps such names out of the list types() returns and makes data() refuse them without asking
  // the owner.
  return name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS";
}

// The display's CLIPBOARD selection. While this program holds it, what it
// offers is kept here and answered from here; what another program holds is
// asked for through the selection, and GTK runs the loop until it arrives
// or the owner gives up.
class SelectionClipboard final : public Clipboard {
 public:
  // GTK holds a plain pointer to this object for onGet and onClear. Giving the selection up here
  // ends that before the object is gone.
  ~SelectionClipboard() override { clear(); }

  // Copies the items first and offers them second. The info number given to GTK with a target is
  // the index into the offered list, and onGet depends on that. With UTF-8 text first and an image
  // second, the text and its alternative text targets carry 0 and the image carries 1. The bytes
  // are copied by length, so they may contain zeros and the caller's buffers may go after the
  // call.
  bool set(std::span<const ClipboardItem> items) override {
    std::vector<Offered> offered;
    GtkTargetList *targets = gtk_target_list_new(nullptr, 0);
    for (const ClipboardItem &item : items) {
      // The first item of a type wins. A repeat is skipped before it takes a number, so numbers
      // and list positions stay in step.
      if (std::ranges::find(offered, std::string_view(item.type), &Offered::first) != offered.end()) continue;
      const auto info = static_cast<guint>(offered.size());
      gtk_target_list_add(targets, gdk_atom_intern(item.type, FALSE), 0, info);
      // Programs often ask for text under older names than the MIME type. These extra targets
      // share the number of the UTF-8 item, and onGet lets GTK convert.
      if (std::string_view(item.type) == kUtf8TextType) gtk_target_list_add_text_targets(targets, info);
      offered.emplace_back(item.type, std::string(static_cast<const char *>(item.data), item.length));
    }
    gint count = 0;
    GtkTargetEntry *table = gtk_target_table_new_from_list(targets, &count);
    gtk_target_list_unref(targets);
    // Taking the selection over from ourselves first lets go of what was
    // offered before (onClear), so the new offer is kept only afterwards.
    const bool taken = gtk_clipboard_set_with_data(selection(), table, static_cast<guint>(count), onGet, onClear, this);
    gtk_target_table_free(table, count);
    // The move keeps the order of the items, so the numbers GTK has been given still lead to the
    // right ones.
    if (taken) offered_ = std::move(offered);
    return taken;
  }

  // An offer of this program is listed from memory, in the order it was given, without running the
  // main loop. Otherwise the owner is asked, and no answer gives an empty list.
  std::vector<std::string> types() override {
    std::vector<std::string> types;
    if (!offered_.empty()) {
      for (const auto &[type, data] : offered_) types.push_back(type);
      return types;
    }
    GdkAtom *atoms = nullptr;
    gint count = 0;
    // The main loop runs in here, so timers and events may be handled before the call returns, and
    // the caller's state may have changed by then.
    if (!gtk_clipboard_wait_for_targets(selection(), &atoms, &count)) return types;
    for (gint index = 0; index < count; ++index) {
      // Each name is a fresh string to be freed, and the array is freed after the loop; the atoms
      // themselves are permanent and are not.
      gchar *name = gdk_atom_name(atoms[index]);
      if (name && !isBookkeepingTarget(name)) types.emplace_back(name);
      g_free(name);
    }
    g_free(atoms);
    return types;
  }

  // The owner's answer is taken for no more than the bytes that arrived.
  bool data(const char *type, std::string &data) override {
    // While this program holds the offer, a type that is not in it is a plain no. The selection is
    // not asked, since the question would come back to this same object.
    if (!offered_.empty()) {
      auto found = std::ranges::find(offered_, std::string_view(type), &Offered::first);
      if (found == offered_.end()) return false;
      data = found->second;
      return true;
    }
    if (isBookkeepingTarget(type)) return false;
    GtkSelectionData *answer = gtk_clipboard_wait_for_contents(selection(), gdk_atom_intern(type, FALSE));
    if (!answer) return false;
    gint length = 0;
    const guchar *bytes = gtk_selection_data_get_data_with_length(answer, &length);
    // GTK gives a negative length when the owner could not deliver the type. A length of 0 with a
    // buffer is an answer of no bytes and counts as arrived, so a true result may come with an
    // empty string.
    const bool arrived = bytes && length >= 0;
    if (arrived) data.assign(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
    gtk_selection_data_free(answer);
    return arrived;
  }

  // The selection is given up just when an offer is held, so what another program has on the
  // clipboard stays. The list is emptied here as well, which does no harm if onClear has done it
  // already.
  void clear() override {
    if (!offered_.empty()) gtk_clipboard_clear(selection());
    offered_.clear();
  }

 private:
  using Offered = std::pair<std::string, std::string>;  // type, data

  // GTK owns this object and returns the same one for the display, so it is not released.
  static GtkClipboard *selection() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

  // Another program asks for one type. A text type other than the offered
  // one gets the text converted by GTK.
  static void onGet(GtkClipboard *, GtkSelectionData *answer, guint info, gpointer data) {
    const auto &offered = static_cast<SelectionClipboard *>(data)->offered_;
    if (info >= offered.size()) return;
    const auto &[type, bytes] = offered[info];
    GdkAtom target = gtk_selection_data_get_target(answer);
    // The type asked for by its own name goes out as the stored bytes. The other targets that
    // carry this number are the text ones added in set(), and for them GTK converts from UTF-8.
    // GTK takes the length as a gint, hence the cap.
    if (target == gdk_atom_intern(type.c_str(), FALSE)) {
      gtk_selection_data_set(answer, target, 8, reinterpret_cast<const guchar *>(bytes.data()),
                             static_cast<gint>(std::min<size_t>(bytes.size(), G_MAXINT)));
    } else {
      gtk_selection_data_set_text(answer, bytes.data(), static_cast<gint>(std::min<size_t>(bytes.size(), G_MAXINT)));
    }
  }

  // Another program took the clipboard, or this one replaced its offer.
  static void onClear(GtkClipboard *, gpointer data) { static_cast<SelectionClipboard *>(data)->offered_.clear(); }

  // Doubles as the sign of ownership: when it is not empty, this program holds the selection.
  // types(), data() and clear() all decide by it.
  std::vector<Offered> offered_;
};

// The backend proper. Towards the screen, the framework writes its wishes into a Window or View
// and calls an apply function, which copies them to the widget. Towards the framework, static
// signal handlers get the handle as their data, build an Event or a control report and pass it on.
// GTK emits many of the same signals for changes made by the program, so flags such as setting,
// settingBar and syncingTools_ mark those. The callbacks run inside iterate() or inside a nested
// loop of a dialog.
class Gtk final : public BackendImpl {
 public:
  bool start() {
    // Has to come before GTK opens the display. The code below uses Xlib and XTest on that
    // display, which works on the X11 backend and no other.
    gdk_set_allowed_backends("x11");
    if (!initGtk()) return false;
    // Set once GTK is up. The destructor tests it, so that a backend whose start failed can be
    // destroyed without touching GTK.
    started_ = true;
    GtkCssProvider *provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStyleSheet, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider; this one was from creating it.
    g_object_unref(provider);
    GdkDisplay *display = gdk_display_get_default();
    // The null data matters: the destructor disconnects by function and data together and passes
    // null as well.
    g_signal_connect(display, "monitor-added", G_CALLBACK(onMonitors), nullptr);
    g_signal_connect(display, "monitor-removed", G_CALLBACK(onMonitors), nullptr);
    return true;
  }

  // Sources outlive this object unless they are removed, and the watches' sources point into
  // watches_. The members follow afterwards, and the clipboard gives up its selection in its own
  // destructor.
  ~Gtk() override {
    if (!started_) return;
    if (barsIdle_) g_source_remove(barsIdle_);
    for (auto &watch : watches_) g_source_remove(watch->source);
    if (pointer_) g_object_unref(pointer_);
    g_signal_handlers_disconnect_by_func(gdk_display_get_default(), reinterpret_cast<gpointer>(onMonitors), nullptr);
  }

  Backend kind() const override { return Backend::Gtk; }

  // A negative time waits until something happens, 0 does not wait, and a positive time waits at
  // most that long. After the wait, whatever is pending is handled too. The result says whether
  // anything was done besides waiting.
  bool iterate(int32_t timeoutMs) override {
    bool handled = false;
    if (timeoutMs != 0) {
      bool timedOut = false;
      // The timeout writes to a variable on this stack frame. It removes itself when it fires; in
      // the other case it must be removed before the function returns, or it would write to a dead
      // frame later.
      const guint source = timeoutMs > 0 ? g_timeout_add(static_cast<guint>(timeoutMs), onWaitOver, &timedOut) : 0;
      const bool dispatched = g_main_context_iteration(nullptr, TRUE);
      // The timeout counts as a dispatch for GLib, so a pass in which the wait ran out is not
      // reported as work done.
      handled = dispatched && !timedOut;
      if (source && !timedOut) g_source_remove(source);
    }
    // The bound keeps a source that is ready again at once from holding the caller here for good;
    // the rest is left to the next call.
    for (int pass = 0; pass < 1000 && g_main_context_pending(nullptr); ++pass)
      handled |= g_main_context_iteration(nullptr, FALSE) != FALSE;
    return handled;
  }

  bool stalled() override { return false; }  // the display can always wake the loop
  // Milliseconds from a clock that does not jump when the system time is set, which makes it fit
  // for timers: 2,500,999 microseconds give 2500. Timer due times are compared with this clock.
  int64_t now() override { return g_get_monotonic_time() / 1000; }
  // The time of day, which may jump when the system clock is set, so delays are not measured with
  // it.
  int64_t wallClock() override { return g_get_real_time() / 1000; }
  void beep() override { gdk_display_beep(gdk_display_get_default()); }

  // The buttons run from the left: other, cancel, default, as the desktop
  // places a dialog's action last.
  AlertAnswer runAlert(Window *parent, const AlertRequest &request) override {
    // Blocks in a nested main loop until the user answers, and timers and other windows' events go
    // on meanwhile. Without a parent the dialog is centred on the screen.
    GtkWindow *owner = parent ? GTK_WINDOW(host(*parent).widget) : nullptr;
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    // The text is passed as an argument to "%s", so a percent sign in a headline is shown and not
    // read as a format.
    GtkWidget *dialog =
        gtk_message_dialog_new(owner, flags, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", request.headline.c_str());
    if (!request.explanation.empty())
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", request.explanation.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    if (!request.otherLabel.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), request.otherLabel.c_str(), kOther);
    if (!request.cancelLabel.empty())
      gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancelLabel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.defaultLabel.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Escape and the window's close button come back as GTK's own negative responses, and these
    // count as Cancel even when the dialog has no cancel button.
    if (response == GTK_RESPONSE_OK) return AlertAnswer::Default;
    return response == kOther ? AlertAnswer::Other : AlertAnswer::Cancel;
  }

  // The desktop's file chooser. The message shows above the chooser's own
  // widgets; a save asks before it replaces a file, as users expect of it.
  FileDialogAnswer runFileDialog(Window *parent, const FileDialogRequest &request) override {
    // Indexed by the numeric value of request.mode, so the order here has to follow the order of
    // that enumeration.
    static constexpr GtkFileChooserAction kActions[] = {
        GTK_FILE_CHOOSER_ACTION_OPEN, GTK_FILE_CHOOSER_ACTION_SAVE, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
    const bool save = request.mode == FileDialogMode::Save;
    GtkWindow *owner = parent ? GTK_WINDOW(host(*parent).widget) : nullptr;
    // An empty label falls back to a standard one, whose underscore marks the keyboard mnemonic.
    // Choosing a folder falls back to the label for opening.
    const char *accept = !request.acceptLabel.empty() ? request.acceptLabel.c_str() : save ? "_Save" : "_Open";
    const char *cancel = !request.cancelLabel.empty() ? request.cancelLabel.c_str() : "_Cancel";
    GtkWidget *dialog = gtk_file_chooser_dialog_new(request.title.c_str(), owner,
                                                    kActions[static_cast<int>(request.mode)], cancel,
                                                    GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // The answer is made of file system paths, so places that have none are left out.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // GTK's save action takes a single name, so the request for several files is dropped there.
    // The suggested name below is in turn used for a save alone.
    gtk_file_chooser_set_select_multiple(chooser, request.several && !save);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    if (save && !request.name.empty()) gtk_file_chooser_set_current_name(chooser, request.name.c_str());
    if (!request.message.empty()) {
      GtkWidget *message = gtk_label_new(request.message.c_str());
      gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
      gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), message, FALSE, FALSE, 6);
      // The chooser fills the content area itself, so the message is added at the end and then
      // moved to the front.
      gtk_box_reorder_child(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), message, 0);
      gtk_widget_show(message);
    }
    // The size the user left the dialog at is used again for requests with the same place key. A
    // key that has not been seen keeps GTK's size.
    if (auto size = dialogSizes_.find(request.placeKey); size != dialogSizes_.end())
      gtk_window_set_default_size(GTK_WINDOW(dialog), size->second.first, size->second.second);
    FileDialogAnswer answer;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      GSList *files = gtk_file_chooser_get_filenames(chooser);
      for (GSList *file = files; file; file = file->next) answer.paths.emplace_back(static_cast<char *>(file->data));
      g_slist_free_full(files, g_free);
      // Accepting without getting a path counts as not chosen, so callers that see chosen can rely
      // on at least one path.
      answer.chosen = !answer.paths.empty();
    }
    // Read while the dialog still exists, and stored after a cancel as well as after a choice.
    gint width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
    dialogSizes_[request.placeKey] = {width, height};
    gtk_widget_destroy(dialog);
    return answer;
  }

  std::unique_ptr<Timer> makeTimer() override { return std::make_unique<GtkTimer>(); }

  // The due time is absolute, GLib wants a delay: due 5000 at time 4200 gives 800. A due time in
  // the past gives 0 and fires in the next pass of the loop, not from inside this call. Arming
  // again replaces the earlier source, so a timer has at most one.
  void armTimer(Timer &timer) override {
    auto &t = static_cast<GtkTimer &>(timer);
    if (t.source) g_source_remove(t.source);
    const int64_t delay = std::clamp<int64_t>(t.due - now(), 0, G_MAXUINT);
    t.source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay), onTimer, &t, nullptr);
  }

  // May be called for a timer that is not armed or has already fired, since onTimer sets the id
  // back to 0.
  void disarmTimer(Timer &timer) override {
    auto &t = static_cast<GtkTimer &>(timer);
    if (t.source) g_source_remove(t.source);
    t.source = 0;
  }

  // A descriptor has one watch at most, and a new one replaces the old. Hang-up and error wake the
  // callback too, so that it learns of a closed peer even when no data is waiting.
  void watch(int fd, FdCallback callback, void *data) override {
    unwatch(fd);
    auto watch = std::make_unique<FdWatch>(FdWatch{fd, callback, data, 0});
    watch->source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onFd, watch.get());
    watches_.push_back(std::move(watch));
  }

  // The source goes first, then the record it points to. An unknown descriptor is ignored, which
  // lets watch() call this without asking.
  void unwatch(int fd) override {
    auto found = std::ranges::find_if(watches_, [fd](const auto &w) { return w->fd == fd; });
    if (found == watches_.end()) return;
    g_source_remove((*found)->source);
    watches_.erase(found);
  }

  // The primary monitor comes first and the others follow in GDK's order. Bounds include their
  // last pixel: 1920 by 1080 at the origin gives (0, 0) to (1919, 1079), hence the minus one.
  std::vector<ScreenInfo> screens() override {
    GdkDisplay *display = gdk_display_get_default();
    GdkMonitor *primary = gdk_display_get_primary_monitor(display);
    std::vector<ScreenInfo> list;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      GdkMonitor *monitor = gdk_display_get_monitor(display, i);
      ScreenInfo info;
      GdkRectangle r;
      gdk_monitor_get_geometry(monitor, &r);
      info.bounds = {r.x, r.y, r.x + r.width - 1, r.y + r.height - 1};
      gdk_monitor_get_workarea(monitor, &r);
      info.workArea = {r.x, r.y, r.x + r.width - 1, r.y + r.height - 1};
      info.widthMm = gdk_monitor_get_width_mm(monitor);
      info.heightMm = gdk_monitor_get_height_mm(monitor);
      if (monitor == primary)
        list.insert(list.begin(), info);
      else
        list.push_back(info);
    }
    return list;
  }

  // ---------------------------------------------------------------- windows

  std::unique_ptr<Window> makeWindow(const WindowSpec &spec) override {
    // Builds the widgets and connects the signals but does not show the window; showWindow does
    // that later. The container and the box are made visible here already, because showing the
    // top-level widget does not show what is inside it.
    auto window = std::make_unique<GtkHostWindow>();
    // GTK's pop-up type bypasses the window manager, so such a window gets no frame and is not
    // placed or focused by it.
    GtkWidget *widget = gtk_window_new(spec.kind == WindowKind::PopUp ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    window->widget = widget;
    switch (spec.kind) {
      case WindowKind::Requester:
      case WindowKind::SubRequester:
        gtk_window_set_type_hint(GTK_WINDOW(widget), GDK_WINDOW_TYPE_HINT_DIALOG);
        break;
      case WindowKind::Floating:
      case WindowKind::Palette:
        gtk_window_set_type_hint(GTK_WINDOW(widget), GDK_WINDOW_TYPE_HINT_UTILITY);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(widget), TRUE);
        break;
      default:
        break;
    }
    // Makes positions mean the outer top left corner, frame included, which is what window.frame
    // holds and gtk_window_move is given.
    gtk_window_set_gravity(GTK_WINDOW(widget), GDK_GRAVITY_NORTH_WEST);
    // GDK delivers these kinds to a window just when they are asked for. Motion and wheel over
    // places without a view arrive through this.
    gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
    window->layout = GTK_WIDGET(g_object_new(tv_layout_get_type(), nullptr));
    if (spec.kind == WindowKind::Document) {
      GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      window->bars = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      gtk_box_pack_start(GTK_BOX(box), window->bars, FALSE, FALSE, 0);
      // The content takes the space that is left; the bars above keep their natural height.
      gtk_box_pack_start(GTK_BOX(box), window->layout, TRUE, TRUE, 0);
      gtk_container_add(GTK_CONTAINER(widget), box);
      gtk_widget_show(box);
    } else {
      gtk_container_add(GTK_CONTAINER(widget), window->layout);
    }
    gtk_widget_show(window->layout);
    // The handlers cast their data back to Window, so the pointer is converted to Window before it
    // becomes untyped.
    Window *handle = window.get();
    g_signal_connect(widget, "delete-event", G_CALLBACK(onDelete), handle);
    g_signal_connect(widget, "configure-event", G_CALLBACK(onConfigure), handle);
    g_signal_connect(widget, "notify::is-active", G_CALLBACK(onActive), handle);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(onKey), handle);
    g_signal_connect(widget, "key-release-event", G_CALLBACK(onKey), handle);
    g_signal_connect(widget, "motion-notify-event", G_CALLBACK(onWindowMotion), handle);
    g_signal_connect(widget, "scroll-event", G_CALLBACK(onWindowScroll), handle);
    // The native window does not exist yet, so the current pointer shape is set once it does.
    g_signal_connect(widget, "realize", G_CALLBACK(onRealize), nullptr);
    g_signal_connect(widget, "set-focus", G_CALLBACK(onSetFocus), handle);
    // A palette coming back with its application does not take the keyboard.
    if (spec.kind == WindowKind::Palette) gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
    // A borrowed pointer; the window's destructor takes it out again through forget().
    windows_.push_back(window.get());
    if (window->bars) showBars(*window);
    return window;
  }

  void forget(GtkHostWindow &window) { std::erase(windows_, &window); }

  // The position is set before the window is shown, so that it does not appear somewhere else
  // first and then jump.
  void showWindow(Window &window, bool show) override {
    GtkWidget *widget = host(window).widget;
    if (show) {
      gtk_window_move(GTK_WINDOW(widget), window.frame.left, window.frame.top);
      gtk_widget_show(widget);
    } else {
      gtk_widget_hide(widget);
    }
  }

  // Content 640 by 400 under bars of 60 asks for a window of 640 by 460: GTK's size leaves out the
  // window manager's frame but includes the bars. The container is told the content size as well,
  // since it answers GTK's size questions. Sizes below 1 are raised, because GTK does not accept
  // them.
  void applyFrame(Window &window) override {
    GtkHostWindow &w = host(window);
    const Size content = ContentSize(window);
    TvLayout *layout = asLayout(w.layout);
    layout->wantWidth = std::max(1, content.width);
    layout->wantHeight = std::max(1, content.height);
    gtk_widget_queue_resize(w.layout);
    gtk_window_move(GTK_WINDOW(w.widget), window.frame.left, window.frame.top);
    gtk_window_resize(GTK_WINDOW(w.widget), layout->wantWidth, layout->wantHeight + barsHeight(w));
  }

  // A negative maximum stands for no limit and becomes G_MAXSHORT, since X keeps window sizes in
  // 16 bits. Smaller values than 1 become 1.
  void applyLimits(Window &window) override {
    GdkGeometry geometry{};
    geometry.min_width = std::max(1, window.minimum.width);
    geometry.min_height = std::max(1, window.minimum.height);
    geometry.max_width = window.maximum.width < 0 ? G_MAXSHORT : std::max(1, window.maximum.width);
    geometry.max_height = window.maximum.height < 0 ? G_MAXSHORT : std::max(1, window.maximum.height);
    gtk_window_set_geometry_hints(GTK_WINDOW(host(window).widget), nullptr, &geometry,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }

  // GTK has no modified mark of its own: a leading bullet stands for it.
  void applyTitle(Window &window) override {
    // Both branches allocate, so the one g_free below fits either of them.
    gchar *title = window.modified ? g_strconcat("\u2022 ", window.title, nullptr) : g_strdup(window.title);
    gtk_window_set_title(GTK_WINDOW(host(window).widget), title);
    g_free(title);
  }

  void applyFlags(Window &window) override {
    GtkHostWindow &w = host(window);
    const bool sizable = window.flags & kWindowSizeBox;
    // Has to change together with the resizable flag. GTK gives a window that is not resizable the
    // size its content asks for, and with a minimum of 1 that request would no longer pin the
    // content to its size.
    asLayout(w.layout)->fixedSize = !sizable;
    gtk_window_set_resizable(GTK_WINDOW(w.widget), sizable);
    gtk_window_set_deletable(GTK_WINDOW(w.widget), (window.flags & kWindowCloseBox) != 0);
    gtk_widget_queue_resize(w.layout);
  }

  void applyModal(Window &window) override { gtk_window_set_modal(GTK_WINDOW(host(window).widget), window.modal); }

  // A null parent removes an earlier relation. The window manager keeps a transient window above
  // its parent.
  void applyParent(Window &window) override {
    GtkWindow *parent = window.parent ? GTK_WINDOW(host(*window.parent).widget) : nullptr;
    gtk_window_set_transient_for(GTK_WINDOW(host(window).widget), parent);
  }

  void raiseWindow(Window &window, bool front) override {
    GdkWindow *native = gtk_widget_get_window(host(window).widget);
    // A window that has not been realized has no native window yet, and so no place in the
    // stacking order to change.
    if (!native) return;
    if (front)
      gdk_window_raise(native);
    else
      gdk_window_lower(native);
  }

  // Asked for by the program, activation happens now: the time of the last
  // input would lose against a later change of focus by another program.
  void activateWindow(Window &window) override {
    // The server's time can be asked for through an existing native window. A hidden or unrealized
    // window takes the other branch, where gtk_window_present also shows it.
    GtkWidget *widget = host(window).widget;
    GdkWindow *native = gtk_widget_get_window(widget);
    if (native && gtk_widget_get_visible(widget))
      gtk_window_present_with_time(GTK_WINDOW(widget), gdk_x11_get_server_time(native));
    else
      gtk_window_present(GTK_WINDOW(widget));
  }

  // Null when another program has the keyboard, or when no window is active yet.
  Window *activeWindow() override {
    for (GtkHostWindow *window : windows_)
      if (gtk_window_is_active(GTK_WINDOW(window->widget))) return window;
    return nullptr;
  }

  // The area includes its last pixel, so (0, 0) to (9, 9) is 10 by 10. This just marks it: the
  // drawing comes later as a draw signal, and marks made before that are gathered together.
  void invalidate(View &view, const Bounds &area) override {
    gtk_widget_queue_draw_area(host(view).widget, area.left, area.top, area.right - area.left + 1,
                               area.bottom - area.top + 1);
  }

  // ---------------------------------------------------------------- views

  std::unique_ptr<View> makeView(Window &, ViewKind kind) override {
    // A drawing view gets the raw input signals and draws through the framework. The other kinds
    // are scroll bars, which report in two ways: change-value comes before GTK moves the bar and
    // can stop it, value-changed comes after it has moved.
    auto view = std::make_unique<GtkHostView>();
    View *handle = view.get();
    if (kind == ViewKind::Drawing) {
      GtkWidget *area = gtk_drawing_area_new();
      gtk_widget_set_can_focus(area, TRUE);
      gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
      g_signal_connect(area, "draw", G_CALLBACK(onDraw), handle);
      g_signal_connect(area, "button-press-event", G_CALLBACK(onButton), handle);
      g_signal_connect(area, "button-release-event", G_CALLBACK(onButton), handle);
      g_signal_connect(area, "motion-notify-event", G_CALLBACK(onViewMotion), handle);
      g_signal_connect(area, "scroll-event", G_CALLBACK(onViewScroll), handle);
      g_signal_connect(area, "popup-menu", G_CALLBACK(onPopupMenuKey), handle);
      view->widget = area;
    } else {
      view->adjustment = gtk_adjustment_new(0, 0, 110, 1, 10, 10);
      const GtkOrientation orientation =
          kind == ViewKind::VerticalBar ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
      view->widget = gtk_scrollbar_new(orientation, view->adjustment);
      g_signal_connect(view->widget, "change-value", G_CALLBACK(onScrollChange), handle);
      g_signal_connect(view->adjustment, "value-changed", G_CALLBACK(onScrollValue), handle);
      g_signal_connect(view->widget, "scroll-event", G_CALLBACK(onBarScroll), handle);
    }
    return view;
  }

  // Serves for the first placement and for later moves. A hidden view stays in the container and
  // keeps its rectangle, and layoutAllocate passes over it.
  void placeView(View &view) override {
    GtkHostView &v = host(view);
    placeInLayout(host(*view.window).layout, v.widget, view.frame);
    gtk_widget_set_visible(v.widget, view.visible);
  }

  // view.window must already be the new window, while from is the one whose container still holds
  // the widget. Removing it drops the container's reference, which may be the last, so one is held
  // across the gap when the widget has no parent.
  void moveView(View &view, Window &from) override {
    GtkWidget *widget = host(view).widget;
    g_object_ref(widget);
    gtk_container_remove(GTK_CONTAINER(host(from).layout), widget);
    placeView(view);
    g_object_unref(widget);
  }

  // Asking for the focus a view already has does nothing, so no pair of events is sent for it. The
  // focus events are queued and reach the framework after this call has returned, not from inside
  // it.
  void focusView(View &view) override {
    Window &window = *view.window;
    if (window.focus == &view) return;
    if (window.focus) queueViewEvent(*window.focus, EventKind::FocusOut);
    window.focus = &view;
    gtk_widget_grab_focus(host(view).widget);
    queueViewEvent(view, EventKind::FocusIn);
  }

  void applyScrollBar(View &view) override {
    GtkHostView &v = host(view);
    v.settingBar = true;
    const double page = std::max(1, view.page);
    // GTK lets the value run up to the upper end less the page size, so the page is added to the
    // framework's maximum: maximum 100 and page 20 give an upper end of 120 and a highest value of
    // 100. The step for clicks beside the thumb is at least 1, even when the page is 0.
    gtk_adjustment_configure(v.adjustment, view.value, 0, view.maximum + view.page, 1, page, view.page);
    v.settingBar = false;
  }

  // ---------------------------------------------------------------- controls

  std::unique_ptr<View> makeControl(Window &, ControlKind kind) override {
    // Makes the bare widget and connects its signals. Text, value and state come later through
    // applyControl, and the rectangle through placeView.
    auto view = std::make_unique<GtkHostView>();
    GtkHostView &v = *view;
    switch (kind) {
      case ControlKind::PushButton:
      case ControlKind::BevelButton:
      case ControlKind::FlatButton:
      case ControlKind::RoundButton: v.widget = gtk_button_new(); break;
      case ControlKind::HelpButton: v.widget = gtk_button_new_with_label("?"); break;
      case ControlKind::Toggle: v.widget = gtk_toggle_button_new(); break;
      case ControlKind::CheckBox: v.widget = gtk_check_button_new(); break;
      case ControlKind::Arrows: v.widget = makeArrows(v); break;
      case ControlKind::Entry:
        v.widget = gtk_entry_new();
        g_signal_connect(v.widget, "changed", G_CALLBACK(onTextChanged), &v);
        break;
      case ControlKind::TextArea:
        // Two widgets: the scrolled window is what gets placed and shown as a whole, the text view
        // inside holds the text and takes the keyboard. The inner one is made visible here because
        // placeView changes the outer one alone.
        v.widget = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(v.widget), GTK_SHADOW_IN);
        v.inner = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(v.inner), GTK_WRAP_WORD_CHAR);
        gtk_container_add(GTK_CONTAINER(v.widget), v.inner);
        gtk_widget_show(v.inner);
        g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner)), "changed", G_CALLBACK(onTextChanged), &v);
        break;
      case ControlKind::Slider:
      case ControlKind::VerticalSlider: {
        const bool vertical = kind == ControlKind::VerticalSlider;
        v.widget =
            gtk_scale_new_with_range(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
        gtk_scale_set_draw_value(GTK_SCALE(v.widget), FALSE);
        gtk_range_set_inverted(GTK_RANGE(v.widget), vertical);  // the maximum at the top
        g_signal_connect(v.widget, "value-changed", G_CALLBACK(onSliderMoved), &v);
        g_signal_connect(v.widget, "button-release-event", G_CALLBACK(onSliderReleased), &v);
        break;
      }
      case ControlKind::Progress: v.widget = gtk_progress_bar_new(); break;
      case ControlKind::Tabs:
        v.widget = gtk_notebook_new();
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(v.widget), TRUE);
        g_signal_connect(v.widget, "switch-page", G_CALLBACK(onTabChosen), &v);
        break;
      case ControlKind::Frame: v.widget = gtk_frame_new(nullptr); break;
      case ControlKind::Label:
        v.widget = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(v.widget), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(v.widget), PANGO_WRAP_WORD_CHAR);
        gtk_label_set_xalign(GTK_LABEL(v.widget), 0);
        gtk_label_set_yalign(GTK_LABEL(v.widget), 0);
        break;
      case ControlKind::PopUpButton: v.widget = makePopUpButton(v); break;
      case ControlKind::ToolButton:
        // A toggle button, so that it can stay down, but its press handlers keep the mouse from
        // GTK; the pressed look comes from the value set in showValue.
        v.widget = gtk_toggle_button_new();
        // Motion is wanted while a button is held, which is what following a press needs.
        gtk_widget_add_events(v.widget, GDK_BUTTON_MOTION_MASK);
        g_signal_connect(v.widget, "button-press-event", G_CALLBACK(onToolButton), &v);
        g_signal_connect(v.widget, "button-release-event", G_CALLBACK(onToolButton), &v);
        g_signal_connect(v.widget, "motion-notify-event", G_CALLBACK(onToolMotion), &v);
        break;
      case ControlKind::Panel:
        v.widget = gtk_drawing_area_new();
        gtk_widget_set_has_window(v.widget, FALSE);  // draws, and lets the mouse through
        // onDraw casts its data to View, unlike the control handlers, which cast to GtkHostView,
        // so the pointer is converted first.
        g_signal_connect(v.widget, "draw", G_CALLBACK(onDraw), static_cast<View *>(&v));
        break;
    }
    if (isButton(kind) || kind == ControlKind::Toggle || kind == ControlKind::CheckBox) {
      g_signal_connect(v.widget, "clicked", G_CALLBACK(onClicked), &v);
      // The check box is left out, so other mouse buttons on it are not reported as hits.
      if (kind != ControlKind::CheckBox)
        g_signal_connect(v.widget, "button-press-event", G_CALLBACK(onOtherButton), &v);
    }
    if (kind == ControlKind::FlatButton) gtk_button_set_relief(GTK_BUTTON(v.widget), GTK_RELIEF_NONE);
    if (kind == ControlKind::RoundButton || kind == ControlKind::HelpButton)
      gtk_style_context_add_class(gtk_widget_get_style_context(v.widget), "circular");
    gtk_style_context_add_class(gtk_widget_get_style_context(v.widget), "tv-control");
    // onSetFocus finds the view by this pointer when the user moves the focus to a control. It is
    // not owned and has to go with the widget.
    g_object_set_data(G_OBJECT(v.widget), kViewKey, &v);
    if (v.inner) g_object_set_data(G_OBJECT(v.inner), kViewKey, &v);
    return view;
  }

  // GTK emits its change signals during the calls below, not afterwards, so the flag around the
  // switch is enough to let the handlers tell these changes from the user's. Code that returned
  // early from the switch would leave the control silent for good.
  void applyControl(View &view, ControlChange change) override {
    GtkHostView &v = host(view);
    v.setting = true;
    switch (change) {
      case ControlChange::Text: showText(v); break;
      case ControlChange::Value:
      case ControlChange::Range:
      case ControlChange::Busy: showValue(v); break;
      case ControlChange::Enabled: gtk_widget_set_sensitive(v.widget, view.enabled); break;
      case ControlChange::Small: setClass(v.widget, "tv-small", view.small); break;
      case ControlChange::Hint:
        // Null takes the tooltip away; an empty string is turned into it.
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
  void readControl(View &view) override {
    // The text has to be stored before the selection, because storeSelection converts GTK's
    // positions with the help of view.text. Kinds not named here have nothing the user can change
    // and are left as they are.
    GtkHostView &v = host(view);
    switch (view.control) {
      case ControlKind::Entry: {
        view.text = gtk_entry_get_text(GTK_ENTRY(v.widget));
        gint start = 0, end = 0;
        gtk_editable_get_selection_bounds(GTK_EDITABLE(v.widget), &start, &end);
        storeSelection(view, start, end);
        break;
      }
      case ControlKind::TextArea: {
        GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner));
        GtkTextIter first, last;
        gtk_text_buffer_get_bounds(buffer, &first, &last);
        // The buffer returns a fresh copy, to be freed after the assignment, while the entry above
        // returns its own string, which must not be freed.
        gchar *text = gtk_text_buffer_get_text(buffer, &first, &last, FALSE);
        view.text = text;
        g_free(text);
        gtk_text_buffer_get_selection_bounds(buffer, &first, &last);
        storeSelection(view, gtk_text_iter_get_offset(&first), gtk_text_iter_get_offset(&last));
        break;
      }
      case ControlKind::Toggle: view.value = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(v.widget)) ? 1 : 0; break;
      case ControlKind::CheckBox: view.value = checkValue(v.widget); break;
      case ControlKind::Slider:
      case ControlKind::VerticalSlider:
        // GTK keeps a double that may lie between whole numbers while the thumb is dragged.
        // Rounding here and in onSliderMoved is the same, so both give one value.
        view.value = static_cast<int32_t>(std::lround(gtk_range_get_value(GTK_RANGE(v.widget))));
        break;
      // -1 when there are no tabs.
      case ControlKind::Tabs: view.value = gtk_notebook_get_current_page(GTK_NOTEBOOK(v.widget)); break;
      default: break;
    }
  }

  // What GTK gave the widget in its last layout pass, which differs from view.frame as long as a
  // requested change has not been laid out.
  Rect placedFrame(View &view) override {
    GtkAllocation allocation;
    gtk_widget_get_allocation(host(view).widget, &allocation);
    return {allocation.x, allocation.y, allocation.width, allocation.height};
  }

  // ---------------------------------------------------------------- menus

  // The pop-up is made afresh from its menu each time it pops up, and
  // destroyed when it closes.
  void popUpMenu(const PopUp &shown) override {
    // An earlier pop-up is closed first, which also empties popUp_, so that buildMenu adds its
    // entries to a clean list. The serial goes back with the report and tells the framework which
    // pop-up was answered.
    closeMenu();
    popUp_.serial = shown.serial;
    popUp_.menu = buildMenu(*shown.menu);
    g_signal_connect(popUp_.menu, "deactivate", G_CALLBACK(onMenuDeactivate), nullptr);
    GtkWidget *anchor = shown.at ? host(*shown.at).widget : nullptr;
    // A copy of the event being handled, or null when the program opens the menu by itself; the
    // copy must be freed. GTK uses it to tell which press or key opened the menu.
    GdkEvent *trigger = gtk_get_current_event();
    // The menu's top left corner goes to the anchor's bottom left corner. An anchor that is not on
    // the screen has no place to hang a menu from, so the pointer's place is used.
    if (anchor && gtk_widget_get_mapped(anchor))
      gtk_menu_popup_at_widget(GTK_MENU(popUp_.menu), anchor, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    else
      gtk_menu_popup_at_pointer(GTK_MENU(popUp_.menu), trigger);
    if (trigger) gdk_event_free(trigger);
    // The current choice starts highlighted. A position that is not in the menu finds no widget,
    // and nothing is selected.
    if (GtkWidget *current = itemWidget(shown.menu, shown.current))
      gtk_menu_shell_select_item(GTK_MENU_SHELL(popUp_.menu), current);
  }

  void closeMenu() override {
    if (popUp_.idle) g_source_remove(popUp_.idle);
    GtkWidget *menu = popUp_.menu;
    // The state is emptied before the menu is taken down. Popping down may emit deactivate, and
    // onMenuDeactivate then finds a different menu on record and queues no report, so closing from
    // here is silent.
    popUp_ = {};
    if (!menu) return;
    gtk_menu_popdown(GTK_MENU(menu));
    gtk_widget_destroy(menu);
  }

  // The item is activated as a click would, then the menu closes.
  void chooseMenuItem(Menu &menu, int32_t position) override {
    // Activating records the choice in onMenuItem, and deactivating queues the report, so the
    // order must stay. An item that cannot be chosen closes the menu with no choice recorded.
    if (!popUp_.menu) return;
    if (GtkWidget *item = itemWidget(&menu, position)) gtk_widget_activate(item);
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(popUp_.menu));
  }

  // The menu bars of the document windows are built again once the changes
  // of a pass are over, and not while the user has one of them open.
  void menuBarChanged() override {
    // Many changes in one pass lead to a single rebuild. Until it has run, the id other than 0
    // marks the bars as older than the model.
    if (!barsIdle_) barsIdle_ = g_idle_add(onBarsIdle, nullptr);
  }

  // The buttons are made anew from the model, then showBars takes account of the new height.
  // Windows that are not document windows have no bars and are passed over.
  void toolBarChanged(Window &window) override {
    GtkHostWindow &w = host(window);
    if (!w.bars) return;
    buildToolBar(w);
    showBars(w);
  }

  bool chooseMenuBarItem(Window &window, Menu &menu, int32_t position) override {
    // A rebuild that is still queued is done now, or the search would run over entries of the old
    // model.
    flushBars();
    GtkWidget *widget = barWidget(host(window), &menu, position);
    if (!widget) return false;
    gtk_widget_activate(widget);
    return true;
  }

  std::string shownMenuKey(Window &window, Menu &menu, int32_t position) override {
    flushBars();
    GtkWidget *widget = barWidget(host(window), &menu, position);
    GtkWidget *label = widget ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    // Read from the label on the screen, not from the model, so the answer is what the user sees.
    // A separator or an item without a key gives an empty string.
    if (!label || !GTK_IS_ACCEL_LABEL(label)) return {};
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
    if (!key) return {};
    gchar *text = gtk_accelerator_get_label(key, modifiers);
    std::string shown = text ? text : "";
    g_free(text);
    return shown;
  }

  void contextMenuKey(Window &window) override {
    GtkWidget *widget = host(window).widget;
    gtk_widget_realize(widget);
    GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free releases the window with the event, so the event needs a reference of its
    // own. The window was realized above because the event cannot do without a native window.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = GDK_KEY_Menu;
    GdkKeymapKey *keys = nullptr;
    gint count = 0;
    // GTK's key handling looks at the hardware code as well as the keyval. If the layout has no
    // such key, the code stays 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_Menu, &keys,
                                          &count) &&
        count > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Handles the event before it returns, so the result is visible to the caller without a pass
    // of the loop.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  bool clickToolItem(Window &window, int32_t position) override {
    GtkWidget *bar = host(window).toolRow;
    // The position counts separators too, as buildToolBar adds one widget for each item. A
    // separator or a position past the end gives false.
    GtkToolItem *item = bar ? gtk_toolbar_get_nth_item(GTK_TOOLBAR(bar), position) : nullptr;
    if (!item || !GTK_IS_TOOL_BUTTON(item)) return false;
    // The tool item is a shell; the button that reacts to activation is its child. The toggled
    // signal then leads to onToolItem.
    gtk_widget_activate(gtk_bin_get_child(GTK_BIN(item)));
    return true;
  }

  // On the screen, and the content laid out below it.
  bool toolBarOnScreen(Window &window) override {
    GtkHostWindow &w = host(window);
    GtkWidget *bar = w.toolRow;
    // The bar being mapped is not enough: until the next layout pass the content may still lie at
    // its old height. The two heights agree once that pass is done.
    return bar && gtk_widget_get_visible(bar) && gtk_widget_get_mapped(bar) && contentTop(w) == barsHeight(w);
  }

  // Empty bounds mean no menu is on the screen yet. The corners include the last pixel, as in
  // screens().
  Bounds shownMenuBounds() override {
    GdkWindow *native = popUp_.menu ? gtk_widget_get_window(gtk_widget_get_toplevel(popUp_.menu)) : nullptr;
    if (!native || !gdk_window_is_viewable(native)) return {};
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    return {x, y, x + gdk_window_get_width(native) - 1, y + gdk_window_get_height(native) - 1};
  }

  bool snapshotScreen(const Bounds &area, const char *path) override {
    GdkWindow *root = gdk_get_default_root_window();
    // Waits until the X server has carried out what was sent before, so that the picture shows it.
    gdk_display_sync(gdk_window_get_display(root));
    const Size size = SizeOf(area);
    GdkPixbuf *pixbuf = gdk_pixbuf_get_from_window(root, area.left, area.top, size.width, size.height);
    if (!pixbuf) return false;
    const bool saved = gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
  }

  void applyDefault(Window &window) override {
    GtkWindow *shown = GTK_WINDOW(host(window).widget);
    if (!window.defaultButton) {
      gtk_window_set_default(shown, nullptr);
      return;
    }
    GtkWidget *button = host(*window.defaultButton).widget;
    // GTK accepts just a widget with this property as the default, so it must be set first.
    gtk_widget_set_can_default(button, TRUE);
    gtk_window_set_default(shown, button);
  }

  // Leaves the setting flag alone on purpose of the call: the page change runs through onTabChosen
  // and is reported as a user's click would be. An index outside the tabs is ignored.
  void chooseTab(View &view, int32_t index) override {
    if (index >= 0 && index < static_cast<int32_t>(view.tabs.size()))
      gtk_notebook_set_current_page(GTK_NOTEBOOK(host(view).widget), index);
  }

  // Moving goes through the widget, so onSliderMoved updates view.value and reports it. The
  // release reports the end of the drag with the value reached so far, as onSliderReleased does.
  void moveSlider(View &view, int32_t value, bool release) override {
    if (release)
      ReportControl(view, EventKind::ValueDone, view.value, 0, kButtonPrimary, 0);
    else
      gtk_range_set_value(GTK_RANGE(host(view).widget), value);
  }

  // The keyboard goes nowhere, as when the user clicked another program's
  // window (X's None, with no window to fall back to: both 0, the name
  // None being taken by the host layer).
  void activateOtherProgram() override {
    Display *display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XSetInputFocus(display, 0, 0, CurrentTime);
    // Sends the request now; Xlib would otherwise keep it in its buffer until the next exchange
    // with the server.
    XFlush(display);
  }

  bool onScreen(Window &window) override { return gtk_widget_get_visible(host(window).widget); }

  // ---------------------------------------------------------------- pointers

  std::unique_ptr<Cursor> makeCursor(int32_t width, int32_t height, const uint32_t *pixels, int32_t hotX,
                                     int32_t hotY) override {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return nullptr;
    }
    unsigned char *data = cairo_image_surface_get_data(surface);
    // In bytes, and it may be more than the width times four, so rows are found through it and not
    // by counting pixels.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        reinterpret_cast<uint32_t *>(data + stride * y)[x] = premultiplied(pixels[y * width + x]);
    // Cairo must be told that its pixels were changed behind its back before the surface is used
    // as a source.
    cairo_surface_mark_dirty(surface);
    auto cursor = std::make_unique<GtkCursor>();
    cursor->cursor = gdk_cursor_new_from_surface(gdk_display_get_default(), surface, hotX, hotY);
    cairo_surface_destroy(surface);
    if (!cursor->cursor) return nullptr;
    return cursor;
  }

  // Keeps a reference of its own to the cursor shown. Windows without a native window are skipped
  // here and get the pointer from onRealize, which reads the same member.
  void showPointer(PointerShape shape, Cursor *image) override {
    if (pointer_) g_object_unref(pointer_);
    pointer_ = image ? GDK_CURSOR(g_object_ref(static_cast<GtkCursor *>(image)->cursor))
                     : gdk_cursor_new_from_name(gdk_display_get_default(), cursorName(shape));
    for (GtkHostWindow *window : windows_)
      if (GdkWindow *native = gtk_widget_get_window(window->widget)) gdk_window_set_cursor(native, pointer_);
  }

  GdkCursor *pointer() const { return pointer_; }

  Clipboard &clipboard() override { return clipboard_; }

  // ---------------------------------------------------------------- the test driver

  void key(Window &window, bool press, uint32_t character, uint32_t code, uint16_t qualifiers) override {
    GtkWidget *widget = host(window).widget;
    gtk_widget_realize(widget);
    guint keyval = keyvalOf(character, code);
    guint state = stateOf(qualifiers);
    // Character and code both 0 stand for a change of qualifiers. The event is for the lowest bit
    // that differs from the last call: from nothing to Shift gives a press of the left Shift key,
    // and back to nothing its release. The press argument is replaced by what the bit says. With
    // no difference there is no key and the call ends.
    if (character == 0 && code == 0) {  // a qualifier key: the bit that changed
      const uint16_t changed = static_cast<uint16_t>(qualifiers ^ driverQualifiers_);
      const uint16_t bit = static_cast<uint16_t>(changed & -changed);
      keyval = keyvalOfQualifier(bit);
      // X reports the modifiers as they were before the key took effect, so the old set goes into
      // the event. onKey adds or removes the new bit itself.
      state = stateOf(driverQualifiers_);
      press = (qualifiers & bit) != 0;
      driverQualifiers_ = qualifiers;
      if (!keyval) return;
    }
    GdkEvent *event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.is_modifier = qualifierKey(keyval) != 0;
    GdkKeymapKey *keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
        count > 0) {
      // repeated() recognizes a held key by this code. A keyval the layout does not have leaves it
      // 0, which is not counted as a repeat.
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Runs the handlers before it returns; unlike the mouse functions below, nothing goes through
    // the X server.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  // The press takes the way of real input: the X server moves the pointer, finds the window under
  // it and sends the event back, which arrives in a later pass of the loop. The qualifiers are not
  // used here.
  void button(Window &window, bool press, int32_t x, int32_t y, uint16_t button, uint16_t) override {
    Display *display = pointAt(window, x, y);
    if (!display) return;
    XTestFakeButtonEvent(display, xButton(button), press, CurrentTime);
    XFlush(display);
  }

  void motion(Window &window, int32_t x, int32_t y, uint16_t) override {
    if (Display *display = pointAt(window, x, y)) XFlush(display);
  }

  void wheel(Window &window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t) override {
    Display *display = pointAt(window, x, y);
    if (!display) return;
    // X has no wheel events of this kind but buttons: 4 up, 5 down, 6 left, 7 right. The size of a
    // delta does not matter, one call is one notch, and a vertical delta comes before a horizontal
    // one. The signs match those wheelDelta gives back.
    const unsigned int button = deltaY > 0 ? 4 : deltaY < 0 ? 5 : deltaX > 0 ? 6 : 7;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
  }

  // Sends the event a window manager's close button causes. onDelete reports it and stops GTK from
  // destroying the window, so the handle is not invalidated by GTK itself.
  void closeBox(Window &window) override {
    GtkWidget *widget = host(window).widget;
    gtk_widget_realize(widget);
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  void userFrame(Window &window, const Bounds &frame) override {
    GtkWidget *widget = host(window).widget;
    const Size outer = SizeOf(frame);
    gtk_window_move(GTK_WINDOW(widget), frame.left, frame.top);
    // The top inset includes the bars, as onConfigure stores it, while GTK's size covers content
    // and bars, so their height is added back. A frame 300 high with a top inset of 80, 60 of that
    // for bars, and a bottom inset of 2 gives 218 + 60 = 278. window.frame is left alone, so
    // onConfigure sees a change and reports it as the user's.
    gtk_window_resize(GTK_WINDOW(widget), std::max(1, outer.width - window.insets.left - window.insets.right),
                      std::max(1, outer.height - window.insets.top - window.insets.bottom) + barsHeight(host(window)));
  }

  void useScrollBar(View &view, int32_t part, int32_t value) override {
    GtkHostView &v = host(view);
    // The two arrows are sent as the signal a real click causes, so onScrollChange reports them
    // and the bar does not move by itself.
    if (part == -1 || part == 1) {
      gboolean stopped = FALSE;
      g_signal_emit_by_name(v.widget, "change-value", part < 0 ? GTK_SCROLL_STEP_BACKWARD : GTK_SCROLL_STEP_FORWARD,
                            static_cast<double>(view.value), &stopped);
      return;
    }
    // 0 puts the thumb at the value given, other parts move by a page: value 50 and page 20 give
    // 70 or 30. The result is held between 0 and the maximum, and onScrollValue reports it if it
    // differs.
    const int32_t wanted = part == 0 ? value : view.value + (part < 0 ? -view.page : view.page);
    gtk_adjustment_set_value(v.adjustment, std::clamp(wanted, 0, view.maximum));
  }

  void advanceClock(int64_t milliseconds) override {
    // Time here is real time, so the call lasts that long. Waiting in slices of at most 50
    // milliseconds keeps timers and events running in between.
    const int64_t end = now() + milliseconds;
    while (now() < end) iterate(static_cast<int32_t>(std::min<int64_t>(end - now(), 50)));
  }

  bool idle() override {
    // The round trip brings in events the server had still to send; without it the queue could
    // look empty too early.
    gdk_display_sync(gdk_display_get_default());
    return !g_main_context_pending(nullptr);
  }

  // The point is counted from the content's corner, below the bars. The result has alpha in the
  // top byte: red 0x12, green 0x34 and blue 0x56 without an alpha channel give 0xFF123456. 0
  // stands for a point outside or a window not on the screen.
  uint32_t readPixel(Window &window, int32_t x, int32_t y) override {
    GdkPixbuf *pixbuf = capture(window);
    if (!pixbuf) return 0;
    uint32_t pixel = 0;
    if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(pixbuf) && y < gdk_pixbuf_get_height(pixbuf)) {
      const guchar *p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                        x * gdk_pixbuf_get_n_channels(pixbuf);
      const uint32_t alpha = gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 0xFF;
      pixel = alpha << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    g_object_unref(pixbuf);
    return pixel;
  }

  bool snapshot(Window &window, const char *path) override {
    GdkPixbuf *pixbuf = capture(window);
    if (!pixbuf) return false;
    const bool saved = gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
  }

 private:
  // Positive, while GTK's own responses are negative, so the two cannot be confused.
  static constexpr gint kOther = 1;  // the response of the third button
  std::map<int32_t, std::pair<gint, gint>> dialogSizes_;  // file dialogs by place key
  // Cairo's ARGB32 wants the colours multiplied by the alpha. The 127 rounds to the nearest whole
  // number: a channel of 255 at alpha 128 gives (32640 + 127) / 255 = 128. At alpha 255 a channel
  // comes out unchanged.
  static uint32_t premultiplied(uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    auto channel = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
    return alpha << 24 | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 | channel(argb & 0xFF);
  }

  // Names from the CSS cursor set, looked up in the desktop's cursor theme. "none" gives an
  // invisible pointer, and shapes without a case get the arrow.
  static const char *cursorName(PointerShape shape) {
    switch (shape) {
      case PointerShape::Busy:
        return "wait";
      case PointerShape::Cross:
        return "crosshair";
      case PointerShape::OpenHand:
        return "grab";
      case PointerShape::ClosedHand:
        return "grabbing";
      case PointerShape::IBeam:
        return "text";
      case PointerShape::Hidden:
        return "none";
      default:
        return "default";
    }
  }

  // Moves the real pointer over a content point; the X display, or NULL when
  // the window is not on the screen.
  static Display *pointAt(Window &window, int32_t x, int32_t y) {
    GdkWindow *native = gtk_widget_get_window(host(window).widget);
    if (!native || !gdk_window_is_viewable(native)) return nullptr;
    int originX = 0, originY = 0;
    gdk_window_get_origin(native, &originX, &originY);
    // The native window starts above the bars, the framework's content below them. With the window
    // at (100, 200) and bars of 60, the point (10, 5) is (110, 265) on the screen.
    originY += contentTop(host(window));
    Display *display = gdk_x11_display_get_xdisplay(gdk_window_get_display(native));
    // -1 stands for the screen the pointer is on. The request is just buffered, and the callers
    // flush it after adding their own.
    XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
    return display;
  }

  static GdkPixbuf *capture(Window &window) {
    GdkWindow *native = gtk_widget_get_window(host(window).widget);
    if (!native || !gdk_window_is_viewable(native)) return nullptr;
    gdk_display_sync(gdk_window_get_display(native));
    const int bars = contentTop(host(window));
    // The bars are cut off, so pixels and pictures start at the content's corner. The new pixbuf
    // belongs to the caller; null means the window is not on the screen.
    return gdk_pixbuf_get_from_window(native, 0, bars, gdk_window_get_width(native),
                                      std::max(1, gdk_window_get_height(native) - bars));
  }

  // Delivers later, from the main loop, so that a focus change made in the middle of other work
  // does not call into the framework at once. At this priority it runs after waiting input but
  // before GTK lays out and draws.
  static void queueViewEvent(View &view, EventKind kind) {
    struct Pending {
      View *view;
      EventKind kind;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          const auto *pending = static_cast<Pending *>(data);
          // The view may have been destroyed between queueing and now, and the stored pointer is
          // not used before this test.
          if (IsLive(pending->view)) {
            Event event;
            event.kind = pending->kind;
            Address(event, pending->view->window, pending->view);
            Deliver(event);
          }
          return G_SOURCE_REMOVE;
        },
        new Pending{&view, kind}, [](gpointer data) { delete static_cast<Pending *>(data); });
  }

  // ---------------------------------------------------------------- menu bars and tool bars

  static constexpr guint kBarsRetry = 100;  // milliseconds until an open menu bar is looked at again

  // The height the bars take above the content; 0 for other windows.
  static int barsHeight(GtkHostWindow &window) {
    // The height GTK would like for the bars now, even before it has laid them out. That is what
    // applyFrame needs to size a window ahead of the layout.
    if (!window.bars || !gtk_widget_get_visible(window.bars)) return 0;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(window.bars, &minimum, &natural);
    return natural;
  }

  // Where the content starts in the window as shown now: below the bars
  // as they were last laid out.
  static int contentTop(GtkHostWindow &window) {
    if (!window.bars) return 0;
    GtkAllocation allocation;
    gtk_widget_get_allocation(window.layout, &allocation);
    // The real position after a layout pass. A widget that has not been allocated yet lies at -1,
    // and then the wanted height has to do.
    return allocation.y >= 0 && gtk_widget_get_realized(window.layout) ? allocation.y : barsHeight(window);
  }

  // The content keeps its size when the bars come, go or change.
  void showBars(GtkHostWindow &window) {
    // Bars are built the first time they are needed; later calls just decide what is visible. An
    // empty menu bar is kept but hidden when the program has no menus.
    if (!window.menuBar) buildMenuBar(window);
    if (!window.toolRow) buildToolBar(window);
    const bool menus = MenuBar() != nullptr;
    const bool tools = window.Window::toolBar && window.toolBarShown;
    gtk_widget_set_visible(window.menuBar, menus);
    gtk_widget_set_visible(window.toolRow, tools);
    gtk_widget_set_visible(window.bars, menus || tools);
    const int height = barsHeight(window);
    // Resizing depends on the height alone. If a tool bar raises it from 25 to 65, applyFrame
    // makes the window 40 higher and the content keeps its size. With the same height the window
    // is left alone.
    if (height == window.barsShown) return;
    window.barsShown = height;
    applyFrame(window);
  }

  // Runs as an idle callback and again as a timeout while a menu is open. In both cases the
  // running source ends, and barsIdle_ holds either the next source or 0. It stays set during the
  // wait, so menuBarChanged adds no second one.
  static gboolean onBarsIdle(gpointer) {
    Gtk &self = gtk();
    for (GtkHostWindow *window : self.windows_)
      if (window->menuBar && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(window->menuBar))) {
        self.barsIdle_ = g_timeout_add(kBarsRetry, onBarsIdle, nullptr);  // open: again once the user is done
        return G_SOURCE_REMOVE;
      }
    // Cleared before the rebuild, because the source that is running ends by its return value and
    // must not be removed again by id.
    self.barsIdle_ = 0;
    self.rebuildBars();
    return G_SOURCE_REMOVE;
  }

  // With nothing queued the bars already match the model and stay. Otherwise the rebuild happens
  // at once, even with a menu open, since the caller needs current entries.
  void flushBars() {
    if (!barsIdle_) return;
    g_source_remove(std::exchange(barsIdle_, 0));
    rebuildBars();
  }

  void rebuildBars() {
    for (GtkHostWindow *window : windows_)
      if (window->bars) {
        buildMenuBar(*window);
        showBars(*window);
      }
  }

  // A lasting copy of the menu bar's model: one widget an item, each
  // knowing the item it shows.
  void buildMenuBar(GtkHostWindow &window) {
    // Destroying the bar takes its items and their submenus with it, so the entries that point to
    // those widgets are dropped in the same step.
    if (window.menuBar) gtk_widget_destroy(window.menuBar);
    window.barEntries.clear();
    window.menuBar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(window.bars), window.menuBar, FALSE, FALSE, 0);
    // A box adds at the end, which after a rebuild would be below the tool bar; the menu bar
    // belongs at the top.
    gtk_box_reorder_child(GTK_BOX(window.bars), window.menuBar, 0);
    if (Menu *bar = MenuBar()) fillBarMenu(window, *bar, window.menuBar);
    gtk_widget_show_all(window.menuBar);
  }

  // Calls itself for submenus, so the entries of the whole tree end up in one list. Separators are
  // entered too, which keeps a position equal to the index in the model.
  void fillBarMenu(GtkHostWindow &window, Menu &menu, GtkWidget *shell) {
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const Menu::Item &item = menu.items[i];
      const auto position = static_cast<int32_t>(i);
      GtkWidget *widget = item.flags & kMenuItemSeparator ? gtk_separator_menu_item_new() : textItem(item);
      // An item with a submenu just opens it and reports no command, so the activate handler is
      // left to the plain items.
      if (item.submenu) {
        GtkWidget *submenu = gtk_menu_new();
        fillBarMenu(window, *item.submenu, submenu);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      } else if (!(item.flags & kMenuItemSeparator)) {
        g_signal_connect(widget, "activate", G_CALLBACK(onBarItem), &window);
      }
      window.barEntries.push_back({&menu, position, widget});
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    }
  }

  // A text item with its check mark, its state and its key.
  static GtkWidget *textItem(const Menu::Item &item) {
    GtkWidget *widget = nullptr;
    if (item.flags & kMenuItemChecked) {
      widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      // Setting the mark activates the item as far as GTK is concerned. The callers connect their
      // handlers after this function returns, so building a menu does not report a command.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    } else {
      widget = gtk_menu_item_new_with_label(item.text.c_str());
    }
    gtk_widget_set_sensitive(widget, !(item.flags & kMenuItemDisabled));
    showKey(widget, item.key);
    return widget;
  }

  // Shown only: the host serves the keys itself (an accelerator group
  // would take Ctrl+C and Ctrl+V from the text fields).
  static void showKey(GtkWidget *widget, const MenuKey &key) {
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(widget));
    if (!key.key || !label || !GTK_IS_ACCEL_LABEL(label)) return;
    guint keyval = 0;
    // Function keys are mapped by their distance from the first: kKeyF1 + 4 shows F5. Other keys
    // are taken as characters and put in lower case, the form in which GTK expects the key of an
    // accelerator.
    if (key.key >= kKeyF1 && key.key < kKeyF1 + 20)
      keyval = GDK_KEY_F1 + (key.key - kKeyF1);
    else
      keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(key.key));
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, static_cast<GdkModifierType>(stateOf(key.qualifiers)));
  }

  // Two menus may have items at the same position, so both the menu and the position have to
  // match. The pointer lasts until the next rebuild.
  static GtkWidget *barWidget(GtkHostWindow &window, const Menu *menu, int32_t position) {
    for (const GtkHostWindow::BarEntry &entry : window.barEntries)
      if (entry.menu == menu && entry.position == position) return entry.widget;
    return nullptr;
  }

  // A check item the user activated shows its own state until the model says
  // otherwise: the bar is built again from the model.
  static void onBarItem(GtkMenuItem *widget, gpointer data) {
    auto *window = static_cast<GtkHostWindow *>(data);
    if (gtk().barsIdle_) return;  // the bar shows a model that changed since
    for (const GtkHostWindow::BarEntry &entry : window->barEntries) {
      if (entry.widget != GTK_WIDGET(widget)) continue;
      if (!Choosable(*entry.menu, entry.position)) return;
      // Read before the report, because the framework may change the menus while it handles the
      // command. For the same reason the loop is left right afterwards.
      const uint32_t command = entry.menu->items[static_cast<size_t>(entry.position)].command;
      // Queues the rebuild before the command goes out. If the command changes the model, that
      // change is covered by the same rebuild.
      if (GTK_IS_CHECK_MENU_ITEM(widget)) gtk().menuBarChanged();
      ReportCommand(window, command, currentQualifiers());
      return;
    }
  }

  // One widget is inserted for each item, separators included, so GTK's index in the bar is the
  // index in the model. clickToolItem and onToolItem rely on that.
  void buildToolBar(GtkHostWindow &window) {
    if (window.toolRow) gtk_widget_destroy(window.toolRow);
    window.toolRow = gtk_toolbar_new();
    gtk_toolbar_set_style(GTK_TOOLBAR(window.toolRow), GTK_TOOLBAR_BOTH);
    gtk_box_pack_start(GTK_BOX(window.bars), window.toolRow, FALSE, FALSE, 0);
    ToolBar *bar = window.Window::toolBar;
    for (size_t i = 0; bar && i < bar->items.size(); ++i) {
      const ToolBar::Item &item = bar->items[i];
      GtkToolItem *tool = nullptr;
      if (item.separator) {
        tool = gtk_separator_tool_item_new();
      } else {
        GtkWidget *image = nullptr;
        if (!item.image.empty()) {
          GdkPixbuf *pixbuf = pixbufOf(item);
          image = gtk_image_new_from_pixbuf(pixbuf);
          g_object_unref(pixbuf);
        }
        tool = gtk_toggle_tool_button_new();
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(tool), item.label.c_str());
        if (image) gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(tool), image);
        // The state is set before the handler is connected, so showing a selected item does not
        // send its command.
        gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(tool), item.selected);
        if (!item.hint.empty()) gtk_tool_item_set_tooltip_text(tool, item.hint.c_str());
        gtk_widget_set_sensitive(GTK_WIDGET(tool), item.enabled);
        // The command is kept on the widget as it was when the bar was built, so it goes out even
        // if the handler finds the model changed.
        g_object_set_data(G_OBJECT(tool), "tv-command", GUINT_TO_POINTER(item.command));
        g_signal_connect(tool, "toggled", G_CALLBACK(onToolItem), &window);
      }
      gtk_toolbar_insert(GTK_TOOLBAR(window.toolRow), tool, -1);
    }
    gtk_widget_show_all(window.toolRow);
  }

  static GdkPixbuf *pixbufOf(const ToolBar::Item &item) {
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, item.imageWidth, item.imageHeight);
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int32_t y = 0; y < item.imageHeight; ++y)
      for (int32_t x = 0; x < item.imageWidth; ++x) {
        // One 32-bit value with alpha on top becomes four bytes in the order red, green, blue,
        // alpha: 0x80FF2010 is stored as FF, 20, 10, 80. Unlike a cursor image the colours are not
        // multiplied by the alpha, since GdkPixbuf keeps them apart.
        const uint32_t argb = item.image[static_cast<size_t>(y * item.imageWidth + x)];
        guchar *p = pixels + y * stride + x * 4;
        p[0] = static_cast<guchar>(argb >> 16);
        p[1] = static_cast<guchar>(argb >> 8);
        p[2] = static_cast<guchar>(argb);
        p[3] = static_cast<guchar>(argb >> 24);
      }
    return pixbuf;
  }

  // The button shows the item's selected state, not the click's: it is set
  // back before the command goes out.
  static void onToolItem(GtkToggleToolButton *button, gpointer data) {
    Gtk &self = gtk();
    if (self.syncingTools_) return;
    auto *window = static_cast<GtkHostWindow *>(data);
    ToolBar *bar = window->Window::toolBar;
    const gint position = gtk_toolbar_get_item_index(GTK_TOOLBAR(window->toolRow), GTK_TOOL_ITEM(button));
    if (!bar || position < 0 || static_cast<size_t>(position) >= bar->items.size()) return;
    // Setting the button back emits toggled again from inside this handler. The flag makes that
    // inner call return, or one click would go on toggling.
    self.syncingTools_ = true;
    gtk_toggle_tool_button_set_active(button, bar->items[static_cast<size_t>(position)].selected);
    self.syncingTools_ = false;
    // Comes last, as the command may lead to a new tool bar and thus destroy this button.
    ReportCommand(window, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), "tv-command")), currentQualifiers());
  }

  // ---------------------------------------------------------------- menu helpers

  // Which item of which menu a menu item widget stands for.
  struct MenuEntry {
    Menu *menu;
    int32_t position;
    GtkWidget *widget;
  };

  // What belongs to the pop-up that is open, emptied as a whole by closeMenu. A null chosenMenu
  // with chosen at -1 means the user dismissed it. An idle other than 0 means it has closed and
  // its report is waiting.
  struct ShownPopUp {
    GtkWidget *menu = nullptr;  // the top GtkMenu
    std::vector<MenuEntry> entries;
    Menu *chosenMenu = nullptr;
    int32_t chosen = -1;
    guint idle = 0;
    uint32_t serial = 0;
  };

  // Looks up by menu and position, since submenus share the list. Null when no pop-up is open or
  // the item is not in it.
  GtkWidget *itemWidget(const Menu *menu, int32_t position) const {
    for (const MenuEntry &entry : popUp_.entries)
      if (entry.menu == menu && entry.position == position) return entry.widget;
    return nullptr;
  }

  // Makes the widget for one item. A drawn item holds a drawing area of the size the framework
  // gave, and its rows are painted through onMenuRowDraw; the others show text.
  GtkWidget *menuItemWidget(Menu &menu, int32_t position) {
    const Menu::Item &item = menu.items[static_cast<size_t>(position)];
    if (item.flags & kMenuItemSeparator) return gtk_separator_menu_item_new();
    GtkWidget *widget = nullptr;
    if (item.flags & kMenuItemDrawn) {
      widget = gtk_menu_item_new();
      GtkWidget *row = gtk_drawing_area_new();
      gtk_widget_set_size_request(row, item.size.width, item.size.height);
      // The data is the menu item around the row, because the entry list and the highlight belong
      // to the item and not to the drawing area.
      g_signal_connect(row, "draw", G_CALLBACK(onMenuRowDraw), widget);
      gtk_container_add(GTK_CONTAINER(widget), row);
      gtk_widget_show(row);
      gtk_widget_set_sensitive(widget, !(item.flags & kMenuItemDisabled));
    } else {
      widget = textItem(item);
    }
    // Builds the submenu first, so its entries come before that of the item that opens it. Lookups
    // compare and do not rely on the order.
    if (item.submenu) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), buildMenu(*item.submenu));
    g_signal_connect(widget, "activate", G_CALLBACK(onMenuItem), nullptr);
    return widget;
  }

  // Gives the menu the style class that sets the framework's font, and enters the items under
  // their model index. The caller owns the result and attaches it or pops it up.
  GtkWidget *buildMenu(Menu &menu) {
    GtkWidget *shell = gtk_menu_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(shell), "tv-control");
    for (size_t i = 0; i < menu.items.size(); ++i) {
      const auto position = static_cast<int32_t>(i);
      GtkWidget *widget = menuItemWidget(menu, position);
      popUp_.entries.push_back({&menu, position, widget});
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
      gtk_widget_show(widget);
    }
    return shell;
  }

  // Points into the entry list, so it holds until closeMenu empties that list.
  const MenuEntry *entryOf(const GtkWidget *widget) const {
    for (const MenuEntry &entry : popUp_.entries)
      if (entry.widget == widget) return &entry;
    return nullptr;
  }

  // Records the choice and reports nothing yet. Items the model does not allow to be chosen leave
  // the record untouched.
  static void onMenuItem(GtkMenuItem *widget, gpointer) {
    ShownPopUp &shown = gtk().popUp_;
    const MenuEntry *entry = gtk().entryOf(GTK_WIDGET(widget));
    if (!entry || !Choosable(*entry->menu, entry->position)) return;
    shown.chosenMenu = entry->menu;
    shown.chosen = entry->position;
  }

  // GTK closes the menu before it activates the item chosen: the report
  // waits until both are over.
  static void onMenuDeactivate(GtkMenuShell *shell, gpointer) {
    ShownPopUp &shown = gtk().popUp_;
    // A signal from a menu that is no longer the current one is ignored, and so is a second one
    // while the report is already queued.
    if (GTK_WIDGET(shell) != shown.menu || shown.idle) return;
    shown.idle = g_idle_add(onMenuClosed, nullptr);
  }

  static gboolean onMenuClosed(gpointer) {
    ShownPopUp &shown = gtk().popUp_;
    // Cleared first: this source ends by its return value, and closeMenu would otherwise remove it
    // by id while it runs.
    shown.idle = 0;
    // Copied out because closeMenu empties popUp_. The report goes last, when the old menu is
    // gone, so that the framework may open another pop-up from it.
    Menu *menu = shown.chosenMenu;
    const int32_t position = shown.chosen;
    const uint32_t serial = shown.serial;
    gtk().closeMenu();
    ReportMenuChoice(serial, menu, position);
    return G_SOURCE_REMOVE;
  }

  static gboolean onMenuRowDraw(GtkWidget *, cairo_t *cr, gpointer data) {
    auto *item = static_cast<GtkWidget *>(data);
    const MenuEntry *entry = gtk().entryOf(item);
    // GTK may still draw a row when its menu is no longer on record; there is then no item to draw
    // for.
    if (!entry) return TRUE;
    const bool highlighted = gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT;
    DrawMenuRow(*entry->menu, entry->position, cr, highlighted);
    return TRUE;
  }

  // ---------------------------------------------------------------- control helpers

  static bool isButton(ControlKind kind) {
    // The kinds that send a plain hit on a click. Toggle and CheckBox are asked for separately by
    // the caller because they carry a state, and ToolButton has its own press handlers.
    return kind == ControlKind::PushButton || kind == ControlKind::BevelButton || kind == ControlKind::FlatButton ||
           kind == ControlKind::RoundButton || kind == ControlKind::HelpButton || kind == ControlKind::PopUpButton;
  }

  // A button showing its text, or an image instead, and a drop-down mark.
  static GtkWidget *makePopUpButton(GtkHostView &v) {
    // The text and the picture share the place before the mark. The picture is not shown here, and
    // showImage switches between the two. A long text is cut with dots instead of widening the
    // button.
    GtkWidget *button = gtk_button_new();
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    v.label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(v.label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(v.label), PANGO_ELLIPSIZE_END);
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

  static GdkPixbuf *pixbufOf(const GtkHostView &v) {
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, v.imageWidth, v.imageHeight);
    // Without a pixbuf showImage falls back: a pop-up button keeps its text, the other buttons
    // stay as they were.
    if (!pixbuf) return nullptr;
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int32_t y = 0; y < v.imageHeight; ++y)
      for (int32_t x = 0; x < v.imageWidth; ++x) {
        const uint32_t argb = v.image[static_cast<size_t>(y) * v.imageWidth + x];
        guchar *p = pixels + y * stride + x * 4;
        p[0] = static_cast<guchar>(argb >> 16);
        p[1] = static_cast<guchar>(argb >> 8);
        p[2] = static_cast<guchar>(argb);
        p[3] = static_cast<guchar>(argb >> 24);
      }
    return pixbuf;
  }

  static void setClass(GtkWidget *widget, const char *name, bool on) {
    GtkStyleContext *style = gtk_widget_get_style_context(widget);
    if (on)
      gtk_style_context_add_class(style, name);
    else
      gtk_style_context_remove_class(style, name);
  }

  static int32_t checkValue(GtkWidget *check) {
    // The mixed state is a separate property in GTK, independent of the check mark, so it is
    // tested first: 2 for mixed, then 1 or 0.
    if (gtk_toggle_button_get_inconsistent(GTK_TOGGLE_BUTTON(check))) return 2;
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)) ? 1 : 0;
  }

  // GTK counts characters, the framework UTF-16 units.
  static void storeSelection(View &view, int32_t startCharacter, int32_t endCharacter) {
    // Goes from characters to bytes to UTF-16 units. In "a", an emoji and "b", the selected emoji
    // is characters 1 to 2, bytes 1 to 5 and units 1 to 3. Positions are held within the text, and
    // the smaller one becomes the start whichever way the user selected.
    const char *text = view.text.c_str();
    const auto offset = [&](int32_t characters) {
      const glong length = g_utf8_strlen(text, -1);
      return static_cast<size_t>(g_utf8_offset_to_pointer(text, std::clamp<glong>(characters, 0, length)) - text);
    };
    view.selectionStart = UnitsBefore(view.text, offset(std::min(startCharacter, endCharacter)));
    view.selectionEnd = UnitsBefore(view.text, offset(std::max(startCharacter, endCharacter)));
  }

  // The way back: in the same text 3 units are 5 bytes and 2 characters.
  static gint charactersOf(const std::string &text, int32_t units) {
    return static_cast<gint>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + OffsetOfUnits(text, units)));
  }

  static void showText(GtkHostView &v) {
    const char *text = v.text.c_str();
    switch (v.control) {
      // Keeps the question mark it was made with.
      case ControlKind::HelpButton: break;
      case ControlKind::Entry: gtk_entry_set_text(GTK_ENTRY(v.widget), text); break;
      case ControlKind::TextArea:
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner)), text, -1);
        break;
      case ControlKind::Frame: gtk_frame_set_label(GTK_FRAME(v.widget), v.text.empty() ? nullptr : text); break;
      case ControlKind::Label: gtk_label_set_text(GTK_LABEL(v.widget), text); break;
      case ControlKind::Progress:
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(v.widget), v.text.empty() ? nullptr : text);
        // GTK would show the percentage if text were switched on without one, so an empty text
        // switches it off.
        gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(v.widget), !v.text.empty());
        break;
      case ControlKind::Arrows:
      case ControlKind::Slider:
      case ControlKind::VerticalSlider:
      case ControlKind::Tabs:
      case ControlKind::Panel: break;
      case ControlKind::PopUpButton: gtk_label_set_text(GTK_LABEL(v.label), text); break;
      default:  // buttons: an image stands in for the title
        // With an image the text stays in v.text alone, and showImage puts it on the button when
        // the image is taken away.
        if (v.image.empty()) gtk_button_set_label(GTK_BUTTON(v.widget), text);
        break;
    }
  }

  // Goes on until the source is removed, by showValue when the work is no longer busy or by the
  // view's destructor.
  static gboolean onPulse(gpointer data) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(static_cast<GtkHostView *>(data)->widget));
    return G_SOURCE_CONTINUE;
  }

  static void showValue(GtkHostView &v) {
    switch (v.control) {
      case ControlKind::Toggle:
      case ControlKind::ToolButton: gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v.widget), v.value != 0); break;
      case ControlKind::CheckBox:
        // Mixed shows as inconsistent with the check mark off, which is the state onClicked
        // expects to find when the user clicks it.
        gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(v.widget), v.value == 2);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v.widget), v.value == 1);
        break;
      case ControlKind::Slider:
      case ControlKind::VerticalSlider:
        // The range is set first, since GTK holds the value within it. Its end is at least one
        // above its start, so the slider does not get an empty range.
        gtk_range_set_range(GTK_RANGE(v.widget), v.minimum, std::max(v.minimum + 1, v.maximum));
        gtk_range_set_value(GTK_RANGE(v.widget), v.value);
        break;
      case ControlKind::Progress:
        if (v.busy) {
          // A bar that is already pulsing keeps its timer; a second one would run without an id to
          // stop it by.
          if (!v.pulse) v.pulse = g_timeout_add(100, onPulse, &v);
        } else {
          if (v.pulse) g_source_remove(std::exchange(v.pulse, 0));
          // At least 1, so a maximum of 0 does not divide by zero, and a double, so that 30 of 120
          // gives 0.25 and not 0.
          const double total = std::max(1, v.maximum);
          gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(v.widget), std::clamp(v.value / total, 0.0, 1.0));
        }
        break;
      case ControlKind::Tabs:
        // GTK takes a negative page as the last one, so no choice must not be passed on.
        if (v.value >= 0) gtk_notebook_set_current_page(GTK_NOTEBOOK(v.widget), v.value);
        break;
      default: break;
    }
  }

  static void showAlign(GtkHostView &v) {
    if (v.control != ControlKind::Label) return;
    const float x = v.align == TextAlign::Right ? 1.0f : v.align == TextAlign::Centre ? 0.5f : 0.0f;
    // Two settings are needed: this one places the text as a block within the label, the next one
    // lines up the wrapped lines with each other.
    gtk_label_set_xalign(GTK_LABEL(v.widget), x);
    gtk_label_set_justify(GTK_LABEL(v.widget), v.align == TextAlign::Right    ? GTK_JUSTIFY_RIGHT
                                               : v.align == TextAlign::Centre ? GTK_JUSTIFY_CENTER
                                                                              : GTK_JUSTIFY_LEFT);
  }

  // Locked text cannot be typed into but can still be selected and copied, unlike a disabled
  // control.
  static void showLocked(GtkHostView &v) {
    if (v.control == ControlKind::Entry) gtk_editable_set_editable(GTK_EDITABLE(v.widget), !v.locked);
    if (v.control == ControlKind::TextArea) gtk_text_view_set_editable(GTK_TEXT_VIEW(v.inner), !v.locked);
  }

  static void showImage(GtkHostView &v) {
    if (v.control == ControlKind::PopUpButton) {
      // The picture and the text exclude each other: one is shown exactly when the other is
      // hidden.
      GdkPixbuf *pixbuf = v.image.empty() ? nullptr : pixbufOf(v);
      gtk_image_set_from_pixbuf(GTK_IMAGE(v.picture), pixbuf);
      gtk_widget_set_visible(v.picture, pixbuf != nullptr);
      gtk_widget_set_visible(v.label, pixbuf == nullptr);
      if (pixbuf) g_object_unref(pixbuf);
      return;
    }
    if (v.control != ControlKind::BevelButton && v.control != ControlKind::FlatButton &&
        v.control != ControlKind::ToolButton)
      return;
    GtkButton *button = GTK_BUTTON(v.widget);
    // Without an image the text comes back, taken from v.text, where showText has left it.
    if (v.image.empty()) {
      gtk_button_set_image(button, nullptr);
      gtk_button_set_label(button, v.text.c_str());
      return;
    }
    GdkPixbuf *pixbuf = pixbufOf(v);
    if (!pixbuf) return;
    gtk_button_set_label(button, nullptr);
    gtk_button_set_image(button, gtk_image_new_from_pixbuf(pixbuf));
    // The desktop's settings may tell GTK to leave out images on buttons, which would leave this
    // one blank.
    gtk_button_set_always_show_image(button, TRUE);
    g_object_unref(pixbuf);
  }

  // The pages are empty labels, as a notebook tab cannot exist without one. Removing and adding
  // pages makes GTK switch pages by itself, and the setting flag of applyControl keeps onTabChosen
  // quiet meanwhile.
  static void showTabs(GtkHostView &v) {
    GtkNotebook *notebook = GTK_NOTEBOOK(v.widget);
    while (gtk_notebook_get_n_pages(notebook) > 0) gtk_notebook_remove_page(notebook, -1);
    for (const std::string &title : v.tabs) {
      GtkWidget *page = gtk_label_new("");
      gtk_widget_show(page);
      gtk_notebook_append_page(notebook, page, gtk_label_new(title.c_str()));
    }
    if (v.value >= 0) gtk_notebook_set_current_page(notebook, v.value);
  }

  static void showSelection(GtkHostView &v) {
    // The positions are converted with v.text, so that has to match what the widget shows.
    const gint start = charactersOf(v.text, v.selectionStart), end = charactersOf(v.text, v.selectionEnd);
    if (v.control == ControlKind::Entry) {
      gtk_editable_select_region(GTK_EDITABLE(v.widget), start, end);
    } else if (v.control == ControlKind::TextArea) {
      GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(v.inner));
      GtkTextIter first, last;
      gtk_text_buffer_get_iter_at_offset(buffer, &first, start);
      gtk_text_buffer_get_iter_at_offset(buffer, &last, end);
      // The first place given is where the cursor goes, so it ends up at the end of the selection.
      gtk_text_buffer_select_range(buffer, &last, &first);
    }
  }

  // Two small buttons one above the other; a press steps at once and again
  // while it is held.
  static GtkWidget *makeArrows(GtkHostView &v) {
    // Equal heights for the two halves. The style class takes away the padding that would not fit
    // such small buttons.
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(box), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "tv-arrows");
    struct Arrow {
      const char *sign;
      int part;
    };
    for (const Arrow &made : {Arrow{"\u25B4", 1}, Arrow{"\u25BE", -1}}) {
      GtkWidget *arrow = gtk_button_new_with_label(made.sign);
      // A click on an arrow leaves the focus where it was, for instance in the field the arrows
      // belong to.
      gtk_widget_set_focus_on_click(arrow, FALSE);
      g_object_set_data(G_OBJECT(arrow), "talvenor-part", GINT_TO_POINTER(made.part));
      g_signal_connect(arrow, "button-press-event", G_CALLBACK(onArrowPress), &v);
      g_signal_connect(arrow, "button-release-event", G_CALLBACK(onArrowRelease), &v);
      gtk_box_pack_start(GTK_BOX(box), arrow, TRUE, TRUE, 0);
      gtk_widget_show(arrow);
    }
    return box;
  }

  static gboolean onArrowPress(GtkWidget *arrow, GdkEventButton *press, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    // For a double click GDK sends an extra event besides the two presses. Passing just plain
    // presses gives one step for each.
    if (press->button != 1 || press->type != GDK_BUTTON_PRESS || !v->enabled) return FALSE;
    v->part = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(arrow), "talvenor-part"));
    if (v->repeat) g_source_remove(v->repeat);
    // Started before the report, so that a release handled during the report finds the timer and
    // can stop it. The view is not touched after the report.
    v->repeat = g_timeout_add(kArrowRepeatDelay, onArrowRepeat, v);
    ReportControl(*v, EventKind::ControlStep, 0, v->part, kButtonPrimary, qualifiersOf(press->state));
    // Lets GTK go on with the event, so the button looks pressed.
    return FALSE;
  }

  static gboolean onArrowRelease(GtkWidget *, GdkEventButton *, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    if (v->repeat) g_source_remove(std::exchange(v->repeat, 0));
    return FALSE;
  }

  static gboolean onArrowRepeat(gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    // The first wait is the longer delay set by the press, the later ones use the interval. The
    // new source is stored before the report, where a release could already come in, and the
    // running one ends by its return value.
    v->repeat = g_timeout_add(kArrowRepeatInterval, onArrowRepeat, v);
    ReportControl(*v, EventKind::ControlStep, 0, v->part, kButtonPrimary, 0);
    return G_SOURCE_REMOVE;
  }

  // Taken from the event GTK is handling. Outside an event, or for one without modifiers, the
  // answer is 0.
  static uint16_t currentQualifiers() {
    GdkModifierType state{};
    return gtk_get_current_event_state(&state) ? qualifiersOf(state) : 0;
  }

  // GTK has toggled a toggle or check box before this runs; a check box
  // leaves the mixed state on a click, which GTK would keep.
  static void onClicked(GtkButton *button, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    // Setting a toggle from the program emits clicked as well, and that is not a user's hit.
    if (v->setting) return;
    int32_t value = 0;
    if (v->control == ControlKind::CheckBox) {
      GtkToggleButton *check = GTK_TOGGLE_BUTTON(button);
      // A click on a mixed box makes it checked: value 2 becomes 1. The flag keeps the changes
      // made here from coming back in as another click.
      if (gtk_toggle_button_get_inconsistent(check)) {
        v->setting = true;
        gtk_toggle_button_set_inconsistent(check, FALSE);
        gtk_toggle_button_set_active(check, TRUE);
        v->setting = false;
      }
      value = checkValue(GTK_WIDGET(button));
    } else if (v->control == ControlKind::Toggle) {
      value = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)) ? 1 : 0;
    } else if (v->control == ControlKind::PopUpButton) {
      value = v->value;  // the choice in its menu changes it, not the click
    }
    // Stored before the report, so the framework already sees the new value in the view while it
    // handles the hit.
    v->value = value;
    ReportControl(*v, EventKind::ControlHit, value, 0, kButtonPrimary, currentQualifiers());
  }

  // GTK's buttons answer the primary button alone; the others are reported
  // as clicks that change nothing.
  static gboolean onOtherButton(GtkWidget *, GdkEventButton *press, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    const uint16_t button = frameworkButton(press->button);
    // The primary button goes on to GTK, which answers with clicked. The extra events of double
    // clicks are passed on too and not counted as hits.
    if (button == kButtonPrimary || !button || press->type != GDK_BUTTON_PRESS) return FALSE;
    const int32_t value =
        v->control == ControlKind::Toggle ? (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(v->widget)) ? 1 : 0) : 0;
    ReportControl(*v, EventKind::ControlHit, value, 0, button, qualifiersOf(press->state));
    return TRUE;
  }

  // The framework presses and releases a tool button; GTK only reports.
  static gboolean onToolButton(GtkWidget *, GdkEventButton *press, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    const uint16_t button = frameworkButton(press->button);
    // Returning TRUE keeps GTK from toggling the button, also for events that are not reported.
    if (!button || !v->enabled || (press->type != GDK_BUTTON_PRESS && press->type != GDK_BUTTON_RELEASE)) return TRUE;
    Event event;
    event.kind = press->type == GDK_BUTTON_PRESS ? EventKind::MouseDown : EventKind::MouseUp;
    Address(event, v->window, v);
    // Screen coordinates, so that a drag that leaves the button still gives a right position.
    pointerPosition(event, *v->window, v, press->x_root, press->y_root);
    event.button = button;
    event.clicks = 1;
    event.qualifiers = qualifiersOf(press->state);
    Deliver(event);
    return TRUE;
  }

  // Comes while a button is held, as makeControl asks for no other motion, so the framework can
  // follow the pointer on and off the button.
  static gboolean onToolMotion(GtkWidget *, GdkEventMotion *motion, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    Event event;
    event.kind = EventKind::MouseMove;
    Address(event, v->window, v);
    pointerPosition(event, *v->window, v, motion->x_root, motion->y_root);
    event.qualifiers = qualifiersOf(motion->state);
    Deliver(event);
    return TRUE;
  }

  // Says just that the text has changed; the new text is fetched from the widget by readControl.
  static void onTextChanged(gpointer, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    if (!v->setting) ReportControl(*v, EventKind::ValueChanged, 0, 0, 0, currentQualifiers());
  }

  // Called for each movement during a drag. onSliderReleased sends the closing ValueDone with the
  // value stored here.
  static void onSliderMoved(GtkRange *range, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    if (v->setting) return;
    v->value = static_cast<int32_t>(std::lround(gtk_range_get_value(range)));
    ReportControl(*v, EventKind::ValueChanged, v->value, 0, kButtonPrimary, 0);
  }

  static gboolean onSliderReleased(GtkWidget *, GdkEventButton *, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    ReportControl(*v, EventKind::ValueDone, v->value, 0, kButtonPrimary, 0);
    // GTK still has to end its own drag, so the event goes on.
    return FALSE;
  }

  static void onTabChosen(GtkNotebook *, GtkWidget *, guint index, gpointer data) {
    auto *v = static_cast<GtkHostView *>(data);
    if (v->setting) return;
    // The index comes from the signal, because the handler runs before the notebook has switched
    // and asking it would give the old page.
    v->value = static_cast<int32_t>(index);
    ReportControl(*v, EventKind::ControlHit, v->value, 0, kButtonPrimary, currentQualifiers());
  }

  // The user moved the focus (a click, Tab): the window follows it.
  static void onSetFocus(GtkWindow *, GtkWidget *focus, gpointer data) {
    auto *window = static_cast<Window *>(data);
    View *view = nullptr;
    // The focus may be on a widget inside a control, so the search goes up through the parents
    // until one carries a view.
    for (GtkWidget *widget = focus; widget && !view; widget = gtk_widget_get_parent(widget))
      view = static_cast<View *>(g_object_get_data(G_OBJECT(widget), kViewKey));
    if (view && (!IsLive(view) || view->window != window)) view = nullptr;
    if (view == window->focus) return;
    if (window->focus) queueViewEvent(*window->focus, EventKind::FocusOut);
    window->focus = view;
    if (view) queueViewEvent(*view, EventKind::FocusIn);
  }

  // ---------------------------------------------------------------- signal handlers

  static gboolean onWaitOver(gpointer data) {
    *static_cast<bool *>(data) = true;
    return G_SOURCE_REMOVE;
  }

  static gboolean onTimer(gpointer data) {
    auto *timer = static_cast<GtkTimer *>(data);
    // This source ends with the function, and the timer may be armed again or destroyed by its
    // callback. Clearing the id first keeps a new id from being overwritten, and the timer is not
    // touched afterwards.
    timer->source = 0;
    FireTimer(*timer);
    return G_SOURCE_REMOVE;
  }

  static gboolean onFd(gint fd, GIOCondition, gpointer data) {
    const auto *watch = static_cast<FdWatch *>(data);
    watch->callback(fd, watch->data);  // may end this very watch
    // If the callback has ended the watch, the source is already removed and this value has no
    // effect.
    return G_SOURCE_CONTINUE;
  }

  // Carries no window and no details; screens() gives the new arrangement when asked.
  static void onMonitors(GdkDisplay *, GdkMonitor *, gpointer) {
    Event event;
    event.kind = EventKind::ScreenChanged;
    Deliver(event);
  }

  static void onRealize(GtkWidget *widget, gpointer) {
    if (GdkCursor *cursor = gtk().pointer()) gdk_window_set_cursor(gtk_widget_get_window(widget), cursor);
  }

  static gboolean onDelete(GtkWidget *, GdkEvent *, gpointer data) {
    auto *window = static_cast<Window *>(data);
    Event event;
    event.kind = EventKind::WindowClose;
    Address(event, window, nullptr);
    Deliver(event);
    return TRUE;  // the framework decides what closing means
  }

  // Changes the framework asked for itself are not reported back.
  static gboolean onConfigure(GtkWidget *widget, GdkEventConfigure *configure, gpointer data) {
    // Learns what the window manager made of the window. The outer frame comes from the X server
    // and the inner size from the event, and their difference gives the insets.
    auto *window = static_cast<Window *>(data);
    GdkWindow *native = gtk_widget_get_window(widget);
    GdkRectangle outer;
    int x = 0, y = 0;
    gdk_window_get_frame_extents(native, &outer);
    gdk_window_get_origin(native, &x, &y);
    const int bars = barsHeight(host(*window));
    // The bars count as part of the top inset. With the outer frame at (100, 100), 404 by 330, the
    // inside at (102, 124), 400 by 304, and bars of 60, the insets are 2 left, 84 top, 2 right and
    // 2 bottom. They are stored even when the frame turns out unchanged.
    window->insets = {x - outer.x, y - outer.y + bars, outer.x + outer.width - (x + configure->width),
                      outer.y + outer.height - (y + configure->height)};
    const Bounds frame{outer.x, outer.y, outer.x + outer.width - 1, outer.y + outer.height - 1};
    if (frame.left == window->frame.left && frame.top == window->frame.top && frame.right == window->frame.right &&
        frame.bottom == window->frame.bottom)
      return FALSE;
    window->frame = frame;
    // The container asks for the new size from now on, not for the one the framework set earlier.
    asLayout(host(*window).layout)->wantWidth = configure->width;
    asLayout(host(*window).layout)->wantHeight = std::max(1, configure->height - bars);
    ReportFrame(*window);
    return FALSE;
  }

  // The signal says that the property changed, not to what, so the window is asked.
  static void onActive(GtkWidget *widget, GParamSpec *, gpointer data) {
    Event event;
    event.kind = gtk_window_is_active(GTK_WINDOW(widget)) ? EventKind::WindowActivated : EventKind::WindowDeactivated;
    Address(event, static_cast<Window *>(data), nullptr);
    Deliver(event);
  }

  static gboolean onKey(GtkWidget *, GdkEventKey *key, gpointer data) {
    auto *window = static_cast<Window *>(data);
    Event event;
    Address(event, window, window->focus);
    event.qualifiers = qualifiersOf(key->state);
    if (const uint16_t bit = qualifierKey(key->keyval)) {
      event.kind = EventKind::Qualifiers;
      // The state in the event is from before this key: pressing Shift arrives without the Shift
      // bit and releasing it arrives with it. The bit is therefore added or removed here.
      event.qualifiers = key->type == GDK_KEY_PRESS ? event.qualifiers | bit : event.qualifiers & ~bit;
      return Deliver(event) != 0;
    }
    if (key->type == GDK_KEY_PRESS && isContextMenuKey(key)) {
      // The focused drawing view hears it as GTK's popup-menu; a window
      // without one hears it here.
      if (window->focus && window->focus->kind == ViewKind::Drawing) return FALSE;
      ReportContextMenuKey(*window);
      return TRUE;
    }
    event.kind = key->type == GDK_KEY_PRESS ? EventKind::KeyDown : EventKind::KeyUp;
    frameworkKey(key->keyval, key->state, event.character, event.code);
    // Comes before the test for an unknown key, so that such a key too replaces the last one held.
    event.repeat = gtk().repeated(key);
    if (event.character == 0 && event.code == 0) return FALSE;
    // Menu keys come before the focused view, so a menu command works while a text field has the
    // keyboard.
    if (key->type == GDK_KEY_PRESS && ServeMenuKey(*window, event.character, event.code, event.qualifiers)) return TRUE;
    // This handler runs before GTK's own. A key the framework takes ends here; one it leaves goes
    // on to the focused widget, which is how text reaches an entry.
    return Deliver(event) != 0;
  }

  static bool isContextMenuKey(const GdkEventKey *key) {
    // Just the modifiers that matter for shortcuts are kept, so Shift with F10 is recognized with
    // Num Lock or Caps Lock on.
    const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
    return key->keyval == GDK_KEY_Menu || (key->keyval == GDK_KEY_F10 && modifiers == GDK_SHIFT_MASK);
  }

  static gboolean onPopupMenuKey(GtkWidget *, gpointer data) {
    auto *view = static_cast<View *>(data);
    if (IsLive(view) && view->window) ReportContextMenuKey(*view->window);
    return TRUE;
  }

  // A key held down repeats as presses without releases.
  uint16_t repeated(const GdkEventKey *key) {
    // Press, press of the same code is a repeat; a release or another key in between ends it.
    // Modifier keys do not come here, so Shift pressed while a letter is held does not disturb the
    // count. Code 0 is left out because it also stands for no key.
    const bool again = key->type == GDK_KEY_PRESS && key->hardware_keycode == lastKeyDown_ && lastKeyDown_ != 0;
    lastKeyDown_ = key->type == GDK_KEY_PRESS ? key->hardware_keycode : 0;
    return again ? 1 : 0;
  }

  // Goes from the screen to the content and on to the view. With the window at (100, 200), bars of
  // 60 and a view at (10, 20), the screen point (310, 420) is (210, 160) in the content and (200,
  // 140) in the view.
  static void pointerPosition(Event &event, Window &window, View *view, double rootX, double rootY) {
    int originX = 0, originY = 0;
    if (GdkWindow *native = gtk_widget_get_window(host(window).widget))
      gdk_window_get_origin(native, &originX, &originY);
    originY += contentTop(host(window));
    event.x = static_cast<int32_t>(rootX) - originX;
    event.y = static_cast<int32_t>(rootY) - originY;
    if (view) {
      event.viewX = event.x - view->frame.x;
      event.viewY = event.y - view->frame.y;
    }
  }

  // A pointer event of a drawing view, from a position in the view's own window.
  static Event viewEvent(EventKind kind, View &view, double x, double y, guint state) {
    // A drawing area has a window of its own, so GDK's position is already the view's, and the
    // content position is found by adding the view's corner.
    Event event;
    event.kind = kind;
    Address(event, view.window, &view);
    event.viewX = static_cast<int32_t>(x);
    event.viewY = static_cast<int32_t>(y);
    event.x = view.frame.x + event.viewX;
    event.y = view.frame.y + event.viewY;
    event.qualifiers = qualifiersOf(state);
    return event;
  }

  static gboolean onButton(GtkWidget *, GdkEventButton *press, gpointer data) {
    auto *view = static_cast<View *>(data);
    const uint16_t button = frameworkButton(press->button);
    // GDK adds its own events for double and triple clicks. They are dropped, since clicks_ counts
    // the plain presses.
    if (!button || (press->type != GDK_BUTTON_PRESS && press->type != GDK_BUTTON_RELEASE)) return TRUE;
    Event event = viewEvent(EventKind::MouseUp, *view, press->x, press->y, press->state);
    event.button = button;
    Gtk &self = gtk();
    if (press->type == GDK_BUTTON_PRESS) {
      event.kind = EventKind::MouseDown;
      // Counted on the press; the release that follows reports the same number, so both ends of a
      // double click carry 2.
      self.lastClicks_ = self.clicks_.press(button, event.x, event.y, press->time);
    }
    event.clicks = self.lastClicks_;
    Deliver(event);
    return TRUE;
  }

  static gboolean onViewMotion(GtkWidget *, GdkEventMotion *motion, gpointer data) {
    Event event = viewEvent(EventKind::MouseMove, *static_cast<View *>(data), motion->x, motion->y, motion->state);
    Deliver(event);
    // Ends the event here. Passed on, it would reach onWindowMotion and be reported a second time
    // without its view.
    return TRUE;
  }

  static gboolean onWindowMotion(GtkWidget *, GdkEventMotion *motion, gpointer data) {
    auto *window = static_cast<Window *>(data);
    Event event;
    event.kind = EventKind::MouseMove;
    Address(event, window, nullptr);
    // The event may come from a widget inside the window with a window of its own, so the screen
    // position is used and not the one relative to the event's window.
    pointerPosition(event, *window, nullptr, motion->x_root, motion->y_root);
    event.qualifiers = qualifiersOf(motion->state);
    Deliver(event);
    return FALSE;
  }

  // Up and left are positive, one notch at a time. A direction without a case, such as smooth
  // scrolling, gives false, and deliverWheel then sends nothing.
  static bool wheelDelta(const GdkEventScroll *scroll, Event &event) {
    switch (scroll->direction) {
      case GDK_SCROLL_UP:
        event.deltaY = 1;
        return true;
      case GDK_SCROLL_DOWN:
        event.deltaY = -1;
        return true;
      case GDK_SCROLL_LEFT:
        event.deltaX = 1;
        return true;
      case GDK_SCROLL_RIGHT:
        event.deltaX = -1;
        return true;
      default:
        return false;
    }
  }

  // The wheel over a view, or over the rest of the window (view NULL).
  static void deliverWheel(const GdkEventScroll *scroll, Window &window, View *view) {
    Event event;
    if (!wheelDelta(scroll, event)) return;
    event.kind = EventKind::Wheel;
    Address(event, &window, view);
    pointerPosition(event, window, view, scroll->x_root, scroll->y_root);
    event.qualifiers = qualifiersOf(scroll->state);
    Deliver(event);
  }

  static gboolean onViewScroll(GtkWidget *, GdkEventScroll *scroll, gpointer data) {
    auto *view = static_cast<View *>(data);
    deliverWheel(scroll, *view->window, view);
    // Keeps the same notch from being reported again by onWindowScroll.
    return TRUE;
  }

  static gboolean onWindowScroll(GtkWidget *, GdkEventScroll *scroll, gpointer data) {
    deliverWheel(scroll, *static_cast<Window *>(data), nullptr);
    return FALSE;
  }

  static gboolean onDraw(GtkWidget *, cairo_t *cr, gpointer data) {
    auto *view = static_cast<View *>(data);
    GdkRectangle clip;
    // Nothing of the view needs drawing when the clip is empty. Otherwise the clip becomes bounds
    // with the last pixel included: 50 by 20 at the corner gives (0, 0) to (49, 19).
    if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return TRUE;
    Event event;
    event.kind = EventKind::Draw;
    Address(event, view->window, view);
    // Lent for the length of this call; GTK draws on with the same context afterwards.
    event.cairo = cr;
    event.bounds = {clip.x, clip.y, clip.x + clip.width - 1, clip.y + clip.height - 1};
    Deliver(event);
    return TRUE;
  }

  // The arrows report and leave moving to the framework; page areas and the
  // thumb move the bar, which reports the new value.
  static gboolean onScrollChange(GtkRange *, GtkScrollType scroll, gdouble, gpointer data) {
    auto *view = static_cast<View *>(data);
    int32_t part = 0;
    if (scroll == GTK_SCROLL_STEP_BACKWARD || scroll == GTK_SCROLL_STEP_UP || scroll == GTK_SCROLL_STEP_LEFT) part = -1;
    if (scroll == GTK_SCROLL_STEP_FORWARD || scroll == GTK_SCROLL_STEP_DOWN || scroll == GTK_SCROLL_STEP_RIGHT) part = 1;
    // FALSE lets GTK move the bar, and onScrollValue reports where it went. For an arrow TRUE is
    // returned further down, and the bar waits for the framework to set a value.
    if (part == 0) return FALSE;
    Event event;
    event.kind = EventKind::ScrollArrow;
    Address(event, view->window, view);
    event.part = part;
    event.value = view->value;
    Deliver(event);
    return TRUE;
  }

  static gboolean onBarScroll(GtkWidget *, GdkEventScroll *scroll, gpointer data) {
    auto *view = static_cast<View *>(data);
    // With FALSE GTK scrolls the bar itself, which ends in onScrollValue. A view that wants the
    // wheel gets the event instead and the bar stays.
    if (!view->reportsWheel) return FALSE;
    deliverWheel(scroll, *view->window, view);
    return TRUE;
  }

  static void onScrollValue(GtkAdjustment *adjustment, gpointer data) {
    auto *view = static_cast<View *>(data);
    if (host(*view).settingBar) return;
    // Rounds to the nearest whole number; values are not below 0 here, so adding a half is enough:
    // 12.6 gives 13. Small movements that round to the same value are not reported.
    const auto value = static_cast<int32_t>(gtk_adjustment_get_value(adjustment) + 0.5);
    if (value == view->value) return;
    view->value = value;
    Event event;
    event.kind = EventKind::ScrollValue;
    Address(event, view->window, view);
    event.value = value;
    Deliver(event);
  }

  bool started_ = false;
  ShownPopUp popUp_;
  // In the order of creation and not owned. makeWindow adds, the window's destructor removes.
  std::vector<GtkHostWindow *> windows_;
  std::vector<std::unique_ptr<FdWatch>> watches_;
  // Holds a reference, null until showPointer is first called, and then the shape that windows
  // realized later start with.
  GdkCursor *pointer_ = nullptr;
  SelectionClipboard clipboard_;
  ClickCounter clicks_;
  uint16_t lastClicks_ = 0;
  uint16_t lastKeyDown_ = 0;
  uint16_t driverQualifiers_ = 0;
  // The source of the queued rebuild, idle or timeout. While it is not 0 the bars may show an
  // older model, and onBarItem ignores clicks on them.
  guint barsIdle_ = 0;
  bool syncingTools_ = false;
};

// The cast holds as long as this backend is the current one. Handlers and the window destructor
// come through here, so windows have to be destroyed before the backend is.
Gtk &gtk() { return static_cast<Gtk &>(*Current()); }

GtkHostWindow::~GtkHostWindow() {
  // Off the list first, so that code going through the windows no longer meets one whose widget is
  // being destroyed.
  gtk().forget(*this);
  barEntries.clear();
  gtk_widget_destroy(widget);
}

}  // namespace

std::unique_ptr<BackendImpl> MakeGtkBackend() {
  const char *display = std::getenv("DISPLAY");
  // An empty variable counts as a missing one. Null tells the caller that this backend is not
  // available.
  if (!display || !*display) return nullptr;  // without a display GTK is never touched
  auto backend = std::make_unique<Gtk>();
  // GTK could not open the display. The backend is destroyed on return, and its destructor leaves
  // GTK alone because started_ is still false.
  if (!backend->start()) return nullptr;
  return backend;
}

}  // namespace talvenor::host
