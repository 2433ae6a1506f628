// Object styles and Line and Fill on the desktop. Each dialog opens with
// its controls inside it and apart, and Cancel leaves paint and name alone.
// Two boxes selected, Line and Fill sets a red fill and Apply shows them red
// in the window; Cancel gives them back their paint byte for byte; again
// with OK one Undo gives the paint back and Redo the red. Then Define Object
// Styles makes a blue style "Sky" in its style-name dialog, the object-style
// menu applies it to one box, Save writes a style file and Append reads it
// into a second document, whose dialog lists "Sky".
//
// What the user does in a dialog runs from the requester hook, before the
// dialog's own loop runs: the click that ends a dialog is only queued
// (`end`), never served there by `settle`, or the dialog would close before
// its loop began and the loop would wait for ever.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "screen_fixture.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace objectstyle_gtk_test {
namespace {

using screen::differ;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr uint16_t kDefine = 1044, kStyleName = 3038, kLineFill = 3067;
constexpr int32_t kObjectMenu = 500, kLineFillItem = 501, kEditMenu = 200, kUndo = 201, kRedo = 202;
constexpr uint16_t kStyleMenu = 52000;
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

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
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    for (const char *corners : {"DrawBox 1i 1i 3i 2i", "DrawBox 4i 1i 6i 2i"}) {
      ASSERT_EQ(run(corners), 1) << errorText();
      boxes.push_back(talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str()));
      ASSERT_NE(boxes.back(), nullptr);
    }
    for (const char *line :
         {"NewStyleTag Red COLOR", "BEGINSTYLETAG", "SetColor RGB 100% 0% 0% STYLETAG", "ENDSTYLETAG",
          "NewStyleTag Blue COLOR", "BEGINSTYLETAG", "SetColor RGB 0% 0% 100% STYLETAG", "ENDSTYLETAG"})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    VLM_ClearUndo(document);
    window = VLM_TestOpenDWindow(document, 900, 600, 1000);
    ASSERT_NE(window, nullptr);
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    window->toolmode = window->mousemode = TOOL_OBJECT;
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    gd->linefillpanel = 1;
    ASSERT_EQ(run("SelectObject ALL"), 1);
    VLM_DamageDWindow(window);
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

  // A control that leaves the dialog open, its answer served at once.
  static void click(WindowHandle *requester, uint16_t id) {
    clickRequesterControl(requester, id);
    settle();
  }
  // The button that ends the dialog: its loop serves the click.
  static void end(WindowHandle *requester, uint16_t id) { clickRequesterControl(requester, id); }
  static void chooseColor(WindowHandle *requester, const std::string &name) {
    const int32_t row = requesterRow(requester, 120, name);
    ASSERT_GE(row, 0) << name;
    clickRequesterControl(requester, 120);
    ASSERT_TRUE(runUntil([] { return driver::MenuShown().menu != nullptr; })) << "the pop-up's menu shows";
    ASSERT_TRUE(driver::ChooseMenuItem(driver::MenuShown().menu, row));
    settle();
  }

  // The colour the window shows most in the middle of a box.
  uint32_t shownIn(const Object *box, const std::string &name) {
    VLM_DamageDWindow(window);
    settle();
    const auto picture = shot(window->window, name);
    if (!picture) return 0xFFFFFFFFu;
    int32_t middle[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, middle, (box->coordbox.left + box->coordbox.right) / 2,
                  (box->coordbox.top + box->coordbox.bottom) / 2);
    return picture->dominant({middle[0] - 8, middle[1] - 8, 16, 16});
  }

  static std::vector<uint8_t> bytesOf(const Object *box) {
    uint32_t length = 0;
    const uint8_t *bytes = talvenor::vlm::fsdStream(box->fsd, &length);
    return bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>();
  }

  bool menuChosen(int32_t title, int32_t item, User &user) {
    TV_TestSetRequesterHook(answer, &user);
    const bool chosen = choose(window, title, item);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return chosen;
  }

  Document *document = nullptr;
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
      end(r, 2);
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

