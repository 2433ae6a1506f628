// gtk_x11.h: the X display under GTK, for the few places that talk to X
// itself (activation times, the keyboard focus, the test driver's XTest).
// Included after gtk_internal.h: Xlib's None, FocusIn and FocusOut macros
// would take the host layer's names.
#ifndef TALVENOR_HOST_GTK_X11_H
#define TALVENOR_HOST_GTK_X11_H

#ifndef TALVENOR_HOST_GTK_INTERNAL_H
#error "gtk_x11.h goes after gtk_internal.h"
#endif

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef None
#undef FocusIn
#undef FocusOut

#endif
