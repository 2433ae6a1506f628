// Requesters: dialogs built from REQUESTER descriptions and run modally; the
// standard requesters built on them (alerts, the file and folder dialogs,
// progress requesters and the screen-resolution requester); and what the
// framework's own areas ask of the user through them.
#include <span>
#include <string_view>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"
#include "mod_internal.h"

namespace {

TV_TestAlertFunc testAlert = nullptr;
void *testAlertData = nullptr;

}  // namespace

// --------------------------------------------------------------- requesters

// Until the controls exist no requester can be built; the other calls then
// only ever see NULL.
// STAND-IN: requesters
WindowHandle *TV_CreateRequesterRH(apphandle, RsrcHandle *, uint16_t) { return nullptr; }

// STAND-IN: requesters
void TV_FreeRequester(WindowHandle *) {}

// STAND-IN: requesters
WinMsg *TV_DoRequester(WindowHandle *, TV_WinFunc, uintptr_t) { return nullptr; }

// STAND-IN: requesters
uintptr_t TV_GetReqObjAttr(WindowHandle *, int32_t, uint32_t) { return 0; }

// STAND-IN: requesters
uintptr_t TV_SetReqObjAttrA(WindowHandle *, int32_t, const TagItem *) { return 0; }

// STAND-IN: requesters
uintptr_t(TV_SetReqObjAttr)(WindowHandle *, int32_t, ...) { return 0; }

// ------------------------------------------------------------------ alerts

void TV_TestSetAlertAnswer(TV_TestAlertFunc answer, void *data) {
  testAlert = answer;
  testAlertData = data;
}

// Until the alert exists nobody is asked: the answer is what a test gave,
// else 0, as if the alert had been cancelled.
// STAND-IN: requesters
int32_t TV_AlertRequesterA(apphandle, WindowHandle *, int32_t type, const char *format, const char *buttons,
                           const uintptr_t *) {
  return testAlert ? testAlert(type, format, buttons, testAlertData) : 0;
}

// The further arguments are not read until the alert formats its message.
// STAND-IN: requesters
uint16_t(TV_AlertRequester)(apphandle app, WindowHandle *window, int32_t type, const char *format, const char *buttons,
                            ...) {
  return static_cast<uint16_t>(TV_AlertRequesterA(app, window, type, format, buttons, nullptr));
}

// ------------------------------------------------------ progress requesters

// No progress requester is shown yet: callers get none and go on without.
// STAND-IN: requesters
void *TV_CreateProgressRequesterA(apphandle, const TagItem *) { return nullptr; }

// STAND-IN: requesters
void TV_SetProgressRequesterAttrA(void *, const TagItem *) {}

// STAND-IN: requesters
uintptr_t TV_GetProgressRequesterAttr(void *, uint32_t) { return 0; }

// STAND-IN: requesters
void TV_DestroyProgressRequester(void *) {}

// ------------------------------------------------------------ debug alerts

namespace talvenor::app {

// STAND-IN: requesters
void showDebugAlert(apphandle, std::string_view) {}

}  // namespace talvenor::app

// ------------------------------------------------------------ module calls

namespace talvenor::app::mod {

// STAND-IN: requesters
void showAlert(apphandle, const TagItem *, int32_t) {}

// Without a requester the selection is confirmed as it stands.
// STAND-IN: requesters
int32_t runChoiceRequester(apphandle, std::span<const Candidate>, size_t selected, const TagItem *) {
  return static_cast<int32_t>(selected);
}

// STAND-IN: requesters
void *openProgressRequester(apphandle, int32_t, const char *) { return nullptr; }

// STAND-IN: requesters
void closeProgressRequester(void *) {}

// Without a file requester every question is answered as if cancelled.
// STAND-IN: requesters
char *fileRequester(apphandle, bool, const TagItem *, const char *) { return nullptr; }

}  // namespace talvenor::app::mod
