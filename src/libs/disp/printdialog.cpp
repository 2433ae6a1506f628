// The desktop's page-setup and print dialogs, shown over the window in
// front when the program runs on a display. Without one they answer as if
// cancelled, unless a test answers in the user's place. The dialogs are
// GTK's, in a module (gtk/printdialog.cpp) loaded at the first dialog that
// finds GTK in the process: only a display brings GTK in, so a start without
// one never loads it.
#include <dlfcn.h>

#include <string>

#include "TalvenorDisp.h"
#include "TalvenorDisp_testing.h"
#include "disp_internal.h"

namespace {

TVD_TestPrintDialogFunc testAnswer = nullptr;
void *testAnswerData = nullptr;

// The module beside the library, found by the library's own path (not by a
// search, which a sanitizer's dlopen would make from its own folder); NULL
// when it cannot be loaded. Never unloaded: GTK cannot be.
void *loadModule() {
  Dl_info library;
  if (!dladdr(reinterpret_cast<void *>(&loadModule), &library) || !library.dli_fname) return nullptr;
  std::string path = library.dli_fname;
  path.replace(path.find_last_of('/') + 1, std::string::npos, "libTalvenorDispGtk.so");
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

// The module's entry `name`, or NULL when no display brought GTK in or the
// module cannot be loaded.
void *dialogEntry(const char *name) {
  if (!dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD)) return nullptr;
  static void *module = loadModule();
  return module ? dlsym(module, name) : nullptr;
}

}  // namespace

namespace talvenor::disp {

bool runPageSetupDialog(TVD_Display &, WindowHandle *, TVD_PageFormat &format) {
  if (testAnswer) return testAnswer(&format, nullptr, testAnswerData) != 0;
  using Dialog = int32_t (*)(TVD_PageFormat *);
  auto dialog = reinterpret_cast<Dialog>(dialogEntry("TalvenorDispGtkPageSetup"));
  return dialog && dialog(&format) != 0;
}

bool runPrintDialog(TVD_Display &, WindowHandle *, const TVD_PageFormat &format, TVD_PrintSettings &settings) {
  if (testAnswer) {
    TVD_PageFormat shown = format;
    return testAnswer(&shown, &settings, testAnswerData) != 0;
  }
  using Dialog = int32_t (*)(const TVD_PageFormat *, TVD_PrintSettings *);
  auto dialog = reinterpret_cast<Dialog>(dialogEntry("TalvenorDispGtkPrint"));
  return dialog && dialog(&format, &settings) != 0;
}

}  // namespace talvenor::disp

void TVD_TestSetPrintDialogAnswer(TVD_TestPrintDialogFunc answer, void *data) {
  testAnswer = answer;
  testAnswerData = data;
}
