// The text shaper shapes with HarfBuzz, and the font folders come from
// fontconfig's configuration, but a start without a display shapes no text
// and keeps the folders fontconfig named the last time: linking them would
// load HarfBuzz, glib, graphite and PCRE, and fontconfig, at every start.
// So the library does not link them: each of their functions it calls
// (fontlibs.inc) is an entry that opens its library at the first call
// (latebound.h). Elsewhere than on x86-64 the library links them
// (CMakeLists.txt).
#include "../app/latebound.h"

#ifdef TALVENOR_LATEBOUND
namespace talvenor::disp {

namespace {

enum FontLibrary : uint8_t { kFontHarfBuzz, kFontConfig, kFontLibraryCount };

constexpr const char *kFontLibraryFiles[kFontLibraryCount] = {"libharfbuzz.so.0", "libfontconfig.so.1"};

#define TV_FONTSYM(library, name) {library, #name},
constexpr latebound::Function kFontFunctions[] = {
#include "fontlibs.inc"
};
#undef TV_FONTSYM

std::mutex fontLibraryLock;
void *fontLibraryHandles[kFontLibraryCount];
const latebound::Libraries fontLibraries{kFontLibraryFiles, fontLibraryHandles, fontLibraryLock};

}  // namespace

}  // namespace talvenor::disp

TV_LATE_RESOLVER(tv_fontlib, talvenor::disp::kFontFunctions, talvenor::disp::fontLibraries)

#define TV_FONTSYM(library, name) TV_LATE_ENTRY(tv_fontlib, name)
asm(TV_LATE_SLOTS(tv_fontlib)
#include "fontlibs.inc"
        TV_LATE_FIRST(tv_fontlib));
#undef TV_FONTSYM
#endif