TEST_F(GtkObjectStyles, LineAndFillPreviewsRedAndCancelOrOKDecide) {
  const std::vector<uint8_t> before[] = {bytesOf(boxes[0]), bytesOf(boxes[1])};
  const uint32_t shownBefore = shownIn(boxes[0], "objectstyle_before.png");
  EXPECT_TRUE(differ(shownBefore, kRed, 60)) << std::hex << shownBefore;
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    uint32_t previewed[2] = {};
    Look seen;
    User user;
    user.act[kLineFill] = [&](WindowHandle *r) {
      seen = look(r, {1, 2, 3, 10, 11, 12, 13}, ok ? "objectstyle_linefill_ok.png" : "objectstyle_linefill.png");
      chooseColor(r, "Red");
      click(r, 3);
      previewed[0] = shownIn(boxes[0], "objectstyle_preview_0.png");
      previewed[1] = shownIn(boxes[1], "objectstyle_preview_1.png");
      end(r, ok ? 1 : 2);
    };
    ASSERT_TRUE(menuChosen(kObjectMenu, kLineFillItem, user));
    ASSERT_EQ(user.opened[kLineFill], 1);
    expectLaidOut(seen, {1, 2, 3, 10, 11, 12, 13});
    for (uint32_t shown : previewed) EXPECT_FALSE(differ(shown, kRed, 60)) << std::hex << shown;
    if (!ok) {
      EXPECT_EQ(bytesOf(boxes[0]), before[0]) << "Cancel gives the paint back byte for byte";
      EXPECT_EQ(bytesOf(boxes[1]), before[1]);
      EXPECT_TRUE(differ(shownIn(boxes[0], "objectstyle_cancelled.png"), kRed, 60));
      EXPECT_EQ(document->undocount, 0);
      continue;
    }
    EXPECT_FALSE(differ(shownIn(boxes[1], "objectstyle_ok.png"), kRed, 60));
    ASSERT_EQ(document->undocount, 1) << "one undo step";
    User none;
    ASSERT_TRUE(menuChosen(kEditMenu, kUndo, none));
    EXPECT_EQ(bytesOf(boxes[0]), before[0]);
    EXPECT_EQ(bytesOf(boxes[1]), before[1]);
    ASSERT_TRUE(menuChosen(kEditMenu, kRedo, none));
    EXPECT_FALSE(differ(shownIn(boxes[0], "objectstyle_redone.png"), kRed, 60));
  }
}

TEST_F(GtkObjectStyles, ASkyStyleIsMadeAppliedSavedAndAppended) {
  const std::vector<uint16_t> defineControls = {5, 6, 7, 8, 9, 10, 20, 15, 1, 2};
  const std::vector<uint16_t> nameControls = {10, 20, 1, 2};
  Look define, name;
  User user;
  user.act[kDefine] = [&](WindowHandle *r) {
    define = look(r, defineControls, "objectstyle_define.png");
    click(r, 5);
    end(r, 1);
  };
  user.act[kStyleName] = [&](WindowHandle *r) {
    name = look(r, nameControls, "objectstyle_name.png");
    TV_SetReqObjAttr(r, 10, CTRLATTR_String, "Sky", TAG_END);
    click(r, 20);
    end(r, 1);
  };
  user.act[kLineFill] = [](WindowHandle *r) {
    chooseColor(r, "Blue");
    end(r, 1);
  };
  TV_TestSetRequesterHook(answer, &user);
  menupick(2501, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(user.opened[kDefine], 1);
  EXPECT_EQ(user.opened[kStyleName], 1);
  EXPECT_EQ(user.opened[kLineFill], 1);
  expectLaidOut(define, defineControls);
  expectLaidOut(name, nameControls);

  // The object-style menu applies it to the first box.
  ASSERT_EQ(run("SelectObject NONE"), 1);
  ASSERT_EQ(run("SelectObject OBJECTID " + std::to_string(boxes[0]->id)), 1);
  refresh_objectstyles();
  int32_t row = 0, sky = -1;
  for (void *node = TV_FirstNode(gd->stylelists[1]); node; node = TV_NextNode(node), ++row)
    if (auto *tag = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)))
      if (talvenor::vlm::nameText(tag->name) == "Sky") sky = row;
  ASSERT_GE(sky, 0);
  menupick(static_cast<uint16_t>(kStyleMenu + sky), 0);
  const uint32_t shown = shownIn(boxes[0], "objectstyle_sky.png");
  EXPECT_FALSE(differ(shown, kBlue, 60)) << std::hex << shown;
  EXPECT_TRUE(differ(shownIn(boxes[1], "objectstyle_unstyled.png"), kBlue, 60));

  // Save into a file of the test's own, Append into a second document.
  const std::string file = path("sky.tag");
  driver::SetFileDialogAnswerer(
      [](const host::FileDialogRequest &, void *data) {
        return host::FileDialogAnswer{true, {*static_cast<const std::string *>(data)}};
      },
      const_cast<std::string *>(&file));
  User saving;
  saving.act[kDefine] = [](WindowHandle *r) {
    click(r, 10);
    end(r, 1);
  };
  TV_TestSetRequesterHook(answer, &saving);
  menupick(2501, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(std::filesystem::exists(file));

  Document *second = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(second, nullptr);
  DWindow *other = VLM_TestOpenDWindow(second, 600, 400, 1000);
  ASSERT_NE(other, nullptr);
  TV_RevealWindow(other->window);
  runUntil([&] { return driver::WindowOnScreen(hostOf(other->window)); });
  int32_t listedBefore = 0, listedAfter = -1;
  User appending;
  appending.act[kDefine] = [&](WindowHandle *r) {
    listedBefore = requesterRow(r, 12, "Sky");
    click(r, 8);
    listedAfter = requesterRow(r, 12, "Sky");
    shot(r, "objectstyle_appended.png");
    end(r, 1);
  };
  TV_TestSetRequesterHook(answer, &appending);
  menupick(2501, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_LT(listedBefore, 0);
  EXPECT_GE(listedAfter, 0) << "the second document lists Sky";
}

}  // namespace
}  // namespace objectstyle_gtk_test
