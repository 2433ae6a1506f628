// What the tests of controls and requesters share: a framework started on the
// no-display host with a fixed text metric, a resource file of test
// requesters read into a handle, and the messages a requester's callback was
// sent.
#ifndef TALVENOR_APP_TESTS_CONTROLS_FIXTURE_H
#define TALVENOR_APP_TESTS_CONTROLS_FIXTURE_H

#include <functional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"
#include "test_requesters.h"

// What a requester's callback was sent.
struct Seen {
  uint16_t type;
  uint16_t id;
  intptr_t data;
  uint16_t value;
};

class ControlsTest : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
    talvenor::host::test::SetClockMode(talvenor::host::test::ClockMode::Manual);
    talvenor::host::test::SetTextMetric(7, 16);
    current = this;
    TV_SystemInit();
    Words words({});
    app = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "ControlsTest", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app, nullptr);
    writeFile(path("Test.rsc"), kTestRequesters);
    resources = RSRC_CreateRsrcHandle(app, path("Test.rsc").c_str());
    ASSERT_NE(resources, nullptr);
  }

  void TearDown() override {
    for (WindowHandle *requester : requesters) TV_FreeRequester(requester);
    for (CtrlHandle *control : controls) destroycontrol(control);
    RSRC_DestroyRsrcHandle(resources);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    talvenor::host::test::SetTextMetric(0, 0);
    talvenor::host::Stop();
    current = nullptr;
    SettingsFolder::TearDown();
  }

  // A requester of the test file, freed with the test.
  WindowHandle *requester(uint16_t id) {
    WindowHandle *made = TV_CreateRequesterRH(app, resources, id);
    if (made) requesters.push_back(made);
    return made;
  }

  WindowHandle *subRequester(uint16_t id) {
    WindowHandle *made = TV_CreateSubRequesterRH(app, resources, id);
    if (made) requesters.push_back(made);
    return made;
  }

  void forget(WindowHandle *requester) { std::erase(requesters, requester); }

  // A control made by code, destroyed with the test.
  template <class... Tags>
  CtrlHandle *make(uint16_t kind, Tags... tags) {
    CtrlHandle *made = (CTRL_CreateControl)(app, kind, talvenor::tagword(tags)..., uintptr_t{TAG_END});
    if (made) controls.push_back(made);
    return made;
  }

  static CtrlHandle *control(WindowHandle *requester, uint16_t id) {
    return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  }

  static talvenor::host::View *viewOf(const CtrlHandle *control) {
    return static_cast<talvenor::host::View *>(control->view);
  }

  static talvenor::host::Window *hostOf(const WindowHandle *window) {
    return static_cast<talvenor::host::Window *>(window->hostwindow);
  }

  static talvenor::host::test::ControlState stateOf(const CtrlHandle *control) {
    talvenor::host::test::ControlState state;
    talvenor::host::test::ReadControl(viewOf(control), state);
    return state;
  }

  // The middle of a control's view, for a click.
  static void click(const CtrlHandle *control, uint16_t button = talvenor::host::kButtonPrimary,
                    uint16_t qualifiers = 0) {
    const talvenor::host::Rect frame = talvenor::host::ViewFrame(viewOf(control));
    talvenor::host::test::Click(talvenor::host::ViewWindow(viewOf(control)), frame.x + frame.width / 2,
                                frame.y + frame.height / 2, button, 1, qualifiers);
  }

  static std::string text(uintptr_t value) { return value ? reinterpret_cast<const char *>(value) : "<NULL>"; }

  // A window callback that keeps what it was sent and answers what `answer` says.
  static int32_t onMessage(WinMsg *message) {
    current->seen.push_back({message->type, message->id, static_cast<intptr_t>(message->data), message->value});
    return current->answer ? current->answer(*message) : 0;
  }

  std::vector<Seen> of(uint16_t type) const {
    std::vector<Seen> found;
    for (const Seen &s : seen)
      if (s.type == type) found.push_back(s);
    return found;
  }

  static inline ControlsTest *current = nullptr;
  apphandle app = nullptr;
  RsrcHandle *resources = nullptr;
  std::vector<WindowHandle *> requesters;
  std::vector<CtrlHandle *> controls;
  std::vector<Seen> seen;
  std::function<int32_t(const WinMsg &)> answer;
};

#endif
