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

// The test requesters. Ids of controls are their numbers after #.
inline const char kTestRequesters[] = R"(
REQUESTER #100 L:Row NOCENTER
HBOX #1
 SPACE #2 W#100
 SPACE #3 W#50 SIZEX
END

REQUESTER #101 L:Buttons NOCENTER
BGROUP #1
 HELP #2 S:intro#fonts
 BUTTON #3 L:_OK ISOK
 BUTTON #4 L:Cancel ISCANCEL
END

REQUESTER #102 L:Grid NOCENTER
GRID #1
 SPACE #2 L#0 T#0 R#2 B#1 W#101
 SPACE #3 L#2 T#0 R#3 B#1 W#10
END

REQUESTER #103 L:Hidden NOCENTER
VBOX #1
 HBOX #2
  SPACE #3 W#100 H#10
  SPACE #4 W#50 H#10
 END
 BGROUP #5
  BUTTON #6 L:One
  BUTTON #7 L:Two
 END
 SPACE #8 W#10 H#20
 SPACE #9 W#10 H#30
END

REQUESTER #104 L:Settings NOCENTER
VBOX #1
 STRING #2 L:Name CHARS#40
 CHECKBOX #3 L:Remember
 BGROUP #4
  HELP #7 S:intro#fonts
  BUTTON #5 L:_OK ISOK
  BUTTON #6 L:Cancel ISCANCEL
 END
END

REQUESTER #105 L:Pages NOCENTER
VBOX #1
 TAB #2
 LIST
  LISTITEM #1 :One
  LISTITEM #2 :Two
 ENDLIST
 BGROUP #3
  BUTTON #4 L:OK ISOK
 END
END

REQUESTER #106 L:One
VBOX #1
 STRING #10 L:First
END

REQUESTER #107 L:Two
VBOX #1
 CHECKBOX #20 L:Second
 STRING #21 L:Third
END

REQUESTER #108 L:Tools PALETTE
VBOX #1
 BUTTON #2 L:Tool
END

REQUESTER #109 L:Values NOCENTER TIGHT
GRID #1
 SLIDER #2 L#1 T#0 R#2 B#1 L:Level N#0 M#100
 THERM #3 L#1 T#1 R#2 B#2
 ARROW #4 L#2 T#0 R#3 B#1 UPDOWN
 ARROW #5 L#3 T#0 R#4 B#1 RUPDOWN
 TOGGLE #6 L#1 T#2 R#2 B#3 L:Bold
 DISPLAY #7 L#2 T#2 R#4 B#3 S:Shown
 MULTILINE #8 L#1 T#3 R#4 B#4 W#20 H#3
END

REQUESTER #110 L:Untitled NOTITLE :'Says what it does'
VBOX #1
 SPACE #2 W#10 H#10
END
)";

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
    app = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "ControlsTest", TAG_END);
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

  static std::string text(uintptr_t value) {
    return value ? reinterpret_cast<const char *>(value) : "<NULL>";
  }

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
