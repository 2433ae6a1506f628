/* sampleapp.h: the smallest program on the framework, in the pieces its
 * entry runs in order (start, event loop, end), so that its tests can act
 * between them. Each framework call is announced on standard output as
 * "calling <name>". */
#ifndef SAMPLEAPP_H
#define SAMPLEAPP_H

#include "TalvenorApp.h"

extern "C" {

/* What the window's user pointer points to for the whole run. */
struct SampleWindow {
  apphandle app;
  struct WindowHandle *window;
  struct List *ellipses; /* struct SampleEllipse nodes */
};

/* One ellipse drawn by a left click. */
struct SampleEllipse {
  uint16_t x, y, rx, ry;
};

/* What the About requester's user pointer points to while it runs. */
struct SampleAbout {
  apphandle app;
  struct WindowHandle *requester;
  int32_t countdown;
  uint16_t counter;
};

/* Steps of the run: sample_start makes the application, the list and the
 * window and opens it (false when a step failed; sample_end then unwinds
 * what was made); sample_loop runs the event loop until the quit flag is
 * set; sample_end frees everything and answers the exit status, 1. */
bool sample_start(int32_t argc, char **argv, struct SampleWindow *run);
void sample_loop(struct SampleWindow *run);
int32_t sample_end(struct SampleWindow *run);

int32_t AppCallback(struct AppMsg *message);
int32_t window_event(struct WinMsg *message);
void draw_lmb(struct WinMsg *message);
void DoAbout(apphandle app);
int32_t about_callback(struct WinMsg *message);
void about_display(struct SampleAbout *about);
void about_tick(struct SampleAbout *about);
void menu_pick(apphandle app, uint16_t id);
}

#endif
