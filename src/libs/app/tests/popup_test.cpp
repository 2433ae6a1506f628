// Pop-ups, mini-menus and font pop-ups without a display: the menus they
// build from their items, the choice by number and by name, what a choice
// in the menu reports, their minimum sizes, and the font pop-up's marks in
// the caller's font list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// The tests drive a control as a user would: click it, read the menu the driver saw open, choose a
// position, then compare the events, the attributes and the state on the host side.
class PopupTest : public ListsTest {
 protected:
  // The menu is looked up after the pending work has run, since the click alone need not have
  // opened it yet. The answer is null when nothing was opened.
  static host::Menu *shownAfterClick(const CtrlHandle *control) {
    click(control);
    driver::RunUntilIdle();
    return driver::MenuShown().menu;
  }

  // Positions count from 0 and include separators; -1 closes the menu without a choice. A failed
  // assertion here leaves this helper but not the test that called it.
  static void choose(host::Menu *menu, int32_t position) {
    ASSERT_TRUE(driver::ChooseMenuItem(menu, position));
    driver::RunUntilIdle();
  }

  // The state is a copy taken at this moment, so a test that changes the control has to read the
  // menu again to see the effect.
  static driver::MenuState menuOf(host::Menu *menu) {
    driver::MenuState state;
    driver::ReadMenu(menu, state);
    return state;
  }

  // The attribute comes back unsigned. The cast turns the "nothing chosen" answer into -1, which
  // the tests can compare directly.
  static intptr_t current(CtrlHandle *control) {
    return static_cast<intptr_t>(CTRL_GetControlAttr(control, CTRLATTR_Current));
  }
};

// ------------------------------------------------------------ pop-ups

// "-" in a description is a separator that counts as a position.
TEST_F(PopupTest, APopUpFromADescriptionChoosesByPosition) {
  WindowHandle *window = opened(200);
  ASSERT_NE(window, nullptr);
  CtrlHandle *popup = control(window, 3);
  ASSERT_NE(popup, nullptr);
  // The separator is counted: "One" is 0, "-" is 1 and "Two" is 2, which is why choosing "Two"
  // below reports 2.
  EXPECT_EQ(CTRL_GetControlAttr(popup, CTRLATTR_Total), 3u);
  host::Menu *menu = shownAfterClick(popup);
  ASSERT_NE(menu, nullptr);
  const driver::MenuState state = menuOf(menu);
  ASSERT_EQ(state.items.size(), 3u);
  EXPECT_EQ(state.items[0].text, "One");
  EXPECT_EQ(state.items[1].flags, host::kMenuItemSeparator);
  EXPECT_EQ(state.items[2].text, "Two");
  choose(menu, 2);
  EXPECT_EQ(eventsOf(3), (std::vector<intptr_t>{2}));
  EXPECT_EQ(current(popup), 2);
  EXPECT_EQ(text(CTRL_GetControlAttr(popup, CTRLATTR_String)), "Two");
  EXPECT_EQ(stateOf(popup).text, "Two") << "the face shows the choice";
  // The host counts from 1, so position 2 of the control is value 3 there. That leaves 0 free for
  // no choice, as the font pop-up shows.
  EXPECT_EQ(stateOf(popup).value, 3);
  // A second click brings up the same menu object, not a rebuilt one, so the pointer from the
  // first click can still be used.
  ASSERT_EQ(shownAfterClick(popup), menu);
  choose(menu, -1);
  EXPECT_EQ(eventsOf(3).size(), 1u) << "closing the menu chooses nothing";
}

