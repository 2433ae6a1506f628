// The framework draws and sets text with cairo and pango, but a start
// without a display draws nothing: linking them would load some thirty
// libraries (pango, cairo, glib and, through cairo, X11) at every start.
// So the library does not link them: each of their functions it calls
// (drawlibs.inc) is an entry that opens its library at the first call
// (latebound.h). Elsewhere than on x86-64 the library links the two
// libraries as before (CMakeLists.txt).
#include "latebound.h"

#ifdef TALVENOR_LATEBOUND
namespace talvenor::app {

namespace {

enum DrawLibrary : uint8_t { kDrawCairo, kDrawPango, kDrawPangoCairo, kDrawGObject, kDrawGLib, kDrawLibraryCount };

constexpr const char *kDrawLibraryFiles[kDrawLibraryCount] = {
    "libcairo.so.2", "libpango-1.0.so.0", "libpangocairo-1.0.so.0", "libgobject-2.0.so.0", "libglib-2.0.so.0"};

#define TV_DRAWSYM(library, name) {library, #name},
constexpr latebound::Function kDrawFunctions[] = {
#include "drawlibs.inc"
};
#undef TV_DRAWSYM

std::mutex drawLibraryLock;
void *drawLibraryHandles[kDrawLibraryCount];
const latebound::Libraries drawLibraries{kDrawLibraryFiles, drawLibraryHandles, drawLibraryLock};

}  // namespace

}  // namespace talvenor::app

TV_LATE_RESOLVER(tv_drawlib, talvenor::app::kDrawFunctions, talvenor::app::drawLibraries)

#define TV_DRAWSYM(library, name) TV_LATE_ENTRY(tv_drawlib, name)
asm(TV_LATE_SLOTS(tv_drawlib)
#include "drawlibs.inc"
        TV_LATE_FIRST(tv_drawlib));
#undef TV_DRAWSYM
#endif
