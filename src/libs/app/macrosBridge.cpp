// The scripting bridge: the scripting library loaded at start-up when one is
// present, the application offered to scripts as a module named by its port
// name, and script files run in an interpreter of their own.
#include "TalvenorApp.h"
#include "macros_internal.h"

namespace {

constexpr char kDefaultPortName[] = "Vellumet";

}  // namespace

// STAND-IN: Python bridge
void *talvenor::app::macros::findScriptingLibrary(apphandle) { return nullptr; }

int32_t InitScripting(apphandle app) {
  if (!app) return 0;
  TV_dprintf(app, "InitScripting #1\n");
  const char *port = TV_GetAppArgData(app, "PORTNAME", 1);
  TV_SetAppAttr(app, APPATTR_PortName, port ? port : kDefaultPortName, TAG_END);
  TV_dprintf(app, "InitScripting #2\n");
  app->scripting = talvenor::app::macros::findScriptingLibrary(app);
  return CanPlayExternal(app);
}

// No library is ever loaded yet, so none is finalised.
// STAND-IN: Python bridge
void ExitScripting(apphandle app) {
  if (app) app->scripting = nullptr;
}

int32_t CanPlayExternal(apphandle app) { return app && app->scripting ? 1 : 0; }

// Script files run only in the scripting library, and none is loaded yet.
// STAND-IN: Python bridge
int32_t TV_PlayExternalMacro(apphandle app, const char *name, int32_t, char **) {
  if (!app || !name || !*name) return 0;
  TV_dprintf(app, "PlayExternal filename:%s\n", name);
  return 0;
}
