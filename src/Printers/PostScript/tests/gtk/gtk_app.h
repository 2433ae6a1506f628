// What the driver's GTK tests share: an application on the private Xvfb's
// screen with the framework's window classes and frame window, and the
// toolkit's routing of the host's events.
#ifndef TALVENOR_PRINTERS_POSTSCRIPT_TESTS_GTK_GTK_APP_H
#define TALVENOR_PRINTERS_POSTSCRIPT_TESTS_GTK_GTK_APP_H

#include "TalvenorApp_testing.h"
#include "gtk_fixture.h"

// The application, named, as large as the screen; NULL when its window
// classes or frame window cannot be had.
inline apphandle startGtkApp(const char *name) {
  apphandle app = createapprecord();
  if (!app) return nullptr;
  TV_SetAppAttr(app, APPATTR_Name, name, TAG_END);
  InitCharacterSets(app);
  talvenor::host::ScreenInfo screen;
  if (talvenor::host::GetScreen(0, screen)) {
    app->screenwidth = app->desktopright = static_cast<uint32_t>(screen.bounds.right + 1);
    app->screenheight = app->desktopbottom = static_cast<uint32_t>(screen.bounds.bottom + 1);
  }
  if (init_window_classes(app) == 1) {
    if (create_mdi_frame_window(app) == 1) return app;
    cleanup_window_classes(app);
  }
  freeapprecord(app);
  return nullptr;
}

// Its windows, frame window and window classes gone; the caller frees what
// it opened on the application and then the application.
inline void endGtkApp(apphandle app) {
  while (auto *window = static_cast<WindowHandle *>(TV_FirstNode(app->windows))) TV_FreeWindow(window);
  close_mdi_frame_window(app);
  cleanup_window_classes(app);
}

// The toolkit's views and then the host controls take an event.
inline int32_t routeGtkEvent(talvenor::host::Event &event) {
  int32_t answer = 0;
  if (!talvenor::app::win::HandleViewEvent(event, answer)) talvenor::app::controls::HandleControlEvent(event, answer);
  return answer;
}

#endif
