// The type dialogs as GTK lays them out, each opened from its menu item on
// a selection of text: Type › Attributes..., Type › Paragraph... and the
// paragraph style of Edit › Text Styles... › New show every control inside
// the window, whole and none over another; the italic dialog of Type ›
// Style › Set Style... draws its sample slanted, and upright once the style
// is left alone; the tab ruler of Type › Tabs... shows its ruler and each
// stop's mark at its place. Cancelled, none of them issues anything.
#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../recording_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "screen_fixture.h"
#include "shell/shell.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace typedialogs_gtk_test {
namespace {

using screen::Layout;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Menu bar entries: title, item and sub-item (MENU_NONE for an item of
// the title's own menu).
struct Entry {
  int32_t title, item, sub;
};
constexpr Entry kAttributesItem{400, 412, MENU_NONE}, kSetStyleItem{400, 410, 4100}, kTextStylesItem{200, 250, 2500},
    kParagraphItem{400, 421, MENU_NONE};
constexpr Entry kTabsItem{400, 420, MENU_NONE};
constexpr uint16_t kTabRuler = 1059, kRuler = 10, kApply = 5;
constexpr uint16_t kAttributes = 1155, kTextStyles = 1044, kParagraphStyle = 1045, kTypeStyle = 1117, kItalic = 1037,
                   kParagraphFormat = 1048;
constexpr uint16_t kCancel = 2, kNewTag = 5, kItalicButton = 25, kKindPopup = 10, kSample = 20;

// The left edge of the ink in each row of a part of a picture (INT32_MAX
// where the row has none).
std::vector<int32_t> leftEdges(const Picture &picture, const host::Rect &area) {
  std::vector<int32_t> edges;
  for (int32_t y = area.y; y < area.y + area.height; ++y) {
    int32_t left = INT32_MAX;
    for (int32_t x = area.x; x < area.x + area.width && left == INT32_MAX; ++x)
      if (!screen::differ(picture.pixel(x, y), 0x000000, 127)) left = x;
    edges.push_back(left);
  }
  return edges;
}

class GtkTypeDialogs : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    window = documentWithText("Type", 700, 500, 100);
    ASSERT_NE(window, nullptr) << errorText();
    ASSERT_EQ(run("SelectText ALL"), 1) << errorText();
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    settle();
  }
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  // The requester on the screen, settled.
  static bool shown(WindowHandle *requester) {
    const bool on = runUntil([requester] { return driver::WindowOnScreen(hostOf(requester)); });
    settle();
    return on;
  }

  // The item chosen from the menu bar with the requesters answered;
  // the lines it recorded.
  std::vector<std::string> chooseAnswered(const Entry &entry, RequesterUser &user) {
    EXPECT_EQ(run("StartRecording"), 1);
    TV_TestSetRequesterHook(answerRequester, &user);
    void *menu = nullptr;
    int32_t position = 0;
    EXPECT_TRUE(find_menu_item(vlmApp, MENUBAR_MAIN, entry.title, entry.item, entry.sub, &menu, &position));
    EXPECT_TRUE(menu &&
                driver::ChooseMenuBarItem(hostOf(window->window), static_cast<host::Menu *>(menu), position - 1))
        << entry.item << " " << entry.sub;
    settle();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return recordedCommands();
  }

  // Within a requester's part: `id` clicked, the loop served until the
  // requester it opens was answered, then the requester cancelled.
  static void throughButton(WindowHandle *requester, uint16_t id, const bool &answered) {
    shown(requester);
    clickRequesterControl(requester, id);
    runUntil([&] { return answered; }, 10000);
    clickRequesterControl(requester, kCancel);
  }

  DWindow *window = nullptr;
};

TEST_F(GtkTypeDialogs, TheTextAttributesDialogShowsItsControlsApart) {
  Layout layout;
  std::unique_ptr<Picture> picture;
  RequesterUser user;
  user.parts[kAttributes] = [&](WindowHandle *r) {
    layout = layoutOf(r);
    picture = shot(r, "type_attributes.png");
    clickRequesterControl(r, kCancel);
  };
  EXPECT_EQ(chooseAnswered(kAttributesItem, user), std::vector<std::string>{}) << "cancelled, nothing is issued";
  ASSERT_EQ(user.opened, std::vector<uint16_t>{kAttributes});
  // Two pop-ups, the font's controls, 17 style controls, the alignment and
  // seven paragraph buttons, OK and Cancel.
  expectUsable(layout, "text attributes", 36);
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), layout.size.width);
  EXPECT_GE(picture->height(), layout.size.height);
  // The style boxes show their titles: the grid is not blank.
  const host::Rect boxes = layout.controls[20].placed;
  EXPECT_GT(picture->differing(boxes, picture->dominant(boxes)), 20) << "Normal's box and title are drawn";
}

