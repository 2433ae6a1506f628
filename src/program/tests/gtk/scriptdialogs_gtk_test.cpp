// A requester a script builds control by control, as GTK shows it: only
// the controls the script placed are on the screen, in the cells it gave
// them, and what the user does there is what the script reads back.
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "screen_fixture.h"
#include "shell/shell.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

using Handler = int32_t (*)(int32_t, char **);

class GtkScriptDialogs : public ScreenTest {
 protected:
  // A handler run on a line as a script command runs; its answer.
  static int32_t call(Handler handler, const std::string &line) {
    vlmApp->flags |= APPFLAG_RESULTS;
    destroycmdresult(vlmApp);
    SetError(vlmApp, 0, 0, nullptr);
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    const int32_t answer = handler(count, words);
    TV_DestroyArg(vlmApp, count, words);
    return answer;
  }
};

// What the requester showed on the screen.
struct Shown {
  int32_t times = 0;
  bool onScreen = false;
  std::vector<std::pair<uint16_t, driver::ControlState>> controls;
};

host::View *viewOf(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  return control ? static_cast<host::View *>(control->view) : nullptr;
}

void click(host::View *view) {
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1,
                0);
}

// Once the requester is on the screen its controls are read from GTK; the
// user ticks the box, then clicks the button.
void readAndAnswer(WindowHandle *requester, void *data) {
  auto &shown = *static_cast<Shown *>(data);
  ++shown.times;
  auto *window = static_cast<host::Window *>(requester->hostwindow);
  shown.onScreen = driver::RunUntil(
      [](void *visible) { return driver::WindowOnScreen(static_cast<host::Window *>(visible)); }, window, 5000);
  driver::RunUntilIdle();
  for (uint16_t id : {10, 11, 20, 21, 30, 31}) {
    driver::ControlState state;
    if (host::View *view = viewOf(requester, id); view && driver::ReadControl(view, state))
      shown.controls.emplace_back(id, state);
  }
  // The box's click is served before the button's, as the user waits to
  // see the tick; the button's ends the requester's loop.
  if (host::View *box = viewOf(requester, 20)) click(box);
  driver::RunUntilIdle();
  if (host::View *done = viewOf(requester, 10)) click(done);
}

bool overlap(const host::Rect &a, const host::Rect &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(GtkScriptDialogs, AScriptBuiltRequesterShowsOnlyWhatTheScriptPlaced) {
  ASSERT_EQ(call(alloc_arexxrequester, "Alloc 'Your choice'"), 1) << errorText();
  const std::string handle = std::to_string(resultInt());
  for (const char *placed :
       {"EXIT 1 2 8 LABEL Done", "CHECKBOX 0 0 8 LABEL 'Keep a copy'", "STRING 0 1 8 STRING start"})
    ASSERT_EQ(call(add_arexxgadget, "Add " + handle + " " + placed), 1) << placed << ": " << errorText();
  Shown shown;
  TV_TestSetRequesterHook(readAndAnswer, &shown);
  ASSERT_EQ(call(do_arexxrequester, "Do " + handle), 1) << errorText();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(shown.times, 1);
  EXPECT_TRUE(shown.onScreen);
  EXPECT_EQ(resultInt(), WINMSG_CONTROL);

  std::vector<host::Rect> visible;
  for (const auto &[id, state] : shown.controls) {
    const bool placed = id == 10 || id == 20 || id == 30;
    EXPECT_EQ(state.visible, placed) << "control " << id;
    if (!placed) continue;
    EXPECT_GT(state.placed.width, 0) << id;
    EXPECT_GT(state.placed.height, 0) << id;
    for (const host::Rect &other : visible) EXPECT_FALSE(overlap(state.placed, other)) << "control " << id;
    visible.push_back(state.placed);
  }
  ASSERT_EQ(visible.size(), 3u);
  // The box is in row 0, the field in row 1 and the button in row 2.
  const auto placedOf = [&](uint16_t id) {
    for (const auto &[shownId, state] : shown.controls)
      if (shownId == id) return state.placed;
    return host::Rect{};
  };
  EXPECT_LT(placedOf(20).y, placedOf(30).y);
  EXPECT_LT(placedOf(30).y, placedOf(10).y);

  ASSERT_EQ(call(get_arexxgadget, "Get " + handle + " 20 CHECKED"), 1) << errorText();
  EXPECT_EQ(resultInt(), 1) << "the click on the screen ticked it";
  ASSERT_EQ(call(free_arexxrequester, "Free " + handle), 1);
}

}  // namespace
