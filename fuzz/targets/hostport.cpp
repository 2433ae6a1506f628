// Outside-command requests: with the framework started without a display,
// the payload goes through the command port's frame reader as a whole frame
// (first byte even) or, after a byte that picks the kind, through the
// request handler as a payload, as the port hands it on.
#include <cstdlib>
#include <string>

#include "app_record.h"
#include "commands.h"
#include "host.h"
#include "host_testing.h"

namespace talvenor::fuzz {

namespace {

namespace host = talvenor::host;

constexpr host::RequestKind kKinds[] = {host::RequestKind::Open, host::RequestKind::Print, host::RequestKind::Quit,
                                        host::RequestKind::Script};

// Takes every message and does nothing with it, as a busy program might.
int32_t ignore(AppMsg *) { return 0; }

}  // namespace

// The framework, started once for all runs: starting it costs a hundred
// times more than a request. What a request may leave behind (the quit
// flag, results, posted messages) is cleared after each run.
apphandle framework() {
  static apphandle app = [] {
    static char program[] = "program", nodisplay[] = "NODISPLAY", port[] = "PORTNAME=fuzz";
    static char *argv[] = {program, nodisplay, port, nullptr};
    TV_SystemInit();
    apphandle started =
        TV_AppInit(3, argv, APPATTR_Name, "Fuzz", APPATTR_Callback, ignore, RSRCINIT_OwnFile, 0, TAG_END);
    if (!started) Fail("the framework does not start");
    UseCommands(started, "NAME/S,SIZE/9,BOLD/B,QUIET,FORMAT+S,?");
    std::atexit([] {
      TV_AppCleanup(app);
      TV_SystemCleanup();
    });
    return started;
  }();
  return app;
}

void Run(Bytes payload) {
  if (payload.empty()) return;
  apphandle app = framework();
  const Bytes rest = payload.subspan(1);
  char reply[host::kReplySize + 16];
  {
    FailingAllocations failing;
    if (payload[0] % 2 == 0) {
      host::test::PostFrame(rest.data(), rest.size(), reply, sizeof reply);
    } else {
      const host::RequestKind kind =
          payload[0] % 11 == 1 ? static_cast<host::RequestKind>(payload[0]) : kKinds[(payload[0] >> 1) % 4];
      host::test::PostRequest(kind, rest.data(), static_cast<uint32_t>(rest.size()), reply, sizeof reply);
    }
  }
  if (!OS_IsListEmpty(app->postedmessages)) Fail("a request left a message waiting");
  if (app->flags & APPFLAG_RESULTS) Fail("a request left results on");
  TV_SetAppAttr(app, APPATTR_Quit, 0, TAG_END);
  TV_SetAppAttr(app, APPATTR_RecordMacro, 0, TAG_END);
  TV_FreeAppMacro(app);
}

}  // namespace talvenor::fuzz