// Each step sets the choice through attributes and reads it back as a position. A name or number
// that matches no item gives -1 and does not keep the former choice.
TEST_F(PopupTest, AnItemIsChosenByNameWithoutCase) {
  CtrlHandle *popup = make(CTRLKIND_POPUP, CTRLATTR_List, named({"One", "-", "Two"}));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(current(popup), -1);
  EXPECT_EQ(CTRL_GetControlAttr(popup, CTRLATTR_String), 0u);
  CTRL_SetControlAttr(popup, CTRLATTR_String, "TWO", CTRLATTR_Current, 0, TAG_END);
  EXPECT_EQ(current(popup), 2) << "the name wins over the number";
  // In the description of the test above "-" makes a separator; here the node came from code, so
  // its name can be looked up like the others.
  CTRL_SetControlAttr(popup, CTRLATTR_String, "-", TAG_END);
  EXPECT_EQ(current(popup), 1) << "a node named - by code is an ordinary item";
  CTRL_SetControlAttr(popup, CTRLATTR_String, "XYZ", TAG_END);
  EXPECT_EQ(current(popup), -1);
  // Position 2 is set first so that the -1 after the 9 is a real change and not what "XYZ" left
  // behind.
  CTRL_SetControlAttr(popup, CTRLATTR_Current, 2, TAG_END);
  CTRL_SetControlAttr(popup, CTRLATTR_Current, 9, TAG_END);
  EXPECT_EQ(current(popup), -1) << "a number past the items chooses none";
  CTRL_SetControlAttr(popup, CTRLATTR_Current, -4, TAG_END);
  EXPECT_EQ(current(popup), -1);
  // Position 3 does not exist among the old three items, and its tag stands before the list's. The
  // result is 3 only if the new list is taken up before the number is checked.
  CTRL_SetControlAttr(popup, CTRLATTR_Current, 3, CTRLATTR_List, named({"a", "b", "c", "d"}), TAG_END);
  EXPECT_EQ(current(popup), 3) << "the items first, then the choice within them";
  CTRL_SetControlAttr(popup, CTRLATTR_List, nullptr, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(popup, CTRLATTR_Total), 0u);
  EXPECT_EQ(current(popup), -1);
}

// Text 17 high and a widest item of 80 pixels: 80 + 42 by 17, never taller
// than the desktop's pop-up button.
TEST_F(PopupTest, APopUpIsNeverTallerThanTheDesktopsButton) {
  // A character is 8 wide, so the ten characters of the first item make 80, and 80 + 42 gives 122.
  // The text height of 17 is under the limit of 20 and is used as it is.
  driver::SetTextMetric(8, 17);
  CtrlHandle *popup = make(CTRLKIND_POPUP, CTRLATTR_List, named({"ten chars.", "One"}));
  CTRL_CalculateMinSize(popup);
  EXPECT_EQ(popup->minwidth, 122);
  EXPECT_EQ(popup->minheight, 17);
  // Text 24 high would need more than the button has, so the height stops at 20.
  driver::SetTextMetric(8, 24);
  CTRL_CalculateMinSize(popup);
  EXPECT_EQ(popup->minheight, 20);
  // The smaller size level has its own limits: the height stops at 15, and the width is 108, which
  // is 28 more than the 80 of the text.
  CtrlHandle *small = make(CTRLKIND_POPUP, CTRLATTR_SizeLevel, -1, CTRLATTR_List, named({"ten chars."}));
  CTRL_CalculateMinSize(small);
  EXPECT_EQ(small->minwidth, 108);
  EXPECT_EQ(small->minheight, 15);
}

