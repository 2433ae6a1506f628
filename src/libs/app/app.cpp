// The application record and its services.
#include <cstdio>

#include "TalvenorApp.h"

// Debug output goes to standard output until the application's debug
// settings (file, alerts) are read at start-up.
void TV_dprintf(apphandle app, const char *format, ...) {
  va_list args;
  va_start(args, format);
  TV_vdprintf(app, format, args);
  va_end(args);
}

void TV_vdprintf(apphandle, const char *format, va_list args) {
  if (!format) return;
  char line[2048];  // a longer debug text is cut
  const char *end = TV_vsprintf(line, sizeof line, format, args);
  std::fwrite(line, 1, static_cast<size_t>(end - line), stdout);
  std::fflush(stdout);
}
