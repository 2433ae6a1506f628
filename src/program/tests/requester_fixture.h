// What tests that answer the program's requesters share: a control of an
// open requester, and a click in its middle as the user makes it.
#ifndef VELLUMET_TESTS_REQUESTER_FIXTURE_H
#define VELLUMET_TESTS_REQUESTER_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "host_testing.h"

inline CtrlHandle *requesterControl(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// The click is queued: the requester's own loop serves it, so that a click
// that ends the requester ends its loop. A hook must not serve such a click
// itself (by running the loop until idle): the requester's loop has not
// begun then, nothing ends it, and it would wait for ever.
inline void clickRequesterControl(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = requesterControl(requester, id);
  if (!control) return;
  auto *view = static_cast<talvenor::host::View *>(control->view);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
  talvenor::host::test::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                              talvenor::host::kButtonPrimary, 1, 0);
}

// What the user does in each requester as it opens, by its id, and the ids
// of those that opened (the requester hook's data, answerRequester its
// function). A requester with no part is cancelled, or ended by its only
// button when it has no Cancel; so is one whose part stopped on a failed
// assertion.
struct RequesterUser {
  std::map<uint16_t, std::function<void(WindowHandle *)>> parts;
  std::vector<uint16_t> opened;
};

inline void answerRequester(WindowHandle *requester, void *data) {
  auto &user = *static_cast<RequesterUser *>(data);
  const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  user.opened.push_back(id);
  const uint16_t leave = requesterControl(requester, 2) ? 2 : 1;
  const auto part = user.parts.find(id);
  if (part == user.parts.end()) {
    clickRequesterControl(requester, leave);
    return;
  }
  part->second(requester);
  if (::testing::Test::HasFatalFailure()) clickRequesterControl(requester, leave);
}

// The row of a list or pop-up control whose line starts with `text`; -1 for
// none.
inline int32_t requesterRow(WindowHandle *requester, uint16_t id, const std::string &text) {
  auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(requester, id, CTRLATTR_List));
  int32_t row = 0;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node), ++row) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    if (name && std::string(name).rfind(text, 0) == 0) return row;
  }
  return -1;
}

// A pop-up's item chosen as the user chooses it: a click on the pop-up, then
// the item picked from the menu it shows. False when no menu showed or it
// has no such item.
inline bool choosePopupItem(WindowHandle *requester, uint16_t id, int32_t position) {
  clickRequesterControl(requester, id);
  talvenor::host::test::RunUntilIdle();
  talvenor::host::Menu *menu = talvenor::host::test::MenuShown().menu;
  if (!menu || !talvenor::host::test::ChooseMenuItem(menu, position)) return false;
  talvenor::host::test::RunUntilIdle();
  return true;
}

// The dark pixels (every channel below half) a control shows as last drawn,
// in the part of it given (its own pixels; all of it when the part is
// empty): how many, and the window's columns and rows they span.
struct ControlInk {
  int32_t count = 0, left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  int32_t width() const { return right - left + 1; }
};

inline ControlInk requesterControlInk(WindowHandle *requester, uint16_t id, talvenor::host::Rect part = {}) {
  ControlInk ink;
  CtrlHandle *control = requesterControl(requester, id);
  if (!control) return ink;
  auto *view = static_cast<talvenor::host::View *>(control->view);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
  if (part.width <= 0 || part.height <= 0) part = {0, 0, frame.width, frame.height};
  for (int32_t y = frame.y + part.y; y < frame.y + std::min(part.y + part.height, frame.height); ++y)
    for (int32_t x = frame.x + part.x; x < frame.x + std::min(part.x + part.width, frame.width); ++x) {
      const uint32_t p = talvenor::host::test::ReadPixel(talvenor::host::ViewWindow(view), x, y);
      if (((p >> 16) & 0xFF) >= 128 || ((p >> 8) & 0xFF) >= 128 || (p & 0xFF) >= 128) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

#endif