// An item with more than one text (or a number or an icon) makes the pop-up
// draw its face and menu rows itself; plain items leave them to the desktop.
TEST_F(PopupTest, RichItemsAreDrawnByThePopUp) {
  List *items = named({"Plain"});
  // Two columns, a text and a number, make this node a rich item. The array carries no count, so
  // the empty record closes it.
  const NodeRecord rich[] = {{NRTYPE_TEXT, 0, NRALIGN_LEFT, 0, 0, 0, reinterpret_cast<uintptr_t>("Name")},
                             {NRTYPE_NUMBER, 0, NRALIGN_RIGHT, 0, 30, 0, 42},
                             {}};
  void *node = TV_CreateNode(app, 0, NODEATTR_Record, rich, TAG_END);
  TV_AddNodeTail(items, node);
  // This flag makes the item a disabled one, which the menu state below has to show.
  TV_SetNodeAttr(node, NODEATTR_Flag1, 1, TAG_END);
  WindowHandle *window = opened(200);
  CtrlHandle *popup = control(window, 3);
  CTRL_SetControlAttr(popup, CTRLATTR_List, items, CTRLATTR_Current, 0, TAG_END);
  host::Menu *menu = shownAfterClick(popup);
  const driver::MenuState state = menuOf(menu);
  ASSERT_EQ(state.items.size(), 2u);
  // Item 0 is the plain one. One rich item in the list is enough to have the rows of the whole
  // menu drawn by the pop-up.
  EXPECT_TRUE(state.items[0].flags & host::kMenuItemDrawn);
  // The flag is masked out because a drawn row carries other flags as well.
  EXPECT_EQ(state.items[1].flags & host::kMenuItemDisabled, host::kMenuItemDisabled) << "a disabled item";
  EXPECT_EQ(state.items[1].text, "Name");
  EXPECT_TRUE(stateOf(popup).hasImage) << "the face is drawn";
  // The same point of the same row is read twice, once highlighted and once not, so a difference
  // can come from the highlight alone.
  const uint32_t highlighted = driver::ReadMenuRowPixel(menu, 0, 2, 2, true);
  const uint32_t plain = driver::ReadMenuRowPixel(menu, 0, 2, 2, false);
  EXPECT_EQ(highlighted, 0xFF9999FFu) << "the selection colour";
  EXPECT_EQ(plain, 0xFFFFFFFFu) << "the row background";
  choose(menu, -1);
  CTRL_SetControlAttr(popup, CTRLATTR_List, named({"A", "B"}), TAG_END);
  EXPECT_FALSE(stateOf(popup).hasImage) << "plain items again: the desktop shows the text";
}

// A text that is not UTF-8 is shown repaired, so the items after it keep
// their positions.
TEST_F(PopupTest, ABadTextKeepsThePositionsAfterIt) {
  WindowHandle *window = opened(200);
  CtrlHandle *popup = control(window, 3);
  // The byte C3 starts a two-byte UTF-8 sequence that the end of the string cuts off. It is shown
  // as one question mark, and "Last" stays at position 2.
  CTRL_SetControlAttr(popup, CTRLATTR_List, named({"Good", "Bad\xC3", "Last"}), TAG_END);
  host::Menu *menu = shownAfterClick(popup);
  ASSERT_EQ(menuOf(menu).items.size(), 3u);
  EXPECT_EQ(menuOf(menu).items[1].text, "Bad?");
  choose(menu, 2);
  EXPECT_EQ(eventsOf(3), (std::vector<intptr_t>{2}));
  EXPECT_EQ(text(CTRL_GetControlAttr(popup, CTRLATTR_String)), "Last");
}

// ------------------------------------------------------------ mini-menus

TEST_F(PopupTest, AMiniMenuReportsAChoiceButLeavesItsCheckMark) {
  // Two things are kept apart here: the last choice, which Current answers, and the check mark,
  // which moves when the program sets Current and not when the user chooses.
  WindowHandle *window = opened(200);
  CtrlHandle *minimenu = control(window, 4);
  ASSERT_NE(minimenu, nullptr);
  CTRL_SetControlAttr(minimenu, CTRLATTR_Current, 0, TAG_END);
  host::Menu *menu = shownAfterClick(minimenu);
  ASSERT_NE(menu, nullptr);
  driver::MenuState state = menuOf(menu);
  ASSERT_EQ(state.items.size(), 3u);
  EXPECT_EQ(state.items[1].command, 0x4D000001u);
  choose(menu, 1);
  EXPECT_EQ(eventsOf(4), (std::vector<intptr_t>{1}));
  // Current now reads 1 although the mark is still on item 0; the program decides whether the mark
  // follows.
  EXPECT_EQ(current(minimenu), 1);
  state = menuOf(menu);
  EXPECT_EQ(state.items[0].flags, host::kMenuItemChecked) << "the mark stays where Current put it";
  EXPECT_EQ(state.items[1].flags, 0u);
  // Setting Current to 2 takes the mark from item 0 and puts it on item 2, so one item at most is
  // marked.
  CTRL_SetControlAttr(minimenu, CTRLATTR_Current, 2, TAG_END);
  state = menuOf(menu);
  EXPECT_EQ(state.items[0].flags, 0u);
  EXPECT_EQ(state.items[2].flags, host::kMenuItemChecked);
}

