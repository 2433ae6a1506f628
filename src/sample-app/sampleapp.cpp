/*
 * Builds a framework application and its window in stages, then leaves the work to callbacks that
 * run while sample_loop is in the event handler. The window's user pointer leads back to the
 * caller's SampleWindow and the requester's to a SampleAbout, so the handlers need no globals.
 * Each click appends an ellipse to a list, and a refresh paints that list again. sample_end comes
 * last, also after a failed start, and releases what the record holds.
 */
#include "sampleapp.h"

#include <cstdio>
// sample-app: one document-style window that draws on refresh and where the
// left button is clicked, an About requester whose counter follows the
// ticks, and an end when the window closes or the quit message comes.

namespace {

const char rev_version[] = "1.0.1.2";
const char rev_date[] = "03/02/08";
[[maybe_unused]] const char rev_verstring[] = "$VER: sample-appDemo 1.0.1.2 (02.03.08)";

constexpr uint16_t kMenuBar = 2000;
constexpr uint16_t kAboutItem = 820;
constexpr uint16_t kAboutRequester = 1011;
constexpr uint16_t kCloseButton = 1, kGreeting = 10, kCounter = 11, kDrawing = 20;
constexpr uint32_t kDrawingPressed = 17;
// Number of about_tick calls from one change of the counter to the next.
constexpr int32_t kTicksPerStep = 20;
constexpr uint16_t kEllipseRadiusX = 60, kEllipseRadiusY = 30;
constexpr uint32_t kMenuStrip = TAG_USER + 0x0E;
constexpr uint32_t kDrawLeft = TAG_USER + 0x01, kDrawTop = TAG_USER + 0x02;

const char *const args[] = {"DEBUG", nullptr};
const AppArgDefault argdefs[] = {{"PORTNAME", "sample-app"}, {nullptr, nullptr}};
// The sample offers no script commands: the table ends at once.
const MacroCommand script_func[] = {{nullptr, nullptr}};

const TagItem apptags[] = {
    {APPATTR_Name, reinterpret_cast<uintptr_t>("sample-app")},
    {APPATTR_Author, reinterpret_cast<uintptr_t>("Vellumet5 project")},
    {APPATTR_Copyright, reinterpret_cast<uintptr_t>("Vellumet5 project")},
    {APPATTR_Version, reinterpret_cast<uintptr_t>(rev_version)},
    {APPATTR_Date, reinterpret_cast<uintptr_t>(rev_date)},
    {APPATTR_ArgKeywords, reinterpret_cast<uintptr_t>(args)},
    {APPATTR_ArgDefaults, reinterpret_cast<uintptr_t>(argdefs)},
    {APPATTR_MacroTable, reinterpret_cast<uintptr_t>(script_func)},
    {APPATTR_MenuBar, kMenuBar},
    {APPATTR_AboutCommand, kAboutItem},
    {APPATTR_Callback, reinterpret_cast<uintptr_t>(AppCallback)},
    {TAG_END, 0},
};

void calling(const char *name) { std::printf("calling %s\n", name); }

void failed(const char *name) { std::printf("calling %s failed\n", name); }

// A pass with the pen of the colour, normal mode, no fill pattern and a
// solid line; the pen is freed with the pass.
class Pass {
 public:
  // The pass must begin before the pen and modes are set on the handle, and the destructor ends
  // it, so a pass lasts exactly as long as its scope.
  Pass(apphandle app, DrawHandle *draw, uint32_t red, uint32_t green, uint32_t blue) : app_(app), draw_(draw) {
    TV_BeginDraw(draw_);
    TV_SetDrawMode(draw_, DRAWMODE_NORMAL);
    pen_ = TV_AllocPenRGB(app_, red, green, blue);
    TV_SetForePen(draw_, pen_);
    TV_SetFillStyle(draw_, nullptr);
    TV_SetLineStyle(draw_, 0);
  }
  // Runs on early returns too, so refresh with an empty list and draw_lmb without a node still
  // free the pen and end the drawing.
  ~Pass() {
    TV_FreePen(app_, pen_);
    TV_EndDraw(draw_);
  }
  Pass(const Pass &) = delete;
  Pass &operator=(const Pass &) = delete;

  // Another pen for the rest of the pass.
  void pen(uint32_t red, uint32_t green, uint32_t blue) {
    // The old pen goes back first, because pen_ remembers a single pen and the destructor frees
    // just that one.
    TV_FreePen(app_, pen_);
    pen_ = TV_AllocPenRGB(app_, red, green, blue);
    TV_SetForePen(draw_, pen_);
  }

