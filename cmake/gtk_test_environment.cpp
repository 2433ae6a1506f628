// Linked into every GTK test binary, so that the binary run by hand, as the
// README shows it, meets the setting CTest gives it: the run tree's
// resources, the X11 backend with a pinned theme and scale, no
// accessibility bus, and no leak report of the system libraries (GLib, GTK,
// fontconfig and pango keep caches for the process's life that the leak
// checker cannot follow), with the allocator keeping freed pages as CTest
// has every test's keep them (cmake/Talvenor.cmake). A variable already set
// is left as it is.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char *__asan_default_options() {
  return "detect_leaks=0:allocator_release_to_os_interval_ms=-1";
}

namespace {

struct Environment {
  Environment() {
    const char *defaults[][2] = {{"TALVENOR_RESOURCES", TALVENOR_RUN_DIR},
                                 {"GDK_BACKEND", "x11"},
                                 {"GTK_THEME", "Adwaita"},
                                 {"GDK_SCALE", "1"},
                                 {"GDK_DPI_SCALE", "1"},
                                 {"NO_AT_BRIDGE", "1"},
                                 {"GTK_A11Y", "none"}};
    for (const auto &[name, value] : defaults) setenv(name, value, 0);
  }
};

const Environment environment;

}  // namespace
