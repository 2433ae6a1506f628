// What the font requester tests share: requesters run on the host without a
// display, driven by steps queued for the requester that is active, one a
// tick of a timer, with clicks on their controls and list rows.
#ifndef TALVENOR_DISP_TESTS_FONTREQ_FIXTURE_H
#define TALVENOR_DISP_TESTS_FONTREQ_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "TalvenorApp_testing.h"
#include "TalvenorDisp_testing.h"
#include "fontcollection_fixture.h"
#include "window_fixture.h"

namespace fonttest {

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

using Script = std::function<void(WindowHandle *)>;

inline CtrlHandle *control(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

inline host::View *viewOf(const CtrlHandle *control) { return static_cast<host::View *>(control->view); }

inline void click(WindowHandle *requester, uint16_t id) {
  CtrlHandle *target = control(requester, id);
  if (!target) {
    ADD_FAILURE() << "no control " << id << " in the requester on top";
    return;
  }
  const host::Rect frame = host::ViewFrame(viewOf(target));
  driver::Click(host::ViewWindow(viewOf(target)), frame.x + frame.width / 2, frame.y + frame.height / 2,
                host::kButtonPrimary, 1, 0);
}

// A click at `x` pixels into row `row` of a list view.
inline void clickRow(WindowHandle *requester, uint16_t id, int32_t row, int32_t x) {
  CtrlHandle *target = control(requester, id);
  if (!target) {
    ADD_FAILURE() << "no list " << id << " in the requester on top";
    return;
  }
  const host::Rect frame = host::ViewFrame(viewOf(target));
  const auto height = static_cast<int32_t>(16);  // the test text metric's row
  driver::Click(host::ViewWindow(viewOf(target)), frame.x + x, frame.y + 2 + row * height + height / 2,
                host::kButtonPrimary, 1, 0);
}

inline void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

class FontReqTest : public FontCollectionTest {
 protected:
  void SetUp() override {
    // The steps answer the requesters: without a display, a modal wait that
    // no test drives would answer at once. What the tests after this one
    // found is given back when it ends.
    wasDriven = host::Attended();
    host::NoteDriven(true);
    FontCollectionTest::SetUp();
    driver::SetTextMetric(7, 16);  // controls measure by it, not by the system's fonts
    ASSERT_NE(windows.open(app), nullptr);
    driver::SetClockMode(driver::ClockMode::RealTime);
    host::SetEventHandler(onEvent, this);
  }
  void TearDown() override {
    host::StopTimer(timer);
    TVD_TestSetFolderAnswer(nullptr, nullptr);
    windows.close();
    driver::SetTextMetric(0, 0);
    FontCollectionTest::TearDown();
    host::NoteDriven(wasDriven);
  }

  // Steps run in turn, one a tick of a timer, on the requester that is
  // active then: each does one thing, so that the next sees what it did.
  void then(Script step) {
    steps.push_back(std::move(step));
    if (!timer) timer = host::StartTimer(5, true, this);
  }

  // A step that waits for requester `id` to be the one on top: a nested
  // requester may not have drawn yet when the step after its opening runs.
  Script on(uint16_t id, Script step) {
    return [this, id, step](WindowHandle *requester) {
      if (TV_GetReqWinAttr(requester, WINATTR_RequesterId) == id)
        step(requester);
      else
        steps.push_front(on(id, step));
    };
  }

  static int32_t onEvent(host::Event &event, void *data) {
    auto &self = *static_cast<FontReqTest *>(data);
    if (event.kind == host::EventKind::Timer && event.timer == self.timer) {
      WindowHandle *shown = self.topRequester();
      if (shown && !self.steps.empty()) {
        Script step = std::move(self.steps.front());
        self.steps.pop_front();
        step(shown);
      }
      return 1;
    }
    if (event.kind == host::EventKind::Draw && event.window) {
      auto *window = static_cast<WindowHandle *>(host::WindowData(event.window));
      if (window && window->kind == WINKIND_REQUESTER &&
          std::find(self.opened.begin(), self.opened.end(), window) == self.opened.end())
        self.opened.push_back(window);
    }
    int32_t answer = 0;
    if (talvenor::app::win::HandleViewEvent(event, answer)) return answer;
    if (event.kind == host::EventKind::ControlHit) pressButton(event);
    return answer;
  }

  // The requester opened last that is still open.
  WindowHandle *topRequester() {
    const auto live = [this](WindowHandle *window) {
      for (void *node = TV_FirstNode(app->windows); node; node = TV_NextNode(node))
        if (node == window) return TV_IsRequesterOpen(window) != 0;
      return false;
    };
    while (!opened.empty() && !live(opened.back())) opened.pop_back();
    return opened.empty() ? nullptr : opened.back();
  }

  // The framework's own loop turns a used button into its control event;
  // these tests run on the windows alone, so they send it as it would.
  static void pressButton(const host::Event &event) {
    auto *window = static_cast<WindowHandle *>(host::WindowData(event.window));
    for (uint16_t id = 1; window && id <= 200; ++id)
      if (CtrlHandle *button = control(window, id); button && button->view == event.view) {
        sendwinmsg(window, WINMSG_CONTROL, id, 0, 0);
        return;
      }
  }

  // The icons of the editor's rows, and its rows' names.
  static std::vector<uint16_t> icons(WindowHandle *requester) {
    std::vector<uint16_t> ids;
    List *rows = reinterpret_cast<List *>(TV_GetReqObjAttr(requester, 100, CTRLATTR_List));
    for (void *node = rows ? TV_FirstNode(rows) : nullptr; node; node = TV_NextNode(node)) ids.push_back(iconOf(node));
    return ids;
  }

  static uint16_t iconOf(void *node) {
    for (const NodeRecord *item = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
         item && item->type != NRTYPE_END; ++item)
      if (item->type == NRTYPE_ICON) return reinterpret_cast<RsrcIcon *>(item->value)->id;
    return 0;
  }

  TestWindows windows;
  std::deque<Script> steps;
  std::vector<WindowHandle *> opened;  // requesters in the order they first drew
  host::Timer *timer = nullptr;
  bool wasDriven = false;  // whether a test drove the host before this one
};

}  // namespace fonttest

#endif
