// The host layer's common part: the backend choice, the registry of live
// handles, argument checks, the loop levels, timers' rhythm, texts and the
// in-process clipboard. What touches the machine is in the backends.
#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "host_internal.h"

namespace talvenor::host {

namespace {

// Owns the objects behind one kind of handle, in the order they were made,
// and tells in constant time whether a handle names one of them: every call
// checks its handle, and every control will be a view.
template <class T>
class Registry {
 public:
  // The raw pointer is both the key in the index and the handle given out. The index keeps the
  // list position beside it, and a list position stays good while other items come and go, so
  // take() can remove an item without a search.
  T *add(std::unique_ptr<T> item) {
    T *handle = item.get();
    index_[handle] = items_.insert(items_.end(), std::move(item));
    return handle;
  }
  // Only the address is looked up and the object is not read, so a handle whose object has already
  // ended can still be asked about. A null handle answers false.
  bool has(const T *item) const { return item && index_.contains(item); }
  // The object leaves the registry; it ends with the pointer handed back,
  // so that whatever its end asks of the registry no longer finds it.
  std::unique_ptr<T> take(const T *item) {
    // The owner is moved out before the list node and the index entry go, so the object outlives
    // both. An unknown or null handle gives null back, which callers may drop.
    auto found = index_.find(item);
    if (found == index_.end()) return nullptr;
    std::unique_ptr<T> owned = std::move(*found->second);
    items_.erase(found->second);
    index_.erase(found);
    return owned;
  }
  bool empty() const { return items_.empty(); }
  // Needs a registry that is not empty, since back() of an empty list is undefined. Stop() tests
  // empty() before each call.
  T *newest() const { return items_.back().get(); }
  // The index is emptied first, so that has() already answers false for these objects while the
  // list destroys them.
  void clear() {
    index_.clear();
    items_.clear();
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  // The list owns the objects and keeps the order of their making. The index only points into it,
  // so the two must change together.
  std::list<std::unique_ptr<T>> items_;
  std::unordered_map<const T *, typename std::list<std::unique_ptr<T>>::iterator> index_;
};

// Everything the layer remembers between calls, one instance for the process. Stop() ends the
// objects and resets the pointer, the beeps and the activity, but leaves the event handler, the
// answerers, the pop-up serial and the driven mark as they were.
struct State {
  std::unique_ptr<BackendImpl> backend;
  EventHandler handler = nullptr;
  void *handlerData = nullptr;
  Registry<Window> windows;
  Registry<View> views;
  Registry<Timer> timers;
  Registry<Cursor> cursors;
  Registry<Menu> menus;
  Registry<ToolBar> toolBars;
  Menu *menuBar = nullptr;
  test::MenuAnswerer menuAnswerer = nullptr;
  void *menuAnswererData = nullptr;
  // A null menu in this record means that no pop-up is up. The record points at the menu and the
  // view without owning them, so both must clear it through closePopUp() before they end.
  PopUp popUp;
  uint32_t popUps = 0;  // pop-ups made, the serial of the last
  // Made by ParkingWindow() at the first need and owned by the windows registry. DestroyWindow()
  // sets this back to null, after which the next need makes a new one.
  Window *parking = nullptr;
  int32_t starts = 0;  // Start calls not yet matched by Stop
  uint32_t beeps = 0;
  test::AlertAnswerer alertAnswerer = nullptr;
  void *alertAnswererData = nullptr;
  test::FileDialogAnswerer fileDialogAnswerer = nullptr;
  void *fileDialogAnswererData = nullptr;
  // A flag for each level, so that QuitLoop() ends the innermost loop and leaves the outer ones
  // running.
  std::vector<bool> loops;  // one per running RunLoop: true once it is to end
  PointerShape pointer = PointerShape::Arrow;
  Cursor *image = nullptr;  // the image shown with PointerShape::Image
  bool applicationActive = false;
  bool driven = false;  // a test drives the layer: someone answers its windows
};

// Built at the first call, so code that runs before main may use the layer without depending on
// the order in which statics are set up.
State &state() {
  static State instance;
  return instance;
}

// A handle the caller may use: the backend runs and the object lives.
Window *live(Window *window) { return Current() && IsLive(window) ? window : nullptr; }
View *live(View *view) { return Current() && IsLive(view) ? view : nullptr; }

// The variable counts only when it is exactly "1". Any other text, such as "0" or "yes", leaves
// the choice to the options and to the display.
bool forcedNoDisplay(const StartOptions &options) {
  if (options.noDisplay) return true;
  const char *variable = std::getenv("TALVENOR_NODISPLAY");
  return variable && std::strcmp(variable, "1") == 0;
}

int32_t clampCoordinate(int32_t value, const char *what) {
  const int32_t clamped = std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
  if (clamped != value) TV_dprintf(globalah, "host: %s %d clamped to %d\n", what, value, clamped);
  return clamped;
}

int32_t clampSize(int32_t value, const char *what) {
  const int32_t clamped = std::clamp(value, 0, kMaxWindowSize);
  if (clamped != value) TV_dprintf(globalah, "host: %s %d clamped to %d\n", what, value, clamped);
  return clamped;
}

// Impossible frames (negative or huge sizes, far-away corners) are pulled
// back into what a screen can show.
Bounds saneFrame(const Bounds &frame) {
  // Edges are inclusive: left 10 and right 109 make a width of 100, and the result ends at 10 +
  // 100 - 1 = 109 again. The width is measured from the left edge as given, not the clamped one,
  // so a far-away window keeps its size when its corner is pulled back.
  const int32_t left = clampCoordinate(frame.left, "window left");
  const int32_t top = clampCoordinate(frame.top, "window top");
  // Worked out in 64 bits, because right minus left can overflow 32 bits when the edges are far
  // apart. clamp32 and clampSize then bring it into range. A negative width becomes 0, which gives
  // a right edge one less than the left: the empty form that IsEmpty() knows.
  const int64_t width = int64_t{frame.right} - frame.left + 1;
  const int64_t height = int64_t{frame.bottom} - frame.top + 1;
  const int32_t w = clampSize(app::clamp32(width), "window width");
  const int32_t h = clampSize(app::clamp32(height), "window height");
  return {left, top, left + w - 1, top + h - 1};
}

Rect saneRect(const Rect &rect) {
  return {clampCoordinate(rect.x, "view x"), clampCoordinate(rect.y, "view y"), clampSize(rect.width, "view width"),
          clampSize(rect.height, "view height")};
}

// Each side is treated alone. A negative value becomes -1, and so does a zero when the limit is a
// minimum, while a zero maximum is kept: {0, -5} turns into {-1, -1} as a minimum and into {0, -1}
// as a maximum.
Size saneLimit(Size size, bool minimum) {
  auto one = [minimum](int32_t value) {
    if (value < 0 || (minimum && value == 0)) return -1;
    return std::min(value, kMaxWindowSize);
  };
  return {one(size.width), one(size.height)};
}

// A window keeps no reference to a view that leaves it.
void forgetView(Window &window, const View *view) {
  if (window.focus == view) window.focus = nullptr;
  // The backend is told about the default button only. The focus and the cancel button are plain
  // fields here, and clearing them is enough for this layer.
  if (window.defaultButton == view) {
    window.defaultButton = nullptr;
    state().backend->applyDefault(window);
  }
  if (window.cancelButton == view) window.cancelButton = nullptr;
}

// Declared early because destroyView() needs it. The body stands with the menus, in the same
// unnamed namespace.
void closePopUp();

// The order matters: a pop-up at this view closes while the view is still alive, then the window
// drops its references, and the registry lets go last. The owner that take() returns is a
// temporary, so the view is destroyed at the end of that statement.
void destroyView(View *view) {
  State &s = state();
  if (s.popUp.at == view) closePopUp();
  Window *window = view->window;
  if (window) {
    std::erase(window->views, view);
    forgetView(*window, view);
  }
  s.views.take(view);
}

void removeTimer(Timer *timer) {
  State &s = state();
  // A timer that was already stopped is not found, so a second stop does nothing. The test comes
  // before disarmTimer(), which needs a live object.
  if (!s.timers.has(timer)) return;
  // Disarmed before it is destroyed, so the backend is not left with an armed timer whose object
  // is gone.
  s.backend->disarmTimer(*timer);
  s.timers.take(timer);
}

// Well-formed UTF-8 lead byte: the length of its character, 0 when it cannot lead.
size_t sequenceLength(unsigned char lead) {
  // The gaps are deliberate limits of UTF-8: 0x80 to 0xBF only continue a character, 0xC0 and 0xC1
  // could lead nothing but overlong forms, and bytes from 0xF5 up would lead beyond U+10FFFF.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the valid character at the start of text, 0 when it is not one.
size_t validCharacter(std::string_view text) {
  // The text must not be empty, since its first byte is read at once. Callers loop while something
  // is left.
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = sequenceLength(lead);
  // A character cut off by the end of the text counts as invalid: the lead byte 0xE2 with one byte
  // after it needs 3 bytes and finds 2.
  if (length == 0 || length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  // The lead byte and the continuation pattern alone let some forbidden values through, and the
  // second byte settles them. For example E0 80 80 has the right shape but is an overlong zero,
  // and ED A0 80 would be the surrogate U+D800.
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second > 0x9F) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
  return length;
}

// The longest side SetControlImage() takes. At this limit an image holds 1024 * 1024 = 1048576
// pixels, so the product of two accepted sides stays far from overflow.
constexpr int32_t kMaxImageSide = 1024;

// A text for a control: valid UTF-8 (a byte that is not becomes '?'), at most
// kMaxTextLength bytes, cut after a whole character.
std::string cleanText(const char *text) {
  std::string clean;
  // The length is sought no further than one byte past the limit, so a very long text is not
  // walked to its end.
  std::string_view rest(text, strnlen(text, kMaxTextLength + 1));
  while (!rest.empty()) {
    size_t length = validCharacter(rest);
    // Tested before the character is added, so one that would cross the limit is left out whole
    // and never split. The loop ends there, and a shorter character further on is not tried. An
    // invalid byte counts as one, the size of its '?'.
    if (clean.size() + std::max<size_t>(length, 1) > kMaxTextLength) break;
    if (length == 0) {
      clean += '?';
      length = 1;
    } else {
      clean.append(rest.data(), length);
    }
    rest.remove_prefix(length);
  }
  return clean;
}

struct SpecialKey {
  uint32_t character;
  uint32_t code;
};

// CompleteKey() searches this table by code to give a key that came without a character the
// character that belongs to it, for example 28 for kKeyLeft.
constexpr SpecialKey kSpecialKeys[] = {
    {9, kKeyTab},      {3, kKeyEnter},   {13, kKeyReturn},   {27, kKeyEscape}, {8, kKeyBackspace},
    {127, kKeyDelete}, {28, kKeyLeft},   {30, kKeyUp},       {29, kKeyRight},  {31, kKeyDown},
    {1, kKeyHome},     {11, kKeyPageUp}, {12, kKeyPageDown}, {4, kKeyEnd},
};

}  // namespace

// ---------------------------------------------------------------- the common part

BackendImpl *Current() { return state().backend.get(); }

// The handler gets the event itself and not a copy, and its answer goes back to the caller, 0 when
// no handler is set. It may call any function of the layer, even one that ends the object
// reported, so callers finish their own changes first.
int32_t Deliver(Event &event) {
  State &s = state();
  return s.handler ? s.handler(event, s.handlerData) : 0;
}

bool IsLive(const Window *window) { return state().windows.has(window); }
bool IsLive(const View *view) { return state().views.has(view); }

// The data pointers are copied from the objects at this moment, so the handler finds its own data
// without asking the layer again. A null window or view leaves null data.
void Address(Event &event, Window *window, View *view) {
  event.window = window;
  event.windowData = window ? window->data : nullptr;
  event.view = view;
  event.viewData = view ? view->data : nullptr;
}

// The bounds are those of the whole window, while the size is what remains inside its insets.
void ReportFrame(Window &window) {
  Event event;
  event.kind = EventKind::WindowBounds;
  Address(event, &window, nullptr);
  event.bounds = window.frame;
  event.size = ContentSize(window);
  Deliver(event);
}

// Nothing may touch the timer after Deliver(), because the handler may stop it and so destroy it.
// That is why a repeating timer is given its next due time and armed first. A timer that fires
// once is not taken out of the registry here; it stays until StopTimer() or Stop().
void FireTimer(Timer &timer) {
  BackendImpl *backend = Current();
  const int64_t now = backend->now();
  if (timer.repeat) {
    // Counting from the last due time and not from now keeps the rhythm. With an interval of 100
    // and a due time of 1000, a firing at 1030 is followed by 1100. A firing at 1250 finds 1100
    // already past, drops the missed beats and goes on at 1350.
    timer.due += timer.interval;
    if (timer.due <= now) timer.due = now + timer.interval;
    backend->armTimer(timer);
  }
  Event event;
  event.kind = EventKind::Timer;
  event.timer = &timer;
  event.timerData = timer.data;
  Deliver(event);
}

// Fills a fixed field and ends it with a zero. A null text counts as empty, a byte that is not
// valid UTF-8 becomes '?', and a field of no length is left alone, as there is no room even for
// the zero.
void CopyText(std::span<char> field, const char *text) {
  if (field.empty()) return;
  std::string_view rest(text ? text : "");
  size_t used = 0;
  while (!rest.empty()) {
    size_t length = validCharacter(rest);
    const bool valid = length > 0;
    if (!valid) length = 1;
    // The comparison keeps one byte for the final zero. In a field of 4 bytes, "ab" followed by a
    // character of two bytes stops at "ab", because 2 + 2 would leave no room for it.
    if (used + (valid ? length : 1) >= field.size()) break;
    if (valid)
      std::copy_n(rest.data(), length, field.data() + used);
    else
      field[used] = '?';
    used += valid ? length : 1;
    rest.remove_prefix(length);
  }
  field[used] = 0;
}

// Areas that do not meet give crossed edges rather than a special value: {0, 0, 9, 9} and {20, 0,
// 29, 9} give left 20 and right 9. Callers must ask IsEmpty() before they use the result.
Bounds Intersect(const Bounds &a, const Bounds &b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// With inclusive edges an area whose right equals its left is still one pixel wide, so only a
// right edge below the left one is empty.
bool IsEmpty(const Bounds &area) { return area.right < area.left || area.bottom < area.top; }

// A width of 0 gives a right edge of x - 1, which IsEmpty() takes as empty.
Bounds BoundsOf(const Rect &rect) { return {rect.x, rect.y, rect.x + rect.width - 1, rect.y + rect.height - 1}; }

Size SizeOf(const Bounds &area) {
  return {std::max(0, area.right - area.left + 1), std::max(0, area.bottom - area.top + 1)};
}

// Insets larger than the window itself give 0, not a negative size.
Size ContentSize(const Window &window) {
  const Size outer = SizeOf(window.frame);
  return {std::max(0, outer.width - window.insets.left - window.insets.right),
          std::max(0, outer.height - window.insets.top - window.insets.bottom)};
}

View *ViewAt(Window &window, int32_t x, int32_t y) {
  // Walked from the last view to the first, so where views overlap the one added later wins. The
  // far edges are outside: a view at x 10 with width 5 covers 10 to 14. Views that take no mouse
  // are found too, and hidden ones are passed over.
  for (auto view = window.views.rbegin(); view != window.views.rend(); ++view) {
    const Rect &f = (*view)->frame;
    if ((*view)->visible && x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height) return *view;
  }
  return nullptr;
}

// Fills in the character of a key known only by its code. A character already given is kept, and a
// code that no branch knows leaves it at 0. For example kKeyKeypad0 + 7 becomes '7'.
void CompleteKey(uint32_t &character, uint32_t &code) {
  if (character != 0 || code == 0) return;
  if (code >= kKeyF1 && code < kKeyF1 + 8) {
    character = kFunctionKeyCharacter;
  } else if (code >= kKeyKeypad0 && code < kKeyKeypad0 + 10) {
    character = '0' + (code - kKeyKeypad0);
  } else {
    auto special = std::ranges::find(kSpecialKeys, code, &SpecialKey::code);
    if (special != std::end(kSpecialKeys)) character = special->character;
  }
}

bool TakesMouse(ControlKind kind) {
  // The kinds listed only show something. A new kind takes the mouse, and through TakesFocus() the
  // keyboard as well, unless it is added here.
  switch (kind) {
    case ControlKind::Progress:
    case ControlKind::Frame:
    case ControlKind::Label:
    case ControlKind::Panel: return false;
    default: return true;
  }
}

bool TakesFocus(ControlKind kind) { return TakesMouse(kind) && kind != ControlKind::Arrows; }

// These kinds have a text selection, and while one of them has the focus ServeMenuKey() leaves the
// keys to it.
bool TakesText(ControlKind kind) { return kind == ControlKind::Entry || kind == ControlKind::TextArea; }

// InvalidateView() and ScrollView() act only on these views; for the others they do nothing.
bool DrawsItself(const View &view) {
  return view.kind == ViewKind::Drawing || (view.kind == ViewKind::Control && view.control == ControlKind::Panel);
}

// A click on any value other than 1 sets the box, so 0 and 2 both lead to 1, and 1 leads back to
// 0.
int32_t ClickedCheckBox(int32_t value) { return value == 1 ? 0 : 1; }

void ReportControl(View &view, EventKind kind, int32_t value, int32_t part, uint16_t button, uint16_t qualifiers) {
  Event event;
  event.kind = kind;
  Address(event, view.window, &view);
  event.value = value;
  event.part = part;
  event.button = button;
  event.qualifiers = qualifiers;
  Deliver(event);
}

// The application is in the front while one of its windows is active. A
// palette the background hid is shown again when it comes back; one the
// framework closed meanwhile stays closed.
void FollowApplicationActivity() {
  // Iterate() calls this after each pass, so a change of the active window is noticed once the
  // pass is over. Without a change since the last call it returns at once.
  State &s = state();
  const bool active = s.backend->activeWindow() != nullptr;
  if (active == s.applicationActive) return;
  s.applicationActive = active;
  // Gathered first and shown or hidden afterwards, so the registry is not being walked while the
  // backend works on the windows.
  std::vector<Window *> palettes;
  // One test serves both directions. On the way to the background, active is false and picks
  // palettes not hidden yet; on the way back it is true and picks those that were. The visible
  // field is left alone, as it holds what the program asked for and not what is on the screen.
  for (const auto &window : s.windows)
    if (window->kind == WindowKind::Palette && window->visible && window->backgroundHidden == active)
      palettes.push_back(window.get());
  for (Window *palette : palettes) {
    palette->backgroundHidden = !active;
    s.backend->showWindow(*palette, active);
  }
}

// Turns a byte offset in UTF-8 into a count of UTF-16 units, the measure used for text selections.
// Continuation bytes add nothing. For "a", a character of two bytes and one of four, the offset 7
// gives 1 + 1 + 2 = 4. An offset past the end counts as the end.
int32_t UnitsBefore(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  int32_t units = 0;
  for (size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;  // characters above the basic plane take two units
  }
  return units;
}

// The way back from UnitsBefore(), landing on the start of a character or the end of the text. A
// count that falls inside a pair takes the whole character: in the same seven-byte text both 3 and
// 4 units give the offset 7. Zero or negative units give 0.
size_t OffsetOfUnits(std::string_view text, int32_t units) {
  size_t offset = 0;
  while (offset < text.size() && units > 0) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    units -= byte >= 0xF0 ? 2 : 1;
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
  }
  return offset;
}

// ---------------------------------------------------------------- core

// GTK costs a start a good part of its time, so the GTK backend is a module
// beside the library, loaded only when there is a display to open, and never
// unloaded: GTK cannot be. Found by the library's own path, not by a search,
// which a sanitizer's dlopen would make from its own folder.
std::unique_ptr<BackendImpl> MakeGtkBackend() {
  const char *display = std::getenv("DISPLAY");
  // With no display named there is nothing to open, so the module is not even looked for and
  // Start() goes on to the backend without a display.
  if (!display || !*display) return nullptr;
  Dl_info library;
  // The address of this very function tells dladdr which library holds it, and so gives the path
  // of that library's file.
  if (!dladdr(reinterpret_cast<void *>(&MakeGtkBackend), &library) || !library.dli_fname) return nullptr;
  std::string path = library.dli_fname;
  // Swaps the file name and keeps the folder: "/opt/app/libA.so" becomes
  // "/opt/app/libTalvenorAppGtk.so".
  path.replace(path.find_last_of('/') + 1, std::string::npos, "libTalvenorAppGtk.so");
  // RTLD_NOW resolves every function at once, so a module that lacks something fails here, where
  // null still leads to the other backend, and not at some later call. RTLD_LOCAL keeps its
  // symbols from libraries loaded afterwards.
  void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) return nullptr;
  using Maker = BackendImpl *(*)();
  // The maker is found by its name in the module. Without it the result is null, as when the
  // module itself is absent.
  auto make = reinterpret_cast<Maker>(dlsym(module, "TalvenorAppGtkBackend"));
  return std::unique_ptr<BackendImpl>(make ? make() : nullptr);
}

// Starts are counted. While a backend runs, another call only raises the count, and its options do
// not change the backend. A start that returns None is not counted and needs no Stop().
Backend Start(const StartOptions &options) {
  State &s = state();
  if (!s.backend && !forcedNoDisplay(options)) s.backend = MakeGtkBackend();
  if (!s.backend) s.backend = MakeNoDisplayBackend();
  if (!s.backend) return Backend::None;
  ++s.starts;
  return s.backend->kind();
}

void Stop() {
  State &s = state();
  // Without a backend the count is not touched, so extra calls cannot push it below zero. Only the
  // call that matches the first start goes on to take everything down.
  if (!s.backend || --s.starts > 0) return;
  // The order from here on matters: windows and timers end through the backend, and the handle
  // checks count nothing as live without one, so the backend goes last. Windows and timers go
  // newest first.
  CloseCommandServices();
  while (!s.windows.empty()) DestroyWindow(s.windows.newest());
  while (!s.timers.empty()) removeTimer(s.timers.newest());
  s.cursors.clear();
  // The record of the pop-up points at a menu, so it is cleared before the menus end below.
  closePopUp();
  s.menuBar = nullptr;
  s.menus.clear();
  s.toolBars.clear();
  s.parking = nullptr;
  s.pointer = PointerShape::Arrow;
  s.image = nullptr;
  s.beeps = 0;
  s.applicationActive = false;
  s.backend.reset();
}

Backend ActiveBackend() { return Current() ? Current()->kind() : Backend::None; }

void SetEventHandler(EventHandler handler, void *data) {
  state().handler = handler;
  state().handlerData = data;
}

// Returns whether the backend handled something in this pass. The backend is asked for again
// afterwards, because a handler run in the pass may have called Stop().
bool Iterate(int32_t timeoutMs) {
  if (!Current()) return false;
  const bool handled = Current()->iterate(timeoutMs);
  if (Current()) FollowApplicationActivity();
  return handled;
}

void RunLoop() {
  State &s = state();
  if (!Current()) return;
  s.loops.push_back(false);
  // Loops can nest: a handler run by this loop may start another, which adds its own flag behind
  // this one. The index stays right when the vector grows and moves its contents.
  const size_t level = s.loops.size() - 1;
  // The flag is read between passes, so a quit lets the current pass finish.
  while (!s.loops[level]) {
    // Ends the loop only when the pass handled nothing and the backend says that nothing can come
    // any more. Otherwise the wait would have no end.
    if (!Iterate(-1) && Current()->stalled()) {
      TV_dprintf(globalah, "host: the loop has nothing left to wait for\n");
      break;
    }
  }
  s.loops.pop_back();
}

// Outside a loop this does nothing, and it is not remembered for the next one. A second call
// before the loop has ended changes nothing either.
void QuitLoop() {
  State &s = state();
  if (!s.loops.empty()) s.loops.back() = true;
}

int32_t LoopDepth() { return static_cast<int32_t>(state().loops.size()); }

// Tells whether someone can answer a window: a user at a display or a test. The calls of the test
// driver that act on the layer set the driven mark, and it outlives Stop().
bool Attended() { return ActiveBackend() == Backend::Gtk || state().driven; }

void NoteDriven(bool driven) { state().driven = driven; }

int64_t Now() { return Current() ? Current()->now() : 0; }
int64_t WallClock() { return Current() ? Current()->wallClock() : 0; }

void Beep() {
  if (!Current()) return;
  ++state().beeps;
  Current()->beep();
}

AlertAnswer RunAlert(Window *parent, const AlertRequest &request) {
  State &s = state();
  // The answerer is asked before the backend is looked at, so a test can answer even where no
  // backend runs. With neither, the answer is Cancel. File dialogs below follow the same order and
  // end in an empty answer.
  if (s.alertAnswerer) return s.alertAnswerer(request, s.alertAnswererData);
  if (!Current()) return AlertAnswer::Cancel;
  return Current()->runAlert(parent, request);
}

FileDialogAnswer RunFileDialog(Window *parent, const FileDialogRequest &request) {
  State &s = state();
  if (s.fileDialogAnswerer) return s.fileDialogAnswerer(request, s.fileDialogAnswererData);
  if (!Current()) return {};
  return Current()->runFileDialog(parent, request);
}

// ---------------------------------------------------------------- timers

Timer *StartTimer(uint32_t intervalMs, bool repeat, void *data) {
  BackendImpl *backend = Current();
  if (!backend) return nullptr;
  std::unique_ptr<Timer> timer = backend->makeTimer();
  // A repeating timer gets a least interval, so that one asked for at 0 does not come due again at
  // once for ever. A timer that fires once may have 0.
  timer->interval = repeat ? std::max(intervalMs, kMinTimerInterval) : intervalMs;
  timer->repeat = repeat;
  timer->data = data;
  // The due time is set and the timer registered before the backend arms it, so whatever happens
  // on arming finds a complete timer and a live handle. FireTimer() later counts on from this due
  // time.
  timer->due = backend->now() + timer->interval;
  Timer *handle = state().timers.add(std::move(timer));
  backend->armTimer(*handle);
  return handle;
}

void StopTimer(Timer *timer) {
  if (Current()) removeTimer(timer);
}

// ---------------------------------------------------------------- screens

int32_t ScreenCount() { return Current() ? static_cast<int32_t>(Current()->screens().size()) : 0; }

bool GetScreen(int32_t index, ScreenInfo &info) {
  if (!Current() || index < 0) return false;
  // The list is fetched once, so the index is checked against the same screens that are read. The
  // caller's info is left alone when the answer is false.
  const std::vector<ScreenInfo> screens = Current()->screens();
  if (static_cast<size_t>(index) >= screens.size()) return false;
  info = screens[static_cast<size_t>(index)];
  return true;
}

// The far corner of all screens, counted from the origin. The edges are inclusive, hence the + 1:
// screens from 0 to 1919 and from 1920 to 3199 give a width of 3200. Without a backend the extent
// keeps its starting value.
Size DisplayExtent() {
  Size extent;
  if (!Current()) return extent;
  for (const ScreenInfo &screen : Current()->screens()) {
    extent.width = std::max(extent.width, screen.bounds.right + 1);
    extent.height = std::max(extent.height, screen.bounds.bottom + 1);
  }
  return extent;
}

// ---------------------------------------------------------------- windows

Window *CreateWindow(const WindowSpec &spec) {
  // The backend makes the object, and the common fields are filled in here. The window is
  // registered before the first apply call, so anything the backend reports meanwhile meets a live
  // handle. The window is not shown by this call.
  BackendImpl *backend = Current();
  if (!backend) return nullptr;
  std::unique_ptr<Window> window = backend->makeWindow(spec);
  if (!window) return nullptr;
  window->kind = spec.kind;
  window->flags = spec.flags;
  window->frame = saneFrame(spec.frame);
  window->data = spec.data;
  CopyText(window->title, spec.title);
  Window *handle = state().windows.add(std::move(window));
  backend->applyTitle(*handle);
  backend->applyFlags(*handle);
  backend->applyFrame(*handle);
  return handle;
}

void DestroyWindow(Window *window) {
  State &s = state();
  if (!live(window)) return;
  while (!window->views.empty()) destroyView(window->views.back());
  // Windows that had this one as parent are not destroyed with it. They lose the link, and the
  // backend hears of it, before the parent ends.
  for (auto &other : s.windows)
    if (other->parent == window) {
      other->parent = nullptr;
      s.backend->applyParent(*other);
    }
  if (s.parking == window) s.parking = nullptr;
  // The window leaves the registry first and is destroyed at the end of this statement, after its
  // views and every reference held here are gone.
  s.windows.take(window);
}

void ShowWindow(Window *window, bool show) {
  // The parking window is never shown: it is a home for views that have no other.
  if (!live(window) || window->parking) return;
  // The program hid the window itself, so a palette hidden with the background must not come back
  // when the application does.
  if (!show) window->backgroundHidden = false;
  // This compares what the program asked for, not what is on the screen. A palette hidden with the
  // background still counts as visible, so asking to show it changes nothing until the application
  // is in front again.
  if (window->visible == show) return;
  window->visible = show;
  Current()->showWindow(*window, show);
}

bool IsWindowVisible(Window *window) { return live(window) && window->visible; }
void *WindowData(Window *window) { return live(window) ? window->data : nullptr; }

void SetWindowFrame(Window *window, const Bounds &frame) {
  if (!live(window)) return;
  window->frame = saneFrame(frame);
  Current()->applyFrame(*window);
}

Bounds WindowFrame(Window *window) { return live(window) ? window->frame : Bounds{}; }
Size WindowContentSize(Window *window) { return live(window) ? ContentSize(*window) : Size{}; }
Insets WindowInsets(Window *window) { return live(window) ? window->insets : Insets{}; }

void SetWindowLimits(Window *window, Size minimum, Size maximum) {
  if (!live(window)) return;
  window->minimum = saneLimit(minimum, true);
  window->maximum = saneLimit(maximum, false);
  Current()->applyLimits(*window);
}

void SetWindowTitle(Window *window, const char *title) {
  if (!live(window)) return;
  CopyText(window->title, title);
  Current()->applyTitle(*window);
}

const char *WindowTitle(Window *window) { return live(window) ? window->title : ""; }

// The modified mark reaches the backend through applyTitle(), the same call as a new title.
void SetWindowModified(Window *window, bool modified) {
  if (!live(window) || window->modified == modified) return;
  window->modified = modified;
  Current()->applyTitle(*window);
}

void SetWindowFlags(Window *window, uint32_t flags) {
  if (!live(window)) return;
  window->flags = flags;
  Current()->applyFlags(*window);
}

void RaiseWindow(Window *window) {
  if (live(window)) Current()->raiseWindow(*window, true);
}

void LowerWindow(Window *window) {
  if (live(window)) Current()->raiseWindow(*window, false);
}

void ActivateWindow(Window *window) {
  if (live(window) && !window->parking) Current()->activateWindow(*window);
}

Window *ActiveWindow() { return Current() ? Current()->activeWindow() : nullptr; }

void SetWindowModal(Window *window, bool modal) {
  if (!live(window)) return;
  window->modal = modal;
  Current()->applyModal(*window);
}

// A parent that is null or no longer alive removes the link. A window cannot be its own parent.
void SetWindowParent(Window *window, Window *parent) {
  if (!live(window) || window == parent) return;
  window->parent = live(parent);
  Current()->applyParent(*window);
}

// Hands the area on to each view it touches, in that view's own coordinates. For the area {10, 10,
// 59, 59} and a view at 40, 0 of 100 by 30, the shared part is {40, 10, 59, 29}, and the view is
// given {0, 10, 19, 29}.
void InvalidateWindow(Window *window, const Bounds &area) {
  if (!live(window) || IsEmpty(area)) return;
  for (View *view : window->views) {
    const Bounds inView = Intersect(area, BoundsOf(view->frame));
    if (IsEmpty(inView)) continue;
    const Rect &f = view->frame;
    InvalidateView(view, {inView.left - f.x, inView.top - f.y, inView.right - f.x, inView.bottom - f.y});
  }
}

// The window that takes in views created without one. It is made at the first need, 550 by 500
// from its inclusive edges.
Window *ParkingWindow() {
  State &s = state();
  if (!Current()) return nullptr;
  if (!s.parking) {
    WindowSpec spec;
    spec.frame = {0, 0, 549, 499};
    spec.title = "parking";
    s.parking = CreateWindow(spec);
    // The mark is what keeps this window apart: it cannot be shown or activated, has no menu bar
    // and is not found by WindowAt().
    if (s.parking) s.parking->parking = true;
  }
  return s.parking;
}

// ---------------------------------------------------------------- views

namespace {

// Takes a view the backend made into the registry and its window.
View *adopt(std::unique_ptr<View> view, Window *window, ViewKind kind, const Rect &frame, void *data) {
  // The backend could not make the view, and the null goes on to the caller with nothing
  // registered.
  if (!view) return nullptr;
  view->kind = kind;
  view->window = window;
  view->frame = saneRect(frame);
  view->data = data;
  View *handle = state().views.add(std::move(view));
  // Added at the end, which puts it above the earlier views for ViewAt(). The fields are all set
  // and the view is registered before placeView(), which works from them.
  window->views.push_back(handle);
  Current()->placeView(*handle);
  return handle;
}

// No window means the parking window. A window that is given but no longer alive is not replaced
// by it, and the creation fails instead.
Window *homeOf(Window *window) {
  if (!Current()) return nullptr;
  return live(window ? window : ParkingWindow());
}

View *makeView(Window *window, ViewKind kind, const Rect &frame, void *data) {
  Window *home = homeOf(window);
  if (!home) return nullptr;
  View *view = adopt(Current()->makeView(*home, kind), home, kind, frame, data);
  // Scroll bars are told their range once they are placed. Drawing views have none.
  if (view && kind != ViewKind::Drawing) Current()->applyScrollBar(*view);
  return view;
}

// Controls start empty, enabled and with the range of their kind; a tab row
// without tabs has none chosen.
void initialRange(View &view) {
  view.value = 0;
  switch (view.control) {
    case ControlKind::CheckBox:
    case ControlKind::Toggle: view.maximum = 1; break;
    // -1 stands for no tab in both fields, which fits SetControlTabs(), where the maximum is the
    // number of tabs less one.
    case ControlKind::Tabs: view.maximum = view.value = -1; break;
    default: view.maximum = 100; break;
  }
}

// The check in front of the control functions: null for a dead view and for a view that is no
// control, so that setters do nothing and getters give their empty answer.
View *control(View *view) { return live(view) && view->kind == ViewKind::Control ? view : nullptr; }

void applyControl(View *view, ControlChange change) { Current()->applyControl(*view, change); }

}  // namespace

View *CreateDrawingView(Window *window, const Rect &frame, void *data) {
  return makeView(window, ViewKind::Drawing, frame, data);
}

View *CreateScrollBar(Window *window, bool vertical, const Rect &frame, void *data) {
  return makeView(window, vertical ? ViewKind::VerticalBar : ViewKind::HorizontalBar, frame, data);
}

void DestroyView(View *view) {
  if (live(view)) destroyView(view);
}

// The view keeps its handle, data and frame. The old window drops its focus and button references,
// as they must name views of its own, and in the new one the view lies on top.
void MoveView(View *view, Window *window) {
  if (!live(view) || !live(window) || view->window == window) return;
  Window *from = view->window;
  std::erase(from->views, view);
  forgetView(*from, view);
  view->window = window;
  window->views.push_back(view);
  Current()->moveView(*view, *from);
}

Window *ViewWindow(View *view) { return live(view) ? view->window : nullptr; }
void *ViewData(View *view) { return live(view) ? view->data : nullptr; }

void SetViewFrame(View *view, const Rect &frame) {
  if (!live(view)) return;
  view->frame = saneRect(frame);
  Current()->placeView(*view);
}

Rect ViewFrame(View *view) { return live(view) ? view->frame : Rect{}; }

// placeView() carries the visibility as well as the position, so there is no separate call for
// showing.
void ShowView(View *view, bool show) {
  if (!live(view) || view->visible == show) return;
  view->visible = show;
  Current()->placeView(*view);
}

void InvalidateView(View *view, const Bounds &area) {
  if (!live(view) || !DrawsItself(*view)) return;
  // The area is in the view's own coordinates and is cut to the view. A view without width or
  // height gives a right or bottom edge of -1, so nothing is left and the backend is not asked.
  const Bounds inside = Intersect(area, {0, 0, view->frame.width - 1, view->frame.height - 1});
  if (!IsEmpty(inside)) Current()->invalidate(*view, inside);
}

void ScrollView(View *view, const Bounds &area, int32_t dx, int32_t dy) {
  if (!live(view) || !DrawsItself(*view)) return;
  const Bounds inside = Intersect(area, {0, 0, view->frame.width - 1, view->frame.height - 1});
  if (IsEmpty(inside)) return;
  if (!dx && !dy) return;
  Current()->scrollView(*view, inside, dx, dy);
}

// Scroll bars, and controls that only show something, do not take the focus. The window's focus
// field is not written here; the request goes to the backend.
void FocusView(View *view) {
  if (!live(view)) return;
  if (view->kind == ViewKind::Drawing || (view->kind == ViewKind::Control && TakesFocus(view->control)))
    Current()->focusView(*view);
}

bool ViewHasFocus(View *view) { return live(view) && view->window->focus == view; }

void SetScrollBar(View *view, int32_t maximum, int32_t page, int32_t value) {
  if (!live(view) || (view->kind != ViewKind::HorizontalBar && view->kind != ViewKind::VerticalBar)) return;
  // The maximum is settled first, because the value is clamped to it: a maximum of -3 becomes 0,
  // and with it the value. The lower end of a scroll bar is 0.
  view->maximum = std::max(0, maximum);
  view->page = std::max(0, page);
  view->value = std::clamp(value, 0, view->maximum);
  Current()->applyScrollBar(*view);
}

int32_t ScrollBarValue(View *view) { return live(view) ? view->value : 0; }

void SetScrollBarWheel(View *view, bool reports) {
  if (live(view) && (view->kind == ViewKind::HorizontalBar || view->kind == ViewKind::VerticalBar))
    view->reportsWheel = reports;
}

// ---------------------------------------------------------------- controls

View *CreateControl(Window *window, ControlKind kind, const Rect &frame, void *data) {
  Window *home = homeOf(window);
  if (!home) return nullptr;
  std::unique_ptr<View> made = Current()->makeControl(*home, kind);
  if (!made) return nullptr;
  // The kind comes first because initialRange() chooses by it, and both come before adopt(), which
  // has the backend place the view.
  made->control = kind;
  initialRange(*made);
  return adopt(std::move(made), home, ViewKind::Control, frame, data);
}

bool IsControl(View *view) { return control(view) != nullptr; }

// The strict counterpart of cleanText(): true only for a text that cleanText() would keep byte for
// byte. Null is not showable.
bool ShowableText(const char *text) {
  if (!text) return false;
  // One byte more than the limit is looked at, to tell a text of exactly kMaxTextLength bytes,
  // which passes, from a longer one, which does not.
  std::string_view rest(text, strnlen(text, kMaxTextLength + 1));
  if (rest.size() > kMaxTextLength) return false;
  while (!rest.empty()) {
    const size_t length = validCharacter(rest);
    if (length == 0) return false;
    rest.remove_prefix(length);
  }
  return true;
}

void SetControlText(View *view, const char *text) {
  if (!control(view)) return;
  view->text = text ? cleanText(text) : std::string();
  // Puts the insertion point behind the new text, counted in UTF-16 units and not in bytes: "n"
  // followed by a character of two bytes is 3 bytes long, and the selection becomes 2 to 2.
  if (TakesText(view->control)) view->selectionStart = view->selectionEnd = UnitsBefore(view->text, view->text.size());
  applyControl(view, ControlChange::Text);
}

std::string ControlText(View *view) {
  if (!control(view)) return {};
  // The user may have changed the control since, so the backend brings the stored fields up to
  // date before they are read.
  Current()->readControl(*view);
  return view->text;
}

void SetControlValue(View *view, int32_t value) {
  if (!control(view)) return;
  // Tabs may go down to -1, no tab chosen: with three tabs the maximum is 2, so 5 becomes 2 and -4
  // becomes -1. The inner max keeps the upper end from falling below the lower one, which
  // std::clamp requires.
  view->value = view->control == ControlKind::Tabs
                    ? std::clamp(value, -1, std::max(-1, view->maximum))
                    : std::clamp(value, view->minimum, std::max(view->minimum, view->maximum));
  applyControl(view, ControlChange::Value);
}

int32_t ControlValue(View *view) {
  if (!control(view)) return 0;
  Current()->readControl(*view);
  return view->value;
}

void SetControlRange(View *view, int32_t minimum, int32_t maximum) {
  // The range of a tab row follows from its tabs and cannot be set apart from them.
  if (!control(view) || view->control == ControlKind::Tabs) return;
  view->minimum = minimum;
  // A range given the wrong way round shrinks to its minimum: 10 and 4 become 10 to 10.
  view->maximum = std::max(minimum, maximum);
  applyControl(view, ControlChange::Range);
  // Reads the value back from the backend and sets it again, so that it ends up inside the new
  // range.
  SetControlValue(view, ControlValue(view));
}

void EnableControl(View *view, bool enabled) {
  if (!control(view) || view->enabled == enabled) return;
  view->enabled = enabled;
  applyControl(view, ControlChange::Enabled);
}

void SetControlSmall(View *view, bool small) {
  if (!control(view) || view->small == small) return;
  view->small = small;
  applyControl(view, ControlChange::Small);
}

void SetControlHint(View *view, const char *text) {
  if (!control(view)) return;
  view->hint = text ? cleanText(text) : std::string();
  applyControl(view, ControlChange::Hint);
}

void SetControlAlign(View *view, TextAlign align) {
  if (!control(view)) return;
  view->align = align;
  applyControl(view, ControlChange::Align);
}

void SetControlLocked(View *view, bool locked) {
  if (!control(view) || view->locked == locked) return;
  view->locked = locked;
  applyControl(view, ControlChange::Locked);
}

void SetControlImage(View *view, int32_t width, int32_t height, const uint32_t *pixels) {
  if (!control(view)) return;
  // Both sides are checked before they are multiplied. An image that cannot be used does not leave
  // the old one standing: it clears it. The pixels are copied, so the caller's array need not
  // outlive the call.
  const bool usable = pixels && width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
  view->imageWidth = usable ? width : 0;
  view->imageHeight = usable ? height : 0;
  if (usable)
    view->image.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  else
    view->image.clear();
  applyControl(view, ControlChange::Image);
}

void SetControlTabs(View *view, const char *const *titles, int32_t count) {
  if (!control(view) || view->control != ControlKind::Tabs) return;
  view->tabs.clear();
  for (int32_t i = 0; titles && i < count; ++i) view->tabs.push_back(titles[i] ? cleanText(titles[i]) : std::string());
  // No tabs give -1. A chosen tab that no longer exists moves to the last: the value 4 with three
  // tabs left becomes 2. A row with none chosen stays at -1 until SetControlValue() picks one.
  view->maximum = static_cast<int32_t>(view->tabs.size()) - 1;
  view->value = std::min(view->value, view->maximum);
  applyControl(view, ControlChange::Tabs);
}

void SetControlBusy(View *view, bool busy) {
  if (!control(view) || view->busy == busy) return;
  view->busy = busy;
  applyControl(view, ControlChange::Busy);
}

bool TextSelection(View *view, int32_t &start, int32_t &end) {
  if (!control(view) || !TakesText(view->control)) return false;
  Current()->readControl(*view);
  start = view->selectionStart;
  end = view->selectionEnd;
  return true;
}

void SetTextSelection(View *view, int32_t start, int32_t end) {
  if (!control(view) || !TakesText(view->control)) return;
  // The stored text is brought up to date first, as the limits below are measured on it.
  Current()->readControl(*view);
  const int32_t length = UnitsBefore(view->text, view->text.size());
  view->selectionStart = std::clamp(start, 0, length);
  // The end is held between the start and the length, so a selection given backwards becomes an
  // insertion point: 5 and 2 in a text of 10 units give 5 to 5.
  view->selectionEnd = std::clamp(end, view->selectionStart, length);
  applyControl(view, ControlChange::Selection);
}

void SetDefaultButton(Window *window, View *button) {
  if (!live(window)) return;
  // A button that is dead or stands in another window clears the setting. This keeps the rule that
  // a window refers only to its own views, on which forgetView() relies.
  window->defaultButton = live(button) && button->window == window ? button : nullptr;
  Current()->applyDefault(*window);
}

View *DefaultButton(Window *window) { return live(window) ? window->defaultButton : nullptr; }

void SetCancelButton(Window *window, View *button) {
  if (live(window)) window->cancelButton = live(button) && button->window == window ? button : nullptr;
}

View *CancelButton(Window *window) { return live(window) ? window->cancelButton : nullptr; }

// ---------------------------------------------------------------- menus

namespace {

Menu *liveMenu(Menu *menu) { return Current() && state().menus.has(menu) ? menu : nullptr; }

// Null for a dead menu or a position out of range, so callers need one test. The pointer leads
// into the menu's own items and is good only until items are added or removed.
Menu::Item *itemAt(Menu *menu, int32_t position) {
  if (!liveMenu(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
  return &menu->items[static_cast<size_t>(position)];
}

// Whether `inner` is `outer` or shown by one of its items, at any depth.
bool holds(const Menu *outer, const Menu *inner) {
  // Climbs from the inner menu through its holders. The climb ends because SetSubmenu() refuses a
  // submenu that would close a ring.
  for (const Menu *menu = inner; menu; menu = menu->holder)
    if (menu == outer) return true;
  return false;
}

void closePopUp() {
  State &s = state();
  if (!s.popUp.menu) return;
  // Cleared before the backend closes the menu, so a report that the closing may cause finds no
  // pop-up and is ignored. The program gets no event from here.
  s.popUp = {};
  s.backend->closeMenu();
}

// A menu goes with the submenus it holds, and leaves the item that showed it.
void destroyMenu(Menu *menu) {
  State &s = state();
  // A menu that is on the screen, itself or as a submenu, is closed before its items go.
  if (InShownMenu(menu)) closePopUp();
  for (Menu::Item &item : menu->items)
    if (Menu *submenu = std::exchange(item.submenu, nullptr)) {
      submenu->holder = nullptr;
      destroyMenu(submenu);
    }
  if (Menu *holder = std::exchange(menu->holder, nullptr))
    for (Menu::Item &item : holder->items)
      if (item.submenu == menu) item.submenu = nullptr;
  // The bar is let go before the menu ends, so the backend builds its windows anew without it.
  if (s.menuBar == menu) {
    s.menuBar = nullptr;
    s.backend->menuBarChanged();
  }
  s.menus.take(menu);
}

// Document windows show the menu bar anew after a change to it.
void barChanged(const Menu *menu) {
  State &s = state();
  if (s.menuBar && holds(s.menuBar, menu)) s.backend->menuBarChanged();
}

// The flags an item may be created with. madeItem() drops any other bit the caller passes.
constexpr uint32_t kMenuItemBits = kMenuItemSeparator | kMenuItemDisabled | kMenuItemChecked | kMenuItemDrawn;

void setItemFlag(Menu *menu, int32_t position, uint32_t flag, bool on) {
  Menu::Item *item = itemAt(menu, position);
  if (!item) return;
  item->flags = on ? item->flags | flag : item->flags & ~flag;
  barChanged(menu);
}

// The key and the submenu are not taken from the caller's item; SetMenuItemKey() and SetSubmenu()
// add them later. Only an item drawn by the program gets a size, at least 1 by 1, so that it has a
// row to draw in.
Menu::Item madeItem(const MenuItem &item) {
  Menu::Item made;
  made.text = item.text ? cleanText(item.text) : std::string();
  made.command = item.command;
  made.flags = item.flags & kMenuItemBits;
  if (made.flags & kMenuItemDrawn)
    made.size = {std::clamp(item.size.width, 1, kMaxWindowSize), std::clamp(item.size.height, 1, kMaxWindowSize)};
  return made;
}

// A letter typed with Control arrives as its control character.
uint32_t typedKey(uint32_t character, uint32_t code, uint16_t qualifiers) {
  // Brings a key stroke into the form in which menu keys are stored. Function keys stand for
  // themselves, any other key with a code cannot be a menu key and gives 0, and letters become
  // capitals. Control with C arrives as 3 and gives 'A' + 3 - 1 = 'C'.
  if (code >= kKeyF1 && code < kKeyF1 + 20) return code;
  if (code) return 0;
  if ((qualifiers & kQualControl) && character >= 1 && character <= 26) return 'A' + character - 1;
  return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

// The first enabled item of the menu (or its submenus) that serves the key.
const Menu::Item *servingItem(const Menu &menu, uint32_t key, uint16_t qualifiers) {
  // Goes through submenus in their place, so of two items with the same key the first in reading
  // order wins. A disabled item shuts off its whole submenu, and an item with a submenu serves no
  // key itself. The qualifiers must match exactly.
  for (const Menu::Item &item : menu.items) {
    if (item.flags & (kMenuItemSeparator | kMenuItemDisabled)) continue;
    if (item.submenu) {
      if (const Menu::Item *found = servingItem(*item.submenu, key, qualifiers)) return found;
    } else if (item.key.served && item.key.key == key && item.key.qualifiers == qualifiers) {
      return &item;
    }
  }
  return nullptr;
}

ToolBar *liveBar(ToolBar *bar) { return Current() && state().toolBars.has(bar) ? bar : nullptr; }

ToolBar::Item *toolItemAt(ToolBar *bar, int32_t position) {
  if (!liveBar(bar) || position < 0 || static_cast<size_t>(position) >= bar->items.size()) return nullptr;
  return &bar->items[static_cast<size_t>(position)];
}

// The windows that show the tool bar hear of its change.
void toolBarChanged(const ToolBar *bar) {
  // Several windows may show the same bar, so all of them are looked through.
  State &s = state();
  for (auto &window : s.windows)
    if (window->toolBar == bar) s.backend->toolBarChanged(*window);
}

}  // namespace

const PopUp &PoppedUp() { return state().popUp; }

bool InShownMenu(const Menu *menu) {
  const Menu *shown = state().popUp.menu;
  return shown && menu && holds(shown, menu);
}

// An item that opens a submenu is not a choice, nor is a separator or a disabled item. Positions
// outside the menu are allowed and give false.
bool Choosable(const Menu &menu, int32_t position) {
  if (position < 0 || static_cast<size_t>(position) >= menu.items.size()) return false;
  const Menu::Item &item = menu.items[static_cast<size_t>(position)];
  return !item.submenu && !(item.flags & (kMenuItemSeparator | kMenuItemDisabled));
}

void ReportMenuChoice(uint32_t serial, Menu *menu, int32_t position) {
  State &s = state();
  // Works on a copy, because the record is cleared before the handler runs, and the handler may
  // put up the next pop-up. The serial turns away a late report of a pop-up that has been closed
  // or replaced.
  const PopUp shown = s.popUp;
  if (!shown.menu || shown.serial != serial) return;
  s.popUp = {};
  // A choice outside the shown menu, or of an item that cannot be chosen, is treated as a
  // dismissal: command 0 and position -1.
  const bool chosen = menu && holds(shown.menu, menu) && Choosable(*menu, position);
  // RunMenu() is waiting for this pop-up. It gets the command through the pointer, and no event is
  // sent.
  if (shown.answer) {
    *shown.answer = chosen ? menu->items[static_cast<size_t>(position)].command : 0;
    return;
  }
  Event event;
  event.kind = EventKind::MenuChosen;
  Address(event, shown.at ? shown.at->window : nullptr, shown.at);
  // The menu is the one that holds the chosen item, perhaps a submenu, while the data below are
  // those of the menu that was popped up.
  event.menu = chosen ? menu : shown.menu;
  event.menuData = shown.menu->data;
  event.part = chosen ? position : -1;
  event.value = chosen ? static_cast<int32_t>(menu->items[static_cast<size_t>(position)].command) : 0;
  Deliver(event);
}

void DrawMenuRow(Menu &menu, int32_t position, cairo_t *cr, bool highlighted) {
  // The position is not checked here; the caller must pass one that exists.
  const Menu::Item &item = menu.items[static_cast<size_t>(position)];
  Event event;
  event.kind = EventKind::MenuItemDraw;
  event.menu = &menu;
  event.menuData = menu.data;
  event.part = position;
  event.value = (highlighted ? kMenuRowHighlighted : 0) | (item.flags & kMenuItemDisabled ? kMenuRowDisabled : 0);
  event.cairo = cr;
  // The row has its own coordinates from 0, 0, with inclusive edges: a size of 120 by 20 gives {0,
  // 0, 119, 19}.
  event.bounds = {0, 0, item.size.width - 1, item.size.height - 1};
  Deliver(event);
}

Menu *CreateMenu(const char *title, void *data) {
  if (!Current()) return nullptr;
  auto menu = std::make_unique<Menu>();
  menu->title = title ? cleanText(title) : std::string();
  menu->data = data;
  return state().menus.add(std::move(menu));
}

void DestroyMenu(Menu *menu) {
  if (liveMenu(menu)) destroyMenu(menu);
}

void SetMenuTitle(Menu *menu, const char *title) {
  if (liveMenu(menu)) menu->title = title ? cleanText(title) : std::string();
}

int32_t AddMenuItem(Menu *menu, const MenuItem &item) { return InsertMenuItem(menu, -1, item); }

int32_t InsertMenuItem(Menu *menu, int32_t position, const MenuItem &item) {
  if (!liveMenu(menu) || menu->items.size() >= static_cast<size_t>(kMaxMenuItems)) return -1;
  // A negative position, or one past the end, adds at the end: in a menu of three items both -1
  // and 9 insert at 3. The place really used is returned, and -1 only when the menu is dead or
  // full.
  const size_t at = position < 0 ? menu->items.size() : std::min(static_cast<size_t>(position), menu->items.size());
  menu->items.insert(menu->items.begin() + static_cast<ptrdiff_t>(at), madeItem(item));
  barChanged(menu);
  return static_cast<int32_t>(at);
}

void RemoveMenuItem(Menu *menu, int32_t position) {
  if (!itemAt(menu, position)) return;
  // Positions shift when an item goes, so a shown menu is closed rather than left to report a
  // wrong one.
  if (InShownMenu(menu)) closePopUp();
  // Destroys the submenu the item holds, if there is one, while the item still exists to be
  // unlinked from it.
  SetSubmenu(menu, position, nullptr);
  menu->items.erase(menu->items.begin() + position);
  barChanged(menu);
}

void SetMenuItemText(Menu *menu, int32_t position, const char *text) {
  Menu::Item *item = itemAt(menu, position);
  if (!item) return;
  item->text = text ? cleanText(text) : std::string();
  barChanged(menu);
}

void SetMenuItemKey(Menu *menu, int32_t position, const MenuKey &key) {
  Menu::Item *item = itemAt(menu, position);
  if (!item) return;
  item->key = key;
  // Keeps the same four qualifiers that ServeMenuKey() compares, and the capital below matches
  // what typedKey() makes of a typed letter. A key stored as 'q' would never be found.
  item->key.qualifiers &= kQualOption | kQualShift | kQualControl | kQualCommand;
  if (key.key >= 'a' && key.key <= 'z') item->key.key = key.key - 'a' + 'A';
  barChanged(menu);
}

MenuKey MenuItemKey(Menu *menu, int32_t position) {
  const Menu::Item *item = itemAt(menu, position);
  return item ? item->key : MenuKey{};
}

void SetMenuBar(Menu *menu) {
  State &s = state();
  // Null takes the bar away, but a menu that is no longer alive is refused and the old bar stays.
  // The bar that is replaced is not destroyed.
  if (!Current() || (menu && !liveMenu(menu))) return;
  s.menuBar = menu;
  s.backend->menuBarChanged();
}

Menu *MenuBar() { return Current() ? state().menuBar : nullptr; }

int32_t MenuItemCount(Menu *menu) { return liveMenu(menu) ? static_cast<int32_t>(menu->items.size()) : 0; }

void SetMenuItemChecked(Menu *menu, int32_t position, bool checked) {
  setItemFlag(menu, position, kMenuItemChecked, checked);
}

void SetMenuItemEnabled(Menu *menu, int32_t position, bool enabled) {
  setItemFlag(menu, position, kMenuItemDisabled, !enabled);
}

// A replaced submenu was the menu's, and goes.
bool SetSubmenu(Menu *menu, int32_t position, Menu *submenu) {
  Menu::Item *item = itemAt(menu, position);
  if (!item) return false;
  // A menu can be shown by one item only, and never inside itself: holds() is also true when both
  // are the same menu. Giving an item the submenu it already has is refused too, as that one has a
  // holder.
  if (submenu && (!liveMenu(submenu) || submenu->holder || holds(submenu, menu))) return false;
  if (Menu *old = std::exchange(item->submenu, nullptr)) {
    // Unlinked from both sides before it is destroyed, so destroyMenu() has no holder left to
    // search.
    old->holder = nullptr;
    destroyMenu(old);
  }
  item->submenu = submenu;
  if (submenu) submenu->holder = menu;
  barChanged(menu);
  return true;
}

void PopUpMenu(Menu *menu, View *at, int32_t current) {
  if (!liveMenu(menu)) return;
  closePopUp();
  // A current item that the menu does not have becomes -1. The call returns without waiting, and
  // the choice arrives later as a MenuChosen event.
  const bool inside = current >= 0 && static_cast<size_t>(current) < menu->items.size();
  State &s = state();
  s.popUp = {menu, live(at), inside ? current : -1, ++s.popUps, nullptr};
  Current()->popUpMenu(state().popUp);
}

// The loop runs until the pop-up reports, or until something else took it
// away (another pop-up, the menu's end).
uint32_t RunMenu(Menu *menu) {
  State &s = state();
  if (!liveMenu(menu)) return 0;
  // A test's answerer stands in for the user: nothing is shown, and its position is checked as a
  // real choice would be.
  if (s.menuAnswerer) {
    const int32_t position = s.menuAnswerer(menu, s.menuAnswererData);
    return Choosable(*menu, position) ? menu->items[static_cast<size_t>(position)].command : 0;
  }
  // Without a display nobody could choose, so the wait below is not begun.
  if (s.backend->kind() == Backend::NoDisplay) return 0;
  closePopUp();
  // The pop-up record points at this local variable. That holds because the loop ends only once
  // the record is cleared or replaced, so nothing refers to it after the return. It stays 0 when
  // the menu goes without a choice.
  uint32_t answer = 0;
  const uint32_t serial = ++s.popUps;
  s.popUp = {menu, nullptr, -1, serial, &answer};
  s.backend->popUpMenu(s.popUp);
  while (s.popUp.menu && s.popUp.serial == serial) Iterate(-1);
  return answer;
}

// ---------------------------------------------------------------- tool bars

ToolBar *CreateToolBar(const char *identifier) {
  if (!Current()) return nullptr;
  auto bar = std::make_unique<ToolBar>();
  bar->identifier = identifier ? cleanText(identifier) : std::string();
  return state().toolBars.add(std::move(bar));
}

void DestroyToolBar(ToolBar *bar) {
  State &s = state();
  if (!liveBar(bar)) return;
  // Each window lets go of the bar and the backend is told while the bar still exists.
  for (auto &window : s.windows)
    if (window->toolBar == bar) {
      window->toolBar = nullptr;
      s.backend->toolBarChanged(*window);
    }
  s.toolBars.take(bar);
}

void SetToolBarItems(ToolBar *bar, const ToolItem *items, int32_t count) {
  if (!liveBar(bar)) return;
  // The whole list is replaced, so the enabled and selected states of the earlier items are lost
  // and the new ones start with their defaults. A null list leaves the bar empty.
  bar->items.clear();
  for (int32_t i = 0; items && i < std::min(count, kMaxMenuItems); ++i) {
    const ToolItem &given = items[i];
    ToolBar::Item item;
    item.label = given.label ? cleanText(given.label) : std::string();
    item.hint = given.hint ? cleanText(given.hint) : std::string();
    item.command = given.command;
    item.separator = given.separator;
    // An image without pixels or with a side over 256 is left out, and the item itself stays. The
    // pixels are copied.
    if (given.pixels && given.imageWidth > 0 && given.imageHeight > 0 && given.imageWidth <= 256 &&
        given.imageHeight <= 256) {
      item.imageWidth = given.imageWidth;
      item.imageHeight = given.imageHeight;
      item.image.assign(given.pixels, given.pixels + given.imageWidth * given.imageHeight);
    }
    bar->items.push_back(std::move(item));
  }
  toolBarChanged(bar);
}

int32_t ToolItemCount(ToolBar *bar) { return liveBar(bar) ? static_cast<int32_t>(bar->items.size()) : 0; }

void SetToolItemEnabled(ToolBar *bar, int32_t position, bool enabled) {
  ToolBar::Item *item = toolItemAt(bar, position);
  if (!item || item->enabled == enabled) return;
  item->enabled = enabled;
  toolBarChanged(bar);
}

bool ToolItemEnabled(ToolBar *bar, int32_t position) {
  const ToolBar::Item *item = toolItemAt(bar, position);
  return item && item->enabled;
}

void SetToolItemSelected(ToolBar *bar, int32_t position, bool selected) {
  ToolBar::Item *item = toolItemAt(bar, position);
  if (!item || item->selected == selected) return;
  item->selected = selected;
  toolBarChanged(bar);
}

bool ToolItemSelected(ToolBar *bar, int32_t position) {
  const ToolBar::Item *item = toolItemAt(bar, position);
  return item && item->selected;
}

void AttachToolBar(Window *window, ToolBar *bar) {
  // Tool bars go only to windows that also show the menu bar. A null bar detaches the present one,
  // and a dead bar is refused.
  if (!live(window) || !ShowsMenuBar(*window) || (bar && !liveBar(bar))) return;
  window->toolBar = bar;
  Current()->toolBarChanged(*window);
}

void ShowToolBar(Window *window, bool shown) {
  // Kept apart from the attached bar, so the wish to show or hide holds when another bar is
  // attached.
  if (!live(window) || window->toolBarShown == shown) return;
  window->toolBarShown = shown;
  Current()->toolBarChanged(*window);
}

// ---------------------------------------------------------------- commands

bool ShowsMenuBar(const Window &window) { return window.kind == WindowKind::Document && !window.parking; }

// Text fields keep their keys; the bar's keys reach the windows that show it.
bool ServeMenuKey(Window &window, uint32_t character, uint32_t code, uint16_t qualifiers) {
  // True means that the key was used up as a command; with false the caller goes on with it as an
  // ordinary key.
  State &s = state();
  if (!s.menuBar || !ShowsMenuBar(window)) return false;
  if (View *focus = window.focus; focus && focus->kind == ViewKind::Control && TakesText(focus->control)) return false;
  const uint32_t key = typedKey(character, code, qualifiers);
  if (!key) return false;
  // Other qualifiers are masked out for the comparison, but the event further down carries them
  // all.
  const uint16_t bits = qualifiers & (kQualOption | kQualShift | kQualControl | kQualCommand);
  const Menu::Item *item = servingItem(*s.menuBar, key, bits);
  if (!item) return false;
  ReportCommand(&window, item->command, qualifiers);
  return true;
}

void ReportCommand(Window *window, uint32_t command, uint16_t qualifiers) {
  Event event;
  event.kind = EventKind::Command;
  // The window may be null or already gone; the command is then reported without one.
  Address(event, window && IsLive(window) ? window : nullptr, nullptr);
  event.value = static_cast<int32_t>(command);
  event.qualifiers = qualifiers;
  Deliver(event);
}

void ReportContextMenuKey(Window &window) {
  Event event;
  event.kind = EventKind::ContextMenuKey;
  // The focused view goes with the event, and is null when nothing in the window has the focus.
  Address(event, &window, window.focus);
  Deliver(event);
}

// Writes a key as a menu shows it, qualifiers first in a fixed order: Control and Shift with 'S'
// give "Ctrl+Shift+S", and kKeyF1 + 4 gives "F5". A key of 0 gives no text at all, even with
// qualifiers.
std::string MenuKeyText(const MenuKey &key) {
  if (!key.key) return {};
  std::string text;
  if (key.qualifiers & kQualControl) text += "Ctrl+";
  if (key.qualifiers & kQualCommand) text += "Super+";
  if (key.qualifiers & kQualOption) text += "Alt+";
  if (key.qualifiers & kQualShift) text += "Shift+";
  if (key.key >= kKeyF1 && key.key < kKeyF1 + 20) return text + "F" + std::to_string(key.key - kKeyF1 + 1);
  // Filled with zeros, so the bytes written below are ended without more work. The character 0xE9,
  // for example, takes two: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  char utf8[8] = {};
  const uint32_t c = key.key;
  if (c < 0x80) {
    utf8[0] = static_cast<char>(c);
  } else if (c < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (c >> 6));
    utf8[1] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (c >> 12));
    utf8[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return text + utf8;
}

// ---------------------------------------------------------------- pointers

Cursor *CreateCursor(int32_t width, int32_t height, const uint32_t *pixels, int32_t hotX, int32_t hotY) {
  BackendImpl *backend = Current();
  if (!backend || !pixels || width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
  // The hot spot is pulled into the image: 20 in an image 16 wide becomes 15. This comes before
  // the backend sees it, so the stored numbers and the shown pointer agree.
  hotX = std::clamp(hotX, 0, width - 1);
  hotY = std::clamp(hotY, 0, height - 1);
  std::unique_ptr<Cursor> cursor = backend->makeCursor(width, height, pixels, hotX, hotY);
  if (!cursor) return nullptr;
  cursor->width = width;
  cursor->height = height;
  cursor->hotX = hotX;
  cursor->hotY = hotY;
  cursor->pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  return state().cursors.add(std::move(cursor));
}

void FreeCursor(Cursor *cursor) {
  State &s = state();
  if (!s.cursors.has(cursor)) return;
  // The backend may still show it: fall back to the arrow first.
  if (s.image == cursor) SetPointer(PointerShape::Arrow, nullptr);
  s.cursors.take(cursor);
}

void SetPointer(PointerShape shape, Cursor *image) {
  State &s = state();
  if (!Current()) return;
  // An image that is missing or already freed falls back to the arrow. For other shapes the image
  // is kept as null, so the field names a cursor only while it is shown, which FreeCursor() relies
  // on.
  if (shape == PointerShape::Image && !s.cursors.has(image)) shape = PointerShape::Arrow;
  s.pointer = shape;
  s.image = shape == PointerShape::Image ? image : nullptr;
  Current()->showPointer(shape, s.image);
}

PointerShape CurrentPointer() { return state().pointer; }

// ---------------------------------------------------------------- clipboard

// A type offered twice keeps its first data, as under X11 a target names
// one conversion.
bool InProcessClipboard::set(std::span<const ClipboardItem> items) {
  // A new offer replaces the old one completely. The data are copied by length, so zero bytes
  // inside them are kept.
  items_.clear();
  for (const ClipboardItem &item : items) {
    if (std::ranges::find(items_, std::string_view(item.type), &Offered::first) != items_.end()) continue;
    items_.emplace_back(item.type, std::string(static_cast<const char *>(item.data), item.length));
  }
  return true;
}

std::vector<std::string> InProcessClipboard::types() {
  std::vector<std::string> types;
  for (const auto &[type, data] : items_) types.push_back(type);
  return types;
}

bool InProcessClipboard::data(const char *type, std::string &data) {
  auto found = std::ranges::find(items_, std::string_view(type), &Offered::first);
  if (found == items_.end()) return false;
  data = found->second;
  return true;
}

Clipboard *SystemClipboard() { return Current() ? &Current()->clipboard() : nullptr; }

namespace {

// The clipboard of the running backend, or NULL for any other.
Clipboard *live(Clipboard *clipboard) { return clipboard && clipboard == SystemClipboard() ? clipboard : nullptr; }

// A type must be named and not empty. Missing data are allowed only when the length is 0.
bool validItem(const ClipboardItem &item) { return item.type && *item.type && (item.data || item.length == 0); }

}  // namespace

// Memory that runs out while the data are copied is a failure like any other.
bool SetClipboardItems(Clipboard *clipboard, const ClipboardItem *items, size_t count) {
  // No items at all is a valid offer and sets an empty clipboard, while a count without a list is
  // refused. One invalid item refuses the whole offer before the clipboard is touched.
  if (!live(clipboard) || (!items && count)) return false;
  const std::span<const ClipboardItem> offered(items, count);
  if (!std::ranges::all_of(offered, validItem)) return false;
  try {
    return clipboard->set(offered);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

std::vector<std::string> ClipboardTypes(Clipboard *clipboard) {
  try {
    return live(clipboard) ? clipboard->types() : std::vector<std::string>{};
  } catch (const std::bad_alloc &) {
    return {};
  }
}

bool ClipboardData(Clipboard *clipboard, const char *type, std::string &data) {
  data.clear();
  if (!live(clipboard) || !type) return false;
  try {
    if (clipboard->data(type, data)) return true;
  } catch (const std::bad_alloc &) {
  }
  // The copy may have failed halfway, so the text is emptied again: whenever the answer is false,
  // the data are empty.
  data.clear();
  return false;
}

void ClearClipboard(Clipboard *clipboard) {
  if (live(clipboard)) clipboard->clear();
}

// ---------------------------------------------------------------- the test driver

namespace test {

void PressKey(Window *window, uint32_t character, uint32_t code, uint16_t qualifiers) {
  // Marked before the window is checked, so the layer counts as driven even if this call finds no
  // live window.
  NoteDriven(true);
  if (!live(window)) return;
  // Completes the character as for a key known by its code alone, so a test may pass only the
  // code.
  CompleteKey(character, code);
  Current()->key(*window, true, character, code, qualifiers);
}

void ReleaseKey(Window *window, uint32_t character, uint32_t code, uint16_t qualifiers) {
  NoteDriven(true);
  if (!live(window)) return;
  CompleteKey(character, code);
  Current()->key(*window, false, character, code, qualifiers);
}

void PressButton(Window *window, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers) {
  NoteDriven(true);
  if (live(window)) Current()->button(*window, true, x, y, button, qualifiers);
}

void ReleaseButton(Window *window, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers) {
  NoteDriven(true);
  if (live(window)) Current()->button(*window, false, x, y, button, qualifiers);
}

void Click(Window *window, int32_t x, int32_t y, uint16_t button, uint16_t clicks, uint16_t qualifiers) {
  // Sent as separate pairs without a click count. Each call checks the window again, so if a
  // handler destroys it, the remaining clicks do nothing.
  for (uint16_t i = 0; i < clicks; ++i) {
    PressButton(window, x, y, button, qualifiers);
    ReleaseButton(window, x, y, button, qualifiers);
  }
}

void MoveMouse(Window *window, int32_t x, int32_t y, uint16_t qualifiers) {
  NoteDriven(true);
  if (live(window)) Current()->motion(*window, x, y, qualifiers);
}

void Wheel(Window *window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t qualifiers) {
  NoteDriven(true);
  if (live(window)) Current()->wheel(*window, x, y, deltaX, deltaY, qualifiers);
}

void RequestClose(Window *window) {
  NoteDriven(true);
  if (live(window)) Current()->closeBox(*window);
}

void UserSetFrame(Window *window, const Bounds &frame) {
  NoteDriven(true);
  // A frame set by the user passes through the same limits as one set by the program.
  if (live(window)) Current()->userFrame(*window, saneFrame(frame));
}

void UseScrollBar(View *view, int32_t part, int32_t value) {
  NoteDriven(true);
  if (live(view) && view->kind != ViewKind::Drawing) Current()->useScrollBar(*view, part, value);
}

void AdvanceClock(int64_t milliseconds) {
  NoteDriven(true);
  if (Current() && milliseconds > 0) Current()->advanceClock(milliseconds);
}

bool RunUntil(bool (*done)(void *data), void *data, int32_t limitMs) {
  NoteDriven(true);
  if (!Current() || !done) return false;
  // A negative limit counts as 0, and the condition is still asked.
  const int64_t end = Now() + std::max(0, limitMs);
  while (!done(data)) {
    const int64_t left = end - Now();
    // The time is up, but the last pass may just have brought the result, so the condition decides
    // once more.
    if (left <= 0) return done(data);
    // Waits in slices of at most 50 ms, so that a condition which changes without an event is
    // noticed. A limit of 120 can be used up as 50, 50 and 20.
    Iterate(static_cast<int32_t>(std::min<int64_t>(left, 50)));
  }
  return true;
}

void RunUntilIdle() {
  NoteDriven(true);
  if (!Current()) return;
  // The count bounds the work: something that always leaves more to do, such as a handler that
  // causes its own next event, would otherwise keep this running for ever.
  for (int pass = 0; pass < 10000 && !Current()->idle(); ++pass) Iterate(0);
}

uint32_t ReadPixel(Window *window, int32_t x, int32_t y) {
  return live(window) ? Current()->readPixel(*window, x, y) : 0;
}

bool SnapshotWindow(Window *window, const char *path) {
  return live(window) && path && Current()->snapshot(*window, path, false);
}

bool SnapshotWholeWindow(Window *window, const char *path) {
  return live(window) && path && Current()->snapshot(*window, path, true);
}

void TypeText(Window *window, const char *text, uint16_t qualifiers) {
  if (!live(window) || !text) return;
  for (const char *at = text; *at;) {
    std::string_view rest(at);
    // A byte that starts no valid character is typed alone with its own value, so the loop moves
    // on in any case.
    const size_t length = std::max<size_t>(validCharacter(rest), 1);
    uint32_t character = static_cast<unsigned char>(*at);
    if (length > 1) {
      // The shift leaves the lead byte's payload bits: for two bytes 0xFF >> 3 = 0x1F. C3 A9 gives
      // 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
      character &= 0xFFu >> (length + 1);
      for (size_t i = 1; i < length; ++i) character = character << 6 | (static_cast<unsigned char>(at[i]) & 0x3F);
    }
    // A line end in the text is typed as the Return key, whose character is 13.
    if (character == '\n') character = 13;
    PressKey(window, character, 0, qualifiers);
    ReleaseKey(window, character, 0, qualifiers);
    at += length;
  }
}

void ChooseTab(View *view, int32_t index) {
  NoteDriven(true);
  if (control(view) && view->control == ControlKind::Tabs) Current()->chooseTab(*view, index);
}

namespace {

View *slider(View *view) {
  const bool is =
      control(view) && (view->control == ControlKind::Slider || view->control == ControlKind::VerticalSlider);
  return is ? view : nullptr;
}

}  // namespace

void MoveSlider(View *view, int32_t value) {
  NoteDriven(true);
  // The last argument tells a move during the drag from its end. ReleaseSlider() passes true with
  // the value the slider has by then.
  if (slider(view)) Current()->moveSlider(*view, value, false);
}

void ReleaseSlider(View *view) {
  NoteDriven(true);
  if (slider(view)) Current()->moveSlider(*view, view->value, true);
}

void ActivateOtherProgram() {
  NoteDriven(true);
  if (Current()) Current()->activateOtherProgram();
}

bool WindowOnScreen(Window *window) { return live(window) && Current()->onScreen(*window); }

Window *WindowAt(int32_t x, int32_t y) {
  Window *found = nullptr;
  for (const auto &window : state().windows) {
    const Bounds &f = window->frame;
    const bool inside = x >= f.left && x <= f.right && y >= f.top && y <= f.bottom;
    if (!window->visible || window->parking || !inside) continue;
    // The registry is in the order of making, so the newest window at the point wins, whatever was
    // raised since. A pop-up beats other kinds even if it is older.
    if (!found || window->kind == WindowKind::PopUp || found->kind != WindowKind::PopUp) found = window.get();
  }
  return found;
}

std::vector<View *> WindowViews(Window *window) { return live(window) ? window->views : std::vector<View *>{}; }

bool ReadControl(View *view, ControlState &out) {
  if (!control(view)) return false;
  // Brings in what was typed or chosen before the fields are copied. When the view is no control,
  // the caller's record is left as it was.
  Current()->readControl(*view);
  out.kind = view->control;
  out.text = view->text;
  out.hint = view->hint;
  out.tabs = view->tabs;
  out.value = view->value;
  out.minimum = view->minimum;
  out.maximum = view->maximum;
  out.selectionStart = view->selectionStart;
  out.selectionEnd = view->selectionEnd;
  out.enabled = view->enabled;
  out.visible = view->visible;
  out.locked = view->locked;
  out.small = view->small;
  out.busy = view->busy;
  out.isDefault = view->window->defaultButton == view;
  out.hasImage = !view->image.empty();
  out.focused = view->window->focus == view;
  out.align = view->align;
  out.frame = view->frame;
  // These two are asked of the backend and need not equal the frame the program set.
  out.placed = Current()->placedFrame(*view);
  out.natural = Current()->naturalSize(*view);
  return true;
}

ShownMenu MenuShown() {
  const PopUp &shown = state().popUp;
  if (!Current() || !shown.menu) return {};
  return {shown.menu, shown.at, Current()->shownMenuBounds()};
}

bool ChooseMenuItem(Menu *menu, int32_t position) {
  NoteDriven(true);
  const PopUp &shown = state().popUp;
  if (!Current() || !shown.menu) return false;
  // -1 dismisses whatever menu is up, so it is handled before the given menu is checked and that
  // one may be null.
  if (position == -1) {
    Current()->chooseMenuItem(*shown.menu, -1);
    return true;
  }
  if (!liveMenu(menu) || !InShownMenu(menu) || !Choosable(*menu, position)) return false;
  Current()->chooseMenuItem(*menu, position);
  return true;
}

void SetMenuAnswerer(MenuAnswerer answerer, void *data) {
  NoteDriven(true);
  state().menuAnswerer = answerer;
  state().menuAnswererData = answerer ? data : nullptr;
}

bool ChooseMenuBarItem(Window *window, Menu *menu, int32_t position) {
  NoteDriven(true);
  State &s = state();
  // The item must be reachable from the bar that this window shows; a menu that is alive but hangs
  // elsewhere is refused.
  if (!live(window) || !ShowsMenuBar(*window) || !s.menuBar || !liveMenu(menu) || !holds(s.menuBar, menu) ||
      !Choosable(*menu, position))
    return false;
  return s.backend->chooseMenuBarItem(*window, *menu, position);
}

std::string ShownMenuKey(Window *window, Menu *menu, int32_t position) {
  State &s = state();
  if (!live(window) || !ShowsMenuBar(*window) || !s.menuBar || !itemAt(menu, position) || !holds(s.menuBar, menu))
    return {};
  return s.backend->shownMenuKey(*window, *menu, position);
}

void PressContextMenuKey(Window *window) {
  NoteDriven(true);
  if (live(window)) Current()->contextMenuKey(*window);
}

bool ReadToolBar(Window *window, ToolBarState &out) {
  if (!live(window)) return false;
  out = {};
  out.bar = window->toolBar;
  // A window without a tool bar is a valid answer: true, with the record empty.
  if (!out.bar) return true;
  out.shown = Current()->toolBarOnScreen(*window);
  // Separators are listed with an empty label, so that places in the list match the item
  // positions.
  for (const ToolBar::Item &item : out.bar->items) out.labels.push_back(item.separator ? std::string() : item.label);
  return true;
}

bool ClickToolItem(Window *window, int32_t position) {
  NoteDriven(true);
  if (!live(window) || !window->toolBar || !window->toolBarShown) return false;
  const ToolBar::Item *item = toolItemAt(window->toolBar, position);
  if (!item || item->separator || !item->enabled) return false;
  return Current()->clickToolItem(*window, position);
}

bool ReadMenu(Menu *menu, MenuState &out) {
  if (!liveMenu(menu)) return false;
  out.title = menu->title;
  out.items.clear();
  for (const Menu::Item &item : menu->items)
    out.items.push_back({item.text, item.command, item.flags, item.size, item.submenu});
  return true;
}

uint32_t ReadMenuRowPixel(Menu *menu, int32_t position, int32_t x, int32_t y, bool highlighted) {
  const Menu::Item *item = itemAt(menu, position);
  if (!item || !(item->flags & kMenuItemDrawn)) return 0;
  // Checked before anything is drawn, as x and y are used directly to reach into the pixels below.
  if (x < 0 || y < 0 || x >= item->size.width || y >= item->size.height) return 0;
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, item->size.width, item->size.height);
  uint32_t pixel = 0;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t *cr = cairo_create(surface);
    DrawMenuRow(*menu, position, cr, highlighted);
    cairo_destroy(cr);
    // cairo may hold drawing back, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    // The stride counts bytes, so the row is found on a byte pointer, and only then does x count
    // whole pixels. With a stride of 40, the pixel at 3, 2 lies at byte 2 * 40 + 3 * 4 = 92.
    const unsigned char *row = cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface) * y;
    pixel = reinterpret_cast<const uint32_t *>(row)[x];
  }
  // Reached on failure too, since cairo hands back a surface object even then and allows it to be
  // destroyed.
  cairo_surface_destroy(surface);
  return pixel;
}

bool SnapshotScreen(const Bounds &area, const char *path) {
  return Current() && path && !IsEmpty(area) && Current()->snapshotScreen(area, path);
}

uint32_t BeepCount() { return state().beeps; }

void SetAlertAnswerer(AlertAnswerer answerer, void *data) {
  NoteDriven(true);
  state().alertAnswerer = answerer;
  state().alertAnswererData = data;
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer, void *data) {
  NoteDriven(true);
  state().fileDialogAnswerer = answerer;
  state().fileDialogAnswererData = data;
}

Cursor *ShownCursor() { return state().image; }

bool ReadCursor(Cursor *cursor, CursorImage &image) {
  if (!state().cursors.has(cursor)) return false;
  // The pixels still belong to the cursor: the pointer is good until FreeCursor() or the last
  // Stop().
  image = {cursor->width, cursor->height, cursor->hotX, cursor->hotY, cursor->pixels.data()};
  return true;
}

}  // namespace test

}  // namespace talvenor::host
