// Started by disp_tests (fontlibs_test.cpp) in a process of its own, since
// the tests themselves link HarfBuzz and fontconfig: starts the framework
// and the display library without a display as the program does, then
// shapes a text in DejaVu Sans.
//
// Writes to the file named by its one argument: the text libraries mapped
// after the start and after the shaping, whether the shape was built, and
// the shaped glyphs (code, offsets, advances).
#include <fstream>
#include <string>

#include "TalvenorApp.h"
#include "TalvenorDisp.h"
#include "../../../app/tests/probe/probe.h"

namespace {

// "office AVé": a ligature, and a letter with an accent.
constexpr uint32_t kText[] = {'o', 'f', 'f', 'i', 'c', 'e', ' ', 'A', 'V', 0xE9};

// Which of the libraries a start without a display must not load are in
// this process's map.
std::string mappedTextLibraries() {
  return talvenor::probe::mapped({"libharfbuzz.so", "libglib-2.0.so", "libgraphite2.so", "libfontconfig.so"});
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::ofstream out(argv[1], std::ios::binary);
  apphandle app = talvenor::probe::startFramework(argv[0]);
  if (!app) return 4;
  TVD_Display *display = TVD_DisplayInitA(app, nullptr);
  if (!display) return 5;
  out << "started:" << mappedTextLibraries() << "\n";

  TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 72, TAG_END);
  if (!output) return 6;
  TV_strcpy(output->gstate.fontname, "DejaVu Sans");
  output->gstate.typesize = 304800;
  closecurrentfont(output);
  TVD_TextShape *shape = TVD_CreateTextShape(display);
  if (!shape) return 7;
  for (uint32_t code : kText) TVD_AddTextShapeChar(shape, code);
  const int32_t built = TVD_BuildTextShape(output, shape);
  out << "shaped:" << mappedTextLibraries() << "\n";
  out << "built:" << built << "\n";
  for (uint32_t i = 0; i < shape->glyphcount; ++i) {
    const TVD_TextShapeGlyph &g = shape->glyphs[i];
    out << g.code << ' ' << g.xoffset << ' ' << g.yoffset << ' ' << g.xadvance << ' ' << g.yadvance << "\n";
  }
  TVD_FreeTextShape(shape);
  TVD_CloseOutput(output);
  TVD_DisplayExit(display);
  TV_AppCleanup(app);
  TV_SystemCleanup();
  return out ? 0 : 8;
}
