// The dialogs of object styles and Line and Fill on the desktop: Line and
// Fill on two selected boxes, Define Object Styles and the style-name
// dialog each open once as GTK shows them, their controls inside them and
// apart, and Cancel leaves the boxes' paint and the name as they were.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace objectstyle_gtk_test {
namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kDefine = 1044, kStyleName = 3038, kLineFill = 3067;

// What a dialog showed: its picture and its controls as GTK placed them.
struct Look {
  std::unique_ptr<Picture> picture;
  std::map<uint16_t, driver::ControlState> controls;
};

struct User {
  std::map<uint16_t, std::function<void(WindowHandle *)>> act;
  std::map<uint16_t, int32_t> opened;
};

class GtkObjectStyles : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Document *document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    for (const char *corners : {"DrawBox 1i 1i 3i 2i", "DrawBox 4i 1i 6i 2i"}) {
      ASSERT_EQ(run(corners), 1) << errorText();
      boxes.push_back(talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str()));
      ASSERT_NE(boxes.back(), nullptr);
    }
    window = VLM_TestOpenDWindow(document, 900, 600, 1000);
    ASSERT_NE(window, nullptr);
    window->toolmode = window->mousemode = TOOL_OBJECT;
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    ASSERT_EQ(run("SelectObject ALL"), 1);
    settle();
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  static void answer(WindowHandle *requester, void *data) {
    auto &user = *static_cast<User *>(data);
    const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
    ++user.opened[id];
    runUntil([requester] { return driver::WindowOnScreen(hostOf(requester)); });
    settle();
    if (auto found = user.act.find(id); found != user.act.end()) found->second(requester);
  }

  // The controls of a dialog read from GTK, and its picture.
  static Look look(WindowHandle *requester, const std::vector<uint16_t> &ids, const std::string &name) {
    Look seen;
    for (uint16_t id : ids) {
      CtrlHandle *control = requesterControl(requester, id);
      driver::ControlState state;
      if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) seen.controls[id] = state;
    }
    seen.picture = shot(requester, name);
    return seen;
  }
  static void expectLaidOut(const Look &seen, const std::vector<uint16_t> &ids) {
    ASSERT_TRUE(seen.picture) << "the dialog's content was saved";
    std::vector<host::Rect> placed;
    for (uint16_t id : ids) {
      ASSERT_TRUE(seen.controls.count(id)) << "control " << id;
      const driver::ControlState &state = seen.controls.at(id);
      EXPECT_TRUE(state.visible) << id;
      EXPECT_GT(state.placed.width, 0) << id;
      EXPECT_LE(state.placed.x + state.placed.width, seen.picture->width()) << "inside the dialog: " << id;
      EXPECT_LE(state.placed.y + state.placed.height, seen.picture->height()) << "inside the dialog: " << id;
      for (const host::Rect &other : placed) EXPECT_FALSE(screen::overlapping(state.placed, other)) << id;
      placed.push_back(state.placed);
    }
  }

  static std::vector<uint8_t> bytesOf(const Object *box) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::fsdStream(box->fsd, &length);
    return bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>();
  }

  DWindow *window = nullptr;
  std::vector<Object *> boxes;
};

TEST_F(GtkObjectStyles, EachDialogOpensWithItsControlsApart) {
  struct Dialog {
    uint16_t requester;
    std::vector<uint16_t> controls;
    std::function<void()> open;
  };
  FillStrokeEdit record{};
  VLM_DefaultFillStrokeEdit(&record);
  VStr64 name{};
  talvenor::vlm::setName(name, "Sky");
  const std::vector<uint8_t> before[] = {bytesOf(boxes[0]), bytesOf(boxes[1])};
  const Dialog dialogs[] = {
      {kLineFill, {1, 2, 3, 10, 11, 12, 13}, [] { Robject_linefill(); }},
      {kDefine, {5, 6, 7, 8, 9, 10, 20, 15, 1, 2}, [] { Rdefine_objectstyles(); }},
      {kStyleName,
       {10, 20, 1, 2},
       [&] { EXPECT_EQ(get_objecttag(window->window, window->layoutelement, &name, &record), 0); }},
  };
  for (const Dialog &dialog : dialogs) {
    SCOPED_TRACE(dialog.requester);
    Look seen;
    User user;
    user.act[dialog.requester] = [&](WindowHandle *r) {
      seen = look(r, dialog.controls, "objectstyle_" + std::to_string(dialog.requester) + ".png");
      clickRequesterControl(r, 2);
    };
    TV_TestSetRequesterHook(answer, &user);
    dialog.open();
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(user.opened[dialog.requester], 1);
    expectLaidOut(seen, dialog.controls);
  }
  EXPECT_EQ(bytesOf(boxes[0]), before[0]) << "Cancel changes no paint";
  EXPECT_EQ(bytesOf(boxes[1]), before[1]);
  EXPECT_EQ(talvenor::vlm::nameText(name), "Sky");
}

}  // namespace
}  // namespace objectstyle_gtk_test
