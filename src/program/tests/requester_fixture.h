// What tests that answer the program's requesters share: a control of an
// open requester, and a click in its middle as the user makes it.
#ifndef VELLUMET_TESTS_REQUESTER_FIXTURE_H
#define VELLUMET_TESTS_REQUESTER_FIXTURE_H

#include <stdint.h>

#include "TalvenorApp.h"
#include "host_testing.h"

inline CtrlHandle *requesterControl(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// The click is queued: the requester's own loop serves it, so that a click
// that ends the requester ends its loop.
inline void clickRequesterControl(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = requesterControl(requester, id);
  if (!control) return;
  auto *view = static_cast<talvenor::host::View *>(control->view);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
  talvenor::host::test::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                              talvenor::host::kButtonPrimary, 1, 0);
}

#endif