 private:
  apphandle app_;
  DrawHandle *draw_;
  uint32_t pen_ = 0;
};

// The cast holds only for the window made in sample_start, whose user pointer is a SampleWindow; a
// requester's message needs aboutOf instead.
SampleWindow *recordOf(const WinMsg *message) {
  return message && message->window
             ? reinterpret_cast<SampleWindow *>(TV_GetWindowAttr(message->window, WINATTR_UserPointer))
             : nullptr;
}

// Can give null, so callers test the result before they begin a pass.
DrawHandle *drawOf(WindowHandle *window) {
  return reinterpret_cast<DrawHandle *>(TV_GetWindowAttr(window, WINATTR_DrawHandle));
}

// The casts restore the sign that draw_lmb drops when it stores a position: -5 is kept as 65531
// and becomes -5 again here.
void outline(DrawHandle *draw, const SampleEllipse &ellipse) {
  TV_DrawEllipse(draw, static_cast<int16_t>(ellipse.x), static_cast<int16_t>(ellipse.y), ellipse.rx, ellipse.ry);
}

void refresh(SampleWindow *record) {
  DrawHandle *draw = drawOf(record->window);
  if (!draw) return;
  const auto x = static_cast<int16_t>(TV_GetDrawAttr(draw, kDrawLeft));
  const auto y = static_cast<int16_t>(TV_GetDrawAttr(draw, kDrawTop));
  const auto width = static_cast<int16_t>(TV_GetDrawAttr(draw, DRAWATTR_Width));
  const auto height = static_cast<int16_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  Pass pass(record->app, draw, 0, 255, 0);
  // Half the size serves both as offset to the centre and as radius, so the ellipse fills the
  // area: width 400 and height 200 give radii 200 and 100. Odd sizes round down.
  TV_DrawEllipse(draw, static_cast<int16_t>(x + width / 2), static_cast<int16_t>(y + height / 2),
                 static_cast<uint16_t>(width / 2), static_cast<uint16_t>(height / 2));
  TV_DrawInBoxXY(draw, 10, 10, 50, 50);
  TV_DrawOutBoxXY(draw, 60, 10, 100, 50);
  if (TV_IsListEmpty(record->ellipses)) return;
  pass.pen(255, 0, 0);
  for (void *node = TV_FirstNode(record->ellipses); node; node = TV_NextNode(node))
    outline(draw, *static_cast<SampleEllipse *>(node));
}

SampleAbout *aboutOf(const WinMsg *message) {
  return message && message->window
             ? reinterpret_cast<SampleAbout *>(TV_GetWindowAttr(message->window, WINATTR_UserPointer))
             : nullptr;
}

}  // namespace

// Clearing the record first lets sample_end tell which handles were made. On failure nothing is
// released here; the caller must still call sample_end. The record must outlive the window, which
// keeps a pointer to it.
bool sample_start(int32_t argc, char **argv, SampleWindow *run) {
  *run = {};
  calling("TV_SystemInit");
  if (!TV_SystemInit()) {
    failed("TV_SystemInit");
    return false;
  }
  calling("TV_AppInitA");
  run->app = TV_AppInitA(argc, argv, apptags);
  if (!run->app) {
    failed("TV_AppInitA");
    return false;
  }
  calling("TV_SetAppAttr");
  TV_SetAppAttr(run->app, APPATTR_MsgUserData, run->app, TAG_END);
  calling("TV_CreateListA");
  run->ellipses = TV_CreateListA(run->app, nullptr);
  if (!run->ellipses) {
    failed("TV_CreateListA");
    return false;
  }
  calling("TV_CreateWindow");
  run->window = TV_CreateWindow(
      run->app, WINATTR_Left, -1, WINATTR_Top, -1, WINATTR_Width, 500, WINATTR_Height, 300, WINATTR_Title,
      "Test Window", WINATTR_HScroll, 1, WINATTR_VScroll, 1, WINATTR_CloseBox, 1, WINATTR_SizeBox, 1, WINATTR_Flag800,
      1, WINATTR_ShowModified, 1, WINATTR_Flag100, 1, WINATTR_HScrollValue, 100, WINATTR_HScrollVisible, 100,
      WINATTR_HScrollTotal, 1000, WINATTR_VScrollValue, 100, WINATTR_VScrollVisible, 500, WINATTR_VScrollTotal, 1000,
      kMenuStrip, kMenuBar, WINATTR_Callback, window_event, WINATTR_UserPointer, run, TAG_END);
  if (!run->window) {
    failed("TV_CreateWindow");
    return false;
  }
  calling("TV_SetWindowAttr");
  // Opening waits until run->window is set, since refresh and draw_lmb take the handle from the
  // record and not from the message.
  TV_SetWindowAttr(run->window, WINATTR_Open, 1, TAG_END);
  return true;
}

// Needs a successful sample_start, as the application handle is used unchecked.
void sample_loop(SampleWindow *run) {
  calling("TV_AppEventHandler");
  TV_AppEventHandler(run->app);
}

// Takes things down in reverse order of creation: the window goes before the list, because its
// refresh walks the ellipses.
int32_t sample_end(SampleWindow *run) {
  if (run->window) {
    calling("TV_FreeWindow");
    TV_FreeWindow(run->window);
  }
  TV_FreeList(run->ellipses);
  if (run->app) TV_AppCleanup(run->app);
  TV_SystemCleanup();
  *run = {};
  return 1;
}

