// What the tests of the list, pop-up and special controls share: the
// controls fixture with a resource file of requesters that hold them, icons
// of 24 by 24 pixels made in that file, lists of named items, and the host
// pieces of a control (its window, its view's middle, its menu).
#ifndef TALVENOR_APP_TESTS_LISTS_FIXTURE_H
#define TALVENOR_APP_TESTS_LISTS_FIXTURE_H

#include <string>
#include <vector>

#include "controls_fixture.h"

// A 24 x 24 icon of one colour, in resource-file form.
inline std::string iconText(int id, const char *rgb) {
  std::string text = "ICON #" + std::to_string(id) + "\nICONPART 24 24 24\n";
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 24; ++column) text += rgb;
    text += '\n';
  }
  return text;
}

// Requesters of the list, pop-up and special controls; ids of controls are
// their numbers after #.
inline std::string listRequesters() {
  return iconText(301, "FF0000") + iconText(302, "00FF00") + iconText(303, "0000FF") + iconText(304, "808080") +
         R"(
REQUESTER #200 L:Lists NOCENTER
VBOX #1
 LISTVIEW #2 W#20 H#5
 LIST
  LISTITEM #1 :Alpha
  LISTITEM #2 :Beta
  LISTITEM #3 :Gamma
 ENDLIST
 POPUP #3 L:Kind
 LIST
  LISTITEM #1 :One
  LISTITEM #2 :-
  LISTITEM #3 :Two
 ENDLIST
 MINIMENU #4
 LIST
  LISTITEM #1 :A
  LISTITEM #2 :B
  LISTITEM #3 :C
 ENDLIST
 FONTPOPUP #5 L:Font
 FONTLIST #6 W#10 H#4
END

REQUESTER #201 L:Special NOCENTER
VBOX #1
 DRAWING #2 W#100 H#60 VSCROLL
 FLYOUT #3
 LIST
  LISTITEM #1 I#301
  LISTITEM #2 I#302
  LISTITEM #3 I#303
  LISTITEM #4 I#304
 ENDLIST
END
)";
}

class ListsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    writeFile(path("Lists.rsc"), listRequesters());
    lists = RSRC_CreateRsrcHandle(app, path("Lists.rsc").c_str());
    ASSERT_NE(lists, nullptr);
  }

  void TearDown() override {
    for (WindowHandle *made : requesters) TV_FreeRequester(made);
    requesters.clear();
    for (List *list : made) TV_FreeList(list);
    RSRC_DestroyRsrcHandle(lists);
    ControlsTest::TearDown();
  }

  // A requester of the list file, opened with the callback, freed with the test.
  WindowHandle *opened(uint16_t id) {
    WindowHandle *window = TV_CreateRequesterRH(app, lists, id);
    if (!window) return nullptr;
    requesters.push_back(window);
    TV_StartRequester(window, onMessage, 0);
    talvenor::host::test::RunUntilIdle();
    return window;
  }

  // A list of nodes named so (NULL: a node without record), freed with the test.
  List *named(const std::vector<const char *> &names) {
    List *list = TV_CreateList(app, TAG_END);
    for (const char *name : names)
      TV_AddNodeTail(list, name ? TV_CreateNode(app, 0, NODEATTR_Name, name, TAG_END) : TV_CreateNodeA(app, 0, nullptr));
    made.push_back(list);
    return list;
  }

  static talvenor::host::Window *windowOf(const CtrlHandle *control) {
    return talvenor::host::ViewWindow(viewOf(control));
  }

  // The control events of a control the callback was sent.
  std::vector<intptr_t> eventsOf(uint16_t id) const {
    std::vector<intptr_t> data;
    for (const Seen &s : seen)
      if (s.type == WINMSG_CONTROL && s.id == id) data.push_back(s.data);
    return data;
  }

  RsrcHandle *lists = nullptr;
  std::vector<List *> made;
};

#endif
