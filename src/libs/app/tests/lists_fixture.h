// What the tests of the list, pop-up and special controls share without a
// display: the controls fixture with a resource file of requesters that hold
// them, lists of named items, a font list, the host window of a control and
// the control events its requester's callback was sent.
#ifndef TALVENOR_APP_TESTS_LISTS_FIXTURE_H
#define TALVENOR_APP_TESTS_LISTS_FIXTURE_H

#include <string>
#include <vector>

#include "controls_fixture.h"
#include "list_requesters.h"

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
    if (times) TV_FreeList(times);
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
      TV_AddNodeTail(list,
                     name ? TV_CreateNode(app, 0, NODEATTR_Name, name, TAG_END) : TV_CreateNodeA(app, 0, nullptr));
    made.push_back(list);
    return list;
  }

  template <class Bytes>
  void *fontNode(List *list, const char *name, int32_t number) {
    auto *node = static_cast<Bytes *>(TV_CreateNode(app, sizeof(Bytes), NODEATTR_Name, name, TAG_END));
    node->number = number;
    TV_AddNodeTail(list, node);
    return node;
  }

  // A font list as the display library makes it for choosers: Arial 1000,
  // and Times 1001 with the faces Roman 1002 and Bold 1003.
  List *fonts() {
    List *list = named({});
    if (!times) times = TV_CreateList(app, TAG_END);
    roman = fontNode<FontListFace>(times, "Roman", 1002);
    bold = fontNode<FontListFace>(times, "Bold", 1003);
    arial = fontNode<FontListFamily>(list, "Arial", 1000);
    static_cast<FontListFamily *>(fontNode<FontListFamily>(list, "Times", 1001))->faces = times;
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
  List *times = nullptr;  // the faces of fonts()
  void *arial = nullptr, *roman = nullptr, *bold = nullptr;
};

#endif