// No list and a list without nodes are different cases: the first opens no menu, the second opens
// an empty one.
TEST_F(PopupTest, AMiniMenuWithoutItemsOpensNothing) {
  CtrlHandle *minimenu = make(CTRLKIND_MINIMENU, CTRLATTR_Id, 9);
  ASSERT_NE(minimenu, nullptr);
  WindowHandle *window = opened(200);
  addreqctrl(window, minimenu);
  controls.clear();  // the window has it now
  EXPECT_EQ(shownAfterClick(minimenu), nullptr);
  EXPECT_TRUE(eventsOf(9).empty());
  CTRL_CalculateMinSize(minimenu);
  EXPECT_EQ(minimenu->minwidth, 12) << "no icon 116 in the application's resources";
  EXPECT_EQ(minimenu->minheight, 6);
  CTRL_SetControlAttr(minimenu, CTRLATTR_List, named({}), TAG_END);
  host::Menu *empty = shownAfterClick(minimenu);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(menuOf(empty).items.empty());
}

// ------------------------------------------------------------ font pop-ups

class FontPopupTest : public PopupTest {
 protected:
  // The callback is a plain function, so it reaches the test through the data pointer. It notes
  // the font number it was asked about, and its answer lets the choice through (1) or stops it
  // (0).
  static int32_t answer(void *data, int32_t number) {
    auto *self = static_cast<FontPopupTest *>(data);
    self->asked.push_back(number);
    return self->accepting ? 1 : 0;
  }

  // The mark is kept on the node of the caller's own list, so it can be checked without going
  // through the control.
  static bool checked(void *node) { return TV_GetNodeAttr(node, NODEATTR_Flag4) != 0; }

  std::vector<int32_t> asked;
  bool accepting = false;
};

TEST_F(FontPopupTest, TheChosenFontIsMarkedInTheMenuAndTheList) {
  List *list = fonts();
  CtrlHandle *chooser = make(CTRLKIND_FONTPOPUP, CTRLATTR_List, list);
  ASSERT_NE(chooser, nullptr);
  void *menu = nullptr;
  int32_t item = -1, position = -1;
  // Font 1003 is a face of the family Times, so the menu handed back is the sub-menu of that
  // family and not the main one.
  ASSERT_EQ(find_popupitem(chooser, 1003, &menu, &item, &position), bold);
  EXPECT_EQ(item, 1);
  EXPECT_EQ(position, 1);
  const driver::MenuState sub = menuOf(static_cast<host::Menu *>(menu));
  EXPECT_EQ(sub.title, "Times");
  EXPECT_EQ(sub.items.size(), 2u);
  // The sub-menu is stored as the user data of the family's list. A later test uses this to reach
  // the faces.
  EXPECT_EQ(reinterpret_cast<void *>(TV_GetListAttr(times, LISTATTR_UserData)), menu);
  EXPECT_EQ(find_popupitem(chooser, 4711, nullptr, nullptr, nullptr), nullptr);

  // One attribute has to show in four places: the node's flag, the sub-menu's check mark, the
  // value on the host side (family position 1, counted from 1, gives 2) and the text of the face.
  CTRL_SetControlAttr(chooser, CTRLATTR_Current, 1003, TAG_END);
  EXPECT_TRUE(checked(bold));
  EXPECT_EQ(menuOf(static_cast<host::Menu *>(menu)).items[1].flags, host::kMenuItemChecked);
  EXPECT_EQ(stateOf(chooser).value, 2);
  EXPECT_EQ(stateOf(chooser).text, "Times") << "the family of the face";
  CTRL_SetControlAttr(chooser, CTRLATTR_Current, 1000, TAG_END);
  EXPECT_FALSE(checked(bold));
  EXPECT_TRUE(checked(arial));
  EXPECT_EQ(stateOf(chooser).text, "Arial");
  EXPECT_EQ(CTRL_GetControlAttr(chooser, CTRLATTR_Current), 1000u);
  CTRL_SetControlAttr(chooser, CTRLATTR_Current, 4711, TAG_END);
  EXPECT_FALSE(checked(arial)) << "a number not in the list unchecks the old one";
  EXPECT_EQ(stateOf(chooser).value, 0);
  // Called directly, the function answers -1 for a number that belongs to no font and 1 for 1002,
  // whose node is then marked.
  EXPECT_EQ(set_popupcheckmark(chooser, -1, 1), -1);
  EXPECT_EQ(set_popupcheckmark(chooser, 1002, 1), 1);
  EXPECT_TRUE(checked(roman));
}

