// Started by app_tests (drawlibs_test.cpp) in a process of its own, since the
// tests themselves link cairo: starts the framework without a display as
// the program does, then measures a text, then draws it into an image whose
// cairo it takes from the library the framework has loaded by then.
//
// Writes to the file named by its one argument: the text libraries mapped
// after the start and after the measuring, the measured width, the image's
// size and its bytes.
#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "probe.h"

namespace {

constexpr int kProbeSize = 400;

// Which of the libraries a start without a display must not load are in
// this process's map.
std::string mappedTextLibraries() {
  return talvenor::probe::mapped(
      {"libcairo.so", "libpango-1.0.so", "libpangocairo-1.0.so", "libgobject-2.0.so", "libglib-2.0.so", "libX11.so"});
}

template <class Function>
Function *cairoFunction(void *cairo, const char *name) {
  return reinterpret_cast<Function *>(dlsym(cairo, name));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::ofstream out(argv[1], std::ios::binary);
  apphandle app = talvenor::probe::startFramework(argv[0]);
  if (!app) return 4;
  out << "started:" << mappedTextLibraries() << "\n";

  // As the drawing tests' fixture has it.
  app->resolutionx = app->resolutiony = 72;
  app->screendepth = 24;
  DrawHandle draw{};
  init_drawhandle(&draw, app, nullptr, nullptr);
  draw.width = draw.height = kProbeSize;
  void *font = TV_OpenFont(app, "DejaVu Sans", 20);
  draw.font = font;
  const int32_t length = TV_CalcTextLength(&draw, "Hg", -1);
  out << "measured:" << mappedTextLibraries() << "\n";
  out << "length:" << length << "\n";

  void *cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!cairo) return 5;
  auto *createSurface = cairoFunction<void *(int, int, int)>(cairo, "cairo_image_surface_create");
  auto *create = cairoFunction<void *(void *)>(cairo, "cairo_create");
  auto *flush = cairoFunction<void(void *)>(cairo, "cairo_surface_flush");
  auto *data = cairoFunction<unsigned char *(void *)>(cairo, "cairo_image_surface_get_data");
  auto *stride = cairoFunction<int(void *)>(cairo, "cairo_image_surface_get_stride");
  auto *destroySurface = cairoFunction<void(void *)>(cairo, "cairo_surface_destroy");
  if (!createSurface || !create || !flush || !data || !stride || !destroySurface) return 6;
  void *surface = createSurface(0 /* CAIRO_FORMAT_ARGB32 */, kProbeSize, kProbeSize);
  draw.context = create(surface);
  TV_BeginDraw(&draw);
  TV_SetFont(&draw, font);
  TV_SetForePen(&draw, 0xFF0000);
  TV_DrawText(&draw, 10, 10, "Hg", -1);
  TV_EndDraw(&draw);
  flush(surface);
  out << "pixels:" << stride(surface) * kProbeSize << "\n";
  out.write(reinterpret_cast<const char *>(data(surface)), stride(surface) * kProbeSize);

  free_drawhandle(&draw);
  destroySurface(surface);
  TV_CloseFont(font);
  TV_AppCleanup(app);
  TV_SystemCleanup();
  return out ? 0 : 7;
}