TEST_F(GtkTypeDialogs, TheParagraphStyleDialogShowsItsControlsApart) {
  Layout layout;
  std::unique_ptr<Picture> picture;
  bool answered = false;
  RequesterUser user;
  user.parts[kTextStyles] = [&](WindowHandle *r) { throughButton(r, kNewTag, answered); };
  user.parts[kParagraphStyle] = [&](WindowHandle *r) {
    layout = layoutOf(r);
    picture = shot(r, "type_paragraphstyle.png");
    answered = true;
    clickRequesterControl(r, kCancel);
  };
  EXPECT_EQ(chooseAnswered(kTextStylesItem, user), std::vector<std::string>{}) << "cancelled, nothing is issued";
  ASSERT_EQ(user.opened, (std::vector<uint16_t>{kTextStyles, kParagraphStyle}));
  // The name, based-on and next pop-ups, the type's, styles' and
  // paragraph's controls, the contents switch, OK and Cancel.
  expectUsable(layout, "paragraph style", 38);
  EXPECT_TRUE(layout.controls.count(80)) << "the table-of-contents switch";
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->height(), layout.size.height);
}

// The paragraph format dialog as it opens (no decoration: the bullet's
// character button hidden) and with a bullet chosen, when that button shows
// and the character field is titled for the bullet.
TEST_F(GtkTypeDialogs, TheParagraphFormatDialogShowsItsControlsApart) {
  Layout plain, bullet;
  std::unique_ptr<Picture> picture;
  bool chosen = false;
  RequesterUser user;
  user.parts[kParagraphFormat] = [&](WindowHandle *r) {
    plain = layoutOf(r);
    chosen = choosePopupItem(r, 40, 2);
    settle();
    bullet = layoutOf(r);
    picture = shot(r, "type_paragraphformat.png");
    clickRequesterControl(r, kCancel);
  };
  EXPECT_EQ(chooseAnswered(kParagraphItem, user), std::vector<std::string>{}) << "cancelled, nothing is issued";
  ASSERT_EQ(user.opened, std::vector<uint16_t>{kParagraphFormat});
  ASSERT_TRUE(chosen) << "Bullet chosen from the decoration pop-up";
  // Three indents, two spaces with their values, widows and orphans with
  // two counts, the decoration's eight controls, the alignment, OK and
  // Cancel.
  expectUsable(plain, "paragraph format", 21);
  expectUsable(bullet, "paragraph format with a bullet", 21);
  EXPECT_FALSE(plain.controls[44].visible) << "no decoration: no character button";
  EXPECT_TRUE(bullet.controls[44].visible) << "a bullet's character button";
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), bullet.size.width);
  EXPECT_GE(picture->height(), bullet.size.height);
  // The character button is drawn: its title's ink is there.
  const host::Rect button = bullet.controls[44].placed;
  EXPECT_GT(picture->differing(button, picture->dominant(button)), 20) << "the character button is drawn";
}

// The sample of the italic dialog, standard italic then no italic: the
// letters' left edges lean right towards the top, by about the slant of
// twelve degrees over the type's height, and stand upright after.
TEST_F(GtkTypeDialogs, TheItalicSampleIsSlantedAndUprightWithoutTheStyle) {
  std::unique_ptr<Picture> slanted, upright;
  host::Rect sample{};
  Layout layout;
  bool answered = false, chosen[2] = {false, false};
  RequesterUser user;
  user.parts[kTypeStyle] = [&](WindowHandle *r) { throughButton(r, kItalicButton, answered); };
  user.parts[kItalic] = [&](WindowHandle *r) {
    layout = layoutOf(r);
    sample = layout.controls.count(kSample) ? layout.controls[kSample].placed : host::Rect{};
    chosen[0] = choosePopupItem(r, kKindPopup, 1);
    settle();
    slanted = shot(r, "type_italic_slanted.png");
    chosen[1] = choosePopupItem(r, kKindPopup, 0);
    settle();
    upright = shot(r, "type_italic_upright.png");
    answered = true;
    clickRequesterControl(r, kCancel);
  };
  EXPECT_EQ(chooseAnswered(kSetStyleItem, user), std::vector<std::string>{}) << "cancelled, nothing is issued";
  ASSERT_EQ(user.opened, (std::vector<uint16_t>{kTypeStyle, kItalic}));
  expectUsable(layout, "italic", 4);
  ASSERT_TRUE(chosen[0] && chosen[1]) << "Standard, then No change, chosen from the kind pop-up";
  ASSERT_GT(sample.width, 100);
  ASSERT_GT(sample.height, 20);
  ASSERT_NE(slanted, nullptr);
  ASSERT_NE(upright, nullptr);

  // The type's ink, inside the sample's margin.
  const host::Rect inside{sample.x + 2, sample.y + 2, sample.width - 4, sample.height - 4};
  const std::vector<int32_t> lean = leftEdges(*slanted, inside), stand = leftEdges(*upright, inside);
  std::vector<std::pair<int32_t, int32_t>> shifts;  // row, how far right the slanted edge lies
  for (size_t row = 0; row < lean.size(); ++row)
    if (lean[row] != INT32_MAX && stand[row] != INT32_MAX)
      shifts.emplace_back(static_cast<int32_t>(row), lean[row] - stand[row]);
  ASSERT_GE(shifts.size(), 15u) << "both samples show the type";
  const int32_t rows = shifts.back().first - shifts.front().first;
  const auto average = [&](size_t from, size_t to) {
    int32_t sum = 0;
    for (size_t i = from; i < to; ++i) sum += shifts[i].second;
    return static_cast<double>(sum) / static_cast<double>(to - from);
  };
  const double top = average(0, 3), bottom = average(shifts.size() - 3, shifts.size());
  // tan 12° is about 0.21.
  EXPECT_GE(top - bottom, rows * 0.1) << "the top rows lean right of the bottom rows over " << rows << " rows";
  EXPECT_LE(top - bottom, rows * 0.35 + 2);
  // The whole line shows: the ink of either sample ends before the margin.
  for (const Picture *picture : {slanted.get(), upright.get()}) {
    int32_t right = -1;
    for (int32_t y = inside.y; y < inside.y + inside.height; ++y)
      for (int32_t x = inside.x; x < inside.x + inside.width; ++x)
        if (!screen::differ(picture->pixel(x, y), 0x000000, 127)) right = std::max(right, x);
    EXPECT_LT(right, inside.x + inside.width - 4) << "the sample's line is cut at the right";
  }
  int32_t differing = 0;
  for (int32_t y = inside.y; y < inside.y + inside.height; ++y)
    for (int32_t x = inside.x; x < inside.x + inside.width; ++x)
      differing += screen::differ(slanted->pixel(x, y), upright->pixel(x, y), 64);
  EXPECT_GT(differing, 100) << "the two samples differ";
}