int32_t AppCallback(AppMsg *message) {
  // The message's user data is 32 bits wide, too narrow for the handle it
  // was given: the message's own handle serves.
  apphandle app = message ? message->app : nullptr;
  if (!app) return 0;
  // The item number sits in the upper 16 bits of the value: 53739520 shifted right by 16 is 820,
  // the About item.
  if (message->type == APPMSG_MENU && (message->value >> 16) == kAboutItem) DoAbout(app);
  if (message->type == APPMSG_QUIT) TV_SetAppAttr(app, APPATTR_Quit, 1, TAG_END);
  return 0;
}

int32_t window_event(WinMsg *message) {
  SampleWindow *record = recordOf(message);
  if (!record) return 0;
  switch (message->type) {
    // Closing only asks the application to quit; the window itself stays until sample_end frees
    // it.
    case WINMSG_CLOSE: TV_SetAppAttr(record->app, APPATTR_Quit, 1, TAG_END); break;
    case WINMSG_REFRESH: refresh(record); break;
    case WINMSG_BUTTONDOWN: draw_lmb(message); break;
    case WINMSG_MENU: menu_pick(record->app, message->id); break;
    default: break;
  }
  return 0;
}

void draw_lmb(WinMsg *message) {
  SampleWindow *record = recordOf(message);
  DrawHandle *draw = record ? drawOf(record->window) : nullptr;
  if (!draw) return;
  Pass pass(record->app, draw, 255, 0, 0);
  auto *ellipse = static_cast<SampleEllipse *>(TV_CreateNode(record->app, sizeof(SampleEllipse), TAG_END));
  if (!ellipse) return;
  *ellipse = {static_cast<uint16_t>(message->x), static_cast<uint16_t>(message->y), kEllipseRadiusX, kEllipseRadiusY};
  // Adding at the tail keeps click order, so a refresh paints later ellipses over earlier ones, as
  // they first appeared.
  TV_AddNodeTail(record->ellipses, ellipse);
  outline(draw, *ellipse);
}

void DoAbout(apphandle app) {
  // The record lives on the stack, which works because the requester pointing to it is freed
  // before this function returns. Each opening therefore starts counting from 0.
  SampleAbout about{app, nullptr, 0, 0};
  about.requester = TV_CreateRequester(app, kAboutRequester);
  if (!about.requester) return;
  TV_SetWindowAttr(about.requester, WINATTR_UserPointer, &about, TAG_END);
  TV_SetReqObjAttr(about.requester, kGreeting, CTRLATTR_String, "Hello!", TAG_END);
  // With the countdown at 0 this first call writes the number 0 at once, before the requester
  // runs.
  about_tick(&about);
  TV_DoRequester(about.requester, about_callback, 0);
  TV_FreeRequester(about.requester);
}

int32_t about_callback(WinMsg *message) {
  SampleAbout *about = aboutOf(message);
  if (!about) return 0;
  switch (message->type) {
    case WINMSG_DRAWCONTROL:
      if (message->id == kDrawing) about_display(about);
      break;
    case WINMSG_TICK: about_tick(about); break;
    case WINMSG_CONTROL:
      // The close button alone yields -1; every other path returns 0.
      if (message->id == kCloseButton) return -1;
      // A press on the drawing counts as one extra tick and brings the next number closer.
      if (message->id == kDrawing && message->data == kDrawingPressed) about_tick(about);
      break;
    default: break;
  }
  return 0;
}

// The draw attributes answer the drawing's size for its centre too, so
// the ellipse sits on the widget's corner as the framework places it.
void about_display(SampleAbout *about) {
  DrawHandle *draw = drawOf(about->requester);
  if (!draw) return;
  Pass pass(about->app, draw, 255, 0, 0);
  TV_DrawEllipse(draw, static_cast<int16_t>(TV_GetDrawAttr(draw, kDrawLeft)),
                 static_cast<int16_t>(TV_GetDrawAttr(draw, kDrawTop)),
                 static_cast<uint16_t>(TV_GetDrawAttr(draw, DRAWATTR_Width)),
                 static_cast<uint16_t>(TV_GetDrawAttr(draw, DRAWATTR_Height)));
}

// Call 1 shows 0 and leaves the countdown at 19, calls 2 to 20 bring it down to 0, and call 21
// shows 1.
void about_tick(SampleAbout *about) {
  if (about->countdown == 0) {
    TV_SetReqObjAttr(about->requester, kCounter, CTRLATTR_Number, about->counter, TAG_END);
    ++about->counter;
    about->countdown = kTicksPerStep;
  }
  --about->countdown;
}

// Here the id arrives whole, without the shift AppCallback needs; other items are ignored.
void menu_pick(apphandle app, uint16_t id) {
  if (id == kAboutItem) DoAbout(app);
}