// A given name takes the place of the chosen family on the face without having to be in the list.
// Setting it to null brings back the family of Current, here Arial for 1000.
TEST_F(FontPopupTest, TheFaceShowsTheNameGivenEvenOutsideTheList) {
  CtrlHandle *chooser = make(CTRLKIND_FONTPOPUP, CTRLATTR_List, fonts(), CTRLATTR_Current, 1000);
  CTRL_SetControlAttr(chooser, CTRLATTR_String, "Courier", TAG_END);
  EXPECT_EQ(stateOf(chooser).text, "Courier");
  EXPECT_EQ(text(CTRL_GetControlAttr(chooser, CTRLATTR_String)), "Courier");
  CTRL_SetControlAttr(chooser, CTRLATTR_String, nullptr, TAG_END);
  EXPECT_EQ(stateOf(chooser).text, "Arial");
}

// A choice passes through the callback before it becomes an event, and the event carries the font
// number, not a menu position.
TEST_F(FontPopupTest, AChoiceIsReportedOnlyWhenTheCallbackLetsIt) {
  WindowHandle *window = opened(200);
  CtrlHandle *chooser = control(window, 5);
  ASSERT_NE(chooser, nullptr);
  CTRL_SetControlAttr(chooser, CTRLATTR_List, fonts(), CTRLATTR_Current, 1000, TAG_END);
  host::Menu *menu = shownAfterClick(chooser);
  ASSERT_NE(menu, nullptr);
  choose(menu, 0);
  EXPECT_TRUE(eventsOf(5).empty()) << "without a callback nothing is reported";
  CTRL_SetControlAttr(chooser, CTRLATTR_Callback, answer, CTRLATTR_CallbackData, this, TAG_END);
  host::Menu *faces = reinterpret_cast<host::Menu *>(TV_GetListAttr(times, LISTATTR_UserData));
  ASSERT_EQ(shownAfterClick(chooser), menu);
  // Times, at position 1, opens a sub-menu, so the driver is called directly here: the choose
  // helper would assert that the choice works.
  EXPECT_FALSE(driver::ChooseMenuItem(menu, 1)) << "a family with faces is chosen by its faces";
  // Position 0 of the sub-menu is font 1002. The callback is asked, but it still refuses.
  choose(faces, 0);
  EXPECT_EQ(asked, (std::vector<int32_t>{1002}));
  EXPECT_TRUE(eventsOf(5).empty()) << "a refused choice sends nothing";
  accepting = true;
  ASSERT_EQ(shownAfterClick(chooser), menu);
  choose(faces, 0);
  EXPECT_EQ(eventsOf(5), (std::vector<intptr_t>{1002}));
  EXPECT_EQ(CTRL_GetControlAttr(chooser, CTRLATTR_Current), 1000u) << "the caller sets the font it takes";
}

// The width does not depend on the list alone: "Arial" and "Times" have 5 letters, yet room is
// kept for the 9 of Helvetica, 9 * 7 + 42 = 105. The height of 16 stays under the pop-up's limit
// of 20.
TEST_F(FontPopupTest, TheMinimumSizeHoldsTheLongestFamily) {
  driver::SetTextMetric(7, 16);
  CtrlHandle *chooser = make(CTRLKIND_FONTPOPUP, CTRLATTR_List, fonts());
  CTRL_CalculateMinSize(chooser);
  EXPECT_EQ(chooser->minwidth, 9 * 7 + 42) << "the reference Helvetica is the longest";
  EXPECT_EQ(chooser->minheight, 16);
  EXPECT_EQ(chooser->labelpos, CTRLLABEL_LEFT);
}

}  // namespace