// The tab ruler of a paragraph with a left, a centre and a right stop at
// 1, 2 and 3 inches, at 100 %: the ruler's scale drawn across its band,
// below it each stop's mark at its place and nothing between them, and the
// menu's Apply among controls that lie apart.
TEST_F(GtkTypeDialogs, TheTabRulerShowsThreeStopsAtTheirPlaces) {
  ASSERT_EQ(run("SetTabRuler LEFT 1 CENTER 2 RIGHT 3"), 1) << errorText();
  Layout layout;
  std::unique_ptr<Picture> picture;
  uint16_t dpi = 0, vertical = 0;
  RequesterUser user;
  user.parts[kTabRuler] = [&](WindowHandle *r) {
    layout = layoutOf(r);
    VLM_GetRDPI(r, &dpi, &vertical);
    picture = shot(r, "type_tabruler.png");
    clickRequesterControl(r, kCancel);
  };
  EXPECT_EQ(chooseAnswered(kTabsItem, user), std::vector<std::string>{}) << "cancelled, nothing is issued";
  ASSERT_EQ(user.opened, std::vector<uint16_t>{kTabRuler});
  // The ruler, its arrows, the stop's kind, position, characters, chooser
  // and delete buttons, the interval, Apply, OK and Cancel.
  expectUsable(layout, "tab ruler", 13);
  ASSERT_TRUE(layout.controls.count(kApply) && layout.controls[kApply].visible) << "the menu's ruler offers Apply";
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(dpi, 0);
  const host::Rect ruler = layout.controls[kRuler].placed;
  ASSERT_GT(ruler.width, 3 * dpi + 8) << "three inches show";
  const int32_t band = gd->rulerheight;
  // Within the picture, the ruler's band and the strip of stops below it.
  const host::Rect scale{ruler.x, ruler.y, ruler.width, band};
  EXPECT_GT(picture->differing(scale, picture->dominant(scale)), 30) << "the ruler's scale is drawn";
  const int32_t stripTop = ruler.y + band + 1, stripHeight = std::min(12, ruler.height - band - 1);
  ASSERT_GT(stripHeight, 8);
  const auto marks = [&](int32_t x) { return picture->differing({x - 3, stripTop, 7, stripHeight}, 0xFFFFFF); };
  // The ruler starts at 0 on its left edge.
  const int32_t origin = ruler.x;
  for (int inches = 1; inches <= 3; ++inches) {
    const int32_t x = origin + inches * dpi;
    EXPECT_GE(marks(x), 6) << "a mark at " << inches << " in";
    EXPECT_EQ(marks(x + dpi / 2), 0) << "nothing at " << inches << ".5 in";
  }
  EXPECT_EQ(picture->differing({origin + 1, stripTop + 1, dpi / 2, stripHeight - 2}, 0xFFFFFF), 0)
      << "the strip is white before the first stop";
}

}  // namespace
}  // namespace typedialogs_gtk_test
